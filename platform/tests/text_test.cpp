// Text on device contexts: the built-in fixed face, its metrics, scaling,
// colours, background modes, alignment, clipping and reading bits back;
// outline faces against Wine's metrics and FreeType through PIL.
#include <gtest/gtest.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Builds the bitmap behind a Canvas. Nobody asks for the pointer to the bits, so pixels go in and
// out through GDI calls alone. The caller owns the handle and deletes it once no DC has it
// selected.
HBITMAP Rgb24(int w, int h) {
    BITMAPINFO bi;
    std::memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height asks for a top-down bitmap, so the first row in memory is the top row of
    // the picture.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

// A memory DC over a 24-bit bitmap filled with one colour.
struct Canvas {
    // Sets each pixel through SetPixel so a test starts from a known colour. The bitmap the DC
    // came with is kept in old, because the destructor has to select it again.
    Canvas(int w_, int h_, COLORREF fill = RGB(0, 0, 0)) : w(w_), h(h_) {
        dc = CreateCompatibleDC(nullptr);
        bm = Rgb24(w, h);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dc, x, y, fill);
    }
    // The order matters: a bitmap still selected into a DC cannot be deleted, so the old one goes
    // back first. Hand a Canvas around by pointer or reference, since a copy would release the
    // same handles a second time.
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    }
    // One character per pixel: '#' text colour, '.' anything else.
    std::vector<std::string> Ink(COLORREF text) const {
        // The comparison is exact, so a blended edge pixel of anti-aliased text reads as '.'.
        // Tests that use this with outline faces therefore ask for NONANTIALIASED_QUALITY, and the
        // others read Grey instead.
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
    // No font has been selected into either DC, so both must answer for the font a DC starts with,
    // whether it stands for the screen or for memory.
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
        // Three characters of 8 pixels each give 24; the height is that of the cell and does not
        // depend on the letters.
        EXPECT_EQ(sz.cx, 24);
        EXPECT_EQ(sz.cy, 16);
    }
    TEXTMETRICA tm;
    // A missing DC and a missing output pointer must each be reported as failure rather than
    // touched.
    EXPECT_FALSE(GetTextMetricsA(nullptr, &tm));
    EXPECT_FALSE(GetTextMetricsA(mem, nullptr));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST(Text, GlyphIsDrawnUprightAndUnmirrored) {
    // The canvas is exactly one cell, so the comparison covers the whole bitmap. 'p' has its stem
    // on the left and its tail at the bottom, so a mirrored or upside-down glyph cannot match.
    // Rows 14 and 15 of the pattern hold the tail: they are the two descent rows under an ascent
    // of 14.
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
    // Height and width are both exactly twice the 16 x 8 of the stock face, so each source pixel
    // has to cover a 2 x 2 block and no rounding is involved.
    HFONT big = CreateFontA(32, 16, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH, "Fixed");
    ASSERT_NE(big, nullptr);
    HGDIOBJ stock = SelectObject(large.dc, reinterpret_cast<HGDIOBJ>(big));
    ASSERT_NE(stock, nullptr);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(large.dc, &tm));
    EXPECT_EQ(tm.tmHeight, 32);
    EXPECT_EQ(tm.tmAveCharWidth, 16);
    // The ascent scales with the cell: 14 of 16 rows becomes 28 of 32.
    EXPECT_EQ(tm.tmAscent, 28);
    for (Canvas *c : {&small, &large}) {
        SetTextColor(c->dc, RGB(0, 255, 0));
        ASSERT_TRUE(TextOutA(c->dc, 0, 0, "Yq7", 3));
    }
    const auto a = small.Ink(RGB(0, 255, 0)), b = large.Ink(RGB(0, 255, 0));
    // Halving the coordinates with integer division finds the source pixel: (47, 31) in the large
    // picture maps to (23, 15), the last pixel of the small one.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_EQ(b[y][x], a[y / 2][x / 2]) << x << "," << y;
    // the stock font comes back and cannot be deleted; a created one can
    EXPECT_EQ(SelectObject(large.dc, stock), reinterpret_cast<HGDIOBJ>(big));
    EXPECT_FALSE(DeleteObject(stock));
    // This works because the line that put the stock font back also took this one out of the DC.
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(big)));
    // width 0 follows the height; absurd cells are refused
    HFONT half = CreateFontA(-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    SelectObject(small.dc, reinterpret_cast<HGDIOBJ>(half));
    ASSERT_TRUE(GetTextMetricsA(small.dc, &tm));
    // The built-in face has no internal leading, so a negative height, which asks for the em,
    // gives a cell of the same size: -10 becomes 10 rows.
    EXPECT_EQ(tm.tmHeight, 10);
    // Width 0 keeps the 8 to 16 proportion of the face, so a height of 10 gives 5.
    EXPECT_EQ(tm.tmAveCharWidth, 5);
    // The handle came out of large.dc but serves here too, since a stock font belongs to no single
    // DC. Selecting it releases the created font for deletion on the next line.
    SelectObject(small.dc, stock);
    DeleteObject(reinterpret_cast<HGDIOBJ>(half));
    // With no face name this is a request for the built-in face, and a height of 1048576 yields no
    // font at all. Outline faces behave differently: an oversized one is clamped, as the test with
    // the huge 'l' shows.
    EXPECT_EQ(CreateFontA(1 << 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

// In a cell smaller than the face's 8 x 16 (the dialogs' 8-point "MS Sans
// Serif" is 6 x 11) no stroke is lost: each row and column of a character
// that has ink at 8 x 16 has ink in the row or column covering it.
TEST(Text, ReducedCellKeepsEveryStroke) {
    const std::string text = "Image Pixel Common mwMW#%&@8e";
    const int n = static_cast<int>(text.size());
    // The reference picture uses the font the DC starts with, at its native 8 x 16, so character c
    // occupies columns 8 * c to 8 * c + 7 of it.
    Canvas face(8 * n, 16);
    SetTextColor(face.dc, RGB(0, 255, 0));
    ASSERT_TRUE(TextOutA(face.dc, 0, 0, text.c_str(), n));
    const auto ref = face.Ink(RGB(0, 255, 0));
    for (const auto &[w, h] : {std::pair{6, 11}, std::pair{5, 8}, std::pair{7, 13}, std::pair{4, 6}}) {
        Canvas small(w * n, h);
        // The pairs are written width first, while CreateFontA takes the height first. The name
        // "MS Sans Serif" still leads to the built-in face, so the small picture comes from the
        // same glyphs as the reference.
        HFONT f = CreateFontA(-h, w, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        ASSERT_NE(f, nullptr);
        HGDIOBJ old = SelectObject(small.dc, reinterpret_cast<HGDIOBJ>(f));
        SetTextColor(small.dc, RGB(0, 255, 0));
        ASSERT_TRUE(TextOutA(small.dc, 0, 0, text.c_str(), n));
        const auto got = small.Ink(RGB(0, 255, 0));
        // the cell's row (or column) whose share of the face holds face row i
        const auto over = [](int i, int face, int cell) {
            // Cell row d begins at face row d * face / cell, and the loop steps on while the next
            // one begins at or before i. For 16 rows in 11, face row 3 gives 2, since cell row 2
            // begins at 2 and cell row 3 at 4. The bound d + 1 < cell keeps the last face row
            // inside the cell: 15 gives 10.
            int d = 0;
            while (d + 1 < cell && (d + 1) * face / cell <= i) ++d;
            return d;
        };
        for (int c = 0; c < n; ++c) {
            SCOPED_TRACE(std::string(1, text[static_cast<size_t>(c)]) + " in " + std::to_string(w) + " x " + std::to_string(h));
            for (int y = 0; y < 16; ++y) {
                // Cuts character c out of the long row, 8 pixels wide in the reference and w
                // pixels wide in the reduced picture, so ink of a neighbour cannot stand in for a
                // lost stroke.
                const bool inked = ref[static_cast<size_t>(y)].substr(static_cast<size_t>(8 * c), 8).find('#') != std::string::npos;
                const std::string row = got[static_cast<size_t>(over(y, 16, h))].substr(static_cast<size_t>(w * c), static_cast<size_t>(w));
                // The check runs one way: ink in the face demands ink in the cell. Merged strokes
                // are accepted, because several face rows share one cell row when the cell is
                // smaller.
                if (inked) EXPECT_NE(row.find('#'), std::string::npos) << "face row " << y;
            }
            for (int x = 0; x < 8; ++x) {
                // Columns are handled like rows, but ink is gathered down the full height on both
                // sides before comparing. In a cell 6 wide, face column 3 is looked for in cell
                // column 2.
                bool inked = false, shown = false;
                for (int y = 0; y < 16; ++y) inked = inked || ref[static_cast<size_t>(y)][static_cast<size_t>(8 * c + x)] == '#';
                for (int y = 0; y < h; ++y) shown = shown || got[static_cast<size_t>(y)][static_cast<size_t>(w * c + over(x, 8, w))] == '#';
                if (inked) EXPECT_TRUE(shown) << "face column " << x;
            }
        }
        SelectObject(small.dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(f));
    }
}

TEST(Text, BackgroundModeColoursAndAlignment) {
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
    // Red is neither the text nor the background colour used below, so a pixel that was left alone
    // can be told from one that was painted.
    Canvas c(40, 40, red);
    // opaque (the default): the whole cell takes the background colour
    SetTextColor(c.dc, white);
    EXPECT_EQ(SetBkColor(c.dc, blue), RGB(255, 255, 255)) << "default background is white";
    // A space has no ink, which leaves the painted cell as one plain block of the background
    // colour.
    ASSERT_TRUE(TextOutA(c.dc, 2, 3, " ", 1));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The cell starts at (2, 3) and measures 8 x 16, so it spans columns 2 to 9 and rows 3
            // to 18. Everything around it must stay red.
            const bool cell = x >= 2 && x < 10 && y >= 3 && y < 19;
            ASSERT_EQ(GetPixel(c.dc, x, y), cell ? blue : red) << x << "," << y;
        }
    // transparent: only the glyph's pixels change
    EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), OPAQUE);
    // 7 is not a background mode; the call answers 0 where a successful one returns the previous
    // mode.
    EXPECT_EQ(SetBkMode(c.dc, 7), 0);
    Canvas t(40, 40, red);
    SetBkMode(t.dc, TRANSPARENT);
    SetTextColor(t.dc, white);
    ASSERT_TRUE(TextOutA(t.dc, 0, 0, "M", 1));
    int ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const COLORREF p = GetPixel(t.dc, x, y);
            // The built-in face is two-level, so nothing between red and white may appear.
            ASSERT_TRUE(p == red || p == white);
            ink += p == white;
        }
    // Without this a call that drew nothing would pass the loop above, since an all-red canvas
    // satisfies it.
    EXPECT_GT(ink, 10);
    // the ink of 'M' moves with the alignment: baseline and right edge
    const auto topLeft = t.Ink(white);
    Canvas u(40, 40, red);
    SetBkMode(u.dc, TRANSPARENT);
    SetTextColor(u.dc, white);
    // The return value is the alignment before the call, and 0 means left and top, which is what
    // the picture in topLeft was drawn with.
    EXPECT_EQ(SetTextAlign(u.dc, TA_BASELINE | TA_RIGHT), 0u);
    // Right alignment moves the cell left by its width, 30 - 8 = 22, and baseline alignment moves
    // it up by the ascent, 20 - 14 = 6.
    ASSERT_TRUE(TextOutA(u.dc, 30, 20, "M", 1)); // cell at (22, 6)
    const auto moved = u.Ink(white);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Looks the pixel up in the unaligned picture, shifted by the cell's origin. The first
            // two tests come first so that the subtraction cannot give a negative index.
            const char want = (x >= 22 && y >= 6 && x - 22 < 40 && y - 6 < 40) ? topLeft[y - 6][x - 22] : '.';
            ASSERT_EQ(moved[y][x], want) << x << "," << y;
        }
}

TEST(Text, ClippedToRegionAndBitmapEdges) {
    Canvas c(20, 20);
    HRGN r = CreateRectRgn(0, 0, 4, 20);
    // SelectClipRgn takes a copy of the region, which is why the handle can be deleted on the next
    // line while the clip stays in force.
    SelectClipRgn(c.dc, r);
    DeleteObject(reinterpret_cast<HGDIOBJ>(r));
    SetTextColor(c.dc, RGB(255, 255, 255));
    SetBkColor(c.dc, RGB(0, 0, 255));
    // cells partly or wholly off the bitmap are cut, never written outside
    ASSERT_TRUE(TextOutA(c.dc, -5, -7, "WWWWWWWWWW", 10));
    // These coordinates lie near the limits of a 32-bit integer, so edge arithmetic on them must
    // neither wrap into the bitmap nor make the call fail.
    ASSERT_TRUE(TextOutA(c.dc, 1 << 30, 1 << 30, "W", 1));
    ASSERT_TRUE(TextOutA(c.dc, -(1 << 30), 0, "W", 1));
    // The clip has to go before reading back, because GetPixel does not return the colour of a
    // pixel outside the clip region.
    SelectClipRgn(c.dc, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 4; x < 20; ++x) ASSERT_EQ(GetPixel(c.dc, x, y), RGB(0, 0, 0)) << x << "," << y;
    // Shows that the clipped text did arrive. The first cell starts at (-5, -7), so this pixel is
    // column 5, row 7 of a 'W', a spot without ink that takes the background colour.
    EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 0, 255));
    EXPECT_FALSE(TextOutA(c.dc, 0, 0, nullptr, 3));
    EXPECT_FALSE(TextOutA(nullptr, 0, 0, "a", 1));
    // An empty string is a successful call that draws nothing, unlike a null pointer with a count
    // of 3.
    EXPECT_TRUE(TextOutA(c.dc, 0, 0, "", 0));
}

TEST(Text, WhiteTextOnMonochromeBitmapReadBackAsDeviceRows) {
    // 20 pixels wide: device rows are padded to 4 bytes
    HBITMAP mono = CreateBitmap(20, 8, 1, 1, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(mono));
    // With no face name the built-in face is used, here at half its size, so five characters of 4
    // pixels fill the 20 columns exactly.
    HFONT f = CreateFontA(8, 4, 0, 0, FW_NORMAL, 0, 0, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH, nullptr);
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(f));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(dc, 0, 0, "|||||", 5));
    // 20 pixels take 3 bytes, padded to 4, so 8 rows need 32. The buffer is prefilled with a value
    // that has bits set in its low half, so padding that was never written would show up in the
    // check below.
    std::vector<BYTE> bits(8 * 4, 0xEE);
    ASSERT_EQ(GetBitmapBits(mono, static_cast<LONG>(bits.size()), bits.data()), 32);
    int set = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The leftmost pixel sits in the highest bit of its byte. Column 10 is found in byte 1
            // after a shift by 5.
            const bool on = (bits[y * 4 + x / 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(on, GetPixel(dc, x, y) == RGB(255, 255, 255));
            set += on;
        }
        EXPECT_EQ(bits[y * 4 + 3] & 0x0F, 0) << "padding stays clear";
    }
    // Asks for more than three lit pixels per bar on average, so a blank bitmap, which agrees with
    // itself in the loop above, does not pass.
    EXPECT_GT(set, 5 * 3);
    // a short buffer takes what fits
    EXPECT_EQ(GetBitmapBits(mono, 6, bits.data()), 6);
    EXPECT_EQ(GetBitmapBits(nullptr, 6, bits.data()), 0);
    // Neither the font nor the bitmap was taken out of the DC, so the DC must go first; after that
    // both can be deleted.
    DeleteDC(dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(f));
    DeleteObject(reinterpret_cast<HGDIOBJ>(mono));
}

TEST(Text, WeightUnderlineAndStrikeOutAddInk) {
    // Draws one 'i' into a canvas the size of a single cell and returns its pixels, so the four
    // variants differ in nothing but the font attributes passed in.
    auto ink = [](int weight, DWORD under, DWORD strike) {
        Canvas c(8, 16);
        HFONT f = CreateFontA(16, 8, 0, 0, weight, 0, under, strike, 0, 0, 0, 0, 0, nullptr);
        SelectObject(c.dc, reinterpret_cast<HGDIOBJ>(f));
        SetTextColor(c.dc, RGB(255, 255, 255));
        SetBkMode(c.dc, TRANSPARENT);
        TextOutA(c.dc, 0, 0, "i", 1);
        auto rows = c.Ink(RGB(255, 255, 255));
        DeleteDC(c.dc); // the font goes with the DC and can be deleted
        // The destructor of the canvas still selects into c.dc and deletes it, so it needs a live
        // DC to work on. The bitmap was released together with the first one.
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
    // With an ascent of 14, row 14 is the first row below the baseline, and the line has to cover
    // the whole width of the cell.
    EXPECT_EQ(under[14], "########");
    EXPECT_EQ(strike[9], "########");
    // Confirms that the glyph alone does not fill this row, so the full row found above comes from
    // the underline.
    EXPECT_NE(plain[14], "########");
}

// ---- outline faces ----------------------------------------------------

HFONT Outline(int height, const char *face, int weight = FW_NORMAL, DWORD italic = 0, DWORD quality = 0,
              int escapement = 0, DWORD underline = 0, DWORD strike = 0) {
    // Width 0 leaves the face its own proportions. The angle is in tenths of a degree and is
    // passed twice, for the line and for the characters. ANSI_CHARSET matters: with OEM_CHARSET
    // even "Arial" ends up as the built-in face. The caller owns the handle, and mostly gives it
    // to a WithFont.
    return CreateFontA(height, 0, escapement, escapement, weight, italic, underline, strike, ANSI_CHARSET, 0, 0,
                       quality, 0, face);
}

// A font selected into a canvas for one scope.
struct WithFont {
    // Takes over the font and deletes it at the end of the scope. Declare it after the Canvas it
    // uses: locals are destroyed in reverse order, so the font then leaves the DC while the DC
    // still exists.
    WithFont(HDC dc_, HFONT f_) : dc(dc_), f(f_) { old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(f)); }
    ~WithFont() {
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(f));
    }
    HDC dc;
    HFONT f;
    HGDIOBJ old;
};

// The red channel of every pixel, rows top first.
std::vector<int> Grey(const Canvas &c) {
    // The red channel is the low byte of a COLORREF. For white text on black it equals the
    // coverage of the pixel, which is what the grey images from PIL hold. Pixel (x, y) lands at
    // index y * w + x.
    std::vector<int> v;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) v.push_back(static_cast<int>(GetPixel(c.dc, x, y) & 0xFF));
    return v;
}

// The box of pixels whose red channel is set: left, top, right, bottom
// (exclusive); right < 0 when there is none.
RECT InkBox(const Canvas &c) {
    // The box starts inside out, so the first inked pixel sets all four sides: a single one at (3,
    // 5) gives 3, 5, 4, 6. With no ink right and bottom stay -1, which a caller can test for. Blue
    // ink has no red and does not count.
    RECT r{c.w, c.h, -1, -1};
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (GetPixel(c.dc, x, y) & 0xFF) {
                r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

// Runs a shell command and returns what it printed. The output is read to its end before pclose,
// so the child cannot stall on a full pipe. A non-zero exit marks the test as failed but does not
// stop it, and a pipe that cannot be opened gives an empty string, so callers check what they
// parse.
std::string RunTool(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd << " (python3 with PIL and fontconfig's fc-match are needed)";
    return out;
}

// Ends in a space because callers append the subcommand and its arguments directly. Family names
// go in single quotes, since they contain spaces and the line passes through a shell.
const std::string kPil = std::string("/usr/bin/python3 ") + YX_SOURCE_DIR "/platform/tests/oracle/pil_text.py ";

// Every row of Wine's table: the face found, TEXTMETRIC, the extent of a
// string and the widths of the printable ASCII codes.
TEST(OutlineText, MetricsExtentsAndWidthsEqualWinesTable) {
    std::ifstream in(YX_TEST_DATA_DIR "/gdi-oracle/text.txt");
    ASSERT_TRUE(in) << "text.txt";
    HDC dc = CreateCompatibleDC(nullptr);
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        // Table rows begin with 'T'; blank lines and anything else are passed over and not
        // counted.
        if (line.empty() || line[0] != 'T') continue;
        std::istringstream is(line);
        std::string t, asked, style, eq, given, key;
        int height;
        is >> t >> std::quoted(asked) >> height >> style >> eq >> std::quoted(given);
        // The middle of a row is a run of name and number pairs that ends at the word "ext". The
        // two extents follow, then one more word, then the widths.
        std::map<std::string, long> want;
        while (is >> key && key != "ext") is >> want[key];
        SIZE wantExt;
        is >> wantExt.cx >> wantExt.cy >> key;
        // 95 is the number of codes from 32 to 126, both included, the same range that is asked of
        // GetCharWidth32A below.
        std::vector<int> wantWidths(95);
        for (int &w : wantWidths) is >> w;
        // One check at the end is enough: a stream that failed on a missing or malformed field
        // stays failed, so a short row is caught here before its values are used.
        ASSERT_TRUE(is) << line;
        SCOPED_TRACE(asked + " " + std::to_string(height) + " " + style);
        // Any style word other than "bold" or "italic" means the regular face. The object lives
        // for one turn of the loop, so each row starts with the DC's own font selected again.
        WithFont wf(dc, Outline(height, asked.c_str(), style == "bold" ? FW_BOLD : FW_NORMAL, style == "italic"));
        char face[64] = "";
        // The return value is the number of characters copied, without the closing null.
        EXPECT_EQ(GetTextFaceA(dc, sizeof face, face), static_cast<int>(given.size()));
        EXPECT_EQ(face, given);
        TEXTMETRICA tm;
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        const std::map<std::string, long> got = {
            {"h", tm.tmHeight},         {"a", tm.tmAscent},          {"d", tm.tmDescent},
            {"il", tm.tmInternalLeading}, {"el", tm.tmExternalLeading}, {"ave", tm.tmAveCharWidth},
            {"max", tm.tmMaxCharWidth}, {"w", tm.tmWeight},          {"oh", tm.tmOverhang},
            {"first", tm.tmFirstChar},  {"last", tm.tmLastChar},     {"def", tm.tmDefaultChar},
            {"brk", tm.tmBreakChar},    {"it", tm.tmItalic},         {"pf", tm.tmPitchAndFamily},
            {"cs", tm.tmCharSet}};
        // Comparing whole maps means a name that is missing from the table, or one that is not
        // listed here, fails just as a wrong number does.
        EXPECT_EQ(got, want);
        SIZE ext;
        ASSERT_TRUE(GetTextExtentPoint32A(dc, "Yorvex 8.0 Region", 17, &ext));
        EXPECT_EQ(ext.cx, wantExt.cx);
        EXPECT_EQ(ext.cy, wantExt.cy);
        std::vector<int> widths(95);
        ASSERT_TRUE(GetCharWidth32A(dc, 32, 126, widths.data()));
        EXPECT_EQ(widths, wantWidths);
        ++rows;
    }
    // Keeps an empty or shortened table from passing with little or nothing compared.
    EXPECT_GE(rows, 72);
    DeleteDC(dc);
}

// FreeType's advances as PIL's getlength answers them, for faces sized by
// their em (negative heights).
TEST(OutlineText, WidthsAgreeWithPilGetlength) {
    HDC dc = CreateCompatibleDC(nullptr);
    for (const char *family : {"Liberation Sans", "Liberation Serif", "Liberation Mono"})
        for (int ppem : {9, 14, 23, 40}) {
            SCOPED_TRACE(std::string(family) + " " + std::to_string(ppem));
            std::istringstream pil(RunTool(kPil + "widths '" + family + "' " + std::to_string(ppem)));
            // PIL answers in floating point and the widths are compared without tolerance, so an
            // advance with a fraction could not match a whole pixel width.
            std::vector<double> want(95);
            for (double &w : want) pil >> w;
            ASSERT_TRUE(pil);
            // The minus sign makes the size the em, which is what a pixels-per-em figure means to
            // FreeType. A positive one would set the cell height and give a smaller face.
            WithFont wf(dc, Outline(-ppem, family));
            std::vector<int> widths(95);
            ASSERT_TRUE(GetCharWidth32A(dc, 32, 126, widths.data()));
            for (int i = 0; i < 95; ++i) EXPECT_EQ(widths[i], want[i]) << "code " << i + 32;
        }
    DeleteDC(dc);
}

// Glyph pixels: white text on black at a baseline, against PIL drawing the
// same glyphs at the same pen positions; anti-aliased and one-bit.
TEST(OutlineText, PixelsMatchFreeTypeThroughPil) {
    struct Case {
        const char *family;
        int ppem;
        bool mono;
        int escapement;
    };
    const Case cases[] = {{"Liberation Sans", 17, false, 0},
                          {"Liberation Sans", 17, true, 0},
                          {"Liberation Serif", 13, true, 0},
                          {"Liberation Mono", 22, false, 0}};
    const std::string text = "Yorvex Wg&8{";
    // mkstemp writes the chosen name into this array, so it must be writable. The descriptor is
    // closed at once because the script is given the name; each case then writes its picture under
    // that name.
    char tmpl[] = "/tmp/yx-text-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.family) + " " + std::to_string(k.ppem) + (k.mono ? " mono" : " grey"));
        // Leaves room around the text: the baseline lies one and a half ems down a surface two ems
        // high, with one em of width per character. At 17 pixels per em that is baseline 25 on a
        // 204 x 34 canvas.
        const int base = k.ppem * 3 / 2, w = k.ppem * static_cast<int>(text.size()), h = k.ppem * 2;
        Canvas c(w, h);
        WithFont wf(c.dc, Outline(-k.ppem, k.family, FW_NORMAL, 0, k.mono ? NONANTIALIASED_QUALITY : 0));
        SetTextColor(c.dc, RGB(255, 255, 255));
        SetBkMode(c.dc, TRANSPARENT);
        SetTextAlign(c.dc, TA_BASELINE);
        ASSERT_TRUE(TextOutA(c.dc, 3, base, text.data(), static_cast<int>(text.size())));
        std::vector<int> adv(text.size());
        std::string args;
        // Follows the pen from the same start as TextOutA, adding each width GetCharWidth32A
        // reports, and hands PIL one position and code per character. The pictures can agree only
        // if TextOutA advances by those same widths.
        int x = 3;
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char ch = static_cast<unsigned char>(text[i]);
            ASSERT_TRUE(GetCharWidth32A(c.dc, ch, ch, &adv[i]));
            args += " " + std::to_string(x) + ":" + std::to_string(ch);
            x += adv[i];
        }
        RunTool(kPil + "draw '" + k.family + "' " + std::to_string(k.ppem) + (k.mono ? " 1 " : " 0 ") +
            std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(base) + " " + tmpl + args);
        std::ifstream pgm(tmpl, std::ios::binary);
        std::string magic;
        int pw, ph, maxv;
        pgm >> magic >> pw >> ph >> maxv;
        // One whitespace byte separates the header from the pixel data. Left in the stream, it
        // would shift the whole image by one byte.
        pgm.get();
        ASSERT_EQ(magic, "P5");
        ASSERT_EQ(pw, w);
        ASSERT_EQ(ph, h);
        std::vector<unsigned char> want(static_cast<size_t>(w) * h);
        pgm.read(reinterpret_cast<char *>(want.data()), static_cast<std::streamsize>(want.size()));
        const std::vector<int> got = Grey(c);
        int ink = 0, inkGot = 0, off = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                ink += want[i] > 0;
                inkGot += got[i] > 0;
                // One-bit text needs a looser match than grey text: position may differ by a
                // pixel, but the values must still be pure black or white.
                if (k.mono) {
                    ASSERT_TRUE(got[i] == 0 || got[i] == 255) << "one-bit text has no grey";
                    // PIL places some one-bit glyphs a pixel aside: a pixel is
                    // off when no neighbour of it in PIL's image has its value
                    bool near = false;
                    for (int j = -1; j <= 1 && !near; ++j)
                        for (int i2 = -1; i2 <= 1 && !near; ++i2) {
                            const int xx = x + i2, yy = y + j;
                            near = xx >= 0 && yy >= 0 && xx < w && yy < h &&
                                   want[static_cast<size_t>(yy) * w + xx] == got[i];
                        }
                    off += !near;
                } else {
                    // rounding of the blend may differ by a step
                    off += std::abs(got[i] - want[i]) > 2;
                }
            }
        EXPECT_GT(ink, 50);
        EXPECT_EQ(off, 0) << "of " << ink << " inked pixels";
        // The neighbour rule alone would forgive strokes that are too thick or too thin, so the
        // totals must also agree within a twentieth: 400 inked pixels allow 20 either way.
        EXPECT_NEAR(inkGot, ink, ink / 20);
    }
    unlink(tmpl);
}

// Antialiased ink over a busy background blends the same on 24-bit and
// 32-bit surfaces, at every alignment of the glyphs' rows (the 32-bit rows
// mix four pixels at a time) and in every colour channel.
TEST(OutlineText, BlendsAlikeOn24And32BitSurfaces) {
    const int w = 333, h = 70;
    HDC dcs[2];
    HBITMAP bms[2];
    HGDIOBJ olds[2];
    for (int k = 0; k < 2; ++k) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        // The two surfaces differ in nothing but their depth, so a difference in the result can
        // come only from the code path for that depth.
        bi.bmiHeader.biBitCount = k ? 32 : 24;
        dcs[k] = CreateCompatibleDC(nullptr);
        bms[k] = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
        olds[k] = SelectObject(dcs[k], reinterpret_cast<HGDIOBJ>(bms[k]));
        // RGB keeps the low 8 bits of each part, so the pattern wraps and varies from pixel to
        // pixel: at x = 40, y = 0 red is 280 - 256 = 24. A blend that took its background from the
        // wrong pixel would show.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) SetPixel(dcs[k], x, y, RGB(x * 7 + y, 255 - x * 3, y * 9 + x));
        SetBkMode(dcs[k], TRANSPARENT);
    }
    HFONT f = CreateFontA(-31, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "Liberation Sans");
    const COLORREF inks[] = {RGB(20, 200, 90), RGB(255, 255, 255), RGB(0, 0, 0), RGB(250, 3, 128)};
    for (int k = 0; k < 2; ++k) {
        HGDIOBJ of = SelectObject(dcs[k], reinterpret_cast<HGDIOBJ>(f));
        for (int i = 0; i < 4; ++i) {
            SetTextColor(dcs[k], inks[i]);
            // The lines start at columns 1, 4, 8 and 11, 15 rows apart, so runs of four pixels
            // meet the glyph edges at different offsets.
            TextOutA(dcs[k], 1 + i * 3 + i / 2, 2 + i * 15, "Wavy @glyphs, jumps & #42", 25);
        }
        SelectObject(dcs[k], of);
    }
    std::vector<uint8_t> a(static_cast<size_t>(w) * h * 3), b(a.size());
    // Both surfaces are read back in one layout of three bytes per pixel, so the buffers can be
    // compared directly whatever the depth.
    ASSERT_TRUE(YxTestReadDc(dcs[0], 0, 0, w, h, a.data()));
    ASSERT_TRUE(YxTestReadDc(dcs[1], 0, 0, w, h, b.data()));
    int partial = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t o = (static_cast<size_t>(y) * w + x) * 3;
            ASSERT_TRUE(a[o] == b[o] && a[o + 1] == b[o + 1] && a[o + 2] == b[o + 2]) << x << ", " << y;
            const COLORREF bg = RGB(x * 7 + y, 255 - x * 3, y * 9 + x), got = RGB(a[o], a[o + 1], a[o + 2]);
            // Counts pixels that are neither the original background nor one of the pure inks.
            // Those are the blended ones, and without enough of them the comparison above would
            // say nothing about blending.
            partial += got != bg && std::find(std::begin(inks), std::end(inks), got) == std::end(inks);
        }
    EXPECT_GT(partial, 500); // antialiased edges were mixed
    DeleteObject(reinterpret_cast<HGDIOBJ>(f));
    for (int k = 0; k < 2; ++k) {
        SelectObject(dcs[k], olds[k]);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bms[k]));
        DeleteDC(dcs[k]);
    }
}

TEST(OutlineText, HeightSignsWeightItalicAndFaceNames) {
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRICA tm;
    {
        // negative: the em; positive: the cell
        // (each of the three is rounded on its own, as Wine's table shows)
        WithFont wf(dc, Outline(-60, "Arial"));
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        // Cell height less internal leading is the em, which is what a negative height asks for.
        EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 60, 1);
        EXPECT_GT(tm.tmHeight, 64);
    }
    {
        WithFont wf(dc, Outline(60, "Arial"));
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        EXPECT_NEAR(tm.tmHeight, 60, 1);
        EXPECT_EQ(tm.tmPitchAndFamily & 1, 1) << "variable pitch";
    }
    {
        // Height 0 leaves the size to the implementation, so the test asks for no more than a
        // readable one.
        WithFont wf(dc, Outline(0, "Courier New", FW_BOLD, 1));
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        EXPECT_GT(tm.tmHeight, 8);
        EXPECT_EQ(tm.tmWeight, FW_BOLD);
        // The italic flag is reported as 255 and not as 1, so compare it with zero rather than
        // with TRUE.
        EXPECT_EQ(tm.tmItalic, 255);
        EXPECT_EQ(tm.tmPitchAndFamily & 1, 0) << "fixed pitch";
    }
    {
        // a face nobody has: another face stands in and says its own name
        WithFont wf(dc, Outline(-12, "Yorvex No Such Face"));
        char face[LF_FACESIZE] = "";
        EXPECT_GT(GetTextFaceA(dc, sizeof face, face), 0);
        EXPECT_STRNE(face, "Yorvex No Such Face");
        EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    }
    {
        WithFont wf(dc, Outline(-12, "Times New Roman"));
        // Too small on purpose: 8 bytes hold seven characters and the null, so the name is cut to
        // "Times N" and 7 is returned.
        char face[8];
        // A null buffer asks for the size needed: 15 characters and the null. A real buffer of
        // size 0 is a different case and answers 0, as checked below.
        EXPECT_EQ(GetTextFaceA(dc, 0, nullptr), 16) << "the size with the null";
        EXPECT_EQ(GetTextFaceA(dc, sizeof face, face), 7);
        EXPECT_STREQ(face, "Times N");
        EXPECT_EQ(GetTextFaceA(dc, 0, face), 0);
        LOGFONTA lf;
        ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(wf.f), sizeof lf, &lf), static_cast<int>(sizeof lf));
        // GetObjectA gives back the request as it was made, sign included, and not the size that
        // came out of it.
        EXPECT_EQ(lf.lfHeight, -12);
        EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
        EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(wf.f), 0, nullptr), static_cast<int>(sizeof lf));
    }
    // what has no face name, or names a raster face, keeps the built-in face
    struct Builtin {
        const char *face;
        DWORD charset;
    } builtins[] = {{nullptr, ANSI_CHARSET}, {"System", ANSI_CHARSET}, {"MS Sans Serif", ANSI_CHARSET},
                    {"Arial", OEM_CHARSET}};
    for (const Builtin &b : builtins) {
        WithFont wf(dc, CreateFontA(-20, 0, 0, 0, 0, 0, 0, 0, b.charset, 0, 0, 0, 0, b.face));
        ASSERT_TRUE(GetTextMetricsA(dc, &tm));
        // Height 20, width 10 and no leading together identify the built-in face. An outline face
        // asked for -20 would have a cell taller than its em.
        EXPECT_EQ(tm.tmHeight, 20) << (b.face ? b.face : "(none)");
        EXPECT_EQ(tm.tmAveCharWidth, 10);
        EXPECT_EQ(tm.tmInternalLeading, 0);
    }
    // bad calls
    INT w;
    // A range whose first code lies after its last is refused.
    EXPECT_FALSE(GetCharWidth32A(dc, 66, 65, &w));
    EXPECT_FALSE(GetCharWidth32A(dc, 65, 65, nullptr));
    EXPECT_EQ(GetTextFaceA(nullptr, 4, nullptr), 0);
    DeleteDC(dc);
}

TEST(OutlineText, ExtTextOutRectanglesAdvancesAndCurrentPosition) {
    const COLORREF white = RGB(255, 255, 255), blue = RGB(0, 0, 255);
    Canvas c(80, 40);
    // One-bit quality keeps glyph pixels at exactly the text colour, which the comparisons through
    // Ink below depend on.
    WithFont wf(c.dc, Outline(-20, "Liberation Sans", FW_NORMAL, 0, NONANTIALIASED_QUALITY));
    SetTextColor(c.dc, white);
    SetBkColor(c.dc, blue);
    SetBkMode(c.dc, TRANSPARENT);
    // an opaque rectangle is filled whatever the background mode, with or
    // without text
    RECT r{5, 6, 25, 16};
    // A null string is accepted here because the count is 0. The rectangle takes the background
    // colour even though the mode was set to TRANSPARENT.
    ASSERT_TRUE(ExtTextOutA(c.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(GetPixel(c.dc, x, y), (x >= 5 && x < 25 && y >= 6 && y < 16) ? blue : RGB(0, 0, 0));
    // clipped: nothing outside the rectangle, though the text runs past it
    Canvas k(80, 40);
    WithFont wk(k.dc, Outline(-20, "Liberation Sans", FW_NORMAL, 0, NONANTIALIASED_QUALITY));
    SetTextColor(k.dc, white);
    SetBkMode(k.dc, TRANSPARENT);
    RECT clip{10, 5, 30, 20};
    // The text starts left of and above the rectangle and runs past its right side, so ink has to
    // be cut on more than one edge.
    ASSERT_TRUE(ExtTextOutA(k.dc, 2, 2, ETO_CLIPPED, &clip, "WWWW", 4, nullptr));
    const RECT box = InkBox(k);
    EXPECT_GE(box.left, 10);
    EXPECT_LE(box.right, 30);
    EXPECT_LE(box.bottom, 20);
    EXPECT_GT(box.right, box.left) << "some ink inside";
    // advances: each 'l' 17 pixels after the one before it
    Canvas a(80, 40), b(80, 40);
    WithFont fa(a.dc, Outline(-20, "Liberation Sans", FW_NORMAL, 0, NONANTIALIASED_QUALITY));
    WithFont fb(b.dc, Outline(-20, "Liberation Sans", FW_NORMAL, 0, NONANTIALIASED_QUALITY));
    for (Canvas *cv : {&a, &b}) SetTextColor(cv->dc, white), SetBkMode(cv->dc, TRANSPARENT);
    // The third advance would place a character after the last one, so it has no visible effect.
    const INT dx[3] = {17, 17, 17};
    ASSERT_TRUE(ExtTextOutA(a.dc, 2, 2, 0, nullptr, "lll", 3, dx));
    ASSERT_TRUE(TextOutA(b.dc, 2, 2, "l", 1));
    const auto one = b.Ink(white), three = a.Ink(white);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            // The expected picture is a single 'l' laid over itself at shifts of 0, 17 and 34. The
            // bounds on x are tested first so the shifted index never goes below zero.
            const bool want = one[y][x] == '#' || (x >= 17 && one[y][x - 17] == '#') || (x >= 34 && one[y][x - 34] == '#');
            ASSERT_EQ(three[y][x] == '#', want) << x << "," << y;
        }
    // TA_UPDATECP: text starts at the current position and moves it
    SIZE ext;
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "ab", 2, &ext));
    MoveToEx(c.dc, 7, 3, nullptr);
    SetTextAlign(c.dc, TA_UPDATECP);
    // With TA_UPDATECP the coordinates passed in are ignored; (50, 50) lies below this 40-row
    // canvas, so it could not be mistaken for the current position.
    ASSERT_TRUE(TextOutA(c.dc, 50, 50, "ab", 2));
    POINT p;
    // MoveToEx hands back the position it replaces, which is how the place where the text left off
    // is read. It must have moved right by the extent and stayed on the same row.
    MoveToEx(c.dc, 0, 0, &p);
    EXPECT_EQ(p.x, 7 + ext.cx);
    EXPECT_EQ(p.y, 3);
    // TA_TOP is 0, so this also switches TA_UPDATECP off again for the calls that follow on this
    // DC.
    SetTextAlign(c.dc, TA_TOP);
    // wide strings: the Windows-1252 bytes and their Unicode draw alike
    Canvas wa(60, 30), ww(60, 30);
    WithFont fwa(wa.dc, Outline(-18, "Arial")), fww(ww.dc, Outline(-18, "Arial"));
    // The last escape ends at the 'z' because that is not a hexadecimal digit, so the string is
    // four bytes, one for each wide character below.
    ASSERT_TRUE(ExtTextOutA(wa.dc, 1, 1, 0, nullptr, "\xE9\x80\x99z", 4, nullptr));
    const WCHAR wide[] = {0xE9, 0x20AC, 0x2122, u'z'};
    ASSERT_TRUE(ExtTextOutW(ww.dc, 1, 1, 0, nullptr, wide, 4, nullptr));
    EXPECT_EQ(Grey(wa), Grey(ww));
    SIZE sa, sw;
    ASSERT_TRUE(GetTextExtentPoint32A(wa.dc, "\xE9\x80\x99z", 4, &sa));
    ASSERT_TRUE(GetTextExtentPoint32W(ww.dc, wide, 4, &sw));
    EXPECT_EQ(sa.cx, sw.cx);
    EXPECT_FALSE(ExtTextOutW(c.dc, 0, 0, 0, nullptr, nullptr, 2, nullptr));
}

TEST(OutlineText, ScaledMappingRotationDecorationAndHugeSizes) {
    const COLORREF white = RGB(255, 255, 255);
    // a logical font of -10 on a DC that doubles: the pixels of -20 at
    // twice the coordinates; metrics answer in logical units
    Canvas plain(60, 40), scaled(60, 40);
    WithFont fp(plain.dc, Outline(-20, "Liberation Serif"));
    WithFont fs(scaled.dc, Outline(-10, "Liberation Serif"));
    // The extents set next take effect in this mode, while MM_TEXT ignores them. One logical unit
    // becomes two pixels, so a font of -10 is drawn at 20 and the point (2, 3) lands on (4, 6).
    SetMapMode(scaled.dc, MM_ANISOTROPIC);
    SetWindowExtEx(scaled.dc, 1, 1, nullptr);
    SetViewportExtEx(scaled.dc, 2, 2, nullptr);
    for (Canvas *cv : {&plain, &scaled}) SetTextColor(cv->dc, white), SetBkMode(cv->dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(plain.dc, 4, 6, "Rg", 2));
    ASSERT_TRUE(TextOutA(scaled.dc, 2, 3, "Rg", 2));
    TEXTMETRICA tp, ts;
    ASSERT_TRUE(GetTextMetricsA(plain.dc, &tp));
    ASSERT_TRUE(GetTextMetricsA(scaled.dc, &ts));
    // Each DC rounds its own height to whole units, so doubling the logical one may miss the
    // device one by a pixel.
    EXPECT_NEAR(ts.tmHeight * 2, tp.tmHeight, 1);
    SIZE ep, es;
    ASSERT_TRUE(GetTextExtentPoint32A(plain.dc, "Rg", 2, &ep));
    ASSERT_TRUE(GetTextExtentPoint32A(scaled.dc, "Rg", 2, &es));
    EXPECT_NEAR(es.cx * 2, ep.cx, 1);
    // GetPixel takes logical coordinates, so with the doubling still set Grey would visit every
    // second pixel and run off the bitmap.
    SetMapMode(scaled.dc, MM_TEXT); // read back pixel by pixel
    EXPECT_EQ(Grey(plain), Grey(scaled));

    // escapement 90 degrees: the line runs up the surface from the
    // reference point; its extent does not change
    Canvas up(50, 120);
    WithFont fu(up.dc, Outline(-16, "Liberation Sans", FW_NORMAL, 0, 0, 900));
    SetTextColor(up.dc, white), SetBkMode(up.dc, TRANSPARENT);
    SetTextAlign(up.dc, TA_BASELINE);
    SIZE eu;
    ASSERT_TRUE(GetTextExtentPoint32A(up.dc, "Yorvex", 6, &eu));
    ASSERT_TRUE(TextOutA(up.dc, 30, 110, "Yorvex", 6));
    RECT box = InkBox(up);
    EXPECT_GT(box.bottom - box.top, 2 * (box.right - box.left));
    // Turned by 90 degrees, the width of the string becomes the height of the ink. The extent
    // itself is still measured along the line of text, hence the comparison with cx.
    EXPECT_NEAR(box.bottom - box.top, eu.cx, 3);
    EXPECT_LE(box.right, 31) << "glyphs stand left of an upward baseline";
    EXPECT_LE(box.bottom, 111);

    // underline and strike-out: one full row each across the text, the
    // underline below the baseline and the strike-out above it
    Canvas d(90, 40);
    WithFont fd(d.dc, Outline(-24, "Arial", FW_NORMAL, 0, NONANTIALIASED_QUALITY, 0, 1, 1));
    SetTextColor(d.dc, white), SetBkMode(d.dc, TRANSPARENT), SetTextAlign(d.dc, TA_BASELINE);
    SIZE ed;
    ASSERT_TRUE(GetTextExtentPoint32A(d.dc, "o o", 3, &ed));
    ASSERT_TRUE(TextOutA(d.dc, 5, 28, "o o", 3));
    const auto rows = d.Ink(white);
    // A row fully inked across the width of the text can only be a decoration line, since a row of
    // the letters alone is broken by the space between them.
    const std::string full = std::string(5, '.') + std::string(ed.cx, '#') + std::string(90 - 5 - ed.cx, '.');
    int under = -1, strike = -1;
    // The conditional picks the variable to assign: a full row at or below the baseline at 28 is
    // the underline, one above it the strike-out. Of a line several rows thick the lowest is kept.
    for (int y = 0; y < 40; ++y)
        if (rows[y] == full) (y >= 28 ? under : strike) = y;
    EXPECT_GE(under, 28);
    EXPECT_GE(strike, 0);
    EXPECT_LT(strike, 28);

    // sizes beyond any surface are clamped and drawn into the clip box
    // only: quick, bounded, and the inside of a glyph is inked
    Canvas huge(40, 40);
    WithFont fh(huge.dc, Outline(-2000000, "Liberation Sans", FW_NORMAL, 0, NONANTIALIASED_QUALITY));
    TEXTMETRICA th;
    ASSERT_TRUE(GetTextMetricsA(huge.dc, &th));
    EXPECT_LE(th.tmHeight, 40000);
    SetTextColor(huge.dc, white), SetBkMode(huge.dc, TRANSPARENT), SetTextAlign(huge.dc, TA_BASELINE);
    // the stem of an 'l' at 16384 pixels spans 1104..2544 right of the pen
    // and 11872 up from the baseline: (20, 20) is in it
    ASSERT_TRUE(TextOutA(huge.dc, -1800, 5000, "l", 1));
    // Seen from the pen at (-1800, 5000) this pixel is 1820 to the right and 4980 up, well within
    // the stem.
    EXPECT_EQ(GetPixel(huge.dc, 20, 20), white);
}

// A clip of several runs per row with holes cuts text, opaque boxes and
// decorations to exactly its pixels: each case drawn through the clip
// equals the same call unclipped, kept where the clip lets it through.
TEST(OutlineText, ComplexClipKeepsExactlyTheUnclippedPixelsInside) {
    constexpr int W = 70, H = 34;
    // CombineRgn needs an existing region to write to, so the clip starts out empty and the
    // rectangles are added one at a time.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    // The parts overlap in height so that rows have several runs: row 5 has four of them, from 2
    // to 13, 16 to 17, 20 to 45 and 50 to 60. The part one pixel wide tests the shortest possible
    // run.
    const RECT parts[] = {{2, 1, 13, 30}, {16, 4, 17, 33}, {20, 0, 45, 12}, {22, 15, 69, 26}, {50, 2, 60, 33}};
    for (const RECT &r : parts) {
        HRGN p = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(clip, clip, p, RGN_OR);
        DeleteObject(reinterpret_cast<HGDIOBJ>(p));
    }
    HRGN hole = CreateEllipticRgn(30, 17, 41, 24);
    CombineRgn(clip, clip, hole, RGN_DIFF);
    DeleteObject(reinterpret_cast<HGDIOBJ>(hole));
    // The lambdas capture nothing, so they convert to plain function pointers. Each gets a DC with
    // colours and clip already set, and has to take its font out again before returning.
    struct Case {
        const char *name;
        int bpp;
        void (*draw)(HDC);
    };
    const Case cases[] = {
        {"antialiased", 32, [](HDC dc) {
             WithFont f(dc, Outline(-22, "Liberation Sans", FW_BOLD));
             TextOutA(dc, 1, 2, "Wg@Mj", 5);
         }},
        {"antialiased on 24 bits, opaque and underlined", 24, [](HDC dc) {
             WithFont f(dc, Outline(-18, "Liberation Serif", FW_NORMAL, 1, 0, 0, 1, 1));
             SetBkMode(dc, OPAQUE);
             TextOutA(dc, 0, 5, "Qa%Yk", 5);
         }},
        {"turned and struck out", 16, [](HDC dc) {
             // 300 tenths of a degree, so the glyphs, the strike-out and the opaque box are all
             // slanted and cross the edges of the clip at an angle.
             WithFont f(dc, Outline(-16, "Liberation Sans", FW_NORMAL, 0, 0, 300, 1, 1));
             SetBkMode(dc, OPAQUE);
             TextOutA(dc, 4, 28, "Hello", 5);
         }},
        {"two-level on a palette", 8, [](HDC dc) {
             WithFont f(dc, Outline(-20, "Liberation Mono"));
             TextOutA(dc, 0, 0, "Ox#", 3);
         }},
        {"built-in face, opaque box and clipped", 24, [](HDC dc) {
             HFONT f = CreateFontA(20, 12, 0, 0, FW_BOLD, 0, 1, 1, 0, 0, 0, 0, 0, nullptr);
             HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(f));
             SetBkMode(dc, OPAQUE);
             const RECT box{3, 3, 64, 31};
             ExtTextOutA(dc, 1, 4, ETO_OPAQUE | ETO_CLIPPED, &box, "AbW_y", 5, nullptr);
             SelectObject(dc, old);
             DeleteObject(reinterpret_cast<HGDIOBJ>(f));
         }},
    };
    for (const Case &c : cases) {
        // Holds three pictures in a fixed order: 0 drawn without the clip, 1 drawn through it, 2
        // the surface before drawing. The comparison below relies on that order, so the unclipped
        // pass has to come first.
        std::vector<std::vector<uint8_t>> pixels;
        for (bool clipped : {false, true}) {
            // BITMAPINFO has room for one palette entry, so this struct puts sixteen behind the
            // header for the 8-bit case. At the other depths biClrUsed is 0.
            struct {
                BITMAPINFOHEADER h;
                RGBQUAD c[16];
            } bi{};
            bi.h.biSize = sizeof bi.h;
            bi.h.biWidth = W;
            bi.h.biHeight = -H;
            bi.h.biPlanes = 1;
            bi.h.biBitCount = static_cast<WORD>(c.bpp);
            bi.h.biClrUsed = c.bpp == 8 ? 16 : 0;
            for (int i = 0; i < 16; ++i) bi.c[i] = RGBQUAD{static_cast<BYTE>(16 * i), static_cast<BYTE>(255 - 16 * i), static_cast<BYTE>(80 * i), 0};
            void *bits = nullptr;
            HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(bm, nullptr) << c.name;
            // Rows are padded to a multiple of four bytes: 70 pixels at 24 bits take 210 bytes,
            // which becomes 212.
            const size_t stride = static_cast<size_t>((W * c.bpp + 31) / 32 * 4), size = stride * H;
            // A varied background makes wrongly blended or wrongly copied pixels visible. At 8
            // bits the values stay below 13, so each is a valid index into the palette of 16.
            for (size_t i = 0; i < size; ++i) static_cast<uint8_t *>(bits)[i] = static_cast<uint8_t>(c.bpp == 8 ? i % 13 : i * 29 + 7);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
            SetTextColor(dc, RGB(250, 240, 20));
            SetBkColor(dc, RGB(10, 60, 200));
            SetBkMode(dc, TRANSPARENT);
            if (clipped) SelectClipRgn(dc, clip);
            c.draw(dc);
            // The pixels are copied out here because the memory belongs to the bitmap and
            // disappears with it at the end of the pass.
            pixels.emplace_back(static_cast<uint8_t *>(bits), static_cast<uint8_t *>(bits) + size);
            if (clipped) {
                // the untouched surface, for the pixels outside
                for (size_t i = 0; i < size; ++i) static_cast<uint8_t *>(bits)[i] = static_cast<uint8_t>(c.bpp == 8 ? i % 13 : i * 29 + 7);
                // The fill above depends on the byte index alone, so repeating it gives exactly
                // what the surface held before drawing.
                pixels.emplace_back(static_cast<uint8_t *>(bits), static_cast<uint8_t *>(bits) + size);
            }
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        }
        const int bytes = c.bpp / 8;
        const size_t stride = static_cast<size_t>((W * c.bpp + 31) / 32 * 4);
        int inside = 0, inked = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bytes;
                const bool in = PtInRegion(clip, x, y);
                // Inside the clip the result must equal the unclipped drawing, and outside it the
                // untouched background. PtInRegion asks the same region that was selected, so the
                // test needs no geometry of its own.
                const auto &want = in ? pixels[0] : pixels[2];
                inside += in;
                inked += in && std::memcmp(&pixels[0][at], &pixels[2][at], static_cast<size_t>(bytes)) != 0;
                ASSERT_EQ(0, std::memcmp(&pixels[1][at], &want[at], static_cast<size_t>(bytes)))
                    << c.name << " at " << x << "," << y << (in ? " inside" : " outside");
            }
        // The two bounds keep the case meaningful: enough pixels inside the clip were changed by
        // the drawing, and some were left as they were.
        EXPECT_GT(inked, 40) << c.name << ": the text reaches into the clip";
        EXPECT_LT(inked, inside) << c.name;
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(clip));
}

TEST(OutlineText, GlyphOutlinesForPaths) {
    Canvas c(60, 40);
    WithFont wf(c.dc, Outline(-30, "Liberation Sans", FW_NORMAL, 0, NONANTIALIASED_QUALITY));
    SetTextColor(c.dc, RGB(255, 255, 255));
    SetBkMode(c.dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(c.dc, 10, 2, "o", 1));
    const RECT ink = InkBox(c);
    const WCHAR o[] = {u'o'};
    // With no buffers and a count of 0 the call reports how many points there are; the second
    // call, with room for that many, fills them in.
    const int n = YxTestTextOutlines(c.dc, 10, 2, o, 1, nullptr, nullptr, 0);
    ASSERT_GT(n, 8);
    std::vector<POINT> pts(n);
    std::vector<BYTE> types(n);
    ASSERT_EQ(YxTestTextOutlines(c.dc, 10, 2, o, 1, pts.data(), types.data(), n), n);
    // two contours, each opened by a move and closed on its last point;
    // Beziers come in threes
    int moves = 0, closes = 0, run = 0;
    RECT box{1000, 1000, -1000, -1000};
    for (int i = 0; i < n; ++i) {
        // The types follow GetPath: 6 is PT_MOVETO, 4 is PT_BEZIERTO, and bit 0 is PT_CLOSEFIGURE.
        // That bit can be set on any kind of point, so it is masked off before comparing.
        const BYTE kind = types[i] & ~1;
        moves += kind == 6;
        closes += types[i] & 1;
        // Each Bezier segment takes two control points and an end point, so a run of them must
        // have a length divisible by three whenever another kind of point ends it.
        if (kind == 4) ++run;
        else {
            EXPECT_EQ(run % 3, 0);
            run = 0;
        }
        box.left = std::min(box.left, pts[i].x), box.right = std::max(box.right, pts[i].x);
        box.top = std::min(box.top, pts[i].y), box.bottom = std::max(box.bottom, pts[i].y);
    }
    EXPECT_EQ(types[0], 6);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(types[n - 1] & 1, 1);
    // the outline encloses the drawn pixels, give or take a pixel
    EXPECT_NEAR(box.left, ink.left, 1);
    EXPECT_NEAR(box.right, ink.right, 1);
    EXPECT_NEAR(box.top, ink.top, 1);
    EXPECT_NEAR(box.bottom, ink.bottom, 1);
    // the built-in face has no outlines
    SelectObject(c.dc, wf.old);
    // A font without outlines is reported as -1, which keeps it apart from a count of points.
    EXPECT_EQ(YxTestTextOutlines(c.dc, 0, 0, o, 1, nullptr, nullptr, 0), -1);
    SelectObject(c.dc, reinterpret_cast<HGDIOBJ>(wf.f));
}

// Text drawn while a path is open adds its glyph outlines to the path and
// draws nothing; the filled path covers the pixels FreeType inks (PIL).
TEST(OutlineText, TextIntoAnOpenPathFillsAsPilDrawsIt) {
    const int ppem = 40, base = 50, w = 240, h = 70;
    const std::string text = "Wag&8";
    Canvas c(w, h);
    WithFont wf(c.dc, Outline(-ppem, "Liberation Sans"));
    SetTextAlign(c.dc, TA_BASELINE);
    SetTextColor(c.dc, RGB(255, 255, 255));
    ASSERT_TRUE(BeginPath(c.dc));
    ASSERT_TRUE(TextOutA(c.dc, 5, base, text.data(), static_cast<int>(text.size())));
    ASSERT_TRUE(EndPath(c.dc));
    // The background mode is still opaque and the default background is white, so a painted text
    // cell would be noticed here as well as a glyph.
    EXPECT_EQ(InkBox(c).right, -1) << "text into a path draws nothing";
    const int n = GetPath(c.dc, nullptr, nullptr, 0);
    ASSERT_GT(n, 40);
    std::vector<POINT> pts(static_cast<size_t>(n));
    std::vector<BYTE> types(static_cast<size_t>(n));
    // The path is read before it is filled, because FillPath uses it up.
    ASSERT_EQ(GetPath(c.dc, pts.data(), types.data(), n), n);
    EXPECT_EQ(types[0], PT_MOVETO);
    EXPECT_TRUE(types[static_cast<size_t>(n) - 1] & PT_CLOSEFIGURE);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ oldBrush = SelectObject(c.dc, reinterpret_cast<HGDIOBJ>(white));
    // Under the winding rule overlapping contours stay solid, while the inner contour of a letter
    // such as 'a' runs the other way round and remains a hole.
    SetPolyFillMode(c.dc, WINDING);
    ASSERT_TRUE(FillPath(c.dc));
    SelectObject(c.dc, oldBrush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(white));

    std::string args;
    int x = 5;
    for (char ch : text) {
        int adv = 0;
        ASSERT_TRUE(GetCharWidth32A(c.dc, static_cast<unsigned char>(ch), static_cast<unsigned char>(ch), &adv));
        args += " " + std::to_string(x) + ":" + std::to_string(static_cast<unsigned char>(ch));
        x += adv;
    }
    char tmpl[] = "/tmp/yx-textpath-XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    // The 1 asks for a one-bit picture, because a filled path has no grey edges either.
    RunTool(kPil + "draw 'Liberation Sans' " + std::to_string(ppem) + " 1 " + std::to_string(w) + " " +
            std::to_string(h) + " " + std::to_string(base) + " " + tmpl + args);
    std::ifstream pgm(tmpl, std::ios::binary);
    std::string magic;
    int pw = 0, ph = 0, maxv = 0;
    pgm >> magic >> pw >> ph >> maxv;
    pgm.get();
    std::vector<unsigned char> want(static_cast<size_t>(w) * h);
    pgm.read(reinterpret_cast<char *>(want.data()), static_cast<std::streamsize>(want.size()));
    unlink(tmpl);
    ASSERT_EQ(magic, "P5");
    ASSERT_EQ(pw, w);
    const std::vector<int> got = Grey(c);
    // every inked pixel has ink of the other picture within one pixel
    auto near = [&](auto &&pic, int px, int py) {
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                const int xx = px + i, yy = py + j;
                if (xx >= 0 && yy >= 0 && xx < w && yy < h && pic(static_cast<size_t>(yy) * w + xx)) return true;
            }
        return false;
    };
    int ink = 0, inkGot = 0, off = 0;
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const size_t i = static_cast<size_t>(py) * w + px;
            ink += want[i] > 0;
            inkGot += got[i] > 0;
            // Both directions are needed: this line finds ink that PIL does not have, the next one
            // ink that PIL has and the path lacks.
            if (got[i] > 0 && !near([&](size_t k) { return want[k] > 0; }, px, py)) ++off;
            if (want[i] > 0 && !near([&](size_t k) { return got[k] > 0; }, px, py)) ++off;
        }
    EXPECT_GT(ink, 500);
    EXPECT_EQ(off, 0) << "of " << ink << " inked pixels";
    EXPECT_NEAR(inkGot, ink, ink / 20);

    // ExtTextOutW with its own advances; the built-in face adds nothing
    ASSERT_TRUE(BeginPath(c.dc));
    const WCHAR ab[] = {u'A', u'B'};
    // The first advance puts 'B' at x = 100. At 40 pixels per em two letters set normally would
    // end well short of that, so a point beyond 100 shows that the advance was used.
    const INT dx[] = {100, 0};
    ASSERT_TRUE(ExtTextOutW(c.dc, 0, base, 0, nullptr, ab, 2, dx));
    ASSERT_TRUE(EndPath(c.dc));
    const int m = GetPath(c.dc, nullptr, nullptr, 0);
    ASSERT_GT(m, 0);
    std::vector<POINT> q(static_cast<size_t>(m));
    std::vector<BYTE> qt(static_cast<size_t>(m));
    ASSERT_EQ(GetPath(c.dc, q.data(), qt.data(), m), m);
    int xmax = 0;
    for (const POINT &p : q) xmax = std::max<int>(xmax, p.x);
    EXPECT_GT(xmax, 100) << "B starts at the given advance";
    SelectObject(c.dc, wf.old);
    ASSERT_TRUE(BeginPath(c.dc));
    // The call still succeeds with the built-in face selected; it just has no outlines to add.
    EXPECT_TRUE(TextOutA(c.dc, 0, base, "AB", 2));
    ASSERT_TRUE(EndPath(c.dc));
    // 0 means a path that exists but is empty; GetPath answers -1 when there is no path to read.
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), 0);
    SelectObject(c.dc, reinterpret_cast<HGDIOBJ>(wf.f));
}

} // namespace

// DT_EXPANDTABS puts what follows a tab at the next stop of eight average
// characters; without it the tab is drawn as a character.
TEST(DrawText, ExpandTabsToStopsOfEightAverageCharacters) {
    Canvas c(200, 20, RGB(255, 255, 255)), want(200, 20, RGB(255, 255, 255));
    TEXTMETRICA tm{};
    GetTextMetricsA(c.dc, &tm);
    // The DC has the built-in face with an average width of 8, so the stops are 64 pixels apart.
    const int stop = 8 * tm.tmAveCharWidth;
    SIZE b{};
    GetTextExtentPoint32A(c.dc, "b", 1, &b);
    RECT calc{0, 0, 0, 0};
    DrawTextA(c.dc, "ab\tb", -1, &calc, DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT);
    // "ab" ends at 16, so the tab moves on to 64 and the 'b' after it brings the right edge to 72.
    // DT_CALCRECT measures without drawing, which leaves the canvas blank for the call below.
    EXPECT_EQ(calc.right, stop + b.cx);
    RECT r{0, 0, 200, 20};
    DrawTextA(c.dc, "ab\tb", -1, &r, DT_EXPANDTABS | DT_SINGLELINE | DT_NOPREFIX);
    // The expected picture is put together from two separate calls, with 'b' placed directly at
    // the stop, so no tab handling goes into it.
    TextOutA(want.dc, 0, 0, "ab", 2);
    TextOutA(want.dc, stop, 0, "b", 1);
    EXPECT_EQ(c.Ink(RGB(0, 0, 0)), want.Ink(RGB(0, 0, 0)));
    // a tab past a stop goes to the next one
    std::string longer(9, 'W');
    RECT calc2{0, 0, 0, 0};
    DrawTextA(c.dc, (longer + "\tb").c_str(), -1, &calc2, DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT);
    SIZE ww{};
    GetTextExtentPoint32A(c.dc, longer.c_str(), 9, &ww);
    // Nine letters are 72 pixels wide, already past the stop at 64. Integer division gives 1, so
    // the next stop is 2 * 64 = 128 and the right edge 136.
    EXPECT_EQ(calc2.right, (ww.cx / stop + 1) * stop + b.cx);
    RECT plain{0, 0, 0, 0};
    DrawTextA(c.dc, "ab\tb", -1, &plain, DT_SINGLELINE | DT_CALCRECT);
    SIZE all{};
    GetTextExtentPoint32A(c.dc, "ab\tb", 4, &all);
    // Without DT_EXPANDTABS the tab counts as one more character, so the width equals the plain
    // extent of all four.
    EXPECT_EQ(plain.right, all.cx);
}
