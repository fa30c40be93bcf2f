// What the tests of the servers that work on a Raster's bitmap share: the
// Raster's current bitmap, its pixels as colours or as 8-bit RGB samples (top
// row first, palette and gray forms resolved, turned view perspectives shown
// turned), the largest difference of two images, and a BMP file's DIB put into
// a Raster. Include after the raster server's generated header.
#pragma once

#include <yx/yxcomraster.h>
#include <yx/yxkernel.h>

#include <pnm_oracle.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <yxplat_files.h>

namespace raster_pixels {

inline std::string ReadFile(const std::string &f) {
    return yxtest::ReadWhole(f);
}

// The Raster's current bitmap (the Raster keeps its block locked).
inline struct_YORL_Bitmap *BitmapOf(IYorlRaster *r) {
    LONG v = 0;
    r->get_Bitmap(&v);
    if (!v) return nullptr;
    HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
    auto *b = static_cast<BITMAPHANDOVER *>(GlobalLock(h));
    struct_YORL_Bitmap *bm = b ? b->pBitmap : nullptr;
    GlobalUnlock(h);
    return bm;
}

// A BMP file's DIB into the Raster (the 14-byte file header left out): pRet.
inline SHORT SetDibFromFile(IYorlRaster *r, const std::string &file) {
    const std::string bmp = ReadFile(file);
    if (bmp.size() <= 14) return -1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bmp.size() - 14);
    std::memcpy(GlobalLock(h), bmp.data() + 14, bmp.size() - 14);
    GlobalUnlock(h);
    SHORT s = -1;
    r->SetDIB(static_cast<LONG>(reinterpret_cast<uintptr_t>(h)), &s);
    GlobalFree(h);
    return s;
}

// A pixel's colour, a palette index resolved.
inline uint32_t ColourAt(struct_YORL_Bitmap *b, int y, int x) {
    uint32_t c = Y_GetPixelColor(b, y, x);
    if ((c & 0xFF000000u) == 0x01000000u) {
        RGBQUAD q{};
        Y_GetBitmapColors(b, static_cast<int>(c & 0xFF), 1, &q);
        c = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    return c & 0xFFFFFF;
}


inline pnm_oracle::Image OfBitmap(struct_YORL_Bitmap *bm) {
    pnm_oracle::Image im;
    RGBQUAD pal[256]{};
    if (bm->nBitsPerPixel <= 8) Y_GetBitmapColors(bm, 0, 1 << bm->nBitsPerPixel, pal);
    const bool turned = bm->nViewPerspective == 4 || bm->nViewPerspective == 5 || bm->nViewPerspective == 7 ||
                        bm->nViewPerspective == 8;
    im.width = turned ? bm->nHeight : bm->nWidth;
    im.height = turned ? bm->nWidth : bm->nHeight;
    im.channels = 3;
    im.maxval = 255;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x) {
            int px = x, py = y;
            Y_PointToBitmap(bm, TOP_LEFT, &px, &py);
            uint32_t c = Y_GetPixelColor(bm, py, px);
            if ((c & 0xFF000000u) == 0x01000000u) {
                const RGBQUAD q = pal[c & 0xFF];
                c = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
            } else if ((c & 0xFF000000u) == 0x04000000u) {
                const uint32_t g = (c & 0xFFFF) >> 8;
                c = RGB(g, g, g);
            }
            im.samples.push_back(GetRValue(c));
            im.samples.push_back(GetGValue(c));
            im.samples.push_back(GetBValue(c));
        }
    return im;
}

// The Raster's current bitmap (none: an empty image).
inline pnm_oracle::Image Of(IYorlRaster *raster) {
    LONG v = 0;
    raster->get_Bitmap(&v);
    if (!v) return {};
    HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
    auto *b = static_cast<BITMAPHANDOVER *>(GlobalLock(h));
    struct_YORL_Bitmap *bm = b->pBitmap;
    GlobalUnlock(h);
    return OfBitmap(bm);
}

inline int MaxDiff(const pnm_oracle::Image &a, const pnm_oracle::Image &b) {
    if (a.width != b.width || a.height != b.height || a.samples.size() != b.samples.size()) return 1 << 20;
    int d = 0;
    for (size_t i = 0; i < a.samples.size(); ++i)
        d = std::max(d, std::abs(static_cast<int>(a.samples[i]) - static_cast<int>(b.samples[i])));
    return d;
}

} // namespace raster_pixels
