// The automatic floater: a rectangular region dragged and dropped gives the
// picture built independently, the region cut by pamcut and laid over the
// original by ImageMagick's composite.
#include "imagekit.h"

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::Ppm;
using imagekit::Sh;

namespace {

// Where two 200 x 150 pictures differ: empty when nowhere.
std::string Differ(const std::vector<BYTE> &a, const std::vector<BYTE> &b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  int l = 1 << 30, t = 1 << 30, r = -1, bt = -1;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      const int p = static_cast<int>(i / 3), x = p % 200, y = p / 200;
      l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), bt = std::max(bt, y);
    }
  if (r < 0) return "";
  return "differs in " + std::to_string(l) + "," + std::to_string(t) + " - " + std::to_string(r) + "," +
         std::to_string(bt);
}

}  // namespace

class Floater : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    if (!imagekit::Have("convert") || !imagekit::Have("pamcut")) GTEST_SKIP() << "ImageMagick or netpbm missing";
    ASSERT_EQ(Sh("convert -size 200x150 plasma:fractal -seed 3 -depth 8 " + dir + "/orig.ppm"), 0);
    ASSERT_EQ(Sh("convert " + dir + "/orig.ppm BMP3:" + dir + "/orig.bmp"), 0);
    ASSERT_EQ(Sh("pamcut -left 20 -top 20 -width 40 -height 30 " + dir + "/orig.ppm > " + dir + "/cut.ppm"), 0);
    img->SetBounds(0, 0, 300, 250);
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 0, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Load(dir + "/orig.bmp", &b));
    img->SetRefBitmap(true);
    img->SetBitmap(&b);
    Shown(img, 300, 250);
  }
  // the original with a piece, changed by ImageMagick's op, laid at (x, y)
  std::vector<BYTE> Over(const std::string &piece, int x, int y, const std::string &op = "") {
    const std::string out = dir + "/want.ppm";
    EXPECT_EQ(Sh("convert " + dir + "/orig.ppm \\( " + dir + "/" + piece + " " + op + " \\) -geometry +" +
                  std::to_string(x) + "+" + std::to_string(y) + " -composite " + out),
              0);
    int w = 0, h = 0;
    return Ppm(out, &w, &h);
  }
  // the original with the cut laid at (x, y)
  std::vector<BYTE> Composed(int x, int y) { return Over("cut.ppm", x, y); }
  // a fresh control for the next case of a table, with a floating rectangle
  void Again() {
    TearDown();
    SetUp();
  }
  void FloatingRect() {
    img->ActivateFloater(true);
    ASSERT_EQ(img->SetRgnRect(20, 20, 40, 30, 1), 1);
  }
  // the top-left 200 x 150 of the window, where the image is
  std::vector<BYTE> Picture() {
    const std::vector<BYTE> all = Surface();
    std::vector<BYTE> px;
    for (int y = 0; y < 150; ++y) px.insert(px.end(), all.begin() + y * 900, all.begin() + y * 900 + 600);
    return px;
  }
  std::vector<BYTE> Surface() {
    std::vector<BYTE> px(300u * 250u * 3u);
    EXPECT_TRUE(YxTestReadWindow(img->Handle(), 0, 0, 300, 250, px.data()));
    return px;
  }
  // a drag in steps; moved tells whether the screen changed while dragging,
  // during (when given) receives the window's picture before the drop
  void Drag(POINT from, POINT to, bool *moved, std::vector<BYTE> *during = nullptr, int steps = 10) {
    HWND w = img->Handle();
    const std::vector<BYTE> before = Surface();
    YxTestMouse(w, WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    EXPECT_TRUE(img->FloaterDragging);
    for (int i = 1; i <= steps; ++i)
      YxTestMouse(w, WM_MOUSEMOVE, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps,
                  MK_LBUTTON);
    *moved = Surface() != before;
    if (during) *during = Picture();
    YxTestMouse(w, WM_LBUTTONUP, to.x, to.y, 0);
    EXPECT_FALSE(img->FloaterDragging);
  }
};

TEST_F(Floater, DraggedRegionIsPastedWhereDropped) {
  int changes = 0;
  img->OnRgnChange = [&](TObject *) { ++changes; };
  img->ActivateFloater(true);
  ASSERT_TRUE(img->EnableFloater());
  ASSERT_EQ(img->SetRgnRect(20, 20, 40, 30, 1), 1);
  const std::vector<BYTE> orig = imagekit::Rgb(img->GetBitmap());

  // the first drag leaves the pixels under the region; while it runs the
  // window shows the floater over them at the mouse's place
  bool moved = false;
  std::vector<BYTE> during;
  Drag({30, 30}, {80, 60}, &moved, &during);
  EXPECT_TRUE(moved) << "the sprite did not follow";
  EXPECT_EQ(Differ(during, Composed(70, 50)), "");
  EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Composed(70, 50)), "");
  EXPECT_EQ(img->RgnLeft(), 70);
  EXPECT_EQ(img->RgnTop(), 50);
  EXPECT_EQ(img->RgnWidth(), 40);
  EXPECT_GE(changes, 2);
  EXPECT_EQ(Surface(), Shown(img, 300, 250)) << "the window after the drop is the plain paint";

  // the second drag gives the first drop place back what was under it; a
  // long drag back and forth in small steps leaves no trace on the way
  Drag({80, 60}, {40, 35}, &moved, &during, 40);
  Drag({40, 35}, {90, 65}, &moved, &during, 40);
  EXPECT_EQ(Differ(during, Composed(80, 55)), "");
  EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Composed(80, 55)), "");

  // a drop partly outside keeps the part inside
  Drag({90, 60}, {190, 60}, &moved);
  EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Composed(180, 55)), "");
  EXPECT_EQ(img->RgnLeft(), 180);
  EXPECT_EQ(img->RgnWidth(), 20);

  // a press outside the region marks nothing and moves nothing
  YxTestMouse(img->Handle(), WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  EXPECT_FALSE(img->FloaterDragging);
  YxTestMouse(img->Handle(), WM_LBUTTONUP, 10, 10, 0);

  // cancelling puts the last place's background back and drops the region
  ASSERT_EQ(img->CancelFloater(), 1);
  EXPECT_FALSE(img->IsBitmapHasRgn());
  EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Composed(-1000, -1000)), "") << "back to the original";
  (void)orig;
}

TEST_F(Floater, SettingsAndTheirRefusals) {
  EXPECT_TRUE(img->AutoFloater());
  EXPECT_FALSE(img->EnableFloater());
  img->SetAutoFloater(false);
  img->ActivateFloater(true);
  EXPECT_FALSE(img->EnableFloater());
  EXPECT_EQ(img->LastError(), 0);
  img->SetAutoFloater(true);
  img->ActivateFloater(true);
  EXPECT_TRUE(img->EnableFloater());
  // without the floater a press inside the region starts a marking instead
  img->ActivateFloater(false);
  ASSERT_EQ(img->SetRgnRect(20, 20, 40, 30, 1), 1);
  img->RgnMarkingMode = mmRectangle;
  YxTestMouse(img->Handle(), WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
  EXPECT_FALSE(img->FloaterDragging);
  EXPECT_TRUE(img->Tracking);
  YxTestMouse(img->Handle(), WM_LBUTTONUP, 30, 30, 0);
}

// The geometry members act on the floater's image only and put it back
// centred on its old place; what each gives is built by ImageMagick from
// the same cut.
class FloaterGeometry : public Floater {};

TEST_F(FloaterGeometry, OnlyTheFloaterChanges) {
  struct Case {
    const char *name;
    std::function<int(TYORLImage *)> call;
    const char *op;
    int x, y, w, h;
  };
  const Case cases[] = {
      {"Flip", [](TYORLImage *i) { return i->Flip(); }, "-flip", 20, 20, 40, 30},
      {"Reverse", [](TYORLImage *i) { return i->Reverse(); }, "-flop", 20, 20, 40, 30},
      // 30 x 40 centred on the 40 x 30 place
      {"Rotate", [](TYORLImage *i) { return i->Rotate(9000, ROTATE_RESIZE, 0); }, "-rotate 90", 25, 15, 30, 40},
      {"Size", [](TYORLImage *i) { return i->Size(80, 60, 0); }, "-sample 200%", 0, 5, 80, 60},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != &cases[0]) ASSERT_NO_FATAL_FAILURE(Again());
    ASSERT_NO_FATAL_FAILURE(FloatingRect());
    EXPECT_EQ(c.call(img), 1);
    EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Over("cut.ppm", c.x, c.y, c.op)), "");
    EXPECT_EQ(img->BitmapWidth(), 200) << "the image keeps its size";
    EXPECT_EQ(img->RgnLeft(), c.x);
    EXPECT_EQ(img->RgnTop(), c.y);
    EXPECT_EQ(img->RgnWidth(), c.w);
    EXPECT_EQ(img->RgnHeight(), c.h);
  }
}

TEST_F(FloaterGeometry, TheBackgroundComesBack) {
  ASSERT_NO_FATAL_FAILURE(FloatingRect());
  // flipped twice: the first place gets its pixels back, the floater turns back
  ASSERT_EQ(img->Flip(), 1);
  ASSERT_EQ(img->Flip(), 1);
  EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Composed(-1000, -1000)), "");
  // a turn that grows the floater, then cancelled: the original again
  ASSERT_EQ(img->Rotate(3000, ROTATE_RESIZE, 0), 1);
  EXPECT_GT(img->RgnWidth(), 40);
  ASSERT_EQ(img->CancelFloater(), 1);
  EXPECT_FALSE(img->IsBitmapHasRgn());
  EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Composed(-1000, -1000)), "");
  // the view cannot turn under a floating region, whatever the error switch says
  ASSERT_EQ(img->SetRgnRect(20, 20, 40, 30, 1), 1);
  img->SetEnableMethodErrors(false);
  EXPECT_THROW(img->FastRotate(90), EYorlImageError);
  EXPECT_EQ(img->LastError(), -16);
  // without the floater the whole image turns
  img->SetEnableMethodErrors(true);
  img->ActivateFloater(false);
  ASSERT_EQ(img->Flip(), 1);
  int w = 0, h = 0;
  ASSERT_EQ(Sh("convert " + dir + "/orig.ppm -flip " + dir + "/flip.ppm"), 0);
  EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Ppm(dir + "/flip.ppm", &w, &h)), "");
}

// A conversion of the whole image converts the background under the
// floater too: a drag after it leaves converted pixels behind.
TEST_F(FloaterGeometry, ConversionsReachTheBackground) {
  struct Case {
    const char *name;
    std::function<int(TYORLImage *)> call;
  };
  const Case cases[] = {
      {"GrayScale", [](TYORLImage *i) { return i->GrayScale(8); }},
      // without dithering each pixel's colour depends on itself alone
      {"ColorRes", [](TYORLImage *i) { return i->ColorRes(8, CRP_FIXEDPALETTE, CRD_NODITHERING, 256); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != &cases[0]) ASSERT_NO_FATAL_FAILURE(Again());
    ASSERT_NO_FATAL_FAILURE(FloatingRect());
    ASSERT_EQ(c.call(img), 1);
    ASSERT_TRUE(img->FloaterBackgroundSet);
    // the converted image, cut and composed by the outside tools
    const std::vector<BYTE> now = imagekit::Rgb(img->GetBitmap());
    {
      std::ofstream f(dir + "/orig.ppm", std::ios::binary);
      f << "P6\n200 150\n255\n";
      f.write(reinterpret_cast<const char *>(now.data()), static_cast<std::streamsize>(now.size()));
    }
    ASSERT_EQ(Sh("pamcut -left 20 -top 20 -width 40 -height 30 " + dir + "/orig.ppm > " + dir + "/cut.ppm"), 0);
    bool moved = false;
    Drag({30, 30}, {80, 60}, &moved);
    EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Composed(70, 50)), "");
  }
}

// The placed floater: a piece of another picture, cut by the control's
// region, painted over the window where the application puts it.
class PlacedFloater : public Floater {
 protected:
  void SetUp() override {
    Floater::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(Sh("convert -size 200x150 plasma:fractal -seed 11 -depth 8 " + dir + "/other.ppm"), 0);
    ASSERT_EQ(Sh("convert " + dir + "/other.ppm BMP3:" + dir + "/other.bmp"), 0);
    ASSERT_EQ(Sh("pamcut -left 20 -top 20 -width 40 -height 30 " + dir + "/other.ppm > " + dir + "/piece.ppm"), 0);
    Y_InitBitmap(&other, 0, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Load(dir + "/other.bmp", &other));
  }
  void TearDown() override {
    if (other.uFlags & 1) Y_FreeBitmap(&other);
    Floater::TearDown();
  }
  std::vector<BYTE> With(int x, int y, const std::string &op = "") { return Over("piece.ppm", x, y, op); }
  struct_YORL_Bitmap other{};
};

TEST_F(PlacedFloater, ShownMovedClippedResizedAndRemoved) {
  EXPECT_EQ(img->FloaterWidth(), 0);
  ASSERT_EQ(img->SetRgnRect(20, 20, 40, 30, 1), 1);
  img->SetFloater(&other);
  EXPECT_FALSE(img->AutoFloater());
  EXPECT_EQ(img->FloaterWidth(), 40);
  EXPECT_EQ(img->FloaterHeight(), 30);
  EXPECT_EQ(img->FloaterDstWidth(), 40);
  EXPECT_EQ(img->FloaterDstClipWidth(), 300);
  const std::vector<BYTE> plain = Picture();
  EXPECT_EQ(Differ(plain, Composed(-1000, -1000)), "") << "hidden until made visible";

  img->SetFloaterVisible(true);
  EXPECT_EQ(Differ(Picture(), With(0, 0)), "");
  // the same size moves the sprite without a paint of the image
  int paints = 0;
  img->OnPaint = [&](TObject *) { ++paints; };
  EXPECT_EQ(img->SetFloaterDstRect(50, 60, 40, 30), 1);
  EXPECT_EQ(Differ(Picture(), With(50, 60)), "");
  img->SetFloaterDstLeft(90);
  EXPECT_EQ(Differ(Picture(), With(90, 60)), "");
  EXPECT_EQ(paints, 0);
  // a clip ending at x 110 shows the piece's first 20 columns
  EXPECT_EQ(img->SetFloaterDstClipRect(0, 0, 110, 250), 1);
  EXPECT_EQ(Differ(Picture(), With(90, 60, "-crop 20x30+0+0 +repage")), "");
  EXPECT_EQ(img->SetFloaterDstClipRect(0, 0, 300, 250), 1);
  // another size paints the piece scaled
  EXPECT_EQ(img->SetFloaterDstRect(50, 60, 80, 60), 1);
  EXPECT_EQ(Differ(Picture(), With(50, 60, "-sample 200%")), "");
  // a repaint of the window shows it again on top
  Shown(img, 1, 1);
  EXPECT_EQ(Differ(Picture(), With(50, 60, "-sample 200%")), "");

  // hit test: inside the destination and the clip only, and not when hidden
  EXPECT_TRUE(img->IsPtInFloater(51, 61));
  EXPECT_TRUE(img->IsPtInFloater(129, 119));
  EXPECT_FALSE(img->IsPtInFloater(130, 119));
  EXPECT_FALSE(img->IsPtInFloater(49, 61));
  // a press on it marks nothing
  img->RgnMarkingMode = mmRectangle;
  YxTestMouse(img->Handle(), WM_LBUTTONDOWN, 60, 70, MK_LBUTTON);
  EXPECT_FALSE(img->Tracking);
  YxTestMouse(img->Handle(), WM_LBUTTONUP, 60, 70, 0);
  img->RgnMarkingMode = mmNone;

  img->SetFloaterVisible(false);
  EXPECT_FALSE(img->IsPtInFloater(51, 61));
  EXPECT_EQ(Picture(), plain);
  img->SetFloaterVisible(true);
  EXPECT_EQ(Differ(Picture(), With(50, 60, "-sample 200%")), "");
  // a nil floater takes it away and gives the screen back
  img->SetFloater(nullptr);
  EXPECT_EQ(img->FloaterWidth(), 0);
  EXPECT_EQ(Picture(), plain);
  EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Composed(-1000, -1000)), "") << "the image itself untouched";
}

TEST_F(PlacedFloater, TheRegionShapesItAndTheHitTest) {
  ASSERT_EQ(img->SetRgnEllipse(20, 20, 40, 30, 1), 1);
  img->SetFloater(&other);
  img->SetFloaterVisible(true);
  EXPECT_TRUE(img->IsPtInFloater(20, 15));
  EXPECT_FALSE(img->IsPtInFloater(1, 1)) << "inside the rectangle, outside the ellipse";
  // the corners show the image beneath
  const std::vector<BYTE> px = Picture(), orig = Composed(-1000, -1000), with = With(0, 0);
  EXPECT_EQ(std::vector<BYTE>(px.begin(), px.begin() + 3), std::vector<BYTE>(orig.begin(), orig.begin() + 3));
  const size_t centre = (15u * 200u + 20u) * 3u;
  EXPECT_EQ(std::vector<BYTE>(px.begin() + centre, px.begin() + centre + 3),
            std::vector<BYTE>(with.begin() + centre, with.begin() + centre + 3));
  HRGN h = img->GetFloaterHandle();
  ASSERT_NE(h, nullptr);
  RECT box;
  GetRgnBox(h, &box);
  // the shape of the control's region, at the floater's origin
  EXPECT_EQ(box.left, img->RgnLeft() - 20);
  EXPECT_EQ(box.right - box.left, img->RgnWidth());
  EXPECT_EQ(box.bottom - box.top, img->RgnHeight());
  DeleteObject(reinterpret_cast<HGDIOBJ>(h));
  // back to the automatic floater: the placed one goes
  img->SetAutoFloater(true);
  EXPECT_EQ(img->FloaterWidth(), 0);
  EXPECT_EQ(img->GetFloaterHandle(), nullptr);
  EXPECT_EQ(Differ(Picture(), orig), "");
}

// A scroll moves the image under a shown placed floater, which stays where
// the application put it.
TEST_F(PlacedFloater, StaysInPlaceWhileTheImageScrolls) {
  img->SetBounds(0, 0, 150, 100);
  Shown(img, 150, 100);
  ASSERT_GT(img->HScrollMax(), 10);
  ASSERT_GT(img->VScrollMax(), 5);
  ASSERT_EQ(img->SetRgnRect(20, 20, 40, 30, 1), 1);
  img->SetFloater(&other);
  img->SetFloaterVisible(true);
  img->ScrollImage(10, 5);
  std::vector<BYTE> px(100u * 60u * 3u);
  ASSERT_TRUE(YxTestReadWindow(img->Handle(), 0, 0, 100, 60, px.data()));
  const std::string out = dir + "/want.ppm";
  ASSERT_EQ(Sh("convert " + dir + "/orig.ppm -crop 100x60+10+5 +repage " + dir + "/piece.ppm -composite " + out), 0);
  int w = 0, h = 0;
  const std::vector<BYTE> want = Ppm(out, &w, &h);
  EXPECT_EQ(imagekit::MaxDiff(px, want), 0);
  // hidden again, the scrolled image alone
  img->SetFloaterVisible(false);
  ASSERT_TRUE(YxTestReadWindow(img->Handle(), 0, 0, 100, 60, px.data()));
  ASSERT_EQ(Sh("convert " + dir + "/orig.ppm -crop 100x60+10+5 +repage " + out), 0);
  EXPECT_EQ(imagekit::MaxDiff(px, Ppm(out, &w, &h)), 0);
}
