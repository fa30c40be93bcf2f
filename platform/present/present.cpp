// The presenter: every visible top-level window of the virtual screen as an
// override-redirect X window of the same place and size, showing what the
// platform drew (its frame drawn here, its client area and children from
// their surfaces). One thread owns the X connection; the windows' own
// threads compose pixels into each twin's buffer under one lock, and the
// presenter puts the damaged part on the screen. X input goes back to the
// windows' threads as the platform's own thread messages (deliver.cpp).
#include "present.h"
#include "present_internal.h"
#include "xlib.h"

#include "../base/clock.h"
#include "../gdi/gdi.h"
#include "../gdi/rows.h"
#include "../user/controls.h"
#include "../user/user.h"

#include <yxplat_testing.h>

#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace yx::plat {

// Set by YxPresentOpen once the connection's fields are filled, and cleared as soon as the end is
// decided, before the X side is torn down. False therefore does not mean the old presenter thread
// has finished; the presenter's running flag tells that.
std::atomic<bool> g_presenting{false};
thread_local bool t_endingPaint = false;

namespace x11 {
// Loaded on the first call and kept for the life of the process; the static's initialisation lets
// several threads race here. Without libX11 the result comes back early with ok not set, which
// YxPresentOpen checks before it calls anything through the table.
const Library &X() {
    static const Library lib = [] {
        Library l;
        void *x = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x) return l;
        bool all = true;
// Expanded once for each call in the list: a single missing symbol clears the flag, so ok stands
// for the complete set and later code need not test single pointers.
#define YX_X_BIND(n, sig) \
    l.n = reinterpret_cast<std::add_pointer_t<sig>>(dlsym(x, #n)); \
    all = all && l.n;
        YX_X11_CALLS(YX_X_BIND)
#undef YX_X_BIND
        l.ok = all;
        // Not counted in ok, since an Xlib without it still works; YxPresentOpen tests this
        // pointer before using it.
        l.XSetIOErrorExitHandler =
            reinterpret_cast<void (*)(Display *, IOErrorExitHandler, void *)>(dlsym(x, "XSetIOErrorExitHandler"));
        // The shared memory calls have a flag of their own. Without libXext, or with one of its
        // symbols missing, presenting still runs and sends its pixels with XPutImage.
        if (void *e = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL)) {
            bool shm = true;
#define YX_X_BIND(n, sig) \
    l.n = reinterpret_cast<std::add_pointer_t<sig>>(dlsym(e, #n)); \
    shm = shm && l.n;
            YX_XSHM_CALLS(YX_X_BIND)
#undef YX_X_BIND
            l.shm = shm;
        }
        return l;
    }();
    return lib;
}
} // namespace x11

namespace {

using x11::Display;
using x11::ErrorEvent;
using x11::Event;
using x11::GC;
using x11::Image;
using x11::KeySym;
using x11::SetWindowAttributes;
using x11::ShmSegmentInfo;
using x11::Visual;
using x11::X;
using namespace x11::names;
using XWindow = x11::Window;
using XCursor = x11::Cursor;

// Made by whichever comes first: PresentDamage, which gives it a buffer but no X window, or
// Reconcile, which gives it an X window but no buffer. So xwin may be 0 while buf is set, and the
// other way round. w and h are the buffer's size and placed is the X window's; they differ from a
// resize until the window's thread has composed again.
struct Twin {
    HWND hwnd = nullptr;
    DWORD tid = 0;
    XWindow xwin = 0;
    RECT placed{};          // where the X window was put (screen)
    bool mapped = false;
    // the composed window, 0x00RRGGBB, w x h
    int w = 0, h = 0;
    // Points into the shared segment or at plain's storage; FreeBuffer clears it together with
    // whichever of them held the pixels.
    uint32_t *buf = nullptr;
    std::vector<uint32_t> plain; // when not in shared memory
    ShmSegmentInfo shm{};
    // shmUsed says the buffer lies in a segment, shmAttached that the server has been told of it.
    // The second follows at the first put, because attaching is an X call and the buffer is made
    // on a window's thread.
    bool shmUsed = false, shmAttached = false;
    Image *image = nullptr;
    bool composed = false;  // a whole compose happened since the buffer was made
    RECT damage{};          // window coordinates, to be put
    // Compared with the window's text to find out that the frame must be drawn again; xname then
    // trails it until Reconcile has renamed the X window.
    std::string title;      // the caption drawn
    std::string xname;      // the name the X window has
    DWORD style = 0;
};

// A shared buffer no twin uses any more. The server may still be reading from it for an earlier
// put, so it waits here until Reconcile or Teardown has synchronised with the server.
struct Retired {
    ShmSegmentInfo shm;
    bool attached;
    Image *image;
};

// mu guards the twins, their buffers, byX and the retired list; syncMu guards the two round
// counters. No path holds both at once, so there is no order between them to keep.
struct Presenter {
    std::mutex mu;
    Display *dpy = nullptr;
    int screen = 0, depth = 0;
    Visual *visual = nullptr;
    XWindow root = 0;
    GC gc = nullptr;
    bool shm = false;
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::map<HWND, std::unique_ptr<Twin>> twins;
    std::vector<Retired> retired;
    std::map<XWindow, HWND> byX;
    // Three kinds of key share this map: a cursor font shape for system cursors, the handle with
    // its top bit set for the toolkit's own, and all ones for the hidden cursor.
    std::map<uintptr_t, XCursor> cursors;
    HWND focused = nullptr; // the twin given the X focus
    // A value GetCursor is not expected to give, so the first pass defines a cursor even when the
    // current one is null.
    HCURSOR lastCursor = reinterpret_cast<HCURSOR>(-1);
    bool lastHidden = false;
    // How many twins there were when the cursor was last defined. A different number makes
    // SetCursorOf define it again, since a new X window starts without one.
    size_t cursorTwins = 0;
    // Stays true through the whole clean-up, after g_presenting has already gone false;
    // YxPresentOpen waits for it before it fills these fields again.
    std::atomic<bool> running{false}; // the presenter thread has not finished
    XWindow grabbed = 0;    // the twin holding the pointer grab
    std::string ended;      // why presenting ended, once
    std::atomic<bool> xError{false};
    std::atomic<bool> ioError{false};
    // YxTestPresentSync: rounds asked for and rounds the server has finished
    std::mutex syncMu;
    std::condition_variable syncCv;
    // Both only grow. A caller takes the next number from syncAsked and is done once syncDone has
    // reached it, so one pass can answer several callers.
    uint64_t syncAsked = 0, syncDone = 0;
    unsigned char errorCode = 0, errorRequest = 0;
};
// Never deleted: the presenter thread is detached and windows' threads may still come here while
// the process exits, when a static object would already be destroyed.
Presenter &ThePresenter() {
    static auto *p = new Presenter; // outlives every window
    return *p;
}

// The eventfd adds the wakes up, so many of them before the next read cost the presenter one pass.
// A write fails when the counter is full, and then a wake is already pending, so the result is
// ignored.
void WakePresenter() {
    Presenter &p = ThePresenter();
    uint64_t one = 1;
    if (p.wakeFd >= 0 && write(p.wakeFd, &one, sizeof one) < 0) {
    }
}

bool TwinSameRect(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// An empty target is replaced, not widened, or the zero rectangle would pull the result to the
// corner: {0,0,0,0} with {50,60,80,90} gives {50,60,80,90}, not {0,0,80,90}. Two rectangles apart
// give the box around both, so more may be put than was damaged.
void TwinUnite(RECT &into, const RECT &r) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (into.left >= into.right || into.top >= into.bottom) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left), into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right), into.bottom = std::max(into.bottom, r.bottom);
}

// No overlap comes back as the zero rectangle and not as an inverted one: {0,0,10,10} and
// {20,0,30,10} would give left 20 and right 10. Loops over the result then simply do nothing.
RECT TwinMeet(const RECT &a, const RECT &b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
    return r;
}

bool TwinEmpty(const RECT &r) { return r.left >= r.right || r.top >= r.bottom; }

// ---- buffers (under the lock) ----

void FreeBuffer(Presenter &p, Twin &t) {
    // A shared segment only moves to the retired list, because the server may still read it and
    // this can run on a window's thread, which must not talk to the server.
    if (t.shmUsed) {
        p.retired.push_back(Retired{t.shm, t.shmAttached, t.image});
    } else if (t.image) {
        // The pixels belong to plain, not to the image; only the image structure is freed here.
        t.image->data = nullptr;
        X().XFree(t.image);
    }
    t.image = nullptr;
    t.shmUsed = t.shmAttached = false;
    t.plain.clear();
    t.plain.shrink_to_fit();
    t.buf = nullptr;
    t.w = t.h = 0;
}

// Shared memory when the server offers it. Any window's thread may make the
// memory; its X side (the image, attaching) is the presenter thread's.
bool MakeBuffer(Presenter &p, Twin &t, int w, int h) {
    // The old buffer goes first, so an empty size leaves the twin with no buffer at all, and
    // PutDamage skips such a twin.
    FreeBuffer(p, t);
    if (w <= 0 || h <= 0) return false;
    const size_t bytes = static_cast<size_t>(w) * h * 4;
    if (p.shm) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        // If either the segment or its mapping fails, buf stays null and the ordinary memory below
        // takes over; the caller sees no difference.
        if (id >= 0) {
            void *at = shmat(id, nullptr, 0);
            if (at != reinterpret_cast<void *>(-1)) {
                t.shm = ShmSegmentInfo{0, id, static_cast<char *>(at), 0};
                t.shmUsed = true;
                t.buf = reinterpret_cast<uint32_t *>(at);
            } else {
                // A segment outlives the process unless it is marked for removal, so one that
                // could not be mapped is removed at once.
                shmctl(id, IPC_RMID, nullptr);
            }
        }
    }
    if (!t.buf) {
        t.plain.assign(static_cast<size_t>(w) * h, 0);
        t.buf = t.plain.data();
    }
    t.w = w, t.h = h;
    // Each pixel becomes 0xC0C0C0C0, a light grey, for parts that composing leaves untouched, such
    // as a client area with no surface yet. Nothing of the old drawing is carried over, which is
    // why composed is cleared.
    std::memset(t.buf, 0xC0, bytes);
    t.composed = false;
    return true;
}

// The X image over a twin's buffer (presenter thread).
bool MakeImage(Presenter &p, Twin &t) {
    // One image serves the buffer for its whole life. FreeBuffer clears the pointer, so a resized
    // twin gets a new image of the new size here.
    if (t.image) return true;
    const unsigned w = static_cast<unsigned>(t.w), h = static_cast<unsigned>(t.h);
    t.image = t.shmUsed ? X().XShmCreateImage(p.dpy, p.visual, static_cast<unsigned>(p.depth), ZPixmap, t.shm.shmaddr, &t.shm, w, h)
                        : X().XCreateImage(p.dpy, p.visual, static_cast<unsigned>(p.depth), ZPixmap, 0,
                                           reinterpret_cast<char *>(t.buf), w, h, 32, t.w * 4);
    // Composing writes four bytes a pixel with no padding between rows, so a buffer 300 wide needs
    // rows of exactly 1200 bytes. An image laid out otherwise is dropped and nothing is put from
    // it.
    if (t.image && (t.image->bitsPerPixel != 32 || t.image->bytesPerLine != t.w * 4)) {
        t.image->data = nullptr;
        X().XFree(t.image);
        t.image = nullptr;
    }
    return t.image != nullptr;
}

// ---- composition (on a window's thread, under the lock) ----

uint32_t TwinPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Clipped to the clip and to the buffer, so callers may pass rectangles that hang over an edge or
// are empty.
void TwinFill(Twin &t, RECT r, const RECT &clip, uint32_t px) {
    r = TwinMeet(TwinMeet(r, clip), RECT{0, 0, t.w, t.h});
    for (int y = r.top; y < r.bottom; ++y) std::fill(t.buf + static_cast<size_t>(y) * t.w + r.left, t.buf + static_cast<size_t>(y) * t.w + r.right, px);
}

// Four one-pixel strips just inside the rectangle, whose right and bottom are exclusive:
// {0,0,10,10} touches rows 0 and 9 and columns 0 and 9.
void TwinOutline(Twin &t, const RECT &r, const RECT &clip, uint32_t px) {
    TwinFill(t, RECT{r.left, r.top, r.right, r.top + 1}, clip, px);
    TwinFill(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, clip, px);
    TwinFill(t, RECT{r.left, r.top, r.left + 1, r.bottom}, clip, px);
    TwinFill(t, RECT{r.right - 1, r.top, r.right, r.bottom}, clip, px);
}

// A surface's pixels at (x, y) of the twin, clipped.
void CopySurface(Twin &t, const Bitmap &s, int x, int y, const RECT &clip) {
    // The overlap is in twin coordinates and is turned back into surface ones below: a surface
    // placed at x 10 whose clip starts at 30 is read from its column 20.
    const RECT r = TwinMeet(TwinMeet(RECT{x, y, x + s.width, y + s.height}, clip), RECT{0, 0, t.w, t.h});
    if (TwinEmpty(r)) return;
    for (int row = r.top; row < r.bottom; ++row) {
        uint32_t *out = t.buf + static_cast<size_t>(row) * t.w + r.left;
        const int sy = row - y, sx = r.left - x, n = r.right - r.left;
        // The masks are tested as well as the depth: only with red, green and blue in these places
        // does a row have the twin's own layout and can be copied whole.
        if (s.bits == 32 && s.masks[0] == 0xFF0000 && s.masks[1] == 0xFF00 && s.masks[2] == 0xFF) {
            std::memcpy(out, RowOf(s, sy) + static_cast<size_t>(sx) * 4, static_cast<size_t>(n) * 4);
        } else if (s.bits == 24) {
            // Three bytes a pixel in the order blue, green, red: 10 20 30 in hexadecimal becomes
            // 0x302010.
            const uint8_t *in = RowOf(s, sy) + static_cast<size_t>(sx) * 3;
            for (int i = 0; i < n; ++i, in += 3) out[i] = uint32_t{in[2]} << 16 | uint32_t{in[1]} << 8 | in[0];
        } else {
            // other depths as the screen shows them: through their colours
            for (int i = 0; i < n; ++i) out[i] = TwinPixel(s.Read(sx + i, sy));
        }
    }
}

// Pixels (0x00RRGGBB, rows of the rectangle's width) put at a rectangle of
// the twin, inside the clip.
void TwinPut(Twin &t, const RECT &at, const RECT &clip, const uint32_t *px) {
    // The unclipped width is the source's row length, so indexing holds when the clip cuts the
    // left or top. For a rectangle {10,5,110,25} clipped from x 30, pixel (30,5) reads element 20
    // and (30,6) element 120. The source must cover the whole rectangle.
    const int w = at.right - at.left;
    const RECT r = TwinMeet(TwinMeet(at, clip), RECT{0, 0, t.w, t.h});
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            t.buf[static_cast<size_t>(y) * t.w + x] = px[static_cast<size_t>(y - at.top) * w + (x - at.left)] & 0xFFFFFF;
}

// Caption text drawn by the platform's own text code.
void DrawTitle(Twin &t, const RECT &bar, const RECT &clip, const std::string &text, uint32_t back) {
    const int w = bar.right - bar.left, h = bar.bottom - bar.top;
    if (w <= 0 || h <= 0 || text.empty()) return;
    ScratchDib dib(w, h);
    if (!dib.Bits()) return;
    // The text is drawn transparently and the whole scratch bitmap then replaces the bar, so it
    // must hold the bar's colour before the text goes on.
    for (int i = 0; i < w * h; ++i) dib.Bits()[i] = back;
    SetBkMode(dib.Dc(), TRANSPARENT);
    SetTextColor(dib.Dc(), RGB(255, 255, 255));
    // Starts 4 pixels in and is centred by height: a bar 19 high puts the text at y 3.
    TextOutA(dib.Dc(), 4, (h - 13) / 2, text.c_str(), static_cast<int>(text.size()));
    TwinPut(t, bar, clip, dib.Bits());
}

// A window's menu bar, as the platform draws it, with its top-left at org.
void DrawMenu(Twin &t, HWND h, POINT org, const RECT &clip) {
    std::vector<uint32_t> px;
    int w = 0, hgt = 0;
    if (RenderMenuBar(h, px, w, hgt)) TwinPut(t, RECT{org.x, org.y, org.x + w, org.y + hgt}, clip, px.data());
}

// The scroll bar strips of a window (window coordinates of the twin).
void DrawBars(Twin &t, const Window &w, const RECT &client, const RECT &clip) {
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    const uint32_t trough = TwinPixel(GetSysColor(COLOR_SCROLLBAR)), face = TwinPixel(GetSysColor(COLOR_BTNFACE)),
                   dark = TwinPixel(GetSysColor(COLOR_BTNSHADOW));
    for (int bar = 0; bar < 2; ++bar) {
        if (!w.barShown[bar]) continue;
        // The strips lie outside the client rectangle, to its right and below it, where the frame
        // has left room for them.
        const RECT strip = bar == SB_VERT ? RECT{client.right, client.top, client.right + cx, client.bottom}
                                          : RECT{client.left, client.bottom, client.right, client.bottom + cy};
        TwinFill(t, strip, clip, trough);
        const int len = bar == SB_VERT ? strip.bottom - strip.top : strip.right - strip.left;
        const int arrow = bar == SB_VERT ? cx : cy;
        // arrows at both ends, the thumb between them
        RECT a1 = strip, a2 = strip;
        if (bar == SB_VERT) a1.bottom = a1.top + arrow, a2.top = a2.bottom - arrow;
        else a1.right = a1.left + arrow, a2.left = a2.right - arrow;
        TwinFill(t, a1, clip, face), TwinOutline(t, a1, clip, dark);
        TwinFill(t, a2, clip, face), TwinOutline(t, a2, clip, dark);
        // Both ends count as positions, so 0 to 99 is a range of 100.
        const long range = static_cast<long>(w.scrollMax[bar]) - w.scrollMin[bar] + 1;
        const int track = len - 2 * arrow;
        // An empty range, or a track of 8 pixels or fewer, shows the two arrows and no thumb; the
        // division by range below relies on this test.
        if (range <= 0 || track <= 8) continue;
        const long page = w.scrollPage[bar] ? static_cast<long>(w.scrollPage[bar]) : 0;
        // The thumb takes the page's share of the track, but at least 8 pixels: page 25 of range
        // 100 on a track of 200 gives 50. Without a page it is as long as an arrow. The next line
        // keeps a page larger than the range inside the track.
        int size = page ? static_cast<int>(std::max<long>(8, track * page / range)) : arrow;
        size = std::min(size, track);
        // The furthest position is the range less one page. With range 100 and page 25 it is 75;
        // at that position a 50 pixel thumb on a 200 pixel track starts at 150 and ends exactly at
        // the track's end. The floor of 1 keeps the division below from being by zero.
        const long span = std::max<long>(1, range - std::max<long>(page, 1));
        const int at = static_cast<int>((track - size) * std::clamp<long>(w.scrollPos[bar] - w.scrollMin[bar], 0, span) / span);
        RECT thumb = strip;
        if (bar == SB_VERT) thumb.top = strip.top + arrow + at, thumb.bottom = thumb.top + size;
        else thumb.left = strip.left + arrow + at, thumb.right = thumb.left + size;
        TwinFill(t, thumb, clip, face), TwinOutline(t, thumb, clip, dark);
    }
    // The corner where both strips end belongs to neither, so it is filled separately.
    if (w.barShown[0] && w.barShown[1]) TwinFill(t, RECT{client.right, client.bottom, client.right + cx, client.bottom + cy}, clip, face);
}

using Kids = std::map<HWND, std::vector<std::pair<int64_t, HWND>>>;

// One window (frame, bars, client, children) at its place in the twin.
void ComposeWindow(Twin &t, HWND h, const Window &w, const RECT &topRect, const Kids &kids, RECT clip, bool top) {
    const RECT wr{w.rect.left, w.rect.top, w.rect.right, w.rect.bottom};
    // the window rectangle in twin coordinates
    RECT at = wr;
    if (!top) {
        // A child's rectangle is relative to its parent's client area, so the parent's client
        // origin on the screen is added and the twin's own origin taken off. With the top at 100
        // and the parent's client at 104, a child at 10 lands at 14.
        const POINT o = w.parent ? ClientOrigin(w.parent) : POINT{0, 0};
        OffsetRect(&at, o.x - topRect.left, o.y - topRect.top);
    } else {
        OffsetRect(&at, -topRect.left, -topRect.top);
    }
    // The clip only shrinks on the way down: a child gets its parent's client part, so it cannot
    // paint over the frame. An empty clip ends this branch of the recursion.
    clip = TwinMeet(clip, at);
    if (TwinEmpty(clip)) return;
    const int b = FrameBorder(w.style), e = EdgeWidth(w.exStyle), cap = CaptionHeight(w.style, w.exStyle);
    const SIZE cs = ClientSize(w);
    const int menu = MenuBarHeight(w);
    // From outside in: border, edge, caption, menu. With border 1, edge 2, caption 20 and menu 18
    // the client starts at (3,41) inside the window.
    const RECT client{at.left + b + e, at.top + b + e + cap + menu, at.left + b + e + cs.cx,
                      at.top + b + e + cap + menu + cs.cy};
    if (b) {
        const uint32_t face = TwinPixel(GetSysColor(COLOR_BTNFACE));
        TwinFill(t, at, clip, face);
        TwinOutline(t, at, clip, TwinPixel(GetSysColor(COLOR_WINDOWFRAME)));
    }
    if (e) {
        RECT in{at.left + b, at.top + b + cap, at.right - b, at.bottom - b};
        TwinOutline(t, in, clip, TwinPixel(GetSysColor(COLOR_BTNSHADOW)));
        if (e > 1) InflateRect(&in, -1, -1), TwinOutline(t, in, clip, TwinPixel(GetSysColor(COLOR_3DDKSHADOW)));
    }
    if (cap) {
        // One row shorter than the caption height, so a line of the frame's face colour stays
        // under the title.
        const RECT bar{at.left + b, at.top + b, at.right - b, at.top + b + cap - 1};
        // the system's caption colour, navy where the colour table has none
        const COLORREF caption = GetSysColor(COLOR_ACTIVECAPTION);
        const uint32_t back = caption ? TwinPixel(caption) : 0x000080;
        TwinFill(t, bar, clip, back);
        // the title stops short of the close box
        RECT textBar = bar;
        if (w.style & WS_SYSMENU) textBar.right -= cap;
        DrawTitle(t, textBar, clip, w.text, back);
        if (w.style & WS_SYSMENU) {
            // the close box: a button with a cross
            const int s = cap - 5;
            const RECT box{bar.right - s - 2, bar.top + 2, bar.right - 2, bar.top + 2 + s};
            TwinFill(t, box, clip, TwinPixel(GetSysColor(COLOR_BTNFACE)));
            TwinOutline(t, box, clip, TwinPixel(GetSysColor(COLOR_BTNSHADOW)));
            for (int i = 3; i < s - 3; ++i) {
                TwinFill(t, RECT{box.left + i, box.top + i, box.left + i + 1, box.top + i + 1}, clip, 0);
                TwinFill(t, RECT{box.right - 1 - i, box.top + i, box.right - i, box.top + i + 1}, clip, 0);
            }
        }
    }
    if (menu) DrawMenu(t, h, POINT{at.left + b + e, at.top + b + e + cap}, clip);
    DrawBars(t, w, client, clip);
    // The surface and the children are both held to this part; the frame and the bars above used
    // the wider clip.
    const RECT inner = TwinMeet(clip, client);
    if (TwinEmpty(inner)) return;
    // The shared pointer keeps the surface alive while it is copied, even if its window lets go of
    // it. A window without a surface keeps what was drawn beneath it.
    if (std::shared_ptr<Bitmap> s = WindowSurface(h)) CopySurface(t, *s, client.left, client.top, inner);
    auto it = kids.find(h);
    if (it == kids.end()) return;
    // bottom of the z-order first
    for (auto k = it->second.rbegin(); k != it->second.rend(); ++k) {
        std::shared_ptr<Window> cw = GetWindow(k->second);
        // A hidden or dying child is left out together with its whole subtree, since its children
        // are reached only through it.
        if (!cw || !(cw->style & WS_VISIBLE) || cw->destroying) continue;
        ComposeWindow(t, k->second, *cw, topRect, kids, inner, false);
    }
}

// Groups children by parent from one snapshot, so composing needs no search of the table for each
// window. The lists are sorted by z with the topmost first, which is why ComposeWindow walks them
// backwards.
Kids ChildMap() {
    Kids kids;
    for (const auto &kv : WindowTable().Snapshot())
        if ((kv.second->style & WS_CHILD) && kv.second->parent)
            kids[kv.second->parent].emplace_back(kv.second->z, reinterpret_cast<HWND>(kv.first));
    for (auto &kv : kids) std::sort(kv.second.begin(), kv.second.end());
    return kids;
}

// Climbs through the parents to the window that has the twin. Null means a window on the way was
// gone; the limit of 64 steps ends the climb should the parents form a loop.
HWND TwinTopOf(HWND h) {
    for (int depth = 0; h && depth < 64; ++depth) {
        std::shared_ptr<Window> w = GetWindow(h);
        if (!w) return nullptr;
        if (!(w->style & WS_CHILD) || !w->parent) return h;
        h = w->parent;
    }
    return nullptr;
}

// The size test matters to X as well: it refuses a window without width or height, and an X error
// ends presenting.
bool TwinShown(const Window &w) {
    return (w.style & WS_VISIBLE) && !(w.style & WS_MINIMIZE) && !w.destroying && w.rect.right > w.rect.left &&
           w.rect.bottom > w.rect.top;
}

// ---- the presenter thread ----

void EndPresenting();
void SayEnded(const std::string &why);

// Only records the error, since Xlib allows no requests from inside a handler. The exchange keeps
// the codes of the first one; Run looks at the flag at the end of its pass. Installing this also
// replaces Xlib's default handler, which ends the process.
int OnXError(Display *, ErrorEvent *e) {
    Presenter &p = ThePresenter();
    if (!p.xError.exchange(true)) p.errorCode = e->errorCode, p.errorRequest = e->requestCode;
    return 0;
}

// The message is printed here and not left to Run, because without the exit handler Xlib ends the
// process when this returns. ioError tells EndPresenting that the connection must not be used
// again.
int OnIOError(Display *) {
    ThePresenter().ioError = true;
    ThePresenter().ended = "the X connection was closed";
    SayEnded(ThePresenter().ended);
    ThePresenter().stop = true;
    g_presenting = false;
    return 0;
}

void OnIOErrorExit(Display *, void *) {
    // returning leaves the connection unusable but the process alive
}

void PutDamage(Presenter &p, Twin &t) {
    // Clipped because the damage may come from an Expose or from before a resize, and so reach
    // beyond the present buffer. It is cleared even when nothing can be put; an unmapped twin
    // loses nothing by that, as mapping damages the whole of it.
    RECT d = TwinMeet(t.damage, RECT{0, 0, t.w, t.h});
    t.damage = RECT{0, 0, 0, 0};
    if (TwinEmpty(d) || !t.mapped || !t.buf || !MakeImage(p, t)) return;
    const unsigned dw = static_cast<unsigned>(d.right - d.left), dh = static_cast<unsigned>(d.bottom - d.top);
    if (t.shmUsed) {
        if (!t.shmAttached) {
            X().XShmAttach(p.dpy, &t.shm);
            // The server must have attached the segment before it is marked for removal, hence the
            // wait. Once marked, it vanishes with its last user even if this process dies.
            X().XSync(p.dpy, 0);
            shmctl(t.shm.shmid, IPC_RMID, nullptr); // goes with the last detach
            t.shmAttached = true;
        }
        // The server copies from the segment some time after this call and no completion event is
        // asked for, so the memory may be given up only after a later XSync.
        X().XShmPutImage(p.dpy, t.xwin, p.gc, t.image, d.left, d.top, d.left, d.top, dw, dh, 0);
    } else {
        X().XPutImage(p.dpy, t.xwin, p.gc, t.image, d.left, d.top, d.left, d.top, dw, dh);
    }
}

// A cursor of the toolkit's own (its AND and XOR planes) as an X pixmap
// cursor: AND 0 shows XOR's black or white, AND 1 with XOR 1 (the screen
// inverted) shows black. A hidden cursor is an empty one.
XCursor PixmapCursor(Presenter &p, const Cursor *c) {
    // A null cursor gives one pixel with an empty mask, which shows nothing.
    const int w = c ? c->width : 1, h = c ? c->height : 1;
    // X rows are padded to bytes, the toolkit's planes to 16-bit words: a width of 20 takes 3
    // bytes in the one and 4 in the other.
    const size_t xstride = static_cast<size_t>((w + 7) / 8), wstride = static_cast<size_t>((w + 15) / 16 * 2);
    std::vector<char> source(xstride * h, 0), mask(xstride * h, 0);
    for (int y = 0; c && y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = y * wstride + x / 8;
            // A plane shorter than the size promises leaves its missing pixels transparent.
            if (at >= c->andPlane.size() || at >= c->xorPlane.size()) continue;
            // These planes hold the leftmost pixel in the highest bit, the reverse of X: x 0 is
            // read from bit 7 and written to bit 0. AND 1 with XOR 0 sets neither output, so the
            // pixel stays transparent.
            const bool a = (c->andPlane[at] >> (7 - x % 8)) & 1, o = (c->xorPlane[at] >> (7 - x % 8)) & 1;
            // X bitmaps: least significant bit first
            const char bit = static_cast<char>(1 << (x % 8));
            if (!a || o) mask[y * xstride + x / 8] |= bit;
            if (!a && o) source[y * xstride + x / 8] |= bit;
        }
    const x11::XID src = X().XCreateBitmapFromData(p.dpy, p.root, source.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
    const x11::XID msk = X().XCreateBitmapFromData(p.dpy, p.root, mask.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
    x11::Color white{0, 0xFFFF, 0xFFFF, 0xFFFF, 7, 0}, black{0, 0, 0, 0, 7, 0};
    // X refuses a hot spot outside the pixmap, and the error would end presenting, so it is
    // clamped: in a cursor 32 wide, 40 becomes 31.
    const XCursor made = X().XCreatePixmapCursor(p.dpy, src, msk, &white, &black,
                                                 static_cast<unsigned>(c ? std::clamp(c->hotX, 0, w - 1) : 0),
                                                 static_cast<unsigned>(c ? std::clamp(c->hotY, 0, h - 1) : 0));
    X().XFreePixmap(p.dpy, src);
    X().XFreePixmap(p.dpy, msk);
    return made;
}

// Window cursors: system cursors as X font cursors, the toolkit's own as
// pixmap cursors (kept while the handle lives).
XCursor XCursorFor(Presenter &p, HCURSOR hc, bool hidden) {
    if (hidden) {
        auto it = p.cursors.find(~uintptr_t{0});
        if (it != p.cursors.end()) return it->second;
        return p.cursors[~uintptr_t{0}] = PixmapCursor(p, nullptr);
    }
    uintptr_t id = 0;
    std::shared_ptr<Cursor> c = hc ? Cursors().Get(reinterpret_cast<uintptr_t>(hc)) : nullptr;
    if (c) id = c->stockId;
    // Only a cursor with planes of its own is drawn from them. The rest, icons included, go on to
    // the font shapes, where an id without a case gets the arrow.
    if (c && !id && !c->icon && !c->andPlane.empty()) {
        // The top bit keeps handles apart from the font shapes in the same map; a handle of value
        // 68 would otherwise find the arrow.
        const uintptr_t key = reinterpret_cast<uintptr_t>(hc) | (uintptr_t{1} << 63);
        auto it = p.cursors.find(key);
        if (it != p.cursors.end()) return it->second;
        return p.cursors[key] = PixmapCursor(p, c.get());
    }
    unsigned shape = 68; // left_ptr
    switch (id) {
    case 32513: shape = 152; break; // IBEAM: xterm
    case 32514: shape = 150; break; // WAIT: watch
    case 32515: shape = 34; break;  // CROSS: crosshair
    case 32516: shape = 22; break;  // UPARROW: center_ptr
    case 32642: shape = 14; break;  // SIZENWSE: bottom_right_corner
    case 32643: shape = 12; break;  // SIZENESW: bottom_left_corner
    case 32644: shape = 108; break; // SIZEWE: sb_h_double_arrow
    case 32645: shape = 116; break; // SIZENS: sb_v_double_arrow
    case 32646: shape = 52; break;  // SIZEALL: fleur
    case 32648: shape = 0; break;   // NO: X_cursor
    case 32649: shape = 60; break;  // HAND: hand2
    case 32650: shape = 150; break; // APPSTARTING: watch
    case 32651: shape = 92; break;  // HELP: question_arrow
    default: break;
    }
    // Keyed by shape and not by id, so ids 32514 and 32650, both shape 150, share one X cursor.
    auto it = p.cursors.find(shape);
    if (it != p.cursors.end()) return it->second;
    const XCursor made = X().XCreateFontCursor(p.dpy, shape);
    p.cursors[shape] = made;
    return made;
}

void PostInput(const Twin &t, const PresentInput &in) { QueueInput(t.tid, in); }

void HandleEvent(Presenter &p, Event &ev) {
    // Held for the whole event, because a window's thread may add twins or replace buffers
    // meanwhile. Events still queued for a destroyed window find no entry in byX and are dropped.
    std::lock_guard<std::mutex> lock(p.mu);
    auto bx = p.byX.find(ev.any.window);
    if (bx == p.byX.end()) return; // a window already gone
    auto tw = p.twins.find(bx->second);
    if (tw == p.twins.end()) return;
    Twin &t = *tw->second;
    PresentInput in{};
    in.top = t.hwnd;
    switch (ev.type) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify: {
        in.kind = ev.type == ButtonPress ? PresentInput::Press : ev.type == ButtonRelease ? PresentInput::Release
                                                                                          : PresentInput::Motion;
        // the root's coordinates: a grabbed pointer may be over no window of ours
        in.x = ev.input.xRoot;
        in.y = ev.input.yRoot;
        in.state = ev.input.state;
        in.detail = ev.type == ButtonPress || ev.type == ButtonRelease ? ev.input.detail : 0;
        in.time = ev.input.time;
        PostInput(t, in);
        break;
    }
    case EnterNotify:
    case LeaveNotify:
        // a grab's crossings are not the pointer moving
        if (ev.crossing.mode != 0) break;
        // Entering counts as motion because the event carries a position, and the pointer may then
        // rest without another motion event.
        in.kind = ev.type == EnterNotify ? PresentInput::Motion : PresentInput::Leave;
        in.x = ev.crossing.xRoot;
        in.y = ev.crossing.yRoot;
        in.state = ev.crossing.state;
        in.time = ev.crossing.time;
        PostInput(t, in);
        break;
    case KeyPress:
    case KeyRelease: {
        char text[8] = {};
        KeySym sym = 0;
        const int n = X().XLookupString(&ev.input, text, sizeof text, &sym, nullptr);
        in.kind = ev.type == KeyPress ? PresentInput::KeyDown : PresentInput::KeyUp;
        in.vk = VirtualKeyOf(sym);
        // Only a single byte counts as a character; a key that yields no text, such as an arrow,
        // goes on with its virtual key alone. With neither of the two the event is dropped.
        in.ch = n == 1 ? static_cast<unsigned char>(text[0]) : 0;
        in.state = ev.input.state;
        if (!in.vk && !in.ch) break;
        // keys go to the thread of the window with the focus
        DWORD tid = t.tid;
        // X delivers the key to the focused twin, but the window with the platform's focus may
        // belong to another thread. The twin's own thread is the fallback when there is none.
        if (HWND f = GetFocus())
            if (std::shared_ptr<Window> fw = GetWindow(f)) tid = fw->tid;
        QueueInput(tid, in);
        break;
    }
    case Expose:
        // No repaint is asked of the window: its pixels are still in the buffer, and Reconcile
        // puts them in the same pass.
        TwinUnite(t.damage, RECT{ev.expose.x, ev.expose.y, ev.expose.x + ev.expose.width, ev.expose.y + ev.expose.height});
        break;
    case ConfigureNotify: {
        const RECT now{ev.configure.x, ev.configure.y, ev.configure.x + ev.configure.width,
                       ev.configure.y + ev.configure.height};
        // The server also reports the moves Reconcile itself makes. Those match placed, which was
        // updated when the request was sent, and stop here.
        if (TwinSameRect(now, t.placed)) break;
        // moved or sized by someone else: the window follows
        t.placed = now;
        in.kind = PresentInput::Configure;
        in.x = now.left, in.y = now.top;
        in.w = now.right - now.left, in.h = now.bottom - now.top;
        PostInput(t, in);
        break;
    }
    default: break;
    }
}

// Twins follow the top-level windows: made, placed, shown and dropped.
void Reconcile(Presenter &p) {
    // The steps depend on their order: unwanted twins go first, the rest are then made, placed,
    // mapped and put, the grab and the focus follow because they need mapped windows, and retired
    // memory comes last to catch what this pass gave up.
    std::vector<std::pair<HWND, std::shared_ptr<Window>>> tops;
    for (const auto &kv : WindowTable().Snapshot())
        if (!(kv.second->style & WS_CHILD) && TwinShown(*kv.second)) tops.emplace_back(reinterpret_cast<HWND>(kv.first), kv.second);
    // lower windows first, so that mapping raises the higher ones last
    std::sort(tops.begin(), tops.end(), [](const auto &a, const auto &b) { return a.second->z > b.second->z; });
    const HWND active = GetActiveWindow();
    std::lock_guard<std::mutex> lock(p.mu);
    for (auto it = p.twins.begin(); it != p.twins.end();) {
        bool wanted = false;
        for (const auto &tp : tops) wanted = wanted || tp.first == it->first;
        if (wanted) {
            ++it;
            continue;
        }
        Twin &t = *it->second;
        if (t.xwin) {
            if (p.grabbed == t.xwin) p.grabbed = 0; // the grab goes with the window
            X().XDestroyWindow(p.dpy, t.xwin);
            p.byX.erase(t.xwin);
        }
        FreeBuffer(p, t);
        if (p.focused == it->first) p.focused = nullptr;
        it = p.twins.erase(it);
    }
    for (const auto &[h, w] : tops) {
        std::unique_ptr<Twin> &slot = p.twins[h];
        if (!slot) {
            slot = std::make_unique<Twin>();
            slot->hwnd = h;
        }
        Twin &t = *slot;
        t.tid = w->tid;
        const RECT r = w->rect;
        if (!t.xwin) {
            SetWindowAttributes a{};
            // No window manager places, decorates or focuses such a window, so its place stays the
            // platform's own and the focus has to be set by hand below.
            a.overrideRedirect = 1;
            a.eventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                          LeaveWindowMask | PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;
            // Depth 0 and a null visual take the root's. The zeroed background pixmap means none,
            // so the server does not paint over newly exposed parts before the pixels arrive.
            t.xwin = X().XCreateWindow(p.dpy, p.root, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                                       static_cast<unsigned>(r.bottom - r.top), 0, 0, InputOutput, nullptr,
                                       CWBackPixmap | CWBorderPixel | CWOverrideRedirect | CWEventMask, &a);
            p.byX[t.xwin] = h;
            t.placed = r;
        }
        if (t.composed && t.xname != t.title) {
            // the window's title is the X window's name (what xdotool and
            // xwininfo show), as its own thread last drew it
            X().XStoreName(p.dpy, t.xwin, t.title.c_str());
            t.xname = t.title;
        }
        if (!TwinSameRect(r, t.placed)) {
            X().XMoveResizeWindow(p.dpy, t.xwin, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                                  static_cast<unsigned>(r.bottom - r.top));
            t.placed = r;
        }
        // the window's thread composes a buffer of the new size
        if (t.w != r.right - r.left || t.h != r.bottom - r.top) QueueCompose(t.tid, h);
        // Mapping waits for the first whole compose, so no unfinished window appears. Nothing
        // could be put before this moment, hence the full damage.
        if (t.composed && !t.mapped) {
            X().XMapRaised(p.dpy, t.xwin);
            t.mapped = true;
            t.damage = RECT{0, 0, t.w, t.h};
        }
        if (t.mapped && (t.damage.right > t.damage.left)) PutDamage(p, t);
    }
    // a window holding the capture gets the pointer wherever it goes, as
    // a menu or a dropped list needs: the pointer is grabbed
    HWND capture = GetCapture();
    // The capture may be held by a child, which has no X window, so the grab goes to the twin of
    // its top-level window.
    HWND captureTop = capture ? TwinTopOf(capture) : nullptr;
    auto ct = captureTop ? p.twins.find(captureTop) : p.twins.end();
    if (ct != p.twins.end() && ct->second->mapped) {
        if (p.grabbed != ct->second->xwin) {
            const unsigned mask = static_cast<unsigned>(ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask);
            // Zero is success. If another client holds the pointer, grabbed stays as it was and
            // the next pass tries again.
            if (X().XGrabPointer(p.dpy, ct->second->xwin, 1, mask, GrabModeAsync, GrabModeAsync, 0, 0, 0) == 0)
                p.grabbed = ct->second->xwin;
        }
    } else if (p.grabbed) {
        X().XUngrabPointer(p.dpy, 0);
        p.grabbed = 0;
    }
    // the X focus follows the active window
    if (active != p.focused) {
        // X refuses the focus to a window that is not viewable, and that error would end
        // presenting. Until the twin is mapped, focused keeps its old value and a later pass
        // repeats the attempt.
        auto it = p.twins.find(active);
        if (it != p.twins.end() && it->second->mapped) {
            X().XSetInputFocus(p.dpy, it->second->xwin, RevertToParent, 0);
            p.focused = active;
        }
    }
    // retired shared memory once the server is done with it
    if (!p.retired.empty()) {
        // The first wait lets the server finish the puts that read these segments, the second lets
        // the detaching take effect; only then is the memory unmapped. A segment that was never
        // attached has not been marked for removal by PutDamage and is marked here.
        X().XSync(p.dpy, 0);
        for (Retired &r : p.retired) {
            if (r.attached) X().XShmDetach(p.dpy, &r.shm);
            if (r.image) {
                r.image->data = nullptr;
                X().XFree(r.image);
            }
        }
        X().XSync(p.dpy, 0);
        for (Retired &r : p.retired) {
            shmdt(r.shm.shmaddr);
            if (!r.attached) shmctl(r.shm.shmid, IPC_RMID, nullptr);
        }
        p.retired.clear();
    }
}

void SetCursorOf(Presenter &p) {
    const HCURSOR hc = GetCursor();
    YxTestCursorInfo info{};
    YxTestCursorState(&info);
    const bool hidden = info.nShowCount < 0;
    std::lock_guard<std::mutex> lock(p.mu);
    // Runs on every pass, so an unchanged cursor must cost no requests.
    if (hc == p.lastCursor && hidden == p.lastHidden && p.twins.size() == p.cursorTwins) return;
    p.lastCursor = hc, p.lastHidden = hidden, p.cursorTwins = p.twins.size();
    const XCursor c = XCursorFor(p, hc, hidden);
    for (auto &kv : p.twins)
        if (kv.second->xwin) X().XDefineCursor(p.dpy, kv.second->xwin, c);
}

void Run() {
    Presenter &p = ThePresenter();
    const int xfd = X().XConnectionNumber(p.dpy);
    while (!p.stop) {
        int timeout = NextTimerDelay(ClockNow());
        // A timer due in 40 ms gives 40, one due in 900 gives 250, and so does a negative delay.
        // The limit also lets changes that send no wake, such as a new cursor, be noticed within a
        // quarter of a second.
        if (timeout < 0 || timeout > 250) timeout = 250;
        pollfd fds[2] = {{xfd, POLLIN, 0}, {p.wakeFd, POLLIN, 0}};
        // Xlib may already have read events into its own queue, where the socket no longer shows
        // them; polling then would sleep with work at hand.
        if (!X().XPending(p.dpy)) poll(fds, 2, timeout);
        if (p.stop) break;
        if (fds[1].revents & POLLIN) {
            uint64_t v;
            // One read sets the counter back to zero, so all wakes up to now are answered by this
            // pass.
            if (read(p.wakeFd, &v, sizeof v) < 0) {
            }
        }
        FireDueTimers(ClockNow());
        // The limit keeps a flood of motion from holding back the drawing. What is left over stays
        // queued, and the next pass does not sleep because XPending reports it.
        for (int n = 0; !p.stop && n < 4096 && X().XPending(p.dpy) > 0; ++n) {
            Event ev{};
            X().XNextEvent(p.dpy, &ev);
            // The connection may have broken inside XNextEvent, and then ev holds no event to
            // handle.
            if (p.stop) break;
            HandleEvent(p, ev);
        }
        if (p.stop) break;
        uint64_t asked;
        {
            std::lock_guard<std::mutex> lock(p.syncMu);
            // Read before Reconcile, so a round counts only if a whole pass ran after it was asked
            // for. If 3 is read here and a fourth request arrives during the pass, syncDone
            // becomes 3 and the fourth waits for the next pass.
            asked = p.syncAsked;
        }
        Reconcile(p);
        SetCursorOf(p);
        if (asked != p.syncDone) {
            // the server has done everything sent before this
            X().XSync(p.dpy, 0);
            std::lock_guard<std::mutex> lock(p.syncMu);
            p.syncDone = asked;
            p.syncCv.notify_all();
        } else {
            X().XFlush(p.dpy);
        }
        // Errors arrive some time after the request that caused them, so they are looked for once
        // per pass. The connection itself still works, and EndPresenting closes it properly.
        if (p.xError) {
            char why[96];
            snprintf(why, sizeof why, "X error %d on request %d", p.errorCode, p.errorRequest);
            p.ended = why;
            SayEnded(why);
            break;
        }
    }
    EndPresenting();
}

// The X side goes: windows, cursors, shared memory and the connection, when
// it still works; a lost connection is only let go.
void Teardown(Presenter &p, bool usable) {
    // Works through the same stages as Reconcile: freeing the buffers moves shared ones to the
    // retired list, the server detaches, the sync confirms it, and the memory is then unmapped.
    // The twins stay in the map, without buffers, for EndPresenting to clear.
    std::lock_guard<std::mutex> lock(p.mu);
    for (auto &kv : p.twins) {
        Twin &t = *kv.second;
        if (usable && t.xwin) X().XDestroyWindow(p.dpy, t.xwin);
        FreeBuffer(p, t);
    }
    for (Retired &r : p.retired) {
        if (usable && r.attached) X().XShmDetach(p.dpy, &r.shm);
        if (r.image) {
            r.image->data = nullptr;
            X().XFree(r.image);
        }
    }
    if (usable) X().XSync(p.dpy, 0);
    for (Retired &r : p.retired) {
        shmdt(r.shm.shmaddr);
        shmctl(r.shm.shmid, IPC_RMID, nullptr);
    }
    p.retired.clear();
    if (usable) {
        for (auto &kv : p.cursors) X().XFreeCursor(p.dpy, kv.second);
        X().XCloseDisplay(p.dpy);
    }
    // Cursor ids mean nothing on another connection, so they are forgotten even when they could
    // not be freed. The resets below make the next presenter define its cursor and focus afresh.
    p.cursors.clear();
    p.dpy = nullptr;
    p.focused = nullptr;
    p.grabbed = 0;
    p.lastCursor = reinterpret_cast<HCURSOR>(-1);
    p.cursorTwins = 0;
}

// Said once, where the end is decided, before presenting is seen to end.
void SayEnded(const std::string &why) {
    fprintf(stderr, "yxplatform: %s; the windows are no longer shown\n", why.c_str());
    fflush(stderr);
}

void EndPresenting() {
    Presenter &p = ThePresenter();
    // Cleared first, so that waiters in YxTestPresentSync see the end when they are woken.
    // Notifying under syncMu means none can miss it between testing the condition and going to
    // sleep.
    g_presenting = false;
    {
        std::lock_guard<std::mutex> lock(p.syncMu);
        p.syncCv.notify_all();
    }
    std::vector<DWORD> threads;
    {
        // The thread ids are kept only in the twins, so they are collected before the twins are
        // cleared.
        std::lock_guard<std::mutex> lock(p.mu);
        for (auto &kv : p.twins) threads.push_back(kv.second->tid);
    }
    Teardown(p, !p.ioError);
    {
        std::lock_guard<std::mutex> lock(p.mu);
        p.twins.clear();
        p.byX.clear();
    }
    // the programs' message loops end, as when a session closes
    std::sort(threads.begin(), threads.end());
    // A thread with several windows gets one WM_QUIT, not one for each.
    threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
    for (DWORD tid : threads) {
        PostToThread(tid, nullptr, WM_QUIT, 0, 0);
        WakeThread(tid);
    }
    DropQueuedInput();
    // Last of all: from here YxPresentOpen may fill the presenter's fields again.
    p.running = false;
}

} // namespace

void PresentFailed(const char *why) {
    if (!Presenting()) return;
    Presenter &p = ThePresenter();
    {
        std::lock_guard<std::mutex> lock(p.mu);
        // The first reason stands; a later failure neither replaces it nor prints a second
        // message.
        if (!p.ended.empty()) return;
        p.ended = why;
    }
    SayEnded(why);
    p.stop = true;
    g_presenting = false;
    WakePresenter();
}

// Composes on the calling thread, straight into the twin's buffer, and leaves only the put to the
// presenter. A null rectangle means the whole client area, or for a top-level window the frame as
// well.
void PresentDamage(HWND h, const RECT *client) {
    if (!Presenting()) return;
    const HWND top = TwinTopOf(h);
    std::shared_ptr<Window> tw = top ? GetWindow(top) : nullptr;
    if (!tw || !TwinShown(*tw)) return;
    std::shared_ptr<Window> w = GetWindow(h);
    if (!w || !IsWindowVisible(h)) return;
    Presenter &p = ThePresenter();
    const Kids kids = ChildMap();
    std::lock_guard<std::mutex> lock(p.mu);
    // The window may be drawn before the presenter has noticed it. The twin made here has no X
    // window yet; Reconcile adds one after the wake.
    std::unique_ptr<Twin> &slot = p.twins[top];
    if (!slot) {
        slot = std::make_unique<Twin>();
        slot->hwnd = top;
        slot->tid = tw->tid;
    }
    Twin &t = *slot;
    const RECT tr = tw->rect;
    const int ww = tr.right - tr.left, wh = tr.bottom - tr.top;
    // A partial compose repairs only the client part, so a changed title or style, which alters
    // the frame, asks for everything, as does a buffer not yet filled.
    bool whole = !t.composed || t.title != tw->text || t.style != tw->style || (h == top && !client);
    if (t.w != ww || t.h != wh) {
        if (!MakeBuffer(p, t, ww, wh)) return;
        whole = true;
    }
    RECT area{0, 0, ww, wh};
    HWND from = top;
    if (!whole) {
        // the window's client part (or the given rectangle of it), and what lies over it
        const POINT o = ClientOrigin(h);
        const SIZE cs = ClientSize(*w);
        RECT c{0, 0, cs.cx, cs.cy};
        if (client) c = TwinMeet(c, *client);
        // From client to twin coordinates: with the window at (100,100) and its client at
        // (104,123), the rectangle {10,10,50,30} becomes {14,33,54,53}.
        OffsetRect(&c, o.x - tr.left, o.y - tr.top);
        area = c;
    }
    if (TwinEmpty(area)) return;
    // Starts from the top window even for a small area, so that parents, siblings and children
    // come out in their proper order; the area serves as the clip.
    ComposeWindow(t, from, *tw, tr, kids, area, true);
    if (whole) {
        // Recorded only after a whole compose. Noting the new title after a partial one would
        // leave the old caption on the screen.
        t.composed = true;
        t.title = tw->text;
        t.style = tw->style;
    }
    TwinUnite(t.damage, area);
    WakePresenter();
}

void PresentChanged(HWND h) {
    if (!Presenting()) return;
    // The top-level window with no rectangle makes PresentDamage compose everything, frame
    // included. For a hidden or destroyed window it does nothing, and the wake below is what lets
    // Reconcile drop the twin.
    if (HWND top = TwinTopOf(h)) PresentDamage(top, nullptr);
    WakePresenter();
}

void PresentWake() {
    if (Presenting()) WakePresenter();
}

void PresentFromEnvironment() {
    static std::once_flag once;
    // The environment is looked at once per process; later calls do nothing, even if the display
    // could not be opened.
    std::call_once(once, [] {
        const char *want = getenv("YX_PRESENT");
        if (!want || strcmp(want, "x11") != 0) return;
        const char *display = getenv("DISPLAY");
        if (!display || !*display) {
            fprintf(stderr, "yxplatform: YX_PRESENT=x11 without DISPLAY; the windows stay off screen\n");
            return;
        }
        YxPresentOpen(display);
    });
}

// Topmost first, as z grows downwards. ComposeTopLevel expects this order and draws from the back
// of the list.
std::vector<HWND> ShownTopLevel(const RECT &r) {
    std::vector<std::pair<int64_t, HWND>> all;
    for (const auto &kv : WindowTable().Snapshot()) {
        const Window &w = *kv.second;
        if ((w.style & WS_CHILD) || !TwinShown(w) || TwinEmpty(TwinMeet(w.rect, r))) continue;
        all.emplace_back(w.z, reinterpret_cast<HWND>(kv.first));
    }
    std::sort(all.begin(), all.end());
    std::vector<HWND> out;
    for (const auto &p : all) out.push_back(p.second);
    return out;
}

void ComposeTopLevel(uint32_t *buf, int w, int h, POINT origin, const RECT &clip, const std::vector<HWND> &tops) {
    // A temporary twin that borrows the caller's pixels. It has no image and no segment, so
    // nothing is freed with it, and no other thread can reach it, so the presenter's lock is not
    // needed.
    Twin t;
    t.w = w, t.h = h, t.buf = buf;
    const Kids kids = ChildMap();
    const RECT at{origin.x, origin.y, origin.x, origin.y};
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (std::shared_ptr<Window> tw = GetWindow(*it); tw && TwinShown(*tw)) ComposeWindow(t, *it, *tw, at, kids, clip, true);
}

} // namespace yx::plat

using namespace yx::plat;
using namespace yx::plat::x11::names;
using yx::plat::x11::Display;
using yx::plat::x11::Library;
using yx::plat::x11::Visual;
using yx::plat::x11::X;

YXPLAT_API BOOL YxPresentOpen(const char *pszDisplay) {
    Presenter &p = ThePresenter();
    // Two callers at once would otherwise both open a connection; the second now finds presenting
    // under way and returns TRUE.
    static std::mutex opening;
    std::lock_guard<std::mutex> once(opening);
    if (Presenting()) return TRUE;
    // a presenter that ended finishes its clean-up first
    for (int i = 0; i < 400 && p.running; ++i) usleep(5000);
    if (p.running) return FALSE;
    const Library &x = X();
    if (!x.ok) {
        fprintf(stderr, "yxplatform: libX11.so.6 could not be loaded; the windows stay off screen\n");
        return FALSE;
    }
    Display *dpy = x.XOpenDisplay(pszDisplay);
    if (!dpy) {
        fprintf(stderr, "yxplatform: cannot open display \"%s\"\n", pszDisplay ? pszDisplay : "");
        return FALSE;
    }
    const int screen = x.XDefaultScreen(dpy);
    Visual *visual = x.XDefaultVisual(dpy, screen);
    const int depth = x.XDefaultDepth(dpy, screen);
    // little-endian 24-bit true colour in 32-bit pixels is what the surfaces hold
    bool pixels32 = false;
    if (visual && depth == 24) {
        uint32_t probe = 0;
        // A one-pixel image shows how many bits Xlib uses per pixel at depth 24, which the depth
        // alone does not tell. Its data is a local variable, so the pointer is cleared before the
        // image is freed.
        if (auto *im = x.XCreateImage(dpy, visual, 24, ZPixmap, 0, reinterpret_cast<char *>(&probe), 1, 1, 32, 4)) {
            pixels32 = im->bitsPerPixel == 32;
            im->data = nullptr;
            x.XFree(im);
        }
    }
    if (!pixels32 || visual->cls != TrueColor || visual->redMask != 0xFF0000 || visual->greenMask != 0xFF00 ||
        visual->blueMask != 0xFF || x.XImageByteOrder(dpy) != 0) {
        fprintf(stderr, "yxplatform: display \"%s\" is not 24-bit true colour; the windows stay off screen\n",
                pszDisplay ? pszDisplay : "");
        x.XCloseDisplay(dpy);
        return FALSE;
    }
    // Installed before the thread starts, so its very first request is already covered.
    x.XSetErrorHandler(OnXError);
    x.XSetIOErrorHandler(OnIOError);
    if (x.XSetIOErrorExitHandler) x.XSetIOErrorExitHandler(dpy, OnIOErrorExit, nullptr);
    // The fields are filled before g_presenting is set, because other threads may use them from
    // that moment. Were ended left over from an earlier run, PresentFailed would take the new
    // presenter for finished and return.
    p.stop = false;
    p.xError = false;
    p.ioError = false;
    p.ended.clear();
    p.dpy = dpy;
    p.screen = screen;
    p.visual = visual;
    p.depth = depth;
    p.root = x.XRootWindow(dpy, screen);
    p.gc = x.XDefaultGC(dpy, screen);
    p.shm = x.shm && x.XShmQueryExtension(dpy) && !getenv("YX_PRESENT_NOSHM");
    // Non-blocking, so neither a wake nor the read in Run can hang on it.
    if (p.wakeFd < 0) p.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); // kept: any thread may write it
    // the virtual screen is the X screen; time is real from now on
    YxTestSetScreen(32, x.XDisplayWidth(dpy, screen), x.XDisplayHeight(dpy, screen), nullptr, 0);
    UseRealClock();
    g_presenting = true;
    // Set here and not in the thread, or a second open could find it false before the thread had
    // begun.
    p.running = true;
    p.thread = std::thread(Run);
    // Nobody joins it; running is how its end is known.
    p.thread.detach();
    // what is on the virtual screen already shows
    for (const auto &kv : WindowTable().Snapshot())
        if (!(kv.second->style & WS_CHILD) && TwinShown(*kv.second)) InvalidateRect(reinterpret_cast<HWND>(kv.first), nullptr, TRUE);
    WakePresenter();
    return TRUE;
}

YXPLAT_API BOOL YxTestPresentSync(DWORD nTimeoutMs) {
    if (!Presenting()) return FALSE;
    // the calling thread's windows are painted first, as its loop would
    PaintAll();
    Presenter &p = ThePresenter();
    std::unique_lock<std::mutex> lock(p.syncMu);
    // The caller's round number. The lock is dropped for the wake, and a pass that finishes in
    // between is not missed, because wait_for tests the condition before it sleeps. A timeout or
    // the end of presenting gives FALSE.
    const uint64_t want = ++p.syncAsked;
    lock.unlock();
    WakePresenter();
    lock.lock();
    return p.syncCv.wait_for(lock, std::chrono::milliseconds(nTimeoutMs), [&] { return p.syncDone >= want || !Presenting(); }) &&
                   Presenting()
               ? TRUE
               : FALSE;
}

YXPLAT_API BOOL YxPresenting(void) { return yx::plat::Presenting() ? TRUE : FALSE; }
