// Rasterising through the PostScript interpreter library (yxgsdll.so beside
// this module): the job primitives, the callback that hands a rendered page
// to the load's row callback, and the PDF and PostScript jobs.
//
// The interpreter is process-wide with one job at a time: its entry points,
// the job flag, the active request and the page state live here, so a job
// may run on any thread and its callback fills that job's bitmap only.
#include "dsc_scan.h"
#include "pdf_internal.h"

#include <flt_io.h>
#include <yx/yxkernel.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace yx::pdf {
namespace {

constexpr const char *kEntryNames[10] = {
    "gsdll_revision", "gsdll_init",      "gsdll_execute_begin", "gsdll_execute_cont",  "gsdll_execute_end",
    "gsdll_exit",     "gsdll_lock_device", "gsdll_copy_dib",    "gsdll_copy_palette", "gsdll_get_bitmap_row"};
enum { eRevision, eInit, eBegin, eCont, eEnd, eExit, eLock, eCopyDib, eCopyPalette, eGetRow };

// Results of a feed that mean the text was taken.
constexpr int kStopped = -1780;
bool Accepted(int r) { return r == 0 || r == -101 || r == kStopped; }

struct Interpreter {
    std::mutex lock; // loading, unloading, and the job flag's test and set
    HMODULE lib = nullptr;
    void *entries[10] = {};
    bool jobOpen = false;
    std::thread::id owner; // the thread that started the open job
    int lastFeed = 1;
    unsigned char *device = nullptr;
    int pageStatus = 1;
    bool pageSeen = false;
    bool stopAfterPage = false; // a PostScript job: its page is the only one shown
    FLTLOADPARAMS *active = nullptr;
};
Interpreter g_interp;

template <typename F> F Entry(int i) { return reinterpret_cast<F>(g_interp.entries[i]); }

std::string ModuleFolder() {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&ModuleFolder), &self) || !self.dli_fname) return {};
    std::string path = self.dli_fname;
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The page the interpreter rendered, row by row into the active request.
int PageReady(unsigned char *device) {
    Interpreter &g = g_interp;
    FLTLOADPARAMS *p = g.active;
    if (!p || !p->pBitmap) return 0; // a probe's page
    auto lockDevice = Entry<PFN_gsdll_lock_device>(eLock);
    auto getRow = Entry<PFN_gsdll_get_bitmap_row>(eGetRow);
    if (!lockDevice || !getRow) return 0;
    g.pageSeen = true;
    lockDevice(device, 1);
    struct Unlock {
        PFN_gsdll_lock_device f;
        unsigned char *d;
        ~Unlock() { f(d, 0); }
    } unlock{lockDevice, device};
    struct_YORL_Bitmap *bmp = p->pBitmap;
    BITMAPINFOHEADER head{};
    if (getRow(device, &head, nullptr, nullptr, 0) != 0) {
        g.pageStatus = YX_ERR_FORMAT;
        return 0;
    }
    if (head.biWidth != bmp->nWidth || head.biHeight != bmp->nHeight) {
        g.pageStatus = YX_ERR_RANGE;
        return 0;
    }
    if (head.biBitCount != bmp->nBitsPerPixel) {
        g.pageStatus = YX_ERR_BPP;
        return 0;
    }
    if (bmp->nBitsPerPixel <= 8) {
        RGBQUAD pal[256] = {};
        getRow(device, nullptr, pal, nullptr, 0);
        HPALETTE h = Y_CreatePalette(pal, 1 << head.biBitCount);
        if (bmp->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(bmp->hPalette));
        bmp->hPalette = h;
    }
    const int height = bmp->nHeight;
    for (int r = 0; r < height; ++r) {
        unsigned char *row = nullptr;
        if (getRow(device, nullptr, nullptr, &row, static_cast<unsigned>(r)) != 0) continue;
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (r == 0) flags |= READ_FIRST_ROW;
        if (r == height - 1) flags |= READ_LAST_ROW;
        const int s = p->pfnReadCallback(p->pFileInfo, bmp, row, flags, r, 1, p->pUserData);
        g.pageStatus = s;
        if (s == -29) return kStopped;
        if (s != YX_OK) return -1;
    }
    // the page asked for is the only one the selector shows: the rest of
    // the document is not run
    return g.stopAfterPage ? kStopped : 0;
}

int Callback(int message, char *str, unsigned long count) {
    switch (message) {
    case GSDLL_STDOUT: return static_cast<int>(count);
    case GSDLL_DEVICE: g_interp.device = reinterpret_cast<unsigned char *>(str); return 0;
    case GSDLL_SYNC: return -1;
    case GSDLL_PAGE: return str ? PageReady(g_interp.device) : 0;
    default: return 0;
    }
}

// The name as an absolute path: the run command and the read permission
// name the same file whatever the interpreter's folder.
std::string AbsoluteName(const char *name) {
    std::string s = name;
    if (!s.empty() && s[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) s = std::string(cwd) + "/" + s;
    }
    return s;
}

std::string Format(const char *fmt, int v) {
    const int n = std::snprintf(nullptr, 0, fmt, v);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::snprintf(s.data(), s.size() + 1, fmt, v);
    return s;
}

// A started job with the request's arguments; -9 when it cannot start.
int StartJob(FLTLOADPARAMS *p, bool pdf) {
    std::vector<std::string> args = JobArguments(p, pdf);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    if (InterpStart(static_cast<int>(argv.size()), argv.data()) != 0) {
        InterpFinish();
        return YX_ERR_FORMAT;
    }
    g_interp.active = p;
    ThreadRecord()->pActiveRequest = p;
    return YX_OK;
}

// The job's result from its last feed, then the job ends.
int EndJob(int fed) {
    Interpreter &g = g_interp;
    int status = YX_ERR_FORMAT;
    if (Accepted(fed)) status = g.pageSeen ? g.pageStatus : YX_ERR_FORMAT;
    g.active = nullptr;
    ThreadRecord()->pActiveRequest = nullptr;
    InterpFinish();
    return status;
}

// Where a DSC document's parts lie: everything ahead of its first page
// (header, prolog, setup), and one page.
struct DscPieces {
    int64_t prologEnd = 0, pageBegin = 0, pageEnd = 0;
};

// The pieces for page n (from 1) of a DSC document whose pages stand on
// their own: not one of special page order, the page asked for counted and
// placed after the prolog. False otherwise: the whole file runs.
bool PagePieces(YFILE h, int n, DscPieces &out) {
    DSCDOCUMENT *doc = DscScan(h);
    bool ok = doc && !doc->eps && !doc->binaryHeader && doc->pageOrder != kDscSpecial && n >= 1 &&
              static_cast<size_t>(n) <= doc->pages.size();
    if (ok) {
        const DSCPAGE &first = doc->pages.front(), &page = doc->pages[size_t(n) - 1];
        out = DscPieces{first.begin, page.begin, page.end};
        ok = out.prologEnd > 0 && out.pageBegin >= out.prologEnd && out.pageEnd > out.pageBegin;
    }
    DscRelease(doc);
    return ok;
}

// Feeds the file's bytes from begin to end in pieces: the last feed result
// (0 while the interpreter wants more), or -1 when a read fails.
int FeedBytes(YFILE h, int64_t begin, int64_t end) {
    if (begin < 0 || end > INT32_MAX || Y_RedirectedSeek(h, static_cast<int32_t>(begin), 0) != begin) return -1;
    std::vector<char> piece(65536);
    int fed = 0;
    for (int64_t at = begin; at < end && fed == 0;) {
        const int n = static_cast<int>(std::min<int64_t>(end - at, static_cast<int64_t>(piece.size())));
        if (Y_RedirectedRead(h, piece.data(), static_cast<uint32_t>(n)) != n) return -1;
        fed = InterpFeed(piece.data(), n);
        at += n;
    }
    return fed;
}

} // namespace

// ---- job primitives -----------------------------------------------------------
int InterpLoad() {
    Interpreter &g = g_interp;
    std::lock_guard<std::mutex> lock(g.lock);
    if (g.lib) return 0;
    g.jobOpen = false;
    const std::string path = ModuleFolder() + "yxgsdll.so";
    HMODULE h = path.size() > 11 ? LoadLibraryA(path.c_str()) : nullptr;
    void *entries[10] = {};
    bool all = h != nullptr;
    for (int i = 0; all && i < 10; ++i) {
        entries[i] = reinterpret_cast<void *>(GetProcAddress(h, kEntryNames[i]));
        all = entries[i] != nullptr;
    }
    if (!all) {
        if (h) FreeLibrary(h);
        return -1;
    }
    g.lib = h;
    std::memcpy(g.entries, entries, sizeof entries);
    std::memcpy(ThreadRecord()->pfnEntries, entries, sizeof entries);
    return 0;
}

int InterpStart(int argc, char **argv) {
    Interpreter &g = g_interp;
    {
        std::lock_guard<std::mutex> lock(g.lock);
        if (!g.lib || g.jobOpen || !g.entries[eInit] || !g.entries[eBegin]) return -1;
        g.jobOpen = true; // taken: a second start fails until this job ends
        g.owner = std::this_thread::get_id();
        g.lastFeed = 0;
        g.pageStatus = YX_OK;
        g.pageSeen = false;
        g.stopAfterPage = false;
        g.active = nullptr;
    }
    auto release = [&] {
        std::lock_guard<std::mutex> lock(g.lock);
        g.jobOpen = false;
    };
    const int r = Entry<PFN_gsdll_init>(eInit)(Callback, nullptr, argc, argv);
    if (r != 0) {
        release();
        return r == 100 ? 100 : -1;
    }
    const int b = Entry<PFN_gsdll_execute_begin>(eBegin)();
    if (b != 0) {
        // the interpreter was started: leave it again
        if (auto ex = Entry<PFN_gsdll_exit>(eExit)) ex();
        release();
    }
    return b;
}

// Only the thread that started the open job feeds and finishes it: another
// thread's start that failed must not end it.
bool OwnsJob(const Interpreter &g) { return g.jobOpen && g.owner == std::this_thread::get_id(); }

int InterpFeed(const char *pText, int nLength) {
    Interpreter &g = g_interp;
    if (!g.lib || !OwnsJob(g) || !g.entries[eCont]) return -1;
    g.lastFeed = Entry<PFN_gsdll_execute_cont>(eCont)(pText, nLength);
    return g.lastFeed;
}

int InterpFinish() {
    Interpreter &g = g_interp;
    if (!g.lib || !OwnsJob(g)) return -1;
    auto end = Entry<PFN_gsdll_execute_end>(eEnd);
    auto ex = Entry<PFN_gsdll_exit>(eExit);
    if (end && ex) {
        if (g.lastFeed == 0) end();
        ex();
    }
    std::lock_guard<std::mutex> lock(g.lock);
    g.jobOpen = false;
    return 0;
}

void InterpUnload() {
    Interpreter &g = g_interp;
    std::lock_guard<std::mutex> lock(g.lock);
    if (g.jobOpen) {
        if (g.lastFeed == 0 && g.entries[eEnd]) Entry<PFN_gsdll_execute_end>(eEnd)();
        if (g.entries[eExit]) Entry<PFN_gsdll_exit>(eExit)();
        g.jobOpen = false;
    }
    std::memset(g.entries, 0, sizeof g.entries);
    g.device = nullptr;
    if (g.lib) FreeLibrary(g.lib);
    g.lib = nullptr;
}

int InterpProbe(const char *pText, int nLength) {
    if (InterpLoad() != 0) return -1;
    if (InterpStart(0, nullptr) != 0) {
        InterpFinish();
        return -1;
    }
    const int r = InterpFeed(pText, nLength);
    InterpFinish();
    return r == 0 ? 0 : YX_ERR_FORMAT;
}

// ---- argument vectors, run command, fonts folder ---------------------------------
std::string RunCommand(const char *pszFile) {
    std::string out = "(";
    for (const char *c = pszFile; *c; ++c) {
        const auto b = static_cast<unsigned char>(*c);
        if (b == '(' || b == ')' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 0x20 || b == 0x7F) {
            // line ends would be read as a line feed: every control byte as octal
            char oct[5];
            std::snprintf(oct, sizeof oct, "\\%03o", b);
            out += oct;
        } else {
            out += static_cast<char>(b);
        }
    }
    return out + ") run\n";
}

std::vector<std::string> JobArguments(const FLTLOADPARAMS *p, bool bPdf) {
    const FILEPDFOPTIONS &o = p->PdfOptions;
    const bool libFonts = o.bUseLibFonts != 0;
    const int page = p->pFileInfo ? p->pFileInfo->PageNumber : 1;
    std::vector<std::string> v = {
        libFonts ? "-dNOPAUSE" : "-dNOPLATFONTS",
        "-dSAFER",
        Format("-dTextAlphaBits=%d", o.nTextAlpha),
        Format("-dGraphicsAlphaBits=%d", o.nGraphicsAlpha),
        Format("-dDEVICEXRESOLUTION=%d", o.nXResolution),
        Format("-dDEVICEYRESOLUTION=%d", o.nYResolution),
        Format("-dBitsPerPixel=%d", o.nDisplayDepth),
        bPdf ? Format("-dFirstPage=%d", page) : std::string("-dFIXEDMEDIA"),
        bPdf ? Format("-dLastPage=%d", page) : std::string("-sPAPERSIZE=letter"),
    };
    // a document that names a larger or smaller page than Letter is drawn on
    // that page: its size in points, which the interpreter rounds back to the
    // size described
    const struct_file_information *fi = p->pFileInfo;
    if (!bPdf && fi && fi->Format != FILE_EPS && o.nXResolution > 0 && o.nYResolution > 0 &&
        (int64_t{fi->Width} != (int64_t{17} * o.nXResolution + 1) / 2 ||
         int64_t{fi->Height} != int64_t{11} * o.nYResolution)) {
        char side[64];
        std::snprintf(side, sizeof side, "-dDEVICEWIDTHPOINTS=%.6f", fi->Width * 72.0 / o.nXResolution);
        v[8] = side;
        std::snprintf(side, sizeof side, "-dDEVICEHEIGHTPOINTS=%.6f", fi->Height * 72.0 / o.nYResolution);
        v.push_back(side);
    }
    if (!libFonts) v.push_back("-sFONTPATH=" + FontsFolder());
    // besides its own resources and fonts, the job reads its document only
    if (p->pszFile) v.push_back("--permit-file-read=" + AbsoluteName(p->pszFile));
    return v;
}

std::string FontsFolder() {
    std::string path;
    if (HMODULE shell = LoadLibraryA("shell32.dll")) {
        auto proc = [&](const char *name) { return reinterpret_cast<void *>(GetProcAddress(shell, name)); };
        auto getMalloc = reinterpret_cast<PFN_SHGetMalloc>(proc("SHGetMalloc"));
        auto location = reinterpret_cast<PFN_SHGetSpecialFolderLocation>(proc("SHGetSpecialFolderLocation"));
        auto toPath = reinterpret_cast<PFN_SHGetPathFromIDListA>(proc("SHGetPathFromIDListA"));
        IMalloc *alloc = nullptr;
        if (getMalloc && location && toPath && getMalloc(&alloc) == S_OK && alloc) {
            LPITEMIDLIST pidl = nullptr;
            char buf[MAX_PATH] = {};
            if (location(nullptr, CSIDL_FONTS, &pidl) == S_OK && pidl) {
                if (toPath(pidl, buf)) path = buf;
                alloc->Free(pidl);
            }
            alloc->Release();
        }
        FreeLibrary(shell);
    }
    if (path.empty()) {
        char win[MAX_PATH] = {};
        const UINT n = GetWindowsDirectoryA(win, sizeof win);
        if (n > 0 && n < sizeof win) path = std::string(win) + "/Fonts";
    }
    return path;
}

// ---- the load jobs -------------------------------------------------------------
int PdfJob(FLTLOADPARAMS *p) {
    if (!p->pszFile) return -8;
    if (!p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    const std::string run = RunCommand(AbsoluteName(p->pszFile).c_str());
    if (InterpLoad() != 0) return -1;
    const int s = StartJob(p, true);
    if (s != YX_OK) return s;
    return EndJob(InterpFeed(run.data(), static_cast<int>(run.size())));
}

int PostScriptJob(FLTLOADPARAMS *p) {
    if (!p->pszFile) return -8;
    if (!p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    const YFILE h = Y_RedirectedOpen(p->pszFile, yx::flt::kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    yx::flt::FileCloser closer{h};
    const std::string run = RunCommand(AbsoluteName(p->pszFile).c_str());
    if (InterpLoad() != 0) return -1;
    const int s = StartJob(p, false);
    if (s != YX_OK) return s;
    const struct_file_information *fi = p->pFileInfo;
    g_interp.stopAfterPage = true;
    int fed = 0;
    DscPieces pieces;
    if (fi->TotalPages > 1 && PagePieces(h, fi->PageNumber, pieces)) {
        // a DSC document: its prolog and setup, then only the page asked for
        fed = FeedBytes(h, 0, pieces.prologEnd);
        if (fed == 0) fed = FeedBytes(h, pieces.pageBegin, pieces.pageEnd);
    } else {
        if (fi->TotalPages > 1) {
            // EndPage answers a boolean for every reason: installing it already
            // calls it for the device's deactivation
            const std::string select = Format(
                "<< /EndPage { 0 eq {\n%d eq\t\ndup not { erasepage } if\n} { pop false } ifelse\n} bind\n>> setpagedevice",
                fi->PageNumber - 1);
            InterpFeed(select.data(), static_cast<int>(select.size()));
        }
        fed = InterpFeed(run.data(), static_cast<int>(run.size()));
    }
    // an EPS file that leaves its page unshown shows it at the end
    if (fed == 0 && !g_interp.pageSeen && fi->Format == FILE_EPS) fed = InterpFeed("showpage\n", 9);
    return EndJob(fed);
}

} // namespace yx::pdf
