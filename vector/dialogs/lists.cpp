// The dialogs listing all layers or all groups of a drawing, over a working
// copy that reaches the caller's drawing only on OK.
#include "vecdlg_internal.h"
#include "export_guard.h"

#include <yx/yxcommctl.h>

#include <cstring>
#include <string>

namespace vecdlg {

namespace {

// Runs two modal list dialogs, one over a drawing's layers and one over its groups, through a
// single dialog procedure and a shared context. RunList makes a working copy, hands the context to
// ListProc and copies the result back only when the dialog ends with IDOK. The groups switch in
// the context picks the control ids, strings and kernel calls at each step. Rows carry no index:
// an item is looked up by the name shown in column 0, so the list must agree with the working
// copy. New, Edit and Delete therefore end in Refill, while a rename or a toggle changes only the
// cells concerned.
struct ListCtx {
    bool groups = false;
    _VECTORHANDLE *work = nullptr;
    HWND list = nullptr;
    int captionSlot = VECTOR_DLGSTRING_ALLLAYERS_CAPTION;
};

// The ids must match the controls of the two dialog templates RunList names, 28039 for layers and
// 28056 for groups. ListProc ends the dialog with -1 when the template has no control with the
// list's id.
constexpr int kLayerList = 28040, kLayerNew = 28041, kLayerEdit = 28042, kLayerDelete = 28043;
constexpr int kGroupList = 28058, kGroupNew = 28057, kGroupEdit = 28059, kGroupDelete = 28060;

int NewId(const ListCtx &c) { return c.groups ? kGroupNew : kLayerNew; }
int EditId(const ListCtx &c) { return c.groups ? kGroupEdit : kLayerEdit; }
int DeleteId(const ListCtx &c) { return c.groups ? kGroupDelete : kLayerDelete; }

const char *YesNo(bool b) { return Text(b ? VECTOR_DLGSTRING_ALLLAYERS_YES : VECTOR_DLGSTRING_ALLLAYERS_NO); }

// The list control copies the text it is given, so a local buffer may be passed; the cast only
// satisfies the non-const field of LVITEMA.
void SetCell(HWND list, int row, int col, const char *text) {
    LVITEMA it{};
    it.iSubItem = col;
    it.pszText = const_cast<char *>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&it));
}

// Returns at most 63 characters, enough for the 40 a name can have. The buffer starts zeroed, so a
// row that does not exist yields an empty string.
std::string Cell(HWND list, int row, int col) {
    char buf[64] = {};
    LVITEMA it{};
    it.iSubItem = col;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&it));
    return buf;
}

int Rows(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
// Starting at -1 makes the search include row 0. The result is the first selected row, or -1 when
// there is none.
int Selected(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); }

void Select(HWND list, int row) {
    // LVM_SETITEMSTATE takes row -1 to mean every item, so without this test a call with no row
    // would address the whole list.
    if (row < 0) return;
    LVITEMA it{};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&it));
    SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void Buttons(HWND h, const ListCtx &c) {
    const bool any = Selected(c.list) >= 0;
    EnableWindow(GetDlgItem(h, EditId(c)), any);
    EnableWindow(GetDlgItem(h, DeleteId(c)), any);
}

// Fill compares each layer's nIndex with this value, not the row number, so a failed query has to
// give a number that marks no layer, here -1.
int ActiveIndex(_VECTORHANDLE *v) {
    _VECTORLAYER a{};
    return Y_VecGetActiveLayer(v, &a) == YX_OK ? a.nIndex : -1;
}

// Fills the list from the working drawing; a kernel status on failure.
int Fill(ListCtx &c) {
    SendMessageA(c.list, LVM_DELETEALLITEMS, 0, 0);
    const int n = c.groups ? Y_VecGetGroupCount(c.work) : Y_VecGetLayerCount(c.work);
    const int active = c.groups ? -1 : ActiveIndex(c.work);
    for (int i = 0; i < n; ++i) {
        char name[42] = {};
        bool visible = false, locked = false, isActive = false;
        int r;
        if (c.groups) {
            _VECTORGROUP g{};
            _VECTORGROUPDESC d{};
            d.nSize = 49;
            r = Y_VecGetGroupByIndex(c.work, i, &g);
            if (r == YX_OK) r = Y_VecGetGroup(c.work, &g, &d);
            // The first item that cannot be read ends the fill and leaves the rows added so far.
            // Refill reports the status; during WM_INITDIALOG it closes the dialog instead.
            if (r != YX_OK) return r;
            // The name is copied out before the descriptor is freed. Of the 42 zeroed bytes only
            // 41 are overwritten, so the text ends in a zero even if all 41 are in use.
            std::memcpy(name, d.szName, 41);
            Y_VecFreeGroup(&d);
        } else {
            _VECTORLAYER l{};
            _VECTORLAYERDESC d{};
            d.nSize = 57;
            r = Y_VecGetLayerByIndex(c.work, i, &l);
            if (r == YX_OK) r = Y_VecGetLayer(c.work, &l, &d);
            if (r != YX_OK) return r;
            std::memcpy(name, d.szName, 41);
            visible = d.bVisible != 0;
            locked = d.bLocked != 0;
            isActive = l.nIndex == active;
            Y_VecFreeLayer(&d);
        }
        LVITEMA it{};
        it.mask = LVIF_TEXT;
        it.iItem = i;
        it.pszText = name;
        // The cells below use the row the control returns rather than i, since a sorting list may
        // place the item elsewhere.
        const int row = static_cast<int>(SendMessageA(c.list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
        if (row < 0) return -1;
        if (!c.groups) {
            SetCell(c.list, row, 1, YesNo(isActive));
            SetCell(c.list, row, 2, YesNo(visible));
            SetCell(c.list, row, 3, YesNo(locked));
        }
    }
    return YX_OK;
}

void Columns(ListCtx &c) {
    SendMessageA(c.list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    RECT cr;
    GetClientRect(c.list, &cr);
    auto add = [&](int col, int slot, int width) {
        LVCOLUMNA lc{};
        lc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        lc.pszText = const_cast<char *>(Text(slot));
        lc.cx = width;
        lc.iSubItem = col;
        SendMessageA(c.list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&lc));
    };
    if (c.groups) {
        add(0, VECTOR_DLGSTRING_ALLGROUPS_NAME, cr.right);
        return;
    }
    // the switches are as wide as their titles at twice the font's average
    // character width; the name takes the rest
    HDC dc = GetDC(c.list);
    // A fresh window DC holds the system font, so the list's own font is selected before
    // measuring. WM_GETFONT gives null for a control that uses the system font; SelectObject then
    // returns null and there is nothing to put back.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(c.list, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(c.list, dc);
    int widths[4] = {0, 0, 0, 0}, used = 0;
    for (int i = 1; i < 4; ++i) {
        // Relies on the four column titles having consecutive string slots, in the order name,
        // active, visible, locked that Fill and Toggle use. A title of 7 letters at an average
        // width of 6 gets 7 * 2 * 6 = 84 pixels.
        widths[i] = static_cast<int>(std::strlen(Text(VECTOR_DLGSTRING_ALLLAYERS_NAME + i))) * 2 * tm.tmAveCharWidth;
        used += widths[i];
    }
    // With a client width of 300 and three switches of 84, used is 252 and the name gets 48. At a
    // width of 240 the difference is -12 and the name column gets 0.
    widths[0] = cr.right - used > 0 ? cr.right - used : 0;
    for (int i = 0; i < 4; ++i) add(i, VECTOR_DLGSTRING_ALLLAYERS_NAME + i, widths[i]);
}

// Rebuilds the list and then selects a row, which may lie past the end and is pulled back to the
// last one. Deleting row 4 of 5 leaves n = 4, so row 3 is selected; deleting row 1 selects the
// item that moved up into row 1.
void Refill(HWND h, ListCtx &c, int select) {
    const int r = Fill(c);
    if (r != YX_OK) StatusMessage(h, r, Text(c.captionSlot));
    const int n = Rows(c.list);
    if (n > 0) Select(c.list, select < n ? select : n - 1);
    Buttons(h, c);
}

void Failed(HWND h, const ListCtx &c, int status) { StatusMessage(h, status, Text(c.captionSlot)); }

// ---- layers ---------------------------------------------------------------------

bool LayerOfRow(HWND h, ListCtx &c, int row, _VECTORLAYER *ref, _VECTORLAYERDESC *desc) {
    desc->nSize = 57;
    // The text in column 0 is the key to the layer, so a label that differs from the stored name
    // would fail here or find another layer.
    int r = Y_VecGetLayerByName(c.work, Cell(c.list, row, 0).c_str(), ref);
    if (r == YX_OK) r = Y_VecGetLayer(c.work, ref, desc);
    if (r != YX_OK) {
        Failed(h, c, r);
        return false;
    }
    return true;
}

// A new layer starts from the selected one's descriptor, name included, or from a visible but
// otherwise zeroed record. It is added here, after the dialog has edited desc, and can be made
// active only once Y_VecAddLayer has filled ref.
void NewLayer(HWND h, ListCtx &c) {
    _VECTORLAYERDESC desc{};
    desc.nSize = 57;
    desc.bVisible = 1;
    const int sel = Selected(c.list);
    if (sel >= 0) {
        _VECTORLAYER ref{};
        _VECTORLAYERDESC from{};
        from.nSize = 57;
        if (Y_VecGetLayerByName(c.work, Cell(c.list, sel, 0).c_str(), &ref) == YX_OK &&
            Y_VecGetLayer(c.work, &ref, &from) == YX_OK)
            desc = from;
    }
    int active = 1;
    if (Y_VecDlgNewLayer(h, c.work, &desc, nullptr, &active, 0) != YX_OK) return;
    _VECTORLAYER ref{};
    int r = Y_VecAddLayer(c.work, &desc, &ref, 0);
    if (r != YX_OK) {
        Failed(h, c, r);
        return;
    }
    if (active && (r = Y_VecSetActiveLayer(c.work, &ref)) != YX_OK) Failed(h, c, r);
    // Rows is evaluated before Refill clears the list: with 3 rows it passes 3, the last of the 4
    // rows there are afterwards.
    Refill(h, c, Rows(c.list));
}

void EditLayer(HWND h, ListCtx &c) {
    const int sel = Selected(c.list);
    _VECTORLAYER ref{}, active{};
    _VECTORLAYERDESC desc{};
    if (sel < 0 || !LayerOfRow(h, c, sel, &ref, &desc)) return;
    const int r = Y_VecGetActiveLayer(c.work, &active);
    if (r != YX_OK) {
        Failed(h, c, r);
        return;
    }
    // Goes in as 1 for the active layer and comes back as the user's choice. Only a set value is
    // acted on below: a layer stops being active when another one is activated.
    int on = active.nIndex == ref.nIndex;
    if (Y_VecDlgEditLayer(h, c.work, nullptr, &desc, &on, 0) != YX_OK) return;
    int s = Y_VecSetLayer(c.work, &ref, &desc);
    if (s == YX_OK && on) s = Y_VecSetActiveLayer(c.work, &ref);
    if (s != YX_OK) Failed(h, c, s);
    Refill(h, c, sel);
}

void DeleteRow(HWND h, ListCtx &c) {
    const int sel = Selected(c.list);
    if (sel < 0) return;
    // Taken before the question is shown; it serves both as the text of the question and as the
    // key for the delete.
    const std::string name = Cell(c.list, sel, 0);
    char title[128] = {};
    GetWindowTextA(h, title, sizeof title);
    const int slot = c.groups ? VECTOR_DLGSTRING_DELETEGROUPQUERY : VECTOR_DLGSTRING_DELETELAYERQUERY;
    if (Message(h, slot, title, name.c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES) return;
    int r;
    if (c.groups) {
        _VECTORGROUP g{};
        r = Y_VecGetGroupByName(c.work, name.c_str(), &g);
        if (r == YX_OK) r = Y_VecDeleteGroup(c.work, &g);
    } else {
        _VECTORLAYER l{};
        r = Y_VecGetLayerByName(c.work, name.c_str(), &l);
        if (r == YX_OK) r = Y_VecDeleteLayer(c.work, &l);
    }
    if (r != YX_OK) {
        Failed(h, c, r);
        return;
    }
    Refill(h, c, sel);
}

// A double click on a switch of a layer's row.
void Toggle(HWND h, ListCtx &c, int row, int col) {
    // A double click beside the rows arrives with row -1 and one on the name with column 0, and
    // neither is a switch. Groups have only the name column.
    if (row < 0 || col < 1 || col > 3 || c.groups) return;
    _VECTORLAYER ref{};
    _VECTORLAYERDESC desc{};
    if (!LayerOfRow(h, c, row, &ref, &desc)) return;
    if (col == 1) {
        const int r = Y_VecSetActiveLayer(c.work, &ref);
        if (r != YX_OK) {
            Failed(h, c, r);
            return;
        }
        const int n = Rows(c.list);
        // Activating one layer takes the mark from another, so column 1 is rewritten in each row:
        // activating row 2 of 3 gives No, No, Yes.
        for (int i = 0; i < n; ++i) SetCell(c.list, i, 1, YesNo(i == row));
        return;
    }
    // the record is packed: its switches are read and written by value
    const bool now = !(col == 2 ? desc.bVisible : desc.bLocked);
    if (col == 2)
        desc.bVisible = now;
    else
        desc.bLocked = now;
    const int r = Y_VecSetLayer(c.work, &ref, &desc);
    if (r != YX_OK) {
        Failed(h, c, r);
        return;
    }
    SetCell(c.list, row, col, YesNo(now));
}

// The end of an in-place rename: TRUE keeps the new label.
BOOL Rename(HWND h, ListCtx &c, const LVITEMA &item) {
    // A null text means that the user cancelled the label edit.
    if (!item.pszText) return FALSE;
    // During this notification the cell still holds the old label, the name under which the item
    // can be found.
    const std::string old = Cell(c.list, item.iItem, 0);
    int r;
    // names hold 40 characters: a longer label is cut there
    char name[41] = {};
    // The buffer is zeroed and one byte longer than the limit, so it ends in a zero also when
    // strncpy fills all 40 characters.
    std::strncpy(name, item.pszText, 40);
    if (c.groups) {
        _VECTORGROUP g{};
        _VECTORGROUPDESC d{};
        d.nSize = 49;
        r = Y_VecGetGroupByName(c.work, old.c_str(), &g);
        if (r == YX_OK) r = Y_VecGetGroup(c.work, &g, &d);
        if (r == YX_OK) {
            // Without the wipe the tail of a longer old name would remain: Roof written over
            // Ground would read Roofnd.
            std::memset(d.szName, 0, sizeof d.szName);
            std::memcpy(d.szName, name, std::strlen(name));
            r = Y_VecSetGroup(c.work, &g, &d);
        }
    } else {
        _VECTORLAYER l{};
        _VECTORLAYERDESC d{};
        d.nSize = 57;
        r = Y_VecGetLayerByName(c.work, old.c_str(), &l);
        if (r == YX_OK) r = Y_VecGetLayer(c.work, &l, &d);
        if (r == YX_OK) {
            std::memset(d.szName, 0, sizeof d.szName);
            std::memcpy(d.szName, name, std::strlen(name));
            r = Y_VecSetLayer(c.work, &l, &d);
        }
    }
    if (r != YX_OK) {
        Failed(h, c, r);
        return FALSE;
    }
    // TRUE would put the full typed text in the list, and a label of 45 characters would no longer
    // match the 40 that are stored. The cut name is set by hand and the control's own change
    // refused.
    if (std::strlen(item.pszText) > 40) {
        SetCell(c.list, item.iItem, 0, name);
        return FALSE; // the label shows the name as kept
    }
    return TRUE;
}

void EditGroup(HWND h, ListCtx &c) {
    const int sel = Selected(c.list);
    if (sel < 0) return;
    _VECTORGROUP g{};
    _VECTORGROUPDESC desc{};
    desc.nSize = 49;
    int r = Y_VecGetGroupByName(c.work, Cell(c.list, sel, 0).c_str(), &g);
    if (r == YX_OK) r = Y_VecGetGroup(c.work, &g, &desc);
    if (r != YX_OK) {
        Failed(h, c, r);
        return;
    }
    // The reference g was found by the old name before the dialog opened, so the write below needs
    // no second lookup when the name has been changed there.
    if (Y_VecDlgEditGroup(h, c.work, nullptr, &desc, 0) != YX_OK) return;
    r = Y_VecSetGroup(c.work, &g, &desc);
    if (r != YX_OK) Failed(h, c, r);
    Refill(h, c, sel);
}

void NewGroup(HWND h, ListCtx &c) {
    _VECTORGROUPDESC desc{};
    desc.nSize = 49;
    const int sel = Selected(c.list);
    if (sel >= 0) {
        _VECTORGROUP g{};
        _VECTORGROUPDESC from{};
        from.nSize = 49;
        if (Y_VecGetGroupByName(c.work, Cell(c.list, sel, 0).c_str(), &g) == YX_OK &&
            Y_VecGetGroup(c.work, &g, &from) == YX_OK)
            desc = from;
    }
    if (Y_VecDlgNewGroup(h, c.work, &desc, nullptr, 0) != YX_OK) return;
    _VECTORGROUP g{};
    const int r = Y_VecAddGroup(c.work, &desc, &g, 0);
    if (r != YX_OK) {
        Failed(h, c, r);
        return;
    }
    Refill(h, c, Rows(c.list));
}

INT_PTR CALLBACK ListProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Null until WM_INITDIALOG has stored the context; earlier messages fall through to FALSE.
    auto *c = reinterpret_cast<ListCtx *>(GetWindowLongPtrA(h, DWLP_USER));
    if (m == WM_INITDIALOG) {
        c = reinterpret_cast<ListCtx *>(l);
        SetWindowLongPtrA(h, DWLP_USER, l);
        if (c->groups)
            PrepareDialog(h, VECTOR_DLGSTRING_ALLGROUPS_CAPTION,
                          {{kGroupNew, VECTOR_DLGSTRING_ALLGROUPS_BUTTON_NEW},
                           {kGroupEdit, VECTOR_DLGSTRING_ALLGROUPS_BUTTON_EDIT},
                           {kGroupDelete, VECTOR_DLGSTRING_ALLGROUPS_BUTTON_DELETE}});
        else
            PrepareDialog(h, VECTOR_DLGSTRING_ALLLAYERS_CAPTION,
                          {{kLayerNew, VECTOR_DLGSTRING_ALLLAYERS_BUTTON_NEW},
                           {kLayerEdit, VECTOR_DLGSTRING_ALLLAYERS_BUTTON_EDIT},
                           {kLayerDelete, VECTOR_DLGSTRING_ALLLAYERS_BUTTON_DELETE}});
        c->list = GetDlgItem(h, c->groups ? kGroupList : kLayerList);
        if (!c->list) {
            EndDialog(h, -1);
            return TRUE;
        }
        Columns(*c);
        const int r = Fill(*c);
        if (r != YX_OK) {
            EndDialog(h, r);
            return TRUE;
        }
        Buttons(h, *c);
        return TRUE;
    }
    if (!c) return FALSE;
    if (m == WM_NOTIFY) {
        const auto *n = reinterpret_cast<const NMHDR *>(l);
        if (n->hwndFrom != c->list) return FALSE;
        if (n->code == LVN_ITEMCHANGED) {
            Buttons(h, *c);
        } else if (n->code == NM_DBLCLK) {
            const auto *a = reinterpret_cast<const NMITEMACTIVATE *>(l);
            Toggle(h, *c, a->iItem, a->iSubItem);
        } else if (n->code == LVN_ENDLABELEDITA) {
            const auto *d = reinterpret_cast<const NMLVDISPINFOA *>(l);
            // A dialog procedure's return value only says that the message was handled. The answer
            // to the notification itself goes through DWLP_MSGRESULT.
            SetWindowLongPtrA(h, DWLP_MSGRESULT, Rename(h, *c, d->item));
            return TRUE;
        }
        return FALSE;
    }
    if (m != WM_COMMAND) return FALSE;
    const int id = LOWORD(w);
    if (id == IDOK || id == IDCANCEL) {
        EndDialog(h, id);
    } else if (id == NewId(*c)) {
        if (c->groups)
            NewGroup(h, *c);
        else
            NewLayer(h, *c);
    } else if (id == EditId(*c)) {
        if (c->groups)
            EditGroup(h, *c);
        else
            EditLayer(h, *c);
    } else if (id == DeleteId(*c)) {
        DeleteRow(h, *c);
    } else {
        return FALSE;
    }
    return TRUE;
}

int RunList(HWND owner, _VECTORHANDLE *v, bool groups) {
    if (!v) return YX_ERR_PARAMETER;
    WorkingCopy work;
    const int r = work.Make(v);
    if (r != YX_OK) return r;
    // The context and the working copy live in this frame. ListProc can hold pointers to them
    // because DialogBoxParamA returns only after the dialog has ended.
    ListCtx c;
    c.groups = groups;
    c.work = &work.h;
    c.captionSlot = groups ? VECTOR_DLGSTRING_ALLGROUPS_CAPTION : VECTOR_DLGSTRING_ALLLAYERS_CAPTION;
    const INT_PTR res = DialogBoxParamA(Module(), MAKEINTRESOURCEA(groups ? 28056 : 28039), owner, ListProc,
                                        reinterpret_cast<LPARAM>(&c));
    // This is the only write to the caller's drawing: the edits of a whole session arrive
    // together, and any other way out leaves v as it was.
    if (res == IDOK) return Y_VecCopy(v, &work.h, VECTOR_FLAGS_REPLACE);
    if (res == IDCANCEL) return YX_ERR_VECDLG_CANCELLED;
    // Passes other results on, such as -1 when the dialog could not be created, or the status with
    // which the first fill failed.
    return static_cast<int>(res);
}

} // namespace

} // namespace vecdlg

using namespace vecdlg;

YX_API int Y_VecDlgEditAllLayers(HWND hOwner, _VECTORHANDLE *pVector, uint32_t) try {
    return RunList(hOwner, pVector, false);
} YX_CATCH(-1)

YX_API int Y_VecDlgEditAllGroups(HWND hOwner, _VECTORHANDLE *pVector, uint32_t) try {
    return RunList(hOwner, pVector, true);
} YX_CATCH(-1)
