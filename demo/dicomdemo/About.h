// The about box: the demo's title and the imaging kernel's version.
#pragma once

#include <yx/vcl/forms.h>
#include <yx/vcl/stdctrls.h>

namespace dicomdemo {

class TAboutFrm : public vcl::TForm {
  VCL_CLASS(TAboutFrm, vcl::TForm)
  explicit TAboutFrm(vcl::TComponent *AOwner) : vcl::TForm(AOwner) {}

  vcl::TBevel *Bevel1 = nullptr;
  vcl::TImage *Image1 = nullptr;
  vcl::TLabel *Label1 = nullptr, *Label2 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr;
  vcl::TButton *OKBtn = nullptr;

  void FormCreate(vcl::TObject *Sender);
};

extern TAboutFrm *AboutFrm;

}  // namespace dicomdemo
