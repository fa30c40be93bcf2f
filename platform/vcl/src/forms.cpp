// Forms, the application and the screen.
#include <yx/vcl/formfile.h>
#include <yx/vcl/forms.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#ifndef MB_ICONSTOP
#define MB_ICONSTOP MB_ICONHAND
#endif

namespace vcl {

const TEnumInfo kFormBorderStyleInfo{"TFormBorderStyle",
                                     {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
const TEnumInfo kPositionInfo{"TPosition",
                              {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter"}};

TApplication *Application = nullptr;
TScreen *Screen = nullptr;

namespace {

// Guards the hook that SetModalIdleHook writes and ShowModal reads. ShowModal copies the hook
// under this lock and calls the copy after letting go, so a hook may itself call SetModalIdleHook
// without deadlocking.
std::mutex g_hookMu;
// Allocated on first use and never deleted, so the hook stays usable while other static objects
// are being destroyed.
TModalIdleHook &Hook() {
  static auto *h = new TModalIdleHook;
  return *h;
}

// The process's application and screen, made when the library loads.
struct Globals {
  // A form constructed before this has run finds Screen null and is not listed in it. Nothing here
  // deletes the two objects when the process ends.
  Globals() {
    Screen = new TScreen(nullptr);
    Application = new TApplication(nullptr);
  }
} g_globals;

// Paints what waits to be painted in a window and the windows inside it.
void PaintTree(HWND h) {
  // Without RDW_INVALIDATE this marks nothing dirty. It only makes regions that are already
  // invalid paint now instead of at the next WM_PAINT.
  if (h) RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace

void SetModalIdleHook(TModalIdleHook hook) {
  std::lock_guard<std::mutex> g(g_hookMu);
  Hook() = std::move(hook);
}

// ---- TCustomForm ----

VCL_IMPLEMENT_CLASS(TCustomForm,
                    {ReferenceProp<&TCustomForm::Menu, &TCustomForm::SetMenu>("Menu", &TMainMenu::StaticClass),
                     ReferenceProp<&TCustomForm::ActiveControl, &TCustomForm::SetActiveControl>(
                         "ActiveControl", &TWinControl::StaticClass),
                     EnumProp<&TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle>("BorderStyle",
                                                                                       kFormBorderStyleInfo)
                         .Default(bsSizeable),
                     EnumProp<&TCustomForm::Position, &TCustomForm::SetPosition>("Position", kPositionInfo)
                         .Default(poDesigned),
                     BooleanProp<&TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview>("KeyPreview").Default(0),
                     BooleanProp<&TCustomForm::Visible, &TCustomForm::SetVisible>("Visible").Default(0),
                     ColorProp<&TCustomForm::Color, &TCustomForm::SetColor>("Color").Default(clBtnFace),
                     EventProp<&TCustomForm::OnCreate>("OnCreate"), EventProp<&TCustomForm::OnDestroy>("OnDestroy"),
                     EventProp<&TCustomForm::OnShow>("OnShow"), EventProp<&TCustomForm::OnHide>("OnHide"),
                     EventProp<&TCustomForm::OnActivate>("OnActivate"), EventProp<&TCustomForm::OnClose>("OnClose"),
                     EventProp<&TCustomForm::OnCloseQuery>("OnCloseQuery")})

TCustomForm::TCustomForm(TComponent *AOwner) : TWinControl(AOwner) {
  style_ |= csAcceptsControls;
  style_ &= ~csCaptureMouse;
  // The qualified call goes past the form's own SetVisible, so only the flag changes: no window is
  // made or hidden and no OnHide is raised.
  TControl::SetVisible(false);
  SetColor(clBtnFace);
  TControl::SetBounds(0, 0, 320, 240);
  // The list holds plain pointers, so the destructor has to take the form out again.
  if (Screen) Screen->forms_.push_back(this);
}

TCustomForm::~TCustomForm() {
  if (!Has(csDestroying)) OnDestroy(this);
  if (Screen) Screen->forms_.erase(std::remove(Screen->forms_.begin(), Screen->forms_.end(), this), Screen->forms_.end());
  // Close and CreateForm both test this pointer. Once it is cleared, the next form made by
  // CreateForm becomes the main form.
  if (Application && Application->main_form_ == this) Application->main_form_ = nullptr;
  if (menu_) menu_->RemoveFreeNotification(this);
  // the bar belongs to the menu, not to the window
  if (handle_) ::SetMenu(handle_, nullptr);
}

// Runs its work once, whichever of CreateForm, SetVisible or ShowModal gets here first. The flag
// is set before the form file is read, so showing the form during the read or from OnCreate comes
// back here harmlessly. OnCreate is raised last, when what the file holds has been read.
void TCustomForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  // a derived form reads the form file embedded for its class
  if (ClassType() != TForm::StaticClass() && ClassType() != TCustomForm::StaticClass()) InitInheritedComponent(this);
  OnCreate(this);
}

// Before the window exists only the pointer is kept, and CreateWnd attaches the bar later. With a
// window, the bar changes the client area, so the controls are aligned again.
void TCustomForm::SetMenu(TMainMenu *v) {
  if (menu_ == v) return;
  if (menu_) menu_->RemoveFreeNotification(this);
  menu_ = v;
  if (v) v->FreeNotification(this);
  if (handle_) {
    ::SetMenu(handle_, v ? v->Handle() : nullptr);
    Realign();
  }
}

// Drops the form's pointers to a menu or active control that is being removed. The bar is detached
// from the window before menu_ is cleared.
void TCustomForm::Notification(TComponent *c, TOperation op) {
  TWinControl::Notification(c, op);
  if (op != opRemove) return;
  if (c == menu_) {
    if (handle_) ::SetMenu(handle_, nullptr);
    menu_ = nullptr;
  }
  if (c == active_) active_ = nullptr;
}

// The form itself counts as no active control. Focus moves at once only if the form has a window,
// is visible and is not loading; otherwise the choice is just remembered, and SetVisible focuses
// it when the form is shown.
void TCustomForm::SetActiveControl(TWinControl *v) {
  if (v == this) v = nullptr;
  if (active_ == v) return;
  if (active_) active_->RemoveFreeNotification(this);
  active_ = v;
  if (v) v->FreeNotification(this);
  if (v && handle_ && Visible() && !Has(csLoading) && v->CanFocus() && GetFocus() != v->Handle()) ::SetFocus(v->Handle());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (v == border_style_) return;
  border_style_ = v;
  // The border is turned into window styles in CreateParams, so an existing window has to be made
  // again to get the new one.
  if (handle_) RecreateWnd();
}

void TCustomForm::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  // The base class sets up a child control. A form starts as a top-level window and gets WS_CHILD
  // back below only if it has a parent.
  p.Style &= ~(WS_CHILD | WS_TABSTOP);
  switch (border_style_) {
    case bsNone: p.Style |= WS_POPUP; break;
    case bsSingle: p.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_BORDER; break;
    case bsDialog: p.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME; break;
    case bsToolWindow: p.Style |= WS_CAPTION | WS_SYSMENU | WS_BORDER, p.ExStyle |= WS_EX_TOOLWINDOW; break;
    case bsSizeToolWin: p.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, p.ExStyle |= WS_EX_TOOLWINDOW; break;
    default: p.Style |= WS_OVERLAPPEDWINDOW; break;
  }
  // owned by the application's window, as the program's forms are
  p.WndParent = parent_ ? parent_->Handle() : (Application ? Application->Handle() : nullptr);
  // A form placed inside another control loses its caption, sizing frame and popup style, whatever
  // border_style_ chose above.
  if (parent_) p.Style = (p.Style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME)) | WS_CHILD;
  p.WinClassName = ClassName();
  // Centres the form on the screen using the size already in p. On a 1920 by 1080 screen a 320 by
  // 240 form goes to X = (1920 - 320) / 2 = 800 and Y = (1080 - 240) / 2 = 420.
  if (position_ == poScreenCenter) {
    p.X = (GetSystemMetrics(SM_CXSCREEN) - p.Width) / 2;
    p.Y = (GetSystemMetrics(SM_CYSCREEN) - p.Height) / 2;
  }
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  if (menu_) {
    ::SetMenu(handle_, menu_->Handle());
    Realign();
  }
}

void TCustomForm::SetVisible(bool v) {
  // Hiding a hidden form does nothing. Showing is skipped only if the window is really on screen:
  // the flag can be true while the window is missing or hidden, and then the work below still has
  // to be done.
  if (v == Visible() && (!v || (handle_ && IsWindowVisible(handle_)))) return;
  if (v) {
    // The form file is read and OnCreate raised before the window is made and shown. Focus then
    // goes to the active control if it can take it, else to the first control in tab order, else
    // to the form. OnShow comes after all of this.
    AfterConstruction();
    TControl::SetVisible(true);
    HandleNeeded();
    ShowWindow(handle_, SW_SHOW);
    SetActiveWindow(handle_);
    if (active_ && active_->CanFocus()) ::SetFocus(active_->Handle());
    else if (TWinControl *first = FindNextControl(nullptr, true, true, false)) first->SetFocus();
    else ::SetFocus(handle_);
    OnShow(this);
  } else {
    // Raised while the form is still visible, the reverse of OnShow, which follows the showing.
    OnHide(this);
    TControl::SetVisible(false);
    if (handle_) ShowWindow(handle_, SW_HIDE);
  }
}

bool TCustomForm::CloseQuery() {
  // Starts as true, so a form without an OnCloseQuery handler can be closed.
  bool can = true;
  OnCloseQuery(this, can);
  return can;
}

// Asks OnCloseQuery, then lets OnClose change the action from its default, caHide. caNone keeps
// the form open. For a modal form or the main form any other action has the same effect: the first
// ends the ShowModal loop with mrCancel, the second ends the program. Only other forms are hidden,
// minimized or released as the action says.
void TCustomForm::Close() {
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  OnClose(this, action);
  if (action == caNone) return;
  if (modal_) {
    modal_result_ = mrCancel;
    return;
  }
  if (Application && Application->main_form_ == this) {
    Application->Terminate();
    return;
  }
  if (action == caHide) Hide();
  else if (action == caMinimize && handle_) ShowWindow(handle_, SW_MINIMIZE);
  else if (action == caFree) Release();
}

void TCustomForm::Release() {
  // Close can be running inside this form's own WndProc, so deleting the form at once would pull
  // it from under its callers.
  if (handle_) PostMessageA(handle_, WM_USER + 0x0F00, 0, 0);  // freed when the message comes
}

TModalResult TCustomForm::ShowModal() {
  // Checked before anything is changed, so a refused call leaves the other forms enabled.
  if (Visible() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  AfterConstruction();
  // the other forms wait
  std::vector<HWND> disabled;
  if (Screen)
    for (TCustomForm *f : Screen->forms_)
      if (f != this && f->handle_ && IsWindowVisible(f->handle_) && IsWindowEnabled(f->handle_)) {
        // Only windows that were enabled are noted, which makes nested modal forms work. If A
        // shows B and B shows C, C's call disables only B, since A is disabled already; when C
        // ends B is enabled again, and A waits until B ends.
        EnableWindow(f->handle_, FALSE);
        disabled.push_back(f->handle_);
      }
  // Read before Show, which makes this form the active window.
  HWND was_active = GetActiveWindow();
  modal_ = true;
  modal_result_ = mrNone;
  try {
    Show();
    // Runs until something sets modal_result_: Close, a handler, the idle hook or WM_QUIT. Waiting
    // messages go first; painting and the hook get their turn only when the queue is empty.
    while (modal_result_ == mrNone) {
      MSG m;
      if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
          // The quit message has been taken off the queue here, so it is posted again for the
          // outer loop, which would otherwise keep running.
          PostQuitMessage(static_cast<int>(m.wParam));
          modal_result_ = mrCancel;
          break;
        }
        Application->ProcessMessage(m);
        continue;
      }
      PaintTree(handle_);
      TModalIdleHook hook;
      {
        std::lock_guard<std::mutex> g(g_hookMu);
        hook = Hook();
      }
      if (hook) {
        // A hook that returns false gives up the wait, but a result it has already set is kept.
        if (!hook(this) && modal_result_ == mrNone) modal_result_ = mrCancel;
      } else if (YxPresenting()) {
        WaitMessage();
      } else {
        modal_result_ = mrCancel;  // nobody to answer
      }
    }
  } catch (...) {
    modal_ = false;
    for (HWND h : disabled) EnableWindow(h, TRUE);
    if (was_active && IsWindow(was_active)) SetActiveWindow(was_active);
    throw;
  }
  // Copied before Hide, because an OnHide handler could still change modal_result_.
  const TModalResult r = modal_result_;
  modal_ = false;
  Hide();
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, TRUE);
  // the window that was active before is again
  if (was_active && IsWindow(was_active) && was_active != handle_) SetActiveWindow(was_active);
  return r;
}

void TCustomForm::SelectNext(TWinControl *cur, bool forward, bool checkTabStop) {
  if (TWinControl *n = FindNextControl(cur, forward, checkTabStop, false)) n->SetFocus();
}

bool TCustomForm::IsShortCut(uint16_t key, TShiftState shift) {
  if (!menu_ || !key) return false;
  // Key and modifiers are packed into one shortcut value, and the menu looks for an item that has
  // it.
  return menu_->IsShortCut(vcl::ShortCut(key, shift));
}

void TCustomForm::GetChildren(const std::function<void(TComponent *)> &Proc, TComponent *Root) {
  // the components without a parent first (menus, timers), then the controls
  for (int i = 0; i < ComponentCount(); ++i) {
    TComponent *c = Components(i);
    if (!c->HasParent()) Proc(c);
  }
  TWinControl::GetChildren(Proc, Root);
}

void TCustomForm::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_CLOSE: Close(); return;
    case WM_COMMAND:
      // LParam is zero for menu and accelerator commands. Control notifications carry the
      // control's window handle there, so they go on to the base class, as does a command the menu
      // doesn't know.
      if (m.LParam == 0 && menu_ && menu_->DispatchCommand(LOWORD(m.WParam))) return;
      break;
    case WM_INITMENUPOPUP:
      // a popup item's OnClick runs as it opens, so it can update its items
      if (menu_)
        if (TMenuItem *i = menu_->FindPopup(reinterpret_cast<HMENU>(m.WParam))) i->Click();
      return;
    // The message posted by Release. The object is gone after the delete, so this must return
    // without touching a member or calling the base class.
    case WM_USER + 0x0F00: delete this; return;
    default: break;
  }
  TWinControl::WndProc(m);
}

// ---- TForm ----

VCL_IMPLEMENT_CLASS(TForm)

TForm::TForm(TComponent *AOwner) : TCustomForm(AOwner) {}

// ---- TApplication ----

VCL_IMPLEMENT_CLASS(TApplication)

TApplication::TApplication(TComponent *AOwner) : TComponent(AOwner) {
  title_ = program_invocation_short_name ? program_invocation_short_name : "";
}

TApplication::~TApplication() {
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

// Makes the application's window on first use, with zero size and without showing it. Top-level
// forms take it as their owner in CreateParams, and message boxes fall back on it.
HWND TApplication::Handle() {
  if (!handle_) {
    static bool made = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = DefWindowProcA;
      wc.lpszClassName = "TApplication";
      wc.style = CS_GLOBALCLASS;
      return RegisterClassA(&wc) != 0;
    }();
    (void)made;
    handle_ = CreateWindowExA(0, "TApplication", title_.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0,
                              nullptr, nullptr, nullptr, nullptr);
  }
  return handle_;
}

// OnCreate runs before *Reference is filled in, so a handler can't reach the form through that
// variable yet. The main form is the first one to finish here: if the first form's OnCreate calls
// CreateForm, the inner form becomes the main form.
void TApplication::CreateForm(TClass FormClass, TCustomForm **Reference) {
  if (!FormClass || !FormClass->Create || !FormClass->InheritsFrom(TCustomForm::StaticClass()))
    throw EInvalidOperation("Not a form class");
  auto *f = static_cast<TCustomForm *>(FormClass->Create(this));
  f->AfterConstruction();
  if (Reference) *Reference = f;
  if (!main_form_) main_form_ = f;
}

void TApplication::Run() {
  terminated_ = false;
  if (main_form_) main_form_->Show();
  while (!terminated_) HandleMessage();
}

// The flag stops Run, while the quit message wakes a blocked GetMessageA and ends a ShowModal
// loop, which doesn't look at the flag.
void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

// Returns false only for WM_QUIT. An Exception thrown by a handler is reported here and the loop
// goes on; other C++ exception types pass through to the caller.
bool TApplication::ProcessMessage(MSG &m) {
  if (m.message == WM_QUIT) {
    terminated_ = true;
    return false;
  }
  try {
    // keys the form takes first: its menu's shortcuts, then Tab
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      TWinControl *target = TWinControl::FromHandle(m.hwnd);
      TCustomForm *form = target ? target->GetParentForm() : nullptr;
      if (form && form->IsShortCut(static_cast<uint16_t>(m.wParam), KeyboardShiftState())) return true;
      // Tab moves the focus forward and Shift+Tab back, and the control never sees the key. With
      // Ctrl or Alt held it is dispatched as usual.
      if (form && m.wParam == VK_TAB && !(KeyboardShiftState() & (ssCtrl | ssAlt))) {
        form->SelectNext(form->ActiveControl(), !(KeyboardShiftState() & ssShift), true);
        return true;
      }
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  } catch (Exception &e) {
    HandleException(&e);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG m;
  // The limit lets the call return even if handlers keep posting new messages.
  for (int i = 0; i < 100000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i)
    if (!ProcessMessage(m)) {
      // Puts the quit message back with its exit code, so the loop that called this also ends.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
}

bool TApplication::Idle() {
  OnIdle(this);
  return true;
}

// Handles one message. OnIdle is raised once each time the queue is found empty, before the thread
// blocks for the next message.
void TApplication::HandleMessage() {
  MSG m;
  if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    ProcessMessage(m);
    return;
  }
  Idle();
  // GetMessageA gives 0 for WM_QUIT and -1 for an error; both end Run.
  if (GetMessageA(&m, nullptr, 0, 0) <= 0) {
    terminated_ = true;
    return;
  }
  ProcessMessage(m);
}

void TApplication::HandleException(Exception *E) {
  if (OnException.Assigned()) OnException(this, E);
  else ShowException(E);
}

// The message, with a full stop after it, in a stop box titled as the
// application.
void TApplication::ShowException(Exception *E) {
  std::string msg = E ? E->Message : std::string();
  if (!msg.empty() && msg.back() > '.') msg += '.';
  MessageBox(msg, title_, MB_OK | MB_ICONSTOP);
}

// The box is owned by the active form, or by the application's window if no form is active, and
// its owner is disabled while it is open.
int TApplication::MessageBox(const std::string &Text, const std::string &Caption, UINT Flags) {
  HWND owner = nullptr;
  if (Screen)
    if (TCustomForm *f = Screen->ActiveForm()) owner = f->Handle();
  return MessageBoxA(owner ? owner : Handle(), Text.c_str(), Caption.c_str(), Flags);
}

void ShowMessage(const std::string &Msg) {
  if (Application) Application->MessageBox(Msg, Application->Title(), MB_OK);
}

// ---- TScreen ----

VCL_IMPLEMENT_CLASS(TScreen)

TScreen::TScreen(TComponent *AOwner) : TComponent(AOwner) {}

namespace {
// The stock cursor behind each standard index.
LPCSTR StockCursor(int i) {
  switch (i) {
    case crArrow: case crDefault: return IDC_ARROW;
    case crCross: return MAKEINTRESOURCEA(32515);
    case crIBeam: return MAKEINTRESOURCEA(32513);
    case crSize: case crSizeAll: return MAKEINTRESOURCEA(32646);
    case crSizeNESW: return MAKEINTRESOURCEA(32643);
    case crSizeNS: case crVSplit: return MAKEINTRESOURCEA(32645);
    case crSizeNWSE: return MAKEINTRESOURCEA(32642);
    case crSizeWE: case crHSplit: return MAKEINTRESOURCEA(32644);
    case crUpArrow: return MAKEINTRESOURCEA(32516);
    case crHourGlass: case crSQLWait: return MAKEINTRESOURCEA(32514);
    case crNo: case crNoDrop: return MAKEINTRESOURCEA(32648);
    case crAppStart: return MAKEINTRESOURCEA(32650);
    case crHelp: return MAKEINTRESOURCEA(32651);
    case crHandPoint: return MAKEINTRESOURCEA(32649);
    default: return IDC_ARROW;
  }
}
}  // namespace

// A cursor set through SetCursors wins, even over a standard index. Standard indexes run from 0
// down to crSizeAll, and crNone gives a null handle, which shows no cursor.
HCURSOR TScreen::Cursors(int i) const {
  auto it = cursors_.find(i);
  if (it != cursors_.end()) return it->second;
  if (i == crNone) return nullptr;
  if (i <= 0 && i >= crSizeAll) return LoadCursorA(nullptr, StockCursor(i));
  return LoadCursorA(nullptr, IDC_ARROW);  // unknown indexes show the arrow
}

// A null handle removes the entry, so the index goes back to its standard cursor. A handle that is
// replaced or removed is not destroyed here.
void TScreen::SetCursors(int i, HCURSOR h) {
  if (h) cursors_[i] = h;
  else cursors_.erase(i);
}

// crDefault shows the arrow directly, without looking at a cursor registered for that index.
void TScreen::SetCursor(TCursor v) {
  cursor_ = v;
  ::SetCursor(v == crDefault ? LoadCursorA(nullptr, IDC_ARROW) : Cursors(v));
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TCustomForm *TScreen::Forms(int i) const {
  if (i < 0 || i >= FormCount()) throw EListError::CreateFmt("List index out of bounds (%d)", {i});
  return forms_[static_cast<size_t>(i)];
}

TCustomForm *TScreen::ActiveForm() const {
  HWND a = GetActiveWindow();
  for (TCustomForm *f : forms_)
    if (f->HandleAllocated() && f->Handle() == a && f->Visible()) return f;
  // Reached when the active window is not a visible form, for example a message box, or when this
  // thread has no active window.
  return nullptr;
}

}  // namespace vcl
