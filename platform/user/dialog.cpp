// The dialog manager: templates kept as data, dialogs made from them with
// their controls, the dialog procedure behind the dialog class, modal
// loops that ask the test script when they run out of messages, the dialog
// keys, the item helpers, and the test hooks that act on dialogs.
#include "../base/guard.h"
#include "controls.h"
#include "../present/present.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <strings.h>
#include <vector>

namespace yx::plat {
namespace {

constexpr const char *kDialogClass = "#32770";
constexpr DWORD kErrorControlIdNotFound = 1421;

// A template with its own copies of the strings.
struct StoredTemplate {
    // The pointers in t (title, face name, items) lead into the two containers below, so this
    // object stays where it was built and is shared by pointer; a plain copy would still point
    // into the original.
    YxDialogTemplate t{};
    std::vector<YxDialogItem> items;
    // A deque leaves its elements in place when it grows at the end, so the c_str pointers Keep
    // has handed out stay valid. In a vector a short string would move with its buffer and leave
    // them dangling.
    std::deque<std::string> strings;
    LPCSTR Keep(LPCSTR s) {
        if (!s) return nullptr;
        strings.emplace_back(s);
        return strings.back().c_str();
    }
};

// Keyed by module and normalised name, so two modules can use the same template name. The values
// are shared pointers: an entry can be replaced or dropped while a dialog is still being built
// from it.
struct TemplateRegistry {
    std::mutex mu;
    std::map<std::pair<HINSTANCE, std::string>, std::shared_ptr<StoredTemplate>> byName;
};
TemplateRegistry &Templates() {
    // Allocated once and not freed, so the registry can still be used while static objects are
    // being destroyed at exit.
    static auto *r = new TemplateRegistry;
    return *r;
}

// One key form for both kinds of resource name. A value below 0x10000 is an integer id, so 101
// becomes "#101", the same key as the string "#101"; other names are upper-cased, so "About" and
// "ABOUT" meet. Callers reject null first, since it would count as id 0.
std::string NameKey(LPCSTR name) {
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string k(name);
    for (char &c : k) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return k;
}

// State of one dialog, made before its window and reachable through Dialogs() from WM_NCCREATE to
// WM_NCDESTROY. The modal loop holds its own reference, so ended and result can be read after the
// window has gone.
struct Dialog {
    HFONT font = nullptr;
    HFONT owned = nullptr; // the template's font, made here; WM_SETFONT may replace the one in use
    bool modal = false;
    // Set by EndDialog, or by the modal loop when it gives up. The loop tests it and destroys the
    // window itself.
    bool ended = false;
    INT_PTR result = 0;
    int defId = IDOK;
    // Pixels for 4 horizontal and 8 vertical dialog units. They are measured from the template's
    // font at creation and do not change when WM_SETFONT sets another one.
    int baseX = 4, baseY = 8; // dialog base units
    // The control that last got the focus through FocusControl; WM_SETFOCUS on the dialog hands
    // the focus back to it.
    HWND lastFocus = nullptr;
};
StateMap<Dialog> &Dialogs() {
    static auto *m = new StateMap<Dialog>;
    return *m;
}

// The dialog procedure of the window being made, until WM_NCCREATE takes it.
thread_local DLGPROC t_pendingProc = nullptr;
// A plain pointer to the maker's own reference, so that nothing here is
// destroyed at exit before a library destructor makes a dialog.
thread_local const std::shared_ptr<Dialog> *t_pendingDialog = nullptr;

struct ScriptState {
    std::mutex mu;
    YxTestDialogScript fn = nullptr;
    void *ctx = nullptr;
};
ScriptState &Script() {
    static auto *s = new ScriptState;
    return *s;
}

struct KeyState {
    std::mutex mu;
    // Both arrays are indexed by the low byte of the virtual key. They are the single source for
    // GetKeyState, the Shift test on Tab and the Alt test in PressKey, so simulated keys have to
    // be recorded here before their messages are sent.
    uint8_t down[256] = {};
    uint8_t toggled[256] = {};
};
KeyState &Keys() {
    static auto *k = new KeyState;
    return *k;
}

bool KeyDown(UINT vk) {
    KeyState &k = Keys();
    std::lock_guard<std::mutex> lock(k.mu);
    return k.down[vk & 0xFF] != 0;
}

// The direct children of a window in creation order.
std::vector<HWND> Children(HWND parent) {
    // The window table is not in creation order, so each handle is paired with its serial and
    // sorted by it. Tab order, groups and the choice between duplicate ids rest on this order.
    // Windows being destroyed are left out.
    std::vector<std::pair<uint64_t, HWND>> kids;
    for (const auto &kv : WindowTable().Snapshot())
        if (kv.second->parent == parent && !kv.second->destroying)
            kids.emplace_back(kv.second->serial, reinterpret_cast<HWND>(kv.first));
    std::sort(kids.begin(), kids.end());
    std::vector<HWND> out;
    for (const auto &k : kids) out.push_back(k.second);
    return out;
}

bool TabStop(HWND h) {
    const DWORD s = StyleOf(h);
    return (s & WS_TABSTOP) && (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// Selects the whole text of a control that reports DLGC_HASSETSEL, so typing after a Tab replaces
// it. Other controls get no EM_SETSEL, which falls in the message range that each class uses for
// itself.
void Select(HWND ctl) {
    if (SendMessageA(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(ctl, EM_SETSEL, 0, -1);
}

void FocusControl(HWND dlg, HWND ctl) {
    if (!ctl) return;
    SetFocus(ctl);
    Select(ctl);
    if (std::shared_ptr<Dialog> d = Dialogs().Get(dlg)) d->lastFocus = ctl;
}

// Default push button styles follow the default id.
void SetDefault(HWND dlg, int id) {
    std::shared_ptr<Dialog> d = Dialogs().Get(dlg);
    if (!d) return;
    if (HWND old = GetDlgItem(dlg, d->defId))
        if ((StyleOf(old) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    d->defId = id;
    if (HWND neu = GetDlgItem(dlg, id))
        if ((StyleOf(neu) & BS_TYPEMASK) == BS_PUSHBUTTON) SendMessageA(neu, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// The dialog a child dialog (a property page) sits in, up to the first one
// that is not a child: Enter and Escape belong to it.
HWND Outermost(HWND dlg) {
    HWND top = dlg;
    while (top && (StyleOf(top) & WS_CHILD)) {
        HWND parent = GetParent(top);
        HWND up = parent ? DialogOf(parent) : nullptr;
        if (!up) break;
        top = up;
    }
    return top;
}

bool IsAuto(HWND h) {
    // A longer class name is cut to 15 characters, which cannot turn it into "BUTTON". The class
    // has to be tested because the low style bits mean something else in other classes.
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    return strcasecmp(cls, "BUTTON") == 0 && (StyleOf(h) & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// WM_HELP about a window, as F1 or the question mark sends it.
void SendHelp(HWND about) {
    HELPINFO hi{};
    hi.cbSize = sizeof hi;
    hi.iContextType = HELPINFO_WINDOW;
    hi.iCtrlId = GetDlgCtrlID(about);
    hi.hItemHandle = reinterpret_cast<HANDLE>(about);
    RECT r{};
    GetWindowRect(about, &r);
    // The help position is the middle of the window in screen coordinates: for left 100 and right
    // 180 it is x 140.
    hi.MousePos = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    SendMessageA(about, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
}

// Tab, Enter, Escape, F1 and the arrows of radio groups; true when the key was
// the dialog's. dlg is the dialog that holds the target.
bool DialogKey(HWND dlg, HWND target, UINT vk) {
    // The control is asked first, with the key in wParam, so it can claim it. A claimed key
    // returns false, and the caller then delivers it to the control as ordinary input.
    const LRESULT code = target ? SendMessageA(target, WM_GETDLGCODE, vk, 0) : 0;
    if (code & DLGC_WANTALLKEYS) return false;
    switch (vk) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return false;
        // Shift, read from the recorded key state, turns the direction round. With no other tab
        // stop this returns the target itself, and the key still counts as handled.
        HWND next = GetNextDlgTabItem(dlg, target, KeyDown(VK_SHIFT));
        FocusControl(dlg, next);
        return true;
    }
    case VK_RETURN: {
        // a focused push button is pressed in its own dialog
        if (target && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            // The button's own id is sent straight to the dialog that holds it, not to the
            // outermost one, so a button on a page reports to its page and the default id plays no
            // part.
            SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(target), BN_CLICKED),
                         reinterpret_cast<LPARAM>(target));
            return true;
        }
        HWND top = Outermost(dlg);
        int id = IDOK;
        const LRESULT def = SendMessageA(top, DM_GETDEFID, 0, 0);
        // The high word tells whether the answer carries an id at all. A dialog procedure that
        // answers without DC_HASDEFID leaves the choice at IDOK.
        if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
        HWND ctl = GetDlgItem(top, id);
        // A disabled default button swallows Enter. A missing one does not: the command is still
        // sent, with a null control handle.
        if (ctl && !Enabled(ctl)) return true;
        SendMessageA(top, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(ctl));
        return true;
    }
    case VK_F1: {
        // help about the control that has the focus (the dialog without one)
        HWND about = target ? target : dlg;
        SendHelp(about);
        return true;
    }
    case VK_ESCAPE: {
        // No check for a disabled or missing Cancel button here: IDCANCEL is sent either way, so
        // Escape also works in dialogs without one.
        HWND top = Outermost(dlg);
        SendMessageA(top, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(top, IDCANCEL)));
        return true;
    }
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT: {
        // the arrows move through a group of buttons; an auto radio button is checked on the way
        if (!target || (code & DLGC_WANTARROWS) || !(code & DLGC_BUTTON)) return false;
        // Up and Left go back, Down and Right go forward, wrapping inside the group. When the
        // group has no other usable button the key is taken but nothing changes.
        HWND next = GetNextDlgGroupItem(dlg, target, vk == VK_UP || vk == VK_LEFT);
        if (!next || next == target) return true;
        FocusControl(dlg, next);
        // The click comes after the focus has moved. It checks the button through its normal path,
        // so the parent hears about it as it would after a mouse click.
        if (IsAuto(next)) SendMessageA(next, BM_CLICK, 0, 0);
        return true;
    }
    default: return false;
    }
}

void ComputeBaseUnits(Dialog &d) {
    HDC dc = GetDC(nullptr);
    // A null font leaves the screen DC's default in use. The old object is selected back before
    // the DC is released, since a font still selected into a DC should not be deleted.
    HGDIOBJ old = d.font ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(d.font)) : nullptr;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, kLetters, 52, &sz);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Average width of the 52 letters, rounded: a total of 312 pixels gives 312 / 26 = 12, then
    // (12 + 1) / 2 = 6. The lower bound of 1 keeps a failed measurement from collapsing every
    // control to zero size.
    d.baseX = std::max<int>(1, (sz.cx / 26 + 1) / 2);
    d.baseY = std::max<int>(1, tm.tmHeight);
}

// Dialog units to pixels. With base units 6 and 16, x 7 gives 10.5, which MulDiv rounds to 11, and
// a width of 50 gives 75, so right is 86. Width and height are converted on their own, so equal
// sizes stay equal wherever the controls stand.
RECT DluToPixels(const Dialog &d, int x, int y, int cx, int cy) {
    const int l = MulDiv(x, d.baseX, 4), t = MulDiv(y, d.baseY, 8);
    return RECT{l, t, l + MulDiv(cx, d.baseX, 4), t + MulDiv(cy, d.baseY, 8)};
}

// The template's own font, or none (the system font).
HFONT TemplateFont(const YxDialogTemplate *tp) {
    if (!(tp->style & DS_SETFONT) || !tp->pszFaceName) return nullptr;
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch, 8 points give 8 * 96 / 72 = 10.67, rounded to 11. A point size of 0 counts as 8. The
    // caller owns the font.
    return CreateFontA(-MulDiv(tp->wPointSize ? tp->wPointSize : 8, 96, 72), 0, 0, 0,
                       tp->wWeight ? tp->wWeight : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, tp->pszFaceName);
}

// The dialog's controls, font, default button and WM_INITDIALOG.
HWND FillDialog(HWND dlg, Dialog *d, HINSTANCE inst, const YxDialogTemplate *tp, LPARAM param);

// Makes the window hidden, hands its state to DialogProc through the thread-local pointers, then
// lets FillDialog add the controls. Returns null with the last error set when the template is
// unusable. The template has to stay alive for the whole call, as the item strings are read from
// it.
HWND CreateFromTemplate(HINSTANCE inst, const YxDialogTemplate *tp, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal) {
    EnsureControlClasses();
    if (!tp || tp->nItems < 0 || (tp->nItems > 0 && !tp->pItems)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto d = std::make_shared<Dialog>();
    d->modal = modal;
    // The same font starts in both fields; owned remembers what has to be deleted even after
    // WM_SETFONT has changed font.
    d->font = d->owned = TemplateFont(tp);
    ComputeBaseUnits(*d);
    const bool child = (tp->style & WS_CHILD) != 0;
    // WS_VISIBLE is held back so the dialog does not appear half built; FillDialog shows it after
    // WM_INITDIALOG.
    DWORD style = tp->style & ~WS_VISIBLE;
    DWORD ex = tp->exStyle | ((tp->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0) | WS_EX_CONTROLPARENT;
    RECT r = DluToPixels(*d, tp->x, tp->y, tp->cx, tp->cy);
    if (!child) {
        // The template gives the size of the client area, so the frame and caption are added round
        // it. A child dialog skips this and keeps its rectangle in the parent's client
        // coordinates.
        RECT frame = RECT{0, 0, r.right - r.left, r.bottom - r.top};
        AdjustWindowRectEx(&frame, style, FALSE, ex);
        const int w = frame.right - frame.left, h = frame.bottom - frame.top;
        POINT at{r.left, r.top};
        if (tp->style & DS_CENTER) {
            RECT work;
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
            // Centred in the work area, with the owner ignored: a window 300 wide in a work area
            // from 0 to 1000 starts at 350. Without DS_CENTER the template position counts from
            // the owner's client corner, or from the screen when there is no owner.
            at = POINT{work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2};
        } else if (owner) {
            ClientToScreen(owner, &at);
        }
        r = RECT{at.x, at.y, at.x + w, at.y + h};
    }
    // Set just before creation because WM_NCCREATE arrives inside CreateWindowExA. They are
    // cleared straight after it, since d is a local variable and a later window must not pick up
    // its address.
    t_pendingProc = proc;
    t_pendingDialog = &d;
    HWND dlg = CreateWindowExA(ex, kDialogClass, tp->pszTitle ? tp->pszTitle : "", style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, owner, nullptr, inst, nullptr);
    t_pendingProc = nullptr;
    t_pendingDialog = nullptr;
    if (!dlg) {
        // No window was made to take over the font, so it is deleted here.
        if (d->owned) DeleteObject(reinterpret_cast<HGDIOBJ>(d->owned));
        return nullptr;
    }
    try {
        return FillDialog(dlg, d.get(), inst, tp, param);
    } catch (...) {
        // a dialog that could not be made whole does not stay
        if (IsWindow(dlg)) DestroyWindow(dlg);
        throw;
    }
}

HWND FillDialog(HWND dlg, Dialog *d, HINSTANCE inst, const YxDialogTemplate *tp, LPARAM param) {
    // Sent as a message rather than stored, so the dialog procedure also sees the font, and sent
    // before the controls exist.
    SendMessageA(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(d->font), FALSE);
    for (int i = 0; i < tp->nItems; ++i) {
        const YxDialogItem &it = tp->pItems[i];
        // Items are placed with the same base units as the dialog, so the layout scales as a whole
        // with the font.
        const RECT c = DluToPixels(*d, it.x, it.y, it.cx, it.cy);
        HWND ctl = CreateWindowExA(it.exStyle, it.pszClass ? it.pszClass : "STATIC", it.pszText ? it.pszText : "",
                                   it.style | WS_CHILD, c.left, c.top, c.right - c.left, c.bottom - c.top, dlg,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(it.nId)), inst, it.pCreateData);
        if (!ctl) {
            // the control's own reason (no such class, no memory) stays
            const DWORD why = GetLastError();
            DestroyWindow(dlg);
            SetLastError(why == ERROR_NOT_ENOUGH_MEMORY ? why : ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(d->font), FALSE);
    }
    // the first default push button of the template is the default id
    for (HWND c : Children(dlg))
        if ((StyleOf(c) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            char cls[16] = {};
            GetClassNameA(c, cls, sizeof cls);
            if (strcasecmp(cls, "BUTTON") == 0) {
                d->defId = GetDlgCtrlID(c);
                break;
            }
        }
    // The first tab stop is offered in wParam. A nonzero answer to WM_INITDIALOG means the focus
    // may go there; zero means the procedure has placed it itself. The handler can destroy the
    // dialog or the control, so both are tested again before use.
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    if (SendMessageA(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dlg) && first &&
        IsWindow(first))
        FocusControl(dlg, first);
    // A dialog destroyed during WM_INITDIALOG is reported as not created, so callers do not get a
    // dead handle.
    if (!IsWindow(dlg)) return nullptr;
    if (tp->style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
    return dlg;
}

// The returned pointer is a reference of the caller's own, so the template outlives the lock and
// any replacement of its entry.
std::shared_ptr<StoredTemplate> FindTemplate(HINSTANCE inst, LPCSTR name) {
    if (!name) return nullptr;
    TemplateRegistry &r = Templates();
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.byName.find({inst, NameKey(name)});
    return it == r.byName.end() ? nullptr : it->second;
}

// What happens to a message the dialog procedure left alone; DefDlgProcA leads here too. The state
// can be missing for messages that come before WM_NCCREATE, so each use of d is guarded.
LRESULT DialogDefault(HWND h, UINT m, WPARAM w, LPARAM l) {
    std::shared_ptr<Dialog> d = Dialogs().Get(h);
    switch (m) {
    case WM_CLOSE:
        // Closing is turned into a Cancel command and posted, so the window is not destroyed here;
        // the dialog procedure decides what Cancel does.
        PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
        return 0;
    case WM_ERASEBKGND: {
        // the dialog procedure may colour the background (WM_CTLCOLORDLG)
        HDC dc = reinterpret_cast<HDC>(w);
        // Sent to the dialog itself, so its procedure can return a brush. A zero answer falls back
        // to the background of the class.
        const LRESULT br = SendMessageA(h, WM_CTLCOLORDLG, w, reinterpret_cast<LPARAM>(h));
        if (!br) return DefWindowProcA(h, m, w, l);
        RECT c;
        GetClientRect(h, &c);
        FillRect(dc, &c, reinterpret_cast<HBRUSH>(br));
        return 1;
    }
    case WM_SETFONT:
        // The font is kept but not taken over: whoever sent it still has to delete it.
        if (d) d->font = reinterpret_cast<HFONT>(w);
        return 0;
    case WM_GETFONT: return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    case DM_GETDEFID: return d ? static_cast<LRESULT>(MAKELPARAM(d->defId, DC_HASDEFID)) : 0;
    case DM_SETDEFID: SetDefault(h, static_cast<int>(w)); return TRUE;
    case WM_NEXTDLGCTL:
        // With a nonzero lParam, wParam is the handle of the control. Otherwise wParam is a
        // direction, nonzero for the previous tab stop, counted from the window that has the
        // focus.
        FocusControl(h, l ? reinterpret_cast<HWND>(w) : GetNextDlgTabItem(h, GetFocus(), w != 0));
        return 0;
    case WM_SETFOCUS:
        if (d && d->lastFocus && IsWindow(d->lastFocus)) SetFocus(d->lastFocus);
        return 0;
    case WM_NCDESTROY:
        // Deletes the font made from the template, not the one set later by WM_SETFONT. Dropping
        // the state afterwards makes IsDialogWindow false for this handle.
        if (d && d->owned) DeleteObject(reinterpret_cast<HGDIOBJ>(d->owned));
        Dialogs().Drop(h);
        return DefWindowProcA(h, m, w, l);
    default: return DefWindowProcA(h, m, w, l);
    }
}

LRESULT DialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        // The procedure is stored in the window's extra bytes before it is first looked up below,
        // so WM_NCCREATE already reaches it. The pending pointer is cleared at once, so a dialog
        // window made by a nested call does not inherit it.
        SetWindowLongPtrA(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(t_pendingProc));
        Dialogs().Put(h, t_pendingDialog ? *t_pendingDialog : std::make_shared<Dialog>());
        t_pendingProc = nullptr;
    }
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(h, DWLP_DLGPROC));
    if (proc) {
        // Cleared before the call, so a procedure that returns TRUE without setting a result gives
        // 0 and not the result of an earlier message.
        SetWindowLongPtrA(h, DWLP_MSGRESULT, 0);
        const INT_PTR r = proc(h, m, w, l);
        if (r) {
            // For these messages the procedure's return value is itself the answer, a brush or the
            // focus choice. For the others nonzero just means handled, and the answer lies in
            // DWLP_MSGRESULT, which can no longer be read once the window has been destroyed.
            switch (m) {
            case WM_INITDIALOG:
            case WM_CTLCOLORMSGBOX:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLORSCROLLBAR:
            case WM_CTLCOLORSTATIC: return r;
            default: return IsWindow(h) ? GetWindowLongPtrA(h, DWLP_MSGRESULT) : 0;
            }
        }
        if (m == WM_INITDIALOG) return 0;
    }
    if (m == WM_INITDIALOG) return TRUE; // no procedure: focus the first control
    return DialogDefault(h, m, w, l);
}

} // namespace

namespace {
// The part want (client coordinates of h) of a window's client area with its
// visible children over it, into a buffer of want's size (3 bytes a pixel,
// zero where h has no client area): the children from the bottom of the
// z-order up, as the screen shows them; with below set, only h and the
// children under that one. Work and memory follow want, not the windows'
// sizes, which a script may set to anything.
void ComposeArea(HWND h, const RECT &want, std::vector<BYTE> &out, HWND below) {
    // An empty or inverted rectangle becomes size 0 and leaves the buffer empty. Width and height
    // saturate, so extreme coordinates do not wrap round.
    const int w = std::max<LONG>(0, YxSatWidth(&want)), hgt = std::max<LONG>(0, YxSatHeight(&want));
    out.assign(static_cast<size_t>(w) * hgt * 3, 0);
    RECT c, a;
    if (!w || !hgt || !GetClientRect(h, &c) || !IntersectRect(&a, &want, &c)) return;
    // what the window itself holds there
    {
        const int aw = a.right - a.left, ah = a.bottom - a.top;
        // The window is read into a tight buffer of its own and then copied row by row, because
        // the rows of out are as wide as want, not as the overlap. If the read fails, the area
        // stays zero.
        std::vector<BYTE> own(static_cast<size_t>(aw) * ah * 3);
        if (YxTestReadWindow(h, a.left, a.top, aw, ah, own.data()))
            for (int y = 0; y < ah; ++y)
                memcpy(&out[(static_cast<size_t>(y + a.top - want.top) * w + (a.left - want.left)) * 3],
                       &own[static_cast<size_t>(y) * aw * 3], static_cast<size_t>(aw) * 3);
    }
    // Border pixels are clipped one by one against the overlap, since an edge of the child can lie
    // outside the wanted part.
    auto put = [&](LONG x, LONG y, const BYTE *px) {
        if (x < a.left || y < a.top || x >= a.right || y >= a.bottom) return;
        memcpy(&out[(static_cast<size_t>(y - want.top) * w + (x - want.left)) * 3], px, 3);
    };
    const HWND top = GetWindow(h, GW_CHILD);
    std::vector<HWND> kids = top ? Siblings(top) : std::vector<HWND>{};
    std::reverse(kids.begin(), kids.end());
    for (HWND k : kids) {
        // The list now runs from the bottom up, so stopping here leaves out this child and what
        // lies above it.
        if (k == below) break;
        if (!(StyleOf(k) & WS_VISIBLE)) continue;
        RECT wr;
        GetWindowRect(k, &wr);
        // Two origins in h's coordinates: o is the corner of the whole child window, where the
        // border is drawn, and co the corner of its client area, where the content goes.
        POINT o{wr.left, wr.top};
        ScreenToClient(h, &o);
        POINT co{0, 0};
        ClientToScreen(k, &co);
        ScreenToClient(h, &co);
        if (StyleOf(k) & WS_BORDER) {
            const COLORREF f = GetSysColor(COLOR_WINDOWFRAME);
            const BYTE px[3] = {static_cast<BYTE>(f & 0xFF), static_cast<BYTE>((f >> 8) & 0xFF),
                                static_cast<BYTE>((f >> 16) & 0xFF)};
            // Right and bottom are exclusive, hence the - 1 when drawing: a child at x 10 that is
            // 100 wide has its last column at 109. The loops start at the overlap, so a huge child
            // costs no more than the visible part.
            const LONG right = YxSatAdd(o.x, YxSatWidth(&wr)), bottom = YxSatAdd(o.y, YxSatHeight(&wr));
            for (LONG x = std::max<LONG>(o.x, a.left); x < std::min<LONG>(right, a.right); ++x) {
                put(x, o.y, px);
                put(x, bottom - 1, px);
            }
            for (LONG y = std::max<LONG>(o.y, a.top); y < std::min<LONG>(bottom, a.bottom); ++y) {
                put(o.x, y, px);
                put(right - 1, y, px);
            }
        }
        RECT kc;
        if (!GetClientRect(k, &kc)) continue;
        // the child's client area in h's coordinates, then the part wanted
        RECT inH{co.x, co.y, YxSatAdd(co.x, kc.right), YxSatAdd(co.y, kc.bottom)}, part;
        if (!IntersectRect(&part, &inH, &a)) continue;
        // The wanted part moved into the child's coordinates. With the child's client area at (30,
        // 30) and an overlap from 30 to 50, the child is asked for 0 to 20. It is clipped to its
        // parent here, so each level works on a smaller or equal area.
        const RECT inK{part.left - co.x, part.top - co.y, part.right - co.x, part.bottom - co.y};
        std::vector<BYTE> sub;
        ComposeArea(k, inK, sub, nullptr);
        const int sw = part.right - part.left;
        for (int y = 0; y < part.bottom - part.top; ++y)
            memcpy(&out[(static_cast<size_t>(y + part.top - want.top) * w + (part.left - want.left)) * 3],
                   &sub[static_cast<size_t>(y) * sw * 3], static_cast<size_t>(sw) * 3);
    }
}
} // namespace

// The whole client area of h, w * hgt * 3 bytes in rows without padding. Returns false, with the
// sizes untouched, when h has no client rectangle.
bool Compose(HWND h, std::vector<BYTE> &out, int &w, int &hgt, HWND below) {
    RECT c;
    if (!GetClientRect(h, &c)) return false;
    w = c.right, hgt = c.bottom;
    ComposeArea(h, c, out, below);
    return true;
}

// What lies behind area, given in the child's client coordinates: the parent's own content and the
// siblings lower in the z-order. False for a window that is not a child, which has no such parent
// picture.
bool ComposeBelow(HWND child, const RECT &area, std::vector<BYTE> &out) {
    const HWND parent = GetParent(child);
    if (!parent || !(StyleOf(child) & WS_CHILD)) return false;
    POINT co{0, 0};
    ClientToScreen(child, &co);
    ScreenToClient(parent, &co);
    const RECT inParent{YxSatAdd(area.left, co.x), YxSatAdd(area.top, co.y), YxSatAdd(area.right, co.x),
                        YxSatAdd(area.bottom, co.y)};
    ComposeArea(parent, inParent, out, child);
    return true;
}

void RegisterDialogClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = DialogProc;
    // Room for the procedure, the message result and the user value that DialogProc and callers
    // reach through the DWLP_ offsets.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = PlatformModule();
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kDialogClass;
    RegisterClassA(&wc);
}

bool IsDialogWindow(HWND h) { return Dialogs().Get(h) != nullptr; }

std::shared_ptr<const YxDialogTemplate> FindDialogTemplate(HINSTANCE inst, LPCSTR name) {
    std::shared_ptr<StoredTemplate> st = FindTemplate(inst, name);
    // Points at the inner template but shares ownership of the whole stored object, so the strings
    // and items live as long as the caller holds it.
    return st ? std::shared_ptr<const YxDialogTemplate>(st, &st->t) : nullptr;
}

// The search starts with the window itself, so a dialog is its own answer. Callers that want the
// dialog around a window pass its parent.
HWND DialogOf(HWND ctl) {
    for (HWND w = ctl; w; w = GetParent(w))
        if (IsDialogWindow(w)) return w;
    return nullptr;
}

void PaintAll() {
    const DWORD tid = GetCurrentThreadId();
    // Painting one window can invalidate another, so passes repeat until one finds nothing to do.
    // The limit of 16 ends it when windows keep invalidating each other.
    for (int round = 0; round < 16; ++round) {
        std::vector<std::pair<uint64_t, HWND>> wins;
        for (const auto &kv : WindowTable().Snapshot())
            if (kv.second->tid == tid && !kv.second->destroying)
                wins.emplace_back(kv.second->serial, reinterpret_cast<HWND>(kv.first));
        std::sort(wins.begin(), wins.end());
        std::vector<HWND> order;
        for (const auto &kv : wins) order.push_back(kv.second);
        bool any = false;
        for (HWND h : PaintOrder(order)) {
            // Tested afresh for each window, because an earlier WM_PAINT in this pass may have
            // destroyed, hidden or already painted it.
            if (!IsWindow(h) || !IsWindowVisible(h) || PaintLocked(h) || !GetUpdateRect(h, nullptr, FALSE)) continue;
            SendMessageA(h, WM_PAINT, 0, 0);
            // A procedure that handles WM_PAINT without validating would stay invalid and be
            // painted again in each pass.
            if (GetUpdateRect(h, nullptr, FALSE)) ValidateRect(h, nullptr);
            any = true;
        }
        if (!any) break;
    }
}

bool PressKey(HWND target, UINT vk, char ch) {
    // Recorded before a message goes out, so handlers that call GetKeyState see the key as down.
    YxTestSetKeyState(vk, TRUE);
    // Alt without Control makes a system key that skips the dialog keys. It is reported as taken,
    // so no plain WM_KEYUP follows if Alt is let go first. The target is tested again before the
    // character, as the key message may have destroyed it.
    if (KeyDown(VK_MENU) && !KeyDown(VK_CONTROL) && vk != VK_MENU) {
        // with Alt held: system keys, whose characters name menu access keys
        if (target && IsWindow(target)) SendMessageA(target, WM_SYSKEYDOWN, vk, static_cast<LPARAM>(0x20000001u));
        if (ch && target && IsWindow(target))
            SendMessageA(target, WM_SYSCHAR, static_cast<unsigned char>(ch), static_cast<LPARAM>(0x20000001u));
        return true;
    }
    HWND dlg = target ? (IsDialogWindow(target) ? target : DialogOf(GetParent(target))) : nullptr;
    bool taken = dlg && DialogKey(dlg, target, vk);
    if (!taken && target && IsWindow(target)) {
        SendMessageA(target, WM_KEYDOWN, vk, 1);
        if (ch && IsWindow(target)) SendMessageA(target, WM_CHAR, static_cast<unsigned char>(ch), 1);
    }
    return taken;
}

// Mirror of PressKey: a key the dialog took gets no WM_KEYUP, since the target saw no WM_KEYDOWN.
// The state is cleared after the message, so the handler still sees the key as down.
void ReleaseKey(HWND target, UINT vk, bool taken) {
    if (KeyDown(VK_MENU) && !KeyDown(VK_CONTROL) && vk != VK_MENU) {
        if (target && IsWindow(target)) SendMessageA(target, WM_SYSKEYUP, vk, static_cast<LPARAM>(0xE0000001u));
        YxTestSetKeyState(vk, FALSE);
        return;
    }
    if (!taken && target && IsWindow(target)) SendMessageA(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    YxTestSetKeyState(vk, FALSE);
}

bool DialogScriptSet() {
    ScriptState &s = Script();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.fn != nullptr;
}

bool RunDialogScript(HWND hDlg) {
    YxTestDialogScript fn;
    void *ctx;
    {
        ScriptState &s = Script();
        std::lock_guard<std::mutex> lock(s.mu);
        // Function and context are copied together under the lock and called outside it. The
        // script can therefore replace itself, or open another dialog that asks the script again,
        // without a deadlock.
        fn = s.fn, ctx = s.ctx;
    }
    return fn && fn(hDlg, ctx);
}

// Forgets the templates of one module. A dialog being made from one of them keeps it alive through
// its own reference.
void DropModuleDialogs(HINSTANCE inst) {
    TemplateRegistry &r = Templates();
    std::lock_guard<std::mutex> lock(r.mu);
    for (auto it = r.byName.begin(); it != r.byName.end();)
        it = it->first.first == inst ? r.byName.erase(it) : std::next(it);
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API BOOL YxRegisterDialogTemplate(HINSTANCE hInstance, LPCSTR pszName, const YxDialogTemplate *pTemplate) try {
    if (!pszName || !pTemplate || pTemplate->nItems < 0 || (pTemplate->nItems > 0 && !pTemplate->pItems)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto st = std::make_shared<StoredTemplate>();
    st->t = *pTemplate;
    st->t.pszTitle = st->Keep(pTemplate->pszTitle);
    st->t.pszFaceName = st->Keep(pTemplate->pszFaceName);
    for (int i = 0; i < pTemplate->nItems; ++i) {
        // A shallow copy whose class and text are then replaced by kept strings. pCreateData stays
        // the caller's pointer, so what it points to must live as long as dialogs are made from
        // this template.
        YxDialogItem it = pTemplate->pItems[i];
        it.pszClass = st->Keep(it.pszClass);
        it.pszText = st->Keep(it.pszText);
        st->items.push_back(it);
    }
    // Set after the last push_back, because the vector may move its items while it grows.
    st->t.pItems = st->items.data();
    TemplateRegistry &r = Templates();
    std::lock_guard<std::mutex> lock(r.mu);
    // Registering a name again replaces the earlier template.
    r.byName[{hInstance, NameKey(pszName)}] = st;
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API HWND CreateDialogIndirectParamA(HINSTANCE hInstance, const YxDialogTemplate *pTemplate, HWND hWndParent,
                                           DLGPROC lpDialogFunc, LPARAM dwInitParam) try {
    return CreateFromTemplate(hInstance, pTemplate, hWndParent, lpDialogFunc, dwInitParam, false);
} YXPLAT_CATCH(nullptr)

YXPLAT_API HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR pszTemplateName, HWND hWndParent,
                                   DLGPROC lpDialogFunc, LPARAM dwInitParam) try {
    // This reference holds the template during creation, even if a handler registers the same name
    // again or the module's templates are dropped.
    std::shared_ptr<StoredTemplate> st = FindTemplate(hInstance, pszTemplateName);
    if (!st) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateFromTemplate(hInstance, &st->t, hWndParent, lpDialogFunc, dwInitParam, false);
} YXPLAT_CATCH(nullptr)

// The modal loop: messages first; when none is left the windows are painted
// and the script asked. A script that is done gets the dialog cancelled as
// by Escape; a dialog that does not end then ends with -1.
YXPLAT_API INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, const YxDialogTemplate *pTemplate, HWND hWndParent,
                                           DLGPROC lpDialogFunc, LPARAM dwInitParam) try {
    // a modal dialog is owned by the top-level window of the one given
    while (hWndParent && (StyleOf(hWndParent) & WS_CHILD) && GetParent(hWndParent)) hWndParent = GetParent(hWndParent);
    HWND dlg = CreateFromTemplate(hInstance, pTemplate, hWndParent, lpDialogFunc, dwInitParam, true);
    if (!dlg) return -1;
    // The loop's own reference: WM_NCDESTROY drops the map entry, but ended and result stay
    // readable.
    std::shared_ptr<Dialog> d = Dialogs().Get(dlg);
    // An owner that was already disabled, say by an outer modal dialog, is left disabled at the
    // end too.
    const bool ownerWasEnabled = hWndParent && IsWindowEnabled(hWndParent);
    if (ownerWasEnabled) EnableWindow(hWndParent, FALSE);
    // EndDialog may have been called during WM_INITDIALOG. Then the dialog is not shown here, the
    // loop does not run, and the result is returned directly.
    if (!d->ended) ShowWindow(dlg, SW_SHOW);
    // on a display the dialog is the window the keyboard goes to
    if (!d->ended && Presenting()) SetActiveWindow(dlg);
    // a loop left by an exception still gives the owner back its input
    struct Unwind {
        HWND dlg, owner;
        bool armed;
        ~Unwind() {
            if (!armed) return;
            if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
            if (IsWindow(dlg)) DestroyWindow(dlg);
        }
    } unwind{dlg, ownerWasEnabled ? hWndParent : nullptr, true};
    bool cancelled = false;
    for (int idle = 0; IsWindow(dlg) && !d->ended;) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit message has been taken from the queue, so it is posted again. The
                // dialog has not ended at this point, which gives the result -1.
                PostQuitMessage(static_cast<int>(msg.wParam)); // for the caller's own loop
                break;
            }
            if (!IsDialogMessageA(dlg, &msg)) DispatchMessageA(&msg);
            continue;
        }
        // Painting runs application code that may end or destroy the dialog, so the state is
        // checked once more before the script is asked.
        PaintAll();
        if (d->ended || !IsWindow(dlg)) break;
        // on a display without a script, the person answers
        if (PresentWaitsForUser()) {
            WaitForMessage(nullptr, 0, 0, 250);
            continue;
        }
        // Counts the idle turns over the whole life of the dialog. A script that returns true
        // 99999 times is still followed; at 100000 the dialog is given up with -1, which stops a
        // script that waits forever. After the cancel the script is not asked again.
        if (!cancelled && ++idle < 100000 && RunDialogScript(dlg)) continue;
        if (cancelled || idle >= 100000) {
            d->ended = true;
            d->result = -1;
            break;
        }
        // Cancel is sent once. The loop then goes on, so messages posted by the handler are still
        // processed; if the queue runs empty with the dialog still open, the next idle turn ends
        // it with -1.
        cancelled = true;
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
    }
    // From here on the normal path does the cleanup, in its own order.
    unwind.armed = false;
    const INT_PTR result = d->ended ? d->result : -1;
    // The owner is enabled before the dialog is destroyed, because a disabled window cannot take
    // over the activation.
    if (ownerWasEnabled && IsWindow(hWndParent)) EnableWindow(hWndParent, TRUE);
    if (IsWindow(dlg)) DestroyWindow(dlg);
    if (hWndParent && IsWindow(hWndParent)) SetActiveWindow(hWndParent);
    return result;
} YXPLAT_CATCH(-1)

YXPLAT_API INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR pszTemplateName, HWND hWndParent,
                                   DLGPROC lpDialogFunc, LPARAM dwInitParam) try {
    std::shared_ptr<StoredTemplate> st = FindTemplate(hInstance, pszTemplateName);
    if (!st) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    return DialogBoxIndirectParamA(hInstance, &st->t, hWndParent, lpDialogFunc, dwInitParam);
} YXPLAT_CATCH(-1)

YXPLAT_API BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    std::shared_ptr<Dialog> d = Dialogs().Get(hDlg);
    if (!d || !IsWindow(hDlg)) return FALSE;
    d->ended = true;
    d->result = nResult;
    ShowWindow(hDlg, SW_HIDE);
    return TRUE;
}

YXPLAT_API LRESULT DefDlgProcA(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DialogDefault(hDlg, uMsg, wParam, lParam);
}

YXPLAT_API BOOL IsDialogMessageA(HWND hDlg, MSG *pMsg) {
    if (!pMsg || !IsWindow(hDlg)) return FALSE;
    // the dialog's own messages and those of everything inside it, pages too
    bool inside = false;
    for (HWND w = pMsg->hwnd; w && !inside; w = GetParent(w)) inside = w == hDlg;
    if (!inside) return FALSE;
    // The keys belong to the nearest dialog round the target, so Tab moves within a property page
    // and not across the whole sheet.
    HWND holder = pMsg->hwnd == hDlg ? hDlg : DialogOf(GetParent(pMsg->hwnd));
    if (pMsg->message == WM_KEYDOWN && holder && DialogKey(holder, pMsg->hwnd, static_cast<UINT>(pMsg->wParam)))
        return TRUE;
    if (pMsg->message == WM_CHAR && (pMsg->wParam == '\t' || pMsg->wParam == '\r' || pMsg->wParam == 27)) {
        const LRESULT code = SendMessageA(pMsg->hwnd, WM_GETDLGCODE, pMsg->wParam, 0);
        // Characters of Tab, Enter and Escape are swallowed unless the control asked for them.
        // Passed on, they would reach a control that has no use for them.
        if (!(code & (DLGC_WANTALLKEYS | (pMsg->wParam == '\t' ? DLGC_WANTTAB : 0)))) return TRUE;
    }
    // Returns TRUE after dispatching, so the caller must not dispatch the message a second time.
    DispatchMessageA(pMsg);
    return TRUE;
}

YXPLAT_API HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    // Searches direct children in creation order, so the earliest control wins when ids repeat,
    // and controls inside a page are not found from the sheet.
    for (HWND c : Children(hDlg))
        if (GetWindowLongPtrA(c, GWLP_ID) == nIDDlgItem) return c;
    SetLastError(kErrorControlIdNotFound);
    return nullptr;
}

YXPLAT_API int GetDlgCtrlID(HWND hWnd) { return static_cast<int>(GetWindowLongPtrA(hWnd, GWLP_ID)); }

YXPLAT_API LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SendMessageA(c, uMsg, wParam, lParam) : 0;
}

YXPLAT_API BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR pszString) {
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c ? SetWindowTextA(c, pszString) : FALSE;
}

YXPLAT_API UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR pszString, int nMaxCount) {
    // Emptied first, so the caller gets a valid empty string when the control does not exist.
    if (pszString && nMaxCount > 0) pszString[0] = 0;
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    return c && pszString && nMaxCount > 0 ? static_cast<UINT>(GetWindowTextA(c, pszString, nMaxCount)) : 0;
}

YXPLAT_API BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    char buf[16];
    if (bSigned) snprintf(buf, sizeof buf, "%d", static_cast<int>(uValue));
    else snprintf(buf, sizeof buf, "%u", uValue);
    return SetDlgItemTextA(hDlg, nIDDlgItem, buf);
}

// Reads a whole decimal number with blanks or tabs round it. Empty text, stray characters and
// values out of range give 0 with *pTranslated FALSE, which is how a caller tells failure from a
// real 0.
YXPLAT_API UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *pTranslated, BOOL bSigned) {
    if (pTranslated) *pTranslated = FALSE;
    HWND c = GetDlgItem(hDlg, nIDDlgItem);
    if (!c) return 0;
    const int n = static_cast<int>(SendMessageA(c, WM_GETTEXTLENGTH, 0, 0));
    std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    GetWindowTextA(c, s.data(), n + 1);
    // Cut at the first null, because the text may be shorter than the length reported before.
    s.resize(strlen(s.c_str()));
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    if (a == std::string::npos) return 0;
    s = s.substr(a, b - a + 1);
    bool neg = false;
    size_t i = 0;
    if (bSigned && (s[0] == '-' || s[0] == '+')) neg = s[0] == '-', i = 1;
    if (i >= s.size()) return 0;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!isdigit(static_cast<unsigned char>(s[i]))) return 0;
        v = v * 10 + static_cast<uint64_t>(s[i] - '0');
        // Checked after each digit, so v stays far below the limit of 64 bits however long the
        // text is.
        if (v > 0xFFFFFFFFull) return 0;
    }
    // The signed range is uneven: "-2147483648" passes, "2147483648" does not.
    if (bSigned && (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull)) return 0;
    if (pTranslated) *pTranslated = TRUE;
    // The sign is applied in 64 bits, where the lowest value has a positive counterpart. "-5"
    // returns 0xFFFFFFFB, which the caller casts back to int.
    return neg ? static_cast<UINT>(-static_cast<int64_t>(v)) : static_cast<UINT>(v);
}

YXPLAT_API BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND c = GetDlgItem(hDlg, nIDButton);
    if (!c) return FALSE;
    SendMessageA(c, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

YXPLAT_API UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND c = GetDlgItem(hDlg, nIDButton);
    return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : 0;
}

YXPLAT_API BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    // Both ends are included, and ids without a control are skipped. The buttons are set one by
    // one, so the others are cleared whatever their group.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (HWND c = GetDlgItem(hDlg, id)) SendMessageA(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : 0, 0);
    return TRUE;
}

YXPLAT_API HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    std::vector<HWND> kids = Children(hDlg);
    if (bPrevious) std::reverse(kids.begin(), kids.end());
    auto at = std::find(kids.begin(), kids.end(), hCtl);
    // An unknown or null control starts at the last index, so the first one looked at is index 0,
    // or the last child when going back. With no children the loop does not run.
    const size_t n = kids.size(), start = at == kids.end() ? n - 1 : static_cast<size_t>(at - kids.begin());
    // k runs up to n, so the search ends on the control itself after a full turn.
    for (size_t k = 1; k <= n; ++k) {
        HWND c = kids[(start + k) % n];
        if (TabStop(c)) return c;
    }
    return hCtl && IsWindow(hCtl) ? hCtl : nullptr;
}

YXPLAT_API HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    const std::vector<HWND> kids = Children(hDlg);
    auto at = std::find(kids.begin(), kids.end(), hCtl);
    if (at == kids.end()) return nullptr;
    // the group: from the nearest WS_GROUP at or before the control to the next one
    size_t first = static_cast<size_t>(at - kids.begin());
    while (first > 0 && !(StyleOf(kids[first]) & WS_GROUP)) --first;
    size_t last = first + 1;
    while (last < kids.size() && !(StyleOf(kids[last]) & WS_GROUP)) ++last;
    // Example: A and D carry WS_GROUP among A B C D, and the control is C. Then first is 0, last
    // 3, n 3 and pos 2. Forward gives (2 + 1) % 3 = 0, so A; back gives (2 + 3 - 1) % 3 = 1, so B.
    const size_t n = last - first, pos = static_cast<size_t>(at - kids.begin()) - first;
    for (size_t k = 1; k <= n; ++k) {
        HWND c = kids[first + (bPrevious ? (pos + n - k) % n : (pos + k) % n)];
        if ((StyleOf(c) & WS_VISIBLE) && !(StyleOf(c) & WS_DISABLED)) return c;
    }
    return hCtl;
}

YXPLAT_API BOOL YxGetDialogTemplateSize(const YxDialogTemplate *pTemplate, SIZE *pSize) {
    if (!pTemplate || !pSize) return FALSE;
    Dialog d;
    d.font = TemplateFont(pTemplate);
    ComputeBaseUnits(d);
    // The font was needed for measuring alone; the conversion below uses just the base units. The
    // size returned is that of the client area, without frame or caption.
    if (d.font) DeleteObject(reinterpret_cast<HGDIOBJ>(d.font));
    const RECT r = DluToPixels(d, 0, 0, pTemplate->cx, pTemplate->cy);
    *pSize = SIZE{r.right, r.bottom};
    return TRUE;
}

YXPLAT_API BOOL MapDialogRect(HWND hDlg, RECT *pRect) {
    std::shared_ptr<Dialog> d = Dialogs().Get(hDlg);
    if (!d || !pRect) return FALSE;
    *pRect = RECT{MulDiv(pRect->left, d->baseX, 4), MulDiv(pRect->top, d->baseY, 8), MulDiv(pRect->right, d->baseX, 4),
                  MulDiv(pRect->bottom, d->baseY, 8)};
    return TRUE;
}

YXPLAT_API int16_t GetKeyState(int nVirtKey) {
    KeyState &k = Keys();
    std::lock_guard<std::mutex> lock(k.mu);
    const int i = nVirtKey & 0xFF;
    // Bit 15 makes the result negative while the key is down; bit 0 is the toggle state, as for
    // Caps Lock.
    return static_cast<int16_t>((k.down[i] ? 0x8000 : 0) | (k.toggled[i] ? 1 : 0));
}

// ---- test hooks ----

YXPLAT_API void YxTestSetDialogScript(YxTestDialogScript pfnScript, void *pContext) {
    ScriptState &s = Script();
    std::lock_guard<std::mutex> lock(s.mu);
    s.fn = pfnScript, s.ctx = pContext;
}

YXPLAT_API void YxTestSetKeyState(UINT vk, BOOL bDown) {
    KeyState &k = Keys();
    std::lock_guard<std::mutex> lock(k.mu);
    const UINT i = vk & 0xFF;
    // The toggle flips when a key goes from up to down, not when a held key is reported again.
    // Down, up, down leaves it at 1, 1, 0.
    if (bDown && !k.down[i]) k.toggled[i] ^= 1;
    k.down[i] = bDown ? 1 : 0;
}

YXPLAT_API void YxTestKey(UINT vk, char ch) {
    // The target is fixed before the press. If the key moves the focus, the release still goes to
    // the window that got the press.
    HWND target = GetFocus();
    const bool taken = PressKey(target, vk, ch);
    ReleaseKey(target, vk, taken);
}

YXPLAT_API BOOL YxTestDlgType(HWND hDlg, int nId, LPCSTR pszText) {
    HWND c = GetDlgItem(hDlg, nId);
    if (!c || !pszText || !Enabled(c)) return FALSE;
    SetFocus(c);
    // A control may pass the focus on to a window inside it, and that one should get the
    // characters.
    HWND target = GetFocus() ? GetFocus() : c;
    // The old text is selected, so the first character replaces it. With an empty pszText no
    // character follows and the old text remains.
    SendMessageA(target, EM_SETSEL, 0, -1);
    for (const char *p = pszText; *p && IsWindow(target); ++p)
        SendMessageA(target, WM_CHAR, static_cast<unsigned char>(*p), 1);
    return TRUE;
}

YXPLAT_API BOOL YxTestContextHelp(HWND hWnd) {
    if (!IsWindow(hWnd)) return FALSE;
    HWND top = hWnd;
    while ((StyleOf(top) & WS_CHILD) && GetParent(top)) top = GetParent(top);
    // The style is looked for on the top-level window, which carries the question mark, while the
    // help request goes to the window asked about.
    if (!(GetWindowLongPtrA(top, GWL_EXSTYLE) & WS_EX_CONTEXTHELP)) return FALSE;
    SendHelp(hWnd);
    return TRUE;
}

YXPLAT_API BOOL YxTestDlgClick(HWND hDlg, int nId) {
    HWND c = GetDlgItem(hDlg, nId);
    if (!c || !Enabled(c) || !IsWindowVisible(c)) return FALSE;
    RECT r;
    GetClientRect(c, &r);
    YxTestMouse(c, WM_LBUTTONDOWN, r.right / 2, r.bottom / 2, MK_LBUTTON);
    // The press may already have destroyed the control, so the release is sent only if it still
    // exists.
    if (IsWindow(c)) YxTestMouse(c, WM_LBUTTONUP, r.right / 2, r.bottom / 2, 0);
    return TRUE;
}

YXPLAT_API BOOL YxTestDlgHold(HWND hDlg, int nId, int nTicks, DWORD nTickMs) {
    HWND c = GetDlgItem(hDlg, nId);
    if (!c || !Enabled(c) || !IsWindowVisible(c)) return FALSE;
    RECT r;
    GetClientRect(c, &r);
    // The button is also recorded as a key, for code that asks GetKeyState whether it is still
    // held.
    YxTestSetKeyState(VK_LBUTTON, TRUE);
    YxTestMouse(c, WM_LBUTTONDOWN, r.right / 2, r.bottom / 2, MK_LBUTTON);
    for (int i = 0; i < nTicks && IsWindow(c); ++i) {
        // The test clock is moved and the messages pumped in small steps, so timers such as a
        // button's repeat can fire in between: 5 ticks of 100 ms hold for 500 ms of test time.
        YxTestAdvanceClock(nTickMs);
        YxTestPump();
    }
    YxTestSetKeyState(VK_LBUTTON, FALSE);
    if (IsWindow(c)) YxTestMouse(c, WM_LBUTTONUP, r.right / 2, r.bottom / 2, 0);
    return TRUE;
}

YXPLAT_API BOOL YxTestReadWindowTree(HWND hWnd, int x, int y, int nWidth, int nHeight, BYTE *pRGB) {
    std::vector<BYTE> all;
    int w = 0, h = 0;
    if (!pRGB || !Compose(hWnd, all, w, h, nullptr)) return FALSE;
    // The rectangle has to lie wholly inside the client area. Nothing is written to pRGB
    // otherwise.
    if (x < 0 || y < 0 || nWidth <= 0 || nHeight <= 0 || x + nWidth > w || y + nHeight > h) return FALSE;
    for (int r = 0; r < nHeight; ++r)
        memcpy(pRGB + static_cast<size_t>(r) * nWidth * 3, &all[(static_cast<size_t>(y + r) * w + x) * 3],
               static_cast<size_t>(nWidth) * 3);
    return TRUE;
}
