// The design-file and DWG plug-ins. DGN: a 100,000-element file (ogr2ogr of
// an ezdxf drawing of lines, polylines, circles and texts) loaded into a
// drawing, next to `ogrinfo -ro -al -so` on the same file (a whole process).
// DWG: no peer reads R13/R14 here, so objects per second and megabytes per
// second of a 50,000-entity file of the test-side writer are reported.
#include <yx/yxfile.h>
#include <yx/yxveckernel.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Makes its input files once in a directory of its own, then times loads through the kernel and
// runs of ogrinfo by hand with a steady clock. The process id in the directory name keeps parallel
// runs apart. Each benchmark calls Prepare before it touches a file and gives up with an error if
// that fails.
const std::string kDir = "/tmp/yx_dgn_dwg_bench_" + std::to_string(getpid());
const std::string kDgn = kDir + "/big.dgn", kDwg = kDir + "/big.dwg";
constexpr int kDwgEntities = 50000;

// The fixed seed gives the same coordinates on each run. i % 4 picks the kind, so 100,000 rounds
// make 50,000 lines, 25,000 closed polylines and 25,000 texts.
constexpr char kMake[] = R"(
import random, sys, ezdxf
random.seed(7)
doc = ezdxf.new("R2000")
msp = doc.modelspace()
for i in range(100000):
    x, y = random.uniform(0, 10000), random.uniform(0, 10000)
    k = i % 4
    if k == 0: msp.add_line((x, y), (x + 5, y + 3), dxfattribs={"color": 1 + i % 200})
    elif k == 1: msp.add_lwpolyline([(x, y), (x + 3, y), (x + 3, y + 3), (x, y + 4)], close=True)
    elif k == 2: msp.add_line((x, y), (x + 1, y + 7))
    else: msp.add_text("T%d" % i, dxfattribs={"insert": (x, y), "height": 2})
doc.saveas(sys.argv[1])
)";

bool Prepare() {
    // The result is kept, failure included, so later calls neither build the files again nor
    // retry.
    static const bool ok = [] {
        std::system(("mkdir -p " + kDir).c_str());
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before Python runs it.
        std::ofstream(kDir + "/make.py") << kMake;
        // Registered before the tools run, so a failed step still gets its leftovers removed.
        // Because kDir is constructed earlier, exit runs this handler before destroying the
        // string.
        std::atexit([] { std::system(("rm -rf " + kDir).c_str()); });
        // The order matters: ogr2ogr reads the big.dxf that the script writes. The chain stops at
        // the first command that fails.
        return std::system(("/usr/bin/python3 " + kDir + "/make.py " + kDir + "/big.dxf").c_str()) == 0 &&
               std::system(("ogr2ogr -f DGN -dsco SUB_UNITS_PER_MASTER_UNIT=1 -dsco UOR_PER_SUB_UNIT=1 " + kDgn + " " +
                            kDir + "/big.dxf > /dev/null 2>&1")
                               .c_str()) == 0 &&
               std::system(("/usr/bin/python3 " YX_DWG_WRITER " --many " + std::to_string(kDwgEntities) + " " + kDwg)
                               .c_str()) == 0;
    }();
    return ok;
}

double Load(const std::string &file, benchmark::State &st) {
    _VECTORHANDLE h;
    Y_VecInit(&h);
    // The clock covers Y_VecLoadFile alone; setting up and freeing the drawing stay outside.
    const auto t0 = std::chrono::steady_clock::now();
    const int s = Y_VecLoadFile(file.c_str(), &h, nullptr, nullptr);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // A failed load marks the benchmark as failed, but the drawing is still freed and the time
    // returned.
    if (s != YX_OK) st.SkipWithError("load failed");
    Y_VecFree(&h);
    return t;
}

void BM_LoadDgn(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("the files could not be made");
    for (auto _ : st) st.SetIterationTime(Load(kDgn, st));
}
BENCHMARK(BM_LoadDgn)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OgrinfoDgn(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("the files could not be made");
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        // The time includes starting the shell and the process; the output is discarded.
        const int rc = std::system(("ogrinfo -ro -al -so " + kDgn + " > /dev/null 2>&1").c_str());
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (rc != 0) st.SkipWithError("ogrinfo failed");
    }
}
BENCHMARK(BM_OgrinfoDgn)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ogrinfo reading every feature with its geometry (the summary above only
// counts them through the element index).
void BM_OgrinfoDgnFeatures(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("the files could not be made");
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        // Without -so ogrinfo also writes out the features, so turning them into text is part of
        // this time.
        const int rc = std::system(("ogrinfo -ro -al -q " + kDgn + " > /dev/null 2>&1").c_str());
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (rc != 0) st.SkipWithError("ogrinfo failed");
    }
}
BENCHMARK(BM_OgrinfoDgnFeatures)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadDwg(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("the files could not be made");
    struct stat sb {};
    // Read after Prepare has made the file; its size feeds the megabyte rate below.
    stat(kDwg.c_str(), &sb);
    double total = 0;
    for (auto _ : st) {
        const double t = Load(kDwg, st);
        total += t;
        st.SetIterationTime(t);
    }
    // total is the sum of the load times in seconds, so the rate is finished here and a plain
    // counter will do: 3 loads in 1.5 s give 50,000 * 3 / 1.5 = 100,000 objects per second.
    st.counters["objects_per_s"] = benchmark::Counter(static_cast<double>(kDwgEntities) * st.iterations() / total);
    // A megabyte is 1,000,000 bytes here.
    st.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(sb.st_size) * st.iterations() / total / 1e6);
}
BENCHMARK(BM_LoadDwg)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
