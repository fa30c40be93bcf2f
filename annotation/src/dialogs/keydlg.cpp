// The key dialog: locks the chosen objects with a key, or unlocks those
// locked with it. Only a key that changes something closes the dialog: an
// empty key, or one that unlocks nothing because the objects carry another,
// is refused there, so that the command reports a change only when one was
// made.
#include "keydlg.h"

#include "autoedit.h"
#include "automation.h"
#include "propdlg.h"
#include "export_guard.h"

#include <string>

namespace yx::ann {
namespace {

constexpr int kKeyEdit = 26250, kKeyLabel = 26258;
constexpr int kMaxKey = 30;

#define ITEM(style, x, y, cx, cy, id, cls, text) {style, 0, x, y, cx, cy, id, cls, text, nullptr}
const YxDialogItem kKeyItems[] = {
    ITEM(0x50000000u, 7, 16, 36, 8, kKeyLabel, "STATIC", "&Password"),
    // WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, ES_PASSWORD | ES_AUTOHSCROLL
    ITEM(0x50810000u | ES_PASSWORD | ES_AUTOHSCROLL, 46, 14, 96, 12, kKeyEdit, "EDIT", nullptr),
    ITEM(0x50010001u, 148, 6, 48, 14, IDOK, "BUTTON", "OK"), // BS_DEFPUSHBUTTON
    ITEM(0x50010000u, 148, 24, 48, 14, IDCANCEL, "BUTTON", "Cancel"),
};
#undef ITEM
// popup, visible, caption, system menu, modal frame
const YxDialogTemplate kKeyTemplate = {DS_SETFONT | DS_MODALFRAME | 0x90C80000u,
                                       0, 0, 0, 203, 44, "Password", 8, 400, "MS Sans Serif",
                                       static_cast<int>(sizeof kKeyItems / sizeof kKeyItems[0]), kKeyItems};

// The caller's record with the automation object it names (by its record,
// or by its handle as an application holds it).
struct KeySession {
    KeyDialogParam *param;
    AnnObject *automation;
};

KeySession *SessionOf(HWND dlg) { return reinterpret_cast<KeySession *>(GetWindowLongPtrA(dlg, DWLP_USER)); }

bool AnySelected(const AnnObject *p) {
    if (p->selected) return true;
    for (const AnnObject *k = p->firstChild; k; k = k->nextSibling)
        if (AnySelected(k)) return true;
    return false;
}

// A refused key: the family's beep, focus and status, the text selected
// for typing again.
void Refuse(const PropContext &ctx) {
    Reject(ctx, kKeyEdit);
    SendDlgItemMessageA(ctx.dlg, kKeyEdit, EM_SETSEL, 0, -1);
}

BOOL Init(HWND dlg, KeyDialogParam *k) {
    AnnObject *a = k ? AutomationRecord(reinterpret_cast<ANNHANDLE>(k->automation)) : nullptr;
    if (!a && k && k->automation && k->automation->kind == ANN_OBJECT_AUTOMATION && k->automation->kindData.automation)
        a = k->automation;
    if (!a) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    }
    SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(new KeySession{k, a}));
    SetChildrenFont(dlg, AutoData(a).dialogFont);
    const int first = k->mode ? 147 : 151;
    SetWindowTextA(dlg, AutoText(a, first));
    SetDlgItemTextA(dlg, kKeyLabel, AutoText(a, first + 1));
    SetDlgItemTextA(dlg, IDOK, AutoText(a, first + 2));
    SetDlgItemTextA(dlg, IDCANCEL, AutoText(a, first + 3));
    SendDlgItemMessageA(dlg, kKeyEdit, EM_LIMITTEXT, kMaxKey, 0);
    return TRUE;
}

void Accept(HWND dlg, const KeySession &session) {
    const KeyDialogParam *k = session.param;
    AnnObject *a = session.automation;
    AutomationData &ad = AutoData(a);
    HWND edit = GetDlgItem(dlg, kKeyEdit);
    const int n = static_cast<int>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0));
    std::string key(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    GetWindowTextA(edit, key.data(), n + 1);
    key.resize(static_cast<size_t>(n > 0 ? n : 0));
    AnnObject *c = AutoContainerOf(a);
    AnnObject *t = Resolve(ad.menuTarget);
    if (!t) t = a;
    const PropContext ctx{dlg, a, ad, t, c, false};
    if (key.empty()) {
        Refuse(ctx);
        return;
    }
    AnnObject *start;
    uint32_t flags;
    if (t == a) {
        if (!c) {
            EndDialog(dlg, IDCANCEL);
            return;
        }
        start = c;
        flags = ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU;
        if (k->mode) {
            flags |= ANN_FLAG_NOTCONTAINER;
            if (AnySelected(c)) flags |= ANN_FLAG_SELECTED;
        }
    } else {
        start = t;
        flags = ANN_FLAG_CHECKMENU;
    }
    bool wrongKey = false;
    const int changes = CountLockChanges(start, key.c_str(), flags, k->mode == 0, &wrongKey);
    if (changes == 0) {
        if (wrongKey) { // the key opens nothing: the person may try again
            Refuse(ctx);
            return;
        }
        ad.dialogStatus = 1;
        EndDialog(dlg, IDCANCEL); // nothing to lock or unlock
        return;
    }
    RecordUndo(ctx);
    if (k->mode)
        LockWalk(start, key.c_str(), flags, k->window);
    else
        UnlockWalk(start, key.c_str(), flags, k->window);
    ad.dialogStatus = 1;
    EndDialog(dlg, IDOK);
}

} // namespace

void AnnRegisterKeyDialog(HINSTANCE module) {
    YxRegisterDialogTemplate(module, MAKEINTRESOURCEA(26134), &kKeyTemplate);
}

} // namespace yx::ann

using namespace yx::ann;

YX_API INT_PTR Y_AnnPasswordDlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) try {
    switch (uMsg) {
    case WM_INITDIALOG: return Init(hDlg, reinterpret_cast<KeyDialogParam *>(lParam));
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (KeySession *k = SessionOf(hDlg)) Accept(hDlg, *k);
            return TRUE;
        case IDCANCEL: EndDialog(hDlg, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE: EndDialog(hDlg, IDCANCEL); return TRUE;
    case WM_DESTROY:
        delete SessionOf(hDlg);
        SetWindowLongPtrA(hDlg, DWLP_USER, 0);
        return FALSE;
    default: return FALSE;
    }
} YX_CATCH(0)
