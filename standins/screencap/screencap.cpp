// Stand-in for the outside screen-capture library: captures from the
// platform's virtual screen (the wallpaper drawn on the screen device with
// the visible top-level windows over it) or, with YX_SCREENCAP_X_DISPLAY set,
// full-screen and area pixels from that X display; resources from PE files.
// One capture operation at a time for the process; it runs on the messages
// of the thread that started it (hot key, delay, interval, user input).
#include <yx/yxdisplay.h>
#include <yx/yxregion.h>
#include <yx/yxscreencapture.h>

#include "export_guard.h"
#include "peres.h"
#include "screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace yx::scr;

namespace {

constexpr int kOk = 1;
constexpr UINT_PTR kTimer = 1;
constexpr int kHotKeyId = 1, kCancelId = 2;

// The options for the whole process. Begin copies them into the operation it starts, so a change
// made while one runs counts from the next one on.
YORLCAPTUREOPTION g_opt = {nullptr, nullptr, 0, 0, 27, 0, 1, 10};
// Kept outside Operation, because End wipes g_op after every operation and this callback has to
// survive until it is replaced.
CAPTUREHOTKEYCALLBACK g_hotKeyCallback = nullptr;
void *g_hotKeyUser = nullptr;

enum class Kind { Window, Wallpaper, FullScreen, Menu, UnderCursor, Selected, Area, Cursor };
// A capture moves from WaitHotKey (if there is a hot key) through Delay (if there is one) to its
// first image, then Interval between images. UserInput stands in for the image while the mouse
// draws or picks. WndProc acts on a message only if the phase expects it.
enum class Phase { Idle, WaitHotKey, Delay, Interval, UserInput };

// Everything one capture knows, so that assigning a fresh Operation is a full reset. The bitmap,
// info and user pointers are the caller's and are only stored here, so they must stay valid until
// the operation ends.
struct Operation {
    Phase phase = Phase::Idle;
    Kind kind = Kind::FullScreen;
    HWND target = nullptr; // Y_CaptureWindow
    int windowType = SCR_CAP_WINDOW;
    struct_YORL_Bitmap *bitmap = nullptr;
    YORLCAPTUREINFO *info = nullptr;
    CAPTURECALLBACK callback = nullptr;
    void *user = nullptr;
    YORLCAPTUREAREAOPTION area{};
    YORLCAPTUREOBJECTOPTION object{};
    COLORREF transparent = 0xFFFFFF;
    YORLCAPTUREOPTION opt{};
    // Images handed over since StartSeries. TakeOne also compares it before and after Deliver to
    // learn whether the image got through.
    int taken = 0;
    bool hotKeyRegistered = false, cancelRegistered = false;
    // drawing an area
    std::vector<POINT> points;
    bool dragging = false;
};
Operation g_op;
// Made on first use and kept between operations; End releases its timer, keys and mouse capture
// but does not destroy it.
HWND g_wnd = nullptr;

LRESULT WndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

HWND InputWindow() {
    // A window that has been destroyed meanwhile is replaced by a new one; the class is registered
    // only once.
    if (g_wnd && IsWindow(g_wnd)) return g_wnd;
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = WndProc;
        wc.lpszClassName = "YxScreenCaptureInput";
        RegisterClassA(&wc);
        registered = true;
    }
    // never shown: it takes the mouse capture and the hot keys, and stays out
    // of what is captured
    g_wnd = CreateWindowExA(WS_EX_TOOLWINDOW, "YxScreenCaptureInput", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            nullptr, nullptr);
    return g_wnd;
}

// The one way back to Idle. It may be called when nothing runs, since the flags of an idle
// operation are false.
void End() {
    if (g_wnd) {
        KillTimer(g_wnd, kTimer);
        if (g_op.hotKeyRegistered) UnregisterHotKey(g_wnd, kHotKeyId);
        if (g_op.cancelRegistered) UnregisterHotKey(g_wnd, kCancelId);
        // Released only if this window holds the mouse capture, so that another window's capture
        // is left alone.
        if (GetCapture() == g_wnd) ReleaseCapture();
    }
    // Must come last: the flags read above say which hot keys are still to be unregistered.
    g_op = Operation{};
}

UINT ToPlatformModifiers(uint32_t m) {
    UINT r = 0;
    if (m & SCR_MOD_ALT) r |= MOD_ALT;
    if (m & SCR_MOD_CONTROL) r |= MOD_CONTROL;
    if (m & SCR_MOD_SHIFT) r |= MOD_SHIFT;
    return r;
}

// The upper limits are exclusive for the times and inclusive for the count: a delay of 60999
// passes and 61000 fails, while a count of 120 passes and 121 fails. Zero is legal everywhere: no
// delay, no limit on the count, no key.
int CheckOptions(const YORLCAPTUREOPTION &o) {
    if (o.nDelay < 0) return ERROR_CAPTURE_DELAY_LESS_THAN_ZERO;
    if (o.nDelay >= 61000) return ERROR_CAPTURE_INVALID_DELAY;
    if (o.nCount < 0 || o.nCount > 120) return ERROR_CAPTURE_INVALID_COUNT;
    if (o.nInterval < 0 || o.nInterval >= 61000) return ERROR_CAPTURE_INVALID_INTERVAL;
    if (o.nHotKey < 0 || o.nHotKey > 255 || o.nCancelKey < 0 || o.nCancelKey > 255 || o.uHotKeyModifiers > 7)
        return -13;
    return kOk;
}

// A hot key that is the cancel key cannot start a capture (judged when one
// starts: the options are written one field at a time).
int CheckKeys(const YORLCAPTUREOPTION &o) {
    // With both keys at 27 and no modifiers the capture is refused; adding a modifier makes the
    // two combinations differ, because the cancel key is registered without any.
    if (o.nHotKey && o.nHotKey == o.nCancelKey && !o.uHotKeyModifiers)
        return ERROR_CAPTURE_HOTKEY_CONFILCTS_WITH_CANCELKEY;
    return kOk;
}

int CheckArea(const YORLCAPTUREAREAOPTION &a) {
    if (a.nAreaType < SCR_CAP_AREA_TRIANGLE || a.nAreaType > SCR_CAP_AREA_FREEHAND)
        return ERROR_CAPTURE_INVALID_AREA_TYPE;
    if (a.nFillPattern < 0 || a.nFillPattern > CAPTURE_AREA_PATTERN_SOLID) return ERROR_CAPTURE_INVALID_FILL_PATTERN;
    // The negative values let through below are narrow sets: -2 and -1 for the left edge, -4 and
    // -3 for the top, -5 to -1 for the sizes. A size of 0 fails.
    if (a.nLineStyle < 0 || a.nLineStyle > CAPTURE_AREA_LINE_DASHDOTDOT) return ERROR_CAPTURE_INVALID_LINE_STYLE;
    if (a.nInfoLeft < -2 || a.nInfoTop < -4 || a.nInfoTop == -1 || a.nInfoTop == -2)
        return ERROR_CAPTURE_INVALID_INFOWND_POS;
    if (a.nInfoWidth < -5 || a.nInfoHeight < -5 || a.nInfoWidth == 0 || a.nInfoHeight == 0)
        return ERROR_CAPTURE_INVALID_INFOWND_SIZE;
    return kOk;
}

// The screen rectangle a capture of the operation's kind takes, or a status.
int TargetRect(RECT &r, HWND &hwnd) {
    // Stays null for the whole-screen kinds, so their info record names no window.
    hwnd = nullptr;
    switch (g_op.kind) {
    case Kind::Wallpaper:
    case Kind::FullScreen: r = ScreenRect(); return kOk;
    case Kind::Window: {
        hwnd = g_op.target;
        // Checked again for each image, since the window may be destroyed during a delay or
        // between two images of a series.
        if (!hwnd || !IsWindow(hwnd)) return ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW;
        return WindowScreenRect(hwnd, g_op.windowType == SCR_CAP_CLIENT_AREA, r) ? kOk
                                                                                 : ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW;
    }
    case Kind::UnderCursor:
    case Kind::Menu: {
        POINT pt{};
        // The cursor is read when the image is taken, not when the capture was asked for, so a hot
        // key or delay leaves time to open a menu or move to a window.
        GetCursorPos(&pt);
        hwnd = WindowAt(pt);
        if (g_op.kind == Kind::Menu) {
            // a popup menu's window, or a window inside it
            HWND menu = nullptr;
            // WindowAt gives the deepest window, which can be a child of the menu, so the search
            // climbs the parents until it meets the system's popup menu class "#32768" or runs
            // out.
            for (HWND w = hwnd; w && !menu; w = GetParent(w)) {
                char cls[32] = "";
                GetClassNameA(w, cls, sizeof cls);
                if (std::strcmp(cls, "#32768") == 0) menu = w;
            }
            if (!menu) return ERROR_CAPTURE_NO_MENU;
            hwnd = menu;
        }
        if (!hwnd) return ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW;
        return WindowScreenRect(hwnd, false, r) ? kOk : ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW;
    }
    default: return ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW;
    }
}

// The image (already in the bitmap when pic is null) to the callback.
int Deliver(const Picture *pic, HWND hwnd, const RECT &rc, const YORLCAPTUREINFO *fromExe = nullptr) {
    if (pic) {
        // A failure here returns before taken is raised and before the callback runs; TakeOne
        // relies on that to tell a failed image from a callback's answer.
        const int rc2 = ToBitmap(*pic, g_op.bitmap);
        if (rc2 != kOk) return rc2;
    }
    YORLCAPTUREINFO local{};
    YORLCAPTUREINFO *info = g_op.info ? g_op.info : &local;
    // The name buffer and its size are input from the caller. They are saved across the overwrite
    // of the record and put back, or the caller's buffer would be lost after the first image.
    char *name = info->pszExeName;
    const uint32_t size = info->uExeNameSize;
    if (fromExe) *info = *fromExe;
    else std::memset(info, 0, sizeof *info);
    info->pszExeName = name, info->uExeNameSize = size;
    info->hWnd = hwnd;
    info->rcArea = rc;
    ++g_op.taken;
    // Without a callback the answer counts as kOk, so a series goes on to its full count.
    return g_op.callback ? g_op.callback(g_op.bitmap, info, g_op.user) : kOk;
}

void StartSeries();

// After an image: the next of the series, a wait for the hot key, or the end.
void AfterImage(int answer) {
    // An answer other than kOk, whether from the callback or from a failed delivery, stops the
    // series.
    if (answer != kOk) return End();
    // With a count of 3, the third image makes taken 3 and the series is over. A count of 0 never
    // gets in here, so such a series runs until an answer, a failure, the cancel key or
    // Y_StopCapture ends it.
    if (g_op.opt.nCount && g_op.taken >= g_op.opt.nCount) {
        // The operation stays alive after a full series: the next press of the key starts another
        // one with taken back at 0.
        if (g_op.hotKeyRegistered) {
            g_op.phase = Phase::WaitHotKey;
            return;
        }
        return End();
    }
    g_op.phase = Phase::Interval;
    if (g_op.opt.hStatusCursor) SetCursor(g_op.opt.hStatusCursor);
    // An interval of 0 becomes 1, so the next image still comes from a timer message and not from
    // a nested call, and the thread's messages get handled in between.
    SetTimer(g_wnd, kTimer, static_cast<UINT>(std::max(g_op.opt.nInterval, 1)), nullptr);
}

// One image of a screen capture; user-drawn captures wait for the mouse.
int TakeOne() {
    // Only prepares the input and returns; FinishArea or PickObject delivers the image later, out
    // of the mouse and key messages.
    if (g_op.kind == Kind::Area || g_op.kind == Kind::Selected) {
        g_op.phase = Phase::UserInput;
        // A series comes through here for each image, so the points of the previous drawing have
        // to go.
        g_op.points.clear();
        g_op.dragging = false;
        // The window is never shown, so the mouse capture is what brings it the mouse messages,
        // and the focus is what brings it the Return key.
        SetCapture(g_wnd);
        SetFocus(g_wnd);
        HCURSOR c = g_op.kind == Kind::Area ? g_op.area.hDrawCursor : g_op.object.hSelectCursor;
        // This value is a marker and not a cursor handle, so it is swapped for the stock cross
        // before SetCursor sees it.
        if (c == CAPTURE_AREA_CROSSLINES_CURSOR) c = LoadCursorA(nullptr, IDC_CROSS);
        if (c) SetCursor(c);
        return kOk;
    }
    Picture pic;
    int rc;
    RECT r{};
    HWND hwnd = nullptr;
    // A cursor image exists only as a Picture and is turned into the bitmap by Deliver. The other
    // kinds fill the bitmap directly and pass Deliver a null picture.
    if (g_op.kind == Kind::Cursor) {
        rc = CursorPicture(g_op.transparent, pic);
        if (rc == kOk) r = RECT{0, 0, pic.w, pic.h};
    } else {
        rc = TargetRect(r, hwnd);
        // the wallpaper has no windows, and no cursor is drawn into it
        const bool wallpaper = g_op.kind == Kind::Wallpaper;
        if (rc == kOk)
            rc = ScreenToBitmap(r, !wallpaper, wallpaper ? nullptr : g_op.opt.hCaptureCursor, g_op.bitmap);
    }
    if (rc != kOk) {
        // The operation is over before the caller gets the status, so a new capture can be started
        // right away.
        End();
        return rc;
    }
    const int taken = g_op.taken;
    // From here on the callback may have run. The count is compared before AfterImage, because End
    // inside it sets the count back to 0.
    const int answer = Deliver(g_op.kind == Kind::Cursor ? &pic : nullptr, hwnd, r);
    // a bitmap that could not be filled ends the capture with its status
    const bool delivered = g_op.taken > taken;
    AfterImage(answer);
    // Once an image was delivered, a callback answer that stops the series is not an error of the
    // capture, so the caller gets kOk.
    return delivered ? kOk : answer;
}

void StartSeries() {
    // The count applies to each series, so every press of the hot key gets its full number of
    // images.
    g_op.taken = 0;
    if (g_op.opt.nDelay > 0) {
        g_op.phase = Phase::Delay;
        SetTimer(g_wnd, kTimer, static_cast<UINT>(g_op.opt.nDelay), nullptr);
        return;
    }
    // The status is dropped here. Begin calls this function only when there is a delay, so this
    // line is reached from the hot key message, where no caller waits for a status; TakeOne has
    // already ended the operation if it failed.
    TakeOne();
}

// Starts any screen capture. All checks come before g_op is touched, so a refused call leaves no
// half-started operation and no registered key behind.
int Begin(Operation op) {
    if (g_op.phase != Phase::Idle) return ERROR_CAPTURE_STILL_IN_PROCESS;
    int chk = CheckOptions(g_opt);
    if (chk == kOk) chk = CheckKeys(g_opt);
    if (chk != kOk) return chk;
    if (!op.bitmap) return -2;
    // The window has to exist before the hot keys and timers below, which are tied to it.
    if (!InputWindow()) return -1;
    // WndProc and AfterImage read this copy, so the running capture does not see later calls of
    // Y_SetCaptureOption.
    op.opt = g_opt;
    g_op = op;
    // A failed registration of the cancel key does not stop the capture; the flag just keeps End
    // from unregistering a key that is not held.
    if (g_opt.nCancelKey)
        g_op.cancelRegistered = RegisterHotKey(g_wnd, kCancelId, 0, static_cast<UINT>(g_opt.nCancelKey)) != FALSE;
    if (g_opt.nHotKey) {
        g_op.hotKeyRegistered =
            RegisterHotKey(g_wnd, kHotKeyId, ToPlatformModifiers(g_opt.uHotKeyModifiers), static_cast<UINT>(g_opt.nHotKey)) != FALSE;
        // a key another window holds would leave the capture waiting for ever
        if (!g_op.hotKeyRegistered) {
            // Also gives back the cancel key registered a moment ago.
            End();
            return YX_ERR_HOTKEY_WINDOW;
        }
        g_op.phase = Phase::WaitHotKey;
        return kOk;
    }
    g_op.taken = 0;
    // With a delay the call returns at once and the images come from messages. Without one the
    // first image, including its callback, is done before the caller's function returns, and its
    // status is the return value.
    if (g_opt.nDelay > 0) {
        StartSeries();
        return kOk;
    }
    return TakeOne();
}

// ---- drawing an area or picking an object -------------------------------

RECT Bounds(const std::vector<POINT> &pts) {
    // Needs at least one point; FinishArea checks for that first. The right and bottom edges lie
    // on the outermost points: (10,20) and (30,5) give left 10, top 5, right 30, bottom 20.
    RECT r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const POINT &p : pts) r.left = std::min(r.left, p.x), r.top = std::min(r.top, p.y),
                                r.right = std::max(r.right, p.x), r.bottom = std::max(r.bottom, p.y);
    return r;
}

void FinishArea() {
    ReleaseCapture();
    const int type = g_op.area.nAreaType;
    std::vector<POINT> pts = g_op.points;
    // End resets the operation without calling the callback; the same happens at the other early
    // exits of this function.
    if (pts.empty()) return End();
    RECT r = Bounds(pts);
    // two-corner shapes take the end point as exclusive
    if (type == SCR_CAP_AREA_RECT || type == SCR_CAP_AREA_ROUNDRECT || type == SCR_CAP_AREA_ELLIPSE) {
        pts = {POINT{r.left, r.top}, POINT{r.right, r.bottom}};
    } else {
        // Here the outermost points belong to the shape. Points from x = 10 to x = 30 give a width
        // of 21, where a rectangle dragged over the same span is 20 wide.
        r.right += 1, r.bottom += 1;
    }
    r.left = std::max(r.left, ScreenRect().left), r.top = std::max(r.top, ScreenRect().top);
    r.right = std::min(r.right, ScreenRect().right), r.bottom = std::min(r.bottom, ScreenRect().bottom);
    // Nothing to capture: a rectangle clicked without dragging has width 0, and a shape wholly off
    // the screen is empty after the clipping.
    if (r.right <= r.left || r.bottom <= r.top) return End();
    const HCURSOR cursor = (g_op.area.uFlags & CAPTURE_AREA_INCLUDE_CURSOR) ? GetCursor() : nullptr;
    if (ScreenToBitmap(r, true, cursor, g_op.bitmap) != kOk) return End();
    if (g_op.area.uFlags & CAPTURE_AREA_BITMAP_WITH_REGION) {
        // The region is measured from the bitmap's corner and not the screen's. For r from
        // (100,50) to (300,200), local is 200 by 150, and a polygon point at (120,60) becomes
        // (20,10) below.
        RECT local{0, 0, r.right - r.left, r.bottom - r.top};
        switch (type) {
        case SCR_CAP_AREA_RECT: Y_SetBitmapRgnRect(g_op.bitmap, nullptr, &local, Y_RGN_SET); break;
        case SCR_CAP_AREA_ELLIPSE: Y_SetBitmapRgnEllipse(g_op.bitmap, nullptr, &local, Y_RGN_SET); break;
        case SCR_CAP_AREA_ROUNDRECT:
            Y_SetBitmapRgnRoundRect(g_op.bitmap, nullptr, &local, g_op.area.nEllipseWidth, g_op.area.nEllipseHeight,
                                    Y_RGN_SET);
            break;
        default: {
            std::vector<POINT> poly = g_op.points;
            // Shifted by the clipped corner, which is the screen point that the bitmap's first
            // pixel shows.
            for (POINT &p : poly) p.x -= r.left, p.y -= r.top;
            Y_SetBitmapRgnPolygon(g_op.bitmap, nullptr, poly.data(), static_cast<int>(poly.size()), Y_POLY_ALTERNATE,
                                  Y_RGN_SET);
        }
        }
    }
    YORLCAPTUREINFO local{};
    YORLCAPTUREINFO *info = g_op.info ? g_op.info : &local;
    char *name = info->pszExeName;
    const uint32_t size = info->uExeNameSize;
    // The same saving of the caller's name buffer as in Deliver. hWnd stays null, since a drawn
    // area belongs to no window.
    std::memset(info, 0, sizeof *info);
    info->pszExeName = name, info->uExeNameSize = size;
    info->rcArea = r;
    ++g_op.taken;
    AfterImage(g_op.callback ? g_op.callback(g_op.bitmap, info, g_op.user) : kOk);
}

void PickObject(POINT pt) {
    ReleaseCapture();
    // A click on the bare desktop finds no window and ends the operation without a callback.
    HWND hwnd = WindowAt(pt);
    RECT r{};
    if (!hwnd || !WindowScreenRect(hwnd, false, r) || ScreenToBitmap(r, true, nullptr, g_op.bitmap) != kOk)
        return End();
    AfterImage(Deliver(nullptr, hwnd, r));
}

// Triangles and polygons collect one point per click; the other shapes are dragged with the button
// held. Only one of the two ways is live for a given area type, so clicks never set dragging.
void AreaMouse(UINT msg, POINT pt) {
    const int type = g_op.area.nAreaType;
    const bool clicks = type == SCR_CAP_AREA_TRIANGLE || type == SCR_CAP_AREA_POLYGON;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (clicks) {
            if (msg == WM_LBUTTONDBLCLK && type == SCR_CAP_AREA_POLYGON && g_op.points.size() >= 3) return FinishArea();
            g_op.points.push_back(pt);
            // The third click closes a triangle by itself; a polygon has no fixed number of points
            // and needs a closing action from the user.
            if (type == SCR_CAP_AREA_TRIANGLE && g_op.points.size() == 3) return FinishArea();
            return;
        }
        // Each press starts afresh, with the pressed point as the fixed first corner.
        g_op.points = {pt};
        g_op.dragging = true;
        return;
    case WM_MOUSEMOVE:
        if (!g_op.dragging) return;
        if (type == SCR_CAP_AREA_FREEHAND) {
            // Limits how many points a long stroke stores. Moves beyond the limit are dropped, but
            // the release below still adds its point, so the stroke ends where the button was let
            // go.
            if (g_op.points.size() < 65536) g_op.points.push_back(pt);
        } else {
            // Cuts back to the fixed corner before adding the current one, so points holds just
            // these two however often the mouse moves.
            g_op.points.resize(1);
            g_op.points.push_back(pt);
        }
        return;
    case WM_LBUTTONUP:
        // Also drops the releases that follow each click of a triangle or polygon.
        if (!g_op.dragging) return;
        g_op.dragging = false;
        if (type == SCR_CAP_AREA_FREEHAND) g_op.points.push_back(pt);
        else g_op.points.resize(1), g_op.points.push_back(pt);
        return FinishArea();
    case WM_RBUTTONDOWN:
        // With fewer than three points there is no area, so the click is ignored and drawing goes
        // on.
        if (type == SCR_CAP_AREA_POLYGON && g_op.points.size() >= 3) return FinishArea();
        return;
    default: return;
    }
}

LRESULT WndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_HOTKEY:
        // A hot key message can still be in the queue after its operation ended.
        if (g_op.phase == Phase::Idle) return 0;
        if (wp == kCancelId) {
            End();
            return 0;
        }
        if (wp == kHotKeyId) {
            // The callback is told of each press, even one in the middle of a series. It may stop
            // the capture, which is why the phase is read only after it; a series starts only out
            // of WaitHotKey.
            if (g_hotKeyCallback) g_hotKeyCallback(g_op.opt.nHotKey, g_op.opt.uHotKeyModifiers, g_hotKeyUser);
            if (g_op.phase == Phase::WaitHotKey) StartSeries();
        }
        return 0;
    case WM_TIMER:
        if (wp != kTimer) break;
        // Platform timers repeat, so this makes it fire once. It must come before TakeOne, which
        // may set the same timer for the next image; killed afterwards, the series would stall.
        KillTimer(h, kTimer);
        // Ignores a timer message left over from a phase that has passed.
        if (g_op.phase == Phase::Delay || g_op.phase == Phase::Interval) TakeOne();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE: {
        if (g_op.phase != Phase::UserInput) break;
        // the window sits at the screen's origin: client points are screen points
        const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (g_op.kind == Kind::Area) AreaMouse(msg, pt);
        else if (msg == WM_LBUTTONDOWN) PickObject(pt);
        return 0;
    }
    case WM_KEYDOWN:
        if (g_op.phase != Phase::UserInput) break;
        // Return picks the window under the cursor just as a click would. While an area is being
        // drawn, keys have no effect.
        if (wp == VK_RETURN && g_op.kind == Kind::Selected && (g_op.object.uFlags & CAPTURE_OBJECT_ENABLE_KEYBOARD)) {
            POINT pt{};
            GetCursorPos(&pt);
            PickObject(pt);
        }
        return 0;
    default: break;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

Operation Op(Kind kind, struct_YORL_Bitmap *bm, YORLCAPTUREINFO *info, CAPTURECALLBACK cb, void *user) {
    // Fields not set here keep their defaults, among them the Idle phase; callers add what their
    // kind needs and Begin fills in the options.
    Operation op;
    op.kind = kind, op.bitmap = bm, op.info = info, op.callback = cb, op.user = user;
    return op;
}

// ---- executables ------------------------------------------------------------

struct ExeFile {
    // The offsets in types count from the start of these bytes, so the two are only of use
    // together.
    std::vector<uint8_t> bytes;
    std::vector<PeType> types;
};

int LoadExe(const char *path, ExeFile &f) {
    if (!path || !*path) return ERROR_CAPTURE_FILE_ACCESS_FAILED;
    FILE *fp = std::fopen(path, "rb");
    if (!fp) return ERROR_CAPTURE_FILE_ACCESS_FAILED;
    std::fseek(fp, 0, SEEK_END);
    const long n = std::ftell(fp);
    std::fseek(fp, 0, SEEK_SET);
    // ftell gives a negative size on failure. Files over 1 GiB (1073741824 bytes) are refused
    // before memory is taken for them.
    if (n < 0 || n > (1L << 30)) {
        std::fclose(fp);
        return ERROR_CAPTURE_FILE_ACCESS_FAILED;
    }
    f.bytes.resize(static_cast<size_t>(n));
    // An empty file skips the read and passes the check below with 0 bytes; what becomes of it is
    // then up to ReadPeResources.
    const size_t got = n ? std::fread(f.bytes.data(), 1, f.bytes.size(), fp) : 0;
    std::fclose(fp);
    if (got != f.bytes.size()) return ERROR_CAPTURE_FILE_ACCESS_FAILED;
    return ReadPeResources(f.bytes.data(), f.bytes.size(), f.types);
}

// The pointer leads into f.types, so it is good only while f lives unchanged. Null means that the
// file has no resources of this type.
const PeType *TypeOf(const ExeFile &f, uint16_t id) {
    for (const PeType &t : f.types)
        if (t.id == id) return &t;
    return nullptr;
}

// Icons and cursors are looked up by their group, which lists the same picture in several sizes,
// and not by the single images. 0 marks a type that cannot be captured.
uint16_t GroupType(int nResType) {
    switch (nResType) {
    case SCR_CAP_BITMAP: return kRtBitmap;
    case SCR_CAP_ICON: return kRtGroupIcon;
    case SCR_CAP_CURSOR: return kRtGroupCursor;
    default: return 0;
    }
}

bool SameName(const std::string &a, const char *b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// A resource's name handed to a callback: its own block, gone when the call ends.
std::vector<char> NameCopy(const std::string &s) {
    std::vector<char> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

// Finds one resource and decodes it into pic. pszResID is read in three ways: with bByIndex it is
// a position, otherwise a value up to 0xFFFF is a numeric id and anything larger points to a name.
// So 5 means the sixth entry by index, but the entry with id 5 otherwise.
int Resource(const ExeFile &f, int nResType, const char *pszResID, int bByIndex, COLORREF crTransparent, Picture &pic,
             int &index, std::string &idText, uintptr_t &idNumber) {
    const uint16_t rt = GroupType(nResType);
    if (!rt) return ERROR_CAPTURE_INVALID_RESOURCE_TYPE;
    const PeType *t = TypeOf(f, rt);
    const uintptr_t v = reinterpret_cast<uintptr_t>(pszResID);
    // -1 means not found and also keeps the loop going, so the first match wins.
    index = -1;
    if (t) {
        for (size_t i = 0; i < t->entries.size() && index < 0; ++i) {
            const PeEntry &e = t->entries[i];
            if (bByIndex) {
                if (v <= 0xFFFF && i == v) index = static_cast<int>(i);
            } else if (v > 0xFFFF) {
                if (e.named && SameName(e.name, pszResID)) index = static_cast<int>(i);
            } else if (!e.named && e.id == v) {
                index = static_cast<int>(i);
            }
        }
    }
    // A file without this type ends here too, so t is not null below.
    if (index < 0) return bByIndex || v <= 0xFFFF ? ERROR_CAPTURE_INVALID_RESOURCE_INDEX : ERROR_CAPTURE_STRING_ID_NOT_DEFINED;
    const PeEntry &e = t->entries[static_cast<size_t>(index)];
    idText = e.named ? e.name : std::string();
    idNumber = e.id;
    const uint8_t *data = f.bytes.data() + e.offset;
    PePicture pp;
    int rc;
    if (rt == kRtBitmap) {
        rc = DecodeBitmapResource(data, e.size, pp);
    } else {
        const bool cursor = rt == kRtGroupCursor;
        uint16_t imageId = 0;
        // A group holds no pixels, only a list of images. This picks one of them by id, and the
        // image is then looked up among the single icons or cursors.
        rc = PickGroupImage(data, e.size, cursor, imageId);
        if (rc != kOk) return rc;
        const PeType *images = TypeOf(f, cursor ? kRtCursor : kRtIcon);
        const PeEntry *img = nullptr;
        if (images)
            for (const PeEntry &x : images->entries)
                if (!x.named && x.id == imageId) img = &x;
        // The group names an image that the file does not hold, which is reported as a bad
        // executable.
        if (!img) return ERROR_CAPTURE_INVALID_32BIT_EXE_OR_DLL;
        rc = DecodeIconResource(f.bytes.data() + img->offset, img->size, cursor, pp);
    }
    if (rc != kOk) return rc;
    pic.w = pp.w, pic.h = pp.h;
    pic.px = std::move(pp.px);
    // A COLORREF keeps red in its lowest byte, while a Picture keeps it in the third.
    // RGB(255,128,0) is 0x0080FF as a COLORREF and becomes 0xFF8000 here.
    const uint32_t tc = static_cast<uint32_t>(GetRValue(crTransparent)) << 16 | GetGValue(crTransparent) << 8 |
                        GetBValue(crTransparent);
    for (size_t i = 0; i < pic.px.size(); ++i)
        if (pp.transparent[i]) pic.px[i] = tc;
    return kOk;
}

} // namespace

YX_API int Y_SetCaptureOption(const YORLCAPTUREOPTION *pOption) try {
    if (!pOption) return ERROR_CAPTURE_NO_OPTION_STRUCTURE;
    const int rc = CheckOptions(*pOption);
    // A refused record leaves the previous options in force.
    if (rc != kOk) return rc;
    g_opt = *pOption;
    return kOk;
} YX_CATCH(-1)

YX_API int Y_GetCaptureOption(YORLCAPTUREOPTION *pOption) try {
    if (!pOption) return ERROR_CAPTURE_NO_OPTION_STRUCTURE;
    *pOption = g_opt;
    return kOk;
} YX_CATCH(-1)

YX_API int Y_CaptureWindow(struct_YORL_Bitmap *pBitmap, HWND hWnd, int nType, YORLCAPTUREINFO *pInfo,
                           CAPTURECALLBACK pfnCallback, void *pUserData) try {
    if (nType != SCR_CAP_CLIENT_AREA && nType != SCR_CAP_WINDOW) return -13;
    // The window is judged only when idle. While another capture runs, Begin answers that it is
    // still in process, whatever window was passed.
    if (g_op.phase == Phase::Idle && (!hWnd || !IsWindow(hWnd))) return ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW;
    Operation op = Op(Kind::Window, pBitmap, pInfo, pfnCallback, pUserData);
    op.target = hWnd, op.windowType = nType;
    return Begin(op);
} YX_CATCH(-1)

static int CaptureActive(struct_YORL_Bitmap *pBitmap, int nType, YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                         void *pUserData) {
    if (g_op.phase != Phase::Idle) return ERROR_CAPTURE_STILL_IN_PROCESS;
    // The window is settled now and kept for all images, even if another one is active by the time
    // the hot key or delay fires. GetActiveWindow sees only windows of the calling thread.
    HWND h = GetActiveWindow();
    if (!h || !IsWindowVisible(h)) return ERROR_CAPTURE_NO_ACTIVE_WINDOW;
    Operation op = Op(Kind::Window, pBitmap, pInfo, pfnCallback, pUserData);
    op.target = h, op.windowType = nType;
    return Begin(op);
}

YX_API int Y_CaptureActiveWindow(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                                 void *pUserData) try {
    return CaptureActive(pBitmap, SCR_CAP_WINDOW, pInfo, pfnCallback, pUserData);
} YX_CATCH(-1)

YX_API int Y_CaptureActiveClient(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                                 void *pUserData) try {
    return CaptureActive(pBitmap, SCR_CAP_CLIENT_AREA, pInfo, pfnCallback, pUserData);
} YX_CATCH(-1)

YX_API int Y_CaptureWallPaper(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                              void *pUserData) try {
    return Begin(Op(Kind::Wallpaper, pBitmap, pInfo, pfnCallback, pUserData));
} YX_CATCH(-1)

YX_API int Y_CaptureFullScreen(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                               void *pUserData) try {
    return Begin(Op(Kind::FullScreen, pBitmap, pInfo, pfnCallback, pUserData));
} YX_CATCH(-1)

YX_API int Y_CaptureMenuUnderCursor(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo,
                                    CAPTURECALLBACK pfnCallback, void *pUserData) try {
    return Begin(Op(Kind::Menu, pBitmap, pInfo, pfnCallback, pUserData));
} YX_CATCH(-1)

YX_API int Y_CaptureWindowUnderCursor(struct_YORL_Bitmap *pBitmap, YORLCAPTUREINFO *pInfo,
                                      CAPTURECALLBACK pfnCallback, void *pUserData) try {
    return Begin(Op(Kind::UnderCursor, pBitmap, pInfo, pfnCallback, pUserData));
} YX_CATCH(-1)

YX_API int Y_CaptureSelectedObject(struct_YORL_Bitmap *pBitmap, YORLCAPTUREOBJECTOPTION *pOption,
                                   YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback, void *pUserData) try {
    if (!pOption) return ERROR_CAPTURE_NO_OPTION_STRUCTURE;
    if (pOption->nBorderWidth < 0) return -13;
    Operation op = Op(Kind::Selected, pBitmap, pInfo, pfnCallback, pUserData);
    op.object = *pOption;
    return Begin(op);
} YX_CATCH(-1)

YX_API int Y_CaptureArea(struct_YORL_Bitmap *pBitmap, YORLCAPTUREAREAOPTION *pOption, YORLCAPTUREINFO *pInfo,
                         CAPTURECALLBACK pfnCallback, void *pUserData) try {
    if (!pOption) return ERROR_CAPTURE_NO_OPTION_STRUCTURE;
    // Works on a copy, so that filling in the defaults does not change the caller's record.
    YORLCAPTUREAREAOPTION a = *pOption;
    if (a.uFlags & CAPTURE_AREA_USE_DEFAULT_VALUES) {
        const int type = a.nAreaType;
        Y_GetDefaultAreaOption(&a);
        // Only the shape outlives the defaults; the caller's flags, colours and cursor are
        // replaced as well.
        a.nAreaType = type;
    }
    const int rc = CheckArea(a);
    if (rc != kOk) return rc;
    Operation op = Op(Kind::Area, pBitmap, pInfo, pfnCallback, pUserData);
    op.area = a;
    return Begin(op);
} YX_CATCH(-1)

YX_API int Y_CaptureMouseCursor(struct_YORL_Bitmap *pBitmap, COLORREF crTransparent, YORLCAPTUREINFO *pInfo,
                                CAPTURECALLBACK pfnCallback, void *pUserData) try {
    Operation op = Op(Kind::Cursor, pBitmap, pInfo, pfnCallback, pUserData);
    op.transparent = crTransparent;
    return Begin(op);
} YX_CATCH(-1)

YX_API int Y_CaptureSetHotKeyCallback(CAPTUREHOTKEYCALLBACK pfnCallback, void *pUserData) try {
    g_hotKeyCallback = pfnCallback;
    g_hotKeyUser = pUserData;
    return kOk;
} YX_CATCH(-1)

YX_API int Y_SetCaptureOptionDlg(HWND hWndParent, YORLCAPTUREOPTION *pOption) try {
    if (!pOption) return ERROR_CAPTURE_NO_OPTION_STRUCTURE;
    // Edits the caller's record and not g_opt, so the choices count only once they are passed to
    // Y_SetCaptureOption.
    return OptionDialog(hWndParent, *pOption);
} YX_CATCH(-1)

YX_API int Y_CaptureAreaOptionDlg(HWND hWndParent, YORLCAPTUREAREAOPTION *pOption, uint32_t) try {
    if (!pOption) return ERROR_CAPTURE_NO_OPTION_STRUCTURE;
    return AreaDialog(hWndParent, *pOption);
} YX_CATCH(-1)

YX_API int Y_CaptureObjectOptionDlg(HWND hWndParent, YORLCAPTUREOBJECTOPTION *pOption, uint32_t) try {
    if (!pOption) return ERROR_CAPTURE_NO_OPTION_STRUCTURE;
    return ObjectDialog(hWndParent, *pOption);
} YX_CATCH(-1)

YX_API int Y_GetDefaultAreaOption(YORLCAPTUREAREAOPTION *pOption) try {
    if (!pOption) return ERROR_CAPTURE_NO_OPTION_STRUCTURE;
    YORLCAPTUREAREAOPTION a{};
    a.uStructSize = YORLCAPTUREAREAOPTION_SIZE;
    a.nAreaType = SCR_CAP_AREA_RECT;
    a.nFillPattern = CAPTURE_AREA_PATTERN_DIAGCROSS;
    a.crFillForeColor = RGB(255, 0, 0);
    a.crFillBackColor = RGB(0, 0, 0);
    a.nLineStyle = CAPTURE_AREA_LINE_SOLID;
    a.crLineColor = RGB(255, 0, 0);
    a.nEllipseWidth = 20;
    a.nEllipseHeight = 20;
    // The zoom step is a small number stored inside the flags, hence the shift.
    a.uFlags = CAPTURE_AREA_SHOW_DRAWCURSOR | CAPTURE_AREA_ENABLE_KEYBOARD | CAPTURE_AREA_SHOW_CURSORPOS |
               CAPTURE_AREA_SHOW_CAPTURESIZE | CAPTURE_AREA_SHOW_INFOWINDOW | CAPTURE_AREA_SENSITIVE_INFOWINDOW |
               (CAPTURE_AREA_ZOOM_BY2X << CAPTURE_AREA_ZOOM_SHIFT);
    a.hDrawCursor = nullptr;
    a.crTextForeColor = RGB(0, 0, 0);
    a.crTextBackColor = RGB(255, 255, 255);
    a.nInfoLeft = CAPTURE_AREA_INFOWND_POS_LEFT;
    a.nInfoTop = CAPTURE_AREA_INFOWND_POS_TOP;
    a.nInfoWidth = CAPTURE_AREA_INFOWND_SIZE_MEDIUM;
    a.nInfoHeight = CAPTURE_AREA_INFOWND_SIZE_MEDIUM;
    *pOption = a;
    return kOk;
} YX_CATCH(-1)

YX_API int Y_GetDefaultObjectOption(YORLCAPTUREOBJECTOPTION *pOption) try {
    if (!pOption) return ERROR_CAPTURE_NO_OPTION_STRUCTURE;
    *pOption = YORLCAPTUREOBJECTOPTION{CAPTURE_OBJECT_ENABLE_KEYBOARD, 5, nullptr};
    return kOk;
} YX_CATCH(-1)

YX_API int Y_StopCapture(void) try {
    End();
    return kOk;
} YX_CATCH(-1)

YX_API int Y_CaptureFromExeDlg(struct_YORL_Bitmap *pBitmap, const char *pszFileName, COLORREF *pcrTransparent,
                               int nResType, int nDialogType, YORLCAPTUREINFO *pInfo, CAPTURECALLBACK pfnCallback,
                               void *pUserData) try {
    // Resource captures run entirely within the call, with no timer or hot key. They borrow g_op
    // for Deliver, so they must not start while a screen capture is using it.
    if (g_op.phase != Phase::Idle) return ERROR_CAPTURE_STILL_IN_PROCESS;
    if (nDialogType != SCR_CAP_EXEDLG_TABVIEW && nDialogType != SCR_CAP_EXEDLG_TREEVIEW) return -13;
    if (!pBitmap) return -2;
    ExeFile f;
    int rc = LoadExe(pszFileName, f);
    if (rc != kOk) return rc;
    std::vector<ResourceChoice> all;
    for (int type : {SCR_CAP_BITMAP, SCR_CAP_ICON, SCR_CAP_CURSOR}) {
        if (nResType != SCR_CAP_ALL && nResType != type) continue;
        if (const PeType *t = TypeOf(f, GroupType(type)))
            for (size_t i = 0; i < t->entries.size(); ++i) {
                const PeEntry &e = t->entries[i];
                // The index counts within the type and not within the list: after two bitmaps, the
                // first icon is all[2] with index 0. Unnamed resources are labelled with their
                // number.
                all.push_back({type, static_cast<int>(i), e.named ? e.name : std::to_string(e.id)});
            }
    }
    COLORREF tc = pcrTransparent ? *pcrTransparent : RGB(255, 255, 255);
    int chosen = -1;
    rc = ResourceDialog(all, nDialogType, tc, chosen);
    // A cancelled dialog returns 2 here, before the caller's colour is changed.
    if (rc != kOk) return rc;
    if (pcrTransparent) *pcrTransparent = tc;
    const ResourceChoice &c = all[static_cast<size_t>(chosen)];
    Picture pic;
    int index = 0;
    std::string idText;
    uintptr_t idNumber = 0;
    // The index travels in the pointer argument, which Resource reads as a number because the
    // by-index flag is 1.
    rc = Resource(f, c.type, reinterpret_cast<const char *>(static_cast<uintptr_t>(c.index)), 1, tc, pic, index, idText,
                  idNumber);
    if (rc != kOk) return rc;
    g_op = Op(Kind::Window, pBitmap, pInfo, pfnCallback, pUserData);
    YORLCAPTUREINFO from{};
    from.nResType = c.type, from.nResIndex = index;
    const std::vector<char> name = NameCopy(idText);
    // A numeric id is passed as the pointer value itself, while a name points into the local copy,
    // which therefore has to outlive Deliver.
    from.pszResID = idText.empty() ? reinterpret_cast<const char *>(idNumber) : name.data();
    if (pInfo && pInfo->pszExeName && pInfo->uExeNameSize) {
        // Written into the caller's buffer, cut to its size and terminated. Deliver keeps the
        // pointer and size, so the callback finds the path there.
        std::snprintf(pInfo->pszExeName, pInfo->uExeNameSize, "%s", pszFileName);
    }
    rc = Deliver(&pic, nullptr, RECT{0, 0, pic.w, pic.h}, &from);
    // Drops the borrowed pointers, some of which lead to data that ends with this call.
    g_op = Operation{};
    // Only a negative status or callback answer reaches the caller: an answer of 0 gives kOk,
    // while -2 is returned as it is.
    return rc == kOk || rc >= 0 ? kOk : rc;
} YX_CATCH(-1)

YX_API int Y_CaptureFromExe(struct_YORL_Bitmap *pBitmap, const char *pszFileName, int nResType, const char *pszResID,
                            int bCaptureByIndex, COLORREF crTransparent, CAPTURECALLBACK pfnCallback,
                            void *pUserData) try {
    if (g_op.phase != Phase::Idle) return ERROR_CAPTURE_STILL_IN_PROCESS;
    if (!pBitmap) return -2;
    ExeFile f;
    int rc = LoadExe(pszFileName, f);
    if (rc != kOk) return rc;
    Picture pic;
    int index = 0;
    std::string idText;
    uintptr_t idNumber = 0;
    rc = Resource(f, nResType, pszResID, bCaptureByIndex, crTransparent, pic, index, idText, idNumber);
    if (rc != kOk) return rc;
    // the name lives in this call only: a callback that wants it copies it
    YORLCAPTUREINFO info{};
    info.nResType = nResType, info.nResIndex = index;
    const std::vector<char> name = NameCopy(idText);
    info.pszResID = idText.empty() ? reinterpret_cast<const char *>(idNumber) : name.data();
    // The callback gets this local record. Deliver rewrites it from the separate copy made next,
    // so source and target are not the same object.
    g_op = Op(Kind::Window, pBitmap, &info, pfnCallback, pUserData);
    YORLCAPTUREINFO from = info;
    rc = Deliver(&pic, nullptr, RECT{0, 0, pic.w, pic.h}, &from);
    g_op = Operation{};
    return rc < 0 ? rc : kOk;
} YX_CATCH(-1)

YX_API int Y_CaptureGetResCount(const char *pszFileName, int nResType, int32_t *pnCount) try {
    // Cleared first, so that each failure below leaves a count of 0.
    if (pnCount) *pnCount = 0;
    if (nResType != SCR_CAP_ALL && !GroupType(nResType)) return ERROR_CAPTURE_INVALID_RESOURCE_TYPE;
    ExeFile f;
    const int rc = LoadExe(pszFileName, f);
    if (rc != kOk) return rc;
    int32_t n = 0;
    for (int type : {SCR_CAP_BITMAP, SCR_CAP_ICON, SCR_CAP_CURSOR}) {
        if (nResType != SCR_CAP_ALL && nResType != type) continue;
        // Icons and cursors count by group: one icon stored in five sizes adds 1.
        if (const PeType *t = TypeOf(f, GroupType(type))) n += static_cast<int32_t>(t->entries.size());
    }
    if (pnCount) *pnCount = n;
    return kOk;
} YX_CATCH(-1)

YX_API int Y_IsCaptureActive(void) try {
    // Waiting for the hot key or for the user's mouse counts as active too.
    return g_op.phase != Phase::Idle ? 1 : 0;
} YX_CATCH(0)
