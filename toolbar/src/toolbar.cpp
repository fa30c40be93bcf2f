// The tool bar's handle, its own copy of the button layout, the exports and
// the events.
#include "state.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

namespace yx::toolbar {
namespace {

// Implements the tool bar's exports on top of an opaque handle, which points to this small record
// and through it to the State. Exports that take a handle check it with Valid first. A new layout
// goes through SetLayout, which copies the caller's record and its bitmaps, drops the old layout
// and rebuilds the window; adding and removing buttons build a borrowed view and take the same
// path. Events reach the callbacks through Notify, where a callback may free the tool bar, so
// Guard and FreeState together delay deleting the State until the outermost guarded call ends.
// g_mu covers the two pointer sets, not the State.
struct Handle {
    uint32_t reserved;
    uint32_t signature;
    State *state;
};

// "Yorl" of the library's text "Yorl Toolbar ", read as one little-endian word.
uint32_t Signature() {
    static const char text[] = "Yorl Toolbar ";
    uint32_t v;
    std::memcpy(&v, text, 4);
    return v;
}

// Live handles, and the arrays handed out by Y_TBGetToolbarInfo: a forged
// or freed handle is never read, and only our own arrays are freed.
std::mutex g_mu;
// Created on first use and never deleted, so it can still be used while static objects are being
// destroyed at exit. Callers hold g_mu.
std::set<const void *> &Live() {
    static auto *s = new std::set<const void *>;
    return *s;
}
std::set<const void *> &Arrays() {
    static auto *s = new std::set<const void *>;
    return *s;
}

// The pointer is looked up by value before anything behind it is read, so a stale handle gives
// null instead of a read of freed memory. The lock ends with the lookup; the State is then used
// without it.
State *Valid(HTOOLBAR h) {
    if (!h) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        if (!Live().count(h)) return nullptr;
    }
    auto *hd = reinterpret_cast<Handle *>(h);
    return hd->signature == Signature() ? hd->state : nullptr;
}

// Takes the handle by reference and clears it, so a second call on the same field does nothing.
void DeleteBitmap(HBITMAP &b) {
    if (b) DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    b = nullptr;
}

// A copy of one button; the tool tip is cut to its field and terminated.
bool CopyButton(const _YBUTTONINFO &in, _YBUTTONINFO &out) {
    out = in;
    out.szToolTip[TOOLBAR_TOOLTIP_MAX_TEXT - 1] = 0;
    out.bReserved[0] = out.bReserved[1] = out.bReserved[2] = 0;
    // Replaces the handle that the plain assignment above took over from in, so out never shares a
    // bitmap with its source. Zero sizes keep the source's own size.
    out.hBitmap = in.hBitmap ? reinterpret_cast<HBITMAP>(CopyImage(reinterpret_cast<HANDLE>(in.hBitmap),
                                                                   IMAGE_BITMAP, 0, 0, 0))
                             : nullptr;
    // A button without a picture counts as a failure, just like a failed CopyImage; callers that
    // report it answer YX_ERR_NO_MEMORY for both.
    return out.hBitmap != nullptr;
}

// A caller's record viewing a layout (borrowed bitmaps).
struct View {
    std::vector<_YBUTTONGROUPINFO> groups;
    _YTOOLBARINFO info{};
};
// The view holds pointers into l's button vectors and into its own groups vector, so l must
// neither change nor go away while the view is in use. pGroups is taken last, after the vector has
// its final size.
void MakeView(Layout &l, View &v) {
    v.groups.clear();
    for (Group &g : l.groups) {
        _YBUTTONGROUPINFO gi{};
        gi.uStructSize = g.size;
        gi.uButtonCount = static_cast<uint32_t>(g.buttons.size());
        gi.pButtons = g.buttons.data();
        gi.dwReserved = g.reserved;
        v.groups.push_back(gi);
    }
    v.info.uStructSize = l.size;
    v.info.nBitmapWidth = l.width;
    v.info.nBitmapHeight = l.height;
    v.info.uGroupCount = static_cast<uint32_t>(v.groups.size());
    v.info.pGroups = v.groups.data();
    v.info.dwReserved = l.reserved;
}

// Zero means there is no child window, which callers tell apart from a bar with one row.
int ChildRows(const State &s) {
    return s.bar ? static_cast<int>(SendMessageA(s.bar, TB_GETROWS, 0, 0)) : 0;
}

int CountButtons(const Layout &l) {
    int n = 0;
    for (const Group &g : l.groups) n += static_cast<int>(g.buttons.size());
    return n;
}

// The windows go first, while the image lists and bitmaps they may show still exist.
void FreeState(State *s) {
    DestroyWindows(*s);
    ReleaseAll(*s);
    s->callback = s->automation = nullptr;
    s->callbackUser = s->automationUser = nullptr;
    // Non-zero when a guarded call is still running further up the stack, such as a Y_TBSetRows
    // whose callback frees the bar. That call still uses the record, so it is only marked here and
    // ~Guard deletes it.
    if (s->depth) {
        s->freed = true;
        return;
    }
    delete s;
}

int StoreCallback(TOOLBARCALLBACK fn, void *user, TOOLBARCALLBACK &slot, void *&userSlot) {
    // A callback can be replaced this way but not removed; Y_TBCreate and FreeState are what clear
    // the slots.
    if (!fn) return YX_ERR_PARAMETER;
    slot = fn;
    userSlot = user;
    return 1;
}

} // namespace

// Leaves the State reusable: the pointers are nulled and the layout is empty, so a repeated call
// does nothing. Windows and callbacks are not touched.
void ReleaseAll(State &s) {
    if (s.colour) ImageList_Destroy(s.colour);
    if (s.grey) ImageList_Destroy(s.grey);
    s.colour = s.grey = nullptr;
    DeleteLayout(s.layout);
}

Guard::~Guard() {
    // Only the outermost guard sees zero: with two nested calls a free in the inner one leaves
    // depth at 1 when it returns, and the record lives until the outer one ends.
    if (s && --s->depth == 0 && s->freed) delete s;
}

// Only for a layout that owns its bitmaps. Calling it on the borrowed view of Y_TBAddButton or
// Y_TBRemoveButton would delete pictures still in use by the State or the caller.
void DeleteLayout(Layout &l) {
    for (Group &g : l.groups)
        for (_YBUTTONINFO &b : g.buttons) DeleteBitmap(b.hBitmap);
    l = Layout{};
}

int CopyIn(const _YTOOLBARINFO &in, Layout &out) {
    // Overwrites out without deleting its bitmaps, so callers pass an empty layout.
    out = Layout{};
    out.size = in.uStructSize;
    out.width = in.nBitmapWidth;
    out.height = in.nBitmapHeight;
    out.reserved = in.dwReserved;
    // A count of zero is valid with or without an array and gives an empty layout.
    if (in.uGroupCount && !in.pGroups) return YX_ERR_PARAMETER;
    // Checks the groups before the first bitmap is copied, so a malformed record is refused
    // without any copying.
    for (uint32_t i = 0; i < in.uGroupCount; ++i) {
        const _YBUTTONGROUPINFO &gi = in.pGroups[i];
        // a group without members would leave a tool bar button without a face
        if (!gi.uButtonCount || !gi.pButtons) {
            DeleteLayout(out);
            return YX_ERR_PARAMETER;
        }
    }
    try {
        for (uint32_t i = 0; i < in.uGroupCount; ++i) {
            const _YBUTTONGROUPINFO &gi = in.pGroups[i];
            Group g;
            g.size = gi.uStructSize;
            g.reserved = gi.dwReserved;
            // Stored before its buttons are copied, so that DeleteLayout(out) also reaches the
            // bitmaps of a half-filled group.
            out.groups.push_back(g);
            for (uint32_t k = 0; k < gi.uButtonCount; ++k) {
                _YBUTTONINFO b;
                const bool ok = CopyButton(gi.pButtons[k], b);
                // A button enters the layout only with a bitmap of its own, which lets
                // DeleteLayout free whatever it finds.
                if (b.hBitmap || ok) out.groups.back().buttons.push_back(b);
                if (!ok) {
                    DeleteLayout(out);
                    return YX_ERR_NO_MEMORY;
                }
            }
        }
    } catch (const std::bad_alloc &) {
        DeleteLayout(out);
        return YX_ERR_NO_MEMORY;
    }
    return 1;
}

int SetLayout(State &s, const _YTOOLBARINFO &in) {
    // Read now because Rebuild replaces the child window that knows the number.
    const int before = ChildRows(s);
    Layout copy;
    // The copy is complete before the old layout is released. in may borrow the State's own
    // bitmaps, as the views for adding and removing do, and on failure the old tool bar stays as
    // it was.
    const int st = CopyIn(in, copy);
    if (st != 1) return st;
    // From here on, bitmap handles in a view borrowed from s are dead; only the copies count.
    ReleaseAll(s);
    s.layout = std::move(copy);
    Rebuild(s);
    const int copied = CountButtons(s.layout);
    if (!copied) return 1;
    // a tool bar without a child before (an empty one) had one row
    return SetRows(s, std::min(before > 0 ? before : 1, copied));
}

// With duplicate ids the first match in layout order wins. The pointer goes into the layout's
// vectors, so it is dead after SetLayout; group is written only on a match.
_YBUTTONINFO *FindMember(State &s, uint32_t id, Group **group) {
    for (Group &g : s.layout.groups)
        for (_YBUTTONINFO &b : g.buttons)
            if (b.uID == id) {
                if (group) *group = &g;
                return &b;
            }
    return nullptr;
}

bool SendEvent(State &s, int id) {
    // Runs over all groups, so at most one id stays checked in the whole bar, and an id that
    // matches no button clears every mark. The other state bits are kept: an enabled, checked
    // button goes from 5 to 4.
    for (Group &g : s.layout.groups)
        for (_YBUTTONINFO &b : g.buttons)
            b.uState = static_cast<BYTE>(b.uID == uint32_t(id) ? b.uState | TBSTATE_CHECKED
                                                               : b.uState & ~TBSTATE_CHECKED);
    return Notify(s, id);
}

// The caller has to hold a Guard on s. Without one, a callback that frees the tool bar would
// delete the State at once, and the reads of s.freed below would touch freed memory.
bool Notify(State &s, int id) {
    // copies: a callback may change or free the tool bar meanwhile
    const TOOLBARCALLBACK automation = s.automation, callback = s.callback;
    void *const automationUser = s.automationUser, *const callbackUser = s.callbackUser;
    const HTOOLBAR back = s.back;
    if (automation) automation(back, id, nullptr, automationUser);
    // The automation callback may have freed the bar; the user's callback is then skipped, as it
    // would get a dead handle.
    if (s.freed) return false;
    // Uses the pair saved above, so a callback exchanged by the automation callback takes effect
    // from the next event on.
    if (callback) callback(back, id, nullptr, callbackUser);
    return !s.freed;
}

} // namespace yx::toolbar

using namespace yx::toolbar;

YX_API int Y_TBIsValid(HTOOLBAR h) try { return Valid(h) ? 1 : 0; } YX_CATCH(-1)

YX_API int Y_TBInit(HTOOLBAR *ph) try {
    if (!ph) return YX_ERR_PARAMETER;
    auto *hd = new (std::nothrow) Handle{};
    auto *s = new (std::nothrow) State{};
    if (!hd || !s) {
        delete hd;
        delete s;
        return YX_ERR_NO_MEMORY;
    }
    // The way back from the State to its handle, which Notify passes to the callbacks.
    s->back = reinterpret_cast<HTOOLBAR>(hd);
    hd->state = s;
    hd->signature = Signature();
    {
        std::lock_guard<std::mutex> lock(g_mu);
        try {
            // Entered last, when the record is complete, because from this moment Valid accepts
            // the handle.
            Live().insert(hd);
        } catch (...) {
            // no room in the table of live handles: none is made
            delete hd;
            delete s;
            return YX_ERR_NO_MEMORY;
        }
    }
    *ph = reinterpret_cast<HTOOLBAR>(hd);
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBFree(HTOOLBAR h) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    auto *hd = reinterpret_cast<Handle *>(h);
    {
        std::lock_guard<std::mutex> lock(g_mu);
        // Taken out of the table before the teardown, so a call with this handle made while the
        // windows are being destroyed is refused by Valid.
        Live().erase(hd);
    }
    hd->state = nullptr;
    hd->signature = 0;
    // May leave the State behind for a running Guard, while the handle record itself goes right
    // away.
    FreeState(s);
    delete hd;
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBCreate(HTOOLBAR h, HWND parent, LPCSTR title, int kind) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    Guard g(s);
    // Create starts from scratch and may be repeated on one handle. It also drops both callbacks,
    // so they have to be set after this call, not before.
    DestroyWindows(*s);
    ReleaseAll(*s);
    s->callback = s->automation = nullptr;
    s->callbackUser = s->automationUser = nullptr;
    s->rows = 1;
    if (!MakeFrame(*s, parent, title)) return YX_ERR_TOOLBAR_RESOURCES;
    switch (kind) {
    case TOOLBAR_ANNOTATION:
    // These two kinds get the frame alone, without groups or child window.
    case TOOLBAR_EMPTY: return 1;
    case TOOLBAR_PAINT:
    case TOOLBAR_VECTOR: {
        BuiltIn b;
        // The result needs no check, as the switch lets only the two kinds through that
        // LoadBuiltIn knows.
        LoadBuiltIn(ThisModule(), kind, b);
        const int st = SetLayout(*s, b.info);
        // SetLayout made its own copies, so the loaded set is deleted whether it succeeded or not.
        FreeBuiltIn(b);
        return st;
    }
    default: return YX_ERR_PARAMETER;
    }
} YX_CATCH(-1)

YX_API int Y_TBFreeToolbarInfo(HTOOLBAR h, _YTOOLBARINFO *info) try {
    if (!Valid(h)) return YX_ERR_TOOLBAR_HANDLE;
    if (!info) return YX_ERR_PARAMETER;
    std::lock_guard<std::mutex> lock(g_mu);
    // Only arrays recorded by Y_TBGetToolbarInfo are freed. For a record the caller built itself
    // nothing is deleted, and it is merely reset. The arrays are not tied to a handle, so any live
    // one will do.
    if (info->pGroups && Arrays().count(info->pGroups)) {
        for (uint32_t i = 0; i < info->uGroupCount; ++i) {
            _YBUTTONGROUPINFO &g = info->pGroups[i];
            if (!g.pButtons || !Arrays().count(g.pButtons)) continue;
            // The bitmaps in the record are copies made for the caller and go with it; handles
            // taken from it must not be used afterwards.
            for (uint32_t k = 0; k < g.uButtonCount; ++k) DeleteBitmap(g.pButtons[k].hBitmap);
            Arrays().erase(g.pButtons);
            delete[] g.pButtons;
        }
        Arrays().erase(info->pGroups);
        delete[] info->pGroups;
    }
    *info = _YTOOLBARINFO{};
    info->uStructSize = YTOOLBARINFO_SIZE;
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBIsVisible(HTOOLBAR h, BOOL *visible) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    if (!s->frame || !IsWindow(s->frame)) return YX_ERR_TOOLBAR_STATE;
    if (!visible) return YX_ERR_PARAMETER;
    *visible = IsWindowVisible(s->frame);
    return 1;
} YX_CATCH(-1)

namespace {
// Answers from the layout's record, not from the child window. whenSet turns the sense round for a
// negative bit: with enabled and hidden both set, the enabled query gives 1 and the visible query,
// asking for hidden with false, gives 0.
int ButtonState(HTOOLBAR h, uint32_t id, BOOL *out, BYTE bit, bool whenSet) {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    if (!s->bar || s->layout.groups.empty()) return YX_ERR_TOOLBAR_STATE;
    const _YBUTTONINFO *b = FindMember(*s, id);
    if (!b) return YX_ERR_TOOLBAR_STATE;
    if (!out) return YX_ERR_PARAMETER;
    *out = ((b->uState & bit) != 0) == whenSet;
    return 1;
}
} // namespace

YX_API int Y_TBIsButtonEnabled(HTOOLBAR h, TOOLBARBUTTONID id, BOOL *enabled) try {
    return ButtonState(h, id, enabled, TBSTATE_ENABLED, true);
} YX_CATCH(-1)

YX_API int Y_TBIsButtonVisible(HTOOLBAR h, TOOLBARBUTTONID id, BOOL *visible) try {
    return ButtonState(h, id, visible, TBSTATE_HIDDEN, false);
} YX_CATCH(-1)

YX_API int Y_TBSetVisible(HTOOLBAR h, BOOL visible) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    ShowWindow(s->frame, visible ? SW_SHOW : SW_HIDE);
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBSetPosition(HTOOLBAR h, POINT pt, uint32_t flags) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    RECT r{};
    GetWindowRect(s->frame, &r);
    const int w = r.right - r.left, ht = r.bottom - r.top;
    // The flags name the corner that pt describes: with the right flag, a frame 100 wide and pt.x
    // = 500 starts at 400. Y_TBGetPosition with the same flags reads the same corner back.
    const int x = (flags & TOOLBAR_POSITION_RIGHT) ? pt.x - w : pt.x;
    const int y = (flags & TOOLBAR_POSITION_BOTTOM) ? pt.y - ht : pt.y;
    SetWindowPos(s->frame, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBSetRows(HTOOLBAR h, int rows) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    Guard g(s);
    // The limit is the number of groups, not of buttons, because a group takes one place on the
    // bar and its members share it.
    if (s->layout.groups.empty() || !s->bar || rows < 1 || rows > int(s->layout.groups.size()))
        return YX_ERR_TOOLBAR_STATE;
    return SetRows(*s, rows);
} YX_CATCH(-1)

YX_API int Y_TBSetButtonChecked(HTOOLBAR h, TOOLBARBUTTONID id) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    Guard g(s);
    return CheckButton(*s, id);
} YX_CATCH(-1)

YX_API int Y_TBSetButtonEnabled(HTOOLBAR h, TOOLBARBUTTONID id, BOOL enabled) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    Guard g(s);
    return EnableButton(*s, id, enabled != FALSE);
} YX_CATCH(-1)

YX_API int Y_TBSetButtonVisible(HTOOLBAR h, TOOLBARBUTTONID id, BOOL visible) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    Guard g(s);
    return ShowButton(*s, id, visible != FALSE);
} YX_CATCH(-1)

YX_API int Y_TBSetToolbarInfo(HTOOLBAR h, const _YTOOLBARINFO *info) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    if (!info) return YX_ERR_PARAMETER;
    Guard g(s);
    // The caller keeps its record and bitmaps. One obtained from Y_TBGetToolbarInfo can be passed
    // here and still has to be freed with Y_TBFreeToolbarInfo.
    return SetLayout(*s, *info);
} YX_CATCH(-1)

YX_API int Y_TBSetCallback(HTOOLBAR h, TOOLBARCALLBACK fn, void *user) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    return StoreCallback(fn, user, s->callback, s->callbackUser);
} YX_CATCH(-1)

YX_API int Y_TBSetAutomationCallback(HTOOLBAR h, TOOLBARCALLBACK fn, void *user) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    return StoreCallback(fn, user, s->automation, s->automationUser);
} YX_CATCH(-1)

YX_API int Y_TBGetPosition(HTOOLBAR h, POINT *pt, uint32_t flags) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    if (!pt) return YX_ERR_PARAMETER;
    RECT r{};
    GetWindowRect(s->frame, &r);
    pt->x = (flags & TOOLBAR_POSITION_RIGHT) ? r.right : r.left;
    pt->y = (flags & TOOLBAR_POSITION_BOTTOM) ? r.bottom : r.top;
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBGetRows(HTOOLBAR h, int *rows) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    if (!rows) return YX_ERR_PARAMETER;
    *rows = ChildRows(*s);
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBGetButtonChecked(HTOOLBAR h, int *id) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    if (!id) return YX_ERR_PARAMETER;
    *id = -1;
    const int n = s->bar ? static_cast<int>(SendMessageA(s->bar, TB_BUTTONCOUNT, 0, 0)) : 0;
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        if (!SendMessageA(s->bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b))) continue;
        if (SendMessageA(s->bar, TB_ISBUTTONCHECKED, WPARAM(b.idCommand), 0)) {
            *id = b.idCommand;
            break;
        }
    }
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBGetToolbarInfo(HTOOLBAR h, _YTOOLBARINFO *info) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    if (!info) return YX_ERR_PARAMETER;
    const Layout &l = s->layout;
    // An empty layout still gets an array of one element, while uGroupCount stays 0.
    auto *groups = new (std::nothrow) _YBUTTONGROUPINFO[l.groups.size() ? l.groups.size() : 1]{};
    if (!groups) return YX_ERR_NO_MEMORY;
    std::lock_guard<std::mutex> lock(g_mu);
    // Recorded here so that Y_TBFreeToolbarInfo recognises the array as one to delete.
    Arrays().insert(groups);
    *info = _YTOOLBARINFO{};
    info->uStructSize = l.size;
    info->nBitmapWidth = l.width;
    info->nBitmapHeight = l.height;
    info->dwReserved = l.reserved;
    info->pGroups = groups;
    for (size_t i = 0; i < l.groups.size(); ++i) {
        const Group &g = l.groups[i];
        auto *buttons = new (std::nothrow) _YBUTTONINFO[g.buttons.size()]{};
        if (!buttons) break;
        Arrays().insert(buttons);
        groups[i].uStructSize = g.size;
        groups[i].dwReserved = g.reserved;
        groups[i].pButtons = buttons;
        groups[i].uButtonCount = static_cast<uint32_t>(g.buttons.size());
        // Raised only after the group has its array, so when an allocation ends the loop the
        // record holds the groups finished so far and can be freed as usual.
        info->uGroupCount = static_cast<uint32_t>(i + 1);
        // The result is not checked: a picture that could not be copied shows as a null hBitmap in
        // the caller's record.
        for (size_t k = 0; k < g.buttons.size(); ++k) CopyButton(g.buttons[k], buttons[k]);
    }
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBGetCallback(HTOOLBAR h, TOOLBARCALLBACK *fn, void **user) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_TOOLBAR_HANDLE;
    if (!fn) return YX_ERR_PARAMETER;
    *fn = s->callback;
    // Both outputs are required, but *fn has already been written when a null user is refused.
    if (!user) return YX_ERR_PARAMETER;
    *user = s->callbackUser;
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBAddButton(HTOOLBAR h, TOOLBARBUTTONID ref, const _YBUTTONINFO *add, uint32_t flags) try {
    State *s = Valid(h);
    if (!s || !add) return YX_ERR_PARAMETER;
    Guard guard(s);
    Layout view; // borrows the own bitmaps and the caller's
    view.size = s->layout.size;
    view.width = s->layout.width;
    view.height = s->layout.height;
    view.reserved = s->layout.reserved;
    // An empty bar has no picture size yet, so the first button's bitmap sets it.
    if (!view.width || !view.height) {
        BITMAP info{};
        if (add->hBitmap && GetObjectA(reinterpret_cast<HGDIOBJ>(add->hBitmap), sizeof info, &info))
            view.width = info.bmWidth, view.height = info.bmHeight;
    }
    const bool before = flags & TOOLBAR_ADD_BEFORE, after = flags & TOOLBAR_ADD_AFTER,
               tool = flags & TOOLBAR_ADD_TOOL;
    Group fresh; // the new-group template
    bool met = false;
    // With no members there is nothing to stand next to: ref and flags are ignored and the button
    // forms the first group.
    if (s->layout.groups.empty()) {
        view.groups.push_back(fresh);
        view.groups.back().buttons.push_back(*add);
        met = true;
    } else {
        for (const Group &g : s->layout.groups) {
            for (size_t j = 0; j < g.buttons.size(); ++j) {
                const _YBUTTONINFO &m = g.buttons[j];
                const bool hit = m.uID == ref;
                if (before && tool && hit) {
                    // A new group fits only between groups, so ref has to be the first member
                    // here, and the last one in the matching test below. Nothing has been changed
                    // yet when this is refused.
                    if (j != 0) return YX_ERR_PARAMETER;
                    view.groups.push_back(fresh);
                    view.groups.back().buttons.push_back(*add);
                    met = true;
                }
                // Comes after the new-group case above, so that an added group lands in front of
                // the group of ref rather than inside it.
                if (j == 0) {
                    Group start;
                    start.size = g.size;
                    start.reserved = g.reserved;
                    view.groups.push_back(start);
                }
                if (before && !tool && hit) view.groups.back().buttons.push_back(*add), met = true;
                view.groups.back().buttons.push_back(m);
                if (after && hit) {
                    met = true;
                    if (tool) {
                        // In a group of two with ref as its first member, j + 1 is 1, not 2, and
                        // the call is refused.
                        if (j + 1 != g.buttons.size()) return YX_ERR_PARAMETER;
                        // ref was the last member, so the next one met has j == 0 and opens its
                        // own group; nothing else ends up in this one.
                        view.groups.push_back(fresh);
                        view.groups.back().buttons.push_back(*add);
                    } else {
                        view.groups.back().buttons.push_back(*add);
                    }
                }
            }
        }
    }
    View v;
    MakeView(view, v);
    const int st = SetLayout(*s, v.info);
    // When no member matched, or no position flag was given, SetLayout has reinstalled the same
    // buttons and the call still reports a parameter error.
    return met ? st : YX_ERR_PARAMETER;
} YX_CATCH(-1)

YX_API int Y_TBRemoveButton(HTOOLBAR h, TOOLBARBUTTONID id) try {
    State *s = Valid(h);
    if (!s) return YX_ERR_PARAMETER;
    Guard guard(s);
    if (!FindMember(*s, id)) return YX_ERR_PARAMETER;
    // Taken before SetLayout, which replaces the child window.
    const int before = ChildRows(*s);
    Layout view;
    view.size = s->layout.size;
    view.width = s->layout.width;
    view.height = s->layout.height;
    view.reserved = s->layout.reserved;
    int kept = 0;
    for (const Group &g : s->layout.groups) {
        // A group whose only member goes is left out entirely, since CopyIn refuses a group
        // without buttons.
        const bool onlyThis = g.buttons.size() == 1 && g.buttons[0].uID == id;
        for (size_t j = 0; j < g.buttons.size(); ++j) {
            // Opened at index 0 even when that member is the one being removed, so the remaining
            // ones have a group to go into.
            if (j == 0 && !onlyThis) {
                Group start;
                start.size = g.size;
                start.reserved = g.reserved;
                view.groups.push_back(start);
            }
            if (g.buttons[j].uID == id) continue;
            view.groups.back().buttons.push_back(g.buttons[j]);
            ++kept;
        }
    }
    View v;
    MakeView(view, v);
    const int st = SetLayout(*s, v.info);
    // A state error can only come from the SetRows at the end of SetLayout, when the new layout is
    // already in place. The removal stands then, and the rows are tried again below.
    if (st != 1 && st != YX_ERR_TOOLBAR_STATE) return st;
    // The last button is gone: no child is left to arrange.
    if (!kept) return st;
    return SetRows(*s, std::min(kept, before > 0 ? before : 1));
} YX_CATCH(-1)

YX_API int Y_TBGetButtonInfo(HTOOLBAR h, TOOLBARBUTTONID id, _YBUTTONINFO *out) try {
    State *s = Valid(h);
    if (!s || !out) return YX_ERR_PARAMETER;
    const _YBUTTONINFO *b = FindMember(*s, id);
    if (!b) return YX_ERR_PARAMETER;
    _YBUTTONINFO copy;
    // The caller owns the copied bitmap and deletes it itself; Y_TBFreeToolbarInfo does not know
    // it. On failure *out is left alone.
    if (!CopyButton(*b, copy)) return YX_ERR_NO_MEMORY;
    *out = copy;
    return 1;
} YX_CATCH(-1)

YX_API int Y_TBSetButtonInfo(HTOOLBAR h, TOOLBARBUTTONID id, const _YBUTTONINFO *in) try {
    State *s = Valid(h);
    if (!s || !in) return YX_ERR_PARAMETER;
    Guard guard(s);
    _YBUTTONINFO *b = FindMember(*s, id);
    if (!b) return YX_ERR_PARAMETER;
    _YBUTTONINFO copy;
    // Copied before the old picture is deleted, so a failure changes nothing and in may even name
    // the button's present bitmap.
    if (!CopyButton(*in, copy)) return YX_ERR_NO_MEMORY;
    DeleteBitmap(b->hBitmap);
    *b = copy;
    const int before = ChildRows(*s);
    // The lists were made from the old pictures. ReleaseAll would not do here, because it also
    // deletes the layout that Rebuild needs.
    if (s->colour) ImageList_Destroy(s->colour);
    if (s->grey) ImageList_Destroy(s->grey);
    s->colour = s->grey = nullptr;
    Rebuild(*s);
    // Keeps the rows within 1 and the button count: 0 before becomes 1, and 4 before with 3
    // buttons becomes 3.
    return SetRows(*s, std::max(1, std::min(before, CountButtons(s->layout))));
} YX_CATCH(-1)
