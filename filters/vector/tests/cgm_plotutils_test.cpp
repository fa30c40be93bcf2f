// CGM files that plotutils writes against plotutils' own PNG of the same plot.
#include "flt_test_util.h"
#include "ink_compare.h"
#include "vflt_test_util.h"

#include <yx/yxfile.h>

using namespace flttest;

// graph's plot of a few points, as CGM (16-bit colours, a colour value
// extent) and as PNG: the ink is black in both, none of it gray, and the
// plot's lines agree once both ink boxes are laid over each other.
TEST(CgmRead, PlotutilsColoursMatchItsPng) {
    const std::string dir = TempDir("cgmplotutils");
    Sh("cd '" + dir + "' && printf '0 0\\n1 1\\n2 0\\n3 2\\n' > xy.txt"
       " && graph -T cgm -x 0 3 -y 0 2 -g 0 < xy.txt > g.cgm"
       " && graph -T png -x 0 3 -y 0 2 -g 0 < xy.txt > g.png"
       " && pngtopnm g.png | ppmtoppm > g.ppm");
    Img theirs, ours;
    ASSERT_TRUE(ReadPnm(dir + "/g.ppm", theirs));
    const InkBox tb = BoxOf(theirs, 128);
    ASSERT_GT(tb.x1, tb.x0 + 50);
    Y_2DSetViewport(tb.x1 - tb.x0 + 1, tb.y1 - tb.y0 + 1);
    Y_2DSetViewMode(1);
    const int loaded = LoadImg(dir + "/g.cgm", ours);
    Y_2DSetViewport(640, 480);
    Y_2DSetViewMode(0);
    ASSERT_EQ(loaded, YX_OK);
    int black = 0, gray = 0;
    for (int y = 0; y < ours.h; ++y)
        for (int x = 0; x < ours.w; ++x) {
            const size_t i = (static_cast<size_t>(y) * ours.w + x) * 3;
            const uint32_t lo = std::min({ours.v[i], ours.v[i + 1], ours.v[i + 2]}),
                           hi = std::max({ours.v[i], ours.v[i + 1], ours.v[i + 2]});
            if (hi < 32) ++black;
            else if (lo < 224 && hi - lo < 16) ++gray;
        }
    EXPECT_GT(black, 300);
    EXPECT_EQ(gray, 0);
    // the plot's line against theirs, the boxes laid over each other
    const InkBox ob = BoxOf(ours, 128);
    const InkAgreement a = CompareInk(ours, theirs, tb.x0 - ob.x0, tb.y0 - ob.y0, 3, 128, 250);
    EXPECT_LE(a.oursAlone * 20, a.oursInk) << a.oursAlone << " of " << a.oursInk;
}
