// What the main control's benchmarks share: a registry of the run's own,
// the control's library loaded and registered, and the picture its painting
// benchmarks show; the typed arguments are the control tests' own.
#pragma once

#include "variants.h"

#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>
#include <yxcom_testing.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace bench_control {

// A new folder /tmp/<name>.XXXXXX made the registry of this process, so a
// run never touches the user's; its path.
inline std::string PrivateRegistry(const char *name) {
    std::string t = std::string("/tmp/") + name + ".XXXXXX";
    if (!mkdtemp(t.data())) std::abort();
    setenv("YX_REGISTRY_DIR", t.c_str(), 1);
    return t;
}

using SetBitmapFn = int (*)(IUnknown *, struct_YORL_Bitmap *);

// The control's library as the benchmarks hold it for the process.
struct ControlLibrary {
    void *module = nullptr;
    SetBitmapFn setBitmap = nullptr; // hands a picture to a control
};
// COM started and the control's library loaded and registered; any step
// failing aborts the run.
inline ControlLibrary LoadControl() {
    CoInitialize(nullptr);
    ControlLibrary l;
    l.module = dlopen(YX_OCX_SO, RTLD_NOW | RTLD_LOCAL);
    if (!l.module) std::abort();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(l.module, "DllRegisterServer"));
    l.setBitmap = reinterpret_cast<SetBitmapFn>(dlsym(l.module, "Y_SetControlBitmap"));
    if (!reg || FAILED(reg())) std::abort();
    return l;
}

// A w x h 24-bit picture of ramps and crossing bits, every row different.
inline void MakePicture(struct_YORL_Bitmap *b, int w, int h) {
    Y_CreateBitmap(b, 1, w, h, 24, 1, nullptr, 0, nullptr, 0);
    std::vector<uint8_t> row(static_cast<size_t>(b->nBytesPerLine));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[3 * size_t(x)] = static_cast<uint8_t>(x * 7 + y);
            row[3 * size_t(x) + 1] = static_cast<uint8_t>(y * 3);
            row[3 * size_t(x) + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
        }
        Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

} // namespace bench_control
