// Window-level lookup tables of gray bitmaps, shared by the Raster object
// and the main control.
#include "levels.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <vector>

namespace yxcom {

bool GrayOrder(const struct_YORL_Bitmap *b) { return b && b->nOrder == ORDER_GRAY; }

int LevelTableLength(const struct_YORL_Bitmap *b, int *status) {
    *status = 1;
    if (!GrayOrder(b)) {
        *status = -16;
        return 0;
    }
    const int high = b->nDataHighBit < 0 ? b->nBitsPerPixel - 1 : b->nDataHighBit;
    const int low = std::max(b->nDataLowBit, 0);
    // Both ends count: bits 0 to 11 give 12 and a length of 4096. The upper bound of 24 also keeps
    // the shift within an int.
    const int n = high - low + 1;
    // a table of more than 2^24 entries is no window level a bitmap carries
    if (n < 1 || n > 24) {
        *status = -13;
        return 0;
    }
    return 1 << n;
}

int LevelTableEntry(const struct_YORL_Bitmap *b, long i, int n, COLORREF *c) {
    if (i < 0 || i >= n || n < 1) return -13;
    if (b->pLUT) {
        if (i >= b->nLUTLength) return -13;
        const RGBQUAD &q = b->pLUT[i];
        *c = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        return 1;
    }
    // Widened to 64 bits because i * 255 can pass 2^31 in the longest tables. Entry 2048 of 4096
    // gives 2048 * 255 / 4095 = 127, so 0x7F7F7F.
    const uint32_t g = n > 1 ? static_cast<uint32_t>(static_cast<int64_t>(i) * 255 / (n - 1)) & 0xFF : 0;
    *c = g * 0x010101u;
    return 1;
}

int PutLevelTableEntry(struct_YORL_Bitmap *b, long i, int n, COLORREF c) {
    if (i < 0 || i >= n || n < 1) return -13;
    if (!b->pLUT) {
        // the kernel frees a bitmap's table with its own allocator
        auto *t = static_cast<RGBQUAD *>(Y_OsAlloc(static_cast<uint32_t>(n) * sizeof(RGBQUAD)));
        if (!t) return -1;
        // Up to 256 entries the ramp is scaled; above that a level fills a run. With 4096 entries
        // repeat is 16, so entries 0 to 15 are 0 and 4080 to 4095 are 255.
        const int repeat = n > 256 ? n / 256 : 1;
        for (int k = 0; k < n; ++k) {
            const BYTE g = n <= 256 ? static_cast<BYTE>(n > 1 ? k * 255 / (n - 1) : 0) : static_cast<BYTE>(k / repeat);
            t[k] = RGBQUAD{g, g, g, 0};
        }
        b->pLUT = t;
        b->nLUTLength = n;
        // With the flag clear, ReworkLevelTable takes the old range from the data bits, the same
        // pair LevelTableLength sizes the table by.
        b->uFlags &= ~BITMAP_USELUT;
    }
    if (i >= b->nLUTLength) return -13;
    b->pLUT[i] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    return 1;
}

int ReworkLevelTable(struct_YORL_Bitmap *bm, int a, int b, bool *changed) {
    *changed = false;
    if (!GrayOrder(bm)) return 1;
    const int bpp = bm->nBitsPerPixel;
    const bool grayPair = (bm->uFlags & BITMAP_USELUT) != 0;
    int oldLow = grayPair ? bm->nLowBit : bm->nDataLowBit, oldHigh = grayPair ? bm->nHighBit : bm->nDataHighBit;
    if (oldLow < 0) oldLow = 0;
    if (oldHigh < 0) oldHigh = bpp - 1;
    const int na = a < 0 ? 0 : a, nb = b < 0 ? bpp - 1 : b;
    // An inverted or unchanged range counts as success with *changed left false.
    if (nb < na || (na == oldLow && nb == oldHigh)) return 1;
    int status;
    if (!bm->pLUT || bm->nLUTLength <= 0) {
        status = Y_WindowLevel(bm, a, b, nullptr, 0, 0);
    } else {
        const int bits = nb - na + 1, oldBits = oldHigh - oldLow + 1;
        // The limits keep the shifts below within 32 bits and the new table at 2^24 entries or
        // fewer.
        if (bits > 24 || oldBits > 30 || oldBits < 1) return -13;
        std::vector<RGBQUAD> table;
        try {
            table.resize(size_t{1} << bits);
        } catch (...) {
            return 1; // nothing happens without the room for the new table
        }
        const uint32_t oldMask = (uint32_t{1} << oldBits) - 1;
        const uint32_t oldLength = static_cast<uint32_t>(bm->nLUTLength);
        for (uint32_t i = 0; i < table.size(); ++i) {
            // A new index counts from bit na, an old one from bit oldLow, so the difference is the
            // shift. Widening 4-11 to 0-11 reads new entry 4095 from old 4095 >> 4 = 255;
            // narrowing to 6-11 reads entry 3 from 3 << 2 = 12.
            uint32_t at = na < oldLow ? i >> (oldLow - na) : na > oldLow ? i << (na - oldLow) : i;
            // Indexes above the old range wrap around to its start.
            at &= oldMask;
            // a table shorter than its bits call for is read no further than it goes
            table[i] = bm->pLUT[std::min(at, oldLength - 1)];
        }
        status = Y_WindowLevel(bm, a, b, table.data(), static_cast<uint32_t>(table.size()), 0);
    }
    *changed = true;
    return status;
}

bool StoredMinMaxCounts(const struct_YORL_Bitmap *bm) {
    if (!GrayOrder(bm)) return false;
    int n = 0, shift = 0;
    uint32_t mask = 0;
    Y_GetGrayParams(bm->nBitsPerPixel, bm->nBitsPerPixel, bm->nLowBit, bm->nHighBit, &n, &mask, &shift);
    // A minimum of 0 paired with 0 or with the full mask is treated as not computed; 0 to 3000
    // under a mask of 4095 counts.
    return !(bm->nMinVal == 0 && (bm->nMaxVal == 0 || static_cast<uint32_t>(bm->nMaxVal) == mask));
}

} // namespace yxcom
