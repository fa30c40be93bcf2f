// Paint effects, transitions and frames: the passes against the same
// effects-library calls made directly, the notifications, the settings'
// ranges; transparency between controls.
#include "imagekit.h"

#include <yx/yxeffects.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "viewcore.h"

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;

namespace {

struct PassCall {
  RECT src, srcClip, dst, dstClip;
  uint32_t effect, grain, delay;
  int pass;
  uint32_t maxPass;
  BOOL transparency;
  uint32_t rop;
};
std::vector<PassCall> g_passes;
std::vector<std::pair<uint32_t, int>> g_transitions;  // kind, pass

int RecordPaint(HDC dc, struct_YORL_Bitmap *b, const RECT *s, const RECT *sc, const RECT *d, const RECT *dc2,
                uint32_t e, uint32_t g, uint32_t de, int p, uint32_t m, BOOL t, COLORREF tc, uint32_t ww, COLORREF wc,
                uint32_t rop) {
  g_passes.push_back(PassCall{*s, *sc, *d, *dc2, e, g, de, p, m, t, rop});
  return Y_EfxPaintBitmap(dc, b, s, sc, d, dc2, e, g, de, p, m, t, tc, ww, wc, rop);
}
int RecordTransition(HDC dc, uint32_t k, COLORREF a, COLORREF b, uint32_t st, const RECT *r, uint32_t e, uint32_t g,
                     uint32_t de, int p, uint32_t m, BOOL t, COLORREF tc, uint32_t ww, COLORREF wc, uint32_t rop) {
  g_transitions.emplace_back(k, p);
  return Y_EfxPaintTransition(dc, k, a, b, st, r, e, g, de, p, m, t, tc, ww, wc, rop);
}

yxview::EffectCalls Recording() {
  yxview::EffectCalls c = yxview::LibraryEffectCalls();
  c.paintBitmap = &RecordPaint;
  c.paintTransition = &RecordTransition;
  return c;
}

bool Same(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

class Effects : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    g_passes.clear();
    g_transitions.clear();
    calls = Recording();
    SetEffectCalls(&calls);
    img->SetBounds(0, 0, 160, 120);
    img->SetAutoScroll(false);
    MakeBitmap(&picture, 100, 80, 21);
    struct_YORL_Bitmap give;
    Y_CopyBitmap(&give, &picture);
    img->SetRefBitmap(true);
    img->SetBitmap(&give);
    img->OnPaintNotify = [this](vcl::TObject *, uint32_t pass, uint32_t kind) { notes.emplace_back(pass, kind); };
  }
  void TearDown() override {
    Y_FreeBitmap(&picture);
    ImageTest::TearDown();
  }
  yxview::EffectCalls calls{};
  struct_YORL_Bitmap picture{};
  std::vector<std::pair<uint32_t, uint32_t>> notes;
};

// A three-pass wipe: the control's passes are the effects library's calls
// pass for pass, and replaying those calls on a memory context gives the
// window's pixels over the image.
TEST_F(Effects, PassesEqualTheDirectCalls) {
  img->SetPaintEffect(2001);
  img->SetPaintMaxPasses(3);
  img->SetEffectGrain(4);
  img->SetRopCode(SRCCOPY);
  const std::vector<BYTE> got = Shown(img, 160, 120);
  ASSERT_EQ(g_passes.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const PassCall &p = g_passes[static_cast<size_t>(i)];
    EXPECT_EQ(p.pass, i + 1);
    EXPECT_EQ(p.maxPass, 3u);
    EXPECT_EQ(p.effect, 2001u);
    EXPECT_EQ(p.grain, 4u);
    EXPECT_EQ(p.rop, static_cast<uint32_t>(SRCCOPY));
    EXPECT_TRUE(Same(p.dst, RECT{0, 0, 100, 80}));
    EXPECT_TRUE(Same(p.src, RECT{0, 0, 100, 80}));
  }
  EXPECT_EQ(notes, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));

  // the same calls made directly on a memory context of the control's size
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 160, 120);
  HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
  for (const PassCall &p : g_passes)
    ASSERT_EQ(Y_EfxPaintBitmap(mem, &picture, &p.src, &p.srcClip, &p.dst, &p.dstClip, p.effect, p.grain, p.delay,
                               p.pass, p.maxPass, p.transparency, 0, 0, 0, p.rop),
              1);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      const COLORREF c = GetPixel(mem, x, y);
      const BYTE *g = &got[(static_cast<size_t>(y) * 160 + x) * 3];
      ASSERT_EQ(RGB(g[0], g[1], g[2]), c) << x << "," << y;
    }
  SelectObject(mem, old);
  DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// No effect is one pass whatever PaintMaxPasses says, painted as the
// effects library paints effect 1000; a transition paints its passes
// first; the waits between passes run on the tick count.
TEST_F(Effects, OnePassWithoutEffectAndTransitionFirst) {
  img->SetPaintMaxPasses(5);
  const std::vector<BYTE> got = Shown(img, 160, 120);
  EXPECT_EQ(g_passes.size(), 0u);  // the plain paint, without the effects library
  EXPECT_EQ(notes, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 1}}));
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 160, 120);
  HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
  const RECT src{0, 0, 100, 80};
  ASSERT_EQ(Y_EfxPaintBitmap(mem, &picture, &src, &src, &src, &src, 1000, 5, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY), 1);
  long wrong = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      const BYTE *g = &got[(static_cast<size_t>(y) * 160 + x) * 3];
      wrong += RGB(g[0], g[1], g[2]) != GetPixel(mem, x, y);
    }
  EXPECT_EQ(wrong, 0);
  SelectObject(mem, old);
  DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  g_passes.clear();
  notes.clear();
  img->SetPaintMaxPasses(2);
  img->SetTransitionStyle(etsGradient);
  img->SetGradientStyle(1003);
  img->SetPaintNotificationDelay(40);
  YxTestSetClockStep(7);  // so the busy wait moves on
  Shown(img, 160, 120);
  EXPECT_EQ(g_transitions, (std::vector<std::pair<uint32_t, int>>{{1003, 1}, {1003, 2}}));
  EXPECT_EQ(notes, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(Delay(50, false) >= 50, true);
}

// The checked settings: bounds accepted and refused, the old value and
// LastError kept on a refusal, and the texts (some without a full stop).
TEST_F(Effects, SettingRanges) {
  struct Case {
    const char *what;
    std::function<void()> set;
    bool ok;
    const char *text;
  };
  const Case cases[] = {
      {"PaintEffect 2554", [&] { img->SetPaintEffect(2554); }, true, nullptr},
      {"PaintEffect 2555", [&] { img->SetPaintEffect(2555); }, false, "YORLImage1 \nPaintEffect: Invalid property value"},
      {"PaintEffect 1001", [&] { img->SetPaintEffect(1001); }, true, nullptr},
      {"PaintEffect 999", [&] { img->SetPaintEffect(999); }, false, "YORLImage1 \nPaintEffect: Invalid property value"},
      {"PaintEffect 113", [&] { img->SetPaintEffect(113); }, false, "YORLImage1 \nPaintEffect: Invalid property value"},
      {"PaintEffect 16035", [&] { img->SetPaintEffect(16035); }, true, nullptr},
      {"TransitionEffect 16036", [&] { img->SetTransitionEffect(16036); }, false,
       "YORLImage1 \nTransitionEffect: Invalid property value"},
      {"GradientSteps 265", [&] { img->SetGradientSteps(265); }, true, nullptr},
      {"GradientSteps 266", [&] { img->SetGradientSteps(266); }, false,
       "YORLImage1 \nGradientSteps: Invalid property value."},
      {"GradientSteps 1", [&] { img->SetGradientSteps(1); }, false, "YORLImage1 \nGradientSteps: Invalid property value."},
      {"EffectGrain 0", [&] { img->SetEffectGrain(0); }, false, "YORLImage1 \nEffectGrain: Invalid property value."},
      {"EffectGrain 256", [&] { img->SetEffectGrain(256); }, true, nullptr},
      {"PaintMaxPasses 64", [&] { img->SetPaintMaxPasses(64); }, true, nullptr},
      {"PaintMaxPasses 65", [&] { img->SetPaintMaxPasses(65); }, false,
       "YORLImage1 \nPaintMaxPasses: Invalid property value."},
      {"PaintPass 65", [&] { img->SetPaintPass(65); }, false, "YORLImage1 \nPaintPass: Invalid property value."},
      {"PaintPass 64", [&] { img->SetPaintPass(64); }, true, nullptr},
      {"GradientStyle 5007", [&] { img->SetGradientStyle(5007); }, true, nullptr},
      {"GradientStyle 15", [&] { img->SetGradientStyle(15); }, false, "YORLImage1 \nGradientStyle: Invalid property value"},
      {"GradientStyle 1016", [&] { img->SetGradientStyle(1016); }, false,
       "YORLImage1 \nGradientStyle: Invalid property value"},
  };
  img->SetEnableMethodErrors(false);  // the checks raise whatever the switch says
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    img->SetEnableMethodErrors(false);
    img->SetBitmapView(1);  // leaves LastError -16
    const int effect = img->PaintEffect(), steps = static_cast<int>(img->GradientSteps());
    if (c.ok) {
      EXPECT_NO_THROW(c.set());
      EXPECT_EQ(img->LastError(), 1);
    } else {
      try {
        c.set();
        ADD_FAILURE() << "accepted";
      } catch (const EYorlImageError &e) {
        EXPECT_EQ(e.Message, c.text);
      }
      EXPECT_EQ(img->LastError(), -16);
      EXPECT_EQ(img->PaintEffect(), effect);
      EXPECT_EQ(static_cast<int>(img->GradientSteps()), steps);
    }
  }
  EXPECT_TRUE(IsValidEffect(1000));
  EXPECT_FALSE(IsValidEffect(0));
  EXPECT_TRUE(IsValidGradientStyle(1000));
  EXPECT_FALSE(IsValidGradientStyle(0));
}

// The three frame bands add up to the inset of the view on every side,
// and the frame is the effects library's frame of that rectangle.
TEST_F(Effects, FrameBandsShrinkTheView) {
  img->SetFrameThickness(2);
  img->SetFrameInnerThickness(3);
  img->SetFrameOuterThickness(4);
  EXPECT_EQ(img->FrameWidth(), 9);
  EXPECT_EQ(img->ViewWidth(), 160 - 18);
  EXPECT_EQ(img->ViewHeight(), 120 - 18);
  img->SetFrameColor(0x00FF00);
  img->SetFrameInnerStyle(fisRaised);
  const std::vector<BYTE> got = Shown(img, 160, 120);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 160, 120);
  HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
  RECT r{0, 0, 160, 120};
  ASSERT_EQ(Y_EfxDrawFrame(mem, &r, 0x01, 2, 0x00FF00, 3, 0x808080, 0xFFFFFF, 4, 0x808080, 0xFFFFFF), 1);
  long wrong = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      if (x >= 9 && y >= 9 && x < 151 && y < 111) continue;
      const BYTE *g = &got[(static_cast<size_t>(y) * 160 + x) * 3];
      wrong += RGB(g[0], g[1], g[2]) != GetPixel(mem, x, y);
    }
  EXPECT_EQ(wrong, 0);
  // the image starts inside the frame
  const BYTE *first = &got[(static_cast<size_t>(9) * 160 + 9) * 3];
  std::vector<BYTE> row(static_cast<size_t>(picture.nBytesPerLine));
  Y_GetBitmapRow(&picture, row.data(), 0, static_cast<uint32_t>(row.size()));
  EXPECT_EQ(first[0], row[2]);
  EXPECT_EQ(first[2], row[0]);
  SelectObject(mem, old);
  DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// Transparent: AutoScroll off and a new window with the transparent style;
// off again keeps AutoScroll off.
TEST_F(Effects, TransparentRecreatesTheWindow) {
  img->SetAutoScroll(true);
  HWND before = img->Handle();
  img->SetTransparent(true);
  EXPECT_FALSE(img->AutoScroll());
  ASSERT_TRUE(img->HandleAllocated());
  EXPECT_NE(img->Handle(), before);
  EXPECT_TRUE(TYORLImage::IsTransparentWindow(img->Handle()));
  img->SetTransparent(false);
  EXPECT_FALSE(TYORLImage::IsTransparentWindow(img->Handle()));
  EXPECT_FALSE(img->AutoScroll());
}

// Two image controls: the opaque one below is repainted inside the paint
// of the transparent one above, and redraws no neighbours of its own there.
TEST_F(Effects, TransparentControlRepaintsTheOneBelow) {
  img->SetBounds(0, 0, 100, 80);
  img->SetBackColor(0x0000FF);
  TYORLImage *upper = NewImage("YORLImage2", form);
  upper->SetBounds(20, 10, 60, 50);
  upper->SetTransparent(true);
  form->Show();
  int lower_paints = 0, depth_in_lower = 0;
  img->OnPaint = [&](vcl::TObject *) {
    ++lower_paints;
    depth_in_lower = std::max(depth_in_lower, TYORLImage::PaintDepth());
  };
  Shown(img, 100, 80);
  lower_paints = 0;
  Shown(upper, 60, 50);
  EXPECT_GE(lower_paints, 1);
  EXPECT_EQ(depth_in_lower, 2);
  // the transparent one paints nothing of its own over the lower one
  int upper_paints = 0;
  upper->OnPaint = [&](vcl::TObject *) { ++upper_paints; };
  Shown(upper, 60, 50);
  EXPECT_EQ(upper_paints, 1);
  EXPECT_FALSE(upper->ImagePresent());
  EXPECT_EQ(TYORLImage::PaintDepth(), 0);
}

// A transparent image control placed on another is redrawn after each of
// the outer control's paints.
TEST_F(Effects, TransparentChildIsRedrawnAfterItsParent) {
  TYORLImage *child = NewImage("YORLImage2", img);
  child->SetBounds(10, 10, 40, 30);
  child->SetTransparent(true);
  form->Show();
  int child_paints = 0;
  child->OnPaint = [&](vcl::TObject *) { ++child_paints; };
  Shown(img, 160, 120);
  child_paints = 0;
  Shown(img, 160, 120);
  EXPECT_GE(child_paints, 1);
}
