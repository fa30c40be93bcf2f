// Any bytes as an AVI file (the plug-in opens files by name): the stream
// service's searches, formats and frames, then pages through the plug-in.
// A status or a bitmap, never a crash, an overread or a hang.
#include <yx/yxavifile.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string &Path() {
    static const std::string p = [] {
        const char *t = std::getenv("TMPDIR");
        return std::string(t && *t ? t : "/tmp") + "/yx_avi_fuzz_" + std::to_string(getpid()) + ".avi";
    }();
    return p;
}

// Frames the stream's format describes are decoded only up to this size:
// the decoders' limits are far above what a replay can afford per input.
constexpr int64_t kMaxPixels = 1 << 16;

bool Service(const char *file) {
    PAVISTREAM s = nullptr;
    if (AVIStreamOpenFromFileA(&s, file, streamtypeVIDEO, 0, OF_READ, nullptr) != AVIERR_OK) return false;
    const LONG start = AVIStreamStart(s), length = AVIStreamLength(s);
    std::vector<uint8_t> format(2048);
    LONG n = static_cast<LONG>(format.size());
    AVIStreamReadFormat(s, start, format.data(), &n);
    const auto le32 = [&](int at) {
        return static_cast<int32_t>(format[at] | format[at + 1] << 8 | format[at + 2] << 16 | uint32_t(format[at + 3]) << 24);
    };
    const int64_t pixels = int64_t{le32(4)} * std::abs(int64_t{le32(8)});
    if (n < 40 || pixels > kMaxPixels) {
        AVIStreamRelease(s);
        return false;
    }
    AVIStreamFindSample(s, start + length / 2, FIND_KEY | FIND_PREV);
    AVIStreamSampleToTime(s, start + length - 1);
    LONG bytes = 0, samples = 0;
    if (AVIStreamRead(s, start, 1, nullptr, 0, &bytes, &samples) == AVIERR_OK && bytes > 0 && bytes < (1 << 20)) {
        std::vector<uint8_t> b(static_cast<size_t>(bytes));
        AVIStreamRead(s, start, 1, b.data(), bytes, &bytes, &samples);
    }
    if (PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr)) {
        // the last frames first, then from the start: both decode orders
        for (LONG k = length - 1; k >= 0 && k >= length - 3; --k) AVIStreamGetFrame(g, start + k);
        for (LONG k = 0; k < length && k < 8; ++k) AVIStreamGetFrame(g, start + k);
        AVIStreamGetFrameClose(g);
    }
    AVIStreamRelease(s);
    return true;
}

int Record(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int, void *) { return 1; }

// The plug-in beside the engine, bound once.
struct Plugin {
    FLTINFOPROC info = nullptr;
    FLTLOADPROC load = nullptr;
    int (*freeData)(void *, int) = nullptr;
    Plugin() {
        Dl_info di{};
        dladdr(reinterpret_cast<void *>(&Y_LoadBitmap), &di);
        std::string path = di.dli_fname;
        path = path.substr(0, path.rfind('/')) + "/yxfavi.so";
        if (void *so = dlopen(path.c_str(), RTLD_NOW)) {
            info = reinterpret_cast<FLTINFOPROC>(dlsym(so, "fltInfo"));
            load = reinterpret_cast<FLTLOADPROC>(dlsym(so, "fltLoad"));
            freeData = reinterpret_cast<int (*)(void *, int)>(dlsym(so, "fltFreeData"));
        }
        if (!info || !load || !freeData) std::abort();
    }
};

// Pages 1 and 3 of one page context, each into a bitmap of the described
// depth and of 24 bits.
void Pages(const char *file) {
    static const Plugin pl;
    FLTLOADCONTEXT ctx{};
    for (int page : {1, 3}) {
        struct_file_information fi{};
        FLTINFOPARAMS ip{};
        ip.pszFile = file;
        ip.hFile = -1;
        ip.pFileInfo = &fi;
        ip.LoadOptions.PageNumber = page;
        ip.pLoadContext = &ctx;
        if (pl.info(&ip) != 1) break;
        for (int bits : {fi.BitsPerPixel, 24}) {
            struct_YORL_Bitmap bm;
            Y_InitBitmap(&bm, fi.Width, fi.Height, bits);
            FLTLOADPARAMS lp{};
            lp.pszFile = file;
            lp.pBitmap = &bm;
            lp.pfnReadCallback = Record;
            lp.LoadOptions.PageNumber = page;
            lp.pFileInfo = &fi;
            lp.pLoadContext = &ctx;
            pl.load(&lp);
            Y_FreeBitmap(&bm);
        }
    }
    pl.freeData(ctx.pFilterData, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const std::string &p = Path();
    FILE *f = std::fopen(p.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    AVIFileInit();
    const bool small = Service(p.c_str());
    AVIFileExit();
    if (small) Pages(p.c_str());
    std::remove(p.c_str());
    return 0;
}
