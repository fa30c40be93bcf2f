// Pages the sibling plug-ins read and write: JBIG streams (yxfjbg) and
// embedded DXF drawings (yxfdxf), loaded from this plug-in's folder the first
// time a page needs one (a DXF sibling brings the vector kernel along). A
// sibling sees the page's first strip as a whole file through an embedded-data
// redirection of the thread's file functions.
#include "tif_load.h"

#include <yx/yxplatform.h>

#include <cstring>
#include <mutex>
#include <string>

namespace yx::tif {
namespace {

constexpr int kNoDxf = -309;
constexpr int kNoJbig = -319;

struct Sibling {
    HMODULE hModule = nullptr;
    FLTINFOPROC pfnInfo = nullptr;
    FLTLOADPROC pfnLoad = nullptr;
    FLTSAVEPROC pfnSave = nullptr;
};

// Written once on first use (under the flag) and at unload; read between.
Sibling g_jbig, g_dxf;
std::once_flag g_jbigOnce, g_dxfOnce;

void LoadSibling(const std::string &folder, const char *name, Sibling &s) {
    const UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    // an absolute path: the folder is never made the current directory
    HMODULE h = LoadLibraryA((folder + name).c_str());
    SetErrorMode(previous);
    if (!h) return;
    s.hModule = h;
    s.pfnInfo = reinterpret_cast<FLTINFOPROC>(reinterpret_cast<void *>(GetProcAddress(h, "fltInfo")));
    s.pfnLoad = reinterpret_cast<FLTLOADPROC>(reinterpret_cast<void *>(GetProcAddress(h, "fltLoad")));
    s.pfnSave = reinterpret_cast<FLTSAVEPROC>(reinterpret_cast<void *>(GetProcAddress(h, "fltSave")));
}

void UnloadSibling(Sibling &s) {
    if (s.hModule) FreeLibrary(s.hModule);
    s = Sibling{};
}

bool OwnFolder(std::string &folder) {
    char path[512] = {};
    const DWORD n = GetModuleFileNameA(YxModuleFromAddress(reinterpret_cast<const void *>(&OwnFolder)), path,
                                       sizeof path);
    if (n == 0 || n >= sizeof path) return false;
    folder.assign(path, n);
    const size_t cut = folder.find_last_of(":\\/");
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    return true;
}

const Sibling &Jbig() {
    std::call_once(g_jbigOnce, [] {
        std::string folder;
        if (OwnFolder(folder)) LoadSibling(folder, "yxfjbg.so", g_jbig);
    });
    return g_jbig;
}

const Sibling &Dxf() {
    std::call_once(g_dxfOnce, [] {
        std::string folder;
        if (OwnFolder(folder)) LoadSibling(folder, "yxfdxf.so", g_dxf);
    });
    return g_dxf;
}

__attribute__((destructor)) void UnloadSiblings() {
    UnloadSibling(g_jbig);
    UnloadSibling(g_dxf);
}

// The embedded-data redirection: while installed, the five function fields
// and the user data hold the thread's previous ones.
struct EmbeddedIo {
    REDIRECTOPEN pfnOpen;
    REDIRECTREAD pfnRead;
    REDIRECTWRITE pfnWrite;
    REDIRECTSEEK pfnSeek;
    REDIRECTCLOSE pfnClose;
    YFILE hFile;
    int32_t nStart;
    int32_t nLength; // -1: not known (a page being written)
    void *pUserData;
};

YFILE EmbOpen(const char *, int, int, void *u) {
    auto *r = static_cast<EmbeddedIo *>(u);
    if (r->pfnSeek(r->hFile, r->nStart, 0, r->pUserData) != r->nStart) return -1;
    return r->hFile;
}
int EmbRead(YFILE h, void *p, uint32_t n, void *u) {
    auto *r = static_cast<EmbeddedIo *>(u);
    return r->pfnRead(h, p, n, r->pUserData);
}
int EmbWrite(YFILE h, const void *p, uint32_t n, void *u) {
    auto *r = static_cast<EmbeddedIo *>(u);
    return r->pfnWrite(h, p, n, r->pUserData);
}
int32_t EmbSeek(YFILE h, int32_t off, int origin, void *u) {
    auto *r = static_cast<EmbeddedIo *>(u);
    int32_t pos;
    if (origin == 0) pos = r->pfnSeek(h, r->nStart + off, 0, r->pUserData);
    else if (origin == 2 && r->nLength >= 0) pos = r->pfnSeek(h, r->nStart + r->nLength + off, 0, r->pUserData);
    else pos = r->pfnSeek(h, off, origin, r->pUserData);
    return pos < 0 ? pos : pos - r->nStart;
}
int EmbClose(YFILE, void *) { return 0; } // the TIFF file stays open

// Runs fn with the embedded data shown as a whole file; the thread's own
// functions are back afterwards, whatever the result.
template <class Fn> int WithEmbedded(YFILE h, int32_t start, int32_t length, Fn fn) {
    EmbeddedIo r{EmbOpen, EmbRead, EmbWrite, EmbSeek, EmbClose, h, start, length, nullptr};
    r.pUserData = &r;
    Y_FilterIO(&r.pfnOpen, &r.pfnRead, &r.pfnWrite, &r.pfnSeek, &r.pfnClose, &r.pUserData);
    const int st = fn();
    Y_FilterIO(&r.pfnOpen, &r.pfnRead, &r.pfnWrite, &r.pfnSeek, &r.pfnClose, &r.pUserData);
    return st;
}

int32_t Clamp32(uint32_t v) { return v > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(v); }

} // namespace

int SiblingInfo(FLTINFOPARAMS *p, TiffFileCursor &c, TiffPageInfo &pg) {
    const Sibling &dxf = Dxf();
    if (!dxf.pfnInfo) return kNoDxf;
    if (pg.offsets.empty() || pg.counts.empty()) return 0;
    const int st = WithEmbedded(c.hFile, Clamp32(pg.offsets[0]), Clamp32(pg.counts[0]), [&] { return dxf.pfnInfo(p); });
    if (st == YX_OK) p->pFileInfo->Format = FILE_TIF_DXF;
    return st;
}

int SiblingLoadDxf(FLTLOADPARAMS *p, YFILE h, const TiffPageInfo &pg) {
    const Sibling &dxf = Dxf();
    if (!dxf.pfnLoad) return kNoDxf;
    return WithEmbedded(h, Clamp32(pg.offsets[0]), Clamp32(pg.counts[0]), [&] { return dxf.pfnLoad(p); });
}

int SiblingLoadJbig(FLTLOADPARAMS *p, YFILE h, const TiffPageInfo &pg) {
    const Sibling &jbig = Jbig();
    if (!jbig.pfnLoad) return kNoJbig;
    p->pBitmap->nViewPerspective = pg.nViewPerspective;
    if (pg.nFillOrder != 1) p->LoadOptions.Flags |= 1;
    return WithEmbedded(h, Clamp32(pg.offsets[0]), Clamp32(pg.counts[0]), [&] { return jbig.pfnLoad(p); });
}

int SiblingSave(FLTSAVEPARAMS *p, YFILE h, bool bDxf, uint32_t &uByteCount) {
    const Sibling &s = bDxf ? Dxf() : Jbig();
    if (!s.pfnSave) return bDxf ? kNoDxf : kNoJbig;
    const int32_t start = Y_RedirectedSeek(h, 0, 1);
    if (start < 0) return YX_ERR_SEEK;
    const int st = WithEmbedded(h, start, -1, [&] { return s.pfnSave(p); });
    const int32_t end = Y_RedirectedSeek(h, 0, 2);
    if (end < start) return YX_ERR_SEEK;
    uByteCount = static_cast<uint32_t>(end - start);
    return st;
}

} // namespace yx::tif
