// Shared by the PDF plug-in's tests: the module's entries called directly,
// documents made by outside tools in a scratch folder (the tools get it as
// their HOME and temporary folder), and page comparisons.
#pragma once

#include <flt_test_util.h>
#include <gsdll.h>
#include <yx/yxfile.h>
#include <yx/yxplugin.h>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace pdftest {

// Gives the folder, with its trailing slash, of the shared object that dladdr reports for
// Y_FileInfo. Without a slash in the name rfind gives npos, npos + 1 wraps to 0 and the result is
// empty, so dlopen in Module would then get a bare file name.
inline std::string OutFolder() {
    Dl_info info{};
    dladdr(reinterpret_cast<void *>(&Y_FileInfo), &info);
    std::string p = info.dli_fname ? info.dli_fname : "";
    return p.substr(0, p.rfind('/') + 1);
}

// RTLD_NOW binds the symbols at load, so an unresolved function fails here and not in the middle
// of a test. The failure is recorded but does not stop the test, so callers have to cope with a
// null handle.
inline void *Module(const char *file) {
    void *m = dlopen((OutFolder() + file).c_str(), RTLD_NOW);
    EXPECT_NE(m, nullptr) << file << ": " << dlerror();
    return m;
}

// The plug-in is loaded on the first call and its handle kept for the life of the process. A null
// result stands for a missing module or a missing name, so callers test it before the call.
inline void *Symbol(const char *name) {
    static void *m = Module("yxfpdf.so");
    return m ? dlsym(m, name) : nullptr;
}

// An ASSERT leaves just this function: after a failure the calling test goes on with the limits
// unchanged.
inline void SetTimeLimits(int probeMs, int jobMs) {
    static void *gs = Module("yxgsdll.so");
    auto set = reinterpret_cast<PFN_YxGsTestSetTimeLimits>(gs ? dlsym(gs, "YxGsTestSetTimeLimits") : nullptr);
    ASSERT_NE(set, nullptr);
    set(probeMs, jobMs);
}

// What Info brings back: the entry's answer, the page number found in the load options after the
// call, and the file information it filled.
struct Probe {
    int status = 0;
    int writtenBack = 0;
    struct_file_information fi{};
};

// fltInfo on a file, with the request's page and resolution.
inline Probe Info(const std::string &file, int page, int xdpi = 96, int ydpi = 96) {
    Probe r;
    auto info = reinterpret_cast<int (*)(FLTINFOPARAMS *)>(Symbol("fltInfo"));
    // Without the entry the result keeps its defaults, a status of 0 and an empty fi.
    if (!info) return r;
    // The entry gets both the name and this open handle. The handle belongs to Info, which closes
    // it once the results are read.
    const YFILE h = Y_RedirectedOpen(file.c_str(), Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
    EXPECT_GE(h, 0) << file;
    FLTINFOPARAMS p{};
    p.pszFile = file.c_str();
    p.hFile = h;
    p.pFileInfo = &r.fi;
    p.LoadOptions.uStructSize = sizeof p.LoadOptions;
    p.LoadOptions.PageNumber = page;
    p.PdfOptions = FILEPDFOPTIONS{28, 1, xdpi, ydpi, 24, 4, 1};
    r.fi.Order = ORDER_BGR;
    r.status = info(&p);
    // Read after the call, since the entry receives p by pointer and may change the page asked
    // for.
    r.writtenBack = p.LoadOptions.PageNumber;
    Y_RedirectedClose(h);
    return r;
}

// Filled by LoadDirect: the entry's status, and what its row callback saw.
struct Direct {
    int status = 0;
    int rows = 0;
    uint32_t firstFlags = 0, lastFlags = 0;
};

// fltLoad on a file described as format, into a bitmap of w x h.
inline Direct LoadDirect(const std::string &file, int format, int w, int h, bool noName = false) {
    Direct d;
    auto load = reinterpret_cast<int (*)(FLTLOADPARAMS *)>(Symbol("fltLoad"));
    if (!load) return d;
    // The entry takes a plain function pointer, so the callback is a static member and reaches the
    // result through the user pointer. d lives on LoadDirect's stack, which is enough because it
    // is used during the call.
    struct Count {
        static int Row(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t flags, int, int, void *u) {
            auto *d = static_cast<Direct *>(u);
            // The old count is tested, so firstFlags is set by the first row alone; with a single
            // row both flag fields are equal.
            if (d->rows++ == 0) d->firstFlags = flags;
            d->lastFlags = flags;
            return YX_OK;
        }
    };
    // The description comes from the caller and not from fltInfo, so a test can state a format or
    // size that the file does not have.
    struct_file_information fi{};
    fi.Format = format;
    fi.Width = w;
    fi.Height = h;
    fi.PageNumber = 1;
    fi.TotalPages = 1;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, w, h, 24);
    FLTLOADPARAMS p{};
    // noName passes a null file name to the entry.
    p.pszFile = noName ? nullptr : file.c_str();
    p.pBitmap = &bmp;
    p.pfnReadCallback = Count::Row;
    p.pUserData = &d;
    p.pFileInfo = &fi;
    p.PdfOptions = FILEPDFOPTIONS{28, 1, 96, 96, 24, 4, 1};
    d.status = load(&p);
    return d;
}

// The counts stay 0 when sameSize is false, so a test has to look at sameSize before it trusts
// differing == 0.
struct Diff {
    bool sameSize = false;
    long pixels = 0, differing = 0, inked = 0;
    int maxLevel = 0;
};

inline Diff Compare(const flttest::Img &a, const flttest::Img &b) {
    Diff d;
    // Three channels are required because the loop below indexes i * 3 + c in both pictures.
    d.sameSize = a.w == b.w && a.h == b.h && a.channels == 3 && b.channels == 3;
    if (!d.sameSize) return d;
    d.pixels = long(a.w) * a.h;
    for (long i = 0; i < d.pixels; ++i) {
        int m = 0;
        bool ink = false;
        for (int c = 0; c < 3; ++c) {
            m = std::max(m, std::abs(int(a.v[size_t(i * 3 + c)]) - int(b.v[size_t(i * 3 + c)])));
            // Ink is judged on a alone, and one channel is enough: (255, 255, 199) counts, (200,
            // 200, 200) does not.
            ink = ink || a.v[size_t(i * 3 + c)] < 200;
        }
        d.differing += m > 0;
        d.inked += ink;
        d.maxLevel = std::max(d.maxLevel, m);
    }
    return d;
}

// Over the area both cover.
inline double Psnr(const flttest::Img &a, const flttest::Img &b) {
    const int w = std::min(a.w, b.w), h = std::min(a.h, b.h);
    double se = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            // Each picture is indexed with its own width, so rows stay aligned when the widths
            // differ. Both must hold three channels.
            const double e = double(a.v[size_t(y) * a.w * 3 + x]) - double(b.v[size_t(y) * b.w * 3 + x]);
            se += e * e;
        }
    const double mse = se / (double(w) * h * 3);
    // Equal pictures would divide by zero, so they get 99. A mean square error of 65.025 gives 10
    // * log10(1000) = 30 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

class PdfTest : public ::testing::Test {
public:
    // The folder is shared by the tests of a suite, so a file name used twice means the same file.
    static void SetUpTestSuite() {
        dir_ = flttest::TempDir("pdf");
        FILEPDFOPTIONS o{28, 1, 96, 96, 24, 4, 1};
        Y_SetPDFOptions(&o);
    }

    // An outside tool with the scratch folder as HOME and temporary folder.
    static void Tool(const std::string &cmd) {
        // cmd is placed inside double quotes: it must hold none of its own, and the outer shell
        // expands any dollar sign first. The inner sh puts a whole chain of commands under these
        // variables.
        flttest::Sh("env HOME=" + dir_ + " TMPDIR=" + dir_ + " XDG_CACHE_HOME=" + dir_ + " XDG_CONFIG_HOME=" + dir_ +
                    " sh -c \"" + cmd + "\" >/dev/null 2>&1 </dev/null");
    }
    // The variables reach just the first command of cmd, and its error output is dropped. The exit
    // status is not looked at; a failed tool shows as missing text.
    static std::string Capture(const std::string &cmd) {
        std::string out;
        FILE *p = popen(("env HOME=" + dir_ + " TMPDIR=" + dir_ + " " + cmd + " 2>/dev/null").c_str(), "r");
        if (!p) return out;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
        return out;
    }
    static std::string Write(const std::string &name, const std::string &bytes) {
        const std::string f = dir_ + "/" + name;
        flttest::WriteFile(f, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return f;
    }
    static Probe InfoBytes(const std::string &bytes, int page, int xdpi = 96, int ydpi = 96) {
        return Info(Write("bytes.ps", bytes), page, xdpi, ydpi);
    }

    // A one-page PDF of the given MediaBox and rotation, its cross-reference
    // table written by qpdf.
    static std::string MakePdf(const std::string &box, int rotate) {
        // The text has no cross-reference table, so qpdf has to rebuild it. qpdf also ends with a
        // nonzero status on mere warnings, which is why the command below is judged by test -s on
        // its output.
        const std::string raw = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                                "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Rotate " +
                                std::to_string(rotate) + " >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
        const std::string name = "box" + std::to_string(count_++);
        Write(name + ".raw", raw);
        flttest::Sh("cd " + dir_ + " && HOME=" + dir_ + " qpdf " + name + ".raw " + name +
                    ".pdf >/dev/null 2>&1; test -s " + name + ".pdf");
        return dir_ + "/" + name + ".pdf";
    }

    // groff's PostScript of n pages of text.
    static std::string GroffDocument(int pages) {
        const std::string name = dir_ + "/doc" + std::to_string(pages);
        std::string text;
        for (int p = 1; p <= pages; ++p) {
            text += ".sp 2\n.ps 20\nPage " + std::to_string(p) + " of the document\n.ps 10\n.sp\n";
            for (int l = 0; l < 30; ++l)
                text += "Line " + std::to_string(l) + " on page " + std::to_string(p) +
                        ": the quick brown fox jumps over the lazy dog.\n.br\n";
            // The break goes between pages, so the last page is not followed by an empty one.
            if (p < pages) text += ".bp\n";
        }
        Write("doc" + std::to_string(pages) + ".tr", text);
        Tool("groff -Tps -P-pletter " + name + ".tr > " + name + ".ps");
        return name + ".ps";
    }

    // The same as PDF, written by Ghostscript.
    static std::string TextPdf(int pages) {
        const std::string ps = GroffDocument(pages);
        // Swaps the three characters ".ps", so doc2.ps becomes doc2.pdf.
        const std::string pdf = ps.substr(0, ps.size() - 3) + ".pdf";
        Tool("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=" + pdf + " " + ps);
        return pdf;
    }

    static std::string dir_;
    static int count_;
};
// Inline definitions let several sources include this header and still share one folder and one
// counter.
inline std::string PdfTest::dir_;
inline int PdfTest::count_ = 0;

} // namespace pdftest
