// Picturize over folders of small netpbm pictures: the chosen pictures
// against numpy of the scores and the neighbour rules, cell sizes, the
// usage rules and their ends.
#include "imgproc_testkit.h"

#include <yx/yxdisplay.h>

#include <map>
#include <set>

// own namespace: the tests of a program are compiled as one unit
namespace picturize_test {

namespace {

using ipt::Bitmap;

// Six solid 8 x 8 pictures (by name order a..f), a text picture of another
// size and a file that is no picture.
const char *kColours[] = {"ff/00/00", "00/c0/00", "00/00/ff", "80/80/80", "f0/f0/20", "10/10/10"};

struct Folder {
    ipt::ScratchDir dir;
    std::string pics;
    explicit Folder(int nCount = 6) {
        pics = dir.File("pics");
        ipt::Run("mkdir -p " + pics);
        for (int i = 0; i < nCount; ++i)
            ipt::Run(std::string("ppmmake rgb:") + kColours[i] + " 8 8 > " + pics + "/" + char('a' + i) + ".ppm");
    }
};

// Colour of a picture as 0xRRGGBB from its first pixel.
uint32_t FirstColour(struct_YORL_Bitmap *b) {
    const auto r = ipt::Row(b, b->nViewPerspective == TOP_LEFT ? 0 : b->nHeight - 1);
    return uint32_t(r[2]) << 16 | uint32_t(r[1]) << 8 | r[0];
}

struct Choices {
    std::vector<std::tuple<int, int, uint32_t>> cells;  // left, top, colour
    int stopAfter = -1;
    static int Callback(struct_YORL_Bitmap *p, int x, int y, void *u) {
        auto *c = static_cast<Choices *>(u);
        c->cells.emplace_back(x, y, FirstColour(p));
        return c->stopAfter >= 0 && int(c->cells.size()) >= c->stopAfter ? -77 : 1;
    }
};

// A 24-bit target of blocks near the six colours, cells of 8 x 8, and the
// numpy choice per cell with the neighbour rules.
const char *kOracle = R"PY(
import sys, numpy as np
d = sys.argv[1]
rng = np.random.default_rng(5)
cols = np.array([[255,0,0],[0,192,0],[0,0,255],[128,128,128],[240,240,32],[16,16,16]])
W, H, n = 44, 30, 8
img = np.zeros((H, W, 3), np.int64)
for by in range(0, H, n):
    for bx in range(0, W, n):
        img[by:by+n, bx:bx+n] = cols[rng.integers(0, 6)] + rng.integers(-40, 41, (min(n, H-by), min(n, W-bx), 3))
img = np.clip(img, 0, 255).astype(np.uint8)
open(d + '/target.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (W, H) + img.tobytes())
prev, above, out = -1, {}, []
for by in range(0, H, n):
    cur = {}
    for i, bx in enumerate(range(0, W, n)):
        cell = img[by:by+n, bx:bx+n].astype(np.int64)
        best, bi = None, -1
        for k in range(6):
            if k == prev or k == above.get(i, -1):
                continue
            s = sum(int(np.abs(cell[:, :, c] - cols[k][c]).sum()) // 4 for c in range(3))
            if best is None or s < best:
                best, bi = s, k
                if s == 0:
                    break
        cur[i] = bi
        prev = bi
        out.append('%d %d %d' % (bx, by, bi))
    above = cur
open(d + '/choices.txt', 'w').write('\n'.join(out) + '\n')
)PY";

uint32_t ColourOf(int k) {
    unsigned r, g, b;
    std::sscanf(kColours[k], "%x/%x/%x", &r, &g, &b);
    return r << 16 | g << 8 | b;
}

TEST(Picturize, ChoicesEqualNumpyScoresWithNeighbourRules) {
    Folder f;
    // a text picture of another size is passed over without a resize flag,
    // and a file that does not load is passed over too
    ipt::Run("pbmtext Hi | ppmtoppm > " + f.pics + "/g.ppm");
    ipt::WriteFile(f.pics + "/h.txt", "not a picture");
    ipt::WriteFile(f.dir.File("oracle.py"), kOracle);
    ASSERT_TRUE(ipt::Run(std::string(ipt::Python()) + " " + f.dir.File("oracle.py") + " " + f.dir.path));
    std::vector<std::tuple<int, int, uint32_t>> want;
    std::ifstream in(f.dir.File("choices.txt"));
    for (int x, y, k; in >> x >> y >> k;) want.emplace_back(x, y, ColourOf(k));
    ASSERT_EQ(want.size(), 24u);

    for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
        for (uint32_t flags : {0u, PICTURIZE_LOADALL}) {
            SCOPED_TRACE(testing::Message() << "vp " << vp << " flags " << flags);
            Bitmap b;
            ASSERT_EQ(ipt::Load(f.dir.File("target.ppm"), b, 24), YX_OK);
            if (b->nViewPerspective != vp) ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, b.get(), vp), YX_OK);
            Choices c;
            ASSERT_EQ(Y_PicturizeBitmap(b.get(), f.pics.c_str(), flags, 8, 8, Choices::Callback, &c), YX_OK);
            EXPECT_EQ(c.cells, want);
            EXPECT_EQ(b->nViewPerspective, TOP_LEFT);
            // every pixel of a cell is its picture's colour, the cut cells too
            for (const auto &[x, y, colour] : want)
                for (int yy = y; yy < std::min(y + 8, 30); ++yy)
                    for (int xx = x; xx < std::min(x + 8, 44); ++xx) {
                        const auto r = ipt::Row(b.get(), yy);
                        const uint32_t got = uint32_t(r[xx * 3 + 2]) << 16 | uint32_t(r[xx * 3 + 1]) << 8 | r[xx * 3];
                        ASSERT_EQ(got, colour) << xx << "," << yy;
                    }
        }
    }
}

TEST(Picturize, RegionPixelsOnlyAndCellsFromItsBounds) {
    Folder f;
    Bitmap b;
    ipt::Make(b, 40, 24, 24, ORDER_BGR, nullptr);
    ASSERT_EQ(Y_FillBitmap(b.get(), 0x00FFFFFF), YX_OK);
    const RECT rc{5, 3, 30, 20};
    ASSERT_EQ(Y_SetBitmapRgnRect(b.get(), nullptr, &rc, 1), YX_OK);
    Choices c;
    ASSERT_EQ(Y_PicturizeBitmap(b.get(), f.pics.c_str(), 0, 8, 8, Choices::Callback, &c), YX_OK);
    ASSERT_FALSE(c.cells.empty());
    EXPECT_EQ(std::get<0>(c.cells[0]), 5);
    EXPECT_EQ(std::get<1>(c.cells[0]), 3);
    for (int y = 0; y < 24; ++y) {
        const auto r = ipt::Row(b.get(), y);
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
            const bool white = r[x * 3] == 255 && r[x * 3 + 1] == 255 && r[x * 3 + 2] == 255;
            ASSERT_EQ(white, !inside) << x << "," << y;
        }
    }
}

TEST(Picturize, BestFitCellSizes) {
    Folder f;
    ipt::Run("ppmmake rgb:00/ff/ff 30 30 > " + f.pics + "/z.ppm");
    struct Case {
        int w, h, cellW, cellH;
        std::vector<int> xs, ys;
    };
    // 30 across 100 is lowered to 25: four cells of 25; 20 down 62 stays:
    // three rows, the first two one pixel taller
    const Case cases[] = {{100, 62, 30, 20, {0, 25, 50, 75}, {0, 21, 42}},
                          {23, 10, 5, 10, {0, 6, 12, 18}, {0}}};
    for (const Case &k : cases) {
        Bitmap b;
        ipt::Make(b, k.w, k.h, 24, ORDER_BGR, nullptr);
        Choices c;
        ASSERT_EQ(Y_PicturizeBitmap(b.get(), f.pics.c_str(), PICTURIZE_BESTFIT | PICTURIZE_RESIZE, k.cellW, k.cellH,
                                    Choices::Callback, &c),
                  YX_OK);
        std::set<int> xs, ys;
        for (const auto &[x, y, colour] : c.cells) xs.insert(x), ys.insert(y);
        EXPECT_EQ(std::vector<int>(xs.begin(), xs.end()), k.xs);
        EXPECT_EQ(std::vector<int>(ys.begin(), ys.end()), k.ys);
        EXPECT_EQ(c.cells.size(), k.xs.size() * k.ys.size());
    }
}

TEST(Picturize, UsageRulesAndTheirEnds) {
    Folder f;
    auto run = [&](uint32_t flags, int w, int h, Choices &c, const std::string &folder) {
        Bitmap b;
        ipt::Make(b, w, h, 24, ORDER_BGR, nullptr);
        return Y_PicturizeBitmap(b.get(), folder.c_str(), flags, 8, 8, Choices::Callback, &c);
    };
    // six pictures, 24 cells: the folder's usage record and the list's use
    // counts choose alike; every picture takes part, none runs far ahead
    // (pictures the neighbours hold back are counted as used)
    std::vector<std::vector<std::tuple<int, int, uint32_t>>> routes;
    for (uint32_t flags : {PICTURIZE_EQUALUSAGE, PICTURIZE_EQUALUSAGE | PICTURIZE_LOADALL}) {
        Choices c;
        ASSERT_EQ(run(flags, 48, 32, c, f.pics), YX_OK) << flags;
        std::map<uint32_t, int> uses;
        for (const auto &cell : c.cells) ++uses[std::get<2>(cell)];
        EXPECT_EQ(uses.size(), 6u) << flags;
        for (const auto &[colour, n] : uses) EXPECT_TRUE(n >= 2 && n <= 5) << flags << " " << std::hex << colour;
        routes.push_back(c.cells);
    }
    EXPECT_EQ(routes[0], routes[1]);
    // without the rule the black page takes the darkest picture and its
    // runner-up, by turns
    Choices plain;
    ASSERT_EQ(run(0, 48, 32, plain, f.pics), YX_OK);
    std::map<uint32_t, int> plainUses;
    for (const auto &cell : plain.cells) ++plainUses[std::get<2>(cell)];
    EXPECT_LE(plainUses.size(), 3u);
    // each picture at most once: the seventh cell has none left
    for (uint32_t flags : {PICTURIZE_ONCE, PICTURIZE_ONCE | PICTURIZE_LOADALL}) {
        Choices c;
        EXPECT_EQ(run(flags, 48, 32, c, f.pics), YX_ERR_NOT_ENOUGH_IMAGES) << flags;
        EXPECT_EQ(c.cells.size(), 6u) << flags;
        std::set<uint32_t> distinct;
        for (const auto &cell : c.cells) distinct.insert(std::get<2>(cell));
        EXPECT_EQ(distinct.size(), 6u);
    }
    // two pictures in even use: the first cell of the second band has one
    // as its left neighbour and the other above it, so it ends without one
    Folder two(2);
    for (uint32_t flags : {PICTURIZE_EQUALUSAGE, PICTURIZE_EQUALUSAGE | PICTURIZE_LOADALL}) {
        Choices c;
        EXPECT_EQ(run(flags, 16, 16, c, two.pics), YX_ERR_OPEN) << flags;
        EXPECT_EQ(c.cells.size(), 2u);
    }
    // the picturize callback's answer stops it
    Choices stop;
    stop.stopAfter = 3;
    EXPECT_EQ(run(0, 48, 32, stop, f.pics), -77);
    EXPECT_EQ(stop.cells.size(), 3u);
}

TEST(Picturize, ArgumentsAndFolders) {
    Folder f;
    Bitmap b, none;
    ipt::Make(b, 16, 16, 24, ORDER_BGR, nullptr);
    const char *p = f.pics.c_str();
    EXPECT_EQ(Y_PicturizeBitmap(nullptr, p, 0, 8, 8, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PicturizeBitmap(none.get(), p, 0, 8, 8, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), nullptr, 0, 8, 8, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), p, 0, 0, 8, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), p, 0, 8, -3, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), p, PICTURIZE_ONCE | PICTURIZE_EQUALUSAGE, 8, 8, nullptr, nullptr),
              YX_ERR_PARAMETER);
    // the separator is added to a folder given without one
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), (f.pics + "/").c_str(), 0, 8, 8, nullptr, nullptr), YX_OK);
    // a folder of one picture for the whole list, an empty folder, none at all
    Folder one(1), empty(0);
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), one.pics.c_str(), PICTURIZE_LOADALL, 8, 8, nullptr, nullptr),
              YX_ERR_NOT_ENOUGH_IMAGES);
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), empty.pics.c_str(), PICTURIZE_LOADALL, 8, 8, nullptr, nullptr), YX_ERR_OPEN);
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), empty.pics.c_str(), 0, 8, 8, nullptr, nullptr), YX_ERR_OPEN);
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), f.dir.File("nothere").c_str(), 0, 8, 8, nullptr, nullptr), YX_ERR_OPEN);
    // pictures of another size only take part when resized
    Folder big(0);
    for (const char *c : {"11/22/33", "44/55/66", "77/88/99"})
        ipt::Run(std::string("ppmmake rgb:") + c + " 5 5 > " + big.pics + "/" + c[0] + ".ppm");
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), big.pics.c_str(), 0, 8, 8, nullptr, nullptr), YX_ERR_OPEN);
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), big.pics.c_str(), PICTURIZE_RESAMPLE, 8, 8, nullptr, nullptr), YX_OK);
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), big.pics.c_str(), PICTURIZE_RESIZE | PICTURIZE_LOADALL, 8, 8, nullptr, nullptr),
              YX_OK);
    // one step per cell
    ipt::ProgressLog log;
    EXPECT_EQ(Y_PicturizeBitmap(b.get(), f.pics.c_str(), 0, 8, 8, nullptr, nullptr), YX_OK);
    EXPECT_EQ(log.percents, (std::vector<int>{0, 25, 50, 75, 100}));
}

} // namespace

} // namespace picturize_test
