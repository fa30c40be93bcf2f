// The file class's costs beside its peers, in one run: YFile::LoadFile of a
// 6000 x 4000 baseline JPEG with row callbacks on, beside djpeg of the same
// file (target 0.85x or better) and beside Y_LoadFile called directly with a
// C row callback (0.97x); YFile::BrowseDir of 200 camera-sized JPEGs
// (3000 x 2000) into 80 x 80 thumbnails beside mogrify -thumbnail 80x80 of
// the same files (1.5x or better). The peers run as processes: their times
// are wall times of the whole command, as a user would see them.
#include "bench_files.h"

#include <yx/yxclasslib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string &Dir() {
    static const std::string dir = BenchDir("classlib_file");
    return dir;
}

// A picture with smooth shading, edges and texture.
void WritePicture(const std::string &path, int w, int h, uint32_t seed) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::vector<unsigned char> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);
            const bool edge = ((x / 97) + (y / 61)) % 2 == 0;
            row[size_t(x) * 3] = (unsigned char)((x * 255 / w + noise) & 0xFF);
            row[size_t(x) * 3 + 1] = (unsigned char)(((y * 255 / h) ^ (edge ? 0x40 : 0)) + noise / 2);
            row[size_t(x) * 3 + 2] = (unsigned char)(((x + y) * 128 / (w + h)) + (edge ? 90 : 10));
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

// Made once: the big JPEG, and the folder of camera-sized ones.
const std::string &BigJpeg() {
    static const std::string file = [] {
        const std::string jpg = Dir() + "/big.jpg";
        if (!BenchRun("test -f '" + jpg + "'")) {
            WritePicture(Dir() + "/big.ppm", 6000, 4000, 7);
            if (!BenchRun("cjpeg -quality 85 -baseline '" + Dir() + "/big.ppm' > '" + jpg + "'")) std::abort();
            std::remove((Dir() + "/big.ppm").c_str());
        }
        return jpg;
    }();
    return file;
}

const std::string &Camera() {
    static const std::string folder = [] {
        const std::string dir = Dir() + "/camera";
        if (!BenchRun("test -f '" + dir + "/shot199.jpg'")) {
            BenchRun("mkdir -p '" + dir + "'");
            WritePicture(Dir() + "/shot.ppm", 3000, 2000, 11);
            for (int i = 0; i < 200; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "/shot%03d.jpg", i);
                // each its own quality, so no two files are the same
                if (!BenchRun("cjpeg -quality " + std::to_string(70 + i % 25) + " '" + Dir() + "/shot.ppm' > '" + dir +
                              name + "'"))
                    std::abort();
            }
            std::remove((Dir() + "/shot.ppm").c_str());
        }
        return dir;
    }();
    return folder;
}

void Libraries() {
    static const bool loaded = [] {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_THUMBNAIL;
        return YBase::LoadLibraries(want) == want;
    }();
    if (!loaded) std::abort();
}

class CountingFile : public YFile {
public:
    using YFile::YFile;
    int LoadFileCallBack(struct_file_information *, YBitmapBase *, YBuffer *pRows, UINT, int, int nRows) override {
        rows += nRows;
        bytes += pRows->GetSize();
        return 1;
    }
    long rows = 0;
    unsigned long bytes = 0;
};

void LoadFileObject(benchmark::State &state) {
    Libraries();
    const std::string &file = BigJpeg();
    for (auto _ : state) {
        YBitmapBase bitmap;
        CountingFile loader(&bitmap, const_cast<char *>(file.c_str()));
        loader.EnableCallBack(1);
        if (loader.LoadFile(24, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, static_cast<_LOADFILEOPTION *>(nullptr),
                            nullptr) != 1 ||
            loader.rows != 4000)
            std::abort();
        benchmark::DoNotOptimize(loader.bytes);
    }
}

struct Counts {
    long rows = 0;
};
int CountRows(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int, int nRows, void *pUser) {
    static_cast<Counts *>(pUser)->rows += nRows;
    return 1;
}

void LoadFileDirect(benchmark::State &state) {
    Libraries();
    const std::string &file = BigJpeg();
    for (auto _ : state) {
        struct_YORL_Bitmap b{};
        Counts counts;
        if (_pY_LoadFile(file.c_str(), &b, 24, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE, &CountRows, &counts, nullptr,
                         nullptr) != 1 ||
            counts.rows != 4000)
            std::abort();
        _pY_FreeBitmap(&b);
    }
}

// A peer's command timed as a whole.
void Command(benchmark::State &state, const std::string &command) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!BenchRun(command)) std::abort();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void Djpeg(benchmark::State &state) { Command(state, "djpeg -outfile /dev/null '" + BigJpeg() + "'"); }

class Browser : public YFile {
public:
    int BrowseDirCallBack(YBitmapBase *pThumbnail, char *, struct_file_information *, int nStatus, int) override {
        if (nStatus == 1 && pThumbnail) ++thumbnails;
        return 1;
    }
    int thumbnails = 0;
};

void BrowseDirObject(benchmark::State &state) {
    Libraries();
    const std::string &dir = Camera();
    for (auto _ : state) {
        Browser browser;
        if (browser.BrowseDir(const_cast<char *>(dir.c_str()), const_cast<char *>("*.jpg"), 80, 80, 24, 0, 1, 0, 0, 0,
                              0, 0, 0, 0, 0, 0) != 1 ||
            browser.thumbnails != 200)
            std::abort();
    }
}

void Mogrify(benchmark::State &state) {
    const std::string &dir = Camera();
    BenchRun("mkdir -p '" + Dir() + "/thumbs'");
    Command(state, "mogrify -path '" + Dir() + "/thumbs' -thumbnail 80x80 '" + dir + "'/*.jpg");
}

BENCHMARK(LoadFileObject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadFileDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Djpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BrowseDirObject)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Mogrify)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
