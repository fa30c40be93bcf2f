// The name property dialog: an object's name and whether it is shown.
#include "propdlg.h"

#include <cstdlib>
#include <string>

namespace yx::ann {
namespace {

#define ITEM(style, x, y, cx, cy, id, cls, text) {style, 0, x, y, cx, cy, id, cls, text, nullptr}
const YxDialogItem kNameItems[] = {
    ITEM(WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 8, 100, 10, kCheck1, "BUTTON", "Show Name"),
    ITEM(WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 26, 110, 12, kEdit1, "EDIT", nullptr),
};
#undef ITEM

bool AnySelected(const AnnObject *p) {
    if (!p) return false;
    if (p->selected) return true;
    for (const AnnObject *k = p->firstChild; k; k = k->nextSibling)
        if (AnySelected(k)) return true;
    return false;
}

void NameFill(PropDialog &d) {
    HWND dlg = d.dialog;
    int show = 1;
    if (d.TargetIsAuto()) {
        // the defaults have no name to show: a name typed here goes to the
        // selected objects, so without any the edit has nothing to do
        Y_AnnGetName(d.Target(), &show, nullptr, nullptr);
        EnableWindow(GetDlgItem(dlg, kEdit1), AnySelected(d.container) ? TRUE : FALSE);
    } else {
        uint32_t len = 0;
        std::string name;
        if (Y_AnnGetName(d.Target(), &show, &len, nullptr) == 1) {
            name.assign(len, '\0');
            if (Y_AnnGetName(d.Target(), &show, &len, name.data()) != 1) show = 1, name.clear();
        } else {
            show = 1;
        }
        SetDlgItemTextA(dlg, kEdit1, name.c_str());
    }
    CheckDlgButton(dlg, kCheck1, show ? BST_CHECKED : BST_UNCHECKED);
    d.flag = 0;
}

bool NameCommand(PropDialog &d, int id, int code) {
    if (id == kEdit1 && code == EN_CHANGE) {
        d.flag = 1; // the name was typed in
        d.Changed();
        return true;
    }
    if (id == kCheck1 && code == BN_CLICKED) {
        d.Changed();
        return true;
    }
    return false;
}

int NameApply(PropDialog &d) {
    HWND dlg = d.dialog;
    const int show = IsDlgButtonChecked(dlg, kCheck1) == BST_CHECKED;
    const int n = static_cast<int>(SendDlgItemMessageA(dlg, kEdit1, WM_GETTEXTLENGTH, 0, 0));
    char *name = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
    if (!name) return kEdit1;
    GetDlgItemTextA(dlg, kEdit1, name, n + 1);
    d.RecordUndo();
    // on the defaults an untouched (empty) edit leaves the selected
    // objects' names alone: only the show flag changes there
    const bool setName = !d.TargetIsAuto() || d.flag;
    auto set = [&](ANNHANDLE h, uint32_t flags) {
        if (Y_AnnSetName(h, show, reinterpret_cast<const char *>(-1), flags) == 1 && setName)
            Y_AnnSetName(h, show, name, flags);
    };
    d.Apply(set, [&](ANNHANDLE a) { Y_AnnSetName(a, show, name, 0); });
    std::free(name);
    return 0;
}

const PropText kNameTexts[] = {{kCheck1, 193}, {IDOK, 194}, {IDCANCEL, 195}, {kApply, 196}};
const PropDialogKind kName = {192, kNameTexts, std::size(kNameTexts), nullptr, NameFill, NameCommand, NameApply};

} // namespace

INT_PTR CALLBACK NameDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    return PropDialogProc(kName, dlg, msg, wParam, lParam);
}

void RegisterNameDialog(HINSTANCE module) {
    // the modal form has no caption text and carries Apply enabled
    RegisterPropTemplates(module, 26138, 186, 61, 26143, 121, 62, nullptr, kNameItems, std::size(kNameItems), true);
}

} // namespace yx::ann
