// Shared by the plug-in tests: one plug-in called directly, fltInfo then
// fltLoad, with a page context the test keeps, collecting the rows as they
// are delivered (order and flags too).
#pragma once

#include <yx/yxfile.h>

#include <dlfcn.h>

#include <map>
#include <string>
#include <vector>

namespace flttest {

struct Plugin {
    // code: "gif", "flc", ... (the module yxf<code>.so beside the engine)
    explicit Plugin(const char *code) {
        Dl_info di{};
        dladdr(reinterpret_cast<void *>(&Y_LoadBitmap), &di);
        std::string path = di.dli_fname;
        path = path.substr(0, path.rfind('/')) + "/yxf" + code + ".so";
        so = dlopen(path.c_str(), RTLD_NOW);
        if (so) {
            info = reinterpret_cast<FLTINFOPROC>(dlsym(so, "fltInfo"));
            load = reinterpret_cast<FLTLOADPROC>(dlsym(so, "fltLoad"));
        }
    }
    ~Plugin() {
        if (so) dlclose(so);
    }
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;
    bool Ok() const { return info && load; }
    template <class F>
    F Entry(const char *name) const {
        return so ? reinterpret_cast<F>(dlsym(so, name)) : nullptr;
    }
    void *so = nullptr;
    FLTINFOPROC info = nullptr;
    FLTLOADPROC load = nullptr;
};

struct Page {
    struct_file_information fi{};
    struct_YORL_Bitmap bm{};
    std::map<int, std::vector<uint8_t>> rows;
    std::vector<int> order;
    std::vector<uint32_t> flags;
    Page() { Y_InitBitmap(&bm, 0, 0, 0); }
    ~Page() { Y_FreeBitmap(&bm); }
    // Pixel values of a bitmap of 8 bits or less, top row first.
    std::vector<uint8_t> Indices() const {
        std::vector<uint8_t> v;
        const int bits = bm.nBitsPerPixel;
        for (const auto &[y, row] : rows)
            for (int x = 0; x < bm.nWidth; ++x) {
                const int bit = x * bits;
                v.push_back(static_cast<uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)));
            }
        return v;
    }
};

inline int CollectRow(struct_file_information *, struct_YORL_Bitmap *bm, void *row, uint32_t flags, int y, int n,
                      void *ud) {
    auto *pg = static_cast<Page *>(ud);
    const auto *b = static_cast<const uint8_t *>(row);
    pg->rows[y].assign(b, b + bm->nBytesPerLine);
    pg->order.push_back(y);
    pg->flags.push_back(flags);
    return n == 1 ? 1 : -13;
}

// fltInfo on an open handle, then fltLoad into a bitmap of the described size
// and depth; the status of the first that fails.
inline int InfoLoad(const Plugin &pl, const std::string &path, int page, FLTLOADCONTEXT *ctx, Page &out,
                    bool outOfOrder = false) {
    YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FLTINFOPARAMS ip{};
    ip.pszFile = path.c_str();
    ip.hFile = h;
    ip.pFileInfo = &out.fi;
    ip.LoadOptions.PageNumber = page;
    ip.pLoadContext = ctx;
    out.fi.TotalPages = 1;
    int status = pl.info(&ip);
    Y_RedirectedClose(h);
    if (status != 1) return status;
    Y_InitBitmap(&out.bm, out.fi.Width, out.fi.Height, out.fi.BitsPerPixel);
    FLTLOADPARAMS lp{};
    lp.pszFile = path.c_str();
    lp.pBitmap = &out.bm;
    lp.pfnReadCallback = CollectRow;
    lp.pUserData = &out;
    lp.LoadOptions.PageNumber = page;
    lp.nReadBufferSize = 0x7C00;
    lp.bInterlacedRows = outOfOrder ? 1 : 0;
    lp.pFileInfo = &out.fi;
    lp.pLoadContext = ctx;
    return pl.load(&lp);
}

} // namespace flttest
