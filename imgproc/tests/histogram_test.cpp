// Histograms against pgmhist, cv2.calcHist and numpy; colour counts against
// ImageMagick; equalise and stretch against numpy of their formulas, and
// beside pnmhisteq and vips hist_equal.
#include "imgproc_testkit.h"

#include <numeric>

namespace {

using ipt::Bitmap;

// Runs a Python script once to write test pictures and their expected counts into a scratch
// folder, then loads each picture and compares the library's histograms, colour counts and
// remapped pixels with the script's files or with outside tools. The fixture tests share that
// folder, so the file names in the script and in the tests must agree. The plain tests need no
// files: they build small bitmaps in memory whose bins can be worked out by hand. Intensity is
// weighted (5 g + 2 r + b + 4) / 8, so pure red 255 falls in bin 64.
const char *kHistograms = R"PY(
import sys
import numpy as np, cv2
d = sys.argv[1]
rng = np.random.default_rng(11)
# a smooth gradient plus noise, so that equalisation has work to do
y, x = np.mgrid[0:41, 0:53]
gray = np.clip(60 + x * 1.5 + y + rng.normal(0, 9, x.shape), 0, 255).astype(np.uint8)
rgb = rng.integers(0, 256, (29, 43, 3), dtype=np.uint8)
deep = rng.integers(0, 65536, (17, 31, 3)).astype(np.uint16)
g16 = rng.integers(0, 65536, (13, 27)).astype(np.uint16)
cv2.imwrite(d + '/gray.pgm', gray)
cv2.imwrite(d + '/rgb.ppm', rgb[:, :, ::-1])
open(d + '/deep.ppm', 'wb').write(b'P6\n31 17\n65535\n' + deep.astype('>u2').tobytes())
open(d + '/g16.pgm', 'wb').write(b'P5\n27 13\n65535\n' + g16.astype('>u2').tobytes())
def save(name, h): np.savetxt(d + '/' + name, np.asarray(h).astype(np.int64).reshape(-1), fmt='%d')
def inten(r, g, b): return (5 * g.astype(int) + 2 * r.astype(int) + b.astype(int) + 4) // 8
for k, ch in ((1, 0), (2, 1), (3, 2)):
    save('rgb_%d' % k, cv2.calcHist([rgb], [ch], None, [256], [0, 256]))
    save('deep_%d' % k, np.bincount((deep[:, :, ch] >> 8).ravel(), minlength=256))
save('rgb_0', np.bincount(inten(rgb[..., 0], rgb[..., 1], rgb[..., 2]).ravel(), minlength=256))
hi = deep >> 8
save('deep_0', np.bincount(inten(hi[..., 0], hi[..., 1], hi[..., 2]).ravel(), minlength=256))
save('g16_full', np.bincount(g16.ravel(), minlength=65536))
save('g16_4_11', np.bincount(((g16 >> 4) & 255).ravel(), minlength=256))
# equalise: the cumulative histogram scaled by 255 / N, applied by cv2.LUT
def equalise(h, n): return (np.cumsum(h) * 255 // n).astype(np.uint8)
hg = np.bincount(gray.ravel(), minlength=256)
cv2.imwrite(d + '/gray_eq.pgm', cv2.LUT(gray, equalise(hg, gray.size)))
hm = np.bincount(inten(rgb[..., 0], rgb[..., 1], rgb[..., 2]).ravel(), minlength=256)
cv2.imwrite(d + '/rgb_eq.ppm', cv2.LUT(rgb, equalise(hm, rgb.shape[0] * rgb.shape[1]))[:, :, ::-1])
# stretch of the gray image
lo = int(np.nonzero(hg)[0][0]); top = int(np.nonzero(hg)[0][-1]); mid = (lo + top) // 2
j = np.arange(256)
t = np.clip(np.trunc(128 * (j - mid) / (top - mid)).astype(int) + 127, 0, 255).astype(np.uint8)
cv2.imwrite(d + '/gray_st.pgm', cv2.LUT(gray, t))
)PY";

// Reads the one-number-per-line files written by the script's save(). A file that can't be opened
// gives an empty vector, which then fails the comparison with 256 or 65536 bins instead of passing
// unnoticed.
std::vector<uint32_t> ReadCounts(const std::string &file) {
    std::vector<uint32_t> v;
    std::ifstream in(file);
    long long n;
    while (in >> n) v.push_back(static_cast<uint32_t>(n));
    return v;
}

// The script runs once for the suite, and the tests find its output through dir. They must leave
// those files as they are, since the next test reads them again.
class HistogramOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new ipt::ScratchDir;
        ipt::WriteFile(dir->File("hist.py"), kHistograms);
        ipt::Run(std::string(ipt::Python()) + " " + dir->File("hist.py") + " " + dir->path);
    }
    // Deleting the ScratchDir also removes the folder and all the files in it.
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    // Static because the suite hooks are static and each test gets a fixture object of its own. A
    // pointer puts off making the folder until the suite starts.
    static ipt::ScratchDir *dir;
};
ipt::ScratchDir *HistogramOracle::dir = nullptr;

TEST_F(HistogramOracle, GrayEqualsPgmhist) {
    Bitmap bmp;
    ASSERT_EQ(ipt::Load(dir->File("gray.pgm"), bmp), YX_OK);
    ASSERT_EQ(bmp->nBitsPerPixel, 8);
    // Left uninitialised on purpose of the comparison below: the call has to write all 256 bins,
    // empty ones included, for it to hold.
    uint32_t h[256];
    ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), h, CHANNEL_MASTER), YX_OK);
    // Starts at zero so that a level pgmhist doesn't list counts as empty.
    std::vector<uint32_t> want(256, 0);
    std::istringstream lines(ipt::Capture("pgmhist -machine " + dir->File("gray.pgm")));
    long value, count;
    while (lines >> value >> count) {
        // Lines for levels beyond 8 bits may appear in the output, but only with a count of 0.
        if (value < 256) want[size_t(value)] = uint32_t(count);
        else EXPECT_EQ(count, 0) << value;
    }
    EXPECT_EQ(std::vector<uint32_t>(h, h + 256), want);
}

TEST_F(HistogramOracle, ChannelsEqualCv2AndNumpy) {
    struct Case {
        const char *file;
        int bpp;
        int order;
        const char *prefix;
    };
    // The byte order and depth change while the expected files stay the same: a channel number
    // means a colour, not a position in the pixel. For the 48- and 64-bit rows the high byte of a
    // sample chooses the bin, so 0x12FF counts in bin 0x12.
    const Case cases[] = {
        {"rgb.ppm", 24, ORDER_BGR, "rgb_"}, {"rgb.ppm", 24, ORDER_RGB, "rgb_"}, {"rgb.ppm", 32, ORDER_BGR, "rgb_"},
        {"deep.ppm", 48, ORDER_BGR, "deep_"}, {"deep.ppm", 64, ORDER_RGB, "deep_"},
    };
    for (const Case &c : cases) {
        Bitmap bmp;
        ASSERT_EQ(ipt::Load(dir->File(c.file), bmp, c.bpp, c.order), YX_OK);
        // Makes sure the row layout named by the case is the one being counted, not some other
        // depth the loader chose.
        ASSERT_EQ(bmp->nBitsPerPixel, c.bpp);
        // Channel 0 is the weighted intensity, and 1, 2 and 3 are red, green and blue. The number
        // is also the suffix of the expected file, as in rgb_2 for green.
        for (uint32_t ch = 0; ch <= 3; ++ch) {
            SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.bpp) + " order " + std::to_string(c.order) +
                         " channel " + std::to_string(ch));
            uint32_t h[256];
            ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), h, ch), YX_OK);
            EXPECT_EQ(std::vector<uint32_t>(h, h + 256), ReadCounts(dir->File(c.prefix + std::to_string(ch))));
        }
    }
}

TEST_F(HistogramOracle, GrayWindowAndFullDepth) {
    Bitmap bmp;
    ASSERT_EQ(ipt::Load(dir->File("g16.pgm"), bmp, 0, ORDER_GRAY), YX_OK);
    ASSERT_EQ(bmp->nBitsPerPixel, 16);
    std::vector<uint32_t> full(65536);
    // One entry short of the 65536 that 16-bit samples need is refused, so the size argument is
    // checked against the depth.
    EXPECT_EQ(Y_GetBitmapHistogramGray(bmp.get(), full.data(), 65535), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_GetBitmapHistogramGray(bmp.get(), full.data(), 65536), YX_OK);
    EXPECT_EQ(full, ReadCounts(dir->File("g16_full")));
    // Only the record changes, not the pixels. Bits 4 to 11 make an 8-bit window: sample 0xABCD is
    // binned at 0xBC, and the bits above the window are dropped.
    bmp->nLowBit = 4;
    bmp->nHighBit = 11;
    uint32_t h[256];
    ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), h, CHANNEL_MASTER), YX_OK);
    EXPECT_EQ(std::vector<uint32_t>(h, h + 256), ReadCounts(dir->File("g16_4_11")));
    // an 8-bit window needs 256 entries only
    ASSERT_EQ(Y_GetBitmapHistogramGray(bmp.get(), full.data(), 256), YX_OK);
    // The vector keeps its 65536 entries from the full-depth call, so only the first 256 are
    // compared.
    EXPECT_EQ(std::vector<uint32_t>(full.begin(), full.begin() + 256), ReadCounts(dir->File("g16_4_11")));
}

// 12-bit samples with a 6-bit window (low bit 6): value 63 is binned at 255,
// value 1 at 4; with low bit 4 and high bit 11, (sample >> 4) & 255.
TEST(Histogram, TwelveBitWindows) {
    Bitmap bmp;
    ipt::Make(bmp, 5, 1, 12, ORDER_GRAY, nullptr);
    const uint16_t s[5] = {63 << 6, 1 << 6, 0xABC, 0x00F, 0xFFF};
    std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 0);
    for (int x = 0; x < 5; ++x) {
        // Two 12-bit samples share three bytes, low bits first. The even sample fills byte 0 and
        // the low nibble of byte 1, the odd one the high nibble of byte 1 and byte 2. Samples
        // 0xABC and 0x00F become BC FA 00.
        uint8_t *p = r.data() + 3 * (x / 2);
        if (x % 2 == 0) {
            p[0] = uint8_t(s[x]);
            // The mask keeps the nibble that belongs to the neighbouring sample.
            p[1] = uint8_t((p[1] & 0xF0) | (s[x] >> 8));
        } else {
            p[1] = uint8_t((p[1] & 0x0F) | ((s[x] & 0xF) << 4));
            p[2] = uint8_t(s[x] >> 4);
        }
    }
    ipt::PutRow(bmp.get(), 0, r);
    uint32_t h[256];
    // Bits 6 to 11 give values 0 to 63, which are spread over the 256 bins as value * 255 / 63.
    bmp->nLowBit = 6;
    bmp->nHighBit = 11;
    ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), h, CHANNEL_MASTER), YX_OK);
    EXPECT_EQ(h[255], 2u);  // 63, and 0xFFF >> 6 = 63
    EXPECT_EQ(h[4], 1u);
    // 0xABC >> 6 is 42, and 42 * 255 / 63 is bin 170.
    EXPECT_EQ(h[(0xABC >> 6) * 255 / 63], 1u);
    EXPECT_EQ(h[0], 1u);  // 0x00F >> 6
    // The high bit is still 11, so the window is now eight bits wide and its values are bins
    // without scaling.
    bmp->nLowBit = 4;
    ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), h, CHANNEL_MASTER), YX_OK);
    EXPECT_EQ(h[0xAB], 1u);
    EXPECT_EQ(h[0xFF], 1u);
    // The first sample is 0xFC0; shifted right by 4 it is 0xFC, or 252.
    EXPECT_EQ(h[63 << 2], 1u);
    uint32_t g[4096];
    // The size needed follows the window and not the 12-bit depth: 255 is refused and 256 is
    // enough, although g has room for 4096.
    EXPECT_EQ(Y_GetBitmapHistogramGray(bmp.get(), g, 255), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_GetBitmapHistogramGray(bmp.get(), g, 256), YX_OK);
    EXPECT_EQ(g[0xAB], 1u);
}

// Palettes bin each index by its entry; 1-bit rows are counted a byte at a
// time, so widths that end inside a byte matter.
TEST(Histogram, PalettesAndOneBit) {
    for (const int w : {1, 7, 8, 9, 61, 64, 70}) {
        SCOPED_TRACE(w);
        const RGBQUAD bw[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};  // index 0 white
        Bitmap bmp;
        ipt::Make(bmp, w, 3, 1, 0, bw);
        uint32_t ones = 0;
        for (int y = 0; y < 3; ++y) {
            // At width 9 the second byte holds one pixel and seven set padding bits. Counting
            // those would raise h[0] above ones.
            std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 0xFF);  // padding set on purpose
            // The leftmost pixel is the top bit of a byte. Clearing a bit makes the pixel index 0,
            // white; the bits left set are index 1, black, and are tallied in ones.
            for (int x = 0; x < w; ++x)
                if ((x * 7 + y * 3) % 5 == 0) r[size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
                else ++ones;
            ipt::PutRow(bmp.get(), y, r);
        }
        uint32_t h[256];
        ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), h, CHANNEL_MASTER), YX_OK);
        EXPECT_EQ(h[0], ones);
        EXPECT_EQ(h[255], uint32_t(3 * w) - ones);
        // With the two checks above, this shows that no other bin holds anything.
        EXPECT_EQ(std::accumulate(h, h + 256, 0u), uint32_t(3 * w));
        // Black and white have equal red, green and blue, so a single channel splits the pixels as
        // the intensity does.
        ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), h, CHANNEL_RED), YX_OK);
        EXPECT_EQ(h[0], ones);
    }
    // 4 bits: entry k = (17 k, 0, 255 - 17 k)
    RGBQUAD pal[16];
    // RGBQUAD stores blue first, so entry 3 has blue 204, green 0 and red 51.
    for (int k = 0; k < 16; ++k) pal[k] = RGBQUAD{uint8_t(255 - 17 * k), 0, uint8_t(17 * k), 0};
    Bitmap bmp;
    ipt::Make(bmp, 5, 1, 4, 0, pal);
    std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 0);
    // The left pixel is the high nibble. The row is five pixels wide, so the low nibble of the
    // third byte is padding.
    r[0] = 0x3F;
    r[1] = 0x33;
    r[2] = 0x10;  // indices 3, 15, 3, 3, 1
    ipt::PutRow(bmp.get(), 0, r);
    uint32_t h[256];
    ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), h, CHANNEL_RED), YX_OK);
    EXPECT_EQ(h[51], 3u);
    EXPECT_EQ(h[255], 1u);
    EXPECT_EQ(h[17], 1u);
    ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), h, CHANNEL_MASTER), YX_OK);
    // Index 3 has intensity (2 * 51 + 5 * 0 + 204 + 4) / 8 = 310 / 8, which is bin 38.
    EXPECT_EQ(h[(2 * 51 + 204 + 4) / 8], 3u);
}

TEST(Histogram, ArgumentsAndStop) {
    uint32_t h[256];
    // A missing bitmap has its own error code, apart from the one for a bad table or channel.
    EXPECT_EQ(Y_GetBitmapHistogram(nullptr, h, 0), YX_ERR_BITMAP);
    Bitmap bmp;
    ipt::MakeGray8(bmp, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(Y_GetBitmapHistogram(bmp.get(), nullptr, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapHistogram(bmp.get(), h, 4), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetBitmapHistogramGray(bmp.get(), h, 256), YX_ERR_PARAMETER);  // not gray order
    // Installed only now, so the refused calls above leave nothing in the log.
    ipt::ProgressLog log;
    ASSERT_EQ(Y_GetBitmapHistogram(bmp.get(), h, 0), YX_OK);
    // One report at the start and one after each of the three rows, rounded down: 100 / 3 is 33
    // and 200 / 3 is 66.
    EXPECT_EQ(log.percents, (std::vector<int>{0, 33, 66, 100}));
    // stopAt is compared with the length of percents, so the old reports must go. The first report
    // is then answered with 1 and the second with -77, which the histogram call has to return
    // unchanged.
    log.percents.clear();
    log.stopAt = 1;
    log.answer = -77;
    EXPECT_EQ(Y_GetBitmapHistogram(bmp.get(), h, 0), -77);
}

TEST_F(HistogramOracle, ColourCountEqualsIdentify) {
    for (const char *f : {"rgb.ppm", "gray.pgm", "deep.ppm"}) {
        SCOPED_TRACE(f);
        Bitmap bmp;
        // Loading at 24 bits cuts the deep samples to 8 bits, matching the -depth 8 given to
        // ImageMagick.
        ASSERT_EQ(ipt::Load(dir->File(f), bmp, 24, ORDER_BGR), YX_OK);
        uint32_t n = 0;
        ASSERT_EQ(Y_GetBitmapColorCount(bmp.get(), &n), YX_OK);
        // the 24-bit bitmap against ImageMagick's count of the same 8-bit picture
        const std::string want = ipt::Capture("convert " + dir->File(f) + " -depth 8 -format %k info:");
        EXPECT_EQ(n, uint32_t(std::stoul(want)));
    }
}

TEST_F(HistogramOracle, EqualiseAndStretchEqualNumpy) {
    struct Case {
        const char *src;
        const char *want;
        int (*op)(struct_YORL_Bitmap *);
    };
    // For the colour picture one table, made from the intensity histogram, is applied to all three
    // channels.
    const Case cases[] = {{"gray.pgm", "gray_eq.pgm", Y_HistoEqualizeBitmap},
                          {"rgb.ppm", "rgb_eq.ppm", Y_HistoEqualizeBitmap},
                          {"gray.pgm", "gray_st.pgm", Y_StretchBitmapIntensity}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        Bitmap bmp, want;
        // At 24 bits there is no palette to carry the new levels, so the result must be in the
        // pixels, where PixelBytes can compare it.
        ASSERT_EQ(ipt::Load(dir->File(c.src), bmp, 24, ORDER_BGR), YX_OK);
        ASSERT_EQ(c.op(bmp.get()), YX_OK);
        ASSERT_EQ(ipt::Load(dir->File(c.want), want, 24, ORDER_BGR), YX_OK);
        EXPECT_EQ(ipt::PixelBytes(bmp.get()), ipt::PixelBytes(want.get()));
    }
}

// Our equalisation beside pnmhisteq's and vips's: the same flattening, and
// monotone in the input level.
TEST_F(HistogramOracle, EqualiseBesidePnmhisteqAndVips) {
    ipt::Run("cd " + dir->path + " && pnmhisteq gray.pgm > pnm_eq.pgm && vips hist_equal gray.pgm vips_eq.pgm");
    Bitmap src, ours, pnm, vips;
    ASSERT_EQ(ipt::Load(dir->File("gray.pgm"), src), YX_OK);
    // Loaded a second time because equalising works in place and the original levels are needed
    // below.
    ASSERT_EQ(ipt::Load(dir->File("gray.pgm"), ours), YX_OK);
    ASSERT_EQ(Y_HistoEqualizeBitmap(ours.get()), YX_OK);
    ASSERT_EQ(ipt::Load(dir->File("pnm_eq.pgm"), pnm), YX_OK);
    ASSERT_EQ(ipt::Load(dir->File("vips_eq.pgm"), vips), YX_OK);
    // Colours are looked up through the palettes, so it doesn't matter whether a tool changed the
    // indices or the palette. The low byte is blue, which stands for the gray level.
    const auto in = ipt::PaletteColours(src.get()), a = ipt::PaletteColours(ours.get());
    const auto b = ipt::PaletteColours(pnm.get()), c = ipt::PaletteColours(vips.get());
    ASSERT_EQ(a.size(), in.size());
    ASSERT_EQ(b.size(), in.size());
    ASSERT_EQ(c.size(), in.size());
    double dPnm = 0, dVips = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        dPnm += std::abs(int(a[i] & 0xFF) - int(b[i] & 0xFF));
        dVips += std::abs(int(a[i] & 0xFF) - int(c[i] & 0xFF));
        // Each pixel is checked against the next 49 only, which keeps the work small. Levels may
        // merge but must not change places.
        for (size_t j = i + 1; j < in.size() && j < i + 50; ++j)
            if ((in[i] & 0xFF) < (in[j] & 0xFF)) ASSERT_LE(a[i] & 0xFF, a[j] & 0xFF);
    }
    // The mean difference has to stay under four levels; exact equality with these tools is not
    // expected.
    EXPECT_LT(dPnm / double(in.size()), 4.0);
    EXPECT_LT(dVips / double(in.size()), 4.0);
}

// The stated mappings of the histogram operations, on images made to show them.
TEST(HistogramOperations, StatedValues) {
    auto levelsOf = [](std::initializer_list<int> l) {
        std::vector<uint8_t> v;
        for (int x : l) v.push_back(uint8_t(x));
        return v;
    };
    // The result comes back through out because ASSERT_EQ can only leave a function returning
    // void. After a failed assertion out still holds the previous result.
    auto apply = [](std::vector<uint8_t> levels, int (*op)(struct_YORL_Bitmap *, int), int arg,
                    std::vector<uint8_t> &out) {
        Bitmap bmp;
        ipt::MakeGray8(bmp, int(levels.size()), 1, levels);
        ASSERT_EQ(op(bmp.get(), arg), YX_OK);
        out.clear();
        for (uint32_t c : ipt::PaletteColours(bmp.get())) out.push_back(uint8_t(c & 0xFF));
    };
    std::vector<uint8_t> out;
    // all 200: 0..199 map to 0, 200.. to 255
    {
        Bitmap bmp;
        ipt::MakeGray8(bmp, 4, 1, {200, 200, 200, 200});
        ASSERT_EQ(Y_HistoEqualizeBitmap(bmp.get()), YX_OK);
        RGBQUAD pal[256];
        // Reads the palette because 199 and 255 are levels that no pixel has. The running count is
        // 0 up to level 199 and 4 from 200 on, so 4 * 255 / 4 gives 255.
        ASSERT_EQ(Y_GetPaletteEntries(bmp->hPalette, 0, 256, pal), 256);
        EXPECT_EQ(pal[199].rgbRed, 0);
        EXPECT_EQ(pal[200].rgbRed, 255);
        EXPECT_EQ(pal[0].rgbRed, 0);
        EXPECT_EQ(pal[255].rgbRed, 255);
    }
    // stretch of 50..150
    auto stretch = [](struct_YORL_Bitmap *b, int) { return Y_StretchBitmapIntensity(b); };
    // The middle is (50 + 150) / 2 = 100. Level 75 gives 128 * (75 - 100) / 50 + 127 = 63, and
    // level 50 gives -1, which is clipped to 0.
    apply(levelsOf({50, 100, 150, 75}), stretch, 0, out);
    EXPECT_EQ(out, levelsOf({0, 127, 255, 63}));
    // With a single level the middle equals the top and the formula would divide by zero; the
    // picture must come back unchanged.
    apply(levelsOf({90, 90, 90}), stretch, 0, out);
    EXPECT_EQ(out, levelsOf({90, 90, 90}));
    // histogram contrast on the whole range
    std::vector<uint8_t> all(256);
    // Each level occurs once and in order, so out[i] is the new value of level i.
    for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
    apply(all, Y_HistoContrastBitmap, 1000, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[50], 35);
    EXPECT_EQ(out[100], 132);
    EXPECT_EQ(out[128], 186);
    EXPECT_EQ(out[200], 255);
    // The lowest setting narrows the whole range to 32..163, where the highest one pushed 200 up
    // to 255 already.
    apply(all, Y_HistoContrastBitmap, -1000, out);
    EXPECT_EQ(out[0], 32);
    EXPECT_EQ(out[128], 98);
    EXPECT_EQ(out[255], 163);
    Bitmap bmp;
    ipt::MakeGray8(bmp, 2, 1, {1, 2});
    // 1000 was accepted above, so this is the first value past the limit.
    EXPECT_EQ(Y_HistoContrastBitmap(bmp.get(), 1001), YX_ERR_PARAMETER);
    ipt::ProgressLog log;
    EXPECT_EQ(Y_HistoContrastBitmap(bmp.get(), 0), YX_OK);
    EXPECT_EQ(log.percents, (std::vector<int>{0, 100}));
}

} // namespace
