// Painting with an effect: the end picture is what the display library's own
// paint gives, the clip cases paint nothing, a transparent colour of a
// palette bitmap is matched as painted, the region paint keeps to the
// region, fills reveal what the fill functions draw; nothing is left behind.
#include "efx_fixture.h"

#include <yx/yxdisplay.h>
#include <yx/yxregion.h>

#include <array>
#include <functional>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace paint_test {

using namespace yx::efx;

namespace {

struct Pic {
    struct_YORL_Bitmap b{};
    Pic(int w, int h, int bits, const RGBQUAD *pal = nullptr, int view = BOTTOM_LEFT) {
        EXPECT_EQ(Y_CreateBitmap(&b, ALLOC_MAPPED, w, h, bits, bits > 8 ? ORDER_BGR : ORDER_RGB, pal, view, nullptr, 0), 1);
    }
    ~Pic() { Y_FreeBitmap(&b); }
    Pic(const Pic &) = delete;
    Pic &operator=(const Pic &) = delete;
};

void FillTrueColour(Pic &p) {
    for (int y = 0; y < p.b.nHeight; ++y)
        for (int x = 0; x < p.b.nWidth; ++x)
            Y_PutPixelColor(&p.b, y, x, RGB(x * 23 + 5, y * 37 + 9, (x * y * 11) & 0xFF));
}

std::array<RGBQUAD, 16> Palette16() {
    std::array<RGBQUAD, 16> pal{};
    for (int i = 0; i < 16; ++i)
        pal[i] = RGBQUAD{static_cast<BYTE>(255 - i * 15), static_cast<BYTE>(i * 16 + 8), static_cast<BYTE>(i * 13 + 40), 0};
    return pal;
}

int Gdi() {
    YxLiveCounts c;
    YxTestLiveCounts(&c);
    return c.nGdiObjects;
}

} // namespace

// With any effect the end picture equals Y_PaintDC's, for whole and partial
// sources, source and destination clips, a clip region on the DC and either
// row order; 1000 reports 0 and 100.
TEST(PaintEffect, EndsWithWhatPaintDcPaints) {
    struct Case {
        const char *what;
        int view;
        bool src, srcClip, dstClip, dcClip;
        RECT dst;
    };
    const Case cases[] = {
        {"whole, stretched", BOTTOM_LEFT, false, false, false, false, {3, 2, 26, 19}},
        {"whole, top-left rows", TOP_LEFT, false, false, false, false, {3, 2, 26, 19}},
        {"parts and clips", BOTTOM_LEFT, true, true, true, false, {5, 4, 19, 14}},
        {"parts and clips, top-left rows", TOP_LEFT, true, true, true, false, {5, 4, 19, 14}},
        {"clip region on the DC", BOTTOM_LEFT, false, false, false, true, {1, 1, 34, 29}},
        {"shrunk", BOTTOM_LEFT, false, false, true, false, {2, 3, 8, 6}},
    };
    const RECT src{2, 1, 9, 6}, srcClip{3, 2, 8, 5}, dstClip{6, 5, 17, 12};
    for (const Case &c : cases) {
        Pic p(11, 7, 24, nullptr, c.view);
        FillTrueColour(p);
        for (uint32_t effect : {1000u, 2004u, 10002u, 2043u + 27u}) {
            Surface want(40, 30), got(40, 30);
            want.Fill(3), got.Fill(3);
            HRGN rgn = CreateRectRgn(4, 6, 30, 20);
            if (c.dcClip) SelectClipRgn(want.dc, rgn), SelectClipRgn(got.dc, rgn);
            DeleteObject(rgn);
            ASSERT_EQ(Y_PaintDC(want.dc, &p.b, c.src ? &src : nullptr, c.srcClip ? &srcClip : nullptr, &c.dst,
                                c.dstClip ? &dstClip : nullptr, SRCCOPY), 1);
            WithProgress wp;
            EXPECT_EQ(Y_PaintDCEffect(got.dc, &p.b, c.src ? &src : nullptr, c.srcClip ? &srcClip : nullptr, &c.dst,
                                      c.dstClip ? &dstClip : nullptr, SRCCOPY, effect), 1);
            EXPECT_EQ(got.Read(), want.Read()) << c.what << ", effect " << effect;
            if (effect == 1000) EXPECT_EQ(wp.p.seen, (std::vector<int>{0, 100})) << c.what;
        }
    }
}

// Nothing meets: a destination clip beside the destination, a DC clip box
// that misses it, a destination upside down. 1, no paint, no report.
TEST(PaintEffect, ClipsThatMeetNothingPaintNothing) {
    Pic p(11, 7, 24);
    FillTrueColour(p);
    Surface s(40, 30);
    s.Fill(4);
    const auto before = s.Read();
    WithProgress wp;
    const RECT dst{3, 2, 26, 19}, beside{26, 2, 40, 19}, upside{3, 19, 26, 2};
    EXPECT_EQ(Y_PaintDCEffect(s.dc, &p.b, nullptr, nullptr, &dst, &beside, SRCCOPY, 2000), 1);
    EXPECT_EQ(Y_PaintDCEffect(s.dc, &p.b, nullptr, nullptr, &upside, nullptr, SRCCOPY, 2000), 1);
    HRGN rgn = CreateRectRgn(30, 20, 40, 30);
    SelectClipRgn(s.dc, rgn);
    DeleteObject(rgn);
    EXPECT_EQ(Y_PaintDCEffect(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY, 2000), 1);
    SelectClipRgn(s.dc, nullptr);
    EXPECT_EQ(s.Read(), before);
    EXPECT_TRUE(wp.p.seen.empty());
}

TEST(PaintEffect, Validation) {
    Pic p(4, 4, 24);
    struct_YORL_Bitmap unallocated{};
    Y_InitBitmap(&unallocated, 4, 4, 24);
    Surface s(8, 8);
    const RECT dst{0, 0, 4, 4};
    auto paint = [&](HDC dc, struct_YORL_Bitmap *b, const RECT *d, uint32_t grain) {
        return Y_EfxPaintBitmap(dc, b, nullptr, nullptr, d, nullptr, 2000, grain, 0, 1, 0, FALSE, 0, 0, 0, SRCCOPY);
    };
    EXPECT_EQ(paint(s.dc, nullptr, &dst, 1), -13);
    EXPECT_EQ(paint(nullptr, &p.b, &dst, 1), -13);
    EXPECT_EQ(paint(s.dc, &p.b, nullptr, 1), -13);
    EXPECT_EQ(paint(s.dc, &unallocated, &dst, 1), -13);
    EXPECT_EQ(paint(s.dc, &p.b, &dst, 0), -13);
    EXPECT_EQ(paint(s.dc, &p.b, &dst, 1), 1);  // uMaxPass 0 is one pass
    EXPECT_EQ(Y_PaintRgnDCEffect(s.dc, nullptr, nullptr, nullptr, &dst, nullptr, SRCCOPY, 1000), -2);
    EXPECT_EQ(Y_PaintRgnDCEffect(s.dc, &p.b, nullptr, nullptr, nullptr, nullptr, SRCCOPY, 1000), -13);
    EXPECT_EQ(Y_EfxPaintTransition(nullptr, 0, 0, 0, 2, &dst, 1000, 1, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY), -13);
    EXPECT_EQ(Y_EfxPaintTransition(s.dc, 0, 0, 0, 2, nullptr, 1000, 1, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY), -13);
}

// The destination rectangle that changes, in 64-bit arithmetic: right for
// pictures and destinations far beyond 46,000 pixels.
TEST(PaintEffect, MappedRectangleOfWidePictures) {
    struct_YORL_Bitmap b{};
    b.nWidth = 100000, b.nHeight = 10, b.nViewPerspective = TOP_LEFT;
    struct Case {
        RECT srcClip, dst;
        bool clip;
        RECT clipRect, want;
    };
    const Case cases[] = {
        {{50000, 0, 100000, 10}, {0, 0, 100000, 10}, false, {}, {50000, 0, 100000, 10}},
        {{50000, 0, 100000, 10}, {0, 0, 50000, 5}, false, {}, {25000, 0, 50000, 5}},
        {{50000, 2, 100000, 10}, {1000, 0, 101000, 10}, true, {0, 0, 60000, 10}, {51000, 2, 60000, 10}},
        {{0, 0, 100000, 10}, {0, 0, 300000, 20}, true, {120000, 4, 150000, 8}, {120000, 4, 150000, 8}},
        {{25000, 0, 75000, 10}, {0, 0, 10, 10}, false, {}, {2, 0, 7, 10}},  // shrinking truncates both edges
    };
    for (const Case &c : cases) {
        RECT out;
        EfxMapPaintRect(&b, nullptr, &c.srcClip, &c.dst, c.clip ? &c.clipRect : nullptr, &out);
        EXPECT_EQ((std::array<LONG, 4>{out.left, out.top, out.right, out.bottom}),
                  (std::array<LONG, 4>{c.want.left, c.want.top, c.want.right, c.want.bottom}))
            << c.dst.right;
    }
    RECT out{1, 1, 1, 1};
    const RECT empty{5, 5, 5, 9};
    EfxMapPaintRect(&b, &empty, nullptr, &cases[0].dst, nullptr, &out);
    EXPECT_TRUE(IsRectEmpty(&out));
}

// A plain transparent colour of a 4-bit picture becomes the palette index
// that Y_FindPaletteIndex picks; its pixels keep the old picture, on a
// true-colour DC and on an 8-bit palette device.
TEST(PaintEffect, TransparentColourOfAPaletteBitmap) {
    const auto pal = Palette16();
    Pic p(12, 8, 4, pal.data(), TOP_LEFT);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) Y_PutPixelColor(&p.b, y, x, 0x01000000u | static_cast<uint32_t>((x + 2 * y) % 16));
    // nearest to entry 5, not equal to it
    const COLORREF key = RGB(pal[5].rgbRed + 2, pal[5].rgbGreen - 1, pal[5].rgbBlue + 1);
    COLORREF index = key;
    EXPECT_EQ(EfxColorToPaletteIndex(&p.b, &index), 1);
    EXPECT_EQ(index, 0x01000000u | static_cast<uint32_t>(Y_FindPaletteIndex(pal.data(), 16, GetRValue(key),
                                                                             GetGValue(key), GetBValue(key))));
    EXPECT_EQ(index, 0x01000005u);
    struct_YORL_Bitmap nopal = p.b;
    nopal.hPalette = nullptr;
    COLORREF untouched = key;
    EXPECT_EQ(EfxColorToPaletteIndex(&nopal, &untouched), -13);
    EXPECT_EQ(untouched, key);

    const RECT dst{2, 1, 14, 9};
    auto check = [&](HDC want, HDC got, HDC old, const char *what) {
        ASSERT_EQ(Y_PaintDC(want, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY), 1);
        const int gdi = Gdi();
        ASSERT_EQ(Y_EfxPaintBitmap(got, &p.b, nullptr, nullptr, &dst, nullptr, 2004, 2, 0, 1, 1, TRUE, key, 0, 0,
                                   SRCCOPY), 1);
        EXPECT_EQ(Gdi(), gdi);
        int kept = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool clear = (x + 2 * y) % 16 == 5;
                kept += clear;
                EXPECT_EQ(GetPixel(got, dst.left + x, dst.top + y), GetPixel(clear ? old : want, dst.left + x, dst.top + y))
                    << what << " " << x << "," << y;
            }
        EXPECT_GT(kept, 0);
    };
    {
        Surface want(16, 10), got(16, 10), old(16, 10);
        want.Fill(5), got.Fill(5), old.Fill(5);
        check(want.dc, got.dc, old.dc, "32-bit");
    }
    {
        YxTestDevice d{};
        d.nTechnology = DT_RASDISPLAY, d.nBitsPerPixel = 8, d.nWidth = 16, d.nHeight = 10, d.bPalette = TRUE;
        HDC want = YxTestCreateDevice(&d), got = YxTestCreateDevice(&d), old = YxTestCreateDevice(&d);
        ASSERT_TRUE(want && got && old);
        check(want, got, old, "8-bit palette device");
        DeleteDC(want), DeleteDC(got), DeleteDC(old);
    }
}

// The region paint changes exactly what Y_PaintRgnDC changes, and gives the
// DC its clip back.
TEST(PaintEffect, RegionPaintKeepsToTheRegion) {
    Pic p(16, 12, 24);
    FillTrueColour(p);
    const RECT e{0, 0, 16, 12};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(&p.b, nullptr, &e, Y_RGN_SET), 1);
    const RECT dst{2, 3, 34, 27};
    for (uint32_t effect : {1000u, 2016u, 9001u}) {
        Surface want(40, 30), got(40, 30), old(40, 30);
        want.Fill(6), got.Fill(6), old.Fill(6);
        ASSERT_EQ(Y_PaintRgnDC(want.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY), 1);
        const int gdi = Gdi();
        EXPECT_EQ(Y_PaintRgnDCEffect(got.dc, &p.b, nullptr, nullptr, &dst, nullptr, SRCCOPY, effect), 1);
        EXPECT_EQ(Gdi(), gdi);
        EXPECT_EQ(got.Read(), want.Read()) << effect;
        EXPECT_NE(got.Read(), old.Read());
        // the corners of the box lie outside the ellipse
        EXPECT_EQ(GetPixel(got.dc, dst.left, dst.top), GetPixel(old.dc, dst.left, dst.top));
        RECT box;
        EXPECT_EQ(GetClipBox(got.dc, &box), SIMPLEREGION);
        EXPECT_EQ((std::array<LONG, 4>{box.left, box.top, box.right, box.bottom}), (std::array<LONG, 4>{0, 0, 40, 30}));
    }
}

// Fills revealed by a transition: 0 the back colour, k the pattern k + 1, a
// gradient style as the gradient fill draws it; 7 is refused by the pattern
// fill before any transition.
TEST(PaintEffect, TransitionFills) {
    const RECT r{3, 2, 30, 21};
    const int w = 27, h = 19;
    const COLORREF back = RGB(20, 140, 60), fore = RGB(250, 10, 90);
    auto run = [&](uint32_t transition, uint32_t steps, const std::function<int(HDC, const RECT *)> &fill) {
        Surface got(34, 24), old(34, 24), ref(w, h);
        got.Fill(7), old.Fill(7);
        const RECT f{0, 0, w, h};
        ASSERT_EQ(fill(ref.dc, &f), 1);
        const int gdi = Gdi();
        ASSERT_EQ(Y_EfxPaintTransition(got.dc, transition, back, fore, steps, &r, 2032, 3, 0, 1, 0, FALSE, 0, 0, 0,
                                       SRCCOPY), 1);
        EXPECT_EQ(Gdi(), gdi);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 34; ++x) {
                const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                ASSERT_EQ(GetPixel(got.dc, x, y), in ? GetPixel(ref.dc, x - r.left, y - r.top) : GetPixel(old.dc, x, y))
                    << transition << " at " << x << "," << y;
            }
    };
    run(0, 0, [&](HDC dc, const RECT *f) {
        HBRUSH b = CreateSolidBrush(back);
        FillRect(dc, f, b);
        DeleteObject(b);
        return 1;
    });
    run(3, 0, [&](HDC dc, const RECT *f) { return Y_EfxPatternFillRect(dc, f, EFX_PATTERN_DOWNWARD_DIAG, back, fore); });
    run(6, 0, [&](HDC dc, const RECT *f) { return Y_EfxPatternFillRect(dc, f, EFX_PATTERN_DIAG_CROSS, back, fore); });
    run(EFX_GRADIENT_LINE_L_TO_R, 16,
        [&](HDC dc, const RECT *f) { return Y_EfxGradientFillRect(dc, f, EFX_GRADIENT_LINE_L_TO_R, back, fore, 16); });
    run(EFX_GRADIENT_ELLIPSE_TO_C, 5,
        [&](HDC dc, const RECT *f) { return Y_EfxGradientFillRect(dc, f, EFX_GRADIENT_ELLIPSE_TO_C, back, fore, 5); });

    Surface s(34, 24);
    s.Fill(8);
    const auto before = s.Read();
    WithProgress wp;
    EXPECT_EQ(Y_EfxPaintTransition(s.dc, 7, back, fore, 0, &r, 2000, 1, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY), -13);
    EXPECT_EQ(Y_EfxPaintTransition(s.dc, 1000, back, fore, 1, &r, 2000, 1, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY), -13);
    const RECT empty{5, 5, 5, 20};
    EXPECT_EQ(Y_EfxPaintTransition(s.dc, 0, back, fore, 0, &empty, 2000, 1, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(s.Read(), before);
    EXPECT_TRUE(wp.p.seen.empty());
}

// A callback that stops at once: its answer, nothing painted, nothing left
// behind, the thread's display mode as it was.
TEST(PaintEffect, StoppedAtOnceLeavesNothingBehind) {
    const auto pal = Palette16();
    Pic p(12, 8, 4, pal.data());
    Surface s(20, 12);
    s.Fill(9);
    const auto before = s.Read();
    const uint32_t mode = Y_SetDisplayMode(0x4, 0x4);
    const int gdi = Gdi();
    {
        WithProgress wp;
        wp.p.answer = 0;
        const RECT dst{1, 1, 13, 9};
        EXPECT_EQ(Y_EfxPaintBitmap(s.dc, &p.b, nullptr, nullptr, &dst, nullptr, 2004, 1, 0, 1, 1, TRUE, RGB(1, 2, 3),
                                   0, 0, SRCPAINT), 0);
        EXPECT_EQ(Y_EfxPaintTransition(s.dc, 1002, 0, RGB(255, 255, 255), 8, &dst, 5000, 1, 0, 1, 1, FALSE, 0, 0, 0,
                                       SRCCOPY), 0);
        EXPECT_EQ(wp.p.seen, (std::vector<int>{0, 0}));
    }
    EXPECT_EQ(Gdi(), gdi);
    EXPECT_EQ(Y_GetDisplayMode() & 0x4, 0x4u);
    Y_SetDisplayMode(0xFFFFFFFFu, mode);
    EXPECT_EQ(s.Read(), before);
}

// Passes of a reveal give, after every pass, the same window as the same
// calls through a clip of many rectangles, which the platform paints
// pixel by pixel: its quick copies of the pass brush change nothing. Device
// bitmaps of 24 and 32 bits, grains that leave narrow last strips, pass
// counts whose dither levels leave whole pattern rows empty or full.
TEST(PaintEffect, PassesEqualTheSameCallsPaintedPixelByPixel) {
    Pic p(45, 29, 24);
    FillTrueColour(p);
    struct Case {
        uint32_t effect, grain, passes;
    };
    const Case cases[] = {{2000, 5, 16}, {2000, 3, 3}, {1000, 1, 16}, {2001, 7, 2},
                          {2002, 4, 8},  {2004, 3, 5}, {3000, 2, 4},  {13000, 3, 64}};
    for (int bits : {24, 32}) {
        constexpr int W = 53, H = 37;
        auto surface = [&](HDC &dc, HBITMAP &bm, HBITMAP &old) {
            dc = CreateCompatibleDC(nullptr);
            bm = CreateBitmap(W, H, 1, static_cast<UINT>(bits), nullptr);
            old = SelectObject(dc, bm);
        };
        HDC fast, slow;
        HBITMAP fastBm, slowBm, fastOld, slowOld;
        surface(fast, fastBm, fastOld);
        surface(slow, slowBm, slowOld);
        // the surface less its corner pixel, which the effect does not
        // reach: many rectangles, so no copy is one of a single one
        HRGN many = CreateRectRgn(0, 0, W, H), off = CreateRectRgn(0, 0, 1, 1);
        CombineRgn(many, many, off, RGN_DIFF);
        DeleteObject(off);
        const RECT dst{3, 2, 50, 35};
        for (const Case &c : cases) {
            SelectClipRgn(slow, nullptr);
            for (HDC dc : {fast, slow})
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) SetPixel(dc, x, y, RGB(x * 5, 200 - y * 3, (x + y) * 7));
            ASSERT_EQ(SelectClipRgn(slow, many), COMPLEXREGION);
            for (uint32_t pass = 1; pass <= c.passes; ++pass) {
                for (HDC dc : {fast, slow})
                    ASSERT_EQ(Y_EfxPaintBitmap(dc, &p.b, nullptr, nullptr, &dst, nullptr, c.effect, c.grain, 0,
                                               static_cast<int>(pass), c.passes, FALSE, 0, 0, 0, SRCCOPY),
                              1);
                std::vector<uint8_t> a(static_cast<size_t>(W) * H * 3), b(a.size());
                ASSERT_TRUE(YxTestReadDc(fast, 0, 0, W, H, a.data()));
                ASSERT_TRUE(YxTestReadDc(slow, 0, 0, W, H, b.data()));
                ASSERT_EQ(a, b) << bits << " bits, effect " << c.effect << " grain " << c.grain << " pass " << pass
                                << " of " << c.passes;
            }
        }
        DeleteObject(many);
        SelectObject(fast, fastOld);
        SelectObject(slow, slowOld);
        DeleteObject(fastBm);
        DeleteObject(slowBm);
        DeleteDC(fast);
        DeleteDC(slow);
    }
}

// Passes painted while the picture is held: the same pixels pass for pass as
// passes painted each from its own picture, for a wipe, a move and a
// transparent colour; a new picture once the record, the rectangles or the
// DC differ, or once it is forgotten after the pixels changed; nothing is
// left behind when the holding ends.
TEST(PaintEffect, HeldPictureGivesThePassesOfFreshOnes) {
    Pic p(23, 17, 24);
    FillTrueColour(p);
    const int before = Gdi();
    const RECT dst{3, 2, 35, 27}, other{1, 1, 30, 22};
    struct Case {
        uint32_t effect, passes;
        BOOL transparent;
    };
    for (const Case c : {Case{2000, 4, FALSE}, Case{6003, 3, FALSE}, Case{1000, 5, TRUE}}) {
        Surface fresh(40, 30), held(40, 30);
        fresh.Fill(7), held.Fill(7);
        const COLORREF key = Y_GetPixelColor(&p.b, 4, 5);
        auto paint = [&](HDC dc, const RECT &d, uint32_t pass) {
            return Y_EfxPaintBitmap(dc, &p.b, nullptr, nullptr, &d, nullptr, c.effect, 2, 0, static_cast<int>(pass),
                                    c.passes, c.transparent, key, 0, 0, SRCCOPY);
        };
        // the passes, then another destination, then the first again
        std::vector<std::pair<RECT, uint32_t>> calls;
        for (uint32_t pass = 1; pass <= c.passes; ++pass) calls.push_back({dst, pass});
        calls.push_back({other, c.passes});
        calls.push_back({dst, c.passes});
        std::vector<std::vector<uint8_t>> seen;
        for (const auto &[d, pass] : calls) {
            ASSERT_EQ(paint(fresh.dc, d, pass), 1);
            seen.push_back(fresh.Read());
        }
        EXPECT_FALSE(Y_EfxHoldPicture(TRUE));
        for (size_t k = 0; k < calls.size(); ++k) {
            ASSERT_EQ(paint(held.dc, calls[k].first, calls[k].second), 1);
            ASSERT_EQ(held.Read(), seen[k]) << c.effect << " call " << k;
        }
        // pixels changed behind the hold show only once it is forgotten
        for (int y = 0; y < p.b.nHeight; ++y)
            for (int x = 0; x < p.b.nWidth; ++x) Y_PutPixelColor(&p.b, y, x, Y_GetPixelColor(&p.b, y, x) ^ 0x808080);
        ASSERT_EQ(paint(held.dc, dst, c.passes), 1);
        EXPECT_EQ(held.Read(), seen.back()) << c.effect << " held";
        Y_EfxHoldPicture(FALSE);
        Y_EfxHoldPicture(TRUE);
        ASSERT_EQ(paint(held.dc, dst, c.passes), 1);
        EXPECT_TRUE(Y_EfxHoldPicture(FALSE));
        ASSERT_EQ(paint(fresh.dc, dst, c.passes), 1);
        EXPECT_NE(fresh.Read(), seen.back()) << c.effect;
        EXPECT_EQ(held.Read(), fresh.Read()) << c.effect << " forgotten";
        EXPECT_FALSE(Y_EfxHoldPicture(FALSE));
    }
    EXPECT_EQ(Gdi(), before);
}

} // namespace paint_test
