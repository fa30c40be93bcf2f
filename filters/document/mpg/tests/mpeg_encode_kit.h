// What the MPEG encoder's test programs share: ffmpeg's test frames, a frame
// source, one encode with its reconstructed frames, and the peers' readings.
#pragma once

#include "flt_test_util.h"
#include "mpeg_encode.h"
#include "mpg_decoder.h"

#include <yx/yxmpeg.h>
#include <yx/yxplugin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace mpegtest {

using namespace flttest;
namespace enc = yx::mpg::enc;

inline const std::string &Dir() {
    // The folder is made on the first call and shared by the whole test program, so an output name
    // used twice replaces the earlier file.
    static const std::string d = TempDir("mpgenc");
    return d;
}

// A prefix for shell commands that points the home, cache and temporary folders of the tools into
// the test folder. The space at the end is needed because callers append the command directly.
inline std::string Env() {
    const std::string &d = Dir();
    return "HOME='" + d + "' XDG_CONFIG_HOME='" + d + "' XDG_CACHE_HOME='" + d + "' TMPDIR='" + d + "' ";
}

// What a command prints (stdout and stderr).
inline std::string Shell(const std::string &cmd) {
    std::string out;
    FILE *p = popen((Env() + cmd + " 2>&1").c_str(), "r");
    if (!p) return "popen failed";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    // The exit status joins the text, so a test that expects an empty string also demands success.
    // The number is the raw one from pclose: on Linux a command that exits with 1 shows as 256.
    if (rc != 0) out += "\n(exit " + std::to_string(rc) + ")";
    return out;
}

// One source frame: rows of blue, green, red, top first.
struct Frame {
    int w = 0, h = 0;
    // w * h * 3 bytes with no padding between rows, which the row arithmetic in SourceFrame relies
    // on.
    std::vector<uint8_t> bgr;
};

// testsrc2 frames at this size, made by ffmpeg once per size and count.
inline std::vector<Frame> TestFrames(int w, int h, int n) {
    static std::map<std::string, std::vector<Frame>> cache;
    // The key also names the raw file, for example 352x288_10, so sizes and counts do not
    // overwrite one another.
    const std::string key = std::to_string(w) + "x" + std::to_string(h) + "_" + std::to_string(n);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const std::string raw = Dir() + "/src_" + key + ".rgb";
    Sh(Env() + "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=" + std::to_string(w) + "x" +
       std::to_string(h) + ":r=25 -frames:v " + std::to_string(n) + " -f rawvideo -pix_fmt bgr24 '" + raw + "'");
    const std::vector<uint8_t> b = ReadFile(raw);
    std::vector<Frame> out;
    const size_t size = static_cast<size_t>(w) * h * 3;
    // A short file yields fewer frames instead of a read past its end. At 352 x 288 a frame takes
    // 304,128 bytes.
    for (int i = 0; i < n && (i + 1) * size <= b.size(); ++i)
        out.push_back(Frame{w, h, std::vector<uint8_t>(b.begin() + i * size, b.begin() + (i + 1) * size)});
    cache[key] = out;
    return out;
}

inline Frame Flat(int w, int h, uint8_t b, uint8_t g, uint8_t r) {
    Frame f{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
    for (size_t i = 0; i < f.bgr.size(); i += 3) f.bgr[i] = b, f.bgr[i + 1] = g, f.bgr[i + 2] = r;
    return f;
}

// The frame source of a test: bitmaps made from frames, bottom-up as the
// kernel's default so that the encoder turns them.
struct Source {
    explicit Source(std::vector<Frame> f) : frames(std::move(f)) {}
    std::vector<Frame> frames;
    int answerAtCount = 1; // the first call's answer
    int stopAt = -1;       // source frame whose call answers 0
    int failAt = -1;       // source frame that cannot be had (-7)
    int bpp = 24;
    int shrink = 0; // bitmap this much narrower than the frames
    // Frame numbers in the order the encoder asked for them, which is coding order; a frame that
    // stops or fails is listed too.
    std::vector<int> asked;
};

// The encoder's frame callback. A call without a bitmap asks for the number of frames, later calls
// ask for one frame each. YX_OK hands over a bitmap, 0 ends the sequence, and another value is an
// error.
inline int SourceFrame(struct_YORL_Bitmap *bm, int nFrame, void *user, int *pCount) {
    auto *s = static_cast<Source *>(user);
    if (!bm) {
        *pCount = static_cast<int>(s->frames.size());
        return s->answerAtCount;
    }
    // Noted before the stop and failure checks so that tests can count the refused request as
    // well.
    s->asked.push_back(nFrame);
    if (nFrame == s->stopAt) return 0;
    if (nFrame == s->failAt) return YX_ERR_READ;
    const Frame &f = s->frames.at(static_cast<size_t>(nFrame));
    // With shrink set, the row copy below takes the first w * 3 bytes of a row but still steps
    // through the source by the full f.w * 3.
    const int w = f.w - s->shrink;
    int r = Y_CreateBitmap(bm, ALLOC_MAPPED, w, f.h, s->bpp, ORDER_BGR, nullptr, BOTTOM_LEFT, nullptr, 0);
    if (r != YX_OK) return r;
    // Other depths are there to be refused by the encoder, so their samples are left unset.
    if (s->bpp != 24) return YX_OK;
    Y_AccessBitmap(bm);
    // rows count from the bottom in this view perspective
    for (int y = 0; y < f.h; ++y)
        Y_PutBitmapRow(bm, f.bgr.data() + static_cast<size_t>(f.h - 1 - y) * f.w * 3, y, static_cast<uint32_t>(w * 3));
    Y_ReleaseBitmap(bm);
    return YX_OK;
}

inline _MPEGENCODEOPTION Defaults() {
    _MPEGENCODEOPTION o;
    // Filling with 0xFF makes each int option -1, which asks the encoder for its default. The user
    // data is text and would have no terminator after this, so it is emptied separately.
    std::memset(&o, 0xFF, sizeof o);
    o.szUserData[0] = 0;
    return o;
}

// Reconstructed frames by display number: planes at the coded sizes.
struct Planes {
    int w = 0, h = 0, cw = 0, ch = 0;
    // Plane 0 is luminance with w * h samples, planes 1 and 2 are chrominance with cw * ch
    // samples, all without row padding.
    std::vector<uint8_t> p[3];
};

// Both the settings and the result of Encode: a caller may set keepSource and inspect, pass the
// struct in and get it back filled. The maps are keyed by display number although frames arrive in
// coding order.
struct Encoded {
    int status = 0;
    std::string file;
    std::map<int, Planes> recon;
    std::map<int, Planes> source;
    bool keepSource = false;
    std::function<void(const _MPEGENCODER *, int)> inspect; // after each frame
    // A plain copy, so its numbers stay valid but its pointers must not be followed once Encode
    // has returned.
    _MPEGENCODER rec{}; // the record after Y_PutSeq, before Y_FreeEncodeParams
};

// Runs the encoder's steps in their required order and stops at the first status that is not
// YX_OK, which becomes the result. Y_FreeEncodeParams runs in either case. The maps of a passed-in
// r are not cleared; frames with the same display number are replaced.
inline Encoded Encode(const std::string &name, int format, const _MPEGENCODEOPTION &opt, Source &src, int S = 1, int T = 1,
               Encoded r = {}) {
    r.file = Dir() + "/" + name;
    _MPEGENCODER e;
    std::memset(&e, 0, sizeof e);
    _MPEGENCODEOPTION o = opt;
    struct_YORL_Bitmap sample;
    // The sample bitmap only tells the size of the stream, taken from the first frame.
    Y_InitBitmap(&sample, src.frames.at(0).w, src.frames.at(0).h, 24);
    r.status = Y_EncodeSetParams(&e, &sample, &o, format);
    if (r.status == YX_OK) r.status = Y_InitializeEncoder(&e);
    if (r.status == YX_OK) r.status = Y_InitBits(r.file.c_str(), &e);
    if (r.status == YX_OK) {
        // The stream gets S frames for T source frames, so 2 and 1 show each source frame twice.
        e.nScaleStream = S;
        e.nScaleSource = T;
        // The hook is a plain function pointer, so the lambda captures nothing and reaches the
        // result through the user pointer.
        enc::SetReconstructionHook(
            [](void *user, const _MPEGENCODER *pe, int nDisplay, uint8_t *const planes[3], uint8_t *const source[3]) {
                Encoded &r = *static_cast<Encoded *>(user);
                Planes &p = r.recon[nDisplay];
                p.w = pe->nCodedWidth;
                p.h = pe->nCodedHeight;
                p.cw = pe->nChromaWidth;
                p.ch = pe->nChromaHeight;
                for (int c = 0; c < 3; ++c)
                    p.p[c].assign(planes[c], planes[c] + static_cast<size_t>(c ? p.cw * p.ch : p.w * p.h));
                if (r.keepSource) {
                    Planes &q = r.source[nDisplay];
                    // Takes over the sizes; the samples copied along are replaced just below.
                    q = p;
                    for (int c = 0; c < 3; ++c)
                        q.p[c].assign(source[c], source[c] + static_cast<size_t>(c ? p.cw * p.ch : p.w * p.h));
                }
                // Called last, so that the callback runs when this frame's planes are already
                // stored.
                if (r.inspect) r.inspect(pe, nDisplay);
            },
            &r);
        r.status = Y_PutSeq(&e, &o, SourceFrame, &src);
        // The hook outlives this call while r does not, so it has to be removed before returning.
        enc::SetReconstructionHook(nullptr, nullptr);
    }
    r.rec = e;
    Y_FreeEncodeParams(&e);
    return r;
}

// Our decoder's frame store of display frame n (0 first), at the coded size.
inline bool Decoded(const std::string &file, int n, Planes &out) {
    // The decoder counts pages from 1, display frames here start at 0.
    return yx::mpg::DecodeFilePage(file.c_str(), n + 1, [&](const yx::mpg::FrameView &v) {
               out.w = v.codedWidth;
               out.h = v.codedHeight;
               out.cw = v.chromaWidth;
               out.ch = v.chromaHeight;
               for (int c = 0; c < 3; ++c)
                   out.p[c].assign(v.plane[c], v.plane[c] + static_cast<size_t>(c ? out.cw * out.ch : out.w * out.h));
           }) == YX_OK;
}

// ffmpeg's frames of a file as planes of the display size.
inline std::vector<Planes> FfmpegFrames(const std::string &file, int w, int h, int chroma) {
    const char *fmt = chroma == 1 ? "yuv420p" : chroma == 2 ? "yuv422p" : "yuv444p";
    const std::string raw = file + ".yuv";
    Sh(Env() + "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + file +
       "' -fps_mode passthrough -f rawvideo -pix_fmt " + fmt + " '" + raw + "'");
    const std::vector<uint8_t> b = ReadFile(raw);
    const int cw = chroma == 3 ? w : w / 2, ch = chroma == 1 ? h / 2 : h;
    // One frame in bytes: 200 x 120 at 4:2:0 gives 24,000 + 2 * 6,000 = 36,000.
    const size_t size = static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch;
    std::vector<Planes> out;
    // An incomplete frame at the end is dropped, which the callers notice by the count.
    for (size_t at = 0; at + size <= b.size(); at += size) {
        Planes p;
        p.w = w, p.h = h, p.cw = cw, p.ch = ch;
        p.p[0].assign(b.begin() + at, b.begin() + at + static_cast<size_t>(w) * h);
        p.p[1].assign(b.begin() + at + static_cast<size_t>(w) * h, b.begin() + at + static_cast<size_t>(w) * h + cw * ch);
        p.p[2].assign(b.begin() + at + static_cast<size_t>(w) * h + cw * ch, b.begin() + at + size);
        out.push_back(p);
    }
    return out;
}

// PSNR of the display area of two frames (stride of each given).
inline double Psnr(const uint8_t *a, int astride, const uint8_t *b, int bstride, int w, int h) {
    double se = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = static_cast<double>(a[y * astride + x]) - b[y * bstride + x];
            se += d * d;
        }
    // Equal frames would divide by zero; 99 stands for them and passes any threshold used here.
    if (se == 0) return 99;
    // If each sample is off by one, se is w * h and the result is about 48.1 dB. Reaching 60 dB
    // takes a mean squared error of at most 0.065, about one sample in 15 off by one.
    return 10 * std::log10(255.0 * 255.0 * w * h / se);
}

// Three readers have to accept the file: ffmpeg without a message or an error status, mpeg2dec
// with the expected count in its report, and ffprobe with the same count of decoded frames.
inline void ExpectDecodesSilently(const std::string &file, int frames) {
    EXPECT_EQ(Shell("ffmpeg -nostdin -v error -i '" + file + "' -f null -"), "") << file;
    const std::string md5 = Shell("mpeg2dec -o md5 '" + file + "'");
    EXPECT_NE(md5.find(std::to_string(frames) + " frames decoded"), std::string::npos) << md5;
    const std::string probe = Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                  "stream=nb_read_frames -of csv=p=0 '" + file + "'");
    EXPECT_EQ(std::atoi(probe.c_str()), frames) << probe;
}

} // namespace mpegtest
