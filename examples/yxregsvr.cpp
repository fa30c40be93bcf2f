// yxregsvr: registers COM servers and controls (their classes, ProgIDs and
// type libraries) in the registry YX_REGISTRY_DIR names, or removes them.
//
//   yxregsvr [-u] LIBRARY...
//
// Each LIBRARY is loaded and its DllRegisterServer (DllUnregisterServer with
// -u) called; a library that cannot be loaded, lacks the call or answers a
// failure is reported and the others still go on.
#include <yx/yxcom.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void Usage(FILE *out) {
    std::fprintf(out,
                 "usage: yxregsvr [-u] LIBRARY...\n"
                 "  registers each COM server or control LIBRARY (a .so) by calling its\n"
                 "  DllRegisterServer; -u unregisters it through DllUnregisterServer.\n"
                 "The registry is the file registry.reg in the folder YX_REGISTRY_DIR names\n"
                 "(created when missing); programs that create the objects must see the same\n"
                 "YX_REGISTRY_DIR.\n");
}

// A name with no slash would be looked up in the loader's search path; a file
// of that name in the current folder is what the user means.
std::string LoadPath(const char *name) {
    if (std::strchr(name, '/')) return name;
    if (FILE *f = std::fopen(name, "rb")) {
        std::fclose(f);
        return std::string("./") + name;
    }
    return name;
}

} // namespace

int main(int argc, char **argv) {
    bool unregister = false;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (!std::strcmp(argv[first], "--help") || !std::strcmp(argv[first], "-h")) {
            Usage(stdout);
            return 0;
        }
        if (!std::strcmp(argv[first], "-u")) {
            unregister = true;
        } else if (!std::strcmp(argv[first], "--")) {
            ++first;
            break;
        } else {
            std::fprintf(stderr, "yxregsvr: unknown option %s\n", argv[first]);
            Usage(stderr);
            return 2;
        }
    }
    if (first >= argc) {
        Usage(stderr);
        return 2;
    }
    const char *dir = std::getenv("YX_REGISTRY_DIR");
    if (!dir || !*dir) {
        std::fprintf(stderr, "yxregsvr: YX_REGISTRY_DIR is not set: it names the folder of the registry\n");
        return 2;
    }
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    if (made) {
        std::fprintf(stderr, "yxregsvr: cannot make the folder %s: %s\n", dir, made.message().c_str());
        return 2;
    }
    const char *call = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    int status = 0;
    CoInitialize(nullptr);
    for (int a = first; a < argc; ++a) {
        void *module = dlopen(LoadPath(argv[a]).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::fprintf(stderr, "yxregsvr: cannot load %s: %s\n", argv[a], dlerror());
            status = 1;
            continue;
        }
        auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(module, call));
        if (!entry) {
            std::fprintf(stderr, "yxregsvr: %s has no %s: not a COM server\n", argv[a], call);
            status = 1;
        } else if (const HRESULT hr = entry(); FAILED(hr)) {
            std::fprintf(stderr, "yxregsvr: %s in %s failed: 0x%08X\n", call, argv[a], static_cast<unsigned>(hr));
            status = 1;
        } else {
            std::printf("%s %s in %s/registry.reg\n", unregister ? "unregistered" : "registered", argv[a], dir);
        }
        dlclose(module);
    }
    CoUninitialize();
    return status;
}
