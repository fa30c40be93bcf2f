// Raster PDF writing next to the tools that do the same, single thread:
// - a group 4 page of an A4 text page at 300 dpi (2480 x 3508, pbmtext and
//   netpbm) saved as a PDF page, next to tiffcp -c g4 of the same page;
// - a 4000 x 3000 photo-like picture saved as a DCT PDF page, next to
//   cjpeg -quality 75 of the same PPM (and at 4:2:2, factor 25);
// - the 101st page appended in place to a 100-page PDF of ours, next to
//   qpdf in.pdf --pages in.pdf page.pdf -- out.pdf.
// The tools run as whole processes; our saves include the engine's
// temporary file and rename.
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string &Dir() {
    static const std::string d = [] {
        const char *t = std::getenv("TMPDIR");
        std::string dir = std::string(t && *t ? t : "/tmp") + "/yx_pdf_write_bench_" + std::to_string(getpid());
        std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
        std::atexit([] { std::system(("rm -rf " + Dir()).c_str()); });
        return dir;
    }();
    return d;
}

bool Run(const std::string &cmd) { return std::system(("cd " + Dir() + " && " + cmd).c_str()) == 0; }

std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

// The text page as PBM and as an uncompressed TIFF; the bitmap of it.
struct TextPage {
    struct_YORL_Bitmap bmp{};
    bool ok = false;
    TextPage() {
        const std::string cmd =
            "for i in $(seq 1 100); do printf 'Line %03d: The quick brown fox jumps over the lazy dog; Pack my box "
            "with five dozen liquor jugs. 0123456789 Fax\\n' $i; done > page.txt"
            " && pbmtext < page.txt | pnmscale 3 2>/dev/null | pamditherbw -threshold | pamtopnm"
            " | pnmpad -white -width 2480 -height 3508 | pamcut -width 2480 -height 3508 > page.pbm"
            " && pnmtotiff -miniswhite page.pbm > plain.tif 2>/dev/null";
        if (!Run(cmd)) return;
        const std::vector<uint8_t> pb = ReadFile(Dir() + "/page.pbm");
        const int w = 2480, h = 3508, line = (w + 7) / 8;
        if (pb.size() < static_cast<size_t>(line) * h) return;
        const uint8_t *bits = pb.data() + pb.size() - static_cast<size_t>(line) * h;
        RGBQUAD pal[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}}; // PBM: 1 is black
        if (Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, 1, ORDER_RGB, pal, TOP_LEFT, nullptr, 0) != YX_OK) return;
        bmp.nXResolution = bmp.nYResolution = 300;
        Y_AccessBitmap(&bmp);
        for (int y = 0; y < h; ++y) Y_PutBitmapRow(&bmp, bits + static_cast<size_t>(y) * line, y, line);
        Y_ReleaseBitmap(&bmp);
        ok = true;
    }
};

TextPage &Page() {
    static TextPage p;
    return p;
}

// A smooth picture with detail, as PPM and as a bitmap in the kernel's usual
// blue-green-red order.
struct Photo {
    struct_YORL_Bitmap bmp{};
    bool ok = false;
    Photo() {
        const int w = 4000, h = 3000;
        if (Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0) != YX_OK) return;
        std::string ppm = "P6\n4000 3000\n255\n";
        std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
        uint32_t seed = 12345;
        Y_AccessBitmap(&bmp);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int noise = static_cast<int>(seed >> 28) - 8;
                row[3 * x] = static_cast<uint8_t>(std::min(255, std::max(0, x * 255 / w + noise)));
                row[3 * x + 1] = static_cast<uint8_t>(std::min(255, std::max(0, y * 255 / h + noise)));
                row[3 * x + 2] = static_cast<uint8_t>(((x / 40 + y / 40) % 2) * 120 + 60 + noise);
            }
            ppm.append(reinterpret_cast<const char *>(row.data()), static_cast<size_t>(w) * 3);
            for (int x = 0; x < w; ++x) std::swap(row[3 * x], row[3 * x + 2]);
            Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        }
        Y_ReleaseBitmap(&bmp);
        std::ofstream(Dir() + "/photo.ppm", std::ios::binary) << ppm;
        ok = true;
    }
};

Photo &Picture() {
    static Photo p;
    return p;
}

void BM_PdfG4Save(benchmark::State &state) {
    TextPage &p = Page();
    if (!p.ok) return state.SkipWithError("no text page (netpbm)");
    const std::string out = Dir() + "/g4.pdf";
    for (auto _ : state) {
        std::remove(out.c_str());
        if (Y_SaveFile(out.c_str(), &p.bmp, FILE_RAS_PDF_G4, 1, 0, 0, nullptr, nullptr, nullptr) != YX_OK)
            return state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_PdfG4Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffcpG4(benchmark::State &state) {
    if (!Page().ok) return state.SkipWithError("no text page (netpbm)");
    for (auto _ : state)
        if (!Run("tiffcp -c g4 -r 3508 plain.tif g4.tif")) return state.SkipWithError("tiffcp failed");
}
BENCHMARK(BM_TiffcpG4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfDctSave(benchmark::State &state) {
    Photo &p = Picture();
    if (!p.ok) return state.SkipWithError("no picture");
    const std::string out = Dir() + "/dct.pdf";
    for (auto _ : state) {
        std::remove(out.c_str());
        if (Y_SaveFile(out.c_str(), &p.bmp, FILE_RAS_PDF_JPEG, 24, 0, 0, nullptr, nullptr, nullptr) != YX_OK)
            return state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_PdfDctSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same picture at 4:2:2 with a factor near cjpeg's quality 75 (the plain
// DCT format always codes at the finest factor, 2).
void BM_PdfDct422Save(benchmark::State &state) {
    Photo &p = Picture();
    if (!p.ok) return state.SkipWithError("no picture");
    const std::string out = Dir() + "/dct422.pdf";
    for (auto _ : state) {
        std::remove(out.c_str());
        if (Y_SaveFile(out.c_str(), &p.bmp, FILE_RAS_PDF_JPEG_422, 24, 25, 0, nullptr, nullptr, nullptr) != YX_OK)
            return state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_PdfDct422Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CjpegQuality75(benchmark::State &state) {
    if (!Picture().ok) return state.SkipWithError("no picture");
    for (auto _ : state)
        if (!Run("cjpeg -quality 75 -outfile photo.jpg photo.ppm")) return state.SkipWithError("cjpeg failed");
}
BENCHMARK(BM_CjpegQuality75)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 100-page PDF of ours (small colour pages) and a one-page PDF for qpdf.
bool HundredPages() {
    static const bool ok = [] {
        struct_YORL_Bitmap bmp{};
        if (Y_CreateBitmap(&bmp, ALLOC_MAPPED, 850, 1100, 24, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0) != YX_OK)
            return false;
        std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
        Y_AccessBitmap(&bmp);
        for (int y = 0; y < 1100; ++y) {
            for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>(x * 3 + y);
            Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        }
        Y_ReleaseBitmap(&bmp);
        const std::string in = Dir() + "/in.pdf", page = Dir() + "/page.pdf";
        bool good = true;
        for (int i = 0; i < 100 && good; ++i)
            good = Y_SaveFile(in.c_str(), &bmp, FILE_RAS_PDF_JPEG, 24, 0, SAVE_APPEND_PAGE, nullptr, nullptr,
                              nullptr) == YX_OK;
        good = good && Y_SaveFile(page.c_str(), &bmp, FILE_RAS_PDF_JPEG, 24, 0, 0, nullptr, nullptr, nullptr) == YX_OK;
        Y_FreeBitmap(&bmp);
        return good;
    }();
    return ok;
}

void BM_PdfAppend101st(benchmark::State &state) {
    if (!HundredPages()) return state.SkipWithError("no 100-page file");
    struct_YORL_Bitmap bmp{};
    Y_CreateBitmap(&bmp, ALLOC_MAPPED, 850, 1100, 24, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0);
    const std::string target = Dir() + "/append.pdf";
    const std::vector<uint8_t> in = ReadFile(Dir() + "/in.pdf");
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(target, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(in.data()), static_cast<std::streamsize>(in.size()));
        state.ResumeTiming();
        if (Y_SaveFile(target.c_str(), &bmp, FILE_RAS_PDF_JPEG, 24, 0, SAVE_APPEND_PAGE, nullptr, nullptr,
                       nullptr) != YX_OK)
            return state.SkipWithError("append failed");
    }
    Y_FreeBitmap(&bmp);
}
BENCHMARK(BM_PdfAppend101st)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QpdfPages101st(benchmark::State &state) {
    if (!HundredPages()) return state.SkipWithError("no 100-page file");
    for (auto _ : state)
        if (!Run("qpdf in.pdf --pages in.pdf page.pdf -- out.pdf")) return state.SkipWithError("qpdf failed");
}
BENCHMARK(BM_QpdfPages101st)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
