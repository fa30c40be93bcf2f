// 1-bit pages for the clean-up tests: made from a black mask in either
// palette order, compressed or bottom-up on request, and read back as a
// black mask; a small numpy runner.
#pragma once

#include "imgproc_testkit.h"

#include <yx/yxdisplay.h>
#include <yxplat_testing.h>

namespace doct {

using ipt::Bitmap;

// A black mask: 1 black, 0 white, row by row as displayed.
struct Mask {
    // px must hold w * h entries, since at() does not check its indices.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    uint8_t &at(int y, int x) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    uint8_t at(int y, int x) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

inline Mask Blank(int w, int h) { return Mask{w, h, std::vector<uint8_t>(size_t(w) * size_t(h), 0)}; }

// Polarity 1: entry 0 black (a clear bit is black); 2: entry 0 white.
inline void MakePage(Bitmap &b, const Mask &m, int polarity, bool compressed = false, int vp = TOP_LEFT) {
    RGBQUAD pal[2];
    if (polarity == 1) pal[0] = {0, 0, 0, 0}, pal[1] = {255, 255, 255, 0};
    else pal[0] = {255, 255, 255, 0}, pal[1] = {0, 0, 0, 0};
    ipt::Make(b, m.w, m.h, 1, 0, pal, vp);
    for (int y = 0; y < m.h; ++y) {
        // Bits past the width stay clear, and under polarity 1 clear means black. On a 77-pixel
        // row the last three bits are such black padding, so code that took them for neighbours
        // would give a different result.
        std::vector<uint8_t> r(size_t(b->nBytesPerLine), 0);
        for (int x = 0; x < m.w; ++x) {
            const bool bit = polarity == 2 ? m.at(y, x) : !m.at(y, x);
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if (bit) r[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        ipt::PutRow(b.get(), vp == BOTTOM_LEFT ? m.h - 1 - y : y, r);
    }
    // Comes last because the rows are written uncompressed. A failed ASSERT leaves only this
    // function, and the caller carries on.
    if (compressed) ASSERT_EQ(Y_ToggleBitmapCompression(b.get()), YX_OK);
}

inline Mask ReadPage(struct_YORL_Bitmap *b) {
    RGBQUAD pal[2] = {};
    Y_GetPaletteEntries(b->hPalette, 0, 2, pal);
    // Entry 1's red alone decides, so the palette has to be black and white in either order.
    const bool setIsBlack = pal[1].rgbRed == 0;
    Mask m = Blank(b->nWidth, b->nHeight);
    for (int y = 0; y < m.h; ++y) {
        const auto r = ipt::Row(b, b->nViewPerspective == BOTTOM_LEFT ? m.h - 1 - y : y);
        // The bit is compared with the colour it stands for, so a clear bit gives 1 when entry 0
        // is the black one.
        for (int x = 0; x < m.w; ++x) m.at(y, x) = uint8_t(((r[size_t(x) >> 3] >> (7 - (x & 7))) & 1) == setIsBlack);
    }
    return m;
}

inline void SavePbm(const std::string &file, const Mask &m) {
    std::ofstream o(file, std::ios::binary);
    // In PBM a set bit is black, so the mask goes out without inversion, each row padded to a
    // whole byte.
    o << "P4\n" << m.w << " " << m.h << "\n";
    for (int y = 0; y < m.h; ++y) {
        std::vector<uint8_t> r(size_t(m.w + 7) / 8, 0);
        for (int x = 0; x < m.w; ++x)
            if (m.at(y, x)) r[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
        o.write(reinterpret_cast<const char *>(r.data()), long(r.size()));
    }
}

inline Mask LoadPbm(const std::string &file) {
    {
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        Mask m;
        in >> magic >> m.w >> m.h;
        // get() consumes the single whitespace after the height; the raw rows start right behind
        // it. A header comment makes the number reads fail, which leaves a size of 0 and leads to
        // the conversion below.
        if (magic == "P4" && in.get() != EOF && m.w > 0 && m.h > 0) {
            const size_t stride = size_t(m.w + 7) / 8;
            std::vector<uint8_t> row(stride);
            m.px.assign(size_t(m.w) * size_t(m.h), 0);
            for (int y = 0; y < m.h; ++y) {
                in.read(reinterpret_cast<char *>(row.data()), long(stride));
                for (int x = 0; x < m.w; ++x) m.at(y, x) = (row[size_t(x) >> 3] >> (7 - (x & 7))) & 1;
            }
            EXPECT_TRUE(in.good()) << file;
            return m;
        }
    }
    // other forms through netpbm's plain form
    const std::string text = ipt::Capture("pnmtoplainpnm '" + file + "' 2>/dev/null || pamtopnm -plain '" + file + "'");
    std::istringstream in(text);
    std::string magic;
    Mask m;
    in >> magic >> m.w >> m.h;
    m.px.assign(size_t(m.w) * size_t(m.h), 0);
    for (auto &v : m.px) {
        // Extraction skips whitespace, so the digits may be run together, spaced or broken over
        // lines.
        char c;
        in >> c;
        v = uint8_t(c == '1');
    }
    return m;
}

// Counts entries equal to 1, so a mask must use exactly 1 for black.
inline size_t Count(const Mask &m) { return size_t(std::count(m.px.begin(), m.px.end(), 1)); }

inline YxLiveCounts Live() {
    YxLiveCounts c{};
    YxTestLiveCounts(&c);
    return c;
}

} // namespace doct
