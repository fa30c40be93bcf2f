// Loading a deflated DWF file of 100,000 polylines (written by the plug-in
// itself) into a drawing, next to python3's zlib inflating the file's
// deflated payload (the physical bound of any reader), in one run.
#include <yx/yxfile.h>
#include <yx/yxveckernel.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Prepare builds a drawing in memory, saves it as DWF and writes a small Python script beside it;
// both benchmarks call it first and share the one file. One then loads that file through the
// vector functions, the other has the script inflate its payload and report the time. The process
// id in the folder name keeps parallel runs apart.
const std::string kDir = "/tmp/yx_dwf_bench_" + std::to_string(getpid());
const std::string kFile = kDir + "/big.dwf";

// Reading the file and starting Python stay outside the clock, and the printed figure is the mean
// of five passes. The slice drops 19 bytes in front and 11 at the end, so it fits only a file laid
// out as described there.
constexpr char kInflate[] = R"(
import sys, time, zlib
# the zlib section after the 12-byte header: '{', size, opcode, stream, '}'
data = open(sys.argv[1], "rb").read()[12 + 7:-(1 + 10)]  # and the closing brace and end marker after it
t = time.perf_counter()
for _ in range(5):
    zlib.decompress(data)
print((time.perf_counter() - t) / 5)
)";

bool Prepare() {
    // Runs once per process and remembers the outcome, so a failure is not tried again.
    static const bool ok = [] {
        std::system(("mkdir -p " + kDir).c_str());
        std::ofstream(kDir + "/inflate.py") << kInflate;
        // Registered after kDir was constructed, so it runs before kDir is destroyed and can still
        // use it.
        std::atexit([] { std::system(("rm -rf " + kDir).c_str()); });
        _VECTORHANDLE h;
        Y_VecInit(&h);
        _VECTORLAYERDESC desc{};
        desc.nSize = sizeof desc;
        desc.szName[0] = 'L';
        desc.bVisible = 1;
        _VECTORLAYER layer{};
        Y_VecAddLayer(&h, &desc, &layer, 0);
        Y_VecSetActiveLayer(&h, &layer);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0, 10000);
        std::vector<_VECTORPOINT> pts(6);
        for (int i = 0; i < 100000; ++i) {
            const double x = u(rng), y = u(rng);
            // A zigzag of six points: from (100, 200) it goes to (107, 205), (114, 200) and on to
            // (135, 205).
            for (size_t k = 0; k < pts.size(); ++k)
                pts[k] = _VECTORPOINT{x + 7.0 * k, y + ((k & 1) ? 5.0 : 0.0), 0, 0};
            _VECTORCURVEOPENED c{};
            Y_VecInitObject(&c.Object);
            c.Object.nType = VECTOR_POLYLINE;
            c.Object.nSize = sizeof c;
            c.Point = pts.data();
            c.PointCount = static_cast<int32_t>(pts.size());
            c.Pen.nSize = 20;
            c.Pen.LogPen.lopnWidth.x = 1;
            // Cycles through seven colours, from 0 to 0xC12180.
            c.Pen.LogPen.lopnColor = static_cast<COLORREF>(i % 7) * 0x203040;
            Y_VecAddObject(&h, nullptr, VECTOR_POLYLINE, &c, nullptr);
        }
        Y_VecSetParallelogram(&h, nullptr, nullptr);
        // The status is kept because the drawing is freed before it is tested.
        const int s = Y_VecSaveFile(kFile.c_str(), &h, FILE_DWF, nullptr);
        Y_VecFree(&h);
        return s == YX_OK;
    }();
    return ok;
}

void BM_LoadDwf(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("the file could not be written");
    for (auto _ : st) {
        _VECTORHANDLE h;
        // Each iteration starts from an empty drawing; setting it up and freeing it are timed
        // along with the load.
        Y_VecInit(&h);
        if (Y_VecLoadFile(kFile.c_str(), &h, nullptr, nullptr) != YX_OK) st.SkipWithError("load failed");
        Y_VecFree(&h);
    }
}
BENCHMARK(BM_LoadDwf)->Unit(benchmark::kMillisecond)->Iterations(3);

// python3's zlib on the payload, timed inside Python (manual time).
void BM_PythonInflate(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("the file could not be written");
    for (auto _ : st) {
        FILE *p = popen(("/usr/bin/python3 " + kDir + "/inflate.py " + kFile).c_str(), "r");
        double v = 0;
        if (!p || std::fscanf(p, "%lf", &v) != 1) st.SkipWithError("python3 failed");
        // pclose also waits for the Python process to end, so none is left running into the next
        // iteration.
        if (p) pclose(p);
        st.SetIterationTime(v);
    }
}
BENCHMARK(BM_PythonInflate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
