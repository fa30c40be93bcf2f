#include "Scrvcl.h"

#include "Mnprpedt.h"

#include <yx/vcl/design.h>
#include <yx/vcl/forms.h>
#include <yx/vcl/typinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace yorlvcl {

using namespace vcl;

namespace {
const TEnumInfo kPenInfo{"TPenStyle", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
const TEnumInfo kBrushInfo{"TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                           "bsBDiagonal", "bsCross", "bsDiagCross"}};
// the library's fill patterns in the order of TBrushStyle (bsClear has none)
constexpr int kPatterns[] = {6, -1, 0, 1, 2, 3, 4, 5};

// the components alive, and the one whose hot-key callback the library holds
std::set<const TYORLScr *> &Live() {
  static std::set<const TYORLScr *> live;
  return live;
}
const TYORLScr *g_hot_key_owner = nullptr;
// the component whose bitmap the running (or waiting) capture writes into
const TYORLScr *g_capture_owner = nullptr;

// a resource identifier is a name, or a number not above 0xFFFF
std::string ResIdText(const char *Id) {
  const auto n = reinterpret_cast<uintptr_t>(Id);
  if (n > 0xFFFF) return Id;
  char text[8];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(n));
  return text;
}

HCURSOR ScreenCursor(int Index) { return Screen ? Screen->Cursors(Index) : nullptr; }
}  // namespace

VCL_IMPLEMENT_CLASS(
    TYORLScr,
    {BooleanProp<&TYORLScr::CaptureAreaBitmapWithRegion, &TYORLScr::SetCaptureAreaBitmapWithRegion>(
         "CaptureAreaBitmapWithRegion")
         .Default(1),
     CursorProp<&TYORLScr::CaptureAreaDrawCursor, &TYORLScr::SetCaptureAreaDrawCursor>("CaptureAreaDrawCursor")
         .Default(-1),
     IntegerProp<&TYORLScr::CaptureAreaDrawEllipseHeight, &TYORLScr::SetCaptureAreaDrawEllipseHeight>(
         "CaptureAreaDrawEllipseHeight")
         .Default(100),
     IntegerProp<&TYORLScr::CaptureAreaDrawEllipseWidth, &TYORLScr::SetCaptureAreaDrawEllipseWidth>(
         "CaptureAreaDrawEllipseWidth")
         .Default(100),
     ColorProp<&TYORLScr::CaptureAreaDrawLineColor, &TYORLScr::SetCaptureAreaDrawLineColor>("CaptureAreaDrawLineColor")
         .Default(0xFFFFFF),
     EnumProp<&TYORLScr::CaptureAreaDrawLineStyle, &TYORLScr::SetCaptureAreaDrawLineStyle>("CaptureAreaDrawLineStyle",
                                                                                          kPenInfo)
         .Default(1),
     BooleanProp<&TYORLScr::CaptureAreaEnableKeyboard, &TYORLScr::SetCaptureAreaEnableKeyboard>(
         "CaptureAreaEnableKeyboard")
         .Default(1),
     ColorProp<&TYORLScr::CaptureAreaFillBackColor, &TYORLScr::SetCaptureAreaFillBackColor>("CaptureAreaFillBackColor")
         .Default(0xFFFFFF),
     ColorProp<&TYORLScr::CaptureAreaFillForeColor, &TYORLScr::SetCaptureAreaFillForeColor>("CaptureAreaFillForeColor")
         .Default(0),
     EnumProp<&TYORLScr::CaptureAreaFillPattern, &TYORLScr::SetCaptureAreaFillPattern>("CaptureAreaFillPattern",
                                                                                      kBrushInfo)
         .Default(0),
     BooleanProp<&TYORLScr::CaptureAreaIncludeCursor, &TYORLScr::SetCaptureAreaIncludeCursor>(
         "CaptureAreaIncludeCursor")
         .Default(0),
     BooleanProp<&TYORLScr::CaptureAreaSensitiveInfoWindow, &TYORLScr::SetCaptureAreaSensitiveInfoWindow>(
         "CaptureAreaSensitiveInfoWindow")
         .Default(1),
     BooleanProp<&TYORLScr::CaptureAreaShowAreaSize, &TYORLScr::SetCaptureAreaShowAreaSize>("CaptureAreaShowAreaSize")
         .Default(1),
     BooleanProp<&TYORLScr::CaptureAreaShowCursorPosition, &TYORLScr::SetCaptureAreaShowCursorPosition>(
         "CaptureAreaShowCursorPosition")
         .Default(1),
     BooleanProp<&TYORLScr::CaptureAreaShowDrawCursor, &TYORLScr::SetCaptureAreaShowDrawCursor>(
         "CaptureAreaShowDrawCursor")
         .Default(1),
     BooleanProp<&TYORLScr::CaptureAreaShowInfoWindow, &TYORLScr::SetCaptureAreaShowInfoWindow>(
         "CaptureAreaShowInfoWindow")
         .Default(1),
     BooleanProp<&TYORLScr::CaptureAreaShowOpaqueText, &TYORLScr::SetCaptureAreaShowOpaqueText>(
         "CaptureAreaShowOpaqueText")
         .Default(1),
     ColorProp<&TYORLScr::CaptureAreaTextBackColor, &TYORLScr::SetCaptureAreaTextBackColor>("CaptureAreaTextBackColor")
         .Default(0xFFFFFF),
     ColorProp<&TYORLScr::CaptureAreaTextForeColor, &TYORLScr::SetCaptureAreaTextForeColor>("CaptureAreaTextForeColor")
         .Default(0),
     BooleanProp<&TYORLScr::CaptureAreaUseCrossLinesCursor, &TYORLScr::SetCaptureAreaUseCrossLinesCursor>(
         "CaptureAreaUseCrossLinesCursor")
         .Default(1),
     IntegerProp<&TYORLScr::CaptureAreaZoomFactor, &TYORLScr::SetCaptureAreaZoomFactor>("CaptureAreaZoomFactor")
         .Default(2),
     IntegerProp<&TYORLScr::CaptureCancelKey, &TYORLScr::SetCaptureCancelKey>("CaptureCancelKey").Default(27),
     IntegerProp<&TYORLScr::CaptureCount, &TYORLScr::SetCaptureCount>("CaptureCount").Default(1),
     CursorProp<&TYORLScr::CaptureCursor, &TYORLScr::SetCaptureCursor>("CaptureCursor").Default(-1),
     IntegerProp<&TYORLScr::CaptureDelay, &TYORLScr::SetCaptureDelay>("CaptureDelay").Default(0),
     IntegerProp<&TYORLScr::CaptureHotKey, &TYORLScr::SetCaptureHotKey>("CaptureHotKey").Default(122),
     IntegerProp<&TYORLScr::CaptureHotKeyModifiers, &TYORLScr::SetCaptureHotKeyModifiers>("CaptureHotKeyModifiers")
         .Default(0),
     IntegerProp<&TYORLScr::CaptureInterval, &TYORLScr::SetCaptureInterval>("CaptureInterval").Default(10),
     IntegerProp<&TYORLScr::CaptureObjectBorderWidth, &TYORLScr::SetCaptureObjectBorderWidth>(
         "CaptureObjectBorderWidth")
         .Default(5),
     BooleanProp<&TYORLScr::CaptureObjectEnableKeyboard, &TYORLScr::SetCaptureObjectEnableKeyboard>(
         "CaptureObjectEnableKeyboard")
         .Default(1),
     BooleanProp<&TYORLScr::CaptureObjectInvert, &TYORLScr::SetCaptureObjectInvert>("CaptureObjectInvert").Default(0),
     CursorProp<&TYORLScr::CaptureObjectSelectCursor, &TYORLScr::SetCaptureObjectSelectCursor>(
         "CaptureObjectSelectCursor")
         .Default(-1),
     CursorProp<&TYORLScr::CaptureStatusCursor, &TYORLScr::SetCaptureStatusCursor>("CaptureStatusCursor").Default(-1),
     BooleanProp<&TYORLScr::EnableMethodErrors, &TYORLScr::SetEnableMethodErrors>("EnableMethodErrors").Default(1),
     ColorProp<&TYORLScr::TransparentColor, &TYORLScr::SetTransparentColor>("TransparentColor").Default(0xFFFFFF),
     EventProp<&TYORLScr::OnCaptureImage>("OnCaptureImage"),
     EventProp<&TYORLScr::OnCaptureHotKeyPressed>("OnCaptureHotKeyPressed")})

static TClassRegistration g_scr_classes{&TYORLScr::StaticClass};

TYORLScr::TYORLScr(TComponent *AOwner) : TComponent(AOwner) {
  Live().insert(this);
  Y_CaptureSetHotKeyCallback(&CaptureHotKeyCallBack, this);
  g_hot_key_owner = this;
  bitmap_ = static_cast<struct_YORL_Bitmap *>(std::calloc(1, sizeof(struct_YORL_Bitmap)));
  Y_GetDefaultAreaOption(&area_);
  Y_GetDefaultObjectOption(&object_);
  YORLCAPTUREOPTION o{};
  if (Y_GetCaptureOption(&o) == 1) {
    hot_key_ = o.nHotKey;
    modifiers_ = static_cast<int>(o.uHotKeyModifiers);
    cancel_key_ = o.nCancelKey;
    delay_ = o.nDelay;
    count_ = o.nCount;
    interval_ = o.nInterval;
  }
  info_.pszExeName = exe_name_;
  info_.uExeNameSize = sizeof exe_name_;
}

TYORLScr::~TYORLScr() {
  // the library must not call a component that is gone
  if (g_hot_key_owner == this) {
    Y_CaptureSetHotKeyCallback(nullptr, nullptr);
    g_hot_key_owner = nullptr;
  }
  // a capture still running would write into the bitmap freed below
  if (g_capture_owner == this) {
    Y_StopCapture();
    g_capture_owner = nullptr;
  }
  Live().erase(this);
  if (bitmap_) {
    if (bitmap_->uFlags & 1) Y_FreeBitmap(bitmap_);
    std::free(bitmap_);
  }
}

/* ---- errors ----------------------------------------------------------------- */

int TYORLScr::Check(int Status, const char *Name) {
  last_error_ = Status;
  if (Status != 1 && method_errors_)
    throw EYORLSCRError::CreateFmt("%s \nError code: %d\n%s: %s ",
                                   {this->Name(), Status, std::string(Name), GetErrorStr(Status)});
  return Status;
}

void TYORLScr::Invalid(const char *Property, bool Capital) {
  last_error_ = 0;
  const std::string text = Capital ? "Invalid property Value" : "Invalid property value";
  if (Has(csDesigning)) throw EYORLSCRError(text);
  throw EYORLSCRError(Name() + "\n" + Property + ": " + text);
}

/* ---- options --------------------------------------------------------------- */

void TYORLScr::CaptureOptionsChanged() {
  YORLCAPTUREOPTION o{};
  Y_GetCaptureOption(&o);
  o.nHotKey = hot_key_;
  o.uHotKeyModifiers = static_cast<uint32_t>(modifiers_);
  o.nCancelKey = cancel_key_;
  o.nDelay = delay_;
  o.nCount = count_;
  o.nInterval = interval_;
  Y_SetCaptureOption(&o);
}

void TYORLScr::SetCaptureCount(int Value) {
  if (Value < 0 || Value > 120) Invalid("CaptureCount", true);
  count_ = Value;
  CaptureOptionsChanged();
}
void TYORLScr::SetCaptureDelay(int Value) {
  if (Value < 0 || Value > 60999) Invalid("CaptureDelay", true);
  delay_ = Value;
  CaptureOptionsChanged();
}
void TYORLScr::SetCaptureInterval(int Value) {
  if (Value < 0 || Value > 60999) Invalid("CaptureInterval");
  interval_ = Value;
  CaptureOptionsChanged();
}
void TYORLScr::SetCaptureHotKey(int Value) {
  if (Value < 0 || Value > 255) Invalid("CaptureHotKey", true);
  if (Value == cancel_key_ && hot_key_ != 0 && modifiers_ == 0) Invalid("CaptureHotKey", true);
  hot_key_ = Value;
  CaptureOptionsChanged();
}
void TYORLScr::SetCaptureCancelKey(int Value) {
  if (Value < 0 || Value > 255) Invalid("CaptureCancelKey");
  if (Value == hot_key_ && hot_key_ != 0 && modifiers_ == 0) Invalid("CaptureCancelKey");
  cancel_key_ = Value;
  CaptureOptionsChanged();
}
void TYORLScr::SetCaptureHotKeyModifiers(int Value) {
  if (Value < 0 || Value > 7) Invalid("CaptureHotKeyModifiers");
  modifiers_ = Value;
  CaptureOptionsChanged();
}
void TYORLScr::SetCaptureAreaZoomFactor(int Value) {
  if (Value < 1 || Value > 15) Invalid("CaptureAreaZoomFactor", true);
  area_.uFlags = (area_.uFlags & ~CAPTURE_AREA_ZOOM_MASK) | (static_cast<uint32_t>(Value) << CAPTURE_AREA_ZOOM_SHIFT);
}
TBrushStyle TYORLScr::CaptureAreaFillPattern() const {
  for (int i = 0; i < 8; ++i)
    if (kPatterns[i] == area_.nFillPattern) return static_cast<TBrushStyle>(i);
  return bsSolid;
}
void TYORLScr::SetCaptureAreaFillPattern(TBrushStyle Value) {
  if (Value < bsSolid || Value > bsDiagCross || kPatterns[Value] < 0) Invalid("CaptureAreaFillPattern");
  area_.nFillPattern = kPatterns[Value];
}
TPenStyle TYORLScr::CaptureAreaDrawLineStyle() const {
  return area_.nLineStyle >= 0 && area_.nLineStyle <= 4 ? static_cast<TPenStyle>(area_.nLineStyle) : psSolid;
}
void TYORLScr::SetCaptureAreaDrawLineStyle(TPenStyle Value) {
  if (Value < psSolid || Value > psDashDotDot) Invalid("CaptureAreaDrawLineStyle");
  area_.nLineStyle = Value;
}
void TYORLScr::SetCaptureObjectBorderWidth(int Value) {
  if (Value < 0) Invalid("CaptureObjectBorderWidth");
  object_.nBorderWidth = Value;
}

int TYORLScr::SetAreaInfo(int32_t &Field, int Value, bool Accepted, const char *Name) {
  if (!Accepted) return Check(-13, Name);
  Field = Value;
  return last_error_ = 1;
}
void TYORLScr::SetCaptureAreaInfoLeft(int Value) {
  SetAreaInfo(area_.nInfoLeft, Value, Value >= CAPTURE_AREA_INFOWND_POS_RIGHT, "CaptureAreaInfoLeft");
}
void TYORLScr::SetCaptureAreaInfoTop(int Value) {
  SetAreaInfo(area_.nInfoTop, Value,
              Value >= 0 || Value == CAPTURE_AREA_INFOWND_POS_TOP || Value == CAPTURE_AREA_INFOWND_POS_BOTTOM,
              "CaptureAreaInfoTop");
}
void TYORLScr::SetCaptureAreaInfoWidth(int Value) {
  SetAreaInfo(area_.nInfoWidth, Value, Value != 0 && Value >= CAPTURE_AREA_INFOWND_SIZE_XLARGE, "CaptureAreaInfoWidth");
}
void TYORLScr::SetCaptureAreaInfoHeight(int Value) {
  SetAreaInfo(area_.nInfoHeight, Value, Value != 0 && Value >= CAPTURE_AREA_INFOWND_SIZE_XLARGE,
              "CaptureAreaInfoHeight");
}

// the area dialog may have changed colours: the properties follow the record
void TYORLScr::CaptureAreaOptionsChanged() {
  const struct {
    TColor &field;
    COLORREF rgb;
  } colours[] = {{line_color_, area_.crLineColor},     {fill_fore_, area_.crFillForeColor},
                 {fill_back_, area_.crFillBackColor},  {text_fore_, area_.crTextForeColor},
                 {text_back_, area_.crTextBackColor}};
  for (const auto &c : colours)
    if (static_cast<COLORREF>(ColorToRGB(c.field)) != c.rgb) c.field = static_cast<TColor>(c.rgb);
}

void TYORLScr::PostOptionsChange(TOptionsChangeType Kind) {
  HCURSOR h = nullptr;
  TCursor *property = nullptr;
  YORLCAPTUREOPTION o{};
  switch (Kind) {
    case ocCaptureCursor:
      Y_GetCaptureOption(&o);
      h = o.hCaptureCursor, property = &capture_cursor_;
      break;
    case ocCaptureStatusCursor:
      Y_GetCaptureOption(&o);
      h = o.hStatusCursor, property = &status_cursor_;
      break;
    case ocCaptureAreaDrawCursor: h = area_.hDrawCursor, property = &draw_cursor_; break;
    case ocCaptureObjectSelectCursor: h = object_.hSelectCursor, property = &select_cursor_; break;
  }
  if (!property) return;
  for (int i = crHandPoint; i <= crDefault; ++i)
    if (ScreenCursor(i) == h) {
      *property = static_cast<TCursor>(i);
      return;
    }
}

void TYORLScr::SetBitmap(struct_YORL_Bitmap *Value) {
  if (!bitmap_) {
    last_error_ = -1;
    throw EYORLSCRError::CreateFmt("%s \nError code: %d\n%s: %s ", {Name(), -1, std::string("Bitmap"), GetErrorStr(-1)});
  }
  if (bitmap_->uFlags & 1) Y_FreeBitmap(bitmap_);
  Y_InitBitmap(bitmap_, 0, 0, 0);
  if (!Value) return;
  Check((Value->uFlags & 1) ? Y_CopyBitmap(bitmap_, Value) : -2, "Bitmap");
}

/* ---- captures --------------------------------------------------------------- */

void TYORLScr::PreCapture() {
  counter_ = 0;
  Y_StopCapture();
  g_capture_owner = this;
  exe_name_[0] = 0;
  YORLCAPTUREOPTION o{};
  Y_GetCaptureOption(&o);
  o.hCaptureCursor = ScreenCursor(capture_cursor_);
  o.hStatusCursor = ScreenCursor(status_cursor_);
  Y_SetCaptureOption(&o);
  area_.hDrawCursor = ScreenCursor(draw_cursor_);
  object_.hSelectCursor = ScreenCursor(select_cursor_);
  if (bitmap_ && (bitmap_->uFlags & 1)) {
    Y_FreeBitmap(bitmap_);
    Y_InitBitmap(bitmap_, 0, 0, 0);
  }
}

int TYORLScr::CaptureBitmapCallBack(struct_YORL_Bitmap *, YORLCAPTUREINFO *Info, void *User) {
  auto *self = static_cast<TYORLScr *>(User);
  if (!self || !Live().count(self)) return 1;
  if (Info) {
    char *name = self->info_.pszExeName;
    const uint32_t size = self->info_.uExeNameSize;
    self->info_ = *Info;
    self->info_.pszExeName = name;
    self->info_.uExeNameSize = size;
    // the library's name lives only during this call
    self->res_id_ = ResIdText(Info->pszResID);
    self->info_.pszResID = nullptr;
  } else {
    self->res_id_ = ResIdText(nullptr);
    self->info_ = YORLCAPTUREINFO{};
    self->info_.pszExeName = self->exe_name_;
    self->info_.uExeNameSize = sizeof self->exe_name_;
  }
  ++self->counter_;
  if (!self->Has(csDesigning)) self->OnCaptureImage(self, self->counter_);
  return 1;
}

int TYORLScr::CaptureHotKeyCallBack(int, UINT, void *User) {
  auto *self = static_cast<TYORLScr *>(User);
  // a component that is gone is never called
  if (!self || !Live().count(self)) return 1;
  self->counter_ = 0;
  if (!self->Has(csDesigning)) self->OnCaptureHotKeyPressed(self, 0);
  return 1;
}

int TYORLScr::Simple(SimpleCapture Call, const char *Name) {
  PreCapture();
  return Check(Call(bitmap_, &info_, &CaptureBitmapCallBack, this), Name);
}
int TYORLScr::CaptureActiveClient() { return Simple(&Y_CaptureActiveClient, "CaptureActiveClient"); }
int TYORLScr::CaptureActiveWindow() { return Simple(&Y_CaptureActiveWindow, "CaptureActiveWindow"); }
int TYORLScr::CaptureFullScreen() { return Simple(&Y_CaptureFullScreen, "CaptureFullScreen"); }
int TYORLScr::CaptureMenuUnderCursor() { return Simple(&Y_CaptureMenuUnderCursor, "CaptureMenuUnderCursor"); }
int TYORLScr::CaptureWindowUnderCursor() { return Simple(&Y_CaptureWindowUnderCursor, "CaptureWindowUnderCursor"); }
int TYORLScr::CaptureWallPaper() { return Simple(&Y_CaptureWallPaper, "CaptureWallPaper"); }

int TYORLScr::CaptureSelectedObject() {
  PreCapture();
  return Check(Y_CaptureSelectedObject(bitmap_, &object_, &info_, &CaptureBitmapCallBack, this),
               "CaptureSelectedObject");
}
int TYORLScr::CaptureMouseCursor() {
  PreCapture();
  return Check(Y_CaptureMouseCursor(bitmap_, static_cast<COLORREF>(transparent_), &info_, &CaptureBitmapCallBack, this),
               "CaptureMouseCursor");
}
int TYORLScr::CaptureArea(int Type) {
  if (Type) area_.nAreaType = Type;
  PreCapture();
  if (cross_lines_) area_.hDrawCursor = CAPTURE_AREA_CROSSLINES_CURSOR;
  return Check(Y_CaptureArea(bitmap_, &area_, &info_, &CaptureBitmapCallBack, this), "CaptureArea");
}
int TYORLScr::CaptureEXE(const std::string &FileName, int ResType, const char *ResID, bool bResIDIsNumber,
                         bool bFlag) {
  const char *id = ResID;
  if (bResIDIsNumber) {
    const int n = StrToInt(ResID ? ResID : "");
    id = reinterpret_cast<const char *>(static_cast<uintptr_t>(static_cast<uint16_t>(n)));
  }
  PreCapture();
  const int s = Y_CaptureFromExe(bitmap_, FileName.c_str(), ResType, id, bFlag ? -1 : 0,
                                 static_cast<COLORREF>(ColorToRGB(transparent_)), &CaptureBitmapCallBack, this);
  // the library names no executable for this capture: the buffer gets the file's
  if (s == 1) std::snprintf(exe_name_, sizeof exe_name_, "%s", FileName.c_str());
  return Check(s, "CaptureEXE");
}
int TYORLScr::CaptureEXEDlg(TWinControl *, const std::string &FileName, int ResType, int DialogType) {
  PreCapture();
  COLORREF transparent = static_cast<COLORREF>(transparent_);
  int s = Y_CaptureFromExeDlg(bitmap_, FileName.c_str(), &transparent, ResType, DialogType, &info_,
                              &CaptureBitmapCallBack, this);
  transparent_ = static_cast<TColor>(transparent);
  if (s == 2) s = -100;
  return Check(s, "CaptureEXEDlg");
}
int TYORLScr::CaptureGetResourceCount(const std::string &FileName, int ResType, int &Count) {
  int32_t n = 0;
  const int s = Y_CaptureGetResCount(FileName.c_str(), ResType, &n);
  Count = n;
  return Check(s, "CaptureGetResourceCount");
}

int TYORLScr::CaptureOptionDlg(TWinControl *Parent) {
  PreCapture();
  YORLCAPTUREOPTION o{};
  Y_GetCaptureOption(&o);
  o.nHotKey = hot_key_;
  o.uHotKeyModifiers = static_cast<uint32_t>(modifiers_);
  o.nCancelKey = cancel_key_;
  o.nDelay = delay_;
  o.nCount = count_;
  o.nInterval = interval_;
  int s = Y_SetCaptureOptionDlg(Parent ? Parent->Handle() : nullptr, &o);
  if (s == 2) s = -100;
  if (s == 1) {
    hot_key_ = o.nHotKey;
    modifiers_ = static_cast<int>(o.uHotKeyModifiers);
    cancel_key_ = o.nCancelKey;
    delay_ = o.nDelay;
    count_ = o.nCount;
    interval_ = o.nInterval;
  }
  PostOptionsChange(ocCaptureCursor);
  PostOptionsChange(ocCaptureStatusCursor);
  return Check(s, "CaptureOptionDlg");
}
int TYORLScr::CaptureAreaOptionDlg(TWinControl *Parent) {
  PreCapture();
  if (cross_lines_) area_.hDrawCursor = CAPTURE_AREA_CROSSLINES_CURSOR;
  int s = Y_CaptureAreaOptionDlg(Parent ? Parent->Handle() : nullptr, &area_, 0);
  cross_lines_ = area_.hDrawCursor == CAPTURE_AREA_CROSSLINES_CURSOR;
  CaptureAreaOptionsChanged();
  PostOptionsChange(ocCaptureAreaDrawCursor);
  if (s == 2) s = -100;
  return Check(s, "CaptureAreaOptionDlg");
}
int TYORLScr::CaptureObjectOptionDlg(TWinControl *Parent) {
  PreCapture();
  int s = Y_CaptureObjectOptionDlg(Parent ? Parent->Handle() : nullptr, &object_, 0);
  PostOptionsChange(ocCaptureObjectSelectCursor);
  if (s == 2) s = -100;
  return Check(s, "CaptureObjectOptionDlg");
}

int TYORLScr::StartCapture() {
  YORLCAPTUREOPTION o{};
  Y_GetCaptureOption(&o);
  if (!Y_IsCaptureActive()) return Check(-351, "StartCapture");
  const struct {
    uint32_t bit;
    BYTE vk;
  } mods[] = {{SCR_MOD_ALT, VK_MENU}, {SCR_MOD_CONTROL, VK_CONTROL}, {SCR_MOD_SHIFT, VK_SHIFT}};
  for (const auto &m : mods)
    if (o.uHotKeyModifiers & m.bit) keybd_event(m.vk, 0, 1, 0);
  keybd_event(static_cast<BYTE>(o.nHotKey), 0, 1, 0);
  keybd_event(static_cast<BYTE>(o.nHotKey), 0, 3, 0);
  for (const auto &m : mods)
    if (o.uHotKeyModifiers & m.bit) keybd_event(m.vk, 0, 3, 0);
  return Check(1, "StartCapture");
}
int TYORLScr::StopCapture() { return Check(Y_StopCapture(), "StopCapture"); }

void RegisterScrvcl() {
  RegisterComponents("Yorvex", {TYORLScr::StaticClass()});
  RegisterPropertyEditor("Integer", TYORLScr::StaticClass(), "CaptureHotKeyModifiers",
                         EditorClass<TCaptureHotKeyModifiersEditor>());
}

}  // namespace yorlvcl
