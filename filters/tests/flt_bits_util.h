// Shared by the tests of the bi-level and palette formats (MacPaint, GEM,
// MS Paint, WPG, CUT, IFF): bitmaps from bytes, netpbm references and the
// truncated-file sweep.
#pragma once

#include "flt_test_util.h"

#include <algorithm>
#include <functional>

namespace flttest {

// A bitmap of bits (1, 4 or 8) per pixel from packed rows, top row first.
inline void MakeFromRows(struct_YORL_Bitmap &bmp, int w, int h, int bits, const std::vector<uint8_t> &packed,
                         const std::vector<RGBQUAD> &pal, int vp = TOP_LEFT) {
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, bits, ORDER_RGB, pal.data(), vp, nullptr, 0), YX_OK);
    const size_t n = (static_cast<size_t>(w) * bits + 7) / 8;
    ASSERT_GE(packed.size(), n * h);
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine), 0);
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < h; ++y) {
        std::copy(packed.begin() + static_cast<long>(n * y), packed.begin() + static_cast<long>(n * (y + 1)), row.begin());
        Y_PutBitmapRow(&bmp, row.data(), vp == BOTTOM_LEFT ? h - 1 - y : y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
}

inline const std::vector<RGBQUAD> &BlackWhite() {
    static const std::vector<RGBQUAD> p = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    return p;
}

// Any netpbm image as an 8-bit PGM or PPM read back.
inline void NetpbmRef(const std::string &src, const std::string &tmp, Img &img) {
    Sh("pamdepth 255 " + src + " 2>/dev/null | pamtopnm > " + tmp);
    ASSERT_TRUE(ReadPnm(tmp, img)) << tmp;
}

// A 1-bit test picture as PBM: shapes, stripes and noise.
inline void MakePbm(const std::string &path, int w, int h) {
    Sh("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
       " xc:white -fill black -draw 'circle " + std::to_string(w / 2) + "," + std::to_string(h / 2) + " " +
       std::to_string(w / 2) + "," + std::to_string(h / 5) + "' -draw 'rectangle 2,2 " + std::to_string(w / 3) +
       ",5' +noise Impulse -threshold 50% -monochrome pbm:" + path);
}

// Loads prefixes of a file cut at a spread of points before dataEnd (the end
// of the image data; 0 for the whole file): none may load, each answers a
// status. check() sees each status.
inline void TruncationSweep(const std::string &path, const std::string &cutPath, size_t dataEnd = 0,
                            const std::function<void(size_t, int)> &check = {}) {
    const std::vector<uint8_t> full = ReadFile(path);
    ASSERT_GT(full.size(), 16u);
    const size_t end = dataEnd ? dataEnd : full.size();
    std::vector<size_t> cuts = {0, 1, 7, 15, 31, end / 4, end / 2, end - 3, end - 1};
    for (size_t cut : cuts) {
        if (cut >= end) continue;
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(full.size()));
        WriteFile(cutPath, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(cut)));
        Img got;
        const int status = LoadImg(cutPath, got);
        EXPECT_NE(status, YX_OK);
        EXPECT_LE(status, 0);
        if (check) check(cut, status);
    }
}

// While alive, the thread's writes stop after `allowed` bytes: each later
// write stores nothing and answers 0 (a full disk).
class ShortWrites {
public:
    explicit ShortWrites(int64_t allowed) {
        Budget() = allowed;
        REDIRECTWRITE w = &Write;
        m_data = Y_GetFilterIOData();
        Y_FilterIO(nullptr, nullptr, &w, nullptr, nullptr, &m_data);
        Previous() = w;
    }
    ~ShortWrites() {
        REDIRECTWRITE w = Previous();
        Y_FilterIO(nullptr, nullptr, &w, nullptr, nullptr, &m_data);
    }

private:
    static int64_t &Budget() {
        static thread_local int64_t b = 0;
        return b;
    }
    static REDIRECTWRITE &Previous() {
        static thread_local REDIRECTWRITE p = nullptr;
        return p;
    }
    static int Write(YFILE h, const void *p, uint32_t n, void *user) {
        if (n == 0) return Previous()(h, p, 0, user);
        const uint32_t k = static_cast<uint32_t>(std::min<int64_t>(n, std::max<int64_t>(Budget(), 0)));
        Budget() -= k;
        return k ? Previous()(h, p, k, user) : 0;
    }
    void *m_data = nullptr;
};

} // namespace flttest
