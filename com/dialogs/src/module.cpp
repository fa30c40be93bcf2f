// The dialog control's server: the control's and the save-type item's rows
// and the four entry points.
#include "dialogs.h"

namespace {

const yxcom::ClassRow kControlRow =
    yxctl::FamilyBControl("YorlRasterDlg", u"Yorl Raster Common Dialog Control (12.1)",
                          u"YorlRasterDlg.YorlRasterDlg.121", u"YorlRasterDlg.YorlRasterDlg", u"Apartment",
                          yxctl::kMiscInvisible);
const yxcom::ClassRow kSaveTypeRow =
    yxctl::FamilyBItem("YorlRasterSaveType", u"YorlRasterDlgSaveType Class",
                       u"YorlRasterDlgSaveType.YorlRasterDlgSaveType.121", u"YorlRasterSaveType.YorlRasterSaveType",
                       u"Apartment", "VER_SAVETYPE");

const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlRasterDlg, yxcomdlg::CreateControl},
                                       {&kSaveTypeRow, &CLSID_YorlRasterSaveType, yxcomdlg::CreateSaveType},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlRasterDlgLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
