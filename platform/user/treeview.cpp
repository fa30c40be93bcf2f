// Tree views: items under items with texts, item data and states; parents
// expand and collapse, the rows shown are the expanded branches, one row a
// line; selection by message, mouse and keyboard with its notifications.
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

// Index 0 is the hidden root; an item's handle is its index.
struct TvNode {
    // Index of the parent in TreeView::nodes; top-level items have 0, the hidden root.
    int parent = 0;
    // Child indices in display order. A live item stands once in the list of the node its parent
    // field names, and Insert and DropTree keep the two sides in step.
    std::vector<int> kids;
    std::string text;
    LPARAM param = 0;
    // TVIS_ bits. TVIS_SELECTED is set by Select alone, so that it agrees with TreeView::sel.
    UINT state = 0;
    int image = 0, selectedImage = 0;
    // Cleared when the item is deleted. The slot stays in the vector, so the indices of other
    // items, and with them their handles, don't shift.
    bool alive = true;
};
// One line of the flattened tree, as Build makes it. Its position in TreeView::rows is the row
// number that the drawing, hit testing and scrolling code uses.
struct TvRow {
    int node;
    int level;
    std::string lines; // per level above: '1' while that ancestor has a later sibling
    // True while a later sibling follows; Paint then runs the connecting line down to the row's
    // bottom instead of stopping at its middle.
    bool hasNext;
};
struct TreeView {
    HWND self = nullptr;
    // Starts with the root in place, so index 0 can also stand for "no item" in sel and in return
    // values.
    std::vector<TvNode> nodes{TvNode{}};
    int count = 0;
    // Index of the selected item, 0 for none. It is an item, not a row, so it survives rebuilds of
    // rows.
    int sel = 0;
    // Row number of the first row displayed, kept between 0 and the row count less one page.
    int top = 0;
    int indent = 19;
    HIMAGELIST images = nullptr; // kept for the parent, not drawn
    bool focus = false;
    // Set when rows no longer match nodes or the layout. Read rows through Rows(), which rebuilds
    // them first when this is set.
    bool rowsDirty = true;
    std::vector<TvRow> rows;
};
// The map is allocated once and never deleted, so no destructor takes it away from windows that
// still exist at process exit.
StateMap<TreeView> &Trees() {
    static auto *m = new StateMap<TreeView>;
    return *m;
}

template <class T>
HGDIOBJ Obj(T h) {
    return reinterpret_cast<HGDIOBJ>(h);
}
// Item 3 becomes the handle value 3, and 0 becomes null, so functions that return 0 for "nothing"
// answer a message with a null handle.
HTREEITEM Handle(int i) { return i > 0 ? reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(i)) : nullptr; }

// False for the root as well as for deleted or out-of-range indices; code that accepts the root
// has to test for 0 itself.
bool Valid(const TreeView &v, int i) { return i > 0 && i < static_cast<int>(v.nodes.size()) && v.nodes[size_t(i)].alive; }
// An item from a handle: 0 for null or the root, -1 for a bad handle.
int Index(const TreeView &v, HTREEITEM h) {
    if (!h || h == TVI_ROOT) return 0;
    const intptr_t i = reinterpret_cast<intptr_t>(h);
    // The range is checked at pointer width before narrowing to int, so a large handle value can't
    // wrap round to an existing index.
    return i > 0 && i < static_cast<intptr_t>(v.nodes.size()) && v.nodes[size_t(i)].alive ? static_cast<int>(i) : -1;
}

int RowHeight(HWND h) { return ControlTextMetrics(h).tmHeight + 3; }
// True when top-level items have a column of their own to the left of the label for lines and
// boxes. Without it their labels start at x = 0.
bool RootColumn(HWND h) { return (StyleOf(h) & TVS_LINESATROOT) && (StyleOf(h) & (TVS_HASLINES | TVS_HASBUTTONS)); }

// Walks the children of node depth first and appends one row for each. With A expanded over C, and
// B after A, the rows are A (level 0, ""), C (level 1, "1") and B (level 0, ""). The lines string
// is shared by the whole recursion, so each push must be matched by a pop.
void Build(TreeView &v, int node, int level, std::string &lines) {
    const std::vector<int> &k = v.nodes[size_t(node)].kids;
    for (size_t j = 0; j < k.size(); ++j) {
        const bool next = j + 1 < k.size();
        v.rows.push_back(TvRow{k[j], level, lines, next});
        const TvNode &n = v.nodes[size_t(k[j])];
        // An expanded bit on an item without children has no effect here but is kept, so children
        // inserted later show at once.
        if ((n.state & TVIS_EXPANDED) && !n.kids.empty()) {
            lines.push_back(next ? '1' : '0');
            Build(v, k[j], level + 1, lines);
            lines.pop_back();
        }
    }
}

int PerPage(HWND h);
void UpdateBar(HWND h, TreeView &v);

// The rows shown, made again after a change; the first row shown stays
// within them and the scroll bar follows.
const std::vector<TvRow> &Rows(TreeView &v) {
    if (v.rowsDirty) {
        v.rows.clear();
        std::string lines;
        Build(v, 0, 0, lines);
        // Must be cleared before UpdateBar, which calls Rows again; with the flag still set the
        // two would recurse without end.
        v.rowsDirty = false;
        if (v.self) {
            // The highest useful top: 30 rows at 10 a page give 20, so the last page is full. A
            // tree shorter than a page gives 0.
            const int most = std::max(0, static_cast<int>(v.rows.size()) - PerPage(v.self));
            v.top = std::clamp(v.top, 0, most);
            UpdateBar(v.self, v);
        }
    }
    return v.rows;
}

// Linear search for the item's row; -1 means that it lies in a collapsed branch or isn't in the
// tree.
int RowOf(TreeView &v, int node) {
    const std::vector<TvRow> &r = Rows(v);
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i].node == node) return static_cast<int>(i);
    return -1;
}

int PerPage(HWND h) {
    RECT c;
    GetClientRect(h, &c);
    // Counts whole rows: a client height of 100 with rows of 16 gives 6. It is at least 1, so page
    // arithmetic still works in a window lower than one row.
    return std::max(1, static_cast<int>(c.bottom / RowHeight(h)));
}

void UpdateBar(HWND h, TreeView &v) {
    if (!(GetWindowLongPtrA(h, GWL_STYLE) & WS_VSCROLL)) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range includes its end, so 30 rows run from 0 to 29. With a page of 10 the thumb then
    // reaches 20, the same limit that ScrollTo applies.
    si.nMax = std::max(0, static_cast<int>(Rows(v).size()) - 1);
    si.nPage = static_cast<UINT>(PerPage(h));
    si.nPos = v.top;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// The rows are made again when next needed, so that many changes in a row
// cost one rebuild.
void Changed(HWND h, TreeView &v) {
    // Call this after anything that alters the child lists, the expanded bits, or the height of a
    // row or of the window.
    v.rowsDirty = true;
    InvalidateRect(h, nullptr, TRUE);
}

void ScrollTo(HWND h, TreeView &v, int top) {
    // Rows runs before v.top is compared below, because a rebuild may itself clamp v.top.
    const int most = std::max(0, static_cast<int>(Rows(v).size()) - PerPage(h));
    top = std::clamp(top, 0, most);
    if (top == v.top) return;
    v.top = top;
    UpdateBar(h, v);
    InvalidateRect(h, nullptr, TRUE);
}

// The item's row brought into view, its ancestors expanded first.
void EnsureVisible(HWND h, TreeView &v, int node) {
    bool opened = false;
    // Starts at the parent, so the item's own expanded state is left alone, and stops at the
    // hidden root.
    for (int p = v.nodes[size_t(node)].parent; p > 0; p = v.nodes[size_t(p)].parent)
        if (!(v.nodes[size_t(p)].state & TVIS_EXPANDED)) v.nodes[size_t(p)].state |= TVIS_EXPANDED, opened = true;
    if (opened) Changed(h, v);
    // RowOf must come after Changed: the rebuild it triggers is what gives a formerly hidden item
    // a row.
    const int r = RowOf(v, node), per = PerPage(h);
    if (r < 0) return;
    // Scrolls as little as possible. A row above the page becomes the first; one below becomes the
    // last: with 6 rows a page and row 9 wanted, top becomes 4 and rows 4 to 9 show.
    if (r < v.top) ScrollTo(h, v, r);
    else if (r >= v.top + per) ScrollTo(h, v, r - per + 1);
}

int TextWidth(HWND h, const std::string &s) { return ControlTextWidth(h, s); }

// Left edge of a row's label.
int LabelLeft(HWND h, const TreeView &v, int level) { return (level + (RootColumn(h) ? 1 : 0)) * v.indent; }

RECT RowRect(HWND h, const TreeView &v, int row) {
    RECT c;
    GetClientRect(h, &c);
    // Measured from the first displayed row, so rows scrolled off above get negative coordinates.
    const int rh = RowHeight(h), y = (row - v.top) * rh;
    return RECT{0, y, c.right, y + rh};
}

// The row must be a valid index into Rows(v). The rectangle follows the text width, so it can
// reach past the right edge of the client area.
RECT LabelRect(HWND h, TreeView &v, int row) {
    const TvRow &r = Rows(v)[size_t(row)];
    RECT rc = RowRect(h, v, row);
    rc.left = LabelLeft(h, v, r.level);
    // The 6 extra pixels leave 3 on each side of the text; Paint insets the text by the left 3.
    rc.right = rc.left + TextWidth(h, v.nodes[size_t(r.node)].text) + 6;
    return rc;
}

bool HasButton(HWND h, const TreeView &v, const TvRow &r) {
    // A top-level item has room for a box only with the root column, hence the test on the level.
    return (StyleOf(h) & TVS_HASBUTTONS) && !v.nodes[size_t(r.node)].kids.empty() && (r.level > 0 || RootColumn(h));
}

// The box's square, 9 pixels, centred in the column before the label.
RECT ButtonRect(HWND h, TreeView &v, int row) {
    const RECT rc = RowRect(h, v, row);
    // A label starting at 19 with an indent of 19 gives cx = 19 - 9 = 10, and the box covers x
    // from 6 to 14; the right edge of 15 is exclusive.
    const int cx = LabelLeft(h, v, Rows(v)[size_t(row)].level) - v.indent / 2, cy = (rc.top + rc.bottom) / 2;
    return RECT{cx - 4, cy - 4, cx + 5, cy + 5};
}

// Returns the item on the row at p, or 0 when there is none, and stores the part hit in flags,
// which must not be null.
int HitTest(HWND h, TreeView &v, POINT p, UINT *flags) {
    RECT c;
    GetClientRect(h, &c);
    *flags = 0;
    // Outside the client area the flags add up, so a point beyond a corner gets two of them.
    if (p.y < 0) *flags |= TVHT_ABOVE;
    if (p.y >= c.bottom) *flags |= TVHT_BELOW;
    if (p.x < 0) *flags |= TVHT_TOLEFT;
    if (p.x >= c.right) *flags |= TVHT_TORIGHT;
    if (*flags) return 0;
    // The quotient is the number of rows below the first one displayed: with top 5 and rows of 16,
    // y = 40 lies on row 7.
    const int row = v.top + p.y / RowHeight(h);
    if (row < 0 || row >= static_cast<int>(Rows(v).size())) {
        *flags = TVHT_NOWHERE;
        return 0;
    }
    const TvRow &r = Rows(v)[size_t(row)];
    // The parts are tested from right to left. The button takes the full height of the row and the
    // whole column next to the label, not just the 9 pixel box; columns further left count as
    // indent.
    const RECT label = LabelRect(h, v, row);
    if (p.x >= label.right) *flags = TVHT_ONITEMRIGHT;
    else if (p.x >= label.left) *flags = TVHT_ONITEMLABEL;
    else if (HasButton(h, v, r) && p.x >= label.left - v.indent) *flags = TVHT_ONITEMBUTTON;
    else *flags = TVHT_ONITEMINDENT;
    return r.node;
}

// Fills the handle, state and lParam for a notification. An invalid index leaves the structure
// zeroed, which tells the parent "no item".
void Describe(const TreeView &v, int i, TVITEMA *it) {
    *it = TVITEMA{};
    if (!Valid(v, i)) return;
    it->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    it->hItem = Handle(i);
    it->state = v.nodes[size_t(i)].state;
    it->lParam = v.nodes[size_t(i)].param;
}

LRESULT Notify(HWND h, UINT code, NMHDR *hdr) { return NotifyParentHdr(h, code, hdr); }

// The selection moved to item i (0: none) as the action says; false when
// the parent refused it.
bool Select(HWND h, TreeView &v, int i, UINT action) {
    if (i != 0 && !Valid(v, i)) return false;
    // Selecting the current item again sends no notifications; it just scrolls the item into view.
    if (i == v.sel) {
        if (i) EnsureVisible(h, v, i);
        return true;
    }
    NMTREEVIEWA n{};
    n.action = action;
    Describe(v, v.sel, &n.itemOld);
    Describe(v, i, &n.itemNew);
    // A nonzero answer refuses the change. Nothing has been modified up to here, so there is
    // nothing to undo.
    if (Notify(h, TVN_SELCHANGINGA, &n.hdr)) return false;
    // The parent may have deleted items while handling the notification, so the new and the old
    // selection are both checked again.
    if (i != 0 && !Valid(v, i)) return false;
    const int old = Valid(v, v.sel) ? v.sel : 0;
    if (old) v.nodes[size_t(old)].state &= ~TVIS_SELECTED;
    v.sel = i;
    if (i) {
        v.nodes[size_t(i)].state |= TVIS_SELECTED;
        EnsureVisible(h, v, i);
    }
    InvalidateRect(h, nullptr, TRUE);
    // Both items are described afresh, because their selected bits have changed since
    // TVN_SELCHANGING.
    Describe(v, old, &n.itemOld);
    Describe(v, i, &n.itemNew);
    Notify(h, TVN_SELCHANGEDA, &n.hdr);
    return true;
}

// Counts a node as within itself, so callers that mean strict descendants must exclude that case.
bool Within(const TreeView &v, int node, int ancestor) {
    for (int p = node; p > 0; p = v.nodes[size_t(p)].parent)
        if (p == ancestor) return true;
    return false;
}

// Expands or collapses; a person's action asks and tells the parent. A
// collapse that hides the selection selects the item itself.
bool Expand(HWND h, TreeView &v, int i, UINT code, bool user, UINT action) {
    if (!Valid(v, i)) return false;
    TvNode &n = v.nodes[size_t(i)];
    const bool open = (n.state & TVIS_EXPANDED) != 0;
    // The low two bits hold the action: 1 collapses, 2 expands, 3 toggles. Further flags in the
    // code are dropped.
    const UINT what = code & 3;
    const bool toOpen = what == TVE_TOGGLE ? !open : what == TVE_EXPAND;
    if (what == 0 || n.kids.empty()) return false;
    // An item already in the wanted state counts as success and sends no notification.
    if (toOpen == open) return true;
    NMTREEVIEWA nm{};
    // A toggle is reported to the parent as the expand or collapse it turned out to be.
    nm.action = toOpen ? TVE_EXPAND : TVE_COLLAPSE;
    Describe(v, i, &nm.itemNew);
    if (user && Notify(h, TVN_ITEMEXPANDINGA, &nm.hdr)) return false;
    // The reference n isn't used from here on: the parent may have inserted items, which can move
    // the vector, or deleted this one.
    if (!Valid(v, i)) return false;
    // The selection moves while the branch is still open, so it never rests on a hidden row.
    // Within would also accept i itself, hence the separate test.
    if (!toOpen && v.sel != i && Valid(v, v.sel) && Within(v, v.sel, i)) Select(h, v, i, action);
    // Select notifies the parent too, so the item is checked once more.
    if (!Valid(v, i)) return false;
    if (toOpen) v.nodes[size_t(i)].state |= TVIS_EXPANDED;
    else v.nodes[size_t(i)].state &= ~TVIS_EXPANDED;
    Changed(h, v);
    if (user) {
        Describe(v, i, &nm.itemNew);
        Notify(h, TVN_ITEMEXPANDEDA, &nm.hdr);
    }
    return true;
}

// Adds an item and returns its index, or 0 with nothing changed when the structure is null, the
// parent handle is bad or the item to insert after isn't one of the parent's children.
int Insert(HWND h, TreeView &v, const TVINSERTSTRUCTA *is) {
    if (!is) return 0;
    const int parent = Index(v, is->hParent);
    if (parent < 0) return 0;
    std::vector<int> &kids = v.nodes[size_t(parent)].kids;
    TvNode n;
    n.parent = parent;
    const TVITEMA &it = is->item;
    // A text pointer of -1 is the marker for text supplied by callback, not an address, so it must
    // not be read; the text then stays empty.
    if ((it.mask & TVIF_TEXT) && it.pszText && it.pszText != reinterpret_cast<LPSTR>(-1)) n.text = it.pszText;
    if (it.mask & TVIF_PARAM) n.param = it.lParam;
    // A selected bit from the caller is masked out, since setting it here would bypass Select and
    // leave two items marked.
    if (it.mask & TVIF_STATE) n.state = it.state & it.stateMask & (TVIS_EXPANDED | TVIS_BOLD | TVIS_CUT);
    if (it.mask & TVIF_IMAGE) n.image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) n.selectedImage = it.iSelectedImage;
    size_t at = kids.size();
    if (is->hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (is->hInsertAfter == TVI_SORT) {
        // Goes before the first sibling that sorts after the new text, ignoring case, and so
        // behind equal ones: "Pear" put into apple, pear, plum lands at position 2. This relies on
        // the siblings being in order already.
        at = 0;
        while (at < kids.size() && strcasecmp(v.nodes[size_t(kids[at])].text.c_str(), n.text.c_str()) <= 0) ++at;
    } else if (is->hInsertAfter && is->hInsertAfter != TVI_LAST && is->hInsertAfter != TVI_ROOT) {
        // A bad handle or the root gives -1 or 0, neither of which is a child index, so the
        // insertion is turned down.
        const int after = Index(v, is->hInsertAfter);
        auto pos = std::find(kids.begin(), kids.end(), after);
        if (after <= 0 || pos == kids.end()) return 0;
        at = static_cast<size_t>(pos - kids.begin()) + 1;
    }
    // The new index is the size before the push. Slots of deleted items aren't filled again, so a
    // stale handle doesn't come to mean the newcomer.
    const int id = static_cast<int>(v.nodes.size());
    v.nodes.push_back(std::move(n));
    std::vector<int> &k = v.nodes[size_t(parent)].kids; // the push may have moved it
    k.insert(k.begin() + static_cast<std::ptrdiff_t>(at), id);
    ++v.count;
    Changed(h, v);
    return id;
}

// Removes item i, which must be valid, and all below it, children first, telling the parent of
// each. It doesn't mark the rows as changed; Delete does that once afterwards.
void DropTree(HWND h, TreeView &v, int i) {
    // A copy, because each child dropped erases itself from the original list.
    std::vector<int> kids = v.nodes[size_t(i)].kids;
    for (int k : kids)
        if (Valid(v, k)) DropTree(h, v, k);
    // Handling the children's notifications, the parent may have deleted this item already; the
    // checks keep it from being counted or reported twice.
    if (!Valid(v, i)) return;
    NMTREEVIEWA n{};
    Describe(v, i, &n.itemOld);
    // Sent while the item is still alive, so the parent can still query it by its handle, for
    // example to free what lParam points to.
    Notify(h, TVN_DELETEITEMA, &n.hdr);
    if (!Valid(v, i)) return;
    // References are taken after the notification, since an insertion made during it could move
    // the nodes.
    TvNode &node = v.nodes[size_t(i)];
    std::vector<int> &sib = v.nodes[size_t(node.parent)].kids;
    sib.erase(std::remove(sib.begin(), sib.end(), i), sib.end());
    node.alive = false;
    node.kids.clear();
    node.text.clear();
    node.text.shrink_to_fit();
    --v.count;
}

bool Delete(HWND h, TreeView &v, HTREEITEM hi) {
    const int i = Index(v, hi);
    if (i < 0) return false;
    // Both a null handle and TVI_ROOT come out as 0 and empty the whole tree.
    if (i == 0) {
        // Cleared up front, so emptying the tree sends deletion notifications but none about the
        // selection.
        v.sel = 0;
        std::vector<int> roots = v.nodes[0].kids;
        for (int k : roots)
            if (Valid(v, k)) DropTree(h, v, k);
        // Throws away the dead slots too, so numbering starts over and the next item inserted gets
        // handle 1.
        v.nodes.assign(1, TvNode{});
        v.count = 0;
        v.top = 0;
        Changed(h, v);
        return true;
    }
    // Runs before anything is removed, so that both the old and the new selection can still be
    // described to the parent.
    if (Valid(v, v.sel) && Within(v, v.sel, i)) {
        // the next sibling takes the selection, else the one before, else the parent
        const std::vector<int> &sib = v.nodes[size_t(v.nodes[size_t(i)].parent)].kids;
        auto pos = std::find(sib.begin(), sib.end(), i);
        // Among siblings 4, 7, 9, deleting 7 selects 9 and deleting 9 selects 7. A lone top-level
        // item falls back to 0, which clears the selection.
        int to = v.nodes[size_t(i)].parent;
        if (pos != sib.end() && pos + 1 != sib.end()) to = *(pos + 1);
        else if (pos != sib.end() && pos != sib.begin()) to = *(pos - 1);
        // If the selection can't be moved, for instance because the parent refuses, it is cleared
        // without further notice and the deletion goes on.
        if (!Select(h, v, to, TVC_UNKNOWN)) {
            v.nodes[size_t(v.sel)].state &= ~TVIS_SELECTED;
            v.sel = 0;
        }
    }
    if (!Valid(v, i)) return false;
    DropTree(h, v, i);
    Changed(h, v);
    return true;
}

int Next(HWND h, TreeView &v, UINT code, HTREEITEM hi) {
    const int i = Index(v, hi);
    // These codes don't depend on the handle, so they are answered before a bad one is rejected.
    switch (code) {
    case TVGN_ROOT: return v.nodes[0].kids.empty() ? 0 : v.nodes[0].kids.front();
    case TVGN_CARET: return Valid(v, v.sel) ? v.sel : 0;
    case TVGN_FIRSTVISIBLE: return v.top < static_cast<int>(Rows(v).size()) ? Rows(v)[size_t(v.top)].node : 0;
    case TVGN_DROPHILITE: return 0;
    default: break;
    }
    if (i < 0) return 0;
    const TvNode &n = v.nodes[size_t(i)];
    switch (code) {
    case TVGN_CHILD: return n.kids.empty() ? 0 : n.kids.front();
    // A top-level item gives 0, which the caller turns into a null handle.
    case TVGN_PARENT: return i ? n.parent : 0;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
        if (!i) return 0;
        const std::vector<int> &sib = v.nodes[size_t(n.parent)].kids;
        auto pos = std::find(sib.begin(), sib.end(), i);
        if (code == TVGN_NEXT) return pos != sib.end() && pos + 1 != sib.end() ? *(pos + 1) : 0;
        return pos != sib.end() && pos != sib.begin() ? *(pos - 1) : 0;
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        // "Visible" here means having a row in the expanded tree; the answer may lie outside the
        // scrolled page.
        const int r = i ? RowOf(v, i) : -1;
        if (r < 0) return 0;
        const int to = r + (code == TVGN_NEXTVISIBLE ? 1 : -1);
        return to >= 0 && to < static_cast<int>(Rows(v).size()) ? Rows(v)[size_t(to)].node : 0;
    }
    default: return 0;
    }
    (void)h;
}

void DottedV(HDC dc, int x, int y0, int y1, COLORREF c) {
    // Starts on an even coordinate, so pieces drawn row by row join into one regular pattern: from
    // 15 the dots fall on 16, 18 and so on. The end is exclusive.
    for (int y = y0 + ((y0 & 1) ? 1 : 0); y < y1; y += 2) SetPixel(dc, x, y, c);
}
void DottedH(HDC dc, int x0, int x1, int y, COLORREF c) {
    for (int x = x0 + ((x0 & 1) ? 1 : 0); x < x1; x += 2) SetPixel(dc, x, y, c);
}

void Paint(HWND h, HDC dc, TreeView &v) {
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
    HFONT f = ControlFont(h);
    HGDIOBJ old = f ? SelectObject(dc, Obj(f)) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    const DWORD style = StyleOf(h);
    const bool enabled = Enabled(h), showSel = v.focus || (style & TVS_SHOWSELALWAYS);
    const COLORREF line = GetSysColor(COLOR_GRAYTEXT);
    const std::vector<TvRow> &rows = Rows(v);
    for (int i = v.top; i < static_cast<int>(rows.size()); ++i) {
        const RECT rr = RowRect(h, v, i);
        // Tests the row's top, so a row partly cut off at the bottom is still drawn.
        if (rr.top >= c.bottom) break;
        const TvRow &r = rows[size_t(i)];
        const TvNode &n = v.nodes[size_t(r.node)];
        const int left = LabelLeft(h, v, r.level), mid = (rr.top + rr.bottom) / 2;
        if ((style & TVS_HASLINES) && (r.level > 0 || RootColumn(h))) {
            const int x = left - v.indent / 2;
            // Nothing stands above the very first row, so its line begins at the middle.
            const bool first = r.level == 0 && i == 0;
            DottedV(dc, x, first ? mid : rr.top, r.hasNext ? rr.bottom : mid + 1, line);
            DottedH(dc, x, left, mid, line);
            // the columns of ancestors that have later siblings run through
            for (size_t k = 0; k < r.lines.size(); ++k) {
                if (r.lines[k] != '1') continue;
                // The column of the ancestor at level k. Without a root column, level 0 gives 0 -
                // 9 = -9 at an indent of 19, which falls outside the window.
                const int ax = LabelLeft(h, v, static_cast<int>(k)) - v.indent / 2;
                DottedV(dc, ax, rr.top, rr.bottom, line);
            }
        }
        if (HasButton(h, v, r)) {
            const RECT b = ButtonRect(h, v, i);
            // The box is filled after the lines are drawn, so they don't show through it.
            FillRect(dc, &b, GetSysColorBrush(COLOR_WINDOW));
            FrameRect(dc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
            const int bx = (b.left + b.right) / 2, by = (b.top + b.bottom) / 2;
            RECT minus{b.left + 2, by, b.right - 2, by + 1};
            FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
            // The horizontal bar alone reads as a minus; a collapsed item gets the vertical bar as
            // well, which makes it a plus.
            if (!(n.state & TVIS_EXPANDED)) {
                RECT plus{bx, b.top + 2, bx + 1, b.bottom - 2};
                FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        RECT label = LabelRect(h, v, i);
        const bool hi = showSel && r.node == v.sel;
        // An unfocused selection shows in the button colour, and only with TVS_SHOWSELALWAYS; its
        // text then keeps the normal colour.
        if (hi) FillRect(dc, &label, GetSysColorBrush(v.focus && enabled ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT)
                         : hi && v.focus ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                         : GetSysColor(COLOR_WINDOWTEXT));
        RECT t = label;
        t.left += 3;
        DrawTextA(dc, n.text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (hi && v.focus) DrawFocusRect(dc, &label);
    }
    if (old) SelectObject(dc, old);
}

void MoveTo(HWND h, TreeView &v, int row) {
    const int n = static_cast<int>(Rows(v).size());
    if (!n) return;
    // Clamping makes moves past either end stop at the first or last row, so the key handlers
    // needn't check bounds.
    Select(h, v, Rows(v)[size_t(std::clamp(row, 0, n - 1))].node, TVC_BYKEYBOARD);
}

void Key(HWND h, TreeView &v, WPARAM key) {
    NMTVKEYDOWN k{};
    k.wVKey = static_cast<WORD>(key);
    Notify(h, TVN_KEYDOWN, &k.hdr);
    // The parent may have destroyed the window in its handler. The tree itself is still there,
    // because TreeViewProc holds a shared pointer to it.
    if (!IsWindow(h)) return;
    // -1 when nothing is selected or the selection has no row; the movement keys other than End
    // then go to the first row.
    const int cur = Valid(v, v.sel) ? RowOf(v, v.sel) : -1;
    switch (key) {
    case VK_UP: MoveTo(h, v, cur < 0 ? 0 : cur - 1); break;
    case VK_DOWN: MoveTo(h, v, cur < 0 ? 0 : cur + 1); break;
    case VK_HOME: MoveTo(h, v, 0); break;
    case VK_END: MoveTo(h, v, static_cast<int>(Rows(v).size()) - 1); break;
    // Moves one row less than a page, so with 10 rows a page it goes 9 rows and one row of context
    // remains.
    case VK_PRIOR: MoveTo(h, v, cur < 0 ? 0 : cur - (PerPage(h) - 1)); break;
    case VK_NEXT: MoveTo(h, v, cur < 0 ? 0 : cur + (PerPage(h) - 1)); break;
    // Left closes an open branch first; on a closed item or a leaf it goes to the parent, and on a
    // top-level one it does nothing.
    case VK_LEFT:
        if (cur < 0) MoveTo(h, v, 0);
        else if ((v.nodes[size_t(v.sel)].state & TVIS_EXPANDED) && !v.nodes[size_t(v.sel)].kids.empty())
            Expand(h, v, v.sel, TVE_COLLAPSE, true, TVC_BYKEYBOARD);
        else if (v.nodes[size_t(v.sel)].parent > 0) Select(h, v, v.nodes[size_t(v.sel)].parent, TVC_BYKEYBOARD);
        break;
    case VK_RIGHT:
        if (cur < 0) MoveTo(h, v, 0);
        else if (!v.nodes[size_t(v.sel)].kids.empty()) {
            if (!(v.nodes[size_t(v.sel)].state & TVIS_EXPANDED)) Expand(h, v, v.sel, TVE_EXPAND, true, TVC_BYKEYBOARD);
            else Select(h, v, v.nodes[size_t(v.sel)].kids.front(), TVC_BYKEYBOARD);
        }
        break;
    case VK_RETURN: {
        NMHDR hdr{};
        Notify(h, NM_RETURN, &hdr);
        break;
    }
    default: break;
    }
}

LRESULT TreeViewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Handled ahead of the Make below, which would otherwise set up state for a window that is
    // going away.
    if (m == WM_NCDESTROY) {
        if (std::shared_ptr<TreeView> sp = Trees().Get(h)) {
            // the parent hears of every item going, as on DeleteItem(TVI_ROOT)
            sp->sel = 0;
            std::vector<int> roots = sp->nodes[0].kids;
            for (int k : roots)
                if (Valid(*sp, k)) DropTree(h, *sp, k);
        }
        Trees().Drop(h);
        return DefWindowProcA(h, m, w, l);
    }
    // The shared pointer keeps the tree alive until this message is done, even if a notification
    // sent from here destroys the window and drops its map entry.
    std::shared_ptr<TreeView> sp = Trees().Make(h);
    TreeView &v = *sp;
    v.self = h;
    switch (m) {
    // Paint fills the whole client area itself, so erasing first would add nothing but flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        SetControlFont(h, reinterpret_cast<HFONT>(w));
        Changed(h, v);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(ControlFont(h));
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // The page size depends on the height, so the rebuild clamps the first row and updates the bar
    // again.
    case WM_SIZE: Changed(h, v); return DefWindowProcA(h, m, w, l);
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
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        // Coordinates are signed 16-bit values: a low word of 0xFFFB is x = -5, not 65531.
        const POINT p{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))};
        if (GetFocus() != h) SetFocus(h);
        if (!IsWindow(h)) return 0;
        UINT flags;
        const int node = HitTest(h, v, p, &flags);
        NMHDR hdr{};
        if (m == WM_RBUTTONDOWN) {
            Notify(h, NM_RCLICK, &hdr);
            // A right click is reported but leaves the selection as it was.
            return 0;
        }
        // A click on the box toggles the branch and ends there: no selection change and no
        // NM_CLICK.
        if (node && (flags & TVHT_ONITEMBUTTON)) {
            Expand(h, v, node, TVE_TOGGLE, true, TVC_BYMOUSE);
            return 0;
        }
        if (node && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON))) Select(h, v, node, TVC_BYMOUSE);
        if (!IsWindow(h)) return 0;
        // A double-click on a label toggles the branch unless the parent answers NM_DBLCLK with
        // nonzero. Expand checks the item again, as the parent may have deleted it.
        if (m == WM_LBUTTONDOWN) {
            Notify(h, NM_CLICK, &hdr);
        } else if (!Notify(h, NM_DBLCLK, &hdr) && node && IsWindow(h) && (flags & TVHT_ONITEMLABEL)) {
            Expand(h, v, node, TVE_TOGGLE, true, TVC_BYMOUSE);
        }
        return 0;
    }
    case WM_KEYDOWN: Key(h, v, w); return 0;
    case WM_VSCROLL: {
        const int per = PerPage(h);
        switch (LOWORD(w)) {
        case SB_LINEUP: ScrollTo(h, v, v.top - 1); break;
        case SB_LINEDOWN: ScrollTo(h, v, v.top + 1); break;
        case SB_PAGEUP: ScrollTo(h, v, v.top - per); break;
        case SB_PAGEDOWN: ScrollTo(h, v, v.top + per); break;
        case SB_TOP: ScrollTo(h, v, 0); break;
        // The row count is past the end on purpose; ScrollTo clamps it to the last page.
        case SB_BOTTOM: ScrollTo(h, v, static_cast<int>(Rows(v).size())); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: ScrollTo(h, v, static_cast<int16_t>(HIWORD(w))); break;
        default: break;
        }
        return 0;
    }

    case TVM_INSERTITEMA: return reinterpret_cast<LRESULT>(Handle(Insert(h, v, reinterpret_cast<const TVINSERTSTRUCTA *>(l))));
    case TVM_DELETEITEM: return Delete(h, v, reinterpret_cast<HTREEITEM>(l));
    // Passing false for user suppresses the expanding notifications; a selection moved by a
    // collapse is still announced.
    case TVM_EXPAND: return Expand(h, v, Index(v, reinterpret_cast<HTREEITEM>(l)), static_cast<UINT>(w), false, TVC_UNKNOWN);
    case TVM_GETCOUNT: return v.count;
    case TVM_GETIMAGELIST: return w == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(v.images) : 0;
    case TVM_SETIMAGELIST: {
        if (w != TVSIL_NORMAL) return 0;
        HIMAGELIST old = v.images;
        v.images = reinterpret_cast<HIMAGELIST>(l);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETINDENT: return v.indent;
    case TVM_SETINDENT:
        // At least 10, which leaves room for the 9 pixel box in its column.
        v.indent = std::max(static_cast<int>(w), 10);
        Changed(h, v);
        return 0;
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(Handle(Next(h, v, static_cast<UINT>(w), reinterpret_cast<HTREEITEM>(l))));
    case TVM_SELECTITEM: {
        // A null handle or TVI_ROOT gives 0, which with TVGN_CARET clears the selection.
        const int i = Index(v, reinterpret_cast<HTREEITEM>(l));
        if (i < 0) return FALSE;
        if (w == TVGN_CARET) return Select(h, v, i, TVC_UNKNOWN);
        if (w == TVGN_FIRSTVISIBLE && i > 0) {
            EnsureVisible(h, v, i);
            // EnsureVisible may leave the item at the foot of the page; this moves it to the top,
            // as far as the end of the tree allows.
            ScrollTo(h, v, RowOf(v, i));
            return TRUE;
        }
        return w == TVGN_DROPHILITE;
    }
    case TVM_GETITEMA: {
        auto *it = reinterpret_cast<TVITEMA *>(l);
        const int i = it ? Index(v, it->hItem) : -1;
        if (i <= 0) return FALSE;
        const TvNode &n = v.nodes[size_t(i)];
        if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0) {
            // cchTextMax includes the terminator: a buffer of 4 receives "App" and a zero from
            // "Apple".
            const size_t k = std::min(n.text.size(), static_cast<size_t>(it->cchTextMax) - 1);
            memcpy(it->pszText, n.text.data(), k);
            it->pszText[k] = 0;
        }
        if (it->mask & TVIF_PARAM) it->lParam = n.param;
        if (it->mask & TVIF_STATE) it->state = n.state & it->stateMask;
        if (it->mask & TVIF_CHILDREN) it->cChildren = n.kids.empty() ? 0 : 1;
        if (it->mask & TVIF_IMAGE) it->iImage = n.image;
        if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n.selectedImage;
        return TRUE;
    }
    case TVM_SETITEMA: {
        auto *it = reinterpret_cast<const TVITEMA *>(l);
        const int i = it ? Index(v, it->hItem) : -1;
        if (i <= 0) return FALSE;
        TvNode &n = v.nodes[size_t(i)];
        if (it->mask & TVIF_TEXT) n.text = it->pszText && it->pszText != reinterpret_cast<LPSTR>(-1) ? it->pszText : "";
        if (it->mask & TVIF_PARAM) n.param = it->lParam;
        if (it->mask & TVIF_IMAGE) n.image = it->iImage;
        if (it->mask & TVIF_SELECTEDIMAGE) n.selectedImage = it->iSelectedImage;
        if (it->mask & TVIF_STATE) {
            const UINT mask = it->stateMask & (TVIS_EXPANDED | TVIS_BOLD | TVIS_CUT);
            n.state = (n.state & ~mask) | (it->state & mask);
            // The selected bit goes through Select, so it can be set here but not cleared. Select
            // may run parent code that moves the nodes, so n must not be used after it.
            if ((it->stateMask & TVIS_SELECTED) && (it->state & TVIS_SELECTED)) Select(h, v, i, TVC_UNKNOWN);
        }
        Changed(h, v);
        return TRUE;
    }
    case TVM_GETITEMRECT: {
        auto *r = reinterpret_cast<RECT *>(l);
        if (!r) return FALSE;
        HTREEITEM hi;
        // On entry the rectangle's first bytes hold the item handle. It is copied out before the
        // rectangle is overwritten, and with memcpy because the memory isn't typed or necessarily
        // aligned as a handle.
        memcpy(&hi, r, sizeof hi);
        const int i = Index(v, hi);
        const int row = i > 0 ? RowOf(v, i) : -1;
        // Fails for an item inside a collapsed branch; one merely scrolled away gets a rectangle
        // outside the client area.
        if (row < 0) return FALSE;
        *r = w ? LabelRect(h, v, row) : RowRect(h, v, row);
        return TRUE;
    }
    case TVM_GETVISIBLECOUNT: {
        RECT c;
        GetClientRect(h, &c);
        // Unlike PerPage this can be 0, when not even one row fits.
        return c.bottom / RowHeight(h);
    }
    case TVM_HITTEST: {
        auto *ht = reinterpret_cast<TVHITTESTINFO *>(l);
        if (!ht) return 0;
        const int node = HitTest(h, v, ht->pt, &ht->flags);
        ht->hItem = Handle(node);
        return reinterpret_cast<LRESULT>(ht->hItem);
    }
    case TVM_ENSUREVISIBLE: {
        const int i = Index(v, reinterpret_cast<HTREEITEM>(l));
        if (i <= 0) return FALSE;
        EnsureVisible(h, v, i);
        return TRUE;
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

void RegisterTreeViewClass() {
    WNDCLASSA wc{};
    // CS_DBLCLKS is needed for Windows-style double-click messages to reach TreeViewProc at all.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.hInstance = PlatformModule();
    wc.lpfnWndProc = TreeViewProc;
    wc.lpszClassName = WC_TREEVIEWA;
    RegisterClassA(&wc);
}

} // namespace yx::plat

using namespace yx::plat;

// Finds an item by the texts along its path, opens the items above it with simulated clicks and
// clicks it. Returns its handle, or null when a text isn't found, the control is missing or
// disabled, or a step fails.
YXPLAT_API YxTestTreeItem YxTestTreeChoose(HWND hTree, const LPCSTR *ppPath, int nDepth, BOOL bDouble) {
    // Holding the pointer keeps the tree readable even if a click destroys the window.
    std::shared_ptr<TreeView> v = hTree ? Trees().Get(hTree) : nullptr;
    if (!v || !ppPath || nDepth <= 0 || !Enabled(hTree)) return nullptr;
    // the item first, then the clicks: a click may change the tree
    std::vector<int> path;
    int at = 0;
    for (int d = 0; d < nDepth; ++d) {
        int found = 0;
        // Texts must match exactly, case included. Among siblings with the same text the first one
        // wins, and a null entry matches nothing.
        for (int k : v->nodes[size_t(at)].kids)
            if (ppPath[d] && v->nodes[size_t(k)].text == ppPath[d]) {
                found = k;
                break;
            }
        if (!found) return nullptr;
        path.push_back(found);
        at = found;
    }
    auto click = [&](int node, bool onButton, bool dbl) -> bool {
        if (!Valid(*v, node)) return false;
        // The row is brought onto the page first, since a click must land inside the client area.
        const int r0 = RowOf(*v, node), per = PerPage(hTree);
        if (r0 < 0) return false;
        if (r0 < v->top) ScrollTo(hTree, *v, r0);
        else if (r0 >= v->top + per) ScrollTo(hTree, *v, r0 - per + 1);
        const int row = RowOf(*v, node);
        const RECT r = onButton ? ButtonRect(hTree, *v, row) : LabelRect(hTree, *v, row);
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        // A double-click is sent as the full sequence of down, up, double-click, up, with a check
        // before each further message that the window still exists.
        YxTestMouse(hTree, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        if (IsWindow(hTree)) YxTestMouse(hTree, WM_LBUTTONUP, x, y, 0);
        if (dbl && IsWindow(hTree)) {
            YxTestMouse(hTree, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
            if (IsWindow(hTree)) YxTestMouse(hTree, WM_LBUTTONUP, x, y, 0);
        }
        return IsWindow(hTree) != FALSE;
    };
    // Every item but the last is opened if needed; without that the next one on the path would
    // have no row to click.
    for (size_t d = 0; d + 1 < path.size(); ++d) {
        if (!Valid(*v, path[d])) return nullptr;
        if (v->nodes[size_t(path[d])].state & TVIS_EXPANDED) continue;
        const int row = RowOf(*v, path[d]);
        if (row < 0) return nullptr;
        // without a box to click a person double-clicks the label
        const bool box = HasButton(hTree, *v, v->rows[size_t(row)]);
        if (!click(path[d], box, !box)) return nullptr;
        // The parent may refuse the expansion or delete the item, so the result is checked rather
        // than assumed.
        if (!Valid(*v, path[d]) || !(v->nodes[size_t(path[d])].state & TVIS_EXPANDED)) return nullptr;
    }
    if (!click(path.back(), false, bDouble != FALSE)) return nullptr;
    return Handle(path.back());
}
