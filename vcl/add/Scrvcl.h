/* The screen capture component: the capture library's options as
 * properties, one method per capture kind, the option dialogs, and events
 * per captured image and per hot-key press. */
#pragma once

#include <YErrCode.h>

#include <yx/vcl/classes.h>
#include <yx/vcl/controls.h>
#include <yx/vcl/graphics.h>
#include <yx/vcl/sysutils.h>
#include <yx/yxkernel.h>
#include <yx/yxscreencapture.h>

#include <string>

namespace yorlvcl {

using vcl::Exception;
using vcl::TObject;
YXVCL_EXCEPTION(EYORLSCRError, Exception)

inline constexpr char kCaptureImageEventName[] = "TYORLCaptureImage";
using TYORLCaptureImage = vcl::TNamedEvent<void(TObject *, int), kCaptureImageEventName>;
inline constexpr char kCaptureHotKeyEventName[] = "TYORLCaptureHotKeyPressed";
using TYORLCaptureHotKeyPressed = vcl::TNamedEvent<void(TObject *, int), kCaptureHotKeyEventName>;

class YXVCL_API TYORLScr : public vcl::TComponent {
  VCL_CLASS(TYORLScr, vcl::TComponent)
  explicit TYORLScr(TComponent *AOwner);
  ~TYORLScr() override;

  int CaptureActiveClient();
  int CaptureActiveWindow();
  int CaptureFullScreen();
  int CaptureMenuUnderCursor();
  int CaptureWindowUnderCursor();
  int CaptureWallPaper();
  int CaptureSelectedObject();
  int CaptureMouseCursor();
  int CaptureArea(int Type);
  int CaptureGetResourceCount(const std::string &FileName, int ResType, int &Count);
  int CaptureOptionDlg(vcl::TWinControl *Parent);
  int CaptureAreaOptionDlg(vcl::TWinControl *Parent);
  int CaptureObjectOptionDlg(vcl::TWinControl *Parent);
  int StartCapture();
  int StopCapture();
  void ResetAreaOptions() { Y_GetDefaultAreaOption(&area_); }
  void ResetObjectOptions() { Y_GetDefaultObjectOption(&object_); }

  struct_YORL_Bitmap *GetBitmap() { return (bitmap_ && (bitmap_->uFlags & 1)) ? bitmap_ : nullptr; }
  void SetBitmap(struct_YORL_Bitmap *Value);
  int GetCaptureAreaType() const { return area_.nAreaType; }
  HWND GetCaptureInfohWnd() const { return info_.hWnd; }
  int GetCaptureInfoLeft() const { return info_.rcArea.left; }
  int GetCaptureInfoTop() const { return info_.rcArea.top; }
  int GetCaptureInfoWidth() const { return info_.rcArea.right - info_.rcArea.left; }
  int GetCaptureInfoHeight() const { return info_.rcArea.bottom - info_.rcArea.top; }
  std::string GetErrorMsg() const { return GetErrorStr(last_error_); }
  bool IsCaptureActive() const { return Y_IsCaptureActive() != 0; }
  int LastError() const { return last_error_; }
  const YORLCAPTUREAREAOPTION &AreaOptions() const { return area_; }

  /* ---- general options ---- */
  int CaptureCount() const { return count_; }
  void SetCaptureCount(int Value);
  int CaptureDelay() const { return delay_; }
  void SetCaptureDelay(int Value);
  int CaptureInterval() const { return interval_; }
  void SetCaptureInterval(int Value);
  int CaptureHotKey() const { return hot_key_; }
  void SetCaptureHotKey(int Value);
  int CaptureCancelKey() const { return cancel_key_; }
  void SetCaptureCancelKey(int Value);
  int CaptureHotKeyModifiers() const { return modifiers_ >= 0 && modifiers_ <= 7 ? modifiers_ : 0; }
  void SetCaptureHotKeyModifiers(int Value);
  /* ---- area and object options ---- */
  int CaptureAreaZoomFactor() const { return static_cast<int>((area_.uFlags & CAPTURE_AREA_ZOOM_MASK) >> 12); }
  void SetCaptureAreaZoomFactor(int Value);
  vcl::TBrushStyle CaptureAreaFillPattern() const;
  void SetCaptureAreaFillPattern(vcl::TBrushStyle Value);
  vcl::TPenStyle CaptureAreaDrawLineStyle() const;
  void SetCaptureAreaDrawLineStyle(vcl::TPenStyle Value);
  int CaptureObjectBorderWidth() const { return object_.nBorderWidth; }
  void SetCaptureObjectBorderWidth(int Value);
  vcl::TColor CaptureAreaDrawLineColor() const { return line_color_; }
  void SetCaptureAreaDrawLineColor(vcl::TColor Value);
  bool CaptureAreaBitmapWithRegion() const { return Flag(CAPTURE_AREA_BITMAP_WITH_REGION); }
  void SetCaptureAreaBitmapWithRegion(bool v) { SetFlag(CAPTURE_AREA_BITMAP_WITH_REGION, v); }
  bool CaptureAreaIncludeCursor() const { return Flag(CAPTURE_AREA_INCLUDE_CURSOR); }
  void SetCaptureAreaIncludeCursor(bool v) { SetFlag(CAPTURE_AREA_INCLUDE_CURSOR, v); }
  bool CaptureAreaEnableKeyboard() const { return Flag(CAPTURE_AREA_ENABLE_KEYBOARD); }
  void SetCaptureAreaEnableKeyboard(bool v) { SetFlag(CAPTURE_AREA_ENABLE_KEYBOARD, v); }
  bool CaptureObjectInvert() const { return (object_.uFlags & CAPTURE_OBJECT_INVERT) != 0; }
  void SetCaptureObjectInvert(bool v) {
    object_.uFlags = v ? (object_.uFlags | CAPTURE_OBJECT_INVERT) : (object_.uFlags & ~CAPTURE_OBJECT_INVERT);
  }
  bool CaptureAreaUseCrossLinesCursor() const { return cross_lines_; }
  void SetCaptureAreaUseCrossLinesCursor(bool v) { cross_lines_ = v; }
  vcl::TColor TransparentColor() const { return transparent_; }
  void SetTransparentColor(vcl::TColor v) { transparent_ = v; }
  bool EnableMethodErrors() const { return method_errors_; }
  void SetEnableMethodErrors(bool v) { method_errors_ = v; }

  TYORLCaptureImage OnCaptureImage;
  TYORLCaptureHotKeyPressed OnCaptureHotKeyPressed;

 private:
  bool Flag(uint32_t f) const { return (area_.uFlags & f) != 0; }
  void SetFlag(uint32_t f, bool v) { area_.uFlags = v ? (area_.uFlags | f) : (area_.uFlags & ~f); }
  int Check(int Status, const char *Name);
  [[noreturn]] void Invalid(const char *Property, bool Capital = false);
  void PreCapture();
  void CaptureOptionsChanged();
  static int CaptureBitmapCallBack(struct_YORL_Bitmap *Bitmap, YORLCAPTUREINFO *Info, void *User);
  static int CaptureHotKeyCallBack(int HotKey, UINT Modifiers, void *User);
  using SimpleCapture = int (*)(struct_YORL_Bitmap *, YORLCAPTUREINFO *, CAPTURECALLBACK, void *);
  int Simple(SimpleCapture Call, const char *Name);

  char exe_name_[260] = "";
  struct_YORL_Bitmap *bitmap_ = nullptr;
  int counter_ = 0;
  bool method_errors_ = true, cross_lines_ = true;
  int count_ = 1, hot_key_ = 122, modifiers_ = 0, cancel_key_ = 27, delay_ = 0, interval_ = 10;
  vcl::TColor line_color_ = 0xFFFFFF, transparent_ = 0xFFFFFF;
  int last_error_ = 1;
  YORLCAPTUREINFO info_{};
  YORLCAPTUREAREAOPTION area_{};
  YORLCAPTUREOBJECTOPTION object_{};
};

YXVCL_API void RegisterScrvcl();

}  // namespace yorlvcl
