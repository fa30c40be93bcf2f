// The paint road and the view geometry against ImageMagick and netpbm:
// each size mode, zoom, the DPI fit, AutoSize and frames, pictures of 1, 8
// and 24 bits, the scrolled view cut by pamcut; the scroll messages and
// ZoomToRect's centring.
#include "imagekit.h"

#include <algorithm>

using namespace yorlvcl;
using imagekit::ImageTest;
using imagekit::Ppm;
using imagekit::Sh;

namespace {

constexpr TColor kBack = 0x336699;  // BGR as TColor: red 0x99, green 0x66, blue 0x33

struct Diff {
  long inside = 0, wrong = 0, outside_wrong = 0;
};

// The window's pixels over the view: the sample at the destination, the
// background elsewhere; the frame band is left to the frame's own check.
Diff Compare(const std::vector<BYTE> &got, int W, int H, int fw, const RECT &dst, const std::vector<BYTE> &want,
             int ww, int wh, int offx = 0, int offy = 0) {
  Diff d;
  for (int y = fw; y < H - fw; ++y)
    for (int x = fw; x < W - fw; ++x) {
      const BYTE *g = &got[(static_cast<size_t>(y) * W + x) * 3];
      const int sx = x - dst.left - offx, sy = y - dst.top - offy;
      if (x >= dst.left && y >= dst.top && x < dst.right && y < dst.bottom) {
        if (sx < 0 || sy < 0 || sx >= ww || sy >= wh) continue;
        const BYTE *e = &want[(static_cast<size_t>(sy) * ww + sx) * 3];
        ++d.inside;
        d.wrong += g[0] != e[0] || g[1] != e[1] || g[2] != e[2];
      } else {
        d.outside_wrong += g[0] != 0x99 || g[1] != 0x66 || g[2] != 0x33;
      }
    }
  return d;
}

}  // namespace

class Paint : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    if (!imagekit::Have("convert") || !imagekit::Have("pamcut") || !imagekit::Have("pgmramp"))
      GTEST_SKIP() << "ImageMagick or netpbm missing";
    // 24 bits from ImageMagick, 8-bit grey from netpbm, 1 bit from ImageMagick
    ASSERT_EQ(Sh("convert -size 300x200 gradient:yellow-navy -depth 8 " + dir + "/p24.ppm"), 0);
    ASSERT_EQ(Sh("convert " + dir + "/p24.ppm BMP3:" + dir + "/p24.bmp"), 0);
    ASSERT_EQ(Sh("pgmramp -diagonal 300 200 | ppmtobmp -bpp 8 > " + dir + "/p8.bmp"), 0);
    ASSERT_EQ(Sh("convert " + dir + "/p8.bmp -depth 8 " + dir + "/p8.ppm"), 0);
    ASSERT_EQ(Sh("convert -size 300x200 pattern:checkerboard -monochrome -type bilevel BMP3:" + dir + "/p1.bmp"), 0);
    ASSERT_EQ(Sh("convert " + dir + "/p1.bmp -depth 8 -type truecolor " + dir + "/p1.ppm"), 0);
  }
  void Give(const std::string &name) {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 0, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Load(dir + "/" + name + ".bmp", &b));
    img->SetRefBitmap(true);
    img->SetBitmap(&b);
  }
  // The picture sampled to w x h as the display library samples.
  std::vector<BYTE> Sampled(const std::string &name, int w, int h) {
    const std::string out = dir + "/sampled.ppm";
    EXPECT_EQ(Sh("convert " + dir + "/" + name + ".ppm -flip -define sample:offset=0.05 -sample " +
                  std::to_string(w) + "x" + std::to_string(h) + "! -flip " + out),
              0);
    int ww = 0, hh = 0;
    std::vector<BYTE> px = Ppm(out, &ww, &hh);
    EXPECT_EQ(ww, w);
    EXPECT_EQ(hh, h);
    return px;
  }
  RECT Dst() const {
    const int fw = img->FrameWidth();
    return RECT{img->DstLeft() + fw, img->DstTop() + fw, img->DstLeft() + fw + img->DstWidth(),
                img->DstTop() + fw + img->DstHeight()};
  }
};

// One table: the mode, zoom, DPI, AutoSize and frame settings of each case,
// the destination they must give, and the window against the sample there.
TEST_F(Paint, GeometryAndPixelsOfEachSetting) {
  struct Case {
    const char *what;
    const char *pic;
    TPaintSizeMode mode;
    int zoom;  // 0: the mode's writer, else PaintZoomFactor
    bool dpi;
    int res;  // bitmap resolution for the DPI fit
    bool autosize;
    int frame[3];
    int dw, dh;
  } cases[] = {
      {"normal", "p24", smNormal, 0, false, 0, false, {0, 0, 0}, 300, 200},
      {"stretch", "p24", smStretch, 0, false, 0, false, {0, 0, 0}, 320, 240},
      {"fit sides", "p24", smFitSides, 0, false, 0, false, {0, 0, 0}, 320, 213},
      {"fit", "p24", smFit, 0, false, 0, false, {0, 0, 0}, 320, 213},
      {"zoom 25", "p24", smZoom, 25, false, 0, false, {0, 0, 0}, 75, 50},
      {"zoom 100", "p8", smZoom, 100, false, 0, false, {0, 0, 0}, 300, 200},
      {"zoom 250", "p24", smZoom, 250, false, 0, false, {0, 0, 0}, 750, 500},
      {"DPI fit, resolution 0", "p24", smFit, 0, true, 0, false, {0, 0, 0}, 320, 213},
      {"DPI normal, 192 dpi", "p24", smNormal, 0, true, 192, false, {0, 0, 0}, 150, 100},
      {"AutoSize at zoom 50", "p24", smZoom, 50, false, 0, true, {0, 0, 0}, 150, 100},
      {"fit in a 9-pixel frame", "p8", smFit, 0, false, 0, false, {2, 3, 4}, 302, 201},
      {"1 bit fit", "p1", smFit, 0, false, 0, false, {0, 0, 0}, 320, 213},
      {"1 bit zoom 250", "p1", smZoom, 250, false, 0, false, {0, 0, 0}, 750, 500},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    delete img;
    img = NewImage("YORLImage1", form);
    img->SetBounds(0, 0, 320, 240);
    img->SetBackColor(kBack);
    img->SetAutoScroll(false);
    img->SetAutoSize(c.autosize);
    img->SetFrameThickness(c.frame[0]);
    img->SetFrameInnerThickness(c.frame[1]);
    img->SetFrameOuterThickness(c.frame[2]);
    ASSERT_NO_FATAL_FAILURE(Give(c.pic));
    if (c.dpi) {
      img->SetBitmapXRes(c.res);
      img->SetBitmapYRes(c.res);
      img->SetPaintSizeUseDPI(true);
    }
    if (c.zoom) img->SetPaintZoomFactor(c.zoom);
    else img->SetPaintSizeMode(c.mode);
    EXPECT_EQ(img->PaintSizeMode(), c.mode);
    EXPECT_EQ(img->DstWidth(), c.dw);
    EXPECT_EQ(img->DstHeight(), c.dh);
    if (c.autosize) {
      EXPECT_EQ(img->ClientWidth(), c.dw + 2 * img->FrameWidth());
      EXPECT_EQ(img->ClientHeight(), c.dh + 2 * img->FrameWidth());
    }
    const int W = img->ClientWidth(), H = img->ClientHeight();
    std::vector<BYTE> got = Shown(img, W, H);
    const std::vector<BYTE> want = Sampled(c.pic, c.dw, c.dh);
    const Diff d = Compare(got, W, H, img->FrameWidth(), Dst(), want, c.dw, c.dh);
    EXPECT_GT(d.inside, 0);
    EXPECT_EQ(d.wrong, 0);
    EXPECT_EQ(d.outside_wrong, 0);
  }
}

// A form file's frame at the Cardinal limits keeps the value it was given
// and draws the main control's widest frame, 32767 pixels a part: the
// layout's sums stay in range and the whole client is frame.
TEST_F(Paint, FramesAtTheLimitsDrawTheWidestFrame) {
  img->SetBounds(0, 0, 64, 48);
  img->SetBackColor(kBack);
  img->SetAutoScroll(false);
  ASSERT_NO_FATAL_FAILURE(Give("p24"));
  img->SetFrameThickness(0x7FFFFFFF);
  img->SetFrameInnerThickness(0xFFFFFFFF);
  img->SetFrameOuterThickness(0x80000000);
  EXPECT_EQ(img->FrameThickness(), 0x7FFFFFFFu);
  EXPECT_EQ(img->FrameWidth(), 3 * 32767);
  const std::vector<BYTE> got = Shown(img, 64, 48);
  const Diff d = Compare(got, 64, 48, img->FrameWidth(), Dst(), Sampled("p24", img->DstWidth(), img->DstHeight()),
                         img->DstWidth(), img->DstHeight());
  EXPECT_EQ(d.inside, 0);
}

// At each scroll position the view is pamcut's cut of the scaled picture.
TEST_F(Paint, ScrolledViewIsTheCutOfTheScaledPicture) {
  img->SetBounds(0, 0, 320, 240);
  img->SetBackColor(kBack);
  ASSERT_NO_FATAL_FAILURE(Give("p24"));
  img->SetPaintZoomFactor(250);
  Shown(img, 320, 240);  // the bars take their room
  HWND w = img->Handle();
  const std::string scaled = dir + "/scaled.ppm", cut = dir + "/cut.ppm";
  ASSERT_EQ(Sh("convert " + dir + "/p24.ppm -flip -define sample:offset=0.05 -sample 750x500! -flip " + scaled), 0);
  const struct {
    UINT msg;
    int code;
  } steps[] = {{WM_HSCROLL, SB_PAGERIGHT}, {WM_VSCROLL, SB_PAGEDOWN}, {WM_HSCROLL, SB_LINERIGHT},
               {WM_VSCROLL, SB_BOTTOM},    {WM_HSCROLL, SB_RIGHT},    {WM_HSCROLL, SB_LEFT}};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.code);
    SendMessageA(w, s.msg, static_cast<WPARAM>(s.code), 0);
    RECT rc;
    GetClientRect(w, &rc);
    const int vw = img->ViewWidth(), vh = img->ViewHeight();
    ASSERT_EQ(vw, rc.right);
    ASSERT_EQ(Sh("pamcut -left " + std::to_string(img->HScrollPos()) + " -top " + std::to_string(img->VScrollPos()) +
                  " -width " + std::to_string(vw) + " -height " + std::to_string(vh) + " " + scaled + " > " + cut),
              0);
    int cw = 0, ch = 0;
    const std::vector<BYTE> want = Ppm(cut, &cw, &ch);
    ASSERT_EQ(cw, vw);
    std::vector<BYTE> got(static_cast<size_t>(vw) * vh * 3);
    ASSERT_TRUE(YxTestReadWindow(w, 0, 0, vw, vh, got.data()));
    EXPECT_EQ(got, want);
  }
}

// The scroll messages' deltas and clamping, with an image 1000 pixels wider
// and 600 higher than the view (its scroll bars shown) and ten steps.
TEST_F(Paint, ScrollMessagesMoveByTheirDeltas) {
  img->SetBounds(0, 0, 200, 150);
  struct_YORL_Bitmap b;
  imagekit::MakeBitmap(&b, 2000, 2000);
  img->SetRefBitmap(true);
  img->SetBitmap(&b);
  Shown(img, 200, 150);  // the bars take their room
  const int vw = img->ViewWidth(), vh = img->ViewHeight();
  ASSERT_LT(vw, 200);
  imagekit::MakeBitmap(&b, vw + 1000, vh + 600);
  img->SetBitmap(&b);
  HWND w = img->Handle();
  ASSERT_EQ(img->ViewWidth(), vw);
  ASSERT_EQ(img->HScrollMax(), 1000);
  ASSERT_EQ(img->VScrollMax(), 600);
  EXPECT_EQ(img->HScrollLine(), 100);
  EXPECT_EQ(img->VScrollLine(), 60);
  int before = 0, after = 0;
  img->OnBeforeScroll = [&](vcl::TObject *) { ++before; };
  img->OnScroll = [&](vcl::TObject *) { ++after; };
  const int hpage = std::max(100, vw - 100), vpage = std::max(60, vh - 60);
  const struct {
    UINT msg;
    int code, pos, want;
  } steps[] = {
      {WM_HSCROLL, SB_LINERIGHT, 0, 100},
      {WM_HSCROLL, SB_PAGERIGHT, 0, 100 + hpage},
      {WM_HSCROLL, SB_LINELEFT, 0, hpage},
      {WM_HSCROLL, SB_THUMBTRACK, 5000, 1000},  // beyond the range: the end
      {WM_HSCROLL, SB_LINERIGHT, 0, 1000},
      {WM_HSCROLL, SB_LEFT, 0, 0},
      {WM_HSCROLL, SB_LINELEFT, 0, 0},
      {WM_HSCROLL, SB_THUMBPOSITION, 450, 450},
      {WM_HSCROLL, 8 /* SB_ENDSCROLL */, 0, 450},
      {WM_HSCROLL, SB_RIGHT, 0, 1000},
      {WM_VSCROLL, SB_LINEDOWN, 0, 60},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 60 + vpage},
      {WM_VSCROLL, SB_PAGEUP, 0, 60},
      {WM_VSCROLL, SB_BOTTOM, 0, 600},
      {WM_VSCROLL, SB_TOP, 0, 0},
  };
  int moved = 0, sent = 0;
  int last[2] = {0, 0};
  for (const auto &s : steps) {
    SCOPED_TRACE(s.code);
    SendMessageA(w, s.msg, MAKEWPARAM(s.code, s.pos), 0);
    ++sent;
    const bool vertical = s.msg == WM_VSCROLL;
    const int pos = vertical ? img->VScrollPos() : img->HScrollPos();
    EXPECT_EQ(pos, s.want);
    EXPECT_EQ(vertical ? img->DstTop() : img->DstLeft(), -s.want);
    EXPECT_EQ(GetScrollPos(w, vertical ? SB_VERT : SB_HORZ), s.want);
    moved += pos != last[vertical];
    last[vertical] = pos;
  }
  EXPECT_EQ(before, moved);
  EXPECT_EQ(after, sent);  // also for a delta of 0
}

// With the whole bitmap as source, a rectangle of the view's shape and half
// its width doubles the painted size and puts its centre in the view's.
TEST_F(Paint, ZoomToRectCentresTheRectangle) {
  img->SetBounds(0, 0, 200, 100);
  img->SetAutoScroll(false);
  struct_YORL_Bitmap b;
  imagekit::MakeBitmap(&b, 200, 100);
  img->SetRefBitmap(true);
  img->SetBitmap(&b);
  ASSERT_EQ(img->DstWidth(), 200);
  EXPECT_EQ(img->ZoomToRect(60, 20, 100, 50), 1);
  EXPECT_EQ(img->DstWidth(), 400);
  EXPECT_EQ(img->DstHeight(), 200);
  // the rectangle's centre (110, 45) lands on the view's (100, 50)
  EXPECT_EQ(img->DstLeft() + 2 * 110, 100);
  EXPECT_EQ(img->DstTop() + 2 * 45, 50);
  EXPECT_EQ(img->PaintSizeMode(), smZoom);
  EXPECT_DOUBLE_EQ(img->ScaleX(), 2.0);
  EXPECT_EQ(img->XClientToBitmap(img->DstLeft(), img->DstTop()), img->SrcLeft());
  EXPECT_EQ(img->XClientToBitmap(100, 50), 110);
  EXPECT_EQ(img->YClientToBitmap(100, 50), 45);
  // empty and overflowing rectangles change nothing
  img->SetEnableMethodErrors(false);
  EXPECT_EQ(img->ZoomToRect(0, 0, 0, 10), -13);
  EXPECT_EQ(img->ZoomToRect(2000000000, 0, 1, 1), -13);  // the offset overflows 32 bits
  EXPECT_EQ(img->LastError(), -13);
  EXPECT_EQ(img->DstWidth(), 400);
}

// The view rectangle writers and the zoom edges.
TEST_F(Paint, WritersAndZoomEdges) {
  img->SetBounds(0, 0, 100, 100);
  struct_YORL_Bitmap b;
  imagekit::MakeBitmap(&b, 400, 200);
  img->SetRefBitmap(true);
  img->SetBitmap(&b);
  img->SetPaintSizeMode(smFit);
  EXPECT_EQ(img->DstWidth(), 100);
  EXPECT_EQ(img->DstHeight(), 50);
  img->SetPaintSizeMode(smStretch);
  EXPECT_EQ(img->DstWidth(), 100);
  EXPECT_EQ(img->DstHeight(), 100);
  EXPECT_EQ(img->GetPaintZoomFactor(), 25);  // the smaller of 0.25 and 0.5
  EXPECT_THROW(img->SetPaintZoomFactor(-1), EYorlImageError);
  EXPECT_EQ(img->LastError(), -13);
  img->SetPaintZoomFactor(0);
  EXPECT_EQ(img->DstWidth(), 1);
  EXPECT_EQ(img->DstHeight(), 1);
  img->SetPaintZoomFactor(250);
  EXPECT_DOUBLE_EQ(img->ScaleX(), 2.5);
  EXPECT_DOUBLE_EQ(img->ScaleY(), 2.5);
  EXPECT_EQ(img->PaintSizeMode(), smZoom);
  // AutoScroll takes only values <= 0, as a scroll
  img->SetDstLeft(5);
  EXPECT_EQ(img->DstLeft(), 0);
  img->SetDstLeft(-30);
  EXPECT_EQ(img->DstLeft(), -30);
  EXPECT_EQ(img->HScrollPos(), 30);
  img->SetAutoScroll(false);
  img->SetAutoSetRects(false);  // else the fit sizes the destination again
  img->SetDstWidth(-5);
  EXPECT_EQ(img->DstWidth(), 0);
  img->SetDstHeight(-5);
  EXPECT_EQ(img->DstHeight(), -5);
  EXPECT_THROW(img->SetHStep(0), vcl::ERangeError);
  EXPECT_EQ(img->LastError(), 0);
  EXPECT_EQ(img->HScrollStep(), 10);
  EXPECT_EQ(TYORLImage::GetScaleDim(5, 0.5), 2);  // halves go to even
  EXPECT_EQ(TYORLImage::GetScaleDim(7, 0.5), 4);
  EXPECT_EQ(TYORLImage::GetScaleDim(10, -1), 5);
  EXPECT_EQ(TYORLImage::GetScaleDim(10, 0), 1);
}

// A frame thicker than half the control leaves no view: the frame only,
// OnPaint and AfterPaint once each.
TEST_F(Paint, FrameThickerThanHalfTheViewPaintsOnlyTheFrame) {
  struct Probe : TYORLImage {
    using TYORLImage::TYORLImage;
    int after = 0;
    void AfterPaint(HDC) override { ++after; }
  };
  auto *p = new Probe(form);
  p->SetName("Probe");
  p->SetParent(form);
  p->SetBounds(0, 0, 100, 100);
  struct_YORL_Bitmap b;
  imagekit::MakeBitmap(&b, 50, 50);
  p->SetRefBitmap(true);
  p->SetBitmap(&b);
  int painted = 0;
  p->OnPaint = [&](vcl::TObject *) { ++painted; };
  p->SetFrameThickness(60);
  EXPECT_EQ(p->FrameWidth(), 60);
  EXPECT_LT(p->ViewWidth(), 0);
  p->after = 0;
  painted = 0;
  Shown(p, 100, 100);
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(p->after, 1);
  EXPECT_FALSE(p->Painting());
  EXPECT_EQ(TYORLImage::PaintDepth(), 0);
}

// Without an image the control paints its background only, and fires OnPaint.
TEST_F(Paint, EmptyControlPaintsItsBackground) {
  img->SetBounds(0, 0, 60, 40);
  img->SetBackColor(kBack);
  int painted = 0;
  img->OnPaint = [&](vcl::TObject *) { ++painted; };
  const std::vector<BYTE> got = Shown(img, 60, 40);
  EXPECT_EQ(painted, 1);
  for (size_t i = 0; i < got.size(); i += 3) {
    ASSERT_EQ(got[i], 0x99);
    ASSERT_EQ(got[i + 1], 0x66);
    ASSERT_EQ(got[i + 2], 0x33);
  }
}

// Child controls placed on the image keep their place over it while it
// scrolls, and go back when a new image resets the scroll.
TEST_F(Paint, ChildrenMoveWithTheImage) {
  img->SetBounds(0, 0, 200, 150);
  struct_YORL_Bitmap b;
  imagekit::MakeBitmap(&b, 1200, 900);
  img->SetRefBitmap(true);
  img->SetBitmap(&b);
  auto *child = new vcl::TPanel(form);
  child->SetParent(img);
  child->SetBounds(50, 40, 20, 20);
  HWND w = img->Handle();
  SendMessageA(w, WM_HSCROLL, SB_LINERIGHT, 0);
  SendMessageA(w, WM_VSCROLL, SB_LINEDOWN, 0);
  const int dx = img->HScrollPos(), dy = img->VScrollPos();
  ASSERT_GT(dx, 0);
  ASSERT_GT(dy, 0);
  EXPECT_EQ(child->Left(), 50 - dx);
  EXPECT_EQ(child->Top(), 40 - dy);
  // the child's place in bitmap coordinates is the same as before the scroll
  EXPECT_EQ(img->XClientToBitmap(child->Left(), child->Top()), 50);
  EXPECT_EQ(img->YClientToBitmap(child->Left(), child->Top()), 40);
  imagekit::MakeBitmap(&b, 1200, 900, 3);
  img->SetBitmap(&b);
  EXPECT_EQ(img->HScrollPos(), 0);
  EXPECT_EQ(child->Left(), 50);
  EXPECT_EQ(child->Top(), 40);
}
