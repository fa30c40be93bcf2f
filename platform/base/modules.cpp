// Modules over dlopen. An HMODULE is the module's load address (what an
// address inside it leads back to), so LoadLibraryA and YxModuleFromAddress
// agree; the layer counts its own loads to close them again.
#include "handles.h"
#include <yxplat_testing.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace yx::plat {
namespace {

struct Loaded {
    void *dl;
    int refs;
};

struct ModuleState {
    std::mutex mu;
    std::map<uintptr_t, Loaded> loaded; // module base -> dlopen handle, our load count
    std::atomic<UINT> errorMode{0};
    std::string hidden; // file name the next matching load fails for (test hook)
};
ModuleState &State() {
    static auto *s = new ModuleState;
    return *s;
}

uintptr_t BaseOfHandle(void *dl) {
    struct link_map *lm = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return 0;
    Dl_info info;
    const void *probe = lm->l_ld ? static_cast<const void *>(lm->l_ld) : reinterpret_cast<const void *>(lm->l_addr);
    if (!dladdr(probe, &info) || !info.dli_fbase) return 0;
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

std::string ExePath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

// The file of the module loaded at base; empty when none is.
std::string PathOfBase(uintptr_t base) {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(base), &info) || reinterpret_cast<uintptr_t>(info.dli_fbase) != base)
        return std::string();
    std::string path = info.dli_fname ? info.dli_fname : "";
    // The main program may be known only by an empty or relative name.
    static int mainMarker;
    Dl_info self;
    if (path.empty() || path[0] != '/') {
        if (dladdr(&mainMarker, &self) && self.dli_fbase == info.dli_fbase && path.empty()) return ExePath();
        char resolved[PATH_MAX];
        if (!path.empty() && realpath(path.c_str(), resolved)) return resolved;
        if (path.empty()) return ExePath();
    }
    return path;
}

std::string FolderOf(const void *address) {
    Dl_info info;
    std::string path;
    if (dladdr(address, &info) && info.dli_fbase) path = PathOfBase(reinterpret_cast<uintptr_t>(info.dli_fbase));
    if (path.empty()) path = ExePath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool HasExtension(const std::string &name) {
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

} // namespace

// The socket library is the layer's own (platform/net), and so is the shell's
// (platform/base/shell.cpp).
HMODULE SocketModule();
FARPROC SocketModuleProc(const char *name);
HMODULE ShellModule();
FARPROC ShellModuleProc(const char *name);
HMODULE UserModule();
FARPROC UserModuleProc(const char *name);

namespace {
std::string Lower(const std::string &name) {
    std::string n;
    for (char c : name) n += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return n;
}
bool IsSocketLibrary(const std::string &name) {
    const std::string n = Lower(name);
    return n == "ws2_32.dll" || n == "ws2_32";
}
bool IsShellLibrary(const std::string &name) {
    const std::string n = Lower(name);
    return n == "shell32.dll" || n == "shell32";
}
bool IsUserLibrary(const std::string &name) {
    const std::string n = Lower(name);
    return n == "user32.dll" || n == "user32";
}
bool IsOwnModule(HMODULE h) { return h && (h == SocketModule() || h == ShellModule() || h == UserModule()); }
} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API UINT SetErrorMode(UINT uMode) { return State().errorMode.exchange(uMode); }

// A name without extension gets ".so" (a trailing '.' means none). An
// absolute path is loaded as given; any other name is looked for in the
// folder of the calling module first, then where the dynamic loader looks
// for system libraries; the current directory is never searched.
YXPLAT_API __attribute__((noinline)) HMODULE LoadLibraryA(LPCSTR pszName) {
    const void *caller = __builtin_return_address(0);
    if (!pszName || !*pszName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = pszName;
    if (IsSocketLibrary(name)) return SocketModule();
    if (IsShellLibrary(name)) return ShellModule();
    if (IsUserLibrary(name)) return UserModule();
    if (name.back() == '.')
        name.pop_back();
    else if (!HasExtension(name))
        name += ".so";
    {
        ModuleState &s = State();
        std::lock_guard<std::mutex> lock(s.mu);
        if (!s.hidden.empty()) {
            size_t slash = name.rfind('/');
            if (name.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, s.hidden) == 0) {
                s.hidden.clear();
                SetLastError(ERROR_MOD_NOT_FOUND);
                return nullptr;
            }
        }
    }
    void *dl = nullptr;
    if (name[0] == '/') {
        dl = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    } else {
        std::string local = FolderOf(caller) + name;
        if (local[0] == '/' && access(local.c_str(), F_OK) == 0)
            dl = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
        else if (name.find('/') == std::string::npos)
            dl = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    uintptr_t base = BaseOfHandle(dl);
    if (!base) {
        dlclose(dl);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Every load holds one loader reference, dropped by one FreeLibrary.
    ModuleState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.loaded.find(base);
    if (it == s.loaded.end())
        s.loaded[base] = Loaded{dl, 1};
    else
        ++it->second.refs;
    return reinterpret_cast<HMODULE>(base);
}

YXPLAT_API BOOL FreeLibrary(HMODULE hModule) {
    if (IsOwnModule(hModule)) return TRUE;
    ModuleState &s = State();
    std::unique_lock<std::mutex> lock(s.mu);
    auto it = s.loaded.find(reinterpret_cast<uintptr_t>(hModule));
    if (it == s.loaded.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    void *dl = it->second.dl;
    if (--it->second.refs == 0) s.loaded.erase(it);
    lock.unlock();
    dlclose(dl);
    return TRUE;
}

// Names only: an ordinal (a "name" below 0x10000) is refused, never read.
YXPLAT_API FARPROC GetProcAddress(HMODULE hModule, LPCSTR pszName) {
    if (reinterpret_cast<uintptr_t>(pszName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (IsOwnModule(hModule)) {
        FARPROC p = hModule == SocketModule()  ? SocketModuleProc(pszName)
                    : hModule == ShellModule() ? ShellModuleProc(pszName)
                                               : UserModuleProc(pszName);
        if (!p) SetLastError(ERROR_PROC_NOT_FOUND);
        return p;
    }
    uintptr_t base = reinterpret_cast<uintptr_t>(hModule);
    ModuleState &s = State();
    void *sym = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mu);
        auto it = s.loaded.find(base);
        if (it != s.loaded.end()) {
            sym = dlsym(it->second.dl, pszName);
            if (!sym) SetLastError(ERROR_PROC_NOT_FOUND);
            return reinterpret_cast<FARPROC>(sym);
        }
    }
    // A module the layer did not load (found with YxModuleFromAddress).
    std::string path = base ? PathOfBase(base) : std::string();
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void *dl = dlopen(path == ExePath() ? nullptr : path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    sym = dlsym(dl, pszName);
    dlclose(dl);
    if (!sym) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(sym);
}

// Copies the path, truncated to nSize - 1 characters (then nSize is answered
// and the last error is ERROR_INSUFFICIENT_BUFFER); 0 on failure.
YXPLAT_API DWORD GetModuleFileNameA(HMODULE hModule, LPSTR pszBuffer, DWORD nSize) {
    std::string path = hModule ? PathOfBase(reinterpret_cast<uintptr_t>(hModule)) : ExePath();
    if (path.empty()) {
        SetLastError(hModule ? ERROR_MOD_NOT_FOUND : ERROR_GEN_FAILURE);
        return 0;
    }
    if (!pszBuffer || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= nSize) {
        memcpy(pszBuffer, path.data(), nSize - 1);
        pszBuffer[nSize - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    memcpy(pszBuffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

YXPLAT_API void YxTestHideNextLibrary(LPCSTR pszFileName) {
    ModuleState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    s.hidden = pszFileName ? pszFileName : "";
}

YXPLAT_API HMODULE YxModuleFromAddress(const void *pAddress) {
    Dl_info info;
    if (!pAddress || !dladdr(pAddress, &info) || !info.dli_fbase) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(info.dli_fbase);
}
