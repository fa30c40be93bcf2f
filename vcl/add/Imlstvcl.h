/* The image list control: the list window of the image-list library as a
 * VCL control, its display settings in two option records, every operation
 * sent as a message, items loaded and saved through the file engine. */
#pragma once

#include <YErrCode.h>
#include <Yorlvcl.h>
#include <Yxvclunt.h>

#include <yx/vcl/classes.h>
#include <yx/vcl/controls.h>
#include <yx/vcl/graphics.h>
#include <yx/vcl/sysutils.h>
#include <yx/yximagelist.h>
#include <yx/yxkernel.h>

#include <string>

namespace yorlvcl {

YXVCL_EXCEPTION(EYORLImgListError, Exception)

inline constexpr char kItemSelectedEventName[] = "TYORLItemSelectedEvent";
using TYORLItemSelectedEvent = vcl::TNamedEvent<void(TObject *, int), kItemSelectedEventName>;

/* The list window's records, in the image-list library's layout. */
struct YILSELOPTION : ::YILSELOPTION {};
struct YILITEMOPTION : ::YILITEMOPTION {};
struct YILITEM : ::YILITEM {};

enum TBorderStyle { bsNone, bsSingle };

class TYORLImgList;

/* The one item object of a list: each call reads or writes the item of its
 * current index in the list window. */
class YXVCL_API TYORLImageListItem {
 public:
  explicit TYORLImageListItem(TYORLImgList *List) : list_(List) {}
  ~TYORLImageListItem() { FreeOwnBitmap(); }
  TYORLImageListItem(const TYORLImageListItem &) = delete;
  TYORLImageListItem &operator=(const TYORLImageListItem &) = delete;
  struct_YORL_Bitmap *GetBitmapHandle();
  void SetBitmapHandle(struct_YORL_Bitmap *Bitmap);
  std::string GetText();
  void SetText(const std::string &Value);
  int GetData();
  void SetData(int Value);
  bool GetSelected();
  void SetSelected(bool Value);
  void SetControlHandle(HWND Handle) { wnd_ = Handle; }
  void SetItemIndex(int Index) { index_ = Index; }
  int ItemIndex() const { return index_; }
  void FreeOwnBitmap();

 private:
  struct_YORL_Bitmap *GetBitmapPointer();
  void Report(LRESULT Result);
  TYORLImgList *list_;
  HWND wnd_ = nullptr;
  int index_ = -1;
  struct_YORL_Bitmap *bitmap_ = nullptr;
  std::string text_;
  int data_ = 0;
  bool selected_ = false;
};

class YXVCL_API TYORLImgList : public vcl::TWinControl {
  VCL_CLASS(TYORLImgList, vcl::TWinControl)
  explicit TYORLImgList(TComponent *AOwner);
  ~TYORLImgList() override;

  int LoadFromFile(const std::string &FileName, int BitsPerPixel, int Count, int FirstPage);
  int SaveToFile(const std::string &FileName, int Format, int BitsPerPixel, int QFactor, bool SelectedOnly);
  int Insert(struct_YORL_Bitmap *Bitmap, const std::string &Text, int Data);
  int InsertAt(struct_YORL_Bitmap *Bitmap, const std::string &Text, int Index, int Data);
  int InsertFromBitmapList(HBITMAPLIST BitmapList, const std::string &Text);
  int Clear();
  int Remove(int Index);
  int Sort(bool Ascending);
  int SelectAll(bool Select);
  int EnsureVisible(int Index);
  int ScrollItems(int Count);
  int HitTest(int X, int Y);
  TYORLImageListItem *GetItem(int Index);
  int SetSelectionBitmap(vcl::TColor TransparentColor, struct_YORL_Bitmap *Bitmap);
  std::string GetErrorMsg() const { return GetErrorStr(last_error_); }
  int SetError(const std::string &Name, int Code);
  [[noreturn]] void RaiseError(const std::string &Name, int Code);
  [[noreturn]] void RaiseException(const std::string &Message, const std::string &Prefix);
  int LastError() const { return last_error_; }

  int GetCount();
  int GetColumnCount();
  int GetRowCount();
  int GetPageCount();
  int GetCurrentPage();

  int GetAllowSelection() const { return sel_.nAllowSelection; }
  void SetAllowSelection(int Value);
  int GetSelectionStyle() const { return sel_.nSelectionStyle; }
  void SetSelectionStyle(int Value);
  vcl::TColor SelectionColor() const { return selection_color_; }
  void SetSelectionColor(vcl::TColor Value);
  int GetScrollStyle() const { return scroll_style_; }
  void SetScrollStyle(int Value);
  vcl::TColor BackColor() const { return back_color_; }
  void SetBackColor(vcl::TColor Value);
  vcl::TColor BorderColor() const { return border_color_; }
  void SetBorderColor(vcl::TColor Value);
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle Value);
  TBitonalScaling BitonalScaling() const { return bitonal_; }
  void SetBitonalScaling(TBitonalScaling Value);
  TPaintDither PaintDither() const { return dither_; }
  void SetPaintDither(TPaintDither Value);
  TPaintScaling PaintScaling() const { return scaling_; }
  void SetPaintScaling(TPaintScaling Value);
  bool EnableKeyboard() const { return keyboard_; }
  void SetEnableKeyboard(bool Value);
  bool EnableMethodErrors() const { return method_errors_; }
  void SetEnableMethodErrors(bool Value) { method_errors_ = Value; }
  bool GetDisplayItemText() const { return item_.bDisplayText != 0; }
  void SetDisplayItemText(bool Value);
  vcl::TColor ForeColor() const { return fore_color_; }
  void SetForeColor(vcl::TColor Value);
  vcl::TColor ItemBackgroundColor() const { return item_back_color_; }
  void SetItemBackgroundColor(vcl::TColor Value);
  int GetItemHeight() const { return item_.nItemHeight; }
  void SetItemHeight(int Value);
  int GetItemWidth() const { return item_.nItemWidth; }
  void SetItemWidth(int Value);
  int GetItemHorizontalSpacing() const { return item_.nHorizontalSpacing; }
  void SetItemHorizontalSpacing(int Value);
  int GetItemVerticalSpacing() const { return item_.nVerticalSpacing; }
  void SetItemVerticalSpacing(int Value);
  /* The 256-level grey palette the control was made with. */
  HPALETTE GetPalette() const { return palette_; }
  /* The display flags sent before each paint. */
  uint32_t PaintFlags() const;
  void UpdateItemOptions();

  TYORLItemSelectedEvent OnItemSelected;
  vcl::TNotifyEvent OnScroll, OnSize;

 protected:
  void CreateParams(vcl::TCreateParams &Params) override;
  void CreateWnd() override;
  void WndProc(vcl::TMessage &Message) override;
  void Ctl3DChanged() override;
  void FontChanged() override;

 private:
  HWND ListWindow() { return Handle(); }
  void SendSelOptions() { Y_ImgListSetSelOptions(ListWindow(), &sel_); }
  int Range(const char *Name, int Value, int Low, int High);
  void ItemSelected(const YILITEMSEL *Record);

  YILSELOPTION sel_{};
  YILITEMOPTION item_{};
  int scroll_style_ = 0;
  TPaintDither dither_ = pdOrdered;
  TBitonalScaling bitonal_ = btsNormal;
  TPaintScaling scaling_ = psNormal;
  int last_error_ = 1;
  bool method_errors_ = true, keyboard_ = true;
  vcl::TColor back_color_, border_color_ = 0, selection_color_ = 0xFF0000, fore_color_ = 0, item_back_color_;
  TBorderStyle border_style_ = bsSingle;
  TYORLImageListItem shared_item_{this};
  HPALETTE palette_ = nullptr;
};

YXVCL_API void RegisterImlstvcl();

}  // namespace yorlvcl
