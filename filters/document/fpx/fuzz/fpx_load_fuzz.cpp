// Any bytes as a file through the FlashPix plug-in's fltInfo and, when it
// describes a page of moderate size, fltLoad at that size and at half of it.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Asks the dynamic loader which shared object holds Y_FileInfo and cuts that path after its last
// slash, so the plug-in is looked for beside the toolkit library. "/a/b/lib.so" gives "/a/b/";
// without a slash npos + 1 wraps to 0 and the result is empty.
std::string Folder() {
    Dl_info info{};
    dladdr(reinterpret_cast<void *>(&Y_FileInfo), &info);
    std::string p = info.dli_fname ? info.dli_fname : "";
    return p.substr(0, p.rfind('/') + 1);
}

struct Entries {
    int (*info)(FLTINFOPARAMS *) = nullptr;
    int (*load)(FLTLOADPARAMS *) = nullptr;
};

// The static is filled on the first call and reused for later inputs. A failed dlopen leaves both
// pointers null, and the caller aborts on that so that a run cannot pass without having reached
// the plug-in.
const Entries &Plugin() {
    static Entries e = [] {
        Entries r;
        if (void *m = dlopen((Folder() + "yxffpx.so").c_str(), RTLD_NOW)) {
            r.info = reinterpret_cast<int (*)(FLTINFOPARAMS *)>(dlsym(m, "fltInfo"));
            r.load = reinterpret_cast<int (*)(FLTLOADPARAMS *)>(dlsym(m, "fltLoad"));
        }
        return r;
    }();
    return e;
}

int Rows(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int, void *) { return 1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (1u << 20)) return 0;
    const Entries &e = Plugin();
    if (!e.info || !e.load) std::abort();
    char name[] = "/tmp/yxfpxfuzz-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return 0;
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        struct_file_information fi{};
        FLTINFOPARAMS p{};
        p.pszFile = name;
        p.pFileInfo = &fi;
        p.LoadOptions.uStructSize = sizeof p.LoadOptions;
        // Page and flag come from the length alone, so one input repeats exactly: 7 bytes give
        // page 1 with 0x20, 6 bytes page 0 without it.
        p.LoadOptions.PageNumber = static_cast<int32_t>(size % 3);
        p.LoadOptions.Flags = size % 2 ? 0x20 : 0;
        // The product is formed in 64 bits, so a huge width and height cannot overflow int before
        // the limit is applied.
        if (e.info(&p) == 1 && fi.Width > 0 && fi.Height > 0 && int64_t{fi.Width} * fi.Height <= (1 << 20)) {
            for (int half = 0; half < 2; ++half) {
                struct_YORL_Bitmap bmp;
                // Halves round up, so a side of 1 stays 1 instead of becoming 0.
                const int w = half ? (fi.Width + 1) / 2 : fi.Width, h = half ? (fi.Height + 1) / 2 : fi.Height;
                if (Y_InitBitmap(&bmp, w, h, fi.BitsPerPixel == 8 ? 8 : 24) != YX_OK) continue;
                FLTLOADPARAMS l{};
                l.pszFile = name;
                l.pBitmap = &bmp;
                l.pfnReadCallback = Rows;
                l.pFileInfo = &fi;
                l.LoadOptions = p.LoadOptions;
                l.LoadOptions.Flags |= half ? 0x40 : 0;
                e.load(&l);
                Y_FreeBitmap(&bmp);
            }
        }
    }
    unlink(name);
    return 0;
}
