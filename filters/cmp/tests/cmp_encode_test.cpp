// The encoder: JPEG and CMP files written through the file engine and read
// by libjpeg-turbo's djpeg and jpegtran, by our own decoder and (lossless)
// by ffmpeg; the bit writer, the optimal tables and the buffer entry points
// on their own.
#include "cmp_internal.h"
#include "flt_test_util.h"

#include <yx/yxplugin.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>

namespace {

using namespace flttest;
using namespace yx::cmp;

const std::string &Dir() {
    static const std::string d = TempDir("cmp_encode");
    return d;
}

// A picture with smooth ramps, hard edges and fine texture (deterministic).
std::vector<uint8_t> Picture(int w, int h, int channels, uint32_t seed = 12345) {
    std::vector<uint8_t> b;
    b.reserve(static_cast<size_t>(w) * h * channels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = static_cast<int>((seed >> 16) & 31) - 16;
            const int r = static_cast<int>(128 + 100 * std::sin(x / 7.0) * std::cos(y / 11.0)) + noise / 2;
            const int g = (x * 255 / (w > 1 ? w - 1 : 1) + ((x / 4 + y / 4) % 2) * 60) % 256;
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

void WritePnm(const std::string &path, int w, int h, int channels, const std::vector<uint8_t> &px) {
    const std::string head = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(w) + " " +
                             std::to_string(h) + "\n255\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    b.insert(b.end(), px.begin(), px.end());
    WriteFile(path, b);
}

// A bitmap of the picture: 24-bit (BGR order) or 8-bit gray.
void PictureBitmap(struct_YORL_Bitmap &bmp, int w, int h, int bits, int vp = TOP_LEFT) {
    const std::vector<uint8_t> px = Picture(w, h, bits == 8 ? 1 : 3);
    Y_InitBitmap(&bmp, 0, 0, 0);
    RGBQUAD gray[256];
    for (int i = 0; i < 256; ++i) gray[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, bits, bits == 8 ? ORDER_BGR : ORDER_RGB,
                             bits == 8 ? gray : nullptr, vp, nullptr, 0),
              YX_OK);
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    const int bpp = bits / 8;
    for (int y = 0; y < h; ++y) {
        std::memcpy(row.data(), px.data() + static_cast<size_t>(y) * w * bpp, static_cast<size_t>(w) * bpp);
        Y_PutBitmapRow(&bmp, row.data(), vp == BOTTOM_LEFT ? h - 1 - y : y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
}

struct Diff {
    uint32_t max = 0;
    double psnr = 0;
};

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
    d.psnr = se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / se);
    return d;
}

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
    Sh("cjpeg -dct int -quality 50 -baseline -qtables " + QuantTablesFile(factor) + " -qslots 0,1,1 -sample " +
       sample + " -outfile " + out + " " + src);
    Sh("djpeg -dct int -nosmooth -outfile " + out + ".pnm " + out);
    Img ref;
    EXPECT_TRUE(ReadPnm(out + ".pnm", ref));
    return Compare(ref, source).psnr;
}

struct SaveCase {
    const char *name;
    int format, bits, quality;
    const char *sample; // cjpeg's sampling of the same form
};

class JpegSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(JpegSave, LibjpegReadsWhatWeWriteAsWeDo) {
    const SaveCase &c = GetParam();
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
    ASSERT_EQ(LoadImg(file, ours), YX_OK);
    const std::string src = file + ".src.pnm";
    WritePnm(src, w, h, c.bits == 8 ? 1 : 3, Picture(w, h, c.bits == 8 ? 1 : 3));
    ASSERT_TRUE(ReadPnm(src, source));
    ASSERT_EQ(theirs.w, w);
    ASSERT_EQ(theirs.h, h);
    const Diff mutual = Compare(ours, theirs), quality = Compare(theirs, source);
    const double peer = CjpegPsnr(src, c.quality, c.sample, source);
    RecordProperty("max_vs_djpeg", static_cast<int>(mutual.max));
    RecordProperty("psnr_vs_source", std::to_string(quality.psnr));
    RecordProperty("cjpeg_psnr_vs_source", std::to_string(peer));
    // our decoder and libjpeg's differ by their inverse transforms' rounding
    EXPECT_LE(mutual.max, c.bits == 8 ? 1u : 3u);
    // the transform's halvings cost a little precision, no more
    EXPECT_GE(quality.psnr, peer - 0.3) << "cjpeg reaches " << peer;
}

const SaveCase kSaves[] = {
    {"jfif444_q25", FILE_JFIF, 24, 25, "1x1"},     {"jfif420_q25", FILE_YORL1JFIF, 24, 25, "2x2,1x1,1x1"},
    {"jfif422_q25", FILE_YORL2JFIF, 24, 25, "2x1,1x1,1x1"}, {"gray_q25", FILE_JFIF, 8, 25, "1x1"},
    {"jfif420_q2", FILE_YORL1JFIF, 24, 2, "2x2,1x1,1x1"},   {"jfif444_q255", FILE_JFIF, 24, 255, "1x1"},
    {"jfif420_q85", FILE_YORL1JFIF, 24, 85, "2x2,1x1,1x1"},
};
INSTANTIATE_TEST_SUITE_P(Forms, JpegSave, ::testing::ValuesIn(kSaves),
                         [](const auto &i) { return std::string(i.param.name); });

} // namespace
