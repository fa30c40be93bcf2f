// MPEG decoder and plug-in: frame stores against ffmpeg, pages, rows, damage.
#include "flt_test_util.h"
#include "mpg_decoder.h"
#include "mpg_vlc.h"

#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace flttest;

namespace {

const std::string &Dir() {
    static const std::string d = TempDir("mpg");
    return d;
}

// ffmpeg with a scratch home of its own.
void Ffmpeg(const std::string &args) {
    const std::string &d = Dir();
    Sh("HOME='" + d + "' XDG_CONFIG_HOME='" + d + "' XDG_CACHE_HOME='" + d + "' TMPDIR='" + d +
       "' ffmpeg -nostdin -hide_banner -loglevel error -y " + args);
}

// A stream of testsrc2 frames made once per name.
std::string Stream(const std::string &name, const std::string &size, int frames, const std::string &args) {
    const std::string f = Dir() + "/" + name;
    if (ReadFile(f).empty())
        Ffmpeg("-f lavfi -i testsrc2=s=" + size + ":r=25 -frames:v " + std::to_string(frames) + " " + args + " '" + f +
               "'");
    return f;
}

struct Planes {
    int w = 0, h = 0, cw = 0, ch = 0;
    std::vector<uint8_t> p[3];
};

// ffmpeg's frames of a file as planes of the display size.
std::vector<Planes> OracleFrames(const std::string &file, int w, int h, const char *pixfmt) {
    const std::string raw = file + "." + pixfmt + ".yuv";
    Ffmpeg("-i '" + file + "' -fps_mode passthrough -f rawvideo -pix_fmt " + pixfmt + " '" + raw + "'");
    const std::vector<uint8_t> b = ReadFile(raw);
    const bool is422 = std::strcmp(pixfmt, "yuv422p") == 0;
    const int cw = (w + 1) / 2, ch = is422 ? h : (h + 1) / 2;
    const size_t frame = static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch;
    std::vector<Planes> out;
    for (size_t at = 0; at + frame <= b.size(); at += frame) {
        Planes pl{w, h, cw, ch, {}};
        pl.p[0].assign(b.begin() + at, b.begin() + at + static_cast<size_t>(w) * h);
        const size_t c0 = at + static_cast<size_t>(w) * h, n = static_cast<size_t>(cw) * ch;
        pl.p[1].assign(b.begin() + c0, b.begin() + c0 + n);
        pl.p[2].assign(b.begin() + c0 + n, b.begin() + c0 + 2 * n);
        out.push_back(std::move(pl));
    }
    return out;
}

// The frame store of page p cut to the display size.
int DecodedPlanes(const std::string &file, int page, Planes &out) {
    return yx::mpg::DecodeFilePage(file.c_str(), page, [&](const yx::mpg::FrameView &v) {
        out.w = v.width;
        out.h = v.height;
        out.cw = v.chromaFormat == 3 ? v.width : (v.width + 1) / 2;
        out.ch = v.chromaFormat == 1 ? (v.height + 1) / 2 : v.height;
        for (int c = 0; c < 3; ++c) {
            const int w = c ? out.cw : out.w, h = c ? out.ch : out.h, stride = c ? v.chromaWidth : v.codedWidth;
            out.p[c].resize(static_cast<size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                std::memcpy(out.p[c].data() + static_cast<size_t>(y) * w, v.plane[c] + static_cast<size_t>(y) * stride,
                            static_cast<size_t>(w));
        }
    });
}

struct Diff {
    double psnr;
    int maxDiff;
};
Diff Compare(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    double se = 0;
    int mx = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int d = std::abs(a[i] - b[i]);
        se += d * d;
        mx = std::max(mx, d);
    }
    const double mse = se / static_cast<double>(std::max<size_t>(a.size(), 1));
    return {mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse), mx};
}

struct StreamCase {
    const char *name, *size;
    const char *args;
    const char *pixfmt;
};

class OracleTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(OracleTest, FrameStoresMatchFfmpeg) {
    const StreamCase &c = GetParam();
    int w = 0, h = 0;
    std::sscanf(c.size, "%dx%d", &w, &h);
    const std::string f = Stream(c.name, c.size, 24, c.args);
    const std::vector<Planes> oracle = OracleFrames(f, w, h, c.pixfmt);
    ASSERT_EQ(oracle.size(), 24u);
    double worst = 99;
    int worstDiff = 0;
    for (int p = 1; p <= 24; ++p) {
        Planes got;
        ASSERT_EQ(DecodedPlanes(f, p, got), 1) << "page " << p;
        ASSERT_EQ(got.w, w);
        ASSERT_EQ(got.h, h);
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(got.p[k].size(), oracle[p - 1].p[k].size()) << "page " << p << " plane " << k;
            const Diff d = Compare(got.p[k], oracle[p - 1].p[k]);
            EXPECT_GE(d.psnr, 60.0) << "page " << p << " plane " << k;
            EXPECT_LE(d.maxDiff, 3) << "page " << p << " plane " << k;
            worst = std::min(worst, d.psnr);
            worstDiff = std::max(worstDiff, d.maxDiff);
        }
    }
    std::printf("%s: lowest PSNR %.2f dB, largest difference %d\n", c.name, worst, worstDiff);
}

const StreamCase kStreams[] = {
    {"m1.m1v", "352x288", "-c:v mpeg1video -bf 2 -g 12 -f mpeg1video", "yuv420p"},
    {"m2.m2v", "352x288", "-c:v mpeg2video -bf 2 -g 12 -f mpeg2video", "yuv420p"},
    {"m2i.m2v", "352x288", "-c:v mpeg2video -bf 2 -g 12 -flags +ildct+ilme -f mpeg2video", "yuv420p"},
    {"m2_422.m2v", "352x288", "-c:v mpeg2video -bf 2 -g 12 -pix_fmt yuv422p -f mpeg2video", "yuv422p"},
    {"m2alt.m2v", "352x288",
     "-c:v mpeg2video -bf 2 -g 12 -alternate_scan 1 -intra_vlc 1 -non_linear_quant 1 -qmax 28 -f mpeg2video", "yuv420p"},
    {"m1odd.m1v", "350x238", "-c:v mpeg1video -bf 2 -g 12 -f mpeg1video", "yuv420p"},
    {"m2odd.m2v", "350x238", "-c:v mpeg2video -bf 2 -g 12 -f mpeg2video", "yuv420p"},
    {"m1ps.mpg", "352x288", "-c:v mpeg1video -bf 2 -g 12 -f mpeg", "yuv420p"},
    {"m2vob.vob", "352x288", "-c:v mpeg2video -bf 2 -g 12 -f vob", "yuv420p"},
};
INSTANTIATE_TEST_SUITE_P(Streams, OracleTest, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase> &i) {
                             std::string n = i.param.name;
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

} // namespace
