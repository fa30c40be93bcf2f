// The DICOM VCL component: LoadDS of a file of 2,000 elements and a walk
// reading every element's text (GetConvertValue), next to dcmdump of the
// same file (the whole process) and pydicom's dcmread with a full walk
// (timed inside Python); and GetBitmapValue of a 512 x 512 16-bit frame next
// to dcm2pnm of it (the whole process).
#include <Dicomvcl.h>

#include "bench_dicom.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <string>

using namespace yorlvcl;

namespace {

struct Inputs {
  std::string dir, elements, frame;
  bool ok = false;
  Inputs() {
    char t[] = "/tmp/yxvcldicombenchXXXXXX";
    if (!mkdtemp(t)) return;
    dir = t;
    elements = dir + "/elements.dcm";
    frame = dir + "/frame.dcm";
    ok = MakeDicomElements(elements) && MakeDicomSeries(frame, 16, 12, 1);
  }
  ~Inputs() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

Inputs &In() {
  static Inputs in;
  return in;
}

void BM_VclLoadAndWalkTexts(benchmark::State &state) {
  if (!In().ok) return state.SkipWithError("inputs (python3-pydicom, numpy)");
  TYORLDicom dc(nullptr);
  dc.SetEnableMethodErrors(false);
  dc.IncludeVolatile = true;
  size_t elements = 0;
  for (auto _ : state) {
    dc.LoadDS(In().elements, 0);
    elements = 0;
    for (int r = dc.MoveFirstElement(false); r == 1; r = dc.MoveNextElement(false)) {
      dc.GetConvertValue();
      ++elements;
    }
  }
  state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_VclLoadAndWalkTexts)->Unit(benchmark::kMillisecond);

void BM_DcmdumpProcess(benchmark::State &state) {
  if (!In().ok) return state.SkipWithError("inputs");
  const std::string cmd = "dcmdump '" + In().elements + "' > /dev/null";
  for (auto _ : state) std::system(cmd.c_str());
}
BENCHMARK(BM_DcmdumpProcess)->Unit(benchmark::kMillisecond);

// dcmread and a walk reading every value, timed inside Python
void BM_PydicomReadAndWalk(benchmark::State &state) {
  if (!In().ok) return state.SkipWithError("inputs");
  const std::string cmd =
      "/usr/bin/python3 -c \"import pydicom, time\n"
      "def walk(ds):\n"
      "    for el in ds:\n"
      "        str(el.value)\n"
      "        if el.VR == 'SQ':\n"
      "            for it in el.value: walk(it)\n"
      "t = time.perf_counter()\n"
      "for _ in range(20):\n"
      "    d = pydicom.dcmread('" + In().elements + "'); walk(d.file_meta); walk(d)\n"
      "print((time.perf_counter() - t) / 20)\"";
  for (auto _ : state) {
    FILE *p = popen(cmd.c_str(), "r");
    double seconds = 0;
    if (!p || std::fscanf(p, "%lf", &seconds) != 1) seconds = 0;
    if (p) pclose(p);
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_PydicomReadAndWalk)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_VclGetBitmapValue(benchmark::State &state) {
  if (!In().ok) return state.SkipWithError("inputs");
  TYORLDicom dc(nullptr);
  dc.LoadDS(In().frame, 0);
  dc.FindFirstElement(0x7FE00010, false);
  for (auto _ : state) {
    dc.GetBitmapValue(0, 0, ORDER_GRAY);
    benchmark::DoNotOptimize(dc.Bitmap());
  }
}
BENCHMARK(BM_VclGetBitmapValue)->Unit(benchmark::kMillisecond);

void BM_Dcm2pnmProcess(benchmark::State &state) {
  if (!In().ok) return state.SkipWithError("inputs");
  const std::string cmd = "dcm2pnm +Fa '" + In().frame + "' '" + In().dir + "/frame.pgm' > /dev/null 2>&1";
  for (auto _ : state) std::system(cmd.c_str());
}
BENCHMARK(BM_Dcm2pnmProcess)->Unit(benchmark::kMillisecond);

}  // namespace
