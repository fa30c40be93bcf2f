// yxmpegenc: writes an MPEG-1 or MPEG-2 video stream from frames that the
// file engine loads (PNM or any format it reads), through the encoder exports
// of the MPEG plug-in.
//
//   yxmpegenc [options] -o out.m1v|out.m2v frame...
//   -1 | -2        MPEG-1 or MPEG-2 (default: by the output's extension)
//   -N n           frames per group of pictures     -b bits   bit rate
//   -r code        frame_rate_code                  -c 1|2|3  chroma format
//   -f             field pictures                   -S s -T t frame-rate scales
//   -p n -l n      profile and level identifiers (4:2:2 wants -p 1, the High profile)
//   -u text        user data                        -q        no progress line
#include <yx/yxfile.h>
#include <yx/yxmpeg.h>
#include <yx/yxplugin.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The encoder's exports, looked up by name in main. main calls them in the order setParams,
// initialize, initBits, putSeq, and goes on only while each returns 1. freeParams follows once
// setParams has succeeded, whether or not the later steps did.
struct Api {
    int (*setParams)(_MPEGENCODER *, struct_YORL_Bitmap *, _MPEGENCODEOPTION *, int);
    int (*initialize)(_MPEGENCODER *);
    int (*initBits)(const char *, _MPEGENCODER *);
    int (*putSeq)(_MPEGENCODER *, _MPEGENCODEOPTION *, MPEGFRAMECALLBACK, void *);
    void (*freeParams)(_MPEGENCODER *);
};

// The plug-in beside this program (the build and the installation keep them together).
void *OpenPlugin() {
    char self[4096];
    // readlink writes no terminating zero, so one byte is held back for the one stored at self[n].
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        std::string dir(self);
        // Keeps the path up to and including its last slash: "/opt/bin/yxmpegenc" becomes
        // "/opt/bin/", to which the relative names below are appended.
        dir.resize(dir.rfind('/') + 1);
        for (const char *rel : {"yxfmpg.so", "../lib/yxfmpg.so"})
            if (void *h = dlopen((dir + rel).c_str(), RTLD_NOW)) return h;
    }
    // A name without a slash makes dlopen search the system's library path. This is the last
    // attempt, so the dlerror text main prints is about this one and not about the two paths
    // above.
    return dlopen("yxfmpg.so", RTLD_NOW);
}

// Passed as the user pointer to both LoadFrame and Progress, so it must live until putSeq has
// returned.
struct Frames {
    std::vector<std::string> files;
    bool quiet;
};

// Answers two kinds of request from putSeq: with a null bitmap it only reports the number of
// frames, otherwise it loads frame nFrame, counted from 0, into bm. The result is 1 on success,
// else the loader's own status.
int LoadFrame(struct_YORL_Bitmap *bm, int nFrame, void *user, int *pCount) {
    auto *f = static_cast<Frames *>(user);
    if (!bm) {
        *pCount = static_cast<int>(f->files.size());
        return 1;
    }
    if (nFrame < 0 || nFrame >= static_cast<int>(f->files.size())) return -13;
    // The same depth, channel order and flags as the sample load in main, so every frame arrives
    // in the form setParams was shown.
    const int r = Y_LoadFile(f->files[static_cast<size_t>(nFrame)].c_str(), bm, 24, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr,
                             nullptr, nullptr);
    // The file is named here because main, which sees only the status putSeq returns, cannot tell
    // which frame failed.
    if (r != 1) std::fprintf(stderr, "yxmpegenc: cannot load %s (%d)\n", f->files[static_cast<size_t>(nFrame)].c_str(), r);
    return r;
}

// The carriage return rewrites the percentage in place, and main ends the line after putSeq.
int Progress(int nPercent, void *user) {
    if (!static_cast<Frames *>(user)->quiet) std::fprintf(stderr, "\r%3d%%", nPercent);
    return 1;
}

// The stream the options describe, for the messages below.
struct Wanted {
    bool mpeg1;
    int width, height;
    // A reference, not a copy: Explain reads the options as they stand when a step fails, and the
    // option block must outlive this struct.
    const _MPEGENCODEOPTION &opt;
};

// Codes index the table directly, so entry 0 is only a filler: 3 gives "25", and anything outside
// 1 to 8 gives "?".
const char *RateText(int code) {
    static const char *const kRates[9] = {"", "23.976", "24", "25", "29.97", "30", "50", "59.94", "60"};
    return code >= 1 && code <= 8 ? kRates[code] : "?";
}

// What a status of the encoder's checks means for these options, and which
// option mends it.
std::string Explain(int status, const Wanted &w) {
    const _MPEGENCODEOPTION &o = w.opt;
    // An option that was not given is still -1, so the messages use the defaults instead: level 8
    // (Main), profile 4 (Main) and, below, rate code 5 (30 frames a second).
    const int level = o.nLevel < 0 ? 8 : o.nLevel, profile = o.nProfile < 0 ? 4 : o.nProfile;
    const int rate = o.nFrameRateCode < 0 ? 5 : o.nFrameRateCode;
    // Turns the level identifier into an index shared by the four tables below: -l 6 gives 1,
    // hence High-1440, 1440 x 1152. An unknown level gives -1, which has to be tested before any
    // table is read.
    const int li = level == 4 ? 0 : level == 6 ? 1 : level == 8 ? 2 : level == 10 ? 3 : -1;
    static const char *const kLevel[4] = {"High", "High-1440", "Main", "Low"};
    static const int kWidth[4] = {1920, 1440, 720, 352}, kHeight[4] = {1152, 1152, 576, 288};
    // Luminance samples a second, width x height x frame rate: 720 x 576 at 25 makes exactly the
    // 10368000 of Main level.
    static const long kSamples[4] = {62668800, 47001600, 10368000, 3041280};
    static const long kBits[4] = {80000000, 60000000, 15000000, 4000000};
    const std::string at = li >= 0 ? std::string(kLevel[li]) + " level" : "this level";
    const std::string size = std::to_string(w.width) + " x " + std::to_string(w.height);
    // The next level up from the current one. High has none above it and an unknown level has no
    // place in the order, so both get the advice to shrink the picture.
    const std::string higher = level == 10   ? "-l 8 (Main level)"
                               : level == 8  ? "-l 6 (High-1440 level)"
                               : level == 6  ? "-l 4 (High level)"
                                             : "a smaller picture";
    switch (status) {
    case -13:
        return "-r takes a frame_rate_code of 1 to 8 (1 23.976, 2 24, 3 25, 4 29.97, 5 30, 6 50, 7 59.94, 8 60 "
               "frames a second)";
    case -578:
        return "the group of pictures (-N " + std::to_string(o.nN) +
               ") must be a positive multiple of 3, the distance between reference frames: give -N 12 or -N 15";
    case -360:
    case -361: {
        // Width and height share one explanation, tried from the most specific cause down: the
        // MPEG-1 limit, then the level's limit, then divisibility. A picture 1280 wide at Main
        // level exceeds 720 and is told to use -l 6.
        const bool wide = status == -360;
        if (w.mpeg1) return std::string("MPEG-1 holds pictures below 4096 pixels ") + (wide ? "wide" : "high") + ": give -2";
        if (li >= 0 && (wide ? w.width > kWidth[li] : w.height > kHeight[li]))
            return size + " is " + (wide ? "wider" : "higher") + " than " + at + " takes (" +
                   std::to_string(kWidth[li]) + " x " + std::to_string(kHeight[li]) + "): give " + higher;
        return size + std::string(" cannot be coded: the ") + (wide ? "width" : "height") +
               " must be even (a multiple of 4 with -f), and not a multiple of 4096";
    }
    case -363:
        if (w.mpeg1) return "the bit rate (-b) must be above 0 and at most 104857200 bits a second";
        // Without -b the message shows 5000000, since the stored -1 would mean nothing to the
        // user.
        return "the bit rate (-b " + std::to_string(o.nBitRate < 0 ? 5000000 : o.nBitRate) + ") is more than " + at +
               " takes" + (li >= 0 ? " (" + std::to_string(kBits[li]) + " bits a second)" : std::string()) +
               ": give a lower -b, or " + higher;
    case -364:
        return "the stream's buffer is larger than " + at + " takes: give -l 8 (Main level)";
    case -365:
        // 4:4:4 is handled first because no choice of profile helps it, while 4:2:2 only needs -p
        // 1.
        if (o.nChromaFormat == 3) return "no profile holds 4:4:4 (-c 3): give -c 1 (4:2:0) or -c 2 with -p 1";
        return "4:2:2 (-c 2) needs the High profile: give -p 1, or -c 1 (4:2:0)";
    case -373:
        return "the motion vectors of this encoder are longer than " + at + " takes: give " + higher;
    case -375:
        return "-p takes 1 (High), 4 (Main) or 5 (Simple); 8 to 15 leave the profile and level unchecked";
    case -376:
        return "-l takes 4 (High), 6 (High-1440), 8 (Main) or 10 (Low)";
    case -377:
        return "the scalable profiles (-p 2 and -p 3) are not written: give -p 4 (Main) or -p 1 (High)";
    case -378:
        return "profile " + std::to_string(profile) + " has no level " + std::to_string(level) +
               ": Main (-p 4) takes every level, High (-p 1) High, High-1440 and Main, Simple (-p 5) Main";
    case -379:
        return "the Simple profile (-p 5) allows no B pictures, which this encoder always writes: give -p 4";
    case -381:
        // Codes above 5 are 50 frames a second and more; there the rate itself is named as the
        // cause, not the picture size.
        if (rate > 5)
            return std::string(RateText(rate)) + " frames a second (-r " + std::to_string(rate) + ") is more than " +
                   at + " takes: give -r 3 (25) or -r 5 (30), or -l 6 (High-1440 level)";
        // At the lower rates size and rate count together: 720 x 576 with no -r runs at 30 and
        // needs 12441600 samples a second, over Main level's 10368000, while -r 3 just fits.
        return size + " at " + RateText(rate) + " frames a second" +
               (o.nFrameRateCode < 0 ? " (the default, -r 5)" : "") + " is more than " + at + " takes" +
               (li >= 0 ? " (" + std::to_string(kSamples[li]) + " samples a second)" : std::string()) +
               ": give -r 3 for 25 frames a second (-r 1 or -r 2 for film), or " + higher;
    case -14:
        return "the output cannot be created (folder missing, or no permission)";
    case -1:
        return "not enough memory";
    case -5:
        return "the output could not be written in full (disk full?); the file that was there is kept";
    default:
        if (status <= -360 && status >= -381) return "a parameter of the stream is out of range";
        return "";
    }
}

// Returns the exit status 2, so that main can write "return Usage()". For --help main passes
// stdout and returns 0 itself.
int Usage(FILE *out = stderr) {
    std::fprintf(out, "usage: yxmpegenc [-1|-2] [-N n] [-b bits] [-r code] [-c chroma] [-p profile] [-l level] [-f] "
                         "[-S s] [-T t] [-u text] [-q] -o out.m1v|out.m2v frame...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    _MPEGENCODEOPTION opt;
    std::memset(&opt, 0xFF, sizeof opt); // every number -1
    // The fill above also put 0xFF in the text buffer, so it needs a terminator to count as empty
    // when -u is absent.
    opt.szUserData[0] = 0;
    int format = 0, scaleS = 1, scaleT = 1;
    std::string out;
    Frames frames{{}, false};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps i past the value, so that the loop does not take it for an option or a frame; null
        // when the command line ends first.
        auto next = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
        // Base 0 lets strtol read the prefixes of C: 0x10 is 16 and 010 is 8.
        auto number = [&](int32_t *p) {
            const char *v = next();
            if (!v) return false;
            *p = static_cast<int32_t>(std::strtol(v, nullptr, 0));
            return true;
        };
        bool ok = true;
        if (a == "--help") {
            Usage(stdout);
            return 0;
        }
        if (a == "-1") format = FILE_MPEG1;
        else if (a == "-2") format = FILE_MPEG2;
        else if (a == "-N") ok = number(&opt.nN);
        else if (a == "-b") ok = number(&opt.nBitRate);
        else if (a == "-r") ok = number(&opt.nFrameRateCode);
        else if (a == "-c") ok = number(&opt.nChromaFormat);
        else if (a == "-p") ok = number(&opt.nProfile);
        else if (a == "-l") ok = number(&opt.nLevel);
        else if (a == "-f") opt.nFieldPictures = 1;
        else if (a == "-S") ok = number(&scaleS);
        else if (a == "-T") ok = number(&scaleT);
        else if (a == "-q") frames.quiet = true;
        else if (a == "-u") {
            const char *v = next();
            ok = v != nullptr;
            // Text longer than the buffer is cut to fit and still terminated.
            if (ok) std::snprintf(opt.szUserData, sizeof opt.szUserData, "%s", v);
        } else if (a == "-o") {
            const char *v = next();
            ok = v != nullptr;
            if (ok) out = v;
        } else if (!a.empty() && a[0] == '-') ok = false;
        else frames.files.push_back(a);
        // Both an option lacking its value and an unknown word beginning with a dash end up here.
        if (!ok) return Usage();
    }
    if (out.empty() || frames.files.empty()) return Usage();
    // The length test keeps size() - 4 from wrapping below zero. The comparison is case-sensitive:
    // "clip.m1v" selects MPEG-1, "clip.M1V" MPEG-2.
    if (!format) format = out.size() > 4 && out.compare(out.size() - 4, 4, ".m1v") == 0 ? FILE_MPEG1 : FILE_MPEG2;

    void *lib = OpenPlugin();
    if (!lib) {
        std::fprintf(stderr, "yxmpegenc: cannot load yxfmpg.so: %s\n", dlerror());
        return 1;
    }
    Api api;
    api.setParams = reinterpret_cast<decltype(api.setParams)>(dlsym(lib, "Y_EncodeSetParams"));
    api.initialize = reinterpret_cast<decltype(api.initialize)>(dlsym(lib, "Y_InitializeEncoder"));
    api.initBits = reinterpret_cast<decltype(api.initBits)>(dlsym(lib, "Y_InitBits"));
    api.putSeq = reinterpret_cast<decltype(api.putSeq)>(dlsym(lib, "Y_PutSeq"));
    api.freeParams = reinterpret_cast<decltype(api.freeParams)>(dlsym(lib, "Y_FreeEncodeParams"));
    if (!api.setParams || !api.initialize || !api.initBits || !api.putSeq || !api.freeParams) {
        std::fprintf(stderr, "yxmpegenc: yxfmpg.so lacks the encoder\n");
        return 1;
    }

    // the first frame gives the sizes
    struct_YORL_Bitmap sample;
    std::memset(&sample, 0, sizeof sample);
    // Loaded only to give setParams and the messages the picture's dimensions; the frames to
    // encode come through LoadFrame.
    int status = Y_LoadFile(frames.files[0].c_str(), &sample, 24, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr, nullptr, nullptr);
    if (status != 1) {
        std::fprintf(stderr, "yxmpegenc: cannot load %s (%d)\n", frames.files[0].c_str(), status);
        return 1;
    }
    _MPEGENCODER enc;
    std::memset(&enc, 0, sizeof enc);
    // Takes the width and height now, because the sample is freed before Explain can need them.
    const Wanted wanted{format == FILE_MPEG1, sample.nWidth, sample.nHeight, opt};
    status = api.setParams(&enc, &sample, &opt, format);
    // Released ahead of the status test, so that the failing path frees it too.
    Y_FreeBitmap(&sample);
    if (status != 1) {
        const std::string why = Explain(status, wanted);
        std::fprintf(stderr, "yxmpegenc: %s (%d)\n", why.empty() ? "the stream's parameters are refused" : why.c_str(),
                     status);
        return 1;
    }
    status = api.initialize(&enc);
    // Each step runs only if the one before returned 1, so status keeps the first failure for the
    // report at the end.
    if (status == 1) status = api.initBits(out.c_str(), &enc);
    if (status == 1) {
        // The scales are fields of the encoder, not of the options, so they are set directly,
        // after the setup steps and before putSeq.
        enc.nScaleStream = scaleS;
        enc.nScaleSource = scaleT;
        Y_SetStatusCallBack(Progress, &frames);
        status = api.putSeq(&enc, &opt, LoadFrame, &frames);
        // Unregistered at once, so that no pointer to the local frames stays behind.
        Y_SetStatusCallBack(nullptr, nullptr);
        if (!frames.quiet) std::fprintf(stderr, "\n");
    }
    api.freeParams(&enc);
    if (status != 1) {
        const std::string why = Explain(status, wanted);
        // Only a failure to create the output is reported with its path.
        if (status == -14) std::fprintf(stderr, "yxmpegenc: %s: %s (%d)\n", out.c_str(), why.c_str(), status);
        else if (!why.empty()) std::fprintf(stderr, "yxmpegenc: encoding failed: %s (%d)\n", why.c_str(), status);
        else std::fprintf(stderr, "yxmpegenc: encoding failed (%d); the file that was there is kept\n", status);
        return 1;
    }
    return 0;
}
