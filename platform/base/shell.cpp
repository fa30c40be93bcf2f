// The shell's special folders, behind LoadLibraryA("shell32.dll"): only the
// fonts folder, from the YX_FONTS_DIR setting or fontconfig's configuration.
// An item list is the folder's path in task memory, freed through the
// shell's allocator (CoTaskMemFree).
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

// Callers reach these functions as exports or by name: ShellModule gives a marker's address as the
// module handle, and ShellModuleProc looks names up in a fixed table. The folder query writes a
// path into task memory as an item list and the path query copies it out again, so both rely on an
// item list being a plain null-terminated string. State shared by the process is the failure
// switch, the opener's program under its mutex, and fontconfig's entry points, resolved once.
extern char **environ;

namespace yx::plat {
namespace {

std::atomic<bool> g_failFolders{false};

struct Opener {
    std::mutex mu;
    std::string program = "xdg-open";
};
Opener &TheOpener() {
    // Never deleted, so a launch during process exit still finds a live mutex and string.
    static auto *o = new Opener;
    return *o;
}
// Only its address matters, as a handle value unique in the process; the content is never read.
int g_shellMarker;

bool IsFolder(const char *path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// fontconfig's first configured font folder that exists; the library is
// opened when a folder is first asked for, as the text engine opens it.
std::string FontconfigFolder() {
    // decltype takes the signatures from the header without evaluating the names, so no link-time
    // reference to fontconfig arises.
    struct Calls {
        decltype(&::FcInitLoadConfig) load = nullptr;
        decltype(&::FcConfigGetConfigDirs) dirs = nullptr;
        decltype(&::FcStrListNext) next = nullptr;
        decltype(&::FcStrListDone) done = nullptr;
        decltype(&::FcConfigDestroy) destroy = nullptr;
    };
    // Resolved once, even with several threads calling. The library stays open so the pointers
    // remain valid; if it cannot be opened they all stay null, and that answer is kept too.
    static const Calls fc = [] {
        Calls c;
        if (void *lib = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL)) {
            c.load = reinterpret_cast<decltype(c.load)>(dlsym(lib, "FcInitLoadConfig"));
            c.dirs = reinterpret_cast<decltype(c.dirs)>(dlsym(lib, "FcConfigGetConfigDirs"));
            c.next = reinterpret_cast<decltype(c.next)>(dlsym(lib, "FcStrListNext"));
            c.done = reinterpret_cast<decltype(c.done)>(dlsym(lib, "FcStrListDone"));
            c.destroy = reinterpret_cast<decltype(c.destroy)>(dlsym(lib, "FcConfigDestroy"));
        }
        return c;
    }();
    std::string out;
    // All five or none: without the last two, the list and the configuration could not be
    // released.
    if (!fc.load || !fc.dirs || !fc.next || !fc.done || !fc.destroy) return out;
    FcConfig *config = fc.load();
    if (!config) return out;
    if (FcStrList *dirs = fc.dirs(config)) {
        // out is tested before the next entry is fetched, so the walk ends at the first folder
        // that exists. The path is copied into out before the list and configuration go away.
        for (FcChar8 *d; out.empty() && (d = fc.next(dirs));)
            if (IsFolder(reinterpret_cast<const char *>(d))) out = reinterpret_cast<const char *>(d);
        fc.done(dirs);
    }
    fc.destroy(config);
    return out;
}

std::string FontsFolder() {
    // The setting wins and is returned as given; only fontconfig's entries pass through IsFolder.
    const char *setting = std::getenv("YX_FONTS_DIR");
    if (setting && *setting) return setting;
    return FontconfigFolder();
}

// One static object serves every caller, so the reference counts are constant and Release destroys
// nothing. Alloc and Free forward to the task allocator, which is what lets a caller free an item
// list through this interface.
struct ShellMalloc final : IMalloc {
    HRESULT QueryInterface(const IID &, void **ppv) override {
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void *Alloc(size_t cb) override { return CoTaskMemAlloc(cb); }
    void *Realloc(void *, size_t) override { return nullptr; }
    void Free(void *pv) override { CoTaskMemFree(pv); }
    size_t GetSize(void *) override { return static_cast<size_t>(-1); }
    int DidAlloc(void *) override { return -1; }
    void HeapMinimize() override {}
};
ShellMalloc g_malloc;

HRESULT Sh_SHGetMalloc(IMalloc **ppMalloc) {
    if (!ppMalloc) return E_INVALIDARG;
    *ppMalloc = &g_malloc;
    return S_OK;
}

HRESULT Sh_SHGetSpecialFolderLocation(HWND, int nFolder, LPITEMIDLIST *ppidl) {
    if (!ppidl) return E_INVALIDARG;
    *ppidl = nullptr;
    // The output is already null here, so every failure from this point leaves the caller a null
    // list.
    if (nFolder != CSIDL_FONTS) return E_INVALIDARG;
    if (g_failFolders) return E_FAIL;
    const std::string path = FontsFolder();
    if (path.empty()) return E_FAIL;
    // One byte more for the terminator, which the path query's strlen depends on:
    // "/usr/share/fonts" has 16 characters and takes 17 bytes.
    auto *p = static_cast<char *>(CoTaskMemAlloc(path.size() + 1));
    if (!p) return E_OUTOFMEMORY;
    std::memcpy(p, path.c_str(), path.size() + 1);
    *ppidl = reinterpret_cast<LPITEMIDLIST>(p);
    return S_OK;
}

// The buffer holds MAX_PATH characters; a longer path fails.
BOOL Sh_SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
    if (!pidl || !pszPath) return FALSE;
    const char *p = reinterpret_cast<const char *>(pidl);
    const size_t n = std::strlen(p);
    if (n >= MAX_PATH) {
        pszPath[0] = 0;
        return FALSE;
    }
    std::memcpy(pszPath, p, n + 1);
    return TRUE;
}

struct Entry {
    const char *name;
    FARPROC proc;
};
// YX_SH(SHGetMalloc) pairs the string "SHGetMalloc" with &Sh_SHGetMalloc. The casts drop the
// signature, so a caller must cast back to the exact type before calling.
#define YX_SH(n) {#n, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Sh_##n))}
// Gives the exported function the Sh_ name that the table macro builds.
HINSTANCE Sh_ShellExecuteA(HWND hwnd, LPCSTR op, LPCSTR file, LPCSTR params, LPCSTR dir, int show) {
    return ShellExecuteA(hwnd, op, file, params, dir, show);
}
const Entry kEntries[] = {YX_SH(SHGetMalloc), YX_SH(SHGetSpecialFolderLocation), YX_SH(SHGetPathFromIDListA),
                          YX_SH(ShellExecuteA)};
#undef YX_SH

} // namespace

// ---- the system module behind LoadLibraryA("shell32.dll") -------------
HMODULE ShellModule() { return reinterpret_cast<HMODULE>(&g_shellMarker); }

// Names match exactly, case included; an unknown one gives null.
FARPROC ShellModuleProc(const char *name) {
    for (const Entry &e : kEntries)
        if (std::strcmp(e.name, name) == 0) return e.proc;
    return nullptr;
}

} // namespace yx::plat

YXPLAT_API UINT GetWindowsDirectoryA(LPSTR pszBuffer, UINT uSize) {
    const char *dir = std::getenv("YX_WINDOWS_DIR");
    if (!dir || !*dir) dir = std::getenv("YX_PROFILE_DIR");
    if (!dir || !*dir) return 0;
    const size_t n = std::strlen(dir);
    // Too small a buffer is left untouched and the needed size, terminator included, is returned.
    // For "/tmp/win" (8 characters) a uSize of 8 answers 9, while 9 copies the path and answers 8.
    if (!pszBuffer || uSize <= n) return static_cast<UINT>(n + 1);
    std::memcpy(pszBuffer, dir, n + 1);
    return static_cast<UINT>(n);
}

YXPLAT_API void YxTestFailShellFolders(BOOL bFail) { yx::plat::g_failFolders = bFail != FALSE; }

namespace {
HINSTANCE ShellAnswer(uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); }
} // namespace

// The opener gets the text as its only argument, by exec and never through
// a shell, so nothing in it is read as a command; it is reaped on a thread
// of its own, as the system does not wait for it either.
YXPLAT_API HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                                   LPCSTR lpDirectory, int nShowCmd) {
    (void)hwnd, (void)lpDirectory, (void)nShowCmd;
    // A null or empty operation counts as "open".
    if (lpOperation && *lpOperation && strcasecmp(lpOperation, "open") != 0) return ShellAnswer(SE_ERR_NOASSOC);
    if (lpParameters && *lpParameters) return ShellAnswer(SE_ERR_NOASSOC);
    if (!lpFile || !*lpFile) return ShellAnswer(SE_ERR_FNF);
    // Copied under the lock, so the spawn runs without holding it and a concurrent change of
    // opener cannot touch the text in use.
    std::string program;
    {
        yx::plat::Opener &o = yx::plat::TheOpener();
        std::lock_guard<std::mutex> g(o.mu);
        program = o.program;
    }
    std::string arg = lpFile;
    // argv wants writable characters, hence the local string copies rather than the caller's
    // pointers.
    char *argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return ShellAnswer(SE_ERR_NOASSOC);
    }
    // Without a wait the finished child would stay a zombie. The pid is captured by value because
    // this frame is gone by then; a wait interrupted by a signal is retried.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // Callers of ShellExecute take a value above 32 as success.
    return ShellAnswer(42);
}

YXPLAT_API void YxTestSetShellOpener(LPCSTR pszProgram) {
    yx::plat::Opener &o = yx::plat::TheOpener();
    std::lock_guard<std::mutex> g(o.mu);
    // Null or empty restores the default opener.
    o.program = pszProgram && *pszProgram ? pszProgram : "xdg-open";
}
