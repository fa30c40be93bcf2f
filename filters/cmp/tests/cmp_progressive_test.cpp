// Progressive, multi-scan and lossless JPEG streams and the converters of
// custom sampling, loaded through the file engine. Oracles: djpeg and
// jpegtran (libjpeg-turbo) for progressive files from cjpeg and its scan
// scripts, ffmpeg's decoder for lossless files, PIL for Adobe CMYK files.
#include "flt_test_util.h"

#include "transform/cmp_pixels.h"

#include <yx/yxplugin.h>

#include <cmath>
#include <cstring>
#include <algorithm>

namespace {

using namespace flttest;

const std::string &Dir() {
    static const std::string d = TempDir("cmp_progressive");
    return d;
}

// A picture with ramps, edges and noise (deterministic), as PPM or PGM.
std::string Source(const std::string &name, int w, int h, bool gray) {
    const std::string path = Dir() + "/" + name + (gray ? ".pgm" : ".ppm");
    std::string head = std::string(gray ? "P5" : "P6") + "\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    uint32_t seed = 777;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 31) - 16;
            const int r = static_cast<int>(128 + 110 * std::sin(x / 5.0) * std::cos(y / 9.0)) + noise;
            const int g = (x * 255 / (w > 1 ? w - 1 : 1) + ((x / 3 + y / 5) % 2) * 70) % 256;
            const int bl = ((x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < w * h / 6) ? 235 : 25 + noise;
            auto c = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            if (gray) {
                b.push_back(c((r + 2 * g + bl) / 4));
            } else {
                b.push_back(c(r));
                b.push_back(c(g));
                b.push_back(c(bl));
            }
        }
    WriteFile(path, b);
    return path;
}

uint32_t MaxDiff(const Img &a, const Img &b) {
    uint32_t m = 0;
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint32_t va = a.v[(static_cast<size_t>(y) * a.w + x) * a.channels + (a.channels == 3 ? c : 0)];
                const uint32_t vb = b.v[(static_cast<size_t>(y) * b.w + x) * b.channels + (b.channels == 3 ? c : 0)];
                m = std::max(m, va > vb ? va - vb : vb - va);
            }
    return m;
}

// The codec's transforms differ from libjpeg's by a unit or two (see the
// baseline decode test): gray within 1 (2 on the packed path), colour 2,
// colour with quantisers of 1 within 3.
bool PlainPath() {
    const char *e = std::getenv("YX_CMP_PORTABLE");
    return e && *e && *e != '0';
}

// ---- progressive and multi-scan files from cjpeg --------------------------------------------

struct ScanCase {
    const char *name;
    const char *args;
    const char *script; // scan script for -scans, or null
    int w, h;
    bool gray;
    uint32_t tolerance;
};

// Each file decodes like djpeg, and exactly like the sequential file that
// jpegtran makes from the same coefficients.
class ProgressiveFiles : public ::testing::TestWithParam<ScanCase> {
  public:
    // cjpeg, djpeg and jpegtran over every case in one shell run
    static void SetUpTestSuite();
};

TEST_P(ProgressiveFiles, MatchDjpegAndTheirSequentialTwin) {
    const ScanCase &c = GetParam();
    const std::string jpg = Dir() + "/" + c.name + ".jpg";
    const std::string ref = jpg + ".ref.pnm", twin = jpg + ".seq.jpg";
    Img r, o, s;
    ASSERT_TRUE(ReadPnm(ref, r));
    ASSERT_EQ(LoadImg(jpg, o), YX_OK) << c.name;
    ASSERT_EQ(LoadImg(twin, s), YX_OK) << c.name;
    ASSERT_EQ(o.w, r.w);
    ASSERT_EQ(o.h, r.h);
    EXPECT_TRUE(SameImage(o, s)) << c.name;
    const uint32_t d = MaxDiff(o, r);
    std::printf("[cmp] %-16s %4dx%-4d max diff against djpeg %u\n", c.name, c.w, c.h, d);
    EXPECT_LE(d, c.tolerance) << c.name;
}

// (with quantisers of 1 the plain path's colour rounding reaches 4 on this picture)
const uint32_t kGray = PlainPath() ? 1 : 2, kColour = 2, kColour100 = PlainPath() ? 4 : 3;

// Scan scripts: spectral selection only; deep successive approximation;
// DC scans of single components and a refinement of all; and a sequential
// frame sent as one scan per component.
const char kSpectral[] = "0,1,2: 0 0 0 0; 0: 1 2 0 0; 0: 3 9 0 0; 0: 10 63 0 0; 1: 1 63 0 0; 2: 1 63 0 0;";
const char kApprox[] = "0,1,2: 0 0 0 3; 0: 1 63 0 4; 1: 1 63 0 2; 2: 1 63 0 2; 0,1,2: 0 0 3 2; 0: 1 63 4 3;"
                       "0: 1 63 3 2; 0,1,2: 0 0 2 1; 0: 1 63 2 1; 1: 1 63 2 1; 2: 1 63 2 1; 0,1,2: 0 0 1 0;"
                       "0: 1 63 1 0; 1: 1 63 1 0; 2: 1 63 1 0;";
const char kSplitDc[] = "0: 0 0 0 1; 2: 0 0 0 1; 1: 0 0 0 1; 1: 1 63 0 0; 2: 1 63 0 0; 0: 1 5 0 1; 0: 6 63 0 1;"
                        "0,1,2: 0 0 1 0; 0: 1 63 1 0;";
const char kSequentialSplit[] = "2: 0 63 0 0; 0: 0 63 0 0; 1: 0 63 0 0;";
const char kGrayApprox[] = "0: 0 0 0 2; 0: 1 10 0 3; 0: 11 63 0 3; 0: 1 63 3 2; 0: 0 0 2 1; 0: 1 63 2 1;"
                           "0: 0 0 1 0; 0: 1 63 1 0;";

const ScanCase kScanCases[] = {
    {"p420", "-progressive", nullptr, 203, 117, false, kColour},
    {"p422", "-progressive -sample 2x1", nullptr, 150, 90, false, kColour},
    {"p444", "-progressive -sample 1x1", nullptr, 150, 90, false, kColour},
    {"p440", "-progressive -sample 1x2", nullptr, 77, 51, false, kColour},
    {"p_gray", "-progressive -grayscale", nullptr, 131, 77, false, kGray},
    {"p_gray_src", "-progressive", nullptr, 64, 48, true, kGray},
    {"p_q100", "-progressive -quality 100 -sample 1x1", nullptr, 96, 64, false, kColour100},
    {"p_q5", "-progressive -quality 5", nullptr, 96, 64, false, kColour},
    {"p_rst_rows", "-progressive -restart 1", nullptr, 203, 117, false, kColour},
    {"p_rst_blocks", "-progressive -restart 3B", nullptr, 99, 57, false, kColour},
    {"p_odd17", "-progressive", nullptr, 17, 13, false, kColour},
    {"p_1x1", "-progressive", nullptr, 1, 1, false, kColour},
    {"p_wide", "-progressive -sample 1x1", nullptr, 1030, 9, false, kColour},
    {"s_spectral", "-sample 2x2", kSpectral, 101, 67, false, kColour},
    {"s_approx", "-sample 2x1", kApprox, 101, 67, false, kColour},
    {"s_approx_rst", "-sample 2x2 -restart 2B", kApprox, 70, 45, false, kColour},
    {"s_split_dc", "-sample 2x2", kSplitDc, 83, 41, false, kColour},
    {"s_gray", "-grayscale", kGrayApprox, 90, 70, false, kGray},
    {"s_gray_rst", "-grayscale -restart 5B", kGrayApprox, 90, 70, false, kGray},
    {"seq_split", "-sample 2x2", kSequentialSplit, 91, 45, false, kColour},
    {"seq_split_rst", "-sample 2x1 -restart 4B", kSequentialSplit, 91, 45, false, kColour},
};

INSTANTIATE_TEST_SUITE_P(Cjpeg, ProgressiveFiles, ::testing::ValuesIn(kScanCases),
                         [](const ::testing::TestParamInfo<ScanCase> &i) { return std::string(i.param.name); });

// ---- passes ---------------------------------------------------------------------------------

struct PassLog {
    int passes = 0;          // bands that start at row 0
    int firstFlagged = 0;    // of them, with the first-pass flag
    int lastFlagged = 0;     // bands with the last-pass flag
    int lastRowOfFinal = 0;  // the final pass reached the last row
};

int LogPasses(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t uFlags, int nRow, int nRows,
              void *pUser) {
    auto *l = static_cast<PassLog *>(pUser);
    if (nRow == 0) {
        ++l->passes;
        if (uFlags & READ_FIRST_PASS) ++l->firstFlagged;
    }
    if (uFlags & READ_LAST_PASS) {
        ++l->lastFlagged;
        if (uFlags & READ_LAST_ROW) ++l->lastRowOfFinal;
    }
    (void)nRows;
    return YX_OK;
}

// The pass setting -2 shows the image after every scan; the default shows it
// once, when every coefficient is complete.
TEST(ProgressivePasses, EveryScanOrOnlyTheFinalOne) {
    const std::string src = Source("passes", 48, 40, false);
    const std::string jpg = Dir() + "/passes.jpg";
    Sh("cjpeg -progressive -outfile '" + jpg + "' '" + src + "'"); // ten scans for colour
    struct Row {
        int passes;
        int shown;
    } rows[] = {{-2, 10}, {1, 1}, {0, 1}, {4, 4}};
    for (const Row &r : rows) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        _LOADFILEOPTION opt;
        Y_GetDefaultLoadFileOption(&opt);
        opt.Passes = r.passes;
        PassLog log;
        const int status = Y_LoadFile(jpg.c_str(), &bmp, 24, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, LogPasses, &log,
                                      &opt, nullptr);
        EXPECT_EQ(status, YX_OK) << r.passes;
        EXPECT_EQ(log.passes, r.shown) << r.passes << " " << log.firstFlagged << " " << log.lastFlagged;
        EXPECT_EQ(log.firstFlagged, 1) << r.passes;
        EXPECT_EQ(log.lastRowOfFinal, 1) << r.passes;
        Y_FreeBitmap(&bmp);
    }
}

// ---- damaged progressive files ------------------------------------------------------------------

std::vector<uint8_t> MakeProgressive(const std::string &name, int w, int h, const char *args = "-progressive") {
    const std::string src = Source(name, w, h, false);
    const std::string jpg = Dir() + "/" + name + ".jpg";
    Sh(std::string("cjpeg ") + args + " -outfile '" + jpg + "' '" + src + "'");
    return ReadFile(jpg);
}

// Offsets of the scan headers (the 0xFF of each SOS).
std::vector<size_t> ScanHeaders(const std::vector<uint8_t> &b) {
    std::vector<size_t> at;
    for (size_t i = 2; i + 1 < b.size();) {
        if (b[i] != 0xFF) return at;
        const int m = b[i + 1];
        // the end marker has no length, and may be the file's last two bytes
        if (m == 0xD9 || i + 3 >= b.size()) return at;
        const size_t len = static_cast<size_t>(b[i + 2] << 8 | b[i + 3]);
        if (m == 0xDA) {
            at.push_back(i);
            // skip the entropy-coded data up to the next marker
            size_t j = i + 2 + len;
            while (j + 1 < b.size() && !(b[j] == 0xFF && b[j + 1] != 0 && !(b[j + 1] >= 0xD0 && b[j + 1] <= 0xD7))) ++j;
            i = j;
        } else {
            i += 2 + len;
        }
    }
    return at;
}

// Impossible scan parameters, in the first scan or a later one, are refused
// with a status.
TEST(ProgressiveRobust, ImpossibleScanParametersAreRefused) {
    const std::vector<uint8_t> good = MakeProgressive("bad_scans", 40, 32);
    const std::vector<size_t> sos = ScanHeaders(good);
    ASSERT_EQ(sos.size(), 10u);
    // scan 0 is the interleaved DC scan {0,1,2}; scan 1 is an AC scan of one component
    struct Edit {
        const char *what;
        int scan;
        int ss, se, ahal; // -1: unchanged
        int component2;   // scan 0: id of its second component, -1 unchanged
    } edits[] = {
        {"DC and AC in one scan", 0, 0, 5, -1, -1},
        {"band end past 63", 1, -1, 64, -1, -1},
        {"band start after end", 1, 9, 5, -1, -1},
        {"refinement by two bits", 1, -1, -1, 0x20, -1},
        {"point transform 14", 1, -1, -1, 0x0E, -1},
        {"one component twice", 0, -1, -1, -1, 1},
    };
    for (const Edit &e : edits) {
        std::vector<uint8_t> b = good;
        const size_t h = sos[static_cast<size_t>(e.scan)];
        const int ns = b[h + 4];
        const size_t s = h + 5 + 2 * static_cast<size_t>(ns);
        if (e.ss >= 0) b[s] = static_cast<uint8_t>(e.ss);
        if (e.se >= 0) b[s + 1] = static_cast<uint8_t>(e.se);
        if (e.ahal >= 0) b[s + 2] = static_cast<uint8_t>(e.ahal);
        if (e.component2 >= 0) b[h + 7] = static_cast<uint8_t>(e.component2);
        const std::string f = Dir() + "/bad_scan.jpg";
        WriteFile(f, b);
        Img o;
        EXPECT_EQ(LoadImg(f, o), YX_ERR_FORMAT) << e.what; // the codec's corrupt-stream code, as the engine says it
    }
}

// A file cut inside its scans delivers the whole image from the coefficients
// that arrived, and the status says the data ended early. jpegtran copies the coefficients libjpeg read from the cut
// file into a sequential one: both decode alike but for the block the cut
// falls in (libjpeg drops it, the codec decodes it from zero bits).
TEST(ProgressiveRobust, TruncatedFileShowsWhatArrived) {
    const std::vector<uint8_t> full = MakeProgressive("cut", 96, 64, "-progressive -sample 1x1");
    const std::vector<size_t> sos = ScanHeaders(full);
    ASSERT_GE(sos.size(), 6u);
    for (const size_t cut : {sos[3] + 40, sos[5] + 100, full.size() - 60}) {
        std::vector<uint8_t> b(full.begin(), full.begin() + static_cast<long>(cut));
        const std::string f = Dir() + "/cut_" + std::to_string(cut) + ".jpg";
        WriteFile(f, b);
        Img o, r;
        ASSERT_EQ(LoadDeliveredRows(f, o), YX_ERR_READ) << cut;
        // jpegtran warns about the premature end (exit status 2)
        std::system(("jpegtran -outfile '" + f + ".seq.jpg' '" + f + "' 2>/dev/null").c_str());
        ASSERT_EQ(LoadImg(f + ".seq.jpg", r), YX_OK) << cut;
        size_t off = 0;
        for (size_t i = 0; i < o.v.size(); ++i) off += o.v[i] != r.v[i];
        EXPECT_LE(off, 3u * 64 * 2) << cut;
    }
}

} // namespace

// ---- lossless files ------------------------------------------------------------------------

namespace {

// Loads at the file's own depth (8, 12 or 16-bit gray, 24-bit colour) and
// answers the samples top row first, colour as R G B.
int LoadSamples(const std::string &path, int bits, Img &img) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    const int order = bits == 24 ? ORDER_BGR : bits == 8 ? ORDER_BGR : ORDER_GRAY;
    const int status = Y_LoadBitmap(path.c_str(), &bmp, bits, order, nullptr, nullptr);
    if (status != YX_OK) return status;
    img.w = bmp.nWidth;
    img.h = bmp.nHeight;
    img.channels = bits == 24 ? 3 : 1;
    img.v.assign(static_cast<size_t>(img.w) * img.h * img.channels, 0);
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < img.h; ++y) {
        const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? img.h - 1 - y : y;
        Y_GetBitmapRow(&bmp, row.data(), stored, static_cast<uint32_t>(row.size()));
        uint32_t *out = img.v.data() + static_cast<size_t>(y) * img.w * img.channels;
        for (int x = 0; x < img.w; ++x) {
            switch (bits) {
            case 8: out[x] = row[x]; break;
            case 12: {
                const uint8_t *p = row.data() + (x >> 1) * 3;
                out[x] = (x & 1) ? (p[1] >> 4 | p[2] << 4) : (p[0] | (p[1] & 15) << 8);
                break;
            }
            case 16: out[x] = row[2 * x] | row[2 * x + 1] << 8; break;
            default:
                for (int c = 0; c < 3; ++c) out[3 * x + c] = row[3 * x + 2 - c];
                break;
            }
        }
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return YX_OK;
}

size_t CountDifferent(const Img &a, const Img &b, uint32_t scaleB = 1) {
    if (a.w != b.w || a.h != b.h || a.channels != b.channels) return SIZE_MAX;
    size_t n = 0;
    for (size_t i = 0; i < a.v.size(); ++i) n += a.v[i] * scaleB != b.v[i];
    return n;
}

std::string ReadPnmAny(const std::string &path, Img &img) {
    return ReadPnm(path, img) ? std::string() : "unreadable " + path;
}

} // namespace

struct LosslessCase {
    int bits, components, predictor, restartRows, w, h;
};

const LosslessCase kLosslessCases[] = {
    {8, 1, 1, 0, 29, 11},  {8, 1, 2, 0, 29, 11},  {8, 1, 3, 0, 29, 11},  {8, 1, 4, 0, 29, 11},
    {8, 1, 5, 0, 29, 11},  {8, 1, 6, 0, 29, 11},  {8, 1, 7, 0, 29, 11},  {8, 1, 7, 3, 29, 11},
    {12, 1, 1, 0, 29, 11}, {12, 1, 4, 0, 33, 9},  {12, 1, 7, 2, 33, 9},  {16, 1, 1, 0, 40, 8},
    {16, 1, 4, 0, 40, 8},  {16, 1, 6, 0, 40, 8},  {16, 1, 7, 1, 40, 8},  {8, 3, 1, 0, 21, 13},
    {8, 3, 5, 0, 21, 13},  {8, 3, 7, 4, 21, 13},  {8, 1, 1, 0, 1, 1},    {16, 1, 5, 0, 1, 3},
};

std::string LosslessStem(const LosslessCase &c) {
    return Dir() + "/ll" + std::to_string(c.bits) + "_" + std::to_string(c.components) + "_p" +
           std::to_string(c.predictor) + "_r" + std::to_string(c.restartRows) + "_" + std::to_string(c.w) + "x" +
           std::to_string(c.h);
}
const char *Ext(const LosslessCase &c) { return c.components == 3 ? ".ppm" : ".pgm"; }
std::string FfStem() { return Dir() + "/ff_ljpeg"; }
const char *const kFfRefused[] = {"bgr24", "yuvj420p"};

// The lossless fixtures, made once: files of every depth and predictor
// (tools/make_lossless.py) with their source samples; ffmpeg's own lossless
// files; and ffmpeg's decode of all of them (two ffmpeg runs in all).
void PrepareLossless() {
    static bool made = false;
    if (made) return;
    made = true;
    std::string make = std::string("/usr/bin/python3 ") + YX_SOURCE_DIR + "/filters/cmp/tests/tools/make_lossless.py";
    std::string inputs, outputs;
    int i = 0;
    for (const LosslessCase &c : kLosslessCases) {
        const std::string stem = LosslessStem(c);
        make += " '" + stem + ".jpg:" + stem + Ext(c) + ":" + std::to_string(c.w) + ":" + std::to_string(c.h) + ":" +
                std::to_string(c.bits) + ":" + std::to_string(c.components) + ":" + std::to_string(c.predictor) +
                ":" + std::to_string(c.restartRows) + "'";
        inputs += " -i '" + stem + ".jpg'";
        outputs += " -map " + std::to_string(i++) + " -f image2 -c:v " + (c.components == 3 ? "ppm" : "pgm") + " '" +
                   stem + ".ff" + Ext(c) + "'";
    }
    Sh(make);
    std::string encode = "ffmpeg -v error -y -i '" + Source("ff_ljpeg", 45, 31, false) + "'";
    for (int pred = 1; pred <= 3; ++pred) {
        const std::string jpg = FfStem() + std::to_string(pred) + ".jpg";
        encode += " -pix_fmt yuvj444p -c:v ljpeg -pred " + std::to_string(pred) + " '" + jpg + "'";
        inputs += " -i '" + jpg + "'";
        outputs += " -map " + std::to_string(i++) + " -pix_fmt yuvj444p -f rawvideo '" + FfStem() +
                   std::to_string(pred) + ".yuv'";
    }
    for (const char *fmt : kFfRefused) encode += std::string(" -pix_fmt ") + fmt + " -c:v ljpeg '" + Dir() + "/ff_" + fmt + ".jpg'";
    Sh(encode);
    Sh("ffmpeg -v error -y" + inputs + outputs);
}

// Files written with ffmpeg's lossless encoder (three components sampled
// 1 x 2 alike, predictors 1 to 3, odd height) decode exactly as ffmpeg
// decodes them: the components raw, no colour transform.
TEST(Lossless, FfmpegFilesMatchFfmpegsDecode) {
    PrepareLossless();
    for (int pred = 1; pred <= 3; ++pred) {
        const std::vector<uint8_t> planes = ReadFile(FfStem() + std::to_string(pred) + ".yuv");
        Img o;
        ASSERT_EQ(LoadSamples(FfStem() + std::to_string(pred) + ".jpg", 24, o), YX_OK) << pred;
        ASSERT_EQ(planes.size(), static_cast<size_t>(o.w) * o.h * 3);
        size_t wrong = 0;
        const size_t plane = static_cast<size_t>(o.w) * o.h;
        for (size_t i = 0; i < plane; ++i)
            for (int c = 0; c < 3; ++c) wrong += o.v[3 * i + c] != planes[c * plane + i];
        EXPECT_EQ(wrong, 0u) << "predictor " << pred;
    }
}

// ffmpeg's RGB form codes 9-bit samples of its own colour transform and its
// 4:2:0 form subsamples: neither is read.
TEST(Lossless, FfmpegFormsNotReadAreRefused) {
    PrepareLossless();
    for (const char *fmt : kFfRefused) {
        Img o;
        EXPECT_EQ(LoadSamples(Dir() + "/ff_" + fmt + ".jpg", 24, o), YX_ERR_NOT_AVAILABLE) << fmt;
    }
}

class LosslessFiles : public ::testing::TestWithParam<LosslessCase> {
  public:
    static void SetUpTestSuite() { PrepareLossless(); }
};

// Each decodes to its source samples, as ffmpeg's decoder does (12-bit
// samples come out of ffmpeg scaled by 16).
TEST_P(LosslessFiles, DecodeToTheSourceLikeFfmpeg) {
    const LosslessCase &c = GetParam();
    const std::string stem = LosslessStem(c);
    Img src, ours, ff;
    ASSERT_EQ(ReadPnmAny(stem + Ext(c), src), "");
    ASSERT_EQ(LoadSamples(stem + ".jpg", c.components == 3 ? 24 : c.bits, ours), YX_OK);
    EXPECT_EQ(CountDifferent(src, ours), 0u);
    ASSERT_EQ(ReadPnmAny(stem + ".ff" + Ext(c), ff), "");
    EXPECT_EQ(CountDifferent(src, ff, c.bits == 12 ? 16 : 1), 0u) << "ffmpeg";
}

INSTANTIATE_TEST_SUITE_P(Depths, LosslessFiles, ::testing::ValuesIn(kLosslessCases),
                         [](const ::testing::TestParamInfo<LosslessCase> &i) {
                             const LosslessCase &c = i.param;
                             return "b" + std::to_string(c.bits) + "c" + std::to_string(c.components) + "p" +
                                    std::to_string(c.predictor) + "r" + std::to_string(c.restartRows) + "w" +
                                    std::to_string(c.w);
                         });

// ---- custom sampling: unmatched factors, R G B, Y Cb Cr K, CIELAB ------------------------------

// Factors outside the fixed rows and components named R, G, B go through the
// custom converters, baseline and progressive alike. (Factors whose largest
// h x v is not the largest h times the largest v, such as 2x1,1x2,1x1, are
// refused with -48.)
const ScanCase kCustomCases[] = {
    {"c_mixed", "-sample 2x2,2x1,1x1", nullptr, 67, 45, false, kColour},
    {"c_mixed_p", "-progressive -sample 1x1,2x2,1x2", nullptr, 67, 45, false, kColour},
    {"c_rgb", "-rgb -sample 1x1", nullptr, 67, 45, false, kColour},
    {"c_rgb_p", "-rgb -progressive", nullptr, 67, 45, false, kColour},
};
INSTANTIATE_TEST_SUITE_P(Custom, ProgressiveFiles, ::testing::ValuesIn(kCustomCases),
                         [](const ::testing::TestParamInfo<ScanCase> &i) { return std::string(i.param.name); });

// Adobe files store inverted inks. ImageMagick writes CMYK as Y Cb Cr K
// (transform 2), PIL (through libjpeg) as C M Y K (transform 0); either
// loads as ImageMagick converts it to sRGB: each channel is its inverted ink
// times the inverted K.
TEST(CustomSampling, AdobeCmykAndYcckAsImageMagickConvertsThem) {
    const std::string src = Source("cmyk", 61, 37, false);
    const std::string d = Dir();
    Sh("convert '" + src + "' -colorspace CMYK -write '" + d + "/ycck.jpg' -interlace JPEG '" + d + "/ycck_p.jpg'");
    Sh("/usr/bin/python3 -c \"from PIL import Image\n"
       "im = Image.open('" + src + "').convert('CMYK')\n"
       "im.save('" + d + "/cmyk.jpg', quality=95)\n"
       "im.save('" + d + "/cmyk_p.jpg', quality=95, progressive=True)\n"
       "for f, t in [('ycck', 2), ('ycck_p', 2), ('cmyk', 0), ('cmyk_p', 0)]:\n"
       "    assert Image.open('" + d + "/' + f + '.jpg').info.get('adobe_transform') == t, f\"");
    for (const char *name : {"ycck", "ycck_p", "cmyk", "cmyk_p"}) {
        SCOPED_TRACE(name);
        const std::string f = d + "/" + name + ".jpg";
        Sh("convert '" + f + "' -colorspace sRGB -depth 8 ppm:'" + f + ".exp.ppm'");
        Img o, e;
        ASSERT_EQ(LoadImg(f, o), YX_OK);
        ASSERT_TRUE(ReadPnm(f + ".exp.ppm", e));
        ASSERT_EQ(o.w, e.w);
        EXPECT_LE(MaxDiff(o, e), kColour100);
    }
}

// CIELAB sample bytes (T.42 ranges): lightness 0 is black whatever a and b,
// neutral full lightness is near white, and the lightness alone gives
// trunc(2.55 x L) with 2.55 in single precision (so 255 gives 254).
TEST(CustomSampling, CielabPixels) {
    using yx::cmp::CmpLabGray;
    using yx::cmp::CmpLabPixel;
    const yx::cmp::px::Bgr black = CmpLabPixel(0, 128, 96);
    EXPECT_EQ(black.r + black.g + black.b, 0);
    const yx::cmp::px::Bgr white = CmpLabPixel(255, 128, 96);
    EXPECT_GE(std::min({white.r, white.g, white.b}), 230);
    const yx::cmp::px::Bgr red = CmpLabPixel(140, 220, 180); // large a*, positive b*
    EXPECT_GT(red.r, red.g + 60);
    EXPECT_GT(red.r, red.b + 60);
    EXPECT_EQ(CmpLabGray(0), 0);
    EXPECT_EQ(CmpLabGray(255), 254);
    EXPECT_EQ(CmpLabGray(128), static_cast<int>(2.55f * ((128 * 100 * 0.003921569f - 11.171234f) * 1.2315764f)));
}

// ---- progressive saves ------------------------------------------------------------------------

namespace {

std::string Capture(const std::string &cmd) {
    std::string out;
    if (FILE *f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

// Scan headers and the frame marker of a JPEG file.
struct Markers {
    int frame = 0, scans = 0;
};
Markers MarkersOf(const std::vector<uint8_t> &b) {
    Markers m;
    for (size_t i = 0; i + 1 < b.size(); ++i) {
        if (b[i] != 0xFF) continue;
        const int k = b[i + 1];
        if (k >= 0xC0 && k <= 0xC3 && !m.frame) m.frame = k;
        if (k == 0xDA) ++m.scans;
    }
    return m;
}

// A bitmap of the picture: 24-bit colour, 8-bit gray, or 12-bit gray (the
// gray picture times 16 plus a checkerboard of extremes, so that DC
// differences need categories above 11).
void PictureBitmap(struct_YORL_Bitmap &bmp, int w, int h, int bits) {
    const std::string src = Source("save_src_" + std::to_string(w) + "x" + std::to_string(h), w, h, bits != 24);
    Img img;
    ASSERT_TRUE(ReadPnm(src, img));
    Y_InitBitmap(&bmp, 0, 0, 0);
    RGBQUAD gray[256];
    for (int i = 0; i < 256; ++i) gray[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, bits, bits == 24 ? ORDER_BGR : bits == 8 ? ORDER_BGR : ORDER_GRAY,
                             bits == 8 ? gray : nullptr, TOP_LEFT, nullptr, 0),
              YX_OK);
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (bits == 24) {
                for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<uint8_t>(img.v[3 * i + 2 - c]);
            } else if (bits == 8) {
                row[x] = static_cast<uint8_t>(img.v[i]);
            } else {
                const uint32_t v = ((x / 8 + y / 8) % 3 == 0) ? ((x / 8) % 2 ? 4095u : 0u) : img.v[i] * 16;
                uint8_t *p = row.data() + (x >> 1) * 3;
                if (x & 1) {
                    p[1] = static_cast<uint8_t>((p[1] & 0x0F) | (v & 15) << 4);
                    p[2] = static_cast<uint8_t>(v >> 4);
                } else {
                    p[0] = static_cast<uint8_t>(v);
                    p[1] = static_cast<uint8_t>((p[1] & 0xF0) | (v >> 8));
                }
            }
        }
        Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
}

int Save(const std::string &file, struct_YORL_Bitmap &bmp, int format, int bits, int quality, int passes) {
    _SAVEFILEOPTION opt;
    Y_GetDefaultSaveFileOption(&opt);
    opt.Passes = passes;
    return Y_SaveBitmap(file.c_str(), &bmp, format, bits, quality, &opt);
}

struct SaveCase {
    const char *name;
    int format, bits, passes, w, h;
};

} // namespace

// Each progressive (or multi-scan) save holds the script's scans, decodes in
// djpeg and copies in jpegtran without a warning, and holds the coefficients
// of the sequential save of the same options: the codec decodes both to the
// same pixels, and djpeg's pixels are within the transforms' tolerance.
class ProgressiveSave : public ::testing::TestWithParam<SaveCase> {
  public:
    // every save, then djpeg and jpegtran over them in one shell run
    static void SetUpTestSuite();
};

std::string SaveStem(const SaveCase &c) { return Dir() + "/save_" + c.name; }

TEST_P(ProgressiveSave, ReadByLibjpegAndLikeTheSequentialSave) {
    const SaveCase &c = GetParam();
    const std::string prog = SaveStem(c) + ".jpg", seq = SaveStem(c) + ".seq.jpg";
    const int loadBits = c.bits == 12 ? 12 : 24;
    Img o, s;
    ASSERT_EQ(loadBits == 12 ? LoadSamples(prog, 12, o) : LoadImg(prog, o), YX_OK) << c.name;
    ASSERT_EQ(loadBits == 12 ? LoadSamples(seq, 12, s) : LoadImg(seq, s), YX_OK) << c.name;
    EXPECT_TRUE(o.v == s.v) << c.name;
    if (c.format == FILE_CMP) return;
    const int scans = c.passes == 0 ? 1 : c.passes < 0 ? (c.bits == 24 ? 10 : 5) : std::min(c.passes, 10);
    const Markers m = MarkersOf(ReadFile(prog));
    EXPECT_EQ(m.scans, scans) << c.name;
    const bool sequential = c.bits == 24 ? scans <= 3 : scans == 1;
    EXPECT_EQ(m.frame, sequential ? (c.bits == 12 ? 0xC1 : 0xC0) : 0xC2) << c.name;
    if (c.bits == 12) return; // no 12-bit libjpeg here
    // libjpeg reads it and jpegtran copies it without a word
    EXPECT_TRUE(ReadFile(prog + ".djpeg.err").empty()) << c.name;
    EXPECT_TRUE(ReadFile(prog + ".jpegtran.err").empty()) << c.name;
    Img r;
    ASSERT_TRUE(ReadPnm(prog + ".pnm", r));
    EXPECT_LE(MaxDiff(o, r), c.bits == 8 ? kGray : kColour) << c.name;
}

const SaveCase kSaveCases[] = {
    {"c1", FILE_JFIF, 24, 1, 61, 45},          {"c2", FILE_JFIF, 24, 2, 61, 45},
    {"c3", FILE_JFIF, 24, 3, 61, 45},          {"c4", FILE_JFIF, 24, 4, 61, 45},
    {"c5", FILE_JFIF, 24, 5, 61, 45},          {"c6", FILE_JFIF, 24, 6, 61, 45},
    {"c7", FILE_JFIF, 24, 7, 61, 45},          {"c8", FILE_JFIF, 24, 8, 61, 45},
    {"c9", FILE_JFIF, 24, 9, 61, 45},          {"c10", FILE_JFIF, 24, 10, 61, 45},
    {"c_many", FILE_JFIF, 24, -1, 61, 45},     {"c420_10", FILE_YORL1JFIF, 24, 10, 203, 117},
    {"c420_5", FILE_YORL1JFIF, 24, 5, 17, 13}, {"c422_7", FILE_YORL2JFIF, 24, 7, 99, 33},
    {"c420_2", FILE_YORL1JFIF, 24, 2, 77, 41}, {"g1", FILE_JFIF, 8, 1, 61, 45},
    {"g3", FILE_JFIF, 8, 3, 61, 45},           {"g6", FILE_JFIF, 8, 6, 61, 45},
    {"g10", FILE_JFIF, 8, 10, 61, 45},         {"g_many", FILE_JFIF, 8, -1, 1, 1},
    {"g12_10", FILE_JFIF, 12, 10, 64, 40},     {"g12_4", FILE_JFIF, 12, 4, 33, 17},
    {"g12_1", FILE_JFIF, 12, 1, 33, 17},       {"g12_2", FILE_JFIF, 12, 2, 64, 40},
    {"cmp10", FILE_CMP, 24, 10, 61, 45},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ProgressiveSave, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase> &i) { return std::string(i.param.name); });

// ---- restart intervals shorter than the reader's look-ahead -------------------------------------

// Blocks of plain alternating grays with a restart marker after every MCU:
// each interval is a byte or two, so the reader stands at the first marker
// before the scan's first MCU is decoded. That marker belongs after it.
TEST(RestartIntervals, MarkerSeenBeforeTheFirstMcuIsNotTakenEarly) {
    const int w = 64, h = 16;
    const std::string pgm = Dir() + "/blocks.pgm";
    std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.push_back(static_cast<uint8_t>(((x / 8 + y / 8) % 3) * 50 + 40));
    WriteFile(pgm, b);
    for (const char *args : {"-restart 1B", "-progressive -restart 1B"}) {
        const std::string jpg = Dir() + "/blocks_" + std::to_string(args[1]) + ".jpg";
        Sh(std::string("cjpeg -grayscale -quality 50 ") + args + " -outfile '" + jpg + "' '" + pgm + "'");
        Sh("djpeg -dct int -pnm -outfile '" + jpg + ".pnm' '" + jpg + "'");
        Img o, r;
        ASSERT_EQ(LoadImg(jpg, o), YX_OK) << args;
        ASSERT_TRUE(ReadPnm(jpg + ".pnm", r));
        EXPECT_LE(MaxDiff(o, r), kGray) << args;
    }
}

// Progressive saves with a restart interval: every scan carries its markers
// (a one-component scan counts blocks), so libjpeg reads them without a
// warning and to the same pixels as without markers.
namespace {

std::vector<uint8_t> g_stream;
uint8_t g_window[4096];
int StreamSink(uint8_t **ppBuffer, int32_t nPosition, int32_t *pnCount, int32_t *) {
    if (nPosition >= 0) return yx::cmp::kErrWrite;
    if (*pnCount > 0) g_stream.insert(g_stream.end(), *ppBuffer, *ppBuffer + *pnCount);
    *ppBuffer = g_window;
    *pnCount = sizeof g_window;
    return yx::cmp::kCmpOk;
}

std::vector<uint8_t> EncodeRows(int row, int w, int h, int passes, int interval, const std::vector<uint8_t *> &rows) {
    using namespace yx::cmp;
    YorlCmpThreadData *t = CmpThread();
    CmpCodecParams p;
    CmpInitParams(*t, p, row);
    p.nPixelDesc[0] = 8;
    if (row != 0) p.nPixelDesc[1] = p.nPixelDesc[2] = 8;
    p.nWidth = w;
    p.nHeight = p.nFullHeight = h;
    p.nQuality = 40;
    p.uFlags |= kFlagProgressive;
    p.nPasses = passes;
    p.nRestartInterval = interval;
    g_stream.clear();
    p.pfnSink = StreamSink;
    t->nStreamPosition = 0;
    int status = CmpStartEncode(*t, p);
    int32_t rect[4] = {1, 0, 0, 0};
    if (status == kCmpOk) status = CmpEncodeNextRows(*t, nullptr, rect);
    while (status == kCmpOk && rect[2] >= rect[0]) status = CmpEncodeNextRows(*t, rows.data() + rect[1], rect);
    CmpEndOperation(*t);
    EXPECT_EQ(status, kCmpOk);
    return g_stream;
}

} // namespace

TEST(RestartIntervals, ProgressiveSavesCarryMarkersInEveryScan) {
    struct Row {
        int row, passes, interval;
    } rows[] = {{3, 10, 2}, {2, 6, 1}, {0, 10, 3}, {1, 2, 4}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.row) + " " + std::to_string(r.passes) + " " + std::to_string(r.interval));
        const int w = 45, h = 35, n = r.row == 0 ? 1 : 3;
        const std::string src = Source("rst_src", w, h, n == 1);
        Img img;
        ASSERT_TRUE(ReadPnm(src, img));
        std::vector<uint8_t> px(img.v.size());
        for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(img.v[n == 3 ? i - i % 3 + 2 - i % 3 : i]);
        std::vector<uint8_t *> rowPtrs;
        for (int y = 0; y < h; ++y) rowPtrs.push_back(px.data() + static_cast<size_t>(y) * w * n);
        const std::string plain = Dir() + "/prst0.jpg", marked = Dir() + "/prst.jpg";
        WriteFile(plain, EncodeRows(r.row, w, h, r.passes, 0, rowPtrs));
        const std::vector<uint8_t> jpeg = EncodeRows(r.row, w, h, r.passes, r.interval, rowPtrs);
        WriteFile(marked, jpeg);
        int markers = 0;
        for (size_t i = 0; i + 1 < jpeg.size(); ++i) markers += jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7;
        EXPECT_GT(markers, r.passes);
        EXPECT_EQ(Capture("djpeg -dct int -nosmooth -outfile '" + plain + ".pnm' '" + plain + "' 2>&1 && djpeg -dct int "
                          "-nosmooth -outfile '" + marked + ".pnm' '" + marked + "' 2>&1"),
                  "");
        Img a, b;
        ASSERT_TRUE(ReadPnm(plain + ".pnm", a));
        ASSERT_TRUE(ReadPnm(marked + ".pnm", b));
        EXPECT_TRUE(SameImage(a, b));
        Img ours;
        ASSERT_EQ(LoadImg(marked, ours), YX_OK);
        EXPECT_LE(MaxDiff(ours, b), n == 1 ? kGray : kColour);
    }
}

// ---- the outside runs of the cjpeg cases, made once ------------------------------------------------

void ProgressiveFiles::SetUpTestSuite() {
    static bool made = false;
    if (made) return;
    made = true;
    std::string script;
    for (const auto &table : {std::vector<ScanCase>(std::begin(kScanCases), std::end(kScanCases)),
                              std::vector<ScanCase>(std::begin(kCustomCases), std::end(kCustomCases))})
        for (const ScanCase &c : table) {
            const std::string src = Source(c.name, c.w, c.h, c.gray);
            const std::string jpg = Dir() + "/" + c.name + ".jpg";
            std::string args = c.args;
            if (c.script) {
                const std::string scans = Dir() + "/" + c.name + ".scans";
                WriteFile(scans, std::vector<uint8_t>(c.script, c.script + std::strlen(c.script)));
                args += " -scans '" + scans + "'";
            }
            script += "cjpeg -dct int " + args + " -outfile '" + jpg + "' '" + src + "'\n";
            script += "djpeg -dct int -nosmooth -pnm -outfile '" + jpg + ".ref.pnm' '" + jpg + "'\n";
            script += "jpegtran -copy none -outfile '" + jpg + ".seq.jpg' '" + jpg + "'\n";
        }
    const std::string sh = Dir() + "/cjpeg_cases.sh";
    WriteFile(sh, std::vector<uint8_t>(script.begin(), script.end()));
    Sh("sh -e '" + sh + "'");
}

void ProgressiveSave::SetUpTestSuite() {
    std::string script;
    for (const SaveCase &c : kSaveCases) {
        struct_YORL_Bitmap bmp;
        PictureBitmap(bmp, c.w, c.h, c.bits);
        const std::string prog = SaveStem(c) + ".jpg";
        // 12-bit samples at the finest quantisation: DC and AC categories
        // above those of 8-bit samples
        const int quality = c.format == FILE_CMP ? 60 : c.bits == 12 ? 2 : 75;
        EXPECT_EQ(Save(prog, bmp, c.format, c.bits, quality, c.passes), YX_OK) << c.name;
        EXPECT_EQ(Save(SaveStem(c) + ".seq.jpg", bmp, c.format, c.bits, quality, 0), YX_OK) << c.name;
        Y_FreeBitmap(&bmp);
        if (c.format == FILE_CMP || c.bits == 12) continue;
        script += "djpeg -dct int -nosmooth -outfile '" + prog + ".pnm' '" + prog + "' 2> '" + prog + ".djpeg.err'\n";
        script += "jpegtran -copy all -outfile '" + prog + ".t.jpg' '" + prog + "' 2> '" + prog + ".jpegtran.err'\n";
    }
    const std::string sh = Dir() + "/save_cases.sh";
    WriteFile(sh, std::vector<uint8_t>(script.begin(), script.end()));
    Sh("sh '" + sh + "'");
}

// Lossless scans the decoder does not read, or that no encoder can have
// written, are refused with a status: predictors 0 and 8, a point transform,
// a category above 16 in the difference table.
TEST(Lossless, ImpossibleScansAreRefused) {
    PrepareLossless();
    const LosslessCase &c = kLosslessCases[0];
    const std::vector<uint8_t> good = ReadFile(LosslessStem(c) + ".jpg");
    size_t sos = 0, dht = 0;
    for (size_t i = 2; i + 3 < good.size(); i += 2 + static_cast<size_t>(good[i + 2] << 8 | good[i + 3])) {
        if (good[i + 1] == 0xC4) dht = i;
        if (good[i + 1] == 0xDA) {
            sos = i;
            break;
        }
    }
    ASSERT_GT(sos, 0u);
    ASSERT_GT(dht, 0u);
    struct Edit {
        const char *what;
        size_t at;
        uint8_t value;
        int status;
    } edits[] = {
        {"predictor 0", sos + 7, 0, YX_ERR_FORMAT},
        {"predictor 8", sos + 7, 8, YX_ERR_FORMAT},
        {"point transform 1", sos + 9, 0x01, YX_ERR_NOT_AVAILABLE},
        {"category 17", dht + 4 + 17, 17, YX_ERR_FORMAT}, // in place of category 0, the table's first symbol
    };
    for (const Edit &e : edits) {
        std::vector<uint8_t> b = good;
        b[e.at] = e.value;
        const std::string f = Dir() + "/bad_lossless.jpg";
        WriteFile(f, b);
        Img o;
        EXPECT_EQ(LoadSamples(f, 8, o), e.status) << e.what;
    }
}
