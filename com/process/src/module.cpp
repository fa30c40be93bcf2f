// The process server's module: its class, entry points and registration.
#include "process.h"

#include "server.h"

namespace {

const yxcom::ServerClass kClasses[] = {{&yxcom::kRasterProcessRow, &CLSID_YorlRasterProcess, yxproc::CreateProcess},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxRASTERPROCLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
