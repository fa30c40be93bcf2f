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
  // the original with the cut laid at (x, y)
  std::vector<BYTE> Composed(int x, int y) {
    const std::string out = dir + "/want.ppm";
    EXPECT_EQ(Sh("convert " + dir + "/orig.ppm " + dir + "/cut.ppm -geometry +" + std::to_string(x) + "+" +
                  std::to_string(y) + " -composite " + out),
              0);
    int w = 0, h = 0;
    return Ppm(out, &w, &h);
  }
  std::vector<BYTE> Surface() {
    std::vector<BYTE> px(300u * 250u * 3u);
    EXPECT_TRUE(YxTestReadWindow(img->Handle(), 0, 0, 300, 250, px.data()));
    return px;
  }
  // a drag in steps; moved tells whether the screen changed while dragging
  void Drag(POINT from, POINT to, bool *moved) {
    HWND w = img->Handle();
    const std::vector<BYTE> before = Surface();
    YxTestMouse(w, WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
    EXPECT_TRUE(img->FloaterDragging);
    for (int i = 1; i <= 10; ++i)
      YxTestMouse(w, WM_MOUSEMOVE, from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10, MK_LBUTTON);
    *moved = Surface() != before;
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

  // the first drag leaves the pixels under the region
  bool moved = false;
  Drag({30, 30}, {80, 60}, &moved);
  EXPECT_TRUE(moved) << "the sprite did not follow";
  EXPECT_EQ(Differ(imagekit::Rgb(img->GetBitmap()), Composed(70, 50)), "");
  EXPECT_EQ(img->RgnLeft(), 70);
  EXPECT_EQ(img->RgnTop(), 50);
  EXPECT_EQ(img->RgnWidth(), 40);
  EXPECT_GE(changes, 2);
  EXPECT_EQ(Surface(), Shown(img, 300, 250)) << "the window after the drop is the plain paint";

  // the second drag gives the first drop place back what was under it
  Drag({80, 60}, {90, 65}, &moved);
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
