// Drawing on the control and into its image: the canvas's mapping from
// control coordinates to image pixels, the 3D shape's widths in image
// units, the text extent at an angle, and drawing without a context.
#include "imagekit.h"

#include <yx/yxeffects.h>

#include "viewcore.h"

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::MakeBitmap;

namespace {
uint32_t g_border = 0;
int32_t g_shadow_x = 0;
int RecordShape(HDC dc, uint32_t shape, const RECT *r, COLORREF back, HDC img, const RECT *ir, uint32_t bs, COLORREF fore,
                uint32_t fs, COLORREF bc, uint32_t bst, uint32_t bw, COLORREF a, COLORREF b, uint32_t is, uint32_t iw,
                COLORREF c, COLORREF d, uint32_t os, uint32_t ow, int32_t sx, int32_t sy, COLORREF sc, HRGN rgn) {
  g_border = bw;
  g_shadow_x = sx;
  return Y_EfxDraw3dShape(dc, shape, r, back, img, ir, bs, fore, fs, bc, bst, bw, a, b, is, iw, c, d, os, ow, sx, sy, sc,
                          rgn);
}
}  // namespace

class Drawing : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    img->SetBounds(0, 0, 200, 200);
    img->SetAutoScroll(false);
    struct_YORL_Bitmap b;
    MakeBitmap(&b, 100, 100, 40);
    img->SetRefBitmap(true);
    img->SetBitmap(&b);
  }
};

// With DrawPersistence at zoom 200 a rectangle drawn in control
// coordinates lands in the image at half the coordinates.
TEST_F(Drawing, PersistentDrawingGoesIntoTheImage) {
  img->SetPaintZoomFactor(200);
  img->DrawPersistence = true;
  img->DrawFillColor = 0x0000FF;
  img->DrawPenColor = 0x0000FF;
  img->DrawFillStyle = 0;  // solid
  EXPECT_EQ(img->DrawRectangle(40, 40, 40, 40), 1);
  EXPECT_EQ(img->LastError(), 1);
  EXPECT_EQ(img->ControlState() & ycsInProcess, 0u);
  std::vector<BYTE> row(static_cast<size_t>(img->GetBitmap()->nBytesPerLine));
  Y_GetBitmapRow(img->GetBitmap(), row.data(), 30, static_cast<uint32_t>(row.size()));
  EXPECT_EQ(row[30 * 3 + 2], 0xFF);  // red, stored blue-green-red
  EXPECT_EQ(row[30 * 3 + 1], 0x00);
  Y_GetBitmapRow(img->GetBitmap(), row.data(), 10, static_cast<uint32_t>(row.size()));
  EXPECT_FALSE(row[10 * 3 + 2] == 0xFF && row[10 * 3 + 1] == 0);  // outside the rectangle
}

// A border of 4 is 2 image pixels at zoom 200 with DrawPersistence.
TEST_F(Drawing, ShapeWidthsAreImageUnits) {
  yxview::EffectCalls calls = yxview::LibraryEffectCalls();
  calls.drawShape = &RecordShape;
  SetEffectCalls(&calls);
  img->SetPaintZoomFactor(200);
  img->DrawPersistence = true;
  img->ShapeLeft = img->ShapeTop = 10;
  img->ShapeWidth = img->ShapeHeight = 50;
  img->ShapeBorderStyle = sbrSolid;
  img->ShapeBorderThickness = 4;
  img->ShadowXDepth = 6;
  img->DrawShape(0, nullptr);
  EXPECT_EQ(g_border, 2u);
  EXPECT_EQ(g_shadow_x, 3);
  img->DrawPersistence = false;
  img->DrawShape(0, nullptr);
  EXPECT_EQ(g_border, 4u);
}

// At 90 degrees the width is the measured height plus the shadow depth.
TEST_F(Drawing, TextExtentTurns) {
  form->Show();
  img->ShadowXDepth = -3;
  const int h = img->DrawTextHeight("Yorvex");
  const int w = img->DrawTextWidth("Yorvex");
  ASSERT_GT(h, 0);
  img->TextAngle = 900;
  EXPECT_EQ(img->DrawTextWidth("Yorvex"), h + 3);
  EXPECT_EQ(img->DrawTextHeight("Yorvex"), w - 3);
}

// Drawing into the image without one raises, whatever the switch says.
TEST_F(Drawing, NoContextRaises) {
  img->SetBitmap(nullptr);
  img->DrawPersistence = true;
  img->SetEnableMethodErrors(false);
  EXPECT_THROW(img->DrawLine(0, 0, 5, 5), EYorlImageError);
  EXPECT_EQ(img->LastError(), -2);
}

namespace {
struct AboutSeen {
  std::string title, texts;
};
BOOL CALLBACK CollectText(HWND w, LPARAM p) {
  char t[128] = {};
  GetWindowTextA(w, t, sizeof t);
  reinterpret_cast<AboutSeen *>(p)->texts += std::string(t) + "|";
  return TRUE;
}
BOOL PressOk(HWND dlg, void *ctx) {
  auto *seen = static_cast<AboutSeen *>(ctx);
  char t[64] = {};
  GetWindowTextA(dlg, t, sizeof t);
  seen->title = t;
  EnumChildWindows(dlg, &CollectText, reinterpret_cast<LPARAM>(seen));
  YxTestDlgClick(dlg, 1);
  return FALSE;
}
}  // namespace

// The about box shows the product and its version line and closes on OK.
TEST_F(Drawing, AboutBoxClosesOnOk) {
  AboutSeen seen;
  YxTestSetDialogScript(&PressOk, &seen);
  EXPECT_EQ(img->AboutBox(), 1);
  YxTestSetDialogScript(nullptr, nullptr);
  EXPECT_NE(seen.texts.find("Version 12.1|"), std::string::npos) << seen.texts;
  EXPECT_NE(seen.texts.find("OK|"), std::string::npos) << seen.texts;
}
