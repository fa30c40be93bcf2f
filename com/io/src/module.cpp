// The I/O server's module: its class, entry points and registration.
#include "io.h"

#include "server.h"

namespace {

const yxcom::ServerClass kClasses[] = {{&yxcom::kRasterIORow, &CLSID_YorlRasterIO, yxio::CreateIO},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxRASTERIOLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
