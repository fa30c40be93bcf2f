// The screen capture component over the screen-capture stand-in on the
// headless screen.
#include "Scrvcl.h"
#include "imagekit.h"

#include <gtest/gtest.h>
#include <yx/vcl/forms.h>
#include <yxplat_testing.h>

#include <functional>
#include <vector>

using namespace yorlvcl;

namespace {

// The screen is kept small so that it can be compared pixel by pixel; the rectangles and the
// window the tests paint lie inside 160 x 120.
constexpr int kW = 160, kH = 120;

// FillRect leaves out the right and bottom edges, so {0, 0, 50, 40} paints x 0 to 49 and y 0 to
// 39. The brush belongs to this function and goes before it returns.
void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

// Each test starts from a freshly painted screen and known library options. Both matter because
// Y_SetCaptureOption and Y_StopCapture take no component: the options and the running capture are
// shared by the components in the process and would otherwise carry over from test to test.
class ScrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    YxTestSetScreen(24, kW, kH, nullptr, 0);
    HDC s = GetDC(nullptr);
    Fill(s, RECT{0, 0, kW, kH}, RGB(10, 120, 30));
    Fill(s, RECT{0, 0, 50, 40}, RGB(200, 10, 10));
    Fill(s, RECT{70, 60, 150, 110}, RGB(0, 0, 255));
    ReleaseDC(nullptr, s);
    // Tests build on these values: a new component reports hot key 0 and a count of 1, and 27 is
    // the cancel key that OptionChecks collides with. With no hot key a capture runs at once
    // instead of waiting for a press.
    YORLCAPTUREOPTION o{nullptr, nullptr, 0, 0, 27, 0, 1, 10};
    ASSERT_EQ(Y_SetCaptureOption(&o), 1);
  }
  // Some tests end with a capture still waiting for its hot key; it must not reach into the next
  // test.
  void TearDown() override { Y_StopCapture(); }
};

// The capture equals the screen read through the desktop's device context.
TEST_F(ScrTest, FullScreenEqualsTheScreen) {
  TYORLScr scr(nullptr);
  std::vector<int> pages;
  scr.OnCaptureImage = [&](TObject *, int n) { pages.push_back(n); };
  ASSERT_EQ(scr.CaptureFullScreen(), 1);
  // The list is checked without pumping messages, since without a hot key or delay the image event
  // has fired by the time CaptureFullScreen returns. Numbering starts at 1.
  EXPECT_EQ(pages, std::vector<int>{1});
  // The bitmap stays with the component; the tests read it and don't free it.
  struct_YORL_Bitmap *b = scr.GetBitmap();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->nWidth, kW);
  ASSERT_EQ(b->nHeight, kH);
  EXPECT_EQ(scr.GetCaptureInfoWidth(), kW);
  HDC s = GetDC(nullptr);
  int bad = 0;
  // Every third pixel in both directions gives 54 x 40 = 2160 points, which still fall in the
  // background and in both rectangles.
  for (int y = 0; y < kH; y += 3)
    for (int x = 0; x < kW; x += 3) {
      const COLORREF want = GetPixel(s, x, y);
      // Y_GetPixelColor takes the row before the column, the reverse of GetPixel.
      const uint32_t got = Y_GetPixelColor(b, y, x);
      // The mask leaves the top byte out of the comparison. bad counts each mismatch, but the
      // first three alone are printed, so a wholly wrong image doesn't flood the log; the total is
      // checked after the loop.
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
  // A plain popup has no caption or border, so its client area is the whole window and the capture
  // must be exactly 60 x 40. It covers x 30 to 89 and y 20 to 59, across the edge of the red
  // rectangle, so a capture taken at a wrong offset picks up other colours.
  HWND a = CreateWindowExA(0, "ScrVclTestWindow", "", WS_POPUP | WS_VISIBLE, 30, 20, 60, 40, nullptr, nullptr, nullptr,
                           nullptr);
  // This context counts from the window's own corner, as the captured bitmap does, so the same
  // coordinates serve for painting and for checking.
  HDC dc = GetDC(a);
  Fill(dc, RECT{0, 0, 60, 40}, RGB(250, 200, 0));
  Fill(dc, RECT{0, 0, 20, 10}, RGB(0, 90, 200));
  ReleaseDC(a, dc);
  // CaptureActiveWindow is given no handle; the window has to be made active first.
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
      // The patch sits in one corner, so a mirrored or shifted copy fails too. For example (19, 9)
      // is in the patch and (20, 9) is already background.
      const COLORREF want = x < 20 && y < 10 ? RGB(0, 90, 200) : RGB(250, 200, 0);
      if ((Y_GetPixelColor(b, y, x) & 0xFFFFFF) != want && bad++ < 3)
        ADD_FAILURE() << x << "," << y << ": " << std::hex << Y_GetPixelColor(b, y, x);
    }
  DestroyWindow(a);
}

// The hot key starts each series and resets the numbering; once the
// component is gone a press calls nothing of it.
TEST_F(ScrTest, HotKeySeriesAndDestruction) {
  // On the heap, so that the test can destroy it in the middle of a waiting capture.
  auto *scr = new TYORLScr(nullptr);
  EXPECT_EQ(scr->CaptureHotKey(), 0) << "the library's options at construction";
  scr->SetCaptureHotKey(122);
  scr->SetCaptureHotKeyModifiers(SCR_MOD_CONTROL);
  // A series is two images, 100 apart on the test clock, which moves when YxTestAdvanceClock is
  // called.
  scr->SetCaptureCount(2);
  scr->SetCaptureInterval(100);
  std::vector<int> pages;
  int presses = 0;
  scr->OnCaptureImage = [&](TObject *, int n) { pages.push_back(n); };
  scr->OnCaptureHotKeyPressed = [&](TObject *, int type) {
    EXPECT_EQ(type, 0);
    ++presses;
  };
  // With a hot key set, 1 means that the capture is now waiting; the images come later, from the
  // presses.
  ASSERT_EQ(scr->CaptureFullScreen(), 1);
  EXPECT_TRUE(scr->IsCaptureActive());
  // The press has to match both key and modifiers. Its effects are checked after YxTestPump has
  // run the messages.
  ASSERT_TRUE(YxTestPressHotKey(MOD_CONTROL, 122));
  YxTestPump();
  // This brings the second image of the first series. Without it the next press would come before
  // the series is complete.
  YxTestAdvanceClock(100), YxTestPump();
  ASSERT_TRUE(YxTestPressHotKey(MOD_CONTROL, 122));
  YxTestPump();
  EXPECT_EQ(presses, 2);
  ASSERT_GE(pages.size(), 3u);
  // The first press gives 1, the clock step gives 2, and the second press starts again at 1. The
  // size check before it keeps begin() + 3 within the vector.
  EXPECT_EQ((std::vector<int>(pages.begin(), pages.begin() + 3)), (std::vector<int>{1, 2, 1}));
  // StartCapture presses the hot key itself while a capture waits
  YxTestAdvanceClock(100), YxTestPump();
  // The clock step before this lets the second series finish. StartCapture then counts as a press
  // of its own, which raises presses from 2 to 3.
  ASSERT_EQ(scr->StartCapture(), 1);
  YxTestPump();
  EXPECT_EQ(presses, 3);
  // gone while its capture still waits: the capture ends with it
  delete scr;
  // False means that no hot key is registered any more, so the destructor has withdrawn it along
  // with the waiting capture.
  EXPECT_FALSE(YxTestPressHotKey(MOD_CONTROL, 122));
  // Ten intervals pass, enough for a leftover timer to show itself by calling into the deleted
  // component.
  YxTestAdvanceClock(1000), YxTestPump();
  EXPECT_EQ(presses, 3);
}

// The component that installed the hot-key callback goes while another
// one's capture waits: the press reaches nothing of the first.
TEST_F(ScrTest, AHotKeyAfterTheInstallerWentCallsNothing) {
  // The order of construction matters: the component built later holds the hot-key callback, so
  // this one must come before the installer.
  TYORLScr waiting(nullptr);
  int gone_presses = 0, images = 0;
  auto *installer = new TYORLScr(nullptr);
  installer->OnCaptureHotKeyPressed = [&](TObject *, int) { ++gone_presses; };
  waiting.OnCaptureImage = [&](TObject *, int) { ++images; };
  // The modifiers stay at 0 from SetUp, which is why the press below passes 0.
  waiting.SetCaptureHotKey(122);
  ASSERT_EQ(waiting.CaptureFullScreen(), 1);
  // The capture of the other component is already waiting here, so the callback's owner goes while
  // a press is still expected.
  delete installer;
  ASSERT_TRUE(YxTestPressHotKey(0, 122));
  YxTestPump();
  EXPECT_EQ(gone_presses, 0);
  // The press still does its work for the waiting capture; what is lost is the event of the
  // deleted component.
  EXPECT_EQ(images, 1);
}

// A later component holds the callback; the first one's end leaves it so.
TEST_F(ScrTest, TheLaterComponentKeepsTheHotKey) {
  int first = 0, second = 0;
  auto *a = new TYORLScr(nullptr);
  a->OnCaptureHotKeyPressed = [&](TObject *, int) { ++first; };
  TYORLScr b(nullptr);
  b.OnCaptureHotKeyPressed = [&](TObject *, int) { ++second; };
  // The destructor may withdraw the callback if it is still its own. Here the second component has
  // taken it over, and clearing it regardless would leave second at 0.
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
  // The name appears in the error text that is compared further down.
  scr.SetName("YORLScr1");
  // One refused assignment: set must throw, and get must then still return kept.
  struct Case {
    const char *what;
    std::function<void()> set;
    std::function<int()> get;
    int kept;
  };
  // The lambdas hold scr by reference and run in the loop below, after the setters that follow the
  // table, so kept refers to those values. Count 1 and delay 0 are not set there and come from
  // SetUp.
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
    // A refused property value raises but leaves no error code, unlike the failing method call at
    // the end of this test, which leaves -351.
    EXPECT_EQ(scr.LastError(), 0) << c.what;
  }
  // The loop has already shown that 121 throws; this compares the text, which is the component's
  // name, a line break, the property and the reason.
  try {
    scr.SetCaptureCount(121);
  } catch (const EYORLSCRError &e) {
    EXPECT_EQ(e.Message, "YORLScr1\nCaptureCount: Invalid property Value");
  }
  // In design mode the message is the bare reason, without component name and property.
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
  // The zoom factor lies in bits 12 to 15 of the flags, so 15 becomes 15 << 12 = 0xF000. That is
  // the largest value the four bits hold; 16 is refused above.
  scr.SetCaptureAreaZoomFactor(15);
  EXPECT_EQ(scr.AreaOptions().uFlags & CAPTURE_AREA_ZOOM_MASK, 0xF000u);
  // The record has its own numbering of patterns: bsSolid is stored as 6, not as its enumerator
  // value.
  scr.SetCaptureAreaFillPattern(vcl::bsSolid);
  EXPECT_EQ(scr.AreaOptions().nFillPattern, 6);
  // No capture is waiting here, so there is nothing to start.
  EXPECT_THROW(scr.StartCapture(), EYORLSCRError);
  EXPECT_EQ(scr.LastError(), -351);
  // the options reach the library at once
  YORLCAPTUREOPTION o{};
  // The values are read back from the library and not from the component, which shows that the
  // setters pass them on without a capture being started.
  ASSERT_EQ(Y_GetCaptureOption(&o), 1);
  EXPECT_EQ(o.nHotKey, 27);
  EXPECT_EQ(o.uHotKeyModifiers, SCR_MOD_SHIFT);
}

// The information window's place and size: the library's constants and
// pixels are kept, anything else is -13 and leaves the value.
TEST_F(ScrTest, AreaInfoWindowPlaces) {
  TYORLScr scr(nullptr);
  // With method errors off a refused value shows in LastError instead of an exception, so accepted
  // and refused rows can share one loop.
  scr.SetEnableMethodErrors(false);
  struct Case {
    const char *what;
    void (TYORLScr::*set)(int);
    int (TYORLScr::*get)() const;
    int value;
    bool stored;
  };
  // The accepted negative constants depend on the property: -2 is good for left, while top takes
  // -4 but neither -1 nor -5. Zero is a valid position, yet not a valid width or height.
  const Case cases[] = {
      {"left right", &TYORLScr::SetCaptureAreaInfoLeft, &TYORLScr::GetCaptureAreaInfoLeft, -2, true},
      {"left -3", &TYORLScr::SetCaptureAreaInfoLeft, &TYORLScr::GetCaptureAreaInfoLeft, -3, false},
      {"left 0", &TYORLScr::SetCaptureAreaInfoLeft, &TYORLScr::GetCaptureAreaInfoLeft, 0, true},
      {"top -1", &TYORLScr::SetCaptureAreaInfoTop, &TYORLScr::GetCaptureAreaInfoTop, -1, false},
      {"top bottom", &TYORLScr::SetCaptureAreaInfoTop, &TYORLScr::GetCaptureAreaInfoTop, -4, true},
      {"top -5", &TYORLScr::SetCaptureAreaInfoTop, &TYORLScr::GetCaptureAreaInfoTop, -5, false},
      {"top 300", &TYORLScr::SetCaptureAreaInfoTop, &TYORLScr::GetCaptureAreaInfoTop, 300, true},
      {"width xlarge", &TYORLScr::SetCaptureAreaInfoWidth, &TYORLScr::GetCaptureAreaInfoWidth, -5, true},
      {"width 0", &TYORLScr::SetCaptureAreaInfoWidth, &TYORLScr::GetCaptureAreaInfoWidth, 0, false},
      {"width -6", &TYORLScr::SetCaptureAreaInfoWidth, &TYORLScr::GetCaptureAreaInfoWidth, -6, false},
      {"height 1", &TYORLScr::SetCaptureAreaInfoHeight, &TYORLScr::GetCaptureAreaInfoHeight, 1, true},
      {"height 0", &TYORLScr::SetCaptureAreaInfoHeight, &TYORLScr::GetCaptureAreaInfoHeight, 0, false},
  };
  for (const Case &c : cases) {
    // Read anew for each row, because a refused value must leave what an earlier row stored. "left
    // -3", for instance, must leave the -2 set just before it.
    const int before = (scr.*c.get)();
    (scr.*c.set)(c.value);
    EXPECT_EQ((scr.*c.get)(), c.stored ? c.value : before) << c.what;
    // Success writes 1, so an accepted row also clears the -13 of the row before.
    EXPECT_EQ(scr.LastError(), c.stored ? 1 : -13) << c.what;
  }
  EXPECT_EQ(scr.AreaOptions().nInfoTop, 300);
  scr.SetEnableMethodErrors(true);
  EXPECT_THROW(scr.SetCaptureAreaInfoWidth(0), EYORLSCRError);
}

// Each flag property owns its bit alone; colours keep the TColor and put
// its RGB value in the record.
TEST_F(ScrTest, FlagsAndColoursReachTheRecords) {
  TYORLScr scr(nullptr);
  // object tells which of the two option records holds the bit: the object record when true, the
  // area record when false.
  struct Flag {
    const char *name;
    uint32_t bit;
    bool object;
  };
  const Flag flags[] = {{"CaptureAreaShowDrawCursor", CAPTURE_AREA_SHOW_DRAWCURSOR, false},
                        {"CaptureAreaIncludeCursor", CAPTURE_AREA_INCLUDE_CURSOR, false},
                        {"CaptureAreaEnableKeyboard", CAPTURE_AREA_ENABLE_KEYBOARD, false},
                        {"CaptureAreaShowOpaqueText", CAPTURE_AREA_SHOW_OPAQUE_TEXT, false},
                        {"CaptureAreaShowCursorPosition", CAPTURE_AREA_SHOW_CURSORPOS, false},
                        {"CaptureAreaShowAreaSize", CAPTURE_AREA_SHOW_CAPTURESIZE, false},
                        {"CaptureAreaShowInfoWindow", CAPTURE_AREA_SHOW_INFOWINDOW, false},
                        {"CaptureAreaSensitiveInfoWindow", CAPTURE_AREA_SENSITIVE_INFOWINDOW, false},
                        {"CaptureAreaBitmapWithRegion", CAPTURE_AREA_BITMAP_WITH_REGION, false},
                        {"CaptureObjectInvert", CAPTURE_OBJECT_INVERT, true},
                        {"CaptureObjectEnableKeyboard", CAPTURE_OBJECT_ENABLE_KEYBOARD, true}};
  for (const Flag &f : flags) {
    // The lookup goes by name, so the test also covers that the property is published under this
    // name.
    const vcl::TPropInfo &p = vcl::GetPropInfo(&scr, f.name);
    // Setting and then clearing makes the bit change at least once, whatever its default was.
    for (int v : {1, 0}) {
      // Both records are copied before the write, so that a change to a neighbouring bit or to the
      // wrong record shows.
      const uint32_t area = scr.AreaOptions().uFlags, object = scr.ObjectOptions().uFlags;
      vcl::SetOrdProp(&scr, p, v);
      EXPECT_EQ(vcl::GetOrdProp(&scr, p), v) << f.name;
      const uint32_t was = f.object ? object : area, now = f.object ? scr.ObjectOptions().uFlags : scr.AreaOptions().uFlags;
      EXPECT_EQ(now, v ? (was | f.bit) : (was & ~f.bit)) << f.name;
      EXPECT_EQ(f.object ? scr.AreaOptions().uFlags : scr.ObjectOptions().uFlags, f.object ? area : object) << f.name;
    }
  }
  // clBtnFace stands for a system colour and is no RGB value itself. The property must give back
  // the symbol, while the record holds the colour it resolves to.
  const uint32_t face = vcl::ColorToRGB(vcl::clBtnFace);
  struct Colour {
    const char *name;
    COLORREF YORLCAPTUREAREAOPTION::*rgb;
  };
  const Colour colours[] = {{"CaptureAreaDrawLineColor", &YORLCAPTUREAREAOPTION::crLineColor},
                            {"CaptureAreaFillForeColor", &YORLCAPTUREAREAOPTION::crFillForeColor},
                            {"CaptureAreaFillBackColor", &YORLCAPTUREAREAOPTION::crFillBackColor},
                            {"CaptureAreaTextForeColor", &YORLCAPTUREAREAOPTION::crTextForeColor},
                            {"CaptureAreaTextBackColor", &YORLCAPTUREAREAOPTION::crTextBackColor}};
  for (const Colour &c : colours) {
    const vcl::TPropInfo &p = vcl::GetPropInfo(&scr, c.name);
    vcl::SetOrdProp(&scr, p, vcl::clBtnFace);
    EXPECT_EQ(static_cast<vcl::TColor>(vcl::GetOrdProp(&scr, p)), vcl::clBtnFace) << c.name;
    EXPECT_EQ(scr.AreaOptions().*c.rgb, face) << c.name;
    // A plain RGB value needs no resolving and arrives in the record unchanged.
    vcl::SetOrdProp(&scr, p, 0x123456);
    EXPECT_EQ(scr.AreaOptions().*c.rgb, 0x123456u) << c.name;
  }
  scr.SetCaptureAreaDrawEllipseWidth(33);
  scr.SetCaptureAreaDrawEllipseHeight(44);
  EXPECT_EQ(scr.AreaOptions().nEllipseWidth, 33);
  EXPECT_EQ(scr.AreaOptions().nEllipseHeight, 44);
}

// Cursor properties become the screen's cursor handles before a capture,
// and a handle the library or a dialog holds is found back as its index.
TEST_F(ScrTest, CursorsAsScreenIndexes) {
  TYORLScr scr(nullptr);
  scr.SetCaptureCursor(vcl::crIBeam);
  scr.SetCaptureStatusCursor(vcl::crHandPoint);
  scr.SetCaptureAreaDrawCursor(vcl::crCross);
  scr.SetCaptureObjectSelectCursor(vcl::crArrow);
  // With cross lines on, the record would get the cross-lines constant in place of the crCross
  // handle expected below.
  scr.SetCaptureAreaUseCrossLinesCursor(false);
  // Starting the capture is what turns the cursor indexes into handles. It is stopped straight
  // away, since the test needs the records and no image.
  ASSERT_EQ(scr.CaptureArea(SCR_CAP_AREA_RECT), 1);
  scr.StopCapture();
  YORLCAPTUREOPTION o{};
  ASSERT_EQ(Y_GetCaptureOption(&o), 1);
  EXPECT_EQ(o.hCaptureCursor, vcl::Screen->Cursors(vcl::crIBeam));
  EXPECT_EQ(o.hStatusCursor, vcl::Screen->Cursors(vcl::crHandPoint));
  EXPECT_EQ(scr.AreaOptions().hDrawCursor, vcl::Screen->Cursors(vcl::crCross));
  EXPECT_EQ(scr.ObjectOptions().hSelectCursor, vcl::Screen->Cursors(vcl::crArrow));
  // If the two handles were equal, finding crCross below would not show that the changed handle
  // was looked up.
  ASSERT_NE(vcl::Screen->Cursors(vcl::crIBeam), vcl::Screen->Cursors(vcl::crCross));
  // the library's cursors changed behind the component: found back by index
  o.hCaptureCursor = vcl::Screen->Cursors(vcl::crCross);
  o.hStatusCursor = reinterpret_cast<HCURSOR>(0x5A5A0);  // none of the screen's
  // This goes past the component, which takes over the new handles when PostOptionsChange names
  // the option.
  ASSERT_EQ(Y_SetCaptureOption(&o), 1);
  scr.PostOptionsChange(ocCaptureCursor);
  scr.PostOptionsChange(ocCaptureStatusCursor);
  EXPECT_EQ(scr.CaptureCursor(), vcl::crCross);
  EXPECT_EQ(scr.CaptureStatusCursor(), vcl::crHandPoint) << "no match keeps the property";
  // an area capture with cross lines hands the library -1, not a cursor
  scr.SetCaptureAreaUseCrossLinesCursor(true);
  ASSERT_EQ(scr.CaptureArea(0), 1);
  scr.StopCapture();
  EXPECT_EQ(scr.AreaOptions().hDrawCursor, CAPTURE_AREA_CROSSLINES_CURSOR);
  EXPECT_EQ(scr.GetCaptureAreaType(), SCR_CAP_AREA_RECT);
  // The property keeps its cursor although the record now holds the constant, so turning cross
  // lines off again can bring it back.
  EXPECT_EQ(scr.CaptureAreaDrawCursor(), vcl::crCross);
}

// The option dialogs answered by a script: OK takes the dialog's values
// back into the properties, Cancel is -100 and changes nothing.
struct FieldScript {
  // Pairs of a dialog field's id and the text to type into it.
  std::vector<std::pair<int, std::string>> typed;
  bool ok = true;
  int shown = 0;
  // The script hook takes a plain function and an untyped pointer, so this is static and finds its
  // state through p.
  static BOOL Run(HWND h, void *p) {
    auto *s = static_cast<FieldScript *>(p);
    // One script answers one dialog. Later calls return FALSE and touch nothing until shown is 0
    // again.
    if (s->shown++) return FALSE;
    for (const auto &[id, text] : s->typed) YxTestDlgType(h, id, text.c_str());
    YxTestDlgClick(h, s->ok ? IDOK : IDCANCEL);
    return TRUE;
  }
};

TEST_F(ScrTest, OptionDialogs) {
  TYORLScr scr(nullptr);
  scr.SetEnableMethodErrors(false);
  scr.SetCaptureCount(3);
  scr.SetCaptureCursor(vcl::crIBeam);
  // the fields from 100 on: hot key, modifiers, cancel key, delay, count, interval
  FieldScript cancel{{{104, "7"}}, false};
  YxTestSetDialogScript(&FieldScript::Run, &cancel);
  EXPECT_EQ(scr.CaptureOptionDlg(nullptr), -100);
  EXPECT_EQ(cancel.shown, 1);
  // The 7 was typed before Cancel was clicked and must not reach the property.
  EXPECT_EQ(scr.CaptureCount(), 3);
  EXPECT_EQ(scr.CaptureHotKey(), 0);
  // Cancel key and delay, fields 102 and 103, are left as the dialog shows them.
  FieldScript ok{{{100, "65"}, {101, "4"}, {104, "7"}, {105, "250"}}};
  YxTestSetDialogScript(&FieldScript::Run, &ok);
  EXPECT_EQ(scr.CaptureOptionDlg(nullptr), 1);
  EXPECT_EQ(scr.CaptureHotKey(), 65);
  EXPECT_EQ(scr.CaptureHotKeyModifiers(), 4);
  EXPECT_EQ(scr.CaptureCount(), 7);
  EXPECT_EQ(scr.CaptureInterval(), 250);
  EXPECT_EQ(scr.CaptureCursor(), vcl::crIBeam) << "the cursor found back after the dialog";
  // area: ellipse width is field 3, cross lines field 8
  FieldScript area{{{103, "77"}, {108, "0"}}};
  YxTestSetDialogScript(&FieldScript::Run, &area);
  EXPECT_EQ(scr.CaptureAreaOptionDlg(nullptr), 1);
  EXPECT_EQ(scr.CaptureAreaDrawEllipseWidth(), 77);
  EXPECT_FALSE(scr.CaptureAreaUseCrossLinesCursor());
  // object: border width is field 2
  FieldScript object{{{102, "9"}}, false};
  YxTestSetDialogScript(&FieldScript::Run, &object);
  EXPECT_EQ(scr.CaptureObjectOptionDlg(nullptr), -100);
  EXPECT_EQ(scr.CaptureObjectBorderWidth(), 5);
  // Assigning in place resets shown to 0 and keeps the address, so the script already installed
  // can answer a second dialog.
  object = FieldScript{{{102, "9"}}};
  EXPECT_EQ(scr.CaptureObjectOptionDlg(nullptr), 1);
  EXPECT_EQ(scr.CaptureObjectBorderWidth(), 9);
  // The scripts are locals of this test; the hook must not keep a pointer to one after they are
  // gone.
  YxTestSetDialogScript(nullptr, nullptr);
}

// Resources of a DLL built by MinGW, against the pictures put into it as
// ImageMagick reads them.
class ScrExe : public ScrTest {
 protected:
  static std::string dir;
  // Stays false when a tool is missing or a build step fails, and SetUp then skips the test.
  static bool built;
  // Runs once for the whole suite, because building the DLL is slow compared with the tests that
  // share it.
  static void SetUpTestSuite() {
    char t[] = "/tmp/yxscrvcl-XXXXXX";
    ASSERT_NE(mkdtemp(t), nullptr);
    dir = t;
    for (const char *tool : {"x86_64-w64-mingw32-windres", "x86_64-w64-mingw32-gcc", "convert"})
      if (!imagekit::Have(tool)) return;
    // The steps are joined with &&, so one failure makes the whole result nonzero. The PPM files
    // come from the same bitmaps that go into the DLL and serve as the expected pixels. The
    // resources are bitmaps 5 and LOGO and icon 1, whose pixel (15, 15) is transparent.
    built = imagekit::Sh("cd '" + dir +
                         "' && convert -size 20x10 xc:orange -fill navy -draw 'rectangle 0,0 4,4' BMP3:b1.bmp && "
                         "convert -size 7x5 xc:white -fill red -draw 'point 1,1' -type Palette BMP3:b2.bmp && "
                         "convert -size 16x16 xc:red -alpha set -fill none -draw 'color 15,15 point' i16.png && "
                         "convert i16.png a.ico && convert b1.bmp -depth 8 b1.ppm && convert b2.bmp -depth 8 b2.ppm && "
                         "printf '5 BITMAP \"b1.bmp\"\\nLOGO BITMAP \"b2.bmp\"\\n1 ICON \"a.ico\"\\n' > r.rc && "
                         "x86_64-w64-mingw32-windres r.rc -O coff -o r.o && printf 'int f(void){return 1;}\\n' > d.c && "
                         "x86_64-w64-mingw32-gcc -shared -s -o t.dll d.c r.o") == 0;
  }
  static void TearDownTestSuite() { imagekit::Sh("rm -rf '" + dir + "'"); }
  void SetUp() override {
    if (!built) GTEST_SKIP() << "MinGW or ImageMagick missing";
    ScrTest::SetUp();
  }
  static std::string Dll() { return dir + "/t.dll"; }
  // The size is dropped: the tests compare the pixel bytes.
  static std::vector<BYTE> Ppm(const char *name) {
    int w = 0, h = 0;
    return imagekit::Ppm(dir + "/" + name, &w, &h);
  }
};
std::string ScrExe::dir;
bool ScrExe::built = false;

TEST_F(ScrExe, CaptureEXEByNumberNameAndIndex) {
  TYORLScr scr(nullptr);
  // Holds the number of the last image, not a count of events.
  int images = 0;
  scr.OnCaptureImage = [&](TObject *, int n) { images = n; };
  // id is always text; number says that it is to be read as a number, and byIndex that this number
  // is a position counted from 0. So "1" by index finds the resource with id 5, as LOGO takes
  // position 0.
  const struct {
    const char *id;
    bool number, byIndex;
    const char *file, *idText;
    int index;
  } cases[] = {
      {"5", true, false, "b1.ppm", "5", 1},
      {"LOGO", false, false, "b2.ppm", "LOGO", 0},
      // names come before numbers among a type's resources
      {"1", true, true, "b1.ppm", "5", 1},
      {"0", true, true, "b2.ppm", "LOGO", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    images = 0;
    ASSERT_EQ(scr.CaptureEXE(Dll(), SCR_CAP_BITMAP, c.id, c.number, c.byIndex), 1);
    EXPECT_EQ(images, 1);
    EXPECT_EQ(imagekit::Rgb(scr.GetBitmap()), Ppm(c.file));
    EXPECT_EQ(scr.GetCaptureInfoResType(), SCR_CAP_BITMAP);
    // Index and id are both reported, whichever of them was used to find the resource.
    EXPECT_EQ(scr.GetCaptureInfoResIndex(), c.index);
    EXPECT_EQ(scr.GetCaptureInfoResID(), c.idText);
    EXPECT_EQ(scr.GetCaptureInfoExeName(), Dll());
  }
  // Starts at a value that no count can have, so the 2 must come from the call.
  int count = -1;
  EXPECT_EQ(scr.CaptureGetResourceCount(Dll(), SCR_CAP_BITMAP, count), 1);
  EXPECT_EQ(count, 2);
  // a system colour is turned into its RGB value for the icon's clear pixels
  scr.SetTransparentColor(vcl::clBtnFace);
  ASSERT_EQ(scr.CaptureEXE(Dll(), SCR_CAP_ICON, "1", true, false), 1);
  ASSERT_NE(scr.GetBitmap(), nullptr);
  // The transparent corner takes the chosen colour, already resolved to RGB; the opaque pixel (0,
  // 0) keeps its red.
  EXPECT_EQ(Y_GetPixelColor(scr.GetBitmap(), 15, 15) & 0xFFFFFF, vcl::ColorToRGB(vcl::clBtnFace));
  EXPECT_EQ(Y_GetPixelColor(scr.GetBitmap(), 0, 0) & 0xFFFFFF, RGB(255, 0, 0));
  // a number that is none is refused before the held image goes
  EXPECT_THROW(scr.CaptureEXE(Dll(), SCR_CAP_BITMAP, "five", true, false), vcl::EConvertError);
  EXPECT_NE(scr.GetBitmap(), nullptr);
  try {
    scr.CaptureEXE(Dll(), SCR_CAP_BITMAP, "NOPE", false, false);
    ADD_FAILURE() << "no exception";
  } catch (const EYORLSCRError &e) {
    EXPECT_NE(e.Message.find("CaptureEXE: "), std::string::npos) << e.Message;
  }
  // Unlike the malformed number, this request got as far as the lookup: the code is kept in
  // LastError and the executable's name is emptied.
  EXPECT_EQ(scr.LastError(), ERROR_CAPTURE_STRING_ID_NOT_DEFINED);
  EXPECT_EQ(scr.GetCaptureInfoExeName(), "");
}

// The resource dialog: the script's choice is captured and the executable
// named; Cancel is -100.
TEST_F(ScrExe, CaptureEXEDlg) {
  TYORLScr scr(nullptr);
  scr.SetEnableMethodErrors(false);
  struct Pick {
    int index;
    bool ok;
    static BOOL Run(HWND h, void *p) {
      auto *k = static_cast<Pick *>(p);
      // A negative index marks the choice as used up, so one Pick answers one dialog.
      if (k->index < 0) return FALSE;
      // The index counts as in CaptureEXE: 1 is the resource with id 5, whose picture is b1.
      YxTestDlgChoose(h, 200, k->index, FALSE);
      YxTestDlgClick(h, k->ok ? IDOK : IDCANCEL);
      k->index = -1;
      return TRUE;
    }
  } pick{1, true};
  YxTestSetDialogScript(&Pick::Run, &pick);
  ASSERT_EQ(scr.CaptureEXEDlg(nullptr, Dll(), SCR_CAP_BITMAP, SCR_CAP_EXEDLG_TABVIEW), 1);
  EXPECT_EQ(imagekit::Rgb(scr.GetBitmap()), Ppm("b1.ppm"));
  EXPECT_EQ(scr.GetCaptureInfoResID(), "5");
  EXPECT_EQ(scr.GetCaptureInfoExeName(), Dll());
  // Refills the same object that the hook points to, which arms it for the second dialog.
  pick = Pick{0, false};
  EXPECT_EQ(scr.CaptureEXEDlg(nullptr, Dll(), SCR_CAP_BITMAP, SCR_CAP_EXEDLG_TREEVIEW), -100);
  // Cancelling doesn't bring back the earlier picture: the bitmap from the first dialog is gone.
  EXPECT_EQ(scr.GetBitmap(), nullptr);
  YxTestSetDialogScript(nullptr, nullptr);
}

}  // namespace
