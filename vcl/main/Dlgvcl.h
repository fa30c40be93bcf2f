/* The dialog component: the imaging dialogs of the dialogs library, their
 * values kept as properties, shown over a window of the application and,
 * when linked to an image control, previewing, loading into and processing
 * that control's bitmap. */
#pragma once

#include <YErrCode.h>
#include <Yorlvcl.h>

#include <yx/vcl/classes.h>
#include <yx/vcl/controls.h>
#include <yx/vcl/graphics.h>
#include <yx/vcl/sysutils.h>
#include <yx/yxdialogs.h>
#include <yx/yxkernel.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yorlvcl {

using vcl::Exception;
YXVCL_EXCEPTION(EYorlDialogError, Exception)

inline constexpr char kDlgHelpEventName[] = "TDlgHelpEvent";
using TDlgHelpEvent = vcl::TNamedEvent<void(TObject *, uint32_t, int), kDlgHelpEventName>;

/* One entry of the save-format list (a format row, its sub-format flags). */
struct FileSaveFormat {
  int32_t Format;
  uint32_t SubFormatFlags;
};

/* A view of one save-format entry; nil reads 0 and ignores writes. */
class YXVCL_API TYORLSaveType : public TObject {
  VCL_CLASS(TYORLSaveType, TObject)
  void Init(FileSaveFormat *Entry) { entry_ = Entry; }
  int32_t GetFormat() const { return entry_ ? entry_->Format : 0; }
  void SetFormat(int32_t v) {
    if (entry_) entry_->Format = v;
  }
  uint32_t GetSubFormatFlags() const { return entry_ ? entry_->SubFormatFlags : 0; }
  void SetSubFormatFlags(uint32_t v) {
    if (entry_) entry_->SubFormatFlags = v;
  }

 private:
  FileSaveFormat *entry_ = nullptr;
};

/* A plain stored value with its reader and writer. */
#define YX_DLG_VALUE(Type, Name, Default)          \
  Type Name() const { return f##Name; }            \
  void Set##Name(Type v) { f##Name = v; }          \
  Type f##Name = Default;

/* The text and alignment codes of the library for the component's styles. */
YXVCL_API uint32_t TextStyleCode(TTextStyle Style);
YXVCL_API TTextStyle TextStyleOf(uint32_t Code);
YXVCL_API uint32_t TextAlignCode(TTextAlign Align);
YXVCL_API TTextAlign TextAlignOf(uint32_t Code);
/* The system's filter list of "|"-separated pairs: every bar a zero byte,
 * ended by two zero bytes. */
YXVCL_API std::string DialogFilter(const std::string &UserFilter);

class YXVCL_API TYorlDialog : public vcl::TComponent {
  VCL_CLASS(TYorlDialog, vcl::TComponent)
  explicit TYorlDialog(TComponent *AOwner);
  ~TYorlDialog() override;

  /* ---- the dialogs (the status, also kept in LastError) ---- */
  int GetAngle(vcl::TWinControl *Parent);
  int GetSize(vcl::TWinControl *Parent);
  int GetColorRes(vcl::TWinControl *Parent);
  int GetChange(vcl::TWinControl *Parent);
  int GetRange(vcl::TWinControl *Parent);
  int GetEmboss(vcl::TWinControl *Parent);
  int GetFilter(vcl::TWinControl *Parent);
  int GetGamma(vcl::TWinControl *Parent);
  int GetNoise(vcl::TWinControl *Parent);
  int GetWindowLevel(vcl::TWinControl *Parent);
  int GetContourFilter(vcl::TWinControl *Parent);
  int GetEffect(vcl::TWinControl *Parent);
  int GetGradient(vcl::TWinControl *Parent);
  int GetTransition(vcl::TWinControl *Parent);
  int Get3dShape(vcl::TWinControl *Parent);
  int Get3dText(vcl::TWinControl *Parent);
  int GetDirectory(vcl::TWinControl *Parent);
  int FileOpen(vcl::TWinControl *Parent);
  int FileSave(vcl::TWinControl *Parent);

  /* ---- texts, errors, the link ---- */
  std::string GetDlgString(uint32_t Index);
  int SetDlgString(uint32_t Index, const std::string &Text);
  std::string GetErrorMessage() const { return GetErrorStr(last_error_); }
  void TestDialogError(const char *Name);
  int LastError() const { return last_error_; }
  TYORLImage *YorlImage() const { return image_; }
  void SetYorlImage(TYORLImage *Value);
  static bool IsValidImage(const TYORLImage *Image) { return Image != nullptr; }
  void BitmapChanged();
  void UpdateDlgFont();

  /* ---- published values ---- */
  YX_DLG_VALUE(int, Angle, 0)
  YX_DLG_VALUE(bool, AngleFlag, true)
  YX_DLG_VALUE(vcl::TColor, BackColor, 16777215)
  YX_DLG_VALUE(int, Change, 0)
  YX_DLG_VALUE(int, Delay, 20)
  YX_DLG_VALUE(std::string, DialogTitle, "")
  YX_DLG_VALUE(std::string, Directory, "")
  YX_DLG_VALUE(bool, EnableMethodErrors, true)
  YX_DLG_VALUE(vcl::TColor, EndColor, 16711680)
  YX_DLG_VALUE(uint32_t, FileDlgFlags, 0)
  YX_DLG_VALUE(int, FilterIndex, 0)
  YX_DLG_VALUE(vcl::TColor, ForeColor, 8421504)
  YX_DLG_VALUE(int, GradientSteps, 256)
  YX_DLG_VALUE(int, Grain, 10)
  YX_DLG_VALUE(int, HighBit, 0)
  YX_DLG_VALUE(int, LowBit, 0)
  YX_DLG_VALUE(uint32_t, HighLevel, 0)
  YX_DLG_VALUE(uint32_t, LowLevel, 0)
  YX_DLG_VALUE(std::string, InitialDir, "")
  YX_DLG_VALUE(bool, LoadCompressed, true)
  YX_DLG_VALUE(bool, LoadRotated, true)
  YX_DLG_VALUE(int, MaxPass, 1)
  YX_DLG_VALUE(int, NewHeight, 0)
  YX_DLG_VALUE(int, NewWidth, 0)
  YX_DLG_VALUE(int, PageNumber, 1)
  YX_DLG_VALUE(bool, PreviewEnabled, true)
  YX_DLG_VALUE(std::string, SampleText, "")
  YX_DLG_VALUE(int, SaveMulti, 0)
  YX_DLG_VALUE(vcl::TColor, ShadowColor, 8421504)
  YX_DLG_VALUE(int, ShadowXDepth, 10)
  YX_DLG_VALUE(int, ShadowYDepth, 10)
  YX_DLG_VALUE(uint32_t, Shape, 2000)
  YX_DLG_VALUE(TShapeBackStyle, ShapeBackStyle, sbsTransparent)
  YX_DLG_VALUE(vcl::TColor, ShapeBorderColor, 128)
  YX_DLG_VALUE(TShapeBorderStyle, ShapeBorderStyle, sbrDot)
  YX_DLG_VALUE(int, ShapeBorderWidth, 5)
  YX_DLG_VALUE(TPatternStyle, ShapeFillStyle, epsSolid)
  YX_DLG_VALUE(vcl::TColor, ShapeInnerHiliteColor, 32768)
  YX_DLG_VALUE(vcl::TColor, ShapeOuterHiliteColor, 32768)
  YX_DLG_VALUE(vcl::TColor, ShapeInnerShadowColor, 8421504)
  YX_DLG_VALUE(vcl::TColor, ShapeOuterShadowColor, 8421504)
  YX_DLG_VALUE(TShapeInnerBandStyle, ShapeInnerStyle, sibNone)
  YX_DLG_VALUE(TShapeOuterBandStyle, ShapeOuterStyle, sobNone)
  YX_DLG_VALUE(int, ShapeInnerWidth, 10)
  YX_DLG_VALUE(int, ShapeOuterWidth, 10)
  YX_DLG_VALUE(vcl::TColor, StartColor, 255)
  YX_DLG_VALUE(TTextAlign, TextAlign, etaLeftTop)
  YX_DLG_VALUE(vcl::TColor, TextHiliteColor, 8388608)
  YX_DLG_VALUE(TTextStyle, TextStyle, etsNormal)
  YX_DLG_VALUE(bool, TextUseForegroundImage, true)
  YX_DLG_VALUE(bool, TextWordWrap, true)
  YX_DLG_VALUE(TTransitionStyle, Transition, etsNone)
  YX_DLG_VALUE(bool, Transparent, true)
  YX_DLG_VALUE(vcl::TColor, TransparentColor, 65535)
  YX_DLG_VALUE(vcl::TColor, WandColor, 255)
  YX_DLG_VALUE(int, WandWidth, 0)

  int Effect() const { return effect_; }
  void SetFEffect(int Value);
  uint32_t GradientStyle() const { return gradient_style_; }
  void SetGradientStyle(uint32_t Value);
  int MaxFileSize() const { return max_file_size_; }
  void Set_MaxFileSize(int Value);
  int MaxFileTitleSize() const { return max_title_size_; }
  void Set_MaxFileTitleSize(int Value);
  TPatternStyle PatternStyle() const { return pattern_; }
  void Set_Pattern(TPatternStyle Value);
  bool ShowHelpButton() const { return help_button_; }
  void Set_HepButton(bool Value);
  vcl::TFont *DlgFont() const { return dlg_font_; }
  void SetDlgFont(vcl::TFont *Value);
  vcl::TFont *TextFont() const { return text_font_; }
  void Set_Font(vcl::TFont *Value);
  TDlgHelpEvent OnDlgHelp;

  /* ---- public values ---- */
  YX_DLG_VALUE(uint32_t, UIFlags, 0)
  YX_DLG_VALUE(int, BPP, 0)
  YX_DLG_VALUE(int, PaletteFlags, 0)
  YX_DLG_VALUE(int, DitherFlags, 0)
  YX_DLG_VALUE(int, Process, 0)
  YX_DLG_VALUE(int, Low, 0)
  YX_DLG_VALUE(int, High, 255)
  YX_DLG_VALUE(int, Direction, 0)
  YX_DLG_VALUE(int, Depth, 0)
  YX_DLG_VALUE(int, Gamma, 0)
  YX_DLG_VALUE(int, Range, 0)
  YX_DLG_VALUE(int, Channel, 0)
  YX_DLG_VALUE(intptr_t, SpatialFilterType, 0)
  YX_DLG_VALUE(intptr_t, BinaryFilterType, 0)
  YX_DLG_VALUE(int, FilterType, 0)
  YX_DLG_VALUE(std::string, UserFilter, "")
  YX_DLG_VALUE(std::string, FileTitle, "")
  YX_DLG_VALUE(int, LoadPasses, 0)
  YX_DLG_VALUE(int, SaveFormat, 0)
  YX_DLG_VALUE(int, SaveBitsPerPixel, 0)
  YX_DLG_VALUE(int, QFactor, 2)
  YX_DLG_VALUE(bool, SaveProgressive, false)
  YX_DLG_VALUE(int, SavePasses, 0)
  YX_DLG_VALUE(bool, SaveInterlaced, false)
  YX_DLG_VALUE(bool, SaveWithStamp, false)
  YX_DLG_VALUE(int, SaveStampBits, 0)
  YX_DLG_VALUE(int, SaveStampWidth, 0)
  YX_DLG_VALUE(int, SaveStampHeight, 0)
  YX_DLG_VALUE(int, SubTypeIndex, 0)
  static const char *Filter();
  /* The whole buffer: several names are zero-separated. */
  const std::vector<char> &FileName() const { return file_name_; }
  /* The text up to its first zero byte. */
  std::string FileNameText() const;
  void Set_FileName(const char *Value);
  int SaveFormatCount() const { return static_cast<int>(formats_.size()); }
  void SetSaveFormatCount(int Value);
  TYORLSaveType *GetSaveFormats(int Index);
  struct_YORL_Bitmap *GetThumbnail() const { return thumbnail_ptr_; }
  void SetThumbnail(intptr_t Value);
  struct_YORL_Bitmap *Get_SBackground();
  void Set_SBackground(struct_YORL_Bitmap *Value);
  struct_YORL_Bitmap *Get_TForegroundBitmap();
  void Set_TForegroundBitmap(struct_YORL_Bitmap *Value);
  int ContourThreshold() const { return contour_.nThreshold; }
  void SetContourThreshold(int v) { contour_.nThreshold = static_cast<int16_t>(v); }
  int ContourDeltaDirection() const { return contour_.nDeltaDirection; }
  void SetContourDeltaDirection(int v) { contour_.nDeltaDirection = static_cast<int16_t>(v); }
  int ContourMaximumError() const { return contour_.nMaximumError; }
  void SetContourMaximumError(int v) { contour_.nMaximumError = static_cast<int16_t>(v); }
  int ContourOption() const { return contour_.nOption; }
  void SetContourOption(int v) { contour_.nOption = v; }
  uint32_t ContourOptionFlags() const { return contour_.uOptionFlags; }
  void SetContourOptionFlags(uint32_t v) { contour_.uOptionFlags = v; }

 protected:
  void Notification(TComponent *AComponent, vcl::TOperation Operation) override;

 private:
  struct_YORL_Bitmap *GetBitmapHandle() const;
  YxCOMMDLGHELPCB Help() const;
  int Finish(int Status, const char *Name, uint32_t NotifyBit);
  static void DlgHelp(int32_t Dialog, int32_t Control, void *User);

  int last_error_ = 1;
  int effect_ = 1000;
  uint32_t gradient_style_ = 1000;
  int max_file_size_ = 0, max_title_size_ = 0;
  TPatternStyle pattern_ = epsSolid;
  bool help_button_ = false;
  vcl::TFont *dlg_font_ = nullptr, *text_font_ = nullptr;
  TYORLImage *image_ = nullptr;
  struct_YORL_Bitmap load_target_{}, thumbnail_{}, background_{}, foreground_{};
  struct_YORL_Bitmap *thumbnail_ptr_ = nullptr, *background_ptr_ = nullptr, *foreground_ptr_ = nullptr;
  std::vector<char> file_name_;
  std::vector<FileSaveFormat> formats_;
  TYORLSaveType save_type_;
  CONTOURDLGPARM contour_{18, 15, 35, 5, 0, 31};
};

#undef YX_DLG_VALUE

}  // namespace yorlvcl
