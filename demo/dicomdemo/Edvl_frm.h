// Edit Value: the current element's values as a list of texts, edited and
// stored back through the component's conversion by VR.
#pragma once

#include <yx/vcl/comctrls.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/stdctrls.h>

#include <cstdint>
#include <string>

#include "Dicomvcl.h"

namespace dicomdemo {

// What the values of a VR are typed as ("" for none).
std::string FormatHint(uint16_t VR);

class TEditValue_Frm : public vcl::TForm {
  VCL_CLASS(TEditValue_Frm, vcl::TForm)
  explicit TEditValue_Frm(vcl::TComponent *AOwner) : vcl::TForm(AOwner) {}

  vcl::TLabel *StaticText_VR = nullptr, *StaticText_Format = nullptr;
  vcl::TGroupBox *GroupBox_Values = nullptr;
  vcl::TListView *ListView_Values = nullptr;
  vcl::TEdit *Edit_Value = nullptr;
  vcl::TButton *Button_InsBefore = nullptr, *Button_InsAfter = nullptr, *Button_Modify = nullptr,
               *Button_Delete = nullptr, *OKBtn = nullptr, *CancelBtn = nullptr;
  yorlvcl::TYORLDicom *Dicom = nullptr;

  void FormCreate(vcl::TObject *Sender);
  void FormShow(vcl::TObject *Sender);
  void Edit_ValueChange(vcl::TObject *Sender);
  void ListView_ValuesChange(vcl::TObject *Sender, vcl::TListItem *Item, bool Selected);
  void Button_InsBeforeClick(vcl::TObject *Sender);
  void Button_InsAfterClick(vcl::TObject *Sender);
  void Button_ModifyClick(vcl::TObject *Sender);
  void Button_DeleteClick(vcl::TObject *Sender);
  void OKBtnClick(vcl::TObject *Sender);

 private:
  void InsertAt(int Index);
};

extern TEditValue_Frm *EditValue_Frm;

}  // namespace dicomdemo
