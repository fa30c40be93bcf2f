// What the tests of the servers that work on a Raster's bitmap share: the
// Raster's current bitmap, its pixels as colours, and a BMP file's DIB put
// into it. Include after the raster server's generated header.
#pragma once

#include <yx/yxcomraster.h>
#include <yx/yxkernel.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace rasterpixels {

inline std::string ReadFile(const std::string &f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

} // namespace rasterpixels
