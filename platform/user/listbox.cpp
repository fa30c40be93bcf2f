// List boxes and combo boxes: one list of strings with item data behind
// both. A combo box of the drop-down kind edits its text in a child edit
// control (id 1001). A drop-down combo box is as tall as its selection
// field; its list drops down below it in a pop-up of its own (the height
// the box was made with) that holds the mouse until an item is clicked or
// the list is let go.
#include "controls.h"

#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

// Implements the LISTBOX, COMBOBOX and ComboLBox window classes on one per-window List record kept
// in a map keyed by window handle. Both main procedures first offer a message to Common, then
// fetch the record and handle what is their own; list messages end in ListMessage, with the CB_
// numbers translated first. A choice travels through Choose or CloseUp, which update the current
// index, copy the text to the edit child, repaint and then notify the parent. DropDown and CloseUp
// bracket the time the pop-up is shown, and DropListProc turns mouse input there into a highlight
// and finally a CloseUp.
constexpr int kComboEditId = 1001;

struct Item {
    std::string text;
    // The caller's value. In an owner-drawn box without strings it is also the item itself, set by
    // Insert in place of the text.
    ULONG_PTR data = 0;
    // Read and written for multiple-selection list boxes; single-selection boxes and combo boxes
    // go by List::cur instead.
    bool selected = false;
};

struct List {
    std::vector<Item> items;
    // Index of the current item, -1 for none. Code that inserts or deletes items must shift it so
    // that it keeps pointing at the same item. In a multiple-selection box it is the item last
    // toggled or set, not the whole selection.
    int cur = -1;
    // First item shown, used both by a list box's own painting and by the dropped list, so hit
    // tests in either must add it to the row number.
    int top = 0;
    int itemHeight = 0; // 0: the font's height
    bool focus = false;
    // Null for list boxes and for CBS_DROPDOWNLIST; many branches in ComboProc use that to tell an
    // edited combo box from one that paints its own text.
    HWND edit = nullptr; // combo boxes that edit their text
    // Created at the first drop, then hidden and reused until the combo box gets WM_DESTROY.
    HWND drop = nullptr; // the pop-up list of a drop-down combo box
    // True from DropDown to CloseUp. Both test it first, which makes a repeated or nested call do
    // nothing.
    bool dropped = false;
    // Starts as cur when the list drops and moves with the pointer or arrow keys; cur itself does
    // not change until CloseUp accepts it.
    int hot = -1;         // the item under the pointer in the dropped list
    int dropHeight = 0;   // the height the combo box was made with
};
// The map is allocated once and never deleted, so windows that still get messages while static
// objects are destroyed at exit find it intact.
StateMap<List> &Lists() {
    static auto *m = new StateMap<List>;
    return *m;
}

// The helpers below ask this before testing a style, because the same bit means different things
// in the two classes: 0x2 is LBS_SORT for a list box but CBS_DROPDOWN for a combo box.
bool IsCombo(HWND h) {
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof cls);
    return strcasecmp(cls, "COMBOBOX") == 0;
}

bool Sorted(HWND h) { return (StyleOf(h) & (IsCombo(h) ? CBS_SORT : LBS_SORT)) != 0; }
bool Multi(HWND h) { return !IsCombo(h) && (StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)); }
bool OwnerDraw(HWND h) { return (StyleOf(h) & (IsCombo(h) ? CBS_OWNERDRAWFIXED : LBS_OWNERDRAWFIXED)) != 0; }
// False just for owner-drawn boxes without the HASSTRINGS style. For those the parameter of an add
// or insert is a plain value and must not be read as a string pointer.
bool HasStrings(HWND h) {
    return !OwnerDraw(h) || (StyleOf(h) & (IsCombo(h) ? CBS_HASSTRINGS : LBS_HASSTRINGS));
}
// The low two bits hold a number, not flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST
// 3, so compare for equality rather than testing a bit.
DWORD ComboKind(HWND h) { return StyleOf(h) & 3; }

// A height given by the owner wins; otherwise the control's font is measured. The result is at
// least 1, which matters because callers divide by it to turn a y position into a row.
int LineHeight(HWND h, const List &l) {
    if (l.itemHeight > 0) return l.itemHeight;
    HDC dc = GetDC(h);
    HFONT f = ControlFont(h);
    HGDIOBJ old = f ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(f)) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The old font goes back before the device context is released, so the control's font is not
    // left selected in it.
    if (old) SelectObject(dc, old);
    ReleaseDC(h, dc);
    return std::max<int>(1, tm.tmHeight);
}

// Returns the index where the item ended up, which in a sorted box can differ from the one asked
// for. A position below 0 or past the end means append.
int Insert(HWND h, List &l, int at, LPARAM p, bool sort) {
    Item it;
    if (HasStrings(h)) it.text = p ? reinterpret_cast<LPCSTR>(p) : "";
    else it.data = static_cast<ULONG_PTR>(p);
    const int n = static_cast<int>(l.items.size());
    if (at < 0 || at > n) at = n;
    // The upper bound places a new item after those that compare equal without regard to case:
    // adding "b" to "A", "B", "C" gives index 2. Items without strings have nothing to compare and
    // stay where they were put.
    if (sort && Sorted(h) && HasStrings(h)) {
        at = static_cast<int>(std::upper_bound(l.items.begin(), l.items.end(), it,
                                               [](const Item &a, const Item &b) {
                                                   return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
                                               }) -
                              l.items.begin());
    }
    l.items.insert(l.items.begin() + at, it);
    // Keeps the selection on the same item: with cur 2, an insert at 1 makes it 3. A cur of -1 is
    // below any position and stays -1.
    if (l.cur >= at) ++l.cur;
    InvalidateRect(h, nullptr, TRUE);
    return at;
}

// Looks at each item once, beginning after start and wrapping round, so start itself comes last.
// With 5 items and start 2 the order is 3, 4, 0, 1, 2. A start of -1 or out of range begins at
// item 0. Case is ignored, and without exact the item need only begin with s.
int Find(const List &l, int start, LPCSTR s, bool exact) {
    const int n = static_cast<int>(l.items.size());
    if (!s || n == 0) return -1;
    const size_t len = strlen(s);
    const int from = start < 0 || start >= n ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        // When start is the last item, from equals n and the remainder brings it back to 0.
        const int i = (from + k) % n;
        const std::string &t = l.items[static_cast<size_t>(i)].text;
        if (exact ? strcasecmp(t.c_str(), s) == 0 : strncasecmp(t.c_str(), s, len) == 0) return i;
    }
    return -1;
}

// Must follow a change of cur in a combo box, or the edit child goes on showing the former item.
// Without an edit child there is nothing to copy, since PaintCombo draws the item from cur.
void SyncComboText(HWND h, List &l) {
    if (!l.edit) return;
    const std::string t = l.cur >= 0 ? l.items[static_cast<size_t>(l.cur)].text : "";
    SetWindowTextA(l.edit, t.c_str());
}

// Draws one item for the list box, the dropped list and the combo box's selection field alike. An
// owner-drawn item is handed to the parent as WM_DRAWITEM, even with index -1 for an empty
// selection field, where the data is 0; a plain item with a negative index draws nothing.
void Draw(HWND h, HDC dc, List &l, int i, const RECT &r, bool selected, UINT extraState) {
    if (OwnerDraw(h)) {
        UINT state = extraState | (selected ? ODS_SELECTED : 0u) | (l.focus && selected ? ODS_FOCUS : 0u);
        if (!Enabled(h)) state |= ODS_DISABLED;
        DRAWITEMSTRUCT dis{static_cast<UINT>(IsCombo(h) ? ODT_COMBOBOX : ODT_LISTBOX),
                           static_cast<UINT>(GetDlgCtrlID(h)), static_cast<UINT>(i), ODA_DRAWENTIRE, state, h, dc, r,
                           i >= 0 ? l.items[static_cast<size_t>(i)].data : 0};
        SendMessageA(GetParent(h), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        return;
    }
    if (i < 0) return;
    if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(!Enabled(h) ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT t = r;
    t.left += 2;
    const std::string &s = l.items[static_cast<size_t>(i)].text;
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// Fills the whole client area first, which is why Common can answer WM_ERASEBKGND without erasing.
// Rows run from top until one would start below the bottom edge, so the last may be cut off.
void PaintList(HWND h, HDC dc, List &l) {
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, ControlBrush(h, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW));
    HFONT f = ControlFont(h);
    HGDIOBJ old = f ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(f)) : nullptr;
    const int lh = LineHeight(h, l);
    for (int i = l.top, y = 0; i < static_cast<int>(l.items.size()) && y < c.bottom; ++i, y += lh) {
        // In a multiple-selection box the highlight and the focus rectangle are separate: the
        // first follows each item's own flag, the second follows cur.
        const bool sel = Multi(h) ? l.items[static_cast<size_t>(i)].selected : i == l.cur;
        Draw(h, dc, l, i, RECT{0, y, c.right, y + lh}, sel, 0);
        if (l.focus && i == l.cur && !OwnerDraw(h)) {
            RECT fr{0, y, c.right, y + lh};
            DrawFocusRect(dc, &fr);
        }
    }
    if (old) SelectObject(dc, old);
}

void PaintCombo(HWND h, HDC dc, List &l) {
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, ControlBrush(h, dc, WM_CTLCOLOREDIT, COLOR_WINDOW));
    RECT frame = c;
    // BF_ADJUST shrinks frame to the area inside the edge; the button and the item rectangle are
    // both cut from what remains.
    DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const int bw = GetSystemMetrics(SM_CXVSCROLL);
    RECT button{frame.right - bw, frame.top, frame.right, frame.bottom};
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    RECT be = button;
    DrawEdge(dc, &be, EDGE_RAISED, BF_RECT);
    // the arrow: a small triangle pointing down
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2 - 1;
    // Four rows, each one pixel shorter at both ends than the last: 7, 5, 3 and 1 pixels wide.
    for (int k = 0; k < 4; ++k) {
        RECT row{cx - 3 + k, cy + k, cx + 4 - k, cy + k + 1};
        FillRect(dc, &row, GetSysColorBrush(COLOR_BTNTEXT));
    }
    if (l.edit) return; // the edit child shows the text
    RECT item{frame.left, frame.top, button.left, frame.bottom};
    HFONT f = ControlFont(h);
    HGDIOBJ old = f ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(f)) : nullptr;
    // A drop-down list shows its item highlighted while it has the focus, so focus is passed as
    // the selected state. ODS_COMBOBOXEDIT tells an owner that this is the field and not a row of
    // the list.
    Draw(h, dc, l, l.cur, item, l.focus, ODS_COMBOBOXEDIT);
    if (l.focus && !OwnerDraw(h)) DrawFocusRect(dc, &item);
    if (old) SelectObject(dc, old);
}

// A choice as a person makes it; the notifications go to the parent.
void Choose(HWND h, List &l, int i, bool dbl) {
    if (i < 0 || i >= static_cast<int>(l.items.size())) return;
    const bool combo = IsCombo(h);
    // A combo box's list is not shown here, but the parent gets the same bracket of messages as
    // for a real drop: CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP.
    if (combo) NotifyParent(h, CBN_DROPDOWN);
    if (Multi(h)) {
        // Each choice toggles one item and leaves the others alone.
        l.items[static_cast<size_t>(i)].selected = !l.items[static_cast<size_t>(i)].selected;
        l.cur = i;
    } else {
        l.cur = i;
    }
    if (combo) SyncComboText(h, l);
    InvalidateRect(h, nullptr, TRUE);
    if (combo) {
        NotifyParent(h, CBN_SELCHANGE);
        NotifyParent(h, CBN_SELENDOK);
        NotifyParent(h, CBN_CLOSEUP);
        if (dbl) NotifyParent(h, CBN_DBLCLK);
    } else if (StyleOf(h) & LBS_NOTIFY) {
        NotifyParent(h, LBN_SELCHANGE);
        if (dbl) NotifyParent(h, LBN_DBLCLK);
    }
}

// ---- the dropped list of a combo box ----------------------------------------

bool DropsDown(HWND h) { return ComboKind(h) == CBS_DROPDOWN || ComboKind(h) == CBS_DROPDOWNLIST; }

// The selection field: one line and the sunken edge.
void FitSelectionField(HWND h, List &l) {
    if (!DropsDown(h)) return;
    RECT r;
    GetWindowRect(h, &r);
    // With a 16 pixel line the field is 22 high. Called again after a font change, this makes the
    // box follow the new line height.
    const int want = LineHeight(h, l) + 6;
    if (r.bottom - r.top != want) {
        // GetWindowRect gives screen coordinates while SetWindowPos on a child takes the parent's
        // client coordinates; without the conversion the box would move as well as change height.
        POINT a{r.left, r.top};
        if (HWND p = GetParent(h)) ScreenToClient(p, &a);
        SetWindowPos(h, nullptr, a.x, a.y, r.right - r.left, want, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (l.edit) {
        const int bw = GetSystemMetrics(SM_CXVSCROLL);
        MoveWindow(l.edit, 2, 2, std::max<int>(0, r.right - r.left - bw - 4), std::max(0, want - 4), TRUE);
    }
}

// Screen rectangle of the pop-up, directly below the field and equally wide. The rows are the
// smaller of the item count and what fits in the made height less the field, but at least one.
// Made 120 high with a 22 pixel field and 16 pixel lines, 98 pixels remain for 6 rows; with 3
// items it is 3 rows, 3 * 16 + 2 = 50 pixels high, the 2 being the border.
RECT DroppedRect(HWND h, const List &l) {
    RECT r;
    GetWindowRect(h, &r);
    const int lh = LineHeight(h, l), n = static_cast<int>(l.items.size());
    const int room = std::max(lh, l.dropHeight - static_cast<int>(r.bottom - r.top));
    const int rows = std::max(1, std::min(n, std::max(1, room / lh)));
    return RECT{r.left, r.bottom, r.right, r.bottom + rows * lh + 2};
}

// Ends a drop. With ok and a valid hot item that item becomes current and the parent gets
// CBN_SELCHANGE and CBN_SELENDOK; otherwise cur stays and CBN_SELENDCANCEL is sent. CBN_CLOSEUP
// comes last either way.
void CloseUp(HWND h, List &l, bool ok) {
    if (!l.dropped) return;
    // Must be cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED to
    // the pop-up, whose handler would otherwise call CloseUp again as a cancel.
    l.dropped = false;
    const int chosen = l.hot;
    if (GetCapture() == l.drop) ReleaseCapture();
    ShowWindow(l.drop, SW_HIDE);
    if (ok && chosen >= 0 && chosen < static_cast<int>(l.items.size())) {
        l.cur = chosen;
        SyncComboText(h, l);
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_SELCHANGE);
        NotifyParent(h, CBN_SELENDOK);
    } else {
        NotifyParent(h, CBN_SELENDCANCEL);
    }
    NotifyParent(h, CBN_CLOSEUP);
}

// Shows the list and gives it the mouse. Nothing happens if it is already down or the box is not
// of a drop-down kind.
void DropDown(HWND h, List &l) {
    if (l.dropped || !DropsDown(h)) return;
    NotifyParent(h, CBN_DROPDOWN); // the parent may fill the list now
    // The parent may have destroyed the box while handling the notification. The rectangle is
    // worked out after this point so that it counts items added just now.
    if (!IsWindow(h)) return;
    const RECT r = DroppedRect(h, l);
    if (!l.drop) {
        l.drop = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", WS_POPUP | WS_BORDER, r.left,
                                 r.top, r.right - r.left, r.bottom - r.top, h, nullptr, PlatformModule(), nullptr);
        if (!l.drop) return;
        // Links the pop-up to its combo box. Messages that arrive during creation come before
        // this, find no handle and go to DefWindowProcA.
        SetWindowLongPtrA(l.drop, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(h));
    } else {
        SetWindowPos(l.drop, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    l.dropped = true;
    l.hot = l.cur;
    // Undoes the sum in DroppedRect to get the rows that fit, then scrolls as little as needed to
    // show the current item: with 6 rows, top 0 and cur 9, top becomes 4 and items 4 to 9 show.
    const int lh = LineHeight(h, l), rows = std::max(1, static_cast<int>((r.bottom - r.top - 2) / lh));
    if (l.cur >= l.top + rows) l.top = l.cur - rows + 1;
    if (l.cur >= 0 && l.cur < l.top) l.top = l.cur;
    // Shown without being activated, so the keyboard focus stays where it was and keys do not go
    // to the pop-up.
    ShowWindow(l.drop, SW_SHOWNA);
    InvalidateRect(l.drop, nullptr, TRUE);
    // With the capture, presses outside the pop-up also reach DropListProc, which is how it learns
    // to close.
    SetCapture(l.drop);
}

// Works on the combo box's List, found through the stored handle; the pop-up has no record of its
// own. The shared pointer keeps that record alive for the length of the message, even if a
// notification makes the parent destroy the combo box.
LRESULT DropListProc(HWND d, UINT m, WPARAM w, LPARAM lp) {
    HWND h = reinterpret_cast<HWND>(GetWindowLongPtrA(d, GWLP_USERDATA));
    std::shared_ptr<List> l = h ? Lists().Get(h) : nullptr;
    if (!l) return DefWindowProcA(d, m, w, lp);
    // The coordinates are read as signed because a captured mouse can be left of or above the
    // pop-up, where they are negative.
    const POINT p{static_cast<int16_t>(LOWORD(lp)), static_cast<int16_t>(HIWORD(lp))};
    RECT c;
    GetClientRect(d, &c);
    const int lh = LineHeight(h, *l);
    // Item under a point, or -1 outside the client area or below the last item. With top 4 and 16
    // pixel lines, y 35 is row 2 and so item 6.
    auto itemAt = [&](POINT q) {
        if (!PtInRect(&c, q)) return -1;
        const int i = l->top + q.y / lh;
        return i < static_cast<int>(l->items.size()) ? i : -1;
    };
    switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(d, &ps)) {
            FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
            HFONT f = ControlFont(h);
            HGDIOBJ old = f ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(f)) : nullptr;
            for (int i = l->top, y = 0; i < static_cast<int>(l->items.size()) && y < c.bottom; ++i, y += lh)
                Draw(h, dc, *l, i, RECT{0, y, c.right, y + lh}, i == l->hot, 0);
            if (old) SelectObject(dc, old);
            EndPaint(d, &ps);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        const int i = itemAt(p);
        // Off the items the last highlight stays, and an unchanged one does not repaint.
        if (i >= 0 && i != l->hot) {
            l->hot = i;
            InvalidateRect(d, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        // A press on an item waits for the release, so the pointer can still be dragged to another
        // one.
        if (itemAt(p) >= 0) return 0;
        // a press outside the list (its combo box's button too) lets it go
        CloseUp(h, *l, false);
        return 0;
    }
    case WM_LBUTTONUP: {
        const int i = itemAt(p);
        // A release off the items is ignored. That keeps the list open when the button that was
        // pressed on the combo box to drop it comes up again.
        if (i >= 0) {
            l->hot = i;
            CloseUp(h, *l, true);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the drop is cancelled. When CloseUp itself let go of
        // it, dropped is already false and nothing more happens.
        if (l->dropped && reinterpret_cast<HWND>(lp) != d) CloseUp(h, *l, false);
        return 0;
    default: return DefWindowProcA(d, m, w, lp);
    }
}

// What LB_ and CB_ messages share; `combo` maps the CB_ numbers here.
LRESULT ListMessage(HWND h, List &l, UINT m, WPARAM w, LPARAM p, bool combo) {
    const int n = static_cast<int>(l.items.size());
    const int err = combo ? CB_ERR : LB_ERR;
    // The index is taken as signed, so a -1 passed in w arrives as -1 and not as a huge number.
    const int i = static_cast<int>(static_cast<intptr_t>(w));
    auto valid = [&](int k) { return k >= 0 && k < n; };
    switch (m) {
    case LB_ADDSTRING: return Insert(h, l, n, p, true);
    case LB_INSERTSTRING:
        // an insert goes where it is asked, even in a sorted list
        if (i > n) return err;
        return Insert(h, l, i < 0 ? n : i, p, false);
    case LB_DELETESTRING:
        if (!valid(i)) return err;
        l.items.erase(l.items.begin() + i);
        // Deleting item 2 with cur 4 gives cur 3; deleting the current item leaves no selection.
        // The result is the number of items left.
        if (l.cur == i) l.cur = -1;
        else if (l.cur > i) --l.cur;
        if (combo && l.cur < 0) SyncComboText(h, l);
        InvalidateRect(h, nullptr, TRUE);
        return n - 1;
    case LB_RESETCONTENT:
        l.items.clear();
        l.cur = -1;
        l.top = 0;
        if (combo) SyncComboText(h, l);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT: return n;
    case LB_SETCURSEL:
        if (Multi(h)) return err;
        // An index out of range, -1 included, clears the selection and still returns the error
        // value.
        l.cur = valid(i) ? i : -1;
        if (combo) SyncComboText(h, l);
        InvalidateRect(h, nullptr, TRUE);
        return valid(i) ? i : err;
    case LB_GETCURSEL: return l.cur >= 0 ? l.cur : err;
    case LB_GETTEXT:
        if (!valid(i) || !p) return err;
        // Copies the terminating zero too, with no length check: the caller's buffer must hold
        // LB_GETTEXTLEN plus one bytes.
        memcpy(reinterpret_cast<char *>(p), l.items[static_cast<size_t>(i)].text.c_str(),
               l.items[static_cast<size_t>(i)].text.size() + 1);
        return static_cast<LRESULT>(l.items[static_cast<size_t>(i)].text.size());
    case LB_GETTEXTLEN: return valid(i) ? static_cast<LRESULT>(l.items[static_cast<size_t>(i)].text.size()) : err;
    case LB_GETITEMDATA: return valid(i) ? static_cast<LRESULT>(l.items[static_cast<size_t>(i)].data) : err;
    case LB_SETITEMDATA:
        if (!valid(i)) return err;
        l.items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(p);
        return TRUE;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
        const int k = Find(l, i, reinterpret_cast<LPCSTR>(p), m == LB_FINDSTRINGEXACT);
        return k >= 0 ? k : err;
    }
    case LB_SELECTSTRING: {
        const int k = Find(l, i, reinterpret_cast<LPCSTR>(p), false);
        if (k < 0) return err;
        l.cur = k;
        if (combo) SyncComboText(h, l);
        InvalidateRect(h, nullptr, TRUE);
        return k;
    }
    case LB_SETSEL: {
        if (!Multi(h)) return err;
        // Here the index is in p and the new state in w, unlike the other item messages. An index
        // of -1 sets or clears all items and leaves cur alone.
        const int k = static_cast<int>(p);
        if (k == -1) {
            for (Item &it : l.items) it.selected = w != 0;
        } else {
            if (!valid(k)) return err;
            l.items[static_cast<size_t>(k)].selected = w != 0;
            l.cur = k;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETSEL:
        if (!valid(i)) return err;
        return Multi(h) ? l.items[static_cast<size_t>(i)].selected : i == l.cur;
    case LB_GETSELCOUNT: {
        if (!Multi(h)) return err;
        return std::count_if(l.items.begin(), l.items.end(), [](const Item &it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!Multi(h) || !p) return err;
        int k = 0;
        // i is the room in the caller's array, in entries; selected indices are written in rising
        // order until it is full.
        for (int j = 0; j < n && k < i; ++j)
            if (l.items[static_cast<size_t>(j)].selected) reinterpret_cast<int *>(p)[k++] = j;
        return k;
    }
    case LB_GETTOPINDEX: return l.top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted for an empty list, where no index is valid.
        if (!valid(i) && !(i == 0 && n == 0)) return err;
        l.top = i;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMHEIGHT: return LineHeight(h, l);
    default: return 0;
    }
}

// CB_ numbers to the LB_ ones of the same meaning.
UINT ComboToList(UINT m) {
    switch (m) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_RESETCONTENT: return LB_RESETCONTENT;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_SETCURSEL: return LB_SETCURSEL;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_SELECTSTRING: return LB_SELECTSTRING;
    default: return 0;
    }
}

// Asks the parent once, at creation, for the item height. The structure goes out holding the
// font's line height, and if the parent leaves it alone that value is stored; zero is not taken.
void MeasureOwnerDraw(HWND h, List &l) {
    if (!OwnerDraw(h)) return;
    RECT c;
    GetClientRect(h, &c);
    MEASUREITEMSTRUCT mis{static_cast<UINT>(IsCombo(h) ? ODT_COMBOBOX : ODT_LISTBOX),
                          static_cast<UINT>(GetDlgCtrlID(h)), 0, static_cast<UINT>(c.right),
                          static_cast<UINT>(LineHeight(h, l)), 0};
    SendMessageA(GetParent(h), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    if (mis.itemHeight > 0) l.itemHeight = static_cast<int>(mis.itemHeight);
}

// Handles what both classes treat alike. done tells the caller whether the result is final; when
// it is false the caller goes on with the message.
LRESULT Common(HWND h, UINT m, WPARAM w, LPARAM l, bool &done) {
    done = true;
    switch (m) {
    // The record is dropped but done stays false, so DefWindowProcA still gets the message.
    case WM_NCDESTROY: Lists().Drop(h); done = false; return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        SetControlFont(h, reinterpret_cast<HFONT>(w));
        if (std::shared_ptr<List> s = Lists().Get(h); s && s->edit) SendMessageA(s->edit, WM_SETFONT, w, l);
        if (l) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(h));
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    default: done = false; return 0;
    }
}

LRESULT ListBoxProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    bool done;
    const LRESULT r = Common(h, m, w, l, done);
    if (done) return r;
    // WM_NCDESTROY must not call Make, which is there to supply a record, just after Common
    // dropped it. s is null for that message alone, and it runs to the default branch, which does
    // not touch s.
    std::shared_ptr<List> s = m == WM_NCDESTROY ? nullptr : Lists().Make(h);
    switch (m) {
    case WM_CREATE: MeasureOwnerDraw(h, *s); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            PaintList(h, dc, *s);
            EndPaint(h, &ps);
        }
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focus = m == WM_SETFOCUS;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!Enabled(h)) return 0;
        SetFocus(h);
        const int i = s->top + GET_Y_LPARAM(l) / LineHeight(h, *s);
        // The first press of a double click has already chosen the item, so the second just
        // reports LBN_DBLCLK; choosing again would toggle a multiple-selection item back.
        if (m == WM_LBUTTONDBLCLK) {
            if (StyleOf(h) & LBS_NOTIFY) NotifyParent(h, LBN_DBLCLK);
        } else {
            // A press below the last item gives an index past the end, which Choose rejects.
            Choose(h, *s, i, false);
        }
        return 0;
    }
    case WM_KEYDOWN: {
        const int n = static_cast<int>(s->items.size());
        if (n == 0 || (w != VK_UP && w != VK_DOWN)) return 0;
        // With no selection both keys land on item 0: -1 + 1 is 0, and -2 is clamped to 0. At
        // either end the index does not change and no notification is sent.
        const int i = std::clamp(s->cur + (w == VK_DOWN ? 1 : -1), 0, n - 1);
        if (i != s->cur && !Multi(h)) Choose(h, *s, i, false);
        return 0;
    }
    default:
        if (m >= LB_ADDSTRING && m <= LB_FINDSTRINGEXACT) return ListMessage(h, *s, m, w, l, false);
        return DefWindowProcA(h, m, w, l);
    }
}

LRESULT ComboProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    bool done;
    const LRESULT r = Common(h, m, w, l, done);
    // Runs after Common has stored the new font, since FitSelectionField measures with it.
    if (m == WM_SETFONT) // the selection field follows the font
        if (std::shared_ptr<List> s = Lists().Get(h)) FitSelectionField(h, *s);
    if (done) return r;
    std::shared_ptr<List> s = m == WM_NCDESTROY ? nullptr : Lists().Make(h);
    switch (m) {
    case WM_CREATE: {
        if (ComboKind(h) != CBS_DROPDOWNLIST) {
            RECT c;
            GetClientRect(h, &c);
            const int bw = GetSystemMetrics(SM_CXVSCROLL);
            s->edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 2, 2,
                                      std::max<int>(0, c.right - bw - 4), std::max<int>(0, c.bottom - 4), h,
                                      reinterpret_cast<HMENU>(static_cast<intptr_t>(kComboEditId)),
                                      PlatformModule(), nullptr);
        }
        MeasureOwnerDraw(h, *s);
        RECT r;
        GetWindowRect(h, &r);
        // Must be read before FitSelectionField shrinks the window to one line; afterwards the
        // height meant for the list would be lost.
        s->dropHeight = r.bottom - r.top;
        FitSelectionField(h, *s);
        return 0;
    }
    case WM_DESTROY:
        if (s->drop) DestroyWindow(s->drop), s->drop = nullptr;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            PaintCombo(h, dc, *s);
            EndPaint(h, &ps);
        }
        return 0;
    }
    // While the list is down all keys are claimed, so that in a dialog Enter and Escape close the
    // list instead of pressing the dialog's buttons.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        // The edit child takes the focus with its text selected. CBN_SETFOCUS then reaches the
        // parent through EN_SETFOCUS in WM_COMMAND, so it is not sent here.
        if (s->edit) {
            SetFocus(s->edit);
            SendMessageA(s->edit, EM_SETSEL, 0, -1);
            return 0;
        }
        s->focus = true;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (s->dropped) CloseUp(h, *s, false);
        s->focus = false;
        InvalidateRect(h, nullptr, TRUE);
        // the focus passing to the edit child stays inside the combo box
        if (!s->edit || reinterpret_cast<HWND>(w) != s->edit) NotifyParent(h, CBN_KILLFOCUS);
        return 0;
    case WM_COMMAND:
        // the edit child's changes, told as the combo box's own
        if (s->edit && reinterpret_cast<HWND>(l) == s->edit) {
            if (HIWORD(w) == EN_CHANGE) NotifyParent(h, CBN_EDITCHANGE);
            else if (HIWORD(w) == EN_UPDATE) NotifyParent(h, CBN_EDITUPDATE);
            else if (HIWORD(w) == EN_SETFOCUS && GetFocus() == s->edit) NotifyParent(h, CBN_SETFOCUS);
            else if (HIWORD(w) == EN_KILLFOCUS && GetFocus() != h) NotifyParent(h, CBN_KILLFOCUS);
        }
        return 0;
    case WM_SETTEXT:
        if (s->edit) return SendMessageA(s->edit, WM_SETTEXT, w, l);
        {
            // a drop-down list shows only its items: the text selects one
            const int k = Find(*s, -1, reinterpret_cast<LPCSTR>(l), true);
            // No item has exactly this text (case aside): the selection stays as it was.
            if (k < 0) return CB_ERR;
            s->cur = k;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        if (s->edit) return SendMessageA(s->edit, m, w, l);
        const std::string t = s->cur >= 0 ? s->items[static_cast<size_t>(s->cur)].text : "";
        if (m == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
        if (!l || !w) return 0;
        // w counts the terminating zero, so w 4 and "Hello" copy 3 characters, "Hel". The zero
        // test above keeps w - 1 from wrapping round.
        const size_t n = std::min(t.size(), static_cast<size_t>(w) - 1);
        memcpy(reinterpret_cast<char *>(l), t.data(), n);
        reinterpret_cast<char *>(l)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_LBUTTONDOWN: {
        if (!Enabled(h)) return 0;
        SetFocus(h);
        RECT c;
        GetClientRect(h, &c);
        const int x = static_cast<int16_t>(LOWORD(l));
        // a drop-down list drops from anywhere, an edited one from its button
        if (DropsDown(h) && (!s->edit || x >= c.right - GetSystemMetrics(SM_CXVSCROLL) - 2)) DropDown(h, *s);
        return 0;
    }
    case WM_KEYDOWN: {
        const int n = static_cast<int>(s->items.size());
        // F4 opens a closed list and accepts an open one; Enter also accepts, and Escape cancels.
        if (w == VK_F4 || (s->dropped && (w == VK_RETURN || w == VK_ESCAPE))) {
            if (s->dropped) CloseUp(h, *s, w != VK_ESCAPE);
            else DropDown(h, *s);
            return 0;
        }
        if (s->dropped) {
            if (n > 0 && (w == VK_UP || w == VK_DOWN)) {
                // Moves just the highlight; the selection and the parent's CBN_SELCHANGE wait for
                // CloseUp.
                s->hot = std::clamp(s->hot + (w == VK_DOWN ? 1 : -1), 0, n - 1);
                InvalidateRect(s->drop, nullptr, TRUE);
            }
            return 0;
        }
        if (n == 0 || (w != VK_UP && w != VK_DOWN)) return 0;
        const int i = std::clamp(s->cur + (w == VK_DOWN ? 1 : -1), 0, n - 1);
        if (i != s->cur) {
            // With the list closed an arrow key changes the selection at once and sends
            // CBN_SELCHANGE alone, without the messages of a drop.
            s->cur = i;
            SyncComboText(h, *s);
            InvalidateRect(h, nullptr, TRUE);
            NotifyParent(h, CBN_SELCHANGE);
        }
        return 0;
    }
    case CB_LIMITTEXT:
        if (s->edit) SendMessageA(s->edit, EM_LIMITTEXT, w, 0);
        return TRUE;
    case CB_GETEDITSEL: return s->edit ? SendMessageA(s->edit, EM_GETSEL, w, l) : CB_ERR;
    case CB_SETEDITSEL:
        if (!s->edit) return CB_ERR;
        // The two positions are packed in l as 16-bit halves; the signed cast keeps an end of -1
        // as -1 for EM_SETSEL.
        SendMessageA(s->edit, EM_SETSEL, static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l)));
        return TRUE;
    case CB_SHOWDROPDOWN:
        if (w) DropDown(h, *s);
        else CloseUp(h, *s, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_GETITEMHEIGHT: return LineHeight(h, *s);
    case CB_GETDROPPEDCONTROLRECT: {
        auto *r = reinterpret_cast<RECT *>(l);
        if (!r) return CB_ERR;
        GetWindowRect(h, r);
        // Reports the made height and not the pop-up's present size: a 22 pixel field made 120
        // high gives top + 120, whether or not the list is down.
        r->bottom = r->top + std::max<LONG>(r->bottom - r->top, s->dropHeight);
        return TRUE;
    }
    default:
        if (UINT lm = ComboToList(m)) return ListMessage(h, *s, lm, w, l, true);
        return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

// Must run before a box of these classes is created, and before a list drops, because DropDown
// creates a ComboLBox window. One structure is refilled for the three registrations, so a field
// not set again carries over.
void RegisterListClasses() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.hInstance = PlatformModule();
    wc.lpfnWndProc = ListBoxProc;
    wc.lpszClassName = "LISTBOX";
    RegisterClassA(&wc);
    wc.lpfnWndProc = ComboProc;
    wc.lpszClassName = "COMBOBOX";
    RegisterClassA(&wc);
    // No CS_DBLCLKS for the pop-up: a quick second press arrives as a plain WM_LBUTTONDOWN, which
    // DropListProc handles.
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DropListProc;
    wc.lpszClassName = "ComboLBox";
    RegisterClassA(&wc);
}

} // namespace yx::plat

using namespace yx::plat;

// Makes a choice in a dialog's control as a user would. Common controls and scroll bars get the
// first try; otherwise the control must be enabled, have a List record and hold the index, or the
// result is FALSE with the focus unmoved.
YXPLAT_API BOOL YxTestDlgChoose(HWND hDlg, int nId, int nIndex, BOOL bDouble) {
    HWND h = GetDlgItem(hDlg, nId);
    if (h && Enabled(h) && (ChooseInCommonControl(h, nIndex) || DragScrollBarThumb(h, nIndex))) return TRUE;
    std::shared_ptr<List> s = h ? Lists().Get(h) : nullptr;
    if (!s || !Enabled(h) || nIndex < 0 || nIndex >= static_cast<int>(s->items.size())) return FALSE;
    SetFocus(h);
    Choose(h, *s, nIndex, bDouble != FALSE);
    return TRUE;
}

// Fills the caller's structure from the List record. It fails for a window that is not a combo
// box, one without a record, or a cbSize that does not match exactly.
YXPLAT_API BOOL GetComboBoxInfo(HWND hwndCombo, COMBOBOXINFO *pcbi) {
    std::shared_ptr<List> s = hwndCombo && IsCombo(hwndCombo) ? Lists().Get(hwndCombo) : nullptr;
    if (!s || !pcbi || pcbi->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
    RECT c;
    GetClientRect(hwndCombo, &c);
    const int bw = GetSystemMetrics(SM_CXVSCROLL);
    // The 2 pixels on each side are the sunken edge that PaintCombo draws.
    pcbi->rcItem = RECT{2, 2, c.right - bw - 2, c.bottom - 2};
    pcbi->rcButton = DropsDown(hwndCombo) ? RECT{c.right - bw - 2, 2, c.right - 2, c.bottom - 2} : RECT{0, 0, 0, 0};
    pcbi->stateButton = s->dropped ? 0x8 /* pressed */ : 0;
    pcbi->hwndCombo = hwndCombo;
    // Null for a drop-down list, which has no edit child; hwndList is likewise null until the list
    // has dropped once.
    pcbi->hwndItem = s->edit;
    pcbi->hwndList = s->drop;
    return TRUE;
}
