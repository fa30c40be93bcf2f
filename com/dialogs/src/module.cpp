// The dialog control's server: the rows of the control, the save-type item
// and the three property pages, and the four entry points.
#include "dialogs.h"

namespace {

// The first ProgID ends in .121 and the second carries no version. Clients create the control
// through the second, as the test kit does, so either string is a contract that cannot change
// without breaking callers.
const yxcom::ClassRow kControlRow =
    yxctl::FamilyBControl("YorlRasterDlg", u"Yorl Raster Common Dialog Control (12.1)",
                          u"YorlRasterDlg.YorlRasterDlg.121", u"YorlRasterDlg.YorlRasterDlg", u"Apartment",
                          yxctl::kMiscInvisible);
// The two ProgIDs differ in stem as well as in version: YorlRasterDlgSaveType against
// YorlRasterSaveType. The registration test looks for both as spelled here.
const yxcom::ClassRow kSaveTypeRow =
    yxctl::FamilyBItem("YorlRasterSaveType", u"YorlRasterDlgSaveType Class",
                       u"YorlRasterDlgSaveType.YorlRasterDlgSaveType.121", u"YorlRasterSaveType.YorlRasterSaveType",
                       u"Apartment", "VER_SAVETYPE");
const yxcom::ClassRow kFilePageRow =
    yxctl::FamilyBPage("YxRasDlgProp", u"Yorl Raster Common Dialog Control Property page (12.1)",
                       u"YorlRasterDlg.YorlRasDlgProp.121", "VER_PROP");
const yxcom::ClassRow kGeneralPageRow =
    yxctl::FamilyBPage("YxRasDlgProp2", u"Yorl Raster Common Dialog Control Property2 page (12.1)",
                       u"YorlRasterDlg.YorlRasDlgProp2.121", "VER_PROP2");
const yxcom::ClassRow kLevelPageRow =
    yxctl::FamilyBPage("YxRasDlgProp3", u"Yorl Raster Common Dialog Control Property3 page (12.1)",
                       u"YorlRasterDlg.YorlRasDlgProp3.121", "VER_PROP3");

// The closing row of nulls ends the table, since kServer is given no count; a new class goes
// before it.
const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlRasterDlg, yxcomdlg::CreateControl},
                                       {&kSaveTypeRow, &CLSID_YorlRasterSaveType, yxcomdlg::CreateSaveType},
                                       {&kFilePageRow, &yxcomdlg::CLSID_YxRasDlgProp, yxcomdlg::CreateFilePage},
                                       {&kGeneralPageRow, &yxcomdlg::CLSID_YxRasDlgProp2, yxcomdlg::CreateGeneralPage},
                                       {&kLevelPageRow, &yxcomdlg::CLSID_YxRasDlgProp3, yxcomdlg::CreateLevelPage},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlRasterDlgLib, yxcom::Unregistration::TypeLibToo};

} // namespace

// Stands outside the unnamed namespace because the entry points must be visible to the loader;
// kServer itself can stay internal to this file.
YXCOM_DEFINE_SERVER(kServer)
