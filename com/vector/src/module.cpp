// The vector control's server: its class row and the four entry points.
#include "vector.h"

#include "server.h"

namespace {

const yxcom::ClassRow kVectorRow = {"YorlVector", yxcom::ClassScript::Control, u"Yorl Vector Control (12.1)",
                                    u"YorlVector.YorlVectorCtrl.121", u"YorlVector.YorlVectorCtrl", nullptr,
                                    u"Apartment", 0, 131473, 1, -1};
const yxcom::ServerClass kClasses[] = {{&kVectorRow, &CLSID_YorlVector, yxvector::CreateVector},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YorlVectorLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
