// The UID table form, of the tag form's family.
#pragma once

#include "Tag_form.h"

namespace dicomdemo {

// Fits the UID table to TTableFrm by forwarding nearly every hook straight to the component. UIDs
// are text throughout, so captions and typed codes go to FindUID unconverted, with none of the
// number parsing the tag and VR forms need.
class TUID_Frm : public TTableFrm {
  VCL_CLASS(TUID_Frm, TTableFrm)
  explicit TUID_Frm(vcl::TComponent *AOwner) : TTableFrm(AOwner) {}

  vcl::TEdit *Edit_Code = nullptr, *Edit_Name = nullptr, *Edit_NewUIDName = nullptr;
  vcl::TButton *Button_DefaultUID = nullptr, *Button_ResetUID = nullptr;

  void Button_DefaultUIDClick(vcl::TObject *) { DefaultClick(); }
  void Button_ResetUIDClick(vcl::TObject *) { ResetClick(); }
  void ShowEntry() override;

 protected:
  // The name is column 1, which is what the inherited NameColumn returns.
  std::vector<std::pair<std::string, int>> Columns() const override { return {{"Code", 300}, {"Name", 360}}; }
  int Count() override { return Dicom->UIDCount(); }
  int Move(int Where) override;
  bool HasCurrent() override { return Dicom->CurrentUID() != nullptr; }
  // Reads the current UID unchecked, so HasCurrent must hold before a call.
  std::vector<std::string> Row() override { return {Dicom->CurrentUID()->Code(), Dicom->CurrentUID()->Name()}; }
  int Find(const std::string &Caption) override { return Dicom->FindUID(Caption); }
  int FindTyped() override { return Dicom->FindUID(Edit_Code->Text()); }
  int InsertTyped() override { return Dicom->InsertUID(Edit_Code->Text(), Edit_Name->Text()); }
  int DeleteCurrent() override { return Dicom->DeleteUID(); }
  int RenameCurrent() override { return Dicom->SetUIDName(Edit_NewUIDName->Text()); }
  void Default() override { Dicom->DefaultUID(); }
  void Reset() override { Dicom->ResetUID(); }
  // UpdateButtons clears these when the list is empty; the new-name edit is not among them.
  std::vector<vcl::TEdit *> Details() override { return {Edit_Code, Edit_Name}; }
  vcl::TEdit *NewNameEdit() override { return Edit_NewUIDName; }
  void SizeClient() override { SetClientSize(682, 370); }
};

extern TUID_Frm *UID_Frm;

}  // namespace dicomdemo
