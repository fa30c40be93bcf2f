// Window classes and windows. Messages sent to a window call its procedure
// directly on the sending thread.
#include "user.h"
#include "../base/guard.h"
#include "../present/present.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include <unistd.h>

namespace yx::plat {
namespace {

// Both maps hold the same WndClass object, so a lookup by name and one by atom reach one record.
// Registration fills both and UnregisterClassA erases from both. mu guards the maps, nextAtom and
// the window count inside each class.
struct ClassRegistry {
    std::mutex mu;
    std::map<std::pair<std::string, HINSTANCE>, std::shared_ptr<WndClass>> byName;
    std::map<ATOM, std::shared_ptr<WndClass>> byAtom;
    // Where the search for a free atom starts. It runs from 0xC000 to 0xFFFF and wraps back, so
    // registration still has to test byAtom for a value that a long-lived class holds.
    ATOM nextAtom = 0xC000;
};
// The registry is made on first use and never freed, so code that runs late in process exit can
// still take its lock.
ClassRegistry &Classes() {
    static auto *r = new ClassRegistry;
    return *r;
}

// Builds the registry key, so "MyFrame" and "MYFRAME" name the same class. The cast to unsigned
// char is needed because tolower has no defined result for other negative values.
std::string Lower(const char *s) {
    std::string out(s);
    for (char &c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

// A class name parameter may carry an atom in place of a pointer, and such a small value must not
// be read as a string. Null passes this test too, so callers check for null first.
bool IsAtom(const char *name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// Caller holds the registry lock. A class of the instance first, then a
// global class of any instance.
std::shared_ptr<WndClass> FindClassLocked(ClassRegistry &r, LPCSTR name, HINSTANCE inst) {
    if (!name) return nullptr;
    if (IsAtom(name)) {
        auto it = r.byAtom.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(name)));
        if (it == r.byAtom.end()) return nullptr;
        // Atoms are unique over all instances, so the atom alone would let one instance use
        // another's private class. The instance check closes that unless the class has
        // CS_GLOBALCLASS.
        if (it->second->instance == inst || (it->second->style & CS_GLOBALCLASS)) return it->second;
        return nullptr;
    }
    std::string key = Lower(name);
    auto it = r.byName.find({key, inst});
    if (it != r.byName.end()) return it->second;
    // The exact name and instance pair had no match, so the whole map is walked for a global class
    // of that name. If several instances registered one, the first in map order is taken.
    for (const auto &kv : r.byName)
        if (kv.first.first == key && (kv.second->style & CS_GLOBALCLASS)) return kv.second;
    return nullptr;
}

// A window being made counts against its class; the count is given back
// unless the window comes to be.
struct ClassUse {
    // Stays null when no class was found, and the destructor then has nothing to give back.
    std::shared_ptr<WndClass> cls;
    // Set once the window is in the table. From then on Unlink gives the count back, and a second
    // decrement here would let the class be unregistered under a living window.
    bool kept = false;
    ClassUse() = default;
    // A copy would give the same count back twice.
    ClassUse(const ClassUse &) = delete;
    ClassUse &operator=(const ClassUse &) = delete;
    ~ClassUse() {
        if (!cls || kept) return;
        // The destructor takes the registry lock itself, so a ClassUse must not end while its
        // thread holds that lock: std::mutex cannot be locked twice by one thread.
        ClassRegistry &r = Classes();
        std::lock_guard<std::mutex> lock(r.mu);
        --cls->windows;
    }
};

void Unlink(uintptr_t h, const std::shared_ptr<Window> &w) {
    // Only the call that really removes the handle goes on to lower the counters, so reaching this
    // twice for one window counts it once.
    if (!WindowTable().Remove(h)) return;
    LiveCounter(Live::Windows)--;
    ClassRegistry &r = Classes();
    std::lock_guard<std::mutex> lock(r.mu);
    --w->cls->windows;
}

} // namespace

HandleTable<Window> &WindowTable() {
    static auto *table = new HandleTable<Window>(kTagUser);
    return *table;
}

// The shared pointer keeps the Window object alive for the caller even if a message handler
// destroys the window meanwhile. On failure the last error is already set, so callers just return.
std::shared_ptr<Window> GetWindow(HWND h) {
    std::shared_ptr<Window> w = WindowTable().Get(FromHandle(h));
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Drops a thread's windows without calling their procedures: no WM_DESTROY or WM_NCDESTROY is
// sent. The walk goes over a snapshot because Unlink removes entries from the table on the way.
void ForgetThreadWindows(DWORD tid) {
    for (const auto &kv : WindowTable().Snapshot())
        if (kv.second->tid == tid) {
            DropWindowHotKeys(reinterpret_cast<HWND>(kv.first));
            Unlink(kv.first, kv.second);
        }
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API ATOM RegisterClassA(const WNDCLASSA *pWndClass) try {
    // The order of the tests matters: null comes before IsAtom, and IsAtom before the read of the
    // first character, since an atom value is not a readable address.
    if (!pWndClass || !pWndClass->lpfnWndProc || !pWndClass->lpszClassName || IsAtom(pWndClass->lpszClassName) ||
        !*pWndClass->lpszClassName || pWndClass->cbClsExtra < 0 || pWndClass->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto cls = std::make_shared<WndClass>();
    cls->name = pWndClass->lpszClassName;
    cls->key = Lower(pWndClass->lpszClassName);
    cls->style = pWndClass->style;
    cls->proc = pWndClass->lpfnWndProc;
    cls->instance = pWndClass->hInstance;
    cls->wndExtra = pWndClass->cbWndExtra;
    cls->background = pWndClass->hbrBackground;
    cls->cursor = pWndClass->hCursor;
    cls->icon = pWndClass->hIcon;
    ClassRegistry &r = Classes();
    std::lock_guard<std::mutex> lock(r.mu);
    // A name is unique per instance, not overall: two instances may both register "Frame", while
    // "Frame" and "FRAME" from one instance collide.
    if (r.byName.count({cls->key, cls->instance})) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // 0x4000 tries visit each atom from 0xC000 to 0xFFFF once. If all are taken, no atom is
    // assigned and the check after the loop reports the failure.
    for (int tries = 0; tries < 0x4000; ++tries) {
        ATOM a = r.nextAtom;
        // The wrap is spelled out because 0xFFFF + 1 would become 0 in a 16-bit ATOM, and 0 is
        // this function's failure result.
        r.nextAtom = r.nextAtom == 0xFFFF ? 0xC000 : static_cast<ATOM>(r.nextAtom + 1);
        if (!r.byAtom.count(a)) {
            cls->atom = a;
            break;
        }
    }
    if (!cls->atom) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // The name slot is made first, still empty, and filled last by an assignment that cannot
    // throw. If the atom insert throws, the slot is erased again, so no lookup ever meets a null
    // class.
    std::shared_ptr<WndClass> &named = r.byName[{cls->key, cls->instance}];
    try {
        r.byAtom[cls->atom] = cls;
    } catch (...) {
        r.byName.erase({cls->key, cls->instance});
        throw;
    }
    named = cls;
    return cls->atom;
} YXPLAT_CATCH(0)

YXPLAT_API ATOM RegisterClassExA(const WNDCLASSEXA *pWndClass) try {
    if (!pWndClass || pWndClass->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The fields go over into a WNDCLASSA so that RegisterClassA does the checks and the
    // registration for both forms.
    WNDCLASSA wc{};
    wc.style = pWndClass->style;
    wc.lpfnWndProc = pWndClass->lpfnWndProc;
    wc.cbClsExtra = pWndClass->cbClsExtra;
    wc.cbWndExtra = pWndClass->cbWndExtra;
    wc.hInstance = pWndClass->hInstance;
    wc.hIcon = pWndClass->hIcon;
    wc.hCursor = pWndClass->hCursor;
    wc.hbrBackground = pWndClass->hbrBackground;
    wc.lpszMenuName = pWndClass->lpszMenuName;
    wc.lpszClassName = pWndClass->lpszClassName;
    return RegisterClassA(&wc);
} YXPLAT_CATCH(0)

YXPLAT_API BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR pszClassName, WNDCLASSA *pWndClass) try {
    if (!pWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ClassRegistry &r = Classes();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<WndClass> cls = FindClassLocked(r, pszClassName, hInstance);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *pWndClass = WNDCLASSA{};
    // Fields the record does not keep, such as cbClsExtra and lpszMenuName, stay zero from the
    // reset above.
    pWndClass->style = cls->style;
    pWndClass->lpfnWndProc = cls->proc;
    pWndClass->cbWndExtra = cls->wndExtra;
    pWndClass->hInstance = cls->instance;
    pWndClass->hIcon = cls->icon;
    pWndClass->hCursor = cls->cursor;
    pWndClass->hbrBackground = cls->background;
    pWndClass->lpszClassName = pszClassName; // the caller's name, as given
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL UnregisterClassA(LPCSTR pszClassName, HINSTANCE hInstance) try {
    ClassRegistry &r = Classes();
    std::lock_guard<std::mutex> lock(r.mu);
    std::shared_ptr<WndClass> cls = FindClassLocked(r, pszClassName, hInstance);
    // The lookup may return a global class that another instance registered. Only the registering
    // instance may remove it, so the instance is compared again.
    if (!cls || cls->instance != hInstance) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The count includes windows still being created, because CreateWindowExA raises it before it
    // calls the window procedure.
    if (cls->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // The erase uses the record's own key and atom, since the caller may have named the class by
    // either one.
    r.byName.erase({cls->key, cls->instance});
    r.byAtom.erase(cls->atom);
    return TRUE;
} YXPLAT_CATCH(FALSE)

// WM_NCCREATE and WM_CREATE go through the class procedure with the
// CREATESTRUCTA; FALSE to the first or -1 to the second destroys the window.
YXPLAT_API HWND CreateWindowExA(DWORD dwExStyle, LPCSTR pszClassName, LPCSTR pszWindowName, DWORD dwStyle, int x,
                                int y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                LPVOID pParam) try {
    // a program asked to be shown starts presenting with its first window
    if (!(dwStyle & WS_CHILD)) PresentFromEnvironment();
    // Declared outside the locked block, so its destructor runs after the lock is released. Each
    // early return below gives the class count back through it.
    ClassUse use;
    {
        ClassRegistry &r = Classes();
        std::lock_guard<std::mutex> lock(r.mu);
        use.cls = FindClassLocked(r, pszClassName, hInstance);
        // Counted under the same lock as the lookup, so UnregisterClassA cannot remove the class
        // between the two.
        if (use.cls) ++use.cls->windows;
    }
    const std::shared_ptr<WndClass> &cls = use.cls;
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return nullptr;
    }
    auto w = std::make_shared<Window>();
    w->cls = cls;
    // The window gets its own copy of the procedure, so subclassing through SetWindowLongPtrA
    // changes this window and not its class.
    w->proc = cls->proc;
    w->tid = GetCurrentThreadId();
    w->style = dwStyle;
    w->exStyle = dwExStyle;
    // CW_USEDEFAULT becomes 0 for positions and sizes alike, and negative sizes become 0 below.
    // With x = 10 and nWidth = -5 the left and right edges are both 10.
    auto coord = [](int v) { return v == CW_USEDEFAULT ? 0 : v; };
    // edges from a form file or a script clamp at the 32-bit limits
    w->rect = RECT{coord(x), coord(y), YxSatAdd(coord(x), std::max(0, coord(nWidth))),
                   YxSatAdd(coord(y), std::max(0, coord(nHeight)))};
    w->text = pszWindowName ? pszWindowName : "";
    w->menu = hMenu;
    w->instance = hInstance;
    static std::atomic<uint64_t> serials{0};
    // Serials start at 1 and only grow. A smaller z is nearer the top: a child with serial 7 gets
    // z 7, below its older siblings, while a top-level window with serial 7 gets -7, above the one
    // with -6.
    w->serial = ++serials;
    // children go to the bottom of their siblings, other windows to the top
    w->z = (dwStyle & WS_CHILD) ? static_cast<int64_t>(w->serial) : -static_cast<int64_t>(w->serial);
    if (cls->wndExtra > 0) {
        // nothrow turns a failed allocation into a null that is reported as an error code. The
        // trailing parentheses zero the bytes.
        w->extra.reset(new (std::nothrow) uint8_t[static_cast<size_t>(cls->wndExtra)]());
        if (!w->extra) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    if (hWndParent && hWndParent != HWND_MESSAGE) {
        if (!GetWindow(hWndParent)) return nullptr;
        w->parent = hWndParent;
        // The parent field is set for owned windows as well as children, and owner only for the
        // former. For a child, hMenu carries its control id.
        if (!(dwStyle & WS_CHILD)) w->owner = hWndParent;
        else w->id = reinterpret_cast<LONG_PTR>(hMenu);
    }
    EnsureQueue();
    uintptr_t v = WindowTable().Insert(w);
    if (!v) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The table entry now answers for the class count, and Unlink will lower it.
    use.kept = true;
    LiveCounter(Live::Windows)++;
    HWND h = reinterpret_cast<HWND>(v);
    try {
        // The procedure sees the caller's raw arguments, with CW_USEDEFAULT still in place, not
        // the resolved rectangle. CREATESTRUCTA lists height before width and y before x.
        CREATESTRUCTA cs{pParam, hInstance, hMenu, hWndParent, nHeight, nWidth, y, x, static_cast<LONG>(dwStyle),
                         pszWindowName, pszClassName, dwExStyle};
        if (!w->proc(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
            // The procedure may have destroyed the window itself, hence the check. Setting
            // destroying first makes a DestroyWindow call from inside WM_NCDESTROY return at once.
            if (IsWindow(h)) {
                w->destroying = true;
                w->proc(h, WM_NCDESTROY, 0, 0);
                Unlink(v, w);
            }
            return nullptr;
        }
        // w->proc is read again for each message because the handler of the first may have
        // subclassed the window.
        if (IsWindow(h) && w->proc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) DestroyWindow(h);
        if (!IsWindow(h)) return nullptr;
        if (dwStyle & WS_VISIBLE) InvalidateRect(h, nullptr, TRUE);
    } catch (...) {
        // a window that could not be made whole does not stay
        if (IsWindow(h)) DestroyWindow(h);
        throw;
    }
    return h;
} YXPLAT_CATCH(nullptr)

// WM_DESTROY, then the children go, then WM_NCDESTROY; only the owning
// thread may destroy a window.
YXPLAT_API BOOL DestroyWindow(HWND hWnd) try {
    // This pointer keeps the object valid to the end of the function, past the point where the
    // handle leaves the table.
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return FALSE;
    if (w->tid != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A handler that calls DestroyWindow again during WM_DESTROY or WM_NCDESTROY ends here.
    // Without the flag it would recurse.
    if (w->destroying.exchange(true)) return FALSE; // already on its way
    DropWindowHotKeys(hWnd);
    w->proc(hWnd, WM_DESTROY, 0, 0);
    // The snapshot is taken after WM_DESTROY, so children which that handler added or removed are
    // accounted for. The match on parent also takes owned windows along, since they store their
    // owner there.
    for (const auto &kv : WindowTable().Snapshot())
        if (kv.second->parent == hWnd) DestroyWindow(reinterpret_cast<HWND>(kv.first));
    w->proc(hWnd, WM_NCDESTROY, 0, 0);
    ForgetWindowInput(hWnd);
    DropWindowTimers(hWnd);
    DropWindowPaintState(hWnd);
    // The handle resolves up to here, so both messages and the cleanup calls above could still use
    // it. Below, only w gives access to the thread, style and parent.
    Unlink(FromHandle(hWnd), w);
    RemoveWindowMessages(w->tid, hWnd);
    if ((w->style & WS_CHILD) && w->parent) PresentChanged(w->parent);
    else PresentWake();
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL IsWindow(HWND hWnd) { return WindowTable().Get(FromHandle(hWnd)) ? TRUE : FALSE; }

YXPLAT_API LRESULT DefWindowProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) try {
    switch (uMsg) {
    // CreateWindowExA gives up on a zero answer, so procedures that pass this message on depend on
    // TRUE here.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_HELP: {
        // a child passes the request on towards its dialog or frame
        if (!(GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD)) return 0;
        HWND parent = GetParent(hWnd);
        return parent ? SendMessageA(parent, WM_HELP, wParam, lParam) : 0;
    }
    case WM_SETTEXT: {
        std::shared_ptr<Window> w = GetWindow(hWnd);
        if (!w) return FALSE;
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        return TRUE;
    }
    case WM_GETTEXT: {
        std::shared_ptr<Window> w = GetWindow(hWnd);
        if (!w || !lParam || !wParam) return 0;
        // One place is kept for the terminator: "Window" into a buffer of 5 copies min(6, 4) = 4
        // characters, giving "Wind". A zero wParam was refused above because 0 - 1 would wrap to a
        // huge size.
        const size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
        memcpy(reinterpret_cast<char *>(lParam), w->text.data(), n);
        reinterpret_cast<char *>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        std::shared_ptr<Window> w = GetWindow(hWnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETICON:
    case WM_GETICON: {
        std::shared_ptr<Window> w = GetWindow(hWnd);
        if (!w) return 0;
        // Any wParam other than ICON_BIG selects the small icon. Both messages answer the icon
        // held before the call.
        HICON &slot = wParam == ICON_BIG ? w->iconBig : w->iconSmall;
        HICON old = slot;
        if (uMsg == WM_SETICON) slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hWnd, &ps)) EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return DefEraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
    // The coordinates are signed 16-bit halves, since points left of or above the screen's origin
    // are negative: 0xFFF6 must read as -10, not 65526.
    case WM_NCHITTEST: return DefHitTest(hWnd, static_cast<int16_t>(lParam & 0xFFFF),
                                         static_cast<int16_t>((lParam >> 16) & 0xFFFF));
    case WM_SETCURSOR: return DefSetCursor(hWnd, static_cast<int16_t>(lParam & 0xFFFF));
    case WM_MOUSEACTIVATE: {
        // a child lets its parent answer first
        HWND parent = (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
        if (parent) {
            const LRESULT r = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    }
    case WM_SYSCHAR: {
        // Alt with a letter: the top-level window's menu bar is asked
        HWND top = hWnd;
        // Climbs from a child to its top-level window. The limit of 64 ends the climb even if the
        // parent links were to form a loop.
        for (int depth = 0; depth < 64 && (GetWindowLongPtrA(top, GWL_STYLE) & WS_CHILD) && GetParent(top); ++depth)
            top = GetParent(top);
        return SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam & 0xFF));
    }
    case WM_SYSCOMMAND:
        // The low four bits of a system command are not part of its code, so they are masked off
        // before the comparison.
        if ((wParam & 0xFFF0) == SC_KEYMENU) MenuBarKey(hWnd, static_cast<unsigned char>(lParam & 0xFF));
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTMENU) {
            POINT p{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
            HMENU bar = GetMenu(hWnd);
            for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
                RECT r;
                if (GetMenuItemRect(hWnd, bar, static_cast<UINT>(i), &r) && PtInRect(&r, p)) {
                    MenuBarOpen(hWnd, bar, i);
                    break;
                }
            }
        }
        return 0;
    default: return 0;
    }
} YXPLAT_CATCH(0)

YXPLAT_API LRESULT SendMessageA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return 0;
    // A window's procedure runs on the thread that owns the window, so a send from another thread
    // is handed over.
    if (w->tid != GetCurrentThreadId()) return SendToThread(w->tid, hWnd, uMsg, wParam, lParam);
    return w->proc(hWnd, uMsg, wParam, lParam);
}

YXPLAT_API DWORD GetWindowThreadProcessId(HWND hWnd, DWORD *pdwProcessId) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return 0;
    if (pdwProcessId) *pdwProcessId = static_cast<DWORD>(getpid());
    return w->tid;
}

// Window extra bytes: a pointer-sized value at a byte offset that must fit
// inside the class's cbWndExtra; only the owning thread's code touches them.
YXPLAT_API LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return 0;
    switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->owner ? w->owner : w->parent);
    case GWLP_ID: return w->id;
    // The cast through LONG sign-extends: on a 64-bit system a style with WS_POPUP, the top bit of
    // 32, comes back as a negative value.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default: break;
    }
    // The negative test must come before the cast to size_t. With 16 extra bytes and an 8-byte
    // LONG_PTR, offset 8 fits (8 + 8 = 16) and offset 9 does not.
    if (nIndex < 0 || !w->extra || static_cast<size_t>(nIndex) + sizeof(LONG_PTR) > size_t(w->cls->wndExtra)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR v;
    // memcpy is used because the offset need not be aligned for a LONG_PTR.
    memcpy(&v, w->extra.get() + nIndex, sizeof v);
    return v;
}

// Answers the previous value, which may rightly be 0. Success therefore also clears the last
// error, so that a caller can tell an old value of 0 from a failure.
YXPLAT_API LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR nValue) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (nIndex) {
    case GWLP_WNDPROC:
        // subclassing: the procedure that every later message reaches
        if (!nValue) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(nValue);
        SetLastError(ERROR_SUCCESS);
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // the window sees the change coming and may adjust it
        DWORD &slot = nIndex == GWL_STYLE ? w->style : w->exStyle;
        STYLESTRUCT change{slot, static_cast<DWORD>(nValue)};
        old = static_cast<LONG_PTR>(static_cast<LONG>(slot));
        const WPARAM which = static_cast<WPARAM>(static_cast<intptr_t>(nIndex));
        SendMessageA(hWnd, WM_STYLECHANGING, which, reinterpret_cast<LPARAM>(&change));
        // The handler of WM_STYLECHANGING may rewrite styleNew, and that result is stored.
        // styleOld is put back so WM_STYLECHANGED reports the true old value.
        change.styleOld = static_cast<DWORD>(old);
        slot = change.styleNew;
        SendMessageA(hWnd, WM_STYLECHANGED, which, reinterpret_cast<LPARAM>(&change));
        SetLastError(ERROR_SUCCESS);
        return old;
    }
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = nValue;
        SetLastError(ERROR_SUCCESS);
        return old;
    case GWLP_ID:
        old = w->id;
        w->id = nValue;
        SetLastError(ERROR_SUCCESS);
        return old;
    default: break;
    }
    if (nIndex < 0 || !w->extra || static_cast<size_t>(nIndex) + sizeof(LONG_PTR) > size_t(w->cls->wndExtra)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    memcpy(&old, w->extra.get() + nIndex, sizeof old);
    memcpy(w->extra.get() + nIndex, &nValue, sizeof nValue);
    SetLastError(ERROR_SUCCESS);
    return old;
}

YXPLAT_API HWND GetParent(HWND hWnd) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    return w ? w->parent : nullptr;
}

// The direct children first, each followed by its own children, in
// creation order; stops when the procedure answers FALSE.
YXPLAT_API BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) try {
    if (!lpEnumFunc) return FALSE;
    std::vector<std::pair<uint64_t, HWND>> kids;
    for (const auto &kv : WindowTable().Snapshot())
        if (kv.second->parent == hWndParent && !kv.second->destroying)
            kids.emplace_back(kv.second->serial, reinterpret_cast<HWND>(kv.first));
    // Pairs compare by serial first, and serials are unique, so this gives creation order.
    std::sort(kids.begin(), kids.end());
    for (const auto &k : kids) {
        // The callback may have destroyed a window further down the list.
        if (!IsWindow(k.second)) continue;
        if (!lpEnumFunc(k.second, lParam)) return FALSE;
        if (!EnumChildWindows(k.second, lpEnumFunc, lParam)) return FALSE;
    }
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API HWND SetParent(HWND hWndChild, HWND hWndNewParent) try {
    std::shared_ptr<Window> w = GetWindow(hWndChild);
    if (!w) return nullptr;
    if (hWndNewParent == HWND_MESSAGE) hWndNewParent = nullptr;
    if (hWndNewParent && !GetWindow(hWndNewParent)) return nullptr;
    // a window cannot go inside itself
    HWND up = hWndNewParent;
    // Walks up from the new parent: meeting the child itself would close a loop. If up is still
    // set after 256 steps, the move is refused too.
    for (int depth = 0; up && depth < 256; ++depth, up = GetParent(up))
        if (up == hWndChild) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    if (up) { // deeper than any real tree
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const HWND old = w->parent;
    // Visibility depends on the whole parent chain, so it is asked before the parent changes and
    // once more afterwards.
    const bool shown = IsWindowVisible(hWndChild) != FALSE;
    if (shown && old && (w->style & WS_CHILD)) {
        // what it covered is painted again
        RECT r = w->rect;
        // A child's rect is in its parent's client coordinates, so it serves as the parent's
        // invalid area without conversion.
        InvalidateRect(old, &r, TRUE);
    }
    w->parent = hWndNewParent;
    if (!(w->style & WS_CHILD)) w->owner = hWndNewParent;
    // Runs after the parent has changed, because the z-order code finds the siblings through it.
    // The window lands on top of its new siblings without moving or resizing.
    SetWindowPos(hWndChild, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (IsWindowVisible(hWndChild)) InvalidateRect(hWndChild, nullptr, TRUE);
    if (old) PresentChanged(old);
    PresentChanged(hWndChild);
    return old;
} YXPLAT_CATCH(nullptr)
