// The VCL image control's floater and magnifier, in one run: a 400 x 300
// floater dragged over 200 mouse steps beside 200 BitBlts of the same size
// through the same region clip; the magnifier following 200 moves beside
// 200 Y_PaintDC calls of the lens area.
#include <benchmark/benchmark.h>
#include <yx/vcl/forms.h>
#include <yxplat_testing.h>

#include "Yorlvcl.h"

#include <vector>

namespace {

// kZoom is a percentage: at 200 a lens of 120 window pixels shows 120 * 100 / 200 = 60 image
// pixels a side. kSteps is shared so that each pair of benchmarks does the same number of steps
// per iteration.
constexpr int kLens = 120, kZoom = 200, kSteps = 200;

struct Setup {
  vcl::TForm *form = nullptr;
  yorlvcl::TYORLImage *img = nullptr;
  HWND wnd = nullptr;
};

// The form and control are built on the first call and then shared, so whatever one benchmark
// leaves switched on in the control is still on for the next. That is why the floater and the
// magnifier are each turned off after their loops.
Setup &The() {
  static Setup s = [] {
    Setup t;
    YxTestSetScreen(24, 1600, 1200, nullptr, 0);
    t.form = new vcl::TForm(vcl::Application);
    t.form->SetClientSize(1100, 900);
    t.img = new yorlvcl::TYORLImage(t.form);
    t.img->SetParent(t.form);
    t.img->SetBounds(0, 0, 1100, 900);
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 1000, 800, 24);
    b.nViewPerspective = TOP_LEFT;
    Y_AllocateBitmap(&b, ALLOC_MAPPED);
    std::vector<BYTE> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < 800; ++y) {
      for (int x = 0; x < 1000; ++x) {
        // The casts keep the low byte, so the values wrap: x = 300, y = 10 gives 294, 320 and 890,
        // stored as 38, 64 and 122. The loop fills 3000 bytes, so nBytesPerLine must not be
        // smaller.
        row[x * 3] = static_cast<BYTE>(x ^ y);
        row[x * 3 + 1] = static_cast<BYTE>(x + 2 * y);
        row[x * 3 + 2] = static_cast<BYTE>(3 * x - y);
      }
      Y_PutBitmapRow(&b, row.data(), y, 3000);
    }
    t.img->SetRefBitmap(true);
    t.img->SetBitmap(&b);
    t.wnd = t.img->Handle();
    // UpdateWindow delivers the pending WM_PAINT at once, so the first full paint falls into the
    // setup and not into a timed loop.
    InvalidateRect(t.wnd, nullptr, TRUE);
    UpdateWindow(t.wnd);
    return t;
  }();
  return s;
}

void BM_Floater400x300_Drag200Steps(benchmark::State &state) {
  Setup &s = The();
  s.img->ActivateFloater(true);
  // With a 400 x 300 box at (100, 100), the press at (300, 250) below lands on the centre of the
  // ellipse, so the drag takes hold of the floater.
  s.img->SetRgnEllipse(100, 100, 400, 300, 1);
  for (auto _ : state) {
    state.PauseTiming();
    YxTestMouse(s.wnd, WM_LBUTTONDOWN, 300, 250, MK_LBUTTON);
    state.ResumeTiming();
    // The drag ends at (500, 350). i / 2 is an integer division, so y moves on every second step
    // only.
    for (int i = 1; i <= kSteps; ++i) YxTestMouse(s.wnd, WM_MOUSEMOVE, 300 + i, 250 + i / 2, MK_LBUTTON);
    state.PauseTiming();
    // back to the start, so every drag moves the same pixels
    YxTestMouse(s.wnd, WM_MOUSEMOVE, 300, 250, MK_LBUTTON);
    YxTestMouse(s.wnd, WM_LBUTTONUP, 300, 250, 0);
    state.ResumeTiming();
  }
  s.img->CancelFloater();
  s.img->ActivateFloater(false);
}

void BM_BitBlt400x300_RgnClip200(benchmark::State &state) {
  Setup &s = The();
  HDC dc = GetDC(s.wnd);
  HBITMAP sprite = CreateCompatibleBitmap(dc, 400, 300);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(sprite));
  HRGN shape = CreateEllipticRgn(0, 0, 400, 300);
  for (auto _ : state)
    for (int i = 1; i <= kSteps; ++i) {
      HRGN at = CreateRectRgn(0, 0, 0, 0);
      // shape stays at the origin and a fresh copy is moved each time; offsetting shape itself
      // would add up from step to step. CombineRgn needs an existing target region, hence the
      // empty one.
      CombineRgn(at, shape, nullptr, RGN_COPY);
      OffsetRgn(at, 100 + i, 100 + i / 2);
      // The DC takes its own copy of the region, so at can be deleted in the same step. The null
      // region afterwards removes the clip again.
      SelectClipRgn(dc, at);
      BitBlt(dc, 100 + i, 100 + i / 2, 400, 300, mem, 0, 0, SRCCOPY);
      SelectClipRgn(dc, nullptr);
      DeleteObject(reinterpret_cast<HGDIOBJ>(at));
    }
  DeleteObject(reinterpret_cast<HGDIOBJ>(shape));
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(reinterpret_cast<HGDIOBJ>(sprite));
  ReleaseDC(s.wnd, dc);
}

void BM_MagGlass_Follow200Moves(benchmark::State &state) {
  Setup &s = The();
  s.img->SetMagGlassPaintScaling(yorlvcl::psNormal);
  // SkipWithError does not leave the function; it makes the timed loop below run zero times.
  if (s.img->StartMagGlass(kLens, kLens, kZoom, 0, 0, false, 0) != 1) state.SkipWithError("no magnifier");
  YxTestMouse(s.wnd, WM_LBUTTONDOWN, 300, 300, MK_LBUTTON);
  // Odd steps go right and even ones left, ever wider: x is 300, 299, 301 and at the end 399, then
  // 200. That last jump exceeds the 120-pixel lens, so old and new lens areas stop overlapping.
  for (auto _ : state)
    for (int i = 1; i <= kSteps; ++i) YxTestMouse(s.wnd, WM_MOUSEMOVE, 300 + (i & 1 ? i : -i) / 2, 300 + i, MK_LBUTTON);
  YxTestMouse(s.wnd, WM_LBUTTONUP, 300, 300, 0);
  s.img->StopMagGlass();
}

void BM_PaintDC_LensArea200(benchmark::State &state) {
  Setup &s = The();
  HDC dc = GetDC(s.wnd);
  struct_YORL_Bitmap *b = s.img->GetBitmap();
  // Despite its name this is the full side of the source square, 60 pixels; half / 2 = 30 is the
  // distance from its centre to an edge.
  const int half = kLens * 100 / kZoom;
  for (auto _ : state)
    for (int i = 1; i <= kSteps; ++i) {
      // These are the same positions the magnifier benchmark visits. For i = 1 the source is (270,
      // 271)-(330, 331) and the target (240, 241)-(360, 361), a doubling.
      const int x = 300 + (i & 1 ? i : -i) / 2, y = 300 + i;
      const RECT src{x - half / 2, y - half / 2, x - half / 2 + half, y - half / 2 + half};
      const RECT dst{x - kLens / 2, y - kLens / 2, x + kLens / 2, y + kLens / 2};
      Y_PaintDC(dc, b, &src, nullptr, &dst, &dst, SRCCOPY);
    }
  ReleaseDC(s.wnd, dc);
}

BENCHMARK(BM_Floater400x300_Drag200Steps)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BitBlt400x300_RgnClip200)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MagGlass_Follow200Moves)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PaintDC_LensArea200)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
