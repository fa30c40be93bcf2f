// Text with relief: the copies' places through the GDI log, the pixels
// against plain renders composed by hand, the foreground image, the turned
// variant's origin, and the DC left as it was.
#include "efx_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace text3d_test {

namespace {

const char kText[] = "Relief Ag";

// Bilevel glyphs, so that composed renders compare exactly.
HFONT TestFont(int height = -22, int escapement = 0) {
    return CreateFontA(height, 0, escapement, escapement, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0,
                       NONANTIALIASED_QUALITY, 0, "Arial");
}

// The unturned extent of the text in the font.
SIZE Extent(HDC dc, HFONT f) {
    SIZE e{};
    HFONT old = SelectObject(dc, f);
    GetTextExtentPoint32A(dc, kText, static_cast<int>(strlen(kText)), &e);
    SelectObject(dc, old);
    return e;
}

struct DcState {
    HGDIOBJ font, brush, pen;
    COLORREF text, bk;
    int mode;
    UINT align;
    explicit DcState(HDC dc)
        : font(GetCurrentObject(dc, OBJ_FONT)), brush(GetCurrentObject(dc, OBJ_BRUSH)),
          pen(GetCurrentObject(dc, OBJ_PEN)), text(GetTextColor(dc)), bk(GetBkColor(dc)), mode(SetBkMode(dc, OPAQUE)),
          align(GetTextAlign(dc)) {
        SetBkMode(dc, mode);
    }
    bool operator==(const DcState &o) const {
        return font == o.font && brush == o.brush && pen == o.pen && text == o.text && bk == o.bk &&
               mode == o.mode && align == o.align;
    }
};

// The rectangles (left, top, right, bottom) of the text drawing calls on dc.
std::vector<RECT> TextRects(HDC dc, int kind, const std::function<void()> &run, std::vector<POINT> *at = nullptr) {
    YxTestGdiLogStart();
    run();
    YxTestGdiLogStop();
    std::vector<RECT> out;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e;
        YxTestGdiLogGet(i, &e);
        if (e.nKind != kind || e.hDC != dc || (kind == YX_GDILOG_DRAWTEXT && (e.dwRop & DT_CALCRECT))) continue;
        out.push_back({e.xDest, e.yDest, e.xDest + e.wDest, e.yDest + e.hDest});
        if (at) at->push_back({e.xSrc, e.ySrc});
    }
    return out;
}

struct Copy {
    int x, y;
    char colour; // 'h' highlight, 's' shadow
};
struct StyleCase {
    uint32_t style;
    int dx, dy;
    RECT inset; // left, top grow; right, bottom shrink
    std::vector<Copy> copies;
};

// The table of styles, with the depth cases worth a look.
const std::vector<StyleCase> &Styles() {
    static const std::vector<StyleCase> v = {
        {0, 0, 0, {0, 0, 0, 0}, {{0, 0, 'h'}}},
        {1, 0, 0, {0, 0, 1, 1}, {{1, 1, 'h'}}},
        {2, 0, 0, {1, 1, 1, 1}, {{-1, -1, 's'}, {1, 1, 'h'}}},
        {3, 0, 0, {1, 1, 0, 0}, {{-1, -1, 'h'}}},
        {4, 0, 0, {1, 1, 1, 1}, {{-1, -1, 'h'}, {1, 1, 's'}}},
        {5, 3, -2, {0, 2, 3, 0}, {{3, -2, 's'}}},
        {6, 4, 2, {0, 0, 4, 2}, {{4, 2, 's'}, {3, 2, 's'}, {2, 1, 's'}, {1, 1, 's'}}},
        {6, -2, -4, {2, 4, 0, 0}, {{-2, -4, 's'}, {-2, -3, 's'}, {-1, -2, 's'}, {-1, -1, 's'}}},
        {6, 5, 0, {0, 0, 5, 0}, {}},
        {7, 2, 2, {1, 1, 3, 3},
         {{3, 3, 's'}, {2, 2, 's'}, {1, 1, 's'}, {-1, 0, 'h'}, {1, 0, 'h'}, {0, -1, 'h'}, {0, 1, 'h'}}},
        {7, 0, -1, {1, 2, 1, 1},
         {{1, -2, 's'}, {1, -1, 's'}, {-1, 0, 'h'}, {1, 0, 'h'}, {0, -1, 'h'}, {0, 1, 'h'}}},
        {8, 0, 0, {0, 0, 2, 2}, {{2, 2, 'h'}}},
        {9, 0, 0, {2, 2, 2, 2}, {{-2, -2, 's'}, {2, 2, 'h'}}},
        {10, 0, 0, {2, 2, 0, 0}, {{-2, -2, 'h'}}},
        {11, 0, 0, {2, 2, 2, 2}, {{-2, -2, 'h'}, {2, 2, 's'}}},
    };
    return v;
}

const RECT kR{12, 9, 232, 69};
constexpr COLORREF kInk = RGB(20, 30, 200), kShadow = RGB(90, 90, 90), kHilite = RGB(250, 240, 0);

// T of a case, placed at the top with the measured height.
RECT TextRect(HDC dc, const StyleCase &c) {
    RECT t{kR.left + c.inset.left, kR.top + c.inset.top, kR.right - c.inset.right, kR.bottom - c.inset.bottom};
    RECT m = t;
    DrawTextA(dc, kText, -1, &m, DT_EXPANDTABS | DT_CALCRECT);
    t.bottom = t.top + std::min<int>(t.bottom - t.top, m.bottom - m.top);
    return t;
}

TEST(Text3d, CopiesAtTheStylesOffsets) {
    Surface s(250, 80);
    HFONT f = TestFont();
    for (const StyleCase &c : Styles()) {
        HFONT old = SelectObject(s.dc, f);
        const RECT t = TextRect(s.dc, c);
        SelectObject(s.dc, old);
        const auto rects = TextRects(s.dc, YX_GDILOG_DRAWTEXT, [&] {
            EXPECT_EQ(Y_EfxDraw3dText(s.dc, kText, &kR, c.style, c.dx, c.dy, kInk, kShadow, kHilite, f, nullptr), 1);
        });
        ASSERT_EQ(rects.size(), c.copies.size() + 1) << "style " << c.style;
        const RECT &last = rects.back();
        EXPECT_TRUE(last.left == t.left && last.top == t.top && last.right == t.right && last.bottom == t.bottom)
            << "style " << c.style;
        for (size_t i = 0; i < c.copies.size(); ++i) {
            EXPECT_EQ(rects[i].left - t.left, c.copies[i].x) << "style " << c.style << " copy " << i;
            EXPECT_EQ(rects[i].top - t.top, c.copies[i].y) << "style " << c.style << " copy " << i;
            EXPECT_EQ(rects[i].right - rects[i].left, t.right - t.left);
        }
    }
    DeleteObject(f);
}

// Each style against plain renders of the same text composed by hand at the
// table's offsets in their colours.
TEST(Text3d, PixelsEqualComposedPlainRenders) {
    Surface got(250, 80), want(250, 80);
    HFONT f = TestFont();
    for (uint32_t align : {0x000u, 0x110u, 0x220u}) {
        for (const StyleCase &c : Styles()) {
            got.Fill(7), want.Fill(7);
            ASSERT_EQ(Y_EfxDraw3dText(got.dc, kText, &kR, c.style | align, c.dx, c.dy, kInk, kShadow, kHilite, f,
                                      nullptr),
                      1);
            HFONT old = SelectObject(want.dc, f);
            SetBkMode(want.dc, TRANSPARENT);
            RECT t = TextRect(want.dc, c);
            const int m = t.bottom - t.top, full = kR.bottom - c.inset.bottom - (kR.top + c.inset.top);
            UINT fmt = DT_EXPANDTABS;
            if (align & 0x10) fmt |= DT_CENTER;
            if (align & 0x20) fmt |= DT_RIGHT;
            if (align & 0x100) t.top = (2 * t.top + full - m) / 2;
            if (align & 0x200) t.top += full - m;
            t.bottom = t.top + m;
            for (const Copy &k : c.copies) {
                SetTextColor(want.dc, k.colour == 's' ? kShadow : kHilite);
                RECT q = t;
                OffsetRect(&q, k.x, k.y);
                DrawTextA(want.dc, kText, -1, &q, fmt);
            }
            SetTextColor(want.dc, kInk);
            DrawTextA(want.dc, kText, -1, &t, fmt);
            SelectObject(want.dc, old);
            EXPECT_EQ(got.Read(), want.Read()) << "style " << c.style << " align " << std::hex << align;
        }
    }
    DeleteObject(f);
}

// The foreground shows exactly where the plain text is black, from the
// foreground's (T.left - R.left, T.top - R.top); the copies stay elsewhere.
TEST(Text3d, ForegroundImageThroughTheText) {
    Surface got(250, 80), fg(250, 80), plain(250, 80), back(250, 80);
    fg.Fill(3), back.Fill(9);
    HFONT f = TestFont();
    for (uint32_t style : {0u, 4u}) {
        const StyleCase &c = Styles()[style];
        BitBlt(got.dc, 0, 0, 250, 80, back.dc, 0, 0, SRCCOPY);
        ASSERT_EQ(Y_EfxDraw3dText(got.dc, kText, &kR, style, 0, 0, kInk, kShadow, kHilite, f, fg.dc), 1);
        PatBlt(plain.dc, 0, 0, 250, 80, WHITENESS);
        HFONT old = SelectObject(plain.dc, f);
        SetBkMode(plain.dc, TRANSPARENT);
        SetTextColor(plain.dc, RGB(0, 0, 0));
        RECT t = TextRect(plain.dc, c);
        DrawTextA(plain.dc, kText, -1, &t, DT_EXPANDTABS);
        SelectObject(plain.dc, old);
        int ink = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 250; ++x) {
                if (plain.At(x, y) != RGB(0, 0, 0)) continue;
                ++ink;
                ASSERT_EQ(got.At(x, y), fg.At(x - kR.left, y - kR.top)) << x << "," << y;
            }
        EXPECT_GT(ink, 100);
        // style 0: its highlight copy lies under the text, so only the text shows
        if (style == 0)
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 250; ++x)
                    if (plain.At(x, y) != RGB(0, 0, 0)) ASSERT_EQ(got.At(x, y), back.At(x, y)) << x << "," << y;
    }
    DeleteObject(f);
}

// Where the turned text starts: ExtTextOutA at (T.left + X, T.top + Y) as
// the quadrant and alignment put it, clipped to T.
TEST(Text3d, TurnedOriginByQuadrantAndAlignment) {
    Surface s(300, 300);
    HFONT f = TestFont();
    const SIZE e = Extent(s.dc, f);
    const RECT r{20, 10, 280, 290};
    const int w = 260, h = 280, cx = e.cx, cy = e.cy;
    struct Case {
        int angle;
        uint32_t align;
        int x, y;
    };
    const Case cases[] = {
        {900, 0x000, 0, cx},
        {900, 0x110, (w - cy) / 2, (h - cx) / 2 + cx},
        {900, 0x220, w - cy, h - cx + cx},
        {1800, 0x000, cx, cy},
        {2700, 0x000, cy, 0},
        {-900, 0x000, cy, 0},
        {-900, 0x220, w - cy + cy, h - cx},
    };
    for (const Case &c : cases) {
        std::vector<POINT> at;
        const auto rects = TextRects(s.dc, YX_GDILOG_EXTTEXTOUT, [&] {
            EXPECT_EQ(Y_EfxDrawRotated3dText(s.dc, kText, &r, c.angle, c.align, 0, 0, kInk, kShadow, kHilite, f,
                                             nullptr),
                      1);
        }, &at);
        ASSERT_EQ(rects.size(), 2u) << c.angle; // the highlight copy, then the text
        EXPECT_EQ(at.back().x, r.left + c.x) << "angle " << c.angle << " align " << std::hex << c.align;
        EXPECT_EQ(at.back().y, r.top + c.y) << "angle " << c.angle << " align " << std::hex << c.align;
        EXPECT_TRUE(rects.back().left == r.left && rects.back().top == r.top && rects.back().right == r.right &&
                    rects.back().bottom == r.bottom);
    }
    // 450: the box and the origin by the rounding half away from zero
    const double a = 450 * 0.0017453292519444444, sn = std::sin(a), cs = std::cos(a);
    const int h2 = static_cast<int>(cx * sn + cy * cs + 0.5);
    std::vector<POINT> at;
    TextRects(s.dc, YX_GDILOG_EXTTEXTOUT, [&] {
        Y_EfxDrawRotated3dText(s.dc, kText, &r, 450, 0x200, 0, 0, kInk, kShadow, kHilite, f, nullptr);
    }, &at);
    ASSERT_FALSE(at.empty());
    EXPECT_EQ(at.back().y, r.top + (h - h2) + static_cast<int>(cx * sn + 0.5));
    DeleteObject(f);
}

// At 900 the ink runs upwards from the bottom-left of the box that starts
// at the top of T.
TEST(Text3d, TurnedTextInkInItsBox) {
    Surface s(120, 300);
    HFONT f = TestFont();
    const SIZE e = Extent(s.dc, f);
    PatBlt(s.dc, 0, 0, 120, 300, WHITENESS);
    const RECT r{10, 20, 110, 290};
    ASSERT_EQ(Y_EfxDrawRotated3dText(s.dc, kText, &r, 900, 0, 0, 0, RGB(0, 0, 0), 0, RGB(0, 0, 0), f, nullptr), 1);
    int minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 120; ++x)
            if (s.At(x, y) == RGB(0, 0, 0))
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    ASSERT_GE(maxX, 0);
    EXPECT_GE(minX, r.left);
    EXPECT_LT(maxX, r.left + e.cy);
    EXPECT_GE(minY, r.top);
    EXPECT_LE(maxY, r.top + e.cx);
    EXPECT_GT(maxY - minY, e.cx / 2); // it runs along y
    DeleteObject(f);
}

TEST(Text3d, AngleZeroIsThePlainVariant) {
    Surface a(250, 80), b(250, 80);
    HFONT f = TestFont();
    for (uint32_t flags : {0x7u, 0x115u, 0x1226u, 0x30u, 0x300u, 0xCu}) {
        a.Fill(5), b.Fill(5);
        const int ra = Y_EfxDraw3dText(a.dc, kText, &kR, flags, 2, 3, kInk, kShadow, kHilite, f, nullptr);
        const int rb = Y_EfxDrawRotated3dText(b.dc, kText, &kR, 0, flags, 2, 3, kInk, kShadow, kHilite, f, nullptr);
        EXPECT_EQ(ra, rb) << std::hex << flags;
        EXPECT_EQ(a.Read(), b.Read()) << std::hex << flags;
    }
    DeleteObject(f);
}

// Bad arguments answer -13 and touch nothing; every call leaves the DC's
// objects, colours, modes and alignment as they were, and no object behind.
TEST(Text3d, BadArgumentsAndTheDcLeftAsItWas) {
    Surface s(250, 80);
    HFONT f = TestFont(), own = TestFont(-14);
    HFONT orig = SelectObject(s.dc, own);
    SetTextColor(s.dc, RGB(1, 2, 3));
    SetBkColor(s.dc, RGB(4, 5, 6));
    SetBkMode(s.dc, OPAQUE);
    SetTextAlign(s.dc, TA_RIGHT | TA_BOTTOM);
    Surface fg(250, 80);
    const DcState before(s.dc);
    YxLiveCounts c0{};
    YxTestLiveCounts(&c0);
    struct Bad {
        HDC dc;
        const char *text;
        const RECT *r;
        uint32_t flags;
    };
    const Bad bad[] = {{s.dc, kText, &kR, 0x30}, {s.dc, kText, &kR, 0x300}, {s.dc, kText, &kR, 12},
                       {s.dc, kText, &kR, 0xF0}, {nullptr, kText, &kR, 0}, {s.dc, nullptr, &kR, 0},
                       {s.dc, kText, nullptr, 0}};
    for (const Bad &b : bad) {
        const auto n = TextRects(s.dc, YX_GDILOG_DRAWTEXT, [&] {
            EXPECT_EQ(Y_EfxDraw3dText(b.dc, b.text, b.r, b.flags, 1, 1, kInk, kShadow, kHilite, f, nullptr), -13);
        });
        EXPECT_TRUE(n.empty());
        if (b.flags == 0x30 || b.flags == 0x300 || b.flags == 0xF0) continue; // the turned text does not check them
        EXPECT_EQ(Y_EfxDrawRotated3dText(b.dc, b.text, b.r, 300, b.flags, 1, 1, kInk, kShadow, kHilite, f, nullptr),
                  -13);
        EXPECT_TRUE(DcState(s.dc) == before);
    }
    for (uint32_t style = 0; style <= 11; ++style)
        for (HFONT font : {f, static_cast<HFONT>(nullptr)})
            for (HDC fore : {static_cast<HDC>(nullptr), fg.dc}) {
                EXPECT_EQ(Y_EfxDraw3dText(s.dc, kText, &kR, style | 0x1110, 3, -2, kInk, kShadow, kHilite, font, fore),
                          1);
                EXPECT_TRUE(DcState(s.dc) == before) << style;
                EXPECT_EQ(Y_EfxDrawRotated3dText(s.dc, kText, &kR, -450, style | 0x220, -2, 3, kInk, kShadow, kHilite,
                                                 font, fore),
                          1);
                EXPECT_TRUE(DcState(s.dc) == before) << style;
            }
    YxLiveCounts c1{};
    YxTestLiveCounts(&c1);
    EXPECT_EQ(c1.nGdiObjects, c0.nGdiObjects);
    SelectObject(s.dc, orig);
    DeleteObject(own);
    DeleteObject(f);
}

} // namespace

} // namespace text3d_test

namespace text3d_test {
namespace {

// A block shadow deeper than the DC: only the copies that reach the DC are
// drawn. On a 120 x 40 DC a depth of 10^8 shows what a depth of 1000 does,
// and that is the crop of the same 1000-deep text drawn whole on a DC large
// enough for every copy; INT_MAX and INT_MIN end at once.
TEST(Text3d, BlockShadowDeeperThanTheDc) {
    HFONT f = TestFont(-14);
    const int W = 120, H = 40, S = 1100;
    Surface big(W + S, H + S), small(W, H);
    for (uint32_t style : {6u, 7u}) {
        SCOPED_TRACE(style);
        PatBlt(big.dc, 0, 0, W + S, H + S, WHITENESS);
        const RECT rb{S - 100 - 1000, S - 1000, S + W, S + H};
        ASSERT_EQ(Y_EfxDraw3dText(big.dc, kText, &rb, style | 0x20, -1000, -1000, kInk, kShadow, kHilite, f, nullptr), 1);
        std::vector<uint8_t> crop(static_cast<size_t>(W) * H * 3);
        ASSERT_TRUE(YxTestReadDc(big.dc, S, S, W, H, crop.data()));
        ASSERT_NE(std::count(crop.begin(), crop.end(), uint8_t{255}), static_cast<long>(crop.size())) << "text shows";
        for (int32_t depth : {1000, 100000000}) {
            PatBlt(small.dc, 0, 0, W, H, WHITENESS);
            const RECT r{-100 - depth, -depth, W, H};
            ASSERT_EQ(Y_EfxDraw3dText(small.dc, kText, &r, style | 0x20, -depth, -depth, kInk, kShadow, kHilite, f,
                                      nullptr),
                      1);
            EXPECT_EQ(small.Read(), crop) << depth;
        }
        for (int32_t depth : {INT32_MAX, INT32_MIN}) {
            const RECT r{-1000000000, -1000000000, 1000000000, 1000000000};
            EXPECT_EQ(Y_EfxDraw3dText(small.dc, kText, &r, style, depth, depth, kInk, kShadow, kHilite, f, nullptr), 1);
            const int32_t other = depth == INT32_MAX ? INT32_MIN : INT32_MAX;
            EXPECT_EQ(Y_EfxDraw3dText(small.dc, kText, &kR, style, depth, other, kInk, kShadow, kHilite, f, nullptr), 1);
            EXPECT_EQ(Y_EfxDrawRotated3dText(small.dc, kText, &r, 450, style, depth, depth, kInk, kShadow, kHilite, f,
                                             nullptr),
                      1);
        }
    }
    DeleteObject(f);
}

} // namespace
} // namespace text3d_test
