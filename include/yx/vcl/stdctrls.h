/* The standard controls over the platform's own: buttons, check boxes,
 * edits and labels. */
#pragma once

#include <yx/vcl/controls.h>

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
  void SetModalResult(int v) { modal_result_ = v; }
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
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

 protected:
  void CreateParams(TCreateParams &Params) override;
  void CreateWnd() override;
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

}  // namespace vcl
