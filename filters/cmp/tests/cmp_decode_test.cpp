// JPEG and CMP files loaded through the file engine, checked against djpeg
// (libjpeg-turbo, accurate integer transform, chroma replicated as the codec
// does it): every sample within the tolerance, with the largest difference
// and the PSNR recorded per case.
#include "flt_test_util.h"

#include <yx/yxplugin.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace {

using namespace flttest;

// The directory is made on the first call and then shared by the whole run. Files are told apart
// only by name, so two tests that use the same base name overwrite each other's files.
const std::string &Dir() {
    static const std::string d = TempDir("cmp_decode");
    return d;
}

// A picture with smooth ramps, hard edges and fine texture (deterministic).
void WriteSource(const std::string &path, int w, int h, bool gray) {
    // Binary PNM: P5 carries one byte per pixel, P6 three, with 255 as the largest value. The raw
    // samples follow the final newline directly.
    std::string head = std::string(gray ? "P5" : "P6") + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    // The seed is fixed and advances once per pixel in row order, so a given size gives the same
    // picture on each run, and the noise is the same for gray and colour.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Five bits of the generator state, shifted to the range -16 to 15. Red takes half of
            // that, and blue takes all of it outside the disc.
            const int noise = static_cast<int>((seed >> 16) & 31) - 16;
            const int r = static_cast<int>(128 + 100 * std::sin(x / 7.0) * std::cos(y / 11.0)) + noise / 2;
            // A ramp from 0 to 255 across the width, with 60 added on alternate 4x4 squares. The
            // sum wraps at 256, which makes the hard edges: at the right border a raised square
            // gives 255 + 60 = 315, so 59. The test on w avoids a division by zero for the 1x1
            // picture.
            const int g = (x * 255 / (w > 1 ? w - 1 : 1) + ((x / 4 + y / 4) % 2) * 60) % 256;
            // A bright disc around the centre, with a squared radius of one sixteenth of w * w + h
            // * h. At 1x1 that bound is 2 / 16 = 0, so the only pixel falls outside it.
            const int bl = ((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < (w * w + h * h) / 16) ? 230 : 20 + noise;
            auto c = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            if (gray) {
                b.push_back(c((r + g + bl) / 3));
            } else {
                b.push_back(c(r));
                b.push_back(c(g));
                b.push_back(c(bl));
            }
        }
    WriteFile(path, b);
}

// Result of Compare: the largest absolute difference, the PSNR in dB and the number of samples
// that differ by more than 1.
struct Diff {
    uint32_t max = 0;
    double psnr = 0;
    size_t over1 = 0;
};

// Walks the size of the reference and uses the same x and y in ours, so ours must be at least as
// large. A one-channel image is read as if its sample stood in all three channels, which lets a
// gray PGM be compared with a 24-bit load. Gray samples then count three times in over1, while the
// PSNR is unaffected.
Diff Compare(const Img &ours, const Img &ref) {
    Diff d;
    double se = 0;
    size_t n = 0;
    for (int y = 0; y < ref.h; ++y)
        for (int x = 0; x < ref.w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int a = static_cast<int>(ours.v[(static_cast<size_t>(y) * ours.w + x) * ours.channels +
                                                     (ours.channels == 3 ? c : 0)]);
                const int b = static_cast<int>(
                    ref.v[(static_cast<size_t>(y) * ref.w + x) * ref.channels + (ref.channels == 3 ? c : 0)]);
                const uint32_t e = static_cast<uint32_t>(std::abs(a - b));
                d.max = std::max(d.max, e);
                if (e > 1) ++d.over1;
                se += double(e) * e;
                ++n;
            }
    // Equal images have no squared error to divide by, so they get 99 dB. If every sample were off
    // by exactly 1, se would equal n and the result would be 10 * log10(65025), about 48.1 dB.
    d.psnr = se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / se);
    return d;
}

// The largest differences against libjpeg-turbo. The codec's inverse
// transform keeps the gray samples within 1; its colour conversion works on
// the transform's fractional samples where libjpeg rounds them to whole
// steps first, so a chroma rounding of half a step moves blue by up to 0.9
// more: colour samples stay within 2, and within 3 with quantisers of 1.
// The packed gray converter truncates instead of rounding (one lower for
// fractions of a half or more), so gray may be 2 off on that path.
bool PlainPath() {
    // Any non-empty value that does not begin with 0 selects the plain path; unset, empty and "0"
    // do not.
    const char *e = std::getenv("YX_CMP_PORTABLE");
    return e && *e && *e != '0';
}
// Fixed during static initialisation and copied into kCjpegCases, so the environment variable has
// to be set before the test program starts.
const uint32_t kGrayTolerance = PlainPath() ? 1 : 2;
const uint32_t kColourTolerance = 2;
const uint32_t kColourTolerance100 = 3;

// Decodes the same file with djpeg and with the engine and compares the two. The reference is
// written next to the input. The ASSERT macros return from this helper only, so a caller carries
// on after a fatal failure here.
void ExpectClose(const std::string &jpg, const std::string &label, uint32_t tolerance) {
    const std::string ref = jpg + ".ref.pnm";
    Sh("djpeg -dct int -nosmooth -pnm -outfile '" + ref + "' '" + jpg + "'");
    Img r, o;
    ASSERT_TRUE(ReadPnm(ref, r)) << ref;
    ASSERT_EQ(LoadImg(jpg, o), YX_OK) << jpg;
    // Both sizes must agree before Compare runs, because it indexes our samples with the
    // reference's coordinates.
    ASSERT_EQ(o.w, r.w);
    ASSERT_EQ(o.h, r.h);
    const Diff d = Compare(o, r);
    std::printf("[cmp] %-14s %5dx%-5d max diff %u, PSNR %.2f dB, samples off by more than 1: %zu\n", label.c_str(),
                r.w, r.h, d.max, d.psnr, d.over1);
    ::testing::Test::RecordProperty(label + "_max_diff", static_cast<int>(d.max));
    EXPECT_LE(d.max, tolerance) << label;
    // 50 dB allows a mean squared error of about 0.65. An image that stays within the tolerance
    // but is off by 1 in every sample would still fail, so this bound catches a general shift that
    // the maximum lets through.
    EXPECT_GT(d.psnr, 50.0) << label;
}

// One cjpeg run. The name serves as file name, as recorded property and as gtest parameter name,
// so it must be unique and hold only letters, digits and underscores. The gray flag describes the
// source picture, not the JPEG: q100_gray starts from a colour source and relies on -grayscale in
// its arguments.
struct CjpegCase {
    const char *name;
    const char *args;
    int w, h;
    bool gray;
    uint32_t tolerance;
};

class CjpegFiles : public ::testing::TestWithParam<CjpegCase> {};

// Writes the source picture, lets cjpeg encode it with the case's arguments, and leaves the
// decoding and checking to ExpectClose.
TEST_P(CjpegFiles, MatchDjpeg) {
    const CjpegCase &c = GetParam();
    const std::string src = Dir() + "/" + c.name + (c.gray ? ".pgm" : ".ppm");
    const std::string jpg = Dir() + "/" + c.name + ".jpg";
    WriteSource(src, c.w, c.h, c.gray);
    Sh(std::string("cjpeg -dct int ") + c.args + " -outfile '" + jpg + "' '" + src + "'");
    ExpectClose(jpg, c.name, c.tolerance);
}

// 203x117 and 150x90 are multiples of neither 8 nor 16, so the last blocks in both directions are
// only partly visible: 203 = 12 * 16 + 11. The px and gray7x13 entries push this to pictures
// smaller than one block, or only 3 rows high. Quality 5 is run without -baseline, so its
// quantisers may exceed 255 and need 16-bit tables. In the restart cases, 1 counts MCU rows and 7B
// counts MCUs.
const CjpegCase kCjpegCases[] = {
    {"q5", "-quality 5", 203, 117, false, kColourTolerance},
    {"q50", "-quality 50", 203, 117, false, kColourTolerance},
    {"q95", "-quality 95", 203, 117, false, kColourTolerance},
    {"q100", "-quality 100", 203, 117, false, kColourTolerance100},
    {"q100_444", "-quality 100 -sample 1x1", 203, 117, false, kColourTolerance100},
    {"q100_gray", "-quality 100 -grayscale", 203, 117, false, kGrayTolerance},
    {"q5_gray", "-quality 5 -grayscale", 203, 117, false, kGrayTolerance},
    {"s1x1", "-sample 1x1", 150, 90, false, kColourTolerance},
    {"s2x1", "-sample 2x1", 150, 90, false, kColourTolerance},
    {"s2x2", "-sample 2x2", 150, 90, false, kColourTolerance},
    {"s1x2", "-sample 1x2", 150, 90, false, kColourTolerance},
    {"gray", "-grayscale", 150, 90, false, kGrayTolerance},
    {"gray_src", "", 131, 77, true, kGrayTolerance},
    {"restart1", "-restart 1", 150, 90, false, kColourTolerance},
    {"restart7B", "-restart 7B", 150, 90, false, kColourTolerance},
    {"optimize", "-optimize", 150, 90, false, kColourTolerance},
    {"baseline", "-baseline -quality 80", 150, 90, false, kColourTolerance},
    {"px1x1", "", 1, 1, false, kColourTolerance},
    {"px7x13", "", 7, 13, false, kColourTolerance},
    {"px4097x3", "", 4097, 3, false, kColourTolerance},
    {"gray7x13", "", 7, 13, true, kGrayTolerance},
};

INSTANTIATE_TEST_SUITE_P(Cjpeg, CjpegFiles, ::testing::ValuesIn(kCjpegCases),
                         [](const ::testing::TestParamInfo<CjpegCase> &i) { return std::string(i.param.name); });

// ---- file information, Exif, refused kinds ---------------------------------------------------

std::string MakeJpeg(const std::string &name, const std::string &args, int w = 48, int h = 32, bool gray = false) {
    const std::string src = Dir() + "/" + name + (gray ? ".pgm" : ".ppm");
    const std::string jpg = Dir() + "/" + name + ".jpg";
    WriteSource(src, w, h, gray);
    // The function returns a value, so gtest's fatal ASSERT macros cannot be used in it. A failing
    // cjpeg is recorded as a non-fatal error, and the path is returned even if no file was
    // written.
    const int rc = std::system(("cjpeg " + args + " -outfile '" + jpg + "' '" + src + "'").c_str());
    EXPECT_EQ(rc, 0) << args;
    return jpg;
}

TEST(CmpInfo, DescribesJpegKinds) {
    // The reported format depends on the chroma sampling: 1x1, 2x2 and 2x1 each have their own
    // code. A grayscale file shares the code of 1x1 and differs in its 8 bits per pixel.
    struct Row {
        const char *args;
        int format;
        int bits;
    } rows[] = {
        {"-sample 1x1", FILE_JFIF, 24},
        {"-sample 2x2", FILE_YORL1JFIF, 24},
        {"-sample 2x1", FILE_YORL2JFIF, 24},
        {"-grayscale", FILE_JFIF, 8},
    };
    for (const Row &r : rows) {
        // Each row reuses the name "info", so the file is overwritten and must be examined before
        // the next round.
        const std::string jpg = MakeJpeg("info", r.args, 40, 24);
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(jpg.c_str(), &fi, 0, nullptr), YX_OK) << r.args;
        EXPECT_EQ(fi.Format, r.format) << r.args;
        EXPECT_EQ(fi.BitsPerPixel, r.bits) << r.args;
        EXPECT_EQ(fi.Width, 40);
        EXPECT_EQ(fi.Height, 24);
        EXPECT_STREQ(fi.Compression, "JPEG");
        EXPECT_EQ(fi.ViewPerspective, TOP_LEFT);
    }
}

TEST(CmpInfo, JfifDensityBecomesResolution) {
    const std::string jpg = MakeJpeg("dpi", "-sample 1x1");
    // The two densities differ so that an exchange of the horizontal and vertical values would be
    // noticed.
    Sh("exiftool -q -overwrite_original -JFIF:XResolution=300 -JFIF:YResolution=150 -JFIF:ResolutionUnit=inches '" +
       jpg + "'");
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(jpg.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.XResolution, 300);
    EXPECT_EQ(fi.YResolution, 150);
}

// Exif files keep their pixels as stored: the orientation tag does not turn
// them, and the Exif resolution is read.
TEST(CmpExif, OrientationIsNotAppliedAndResolutionIsRead) {
    struct Row {
        const char *sample;
        int format;
    } rows[] = {{"-sample 2x1", FILE_EXIF_JPEG}, {"-sample 2x2", FILE_EXIF_JPEG_411}};
    for (const Row &r : rows) {
        // Adding 8 skips the text "-sample ", which leaves "2x1" or "2x2" and so gives each row
        // its own file name.
        const std::string jpg = MakeJpeg(std::string("exif") + (r.sample + 8), r.sample, 64, 40);
        // The # makes exiftool take 6 as the raw tag value. Orientation 6 asks a viewer for a
        // quarter turn, so a loader that obeyed it would report 40x64 and fail the 64x40 checks
        // below.
        Sh("exiftool -q -overwrite_original -Orientation#=6 -XResolution=300 -YResolution=300 "
           "-ResolutionUnit=inches '" + jpg + "'");
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(jpg.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, r.format);
        EXPECT_EQ(fi.ViewPerspective, TOP_LEFT);
        EXPECT_EQ(fi.Width, 64);
        EXPECT_EQ(fi.Height, 40);
        EXPECT_EQ(fi.XResolution, 300);
        EXPECT_EQ(fi.YResolution, 300);
        // djpeg does not act on the orientation tag either, so its output is a valid reference for
        // the pixels as stored.
        ExpectClose(jpg, std::string("exif") + r.sample, kColourTolerance);
    }
}

// Only the sign of the status is checked: both the information call and the load must return a
// negative error, whichever one it is.
TEST(CmpRefused, ArithmeticCodingIsNotThisFormat) {
    const std::string jpg = MakeJpeg("arith", "-arithmetic");
    struct_file_information fi{};
    EXPECT_LT(Y_FileInfo(jpg.c_str(), &fi, 0, nullptr), 0);
    Img o;
    EXPECT_LT(LoadImg(jpg, o), 0);
}

// A lossless frame (SOF3) is described and decoded.
TEST(CmpKinds, LosslessIsDescribedAndDecoded) {
    // The whole file is spelled out here, so the case depends on no external encoder.
    std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xC3, 0, 11, 8, 0, 4, 0, 4, 1, 1, 0x11, 0,
                              0xFF, 0xC4, 0, 22, 0x00, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2,
                              0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 0, 0, 0x55, 0x55, 0x55, 0xFF, 0xD9};
    const std::string f = Dir() + "/lossless.jpg";
    WriteFile(f, b);
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(f.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_STREQ(fi.Compression, "Lossless JPEG");
    EXPECT_EQ(fi.Width, 4);
    Img o;
    EXPECT_EQ(LoadImg(f, o), YX_OK);
    EXPECT_EQ(o.w, 4);
}

// Progressive streams are described and decoded (pixels: cmp_progressive_test).
TEST(CmpKinds, ProgressiveIsDescribedAndDecoded) {
    const std::string jpg = MakeJpeg("progressive", "-progressive", 40, 24);
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(jpg.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_STREQ(fi.Compression, "Progressive JPEG");
    EXPECT_EQ(fi.Width, 40);
    Img o;
    EXPECT_EQ(LoadImg(jpg, o), YX_OK);
    EXPECT_EQ(o.w, 40);
}

// ---- robustness through the engine ---------------------------------------------------------

// The decoder writes R G B itself when the target asks for it; the rows
// must be those of a B G R load with red and blue exchanged, whole or streamed.
TEST(CmpOrder, RgbLoadsAreBgrLoadsWithRedAndBlueExchanged) {
    // The cases cover each sampling layout, a progressive stream and a gray source. The gray file
    // has equal channels, so for it the exchange changes nothing and the test checks that both
    // orders expand it to three channels alike.
    const struct {
        const char *name, *args;
        int w, h;
        bool gray;
    } cases[] = {
        {"order420", "-quality 85 -sample 2x2", 333, 77, false},
        {"order422", "-quality 85 -sample 2x1", 75, 41, false},
        {"order444", "-quality 95 -sample 1x1", 33, 17, false},
        {"order440", "-quality 85 -sample 1x2", 40, 24, false},
        {"orderprog", "-quality 85 -sample 2x2 -progressive", 97, 63, false},
        {"ordergray", "-quality 85", 49, 31, true},
    };
    for (const auto &c : cases) {
        const std::string jpg = MakeJpeg(c.name, c.args, c.w, c.h, c.gray);
        // Each file is loaded twice: first as a finished bitmap, then collected from the rows the
        // engine hands out.
        for (const bool streamed : {false, true}) {
            Img bgr, rgb;
            ASSERT_EQ(streamed ? LoadDeliveredRows(jpg, bgr, ORDER_BGR) : LoadImg(jpg, bgr, 24, 0, ORDER_BGR), YX_OK);
            ASSERT_EQ(streamed ? LoadDeliveredRows(jpg, rgb) : LoadImg(jpg, rgb), YX_OK);
            // Three samples per pixel are required even for the gray file. The loop below steps by
            // three and touches i + 2.
            ASSERT_EQ(bgr.v.size(), static_cast<size_t>(c.w) * c.h * 3) << c.name;
            for (size_t i = 0; i < rgb.v.size(); i += 3) std::swap(rgb.v[i], rgb.v[i + 2]);
            EXPECT_TRUE(SameImage(rgb, bgr)) << c.name << (streamed ? " streamed" : " whole");
        }
    }
}

TEST(CmpRobust, TruncatedFileDeliversTheRowsBeforeTheCut) {
    // Without chroma subsampling an MCU is 8 rows high, which is where the 8 in the last loop
    // comes from; with 2x2 it would be 16. The 64 rows make 8 MCU rows, so a cut at three fifths
    // of the file leaves the first one well inside the kept part.
    const std::string jpg = MakeJpeg("cut", "-sample 1x1 -quality 90", 96, 64);
    std::vector<uint8_t> b = ReadFile(jpg);
    Img full;
    ASSERT_EQ(LoadImg(jpg, full), YX_OK);
    // cut in the middle of the entropy-coded data
    b.resize(b.size() * 3 / 5);
    const std::string cut = Dir() + "/cut_short.jpg";
    WriteFile(cut, b);
    // the rows before the cut are handed out, and the status says the data ended early
    Img o;
    ASSERT_EQ(LoadDeliveredRows(cut, o), YX_ERR_READ);
    ASSERT_EQ(o.w, full.w);
    // the first MCU row decodes as in the whole file
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < o.w * 3; ++x)
            ASSERT_EQ(o.v[static_cast<size_t>(y) * o.w * 3 + x], full.v[static_cast<size_t>(y) * o.w * 3 + x]);
}

// Rows a load hands out before it ends, and its status.
int RowsDelivered(const std::string &path, int *pRows) {
    // The engine takes a plain function pointer, so the counter travels through pUser. The
    // callback keeps the highest row end seen instead of a sum: a band of 8 rows starting at row 8
    // gives 16, and a band delivered twice would not count double.
    struct Count {
        static int Row(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int nRow, int nRows,
                       void *pUser) {
            int &n = *static_cast<int *>(pUser);
            n = std::max(n, nRow + nRows);
            return YX_OK;
        }
    };
    *pRows = 0;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    const int status =
        Y_LoadFile(path.c_str(), &bmp, 24, ORDER_RGB, LOAD_ALLOCATE | LOAD_STORE, Count::Row, pRows, nullptr, nullptr);
    if (status == YX_OK) Y_FreeBitmap(&bmp);
    return status;
}

// Where a file cut inside its entropy-coded data stops: the input is read as
// far, and the same rows come out, however many symbols the decoder takes
// per look-up. A q100 ramp with optimised tables and restart markers, cut
// every 13 bytes; the rows are those the decoder gave before it took two
// symbols at a time (YX_PRINT_CUTS prints the table anew).
TEST(CmpRobust, CutFilesStopWhereTheyDid) {
    const std::vector<uint8_t> full = ReadFile(std::string(YX_TEST_DATA_DIR) + "/cuts/gradient_q100_rst2.jpg");
    ASSERT_GT(full.size(), 3000u);
    // lines of: cut, status, rows
    std::vector<std::array<long, 3>> want;
    // If the table cannot be opened, want stays empty. That is a failure in a normal run but
    // accepted when printing, so a new table can be made without an old one.
    const std::string table = std::string(YX_TEST_DATA_DIR) + "/cuts/gradient_q100_rst2.txt";
    if (FILE *t = std::fopen(table.c_str(), "r")) {
        std::array<long, 3> w{};
        while (std::fscanf(t, "%ld %ld %ld", &w[0], &w[1], &w[2]) == 3) want.push_back(w);
        std::fclose(t);
    }
    // Only the presence of the variable counts, so even YX_PRINT_CUTS=0 switches to printing. In
    // that mode none of the cuts is checked.
    const bool print = std::getenv("YX_PRINT_CUTS") != nullptr;
    if (!print) ASSERT_FALSE(want.empty()) << table;
    size_t k = 0;
    for (size_t at = 400; at < full.size(); at += 13, ++k) {
        const std::string f = Dir() + "/ramp_cut.jpg";
        WriteFile(f, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(at)));
        int rows = 0;
        const int status = RowsDelivered(f, &rows);
        if (print) {
            std::printf("%zu %d %d\n", at, status, rows);
            continue;
        }
        // Stops before want is read past its end when the table has fewer lines than there are
        // cuts.
        ASSERT_LT(k, want.size());
        EXPECT_EQ(want[k][0], static_cast<long>(at));
        EXPECT_EQ(want[k][1], status) << at;
        EXPECT_EQ(want[k][2], rows) << at;
    }
    // Catches the opposite case, a table with lines left over after the last cut.
    if (!print) EXPECT_EQ(k, want.size());
}

// Counts its calls and returns 0, where the row counter above returns YX_OK to keep the load
// going.
int StopAtFirst(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int, void *pUser) {
    ++*static_cast<int *>(pUser);
    return 0;
}

TEST(CmpRobust, CallbackResultEndsTheLoad) {
    const std::string jpg = MakeJpeg("stop", "", 64, 64);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    int calls = 0;
    // The callback's 0 comes back as the result of the load itself, and the count of 1 shows that
    // no further rows were offered after it.
    EXPECT_EQ(Y_LoadFile(jpg.c_str(), &bmp, 24, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, StopAtFirst, &calls, nullptr, nullptr),
              0);
    EXPECT_EQ(calls, 1);
    Y_FreeBitmap(&bmp);
}

// ---- CMP fixtures, checked through a test-only CMP-to-JPEG transcoder ------------------------

constexpr uint8_t kMask = 0x5A;
// Base quantisers in row-by-row order, for the first component. CmpToJpeg reads them through kZz,
// because a DQT segment lists its values in zigzag order.
const uint8_t kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                           14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                           18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const uint8_t kChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
                             99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Maps a zigzag position to its row-by-row index: kZz[2] = 8 is the first coefficient of the
// second row.
const uint8_t kZz[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                         41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                         30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// The four tables of ITU-T T.81 Annex K.3 as one DHT body.
std::vector<uint8_t> StdHuffman() {
    // Each table is one class and id byte, sixteen code counts by length, and then as many symbols
    // as the counts add up to. Here that is 1 + 5 + 6 * 1 = 12 symbols, 0 to 11. A reader finds
    // the next table only through that sum, so a symbol added without its count would misplace
    // everything after it.
    std::vector<uint8_t> v = {0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const uint8_t acl[] = {0x10, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11,
                           0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81,
                           0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
                           0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
                           0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53,
                           0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a,
                           0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
                           0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6,
                           0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
                           0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9,
                           0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4,
                           0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
    const uint8_t dcc[] = {0x01, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const uint8_t acc[] = {0x11, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77, 0x00, 0x01, 0x02, 0x03, 0x11, 0x04,
                           0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08,
                           0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
                           0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29,
                           0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a,
                           0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
                           0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
                           0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4,
                           0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
                           0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7,
                           0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4,
                           0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
    v.insert(v.end(), std::begin(acl), std::end(acl));
    v.insert(v.end(), std::begin(dcc), std::end(dcc));
    v.insert(v.end(), std::begin(acc), std::end(acc));
    return v;
}

// What CmpToJpeg reads from the header. The field row is the component layout: 0 is gray, 1 is 2x1
// chroma sampling, 2 is 1x1 and 3 is 2x2. With halved set, h is the stored height, half of what
// the engine reports.
struct CmpHeader {
    int w, h, quality, row;
    bool halved;
};

// Turns a sequential "YORL" CMP stream into plain JPEG: unscrambled data
// behind the markers its header implies.
std::vector<uint8_t> CmpToJpeg(const std::vector<uint8_t> &cmp, CmpHeader &hd) {
    // Input shorter than the 24-byte header or without the magic gives an empty result and leaves
    // hd untouched, so callers must test for empty before using hd.
    if (cmp.size() < 24 || std::memcmp(cmp.data(), "YORL", 4) != 0) return {};
    // The header's numbers are little-endian, whereas the JPEG segments written below are
    // big-endian.
    hd.w = cmp[16] | cmp[17] << 8;
    hd.h = cmp[18] | cmp[19] << 8;
    hd.quality = cmp[22] | cmp[23] << 8;
    hd.halved = (cmp[6] & 0x80) != 0;
    const std::map<int, int> rows = {{0x00, 1}, {0x10, 3}, {0x20, 2}, {0x60, 0}};
    // A layout value missing from the map, such as 0x30, makes at() throw, which ends the test as
    // a failure instead of guessing a sampling.
    hd.row = rows.at(cmp[6] & 0x70);
    const bool gray = hd.row == 0;
    const int hf = hd.row == 1 || hd.row == 3 ? 2 : 1, vf = hd.row == 3 ? 2 : 1;
    // When the low bit of byte 5 is set, another 768 bytes lie between the header and the coded
    // data and are skipped.
    size_t start = 24 + ((cmp[5] & 0x01) ? 768 : 0);
    std::vector<uint8_t> j = {0xFF, 0xD8};
    // Appends one marker segment. The length field counts its own two bytes but not the marker, so
    // a body of 65 bytes is written with length 67.
    auto seg = [&](uint8_t m, const std::vector<uint8_t> &body) {
        j.push_back(0xFF);
        j.push_back(m);
        j.push_back(static_cast<uint8_t>((body.size() + 2) >> 8));
        j.push_back(static_cast<uint8_t>(body.size() + 2));
        j.insert(j.end(), body.begin(), body.end());
    };
    std::vector<uint8_t> dqt;
    bool wide = false;
    for (int t = 0; t < (gray ? 1 : 2); ++t) {
        const uint8_t *base = t == 0 ? kLuma : kChroma;
        int v[64];
        for (int i = 0; i < 64; ++i) {
            // Integer scaling in which a larger quality means coarser steps, the reverse of cjpeg:
            // base 16 gives 9 at quality 30 and 48 at 150. Results below 3 become 2, so 0 and 1
            // cannot occur while 3 itself is kept. The values must match the decoder's own, or the
            // two routes would give different pixels.
            v[i] = hd.quality * base[kZz[i]] / 50;
            if (v[i] < 3) v[i] = 2;
            if (v[i] > 32767) v[i] = 32767;
            wide = wide || v[i] > 255;
        }
        // The high four bits select 16-bit entries and the low four are the table number. The flag
        // wide is never reset, so once the first table has a value above 255 the second is written
        // with 16 bits too. That is valid, since each table states its own precision. At quality
        // 150, base 121 gives 363 and triggers it.
        dqt.push_back(static_cast<uint8_t>((v[0] > 255 || wide ? 0x10 : 0) | t));
        const bool w16 = (dqt.back() & 0x10) != 0;
        for (int i = 0; i < 64; ++i) {
            if (w16) dqt.push_back(static_cast<uint8_t>(v[i] >> 8));
            dqt.push_back(static_cast<uint8_t>(v[i]));
        }
    }
    seg(0xDB, dqt);
    // Frame header: 8-bit samples, height before width, then per component its id, its sampling
    // factors and its quantiser table. Only the first component carries hf and vf; the two chroma
    // components are always 1x1 and use table 1.
    std::vector<uint8_t> sof = {8, static_cast<uint8_t>(hd.h >> 8), static_cast<uint8_t>(hd.h),
                                static_cast<uint8_t>(hd.w >> 8), static_cast<uint8_t>(hd.w),
                                static_cast<uint8_t>(gray ? 1 : 3), 1, static_cast<uint8_t>(hf << 4 | vf), 0};
    if (!gray) sof.insert(sof.end(), {2, 0x11, 1, 3, 0x11, 1});
    // Baseline frames (SOF0) allow only 8-bit quantiser tables, so a stream with 16-bit ones is
    // marked as extended sequential (SOF1).
    seg(wide ? 0xC1 : 0xC0, sof);
    seg(0xC4, StdHuffman());
    // The first component uses Huffman tables 0 and the chroma components tables 1, matching the
    // ids in StdHuffman. The closing 0, 63, 0 is the full coefficient range of a sequential scan.
    std::vector<uint8_t> sos = {static_cast<uint8_t>(gray ? 1 : 3), 1, 0x00};
    if (!gray) sos.insert(sos.end(), {2, 0x11, 3, 0x11});
    sos.insert(sos.end(), {0, 63, 0});
    seg(0xDA, sos);
    // Only the mask is removed. No zero bytes are inserted after 0xFF, so the scrambled data must
    // already contain JPEG's byte stuffing.
    for (size_t i = start; i < cmp.size(); ++i) j.push_back(cmp[i] ^ kMask);
    j.push_back(0xFF);
    j.push_back(0xD9);
    return j;
}

// Mixes in each sample as a whole value, not byte by byte, so a bytewise FNV tool gives other
// results. The image size is not part of the hash. Changing either constant invalidates every hash
// in kCmpFixtures.
uint64_t Fnv(const Img &img) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t v : img.v) h = (h ^ v) * 1099511628211ull;
    return h;
}

struct CmpFixture {
    const char *name;
    uint64_t plain;  // hash of the decoded pixels on the plain path
    uint64_t packed; // and on the packed path
};

class CmpFiles : public ::testing::TestWithParam<CmpFixture> {};

// Loads each fixture directly and through its JPEG transcode, so an error in the CMP header
// handling shows as a difference between the routes. The transcode is also compared with djpeg,
// and the hash pins the exact pixels.
TEST_P(CmpFiles, MatchTheirJpegTranscode) {
    const CmpFixture &f = GetParam();
    const std::string cmp = std::string(YX_TEST_DATA_DIR) + "/" + f.name + ".cmp";
    CmpHeader hd{};
    const std::vector<uint8_t> jpeg = CmpToJpeg(ReadFile(cmp), hd);
    ASSERT_FALSE(jpeg.empty()) << cmp;
    const std::string jpg = Dir() + "/" + f.name + ".transcoded.jpg";
    WriteFile(jpg, jpeg);

    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(cmp.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_CMP);
    EXPECT_STREQ(fi.Compression, "Yorl Proprietary");
    EXPECT_EQ(fi.Width, hd.w);
    // For a halved file the engine reports the height after doubling, while hd.h and the
    // transcoded JPEG keep the stored one.
    EXPECT_EQ(fi.Height, hd.halved ? 2 * hd.h : hd.h);
    EXPECT_EQ(fi.BitsPerPixel, hd.row == 0 ? 8 : 24);
    EXPECT_EQ(fi.XResolution, 96);

    Img ours, viaJpeg;
    ASSERT_EQ(LoadImg(cmp, ours), YX_OK);
    ASSERT_EQ(LoadImg(jpg, viaJpeg), YX_OK);
    Img ref;
    Sh("djpeg -dct int -nosmooth -pnm -outfile '" + jpg + ".ref.pnm' '" + jpg + "'");
    ASSERT_TRUE(ReadPnm(jpg + ".ref.pnm", ref));
    if (hd.halved) {
        // every stored row comes twice
        ASSERT_EQ(ours.h, 2 * viaJpeg.h);
        Img even = viaJpeg;
        for (int y = 0; y < viaJpeg.h; ++y)
            for (int k = 0; k < 2; ++k)
                for (int x = 0; x < ours.w * 3; ++x)
                    ASSERT_EQ(ours.v[(static_cast<size_t>(2 * y + k) * ours.w) * 3 + x],
                              viaJpeg.v[static_cast<size_t>(y) * ours.w * 3 + x]);
    } else {
        // the CMP route and the JPEG route give the same pixels
        ASSERT_TRUE(SameImage(ours, viaJpeg));
    }
    // The transcode is compared rather than the direct load, because a halved fixture loads at
    // twice the reference's height. The checks above have already tied the two loads together.
    const Diff d = Compare(viaJpeg, ref);
    std::printf("[cmp] %-14s %dx%d quality %d: max diff against djpeg %u, PSNR %.2f dB\n", f.name, hd.w, hd.h,
                hd.quality, d.max, d.psnr);
    EXPECT_LE(d.max, hd.row == 0 ? kGrayTolerance : kColourTolerance);
    const bool plain = PlainPath();
    // Printed before the check, so the new value is at hand when a hash changes on purpose. It
    // covers the direct load, doubled rows included, and a single changed sample is enough to fail
    // even when it lies within the tolerance.
    std::printf("[cmp] %s hash %016llx\n", f.name, static_cast<unsigned long long>(Fnv(ours)));
    EXPECT_EQ(Fnv(ours), plain ? f.plain : f.packed) << std::hex << Fnv(ours);
}

// Each name is both the .cmp file in the test data directory and the gtest parameter name. The
// hashes are plain path first, then packed; one run checks only the column that PlainPath selects,
// so updating both takes two runs.
const CmpFixture kCmpFixtures[] = {
    {"c420_q30", 0x7f16c90da4f37927ull, 0x3244f5953f6add8dull},
    {"c420_q150", 0x5cd0d4d9ad8a93a8ull, 0x2205b932b5165446ull},
    {"c422_q75", 0x8288c4595f31d274ull, 0x86217737770add4cull},
    {"c444_q75", 0x38c5ce9d7ff75f9eull, 0x09f0719cd80931d1ull},
    {"gray_q40", 0x1e7b57e58f8f07b5ull, 0xda9c45c7599e03a1ull},
    {"halved_q60", 0x793357a2312b3b57ull, 0xf87481a6567406a7ull},
};

INSTANTIATE_TEST_SUITE_P(Cmp, CmpFiles, ::testing::ValuesIn(kCmpFixtures),
                         [](const ::testing::TestParamInfo<CmpFixture> &i) { return std::string(i.param.name); });

} // namespace
