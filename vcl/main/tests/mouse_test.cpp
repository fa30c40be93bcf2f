// Marking with the mouse, the rubber band, the region methods and frame,
// and dropped files: regions against the display library's own calls on a
// copy, the window's pixels against the plain paint, pictures from ImageMagick.
#include "imagekit.h"

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;
using imagekit::Sh;

namespace {

// The window is 300 x 250, so inside the frame the picture is painted at its own size from (5, 5)
// to (205, 155). A window point therefore becomes a view point by subtracting kFrame.
constexpr int kW = 200, kH = 150, kFrame = 5;

// Which pixels of the bitmap lie in its region.
std::vector<bool> RgnMask(struct_YORL_Bitmap *b) {
  std::vector<bool> m(static_cast<size_t>(b->nWidth) * b->nHeight);
  // The library takes the row before the column, the reverse of the usual x, y order. The mask is
  // stored row by row.
  for (int y = 0; y < b->nHeight; ++y)
    for (int x = 0; x < b->nWidth; ++x) m[static_cast<size_t>(y) * b->nWidth + x] = Y_IsPtInBitmapRgn(b, y, x) != 0;
  return m;
}

// The transform is the identity, scale 1 to 1 with no offset, so the bounds come out in bitmap
// coordinates whatever the control's view is.
RECT RgnBoundsOf(struct_YORL_Bitmap *b) {
  RGNXFORM id{0, 1, 1, 1, 1, 0, 0};
  RECT r{0, 0, 0, 0};
  Y_GetBitmapRgnBounds(b, &id, &r);
  return r;
}

// RECT is a plain Windows struct without a comparison operator, so the sides are compared one by
// one.
bool SameRect(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

class Mouse : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    img->SetBounds(0, 0, 300, 250);
    img->SetFrameThickness(kFrame);
    struct_YORL_Bitmap b;
    ASSERT_NO_FATAL_FAILURE(MakeBitmap(&b, kW, kH));
    img->SetRefBitmap(true);
    img->SetBitmap(&b);
    // The reference is taken with the picture and the frame in place but without region or band.
    // Later comparisons rely on it to show that nothing was left on the screen, so the setup above
    // must be complete first.
    plain = Shown(img, 300, 250);
    ASSERT_EQ(img->FrameWidth(), kFrame);
  }
  // the window as it is now, without a repaint
  std::vector<BYTE> Surface() {
    std::vector<BYTE> px(300u * 250u * 3u);
    EXPECT_TRUE(YxTestReadWindow(img->Handle(), 0, 0, 300, 250, px.data()));
    return px;
  }
  // a drag along the path; shown tells whether an outline was on the screen during it
  void Drag(const std::vector<POINT> &path, WPARAM keys = MK_LBUTTON, bool *shown = nullptr) {
    HWND w = img->Handle();
    YxTestMouse(w, WM_LBUTTONDOWN, path.front().x, path.front().y, keys);
    for (size_t i = 1; i < path.size(); ++i) YxTestMouse(w, WM_MOUSEMOVE, path[i].x, path[i].y, keys);
    // The window is read between the last move and the release, because the release takes the
    // outline away.
    if (shown) *shown = Surface() != plain;
    // Windows reports the button state after the event, so a button-up message no longer carries
    // MK_LBUTTON. Other keys stay as they were.
    YxTestMouse(w, WM_LBUTTONUP, path.back().x, path.back().y, keys & ~static_cast<WPARAM>(MK_LBUTTON));
  }
  // the region the library makes of a view rectangle on a copy of the picture
  std::vector<bool> Expected(const RECT &view) {
    struct_YORL_Bitmap c;
    Y_InitBitmap(&c, 0, 0, 0);
    EXPECT_EQ(Y_CopyBitmap(&c, img->GetBitmap()), 1);
    // The copy can bring a region along from the control's bitmap. It is dropped so that the mask
    // holds nothing but the rectangle set below.
    Y_FreeBitmapRgn(&c);
    // This transform leads from the view to the bitmap: scale by source over destination after
    // taking off the position of the painted image.
    RGNXFORM x{0, img->SrcWidth(), img->DstWidth(), img->SrcHeight(), img->DstHeight(), -img->DstLeft(),
               -img->DstTop()};
    EXPECT_EQ(Y_SetBitmapRgnRect(&c, &x, &view, 1), 1);
    std::vector<bool> m = RgnMask(&c);
    Y_FreeBitmap(&c);
    return m;
  }
  std::vector<BYTE> plain;
};

TEST_F(Mouse, RectangleAndFreehandMarkTheViewRectangle) {
  int changes = 0;
  img->OnRgnChange = [&](TObject *) { ++changes; };
  const RECT view{10, 10, 40, 30};

  img->RgnMarkingMode = mmRectangle;
  bool outlined = false;
  // The corners are the press and the release; the point between them moves the outline only. Less
  // the frame of 5, (15, 15) and (45, 35) give the view rectangle (10, 10) to (40, 30).
  Drag({{15, 15}, {30, 20}, {45, 35}}, MK_LBUTTON, &outlined);
  EXPECT_TRUE(outlined);
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(RgnMask(img->GetBitmap()), Expected(view));
  EXPECT_EQ(img->RgnLeft(), 10);
  EXPECT_EQ(img->RgnTop(), 10);
  EXPECT_EQ(img->RgnWidth(), 30);
  EXPECT_EQ(img->RgnHeight(), 20);
  EXPECT_EQ(Surface(), plain) << "the drag's outline stayed on the screen";

  // the same corners drawn by hand, with enough moves to grow the point array twice
  img->RgnMarkingMode = mmFreeHand;
  // The path runs round the same rectangle and back to its start: 1 + 30 + 20 + 30 + 20 = 101
  // points. The array grows in steps of 50, so point 51 takes it to 100 and point 101 to 150.
  std::vector<POINT> path{{15, 15}};
  for (int i = 1; i <= 30; ++i) path.push_back({15 + i, 15});
  for (int i = 1; i <= 20; ++i) path.push_back({45, 15 + i});
  for (int i = 1; i <= 30; ++i) path.push_back({45 - i, 35});
  for (int i = 1; i <= 20; ++i) path.push_back({15, 35 - i});
  HWND w = img->Handle();
  YxTestMouse(w, WM_LBUTTONDOWN, 15, 15, MK_LBUTTON);
  EXPECT_FALSE(img->IsBitmapHasRgn()) << "a new marking drops the old region";
  EXPECT_EQ(img->PolygonSize(), 50);
  for (size_t i = 1; i < path.size(); ++i) YxTestMouse(w, WM_MOUSEMOVE, path[i].x, path[i].y, MK_LBUTTON);
  EXPECT_EQ(img->PolygonCount, 101);
  EXPECT_EQ(img->PolygonSize(), 150);
  YxTestMouse(w, WM_LBUTTONUP, 15, 15, 0);
  // The point array lives for the length of one marking; the release turns it into the region and
  // gives it up.
  EXPECT_EQ(img->PolygonSize(), 0);
  EXPECT_EQ(img->PolygonCount, 0);
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(SameRect(RgnBoundsOf(img->GetBitmap()), RECT{10, 10, 40, 30}));
  EXPECT_EQ(Surface(), plain);

  // the other two shapes leave nothing behind either and stay inside the rectangle
  for (TRgnMarkingMode m : {mmRoundRect, mmEllipse}) {
    img->RgnMarkingMode = m;
    // The drag swings out to (80, 90) before it returns. A shape that kept the largest extent
    // would break the bounds below, and the bigger outline has to be erased as well.
    Drag({{15, 15}, {80, 90}, {45, 35}}, MK_LBUTTON, &outlined);
    EXPECT_TRUE(outlined) << m;
    const RECT b = RgnBoundsOf(img->GetBitmap());
    EXPECT_TRUE(b.left >= 10 && b.top >= 10 && b.right <= 40 && b.bottom <= 30) << m;
    // Both shapes cut the corners off, so their area must stay below the 600 pixels of the full
    // rectangle.
    EXPECT_LT(img->GetRgnArea(), 30 * 20) << m;
    EXPECT_EQ(Surface(), plain) << m;
  }
}

TEST_F(Mouse, PressesThatStartNothing) {
  struct Case {
    const char *what;
    int x, y;
    WPARAM keys;
    TRgnMarkingMode mode;
  } cases[] = {
      {"right button held", 20, 20, MK_LBUTTON | MK_RBUTTON, mmRectangle},
      {"on the frame", 2, 2, MK_LBUTTON, mmRectangle},
      {"beside the painted image", kFrame + kW + 20, 40, MK_LBUTTON, mmRectangle},
      {"below the painted image", 40, kFrame + kH + 10, MK_LBUTTON, mmRectangle},
      {"no marking mode and no rubber band", 20, 20, MK_LBUTTON, mmNone},
  };
  // A marking that starts drops the old region, so this one serves as the witness: if it survives
  // a row, no marking began.
  ASSERT_EQ(img->SetRgnRect(50, 50, 20, 20, 1), 1);
  for (const Case &c : cases) {
    int downs = 0;
    img->OnMouseDown = [&](TObject *, vcl::TMouseButton, vcl::TShiftState, int, int) { ++downs; };
    img->RgnMarkingMode = c.mode;
    HWND w = img->Handle();
    YxTestMouse(w, WM_LBUTTONDOWN, c.x, c.y, c.keys);
    EXPECT_FALSE(img->Tracking) << c.what;
    YxTestMouse(w, WM_MOUSEMOVE, c.x + 30, c.y + 30, c.keys);
    YxTestMouse(w, WM_LBUTTONUP, c.x + 30, c.y + 30, 0);
    // A press that starts no marking is still reported to the application, exactly once.
    EXPECT_EQ(downs, 1) << c.what;
    EXPECT_TRUE(SameRect(RgnBoundsOf(img->GetBitmap()), RECT{50, 50, 70, 70})) << c.what;
    EXPECT_EQ(Surface(), plain) << c.what;
  }
}

TEST_F(Mouse, RubberBandFollowsTheDragAndToggles) {
  int bands = 0;
  img->OnRubberBand = [&](TObject *) { ++bands; };
  img->AutoRubberBand = true;
  // released past the image: the point is held inside the painted area
  bool outlined = false;
  Drag({{60, 50}, {90, 70}, {20, 20}}, MK_LBUTTON, &outlined);
  EXPECT_TRUE(outlined);
  EXPECT_EQ(bands, 1);
  // The drag ends up and to the left of its start, and the rectangle comes out with its sides in
  // order. It is kept in window coordinates, while the getter below takes off the frame: 20 - 5 =
  // 15.
  EXPECT_TRUE(SameRect(img->RubberBandRect, RECT{20, 20, 60, 50}));
  EXPECT_EQ(img->GetRubberBandLeft(), 20 - kFrame);
  EXPECT_EQ(img->GetRubberBandWidth(), 40);
  EXPECT_EQ(Surface(), plain);
  EXPECT_FALSE(img->IsBitmapHasRgn());

  img->SetRubberBandVisible(true);
  const std::vector<BYTE> shown = Surface();
  EXPECT_NE(shown, plain);
  img->SetRubberBandVisible(true);
  EXPECT_EQ(Surface(), shown) << "the same value drew the band again";
  // a repaint keeps it, a move redraws it at its new place
  EXPECT_EQ(Shown(img, 300, 250), shown);
  img->SetRubberBandLeft(40 - kFrame);
  // The left side moves and the width of 40 is kept, so the right side follows from 60 to 80.
  EXPECT_TRUE(SameRect(img->RubberBandRect, RECT{40, 20, 80, 50}));
  EXPECT_EQ(Shown(img, 300, 250), Surface());
  img->SetRubberBandVisible(false);
  EXPECT_EQ(Surface(), plain);

  // crops outside the picture are put back inside it
  struct Crop {
    // A side outside the picture is replaced by a quarter or three quarters of its size, in whole
    // numbers: 200 / 4 = 50 and 150 / 4 = 37, so the bottom 200 becomes 37 * 3 = 111. The order is
    // checked afterwards: left -5 becomes 50, which lies past the right side 40, so that crop is
    // invalid.
    RECT in, out;
    bool valid;
  } crops[] = {
      {{10, 10, 50, 40}, {10, 10, 50, 40}, true},
      {{-5, -5, 80, 60}, {kW / 4, kH / 4, 80, 60}, true},
      {{-5, 10, 40, 40}, {kW / 4, 10, 40, 40}, false},
      {{10, 10, 400, 200}, {10, 10, (kW / 4) * 3, (kH / 4) * 3}, true},
      {{80, 10, 60, 40}, {80, 10, 60, 40}, false},
  };
  for (const Crop &c : crops) {
    img->RubberBandRect = c.in;
    // ValidCrop corrects the rectangle in place, so it has to run before the rectangle is
    // compared. An invalid crop is corrected too.
    EXPECT_EQ(img->ValidCrop(), c.valid) << c.in.left << "," << c.in.top;
    EXPECT_TRUE(SameRect(img->RubberBandRect, c.out));
  }
}

TEST_F(Mouse, RegionMethods) {
  struct_YORL_Bitmap *b = img->GetBitmap();
  // A negative size extends to the left and upwards: from 40 back by 20 and from 30 back by 10,
  // which is the rectangle (20, 20) to (40, 30) with an area of 200.
  ASSERT_EQ(img->SetRgnRect(40, 30, -20, -10, 1), 1);  // normalised
  EXPECT_EQ(RgnMask(b), Expected(RECT{20, 20, 40, 30}));
  EXPECT_EQ(img->GetRgnArea(), 200);
  EXPECT_TRUE(img->IsPtInRgn(25, 25));
  EXPECT_FALSE(img->IsPtInRgn(45, 25));
  RECT r{};
  ASSERT_EQ(img->GetRgnBounds(r), 1);
  EXPECT_TRUE(SameRect(r, RECT{20, 20, 40, 30}));

  // RgnLeft moves the region and keeps its top
  img->SetRgnLeft(img->RgnLeft() + 10);
  EXPECT_TRUE(SameRect(RgnBoundsOf(b), RECT{30, 20, 50, 30}));
  img->SetRgnTop(5);
  EXPECT_TRUE(SameRect(RgnBoundsOf(b), RECT{30, 5, 50, 15}));
  EXPECT_EQ(img->RgnLeft(), 30);

  // union, then a handle of it, set again as the only region, is the same area
  ASSERT_EQ(img->SetRgnEllipse(100, 100, 30, 30, 4), 1);
  // The last argument says how a shape combines with the region: 1 replaces it, 4 adds to it, 0
  // intersects. The mask is taken now because the region is freed below.
  const std::vector<bool> both = RgnMask(b);
  HRGN h = img->GetRgnHandle();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(img->FreeRgn(), 1);
  EXPECT_FALSE(img->IsBitmapHasRgn());
  ASSERT_EQ(img->SetRgnHandle(h, 0, 0, 1), 1);
  EXPECT_EQ(RgnMask(b), both);
  // The handle does not depend on the bitmap's region: it outlived FreeRgn above, and the caller
  // has to delete it after use.
  EXPECT_TRUE(img->DeleteRgnHandle(h));

  // an intersection that leaves nothing removes the region
  ASSERT_EQ(img->SetRgnRect(0, 0, 10, 10, 1), 1);
  // The call succeeds although the squares do not meet; an empty result is no error.
  ASSERT_EQ(img->SetRgnRect(100, 100, 10, 10, 0), 1);
  EXPECT_FALSE(img->IsBitmapHasRgn());
  EXPECT_EQ(img->RgnWidth(), 0);

  // polygon points and their range
  img->SetPloygonSize(3);
  img->SetPolygonPoint(0, POINT{10, 10});
  img->SetPolygonPoint(1, POINT{60, 10});
  img->SetPolygonPoint(2, POINT{10, 60});
  // The triangle is bounded by the line x + y = 70. (15, 15) lies on the inner side; (55, 55) lies
  // beyond it, though still inside the bounding box. The size had to be set first, since the
  // points are checked against it: with 3 points, index 3 is out of range.
  ASSERT_EQ(img->SetRgnPolygon(1, 1), 1);
  EXPECT_TRUE(img->IsPtInRgn(15, 15));
  EXPECT_FALSE(img->IsPtInRgn(55, 55));
  try {
    img->GetPolygonPoint(3);
    ADD_FAILURE();
  } catch (const vcl::ERangeError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nPolygonPoint[]: Index out of range.");
  }
  EXPECT_EQ(img->LastError(), 0);

  // the colour of one pixel and the wand from it
  ASSERT_EQ(img->SetRgnColor(0, 1), 1);
  EXPECT_TRUE(img->IsPtInRgn(0, 0));
  ASSERT_EQ(img->SetRgnMagicWand(0, 0, 0, 1), 1);
  EXPECT_TRUE(img->IsPtInRgn(0, 0));

  // a bad combine mode: raised with the library's status, or only returned
  try {
    img->SetRgnRect(0, 0, 10, 10, 9);
    ADD_FAILURE();
  } catch (const EYorlImageError &e) {
    EXPECT_NE(e.Message.find("Error code: -13\nSetRgnRect: "), std::string::npos) << e.Message;
  }
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->SetRgnRect(0, 0, 10, 10, 9), -13);
  EXPECT_EQ(img->LastError(), -13);

  // no image raises whatever the switch says
  img->SetBitmap(nullptr);
  try {
    // Method errors were switched off above, so this raise shows that a missing image is reported
    // apart from that switch.
    img->SetRgnRect(0, 0, 10, 10, 1);
    ADD_FAILURE();
  } catch (const EYorlImageError &e) {
    EXPECT_EQ(e.Message, "YORLImage1 \nSetRgnRect: Image not allocated.");
  }
  EXPECT_EQ(img->LastError(), -2);
  // The point query is the exception: without an image it answers false and does not raise.
  EXPECT_FALSE(img->IsPtInRgn(1, 1));
}

TEST_F(Mouse, FrameStepsOnTimer100) {
  ASSERT_EQ(img->SetRgnEllipse(20, 20, 60, 40, 1), 1);
  const std::vector<BYTE> base = Shown(img, 300, 250);
  // what the library draws itself at a phase
  auto direct = [&](int phase) {
    // A repaint removes the frame drawn before. Without it two phases would lie over each other
    // and the picture would match neither.
    Shown(img, 300, 250);
    HDC dc = GetDC(img->Handle());
    // The drawing is clipped to the area inside the control's border, so the region frame cannot
    // touch the border's pixels.
    IntersectClipRect(dc, kFrame, kFrame, 300 - kFrame, 250 - kFrame);
    // The scales are the reverse of those in Expected, because here the region goes from the
    // bitmap to the window. The border is added to the offset.
    RGNXFORM x{0, img->DstWidth(), img->SrcWidth(), img->DstHeight(), img->SrcHeight(), img->DstLeft() + kFrame,
               img->DstTop() + kFrame};
    Y_FrameBitmapRgn(dc, img->GetBitmap(), &x, phase);
    ReleaseDC(img->Handle(), dc);
    return Surface();
  };
  img->SetRgnFrameType(ftAnimated);
  EXPECT_NE(img->RgnFrameTimer, 0u);
  EXPECT_EQ(img->RgnFramePhase, 0);
  // Nine steps pass the wrap once: the phase runs from 1 to 7, is 0 at step 8 and 1 again at step
  // 9.
  for (int step = 1; step <= 9; ++step) {
    Shown(img, 300, 250);
    YxTestAdvanceClock(100);
    YxTestPump();
    EXPECT_EQ(img->RgnFramePhase, step % 8);
    // The window has to be copied before direct runs, since that repaints it and draws a frame of
    // its own.
    const std::vector<BYTE> got = Surface();
    EXPECT_NE(got, base) << step;
    EXPECT_EQ(got, direct(step % 8)) << step;
  }
  // a static frame keeps its phase
  img->SetRgnFrameType(ftStatic);
  YxTestAdvanceClock(100);
  YxTestPump();
  // The loop ended at phase 1, and another 100 milliseconds leave it there.
  EXPECT_EQ(img->RgnFramePhase, 1);
  img->SetRgnFrameType(ftNone);
  EXPECT_EQ(img->RgnFrameTimer, 0u);
  EXPECT_EQ(Shown(img, 300, 250), base);
}

TEST_F(Mouse, DroppedFilesLoadTheFirst) {
  if (!imagekit::Have("convert")) GTEST_SKIP() << "ImageMagick missing";
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    // The pictures are 30, 40 and 50 pixels wide, so the width of the loaded bitmap tells which
    // file was taken.
    names.push_back(dir + "/drop" + std::to_string(i) + ".bmp");
    ASSERT_EQ(Sh("convert -size " + std::to_string(30 + i * 10) + "x20 xc:red BMP3:" + names.back()), 0);
  }
  // The pointers refer into the strings of names, which must not change while they are in use.
  const char *files[] = {names[0].c_str(), names[1].c_str(), names[2].c_str()};
  std::vector<std::string> reported;
  img->OnDropFile = [&](TObject *, std::string f) { reported.push_back(f); };

  EXPECT_EQ(YxTestDropFiles(img->Handle(), files, 3, 20, 20), nullptr) << "taken before allowed";
  YxTestPump();
  EXPECT_TRUE(reported.empty());

  img->SetAccept(true);
  EXPECT_TRUE(img->DropFilesAllowed());
  EXPECT_EQ(YxTestDropFiles(img->Handle(), files, 3, 20, 20), img->Handle());
  YxTestPump();
  // Three files were dropped, but the event comes once and names the first.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], names[0]);
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_EQ(img->BitmapWidth(), 30);
  EXPECT_EQ(img->FileName(), names[0]);

  // without DropAutoLoad only the event
  img->DropAutoLoad = false;
  const char *second[] = {names[1].c_str()};
  YxTestDropFiles(img->Handle(), second, 1, 20, 20);
  YxTestPump();
  EXPECT_EQ(reported.size(), 2u);
  // The second file is 40 pixels wide, so a width of 30 shows that it was reported without being
  // loaded.
  EXPECT_EQ(img->BitmapWidth(), 30);
  img->SetAccept(false);
  EXPECT_EQ(YxTestDropFiles(img->Handle(), second, 1, 20, 20), nullptr);
}
