/* Colours, cursors and the graphic objects: fonts, pens, brushes, icons,
 * bitmaps and image lists over the platform's GDI. */
#pragma once

#include <yx/vcl/classes.h>
#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>

namespace vcl {

/* 0x00BBGGRR, or 0x80000000 | a system colour index. */
using TColor = int32_t;

inline constexpr TColor clScrollBar = static_cast<TColor>(0x80000000);
inline constexpr TColor clBackground = static_cast<TColor>(0x80000001);
inline constexpr TColor clActiveCaption = static_cast<TColor>(0x80000002);
inline constexpr TColor clInactiveCaption = static_cast<TColor>(0x80000003);
inline constexpr TColor clMenu = static_cast<TColor>(0x80000004);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);
inline constexpr TColor clWindowFrame = static_cast<TColor>(0x80000006);
inline constexpr TColor clMenuText = static_cast<TColor>(0x80000007);
inline constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
inline constexpr TColor clCaptionText = static_cast<TColor>(0x80000009);
inline constexpr TColor clActiveBorder = static_cast<TColor>(0x8000000A);
inline constexpr TColor clInactiveBorder = static_cast<TColor>(0x8000000B);
inline constexpr TColor clAppWorkSpace = static_cast<TColor>(0x8000000C);
inline constexpr TColor clHighlight = static_cast<TColor>(0x8000000D);
inline constexpr TColor clHighlightText = static_cast<TColor>(0x8000000E);
inline constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
inline constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010);
inline constexpr TColor clGrayText = static_cast<TColor>(0x80000011);
inline constexpr TColor clBtnText = static_cast<TColor>(0x80000012);
inline constexpr TColor clInactiveCaptionText = static_cast<TColor>(0x80000013);
inline constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000014);
inline constexpr TColor cl3DDkShadow = static_cast<TColor>(0x80000015);
inline constexpr TColor cl3DLight = static_cast<TColor>(0x80000016);
inline constexpr TColor clInfoText = static_cast<TColor>(0x80000017);
inline constexpr TColor clInfoBk = static_cast<TColor>(0x80000018);

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

/* The RGB a colour stands for: system colours through GetSysColor. */
YXVCL_API uint32_t ColorToRGB(TColor Color);
YXVCL_API bool ColorToIdent(TColor Color, std::string &Ident);
YXVCL_API bool IdentToColor(std::string_view Ident, TColor &Color);
/* The name where the colour has one, else "$00BBGGRR" (as Delphi's). */
YXVCL_API std::string ColorToString(TColor Color);
/* A name or a number; EConvertError otherwise. */
YXVCL_API TColor StringToColor(std::string_view S);
/* Every colour name, in the order the designer lists them. */
YXVCL_API void GetColorValues(const std::function<void(const std::string &)> &Proc);

using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSize = -5;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

YXVCL_API bool CursorToIdent(TCursor Cursor, std::string &Ident);
YXVCL_API bool IdentToCursor(std::string_view Ident, TCursor &Cursor);
YXVCL_API std::string CursorToString(TCursor Cursor);
YXVCL_API TCursor StringToCursor(std::string_view S);
YXVCL_API void GetCursorValues(const std::function<void(const std::string &)> &Proc);

/* ---- graphic objects ----------------------------------------------------- */

/* A font, pen or brush: its platform handle is made when first asked for
 * and made again after any change; OnChange tells the owner. */
class YXVCL_API TGraphicsObject : public TPersistent {
  VCL_CLASS(TGraphicsObject, TPersistent)
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = uint32_t;  // bit i for TFontStyle i
enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;
YXVCL_API extern const TEnumInfo FontStyleInfo, FontPitchInfo;
YXVCL_API extern const TIdentMap CharsetIdents;

class YXVCL_API TFont : public TGraphicsObject {
  VCL_CLASS(TFont, TGraphicsObject)
  TFont();
  ~TFont() override;
  TFont(const TFont &) = delete;
  TFont &operator=(const TFont &) = delete;
  /* The font's HFONT, kept by the font; SetHandle takes one over (its
   * LOGFONT becomes the font's properties). */
  HFONT Handle();
  void SetHandle(HFONT Value);
  LOGFONTA LogFont() const;
  void SetLogFont(const LOGFONTA &lf);
  std::string Name() const { return name_; }
  void SetName(const std::string &v);
  int Height() const { return height_; }
  void SetHeight(int v);
  /* Points at PixelsPerInch: Size = -Height * 72 / PixelsPerInch. */
  int Size() const;
  void SetSize(int v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles v);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch v);
  int Charset() const { return charset_; }
  void SetCharset(int v);
  int PixelsPerInch = 96;
  void Assign(TPersistent *Source) override;

 private:
  void FreeHandle();
  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  TFontPitch pitch_ = fpDefault;
  int charset_ = DEFAULT_CHARSET;
  HFONT handle_ = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
YXVCL_API extern const TEnumInfo PenStyleInfo, PenModeInfo;
/* The ROP2 code of a pen mode (pmCopy: R2_COPYPEN). */
YXVCL_API int PenModeToRop2(TPenMode Mode);

class YXVCL_API TPen : public TGraphicsObject {
  VCL_CLASS(TPen, TGraphicsObject)
  TPen() = default;
  ~TPen() override;
  TPen(const TPen &) = delete;
  TPen &operator=(const TPen &) = delete;
  HPEN Handle();
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle v);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode v);
  int Width() const { return width_; }
  void SetWidth(int v);
  void Assign(TPersistent *Source) override;

 private:
  void FreeHandle();
  TColor color_ = clBlack;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  int width_ = 1;
  HPEN handle_ = nullptr;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
YXVCL_API extern const TEnumInfo BrushStyleInfo;

class YXVCL_API TBrush : public TGraphicsObject {
  VCL_CLASS(TBrush, TGraphicsObject)
  TBrush() = default;
  ~TBrush() override;
  TBrush(const TBrush &) = delete;
  TBrush &operator=(const TBrush &) = delete;
  HBRUSH Handle();
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle v);
  void Assign(TPersistent *Source) override;

 private:
  void FreeHandle();
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  HBRUSH handle_ = nullptr;
};

/* A picture that streams itself; forms keep it as Data = { ... }. */
class YXVCL_API TGraphic : public TPersistent {
  VCL_CLASS(TGraphic, TPersistent)
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void LoadFromStream(TStream &Stream) = 0;
  virtual void SaveToStream(TStream &Stream) = 0;
  void LoadFromFile(const std::string &FileName);
  void SaveToFile(const std::string &FileName);
  void DefineProperties(TFiler &Filer) override;
  TNotifyEvent OnChange;

 protected:
  virtual void Changed() { OnChange(this); }
};

YXVCL_EXCEPTION(EInvalidGraphic, Exception)

/* A 32-bit top-down DIB section; files and streams are Windows bitmaps
 * (BMP of 1, 4, 8, 24 or 32 bits read; 24 or 32 bits written). */
class YXVCL_API TBitmap : public TGraphic {
  VCL_CLASS(TBitmap, TGraphic)
  TBitmap() = default;
  ~TBitmap() override;
  TBitmap(const TBitmap &) = delete;
  TBitmap &operator=(const TBitmap &) = delete;
  bool Empty() const override { return width_ == 0 || height_ == 0; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int v) { SetSize(v, height_); }
  void SetHeight(int v) { SetSize(width_, v); }
  /* Keeps what fits of the old pixels; new ones are white. */
  void SetSize(int w, int h);
  HBITMAP Handle();
  /* A memory DC with the bitmap selected, for drawing (kept by the bitmap). */
  HDC DCHandle();
  /* Pixels as 0x00RRGGBB words in rows from the top. */
  uint32_t *ScanLine(int Row);
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t rgb);
  bool Transparent = false;
  void LoadFromStream(TStream &Stream) override;
  void SaveToStream(TStream &Stream) override;
  void Assign(TPersistent *Source) override;

 private:
  void Free();
  int width_ = 0, height_ = 0;
  HBITMAP handle_ = nullptr;
  uint32_t *bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

/* An icon; streams are icon files (one image used: 32-bit, or 24-bit with
 * its AND mask). The handle is made from the image when asked for. */
class YXVCL_API TIcon : public TGraphic {
  VCL_CLASS(TIcon, TGraphic)
  TIcon() = default;
  ~TIcon() override;
  TIcon(const TIcon &) = delete;
  TIcon &operator=(const TIcon &) = delete;
  bool Empty() const override { return width_ == 0; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  HICON Handle();
  /* Takes the icon over (the TIcon destroys it); its image becomes the icon's. */
  void SetHandle(HICON Value);
  HICON ReleaseHandle();
  void LoadFromStream(TStream &Stream) override;
  void SaveToStream(TStream &Stream) override;
  void Assign(TPersistent *Source) override;
  /* 0xAARRGGBB, rows from the top. */
  const std::vector<uint32_t> &Pixels() const { return pixels_; }
  void SetImage(int w, int h, std::vector<uint32_t> argb);

 private:
  void FreeHandle();
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
  HICON handle_ = nullptr;
};

/* Images of one size, drawn through the platform's image list. Forms keep
 * them as Bitmap = { ... } (the layer's own record of 32-bit pixels). */
class YXVCL_API TImageList : public TComponent {
  VCL_CLASS(TImageList, TComponent)
  explicit TImageList(TComponent *AOwner);
  ~TImageList() override;
  int Width() const { return width_; }
  void SetWidth(int v);
  int Height() const { return height_; }
  void SetHeight(int v);
  int Count() const { return static_cast<int>(images_.size()); }
  /* Adds a bitmap of Width x Height pixels (a wider one as several images);
   * Mask, when given, marks transparent pixels white. Answers the first index. */
  int Add(TBitmap *Image, TBitmap *Mask);
  int AddIcon(TIcon *Image);
  void Delete(int Index);  // ERangeError outside the list
  void Clear();
  HIMAGELIST Handle();
  /* 0xAARRGGBB of image Index, rows from the top. */
  const std::vector<uint32_t> &Image(int Index) const;
  void GetBitmap(int Index, TBitmap *Image);
  void Draw(HDC DC, int X, int Y, int Index);
  void DefineProperties(TFiler &Filer) override;
  TNotifyEvent OnChange;

 private:
  void Changed();
  void FreeHandle();
  int width_ = 16, height_ = 16;
  std::vector<std::vector<uint32_t>> images_;
  HIMAGELIST handle_ = nullptr;
};

}  // namespace vcl
