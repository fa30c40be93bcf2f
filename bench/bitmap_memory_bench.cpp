// Memory for a big bitmap (4000 x 3000, 24 bits): the ways of getting it from
// the system, each made, written row by row as a decoder stores rows, and
// given back, next to what Y_AllocateBitmap does now. The choices: a shared
// memfd mapping (the page-file section as it was), the same pre-faulted with
// MADV_POPULATE_WRITE, private anonymous memory in small pages, the same with
// MADV_HUGEPAGE, and huge pages pre-faulted.
#include <yx/yxkernel.h>

#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr size_t kLine = kWidth * 3;
constexpr size_t kBytes = kLine * kHeight;

void WriteRows(uint8_t *p) {
    static const std::vector<uint8_t> row(kLine, 0x5A);
    for (int y = 0; y < kHeight; ++y) std::memcpy(p + y * kLine, row.data(), kLine);
    benchmark::DoNotOptimize(p[kBytes - 1]);
}

enum Kind { kShared, kSharedPopulate, kPrivate, kPrivateHuge, kPrivateHugePopulate };

void BM_Memory(benchmark::State &state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    for (auto _ : state) {
        int fd = -1;
        void *p;
        if (kind == kShared || kind == kSharedPopulate) {
            fd = memfd_create("bench", MFD_CLOEXEC);
            if (fd < 0 || ftruncate(fd, kBytes) != 0) {
                state.SkipWithError("memfd");
                return;
            }
            p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        } else {
            p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        }
        if (p == MAP_FAILED) {
            state.SkipWithError("mmap");
            return;
        }
        if (kind == kPrivate) madvise(p, kBytes, MADV_NOHUGEPAGE);
        if (kind == kPrivateHuge || kind == kPrivateHugePopulate) madvise(p, kBytes, MADV_HUGEPAGE);
        if (kind == kSharedPopulate || kind == kPrivateHugePopulate) {
            if (madvise(p, kBytes, MADV_POPULATE_WRITE) != 0) {
                state.SkipWithError("MADV_POPULATE_WRITE refused");
                return;
            }
        }
        WriteRows(static_cast<uint8_t *>(p));
        munmap(p, kBytes);
        if (fd >= 0) close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_Memory)
    ->ArgName("kind")
    ->Arg(kShared)
    ->Arg(kSharedPopulate)
    ->Arg(kPrivate)
    ->Arg(kPrivateHuge)
    ->Arg(kPrivateHugePopulate)
    ->Unit(benchmark::kMillisecond);

// What every load pays now: the record's one block made, rows stored, freed.
void BM_AllocateBitmap(benchmark::State &state) {
    std::vector<uint8_t> row(kLine, 0x5A);
    for (auto _ : state) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, kWidth, kHeight, 24);
        if (Y_AllocateBitmap(&bmp, ALLOC_MAPPED) != YX_OK) {
            state.SkipWithError("allocation");
            return;
        }
        for (int y = 0; y < kHeight; ++y) Y_PutBitmapRow(&bmp, row.data(), y, kLine);
        Y_FreeBitmap(&bmp);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_AllocateBitmap)->Unit(benchmark::kMillisecond);

} // namespace
