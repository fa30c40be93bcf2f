// The masked copy's one-pass path against the copies through two scratch
// bitmaps: stored bytes equal for every depth, colour table, raster
// operation, mask kind, clip and origin, and the cases it leaves to the
// copies leave the destination untouched.
#include "effects.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace masked_test {

using namespace yx::efx;

namespace {

constexpr int kW = 40, kH = 24;

// Dib gives Standard and Grey the same grey ramp. For a mask, Standard instead selects a device
// bitmap, as MaskDc shows.
enum class Table { Standard, Grey, Shuffled, Inverted, RedBlue };

// A DIB section of the depth in a memory DC; its stored bytes are the
// test's to fill and read.
struct Dib {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = nullptr, old = nullptr;
    // This memory belongs to the bitmap and is valid only until the bitmap is deleted.
    uint8_t *bits = nullptr;
    size_t bytes = 0;
    Dib(int depth, Table table, bool fields565 = false, int w = kW, int h = kH) {
        // BITMAPINFO has room for one colour, so this layout adds space for a full table of 256;
        // the three 5-6-5 masks use the same place.
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[256];
        } bi{};
        bi.h.biSize = sizeof bi.h;
        bi.h.biWidth = w;
        // A negative height makes the rows run from the top down, so stored row y is pixel row y.
        // MaskDc relies on that when it copies its rows in.
        bi.h.biHeight = -h;
        bi.h.biPlanes = 1;
        bi.h.biBitCount = static_cast<WORD>(depth);
        // biClrUsed stays 0, which means a full table of 2^depth entries, so any byte that Fill
        // writes holds valid indices.
        if (depth <= 8) {
            const int n = 1 << depth;
            for (int i = 0; i < n; ++i) {
                // Spreads the greys evenly from 0 to 255: at depth 4 entry i is i * 17, at depth 1
                // the entries are 0 and 255.
                BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
                RGBQUAD q{v, v, v, 0};
                // 37 is odd and n a power of two, so k takes each value from 0 to n - 1 once. With
                // n = 256 white lands at index 228 and black at 145; with n = 16 they land at 4
                // and 1.
                if (table == Table::Shuffled) {
                    // white far from the last index, black far from the first
                    const int k = (i * 37 + 11) % n;
                    v = static_cast<BYTE>(k * 255 / (n - 1));
                    q = RGBQUAD{v, static_cast<BYTE>(255 - v), v, 0};
                    // Without these two overrides the table would have no true white or black: the
                    // formula above gives magenta for k = n - 1 and green for k = 0.
                    if (k == n - 1) q = RGBQUAD{255, 255, 255, 0};
                    if (k == 0) q = RGBQUAD{0, 0, 0, 0};
                }
                if (table == Table::Inverted) q = RGBQUAD{static_cast<BYTE>(255 - v), static_cast<BYTE>(255 - v), static_cast<BYTE>(255 - v), 0};
                // RGBQUAD stores blue first, so entry 0 is red and the others are blue. A mask
                // with this table has neither black nor white in it.
                if (table == Table::RedBlue) q = i ? RGBQUAD{255, 0, 0, 0} : RGBQUAD{0, 0, 255, 0};
                bi.c[i] = q;
            }
        }
        // Without the bit fields a 16-bit DIB is 5-5-5. The three masks must stand directly after
        // the header, where the colour table would otherwise begin.
        if (fields565) {
            bi.h.biCompression = BI_BITFIELDS;
            const DWORD m[3] = {0xF800, 0x07E0, 0x001F};
            std::memcpy(bi.c, m, sizeof m);
        }
        void *p = nullptr;
        bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t *>(p);
        // Rows are padded to four bytes: 40 pixels take 8 bytes at depth 1 and 120 at depth 24.
        // The size includes the padding, so Fill sets it and Bytes compares it.
        bytes = static_cast<size_t>((w * depth + 31) / 32 * 4) * h;
        old = SelectObject(dc, bm);
    }
    ~Dib() {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    Dib(const Dib &) = delete;
    Dib &operator=(const Dib &) = delete;
    void Fill(uint32_t seed) {
        for (size_t i = 0; i < bytes; ++i) bits[i] = static_cast<uint8_t>((i * 2654435761u ^ seed) >> 13);
    }
    std::vector<uint8_t> Bytes() const { return {bits, bits + bytes}; }
};

struct Case {
    const char *name;
    int depth;
    Table table;
    bool fields565;
    DWORD rop;
    Table maskTable;  // Standard: a one-bit device bitmap; others: a one-bit DIB
    int clip;         // 0 none, 1 a rectangle, 2 two rectangles
    int x, y, w, h, sx, sy, mx, my;
    bool viewportOrigin;
    // The return value expected from YxMaskedBlt; false means that it must refuse and draw
    // nothing.
    bool fast;        // the one-pass path takes it
};

// The mask: scattered bits, odd offsets reach across byte boundaries.
std::vector<uint8_t> MaskRows(int w, int h) {
    // CreateBitmap expects rows padded to two bytes, so 40 pixels take 6 bytes here, not the 8 of
    // a DIB row.
    const int stride = (w + 15) / 16 * 2;
    std::vector<uint8_t> rows(static_cast<size_t>(stride) * h);
    // The leftmost pixel is the high bit: x = 9 is bit 0x40 of byte 1. The second condition sets
    // whole bytes, such as x = 0 to 7 in row 0, so the mask has solid runs beside the scattered
    // bits.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x * 7 + y * 13) % 5 < 2 || (x / 8 + y) % 3 == 0)
                rows[static_cast<size_t>(y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return rows;
}

// A one-bit device bitmap (Standard) or a one-bit DIB with the table's two
// colours, holding MaskRows.
struct MaskDc {
    // When this is set it owns the DC and the bitmap, and dc is just a borrowed copy of its
    // handle. The destructor then returns early, as releasing them here too would do it twice.
    std::unique_ptr<Dib> dib;
    HDC dc = nullptr;
    HBITMAP bm = nullptr, old = nullptr;
    explicit MaskDc(Table table) {
        const std::vector<uint8_t> rows = MaskRows(kW, kH);
        if (table != Table::Standard) {
            dib = std::make_unique<Dib>(1, table);
            // For 40 pixels stride is 8 and given is 6, so the rows cannot be copied as one block;
            // the last two bytes of each DIB row are padding.
            const int stride = (kW + 31) / 32 * 4, given = (kW + 15) / 16 * 2;
            for (int y = 0; y < kH; ++y)
                std::memcpy(dib->bits + static_cast<size_t>(y) * stride, rows.data() + static_cast<size_t>(y) * given, given);
            dc = dib->dc;
            return;
        }
        dc = CreateCompatibleDC(nullptr);
        // CreateBitmap copies the bits, so `rows` may go out of scope afterwards.
        bm = CreateBitmap(kW, kH, 1, 1, rows.data());
        old = SelectObject(dc, bm);
    }
    ~MaskDc() {
        if (dib) return;
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
};

// Must be applied alike to both destinations, or their bytes would differ for reasons that have
// nothing to do with the copy.
void Prepare(HDC dc, const Case &c) {
    // Logical (4, 2) becomes device (2, 3). Clip regions are in device units and do not move with
    // this origin.
    if (c.viewportOrigin) SetViewportOrgEx(dc, -2, 1, nullptr);
    if (c.clip == 0) return;
    HRGN r = CreateRectRgn(5, 3, 30, 20);
    if (c.clip == 2) {
        HRGN second = CreateRectRgn(0, 12, 38, 16);
        // XOR removes the overlap, columns 5 to 29 of rows 12 to 15. What is left lies above,
        // below, left and right of that hole, so a single row can have two separate visible spans.
        CombineRgn(r, r, second, RGN_XOR);
        DeleteObject(second);
    }
    // The DC keeps its own copy of the region, so r can be deleted right away.
    SelectClipRgn(dc, r);
    DeleteObject(r);
}

} // namespace

TEST(MaskedBlt, OnePassEqualsTheCopies) {
    constexpr DWORD kNotSrcCopy = 0x00330008, kDstInvert = 0x00550009, kPass = 0x00CA0749;
    // The refused areas leave the 40 x 24 bitmaps: 20 + 30 = 50 columns in the destination, 20 +
    // 10 = 30 rows in the source, and a mask that starts at column -3. Accepted ones may end
    // exactly on the edge, as 1 + 39 = 40 does for the 5-5-5 source.
    const Case cases[] = {
        {"32 copy", 32, Table::Standard, false, SRCCOPY, Table::Standard, 0, 0, 0, kW, kH, 0, 0, 0, 0, false, true},
        {"32 odd offsets", 32, Table::Standard, false, SRCCOPY, Table::Standard, 0, 3, 2, 29, 19, 5, 4, 7, 1, false, true},
        {"32 or", 32, Table::Standard, false, SRCPAINT, Table::Standard, 0, 1, 1, 31, 20, 2, 3, 3, 2, false, true},
        {"32 and", 32, Table::Standard, false, SRCAND, Table::Standard, 0, 1, 1, 31, 20, 2, 3, 3, 2, false, true},
        {"32 xor", 32, Table::Standard, false, SRCINVERT, Table::Standard, 0, 1, 1, 31, 20, 2, 3, 3, 2, false, true},
        {"32 not source", 32, Table::Standard, false, kNotSrcCopy, Table::Standard, 0, 0, 0, 33, 17, 1, 1, 1, 1, false, true},
        {"32 no source", 32, Table::Standard, false, kDstInvert, Table::Standard, 0, 0, 0, 33, 17, 1, 1, 1, 1, false, true},
        {"32 one clip rectangle", 32, Table::Standard, false, SRCCOPY, Table::Standard, 1, 2, 1, 36, 22, 0, 0, 3, 0, false, true},
        {"32 two clip rectangles", 32, Table::Standard, false, SRCINVERT, Table::Standard, 2, 2, 1, 36, 22, 0, 0, 3, 0, false, true},
        {"32 viewport origin", 32, Table::Standard, false, SRCCOPY, Table::Standard, 0, 4, 2, 30, 18, 0, 0, 9, 3, true, true},
        {"32 mask DIB inverted", 32, Table::Standard, false, SRCCOPY, Table::Inverted, 0, 0, 0, 37, 21, 2, 2, 1, 1, false, true},
        {"32 mask DIB red and blue", 32, Table::Standard, false, SRCPAINT, Table::RedBlue, 0, 0, 0, 37, 21, 2, 2, 1, 1, false, true},
        {"24 copy", 24, Table::Standard, false, SRCCOPY, Table::Standard, 2, 1, 2, 35, 19, 3, 1, 4, 2, false, true},
        {"24 xor", 24, Table::Standard, false, SRCINVERT, Table::RedBlue, 0, 1, 2, 35, 19, 3, 1, 4, 2, false, true},
        {"16 5-5-5", 16, Table::Standard, false, SRCCOPY, Table::Standard, 1, 0, 3, 39, 20, 1, 0, 0, 4, false, true},
        {"16 5-6-5", 16, Table::Standard, true, SRCCOPY, Table::Standard, 0, 0, 3, 39, 20, 1, 0, 0, 4, false, false},
        {"8 grey", 8, Table::Grey, false, SRCPAINT, Table::Standard, 2, 1, 1, 33, 21, 4, 2, 5, 3, false, true},
        {"8 white not last", 8, Table::Shuffled, false, SRCCOPY, Table::Standard, 0, 1, 1, 33, 21, 4, 2, 5, 3, false, true},
        {"8 red and blue mask", 8, Table::Shuffled, false, SRCAND, Table::RedBlue, 0, 1, 1, 33, 21, 4, 2, 5, 3, false, true},
        {"4 grey", 4, Table::Grey, false, SRCINVERT, Table::Standard, 0, 3, 0, 30, 24, 5, 0, 2, 0, false, true},
        {"4 shuffled", 4, Table::Shuffled, false, SRCCOPY, Table::Inverted, 1, 3, 0, 30, 24, 5, 0, 2, 0, false, true},
        {"1 standard", 1, Table::Grey, false, SRCCOPY, Table::Standard, 0, 1, 2, 37, 20, 2, 1, 3, 3, false, true},
        {"1 inverted table", 1, Table::Inverted, false, SRCINVERT, Table::Standard, 2, 1, 2, 37, 20, 2, 1, 3, 3, false, true},
        {"1 mask DIB inverted", 1, Table::Grey, false, SRCCOPY, Table::Inverted, 0, 1, 2, 37, 20, 2, 1, 3, 3, false, true},
        {"pattern operation", 32, Table::Standard, false, kPass, Table::Standard, 0, 0, 0, kW, kH, 0, 0, 0, 0, false, false},
        {"area past the right edge", 32, Table::Standard, false, SRCCOPY, Table::Standard, 0, 20, 0, 30, 10, 0, 0, 0, 0, false, false},
        {"source past the bottom", 32, Table::Standard, false, SRCCOPY, Table::Standard, 0, 0, 0, 20, 10, 0, 20, 0, 0, false, false},
        {"mask past the left", 32, Table::Standard, false, SRCCOPY, Table::Standard, 0, 0, 0, 20, 10, 0, 0, -3, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dib src(c.depth, c.table, c.fields565), one(c.depth, c.table, c.fields565), ref(c.depth, c.table, c.fields565);
        MaskDc mask(c.maskTable);
        src.Fill(0x5A17);
        // Both destinations get the same seed and so start with equal bytes, padding included.
        // That is also why `before`, taken from one, can later be compared with ref.
        one.Fill(0xC3);
        ref.Fill(0xC3);
        Prepare(one.dc, c);
        Prepare(ref.dc, c);
        const std::vector<uint8_t> before = one.Bytes();
        const BOOL fast = YxMaskedBlt(one.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, mask.dc, c.mx, c.my, c.rop);
        EXPECT_EQ(fast, c.fast ? TRUE : FALSE);
        // A refusal has to leave the bytes alone because EfxMaskedBlt then draws the whole area on
        // the same destination; with an operation such as SRCINVERT, pixels already drawn would be
        // combined twice.
        if (!fast) {
            EXPECT_EQ(one.Bytes(), before) << "refused, yet drawn";
            EXPECT_EQ(EfxMaskedBlt(one.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, mask.dc, c.mx, c.my, c.rop), 1);
        }
        EXPECT_EQ(EfxMaskedBltCopies(ref.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, mask.dc, c.mx, c.my, c.rop), 1);
        // Guards the comparison below, which would also hold if neither path drew anything.
        EXPECT_NE(ref.Bytes(), before) << "the case changes nothing";
        EXPECT_EQ(one.Bytes(), ref.Bytes());
    }
}

// The transparent colour's mask (a colour copy onto one bit against the
// background colour) through both paths, and the copies' own refusals.
TEST(MaskedBlt, TransparentColourMaskAndBadArguments) {
    Dib src(32, Table::Standard), one(32, Table::Standard), ref(32, Table::Standard);
    src.Fill(7);
    // A 32-bit pixel holds red in bits 16 to 23, so this value is RGB(0x0A, 0x1E, 0x64), the
    // background colour set below. Such rows have no padding, so i counts pixels; 40 is not a
    // multiple of 3, so the marked columns shift from row to row.
    for (int i = 0; i < kW * kH; i += 3) reinterpret_cast<uint32_t *>(src.bits)[i] = 0x000A1E64;
    one.Fill(9);
    ref.Fill(9);
    HDC mdc = CreateCompatibleDC(one.dc);
    // Without initial bits the contents are undefined until the BitBlt below writes the whole
    // bitmap.
    HBITMAP mbm = CreateBitmap(kW, kH, 1, 1, nullptr);
    HBITMAP mold = SelectObject(mdc, mbm);
    // A copy from colour to one bit compares with the source DC's background colour: equal pixels
    // become 1, the others 0. It therefore has to be set on src.dc, and before the copy.
    SetBkColor(src.dc, RGB(0x0A, 0x1E, 0x64));
    BitBlt(mdc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
    EXPECT_TRUE(YxMaskedBlt(one.dc, 0, 0, kW, kH, src.dc, 0, 0, mdc, 0, 0, SRCCOPY));
    EXPECT_EQ(EfxMaskedBltCopies(ref.dc, 0, 0, kW, kH, src.dc, 0, 0, mdc, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(one.Bytes(), ref.Bytes());
    // the same DC as source and destination, empty areas: the copies' answers
    EXPECT_FALSE(YxMaskedBlt(one.dc, 0, 0, 8, 8, one.dc, 8, 8, mdc, 0, 0, SRCCOPY));
    // FALSE from the one-pass path says only that it did not take the call. EfxMaskedBlt gives the
    // final answer: 1 for zero width, -1 for a negative width, -13 for a null mask DC.
    EXPECT_FALSE(YxMaskedBlt(one.dc, 0, 0, 0, 8, src.dc, 0, 0, mdc, 0, 0, SRCCOPY));
    EXPECT_EQ(EfxMaskedBlt(one.dc, 0, 0, 0, 8, src.dc, 0, 0, mdc, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(EfxMaskedBlt(one.dc, 0, 0, -1, 8, src.dc, 0, 0, mdc, 0, 0, SRCCOPY), -1);
    EXPECT_EQ(EfxMaskedBlt(one.dc, 0, 0, 8, 8, src.dc, 0, 0, nullptr, 0, 0, SRCCOPY), -13);
    SelectObject(mdc, mold);
    DeleteObject(mbm);
    DeleteDC(mdc);
}

} // namespace masked_test
