// The HTTP server's module: its two classes, entry points and registration.
#include "http.h"

#include "server.h"

namespace {

const yxcom::ServerClass kClasses[] = {{&yxcom::kRasterHTTPRow, &CLSID_YorlRasterHTTP, yxhttp::CreateHTTP},
                                       {&yxcom::kNameValueItemRow, &CLSID_NAMEVALUEItem, yxhttp::CreateNameValueItem},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxRASTERHTTPLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
