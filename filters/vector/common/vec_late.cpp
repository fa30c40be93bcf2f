// The vector kernel bound on first use (see vec_late.h).
#include "vec_late.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace yx::vflt::late {
namespace {

void *g_kernel = nullptr;
std::once_flag g_once;

void *OpenKernel() {
    // the kernel a host or the engine already holds, found by its soname
    // whatever folder it came from, so both see the same drawings
    for (const char *name : {"libyxveckernel.so.0", "libyxveckernel.so"})
        if (void *h = dlopen(name, RTLD_NOW | RTLD_NOLOAD)) return h;
    // else the one beside this plug-in, by absolute path (a bare name would
    // be looked up along the host's path)
    Dl_info info{};
    if (!dladdr(reinterpret_cast<const void *>(&OpenKernel), &info) || !info.dli_fname) return nullptr;
    const std::string self = info.dli_fname;
    const size_t cut = self.find_last_of('/');
    if (cut == std::string::npos) return nullptr;
    for (const char *name : {"libyxveckernel.so.0", "libyxveckernel.so"})
        if (void *h = dlopen((self.substr(0, cut + 1) + name).c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    return nullptr;
}

// The plug-in's hold on the kernel goes with the plug-in, as a link's did.
__attribute__((destructor)) void CloseKernel() {
    if (g_kernel) dlclose(g_kernel);
    g_kernel = nullptr;
}

} // namespace

bool KernelPresent() {
    std::call_once(g_once, [] { g_kernel = OpenKernel(); });
    return g_kernel != nullptr;
}

void *Symbol(const char *name) { return KernelPresent() ? dlsym(g_kernel, name) : nullptr; }

} // namespace yx::vflt::late
