// Per-thread format options: viewport and view mode of rasterised drawings,
// plotter pens, Photo CD, FlashPix and JBIG resolutions, the metafile
// resolution and the resolutions written into multi-resolution files.
#include "file_internal.h"
#include "export_guard.h"

#include <cstring>

namespace yx::file {
namespace {

// Keeps load and save settings in the calling thread's record, so a value set on one thread is not
// seen on another. Most functions just store or return a value; Y_GetPCDResolution,
// Y_GetLoadResolution and Y_ReadLoadResolutions call plug-ins, after ApplyFilterSettings. An
// entry's position in this table is the Photo CD resolution index that gets stored, so the order
// must not change.
constexpr DIMENSION kPcdSizes[] = {{96, 64}, {192, 128}, {384, 256}, {768, 512}, {1536, 1024}, {3072, 2048}};

// Has to accept the same formats as Y_SetLoadResolution, or a resolution could be set that cannot
// be queried.
int DimensionSlot(int nFormat) {
    if (nFormat == FILE_PCD) return kPCD;
    if (nFormat >= FILE_FPX && nFormat <= FILE_FPX_JPEG_QFACTOR) return kFPX;
    if (nFormat == FILE_JBIG) return kJBG;
    return kNoSlot;
}

} // namespace
} // namespace yx::file

using namespace yx::file;

YX_API int Y_2DSetViewport(int nWidth, int nHeight) try {
    YorlFileThreadData *t = ThreadRecord();
    t->nViewportWidth = nWidth;
    t->nViewportHeight = nHeight;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_2DGetViewport(int *pnWidth, int *pnHeight) try {
    // Both pointers are checked before either is written, so the caller never gets half a result.
    if (!pnWidth || !pnHeight) return YX_ERR_PARAMETER;
    const YorlFileThreadData *t = ThreadRecord();
    *pnWidth = t->nViewportWidth;
    *pnHeight = t->nViewportHeight;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_2DSetViewMode(int nMode) try {
    ThreadRecord()->nViewMode = nMode;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_2DGetViewMode(void) try { return ThreadRecord()->nViewMode; } YX_CATCH(-1)

YX_API int Y_SetPLTOptions(const PLTOPTIONS *pOptions) try {
    // The size field must match exactly, which turns away a caller built with another layout of
    // the structure.
    if (!pOptions || pOptions->uStructSize != sizeof(PLTOPTIONS)) return YX_ERR_PARAMETER;
    ThreadRecord()->PltOptions = *pOptions;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetPLTOptions(PLTOPTIONS *pOptions) try {
    // The caller has to fill in uStructSize before asking, even though the whole structure is then
    // overwritten.
    if (!pOptions || pOptions->uStructSize != sizeof(PLTOPTIONS)) return YX_ERR_PARAMETER;
    *pOptions = ThreadRecord()->PltOptions;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SetPCDResolution(int nIndex) try {
    // -1 is allowed and is also what Y_SetLoadResolution stores for a size of 0 by 0.
    if (nIndex < -1 || nIndex > PCDRES_16BASE) return YX_ERR_PARAMETER;
    ThreadRecord()->nPCDResolution = nIndex;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetPCDResolution(const char *pszFile, pcdinfo *pInfo) try {
    ThreadRecord();
    ApplyFilterSettings();
    FLTGETRESPARAMS req{};
    req.pszFile = pszFile;
    req.pPCDInfo = pInfo;
    req.pfnFileInfo = Y_FileInfo;
    req.pfnLoadInfo = LoadInfoThunk;
    return CallFilter(kPCD, eGetRes, &req);
} YX_CATCH(-1)

YX_API int Y_SetWMFResolution(int nResolution) try {
    if (nResolution < 0) return YX_ERR_PARAMETER;
    ThreadRecord()->nWMFResolution = nResolution;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetWMFResolution(int *pnResolution) try {
    if (!pnResolution) return YX_ERR_PARAMETER;
    *pnResolution = ThreadRecord()->nWMFResolution;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SetLoadResolution(int nFormat, int nWidth, int nHeight) try {
    YorlFileThreadData *t = ThreadRecord();
    ApplyFilterSettings();
    if (nFormat == FILE_PCD) {
        if (nWidth == 0 && nHeight == 0) {
            t->nPCDResolution = -1;
            return YX_OK;
        }
        // Only an exact match counts: 768 by 512 stores index 3, while 512 by 768 matches nothing
        // and ends as YX_ERR_PARAMETER with the old index kept.
        for (int i = 0; i < static_cast<int>(std::size(kPcdSizes)); ++i)
            if (kPcdSizes[i].nWidth == nWidth && kPcdSizes[i].nHeight == nHeight) {
                t->nPCDResolution = i;
                return YX_OK;
            }
        return YX_ERR_PARAMETER;
    }
    if ((nFormat >= FILE_FPX && nFormat <= FILE_FPX_JPEG_QFACTOR) || nFormat == FILE_JBIG) {
        // FPX and JBIG share this one pair of fields, so setting one replaces the value for the
        // other.
        t->nLoadResWidth = nWidth;
        t->nLoadResHeight = nHeight;
        return YX_OK;
    }
    return YX_ERR_NOT_AVAILABLE;
} YX_CATCH(-1)

YX_API int Y_GetLoadResolution(int nFormat, int *pnWidth, int *pnHeight, _LOADFILEOPTION *pLoadOptions) try {
    const YorlFileThreadData *t = ThreadRecord();
    ApplyFilterSettings();
    const int slot = DimensionSlot(nFormat);
    if (slot == kNoSlot) return YX_ERR_NOT_AVAILABLE;
    FLTGETDIMENSIONPARAMS req{};
    req.pWidth = pnWidth;
    req.pHeight = pnHeight;
    // All three settings are sent whichever plug-in is chosen; the plug-in gets the caller's width
    // and height pointers to answer through.
    req.nPCDResolution = t->nPCDResolution;
    req.nLoadResWidth = t->nLoadResWidth;
    req.nLoadResHeight = t->nLoadResHeight;
    req.LoadOptions = pLoadOptions ? *pLoadOptions : DefaultLoadOptions();
    return CallFilter(slot, eGetDimension, &req);
} YX_CATCH(-1)

YX_API int Y_ReadLoadResolutions(const char *pszFile, DIMENSION *pDimensions, uint32_t *puCount,
                                 _LOADFILEOPTION *pLoadOptions) try {
    ThreadRecord();
    ApplyFilterSettings();
    FLTENUMDIMENSIONSPARAMS req{};
    req.pszFile = pszFile;
    req.pDimensions = pDimensions;
    req.pCount = puCount;
    req.LoadOptions = pLoadOptions ? *pLoadOptions : DefaultLoadOptions();
    // the file is not probed: each plug-in refuses files not its own
    for (int slot : {kJBG, kFPX, kPCD})
        if (CallFilter(slot, eEnumDimensions, &req) == YX_OK) return 1;
    // Reached when none of the three returned YX_OK. Their error codes are not passed on.
    return 0;
} YX_CATCH(-1)

YX_API int Y_SetSaveResolution(uint32_t uCount, const DIMENSION *pDimensions) try {
    if (uCount > 0 && !pDimensions) return YX_ERR_PARAMETER;
    YorlFileThreadData *t = ThreadRecord();
    // The old list is released before the new one is allocated, so a failure below leaves no list
    // rather than the earlier one. A count of 0 is the way to clear it.
    if (t->pSaveResList) Y_OsFree(t->pSaveResList);
    t->pSaveResList = nullptr;
    t->nSaveResCount = uCount;
    if (uCount == 0) return YX_OK;
    const uint64_t bytes = static_cast<uint64_t>(uCount) * sizeof(DIMENSION);
    void *list = bytes <= 0x7FFFFFFF ? Y_OsAlloc(static_cast<uint32_t>(bytes)) : nullptr;
    if (!list) {
        // The count must go back to 0 with the null list, because Y_GetSaveResolution copies by
        // count alone.
        t->nSaveResCount = 0;
        return YX_ERR_NO_MEMORY;
    }
    std::memcpy(list, pDimensions, static_cast<size_t>(bytes));
    t->pSaveResList = list;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetSaveResolution(uint32_t *puCount, DIMENSION *pDimensions) try {
    if (!puCount) return YX_ERR_PARAMETER;
    const YorlFileThreadData *t = ThreadRecord();
    if (pDimensions) {
        // *puCount is the capacity in entries: with 3 stored and room for 2, nothing is copied and
        // *puCount stays 2. A null pDimensions skips this and just returns the count.
        if (*puCount < t->nSaveResCount) return YX_ERR_BUFFER_TOO_SMALL;
        if (t->nSaveResCount) std::memcpy(pDimensions, t->pSaveResList, t->nSaveResCount * sizeof(DIMENSION));
    }
    *puCount = t->nSaveResCount;
    return YX_OK;
} YX_CATCH(-1)
