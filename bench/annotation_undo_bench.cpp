// An undo level of a 10,000-object tree: Y_AnnCopy of the container, beside
// memcpy over the same number of bytes (the records and everything they own:
// points, handle points, strings). No outside peer copies annotation trees.
#include "../annotation/src/ann_internal.h"

#include <yx/yxannotate.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kObjects = 10000;

// Counts the terminating zero too, and gives 0 for a null string: "abc" counts 4, an empty string
// 1.
size_t Str(const char *s) { return s ? std::strlen(s) + 1 : 0; }

// Adds up one object and, by recursion, everything below it, so calling it on the root gives the
// size of the whole tree. Handle points count by capacity, not by the number in use, since the
// full array is allocated memory.
size_t OwnedBytes(const yx::ann::AnnObject *p) {
    size_t n = sizeof *p + p->pointCount * sizeof(ANNPOINT) + p->handleCapacity * sizeof(yx::ann::PixPoint);
    n += Str(p->text) + Str(p->name) + Str(p->userName) + Str(p->lockKey) + Str(p->hyperlinkText);
    // An object with menu state is charged for two blocks of kMenuBytes.
    if (p->menuState) n += 2 * yx::ann::kMenuBytes;
    for (const yx::ann::AnnObject *c = p->firstChild; c; c = c->nextSibling) n += OwnedBytes(c);
    return n;
}

struct Tree {
    ANNHANDLE root = nullptr;
    // Measured once after building; both benchmarks use it, so their byte rates have the same
    // base.
    size_t bytes = 0;
    Tree() {
        const ANNRECT all{0, 0, 4000, 4000};
        Y_AnnCreateContainer(nullptr, &all, 1, &root);
        unsigned seed = 11;
        auto rnd = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245 + 12345) >> 8) % n; };
        ANNHANDLE group = root;
        for (int i = 0; i < kObjects; ++i) {
            // Opens a new group at i = 0, 500, 1000 and so on, giving 20 containers of 500 objects
            // each. The first pass already replaces group, so no drawn object hangs directly on
            // the root. The containers come on top of the kObjects items.
            if (i % 500 == 0) Y_AnnCreateItem(root, ANN_OBJECT_CONTAINER, 1, &group);
            static const uint32_t kinds[] = {ANN_OBJECT_RECT, ANN_OBJECT_POLYLINE, ANN_OBJECT_NOTE, ANN_OBJECT_LINE,
                                             ANN_OBJECT_ELLIPSE};
            const uint32_t kind = kinds[i % 5];
            ANNHANDLE h = nullptr;
            Y_AnnCreateItem(group, kind, 1, &h);
            const double x = rnd(3800), y = rnd(3800);
            if (kind == ANN_OBJECT_POLYLINE || kind == ANN_OBJECT_LINE) {
                std::vector<ANNPOINT> pts;
                // A line has 2 points, a polyline 3 to 14.
                const int n = kind == ANN_OBJECT_LINE ? 2 : 3 + rnd(12);
                for (int k = 0; k < n; ++k) pts.push_back(ANNPOINT{x + rnd(150), y + rnd(150)});
                Y_AnnSetPoints(h, pts.data(), static_cast<uint32_t>(pts.size()));
            } else {
                const ANNRECT r{x, y, x + 20 + rnd(150), y + 20 + rnd(150)};
                Y_AnnSetRect(h, &r);
            }
            if (kind == ANN_OBJECT_NOTE) Y_AnnSetText(h, "a note of a few words, as reviewers write them", 0);
        }
        // The handle of the root locks to its AnnObject record, from which the children are
        // reached by pointer. The size is taken last, when texts and points are in place.
        bytes = OwnedBytes(static_cast<yx::ann::AnnObject *>(GlobalLock(root)));
        GlobalUnlock(root);
    }
    ~Tree() { Y_AnnDestroy(root, 0); }
};

Tree &Shared() {
    static Tree t;
    return t;
}

// As an undo list of one level: the new copy is made while the previous one
// still exists, which then goes (outside the timing), as a push drops the
// oldest level after copying.
void BM_AnnCopy(benchmark::State &state) {
    Tree &t = Shared();
    ANNHANDLE previous = nullptr;
    for (auto _ : state) {
        ANNHANDLE copy = nullptr;
        if (Y_AnnCopy(t.root, &copy) != 1) state.SkipWithError("copy failed");
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        // There is no previous copy in the first iteration. From the second on, two copies exist
        // for a moment, so a new copy cannot simply reuse the memory of the one before it.
        if (previous) Y_AnnDestroy(previous, ANN_FLAG_NOINVALIDATE);
        previous = copy;
        state.ResumeTiming();
    }
    // The copy of the last iteration is still held when the loop ends.
    if (previous) Y_AnnDestroy(previous, ANN_FLAG_NOINVALIDATE);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes));
    state.counters["bytes"] = static_cast<double>(t.bytes);
}
BENCHMARK(BM_AnnCopy)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State &state) {
    Tree &t = Shared();
    // Both vectors are written when constructed, so their pages are already in memory and
    // first-touch costs stay out of the timing.
    std::vector<char> src(t.bytes, 1), dst(t.bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), t.bytes);
        benchmark::DoNotOptimize(dst.data());
        // Together with the pointer handed out above, this makes the compiler treat the copied
        // bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.bytes));
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

} // namespace
