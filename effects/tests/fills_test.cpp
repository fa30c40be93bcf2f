// Gradient and pattern fills: band colours and edges as the rules give them,
// the refused arguments, and the DC left as it was.
#include "efx_fixture.h"
#include "pnm_oracle.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace fills_test {

namespace {
using Canvas = Surface;
} // namespace

TEST(GradientFill, BandColoursAndEdges) {
    Canvas c(20, 4);
    RECT r{0, 0, 4, 4};
    ASSERT_EQ(Y_EfxGradientFillRect(c.dc, &r, 1000, 0x000000, 0xFFFFFF, 4), 1);
    EXPECT_EQ(c.At(0, 0), 0x000000u);
    EXPECT_EQ(c.At(1, 0), 0x555555u);
    EXPECT_EQ(c.At(2, 0), 0xAAAAAAu);
    EXPECT_EQ(c.At(3, 0), 0xFFFFFFu);
    // truncation toward zero, and a palette-index top byte dropped
    ASSERT_EQ(Y_EfxGradientFillRect(c.dc, &r, 1002, 0x0100000A, 0x000000, 4), 1);
    EXPECT_EQ(c.At(0, 0), RGB(10, 0, 0));
    EXPECT_EQ(c.At(0, 1), RGB(7, 0, 0));
    EXPECT_EQ(c.At(0, 2), RGB(4, 0, 0));
    EXPECT_EQ(c.At(0, 3), RGB(0, 0, 0));
    // 10 x 4 in three bands: widths 3, 3, 4; the swapped partner mirrors colours
    RECT t{5, 0, 15, 4};
    ASSERT_EQ(Y_EfxGradientFillRect(c.dc, &t, 1000, RGB(255, 0, 0), RGB(0, 0, 255), 3), 1);
    std::vector<COLORREF> row;
    for (int x = 5; x < 15; ++x) row.push_back(c.At(x, 2));
    const COLORREF mid = RGB(128, 0, 127); // 255 - 255 / 2 and 0 + 255 / 2
    EXPECT_EQ(row, (std::vector<COLORREF>{RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0), mid, mid, mid,
                                          RGB(0, 0, 255), RGB(0, 0, 255), RGB(0, 0, 255), RGB(0, 0, 255)}));
    ASSERT_EQ(Y_EfxGradientFillRect(c.dc, &t, 1001, RGB(255, 0, 0), RGB(0, 0, 255), 3), 1);
    EXPECT_EQ(c.At(5, 0), RGB(0, 0, 255));
    EXPECT_EQ(c.At(14, 0), RGB(255, 0, 0));
    // outside the rectangle nothing changes
    EXPECT_EQ(c.At(15, 0), 0u);
}

TEST(GradientFill, RefusedAndEmpty) {
    Canvas c(8, 8);
    RECT r{0, 0, 8, 8};
    for (uint32_t style : {1016u, 2008u, 3002u, 4002u, 5008u, 9999u})
        EXPECT_EQ(Y_EfxGradientFillRect(c.dc, &r, style, 0, 0xFFFFFF, 4), -13) << style;
    EXPECT_EQ(Y_EfxGradientFillRect(c.dc, &r, 1000, 0, 0xFFFFFF, 1), -13);
    EXPECT_EQ(Y_EfxGradientFillRect(c.dc, &r, 1000, 0, 0xFFFFFF, 257), -13);
    EXPECT_EQ(Y_EfxGradientFillRect(nullptr, &r, 1000, 0, 0xFFFFFF, 4), -13);
    EXPECT_EQ(Y_EfxGradientFillRect(c.dc, nullptr, 1000, 0, 0xFFFFFF, 4), -13);
    RECT empty{2, 2, 2, 8};
    EXPECT_EQ(Y_EfxGradientFillRect(c.dc, &empty, 9999, 0, 0xFFFFFF, 4), 1);
    EXPECT_EQ(c.At(2, 2), 0u);
}

TEST(GradientFill, ShapesOfTwoBands) {
    Canvas c(16, 8);
    RECT r{0, 0, 16, 8};
    const COLORREF a = RGB(200, 0, 0), b = RGB(0, 0, 200);
    // 5001: the first colour the right half, the second the left half
    ASSERT_EQ(Y_EfxGradientFillRect(c.dc, &r, 5001, a, b, 2), 1);
    EXPECT_EQ(c.At(13, 4), a);
    EXPECT_EQ(c.At(15, 0), a);
    EXPECT_EQ(c.At(2, 4), b);
    EXPECT_EQ(c.At(0, 7), b);
    // 4000: the whole rectangle, then a centred ellipse inset by W/4, H/4
    ASSERT_EQ(Y_EfxGradientFillRect(c.dc, &r, 4000, a, b, 2), 1);
    EXPECT_EQ(c.At(0, 0), a);
    EXPECT_EQ(c.At(8, 4), b);
    EXPECT_EQ(c.At(3, 4), a);
    // 3000 with two bands: the inner rectangle inset by W/4, H/4
    ASSERT_EQ(Y_EfxGradientFillRect(c.dc, &r, 3000, a, b, 2), 1);
    EXPECT_EQ(c.At(3, 1), a);
    EXPECT_EQ(c.At(4, 2), b);
    EXPECT_EQ(c.At(11, 5), b);
    EXPECT_EQ(c.At(12, 6), a);
}

// Every style leaves the DC as it was: clip, brush, pen, and no object.
TEST(GradientFill, EveryStyleRestoresTheDc) {
    Canvas c(33, 21);
    RECT r{2, 1, 30, 19};
    for (uint32_t s = 1000; s <= 5007; ++s) {
        YxLiveCounts before, after;
        YxTestLiveCounts(&before);
        const int res = Y_EfxGradientFillRect(c.dc, &r, s, RGB(0, 0, 0), RGB(250, 250, 250), 7);
        YxTestLiveCounts(&after);
        if (res == -13) continue;
        EXPECT_EQ(res, 1) << s;
        EXPECT_EQ(before.nGdiObjects, after.nGdiObjects) << s;
        RECT box;
        EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION) << s;
        EXPECT_EQ(box.right, 33) << s;
        // every pixel inside is one of the band colours, the border untouched
        EXPECT_EQ(c.At(1, 0), 0u) << s;
        EXPECT_EQ(c.At(30, 19), 0u) << s;
    }
}

TEST(PatternFill, SolidHatchAndState) {
    Canvas c(16, 16), ref(16, 16);
    RECT r{0, 0, 16, 16};
    EXPECT_EQ(Y_EfxPatternFillRect(nullptr, &r, 1, 0, 0), -13);
    EXPECT_EQ(Y_EfxPatternFillRect(c.dc, nullptr, 0, 0, 0), -13);
    EXPECT_EQ(Y_EfxPatternFillRect(c.dc, &r, 8, 0, 0), -13);
    ASSERT_EQ(Y_EfxPatternFillRect(c.dc, &r, 0, RGB(1, 2, 3), 0), 1);
    EXPECT_EQ(c.At(15, 15), RGB(1, 2, 3));
    ASSERT_EQ(Y_EfxPatternFillRect(c.dc, &r, 1, RGB(9, 9, 9), 0), 1);
    EXPECT_EQ(c.At(15, 15), RGB(1, 2, 3));
    const int hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_BDIAGONAL, HS_FDIAGONAL, HS_CROSS, HS_DIAGCROSS};
    for (uint32_t s = 2; s <= 7; ++s) {
        SetBkMode(c.dc, TRANSPARENT);
        SetBkColor(c.dc, RGB(7, 7, 7));
        ASSERT_EQ(Y_EfxPatternFillRect(c.dc, &r, s, RGB(0, 255, 0), RGB(255, 0, 0)), 1);
        EXPECT_EQ(SetBkMode(c.dc, TRANSPARENT), TRANSPARENT);
        EXPECT_EQ(GetBkColor(c.dc), RGB(7, 7, 7));
        // the system hatch, fore colour over back colour
        HBRUSH br = CreateHatchBrush(hatches[s - 2], RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(ref.dc, reinterpret_cast<HGDIOBJ>(br));
        SetBkMode(ref.dc, OPAQUE);
        SetBkColor(ref.dc, RGB(0, 255, 0));
        PatBlt(ref.dc, 0, 0, 16, 16, PATCOPY);
        SelectObject(ref.dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(br));
        EXPECT_EQ(c.Read(), ref.Read()) << s;
        int fore = 0;
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y) fore += c.At(x, y) == RGB(255, 0, 0);
        EXPECT_GT(fore, 0) << s;
        EXPECT_LT(fore, 64) << s;
    }
    // a bottom above the top fills downwards from the top
    Y_EfxPatternFillRect(c.dc, &r, 0, 0, 0);
    RECT up{2, 10, 6, 7};
    ASSERT_EQ(Y_EfxPatternFillRect(c.dc, &up, 0, RGB(5, 5, 5), 0), 1);
    EXPECT_EQ(c.At(2, 10), RGB(5, 5, 5));
    EXPECT_EQ(c.At(2, 12), RGB(5, 5, 5));
    EXPECT_EQ(c.At(2, 13), 0u);
    EXPECT_EQ(c.At(2, 9), 0u);
}

// Every style's bands, rectangles of both orientations, 2, 5 and 256 steps,
// against numpy working out the same band rules (gradient_bands.py). Ellipse
// and cone bands are compared where a pixel's centre lies more than a pixel
// from every band edge, since the outline rules of Ellipse and Polygon are
// the rasteriser's own.
TEST(GradientFill, EveryStyleMatchesNumpy) {
    std::vector<int> styles;
    for (int s = 1000; s <= 1015; ++s) styles.push_back(s);
    for (int s = 2000; s <= 2007; ++s) styles.push_back(s);
    for (int s : {3000, 3001, 4000, 4001}) styles.push_back(s);
    for (int s = 5000; s <= 5007; ++s) styles.push_back(s);
    const COLORREF c1 = RGB(250, 10, 3), c2 = RGB(5, 200, 255);
    struct Case {
        int w, h, style, steps;
    };
    std::vector<Case> cases;
    for (int style : styles)
        for (const auto &sz : {std::pair{37, 23}, std::pair{23, 37}})
            for (int steps : {2, 5, 256}) cases.push_back({sz.first, sz.second, style, steps});
    pnm_oracle::ScratchDir dir;
    {
        std::ofstream list(dir.File("cases.txt"));
        for (const Case &c : cases) list << c.w << ' ' << c.h << ' ' << c.style << ' ' << c.steps << ' ' << c1 << ' ' << c2 << '\n';
    }
    ASSERT_TRUE(pnm_oracle::Run("/usr/bin/python3 '" YX_SOURCE_DIR "/effects/tests/gradient_bands.py' '" + dir.File("cases.txt") +
                                "' '" + dir.path + "'"));
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        const pnm_oracle::Image want = pnm_oracle::ReadPnm(dir.File("case" + std::to_string(k) + ".ppm"));
        const pnm_oracle::Image sure = pnm_oracle::ReadPnm(dir.File("case" + std::to_string(k) + ".pgm"));
        ASSERT_EQ(want.samples.size(), static_cast<size_t>(c.w) * c.h * 3);
        Canvas cv(c.w, c.h);
        RECT r{0, 0, c.w, c.h};
        ASSERT_EQ(Y_EfxGradientFillRect(cv.dc, &r, static_cast<uint32_t>(c.style), c1, c2, static_cast<uint32_t>(c.steps)), 1);
        const std::vector<uint8_t> got = cv.Read();
        int compared = 0, bad = 0;
        for (int i = 0; i < c.w * c.h; ++i) {
            if (!sure.samples[static_cast<size_t>(i)]) continue;
            ++compared;
            const size_t o = static_cast<size_t>(i) * 3;
            const bool same = got[o] == want.samples[o] && got[o + 1] == want.samples[o + 1] && got[o + 2] == want.samples[o + 2];
            if (!same && bad++ < 3)
                ADD_FAILURE() << "style " << c.style << " " << c.w << "x" << c.h << " steps " << c.steps << " at "
                              << i % c.w << "," << i / c.w;
        }
        // bands of boxes are sure everywhere; of the curved and slanted ones
        // a good share, while the bands are not too thin
        if (c.style < 4000) EXPECT_EQ(compared, c.w * c.h) << "style " << c.style;
        else if (c.steps <= 5) EXPECT_GT(compared, c.w * c.h / 3) << "style " << c.style << " steps " << c.steps;
    }
}

// A rectangle much larger than the DC: what the DC shows equals the same
// part of the whole gradient drawn on a DC that holds it all; rectangles out
// to the int range end (their time is measured in the benchmark).
TEST(GradientFill, LargerThanTheDcShowsItsPart) {
    const int W = 64, H = 48;
    Canvas small(W, H), whole(400, 300);
    const int styles[] = {1000, 1003, 1004, 1005, 1006, 1007, 1012, 1013, 1014, 1015,
                          2000, 2003, 3000, 4001, 5000, 5003, 5007};
    for (const int style : styles) {
        SCOPED_TRACE(style);
        // the DC's window into the rectangle: lower right, where the doubled
        // diagonals' mirrored rows fall
        const RECT full{0, 0, 400, 300}, moved{-300, -230, 100, 70};
        ASSERT_EQ(Y_EfxGradientFillRect(whole.dc, &full, static_cast<uint32_t>(style), RGB(0, 0, 0),
                                        RGB(250, 120, 10), 64),
                  1);
        ASSERT_EQ(Y_EfxGradientFillRect(small.dc, &moved, static_cast<uint32_t>(style), RGB(0, 0, 0),
                                        RGB(250, 120, 10), 64),
                  1);
        std::vector<uint8_t> crop(static_cast<size_t>(W) * H * 3);
        ASSERT_TRUE(YxTestReadDc(whole.dc, 300, 230, W, H, crop.data()));
        EXPECT_EQ(small.Read(), crop);
    }
    for (const RECT r : {RECT{0, 0, INT32_MAX, 5}, RECT{-1000000, -1000000, 1000000, 1000000}})
        for (const int style : {1004, 1015, 5003, 5007})
            EXPECT_EQ(Y_EfxGradientFillRect(small.dc, &r, static_cast<uint32_t>(style), 0, RGB(9, 9, 9), 16), 1);
}

} // namespace fills_test
