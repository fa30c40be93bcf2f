// DIBs into bitmaps: a copy from a header and bits, or a packed DIB in
// global memory that the bitmap takes over or shares. DIBs come from the
// clipboard, drivers and files, so every size a header states is checked
// against the block before a byte of it is read.
#include "dib_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace yx::kernel::dib {

// Pixels per metre are the pixel count times 1000 over the millimetres: 1920 pixels on 508 mm give
// 3779. Each axis falls back to its dpi on its own.
void ScreenPpm(int32_t *pX, int32_t *pY) {
    HDC dc = GetDC(nullptr);
    const int hres = GetDeviceCaps(dc, HORZRES), vres = GetDeviceCaps(dc, VERTRES);
    const int hmm = GetDeviceCaps(dc, HORZSIZE), vmm = GetDeviceCaps(dc, VERTSIZE);
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    // A screen that does not tell its size in millimetres answers its dpi.
    *pX = hmm > 0 ? static_cast<int32_t>(int64_t(hres) * 1000 / hmm) : DpiToPpm(dpiX > 0 ? dpiX : 96);
    *pY = vmm > 0 ? static_cast<int32_t>(int64_t(vres) * 1000 / vmm) : DpiToPpm(dpiY > 0 ? dpiY : 96);
}

// Fills a local header and hands it over only when the checks have passed, so *pH is untouched on
// an error. uAvail is SIZE_MAX when the size of the block is unknown, which lets the size tests
// pass.
int ReadHeader(const uint8_t *p, size_t uAvail, bool bChangeForm, Header *pH) {
    Header h;
    if (!p || uAvail < 4) return YX_ERR_PARAMETER;
    h.uSize = Rd32(p);
    if (h.uSize == 12) {
        if (uAvail < 12) return YX_ERR_PARAMETER;
        h.bCore = true;
        h.nWidth = Rd16(p + 4);
        // The height goes through a signed 16-bit type, so a core header can also state a negative
        // one.
        h.nHeight = static_cast<int16_t>(Rd16(p + 6));
        h.uPlanes = Rd16(p + 8);
        h.uBitCount = Rd16(p + 10);
    } else {
        if (h.uSize < 40 || uAvail < h.uSize) return YX_ERR_PARAMETER;
        h.nWidth = static_cast<int32_t>(Rd32(p + 4));
        h.nHeight = static_cast<int32_t>(Rd32(p + 8));
        h.uPlanes = Rd16(p + 12);
        h.uBitCount = Rd16(p + 14);
        h.uCompression = Rd32(p + 16);
        h.uSizeImage = Rd32(p + 20);
        // When a global block is taken over or shared, only a 40-byte header's resolution is used.
        // With larger headers the fields keep their defaults.
        if (!bChangeForm || h.uSize == 40) {
            h.nXPelsPerMeter = static_cast<int32_t>(Rd32(p + 24));
            h.nYPelsPerMeter = static_cast<int32_t>(Rd32(p + 28));
        }
        h.uClrUsed = Rd32(p + 32);
    }
    // INT32_MIN has no positive counterpart, and the callers negate a negative height.
    if (h.nHeight == INT32_MIN || h.nWidth < 0) return YX_ERR_PARAMETER;
    // Only the RGB forms carry a colour table; a YUV or JPEG FOURCC of few
    // bits per pixel has none.
    const bool rgbForm = h.bCore || h.uCompression <= BI_BITFIELDS;
    if (h.uBitCount <= 8 && rgbForm) {
        const uint32_t full = 1u << h.uBitCount;
        // A stated count may exceed what the bit depth can address. The table keeps the stated
        // length, so that the bits behind it are found, while the palette stops at the full count:
        // 4 bits with 20 colours give 20 table entries and 16 palette colours.
        h.uTableEntries = h.bCore || h.uClrUsed == 0 ? full : h.uClrUsed;
        h.nPaletteColors = static_cast<int>(std::min<uint64_t>(h.uTableEntries, full));
    }
    h.uTableBytes = h.uTableEntries * (h.bCore ? 3 : 4);
    if (!h.bCore && h.uCompression == BI_BITFIELDS) {
        // A 40-byte header is followed by the masks; larger ones hold them.
        if (h.uSize < 52) {
            h.uMaskBytes = 12;
            // The subtraction cannot wrap, as uAvail was found to be at least uSize above.
            if (uAvail - h.uSize < 12) return YX_ERR_PARAMETER;
        }
        // Offset 40 serves both cases: it is directly behind a 40-byte header and inside one of 52
        // bytes or more.
        for (int i = 0; i < 3; ++i) h.uMasks[i] = Rd32(p + 40 + 4 * i);
    }
    if (uAvail != SIZE_MAX && h.uSize + h.uMaskBytes + h.uTableBytes > uAvail) return YX_ERR_PARAMETER;
    *pH = h;
    return YX_OK;
}

namespace {

// An unknown size counts as enough, so pointers outside global memory are taken at the caller's
// word.
bool FullRows(uint64_t need, size_t avail) { return avail == SIZE_MAX || need <= avail; }

// The palette of the colour table (4-byte entries, 3-byte after a core header).
std::vector<RGBQUAD> ReadTable(const Header &h, const uint8_t *pTable) {
    std::vector<RGBQUAD> pal(static_cast<size_t>(h.nPaletteColors));
    const int step = h.bCore ? 3 : 4;
    for (int i = 0; i < h.nPaletteColors; ++i) {
        const uint8_t *e = pTable + i * step;
        // The table stores blue, green, red, the same order as RGBQUAD. The reserved byte is set
        // to 0 whatever the source holds there.
        pal[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    return pal;
}

void SetPalette(struct_YORL_Bitmap *pBitmap, const Header &h, const uint8_t *pTable) {
    if (h.nPaletteColors <= 0) return;
    const std::vector<RGBQUAD> pal = ReadTable(h, pTable);
    pBitmap->nColors = h.nPaletteColors;
    pBitmap->hPalette = Y_CreatePalette(pal.data(), h.nPaletteColors);
}

void SetResolution(struct_YORL_Bitmap *pBitmap, const Header &h) {
    int32_t x = h.nXPelsPerMeter, y = h.nYPelsPerMeter;
    int32_t sx = 0, sy = 0;
    // The screen is asked only when an axis is missing or not positive, and its value then
    // replaces just that axis.
    if (x <= 0 || y <= 0) ScreenPpm(&sx, &sy);
    pBitmap->nXResolution = PpmToDpi(x > 0 ? x : sx);
    pBitmap->nYResolution = PpmToDpi(y > 0 ? y : sy);
}

// The readable bytes from p on, when p lies in a global block; else unknown.
size_t GlobalAvail(const void *p) {
    HGLOBAL hg = p ? GlobalHandle(p) : nullptr;
    if (!hg) return SIZE_MAX;
    auto *base = static_cast<const uint8_t *>(GlobalLock(hg));
    const size_t size = GlobalSize(hg);
    GlobalUnlock(hg);
    const auto *q = static_cast<const uint8_t *>(p);
    if (!base || q < base || q >= base + size) return SIZE_MAX;
    // What counts is the distance to the end of the block, not its size: a pointer 40 bytes into a
    // block of 1000 has 960 left.
    return static_cast<size_t>(base + size - q);
}

using MemoryLoader = int (*)(const void *pBuffer, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder,
                             uint32_t uSize, void *pLoadOption, void *pFileInfo);

} // namespace

// Checks the form and the sizes first, then allocates, decodes and sets the attributes. Rows are
// stored in the order of the source and not flipped; nViewPerspective tells which way up they are.
// JPEG data goes to the loader and leaves early.
int DecodeDib(struct_YORL_Bitmap *pBitmap, const Header &h, const uint8_t *pTable, const uint8_t *pBits,
              size_t uAvail) {
    const uint32_t c = h.bCore ? BI_RGB : h.uCompression;
    const int bits = h.uBitCount;
    const bool yuv = IsYuv(c), jpeg = IsJpeg(c);
    bool ok = c == BI_RGB || (c == BI_BITFIELDS && (bits == 16 || bits == 32)) || (c == BI_RLE4 && bits == 4) ||
              (c == BI_RLE8 && bits == 8) || jpeg;
    // The width rule is what lets DecodeYuv work in whole pixel groups and exact chroma widths.
    if (yuv) ok = h.nWidth % 16 == 0 && YuvBitCountOk(c, bits);
    if (!ok) return YX_ERR_NOT_AVAILABLE;
    const int width = h.nWidth, height = h.nHeight < 0 ? -h.nHeight : h.nHeight;
    if (width == 0 || height == 0) return YX_ERR_PARAMETER;

    int status = Y_InitBitmap(pBitmap, width, height, yuv ? 24 : bits);
    if (status != YX_OK) return status;
    // Without bits the bitmap is only described: size and depth are set, nothing is allocated, and
    // the call succeeds.
    if (!pBits) return YX_OK;
    // The stated size of compressed data, never more than the block holds.
    size_t data = uAvail;
    const bool compressed = c != BI_RGB && c != BI_BITFIELDS;
    if (compressed && h.uSizeImage) {
        if (uAvail != SIZE_MAX && h.uSizeImage > uAvail) return YX_ERR_PARAMETER;
        // The stated size can only narrow the range when the block's size is known; when it is
        // unknown, the stated size is the only bound there is.
        data = h.uSizeImage;
    }

    if (jpeg) {
        YORLPROC loader = nullptr;
        if (Y_GetFilDispatch(&loader) != YX_OK || !loader) return YX_ERR_NOT_AVAILABLE;
        // The loader takes a 32-bit byte count, so an unknown or larger size cannot be passed on.
        if (data == SIZE_MAX || data > UINT32_MAX) return YX_ERR_PARAMETER;
        status = reinterpret_cast<MemoryLoader>(reinterpret_cast<void *>(loader))(pBits, pBitmap, 0, ORDER_BGR, static_cast<uint32_t>(data),
                                                        nullptr, nullptr);
        if (status != YX_OK) return status;
        SetResolution(pBitmap, h);
        pBitmap->nViewPerspective = TOP_LEFT;
        return status;
    }
    // Rows that are not compressed must all be there.
    const uint64_t stride = DibStride(static_cast<uint64_t>(width), static_cast<uint64_t>(bits));
    // This check covers the row loops below, which carry no size of their own. It is done in 64
    // bits, before anything is allocated.
    if ((c == BI_RGB || c == BI_BITFIELDS) && !FullRows(stride * static_cast<uint64_t>(height), uAvail))
        return YX_ERR_PARAMETER;
    if (yuv && data != SIZE_MAX && YuvBytes(c, width, height) > data) return YX_ERR_PARAMETER;
    if ((c == BI_RLE4 || c == BI_RLE8) && data == SIZE_MAX) data = 0; // no stated size: no data to trust

    status = Y_AllocateBitmap(pBitmap, ALLOC_MAPPED);
    if (status != YX_OK) return status;
    Y_AccessBitmap(pBitmap);
    SetPalette(pBitmap, h, pTable);
    const uint32_t line = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    if (c == BI_RGB) {
        for (int y = 0; y < height; ++y) Y_PutBitmapRow(pBitmap, pBits + static_cast<size_t>(y) * line, y, line);
    } else if (c == BI_BITFIELDS) {
        DecodeBitFields(pBitmap, pBits, h.uMasks, bits);
    } else if (c == BI_RLE4 || c == BI_RLE8) {
        DecodeRle(pBitmap, pBits, data, c == BI_RLE4);
    } else {
        status = DecodeYuv(pBitmap, c, pBits, data);
    }
    SetResolution(pBitmap, h);
    if (bits > 8 || yuv)
        pBitmap->nOrder = ORDER_BGR;
    else
        pBitmap->nOrder = ORDER_RGB;
    // BitFieldsRow left these pixels with red in the first byte, so the order set just above is
    // replaced.
    if (c == BI_BITFIELDS && bits == 32 && h.uMasks[0] == 0xFF && h.uMasks[1] == 0xFF00 && h.uMasks[2] == 0xFF0000)
        pBitmap->nOrder = ORDER_RGB;
    pBitmap->nViewPerspective = (h.nHeight < 0 || yuv) ? TOP_LEFT : BOTTOM_LEFT;
    // Ends the access begun after the allocation, and does so before a failed decode frees the
    // bitmap.
    Y_ReleaseBitmap(pBitmap);
    if (status != YX_OK) Y_FreeBitmap(pBitmap);
    return status;
}

} // namespace yx::kernel::dib

using namespace yx::kernel;
using namespace yx::kernel::dib;

YX_API int Y_ConvertFromDIB(struct_YORL_Bitmap *pBitmap, const void *pHeader, const void *pBits) try {
    if (!pBitmap) return YX_ERR_PARAMETER;
    const auto *p = static_cast<const uint8_t *>(pHeader);
    // Blocks in global memory (the clipboard's) are bounded by their size.
    const size_t headerAvail = GlobalAvail(pHeader);
    Header h;
    int status = ReadHeader(p, headerAvail, false, &h);
    if (status != YX_OK) return status;
    const uint8_t *table = p + h.uSize + h.uMaskBytes;
    return DecodeDib(pBitmap, h, table, static_cast<const uint8_t *>(pBits), GlobalAvail(pBits));
} YX_CATCH(-1)

namespace {

// With bMirror false the block passes to the bitmap on success: it is either kept as hData or
// freed after a copy. With bMirror true it stays the caller's. On an error the handle is not
// freed, and each exit unlocks the block first.
int FromGlobal(struct_YORL_Bitmap *pBitmap, HGLOBAL hDib, bool bMirror) {
    if (!pBitmap || !hDib) return YX_ERR_PARAMETER;
    auto *p = static_cast<uint8_t *>(GlobalLock(hDib));
    if (!p) return YX_ERR_PARAMETER;
    const size_t size = GlobalSize(hDib);
    Header h;
    int status = ReadHeader(p, size, true, &h);
    if (status == YX_OK && (h.nWidth == 0 || h.nHeight == 0)) status = YX_ERR_PARAMETER;
    if (status != YX_OK) {
        GlobalUnlock(hDib);
        return status;
    }
    const uint64_t offset = h.uSize + h.uTableBytes + h.uMaskBytes;
    const uint32_t c = h.bCore ? BI_RGB : h.uCompression;
    // Compressed forms cannot be used where they lie. Bit fields can, but only by rewriting the
    // pixels, which must not happen to a block that is merely shared, so a mirror of them becomes
    // a copy.
    const bool copy = c == BI_RLE4 || c == BI_RLE8 || IsYuv(c) || IsJpeg(c) || (bMirror && c == BI_BITFIELDS);
    if (copy) {
        // The masks of a 40-byte header sit before the table here; the copy
        // reads them from the header's end as well.
        Header hc = h;
        status = DecodeDib(pBitmap, hc, p + h.uSize + h.uMaskBytes, p + offset, static_cast<size_t>(size - offset));
        GlobalUnlock(hDib);
        // The copy has made the block superfluous, so a successful takeover frees it, after the
        // unlock. A mirrored block is left alone.
        if (status == YX_OK && !bMirror) GlobalFree(hDib);
        return status;
    }
    const int bits = h.uBitCount;
    if (h.uPlanes != 1 || !(c == BI_RGB || (c == BI_BITFIELDS && (bits == 16 || bits == 32))) ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
        GlobalUnlock(hDib);
        return YX_ERR_NOT_AVAILABLE;
    }
    const int width = h.nWidth, height = h.nHeight < 0 ? -h.nHeight : h.nHeight;
    const uint64_t stride = DibStride(static_cast<uint64_t>(width), static_cast<uint64_t>(bits));
    // The rows are used in place, so they must all lie inside the block. The offset is also
    // limited because nDataOffset is a signed 32-bit field.
    if (offset + stride * static_cast<uint64_t>(height) > size || offset > INT32_MAX) {
        GlobalUnlock(hDib);
        return YX_ERR_PARAMETER;
    }
    // Everything is prepared in a local bitmap, so the caller's is not changed by a failure on
    // this path.
    struct_YORL_Bitmap bm;
    status = Y_InitBitmap(&bm, width, height, bits);
    // The rows are not copied, so the bitmap's own line length must match the spacing they already
    // have.
    if (status != YX_OK || static_cast<uint64_t>(bm.nBytesPerLine) != stride) {
        GlobalUnlock(hDib);
        return status != YX_OK ? status : YX_ERR_PARAMETER;
    }
    // This is the last step that can end in an error return. It comes before the pixels are
    // rewritten, so a failing call leaves the block's contents as they were.
    auto *paint = static_cast<uint8_t *>(Y_OsAlloc(256));
    if (!paint) {
        GlobalUnlock(hDib);
        return YX_ERR_NO_MEMORY;
    }
    // An identity table: each value maps to itself.
    for (int i = 0; i < 256; ++i) paint[i] = static_cast<uint8_t>(i);
    if (c == BI_BITFIELDS) {
        uint8_t *rows = p + offset;
        for (int y = 0; y < height; ++y) BitFieldsRow(rows + static_cast<size_t>(y) * stride, width, bits, h.uMasks);
    }
    SetResolution(&bm, h);
    bm.pPaintLUT = paint;
    const uint8_t *table = p + h.uSize + h.uMaskBytes;
    // The table lies inside the block, so it is copied out while the block is still locked; the
    // palette is made from the copy later.
    const std::vector<RGBQUAD> pal = ReadTable(h, table);
    GlobalUnlock(hDib);
    bm.hData = hDib;
    // An unlocked block has no fixed address, so only the handle and the offset of the rows are
    // kept.
    bm.pData = nullptr;
    bm.nDataOffset = static_cast<int32_t>(offset);
    bm.uFlags |= BITMAP_ALLOCATED | BITMAP_INMEMORY | BITMAP_GLOBALMEMORY;
    bm.uFlags &= ~(BITMAP_LOCKED | BITMAP_TILED | BITMAP_CALLERMEMORY);
    // The mark also makes Y_ChangeBitmapHeight refuse the bitmap, so the caller's block is not
    // reallocated there.
    if (bMirror) bm.uFlags |= BITMAP_CALLERMEMORY;
    bm.nViewPerspective = h.nHeight < 0 ? TOP_LEFT : BOTTOM_LEFT;
    bm.nOrder = bits <= 8 ? ORDER_RGB : ORDER_BGR;
    if (h.nPaletteColors > 0) {
        bm.nColors = h.nPaletteColors;
        bm.hPalette = Y_CreatePalette(pal.data(), h.nPaletteColors);
    }
    *pBitmap = bm;
    return YX_OK;
}

} // namespace

// After success the caller must no longer use or free hDIB; after an error it is still the
// caller's.
YX_API int Y_ChangeFromDIB(struct_YORL_Bitmap *pBitmap, HGLOBAL hDIB) try {
    return FromGlobal(pBitmap, hDIB, false);
} YX_CATCH(-1)

YX_API int Y_MirrorFromDIB(struct_YORL_Bitmap *pBitmap, HGLOBAL hDIB) try {
    // The caller keeps hDIB and, where no copy was made, must keep it alive as long as the bitmap
    // uses it.
    return FromGlobal(pBitmap, hDIB, true);
} YX_CATCH(-1)
