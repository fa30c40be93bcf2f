// The dialogs' preview preparation (a copy of the caller's bitmap fitted into
// the 250 x 250 box with resampling) of a 24-bit 6000 x 4000 picture, beside
// `vips resize` (one thread) of the same picture held in its own mapped
// format (.v) to the same size, in one run; and one repaint of the
// window-level scale: a 65,536-entry table and its three bands.
#include "bench_bitmaps.h"
#include "dialogs_internal.h"
#include "family.h"

#include <benchmark/benchmark.h>
#include <yx/yxdisplay.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kW = 6000, kH = 4000;

const std::vector<uint8_t> &Photo() {
    static const std::vector<uint8_t> bytes = BenchPhotoBytes(size_t(kW) * kH * 3, kW * 3, 31);
    return bytes;
}

void PreviewPreparation(benchmark::State &state) {
    BenchBitmap src(kW, kH, 24);
    BenchFill(src, Photo().data(), kW * 3);
    for (auto _ : state) {
        struct_YORL_Bitmap preview{};
        benchmark::DoNotOptimize(yxdlg::PreparePreview(&src.b, &preview, 250, false));
        state.PauseTiming();
        Y_FreeBitmap(&preview);
        state.ResumeTiming();
    }
}

// The picture written once as a .v file in a scratch folder; libvips maps it.
struct VipsFile {
    std::string dir, path;
    VipsFile() {
        BenchVipsReady("dialogs_bench");
        const char *base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/yxdlgbenchXXXXXX";
        if (mkdtemp(tmpl.data())) dir = tmpl;
        path = dir + "/photo.v";
        VipsImage *in = vips_image_new_from_memory(Photo().data(), Photo().size(), kW, kH, 3, VIPS_FORMAT_UCHAR);
        vips_image_write_to_file(in, path.c_str(), nullptr);
        g_object_unref(in);
    }
    ~VipsFile() {
        unlink(path.c_str());
        unlink((dir + "/small.v").c_str());
        rmdir(dir.c_str());
    }
};

// `vips resize` of the mapped file to the preview's size, one thread, its
// home and temporary folder the scratch folder.
void VipsResizeOfMappedFile(benchmark::State &state) {
    static VipsFile file;
    const std::string cmd = "env HOME='" + file.dir + "' TMPDIR='" + file.dir + "' VIPS_CONCURRENCY=1 vips resize '" +
                            file.path + "' '" + file.dir + "/small.v' " + std::to_string(250.0 / kW);
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError("vips resize failed");
            break;
        }
    }
}

// The table filled and the three bands drawn into a memory surface of a
// scale 40 pixels wide and 300 high.
void WindowLevelScaleRepaint(benchmark::State &state) {
    std::vector<RGBQUAD> lut(65536);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP surf = CreateCompatibleBitmap(screen, 40, 300);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(surf));
    for (auto _ : state) {
        Y_WindowLevelFillLUT(lut.data(), 65536, RGB(0, 0, 255), RGB(255, 255, 0), 12000, 50000, 0, 15, 0, 65535, 1);
        yxdlg::BandFill(mem, RECT{0, 0, 40, 70}, RGB(255, 255, 255));
        yxdlg::Ramp(mem, RECT{0, 70, 40, 230}, RGB(255, 255, 0), RGB(0, 0, 255), 256);
        yxdlg::BandFill(mem, RECT{0, 230, 40, 300}, RGB(0, 0, 0));
        benchmark::DoNotOptimize(lut.data());
    }
    SelectObject(mem, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(surf));
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

} // namespace

BENCHMARK(PreviewPreparation)->Unit(benchmark::kMillisecond);
BENCHMARK(VipsResizeOfMappedFile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WindowLevelScaleRepaint)->Unit(benchmark::kMicrosecond);
