// Region frames and halftones, next to their peers in the same run: the
// moving frame of a 1920x1080 region with its mask cached, against memcpy of
// the bytes of the blitted area; Y_HalfToneBitmap of a 4000x3000 24-bit
// picture against ImageMagick's `-ordered-dither o8x8` on one thread (the
// tool runs as a process; its load-and-save baseline is measured too, so the
// operation's own time is the difference).
#include <benchmark/benchmark.h>
#include <yx/yxdisplay.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Picture {
    struct_YORL_Bitmap b;
    Picture(int w, int h, int bits) {
        Y_InitBitmap(&b, w, h, bits);
        Y_AllocateBitmap(&b, ALLOC_MAPPED);
    }
    ~Picture() { Y_FreeBitmap(&b); }
};

// A smooth photo-like picture with some noise.
void FillPhoto(struct_YORL_Bitmap &b) {
    std::mt19937 rng(5);
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < b.nHeight; ++y) {
        for (int x = 0; x < b.nWidth; ++x) {
            const int n = static_cast<int>(rng() & 15);
            row[3 * x] = static_cast<uint8_t>((x * 255 / b.nWidth + n) & 0xFF);
            row[3 * x + 1] = static_cast<uint8_t>((y * 255 / b.nHeight + n) & 0xFF);
            row[3 * x + 2] = static_cast<uint8_t>(((x + y) * 127 / (b.nWidth + b.nHeight) + 64 + n) & 0xFF);
        }
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

struct Surface {
    HDC dc;
    HBITMAP bm;
    HGDIOBJ old;
    Surface(int w, int h) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = h;
        bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
        void *p = nullptr;
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
};

std::string MakeScratch() {
    char tmpl[] = "/tmp/yxhalftonebenchXXXXXX";
    return mkdtemp(tmpl) ? std::string(tmpl) : std::string();
}
// made before and removed after the runs (declared in that order)
const std::string g_scratch = MakeScratch();
struct Cleanup {
    ~Cleanup() {
        if (!g_scratch.empty()) (void)std::system(("rm -rf '" + g_scratch + "'").c_str());
    }
} cleanup;
const std::string &Scratch() { return g_scratch; }

void Tool(benchmark::State &state, const std::string &cmd) {
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError(("failed: " + cmd).c_str());
}

// ---- the moving frame against memcpy of the blitted area ---------------------------
constexpr int kFW = 1920, kFH = 1080;

// An ellipse over most of the screen with a rectangular hole: its outline
// mask covers the region's bounds.
int64_t FrameBytes() { return int64_t(kFW - 40) * (kFH - 40) * 3; }

void BM_FrameBitmapRgnCached(benchmark::State &state) {
    Picture p(kFW, kFH, 24);
    const RECT e{20, 20, kFW - 20, kFH - 20}, hole{600, 400, 1300, 700};
    Y_SetBitmapRgnEllipse(&p.b, nullptr, &e, Y_RGN_SET);
    Y_SetBitmapRgnRect(&p.b, nullptr, &hole, Y_RGN_XOR);
    Surface s(kFW, kFH);
    Y_FrameBitmapRgn(s.dc, &p.b, nullptr, 0); // builds the mask
    int type = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Y_FrameBitmapRgn(s.dc, &p.b, nullptr, type++ & 7));
    state.SetBytesProcessed(int64_t(state.iterations()) * FrameBytes());
}
void BM_MemcpyFrameArea(benchmark::State &state) {
    const size_t n = static_cast<size_t>(FrameBytes());
    std::vector<uint8_t> a(n, 1), b(n, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * static_cast<int64_t>(n));
}

// ---- halftone against ImageMagick -ordered-dither o8x8 --------------------------------
constexpr int kW = 4000, kH = 3000;

void BM_HalfToneBitmap(benchmark::State &state) {
    Picture src(kW, kH, 24);
    FillPhoto(src.b);
    for (auto _ : state) {
        state.PauseTiming();
        struct_YORL_Bitmap b;
        Y_InitBitmap(&b, 1, 1, 1);
        Y_CopyBitmap(&b, &src.b);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Y_HalfToneBitmap(&b, static_cast<uint32_t>(state.range(0))));
        state.PauseTiming();
        Y_FreeBitmap(&b);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}
void PhotoFile() {
    static bool made = false;
    if (made) return;
    made = true;
    Picture p(kW, kH, 24);
    FillPhoto(p.b);
    std::ofstream o(Scratch() + "/photo.ppm", std::ios::binary);
    o << "P6\n" << kW << " " << kH << "\n255\n";
    std::vector<uint8_t> row(static_cast<size_t>(p.b.nBytesPerLine)), rgb(static_cast<size_t>(kW) * 3);
    for (int y = kH - 1; y >= 0; --y) { // stored bottom-up
        Y_GetBitmapRow(&p.b, row.data(), y, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < kW; ++x) rgb[3 * x] = row[3 * x + 2], rgb[3 * x + 1] = row[3 * x + 1], rgb[3 * x + 2] = row[3 * x];
        o.write(reinterpret_cast<const char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    }
}
void BM_MagickOrderedDither(benchmark::State &state) {
    PhotoFile();
    Tool(state, "MAGICK_THREAD_LIMIT=1 convert " + Scratch() + "/photo.ppm -colorspace gray -ordered-dither o8x8 " +
                    Scratch() + "/o.pbm");
}
void BM_MagickBaseline(benchmark::State &state) { // load, gray and save only
    PhotoFile();
    Tool(state, "MAGICK_THREAD_LIMIT=1 convert " + Scratch() + "/photo.ppm -colorspace gray -threshold 50% " +
                    Scratch() + "/o.pbm");
}

} // namespace

BENCHMARK(BM_FrameBitmapRgnCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFrameArea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HalfToneBitmap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MagickOrderedDither)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MagickBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
