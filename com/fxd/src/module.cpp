// The 3D draw-effect server's module: its class, entry points and registration.
#include "fxd.h"

#include "server.h"

namespace {

// Describes the single class this server offers and hands it to the macro that defines the module.
// The row carries the ProgIDs and threading model, and the class table ties it to a CLSID and the
// creating function.
const yxcom::ClassRow kFxdRow = {"YorlRasterFXD",
                                 yxcom::ClassScript::Object,
                                 u"Yorl Raster 3D DrawEffect Object Library (12.1)",
                                 u"YorlRasterFXD.YorlRasterFXD.121",
                                 u"YorlRasterFXD.YorlRasterFXD",
                                 nullptr,
                                 u"Both",
                                 0,
                                 0,
                                 1,
                                 2};

// The table travels without a count, so the all-null entry must stay last.
const yxcom::ServerClass kClasses[] = {{&kFxdRow, &CLSID_YorlRasterFXD, yxfxd::CreateFXD},
                                       {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxRASTERFXDLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YXCOM_DEFINE_SERVER(kServer)
