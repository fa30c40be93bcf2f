// The class library's costs beside the C calls they stand for, in one run:
// Y_GetPixelColor over every pixel of a 4000 x 3000 image through its cell
// and directly (target: the cell at 0.97x or better), YBitmapBase::Copy of a
// 6000 x 4000 image beside Y_CopyBitmap (0.97x), and LoadLibraries of the
// thirteen toolkit libraries with UnloadLibraries beside dlopen of the same
// files, dlsym of the same names and dlclose (within 1.2x; closed in the
// same order, and for comparison last opened first); GetRow and PutRow of
// every row of a 6000 x 4000 24-bit image through the bitmap object beside
// the kernel's row calls (0.95x), and YPaint::PaintDC of a 4000 x 3000 image
// into a 1920 x 1080 DIB section beside Y_PaintDC (0.95x).
#include <yx/yxclasslib.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned long kToolkit = YL_KERNEL | YL_DISPLAY | YL_FILE | YL_IMGPROC | YL_EFFECTS | YL_DIALOGS |
                                   YL_ISIS | YL_TWAIN | YL_ANNOTATE | YL_VECKERNEL | YL_VECDIALOGS |
                                   YL_CONTAINER | YL_TOOLBAR;

// The kernel stays bound for the run, whatever the binding benchmark does.
void KeepKernel() {
    static const bool loaded = YBase::LoadLibraries(YL_KERNEL) & YL_KERNEL;
    if (!loaded) std::abort();
}

struct Picture {
    struct_YORL_Bitmap b{};
    Picture(int w, int h) {
        if (Y_CreateBitmap(&b, 1, w, h, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0) != 1) std::abort();
        std::vector<uint8_t> row(size_t(b.nBytesPerLine));
        for (int y = 0; y < h; ++y) {
            for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 7 + size_t(y) * 13);
            Y_PutBitmapRow(&b, row.data(), y, uint32_t(row.size()));
        }
    }
    ~Picture() { Y_FreeBitmap(&b); }
};

template <class Fn> void PixelsWith(benchmark::State &state, Fn fn) {
    KeepKernel();
    static Picture p(4000, 3000);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int y = 0; y < 3000; ++y)
            for (int x = 0; x < 4000; ++x) sum += fn(&p.b, y, x);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(4000.0 * 3000, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
void GetPixelColorCell(benchmark::State &state) { PixelsWith(state, [](auto *b, int y, int x) { return _pY_GetPixelColor(b, y, x); }); }
void GetPixelColorDirect(benchmark::State &state) { PixelsWith(state, Y_GetPixelColor); }
BENCHMARK(GetPixelColorCell)->Unit(benchmark::kMillisecond);
BENCHMARK(GetPixelColorDirect)->Unit(benchmark::kMillisecond);

void CopyObject(benchmark::State &state) {
    KeepKernel();
    YBitmapBase source(6000, 4000, 24, ORDER_BGR, nullptr, TOP_LEFT, 0x336699, 1, nullptr, 0), copy;
    for (auto _ : state) {
        // frees the previous copy and takes the new one, as the direct form does
        if (copy.Copy(source) != 1) std::abort();
        benchmark::DoNotOptimize(copy.GetHandle()->pData);
    }
}
void CopyDirect(benchmark::State &state) {
    KeepKernel();
    YBitmapBase source(6000, 4000, 24, ORDER_BGR, nullptr, TOP_LEFT, 0x336699, 1, nullptr, 0);
    struct_YORL_Bitmap copy{};
    for (auto _ : state) {
        struct_YORL_Bitmap made{};
        if (Y_CopyBitmap(&made, source.GetHandle()) != 1) std::abort();
        if (copy.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&copy);
        copy = made;
        benchmark::DoNotOptimize(copy.pData);
    }
    Y_FreeBitmap(&copy);
}
BENCHMARK(CopyObject)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyDirect)->Unit(benchmark::kMillisecond);

// Rows of a 6000 x 4000 image, one call per row.
void RowsObject(benchmark::State &state, bool bPut) {
    KeepKernel();
    static Picture p(6000, 4000);
    YBitmapBase b;
    struct_YORL_Bitmap copy{};
    if (Y_CopyBitmap(&copy, &p.b) != 1 || b.SetHandle(&copy, 1) != 1) std::abort();
    YBuffer row(static_cast<unsigned long>(b.GetBytesPerLine()));
    for (auto _ : state)
        for (int y = 0; y < 4000; ++y)
            if ((bPut ? b.PutRow(row, y) : b.GetRow(&row, y)) <= 0) std::abort();
    state.counters["ns_per_row"] =
        benchmark::Counter(4000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void RowsDirect(benchmark::State &state, bool bPut) {
    KeepKernel();
    static Picture p(6000, 4000);
    std::vector<uint8_t> row(size_t(p.b.nBytesPerLine));
    for (auto _ : state)
        for (int y = 0; y < 4000; ++y)
            if ((bPut ? Y_PutBitmapRow(&p.b, row.data(), y, uint32_t(row.size()))
                      : Y_GetBitmapRow(&p.b, row.data(), y, uint32_t(row.size()))) <= 0)
                std::abort();
    state.counters["ns_per_row"] =
        benchmark::Counter(4000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void GetRowObject(benchmark::State &state) { RowsObject(state, false); }
void GetRowDirect(benchmark::State &state) { RowsDirect(state, false); }
void PutRowObject(benchmark::State &state) { RowsObject(state, true); }
void PutRowDirect(benchmark::State &state) { RowsDirect(state, true); }
BENCHMARK(GetRowObject)->Unit(benchmark::kMillisecond);
BENCHMARK(GetRowDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(PutRowObject)->Unit(benchmark::kMillisecond);
BENCHMARK(PutRowDirect)->Unit(benchmark::kMillisecond);

// A 4000 x 3000 picture painted into a 1920 x 1080 DIB section.
struct Screen {
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ old = nullptr;
    Screen() {
        if ((YBase::LoadLibraries(YL_DISPLAY) & YL_DISPLAY) == 0) std::abort();
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 1920;
        bi.bmiHeader.biHeight = -1080;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        section = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section) std::abort();
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(section));
    }
};
const RECT kScreen{0, 0, 1920, 1080};
void PaintObject(benchmark::State &state) {
    KeepKernel();
    static Screen screen;
    static Picture p(4000, 3000);
    YBitmapBase b;
    struct_YORL_Bitmap copy{};
    if (Y_CopyBitmap(&copy, &p.b) != 1 || b.SetHandle(&copy, 1) != 1) std::abort();
    RECT dst = kScreen;
    b.SetDstRect(&dst);
    YPaint paint(&b, screen.dc);
    for (auto _ : state)
        if (paint.PaintDC(SRCCOPY) != 1) std::abort();
}
void PaintDirect(benchmark::State &state) {
    KeepKernel();
    static Screen screen;
    static Picture p(4000, 3000);
    for (auto _ : state)
        if (Y_PaintDC(screen.dc, &p.b, nullptr, nullptr, &kScreen, nullptr, SRCCOPY) != 1) std::abort();
}
BENCHMARK(PaintObject)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintDirect)->Unit(benchmark::kMillisecond);

// The toolkit's files and the names bound from each.
struct Library {
    unsigned long bit;
    const char *file;
    std::vector<const char *> names;
};
std::vector<Library> ToolkitLibraries() {
    std::vector<Library> libs{{YL_KERNEL, "libyxkernel.so", {}},       {YL_DISPLAY, "libyxdisplay.so", {}},
                              {YL_FILE, "libyxfile.so", {}},           {YL_IMGPROC, "libyximgproc.so", {}},
                              {YL_EFFECTS, "libyxeffects.so", {}},     {YL_DIALOGS, "libyxdialogs.so", {}},
                              {YL_ISIS, "libyxisis.so", {}},           {YL_TWAIN, "libyxtwain.so", {}},
                              {YL_ANNOTATE, "libyxannotate.so", {}},   {YL_VECKERNEL, "libyxveckernel.so", {}},
                              {YL_VECDIALOGS, "libyxvecdialogs.so", {}}, {YL_CONTAINER, "libyxcontainer.so", {}},
                              {YL_TOOLBAR, "libyxtoolbar.so", {}}};
    struct Cell {
        unsigned long bit;
        const char *name;
    };
    static const Cell cells[] = {
#define YX_CELL(bit, cell, name) {bit, name},
#include "cells_list.inc"
#undef YX_CELL
    };
    for (Library &l : libs)
        for (const Cell &c : cells)
            if (c.bit == l.bit && *c.name) l.names.push_back(c.name);
    return libs;
}

void LoadLibrariesOfTheToolkit(benchmark::State &state) {
    KeepKernel();
    for (auto _ : state) {
        if (YBase::LoadLibraries(kToolkit) != kToolkit) std::abort();
        YBase::UnloadLibraries(kToolkit);
    }
}
// Closed in the order UnloadLibraries frees them (table order), or last
// opened first.
template <bool kBackwards> void DlopenAndDlsym(benchmark::State &state) {
    KeepKernel();
    const std::string dir = std::string(YX_CLASSLIB_FILE).substr(0, std::string(YX_CLASSLIB_FILE).rfind('/') + 1);
    const std::vector<Library> libs = ToolkitLibraries();
    std::vector<void *> handles(libs.size());
    for (auto _ : state) {
        for (size_t i = 0; i < libs.size(); ++i) {
            handles[i] = dlopen((dir + libs[i].file).c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handles[i]) std::abort();
            for (const char *name : libs[i].names) benchmark::DoNotOptimize(dlsym(handles[i], name));
        }
        if (kBackwards)
            for (size_t i = handles.size(); i-- > 0;) dlclose(handles[i]);
        else
            for (void *h : handles) dlclose(h);
    }
}
BENCHMARK(LoadLibrariesOfTheToolkit)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(DlopenAndDlsym, false)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(DlopenAndDlsym, true)->Unit(benchmark::kMillisecond);

} // namespace
