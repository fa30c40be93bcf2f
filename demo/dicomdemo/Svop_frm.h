// The save options: the file's encoding and how frames are written back.
#pragma once

#include <yx/vcl/forms.h>
#include <yx/vcl/stdctrls.h>

#include <array>
#include <string>

namespace dicomdemo {

class TSaveOptions_Frm : public vcl::TForm {
  VCL_CLASS(TSaveOptions_Frm, vcl::TForm)
  explicit TSaveOptions_Frm(vcl::TComponent *AOwner) : vcl::TForm(AOwner) {}

  // in the order of the main window's eight save fields
  vcl::TRadioGroup *RadioGroup_MetaHeader = nullptr, *RadioGroup_TransferSyntax = nullptr, *RadioGroup_VR = nullptr,
                   *RadioGroup_GroupLengths = nullptr, *RadioGroup_LengthEncoding = nullptr,
                   *RadioGroup_ImageCompression = nullptr, *RadioGroup_ImagePhotometric = nullptr,
                   *RadioGroup_ImageBPP = nullptr;
  vcl::TLabel *Label_QFactor = nullptr;
  vcl::TEdit *Edit_QFaqtor = nullptr;
  vcl::TButton *OKBtn = nullptr, *CancelBtn = nullptr;
  // the last text of Edit_QFaqtor that was a number from 0 to 255
  std::string LastQFactorText;

  void FormShow(vcl::TObject *Sender);
  void OKBtnClick(vcl::TObject *Sender);
  void Edit_QFaqtorChange(vcl::TObject *Sender);
  void RadioGroup_ImageCompressionClick(vcl::TObject *Sender);
  void RadioGroup_ImagePhotometricClick(vcl::TObject *Sender);
  void RadioGroup_ImageBPPClick(vcl::TObject *Sender);
  // photometric, compression and bits per pixel kept consistent
  void MatchImageOptions();
  // the eight groups in their order
  std::array<vcl::TRadioGroup *, 8> Groups() const;
};

extern TSaveOptions_Frm *SaveOptions_Frm;

}  // namespace dicomdemo
