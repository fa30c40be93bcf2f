// The 3 x 3 median of a 1-bit bitmap, 64 pixels a step. Of two distinct
// colours the median of nine is the colour most of them have, so the result
// is the majority of nine bits, counted with bitwise adders: what the row
// engine gives through its 8- or 24-bit working rows and the dithering back
// into the palette, without widening a pixel.
#include "imgproc_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace yx::imgproc {
namespace {

inline uint64_t LoadBig(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

inline void StoreBig(uint8_t *p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// A stored row as words, pixel 0 in bit 63 of word 0; the pixel after the
// last repeats the last, as the edge is repeated.
void ToWords(const uint8_t *pRow, int W, uint64_t *pWords, int nWords) {
    for (int k = 0; k < nWords; ++k) pWords[k] = LoadBig(pRow + size_t(k) * 8);
    const int nFull = W / 64, nRest = W % 64;
    if (nRest) pWords[nFull] &= ~uint64_t{0} << (64 - nRest);
    for (int k = nFull + 1; k < nWords; ++k) pWords[k] = 0;
    const uint64_t last = (pWords[(W - 1) / 64] >> (63 - (W - 1) % 64)) & 1;
    pWords[W / 64] |= last << (63 - W % 64);
}

} // namespace

// kNotBilevel when the row engine has to do it: a region, a progress
// callback, a palette whose two colours are alike.
int BilevelMedian3(struct_YORL_Bitmap *pBitmap) {
    if (pBitmap->nBitsPerPixel != 1 || HasRgn(pBitmap) || pBitmap->nColors != 2) return kNotBilevel;
    void *pUser = nullptr;
    if (Y_GetStatusCallBack(&pUser)) return kNotBilevel;
    RGBQUAD pal[2];
    if (!ReadPalette(pBitmap, pal)) return kNotBilevel;
    // the dithering back finds a colour by its 15 bits: two colours that
    // share them come back as one
    auto key = [](const RGBQUAD &q) { return (q.rgbRed >> 3) << 10 | (q.rgbGreen >> 3) << 5 | (q.rgbBlue >> 3); };
    if (key(pal[0]) == key(pal[1])) return kNotBilevel;
    const int W = pBitmap->nWidth, H = pBitmap->nHeight;
    if (W < 1 || H < 1) return kNotBilevel;
    const int nWords = W / 64 + 1;  // room for the repeated pixel after the last
    const size_t uRowBytes = size_t(pBitmap->nBytesPerLine);
    const size_t uBuf = std::max(uRowBytes, size_t(nWords) * 8) + 8;
    std::vector<uint8_t> raw, out;
    std::vector<uint64_t> ring, v0, v1;
    try {
        raw.assign(uBuf * 3, 0);
        out.assign(uBuf, 0);
        ring.assign(size_t(nWords) * 3, 0);
        v0.assign(size_t(nWords) + 2, 0);
        v1.assign(size_t(nWords) + 2, 0);
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    const int nLock = Y_LockBitmap(pBitmap);
    int rowOf[3] = {-1, -1, -1};
    // the original rows y - 1 .. y + 1 (clamped), each read once before it is written
    auto load = [&](int y) -> int {
        y = std::clamp(y, 0, H - 1);
        const int slot = y % 3;
        if (rowOf[slot] != y) {
            uint8_t *p = raw.data() + uBuf * size_t(slot);
            Y_GetBitmapRow(pBitmap, p, y, uint32_t(uRowBytes));
            ToWords(p, W, ring.data() + size_t(nWords) * size_t(slot), nWords);
            rowOf[slot] = y;
        }
        return slot;
    };
    const size_t nOutBytes = (size_t(W) + 7) / 8;
    const uint8_t lastMask = uint8_t(0xFF00u >> (W % 8 ? W % 8 : 8));
    for (int y = 0; y < H; ++y) {
        const uint64_t *a = ring.data() + size_t(nWords) * size_t(load(y - 1));
        const int mid = load(y);
        const uint64_t *b = ring.data() + size_t(nWords) * size_t(mid);
        const uint64_t *c = ring.data() + size_t(nWords) * size_t(load(y + 1));
        // column sums of three as two bit planes, word k at k + 1
        for (int k = 0; k < nWords; ++k) {
            const uint64_t x = a[k] ^ b[k];
            v0[size_t(k) + 1] = x ^ c[k];
            v1[size_t(k) + 1] = (a[k] & b[k]) | (c[k] & x);
        }
        // before pixel 0 stands pixel 0 again
        v0[0] = v0[1] >> 63;
        v1[0] = v1[1] >> 63;
        uint8_t *o = out.data();
        std::memcpy(o, raw.data() + uBuf * size_t(mid), uRowBytes);
        const uint8_t keep = o[nOutBytes - 1];
        for (int k = 0; k < nWords; ++k) {
            const size_t i = size_t(k) + 1;
            const uint64_t l0 = (v0[i] >> 1) | (v0[i - 1] << 63), r0 = (v0[i] << 1) | (v0[i + 1] >> 63);
            const uint64_t l1 = (v1[i] >> 1) | (v1[i - 1] << 63), r1 = (v1[i] << 1) | (v1[i + 1] >> 63);
            const uint64_t m0 = v0[i], m1 = v1[i];
            // the three low bits and the three high bits added: t1 t0 and u1 u0
            const uint64_t t0 = l0 ^ m0 ^ r0, t1 = (l0 & m0) | (r0 & (l0 ^ m0));
            const uint64_t u0 = l1 ^ m1 ^ r1, u1 = (l1 & m1) | (r1 & (l1 ^ m1));
            // t + 2u >= 5
            const uint64_t maj = (u1 & (t0 | t1 | u0)) | (t1 & u0 & t0);
            if (size_t(k) * 8 + 8 <= nOutBytes) {
                StoreBig(o + size_t(k) * 8, maj);
            } else {
                for (size_t j = size_t(k) * 8; j < nOutBytes; ++j) o[j] = uint8_t(maj >> (56 - 8 * (j - size_t(k) * 8)));
            }
        }
        o[nOutBytes - 1] = uint8_t((o[nOutBytes - 1] & lastMask) | (keep & ~lastMask));
        Y_PutBitmapRow(pBitmap, o, y, uint32_t(uRowBytes));
    }
    Y_UnlockBitmap(pBitmap, nLock);
    Y_TrimBitmapHeap(pBitmap);
    return YX_OK;
}

} // namespace yx::imgproc
