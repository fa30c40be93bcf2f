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
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        std::string dir(self);
        dir.resize(dir.rfind('/') + 1);
        for (const char *rel : {"yxfmpg.so", "../lib/yxfmpg.so"})
            if (void *h = dlopen((dir + rel).c_str(), RTLD_NOW)) return h;
    }
    return dlopen("yxfmpg.so", RTLD_NOW);
}

struct Frames {
    std::vector<std::string> files;
    bool quiet;
};

int LoadFrame(struct_YORL_Bitmap *bm, int nFrame, void *user, int *pCount) {
    auto *f = static_cast<Frames *>(user);
    if (!bm) {
        *pCount = static_cast<int>(f->files.size());
        return 1;
    }
    if (nFrame < 0 || nFrame >= static_cast<int>(f->files.size())) return -13;
    const int r = Y_LoadFile(f->files[static_cast<size_t>(nFrame)].c_str(), bm, 24, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr,
                             nullptr, nullptr);
    if (r != 1) std::fprintf(stderr, "yxmpegenc: cannot load %s (%d)\n", f->files[static_cast<size_t>(nFrame)].c_str(), r);
    return r;
}

int Progress(int nPercent, void *user) {
    if (!static_cast<Frames *>(user)->quiet) std::fprintf(stderr, "\r%3d%%", nPercent);
    return 1;
}

int Usage(FILE *out = stderr) {
    std::fprintf(out, "usage: yxmpegenc [-1|-2] [-N n] [-b bits] [-r code] [-c chroma] [-p profile] [-l level] [-f] "
                         "[-S s] [-T t] [-u text] [-q] -o out.m1v|out.m2v frame...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    _MPEGENCODEOPTION opt;
    std::memset(&opt, 0xFF, sizeof opt); // every number -1
    opt.szUserData[0] = 0;
    int format = 0, scaleS = 1, scaleT = 1;
    std::string out;
    Frames frames{{}, false};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char * { return i + 1 < argc ? argv[++i] : nullptr; };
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
            if (ok) std::snprintf(opt.szUserData, sizeof opt.szUserData, "%s", v);
        } else if (a == "-o") {
            const char *v = next();
            ok = v != nullptr;
            if (ok) out = v;
        } else if (!a.empty() && a[0] == '-') ok = false;
        else frames.files.push_back(a);
        if (!ok) return Usage();
    }
    if (out.empty() || frames.files.empty()) return Usage();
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
    int status = Y_LoadFile(frames.files[0].c_str(), &sample, 24, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, nullptr, nullptr, nullptr, nullptr);
    if (status != 1) {
        std::fprintf(stderr, "yxmpegenc: cannot load %s (%d)\n", frames.files[0].c_str(), status);
        return 1;
    }
    _MPEGENCODER enc;
    std::memset(&enc, 0, sizeof enc);
    status = api.setParams(&enc, &sample, &opt, format);
    Y_FreeBitmap(&sample);
    if (status == 1) status = api.initialize(&enc);
    if (status == 1) status = api.initBits(out.c_str(), &enc);
    if (status == 1) {
        enc.nScaleStream = scaleS;
        enc.nScaleSource = scaleT;
        Y_SetStatusCallBack(Progress, &frames);
        status = api.putSeq(&enc, &opt, LoadFrame, &frames);
        Y_SetStatusCallBack(nullptr, nullptr);
        if (!frames.quiet) std::fprintf(stderr, "\n");
    }
    api.freeParams(&enc);
    if (status != 1) {
        std::fprintf(stderr, "yxmpegenc: encoding failed (%d)\n", status);
        return 1;
    }
    return 0;
}
