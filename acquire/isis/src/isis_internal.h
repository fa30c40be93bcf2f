// The ISIS library's per-thread record, the manager's entry points and the
// status mapping its parts share.
#ifndef YX_ISIS_INTERNAL_H
#define YX_ISIS_INTERNAL_H

#include <yx/yxfile.h>
#include <yx/yxisis.h>

namespace yx::isis {

// The cached tags, each one 32-bit slot (the rationals two).
struct TagCache {
    int32_t n277, n258, n275, n1283, n1293, n1404, n1284, n259, n1281, n1282, n1295, n262;
    int32_t n282Num, n282Den, n283Num, n283Den;
    int32_t n286, n287, n256, n257, n1300;
};

// What the element keeps of the page being received.
struct PageState {
    int32_t nWidth, nHeight, nPlanar, nSamples, nBitsPerSample, nPhotometric, nBitsPerPixel;
    uint32_t uRowBytes;
    uint64_t uPageSize;
    uint64_t uReceived;
    uint8_t *pPage;
    struct_YORL_Bitmap *apPlanes[3];
    uint8_t *apPlaneRows[3];
    int nPlane;         // the plane being filled (1-based)
    uint32_t uCarried;  // bytes of an unfinished plane row
    int nCarriedPlane;  // the plane that row belongs to
    int anNextRow[3];
    bool bPassThrough;
};

struct SaveState {
    HSAVEDATA hSave;
    const char *pszFile;
    int bOneFile;
    int nFormat;
};

struct YorlIsisThreadData {
    HMODULE hModule;
    char szScanner[256];
    TagCache Tags;
    PageState Page;
    int nScanMode;
    YxIsisPipe Driver;
    SaveState Save;
    struct_YORL_Bitmap *pFill; // the bitmap the element fills
    int nStatus;
};

YorlIsisThreadData *ThreadRecord();
int MapIsisError(int nError);

// The manager's entry points, bound at load; null without a manager.
struct Manager {
    HMODULE h;
    int32_t (*PixDrvUnload)(YxIsisPipe *);
    int32_t (*PixRunZone)(YxIsisPipe *, void *, int32_t);
    int32_t (*PixDrvInitialize)(YxIsisPipe *, intptr_t, intptr_t);
    int32_t (*PixDrvLoad)(intptr_t, const void *, YxIsisPipe *, int32_t);
    int32_t (*PixDrvGetScanName)(intptr_t, char *);
    int32_t (*PixDrvSetScanName)(HWND);
    void *PixDrvUnloadPipe;
    void *PixDrvLoadInitPipe;
    int32_t (*PixDrvDefault)(YxIsisPipe *, uint32_t, intptr_t, intptr_t);
};
const Manager *TheManager();

} // namespace yx::isis

#endif
