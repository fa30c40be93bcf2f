// Flip (top to bottom), reverse (left to right) and mirroring of one row.
#include "progress.h"
#include "rotate_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

namespace yx::kernel {
namespace {

// Byte with its 1-, 2- or 4-bit pixels in reverse order.
struct ReverseTables {
    // Indexed by the byte's value: bits1[0x01] is 0x80, bits2[0x1B] is 0xE4 and bits4[0x12] is
    // 0x21.
    std::array<uint8_t, 256> bits1{}, bits2{}, bits4{};
    ReverseTables() {
        for (int v = 0; v < 256; ++v) {
            uint8_t r1 = 0, r2 = 0;
            for (int k = 0; k < 8; ++k)
                if (v & (1 << k))
                    r1 |= static_cast<uint8_t>(0x80 >> k);
            for (int k = 0; k < 4; ++k)
                r2 |= static_cast<uint8_t>(((v >> (2 * k)) & 3) << (6 - 2 * k));
            bits1[v] = r1;
            bits2[v] = r2;
            bits4[v] = static_cast<uint8_t>((v << 4) | (v >> 4));
        }
    }
};
// Filled during static initialisation, so static constructors in other source files can't rely on
// it.
const ReverseTables g_Reverse;

// Shifts nBytes bytes left by nShift (1-7) bits, zeros entering at the end.
void ShiftBytesLeft(uint8_t *p, uint32_t nBytes, uint32_t nShift) {
    // Going upward, p[k + 1] is still unshifted when its top bits are taken. The last byte has no
    // successor and is done apart, so nBytes must be at least 1.
    for (uint32_t k = 0; k + 1 < nBytes; ++k)
        p[k] = static_cast<uint8_t>((p[k] << nShift) | (p[k + 1] >> (8 - nShift)));
    p[nBytes - 1] = static_cast<uint8_t>(p[nBytes - 1] << nShift);
}

// Reverses the bytes, then the pixels inside each. This brings the unused bits of the last byte to
// the front of the row, and the final shift pushes them out.
void MirrorPackedTable(uint8_t *p, uint32_t nWidth, int nBits, const std::array<uint8_t, 256> &table) {
    const uint32_t nPerByte = 8 / nBits;
    const uint32_t nBytes = (nWidth + nPerByte - 1) / nPerByte;
    std::reverse(p, p + nBytes);
    for (uint32_t k = 0; k < nBytes; ++k)
        p[k] = table[p[k]];
    // The number of unused bits: five 2-bit pixels use 10 bits of 16, so the shift is 6. The outer
    // remainder turns 8 into 0 for rows that fill their last byte.
    const uint32_t nShift = static_cast<uint32_t>((8 - (nWidth * nBits) % 8) % 8);
    if (nShift)
        ShiftBytesLeft(p, nBytes, nShift);
}

// Swaps whole pixels of N bytes from both ends inward, so the channel order inside a pixel is
// kept. The width must be at least 1, and a middle pixel stays where it is.
template <size_t N> void MirrorUnits(uint8_t *p, uint32_t nWidth) {
    uint8_t *a = p;
    uint8_t *b = p + static_cast<size_t>(nWidth - 1) * N;
    uint8_t t[N];
    while (a < b) {
        std::memcpy(t, a, N);
        std::memcpy(a, b, N);
        std::memcpy(b, t, N);
        a += N;
        b -= N;
    }
}

} // namespace
} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_MirrorLine(void *pBuffer, int nWidth, int nBitsPerPixel) try {
    auto *p = static_cast<uint8_t *>(pBuffer);
    // A null row, an empty width or an unknown depth counts as nothing to do, and callers get
    // YX_OK with the row untouched.
    if (!p || nWidth <= 0 || !IsKernelDepth(nBitsPerPixel))
        return YX_OK;
    const uint32_t w = static_cast<uint32_t>(nWidth);
    switch (nBitsPerPixel) {
    case 1: MirrorPackedTable(p, w, 1, g_Reverse.bits1); break;
    case 2: MirrorPackedTable(p, w, 2, g_Reverse.bits2); break;
    case 4: MirrorPackedTable(p, w, 4, g_Reverse.bits4); break;
    case 8: std::reverse(p, p + w); break;
    case 16: MirrorUnits<2>(p, w); break;
    case 24: MirrorUnits<3>(p, w); break;
    case 32: MirrorUnits<4>(p, w); break;
    case 48: MirrorUnits<6>(p, w); break;
    case 64: MirrorUnits<8>(p, w); break;
    default: // 3, 5, 6, 7 and 12: pixel fields exchanged in place
        // Both pixels are read before either is written. Only pixel fields are exchanged, so for
        // an odd width the middle pixel is left alone.
        for (uint32_t k = 0; k < w / 2; ++k) {
            const uint32_t a = GetPackedPixel(p, k, nBitsPerPixel);
            const uint32_t b = GetPackedPixel(p, w - 1 - k, nBitsPerPixel);
            SetPackedPixel(p, k, nBitsPerPixel, b);
            SetPackedPixel(p, w - 1 - k, nBitsPerPixel, a);
        }
        break;
    }
    return YX_OK;
} YX_CATCH(-1)

namespace {

// Run-list room for one row of a compressed bitmap.
size_t RunListBytes(int nWidth) {
    // A negative width counts as zero, and the sum is done in size_t so that a wide row doesn't
    // overflow int. Width 100 gives 8 + 2 * 104 = 216 bytes.
    const size_t w = static_cast<size_t>(nWidth > 0 ? nWidth : 0);
    return 8 + 2 * (w + 2 + 2 * (w / 65535 + 1));
}

// Exchanges rows in their compressed form, without expanding them to pixels.
int FlipCompressedRows(struct_YORL_Bitmap *pBitmap, Progress &progress) {
    const size_t nBytes = RunListBytes(pBitmap->nWidth);
    std::unique_ptr<uint8_t[]> pA(new (std::nothrow) uint8_t[nBytes]);
    std::unique_ptr<uint8_t[]> pB(new (std::nothrow) uint8_t[nBytes]);
    if (!pA || !pB)
        return YX_ERR_NO_MEMORY;
    int nStatus = YX_OK;
    // The indices close in from both ends, so five rows need two exchanges and the middle row is
    // never touched.
    for (int i = 0, j = pBitmap->nHeight - 1; i < j; ++i, --j) {
        // Both rows are fetched before either is stored, and each call runs only if the one before
        // gave a positive result.
        int r = Y_GetBitmapRowCompressed(pBitmap, nullptr, pA.get(), i, 1);
        if (r > 0)
            r = Y_GetBitmapRowCompressed(pBitmap, nullptr, pB.get(), j, 1);
        if (r > 0)
            r = Y_PutBitmapRowCompressed(pBitmap, nullptr, pB.get(), i, 1);
        if (r > 0)
            r = Y_PutBitmapRowCompressed(pBitmap, nullptr, pA.get(), j, 1);
        // A result of 0 is a failure as well, reported as lack of memory.
        if (r <= 0)
            return r < 0 ? r : YX_ERR_NO_MEMORY;
        nStatus = progress.Step();
        if (nStatus != YX_OK)
            break;
    }
    return nStatus;
}

int FlipPlainRows(struct_YORL_Bitmap *pBitmap, Progress &progress) {
    // Both buffers are made before the lock is taken, so the early returns have nothing to unlock.
    const uint32_t nBytes = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    std::unique_ptr<uint8_t[]> pA(new (std::nothrow) uint8_t[nBytes]);
    if (!pA)
        return YX_ERR_NO_MEMORY;
    std::unique_ptr<uint8_t[]> pB(new (std::nothrow) uint8_t[nBytes]);
    if (!pB)
        return YX_ERR_NO_MEMORY;
    const int nLock = Y_LockBitmap(pBitmap);
    int nStatus = YX_OK;
    for (int j = 0, i = pBitmap->nHeight - 1; j < i; ++j, --i) {
        uint8_t *pRowJ = StoredRowPtr(pBitmap, j);
        uint8_t *pRowI = StoredRowPtr(pBitmap, i);
        // Rows with a direct address are swapped through one buffer. If either has none, both rows
        // go through the row calls.
        if (pRowJ && pRowI) {
            std::memcpy(pA.get(), pRowJ, nBytes);
            std::memcpy(pRowJ, pRowI, nBytes);
            std::memcpy(pRowI, pA.get(), nBytes);
        } else {
            // Needs both buffers: the two reads must come before the first write, or one row would
            // be lost.
            Y_GetBitmapRow(pBitmap, pA.get(), j, nBytes);
            Y_GetBitmapRow(pBitmap, pB.get(), i, nBytes);
            Y_PutBitmapRow(pBitmap, pA.get(), i, nBytes);
            Y_PutBitmapRow(pBitmap, pB.get(), j, nBytes);
        }
        nStatus = progress.Step();
        // Leaves the loop and not the function, so that the bitmap is still unlocked. Rows
        // exchanged so far stay exchanged.
        if (nStatus != YX_OK)
            break;
    }
    Y_UnlockBitmap(pBitmap, nLock);
    return nStatus;
}

} // namespace

YX_API int Y_IntFlipBitmap(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    // One step per pair of rows. A negative height is raised to 0 before the unsigned conversion
    // would make it huge.
    Progress progress(static_cast<uint32_t>(std::max(pBitmap->nHeight / 2, 0)));
    int nStatus = progress.Start();
    if (nStatus != YX_OK)
        return nStatus;
    if (pBitmap->uFlags & BITMAP_COMPRESSED)
        nStatus = FlipCompressedRows(pBitmap, progress);
    else
        nStatus = FlipPlainRows(pBitmap, progress);
    // The region follows only once every row has been exchanged, through a hook that may be
    // absent.
    if (nStatus == YX_OK && DisTable().pfnFlipRgn)
        nStatus = DisTable().pfnFlipRgn(pBitmap);
    return nStatus;
} YX_CATCH(-1)

YX_API int Y_IntReverseBitmap(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    const uint32_t nBytes = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    std::unique_ptr<uint8_t[]> pRow(new (std::nothrow) uint8_t[nBytes + 1]);
    if (!pRow)
        return YX_ERR_NO_MEMORY;
    const bool bCompressed = (pBitmap->uFlags & BITMAP_COMPRESSED) != 0;
    const int nLock = Y_LockBitmap(pBitmap);
    Progress progress(static_cast<uint32_t>(std::max(pBitmap->nHeight, 0)));
    int nStatus = progress.Start();
    // A failed start skips the loop but still reaches the unlock below.
    for (int y = 0; nStatus == YX_OK && y < pBitmap->nHeight; ++y) {
        if (bCompressed) {
            nStatus = MirrorStoredRow(pBitmap, y);
            if (nStatus != YX_OK)
                break;
        } else if (uint8_t *pStored = StoredRowPtr(pBitmap, y)) {
            // Mirrored directly in the bitmap's storage, so nothing has to be put back.
            Y_MirrorLine(pStored, pBitmap->nWidth, pBitmap->nBitsPerPixel);
        } else {
            Y_GetBitmapRow(pBitmap, pRow.get(), y, nBytes);
            Y_MirrorLine(pRow.get(), pBitmap->nWidth, pBitmap->nBitsPerPixel);
            Y_PutBitmapRow(pBitmap, pRow.get(), y, nBytes);
        }
        nStatus = progress.Step();
    }
    // Done only after all rows succeeded, and still under the lock.
    if (nStatus == YX_OK && DisTable().pfnMirrorRgn)
        nStatus = DisTable().pfnMirrorRgn(pBitmap);
    Y_UnlockBitmap(pBitmap, nLock);
    return nStatus;
} YX_CATCH(-1)

YX_API int Y_FlipBitmap(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap)
        return YX_ERR_BITMAP;
    // In the first four perspectives stored rows are rows of the view. In the other four they are
    // its columns, so turning the view upside down means reversing each stored row.
    switch (pBitmap->nViewPerspective) {
    case TOP_LEFT:
    case TOP_RIGHT:
    case BOTTOM_LEFT:
    case BOTTOM_RIGHT: return Y_IntFlipBitmap(pBitmap);
    case RIGHT_TOP:
    case LEFT_TOP:
    case RIGHT_BOTTOM:
    case LEFT_BOTTOM: return Y_IntReverseBitmap(pBitmap);
    // An unknown perspective is refused here, while Y_ReverseBitmap treats it as the plain row
    // layout.
    default: return YX_ERR_PARAMETER;
    }
} YX_CATCH(-1)

YX_API int Y_ReverseBitmap(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap)
        return YX_ERR_BITMAP;
    // The opposite pairing to Y_FlipBitmap: where stored rows are columns of the view, left and
    // right are exchanged by swapping whole rows.
    switch (pBitmap->nViewPerspective) {
    case RIGHT_TOP:
    case LEFT_TOP:
    case RIGHT_BOTTOM:
    case LEFT_BOTTOM: return Y_IntFlipBitmap(pBitmap);
    default: return Y_IntReverseBitmap(pBitmap);
    }
} YX_CATCH(-1)

namespace {
// Gives the perspective with one view axis turned round. Applying it twice with the same flag
// returns the first code: TOP_LEFT becomes BOTTOM_LEFT, then TOP_LEFT again. Unknown codes pass
// through.
int CounterpartCode(int nCode, bool bTopBottom) {
    switch (nCode) {
    case TOP_LEFT: return bTopBottom ? BOTTOM_LEFT : TOP_RIGHT;
    case TOP_RIGHT: return bTopBottom ? BOTTOM_RIGHT : TOP_LEFT;
    case BOTTOM_LEFT: return bTopBottom ? TOP_LEFT : BOTTOM_RIGHT;
    case BOTTOM_RIGHT: return bTopBottom ? TOP_RIGHT : BOTTOM_LEFT;
    case RIGHT_TOP: return bTopBottom ? RIGHT_BOTTOM : LEFT_TOP;
    case LEFT_TOP: return bTopBottom ? LEFT_BOTTOM : RIGHT_TOP;
    case RIGHT_BOTTOM: return bTopBottom ? RIGHT_TOP : LEFT_BOTTOM;
    case LEFT_BOTTOM: return bTopBottom ? LEFT_TOP : RIGHT_BOTTOM;
    default: return nCode;
    }
}
} // namespace

YX_API int Y_FlipBitmapViewPerspective(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    // Only the code changes; no pixel or region is moved, so the cost doesn't depend on the
    // bitmap's size.
    pBitmap->nViewPerspective = CounterpartCode(pBitmap->nViewPerspective, true);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ReverseBitmapViewPerspective(struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    pBitmap->nViewPerspective = CounterpartCode(pBitmap->nViewPerspective, false);
    return YX_OK;
} YX_CATCH(-1)
