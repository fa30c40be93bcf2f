#include "Imlstvcl.h"

#include "Mnprpedt.h"

#include <yx/vcl/design.h>
#include <yx/vcl/typinfo.h>
#include <yx/yxdisplay.h>
#include <yx/yxfile.h>

#include <cstdlib>
#include <cstring>

namespace yorlvcl {

using namespace vcl;

namespace {
const TEnumInfo kBorderInfo{"TBorderStyle", {"bsNone", "bsSingle"}};
const TEnumInfo kBitonalInfo{"TBitonalScaling", {"btsNormal", "btsFavorBlack", "btsScaleToGray"}};
const TEnumInfo kDitherInfo{"TPaintDither", {"pdOrdered", "pdDiffusion"}};
const TEnumInfo kScalingInfo{"TPaintScaling", {"psNormal", "psResample", "psBicubic"}};

// the formats that hold several pages
bool MultiPage(int f) {
  switch (f) {
    case 1: case 2: case 3: case 11: case 17: case 22: case 24: case 25: case 27: case 28: case 29: case 101:
      return true;
    default:
      return (f >= 80 && f <= 83) || (f >= 85 && f <= 88) || (f >= 93 && f <= 99);
  }
}
COLORREF Rgb(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }
YILITEM MakeItem(uint32_t mask, struct_YORL_Bitmap *bitmap, char *text, int32_t data, int32_t selected, int32_t index) {
  YILITEM it{};
  it.uStructSize = 28;
  it.uMask = mask;
  it.pBitmap = bitmap;
  it.pszText = text;
  it.lData = data;
  it.bSelected = selected;
  it.nReserved = index;
  return it;
}
}  // namespace

VCL_IMPLEMENT_CLASS(
    TYORLImgList,
    {IntegerProp<&TYORLImgList::GetAllowSelection, &TYORLImgList::SetAllowSelection>("AllowSelection").Default(0),
     ColorProp<&TYORLImgList::BackColor, &TYORLImgList::SetBackColor>("BackColor").Default(clBtnFace),
     ColorProp<&TYORLImgList::BorderColor, &TYORLImgList::SetBorderColor>("BorderColor").Default(0),
     EnumProp<&TYORLImgList::BorderStyle, &TYORLImgList::SetBorderStyle>("BorderStyle", kBorderInfo).Default(bsSingle),
     EnumProp<&TYORLImgList::BitonalScaling, &TYORLImgList::SetBitonalScaling>("BitonalScaling", kBitonalInfo)
         .Default(btsNormal),
     BooleanProp<&TYORLImgList::EnableKeyboard, &TYORLImgList::SetEnableKeyboard>("EnableKeyboard").Default(1),
     BooleanProp<&TYORLImgList::EnableMethodErrors, &TYORLImgList::SetEnableMethodErrors>("EnableMethodErrors").Default(1),
     BooleanProp<&TYORLImgList::GetDisplayItemText, &TYORLImgList::SetDisplayItemText>("DisplayItemText").Default(1),
     ColorProp<&TYORLImgList::ForeColor, &TYORLImgList::SetForeColor>("ForeColor").Default(0),
     ColorProp<&TYORLImgList::ItemBackgroundColor, &TYORLImgList::SetItemBackgroundColor>("ItemBackgroundColor")
         .Default(clBtnFace),
     IntegerProp<&TYORLImgList::GetItemHeight, &TYORLImgList::SetItemHeight>("ItemHeight").Default(115),
     IntegerProp<&TYORLImgList::GetItemWidth, &TYORLImgList::SetItemWidth>("ItemWidth").Default(115),
     IntegerProp<&TYORLImgList::GetItemHorizontalSpacing, &TYORLImgList::SetItemHorizontalSpacing>(
         "ItemHorizontalSpacing")
         .Default(5),
     IntegerProp<&TYORLImgList::GetItemVerticalSpacing, &TYORLImgList::SetItemVerticalSpacing>("ItemVerticalSpacing")
         .Default(5),
     EnumProp<&TYORLImgList::PaintDither, &TYORLImgList::SetPaintDither>("PaintDither", kDitherInfo).Default(pdOrdered),
     EnumProp<&TYORLImgList::PaintScaling, &TYORLImgList::SetPaintScaling>("PaintScaling", kScalingInfo)
         .Default(psNormal),
     IntegerProp<&TYORLImgList::GetScrollStyle, &TYORLImgList::SetScrollStyle>("ScrollStyle").Default(0),
     ColorProp<&TYORLImgList::SelectionColor, &TYORLImgList::SetSelectionColor>("SelectionColor").Default(0xFF0000),
     IntegerProp<&TYORLImgList::GetSelectionStyle, &TYORLImgList::SetSelectionStyle>("SelectionStyle").Default(0),
     EventProp<&TYORLImgList::OnItemSelected>("OnItemSelected"), EventProp<&TYORLImgList::OnScroll>("OnScroll")})

static TClassRegistration g_imglist_classes{&TYORLImgList::StaticClass};

/* ---- the control ------------------------------------------------------------ */

TYORLImgList::TYORLImgList(TComponent *AOwner)
    : TWinControl(AOwner), back_color_(clBtnFace), item_back_color_(clBtnFace) {
  RGBQUAD table[256] = {};
  Y_GetFixedPalette(table, 0);
  struct {
    WORD version, count;
    PALETTEENTRY e[256];
  } lp{0x300, 256, {}};
  for (int i = 0; i < 256; ++i) lp.e[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  palette_ = CreatePalette(reinterpret_cast<LOGPALETTE *>(&lp));
  Y_UseImageListControl();
  sel_.uStructSize = 16;
  item_.uStructSize = 36;
  item_.nVerticalSpacing = item_.nHorizontalSpacing = 5;
  item_.nItemWidth = item_.nItemHeight = 115;
  item_.bDisplayText = 1;
  sel_.crSelection = Rgb(selection_color_);
  item_.crBackground = Rgb(item_back_color_);
  item_.crText = Rgb(fore_color_);
  SetBounds(Left(), Top(), 150, 150);
}

TYORLImgList::~TYORLImgList() {
  shared_item_.FreeOwnBitmap();
  DestroyHandle();
  if (palette_) DeleteObject(reinterpret_cast<HGDIOBJ>(palette_));
}

void TYORLImgList::CreateParams(TCreateParams &Params) {
  inherited::CreateParams(Params);
  CreateSubClass(Params, "YORLIMGLIST32");
  if (border_style_ == bsSingle) {
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

void TYORLImgList::CreateWnd() {
  inherited::CreateWnd();
  HWND w = handle_;
  Y_ImgListSetSelOptions(w, &sel_);
  item_.hFont = Font()->Handle();
  Y_ImgListSetItemOptions(w, &item_);
  Y_ImgListSetScrollStyle(w, scroll_style_);
  Y_ImgListSetBorderColor(w, Rgb(border_color_));
  Y_ImgListSetBackColor(w, Rgb(back_color_));
  Y_ImgListEnableKeyboard(w, keyboard_ ? -1 : 0);
  if (Has(csDesigning)) {
    for (int i = 0; i < 6; ++i) {
      struct_YORL_Bitmap b{};
      if (Y_CreateBitmap(&b, 1, 8, 10, 24, 1, nullptr, 0, nullptr, 0) != 1) continue;
      Y_FillBitmap(&b, RGB(235, 100, 50));
      std::string text = "Item# " + std::to_string(i);
      YILITEM it = MakeItem(YILIF_BITMAP | YILIF_TEXT | YILIF_SELECTED, &b, text.data(), 0, i == 2 ? -1 : 0, 0);
      Y_ImgListInsert(w, &it);
      Y_FreeBitmap(&b);
    }
  }
  shared_item_.SetControlHandle(w);
}

// the live window is restyled rather than made again: its items live in it
void TYORLImgList::Ctl3DChanged() {
  if (!HandleAllocated() || border_style_ != bsSingle) return;
  LONG_PTR st = GetWindowLongPtrA(handle_, GWL_STYLE), ex = GetWindowLongPtrA(handle_, GWL_EXSTYLE);
  if (Ctl3D()) {
    st &= ~static_cast<LONG_PTR>(WS_BORDER);
    ex |= WS_EX_CLIENTEDGE;
  } else {
    st |= WS_BORDER;
    ex &= ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE);
  }
  SetWindowLongPtrA(handle_, GWL_STYLE, st);
  SetWindowLongPtrA(handle_, GWL_EXSTYLE, ex);
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// the list draws its texts with the font it was last sent
void TYORLImgList::FontChanged() {
  inherited::FontChanged();
  if (HandleAllocated()) UpdateItemOptions();
}

uint32_t TYORLImgList::PaintFlags() const {
  uint32_t f = 0;
  if (bitonal_ == btsFavorBlack) f |= 0x40;
  if (bitonal_ == btsScaleToGray) f |= 0x10;
  if (dither_ == pdOrdered) f |= 0x21;
  if (scaling_ == psResample) f |= 0x200;
  if (scaling_ == psBicubic) f |= 0x400;
  return f;
}

void TYORLImgList::ItemSelected(const YILITEMSEL *Record) {
  if (Record && OnItemSelected.Assigned() && !Has(csDesigning)) OnItemSelected(this, Record->nIndex);
}

void TYORLImgList::WndProc(TMessage &Message) {
  switch (Message.Msg) {
    case WM_PAINT: {
      const uint32_t mode = Y_GetDisplayMode();
      Y_ImgListSetDisplayFlags(handle_, PaintFlags());
      inherited::WndProc(Message);
      Y_SetDisplayMode(0xFFFFFFFFu, mode);
      return;
    }
    case WM_COMMAND:
      if (HIWORD(Message.WParam) == 0x400) ItemSelected(reinterpret_cast<const YILITEMSEL *>(Message.LParam));
      break;
    case WM_USER + 27:
      ItemSelected(reinterpret_cast<const YILITEMSEL *>(Message.LParam));
      Message.Result = 0;
      return;
    case WM_LBUTTONDOWN:
      if (CanFocus()) SetFocus();
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      inherited::WndProc(Message);
      if (!Has(csDesigning)) OnScroll(this);
      return;
    case WM_SIZE:
      inherited::WndProc(Message);
      OnSize(this);
      return;
    default:
      break;
  }
  inherited::WndProc(Message);
}

/* ---- errors ---------------------------------------------------------------- */

int TYORLImgList::SetError(const std::string &Name, int Code) {
  last_error_ = Code;
  if (Code != 1 && method_errors_) RaiseError(Name, Code);
  return Code;
}
void TYORLImgList::RaiseError(const std::string &Name, int Code) {
  last_error_ = Code;
  throw EYORLImgListError::CreateFmt("%s \nError code: %d\n%s: %s ", {this->Name(), Code, Name, GetErrorStr(Code)});
}
void TYORLImgList::RaiseException(const std::string &Message, const std::string &Prefix) {
  last_error_ = 0;
  throw EYORLImgListError(Prefix + ": " + Message + "\n" + Name());
}

int TYORLImgList::Range(const char *Name, int Value, int Low, int High) {
  if (Value < Low || Value > High) return SetError(Name, -13);
  return 1;
}

/* ---- settings --------------------------------------------------------------- */

void TYORLImgList::SetAllowSelection(int Value) {
  if (Range("AllowSelection", Value, 0, 2) != 1) return;
  sel_.nAllowSelection = Value;
  SendSelOptions();
  Invalidate();
}
void TYORLImgList::SetSelectionStyle(int Value) {
  if (Range("SelectionStyle", Value, 0, 2) != 1) return;
  sel_.nSelectionStyle = Value;
  SendSelOptions();
  Invalidate();
}
void TYORLImgList::SetSelectionColor(TColor Value) {
  selection_color_ = Value;
  sel_.crSelection = Rgb(Value);
  SendSelOptions();
  Invalidate();
}
void TYORLImgList::SetScrollStyle(int Value) {
  if (Range("ScrollStyle", Value, 0, 1) != 1) return;
  scroll_style_ = Value;
  Y_ImgListSetScrollStyle(ListWindow(), Value);
  Invalidate();
}
void TYORLImgList::SetBackColor(TColor Value) {
  const int s = static_cast<int>(Y_ImgListSetBackColor(ListWindow(), Rgb(Value)));
  if (s == 1) back_color_ = Value;
  SetError("BackColor", s);
}
void TYORLImgList::SetBorderColor(TColor Value) {
  border_color_ = Value;
  Y_ImgListSetBorderColor(ListWindow(), Rgb(Value));
}
void TYORLImgList::SetBorderStyle(TBorderStyle Value) {
  if (Value == border_style_) return;
  border_style_ = Value;
  if (!HandleAllocated()) return;
  LONG_PTR st = GetWindowLongPtrA(handle_, GWL_STYLE);
  st = Value == bsSingle ? (st | WS_BORDER) : (st & ~static_cast<LONG_PTR>(WS_BORDER));
  SetWindowLongPtrA(handle_, GWL_STYLE, st);
}
void TYORLImgList::SetBitonalScaling(TBitonalScaling Value) {
  if (Value < btsNormal || Value > btsScaleToGray) return;
  bitonal_ = Value;
  Invalidate();
}
void TYORLImgList::SetPaintDither(TPaintDither Value) {
  dither_ = Value;
  Invalidate();
}
void TYORLImgList::SetPaintScaling(TPaintScaling Value) {
  scaling_ = Value;
  Invalidate();
}
void TYORLImgList::SetEnableKeyboard(bool Value) {
  keyboard_ = Value;
  Y_ImgListEnableKeyboard(ListWindow(), Value ? -1 : 0);
}
void TYORLImgList::UpdateItemOptions() {
  item_.hFont = Font()->Handle();
  Y_ImgListSetItemOptions(ListWindow(), &item_);
}
void TYORLImgList::SetDisplayItemText(bool Value) {
  item_.bDisplayText = Value ? 1 : 0;
  item_.hFont = Font()->Handle();
  last_error_ = static_cast<int>(Y_ImgListSetItemOptions(ListWindow(), &item_));
}
void TYORLImgList::SetForeColor(TColor Value) {
  fore_color_ = Value;
  item_.crText = Rgb(Value);
  UpdateItemOptions();
}
void TYORLImgList::SetItemBackgroundColor(TColor Value) {
  item_back_color_ = Value;
  item_.crBackground = Rgb(Value);
  UpdateItemOptions();
}
void TYORLImgList::SetItemHeight(int Value) {
  if (Value < 10) {
    last_error_ = -13;
    return;
  }
  item_.nItemHeight = Value;
  UpdateItemOptions();
  last_error_ = 1;
}
void TYORLImgList::SetItemWidth(int Value) {
  if (Value < 10) {
    last_error_ = -13;
    return;
  }
  item_.nItemWidth = Value;
  UpdateItemOptions();
  last_error_ = 1;
}
void TYORLImgList::SetItemHorizontalSpacing(int Value) {
  if (Value <= 0) {
    last_error_ = -13;
    return;
  }
  item_.nHorizontalSpacing = Value;
  item_.hFont = Font()->Handle();
  last_error_ = static_cast<int>(Y_ImgListSetItemOptions(ListWindow(), &item_));
}
void TYORLImgList::SetItemVerticalSpacing(int Value) {
  if (Value <= 0) {
    last_error_ = -13;
    return;
  }
  item_.nVerticalSpacing = Value;
  item_.hFont = Font()->Handle();
  last_error_ = static_cast<int>(Y_ImgListSetItemOptions(ListWindow(), &item_));
}

/* ---- counts ------------------------------------------------------------------ */

#define YX_IMGLIST_COUNT(Method, Call)                   \
  int TYORLImgList::Method() {                           \
    last_error_ = 1;                                     \
    return static_cast<int>(Call(ListWindow()));         \
  }
YX_IMGLIST_COUNT(GetCount, Y_ImgListGetItemCount)
YX_IMGLIST_COUNT(GetColumnCount, Y_ImgListGetColumnCount)
YX_IMGLIST_COUNT(GetRowCount, Y_ImgListGetRowCount)
YX_IMGLIST_COUNT(GetPageCount, Y_ImgListGetPageCount)
YX_IMGLIST_COUNT(GetCurrentPage, Y_ImgListGetPage)
#undef YX_IMGLIST_COUNT

/* ---- operations --------------------------------------------------------------- */

int TYORLImgList::Insert(struct_YORL_Bitmap *Bitmap, const std::string &Text, int Data) {
  if (!Bitmap) return SetError("Insert", -2);
  std::string t = Text;
  YILITEM it = MakeItem(YILIF_BITMAP | YILIF_TEXT | YILIF_DATA | YILIF_SELECTED, Bitmap, t.data(), Data, 0, 0);
  return SetError("Insert", static_cast<int>(Y_ImgListInsert(ListWindow(), &it)));
}

int TYORLImgList::InsertAt(struct_YORL_Bitmap *Bitmap, const std::string &Text, int Index, int Data) {
  if (!Bitmap) return SetError("Insert", -2);
  std::string t = Text;
  YILITEM it = MakeItem(YILIF_BITMAP | YILIF_TEXT | YILIF_DATA | YILIF_SELECTED, Bitmap, t.data(), Data, 0, Index);
  return SetError("InsertAt", static_cast<int>(Y_ImgListInsertAt(ListWindow(), Index, &it)));
}

int TYORLImgList::InsertFromBitmapList(HBITMAPLIST BitmapList, const std::string &Text) {
  if (!BitmapList) return SetError("InsertFromBitmapList", -13);
  uint32_t count = 0;
  int s = Y_GetBitmapListCount(BitmapList, &count);
  if (s != 1) return SetError("InsertFromBitmapList", s);
  if (count == 0) return SetError("InsertFromBitmapList", -13);
  const bool events = method_errors_;
  method_errors_ = false;
  for (uint32_t i = 0; i < count && s == 1; ++i) {
    struct_YORL_Bitmap b{};
    s = Y_GetBitmapListItem(BitmapList, i, &b);
    if (s == 1) s = Insert(&b, Text, 0);
  }
  method_errors_ = events;
  return SetError("InsertFromBitmapList", s);
}

int TYORLImgList::Clear() {
  shared_item_.FreeOwnBitmap();
  return SetError("Clear", static_cast<int>(Y_ImgListClear(ListWindow())));
}
int TYORLImgList::Remove(int Index) { return SetError("Remove", static_cast<int>(Y_ImgListRemove(ListWindow(), Index))); }
int TYORLImgList::Sort(bool Ascending) {
  return SetError("Sort", static_cast<int>(Y_ImgListSort(ListWindow(), Ascending ? 0xFFFFFFFFu : 0)));
}
int TYORLImgList::SelectAll(bool Select) {
  return SetError("SelectAll", static_cast<int>(Y_ImgListSelectAll(ListWindow(), Select ? -1 : 0)));
}
int TYORLImgList::EnsureVisible(int Index) {
  last_error_ = 1;
  return static_cast<int>(Y_ImgListEnsureVisible(ListWindow(), Index));
}
int TYORLImgList::ScrollItems(int Count) {
  last_error_ = 1;
  return static_cast<int>(Y_ImgListScrollItems(ListWindow(), Count));
}
int TYORLImgList::HitTest(int X, int Y) {
  POINT p{X, Y};
  const int r = static_cast<int>(Y_ImgListHitTest(ListWindow(), &p));
  if (r < 0) {
    last_error_ = r;
    return -1;
  }
  last_error_ = 1;
  return r;
}
int TYORLImgList::SetSelectionBitmap(TColor TransparentColor, struct_YORL_Bitmap *Bitmap) {
  return SetError("SetSelectionBitmap", static_cast<int>(Y_ImgListSetSelBitmap(
                                            ListWindow(), static_cast<int>(Rgb(TransparentColor)), Bitmap)));
}

TYORLImageListItem *TYORLImgList::GetItem(int Index) {
  if (Index < 0 || Index >= GetCount()) {
    last_error_ = 0;
    throw ERangeError::CreateFmt("%s \nItem[]: Index out of range.", {Name()});
  }
  shared_item_.SetItemIndex(Index);
  return &shared_item_;
}

int TYORLImgList::LoadFromFile(const std::string &FileName, int BitsPerPixel, int Count, int FirstPage) {
  if (FileName.empty()) return SetError("LoadFromFile", -13);
  struct_file_information info{};
  int s = Y_FileInfo(FileName.c_str(), &info, 1, nullptr);
  if (s != 1) return SetError("LoadFromFile", s);
  if (FirstPage <= 0) FirstPage = 1;
  if (Count == -1)
    Count = info.TotalPages;
  else if (FirstPage > info.TotalPages)
    return SetError("LoadFromFile", -13);
  _LOADFILEOPTION opt{};
  Y_GetDefaultLoadFileOption(&opt);
  const bool errors = method_errors_;
  method_errors_ = false;
  struct_YORL_Bitmap b{};
  for (int page = FirstPage, done = 0; page <= info.TotalPages && done < Count; ++page, ++done) {
    opt.PageNumber = page;
    s = Y_LoadBitmap(FileName.c_str(), &b, BitsPerPixel, 1, &opt, nullptr);
    if (s == 1) s = Insert(&b, FileName, 0);
    if (b.uFlags & 1) Y_FreeBitmap(&b);
    if (s != 1) break;
  }
  method_errors_ = errors;
  return SetError("LoadFromFile", s);
}

int TYORLImgList::SaveToFile(const std::string &FileName, int Format, int BitsPerPixel, int QFactor,
                             bool SelectedOnly) {
  if (FileName.empty()) return SetError("SaveToFile", -13);
  if (!MultiPage(Format)) return SetError("SaveToFile", -9);
  if (GetCount() <= 0) return SetError("SaveToFile", -2);
  _SAVEFILEOPTION opt{};
  Y_GetDefaultSaveFileOption(&opt);
  // the first page saved makes a new file, every further one is appended
  opt.PageNumber = 1;
  int s = 1;
  for (int i = 0;; ++i) {
    YILITEM it = MakeItem(YILIF_BITMAP | YILIF_SELECTED, nullptr, nullptr, 0, 0, i);
    if (Y_ImgListGetItem(ListWindow(), i, &it) != 1) break;
    if (!it.pBitmap || !(it.pBitmap->uFlags & 1)) continue;
    if (SelectedOnly && !it.bSelected) continue;
    s = Y_SaveBitmap(FileName.c_str(), it.pBitmap, Format, BitsPerPixel, QFactor, &opt);
    if (s != 1) break;
    opt.PageNumber = 2;
  }
  return SetError("SaveToFile", s);
}

/* ---- the item --------------------------------------------------------------- */

void TYORLImageListItem::Report(LRESULT Result) { list_->SetError("Item", static_cast<int>(Result)); }

void TYORLImageListItem::FreeOwnBitmap() {
  if (!bitmap_) return;
  if (bitmap_->uFlags & 1) Y_FreeBitmap(bitmap_);
  std::free(bitmap_);
  bitmap_ = nullptr;
}

struct_YORL_Bitmap *TYORLImageListItem::GetBitmapPointer() {
  if (!bitmap_) {
    bitmap_ = static_cast<struct_YORL_Bitmap *>(std::calloc(1, sizeof(struct_YORL_Bitmap)));
    if (!bitmap_) list_->RaiseError("Item", -1);
  }
  return bitmap_;
}

struct_YORL_Bitmap *TYORLImageListItem::GetBitmapHandle() {
  struct_YORL_Bitmap *own = GetBitmapPointer();
  if (own->uFlags & 1) Y_FreeBitmap(own);
  std::memset(own, 0, sizeof *own);
  YILITEM it = MakeItem(YILIF_BITMAP, nullptr, nullptr, 0, 0, index_);
  if (Y_ImgListGetItem(wnd_, index_, &it) == 1 && it.pBitmap && (it.pBitmap->uFlags & 1)) Y_CopyBitmap(own, it.pBitmap);
  return (own->uFlags & 1) ? own : nullptr;
}

void TYORLImageListItem::SetBitmapHandle(struct_YORL_Bitmap *Bitmap) {
  struct_YORL_Bitmap *own = GetBitmapPointer();
  if (!Bitmap) return;
  // the list copies the image during the message; the own record only
  // borrows the caller's image for it, so it never frees what it shares
  if (own->uFlags & 1) Y_FreeBitmap(own);
  Y_CopyBitmapHandle(own, Bitmap);
  YILITEM it = MakeItem(YILIF_BITMAP, own, nullptr, 0, 0, index_);
  Report(Y_ImgListSetItem(wnd_, index_, &it));
  std::memset(own, 0, sizeof *own);
}

std::string TYORLImageListItem::GetText() {
  YILITEM it = MakeItem(YILIF_TEXT, nullptr, nullptr, 0, 0, index_);
  if (Y_ImgListGetItem(wnd_, index_, &it) == 1) text_ = it.pszText ? it.pszText : "";
  return text_;
}
void TYORLImageListItem::SetText(const std::string &Value) {
  text_ = Value;
  YILITEM it = MakeItem(YILIF_TEXT, nullptr, text_.data(), 0, 0, index_);
  Report(Y_ImgListSetItem(wnd_, index_, &it));
}
int TYORLImageListItem::GetData() {
  YILITEM it = MakeItem(YILIF_DATA, nullptr, nullptr, 0, 0, index_);
  if (Y_ImgListGetItem(wnd_, index_, &it) == 1) data_ = it.lData;
  return data_;
}
void TYORLImageListItem::SetData(int Value) {
  data_ = Value;
  YILITEM it = MakeItem(YILIF_DATA, nullptr, nullptr, Value, 0, index_);
  Report(Y_ImgListSetItem(wnd_, index_, &it));
}
bool TYORLImageListItem::GetSelected() {
  YILITEM it = MakeItem(YILIF_SELECTED, nullptr, nullptr, 0, 0, index_);
  if (Y_ImgListGetItem(wnd_, index_, &it) == 1) selected_ = it.bSelected != 0;
  return selected_;
}
void TYORLImageListItem::SetSelected(bool Value) {
  selected_ = Value;
  YILITEM it = MakeItem(YILIF_SELECTED, nullptr, nullptr, 0, Value ? -1 : 0, index_);
  Report(Y_ImgListSetItem(wnd_, index_, &it));
}

namespace {
// the VCL 4 build's selection styles: the user's bitmap as a third
class TImgListSelectionStyleEditor : public TValueListEditor {
 protected:
  std::vector<std::pair<int, const char *>> Table() const override {
    return {{0, "0- Select Color"}, {1, "1- Pressed Button"}, {2, "2- User Defined Bitmap"}};
  }
};
}  // namespace

void RegisterImlstvcl() {
  RegisterComponents("Yorvex", {TYORLImgList::StaticClass()});
  RegisterPropertyEditor("Integer", TYORLImgList::StaticClass(), "SelectionStyle",
                         EditorClass<TImgListSelectionStyleEditor>());
  RegisterPropertyEditor("Integer", TYORLImgList::StaticClass(), "AllowSelection", EditorClass<TAllowSelectionEditor>());
  RegisterPropertyEditor("Integer", TYORLImgList::StaticClass(), "ScrollStyle", EditorClass<TScrollStyleEditor>());
}

}  // namespace yorlvcl
