// What the benchmarks of the COM raster objects share: the servers
// registered in a scratch registry, and the current bitmap of a Raster
// object, reached through its hand-over block.
#pragma once

#include <yx/yxcomraster.h>

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>
#include <string>
#include <unistd.h>

// The servers loaded and registered once; objects made by ProgID.
struct BenchServers {
    explicit BenchServers(std::initializer_list<const char *> servers) {
        char t[] = "/tmp/yxcombenchXXXXXX";
        dir = mkdtemp(t);
        setenv("YX_REGISTRY_DIR", dir.c_str(), 1);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        for (const char *so : servers) {
            void *m = dlopen(so, RTLD_NOW | RTLD_LOCAL);
            if (!m) std::abort();
            reinterpret_cast<HRESULT (*)()>(dlsym(m, "DllRegisterServer"))();
        }
    }
    ~BenchServers() { std::system(("rm -rf '" + dir + "'").c_str()); }
    template <class T> T *New(const char16_t *progId, const IID &iid) {
        CLSID clsid;
        CLSIDFromProgID(progId, &clsid);
        T *p = nullptr;
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void **>(&p));
        if (!p) std::abort();
        return p;
    }
    std::string dir;
};

// Raster: IYorlRaster, or anything with its Bitmap getter.
template <class Raster> struct_YORL_Bitmap *Current(Raster *r) {
    LONG v = 0;
    r->get_Bitmap(&v);
    HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
    auto *b = static_cast<BITMAPHANDOVER *>(GlobalLock(h));
    struct_YORL_Bitmap *bm = b->pBitmap;
    GlobalUnlock(h);
    return bm;
}
