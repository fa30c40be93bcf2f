// Despeckle against numpy (the 1-bit majority rule) and OpenCV's median
// (the conditional median), isolated-pixel removal, dot fill and the
// staple record's checks.
#include "doc_testkit.h"

namespace {

using doct::Mask;
using ipt::Bitmap;

// The page is 77 wide, so a packed row ends in a byte with only 5 used bits. n counts the eight
// neighbours; padding with mode='edge' makes a border pixel see itself and its border neighbours
// again. For the median files a sample changes only when it is strictly more than lim away: with
// lim 128 a difference of 128 stays and 129 is replaced. The fixed seed gives each run the same
// input.
const char *kOracle = R"PY(
import sys, numpy as np, cv2
d = sys.argv[1]
rng = np.random.default_rng(8)
# a page of blocks, strokes and specks, both colours
h, w = 41, 77
m = np.zeros((h, w), np.uint8)
m[5:15, 5:30] = 1
m[20:22, :] = 1
m[30:40, 50:70] = 1
m[rng.random((h, w)) < 0.04] ^= 1
open(d + '/page.txt', 'w').write('\n'.join(''.join(str(v) for v in r) for r in m) + '\n')
p = np.pad(m, 1, mode='edge').astype(int)
n = sum(p[1 + dy:1 + dy + h, 1 + dx:1 + dx + w] for dy in (-1, 0, 1) for dx in (-1, 0, 1)) - m
out = m.copy()
out[(m == 1) & (n == 0)] = 0
out[(m == 0) & (n == 8)] = 1
open(d + '/page.pbm', 'wb').write(b'P4\n%d %d\n' % (w, h) + np.packbits(m, axis=1).tobytes())
open(d + '/page_want.txt', 'w').write('\n'.join(''.join(str(v) for v in r) for r in out) + '\n')
def save(name, a):
    if a.dtype == np.uint16:
        open(d + '/' + name, 'wb').write(b'P5\n%d %d\n65535\n' % (a.shape[1], a.shape[0]) + a.astype('>u2').tobytes())
    elif a.ndim == 3:
        open(d + '/' + name, 'wb').write(b'P6\n%d %d\n255\n' % (a.shape[1], a.shape[0]) + a.tobytes())
    else:
        open(d + '/' + name, 'wb').write(b'P5\n%d %d\n255\n' % (a.shape[1], a.shape[0]) + a.tobytes())
for name, a, lim in (('g8', rng.integers(0, 256, (23, 31), dtype=np.uint8), 128),
                     ('rgb', rng.integers(0, 256, (17, 19, 3), dtype=np.uint8), 128),
                     ('g16', rng.integers(0, 65536, (13, 21), dtype=np.uint16), 32896)):
    med = cv2.medianBlur(a, 3)
    want = np.where(np.abs(a.astype(int) - med.astype(int)) > lim, med, a).astype(a.dtype)
    save(name + ('.ppm' if a.ndim == 3 else '.pgm'), a)
    save(name + '_want' + ('.ppm' if a.ndim == 3 else '.pgm'), want)
)PY";

// Takes the width from the last non-empty line and the height from their number, so the lines must
// be equally long for at() to index px correctly. A file that cannot be opened gives a mask of 0
// by 0.
Mask ReadText(const std::string &file) {
    std::ifstream in(file);
    Mask m;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        m.w = int(line.size());
        ++m.h;
        for (char c : line) m.px.push_back(uint8_t(c == '1'));
    }
    return m;
}

struct DespeckleFixture : testing::Test {
    // Shared by the fixture's tests: the oracle fills it once before the first of them, and each
    // test then reads its input and expected files from here.
    static inline ipt::ScratchDir *dir = nullptr;
    static void SetUpTestSuite() {
        dir = new ipt::ScratchDir;
        ipt::WriteFile(dir->File("oracle.py"), kOracle);
        // The script has to be on disk by now, and it takes the directory as its only argument, to
        // which it prefixes each file name.
        ipt::Run(std::string(ipt::Python()) + " " + dir->File("oracle.py") + " " + dir->path);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
};

TEST_F(DespeckleFixture, OneBitRuleEqualsNumpyInEveryForm) {
    const Mask page = ReadText(dir->File("page.txt")), want = ReadText(dir->File("page_want.txt"));
    // Stops the test here if the oracle left no page, since two empty masks would otherwise agree
    // with each other.
    ASSERT_EQ(page.w, 77);
    // The rule must change something on this page, or a despeckle that does nothing would pass.
    ASSERT_NE(page.px, want.px);
    // One expected mask serves all eight forms, because MakePage and ReadPage translate palette
    // order and row order to and from black as displayed.
    for (int polarity : {1, 2})
        for (bool compressed : {false, true})
            for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
                SCOPED_TRACE(testing::Message() << polarity << " " << compressed << " " << vp);
                Bitmap b;
                doct::MakePage(b, page, polarity, compressed, vp);
                // Not handed to the call below, yet it collects that call's percents, so it has to
                // exist before the call.
                ipt::ProgressLog log;
                ASSERT_EQ(Y_DespeckleBitmap(b.get()), YX_OK);
                EXPECT_EQ(doct::ReadPage(b.get()).px, want.px);
                EXPECT_EQ(log.percents.front(), 0);
                EXPECT_EQ(log.percents.back(), 100);
            }
    // pbmclean (isolated pixels of either colour) agrees away from the edges,
    // which it does not repeat
    ASSERT_TRUE(ipt::Run("pbmclean " + dir->File("page.pbm") + " > " + dir->File("clean.pbm")));
    const Mask clean = doct::LoadPbm(dir->File("clean.pbm"));
    for (int y = 1; y + 1 < page.h; ++y)
        for (int x = 1; x + 1 < page.w; ++x) ASSERT_EQ(clean.at(y, x), want.at(y, x)) << x << "," << y;
    // inside a region only
    Bitmap b;
    doct::MakePage(b, page, 2);
    // Right and bottom are exclusive: columns 10 to 59 and rows 3 to 29 may change.
    const RECT rc{10, 3, 60, 30};
    ASSERT_EQ(Y_SetBitmapRgnRect(b.get(), nullptr, &rc, 1), YX_OK);
    ASSERT_EQ(Y_DespeckleBitmap(b.get()), YX_OK);
    const Mask got = doct::ReadPage(b.get());
    for (int y = 0; y < page.h; ++y)
        for (int x = 0; x < page.w; ++x) {
            const bool in = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
            // want was computed on the whole page, so a pixel at the region's edge is still judged
            // by neighbours outside it: one in column 10 counts those in column 9.
            ASSERT_EQ(got.at(y, x), in ? want.at(y, x) : page.at(y, x)) << x << "," << y;
        }
    // a stop answer from the status callback
    Bitmap c;
    doct::MakePage(c, page, 1);
    ipt::ProgressLog stop;
    stop.stopAt = 3;
    // The callback's answer has to come back unchanged as the function's status.
    stop.answer = -9;
    EXPECT_EQ(Y_DespeckleBitmap(c.get()), -9);
}

TEST_F(DespeckleFixture, MedianRuleEqualsOpenCvWhereFarFromIt) {
    for (const char *name : {"g8.pgm", "rgb.ppm", "g16.pgm"}) {
        SCOPED_TRACE(name);
        Bitmap b;
        // Only "g16.pgm" has a '1' as its second character, so it alone is loaded with ORDER_GRAY.
        ASSERT_EQ(ipt::Load(dir->File(name), b, 0, name[1] == '1' ? ORDER_GRAY : ORDER_BGR), YX_OK);
        ASSERT_EQ(Y_DespeckleBitmap(b.get()), YX_OK);
        std::string out = dir->File(std::string("got_") + name);
        const int format = b->nBitsPerPixel == 24 ? FILE_PPM_BINARY : FILE_PGM_BINARY;
        ASSERT_EQ(Y_SaveBitmap(out.c_str(), b.get(), format, b->nBitsPerPixel, 0, nullptr), YX_OK);
        std::string want = name;
        // Puts the suffix before the extension: "g16.pgm" becomes "g16_want.pgm".
        want.insert(want.find('.'), "_want");
        EXPECT_EQ(ipt::ReadPnm(out).samples, ipt::ReadPnm(dir->File(want)).samples);
    }
    // the stated cases: 255 in a field of 0 goes, 100 stays
    Bitmap g;
    std::vector<uint8_t> px(25, 0);
    // Index 6 is row 1, column 1 and index 18 is row 3, column 3. Neither lies in the other's 3x3
    // window, so both medians are 0: the difference of 255 exceeds 128 and the one of 100 does
    // not.
    px[6] = 255;
    px[18] = 100;
    ipt::MakeGray8(g, 5, 5, px);
    ASSERT_EQ(Y_DespeckleBitmap(g.get()), YX_OK);
    const auto v = ipt::PixelBytes(g.get());
    EXPECT_EQ(v[6], 0);
    EXPECT_EQ(v[18], 100);
}

TEST(Despeckle, StatedOneBitCases) {
    for (int polarity : {1, 2}) {
        Mask m = doct::Blank(12, 9);
        m.at(1, 1) = 1;                 // single speck: removed
        m.at(4, 4) = m.at(4, 5) = 1;    // touching pair: kept
        // Repeating the edge puts this pixel above, beside and diagonally next to itself, so it
        // counts three black neighbours and not none.
        m.at(0, 11) = 1;                // in a corner it sees itself repeated: kept
        for (int y = 6; y < 9; ++y)
            for (int x = 0; x < 5; ++x) m.at(y, x) = 1;
        m.at(7, 2) = 0;  // a white pixel inside black: filled
        Bitmap b;
        doct::MakePage(b, m, polarity);
        ASSERT_EQ(Y_DespeckleBitmap(b.get()), YX_OK);
        const Mask got = doct::ReadPage(b.get());
        EXPECT_EQ(got.at(1, 1), 0);
        EXPECT_EQ(got.at(4, 4) + got.at(4, 5), 2);
        EXPECT_EQ(got.at(0, 11), 1);
        // 18 black pixels before and after: 1 speck, 2 in the pair, 1 in the corner and 14 in the
        // block, then one less and one more.
        EXPECT_EQ(doct::Count(got), doct::Count(m));  // one speck gone, one hole filled
        EXPECT_EQ(got.at(7, 2), 1);
    }
    EXPECT_EQ(Y_DespeckleBitmap(nullptr), YX_ERR_BITMAP);
    Bitmap none;
    EXPECT_EQ(Y_DespeckleBitmap(none.get()), YX_ERR_BITMAP);
}

TEST(Despeckle, IsolatedPixelsAlongEightRays) {
    for (int polarity : {1, 2}) {
        SCOPED_TRACE(polarity);
        Mask m = doct::Blank(20, 12);
        m.at(5, 5) = 1;                   // alone for two pixels: removed
        // Two rows and two columns apart, so each is met at the second step of a diagonal ray;
        // with n = 1 neither would be seen.
        m.at(5, 12) = 1, m.at(7, 14) = 1;  // each on the other's diagonal at 2: kept
        // With n = 2 the outer two rows and columns are skipped, and this pixel is in row 0 and
        // column 18 of 20.
        m.at(0, 18) = 1;                  // closer than n to the border: never looked at
        Bitmap b;
        doct::MakePage(b, m, polarity);
        ASSERT_EQ(Y_DespeckleN(b.get(), 2), YX_OK);
        Mask got = doct::ReadPage(b.get());
        EXPECT_EQ(got.at(5, 5), 0);
        EXPECT_EQ(got.at(5, 12) + got.at(7, 14), 2);
        EXPECT_EQ(got.at(0, 18), 1);
        // n = 0 whitens every black pixel
        ASSERT_EQ(Y_DespeckleN(b.get(), 0), YX_OK);
        // Three black pixels were left, among them the one at (0, 18): with n = 0 there is no
        // border to skip and no neighbour that could keep a pixel.
        EXPECT_EQ(doct::Count(doct::ReadPage(b.get())), 0u);
        EXPECT_EQ(Y_DespeckleN(b.get(), -1), YX_ERR_PARAMETER);
    }
    Bitmap g;
    ipt::MakeGray8(g, 4, 4, std::vector<uint8_t>(16, 0));
    EXPECT_EQ(Y_DespeckleN(g.get(), 1), YX_ERR_BPP);
    Bitmap odd;
    // RGBQUAD starts with blue, so the 254 is red: a palette one step off pure white is already
    // refused.
    RGBQUAD pal[2] = {{0, 0, 0, 0}, {255, 255, 254, 0}};
    ipt::Make(odd, 8, 8, 1, 0, pal);
    EXPECT_EQ(Y_DespeckleN(odd.get(), 1), YX_ERR_BW_PALETTE);
    EXPECT_EQ(Y_DespeckleN(nullptr, 1), YX_ERR_BITMAP);
}

TEST(Despeckle, DotFillFromAnUnchangedCopy) {
    for (int polarity : {1, 2}) {
        SCOPED_TRACE(polarity);
        Mask m = doct::Blank(16, 10);
        for (int y = 1; y < 6; ++y)
            for (int x = 1; x < 8; ++x) m.at(y, x) = 1;
        m.at(3, 4) = 0;  // hole: four black neighbours
        // Above it is white, while left, right and below are black. Three of the four direct
        // neighbours are enough to fill.
        m.at(1, 5) = 0;  // notch in the top edge: three
        for (int x = 10; x < 15; ++x) m.at(8, x) = 1;  // thin line; (8, 15) has one
        Bitmap b, src;
        doct::MakePage(b, m, polarity);
        // The destination comes first here, whereas Y_DotFill takes the source first. The copy
        // must be made before the fill, so that neighbours are counted on the page as it was and a
        // filled pixel cannot help to fill the next.
        ASSERT_EQ(Y_CopyBitmap(src.get(), b.get()), YX_OK);
        ASSERT_EQ(Y_DotFill(src.get(), b.get()), YX_OK);
        const Mask got = doct::ReadPage(b.get());
        EXPECT_EQ(got.at(3, 4), 1);
        EXPECT_EQ(got.at(1, 5), 1);
        EXPECT_EQ(got.at(8, 15), 0);
        EXPECT_EQ(got.at(0, 4), 0);  // one black neighbour above the bar
        // 38 black pixels become 40: the hole and the notch, nothing else.
        EXPECT_EQ(doct::Count(got), doct::Count(m) + 2);
    }
    // the source is checked: missing, unallocated, not 1-bit, smaller
    Mask m = doct::Blank(16, 10);
    Bitmap b, none, small, gray;
    doct::MakePage(b, m, 2);
    doct::MakePage(small, doct::Blank(15, 10), 2);
    ipt::MakeGray8(gray, 16, 10, std::vector<uint8_t>(160, 0));
    EXPECT_EQ(Y_DotFill(nullptr, b.get()), YX_ERR_BITMAP);
    EXPECT_EQ(Y_DotFill(none.get(), b.get()), YX_ERR_BITMAP);
    // A gray source is a parameter error, but a gray destination, two lines down, is a depth
    // error.
    EXPECT_EQ(Y_DotFill(gray.get(), b.get()), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DotFill(small.get(), b.get()), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DotFill(b.get(), gray.get()), YX_ERR_BPP);
    EXPECT_EQ(Y_DotFill(b.get(), nullptr), YX_ERR_BITMAP);
}

TEST(Despeckle, StapleRecordChecksThenNotAvailable) {
    Mask m = doct::Blank(16, 10);
    m.at(2, 2) = 1;
    Bitmap b;
    doct::MakePage(b, m, 1);
    struct_YORL_Bitmap out{};
    const STAPLE ok{28, 0x80, 0, 0, 1, nullptr, nullptr};
    struct Case {
        STAPLE r;
        int want;
    };
    // A record that passes its checks ends in YX_ERR_NOT_AVAILABLE, which tells it from a refused
    // one. Flags 0x04 | 0x02 need the sixth field set; under 0x20 the third field may be neither
    // negative nor above the fourth. The fifth field is refused at 5 under 0x80, yet 9 passes when
    // no flag is set.
    const Case cases[] = {
        {ok, YX_ERR_NOT_AVAILABLE},
        {{27, 0x80, 0, 0, 1, nullptr, nullptr}, YX_ERR_PARAMETER},
        {{28, 0x40, 0, 0, 1, nullptr, nullptr}, YX_ERR_PARAMETER},
        {{28, 0x04 | 0x02, 0, 0, 1, nullptr, nullptr}, YX_ERR_PARAMETER},
        {{28, 0x04 | 0x02, 0, 0, 1, &out, nullptr}, YX_ERR_NOT_AVAILABLE},
        {{28, 0x20, 5, 4, 1, nullptr, nullptr}, YX_ERR_PARAMETER},
        {{28, 0x20, -1, 4, 1, nullptr, nullptr}, YX_ERR_PARAMETER},
        {{28, 0x80, 0, 0, 5, nullptr, nullptr}, YX_ERR_PARAMETER},
        {{28, 0x00, 0, 0, 9, nullptr, nullptr}, YX_ERR_NOT_AVAILABLE},
    };
    for (const Case &c : cases) {
        STAPLE r = c.r;
        EXPECT_EQ(Y_StapleRemoveBitmap(b.get(), &r, nullptr, nullptr), c.want) << r.uStructSize << " " << r.uFlags;
    }
    EXPECT_EQ(Y_StapleRemoveBitmap(b.get(), nullptr, nullptr, nullptr), YX_ERR_NOT_AVAILABLE);
    // Neither a refused nor an accepted record may have touched the pixels.
    EXPECT_EQ(doct::ReadPage(b.get()).px, m.px);
    Bitmap g;
    ipt::MakeGray8(g, 4, 4, std::vector<uint8_t>(16, 0));
    // Depth is checked before the missing record, which on a 1-bit page gives
    // YX_ERR_NOT_AVAILABLE.
    EXPECT_EQ(Y_StapleRemoveBitmap(g.get(), nullptr, nullptr, nullptr), YX_ERR_BPP);
}

} // namespace
