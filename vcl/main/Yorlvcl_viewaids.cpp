// The viewing aids of the image control: the pan window, the magnifier and
// the zoom window over the whole screen.
#include "Yorlvcl.h"

#include <yx/vcl/forms.h>

#include <algorithm>
#include <cmath>

using namespace vcl;

namespace yorlvcl {

namespace {

// ZoomStart sets this timer on the control's own window and DestroyViewAids kills it there, so
// both have to use the same id.
constexpr UINT_PTR kZoomTimerId = 2;
constexpr char kCaptureClass[] = "ocx_capture";
constexpr WPARAM kKeyAdd = 107, kKeySubtract = 109;

HINSTANCE PackageModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&PackageModule)); }

// The package's two magnifier cursors: a lens with a plus or a minus.
HCURSOR ZoomCursor(bool plus) {
  const char *name = plus ? "IDC_MGPLUS" : "IDC_MGMINUS";
  const HINSTANCE mod = PackageModule();
  // A cursor the module already offers under this name wins. Otherwise one is drawn, registered
  // under the same name and then loaded like any other.
  if (HCURSOR c = LoadCursorA(mod, name)) return c;
  BYTE and_plane[32 * 4], xor_plane[32 * 4];
  // AND bits of 1 with XOR bits of 0 leave the screen as it is, so the cursor starts out fully
  // transparent. Clearing an AND bit in put turns that pixel black.
  std::fill(std::begin(and_plane), std::end(and_plane), 0xFF);
  std::fill(std::begin(xor_plane), std::end(xor_plane), 0);
  auto put = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= 32 || y >= 32) return;
    // One bit per pixel, four bytes per row, leftmost pixel in the highest bit: x = 10 is byte 1
    // of its row, mask 0x20.
    and_plane[y * 4 + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
  };
  for (int a = 0; a < 64; ++a) {  // the lens ring
    const double t = a * 3.14159265358979 / 32;
    put(10 + static_cast<int>(std::lround(8 * std::cos(t))), 10 + static_cast<int>(std::lround(8 * std::sin(t))));
  }
  for (int i = 0; i < 9; ++i) put(16 + i, 16 + i);  // the handle
  for (int i = 6; i <= 14; ++i) put(i, 10);         // minus, and plus with its bar
  if (plus)
    for (int i = 6; i <= 14; ++i) put(10, i);
  YxRegisterCursorResource(mod, name, 10, 10, 32, 32, and_plane, xor_plane);
  return LoadCursorA(mod, name);
}

// Bits 0x80 and 0x100 together hold the palette choice, and the other bits of f pass through. For
// ppFixed, 0x301 is first cleared to 0x201 and then becomes 0x281. The values match those
// GetDisplayOptions builds for the magnifier.
uint32_t PaletteBits(uint32_t f, TPaletteType v) {
  switch (v) {
    case ppAuto: return f & ~0x180u;
    case ppFixed: return (f & ~0x180u) | 0x80u;
    case ppAutoNetscape: return (f & ~0x80u) | 0x100u;
    case ppFixedNetscape: return f | 0x180u;
  }
  return f;
}

// Bits 0x40 and 0x10 exclude each other, so both are cleared before one is set. A value outside
// the enumeration returns f unchanged, as in the two sibling helpers.
uint32_t BitonalBits(uint32_t f, TBitonalScaling v) {
  switch (v) {
    case btsNormal: return f & ~0x50u;
    case btsFavorBlack: return (f & ~0x50u) | 0x40u;
    case btsScaleToGray: return (f & ~0x50u) | 0x10u;
  }
  return f;
}

uint32_t ScalingBits(uint32_t f, TPaintScaling v) {
  switch (v) {
    case psNormal: return f & ~0x600u;
    case psResample: return (f & ~0x400u) | 0x200u;
    case psBicubic: return (f & ~0x600u) | 0x400u;
  }
  return f;
}

}  // namespace

// ---- pan window ----

int TYORLImage::ShowPanWin(bool Show) {
  // Creating or showing the pan window may take the keyboard focus, so the present owner is noted
  // here and gets it back at the end.
  HWND focus = GetFocus();
  PanWinShown = Show;
  int status = 1;
  if (Show) {
    if (!PanWindow && image_present_) {
      HWND made = nullptr;
      // The new window's handle does not come back from this call: it reaches PanWindow through
      // the PANWIN_CREATED notification, handled in UpdateStatusPanWindow. Passing this as user
      // data is what lets the static callback find the control.
      status = Y_CreatePanWindow(Handle(), &bitmap_, PanWinFlags, pan_x_, pan_y_, pan_w_, pan_h_, "Y_PANWINDOW_32",
                                 pan_icon_->Empty() ? nullptr : pan_icon_->Handle(), PanWinCursor,
                                 PanWinSysMenu ? 1 : 0, &TYORLImage::PanWindowCallback, this);
      (void)made;
    }
    if (status == 1) UpdatePanWindow();
  } else if (PanWindow) {
    // The window is only hidden and kept for the next show; with PanWinShown false,
    // UpdatePanWindow leaves it alone meanwhile.
    ShowWindow(PanWindow, SW_HIDE);
  }
  if (focus) ::SetFocus(focus);
  return status;
}

int TYORLImage::UpdatePanWindow() {
  // Having nothing to update counts as success, so property setters can call this at any time
  // without raising an error.
  if (!PanWindow || !image_present_ || !PanWinShown) return 1;
  const float ch = static_cast<float>(ClientHeight()), cw = static_cast<float>(ClientWidth());
  const float fw = static_cast<float>(frame_width_);
  // The image size is stretched by the ratio of the full client area to the area inside the frame.
  // With a client width of 420, a frame of 10 and an image width of 800, that is 420 * 800 / 400 =
  // 840. The inner limit prevents a division by zero when the frame fills the client, and the
  // outer one keeps at least one pixel.
  const LONG h = static_cast<LONG>(
      std::nearbyint(std::max(ch * static_cast<float>(dst_.bottom) / std::max(ch - 2 * fw, 1e-10f), 1.0f)));
  const LONG w = static_cast<LONG>(
      std::nearbyint(std::max(cw * static_cast<float>(dst_.right) / std::max(cw - 2 * fw, 1e-10f), 1.0f)));
  // Unlike dst_, this rectangle holds real right and bottom edges.
  const RECT painted{dst_.left, dst_.top, dst_.left + w, dst_.top + h};
  return Y_UpdatePanWindow(PanWindow, &bitmap_, PanWinFlags | 0x10000000u,
                           static_cast<COLORREF>(ColorToRGB(pan_rect_color_)), pan_title_.c_str(), &painted);
}

LRESULT TYORLImage::PanWindowCallback(HWND PanWin, HWND Owner, uint32_t Code, RECT *Rect, void *UserData) {
  auto *self = static_cast<TYORLImage *>(UserData);
  return self ? self->UpdateStatusPanWindow(PanWin, Owner, Code, Rect) : 1;
}

int TYORLImage::UpdateStatusPanWindow(HWND PanWin, HWND, uint32_t Code, RECT *Rect) {
  switch (Code) {
    case PANWIN_CREATED: PanWindow = PanWin; break;
    case PANWIN_MOVED:
      if (Rect) {
        scroll_repaint_ = true;
        // The notified rectangle is scaled up to view pixels and held to the scroll range. Left
        // 200 at scale 0.5 gives 100; with dst_.left at -40 the image then scrolls by 60.
        const int x = std::min(hmax_, static_cast<int>(std::nearbyint(Rect->left * scale_x_)));
        const int y = std::min(vmax_, static_cast<int>(std::nearbyint(Rect->top * scale_y_)));
        ThroughUpdatingPanWindow();
        if (auto_repaint_) ScrollImage(x + dst_.left, y + dst_.top);
        scroll_repaint_ = false;
      }
      break;
    case PANWIN_DESTROYED:
      // Both are reset when the window goes away, so the next ShowPanWin(true) creates a new one
      // instead of using a dead handle.
      PanWindow = nullptr;
      PanWinShown = false;
      break;
    default: break;
  }
  // The event comes after the state change, so a handler already sees the new PanWindow and scroll
  // position.
  if (!Designing()) OnPanWin(this, PanWin, static_cast<int>(Code));
  return 1;
}

void TYORLImage::PanWinBounds(const char *Name) {
  // Without a window the stored bounds simply wait until ShowPanWin creates one with them.
  if (!PanWindow) {
    last_error_ = 1;
    return;
  }
  MoveWindow(PanWindow, pan_x_, pan_y_, pan_w_, pan_h_, IsWindowVisible(PanWindow));
  SetBitmapError(Name, UpdatePanWindow());
}

namespace {
// Overwrites the four values only while the window is visible. If it is hidden or absent they keep
// what was last read or set, and that is what the getters return.
void ReadPanRect(HWND pan, int &x, int &y, int &w, int &h) {
  RECT r;
  if (pan && IsWindowVisible(pan) && GetWindowRect(pan, &r)) {
    x = r.left;
    y = r.top;
    w = r.right - r.left;
    h = r.bottom - r.top;
  }
}
}  // namespace

// Reading one bound refreshes all four members, so a move or resize made by the user is also
// picked up for later MoveWindow calls.
int TYORLImage::GetPanWinX() const {
  ReadPanRect(PanWindow, pan_x_, pan_y_, pan_w_, pan_h_);
  last_error_ = 1;
  return pan_x_;
}
int TYORLImage::GetPanWinY() const {
  ReadPanRect(PanWindow, pan_x_, pan_y_, pan_w_, pan_h_);
  last_error_ = 1;
  return pan_y_;
}
int TYORLImage::GetPanWinWidth() const {
  ReadPanRect(PanWindow, pan_x_, pan_y_, pan_w_, pan_h_);
  last_error_ = 1;
  return pan_w_;
}
int TYORLImage::GetPanWinHeight() const {
  ReadPanRect(PanWindow, pan_x_, pan_y_, pan_w_, pan_h_);
  last_error_ = 1;
  return pan_h_;
}
void TYORLImage::SetPanWinX(int Value) {
  pan_x_ = Value;
  PanWinBounds("PanWinX");
}
void TYORLImage::SetPanWinY(int Value) {
  pan_y_ = Value;
  PanWinBounds("PanWinY");
}
void TYORLImage::SetPanWinWidth(int Value) {
  pan_w_ = Value;
  PanWinBounds("PanWinWidth");
}
void TYORLImage::SetPanWinHeight(int Value) {
  pan_h_ = Value;
  PanWinBounds("PanWinHeight");
}

void TYORLImage::SetPanWinIcon(TIcon *Value) {
  // the window lets go of the old handle before the icon destroys it
  if (PanWindow) SendMessageA(PanWindow, WM_SETICON, ICON_SMALL, 0);
  if (Value)
    pan_icon_->Assign(Value);
  else
    pan_icon_->SetImage(0, 0, {});
  // An emptied icon is not sent again; the zero handle sent above already took the old one off the
  // window.
  if (PanWindow && !pan_icon_->Empty())
    SendMessageA(PanWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(pan_icon_->Handle()));
}

// Shared by setters whose value UpdatePanWindow reads afresh on each call. While the window is
// hidden the update returns 1, and the value takes effect at the next show.
void TYORLImage::PanWinSetting(const char *Name) { SetBitmapError(Name, UpdatePanWindow()); }

void TYORLImage::SetPanWinTitle(const std::string &Value) {
  pan_title_ = Value;
  PanWinSetting("PanWinTitle");
}
void TYORLImage::SetPanWinRectColor(TColor Value) {
  pan_rect_color_ = Value;
  PanWinSetting("PanWinRectColor");
}
void TYORLImage::SetPanWinPointer(int Value) {
  pan_pointer_ = Value;
  // Zero, or no Screen object, gives a null cursor. The window is not updated here, since
  // PanWinCursor is handed over when ShowPanWin creates it.
  PanWinCursor = Value && Screen ? Screen->Cursors(Value) : nullptr;
}
void TYORLImage::SetPanWinCursor(HCURSOR Cursor) {
  // The control owns the handle it was given, so the former one is destroyed on replacement.
  // Setting the same handle again must not destroy it, hence the comparison.
  if (pan_cursor_handle_ && pan_cursor_handle_ != Cursor) DestroyCursor(pan_cursor_handle_);
  pan_cursor_handle_ = Cursor;
  if (Screen) Screen->SetCursors(99, Cursor);
}
void TYORLImage::SetPanWinPaintPalette(TPaletteType Value) {
  pan_palette_ = Value;
  PanWinFlags = PaletteBits(PanWinFlags, Value);
  PanWinSetting("PanWinPaintPalette");
}
void TYORLImage::SetPanWinPaintDither(TPaintDither Value) {
  pan_dither_ = Value;
  PanWinFlags = Value == pdOrdered ? PanWinFlags | 0x1u : PanWinFlags & ~0x1u;
  PanWinSetting("PanWinPaintDither");
}
void TYORLImage::SetPanWinBitonalScaling(TBitonalScaling Value) {
  pan_bitonal_ = Value;
  PanWinFlags = BitonalBits(PanWinFlags, Value);
  PanWinSetting("PanWinBitonalScaling");
}
void TYORLImage::SetPanWinPaintScaling(TPaintScaling Value) {
  pan_scaling_ = Value;
  PanWinFlags = ScalingBits(PanWinFlags, Value);
  PanWinSetting("PanWinPaintScaling");
}

// ---- magnifier ----

uint32_t TYORLImage::GetDisplayOptions(TPaletteType Palette, TPaintDither Dither, TBitonalScaling Bitonal,
                                       TPaintScaling Scaling) {
  // Builds the flags from zero, so the normal choices need no bit of their own. Fixed palette,
  // ordered dither and bicubic scaling give 0x80 + 0x1 + 0x400 = 0x481.
  uint32_t f = Dither == pdOrdered ? 0x1u : 0;
  if (Bitonal == btsFavorBlack) f |= 0x40;
  if (Bitonal == btsScaleToGray) f |= 0x10;
  if (Palette == ppFixed) f |= 0x80;
  if (Palette == ppAutoNetscape) f |= 0x100;
  if (Palette == ppFixedNetscape) f |= 0x180;
  if (Scaling == psResample) f |= 0x200;
  if (Scaling == psBicubic) f |= 0x400;
  return f;
}

// Takes its settings from mag_args_ and the members instead of from parameters, which allows
// ResetMagGlass to start the same glass again after a property change.
int TYORLImage::MagStart() {
  const MagArgs &a = mag_args_;
  // Converts dst_ from width and height to edges and moves it inside the frame, which gives the
  // image's place in client coordinates.
  painted_dst_ = RECT{dst_.left + frame_width_, dst_.top + frame_width_, dst_.left + frame_width_ + dst_.right,
                      dst_.top + frame_width_ + dst_.bottom};
  HCURSOR cursor = mag_pointer_ && Screen ? Screen->Cursors(mag_pointer_) : nullptr;
  const int status = Y_StartMagGlassExt(
      Handle(), &bitmap_, &painted_dst_, a.width, a.height, a.zoom, static_cast<COLORREF>(ColorToRGB(a.outline)),
      cursor, static_cast<COLORREF>(ColorToRGB(a.fill)), a.widen, a.outline_width, a.sunken,
      GetDisplayOptions(mag_palette_, mag_dither_, mag_bitonal_, mag_scaling_),
      mag_mask_.empty() ? nullptr : mag_mask_.data(), static_cast<int>(mag_mask_.size()),
      static_cast<uint32_t>(mag_flags_), a.crosshair, a.ignore_rgn, a.centre,
      MagGlassEvents ? &TYORLImage::MagGlassCallBack : nullptr, this);
  if (status == 1) mag_active_ = true;
  return status;
}

int TYORLImage::StartMagGlass(int Width, int Height, int Zoom, TColor Outline, TColor Fill, bool Widen,
                              int OutlineWidth, bool Sunken, int Crosshair, bool IgnoreRgn, bool Centre) {
  if (!image_present_) {
    last_error_ = -2;
    throw EYorlImageError::CreateFmt("%s \nStartMagGlass: Image not allocated.", {CtlName()});
  }
  // This status stands if a glass is already running; its arguments are then left alone, and
  // StopMagGlass has to come first.
  int status = -13;
  if (!mag_active_) {
    mag_args_ = MagArgs{Width, Height, Zoom, Outline, Fill, Widen, OutlineWidth, Sunken, Crosshair, IgnoreRgn, Centre};
    status = MagStart();
  }
  last_error_ = status;
  return SetBitmapError("StartMagGlass", status);
}

int TYORLImage::StopMagGlass() {
  const int status = HandleAllocated() ? Y_StopMagGlass(Handle()) : -13;
  last_error_ = status;
  // The glass counts as stopped whatever status the library returned, so a new start is possible.
  mag_active_ = false;
  return SetBitmapError("StopMagGlass", status);
}

// Paint options, mask and pointer are passed on when the glass starts, so a changed one takes a
// stop and a new start. The flag is cleared in between, and a restart that fails therefore leaves
// the glass off.
void TYORLImage::ResetMagGlass() {
  if (!mag_active_ || !HandleAllocated()) return;
  Y_StopMagGlass(Handle());
  mag_active_ = false;
  last_error_ = MagStart();
}

// The scroll methods call this after moving dst_, so that the running glass magnifies from the
// image's new place without a restart.
void TYORLImage::MagGlassUpdate() {
  if (!mag_active_ || !HandleAllocated()) return;
  painted_dst_ = RECT{dst_.left + frame_width_, dst_.top + frame_width_, dst_.left + frame_width_ + dst_.right,
                      dst_.top + frame_width_ + dst_.bottom};
  Y_UpdateMagGlassRect(Handle(), &painted_dst_);
  Y_UpdateMagGlassPaintFlags(Handle(), GetDisplayOptions(mag_palette_, mag_dither_, mag_bitonal_, mag_scaling_));
}

int TYORLImage::UpdateMagGlass(intptr_t Colors, intptr_t Bits, int First, int Last, bool Show) {
  // Colors and Bits are addresses passed as integers; the caller must keep the memory valid at
  // least for the call.
  const int status = Y_UpdateMagGlassExt(Handle(), reinterpret_cast<const COLORREF *>(Colors),
                                         reinterpret_cast<const uint8_t *>(Bits), First, Last, Show);
  return SetBitmapError("UpdateMagGlass", status);
}

int TYORLImage::UpdateMagGlassShape(int Shape, int Region) {
  const int status = Y_UpdateMagGlassShape(Handle(), Shape, reinterpret_cast<HRGN>(static_cast<intptr_t>(Region)));
  if (status != 1 && Shape > 2) mag_active_ = false;  // the library stopped the glass
  return SetBitmapError("UpdateMagGlassShape", status);
}

void TYORLImage::SetMagGlassMaskCount(int Value) {
  last_error_ = 0;
  // assign replaces the whole list, so colours set earlier are lost and each entry starts at 0. A
  // negative count gives an empty list, which MagStart passes on as null.
  mag_mask_.assign(static_cast<size_t>(std::max(Value, 0)), 0);
  last_error_ = 1;
}

TColor TYORLImage::GetMagGlassMask(int Index) {
  if (Index < 0 || Index >= MagGlassMaskCount()) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nMagGlassMask[]: Index out of range.", {CtlName()});
  }
  return static_cast<TColor>(mag_mask_[static_cast<size_t>(Index)]);
}

void TYORLImage::SetMagGlassMask(int Index, TColor Value) {
  if (Index < 0 || Index >= MagGlassMaskCount()) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nMagGlassMask[]: Index out of range.", {CtlName()});
  }
  // The colour is resolved to plain RGB on storing, so a system colour reads back as its RGB value
  // and does not follow later changes of the system colours.
  mag_mask_[static_cast<size_t>(Index)] = static_cast<COLORREF>(ColorToRGB(Value));
  ResetMagGlass();
}

void TYORLImage::SetMagGlassFlags(int Value) {
  if (Value != 1 && Value != 2) InvalidPropertyValue("MagGlassFlags");
  // The running glass is not restarted; MagStart reads the value the next time it runs.
  mag_flags_ = Value;
}

// Registered by MagStart only if MagGlassEvents was set at that moment; UserData is the control
// itself.
void TYORLImage::MagGlassCallBack(HWND, int First, int Last, const uint8_t *Bits, int, void *UserData) {
  auto *self = static_cast<TYORLImage *>(UserData);
  if (self && self->MagGlassEventProc) self->MagGlassEventProc(self, First, Last, Bits);
}

void TYORLImage::SetMagGlassPaintPalette(TPaletteType Value) {
  mag_palette_ = Value;
  ResetMagGlass();
}
void TYORLImage::SetMagGlassPaintDither(TPaintDither Value) {
  mag_dither_ = Value;
  ResetMagGlass();
}
void TYORLImage::SetMagGlassBitonalScaling(TBitonalScaling Value) {
  mag_bitonal_ = Value;
  ResetMagGlass();
}
void TYORLImage::SetMagGlassPaintScaling(TPaintScaling Value) {
  mag_scaling_ = Value;
  ResetMagGlass();
}
void TYORLImage::SetMagGlassPointer(int Value) {
  mag_pointer_ = Value;
  ResetMagGlass();
}

// ---- zoom window ----

int TYORLImage::ZoomIn() {
  IsProcessValid();
  last_error_ = ZoomStart();
  if (last_error_ != 1 && method_errors_) RaiseBitmapError("ZoomIn", last_error_);
  return last_error_;
}

int TYORLImage::ZoomStart() {
  if (ZoomWindow) {
    HWND w = ZoomWindow;
    // The handle is cleared before the capture is released, because ReleaseCapture sends
    // WM_CAPTURECHANGED straight to CaptureWndProc, whose end() would otherwise close the same
    // session a second time. zoomEnd then puts the user's settings back before they are saved anew
    // below.
    ZoomWindow = nullptr;
    ReleaseCapture();
    DestroyWindow(w);
    zoomEnd();
  }
  const HINSTANCE mod = PackageModule();
  // Registering a name that is still taken would fail, so any class left from an earlier zoom is
  // removed first.
  UnregisterClassA(kCaptureClass, mod);
  WNDCLASSA wc{};
  wc.lpfnWndProc = &TYORLImage::CaptureWndProc;
  // The extra window bytes hold the pointer to the control, so they have to fit a LONG_PTR, 8
  // bytes in a 64-bit build.
  wc.cbWndExtra = 4 > static_cast<int>(sizeof(LONG_PTR)) ? 4 : static_cast<int>(sizeof(LONG_PTR));
  wc.hInstance = mod;
  wc.lpszClassName = kCaptureClass;
  RegisterClassA(&wc);
  HDC sdc = GetDC(nullptr);
  const int sw = GetDeviceCaps(sdc, HORZRES), sh = GetDeviceCaps(sdc, VERTRES);
  ReleaseDC(nullptr, sdc);
  HWND w = CreateWindowExA(WS_EX_TRANSPARENT | WS_EX_TOPMOST, kCaptureClass, kCaptureClass, WS_POPUP | WS_BORDER, 0,
                           0, sw, sh, Handle(), nullptr, mod, nullptr);
  // Nothing of the control's settings has been touched yet, so a failure here needs no undoing.
  if (!w) return -1;
  // Messages sent during creation come before this and find a zero pointer, so CaptureWndProc
  // hands them to DefWindowProcA.
  SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(this));
  ZoomWindow = w;
  ZoomRect = RECT{0, 0, 0, 0};
  // Must come before the setters below, as zoomEnd restores from this copy. Auto repaint is off
  // while they run, which spares a repaint for each.
  zoom_saved_ = {auto_scroll_, auto_repaint_, back_erase_, paint_effect_, max_passes_};
  SetAutoRepaint(false);
  SetAutoScroll(false);
  SetBackErase(false);
  SetPaintEffect(1000);
  SetPaintMaxPasses(1);
  SetAutoRepaint(true);
  SetPaintSizeMode(smZoom);
  ZoomOldCursor = ::SetCursor(ZoomCursor(GetPaintZoomFactor() >= 100));
  ShowWindow(w, SW_SHOW);
  SetCapture(w);
  // While this is set, CaptureWndProc takes no captures from mouse moves. The 300 ms timer belongs
  // to the control's window, not to the zoom window.
  ZoomFirstMove = true;
  SetTimer(Handle(), kZoomTimerId, 300, nullptr);
  return 1;
}

LRESULT CALLBACK TYORLImage::CaptureWndProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto *self = reinterpret_cast<TYORLImage *>(GetWindowLongPtrA(Window, 0));
  if (self) {
    auto end = [&] {
      // Destroying the window and releasing the capture can bring further messages here. The
      // cleared handle stops a second run, and the zeroed window pointer sends later messages to
      // the default handling.
      if (!self->ZoomWindow) return;
      self->ZoomWindow = nullptr;
      SetWindowLongPtrA(Window, 0, 0);
      ReleaseCapture();
      DestroyWindow(Window);
      self->zoomEnd();
    };
    switch (Msg) {
      case WM_KEYDOWN:
        if (WParam == VK_ESCAPE) end();
        else self->ZoomChange(WParam);
        break;
      case WM_MOUSEMOVE:
        if (!self->ZoomFirstMove) {
          // The coordinates are signed 16-bit values: 0xFFFB means -5, left of or above the
          // window's client area.
          POINT p{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
          ::ClientToScreen(Window, &p);
          self->ZoomCapture(MAKELPARAM(p.x, p.y), false);
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_CAPTURECHANGED: end(); break;
      case WM_PAINT:
        if (self->ZoomWindow == Window) {
          // The empty paint pair validates the window without drawing, so what lies beneath stays
          // visible and WM_PAINT does not keep coming.
          PAINTSTRUCT ps;
          BeginPaint(Window, &ps);
          EndPaint(Window, &ps);
          return 0;
        }
        break;
      default: break;
    }
  }
  return DefWindowProcA(Window, Msg, WParam, LParam);
}

void TYORLImage::ZoomCapture(LPARAM Point, bool NewList) {
  const int x = static_cast<short>(LOWORD(Point)), y = static_cast<short>(HIWORD(Point));
  // The frame is drawn in XOR, so drawing the old rectangle again removes it. This must happen
  // before ZoomRect changes.
  DrawZoomRect(ZoomRect, false);
  if (NewList) SetBitmapList(nullptr);
  const int zoom = std::max(1, GetPaintZoomFactor());
  RECT client = ClientRect();
  // The screen area that fills the view at this zoom: 400 pixels inside the frame at 200 percent
  // need 200 screen pixels. The limit of 1 on zoom keeps the divisor from being 0.
  const int w = MulDiv(client.right - 2 * frame_width_, 100, zoom);
  const int h = MulDiv(client.bottom - 2 * frame_width_, 100, zoom);
  RECT r{x, y, x + w, y + h};
  OffsetRect(&r, -(w / 2), -(h / 2));
  HDC sdc = GetDC(nullptr);
  const RECT screen{0, 0, GetDeviceCaps(sdc, HORZRES), GetDeviceCaps(sdc, VERTRES)};
  IntersectRect(&r, &r, &screen);
  // Cutting to the screen can leave nothing, for example with the pointer outside it, so at least
  // one pixel is kept to capture.
  if (r.right <= r.left) r.right = r.left + 1;
  if (r.bottom <= r.top) r.bottom = r.top + 1;
  DrawZoomRect(r, false);
  ZoomRect = r;
  struct_YORL_Bitmap shot;
  Y_InitBitmap(&shot, 0, 0, 0);
  const int status = Y_ScreenCaptureBitmap(sdc, &shot, &r);
  ReleaseDC(nullptr, sdc);
  if (status == 1) {
    const bool ref = ref_bitmap_;
    // Reference mode is off for this one assignment, because shot is a local bitmap that is freed
    // just below.
    ref_bitmap_ = false;
    AssignBitmap(&shot);
    ref_bitmap_ = ref;
  }
  Y_FreeBitmap(&shot);
}

void TYORLImage::ZoomChange(WPARAM Key) {
  const int before = GetPaintZoomFactor();
  if (Key == VK_PRIOR || Key == kKeyAdd) scale_x_ *= 2;
  else if (Key == VK_NEXT || Key == kKeySubtract) scale_x_ = std::max(0.015625, scale_x_ / 2);
  else return;
  SetAutoRepaint(false);
  scale_y_ = scale_x_;
  UpdateViewState();
  POINT p{};
  GetCursorPos(&p);
  // A new scale covers a different piece of screen, so the area under the pointer is captured
  // again at once, without waiting for a mouse move.
  ZoomCapture(MAKELPARAM(p.x, p.y), false);
  SetAutoRepaint(true);
  const int after = GetPaintZoomFactor();
  // The cursor is replaced only when the zoom crosses 100 percent: 60 to 120 switches to the plus
  // lens, while 120 to 240 changes nothing.
  if ((before >= 100) != (after >= 100)) ::SetCursor(ZoomCursor(after >= 100));
}

void TYORLImage::DrawZoomRect(const RECT &Rect, bool InPaint) {
  if (!EnableZoomInRect || !ZoomWindow) return;
  // All zeros is the value ZoomStart sets and means that no frame has been drawn yet, so there is
  // none to erase.
  if (!Rect.left && !Rect.top && !Rect.right && !Rect.bottom) return;
  RECT r = Rect;
  // One pixel larger all round, so the frame lies just outside the captured area and does not show
  // up in the picture.
  InflateRect(&r, 1, 1);
  PAINTSTRUCT ps;
  HDC dc = InPaint ? BeginPaint(ZoomWindow, &ps) : GetDC(ZoomWindow);
  if (!dc) return;
  const int rop = SetROP2(dc, R2_XORPEN);
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  HGDIOBJ pen = SelectObject(dc, GetStockObject(WHITE_PEN));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  // The original pen and brush go back in before the device context is given up.
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  SetROP2(dc, rop);
  if (InPaint) EndPaint(ZoomWindow, &ps);
  else ReleaseDC(ZoomWindow, dc);
}

// Undoes the temporary settings of ZoomStart and then reports the top left corner of the last
// captured area. ZoomStart and CaptureWndProc call it with ZoomWindow already cleared, so an
// OnZoomInDone handler may start a new zoom.
void TYORLImage::zoomEnd() {
  SetAutoScroll(zoom_saved_.auto_scroll);
  SetAutoRepaint(zoom_saved_.auto_repaint);
  SetBackErase(zoom_saved_.back_erase);
  SetPaintEffect(zoom_saved_.paint_effect);
  SetPaintMaxPasses(zoom_saved_.max_passes);
  ::SetCursor(ZoomOldCursor);
  if (!Designing()) OnZoomInDone(this, ZoomRect.left, ZoomRect.top);
}

void TYORLImage::DestroyViewAids() {
  if (mag_active_ && HandleAllocated()) Y_StopMagGlass(Handle());
  mag_active_ = false;
  if (PanWindow) {
    HWND p = PanWindow;
    // Cleared before the call that destroys the window, so that code run by its notifications no
    // longer finds a live handle.
    PanWindow = nullptr;
    PanWinShown = false;
    Y_DestroyPanWindow(p);
  }
  if (ZoomWindow) {
    HWND z = ZoomWindow;
    ZoomWindow = nullptr;
    // Cuts the window's link to the control before it is destroyed. Unlike the normal end of a
    // zoom, this neither restores the saved settings nor raises OnZoomInDone.
    SetWindowLongPtrA(z, 0, 0);
    ReleaseCapture();
    DestroyWindow(z);
  }
  if (HandleAllocated()) KillTimer(Handle(), kZoomTimerId);
}

}  // namespace yorlvcl
