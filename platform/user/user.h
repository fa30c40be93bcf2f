// USER objects of the platform layer: window classes, windows, the posted-
// message queue of each thread and the process-wide hot-key table.
#pragma once

#include "../base/handles.h"

#include <map>
#include <string>
#include <vector>

namespace yx::plat {

struct WndClass {
    std::string name;     // as registered
    std::string key;      // lower case, for look-ups
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    int wndExtra = 0;     // extra bytes of each window
    HBRUSH background = nullptr; // WM_ERASEBKGND's brush (a COLOR_ index + 1 allowed)
    HCURSOR cursor = nullptr;
    HICON icon = nullptr;
    int windows = 0;      // live windows of the class (guarded by the class registry)
};

struct Window {
    std::shared_ptr<WndClass> cls;
    WNDPROC proc = nullptr;
    DWORD tid = 0;
    DWORD style = 0, exStyle = 0;
    RECT rect{};
    std::string text;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    std::atomic<bool> destroying{false};
    uint64_t serial = 0;               // creation order, for child enumeration
    int64_t z = 0;                     // place among its siblings, smaller is higher
    std::unique_ptr<uint8_t[]> extra;  // the class's extra bytes, zeroed
    HWND owner = nullptr;              // the parent given to a window that is not a child
    std::map<std::string, HANDLE> props; // SetPropA, by lower-case name ("#n" for atoms)
    HICON iconSmall = nullptr, iconBig = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    // window scroll bars, [0] SB_HORZ and [1] SB_VERT: shown while the range is not empty
    int scrollMin[2] = {0, 0}, scrollMax[2] = {0, 0}, scrollPos[2] = {0, 0};
    UINT scrollPage[2] = {0, 0}; // SetScrollInfo's page; 0 for a plain range
    bool barShown[2] = {false, false};
    UINT barArrowsOff[2] = {0, 0}; // EnableScrollBar's ESB_DISABLE_* bits
};

// Frame metrics (fixed): border width and caption height of a style.
int FrameBorder(DWORD style);
// The edges of the extended styles inside the frame, on each side.
int EdgeWidth(DWORD exStyle);
// The siblings of a window (itself included) from the top of the z-order
// down: the children of its parent, or the top-level windows.
std::vector<HWND> Siblings(HWND h);
// The order WM_PAINT reaches the given windows in: as given, except that a
// window with WS_EX_TRANSPARENT (with what lies inside it) comes after the
// others, lower transparent siblings before higher ones.
std::vector<HWND> PaintOrder(const std::vector<HWND> &windows);
// A window's client area with its visible children composed over it, from
// the bottom of the z-order up, as RGB rows (dialog.cpp); with below, only
// the window and its children under that one.
bool Compose(HWND h, std::vector<BYTE> &out, int &w, int &hgt, HWND below = nullptr);
// What lies under the part area (client coordinates) of a child window: its
// parent and the siblings below it, as RGB rows of area's size.
bool ComposeBelow(HWND child, const RECT &area, std::vector<BYTE> &out);
int CaptionHeight(DWORD style, DWORD exStyle = 0);
// Client size of a window, and its client origin in screen coordinates.
SIZE ClientSize(const Window &w);
POINT ClientOrigin(HWND h);

// Client surfaces and update regions (update.cpp): the surface is made on
// first use at the screen's depth and follows the client size.
struct Bitmap;
std::shared_ptr<Bitmap> WindowSurface(HWND h);
void ResizeWindowSurface(HWND h);
// The size of the window's surface; false while it has none.
bool SurfaceSize(HWND h, SIZE *size);
void DropWindowPaintState(HWND h);
// The screen's system palette changed: client surfaces of palette depth show
// their pixels in its new colours, as the screen itself does.
void RecolourWindowSurfaces(const std::vector<PALETTEENTRY> &system);
// Sends WM_PALETTECHANGED to the calling thread's top-level windows
// (input.cpp); a window realised a foreground palette that changed the
// system palette.
void BroadcastPaletteChanged(HWND hwndFrom);
// Default handling of WM_ERASEBKGND (the class brush over the DC's clip),
// WM_NCHITTEST (screen point) and WM_SETCURSOR (hit test code).
LRESULT DefEraseBackground(HWND h, HDC dc);
LRESULT DefHitTest(HWND h, int x, int y);
LRESULT DefSetCursor(HWND h, int hit);
// The dialog templates a module registered go with it (dialog.cpp).
void DropModuleDialogs(HINSTANCE inst);
// Cursors and icons share one handle table (input.cpp), as on Windows.
struct Cursor {
    int width = 32, height = 32, hotX = 0, hotY = 0;
    std::vector<uint8_t> andPlane, xorPlane; // 1 bit a pixel, rows of whole 16-bit words
    uintptr_t stockId = 0;
    bool shared = false; // stock and module cursors are never destroyed
    // icons (icon.cpp): pixels 0x00RRGGBB and mask bytes (1 = screen kept),
    // rows top first; mono: made from a double-height mask without colour
    bool icon = false, mono = false;
    bool asCursor = false; // CreateIconIndirect without fIcon: GetIconInfo says so
    std::vector<uint32_t> colour;
    std::vector<uint8_t> mask;
};
HandleTable<Cursor> &Cursors();
// A device-bitmap copy of a bitmap, stretched by the nearest pixel to cx x cy
// when they are not 0 (ddb.cpp).
HBITMAP CopyBitmapObject(HBITMAP h, int cx, int cy);
// The icons a module registered go with it (icon.cpp).
void DropModuleIcons(HINSTANCE inst);
// Bitmap resources (bitmapres.cpp).
void DropModuleBitmaps(HINSTANCE inst);
void DropModuleMenus(HINSTANCE inst);
// A memory DC with a 32-bit top-down DIB section of w x h selected, for
// drawing the frame's parts (menu.cpp); Bits() is null when it could not be
// made. Pixels are 0x00RRGGBB words, rows top first.
class ScratchDib {
public:
    ScratchDib(int w, int h);
    ~ScratchDib();
    ScratchDib(const ScratchDib &) = delete;
    ScratchDib &operator=(const ScratchDib &) = delete;
    HDC Dc() const { return dc_; }
    uint32_t *Bits() const { return bits_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bm_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t *bits_ = nullptr;
};
// The menu bar of a top-level window (menu.cpp): its height (0 without
// one), drawn as 0x00RRGGBB pixels, width x MenuBarHeight, rows top first.
int MenuBarHeight(const Window &w);
bool RenderMenuBar(HWND h, std::vector<uint32_t> &pixels, int &width, int &height);
// An access key pressed with Alt (WM_SYSCOMMAND, SC_KEYMENU): the bar item
// it names opens, or is chosen when it is a command.
void MenuBarKey(HWND h, unsigned char ch);
// Opens the bar item at index (a press on it); the command posted, or 0.
UINT MenuBarOpen(HWND h, HMENU bar, int index);
// An item on the way from a window's bar down to an open popup: its place
// and its caption without '&'.
struct MenuStep {
    int index = 0;
    std::string text;
};
// The popup those items lead to in the window's bar as it is now: an owner
// may rebuild its bar (and every popup with it) while it is told that a menu
// opens, so each item is found again by its caption, at its old place
// first. Null when the way is gone.
HMENU MenuAlong(HWND h, const std::vector<MenuStep> &path);
// The step of position index of a menu.
MenuStep MenuStepOf(HMENU menu, int index);
// The bar item that opens next from the one of the step, dir +1 to the
// right and -1 to the left (wrapping, over separators and disabled items),
// and the bar item under a screen point; -1 for none.
int MenuBarNeighbour(HWND h, const MenuStep &from, int dir);
int MenuBarItemAt(HWND h, POINT screen);
// A popup a person opened from a bar: the way down to it, and the bar item
// to open instead when they move along the bar (-1 while none).
struct MenuBarWalk {
    HWND owner = nullptr;
    std::vector<MenuStep> path;
    int next = -1;
};
// Windows whose painting LockWindowUpdate holds back (update.cpp).
bool PaintLocked(HWND h);
// Capture, focus and timers let go of a window that goes (input.cpp).
void ForgetWindowInput(HWND h);
// Mouse tracking (TrackMouseEvent): a mouse message for window h at a
// screen point, and the pointer gone from a top-level window to the
// desktop (the presenter), tell tracked windows it left them.
void TrackPointer(HWND h, POINT screen);
void PointerLeftTop(HWND top);

HandleTable<Window> &WindowTable();
// The window behind h; null and ERROR_INVALID_WINDOW_HANDLE when there is none.
std::shared_ptr<Window> GetWindow(HWND h);

// Message queues (message.cpp).
// Makes the calling thread's queue (a thread that has one runs the layer's
// exit sequence, which drops it).
void EnsureQueue();
// Posts to a thread's queue; false when the thread has none.
bool PostToThread(DWORD tid, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void RemoveWindowMessages(DWORD tid, HWND hwnd);
// WM_TIMER of one timer waiting in a thread's queue; taking them away.
bool HasTimerMessage(DWORD tid, HWND hwnd, UINT_PTR id);
void RemoveTimerMessages(DWORD tid, HWND hwnd, UINT_PTR id);
// Timers of a window that goes (timer.cpp).
void DropWindowTimers(HWND hwnd);
// Wakes the thread's message wait so that it looks at its sockets again.
void WakeThread(DWORD tid);
// Waits for a message of the filter, polling the thread's sockets; false
// when timeoutMs (-1: none) passes first.
bool WaitForMessage(HWND hWnd, UINT lo, UINT hi, int timeoutMs);

// Socket notifications (platform/net): polls the thread's selected sockets
// and the wake descriptor for up to timeoutMs and posts what they raise;
// -1 when the thread has no selected socket, else the number posted.
int NetPump(DWORD tid, int wakeFd, int timeoutMs);
bool NetHasSockets(DWORD tid);
// Fails the sends still waiting for the thread, and every later one.
void DropThreadQueue(DWORD tid);
// Sends to a window of another thread: queued to its owner, answered
// there; the caller answers what is sent to it meanwhile. 0 when the owner
// has gone or goes before answering.
LRESULT SendToThread(DWORD tid, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// True while the thread runs a message another thread sent.
bool InSentMessage();

// Window clean-up of an ending thread: its windows go without messages.
void ForgetThreadWindows(DWORD tid);

// Hot keys (hotkey.cpp).
void DropWindowHotKeys(HWND hwnd);
void DropThreadHotKeys(DWORD tid);

// A module resource's lookup key: "#n" for an ordinal, upper-case text for a name.
std::string ResourceKey(LPCSTR name);

// The virtual screen as seen (screen.cpp): the wallpaper's pixels inside r
// with the shown top-level windows over them, in a picture of the
// wallpaper's size and format (valid inside r only) the calling thread
// keeps; null where no window lies. GetDC and GetWindowDC of the desktop
// window are the screen's.
struct Bitmap;
std::shared_ptr<Bitmap> ShownScreen(const Bitmap &paper, const RECT &r);
bool IsDesktopWindow(HWND h);

} // namespace yx::plat
