/* Controls over the platform's windows: bounds, alignment, visibility,
 * mouse and keys (TControl); platform windows with children, tab order,
 * focus and messages dispatched by number (TWinControl); drawn controls and
 * panels; a canvas over a device context. */
#pragma once

#include <yx/vcl/graphics.h>
#include <yx/vcl/typinfo.h>
#include <yx/yxplatform.h>

#include <map>
#include <string>
#include <vector>

namespace vcl {

class TWinControl;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
YXVCL_API extern const TEnumInfo kAlignInfo;

enum TControlStyleItem : uint32_t {
  csAcceptsControls = 1u << 0,
  csCaptureMouse = 1u << 1,
  csDesignInteractive = 1u << 2,
  csClickEvents = 1u << 3,
  csFramed = 1u << 4,
  csSetCaption = 1u << 5,
  csOpaque = 1u << 6,
  csDoubleClicks = 1u << 7,
};
using TControlStyle = uint32_t;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem : uint32_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = uint32_t;

inline constexpr char kMouseEventName[] = "TMouseEvent";
using TMouseEvent = TNamedEvent<void(TObject *, TMouseButton, TShiftState, int, int), kMouseEventName>;
inline constexpr char kMouseMoveEventName[] = "TMouseMoveEvent";
using TMouseMoveEvent = TNamedEvent<void(TObject *, TShiftState, int, int), kMouseMoveEventName>;
inline constexpr char kKeyEventName[] = "TKeyEvent";
using TKeyEvent = TNamedEvent<void(TObject *, uint16_t &, TShiftState), kKeyEventName>;
inline constexpr char kKeyPressEventName[] = "TKeyPressEvent";
using TKeyPressEvent = TNamedEvent<void(TObject *, char &), kKeyPressEventName>;

enum TDragMode { dmManual, dmAutomatic };
YXVCL_API extern const TEnumInfo kDragModeInfo;
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
inline constexpr char kDragDropEventName[] = "TDragDropEvent";
using TDragDropEvent = TNamedEvent<void(TObject *, TObject *, int, int), kDragDropEventName>;
inline constexpr char kDragOverEventName[] = "TDragOverEvent";
using TDragOverEvent = TNamedEvent<void(TObject *, TObject *, int, int, TDragState, bool &), kDragOverEventName>;
inline constexpr char kEndDragEventName[] = "TEndDragEvent";
using TEndDragEvent = TNamedEvent<void(TObject *, TObject *, int, int), kEndDragEventName>;
inline constexpr char kStartDragEventName[] = "TStartDragEvent";
using TStartDragEvent = TNamedEvent<void(TObject *, TObject *&), kStartDragEventName>;

/* A window message as the handlers see it. */
struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result;
};
using TMessageHandler = void (*)(TObject *Self, TMessage &Message);
/* Handlers by message number, per class; a class's own are looked up
 * before its parents'. */
YXVCL_API void RegisterMessageHandler(TClass Class, UINT Msg, TMessageHandler Handler);
template <auto M>
void MessageThunk(TObject *self, TMessage &m) {
  (static_cast<detail::ClassOfMember<M> *>(self)->*M)(m);
}

/* A canvas over a device context, drawing with its font, pen and brush
 * (text over a solid brush gets the brush colour behind it, as in the VCL). */
class YXVCL_API TCanvas : public TPersistent {
  VCL_CLASS(TCanvas, TPersistent)
  TCanvas() = default;
  TCanvas(const TCanvas &) = delete;
  TCanvas &operator=(const TCanvas &) = delete;
  TFont *Font() { return &font_; }
  TPen *Pen() { return &pen_; }
  TBrush *Brush() { return &brush_; }
  HDC Handle() const { return dc_; }
  void SetHandle(HDC dc) { dc_ = dc; }
  void FillRect(const RECT &r);
  void FrameRect(const RECT &r);
  void Rectangle(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void TextOut(int x, int y, const std::string &text);
  void TextRect(const RECT &r, int x, int y, const std::string &text);
  int TextWidth(const std::string &text);
  int TextHeight(const std::string &text);
  TColor Pixels(int x, int y);
  void SetPixel(int x, int y, TColor c);

 private:
  void TextSetup();
  HDC dc_ = nullptr;
  POINT pos_{0, 0};
  TFont font_;
  TPen pen_;
  TBrush brush_;
};

class YXVCL_API TControl : public TComponent {
  VCL_CLASS(TControl, TComponent)
  explicit TControl(TComponent *AOwner);
  ~TControl() override;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  RECT BoundsRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
  /* The area children are placed in, in the control's own coordinates. */
  virtual RECT ClientRect() const;
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientSize(int w, int h);

  TWinControl *Parent() const { return parent_; }
  virtual void SetParent(TWinControl *AParent);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign v);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);
  TColor Color() const { return color_; }
  virtual void SetColor(TColor v);
  TFont *Font() const { return font_.get(); }
  void SetFont(TFont *v);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v) { cursor_ = v; }
  std::string Hint() const { return hint_; }
  void SetHint(const std::string &v) { hint_ = v; }
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool v) { show_hint_ = v; }
  TPopupMenu *PopupMenu() const { return popup_; }
  void SetPopupMenu(TPopupMenu *v);
  /* Dragging the control onto others (published by the classes that offer it). */
  TCursor DragCursor() const { return drag_cursor_; }
  void SetDragCursor(TCursor v) { drag_cursor_ = v; }
  TDragMode DragMode() const { return drag_mode_; }
  void SetDragMode(TDragMode v) { drag_mode_ = v; }
  /* Starts dragging the control at once (a left press does it in
   * dmAutomatic): OnStartDrag; the controls under the pointer hear
   * OnDragOver and accept or refuse; letting go over one that accepts gives
   * it OnDragDrop; the source hears OnEndDrag with it, or with none when
   * refused or cancelled (Escape). */
  void BeginDrag();
  void EndDrag(bool Drop);
  bool Dragging() const;
  virtual void DragOver(TObject *Source, int X, int Y, TDragState State, bool &Accept);
  virtual void DragDrop(TObject *Source, int X, int Y);
  TControlStyle ControlStyle() const { return style_; }
  void SetControlStyle(TControlStyle v) { style_ = v; }
  std::string Caption() const { return text_; }
  void SetCaption(const std::string &v) { SetText(v); }
  virtual std::string Text() const { return text_; }
  virtual void SetText(const std::string &v);

  /* Screen and client points. */
  POINT ClientToScreen(POINT p) const;
  POINT ScreenToClient(POINT p) const;
  virtual void Invalidate();
  void Repaint();
  /* A message through the control's handlers, then its default. */
  virtual void WndProc(TMessage &Message);
  void Dispatch(TMessage &Message);
  virtual void DefaultHandler(TMessage &Message) {}
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  /* The form the control is on (itself for a form), or null. */
  class TCustomForm *GetParentForm() const;
  /* Dynamic methods the events come from. */
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void Resize();
  virtual void Paint() {}

  TNotifyEvent OnClick, OnDblClick, OnResize;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TDragDropEvent OnDragDrop;
  TDragOverEvent OnDragOver;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;

  bool HasParent() const override { return true; }
  TComponent *GetParentComponent() const override;
  void SetParentComponent(TComponent *Value) override;
  void Loaded() override;
  void Notification(TComponent *AComponent, TOperation Operation) override;

 protected:
  virtual void BoundsChanged() {}
  virtual void FontChanged();
  virtual void DoStartDrag(TObject *&DragObject);
  virtual void DoEndDrag(TObject *Target, int X, int Y);
  void DragTo(POINT Screen);
  void RequestAlign();
  TControlStyle style_ = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  std::string text_;
  TWinControl *parent_ = nullptr;

 private:
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = alNone;
  bool visible_ = true, enabled_ = true, show_hint_ = false;
  TColor color_ = clWindow;
  std::unique_ptr<TFont> font_;
  TCursor cursor_ = crDefault, drag_cursor_ = crDrag;
  TDragMode drag_mode_ = dmManual;
  std::string hint_;
  TPopupMenu *popup_ = nullptr;
  friend class TWinControl;
};

/* The window a control is made as. */
struct TCreateParams {
  std::string Caption;
  DWORD Style = 0, ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  std::string WinClassName;  // our own class of this name, unless subclassing
  std::string SubClassName;  // a foreign class the window is made of and subclassed
  UINT ClassStyle = CS_DBLCLKS;
};

class YXVCL_API TWinControl : public TControl {
  VCL_CLASS(TWinControl, TControl)
  explicit TWinControl(TComponent *AOwner);
  ~TWinControl() override;

  /* The window, made (with its parents') on first use. */
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded() { Handle(); }
  void RecreateWnd();
  void DestroyHandle();

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl *Controls(int i) const;
  void InsertControl(TControl *c);
  void RemoveControl(TControl *c);
  /* Places the aligned children (alTop, alBottom, alLeft, alRight, alClient,
   * in that order) in the client area; of the same kind, in the order of
   * their places, AControl (the one that asked) first where two meet. */
  void Realign(TControl *AControl = nullptr);
  virtual void AlignControls(TControl *AControl, RECT &Rect);
  /* The visible, enabled child under a client point (graphic controls too). */
  TControl *ControlAtPos(POINT p, bool AllowDisabled = false) const;

  int TabOrder() const;
  void SetTabOrder(int v);
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool v) { tab_stop_ = v; }
  /* The children in tab order, and the next one after CurControl that can
   * take the focus (wrapping, descending into containers). */
  void GetTabOrderList(std::vector<TWinControl *> &List);
  TWinControl *FindNextControl(TWinControl *CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();
  bool Ctl3D() const { return ctl3d_; }
  void SetCtl3D(bool v);  // also ends ParentCtl3D
  /* Ctl3D taken from the parent, and following it. */
  bool ParentCtl3D() const { return parent_ctl3d_; }
  void SetParentCtl3D(bool v);

  RECT ClientRect() const override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetVisible(bool v) override;
  void SetEnabled(bool v) override;
  void SetText(const std::string &v) override;
  std::string Text() const override;
  void Invalidate() override;
  void WndProc(TMessage &Message) override;
  void DefaultHandler(TMessage &Message) override;
  void GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) override;

  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter, OnExit;
  virtual void KeyDown(uint16_t &Key, TShiftState Shift);
  virtual void KeyUp(uint16_t &Key, TShiftState Shift);
  virtual void KeyPress(char &Key);
  /* The control of a window made by this layer, or null. */
  static TWinControl *FromHandle(HWND h);
  /* A notification (WM_COMMAND's code) this control's window sent its
   * parent, handed back to the control. */
  virtual void Notify(UINT Code) {}
  /* A WM_NOTIFY this control's window sent its parent. */
  virtual void NotifyMessage(NMHDR *Header, LRESULT &Result) {}

 protected:
  virtual void CreateParams(TCreateParams &Params);
  /* Makes the window of the params (subclassing a foreign class). */
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams &Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  void CreateSubClass(TCreateParams &Params, const char *ClassName);
  /* The paint of the window: a custom control's Paint, then its graphic
   * children. */
  virtual void PaintWindow(HDC dc);
  void PaintControls(HDC dc);
  /* Ctl3D changed: the window is made again, unless the control restyles
   * the live one itself. */
  virtual void Ctl3DChanged();
  HWND handle_ = nullptr;
  WNDPROC default_proc_ = nullptr;

 private:
  void WMPaint(TMessage &m);
  void WMSize(TMessage &m);
  void WMEraseBkgnd(TMessage &m);
  void MouseMessage(TMessage &m);
  void KeyMessage(TMessage &m);
  void SetFocusEvents(TMessage &m);
  void UpdateWindowBounds();
  void CreateChildHandles();
  static LRESULT CALLBACK InitWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  static LRESULT CALLBACK MainWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  std::vector<TControl *> controls_;  // creation order
  std::vector<TWinControl *> tab_list_;
  TControl *mouse_control_ = nullptr; // the graphic child holding the mouse
  void ApplyCtl3D(bool v);
  bool tab_stop_ = false, ctl3d_ = true, parent_ctl3d_ = true, aligning_ = false, sizing_ = false;
  friend class TControl;
  friend class TCustomForm;
};

class YXVCL_API TGraphicControl : public TControl {
  VCL_CLASS(TGraphicControl, TControl)
  explicit TGraphicControl(TComponent *AOwner);
  TCanvas *Canvas() { return &canvas_; }
  void Invalidate() override;

 private:
  TCanvas canvas_;
};

class YXVCL_API TCustomControl : public TWinControl {
  VCL_CLASS(TCustomControl, TWinControl)
  explicit TCustomControl(TComponent *AOwner);
  TCanvas *Canvas() { return &canvas_; }

 protected:
  void PaintWindow(HDC dc) override;

 private:
  TCanvas canvas_;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
YXVCL_API extern const TEnumInfo kBevelCutInfo;
// A control's border is the first two of a form's.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
YXVCL_API extern const TEnumInfo kBorderStyleInfo;

class YXVCL_API TCustomPanel : public TCustomControl {
  VCL_CLASS(TCustomPanel, TCustomControl)
  explicit TCustomPanel(TComponent *AOwner);
  TBevelCut BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TBevelCut v);
  TBevelCut BevelInner() const { return bevel_inner_; }
  void SetBevelInner(TBevelCut v);
  int BevelWidth() const { return bevel_width_; }
  void SetBevelWidth(int v);
  /* bsSingle gives the window a border (the window is made again). */
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle v);
  RECT ClientRect() const override;
  void Paint() override;

 protected:
  void CreateParams(TCreateParams &Params) override;

 private:
  TBorderStyle border_style_ = bsNone;
  TBevelCut bevel_outer_ = bvRaised, bevel_inner_ = bvNone;
  int bevel_width_ = 1;
};

class YXVCL_API TPanel : public TCustomPanel {
  VCL_CLASS(TPanel, TCustomPanel)
  using TCustomPanel::TCustomPanel;
};

/* The shift state of the keyboard now, and of a mouse message's keys. */
YXVCL_API TShiftState KeyboardShiftState();
YXVCL_API TShiftState KeysToShiftState(WPARAM Keys);

}  // namespace vcl
