// The VR table form, of the tag form's family, and the VR texts both ways.
#pragma once

#include <cstdint>
#include <string>

#include "Tag_form.h"

namespace dicomdemo {

// The code of a VR's two letters; any other text read as a decimal number.
uint16_t VRTextCode(const std::string &Text);
// The restriction text of a VR's restriction word, and back.
std::string RestrictText(uint16_t Restrict);
uint16_t RestrictTextCode(const std::string &Text);

class TVR_Frm : public TTableFrm {
  VCL_CLASS(TVR_Frm, TTableFrm)
  explicit TVR_Frm(vcl::TComponent *AOwner) : TTableFrm(AOwner) {}

  vcl::TEdit *Edit_Code = nullptr, *Edit_Name = nullptr, *Edit_Length = nullptr, *Edit_Restrict = nullptr,
             *Edit_UnitSize = nullptr, *Edit_NewVRName = nullptr;
  vcl::TButton *Button_DefaultVR = nullptr, *Button_ResetVR = nullptr;

  void Button_DefaultVRClick(vcl::TObject *) { DefaultClick(); }
  void Button_ResetVRClick(vcl::TObject *) { ResetClick(); }
  void ShowEntry() override;

 protected:
  std::vector<std::pair<std::string, int>> Columns() const override {
    return {{"Code", 80}, {"Name", 240}, {"Length", 100}, {"Restrict", 100}, {"Unit Size", 100}};
  }
  int Count() override { return Dicom->VRCount(); }
  int Move(int Where) override;
  bool HasCurrent() override { return Dicom->CurrentVR() != nullptr; }
  std::vector<std::string> Row() override;
  int Find(const std::string &Caption) override;
  int FindTyped() override { return Dicom->FindVR(VRTextCode(Edit_Code->Text())); }
  int InsertTyped() override;
  int DeleteCurrent() override { return Dicom->DeleteVR(); }
  int RenameCurrent() override { return Dicom->SetVRName(Edit_NewVRName->Text()); }
  void Default() override { Dicom->DefaultVR(); }
  void Reset() override { Dicom->ResetVR(); }
  std::vector<vcl::TEdit *> Details() override {
    return {Edit_Code, Edit_Name, Edit_Length, Edit_Restrict, Edit_UnitSize};
  }
  vcl::TEdit *NewNameEdit() override { return Edit_NewVRName; }
  void SizeClient() override { SetClientSize(682, 370); }
};

extern TVR_Frm *VR_Frm;

}  // namespace dicomdemo
