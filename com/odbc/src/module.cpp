// The ODBC server's module: its class, entry points and registration. The
// library links the ODBC driver manager, so without it the server does not
// load at all; the type library stays registered at unregistration.
#include "odbc.h"

#include "server.h"

namespace {

const yxcom::ServerClass kClasses[] = {{&yxcom::kRasterODBCRow, &CLSID_YorlRasterODBC, yxodbc::CreateODBC},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_yxcomodbcLib, yxcom::Unregistration::KeepTypeLib};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
