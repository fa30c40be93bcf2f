// yxconvert opens the DICOM engine and the vector kernel when a conversion
// first calls them, not at start: a picture conversion maps neither. Each
// call below goes through a pointer bound once, by name, at its first use.
// Included by yxconvert.cpp after the libraries' headers.
#pragma once

#include <yx/yxdic.h>
#include <yx/yxfile.h>
#include <yx/yxveckernel.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ylate {

// The library's symbol; a library or symbol that is missing ends the run
// with a message, as a missing library did at start before.
inline void *Symbol(const char *library, const char *name) {
    // from the folder of the file engine, where the libraries lie together
    // (a bare name would be looked up along the caller's path, which under
    // the address sanitizer is its runtime's, not ours)
    std::string path = library;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&Y_FileInfo), &info) && info.dli_fname) {
        const std::string engine = info.dli_fname;
        const size_t cut = engine.find_last_of('/');
        if (cut != std::string::npos) path = engine.substr(0, cut + 1) + library;
    }
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void *sym = lib ? dlsym(lib, name) : nullptr;
    if (!sym) {
        std::fprintf(stderr, "yxconvert: %s cannot be used: %s\n", library, lib ? name : dlerror());
        std::exit(1);
    }
    return sym;
}

} // namespace ylate

#define YX_LATE(library, name) \
    ([] { \
        static const auto fn = reinterpret_cast<decltype(&::name)>(ylate::Symbol(library, #name)); \
        return fn; \
    }())

#define Y_DicomCopyDS YX_LATE("yxdic.so", Y_DicomCopyDS)
#define Y_DicomCreateDS YX_LATE("yxdic.so", Y_DicomCreateDS)
#define Y_DicomDeleteElement YX_LATE("yxdic.so", Y_DicomDeleteElement)
#define Y_DicomFindFirstElement YX_LATE("yxdic.so", Y_DicomFindFirstElement)
#define Y_DicomFreeDS YX_LATE("yxdic.so", Y_DicomFreeDS)
#define Y_DicomGetBinaryValue YX_LATE("yxdic.so", Y_DicomGetBinaryValue)
#define Y_DicomGetFirstElement YX_LATE("yxdic.so", Y_DicomGetFirstElement)
#define Y_DicomGetImage YX_LATE("yxdic.so", Y_DicomGetImage)
#define Y_DicomGetInfoImage YX_LATE("yxdic.so", Y_DicomGetInfoImage)
#define Y_DicomGetNextElement YX_LATE("yxdic.so", Y_DicomGetNextElement)
#define Y_DicomInsertElement YX_LATE("yxdic.so", Y_DicomInsertElement)
#define Y_DicomInsertImage YX_LATE("yxdic.so", Y_DicomInsertImage)
#define Y_DicomLoadDS YX_LATE("yxdic.so", Y_DicomLoadDS)
#define Y_DicomSaveDS YX_LATE("yxdic.so", Y_DicomSaveDS)
#define Y_DicomSetBinaryValue YX_LATE("yxdic.so", Y_DicomSetBinaryValue)
#define Y_DicomSetImage YX_LATE("yxdic.so", Y_DicomSetImage)
#define Y_VecInit YX_LATE("libyxveckernel.so.0", Y_VecInit)
#define Y_VecFree YX_LATE("libyxveckernel.so.0", Y_VecFree)
