// What the main control's benchmarks share: a registry of the run's own,
// the control's library loaded and registered, and the picture its painting
// benchmarks show; the typed arguments are the control tests' own.
#pragma once

#include "bench_picture.h"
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

using bench_picture::MakePicture;

} // namespace bench_control
