// The VCL image control's Load of a 6000 x 4000 baseline JPEG beside djpeg
// of the same file (a whole process, timed by its CPU), and the same file
// handed to FeedLoad in 64 KiB pieces beside Load; in one run.
#include <benchmark/benchmark.h>
#include <yx/vcl/forms.h>
#include <yxplat_testing.h>

#include "Yorlvcl.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// kJpeg is built from this string, so the two must stay in this order: globals of one source file
// are initialized from top to bottom.
const std::string kDir = "/tmp/yx_vcl_load_bench";
const std::string kJpeg = kDir + "/big.jpg";

// Opening at the end lets tellg give the size before the seek back to the start. A file that
// cannot be opened gives an empty vector.
std::vector<char> ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(f ? static_cast<size_t>(f.tellg()) : 0);
  f.seekg(0);
  f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// A picture of gradients and detail, as a camera's would compress.
void MakeJpeg() {
  // An existing file is reused whatever it holds, so a change to the picture or to the cjpeg
  // options takes effect only once the old file is deleted.
  if (!ReadFile(kJpeg).empty()) return;  // made by an earlier run
  std::system(("mkdir -p " + kDir).c_str());
  const std::string ppm = kDir + "/big.ppm";
  FILE *f = std::fopen(ppm.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n6000 4000\n255\n");
  std::vector<unsigned char> row(6000 * 3);
  for (int y = 0; y < 4000; ++y) {
    for (int x = 0; x < 6000; ++x) {
      // The cast keeps the low 8 bits, which makes the detail wrap. At x = 3000, y = 2000 the sum
      // is 125 + 11718 = 11843, stored as 67.
      row[x * 3] = static_cast<unsigned char>(x / 24 + ((x * y) >> 9));
      row[x * 3 + 1] = static_cast<unsigned char>(y / 16 + (x ^ y));
      row[x * 3 + 2] = static_cast<unsigned char>((x + y) / 40);
    }
    std::fwrite(row.data(), 1, row.size(), f);
  }
  // Closing flushes the last rows, so cjpeg finds a complete file.
  std::fclose(f);
  std::system(("cjpeg -baseline -quality 85 -outfile " + kJpeg + " " + ppm).c_str());
}

// The first call sets up the test screen, then the JPEG, then the form and control, all outside
// the timed loops. The control is never deleted, and later callers share it.
yorlvcl::TYORLImage &TheControl() {
  static yorlvcl::TYORLImage *c = [] {
    YxTestSetScreen(24, 1280, 800, nullptr, 0);
    MakeJpeg();
    auto *form = new vcl::TForm(vcl::Application);
    form->SetClientSize(800, 600);
    auto *img = new yorlvcl::TYORLImage(form);
    img->SetParent(form);
    img->SetBounds(0, 0, 800, 600);
    return img;
  }();
  return *c;
}

// The system adds up user and kernel time for children that have ended and been waited for. The
// total only grows, so callers subtract an earlier reading.
double ChildCpuMs() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// kept out of line for instruction counts (valgrind --toggle-collect)
__attribute__((noinline)) int ControlLoad(yorlvcl::TYORLImage &c) { return c.Load(kJpeg, 0, 1, 1); }
// Runs start, feed and stop in that order, with 1 as success, and returns the first other status
// without going further. The last piece is whatever remains: 150,000 bytes go in as 65,536, 65,536
// and 18,928.
__attribute__((noinline)) int ControlFeed(yorlvcl::TYORLImage &c, const std::vector<char> &bytes) {
  int s = c.StartFeedLoad(0, 1, 1);
  for (size_t at = 0; s == 1 && at < bytes.size(); at += 64 * 1024)
    s = c.FeedLoad(bytes.data() + at, static_cast<int>(std::min<size_t>(64 * 1024, bytes.size() - at)));
  return s == 1 ? c.StopFeedLoad() : s;
}

void BM_Jpeg6000x4000_ControlLoad(benchmark::State &state) {
  auto &c = TheControl();
  for (auto _ : state)
    if (ControlLoad(c) != 1) state.SkipWithError("load failed");
  state.counters["MP/s"] = benchmark::Counter(24.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Jpeg6000x4000_Djpeg(benchmark::State &state) {
  // Called only for its side effect of creating the JPEG, so that this benchmark can also run
  // alone.
  TheControl();
  const std::string cmd = "djpeg -outfile /dev/null " + kJpeg;
  // Read after the setup, because mkdir and cjpeg are children too and would otherwise count as
  // djpeg's time.
  const double before = ChildCpuMs();
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("djpeg failed");
  state.counters["child_cpu_ms"] = (ChildCpuMs() - before) / static_cast<double>(state.iterations());
  state.counters["MP/s"] = benchmark::Counter(24.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Jpeg6000x4000_ControlFeed64K(benchmark::State &state) {
  auto &c = TheControl();
  // The file is in memory before timing starts, so this loop reads nothing from disk, while
  // ControlLoad passes a path.
  const std::vector<char> bytes = ReadFile(kJpeg);
  for (auto _ : state)
    if (ControlFeed(c, bytes) != 1) state.SkipWithError("feed failed");
  state.counters["MP/s"] = benchmark::Counter(24.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Jpeg6000x4000_ControlLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Jpeg6000x4000_Djpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Jpeg6000x4000_ControlFeed64K)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

