/*
 * Runs the imaging library's common dialogs from one component whose properties are both the input
 * and the result of a dialog. A dialog method takes the bitmap of the attached image control, sets
 * the dialog font in the library, copies fields into locals or a parameter record and makes the
 * call; results are copied back when the status is 1. Finish then stores the status, may tell the
 * image control that its bitmap changed, and raises on failure when method errors are enabled.
 * Several dialogs share fields, such as the colours and the angle, so accepting one dialog can
 * change what another shows next.
 */
#include "Dlgvcl.h"

#include <yx/vcl/typinfo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace yorlvcl {

using namespace vcl;

namespace {

// Size in bytes of the file name and title buffers when no size is set; the stored file name
// starts out with this size too.
constexpr int kDefaultBuffer = 26000;
constexpr char kDefaultTitle[] = "Yorvex Common Dialog";
// the library's text style codes in the order of TTextStyle
constexpr uint32_t kTextCodes[] = {0, 1, 8, 2, 9, 3, 4, 5, 6, 7, 11, 10};

// A null parent is allowed and gives a dialog without an owner window.
HWND OwnerOf(TWinControl *Parent) { return Parent ? Parent->Handle() : nullptr; }

// Makes a zero-filled buffer and cuts the text so that a terminator remains: "abcdef" in a size of
// 4 gives "abc". The size must be at least 1, because size - 1 would wrap at 0; BufferSize keeps
// to that.
std::vector<char> Buffer(const std::string &text, int size) {
  std::vector<char> b(static_cast<size_t>(size), '\0');
  std::memcpy(b.data(), text.data(), std::min(text.size(), b.size() - 1));
  return b;
}
// Zero and negative sizes select the default. The setters refuse 1 to 255, so a size set through
// them is either the default or at least 256.
int BufferSize(int property) { return property < 1 ? kDefaultBuffer : property; }

// The codes equal the enum's ordinals up to sbsTranslucentTiledImage; a style beyond it is sent as
// all ones.
uint32_t BackCode(TShapeBackStyle s) { return s <= sbsTranslucentTiledImage ? static_cast<uint32_t>(s) : 0xFFFFFFFFu; }
// Code 0 and unknown codes, the all-ones value of BackCode among them, come back as
// sbsTransparent.
TShapeBackStyle BackOf(uint32_t c) { return c >= 1 && c <= 4 ? static_cast<TShapeBackStyle>(c) : sbsTransparent; }
// Codes 0, 1, 2, 4 and 5 are cast directly; 3 and everything above 5 become sbrDot.
TShapeBorderStyle BorderOf(uint32_t c) {
  return c <= 5 && c != 3 ? static_cast<TShapeBorderStyle>(c) : sbrDot;
}
// Shared by the inner and outer band styles, which both use codes 1 and 2. Any other code gives
// the enum's zero value.
template <class E>
E BandOf(uint32_t c) {
  return c == 1 || c == 2 ? static_cast<E>(c) : E{};
}
// Returns 0 for a style outside 1 to 7. GetTransition checks for this before it subtracts 1 from
// the code.
uint32_t PatternCode(TPatternStyle s) { return s >= 1 && s <= 7 ? static_cast<uint32_t>(s) : 0; }
TPatternStyle PatternOf(uint32_t c) { return c >= 1 && c <= 7 ? static_cast<TPatternStyle>(c) : epsSolid; }

// Bit 0 of uFlags marks a record that owns pixel data, so an empty record isn't passed to the
// library's free call. Initialising it again afterwards leaves an empty record, which lets
// FileOpen free the same bitmap twice in a row.
void Free(struct_YORL_Bitmap *b) {
  if (b->uFlags & 1) Y_FreeBitmap(b);
  Y_InitBitmap(b, 0, 0, 0);
}

}  // namespace

// Has no published properties, since it is a view onto one entry of the save format list. In the
// table after it, a Default follows the VCL convention: it decides whether a form stores the value
// and doesn't set the field, so it must agree with the field's initial value.
VCL_IMPLEMENT_CLASS(TYORLSaveType, {})
VCL_IMPLEMENT_CLASS(
    TYorlDialog,
    {IntegerProp<&TYorlDialog::Angle, &TYorlDialog::SetAngle>("Angle").Default(0),
     BooleanProp<&TYorlDialog::AngleFlag, &TYorlDialog::SetAngleFlag>("AngleFlag").Default(1),
     ColorProp<&TYorlDialog::BackColor, &TYorlDialog::SetBackColor>("BackColor").Default(16777215),
     IntegerProp<&TYorlDialog::Change, &TYorlDialog::SetChange>("Change").NoDefault(),
     IntegerProp<&TYorlDialog::Delay, &TYorlDialog::SetDelay>("Delay").Default(20),
     StringProp<&TYorlDialog::DialogTitle, &TYorlDialog::SetDialogTitle>("DialogTitle"),
     StringProp<&TYorlDialog::Directory, &TYorlDialog::SetDirectory>("Directory"),
     PersistentProp<&TYorlDialog::DlgFont, &TYorlDialog::SetDlgFont>("DlgFont", &TFont::StaticClass),
     IntegerProp<&TYorlDialog::Effect, &TYorlDialog::SetFEffect>("Effect").Default(2000),
     BooleanProp<&TYorlDialog::EnableMethodErrors, &TYorlDialog::SetEnableMethodErrors>("EnableMethodErrors").Default(1),
     ColorProp<&TYorlDialog::EndColor, &TYorlDialog::SetEndColor>("EndColor").Default(16711680),
     CardinalProp<&TYorlDialog::FileDlgFlags, &TYorlDialog::SetFileDlgFlags>("FileDlgFlags").Default(0),
     IntegerProp<&TYorlDialog::FilterIndex, &TYorlDialog::SetFilterIndex>("FilterIndex").Default(0),
     ColorProp<&TYorlDialog::ForeColor, &TYorlDialog::SetForeColor>("ForeColor").Default(8421504),
     IntegerProp<&TYorlDialog::GradientSteps, &TYorlDialog::SetGradientSteps>("GradientSteps").Default(256),
     CardinalProp<&TYorlDialog::GradientStyle, &TYorlDialog::SetGradientStyle>("GradientStyle").Default(1000),
     IntegerProp<&TYorlDialog::Grain, &TYorlDialog::SetGrain>("Grain").Default(10),
     IntegerProp<&TYorlDialog::HighBit, &TYorlDialog::SetHighBit>("HighBit").Default(0),
     CardinalProp<&TYorlDialog::HighLevel, &TYorlDialog::SetHighLevel>("HighLevel").Default(0),
     StringProp<&TYorlDialog::InitialDir, &TYorlDialog::SetInitialDir>("InitialDir"),
     BooleanProp<&TYorlDialog::LoadCompressed, &TYorlDialog::SetLoadCompressed>("LoadCompressed").Default(1),
     BooleanProp<&TYorlDialog::LoadRotated, &TYorlDialog::SetLoadRotated>("LoadRotated").Default(1),
     IntegerProp<&TYorlDialog::LowBit, &TYorlDialog::SetLowBit>("LowBit").Default(0),
     CardinalProp<&TYorlDialog::LowLevel, &TYorlDialog::SetLowLevel>("LowLevel").Default(0),
     IntegerProp<&TYorlDialog::MaxFileSize, &TYorlDialog::Set_MaxFileSize>("MaxFileSize").Default(0),
     IntegerProp<&TYorlDialog::MaxPass, &TYorlDialog::SetMaxPass>("MaxPass").Default(1),
     IntegerProp<&TYorlDialog::NewHeight, &TYorlDialog::SetNewHeight>("NewHeight").Default(0),
     IntegerProp<&TYorlDialog::NewWidth, &TYorlDialog::SetNewWidth>("NewWidth").Default(0),
     EventProp<&TYorlDialog::OnDlgHelp>("OnDlgHelp"),
     IntegerProp<&TYorlDialog::PageNumber, &TYorlDialog::SetPageNumber>("PageNumber").Default(1),
     EnumProp<&TYorlDialog::PatternStyle, &TYorlDialog::Set_Pattern>("PatternStyle", kPatternStyleInfo)
         .Default(epsSolid),
     BooleanProp<&TYorlDialog::PreviewEnabled, &TYorlDialog::SetPreviewEnabled>("PreviewEnabled").Default(1),
     StringProp<&TYorlDialog::SampleText, &TYorlDialog::SetSampleText>("SampleText"),
     IntegerProp<&TYorlDialog::SaveMulti, &TYorlDialog::SetSaveMulti>("SaveMulti").Default(0),
     ColorProp<&TYorlDialog::ShadowColor, &TYorlDialog::SetShadowColor>("ShadowColor").Default(8421504),
     IntegerProp<&TYorlDialog::ShadowXDepth, &TYorlDialog::SetShadowXDepth>("ShadowXDepth").Default(10),
     IntegerProp<&TYorlDialog::ShadowYDepth, &TYorlDialog::SetShadowYDepth>("ShadowYDepth").Default(10),
     CardinalProp<&TYorlDialog::Shape, &TYorlDialog::SetShape>("Shape").Default(2000),
     EnumProp<&TYorlDialog::ShapeBackStyle, &TYorlDialog::SetShapeBackStyle>("ShapeBackStyle", kShapeBackStyleInfo)
         .Default(sbsTransparent),
     ColorProp<&TYorlDialog::ShapeBorderColor, &TYorlDialog::SetShapeBorderColor>("ShapeBorderColor").Default(128),
     EnumProp<&TYorlDialog::ShapeBorderStyle, &TYorlDialog::SetShapeBorderStyle>(
         "ShapeBorderStyle", kShapeBorderStyleInfo)
         .Default(sbrTransparent),
     IntegerProp<&TYorlDialog::ShapeBorderWidth, &TYorlDialog::SetShapeBorderWidth>("ShapeBorderWidth").Default(5),
     EnumProp<&TYorlDialog::ShapeFillStyle, &TYorlDialog::SetShapeFillStyle>("ShapeFillStyle", kPatternStyleInfo)
         .Default(epsSolid),
     ColorProp<&TYorlDialog::ShapeInnerHiliteColor, &TYorlDialog::SetShapeInnerHiliteColor>("ShapeInnerHiliteColor")
         .Default(32768),
     ColorProp<&TYorlDialog::ShapeInnerShadowColor, &TYorlDialog::SetShapeInnerShadowColor>("ShapeInnerShadowColor")
         .Default(8421504),
     EnumProp<&TYorlDialog::ShapeInnerStyle, &TYorlDialog::SetShapeInnerStyle>(
         "ShapeInnerStyle", kShapeInnerBandStyleInfo)
         .Default(sibNone),
     IntegerProp<&TYorlDialog::ShapeInnerWidth, &TYorlDialog::SetShapeInnerWidth>("ShapeInnerWidth").Default(10),
     ColorProp<&TYorlDialog::ShapeOuterHiliteColor, &TYorlDialog::SetShapeOuterHiliteColor>("ShapeOuterHiliteColor")
         .Default(32768),
     ColorProp<&TYorlDialog::ShapeOuterShadowColor, &TYorlDialog::SetShapeOuterShadowColor>("ShapeOuterShadowColor")
         .Default(8421504),
     EnumProp<&TYorlDialog::ShapeOuterStyle, &TYorlDialog::SetShapeOuterStyle>(
         "ShapeOuterStyle", kShapeOuterBandStyleInfo)
         .Default(sobNone),
     IntegerProp<&TYorlDialog::ShapeOuterWidth, &TYorlDialog::SetShapeOuterWidth>("ShapeOuterWidth").Default(10),
     BooleanProp<&TYorlDialog::ShowHelpButton, &TYorlDialog::Set_HepButton>("ShowHelpButton").Default(0),
     ColorProp<&TYorlDialog::StartColor, &TYorlDialog::SetStartColor>("StartColor").Default(255),
     EnumProp<&TYorlDialog::TextAlign, &TYorlDialog::SetTextAlign>("TextAlign", kTextAlignInfo).Default(etaLeftTop),
     PersistentProp<&TYorlDialog::TextFont, &TYorlDialog::Set_Font>("TextFont", &TFont::StaticClass),
     ColorProp<&TYorlDialog::TextHiliteColor, &TYorlDialog::SetTextHiliteColor>("TextHiliteColor").Default(8388608),
     EnumProp<&TYorlDialog::TextStyle, &TYorlDialog::SetTextStyle>("TextStyle", kTextStyleInfo).Default(etsNormal),
     BooleanProp<&TYorlDialog::TextUseForegroundImage, &TYorlDialog::SetTextUseForegroundImage>(
         "TextUseForegroundImage")
         .Default(1),
     BooleanProp<&TYorlDialog::TextWordWrap, &TYorlDialog::SetTextWordWrap>("TextWordWrap").Default(1),
     EnumProp<&TYorlDialog::Transition, &TYorlDialog::SetTransition>("Transition", kTransitionStyleInfo)
         .Default(etsNone),
     BooleanProp<&TYorlDialog::Transparent, &TYorlDialog::SetTransparent>("Transparent").Default(1),
     ColorProp<&TYorlDialog::TransparentColor, &TYorlDialog::SetTransparentColor>("TransparentColor").Default(65535),
     ColorProp<&TYorlDialog::WandColor, &TYorlDialog::SetWandColor>("WandColor").Default(255),
     IntegerProp<&TYorlDialog::WandWidth, &TYorlDialog::SetWandWidth>("WandWidth").Default(0),
     ReferenceProp<&TYorlDialog::YorlImage, &TYorlDialog::SetYorlImage>("YorlImage", &TYORLImage::StaticClass)})

static TClassRegistration g_dialog_classes{&TYorlDialog::StaticClass};

/* ---- codes ----------------------------------------------------------------- */

uint32_t TextStyleCode(TTextStyle Style) {
  // The range is checked before the value is used as an index; a style outside the table gets code
  // 0, the same as etsNormal.
  return Style >= etsNormal && Style <= etsRaisedExtraLight ? kTextCodes[Style] : 0;
}
TTextStyle TextStyleOf(uint32_t Code) {
  // The codes are not in ascending order, so the way back is a search. Style 2 has code 8, and
  // code 8 leads back to index 2. An unknown code gives etsNormal.
  for (int i = 0; i <= etsRaisedExtraLight; ++i)
    if (kTextCodes[i] == Code) return static_cast<TTextStyle>(i);
  return etsNormal;
}
// Splits the ordinal into two parts of three: the quotient goes out in steps of 16, the remainder
// in steps of 256. Ordinal 5 gives 1 * 16 + 2 * 256 = 528.
uint32_t TextAlignCode(TTextAlign Align) {
  const int a = Align;
  return static_cast<uint32_t>((a / 3) * 16 + (a % 3) * 256);
}
TTextAlign TextAlignOf(uint32_t Code) {
  // Undoes TextAlignCode: 528 has 16 in its low byte and 512 above it, so 1 * 3 + 2 = 5. Checking
  // both parts for the three allowed values keeps stray bits from producing an ordinal outside the
  // enum.
  const uint32_t h = Code & 0xFF, v = Code & ~0xFFu;
  if ((h != 0 && h != 16 && h != 32) || (v != 0 && v != 256 && v != 512)) return etaLeftTop;
  return static_cast<TTextAlign>(h / 16 * 3 + v / 256);
}
// Turns the bar-separated form into the Windows file dialog's form, zero-separated strings closed
// by an extra zero. "A|*.a" becomes A, zero, *.a, zero, zero. The result holds zeros inside, so
// copying it as a C string would cut it after the first name.
std::string DialogFilter(const std::string &UserFilter) {
  std::string f = UserFilter;
  std::replace(f.begin(), f.end(), '|', '\0');
  f.push_back('\0');
  f.push_back('\0');
  return f;
}

// Gives the list in the bar form that DialogFilter takes. FileOpen doesn't apply it by itself:
// with an empty user filter it passes a null filter.
const char *TYorlDialog::Filter() {
  return "All Files|*.*|Yorl|*.cmp|JPEG|*.jpg;*.jpeg|CALS|*.cal|Compuserve PNG|*.png|DICOM|*.dic|Raw FAX|*.fax|"
         "EPS Raster|*.eps|EXIF|*.exf;*.exif|Kodak FlashPix|*.fpx|GEM Image|*.gem;*.img|Compuserve GIF|*.gif|"
         "IOCA|*.ica;*.ioca|Macintosh PICT|*.pic;*.pct;*.pict|MacPaint|*.mac|Microsoft FAX|*.awd|"
         "Microsoft Paint|*.msp|OS/2 BMP|*.bmp|Paintbrush|*.pcx|Adobe PhotoShop|*.psd|Sun Raster|*.ras|"
         "Targa|*.tga|TIFF|*.tif;*.tiff|Windows BMP|*.bmp|Winfax|*.wfx|Windows Metafile|*.wmf|"
         "WordPerfect Raster|*.wpg|Windows Icon|*.ico|Windows Cursor|*.cur|JBIG|*.jbg|";
}

/* ---- life ------------------------------------------------------------------ */

TYorlDialog::TYorlDialog(TComponent *AOwner) : TComponent(AOwner), file_name_(kDefaultBuffer, '\0') {
  dlg_font_ = new TFont();
  text_font_ = new TFont();
  // Free reads the flags of these records, so they must be initialised before a setter, a dialog
  // or the destructor can reach them.
  for (auto *b : {&load_target_, &thumbnail_, &background_, &foreground_}) Y_InitBitmap(b, 0, 0, 0);
}

TYorlDialog::~TYorlDialog() {
  // the library's font setting is process-wide: it must not outlive ours
  if (dlg_font_) {
    HFONT mine = dlg_font_->Handle();
    // Clearing the setting returns the font that was in force. If that isn't ours, another
    // component set it later and it is put back. This has to happen before dlg_font_ is deleted,
    // as its handle is compared here.
    HFONT before = Y_DlgSetFont(nullptr);
    if (before != mine) Y_DlgSetFont(before);
  }
  // Without this the image control would later notify an object that no longer exists.
  if (image_) image_->RemoveFreeNotification(this);
  for (auto *b : {&load_target_, &thumbnail_, &background_, &foreground_}) Free(b);
  delete dlg_font_;
  delete text_font_;
}

void TYorlDialog::Notification(TComponent *AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The image control can be destroyed before this component. Dropping the pointer makes
  // GetBitmapHandle return null from then on instead of reading a dead object.
  if (Operation == opRemove && AComponent == image_) image_ = nullptr;
}

void TYorlDialog::SetYorlImage(TYORLImage *Value) {
  // Setting the same control again must not register a second notification. For a new one, the old
  // registration goes first, while image_ still points to the old control.
  if (Value == image_) return;
  if (image_) image_->RemoveFreeNotification(this);
  image_ = Value;
  if (image_) image_->FreeNotification(this);
}

void TYorlDialog::BitmapChanged() {
  // SendMessage returns after the control has handled the message, so the control has already
  // reacted when Finish goes on to raise or return.
  if (image_) SendMessageA(image_->Handle(), 0x87D0, 0, 0);
}

// Called ahead of the dialogs, not just when the font changes, because another component may have
// replaced the process-wide setting in the meantime.
void TYorlDialog::UpdateDlgFont() { Y_DlgSetFont(dlg_font_->Handle()); }

void TYorlDialog::SetDlgFont(TFont *Value) {
  // Assign copies the font's settings into our own object; the caller keeps its font. The handle
  // can differ afterwards, so it is passed to the library again.
  dlg_font_->Assign(Value);
  UpdateDlgFont();
}
void TYorlDialog::Set_Font(TFont *Value) { text_font_->Assign(Value); }

// Null without an image control. Apart from the checks in GetWindowLevel and FileOpen, the dialog
// methods pass that null on and report the status that the library returns.
struct_YORL_Bitmap *TYorlDialog::GetBitmapHandle() const { return image_ ? image_->GetBitmap() : nullptr; }

// A null callback stands for no help; the same flag thus decides whether DlgHelp can be reached at
// all.
YxCOMMDLGHELPCB TYorlDialog::Help() const { return help_button_ ? &TYorlDialog::DlgHelp : nullptr; }

void TYorlDialog::DlgHelp(int32_t Dialog, int32_t Control, void *User) {
  // The library calls back without an object, so the component travels as the user pointer: the
  // dialog calls pass this right after Help(). In the form designer the event is not fired.
  auto *self = static_cast<TYorlDialog *>(User);
  if (!self || self->Has(csDesigning)) return;
  self->OnDlgHelp(self, static_cast<uint32_t>(Dialog), Control);
}

/* ---- errors ---------------------------------------------------------------- */

void TYorlDialog::TestDialogError(const char *Name) {
  // Cancel is an ordinary outcome: it is returned to the caller and stays in last_error_, but it
  // doesn't raise even with method errors enabled.
  if (last_error_ == 1 || last_error_ == YX_ERR_DLG_CANCELLED || !fEnableMethodErrors) return;
  throw EYorlDialogError::CreateFmt("%s\nError code: %d\n%s: %s",
                                    {this->Name(), last_error_, std::string(Name), GetErrorStr(last_error_)});
}

// Common end of the dialog methods. The status is stored first because TestDialogError reads it
// from the field, and the image control is told before a possible raise. A NotifyBit of 0 means no
// notification from here. As this can throw, callers must have copied their results and released
// their handles before they call it.
int TYorlDialog::Finish(int Status, const char *Name, uint32_t NotifyBit) {
  last_error_ = Status;
  if (Status == 1 && NotifyBit && (fUIFlags & NotifyBit)) BitmapChanged();
  TestDialogError(Name);
  return Status;
}

/* ---- writers with checks -------------------------------------------------- */

void TYorlDialog::Set_MaxFileSize(int Value) {
  // Zero or less stays allowed and means the default size. A refused value leaves the old size in
  // place, also when method errors are off and the call simply returns.
  if (Value >= 1 && Value <= 255) {
    last_error_ = -13;
    TestDialogError("MaxFileSize");
    return;
  }
  max_file_size_ = Value;
}
void TYorlDialog::Set_MaxFileTitleSize(int Value) {
  if (Value >= 1 && Value <= 255) {
    last_error_ = -13;
    TestDialogError("MaxFileTitleSize");
    return;
  }
  max_title_size_ = Value;
}
// A form's value is kept when valid; a bad one is dropped there, not raised.
void TYorlDialog::SetFEffect(int Value) {
  // While a form is loading, a bad value leaves last_error_ untouched too; outside loading the
  // same value sets -13 and may raise.
  if (Has(csLoading) && !IsValidEffect(Value)) return;
  if (!IsValidEffect(Value)) {
    last_error_ = -13;
    TestDialogError("Invalid property value");
    return;
  }
  effect_ = Value;
}
void TYorlDialog::SetGradientStyle(uint32_t Value) {
  if (Has(csLoading) && !IsValidGradientStyle(static_cast<int>(Value))) return;
  if (!IsValidGradientStyle(static_cast<int>(Value))) {
    last_error_ = -13;
    TestDialogError("Invalid property value");
    return;
  }
  gradient_style_ = Value;
}
void TYorlDialog::Set_Pattern(TPatternStyle Value) {
  // Refused with -13, and the former pattern stays.
  if (Value == epsTransparent) {
    last_error_ = -13;
    TestDialogError("SetPattern");
    return;
  }
  pattern_ = Value;
}
void TYorlDialog::Set_HepButton(bool Value) { help_button_ = Value; }

void TYorlDialog::SetThumbnail(intptr_t Value) {
  // Zero is the one accepted value and releases the thumbnail; a new thumbnail can come only from
  // FileOpen.
  if (Value != 0) {
    last_error_ = -13;
    TestDialogError("Set Thumbnail");
    return;
  }
  Free(&thumbnail_);
  thumbnail_ptr_ = nullptr;
}

namespace {
// A held copy of a caller's bitmap: nil frees it, an image is copied in full.
void HoldCopy(struct_YORL_Bitmap *held, struct_YORL_Bitmap **ptr, struct_YORL_Bitmap *Value) {
  if (!Value) {
    Free(held);
    *ptr = nullptr;
    return;
  }
  // A source without pixel data is ignored. The comparison with the held record matters because
  // the getters hand out that very record: assigning a property to itself would otherwise free the
  // pixels before they are copied.
  if (!(Value->uFlags & 1) || Value == held) return;
  Free(held);
  if (Y_CopyBitmap(held, Value) == 1) *ptr = held;
}
}  // namespace

void TYorlDialog::Set_SBackground(struct_YORL_Bitmap *Value) { HoldCopy(&background_, &background_ptr_, Value); }
void TYorlDialog::Set_TForegroundBitmap(struct_YORL_Bitmap *Value) { HoldCopy(&foreground_, &foreground_ptr_, Value); }
// Returns the component's own record, not a copy. It stays owned here and is emptied by the next
// assignment or by the destructor.
struct_YORL_Bitmap *TYorlDialog::Get_SBackground() {
  if (!(background_.uFlags & 1)) return nullptr;
  background_ptr_ = &background_;
  return &background_;
}
struct_YORL_Bitmap *TYorlDialog::Get_TForegroundBitmap() {
  // Looks at the pointer as well as the pixels: Get3dText clears the pointer when the user turns
  // the foreground image off, and the held copy then no longer shows here.
  if (!foreground_ptr_ || !(foreground_ptr_->uFlags & 1)) return nullptr;
  foreground_ptr_ = &foreground_;
  return &foreground_;
}

std::string TYorlDialog::FileNameText() const {
  // Stops at the first zero, so for a zero-separated list of names the result is the first entry.
  // The bound keeps the scan inside the buffer.
  return std::string(file_name_.data(), strnlen(file_name_.data(), file_name_.size()));
}
void TYorlDialog::Set_FileName(const char *Value) {
  if (!Value) {
    file_name_.clear();
    return;
  }
  // The + 1 copies the terminator as well, which FileNameText and readers of the raw buffer rely
  // on.
  file_name_.assign(Value, Value + std::strlen(Value) + 1);
}

void TYorlDialog::SetSaveFormatCount(int Value) {
  formats_.clear();
  // The view may point into the list that has just been cleared, so it is detached before new
  // entries are made. New entries start out zeroed; a count of zero or less leaves the list empty.
  save_type_.Init(nullptr);
  last_error_ = 1;
  if (Value > 0) formats_.assign(static_cast<size_t>(Value), FileSaveFormat{0, 0});
  TestDialogError("SetSaveFormatCount");
}
TYORLSaveType *TYorlDialog::GetSaveFormats(int Index) {
  // One view object serves all indexes: after a call for entry 0 and then one for entry 1, both
  // returned pointers show entry 1. An index outside the list leaves the view without an entry.
  save_type_.Init(Index >= 0 && Index < SaveFormatCount() ? &formats_[static_cast<size_t>(Index)] : nullptr);
  return &save_type_;
}

/* ---- texts ----------------------------------------------------------------- */

std::string TYorlDialog::GetDlgString(uint32_t Index) {
  uint32_t len = 0;
  int s = Y_DlgGetStringLen(Index, &len);
  // One byte more than the reported length, for the terminator. If the length call fails, the text
  // call is skipped and the first status is the one reported.
  std::vector<char> buf(static_cast<size_t>(len) + 1, '\0');
  if (s == 1) s = Y_DlgGetString(Index, buf.data());
  if (s != 1) {
    last_error_ = s;
    TestDialogError("GetDlgString");
    return "";
  }
  return buf.data();
}
// Returns the library's status directly: last_error_ isn't changed and nothing is raised, even
// with method errors enabled.
int TYorlDialog::SetDlgString(uint32_t Index, const std::string &Text) { return Y_DlgSetString(Index, Text.c_str()); }

/* ---- image dialogs ---------------------------------------------------------- */

constexpr uint32_t kProcessBit = 0x80000000u, kColorBit = 2, kLoadBit = 1;

int TYorlDialog::GetAngle(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  // The call works on locals, so a cancelled or failed dialog leaves the properties as they were.
  // The mode is required by the call but not kept.
  int32_t angle = fAngle;
  uint32_t flag = fAngleFlag ? 1 : 0, mode = 0;
  COLORREF back = static_cast<COLORREF>(fBackColor);
  const int s = Y_DlgGetAngle(OwnerOf(Parent), bm, &angle, &flag, &mode, &back, fUIFlags, Help(), this);
  if (s == 1) {
    fAngle = angle;
    fAngleFlag = flag != 0;
    fBackColor = static_cast<TColor>(back);
  }
  return Finish(s, "GetAngle", kProcessBit);
}

int TYorlDialog::GetSize(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  int32_t w = fNewWidth, h = fNewHeight;
  const int s = Y_DlgGetSize(OwnerOf(Parent), bm, &w, &h, fUIFlags, Help(), this);
  if (s == 1) {
    fNewWidth = w;
    fNewHeight = h;
  }
  return Finish(s, "GetSize", kProcessBit);
}

int TYorlDialog::GetColorRes(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  int32_t bpp = fBPP;
  uint32_t flags = 0;
  const int s = Y_DlgColorRes(OwnerOf(Parent), bm, &bpp, &flags, fUIFlags, Help(), this);
  if (s == 1) {
    fBPP = bpp;
    // One word carries two settings: the low 16 bits are the palette flags, the high 16 bits the
    // dither flags. 0x00030002 gives 2 and 3.
    fPaletteFlags = static_cast<int>(flags & 0xFFFF);
    fDitherFlags = static_cast<int>(flags >> 16);
  }
  return Finish(s, "GetColorRes", kColorBit);
}

int TYorlDialog::GetChange(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  int32_t change = fChange;
  uint32_t process = static_cast<uint32_t>(fProcess);
  const int s = Y_DlgGetChange(OwnerOf(Parent), bm, &change, &process, fUIFlags, Help(), this);
  if (s == 1) {
    fChange = change;
    fProcess = static_cast<int>(process);
  }
  return Finish(s, "GetChange", kProcessBit);
}

namespace {
// The dialogs of two unsigned values.
using PairDialog = int (*)(HWND, struct_YORL_Bitmap *, uint32_t *, uint32_t *, uint32_t, YxCOMMDLGHELPCB, void *);
}  // namespace

// Generates one method for each dialog that edits two unsigned values. The field names are pasted
// from the last two arguments, so Low stands for fLow, and the method's name becomes the text in
// the error message. Going through the PairDialog pointer makes the compiler reject a library
// function with another signature.
#define YX_DLG_PAIR(Method, Call, A, B)                                                   \
  int TYorlDialog::Method(TWinControl *Parent) {                                          \
    struct_YORL_Bitmap *bm = GetBitmapHandle();                                           \
    UpdateDlgFont();                                                                      \
    uint32_t a = static_cast<uint32_t>(f##A), b = static_cast<uint32_t>(f##B);            \
    const PairDialog call = &Call;                                                        \
    const int s = call(OwnerOf(Parent), bm, &a, &b, fUIFlags, Help(), this);              \
    if (s == 1) {                                                                         \
      f##A = static_cast<int>(a);                                                         \
      f##B = static_cast<int>(b);                                                         \
    }                                                                                     \
    return Finish(s, #Method, kProcessBit);                                               \
  }
YX_DLG_PAIR(GetRange, Y_DlgGetRange, Low, High)
YX_DLG_PAIR(GetEmboss, Y_DlgGetEmboss, Direction, Depth)
YX_DLG_PAIR(GetNoise, Y_DlgGetNoise, Range, Channel)
#undef YX_DLG_PAIR

int TYorlDialog::GetFilter(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  void *spatial = nullptr, *binary = nullptr;
  uint32_t is_spatial = 0;
  // Cleared before the dialog, so unlike most results here the former filter is gone after Cancel
  // as well.
  fSpatialFilterType = fBinaryFilterType = 0;
  const int s = Y_DlgGetFilter(OwnerOf(Parent), bm, &spatial, &binary, &is_spatial, fUIFlags, Help(), this);
  if (s == 1) {
    fSpatialFilterType = reinterpret_cast<intptr_t>(spatial);
    fBinaryFilterType = reinterpret_cast<intptr_t>(binary);
    // The library reports a yes or no for spatial; the property stores 0 for spatial and 1 for
    // binary.
    fFilterType = is_spatial ? 0 : 1;
  }
  return Finish(s, "GetFilter", kProcessBit);
}

int TYorlDialog::GetGamma(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  uint32_t g = static_cast<uint32_t>(fGamma);
  const int s = Y_DlgGetGamma(OwnerOf(Parent), bm, &g, fUIFlags, Help(), this);
  if (s == 1) fGamma = static_cast<int>(g);
  return Finish(s, "GetGamma", kProcessBit);
}

int TYorlDialog::GetWindowLevel(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  int s = 1;
  std::vector<RGBQUAD> lut;
  // The bitmap is checked before the dialog opens: no bitmap gives -2, a depth other than 12 or 16
  // bits gives -27.
  if (!bm)
    s = -2;
  else if (bm->nBitsPerPixel != 12 && bm->nBitsPerPixel != 16)
    s = -27;
  else {
    const int g = Y_IsGrayScaleBitmap(bm);
    // Results 1 to 4 are accepted as grayscale; anything else, such as a negative error, becomes
    // the status of the method.
    if (g < 1 || g > 4) s = g;
  }
  if (s == 1) {
    const int bits = bm->nHighBit - bm->nLowBit + 1;
    // Bounds the shift below as well as the table's size. High bit 11 and low bit 0 give 12 bits
    // and 4096 entries; the upper limit of 16 bits gives 65536.
    if (bits < 1 || bits > 16) return Finish(-13, "GetWindowLevel", 0);
    lut.assign(size_t(1) << bits, RGBQUAD{});
    uint32_t low = fLowLevel, high = fHighLevel;
    COLORREF start = static_cast<COLORREF>(fStartColor), end = static_cast<COLORREF>(fEndColor);
    // The lookup table exists just for the duration of the call and is dropped on return; the
    // levels and the two colours are what the component keeps.
    s = Y_DlgWindowLevel(OwnerOf(Parent), bm, lut.data(), static_cast<uint32_t>(lut.size()), fLowBit, fHighBit,
                         &low, &high, &start, &end, fUIFlags, Help(), this);
    if (s == 1) {
      fLowLevel = low;
      fHighLevel = high;
      fStartColor = static_cast<TColor>(start);
      fEndColor = static_cast<TColor>(end);
    }
  }
  return Finish(s, "GetWindowLevel", kColorBit);
}

int TYorlDialog::GetContourFilter(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  // the library edits the record also on Cancel: a cancelled dialog changes nothing
  CONTOURDLGPARM p = contour_;
  // Set on the copy before the call, so the size is right whatever contour_ holds.
  p.uStructSize = 18;
  const int s = Y_DlgContourFilter(OwnerOf(Parent), bm, &p, fUIFlags, Help(), this);
  if (s == 1) contour_ = p;
  return Finish(s, "GetContourFilter", kColorBit);
}

/* ---- effect dialogs ---------------------------------------------------------- */

int TYorlDialog::GetEffect(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  // The record is filled by position, so the order must match its declaration. The first value is
  // its size in bytes: nine fields of four bytes make 36.
  EFXDLGPARM p{36,
               static_cast<uint32_t>(effect_),
               static_cast<uint32_t>(fGrain),
               static_cast<uint32_t>(fDelay),
               static_cast<uint32_t>(fMaxPass),
               fTransparent ? 1 : 0,
               static_cast<COLORREF>(fTransparentColor),
               static_cast<uint32_t>(fWandWidth),
               static_cast<COLORREF>(fWandColor)};
  const int s = Y_DlgGetEffect(OwnerOf(Parent), bm, &p, fUIFlags, Help(), this);
  if (s == 1) {
    // Stored straight into the field, so the dialog's choice doesn't pass the check in SetFEffect.
    effect_ = static_cast<int>(p.uEffect);
    fGrain = static_cast<int>(p.uGrain);
    fDelay = static_cast<int>(p.uDelay);
    fMaxPass = static_cast<int>(p.uMaxPass);
    fTransparent = p.bTransparent != 0;
    fTransparentColor = static_cast<TColor>(p.crTransparent);
    fWandWidth = static_cast<int>(p.uWandWidth);
    fWandColor = static_cast<TColor>(p.crWand);
  }
  return Finish(s, "GetEffect", 0);
}

int TYorlDialog::GetGradient(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  // Same scheme as in GetEffect: five fields of four bytes make the size 20. The two colours are
  // also the ones that GetWindowLevel edits.
  GRADDLGPARM p{20, gradient_style_, static_cast<COLORREF>(fStartColor), static_cast<COLORREF>(fEndColor),
                static_cast<uint32_t>(fGradientSteps)};
  const int s = Y_DlgGetGradient(OwnerOf(Parent), bm, &p, fUIFlags, Help(), this);
  if (s == 1) {
    gradient_style_ = p.uStyle;
    fStartColor = static_cast<TColor>(p.crStart);
    fEndColor = static_cast<TColor>(p.crEnd);
    fGradientSteps = static_cast<int>(p.uSteps);
  }
  return Finish(s, "GetGradient", 0);
}

int TYorlDialog::GetTransition(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  // One style field serves both patterns and gradients. Patterns go out as their code less 1, so
  // code 3 is sent as 2, while a gradient style is sent unchanged. Any other transition is sent as
  // 0.
  uint32_t style = 0;
  if (fTransition == etsGradient)
    style = gradient_style_;
  else if (fTransition == etsPattern) {
    const uint32_t c = PatternCode(pattern_);
    style = c >= 1 ? c - 1 : 0;
  }
  TRANSDLGPARM p{52,
                 style,
                 static_cast<COLORREF>(fBackColor),
                 static_cast<COLORREF>(fForeColor),
                 static_cast<uint32_t>(fGradientSteps),
                 static_cast<uint32_t>(effect_),
                 static_cast<uint32_t>(fGrain),
                 static_cast<uint32_t>(fDelay),
                 static_cast<uint32_t>(fMaxPass),
                 fTransparent ? 1 : 0,
                 static_cast<COLORREF>(fTransparentColor),
                 static_cast<uint32_t>(fWandWidth),
                 static_cast<COLORREF>(fWandColor)};
  const int s = Y_DlgGetTransition(OwnerOf(Parent), bm, &p, fUIFlags, Help(), this);
  if (s == 1) {
    // The way back: 0 to 6 are patterns 1 to 7, 7 is taken as solid, and higher values are
    // gradient styles. Since 0 also stands for no transition, accepting the dialog unchanged turns
    // etsNone into a solid pattern.
    if (p.uStyle == 0) {
      pattern_ = epsSolid;
      fTransition = etsPattern;
    } else if (p.uStyle <= 6) {
      pattern_ = static_cast<TPatternStyle>(p.uStyle + 1);
      fTransition = etsPattern;
    } else if (p.uStyle == 7) {
      pattern_ = epsSolid;
      fTransition = etsPattern;
    } else {
      gradient_style_ = p.uStyle;
      fTransition = etsGradient;
    }
    // The colours are stored twice, so that GetGradient and GetWindowLevel start from them. The
    // copy goes one way: this dialog itself starts from the back and fore colours.
    fBackColor = fStartColor = static_cast<TColor>(p.crBack);
    fForeColor = fEndColor = static_cast<TColor>(p.crFore);
    fGradientSteps = static_cast<int>(p.uGradientSteps);
    effect_ = static_cast<int>(p.uEffect);
    fGrain = static_cast<int>(p.uGrain);
    fDelay = static_cast<int>(p.uDelay);
    fMaxPass = static_cast<int>(p.uMaxPass);
    fTransparent = p.bTransparent != 0;
    fTransparentColor = static_cast<TColor>(p.crTransparent);
    fWandWidth = static_cast<int>(p.uWandWidth);
    fWandColor = static_cast<TColor>(p.crWand);
  }
  return Finish(s, "GetTransion", 0);
}

int TYorlDialog::Get3dShape(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  // Twenty fields of four bytes make the size 80. Back and fill styles go through their code
  // functions, whereas the border and band styles are sent as plain ordinals.
  SHAPEDLGPARM p{80,
                 fShape,
                 static_cast<COLORREF>(fBackColor),
                 BackCode(fShapeBackStyle),
                 static_cast<COLORREF>(fForeColor),
                 PatternCode(fShapeFillStyle),
                 static_cast<COLORREF>(fShapeBorderColor),
                 static_cast<uint32_t>(fShapeBorderStyle),
                 static_cast<uint32_t>(fShapeBorderWidth),
                 static_cast<COLORREF>(fShapeInnerHiliteColor),
                 static_cast<COLORREF>(fShapeInnerShadowColor),
                 static_cast<uint32_t>(fShapeInnerStyle),
                 static_cast<uint32_t>(fShapeInnerWidth),
                 static_cast<COLORREF>(fShapeOuterHiliteColor),
                 static_cast<COLORREF>(fShapeOuterShadowColor),
                 static_cast<uint32_t>(fShapeOuterStyle),
                 static_cast<uint32_t>(fShapeOuterWidth),
                 fShadowXDepth,
                 fShadowYDepth,
                 static_cast<COLORREF>(fShadowColor)};
  const int s = Y_DlgGetShape(OwnerOf(Parent), bm, background_ptr_, &p, fUIFlags, Help(), this);
  if (s == 1) {
    fShape = p.uShape;
    fBackColor = static_cast<TColor>(p.crBack);
    // The returned codes pass through the translation functions, so a code without a matching
    // style ends up as a defined enum value.
    fShapeBackStyle = BackOf(p.uBackStyle);
    fForeColor = static_cast<TColor>(p.crFill);
    fShapeFillStyle = PatternOf(p.uFillStyle);
    fShapeBorderColor = static_cast<TColor>(p.crBorder);
    fShapeBorderStyle = BorderOf(p.uBorderStyle);
    fShapeBorderWidth = static_cast<int>(p.uBorderWidth);
    fShapeInnerHiliteColor = static_cast<TColor>(p.crInnerHilite);
    fShapeInnerShadowColor = static_cast<TColor>(p.crInnerShadow);
    fShapeInnerStyle = BandOf<TShapeInnerBandStyle>(p.uInnerStyle);
    fShapeInnerWidth = static_cast<int>(p.uInnerWidth);
    fShapeOuterHiliteColor = static_cast<TColor>(p.crOuterHilite);
    fShapeOuterShadowColor = static_cast<TColor>(p.crOuterShadow);
    fShapeOuterStyle = BandOf<TShapeOuterBandStyle>(p.uOuterStyle);
    fShapeOuterWidth = static_cast<int>(p.uOuterWidth);
    fShadowXDepth = p.nShadowX;
    fShadowYDepth = p.nShadowY;
    fShadowColor = static_cast<TColor>(p.crShadow);
  }
  return Finish(s, "Get3dShape", 0);
}

int TYorlDialog::Get3dText(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  // The dialog edits the text in place. 249 characters fit beside the terminator; a longer sample
  // text is cut.
  char sample[250] = "";
  std::memcpy(sample, fSampleText.data(), std::min<size_t>(fSampleText.size(), sizeof sample - 1));
  LOGFONTA lf{};
  // Only height, character set and face name are passed on; the other font attributes stay zero,
  // which leaves them to the system's defaults.
  lf.lfHeight = text_font_->Height();
  lf.lfCharSet = static_cast<BYTE>(text_font_->Charset());
  const std::string face = text_font_->Name();
  // At most 31 characters are copied, and the zeroed record supplies the terminator.
  std::memcpy(lf.lfFaceName, face.data(), std::min<size_t>(face.size(), sizeof lf.lfFaceName - 1));
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) return Finish(-1, "Get3dText", 0);
  TEXTDLGPARM p{DLG_TEXTDLGPARM_SIZE,
                sample,
                sizeof sample,
                fAngle,
                TextStyleCode(fTextStyle),
                TextAlignCode(fTextAlign),
                fTextWordWrap ? 1 : 0,
                font,
                static_cast<COLORREF>(text_font_->Color()),
                static_cast<COLORREF>(fTextHiliteColor),
                static_cast<COLORREF>(fShadowColor),
                fShadowXDepth,
                fShadowYDepth,
                fTextUseForegroundImage ? 1 : 0};
  const int s = Y_DlgGetText(OwnerOf(Parent), bm, foreground_ptr_, &p, fUIFlags, Help(), this);
  if (s == 1) {
    // Ends the buffer by force before it is read as a C string.
    sample[sizeof sample - 1] = '\0';
    fSampleText = sample;
    fAngle = p.nAngle;
    LOGFONTA back{};
    // GetObject returns the number of bytes it wrote. Unless that is the full record, the text
    // font keeps its height, name, character set and pitch.
    if (p.hFont && GetObjectA(reinterpret_cast<HGDIOBJ>(p.hFont), sizeof back, &back) == sizeof back) {
      text_font_->SetCharset(back.lfCharSet);
      text_font_->SetHeight(back.lfHeight);
      text_font_->SetName(std::string(back.lfFaceName, strnlen(back.lfFaceName, 32)));
      // The low two bits of the combined byte hold the pitch, the bits above them the family.
      const int pitch = back.lfPitchAndFamily & 3;
      text_font_->SetPitch(pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault);
    }
    text_font_->SetColor(static_cast<TColor>(p.crText));
    fTextStyle = TextStyleOf(p.uStyle);
    fTextAlign = TextAlignOf(p.uAlign);
    fTextWordWrap = p.bWordWrap != 0;
    fTextHiliteColor = static_cast<TColor>(p.crBorder);
    fShadowColor = static_cast<TColor>(p.crShadow);
    fShadowXDepth = p.nShadowX;
    fShadowYDepth = p.nShadowY;
    fTextUseForegroundImage = p.bUseForeImage != 0;
    // Only the pointer is dropped; the pixels stay held. Further text dialogs then get no
    // foreground image until a bitmap is assigned again.
    if (!p.bUseForeImage) foreground_ptr_ = nullptr;
  }
  // ours, or the one the user picked in its place (the library deleted ours)
  if (p.hFont) DeleteObject(reinterpret_cast<HGDIOBJ>(p.hFont));
  return Finish(s, "Get3dText", 0);
}

/* ---- files ------------------------------------------------------------------ */

int TYorlDialog::GetDirectory(TWinControl *Parent) {
  UpdateDlgFont();
  // A path of up to 259 characters fits beside the terminator; a longer directory is cut.
  char folder[260] = "";
  std::memcpy(folder, fDirectory.data(), std::min<size_t>(fDirectory.size(), sizeof folder - 1));
  // The two zeros are appended here, but the bars stay in the text, in contrast to FileOpen, which
  // replaces them.
  const std::string filter = (fUserFilter.empty() ? std::string("All Files|*.*") : fUserFilter) + std::string(2, '\0');
  uint32_t index = static_cast<uint32_t>(fFilterIndex);
  const std::string title = fDialogTitle.empty() ? kDefaultTitle : fDialogTitle;
  const int s = Y_DlgGetDirectory(OwnerOf(Parent), folder, sizeof folder, filter.c_str(), &index, title.c_str(),
                                  fUIFlags, Help(), this);
  if (s == 1) {
    fDirectory = folder;
    fFilterIndex = static_cast<int>(index);
  }
  return Finish(s, "GetDirectory", 0);
}

int TYorlDialog::FileOpen(TWinControl *Parent) {
  // Loading needs a control that takes the picture. The test comes first, so a refusal leaves the
  // last thumbnail and the file name as they were.
  if ((fUIFlags & kLoadBit) && !image_) return Finish(-2, "FileOpen", 0);
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  (void)bm;
  UpdateDlgFont();
  Free(&load_target_);
  // The former thumbnail is released before the dialog opens, so its picture is gone after Cancel
  // as well.
  Free(&thumbnail_);
  std::vector<char> name = Buffer(FileNameText(), BufferSize(max_file_size_));
  std::vector<char> title = Buffer(fFileTitle, BufferSize(max_title_size_));
  // The parameter block keeps raw pointers to this text, the caption and the two buffers, so they
  // all have to live until the call has returned.
  const std::string filter = fUserFilter.empty() ? std::string() : DialogFilter(fUserFilter);
  const std::string caption = fDialogTitle.empty() ? kDefaultTitle : fDialogTitle;
  OPENFILENAMEA ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;  // the 76-byte form
  ofn.lpstrFilter = filter.empty() ? nullptr : filter.data();
  ofn.nFilterIndex = static_cast<DWORD>(fFilterIndex);
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrFileTitle = title.data();
  ofn.nMaxFileTitle = static_cast<DWORD>(title.size());
  ofn.lpstrInitialDir = fInitialDir.c_str();
  ofn.lpstrTitle = caption.c_str();
  ofn.Flags = fFileDlgFlags;
  _FILEOPENPARM parm{};
  parm.pBitmap = &load_target_;
  parm.pThumbnail = &thumbnail_;
  parm.nPageNumber = fPageNumber;
  parm.nPasses = fLoadPasses;
  // True goes in as all ones. On the way back any nonzero value counts as true.
  parm.bLoadCompressed = fLoadCompressed ? 0xFFFFFFFFu : 0;
  parm.bLoadRotated = fLoadRotated ? 0xFFFFFFFFu : 0;
  parm.bPreviewEnabled = fPreviewEnabled ? 0xFFFFFFFFu : 0;
  const int s = Y_DlgFileOpen(OwnerOf(Parent), &ofn, &parm, fUIFlags, Help(), this);
  if (s == 1) {
    // Terminators are forced at the ends before the buffers are read as text.
    name.back() = '\0';
    title.back() = '\0';
    file_name_ = name;
    // "A.CMP B.CMP" becomes A.CMP, zero, B.CMP, zero, zero. FileNameText returns just A.CMP from
    // then on; the other names are reached through the raw buffer.
    if (!(fUIFlags & DLG_FO_95STYLE)) {
      // the blank-separated list as zero-separated names, two zeros at its end
      std::string list = FileNameText() + "  ";
      std::replace(list.begin(), list.end(), ' ', '\0');
      file_name_.assign(list.begin(), list.end());
    }
    fFileTitle = title.data();
    // Without loading there is no thumbnail to offer, and the pointer is cleared so that an older
    // one doesn't linger.
    thumbnail_ptr_ = (fUIFlags & kLoadBit) ? &thumbnail_ : nullptr;
    fPageNumber = parm.nPageNumber;
    fLoadCompressed = parm.bLoadCompressed != 0;
    fLoadRotated = parm.bLoadRotated != 0;
    fPreviewEnabled = parm.bPreviewEnabled != 0;
    fLoadPasses = parm.nPasses;
    max_file_size_ = static_cast<int>(ofn.nMaxFile);
    max_title_size_ = static_cast<int>(ofn.nMaxFileTitle);
    if (!(fFileDlgFlags & 8) && ofn.lpstrInitialDir) fInitialDir = ofn.lpstrInitialDir;
    if ((fUIFlags & kLoadBit) && image_) {
      // The control's reference mode is switched on for the hand-over and then set back to what
      // its user had chosen.
      const bool ref = image_->RefBitmap();
      image_->SetRefBitmap(true);
      image_->SetBitmap(&load_target_);
      image_->SetRefBitmap(ref);
      Free(&load_target_);
      // Sent directly, because Finish is called with a NotifyBit of 0 here.
      BitmapChanged();
    }
  }
  // Covers Cancel, failure and a success without hand-over; after a hand-over the record is
  // already empty and this does nothing to it.
  Free(&load_target_);
  return Finish(s, "FileOpen", 0);
}

int TYorlDialog::FileSave(TWinControl *Parent) {
  struct_YORL_Bitmap *bm = GetBitmapHandle();
  UpdateDlgFont();
  std::vector<char> name = Buffer(FileNameText(), BufferSize(max_file_size_));
  std::vector<char> title = Buffer(fFileTitle, BufferSize(max_title_size_) + 1);
  const std::string caption = fDialogTitle.empty() ? kDefaultTitle : fDialogTitle;
  OPENFILENAMEA ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;  // the 76-byte form
  ofn.nFilterIndex = static_cast<DWORD>(fFilterIndex);
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrFileTitle = title.data();
  ofn.nMaxFileTitle = static_cast<DWORD>(title.size());
  ofn.lpstrInitialDir = fInitialDir.c_str();
  ofn.lpstrTitle = caption.c_str();
  ofn.Flags = fFileDlgFlags;
  _FILESAVEPARM parm{};
  // The bitmap is lent for the call and may be null without an image control; the library's status
  // then tells the outcome.
  parm.pBitmap = bm;
  parm.nBitsPerPixel = fSaveBitsPerPixel;
  parm.nFormat = fSaveFormat;
  parm.nQFactor = fQFactor;
  parm.nMultipage = fSaveMulti;
  parm.nPasses = fSavePasses;
  parm.nStampBits = fSaveStampBits;
  parm.nStampWidth = fSaveStampWidth;
  parm.nStampHeight = fSaveStampHeight;
  parm.nPageNumber = fPageNumber;
  parm.nSubFormat = fSubTypeIndex;
  // The list is passed by reinterpreting our entries as the library's, so a difference in size
  // would shift every entry after the first. An empty list goes out as null with a count of 0.
  static_assert(sizeof(FileSaveFormat) == sizeof(_FILESAVEFORMAT), "the library's list entry");
  const auto *formats = formats_.empty() ? nullptr : reinterpret_cast<const _FILESAVEFORMAT *>(formats_.data());
  const int s = Y_DlgFileSave(OwnerOf(Parent), &ofn, &parm, fUIFlags, formats, SaveFormatCount(), Help(), this);
  if (s == 1) {
    name.back() = '\0';
    title.back() = '\0';
    file_name_ = name;
    fFileTitle = title.data();
    // Kept so that the next file dialog starts with the filter chosen here.
    fFilterIndex = static_cast<int>(ofn.nFilterIndex);
    max_file_size_ = static_cast<int>(ofn.nMaxFile);
    max_title_size_ = static_cast<int>(ofn.nMaxFileTitle);
    fSaveBitsPerPixel = parm.nBitsPerPixel;
    fSaveFormat = parm.nFormat;
    fQFactor = parm.nQFactor;
    fSaveMulti = parm.nMultipage;
    fSavePasses = parm.nPasses;
    fSaveStampBits = parm.nStampBits;
    fSaveStampWidth = parm.nStampWidth;
    fSaveStampHeight = parm.nStampHeight;
    fPageNumber = parm.nPageNumber;
    fSubTypeIndex = parm.nSubFormat;
    // These three flags are results only: they are not put into the record before the call, so the
    // dialog doesn't start from their former values.
    fSaveInterlaced = parm.uFlag == 1;
    fSaveProgressive = parm.bProgressive == 1;
    fSaveWithStamp = parm.bSaveWithStamp == 1;
  }
  return Finish(s, "FileSave", 0);
}

}  // namespace yorlvcl
