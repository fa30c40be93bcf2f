// Regions selected by colour: one colour, an RGB box, an HSV box, and the
// 4-connected area of similar colour around a seed (magic wand).
#include "region_internal.h"
#include "region_color_rows.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace yx::disp {
namespace {

bool HasData(const struct_YORL_Bitmap *b) { return b && (b->uFlags & BITMAP_ALLOCATED); }

// A pixel test on B, G, R bytes.
struct Selector {
    // Colour reads lo alone. Range and Hsv read both ends, and both ends count as inside.
    enum Kind { Colour, Range, Hsv } kind;
    uint8_t lo[3], hi[3]; // R, G, B for Colour/Range; H, S, V for Hsv
    bool Member(int R, int G, int B) const {
        switch (kind) {
        case Colour: return R == lo[0] && G == lo[1] && B == lo[2];
        case Range:
            return R >= lo[0] && R <= hi[0] && G >= lo[1] && G <= hi[1] && B >= lo[2] && B <= hi[2];
        default: {
            const uint32_t v = RgbToHsv(R, G, B);
            const int H = v & 0xFF, S = (v >> 8) & 0xFF, V = (v >> 16) & 0xFF;
            // Saturation and value are plain ranges, so a lower bound above the upper one matches
            // nothing.
            if (S < lo[1] || S > hi[1] || V < lo[2] || V > hi[2]) return false;
            // Hue is a circle, so a lower bound above the upper one wraps through zero: 240 to 16
            // takes hues 240 to 255 and 0 to 16.
            return hi[0] >= lo[0] ? (H >= lo[0] && H <= hi[0]) : (H >= lo[0] || H <= hi[0]);
        }
        }
    }
};

// Reads pixel x of a packed row of 1 to 8 bits per pixel, leftmost pixel in the highest bits. With
// 4 bits and x = 3, bit is 12, the word is row[1] << 8, and the shift by 8 leaves the low half of
// byte 1. The second byte is read only when a pixel crosses a byte boundary.
inline uint32_t PixelValue(const uint8_t *row, int x, int bits) {
    const uint64_t bit = static_cast<uint64_t>(x) * bits;
    const uint32_t word = static_cast<uint32_t>(row[bit / 8]) << 8 | (bit % 8 + bits > 8 ? row[bit / 8 + 1] : 0);
    return (word >> (16 - bit % 8 - bits)) & ((1u << bits) - 1);
}

// Scans every row, appending runs of member pixels; member(row, x) decides.
template <class RowFn>
int ScanRows(struct_YORL_Bitmap *b, RowFn &&rowMembers, YorlRgn **ppOut) {
    // Regions built here are in the bitmap's own rows and columns, starting at 0, 0.
    RowWriter w;
    int st = w.Start(RECT{0, 0, b->nWidth, b->nHeight});
    std::vector<uint8_t> member(static_cast<size_t>(std::max(b->nWidth, 0)));
    for (int y = 0; st == kOk && y < b->nHeight; ++y) {
        // The callback fills one byte per pixel, 0 or 1, and any status other than kOk from it
        // ends the scan and is returned.
        st = rowMembers(y, member.data());
        if (st != kOk) break;
        const uint8_t *m = member.data();
        const int W = b->nWidth;
        int x = 0;
        while (x < W) {
            // The search looks for the value 1 exactly, so a callback that marked members with
            // another non-zero value would have its runs missed. Marks 0 1 1 0 1 give the runs 1
            // to 3 and 4 to 5, with the end column excluded.
            const void *on = std::memchr(m + x, 1, static_cast<size_t>(W - x));
            if (!on) break;
            const int s = static_cast<int>(static_cast<const uint8_t *>(on) - m);
            x = s + 1;
            while (x < W && m[x]) ++x;
            w.Add(s, x);
        }
        // Rows without members are finished too, which keeps the writer's row in step with y.
        st = w.FinishRow();
    }
    return st == kOk ? w.Finish(ppOut) : st;
}

// Picks one of three ways to test pixels, by depth and order, then hands the region to RgnAttach.
// With byIndex set, bitmaps of up to 8 bits select the pixels equal to index and do not consult
// sel; deeper bitmaps ignore both byIndex and index.
int SelectRegion(struct_YORL_Bitmap *b, const Selector &sel, bool byIndex, int index, int mode) {
    if (!HasData(b)) return kNoBitmap;
    const int bits = b->nBitsPerPixel;
    YorlRgn *r = nullptr;
    int st;
    if (bits <= 8) {
        uint8_t table[256] = {};
        bool any = false;
        if (byIndex) {
            // An index out of range, such as the -1 for a colour not in the palette, leaves the
            // table empty and so selects nothing.
            if (index >= 0 && index < 256) table[index] = 1, any = true;
        } else {
            RGBQUAD pal[256] = {};
            const int n = std::clamp(b->nColors, 0, 256);
            Y_GetBitmapColors(b, 0, n, pal);
            // Each palette entry is tested once, so a pixel costs only a table lookup. Entries
            // with equal colours are all marked, and values from n up stay unselected.
            for (int i = 0; i < n; ++i) {
                table[i] = sel.Member(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue);
                any = any || table[i];
            }
        }
        // With nothing to find, the pixels are not read. The empty region still goes through
        // RgnAttach, because mode decides what it does: Y_RGN_SET selects nothing, while Y_RGN_OR
        // keeps the present selection.
        if (!any) {
            RowWriter w;
            st = w.Start(RECT{0, 0, 0, 0});
            if (st == kOk) st = w.Finish(&r);
        } else {
            std::vector<uint8_t> row;
            try {
                // Allocated before the bitmap is locked, so the early return has no lock to undo.
                row.resize(static_cast<size_t>(b->nBytesPerLine) + 2);
            } catch (...) {
                return kNoMemory;
            }
            const int lock = Y_LockBitmap(b);
            st = ScanRows(
                b,
                [&](int y, uint8_t *m) {
                    if (Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(b->nBytesPerLine)) < 0) return kOk;
                    for (int x = 0; x < b->nWidth; ++x) m[x] = table[PixelValue(row.data(), x, bits)];
                    return kOk;
                },
                &r);
            Y_UnlockBitmap(b, lock);
        }
    } else if ((bits == 24 || bits == 32) && b->nOrder != ORDER_GRAY) {
        // True colour as stored: no conversion; one, or a box of, colours
        // test each channel through a table.
        std::vector<uint8_t> row;
        try {
            row.resize(static_cast<size_t>(b->nBytesPerLine));
        } catch (...) {
            return kNoMemory;
        }
        const int step = bits / 8;
        const bool bgr = b->nOrder == ORDER_BGR;
        // Byte offsets of red and blue within a pixel; green is at offset 1 in both orders.
        const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
        // a channel v is inside [lo, hi] when (uint8)(v - lo) <= hi - lo; an
        // empty range (lo > hi) takes nothing
        const bool boxes = sel.kind != Selector::Hsv;
        uint8_t lo[3] = {}, span[3] = {};
        bool none = false;
        if (boxes)
            for (int c = 0; c < 3; ++c) {
                // A single colour is a box whose two ends are equal, giving a span of 0.
                const int h = sel.kind == Selector::Colour ? sel.lo[c] : sel.hi[c];
                lo[c] = sel.lo[c];
                // With lo 100 and hi 120 the span is 20: 110 gives 10 and passes, 121 gives 21 and
                // fails, and 99 wraps to 255 and fails.
                span[c] = static_cast<uint8_t>(h - sel.lo[c]);
                // Must be noted apart, because the span of an empty range wraps as well: lo 10 and
                // hi 5 would give 251 and accept nearly every value.
                none = none || h < sel.lo[c];
            }
        const int lock = Y_LockBitmap(b);
        // one block of memory is read where it lies; other kinds row by row
        const bool direct = b->pData && !(b->uFlags & (BITMAP_TILED | BITMAP_COMPRESSED | BITMAP_INFILE)) &&
                            b->uDataSize >= static_cast<uint64_t>(b->nBytesPerLine) * static_cast<uint64_t>(b->nHeight);
        st = ScanRows(
            b,
            [&](int y, uint8_t *m) {
                const uint8_t *p;
                if (direct) {
                    // The size test behind direct guarantees that nHeight rows of nBytesPerLine
                    // bytes lie within the block, so this offset stays inside it for each row
                    // scanned.
                    p = static_cast<const uint8_t *>(b->pData) + static_cast<size_t>(y) * b->nBytesPerLine;
                } else {
                    if (Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(b->nBytesPerLine)) < 0) return kOk;
                    p = row.data();
                }
                const int W = b->nWidth;
                if (none) {
                    std::memset(m, 0, static_cast<size_t>(W));
                } else if (boxes && step == 3) {
                    // stored byte order: the red channel's range at byte ri
                    const uint8_t l[3] = {lo[bgr ? 2 : 0], lo[1], lo[bgr ? 0 : 2]};
                    const uint8_t sp[3] = {span[bgr ? 2 : 0], span[1], span[bgr ? 0 : 2]};
                    MarkChannelBox24(p, W, l, sp, m);
                } else if (boxes) {
                    const uint8_t l0 = lo[0], l1 = lo[1], l2 = lo[2], s0 = span[0], s1 = span[1], s2 = span[2];
                    // Each comparison yields 0 or 1 and they are joined with &, so the mark is
                    // exactly the 0 or 1 that ScanRows needs, without a branch per channel.
                    for (int x = 0; x < W; ++x, p += step)
                        m[x] = static_cast<uint8_t>(static_cast<uint8_t>(p[ri] - l0) <= s0) &
                               static_cast<uint8_t>(static_cast<uint8_t>(p[1] - l1) <= s1) &
                               static_cast<uint8_t>(static_cast<uint8_t>(p[bi] - l2) <= s2);
                } else {
                    for (int x = 0; x < W; ++x, p += step) m[x] = sel.Member(p[ri], p[1], p[bi]);
                }
                return kOk;
            },
            &r);
        Y_UnlockBitmap(b, lock);
    } else {
        // Other depths and gray are turned into 24-bit BGR within the same buffer. It is sized for
        // the conversion and not just for the stored row, since a 16-bit pixel, for one, grows
        // from 2 bytes to 3.
        const int size = Y_CalcConvertSize(b->nWidth, bits, b->nWidth, 24);
        if (size < 0) return kNoMemory;
        std::vector<uint8_t> row;
        try {
            row.resize(static_cast<size_t>(size) + 8);
        } catch (...) {
            return kNoMemory;
        }
        const bool gray = b->nOrder == ORDER_GRAY;
        // The lookup table counts only for gray bitmaps that have BITMAP_USELUT set; otherwise the
        // conversion gets none.
        const RGBQUAD *lut = gray && (b->uFlags & BITMAP_USELUT) ? b->pLUT : nullptr;
        const uint32_t flags = gray ? (CONVERT_SRC_GRAY | CONVERT_SRC_LOWHIGH) : 0;
        const int lock = Y_LockBitmap(b);
        st = ScanRows(
            b,
            [&](int y, uint8_t *m) {
                if (Y_GetBitmapRow(b, row.data(), y, static_cast<uint32_t>(b->nBytesPerLine)) < 0) return kOk;
                const int c = Y_ConvertBufferExt(row.data(), b->nWidth, bits, 24, b->nOrder, ORDER_BGR, lut, nullptr,
                                                 flags, b->nLowBit, b->nHighBit);
                // A negative result is passed on as the scan's status, which ends the scan and is
                // returned once the bitmap is unlocked.
                if (c < 0) return c;
                const uint8_t *p = row.data();
                for (int x = 0; x < b->nWidth; ++x, p += 3) m[x] = sel.Member(p[2], p[1], p[0]);
                return kOk;
            },
            &r);
        Y_UnlockBitmap(b, lock);
    }
    if (st != kOk) return st;
    // No transform is passed, because the rows were scanned in bitmap coordinates already.
    return RgnAttach(b, nullptr, r, mode);
}

} // namespace

// For bitmaps of up to 8 bits the colour is first reduced to one palette index: only the first
// matching entry is selected, even if later entries hold the same colour.
// Y_SetBitmapRgnColorRGBRange with equal ends takes all of them.
int RgnFromColor(struct_YORL_Bitmap *b, COLORREF cr, int mode) {
    if (!HasData(b)) return kNoBitmap;
    Selector s{Selector::Colour, {GetRValue(cr), GetGValue(cr), GetBValue(cr)}, {}};
    if (b->nBitsPerPixel <= 8) {
        int index = -1;
        // A high byte of 1 is the PALETTEINDEX form of COLORREF. The index is cut to the pixel
        // depth: at 4 bits, 0x01000013 means entry 3.
        if ((cr >> 24) == 1) {
            index = static_cast<int>(cr & ((1u << b->nBitsPerPixel) - 1));
        } else {
            RGBQUAD pal[256] = {};
            const int n = std::clamp(b->nColors, 0, 256);
            Y_GetBitmapColors(b, 0, n, pal);
            for (int i = 0; i < n; ++i)
                if (s.Member(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue)) {
                    index = i;
                    break;
                }
        }
        return SelectRegion(b, s, true, index, mode);
    }
    return SelectRegion(b, s, false, 0, mode);
}

namespace {

// The colour the magic wand compares, as R, G, B bytes of a 0x00BBGGRR value.
struct WandReader {
    // The bitmap is borrowed. Which of the other fields matter depends on it: pal up to 8 bits,
    // and mask, shift and lut for gray values.
    const struct_YORL_Bitmap *b;
    RGBQUAD pal[256] = {};
    uint32_t mask = 0;
    int shift = 0;
    const RGBQUAD *lut = nullptr;
    int lutLen = 0;

    // Cuts the window out of the raw value, then looks it up or stretches it to 16 bits. With
    // shift 4 and mask 255, 0xABC becomes 0xAB, and 171 * 65535 / 255 is 0xABAB, so R and G are
    // both 0xAB.
    uint32_t Gray(uint32_t raw) const {
        const uint32_t v = (raw >> shift) & mask;
        if (lut && lutLen > 0) {
            // a table shorter than the window answers its last entry
            const RGBQUAD &e = lut[std::min<uint32_t>(v, static_cast<uint32_t>(lutLen - 1))];
            return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
        }
        // The product fits 32 bits, since mask is below 65535 there: at most 65534 * 65535. A mask
        // of 0 is handled first to avoid dividing by zero, and a full 16-bit window is used
        // unscaled.
        uint32_t level = v;
        if (mask == 0)
            level = 0;
        else if (mask < 65535)
            level = v * 65535 / mask;
        return level & 0xFFFF; // R the low byte, G the high byte, B 0
    }

    uint32_t At(const uint8_t *row, int x) const {
        const int bits = b->nBitsPerPixel;
        const bool bgr = b->nOrder == ORDER_BGR;
        if (bits <= 8) {
            const RGBQUAD &e = pal[PixelValue(row, x, bits)];
            return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
        }
        switch (bits) {
        case 12: {
            // Two pixels share three bytes. Pixel 2 starts at byte 3 and takes the low 12 bits of
            // the word; pixel 3 starts at byte 4 and takes the high 12.
            const uint8_t *p = row + static_cast<size_t>(x) * 3 / 2;
            const uint32_t word = p[0] | (static_cast<uint32_t>(p[1]) << 8);
            return Gray((x & 1) ? word >> 4 : word & 0xFFF);
        }
        case 16: {
            const uint8_t *p = row + static_cast<size_t>(x) * 2;
            const uint32_t v = p[0] | (static_cast<uint32_t>(p[1]) << 8);
            if (b->nOrder == ORDER_GRAY) return Gray(v);
            // Repeating the top bits at the bottom stretches 5 bits over the full byte range: 31
            // becomes 255 and 16 becomes 132.
            auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
            // Colour at 16 bits is read as three 5-bit channels; the top bit is ignored.
            const uint32_t lo = widen(v & 31), mid = widen((v >> 5) & 31), hi = widen((v >> 10) & 31);
            return bgr ? RGB(hi, mid, lo) : RGB(lo, mid, hi);
        }
        case 24:
        case 32: {
            const uint8_t *p = row + static_cast<size_t>(x) * (bits / 8);
            return bgr ? RGB(p[2], p[1], p[0]) : RGB(p[0], p[1], p[2]);
        }
        default: { // 48, 64: the high bytes of the first three channels
            const uint8_t *p = row + static_cast<size_t>(x) * (bits / 8);
            return bgr ? RGB(p[5], p[3], p[1]) : RGB(p[1], p[3], p[5]);
        }
        }
    }
};

} // namespace
} // namespace yx::disp

using namespace yx::disp;

YX_API int Y_SetBitmapRgnColor(struct_YORL_Bitmap *pBitmap, COLORREF crColor, int nMode) try {
    return RgnFromColor(pBitmap, crColor, nMode);
} YX_CATCH(-1)

YX_API int Y_SetBitmapRgnColorRGBRange(struct_YORL_Bitmap *pBitmap, COLORREF crLower, COLORREF crUpper, int nMode) try {
    // The bounds are compared channel by channel and not swapped, so one channel with its lower
    // bound above the upper makes the selection empty.
    Selector s{Selector::Range,
               {GetRValue(crLower), GetGValue(crLower), GetBValue(crLower)},
               {GetRValue(crUpper), GetGValue(crUpper), GetBValue(crUpper)}};
    return SelectRegion(pBitmap, s, false, 0, nMode);
} YX_CATCH(-1)

YX_API int Y_SetBitmapRgnColorHSVRange(struct_YORL_Bitmap *pBitmap, uint32_t uLower, uint32_t uUpper, int nMode) try {
    // H is the low byte, then S, then V, the same packing that Selector::Member unpacks from
    // RgbToHsv.
    Selector s{Selector::Hsv,
               {static_cast<uint8_t>(uLower), static_cast<uint8_t>(uLower >> 8), static_cast<uint8_t>(uLower >> 16)},
               {static_cast<uint8_t>(uUpper), static_cast<uint8_t>(uUpper >> 8), static_cast<uint8_t>(uUpper >> 16)}};
    return SelectRegion(pBitmap, s, false, 0, nMode);
} YX_CATCH(-1)

YX_API int Y_SetBitmapRgnMagicWand(struct_YORL_Bitmap *pBitmap, int x, int y, uint32_t uTolerance, int nMode) try {
    if (!HasData(pBitmap)) return kNoBitmap;
    // The position is passed as row, then column. The code below indexes the row and state buffers
    // with x and y without a range test of its own, so a position that has no colour must stop
    // here.
    if (Y_GetPixelColor(pBitmap, y, x) == Y_NO_COLOR) return kBadArg;
    WandReader rd{pBitmap};
    if (pBitmap->nBitsPerPixel <= 8) {
        Y_GetBitmapColors(pBitmap, 0, std::clamp(pBitmap->nColors, 0, 256), rd.pal);
    } else if (pBitmap->nOrder == ORDER_GRAY) {
        // Deeper gray values are compared within the window that nLowBit and nHighBit set, so the
        // mask and shift must be ready before the first At call.
        Y_GetGrayParams(pBitmap->nBitsPerPixel, pBitmap->nBitsPerPixel, pBitmap->nLowBit, pBitmap->nHighBit, nullptr,
                        &rd.mask, &rd.shift);
        if ((pBitmap->uFlags & BITMAP_USELUT) && pBitmap->pLUT) rd.lut = pBitmap->pLUT, rd.lutLen = pBitmap->nLUTLength;
    }
    const int W = pBitmap->nWidth, H = pBitmap->nHeight;
    std::vector<uint8_t> row;
    try {
        row.resize(static_cast<size_t>(pBitmap->nBytesPerLine) + 8);
    } catch (...) {
        return kNoMemory;
    }
    // The seed is read as every other pixel is (a gray value past a short
    // window-level table reads its last entry), so that it matches itself.
    const int lock0 = Y_LockBitmap(pBitmap);
    const int got = Y_GetBitmapRow(pBitmap, row.data(), y, static_cast<uint32_t>(pBitmap->nBytesPerLine));
    Y_UnlockBitmap(pBitmap, lock0);
    if (got < 0) return kBadArg;
    const uint32_t seed = rd.At(row.data(), x);
    // Only the low byte of the tolerance counts, so 0x105 acts as 5. Each channel's range is cut
    // to a byte: a seed value of 10 with tolerance 20 accepts 0 to 30.
    const int t = static_cast<int>(uTolerance & 0xFF);
    int lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        const int v = static_cast<int>((seed >> (8 * c)) & 0xFF);
        lo[c] = std::max(v - t, 0);
        hi[c] = std::min(v + t, 255);
    }
    // per pixel: bit 0 within tolerance, bit 1 accepted
    std::vector<uint8_t> state;
    try {
        state.assign(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
    } catch (...) {
        return kNoMemory;
    }
    const int lock = Y_LockBitmap(pBitmap);
    for (int yy = 0; yy < H; ++yy) {
        // A row that cannot be read keeps its zeros from assign, so it counts as outside the
        // tolerance and the fill cannot cross it.
        if (Y_GetBitmapRow(pBitmap, row.data(), yy, static_cast<uint32_t>(pBitmap->nBytesPerLine)) < 0) continue;
        uint8_t *s = state.data() + static_cast<size_t>(yy) * W;
        for (int xx = 0; xx < W; ++xx) {
            const uint32_t c = rd.At(row.data(), xx);
            const int R = c & 0xFF, G = (c >> 8) & 0xFF, B = (c >> 16) & 0xFF;
            s[xx] = R >= lo[0] && R <= hi[0] && G >= lo[1] && G <= hi[1] && B >= lo[2] && B <= hi[2];
        }
    }
    Y_UnlockBitmap(pBitmap, lock);
    // 4-connected fill from the seed over the pixels within tolerance
    std::vector<std::pair<int, int>> stack;
    stack.reserve(30000);
    // The seed is marked before it is pushed, like every pixel after it, so the loop cannot take
    // it a second time.
    state[static_cast<size_t>(y) * W + x] |= 2;
    stack.emplace_back(x, y);
    static const int dx[4] = {-1, 0, 1, 0}, dy[4] = {0, -1, 0, 1};
    while (!stack.empty()) {
        // The position is copied out, since pop_back destroys the element it came from.
        const auto [px, py] = stack.back();
        stack.pop_back();
        for (int k = 0; k < 4; ++k) {
            const int nx = px + dx[k], ny = py + dy[k];
            if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
            uint8_t &s = state[static_cast<size_t>(ny) * W + nx];
            // State 0 is outside the tolerance and 3 is already accepted; only 1 is still open.
            // Marking at the push and not at the pop means a pixel enters the stack once at most,
            // which bounds the stack by W * H and ends the loop.
            if (s != 1) continue; // outside the tolerance, or taken already
            s |= 2;
            stack.emplace_back(nx, ny);
        }
    }
    RowWriter w;
    int st = w.Start(RECT{0, 0, W, H});
    for (int yy = 0; st == kOk && yy < H; ++yy) {
        const uint8_t *s = state.data() + static_cast<size_t>(yy) * W;
        int xx = 0;
        // Only bit 1 is tested here: pixels within tolerance but not connected to the seed have
        // state 1 and stay out of the region.
        while (xx < W) {
            while (xx < W && !(s[xx] & 2)) ++xx;
            if (xx >= W) break;
            const int b0 = xx;
            while (xx < W && (s[xx] & 2)) ++xx;
            w.Add(b0, xx);
        }
        st = w.FinishRow();
    }
    YorlRgn *r = nullptr;
    if (st == kOk) st = w.Finish(&r);
    if (st != kOk) return st;
    // The filled area is already in bitmap coordinates, hence no transform; r passes to RgnAttach,
    // which releases or keeps it.
    return RgnAttach(pBitmap, nullptr, r, nMode);
} YX_CATCH(-1)
