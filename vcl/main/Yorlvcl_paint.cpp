// The image control's paint road, view state, fit and zoom, display mode,
// frame and the redraw of its transparent neighbours.
#include "Yorlvcl.h"

#include <yx/vcl/forms.h>
#include <yx/yxeffects.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "viewcore.h"

namespace yorlvcl {

using namespace vcl;

#ifndef WM_NCPAINT
#define WM_NCPAINT 0x0085
#endif

namespace {

// Counts the Paint calls in progress over all controls of this module. Paint raises it and its
// Finally lowers it. InvalidateWindowsDC stops redrawing the parent and the siblings at a depth of
// 2, so controls that repaint each other do not go round without end.
int g_paint_depth = 0;
// Null means the library's own effect table. Only the pointer is kept, so a table given to
// SetEffectCalls must live as long as it is in use.
const yxview::EffectCalls *g_efx = nullptr;


// a (left, top, width, height) record as a rectangle moved by d
RECT Box(const RECT &r, int d) { return RECT{r.left + d, r.top + d, r.left + d + r.right, r.top + d + r.bottom}; }

// Rectangles that do not meet give 0,0,0,0, so callers get an empty area and no negative size.
RECT Cut(const RECT &a, const RECT &b) {
  RECT r;
  if (!IntersectRect(&r, &a, &b)) r = RECT{0, 0, 0, 0};
  return r;
}

// System colours of the VCL are resolved to real RGB values here, since GDI brushes and the effect
// calls take no colour indexes.
COLORREF Rgb(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

void Fill(HDC dc, const RECT &r, TColor c) {
  HBRUSH b = CreateSolidBrush(Rgb(c));
  FillRect(dc, &r, b);
  DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

// the busy wait between passes: the tick count only, no messages
void Wait(uint32_t ms) {
  if (ms) Delay(ms, false);
}

}  // namespace

void SetEffectCalls(const yxview::EffectCalls *Calls) { g_efx = Calls; }
const yxview::EffectCalls &EffectTable() { return g_efx ? *g_efx : yxview::LibraryEffectCalls(); }
static const yxview::EffectCalls &Efx() { return EffectTable(); }

// Codes below 1000 are refused before the library is asked, even if its own check would accept
// them.
bool IsValidEffect(int Code) { return Code >= 1000 && yxview::ValidEffectCode(Code); }
bool IsValidGradientStyle(int Style) { return Style >= 1000 && yxview::ValidGradientStyle(Style); }

// Spins until the time has passed and returns the time really taken, which can be more than was
// asked for. The unsigned difference survives the wrap of the tick count: a start of 0xFFFFFFF0
// and a reading of 0x10 give 32 ms. With ProcessMessages set, event handlers can run inside this
// call.
uint32_t Delay(uint32_t Milliseconds, bool ProcessMessages) {
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD passed = GetTickCount() - start;
    if (passed >= Milliseconds) return passed;
    if (ProcessMessages && Application) Application->ProcessMessages();
  }
}

int TYORLImage::PaintDepth() { return g_paint_depth; }

// ---- view geometry ----

int TYORLImage::GetScaleDim(int Size, double Factor) {
  // A positive factor multiplies and a negative one divides by one more than its size: 100 at 0.5
  // gives 50, and 100 at -1 gives 100 / 2 = 50. A factor of zero gives 1, not an empty image.
  if (Factor > 0) return static_cast<int>(std::nearbyint(Size * Factor));
  if (Factor < 0) return static_cast<int>(std::nearbyint(Size / (1 - Factor)));
  return 1;
}

// Recomputes the view size, the image rectangle, the scroll limits and the control's own size, in
// that order, since each step reads the one before. The ycsUpdateView bit turns away calls that
// come back in while sizes are being set.
void TYORLImage::UpdateViewState() {
  if (control_state_ & (ycsDestroying | ycsUpdateView)) return;
  control_state_ |= ycsUpdateView;
  view_h_ = ClientHeight() - 2 * frame_width_;
  view_w_ = ClientWidth() - 2 * frame_width_;
  // During a scroll repaint only the view size is refreshed; fit, limits and position stay as the
  // scroll left them.
  if (!scroll_repaint_) {
    if (auto_set_rects_) CalculateFit();
    // The line counts are the hidden part divided by the step, at least 1. An image 500 high in a
    // view of 300 with a step of 20 gives vline_ 10 and vmax_ 200. An image smaller than the view
    // gives 1 and 0. The steps must not be zero.
    vline_ = std::max(1, (dst_.bottom - view_h_) / vstep_);
    hline_ = std::max(1, (dst_.right - view_w_) / hstep_);
    vmax_ = std::max(0, dst_.bottom - view_h_);
    hmax_ = std::max(0, dst_.right - view_w_);
    const int oldh = hpos_, oldv = vpos_;
    // The old position is pulled into the new limits and the child controls move by the
    // difference: vpos_ 250 with vmax_ 200 becomes 200, and the children get -50.
    vpos_ = std::max(0, std::min(vpos_, vmax_));
    hpos_ = std::max(0, std::min(hpos_, hmax_));
    ScrollChildren(hpos_ - oldh, vpos_ - oldv);
    // Auto size wins over auto scroll. The control becomes the image plus the frame on both sides,
    // so an image 200 high with a frame of 2 gives 204. Height is set first, and the second call
    // reads it back while setting the width.
    if (auto_size_ && image_present_) {
      SetClientSize(ClientWidth(), 2 * frame_width_ + dst_.bottom);
      SetClientSize(2 * frame_width_ + dst_.right, ClientHeight());
    } else if (auto_scroll_) {
      // Scrolling moves the image's origin to the negative position; right and bottom hold width
      // and height, so they need no change.
      dst_.left = -hpos_;
      dst_.top = -vpos_;
    }
    // The clip follows the image only while the control sets the rectangles itself; otherwise the
    // values set from outside stay.
    if (auto_set_rects_) dst_clip_ = dst_;
    if (!auto_floater_ && IsAllocated(&floater_)) CreateFloaterBitmaps();
  }
  // The bit is cleared before the pan window and the magnifier are updated, so a call back from
  // them is not turned away.
  control_state_ &= ~ycsUpdateView;
  UpdatePanWindow();
  MagGlassUpdate();
}

// Derives the scales and the size of dst_ from view_w_ and view_h_, which UpdateViewState must
// have set just before.
void TYORLImage::CalculateFit() {
  int w, h;
  // With use_dpi_ the image is shown in its physical size: 600 pixels at 300 dpi on a screen of 96
  // dpi give a width of 192. Without a screen context 96 is taken, and the lower bound of 1 keeps
  // the divisor from being zero.
  if (use_dpi_) {
    HDC screen = GetDC(nullptr);
    const int px = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96, py = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    w = MulDiv(BITMAPWIDTH(&bitmap_), px, std::max(1, bitmap_.nXResolution));
    h = MulDiv(BITMAPHEIGHT(&bitmap_), py, std::max(1, bitmap_.nYResolution));
  } else {
    w = BITMAPWIDTH(&bitmap_);
    h = BITMAPHEIGHT(&bitmap_);
  }
  // An empty image gets an empty rectangle and scroll ranges of zero. Leaving here also keeps the
  // divisions below from a zero divisor.
  if (w == 0 || h == 0) {
    dst_.right = dst_.bottom = 0;
    if (auto_scroll_ && HandleAllocated()) {
      SetScrollRange(Handle(), SB_HORZ, 0, 0, TRUE);
      SetScrollRange(Handle(), SB_VERT, 0, 0, TRUE);
    }
    return;
  }
  switch (size_mode_) {
    case smStretch:
      scale_y_ = static_cast<double>(view_h_) / h;
      scale_x_ = static_cast<double>(view_w_) / w;
      break;
    // Only the width decides, so a tall image can reach below the view and be scrolled.
    case smFitSides:
      scale_x_ = static_cast<double>(view_w_) / w;
      scale_y_ = scale_x_;
      break;
    // The smaller scale is used for both axes so that the whole image fits. An 800 x 400 image in
    // a 400 x 300 view has scales 0.5 and 0.75; 0.5 is taken and the result is 400 x 200.
    case smFit:
      scale_x_ = static_cast<double>(view_w_) / w;
      scale_y_ = static_cast<double>(view_h_) / h;
      scale_x_ = scale_y_ = std::min(scale_x_, scale_y_);
      break;
    // The other modes keep the scales they have, which is how a zoom set by SetPaintZoomFactor
    // survives a resize.
    default: break;
  }
  dst_.bottom = GetScaleDim(h, scale_y_);
  dst_.right = GetScaleDim(w, scale_x_);
  dst_clip_ = dst_;
}

void TYORLImage::SetPaintSizeMode(TPaintSizeMode Value) {
  size_mode_ = Value;
  if (Value == smNormal) {
    // The children are moved back while hpos_ and vpos_ still hold the distance; clearing them
    // first would leave the children shifted.
    ScrollChildren(-hpos_, -vpos_);
    hpos_ = vpos_ = 0;
    scale_x_ = scale_y_ = 1.0;
    // These sizes last only when auto_set_rects_ is off; otherwise CalculateFit sets them again in
    // the update below.
    dst_.bottom = bitmap_.nHeight;
    dst_.right = bitmap_.nWidth;
  }
  UpdateViewState();
  RepaintIfAuto();
}

void TYORLImage::SetPaintZoomFactor(int Percent) {
  if (Percent < 0) {
    last_error_ = -13;
    throw EYorlImageError::CreateFmt("%s \nPaintZoomFactor: Invalid value passed.", {CtlName()});
  }
  // Outside of loading the mode becomes smZoom before the scales are set. While the form is being
  // read the stored mode stays, and the last call below applies it: smNormal puts the scales back
  // to 1, and the fit modes compute their own if the rectangles are automatic. In smZoom a value
  // of 250 gives 2.5, and 0 gives an image of 1 x 1.
  if (!(ComponentState() & csReading)) SetPaintSizeMode(smZoom);
  scale_x_ = scale_y_ = Percent / 100.0;
  SetPaintSizeMode(size_mode_);
}

// Stretch can have two scales and reports the smaller one: 0.5 and 0.75 read as 50. The other
// modes report the horizontal scale.
int TYORLImage::GetPaintZoomFactor() const {
  last_error_ = 1;
  const double f = size_mode_ == smStretch ? std::min(scale_x_, scale_y_) : scale_x_;
  return static_cast<int>(std::nearbyint(100 * f));
}

// ---- helpers of the paint ----

int TYORLImage::SetDisplayMode() {
  // The first argument picks the bits and the second gives their values. The mode belongs to the
  // library and not to this control, so the paints here save it before this call and put it back
  // afterwards.
  Y_SetDisplayMode(0x20, 0x20);
  Y_SetDisplayMode(0x1, dither_ == pdOrdered ? 0x1 : 0);
  switch (bitonal_) {
    case btsNormal:
      Y_SetDisplayMode(0x40, 0);
      Y_SetDisplayMode(0x10, 0);
      break;
    case btsFavorBlack: Y_SetDisplayMode(0x40, 0x40); break;
    case btsScaleToGray: Y_SetDisplayMode(0x10, 0x10); break;
  }
  switch (palette_type_) {
    case ppAuto: Y_SetDisplayMode(0x180, 0); break;
    case ppFixed: Y_SetDisplayMode(0x180, 0x80); break;
    case ppAutoNetscape: Y_SetDisplayMode(0x100, 0x100); break;
    case ppFixedNetscape:
      Y_SetDisplayMode(0x80, 0x80);
      Y_SetDisplayMode(0x100, 0x100);
      break;
  }
  // Indexed directly by scaling_, which must stay within 0 to 2; a new scaling value needs an
  // entry here.
  static const uint32_t kScaling[] = {0, 0x200, 0x400};
  Y_SetDisplayMode(0x600, kScaling[scaling_]);
  return 1;
}

int TYORLImage::Draw3dFrame(RECT Rect) {
  // Without a window or a context nothing is drawn and 0 comes back; otherwise the result is that
  // of the effect call.
  if (!HandleAllocated()) return 0;
  HDC dc = GetDC(Handle());
  if (!dc) return 0;
  const uint32_t flags = (frame_inner_style_ == fisRaised ? 0x01u : 0u) | (frame_outer_style_ == fosRaised ? 0x10u : 0u);
  const int s = Efx().drawFrame(dc, &Rect, flags, frame_thickness_, Rgb(frame_color_), frame_inner_,
                                Rgb(frame_inner_shadow_), Rgb(frame_inner_hilite_), frame_outer_,
                                Rgb(frame_outer_shadow_), Rgb(frame_outer_hilite_));
  ReleaseDC(Handle(), dc);
  return s;
}

int TYORLImage::DeviceBitsPerPixel(HDC DC) {
  // A metafile has no pixels of its own, so full colour is assumed. For other devices depth is
  // bits times planes: 1 bit in 4 planes gives 4.
  if (GetDeviceCaps(DC, TECHNOLOGY) == DT_METAFILE) return 24;
  return GetDeviceCaps(DC, BITSPIXEL) * GetDeviceCaps(DC, PLANES);
}

// Fills the area inside the frame with the background colour, leaving out exclude when it is
// given. The opaque style is set even when there turns out to be nothing to fill.
void TYORLImage::FillInner(HDC dc, const RECT &inner, const RECT *exclude) {
  style_ |= csOpaque;
  // a paint of a part of the image has nothing of the background to fill
  RECT box;
  if (exclude && GetClipBox(dc, &box) != NULLREGION && box.left >= exclude->left && box.top >= exclude->top &&
      box.right <= exclude->right && box.bottom <= exclude->bottom)
    return;
  // The excluded area is cut from the clip region only between save and restore; left in place it
  // would keep the image itself from being painted through the same context.
  const int saved = SaveDC(dc);
  if (exclude) ExcludeClipRect(dc, exclude->left, exclude->top, exclude->right, exclude->bottom);
  yorlvcl::Fill(dc, inner, back_color_);
  RestoreDC(dc, saved);
}

// ---- the paint road ----

void TYORLImage::Paint() {
  // The painting_ test turns away a paint that starts inside this one, for example when an event
  // handler forces a redraw. Without a window handle there is nothing to paint on.
  if (!Visible() || painting_ || !HandleAllocated()) return;
  ApplyPendingWindowLevel();
  // while a playback runs the control's bitmap is its target, no item
  if (image_present_ && list_ && !target_) Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
  SetStatusCallBack();
  painting_ = true;
  ++g_paint_depth;
  HWND wnd = Handle();
  HDC dc = nullptr;
  // Undoes the set-up on every way out, early returns and exceptions from handlers included. It
  // holds dc by reference because the context is fetched only later and can still be null. Depth
  // and painting_ are reset before AfterPaint, which still gets a live context.
  struct Finally {
    TYORLImage *self;
    HWND wnd;
    HDC &dc;
    ~Finally() {
      --g_paint_depth;
      self->painting_ = false;
      self->AfterPaint(dc);
      if (dc) ReleaseDC(wnd, dc);
      self->ResetStatusCallBack();
    }
  } finally{this, wnd, dc};

  RECT client;
  GetClientRect(wnd, &client);
  RECT update = client;
  // The canvas clip box is the part that needs painting; without a canvas handle the whole client
  // area is taken. The context fetched next does not carry that limit by itself, so it is clipped
  // to the same box.
  if (HDC canvas = Canvas()->Handle()) GetClipBox(canvas, &update);
  dc = GetDC(wnd);
  if (!dc) return;
  HRGN clip = CreateRectRgnIndirect(&update);
  SelectClipRgn(dc, clip);
  // SelectClipRgn works with a copy, so the region can be deleted at once.
  DeleteObject(reinterpret_cast<HGDIOBJ>(clip));

  // Collects which transparent windows lie over the area. They are redrawn only after the image is
  // down, by the calls at the end or at the early return.
  uint32_t flags = 0;
  if ((ControlCount() > 0 && transparent_) || HasTransparentChildOnTop(update)) flags |= ifChild;
  if (HasTransparentWindowOnTop(update)) flags |= ifAbove;

  UpdateYORLState();

  if (auto_scroll_ && !auto_size_) {
    SetScrollRange(wnd, SB_HORZ, 0, hmax_, FALSE);
    SetScrollPos(wnd, SB_HORZ, hpos_, TRUE);
    SetScrollRange(wnd, SB_VERT, 0, vmax_, FALSE);
    SetScrollPos(wnd, SB_VERT, vpos_, TRUE);
    ShowScrollBar(wnd, SB_HORZ, hmax_ != 0);
    ShowScrollBar(wnd, SB_VERT, vmax_ != 0);
    // Set again from the scroll position, since the paint rectangles below are built from dst_.
    dst_.left = -hpos_;
    dst_.top = -vpos_;
  }

  RECT inner = client;
  if (frame_width_ != 0) {
    Draw3dFrame(client);
    InflateRect(&inner, -frame_width_, -frame_width_);
    update = Cut(update, inner);
    // A frame can use up the whole control: 10 pixels wide with a frame of 5 leaves left and right
    // both at 5. No image is painted then, but the transparent neighbours and OnPaint still get
    // their turn.
    if (inner.right <= inner.left || inner.bottom <= inner.top) {
      if (flags) InvalidateWindowsDC(flags, &update, dc);
      if (!Designing()) OnPaint(this);
      return;
    }
  }

  // What lies behind a transparent control is redrawn at once, before the image, so that the image
  // lands on top of it.
  if (transparent_) InvalidateWindowsDC(ifBelow | ifParent | ifValidate, &update, dc);

  const int fw = frame_width_;
  const RECT plain_clip = Box(dst_clip_, fw);
  painted_dst_ = Box(dst_, fw);
  // The clip is widened by the scroll offset and then cut to the area inside the frame. With left
  // -50, width 300, hpos_ 50 and a frame of 2 it runs from -48 to 302 before the cut. It can reach
  // past the image but not onto the frame.
  RECT paint_clip = Cut(RECT{dst_clip_.left + fw, dst_clip_.top + fw, dst_clip_.left + fw + dst_clip_.right + hpos_,
                             dst_clip_.top + fw + dst_clip_.bottom + vpos_},
                        inner);
  RECT src = Box(src_, 0), src_clip = Box(src_clip_, 0);
  if (image_present_) {
    Y_RectToBitmap(&bitmap_, 0, &src);
    Y_RectToBitmap(&bitmap_, 0, &src_clip);
  }
  const RECT effect_rect = Cut(painted_dst_, inner);
  if (!transparent_ && !back_erase_ && image_present_) FillInner(dc, inner, &plain_clip);

  const bool notify = !Designing();
  if (transition_style_ != etsNone) {
    if (back_erase_ && (!scroll_repaint_ || rgn_only_ || use_transparent_color_)) EraseBackGround();
    const bool gradient = transition_style_ == etsGradient;
    const uint32_t kind = gradient ? gradient_style_ : yxview::TransitionType(2, 0, pattern_style_);
    const COLORREF c1 = Rgb(gradient ? gradient_start_ : pattern_back_);
    const COLORREF c2 = Rgb(gradient ? gradient_end_ : pattern_fore_);
    // The passes are counted in the member paint_pass_. Handlers are told 0 before the first pass
    // and then the number of each finished one, so three passes give 0, 1, 2, 3. The last argument
    // is 0 for the transition and 1 for the image.
    paint_pass_ = 1;
    if (notify) OnPaintNotify(this, 0, 0);
    while (paint_pass_ <= max_passes_) {
      Efx().paintTransition(dc, kind, c1, c2, gradient_steps_, &effect_rect, static_cast<uint32_t>(transition_effect_),
                            grain_, effect_delay_, static_cast<int>(paint_pass_), max_passes_, use_transparent_color_,
                            Rgb(transparent_color_), wand_size_, Rgb(wand_color_), rop_);
      ++paint_pass_;
      Wait(notify_delay_);
      if (notify) OnPaintNotify(this, paint_pass_ - 1, 0);
    }
  } else if (back_erase_ || (!transparent_ && !image_present_)) {
    EraseBackGround();
  }

  // The library reports success as 1; other values are failures.
  int status = 1;
  if (image_present_) {
    Y_SetPaintContrast(&bitmap_, contrast_);
    Y_SetPaintIntensity(&bitmap_, intensity_);
    Y_SetPaintGamma(&bitmap_, static_cast<int>(gamma_));
    // With back_erase_ the whole inner area is filled; otherwise only the part around the image,
    // so the image's own place is not blanked before it is painted. A transparent control fills
    // nothing, as that would cover what was redrawn behind it.
    if (!transparent_) {
      if (back_erase_) FillInner(dc, inner, nullptr);
      else if (!scroll_repaint_) FillInner(dc, inner, &plain_clip);
    }
    const uint32_t saved_mode = Y_GetDisplayMode();
    SetDisplayMode();
    HPALETTE pal = Y_CreatePaintPalette(dc, &bitmap_);
    HPALETTE old_pal = nullptr;
    if (pal) {
      old_pal = SelectPalette(dc, pal, TRUE);
      RealizePalette(dc);
    }
    // A frame of an animation is painted in one go without notifications. When the bitmap has a
    // transparent colour of its own, that one is used and not the control's.
    if (animating_) {
      if (bmp_transparency_)
        status = Efx().paintBitmap(dc, &bitmap_, &src, &src_clip, &painted_dst_, &paint_clip, 1000, 1, 0, 1, 1, TRUE,
                                   bitmap_.crTransparency, 0, 0, rop_);
      else
        status = Y_PaintDC(dc, &bitmap_, &src, &src_clip, &painted_dst_, &paint_clip, rop_);
    } else if (rgn_only_) {
      Y_PaintRgnDC(dc, &bitmap_, &src, &src_clip, &painted_dst_, &paint_clip, rop_);
    } else if (paint_effect_ == 1000 && !use_transparent_color_) {
      // no effect: the one pass is the plain paint, and only the area to
      // update is scaled (the context is clipped to it anyway)
      paint_pass_ = 1;
      if (notify) OnPaintNotify(this, 0, 1);
      const RECT area = Cut(paint_clip, update);
      status = Y_PaintDC(dc, &bitmap_, &src, &src_clip, &painted_dst_, &area, rop_);
      ++paint_pass_;
      Wait(notify_delay_);
      if (notify) OnPaintNotify(this, 1, 1);
    } else {
      // Code 1000 comes here only for the transparent colour and needs a single pass, whatever
      // max_passes_ says.
      const uint32_t passes = paint_effect_ == 1000 ? 1 : max_passes_;
      paint_pass_ = 1;
      if (notify) OnPaintNotify(this, 0, 1);
      for (uint32_t i = 0; i < passes; ++i) {
        const int s = Efx().paintBitmap(dc, &bitmap_, &src, &src_clip, &painted_dst_, &paint_clip,
                                        static_cast<uint32_t>(paint_effect_), grain_, effect_delay_,
                                        static_cast<int>(paint_pass_), passes, use_transparent_color_,
                                        Rgb(transparent_color_), wand_size_, Rgb(wand_color_), rop_);
        // A failed pass does not stop the following ones; the status of the last failure is kept
        // for the debug output.
        if (s != 1) status = s;
        ++paint_pass_;
        Wait(notify_delay_);
        if (notify) OnPaintNotify(this, paint_pass_ - 1, 1);
      }
    }
    Y_SetDisplayMode(0xFFFFFFFFu, saved_mode);
    if (pal) {
      // The old palette goes back first, because GDI must not be asked to delete one that is still
      // selected.
      SelectPalette(dc, old_pal, TRUE);
      DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    }
  }
  // A failed paint raises nothing, since an exception on each repaint would make the form
  // unusable; it only goes to the debugger.
  if (status != 1) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: paint status %d", TComponent::Name().c_str(), status);
    OutputDebugStringA(text);
  }
  if (RgnMarkingMode == mmNone && rubber_visible_) DrawRubberband();
  if (notify) OnPaint(this);
  // The 1 stands for the whole non-client area, so borders and scroll bars are drawn anew.
  DefWindowProcA(wnd, WM_NCPAINT, 1, 0);
  // The image has just covered the transparent windows above it, so they are redrawn over it now.
  // The floater follows while the context is still held.
  if (flags) InvalidateWindowsDC(flags, &update, dc);
  ShowFloater(dc);
}

// ---- transparency ----

void TYORLImage::SetTransparent(bool Value) {
  if (Value == transparent_) return;
  // Auto scroll is switched off before the flag changes, so the two are not left on together.
  if (Value) SetAutoScroll(false);
  transparent_ = Value;
  RecreateWnd();
}

int TYORLImage::EraseBackGround() {
  // A transparent control must keep what lies behind it, so the call succeeds without painting.
  if (transparent_ || !HandleAllocated()) return 1;
  RECT r;
  GetCtrlClientRect(r);
  HDC dc = GetDC(Handle());
  if (dc) {
    yorlvcl::Fill(dc, r, back_color_);
    ReleaseDC(Handle(), dc);
  }
  style_ |= csOpaque;
  return 1;
}

bool TYORLImage::IsTransparentWindow(HWND Window) {
  return (GetWindowLongPtrA(Window, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0;
}

bool TYORLImage::ClientRectToScreen(HWND Window, RECT &Rect) {
  // Turns the two corners one by one: with the client origin at 100,50 the rectangle 0,0,20,10
  // becomes 100,50,120,60.
  POINT a{Rect.left, Rect.top}, b{Rect.right, Rect.bottom};
  const bool ok = ::ClientToScreen(Window, &a) && ::ClientToScreen(Window, &b);
  Rect = RECT{a.x, a.y, b.x, b.y};
  return ok;
}

bool TYORLImage::ScreenRectToClient(HWND Window, RECT &Rect) {
  POINT a{Rect.left, Rect.top}, b{Rect.right, Rect.bottom};
  const bool ok = ::ScreenToClient(Window, &a) && ::ScreenToClient(Window, &b);
  Rect = RECT{a.x, a.y, b.x, b.y};
  return ok;
}

// Looks the control up by name among the parent's controls, and the first match wins. No match
// gives ControlCount, so callers must compare the result with the count before using it as an
// index.
int TYORLImage::FindControlIndex() {
  TWinControl *p = Parent();
  if (!p) return 0;
  for (int i = 0; i < p->ControlCount(); ++i)
    if (p->Controls(i)->Name() == TComponent::Name()) return i;
  return p->ControlCount();
}

bool TYORLImage::HasTransparentChildOnTop(const RECT &Rect) {
  if (!HandleAllocated()) return false;
  // Windows are compared in screen coordinates, the one system that this control and its children
  // share.
  RECT screen = Rect;
  ClientRectToScreen(Handle(), screen);
  for (int i = 0; i < ControlCount(); ++i) {
    auto *img = dynamic_cast<TYORLImage *>(Controls(i));
    if (!img || !img->transparent_ || !img->HandleAllocated()) continue;
    RECT w, meet;
    GetWindowRect(img->Handle(), &w);
    if (IntersectRect(&meet, &w, &screen)) return true;
  }
  return false;
}

bool TYORLImage::HasTransparentWindowOnTop(const RECT &Rect) {
  TWinControl *p = Parent();
  if (!p || p->ControlCount() <= 1 || !HandleAllocated()) return false;
  const int i = FindControlIndex();
  if (i >= p->ControlCount() || !dynamic_cast<TYORLImage *>(p->Controls(i))) return false;
  RECT screen = Rect;
  ClientRectToScreen(Handle(), screen);
  // Goes up the z-order, starting with this window itself, so a transparent control counts as one
  // of the windows on top.
  for (HWND w = Handle(); w; w = GetWindow(w, GW_HWNDPREV)) {
    if (!IsTransparentWindow(w)) continue;
    RECT r, meet;
    GetWindowRect(w, &r);
    if (IntersectRect(&meet, &r, &screen)) return true;
  }
  return false;
}

// Redraws the groups of windows named in Flags where they meet Rect, given in client coordinates;
// null stands for the whole window. RDW_UPDATENOW makes them paint before the call returns, which
// Paint relies on for its layers.
int TYORLImage::InvalidateWindowsDC(uint32_t Flags, const RECT *Rect, HDC) {
  if (!HandleAllocated()) return 1;
  HWND self = Handle();
  // the area on the screen
  RECT screen;
  if (Rect) {
    screen = *Rect;
    ClientRectToScreen(self, screen);
  } else {
    GetWindowRect(self, &screen);
  }
  TWinControl *p = Parent();
  HWND parent = p && p->HandleAllocated() ? p->Handle() : nullptr;
  const uint32_t kSiblings = RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME;
  // Limits the redraw to the part of the window that meets the area, turned into that window's own
  // client coordinates.
  auto redraw_part = [&](HWND w) {
    RECT r, meet;
    GetWindowRect(w, &r);
    if (!IntersectRect(&meet, &r, &screen)) return;
    ScreenRectToClient(w, meet);
    RedrawWindow(w, &meet, nullptr, kSiblings);
  };
  if ((Flags & ifParent) && g_paint_depth < 2 && parent) {
    RECT r = screen;
    ScreenRectToClient(parent, r);
    // Children are left out here, since the parent would otherwise repaint its controls too, this
    // one among them.
    RedrawWindow(parent, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  }
  if ((Flags & ifBelow) && g_paint_depth < 2 && p && p->ControlCount() > 1) {
    // Starts at the bottom of the z-order and stops at this window, so lower siblings are painted
    // before those that cover them.
    for (HWND w = GetWindow(self, GW_HWNDLAST); w && w != self; w = GetWindow(w, GW_HWNDPREV)) redraw_part(w);
  }
  // Children are not held back by the paint depth, unlike the parent and the siblings. They too
  // are drawn from the lowest up.
  if ((Flags & ifChild) && ControlCount() > 0) {
    for (HWND w = GetWindow(self, GW_CHILD) ? GetWindow(GetWindow(self, GW_CHILD), GW_HWNDLAST) : nullptr; w;
         w = GetWindow(w, GW_HWNDPREV))
      redraw_part(w);
  }
  if ((Flags & ifAbove) && g_paint_depth < 2 && p && p->ControlCount() > 1) {
    // Goes from the next higher sibling up to the top, only when this control is found among its
    // parent's image controls.
    const int i = FindControlIndex();
    if (i < p->ControlCount() && dynamic_cast<TYORLImage *>(p->Controls(i)))
      for (HWND w = GetWindow(self, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) redraw_part(w);
  }
  return 1;
}

}  // namespace yorlvcl

namespace yorlvcl {

// ---- rows painted as a load delivers them, and the frames of a playback ----

int TYORLImage::PaintRows(struct_YORL_Bitmap *ABitmap, void *Rows, int Row, int Lines) {
  // Paints a band of rows from the caller's buffer before the whole image is there. Without a
  // window the answer is success, so the load can go on unseen.
  if (!HandleAllocated()) return 1;
  const int fw = frame_width_;
  RECT client;
  GetClientRect(Handle(), &client);
  InflateRect(&client, -fw, -fw);
  RECT src = Box(src_, 0), src_clip = Box(src_clip_, 0);
  Y_RectToBitmap(ABitmap, 0, &src);
  Y_RectToBitmap(ABitmap, 0, &src_clip);
  const RECT dst = Box(dst_, fw);
  const RECT dst_clip = Cut(Box(dst_clip_, 0), client);
  const uint32_t saved_mode = Y_GetDisplayMode();
  SetDisplayMode();
  HDC dc = GetDC(Handle());
  int status = 1;
  if (dc) {
    HPALETTE pal = Y_CreatePaintPalette(dc, ABitmap);
    HPALETTE old_pal = nullptr;
    if (pal) {
      old_pal = SelectPalette(dc, pal, TRUE);
      RealizePalette(dc);
    }
    Y_SetPaintContrast(ABitmap, contrast_);
    Y_SetPaintIntensity(ABitmap, intensity_);
    Y_SetPaintGamma(ABitmap, static_cast<int>(gamma_));
    // The rows are copied plainly, whatever raster operation rop_ holds for normal paints.
    status = Y_PaintDCBuffer(dc, ABitmap, &src, &src_clip, &dst, &dst_clip, SRCCOPY, Rows, Row, Lines);
    if (pal) {
      SelectPalette(dc, old_pal, TRUE);
      DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    }
    ReleaseDC(Handle(), dc);
  }
  Y_SetDisplayMode(0xFFFFFFFFu, saved_mode);
  return status;
}

// Puts a playback frame straight into the window, with no background fill, effect passes or
// notifications. The geometry is used as it stands, so UpdateViewState must have run for the
// current size.
void TYORLImage::PaintTargetBitmap() {
  if (!HandleAllocated() || !IsAllocated(&bitmap_)) return;
  painting_ = true;
  // Clears painting_ on every way out, also when no context is had. While it is set, Paint turns
  // calls away.
  struct Done {
    bool &p;
    ~Done() { p = false; }
  } done{painting_};
  const int fw = frame_width_;
  RECT client;
  GetClientRect(Handle(), &client);
  InflateRect(&client, -fw, -fw);
  HDC dc = GetDC(Handle());
  if (!dc) return;
  RECT src = Box(src_, 0), src_clip = Box(src_clip_, 0);
  Y_RectToBitmap(&bitmap_, 0, &src);
  Y_RectToBitmap(&bitmap_, 0, &src_clip);
  const RECT dst = Box(dst_, fw);
  const RECT dst_clip = Cut(Box(dst_clip_, fw), client);
  const uint32_t saved_mode = Y_GetDisplayMode();
  SetDisplayMode();
  HPALETTE pal = Y_CreatePaintPalette(dc, &bitmap_);
  HPALETTE old_pal = nullptr;
  if (pal) {
    old_pal = SelectPalette(dc, pal, TRUE);
    RealizePalette(dc);
  }
  Y_SetPaintContrast(&bitmap_, contrast_);
  Y_SetPaintIntensity(&bitmap_, intensity_);
  Y_SetPaintGamma(&bitmap_, static_cast<int>(gamma_));
  if (bmp_transparency_)
    Efx().paintBitmap(dc, &bitmap_, &src, &src_clip, &dst, &dst_clip, 1000, 1, 0, 1, 1, TRUE, bitmap_.crTransparency, 0,
                      0, rop_);
  else
    Y_PaintDC(dc, &bitmap_, &src, &src_clip, &dst, &dst_clip, rop_);
  Y_SetDisplayMode(0xFFFFFFFFu, saved_mode);
  if (pal) {
    SelectPalette(dc, old_pal, TRUE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
  }
  ReleaseDC(Handle(), dc);
  // The pan window follows after the context is released and the display mode is back.
  ThroughUpdatingPanWindow();
}

}  // namespace yorlvcl
