// The internet client's libcurl, opened on first use (inet_internal.h).
#include "inet_internal.h"

#include <dlfcn.h>

#include <type_traits>

namespace yx::plat::inet {

const CurlLibrary &Curl() {
    static const CurlLibrary lib = [] {
        CurlLibrary l;
        // RTLD_LOCAL: nothing else in the process resolves against it
        void *h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!h) return l;
        bool all = true;
        auto bind = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
            all = all && fn != nullptr;
        };
#define YX_CURL_BIND(n) bind(l.n, "curl_" #n);
        YX_CURL_CALLS(YX_CURL_BIND)
#undef YX_CURL_BIND
        l.ok = all && l.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        return l;
    }();
    return lib;
}

} // namespace yx::plat::inet
