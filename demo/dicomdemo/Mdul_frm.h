// Insert Module: a module of the data set's class, chosen from a list.
#pragma once

#include <yx/vcl/extctrls.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/stdctrls.h>

#include "Dicomvcl.h"

namespace dicomdemo {

class TInsertModule_Frm : public vcl::TForm {
  VCL_CLASS(TInsertModule_Frm, vcl::TForm)
  explicit TInsertModule_Frm(vcl::TComponent *AOwner) : vcl::TForm(AOwner) {}

  vcl::TBevel *Bevel1 = nullptr;
  vcl::TLabel *Label_ModuleName = nullptr;
  vcl::TComboBox *ComboBox_Module = nullptr;
  vcl::TButton *OKBtn = nullptr, *CancelBtn = nullptr;
  yorlvcl::TYORLDicom *Dicom = nullptr;

  void FormCreate(vcl::TObject *Sender);
  void FormShow(vcl::TObject *Sender);
  void OKBtnClick(vcl::TObject *Sender);
};

extern TInsertModule_Frm *InsertModule_Frm;

}  // namespace dicomdemo
