// The tool bar's state and what its halves share: the handle, layout and
// exports (toolbar.cpp), the windows (window.cpp) and the built-in button
// pictures (images.cpp).
#pragma once

#include <yx/yxtoolbar.h>

#include <vector>

namespace yx::toolbar {

struct Group {
    uint32_t size = YBUTTONGROUPINFO_SIZE;
    uint32_t reserved = 0;
    std::vector<_YBUTTONINFO> buttons;
};

// A layout: the own one holds bitmap copies that it deletes; views built
// while adding and removing only borrow them.
struct Layout {
    uint32_t size = YTOOLBARINFO_SIZE;
    int32_t width = 0, height = 0;
    uint32_t reserved = 0;
    std::vector<Group> groups;
};

struct State {
    HTOOLBAR back = nullptr;
    HWND frame = nullptr;
    HWND bar = nullptr;
    Layout layout;
    HIMAGELIST colour = nullptr, grey = nullptr;
    int rows = 1;
    RECT frameRect{0, 0, 0, 0};
    TOOLBARCALLBACK callback = nullptr, automation = nullptr;
    void *callbackUser = nullptr, *automationUser = nullptr;

    // Calls and messages running on the state: a free meanwhile (from a
    // callback) releases everything and leaves the record to the outermost.
    int depth = 0;
    bool freed = false;
};

struct Guard {
    State *s;
    explicit Guard(State *st) : s(st) {
        if (s) ++s->depth;
    }
    ~Guard();
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
};

// toolbar.cpp
void DeleteLayout(Layout &l);
// A deep copy of the caller's record (bitmaps through CopyImage, texts cut
// to their field); -13 for a missing array or a group without members, -1
// when a bitmap cannot be copied. Nothing is kept on failure.
int CopyIn(const _YTOOLBARINFO &in, Layout &out);
int SetLayout(State &s, const _YTOOLBARINFO &in);
// The image lists and the own layout with its bitmaps.
void ReleaseAll(State &s);
// Calls the automation callback, then the user's; false when one of them
// freed the tool bar. SendEvent first marks id checked, every other member
// unchecked.
bool Notify(State &s, int id);
bool SendEvent(State &s, int id);
_YBUTTONINFO *FindMember(State &s, uint32_t id, Group **group = nullptr);

// window.cpp
bool RegisterFrameClass(HINSTANCE module);
void UnregisterFrameClass(HINSTANCE module);
HWND MakeFrame(State &s, HWND parent, LPCSTR title);
void DestroyWindows(State &s);
// Rebuilds the tool bar child from the own layout (none for no groups).
void Rebuild(State &s);
// -661 without groups or child, or rows outside 1 to the group count.
int SetRows(State &s, int rows);
int SwitchFace(State &s, uint32_t face, uint32_t member);
void FitFrame(State &s);
int CheckButton(State &s, uint32_t id);
int EnableButton(State &s, uint32_t id, bool on);
int ShowButton(State &s, uint32_t id, bool on);

// images.cpp
void RegisterImages(HINSTANCE module);
// A built-in layout (TOOLBAR_PAINT or TOOLBAR_VECTOR) as a caller's record
// with freshly loaded bitmaps; FreeBuiltIn deletes them.
struct BuiltIn {
    std::vector<_YBUTTONINFO> buttons;
    std::vector<_YBUTTONGROUPINFO> groups;
    _YTOOLBARINFO info{};
};
bool LoadBuiltIn(HINSTANCE module, int kind, BuiltIn &out);
void FreeBuiltIn(BuiltIn &b);
// The grey version of a bitmap (a new one), null when it cannot be read.
HBITMAP GreyBitmap(HBITMAP bm);
HINSTANCE ThisModule();

} // namespace yx::toolbar
