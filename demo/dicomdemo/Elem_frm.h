// Insert Element: a tag of the tag table, inserted next to or under the
// selected element.
#pragma once

#include <yx/vcl/extctrls.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/stdctrls.h>

#include "Dicomvcl.h"

namespace dicomdemo {

class TInsertElement_Frm : public vcl::TForm {
  VCL_CLASS(TInsertElement_Frm, vcl::TForm)
  explicit TInsertElement_Frm(vcl::TComponent *AOwner) : vcl::TForm(AOwner) {}

  vcl::TBevel *Bevel1 = nullptr;
  vcl::TLabel *Label_ElementTag = nullptr;
  vcl::TComboBox *ComboBox_Tags = nullptr;
  vcl::TCheckBox *CheckBox_InsertAsChild = nullptr, *CheckBox_ElementIsAFolder = nullptr;
  vcl::TButton *OKBtn = nullptr, *CancelBtn = nullptr;
  yorlvcl::TYORLDicom *Dicom = nullptr;

  void FormCreate(vcl::TObject *Sender);
  void FormShow(vcl::TObject *Sender);
  void OKBtnClick(vcl::TObject *Sender);
};

extern TInsertElement_Frm *InsertElement_Frm;

}  // namespace dicomdemo
