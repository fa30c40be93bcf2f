// Loading and rendering at 2000 x 2000 a large HP-GL plot (pstoedit's
// output for a big PostScript drawing of random strokes and curves), next
// to `hp2xx -m pbm` drawing the same file at the same size, in one run.
#include <yx/yxfile.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string kDir = "/tmp/yx_plt_bench_" + std::to_string(getpid());
const std::string kFile = kDir + "/big.plt";

constexpr char kMake[] = R"(
import random, sys
random.seed(11)
out = open(sys.argv[1], "w")
out.write("%!PS\n0.2 setlinewidth\n")
for i in range(270000):
    x, y = random.uniform(20, 580), random.uniform(20, 780)
    if i % 3:
        out.write("newpath %.2f %.2f moveto %.2f %.2f lineto %.2f %.2f lineto stroke\n" %
                  (x, y, x + random.uniform(-20, 20), y + random.uniform(-20, 20), x + 5, y - 7))
    else:
        out.write("newpath %.2f %.2f moveto %.2f %.2f %.2f %.2f %.2f %.2f curveto stroke\n" %
                  (x, y, x + 9, y + 12, x + 15, y - 9, x + 25, y + 3))
out.write("showpage\n")
)";

bool Prepare() {
    static const bool ok = [] {
        std::system(("mkdir -p " + kDir).c_str());
        std::ofstream(kDir + "/make.py") << kMake;
        std::atexit([] { std::system(("rm -rf " + kDir).c_str()); });
        // PS only sets the medium: hp2xx would fit the medium, not the drawing
        return std::system(("/usr/bin/python3 " + kDir + "/make.py " + kDir + "/big.ps && pstoedit -q -f hpgl " +
                            kDir + "/big.ps " + kFile + " 2>/dev/null && sed -i 's/PS[0-9]*;//g' " + kFile)
                               .c_str()) == 0;
    }();
    return ok;
}

void BM_LoadPlt(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("pstoedit could not make the file");
    Y_2DSetViewport(2000, 2000);
    for (auto _ : st) {
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        if (Y_LoadBitmap(kFile.c_str(), &bmp, 0, ORDER_RGB, nullptr, nullptr) != YX_OK)
            return st.SkipWithError("load failed");
        Y_FreeBitmap(&bmp);
    }
}
BENCHMARK(BM_LoadPlt)->Unit(benchmark::kMillisecond)->Iterations(3);

// Recognising the plot alone: the plug-ins probed before HP-GL's must not
// read the whole file to refuse it.
void BM_InfoPlt(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("pstoedit could not make the file");
    for (auto _ : st) {
        struct_file_information info{};
        if (Y_FileInfo(kFile.c_str(), &info, 0, nullptr) != YX_OK) return st.SkipWithError("info failed");
    }
}
BENCHMARK(BM_InfoPlt)->Unit(benchmark::kMillisecond)->Iterations(3);

// hp2xx as a whole process: 2000 pixels at 75 dpi are 677.3 mm.
void BM_Hp2xx(benchmark::State &st) {
    if (!Prepare()) return st.SkipWithError("pstoedit could not make the file");
    const std::string cmd = "hp2xx -q -m pbm -d 75 -w 677.3 -h 677.3 -f " + kDir + "/big.pbm " + kFile;
    for (auto _ : st)
        if (std::system(cmd.c_str()) != 0) return st.SkipWithError("hp2xx failed");
}
BENCHMARK(BM_Hp2xx)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
