// Chroma filters and colour conversion of a decoded frame.
#include "mpg_convert.h"

#include "flt_io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace yx::mpg {

namespace {

inline uint8_t Clip(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

struct Matrix {
    int crv, cbu, cgu, cgv;
};
// By matrix_coefficients; 0 (no description) as BT.709.
constexpr Matrix kMatrices[8] = {
    {117504, 138453, 13954, 34903}, {117504, 138453, 13954, 34903}, {104597, 132201, 25675, 53279},
    {104597, 132201, 25675, 53279}, {104448, 132798, 24759, 53109}, {104597, 132201, 25675, 53279},
    {104597, 132201, 25675, 53279}, {117579, 136230, 16907, 35559},
};

// The row loops below are made twice, the second for processors with AVX2,
// whose 32-bit multiplies the filters and the conversion use.
#define YX_ROW_LOOP __attribute__((target_clones("avx2", "default")))

// One output row of a six-tap vertical filter over six source rows.
YX_ROW_LOOP void Taps6(const uint8_t *const r[6], const int c[6], int w, uint8_t *__restrict d) {
    const uint8_t *__restrict r0 = r[0], *__restrict r1 = r[1], *__restrict r2 = r[2], *__restrict r3 = r[3],
                                *__restrict r4 = r[4], *__restrict r5 = r[5];
    const int c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4], c5 = c[5];
    for (int x = 0; x < w; ++x)
        d[x] = Clip((c0 * r0[x] + c1 * r1[x] + c2 * r2[x] + c3 * r3[x] + c4 * r4[x] + c5 * r5[x] + 128) >> 8);
}

// Row k of 4:2:0 chroma of w x h brought to 2h rows.
void DoubledRow(const uint8_t *src, int w, int h, bool progressive, int k, uint8_t *dst) {
    auto row = [&](int i, int lo, int hi) { return src + static_cast<size_t>(std::clamp(i, lo, hi)) * w; };
    if (progressive) {
        static constexpr int kEven[6] = {3, -16, 67, 227, -32, 7}, kOdd[6] = {-32, 227, 67, -16, 3, 7};
        const int j = k / 2;
        if (k % 2 == 0) {
            const uint8_t *r[6] = {row(j - 3, 0, h - 1), row(j - 2, 0, h - 1), row(j - 1, 0, h - 1),
                                   row(j, 0, h - 1),     row(j + 1, 0, h - 1), row(j + 2, 0, h - 1)};
            Taps6(r, kEven, w, dst);
        } else {
            // 3 s[j+3] - 16 s[j+2] + 67 s[j+1] + 227 s[j] - 32 s[j-1] + 7 s[j-2]
            const uint8_t *r[6] = {row(j - 1, 0, h - 1), row(j, 0, h - 1),     row(j + 1, 0, h - 1),
                                   row(j + 2, 0, h - 1), row(j + 3, 0, h - 1), row(j - 2, 0, h - 1)};
            Taps6(r, kOdd, w, dst);
        }
        return;
    }
    // fields apart: rows 4i and 4i + 2 from the top field, 4i + 1 and 4i + 3 from the bottom one
    static constexpr int kTop0[6] = {1, -7, 30, 248, -21, 5}, kTop2[6] = {7, -35, 194, 110, -24, 4};
    static constexpr int kBot1[6] = {4, -24, 110, 194, -35, 7}, kBot3[6] = {5, -21, 248, 30, -7, 1};
    const int j = k / 4 * 2;
    if (j + 1 >= h) {
        std::memset(dst, 0, static_cast<size_t>(w));
        return;
    }
    auto t = [&](int i) { return row(j + i, 0, h - 2); };
    auto b = [&](int i) { return row(j + i, 1, h - 1); };
    switch (k % 4) {
    case 0: {
        const uint8_t *r[6] = {t(-6), t(-4), t(-2), t(0), t(2), t(4)};
        Taps6(r, kTop0, w, dst);
        break;
    }
    case 1: {
        const uint8_t *r[6] = {b(-5), b(-3), b(-1), b(1), b(3), b(5)};
        Taps6(r, kBot1, w, dst);
        break;
    }
    case 2: {
        const uint8_t *r[6] = {t(-4), t(-2), t(0), t(2), t(4), t(6)};
        Taps6(r, kTop2, w, dst);
        break;
    }
    default: {
        const uint8_t *r[6] = {b(-3), b(-1), b(1), b(3), b(5), b(7)};
        Taps6(r, kBot3, w, dst);
        break;
    }
    }
}

// Chroma rows of w samples to 2w; the samples near the ends clamped, the
// rest straight.
YX_ROW_LOOP void DoubleColumns(const uint8_t *src, int w, int h, bool mpeg2, uint8_t *dst) {
    for (int y = 0; y < h; ++y) {
        const uint8_t *r = src + static_cast<size_t>(y) * w;
        uint8_t *d = dst + static_cast<size_t>(y) * 2 * w;
        auto s = [&](int i) { return static_cast<int>(r[std::clamp(i, 0, w - 1)]); };
        auto edge = [&](int i) {
            if (mpeg2) {
                d[2 * i] = r[i];
                d[2 * i + 1] =
                    Clip((21 * (s(i - 2) + s(i + 3)) - 52 * (s(i - 1) + s(i + 2)) + 159 * (s(i) + s(i + 1)) + 128) >> 8);
            } else {
                d[2 * i] = Clip(
                    (5 * s(i - 3) - 21 * s(i - 2) + 70 * s(i - 1) + 228 * s(i) - 37 * s(i + 1) + 11 * s(i + 2) + 128) >> 8);
                d[2 * i + 1] = Clip(
                    (5 * s(i + 3) - 21 * s(i + 2) + 70 * s(i + 1) + 228 * s(i) - 37 * s(i - 1) + 11 * s(i - 2) + 128) >> 8);
            }
        };
        const int lo = std::min(3, w), hi = std::max(lo, w - 3);
        for (int i = 0; i < lo; ++i) edge(i);
        if (mpeg2) {
            for (int i = lo; i < hi; ++i) {
                d[2 * i] = r[i];
                d[2 * i + 1] = Clip((21 * (r[i - 2] + r[i + 3]) - 52 * (r[i - 1] + r[i + 2]) + 159 * (r[i] + r[i + 1]) + 128) >> 8);
            }
        } else {
            for (int i = lo; i < hi; ++i) {
                d[2 * i] = Clip((5 * r[i - 3] - 21 * r[i - 2] + 70 * r[i - 1] + 228 * r[i] - 37 * r[i + 1] + 11 * r[i + 2] + 128) >> 8);
                d[2 * i + 1] =
                    Clip((5 * r[i + 3] - 21 * r[i + 2] + 70 * r[i + 1] + 228 * r[i] - 37 * r[i - 1] + 11 * r[i - 2] + 128) >> 8);
            }
        }
        for (int i = hi; i < w; ++i) edge(i);
    }
}

// One row's colours, each into a row of its own (which vectorises).
YX_ROW_LOOP void ConvertRow(const uint8_t *__restrict py, const uint8_t *__restrict pu, const uint8_t *__restrict pv,
                const Matrix &m, int w, uint8_t *__restrict pb, uint8_t *__restrict pg, uint8_t *__restrict pr) {
    const int cbu = m.cbu, cgu = m.cgu, cgv = m.cgv, crv = m.crv;
    auto clip = [](int v) { return static_cast<uint8_t>(std::min(std::max(v, 0), 255)); };
    for (int x = 0; x < w; ++x) {
        const int yy = 76309 * (py[x] - 16) + 32768, u = pu[x] - 128, vv = pv[x] - 128;
        pb[x] = clip((yy + cbu * u) >> 16);
        pg[x] = clip((yy - cgu * u - cgv * vv) >> 16);
        pr[x] = clip((yy + crv * vv) >> 16);
    }
}

// Blue, green and red rows as one row of triples.
YX_ROW_LOOP void Interleave(const uint8_t *__restrict pb, const uint8_t *__restrict pg, const uint8_t *__restrict pr,
                            int w, uint8_t *__restrict d) {
    for (int x = 0; x < w; ++x) {
        d[3 * x] = pb[x];
        d[3 * x + 1] = pg[x];
        d[3 * x + 2] = pr[x];
    }
}

// Row y of chroma plane c at full resolution: the plane's own row for
// 4:4:4, else one made in tall (chroma width) and full (coded width).
const uint8_t *ChromaRow(const FrameView &v, int c, int y, uint8_t *tall, uint8_t *full) {
    const int cw = v.chromaWidth, ch = v.chromaHeight;
    const uint8_t *src = v.plane[c];
    if (v.chromaFormat == 3) return src + static_cast<size_t>(y) * cw;
    const uint8_t *r = src + static_cast<size_t>(y) * cw;
    if (v.chromaFormat == 1) {
        DoubledRow(src, cw, ch, !v.mpeg2 || v.progressive, y, tall);
        r = tall;
    }
    DoubleColumns(r, cw, 1, v.mpeg2, full);
    return full;
}

} // namespace

int DeliverFrame(const FrameView &v, struct_YORL_Bitmap *pBitmap, FILEREADCALLBACK pfn, struct_file_information *pInfo,
                 void *pUser) {
    // chroma is brought up a row at a time, as the rows are converted
    std::vector<uint8_t> chromaRows;
    try {
        chromaRows.resize(2 * (static_cast<size_t>(v.chromaWidth) + 2 * static_cast<size_t>(v.chromaWidth)));
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    uint8_t *tall[2] = {chromaRows.data(), chromaRows.data() + v.chromaWidth};
    uint8_t *full[2] = {tall[1] + v.chromaWidth, tall[1] + 3 * static_cast<size_t>(v.chromaWidth)};
    const Matrix &m = kMatrices[v.mpeg2 ? (v.matrixCoefficients >= 0 && v.matrixCoefficients < 8 ? v.matrixCoefficients : 0) : 5];
    const int w = std::min(v.width, pBitmap->nWidth), h = std::min(v.height, pBitmap->nHeight);
    if (w <= 0 || h <= 0) return YX_ERR_BITMAP;
    std::vector<uint8_t> row, planes;
    try {
        row.assign(std::max<size_t>(static_cast<size_t>(std::max(pBitmap->nBytesPerLine, 0)),
                                    flt::PaddedRowBytes(static_cast<uint64_t>(v.width), 24)),
                   0);
        planes.resize(3 * static_cast<size_t>(w));
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    uint8_t *pb = planes.data(), *pg = pb + w, *pr = pg + w;
    for (int y = 0; y < h; ++y) {
        const uint8_t *py = v.plane[0] + static_cast<size_t>(y) * v.codedWidth;
        const uint8_t *pu = ChromaRow(v, 1, y, tall[0], full[0]);
        const uint8_t *pv = ChromaRow(v, 2, y, tall[1], full[1]);
        ConvertRow(py, pu, pv, m, w, pb, pg, pr);
        Interleave(pb, pg, pr, w, row.data());
        if (pfn) {
            uint32_t flags = 3;
            if (y == 0) flags |= 4;
            if (y + 1 == pBitmap->nHeight) flags |= 8;
            const int status = pfn(pInfo, pBitmap, row.data(), flags, y, 1, pUser);
            if (status != YX_OK) return status;
        }
    }
    return YX_OK;
}

} // namespace yx::mpg
