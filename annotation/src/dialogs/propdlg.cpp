// What the property dialogs share: start, change tracking, OK / Apply /
// Cancel, input checks, lists and template layout.
#include "propdlg.h"

#include "undo.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace yx::ann {
namespace {

// Set while a dialog fills its controls: the notifications that filling
// causes are no change.
thread_local int t_filling = 0;

AnnObject *AutomationOfDialog(HWND dlg) {
    auto *a = reinterpret_cast<AnnObject *>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (!a || a->kind != ANN_OBJECT_AUTOMATION || !a->kindData.automation) return nullptr;
    return a;
}

bool IsChild(HWND dlg) { return (static_cast<DWORD>(GetWindowLongPtrA(dlg, GWL_STYLE)) & WS_CHILD) != 0; }

PropContext ContextOf(HWND dlg, AnnObject *a) {
    AutomationData &ad = AutoData(a);
    AnnObject *t = Resolve(ad.menuTarget);
    return PropContext{dlg, a, ad, t ? t : a, AutoContainerOf(a), IsChild(dlg)};
}

// The page that the host's tab control shows now.
bool IsSelectedPage(const PropContext &ctx) {
    HWND host = GetParent(ctx.dlg);
    return host && TabHostShownPage(host) == ctx.dlg;
}

void EnableApply(HWND dlg, bool on) {
    EnableWindow(GetDlgItem(dlg, kPropApply), on);
    if (IsChild(dlg))
        if (HWND host = GetParent(dlg)) EnableWindow(GetDlgItem(host, kPropApply), on);
}

BOOL Init(const PropDialog &d, HWND dlg, LPARAM l) {
    SetWindowLongPtrA(dlg, DWLP_USER, l);
    AnnObject *a = AutomationOfDialog(dlg);
    if (!a) {
        if (!IsChild(dlg)) EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    const PropContext ctx = ContextOf(dlg, a);
    SetChildrenFont(dlg, ctx.ad.dialogFont);
    ++t_filling;
    SetWindowTextA(dlg, ctx.Text(d.caption));
    for (int i = 0; i < d.textCount; ++i) SetDlgItemTextA(dlg, d.texts[i].control, ctx.Text(d.texts[i].text));
    if (d.fill) d.fill(ctx);
    --t_filling;
    if (!(ctx.ad.autoFlags & kAutoTabbed)) ShowWindow(dlg, SW_SHOW);
    EnableWindow(GetDlgItem(dlg, kPropApply), FALSE);
    return TRUE;
}

void OkOrApply(const PropDialog &d, const PropContext &ctx, int id) {
    const bool changed = IsWindowEnabled(GetDlgItem(ctx.dlg, kPropApply)) != 0;
    if (!changed) {
        // a page's OK follows the host's Apply pass: what was to be set is set
        const bool applyAnyway = !d.onlyWhenChanged && ctx.page && id == kPropApply && ctx.targetIsAuto() &&
                                 IsSelectedPage(ctx);
        if (!applyAnyway) {
            if (!ctx.page) EndDialog(ctx.dlg, IDOK);
            return;
        }
    }
    if (!d.apply || !d.apply(ctx)) return; // rejected: the dialog stays
    ctx.ad.dialogStatus = 1;
    if (id == IDOK && !ctx.page) {
        EndDialog(ctx.dlg, IDOK);
        return;
    }
    EnableApply(ctx.dlg, false);
}

} // namespace

INT_PTR RunPropDialog(const PropDialog &d, HWND dlg, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_INITDIALOG) return Init(d, dlg, l);
    if (msg != WM_COMMAND) return FALSE;
    AnnObject *a = AutomationOfDialog(dlg);
    if (!a) return FALSE;
    const int id = LOWORD(w), code = HIWORD(w);
    const PropContext ctx = ContextOf(dlg, a);
    switch (id) {
    case IDOK:
    case kPropApply: OkOrApply(d, ctx, id); return TRUE;
    case IDCANCEL:
        if (!ctx.page) EndDialog(dlg, IDCANCEL);
        return TRUE;
    default:
        if (!t_filling && d.changed && d.changed(ctx, id, code)) MarkChanged(dlg);
        return TRUE;
    }
}

bool Reject(const PropContext &ctx, int control) {
    MessageBeep(MB_OK);
    if (HWND c = GetDlgItem(ctx.dlg, control)) SetFocus(c);
    ctx.ad.dialogStatus = YX_ERR_PARAMETER;
    return false;
}

void RecordUndo(const PropContext &ctx) { Snapshot(ctx.automation); }

bool ReadNonNegative(HWND dlg, int control, double *value) {
    char buf[32] = "";
    GetDlgItemTextA(dlg, control, buf, sizeof buf);
    char *end = nullptr;
    const double v = std::strtod(buf, &end);
    if (end == buf || *end || !std::isfinite(v) || v < 0) return false;
    *value = v;
    return true;
}

bool ReadUnsigned(HWND dlg, int control, unsigned *value) {
    BOOL ok = FALSE;
    const UINT v = GetDlgItemInt(dlg, control, &ok, FALSE);
    if (!ok) return false;
    *value = v;
    return true;
}

void FillList(const PropContext &ctx, int control, int firstText, int count, int select) {
    HWND list = GetDlgItem(ctx.dlg, control);
    if (!list) return;
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ctx.Text(firstText + i)));
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

int ListSelection(HWND dlg, int control) { return static_cast<int>(SendDlgItemMessageA(dlg, control, CB_GETCURSEL, 0, 0)); }

void MarkChanged(HWND dlg) { EnableApply(dlg, true); }

void RegisterPropTemplates(HINSTANCE module, const char *title, PropForm modal, PropForm page,
                           std::initializer_list<YxDialogItem> controls, bool applyEnabled) {
    constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP;
    std::vector<YxDialogItem> items(controls);
    const short bx = static_cast<short>(modal.cx - 57);
    items.push_back({kButton | BS_DEFPUSHBUTTON, 0, bx, 7, 50, 14, IDOK, "BUTTON", "OK", nullptr});
    items.push_back({kButton, 0, bx, 24, 50, 14, IDCANCEL, "BUTTON", "Cancel", nullptr});
    items.push_back({kButton | (applyEnabled ? 0u : WS_DISABLED), 0, bx, 41, 50, 14, kPropApply, "BUTTON", "Apply",
                     nullptr});
    const YxDialogTemplate m{DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                             0, 0, 0, modal.cx, modal.cy, title, 8, 400, "MS Sans Serif",
                             static_cast<int>(items.size()), items.data()};
    YxRegisterDialogTemplate(module, MAKEINTRESOURCEA(modal.id), &m);
    // the page keeps its buttons, hidden: the host shows their texts on its own
    const size_t n = items.size();
    for (size_t i = n - 3; i < n; ++i) {
        items[i].style &= ~WS_VISIBLE;
        if (items[i].nId == kPropApply) items[i].style |= WS_DISABLED;
        items[i].x = 0;
        items[i].y = 0;
    }
    const YxDialogTemplate p{DS_SETFONT | DS_CONTROL | WS_CHILD, 0, 0, 0, page.cx, page.cy, nullptr, 8, 400,
                             "MS Sans Serif", static_cast<int>(n), items.data()};
    YxRegisterDialogTemplate(module, MAKEINTRESOURCEA(page.id), &p);
}

void RegisterPropertyDialogs(HINSTANCE module) {
    RegisterBasicPropDialogs(module);
    RegisterMeasurePropDialogs(module);
    RegisterNamePropDialog(module);
    RegisterTabHostTemplate(module);
}

} // namespace yx::ann
