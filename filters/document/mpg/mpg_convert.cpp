// Chroma filters and colour conversion of a decoded frame.
#include "mpg_convert.h"

#include "flt_io.h"

#include <algorithm>
#include <cstdint>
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

// 4:2:0 chroma of w x h to w x 2h.
void DoubleRows(const uint8_t *src, int w, int h, bool progressive, uint8_t *dst) {
    auto at = [&](int row, int x, int lo, int hi) { return src[static_cast<size_t>(std::clamp(row, lo, hi)) * w + x]; };
    for (int x = 0; x < w; ++x) {
        if (progressive) {
            for (int j = 0; j < h; ++j) {
                auto s = [&](int k) { return static_cast<int>(at(j + k, x, 0, h - 1)); };
                dst[static_cast<size_t>(2 * j) * w + x] =
                    Clip((3 * s(-3) - 16 * s(-2) + 67 * s(-1) + 227 * s(0) - 32 * s(1) + 7 * s(2) + 128) >> 8);
                dst[static_cast<size_t>(2 * j + 1) * w + x] =
                    Clip((3 * s(3) - 16 * s(2) + 67 * s(1) + 227 * s(0) - 32 * s(-1) + 7 * s(-2) + 128) >> 8);
            }
        } else {
            for (int j = 0; j + 1 < h; j += 2) {
                auto t = [&](int k) { return static_cast<int>(at(j + k, x, 0, h - 2)); };
                auto b = [&](int k) { return static_cast<int>(at(j + k, x, 1, h - 1)); };
                dst[static_cast<size_t>(2 * j) * w + x] =
                    Clip((t(-6) - 7 * t(-4) + 30 * t(-2) + 248 * t(0) - 21 * t(2) + 5 * t(4) + 128) >> 8);
                dst[static_cast<size_t>(2 * j + 2) * w + x] =
                    Clip((7 * t(-4) - 35 * t(-2) + 194 * t(0) + 110 * t(2) - 24 * t(4) + 4 * t(6) + 128) >> 8);
                dst[static_cast<size_t>(2 * j + 1) * w + x] =
                    Clip((4 * b(-5) - 24 * b(-3) + 110 * b(-1) + 194 * b(1) - 35 * b(3) + 7 * b(5) + 128) >> 8);
                dst[static_cast<size_t>(2 * j + 3) * w + x] =
                    Clip((5 * b(-3) - 21 * b(-1) + 248 * b(1) + 30 * b(3) - 7 * b(5) + b(7) + 128) >> 8);
            }
        }
    }
}

// Chroma rows of w samples to 2w.
void DoubleColumns(const uint8_t *src, int w, int h, bool mpeg2, uint8_t *dst) {
    for (int y = 0; y < h; ++y) {
        const uint8_t *r = src + static_cast<size_t>(y) * w;
        uint8_t *d = dst + static_cast<size_t>(y) * 2 * w;
        auto s = [&](int i) { return static_cast<int>(r[std::clamp(i, 0, w - 1)]); };
        for (int i = 0; i < w; ++i) {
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
        }
    }
}

} // namespace

int DeliverFrame(const FrameView &v, struct_YORL_Bitmap *pBitmap, FILEREADCALLBACK pfn, struct_file_information *pInfo,
                 void *pUser) {
    const int cw = v.chromaWidth, ch = v.chromaHeight;
    std::vector<uint8_t> full[2];
    const uint8_t *chroma[2] = {v.plane[1], v.plane[2]};
    try {
        std::vector<uint8_t> tall;
        for (int c = 0; c < 2; ++c) {
            const uint8_t *src = v.plane[1 + c];
            int rows = ch;
            if (v.chromaFormat == 1) {
                tall.resize(static_cast<size_t>(cw) * ch * 2);
                DoubleRows(src, cw, ch, !v.mpeg2 || v.progressive, tall.data());
                src = tall.data();
                rows = 2 * ch;
            }
            if (v.chromaFormat != 3) {
                full[c].resize(static_cast<size_t>(cw) * 2 * rows);
                DoubleColumns(src, cw, rows, v.mpeg2, full[c].data());
                chroma[c] = full[c].data();
            }
        }
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    const Matrix &m = kMatrices[v.mpeg2 ? (v.matrixCoefficients >= 0 && v.matrixCoefficients < 8 ? v.matrixCoefficients : 0) : 5];
    const int w = std::min(v.width, pBitmap->nWidth), h = std::min(v.height, pBitmap->nHeight);
    if (w <= 0 || h <= 0) return YX_ERR_BITMAP;
    std::vector<uint8_t> row;
    try {
        row.assign(std::max<size_t>(static_cast<size_t>(std::max(pBitmap->nBytesPerLine, 0)),
                                    flt::PaddedRowBytes(static_cast<uint64_t>(v.width), 24)),
                   0);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t *py = v.plane[0] + static_cast<size_t>(y) * v.codedWidth;
        const uint8_t *pu = chroma[0] + static_cast<size_t>(y) * v.codedWidth;
        const uint8_t *pv = chroma[1] + static_cast<size_t>(y) * v.codedWidth;
        uint8_t *d = row.data();
        for (int x = 0; x < w; ++x, d += 3) {
            const int yy = 76309 * (py[x] - 16), u = pu[x] - 128, vv = pv[x] - 128;
            d[0] = Clip((yy + m.cbu * u + 32768) >> 16);
            d[1] = Clip((yy - m.cgu * u - m.cgv * vv + 32768) >> 16);
            d[2] = Clip((yy + m.crv * vv + 32768) >> 16);
        }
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
