// The name property dialog: an object's name and whether it is shown.
#include "propdlg.h"

#include <cstdlib>
#include <string>

namespace yx::ann {
namespace {

constexpr PropText kNameTexts[] = {{kPropCheck1, 193}, {IDOK, 194}, {IDCANCEL, 195}, {kPropApply, 196}};

bool AnySelected(const AnnObject *p) {
    if (p->selected) return true;
    for (const AnnObject *k = p->firstChild; k; k = k->nextSibling)
        if (AnySelected(k)) return true;
    return false;
}

void NameFill(const PropContext &ctx) {
    HWND dlg = ctx.dlg;
    int show = 1;
    std::string name;
    if (ctx.targetIsAuto()) {
        // the defaults show no name: one typed here goes to the selected
        // objects, so without any the edit has nothing to do
        Y_AnnGetName(ctx.T(), &show, nullptr, nullptr);
        EnableWindow(GetDlgItem(dlg, kPropEdit1), ctx.container && AnySelected(ctx.container));
    } else {
        uint32_t len = 0;
        if (Y_AnnGetName(ctx.T(), &show, &len, nullptr) == 1) {
            name.assign(len, '\0');
            if (Y_AnnGetName(ctx.T(), &show, &len, name.data()) != 1) show = 1, name.clear();
        } else {
            show = 1;
        }
    }
    SendDlgItemMessageA(dlg, kPropEdit1, EM_LIMITTEXT, 0, 0); // no limit
    SetDlgItemTextA(dlg, kPropEdit1, name.c_str());
    CheckDlgButton(dlg, kPropCheck1, show ? BST_CHECKED : BST_UNCHECKED);
}

bool NameChanged(const PropContext &, int control, int code) {
    return (control == kPropEdit1 && code == EN_CHANGE) || (control == kPropCheck1 && code == BN_CLICKED);
}

bool NameApply(const PropContext &ctx) {
    HWND dlg = ctx.dlg, edit = GetDlgItem(dlg, kPropEdit1);
    const int show = IsDlgButtonChecked(dlg, kPropCheck1) == BST_CHECKED;
    const int n = static_cast<int>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0));
    char *name = static_cast<char *>(std::malloc(static_cast<size_t>(n < 0 ? 0 : n) + 1));
    if (!name) return Reject(ctx, kPropEdit1);
    name[0] = '\0';
    GetWindowTextA(edit, name, n + 1);
    // on the defaults the edit starts empty: unless a name was typed there,
    // the selected objects keep theirs and only the show flag changes
    const bool setName = !ctx.targetIsAuto() || SendMessageA(edit, EM_GETMODIFY, 0, 0);
    RecordUndo(ctx);
    auto set = [&](ANNHANDLE h, uint32_t f) {
        if (Y_AnnSetName(h, show, reinterpret_cast<const char *>(-1), f) == 1 && setName) Y_AnnSetName(h, show, name, f);
    };
    set(ctx.T(), ANN_FLAG_CHECKMENU);
    if (ctx.targetIsAuto()) {
        if (ctx.container) set(ctx.C(), ANN_FLAG_SELECTED | ANN_FLAG_RECURSE | ANN_FLAG_CHECKMENU);
    } else {
        Y_AnnSetName(ctx.A(), show, name, 0);
    }
    std::free(name);
    return true;
}

const PropDialog kName{192, kNameTexts, 4, NameFill, NameChanged, NameApply};

} // namespace

INT_PTR CALLBACK NameDlgProc(HWND dlg, UINT msg, WPARAM w, LPARAM l) { return RunPropDialog(kName, dlg, msg, w, l); }

void RegisterNamePropDialog(HINSTANCE module) {
    // the modal form has no caption text of its own and starts with Apply enabled
    RegisterPropTemplates(module, nullptr, {26138, 186, 61}, {26143, 121, 62},
                          {YxDialogItem{kPropCheckStyle, 0, 7, 8, 100, 10, kPropCheck1, "BUTTON", "Show Name", nullptr},
                           YxDialogItem{kPropEditStyle, 0, 7, 26, 110, 12, kPropEdit1, "EDIT", nullptr, nullptr}},
                          true);
}

} // namespace yx::ann
