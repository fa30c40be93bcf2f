// The image control's view rectangles, scrolling, children that move with
// the image, zoom to a rectangle and client-to-bitmap conversion.
#include "Yorlvcl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace yorlvcl {

using namespace vcl;

namespace {

// Win32's ScrollWindow: the pixels move and only the uncovered band is to
// be painted (the platform's ScrollWindow repaints the whole rectangle).
void MoveWindowPixels(HWND w, int dx, int dy, const RECT *scroll, const RECT *clip) {
  // Child windows are not carried along, as SW_SCROLLCHILDREN is not among the flags;
  // ScrollChildren moves the controls itself through SetBounds.
  ScrollWindowEx(w, dx, dy, scroll, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
}

// Clamps a wanted delta to what the position can move.
int Clamp(int delta, int pos, int max) { return std::max(-pos, std::min(delta, max - pos)); }

// a * b / c in 64 bits, as MulDiv rounds; false when c is 0 or the result
// does not fit 32 bits
bool CheckedMulDiv(int64_t a, int64_t b, int64_t c, int *out) {
  if (c == 0) return false;
  // The quotient is tried in double first, since MulDiv reports an overflow as -1, which could not
  // be told from a true -1. With a = 2000, b = 3000000 and c = 2 it is 3e9, past INT32_MAX, so the
  // call returns false and leaves *out untouched.
  const double q = static_cast<double>(a) * static_cast<double>(b) / static_cast<double>(c);
  if (!(q >= INT32_MIN && q <= INT32_MAX)) return false;
  *out = MulDiv(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
  return true;
}

}  // namespace

// ---- view rectangles ----

void TYORLImage::SetDstLeft(int Value) {
  last_error_ = 1;
  // While auto scroll is on, the image's place follows from the scroll position, so a new left
  // edge becomes a scroll by the difference and is held to the scroll range. Going from -30 to -50
  // gives a delta of 20. A positive value has no scroll position to match and is ignored.
  if (!auto_scroll_) {
    dst_.left = Value;
    UpdateViewState();
    RepaintIfAuto();
  } else if (Value <= 0) {
    SetUserHScroll(dst_.left - Value);
  }
}

void TYORLImage::SetDstTop(int Value) {
  last_error_ = 1;
  if (!auto_scroll_) {
    dst_.top = Value;
    UpdateViewState();
    RepaintIfAuto();
  } else if (Value <= 0) {
    SetUserVScroll(dst_.top - Value);
  }
}

// dst_ is kept as left, top, width and height, so its right field is a width and not an edge. The
// horizontal scale follows from it: 400 over an 800 pixel bitmap gives 0.5, and a bitmap without
// width gives 1.0 instead of a division by zero.
void TYORLImage::SetDstWidth(int Value) {
  last_error_ = 1;
  if (Value < 0) Value = 0;
  dst_.right = Value;
  scale_x_ = bitmap_.nWidth ? static_cast<double>(Value) / bitmap_.nWidth : 1.0;
  UpdateViewState();
  RepaintIfAuto();
}

// a negative height is kept as it is, unlike the width
void TYORLImage::SetDstHeight(int Value) {
  last_error_ = 1;
  dst_.bottom = Value;
  scale_y_ = bitmap_.nHeight ? static_cast<double>(Value) / bitmap_.nHeight : 1.0;
  UpdateViewState();
  RepaintIfAuto();
}

void TYORLImage::SetDstClipLeft(int Value) {
  dst_clip_.left = Value;
  RepaintIfAuto();
}
void TYORLImage::SetDstClipTop(int Value) {
  dst_clip_.top = Value;
  RepaintIfAuto();
}
void TYORLImage::SetDstClipWidth(int Value) {
  dst_clip_.right = Value;
  RepaintIfAuto();
}
void TYORLImage::SetDstClipHeight(int Value) {
  dst_clip_.bottom = Value;
  RepaintIfAuto();
}

// The position is set before the size, so under auto scroll Left and Top are clamped to the scroll
// ranges that held before the new width and height.
int TYORLImage::SetDstRect(int Left, int Top, int Width, int Height) {
  SetDstLeft(Left);
  SetDstTop(Top);
  SetDstWidth(Width);
  SetDstHeight(Height);
  last_error_ = 1;
  RepaintIfAuto();
  return 1;
}

int TYORLImage::SetDstClipRect(int Left, int Top, int Width, int Height) {
  SetDstClipLeft(Left);
  SetDstClipTop(Top);
  SetDstClipWidth(Width);
  SetDstClipHeight(Height);
  last_error_ = 1;
  RepaintIfAuto();
  return 1;
}

// Width and Height go into the right and bottom fields unchanged, the layout XClientToBitmap
// counts on when it multiplies by src_.right.
int TYORLImage::SetSrcRect(int Left, int Top, int Width, int Height) {
  src_ = RECT{Left, Top, Width, Height};
  last_error_ = 1;
  RepaintIfAuto();
  return 1;
}

int TYORLImage::SetSrcClipRect(int Left, int Top, int Width, int Height) {
  src_clip_ = RECT{Left, Top, Width, Height};
  last_error_ = 1;
  RepaintIfAuto();
  return 1;
}

// ---- scroll settings ----

void TYORLImage::SetAutoScroll(bool Value) {
  auto_scroll_ = Value;
  if (image_present_) {
    scroll_repaint_ = true;
    const bool wnd = HandleAllocated();
    if (Value) {
      // A position beyond the present range is pulled back, and the image edge with it: vpos_ 500
      // with vmax_ 300 ends as 300 and a top of -300.
      if (vpos_ > vmax_) {
        vpos_ = vmax_;
        dst_.top = -vmax_;
      }
      if (hpos_ > hmax_) {
        hpos_ = hmax_;
        dst_.left = -hmax_;
      }
      dst_clip_ = dst_;
      if (wnd) {
        SetScrollRange(Handle(), SB_HORZ, 0, hmax_, TRUE);
        SetScrollPos(Handle(), SB_HORZ, hpos_, TRUE);
        SetScrollRange(Handle(), SB_VERT, 0, vmax_, TRUE);
        SetScrollPos(Handle(), SB_VERT, vpos_, TRUE);
      }
    } else if (wnd) {
      // An empty range of 0 to 0 makes Windows hide a standard scroll bar.
      SetScrollRange(Handle(), SB_HORZ, 0, 0, TRUE);
      SetScrollRange(Handle(), SB_VERT, 0, 0, TRUE);
    }
    scroll_repaint_ = false;
  }
  UpdateViewState();
  last_error_ = 1;
}

void TYORLImage::SetHStep(int Value) {
  last_error_ = 1;
  // The step is tested before anything moves, so after the exception the old step and position
  // still hold.
  if (Value <= 0) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nHScrollStep: Scroll step out of range.", {CtlName()});
  }
  // Negative deltas push the children back to their unscrolled places; a child at 20 with hpos_
  // 100 returns to 120. This must come before the positions are zeroed, as they are the only
  // record of how far the children were moved.
  ScrollChildren(-hpos_, -vpos_);
  hpos_ = vpos_ = 0;
  hstep_ = Value;
  SetPaintSizeMode(size_mode_);
}

void TYORLImage::SetVStep(int Value) {
  if (Value <= 0) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nVScrollStep: Scroll step out of range.", {CtlName()});
  }
  ScrollChildren(-hpos_, -vpos_);
  hpos_ = vpos_ = 0;
  vstep_ = Value;
  SetPaintSizeMode(size_mode_);
  last_error_ = 1;
}

// ---- scrolling ----

void TYORLImage::SetUserHScroll(int Delta) {
  scroll_repaint_ = true;
  if (auto_scroll_) {
    Delta = Clamp(Delta, hpos_, hmax_);
    if (Delta != 0) {
      // OnBeforeScroll is raised only when the clamped delta really moves something, while
      // OnScroll below also follows a scroll that was clamped to nothing.
      if (!Designing()) OnBeforeScroll(this);
      ScrollImage(Delta, 0);
    }
  } else {
    // Without auto scroll there is no limit and no event. The delta is negated for the window
    // because a position moving right shifts the pixels left.
    hpos_ += Delta;
    dst_.left -= Delta;
    if (HandleAllocated()) MoveWindowPixels(Handle(), -Delta, 0, nullptr, nullptr);
  }
  scroll_repaint_ = false;
  if (auto_scroll_ && !Designing()) OnScroll(this);
  UpdatePanWindow();
  MagGlassUpdate();
}

void TYORLImage::SetUserVScroll(int Delta) {
  scroll_repaint_ = true;
  if (auto_scroll_) {
    Delta = Clamp(Delta, vpos_, vmax_);
    if (Delta != 0) {
      if (!Designing()) OnBeforeScroll(this);
      ScrollImage(0, Delta);
    }
  } else {
    vpos_ += Delta;
    dst_.top -= Delta;
    if (HandleAllocated()) MoveWindowPixels(Handle(), 0, -Delta, nullptr, nullptr);
  }
  scroll_repaint_ = false;
  if (auto_scroll_ && !Designing()) OnScroll(this);
  UpdatePanWindow();
  MagGlassUpdate();
}

void TYORLImage::WMHScroll(TMessage &m) { WMScroll(false, m); }
void TYORLImage::WMVScroll(TMessage &m) { WMScroll(true, m); }

void TYORLImage::WMScroll(bool vertical, TMessage &m) {
  m.Result = 0;
  // Scroll messages that arrive in the middle of a paint are dropped, so the position cannot
  // change under the painting code.
  if (painting_) return;
  scroll_repaint_ = true;
  const int line = vertical ? vline_ : hline_, pos = vertical ? vpos_ : hpos_, max = vertical ? vmax_ : hmax_;
  const int view = vertical ? view_h_ : view_w_;
  int delta = 0;
  switch (LOWORD(m.WParam)) {
    case SB_LINEUP: delta = -line; break;
    case SB_LINEDOWN: delta = line; break;
    case SB_PAGEUP: delta = -std::max(line, view - line); break;
    case SB_PAGEDOWN: delta = std::max(line, view - line); break;
    case SB_THUMBPOSITION:
    // The message carries an absolute thumb position, so the present one is taken off: thumb 120
    // at position 100 gives 20.
    case SB_THUMBTRACK: delta = static_cast<int>(HIWORD(m.WParam)) - pos; break;
    case SB_TOP: delta = -pos; break;
    case SB_BOTTOM: delta = max - pos; break;
    // SB_ENDSCROLL lands here with a delta of 0; the image stays, yet OnScroll, the pan window and
    // the magnifier are still served below.
    default: break;
  }
  delta = Clamp(delta, pos, max);
  if (delta != 0 && auto_scroll_ && !Designing()) OnBeforeScroll(this);
  if (auto_scroll_) {
    if (vertical) ScrollImage(0, delta);
    else ScrollImage(delta, 0);
  }
  scroll_repaint_ = false;
  if (auto_scroll_ && !Designing()) OnScroll(this);
  UpdatePanWindow();
  MagGlassUpdate();
}

void TYORLImage::ScrollImage(int DX, int DY) {
  if (DX == 0 && DY == 0) return;
  // Clamped once more because some callers pass raw deltas, such as UpdateStatusPanWindow, which
  // limits only the upper end.
  DX = Clamp(DX, hpos_, hmax_);
  DY = Clamp(DY, vpos_, vmax_);
  hpos_ += DX;
  vpos_ += DY;
  if (DX != 0) {
    // When dst_.left equals -hpos_, the clamp keeps DX from falling below it and the else branch
    // runs: -40 with DX 25 becomes -65. The first branch is for an image that starts further
    // right, for example one with a margin; it is snapped to 0.
    if (dst_.left > DX) {
      dst_.left = 0;
      hpos_ = 0;
    } else {
      dst_.left -= DX;
    }
    dst_clip_.left = dst_.left;
  }
  if (DY != 0) {
    if (dst_.top > DY) {
      dst_.top = 0;
      vpos_ = 0;
    } else {
      dst_.top -= DY;
    }
    dst_clip_.top = dst_.top;
  }
  // Without a window only the position and the rectangles are brought up to date.
  if (!HandleAllocated()) return;
  HWND w = Handle();
  RECT client;
  GetClientRect(w, &client);
  InflateRect(&client, -frame_width_, -frame_width_);
  // the painted image area, cut to the view
  const RECT area{dst_.left + frame_width_, dst_.top + frame_width_, dst_.left + frame_width_ + dst_.right,
                  dst_.top + frame_width_ + dst_.bottom};
  RECT cut;
  if (!IntersectRect(&cut, &area, &client)) cut = RECT{0, 0, 0, 0};
  // a shown placed floater stays where it is: off for the move, on again over the new view
  const bool floater_shown = IsAllocated(&floater_) && floater_visible_;
  if (floater_shown) SetFloaterVisible(false);
  // The same rectangle serves as scroll area and clip, so moved pixels cannot spill onto the
  // frame.
  MoveWindowPixels(w, -DX, -DY, &cut, &cut);
  SetScrollPos(w, SB_HORZ, hpos_, TRUE);
  SetScrollPos(w, SB_VERT, vpos_, TRUE);
  ScrollChildren(DX, DY);
  // The uncovered band is painted now, before a hidden floater is switched on again over it.
  UpdateWindow(w);
  if (floater_shown) SetFloaterVisible(true);
  else if (IsAllocated(&floater_)) CreateFloaterBitmaps();
}

void TYORLImage::ScrollChildren(int DX, int DY) {
  if ((control_state_ & ycsDestroying) || ControlCount() == 0 || (DX == 0 && DY == 0)) return;
  const bool wnd = HandleAllocated();
  HWND w = wnd ? Handle() : nullptr;
  // what was still to be painted stays so; the moves paint only inside the view
  HRGN before = wnd ? CreateRectRgn(0, 0, 0, 0) : nullptr;
  // GetUpdateRgn fills an existing region, hence the empty ones created first. The pending region
  // has to be read before SetBounds adds its own areas to it.
  if (before) GetUpdateRgn(w, before, FALSE);
  for (int i = 0; i < ControlCount(); ++i) {
    TControl *c = Controls(i);
    c->SetBounds(c->Left() - DX, c->Top() - DY, c->Width(), c->Height());
  }
  if (before) {
    RECT client;
    GetClientRect(w, &client);
    InflateRect(&client, -frame_width_, -frame_width_);
    HRGN moves = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(w, moves, FALSE);
    HRGN view = CreateRectRgnIndirect(&client);
    CombineRgn(moves, moves, view, RGN_AND);
    // Validating the whole window wipes the update region, which is then rebuilt from the two
    // saved parts: what was pending before, and what the moves added within the frame.
    // InvalidateRgn does not take over the regions, so they are deleted here.
    ValidateRect(w, nullptr);
    InvalidateRgn(w, before, FALSE);
    InvalidateRgn(w, moves, FALSE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(view));
    DeleteObject(reinterpret_cast<HGDIOBJ>(moves));
    DeleteObject(reinterpret_cast<HGDIOBJ>(before));
  }
}

// ---- zoom to a rectangle ----

int TYORLImage::ZoomToRect(int Left, int Top, int Width, int Height) {
  if (Width <= 0 || Height <= 0) {
    last_error_ = -13;
    return -13;
  }
  const RECT R{Left, Top, Left + Width, Top + Height};
  const int rw = Width, rh = Height;
  int cw = ClientWidth() - 2 * frame_width_, ch = ClientHeight() - 2 * frame_width_;
  const int vbar = GetSystemMetrics(SM_CXVSCROLL), hbar = GetSystemMetrics(SM_CYHSCROLL);
  int nw = 0, nh = 0, NW = 0, NH = 0;
  bool wide_done = false, high_done = false;
  for (;;) {
    // Fits the rectangle into the view with its proportions kept. For a 400 by 300 view and a 100
    // by 50 rectangle, the height gives a width of 600, which is too wide, so it becomes 400 by
    // 200.
    if (!CheckedMulDiv(ch, rw, rh, &nw)) return last_error_ = -13;
    nh = ch;
    if (nw > cw) {
      nw = cw;
      if (!CheckedMulDiv(cw, rh, rw, &nh)) return last_error_ = -13;
    }
    if (!CheckedMulDiv(dst_.right, nw, rw, &NW) || !CheckedMulDiv(dst_.bottom, nh, rh, &NH)) return last_error_ = -13;
    bool again = false;
    if (auto_scroll_) {
      // An image that outgrows the view on one side costs it room on the other, so the fit is
      // worked out again. Each flag lets its deduction happen once, which ends the loop after
      // three passes at most.
      if (!wide_done && NW > cw) {
        wide_done = again = true;
        ch -= vbar;
      }
      if (!high_done && NH > ch) {
        high_done = again = true;
        cw -= hbar;
      }
    }
    if (!again) break;
  }
  int ox, oy, cx, cy;
  if (!CheckedMulDiv(R.left - dst_.left, nw, rw, &ox) || !CheckedMulDiv(R.top - dst_.top, nh, rh, &oy) ||
      !CheckedMulDiv(R.left - dst_clip_.left, nw, rw, &cx) || !CheckedMulDiv(R.top - dst_clip_.top, nh, rh, &cy))
    return last_error_ = -13;
  int clip_w, clip_h;
  if (!CheckedMulDiv(dst_clip_.right, nw, rw, &clip_w) || !CheckedMulDiv(dst_clip_.bottom, nh, rh, &clip_h))
    return last_error_ = -13;
  // Centres the rectangle: half the spare room less its offset within the enlarged image. With
  // view and nw at 400 and an offset of 800, the image starts at -800.
  const int x = static_cast<int>(std::nearbyint((cw - nw) / 2.0 - ox));
  const int y = static_cast<int>(std::nearbyint((ch - nh) / 2.0 - oy));
  const int clip_x = static_cast<int>(std::nearbyint((cw - nw) / 2.0 - cx));
  const int clip_y = static_cast<int>(std::nearbyint((ch - nh) / 2.0 - cy));
  // The first change to the view comes after the last checked division, so a return of -13 leaves
  // rectangles, scales and position as they were.
  dst_ = RECT{x, y, NW, NH};
  dst_clip_ = RECT{clip_x, clip_y, clip_w, clip_h};
  if (src_.left == 0 && src_.top == 0 && src_.right == BITMAPWIDTH(&bitmap_) && src_.bottom == BITMAPHEIGHT(&bitmap_) &&
      src_.left == src_clip_.left && src_.top == src_clip_.top && src_.right == src_clip_.right && src_.bottom == src_clip_.bottom && src_.right != 0) {
    scale_x_ = static_cast<double>(dst_.right) / src_.right;
    scale_y_ = scale_x_;
  }
  // The delta is the new position less the old one, so the children must move before hpos_ and
  // vpos_ are overwritten.
  ScrollChildren(-dst_.left - hpos_, -dst_.top - vpos_);
  vpos_ = -dst_.top;
  hpos_ = -dst_.left;
  size_mode_ = smZoom;
  UpdateViewState();
  RepaintIfAuto();
  last_error_ = 1;
  return 1;
}

// ---- coordinates ----

int TYORLImage::XClientToBitmap(int X, int Y) {
  if (dst_.right == 0 || dst_.bottom == 0) return 0;
  // The product is formed in 64 bits, as a large bitmap times a large offset can pass 32. With
  // source width 1000, image width 500, left -100, no frame and X 50, the result is 1000 * 150 /
  // 500 = 300.
  int x = static_cast<int>(static_cast<int64_t>(src_.right) * (X - dst_.left - frame_width_) / dst_.right) + src_.left;
  int y = static_cast<int>(static_cast<int64_t>(src_.bottom) * (Y - dst_.top - frame_width_) / dst_.bottom) + src_.top;
  Y_PointToBitmap(&bitmap_, 0, &x, &y);
  return x;
}

int TYORLImage::YClientToBitmap(int X, int Y) {
  if (dst_.right == 0 || dst_.bottom == 0) return 0;
  // Both coordinates are needed although only y is returned, because Y_PointToBitmap takes them as
  // a pair.
  int x = static_cast<int>(static_cast<int64_t>(src_.right) * (X - dst_.left - frame_width_) / dst_.right) + src_.left;
  int y = static_cast<int>(static_cast<int64_t>(src_.bottom) * (Y - dst_.top - frame_width_) / dst_.bottom) + src_.top;
  Y_PointToBitmap(&bitmap_, 0, &x, &y);
  return y;
}

}  // namespace yorlvcl
