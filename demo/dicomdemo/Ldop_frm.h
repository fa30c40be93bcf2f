// The load options: how the meta header, the byte order and the VR of a
// file are read.
#pragma once

#include <yx/vcl/forms.h>
#include <yx/vcl/stdctrls.h>

namespace dicomdemo {

class TLoadOptions_Frm : public vcl::TForm {
  VCL_CLASS(TLoadOptions_Frm, vcl::TForm)
  explicit TLoadOptions_Frm(vcl::TComponent *AOwner) : vcl::TForm(AOwner) {}

  vcl::TRadioGroup *RadioGroup_MetaHeader = nullptr, *RadioGroup_TransferSyntax = nullptr, *RadioGroup_VR = nullptr;
  vcl::TButton *OKBtn = nullptr, *CancelBtn = nullptr;

  void FormShow(vcl::TObject *Sender);
  void OKBtnClick(vcl::TObject *Sender);
};

extern TLoadOptions_Frm *LoadOptions_Frm;

}  // namespace dicomdemo
