// The DICOM control's server: the control, its property page and the item
// classes, with their rows and the four entry points.
#include "dicom.h"

namespace {

using yxctl::FamilyBItem;

// The control's row differs from the item rows in being marked invisible at run time and in coming
// from FamilyBControl.
const yxcom::ClassRow kControlRow =
    yxctl::FamilyBControl("YorlDICOM", u"Yorl DICOM Control (12.1)", u"YorlDICOM.YorlDICOMCtrl.121",
                          u"YorlDICOM.YorlDICOM", u"Apartment", yxctl::kMiscInvisible);
const yxcom::ClassRow kPageRow = yxctl::FamilyBPage("YorlDICOMProp", u"Yorl DICOM Control Property page (12.1)",
                                                    u"YorlDICOM.YorlDICOMProp.121", "VER_PROP");
// Builds one item row from its class name and ProgID. For DICOMDSElement the title becomes
// "DICOMDSElement Class" and the versioned ProgID "DICOMDSElement.DICOMDSElement.121". Both text
// arguments must be bare literals, because the macro pastes the u prefix onto the ProgID.
#define YX_ITEM_ROW(var, cls, progid, token)                                                                           \
    const yxcom::ClassRow var = FamilyBItem(#cls, u## #cls " Class", u##progid ".121", u##progid, u"Apartment", token);
// The ProgID is given separately because it does not always follow the class name: the class
// YorlDICOMTag is registered as DICOMTag.DICOMTag. Clients create objects by these texts, so
// changing one breaks them.
YX_ITEM_ROW(kElementRow, DICOMDSElement, "DICOMDSElement.DICOMDSElement", "VER_DSELEMENT")
YX_ITEM_ROW(kModuleRow, DICOMDSModule, "DICOMDSModule.DICOMDSModule", "VER_DSMODULE")
YX_ITEM_ROW(kVRRow, DICOMVRItem, "DICOMVRItem.DICOMVRItem", "VER_VRITEM")
YX_ITEM_ROW(kUIDRow, DICOMUIDItem, "DICOMUIDItem.DICOMUIDItem", "VER_UIDITEM")
YX_ITEM_ROW(kTagRow, YorlDICOMTag, "DICOMTag.DICOMTag", "VER_TAGITEM")
YX_ITEM_ROW(kIODRow, DICOMIODItem, "DICOMIODItem.DICOMIODItem", "VER_IODITEM")
YX_ITEM_ROW(kAgeRow, AGEVALUEItem, "AGEVALUEItem.AGEVALUEItem", "VER_AGEITEM")
YX_ITEM_ROW(kDateRow, DATEVALUEItem, "DATEVALUEItem.DATEVALUEItem", "VER_DATEITEM")
YX_ITEM_ROW(kTimeRow, TIMEVALUEItem, "TIMEVALUEItem.TIMEVALUEItem", "VER_TIMEITEM")
YX_ITEM_ROW(kDateTimeRow, DATETIMEVALUEItem, "DATETIMEVALUEItem.DATETIMEVALUEItem", "VER_DATETIMEITEM")
YX_ITEM_ROW(kImageInfoRow, DICOMImageInfo, "DICOMImageInfo.DICOMImageInfo", "VER_IMAGEINFO")
#undef YX_ITEM_ROW

const yxcom::ServerClass kClasses[] = {
    {&kControlRow, &CLSID_YorlDICOM, yxdicom::CreateControl},
    {&kPageRow, &yxdicom::CLSID_YorlDICOMProp, yxdicom::CreatePage},
    {&kElementRow, &CLSID_DICOMDSElement, yxdicom::CreateElementItem},
    {&kModuleRow, &CLSID_DICOMDSModule, yxdicom::CreateModuleItem},
    {&kVRRow, &CLSID_DICOMVRItem, yxdicom::CreateVRItem},
    {&kUIDRow, &CLSID_DICOMUIDItem, yxdicom::CreateUIDItem},
    {&kTagRow, &CLSID_YorlDICOMTag, yxdicom::CreateTagItem},
    {&kIODRow, &CLSID_DICOMIODItem, yxdicom::CreateIODItem},
    {&kAgeRow, &CLSID_AGEVALUEItem, yxdicom::CreateAgeItem},
    {&kDateRow, &CLSID_DATEVALUEItem, yxdicom::CreateDateItem},
    {&kTimeRow, &CLSID_TIMEVALUEItem, yxdicom::CreateTimeItem},
    {&kDateTimeRow, &CLSID_DATETIMEVALUEItem, yxdicom::CreateDateTimeItem},
    {&kImageInfoRow, &CLSID_DICOMImageInfo, yxdicom::CreateImageInfo},
    {nullptr, nullptr, nullptr}};
// The class table carries no count and ends with an all-null entry, so a new class must go in
// before that entry. Each entry joins a row, a CLSID and a create function, and the three must
// belong to the same class.
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxDICLib, yxcom::Unregistration::TypeLibToo};

} // namespace

// Stands outside the unnamed namespace, after the description it refers to.
YXCOM_DEFINE_SERVER(kServer)
