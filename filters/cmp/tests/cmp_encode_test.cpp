// The encoder: JPEG and CMP files written through the file engine and read
// by libjpeg-turbo's djpeg and jpegtran, by our own decoder and (lossless)
// by ffmpeg; the bit writer, the optimal tables and the buffer entry points
// on their own.
#include "cmp_internal.h"
#include "flt_test_util.h"

#include <yx/yxplugin.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace flttest;
using namespace yx::cmp;

// The directory is made on the first call and the static keeps it for the rest of the process.
// Tests that write files share it and keep them apart by name, so a new test needs file names of
// its own.
const std::string &Dir() {
    static const std::string d = TempDir("cmp_encode");
    return d;
}

// A picture with smooth ramps, hard edges and fine texture (deterministic).
std::vector<uint8_t> Picture(int w, int h, int channels, uint32_t seed = 12345) {
    // The generator steps once a pixel, whatever the channel count, so for one size and seed the
    // gray picture is the average of the very r, g and bl the colour picture holds. Callers rely
    // on this repeatability: they call again with the same arguments instead of keeping the
    // source.
    std::vector<uint8_t> b;
    b.reserve(static_cast<size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 31) - 16;
            const int r = static_cast<int>(128 + 100 * std::sin(x / 7.0) * std::cos(y / 11.0)) + noise / 2;
            // The ramp runs from 0 to 255 across the width, and squares of 4 x 4 pixels add 60.
            // The remainder wraps the sum, so 230 + 60 becomes 34 and leaves a hard edge. The test
            // on w keeps a picture one pixel wide from dividing by zero.
            const int g = (x * 255 / (w > 1 ? w - 1 : 1) + ((x / 4 + y / 4) % 2) * 60) % 256;
            // A bright disc on a dark, noisy ground. At 61 x 45 the limit is (3721 + 2025) / 16 =
            // 359, a radius of nearly 19 pixels.
            const int bl = ((x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < (w * w + h * h) / 16) ? 230 : 20 + noise;
            auto c = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            if (channels == 1) {
                b.push_back(c((r + g + bl) / 3));
            } else {
                b.push_back(c(r));
                b.push_back(c(g));
                b.push_back(c(bl));
            }
        }
    return b;
}

// Writes binary PNM, P5 for one channel and P6 for three, with one byte a sample as the maximum of
// 255 implies. px has to hold w * h * channels samples, top row first and R, G, B within a pixel,
// because it is appended as it stands.
void WritePnm(const std::string &path, int w, int h, int channels, const std::vector<uint8_t> &px) {
    const std::string head = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(w) + " " +
                             std::to_string(h) + "\n255\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    b.insert(b.end(), px.begin(), px.end());
    WriteFile(path, b);
}

// A bitmap of the picture: 24-bit (BGR order) or 8-bit gray.
void PictureBitmap(struct_YORL_Bitmap &bmp, int w, int h, int bits, int vp = TOP_LEFT) {
    // The 24-bit rows go into the bitmap as Picture makes them, R first, which is why the create
    // call below names ORDER_RGB for them. The helper returns void because gtest's ASSERT macros
    // need that.
    const std::vector<uint8_t> px = Picture(w, h, bits == 8 ? 1 : 3);
    Y_InitBitmap(&bmp, 0, 0, 0);
    RGBQUAD gray[256];
    // An identity palette: index i shows gray level i, so the 8-bit samples can be stored directly
    // as indices.
    for (int i = 0; i < 256; ++i) gray[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, bits, bits == 8 ? ORDER_BGR : ORDER_RGB,
                             bits == 8 ? gray : nullptr, vp, nullptr, 0),
              YX_OK);
    // Sized to the bitmap's own line length, which may exceed w * bpp. Only w * bpp bytes are
    // copied in for each row, so what lies beyond them stays zero.
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    const int bpp = bits / 8;
    for (int y = 0; y < h; ++y) {
        std::memcpy(row.data(), px.data() + static_cast<size_t>(y) * w * bpp, static_cast<size_t>(w) * bpp);
        // In a BOTTOM_LEFT bitmap row 0 is the lowest line, so picture row y goes to h - 1 - y:
        // with h = 44 the top row lands in row 43. The image seen is the same for both view
        // perspectives.
        Y_PutBitmapRow(&bmp, row.data(), vp == BOTTOM_LEFT ? h - 1 - y : y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
}

// max is the largest difference of a single sample, psnr the overall error in decibels. The first
// catches one bad pixel that the second would average away.
struct Diff {
    uint32_t max = 0;
    double psnr = 0;
};

// Walks the size of b, so a must be at least as large; each image is indexed with its own width.
// The one channel of a gray image is read three times, which lets a gray image be compared with a
// colour one.
Diff Compare(const Img &a, const Img &b) {
    Diff d;
    double se = 0;
    size_t n = 0;
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int va = static_cast<int>(a.v[(static_cast<size_t>(y) * a.w + x) * a.channels + (a.channels == 3 ? c : 0)]);
                const int vb = static_cast<int>(b.v[(static_cast<size_t>(y) * b.w + x) * b.channels + (b.channels == 3 ? c : 0)]);
                const uint32_t e = static_cast<uint32_t>(std::abs(va - vb));
                d.max = std::max(d.max, e);
                se += double(e) * e;
                ++n;
            }
    // Peak 255 over the mean square error: a mean of 65.025 gives 10 * log10(1000) = 30 dB.
    // Identical images would divide by zero, so they get a fixed 99.
    d.psnr = se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / se);
    return d;
}

// Returns what the command prints on standard output. Callers append 2>&1 so that warnings are
// caught as well, and then expect an empty string from a tool that found nothing to complain
// about.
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

// ---- whole files through the engine, read by libjpeg-turbo -----------------------------

// cjpeg's file of the tables our quality factor makes (natural order,
// luminance then chrominance), to be read with -quality 50 (no scaling).
std::string QuantTablesFile(int factor) {
    const std::string path = Dir() + "/q" + std::to_string(factor) + ".txt";
    std::string text;
    for (const uint8_t *base : {kStdQuantLuma, kStdQuantChroma}) {
        for (int i = 0; i < 64; ++i) {
            // A larger factor means coarser steps. A base of 16 gives 8 at factor 25 and 81 at
            // factor 255; at factor 2 the division gives 0, which the next line raises to 2. The
            // upper limit of 255 is what an 8-bit table entry can hold.
            int v = factor * base[i] / 50;
            v = v <= 2 ? 2 : v > 255 ? 255 : v;
            text += std::to_string(v) + (i % 8 == 7 ? "\n" : " ");
        }
    }
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
}

// The PSNR cjpeg reaches on the source with the same tables and sampling.
double CjpegPsnr(const std::string &src, int factor, const char *sample, const Img &source) {
    const std::string out = src + ".cjpeg.jpg";
    // The slots 0,1,1 give the first component the luminance table and the other two the
    // chrominance table.
    Sh("cjpeg -dct int -quality 50 -baseline -qtables " + QuantTablesFile(factor) + " -qslots 0,1,1 -sample " +
       sample + " -outfile " + out + " " + src);
    // With -nosmooth djpeg repeats subsampled chroma instead of interpolating it. The file under
    // test is decoded with the same options, so the two PSNR figures can be compared.
    Sh("djpeg -dct int -nosmooth -outfile " + out + ".pnm " + out);
    Img ref;
    EXPECT_TRUE(ReadPnm(out + ".pnm", ref));
    return Compare(ref, source).psnr;
}

// quality is the codec's own factor, where a larger number means coarser quantisation, the reverse
// of cjpeg's scale. name becomes both the test's suffix and its file name, so it must be unique
// and made of letters, digits and underscores.
struct SaveCase {
    const char *name;
    int format, bits, quality;
    const char *sample; // cjpeg's sampling of the same form
};

class JpegSave : public ::testing::TestWithParam<SaveCase> {};

// Saves the picture, then decodes the file twice, with djpeg and with our decoder. Two separate
// questions follow: do both decoders see the same pixels, and is the file as close to the source
// as one from cjpeg with the same tables?
TEST_P(JpegSave, LibjpegReadsWhatWeWriteAsWeDo) {
    const SaveCase &c = GetParam();
    // Neither size is a multiple of 8 or 16 (61 = 3 * 16 + 13, 45 = 2 * 16 + 13), so the right and
    // bottom blocks are only partly covered by the picture and the filling of edges is exercised
    // as well.
    const int w = 61, h = 45;
    struct_YORL_Bitmap bmp;
    PictureBitmap(bmp, w, h, c.bits);
    const std::string file = Dir() + "/" + c.name + ".jpg";
    ASSERT_EQ(Y_SaveBitmap(file.c_str(), &bmp, c.format, c.bits, c.quality, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    // libjpeg reads it without a warning, and jpegtran copies it
    const std::string ref = file + ".pnm";
    EXPECT_EQ(Capture("djpeg -dct int -nosmooth -outfile " + ref + " " + file + " 2>&1"), "");
    EXPECT_EQ(Capture("jpegtran -copy all -outfile " + file + ".t.jpg " + file + " 2>&1"), "");
    Img theirs, ours, source;
    ASSERT_TRUE(ReadPnm(ref, theirs));
    // LoadImg goes through our decoder, while theirs comes from the file djpeg wrote above.
    ASSERT_EQ(LoadImg(file, ours), YX_OK);
    const std::string src = file + ".src.pnm";
    // Rebuilt from the same arguments PictureBitmap used, so this is the exact input of the
    // encoder. It goes through a file because cjpeg needs one to read.
    WritePnm(src, w, h, c.bits == 8 ? 1 : 3, Picture(w, h, c.bits == 8 ? 1 : 3));
    ASSERT_TRUE(ReadPnm(src, source));
    ASSERT_EQ(theirs.w, w);
    ASSERT_EQ(theirs.h, h);
    // mutual judges the decoders against each other. quality takes djpeg's result rather than
    // ours, so an error shared by our encoder and decoder can't hide in it.
    const Diff mutual = Compare(ours, theirs), quality = Compare(theirs, source);
    const double peer = CjpegPsnr(src, c.quality, c.sample, source);
    // The figures go into the test report even when the test passes, which shows a slow drift
    // before it reaches a limit.
    RecordProperty("max_vs_djpeg", static_cast<int>(mutual.max));
    RecordProperty("psnr_vs_source", std::to_string(quality.psnr));
    RecordProperty("cjpeg_psnr_vs_source", std::to_string(peer));
    // our decoder and libjpeg's differ by their inverse transforms' rounding
    EXPECT_LE(mutual.max, c.bits == 8 ? 1u : 3u);
    // the transform's halvings cost a little precision, no more
    EXPECT_GE(quality.psnr, peer - 0.3) << "cjpeg reaches " << peer;
}

// Factors 2 and 255 are the ends of the range. At 2 all bases below 75 end at the smallest
// quantiser, 2; at 255 all bases from 50 up are capped at 255. The sample strings give horizontal
// x vertical factors for each component, so 2x2,1x1,1x1 keeps one chroma sample for four of luma.
const SaveCase kSaves[] = {
    {"jfif444_q25", FILE_JFIF, 24, 25, "1x1"},     {"jfif420_q25", FILE_YORL1JFIF, 24, 25, "2x2,1x1,1x1"},
    {"jfif422_q25", FILE_YORL2JFIF, 24, 25, "2x1,1x1,1x1"}, {"gray_q25", FILE_JFIF, 8, 25, "1x1"},
    {"jfif420_q2", FILE_YORL1JFIF, 24, 2, "2x2,1x1,1x1"},   {"jfif444_q255", FILE_JFIF, 24, 255, "1x1"},
    {"jfif420_q85", FILE_YORL1JFIF, 24, 85, "2x2,1x1,1x1"},
};
INSTANTIATE_TEST_SUITE_P(Forms, JpegSave, ::testing::ValuesIn(kSaves),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- lossless: every depth and predictor, against ffmpeg and our decoder ------------------

extern "C" int fltSaveBuffer(const void *, BITMAPINFOHEADER *, void *, uint32_t *, int32_t, uint32_t, int32_t,
                             const void *, int32_t);
// The sign of the height works the other way round than in the header given to fltSaveBuffer. Here
// a positive height returns the top row first and a negative one the bottom row first, while the
// save side reads a positive biHeight as bottom-up. The round trips below therefore save with h
// and load with -h.
extern "C" int fltLoadBuffer(const void *, uint32_t, void *, int32_t, int32_t, int32_t, int32_t, const void *, uint32_t);

// Samples of a lossless test image (row-major, one value a sample): edges,
// ramps and noise over the whole range of the depth; in 16-bit images some
// samples lie exactly 2^15 from their left neighbour (category 16).
std::vector<uint32_t> LosslessSamples(int w, int h, int channels, int depth) {
    std::vector<uint32_t> v(static_cast<size_t>(w) * h * channels);
    const uint32_t maxv = (1u << depth) - 1;
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                seed = seed * 1664525u + 1013904223u;
                // The factor stretches the ramps to the depth: 255 / 255 + 1 = 2 at 8 bits, 4095 /
                // 255 + 1 = 17 at 12 and 65535 / 255 + 1 = 258 at 16. Sums past the maximum are
                // wrapped by the mask at the end, which adds jumps.
                uint32_t s = static_cast<uint32_t>((x * 37 + y * 91 + c * 50) * (maxv / 255 + 1)) + ((seed >> 8) & 63);
                // Tiles of 5 x 3 pixels are moved into the top quarter of the range: at 8 bits s &
                // 63 is taken from 255, which leaves 192 to 255. Their borders give the predictors
                // large differences to code.
                if ((x / 5 + y / 3) % 4 == 0) s = maxv - (s & (maxv >> 2));
                const size_t at = (static_cast<size_t>(y) * w + x) * channels + c;
                // x % 7 == 3 implies x >= 3, so the left neighbour exists and is already stored. A
                // neighbour of 0x1234 gives 0x9234. The left-hand predictor then meets a
                // difference of 32768, the one value of category 16, which takes no extra bits in
                // the stream.
                if (depth == 16 && x % 7 == 3) s = (v[at - channels] + 0x8000) & 0xFFFF;
                v[at] = s & maxv;
            }
    return v;
}

// Rows as the codec takes them: 8-bit, packed 12-bit pairs, 16-bit little
// endian, or B, G, R bytes; bottom-up like a device-independent bitmap.
std::vector<uint8_t> PackRows(const std::vector<uint32_t> &v, int w, int h, int depth, int channels, int32_t *pStride) {
    const int bits = channels == 3 ? 24 : depth;
    // Rounds a row up to a multiple of four bytes. For w = 29 that is 88 bytes at 24 bits (87
    // used), 44 at 12 bits (43.5 used) and 32 at 8 bits (29 used).
    const int32_t stride = ((w * bits + 31) / 8) & ~3;
    *pStride = stride;
    std::vector<uint8_t> b(static_cast<size_t>(stride) * h);
    for (int y = 0; y < h; ++y) {
        uint8_t *row = b.data() + static_cast<size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const uint32_t *s = &v[(static_cast<size_t>(y) * w + x) * channels];
            if (channels == 3) {
                row[3 * x] = static_cast<uint8_t>(s[2]);
                row[3 * x + 1] = static_cast<uint8_t>(s[1]);
                row[3 * x + 2] = static_cast<uint8_t>(s[0]);
            } else if (depth == 8) {
                row[x] = static_cast<uint8_t>(s[0]);
            } else if (depth == 16) {
                row[2 * x] = static_cast<uint8_t>(s[0]);
                row[2 * x + 1] = static_cast<uint8_t>(s[0] >> 8);
            } else {
                // Two 12-bit samples share three bytes: the first fills q[0] and the low half of
                // q[1], the second the high half of q[1] and q[2]. The pair 0xABC, 0xDEF is stored
                // as BC FA DE. Each branch masks q[1] so that it keeps the other sample's half.
                uint8_t *q = row + (x / 2) * 3;
                if (x & 1) {
                    q[1] = static_cast<uint8_t>((q[1] & 0x0F) | (s[0] & 15) << 4);
                    q[2] = static_cast<uint8_t>(s[0] >> 4);
                } else {
                    q[0] = static_cast<uint8_t>(s[0]);
                    q[1] = static_cast<uint8_t>((q[1] & 0xF0) | (s[0] >> 8));
                }
            }
        }
    }
    return b;
}

// depth is the precision of one sample, not of a pixel: the colour case is 8 deep with three
// channels, and the bitmap header made from it says 24 bits.
struct LosslessCase {
    int depth, channels;
};

class Lossless : public ::testing::TestWithParam<LosslessCase> {};

// A round trip through memory for each of the seven predictors. The odd width of 29 leaves half a
// 12-bit pair at the end of each row and padding after the used bytes.
TEST_P(Lossless, EveryPredictorIsExactInOurDecoder) {
    const LosslessCase c = GetParam();
    const int w = 29, h = 13;
    const std::vector<uint32_t> v = LosslessSamples(w, h, c.channels, c.depth);
    int32_t stride;
    const std::vector<uint8_t> rows = PackRows(v, w, h, c.depth, c.channels, &stride);
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biBitCount = static_cast<uint16_t>(c.channels == 3 ? 24 : c.depth);
    // The predictor isn't a parameter of fltSaveBuffer. The codec takes it from this thread's
    // record, so the test sets it there before each save, on the same thread that saves.
    YorlCmpThreadData *t = CmpThread();
    ASSERT_NE(t, nullptr);
    for (int predictor = 1; predictor <= 7; ++predictor) {
        SCOPED_TRACE("predictor " + std::to_string(predictor));
        std::vector<uint8_t> out(64 * 1024);
        // size works both ways: it goes in as the room in out and comes back as the number of
        // bytes written.
        uint32_t size = static_cast<uint32_t>(out.size());
        t->enc.nPredictor = predictor;
        // A factor of 0 together with FILE_JFIF asks for the lossless process; the 12-bit test
        // further down passes 10 and gets a quantised frame.
        const int saved = fltSaveBuffer(rows.data(), &bi, out.data(), &size, 0, 0, FILE_JFIF, nullptr, 0);
        // Put back before the result is checked, because a failing ASSERT leaves the function at
        // once. The record belongs to the thread and outlives the test, so a predictor left behind
        // would change later lossless saves.
        t->enc.nPredictor = 1;
        ASSERT_EQ(saved, YX_OK);
        ASSERT_EQ(out[size - 1], 0xD9);
        out.resize(size);
        // the frame is lossless and the scan names the predictor
        static const uint8_t kSof3[2] = {0xFF, 0xC3};
        const auto sof = std::search(out.begin(), out.end(), kSof3, kSof3 + 2);
        ASSERT_NE(sof, out.end());
        // After the two marker bytes come two bytes of length and then the sample precision, hence
        // index 4.
        EXPECT_EQ(sof[4], c.depth);
        const std::string file = Dir() + "/ll" + std::to_string(c.depth) + "_" + std::to_string(c.channels) + "_" +
                                 std::to_string(predictor) + ".jpg";
        WriteFile(file, out);
        // our decoder, into rows of the same layout
        std::vector<uint8_t> back(rows.size(), 0xA5);
        ASSERT_EQ(fltLoadBuffer(out.data(), size, back.data(), FILE_JFIF, w, -h, bi.biBitCount, nullptr, 0), YX_OK);
        // Compares the used bytes of each row and leaves the padding out: 87 of 88 at 24 bits. At
        // 12 bits (29 * 12 + 7) / 8 = 44 bytes take part, so the unused upper half of the last one
        // has to come back as zero, the value PackRows left there.
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(std::memcmp(back.data() + static_cast<size_t>(y) * stride,
                                  rows.data() + static_cast<size_t>(y) * stride,
                                  static_cast<size_t>((w * bi.biBitCount + 7) / 8)),
                      0)
                << "row " << y;
    }
}

// The same images judged by an independent decoder, so a misreading shared by our encoder and
// decoder would show. All seven files are written first and converted together, which saves
// starting ffmpeg seven times.
TEST_P(Lossless, FfmpegReadsEveryPredictor) {
    const LosslessCase c = GetParam();
    const int w = 29, h = 13;
    const std::vector<uint32_t> v = LosslessSamples(w, h, c.channels, c.depth);
    int32_t stride;
    const std::vector<uint8_t> rows = PackRows(v, w, h, c.depth, c.channels, &stride);
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biBitCount = static_cast<uint16_t>(c.channels == 3 ? 24 : c.depth);
    YorlCmpThreadData *t = CmpThread();
    ASSERT_NE(t, nullptr);
    // The stem ends in an underscore so that the predictor's number can follow it directly.
    // ffmpeg's %d pattern then finds files 1 to 7 as one image sequence.
    const std::string stem = Dir() + "/ff" + std::to_string(c.depth) + "_" + std::to_string(c.channels) + "_";
    for (int predictor = 1; predictor <= 7; ++predictor) {
        std::vector<uint8_t> out(64 * 1024);
        uint32_t size = static_cast<uint32_t>(out.size());
        t->enc.nPredictor = predictor;
        const int saved = fltSaveBuffer(rows.data(), &bi, out.data(), &size, 0, 0, FILE_JFIF, nullptr, 0);
        t->enc.nPredictor = 1;
        ASSERT_EQ(saved, YX_OK);
        out.resize(size);
        WriteFile(stem + std::to_string(predictor) + ".jpg", out);
    }
    // one ffmpeg run over the seven files; samples of 12 bits come out scaled to 16
    const char *ext = c.channels == 3 ? ".ppm" : ".pgm";
    Sh("ffmpeg -loglevel error -y -start_number 1 -i " + stem + "%d.jpg -start_number 1 -f image2 -vcodec " +
       (c.channels == 3 ? "ppm " : "pgm ") + stem + "%d" + ext);
    // 4095 is expected back as 65520. 8-bit and 16-bit samples are compared unscaled.
    const uint32_t scale = c.depth == 12 ? 16 : 1;
    for (int predictor = 1; predictor <= 7; ++predictor) {
        Img ff;
        ASSERT_TRUE(ReadPnm(stem + std::to_string(predictor) + ext, ff)) << predictor;
        ASSERT_EQ(ff.w, w);
        ASSERT_EQ(ff.h, h);
        size_t wrong = 0;
        // Mismatches are counted instead of checked one by one, so a broken predictor gives a
        // single line with its extent and not hundreds of failures.
        for (size_t i = 0; i < v.size(); ++i) wrong += ff.v[i] != v[i] * scale;
        EXPECT_EQ(wrong, 0u) << "predictor " << predictor;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, Lossless,
                         ::testing::Values(LosslessCase{8, 1}, LosslessCase{12, 1}, LosslessCase{16, 1},
                                           LosslessCase{8, 3}),
                         [](const auto &i) {
                             return std::to_string(i.param.depth) + (i.param.channels == 3 ? "colour" : "gray");
                         });

// ---- buffer compression: band by band equals a whole-image save ------------------------

int Collect(struct_YORL_Bitmap *, void *pBuffer, uint32_t uBytes, void *pUser) {
    auto *out = static_cast<std::vector<uint8_t> *>(pUser);
    out->insert(out->end(), static_cast<uint8_t *>(pBuffer), static_cast<uint8_t *>(pBuffer) + uBytes);
    return YX_OK;
}

// kind is what Y_StartCompressBuffer takes and format what Y_SaveBitmap takes; a case is only
// valid if both name the same form, such as 3 and FILE_YORL1JFIF. bandRows must cover whole MCU
// rows, 16 lines when chroma is halved in both directions and 8 when it isn't.
struct BandCase {
    const char *name;
    int kind, format, bits, quality, bandRows;
    uint32_t outputBytes; // small buffers hand the stream out in many pieces
};

class BufferCompression : public ::testing::TestWithParam<BandCase> {};

// Saves the bitmap as a file, then feeds the same pixels band by band through the buffer functions
// and expects identical bytes. Any state lost between two bands, such as a DC prediction or
// pending bits, would change the stream from that point on.
TEST_P(BufferCompression, BandsGiveTheBytesOfAWholeImageSave) {
    const BandCase &c = GetParam();
    const int w = 53, h = 37;
    struct_YORL_Bitmap bmp;
    PictureBitmap(bmp, w, h, c.bits);
    const std::string file = Dir() + "/whole_" + c.name;
    ASSERT_EQ(Y_SaveBitmap(file.c_str(), &bmp, c.format, c.bits, c.quality, nullptr), YX_OK);
    const std::vector<uint8_t> whole = ReadFile(file);
    // the rows, top row first, packed without padding
    const int bpp = c.bits / 8;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * bpp * h);
    std::vector<uint8_t> line(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < h; ++y) {
        Y_GetBitmapRow(&bmp, line.data(), y, static_cast<uint32_t>(line.size()));
        std::memcpy(rows.data() + static_cast<size_t>(y) * w * bpp, line.data(), static_cast<size_t>(w) * bpp);
        // Buffer compression takes B, G, R only; RequestsTheCodecRefuses shows ORDER_RGB being
        // turned down.
        if (bpp == 3) // the bitmap holds R, G, B; the rows go in as B, G, R
            for (int x = 0; x < w; ++x) std::swap(rows[(static_cast<size_t>(y) * w + x) * 3], rows[(static_cast<size_t>(y) * w + x) * 3 + 2]);
    }
    Y_ReleaseBitmap(&bmp);
    struct_YORL_Bitmap desc;
    // Describes the rows without holding any: size, depth, order and direction of the data that
    // Y_CompressBuffer will be given.
    Y_InitBitmap(&desc, w, h, c.bits);
    desc.nOrder = ORDER_BGR;
    desc.nViewPerspective = TOP_LEFT;
    // The comparison is byte for byte, headers included, so the resolution has to be that of the
    // saved bitmap and not a default.
    desc.nXResolution = bmp.nXResolution;
    desc.nYResolution = bmp.nYResolution;
    // Bytes in one band, a fixed amount for each call: 53 * 3 * 16 = 2544 in the first case.
    const size_t band = static_cast<size_t>(w) * bpp * c.bandRows;
    std::vector<uint8_t> output(c.outputBytes), got;
    ASSERT_EQ(Y_StartCompressBuffer(&desc, Collect, static_cast<uint32_t>(band), c.outputBytes, output.data(), c.kind,
                                    c.quality, &got, nullptr),
              YX_OK);
    std::vector<uint8_t> padded(rows);
    // The last band must be as long as the others, so the rows are padded with zeros to whole
    // bands. In the first case 5883 bytes become 7632, three bands or 48 rows. The 11 rows past
    // the picture must have no effect on the stream, or the comparison fails.
    padded.resize((rows.size() + band - 1) / band * band);
    for (size_t at = 0; at < padded.size(); at += band) ASSERT_EQ(Y_CompressBuffer(padded.data() + at), YX_OK);
    ASSERT_EQ(Y_EndCompressBuffer(), YX_OK);
    Y_FreeBitmap(&bmp);
    EXPECT_EQ(got.size(), whole.size());
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two whole files; the size check
    // before it gives the first hint.
    EXPECT_TRUE(got == whole);
}

// The output sizes, from 100 to 4096 bytes, move the points at which the stream is cut into
// pieces. The lossless case is the JFIF form with a factor of 0.
const BandCase kBands[] = {
    {"jfif420", 3, FILE_YORL1JFIF, 24, 25, 16, 4096}, {"jfif444_small_out", 1, FILE_JFIF, 24, 40, 8, 100},
    {"gray", 1, FILE_JFIF, 8, 25, 24, 512},           {"cmp", 0, FILE_CMP, 24, 60, 32, 1000},
    {"lossless", 1, FILE_JFIF, 24, 0, 8, 333},
};
INSTANTIATE_TEST_SUITE_P(Kinds, BufferCompression, ::testing::ValuesIn(kBands),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(BufferCompressionErrors, RequestsTheCodecRefuses) {
    // A row of this 16 x 16 picture takes 48 bytes, so 48 * 8 below is a band of one MCU row and
    // half the picture, and 48 * 16 the whole of it.
    struct_YORL_Bitmap desc;
    Y_InitBitmap(&desc, 16, 16, 24);
    desc.nOrder = ORDER_BGR;
    desc.nViewPerspective = TOP_LEFT;
    std::vector<uint8_t> out(4096), got, rows(16 * 48 * 16, 0x40);
    // bands must hold whole MCU rows of 8
    EXPECT_EQ(Y_StartCompressBuffer(&desc, Collect, 48 * 7, 4096, out.data(), 1, 50, &got, nullptr), YX_ERR_RANGE);
    desc.nOrder = ORDER_RGB;
    EXPECT_EQ(Y_StartCompressBuffer(&desc, Collect, 48 * 8, 4096, out.data(), 1, 50, &got, nullptr), YX_ERR_RANGE);
    desc.nOrder = ORDER_BGR;
    // ending before every row was given
    ASSERT_EQ(Y_StartCompressBuffer(&desc, Collect, 48 * 8, 4096, out.data(), 1, 50, &got, nullptr), YX_OK);
    // Eight of the sixteen rows go in. The band itself is accepted; the shortfall is reported only
    // when the compression is ended.
    EXPECT_EQ(Y_CompressBuffer(rows.data()), YX_OK);
    EXPECT_EQ(Y_EndCompressBuffer(), -57);
    // a callback that answers 0 stops the compression with 0
    auto stop = [](struct_YORL_Bitmap *, void *, uint32_t, void *) { return 0; };
    ASSERT_EQ(Y_StartCompressBuffer(&desc, stop, 48 * 16, 4096, out.data(), 1, 50, &got, nullptr), YX_OK);
    // The callback's answer travels back unchanged as the result of the call that triggered it, so
    // a caller can tell its own stop from an error of the codec.
    EXPECT_EQ(Y_CompressBuffer(rows.data()), 0);
    // Ends the stopped run before the next start; its answer isn't part of the test.
    Y_EndCompressBuffer();
    // a second start while one runs: refused, and the first one is lost
    ASSERT_EQ(Y_StartCompressBuffer(&desc, Collect, 48 * 8, 4096, out.data(), 1, 50, &got, nullptr), YX_OK);
    EXPECT_EQ(Y_StartCompressBuffer(&desc, Collect, 48 * 8, 4096, out.data(), 1, 50, &got, nullptr), kErrBusy);
    // The refused start also takes the running compression down, so the band that would have been
    // valid for the first start now fails.
    EXPECT_NE(Y_CompressBuffer(rows.data()), YX_OK);
    Y_EndCompressBuffer();
    // with a buffer smaller than the header the answer comes at the start
    EXPECT_EQ(Y_StartCompressBuffer(&desc, stop, 48 * 16, 64, out.data(), 1, 50, &got, nullptr), 0);
}

// ---- the bit writer and the optimal tables on their own ------------------------------------

// A sink over a vector, lending windows of a chosen size.
std::vector<uint8_t> g_sunk;
uint8_t g_window[64];
int32_t g_windowSize = 64;
// The codec calls with the window it has filled and the bytes used in *pnCount, and gets the next
// window and its size back through the same arguments. The bytes must be copied before returning,
// since the same array is lent again. A position of 0 or more is refused: this sink can only
// append.
int VectorSink(uint8_t **ppBuffer, int32_t nPosition, int32_t *pnCount, int32_t *) {
    if (nPosition >= 0) return kErrWrite;
    if (*pnCount > 0) g_sunk.insert(g_sunk.end(), *ppBuffer, *ppBuffer + *pnCount);
    *ppBuffer = g_window;
    *pnCount = g_windowSize;
    return kCmpOk;
}

// Drives the writer in its required order: start, ensure room, put bits, marker or flush, finish.
// Only after CmpOutFinish may g_sunk be compared, because bytes can still wait in the window until
// then.
TEST(BitWriter, StuffsPadsAndWritesMarkersUnstuffed) {
    YorlCmpThreadData *t = CmpThread();
    ASSERT_NE(t, nullptr);
    for (int32_t window : {64, 4}) { // a 4-byte window goes through the stage
        SCOPED_TRACE(window);
        g_sunk.clear();
        g_windowSize = window;
        // Clears what an earlier encode on this thread left in the output state, pending bits
        // included, so both windows start from the same point.
        std::memset(&t->out, 0, sizeof(t->out));
        t->params.pfnSink = VectorSink;
        ASSERT_EQ(CmpOutStart(*t), kCmpOk);
        // CmpPutBits reports no status, so room is asked for beforehand. 16 bytes are ample for
        // the 19 bits that follow, even with a stuffed zero after each 0xFF.
        ASSERT_EQ(CmpOutEnsure(*t, 16), kCmpOk);
        CmpPutBits(t->out, 0xFFFF, 16); // two 0xFF bytes of data
        CmpPutBits(t->out, 0x5, 3);     // 101, then padding 11111
        ASSERT_EQ(CmpBitMarker(*t, 0xD0), kCmpOk);
        ASSERT_EQ(CmpOutEnsure(*t, 16), kCmpOk);
        CmpPutBits(t->out, 0xAB, 8); // ends on a byte: no fill
        ASSERT_EQ(CmpBitFlush(*t), kCmpOk);
        ASSERT_EQ(CmpOutFinish(*t), kCmpOk);
        // The sixteen ones give FF FF, each followed by a stuffed 00. 101 filled up with ones is
        // 10111111 = BF. The marker FF D0 stands without stuffing, and AB ends on a byte boundary
        // and gets no fill.
        const std::vector<uint8_t> want = {0xFF, 0x00, 0xFF, 0x00, 0xBF, 0xFF, 0xD0, 0xAB};
        EXPECT_EQ(g_sunk, want);
    }
    // The record outlives the test, so the pointer to this test's sink is taken out again.
    t->params.pfnSink = nullptr;
}

// Code lengths of a stored table; the all-ones code of the longest length
// must stay free and the codes must form a prefix code.
void CheckTable(const uint8_t *table, int nSymbols) {
    int count = 0;
    double kraft = 0;
    int longest = 0;
    for (int len = 1; len <= 16; ++len) {
        count += table[len - 1];
        // A code of length n uses up 1 / 2^n of the code space. One symbol with one bit gives 0.5.
        // A sum of exactly 1 would mean that the all-ones code is in use, which JPEG forbids; the
        // terms are powers of two, so the double holds them exactly.
        kraft += table[len - 1] / std::pow(2.0, len);
        if (table[len - 1]) longest = len;
    }
    EXPECT_EQ(count, nSymbols);
    EXPECT_LT(kraft, 1.0); // room left: no code is all 1-bits
    EXPECT_LE(longest, 16);
    // the table decodes: our decoder builds its lookup from it
    uint32_t *lookup = nullptr;
    ASSERT_EQ(CmpMakeHuffmanDecoder(table, 2, &lookup), kCmpOk);
    // The lookup table is allocated by the decoder's builder and belongs to the caller, who
    // releases it with free.
    std::free(lookup);
}

TEST(OptimalTables, LengthsAreLimitedAndNeverFail) {
    // 16 counts and at most 256 symbols make 272 bytes, so the run with all 256 symbols below
    // fills the table to its last byte.
    uint8_t table[272];
    uint32_t freq[257] = {};
    // one symbol: one code of one bit
    freq[0x11] = 5;
    CmpOptimalTable(freq, table);
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[16], 0x11);
    CheckTable(table, 1);
    // Fibonacci counts would make a tree 40 deep
    std::memset(freq, 0, sizeof freq);
    // Each count is the sum of the two before it, the classic worst case in which a Huffman tree
    // adds one level for each symbol. The builder has to shorten those codes to 16 bits without
    // losing a symbol. The forty counts add up to 267914295, which still fits 32 bits.
    uint32_t a = 1, b = 1;
    for (int i = 0; i < 40; ++i) {
        freq[i] = a;
        const uint32_t n = a + b;
        a = b;
        b = n;
    }
    CmpOptimalTable(freq, table);
    CheckTable(table, 40);
    // every one of the 256 symbols counted: a building step used to give up here
    for (int i = 0; i < 256; ++i) freq[i] = 1 + (i * 7919) % 1000;
    CmpOptimalTable(freq, table);
    CheckTable(table, 256);
    // the more frequent symbol never gets the longer code
    std::memset(freq, 0, sizeof freq);
    freq[1] = 10;
    freq[2] = 3;
    freq[3] = 3;
    CmpOptimalTable(freq, table);
    // Symbols are stored by rising code length, so the first one has the shortest code; here it
    // must be symbol 1 with 10 of the 16 counts.
    EXPECT_EQ(table[16], 1);
}

// ---- restart intervals, 12-bit samples, CMP files --------------------------------------

// Sink over a growing vector for encodes on this thread.
std::vector<uint8_t> g_stream;
uint8_t g_block[4096];
// Follows the same protocol as VectorSink but with a window of 4096 bytes, so the whole-image
// encodes run through an ordinary buffer size.
int StreamSink(uint8_t **ppBuffer, int32_t nPosition, int32_t *pnCount, int32_t *) {
    if (nPosition >= 0) return kErrWrite;
    if (*pnCount > 0) g_stream.insert(g_stream.end(), *ppBuffer, *ppBuffer + *pnCount);
    *ppBuffer = g_block;
    *pnCount = sizeof g_block;
    return kCmpOk;
}

// Encodes top-down rows with a record made as a save makes it.
std::vector<uint8_t> EncodeRows(CmpCodecParams p, const std::vector<uint8_t *> &rows) {
    YorlCmpThreadData *t = CmpThread();
    g_stream.clear();
    p.pfnSink = StreamSink;
    // The position is kept in the thread's record, so it is set back to zero or a second encode
    // would start where the first ended.
    t->nStreamPosition = 0;
    int status = CmpStartEncode(*t, p);
    // rect starts out empty (rect[2] < rect[0]). The first call passes no rows and only learns
    // which ones are wanted; each later call hands over the rows from rect[1] on and gets the next
    // request. An empty rect ends the loop, and so does an error, even in the first call.
    int32_t rect[4] = {1, 0, 0, 0};
    if (status == kCmpOk) status = CmpEncodeNextRows(*t, nullptr, rect);
    while (status == kCmpOk && rect[2] >= rect[0]) status = CmpEncodeNextRows(*t, rows.data() + rect[1], rect);
    // Called whether or not the encode succeeded, so the thread's record is ready for the next
    // one. The status is checked only afterwards.
    CmpEndOperation(*t);
    EXPECT_EQ(status, kCmpOk);
    return g_stream;
}

// row picks the preset that CmpInitParams loads; the fields set afterwards override it, so the
// order matters. Unit 1 is dots per inch in JFIF, which makes the picture 96 x 96 dpi.
CmpCodecParams ColourParams(int row, int w, int h, int quality) {
    CmpCodecParams p;
    CmpInitParams(*CmpThread(), p, row);
    p.nPixelDesc[0] = p.nPixelDesc[1] = p.nPixelDesc[2] = 8;
    p.nWidth = w;
    p.nHeight = p.nFullHeight = h;
    p.nQuality = quality;
    p.nDensityUnit = 1;
    p.nXDensity = p.nYDensity = 96;
    return p;
}

// First encodes without restarts as a reference, then with three intervals. A restart resets the
// DC prediction and aligns the bits, so the bytes change while the decoded pixels must not.
TEST(Restarts, SequentialMarkersLeaveThePixelsAsTheyWere) {
    const int w = 45, h = 35;
    std::vector<uint8_t> px = Picture(w, h, 3);
    for (size_t i = 0; i < px.size(); i += 3) std::swap(px[i], px[i + 2]); // B, G, R
    std::vector<uint8_t *> rows;
    // The pointers lead into px, which must not be resized from here on.
    for (int y = 0; y < h; ++y) rows.push_back(px.data() + static_cast<size_t>(y) * w * 3);
    const std::string plainFile = Dir() + "/rst0.jpg";
    WriteFile(plainFile, EncodeRows(ColourParams(3, w, h, 25), rows));
    Sh("djpeg -dct int -nosmooth -outfile " + plainFile + ".pnm " + plainFile);
    Img plain;
    ASSERT_TRUE(ReadPnm(plainFile + ".pnm", plain));
    for (int interval : {1, 2, 5}) {
        SCOPED_TRACE(interval);
        CmpCodecParams p = ColourParams(3, w, h, 25);
        p.nRestartInterval = interval;
        const std::vector<uint8_t> jpeg = EncodeRows(p, rows);
        // the markers count 0..7 and come after every interval-th MCU
        int markers = 0, expect = 0;
        for (size_t i = 0; i + 1 < jpeg.size(); ++i)
            if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) {
                EXPECT_EQ(jpeg[i + 1], 0xD0 + expect);
                // The marker number wraps after 7. An interval of 1 gives nine markers, so the
                // sequence runs from 0 to 7 and then to 0 again.
                expect = (expect + 1) & 7;
                ++markers;
            }
        // 45 x 35 pixels need 3 x 3 MCUs of 16 x 16. Intervals of 1, 2 and 5 give 9, 4 and 1
        // markers. The scan over the stream finds only real ones, because an 0xFF among the coded
        // data is followed by 00.
        EXPECT_EQ(markers, 3 * 3 / interval); // 3 x 3 MCUs, the last one included
        const std::string file = Dir() + "/rst" + std::to_string(interval) + ".jpg";
        WriteFile(file, jpeg);
        EXPECT_EQ(Capture("djpeg -dct int -nosmooth -outfile " + file + ".pnm " + file + " 2>&1"), "");
        Img got;
        ASSERT_TRUE(ReadPnm(file + ".pnm", got));
        EXPECT_TRUE(SameImage(got, plain));
    }
}

// In a lossless scan prediction starts afresh after a restart, as on the first row, so intervals
// are kept to whole rows. The test checks the interval written in the DRI segment and then decodes
// the stream with ffmpeg and with our decoder.
TEST(Restarts, LosslessIntervalsCoverWholeRows) {
    const int w = 21, h = 9;
    const std::vector<uint32_t> v = LosslessSamples(w, h, 1, 8);
    std::vector<uint8_t> px(v.begin(), v.end());
    std::vector<uint8_t *> rows;
    for (int y = 0; y < h; ++y) rows.push_back(px.data() + static_cast<size_t>(y) * w);
    CmpCodecParams p;
    CmpInitParams(*CmpThread(), p, 9);
    p.uFlags |= kFlagLossless;
    p.nWidth = w;
    p.nHeight = p.nFullHeight = h;
    p.nRestartInterval = 30; // rounded up to two rows (42 samples)
    YorlCmpThreadData *t = CmpThread();
    // Predictor 4 is left + above - upper left, so it uses all three neighbours and shows an error
    // in any of them after a restart.
    t->enc.nPredictor = 4;
    const std::vector<uint8_t> jpeg = EncodeRows(p, rows);
    t->enc.nPredictor = 1;
    static const uint8_t kDri[4] = {0xFF, 0xDD, 0x00, 0x04};
    const auto dri = std::search(jpeg.begin(), jpeg.end(), kDri, kDri + 4);
    ASSERT_NE(dri, jpeg.end());
    // FF DD is followed by a length of 4 and then the interval in two bytes, high byte first.
    EXPECT_EQ(dri[4] << 8 | dri[5], 2 * w);
    const std::string file = Dir() + "/rst_lossless.jpg";
    WriteFile(file, jpeg);
    Sh("ffmpeg -loglevel error -y -i " + file + " -f image2 -vcodec pgm " + file + ".pgm");
    Img ff;
    ASSERT_TRUE(ReadPnm(file + ".pgm", ff));
    size_t wrong = 0;
    for (size_t i = 0; i < v.size(); ++i) wrong += ff.v[i] != v[i];
    EXPECT_EQ(wrong, 0u) << "ffmpeg";
    // The decoder writes rows of 24 bytes for 21 samples, while px has no padding; hence the two
    // different strides in the comparison. The positive height asks for the top row first, as px
    // is stored.
    std::vector<uint8_t> back(static_cast<size_t>((w + 3) & ~3) * h);
    ASSERT_EQ(fltLoadBuffer(jpeg.data(), static_cast<uint32_t>(jpeg.size()), back.data(), FILE_JFIF, w, h, 8, nullptr, 0),
              YX_OK);
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(std::memcmp(back.data() + static_cast<size_t>(y) * ((w + 3) & ~3), px.data() + static_cast<size_t>(y) * w, w), 0)
            << "row " << y;
}

// Saves packed 12-bit rows with a factor of 10, then decodes the file with ffmpeg and with our
// decoder. Since the coding is lossy, each result is held to a tolerance: ffmpeg's against the
// source, ours against ffmpeg's.
TEST(TwelveBit, FfmpegAndOurDecoderReadWhatWeWrite) {
  // ramps and texture, then hard edges across the whole 12-bit range
  for (const bool edges : {false, true}) {
    SCOPED_TRACE(edges ? "full-range edges" : "ramps");
    const int w = 40, h = 24;
    // The ramp peaks at 200 + 2340 + 920 + 108 = 3568 and stays below the limit of 4095. The edge
    // image alternates between 0 and 4095 in tiles of 5 x 3, so the transform overshoots both ends
    // of the range and the decoders have to limit the result.
    std::vector<uint32_t> v(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[static_cast<size_t>(y) * w + x] = edges ? ((x / 5 + y / 3) % 2 ? 4095u : 0u)
                                                      : static_cast<uint32_t>(200 + x * 60 + y * 40 + (x * y) % 13 * 9);
    int32_t stride;
    const std::vector<uint8_t> rows = PackRows(v, w, h, 12, 1, &stride);
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = w;
    bi.biHeight = h;
    bi.biBitCount = 12;
    std::vector<uint8_t> out(64 * 1024);
    uint32_t size = static_cast<uint32_t>(out.size());
    ASSERT_EQ(fltSaveBuffer(rows.data(), &bi, out.data(), &size, 10, 0, FILE_JFIF, nullptr, 0), YX_OK);
    out.resize(size);
    static const uint8_t kSof1[2] = {0xFF, 0xC1};
    // SOF1 is the extended sequential frame; baseline SOF0 only allows samples of 8 bits. The
    // precision again stands at index 4.
    const auto sof = std::search(out.begin(), out.end(), kSof1, kSof1 + 2);
    ASSERT_NE(sof, out.end());
    EXPECT_EQ(sof[4], 12);
    const std::string file = Dir() + (edges ? "/twelve-edges.jpg" : "/twelve.jpg");
    WriteFile(file, out);
    Sh("ffmpeg -loglevel error -y -i " + file + " -f image2 -vcodec pgm " + file + ".pgm");
    Img ff;
    ASSERT_TRUE(ReadPnm(file + ".pgm", ff));
    std::vector<uint8_t> back(rows.size());
    ASSERT_EQ(fltLoadBuffer(out.data(), size, back.data(), FILE_JFIF, w, -h, 12, nullptr, 0), YX_OK);
    int32_t s2;
    double se = 0;
    uint32_t mutual = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The rows were saved and loaded bottom-up, so the row is mirrored back. This is the
            // inverse of PackRows: from BC FA DE an even x reads 0xABC and an odd x 0xDEF.
            const uint8_t *q = back.data() + static_cast<size_t>(h - 1 - y) * stride + (x / 2) * 3;
            const int32_t ours = (x & 1) ? (q[1] >> 4 | q[2] << 4) : (q[0] | (q[1] & 15) << 8);
            // ffmpeg delivers the 12-bit samples multiplied by 16, so they are brought back to the
            // range of the source.
            const int32_t theirs = static_cast<int32_t>(ff.v[static_cast<size_t>(y) * w + x] / 16);
            const double e = double(theirs) - v[static_cast<size_t>(y) * w + x];
            se += e * e;
            mutual = std::max(mutual, static_cast<uint32_t>(std::abs(ours - theirs)));
        }
    (void)s2;
    // The limits are root mean square errors. 8 steps of 12 bits equal half a step of 8 bits; the
    // edge image may reach 80, or 5 steps of 8 bits.
    EXPECT_LT(std::sqrt(se / (w * h)), edges ? 80.0 : 8.0); // quantisers of 3 and more, in 12-bit steps
    // Two steps out of 4095 leave room for rounding only. A value that wrapped at either end of
    // the range instead of being limited would be off by thousands.
    EXPECT_LE(mutual, 2u);
  }
}

// minPsnr is a fixed floor in dB: no outside tool is used to read these files, so there is no
// cjpeg figure to measure against.
struct CmpCase {
    const char *name;
    int bits, factor;
    double minPsnr;
};

class CmpSave : public ::testing::TestWithParam<CmpCase> {};

TEST_P(CmpSave, OurDecoderReadsItBack) {
    const CmpCase &c = GetParam();
    const int w = 61, h = 44; // a line-halved stream keeps its full height even
    struct_YORL_Bitmap bmp;
    // The bitmap is stored bottom row first here, unlike in the JPEG tests. The source built below
    // is top row first, so the comparison also shows whether the save honours the view
    // perspective.
    PictureBitmap(bmp, w, h, c.bits, BOTTOM_LEFT);
    const std::string file = Dir() + "/" + c.name + ".cmp";
    ASSERT_EQ(Y_SaveBitmap(file.c_str(), &bmp, FILE_CMP, c.bits, c.factor, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    const std::vector<uint8_t> bytes = ReadFile(file);
    // Guards the iterator arithmetic on the next line as well, which needs at least four bytes.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "YORL");
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_CMP);
    EXPECT_EQ(fi.Width, w);
    EXPECT_EQ(fi.Height, h);
    Img ours, source;
    ASSERT_EQ(LoadImg(file, ours), YX_OK);
    const std::string src = file + ".src.pnm";
    WritePnm(src, w, h, c.bits == 8 ? 1 : 3, Picture(w, h, c.bits == 8 ? 1 : 3));
    ASSERT_TRUE(ReadPnm(src, source));
    const double psnr = Compare(ours, source).psnr;
    RecordProperty("psnr_vs_source", std::to_string(psnr));
    EXPECT_GE(psnr, c.minPsnr);
}

// The format is FILE_CMP throughout; only depth and factor differ. The floors fall as the factor
// rises, from 27 dB at factor 5 to 15 dB at factor 120.
const CmpCase kCmp[] = {
    {"cmp444", 24, 5, 27},  {"cmp422", 24, 20, 23}, {"cmp420", 24, 60, 19},
    {"cmp_gray", 8, 20, 28}, {"cmp_halved", 24, 120, 15},
};
INSTANTIATE_TEST_SUITE_P(Forms, CmpSave, ::testing::ValuesIn(kCmp), [](const auto &i) { return std::string(i.param.name); });

// ---- the segments in front of the data ------------------------------------------------

size_t Find(const std::vector<uint8_t> &b, const std::string &what) {
    const std::vector<uint8_t> w(what.begin(), what.end());
    const auto at = std::search(b.begin(), b.end(), w.begin(), w.end());
    return at == b.end() ? std::string::npos : static_cast<size_t>(at - b.begin());
}

// Encodes one flat picture three times with different requests and reads the segments in the
// stream directly, without a decoder.
TEST(MarkerWriter, SegmentsFollowTheRequest) {
    const int w = 16, h = 16;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3, 0x80);
    std::vector<uint8_t *> rows;
    for (int y = 0; y < h; ++y) rows.push_back(px.data() + static_cast<size_t>(y) * w * 3);
    // a user comment longer than a segment is cut to fit one
    YorlCommentTable comments{};
    std::string text(70000, 'c');
    // The table only points at text, and p points at the table, so both must live until the last
    // of the three encodes.
    comments.pComments[CMNT_SZDESC] = text.data();
    comments.nCommentSizes[CMNT_SZDESC] = static_cast<uint32_t>(text.size());
    CmpCodecParams p = ColourParams(2, w, h, 50);
    p.pComments = &comments;
    std::vector<uint8_t> jpeg = EncodeRows(p, rows);
    size_t at = Find(jpeg, "Yorl Vexamir Labs Inc. V1.01");
    ASSERT_NE(at, std::string::npos);
    at = Find(jpeg, std::string("\xFF\xFE\xFF\xFF", 4) + "ccc");
    ASSERT_NE(at, std::string::npos);
    // The length field FF FF counts its own two bytes, which leaves 65535 - 2 = 65533 characters
    // of the 70000. They start 4 bytes after the marker's first byte, so the next marker must
    // begin exactly here.
    EXPECT_EQ(jpeg[at + 4 + 65533], 0xFF); // the next segment follows
    // both chroma components share the second quantisation table
    at = Find(jpeg, std::string("\xFF\xDB", 2));
    ASSERT_NE(at, std::string::npos);
    // A length of 132: the two length bytes and two tables, each one byte of precision and number
    // plus 64 entries. A third table would raise it to 197.
    EXPECT_EQ(jpeg[at + 2] << 8 | jpeg[at + 3], 2 + 2 * 65);
    at = Find(jpeg, std::string("\xFF\xC0", 2));
    ASSERT_NE(at, std::string::npos);
    // The frame header takes 10 bytes up to and including the component count. Each component then
    // has three: number, sampling, table. The table numbers therefore sit at 12, 15 and 18.
    EXPECT_EQ(jpeg[at + 12], 0); // component 1: table 0
    EXPECT_EQ(jpeg[at + 15], 1); // components 2 and 3: table 1
    EXPECT_EQ(jpeg[at + 18], 1);
    // an Exif stream has no JFIF segment, no signature and no user comment
    p.uFlags |= kFlagExif;
    jpeg = EncodeRows(p, rows);
    EXPECT_EQ(Find(jpeg, "JFIF"), std::string::npos);
    EXPECT_EQ(Find(jpeg, "Yorl Vexamir"), std::string::npos);
    EXPECT_EQ(Find(jpeg, std::string("\xFF\xFE", 2)), std::string::npos);
    // no application or comment segments at all: the tables follow the start
    p.uFlags = (p.uFlags & ~kFlagExif) | kFlagNoSegments;
    jpeg = EncodeRows(p, rows);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[2], 0xFF);
    EXPECT_EQ(jpeg[3], 0xDB);
}

// Begins with requests that must fail, a full buffer, a missing source and a depth of 16 bits,
// each with its own error code. Then it checks the layout of a motion frame.
TEST(SaveBuffer, SmallBuffersAndMotionFrames) {
    const int w = 32, h = 16;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * 3 * h);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7);
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = w;
    // A negative height in the header means that the rows are given top row first.
    bi.biHeight = -h;
    bi.biBitCount = 24;
    std::vector<uint8_t> out(100);
    uint32_t size = 100;
    EXPECT_EQ(fltSaveBuffer(rows.data(), &bi, out.data(), &size, 50, 0, FILE_JFIF, nullptr, 0), kErrWrite);
    EXPECT_EQ(fltSaveBuffer(nullptr, &bi, out.data(), &size, 50, 0, FILE_JFIF, nullptr, 0), YX_ERR_PARAMETER);
    bi.biBitCount = 16;
    EXPECT_EQ(fltSaveBuffer(rows.data(), &bi, out.data(), &size, 50, 0, FILE_JFIF, nullptr, 0), kErrQuality);
    bi.biBitCount = 24;
    // a motion frame: AVI1 segment with both sizes, the stream padded with 0xFF to 8 bytes
    out.assign(64 * 1024, 0);
    size = static_cast<uint32_t>(out.size());
    ASSERT_EQ(fltSaveBuffer(rows.data(), &bi, out.data(), &size, 50, 0x20000, FILE_JFIF, nullptr, 0), YX_OK);
    out.resize(size);
    EXPECT_EQ(size % 8, 0u);
    const size_t at = Find(out, "AVI1");
    ASSERT_NE(at, std::string::npos);
    auto be32 = [&](size_t i) { return uint32_t(out[i]) << 24 | out[i + 1] << 16 | out[i + 2] << 8 | out[i + 3]; };
    // After the four letters come two more bytes, then the padded and the unpadded size, each with
    // the high byte first; hence the offsets 6 and 10.
    EXPECT_EQ(be32(at + 6), size);
    const uint32_t unpadded = be32(at + 10);
    EXPECT_LE(unpadded, size);
    // Together with the line before, this limits the padding to 0 to 7 bytes. An unpadded size of
    // 1001 gives a frame of 1008 with seven fill bytes.
    EXPECT_GT(unpadded + 8, size);
    EXPECT_EQ(out[unpadded - 1], 0xD9);
    for (uint32_t i = unpadded; i < size; ++i) EXPECT_EQ(out[i], 0xFF);
    // and djpeg reads the frame
    const std::string file = Dir() + "/motion.jpg";
    WriteFile(file, out);
    EXPECT_EQ(Capture("djpeg -outfile /dev/null " + file + " 2>&1"), "");
}

// ---- the forward transform's two forms, the optimised sequential file ----------------------

TEST(ForwardDct, PackedFormGivesThePlainCoefficients) {
    if (!g_pfnForwardDctPacked || !__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    void *q = nullptr, *q12 = nullptr;
    int32_t table[64];
    // Quantisers from 1 to 60 that jump between neighbours, so a coefficient divided by the wrong
    // entry, as after a slip in the reordering, gives another result.
    for (int i = 0; i < 64; ++i) table[i] = 1 + (i * 37) % 60;
    ASSERT_EQ(CmpMakeQuantTable(1, table, &q), kCmpOk);
    for (int i = 0; i < 64; ++i) table[i] = 2;
    ASSERT_EQ(CmpMakeQuantTable(1, table, &q12), kCmpOk);
    uint32_t seed = 99;
    for (int n = 0; n < 300; ++n) {
        int32_t samples[64];
        for (int i = 0; i < 64; ++i) {
            seed = seed * 1103515245u + 12345u;
            // extremes first, then noise, then smooth blocks
            const int s = n == 0 ? 255 : n == 1 ? 0 : n < 150 ? static_cast<int>(seed >> 24) : 100 + i + n % 50;
            // The transform expects samples centred on zero and scaled by 128: 255 becomes 16256
            // and 0 becomes -16384.
            samples[i] = (s - 128) * 128;
        }
        int16_t plain[64], packed[64];
        for (const bool twelve : {false, true}) {
            const void *t = twelve ? q12 : q;
            CmpForwardDct(samples, plain, t, twelve);
            g_pfnForwardDctPacked(samples, packed, t, twelve);
            ASSERT_EQ(std::memcmp(plain, packed, sizeof plain), 0) << "block " << n;
        }
    }
    // a flat block: only DC, 8 x (s - 128) with a quantiser of 1
    int32_t flat[64];
    // Each sample is 72 * 128 = 9216. The DC term is the sum of the 64 samples divided by 8, so 64
    // * 72 / 8 = 576 once the scale is removed. This ties the plain form to a known value, while
    // the loop above only compares the two forms with each other.
    for (int32_t &v : flat) v = (200 - 128) * 128;
    for (int i = 0; i < 64; ++i) table[i] = 1;
    void *one = nullptr;
    ASSERT_EQ(CmpMakeQuantTable(1, table, &one), kCmpOk);
    int16_t c[64];
    CmpForwardDct(flat, c, one, false);
    EXPECT_EQ(c[0], 8 * (200 - 128));
    for (int i = 1; i < 64; ++i) EXPECT_EQ(c[i], 0);
    // The quantiser tables are allocated by CmpMakeQuantTable and released by the caller.
    std::free(q);
    std::free(q12);
    std::free(one);
}

// Saves one bitmap twice with the same factor, first with default options and then with Passes set
// to 1. Only the Huffman tables may differ, so the pixels must agree exactly and the second file
// must be smaller.
TEST(OptimisedSequential, LibjpegReadsItAndItIsSmaller) {
    const int w = 64, h = 48;
    struct_YORL_Bitmap bmp;
    PictureBitmap(bmp, w, h, 24);
    _SAVEFILEOPTION opt;
    Y_GetDefaultSaveFileOption(&opt);
    const std::string base = Dir() + "/seq_base.jpg", opt1 = Dir() + "/seq_opt.jpg";
    ASSERT_EQ(Y_SaveBitmap(base.c_str(), &bmp, FILE_YORL1JFIF, 24, 25, &opt), YX_OK);
    opt.Passes = 1; // one full scan with tables made for it
    ASSERT_EQ(Y_SaveBitmap(opt1.c_str(), &bmp, FILE_YORL1JFIF, 24, 25, &opt), YX_OK);
    Y_FreeBitmap(&bmp);
    EXPECT_EQ(Capture("djpeg -dct int -nosmooth -outfile " + opt1 + ".pnm " + opt1 + " 2>&1"), "");
    EXPECT_EQ(Capture("jpegtran -copy all -outfile /dev/null " + opt1 + " 2>&1"), "");
    Sh("djpeg -dct int -nosmooth -outfile " + base + ".pnm " + base);
    Img a, b;
    ASSERT_TRUE(ReadPnm(base + ".pnm", a));
    ASSERT_TRUE(ReadPnm(opt1 + ".pnm", b));
    EXPECT_TRUE(SameImage(a, b)); // the same coefficients, other codes
    EXPECT_LT(ReadFile(opt1).size(), ReadFile(base).size());
    const std::vector<uint8_t> bytes = ReadFile(opt1);
    // Checks that the optimised file is still SOF0 and hasn't become a progressive frame.
    EXPECT_NE(Find(bytes, std::string("\xFF\xC0", 2)), std::string::npos); // a baseline frame
}

// Flag 0x10000 splits the frame into its even and odd rows, each coded as a stream of its own, and
// 0x20000 adds the padding of a motion frame. Loading has to weave the two back together.
TEST(SaveBuffer, TwoFieldsComeBackInterlaced) {
    // even rows dark, odd rows light: each field is flat, the frame is not
    const int w = 32, h = 32;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * 3 * h);
    for (int y = 0; y < h; ++y)
        std::memset(rows.data() + static_cast<size_t>(y) * w * 3, (y & 1) ? 220 : 30, static_cast<size_t>(w) * 3);
    BITMAPINFOHEADER bi{};
    bi.biSize = 40;
    bi.biWidth = w;
    bi.biHeight = -h; // top-down
    bi.biBitCount = 24;
    std::vector<uint8_t> out(64 * 1024);
    uint32_t size = static_cast<uint32_t>(out.size());
    ASSERT_EQ(fltSaveBuffer(rows.data(), &bi, out.data(), &size, 50, 0x10000 | 0x20000, FILE_JFIF, nullptr, 0), YX_OK);
    out.resize(size);
    // two streams, each of half the height
    const size_t second = Find(std::vector<uint8_t>(out.begin() + 2, out.end()), std::string("\xFF\xD8\xFF\xE0", 4));
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ((second + 2) % 8, 0u); // the first stream padded to 8 bytes
    std::vector<uint8_t> back(rows.size(), 0);
    ASSERT_EQ(fltLoadBuffer(out.data(), size, back.data(), 0, w, h, 24, nullptr, 0), YX_OK);
    // Since each field is a single gray, a swapped or missing field shows as 30 against 220, far
    // outside the tolerance of 2.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x)
            ASSERT_NEAR(back[static_cast<size_t>(y) * w * 3 + x], (y & 1) ? 220 : 30, 2) << "row " << y;
    // without the second field the first one fills every row pair
    ASSERT_EQ(fltLoadBuffer(out.data(), size, back.data(), 0, w, h, 24, nullptr, 0x80000000u), YX_OK);
    // The last argument of the load above asks for the first field only, so odd rows repeat the
    // dark even ones instead of keeping 220.
    for (int y = 0; y < h; ++y) ASSERT_NEAR(back[static_cast<size_t>(y) * w * 3], 30, 2) << "row " << y;
}

// Raw frames: what fltSaveBuffer writes as a raw frame loads back with its
// description to the pixels of the same picture as a CMP stream.
class RawFrame : public ::testing::TestWithParam<int> {
protected:
    // 48 pixels make rows of 144 or 48 bytes, both multiples of four, so the picture can serve as
    // bitmap rows without padding.
    static constexpr int kW = 48, kH = 32;
    int bits() const { return GetParam(); }
    std::vector<uint8_t> Rows() const { return Picture(kW, kH, bits() / 8, 777); }
    // flags chooses the form: 0 gives a CMP stream and 0x20000 a raw frame of the same pixels with
    // the same factor of 30. Failures are reported with EXPECT, as ASSERT can't be used in a
    // function that returns a value.
    std::vector<uint8_t> Save(uint32_t flags) const {
        const std::vector<uint8_t> rows = Rows();
        BITMAPINFOHEADER bi{};
        bi.biSize = 40;
        bi.biWidth = kW;
        bi.biHeight = -kH;
        bi.biBitCount = static_cast<uint16_t>(bits());
        std::vector<uint8_t> out(64 * 1024);
        uint32_t size = static_cast<uint32_t>(out.size());
        EXPECT_EQ(fltSaveBuffer(rows.data(), &bi, out.data(), &size, 30, flags, FILE_CMP, nullptr, 0), YX_OK);
        out.resize(size);
        return out;
    }
    // size, width, height, four other bytes, quality, colour byte, form byte
    std::vector<uint8_t> Description(uint8_t form, uint8_t colour = 0, uint16_t quality = 0, uint32_t size = 20) const {
        std::vector<uint8_t> d(20, 0);
        const uint32_t v[3] = {size, kW, kH};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 4; ++k) d[static_cast<size_t>(4 * i + k)] = static_cast<uint8_t>(v[i] >> (8 * k));
        d[16] = static_cast<uint8_t>(quality);
        d[17] = static_cast<uint8_t>(quality >> 8);
        d[18] = colour;
        d[19] = form;
        return d;
    }
    // A size of 0 stands for the whole vector; any other value announces that many bytes instead.
    // The output is zeroed first, so the result of an earlier load can't pass for this one.
    int Load(const std::vector<uint8_t> &in, int format, const void *desc, std::vector<uint8_t> &back,
             uint32_t size = 0) const {
        back.assign(static_cast<size_t>(kW) * kH * bits() / 8, 0);
        return fltLoadBuffer(in.data(), size ? size : static_cast<uint32_t>(in.size()), back.data(), format, kW, kH,
                             bits(), desc, 0);
    }
};

// The decoded CMP stream sets the expectation, and the raw frame must give exactly the same pixels
// in both accepted forms. After that, descriptions and lengths are broken one at a time.
TEST_P(RawFrame, LoadsLikeTheSameStreamAndRefusesBadDescriptions) {
    const std::vector<uint8_t> stream = Save(0), raw = Save(0x20000);
    ASSERT_GT(raw.size(), 8u);
    auto le32 = [](const uint8_t *q) { return uint32_t(q[0]) | q[1] << 8 | q[2] << 16 | uint32_t(q[3]) << 24; };
    EXPECT_EQ(le32(raw.data()), raw.size()); // the length, header included
    std::vector<uint8_t> expect, back;
    // The first comparison in the test is against the source itself, because two equally blank
    // results would also match each other.
    ASSERT_EQ(Load(stream, FILE_CMP, nullptr, expect), YX_OK);
    // the decode is a real one, not a blank buffer
    const std::vector<uint8_t> source = Rows();
    double se = 0;
    for (size_t i = 0; i < source.size(); ++i) se += (double(expect[i]) - source[i]) * (double(expect[i]) - source[i]);
    EXPECT_LT(se / double(source.size()), 1000.0); // about 18 dB: lossy and subsampled, not garbage

    const std::vector<uint8_t> untouched = raw;
    for (int format : {-5, -20}) {
        SCOPED_TRACE(format);
        const std::vector<uint8_t> desc = Description(0x20);
        ASSERT_EQ(Load(raw, format, desc.data(), back), YX_OK);
        EXPECT_EQ(back, expect);
        EXPECT_EQ(raw, untouched); // the caller's bytes stay as they were
    }
    // form 0x10: only the length in front; colour and quality from the description
    std::vector<uint8_t> short10(raw.begin() + 4, raw.end());
    const uint32_t len10 = static_cast<uint32_t>(short10.size());
    for (int k = 0; k < 4; ++k) short10[static_cast<size_t>(k)] = static_cast<uint8_t>(len10 >> (8 * k));
    const std::vector<uint8_t> desc10 = Description(0x10, raw[5], static_cast<uint16_t>(raw[6] | raw[7] << 8));
    ASSERT_EQ(Load(short10, -5, desc10.data(), back), YX_OK);
    EXPECT_EQ(back, expect);

    const std::vector<uint8_t> desc = Description(0x20);
    EXPECT_EQ(Load(raw, -5, nullptr, back), kErrFormat);                                 // no description
    EXPECT_EQ(Load(raw, -20, Description(0x20, 0, 0, 19).data(), back), kErrFormat);     // too short
    EXPECT_EQ(Load(raw, -5, Description(0x21).data(), back), kErrFormat);                // unknown form
    EXPECT_EQ(Load(short10, -5, Description(0x10, 0x40, 30).data(), back), kErrFormat);  // unknown colour byte
    // the stored length runs past the input
    EXPECT_EQ(Load(raw, -5, desc.data(), back, static_cast<uint32_t>(raw.size() - 1)), kErrDry);
    std::vector<uint8_t> longer = raw;
    longer[0] = static_cast<uint8_t>(longer[0] + 1);
    EXPECT_EQ(Load(longer, -20, desc.data(), back), kErrDry);
}

INSTANTIATE_TEST_SUITE_P(Depths, RawFrame, ::testing::Values(24, 8),
                         [](const auto &i) { return i.param == 8 ? std::string("gray") : std::string("colour"); });

// Every format number the save side takes, through the engine: what it
// describes and loads back, and the factors it refuses.
TEST(EveryFormat, SavesDescribesAndLoads) {
    // status is the expected answer of the save, described the format that Y_FileInfo must report.
    // FILE_YORL is written as FILE_CMP and so comes back under that number. In refused cases
    // described isn't looked at.
    struct Case {
        int format, factor, status, described;
    };
    // A factor of 0 is accepted for FILE_JFIF, where it means lossless, and refused for FILE_CMP
    // and FILE_EXIF_JPEG.
    const Case cases[] = {
        {FILE_CMP, 30, YX_OK, FILE_CMP},         {FILE_CMP, 0, kErrQuality, 0},
        {FILE_YORL, 30, YX_OK, FILE_CMP},        {FILE_JFIF, 30, YX_OK, FILE_JFIF},
        {FILE_JFIF, 0, YX_OK, FILE_JFIF},        {FILE_YORL1JFIF, 30, YX_OK, FILE_YORL1JFIF},
        {FILE_YORL2JFIF, 30, YX_OK, FILE_YORL2JFIF}, {FILE_EXIF_JPEG, 30, YX_OK, FILE_EXIF_JPEG},
        {FILE_EXIF_JPEG, 0, kErrQuality, 0},     {FILE_EXIF_JPEG_411, 30, YX_OK, FILE_EXIF_JPEG_411},
        {FILE_JTIF, 30, YX_OK, FILE_JTIF},       {FILE_YORL1JTIF, 30, YX_OK, FILE_YORL1JTIF},
        {FILE_YORL2JTIF, 30, YX_OK, FILE_YORL2JTIF}, {FILE_TIF_CMP, 30, YX_OK, FILE_TIF_CMP},
    };
    struct_YORL_Bitmap bmp;
    PictureBitmap(bmp, 40, 30, 24);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " at " + std::to_string(c.factor));
        // The name has no extension, so nothing in it hints at the format when the file is
        // described and loaded.
        const std::string file = Dir() + "/every_" + std::to_string(c.format) + "_" + std::to_string(c.factor);
        ASSERT_EQ(Y_SaveBitmap(file.c_str(), &bmp, c.format, 24, c.factor, nullptr), c.status);
        // A refused save leaves nothing to describe or load.
        if (c.status != YX_OK) continue;
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, c.described);
        Img back;
        ASSERT_EQ(LoadImg(file, back), YX_OK);
        EXPECT_EQ(back.w, 40);
        EXPECT_EQ(back.h, 30);
    }
    // Factor 1 lies between lossless 0 and 2, the smallest factor the JPEG tests save with, and is
    // refused. The next line gives a valid factor with a depth of 16 bits, which is answered with
    // the same code.
    EXPECT_EQ(Y_SaveBitmap((Dir() + "/bad").c_str(), &bmp, FILE_JFIF, 24, 1, nullptr), kErrQuality);
    EXPECT_EQ(Y_SaveBitmap((Dir() + "/bad16").c_str(), &bmp, FILE_JFIF, 16, 30, nullptr), kErrQuality);
    Y_FreeBitmap(&bmp);
}

} // namespace
