// The main window's Tables menu: the dictionary forms, shown modally with
// the component's method errors off.
#include "Iod_form.h"
#include "Mainform.h"
#include "Tag_form.h"
#include "Uid_form.h"
#include "Vr_form.h"

using namespace vcl;

namespace dicomdemo {

void TMainFrm::Table_ElementTagClick(TObject *) { ShowModalQuietly(Tag_Frm); }
void TMainFrm::Table_UniqueIdentifiersClick(TObject *) { ShowModalQuietly(UID_Frm); }
void TMainFrm::Table_ValueRepresentationsClick(TObject *) { ShowModalQuietly(VR_Frm); }
void TMainFrm::Table_InformationObjectDefinitionsClick(TObject *) { ShowModalQuietly(IOD_Frm); }

}  // namespace dicomdemo
