// Mouse marking of the bitmap's region, the rubber band, the region methods
// and the outline of the region, and files dropped on the control.
#include "Yorlvcl.h"

#include <yx/yxcom.h>

#include <algorithm>
#include <climits>

using namespace vcl;

namespace yorlvcl {

namespace {

constexpr UINT_PTR kFrameTimerId = 100;
constexpr int kPolygonStep = 50;
constexpr int kCornerEllipse = 50;

RECT CutToRect(const RECT &a, const RECT &b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

}  // namespace

// ---- transforms ----

void TYORLImage::UpdateRgnXFormToBitmap() {
  RgnXForm = RGNXFORM{0, src_.right, dst_.right, src_.bottom, dst_.bottom, -dst_.left, -dst_.top};
}

void TYORLImage::UpdateRgnXFormFromBitmap() {
  RgnXForm = RGNXFORM{0,          dst_.right, src_.right, dst_.bottom, src_.bottom, dst_.left + frame_width_,
                      dst_.top + frame_width_};
}

void TYORLImage::NormalizeXForm() {
  RgnXForm = RGNXFORM{static_cast<int32_t>(bitmap_.nViewPerspective), 1, 1, 1, 1, 0, 0};
}

void TYORLImage::NormalizeRect(RECT &r) {
  if (r.right < r.left) std::swap(r.left, r.right);
  if (r.bottom < r.top) std::swap(r.top, r.bottom);
}

void TYORLImage::WriteListItem() {
  if (list_ && IsAllocated(&bitmap_)) Y_SetBitmapListItem(list_, static_cast<uint32_t>(list_index_), &bitmap_);
}

// ---- mouse ----

bool TYORLImage::MarkingRefused(TShiftState Shift) {
  // the magnifier subclasses the window while it runs
  const bool magnifier = HandleAllocated() && GetPropA(Handle(), "YORLMAGDATA") != nullptr;
  return (Shift & ssRight) || (control_state_ & ycsInProcess) || animating_ || magnifier;
}

RECT TYORLImage::HitRect() {
  RECT client = ClientRect();
  InflateRect(&client, -frame_width_, -frame_width_);
  return CutToRect(client, painted_dst_);
}

void TYORLImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomPanel::MouseDown(Button, Shift, X, Y);
  if (Button == mbRight || MarkingRefused(Shift) || IsPtInFloater(X, Y)) return;
  const RECT hit = HitRect();
  Tracking = false;
  if (CanFocus()) SetFocus();
  const POINT p{X, Y};
  if (!image_present_ || !PtInRect(&hit, p)) return;
  if (enable_floater_ && Y_BitmapHasRgn(&bitmap_)) {
    int bx = XClientToBitmap(X, Y), by = YClientToBitmap(X, Y);
    if (Y_IsPtInBitmapRgn(&bitmap_, by, bx)) {
      CreateRegionBitmaps();
      FloaterMoveX = FloaterMoveY = 0;
      MouseStart = p;
      FloaterDragging = true;
      SetCapture(Handle());
      return;
    }
  }
  if (RgnMarkingMode != mmNone) {
    if (auto_floater_) FreeRegionBitmaps();
    if (frame_type_ != ftNone) Repaint();
    if (Y_BitmapHasRgn(&bitmap_)) FreeRgn();
  } else if (!AutoRubberBand) {
    return;
  }
  Tracking = true;
  if (RgnMarkingMode == mmFreeHand) {
    polygon_.assign(kPolygonStep, POINT{0, 0});
    polygon_[0] = p;
    PolygonCount = 1;
  }
  if (RgnMarkingMode == mmNone && AutoRubberBand) {
    if (rubber_visible_) DrawRubberband();
    rubber_visible_ = false;
    RubberBandRect = RECT{0, 0, 0, 0};
  }
  MouseStart = MouseLast = p;
}

void TYORLImage::MouseMove(TShiftState Shift, int X, int Y) {
  if (!MarkingRefused(Shift) && HandleAllocated() && GetCapture() == Handle() && FloaterDragging) {
    MoveFloater(X, Y);
  } else if (!MarkingRefused(Shift) && HandleAllocated() && GetCapture() == Handle() && Tracking) {
    const RECT hit = HitRect();
    X = std::clamp<int>(X, hit.left, std::max<int>(hit.left, hit.right - 1));
    Y = std::clamp<int>(Y, hit.top, std::max<int>(hit.top, hit.bottom - 1));
    if (RgnMarkingMode != mmNone) DrawRegion(X, Y);
    else if (AutoRubberBand) DrawRubberbandXY(X, Y);
  }
  TCustomPanel::MouseMove(Shift, X, Y);
}

void TYORLImage::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!(Shift & ssRight) && !(control_state_ & ycsInProcess) && !animating_ && FloaterDragging) {
    DropFloater();
  } else if (!(Shift & ssRight) && !(control_state_ & ycsInProcess) && !animating_ && Tracking) {
    if (RgnMarkingMode != mmNone) {
      RECT r{MouseStart.x, MouseStart.y, MouseLast.x, MouseLast.y};
      NormalizeRect(r);
      OffsetRect(&r, -frame_width_, -frame_width_);
      EraseRegion();
      UpdateRgnXFormToBitmap();
      int status = 1;
      switch (RgnMarkingMode) {
        case mmRectangle: status = Y_SetBitmapRgnRect(&bitmap_, &RgnXForm, &r, 1); break;
        case mmRoundRect:
          status = Y_SetBitmapRgnRoundRect(&bitmap_, &RgnXForm, &r, kCornerEllipse, kCornerEllipse, 1);
          break;
        case mmEllipse: status = Y_SetBitmapRgnEllipse(&bitmap_, &RgnXForm, &r, 1); break;
        case mmFreeHand: {
          std::vector<POINT> pts(polygon_.begin(), polygon_.begin() + std::min<size_t>(PolygonCount, polygon_.size()));
          for (POINT &q : pts) {
            q.x -= frame_width_;
            q.y -= frame_width_;
          }
          status = Y_SetBitmapRgnPolygon(&bitmap_, &RgnXForm, pts.data(), static_cast<int>(pts.size()), 1, 1);
          polygon_.clear();
          PolygonCount = 0;
          break;
        }
        default: break;
      }
      last_error_ = status;
      if (status == 1) RegionChanged();
    } else if (AutoRubberBand) {
      NormalizeRect(RubberBandRect);
      RubberBandScrollX = hpos_;
      RubberBandScrollY = vpos_;
      // the drag's outline comes off unless the band is to stay shown
      if (!rubber_visible_) DrawRubberband();
      if (!Designing()) OnRubberBand(this);
    }
    Tracking = false;
  }
  TCustomPanel::MouseUp(Button, Shift, X, Y);
}

// ---- drag outlines ----

void TYORLImage::OnNotXorCanvas(const std::function<void(HDC)> &draw) {
  if (!HandleAllocated()) return;
  HDC dc = GetDC(Handle());
  if (!dc) return;
  const int rop = SetROP2(dc, R2_NOTXORPEN);
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  draw(dc);
  SelectObject(dc, brush);
  SelectObject(dc, pen);
  SetROP2(dc, rop);
  ReleaseDC(Handle(), dc);
}

void TYORLImage::DrawShape(HDC dc, const RECT &r) {
  switch (RgnMarkingMode) {
    case mmRoundRect: RoundRect(dc, r.left, r.top, r.right, r.bottom, kCornerEllipse, kCornerEllipse); break;
    case mmEllipse: Ellipse(dc, r.left, r.top, r.right, r.bottom); break;
    default: Rectangle(dc, r.left, r.top, r.right, r.bottom); break;
  }
}

void TYORLImage::DrawRegion(int X, int Y) {
  if (RgnMarkingMode == mmFreeHand) {
    const POINT from = MouseLast;
    MouseLast = POINT{X, Y};
    OnNotXorCanvas([&](HDC dc) {
      MoveToEx(dc, from.x, from.y, nullptr);
      LineTo(dc, X, Y);
    });
    if (PolygonCount >= static_cast<int>(polygon_.size())) polygon_.resize(polygon_.size() + kPolygonStep);
    polygon_[static_cast<size_t>(PolygonCount)] = MouseLast;
    ++PolygonCount;
    if (PolygonCount == static_cast<int>(polygon_.size())) polygon_.resize(polygon_.size() + kPolygonStep);
    return;
  }
  OnNotXorCanvas([&](HDC dc) {
    DrawShape(dc, RECT{MouseStart.x, MouseStart.y, MouseLast.x, MouseLast.y});
    MouseLast = POINT{X, Y};
    DrawShape(dc, RECT{MouseStart.x, MouseStart.y, MouseLast.x, MouseLast.y});
  });
}

void TYORLImage::EraseRegion() {
  OnNotXorCanvas([&](HDC dc) {
    if (RgnMarkingMode == mmFreeHand) {
      if (PolygonCount > 1) Polyline(dc, polygon_.data(), PolygonCount);
    } else {
      DrawShape(dc, RECT{MouseStart.x, MouseStart.y, MouseLast.x, MouseLast.y});
    }
  });
}

void TYORLImage::DrawRubberbandXY(int X, int Y) {
  OnNotXorCanvas([&](HDC dc) {
    Rectangle(dc, MouseStart.x, MouseStart.y, MouseLast.x, MouseLast.y);
    MouseLast = POINT{X, Y};
    Rectangle(dc, MouseStart.x, MouseStart.y, MouseLast.x, MouseLast.y);
  });
  RubberBandRect = RECT{MouseStart.x, MouseStart.y, MouseLast.x, MouseLast.y};
}

void TYORLImage::DrawRubberband() {
  RECT r = RubberBandRect;
  OffsetRect(&r, RubberBandScrollX - hpos_, RubberBandScrollY - vpos_);
  OnNotXorCanvas([&](HDC dc) { Rectangle(dc, r.left, r.top, r.right, r.bottom); });
}

// ---- rubber band properties ----

void TYORLImage::SetRubberBandVisible(bool Value) {
  last_error_ = 1;
  if (Value != rubber_visible_ && RgnMarkingMode == mmNone) DrawRubberband();
  rubber_visible_ = Value;
}

namespace {
// the band is toggled on the screen only while it is shown and no marking is set
struct BandRedraw {
  TYORLImage *c;
  bool on;
  explicit BandRedraw(TYORLImage *self) : c(self), on(self->RubberBandVisible() && self->RgnMarkingMode == mmNone) {
    if (on) c->DrawRubberband();
  }
  ~BandRedraw() {
    if (on) c->DrawRubberband();
  }
};
}  // namespace

void TYORLImage::SetRubberBandLeft(int Value) {
  last_error_ = 1;
  BandRedraw redraw(this);
  const LONG w = RubberBandRect.right - RubberBandRect.left;
  RubberBandRect.left = Value + frame_width_;
  RubberBandRect.right = RubberBandRect.left + w;
  RubberBandScrollX = hpos_;
  RubberBandScrollY = vpos_;
}

void TYORLImage::SetRubberBandTop(int Value) {
  last_error_ = 1;
  BandRedraw redraw(this);
  const LONG h = RubberBandRect.bottom - RubberBandRect.top;
  RubberBandRect.top = Value + frame_width_;
  RubberBandRect.bottom = RubberBandRect.top + h;
  RubberBandScrollX = hpos_;
  RubberBandScrollY = vpos_;
}

void TYORLImage::SetRubberBandWidth(int Value) {
  last_error_ = 1;
  BandRedraw redraw(this);
  RubberBandRect.right = RubberBandRect.left + Value;
}

void TYORLImage::SetRubberBandHeight(int Value) {
  last_error_ = 1;
  BandRedraw redraw(this);
  RubberBandRect.bottom = RubberBandRect.top + Value;
}

void TYORLImage::SetRubberBandRect(int Left, int Top, int Width, int Height) {
  last_error_ = 1;
  if (!image_present_) {
    RubberBandRect = RECT{Left, Top, Left + Width, Top + Height};
    return;
  }
  BandRedraw redraw(this);
  RubberBandRect = RECT{Left, Top, Left + Width, Top + Height};
}

bool TYORLImage::ValidCrop() {
  RECT &r = RubberBandRect;
  if (r.left < 0) r.left = bmp_w_ / 4;
  if (r.top < 0) r.top = bmp_h_ / 4;
  if (r.right > Width()) r.right = (bmp_w_ / 4) * 3;
  if (r.bottom > bmp_h_) r.bottom = (bmp_h_ / 4) * 3;
  return r.left < r.right && r.top < r.bottom;
}

// ---- region methods ----

int TYORLImage::RegionSet(const char *Name, const std::function<int()> &Call) {
  if (!image_present_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \n%s: Image not allocated.", {CtlName(), std::string(Name)});
  }
  IsProcessValid();
  const int status = Call();
  SetBitmapError(Name, status);
  if (status == 1) RegionChanged();
  return status;
}

int TYORLImage::SetRgnRect(int Left, int Top, int Width, int Height, int CombineMode) {
  return RegionSet("SetRgnRect", [&] {
    RECT r{Left, Top, Left + Width, Top + Height};
    NormalizeRect(r);
    UpdateRgnXFormToBitmap();
    return Y_SetBitmapRgnRect(&bitmap_, &RgnXForm, &r, CombineMode);
  });
}

int TYORLImage::SetRgnEllipse(int Left, int Top, int Width, int Height, int CombineMode) {
  return RegionSet("SetRgnEllipse", [&] {
    RECT r{Left, Top, Left + Width, Top + Height};
    NormalizeRect(r);
    UpdateRgnXFormToBitmap();
    return Y_SetBitmapRgnEllipse(&bitmap_, &RgnXForm, &r, CombineMode);
  });
}

int TYORLImage::SetRgnRoundRect(int Left, int Top, int Width, int Height, int EllipseWidth, int EllipseHeight,
                                int CombineMode) {
  return RegionSet("SetRgnRoundRect", [&] {
    RECT r{Left, Top, Left + Width, Top + Height};
    NormalizeRect(r);
    UpdateRgnXFormToBitmap();
    return Y_SetBitmapRgnRoundRect(&bitmap_, &RgnXForm, &r, EllipseWidth, EllipseHeight, CombineMode);
  });
}

int TYORLImage::SetRgnPolygon(int FillMode, int CombineMode) {
  return RegionSet("SetRgnPolygon", [&] {
    UpdateRgnXFormToBitmap();
    return Y_SetBitmapRgnPolygon(&bitmap_, &RgnXForm, polygon_.empty() ? nullptr : polygon_.data(),
                                 static_cast<int>(polygon_.size()), FillMode, CombineMode);
  });
}

int TYORLImage::SetRgnHandle(HRGN Region, int XOffset, int YOffset, int CombineMode) {
  return RegionSet("SetRgnHandle", [&] {
    RgnXForm = RGNXFORM{0, 1, 1, 1, 1, XOffset, YOffset};
    return Y_SetBitmapRgnHandle(&bitmap_, &RgnXForm, Region, CombineMode);
  });
}

int TYORLImage::SetRgnColor(TColor Color, int CombineMode) {
  return RegionSet("SetRgnColor", [&] {
    return Y_SetBitmapRgnColor(&bitmap_, static_cast<COLORREF>(ColorToRGB(Color)), CombineMode);
  });
}

int TYORLImage::SetRgnMagicWand(int X, int Y, int Tolerance, int CombineMode) {
  AccessBitmap("SetRgnMagicWand");
  const int status =
      Y_SetBitmapRgnMagicWand(&bitmap_, X, Y, static_cast<uint32_t>(Tolerance) & 0xFF, CombineMode);
  SetBitmapError("SetRgnMagicWand", status);
  if (status == 1) RegionChanged();
  return status;
}

int TYORLImage::FreeRgn() {
  IsProcessValid();
  const int status = Y_FreeBitmapRgn(&bitmap_);
  if (enable_floater_) FreeRegionBitmaps();
  WriteListItem();
  return status;
}

int TYORLImage::OffsetRgn(int DX, int DY) {
  IsProcessValid();
  if (!image_present_ || !Y_BitmapHasRgn(&bitmap_)) return SetBitmapError("OffsetRgn", last_error_);
  switch (bitmap_.nViewPerspective) {
    case 1: DX = -DX; break;
    case 2: DY = -DY; break;
    case 3:
      DX = -DX;
      DY = -DY;
      break;
    case 4: {
      const int x = DX;
      DX = -DY;
      DY = -x;
      break;
    }
    case 8: {
      const int x = DX;
      DX = DY;
      DY = -x;
      break;
    }
    default: break;
  }
  const int status = Y_OffsetBitmapRgn(&bitmap_, DY, DX);
  SetBitmapError("OffsetRgn", status);
  if (status == 1) RegionChanged();
  return status;
}

void TYORLImage::SetRgnLeft(int Value) {
  IsProcessValid();
  last_error_ = 1;
  const bool errors = method_errors_;
  method_errors_ = false;
  OffsetRgn(Value - rgn_left_, 0);
  method_errors_ = errors;
  if (last_error_ == 1) RegionChanged();
  SetBitmapError("SetRgnLeft", last_error_);
}

void TYORLImage::SetRgnTop(int Value) {
  IsProcessValid();
  last_error_ = 1;
  const bool errors = method_errors_;
  method_errors_ = false;
  OffsetRgn(0, Value - rgn_top_);
  method_errors_ = errors;
  if (last_error_ == 1) RegionChanged();
  SetBitmapError("SetRgnTop", last_error_);
}

int TYORLImage::GetRgnArea() {
  AccessBitmap("GetRgnArea");
  int area = 0;
  const int status = Y_GetBitmapRgnArea(&bitmap_, &area);
  SetBitmapError("GetRgnArea", status);
  return area;
}

int TYORLImage::GetRgnBounds(RECT &Rect) {
  AccessBitmap("GetRgnBounds");
  NormalizeXForm();
  RgnXForm.uViewPerspective = 0;
  return SetBitmapError("GetRgnBounds", Y_GetBitmapRgnBounds(&bitmap_, &RgnXForm, &Rect));
}

HRGN TYORLImage::GetRgnHandle() {
  AccessBitmap("GetRgnHandle");
  NormalizeXForm();
  RgnXForm.uViewPerspective = 0;
  HRGN r = nullptr;
  const int status = Y_GetBitmapRgnHandle(&bitmap_, &RgnXForm, &r);
  SetBitmapError("GetRgnHandle", status);
  return status == 1 ? r : nullptr;
}

bool TYORLImage::DeleteRgnHandle(HRGN Region) {
  const bool ok = Region && DeleteObject(reinterpret_cast<HGDIOBJ>(Region));
  last_error_ = ok ? 1 : 0;
  return ok;
}

bool TYORLImage::IsPtInRgn(int X, int Y) {
  if (!image_present_) return false;
  int x = X, y = Y;
  Y_PointToBitmap(&bitmap_, 0, &x, &y);
  last_error_ = 1;
  return Y_IsPtInBitmapRgn(&bitmap_, y, x) && Y_BitmapHasRgn(&bitmap_);
}

bool TYORLImage::IsBitmapHasRgn() {
  last_error_ = 1;
  return image_present_ && Y_BitmapHasRgn(&bitmap_);
}

void TYORLImage::SetPloygonSize(int Value) {
  polygon_.resize(static_cast<size_t>(std::max(Value, 0)));
  if (Value <= 0) polygon_.shrink_to_fit();
  last_error_ = 1;
}

POINT TYORLImage::GetPolygonPoint(int Index) {
  if (Index < 0 || Index >= PolygonSize()) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nPolygonPoint[]: Index out of range.", {CtlName()});
  }
  last_error_ = 1;
  return polygon_[static_cast<size_t>(Index)];
}

void TYORLImage::SetPolygonPoint(int Index, POINT Value) {
  if (Index < 0 || Index >= PolygonSize()) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nPolygonPoint[]: Index out of range.", {CtlName()});
  }
  last_error_ = 1;
  polygon_[static_cast<size_t>(Index)] = Value;
}

void TYORLImage::RegionChanged() {
  if (UpdateRgnBounds() != 1) return;
  if (enable_floater_ && Y_BitmapHasRgn(&bitmap_)) CreateBackGroundImage();
  WriteListItem();
  if (rgn_only_ || frame_type_ != ftNone) Invalidate();
  if (!Designing()) OnRgnChange(this);
}

int TYORLImage::UpdateRgnBounds() {
  if (!image_present_) return 0;
  NormalizeXForm();
  RgnXForm.uViewPerspective = 0;
  RECT b{0, 0, 0, 0};
  last_error_ = Y_BitmapHasRgn(&bitmap_) ? Y_GetBitmapRgnBounds(&bitmap_, &RgnXForm, &b) : 1;
  if (b.right <= b.left || b.bottom <= b.top) {
    if (Y_BitmapHasRgn(&bitmap_)) {
      Y_FreeBitmapRgn(&bitmap_);
      if (enable_floater_) FreeRegionBitmaps();
      WriteListItem();
    }
    b = RECT{0, 0, 0, 0};
  }
  if (last_error_ == 1) {
    rgn_left_ = b.left;
    rgn_top_ = b.top;
    rgn_width_ = b.right - b.left;
    rgn_height_ = b.bottom - b.top;
  }
  return last_error_;
}

// ---- the region frame ----

void TYORLImage::DrawRgnFrame(HDC dc) {
  RECT inner = ClientRect();
  InflateRect(&inner, -frame_width_, -frame_width_);
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  UpdateRgnXFormFromBitmap();
  if (frame_type_ == ftColor)
    Y_ColorBitmapRgn(dc, &bitmap_, &RgnXForm, static_cast<COLORREF>(ColorToRGB(rgn_frame_color_)));
  else
    Y_FrameBitmapRgn(dc, &bitmap_, &RgnXForm, RgnFramePhase);
  RestoreDC(dc, saved);
}

void TYORLImage::SetRgnFrameType(TRgnFrameType Value) {
  if (Value == ftNone) {
    if (RgnFrameTimer && HandleAllocated() && KillTimer(Handle(), RgnFrameTimer)) RgnFrameTimer = 0;
    Invalidate();
  } else if (!RgnFrameTimer) {
    RgnFrameTimer = HandleAllocated() ? SetTimer(Handle(), kFrameTimerId, 100, nullptr) : 0;
    if (!RgnFrameTimer) throw EYorlImageError::CreateFmt("%s \nSetRgnFrameType:System out of resources.", {CtlName()});
    if (image_present_ && Y_BitmapHasRgn(&bitmap_)) {
      if (HDC dc = GetDC(Handle())) {
        // the first outline is drawn for every type, the colour fill comes with the timer
        const TRgnFrameType saved = frame_type_;
        frame_type_ = ftStatic;
        DrawRgnFrame(dc);
        frame_type_ = saved;
        ReleaseDC(Handle(), dc);
      }
    }
  }
  frame_type_ = Value;
  last_error_ = 1;
}

void TYORLImage::SetRgnFrameColor(TColor Value) {
  rgn_frame_color_ = Value;
  SetModifiedFlag();
  Invalidate();
}

void TYORLImage::WMOnTimer(TMessage &m) {
  m.Result = 0;
  if (m.WParam == 2) {  // the zoom window's first capture
    KillTimer(Handle(), 2);
    ZoomFirstMove = false;
    POINT p{};
    GetCursorPos(&p);
    ZoomCapture(MAKELPARAM(p.x, p.y), true);
    return;
  }
  if (m.WParam != kFrameTimerId) return;
  if (!image_present_ || frame_type_ == ftNone || !Y_BitmapHasRgn(&bitmap_)) return;
  HDC dc = GetDC(Handle());
  if (!dc) return;
  if (frame_type_ == ftAnimated) RgnFramePhase = (RgnFramePhase + 1) % 8;
  DrawRgnFrame(dc);
  ReleaseDC(Handle(), dc);
}

// ---- dropped files ----

void TYORLImage::SetAccept(bool Value) {
  if (Value != drop_allowed_) {
    drop_allowed_ = Value;
    DragAcceptFiles(Handle(), Value ? TRUE : FALSE);
  }
  last_error_ = 1;
}

void TYORLImage::WMDropFiles(TMessage &m) {
  HDROP drop = reinterpret_cast<HDROP>(m.WParam);
  struct Finish {
    HDROP d;
    ~Finish() { DragFinish(d); }
  } finish{drop};
  m.Result = 0;
  char name[258] = {};
  if (DragQueryFileA(drop, 0, name, 258) == 0 || !name[0]) return;
  const std::string file(name);
  if (!Designing()) OnDropFile(this, file);
  if (DropAutoLoad) last_error_ = Load(file, 0, 1, -1);
}

}  // namespace yorlvcl
