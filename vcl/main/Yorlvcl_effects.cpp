// The image control's effect, transition and frame settings with their
// checks, the drawing methods with their canvas, and the about box.
#include "Yorlvcl.h"

#include <yx/yxeffects.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "viewcore.h"

namespace yorlvcl {

using namespace vcl;

// The effect engine's entry points, fetched by DrawShape and DrawTextStr when they draw. The
// declaration must stay outside the unnamed namespace, where it would declare a different function
// private to that namespace.
const yxview::EffectCalls &EffectTable();

namespace {

// A TColor may name a system colour instead of holding red, green and blue. GDI and the effect
// calls need real values, so colours pass through here first.
COLORREF Rgb(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

}  // namespace

// ---- checked settings ----

void TYORLImage::SetPaintEffect(int v) {
  // As in the other checked setters, the test comes before any store, so a refused value leaves
  // the old setting and last_error_ as they were.
  if (!IsValidEffect(v)) throw EYorlImageError::CreateFmt("%s \nPaintEffect: Invalid property value", {CtlName()});
  paint_effect_ = v;
  last_error_ = 1;
  RepaintIfAuto();
}

void TYORLImage::SetTransitionEffect(int v) {
  if (!IsValidEffect(v))
    throw EYorlImageError::CreateFmt("%s \nTransitionEffect: Invalid property value", {CtlName()});
  transition_effect_ = v;
  last_error_ = 1;
}

void TYORLImage::SetEffectGrain(uint32_t v) {
  // 1 and 256 are both accepted. The value is unsigned, so a -1 converted on its way here arrives
  // as 4294967295 and fails the upper test.
  if (v < 1 || v > 256) throw EYorlImageError::CreateFmt("%s \nEffectGrain: Invalid property value.", {CtlName()});
  grain_ = v;
  last_error_ = 1;
}

void TYORLImage::SetPaintMaxPasses(uint32_t v) {
  if (v < 1 || v > 64) throw EYorlImageError::CreateFmt("%s \nPaintMaxPasses: Invalid property value.", {CtlName()});
  max_passes_ = v;
  last_error_ = 1;
  RepaintIfAuto();
}

void TYORLImage::SetPaintPass(uint32_t v) {
  // The limit is the current PaintMaxPasses, so the order of assignment matters: with a maximum of
  // 10, pass 12 is refused until the maximum has been raised. 0 is accepted.
  if (v > max_passes_) throw EYorlImageError::CreateFmt("%s \nPaintPass: Invalid property value.", {CtlName()});
  paint_pass_ = v;
  last_error_ = 1;
}

void TYORLImage::SetGradientStyle(uint32_t v) {
  // The first test protects the cast: 0x80000000 would turn into a negative int before
  // IsValidGradientStyle could see it.
  if (v > 0x7FFFFFFFu || !IsValidGradientStyle(static_cast<int>(v)))
    throw EYorlImageError::CreateFmt("%s \nGradientStyle: Invalid property value", {CtlName()});
  gradient_style_ = v;
  last_error_ = 1;
}

void TYORLImage::SetGradientSteps(uint32_t v) {
  if (v < 2 || v > 265) throw EYorlImageError::CreateFmt("%s \nGradientSteps: Invalid property value.", {CtlName()});
  gradient_steps_ = v;
  last_error_ = 1;
}

// ---- the frame ----

bool TYORLImage::SetFramePart(uint32_t &part, uint32_t v) {
  // The part is stored as given, so the property reads back what was set; the limit applies to the
  // drawn width. The store must come first, because the sum below reads all three fields and part
  // refers to one of them.
  part = v;
  // a form file's value may be any Cardinal: each part is drawn at most
  // 32767 pixels wide, the main control's own limit, so the sums and
  // doublings of the layout stay in range
  auto drawn = [](uint32_t p) { return static_cast<int>(std::min<uint32_t>(p, 32767)); };
  // Thicknesses of 2, 1 and 1 give 4. Three oversized values give 3 times 32767, which is 98301
  // and still leaves an int ample room. The new width has to be in place before the view state and
  // the repaint that follow.
  frame_width_ = drawn(frame_thickness_) + drawn(frame_inner_) + drawn(frame_outer_);
  UpdateViewState();
  RepaintIfAuto();
  return true;
}

// These three setters hand over a reference to their own field, so one routine keeps the total in
// step whichever part changes.
void TYORLImage::SetFrameThickness(uint32_t v) { SetFramePart(frame_thickness_, v); }
void TYORLImage::SetFrameInnerThickness(uint32_t v) { SetFramePart(frame_inner_, v); }
void TYORLImage::SetFrameOuterThickness(uint32_t v) { SetFramePart(frame_outer_, v); }

void TYORLImage::SetFrameColor(TColor v) {
  frame_color_ = v;
  // Repaints by itself and does not go through RepaintIfAuto as the other frame setters do. The
  // test skips a control that has no window to paint.
  if (HandleAllocated()) Repaint();
}
// Styles and colours leave frame_width_ alone, so unlike the thickness setters this one and those
// below have no view state to update.
void TYORLImage::SetFrameInnerStyle(TFrameInnerStyle v) {
  frame_inner_style_ = v;
  RepaintIfAuto();
}
void TYORLImage::SetFrameOuterStyle(TFrameOuterStyle v) {
  frame_outer_style_ = v;
  RepaintIfAuto();
}
void TYORLImage::SetFrameInnerHiliteColor(TColor v) {
  frame_inner_hilite_ = v;
  RepaintIfAuto();
}
void TYORLImage::SetFrameOuterHiliteColor(TColor v) {
  frame_outer_hilite_ = v;
  RepaintIfAuto();
}
void TYORLImage::SetFrameInnerShadowColor(TColor v) {
  frame_inner_shadow_ = v;
  RepaintIfAuto();
}
void TYORLImage::SetFrameOuterShadowColor(TColor v) {
  frame_outer_shadow_ = v;
  RepaintIfAuto();
}

void TYORLImage::SetTextFont(TFont *Value) {
  // The settings are copied into the control's own font, so the caller keeps ownership of Value.
  // Null leaves the font unchanged.
  if (Value) text_font_->Assign(Value);
}

// ---- the client rectangle ----

void TYORLImage::GetCtrlClientRect(RECT &Rect) {
  Rect = RECT{0, 0, ClientWidth(), ClientHeight()};
  // Negative amounts shrink the rectangle on all four sides: a client area of 200 by 100 with a
  // frame of 4 gives 4, 4, 196, 96.
  InflateRect(&Rect, -frame_width_, -frame_width_);
}

// ---- the drawing canvas ----

TCanvas *TYORLImage::GetDrawCanvas(bool ForText) {
  // Drawing goes either into the image, when DrawPersistence is set, or straight onto the window.
  // Null comes back when neither offers a device context, so callers must test for it. Each canvas
  // must go back through ReleaseDrawCanvas, with DrawPersistence unchanged in between, because the
  // release picks its path by that flag.
  HDC dc = nullptr;
  if (DrawPersistence) dc = GetBitmapDC();
  else if (HandleAllocated()) dc = client_dc_ = GetDC(Handle());
  if (!dc) return nullptr;
  auto *c = new TCanvas();
  c->SetHandle(dc);
  c->Pen()->SetMode(static_cast<TPenMode>(DrawMode));
  if (ForText) {
    c->Font()->Assign(text_font_);
    // Alignment 0 is GDI's default, which makes the given point the top left corner of the text.
    SetTextAlign(dc, 0);
    SetTextColor(dc, Rgb(text_font_->Color()));
  } else {
    c->Pen()->SetColor(DrawPenColor);
    c->Pen()->SetWidth(DrawPenWidth);
    c->Pen()->SetStyle(static_cast<TPenStyle>(DrawPenStyle));
    c->Brush()->SetColor(DrawFillColor);
    c->Brush()->SetStyle(static_cast<TBrushStyle>(DrawFillStyle));
  }
  // Keeps text and hatched brushes from filling their gaps with the background colour.
  SetBkMode(dc, TRANSPARENT);
  if (DrawPersistence) {
    // control coordinates to image pixels
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, dst_.left + frame_width_, dst_.top + frame_width_, nullptr);
    SetWindowExtEx(dc, dst_.right, dst_.bottom, nullptr);
    SetViewportOrgEx(dc, src_.left, src_.top, nullptr);
    SetViewportExtEx(dc, src_.right, src_.bottom, nullptr);
  } else {
    RECT r;
    GetCtrlClientRect(r);
    // Window drawing is clipped to the area inside the frame, so a figure that is too large does
    // not paint over it.
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  }
  return c;
}

void TYORLImage::ReleaseDrawCanvas(TCanvas *Canvas) {
  // The canvas goes first, while the device context it draws on still exists.
  delete Canvas;
  if (DrawPersistence) {
    ReleaseBitmapDC();
    // The image has changed but the window has not, so it must be redrawn. Direct drawing is
    // already on the window, and a repaint would paint over it.
    Invalidate();
  } else if (client_dc_) {
    ReleaseDC(Handle(), client_dc_);
    client_dc_ = nullptr;
  }
}

// There is one spare canvas, so saves do not nest: a second save before RestoreCanvas overwrites
// the first.
void TYORLImage::SaveCanvas(TCanvas *Canvas) {
  spare_canvas_->Brush()->Assign(Canvas->Brush());
  spare_canvas_->Pen()->Assign(Canvas->Pen());
  spare_canvas_->Font()->Assign(Canvas->Font());
}

void TYORLImage::RestoreCanvas(TCanvas *Canvas) {
  Canvas->Brush()->Assign(spare_canvas_->Brush());
  Canvas->Pen()->Assign(spare_canvas_->Pen());
  Canvas->Font()->Assign(spare_canvas_->Font());
}

// Turns position and size into edges without scaling: left 10 and width 30 give right 40.
// Conversion to image pixels is left to the mapping set up in GetDrawCanvas.
int TYORLImage::TransformToRect(RECT &Rect, int Left, int Top, int Width, int Height) {
  Rect = RECT{Left, Top, Left + Width, Top + Height};
  return 1;
}

int TYORLImage::TransformToPoint(POINT &Point, int X, int Y) {
  Point = POINT{X, Y};
  return 1;
}

// Font heights are logical units, so the mapping set in GetDrawCanvas already scales the text
// along with the figures.
int TYORLImage::TransformFont(TCanvas *) { return 1; }

// ---- simple figures ----

int TYORLImage::SimpleFigure(const char *name, bool text, const std::function<void(TCanvas *)> &draw) {
  TCanvas *c = GetDrawCanvas(text);
  // Raises whatever method_errors_ says. The lines below use c unchecked and rely on this call not
  // returning.
  if (!c) RaiseBitmapError(name, -1);
  try {
    draw(c);
  } catch (...) {
    // An exception from draw must not leave the device context held, so the canvas is given back
    // before it goes on.
    ReleaseDrawCanvas(c);
    throw;
  }
  ReleaseDrawCanvas(c);
  last_error_ = 1;
  return 1;
}

int TYORLImage::DrawEllipse(int Left, int Top, int Width, int Height) {
  return SimpleFigure("DrawEllipse", false, [&](TCanvas *c) {
    RECT r;
    TransformToRect(r, Left, Top, Width, Height);
    Ellipse(c->Handle(), r.left, r.top, r.right, r.bottom);
  });
}

int TYORLImage::DrawRectangle(int Left, int Top, int Width, int Height) {
  return SimpleFigure("DrawRectangle", false, [&](TCanvas *c) {
    RECT r;
    TransformToRect(r, Left, Top, Width, Height);
    c->Rectangle(r.left, r.top, r.right, r.bottom);
  });
}

int TYORLImage::DrawLine(int X1, int Y1, int X2, int Y2) {
  return SimpleFigure("DrawLine", false, [&](TCanvas *c) {
    RECT r;
    // The differences may be negative and are added back: from 50 to 20 the width is -30 and the
    // right edge 20 again. LineTo leaves out the end point itself.
    TransformToRect(r, X1, Y1, X2 - X1, Y2 - Y1);
    c->MoveTo(r.left, r.top);
    c->LineTo(r.right, r.bottom);
  });
}

int TYORLImage::DrawTextOut(int X, int Y, const std::string &Text) {
  return SimpleFigure("DrawTextOut", true, [&](TCanvas *c) {
    POINT p;
    TransformToPoint(p, X, Y);
    TransformFont(c);
    c->TextOut(p.x, p.y, Text);
  });
}

// ---- 3D shape and text ----

int TYORLImage::DrawShape(uint32_t Shape, struct_YORL_Bitmap *ABitmap) {
  // Taken as a text canvas because the shape does not use the Draw pen and brush properties: its
  // colours, border and bands all go to drawShape as arguments.
  TCanvas *c = GetDrawCanvas(true);
  if (!c) RaiseBitmapError("DrawShape", -1);
  RECT shape, back;
  TransformToRect(shape, ShapeLeft, ShapeTop, ShapeWidth, ShapeHeight);
  TransformToRect(back, BackgroundImageLeft, BackgroundImageTop, BackgroundImageWidth, BackgroundImageHeight);
  // For drawing into the image, thicknesses and shadow depths are divided by the zoom; on the
  // window they stay as set. A zoom of 200 gives q = 2.
  const double q = DrawPersistence ? GetPaintZoomFactor() / 100.0 : 1.0;
  uint32_t back_style = static_cast<uint32_t>(ShapeBackgroundStyle);
  HDC back_dc = nullptr, gradient_dc = nullptr;
  HBITMAP gradient_bmp = nullptr;
  HGDIOBJ old_bmp = nullptr;
  // Gives back whatever has been made so far and then raises. The bitmap is taken out of its
  // device context before either is deleted, as GDI does not delete a selected bitmap. Code after
  // a call to fail relies on it not returning.
  auto fail = [&] {
    if (gradient_dc) {
      if (old_bmp) SelectObject(gradient_dc, old_bmp);
      DeleteDC(gradient_dc);
    }
    if (gradient_bmp) DeleteObject(reinterpret_cast<HGDIOBJ>(gradient_bmp));
    if (back_dc) Y_DeleteYorlDC(back_dc);
    ReleaseDrawCanvas(c);
    RaiseBitmapError("DrawShape", -1);
  };
  // A gradient is painted into a memory bitmap of the shape's size and then passed on like a
  // picture background. It takes precedence over ABitmap, and the background rectangle changes
  // from the BackgroundImage properties to the bitmap's own 0, 0 origin.
  if (ShapeBackgroundStyle == sbsGradient || ShapeBackgroundStyle == sbsTranslucentGradient) {
    back_style = ShapeBackgroundStyle == sbsGradient ? 3 : 4;
    back = RECT{0, 0, ShapeWidth, ShapeHeight};
    gradient_dc = CreateCompatibleDC(c->Handle());
    // Made to match the canvas and not gradient_dc: a new memory context holds a one-pixel
    // monochrome bitmap, and a match for that would lose the colours. A failed context leaves the
    // bitmap null too, so one test covers both.
    gradient_bmp = gradient_dc ? CreateCompatibleBitmap(c->Handle(), ShapeWidth, ShapeHeight) : nullptr;
    if (!gradient_bmp) fail();
    old_bmp = SelectObject(gradient_dc, reinterpret_cast<HGDIOBJ>(gradient_bmp));
    const yxview::EffectCalls &efx = EffectTable();
    efx.gradientFill(gradient_dc, &back, gradient_style_, Rgb(gradient_start_), Rgb(gradient_end_), gradient_steps_);
  } else if (ABitmap) {
    back_dc = Y_CreateYorlDC(ABitmap);
    if (!back_dc) fail();
  }
  // Rounds halves to the even number in the default rounding mode: with q = 2 a thickness of 5
  // gives 2.5 and becomes 2, while 7 gives 3.5 and becomes 4.
  auto units = [&](double v) { return static_cast<int32_t>(std::nearbyint(v / q)); };
  const yxview::EffectCalls &efx = EffectTable();
  const int status = efx.drawShape(
      c->Handle(), Shape, &shape, Rgb(pattern_back_), gradient_dc ? gradient_dc : back_dc, &back, back_style,
      Rgb(pattern_fore_), static_cast<uint32_t>(pattern_style_), Rgb(ShapeBorderColor),
      static_cast<uint32_t>(ShapeBorderStyle), static_cast<uint32_t>(units(ShapeBorderThickness)),
      Rgb(ShapeInnerBandHiliteColor), Rgb(ShapeInnerBandShadowColor), static_cast<uint32_t>(ShapeInnerBandStyle),
      static_cast<uint32_t>(units(ShapeInnerBandThickness)), Rgb(ShapeOuterBandHiliteColor),
      Rgb(ShapeOuterBandShadowColor), static_cast<uint32_t>(ShapeOuterBandStyle),
      static_cast<uint32_t>(units(ShapeOuterBandThickness)), units(ShadowXDepth), units(ShadowYDepth),
      Rgb(ShadowColor), nullptr);
  if (gradient_dc) {
    SelectObject(gradient_dc, old_bmp);
    DeleteDC(gradient_dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(gradient_bmp));
  }
  if (back_dc) Y_DeleteYorlDC(back_dc);
  ReleaseDrawCanvas(c);
  last_error_ = status;
  // Everything has been released and last_error_ set by now, so raising leaks nothing. With
  // method_errors_ off the caller gets the status as the result.
  if (status != 1 && method_errors_) RaiseBitmapError("DrawShape", status);
  return status;
}

int TYORLImage::DrawTextStr(const std::string &Text, struct_YORL_Bitmap *ABitmap) {
  TCanvas *c = GetDrawCanvas(true);
  if (!c) RaiseBitmapError("DrawText", -1);
  RECT r;
  TransformToRect(r, TextLeft, TextTop, TextWidth, TextHeight);
  TransformFont(c);
  struct_YORL_Bitmap copy;
  // Makes the copy recognisable as unallocated, since the clean-up below tests it even when no
  // copy was made.
  Y_InitBitmap(&copy, 0, 0, 0);
  HDC fill = nullptr;
  if (ABitmap) {
    struct_YORL_Bitmap *use = ABitmap;
    if (DrawPersistence) {
      // The fill picture is stretched to the text rectangle in a copy, so the caller's bitmap
      // keeps its size. If copying fails, the allocation test below finds nothing and the error
      // path is taken.
      if (Y_CopyBitmap(&copy, ABitmap) == 1) Y_SizeBitmap(&copy, r.right - r.left, r.bottom - r.top, 2);
      use = &copy;
    }
    fill = IsAllocated(use) ? Y_CreateYorlDC(use) : nullptr;
    if (!fill) {
      if (IsAllocated(&copy)) Y_FreeBitmap(&copy);
      ReleaseDrawCanvas(c);
      RaiseBitmapError("DrawText", -1);
    }
  }
  // Both tables are indexed by the property values, so their order must follow the enumerations:
  // twelve styles and nine alignments. Style 2 gives 8 and alignment 4 gives 0x110, together
  // 0x118, or 0x1118 with word wrap.
  static const uint32_t kStyle[] = {0, 1, 8, 2, 9, 3, 4, 5, 6, 7, 11, 10};
  static const uint32_t kAlign[] = {0x000, 0x100, 0x200, 0x010, 0x110, 0x210, 0x020, 0x120, 0x220};
  const uint32_t flags = kStyle[TextStyle] | kAlign[TextAlign] | (TextWordWrap ? 0x1000u : 0u);
  const yxview::EffectCalls &efx = EffectTable();
  const int status = efx.drawRotatedText(c->Handle(), Text.c_str(), &r, TextAngle, flags, ShadowXDepth, ShadowYDepth,
                                         Rgb(text_font_->Color()), Rgb(ShadowColor), Rgb(TextHiliteColor),
                                         c->Font()->Handle(), fill);
  // The device context goes before the bitmap it was made from.
  if (fill) Y_DeleteYorlDC(fill);
  if (IsAllocated(&copy)) Y_FreeBitmap(&copy);
  ReleaseDrawCanvas(c);
  last_error_ = status;
  if (status != 1 && method_errors_) RaiseBitmapError("DrawText", status);
  return status;
}

static int TextExtent(TYORLImage *self, const std::string &text, bool width) {
  TCanvas *c = self->GetDrawCanvas(true);
  // With nothing to measure on, the size is 0 and no error is raised, unlike in the drawing
  // methods.
  if (!c) return 0;
  SIZE sz{0, 0};
  // GDI measures with the font selected in the device context, so the text font is put in for the
  // call and the former object restored before the canvas goes back.
  HGDIOBJ old = (SelectObject(c->Handle(), reinterpret_cast<HGDIOBJ>(c->Font()->Handle())));
  GetTextExtentPoint32A(c->Handle(), text.c_str(), static_cast<int>(text.size()), &sz);
  SelectObject(c->Handle(), old);
  self->ReleaseDrawCanvas(c);
  // TextAngle is in tenths of a degree, so 1800 is half a turn. The result is the upright box
  // around the turned text: 100 by 20 at 900 measures 20 wide and 100 high. The shadow is added by
  // its absolute depth, because a negative one widens the box as well.
  const double a = self->TextAngle * M_PI / 1800.0;
  const double w = sz.cx, h = sz.cy;
  if (width) return static_cast<int>(std::nearbyint(std::fabs(std::cos(a) * w) + std::fabs(std::sin(a) * h))) +
                    std::abs(self->ShadowXDepth);
  return static_cast<int>(std::nearbyint(std::fabs(std::sin(a) * w) + std::fabs(std::cos(a) * h))) +
         std::abs(self->ShadowYDepth);
}

int TYORLImage::DrawTextWidth(const std::string &Text) { return TextExtent(this, Text, true); }
int TYORLImage::DrawTextHeight(const std::string &Text) { return TextExtent(this, Text, false); }

// ---- about box ----

namespace {

// "ABOUT_BOX2": the product's name and version line over an OK button
const YxDialogItem kAboutItems[] = {
    {SS_CENTER | WS_VISIBLE, 0, 10, 10, 160, 10, -1, "STATIC", "Yorvex imaging toolkit", nullptr},
    {SS_CENTER | WS_VISIBLE, 0, 10, 24, 160, 10, -1, "STATIC", "Version 12.1", nullptr},
    {BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 65, 42, 50, 14, 1, "BUTTON", "OK", nullptr},
};
// Sizes are dialog units, which scale with the font named here. The 3 is the number of entries in
// kAboutItems and must follow any change there.
const YxDialogTemplate kAboutBox2 = {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
                                     0,
                                     0,
                                     0,
                                     180,
                                     62,
                                     "About",
                                     8,
                                     400,
                                     "MS Sans Serif",
                                     3,
                                     kAboutItems};

INT_PTR AboutProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  // 1 is the id of the OK button in kAboutItems. As the default button it is also pressed by the
  // Enter key.
  if (msg == WM_COMMAND && LOWORD(wp) == 1) {
    EndDialog(dlg, 1);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int TYORLImage::AboutBox() {
  // The window is used as owner if it already exists; the test avoids asking for a handle just to
  // show a box. The call is modal and returns the 1 given to EndDialog after OK.
  HWND owner = HandleAllocated() ? Handle() : nullptr;
  return static_cast<int>(DialogBoxIndirectParamA(nullptr, &kAboutBox2, owner, &AboutProc, 0));
}

}  // namespace yorlvcl
