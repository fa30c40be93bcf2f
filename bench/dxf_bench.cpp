// Loading a 200,000-entity DXF file made by ezdxf (lines, lwpolylines,
// circles, arcs, texts, inserts) into a drawing, next to ezdxf.readfile and
// `ogrinfo -ro -al -so` on the same file, in one run; then saving the drawing
// next to ezdxf's saveas of the document. The peers are timed around their
// own work (ezdxf inside its Python process; ogrinfo as a whole process).
#include <yx/yxfile.h>
#include <yx/yxveckernel.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Prepare has a Python script generate one DXF file, and each benchmark calls it before its loop
// and works on that file. Our load and save are timed with a steady clock around the single call,
// ogrinfo around its whole process, and ezdxf reports its own seconds through a pipe that Ezdxf
// reads. All of them use manual time, so set-up and clean-up around the measured step do not
// count. Results go into the same folder, which is removed at exit.
const std::string kDir = "/tmp/yx_dxf_bench_" + std::to_string(getpid());
const std::string kFile = kDir + "/big.dxf";

// The six kinds take turns by i % 6, so lines and polylines occur 33,334 times and the others
// 33,333 times. The fixed seed repeats the same coordinates on each run. The block MARK is defined
// first because the inserts refer to it by name.
constexpr char kMake[] = R"(
import random, sys, ezdxf
random.seed(7)
doc = ezdxf.new("R2000")
blk = doc.blocks.new("MARK")
blk.add_line((0, 0), (2, 2))
blk.add_circle((1, 1), 1)
msp = doc.modelspace()
for i in range(200000):
    x, y = random.uniform(0, 10000), random.uniform(0, 10000)
    k = i % 6
    if k == 0: msp.add_line((x, y), (x + 5, y + 3), dxfattribs={"color": 1 + i % 200})
    elif k == 1: msp.add_lwpolyline([(x, y), (x + 3, y), (x + 3, y + 3), (x, y + 4)], close=True)
    elif k == 2: msp.add_circle((x, y), 2)
    elif k == 3: msp.add_arc((x, y), 3, 10, 200)
    elif k == 4: msp.add_text("T%d" % i, dxfattribs={"insert": (x, y), "height": 2})
    else: msp.add_blockref("MARK", (x, y))
doc.saveas(sys.argv[1])
)";

// Prints one number for the read and, if a second path is given, another for the save. The import
// comes before the clock starts.
constexpr char kRead[] = R"(
import sys, time, ezdxf
t = time.perf_counter()
doc = ezdxf.readfile(sys.argv[1])
print(time.perf_counter() - t)
if len(sys.argv) > 2:
    t = time.perf_counter()
    doc.saveas(sys.argv[2])
    print(time.perf_counter() - t)
)";

bool Prepare() {
    // The file is made once per process and the outcome is remembered. A non-zero exit of the
    // script, for example because ezdxf is not installed, makes every benchmark here skip with an
    // error.
    static const bool ok = [] {
        std::system(("mkdir -p " + kDir).c_str());
        // The temporary stream is closed at the end of the statement, so the script is complete on
        // disk before Python starts.
        std::ofstream(kDir + "/make.py") << kMake;
        std::ofstream(kDir + "/read.py") << kRead;
        std::atexit([] { std::system(("rm -rf " + kDir).c_str()); });
        return std::system(("/usr/bin/python3 " + kDir + "/make.py " + kFile).c_str()) == 0;
    }();
    return ok;
}

// Seconds printed by the ezdxf script, line by line.
std::vector<double> Ezdxf(bool save) {
    const std::string cmd =
        "/usr/bin/python3 " + kDir + "/read.py " + kFile + (save ? " " + kDir + "/ezdxf_out.dxf" : "");
    std::vector<double> out;
    FILE *p = popen(cmd.c_str(), "r");
    double v;
    while (p && std::fscanf(p, "%lf", &v) == 1) out.push_back(v);
    if (p) pclose(p);
    return out;
}

void BM_LoadDxf(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("ezdxf could not make the file");
    for (auto _ : st) {
        _VECTORHANDLE h;
        Y_VecInit(&h);
        const auto t0 = std::chrono::steady_clock::now();
        const int s = Y_VecLoadFile(kFile.c_str(), &h, nullptr, nullptr);
        // Taken right after the load, before the status check and Y_VecFree, so neither counts.
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (s != YX_OK) st.SkipWithError("load failed");
        Y_VecFree(&h);
    }
}
BENCHMARK(BM_LoadDxf)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_EzdxfReadfile(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("ezdxf could not make the file");
    for (auto _ : st) {
        const auto t = Ezdxf(false);
        if (t.empty()) return st.SkipWithError("ezdxf failed");
        st.SetIterationTime(t[0]);
    }
}
BENCHMARK(BM_EzdxfReadfile)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OgrinfoSummary(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("ezdxf could not make the file");
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        // The output is discarded, so printing to a terminal does not slow the process down.
        const int rc = std::system(("ogrinfo -ro -al -so " + kFile + " > /dev/null 2>&1").c_str());
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (rc != 0) st.SkipWithError("ogrinfo failed");
    }
}
BENCHMARK(BM_OgrinfoSummary)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SaveDxf(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("ezdxf could not make the file");
    _VECTORHANDLE h;
    Y_VecInit(&h);
    // Loaded once outside the loop; the iterations all save this same drawing and overwrite the
    // same output file.
    if (Y_VecLoadFile(kFile.c_str(), &h, nullptr, nullptr) != YX_OK) return st.SkipWithError("load failed");
    const std::string out = kDir + "/ours.dxf";
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        const int s = Y_VecSaveFile(out.c_str(), &h, FILE_DXF, nullptr);
        st.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (s != YX_OK) st.SkipWithError("save failed");
    }
    Y_VecFree(&h);
}
BENCHMARK(BM_SaveDxf)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_EzdxfSaveas(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("ezdxf could not make the file");
    for (auto _ : st) {
        const auto t = Ezdxf(true);
        // Two values are needed here: if the read worked but the save failed, only t[0] exists.
        if (t.size() < 2) return st.SkipWithError("ezdxf failed");
        // The script has to read the file again before it can save, but only the second figure,
        // the save, is reported.
        st.SetIterationTime(t[1]);
    }
}
BENCHMARK(BM_EzdxfSaveas)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
