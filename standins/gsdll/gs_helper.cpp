// yxgshelper: runs one interpreter job for the stand-in yxgsdll.so, in a
// process of its own so that a job that loops is killed and one that crashes
// the interpreter takes only this process down. Talks to the stand-in over
// descriptor 3 (gs_wire.h). Every job runs SAFER whatever it is given: the
// caller's arguments pass through a list of the few the toolkit uses.
#include "gs_wire.h"

#include <ghostscript/gdevdsp.h>
#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace yx::gs;

namespace {

constexpr int kChannel = 3;
void *g_gs = nullptr;
bool g_trace = false;

struct Raster {
    int width = 0, height = 0, raster = 0;
    unsigned format = 0;
    unsigned char *image = nullptr;
} g_raster;

int g_memfd = -1;
size_t g_memSize = 0;
// 8-bit pages: the interpreter's own 8-bit display format runs its colours
// through a four-component (CMYK) conversion and comes back with wrong
// colours, so the page is drawn in RGB and mapped to that format's palette here.
bool g_palette8 = false;

// Index of the 96-colour palette (0-63: 2 bits each of R, G, B; 64-95: 32
// grays) nearest to a BGR pixel; grays take the finer ramp.
inline uint8_t Index96(uint8_t b, uint8_t g, uint8_t r) {
    if (r == g && g == b) return static_cast<uint8_t>(64 + (r * 31 + 127) / 255);
    auto level = [](uint8_t v) { return (v * 3 + 127) / 255; };
    return static_cast<uint8_t>((level(r) << 4) | (level(g) << 2) | level(b));
}

int BitsOf(unsigned format) {
    const unsigned depth = format & DISPLAY_DEPTH_MASK;
    const int per = depth == unsigned(DISPLAY_DEPTH_1)    ? 1
                    : depth == unsigned(DISPLAY_DEPTH_4)  ? 4
                    : depth == unsigned(DISPLAY_DEPTH_16) ? 16
                                                          : 8;
    if ((format & DISPLAY_COLORS_MASK) == unsigned(DISPLAY_COLORS_RGB))
        return (format & DISPLAY_ALPHA_MASK) == unsigned(DISPLAY_ALPHA_NONE) ? 24 : 32;
    return per;
}

int Open(void *, void *) { return Send(kChannel, kDevice, "\1\0\0\0", 4) ? 0 : gs_error_Fatal; }
int Preclose(void *, void *) { return 0; }
int Close(void *, void *) {
    g_raster = Raster{};
    return Send(kChannel, kDevice, "\0\0\0\0", 4) ? 0 : gs_error_Fatal;
}
int Presize(void *, void *, int, int, int, unsigned) { return 0; }
int Size(void *, void *, int width, int height, int raster, unsigned format, unsigned char *image) {
    g_raster = Raster{width, height, raster, format, image};
    return 0;
}
int Sync(void *, void *) { return Send(kChannel, kSync, nullptr, 0) ? 0 : gs_error_Fatal; }

// The page goes into the memory file (grown as pages need), the stand-in
// answers when its caller has taken the rows.
int Page(void *, void *, int, int) {
    const Raster &r = g_raster;
    if (!r.image || r.width <= 0 || r.height <= 0 || r.raster <= 0) return 0;
    const int raster = g_palette8 ? (r.width + 3) & ~3 : r.raster;
    const uint64_t bytes = uint64_t(raster) * uint64_t(r.height);
    if (g_memfd < 0) g_memfd = memfd_create("yxgs-page", MFD_CLOEXEC);
    if (g_memfd < 0) return gs_error_VMerror;
    if (bytes > g_memSize) {
        if (ftruncate(g_memfd, static_cast<off_t>(bytes)) != 0) return gs_error_VMerror;
        g_memSize = bytes;
    }
    void *m = mmap(nullptr, bytes, PROT_WRITE, MAP_SHARED, g_memfd, 0);
    if (m == MAP_FAILED) return gs_error_VMerror;
    if (g_palette8) {
        for (int y = 0; y < r.height; ++y) {
            const unsigned char *in = r.image + uint64_t(y) * uint64_t(r.raster);
            uint8_t *out = static_cast<uint8_t *>(m) + uint64_t(y) * uint64_t(raster);
            for (int x = 0; x < r.width; ++x, in += 3) out[x] = Index96(in[0], in[1], in[2]);
            std::memset(out + r.width, 0, size_t(raster - r.width));
        }
    } else {
        std::memcpy(m, r.image, bytes);
    }
    munmap(m, bytes);
    PageInfo info{r.width, r.height, raster, g_palette8 ? 8 : BitsOf(r.format), bytes};
    if (!Send(kChannel, kPage, &info, sizeof info, g_memfd)) return gs_error_Fatal;
    Header h;
    int fd;
    int32_t answer = -1;
    if (!ReceiveHeader(kChannel, h, fd) || h.type != kPageDone || h.length != 4 || !ReadAll(kChannel, &answer, 4))
        std::_Exit(3); // the stand-in has gone
    if (fd >= 0) close(fd);
    return answer == 0 ? 0 : gs_error_Fatal;
}

display_callback g_callback = {
    sizeof(display_callback), DISPLAY_VERSION_MAJOR, DISPLAY_VERSION_MINOR,
    Open, Preclose, Close, Presize, Size, Sync, Page,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int Callout(void *, void *, const char *device, int id, int size, void *data) {
    if (!device || std::strcmp(device, "display") != 0) return gs_error_unknownerror;
    if (id != DISPLAY_CALLOUT_GET_CALLBACK || size < static_cast<int>(sizeof(gs_display_get_callback_t)))
        return gs_error_unknownerror;
    auto *g = static_cast<gs_display_get_callback_t *>(data);
    g->callback = &g_callback;
    g->caller_handle = nullptr;
    return 0;
}

int In(void *, char *, int) { return 0; }
int Out(void *, const char *s, int n) { return Send(kChannel, kOutput, s, static_cast<uint32_t>(n)) ? n : -1; }
int Err(void *, const char *s, int n) {
    if (g_trace) fwrite(s, 1, static_cast<size_t>(n), stderr);
    return n;
}

// The display format for -dBitsPerPixel: Windows' byte order; 1 and 4 bits
// are the device's own palette formats (8 bits: see g_palette8). Rows stay top first: a device
// turned bottom first places glyph edges a pixel apart from the interpreter's
// other raster devices; the stand-in hands the rows out bottom first.
unsigned FormatFor(int bits) {
    const unsigned base = unsigned(DISPLAY_LITTLEENDIAN) | unsigned(DISPLAY_TOPFIRST) |
                          unsigned(DISPLAY_ROW_ALIGN_DEFAULT) | unsigned(DISPLAY_ALPHA_NONE);
    const unsigned native = base | unsigned(DISPLAY_COLORS_NATIVE);
    switch (bits) {
    case 1: return native | unsigned(DISPLAY_DEPTH_1);
    case 4: return native | unsigned(DISPLAY_DEPTH_4);
    case 16: return native | unsigned(DISPLAY_DEPTH_16) | unsigned(DISPLAY_NATIVE_555);
    case 32: return base | unsigned(DISPLAY_COLORS_RGB) | unsigned(DISPLAY_UNUSED_LAST) | unsigned(DISPLAY_DEPTH_8);
    default: return base | unsigned(DISPLAY_COLORS_RGB) | unsigned(DISPLAY_DEPTH_8);
    }
}

bool Starts(const std::string &s, const char *p) { return s.compare(0, std::strlen(p), p) == 0; }

// The caller's arguments that may pass: the toolkit's own options; a read
// permission only for a plain file name (the interpreter takes '*' in one as
// a pattern). Everything else, NOSAFER and output files among it, is dropped.
std::vector<std::string> Arguments(const std::vector<std::string> &given) {
    static const char *const kPass[] = {"-dNOPAUSE", "-dNOPLATFONTS", "-dSAFER", "-dFIXEDMEDIA", "-dTextAlphaBits=",
                                        "-dGraphicsAlphaBits=", "-dDEVICEXRESOLUTION=", "-dDEVICEYRESOLUTION=",
                                        "-dFirstPage=", "-dLastPage=", "-sPAPERSIZE=", "-sFONTPATH=",
                                        "-dDEVICEWIDTHPOINTS=", "-dDEVICEHEIGHTPOINTS="};
    int bits = 24;
    std::vector<std::string> out = {"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dNOPROMPT", "-sDEVICE=display"};
    std::vector<std::string> mine;
    for (const std::string &a : given) {
        if (Starts(a, "-dBitsPerPixel=")) {
            bits = std::atoi(a.c_str() + 15);
            continue;
        }
        if (Starts(a, "--permit-file-read=")) {
            const std::string path = a.substr(19);
            if (!path.empty() && path[0] == '/' && path.find('*') == std::string::npos && path.back() != '/')
                mine.push_back(a);
            continue;
        }
        for (const char *p : kPass) {
            const size_t n = std::strlen(p);
            if (p[n - 1] == '=' ? Starts(a, p) : a == p) {
                mine.push_back(a);
                break;
            }
        }
    }
    g_palette8 = bits == 8;
    out.push_back("-dDisplayFormat=" + std::to_string(FormatFor(g_palette8 ? 24 : bits)));
    out.insert(out.end(), mine.begin(), mine.end());
    return out;
}

int Init(const std::string &payload) {
    std::vector<std::string> given;
    for (size_t at = 0; at < payload.size();) {
        const size_t end = payload.find('\0', at);
        if (end == std::string::npos) break;
        given.push_back(payload.substr(at, end - at));
        at = end + 1;
    }
    std::vector<std::string> args = Arguments(given);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (g_trace)
        for (const std::string &a : args) fprintf(stderr, "yxgshelper: %s\n", a.c_str());
    int code = gsapi_new_instance(&g_gs, nullptr);
    if (code < 0) return code;
    gsapi_set_stdio(g_gs, In, Out, Err);
    gsapi_register_callout(g_gs, Callout, nullptr);
    gsapi_set_arg_encoding(g_gs, GS_ARG_ENCODING_UTF8);
    return gsapi_init_with_args(g_gs, static_cast<int>(args.size()), argv.data());
}

} // namespace

// libgs is not built with the sanitizers; what it keeps to the end is not ours
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

int main() {
    g_trace = std::getenv("YX_GS_TRACE") != nullptr;
    // nothing of the caller's but the channel: its open files stay its own
    for (int fd = kChannel + 1; fd < 1024; ++fd) close(fd);
    // the environment must not widen what a job may do or read
    for (const char *v : {"GS_OPTIONS", "GS_LIB", "GS_FONTPATH", "GS_DEVICE"}) unsetenv(v);
#ifndef __SANITIZE_ADDRESS__
    // a page the size of a wall stops here, not in the machine's swap
    rlimit as{size_t(3) << 30, size_t(3) << 30};
    setrlimit(RLIMIT_AS, &as);
#endif
    for (;;) {
        Header h;
        int fd;
        if (!ReceiveHeader(kChannel, h, fd)) return 0;
        if (fd >= 0) close(fd);
        if (h.length > (64u << 20)) return 2;
        std::string payload(h.length, '\0');
        if (h.length && !ReadAll(kChannel, payload.data(), h.length)) return 0;
        int exitCode = 0, code = 0;
        switch (h.type) {
        case kInit: code = g_gs ? gs_error_Fatal : Init(payload); break;
        case kBegin: code = g_gs ? gsapi_run_string_begin(g_gs, 0, &exitCode) : gs_error_Fatal; break;
        case kContinue:
            code = g_gs ? gsapi_run_string_continue(g_gs, payload.data(), h.length, 0, &exitCode) : gs_error_Fatal;
            break;
        case kEnd: code = g_gs ? gsapi_run_string_end(g_gs, 0, &exitCode) : gs_error_Fatal; break;
        case kExit:
            if (g_gs) {
                gsapi_exit(g_gs);
                gsapi_delete_instance(g_gs);
                g_gs = nullptr;
            }
            SendInt(kChannel, kResult, 0);
            return 0;
        default: code = gs_error_Fatal; break;
        }
        if (!SendInt(kChannel, kResult, code)) return 0;
    }
}
