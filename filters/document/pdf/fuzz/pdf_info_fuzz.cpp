// Any bytes as a file through the PDF plug-in's fltInfo: detection, the
// check for the EPS plug-in's files, the DSC scanner, poppler's page sizes
// and, for "%!" bytes, an interpreter probe (its time cut to a second).
#include <gsdll.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Folder() {
    Dl_info info{};
    dladdr(reinterpret_cast<void *>(&Y_FileInfo), &info);
    std::string p = info.dli_fname ? info.dli_fname : "";
    return p.substr(0, p.rfind('/') + 1);
}

using InfoFn = int (*)(FLTINFOPARAMS *);

InfoFn Info() {
    static InfoFn fn = [] {
        const std::string dir = Folder();
        if (void *gs = dlopen((dir + "yxgsdll.so").c_str(), RTLD_NOW))
            if (auto set = reinterpret_cast<PFN_YxGsTestSetTimeLimits>(dlsym(gs, "YxGsTestSetTimeLimits"))) set(1000, 1000);
        void *m = dlopen((dir + "yxfpdf.so").c_str(), RTLD_NOW);
        return m ? reinterpret_cast<InfoFn>(dlsym(m, "fltInfo")) : nullptr;
    }();
    return fn;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    InfoFn info = Info();
    if (!info) std::abort();
    char name[] = "/tmp/yxpdffuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return 0;
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        const YFILE h = Y_RedirectedOpen(name, Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
        if (h >= 0) {
            struct_file_information fi{};
            FLTINFOPARAMS p{};
            p.pszFile = name;
            p.hFile = h;
            p.pFileInfo = &fi;
            p.LoadOptions.uStructSize = sizeof p.LoadOptions;
            p.LoadOptions.PageNumber = static_cast<int32_t>(size % 7) - 1;
            p.PdfOptions = FILEPDFOPTIONS{28, 1, 96, 96, 24, 4, 1};
            const int s = info(&p);
            if (s == YX_OK && (fi.PageNumber < 0 || fi.PageNumber > fi.TotalPages + 1)) std::abort();
            Y_RedirectedClose(h);
        }
    }
    unlink(name);
    return 0;
}
