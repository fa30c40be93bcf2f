// The VCL image control's Invert of a 6000 x 4000 24-bit image (with the
// backup copy its change protocol takes) beside Y_CopyBitmap plus
// Y_InvertBitmap on the same image, and Pixel reads over a 2000 x 2000
// image beside Y_GetPixelColor direct; in one run.
#include <benchmark/benchmark.h>
#include <yx/vcl/forms.h>
#include <yx/yximgproc.h>
#include <yxplat_testing.h>

#include "Yorlvcl.h"

#include <vector>

namespace {

// Fills a 24-bit image row by row with a pattern that varies in both directions. The row buffer is
// sized from nBytesPerLine, which is read after the allocation call.
void Pattern(struct_YORL_Bitmap *b, int w, int h) {
  Y_InitBitmap(b, w, h, 24);
  b->nViewPerspective = TOP_LEFT;
  Y_AllocateBitmap(b, ALLOC_MAPPED);
  std::vector<unsigned char> row(static_cast<size_t>(b->nBytesPerLine));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Only the low 8 bits are kept, so the ramp repeats: x = 40 gives 280, stored as 24.
      row[x * 3] = static_cast<unsigned char>(x * 7);
      row[x * 3 + 1] = static_cast<unsigned char>(y * 5);
      row[x * 3 + 2] = static_cast<unsigned char>(x ^ y);
    }
    Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(w * 3));
  }
}

// Adds a new control to one form shared by all calls, so the screen is set up once. SetRefBitmap
// comes before SetBitmap, and the local b is deliberately left without a Y_FreeBitmap here.
yorlvcl::TYORLImage &Control(int w, int h) {
  static vcl::TForm *form = [] {
    YxTestSetScreen(24, 1280, 800, nullptr, 0);
    auto *f = new vcl::TForm(vcl::Application);
    f->SetClientSize(800, 600);
    return f;
  }();
  auto *img = new yorlvcl::TYORLImage(form);
  img->SetParent(form);
  img->SetBounds(0, 0, 800, 600);
  img->SetRefBitmap(true);
  struct_YORL_Bitmap b;
  Pattern(&b, w, h);
  img->SetBitmap(&b);
  return *img;
}

// Both invert benchmarks share this one image of 72 MB of pixels, built on first use. Each pass
// flips it again, so its contents depend on how many passes have run.
yorlvcl::TYORLImage &Big() {
  static yorlvcl::TYORLImage &c = Control(6000, 4000);
  return c;
}
yorlvcl::TYORLImage &Square() {
  static yorlvcl::TYORLImage &c = Control(2000, 2000);
  return c;
}

// kept out of line for instruction counts (valgrind --toggle-collect)
__attribute__((noinline)) int ControlInvert(yorlvcl::TYORLImage &c) { return c.Invert(); }
// Inverts b in place, and the copy exists only for its cost. It is initialized first so that the
// final free is valid even when copying fails; in that case the inversion is skipped and the
// copy's status returned.
__attribute__((noinline)) int CopyAndInvert(struct_YORL_Bitmap *b) {
  struct_YORL_Bitmap copy;
  Y_InitBitmap(&copy, 0, 0, 0);
  int s = Y_CopyBitmap(&copy, b);
  if (s == 1) s = Y_InvertBitmap(b);
  Y_FreeBitmap(&copy);
  return s;
}
// The fixed bounds of 2000 match the image from Square(), so any other control passed here must be
// at least that large. The returned sum keeps the reads from being optimized away.
__attribute__((noinline)) uint64_t ControlPixels(yorlvcl::TYORLImage &c) {
  uint64_t sum = 0;
  for (int y = 0; y < 2000; ++y)
    for (int x = 0; x < 2000; ++x) sum += c.GetPixelColor(x, y);
  return sum;
}
// Visits the pixels in the same order as ControlPixels, but this call takes the row before the
// column.
__attribute__((noinline)) uint64_t DirectPixels(struct_YORL_Bitmap *b) {
  uint64_t sum = 0;
  for (int y = 0; y < 2000; ++y)
    for (int x = 0; x < 2000; ++x) sum += Y_GetPixelColor(b, y, x);
  return sum;
}

void BM_Invert6000x4000_Control(benchmark::State &state) {
  auto &c = Big();
  for (auto _ : state)
    if (ControlInvert(c) != 1) state.SkipWithError("invert failed");
  state.counters["MP/s"] = benchmark::Counter(24.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Invert6000x4000_CopyAndInvert(benchmark::State &state) {
  // This is the control's own bitmap, so both sides work on the same memory and layout.
  struct_YORL_Bitmap *b = Big().GetBitmap();
  for (auto _ : state)
    if (CopyAndInvert(b) != 1) state.SkipWithError("invert failed");
  state.counters["MP/s"] = benchmark::Counter(24.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Pixel2000x2000_Control(benchmark::State &state) {
  auto &c = Square();
  for (auto _ : state) benchmark::DoNotOptimize(ControlPixels(c));
  // 2000 * 2000 pixels per pass. The counter multiplies this by the passes and divides by the
  // time: 10 passes in 2 seconds give 20 million per second.
  state.counters["Mpx/s"] = benchmark::Counter(4.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Pixel2000x2000_Direct(benchmark::State &state) {
  struct_YORL_Bitmap *b = Square().GetBitmap();
  for (auto _ : state) benchmark::DoNotOptimize(DirectPixels(b));
  state.counters["Mpx/s"] = benchmark::Counter(4.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Invert6000x4000_Control)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Invert6000x4000_CopyAndInvert)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pixel2000x2000_Control)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pixel2000x2000_Direct)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
