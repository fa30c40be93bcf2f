// Pixel-by-pixel clean-up: the 1-bit majority rule and the conditional
// median, isolated black pixels along eight rays, dot fill, and the checks
// of staple removal.
#include "docclean.h"
#include "neighbourhood.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace yx::imgproc {
namespace {

void Unpack(const uint8_t *pRow, int W, uint8_t *pOut) {
    // pOut[0] and pOut[W + 1] repeat the edge pixels
    for (int x = 0; x < W; ++x) pOut[x + 1] = (pRow[x >> 3] >> (7 - (x & 7))) & 1;
    pOut[0] = pOut[1];
    pOut[W + 1] = pOut[W];
}

int DespeckleBits(struct_YORL_Bitmap *b) {
    const int W = b->nWidth, H = b->nHeight;
    const size_t uBytes = size_t(b->nBytesPerLine);
    int nMax = 0;
    if (Y_GetBitmapClipSegmentsMax(b, &nMax) != YX_OK || nMax < 2) nMax = 2;
    std::vector<uint8_t> raw(uBytes), out(uBytes), rows[3];
    std::vector<int> segments(size_t(nMax) + 2);
    for (auto &r : rows) r.assign(size_t(W) + 2, 0);
    const int nLock = Y_LockBitmap(b);
    Progress progress;
    int nStatus = progress.Start(0, 100, uint32_t(H));
    auto load = [&](int y, std::vector<uint8_t> &dst) {
        Y_GetBitmapRow(b, raw.data(), std::clamp(y, 0, H - 1), uint32_t(uBytes));
        Unpack(raw.data(), W, dst.data());
    };
    if (nStatus == YX_OK && H > 0) {
        load(0, rows[0]);
        rows[1] = rows[0];
    }
    for (int y = 0; nStatus == YX_OK && y < H; ++y) {
        load(y + 1, rows[2]);
        const uint8_t *a = rows[0].data(), *c = rows[1].data(), *d = rows[2].data();
        std::fill(out.begin(), out.end(), 0);
        for (int x = 0; x < W; ++x) {
            const int i = x + 1;
            const int n = a[i - 1] + a[i] + a[i + 1] + c[i - 1] + c[i + 1] + d[i - 1] + d[i] + d[i + 1];
            int v = c[i];
            if (v && n == 0) v = 0;
            else if (!v && n == 8) v = 1;
            if (v) out[size_t(x) >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        int nCount = 0;
        if (Y_GetBitmapClipSegments(b, y, segments.data(), &nCount) != YX_OK) nCount = 0;
        if (nCount) Y_PutBitmapRowSegments(b, out.data(), y, 0, segments.data(), uint32_t(nCount), 1);
        std::swap(rows[0], rows[1]);
        std::swap(rows[1], rows[2]);
        nStatus = progress.Step();
    }
    Y_UnlockBitmap(b, nLock);
    return nStatus;
}

template <class T>
T Median9(T *v) {
    // the classic 19-exchange network
    auto s = [&](int i, int j) {
        if (v[j] < v[i]) std::swap(v[i], v[j]);
    };
    s(1, 2), s(4, 5), s(7, 8), s(0, 1), s(3, 4), s(6, 7), s(1, 2), s(4, 5), s(7, 8), s(0, 3), s(5, 8), s(4, 7);
    s(3, 6), s(1, 4), s(2, 5), s(4, 7), s(4, 2), s(6, 4), s(4, 2);
    return v[4];
}

template <class T>
void MedianRow(RowRing &ring, int y, uint8_t *pOut, int nLimit) {
    const int C = ring.Channels(), W = ring.Width();
    const T *r0 = reinterpret_cast<const T *>(ring.Get(y - 1));
    const T *r1 = reinterpret_cast<const T *>(ring.Get(y));
    const T *r2 = reinterpret_cast<const T *>(ring.Get(y + 1));
    T *o = reinterpret_cast<T *>(pOut);
    for (int x = 0; x < W; ++x)
        for (int c = 0; c < C; ++c) {
            const int i = x * C + c;
            T v[9] = {r0[i - C], r0[i], r0[i + C], r1[i - C], r1[i], r1[i + C], r2[i - C], r2[i], r2[i + C]};
            const T m = Median9(v);
            o[i] = std::abs(int(r1[i]) - int(m)) <= nLimit ? r1[i] : m;
        }
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_DespeckleBitmap(struct_YORL_Bitmap *pBitmap) {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel == 1) return DespeckleBits(pBitmap);
    return RunNeighbourhood(pBitmap, 0, 3, 1, 1, [](RowRing &ring, int y, uint8_t *pOut) {
        if (ring.SampleBytes() == 2) MedianRow<uint16_t>(ring, y, pOut, 32896);
        else MedianRow<uint8_t>(ring, y, pOut, 128);
        return YX_OK;
    });
}

YX_API int Y_DespeckleN(struct_YORL_Bitmap *pBitmap, int n) {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel != 1) return YX_ERR_BPP;
    const int nPolarity = DocCleanPolarity(pBitmap);
    if (!nPolarity) return YX_ERR_BW_PALETTE;
    if (n < 0) return YX_ERR_PARAMETER;
    PlainRows rows;
    const int nStatus = rows.Open(pBitmap);
    if (nStatus != YX_OK) return nStatus;
    PixelRoles px(pBitmap, nPolarity);
    const int H = pBitmap->nHeight, W = pBitmap->nWidth;
    static const int kDy[8] = {0, 0, -1, 1, -1, -1, 1, 1}, kDx[8] = {1, -1, 0, 0, -1, 1, 1, -1};
    for (int i = n; i < H - n; ++i)
        for (int j = n; j < W - n; ++j) {
            if (px.IsBackground(i, j)) continue;
            bool bAlone = true;
            for (int k = 1; bAlone && k <= n; ++k)
                for (int r = 0; bAlone && r < 8; ++r) bAlone = px.IsBackground(i + kDy[r] * k, j + kDx[r] * k);
            if (bAlone) px.Erase(i, j);
        }
    return YX_OK;
}

YX_API int Y_DotFill(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap *pBitmap) {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel != 1) return YX_ERR_BPP;
    const int nPolarity = DocCleanPolarity(pBitmap);
    if (!nPolarity) return YX_ERR_BW_PALETTE;
    if (!IsValid(pSource)) return YX_ERR_BITMAP;
    if (pSource->nBitsPerPixel != 1 || pSource->nWidth < pBitmap->nWidth || pSource->nHeight < pBitmap->nHeight)
        return YX_ERR_PARAMETER;
    PlainRows rows, sourceRows;
    int nStatus = rows.Open(pBitmap);
    if (nStatus == YX_OK && pSource != pBitmap) nStatus = sourceRows.Open(pSource);
    if (nStatus != YX_OK) return nStatus;
    PixelRoles px(pBitmap, nPolarity), src(pSource, nPolarity);
    for (int i = 0; i < pBitmap->nHeight; ++i)
        for (int j = 0; j < pBitmap->nWidth; ++j) {
            if (!px.IsBackground(i, j)) continue;
            const int nBlack = !src.IsBackground(i, j + 1) + !src.IsBackground(i, j - 1) +
                               !src.IsBackground(i + 1, j) + !src.IsBackground(i - 1, j);
            if (nBlack >= 3) px.PaintBlack(i, j);
        }
    return YX_OK;
}

YX_API int Y_StapleRemoveBitmap(struct_YORL_Bitmap *pBitmap, STAPLE *pStaple, STAPLEREMOVECALLBACK, void *) {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel != 1) return YX_ERR_BPP;
    if (!DocCleanPolarity(pBitmap)) return YX_ERR_BW_PALETTE;
    STAPLE r{28, 0x80, 0, 0, 1, nullptr, nullptr};
    if (pStaple) r = *pStaple;
    if (r.uStructSize != 28 || (r.uFlags & ~0xBFu)) return YX_ERR_PARAMETER;
    if ((r.uFlags & DC_YORL_REGION) && (!(r.uFlags & DC_SINGLE_REGION) || !r.pBitmapRegion)) return YX_ERR_PARAMETER;
    if ((r.uFlags & 0x20) && (r.iMinSize > r.iMaxSize || r.iMinSize < 0)) return YX_ERR_PARAMETER;
    if ((r.uFlags & 0x80) && (r.uLocation < 1 || r.uLocation > 4)) return YX_ERR_PARAMETER;
    return YX_ERR_NOT_AVAILABLE;
}
