// Dialogs and controls of the USER layer: what the dialog manager, the
// control classes, menus and message boxes share.
#pragma once

#include "user.h"

#include <yx/yxplatform.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace yx::plat {

// Per-window state of a control kind, kept beside the window and dropped on
// WM_NCDESTROY.
template <class T>
class StateMap {
public:
    std::shared_ptr<T> Get(HWND h) {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = map_.find(reinterpret_cast<uintptr_t>(h));
        return it == map_.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> Make(HWND h) {
        std::lock_guard<std::mutex> lock(mu_);
        auto &slot = map_[reinterpret_cast<uintptr_t>(h)];
        if (!slot) slot = std::make_shared<T>();
        return slot;
    }
    void Put(HWND h, std::shared_ptr<T> v) {
        std::lock_guard<std::mutex> lock(mu_);
        map_[reinterpret_cast<uintptr_t>(h)] = std::move(v);
    }
    void Drop(HWND h) {
        std::lock_guard<std::mutex> lock(mu_);
        map_.erase(reinterpret_cast<uintptr_t>(h));
    }

private:
    std::mutex mu_;
    std::map<uintptr_t, std::shared_ptr<T>> map_;
};

// The module the control classes are registered under (CS_GLOBALCLASS).
HINSTANCE PlatformModule();
// Registers STATIC, BUTTON, EDIT, LISTBOX, COMBOBOX and the dialog class once.
void EnsureControlClasses();
void RegisterButtonClasses();
void RegisterEditClass();
// The rich edit control "RichEdit20A" (richedit.cpp).
void RegisterRichEditClass();
void RegisterListClasses();
// The dialog class "#32770".
void RegisterDialogClass();
// Tabs, trackbars, up-down controls (commctl.cpp) and the property sheet
// (propsheet.cpp).
void RegisterCommonControlClasses();
// Report list views (listview.cpp) and tooltips (tooltip.cpp).
void RegisterListViewClass();
void RegisterTooltipClass();
// Tree views (treeview.cpp).
void RegisterTreeViewClass();
// The SCROLLBAR control (scrollbar.cpp); a thumb dragged to a position as a
// person would (false for other controls).
void RegisterScrollBarClass();
bool IsScrollBarControl(HWND h);
bool DragScrollBarThumb(HWND h, int pos);
// Tool bars (toolbar.cpp).
void RegisterToolbarClass();
// The hot-key field (toolbar.cpp).
void RegisterHotKeyClass();
// A tab chosen, or a trackbar's thumb dragged to the position, as a person
// would; false for other controls.
bool ChooseInCommonControl(HWND h, int index);

// WM_COMMAND (id, code) from a control to its parent.
void NotifyParent(HWND ctl, UINT code);
// A control's font (WM_SETFONT), or null for the DC's default face.
HFONT ControlFont(HWND ctl);
// WM_NOTIFY to the parent, the header filled in for this control
LRESULT NotifyParentHdr(HWND ctl, UINT code, NMHDR *hdr);
// metrics of the control's font (the system font when it has none)
TEXTMETRICA ControlTextMetrics(HWND ctl);
// the width of a text in the control's font
int ControlTextWidth(HWND ctl, const std::string &s);
// WM_SETFOCUS / WM_KILLFOCUS of a control that draws its own focus: the
// flag kept, the control repainted, NM_SETFOCUS / NM_KILLFOCUS to the parent
void ControlFocusChanged(HWND ctl, UINT msg, bool *pFocus);
void SetControlFont(HWND ctl, HFONT font);
// The brush the parent answers to WM_CTLCOLOR* (its colours set in dc), or
// the system colour's brush.
HBRUSH ControlBrush(HWND ctl, HDC dc, UINT msg, int sysColour);
// The style's low bits and flags of a window.
DWORD StyleOf(HWND h);
// Whether h and its ancestors are enabled.
bool Enabled(HWND h);
// Logs a beep (msgbox.cpp).
void LogBeep(UINT type);
// The dialog loop's idle step: paints, then asks the script. False when the
// script has nothing more to do (dialog.cpp).
bool RunDialogScript(HWND hDlg);
bool DialogScriptSet();
// A key pressed at a window (through the dialog keys when it is in a
// dialog, WM_CHAR for a nonzero ch) and let go; true when a dialog took it.
bool PressKey(HWND target, UINT vk, char ch);
void ReleaseKey(HWND target, UINT vk, bool taken);
// Paints every invalid visible window of the calling thread.
void PaintAll();
// The dialog that contains a control (the nearest dialog-class ancestor).
HWND DialogOf(HWND ctl);
bool IsDialogWindow(HWND h);
// A registered template (kept alive while the pointer is held).
std::shared_ptr<const YxDialogTemplate> FindDialogTemplate(HINSTANCE inst, LPCSTR name);
// A file dialog of our own for a request with a hook or a template (filedlg.cpp);
// the common dialog error in *pError.
BOOL HookedFileDialog(OPENFILENAMEA *ofn, bool save, DWORD *pError);

} // namespace yx::plat
