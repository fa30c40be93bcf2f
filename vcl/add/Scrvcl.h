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

enum TOptionsChangeType { ocCaptureCursor, ocCaptureStatusCursor, ocCaptureAreaDrawCursor, ocCaptureObjectSelectCursor };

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
  int CaptureEXE(const std::string &FileName, int ResType, const char *ResID, bool bResIDIsNumber, bool bFlag);
  int CaptureEXEDlg(vcl::TWinControl *Parent, const std::string &FileName, int ResType, int DialogType);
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
  int GetCaptureInfoResType() const { return info_.nResType; }
  int GetCaptureInfoResIndex() const { return info_.nResIndex; }
  std::string GetCaptureInfoResID() const { return res_id_; }
  std::string GetCaptureInfoExeName() const { return exe_name_; }
  int GetCaptureAreaInfoLeft() const { return area_.nInfoLeft; }
  void SetCaptureAreaInfoLeft(int Value);
  int GetCaptureAreaInfoTop() const { return area_.nInfoTop; }
  void SetCaptureAreaInfoTop(int Value);
  int GetCaptureAreaInfoWidth() const { return area_.nInfoWidth; }
  void SetCaptureAreaInfoWidth(int Value);
  int GetCaptureAreaInfoHeight() const { return area_.nInfoHeight; }
  void SetCaptureAreaInfoHeight(int Value);
  std::string GetErrorMsg() const { return GetErrorStr(last_error_); }
  bool IsCaptureActive() const { return Y_IsCaptureActive() != 0; }
  int LastError() const { return last_error_; }
  const YORLCAPTUREAREAOPTION &AreaOptions() const { return area_; }
  const YORLCAPTUREOBJECTOPTION &ObjectOptions() const { return object_; }
  void PostOptionsChange(TOptionsChangeType Kind);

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
  int CaptureAreaDrawEllipseWidth() const { return area_.nEllipseWidth; }
  void SetCaptureAreaDrawEllipseWidth(int v) { area_.nEllipseWidth = v; }
  int CaptureAreaDrawEllipseHeight() const { return area_.nEllipseHeight; }
  void SetCaptureAreaDrawEllipseHeight(int v) { area_.nEllipseHeight = v; }
  /* colours: the TColor, and its RGB value in the area record */
  vcl::TColor CaptureAreaDrawLineColor() const { return line_color_; }
  void SetCaptureAreaDrawLineColor(vcl::TColor Value) { SetColor(line_color_, area_.crLineColor, Value); }
  vcl::TColor CaptureAreaFillForeColor() const { return fill_fore_; }
  void SetCaptureAreaFillForeColor(vcl::TColor Value) { SetColor(fill_fore_, area_.crFillForeColor, Value); }
  vcl::TColor CaptureAreaFillBackColor() const { return fill_back_; }
  void SetCaptureAreaFillBackColor(vcl::TColor Value) { SetColor(fill_back_, area_.crFillBackColor, Value); }
  vcl::TColor CaptureAreaTextForeColor() const { return text_fore_; }
  void SetCaptureAreaTextForeColor(vcl::TColor Value) { SetColor(text_fore_, area_.crTextForeColor, Value); }
  vcl::TColor CaptureAreaTextBackColor() const { return text_back_; }
  void SetCaptureAreaTextBackColor(vcl::TColor Value) { SetColor(text_back_, area_.crTextBackColor, Value); }
  /* area flags */
  bool CaptureAreaBitmapWithRegion() const { return Flag(CAPTURE_AREA_BITMAP_WITH_REGION); }
  void SetCaptureAreaBitmapWithRegion(bool v) { SetFlag(CAPTURE_AREA_BITMAP_WITH_REGION, v); }
  bool CaptureAreaIncludeCursor() const { return Flag(CAPTURE_AREA_INCLUDE_CURSOR); }
  void SetCaptureAreaIncludeCursor(bool v) { SetFlag(CAPTURE_AREA_INCLUDE_CURSOR, v); }
  bool CaptureAreaEnableKeyboard() const { return Flag(CAPTURE_AREA_ENABLE_KEYBOARD); }
  void SetCaptureAreaEnableKeyboard(bool v) { SetFlag(CAPTURE_AREA_ENABLE_KEYBOARD, v); }
  bool CaptureAreaSensitiveInfoWindow() const { return Flag(CAPTURE_AREA_SENSITIVE_INFOWINDOW); }
  void SetCaptureAreaSensitiveInfoWindow(bool v) { SetFlag(CAPTURE_AREA_SENSITIVE_INFOWINDOW, v); }
  bool CaptureAreaShowAreaSize() const { return Flag(CAPTURE_AREA_SHOW_CAPTURESIZE); }
  void SetCaptureAreaShowAreaSize(bool v) { SetFlag(CAPTURE_AREA_SHOW_CAPTURESIZE, v); }
  bool CaptureAreaShowCursorPosition() const { return Flag(CAPTURE_AREA_SHOW_CURSORPOS); }
  void SetCaptureAreaShowCursorPosition(bool v) { SetFlag(CAPTURE_AREA_SHOW_CURSORPOS, v); }
  bool CaptureAreaShowDrawCursor() const { return Flag(CAPTURE_AREA_SHOW_DRAWCURSOR); }
  void SetCaptureAreaShowDrawCursor(bool v) { SetFlag(CAPTURE_AREA_SHOW_DRAWCURSOR, v); }
  bool CaptureAreaShowInfoWindow() const { return Flag(CAPTURE_AREA_SHOW_INFOWINDOW); }
  void SetCaptureAreaShowInfoWindow(bool v) { SetFlag(CAPTURE_AREA_SHOW_INFOWINDOW, v); }
  bool CaptureAreaShowOpaqueText() const { return Flag(CAPTURE_AREA_SHOW_OPAQUE_TEXT); }
  void SetCaptureAreaShowOpaqueText(bool v) { SetFlag(CAPTURE_AREA_SHOW_OPAQUE_TEXT, v); }
  /* object flags */
  bool CaptureObjectInvert() const { return (object_.uFlags & CAPTURE_OBJECT_INVERT) != 0; }
  void SetCaptureObjectInvert(bool v) { SetObjectFlag(CAPTURE_OBJECT_INVERT, v); }
  bool CaptureObjectEnableKeyboard() const { return (object_.uFlags & CAPTURE_OBJECT_ENABLE_KEYBOARD) != 0; }
  void SetCaptureObjectEnableKeyboard(bool v) { SetObjectFlag(CAPTURE_OBJECT_ENABLE_KEYBOARD, v); }
  /* cursors, as screen cursor indexes; handles are made before each capture */
  vcl::TCursor CaptureCursor() const { return capture_cursor_; }
  void SetCaptureCursor(vcl::TCursor v) {
    capture_cursor_ = v;
    CaptureOptionsChanged();
  }
  vcl::TCursor CaptureStatusCursor() const { return status_cursor_; }
  void SetCaptureStatusCursor(vcl::TCursor v) {
    status_cursor_ = v;
    CaptureOptionsChanged();
  }
  vcl::TCursor CaptureAreaDrawCursor() const { return draw_cursor_; }
  void SetCaptureAreaDrawCursor(vcl::TCursor v) { draw_cursor_ = v; }
  vcl::TCursor CaptureObjectSelectCursor() const { return select_cursor_; }
  void SetCaptureObjectSelectCursor(vcl::TCursor v) { select_cursor_ = v; }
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
  void SetObjectFlag(uint32_t f, bool v) { object_.uFlags = v ? (object_.uFlags | f) : (object_.uFlags & ~f); }
  static void SetColor(vcl::TColor &Field, COLORREF &Rgb, vcl::TColor Value) {
    Field = Value;
    Rgb = static_cast<COLORREF>(vcl::ColorToRGB(Value));
  }
  void CaptureAreaOptionsChanged();
  int SetAreaInfo(int32_t &Field, int Value, bool Accepted, const char *Name);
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
  vcl::TColor line_color_ = 0xFFFFFF, transparent_ = 0xFFFFFF, fill_fore_ = 0, fill_back_ = 0xFFFFFF, text_fore_ = 0,
              text_back_ = 0xFFFFFF;
  vcl::TCursor capture_cursor_ = vcl::crNone, status_cursor_ = vcl::crNone, draw_cursor_ = vcl::crNone,
               select_cursor_ = vcl::crNone;
  std::string res_id_;
  int last_error_ = 1;
  YORLCAPTUREINFO info_{};
  YORLCAPTUREAREAOPTION area_{};
  YORLCAPTUREOBJECTOPTION object_{};
};

YXVCL_API void RegisterScrvcl();

}  // namespace yorlvcl
