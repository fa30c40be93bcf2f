// The raster server's module: its classes, entry points and registration,
// and the display table it hands to the kernel.
#include "raster.h"

#include <yx/yxkernel.h>

#include <cstring>

YX_COM_DEFINE_MODULE()

namespace {

// The display library installs its region table when it loads; a copy is
// kept so that the kernel can be given it again when it has none.
YorlDispatchTable g_display{};
__attribute__((constructor)) void KeepDisplayTable() {
    if (Y_GetDisDispatch(&g_display) != 1) std::memset(&g_display, 0, sizeof g_display);
}

const char kRasterScript[] = R"(HKCR
{
    YorlRaster.YorlRaster.121 = s 'Yorl Raster Object Library (12.1)'
    {
        CLSID = s '%CLSID%'
    }
    YorlRaster.YorlRaster = s 'Yorl Raster Object Library (12.1)'
    {
        CLSID = s '%CLSID%'
        CurVer = s 'YorlRaster.YorlRaster.121'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Yorl Raster Object Library (12.1)'
        {
            ProgID = s 'YorlRaster.YorlRaster.121'
            VersionIndependentProgID = s 'YorlRaster.YorlRaster'
            Programmable
            Control
            ToolboxBitmap32 = s '%MODULE%, 1'
            DefaultIcon = s '%MODULE%, 2'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
        }
    }
}
)";

const char kFactoryScript[] = R"(HKCR
{
    YorlRasterFactory.YorlRasterFactory.121 = s 'Yorl Raster Factory Class'
    {
        CLSID = s '%CLSID%'
    }
    YorlRasterFactory.YorlRasterFactory = s 'Yorl Raster Factory Class'
    {
        CLSID = s '%CLSID%'
        CurVer = s 'YorlRasterFactory.YorlRasterFactory.121'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Yorl Raster Factory Class'
        {
            ProgID = s 'YorlRasterFactory.YorlRasterFactory.121'
            VersionIndependentProgID = s 'YorlRasterFactory.YorlRasterFactory'
            Programmable
            ToolboxBitmap32 = s '%MODULE%, 3'
            DefaultIcon = s '%MODULE%, 4'
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Both'
            }
        }
    }
}
)";

const YxComClassEntry kClasses[] = {{&CLSID_YorlRaster, yxraster::CreateRaster},
                                    {&CLSID_YorlRasterFactory, yxraster::CreateFactory},
                                    {nullptr, nullptr}};
const YxComServerClass kScripts[] = {
    {&CLSID_YorlRaster, kRasterScript}, {&CLSID_YorlRasterFactory, kFactoryScript}, {nullptr, nullptr}};
const YxComServer kServer = {&YxComLib_YxRASTERLib, kScripts, nullptr};

} // namespace

YX_EXTERN_C YX_EXPORT int SetDisplayDispatch(void) {
    YorlDispatchTable now{};
    if (Y_GetDisDispatch(&now) == 1 || !g_display.pfnMirrorRgn) return 1;
    return Y_SetDisDispatch(&g_display);
}

YX_EXTERN_C YX_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **ppv) {
    return YxComGetClassObject(kClasses, clsid, iid, ppv);
}
YX_EXTERN_C YX_EXPORT HRESULT DllCanUnloadNow() { return YxComThisModule().CanUnloadNow(); }
YX_COM_DEFINE_REGISTRATION(kServer)
