// The settings classes: each method one C call through its cell.
#include "bitmap_internal.h"

#include <yx/classlib/settings.h>

using namespace yx::classlib;

YSettings::YSettings() {}
YSettings::~YSettings() {}
YFileSettings::YFileSettings() {}
YFileSettings::~YFileSettings() {}

namespace {

template <class Fn, class... Args> int File(Fn *pfn, Args... args) { return Recorded(CallCell(pfn, kFileNotLoaded, args...)); }

} // namespace

int YFileSettings::GetComment(UINT uType, BYTE *pComment, UINT uLength) {
    return File(_pY_GetComment, uint32_t(uType), static_cast<void *>(pComment), uint32_t(uLength));
}
int YFileSettings::SetComment(UINT uType, BYTE *pComment, UINT uLength) {
    return File(_pY_SetComment, uint32_t(uType), static_cast<const void *>(pComment), uint32_t(uLength));
}
int YFileSettings::GetTag(unsigned short uTag, unsigned short *pType, ULONG *pCount, void *pData) {
    if (!_pY_GetTag) {
        RecordError(kFileNotLoaded);
        RecordError(0);
        return 0;
    }
    return Recorded(_pY_GetTag(uTag, pType, pCount, pData));
}
int YFileSettings::SetTag(unsigned short uTag, unsigned short uType, ULONG uCount, void *pData) {
    return File(_pY_SetTag, uint16_t(uTag), uint16_t(uType), uint32_t(uCount), static_cast<const void *>(pData));
}
int YFileSettings::GetLoadResolution(int nFormat, ULONG *pWidth, ULONG *pHeight, _LOADFILEOPTION *pLoadOptions) {
    return File(_pY_GetLoadResolution, nFormat, reinterpret_cast<int *>(pWidth), reinterpret_cast<int *>(pHeight),
                pLoadOptions);
}
int YFileSettings::SetLoadResolution(int nFormat, ULONG uWidth, ULONG uHeight) {
    return File(_pY_SetLoadResolution, nFormat, int(uWidth), int(uHeight));
}
int YFileSettings::SetSaveResolution(UINT uCount, DIMENSION *pResolutions) {
    return File(_pY_SetSaveResolution, uint32_t(uCount), static_cast<const DIMENSION *>(pResolutions));
}
int YFileSettings::GetSaveResolution(UINT *puCount, DIMENSION *pResolutions) {
    return File(_pY_GetSaveResolution, reinterpret_cast<uint32_t *>(puCount), pResolutions);
}
int YFileSettings::PreLoadFilters(int nFixedFilters, int nCachedFilters, char *pszFilters) {
    return File(_pY_PreLoadFilters, nFixedFilters, nCachedFilters, static_cast<const char *>(pszFilters));
}
int YFileSettings::IgnoreFilters(char *pszFilters) { return File(_pY_IgnoreFilters, static_cast<const char *>(pszFilters)); }
int YFileSettings::SetPCDResolution(int nResolution) { return File(_pY_SetPCDResolution, nResolution); }
int YFileSettings::GetPCDResolution(char *pszFile, pcdinfo *pInfo) {
    return File(_pY_GetPCDResolution, static_cast<const char *>(pszFile), pInfo);
}
int YFileSettings::SetWMFResolution(int nResolution) { return File(_pY_SetWMFResolution, nResolution); }
int YFileSettings::GetWMFResolution(int *pnResolution) { return File(_pY_GetWMFResolution, pnResolution); }
int YFileSettings::SetViewport2D(int nWidth, int nHeight) { return File(_pY_2DSetViewport, nWidth, nHeight); }
int YFileSettings::GetViewport2D(int *pnWidth, int *pnHeight) { return File(_pY_2DGetViewport, pnWidth, pnHeight); }
int YFileSettings::SetViewMode2D(int nMode) { return File(_pY_2DSetViewMode, nMode); }
int YFileSettings::GetViewMode2D() { return File(_pY_2DGetViewMode); }

// ---- YBitmapSettings ------------------------------------------------------------

namespace {

// The last default dithering the class library set on this thread.
thread_local UINT t_defaultDithering = 7;

} // namespace

YBitmapSettings::YBitmapSettings() {}
YBitmapSettings::~YBitmapSettings() {}

int YBitmapSettings::DefaultDithering(UINT uMethod) {
    const int status = CallCell(_pY_DefaultDithering, kKernelNotLoaded, uint32_t(uMethod));
    if (status == 1) t_defaultDithering = uMethod;
    return Recorded(status);
}

UINT YBitmapSettings::GetLastDefaultDithering() { return t_defaultDithering; }

UINT *YBitmapSettings::CreateUserMatchTable(RGBQUAD *pPalette, UINT uColors) {
    if (!_pY_CreateUserMatchTable) {
        RecordError(kKernelNotLoaded);
        return nullptr;
    }
    RecordError(1);
    return _pY_CreateUserMatchTable(pPalette, int(uColors));
}

int YBitmapSettings::FreeUserMatchTable(UINT *pTable) {
    return Recorded(CallCell(_pY_FreeUserMatchTable, kKernelNotLoaded, reinterpret_cast<uint32_t *>(pTable)));
}

UINT *YBitmapSettings::SetUserMatchTable(UINT *pTable) {
    if (!_pY_SetUserMatchTable) {
        RecordError(kKernelNotLoaded);
        return nullptr;
    }
    RecordError(1);
    return _pY_SetUserMatchTable(pTable);
}

ULONG YBitmapSettings::GetDisplayMode() {
    if (!_pY_GetDisplayMode) return ULONG(kDisplayNotLoaded);
    RecordError(1);
    return _pY_GetDisplayMode();
}

ULONG YBitmapSettings::SetDisplayMode(ULONG ulMask, ULONG ulValue) {
    if (!_pY_SetDisplayMode) return ULONG(kDisplayNotLoaded);
    RecordError(1);
    return _pY_SetDisplayMode(uint32_t(ulMask), uint32_t(ulValue));
}
