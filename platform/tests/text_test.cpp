// Text on device contexts: the built-in fixed face, its metrics, scaling,
// colours, background modes, alignment, clipping and reading bits back.
#include <gtest/gtest.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

HBITMAP Rgb24(int w, int h) {
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

// A memory DC over a 24-bit bitmap filled with one colour.
struct Canvas {
    Canvas(int w_, int h_, COLORREF fill = RGB(0, 0, 0)) : w(w_), h(h_) {
        dc = CreateCompatibleDC(nullptr);
        bm = Rgb24(w, h);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dc, x, y, fill);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    }
    // One character per pixel: '#' text colour, '.' anything else.
    std::vector<std::string> Ink(COLORREF text) const {
        std::vector<std::string> rows;
        for (int y = 0; y < h; ++y) {
            std::string r;
            for (int x = 0; x < w; ++x) r += GetPixel(dc, x, y) == text ? '#' : '.';
            rows.push_back(r);
        }
        return rows;
    }
    int w, h;
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
};

TEST(Text, StockFaceMetricsOnEveryKindOfDc) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    for (HDC dc : {screen, mem}) {
        TEXTMETRICA tm;
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        EXPECT_EQ(tm.tmHeight, 16);
        EXPECT_EQ(tm.tmAscent, 14);
        EXPECT_EQ(tm.tmDescent, 2);
        EXPECT_EQ(tm.tmAveCharWidth, 8);
        EXPECT_EQ(tm.tmMaxCharWidth, 8);
        EXPECT_EQ(tm.tmWeight, FW_NORMAL);
        EXPECT_EQ(tm.tmPitchAndFamily & 1, 0) << "fixed pitch has the low bit clear";
        SIZE sz;
        ASSERT_TRUE(GetTextExtentPoint32A(dc, "abc", 3, &sz));
        EXPECT_EQ(sz.cx, 24);
        EXPECT_EQ(sz.cy, 16);
    }
    TEXTMETRICA tm;
    EXPECT_FALSE(GetTextMetricsA(nullptr, &tm));
    EXPECT_FALSE(GetTextMetricsA(mem, nullptr));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST(Text, GlyphIsDrawnUprightAndUnmirrored) {
    Canvas c(8, 16);
    SetTextColor(c.dc, RGB(255, 255, 255));
    SetBkColor(c.dc, RGB(0, 0, 0));
    ASSERT_TRUE(TextOutA(c.dc, 0, 0, "p", 1));
    const std::vector<std::string> want = {
        "........", "........", "........", "........", "........", "........", ".#.###..", ".##...#.",
        ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".##...#.", ".#.###..", ".#......", ".#......"};
    EXPECT_EQ(c.Ink(RGB(255, 255, 255)), want);
}

TEST(Text, ScaledCellIsTheFaceByNearestPixel) {
    // the same text at 8 x 16 and at 16 x 32: every pixel of the large one is
    // its small one doubled
    Canvas small(24, 16), large(48, 32);
    HFONT big = CreateFontA(32, 16, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Fixed");
    ASSERT_NE(big, nullptr);
    HGDIOBJ stock = SelectObject(large.dc, reinterpret_cast<HGDIOBJ>(big));
    ASSERT_NE(stock, nullptr);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(large.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 32);
    EXPECT_EQ(tm.tmAveCharWidth, 16);
    EXPECT_EQ(tm.tmAscent, 28);
    for (Canvas *c : {&small, &large}) {
        SetTextColor(c->dc, RGB(0, 255, 0));
        ASSERT_TRUE(TextOutA(c->dc, 0, 0, "Yq7", 3));
    }
    const auto a = small.Ink(RGB(0, 255, 0)), b = large.Ink(RGB(0, 255, 0));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_EQ(b[y][x], a[y / 2][x / 2]) << x << "," << y;
    // the stock font comes back and cannot be deleted; a created one can
    EXPECT_EQ(SelectObject(large.dc, stock), reinterpret_cast<HGDIOBJ>(big));
    EXPECT_FALSE(DeleteObject(stock));
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(big)));
    // width 0 follows the height; absurd cells are refused
    HFONT half = CreateFontA(-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    SelectObject(small.dc, reinterpret_cast<HGDIOBJ>(half));
    ASSERT_TRUE(GetTextMetricsA(small.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 10);
    EXPECT_EQ(tm.tmAveCharWidth, 5);
    SelectObject(small.dc, stock);
    DeleteObject(reinterpret_cast<HGDIOBJ>(half));
    EXPECT_EQ(CreateFontA(1 << 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

TEST(Text, BackgroundModeColoursAndAlignment) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
    Canvas c(40, 40, red);
    // opaque (the default): the whole cell takes the background colour
    SetTextColor(c.dc, white);
    EXPECT_EQ(SetBkColor(c.dc, blue), RGB(255, 255, 255)) << "default background is white";
    ASSERT_TRUE(TextOutA(c.dc, 2, 3, " ", 1));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool cell = x >= 2 && x < 10 && y >= 3 && y < 19;
            ASSERT_EQ(GetPixel(c.dc, x, y), cell ? blue : red) << x << "," << y;
        }
    // transparent: only the glyph's pixels change
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(c.dc, 7), 0);
    Canvas t(40, 40, red);
    SetBkMode(t.dc, TRANSPARENT);
    SetTextColor(t.dc, white);
    ASSERT_TRUE(TextOutA(t.dc, 0, 0, "M", 1));
    int ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const COLORREF p = GetPixel(t.dc, x, y);
            ASSERT_TRUE(p == red || p == white);
            ink += p == white;
        }
    EXPECT_GT(ink, 10);
    // the ink of 'M' moves with the alignment: baseline and right edge
    const auto topLeft = t.Ink(white);
    Canvas u(40, 40, red);
    SetBkMode(u.dc, TRANSPARENT);
    SetTextColor(u.dc, white);
    EXPECT_EQ(SetTextAlign(u.dc, TA_BASELINE | TA_RIGHT), 0u);
    ASSERT_TRUE(TextOutA(u.dc, 30, 20, "M", 1)); // cell at (22, 6)
    const auto moved = u.Ink(white);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const char want = (x >= 22 && y >= 6 && x - 22 < 40 && y - 6 < 40) ? topLeft[y - 6][x - 22] : '.';
            ASSERT_EQ(moved[y][x], want) << x << "," << y;
        }
}

TEST(Text, ClippedToRegionAndBitmapEdges) {
    Canvas c(20, 20);
    HRGN r = CreateRectRgn(0, 0, 4, 20);
    SelectClipRgn(c.dc, r);
    DeleteObject(reinterpret_cast<HGDIOBJ>(r));
    SetTextColor(c.dc, RGB(255, 255, 255));
    SetBkColor(c.dc, RGB(0, 0, 255));
    // cells partly or wholly off the bitmap are cut, never written outside
    ASSERT_TRUE(TextOutA(c.dc, -5, -7, "WWWWWWWWWW", 10));
    ASSERT_TRUE(TextOutA(c.dc, 1 << 30, 1 << 30, "W", 1));
    ASSERT_TRUE(TextOutA(c.dc, -(1 << 30), 0, "W", 1));
    SelectClipRgn(c.dc, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 4; x < 20; ++x) ASSERT_EQ(GetPixel(c.dc, x, y), RGB(0, 0, 0)) << x << "," << y;
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 255));
    EXPECT_FALSE(TextOutA(c.dc, 0, 0, nullptr, 3));
    EXPECT_FALSE(TextOutA(nullptr, 0, 0, "a", 1));
    EXPECT_TRUE(TextOutA(c.dc, 0, 0, "", 0));
}

TEST(Text, WhiteTextOnMonochromeBitmapReadBackAsDeviceRows) {
    // 20 pixels wide: device rows are padded to 4 bytes
    HBITMAP mono = CreateBitmap(20, 8, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(mono));
    HFONT f = CreateFontA(8, 4, 0, 0, FW_NORMAL, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH, nullptr);
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(f));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(dc, 0, 0, "|||||", 5));
    std::vector<BYTE> bits(8 * 4, 0xEE);
    ASSERT_EQ(GetBitmapBits(mono, static_cast<LONG>(bits.size()), bits.data()), 32);
    int set = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool on = (bits[y * 4 + x / 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(on, GetPixel(dc, x, y) == RGB(255, 255, 255));
            set += on;
        }
        EXPECT_EQ(bits[y * 4 + 3] & 0x0F, 0) << "padding stays clear";
    }
    EXPECT_GT(set, 5 * 3);
    // a short buffer takes what fits
    EXPECT_EQ(GetBitmapBits(mono, 6, bits.data()), 6);
    EXPECT_EQ(GetBitmapBits(nullptr, 6, bits.data()), 0);
    DeleteDC(dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(f));
    DeleteObject(reinterpret_cast<HGDIOBJ>(mono));
}

TEST(Text, WeightUnderlineAndStrikeOutAddInk) {
    auto ink = [](int weight, DWORD under, DWORD strike) {
        Canvas c(8, 16);
        HFONT f = CreateFontA(16, 8, 0, 0, weight, 0, under, strike, 0, 0, 0, 0, 0, nullptr);
        SelectObject(c.dc, reinterpret_cast<HGDIOBJ>(f));
        SetTextColor(c.dc, RGB(255, 255, 255));
        SetBkMode(c.dc, TRANSPARENT);
        TextOutA(c.dc, 0, 0, "i", 1);
        auto rows = c.Ink(RGB(255, 255, 255));
        DeleteDC(c.dc); // the font goes with the DC and can be deleted
        c.dc = CreateCompatibleDC(nullptr);
        DeleteObject(reinterpret_cast<HGDIOBJ>(f));
        return rows;
    };
    const auto plain = ink(FW_NORMAL, 0, 0), bold = ink(FW_BOLD, 0, 0), under = ink(FW_NORMAL, 1, 0),
               strike = ink(FW_NORMAL, 0, 1);
    auto count = [](const std::vector<std::string> &r) {
        int n = 0;
        for (const auto &s : r) n += static_cast<int>(std::count(s.begin(), s.end(), '#'));
        return n;
    };
    EXPECT_GT(count(bold), count(plain));
    EXPECT_EQ(under[14], "########");
    EXPECT_EQ(strike[9], "########");
    EXPECT_NE(plain[14], "########");
}

} // namespace
