// The load options form.
#include "Ldop_frm.h"

#include "Mainform.h"

using namespace vcl;

namespace dicomdemo {

// Lets the user choose three load options, which live in the main window as radio button indexes.
// Showing the form copies them into the groups and OK copies them back, so closing it any other
// way changes nothing.
TLoadOptions_Frm *LoadOptions_Frm = nullptr;

void TLoadOptions_Frm::FormShow(TObject *) {
  RadioGroup_MetaHeader->SetItemIndex(MainFrm->LoadMetaHeader);
  RadioGroup_TransferSyntax->SetItemIndex(MainFrm->LoadTransferSyntax);
  RadioGroup_VR->SetItemIndex(MainFrm->LoadVR);
  // Index -1 means no button is chosen, and then there is none to give the focus to.
  const int i = RadioGroup_MetaHeader->ItemIndex();
  if (i >= 0) SetActiveControl(RadioGroup_MetaHeader->Buttons(i));
}

void TLoadOptions_Frm::OKBtnClick(TObject *) {
  // Indexes are stored as they are, so reordering a group's buttons changes what a stored number
  // selects.
  MainFrm->LoadMetaHeader = RadioGroup_MetaHeader->ItemIndex();
  MainFrm->LoadTransferSyntax = RadioGroup_TransferSyntax->ItemIndex();
  MainFrm->LoadVR = RadioGroup_VR->ItemIndex();
}

}  // namespace dicomdemo

using dicomdemo::TLoadOptions_Frm;
VCL_IMPLEMENT_CLASS(TLoadOptions_Frm, {},
                    {PublishedMethod<&TLoadOptions_Frm::FormShow, TNotifyEvent>("FormShow"),
                     PublishedMethod<&TLoadOptions_Frm::OKBtnClick, TNotifyEvent>("OKBtnClick")},
                    {PublishedField<&TLoadOptions_Frm::RadioGroup_MetaHeader>("RadioGroup_MetaHeader"),
                     PublishedField<&TLoadOptions_Frm::RadioGroup_TransferSyntax>("RadioGroup_TransferSyntax"),
                     PublishedField<&TLoadOptions_Frm::RadioGroup_VR>("RadioGroup_VR"),
                     PublishedField<&TLoadOptions_Frm::OKBtn>("OKBtn"),
                     PublishedField<&TLoadOptions_Frm::CancelBtn>("CancelBtn")})
