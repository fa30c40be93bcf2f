// Bitmaps loaded by different routes compared as geometry plus every stored
// row, and blocks handed out by the memory forms.
#pragma once

#include <yx/yxfile.h>

#include <cstdint>
#include <vector>

namespace yxtest {

struct Loaded {
    int status = 0, w = 0, h = 0, bits = 0, vp = 0;
    std::vector<uint8_t> rows;
    bool operator==(const Loaded &o) const {
        return status == o.status && w == o.w && h == o.h && bits == o.bits && vp == o.vp && rows == o.rows;
    }
};

// Reads a loaded bitmap back and frees it.
inline Loaded Capture(int status, struct_YORL_Bitmap &bmp) {
    Loaded r;
    r.status = status;
    if (status != YX_OK) return r;
    r.w = bmp.nWidth;
    r.h = bmp.nHeight;
    r.bits = bmp.nBitsPerPixel;
    r.vp = bmp.nViewPerspective;
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < bmp.nHeight; ++y) {
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        r.rows.insert(r.rows.end(), row.begin(), row.end());
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return r;
}

template <class F> Loaded Load(F &&load) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    const int status = load(&bmp);
    return Capture(status, bmp);
}

inline std::vector<uint8_t> TakeBlock(HGLOBAL h, uint32_t size) {
    std::vector<uint8_t> out;
    if (!h) return out;
    auto *p = static_cast<uint8_t *>(GlobalLock(h));
    out.assign(p, p + size);
    GlobalUnlock(h);
    GlobalFree(h);
    return out;
}

} // namespace yxtest
