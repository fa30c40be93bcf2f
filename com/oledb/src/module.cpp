// The RasterOLEDB control's server: its class, entry points and registration.
#include "yxcomraster.h"
#include "yxcomoledb.h"

#include "oledb.h"

#include "ctlframe.h"

namespace {

// Ties the control's factory to its class id, registration strings and type library in constant
// tables, which the macro on the last line turns into the server.
const yxcom::ClassRow kControlRow =
    yxctl::FamilyBControl("YorlRasterOLEDB", u"Yorl Raster OLE DB Control (12.1)",
                          u"YorlRasterOLEDB.YorlRasterOLEDB.121", u"YorlRasterOLEDB.YorlRasterOLEDB", u"Apartment",
                          yxctl::kMiscInvisible);
// The all-null entry ends the table, so new classes go before it.
const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlRasterOLEDB, yxoledb::CreateRasterOLEDB},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlRasterOLEDBLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
