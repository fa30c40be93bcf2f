// Lookup-table point operations against tables evaluated by numpy and applied
// by OpenCV's LUT to a random image, and the stated values of each table.
#include "imgproc_testkit.h"

#include <functional>
#include <map>

namespace {

using ipt::Bitmap;

// Every table from its formula, in numpy; cv2.LUT applies it (one channel
// or all) to the random gray and colour images the script also writes.
const char *kTables = R"PY(
import sys, math
import numpy as np, cv2
out = sys.argv[1]
rng = np.random.default_rng(7)
gray = rng.integers(0, 256, (23, 37), dtype=np.uint8)
rgb = rng.integers(0, 256, (19, 41, 3), dtype=np.uint8)
cv2.imwrite(out + '/gray.pgm', gray)
cv2.imwrite(out + '/rgb.ppm', rgb[:, :, ::-1])   # cv2 writes BGR arrays
def muldiv(a, b, c):
    if c == 0: return -1
    p = a * b
    q = (abs(p) * 2 + abs(c)) // (2 * abs(c))
    return q if (p >= 0) == (c > 0) else -q
i = np.arange(256)
def clamp(v): return np.clip(v, 0, 255)
def brightness(c): return clamp(i + int(math.trunc((c * 255 + 500) / 1000)))
def contrast(c):
    n = abs(c); low = muldiv(n, 128, 4000)
    high = 256 + int(math.trunc(-5.34 * 1.5 ** math.log2(0.128 * n)))
    high = max(high, low)
    if c < 0: return np.array([low + min(max(muldiv(k, high - low, 256), 0), 255) for k in i])
    return np.array([0 if k < low else (255 if k >= high else min(max(muldiv(k - low, 256, high - low), 0), 255)) for k in i])
def posterize(k): return ((k - 1) // 2 + (((k - 1) * i + 128) // 255) * 255) // (k - 1)
def solarize(t): return np.where(i < t, i, 255 - i)
def detect(lo, hi): return np.where((i < lo) | (i > hi), 0, 255)
def gamma(g):
    e = 100.0 / (g % 2**32)
    return np.array([math.trunc((k * 0.00392156862745098) ** e * 255 + 0.5) for k in i])
remap = (i * 7 + 3) % 256
cases = {
  'brightness_-3': brightness(-3), 'brightness_3': brightness(3), 'brightness_-1000': brightness(-1000),
  'brightness_1000': brightness(1000), 'brightness_417': brightness(417),
  'contrast_1000': contrast(1000), 'contrast_-1000': contrast(-1000), 'contrast_1': contrast(1),
  'contrast_333': contrast(333), 'contrast_-250': contrast(-250),
  'posterize_2': posterize(2), 'posterize_4': posterize(4), 'posterize_7': posterize(7), 'posterize_300': posterize(300),
  'solarize_0': solarize(0), 'solarize_100': solarize(100), 'invert': 255 - i,
  'detect_40_200': detect(40, 200), 'detect_200_40': detect(200, 40),
  'gamma_200': gamma(200), 'gamma_45': gamma(45), 'gamma_-100': gamma(-100), 'gamma_100': gamma(100),
  'remap': remap,
}
for name, t in cases.items():
    t = np.asarray(t).astype(np.uint8)
    np.asarray(t).tofile(out + '/' + name + '.table')
    cv2.imwrite(out + '/' + name + '_gray.pgm', cv2.LUT(gray, t))
    cv2.imwrite(out + '/' + name + '_rgb.ppm', cv2.LUT(rgb, t)[:, :, ::-1])
for ch, idx in (('red', 0), ('green', 1), ('blue', 2)):
    one = rgb.copy(); one[:, :, idx] = cv2.LUT(rgb[:, :, idx], remap.astype(np.uint8))
    cv2.imwrite(out + '/remap_' + ch + '_rgb.ppm', one[:, :, ::-1])
)PY";

// name appears in failure messages and, in the test of all tables, is also the stem of the
// expected files; op changes the bitmap it is given and returns the library's status.
struct TableRun {
    const char *name;
    std::function<int(struct_YORL_Bitmap *)> op;
};

class LutOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held by pointer so that TearDownTestSuite can release it after the last test of the
        // suite. The tests share its files and must leave them unchanged.
        dir = new ipt::ScratchDir;
        // The script gets the directory as its argument and writes the two source images, the
        // tables and the expected images in one run, before a test of the suite starts.
        ipt::WriteFile(dir->File("tables.py"), kTables);
        ipt::Run(std::string(ipt::Python()) + " " + dir->File("tables.py") + " " + dir->path);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static ipt::ScratchDir *dir;

    // Colour of every pixel of our result as R, G, B bytes, top row first.
    static std::vector<uint32_t> Samples(struct_YORL_Bitmap *b) {
        // The result is laid out like the samples of the expected file, one value per pixel for
        // gray and three for colour, so that Check can compare by index. Rows stay in the order
        // the helpers give them; Check finds the matching one.
        std::vector<uint32_t> out;
        if (b->nBitsPerPixel <= 8) {
            // Up to 8 bits the palette is applied first, since an operation may have changed that
            // and not the rows. An 8-bit gray image needs one byte of the colour; otherwise
            // 0x112233 gives 0x11, 0x22, 0x33. A palette that stopped being gray would triple the
            // count and fail the size check in Check.
            for (uint32_t c : ipt::PaletteColours(b))
                if (b->nBitsPerPixel == 8 && Y_IsGrayScaleBitmap(b) != GRAY_NO) out.push_back(c & 0xFF);
                else for (int k = 2; k >= 0; --k) out.push_back((c >> (8 * k)) & 0xFF);
        } else {
            for (uint8_t v : ipt::PixelBytes(b)) out.push_back(v);
            // Writing p + 2 on the left keeps the unsigned bound from wrapping when the vector is
            // empty. Steps of 3 need rows without padding: 41 pixels make 123 bytes, and filler
            // bytes would also fail the size check in Check.
            for (size_t p = 0; p + 2 < out.size(); p += 3) std::swap(out[p], out[p + 2]);  // BGR to RGB
        }
        return out;
    }

    // Loads source, applies run.op in place and compares the result with the expected file sample
    // by sample. A failed ASSERT leaves this function but not the calling test, so the next table
    // is still tried.
    void Check(const std::string &expected, const std::string &source, const TableRun &run, bool bRows) {
        Bitmap bmp;
        ASSERT_EQ(ipt::Load(dir->File(source), bmp), YX_OK);
        // Checked before the operation, so that a source loaded with some other palette is not
        // mistaken for a wrong table further down.
        if (bmp->nBitsPerPixel == 8) ASSERT_EQ(Y_IsGrayScaleBitmap(bmp.get()), GRAY_ORDEREDNORMAL);
        ASSERT_EQ(run.op(bmp.get()), YX_OK) << run.name;
        const ipt::Pnm want = ipt::ReadPnm(dir->File(expected));
        const auto got = Samples(bmp.get());
        // Must come before the loop, which indexes both sides with sizes taken from the expected
        // file.
        ASSERT_EQ(got.size(), want.samples.size()) << run.name;
        // bottom-up bitmaps keep the top row last
        const size_t rowLen = size_t(want.width) * want.channels;
        for (int y = 0; y < want.height; ++y) {
            // For the gray image of 23 rows stored bottom-up, expected row 0 is compared with row
            // 22 of the result.
            const int sy = bmp->nViewPerspective == BOTTOM_LEFT ? want.height - 1 - y : y;
            for (size_t k = 0; k < rowLen; ++k)
                ASSERT_EQ(got[size_t(sy) * rowLen + k], want.samples[size_t(y) * rowLen + k])
                    << run.name << " " << expected << " row " << y << " sample " << k;
        }
        (void)bRows;
    }
};
ipt::ScratchDir *LutOracle::dir = nullptr;

TEST_F(LutOracle, EveryTableEqualsNumpyThroughCv2Lut) {
    // This is the one table the test passes in itself, read from the script's output so that both
    // sides use the same bytes. The call takes a bare pointer without a length, so the size is
    // checked first.
    std::vector<uint8_t> remap = ipt::ReadBytes(dir->File("remap.table"));
    ASSERT_EQ(remap.size(), 256u);
    // The names must match the keys of cases in the script, since the expected file names are
    // built from them. The last lambda holds remap by reference, so remap must outlive runs.
    const std::vector<TableRun> runs = {
        {"brightness_-3", [](auto b) { return Y_ChangeBitmapIntensity(b, -3); }},
        {"brightness_3", [](auto b) { return Y_ChangeBitmapIntensity(b, 3); }},
        {"brightness_-1000", [](auto b) { return Y_ChangeBitmapIntensity(b, -1000); }},
        {"brightness_1000", [](auto b) { return Y_ChangeBitmapIntensity(b, 1000); }},
        {"brightness_417", [](auto b) { return Y_ChangeBitmapIntensity(b, 417); }},
        {"contrast_1000", [](auto b) { return Y_ChangeBitmapContrast(b, 1000); }},
        {"contrast_-1000", [](auto b) { return Y_ChangeBitmapContrast(b, -1000); }},
        {"contrast_1", [](auto b) { return Y_ChangeBitmapContrast(b, 1); }},
        {"contrast_333", [](auto b) { return Y_ChangeBitmapContrast(b, 333); }},
        {"contrast_-250", [](auto b) { return Y_ChangeBitmapContrast(b, -250); }},
        {"posterize_2", [](auto b) { return Y_PosterizeBitmap(b, 2); }},
        {"posterize_4", [](auto b) { return Y_PosterizeBitmap(b, 4); }},
        {"posterize_7", [](auto b) { return Y_PosterizeBitmap(b, 7); }},
        {"posterize_300", [](auto b) { return Y_PosterizeBitmap(b, 300); }},
        {"solarize_0", [](auto b) { return Y_SolarizeBitmap(b, 0); }},
        {"solarize_100", [](auto b) { return Y_SolarizeBitmap(b, 100); }},
        {"invert", [](auto b) { return Y_InvertBitmap(b); }},
        {"detect_40_200", [](auto b) { return Y_IntensityDetectBitmap(b, 40, 200); }},
        {"detect_200_40", [](auto b) { return Y_IntensityDetectBitmap(b, 200, 40); }},
        {"gamma_200", [](auto b) { return Y_GammaCorrectBitmap(b, 200); }},
        {"gamma_45", [](auto b) { return Y_GammaCorrectBitmap(b, 45); }},
        {"gamma_-100", [](auto b) { return Y_GammaCorrectBitmap(b, -100); }},
        {"gamma_100", [](auto b) { return Y_GammaCorrectBitmap(b, 100); }},
        {"remap", [&remap](auto b) { return Y_RemapBitmapIntensity(b, remap.data(), CHANNEL_MASTER); }},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        // gray: the palette changes; colour: the rows
        Check(std::string(run.name) + "_gray.pgm", "gray.pgm", run, false);
        Check(std::string(run.name) + "_rgb.ppm", "rgb.ppm", run, true);
    }
}

TEST_F(LutOracle, OneChannelChangesOnlyThatChannel) {
    std::vector<uint8_t> remap = ipt::ReadBytes(dir->File("remap.table"));
    const std::pair<const char *, uint32_t> channels[] = {
        {"red", CHANNEL_RED}, {"green", CHANNEL_GREEN}, {"blue", CHANNEL_BLUE}};
    for (const auto &[name, channel] : channels) {
        // A structured binding cannot be captured by a lambda in C++17, so the channel is copied
        // to a plain variable, which the lambda then holds by value.
        const uint32_t ch = channel;
        TableRun run{name, [&remap, ch](auto b) { return Y_RemapBitmapIntensity(b, remap.data(), ch); }};
        // The expected file differs from the source in one plane, so the comparison also shows
        // that the other two are left as they were.
        Check(std::string("remap_") + name + "_rgb.ppm", "rgb.ppm", run, true);
    }
}

// The stated values of each table, through the rows of an 8-bit gray image
// that holds every level once.
TEST(LutTables, StatedValues) {
    struct Case {
        const char *name;
        std::function<int(struct_YORL_Bitmap *)> op;
        // Input level to output level; levels that are not listed are not checked.
        std::map<int, int> expect;
    };
    // By the script's formulas, intensity adds trunc((c * 255 + 500) / 1000): 3 gives 1.265, so 1,
    // but -3 gives -0.265, so 0, and -1000 gives -254, which leaves 255 at 1. Contrast 1000 has
    // low 32 and high 165, so 98 becomes 66 * 256 / 133 = 127. Posterize 4 turns 60 into (1 + 255)
    // / 3 = 85. Gamma 200 is a square root: 64 gives 127.75, rounded to 128. Gamma -100 is taken
    // as 2^32 - 100, an exponent near 0 that lifts 1 to 255 but leaves 0.
    const std::vector<Case> cases = {
        {"intensity -3", [](auto b) { return Y_ChangeBitmapIntensity(b, -3); }, {{0, 0}, {100, 100}, {255, 255}}},
        {"intensity +3", [](auto b) { return Y_ChangeBitmapIntensity(b, 3); }, {{0, 1}, {254, 255}, {255, 255}}},
        {"intensity -1000", [](auto b) { return Y_ChangeBitmapIntensity(b, -1000); }, {{254, 0}, {255, 1}}},
        {"intensity +1000", [](auto b) { return Y_ChangeBitmapIntensity(b, 1000); }, {{0, 255}}},
        {"contrast 1000", [](auto b) { return Y_ChangeBitmapContrast(b, 1000); },
         {{31, 0}, {98, 127}, {164, 254}, {165, 255}}},
        {"contrast -1000", [](auto b) { return Y_ChangeBitmapContrast(b, -1000); }, {{0, 32}, {128, 99}, {255, 164}}},
        {"posterize 2", [](auto b) { return Y_PosterizeBitmap(b, 2); }, {{126, 0}, {127, 255}}},
        {"posterize 4", [](auto b) { return Y_PosterizeBitmap(b, 4); }, {{0, 0}, {60, 85}, {150, 170}, {255, 255}}},
        {"solarize 0", [](auto b) { return Y_SolarizeBitmap(b, 0); }, {{0, 255}, {200, 55}}},
        {"gamma 200", [](auto b) { return Y_GammaCorrectBitmap(b, 200); },
         {{0, 0}, {1, 16}, {64, 128}, {128, 181}, {255, 255}}},
        {"gamma -100", [](auto b) { return Y_GammaCorrectBitmap(b, -100); }, {{0, 0}, {1, 255}, {100, 255}}},
    };
    // Pixel i of the single row holds level i, so the colour at index in of the result is the
    // output for that input level.
    std::vector<uint8_t> levels(256);
    for (int i = 0; i < 256; ++i) levels[i] = static_cast<uint8_t>(i);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bmp;
        ipt::MakeGray8(bmp, 256, 1, levels);
        ASSERT_EQ(c.op(bmp.get()), YX_OK);
        const auto got = ipt::PaletteColours(bmp.get());
        for (const auto &[in, out] : c.expect) EXPECT_EQ(int(got[size_t(in)] & 0xFF), out) << "input " << in;
    }
}

TEST(LutTables, ParametersAreCheckedBeforeTheBitmap) {
    // The null bitmap is wrong too, so a parameter error proves which check comes first. The
    // values lie just outside what is accepted, such as 1001 or a gamma of 0. Y_InvertBitmap has
    // no parameter to refuse and so reports the bitmap.
    EXPECT_EQ(Y_ChangeBitmapIntensity(nullptr, 1001), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ChangeBitmapContrast(nullptr, -1001), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PosterizeBitmap(nullptr, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_SolarizeBitmap(nullptr, 256), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_IntensityDetectBitmap(nullptr, 0, 256), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GammaCorrectBitmap(nullptr, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_InvertBitmap(nullptr), YX_ERR_BITMAP);
    ipt::Bitmap bmp;
    uint8_t t[256] = {};
    // Table and channel are usable here, so the empty bitmap is what gets reported. The next two
    // calls have a filled bitmap and spoil the table, then the channel.
    EXPECT_EQ(Y_RemapBitmapIntensity(bmp.get(), t, 0), YX_ERR_BITMAP);  // not allocated
    ipt::MakeGray8(bmp, 4, 1, {1, 2, 3, 4});
    EXPECT_EQ(Y_RemapBitmapIntensity(bmp.get(), nullptr, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_RemapBitmapIntensity(bmp.get(), t, 4), YX_ERR_PARAMETER);
    // contrast 0 changes nothing but still reports
    ipt::ProgressLog log;
    EXPECT_EQ(Y_ChangeBitmapContrast(bmp.get(), 0), YX_OK);
    // The log exists before the call, and exactly two reports are expected, the start and the end.
    EXPECT_EQ(log.percents, (std::vector<int>{0, 100}));
}

// A 16-bit gray bitmap with its whole window goes through the table by the
// high byte of each sample: 0x1234 with the identity becomes 0x1212.
TEST(LutTables, SixteenBitGrayByHighByte) {
    ipt::Bitmap bmp;
    ipt::Make(bmp, 3, 1, 16, ORDER_GRAY, nullptr);
    // PutRow gets a full line of nBytesPerLine bytes, which may be more than the 6 that three
    // samples fill; the rest stays 0.
    std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 0);
    const uint16_t in[3] = {0x1234, 0xFF01, 0x00FF};
    std::memcpy(r.data(), in, sizeof in);
    ipt::PutRow(bmp.get(), 0, r);
    uint8_t id[256];
    for (int i = 0; i < 256; ++i) id[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(Y_RemapBitmapIntensity(bmp.get(), id, CHANNEL_MASTER), YX_OK);
    uint16_t out[3];
    std::memcpy(out, ipt::Row(bmp.get(), 0).data(), sizeof out);
    // The table's byte lands in both halves of the sample, so the low byte is lost even with the
    // identity: 0xFF01 becomes 0xFFFF and 0x00FF becomes 0.
    EXPECT_EQ(out[0], 0x1212);
    EXPECT_EQ(out[1], 0xFFFF);
    EXPECT_EQ(out[2], 0x0000);
}

// A window-levelled gray bitmap without region changes its display table,
// not its samples.
TEST(LutTables, WindowLevelledBitmapChangesItsTable) {
    ipt::Bitmap bmp;
    ipt::Make(bmp, 2, 1, 12, ORDER_GRAY, nullptr);
    const auto before = ipt::Row(bmp.get(), 0);
    // A 12-bit sample has 4096 values, with one entry of 4 bytes for each. The block is handed to
    // the bitmap below and not released by this test, so it comes from the library's own
    // allocator.
    auto *lut = static_cast<RGBQUAD *>(Y_OsAlloc(4096 * 4));
    // The shift brings 12 bits down to 8: entries 0 to 15 show level 0, entries 16 to 31 level 1,
    // and 4095 shows 255.
    for (int i = 0; i < 4096; ++i) lut[i] = RGBQUAD{uint8_t(i >> 4), uint8_t(i >> 4), uint8_t(i >> 4), 0};
    bmp->pLUT = lut;
    bmp->nLUTLength = 4096;
    bmp->uFlags |= BITMAP_USELUT;
    ASSERT_EQ(Y_InvertBitmap(bmp.get()), YX_OK);
    EXPECT_EQ(ipt::Row(bmp.get(), 0), before);
    EXPECT_EQ(bmp->pLUT[0].rgbRed, 255);
    EXPECT_EQ(bmp->pLUT[4095].rgbBlue, 0);
    // Entry 16 held 16 >> 4 = 1, so inverted it is 254, while the two ends of the table change
    // places.
    EXPECT_EQ(bmp->pLUT[16].rgbGreen, 254);
}

} // namespace
