// The annotation tool bar component: the bar's window, the owner's window
// procedure chained to hear its notifications, and the one-per-process rule.
#include "Antbctrl.h"

#include <yx/vcl/forms.h>
#include <yx/vcl/sysutils.h>

namespace yorlvcl {

using namespace vcl;

namespace {

// Lets a form own the engine's tool bar window and hear what happens to it. The constructor puts
// OwnerProc in front of the owner's window procedure, CreateToolbar makes the bar, and the
// destructor undoes both. OwnerProc finds the component through a property on the bar's window and
// turns notifications into the component's events.
constexpr char kProperty[] = "TAnnTB";
constexpr uint32_t kToolCount = 49;

// the unit's state: one tool bar for the whole process
HWND g_owner = nullptr;
// OwnerProc is static and gets no component pointer, so what it needs is kept here.
WNDPROC g_previous = nullptr;
HWND g_toolbar = nullptr;
bool g_exists = false;

}  // namespace

TAnnToolBar::TAnnToolBar(TWinControl *AOwner) : TComponent(AOwner) {
  toolbar_ = owner_ = nullptr;
  previous_ = nullptr;
  // Thrown before anything is hooked or changed, so the first tool bar keeps working.
  if (g_exists) throw EInvalidOperation("Two Toolbar objects are not allowed for one parent");
  owner_ = AOwner ? AOwner->Handle() : nullptr;
  g_owner = owner_;
  if (owner_) {
    previous_ = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(owner_, GWLP_WNDPROC));
    g_previous = previous_;
    SetWindowLongPtrA(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TAnnToolBar::OwnerProc));
  }
  g_exists = true;
  DoTBCreate();
}

TAnnToolBar::~TAnnToolBar() {
  if (previous_) {
    // The old procedure is put back and the property removed before the window is destroyed, so
    // the destruction is not taken for the user closing the bar.
    if (IsWindow(owner_)) SetWindowLongPtrA(owner_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    if (toolbar_ && IsWindow(toolbar_)) RemovePropA(toolbar_, kProperty);
    g_exists = false;
    if (toolbar_ && IsWindow(toolbar_)) DestroyWindow(toolbar_);
    toolbar_ = g_toolbar = nullptr;
    g_owner = nullptr;
    g_previous = nullptr;
    DoTBDestroy();
  }
  g_exists = false;
}

HWND TAnnToolBar::CreateTB(HWND Parent, uint32_t Align, int &Status) {
  HWND w = nullptr;
  Status = Y_AnnCreateToolBar(Parent, nullptr, static_cast<int>(Align), FALSE, &w, 0, nullptr);
  return Status == 1 ? w : nullptr;
}

int TAnnToolBar::CreateToolbar(uint32_t Align) {
  // 0 means a bar already exists; otherwise the engine's status is returned, 1 for success.
  if (toolbar_ && IsWindow(toolbar_)) return 0;
  int status = 0;
  toolbar_ = CreateTB(owner_, Align, status);
  g_toolbar = toolbar_;
  if (toolbar_) {
    if (owner_) SetParent(toolbar_, owner_);
    SetPropA(toolbar_, kProperty, reinterpret_cast<HANDLE>(this));
  }
  return status;
}

void TAnnToolBar::Show(bool Visible) {
  if (!toolbar_) return;
  if (Visible) {
    ShowWindow(toolbar_, SW_SHOW);
    CurrentTool = 0;
    DoTBShow(true);
  } else {
    ShowWindow(toolbar_, SW_HIDE);
  }
}

void TAnnToolBar::SetCurSelTool(uint32_t Tool) {
  if (!toolbar_) return;
  Y_AnnSetToolBarChecked(toolbar_, Tool);
  DoTBChecked(Tool);
}

bool TAnnToolBar::GetButtonState(uint32_t Tool) {
  BOOL visible = FALSE;
  return toolbar_ && Y_AnnGetToolBarButtonVisible(toolbar_, Tool, &visible) == 1 && visible;
}

void TAnnToolBar::SetButtonState(uint32_t Tool, bool Visible) {
  if (toolbar_) Y_AnnSetToolBarButtonVisible(toolbar_, Tool, Visible);
}

LRESULT CALLBACK TAnnToolBar::OwnerProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  try {
    if (Msg == WM_SIZE && WParam == SIZE_MINIMIZED && g_toolbar && IsWindow(g_toolbar))
      ShowWindow(g_toolbar, SW_HIDE);
    if (Msg == WM_ANNEVENT) {
      auto *self = g_toolbar ? reinterpret_cast<TAnnToolBar *>(GetPropA(g_toolbar, kProperty)) : nullptr;
      // The unsigned comparison also rejects negative values. The tool itself is read from the
      // bar, not from LParam.
      if (self && static_cast<uint64_t>(LParam) < kToolCount) {
        uint32_t tool = 0;
        Y_AnnGetToolBarChecked(g_toolbar, &tool);
        self->CurrentTool = tool;
        self->DoTBChecked(tool);
      }
      // The window is going away by itself: its handles are forgotten, so CreateToolbar can make
      // another for the same component.
      if (WParam == ANN_EVENT_TOOLDESTROY && self) {
        RemovePropA(g_toolbar, kProperty);
        self->toolbar_ = nullptr;
        g_toolbar = nullptr;
        self->DoUserCloseTB();
      }
      return 1;
    }
  } catch (Exception &e) {
    // An exception must not pass through a Windows callback, so it is handled here.
    if (Application) Application->HandleException(&e);
    return 0;
  }
  // Messages other than WM_ANNEVENT go on to the owner's own procedure, including the minimise
  // handled above.
  return g_previous ? CallWindowProcA(g_previous, Window, Msg, WParam, LParam) : DefWindowProcA(Window, Msg, WParam, LParam);
}

}  // namespace yorlvcl
