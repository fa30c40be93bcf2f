// Document pages through the PDF plug-in, whole processes next to the tools
// that do the same: page 10 of a 20-page text PDF at 96 dpi by yxconvert
// (its interpreter helper started included) and by gs; the page count of a
// 2,000-page PostScript file by the DSC scanner (in the engine and as
// yxconvert --info) and psselect -p1000 picking one page of it; its pages 2
// and 1999 by yxconvert.
#include <yx/yxfile.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string &Dir() {
    static const std::string d = [] {
        const char *t = std::getenv("TMPDIR");
        std::string dir = std::string(t && *t ? t : "/tmp") + "/yx_pdf_bench_" + std::to_string(getpid());
        std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
        std::atexit([] { std::system(("rm -rf " + Dir()).c_str()); });
        return dir;
    }();
    return d;
}

void Run(const std::string &cmd) {
    if (std::system(("env HOME=" + Dir() + " TMPDIR=" + Dir() + " sh -c \"" + cmd + "\" >/dev/null 2>&1").c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

// groff's text of 20 pages, as PDF by Ghostscript.
const std::string &TextPdf() {
    static const std::string pdf = [] {
        std::string text;
        for (int p = 1; p <= 20; ++p) {
            text += ".sp 2\n.ps 20\nPage " + std::to_string(p) + "\n.ps 10\n.sp\n";
            for (int l = 0; l < 50; ++l)
                text += "Line " + std::to_string(l) + " of page " + std::to_string(p) +
                        ": the quick brown fox jumps over the lazy dog, again and again.\n.br\n";
            if (p < 20) text += ".bp\n";
        }
        FILE *f = std::fopen((Dir() + "/text.tr").c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        Run("groff -Tps " + Dir() + "/text.tr > " + Dir() + "/text.ps && gs -q -dSAFER -dBATCH -dNOPAUSE "
            "-sDEVICE=pdfwrite -sOutputFile=" + Dir() + "/text.pdf " + Dir() + "/text.ps");
        return Dir() + "/text.pdf";
    }();
    return pdf;
}

// 2,000 pages of DSC PostScript.
const std::string &LongPs() {
    static const std::string ps = [] {
        const std::string f = Dir() + "/long.ps";
        FILE *out = std::fopen(f.c_str(), "w");
        std::fputs("%!PS-Adobe-3.0\n%%Pages: 2000\n%%EndComments\n%%BeginProlog\n/F /Times-Roman findfont 12 "
                   "scalefont def\n%%EndProlog\n",
                   out);
        for (int p = 1; p <= 2000; ++p) {
            std::fprintf(out, "%%%%Page: %d %d\nF setfont\n", p, p);
            for (int l = 0; l < 40; ++l) std::fprintf(out, "72 %d moveto (Line %d of page %d) show\n", 720 - 15 * l, l, p);
            std::fputs("showpage\n", out);
        }
        std::fputs("%%Trailer\n%%EOF\n", out);
        std::fclose(out);
        return f;
    }();
    return ps;
}

template <typename F> void Timed(benchmark::State &state, F f) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

void BM_YxconvertPage10(benchmark::State &state) {
    const std::string pdf = TextPdf();
    Timed(state, [&] { Run(std::string(YXCONVERT) + " --page 10 " + pdf + " " + Dir() + "/ours.ppm"); });
}
BENCHMARK(BM_YxconvertPage10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GsPage10(benchmark::State &state) {
    const std::string pdf = TextPdf();
    Timed(state, [&] {
        Run("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -dDEVICEXRESOLUTION=96 -dDEVICEYRESOLUTION=96 "
            "-dTextAlphaBits=4 -dGraphicsAlphaBits=1 -dFirstPage=10 -dLastPage=10 -sOutputFile=" + Dir() + "/gs.ppm " +
            pdf);
    });
}
BENCHMARK(BM_GsPage10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScanPagesInEngine(benchmark::State &state) {
    const std::string ps = LongPs();
    struct_file_information warm{};
    Y_FileInfo(ps.c_str(), &warm, 0, nullptr); // the plug-in and its libraries loaded once
    for (auto _ : state) {
        struct_file_information fi{};
        if (Y_FileInfo(ps.c_str(), &fi, 0, nullptr) != YX_OK || fi.TotalPages != 2000) state.SkipWithError("pages");
    }
}
BENCHMARK(BM_ScanPagesInEngine)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ScanPagesYxconvertInfo(benchmark::State &state) {
    const std::string ps = LongPs();
    Timed(state, [&] { Run(std::string(YXCONVERT) + " --info " + ps); });
}
BENCHMARK(BM_ScanPagesYxconvertInfo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Pages 2 and 1999 of the long file: each runs after the prolog alone, not
// after the pages before it.
void BM_YxconvertPsPage(benchmark::State &state) {
    const std::string ps = LongPs(), page = std::to_string(state.range(0));
    Timed(state, [&] { Run(std::string(YXCONVERT) + " --page " + page + " " + ps + " " + Dir() + "/ps.ppm"); });
}
BENCHMARK(BM_YxconvertPsPage)->Arg(2)->Arg(1999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PsselectPage1000(benchmark::State &state) {
    const std::string ps = LongPs();
    Timed(state, [&] { Run("psselect -q -p1000 " + ps + " " + Dir() + "/one.ps"); });
}
BENCHMARK(BM_PsselectPage1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
