// The DICOM network control's server: the control's row and the four entry
// points.
#include "dicomnet.h"

namespace {

const yxcom::ClassRow kControlRow =
    yxctl::FamilyBControl("YorlDICOMNet", u"Yorl DICOM Network Control (12.1)", u"YorlDICOMNet.YorlDICOMNetCtrl.121",
                          u"YorlDICOMNet.YorlDICOMNet", u"Apartment", yxctl::kMiscInvisible);

const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlDICOMNet, yxdicomnet::CreateControl},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxDNCLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
