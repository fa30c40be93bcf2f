// The upload server's module: its one creatable class, entry points and
// registration.
#include "upload.h"

#include "server.h"

namespace {

const yxcom::ServerClass kClasses[] = {{&yxcom::kUploadRow, &CLSID_YorlUpload, yxupload::CreateUpload},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_yxcomuploadLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
