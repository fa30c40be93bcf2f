// The pan window, the magnifier and the zoom window: the lens against
// ImageMagick's sampling of the area under the pointer, the pan window's
// scrolling, the zoom keys and the captured screen.
#include "imagekit.h"

#include <cmath>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::Ppm;
using imagekit::Sh;

class ViewAids : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    if (!imagekit::Have("convert")) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_EQ(Sh("convert -size 600x400 plasma:fractal -seed 7 -depth 8 " + dir + "/pic.ppm"), 0);
    ASSERT_EQ(Sh("convert " + dir + "/pic.ppm BMP3:" + dir + "/pic.bmp"), 0);
    img->SetBounds(0, 0, 300, 250);
  }
  void Give() {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 0, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Load(dir + "/pic.bmp", &b));
    img->SetRefBitmap(true);
    img->SetBitmap(&b);
    YxTestPump();
  }
};

TEST_F(ViewAids, PanWindowShowsTheViewAndScrollsTheControl) {
  std::vector<int> codes;
  img->OnPanWin = [&](TObject *, HWND, int code) { codes.push_back(code); };
  EXPECT_EQ(img->ShowPanWin(true), 1) << "an empty control makes no window";
  EXPECT_EQ(img->PanWindow, nullptr);

  ASSERT_NO_FATAL_FAILURE(Give());
  ASSERT_EQ(img->ShowPanWin(true), 1);
  ASSERT_NE(img->PanWindow, nullptr);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes[0], 0);
  HWND pan = img->PanWindow;
  EXPECT_TRUE(IsWindowVisible(pan));
  YxTestPump();
  // the view rectangle is drawn in PanWinRectColor over the picture
  RECT rc;
  GetClientRect(pan, &rc);
  std::vector<BYTE> px(static_cast<size_t>(rc.right) * rc.bottom * 3);
  ASSERT_TRUE(YxTestReadWindow(pan, 0, 0, rc.right, rc.bottom, px.data()));
  long red = 0;
  for (size_t i = 0; i + 2 < px.size(); i += 3) red += px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 0;
  EXPECT_GT(red, 10);

  // the user drags the rectangle far to the right: the scroll stops at the end
  RECT far{5000, 0, 5300, 250};
  TYORLImage::PanWindowCallback(pan, img->Handle(), 1, &far, img);
  EXPECT_GT(img->HScrollMax(), 0);
  EXPECT_EQ(img->HScrollPos(), img->HScrollMax());
  EXPECT_EQ(img->VScrollPos(), 0);
  EXPECT_EQ(codes.back(), 1);

  // moved by the user, the window's place is read back
  MoveWindow(pan, 40, 60, 150, 150, TRUE);
  EXPECT_EQ(img->GetPanWinX(), 40);
  EXPECT_EQ(img->GetPanWinY(), 60);
  img->SetPanWinX(70);
  RECT wr;
  GetWindowRect(pan, &wr);
  EXPECT_EQ(wr.left, 70);

  ASSERT_EQ(img->ShowPanWin(false), 1);
  EXPECT_FALSE(IsWindowVisible(pan));
  // the user's close forgets it
  ASSERT_EQ(img->ShowPanWin(true), 1);
  TYORLImage::PanWindowCallback(pan, img->Handle(), 2, nullptr, img);
  EXPECT_EQ(img->PanWindow, nullptr);
  EXPECT_FALSE(img->PanWinShown);
  EXPECT_EQ(codes.back(), 2);
  Y_DestroyPanWindow(pan);
}

// The pan window carries PanWinIcon as its small icon; a new icon or nil
// changes the live window's, and an empty icon gives it none.
TEST_F(ViewAids, PanWindowIcon) {
  auto small = [&] { return reinterpret_cast<HICON>(SendMessageA(img->PanWindow, WM_GETICON, ICON_SMALL, 0)); };
  vcl::TIcon red, blue;
  red.SetImage(16, 16, std::vector<uint32_t>(256, 0xFFFF0000u));
  blue.SetImage(16, 16, std::vector<uint32_t>(256, 0xFF0000FFu));
  img->SetPanWinIcon(&red);
  EXPECT_EQ(img->PanWinIcon()->Pixels(), red.Pixels()) << "a copy of the given icon";
  ASSERT_NO_FATAL_FAILURE(Give());
  ASSERT_EQ(img->ShowPanWin(true), 1);
  ASSERT_NE(img->PanWindow, nullptr);
  ASSERT_NE(small(), nullptr);
  EXPECT_EQ(small(), img->PanWinIcon()->Handle());

  img->SetPanWinIcon(&blue);
  EXPECT_EQ(img->PanWinIcon()->Pixels(), blue.Pixels());
  ASSERT_NE(small(), nullptr);
  EXPECT_EQ(small(), img->PanWinIcon()->Handle());
  img->SetPanWinIcon(nullptr);
  EXPECT_TRUE(img->PanWinIcon()->Empty());
  EXPECT_EQ(small(), nullptr);
  // made again without an icon, the window has none
  HWND pan = img->PanWindow;
  TYORLImage::PanWindowCallback(pan, img->Handle(), 2, nullptr, img);
  Y_DestroyPanWindow(pan);
  ASSERT_EQ(img->ShowPanWin(true), 1);
  ASSERT_NE(img->PanWindow, nullptr);
  EXPECT_EQ(small(), nullptr);
}

TEST_F(ViewAids, PanWindowDisplayBits) {
  EXPECT_EQ(img->PanWinFlags, 0x201u);
  struct Step {
    std::function<void()> set;
    uint32_t flags;
  } steps[] = {
      {[&] { img->SetPanWinPaintPalette(ppFixedNetscape); }, 0x381},
      {[&] { img->SetPanWinPaintPalette(ppAutoNetscape); }, 0x301},
      {[&] { img->SetPanWinPaintPalette(ppAuto); }, 0x201},
      {[&] { img->SetPanWinPaintDither(pdDiffusion); }, 0x200},
      {[&] { img->SetPanWinBitonalScaling(btsScaleToGray); }, 0x210},
      {[&] { img->SetPanWinBitonalScaling(btsFavorBlack); }, 0x240},
      {[&] { img->SetPanWinPaintScaling(psBicubic); }, 0x440},
      {[&] { img->SetPanWinPaintScaling(psNormal); }, 0x040},
  };
  for (const Step &s : steps) {
    s.set();
    EXPECT_EQ(img->PanWinFlags, s.flags);
    EXPECT_EQ(img->LastError(), 1);
  }
  EXPECT_EQ(TYORLImage::GetDisplayOptions(ppFixed, pdOrdered, btsScaleToGray, psResample), 0x291u);
  EXPECT_EQ(TYORLImage::GetDisplayOptions(ppAuto, pdDiffusion, btsNormal, psNormal), 0u);
}

TEST_F(ViewAids, LensIsTheSampledAreaUnderThePointer) {
  ASSERT_NO_FATAL_FAILURE(Give());
  EXPECT_THROW(img->SetMagGlassFlags(3), EYorlImageError);
  EXPECT_EQ(img->LastError(), -13);
  img->SetMagGlassFlags(2);
  img->SetMagGlassFlags(1);
  img->SetMagGlassMaskCount(2);
  img->SetMagGlassMask(1, 0x00FF00);
  EXPECT_EQ(img->GetMagGlassMask(1), 0x00FF00);
  try {
    img->GetMagGlassMask(img->MagGlassMaskCount());
    ADD_FAILURE();
  } catch (const vcl::ERangeError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nMagGlassMask[]: Index out of range.");
  }
  img->SetMagGlassMaskCount(0);

  // plain sampling, as ImageMagick's -sample
  img->SetMagGlassPaintScaling(psNormal);
  ASSERT_EQ(img->StartMagGlass(40, 30, 200, 0, 0xFF0000, false, 0), 1);
  EXPECT_TRUE(img->MagGlassActive());
  EXPECT_THROW(img->StartMagGlass(40, 30, 200), EYorlImageError) << "a second start";
  EXPECT_EQ(img->LastError(), -13);

  // the glass shows the 20 x 15 pixels around the pointer at twice their size
  const int x = 100, y = 80;
  HWND w = img->Handle();
  YxTestMouse(w, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
  std::vector<BYTE> lens(40u * 30u * 3u);
  ASSERT_TRUE(YxTestReadWindow(w, x - 20, y - 15, 40, 30, lens.data()));
  YxTestMouse(w, WM_LBUTTONUP, x, y, 0);
  EXPECT_FALSE(img->Tracking) << "no marking while the glass runs";
  ASSERT_EQ(Sh("convert " + dir + "/pic.ppm -crop 20x16+" + std::to_string(x - 10) + "+" + std::to_string(y - 8) +
                " +repage -sample 200% -crop 40x30+0+1 +repage " + dir + "/lens.ppm"),
            0);
  int lw = 0, lh = 0;
  const std::vector<BYTE> want = Ppm(dir + "/lens.ppm", &lw, &lh);
  ASSERT_EQ(lw, 40);
  ASSERT_EQ(lh, 30);
  EXPECT_EQ(imagekit::MaxDiff(lens, want), 0);

  ASSERT_EQ(img->StopMagGlass(), 1);
  EXPECT_FALSE(img->MagGlassActive());
  EXPECT_THROW(img->StopMagGlass(), EYorlImageError);
  img->SetBitmap(nullptr);
  try {
    img->StartMagGlass(40, 30, 200);
    ADD_FAILURE();
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nStartMagGlass: Image not allocated.");
  }
}

TEST_F(ViewAids, ZoomWindowCapturesAroundThePointer) {
  // a second form with a picture, where the pointer goes
  auto *other = new vcl::TForm(vcl::Application);
  other->SetBounds(600, 400, 320, 300);
  auto *shown = new TYORLImage(other);
  shown->SetParent(other);
  shown->SetBounds(0, 0, 300, 250);
  struct_YORL_Bitmap b;
  Y_InitBitmap(&b, 0, 0, 0);
  ASSERT_NO_FATAL_FAILURE(Load(dir + "/pic.bmp", &b));
  shown->SetRefBitmap(true);
  shown->SetBitmap(&b);
  other->Show();
  form->Show();
  YxTestPump();
  POINT centre{150, 120};
  ClientToScreen(shown->Handle(), &centre);
  SetCursorPos(centre.x, centre.y);

  int done = 0, doneX = -1, doneY = -1;
  img->OnZoomInDone = [&](TObject *, int zx, int zy) {
    ++done;
    doneX = zx;
    doneY = zy;
  };
  const bool scroll = img->AutoScroll();
  ASSERT_EQ(img->ZoomIn(), 1);
  HWND zw = img->ZoomWindow;
  ASSERT_NE(zw, nullptr);
  char cls[32] = {};
  GetClassNameA(zw, cls, sizeof cls);
  EXPECT_STREQ(cls, "ocx_capture");
  EXPECT_EQ(GetWindowLongPtrA(zw, GWL_EXSTYLE) & (WS_EX_TRANSPARENT | WS_EX_TOPMOST), WS_EX_TRANSPARENT | WS_EX_TOPMOST);
  EXPECT_EQ(GetCapture(), zw);
  EXPECT_FALSE(img->AutoScroll());
  EXPECT_EQ(GetCursor(), LoadCursorA(YxModuleFromAddress(reinterpret_cast<const void *>(&TYORLImage::CaptureWndProc)),
                                     "IDC_MGPLUS"));

  // the first capture waits for timer 2
  EXPECT_FALSE(img->ImagePresent());
  YxTestAdvanceClock(300);
  YxTestPump();
  ASSERT_TRUE(img->ImagePresent());
  const RECT r = img->ZoomRect;
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 250);
  // what was captured is the screen there
  struct_YORL_Bitmap again;
  Y_InitBitmap(&again, 0, 0, 0);
  HDC sdc = GetDC(nullptr);
  ASSERT_EQ(Y_ScreenCaptureBitmap(sdc, &again, &r), 1);
  ReleaseDC(nullptr, sdc);
  EXPECT_EQ(imagekit::Rgb(img->GetBitmap()), imagekit::Rgb(&again));
  Y_FreeBitmap(&again);

  // PageDown halves the zoom down to 1/64, and the cursor turns to the minus
  for (int i = 0; i < 7; ++i) SendMessageA(zw, WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_DOUBLE_EQ(img->ScaleX(), 0.015625);
  EXPECT_DOUBLE_EQ(100 * img->ScaleX(), 1.5625);
  EXPECT_EQ(GetCursor(), LoadCursorA(YxModuleFromAddress(reinterpret_cast<const void *>(&TYORLImage::CaptureWndProc)),
                                     "IDC_MGMINUS"));
  const RECT wide = img->ZoomRect;
  SendMessageA(zw, WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_DOUBLE_EQ(img->ScaleX(), 0.03125);

  SendMessageA(zw, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(img->ZoomWindow, nullptr);
  EXPECT_FALSE(IsWindow(zw));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(doneX, img->ZoomRect.left);
  EXPECT_EQ(doneY, img->ZoomRect.top);
  EXPECT_TRUE(wide.left == 0 && wide.top == 0) << "the widest capture is cut to the screen";
  EXPECT_EQ(img->AutoScroll(), scroll);
  delete other;
}
