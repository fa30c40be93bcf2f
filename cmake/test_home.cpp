// Linked into every test program: before anything else runs, the process gets
// a scratch home of its own (HOME, the XDG folders, TMPDIR, Mesa's shader
// cache and LibreOffice's profile), so the outside tools a test starts
// (LibreOffice, LibreCAD, matplotlib, PulseAudio clients, ImageMagick ...)
// neither read the user's settings nor leave anything in the user's home or
// in the shared /tmp, and a LibreOffice the user has open never takes a call.
// The folder is removed when the program ends; a child that was forked and
// exits normally leaves it to the parent. The platform's clock stays virtual.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <ftw.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// the runtime's, without a header in GCC's copy
extern "C" int __sanitizer_get_ownership(const volatile void *p);
#endif

namespace {

char g_root[4096];
pid_t g_owner = 0;

int Unlock(const char *path, const struct stat *st, int kind, struct FTW *) {
    if (kind == FTW_D) chmod(path, (st->st_mode & 07777) | S_IRWXU);
    return 0;
}

int RemoveOne(const char *path, const struct stat *, int, struct FTW *) {
    remove(path);
    return 0;
}

void RemoveScratch() {
    if (g_owner != getpid() || !g_root[0]) return;
    // a tool may have left its files read-only: the folders are made
    // writable again before the walk removes their entries
    nftw(g_root, Unlock, 32, FTW_PHYS);
    nftw(g_root, RemoveOne, 32, FTW_DEPTH | FTW_PHYS);
    g_root[0] = 0;
}

__attribute__((constructor(101))) void MakeScratch() {
    const char *base = std::getenv("TMPDIR");
    std::string root = std::string(base && *base ? base : "/tmp") + "/yx-test-XXXXXX";
    if (root.size() >= sizeof g_root || !mkdtemp(root.data())) {
        root = "/tmp/yx-test-XXXXXX";
        if (!mkdtemp(root.data())) {
            std::fprintf(stderr, "test home: no scratch folder (%s)\n", std::strerror(errno));
            std::exit(2);
        }
    }
    std::strcpy(g_root, root.c_str());
    g_owner = getpid();
    const struct {
        const char *var;
        const char *sub;
    } kDirs[] = {{"HOME", "home"},          {"XDG_CONFIG_HOME", "home/.config"},
                 {"XDG_CACHE_HOME", "home/.cache"}, {"XDG_DATA_HOME", "home/.local/share"},
                 {"XDG_RUNTIME_DIR", "run"},  {"TMPDIR", "tmp"},
                 {"MESA_SHADER_CACHE_DIR", "home/.cache/mesa"}};
    for (const auto &d : kDirs) {
        const std::string path = root + "/" + d.sub;
        // parents first (the home's dot folders)
        for (size_t i = root.size() + 1; i <= path.size(); ++i)
            if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0700);
        setenv(d.var, path.c_str(), 1);
    }
    // LibreOffice reads its bootstrap variables from the environment too: a
    // profile in the scratch home, and a pipe no running office listens on
    setenv("UserInstallation", ("file://" + root + "/home/libreoffice").c_str(), 1);
    std::atexit(RemoveScratch);
    // Test programs keep the platform's virtual clock, which moves only when a
    // test moves it; the lookup finds it wherever the platform library is loaded.
    if (void *f = dlsym(RTLD_DEFAULT, "YxTestUseVirtualClock")) reinterpret_cast<void (*)()>(f)();
}

#if defined(__SANITIZE_ADDRESS__) && defined(__x86_64__)
// The leak checker runs with use_tls=0 (its own walk of thread-local blocks
// crashed on modules loaded and unloaded many times), which leaves what the
// main thread holds in its static thread-local block and descriptor (pthread
// keys' values, the loader's vector of dynamic blocks and the blocks) looking
// leaked: nearly every process then matched suppressions, and the symbolizer
// that matching starts read the debug information of every loaded module at
// each exit. The two are given to it as root regions instead, as its own walk
// would take them: on x86-64 the static block lies below the thread pointer,
// the descriptor above it.
__attribute__((constructor(102))) void RootMainThreadBlock() {
    using Info = void (*)(size_t *, size_t *);
    const auto info = reinterpret_cast<Info>(dlsym(RTLD_DEFAULT, "_dl_get_tls_static_info"));
    const auto *descriptor = static_cast<const unsigned *>(dlsym(RTLD_DEFAULT, "_thread_db_sizeof_pthread"));
    if (!info || !descriptor) return;
    size_t size = 0, align = 0;
    info(&size, &align);
    const auto tp = reinterpret_cast<uintptr_t>(pthread_self());
    if (size < *descriptor || size > (64u << 20)) return;
    __lsan_register_root_region(reinterpret_cast<void *>(tp + *descriptor - size), size);
    // its vector of dynamic blocks (the descriptor's second word; entries of
    // two words, the first entry's first word the count after it): the one
    // the loader made at start-up lies outside the allocator, so nothing the
    // checker scans leads into it
    const uintptr_t *dtv = *reinterpret_cast<uintptr_t *const *>(tp + sizeof(void *));
    if (dtv && !__sanitizer_get_ownership(dtv - 2) && dtv[-2] < (1u << 20))
        __lsan_register_root_region(const_cast<uintptr_t *>(dtv - 2), (dtv[-2] + 2) * 2 * sizeof(uintptr_t));
}
#endif

} // namespace
