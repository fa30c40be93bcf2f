// The shell's special folders, behind LoadLibraryA("shell32.dll"): only the
// fonts folder, from the YX_FONTS_DIR setting or fontconfig's configuration.
// An item list is the folder's path in task memory, freed through the
// shell's allocator (CoTaskMemFree).
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace yx::plat {
namespace {

std::atomic<bool> g_failFolders{false};
int g_shellMarker;

bool IsFolder(const char *path) {
    struct stat st {};
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// fontconfig's first configured font folder that exists; the library is
// opened when a folder is first asked for, as the text engine opens it.
std::string FontconfigFolder() {
    struct Calls {
        decltype(&::FcInitLoadConfig) load = nullptr;
        decltype(&::FcConfigGetConfigDirs) dirs = nullptr;
        decltype(&::FcStrListNext) next = nullptr;
        decltype(&::FcStrListDone) done = nullptr;
        decltype(&::FcConfigDestroy) destroy = nullptr;
    };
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
    if (!fc.load || !fc.dirs || !fc.next || !fc.done || !fc.destroy) return out;
    FcConfig *config = fc.load();
    if (!config) return out;
    if (FcStrList *dirs = fc.dirs(config)) {
        for (FcChar8 *d; out.empty() && (d = fc.next(dirs));)
            if (IsFolder(reinterpret_cast<const char *>(d))) out = reinterpret_cast<const char *>(d);
        fc.done(dirs);
    }
    fc.destroy(config);
    return out;
}

std::string FontsFolder() {
    const char *setting = std::getenv("YX_FONTS_DIR");
    if (setting && *setting) return setting;
    return FontconfigFolder();
}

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
    if (nFolder != CSIDL_FONTS) return E_INVALIDARG;
    if (g_failFolders) return E_FAIL;
    const std::string path = FontsFolder();
    if (path.empty()) return E_FAIL;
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
#define YX_SH(n) {#n, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Sh_##n))}
const Entry kEntries[] = {YX_SH(SHGetMalloc), YX_SH(SHGetSpecialFolderLocation), YX_SH(SHGetPathFromIDListA)};
#undef YX_SH

} // namespace

// ---- the system module behind LoadLibraryA("shell32.dll") -------------
HMODULE ShellModule() { return reinterpret_cast<HMODULE>(&g_shellMarker); }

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
    if (!pszBuffer || uSize <= n) return static_cast<UINT>(n + 1);
    std::memcpy(pszBuffer, dir, n + 1);
    return static_cast<UINT>(n);
}

YXPLAT_API void YxTestFailShellFolders(BOOL bFail) { yx::plat::g_failFolders = bFail != FALSE; }
