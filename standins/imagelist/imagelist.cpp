// The image list window "YORLIMGLIST32": copies of the items in a grid of
// cells laid out by item size and spacing, scrolled by whole rows (columns
// when horizontal), selected by mouse and keyboard, painted through the
// display library, and kept in an SQLite file on request.
#include <yx/yxdisplay.h>
#include <yx/yxfile.h>
#include <yx/yximagelist.h>
#include <yx/yxplugin.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Owns its picture, which the destructor frees, so copying is ruled out: two copies would free the
// same bitmap. The list holds items by pointer, so sorting and inserting move pointers and leave
// each bitmap structure at its address.
struct Item {
    struct_YORL_Bitmap bitmap{};
    std::string text;
    // Keeps a null text apart from an empty one; text is the empty string in both cases. Reading
    // an item back and saving it to the database both rely on the difference.
    bool hasText = false;
    int32_t data = 0;
    bool selected = false;
    Item() = default;
    Item(const Item &) = delete;
    Item &operator=(const Item &) = delete;
    ~Item() {
        if (bitmap.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&bitmap);
    }
};

// The state of one window, made at WM_NCCREATE and deleted at WM_NCDESTROY. focus and anchor are
// item indexes, -1 for none, so whatever inserts, removes or reorders items must adjust or reset
// them. first counts rows or columns, not items, and is clamped again by UpdateBars.
struct List {
    HWND hwnd = nullptr;
    std::vector<std::unique_ptr<Item>> items;
    YILSELOPTION sel{sizeof(YILSELOPTION), YIL_SELECT_NONE, YIL_SELSTYLE_COLOR, RGB(0, 0, 255)};
    YILITEMOPTION opt{36, 5, 5, 115, 115, RGB(192, 192, 192), 1, RGB(0, 0, 0), nullptr};
    COLORREF back = RGB(255, 255, 255), border = RGB(0, 0, 0);
    int scroll = YIL_SCROLL_VERTICAL;
    int first = 0;          // the first row (column) shown
    // focus is the item the keyboard moves from; anchor is the fixed end of a shift selection.
    int focus = -1, anchor = -1;
    bool keyboard = true;
    uint32_t paintFlags = 0;
    struct_YORL_Bitmap selBitmap{};
    COLORREF selTransparent = 0;
    ~List() {
        if (selBitmap.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&selBitmap);
    }
};

// The list pointer sits in the window's first extra slot. It is null before WM_NCCREATE and after
// WM_NCDESTROY, so callers must check it.
List *Of(HWND h) { return reinterpret_cast<List *>(GetWindowLongPtrA(h, 0)); }

// ---- layout ---------------------------------------------------------------------------------
struct Grid {
    int columns, rows, visible; // visible: rows (columns when horizontal) that fit
};

SIZE Client(const List &l) {
    RECT rc{};
    GetClientRect(l.hwnd, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// Works out the grid afresh from the client size on every call; nothing is cached. A cell's pitch
// is its size plus one spacing, and the leading spacing is taken off the room first: a client 500
// wide with items of 115 and a spacing of 5 gives (500 - 5) / 120 = 4 columns, and 10 items then
// need (10 + 3) / 4 = 3 rows.
Grid Layout(const List &l) {
    const SIZE c = Client(l);
    // sizes and spacings up to INT_MAX each: summed wide
    const long long cw = std::max(1LL, static_cast<long long>(l.opt.nItemWidth) + l.opt.nHorizontalSpacing);
    const long long ch = std::max(1LL, static_cast<long long>(l.opt.nItemHeight) + l.opt.nVerticalSpacing);
    const long long n = static_cast<long long>(l.items.size());
    // At least 1, even in a window smaller than one cell, because the results are used as divisors
    // here and in Cell, LineOf and the page messages. The upper limit keeps the cast to int in
    // range.
    auto fit = [](long long room, long long cell) { return int(std::clamp(room / cell, 1LL, 1LL << 30)); };
    Grid g{};
    if (l.scroll == YIL_SCROLL_VERTICAL) {
        g.columns = fit(static_cast<long long>(c.cx) - l.opt.nHorizontalSpacing, cw);
        // Rounds up, so a part-filled last row counts; an empty list gives 0 rows while columns
        // stays at least 1.
        g.rows = int((n + g.columns - 1) / g.columns);
        g.visible = fit(static_cast<long long>(c.cy) - l.opt.nVerticalSpacing, ch);
    } else {
        g.rows = fit(static_cast<long long>(c.cy) - l.opt.nVerticalSpacing, ch);
        g.columns = int((n + g.rows - 1) / g.rows);
        g.visible = fit(static_cast<long long>(c.cx) - l.opt.nHorizontalSpacing, cw);
    }
    return g;
}

// Rows (columns) beyond the first screenful that scrolling can reach.
int Lines(const List &l, const Grid &g) { return l.scroll == YIL_SCROLL_VERTICAL ? g.rows : g.columns; }
// The largest first that still fills the window: 10 lines with 4 visible give 6. It is 0 when
// everything fits.
int MaxFirst(const List &l, const Grid &g) { return std::max(0, Lines(l, g) - g.visible); }

// Items run across the rows when vertical and down the columns when horizontal.
RECT Cell(const List &l, const Grid &g, int index) {
    int row, col;
    if (l.scroll == YIL_SCROLL_VERTICAL) {
        // Counted from the first line shown, so items scrolled off the top or left get negative
        // positions.
        row = index / g.columns - l.first;
        col = index % g.columns;
    } else {
        col = index / g.rows - l.first;
        row = index % g.rows;
    }
    // wide, then held within 2^29 of the origin: a cell past that is far off
    // any window, and the insets and borders drawn from it stay in range
    const long long x = l.opt.nHorizontalSpacing + col * (static_cast<long long>(l.opt.nItemWidth) + l.opt.nHorizontalSpacing);
    const long long y = l.opt.nVerticalSpacing + row * (static_cast<long long>(l.opt.nItemHeight) + l.opt.nVerticalSpacing);
    auto hold = [](long long v) { return LONG(std::clamp(v, -(1LL << 29), 1LL << 29)); };
    return RECT{hold(x), hold(y), hold(x + l.opt.nItemWidth), hold(y + l.opt.nItemHeight)};
}

int LineOf(const List &l, const Grid &g, int index) {
    return l.scroll == YIL_SCROLL_VERTICAL ? index / g.columns : index / g.rows;
}

// Must run after any change of item count, cell size, orientation or window size, since it also
// pulls first back into range. With 10 lines and 4 visible it sets nMax 9 and nPage 4; a scroll
// bar stops at nMax - nPage + 1 = 6, the same limit MaxFirst gives.
void UpdateBars(List &l) {
    const Grid g = Layout(l);
    l.first = std::clamp(l.first, 0, MaxFirst(l, g));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, Lines(l, g) - 1);
    si.nPage = UINT(g.visible);
    si.nPos = l.first;
    const DWORD style = DWORD(GetWindowLongPtrA(l.hwnd, GWL_STYLE));
    const int bar = l.scroll == YIL_SCROLL_VERTICAL ? SB_VERT : SB_HORZ;
    // Only a bar the window's style already has is set; a list without one still scrolls by
    // keyboard and messages.
    if (style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) SetScrollInfo(l.hwnd, bar, &si, TRUE);
}

// For changes that can alter the layout. The bars go first so that first is clamped before
// anything is painted from it; changes of looks alone just invalidate.
void Changed(List &l) {
    UpdateBars(l);
    InvalidateRect(l.hwnd, nullptr, TRUE);
}

// Takes any position and clamps it, so callers may pass values past either end. Returns the
// position reached, and repaints only if it moved.
int ScrollTo(List &l, int first) {
    const Grid g = Layout(l);
    const int f = std::clamp(first, 0, MaxFirst(l, g));
    if (f != l.first) {
        l.first = f;
        Changed(l);
    }
    return l.first;
}

// Returns the index of the item under a client point, or -1. The right and bottom edges are
// exclusive, and a point in the spacing between cells hits nothing.
int HitTest(const List &l, POINT p) {
    const Grid g = Layout(l);
    for (int i = 0; i < int(l.items.size()); ++i) {
        const int line = LineOf(l, g, i) - l.first;
        // A line equal to visible is let through because it can be partly in view: with a client
        // height of 400, a spacing of 5 and a pitch of 120, 3 rows fit whole and the fourth starts
        // at 365. Paint applies the same test, so what is drawn can be clicked.
        if (line < 0 || line > g.visible) continue;
        const RECT r = Cell(l, g, i);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
    }
    return -1;
}

void EnsureVisible(List &l, int index) {
    const Grid g = Layout(l);
    const int line = LineOf(l, g, index);
    if (line < l.first) ScrollTo(l, line);
    else if (line >= static_cast<long long>(l.first) + g.visible) ScrollTo(l, line - g.visible + 1);
}

// ---- selection --------------------------------------------------------------------------------
// Tells the list's own window (and whoever superclasses it) of each change.
void SetSelected(List &l, int index, bool on) {
    Item &it = *l.items[size_t(index)];
    if (it.selected == on) return;
    it.selected = on;
    YILITEMSEL s{sizeof s, 0, index, on ? 1 : 0};
    InvalidateRect(l.hwnd, nullptr, TRUE);
    SendMessageA(l.hwnd, on ? YIL_ITEMSELECTED : YIL_ITEMUNSELECTED, WPARAM(index), reinterpret_cast<LPARAM>(&s));
}

// The others are cleared before index is selected, so their messages come first. An index of -1
// clears the whole selection, and an item already selected stays so without a message.
void SelectOnly(List &l, int index) {
    for (int i = 0; i < int(l.items.size()); ++i)
        if (i != index) SetSelected(l, i, false);
    if (index >= 0) SetSelected(l, index, true);
}

// Replaces the selection rather than adding to it: items outside the range are cleared. The ends
// may come in either order, so an anchor of 5 and a click on 2 select 2 to 5.
void SelectRange(List &l, int a, int b) {
    const int lo = std::min(a, b), hi = std::max(a, b);
    for (int i = 0; i < int(l.items.size()); ++i) SetSelected(l, i, i >= lo && i <= hi);
}

// A click or a move of the focus to index with the keys held.
void Pick(List &l, int index, bool shift, bool control, bool byKey) {
    // A click that hit no item arrives as -1 and leaves both focus and selection as they are.
    if (index < 0 || index >= int(l.items.size())) return;
    // The focus moves even when selection is not allowed; the switch below decides only what
    // becomes selected.
    l.focus = index;
    EnsureVisible(l, index);
    InvalidateRect(l.hwnd, nullptr, TRUE);
    switch (l.sel.nAllowSelection) {
    case YIL_SELECT_SINGLE: SelectOnly(l, index); break;
    case YIL_SELECT_MULTI:
        // The anchor is left where it is, so further shift clicks pivot on the same item. Without
        // an anchor, shift counts for nothing and the branches below set one.
        if (shift && l.anchor >= 0) {
            SelectRange(l, l.anchor, index);
        } else if (control) {
            if (!byKey) SetSelected(l, index, !l.items[size_t(index)]->selected);
            l.anchor = index;
        } else {
            SelectOnly(l, index);
            l.anchor = index;
        }
        break;
    default: break;
    }
}

// Turns a key into a target index, then either moves the focus or picks the item. Steps follow the
// running order of the items: in a vertical list left and right step by 1, up and down by a row's
// worth; a horizontal list swaps the two.
void Key(List &l, UINT vk) {
    if (!l.keyboard || l.items.empty()) return;
    const Grid g = Layout(l);
    const int n = int(l.items.size());
    const bool vertical = l.scroll == YIL_SCROLL_VERTICAL;
    const int across = vertical ? 1 : g.rows, down = vertical ? g.columns : 1;
    // One screenful of items: 4 columns with 3 visible rows make 12. It is wide because both
    // factors can be large.
    const long long page = static_cast<long long>(vertical ? g.columns : g.rows) * g.visible;
    // With no focus yet, moves count from item 0, so a first Down in a 4-column list goes to item
    // 4.
    const long long at = l.focus < 0 ? 0 : l.focus;
    long long to = at;
    switch (vk) {
    case VK_LEFT: to = at - across; break;
    case VK_RIGHT: to = at + across; break;
    case VK_UP: to = at - down; break;
    case VK_DOWN: to = at + down; break;
    case VK_PRIOR: to = at - page; break;
    case VK_NEXT: to = at + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
        // Toggles the focused item whatever the others are, and makes it the anchor for the next
        // shift selection.
        if (l.sel.nAllowSelection == YIL_SELECT_MULTI && l.focus >= 0) {
            SetSelected(l, l.focus, !l.items[size_t(l.focus)]->selected);
            l.anchor = l.focus;
        } else if (l.focus >= 0) {
            Pick(l, l.focus, false, false, true);
        }
        return;
    default: return;
    }
    // A move past the end lands on the last item even if that is in another column: with 10 items
    // in 4 columns, Down from 7 aims at 11 and stops at 9.
    to = std::clamp<long long>(to, 0, n - 1);
    const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    // Selection and anchor stay as they are, so the space bar can then toggle the item reached.
    // Control is tested before shift, so it wins when both are held.
    if (control && l.sel.nAllowSelection == YIL_SELECT_MULTI) {
        // the focus moves alone
        l.focus = int(to);
        EnsureVisible(l, int(to));
        InvalidateRect(l.hwnd, nullptr, TRUE);
        return;
    }
    Pick(l, int(to), shift, false, true);
}

// ---- items --------------------------------------------------------------------------------------
int Fill(Item &it, const YILITEM &rec, uint32_t mask) {
    if (mask & YILIF_BITMAP) {
        if (it.bitmap.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&it.bitmap);
        // Clears the allocated flag too, so a record with a null or empty picture leaves the item
        // without one, and the destructor has nothing to free.
        std::memset(&it.bitmap, 0, sizeof it.bitmap);
        if (rec.pBitmap && (rec.pBitmap->uFlags & BITMAP_ALLOCATED)) {
            const int s = Y_CopyBitmap(&it.bitmap, rec.pBitmap);
            if (s != 1) return s;
        }
    }
    if (mask & YILIF_TEXT) {
        it.hasText = rec.pszText != nullptr;
        it.text = rec.pszText ? rec.pszText : "";
    }
    if (mask & YILIF_DATA) it.data = rec.lData;
    if (mask & YILIF_SELECTED) it.selected = rec.bSelected != 0;
    return 1;
}

constexpr uint32_t kAll = YILIF_BITMAP | YILIF_TEXT | YILIF_DATA | YILIF_SELECTED;

// Hands out pointers to the item's own picture and text, not copies. They last only until the item
// is changed or removed, and the caller must not free them.
void Answer(Item &it, YILITEM &rec, uint32_t mask) {
    if (mask & YILIF_BITMAP) rec.pBitmap = &it.bitmap;
    if (mask & YILIF_TEXT) rec.pszText = it.hasText ? &it.text[0] : nullptr;
    if (mask & YILIF_DATA) rec.lData = it.data;
    if (mask & YILIF_SELECTED) rec.bSelected = it.selected ? 1 : 0;
}

// The item is filled completely before it joins the list, so a failed copy changes nothing. A
// position equal to the item count appends.
int Insert(List &l, size_t at, const YILITEM *rec) {
    if (!rec || at > l.items.size()) return YX_ERR_PARAMETER;
    auto it = std::make_unique<Item>();
    const int s = Fill(*it, *rec, kAll);
    if (s != 1) return s;
    l.items.insert(l.items.begin() + long(at), std::move(it));
    // Keeps focus and anchor on the same items: inserting at 2 moves a focus of 2 to 3. A value of
    // -1 is below every position and stays.
    if (l.focus >= int(at)) ++l.focus;
    if (l.anchor >= int(at)) ++l.anchor;
    Changed(l);
    return 1;
}

// The position is unsigned, so a negative one turns into a huge value and is refused. No unselect
// message is sent for a selected item that goes.
int Remove(List &l, size_t at) {
    if (at >= l.items.size()) return YX_ERR_PARAMETER;
    l.items.erase(l.items.begin() + long(at));
    for (int *p : {&l.focus, &l.anchor}) {
        // Index bookkeeping after the erase: removing item 3 turns 3 into -1 and 5 into 4, and
        // leaves 2 alone.
        if (*p == int(at)) *p = -1;
        else if (*p > int(at)) --*p;
    }
    Changed(l);
    return 1;
}

// Orders by bytes with case folded, and a text that begins another comes first: "ab" before "ABC".
// Items without a text compare as empty, so they lead an ascending sort.
int CompareText(const Item &a, const Item &b) {
    const size_t n = std::min(a.text.size(), b.text.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast matters: tolower is undefined for negative values other than EOF, which plain
        // char can yield for bytes above 127.
        const int x = std::tolower(static_cast<unsigned char>(a.text[i]));
        const int y = std::tolower(static_cast<unsigned char>(b.text[i]));
        if (x != y) return x - y;
    }
    return int(a.text.size()) - int(b.text.size());
}

// ---- the database -------------------------------------------------------------------------------
// One row per item in order: its text (null when none), data, selected
// flag and picture as a BMP file (null when none).
int SaveDatabase(const List &l, bool selectedOnly, const char *file) {
    if (!file || !*file) return YX_ERR_PARAMETER;
    // the whole file is made beside the target and renamed over it
    std::string tmp = std::string(file) + ".XXXXXX";
    // The temporary name is in the target's own directory, so the rename stays within one file
    // system. SQLite takes the empty file for a new database, which is why it can be opened
    // without the create flag.
    const int fd = mkstemp(&tmp[0]);
    if (fd < 0) return YX_ERR_WRITE;
    close(fd);
    sqlite3 *db = nullptr;
    int status = 1;
    // Keeps the first error; later failures while closing down do not replace it.
    auto fail = [&](int s) {
        if (status == 1) status = s;
    };
    if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail(YX_ERR_WRITE);
    if (status == 1 &&
        sqlite3_exec(db,
                     "BEGIN; CREATE TABLE items (position INTEGER PRIMARY KEY, text TEXT, data INTEGER NOT NULL, "
                     "selected INTEGER NOT NULL, picture BLOB);",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(YX_ERR_WRITE);
    sqlite3_stmt *put = nullptr;
    if (status == 1 &&
        sqlite3_prepare_v2(db, "INSERT INTO items VALUES (?, ?, ?, ?, ?)", -1, &put, nullptr) != SQLITE_OK)
        fail(YX_ERR_WRITE);
    // Counts rows written, not list indexes: saving only selected items 1 and 4 gives positions 0
    // and 1.
    int position = 0;
    for (size_t i = 0; status == 1 && i < l.items.size(); ++i) {
        const Item &it = *l.items[i];
        if (selectedOnly && !it.selected) continue;
        HGLOBAL mem = nullptr;
        uint32_t size = 0;
        if (it.bitmap.uFlags & BITMAP_ALLOCATED) {
            const int s = Y_SaveBitmapMemory(&mem, const_cast<struct_YORL_Bitmap *>(&it.bitmap), FILE_BMP,
                                             it.bitmap.nBitsPerPixel, 0, &size, nullptr);
            if (s != 1) {
                fail(s);
                break;
            }
        }
        // All five parameters are bound on each pass, because sqlite3_reset keeps the old bindings
        // and a value left out would carry over from the previous item.
        sqlite3_bind_int(put, 1, position++);
        if (it.hasText) sqlite3_bind_text(put, 2, it.text.c_str(), int(it.text.size()), SQLITE_TRANSIENT);
        else sqlite3_bind_null(put, 2);
        sqlite3_bind_int(put, 3, it.data);
        sqlite3_bind_int(put, 4, it.selected ? 1 : 0);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the row does not depend on how long
        // this memory stays locked.
        if (mem) sqlite3_bind_blob(put, 5, GlobalLock(mem), int(size), SQLITE_TRANSIENT);
        else sqlite3_bind_null(put, 5);
        if (sqlite3_step(put) != SQLITE_DONE) fail(YX_ERR_WRITE);
        sqlite3_reset(put);
        if (mem) {
            GlobalUnlock(mem);
            GlobalFree(mem);
        }
    }
    // Must come before sqlite3_close, which refuses to close while a statement is open. Finalizing
    // a null statement is harmless, so the failure paths pass through here as well.
    sqlite3_finalize(put);
    if (status == 1 && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) fail(YX_ERR_WRITE);
    if (db && sqlite3_close(db) != SQLITE_OK) fail(YX_ERR_WRITE);
    // Done only after commit and close have succeeded, so the file is complete when it takes the
    // target's name.
    if (status == 1 && std::rename(tmp.c_str(), file) != 0) fail(YX_ERR_WRITE);
    if (status != 1) unlink(tmp.c_str());
    return status;
}

// The items of the file replace the list's; a file that is not such a
// database changes nothing.
int LoadDatabase(List &l, const char *file) {
    if (!file || !*file) return YX_ERR_PARAMETER;
    if (access(file, R_OK) != 0) return YX_ERR_OPEN;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still return a handle, which has to be closed.
        sqlite3_close(db);
        return YX_ERR_OPEN;
    }
    sqlite3_stmt *get = nullptr;
    int status = 1;
    // SQLite does not read the file's content on opening, so a file that is no database, or lacks
    // the table or a column, is first noticed here and reported as a format error.
    if (sqlite3_prepare_v2(db, "SELECT text, data, selected, picture FROM items ORDER BY position", -1, &get,
                           nullptr) != SQLITE_OK)
        status = YX_ERR_FORMAT;
    std::vector<std::unique_ptr<Item>> loaded;
    while (status == 1) {
        const int r = sqlite3_step(get);
        if (r == SQLITE_DONE) break;
        if (r != SQLITE_ROW) {
            status = YX_ERR_READ;
            break;
        }
        auto it = std::make_unique<Item>();
        if (sqlite3_column_type(get, 0) != SQLITE_NULL) {
            it->hasText = true;
            it->text.assign(reinterpret_cast<const char *>(sqlite3_column_text(get, 0)),
                            size_t(sqlite3_column_bytes(get, 0)));
        }
        it->data = sqlite3_column_int(get, 1);
        it->selected = sqlite3_column_int(get, 2) != 0;
        if (sqlite3_column_type(get, 3) == SQLITE_BLOB) {
            const void *blob = sqlite3_column_blob(get, 3);
            const int n = sqlite3_column_bytes(get, 3);
            // a bounded copy for the reader, which takes a buffer of its own
            std::vector<uint8_t> bytes(static_cast<const uint8_t *>(blob), static_cast<const uint8_t *>(blob) + n);
            _LOADFILEOPTION opt{};
            Y_GetDefaultLoadFileOption(&opt);
            const int s = Y_LoadBitmapMemory(bytes.data(), &it->bitmap, 0, ORDER_BGR, uint32_t(bytes.size()), &opt,
                                             nullptr);
            if (s != 1) {
                status = s;
                break;
            }
        }
        loaded.push_back(std::move(it));
    }
    sqlite3_finalize(get);
    sqlite3_close(db);
    if (status != 1) return status;
    // The old items are destroyed here, which ends any picture or text pointers given out for
    // them. Focus, anchor and scroll position referred to those items and start again.
    l.items = std::move(loaded);
    l.focus = l.anchor = -1;
    l.first = 0;
    Changed(l);
    return 1;
}

// ---- painting --------------------------------------------------------------------------------------
void FillColor(HDC dc, const RECT &r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

// Draws one-pixel frames inward, so a thick frame stays inside the rectangle. r is passed by value
// and the caller's copy does not shrink.
void FramePixels(HDC dc, RECT r, COLORREF c, int width) {
    HBRUSH b = CreateSolidBrush(c);
    for (int i = 0; i < width; ++i) {
        FrameRect(dc, &r, b);
        InflateRect(&r, -1, -1);
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

// The picture as large as fits the area, its shape kept, centred.
void PaintPicture(HDC dc, struct_YORL_Bitmap *bmp, const RECT &area, uint32_t flags) {
    if (!(bmp->uFlags & BITMAP_ALLOCATED) || bmp->nWidth <= 0 || bmp->nHeight <= 0) return;
    const LONG aw = area.right - area.left, ah = area.bottom - area.top;
    if (aw <= 0 || ah <= 0) return;
    // Multiplied in 64 bits, since height times area width can exceed 32 bits.
    LONG w = aw, h = LONG(int64_t(bmp->nHeight) * aw / bmp->nWidth);
    if (h > ah) {
        h = ah;
        w = LONG(int64_t(bmp->nWidth) * ah / bmp->nHeight);
    }
    // A very thin picture can round to 0; it is kept at least one pixel in each direction.
    w = std::max<LONG>(1, w);
    h = std::max<LONG>(1, h);
    const RECT dst{area.left + (aw - w) / 2, area.top + (ah - h) / 2, area.left + (aw - w) / 2 + w,
                   area.top + (ah - h) / 2 + h};
    const RECT src{0, 0, bmp->nWidth, bmp->nHeight};
    constexpr uint32_t kPaintFlags = 0x671;
    // The display mode is set around this one paint and the value returned here is put back
    // afterwards, so the two calls must stay paired.
    const uint32_t old = Y_SetDisplayMode(kPaintFlags | flags, flags);
    Y_PaintDC(dc, bmp, &src, nullptr, &dst, nullptr, SRCCOPY);
    Y_SetDisplayMode(kPaintFlags | flags, old);
}

// Repaints the whole client area, background included. The font has to be selected before the text
// is measured, and the border comes last so that cells reaching the edge do not cover it.
void Paint(List &l, HDC dc) {
    RECT client{};
    GetClientRect(l.hwnd, &client);
    FillColor(dc, client, l.back);
    const Grid g = Layout(l);
    // without a font of its own the DC's default draws the texts
    HGDIOBJ oldFont = l.opt.hFont ? SelectObject(dc, reinterpret_cast<HGDIOBJ>(l.opt.hFont)) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, l.opt.crText);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Height kept free at the foot of each cell, whether or not the item has a text, so pictures
    // in a row line up.
    const int textHeight = l.opt.bDisplayText ? int(tm.tmHeight) + 2 : 0;
    for (int i = 0; i < int(l.items.size()); ++i) {
        const int line = LineOf(l, g, i) - l.first;
        if (line < 0 || line > g.visible) continue;
        Item &it = *l.items[size_t(i)];
        RECT cell = Cell(l, g, i);
        FillColor(dc, cell, l.opt.crBackground);
        // The selection mark is drawn before the picture, so a selection bitmap lies beneath the
        // item's own.
        if (it.selected) {
            switch (l.sel.nSelectionStyle) {
            case YIL_SELSTYLE_PRESSED: {
                RECT e = cell;
                DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
                break;
            }
            case YIL_SELSTYLE_BITMAP:
                if (l.selBitmap.uFlags & BITMAP_ALLOCATED) PaintPicture(dc, &l.selBitmap, cell, l.paintFlags);
                break;
            default: FramePixels(dc, cell, l.sel.crSelection, 3); break;
            }
        } else if (l.sel.nSelectionStyle == YIL_SELSTYLE_PRESSED) {
            RECT e = cell;
            DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
        }
        RECT pic = cell;
        // A margin of 4 keeps the picture clear of the 3-pixel selection frame. For a cell of 115
        // by 115 with a text height of 18, the picture gets 107 by 89.
        InflateRect(&pic, -4, -4);
        pic.bottom -= textHeight;
        PaintPicture(dc, &it.bitmap, pic, l.paintFlags);
        if (l.opt.bDisplayText && it.hasText) {
            RECT t{cell.left + 2, cell.bottom - textHeight - 2, cell.right - 2, cell.bottom - 2};
            DrawTextA(dc, it.text.c_str(), int(it.text.size()), &t, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
        }
        if (i == l.focus && GetFocus() == l.hwnd) {
            // The focus rectangle lies one pixel outside the cell, in the spacing, and shows only
            // while the window has the keyboard focus.
            RECT f = cell;
            InflateRect(&f, 1, 1);
            DrawFocusRect(dc, &f);
        }
    }
    // Takes the caller's font out of the DC again. The list never deletes that font; it must
    // outlive its use here.
    if (oldFont) SelectObject(dc, oldFont);
    HBRUSH frame = CreateSolidBrush(l.border);
    FrameRect(dc, &client, frame);
    DeleteObject(reinterpret_cast<HGDIOBJ>(frame));
}

// Works out a target line and leaves the clamping to ScrollTo, so stepping past an end is
// harmless.
void OnScroll(List &l, int bar, WPARAM w) {
    const Grid g = Layout(l);
    int to = l.first;
    switch (LOWORD(w)) {
    case SB_LINEUP: to -= 1; break;
    case SB_LINEDOWN: to += 1; break;
    case SB_PAGEUP: to -= g.visible; break;
    case SB_PAGEDOWN: to += g.visible; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = MaxFirst(l, g); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        // The message carries only 16 bits of position; the tracked position from GetScrollInfo is
        // a full int, so long lists can be dragged to their end. The message's value is the
        // fallback.
        to = GetScrollInfo(l.hwnd, bar, &si) ? si.nTrackPos : int(short(HIWORD(w)));
        break;
    }
    default: return;
    }
    ScrollTo(l, to);
}

// Handles window messages and the list's YIL_ messages. Most YIL_ setters answer 1 for success or
// an error code, while queries return their value directly.
LRESULT CALLBACK ListProc(HWND h, UINT m, WPARAM w, LPARAM lp) {
    List *l = Of(h);
    if (m == WM_NCCREATE) {
        l = new List;
        l->hwnd = h;
        SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(l));
        return DefWindowProcA(h, m, w, lp);
    }
    // Messages can arrive before WM_NCCREATE, when there is no list yet; they get default
    // handling.
    if (!l) return DefWindowProcA(h, m, w, lp);
    switch (m) {
    case WM_NCDESTROY:
        // The slot is cleared before the delete, so a later message finds null rather than a freed
        // list.
        SetWindowLongPtrA(h, 0, 0);
        delete l;
        return DefWindowProcA(h, m, w, lp);
    case WM_SIZE: UpdateBars(*l); InvalidateRect(h, nullptr, TRUE); return 0;
    // Paint fills the background itself; claiming the erase as done avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) Paint(*l, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_VSCROLL: if (l->scroll == YIL_SCROLL_VERTICAL) OnScroll(*l, SB_VERT, w); return 0;
    case WM_HSCROLL: if (l->scroll == YIL_SCROLL_HORIZONTAL) OnScroll(*l, SB_HORZ, w); return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(h);
        // The casts to short keep the sign of coordinates left of or above the client area.
        const int hit = HitTest(*l, POINT{short(LOWORD(lp)), short(HIWORD(lp))});
        Pick(*l, hit, (w & MK_SHIFT) != 0, (w & MK_CONTROL) != 0, false);
        return 0;
    }
    // Inside a dialog, the arrow keys would otherwise move between controls and not reach the
    // list.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: Key(*l, UINT(w)); return 0;
    case WM_SETFOCUS:
    // The focus rectangle depends on who has the focus, so gaining or losing it needs a repaint.
    case WM_KILLFOCUS: InvalidateRect(h, nullptr, TRUE); return 0;
    case YIL_GETSELOPTION:
        if (!lp) return YX_ERR_PARAMETER;
        *reinterpret_cast<YILSELOPTION *>(lp) = l->sel;
        return 1;
    case YIL_SETSELOPTION: {
        const auto *s = reinterpret_cast<const YILSELOPTION *>(lp);
        if (!s || s->nAllowSelection < 0 || s->nAllowSelection > 2 || s->nSelectionStyle < 0 ||
            s->nSelectionStyle > 2)
            return YX_ERR_PARAMETER;
        // Stored before the selection is trimmed, so a receiver of the unselect messages already
        // sees the new option.
        l->sel = *s;
        // a narrower choice keeps at most what it allows
        if (l->sel.nAllowSelection == YIL_SELECT_NONE) {
            SelectOnly(*l, -1);
        } else if (l->sel.nAllowSelection == YIL_SELECT_SINGLE) {
            // Of several selected items, the one with the lowest index stays.
            int keep = -1;
            for (int i = 0; i < int(l->items.size()); ++i)
                if (l->items[size_t(i)]->selected && keep < 0) keep = i;
            SelectOnly(*l, keep);
        }
        InvalidateRect(h, nullptr, TRUE);
        return 1;
    }
    case YIL_GETITEMOPTION:
        if (!lp) return YX_ERR_PARAMETER;
        *reinterpret_cast<YILITEMOPTION *>(lp) = l->opt;
        return 1;
    case YIL_SETITEMOPTION: {
        const auto *o = reinterpret_cast<const YILITEMOPTION *>(lp);
        if (!o || o->nItemWidth <= 0 || o->nItemHeight <= 0 || o->nVerticalSpacing < 0 || o->nHorizontalSpacing < 0)
            return YX_ERR_PARAMETER;
        l->opt = *o;
        Changed(*l);
        return 1;
    }
    // The layout gives at least one column, or one row when horizontal, even without items; the
    // factor makes both counts 0 for an empty list.
    case YIL_GETROWCOUNT: return Layout(*l).rows * !l->items.empty();
    case YIL_GETCOLUMNCOUNT: return Layout(*l).columns * !l->items.empty();
    case YIL_GETITEMCOUNT: return LRESULT(l->items.size());
    case YIL_GETITEM: {
        auto *rec = reinterpret_cast<YILITEM *>(lp);
        if (!rec || w >= l->items.size()) return YX_ERR_PARAMETER;
        Answer(*l->items[w], *rec, rec->uMask);
        return 1;
    }
    case YIL_CLEAR:
        // Items go without unselect messages.
        l->items.clear();
        l->focus = l->anchor = -1;
        l->first = 0;
        Changed(*l);
        return 1;
    case YIL_APPENDITEM: return Insert(*l, l->items.size(), reinterpret_cast<const YILITEM *>(lp));
    case YIL_INSERTITEM: return Insert(*l, size_t(w), reinterpret_cast<const YILITEM *>(lp));
    case YIL_SETITEM: {
        const auto *rec = reinterpret_cast<const YILITEM *>(lp);
        if (!rec || w >= l->items.size()) return YX_ERR_PARAMETER;
        const int s = Fill(*l->items[w], *rec, rec->uMask);
        InvalidateRect(h, nullptr, TRUE);
        return s;
    }
    case YIL_REMOVEITEM: return Remove(*l, size_t(w));
    case YIL_SORT: {
        const bool ascending = short(LOWORD(w)) != 0;
        // Equal texts keep their order in both directions, because descending tests c > 0 instead
        // of reversing an ascending result. Selected flags travel with the items; focus and anchor
        // are indexes and are dropped.
        std::stable_sort(l->items.begin(), l->items.end(), [&](const auto &a, const auto &b) {
            const int c = CompareText(*a, *b);
            return ascending ? c < 0 : c > 0;
        });
        l->focus = l->anchor = -1;
        Changed(*l);
        return 1;
    }
    case YIL_HITTEST: {
        const auto *p = reinterpret_cast<const POINT *>(lp);
        return p ? HitTest(*l, *p) : -1;
    }
    // lp is a signed number of lines relative to the present position; the answer is the first
    // line after clamping.
    case YIL_SCROLLITEMS: return ScrollTo(*l, l->first + int(lp));
    case YIL_ENSUREVISIBLE:
        if (w >= l->items.size()) return YX_ERR_PARAMETER;
        EnsureVisible(*l, int(w));
        return 1;
    case YIL_GETSELECTCOUNT:
        return LRESULT(std::count_if(l->items.begin(), l->items.end(), [](const auto &i) { return i->selected; }));
    case YIL_GETSELECTEDITEMS: {
        // The caller's array must have room for as many records as YIL_GETSELECTCOUNT reports.
        // Every field is filled whatever the records' own masks say, with pointers into the items.
        auto *out = reinterpret_cast<YILITEM *>(lp);
        if (!out) return 0;
        LRESULT n = 0;
        for (auto &i : l->items)
            if (i->selected) Answer(*i, out[n++], kAll);
        return n;
    }
    case YIL_GETBACKCOLOR:
        if (!lp) return YX_ERR_PARAMETER;
        *reinterpret_cast<COLORREF *>(lp) = l->back;
        return 1;
    case YIL_SETBACKCOLOR: l->back = COLORREF(lp); InvalidateRect(h, nullptr, TRUE); return 1;
    case YIL_GETBORDERCOLOR:
        if (!lp) return YX_ERR_PARAMETER;
        *reinterpret_cast<COLORREF *>(lp) = l->border;
        return 1;
    case YIL_SETBORDERCOLOR: l->border = COLORREF(lp); InvalidateRect(h, nullptr, TRUE); return 1;
    case YIL_SELECTALL: {
        const bool on = short(LOWORD(w)) != 0;
        // Selecting all needs multiple selection; clearing all is allowed in any mode.
        if (on && l->sel.nAllowSelection != YIL_SELECT_MULTI) return YX_ERR_PARAMETER;
        for (int i = 0; i < int(l->items.size()); ++i) SetSelected(*l, i, on);
        return 1;
    }
    case YIL_GETSCROLLSTYLE: return l->scroll;
    case YIL_SETSCROLLSTYLE:
        if (w != YIL_SCROLL_VERTICAL && w != YIL_SCROLL_HORIZONTAL) return YX_ERR_PARAMETER;
        l->scroll = int(w);
        l->first = 0;
        ShowScrollBar(h, SB_VERT, FALSE);
        ShowScrollBar(h, SB_HORZ, FALSE);
        Changed(*l);
        return 1;
    case YIL_ITEMSELECTED:
    case YIL_ITEMUNSELECTED: return 1;
    case YIL_GETPAGECOUNT: {
        if (l->items.empty()) return 0;
        const Grid g = Layout(*l);
        // Rounds up: 10 lines with 4 visible make 3 pages.
        return int((static_cast<long long>(Lines(*l, g)) + g.visible - 1) / g.visible);
    }
    case YIL_GETCURRENTPAGE: {
        if (l->items.empty()) return 0;
        const Grid g = Layout(*l);
        const int last = int(std::min<long long>(Lines(*l, g), static_cast<long long>(l->first) + g.visible) - 1);
        return last / g.visible + 1;
    }
    case YIL_ENABLEKEYBOARD: l->keyboard = w != 0; return 1;
    case YIL_SETDISPLAYFLAGS: l->paintFlags = uint32_t(lp); return 1;
    case YIL_SETSELECTIONBITMAP: {
        auto *b = reinterpret_cast<struct_YORL_Bitmap *>(lp);
        if (l->selBitmap.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&l->selBitmap);
        std::memset(&l->selBitmap, 0, sizeof l->selBitmap);
        l->selTransparent = COLORREF(w);
        // The list keeps its own copy. A null or empty bitmap just removes the present one and
        // counts as success.
        const int s = b && (b->uFlags & BITMAP_ALLOCATED) ? Y_CopyBitmap(&l->selBitmap, b) : 1;
        InvalidateRect(h, nullptr, TRUE);
        return s;
    }
    case YIL_SAVEDATABASE: return SaveDatabase(*l, short(LOWORD(w)) != 0, reinterpret_cast<const char *>(lp));
    case YIL_LOADDATABASE: return LoadDatabase(*l, reinterpret_cast<const char *>(lp));
    default: return DefWindowProcA(h, m, w, lp);
    }
}

}  // namespace

YX_API int Y_UseImageListControl(void) {
    // Runs once, on the first call, and the outcome is remembered, a failure included. A class
    // already known under this name counts as registered.
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
        wc.lpfnWndProc = ListProc;
        wc.cbWndExtra = 2 * int(sizeof(LONG_PTR));  // ours, then the wrapping class's object
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = YIL_CLASS_NAME;
        WNDCLASSA known{};
        return GetClassInfoA(nullptr, YIL_CLASS_NAME, &known) || RegisterClassA(&wc) != 0;
    }();
    return registered ? 1 : YX_ERR_NOT_AVAILABLE;
}

YX_API HWND Y_CreateImageListControl(DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent, int nID,
                                     ULONG ulValue) {
    // Registers the class on demand, so callers need not call Y_UseImageListControl first.
    // WS_CHILD is always added, which is why nID can travel in the menu argument.
    if (Y_UseImageListControl() != 1) return nullptr;
    HWND h = CreateWindowExA(0, YIL_CLASS_NAME, "", dwStyle | WS_CHILD, x, y, nWidth, nHeight, hWndParent,
                             reinterpret_cast<HMENU>(intptr_t(nID)), nullptr,
                             reinterpret_cast<void *>(uintptr_t(ulValue)));
    // Gives the bars their first range and page for the still empty list.
    if (h && Of(h)) UpdateBars(*Of(h));
    return h;
}
