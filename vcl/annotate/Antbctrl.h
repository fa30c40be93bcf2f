/* The annotation engine's floating tool bar as a component of a form: the
 * owner's window procedure is chained to hear the bar's notifications. */
#pragma once

#include <yx/vcl/controls.h>
#include <yx/yxannotate.h>

#include <cstdint>

namespace yorlvcl {

using vcl::TObject;

inline constexpr char kTBCreateEventName[] = "TTBCreateEvent";
using TTBCreateEvent = vcl::TNamedEvent<void(TObject *), kTBCreateEventName>;
inline constexpr char kTBDestroyEventName[] = "TTBDestroyEvent";
using TTBDestroyEvent = vcl::TNamedEvent<void(TObject *), kTBDestroyEventName>;
inline constexpr char kTBShowEventName[] = "TTBShowEvent";
using TTBShowEvent = vcl::TNamedEvent<void(TObject *, bool), kTBShowEventName>;
inline constexpr char kTBCloseEventName[] = "TTBClose";
using TTBClose = vcl::TNamedEvent<void(TObject *), kTBCloseEventName>;
inline constexpr char kTBCheckedEventName[] = "TTBCheckedEvent";
using TTBCheckedEvent = vcl::TNamedEvent<void(TObject *, uint32_t), kTBCheckedEventName>;

/* The annotation engine's floating tool bar for a form: one per process. */
class YXVCL_API TAnnToolBar : public vcl::TComponent {
  VCL_CLASS(TAnnToolBar, vcl::TComponent)
  explicit TAnnToolBar(vcl::TWinControl *AOwner);
  /* As a form file makes it: the owner's window when the owner has one. */
  explicit TAnnToolBar(vcl::TComponent *AOwner) : TAnnToolBar(dynamic_cast<vcl::TWinControl *>(AOwner)) {}
  ~TAnnToolBar() override;

  int CreateToolbar(uint32_t Align);
  HWND CreateTB(HWND Parent, uint32_t Align, int &Status);
  void Show(bool Visible);
  void SetCurSelTool(uint32_t Tool);
  bool GetButtonState(uint32_t Tool);
  void SetButtonState(uint32_t Tool, bool Visible);
  bool IsCreated() const { return toolbar_ != nullptr && IsWindow(toolbar_); }
  HWND ToolBarWindow() const { return toolbar_; }
  uint32_t CurrentTool = 0;

  virtual void DoTBChecked(uint32_t Tool) { OnTBChecked(this, Tool); }
  void DoTBShow(bool Show) { OnTBShow(this, Show); }
  void DoUserCloseTB() { OnTBClose(this); }
  void DoTBCreate() { OnTBCreate(this); }
  void DoTBDestroy() { OnTBDestroy(this); }

  TTBCreateEvent OnTBCreate;
  TTBDestroyEvent OnTBDestroy;
  TTBShowEvent OnTBShow;
  TTBClose OnTBClose;
  TTBCheckedEvent OnTBChecked;

 private:
  static LRESULT CALLBACK OwnerProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam);
  HWND toolbar_ = nullptr;
  HWND owner_ = nullptr;
  WNDPROC previous_ = nullptr;
};

}  // namespace yorlvcl
