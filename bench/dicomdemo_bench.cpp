// The DICOM demo's main window: a 200-frame 512 x 512 8-bit file opened and
// all its frames shown (ShowFrames), next to dcm2pnm +Fa writing the same
// frames; and a file of 2,000 elements opened with its module tree built,
// next to dcmdump of it. Both peers are timed as whole processes; run the
// benchmark pinned to one core (taskset) so that both share it.
#include <yx/vcl/forms.h>

#include "Mainform.h"
#include "bench_dicom.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <string>

using namespace dicomdemo;

namespace {

struct Inputs {
  std::string dir, frames, elements;
  bool ok = false;
  Inputs() {
    char t[] = "/tmp/yxdicomdemobenchXXXXXX";
    if (!mkdtemp(t)) return;
    dir = t;
    frames = dir + "/frames.dcm";
    elements = dir + "/elements.dcm";
    // under a sequence of the class's modules, so that the module tree holds them
    ok = MakeDicomElements(elements, "ReferencedImageSequence") && MakeDicomSeries(frames, 8, 8, 200);
  }
  ~Inputs() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

Inputs &In() {
  static Inputs in;
  return in;
}

TMainFrm *Main() {
  static TMainFrm *main = [] {
    CreateForms();
    MainFrm->Show();
    return MainFrm;
  }();
  return main;
}

vcl::TTreeNode *PixelNode(TMainFrm *main) {
  for (int i = 0; i < main->TreeView1->Items()->RootCount(); ++i) {
    vcl::TTreeNode *n = main->TreeView1->Items()->Root(i);
    main->YORLDicom1->SetCurrentElement(static_cast<DICOMELEMENT *>(n->Data()));
    if (main->YORLDicom1->CurrentElement()->Tag() == 0x7FE00010) return n;
  }
  return nullptr;
}

// File > Open's work (the load and the module tree), then the pixel data
// selected in the low-level view: every frame into the image control
void BM_DemoOpenAndShowFrames(benchmark::State &state) {
  if (!In().ok) return state.SkipWithError("inputs (python3-pydicom, numpy)");
  TMainFrm *main = Main();
  main->OpenDataSet(In().frames);
  main->View_LowLevelClick(nullptr);
  for (auto _ : state) {
    main->OpenDataSet(In().frames);
    main->View_LowLevelClick(nullptr);
    vcl::TTreeNode *px = PixelNode(main);
    if (!px) return state.SkipWithError("no pixel data");
    main->TreeView1->SetSelected(px);
    if (main->YORLImage1->BitmapListCount() != 200) return state.SkipWithError("frames missing");
  }
  state.counters["frames"] = 200;
}
BENCHMARK(BM_DemoOpenAndShowFrames)->Unit(benchmark::kMillisecond);

void BM_Dcm2pnmAllFrames(benchmark::State &state) {
  if (!In().ok) return state.SkipWithError("inputs");
  const std::string cmd = "dcm2pnm +Fa '" + In().frames + "' '" + In().dir + "/frame' > /dev/null 2>&1";
  for (auto _ : state) std::system(cmd.c_str());
}
BENCHMARK(BM_Dcm2pnmAllFrames)->Unit(benchmark::kMillisecond);

// File > Open of 2,000 elements: the load and the module tree
void BM_DemoOpenModuleTree(benchmark::State &state) {
  if (!In().ok) return state.SkipWithError("inputs");
  TMainFrm *main = Main();
  int nodes = 0;
  for (auto _ : state) {
    main->OpenDataSet(In().elements);
    nodes = main->TreeView1->Items()->Count();
  }
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_DemoOpenModuleTree)->Unit(benchmark::kMillisecond);

void BM_DcmdumpProcess(benchmark::State &state) {
  if (!In().ok) return state.SkipWithError("inputs");
  const std::string cmd = "dcmdump '" + In().elements + "' > /dev/null";
  for (auto _ : state) std::system(cmd.c_str());
}
BENCHMARK(BM_DcmdumpProcess)->Unit(benchmark::kMillisecond);

}  // namespace
