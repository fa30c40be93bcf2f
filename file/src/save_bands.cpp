// Depth changes of a save done row by row. Where a save to more than 8 bits
// would first convert the whole bitmap (a colour-resolution pass into a second
// bitmap), the plug-in is handed a description of that converted bitmap
// instead, and the row procedures make each of its rows from the source when
// the plug-in asks for it: the same bytes, without the second image.
#include "kernel_bridge.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace yx::file {

struct BandedDepth {
    struct_YORL_Bitmap view{}; // what the whole-image pass would have made, without data
    struct_YORL_Bitmap *pSource = nullptr;
    RGBQUAD palette[256] = {};
    const RGBQUAD *pPalette = nullptr;
    uint32_t uConvertFlags = 0;
    std::vector<uint8_t> row;
};

namespace {

// plain statics: gone with the library when it is unloaded
std::mutex &RegistryLock() {
    static std::mutex m;
    return m;
}
std::vector<BandedDepth *> &Registry() {
    static std::vector<BandedDepth *> v;
    return v;
}

// Plug-ins known to take every row of the saved bitmap through the row
// procedures and nothing else from it but its description.
bool PullsRowsOnly(int format) {
    switch (format) {
    case FILE_PPM_BINARY: case FILE_PPM_ASCII: case FILE_PGM_BINARY: case FILE_PGM_ASCII:
    case FILE_BMP: case FILE_TIF: case FILE_TIFLZW: case FILE_TGA: case FILE_PCX:
    case FILE_JFIF: case FILE_YORL1JFIF: case FILE_YORL2JFIF: case FILE_RAS: case FILE_SGI:
        return true;
    default:
        return false;
    }
}

} // namespace

bool CanBandDepth(const struct_YORL_Bitmap &src, int format, int bits) {
    return bits > 8 && PullsRowsOnly(format) && !src.pRgn && (src.uFlags & BITMAP_ALLOCATED) &&
           kb::HasConversion();
}

// The description a colour-resolution pass to `bits` (BGR order) would give
// the converted bitmap, and what converting one row needs.
int StartBandedDepth(struct_YORL_Bitmap *pSrc, int bits, BandedDepth **ppOut) {
    *ppOut = nullptr;
    auto *b = new (std::nothrow) BandedDepth;
    if (!b) return YX_ERR_NO_MEMORY;
    struct_YORL_Bitmap &v = b->view;
    int status = Y_InitBitmap(&v, pSrc->nWidth, pSrc->nHeight, bits);
    if (status != YX_OK) {
        delete b;
        return status;
    }
    v.nViewPerspective = pSrc->nViewPerspective;
    v.nXResolution = pSrc->nXResolution;
    v.nYResolution = pSrc->nYResolution;
    v.nOrder = ORDER_BGR;
    kb::CopyPlaybackParms(&v, pSrc);
    b->pSource = pSrc;

    const int srcBits = pSrc->nBitsPerPixel;
    const bool graySrc = pSrc->nOrder == ORDER_GRAY && (srcBits == 12 || srcBits == 16);
    if (srcBits <= 8) {
        if (pSrc->hPalette && pSrc->nColors >= 1)
            Y_GetPaletteEntries(pSrc->hPalette, 0, std::min(pSrc->nColors, 256), b->palette);
        b->pPalette = b->palette;
    } else if (graySrc && (pSrc->uFlags & BITMAP_USELUT)) {
        b->pPalette = pSrc->pLUT;
    }
    if (graySrc) b->uConvertFlags = CONVERT_SRC_GRAY | CONVERT_SRC_LOWHIGH;
    const int conv = kb::CalcConvertSize(pSrc->nWidth, srcBits, pSrc->nWidth, bits);
    const size_t bytes = std::max<size_t>({static_cast<size_t>(std::max(conv, 0)),
                                           static_cast<size_t>(std::max(pSrc->nBytesPerLine, 0)),
                                           static_cast<size_t>(std::max(v.nBytesPerLine, 0)), 1});
    try {
        b->row.resize(bytes);
    } catch (...) {
        delete b;
        return YX_ERR_NO_MEMORY;
    }
    std::lock_guard<std::mutex> lock(RegistryLock());
    try {
        Registry().push_back(b);
    } catch (...) {
        delete b;
        return YX_ERR_NO_MEMORY;
    }
    *ppOut = b;
    return YX_OK;
}

struct_YORL_Bitmap *BandedView(BandedDepth *b) { return &b->view; }
struct_YORL_Bitmap *BandedSource(BandedDepth *b) { return b->pSource; }

void EndBandedDepth(BandedDepth *b) {
    if (!b) return;
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        auto &r = Registry();
        r.erase(std::remove(r.begin(), r.end(), b), r.end());
    }
    delete b;
}

BandedDepth *FindBandedDepth(const struct_YORL_Bitmap *pView) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    for (BandedDepth *b : Registry())
        if (&b->view == pView) return b;
    return nullptr;
}

// Row y of the converted bitmap into pOut (its row size, at least).
int BandedRow(BandedDepth *b, uint8_t *pOut, int y) {
    struct_YORL_Bitmap &s = *b->pSource;
    uint8_t *row = b->row.data();
    const int got = Y_GetBitmapRow(&s, row, y, static_cast<uint32_t>(s.nBytesPerLine));
    if (got < 0) return got;
    const int status = kb::ConvertBufferExt(row, s.nWidth, s.nBitsPerPixel, b->view.nBitsPerPixel, s.nOrder,
                                            ORDER_BGR, b->pPalette, nullptr, b->uConvertFlags, s.nLowBit,
                                            s.nHighBit);
    if (status != YX_OK) return status;
    std::memcpy(pOut, row, static_cast<size_t>(b->view.nBytesPerLine));
    return YX_OK;
}

} // namespace yx::file
