// List views in report form: a header row of columns over rows of items,
// each with a text per column, item data and selection/focus states; cell
// hit tests, double clicks naming the cell, and labels edited in place.
#include "controls.h"

#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace yx::plat {
namespace {

// Widths are kept at zero or above by the insert, set and resize messages. fmt is forced to
// LVCFMT_LEFT when a column is inserted or set at index 0.
struct LvColumn {
    std::string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
};
// InsertItem gives an item one text slot; SetItem grows texts on demand, so its length need not
// match the number of columns and readers should go through CellText.
struct LvItem {
    std::vector<std::string> texts; // by column; missing ones read as ""
    LPARAM param = 0;
    UINT state = 0;
};
// State of one list window, kept in Views() and held by shared_ptr, so that a procedure still
// running keeps it alive after WM_NCDESTROY has dropped it from the map.
struct ListView {
    std::vector<LvColumn> cols;
    std::vector<LvItem> items;
    DWORD exStyle = 0;
    // Index of the item drawn in the first row under the header; RowRect and HitTest both count
    // from it.
    int top = 0;
    // Selection mark, -1 when there is none. InsertItem and DeleteItem shift it so that it stays
    // on the same item.
    int mark = -1;
    bool focus = false;
    // The EDIT child of a running label edit, null when none runs. editItem is set and cleared
    // together with it.
    HWND edit = nullptr;
    int editItem = -1;
    // The procedure EditProc replaced; messages it doesn't handle itself are passed on to it.
    WNDPROC editProc = nullptr;
    // Set while EndEdit runs. Moving the focus, destroying the edit and notifying the parent can
    // all lead back here, and the flag makes such a nested EndEdit return at once.
    bool ending = false;
    // CLR_INVALID_LV means no colour was set: the system window colours are used instead.
    COLORREF bk = CLR_INVALID_LV, text = CLR_INVALID_LV;
    static constexpr COLORREF CLR_INVALID_LV = 0xFFFFFFFFu;
};
// The map is allocated once and not deleted, so no static destructor takes it away from windows
// that are still closing at process exit.
StateMap<ListView> &Views() {
    static auto *m = new StateMap<ListView>;
    return *m;
}

// Casts a typed GDI handle to the generic one that SelectObject and DeleteObject deal in.
template <class T>
HGDIOBJ Obj(T h) {
    return reinterpret_cast<HGDIOBJ>(h);
}

constexpr int kEditId = 1;

// hdr is the leading member of a larger, zero-filled notification structure. The result is the
// parent's answer, which several callers read as a refusal when it is nonzero.
LRESULT Notify(HWND h, UINT code, NMHDR *hdr) { return NotifyParentHdr(h, code, hdr); }

TEXTMETRICA Metrics(HWND h) { return ControlTextMetrics(h); }

int TextWidth(HWND h, const std::string &s) { return ControlTextWidth(h, s); }

// With a font 16 pixels high a row takes 18. Painting, hit testing and scrolling all use this
// height, so they agree on where a row lies.
int RowHeight(HWND h) { return Metrics(h).tmHeight + 2; }
// Zero without a header, which makes the rows start at client y 0.
int HeaderHeight(HWND h) { return (StyleOf(h) & LVS_NOCOLUMNHEADER) ? 0 : Metrics(h).tmHeight + 6; }
bool FullRow(const ListView &v) { return (v.exStyle & LVS_EX_FULLROWSELECT) != 0; }

// Returns a reference, either into the item or to one shared empty string for a column without
// text. It must not be held across changes to the item.
const std::string &CellText(const LvItem &it, int col) {
    static const auto *empty = new std::string;
    return col >= 0 && col < static_cast<int>(it.texts.size()) ? it.texts[static_cast<size_t>(col)] : *empty;
}

// Left edge of a column (client x, no horizontal scrolling).
int ColumnLeft(const ListView &v, int col) {
    // With widths 100, 50 and 80, column 2 starts at 150; passing the column count, 3, yields the
    // total of 230 that RowRect uses as the row width.
    int x = 0;
    for (int i = 0; i < col && i < static_cast<int>(v.cols.size()); ++i) x += v.cols[static_cast<size_t>(i)].width;
    return x;
}

// The row need not be in view: an index below top gives a rectangle above the first row. With a
// header of 22, rows of 18 and top 3, item 5 spans y 58 to 76.
RECT RowRect(HWND h, const ListView &v, int i) {
    const int rh = RowHeight(h), y = HeaderHeight(h) + (i - v.top) * rh;
    int w = ColumnLeft(v, static_cast<int>(v.cols.size()));
    // Without columns a row is as wide as the client area, so it can still be seen and hit.
    if (v.cols.empty()) {
        RECT c;
        GetClientRect(h, &c);
        w = c.right;
    }
    return RECT{0, y, w, y + rh};
}

RECT CellRect(HWND h, const ListView &v, int i, int col) {
    RECT r = RowRect(h, v, i);
    // A column outside the list falls through to the whole row. That is how cell 0 of a list
    // without columns gets a usable rectangle.
    if (col >= 0 && col < static_cast<int>(v.cols.size())) {
        r.left = ColumnLeft(v, col);
        r.right = r.left + v.cols[static_cast<size_t>(col)].width;
    }
    return r;
}

// The cell under a client point: item and column (-1 when none), flags.
int HitTest(HWND h, const ListView &v, POINT p, int *col, UINT *flags) {
    *col = -1;
    *flags = LVHT_NOWHERE;
    RECT c;
    GetClientRect(h, &c);
    const int hh = HeaderHeight(h), rh = RowHeight(h);
    // The header is tested before the sides, so a point above the rows is LVHT_ABOVE whatever its
    // x.
    if (p.y < hh) {
        *flags = LVHT_ABOVE;
        return -1;
    }
    // The later tests overwrite the earlier ones: a point both right of and below the client area
    // reports LVHT_BELOW.
    if (p.x < 0) *flags = LVHT_TOLEFT;
    if (p.x >= c.right) *flags = LVHT_TORIGHT;
    if (p.y >= c.bottom) *flags = LVHT_BELOW;
    if (*flags != LVHT_NOWHERE) return -1;
    // p.y is at least hh here, so the division can't round a negative offset to row 0. With hh 22,
    // rh 18 and top 3, y 60 gives 3 + 38 / 18 = item 5.
    const int i = v.top + (p.y - hh) / rh;
    if (i < 0 || i >= static_cast<int>(v.items.size())) return -1;
    for (int k = 0; k < static_cast<int>(v.cols.size()); ++k) {
        // The right edge is exclusive: a point on a border belongs to the column starting there,
        // and a column of width 0 can't be hit.
        const RECT r = CellRect(h, v, i, k);
        if (p.x >= r.left && p.x < r.right) *col = k;
    }
    // In a list without columns the whole row counts as column 0. With columns, the space right of
    // the last one is no item.
    if (*col < 0 && v.cols.empty()) *col = 0;
    if (*col < 0) return -1;
    *flags = LVHT_ONITEMLABEL;
    return i;
}

// Changes an item's states as the list does: LVN_ITEMCHANGING may refuse,
// LVN_ITEMCHANGED tells. False when refused or nothing changed.
bool SetState(HWND h, ListView &v, int i, UINT state, UINT mask) {
    if (i < 0 || i >= static_cast<int>(v.items.size())) return false;
    const UINT was = v.items[static_cast<size_t>(i)].state;
    // Only the bits in mask change. A selected and focused item given state 0 with mask
    // LVIS_SELECTED stays focused.
    const UINT now = (was & ~mask) | (state & mask);
    // No real change means no notification, so callers can clear states in a loop without flooding
    // the parent.
    if (now == was) return false;
    NMLISTVIEW n{};
    n.iItem = i;
    n.uChanged = LVIF_STATE;
    n.uOldState = was;
    n.uNewState = now;
    n.lParam = v.items[static_cast<size_t>(i)].param;
    if (Notify(h, LVN_ITEMCHANGING, &n.hdr)) return false;
    // The parent ran code during LVN_ITEMCHANGING and may have deleted items, so the index is
    // checked again before the write.
    if (i >= static_cast<int>(v.items.size())) return false;
    v.items[static_cast<size_t>(i)].state = now;
    InvalidateRect(h, nullptr, TRUE);
    // The parameter is read afresh because the handler may have changed it or moved another item
    // to this index.
    n.lParam = v.items[static_cast<size_t>(i)].param;
    Notify(h, LVN_ITEMCHANGED, &n.hdr);
    return true;
}

// A click's selection: the item alone selected and focused.
void SelectOnly(HWND h, ListView &v, int i) {
    // The others are cleared first, so the parent hears of the deselection before the new
    // selection. The size is read on every turn because handlers may change the list.
    for (int k = 0; k < static_cast<int>(v.items.size()); ++k)
        if (k != i && (v.items[static_cast<size_t>(k)].state & (LVIS_SELECTED | LVIS_FOCUSED)))
            SetState(h, v, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // A negative index just clears. Otherwise the mark moves to i even if the parent refuses the
    // new states.
    if (i >= 0) {
        SetState(h, v, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        v.mark = i;
    }
}

void EnsureVisible(HWND h, ListView &v, int i) {
    RECT c;
    GetClientRect(h, &c);
    // Counts whole rows, at least one, so that a very low window still scrolls. A client height of
    // 200 with header 22 and rows of 18 gives 9.
    const int per = std::max(1, static_cast<int>((c.bottom - HeaderHeight(h)) / RowHeight(h)));
    // Scrolls as little as needed: with 9 rows a page and top 0, asking for item 12 sets top to 4
    // and shows items 4 to 12; asking for item 5 leaves top alone.
    if (i < v.top) v.top = i;
    else if (i >= v.top + per) v.top = i - per + 1;
    v.top = std::max(0, v.top);
    InvalidateRect(h, nullptr, TRUE);
}

// Draws everything from the back forward: background, header, then each row's cells, focus frame
// and grid line. It fills the whole client area, which is why WM_ERASEBKGND has nothing to do.
void Paint(HWND h, HDC dc, ListView &v) {
    RECT c;
    GetClientRect(h, &c);
    HBRUSH bg = v.bk != ListView::CLR_INVALID_LV ? CreateSolidBrush(v.bk) : nullptr;
    FillRect(dc, &c, bg ? bg : GetSysColorBrush(COLOR_WINDOW));
    // Only the brush created here is deleted; the system colour brush belongs to the system.
    if (bg) DeleteObject(Obj(bg));
    HFONT f = ControlFont(h);
    HGDIOBJ old = f ? SelectObject(dc, Obj(f)) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    const int hh = HeaderHeight(h);
    if (hh > 0) {
        int x = 0;
        for (const LvColumn &col : v.cols) {
            RECT r{x, 0, x + col.width, hh};
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            RECT e = r;
            DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
            InflateRect(&r, -4, 0);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            DrawTextA(dc, col.text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            x += col.width;
        }
        // The header strip is carried on to the right edge when the columns don't fill the window.
        if (x < c.right) {
            RECT rest{x, 0, c.right, hh};
            FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
        }
    }
    // Without the focus the selection is drawn only under LVS_SHOWSELALWAYS, and then in the
    // button colour instead of the highlight.
    const bool showSel = v.focus || (StyleOf(h) & LVS_SHOWSELALWAYS);
    // At least one pass, so that a list without columns still shows each item's first text.
    const int ncols = std::max(1, static_cast<int>(v.cols.size()));
    for (int i = v.top; i < static_cast<int>(v.items.size()); ++i) {
        const RECT row = RowRect(h, v, i);
        // Stops at the first row wholly below the client area; a row cut off by the bottom edge is
        // still drawn.
        if (row.top >= c.bottom) break;
        const LvItem &it = v.items[static_cast<size_t>(i)];
        const bool sel = showSel && (it.state & LVIS_SELECTED);
        for (int k = 0; k < ncols; ++k) {
            RECT cell = CellRect(h, v, i, k);
            const std::string &t = CellText(it, k);
            // Full-row selection highlights all cells, otherwise just the first one.
            const bool hi = sel && (FullRow(v) || k == 0);
            if (hi) {
                RECT band = cell;
                // The band hugs the text with the 4 pixel inset on each side: a text 40 wide gets
                // a band of 48, cut at the cell's edge.
                if (!FullRow(v)) band.right = std::min<LONG>(cell.right, cell.left + TextWidth(h, t) + 8);
                FillRect(dc, &band, GetSysColorBrush(v.focus ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            }
            SetTextColor(dc, hi && v.focus ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                             : v.text != ListView::CLR_INVALID_LV ? v.text
                                                                  : GetSysColor(COLOR_WINDOWTEXT));
            InflateRect(&cell, -4, 0);
            const int fmt = k < static_cast<int>(v.cols.size()) ? v.cols[static_cast<size_t>(k)].fmt : LVCFMT_LEFT;
            // The low two bits of fmt hold the alignment, and other format flags are masked off
            // before comparing.
            DrawTextA(dc, t.c_str(), -1, &cell,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                          ((fmt & 3) == LVCFMT_RIGHT ? DT_RIGHT : (fmt & 3) == LVCFMT_CENTER ? DT_CENTER : 0));
        }
        if (v.focus && (it.state & LVIS_FOCUSED)) {
            RECT fr = FullRow(v) ? row : CellRect(h, v, i, 0);
            DrawFocusRect(dc, &fr);
        }
        // The grid consists of one line along the bottom of each drawn row; it takes the row's
        // last pixel, so heights don't change.
        if (v.exStyle & LVS_EX_GRIDLINES) {
            RECT line{row.left, row.bottom - 1, row.right, row.bottom};
            FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    // The earlier font goes back into the device context before the caller releases it.
    if (old) SelectObject(dc, old);
}

// ---- label editing ----------------------------------------------------------

void EndEdit(HWND h, ListView &v, bool cancel);

// Window procedure of the label edit. It finds the list through the parent window and turns
// Return, Escape and loss of focus into EndEdit; the shared_ptr keeps the list state alive through
// the notification that follows.
LRESULT CALLBACK EditProc(HWND e, UINT m, WPARAM w, LPARAM l) {
    HWND h = GetParent(e);
    std::shared_ptr<ListView> v = h ? Views().Get(h) : nullptr;
    WNDPROC base = v && v->editProc ? v->editProc : DefWindowProcA;
    // EndEdit and a refused BeginEdit clear v->edit before destroying the control, so the messages
    // of its destruction pass straight to the old procedure and can't end the edit twice.
    if (!v || v->edit != e) return CallWindowProcA(base, e, m, w, l);
    switch (m) {
    // Asking for all keys keeps a dialog from taking Return and Escape as its default and cancel
    // buttons.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcA(base, e, m, w, l);
    case WM_KEYDOWN:
        // Escape cancels, Return keeps the text. The control no longer exists after EndEdit, so
        // the message isn't passed on.
        if (w == VK_RETURN || w == VK_ESCAPE) {
            EndEdit(h, *v, w == VK_ESCAPE);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters that belong to Return and Escape are swallowed, so the edit doesn't react
        // to them.
        if (w == '\r' || w == 0x1b) return 0;
        break;
    case WM_KILLFOCUS: {
        // The old procedure handles the message first, while the window still exists: EndEdit
        // destroys it. Losing the focus accepts the text.
        const LRESULT r = CallWindowProcA(base, e, m, w, l);
        if (!v->ending) EndEdit(h, *v, false);
        return r;
    }
    default: break;
    }
    return CallWindowProcA(base, e, m, w, l);
}

// Starts editing the text of column 0 and returns the control, or null for a bad index, a failed
// creation or a refusal by the parent.
HWND BeginEdit(HWND h, ListView &v, int i) {
    // A running edit is accepted first. Its notification may change the items, which is why the
    // index is checked only afterwards.
    if (v.edit) EndEdit(h, v, false);
    if (i < 0 || i >= static_cast<int>(v.items.size())) return nullptr;
    // Scrolling comes before CellRect, since the edit is placed over the cell's position on
    // screen.
    EnsureVisible(h, v, i);
    RECT r = CellRect(h, v, i, 0);
    const std::string text = CellText(v.items[static_cast<size_t>(i)], 0);
    // Created without WS_VISIBLE, so that nothing flashes up if the parent refuses. A narrow
    // column still gives an edit 16 pixels wide.
    HWND e = CreateWindowExA(0, "EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                             std::max<LONG>(r.right - r.left, 16), r.bottom - r.top, h,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), PlatformModule(), nullptr);
    if (!e) return nullptr;
    SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(h)), FALSE);
    // Set before the procedure is replaced, because EditProc recognises the control by comparing
    // it with v.edit.
    v.edit = e;
    v.editItem = i;
    v.ending = false;
    v.editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
    // the parent may limit or refuse the edit: it sees the control first
    NMLVDISPINFOA d{};
    d.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    d.item.iItem = i;
    // pszText is a writable pointer, so the parent gets a copy and the stored text stays
    // untouched.
    std::string copy = text;
    d.item.pszText = copy.data();
    d.item.lParam = v.items[static_cast<size_t>(i)].param;
    d.item.state = v.items[static_cast<size_t>(i)].state;
    // A nonzero answer refuses. The state is reset before DestroyWindow so that EditProc doesn't
    // take the destruction for the end of an edit.
    if (Notify(h, LVN_BEGINLABELEDITA, &d.hdr)) {
        v.edit = nullptr;
        v.editItem = -1;
        DestroyWindow(e);
        return nullptr;
    }
    // The parent may have ended the edit from within its handler.
    if (!IsWindow(e)) return nullptr;
    ShowWindow(e, SW_SHOW);
    SetFocus(e);
    SendMessageA(e, EM_SETSEL, 0, -1);
    return e;
}

// Ends the running edit: reads the text, removes the control, asks the parent, and stores the text
// only if it wasn't cancelled and the answer is nonzero.
void EndEdit(HWND h, ListView &v, bool cancel) {
    if (!v.edit || v.ending) return;
    v.ending = true;
    HWND e = v.edit;
    const int i = v.editItem;
    const int len = static_cast<int>(SendMessageA(e, WM_GETTEXTLENGTH, 0, 0));
    // One byte more than the length leaves room for the terminator that GetWindowTextA writes; the
    // resize below drops it again.
    std::string text(static_cast<size_t>(len) + 1, '\0');
    GetWindowTextA(e, text.data(), len + 1);
    text.resize(static_cast<size_t>(len));
    NMLVDISPINFOA d{};
    d.item.mask = LVIF_TEXT | LVIF_PARAM;
    d.item.iItem = i;
    // A null text is how the parent learns that the edit was cancelled.
    d.item.pszText = cancel ? nullptr : text.data();
    d.item.cchTextMax = len + 1;
    if (i >= 0 && i < static_cast<int>(v.items.size())) d.item.lParam = v.items[static_cast<size_t>(i)].param;
    // the edit goes first, so that the answer can show a message box
    v.edit = nullptr;
    v.editItem = -1;
    // The focus returns to the list before the control goes. The WM_KILLFOCUS this causes finds
    // v.edit already null.
    if (GetFocus() == e) SetFocus(h);
    DestroyWindow(e);
    const LRESULT keep = Notify(h, LVN_ENDLABELEDITA, &d.hdr);
    // The handler may have deleted items, so the index is checked once more before the text is
    // stored.
    if (!cancel && keep && i >= 0 && i < static_cast<int>(v.items.size())) {
        std::vector<std::string> &t = v.items[static_cast<size_t>(i)].texts;
        if (t.empty()) t.resize(1);
        t[0] = text;
    }
    v.ending = false;
    InvalidateRect(h, nullptr, TRUE);
}

// ---- items and columns --------------------------------------------------------

int InsertItem(HWND h, ListView &v, const LVITEMA *it) {
    if (!it || it->iSubItem != 0) return -1;
    // An index past the end appends and a negative one inserts at the front: with 3 items, 10
    // becomes 3.
    int i = std::clamp(it->iItem, 0, static_cast<int>(v.items.size()));
    LvItem n;
    n.texts.resize(1);
    // The pointer value -1 is LPSTR_TEXTCALLBACK, not the address of a string; such an item keeps
    // an empty text.
    if ((it->mask & LVIF_TEXT) && it->pszText && it->pszText != reinterpret_cast<LPSTR>(-1)) n.texts[0] = it->pszText;
    if (it->mask & LVIF_PARAM) n.param = it->lParam;
    // Takes just the bits that stateMask covers, and of those only selected, focused and cut.
    if (it->mask & LVIF_STATE) n.state = it->state & it->stateMask & (LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT);
    const DWORD style = StyleOf(h);
    // Sort styles override the requested index. The new item goes behind equal ones, ignoring
    // case: in an ascending list of "apple" and "Pear", "pear" lands at index 2.
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const bool up = style & LVS_SORTASCENDING;
        i = 0;
        while (i < static_cast<int>(v.items.size())) {
            const int c = strcasecmp(CellText(v.items[static_cast<size_t>(i)], 0).c_str(), n.texts[0].c_str());
            if (up ? c > 0 : c < 0) break;
            ++i;
        }
    }
    // The new item takes over selection (in single-selection lists) and focus. The old holders are
    // cleared directly, without the notifications SetState would send.
    if ((style & LVS_SINGLESEL) && (n.state & LVIS_SELECTED))
        for (LvItem &o : v.items) o.state &= ~LVIS_SELECTED;
    if (n.state & LVIS_FOCUSED)
        for (LvItem &o : v.items) o.state &= ~LVIS_FOCUSED;
    v.items.insert(v.items.begin() + i, std::move(n));
    // With the mark on item 2, an insertion at 1 moves it to 3. A mark of -1 is below every index
    // and stays.
    if (v.mark >= i) ++v.mark;
    InvalidateRect(h, nullptr, TRUE);
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.lParam = v.items[static_cast<size_t>(i)].param;
    Notify(h, LVN_INSERTITEM, &nm.hdr);
    return i;
}

bool DeleteItem(HWND h, ListView &v, int i) {
    if (i < 0 || i >= static_cast<int>(v.items.size())) return false;
    // An edit on the item is cancelled first, since its control would outlive the item it belongs
    // to.
    if (v.edit && v.editItem == i) EndEdit(h, v, true);
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.lParam = v.items[static_cast<size_t>(i)].param;
    // Sent before the erase, so the parent can still read the item and release what its parameter
    // refers to.
    Notify(h, LVN_DELETEITEM, &nm.hdr);
    // The handler may itself have shortened the list.
    if (i >= static_cast<int>(v.items.size())) return false;
    v.items.erase(v.items.begin() + i);
    if (v.mark == i) v.mark = -1;
    else if (v.mark > i) --v.mark;
    // Keeps top on an existing item: deleting one of ten items with top at 9 gives 8. The inner
    // max keeps the upper bound at 0 for an emptied list, as std::clamp needs low not above high.
    v.top = std::clamp(v.top, 0, std::max(0, static_cast<int>(v.items.size()) - 1));
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

// Sets text, parameter and states as the mask asks. True means that the request was valid; the
// parent may still have refused the state change.
bool SetItem(HWND h, ListView &v, const LVITEMA *it) {
    if (!it || it->iItem < 0 || it->iItem >= static_cast<int>(v.items.size()) || it->iSubItem < 0) return false;
    // This reference is used only before the SetState calls below, whose handlers may insert or
    // delete items and so move the storage.
    LvItem &x = v.items[static_cast<size_t>(it->iItem)];
    // A subitem must have a column, while subitem 0 is accepted even in a list without columns.
    if (it->iSubItem > 0 && it->iSubItem >= std::max<int>(1, static_cast<int>(v.cols.size()))) return false;
    if (it->mask & LVIF_TEXT) {
        // Setting subitem 3 on an item with one text grows it to four, with the ones between left
        // empty.
        if (static_cast<int>(x.texts.size()) <= it->iSubItem) x.texts.resize(static_cast<size_t>(it->iSubItem) + 1);
        x.texts[static_cast<size_t>(it->iSubItem)] =
            it->pszText && it->pszText != reinterpret_cast<LPSTR>(-1) ? it->pszText : "";
    }
    // Parameter and states belong to the item as a whole, so they are ignored for other subitems.
    if (it->iSubItem == 0 && (it->mask & LVIF_PARAM)) x.param = it->lParam;
    if (it->iSubItem == 0 && (it->mask & LVIF_STATE)) {
        const int i = it->iItem;
        // Applies only when the request really turns selection on. The other items lose theirs
        // first, each with its own notifications.
        if ((StyleOf(h) & LVS_SINGLESEL) && (it->stateMask & it->state & LVIS_SELECTED))
            for (int k = 0; k < static_cast<int>(v.items.size()); ++k)
                if (k != i) SetState(h, v, k, 0, LVIS_SELECTED);
        // Only one item holds the focus, whatever the selection style, so setting it here takes it
        // from the rest.
        if (it->stateMask & it->state & LVIS_FOCUSED)
            for (int k = 0; k < static_cast<int>(v.items.size()); ++k)
                if (k != i) SetState(h, v, k, 0, LVIS_FOCUSED);
        SetState(h, v, i, it->state, it->stateMask);
    }
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

bool GetItem(const ListView &v, LVITEMA *it) {
    if (!it || it->iItem < 0 || it->iItem >= static_cast<int>(v.items.size()) || it->iSubItem < 0) return false;
    const LvItem &x = v.items[static_cast<size_t>(it->iItem)];
    if ((it->mask & LVIF_TEXT) && it->pszText && it->cchTextMax > 0) {
        const std::string &t = CellText(x, it->iSubItem);
        // Leaves room for the terminator: "Report" into a buffer of 4 becomes "Rep". A buffer size
        // of 0 was ruled out above, so the subtraction can't wrap.
        const size_t n = std::min(t.size(), static_cast<size_t>(it->cchTextMax) - 1);
        memcpy(it->pszText, t.data(), n);
        it->pszText[n] = 0;
    }
    if (it->mask & LVIF_PARAM) it->lParam = x.param;
    if (it->mask & LVIF_STATE) it->state = x.state & it->stateMask;
    if (it->mask & LVIF_IMAGE) it->iImage = -1;
    return true;
}

// Finds the nearest item after start, or before it with LVNI_ABOVE; start itself is not
// considered, so -1 searches from the first item. With both state flags given, an item must have
// both, and with neither, any item matches.
int NextItem(HWND h, const ListView &v, int start, UINT flags) {
    const int n = static_cast<int>(v.items.size());
    UINT want = 0;
    if (flags & LVNI_SELECTED) want |= LVIS_SELECTED;
    if (flags & LVNI_FOCUSED) want |= LVIS_FOCUSED;
    (void)h;
    if (flags & LVNI_ABOVE) {
        for (int i = std::min(start, n) - 1; i >= 0; --i)
            if ((v.items[static_cast<size_t>(i)].state & want) == want) return i;
        return -1;
    }
    for (int i = start + 1; i < n; ++i)
        if ((v.items[static_cast<size_t>(i)].state & want) == want) return i;
    return -1;
}

// Sends a click or activation notice. A click outside all items reports item -1, subitem 0 and a
// zero parameter.
void Activate(HWND h, ListView &v, UINT code, POINT p, int item, int col) {
    NMITEMACTIVATE n{};
    n.iItem = item;
    n.iSubItem = col < 0 ? 0 : col;
    n.ptAction = p;
    if (item >= 0) n.lParam = v.items[static_cast<size_t>(item)].param;
    // A negative GetKeyState means that the key is down; Shift adds 4 to the flags and Control
    // adds 2.
    if (GetKeyState(VK_SHIFT) < 0) n.uKeyFlags |= 4;
    if (GetKeyState(VK_CONTROL) < 0) n.uKeyFlags |= 2;
    Notify(h, code, &n.hdr);
}

LRESULT ListViewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Handled before Make below, which would otherwise create new state for a window that is going
    // away.
    if (m == WM_NCDESTROY) {
        Views().Drop(h);
        return DefWindowProcA(h, m, w, l);
    }
    // The local shared_ptr keeps v valid for the whole message, even if a notification leads the
    // parent to destroy this window.
    std::shared_ptr<ListView> sp = Views().Make(h);
    ListView &v = *sp;
    // The count on entry. Notifications can change it, so loops that notify compare against
    // v.items.size() or rely on SetState's own range check.
    const int n = static_cast<int>(v.items.size());
    // Many messages carry an index in w; the signed cast lets -1 through as -1.
    const int i = static_cast<int>(static_cast<intptr_t>(w));
    switch (m) {
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        SetControlFont(h, reinterpret_cast<HFONT>(w));
        if (l) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(h));
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (HDC dc = BeginPaint(h, &ps)) {
            Paint(h, dc, v);
            EndPaint(h, &ps);
        }
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: ControlFocusChanged(h, m, &v.focus); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A click elsewhere in the list accepts the running edit before anything is selected.
        if (v.edit) EndEdit(h, v, false);
        // The coordinates are signed 16-bit values: 0xFFFE must become -2, not 65534.
        const POINT p{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
        if (GetFocus() != h) SetFocus(h);
        int col;
        UINT flags;
        int item = HitTest(h, v, p, &col, &flags);
        // without full-row selection only the first column's cell holds the item
        const int selItem = FullRow(v) || col == 0 ? item : -1;
        // The first press of a double click has already set the selection, so the second one
        // leaves it alone.
        if (m != WM_LBUTTONDBLCLK) {
            if (selItem >= 0) SelectOnly(h, v, selItem);
            else // a click on no item lets go of the selection
                for (int k = 0; k < static_cast<int>(v.items.size()); ++k) SetState(h, v, k, 0, LVIS_SELECTED);
        }
        // Reports the cell as hit, not selItem: without full-row selection a click on column 2
        // selects nothing, yet still names its item and column.
        Activate(h, v, m == WM_LBUTTONDOWN ? NM_CLICK : m == WM_RBUTTONDOWN ? NM_RCLICK : NM_DBLCLK, p, item, col);
        // The NM_DBLCLK handler may have closed the window, hence the check before the second
        // notice.
        if (m == WM_LBUTTONDBLCLK && selItem >= 0 && IsWindow(h)) Activate(h, v, LVN_ITEMACTIVATE, p, selItem, col);
        return 0;
    }
    case WM_KEYDOWN: {
        NMLVKEYDOWN k{};
        k.wVKey = static_cast<WORD>(w);
        Notify(h, LVN_KEYDOWN, &k.hdr);
        // Looked up after LVN_KEYDOWN, so it reflects a focus that the parent moved in its
        // handler.
        int cur = NextItem(h, v, -1, LVNI_FOCUSED);
        if (w == VK_UP || w == VK_DOWN || w == VK_HOME || w == VK_END) {
            if (n == 0) return 0;
            // With no focused item, Up and Down go to the first one. The clamp below makes them
            // stop at the ends rather than wrap.
            int to = w == VK_HOME ? 0 : w == VK_END ? n - 1 : cur < 0 ? 0 : cur + (w == VK_DOWN ? 1 : -1);
            to = std::clamp(to, 0, n - 1);
            SelectOnly(h, v, to);
            EnsureVisible(h, v, to);
        } else if (w == VK_F2 && (StyleOf(h) & LVS_EDITLABELS)) {
            if (cur >= 0) BeginEdit(h, v, cur);
        } else if (w == VK_RETURN) {
            NMHDR hdr{};
            Notify(h, NM_RETURN, &hdr);
        }
        return 0;
    }
    case WM_SIZE: InvalidateRect(h, nullptr, TRUE); return DefWindowProcA(h, m, w, l);

    case LVM_GETBKCOLOR: return v.bk == ListView::CLR_INVALID_LV ? GetSysColor(COLOR_WINDOW) : v.bk;
    case LVM_SETBKCOLOR: v.bk = static_cast<COLORREF>(l); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_SETTEXTCOLOR: v.text = static_cast<COLORREF>(l); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETITEMCOUNT: return n;
    case LVM_INSERTITEMA: return InsertItem(h, v, reinterpret_cast<const LVITEMA *>(l));
    case LVM_DELETEITEM: return DeleteItem(h, v, i);
    case LVM_DELETEALLITEMS: {
        if (v.edit) EndEdit(h, v, true);
        NMLISTVIEW nm{};
        nm.iItem = -1;
        // A nonzero answer spares the parent the LVN_DELETEITEM for each item. The items stay in
        // place during these notices and are cleared together afterwards.
        const bool quiet = Notify(h, LVN_DELETEALLITEMS, &nm.hdr) != 0;
        if (!quiet)
            for (int k = 0; k < static_cast<int>(v.items.size()); ++k) {
                NMLISTVIEW d{};
                d.iItem = k;
                d.lParam = v.items[static_cast<size_t>(k)].param;
                Notify(h, LVN_DELETEITEM, &d.hdr);
            }
        v.items.clear();
        v.top = 0;
        v.mark = -1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SETITEMA: return SetItem(h, v, reinterpret_cast<const LVITEMA *>(l));
    case LVM_GETITEMA: return GetItem(v, reinterpret_cast<LVITEMA *>(l));
    case LVM_SETITEMTEXTA: {
        auto *it = reinterpret_cast<LVITEMA *>(l);
        if (!it) return FALSE;
        LVITEMA x = *it;
        // The index comes from w, and the mask is narrowed to the text, so other fields of the
        // caller's structure have no effect.
        x.iItem = i;
        x.mask = LVIF_TEXT;
        return SetItem(h, v, &x);
    }
    case LVM_GETITEMTEXTA: {
        auto *it = reinterpret_cast<LVITEMA *>(l);
        if (!it || i < 0 || i >= n || !it->pszText || it->cchTextMax <= 0) return 0;
        LVITEMA x = *it;
        x.iItem = i;
        x.mask = LVIF_TEXT;
        GetItem(v, &x);
        // x shares the caller's buffer, so this is the length actually copied, which is shorter
        // than the full text if it was cut.
        return static_cast<LRESULT>(strlen(it->pszText));
    }
    case LVM_SETITEMSTATE: {
        auto *it = reinterpret_cast<const LVITEMA *>(l);
        if (!it) return FALSE;
        // Index -1 addresses all items at once.
        if (i == -1) {
            for (int k = 0; k < n; ++k) SetState(h, v, k, it->state, it->stateMask);
            return TRUE;
        }
        LVITEMA x = *it;
        x.iItem = i;
        x.iSubItem = 0;
        x.mask = LVIF_STATE;
        return SetItem(h, v, &x);
    }
    case LVM_GETITEMSTATE: return i >= 0 && i < n ? v.items[static_cast<size_t>(i)].state & static_cast<UINT>(l) : 0;
    case LVM_GETNEXTITEM: return NextItem(h, v, i, static_cast<UINT>(l));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(v.items.begin(), v.items.end(), [](const LvItem &x) { return x.state & LVIS_SELECTED; });
    case LVM_GETSELECTIONMARK: return v.mark;
    case LVM_SETSELECTIONMARK: {
        const int old = v.mark;
        v.mark = static_cast<int>(l);
        return old;
    }
    case LVM_GETTOPINDEX: return v.top;
    case LVM_GETCOUNTPERPAGE: {
        RECT c;
        GetClientRect(h, &c);
        // Unlike the page size in EnsureVisible, this may be 0 when no whole row fits.
        return std::max<LONG>(0, (c.bottom - HeaderHeight(h)) / RowHeight(h));
    }
    case LVM_ENSUREVISIBLE:
        if (i < 0 || i >= n) return FALSE;
        EnsureVisible(h, v, i);
        return TRUE;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETITEMRECT: {
        auto *r = reinterpret_cast<RECT *>(l);
        if (!r || i < 0 || i >= n) return FALSE;
        // On entry left says which rectangle is wanted; it is read before the result overwrites
        // it.
        const int code = r->left;
        *r = code == LVIR_LABEL || (code == LVIR_SELECTBOUNDS && !FullRow(v)) ? CellRect(h, v, i, 0)
             : code == LVIR_ICON ? RECT{0, RowRect(h, v, i).top, 0, RowRect(h, v, i).bottom}
                                 : RowRect(h, v, i);
        return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
        auto *r = reinterpret_cast<RECT *>(l);
        // On entry top holds the column and left the kind of rectangle. Column 0 is accepted even
        // when there are no columns.
        if (!r || i < 0 || i >= n || r->top < 0 || r->top >= std::max<int>(1, static_cast<int>(v.cols.size())))
            return FALSE;
        *r = r->top == 0 && r->left == LVIR_BOUNDS ? RowRect(h, v, i) : CellRect(h, v, i, r->top);
        return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto *ht = reinterpret_cast<LVHITTESTINFO *>(l);
        if (!ht) return -1;
        int col;
        UINT flags;
        int item = HitTest(h, v, ht->pt, &col, &flags);
        // Without full-row selection LVM_HITTEST finds an item only over its first column, while
        // LVM_SUBITEMHITTEST reports the other cells too.
        if (m == LVM_HITTEST && item >= 0 && col != 0 && !FullRow(v)) item = -1, flags = LVHT_NOWHERE;
        ht->flags = flags;
        ht->iItem = item;
        if (m == LVM_SUBITEMHITTEST) ht->iSubItem = item >= 0 ? col : 0;
        return item;
    }
    case LVM_INSERTCOLUMNA: {
        auto *c = reinterpret_cast<const LVCOLUMNA *>(l);
        if (!c || i < 0) return -1;
        // An index past the end appends the column.
        const int at = std::min(i, static_cast<int>(v.cols.size()));
        LvColumn col;
        if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
        if (c->mask & LVCF_WIDTH) col.width = std::max(0, c->cx);
        if (c->mask & LVCF_FMT) col.fmt = at == 0 ? LVCFMT_LEFT : c->fmt;
        // Inserting at 1 turns the texts "a", "b" into "a", "", "b". Inserting at 0 leaves the
        // texts as they are, so an item's label stays in slot 0.
        v.cols.insert(v.cols.begin() + at, col);
        // the item texts move with their columns
        for (LvItem &it : v.items)
            if (static_cast<int>(it.texts.size()) > at && at > 0) it.texts.insert(it.texts.begin() + at, std::string());
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case LVM_DELETECOLUMN: {
        if (i < 0 || i >= static_cast<int>(v.cols.size())) return FALSE;
        // Removing column 1 turns the texts "a", "b", "c" into "a", "c"; removing column 0 leaves
        // the texts in place.
        v.cols.erase(v.cols.begin() + i);
        for (LvItem &it : v.items)
            if (static_cast<int>(it.texts.size()) > i && i > 0) it.texts.erase(it.texts.begin() + i);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SETCOLUMNA:
    case LVM_GETCOLUMNA: {
        auto *c = reinterpret_cast<LVCOLUMNA *>(l);
        if (!c || i < 0 || i >= static_cast<int>(v.cols.size())) return FALSE;
        LvColumn &col = v.cols[static_cast<size_t>(i)];
        if (m == LVM_SETCOLUMNA) {
            if ((c->mask & LVCF_TEXT) && c->pszText) col.text = c->pszText;
            if (c->mask & LVCF_WIDTH) col.width = std::max(0, c->cx);
            if (c->mask & LVCF_FMT) col.fmt = i == 0 ? LVCFMT_LEFT : c->fmt;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        // Only the fields named in the mask are written, and the title is cut to the caller's
        // buffer as in GetItem.
        if (c->mask & LVCF_WIDTH) c->cx = col.width;
        if (c->mask & LVCF_FMT) c->fmt = col.fmt;
        if (c->mask & LVCF_SUBITEM) c->iSubItem = i;
        if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0) {
            const size_t k = std::min(col.text.size(), static_cast<size_t>(c->cchTextMax) - 1);
            memcpy(c->pszText, col.text.data(), k);
            c->pszText[k] = 0;
        }
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        return i >= 0 && i < static_cast<int>(v.cols.size()) ? v.cols[static_cast<size_t>(i)].width : 0;
    case LVM_SETCOLUMNWIDTH: {
        if (i < 0 || i >= static_cast<int>(v.cols.size())) return FALSE;
        // The low word is read as signed, so that the negative autosize values can be recognised.
        int cx = static_cast<int16_t>(LOWORD(l));
        if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
            // The title counts only for LVSCW_AUTOSIZE_USEHEADER; the cell texts count for both.
            int widest = cx == LVSCW_AUTOSIZE_USEHEADER ? TextWidth(h, v.cols[static_cast<size_t>(i)].text) : 0;
            for (const LvItem &it : v.items) widest = std::max(widest, TextWidth(h, CellText(it, i)));
            // The extra 12 pixels cover the 4 pixel inset on each side with some to spare: a
            // widest text of 60 gives a column of 72.
            cx = widest + 12;
            if (l == static_cast<LPARAM>(static_cast<uint16_t>(LVSCW_AUTOSIZE_USEHEADER)) &&
                i == static_cast<int>(v.cols.size()) - 1) {
                RECT c;
                GetClientRect(h, &c);
                // Fills the room up to the right edge: in a client area 300 wide, a column
                // starting at 180 becomes at least 120.
                cx = std::max<int>(cx, c.right - ColumnLeft(v, i));
            }
        }
        v.cols[static_cast<size_t>(i)].width = std::max(0, cx);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    // The header is drawn by Paint and is no window of its own, so there is no handle to return.
    case LVM_GETHEADER: return 0;
    case LVM_GETSTRINGWIDTHA: return l ? TextWidth(h, reinterpret_cast<LPCSTR>(l)) : 0;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A zero mask means that all style bits are replaced; otherwise bits outside the mask keep
        // their value.
        const DWORD old = v.exStyle, mask = w ? static_cast<DWORD>(w) : 0xFFFFFFFFu;
        v.exStyle = (v.exStyle & ~mask) | (static_cast<DWORD>(l) & mask);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return v.exStyle;
    case LVM_EDITLABELA:
        // A negative index cancels the running edit instead of starting one.
        if (i < 0) {
            if (v.edit) EndEdit(h, v, true);
            return 0;
        }
        // Taking the focus back also ends an edit that has it, through EditProc's WM_KILLFOCUS.
        if (GetFocus() != h) SetFocus(h);
        return reinterpret_cast<LRESULT>(BeginEdit(h, v, i));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(v.edit);
    default: return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive at all; CS_GLOBALCLASS lets other modules in
// the process create the control by name.
void RegisterListViewClass() {
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.hInstance = PlatformModule();
    wc.lpfnWndProc = ListViewProc;
    wc.lpszClassName = WC_LISTVIEWA;
    RegisterClassA(&wc);
}

} // namespace yx::plat

using namespace yx::plat;

// Clicks the middle of a cell through simulated mouse messages, so the list takes the same path as
// for a user. False for a disabled list or a cell that doesn't exist.
YXPLAT_API BOOL YxTestListClickCell(HWND hList, int iItem, int iSubItem, BOOL bDouble) {
    std::shared_ptr<ListView> v = hList ? Views().Get(hList) : nullptr;
    if (!v || !Enabled(hList) || iItem < 0 || iItem >= static_cast<int>(v->items.size())) return FALSE;
    if (iSubItem < 0 || iSubItem >= std::max<int>(1, static_cast<int>(v->cols.size()))) return FALSE;
    // The item is scrolled into view first, since the cell's rectangle depends on top.
    EnsureVisible(hList, *v, iItem);
    const RECT r = CellRect(hList, *v, iItem, iSubItem);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    YxTestMouse(hList, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    // Each message can make the parent close the list, so the window is checked before the next
    // one. A double click is sent as press, release, double click, release.
    if (IsWindow(hList)) YxTestMouse(hList, WM_LBUTTONUP, x, y, 0);
    if (bDouble && IsWindow(hList)) {
        YxTestMouse(hList, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
        if (IsWindow(hList)) YxTestMouse(hList, WM_LBUTTONUP, x, y, 0);
    }
    return TRUE;
}

// Edits a label as a user would and returns TRUE once an edit was opened, whether or not the
// parent then keeps the text.
YXPLAT_API BOOL YxTestListEditLabel(HWND hList, int iItem, LPCSTR pszText, BOOL bCancel) {
    if (!hList || !Views().Get(hList) || !(GetWindowLongPtrA(hList, GWL_STYLE) & LVS_EDITLABELS)) return FALSE;
    HWND e = reinterpret_cast<HWND>(SendMessageA(hList, LVM_EDITLABELA, static_cast<WPARAM>(iItem), 0));
    if (!e) return FALSE;
    // typed: everything selected is replaced, one WM_CHAR a character
    SendMessageA(e, EM_SETSEL, 0, -1);
    // The unsigned cast keeps characters above 0x7F from turning into huge sign-extended values. A
    // null text types nothing, which leaves the old label selected.
    for (const char *p = pszText ? pszText : ""; *p && IsWindow(e); ++p)
        SendMessageA(e, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*p)), 1);
    // The key names no window; BeginEdit has already given the edit the focus.
    if (IsWindow(e)) YxTestKey(bCancel ? VK_ESCAPE : VK_RETURN, 0);
    return TRUE;
}
