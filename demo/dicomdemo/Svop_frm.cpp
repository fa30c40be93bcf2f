// The save options form and its rules between the frame options.
#include "Svop_frm.h"

#include <yx/vcl/sysutils.h>

#include <array>
#include <cerrno>
#include <cstdlib>

#include "Mainform.h"

using namespace vcl;

namespace dicomdemo {

// Lets the user set how a data set and its frames are saved, and keeps the choices compatible. The
// main window's fields are copied into the radio groups on show and copied back only on OK, so
// cancelling leaves them alone. A click on compression, photometric or bits per pixel runs the
// matching rules, which may set other groups and so run the handlers again until the choices
// agree. What is stored are button positions, which WriteFramesBack later turns into the
// component's values.
TSaveOptions_Frm *SaveOptions_Frm = nullptr;

namespace {

// Button positions within their radio groups, so they must follow the order of the buttons on the
// form.
enum { kNone = 0, kRunLength = 1, kJpegLossy = 2, kJpegLossless = 3 };
enum { kMonochrome2 = 0, kPalette = 1, kRGB = 2 };
enum { k8Bits = 0, k16Bits = 1, k24Bits = 2 };

// A change of choice only: a radio group clicks on every set, and the rules
// of one group set the others.
void Choose(TRadioGroup *Group, int Index) {
  if (Group->ItemIndex() != Index) Group->SetItemIndex(Index);
}

// A whole decimal number, nothing else.
bool ReadInt(const std::string &Text, long &Value) {
  if (Text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  Value = std::strtol(Text.c_str(), &end, 10);
  // "12a" fails because end stops at the a, and a number too large for long sets errno. The search
  // is for leading blanks, which strtol skips: " 12" would otherwise pass.
  return errno == 0 && *end == '\0' && Text.find_first_of(" \t\n") == std::string::npos;
}

// The main window's save fields, in their order.
std::array<int32_t *, 8> Fields() {
  // Entry i here belongs to entry i of Groups(); the two lists must be changed together, or
  // options land in the wrong field.
  return {&MainFrm->SaveMetaHeader,   &MainFrm->SaveTransferSyntax, &MainFrm->SaveVR,
          &MainFrm->SaveGroupLengths, &MainFrm->SaveLengthEncoding, &MainFrm->SaveCompression,
          &MainFrm->SavePhotometric,  &MainFrm->SaveBitsPerPixel};
}

}  // namespace

std::array<TRadioGroup *, 8> TSaveOptions_Frm::Groups() const {
  return {RadioGroup_MetaHeader,       RadioGroup_TransferSyntax, RadioGroup_VR,
          RadioGroup_GroupLengths,     RadioGroup_LengthEncoding, RadioGroup_ImageCompression,
          RadioGroup_ImagePhotometric, RadioGroup_ImageBPP};
}

void TSaveOptions_Frm::FormShow(TObject *) {
  const std::array<int32_t *, 8> fields = Fields();
  const std::array<TRadioGroup *, 8> groups = Groups();
  for (size_t i = 0; i < 8; ++i) groups[i]->SetItemIndex(*fields[i]);
  Edit_QFaqtor->SetText(IntToStr(MainFrm->SaveQFactor));
  const int m = RadioGroup_MetaHeader->ItemIndex();
  // The focus goes to the chosen button itself; with nothing chosen the index is -1 and there is
  // no button to take it.
  if (m >= 0) SetActiveControl(RadioGroup_MetaHeader->Buttons(m));
}

void TSaveOptions_Frm::OKBtnClick(TObject *) {
  const std::array<int32_t *, 8> fields = Fields();
  const std::array<TRadioGroup *, 8> groups = Groups();
  // A group without a choice stores -1, which WriteFramesBack passes on as a refused value.
  for (size_t i = 0; i < 8; ++i) *fields[i] = groups[i]->ItemIndex();
  long q = 0;
  // Text that isn't a number leaves the old factor in place. The range is kept by
  // Edit_QFaqtorChange while typing.
  if (ReadInt(Edit_QFaqtor->Text(), q)) MainFrm->SaveQFactor = static_cast<int32_t>(q);
}

void TSaveOptions_Frm::Edit_QFaqtorChange(TObject *) {
  const std::string text = Edit_QFaqtor->Text();
  long q = 0;
  // Accepts 0 to 255 and remembers the text. Typing 756 after 75 puts 75 back, and so does
  // emptying the box.
  if (ReadInt(text, q) && q >= 0 && q <= 255) {
    // The remembered text is also what ends the handler: once it has been put back, another change
    // event finds nothing to correct.
    LastQFactorText = text;
  } else if (text != LastQFactorText) {
    Edit_QFaqtor->SetText(LastQFactorText);
  }
}

void TSaveOptions_Frm::RadioGroup_ImageCompressionClick(TObject *) {
  const bool none = RadioGroup_ImageCompression->ItemIndex() == kNone;
  // a compressed frame needs the meta header, little-endian and explicit VR
  for (TRadioGroup *g : {RadioGroup_MetaHeader, RadioGroup_VR, RadioGroup_TransferSyntax}) {
    // Button 1 of these groups is barred while a compression is chosen, and a group standing on it
    // moves to 2. Going back to no compression enables the button again but doesn't bring back the
    // old choice.
    g->Buttons(1)->SetEnabled(none);
    if (!none && g->ItemIndex() == 1) Choose(g, 2);
  }
  MatchImageOptions();
  // Reads the group again instead of using none, since MatchImageOptions may have reset the
  // compression. With palette and lossy JPEG it ends at kNone, and the factor box stays disabled.
  Edit_QFaqtor->SetEnabled(RadioGroup_ImageCompression->ItemIndex() == kJpegLossy);
}

void TSaveOptions_Frm::RadioGroup_ImagePhotometricClick(TObject *) { MatchImageOptions(); }
void TSaveOptions_Frm::RadioGroup_ImageBPPClick(TObject *) { MatchImageOptions(); }

// Makes the other groups fit the photometric choice. Each Choose that changes something brings the
// handlers back here, and the nested pass finds the values already right, so the chain stops.
void TSaveOptions_Frm::MatchImageOptions() {
  const int compression = RadioGroup_ImageCompression->ItemIndex();
  switch (RadioGroup_ImagePhotometric->ItemIndex()) {
    case kMonochrome2:
      // For grayscale, lossy JPEG forces 8 bits and lossless 16. Uncompressed or run-length frames
      // may keep 8 or 16, and only 24 falls back to 8.
      if (compression == kJpegLossy) Choose(RadioGroup_ImageBPP, k8Bits);
      else if (compression == kJpegLossless) Choose(RadioGroup_ImageBPP, k16Bits);
      else if (RadioGroup_ImageBPP->ItemIndex() == k24Bits) Choose(RadioGroup_ImageBPP, k8Bits);
      break;
    case kPalette:
      if (compression == kJpegLossy || compression == kJpegLossless) {
        // Compression is reset before the message appears, so the nested pass already sees kNone
        // and the message comes once. The local compression still holds the old value.
        Choose(RadioGroup_ImageCompression, kNone);
        Application->MessageBox("JPEG cannot be used with photometric setting of PALETTE", "Error",
                                MB_OK | MB_ICONHAND);
      }
      Choose(RadioGroup_ImageBPP, k8Bits);
      break;
    case kRGB:
      // Colour means 24 bits with any compression, so a click on 8 or 16 bits is turned back at
      // once.
      Choose(RadioGroup_ImageBPP, k24Bits);
      break;
    default:
      break;
  }
}

}  // namespace dicomdemo

using dicomdemo::TSaveOptions_Frm;
// Handlers and controls are bound by these names, so the spelling "Edit_QFaqtor" has to stay the
// same here, in the class and in the form's layout.
VCL_IMPLEMENT_CLASS(
    TSaveOptions_Frm, {},
    {PublishedMethod<&TSaveOptions_Frm::FormShow, TNotifyEvent>("FormShow"),
     PublishedMethod<&TSaveOptions_Frm::OKBtnClick, TNotifyEvent>("OKBtnClick"),
     PublishedMethod<&TSaveOptions_Frm::Edit_QFaqtorChange, TNotifyEvent>("Edit_QFaqtorChange"),
     PublishedMethod<&TSaveOptions_Frm::RadioGroup_ImageCompressionClick, TNotifyEvent>(
         "RadioGroup_ImageCompressionClick"),
     PublishedMethod<&TSaveOptions_Frm::RadioGroup_ImagePhotometricClick, TNotifyEvent>(
         "RadioGroup_ImagePhotometricClick"),
     PublishedMethod<&TSaveOptions_Frm::RadioGroup_ImageBPPClick, TNotifyEvent>("RadioGroup_ImageBPPClick")},
    {PublishedField<&TSaveOptions_Frm::RadioGroup_MetaHeader>("RadioGroup_MetaHeader"),
     PublishedField<&TSaveOptions_Frm::RadioGroup_TransferSyntax>("RadioGroup_TransferSyntax"),
     PublishedField<&TSaveOptions_Frm::RadioGroup_VR>("RadioGroup_VR"),
     PublishedField<&TSaveOptions_Frm::RadioGroup_GroupLengths>("RadioGroup_GroupLengths"),
     PublishedField<&TSaveOptions_Frm::RadioGroup_LengthEncoding>("RadioGroup_LengthEncoding"),
     PublishedField<&TSaveOptions_Frm::RadioGroup_ImageCompression>("RadioGroup_ImageCompression"),
     PublishedField<&TSaveOptions_Frm::RadioGroup_ImagePhotometric>("RadioGroup_ImagePhotometric"),
     PublishedField<&TSaveOptions_Frm::RadioGroup_ImageBPP>("RadioGroup_ImageBPP"),
     PublishedField<&TSaveOptions_Frm::Label_QFactor>("Label_QFactor"),
     PublishedField<&TSaveOptions_Frm::Edit_QFaqtor>("Edit_QFaqtor"),
     PublishedField<&TSaveOptions_Frm::OKBtn>("OKBtn"), PublishedField<&TSaveOptions_Frm::CancelBtn>("CancelBtn")})
