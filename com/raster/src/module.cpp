// The raster server's module: its classes, entry points and registration,
// and the display table it hands to the kernel.
#include "raster.h"

#include "server.h"

#include <yx/yxkernel.h>

#include <cstring>

namespace {

// The display library installs its region table when it loads; a copy is
// kept so that the kernel can be given it again when it has none.
YorlDispatchTable g_display{};
__attribute__((constructor)) void KeepDisplayTable() {
    if (Y_GetDisDispatch(&g_display) != 1) std::memset(&g_display, 0, sizeof g_display);
}

const yxcom::ServerClass kClasses[] = {{&yxcom::kRasterRow, &CLSID_YorlRaster, yxraster::CreateRaster},
                                      {&yxcom::kRasterFactoryRow, &CLSID_YorlRasterFactory, yxraster::CreateFactory},
                                      {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxRASTERLib, yxcom::Unregistration::TypeLibToo};

} // namespace

YX_EXTERN_C YX_EXPORT int SetDisplayDispatch(void) {
    YorlDispatchTable now{};
    if (Y_GetDisDispatch(&now) == 1 || !g_display.pfnMirrorRgn) return 1;
    return Y_SetDisDispatch(&g_display);
}

YXCOM_DEFINE_SERVER(kServer)
