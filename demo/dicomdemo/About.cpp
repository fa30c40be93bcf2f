// The about box.
#include "About.h"

#include <yx/yxkernel.h>

#include <string>

using namespace vcl;

namespace dicomdemo {

// Shows the imaging kernel's version number, date and time in three labels, filled once when the
// form is created.
TAboutFrm *AboutFrm = nullptr;

// The image control keeps no version of its own: it is the kernel's.
void TAboutFrm::FormCreate(TObject *) {
  struct_version_information v{};
  // The struct starts zeroed, and this call must come before the captions, which are built from
  // its fields.
  Y_VersionInfo(&v);
  // The numbers are joined without padding, so major 3 and minor 7 would read "3.7".
  Label8->SetCaption(std::to_string(v.nMajor) + "." + std::to_string(v.nMinor));
  Label9->SetCaption(std::string("Date: ") + v.szDate);
  Label10->SetCaption(std::string("Time: ") + v.szTime);
}

}  // namespace dicomdemo

using dicomdemo::TAboutFrm;
VCL_IMPLEMENT_CLASS(TAboutFrm, {}, {PublishedMethod<&TAboutFrm::FormCreate, TNotifyEvent>("FormCreate")},
                    {PublishedField<&TAboutFrm::Bevel1>("Bevel1"), PublishedField<&TAboutFrm::Image1>("Image1"),
                     PublishedField<&TAboutFrm::Label1>("Label1"), PublishedField<&TAboutFrm::Label2>("Label2"),
                     PublishedField<&TAboutFrm::Label8>("Label8"), PublishedField<&TAboutFrm::Label9>("Label9"),
                     PublishedField<&TAboutFrm::Label10>("Label10"), PublishedField<&TAboutFrm::OKBtn>("OKBtn")})
