// File I/O through the engine: load and save of a 24-bit 6000 x 4000 BMP and
// PPM, and Y_FileInfo over 1,000 small files. bench/fileio_peers.sh times
// ImageMagick and libvips on the same files.
#include <yx/yxfile.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The folder is made on the first call, with `small` inside it. Nothing here deletes it, so the
// files stay for use after the program ends.
const std::string &Dir() {
    static const std::string d = [] {
        const char *e = std::getenv("YX_BENCH_DIR");
        std::string s = e ? e : "/tmp/yx_fileio_bench";
        std::system(("mkdir -p '" + s + "/small'").c_str());
        return s;
    }();
    return d;
}

// Creates the bitmap and leaves it to the caller, who must release it with Y_FreeBitmap. The rows
// are written between Y_AccessBitmap and Y_ReleaseBitmap.
void Pattern(struct_YORL_Bitmap &bmp, int w, int h) {
    Y_InitBitmap(&bmp, 0, 0, 0);
    Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0);
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Values wrap at 256: x = 300, y = 5 gives 44, 5 and 41. Bytes of the row beyond 3 * w
            // stay zero.
            row[3 * x] = static_cast<uint8_t>(x);
            row[3 * x + 1] = static_cast<uint8_t>(y);
            row[3 * x + 2] = static_cast<uint8_t>(x ^ y);
        }
        Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bmp);
}

// The big files and the small ones, made once.
void Prepare() {
    // Each benchmark calls Prepare, but only the first call in a process does the work; a new run
    // of the program writes the files again.
    static bool done = false;
    if (done) return;
    done = true;
    struct_YORL_Bitmap big;
    Pattern(big, 6000, 4000);
    Y_SaveBitmap((Dir() + "/big.bmp").c_str(), &big, FILE_BMP, 24, 0, nullptr);
    Y_SaveBitmap((Dir() + "/big.ppm").c_str(), &big, FILE_PPM_BINARY, 24, 0, nullptr);
    Y_FreeBitmap(&big);
    struct_YORL_Bitmap small;
    Pattern(small, 64, 48);
    for (int i = 0; i < 1000; ++i) {
        // Even numbers are BMP and odd ones PPM, 500 of each. BM_FileInfo1000SmallFiles rebuilds
        // these names by the same rule, so the two must change together.
        const std::string f = Dir() + "/small/s" + std::to_string(i) + (i % 2 ? ".ppm" : ".bmp");
        Y_SaveBitmap(f.c_str(), &small, i % 2 ? FILE_PPM_BINARY : FILE_BMP, 24, 0, nullptr);
    }
    Y_FreeBitmap(&small);
}

// Each iteration takes in the allocation and the release of the bitmap as well as the read.
void Load(benchmark::State &state, const char *name) {
    Prepare();
    const std::string f = Dir() + "/" + name;
    for (auto _ : state) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        if (Y_LoadBitmap(f.c_str(), &bmp, 24, ORDER_BGR, nullptr, nullptr) != YX_OK) state.SkipWithError("load");
        Y_FreeBitmap(&bmp);
    }
    // Counts pixel bytes, 6000 * 4000 * 3 = 72,000,000 per iteration, not the size of the file, so
    // the BMP and PPM rates compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t{6000} * 4000 * 3);
}

void Save(benchmark::State &state, int format, const char *name) {
    Prepare();
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    // The source is loaded once, before the timing. BMP files store blue first and PPM files red
    // first, so the bitmap is held in the order of the format being written.
    Y_LoadBitmap((Dir() + "/big.bmp").c_str(), &bmp, 24, format == FILE_BMP ? ORDER_BGR : ORDER_RGB, nullptr,
                 nullptr);
    const std::string f = Dir() + "/" + name;
    for (auto _ : state)
        if (Y_SaveBitmap(f.c_str(), &bmp, format, 24, 0, nullptr) != YX_OK) state.SkipWithError("save");
    Y_FreeBitmap(&bmp);
    state.SetBytesProcessed(state.iterations() * int64_t{6000} * 4000 * 3);
}

void BM_LoadBmp6000x4000(benchmark::State &s) { Load(s, "big.bmp"); }
void BM_LoadPpm6000x4000(benchmark::State &s) { Load(s, "big.ppm"); }
void BM_SaveBmp6000x4000(benchmark::State &s) { Save(s, FILE_BMP, "out.bmp"); }
void BM_SavePpm6000x4000(benchmark::State &s) { Save(s, FILE_PPM_BINARY, "out.ppm"); }

// One iteration covers all 1,000 files, so a result in milliseconds is also the microseconds per
// file. The names are built before the loop to keep string work out of the timing.
void BM_FileInfo1000SmallFiles(benchmark::State &state) {
    Prepare();
    std::vector<std::string> files;
    for (int i = 0; i < 1000; ++i) files.push_back(Dir() + "/small/s" + std::to_string(i) + (i % 2 ? ".ppm" : ".bmp"));
    for (auto _ : state) {
        for (const auto &f : files) {
            struct_file_information fi;
            if (Y_FileInfo(f.c_str(), &fi, 0, nullptr) != YX_OK) state.SkipWithError("info");
        }
    }
}

// Wall time is used because waiting for the disk does not show up as CPU time.
BENCHMARK(BM_LoadBmp6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadPpm6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveBmp6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SavePpm6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileInfo1000SmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
