// Recognition of one A4 page at 300 dpi (2480 x 3508, bilevel) through
// Y_RecognizeOCR, next to the tesseract command on the same page as a TIFF.
// Both run single-threaded (OMP_THREAD_LIMIT=1); pin the run to one core.
#include <yx/yxocr.h>

#include <benchmark/benchmark.h>

#include "ocr_pages.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Renders one page of generated text into a temporary folder and times its recognition by the
// engine and by the tesseract command. Folder does the rendering on its first call, and the
// benchmarks call it before their loops so that this stays untimed. The engine reads the page as
// PBM through LoadPage, tesseract as TIFF. Processor time is gathered separately from the
// framework's clock: OwnCpu around the engine calls, ChildCpu around the command's loop.
const std::string &Folder() {
    static const std::string dir = [] {
        // Set before either recognizer runs, because OpenMP reads the limit when its runtime
        // starts; the commands run later inherit it.
        setenv("OMP_THREAD_LIMIT", "1", 1);
        char t[] = "/tmp/yxocrbench-XXXXXX";
        std::string d = mkdtemp(t) ? t : "/tmp";
        std::ostringstream text;
        const char *words[] = {"recognition", "of",   "printed", "pages", "reads", "every", "line",  "and",
                               "column",      "with", "its",     "words", "boxes", "while", "quiet", "ships",
                               "sail",        "into", "harbour", "before", "the",  "storm", "comes", "home"};
        // A fixed seed gives the same text, and so the same amount of work, in each run.
        unsigned seed = 7;
        // sixty lines of some eighty characters
        for (int line = 0; line < 60; ++line) {
            size_t n = 0;
            while (n < 76) {
                seed = seed * 1103515245u + 12345u;
                std::string w = words[(seed >> 16) % 24];
                text << w << ((seed >> 8) % 11 == 0 ? ". " : " ");
                // Counts the word and one blank, but not a full stop. A line ends at 76 to 87: at
                // 75, "recognition" still fits the test and adds 12.
                n += w.size() + 1;
            }
            text << "\n";
        }
        // The PBM is converted from the finished bilevel TIFF, so both recognizers get the same
        // pixels. The words contain no apostrophe, which would end the quoted text early.
        std::string cmd = "convert -density 300 -units PixelsPerInch -font Liberation-Serif -pointsize 10 -size 2480x3508 "
                          "xc:white -fill black -annotate +150+180 '" + text.str() + "' "
                          "-threshold 50% -type Bilevel -compress Group4 " + d + "/page.tif && convert " + d +
                          "/page.tif " + d + "/page.pbm";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "ocr_bench: convert failed\n");
        std::atexit([] { std::system(("rm -rf '" + Folder() + "'").c_str()); });
        return d;
    }();
    return dir;
}

// Processor seconds of this process (every thread) and of its waited children.
double OwnCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
// Only children that have been waited for are counted; std::system waits, so a command's time is
// complete when it returns.
double ChildCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

bool LoadPage(struct_YORL_Bitmap &bmp) { return LoadPnm(Folder() + "/page.pbm", bmp); }

// A document kept open with English loaded: the recognition alone.
void BM_RecognizeOCR(benchmark::State &state) {
    Folder();  // the thread limit before the engine starts
    double cpu = 0;
    HOCRDOC doc = nullptr;
    Y_InitDoc(&doc);
    Y_SetOptionOCR(&doc, OCROPT_LANGUAGE, OCRLNG_ENGLISH, nullptr);
    for (auto _ : state) {
        // Loading and freeing the bitmap happen with the timer paused, which leaves only the
        // recognition call in the real time.
        state.PauseTiming();
        struct_YORL_Bitmap bmp{};
        if (!LoadPage(bmp)) {
            state.SkipWithError("no page");
            break;
        }
        state.ResumeTiming();
        const double c0 = OwnCpu();
        int s = Y_RecognizeOCR(&bmp, &doc, 0, nullptr, nullptr);
        cpu += OwnCpu() - c0;
        state.PauseTiming();
        if (s != 1) state.SkipWithError("recognition failed");
        Y_FreeBitmap(&bmp);
        state.ResumeTiming();
    }
    Y_FreeDoc(&doc);
    // Seconds summed over the loop become milliseconds per page: 1.5 s over 3 iterations gives
    // 500.
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0 / double(state.iterations()));
}
BENCHMARK(BM_RecognizeOCR)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// As a program would: open a document, recognize, save the text, close.
void BM_RecognizeOCRWhole(benchmark::State &state) {
    Folder();
    double cpu = 0;
    const std::string out = Folder() + "/ours.txt";
    for (auto _ : state) {
        state.PauseTiming();
        struct_YORL_Bitmap bmp{};
        if (!LoadPage(bmp)) {
            state.SkipWithError("no page");
            break;
        }
        state.ResumeTiming();
        const double c0 = OwnCpu();
        HOCRDOC doc = nullptr;
        Y_InitDoc(&doc);
        int s = Y_RecognizeOCR(&bmp, &doc, 0, nullptr, nullptr);
        // Saving is tried only after a successful recognition, so s holds the first failure and
        // one check below covers both calls.
        if (s == 1) s = Y_SaveDoc(out.c_str(), &doc, FILE_ASCII_STANDARD);
        // Freeing the document is part of the measured work here, unlike in BM_RecognizeOCR, where
        // one document serves all iterations.
        Y_FreeDoc(&doc);
        cpu += OwnCpu() - c0;
        state.PauseTiming();
        if (s != 1) state.SkipWithError("recognition failed");
        Y_FreeBitmap(&bmp);
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0 / double(state.iterations()));
}
BENCHMARK(BM_RecognizeOCRWhole)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_TesseractCommand(benchmark::State &state) {
    const std::string cmd = "tesseract " + Folder() + "/page.tif " + Folder() + "/theirs -l eng >/dev/null 2>&1";
    // Taken after Folder has run for the command string, so the processor time of the convert
    // children is not charged to tesseract.
    const double c0 = ChildCpu();
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("tesseract failed");
    state.counters["cpu_ms"] = benchmark::Counter((ChildCpu() - c0) * 1000.0 / double(state.iterations()));
}
BENCHMARK(BM_TesseractCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
