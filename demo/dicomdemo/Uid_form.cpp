// The UID table form.
#include "Uid_form.h"

using namespace vcl;

namespace dicomdemo {

// Supplies the UID table's moves and detail display to the common form code, which calls them
// through TTableFrm's hooks. Both work on the component's current UID.
TUID_Frm *UID_Frm = nullptr;

int TUID_Frm::Move(int Where) {
  switch (Where) {
    case kFirst: return Dicom->MoveFirstUID();
    case kNext: return Dicom->MoveNextUID();
    case kPrev: return Dicom->MovePrevUID();
    default: return Dicom->MoveLastUID();
  }
}

// With no current UID the edits keep their text; clearing them is left to UpdateButtons.
void TUID_Frm::ShowEntry() {
  if (!HasCurrent()) return;
  Edit_Code->SetText(Dicom->CurrentUID()->Code());
  Edit_Name->SetText(Dicom->CurrentUID()->Name());
}

}  // namespace dicomdemo

using dicomdemo::TUID_Frm;
// Only the UID form's own members are listed; the list view and the shared buttons are published
// by TTableFrm.
VCL_IMPLEMENT_CLASS(TUID_Frm, {},
                    {PublishedMethod<&TUID_Frm::Button_DefaultUIDClick, TNotifyEvent>("Button_DefaultUIDClick"),
                     PublishedMethod<&TUID_Frm::Button_ResetUIDClick, TNotifyEvent>("Button_ResetUIDClick")},
                    {PublishedField<&TUID_Frm::Edit_Code>("Edit_Code"), PublishedField<&TUID_Frm::Edit_Name>("Edit_Name"),
                     PublishedField<&TUID_Frm::Edit_NewUIDName>("Edit_NewUIDName"),
                     PublishedField<&TUID_Frm::Button_DefaultUID>("Button_DefaultUID"),
                     PublishedField<&TUID_Frm::Button_ResetUID>("Button_ResetUID")})
