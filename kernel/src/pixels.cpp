// Single pixels as colour values, and filling or clearing a bitmap inside
// its region.
#include "kernel_internal.h"
#include "progress.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace yx::kernel;

namespace {

constexpr uint32_t kNoColour = 0x80000000u;

inline bool IsPaletteIndexColour(uint32_t c) { return (c & 0xFF000000u) == 0x01000000u; }
inline bool IsGrayLevelColour(uint32_t c) { return (c & 0xFF000000u) == 0x04000000u; }
inline bool LutInUse(const struct_YORL_Bitmap *p) { return p->pLUT && (p->uFlags & BITMAP_USELUT); }
inline bool IsGrayBitmap(const struct_YORL_Bitmap *p) {
    return (p->nBitsPerPixel == 12 || p->nBitsPerPixel == 16) && p->nOrder == ORDER_GRAY;
}

// A gray-level colour stands for (h, h, h) where no gray value can take it.
uint32_t ApplyGrayLevelRule(const struct_YORL_Bitmap *p, uint32_t c) {
    if (IsGrayLevelColour(c) && (!IsGrayBitmap(p) || LutInUse(p))) {
        const uint32_t h = (c >> 8) & 0xFF;
        return RGB(h, h, h);
    }
    return c;
}

inline uint32_t RgbGray(uint32_t c) { return GrayLevel(GetRValue(c), GetGValue(c), GetBValue(c)); }

struct Window {
    int n;
    uint32_t mask;
    int shift;
};
// A window that keeps no bit (or more than the pixel holds) keeps none.
Window PixelWindow(const struct_YORL_Bitmap *p, int nCap) {
    const yx::kernel::GrayWindow g = GetGrayWindow(p->nBitsPerPixel, nCap, p->nLowBit, p->nHighBit);
    if (!g.Valid() || g.nBits > 16 || g.nShift + g.nBits > 16)
        return Window{0, 0, 0};
    return Window{g.nBits, g.uMask, g.nShift};
}

int NearestLutEntry(const struct_YORL_Bitmap *p, uint32_t c, int nMax) {
    const int n = std::min(p->nLUTLength, nMax);
    const int i = Y_FindPaletteIndex(p->pLUT, n, GetRValue(c), GetGValue(c), GetBValue(c));
    return i < 0 ? 0 : i;
}

// Index of a colour in a 1-8-bit bitmap's palette.
uint32_t PaletteIndexOf(const struct_YORL_Bitmap *p, uint32_t c, bool bSystemMatch) {
    const uint32_t mask = (1u << p->nBitsPerPixel) - 1;
    if (IsPaletteIndexColour(c))
        return c & mask;
    if (bSystemMatch) {
        const UINT i = p->hPalette ? GetNearestPaletteIndex(p->hPalette, c & 0xFFFFFF) : 0;
        return i == CLR_INVALID ? 0 : (i & mask);
    }
    RGBQUAD pal[256] = {};
    const uint32_t n = static_cast<uint32_t>(std::clamp(p->nColors, 0, 256));
    const uint32_t got = (p->hPalette && n) ? static_cast<uint32_t>(Y_GetPaletteEntries(p->hPalette, 0, n, pal)) : 0;
    const int i = Y_FindPaletteIndex(pal, static_cast<int>(got), GetRValue(c), GetGValue(c), GetBValue(c));
    return i < 0 ? 0 : (static_cast<uint32_t>(i) & mask);
}

void WriteBits(uint8_t *pBytes, int nBitOffset, int nBits, uint32_t v) {
    // Up to two bytes, most significant bit first.
    uint32_t word = static_cast<uint32_t>(pBytes[0]) << 8 | pBytes[1];
    const int sh = 16 - nBitOffset - nBits;
    const uint32_t mask = ((1u << nBits) - 1) << sh;
    word = (word & ~mask) | ((v << sh) & mask);
    pBytes[0] = static_cast<uint8_t>(word >> 8);
    pBytes[1] = static_cast<uint8_t>(word);
}

inline void Put12(uint8_t *pPair, bool bOdd, uint32_t v) {
    v &= 0xFFF;
    if (bOdd) {
        pPair[1] = static_cast<uint8_t>((pPair[1] & 0x0F) | (v & 0x0F) << 4);
        pPair[2] = static_cast<uint8_t>(v >> 4);
    } else {
        pPair[0] = static_cast<uint8_t>(v);
        pPair[1] = static_cast<uint8_t>((pPair[1] & 0xF0) | (v >> 8));
    }
}

inline uint32_t Pack555(const struct_YORL_Bitmap *p, uint32_t c) {
    const uint32_t r = GetRValue(c) >> 3, g = GetGValue(c) >> 3, b = GetBValue(c) >> 3;
    return p->nOrder == ORDER_BGR ? (r << 10 | g << 5 | b) : (b << 10 | g << 5 | r);
}

inline void PutChannels8(const struct_YORL_Bitmap *p, uint8_t *q, uint32_t c) {
    if (p->nOrder == ORDER_BGR) {
        q[0] = GetBValue(c), q[1] = GetGValue(c), q[2] = GetRValue(c);
    } else {
        q[0] = GetRValue(c), q[1] = GetGValue(c), q[2] = GetBValue(c);
    }
}

inline void PutChannels16(const struct_YORL_Bitmap *p, uint8_t *q, uint32_t c) {
    uint32_t ch[3] = {GetRValue(c) * 257u, GetGValue(c) * 257u, GetBValue(c) * 257u};
    if (p->nOrder == ORDER_BGR)
        std::swap(ch[0], ch[2]);
    for (int i = 0; i < 3; ++i) {
        q[2 * i] = static_cast<uint8_t>(ch[i]);
        q[2 * i + 1] = static_cast<uint8_t>(ch[i] >> 8);
    }
}

// Bytes that hold the pixel of column c, and their count.
uint32_t PixelBytes(const struct_YORL_Bitmap *p, int c) {
    const int bits = p->nBitsPerPixel;
    if (bits < 8)
        return ((static_cast<int64_t>(c) * bits) % 8 + bits > 8) ? 2 : 1;
    if (bits == 12)
        return 2;
    return static_cast<uint32_t>(bits / 8);
}

} // namespace

namespace yx::kernel {

void FillRowColor(struct_YORL_Bitmap *pBitmap, uint32_t crColor, uint8_t *pBuffer, uint32_t uCount) {
    const int bits = pBitmap->nBitsPerPixel;
    const uint32_t c = ApplyGrayLevelRule(pBitmap, crColor);
    switch (bits) {
    case 1:
    case 2:
    case 4:
    case 8: {
        const uint32_t idx = PaletteIndexOf(pBitmap, c, true);
        if (bits == 1)
            std::memset(pBuffer, idx ? 0xFF : 0x00, (uCount + 7) / 8);
        else if (bits == 2)
            std::memset(pBuffer, static_cast<int>(idx * 0x55), (uCount + 3) / 4);
        else if (bits == 4)
            std::memset(pBuffer, static_cast<int>(idx * 0x11), (uCount + 1) / 2);
        else
            std::memset(pBuffer, static_cast<int>(idx), uCount);
        return;
    }
    case 3:
    case 5:
    case 6:
    case 7: {
        const uint32_t idx = PaletteIndexOf(pBitmap, c, true);
        const size_t bytes = (static_cast<size_t>(uCount) * bits + 7) / 8;
        std::memset(pBuffer, 0, bytes);
        for (uint32_t x = 0; x < uCount; ++x) {
            const uint64_t pos = static_cast<uint64_t>(x) * bits;
            uint8_t tmp[2] = {pBuffer[pos >> 3], (pos >> 3) + 1 < bytes ? pBuffer[(pos >> 3) + 1] : uint8_t(0)};
            WriteBits(tmp, static_cast<int>(pos & 7), bits, idx);
            pBuffer[pos >> 3] = tmp[0];
            if ((pos >> 3) + 1 < bytes)
                pBuffer[(pos >> 3) + 1] = tmp[1];
        }
        return;
    }
    case 12: {
        const Window w = PixelWindow(pBitmap, 12);
        uint32_t v;
        if (IsPaletteIndexColour(c))
            v = (c & 0xFFF) >> (12 - w.n);
        else if (IsGrayLevelColour(c))
            v = (c & 0xFFFF) >> (16 - w.n);
        else if (LutInUse(pBitmap))
            v = static_cast<uint32_t>(NearestLutEntry(pBitmap, c, 1 << 12));
        else
            v = (RgbGray(c) * 257) >> (16 - w.n);
        v <<= w.shift;
        for (uint32_t x = 0; x < uCount; ++x)
            Put12(pBuffer + (x >> 1) * 3, x & 1, v);
        return;
    }
    case 16: {
        uint32_t v;
        if (pBitmap->nOrder == ORDER_GRAY) {
            const Window w = PixelWindow(pBitmap, 16);
            if (IsPaletteIndexColour(c) || IsGrayLevelColour(c))
                v = ((c & 0xFFFF) >> (16 - w.n)) << w.shift;
            else if (LutInUse(pBitmap))
                v = static_cast<uint32_t>(NearestLutEntry(pBitmap, c, 65535)) << w.shift;
            else
                v = ((RgbGray(c) * 257) >> (16 - w.n)) << w.shift;
        } else {
            v = Pack555(pBitmap, c);
        }
        for (uint32_t x = 0; x < uCount; ++x) {
            pBuffer[2 * x] = static_cast<uint8_t>(v);
            pBuffer[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
        return;
    }
    case 24:
    case 32: {
        const int step = bits / 8;
        for (uint32_t x = 0; x < uCount; ++x) {
            PutChannels8(pBitmap, pBuffer + x * step, c);
            if (step == 4)
                pBuffer[x * 4 + 3] = 0;
        }
        return;
    }
    case 48:
    case 64: {
        const int step = bits / 8;
        for (uint32_t x = 0; x < uCount; ++x) {
            PutChannels16(pBitmap, pBuffer + x * step, c);
            if (step == 8)
                pBuffer[x * 8 + 6] = pBuffer[x * 8 + 7] = 0;
        }
        return;
    }
    default: return;
    }
}

} // namespace yx::kernel

YX_API uint32_t Y_GetPixelColor(struct_YORL_Bitmap *pBitmap, int nRow, int nCol) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED) || nRow < 0 || nRow >= pBitmap->nHeight || nCol < 0 ||
        nCol >= pBitmap->nWidth)
        return kNoColour;
    const int bits = pBitmap->nBitsPerPixel;
    uint8_t q[8] = {};
    const int lock = Y_LockBitmap(pBitmap);
    const int got = Y_GetBitmapRowCol(pBitmap, q, nRow, nCol, PixelBytes(pBitmap, nCol));
    Y_UnlockBitmap(pBitmap, lock);
    if (got < 0)
        return kNoColour;
    const bool bgr = pBitmap->nOrder == ORDER_BGR;
    if (bits <= 8) {
        const int off = static_cast<int>((static_cast<int64_t>(nCol) * bits) % 8);
        const uint32_t word = static_cast<uint32_t>(q[0]) << 8 | q[1];
        const uint32_t idx = bits == 8 ? q[0] : (word >> (16 - off - bits)) & ((1u << bits) - 1);
        RGBQUAD e = {};
        if (!pBitmap->hPalette || static_cast<int>(idx) >= pBitmap->nColors ||
            Y_GetPaletteEntries(pBitmap->hPalette, idx, 1, &e) < 1)
            return RGB(0, 0, 0);
        return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
    }
    if (IsGrayBitmap(pBitmap) || bits == 12) {
        uint32_t raw = static_cast<uint32_t>(q[0] | q[1] << 8);
        if (bits == 12)
            raw = (nCol & 1) ? raw >> 4 : raw & 0xFFF;
        const Window w = PixelWindow(pBitmap, bits);
        const uint32_t v = (raw >> w.shift) & w.mask;
        if (LutInUse(pBitmap)) {
            if (static_cast<int64_t>(v) >= pBitmap->nLUTLength)
                return RGB(0, 0, 0);
            const RGBQUAD &e = pBitmap->pLUT[v];
            return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
        }
        uint32_t level = v;
        if (w.mask == 0)
            level = 0;
        else if (w.mask < 65535)
            level = v * 65535 / w.mask;
        return 0x04000000u + level;
    }
    if (bits == 16) {
        const uint32_t v = q[0] | q[1] << 8;
        uint32_t hi = (v >> 10) & 31, mid = (v >> 5) & 31, lo = v & 31;
        hi = hi << 3 | hi >> 2, mid = mid << 3 | mid >> 2, lo = lo << 3 | lo >> 2;
        return bgr ? RGB(hi, mid, lo) : RGB(lo, mid, hi);
    }
    if (bits == 24 || bits == 32)
        return bgr ? RGB(q[2], q[1], q[0]) : RGB(q[0], q[1], q[2]);
    return bgr ? RGB(q[5], q[3], q[1]) : RGB(q[1], q[3], q[5]);
} YX_CATCH(0)

YX_API int Y_PutPixelColor(struct_YORL_Bitmap *pBitmap, int nRow, int nCol, uint32_t crColor) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    const YorlDispatchTable &table = DisTable();
    if (table.pfnIsPtInBitmapRgn && !table.pfnIsPtInBitmapRgn(pBitmap, nRow, nCol))
        return YX_ERR_RANGE;
    // The point test of a region stays inside the bitmap; check it anyway so
    // no write can land outside the rows.
    if (nRow < 0 || nRow >= pBitmap->nHeight || nCol < 0 || nCol >= pBitmap->nWidth)
        return YX_ERR_RANGE;

    const int bits = pBitmap->nBitsPerPixel;
    const uint32_t c = ApplyGrayLevelRule(pBitmap, crColor);
    uint8_t q[8] = {};
    uint32_t n = PixelBytes(pBitmap, nCol);
    int col = nCol;
    const int lock = Y_LockBitmap(pBitmap);
    int status = YX_OK;
    if (bits < 8) {
        Y_GetBitmapRowCol(pBitmap, q, nRow, nCol, n);
        const int off = static_cast<int>((static_cast<int64_t>(nCol) * bits) % 8);
        WriteBits(q, off, bits, PaletteIndexOf(pBitmap, c, false));
    } else if (bits == 8) {
        q[0] = static_cast<uint8_t>(PaletteIndexOf(pBitmap, c, false));
    } else if (bits == 12 || IsGrayBitmap(pBitmap)) {
        const Window w = PixelWindow(pBitmap, 16);
        uint32_t v;
        if (LutInUse(pBitmap)) {
            v = IsPaletteIndexColour(c) ? (c & 0xFFFF) : static_cast<uint32_t>(NearestLutEntry(pBitmap, c, 65535));
        } else {
            uint32_t level;
            if (IsGrayLevelColour(c))
                level = c & 0xFFFF;
            else if (IsPaletteIndexColour(c))
                level = w.mask ? static_cast<uint32_t>((static_cast<uint64_t>(c & 0xFFFF) & w.mask) * 65535 / w.mask)
                               : 0;
            else
                level = RgbGray(c) * 257;
            if (bits == 16 && w.n >= 16)
                v = level;
            else
                v = static_cast<uint32_t>((static_cast<uint64_t>(w.mask) * level + 65534) / 65535);
        }
        v <<= w.shift;
        if (bits == 12) {
            // The whole pair: the other pixel of it stays.
            col = nCol & ~1;
            n = 3;
            Y_GetBitmapRowCol(pBitmap, q, nRow, col, n);
            Put12(q, nCol & 1, v);
        } else {
            q[0] = static_cast<uint8_t>(v);
            q[1] = static_cast<uint8_t>(v >> 8);
        }
    } else if (bits == 16) {
        const uint32_t v = Pack555(pBitmap, c);
        q[0] = static_cast<uint8_t>(v);
        q[1] = static_cast<uint8_t>(v >> 8);
    } else if (bits == 24 || bits == 32) {
        PutChannels8(pBitmap, q, c);
        n = 3; // the fourth byte is kept
    } else {
        PutChannels16(pBitmap, q, c);
        n = 6;
    }
    const int put = Y_PutBitmapRowCol(pBitmap, q, nRow, col, n);
    if (put < 0)
        status = put;
    Y_UnlockBitmap(pBitmap, lock);
    return status;
} YX_CATCH(-1)

namespace {

// Fill and clear: one row made once, written into every row's segments.
int FillOrClear(struct_YORL_Bitmap *pBitmap, bool bFill, uint32_t crColor) {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    RECT rc = {0, 0, pBitmap->nWidth, pBitmap->nHeight};
    int status = RgnServiceBounds(pBitmap, nullptr, &rc);
    if (status != YX_OK)
        return status;
    uint32_t uMax = 0;
    status = RgnServiceSegmentsMax(pBitmap, &uMax);
    if (status != YX_OK)
        return status;
    if (uMax == 0 && bFill)
        return YX_OK;
    const size_t rowBytes = static_cast<size_t>(std::max(pBitmap->nBytesPerLine, 1));
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    std::unique_ptr<int32_t[]> segs(new (std::nothrow) int32_t[std::max<uint32_t>(uMax, 2)]);
    if (!row || !segs)
        return YX_ERR_NO_MEMORY;
    const int lock = Y_LockBitmap(pBitmap);
    if (bFill) {
        std::memset(row.get(), 0, rowBytes);
        FillRowColor(pBitmap, crColor, row.get(), static_cast<uint32_t>(pBitmap->nWidth));
    } else {
        std::memset(row.get(), 0, rowBytes);
    }
    const int top = std::max<int>(rc.top, 0);
    const int bottom = std::min<int>(rc.bottom, pBitmap->nHeight);
    const bool perRow = (pBitmap->uFlags & BITMAP_INFILE) != 0;
    Progress progress(static_cast<uint32_t>(std::max(bottom - top, 1)));
    int result = progress.Start();
    for (int y = top; result == YX_OK && y < bottom; ++y) {
        uint32_t count = 0;
        status = RgnServiceSegments(pBitmap, y, segs.get(), &count);
        if (status == YX_OK && count) {
            count = std::min(count, std::max<uint32_t>(uMax, 2)) & ~1u;
            for (uint32_t i = 0; i < count; ++i)
                segs[i] = std::clamp(segs[i], 0, pBitmap->nWidth);
            Y_PutBitmapRowSegments(pBitmap, row.get(), y, 0, segs.get(), count, 0);
        }
        if (perRow)
            result = progress.Step();
    }
    if (result == YX_OK && !perRow)
        result = progress.Report(100);
    Y_UnlockBitmap(pBitmap, lock);
    return result;
}

} // namespace

YX_API int Y_FillBitmap(struct_YORL_Bitmap *pBitmap, uint32_t crColor) try {
    return FillOrClear(pBitmap, true, crColor);
} YX_CATCH(-1)

YX_API int Y_ClearBitmap(struct_YORL_Bitmap *pBitmap) try { return FillOrClear(pBitmap, false, 0); } YX_CATCH(-1)
