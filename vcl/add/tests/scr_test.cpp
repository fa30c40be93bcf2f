// The screen capture component over the screen-capture stand-in on the
// headless screen.
#include "Scrvcl.h"

#include <gtest/gtest.h>
#include <yx/vcl/forms.h>
#include <yxplat_testing.h>

#include <functional>
#include <vector>

using namespace yorlvcl;

namespace {

constexpr int kW = 160, kH = 120;

void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

class ScrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    YxTestSetScreen(24, kW, kH, nullptr, 0);
    HDC s = GetDC(nullptr);
    Fill(s, RECT{0, 0, kW, kH}, RGB(10, 120, 30));
    Fill(s, RECT{0, 0, 50, 40}, RGB(200, 10, 10));
    Fill(s, RECT{70, 60, 150, 110}, RGB(0, 0, 255));
    ReleaseDC(nullptr, s);
    YORLCAPTUREOPTION o{nullptr, nullptr, 0, 0, 27, 0, 1, 10};
    ASSERT_EQ(Y_SetCaptureOption(&o), 1);
  }
  void TearDown() override { Y_StopCapture(); }
};

// The capture equals the screen read through the desktop's device context.
TEST_F(ScrTest, FullScreenEqualsTheScreen) {
  TYORLScr scr(nullptr);
  std::vector<int> pages;
  scr.OnCaptureImage = [&](TObject *, int n) { pages.push_back(n); };
  ASSERT_EQ(scr.CaptureFullScreen(), 1);
  EXPECT_EQ(pages, std::vector<int>{1});
  struct_YORL_Bitmap *b = scr.GetBitmap();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->nWidth, kW);
  ASSERT_EQ(b->nHeight, kH);
  EXPECT_EQ(scr.GetCaptureInfoWidth(), kW);
  HDC s = GetDC(nullptr);
  int bad = 0;
  for (int y = 0; y < kH; y += 3)
    for (int x = 0; x < kW; x += 3) {
      const COLORREF want = GetPixel(s, x, y);
      const uint32_t got = Y_GetPixelColor(b, y, x);
      if ((got & 0xFFFFFF) != (want & 0xFFFFFF) && bad++ < 3) ADD_FAILURE() << x << "," << y;
    }
  ReleaseDC(nullptr, s);
  EXPECT_EQ(bad, 0);
}

// The active window's capture is that window's part of the screen.
TEST_F(ScrTest, ActiveWindowEqualsItsPixels) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); };
  wc.lpszClassName = "ScrVclTestWindow";
  RegisterClassA(&wc);
  HWND a = CreateWindowExA(0, "ScrVclTestWindow", "", WS_POPUP | WS_VISIBLE, 30, 20, 60, 40, nullptr, nullptr, nullptr,
                           nullptr);
  HDC dc = GetDC(a);
  Fill(dc, RECT{0, 0, 60, 40}, RGB(250, 200, 0));
  Fill(dc, RECT{0, 0, 20, 10}, RGB(0, 90, 200));
  ReleaseDC(a, dc);
  SetActiveWindow(a);
  TYORLScr scr(nullptr);
  ASSERT_EQ(scr.CaptureActiveWindow(), 1);
  struct_YORL_Bitmap *b = scr.GetBitmap();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->nWidth, 60);
  ASSERT_EQ(b->nHeight, 40);
  EXPECT_EQ(scr.GetCaptureInfohWnd(), a);
  // what was painted into the window
  int bad = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const COLORREF want = x < 20 && y < 10 ? RGB(0, 90, 200) : RGB(250, 200, 0);
      if ((Y_GetPixelColor(b, y, x) & 0xFFFFFF) != want && bad++ < 3)
        ADD_FAILURE() << x << "," << y << ": " << std::hex << Y_GetPixelColor(b, y, x);
    }
  DestroyWindow(a);
}

// The hot key starts each series and resets the numbering; once the
// component is gone a press calls nothing of it.
TEST_F(ScrTest, HotKeySeriesAndDestruction) {
  auto *scr = new TYORLScr(nullptr);
  EXPECT_EQ(scr->CaptureHotKey(), 0) << "the library's options at construction";
  scr->SetCaptureHotKey(122);
  scr->SetCaptureHotKeyModifiers(SCR_MOD_CONTROL);
  scr->SetCaptureCount(2);
  scr->SetCaptureInterval(100);
  std::vector<int> pages;
  int presses = 0;
  scr->OnCaptureImage = [&](TObject *, int n) { pages.push_back(n); };
  scr->OnCaptureHotKeyPressed = [&](TObject *, int type) {
    EXPECT_EQ(type, 0);
    ++presses;
  };
  ASSERT_EQ(scr->CaptureFullScreen(), 1);
  EXPECT_TRUE(scr->IsCaptureActive());
  ASSERT_TRUE(YxTestPressHotKey(MOD_CONTROL, 122));
  YxTestPump();
  YxTestAdvanceClock(100), YxTestPump();
  ASSERT_TRUE(YxTestPressHotKey(MOD_CONTROL, 122));
  YxTestPump();
  EXPECT_EQ(presses, 2);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_EQ((std::vector<int>(pages.begin(), pages.begin() + 3)), (std::vector<int>{1, 2, 1}));
  // StartCapture presses the hot key itself while a capture waits
  YxTestAdvanceClock(100), YxTestPump();
  ASSERT_EQ(scr->StartCapture(), 1);
  YxTestPump();
  EXPECT_EQ(presses, 3);
  // gone while its capture still waits: the capture ends with it
  delete scr;
  EXPECT_FALSE(YxTestPressHotKey(MOD_CONTROL, 122));
  YxTestAdvanceClock(1000), YxTestPump();
  EXPECT_EQ(presses, 3);
}

// The component that installed the hot-key callback goes while another
// one's capture waits: the press reaches nothing of the first.
TEST_F(ScrTest, AHotKeyAfterTheInstallerWentCallsNothing) {
  TYORLScr waiting(nullptr);
  int gone_presses = 0, images = 0;
  auto *installer = new TYORLScr(nullptr);
  installer->OnCaptureHotKeyPressed = [&](TObject *, int) { ++gone_presses; };
  waiting.OnCaptureImage = [&](TObject *, int) { ++images; };
  waiting.SetCaptureHotKey(122);
  ASSERT_EQ(waiting.CaptureFullScreen(), 1);
  delete installer;
  ASSERT_TRUE(YxTestPressHotKey(0, 122));
  YxTestPump();
  EXPECT_EQ(gone_presses, 0);
  EXPECT_EQ(images, 1);
}

// A later component holds the callback; the first one's end leaves it so.
TEST_F(ScrTest, TheLaterComponentKeepsTheHotKey) {
  int first = 0, second = 0;
  auto *a = new TYORLScr(nullptr);
  a->OnCaptureHotKeyPressed = [&](TObject *, int) { ++first; };
  TYORLScr b(nullptr);
  b.OnCaptureHotKeyPressed = [&](TObject *, int) { ++second; };
  delete a;
  b.SetCaptureHotKey(122);
  b.SetCaptureHotKeyModifiers(SCR_MOD_CONTROL);
  ASSERT_EQ(b.CaptureFullScreen(), 1);
  ASSERT_TRUE(YxTestPressHotKey(MOD_CONTROL, 122));
  YxTestPump();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

// The checked options: refused values raise and keep the old value.
TEST_F(ScrTest, OptionChecks) {
  TYORLScr scr(nullptr);
  scr.SetName("YORLScr1");
  struct Case {
    const char *what;
    std::function<void()> set;
    std::function<int()> get;
    int kept;
  };
  const Case cases[] = {
      {"count 121", [&] { scr.SetCaptureCount(121); }, [&] { return scr.CaptureCount(); }, 1},
      {"count -1", [&] { scr.SetCaptureCount(-1); }, [&] { return scr.CaptureCount(); }, 1},
      {"delay 61000", [&] { scr.SetCaptureDelay(61000); }, [&] { return scr.CaptureDelay(); }, 0},
      {"hot key 256", [&] { scr.SetCaptureHotKey(256); }, [&] { return scr.CaptureHotKey(); }, 122},
      {"hot key as cancel key", [&] { scr.SetCaptureHotKey(27); }, [&] { return scr.CaptureHotKey(); }, 122},
      {"modifiers 8", [&] { scr.SetCaptureHotKeyModifiers(8); }, [&] { return scr.CaptureHotKeyModifiers(); }, 0},
      {"zoom 16", [&] { scr.SetCaptureAreaZoomFactor(16); }, [&] { return scr.CaptureAreaZoomFactor(); }, 2},
      {"zoom 0", [&] { scr.SetCaptureAreaZoomFactor(0); }, [&] { return scr.CaptureAreaZoomFactor(); }, 2},
      {"fill bsClear", [&] { scr.SetCaptureAreaFillPattern(vcl::bsClear); },
       [&] { return static_cast<int>(scr.CaptureAreaFillPattern()); }, vcl::bsHorizontal},
      {"line psClear", [&] { scr.SetCaptureAreaDrawLineStyle(vcl::psClear); },
       [&] { return static_cast<int>(scr.CaptureAreaDrawLineStyle()); }, 1},
      {"border -1", [&] { scr.SetCaptureObjectBorderWidth(-1); }, [&] { return scr.CaptureObjectBorderWidth(); }, 5},
  };
  scr.SetCaptureHotKey(122);
  scr.SetCaptureAreaZoomFactor(2);
  scr.SetCaptureAreaFillPattern(vcl::bsHorizontal);
  scr.SetCaptureAreaDrawLineStyle(vcl::psDash);
  scr.SetCaptureObjectBorderWidth(5);
  for (const Case &c : cases) {
    EXPECT_THROW(c.set(), EYORLSCRError) << c.what;
    EXPECT_EQ(c.get(), c.kept) << c.what;
    EXPECT_EQ(scr.LastError(), 0) << c.what;
  }
  try {
    scr.SetCaptureCount(121);
  } catch (const EYORLSCRError &e) {
    EXPECT_EQ(e.Message, "YORLScr1\nCaptureCount: Invalid property Value");
  }
  scr.SetDesigning(true);
  try {
    scr.SetCaptureCount(121);
  } catch (const EYORLSCRError &e) {
    EXPECT_EQ(e.Message, "Invalid property Value");
  }
  scr.SetDesigning(false);
  // with a modifier the hot key may be the cancel key
  scr.SetCaptureHotKeyModifiers(SCR_MOD_SHIFT);
  scr.SetCaptureHotKey(27);
  EXPECT_EQ(scr.CaptureHotKey(), 27);
  scr.SetCaptureAreaZoomFactor(15);
  EXPECT_EQ(scr.AreaOptions().uFlags & CAPTURE_AREA_ZOOM_MASK, 0xF000u);
  scr.SetCaptureAreaFillPattern(vcl::bsSolid);
  EXPECT_EQ(scr.AreaOptions().nFillPattern, 6);
  EXPECT_THROW(scr.StartCapture(), EYORLSCRError);
  EXPECT_EQ(scr.LastError(), -351);
  // the options reach the library at once
  YORLCAPTUREOPTION o{};
  ASSERT_EQ(Y_GetCaptureOption(&o), 1);
  EXPECT_EQ(o.nHotKey, 27);
  EXPECT_EQ(o.uHotKeyModifiers, SCR_MOD_SHIFT);
}

}  // namespace
