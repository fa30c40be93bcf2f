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

// The outside tools run with a scratch home of their own.
std::string Env() {
    const std::string &d = Dir();
    return "HOME='" + d + "' XDG_CONFIG_HOME='" + d + "' XDG_CACHE_HOME='" + d + "' TMPDIR='" + d + "' ";
}

void Ffmpeg(const std::string &args) { Sh(Env() + "ffmpeg -nostdin -hide_banner -loglevel error -y " + args); }

// A stream of testsrc2 frames made once per name: by ffmpeg with these
// arguments, or, when they start with '|', by mpeg2enc with the rest (the
// frames handed over as interlaced, top field first).
std::string Stream(const std::string &name, const std::string &size, int frames, const std::string &args) {
    const std::string f = Dir() + "/" + name;
    if (!ReadFile(f).empty()) return f;
    const std::string source = "-f lavfi -i testsrc2=s=" + size + ":r=25 -frames:v " + std::to_string(frames) + " ";
    if (args[0] == '|')
        Ffmpeg(source + "-vf setfield=tff -pix_fmt yuv420p -f yuv4mpegpipe - | " + Env() + "mpeg2enc -v 0 " +
               args.substr(1) + " -o '" + f + "'");
    else
        Ffmpeg(source + args + " '" + f + "'");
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
    // interlaced frames by another encoder, with and without dual-prime prediction
    {"enc_i.m2v", "352x288", "|-f 3 -b 3000 -I 1", "yuv420p"},
    {"enc_dp.m2v", "352x288", "|-f 3 -b 3000 -I 1 -R 0 --dualprime-mpeg2", "yuv420p"},
};
INSTANTIATE_TEST_SUITE_P(Streams, OracleTest, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase> &i) {
                             std::string n = i.param.name;
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

} // namespace

// ---- the plug-in ------------------------------------------------------------------------

#include "plugin_call.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <thread>

namespace {

const std::string kM1Args = "-c:v mpeg1video -bf 2 -g 12 -f mpeg1video";
const std::string kM2Args = "-c:v mpeg2video -bf 2 -g 12 -f mpeg2video";

std::string Probe(const std::string &file, const std::string &entries) {
    const std::string out = file + ".probe";
    Sh("ffprobe -v error -select_streams v -show_entries " + entries + " -of csv=p=0 '" + file + "' > '" + out + "'");
    const std::vector<uint8_t> b = ReadFile(out);
    return std::string(b.begin(), b.end());
}

int Info(const flttest::Plugin &pl, const std::string &path, int page, struct_file_information &fi) {
    const YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FLTINFOPARAMS ip{};
    ip.pszFile = path.c_str();
    ip.hFile = h;
    ip.pFileInfo = &fi;
    ip.LoadOptions.PageNumber = page;
    const int status = pl.info(&ip);
    Y_RedirectedClose(h);
    return status;
}

// Rows of page p as one buffer of packed BGR triples (the described size).
int LoadRows(const flttest::Plugin &pl, const std::string &path, int page, std::vector<uint8_t> &bgr, int *w = nullptr,
             int *h = nullptr) {
    flttest::Page out;
    const int status = flttest::InfoLoad(pl, path, page, nullptr, out);
    bgr.clear();
    if (status != 1) return status;
    if (w) *w = out.fi.Width;
    if (h) *h = out.fi.Height;
    for (const auto &[y, row] : out.rows) bgr.insert(bgr.end(), row.begin(), row.begin() + 3 * out.fi.Width);
    if (out.rows.size() != static_cast<size_t>(out.fi.Height)) return -999;
    return status;
}

TEST(MpgPlugin, PagesAndPictureTypesAsFfprobe) {
    flttest::Plugin pl("mpg");
    ASSERT_TRUE(pl.Ok());
    for (const std::string &name : {std::string("m1.m1v"), std::string("m2vob.vob")}) {
        const std::string f = Stream(name, "352x288", 24, name == "m1.m1v" ? kM1Args : "-c:v mpeg2video -bf 2 -g 12 -f vob");
        const std::string types = Probe(f, "frame=pict_type");
        std::string want;
        for (char c : types)
            if (c == 'I' || c == 'P' || c == 'B') want += c;
        ASSERT_EQ(want.size(), 24u) << name;
        struct_file_information fi{};
        ASSERT_EQ(Info(pl, f, 0, fi), 1);
        EXPECT_EQ(fi.TotalPages, 24);
        EXPECT_EQ(fi.PageNumber, 1);
        EXPECT_EQ(fi.Format, name == "m1.m1v" ? FILE_MPEG1 : FILE_MPEG2);
        EXPECT_STREQ(fi.Compression, name == "m1.m1v" ? "MPEG-1" : "MPEG-2");
        ASSERT_EQ(Info(pl, f, 99, fi), 1);
        EXPECT_EQ(fi.PageNumber, 24);
        std::string got;
        for (int p = 1; p <= 24; ++p)
            yx::mpg::DecodeFilePage(f.c_str(), p, [&](const yx::mpg::FrameView &v) { got += " IPB"[v.type]; });
        EXPECT_EQ(got, want) << name;
        // page 0 is the engine's first page; past the end there is none
        std::vector<uint8_t> rows, first;
        EXPECT_EQ(LoadRows(pl, f, 0, rows), 1);
        EXPECT_EQ(LoadRows(pl, f, 1, first), 1);
        EXPECT_EQ(rows, first);
        EXPECT_EQ(LoadRows(pl, f, 25, rows), YX_ERR_PAGE_NOT_FOUND);
        EXPECT_EQ(LoadRows(pl, f, 24, rows), 1);
    }
}

TEST(MpgPlugin, ProgramStreamLoadsTheSamePagesAsItsVideo) {
    const std::string ps = Stream("m2vob.vob", "352x288", 24, "-c:v mpeg2video -bf 2 -g 12 -f vob");
    const std::string es = Dir() + "/m2vob_es.m2v";
    Ffmpeg("-i '" + ps + "' -c:v copy -f mpeg2video '" + es + "'");
    const std::string ps1 = Stream("m1ps.mpg", "352x288", 24, "-c:v mpeg1video -bf 2 -g 12 -f mpeg");
    const std::string es1 = Dir() + "/m1ps_es.m1v";
    Ffmpeg("-i '" + ps1 + "' -c:v copy -f mpeg1video '" + es1 + "'");
    for (const auto &[a, b] : {std::pair{ps, es}, std::pair{ps1, es1}})
        for (int p : {1, 2, 4, 13, 24}) {
            Planes x, y;
            ASSERT_EQ(DecodedPlanes(a, p, x), 1);
            ASSERT_EQ(DecodedPlanes(b, p, y), 1);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(x.p[k], y.p[k]) << a << " page " << p;
        }
}

TEST(MpgPlugin, SizesSinglePictureAndRefusals) {
    flttest::Plugin pl("mpg");
    ASSERT_TRUE(pl.Ok());
    const std::string one = Stream("one.m1v", "352x240", 1, kM1Args);
    struct_file_information fi{};
    ASSERT_EQ(Info(pl, one, 1, fi), 1);
    EXPECT_EQ(fi.Width, 352);
    EXPECT_EQ(fi.Height, 240);
    EXPECT_EQ(fi.BitsPerPixel, 24);
    EXPECT_EQ(fi.SizeMem, 253440);
    EXPECT_EQ(fi.TotalPages, 1);
    std::vector<uint8_t> rows;
    EXPECT_EQ(LoadRows(pl, one, 1, rows), 1);
    EXPECT_EQ(rows.size(), 352u * 240 * 3);

    // a depth the plug-in does not write answers before any file is opened
    struct_YORL_Bitmap bm;
    Y_InitBitmap(&bm, 0, 0, 0);
    bm.nBitsPerPixel = 12;
    FLTLOADPARAMS lp{};
    lp.pszFile = "/nonexistent/x.mpg";
    lp.pBitmap = &bm;
    lp.LoadOptions.PageNumber = 1;
    EXPECT_EQ(pl.load(&lp), -27);
    bm.nBitsPerPixel = 24;
    lp.pszFile = nullptr;
    EXPECT_EQ(pl.load(&lp), -13);
    auto save = pl.Entry<int (*)(FLTSAVEPARAMS *)>("fltSave");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save(nullptr), -16);

    // zeros and text hold no sequence header
    const std::string zeros = Dir() + "/zeros.mpg", text = Dir() + "/text.mpg";
    WriteFile(zeros, std::vector<uint8_t>(100000, 0));
    const std::string t = "not a video at all\n";
    WriteFile(text, std::vector<uint8_t>(t.begin(), t.end()));
    EXPECT_EQ(Info(pl, zeros, 1, fi), 0);
    EXPECT_EQ(Info(pl, text, 1, fi), 0);
    EXPECT_EQ(LoadRows(pl, zeros, 1, rows), 0);
}

// Probing a large file that is no video reads no further than the bound.
TEST(MpgPlugin, ProbeOfRandomBytesReadsAtMostTheSearchLimit) {
    flttest::Plugin pl("mpg");
    ASSERT_TRUE(pl.Ok());
    const std::string f = Dir() + "/random.bin";
    // no start code by chance in the part the probe may read
    std::mt19937 rng(200);
    std::vector<uint8_t> head(2 << 20);
    for (uint8_t &b : head) b = static_cast<uint8_t>(rng() % 255 + 1);
    WriteFile(f, head);
    Sh("head -c 199000000 /dev/urandom >> '" + f + "'");
    const YFILE h = Y_RedirectedOpen(f.c_str(), Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
    ASSERT_GE(h, 0);
    struct_file_information fi{};
    FLTINFOPARAMS ip{};
    ip.pszFile = f.c_str();
    ip.hFile = h;
    ip.pFileInfo = &fi;
    EXPECT_EQ(pl.info(&ip), 0);
    const int64_t at = Y_RedirectedSeek(h, 0, 1);
    Y_RedirectedClose(h);
    EXPECT_LE(at, static_cast<int64_t>(yx::mpg::kSearchLimit) + 2048);
    std::remove(f.c_str());
}

// Rows against ffmpeg's conversion to BGR (its accurate bicubic chroma).
TEST(MpgPlugin, RowsNearFfmpegBgr) {
    flttest::Plugin pl("mpg");
    ASSERT_TRUE(pl.Ok());
    struct Case {
        const char *name, *args, *matrix;
    } cases[] = {
        {"m1.m1v", "-c:v mpeg1video -bf 2 -g 12 -f mpeg1video", "bt601"},
        {"m2.m2v", "-c:v mpeg2video -bf 2 -g 12 -f mpeg2video", "bt709"},
        // interlaced chroma is brought up field by field on both sides
        {"m2i.m2v", "-c:v mpeg2video -bf 2 -g 12 -flags +ildct+ilme -f mpeg2video", "bt709:interl=1"},
        {"m2fcc.m2v", "-c:v mpeg2video -bf 2 -g 12 -seq_disp_ext always -colorspace fcc -f mpeg2video", "fcc"},
        {"m2240.m2v", "-c:v mpeg2video -bf 2 -g 12 -seq_disp_ext always -colorspace smpte240m -f mpeg2video",
         "smpte240m"},
        {"m2709.m2v", "-c:v mpeg2video -bf 2 -g 12 -seq_disp_ext always -colorspace bt709 -f mpeg2video", "bt709"},
    };
    for (const Case &c : cases) {
        const std::string f = Stream(c.name, "352x288", 24, c.args);
        const std::string raw = f + ".bgr";
        Ffmpeg("-i '" + f + "' -fps_mode passthrough -vf scale=in_color_matrix=" + c.matrix +
               ":flags=accurate_rnd+full_chroma_int+bicubic -pix_fmt bgr24 -f rawvideo '" + raw + "'");
        const std::vector<uint8_t> want = ReadFile(raw);
        const size_t frame = 352 * 288 * 3;
        ASSERT_EQ(want.size(), 24 * frame) << c.name;
        for (int p : {1, 2, 4, 24}) {
            std::vector<uint8_t> rows;
            ASSERT_EQ(LoadRows(pl, f, p, rows), 1);
            ASSERT_EQ(rows.size(), frame);
            double sum = 0;
            for (size_t i = 0; i < frame; ++i) sum += std::abs(rows[i] - want[(p - 1) * frame + i]);
            EXPECT_LE(sum / frame, 3.0) << c.name << " page " << p;
        }
    }
}

// Damaged streams answer a status or a picture, never a crash.
TEST(MpgPlugin, TruncatedAndFlippedStreams) {
    flttest::Plugin pl("mpg");
    ASSERT_TRUE(pl.Ok());
    const std::string f = Stream("m2i.m2v", "352x288", 24, kM2Args + " -flags +ildct+ilme");
    const std::vector<uint8_t> whole = ReadFile(f);
    // cut in the middle of a picture: its decoded slices are delivered
    const std::string cut = Dir() + "/cut.m2v";
    WriteFile(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 2 / 3)));
    struct_file_information fi{};
    ASSERT_EQ(Info(pl, cut, 1, fi), 1);
    EXPECT_GT(fi.TotalPages, 10);
    EXPECT_LT(fi.TotalPages, 24);
    std::vector<uint8_t> rows;
    for (int p = 1; p <= fi.TotalPages; ++p) EXPECT_EQ(LoadRows(pl, cut, p, rows), 1) << p;

    std::mt19937 rng(68);
    const std::string ps = Stream("m1ps.mpg", "352x288", 24, "-c:v mpeg1video -bf 2 -g 12 -f mpeg");
    const std::vector<uint8_t> wholePs = ReadFile(ps);
    for (int i = 0; i < 24; ++i) {
        std::vector<uint8_t> b = (i & 1) ? wholePs : whole;
        const int flips = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < flips; ++k) b[rng() % b.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
        if (i % 4 == 3) b.resize(rng() % b.size());
        const std::string g = Dir() + "/flip.mpg";
        WriteFile(g, b);
        const int st = Info(pl, g, 3, fi);
        EXPECT_TRUE(st == 1 || st <= 0);
        const int ld = LoadRows(pl, g, 3, rows);
        EXPECT_TRUE(ld == 1 || ld == 0 || ld < 0) << ld;
    }
}

// A file cut before its first frame is whole answers -7, through the plug-in
// and the engine; one cut later shows its first page.
TEST(MpgPlugin, CutBeforeTheFirstWholeFrameIsTooShort) {
    flttest::Plugin pl("mpg");
    ASSERT_TRUE(pl.Ok());
    const std::string files[] = {Stream("m2i.m2v", "352x288", 24, kM2Args + " -flags +ildct+ilme"),
                                 Stream("m1ps.mpg", "352x288", 24, "-c:v mpeg1video -bf 2 -g 12 -f mpeg")};
    for (const std::string &f : files) {
        const std::vector<uint8_t> whole = ReadFile(f);
        std::vector<size_t> pictures;
        for (size_t i = 0; i + 4 <= whole.size() && pictures.size() < 2; ++i)
            if (whole[i] == 0 && whole[i + 1] == 0 && whole[i + 2] == 1 && whole[i + 3] == 0) pictures.push_back(i);
        ASSERT_EQ(pictures.size(), 2u) << f;
        struct Cut {
            size_t at;
            int status;
        } cuts[] = {{pictures[0], YX_ERR_READ},                     // headers only
                    {pictures[0] + 40, YX_ERR_READ},                // the first slices
                    {(pictures[0] + pictures[1]) / 2, YX_ERR_READ}, // half the first picture
                    {pictures[1] - 200, YX_ERR_READ},               // all but its last bytes
                    {pictures[1] + 300, 1}};                        // inside the second
        for (const Cut &c : cuts) {
            SCOPED_TRACE(f + " cut at " + std::to_string(c.at));
            const std::string g = Dir() + "/cutfirst.mpg";
            WriteFile(g, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.at)));
            struct_file_information fi{};
            ASSERT_EQ(Info(pl, g, 1, fi), 1);
            std::vector<uint8_t> rows;
            EXPECT_EQ(LoadRows(pl, g, 1, rows), c.status);
            struct_YORL_Bitmap bm;
            Y_InitBitmap(&bm, 0, 0, 0);
            const int engine = Y_LoadBitmap(g.c_str(), &bm, 24, ORDER_BGR, nullptr, nullptr);
            EXPECT_EQ(engine, c.status);
            if (engine == YX_OK) Y_FreeBitmap(&bm);
        }
    }
}

TEST(MpgPlugin, FourThreadsLoadAsOne) {
    flttest::Plugin pl("mpg");
    ASSERT_TRUE(pl.Ok());
    const std::string files[4] = {
        Stream("m1.m1v", "352x288", 24, kM1Args), Stream("m2.m2v", "352x288", 24, kM2Args),
        Stream("m2i.m2v", "352x288", 24, kM2Args + " -flags +ildct+ilme"),
        Stream("m1ps.mpg", "352x288", 24, "-c:v mpeg1video -bf 2 -g 12 -f mpeg")};
    std::vector<uint8_t> alone[4], together[4];
    for (int i = 0; i < 4; ++i) ASSERT_EQ(LoadRows(pl, files[i], 5 + i, alone[i]), 1);
    std::vector<std::thread> threads;
    int status[4] = {};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { status[i] = LoadRows(pl, files[i], 5 + i, together[i]); });
    for (std::thread &t : threads) t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(status[i], 1);
        EXPECT_EQ(together[i], alone[i]) << files[i];
    }
}

// ---- pages in order, kept streams, streams the plug-in refuses ----------------------------

// A bitmap's rows, top first, without their padding.
std::vector<uint8_t> Pixels(struct_YORL_Bitmap &bm) {
    std::vector<uint8_t> out, row(static_cast<size_t>(bm.nBytesPerLine));
    Y_AccessBitmap(&bm);
    for (int y = 0; y < bm.nHeight; ++y) {
        Y_GetBitmapRow(&bm, row.data(), y, static_cast<uint32_t>(row.size()));
        out.insert(out.end(), row.begin(), row.begin() + 3 * bm.nWidth);
    }
    Y_ReleaseBitmap(&bm);
    return out;
}

// Page p of a file through the engine (status, and the pixels when 1).
int EnginePage(const std::string &f, int page, std::vector<uint8_t> &px) {
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = page;
    struct_YORL_Bitmap bm;
    Y_InitBitmap(&bm, 0, 0, 0);
    const int status = Y_LoadBitmap(f.c_str(), &bm, 24, ORDER_BGR, &lo, nullptr);
    px.clear();
    if (status == YX_OK) {
        px = Pixels(bm);
        Y_FreeBitmap(&bm);
    }
    return status;
}

// Page p of bytes loaded from memory: a decode of its own each time.
std::vector<uint8_t> MemoryPage(const std::vector<uint8_t> &b, int page) {
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = page;
    struct_YORL_Bitmap bm;
    Y_InitBitmap(&bm, 0, 0, 0);
    std::vector<uint8_t> px;
    if (Y_LoadBitmapMemory(b.data(), &bm, 24, ORDER_BGR, static_cast<uint32_t>(b.size()), &lo, nullptr) == YX_OK) {
        px = Pixels(bm);
        Y_FreeBitmap(&bm);
    }
    return px;
}

// Pages asked in order decode on from the last page (in a list, and loads
// one after another); whatever the order, and when the file changes under
// its name, every page is what a decode from the start gives.
TEST(MpgPlugin, PagesInAnyOrderAreThoseOfAFreshDecode) {
    const std::string a = Stream("m2.m2v", "352x288", 24, kM2Args);
    const std::string b = Stream("m2neg.m2v", "352x288", 24, "-vf negate " + kM2Args);
    // the same size, so that a rewrite keeps the file's size
    std::vector<uint8_t> bytesA = ReadFile(a), bytesB = ReadFile(b);
    const size_t size = std::max(bytesA.size(), bytesB.size());
    bytesA.resize(size, 0);
    bytesB.resize(size, 0);
    std::vector<std::vector<uint8_t>> freshA(25), freshB(25);
    for (int p = 1; p <= 24; ++p) {
        freshA[p] = MemoryPage(bytesA, p);
        freshB[p] = MemoryPage(bytesB, p);
        ASSERT_FALSE(freshA[p].empty()) << p;
        ASSERT_NE(freshA[p], freshB[p]) << p;
    }
    const std::string f = Dir() + "/ordered.m2v";
    WriteFile(f, bytesA);

    HBITMAPLIST list = nullptr;
    ASSERT_EQ(Y_LoadBitmapList(f.c_str(), &list, 24, ORDER_BGR, nullptr, nullptr), YX_OK);
    uint32_t n = 0;
    ASSERT_EQ(Y_GetBitmapListCount(list, &n), YX_OK);
    ASSERT_EQ(n, 24u);
    for (uint32_t i = 0; i < n; ++i) {
        struct_YORL_Bitmap bm;
        ASSERT_EQ(Y_GetBitmapListItem(list, i, &bm), YX_OK);
        EXPECT_EQ(Pixels(bm), freshA[i + 1]) << "list page " << i + 1;
    }
    Y_DestroyBitmapList(list);

    std::vector<uint8_t> px;
    for (int p : {1, 2, 3, 4, 5, 9, 9, 10, 24, 24, 2, 13, 7, 8, 23, 1}) {
        ASSERT_EQ(EnginePage(f, p, px), YX_OK) << p;
        EXPECT_EQ(px, freshA[p]) << "page " << p;
    }
    // rewritten at once with other pictures of the same size: the new ones
    ASSERT_EQ(EnginePage(f, 5, px), YX_OK);
    WriteFile(f, bytesB);
    for (int p : {6, 7, 20}) {
        ASSERT_EQ(EnginePage(f, p, px), YX_OK) << p;
        EXPECT_EQ(px, freshB[p]) << "rewritten, page " << p;
    }
    // memory loads of the two in turn keep nothing of each other
    for (int p : {3, 4}) {
        EXPECT_EQ(MemoryPage(bytesA, p), freshA[p]);
        EXPECT_EQ(MemoryPage(bytesB, p), freshB[p]);
    }
    // past the end: the page-range status, and no bitmap
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = 25;
    struct_YORL_Bitmap bm;
    Y_InitBitmap(&bm, 0, 0, 0);
    EXPECT_EQ(Y_LoadBitmap(f.c_str(), &bm, 24, ORDER_BGR, &lo, nullptr), YX_ERR_PAGE_NOT_FOUND);
    EXPECT_EQ(bm.uFlags & BITMAP_ALLOCATED, 0u);
}

// Transport streams (188-byte packets, and 192 with time stamps) answer
// "format known, kind not read" through the plug-in and the engine.
TEST(MpgPlugin, TransportStreamsAreRefusedWithTheirStatus) {
    flttest::Plugin pl("mpg");
    ASSERT_TRUE(pl.Ok());
    const std::string ts = Stream("m2.ts", "352x288", 12, "-c:v mpeg2video -f mpegts");
    const std::string m2ts = Stream("m2.m2ts", "352x288", 12, "-c:v mpeg2video -mpegts_m2ts_mode 1 -f mpegts");
    for (const std::string &f : {ts, m2ts}) {
        struct_file_information fi{};
        EXPECT_EQ(Info(pl, f, 1, fi), -12) << f;
        EXPECT_EQ(Y_FileInfo(f.c_str(), &fi, 0, nullptr), -12) << f;
        std::vector<uint8_t> px;
        EXPECT_EQ(EnginePage(f, 1, px), -12) << f;
    }
}

// A stream cut at a sequence header inside open groups of pictures: every
// picture start code is a page, the leading B pictures (whose forward
// reference went with the cut) answer -7, the rest are ffmpeg's frames.
TEST(MpgPlugin, OpenGopCutLeadingPicturesAnswerAStatus) {
    flttest::Plugin pl("mpg");
    ASSERT_TRUE(pl.Ok());
    const std::string whole = Stream("opengop.m2v", "352x288", 48, "-c:v mpeg2video -bf 3 -g 12 -flags -cgop -f mpeg2video");
    const std::vector<uint8_t> b = ReadFile(whole);
    std::vector<size_t> seq;
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0xB3) seq.push_back(i);
    ASSERT_GE(seq.size(), 2u);
    const std::vector<uint8_t> cut(b.begin() + static_cast<long>(seq[1]), b.end());
    int pictures = 0;
    for (size_t i = 0; i + 4 <= cut.size(); ++i)
        pictures += cut[i] == 0 && cut[i + 1] == 0 && cut[i + 2] == 1 && cut[i + 3] == 0;
    const std::string f = Dir() + "/opengop_cut.m2v";
    WriteFile(f, cut);
    const std::vector<Planes> oracle = OracleFrames(f, 352, 288, "yuv420p");
    ASSERT_EQ(static_cast<int>(oracle.size()), pictures - 3);

    struct_file_information fi{};
    ASSERT_EQ(Info(pl, f, 1, fi), 1);
    EXPECT_EQ(fi.TotalPages, pictures);
    std::vector<uint8_t> rows, px;
    for (int p = 1; p <= 3; ++p) {
        EXPECT_EQ(LoadRows(pl, f, p, rows), YX_ERR_READ) << p;
        EXPECT_EQ(EnginePage(f, p, px), YX_ERR_READ) << p;
    }
    for (int p = 4; p <= pictures; ++p) {
        Planes got;
        ASSERT_EQ(DecodedPlanes(f, p, got), 1);
        for (int k = 0; k < 3; ++k) EXPECT_GE(Compare(got.p[k], oracle[p - 4].p[k]).psnr, 60.0) << p;
    }
    EXPECT_EQ(EnginePage(f, 4, px), YX_OK);
    // a list from the first page stops at it; from the fourth it holds the rest
    HBITMAPLIST list = nullptr;
    EXPECT_EQ(Y_LoadBitmapList(f.c_str(), &list, 24, ORDER_BGR, nullptr, nullptr), YX_ERR_READ);
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = 4;
    ASSERT_EQ(Y_LoadBitmapList(f.c_str(), &list, 24, ORDER_BGR, &lo, nullptr), YX_OK);
    uint32_t n = 0;
    Y_GetBitmapListCount(list, &n);
    EXPECT_EQ(static_cast<int>(n), pictures - 3);
    Y_DestroyBitmapList(list);
}

// The first sequence header may lie up to the search limit (1 MiB) into the
// file, as ffmpeg finds it; beyond it the file is not taken.
TEST(MpgPlugin, FirstSequenceHeaderUpToTheSearchLimit) {
    flttest::Plugin pl("mpg");
    ASSERT_TRUE(pl.Ok());
    const std::string m2 = Stream("m2.m2v", "352x288", 24, kM2Args);
    const std::vector<uint8_t> video = ReadFile(m2);
    std::mt19937 rng(320);
    for (const size_t lead : {size_t{320} << 10, (size_t{1} << 20) + (size_t{64} << 10)}) {
        SCOPED_TRACE(lead);
        // bytes without a start code (as the tail of a cut stream's slices) ahead of the video
        std::vector<uint8_t> b(lead);
        for (uint8_t &v : b) v = static_cast<uint8_t>(rng() % 255 + 1);
        b.insert(b.end(), video.begin(), video.end());
        const std::string f = Dir() + "/lead.m2v";
        WriteFile(f, b);
        struct_file_information fi{};
        if (lead > yx::mpg::kSearchLimit) {
            EXPECT_EQ(Info(pl, f, 1, fi), 0);
            continue;
        }
        ASSERT_EQ(Info(pl, f, 1, fi), 1);
        EXPECT_EQ(fi.TotalPages, 24);
        EXPECT_EQ(Probe(f, "stream=nb_read_frames -count_frames").rfind("24", 0), 0u); // ffmpeg finds 24 too
        std::vector<uint8_t> px, direct;
        for (int p : {1, 2, 24}) {
            ASSERT_EQ(EnginePage(f, p, px), YX_OK);
            ASSERT_EQ(EnginePage(m2, p, direct), YX_OK);
            EXPECT_EQ(px, direct) << p;
        }
    }
}

} // namespace

// ---- the code tables ----------------------------------------------------------------------

namespace {

// Each table is prefix-free and leaves free exactly the code space the
// standards leave free (sign bits counted with their codes).
TEST(MpgTables, PrefixFreeWithTheStandardsCodeSpace) {
    using namespace yx::mpg;
    struct Expect {
        VlcId id;
        int count;
        double unused; // share of the code space no code starts
    } cases[] = {
        {kVlcMbAddrInc, 35, 22.0 / 2048}, {kVlcMbTypeI, 2, 1.0 / 4},  {kVlcMbTypeP, 7, 1.0 / 64},
        {kVlcMbTypeB, 11, 1.0 / 64},      {kVlcCbp, 64, 1.0 / 512},   {kVlcMotion, 17, 12.0 / 1024},
        {kVlcDmv, 3, 0},                  {kVlcDcLuma, 12, 0},        {kVlcDcChroma, 12, 0},
        {kVlcDctB14, 113, 1.0 / 4096},
    };
    for (const Expect &e : cases) {
        const VlcTable &t = Vlc(e.id);
        EXPECT_EQ(t.count, e.count) << e.id;
        double used = 0;
        for (int i = 0; i < t.count; ++i) {
            const std::string a = t.codes[i].bits;
            used += std::ldexp(1.0, -static_cast<int>(a.size()));
            for (int j = 0; j < t.count; ++j)
                if (i != j) EXPECT_NE(std::string(t.codes[j].bits).rfind(a, 0), 0u) << e.id << ": " << a << " starts " << t.codes[j].bits;
        }
        EXPECT_DOUBLE_EQ(1.0 - used, e.unused) << e.id;
    }
    // B-15 shares the long codes of B-14 and replaces the short ones
    const VlcTable &b15 = Vlc(kVlcDctB15);
    EXPECT_EQ(b15.count, 113);
    for (int i = 0; i < b15.count; ++i)
        for (int j = 0; j < b15.count; ++j)
            if (i != j) EXPECT_NE(std::string(b15.codes[j].bits).rfind(b15.codes[i].bits, 0), 0u) << b15.codes[i].bits;
    // the lookups find every code, whatever bits follow it
    for (int id = 0; id < kVlcCount; ++id) {
        const VlcTable &t = Vlc(static_cast<VlcId>(id));
        for (int i = 0; i < t.count; ++i) {
            const std::string a = t.codes[i].bits;
            uint32_t code = 0;
            for (char c : a) code = code << 1 | (c == '1');
            for (uint32_t tail : {0u, ~0u, 0x5A5A5A5Au}) {
                const uint32_t window = code << (32 - a.size()) | (tail >> a.size());
                const VlcEntry &e = Lookup(static_cast<VlcId>(id)).Find(window);
                EXPECT_EQ(e.len, a.size()) << id << ": " << a;
                EXPECT_EQ(e.value, t.codes[i].value) << id << ": " << a;
            }
        }
    }
    // every run and level of B-14 is in B-15 too
    for (int i = 0; i < Vlc(kVlcDctB14).count; ++i) {
        bool found = false;
        for (int j = 0; j < b15.count; ++j) found |= b15.codes[j].value == Vlc(kVlcDctB14).codes[i].value;
        EXPECT_TRUE(found) << Vlc(kVlcDctB14).codes[i].bits;
    }
}

} // namespace
