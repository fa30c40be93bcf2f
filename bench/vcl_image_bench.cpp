// The VCL image control's fitted paint of a 4000 x 3000 24-bit picture in an
// 800 x 600 control, beside Y_PaintDC of the same rectangles into the same
// device context; and one line scroll (WM_HSCROLL) beside moving the window's
// pixels plus the uncovered strip's Y_PaintDC; in one run.
#include <benchmark/benchmark.h>
#include <yx/vcl/forms.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include "Yorlvcl.h"
#include "bench_picture.h"

#include <cstdlib>

namespace {

constexpr int kPW = 4000, kPH = 3000, kW = 800, kH = 600;

struct Controls {
  vcl::TForm *form = nullptr;
  yorlvcl::TYORLImage *fit = nullptr, *scroll = nullptr;
  Controls() {
    YxTestSetScreen(32, 1920, 1200, nullptr, 0);
    form = new vcl::TForm(vcl::Application);
    form->SetClientSize(kW, 2 * kH);
    fit = new yorlvcl::TYORLImage(form);
    scroll = new yorlvcl::TYORLImage(form);
    int top = 0;
    for (yorlvcl::TYORLImage *c : {fit, scroll}) {
      c->SetParent(form);
      c->SetBounds(0, top, kW, kH);
      top += kH;
      struct_YORL_Bitmap b;
      bench_picture::MakePicture(&b, kPW, kPH);
      c->SetRefBitmap(true);
      c->SetBitmap(&b);
    }
    fit->SetPaintSizeMode(yorlvcl::smFit);
    form->Show();
    // the scroll bars take their room before anything is measured
    for (yorlvcl::TYORLImage *c : {fit, scroll}) {
      InvalidateRect(c->Handle(), nullptr, FALSE);
      UpdateWindow(c->Handle());
    }
  }
};

Controls &TheControls() {
  static Controls *c = new Controls;  // kept for the process: the windows outlive the benchmarks
  return *c;
}

// Each measured step kept out of line, so that an instruction count can be
// taken of it alone (valgrind --toggle-collect).
__attribute__((noinline)) void WindowRepaint(HWND w) {
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
}

__attribute__((noinline)) void DirectPaint(HDC dc, struct_YORL_Bitmap *b, const RECT &src, const RECT &dst) {
  Y_PaintDC(dc, b, &src, &src, &dst, &dst, SRCCOPY);
}

__attribute__((noinline)) void ControlScrollRound(HWND w) {
  SendMessageA(w, WM_HSCROLL, SB_LINERIGHT, 0);
  SendMessageA(w, WM_HSCROLL, SB_LINELEFT, 0);
}

RECT Rect(int l, int t, int w, int h) { return RECT{l, t, l + w, t + h}; }

void BM_ControlFitPaint(benchmark::State &state) {
  Controls &c = TheControls();
  for (auto _ : state) WindowRepaint(c.fit->Handle());
}

// Y_PaintDC with the rectangles the control paints with, into its window DC.
void BM_PaintDCFit(benchmark::State &state) {
  Controls &c = TheControls();
  yorlvcl::TYORLImage *i = c.fit;
  const RECT src = Rect(i->SrcLeft(), i->SrcTop(), i->SrcWidth(), i->SrcHeight());
  const RECT dst = i->PaintedDstRect();
  HDC dc = GetDC(i->Handle());
  for (auto _ : state) DirectPaint(dc, i->GetBitmap(), src, dst);
  ReleaseDC(i->Handle(), dc);
}

// One line right and one line back per round, through the scroll message.
void BM_ControlLineScroll(benchmark::State &state) {
  Controls &c = TheControls();
  HWND w = c.scroll->Handle();
  for (auto _ : state) ControlScrollRound(w);
  state.SetItemsProcessed(2 * state.iterations());
}

__attribute__((noinline)) void ManualScrollRound(HWND w, HDC dc, struct_YORL_Bitmap *b, int line, const RECT &view) {
  const int vw = view.right, vh = view.bottom;
  for (int dir : {1, -1}) {
    ScrollWindowEx(w, -dir * line, 0, &view, &view, nullptr, nullptr, 0);  // the pixels move
    const int left = dir > 0 ? line : 0;  // the image's offset after the move
    const RECT strip = dir > 0 ? Rect(vw - line, 0, line, vh) : Rect(0, 0, line, vh);
    const RECT src = Rect(0, 0, kPW, kPH), dst = Rect(-left, 0, kPW, kPH);
    Y_PaintDC(dc, b, &src, &src, &dst, &strip, SRCCOPY);
    ValidateRect(w, nullptr);
  }
}

// The same two moves by hand: the window's pixels moved (ScrollWindowEx, as
// Win32's ScrollWindow moves them), then the uncovered strip painted.
void BM_ScrollWindowAndStrip(benchmark::State &state) {
  Controls &c = TheControls();
  yorlvcl::TYORLImage *i = c.scroll;
  HWND w = i->Handle();
  const int line = i->HScrollLine(), vw = i->ViewWidth(), vh = i->ViewHeight();
  const RECT view = Rect(0, 0, vw, vh);
  HDC dc = GetDC(w);
  struct_YORL_Bitmap *b = i->GetBitmap();
  for (auto _ : state) ManualScrollRound(w, dc, b, line, view);
  ReleaseDC(w, dc);
  state.SetItemsProcessed(2 * state.iterations());
}

}  // namespace

BENCHMARK(BM_ControlFitPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDCFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlLineScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollWindowAndStrip)->Unit(benchmark::kMicrosecond);
