// Pixel-by-pixel clean-up: the 1-bit majority rule and the conditional
// median, isolated black pixels along eight rays, dot fill, and the checks
// of staple removal.
#include "docclean.h"
#include "filterloops.h"
#include "neighbourhood.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace yx::imgproc {
namespace {

// A row as big-endian 64-bit words (the leftmost pixel the top bit), the
// bit after the last pixel a copy of it so that the edge repeats.
void LoadWords(const uint8_t *pRow, int W, size_t uBytes, std::vector<uint64_t> &out) {
    // The caller sizes out to W / 64 + 1 words, so bit W exists even when W is a multiple of 64:
    // for W = 64 it is the top bit of the second word.
    const size_t n = out.size();
    std::vector<uint8_t> tmp(n * 8, 0);
    std::memcpy(tmp.data(), pRow, std::min(uBytes, n * 8));
    const int last = (pRow[size_t(W - 1) >> 3] >> (7 - ((W - 1) & 7))) & 1;
    // The copied bytes can hold stray bits after the last pixel. They are cleared before bit W is
    // set, or a stray 1 would count as the last pixel's right neighbour. For W = 10 the last pixel
    // is 0x40 of byte 1 and its copy goes to 0x20.
    for (int x = W; x < int(n * 64); ++x) tmp[size_t(x) >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    if (last) tmp[size_t(W) >> 3] |= uint8_t(0x80 >> (W & 7));
    for (size_t i = 0; i < n; ++i) {
        uint64_t v;
        std::memcpy(&v, &tmp[i * 8], 8);
        // After the swap the first byte is the word's highest, so a shift by one bit moves pixels
        // by one column across byte borders too.
        out[i] = __builtin_bswap64(v);
    }
}

// Every pixel's eight neighbours at once: a set pixel with none set is
// cleared, a clear pixel with all eight set is set: out = (c & any) | all.
int DespeckleBits(struct_YORL_Bitmap *b) {
    // A window of three unpacked rows slides down the page: rows[0] above, rows[1] current,
    // rows[2] below. Row y + 1 is read before row y is written, so every decision uses original
    // pixels although the bitmap is changed in place.
    const int W = b->nWidth, H = b->nHeight;
    const size_t uBytes = size_t(b->nBytesPerLine);
    const size_t nWords = size_t(W) / 64 + 1;  // room for the repeated edge bit
    int nMax = 0;
    if (Y_GetBitmapClipSegmentsMax(b, &nMax) != YX_OK || nMax < 2) nMax = 2;
    std::vector<uint8_t> raw(uBytes), out(nWords * 8 + 8);
    std::vector<uint64_t> rows[3];
    std::vector<int> segments(size_t(nMax) + 2);
    for (auto &r : rows) r.assign(nWords, 0);
    const int nLock = Y_LockBitmap(b);
    Progress progress;
    int nStatus = progress.Start(0, 100, uint32_t(H));
    auto load = [&](int y, std::vector<uint64_t> &dst) {
        // Clamping makes the row below the last one a copy of the last row.
        Y_GetBitmapRow(b, raw.data(), std::clamp(y, 0, H - 1), uint32_t(uBytes));
        LoadWords(raw.data(), W, uBytes, dst);
    };
    if (nStatus == YX_OK && H > 0 && W > 0) {
        // The row above row 0 is row 0 itself, which repeats the top edge.
        load(0, rows[0]);
        rows[1] = rows[0];
    }
    for (int y = 0; nStatus == YX_OK && W > 0 && y < H; ++y) {
        load(y + 1, rows[2]);
        const uint64_t *a = rows[0].data(), *c = rows[1].data(), *d = rows[2].data();
        for (size_t i = 0; i < nWords; ++i) {
            // pixel x - 1 and x + 1 of every bit; the first pixel repeats leftwards
            auto left = [&](const uint64_t *r) {
                // The pixel entering at the top of a word is the lowest bit of the word before it.
                // In word 0 the first pixel is its own left neighbour.
                const uint64_t in = i ? r[i - 1] << 63 : (r[0] >> 63) << 63;
                return (r[i] >> 1) | in;
            };
            auto right = [&](const uint64_t *r) {
                // The 0 entering the last word reaches no real pixel, because bit W still lies
                // inside that word.
                const uint64_t in = i + 1 < nWords ? r[i + 1] >> 63 : 0;
                return (r[i] << 1) | in;
            };
            const uint64_t la = left(a), ra = right(a), lc = left(c), rc = right(c), ld = left(d), rd = right(d);
            // Repeated edges make a border pixel one of its own neighbours. A set one therefore
            // always finds any = 1 and a clear one all = 0, so pixels on the border never change.
            const uint64_t any = la | a[i] | ra | lc | rc | ld | d[i] | rd;
            const uint64_t all = la & a[i] & ra & lc & rc & ld & d[i] & rd;
            const uint64_t v = __builtin_bswap64((c[i] & any) | all);
            std::memcpy(&out[i * 8], &v, 8);
        }
        int nCount = 0;
        // When the clip segments can't be had, the count becomes 0 and the row stays as it was.
        if (Y_GetBitmapClipSegments(b, y, segments.data(), &nCount) != YX_OK) nCount = 0;
        if (nCount) Y_PutBitmapRowSegments(b, out.data(), y, 0, segments.data(), uint32_t(nCount), 1);
        // The two swaps move the current and lower rows up without copying. The old upper buffer
        // ends in rows[2], where the next load overwrites it.
        std::swap(rows[0], rows[1]);
        std::swap(rows[1], rows[2]);
        nStatus = progress.Step();
    }
    Y_UnlockBitmap(b, nLock);
    return nStatus;
}

// Reorders v in place and leaves only v[4] meaningful, so callers pass a scratch copy.
template <class T>
T Median9(T *v) {
    // the classic 19-exchange network
    auto s = [&](int i, int j) {
        if (v[j] < v[i]) std::swap(v[i], v[j]);
    };
    // The first nine exchanges amount to sorting each triple. The following ones bring the largest
    // of the three minima to 6, the median of the middles to 4 and the smallest maximum to 2. The
    // last three take the median of those; s(4, 2) puts the smaller value at 4.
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
            // At both ends of the row i - C and i + C fall outside it, so the ring's rows need a
            // margin of one pixel on each side.
            const int i = x * C + c;
            T v[9] = {r0[i - C], r0[i], r0[i + C], r1[i - C], r1[i], r1[i + C], r2[i - C], r2[i], r2[i + C]};
            const T m = Median9(v);
            // The limit is inclusive. With 32896, a centre of 65535 stays beside a median of 40000
            // (difference 25535) but gives way to one of 30000 (35535).
            o[i] = std::abs(int(r1[i]) - int(m)) <= nLimit ? r1[i] : m;
        }
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_DespeckleBitmap(struct_YORL_Bitmap *pBitmap) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel == 1) return DespeckleBits(pBitmap);
    std::unique_ptr<uint8_t[]> pWork(new (std::nothrow) uint8_t[(size_t(pBitmap->nWidth) + 2) * 9]);
    if (!pWork) return YX_ERR_NO_MEMORY;
    return RunNeighbourhood(pBitmap, 0, 3, 1, 1, [&](RowRing &ring, int y, uint8_t *pOut) {
        if (ring.SampleBytes() == 2) {
            // 32896 is 128 × 257, the limit of the 8-bit branch scaled to 16 bits.
            MedianRow<uint16_t>(ring, y, pOut, 32896);
        } else {
            // the 3 x 3 median, then the centre wherever it is near it
            Median3Bytes(ring, y, pOut, pWork.get());
            loops::Filters().pfnKeepNear(ring.Get(y), 128, ring.Samples(), pOut);
        }
        return YX_OK;
    });
} YX_CATCH(-1)

YX_API int Y_DespeckleN(struct_YORL_Bitmap *pBitmap, int n) try {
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
    // Starting n pixels inside keeps every ray within the bitmap. A border n wide is left alone,
    // and nothing is visited when 2n reaches the width or height.
    for (int i = n; i < H - n; ++i)
        for (int j = n; j < W - n; ++j) {
            if (px.IsBackground(i, j)) continue;
            bool bAlone = true;
            // Only the eight rays are tested, not the whole square: with n = 2 a black pixel one
            // row down and two columns across doesn't count.
            for (int k = 1; bAlone && k <= n; ++k)
                for (int r = 0; bAlone && r < 8; ++r) bAlone = px.IsBackground(i + kDy[r] * k, j + kDx[r] * k);
            // Erasing during the scan can't alter later decisions. The rays come in opposite
            // pairs, so a black pixel that would see this one would also have been seen from here.
            if (bAlone) px.Erase(i, j);
        }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_DotFill(struct_YORL_Bitmap *pSource, struct_YORL_Bitmap *pBitmap) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel != 1) return YX_ERR_BPP;
    const int nPolarity = DocCleanPolarity(pBitmap);
    if (!nPolarity) return YX_ERR_BW_PALETTE;
    if (!IsValid(pSource)) return YX_ERR_BITMAP;
    if (pSource->nBitsPerPixel != 1 || pSource->nWidth < pBitmap->nWidth || pSource->nHeight < pBitmap->nHeight)
        return YX_ERR_PARAMETER;
    PlainRows rows, sourceRows;
    int nStatus = rows.Open(pBitmap);
    // Source and target may be the same bitmap, which is then opened only once.
    if (nStatus == YX_OK && pSource != pBitmap) nStatus = sourceRows.Open(pSource);
    if (nStatus != YX_OK) return nStatus;
    // The target's polarity is used to read the source as well.
    PixelRoles px(pBitmap, nPolarity), src(pSource, nPolarity);
    for (int i = 0; i < pBitmap->nHeight; ++i)
        for (int j = 0; j < pBitmap->nWidth; ++j) {
            if (!px.IsBackground(i, j)) continue;
            // On the border this asks for positions such as row -1, so IsBackground has to answer
            // for coordinates outside the bitmap.
            const int nBlack = !src.IsBackground(i, j + 1) + !src.IsBackground(i, j - 1) +
                               !src.IsBackground(i + 1, j) + !src.IsBackground(i - 1, j);
            // Diagonals don't count: black on the left, right and above fills the dot, while two
            // black sides leave it.
            if (nBlack >= 3) px.PaintBlack(i, j);
        }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_StapleRemoveBitmap(struct_YORL_Bitmap *pBitmap, STAPLE *pStaple, STAPLEREMOVECALLBACK, void *) try {
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (pBitmap->nBitsPerPixel != 1) return YX_ERR_BPP;
    if (!DocCleanPolarity(pBitmap)) return YX_ERR_BW_PALETTE;
    // Without pStaple these defaults go through the same checks as a caller's structure.
    STAPLE r{28, 0x80, 0, 0, 1, nullptr, nullptr};
    if (pStaple) r = *pStaple;
    // The mask 0xBF lets bits 0 to 5 and bit 7 through, so 0x40 or anything above 0x80 is refused.
    if (r.uStructSize != 28 || (r.uFlags & ~0xBFu)) return YX_ERR_PARAMETER;
    if ((r.uFlags & DC_YORL_REGION) && (!(r.uFlags & DC_SINGLE_REGION) || !r.pBitmapRegion)) return YX_ERR_PARAMETER;
    // The sizes are checked only when flag 0x20 is set; equal minimum and maximum pass.
    if ((r.uFlags & 0x20) && (r.iMinSize > r.iMaxSize || r.iMinSize < 0)) return YX_ERR_PARAMETER;
    if ((r.uFlags & 0x80) && (r.uLocation < 1 || r.uLocation > 4)) return YX_ERR_PARAMETER;
    return YX_ERR_NOT_AVAILABLE;
} YX_CATCH(-1)
