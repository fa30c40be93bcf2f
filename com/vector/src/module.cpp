// The vector control's server: its class row and the four entry points.
#include "vector.h"

#include "server.h"
#include "wrappers.h"

namespace {

// The literal ending in .121 is the version-dependent ProgID and the one after it the
// version-independent ProgID, so a new version changes the first and leaves the second for
// existing scripts.
const yxcom::ClassRow kVectorRow = {"YorlVector", yxcom::ClassScript::Control, u"Yorl Vector Control (12.1)",
                                    u"YorlVector.YorlVectorCtrl.121", u"YorlVector.YorlVectorCtrl", nullptr,
                                    u"Apartment", 0, 131473, 1, -1};
// the wrappers the control hands out; one made by a client names nothing
#define YX_WRAPPER_ROW(var, cls, name, progid)                                                                    \
    const yxcom::ClassRow var = {#cls, yxcom::ClassScript::Object, name, progid ".121", progid, nullptr, u"Apartment", \
                                 0, 0, -1, -1};
// The macro builds both names from one literal: progid ".121" is joined by the compiler, so this
// row gets u"YorlVectorObject.YorlVectorObject.121" and then the same text without the suffix.
// #cls turns the class name into its narrow string.
YX_WRAPPER_ROW(kObjectRow, YorlVectorObject, u"Yorl Vector Object Class", u"YorlVectorObject.YorlVectorObject")
YX_WRAPPER_ROW(kLayerRow, YorlVectorLayer, u"Yorl Vector Layer Class", u"YorlVectorLayer.YorlVectorLayer")
YX_WRAPPER_ROW(kGroupRow, YorlVectorGroup, u"Yorl Vector Group Class", u"YorlVectorGroup.YorlVectorGroup")
#undef YX_WRAPPER_ROW
// the automation helpers the control owns; one made by a client answers -13
#define YX_HELPER_ROW(var, cls, name, progid)                                                                      \
    const yxcom::ClassRow var = {#cls, yxcom::ClassScript::Object, name, progid ".121", progid, nullptr, u"Both",    \
                                 0, 0, -1, -1};
YX_HELPER_ROW(kContainerRow, YxVectorContainer, u"YxVectorContainer Class", u"YxVectorContainer.YxVectorContainer")
YX_HELPER_ROW(kAutomationRow, YxVectorAutomation, u"YxVectorAutomation Class", u"YxVectorAutomation.YxVectorAutomation")
#undef YX_HELPER_ROW

const yxcom::ServerClass kClasses[] = {{&kVectorRow, &CLSID_YorlVector, yxvector::CreateVector},
                                       {&kObjectRow, &CLSID_YorlVectorObject, yxvector::CreateObjectWrapper},
                                       {&kLayerRow, &CLSID_YorlVectorLayer, yxvector::CreateLayerWrapper},
                                       {&kGroupRow, &CLSID_YorlVectorGroup, yxvector::CreateGroupWrapper},
                                       {&kContainerRow, &CLSID_YxVectorContainer, yxvector::CreateContainerHelper},
                                       {&kAutomationRow, &CLSID_YxVectorAutomation, yxvector::CreateAutomationHelper},
                                       {nullptr, nullptr, nullptr}};
// The class table ends with a row of three nulls instead of being passed with a count, so a new
// class has to be added above that row.
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlVectorLib, yxcom::Unregistration::TypeLibToo};

} // namespace

// This stands outside the unnamed namespace because whatever is declared in there has internal
// linkage, while COM has to find the entry points by their exported names.
YXCOM_DEFINE_SERVER(kServer)
