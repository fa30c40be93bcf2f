// Adding two-point lines to a drawing, with shared vertices (bind mode) and
// without, at 10,000 and 1,000,000 objects: the time per object should not
// grow with the drawing (no search through all vertices). Then Y_VecCopy of
// the million-line drawing next to memcpy of the bytes it stores (the
// physical limit), in the same run.
#include <yx/yxveckernel.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

_VECTORLINE LineAt(int i) {
    _VECTORLINE l{};
    Y_VecInitObject(&l.Object);
    l.Object.nType = VECTOR_LINE;
    l.Object.nSize = 108;
    // a grid of 1000 columns: neighbouring lines share an end point
    const double x = i % 1000, y = i / 1000;
    l.Point[0] = _VECTORPOINT{x, y, 0, 0};
    l.Point[1] = _VECTORPOINT{x + 1, y, 0, 0};
    l.Pen.nSize = 20;
    l.Pen.LogPen.lopnWidth.x = 1;
    return l;
}

void Fill(_VECTORHANDLE *h, int n, int bind) {
    Y_VecInit(h);
    h->nBindVertices = bind;
    _VECTORLAYERDESC d{};
    d.nSize = 57;
    std::strcpy(d.szName, "lines");
    d.bVisible = 1;
    _VECTORLAYER l;
    Y_VecAddLayer(h, &d, &l, 0);
    Y_VecSetActiveLayer(h, &l);
    for (int i = 0; i < n; ++i) {
        _VECTORLINE line = LineAt(i);
        Y_VecAddObject(h, &l, VECTOR_LINE, &line, nullptr);
    }
}

void AddLines(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0)), bind = static_cast<int>(state.range(1));
    for (auto _ : state) {
        _VECTORHANDLE h;
        Fill(&h, n, bind);
        benchmark::DoNotOptimize(h.Geometry.Vertices.nLive);
        state.PauseTiming();
        Y_VecFree(&h);
        state.ResumeTiming();
    }
    state.counters["ns_per_object"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(AddLines)
    ->ArgsProduct({{10000, 1000000}, {VECTOR_BIND_VERTICES, VECTOR_UNBIND_VERTICES}})
    ->ArgNames({"objects", "unbind"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The bytes a drawing stores: its object slots and its pools.
size_t StoredBytes(const _VECTORHANDLE &h) {
    size_t n = 0;
    for (const _VECTORARRAY *a : {&h.Geometry.Vertices, &h.Geometry.Pens, &h.Geometry.Brushes, &h.Geometry.Fonts})
        n += static_cast<size_t>(a->nCount) * static_cast<size_t>(a->nElementSize);
    const auto *layer = static_cast<const uint8_t *>(Y_VecArrayGet(&h.Layers, 0));
    _VECTORARRAY objects;
    std::memcpy(&objects, layer + 149, sizeof objects);
    return n + static_cast<size_t>(objects.nCount) * static_cast<size_t>(objects.nElementSize);
}

void CopyDrawing(benchmark::State &state) {
    _VECTORHANDLE src;
    Fill(&src, 1000000, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        _VECTORHANDLE dst;
        Y_VecInit(&dst);
        Y_VecCopy(&dst, &src, 0);
        state.PauseTiming();
        Y_VecFree(&dst);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * StoredBytes(src)));
    Y_VecFree(&src);
}
BENCHMARK(CopyDrawing)->Arg(VECTOR_BIND_VERTICES)->Arg(VECTOR_UNBIND_VERTICES)->ArgNames({"unbind"})
    ->Unit(benchmark::kMillisecond)->Iterations(3);

void MemcpyOfStoredBytes(benchmark::State &state) {
    _VECTORHANDLE src;
    Fill(&src, 1000000, static_cast<int>(state.range(0)));
    const size_t bytes = StoredBytes(src);
    Y_VecFree(&src);
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(MemcpyOfStoredBytes)->Arg(VECTOR_BIND_VERTICES)->Arg(VECTOR_UNBIND_VERTICES)->ArgNames({"unbind"})
    ->Unit(benchmark::kMillisecond);

} // namespace
