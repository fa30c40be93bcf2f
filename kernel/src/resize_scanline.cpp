// Nearest-neighbour resize of one packed scan line, forward into another
// buffer or in place; one loop per depth so shifts and masks are constant.
#include "kernel_internal.h"
#include "export_guard.h"

#include <cstring>

namespace yx::kernel {
namespace {

// Resizes one line by nearest neighbour with whole-number stepping: each target pixel moves q
// source pixels on and adds r to acc, and when acc reaches div one more source pixel is passed.
// ResizeScanLine walks left to right into a line it may clear first. ReverseResizeScanLine serves
// lines resized in place and walks from the right when growing, so that source pixels are read
// before they are overwritten. Below 8 bits and at 12 bits pixels share bytes and go through bit
// readers and writers; the other depths move whole bytes.
struct Step {
    int q, acc, r, div;
};

// Pixels per byte-aligned group of a depth.
inline int GroupPixels(int bpp) {
    // The fewest pixels that end on a byte boundary: four 6-bit pixels fill 3 bytes, and so do two
    // 12-bit or eight 3-bit ones.
    switch (bpp) {
    case 2:
    case 6: return 4;
    case 4:
    case 12: return 2;
    default: return bpp < 8 ? 8 : 1;
    }
}

template <int B>
inline uint32_t GetBits(const uint8_t *p, uint32_t bit) {
    const uint32_t byte = bit >> 3, off = bit & 7;
    if constexpr (B == 1 || B == 2 || B == 4) {
        return (p[byte] >> (8 - off - B)) & ((1u << B) - 1);
    } else {
        if (off + B <= 8)
            return (p[byte] >> (8 - off - B)) & ((1u << B) - 1);
        // The next byte is read only when the pixel crosses into it, so the last pixel causes no
        // read past the line. At 3 bits, pixel 2 starts at bit 6, and the byte pair is shifted
        // right by 16 - 6 - 3 = 7.
        const uint32_t w = (uint32_t{p[byte]} << 8) | p[byte + 1];
        return (w >> (16 - off - B)) & ((1u << B) - 1);
    }
}

// Sets and clears the pixel's bits.
template <int B>
inline void PutBits(uint8_t *p, uint32_t bit, uint32_t v) {
    // v must fit in B bits, as it is not masked. Neighbours in the same bytes are kept, which lets
    // a line be rewritten while part of it is still source.
    const uint32_t byte = bit >> 3, off = bit & 7;
    constexpr uint32_t m = (1u << B) - 1;
    if (off + B <= 8) {
        const uint32_t sh = 8 - off - B;
        p[byte] = static_cast<uint8_t>((p[byte] & ~(m << sh)) | (v << sh));
        return;
    }
    const uint32_t sh = 16 - off - B;
    const uint32_t w = (((uint32_t{p[byte]} << 8) | p[byte + 1]) & ~(m << sh)) | (v << sh);
    p[byte] = static_cast<uint8_t>(w >> 8);
    p[byte + 1] = static_cast<uint8_t>(w);
}

// ORs the pixel's bits into a zero-filled line.
template <int B>
inline void OrBits(uint8_t *p, uint32_t bit, uint32_t v) {
    // This can only set bits, so leftovers would mix with the new pixel; ResizeScanLine clears the
    // line beforehand for that reason.
    const uint32_t byte = bit >> 3, off = bit & 7;
    if (off + B <= 8) {
        p[byte] |= static_cast<uint8_t>(v << (8 - off - B));
        return;
    }
    const uint32_t w = v << (16 - off - B);
    p[byte] |= static_cast<uint8_t>(w >> 8);
    p[byte + 1] |= static_cast<uint8_t>(w);
}

// Two pixels share three bytes, low bits first, unlike the high-bit-first order of GetBits. Pixels
// 0xABC and 0x123 are stored as BC 3A 12: the middle byte holds the top of the even pixel in its
// low half and the bottom of the odd one in its high half.
inline uint32_t Get12(const uint8_t *p, uint32_t i) {
    const uint8_t *q = p + (i >> 1) * 3;
    if (!(i & 1))
        return q[0] | (uint32_t{q[1]} & 0x0F) << 8;
    return (q[1] >> 4) | uint32_t{q[2]} << 4;
}
inline void Put12(uint8_t *p, uint32_t i, uint32_t v) {
    uint8_t *q = p + (i >> 1) * 3;
    if (!(i & 1)) {
        q[0] = static_cast<uint8_t>(v);
        q[1] = static_cast<uint8_t>((q[1] & 0xF0) | (v >> 8));
    } else {
        q[1] = static_cast<uint8_t>((q[1] & 0x0F) | ((v & 0x0F) << 4));
        q[2] = static_cast<uint8_t>(v >> 4);
    }
}

// Forward walk of packed depths; source pixel index relative to the group.
template <int B>
void ForwardPacked(uint32_t s, Step st, bool bGrowing, const uint8_t *pSrc, uint8_t *pDst, int nCount) {
    // When growing, the source advances through the remainder alone, by at most one pixel per
    // target pixel.
    const uint32_t q = bGrowing ? 0 : static_cast<uint32_t>(st.q);
    int acc = st.acc;
    for (int j = 0; j < nCount; ++j) {
        const uint32_t v = GetBits<B>(pSrc, s * B);
        if constexpr (B == 4) {
            uint8_t &d = pDst[j >> 1];
            // The even pixel overwrites the whole byte and the odd one fills its low half, so a
            // 4-bit line needs no clearing first.
            d = (j & 1) ? static_cast<uint8_t>(d | v) : static_cast<uint8_t>(v << 4);
        } else {
            OrBits<B>(pDst, static_cast<uint32_t>(j) * B, v);
        }
        s += q;
        acc += st.r;
        // With r below div, one subtraction keeps acc below div. Shrinking 10 pixels to 4 has q =
        // 2, r = 2 and div = 4, and takes source pixels 0, 2, 5 and 7.
        if (acc >= st.div) {
            acc -= st.div;
            ++s;
        }
    }
}

// Forward walk with explicit bit writes (in-place shrinking of packed lines).
template <int B>
void ForwardPackedInPlace(uint32_t s, Step st, const uint8_t *pSrc, uint8_t *pDst, int nCount) {
    int acc = st.acc;
    for (int j = 0; j < nCount; ++j) {
        const uint32_t v = GetBits<B>(pSrc, s * B);
        // When shrinking, the write position never passes the read position, so unread pixels
        // survive. The line cannot be cleared first, as it still holds the source, hence PutBits
        // and not OrBits.
        PutBits<B>(pDst, static_cast<uint32_t>(j) * B, v);
        s += static_cast<uint32_t>(st.q);
        acc += st.r;
        if (acc >= st.div) {
            acc -= st.div;
            ++s;
        }
    }
}

void Forward12(uint32_t s, Step st, bool bGrowing, const uint8_t *pSrc, uint8_t *pDst, int nCount) {
    const uint32_t q = bGrowing ? 0 : static_cast<uint32_t>(st.q);
    int acc = st.acc;
    for (int j = 0; j < nCount; ++j) {
        Put12(pDst, static_cast<uint32_t>(j), Get12(pSrc, s));
        s += q;
        acc += st.r;
        if (acc >= st.div) {
            acc -= st.div;
            ++s;
        }
    }
}

template <int N>
void ForwardBytes(Step st, const uint8_t *pSrc, uint8_t *pDst, int nCount) {
    // The quotient is used as given, whatever the direction, so a growing caller must pass 0.
    const size_t q = static_cast<size_t>(st.q) * N;
    int acc = st.acc;
    const uint8_t *s = pSrc;
    uint8_t *d = pDst;
    for (int j = 0; j < nCount; ++j, d += N) {
        // When shrinking in place, d equals s or lies whole pixels behind it, so the copied ranges
        // never overlap, as memcpy requires.
        if (s != d)
            std::memcpy(d, s, N);
        s += q;
        acc += st.r;
        if (acc >= st.div) {
            acc -= st.div;
            s += N;
        }
    }
}

// Backward walk: pixel j takes s0 + floor((acc + j * r) / div); quotient 0.
template <typename Get, typename Put>
void Backward(uint32_t s0, Step st, int nCount, Get get, Put put) {
    // Starts at the last pixel, with a 64-bit product because width times remainder can exceed 32
    // bits. Growing 4 pixels to 10 has r = 4 and div = 10: the total is 36, so pixel 9 takes
    // source 3 with rem 6, pixel 8 also 3, and pixel 7 drops to 2. With r at most div the source
    // index never exceeds j, so no unread pixel is overwritten.
    int64_t total = st.acc + static_cast<int64_t>(nCount - 1) * st.r;
    int64_t idx = total / st.div;
    int64_t rem = total % st.div;
    for (int j = nCount - 1; j >= 0; --j) {
        put(static_cast<uint32_t>(j), get(static_cast<uint32_t>(s0 + idx)));
        rem -= st.r;
        while (rem < 0) {
            rem += st.div;
            --idx;
        }
    }
}

template <int B>
void BackwardPacked(uint32_t s0, Step st, const uint8_t *pSrc, uint8_t *pDst, int nCount) {
    Backward(
        s0, st, nCount, [pSrc](uint32_t i) { return GetBits<B>(pSrc, i * B); },
        [pDst](uint32_t j, uint32_t v) { PutBits<B>(pDst, j * B, v); });
}

template <int N>
void BackwardBytes(Step st, const uint8_t *pSrc, uint8_t *pDst, int nCount) {
    // The getter passes on the index and not the pixel, so the bytes move once, straight from
    // source to target.
    Backward(
        0, st, nCount, [pSrc](uint32_t i) { return i; },
        [pSrc, pDst](uint32_t j, uint32_t i) {
            if (i != j)
                std::memmove(pDst + static_cast<size_t>(j) * N, pSrc + static_cast<size_t>(i) * N, N);
        });
}

bool ValidDepth(int bpp) {
    return (bpp >= 1 && bpp <= 8) || bpp == 12 || bpp == 16 || bpp == 24 || bpp == 32 || bpp == 48 || bpp == 64;
}

} // namespace

void ResizeScanLine(int bpp, int nLineBytes, int nStart, int q, int acc, int r, const uint8_t *pSrc, uint8_t *pDst,
                    int nCount, int nDiv, bool bGrowing) {
    if (!ValidDepth(bpp) || !pSrc || !pDst || nDiv <= 0)
        return;
    // Done before the count test, so an empty line is still cleared. Source and destination must
    // not overlap at these depths, or the source would be wiped.
    if ((bpp < 8 && bpp != 4) || bpp == 12) {
        if (nLineBytes > 0)
            std::memset(pDst, 0, static_cast<size_t>(nLineBytes));
    }
    if (nCount <= 0)
        return;
    const Step st{q, acc, r, nDiv};
    // For packed depths pSrc must point at the first byte of the group that holds nStart. From 8
    // bits up, except 12, the start is ignored and pSrc must point at the first pixel itself.
    const uint32_t s = static_cast<uint32_t>(nStart < 0 ? 0 : nStart % GroupPixels(bpp));
    switch (bpp) {
    case 1: return ForwardPacked<1>(s, st, bGrowing, pSrc, pDst, nCount);
    case 2: return ForwardPacked<2>(s, st, bGrowing, pSrc, pDst, nCount);
    case 3: return ForwardPacked<3>(s, st, bGrowing, pSrc, pDst, nCount);
    case 4: return ForwardPacked<4>(s, st, bGrowing, pSrc, pDst, nCount);
    case 5: return ForwardPacked<5>(s, st, bGrowing, pSrc, pDst, nCount);
    case 6: return ForwardPacked<6>(s, st, bGrowing, pSrc, pDst, nCount);
    case 7: return ForwardPacked<7>(s, st, bGrowing, pSrc, pDst, nCount);
    case 12: return Forward12(s, st, bGrowing, pSrc, pDst, nCount);
    case 8: return ForwardBytes<1>(st, pSrc, pDst, nCount);
    case 16: return ForwardBytes<2>(st, pSrc, pDst, nCount);
    case 24: return ForwardBytes<3>(st, pSrc, pDst, nCount);
    case 32: return ForwardBytes<4>(st, pSrc, pDst, nCount);
    case 48: return ForwardBytes<6>(st, pSrc, pDst, nCount);
    case 64: return ForwardBytes<8>(st, pSrc, pDst, nCount);
    default: return;
    }
}

void ReverseResizeScanLine(int bpp, int nStart, int q, int acc, int r, const uint8_t *pSrc, uint8_t *pDst, int nCount,
                           int nDiv, bool bGrowing) {
    if (!ValidDepth(bpp) || !pSrc || !pDst || nDiv <= 0 || nCount <= 0)
        return;
    const Step st{q, acc, r, nDiv};
    const uint32_t s = static_cast<uint32_t>(nStart < 0 ? 0 : nStart % GroupPixels(bpp));
    // bGrowing matters only below 8 bits. Other depths always take the backward walk, which
    // ignores q, so Y_Resize shrinks them with ResizeScanLine instead.
    if (bpp < 8 && !bGrowing) {
        switch (bpp) {
        case 1: return ForwardPackedInPlace<1>(s, st, pSrc, pDst, nCount);
        case 2: return ForwardPackedInPlace<2>(s, st, pSrc, pDst, nCount);
        case 3: return ForwardPackedInPlace<3>(s, st, pSrc, pDst, nCount);
        case 4: return ForwardPackedInPlace<4>(s, st, pSrc, pDst, nCount);
        case 5: return ForwardPackedInPlace<5>(s, st, pSrc, pDst, nCount);
        case 6: return ForwardPackedInPlace<6>(s, st, pSrc, pDst, nCount);
        case 7: return ForwardPackedInPlace<7>(s, st, pSrc, pDst, nCount);
        default: return;
        }
    }
    switch (bpp) {
    case 1: return BackwardPacked<1>(s, st, pSrc, pDst, nCount);
    case 2: return BackwardPacked<2>(s, st, pSrc, pDst, nCount);
    case 3: return BackwardPacked<3>(s, st, pSrc, pDst, nCount);
    case 4: return BackwardPacked<4>(s, st, pSrc, pDst, nCount);
    case 5: return BackwardPacked<5>(s, st, pSrc, pDst, nCount);
    case 6: return BackwardPacked<6>(s, st, pSrc, pDst, nCount);
    case 7: return BackwardPacked<7>(s, st, pSrc, pDst, nCount);
    case 12:
        return Backward(
            s, st, nCount, [pSrc](uint32_t i) { return Get12(pSrc, i); },
            [pDst](uint32_t j, uint32_t v) { Put12(pDst, j, v); });
    case 8: return BackwardBytes<1>(st, pSrc, pDst, nCount);
    case 16: return BackwardBytes<2>(st, pSrc, pDst, nCount);
    case 24: return BackwardBytes<3>(st, pSrc, pDst, nCount);
    case 32: return BackwardBytes<4>(st, pSrc, pDst, nCount);
    case 48: return BackwardBytes<6>(st, pSrc, pDst, nCount);
    case 64: return BackwardBytes<8>(st, pSrc, pDst, nCount);
    default: return;
    }
}

} // namespace yx::kernel

using namespace yx::kernel;

YX_API void Y_GetResizedScanLine(int nBitsPerPixel, int nLineBytes, int nStartPixel, int nQuotient, int nAccumulator,
                                 int nRemainder, const uint8_t *pSource, uint8_t *pDestination, int nCount,
                                 int nDivisor, int bGrowing) try {
    // An unsupported depth, a null line or a divisor below 1 returns silently with the destination
    // untouched.
    ResizeScanLine(nBitsPerPixel, nLineBytes, nStartPixel, nQuotient, nAccumulator, nRemainder, pSource, pDestination,
                   nCount, nDivisor, bGrowing != 0);
} YX_CATCH()

YX_API void Y_ReverseGetResizedScanLine(int nBitsPerPixel, int nLineBytes, int nStartPixel, int nQuotient,
                                        int nAccumulator, int nRemainder, uint8_t *pSource, uint8_t *pDestination,
                                        int nCount, int nDivisor, int bGrowing) try {
    (void)nLineBytes;
    // The line length plays no part, since nothing is cleared when the source and destination may
    // be one line.
    ReverseResizeScanLine(nBitsPerPixel, nStartPixel, nQuotient, nAccumulator, nRemainder, pSource, pDestination,
                          nCount, nDivisor, bGrowing != 0);
} YX_CATCH()
