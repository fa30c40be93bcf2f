// The contour filter: edges against OpenCV's Canny (sanity), the drawn
// chains against numpy's own following and rendering of the thinned
// edges, segments, the progress plan and the argument edge cases.
#include "imgproc_testkit.h"

#include <map>
#include <set>

namespace {

using ipt::Bitmap;

// A gray test picture: shapes of several levels, a ramp and a little noise.
const char *kPicture = R"PY(
import sys, numpy as np, cv2
d = sys.argv[1]
rng = np.random.default_rng(3)
img = np.full((90, 120), 40, np.uint8)
cv2.rectangle(img, (10, 10), (50, 45), 200, -1)
cv2.circle(img, (85, 40), 22, 150, -1)
cv2.line(img, (5, 80), (115, 60), 230, 3)
cv2.ellipse(img, (40, 70), (25, 10), 20, 0, 360, 110, -1)
img = np.clip(img.astype(int) + rng.integers(-3, 4, img.shape), 0, 255).astype(np.uint8)
open(d + '/pic.pgm', 'wb').write(b'P5\n120 90\n255\n' + img.tobytes())
)PY";

// From option 0's thinned strengths: the chains followed as the filter
// follows them, and the pictures options 1, 2 and 3 must draw (lines end
// before their end point, so a chain's first point stays undrawn).
const char *kChains = R"PY(
import sys, numpy as np
d = sys.argv[1]
def rd(name):
    b = open(d + '/' + name, 'rb').read().split(b'\n', 3)
    w, h = map(int, b[1].split())
    return np.frombuffer(b[3], np.uint8).reshape(h, w).copy()
k = rd('thin.pgm') > 0
h, w = k.shape
order = [(0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0), (1, 1)]
chains = []
for y in range(1, h - 1):
    for x in range(1, w - 1):
        if not k[y, x]:
            continue
        c = [(y, x)]
        k[y, x] = False
        cy, cx = y, x
        while True:
            for dy, dx in order:
                ny, nx = cy + dy, cx + dx
                if 0 <= ny < h and 0 <= nx < w and k[ny, nx]:
                    break
            else:
                break
            cy, cx = ny, nx
            c.append((cy, cx))
            k[cy, cx] = False
        chains.append(c)
bw = np.full((h, w), 255, np.uint8)
gray = np.zeros((h, w), np.uint8)
col = np.zeros((h, w), np.uint8)  # 0 white, 1 red, 2 green, 3 blue
for i, c in enumerate(chains):
    for (y, x) in c[1:]:
        bw[y, x] = 0
        gray[y, x] = 51 * (i % 5 + 1)
        col[y, x] = i % 3 + 1
for name, a in (('bw', bw), ('gray', gray), ('col', col)):
    open(d + '/want_' + name + '.pgm', 'wb').write(b'P5\n%d %d\n255\n' % (w, h) + a.tobytes())
print(len(chains))
)PY";

std::vector<uint8_t> Levels(struct_YORL_Bitmap *b) { return ipt::PixelBytes(b); }

void SaveGray(const std::string &file, struct_YORL_Bitmap *b) {
    ipt::Pnm im{b->nWidth, b->nHeight, 1, 255, {}};
    for (uint8_t v : Levels(b)) im.samples.push_back(v);
    ipt::WritePnm(file, im);
}

// Each pixel of an 8-bit or 1-bit bitmap as 0xRRGGBB.
std::vector<uint32_t> Colours(struct_YORL_Bitmap *b) { return ipt::PaletteColours(b); }

struct ContourFixture : testing::Test {
    static inline ipt::ScratchDir *dir = nullptr;
    static void SetUpTestSuite() {
        dir = new ipt::ScratchDir;
        ipt::WriteFile(dir->File("pic.py"), kPicture);
        ipt::Run(std::string(ipt::Python()) + " " + dir->File("pic.py") + " " + dir->path);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static void Load(Bitmap &b, int bpp = 8) { ASSERT_EQ(ipt::Load(dir->File("pic.pgm"), b, bpp), YX_OK); }
};

TEST_F(ContourFixture, ThinEdgesLieOnCannyEdges) {
    Bitmap b;
    Load(b);
    ASSERT_EQ(Y_ContourFilterBitmap(b.get(), 20, 32, 0, CONTOUR_THIN), YX_OK);
    ASSERT_EQ(b->nBitsPerPixel, 8);
    EXPECT_EQ(Y_IsGrayScaleBitmap(b.get()), 1);
    SaveGray(dir->File("thin.pgm"), b.get());
    // the share of our edge pixels within 2 pixels of a Canny edge, and the
    // share of Canny's within 2 pixels of ours
    const std::string out = ipt::Capture(std::string(ipt::Python()) + " -c \"" +
                                         "import numpy as np, cv2\n"
                                         "def rd(n):\n"
                                         "    b = open(n, 'rb').read().split(b'\\n', 3)\n"
                                         "    w, h = map(int, b[1].split())\n"
                                         "    return np.frombuffer(b[3], np.uint8).reshape(h, w)\n"
                                         "img = rd('" + dir->File("pic.pgm") + "')\n"
                                         "ours = rd('" + dir->File("thin.pgm") + "') > 0\n"
                                         "can = cv2.Canny(img, 60, 120) > 0\n"
                                         "k = np.ones((5, 5), np.uint8)\n"
                                         "near = lambda m: cv2.dilate(m.astype(np.uint8), k) > 0\n"
                                         "print(ours.sum(), (ours & near(can)).sum() / max(1, ours.sum()),"
                                         " (can & near(ours)).sum() / max(1, can.sum()))\n\"");
    std::istringstream in(out);
    double n = 0, ourShare = 0, cannyShare = 0;
    in >> n >> ourShare >> cannyShare;
    EXPECT_GT(n, 200);
    EXPECT_GT(ourShare, 0.9) << out;
    EXPECT_GT(cannyShare, 0.8) << out;
    // strengths lie in 1..255 on black
    const auto v = Levels(b.get());
    EXPECT_EQ(*std::max_element(v.begin(), v.end()), 255);
}

TEST_F(ContourFixture, DrawnChainsEqualNumpyFollowing) {
    Bitmap thin;
    Load(thin);
    ASSERT_EQ(Y_ContourFilterBitmap(thin.get(), 20, 32, 0, CONTOUR_THIN), YX_OK);
    SaveGray(dir->File("thin.pgm"), thin.get());
    ipt::WriteFile(dir->File("chains.py"), kChains);
    const int nChains = std::atoi(
        ipt::Capture(std::string(ipt::Python()) + " " + dir->File("chains.py") + " " + dir->path).c_str());
    ASSERT_GT(nChains, 5);
    const auto bw = ipt::ReadPnm(dir->File("want_bw.pgm")).samples;
    const auto gray = ipt::ReadPnm(dir->File("want_gray.pgm")).samples;
    const auto col = ipt::ReadPnm(dir->File("want_col.pgm")).samples;
    const uint32_t kCol[4] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
    // every source depth gives the same chains: gray 8, 24-bit, bottom-up
    for (int bpp : {8, 24}) {
        Bitmap b1, b2, b3;
        Load(b1, bpp);
        ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, b1.get(), BOTTOM_LEFT), YX_OK);
        ASSERT_EQ(Y_ContourFilterBitmap(b1.get(), 20, 32, 0, CONTOUR_LINK_BLACKWHITE), YX_OK);
        EXPECT_EQ(b1->nViewPerspective, TOP_LEFT);
        ASSERT_EQ(b1->nBitsPerPixel, 1);
        const auto c1 = Colours(b1.get());
        for (size_t i = 0; i < c1.size(); ++i) ASSERT_EQ(c1[i], bw[i] ? 0xFFFFFFu : 0u) << bpp << " " << i;

        Load(b2, bpp);
        ASSERT_EQ(Y_ContourFilterBitmap(b2.get(), 20, 32, 0, CONTOUR_LINK_GRAY), YX_OK);
        ASSERT_EQ(b2->nBitsPerPixel, 8);
        const auto c2 = Colours(b2.get());
        for (size_t i = 0; i < c2.size(); ++i) ASSERT_EQ(c2[i], gray[i] * 0x010101u) << bpp << " " << i;

        Load(b3, bpp);
        ASSERT_EQ(Y_ContourFilterBitmap(b3.get(), 20, 32, 0, CONTOUR_LINK_COLOR), YX_OK);
        ASSERT_EQ(b3->nBitsPerPixel, 8);
        const auto c3 = Colours(b3.get());
        for (size_t i = 0; i < c3.size(); ++i) ASSERT_EQ(c3[i], kCol[col[i]]) << bpp << " " << i;
    }
}

// Option 4 on made-up edges: a straight edge is one segment, a right
// angle is split, and the nine colours cycle.
TEST(Contour, SegmentsOfStraightAndTurningEdges) {
    auto colours = [](int w, int h, auto paint, int nError) {
        Bitmap b;
        std::vector<uint8_t> px(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = paint(x, y) ? 220 : 30;
        ipt::MakeGray8(b, w, h, px);
        EXPECT_EQ(Y_ContourFilterBitmap(b.get(), 20, 32, nError, CONTOUR_APPROX_COLOR), YX_OK);
        EXPECT_EQ(b->nBitsPerPixel, 8);
        std::map<uint32_t, int> used;
        for (uint32_t c : ipt::PaletteColours(b.get())) ++used[c];
        return used;
    };
    // the pens' colours land on the fixed palette: pure shades of red, green
    // or blue (how near is the platform's)
    auto family = [](uint32_t c) {
        const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        if (c == 0xFFFFFF) return 0;
        if (r >= 0x80 && !g && !b) return 1;
        if (g >= 0x80 && !r && !b) return 2;
        if (b >= 0x80 && !r && !g) return 3;
        return -1;
    };
    auto straight = colours(60, 40, [](int, int y) { return y >= 20; }, 0);
    for (const auto &[c, n] : straight) EXPECT_GE(family(c), 0) << std::hex << c;
    EXPECT_GT(straight.count(0xFF0000) ? straight[0xFF0000] : 0, 40);  // the first segment is red
    // a bright quadrant: the edge turns a right angle and is split; with a
    // large error allowed it is fewer segments
    auto corner = colours(60, 60, [](int x, int y) { return x >= 25 && y >= 25; }, 0);
    auto loose = colours(60, 60, [](int x, int y) { return x >= 25 && y >= 25; }, 255);
    EXPECT_GE(corner.size(), 3u);
    EXPECT_LT(loose.size(), corner.size());
    // many small squares: the segments run through all three families
    auto many = colours(120, 60, [](int x, int y) { return (x % 20) >= 6 && (x % 20) < 14 && (y % 20) >= 6 && (y % 20) < 14; }, 0);
    std::set<int> families;
    for (const auto &[c, n] : many) {
        EXPECT_GE(family(c), 0) << std::hex << c;
        families.insert(family(c));
    }
    EXPECT_EQ(families, (std::set<int>{0, 1, 2, 3}));
    // a long chain with a hook at its end finishes
    auto hook = colours(400, 30, [](int x, int y) { return y >= 12 && x < 390; }, 0);
    EXPECT_GE(hook.size(), 2u);
}

TEST(Contour, ArgumentsSmallBitmapsAndProgress) {
    Bitmap g;
    std::vector<uint8_t> px(40 * 30);
    for (size_t i = 0; i < px.size(); ++i) px[i] = (i % 40) >= 20 ? 200 : 20;
    ipt::MakeGray8(g, 40, 30, px);
    struct Case {
        int thr, delta, err, option, want;
    };
    const Case cases[] = {
        {1, 1, 0, 0, YX_OK},           {254, 64, 0, 0, YX_OK},           {0, 32, 0, 0, YX_ERR_PARAMETER},
        {255, 32, 0, 0, YX_ERR_PARAMETER}, {20, 0, 0, 0, YX_ERR_PARAMETER}, {20, 65, 0, 0, YX_ERR_PARAMETER},
        {20, 32, 1000, 3, YX_OK},      {20, 32, 1000, 4, YX_ERR_PARAMETER}, {20, 32, -1, 4, YX_ERR_PARAMETER},
        {20, 32, 0, 5, YX_ERR_PARAMETER}, {20, 32, 0, -1, YX_ERR_PARAMETER},
        // taken as 16-bit values: 65536 + 20 is 20, 65535 is -1
        {65536 + 20, 32, 0, 0, YX_OK}, {20, 65535, 0, 0, YX_ERR_PARAMETER}, {20, 32, 65536 + 7, 4, YX_OK},
    };
    for (const Case &c : cases) {
        Bitmap b;
        ASSERT_EQ(Y_CopyBitmap(b.get(), g.get()), YX_OK);
        EXPECT_EQ(Y_ContourFilterBitmap(b.get(), c.thr, c.delta, c.err, c.option), c.want)
            << c.thr << " " << c.delta << " " << c.err << " " << c.option;
    }
    Bitmap none;
    EXPECT_EQ(Y_ContourFilterBitmap(nullptr, 20, 32, 0, 0), YX_ERR_BITMAP);
    EXPECT_EQ(Y_ContourFilterBitmap(none.get(), 20, 32, 0, 9), YX_ERR_BITMAP);

    // below 5 pixels there is no gradient
    for (int option = 0; option <= 4; ++option) {
        Bitmap b;
        ipt::Make(b, 4, 30, 24, ORDER_BGR, nullptr, BOTTOM_LEFT);
        ASSERT_EQ(Y_FillBitmap(b.get(), 0x00336699), YX_OK);
        ASSERT_EQ(Y_PutPixelColor(b.get(), 3, 2, 0x00FFFFFF), YX_OK);
        const auto before = ipt::DisplayedBytes(b.get());
        ASSERT_EQ(Y_ContourFilterBitmap(b.get(), 1, 32, 0, option), YX_OK) << option;
        EXPECT_EQ(b->nViewPerspective, TOP_LEFT);
        if (option == 0 || option == 2) {
            EXPECT_EQ(b->nBitsPerPixel, 8);
            const auto v = Levels(b.get());
            EXPECT_EQ(std::count(v.begin(), v.end(), 0), long(v.size())) << option;
        } else {
            EXPECT_EQ(b->nBitsPerPixel, 24);
            EXPECT_EQ(ipt::PixelBytes(b.get()), before) << option;
        }
    }

    // progress: stage starts, the conversion's 91..100, a stop in a stage
    struct Plan {
        int option;
        std::vector<int> starts;
    };
    const Plan plans[] = {{0, {1, 21, 41, 61, 81}}, {2, {1, 17, 34, 51, 67, 84}}, {1, {1, 16, 31, 46, 61, 76}}};
    for (const Plan &p : plans) {
        Bitmap b;
        ASSERT_EQ(Y_CopyBitmap(b.get(), g.get()), YX_OK);
        ipt::ProgressLog log;
        ASSERT_EQ(Y_ContourFilterBitmap(b.get(), 20, 32, 0, p.option), YX_OK);
        for (int s : p.starts) EXPECT_NE(std::find(log.percents.begin(), log.percents.end(), s), log.percents.end())
            << p.option << " " << s;
        EXPECT_TRUE(std::is_sorted(log.percents.begin(), log.percents.end())) << p.option;
        if (p.option == 1) EXPECT_EQ(log.percents.back(), 100);
        else EXPECT_LE(log.percents.back(), 100);
    }
    Bitmap b;
    ASSERT_EQ(Y_CopyBitmap(b.get(), g.get()), YX_OK);
    ipt::ProgressLog stop;
    stop.stopAt = 40;
    stop.answer = -55;
    EXPECT_EQ(Y_ContourFilterBitmap(b.get(), 20, 32, 0, CONTOUR_LINK_COLOR), -55);
    EXPECT_EQ(b->nBitsPerPixel, 8);  // untouched
}

} // namespace
