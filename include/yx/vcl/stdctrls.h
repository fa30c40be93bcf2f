/* The standard controls over the platform's own: buttons, check boxes,
 * edits and labels. */
#pragma once

#include <yx/vcl/controls.h>

#include <vector>

namespace vcl {

/* A window of a platform class, subclassed: what it tells its parent
 * (WM_COMMAND) comes back to it as a notification code. */
class YXVCL_API TButtonControl : public TWinControl {
  VCL_CLASS(TButtonControl, TWinControl)
  explicit TButtonControl(TComponent *AOwner);
};

class YXVCL_API TButton : public TButtonControl {
  VCL_CLASS(TButton, TButtonControl)
  explicit TButton(TComponent *AOwner);
  /* A click sets the form's ModalResult to this (0: not). */
  int ModalResult() const { return modal_result_; }
  // TModalResult is an alias of int, so mrOk and the other results fit here without a cast and
  // without including forms.h.
  void SetModalResult(int v) { modal_result_ = v; }
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  // Only the flag changes: no window is touched and nobody is told, so code that acts on Cancel
  // has to read it at the moment it needs it.
  void SetCancel(bool v) { cancel_ = v; }
  // On a modal form this is what ends the loop: with modal_result_ at 2 (mrCancel) a click puts 2
  // in the form's ModalResult and ShowModal stops, while 0 (mrNone) leaves it running.
  void Click() override;
  void Notify(UINT Code) override;

 protected:
  void CreateParams(TCreateParams &Params) override;

 private:
  int modal_result_ = 0;
  bool default_ = false, cancel_ = false;
};

class YXVCL_API TCheckBox : public TButtonControl {
  VCL_CLASS(TCheckBox, TButtonControl)
  explicit TCheckBox(TComponent *AOwner);
  bool Checked() const;
  void SetChecked(bool v);
  void Notify(UINT Code) override;
  /* Drawn and checked as a radio button (a radio group's buttons). */
  bool Radio = false;

 protected:
  // Radio is a plain field, so assigning it runs no code and does not alter a window that already
  // exists; a style that depends on it has to be chosen while the window is being made.
  void CreateParams(TCreateParams &Params) override;
  void CreateWnd() override;
  // The platform keeps a check box's state in its window and loses it with the window; checked_
  // lives in the object and can outlast it.
  void DestroyWnd() override;

 private:
  bool checked_ = false;
};

class YXVCL_API TCustomEdit : public TWinControl {
  VCL_CLASS(TCustomEdit, TWinControl)
  explicit TCustomEdit(TComponent *AOwner);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool v);
  void SelectAll();
  void Notify(UINT Code) override;
  virtual void Change();
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams &Params) override;
  // Descendants can read this directly, but writing it skips SetReadOnly and whatever that does
  // for an existing window.
  bool read_only_ = false;
};

class YXVCL_API TEdit : public TCustomEdit {
  VCL_CLASS(TEdit, TCustomEdit)
  using TCustomEdit::TCustomEdit;
};

/* Text drawn on its parent, without a window. */
class YXVCL_API TLabel : public TGraphicControl {
  VCL_CLASS(TLabel, TGraphicControl)
  explicit TLabel(TComponent *AOwner);
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  void SetText(const std::string &v) override;
  void Paint() override;
  void Loaded() override;

 private:
  void AdjustBounds();
  bool auto_size_ = true, transparent_ = false;
};

// TMemoLines needs only a pointer to the memo, while TMemo holds a TMemoLines by value and needs
// the complete type, so this order cannot be reversed.
class TMemo;

/* A memo's lines: the window's text, line by line. */
class YXVCL_API TMemoLines : public TStrings {
  VCL_CLASS(TMemoLines, TStrings)
  explicit TMemoLines(TMemo *Memo) : memo_(Memo) {}
  int Count() const override;
  std::string Get(int Index) const override;
  void Put(int Index, const std::string &S) override;
  void Insert(int Index, const std::string &S) override;
  void Delete(int Index) override;
  void Clear() override;

 private:
  // The result is a separate vector: changing it has no effect on the memo until it is handed to
  // SetLines.
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string> &l);
  // Not owned. The memo contains this object, so the pointer stays valid for as long as the lines
  // exist.
  TMemo *memo_;
};

class YXVCL_API TMemo : public TCustomEdit {
  VCL_CLASS(TMemo, TCustomEdit)
  explicit TMemo(TComponent *AOwner);
  TStrings *Lines() const { return const_cast<TMemoLines *>(&lines_); }
  // The lines_ object itself stays in place, so a pointer got earlier from Lines() remains valid.
  void SetLines(TStrings *v) { lines_.Assign(v); }

 protected:
  void CreateParams(TCreateParams &Params) override;

 private:
  // The memo is still under construction here, so the TMemoLines constructor may store the pointer
  // but must not call through it.
  TMemoLines lines_{this};
};

/* A drop-down list (csDropDownList) or an edit with one (csDropDown). */
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };
YXVCL_API extern const TEnumInfo kComboBoxStyleInfo;

class YXVCL_API TComboBox : public TWinControl {
  VCL_CLASS(TComboBox, TWinControl)
  explicit TComboBox(TComponent *AOwner);
  // The list belongs to the combo box and must not be deleted by the caller. Edits made through
  // this pointer go straight to items_, without passing SetItems.
  TStrings *Items() const { return const_cast<TStringList *>(&items_); }
  void SetItems(TStrings *v) { items_.Assign(v); }
  int ItemIndex() const;
  void SetItemIndex(int v);
  TComboBoxStyle Style() const { return style_kind_; }
  void SetStyle(TComboBoxStyle v);
  void Notify(UINT Code) override;
  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams &Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  // A newly made platform combo box starts with an empty list of its own, so the strings have to
  // come from items_ again.
  void Fill();
  TStringList items_;
  // -1 means that no item is chosen; the first item is 0.
  int index_ = -1;
  TComboBoxStyle style_kind_ = csDropDown;
};

class YXVCL_API TGroupBox : public TCustomControl {
  VCL_CLASS(TGroupBox, TCustomControl)
  explicit TGroupBox(TComponent *AOwner);
  RECT ClientRect() const override;
  void Paint() override;
};

/* Radio buttons made from Items inside a group box; ItemIndex the checked one. */
class YXVCL_API TRadioGroup : public TGroupBox {
  VCL_CLASS(TRadioGroup, TGroupBox)
  explicit TRadioGroup(TComponent *AOwner);
  TStrings *Items() const { return const_cast<TStringList *>(&items_); }
  void SetItems(TStrings *v) { items_.Assign(v); }
  // Answers from the field without asking the buttons, so index_ has to follow each change of the
  // checked button.
  int ItemIndex() const { return index_; }
  void SetItemIndex(int v);
  int Columns() const { return columns_; }
  void SetColumns(int v);
  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TWinControl *Buttons(int Index) const;

 protected:
  void Loaded() override;

 private:
  void Rebuild();
  void Arrange();
  TStringList items_;
  // Plain pointers: clearing the vector destroys no button. ButtonCount() counts these and not
  // items_.
  std::vector<TCheckBox *> buttons_;
  int index_ = -1, columns_ = 1;
  bool updating_ = false;
  friend class TRadioButtonItem;
};

// These enumerators are unscoped and share the namespace with TBrushStyle's bsSolid, bsClear and
// bsCross, so a new name must differ from those too.
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };
YXVCL_API extern const TEnumInfo kBevelShapeInfo, kBevelStyleInfo;

class YXVCL_API TBevel : public TGraphicControl {
  VCL_CLASS(TBevel, TGraphicControl)
  explicit TBevel(TComponent *AOwner);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape v);
  TBevelStyle Style() const { return style_kind_; }
  void SetStyle(TBevelStyle v);
  void Paint() override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_kind_ = bsLowered;
};

/* A bitmap drawn in the control: at its top-left, centred or stretched. */
class YXVCL_API TImage : public TGraphicControl {
  VCL_CLASS(TImage, TGraphicControl)
  explicit TImage(TComponent *AOwner);
  TBitmap *Picture() const { return const_cast<TBitmap *>(&picture_); }
  // TBitmap's copy assignment is deleted, so the pixels have to be taken over through its Assign
  // and not with =.
  void SetPicture(TBitmap *v);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);
  void Paint() override;

 private:
  // Starts as 0 x 0, for which Empty() is true, so painting has to cope with having no pixels.
  TBitmap picture_;
  bool stretch_ = false, center_ = false;
};

}  // namespace vcl
