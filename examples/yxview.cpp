// yxview FILE...: pictures on the X display, at 1:1 from the window's
// top-left, in the toolkit's bitmap window. Keys: P the pan window, M the
// magnifier (hold the left button over the picture), O the file-open
// dialog, N or Space the next file, B the one before, Escape or Q quits.
// Animated files (GIF) play.
#include <yx/yxbitmapwnd.h>
#include <yx/yxdialogs.h>
#include <yx/yxdisplay.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT_PTR kAnimationTimer = 1;

struct Viewer {
    HWND frame = nullptr, view = nullptr, pan = nullptr;
    bool glass = false;
    std::vector<std::string> files;
    size_t current = 0;
    // animation: the frames, the canvas the bitmap window shows, the playback
    HBITMAPLIST list = nullptr;
    HPLAYBACK playback = nullptr;
} g;

struct_YORL_Bitmap *Shown() { return reinterpret_cast<struct_YORL_Bitmap *>(SendMessageA(g.view, BWM_GETBITMAP, 0, 0)); }

// Where the picture is painted in the view's client area.
RECT Painted() {
    struct_YORL_Bitmap *b = Shown();
    const int x = GetScrollPos(g.view, SB_HORZ), y = GetScrollPos(g.view, SB_VERT);
    return b ? RECT{-x, -y, b->nWidth - x, b->nHeight - y} : RECT{0, 0, 1, 1};
}

void UpdateHelpers() {
    struct_YORL_Bitmap *b = Shown();
    const RECT r = Painted();
    if (g.pan && b) Y_UpdatePanWindow(g.pan, b, 0, RGB(255, 0, 0), "Pan", &r);
    if (g.glass) Y_UpdateMagGlassRect(g.view, &r);
}

void StopAnimation() {
    if (!g.playback) return;
    KillTimer(g.frame, kAnimationTimer);
    Y_DestroyPlayback(g.playback, nullptr);
    g.playback = nullptr;
    SendMessageA(g.view, BWM_FREE, 0, 0);
    if (g.list) Y_DestroyBitmapList(g.list);
    g.list = nullptr;
}

void StepAnimation() {
    KillTimer(g.frame, kAnimationTimer);
    if (!g.playback) return;
    uint32_t state = 0;
    for (int rounds = 0; rounds < 4096; ++rounds) {
        Y_ProcessPlayback(g.playback, &state);
        if (state == PLAYBACK_STATE_WAITLINES || state == PLAYBACK_STATE_WAITDELAY || state == PLAYBACK_STATE_WAITINPUTDELAY)
            break;
        if (state == PLAYBACK_STATE_RENDERED) {
            RECT changed{};
            Y_GetPlaybackUpdateRect(g.playback, &changed, TRUE);
            const RECT p = Painted();
            OffsetRect(&changed, p.left, p.top);
            InvalidateRect(g.view, &changed, FALSE);
            UpdateWindow(g.view);
            Y_ProcessPlayback(g.playback, &state);
            break;
        }
        if (state == PLAYBACK_STATE_WAITINPUT) Y_CancelPlaybackWait(g.playback);
        // the end starts again: animations loop
    }
    uint32_t delay = 0;
    Y_GetPlaybackDelay(g.playback, &delay);
    SetTimer(g.frame, kAnimationTimer, std::min<uint32_t>(delay, 60000), nullptr);
}

// The frames of an animated file play into a canvas of the first one's size.
bool StartAnimation(const std::string &file) {
    HBITMAPLIST list = nullptr;
    if (Y_LoadBitmapList(file.c_str(), &list, 24, ORDER_BGR, nullptr, nullptr) != 1) return false;
    uint32_t n = 0;
    Y_GetBitmapListCount(list, &n);
    struct_YORL_Bitmap first;
    Y_InitBitmap(&first, 0, 0, 0);
    if (n < 2 || Y_GetBitmapListItem(list, 0, &first) != 1) {
        Y_DestroyBitmapList(list);
        return false;
    }
    struct_YORL_Bitmap canvas;
    Y_InitBitmap(&canvas, 0, 0, 0);
    if (Y_CreateBitmap(&canvas, 1, first.nWidth, first.nHeight, 24, ORDER_BGR, nullptr, 2, nullptr, 0) != 1) {
        Y_DestroyBitmapList(list);
        return false;
    }
    Y_FillBitmap(&canvas, 0);
    SendMessageA(g.view, BWM_FREE, 0, 0);
    SendMessageA(g.view, BWM_SETBITMAP, 0, reinterpret_cast<LPARAM>(&canvas)); // the window keeps the canvas
    HPLAYBACK pb = nullptr;
    if (Y_CreatePlayback(&pb, Shown(), list) != 1) {
        Y_DestroyBitmapList(list);
        return false;
    }
    g.list = list;
    g.playback = pb;
    SetTimer(g.frame, kAnimationTimer, 10, nullptr);
    return true;
}

void Show(const std::string &file) {
    StopAnimation();
    int status = 1;
    if (!StartAnimation(file)) {
        _BWLOADPARM p{};
        p.nSize = BWLOADPARM_SIZE;
        snprintf(p.szFile, sizeof p.szFile, "%s", file.c_str());
        status = static_cast<int>(SendMessageA(g.view, BWM_LOAD, TRUE, reinterpret_cast<LPARAM>(&p)));
    }
    struct_YORL_Bitmap *b = Shown();
    if (status != 1 || !b) {
        fprintf(stderr, "yxview: %s: cannot load (status %d)\n", file.c_str(), status);
        SetWindowTextA(g.frame, ("yxview - " + file + " (not loaded)").c_str());
        return;
    }
    const size_t slash = file.rfind('/');
    char title[512];
    snprintf(title, sizeof title, "yxview - %s (%d x %d)", file.c_str() + (slash == std::string::npos ? 0 : slash + 1),
             b->nWidth, b->nHeight);
    SetWindowTextA(g.frame, title);
    // the window takes the picture's size, within the screen
    RECT r{0, 0, b->nWidth, b->nHeight};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    RECT now;
    GetWindowRect(g.frame, &now);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const int w = std::clamp<int>(r.right - r.left, 200, std::max(200, sw - now.left)),
              h = std::clamp<int>(r.bottom - r.top, 150, std::max(150, sh - now.top));
    SetWindowPos(g.frame, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
    UpdateHelpers();
    printf("yxview: showing %s (%d x %d)\n", file.c_str(), b->nWidth, b->nHeight);
    fflush(stdout);
}

void OpenDialog() {
    char file[260] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    std::string dir = g.files.empty() ? "." : g.files[g.current];
    dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/') + 1);
    ofn.lpstrInitialDir = dir.c_str();
    _FILEOPENPARM parm{};
    const int status = Y_DlgFileOpen(g.frame, &ofn, &parm, 0, nullptr, nullptr);
    if (status == 1 && file[0]) {
        g.files.push_back(file);
        g.current = g.files.size() - 1;
        Show(file);
    } else {
        printf("yxview: open cancelled (%d)\n", status);
        fflush(stdout);
    }
}

void TogglePan() {
    if (g.pan) {
        Y_DestroyPanWindow(g.pan);
        g.pan = nullptr;
        return;
    }
    struct_YORL_Bitmap *b = Shown();
    if (!b) return;
    RECT fr;
    GetWindowRect(g.frame, &fr);
    // beside the window, or over its right edge when the screen ends there
    const int x = std::max(0, std::min<int>(fr.right + 8, GetSystemMetrics(SM_CXSCREEN) - 220));
    const int status = Y_CreatePanWindow(g.view, b, 0, x, fr.top + 30, 200, 160, "Pan", nullptr, nullptr, TRUE,
                                         [](HWND pan, HWND, uint32_t event, RECT *r, void *) -> LRESULT {
                                             if (event == PANWIN_CREATED) g.pan = pan;
                                             if (event == PANWIN_DESTROYED && g.pan == pan) g.pan = nullptr;
                                             if (event == PANWIN_MOVED && r) {
                                                 // the view follows the rectangle dragged in the pan window
                                                 SendMessageA(g.view, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, r->left), 0);
                                                 SendMessageA(g.view, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, r->top), 0);
                                             }
                                             return 0;
                                         },
                                         nullptr);
    if (status == 1) UpdateHelpers();
}

void ToggleGlass() {
    if (g.glass) {
        Y_StopMagGlass(g.view);
        g.glass = false;
        return;
    }
    struct_YORL_Bitmap *b = Shown();
    if (!b) return;
    const RECT r = Painted();
    g.glass = Y_StartMagGlass(g.view, b, &r, 160, 160, 300, RGB(255, 0, 0), nullptr, RGB(0, 0, 0), FALSE, 2, FALSE, 0,
                              nullptr, 0, 0, FALSE, TRUE) == 1;
}

LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_SIZE:
        if (g.view) MoveWindow(g.view, 0, 0, LOWORD(l), HIWORD(l), TRUE);
        UpdateHelpers();
        return 0;
    case WM_SETFOCUS:
        if (g.view) SetFocus(g.view);
        return 0;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(l) == g.view && HIWORD(w) == BWN_SCROLLED) UpdateHelpers();
        return 0;
    case WM_TIMER:
        if (w == kAnimationTimer) StepAnimation();
        return 0;
    case WM_KEYDOWN:
        switch (w) {
        case VK_ESCAPE:
        case 'Q': DestroyWindow(h); break;
        case 'O': OpenDialog(); break;
        case 'P': TogglePan(); break;
        case 'M': ToggleGlass(); break;
        case 'N':
        case VK_SPACE:
            if (!g.files.empty()) Show(g.files[g.current = (g.current + 1) % g.files.size()]);
            break;
        case 'B':
        case VK_BACK:
            if (!g.files.empty()) Show(g.files[g.current = (g.current + g.files.size() - 1) % g.files.size()]);
            break;
        default: break;
        }
        return 0;
    case WM_DESTROY:
        StopAnimation();
        if (g.glass) Y_StopMagGlass(g.view);
        g.glass = false;
        if (g.pan) Y_DestroyPanWindow(g.pan);
        g.pan = nullptr;
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcA(h, m, w, l);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 1 && (!strcmp(argv[1], "-h") || !strcmp(argv[1], "--help"))) {
        printf("usage: yxview FILE...\n"
               "Shows pictures on the X display named by DISPLAY, at 1:1.\n"
               "Keys: P pan window, M magnifier (hold the left button), O open a file,\n"
               "N or Space next file, B previous file, Escape or Q quit.\n");
        return 0;
    }
    const char *display = getenv("DISPLAY");
    if (!display || !*display || !YxPresentOpen(display)) {
        fprintf(stderr, "yxview: an X display is needed (DISPLAY names none that opens)\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) g.files.push_back(argv[i]);
    Y_UseBitmapClass();
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "YxViewFrame";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    g.frame = CreateWindowExA(0, "YxViewFrame", "yxview", WS_OVERLAPPEDWINDOW, 20, 20, 480, 360, nullptr, nullptr,
                              nullptr, nullptr);
    RECT c;
    GetClientRect(g.frame, &c);
    g.view = CreateWindowExA(0, YX_BITMAPWND_CLASS, "", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, c.right,
                             c.bottom, g.frame, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    if (!g.frame || !g.view) {
        fprintf(stderr, "yxview: the windows could not be made\n");
        return 1;
    }
    ShowWindow(g.frame, SW_SHOW);
    SetActiveWindow(g.frame);
    SetFocus(g.view);
    if (!g.files.empty()) Show(g.files[0]);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
