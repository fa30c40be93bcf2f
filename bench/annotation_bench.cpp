// Saving and loading a 20,000-object annotation tree whose stamps and
// redactions hold 8 MB of bitmaps: the text form beside GNU base64 -w 60
// encoding and decoding the same bitmap bytes (a six-bit line code like the
// text form's), the coded form beside memcpy over the file's bytes.
#include <yx/yxannotate.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kObjects = 20000;
constexpr int kPictures = 160; // 128 x 128 x 24 bits each: 7.9 MB in all

// Holds what the benchmarks share: the tree, its two saved forms, the raw bitmap bytes and two
// temporary files for base64. The order in the constructor matters: the tree is complete before it
// is saved, and raw is complete before it is written out and encoded.
struct Fixture {
    ANNHANDLE root = nullptr;
    std::string text, coded, raw;
    std::string rawPath, b64Path;
    Fixture() {
        ANNRECT all{0, 0, 4000, 4000};
        Y_AnnCreateContainer(nullptr, &all, 1, &root);
        struct_YORL_Bitmap pic{};
        Y_CreateBitmap(&pic, 1, 128, 128, 24, 0, nullptr, 0, nullptr, 0);
        std::vector<uint8_t> row(pic.nBytesPerLine);
        // A fixed seed gives the same pixels on each run, so sizes and times can be compared
        // between runs. Unsigned arithmetic wraps by definition, and the shift by 16 takes higher
        // bits, which vary better than the lowest ones of such a generator.
        unsigned seed = 1;
        for (int i = 0; i < kObjects; ++i) {
            // The first 160 objects alternate between redaction (even i) and stamp (odd i). After
            // them i % 3 decides: 160 is a note, 161 a polyline, 162 a rectangle.
            const uint32_t kind = i < kPictures ? (i % 2 ? ANN_OBJECT_STAMP : ANN_OBJECT_REDACT)
                                                : (i % 3 == 0 ? ANN_OBJECT_RECT
                                                              : i % 3 == 1 ? ANN_OBJECT_NOTE : ANN_OBJECT_POLYLINE);
            ANNHANDLE h = nullptr;
            Y_AnnCreateItem(root, kind, 1, &h);
            if (i < kPictures) {
                for (int y = 0; y < 128; ++y) {
                    for (auto &b : row) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
                    Y_PutBitmapRow(&pic, row.data(), y, static_cast<uint32_t>(row.size()));
                    // raw gets the same rows as the bitmaps, so base64 works on the same amount of
                    // data: 160 * 128 rows of 384 bytes, 7,864,320 bytes.
                    raw.append(reinterpret_cast<const char *>(row.data()), row.size());
                }
                Y_AnnSetBitmap(h, &pic, 0);
            }
            if (kind == ANN_OBJECT_POLYLINE) {
                const ANNPOINT p[4] = {{i * 0.5, 1}, {i * 0.25, 7.5}, {3, i * 0.125}, {9.75, 2}};
                Y_AnnSetPoints(h, p, 4);
            } else {
                const ANNRECT r{i * 0.1, i * 0.2, i * 0.1 + 50, i * 0.2 + 20};
                Y_AnnSetRect(h, &r);
            }
            if (kind == ANN_OBJECT_NOTE) Y_AnnSetText(h, "Reviewed and approved", 0);
        }
        Y_FreeBitmap(&pic);
        text = Save(ANN_FMT_NATIVE);
        coded = Save(ANN_FMT_ENCODED);
        std::fprintf(stderr, "text form %zu bytes, coded form %zu bytes, bitmaps %zu bytes\n", text.size(), coded.size(),
                     raw.size());
        char t[] = "/tmp/yxann_benchXXXXXX";
        const int fd = mkstemp(t);
        if (fd >= 0) {
            if (write(fd, raw.data(), raw.size()) != static_cast<ssize_t>(raw.size())) std::perror("write");
            close(fd);
        }
        rawPath = t;
        b64Path = rawPath + ".b64";
        // Encoded once here, so that the decoding benchmark has its input ready before timing
        // starts.
        std::system(("base64 -w 60 " + rawPath + " > " + b64Path).c_str());
    }
    ~Fixture() {
        Y_AnnDestroy(root, 0);
        unlink(rawPath.c_str());
        unlink(b64Path.c_str());
    }
    // Copies the saved block into a string and then frees the block. The length comes from n and
    // not from a terminator, so zero bytes in the data are kept.
    std::string Save(uint32_t format) const {
        HGLOBAL mem = nullptr;
        uint32_t n = 0;
        Y_AnnSaveMemory(root, format, 0, &mem, &n);
        std::string s(static_cast<const char *>(GlobalLock(mem)), n);
        GlobalUnlock(mem);
        GlobalFree(mem);
        return s;
    }
};

// Built on the first call and kept until the program ends. The benchmarks first call it before
// their timed loop, so building the tree is not measured.
Fixture &F() {
    static Fixture f;
    return f;
}

void Saving(benchmark::State &state, uint32_t format) {
    Fixture &f = F();
    for (auto _ : state) {
        HGLOBAL mem = nullptr;
        uint32_t n = 0;
        Y_AnnSaveMemory(f.root, format, 0, &mem, &n);
        GlobalFree(mem);
        benchmark::DoNotOptimize(n);
    }
    // The rate counts raw bitmap bytes, not the bytes written, so both forms and the peers share
    // one scale.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.raw.size()));
}

// The same into a file in memory (/dev/shm), nearer to the base64 peer,
// which writes to /dev/null, than a growing memory block.
void SavingToFile(benchmark::State &state, uint32_t format) {
    Fixture &f = F();
    char path[] = "/dev/shm/yxann_benchXXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    // The same path is saved to in each round, and a failed save turns the result into an error
    // instead of a time.
    for (auto _ : state)
        if (Y_AnnSave(path, f.root, format, 0) != 1) state.SkipWithError("saving to /dev/shm failed");
    unlink(path);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.raw.size()));
}

// Loading builds the tree; freeing it again is timed on its own below.
void Loading(benchmark::State &state, const std::string &bytes) {
    for (auto _ : state) {
        ANNHANDLE h = nullptr;
        Y_AnnLoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &h, nullptr);
        state.PauseTiming();
        Y_AnnDestroy(h, 0);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().raw.size()));
}

// The reverse of Loading: the clock stops while the tree is loaded and runs while it is destroyed.
// Each round needs a fresh load, because a destroyed tree cannot be used again.
void BM_DestroyLoaded(benchmark::State &state) {
    const std::string &bytes = F().coded;
    for (auto _ : state) {
        state.PauseTiming();
        ANNHANDLE h = nullptr;
        Y_AnnLoadMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), &h, nullptr);
        state.ResumeTiming();
        Y_AnnDestroy(h, 0);
    }
}

void BM_SaveText(benchmark::State &s) { Saving(s, ANN_FMT_NATIVE); }
void BM_LoadText(benchmark::State &s) { Loading(s, F().text); }
void BM_SaveCoded(benchmark::State &s) { Saving(s, ANN_FMT_ENCODED); }
void BM_SaveTextToFile(benchmark::State &s) { SavingToFile(s, ANN_FMT_NATIVE); }
void BM_SaveCodedToFile(benchmark::State &s) { SavingToFile(s, ANN_FMT_ENCODED); }
void BM_LoadCoded(benchmark::State &s) { Loading(s, F().coded); }

// the peers: a whole base64 process over the same bitmap bytes
void BM_Base64Encode(benchmark::State &state) {
    // The time includes starting a shell and the base64 process; the output is thrown away, so
    // writing it to disk is not part of it.
    const std::string cmd = "base64 -w 60 " + F().rawPath + " > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().raw.size()));
}
void BM_Base64Decode(benchmark::State &state) {
    const std::string cmd = "base64 -d " + F().b64Path + " > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().raw.size()));
}
void BM_MemcpyCoded(benchmark::State &state) {
    const std::string &c = F().coded;
    std::vector<char> dst(c.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), c.data(), c.size());
        // Makes the compiler assume the memory may be read, so the copy is not optimised away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(F().raw.size()));
}

// Wall-clock time is needed for the base64 rows, whose work runs in child processes and would not
// show in this process's CPU time; the others use it too, so the figures can be compared.
BENCHMARK(BM_SaveText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveTextToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveCoded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveCodedToFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCoded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyCoded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DestroyLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
