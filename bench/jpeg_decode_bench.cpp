// JPEG decoding through the engine and the CMP/JPEG plug-in, next to djpeg
// (libjpeg-turbo with its SIMD, accurate integer transform) and ImageMagick
// on the same files in the same run: a 4000 x 3000 4:2:0 quality-85 photo-like
// image (also in its progressive form) and a 2480 x 3508 gray page. Single
// thread everywhere. The plain path is the same load with the packed forms
// switched off (load flag 0x100). With libjpeg's headers at hand, libjpeg-turbo
// also decodes in this process (accurate integer transform, rows to a buffer),
// the fair peer of the callback loads. libjpeg-turbo smooths the chroma by
// default; ours repeats it, so the NoSmooth lines (do_fancy_upsampling off,
// djpeg -nosmooth) are the like-for-like ones.
#include <yx/yxfile.h>

#include <cstdio> // before jpeglib.h, which needs FILE
#ifdef YX_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace {

const std::string kDir = "/tmp/yx_jpeg_bench";

// A picture with smooth shading, edges and texture, so the entropy coder
// sees a realistic mix of coefficients.
void WritePicture(const std::string &path, int w, int h, bool gray) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "%s\n%d %d\n255\n", gray ? "P5" : "P6", w, h);
    std::vector<unsigned char> row(static_cast<size_t>(w) * (gray ? 1 : 3));
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = static_cast<int>(seed >> 27) - 16;
            const double s = std::sin(x / 37.0) * std::cos(y / 53.0);
            int r = static_cast<int>(128 + 90 * s) + n;
            int g = ((x / 64 + y / 64) % 2) ? 200 - (x % 64) : 60 + (y % 64);
            int b = static_cast<int>(128 + 100 * std::sin((x + y) / 19.0)) + n / 2;
            if (gray) {
                // a text-like page: dark strokes on light paper
                const bool ink = ((x / 3) % 9 < 2 && (y / 40) % 2 == 0 && (y % 40) < 28) || (y % 40 == 30 && x % 7);
                row[x] = static_cast<unsigned char>(std::clamp(ink ? 30 + n : 235 + n / 2, 0, 255));
            } else {
                row[3 * x] = static_cast<unsigned char>(std::clamp(r, 0, 255));
                row[3 * x + 1] = static_cast<unsigned char>(std::clamp(g + n, 0, 255));
                row[3 * x + 2] = static_cast<unsigned char>(std::clamp(b, 0, 255));
            }
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

struct Files {
    Files() {
        std::system(("mkdir -p " + kDir).c_str());
        WritePicture(kDir + "/photo.ppm", 4000, 3000, false);
        WritePicture(kDir + "/page.pgm", 2480, 3508, true);
        std::system(("cjpeg -quality 85 -sample 2x2 -outfile " + kDir + "/photo.jpg " + kDir + "/photo.ppm").c_str());
        std::system(("cjpeg -quality 85 -sample 2x2 -progressive -outfile " + kDir + "/photop.jpg " + kDir +
                     "/photo.ppm").c_str());
        std::system(("cjpeg -quality 85 -outfile " + kDir + "/page.jpg " + kDir + "/page.pgm").c_str());
        // 4:4:4 plain, and with the factors motion-JPEG writers give it (1x2 each)
        std::system(("cjpeg -quality 85 -sample 1x1 -outfile " + kDir + "/photo444.jpg " + kDir + "/photo.ppm").c_str());
        std::system(("cjpeg -quality 85 -sample 1x2,1x2,1x2 -outfile " + kDir + "/photo444t.jpg " + kDir +
                     "/photo.ppm").c_str());
    }
};
const Files &TheFiles() {
    static Files f;
    return f;
}

int TakeRows(struct_file_information *, struct_YORL_Bitmap *, void *pRows, uint32_t, int, int nRows, void *pUser) {
    *static_cast<int *>(pUser) += nRows;
    benchmark::DoNotOptimize(pRows);
    return YX_OK;
}

// store = false: rows go to a callback only, as djpeg's go to /dev/null;
// store = true: a whole load into a new bitmap.
void Load(benchmark::State &state, const char *name, int bits, uint32_t flags, bool store = false) {
    TheFiles();
    const std::string path = kDir + "/" + name;
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    opt.Flags |= flags;
    for (auto _ : state) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        int rows = 0;
        const int status = store ? Y_LoadBitmap(path.c_str(), &bmp, bits, ORDER_BGR, &opt, nullptr)
                                 : Y_LoadFile(path.c_str(), &bmp, bits, ORDER_BGR, 0, TakeRows, &rows, &opt, nullptr);
        if (status != YX_OK) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(rows);
        Y_FreeBitmap(&bmp);
    }
    state.counters["MP/s"] = benchmark::Counter(name[1] == 'h' ? 12.0e6 : 2480.0 * 3508, benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef YX_HAVE_LIBJPEG
// libjpeg-turbo in this process: the file decoded into one reused row buffer.
// smooth = false: chroma repeated (do_fancy_upsampling off), as ours does it.
void LibjpegLoad(benchmark::State &state, const char *name, bool gray, bool smooth = true) {
    TheFiles();
    const std::string path = kDir + "/" + name;
    std::vector<unsigned char> row;
    for (auto _ : state) {
        FILE *f = std::fopen(path.c_str(), "rb");
        if (!f) {
            state.SkipWithError("no file");
            break;
        }
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr jerr{};
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.dct_method = JDCT_ISLOW;
        cinfo.do_fancy_upsampling = smooth ? TRUE : FALSE;
        cinfo.out_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        row.resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
        JSAMPROW rp = row.data();
        while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, &rp, 1);
        benchmark::DoNotOptimize(row.data());
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
    }
    state.counters["MP/s"] = benchmark::Counter(name[1] == 'h' ? 12.0e6 : 2480.0 * 3508, benchmark::Counter::kIsIterationInvariantRate);
}
#endif

double ChildCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The peers run as child processes: their CPU time is reported as
// child_cpu_ms (comparable with the CPU column of our loads on a busy
// machine).
void Peer(benchmark::State &state, const std::string &cmd, const char *name) {
    TheFiles();
    const double before = ChildCpuMs();
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("peer failed");
    }
    state.counters["child_cpu_ms"] = (ChildCpuMs() - before) / static_cast<double>(state.iterations());
    state.counters["MP/s"] = benchmark::Counter(name[1] == 'h' ? 12.0e6 : 2480.0 * 3508, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Photo420_Packed(benchmark::State &s) { Load(s, "photo.jpg", 24, 0); }
void BM_Photo420_Plain(benchmark::State &s) { Load(s, "photo.jpg", 24, 0x100); }
void BM_Photo420_PackedIntoBitmap(benchmark::State &s) { Load(s, "photo.jpg", 24, 0, true); }
void BM_Photo420_Djpeg(benchmark::State &s) {
    Peer(s, "djpeg -dct int -outfile /dev/null " + kDir + "/photo.jpg", "photo");
}
void BM_Photo420_DjpegNoSmooth(benchmark::State &s) {
    Peer(s, "djpeg -dct int -nosmooth -outfile /dev/null " + kDir + "/photo.jpg", "photo");
}
void BM_Photo420_ImageMagick(benchmark::State &s) {
    Peer(s, "MAGICK_THREAD_LIMIT=1 convert " + kDir + "/photo.jpg ppm:/dev/null", "photo");
}
void BM_Photo444_Packed(benchmark::State &s) { Load(s, "photo444.jpg", 24, 0); }
void BM_Photo444Tall_Packed(benchmark::State &s) { Load(s, "photo444t.jpg", 24, 0); }
void BM_Photo444Tall_Djpeg(benchmark::State &s) {
    Peer(s, "djpeg -dct int -outfile /dev/null " + kDir + "/photo444t.jpg", "photo");
}
BENCHMARK(BM_Photo444_Packed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Photo444Tall_Packed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Photo444Tall_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_Progressive420_Packed(benchmark::State &s) { Load(s, "photop.jpg", 24, 0); }
void BM_Progressive420_PackedIntoBitmap(benchmark::State &s) { Load(s, "photop.jpg", 24, 0, true); }
void BM_Progressive420_Djpeg(benchmark::State &s) {
    Peer(s, "djpeg -dct int -outfile /dev/null " + kDir + "/photop.jpg", "photo");
}
void BM_Progressive420_DjpegNoSmooth(benchmark::State &s) {
    Peer(s, "djpeg -dct int -nosmooth -outfile /dev/null " + kDir + "/photop.jpg", "photo");
}
#ifdef YX_HAVE_LIBJPEG
void BM_Photo420_LibjpegInProcess(benchmark::State &s) { LibjpegLoad(s, "photo.jpg", false); }
void BM_Photo420_LibjpegInProcessNoSmooth(benchmark::State &s) { LibjpegLoad(s, "photo.jpg", false, false); }
void BM_Progressive420_LibjpegInProcessNoSmooth(benchmark::State &s) { LibjpegLoad(s, "photop.jpg", false, false); }
void BM_Progressive420_LibjpegInProcess(benchmark::State &s) { LibjpegLoad(s, "photop.jpg", false); }
void BM_PageGray_LibjpegInProcess(benchmark::State &s) { LibjpegLoad(s, "page.jpg", true); }
BENCHMARK(BM_Photo420_LibjpegInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Photo420_LibjpegInProcessNoSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Progressive420_LibjpegInProcessNoSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Progressive420_LibjpegInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageGray_LibjpegInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
void BM_PageGray_Packed(benchmark::State &s) { Load(s, "page.jpg", 8, 0); }
void BM_PageGray_Plain(benchmark::State &s) { Load(s, "page.jpg", 8, 0x100); }
void BM_PageGray_PackedIntoBitmap(benchmark::State &s) { Load(s, "page.jpg", 8, 0, true); }
void BM_PageGray_Djpeg(benchmark::State &s) {
    Peer(s, "djpeg -dct int -outfile /dev/null " + kDir + "/page.jpg", "page");
}
void BM_PageGray_ImageMagick(benchmark::State &s) {
    Peer(s, "MAGICK_THREAD_LIMIT=1 convert " + kDir + "/page.jpg pgm:/dev/null", "page");
}

BENCHMARK(BM_Photo420_Packed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Photo420_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Photo420_PackedIntoBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Photo420_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Photo420_DjpegNoSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Photo420_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Progressive420_Packed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Progressive420_PackedIntoBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Progressive420_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Progressive420_DjpegNoSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageGray_Packed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageGray_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageGray_PackedIntoBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageGray_Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageGray_ImageMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
