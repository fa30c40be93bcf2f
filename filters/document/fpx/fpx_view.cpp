/*
 * Works out viewing sizes, resolution lists and matrix fits for FlashPix images, and converts
 * thumbnails to and from their stored form. ViewingSize reads the ratio and rectangle from the
 * library and leaves the arithmetic to ApplyViewingRule, which also works on values read
 * elsewhere. FitMatrix rests on the determinant and product helpers. CheckThumbnail reads the
 * layout that ThumbnailValue writes. Results go to the caller's variables, and unusable input
 * leaves those unchanged.
 */
#include "fpx_view.h"

#include "flt_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yx::fpxplugin {

using yx::flt::kMaxDimension;
using yx::flt::Le16;
using yx::flt::Le32;
using yx::flt::Le32s;

// Keeps the rectangle's pixel area and gives it the shape of the ratio. With H 100, rectangle 0,
// 0, 1.5, 1 and ratio 6, the area is 150 x 100 = 15000, so the height is sqrt(15000 / 6) = 50 and
// the width 300. W and H change together or not at all.
void ApplyViewingRule(float ratio, const float rect[4], uint32_t *W, uint32_t *H) {
    const double r = ratio;
    if (!std::isfinite(r) || !(r > 0) || !*W || !*H) return;
    const double h = *H;
    const double edges[4] = {h * rect[0], h * rect[1], h * (double{rect[0]} + rect[2]), h * (double{rect[1]} + rect[3])};
    // Bounds the edges before the casts below, since converting a non-finite or huge double to an
    // integer is undefined.
    for (double e : edges)
        if (!std::isfinite(e) || std::fabs(e) > 4.0 * kMaxDimension) return;
    const int64_t left = static_cast<int64_t>(std::trunc(edges[0])), top = static_cast<int64_t>(std::trunc(edges[1]));
    // Size is the difference of truncated edges, not a truncated width: edges 10.6 and 20.4 give
    // 10, although they lie 9.8 apart.
    const int64_t w = static_cast<int64_t>(std::trunc(edges[2])) - left, hh = static_cast<int64_t>(std::trunc(edges[3])) - top;
    if (w <= 0 || hh <= 0) return;
    const double nh = std::round(std::sqrt(static_cast<double>(w) * static_cast<double>(hh) / r));
    const double nw = std::round(nh * r);
    if (!(nh >= 1 && nw >= 1 && nh <= kMaxDimension && nw <= kMaxDimension)) return;
    *W = static_cast<uint32_t>(nw);
    *H = static_cast<uint32_t>(nh);
}

// Returns the library's error with the sizes untouched. An unusable ratio is no error and ends the
// call before the rectangle is asked for.
int ViewingSize(FPXImage *image, uint32_t *W, uint32_t *H) {
    float r = 0;
    if (int e = FPX_GetImageResultAspectRatio(image, &r)) return e;
    if (!std::isfinite(r) || !(r > 0) || !*W || !*H) return FPX_OK;
    FpxRect roi{};
    if (int e = FPX_GetImageROI(image, &roi)) return e;
    const float rect[4] = {roi.fLeft, roi.fTop, roi.fWidth, roi.fHeight};
    ApplyViewingRule(r, rect, W, H);
    return FPX_OK;
}

std::vector<DIMENSION> Resolutions(uint32_t W, uint32_t H, uint32_t minW, uint32_t minH) {
    std::vector<DIMENSION> v{{static_cast<int32_t>(W), static_cast<int32_t>(H)}};
    uint64_t w = W, h = H;
    // Halves, rounding up, until both sides are within the limits: 100 x 60 with limits of 32
    // gives 50 x 30, then 25 x 15. The second condition ends the loop at 1 x 1, which would
    // otherwise halve to itself forever under a limit of 0.
    while ((w > minW || h > minH) && (w > 1 || h > 1)) {
        w = (w + 1) / 2;
        h = (h + 1) / 2;
        v.push_back({static_cast<int32_t>(w), static_cast<int32_t>(h)});
    }
    std::reverse(v.begin(), v.end());
    return v;
}

namespace {

double Det3(const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Expands along the first row; each minor leaves out row 0 and column c, with alternating signs.
double Det4(const double m[4][4]) {
    double d = 0;
    for (int c = 0; c < 4; ++c) {
        double minor[3][3];
        for (int i = 1; i < 4; ++i)
            for (int j = 0, k = 0; j < 4; ++j)
                if (j != c) minor[i - 1][k++] = m[i][j];
        d += (c % 2 ? -1 : 1) * m[0][c] * Det3(minor);
    }
    return d;
}

void Multiply(const float *a, const float *b, float *out) {
    // The product is built in a local array, so out may be one of the inputs, as FitMatrix needs.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    std::memcpy(out, r, sizeof r);
}

} // namespace

// Maps the image's corners through the inverse of m, takes their bounding box and appends a shift
// and a scale, so m becomes m * T * S. For 200 x 100 and a matrix that halves x and y, the box is
// 400 x 200, s is 0.5, S doubles, and m ends as the identity. m is written only by the last two
// lines, so each early return leaves it intact.
void FitMatrix(float *m, uint32_t W, uint32_t H) {
    if (!W || !H) return;
    double M[4][4];
    for (int i = 0; i < 16; ++i) M[i / 4][i % 4] = m[i];
    const double D = Det4(M);
    if (D == 0 || !std::isfinite(D)) return;
    const double aspect = static_cast<double>(W) / H;
    // Corners are in units of the image height, so x runs to W / H and y to 1.
    const double corners[4][2] = {{0, 0}, {0, 1}, {aspect, 0}, {aspect, 1}};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int k = 0; k < 4; ++k) {
        const double v[4] = {corners[k][0], corners[k][1], 1, 1};
        double p[2];
        for (int col = 0; col < 2; ++col) {
            double R[4][4];
            std::memcpy(R, M, sizeof R);
            // Cramer's rule: the unknown is the determinant with its column replaced by v, divided
            // by D.
            for (int i = 0; i < 4; ++i) R[i][col] = v[i];
            p[col] = Det4(R) / D;
        }
        // The first corner seeds the box; otherwise the initial zeros would stretch a box that
        // lies away from the origin.
        if (k == 0 || p[0] < minX) minX = p[0];
        if (k == 0 || p[0] > maxX) maxX = p[0];
        if (k == 0 || p[1] < minY) minY = p[1];
        if (k == 0 || p[1] > maxY) maxY = p[1];
    }
    const double h = H;
    const double vals[4] = {h * minX, h * minY, h * (maxX - minX), h * (maxY - minY)};
    for (double x : vals)
        if (!std::isfinite(x) || std::fabs(x) > 1e15) return;
    const double X0 = std::trunc(vals[0]), Y0 = std::trunc(vals[1]), BW = std::trunc(vals[2]), BH = std::trunc(vals[3]);
    if (BW <= 0 || BH <= 0) return;
    // The smaller factor is used, so the whole box fits in both directions.
    const float s = static_cast<float>(std::min(h / BH, W / BW));
    float T[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float S[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    T[3] = static_cast<float>(X0 / h);
    T[7] = static_cast<float>(Y0 / h);
    S[0] = S[5] = 1.0f / s;
    Multiply(m, T, m);
    Multiply(m, S, m);
}

// The two pointers are set only on success and point into data, so they live no longer than it
// does.
bool CheckThumbnail(const uint8_t *data, uint32_t len, const uint8_t **header, const uint8_t **bits) {
    // the value's bytes after the format word: 8 ahead, then the bitmap
    if (!data || len < 4) return false;
    const uint64_t size = uint64_t{len} - 4;
    if (size < 8 + 40) return false;
    const uint8_t *h = data + 8;
    const uint64_t hs = Le32(h);
    const int64_t w = Le32s(h + 4), ht = Le32s(h + 8);
    const uint32_t planes = Le16(h + 12), bpp = Le16(h + 14), compression = Le32(h + 16);
    if (hs < 40 || 8 + hs > size || planes != 1 || compression != 0) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    // Negative heights mark top-down rows; in 64 bits even the lowest 32-bit value can be negated.
    const int64_t rows = ht < 0 ? -ht : ht;
    if (w <= 0 || rows <= 0 || w > kMaxDimension || rows > kMaxDimension) return false;
    const uint64_t table = bpp <= 8 ? (uint64_t{1} << bpp) * 4 : 0;
    const uint64_t pixels = yx::flt::PaddedRowBytes(static_cast<uint64_t>(w), bpp) * static_cast<uint64_t>(rows);
    // For 96 x 96 at 24 bits with a 40-byte header, 8 + 40 + 0 + 27648 = 27696 bytes are needed,
    // so len must be at least 27700.
    if (8 + hs + table + pixels > size) return false;
    *header = h;
    *bits = h + hs + table;
    return true;
}

// out is replaced only on success. It holds no format word, so CheckThumbnail expects its size
// plus 4 as len.
bool ThumbnailValue(struct_YORL_Bitmap *bitmap, std::vector<uint8_t> *out) {
    HGLOBAL dib = Y_ConvertToDIB(bitmap);
    if (!dib) return false;
    bool ok = false;
    if (const auto *p = static_cast<const uint8_t *>(GlobalLock(dib))) {
        const uint64_t have = GlobalSize(dib);
        if (have >= 40) {
            const uint64_t hs = Le32(p), bpp = Le16(p + 14);
            const int64_t w = Le32s(p + 4), ht = Le32s(p + 8);
            const uint64_t table = bpp >= 1 && bpp <= 8 ? (uint64_t{1} << bpp) * 4 : 0;
            // The header may leave the image size at 0 for uncompressed bitmaps; it is then
            // computed from the padded rows.
            uint64_t image = Le32(p + 20);
            if (!image && w > 0)
                image = yx::flt::PaddedRowBytes(static_cast<uint64_t>(w), bpp) * static_cast<uint64_t>(ht < 0 ? -ht : ht);
            // GlobalSize may exceed what was asked for, so the copied length comes from the header
            // and the block size serves only as a limit.
            const uint64_t total = hs + table + image;
            if (hs >= 40 && total <= have && total < (uint64_t{1} << 30)) {
                out->assign(8, 0);
                out->insert(out->end(), p, p + total);
                ok = true;
            }
        }
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
    return ok;
}

} // namespace yx::fpxplugin
