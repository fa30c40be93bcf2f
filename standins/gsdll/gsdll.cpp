// yxgsdll.so: the PostScript interpreter's DLL interface (the ten gsdll_
// entry points) over Debian's Ghostscript. Each job runs in a helper process
// of ours (yxgshelper, beside this library) that links libgs: a job that runs
// past its time is killed, and an interpreter that crashes on a hostile file
// takes only the helper down; either way the call answers -100. A job has
// one bound for all of its calls: a probe (a job started without arguments)
// a few seconds, a page 20 seconds, or the seconds YX_PS_TIME_LIMIT names.
// Time spent in the caller's callback is not the job's. The job's temporary
// folder is a fresh one, removed at exit.
#include "gs_wire.h"
#include "gsdll.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char **environ;

using namespace yx::gs;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<int> g_probeLimitMs{5000};
std::atomic<int> g_jobLimitMs{0}; // 0: the setting, else 20 seconds
constexpr int kDefaultJobMs = 20000;

// The bound of a page job: the test hook's, else YX_PS_TIME_LIMIT (seconds,
// above 0), else the default.
int JobLimitMs() {
    if (const int set = g_jobLimitMs.load(); set > 0) return set;
    if (const char *e = std::getenv("YX_PS_TIME_LIMIT"); e && *e) {
        char *end = nullptr;
        const double seconds = std::strtod(e, &end);
        if (end && !*end && seconds > 0 && seconds <= 86400) return std::max(1, static_cast<int>(seconds * 1000));
    }
    return kDefaultJobMs;
}

struct Job {
    pid_t pid = -1;
    int fd = -1;
    std::string scratch;
    GSDLL_CALLBACK callback = nullptr;
    Clock::time_point deadline{}; // of the whole job
    bool dead = false;
    // the page in hand during a page message
    PageInfo page{};
    uint8_t *pixels = nullptr;
};

std::mutex g_openLock; // the test and the setting of g_open are one step
bool g_open = false;
Job g_job;
unsigned char g_device[16]; // what the callback is handed as the device

std::string HelperPath() {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&HelperPath), &self) || !self.dli_fname) return {};
    std::string path = self.dli_fname;
    const size_t cut = path.rfind('/');
    return (cut == std::string::npos ? std::string("./") : path.substr(0, cut + 1)) + "yxgshelper";
}

int RemoveEntry(const char *path, const struct stat *, int, FTW *) { return ::remove(path), 0; }

void Teardown(Job &j) {
    if (j.fd >= 0) ::close(j.fd);
    if (j.pid > 0) {
        ::kill(j.pid, SIGKILL);
        while (::waitpid(j.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (!j.scratch.empty()) ::nftw(j.scratch.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
    j = Job{};
}

void Kill(Job &j) {
    if (j.pid > 0) {
        ::kill(j.pid, SIGKILL);
        while (::waitpid(j.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        j.pid = -1;
    }
    j.dead = true;
}

// Waits for the helper's next message until the deadline; false on time-out
// or a lost helper.
bool Next(Job &j, Clock::time_point deadline, Header &h, int &passed, std::string &payload) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{j.fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (n < 0 && errno != EINTR) return false;
        if (n <= 0) continue;
        if (!ReceiveHeader(j.fd, h, passed)) return false;
        if (h.length > (64u << 20)) return false;
        payload.assign(h.length, '\0');
        return h.length == 0 || ReadAll(j.fd, payload.data(), h.length);
    }
}

int Callback(Job &j, int message, char *p, unsigned long n) { return j.callback ? j.callback(message, p, n) : 0; }

// Sends one request and serves the helper's messages until its result.
int Call(uint32_t type, const void *p, uint32_t n) {
    Job &j = g_job;
    if (j.dead || j.fd < 0) return kFatal;
    Clock::time_point &deadline = j.deadline;
    if (!Send(j.fd, type, p, n)) {
        Kill(j);
        return kFatal;
    }
    for (;;) {
        Header h;
        int passed = -1;
        std::string payload;
        if (!Next(j, deadline, h, passed, payload)) {
            if (passed >= 0) ::close(passed);
            Kill(j);
            return kFatal;
        }
        // time spent in the caller's callback is not the job's
        const auto before = Clock::now();
        int32_t v = 0;
        switch (h.type) {
        case kResult:
            if (payload.size() == 4) std::memcpy(&v, payload.data(), 4);
            if (passed >= 0) ::close(passed);
            return v;
        case kOutput:
            payload.push_back('\0');
            Callback(j, GSDLL_STDOUT, payload.data(), h.length);
            break;
        case kDevice:
            if (payload.size() == 4) std::memcpy(&v, payload.data(), 4);
            Callback(j, GSDLL_DEVICE, reinterpret_cast<char *>(g_device), v ? 1 : 0);
            break;
        case kSync: Callback(j, GSDLL_SYNC, reinterpret_cast<char *>(g_device), 0); break;
        case kPage: {
            int32_t answer = -1;
            PageInfo info{};
            if (passed >= 0 && payload.size() == sizeof info) {
                std::memcpy(&info, payload.data(), sizeof info);
                void *m = info.bytes > 0 && info.bytes <= (uint64_t(4) << 30)
                              ? ::mmap(nullptr, info.bytes, PROT_READ, MAP_SHARED, passed, 0)
                              : MAP_FAILED;
                if (m != MAP_FAILED) {
                    j.page = info;
                    j.pixels = static_cast<uint8_t *>(m);
                    answer = Callback(j, GSDLL_PAGE, reinterpret_cast<char *>(g_device), 0);
                    j.pixels = nullptr;
                    ::munmap(m, info.bytes);
                }
            }
            if (passed >= 0) ::close(passed);
            passed = -1;
            if (answer != 0) {
                // the caller stopped the page: the job ends here, with its answer
                Kill(j);
                return answer;
            }
            if (!SendInt(j.fd, kPageDone, 0)) {
                Kill(j);
                return kFatal;
            }
            break;
        }
        default: break;
        }
        if (passed >= 0) ::close(passed);
        deadline += Clock::now() - before;
    }
}

bool Spawn(Job &j) {
    const std::string helper = HelperPath();
    const char *tmp = std::getenv("TMPDIR");
    std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/yxgs-XXXXXX";
    if (!::mkdtemp(scratch.data())) return false;
    j.scratch = scratch;
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    std::vector<std::string> env;
    for (char **e = environ; e && *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
    env.push_back("TMPDIR=" + scratch);
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, sv[1], 3);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::string name = "yxgshelper";
    char *argv[] = {name.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, helper.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(sv[1]);
    if (rc != 0) {
        ::close(sv[0]);
        return false;
    }
    j.pid = pid;
    j.fd = sv[0];
    return true;
}

// The display device's own palettes of 1, 4 and 8 bits.
void NativePalette(int bits, RGBQUAD *pal) {
    const int n = 1 << bits;
    for (int i = 0; i < n; ++i) {
        uint8_t r = 0, g = 0, b = 0;
        if (bits == 1) {
            r = g = b = i ? 0 : 255; // 1 is black
        } else if (bits == 4) {
            if (i == 7) {
                r = g = b = 0xC0;
            } else if (i == 8) {
                r = g = b = 0x80;
            } else {
                const uint8_t v = (i & 8) ? 0xFF : 0x80;
                r = (i & 4) ? v : 0;
                g = (i & 2) ? v : 0;
                b = (i & 1) ? v : 0;
            }
        } else if (i < 64) {
            r = static_cast<uint8_t>(((i >> 4) & 3) * 85);
            g = static_cast<uint8_t>(((i >> 2) & 3) * 85);
            b = static_cast<uint8_t>((i & 3) * 85);
        } else if (i < 96) {
            r = g = b = static_cast<uint8_t>(((i & 31) * 65535 / 31) >> 8);
        }
        pal[i] = RGBQUAD{b, g, r, 0};
    }
}

} // namespace

extern "C" {

YX_EXPORT int gsdll_revision(const char **ppProduct, const char **ppCopyright, long *pRevision, long *pRevisionDate) {
    if (ppProduct) *ppProduct = "Yorvex interpreter stand-in over Ghostscript";
    if (ppCopyright) *ppCopyright = "Artifex Software, Inc. (Ghostscript)";
    if (pRevision) *pRevision = 1000;
    if (pRevisionDate) *pRevisionDate = 20220921;
    return 0;
}

YX_EXPORT int gsdll_init(GSDLL_CALLBACK pfnCallback, HWND, int argc, char *argv[]) {
    {
        std::lock_guard<std::mutex> lock(g_openLock);
        if (g_open) return -1;
        g_open = true;
    }
    Job &j = g_job;
    j = Job{};
    j.callback = pfnCallback;
    j.deadline = Clock::now() + std::chrono::milliseconds(argc > 0 ? JobLimitMs() : g_probeLimitMs.load());
    std::string args;
    for (int i = 0; i < argc; ++i)
        if (argv && argv[i]) args.append(argv[i]).push_back('\0');
    int code = kFatal;
    if (Spawn(j)) code = Call(kInit, args.data(), static_cast<uint32_t>(args.size()));
    if (code != 0) {
        Teardown(j);
        std::lock_guard<std::mutex> lock(g_openLock);
        g_open = false;
        return code == 0 ? kFatal : code;
    }
    return 0;
}

YX_EXPORT int gsdll_execute_begin(void) { return g_open ? Call(kBegin, nullptr, 0) : -1; }

// The interpreter's "more input wanted" is the interface's 0.
YX_EXPORT int gsdll_execute_cont(const char *pStr, int nLength) {
    if (!g_open || nLength < 0 || (nLength && !pStr)) return -1;
    const int code = Call(kContinue, pStr, static_cast<uint32_t>(nLength));
    return code == kNeedInput ? 0 : code;
}

YX_EXPORT int gsdll_execute_end(void) {
    if (!g_open) return -1;
    return g_job.dead ? 0 : Call(kEnd, nullptr, 0);
}

YX_EXPORT int gsdll_exit(void) {
    if (!g_open) return -1;
    Job &j = g_job;
    if (!j.dead && j.fd >= 0) {
        j.deadline = std::min(j.deadline, Clock::now() + std::chrono::milliseconds(5000));
        Call(kExit, nullptr, 0);
    }
    Teardown(j);
    std::lock_guard<std::mutex> lock(g_openLock);
    g_open = false;
    return 0;
}

YX_EXPORT int gsdll_lock_device(unsigned char *pDevice, int) { return pDevice == g_device ? 0 : -1; }

YX_EXPORT HGLOBAL gsdll_copy_dib(unsigned char *) { return nullptr; }

YX_EXPORT HPALETTE gsdll_copy_palette(unsigned char *) { return nullptr; }

YX_EXPORT int gsdll_get_bitmap_row(unsigned char *pDevice, BITMAPINFOHEADER *pHeader, RGBQUAD *pPalette,
                                   unsigned char **ppRow, unsigned int uRow) {
    const Job &j = g_job;
    if (pDevice != g_device || !j.pixels) return -1;
    const PageInfo &p = j.page;
    if (pHeader) {
        std::memset(pHeader, 0, sizeof *pHeader);
        pHeader->biSize = sizeof *pHeader;
        pHeader->biWidth = p.width;
        pHeader->biHeight = p.height;
        pHeader->biPlanes = 1;
        pHeader->biBitCount = static_cast<WORD>(p.bits);
        pHeader->biClrUsed = p.bits <= 8 ? 1u << p.bits : 0;
    }
    if (pPalette && p.bits <= 8) NativePalette(p.bits, pPalette);
    if (ppRow) {
        // DIB rows: row 0 is the bottom one, the last in the helper's memory
        if (uRow >= static_cast<unsigned>(p.height)) return -1;
        *ppRow = j.pixels + uint64_t(static_cast<unsigned>(p.height) - 1 - uRow) * uint64_t(p.raster);
    }
    return 0;
}

YX_EXPORT void YxGsTestSetTimeLimits(int nProbeMs, int nJobMs) {
    if (nProbeMs > 0) g_probeLimitMs = nProbeMs;
    if (nJobMs > 0) g_jobLimitMs = nJobMs;
    if (nJobMs < 0) g_jobLimitMs = 0; // the setting again
}

} // extern "C"
