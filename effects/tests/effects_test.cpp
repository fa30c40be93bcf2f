// The effect blit engine and its transitions: every code ends with the new
// picture, the worked copy lists through the GDI log, the ticker, passes,
// composition against ImageMagick, the pass delay on the stepping clock.
#include "effects.h"
#include "efx_fixture.h"
#include "pnm_oracle.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace effects_test {

using namespace yx::efx;

namespace {

bool IsLaterClass(uint32_t code) {
    const uint32_t ranges[][2] = {{3000, 3005}, {4000, 4029}, {5000, 5263}, {6000, 6525}, {7000, 7263},
                                  {8000, 8259}, {11000, 11006}, {12000, 12009}, {13000, 13007}, {14000, 14007},
                                  {15000, 16999}};
    for (const auto &r : ranges)
        if (code >= r[0] && code <= r[1]) return true;
    return false;
}

} // namespace

// Every code leaves the destination showing the source in the area and the
// rest as it was; the ticker starts at 0, never repeats, ends at 100.
TEST(EffectBlt, EveryCodeEndsWithTheNewPicture) {
    Sweep sweep;
    for (uint32_t code = 1000; code <= 16999; ++code) {
        if (code == 1001) continue;
        // the later classes have a sweep of their own (transitions_test)
        if (IsLaterClass(code)) continue;
        // the plain copy answers every other code, and the four-quarter
        // wipes share one stepper: a sample of each (every digit value still
        // reaches every quarter)
        const bool drawn = code < 2043 || code == 9000 || code == 9001 || (code >= 10000 && code <= 10003);
        const bool quarters = code >= 2043 && code <= 2554;
        if (quarters && (code - 2043) % 7 && code != 2298 && code != 2554) continue;
        if (!drawn && !quarters && code % 97) continue;
        sweep.Run(code, {{1, 1}, {1, 7}, {7, 1}, {13, 9}, {64, 48}}, {1, 3, 64, 1000});
        if (HasFatalFailure()) return;
    }
}

TEST(EffectBlt, ValidationAndDefaults) {
    Surface src(8, 8), dst(8, 8);
    WithProgress wp;
    EXPECT_EQ(Blt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 1000, 1, 0, 0, 1), -13);  // nPass 0
    EXPECT_EQ(Blt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 1000, 1, 0, 3, 2), -13);  // nPass > uMaxPass
    EXPECT_EQ(Blt(dst.dc, 0, 0, -1, 4, src.dc, 0, 0, 1000, 1), -13);
    EXPECT_EQ(Blt(dst.dc, 0, 0, 4, -1, src.dc, 0, 0, 1000, 1), -13);
    EXPECT_EQ(Blt(nullptr, 0, 0, 4, 4, src.dc, 0, 0, 1000, 1), -13);
    EXPECT_EQ(Blt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 1000, 0), -13);
    EXPECT_EQ(Blt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 1000, 0x80000000u), -13);
    EXPECT_EQ(Blt(dst.dc, 0, 0, 4, 4, nullptr, 0, 0, 1000, 1, 0, 1, 1, TRUE, 0), -13);
    EXPECT_TRUE(wp.p.seen.empty());
    // pushes: any later pass is a full transition without the pass brush
    EXPECT_EQ(Blt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 5000, 1, 0, 0, 1), 1);
    // an empty area: nothing, no callback
    wp.p.seen.clear();
    EXPECT_EQ(Blt(dst.dc, 0, 0, 0, 4, src.dc, 0, 0, 2000, 1), 1);
    EXPECT_TRUE(wp.p.seen.empty());
    // 1001 paints nothing and reports nothing
    src.Fill(5);
    dst.Fill(6);
    const auto before = dst.Read();
    EXPECT_EQ(Blt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 1001, 1), 1);
    EXPECT_EQ(dst.Read(), before);
    EXPECT_TRUE(wp.p.seen.empty());
    // 0 and unknown codes are one plain copy reporting 0 and 100
    for (uint32_t code : {0u, 999u, 1002u, 3006u, 17000u, static_cast<uint32_t>(-5)}) {
        wp.p.seen.clear();
        const auto list = CopyList(dst.dc, 0, 0, [&] { EXPECT_EQ(Blt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, code, 1), 1); });
        EXPECT_EQ(list, (std::vector<Rect>{{0, 0, 8, 8}})) << code;
        EXPECT_EQ(wp.p.seen, (std::vector<int>{0, 100})) << code;
    }
}

// The worked copy lists of the wipes, four-quarter wipes, zoom and drip.
TEST(EffectBlt, WorkedCopyLists) {
    Surface src(40, 40), dst(40, 40);
    struct Case {
        uint32_t code;
        int w, h;
        uint32_t g;
        std::vector<Rect> copies;
    };
    const std::vector<Case> cases = {
        {2004, 7, 5, 3, {{0, 0, 3, 3}, {3, 0, 3, 3}, {0, 3, 3, 2}, {6, 0, 1, 3}, {3, 3, 3, 2}, {6, 3, 1, 2}}},
        {2016, 10, 2, 3, {{0, 0, 3, 2}, {6, 0, 3, 2}, {9, 0, 1, 2}, {3, 0, 3, 2}}},
        {2017, 10, 2, 3, {{7, 0, 3, 2}, {1, 0, 3, 2}, {0, 0, 1, 2}, {4, 0, 3, 2}}},
        {2027, 11, 2, 2, {{5, 0, 1, 2}, {5, 0, 1, 2}, {1, 0, 2, 2}, {8, 0, 2, 2}, {0, 0, 1, 2}, {10, 0, 1, 2},
                          {3, 0, 2, 2}, {6, 0, 2, 2}}},
        {2042, 9, 8, 2, {{0, 0, 9, 2}, {0, 6, 9, 2}, {0, 2, 2, 4}, {7, 2, 2, 4}, {2, 2, 2, 4}, {5, 2, 2, 4},
                         {4, 2, 1, 4}}},
        {2043, 8, 6, 2, {{2, 0, 2, 3}, {6, 0, 2, 3}, {2, 3, 2, 3}, {6, 3, 2, 3}, {0, 0, 2, 3}, {4, 0, 2, 3},
                         {0, 3, 2, 3}, {4, 3, 2, 3}}},
        {2073, 8, 6, 3, {{1, 0, 3, 3}, {4, 0, 3, 3}, {0, 3, 4, 3}, {4, 3, 4, 3}, {0, 0, 1, 3}, {7, 0, 1, 3}}},
        // each quarter one cell, from its bottom-right corner
        {2299, 4, 4, 2, {{0, 0, 2, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 2, 2}}},
        // the first band (rows 7-9) falls one row, then three at a time
        {10000, 10, 10, 3, {{0, 0, 10, 1}, {0, 1, 10, 3}, {0, 4, 10, 3}, {0, 7, 10, 3},
                            {0, 0, 10, 1}, {0, 1, 10, 3}, {0, 4, 10, 3},
                            {0, 0, 10, 1}, {0, 1, 10, 3}, {0, 0, 10, 1}}},
        // 9000: the strips of the one step uncover all; 9001: stretches only
        {9000, 9, 4, 2, {{0, 0, 9, 2}, {0, 2, 9, 2}}},
    };
    for (const Case &k : cases) {
        const auto list = CopyList(dst.dc, 2, 3, [&] { EXPECT_EQ(Blt(dst.dc, 2, 3, k.w, k.h, src.dc, 1, 1, k.code, k.g), 1); });
        EXPECT_EQ(list, k.copies) << k.code;
    }
    // 2020, W 7, H 5, grain 2: steps 0 and 3
    const auto l2020 = CopyList(dst.dc, 0, 0, [&] { Blt(dst.dc, 0, 0, 7, 5, src.dc, 0, 0, 2020, 2); });
    ASSERT_EQ(l2020.size(), 12u);
    EXPECT_EQ(std::vector<Rect>(l2020.begin(), l2020.begin() + 3), (std::vector<Rect>{{0, 0, 2, 2}, {5, 2, 2, 2}, {0, 4, 2, 1}}));
    EXPECT_EQ(std::vector<Rect>(l2020.begin() + 9, l2020.end()), (std::vector<Rect>{{6, 0, 1, 2}, {0, 2, 1, 2}, {6, 4, 1, 1}}));
    // the source of each drip placement (10000, H 10, g 3): the band's rows
    YxTestGdiLogStart();
    Blt(dst.dc, 0, 0, 10, 10, src.dc, 0, 0, 10000, 3);
    YxTestGdiLogStop();
    std::vector<int> fromRows;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e;
        YxTestGdiLogGet(i, &e);
        if (e.nKind == YX_GDILOG_BITBLT && e.hDC == dst.dc) fromRows.push_back(e.ySrc);
    }
    EXPECT_EQ(fromRows, (std::vector<int>{9, 7, 7, 7, 6, 4, 4, 3, 1, 0}));
    // 9001, W 10, H 6, g 4: an empty centre line, then the whole picture
    const auto zoom = CopyList(dst.dc, 0, 0, [&] { Blt(dst.dc, 0, 0, 10, 6, src.dc, 0, 0, 9001, 4); }, true,
                               YX_GDILOG_STRETCHBLT);
    EXPECT_EQ(zoom, (std::vector<Rect>{{3, 3, 4, 0}, {0, 0, 10, 6}}));
    // 9000 squeezes the old picture into 5 x 0
    const auto squeeze = CopyList(dst.dc, 0, 0, [&] { Blt(dst.dc, 0, 0, 9, 4, src.dc, 0, 0, 9000, 2); }, true,
                                  YX_GDILOG_STRETCHBLT);
    EXPECT_EQ(squeeze, (std::vector<Rect>{{2, 2, 5, 0}}));
}

TEST(EffectBlt, WandBar) {
    Surface src(20, 20), dst(20, 20);
    YxTestGdiLogStart();
    EXPECT_EQ(Blt(dst.dc, 0, 0, 10, 4, src.dc, 0, 0, 2000, 3, 0, 1, 1, FALSE, 0, 2), 1);
    YxTestGdiLogStop();
    std::vector<Rect> strips, bars;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e;
        YxTestGdiLogGet(i, &e);
        if (e.nKind != YX_GDILOG_BITBLT || e.hDC != dst.dc) continue;
        (e.hSrcDC == src.dc ? strips : bars).push_back({e.xDest, e.yDest, e.wDest, e.hDest});
    }
    EXPECT_EQ(strips, (std::vector<Rect>{{0, 0, 3, 4}, {3, 0, 3, 4}, {6, 0, 3, 4}, {9, 0, 1, 4}}));
    EXPECT_EQ(bars, (std::vector<Rect>{{3, 0, 2, 4}, {6, 0, 2, 4}, {9, 0, 1, 4}, {10, 0, 0, 4}}));
    // a negative width is no bar
    YxLiveCounts before, after;
    YxTestLiveCounts(&before);
    EXPECT_EQ(Blt(dst.dc, 0, 0, 10, 4, src.dc, 0, 0, 2001, 3, 0, 1, 1, FALSE, 0, 0xFFFFFFFEu), 1);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
}

TEST(EffectBlt, TickerSequences) {
    Surface src(20, 20), dst(20, 20);
    WithProgress wp;
    Blt(dst.dc, 0, 0, 8, 6, src.dc, 0, 0, 2043, 2);
    EXPECT_EQ(wp.p.seen, (std::vector<int>{0, 12, 25, 37, 50, 62, 75, 87, 100}));
    wp.p.seen.clear();
    Blt(dst.dc, 0, 0, 10, 10, src.dc, 0, 0, 10000, 3);
    EXPECT_EQ(wp.p.seen, (std::vector<int>{0, 25, 50, 75, 100}));
    wp.p.seen.clear();
    Blt(dst.dc, 0, 0, 11, 2, src.dc, 0, 0, 2027, 2);
    EXPECT_EQ(wp.p.seen, (std::vector<int>{0, 25, 50, 75, 100}));
}

// An answer of 0 to the first report: nothing painted, 0 returned, no GDI
// object left, with a composition and with a pass brush.
TEST(EffectBlt, StoppedAtOnce) {
    Surface src(16, 16), dst(16, 16);
    src.Fill(3);
    dst.Fill(4);
    const auto before = dst.Read();
    WithProgress wp;
    wp.p.answer = 0;
    for (uint32_t code : {1000u, 2000u, 2004u, 2043u, 2299u, 9000u, 9001u, 10002u}) {
        for (auto [pass, maxPass, rop, wand] : {std::tuple{1, 1u, 0x00CC0020u, 0u}, std::tuple{2, 3u, SRCPAINT, 3u}}) {
            YxLiveCounts a, b;
            YxTestLiveCounts(&a);
            EXPECT_EQ(Blt(dst.dc, 1, 1, 12, 12, src.dc, 0, 0, code, 2, 0, pass, maxPass, FALSE, 0, wand, rop), 0);
            YxTestLiveCounts(&b);
            EXPECT_EQ(a.nGdiObjects, b.nGdiObjects) << code;
            EXPECT_EQ(dst.Read(), before) << code;
        }
    }
}

// Pass k of n changes exactly the pixels of its dither level; all passes
// together change every pixel once.
TEST(EffectBlt, PassesPaintTheirDitherLevels) {
    Surface src(8, 8), dst(8, 8);
    src.Fill(7);
    for (uint32_t n = 2; n <= 8; ++n) {
        PatBlt(dst.dc, 0, 0, 8, 8, BLACKNESS);
        std::vector<int> owner(64, -1);
        for (uint32_t k = 1; k <= n; ++k) {
            const auto before = dst.Read();
            EXPECT_EQ(Blt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 2000, 3, 0, static_cast<int>(k), n), 1);
            const auto after = dst.Read(), want = src.Read();
            int changed = 0;
            for (int i = 0; i < 64; ++i) {
                if (std::memcmp(&after[i * 3], &before[i * 3], 3) == 0) continue;
                ++changed;
                EXPECT_EQ(owner[i], -1) << "pixel " << i << " painted twice";
                owner[i] = static_cast<int>(k);
                EXPECT_EQ(std::memcmp(&after[i * 3], &want[i * 3], 3), 0);
            }
            const uint32_t lo = (k - 1) * 64 / n, hi = k * 64 / n;
            EXPECT_EQ(changed, static_cast<int>(hi - lo)) << k << " of " << n;
        }
        for (int i = 0; i < 64; ++i) EXPECT_NE(owner[i], -1) << "pixel " << i << " of " << n;
    }
    // half the pixels of the 2-level pattern, the known checker rows
    PatBlt(dst.dc, 0, 0, 8, 8, BLACKNESS);
    PatBlt(src.dc, 0, 0, 8, 8, WHITENESS);
    Blt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 1000, 1, 0, 1, 2);
    const auto px = dst.Read();
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(px[x * 3], x % 2 ? 0 : 255) << x;
        EXPECT_EQ(px[(8 + x) * 3], x % 2 ? 255 : 0) << x;
    }
}

// Composition by raster operation and transparent colour, as ImageMagick
// composes the same pictures.
TEST(EffectBlt, CompositionMatchesImageMagick) {
    const int W = 12, H = 9;
    Surface src(W, H), dst(W, H);
    pnm_oracle::ScratchDir dir;
    auto save = [&](const Surface &s, const std::string &name) {
        pnm_oracle::Image im{W, H, 3, 255, {}};
        for (uint8_t b : s.Read()) im.samples.push_back(b);
        pnm_oracle::WritePnm(dir.File(name), im);
    };
    const std::string env = "HOME='" + dir.path + "' XDG_CACHE_HOME='" + dir.path + "' XDG_CONFIG_HOME='" + dir.path +
                            "' TMPDIR='" + dir.path + "' ";
    const COLORREF key = RGB(10, 200, 30);
    auto prepare = [&] {
        src.Fill(11);
        dst.Fill(12);
        for (int i = 0; i < W * H; i += 3) SetPixel(src.dc, i % W, i / W, key);
        save(src, "new.ppm");
        save(dst, "old.ppm");
    };
    auto expect = [&](const std::string &args) {
        pnm_oracle::Run(env + "convert " + args + " '" + dir.File("want.ppm") + "'");
        const pnm_oracle::Image want = pnm_oracle::ReadPnm(dir.File("want.ppm"));
        const auto got = dst.Read();
        ASSERT_EQ(want.samples.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(want.samples[i], got[i]) << args << " sample " << i;
    };
    const std::string oldP = "'" + dir.File("old.ppm") + "'", newP = "'" + dir.File("new.ppm") + "'";
    for (auto [rop, op] : {std::pair{SRCPAINT, "Or"}, std::pair{SRCAND, "And"}, std::pair{SRCINVERT, "Xor"}}) {
        prepare();
        EXPECT_EQ(Blt(dst.dc, 0, 0, W, H, src.dc, 0, 0, 2004, 2, 0, 1, 1, FALSE, 0, 0, rop), 1);
        expect(oldP + " " + newP + " -evaluate-sequence " + op);
    }
    prepare();
    EXPECT_EQ(Blt(dst.dc, 0, 0, W, H, src.dc, 0, 0, 2043, 2, 0, 1, 1, TRUE, key), 1);
    expect(oldP + " \\( " + newP + " -transparent 'rgb(10,200,30)' \\) -composite");
    // and no GDI object is left behind
    YxLiveCounts a, b;
    YxTestLiveCounts(&a);
    Blt(dst.dc, 0, 0, W, H, src.dc, 0, 0, 2043, 2, 0, 1, 1, TRUE, key);
    YxTestLiveCounts(&b);
    EXPECT_EQ(a.nGdiObjects, b.nGdiObjects);
}

// uDelay 4, 9, 10 wait 0, 5, 10 ms after each step, on a clock that moves
// 1 ms at every read.
TEST(EffectBlt, PassDelay) {
    Surface src(8, 8), dst(8, 8);
    for (auto [delay, wait] : {std::pair{4u, 0u}, std::pair{9u, 5u}, std::pair{10u, 10u}}) {
        const DWORD t0 = GetTickCount();
        YxTestSetClockStep(1);
        EXPECT_EQ(Blt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2000, 1, delay), 1);  // four steps
        YxTestSetClockStep(0);
        const DWORD spent = GetTickCount() - t0;
        // each wait reads the clock once to start and until `wait` has passed
        EXPECT_EQ(spent, wait ? 4 * (wait + 1) : 0u) << delay;
    }
}

// The wait between steps is slept, not spun: four steps of 50 ms take the
// time on the wall while the thread uses little of a processor, also on the
// test clock that moves 1 ms a read.
TEST(EffectBlt, PassDelaySleeps) {
    Surface src(8, 8), dst(8, 8);
    auto cpu = [] {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = cpu();
    YxTestSetClockStep(1);
    EXPECT_EQ(Blt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2000, 1, 50), 1);
    YxTestSetClockStep(0);
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    EXPECT_GE(wall, 4 * 49.0);
    EXPECT_LT(cpu() - cpu0, wall / 2);
}

TEST(EffectHelpers, MaskedBltAndColours) {
    Surface src(6, 6), dst(6, 6), mask(6, 6);
    src.Fill(21);
    dst.Fill(22);
    HDC mdc = CreateCompatibleDC(dst.dc);
    HBITMAP mbm = CreateBitmap(6, 6, 1, 1, nullptr);
    HBITMAP mold = SelectObject(mdc, mbm);
    const auto before = dst.Read();
    PatBlt(mdc, 0, 0, 6, 6, WHITENESS);
    EXPECT_EQ(EfxMaskedBlt(dst.dc, 0, 0, 6, 6, src.dc, 0, 0, mdc, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(dst.Read(), before);
    PatBlt(mdc, 0, 0, 6, 6, BLACKNESS);
    EXPECT_EQ(EfxMaskedBlt(dst.dc, 0, 0, 6, 6, src.dc, 0, 0, mdc, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(dst.Read(), src.Read());
    EXPECT_EQ(EfxMaskedBlt(dst.dc, 0, 0, 6, 6, nullptr, 0, 0, mdc, 0, 0, SRCCOPY), -13);
    SelectObject(mdc, mold);
    DeleteObject(mbm);
    DeleteDC(mdc);

    COLORREF index = 0x01000005;
    const auto px = dst.Read();
    EXPECT_EQ(EfxMapDisplayColor(dst.dc, &index), 0);
    EXPECT_EQ(index, 0x01000005u);
    COLORREF plain = RGB(1, 2, 3);
    EXPECT_EQ(EfxMapDisplayColor(dst.dc, &plain), 1);
    EXPECT_EQ(plain, RGB(1, 2, 3));  // a true-colour DC paints it as it is
    EXPECT_EQ(dst.Read(), px);       // and the probe pixel is put back
    EXPECT_EQ(EfxPeekDcPalette(dst.dc), EfxGetDcPalette(dst.dc));
}

// Without a callback and with no delay worth waiting, a stepper's copies go
// to the platform together: the same copies in the same order, logged
// alike, paint the same pixels as steps paced one by one by a callback.
TEST(EffectBlt, UnpacedStepsMakeTheCopiesOfPacedOnes) {
    Surface src(64, 40), paced(64, 40), unpaced(64, 40);
    src.Fill(5);
    struct Log {
        int kind, x, y, w, h, xs, ys;
        DWORD rop;
        bool operator==(const Log &o) const {
            return kind == o.kind && x == o.x && y == o.y && w == o.w && h == o.h && xs == o.xs && ys == o.ys &&
                   rop == o.rop;
        }
    };
    auto run = [&](Surface &dst, uint32_t code, uint32_t grain, uint32_t delay, int pass, uint32_t passes) {
        YxTestGdiLogStart();
        EXPECT_EQ(Blt(dst.dc, 3, 2, 58, 35, src.dc, 1, 4, code, grain, delay, pass, passes), 1);
        YxTestGdiLogStop();
        std::vector<Log> out;
        for (int i = 0; i < YxTestGdiLogCount(); ++i) {
            YxTestGdiLogEntry e;
            YxTestGdiLogGet(i, &e);
            if (e.hDC == dst.dc)
                out.push_back({e.nKind, e.xDest, e.yDest, e.wDest, e.hDest, e.xSrc, e.ySrc, e.dwRop});
        }
        return out;
    };
    // straight strips, interlaced cells, staircases, mirrored halves; 4 ms
    // rounds down to no wait
    for (uint32_t code : {2000u, 2003u, 2008u, 2004u, 2027u, 2030u, 2041u})
        for (uint32_t passes : {1u, 3u}) {
            paced.Fill(8), unpaced.Fill(8);
            std::vector<Log> a, b;
            {
                WithProgress wp;
                a = run(paced, code, 3, 0, passes, passes);
            }
            b = run(unpaced, code, 3, 4, passes, passes);
            ASSERT_FALSE(a.empty()) << code;
            EXPECT_TRUE(a == b) << code << ", " << passes << " passes";
            EXPECT_EQ(paced.Read(), unpaced.Read()) << code << ", " << passes << " passes";
        }
}

} // namespace effects_test
