/* Forms, the application and the screen. */
#pragma once

#include <yx/vcl/controls.h>
#include <yx/vcl/menus.h>

#include <functional>
#include <string>
#include <vector>

namespace vcl {

using TModalResult = int;
enum : TModalResult {
  mrNone = 0,
  mrOk = IDOK,
  mrCancel = IDCANCEL,
  mrAbort = IDABORT,
  mrRetry = IDRETRY,
  mrIgnore = IDIGNORE,
  mrYes = IDYES,
  mrNo = IDNO,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
YXVCL_API extern const TEnumInfo kFormBorderStyleInfo;
YXVCL_API extern const TEnumInfo kPositionInfo;

inline constexpr char kCloseEventName[] = "TCloseEvent";
using TCloseEvent = TNamedEvent<void(TObject *, TCloseAction &), kCloseEventName>;
inline constexpr char kCloseQueryEventName[] = "TCloseQueryEvent";
using TCloseQueryEvent = TNamedEvent<void(TObject *, bool &), kCloseQueryEventName>;

class YXVCL_API TCustomForm : public TWinControl {
  VCL_CLASS(TCustomForm, TWinControl)
  explicit TCustomForm(TComponent *AOwner);
  ~TCustomForm() override;

  TMainMenu *Menu() const { return menu_; }
  void SetMenu(TMainMenu *v);
  TWinControl *ActiveControl() const { return active_; }
  void SetActiveControl(TWinControl *v);
  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult v) { modal_result_ = v; }
  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle v);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }
  bool KeyPreview() const { return key_preview_; }
  void SetKeyPreview(bool v) { key_preview_ = v; }

  /* Shows the form and runs messages until ModalResult is set (a close
   * sets mrCancel); the other forms are disabled meanwhile. */
  virtual TModalResult ShowModal();
  bool Modal() const { return modal_; }
  void Close();
  bool CloseQuery();
  void Release();
  /* Tab and Shift+Tab among the controls in tab order. */
  void SelectNext(TWinControl *CurControl, bool GoForward, bool CheckTabStop);
  /* A key the form's menu has as a shortcut, clicked. */
  bool IsShortCut(uint16_t Key, TShiftState Shift);

  TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  void GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) override;
  TComponent *GetChildOwner() override { return this; }
  bool HasParent() const override { return false; }
  void SetVisible(bool v) override;
  void Notification(TComponent *AComponent, TOperation Operation) override;
  void WndProc(TMessage &Message) override;
  /* Once, after the constructors: a derived form reads the form file
   * embedded for its class, then OnCreate runs. CreateForm and NewForm call
   * it; showing a form that was made with new calls it too. */
  void AfterConstruction();

 protected:
  void CreateParams(TCreateParams &Params) override;
  void CreateWnd() override;

 private:
  TMainMenu *menu_ = nullptr;
  TWinControl *active_ = nullptr;
  TModalResult modal_result_ = mrNone;
  TFormBorderStyle border_style_ = bsSizeable;
  TPosition position_ = poDesigned;
  bool key_preview_ = false, modal_ = false, created_ = false;
  friend class TApplication;
};

class YXVCL_API TForm : public TCustomForm {
  VCL_CLASS(TForm, TCustomForm)
  explicit TForm(TComponent *AOwner);
};

/* A form of class T, built from its embedded form file. */
template <class T>
T *NewForm(TComponent *Owner) {
  T *f = new T(Owner);
  f->AfterConstruction();
  return f;
}

inline constexpr char kExceptionEventName[] = "TExceptionEvent";
using TExceptionEvent = TNamedEvent<void(TObject *, Exception *), kExceptionEventName>;

class YXVCL_API TApplication : public TComponent {
  VCL_CLASS(TApplication, TComponent)
  explicit TApplication(TComponent *AOwner);
  ~TApplication() override;

  /* The hidden window that stands for the application (made on first use). */
  HWND Handle();
  std::string Title() const { return title_; }
  void SetTitle(const std::string &v) { title_ = v; }
  TCustomForm *MainForm() const { return main_form_; }
  bool Terminated() const { return terminated_; }

  /* Makes a form owned by the application; the first becomes the main form. */
  template <class T>
  void CreateForm(T *&Reference) {
    Reference = NewForm<T>(this);
    if (!main_form_) main_form_ = Reference;
  }
  void CreateForm(TClass FormClass, TCustomForm **Reference);
  /* Shows the main form and runs messages until Terminate. */
  void Run();
  void Terminate();
  /* Runs the messages that are waiting; false when it met WM_QUIT. */
  void ProcessMessages();
  /* One message (waiting for one when none is there). */
  void HandleMessage();
  bool ProcessMessage(MSG &Msg);
  /* OnException, or the standard box with the message. */
  void HandleException(Exception *E);
  void ShowException(Exception *E);
  int MessageBox(const std::string &Text, const std::string &Caption, UINT Flags = MB_OK);
  TExceptionEvent OnException;
  TNotifyEvent OnIdle;

 private:
  bool Idle();
  HWND handle_ = nullptr;
  std::string title_;
  TCustomForm *main_form_ = nullptr;
  bool terminated_ = false;
  friend class TCustomForm;
};

/* The cursors by index: the standard ones are negative (crHourGlass ...),
 * programs add their own from 1. */
class YXVCL_API TScreen : public TComponent {
  VCL_CLASS(TScreen, TComponent)
  explicit TScreen(TComponent *AOwner);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v);
  HCURSOR Cursors(int Index) const;
  void SetCursors(int Index, HCURSOR Handle);
  int Width() const;
  int Height() const;
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm *Forms(int Index) const;
  TCustomForm *ActiveForm() const;

 private:
  TCursor cursor_ = crDefault;
  std::map<int, HCURSOR> cursors_;
  std::vector<TCustomForm *> forms_;
  friend class TCustomForm;
};

YXVCL_API extern TApplication *Application;
YXVCL_API extern TScreen *Screen;

/* A test hook: asked each time a modal loop runs out of messages with the
 * form; answers true to be asked again after the messages its actions
 * caused. Without one, or when it answers false, a form that is still open
 * closes with mrCancel (on a display a person answers instead). */
using TModalIdleHook = std::function<bool(TCustomForm *)>;
YXVCL_API void SetModalIdleHook(TModalIdleHook Hook);

YXVCL_API void ShowMessage(const std::string &Msg);

}  // namespace vcl
