// The vector family's costs beside the calls below it, in one run:
// YVectorFile::LoadFile of a 50,000-entity DXF made by ezdxf beside
// Y_VecLoadFile of the same file into a record (target 0.95x or better), with
// ezdxf's own readfile of it reported beside them (the whole python3 command,
// as a user would run it); and YVectorBase::EnumObjects over 100,000 objects
// through the virtual callback beside the kernel's Y_VecEnumObjects with a
// plain C callback (0.9x or better).
#include "bench_files.h"

#include <yx/yxclasslib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The function-local static loads the libraries once per process, however many benchmarks call
// this. Comparing with the whole mask means a partial load counts as failure and aborts.
void Libraries() {
    static const bool loaded = [] {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_VECKERNEL;
        return YBase::LoadLibraries(want) == want;
    }();
    if (!loaded) std::abort();
}

// Made once: lines, circles, arcs, polylines and texts on four layers.
const std::string &BigDxf() {
    static const std::string file = [] {
        const std::string dxf = BenchDir("classlib_vector") + "/big.dxf";
        // A big.dxf already in the directory is reused, so an edit to the script shows only after
        // the old file is gone. The script sits in shell double quotes, so the Python text must
        // use single quotes. Of every ten entities five are lines, two circles, and one each an
        // arc, a polyline and a text, placed on a grid 250 wide and 200 high.
        if (!BenchRun("test -f '" + dxf + "'") &&
            !BenchRun("/usr/bin/python3 -c \"import ezdxf\n"
                      "doc = ezdxf.new('R2000'); m = doc.modelspace()\n"
                      "for n in ('a', 'b', 'c', 'd'): doc.layers.add(n)\n"
                      "for i in range(50000):\n"
                      "    x, y, l = i % 250, i // 250, 'abcd'[i % 4]\n"
                      "    k = i % 10\n"
                      "    if k < 5: m.add_line((x, y), (x + 0.8, y + 0.5), dxfattribs={'layer': l})\n"
                      "    elif k < 7: m.add_circle((x, y), 0.4, dxfattribs={'layer': l})\n"
                      "    elif k < 8: m.add_arc((x, y), 0.4, 10, 200, dxfattribs={'layer': l})\n"
                      "    elif k < 9: m.add_lwpolyline([(x, y), (x + 0.5, y), (x + 0.5, y + 0.5)], dxfattribs={'layer': l})\n"
                      "    else: m.add_text('T%d' % i, dxfattribs={'layer': l, 'height': 0.3}).set_placement((x, y))\n"
                      "doc.saveas('" + dxf + "')\n\""))
            std::abort();
        return dxf;
    }();
    return file;
}

void LoadFileObject(benchmark::State &state) {
    Libraries();
    const std::string &file = BigDxf();
    for (auto _ : state) {
        // Drawing and loader are built and destroyed in every iteration, so their cost is timed,
        // as the init and free are in LoadFileDirect.
        YVectorBase drawing;
        YVectorFile loader(&drawing, const_cast<char *>(file.c_str()));
        if (loader.LoadFile(nullptr, nullptr) != 1) std::abort();
    }
}

void LoadFileDirect(benchmark::State &state) {
    Libraries();
    const std::string &file = BigDxf();
    for (auto _ : state) {
        _VECTORHANDLE d;
        std::memset(&d, 0, sizeof d);
        _pY_VecInit(&d);
        if (_pY_VecLoadFile(file.c_str(), &d, nullptr, nullptr) != 1) std::abort();
        // Freed inside the loop: each round starts from a zeroed, newly initialised record and
        // releases what it loaded.
        _pY_VecFree(&d);
    }
}

void EzdxfReadfile(benchmark::State &state) {
    // Fetched before the loop, so that making the file is never part of a measured time.
    const std::string &file = BigDxf();
    for (auto _ : state) {
        // Taken by hand around the child process, so interpreter start and the import of ezdxf
        // count too.
        const auto start = std::chrono::steady_clock::now();
        if (!BenchRun("/usr/bin/python3 -c \"import ezdxf; ezdxf.readfile('" + file + "')\"")) std::abort();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Does the same work per object as the plain callback Add below, so that the two enumerations
// differ in how the callback is reached and not in what it does.
class Counting : public YVectorBase {
public:
    int EnumObjectsCallBack(_VECTORHANDLE *, _VECTOROBJECT *pObject) override {
        sum += pObject->nIndex;
        return 1;
    }
    // A member and not a local, so it carries over between enumerations until the caller resets
    // it.
    long sum = 0;
};

// 100,000 lines on one layer.
Counting &Drawing() {
    // Held by a pointer that is never deleted, so no destructor runs for it at process exit.
    static Counting *d = [] {
        Libraries();
        auto *c = new Counting;
        YVectorLayer layer;
        // The layer has to exist and be active before the loop adds its first line.
        if (c->AddLayer(&layer, 0) != 1 || c->SetActiveLayer(&layer) != 1) std::abort();
        _VECTORLINE line;
        YVectorLine::DefaultRecord(&line);
        _VECTOROBJECT ref;
        for (int i = 0; i < 100000; ++i) {
            // Unit-long lines in rows of 300: i = 301 runs from (1, 1) to (2, 1). The last row,
            // 333, holds only 100 lines.
            line.Point[0] = _VECTORPOINT{double(i % 300), double(i / 300), 0, 0};
            line.Point[1] = _VECTORPOINT{double(i % 300) + 1, double(i / 300), 0, 0};
            if (_pY_VecAddObject(c->GetHandle(), nullptr, VECTOR_LINE, &line, &ref) != 1) std::abort();
        }
        // Switched on after the lines are in, so it is not enabled while they are added.
        c->EnableCallBack(1);
        return c;
    }();
    return *d;
}

void EnumObjectsVirtual(benchmark::State &state) {
    Counting &d = Drawing();
    for (auto _ : state) {
        d.sum = 0;
        if (d.EnumObjects(0) != 1) std::abort();
        benchmark::DoNotOptimize(d.sum);
    }
}

// pUser must point to a long, as the local sum in EnumObjectsKernel does.
int Add(_VECTORHANDLE *, _VECTOROBJECT *pObject, void *pUser) {
    *static_cast<long *>(pUser) += pObject->nIndex;
    return 1;
}

void EnumObjectsKernel(benchmark::State &state) {
    // The same drawing as in EnumObjectsVirtual, so both walk identical objects.
    Counting &d = Drawing();
    for (auto _ : state) {
        long sum = 0;
        if (_pY_VecEnumObjects(d.GetHandle(), &Add, &sum, 0) != 1) std::abort();
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(LoadFileObject)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LoadFileDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// UseManualTime makes the benchmark report what SetIterationTime was given; the count is fixed at
// three.
BENCHMARK(EzdxfReadfile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(EnumObjectsVirtual)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(EnumObjectsKernel)->Unit(benchmark::kMillisecond)->MinTime(1.0);
