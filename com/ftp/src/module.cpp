// The FTP server's module: its class, entry points and registration.
#include "ftp.h"

#include "server.h"

namespace {

const yxcom::ServerClass kClasses[] = {{&yxcom::kRasterFTPRow, &CLSID_YorlRasterFTP, yxftp::CreateFTP},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxRASTERFTPLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
