// Metafile bitmaps: a WMF or EMF handle with the extents that paint it, made
// from files or bytes; and bitmaps converted to and from metafiles.
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Reads, builds, plays and copies Windows metafiles, old (WMF) and enhanced (EMF), and converts
// bitmaps both ways. Y_ParseMetaBits is the centre: it reads extents and resolution from raw bytes
// and can create the handle, serving both Y_LoadMetaBitmap with a file's bytes and
// Y_GetMetafileInfo with those of an existing WMF. FromMetafile asks Y_GetMetafileInfo for the
// natural size, creates a 24-bit bitmap and plays the metafile into it with Y_PaintMetaBitmap;
// ToMetafile records a Y_PaintDC call. The Change calls dispose of their source only when the
// conversion delivered a result. Most functions here return 1 for success and a negative code for
// failure.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;

uint16_t Rd16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Built from single bytes, low byte first, so p needs no alignment: D7 CD C6 9A gives 0x9AC6CDD7.
uint32_t Rd32(const uint8_t *p) { return static_cast<uint32_t>(Rd16(p)) | static_cast<uint32_t>(Rd16(p + 2)) << 16; }

// Called without a buffer, the GDI function only reports the size of the bits, and it reports 0
// for a handle that is not an enhanced metafile. IsWmf asks the same of the older kind.
bool IsEmf(HANDLE h) { return h && GetEnhMetaFileBits(static_cast<HENHMETAFILE>(h), 0, nullptr) > 0; }
bool IsWmf(HANDLE h) { return h && GetMetaFileBitsEx(static_cast<HMETAFILE>(h), 0, nullptr) > 0; }

void DeleteMeta(HANDLE h) {
    if (IsEmf(h)) DeleteEnhMetaFile(static_cast<HENHMETAFILE>(h));
    else if (IsWmf(h)) DeleteMetaFile(static_cast<HMETAFILE>(h));
}

// Pixels per inch of an EMF's reference device, from its header.
void EmfResolution(const ENHMETAHEADER &h, YorlMetaBitmap *r) {
    // 1920 pixels over 508 mm give 1920 * 25.4 / 508 = 96 pixels per inch. A header without a size
    // in millimetres leaves the field as it was.
    if (h.szlMillimeters.cx > 0) r->nXResolution = static_cast<int32_t>(h.szlDevice.cx * 25.4 / h.szlMillimeters.cx);
    if (h.szlMillimeters.cy > 0) r->nYResolution = static_cast<int32_t>(h.szlDevice.cy * 25.4 / h.szlMillimeters.cy);
}

// A frame extent in 0.01 mm as pixels of the reference device (rounded, as
// MulDiv), held within int for headers that lie.
int32_t FrameToPixels(int64_t extent, int32_t devPx, int32_t devMm) {
    if (devMm <= 0) return 0;
    // A frame of 21000 (210 mm) on a device of 1920 pixels over 508 mm gives 21000 * 1920 / 50800
    // = 793.7, rounded to 794.
    const long double v = std::round(static_cast<long double>(extent) * devPx / (static_cast<long double>(devMm) * 100));
    return static_cast<int32_t>(std::clamp<long double>(v, INT32_MIN, INT32_MAX));
}

bool Turned(int vp) { return vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM; }

// Records one paint of the bitmap at its displayed size into a metafile held in memory. The caller
// owns the returned handle; null means that the bitmap has no data or that no recording could be
// made.
HANDLE ToMetafile(struct_YORL_Bitmap *bm, int enhanced) {
    if (!bm || !(bm->uFlags & BITMAP_ALLOCATED) || !bm->pData) return nullptr;
    int w = bm->nWidth, h = bm->nHeight;
    if (Turned(bm->nViewPerspective)) std::swap(w, h);
    HDC rec;
    if (enhanced) {
        HDC screen = GetDC(nullptr);
        if (!screen) return nullptr;
        // The frame is given in hundredths of a millimetre: 960 pixels on a screen of 1920 pixels
        // and 508 mm become 960 * 50800 / 1920 = 25400, which is 254 mm.
        const RECT frame{0, 0, MulDiv(w, GetDeviceCaps(screen, HORZSIZE) * 100, GetDeviceCaps(screen, HORZRES)),
                         MulDiv(h, GetDeviceCaps(screen, VERTSIZE) * 100, GetDeviceCaps(screen, VERTRES))};
        rec = CreateEnhMetaFileA(screen, nullptr, &frame, "Yorvex Metafile v1.0\0");
        ReleaseDC(nullptr, screen);
    } else {
        rec = CreateMetaFileA(nullptr);
    }
    if (!rec) return nullptr;
    SetMapMode(rec, MM_ANISOTROPIC);
    SetWindowOrgEx(rec, 0, 0, nullptr);
    // One logical unit is one bitmap pixel. A WMF records no viewport, so whoever plays it chooses
    // the size; an EMF gets an equal viewport here and is scaled through its frame.
    SetWindowExtEx(rec, w, h, nullptr);
    if (enhanced) {
        SetViewportOrgEx(rec, 0, 0, nullptr);
        SetViewportExtEx(rec, w, h, nullptr);
    }
    const uint32_t old = Y_SetDisplayMode(DISPLAYMODE_INDEXEDPAINT | DISPLAYMODE_DEVICEDITHER, DISPLAYMODE_DEVICEDITHER);
    HPALETTE pal = Y_CreatePaintPalette(rec, bm);
    if (pal) {
        // The saved state is restored after the paint, so the palette selection does not outlast
        // it, either while recording or when the metafile is played.
        SaveDC(rec);
        SelectPalette(rec, pal, FALSE);
        RealizePalette(rec);
    }
    const RECT dst{0, 0, w, h};
    Y_PaintDC(rec, bm, nullptr, nullptr, &dst, nullptr, SRCCOPY);
    Y_SetDisplayMode(0xFFFFFFFFu, old);
    if (pal) {
        RestoreDC(rec, -1);
        DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    }
    // Closing ends the recording, frees the recording DC and yields the metafile handle.
    return enhanced ? static_cast<HANDLE>(CloseEnhMetaFile(rec)) : static_cast<HANDLE>(CloseMetaFile(rec));
}

// Draws a metafile of either kind into a new 24-bit bitmap. If width and height are both 0 the
// natural size is used; if one is 0 it follows from the other. The metafile is deleted only with
// change set and only after the drawing, so on the error returns the caller still owns it.
int FromMetafile(struct_YORL_Bitmap *bm, HANDLE meta, int width, int height, bool change) {
    if (!bm) return -2;
    YorlMetaBitmap info;
    const int st = Y_GetMetafileInfo(meta, &info);
    if (st != 1) return st;
    // The viewport is the preferred natural size, and the window extent stands in when there is
    // none. Y_GetMetafileInfo leaves the window at 0 for an EMF.
    const int nw = info.nViewportWidth ? info.nViewportWidth : info.nWindowWidth;
    const int nh = info.nViewportHeight ? info.nViewportHeight : info.nWindowHeight;
    // For a natural size of 640 x 480 and a width of 320, the height becomes 320 * 480 / 640 =
    // 240. A natural width of 0 gives 0 instead of a division by zero.
    if (width && !height) height = nw ? MulDiv(width, nh, nw) : 0;
    else if (!width && height) width = nh ? MulDiv(height, nw, nh) : 0;
    else if (!width && !height) width = nw, height = nh;
    const int created = Y_CreateBitmap(bm, ALLOC_MAPPED, width, height, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0);
    if (created != 1) return created;
    // what the metafile leaves undrawn is white, not stale memory
    Y_FillBitmap(bm, 0xFFFFFF);
    HDC dc = Y_CreateYorlDC(bm);
    if (!dc) {
        Y_FreeBitmap(bm);
        return -1;
    }
    const RECT r{0, 0, width, height};
    Y_PaintMetaBitmap(dc, &info, &r);
    Y_DeleteYorlDC(dc);
    if (change) DeleteMeta(meta);
    return 1;
}

} // namespace

// Takes an optional 22-byte placeable header, then a WMF header of 18 bytes; bytes that do not
// match are tried as an EMF, but only with fCreate set. For a WMF the first records are scanned
// for extents and map mode. The buffer must be writable, because a text map mode is changed in it.
// With fCreate the caller owns the new handle in hMeta; without it hMeta is not touched.
YX_API int Y_ParseMetaBits(void *pBits, uint32_t uSize, YorlMetaBitmap *pMeta, int fCreate) try {
    if (!pBits || !pMeta) return -9;
    uint8_t *p = static_cast<uint8_t *>(pBits);
    size_t n = uSize;
    const uint8_t *placeable = nullptr;
    if (n >= 22 && Rd32(p) == kPlaceableKey) placeable = p, p += 22, n -= 22;
    if (n < 18) return -9;
    // The header length is counted in 16-bit words, so 9 stands for the 18 bytes skipped before
    // the first record.
    const uint16_t hdrWords = Rd16(p + 2), version = Rd16(p + 4);
    if (hdrWords != 9 || (version != 0x100 && version != 0x300)) {
        if (!fCreate) return -9;
        HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(n), p);
        ENHMETAHEADER h;
        if (!emf) return -9;
        if (GetEnhMetaFileHeader(emf, sizeof h, &h) != sizeof h) {
            DeleteEnhMetaFile(emf);
            return -9;
        }
        pMeta->hMeta = emf;
        pMeta->bEnhanced = 1;
        EmfResolution(h, pMeta);
        return 1;
    }
    pMeta->nWindowWidth = pMeta->nWindowHeight = pMeta->nViewportWidth = pMeta->nViewportHeight = 0;
    if (placeable) {
        // The box corners are signed 16-bit values: left -100 and right 900 give a window 1000
        // units wide. The word at offset 14 is the number of units per inch.
        const int16_t l = static_cast<int16_t>(Rd16(placeable + 6)), t = static_cast<int16_t>(Rd16(placeable + 8));
        const int16_t r = static_cast<int16_t>(Rd16(placeable + 10)), b = static_cast<int16_t>(Rd16(placeable + 12));
        pMeta->nXOrigin = l, pMeta->nYOrigin = t;
        pMeta->nWindowWidth = r - l, pMeta->nWindowHeight = b - t;
        pMeta->nXResolution = pMeta->nYResolution = Rd16(placeable + 14);
    } else {
        pMeta->nXOrigin = pMeta->nYOrigin = 0;
        pMeta->nXResolution = pMeta->nYResolution = 96;
    }
    bool fixedScale = false;
    size_t pos = 18;
    // Only the first ten records are examined. pos cannot pass n, since each record is checked
    // against the bytes left, so the unsigned n - pos does not wrap.
    for (int i = 0; i < 10 && n - pos >= 6; ++i) {
        const uint32_t words = Rd32(p + pos);
        const uint16_t fn = Rd16(p + pos + 4);
        if (words == 0 || fn == 0) break;
        // a record must lie within the bytes
        if (words < 3 || words > (n - pos) / 2) return -9;
        // The size counts the record's own three header words: a set-window-extent record of 5
        // words has 2 parameters and moves pos on by 10 bytes.
        const size_t params = words - 3;
        uint8_t *q = p + pos + 6;
        switch (fn) {
        case 0x020C: // set-window-extent
            if (params < 2) return -9;
            // A placeable header's box takes precedence over the extent in the records. WMF stores
            // parameters last one first, so the height precedes the width.
            if (!placeable) {
                pMeta->nWindowHeight = std::abs(static_cast<int16_t>(Rd16(q)));
                pMeta->nWindowWidth = std::abs(static_cast<int16_t>(Rd16(q + 2)));
            }
            break;
        case 0x020E: // set-viewport-extent
            if (params < 2) return -9;
            pMeta->nViewportHeight = std::abs(static_cast<int16_t>(Rd16(q)));
            pMeta->nViewportWidth = std::abs(static_cast<int16_t>(Rd16(q + 2)));
            break;
        case 0x0103: { // set-map-mode: text mode is made anisotropic so that the picture scales
            if (params < 1) return -9;
            int mode = static_cast<int16_t>(Rd16(q));
            if (mode == MM_TEXT) {
                // The change is made in the caller's bytes and so reaches the metafile created
                // from them below. Left in text mode, the record would override the scaling that
                // Y_PaintMetaBitmap sets before playing. Without fCreate only the bytes change,
                // not an existing handle.
                q[0] = MM_ANISOTROPIC, q[1] = 0;
                mode = MM_ANISOTROPIC;
            }
            // Modes other than isotropic and anisotropic have a fixed scale; if no viewport is
            // given, the window extent then serves as the viewport.
            if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) fixedScale = true;
            break;
        }
        default: break;
        }
        pos += static_cast<size_t>(words) * 2;
    }
    if (pMeta->nWindowWidth == 0) pMeta->nWindowWidth = 640, pMeta->nWindowHeight = 480;
    if (pMeta->nViewportWidth == 0 && fixedScale)
        pMeta->nViewportWidth = pMeta->nWindowWidth, pMeta->nViewportHeight = pMeta->nWindowHeight;
    pMeta->nViewportWidth = std::abs(pMeta->nViewportWidth), pMeta->nViewportHeight = std::abs(pMeta->nViewportHeight);
    pMeta->bEnhanced = 0;
    if (fCreate) {
        // p and n are already past any placeable header, which SetMetaFileBitsEx does not accept.
        HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(n), p);
        if (!mf) return -9;
        pMeta->hMeta = mf;
    }
    return 1;
} YX_CATCH(-1)

YX_API int Y_LoadMetaBitmap(const char *pszFile, YorlMetaBitmap *pMeta) try {
    if (!pszFile || !pMeta) return -14;
    YFILE f = Y_RedirectedOpen(pszFile, Y_O_RDONLY | Y_O_BINARY, 0);
    if (f < 0) return -14;
    const int32_t size = Y_RedirectedSeek(f, 0, 2);
    if (size < 0 || Y_RedirectedSeek(f, 0, 0) != 0) {
        Y_RedirectedClose(f);
        return -4;
    }
    auto *buf = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(size ? size : 1)));
    if (!buf) {
        Y_RedirectedClose(f);
        return -1;
    }
    const int32_t got = Y_RedirectedRead(f, buf, static_cast<uint32_t>(size));
    Y_RedirectedClose(f);
    int st = got == size ? Y_ParseMetaBits(buf, static_cast<uint32_t>(size), pMeta, 1) : -7;
    // The buffer can go at once, because GDI keeps its own copy of the bits in the metafile it
    // creates.
    Y_OsFree(buf);
    return st;
} YX_CATCH(-1)

YX_API int Y_GetMetafileInfo(HANDLE hMeta, YorlMetaBitmap *pMeta) try {
    if (!pMeta) return -13;
    std::memset(pMeta, 0, sizeof *pMeta);
    ENHMETAHEADER h;
    if (IsEmf(hMeta) && GetEnhMetaFileHeader(static_cast<HENHMETAFILE>(hMeta), sizeof h, &h) == sizeof h) {
        pMeta->bEnhanced = 1;
        pMeta->hMeta = hMeta;
        pMeta->nViewportWidth = FrameToPixels(static_cast<int64_t>(h.rclFrame.right) - h.rclFrame.left, h.szlDevice.cx,
                                              h.szlMillimeters.cx);
        pMeta->nViewportHeight = FrameToPixels(std::llabs(static_cast<int64_t>(h.rclFrame.bottom) - h.rclFrame.top),
                                               h.szlDevice.cy, h.szlMillimeters.cy);
        EmfResolution(h, pMeta);
        return 1;
    }
    const UINT n = IsWmf(hMeta) ? GetMetaFileBitsEx(static_cast<HMETAFILE>(hMeta), 0, nullptr) : 0;
    if (!n) return -13;
    std::vector<uint8_t> bytes;
    // The inner catch gives failed memory its own code, -1.
    try {
        bytes.resize(n);
    } catch (...) {
        return -1;
    }
    if (GetMetaFileBitsEx(static_cast<HMETAFILE>(hMeta), n, bytes.data()) != n) return -13;
    // fCreate is 0, so no second metafile is made and the parser works on the copy alone.
    const int st = Y_ParseMetaBits(bytes.data(), n, pMeta, 0);
    if (st != 1) return st;
    pMeta->hMeta = hMeta;
    return 1;
} YX_CATCH(-1)

YX_API int Y_PaintMetaBitmap(HDC hDC, YorlMetaBitmap *pMeta, const RECT *pRect) try {
    if (!pMeta || !pRect || !pMeta->hMeta) return 0;
    if (pMeta->bEnhanced) return PlayEnhMetaFile(hDC, static_cast<HENHMETAFILE>(pMeta->hMeta), pRect);
    // Extents take effect only in a scalable map mode, so the mode is set first. The window covers
    // the picture and the viewport the target rectangle; this mapping stays in the DC afterwards.
    SetMapMode(hDC, MM_ANISOTROPIC);
    SetWindowOrgEx(hDC, pMeta->nXOrigin, pMeta->nYOrigin, nullptr);
    SetWindowExtEx(hDC, pMeta->nWindowWidth, pMeta->nWindowHeight, nullptr);
    SetViewportOrgEx(hDC, pRect->left, pRect->top, nullptr);
    SetViewportExtEx(hDC, pRect->right - pRect->left, std::abs(pRect->bottom - pRect->top), nullptr);
    return PlayMetaFile(hDC, static_cast<HMETAFILE>(pMeta->hMeta));
} YX_CATCH(-1)

YX_API int Y_AllocateMetaBitmapBits(YorlMetaBitmap *pMeta, void **ppBuffer, uint32_t *puSize) try {
    if (!pMeta || !puSize) return -13;
    const bool emf = pMeta->bEnhanced != 0;
    const UINT size = emf ? GetEnhMetaFileBits(static_cast<HENHMETAFILE>(pMeta->hMeta), 0, nullptr)
                          : GetMetaFileBitsEx(static_cast<HMETAFILE>(pMeta->hMeta), 0, nullptr);
    *puSize = size;
    if (!ppBuffer) return 1;
    auto *buf = static_cast<uint8_t *>(Y_OsAlloc(size ? size : 1));
    if (!buf) return -1;
    const UINT got = emf ? GetEnhMetaFileBits(static_cast<HENHMETAFILE>(pMeta->hMeta), size, buf)
                         : GetMetaFileBitsEx(static_cast<HMETAFILE>(pMeta->hMeta), size, buf);
    if (got < size || size == 0) {
        Y_OsFree(buf);
        return -13;
    }
    *ppBuffer = buf;
    return 1;
} YX_CATCH(-1)

YX_API int Y_CopyMetaBitmap(YorlMetaBitmap *pDst, const YorlMetaBitmap *pSrc) try {
    if (!pDst || !pSrc) return -13;
    *pDst = *pSrc;
    if (!pSrc->hMeta) return 1;
    // The structure copy above still shares the source's handle; this gives the copy its own. If
    // that fails hMeta is null, so deleting the copy cannot destroy the source's metafile.
    pDst->hMeta = pSrc->bEnhanced ? static_cast<HANDLE>(CopyEnhMetaFileA(static_cast<HENHMETAFILE>(pSrc->hMeta), nullptr))
                                  : static_cast<HANDLE>(CopyMetaFileA(static_cast<HMETAFILE>(pSrc->hMeta), nullptr));
    return pDst->hMeta ? 1 : -1;
} YX_CATCH(-1)

YX_API void Y_DeleteMetaBitmap(YorlMetaBitmap *pMeta) try {
    if (!pMeta) return;
    if (pMeta->hMeta) {
        if (pMeta->bEnhanced) DeleteEnhMetaFile(static_cast<HENHMETAFILE>(pMeta->hMeta));
        else DeleteMetaFile(static_cast<HMETAFILE>(pMeta->hMeta));
    }
    // With the handle cleared, a second call does nothing.
    pMeta->hMeta = nullptr;
} YX_CATCH()

YX_API HANDLE Y_ConvertToMetafile(struct_YORL_Bitmap *pBitmap, int fEnhanced) try {
    return ToMetafile(pBitmap, fEnhanced);
} YX_CATCH(0)
YX_API HMETAFILE Y_ConvertToWMF(struct_YORL_Bitmap *pBitmap) try {
    return static_cast<HMETAFILE>(ToMetafile(pBitmap, 0));
} YX_CATCH(0)
YX_API HENHMETAFILE Y_ConvertToEMF(struct_YORL_Bitmap *pBitmap) try {
    return static_cast<HENHMETAFILE>(ToMetafile(pBitmap, 1));
} YX_CATCH(0)
YX_API HANDLE Y_ChangeToMetafile(struct_YORL_Bitmap *pBitmap, int fEnhanced) try {
    HANDLE h = ToMetafile(pBitmap, fEnhanced);
    // The bitmap is given up only when there is a metafile to replace it.
    if (h) Y_FreeBitmap(pBitmap);
    return h;
} YX_CATCH(0)
YX_API HMETAFILE Y_ChangeToWMF(struct_YORL_Bitmap *pBitmap) try {
    return static_cast<HMETAFILE>(Y_ChangeToMetafile(pBitmap, 0));
} YX_CATCH(0)
YX_API HENHMETAFILE Y_ChangeToEMF(struct_YORL_Bitmap *pBitmap) try {
    return static_cast<HENHMETAFILE>(Y_ChangeToMetafile(pBitmap, 1));
} YX_CATCH(0)

YX_API int Y_ConvertFromMetafile(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight) try {
    return FromMetafile(pBitmap, hMeta, nWidth, nHeight, false);
} YX_CATCH(-1)
YX_API int Y_ConvertFromWMF(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight) try {
    return FromMetafile(pBitmap, hMeta, nWidth, nHeight, false);
} YX_CATCH(-1)
YX_API int Y_ConvertFromEMF(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight) try {
    return FromMetafile(pBitmap, hMeta, nWidth, nHeight, false);
} YX_CATCH(-1)
YX_API int Y_ChangeFromMetafile(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight) try {
    return FromMetafile(pBitmap, hMeta, nWidth, nHeight, true);
} YX_CATCH(-1)
YX_API int Y_ChangeFromWMF(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight) try {
    return FromMetafile(pBitmap, hMeta, nWidth, nHeight, true);
} YX_CATCH(-1)
YX_API int Y_ChangeFromEMF(struct_YORL_Bitmap *pBitmap, HANDLE hMeta, int nWidth, int nHeight) try {
    return FromMetafile(pBitmap, hMeta, nWidth, nHeight, true);
} YX_CATCH(-1)
