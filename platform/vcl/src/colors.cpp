#include <yx/vcl/graphics.h>
#include <yx/yxplatform.h>

namespace vcl {

namespace {

struct Ident {
  int32_t value;
  const char *name;
};

// The first name of a value is the one written.
const Ident kColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    // read, never written
    {clLtGray, "clLtGray"},
    {clDkGray, "clDkGray"},
};
constexpr size_t kListedColors = sizeof kColors / sizeof kColors[0] - 2;

const Ident kCursors[] = {
    {crDefault, "crDefault"},     {crNone, "crNone"},           {crArrow, "crArrow"},
    {crCross, "crCross"},         {crIBeam, "crIBeam"},         {crSize, "crSize"},
    {crSizeNESW, "crSizeNESW"},   {crSizeNS, "crSizeNS"},       {crSizeNWSE, "crSizeNWSE"},
    {crSizeWE, "crSizeWE"},       {crUpArrow, "crUpArrow"},     {crHourGlass, "crHourGlass"},
    {crDrag, "crDrag"},           {crNoDrop, "crNoDrop"},       {crHSplit, "crHSplit"},
    {crVSplit, "crVSplit"},       {crMultiDrag, "crMultiDrag"}, {crSQLWait, "crSQLWait"},
    {crNo, "crNo"},               {crAppStart, "crAppStart"},   {crHelp, "crHelp"},
    {crHandPoint, "crHandPoint"}, {crSizeAll, "crSizeAll"},
};

bool ToIdent(const Ident *table, size_t listed, int32_t v, std::string &out) {
  for (size_t i = 0; i < listed; ++i)
    if (table[i].value == v) {
      out = table[i].name;
      return true;
    }
  return false;
}

bool FromIdent(const Ident *table, size_t count, std::string_view s, int32_t &out) {
  for (size_t i = 0; i < count; ++i)
    if (SameText(table[i].name, s)) {
      out = table[i].value;
      return true;
    }
  return false;
}

}  // namespace

uint32_t ColorToRGB(TColor Color) {
  if (Color < 0) return GetSysColor(Color & 0xFF) & 0xFFFFFF;
  return static_cast<uint32_t>(Color);
}

bool ColorToIdent(TColor Color, std::string &Ident) { return ToIdent(kColors, kListedColors, Color, Ident); }

bool IdentToColor(std::string_view Ident, TColor &Color) { return FromIdent(kColors, sizeof kColors / sizeof kColors[0], Ident, Color); }

std::string ColorToString(TColor Color) {
  std::string s;
  if (ColorToIdent(Color, s)) return s;
  return Format("$%.8x", {static_cast<uint32_t>(Color)});
}

TColor StringToColor(std::string_view S) {
  TColor c;
  if (IdentToColor(S, c)) return c;
  int64_t v;
  if (!TryStrToInt64(S, v) || v < INT32_MIN || v > 0xFFFFFFFFll)
    throw EConvertError::CreateFmt("'%s' is not a valid colour", {S});
  return static_cast<TColor>(static_cast<uint32_t>(v));
}

void GetColorValues(const std::function<void(const std::string &)> &Proc) {
  for (size_t i = 0; i < kListedColors; ++i) Proc(kColors[i].name);
}

bool CursorToIdent(TCursor Cursor, std::string &Ident) {
  return ToIdent(kCursors, sizeof kCursors / sizeof kCursors[0], Cursor, Ident);
}

bool IdentToCursor(std::string_view Ident, TCursor &Cursor) {
  int32_t v;
  if (!FromIdent(kCursors, sizeof kCursors / sizeof kCursors[0], Ident, v)) return false;
  Cursor = static_cast<TCursor>(v);
  return true;
}

std::string CursorToString(TCursor Cursor) {
  std::string s;
  if (CursorToIdent(Cursor, s)) return s;
  return std::to_string(Cursor);
}

TCursor StringToCursor(std::string_view S) {
  TCursor c;
  if (IdentToCursor(S, c)) return c;
  int64_t v;
  if (!TryStrToInt64(S, v) || v < INT16_MIN || v > INT16_MAX)
    throw EConvertError::CreateFmt("'%s' is not a valid cursor", {S});
  return static_cast<TCursor>(v);
}

void GetCursorValues(const std::function<void(const std::string &)> &Proc) {
  for (const Ident &i : kCursors) Proc(i.name);
}

}  // namespace vcl
