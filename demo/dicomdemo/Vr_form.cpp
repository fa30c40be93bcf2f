// The VR table form, and the VR and restriction texts both ways.
#include "Vr_form.h"

#include <yx/vcl/sysutils.h>

#include "Mainform.h"

using namespace vcl;

namespace dicomdemo {

// Adapts the VR table to the common form code and converts VR codes and restriction words to text
// and back. The list shows the plain numbers of an entry, while the edits show letters and
// restriction names, so Find parses a decimal caption but InsertTyped goes through the text
// converters.
TVR_Frm *VR_Frm = nullptr;

namespace {
// The index is the restriction's value, so the order matters; both converters count on six
// entries.
const char *const kRestricts[] = {"Fixed", "Maximum", "Maximum Group", "Any Length", "Not Applicable", "Max"};
}  // namespace

uint16_t VRTextCode(const std::string &Text) {
  if (Text.size() == 2) {
    // First letter in the high byte: "AE" gives 0x4145, listed as 16709.
    const uint16_t code = static_cast<uint16_t>((static_cast<uint8_t>(Text[0]) << 8) | static_cast<uint8_t>(Text[1]));
    // Two characters that VRCodeText does not give back are no VR and are read as a number below.
    if (VRCodeText(code) == Text) return code;
  }
  return static_cast<uint16_t>(StrToInt64(Text));
}

std::string RestrictText(uint16_t Restrict) {
  // Bits 8 to 10 are masked out before the name is chosen: 0x102 leaves 2, "Maximum Group". A
  // remainder of 6 or more is shown as the whole word in decimal.
  const unsigned kind = Restrict & ~0x700u;
  if (kind < 6) return kRestricts[kind];
  return std::to_string(Restrict);
}

uint16_t RestrictTextCode(const std::string &Text) {
  for (uint16_t i = 0; i < 6; ++i)
    if (Text == kRestricts[i]) return i;
  // Reads back the decimal form RestrictText gives for unnamed values; other text raises a
  // conversion exception.
  return static_cast<uint16_t>(StrToInt64(Text));
}

int TVR_Frm::Move(int Where) {
  switch (Where) {
    case kFirst: return Dicom->MoveFirstVR();
    case kNext: return Dicom->MoveNextVR();
    case kPrev: return Dicom->MovePrevVR();
    default: return Dicom->MoveLastVR();
  }
}

std::vector<std::string> TVR_Frm::Row() {
  yorlvcl::TDICOMVRItem *v = Dicom->CurrentVR();
  return {std::to_string(v->Code()), v->Name(), std::to_string(v->Length()), std::to_string(v->Restrict()),
          std::to_string(v->UnitSize())};
}

// The caption is the decimal code from Row; one that does not parse counts as not found.
int TVR_Frm::Find(const std::string &Caption) {
  int64_t code;
  return TryStrToInt64(Caption, code) ? Dicom->FindVR(static_cast<uint16_t>(code)) : 0;
}

void TVR_Frm::ShowEntry() {
  if (!HasCurrent()) return;
  yorlvcl::TDICOMVRItem *v = Dicom->CurrentVR();
  Edit_Code->SetText(VRCodeText(v->Code()));
  Edit_Name->SetText(v->Name());
  Edit_Length->SetText(std::to_string(v->Length()));
  Edit_Restrict->SetText(RestrictText(v->Restrict()));
  Edit_UnitSize->SetText(std::to_string(v->UnitSize()));
}

int TVR_Frm::InsertTyped() {
  // Read as a floating number, then cut to a whole one. A double holds every 32-bit length
  // exactly, 4294967295 included.
  const uint32_t length = static_cast<uint32_t>(static_cast<int64_t>(StrToFloat(Edit_Length->Text())));
  return Dicom->InsertVR(VRTextCode(Edit_Code->Text()), Edit_Name->Text(), length, RestrictTextCode(Edit_Restrict->Text()),
                         static_cast<uint16_t>(StrToInt64(Edit_UnitSize->Text())));
}

}  // namespace dicomdemo

using dicomdemo::TVR_Frm;
VCL_IMPLEMENT_CLASS(TVR_Frm, {},
                    {PublishedMethod<&TVR_Frm::Button_DefaultVRClick, TNotifyEvent>("Button_DefaultVRClick"),
                     PublishedMethod<&TVR_Frm::Button_ResetVRClick, TNotifyEvent>("Button_ResetVRClick")},
                    {PublishedField<&TVR_Frm::Edit_Code>("Edit_Code"), PublishedField<&TVR_Frm::Edit_Name>("Edit_Name"),
                     PublishedField<&TVR_Frm::Edit_Length>("Edit_Length"),
                     PublishedField<&TVR_Frm::Edit_Restrict>("Edit_Restrict"),
                     PublishedField<&TVR_Frm::Edit_UnitSize>("Edit_UnitSize"),
                     PublishedField<&TVR_Frm::Edit_NewVRName>("Edit_NewVRName"),
                     PublishedField<&TVR_Frm::Button_DefaultVR>("Button_DefaultVR"),
                     PublishedField<&TVR_Frm::Button_ResetVR>("Button_ResetVR")})
