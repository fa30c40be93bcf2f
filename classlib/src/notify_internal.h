// What the bitmap and vector windows share with their parents: the input
// notifications (the same codes and record layouts for both classes) and
// the loop over dropped files.
#ifndef YX_CLASSLIB_NOTIFY_INTERNAL_H
#define YX_CLASSLIB_NOTIFY_INTERNAL_H

#include <yx/yxcom.h>
#include <yx/yxplatform.h>

#include <cstdint>
#include <cstring>

namespace yx::classlib {

constexpr int kWindowNotCreated = -1057;

// Codes of the input notifications, WM_USER + n.
struct InputCodes {
    UINT lButtonDown, lButtonUp, rButtonDown, lClick, rClick, dblClk, mouseMove;
    UINT keyDown, keyUp, chr, size, setFocus, killFocus, enable, disable, scroll;
};
inline constexpr InputCodes kInputCodes{WM_USER + 200, WM_USER + 201, WM_USER + 202, WM_USER + 204,
                                        WM_USER + 205, WM_USER + 206, WM_USER + 208, WM_USER + 209,
                                        WM_USER + 210, WM_USER + 211, WM_USER + 212, WM_USER + 217,
                                        WM_USER + 218, WM_USER + 219, WM_USER + 220, WM_USER + 221};

// The class of a control window: double clicks, the null brush, no cursor.
inline ATOM RegisterControlClass(const char *pszName, WNDPROC pfnProc, HINSTANCE hInstance) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = pfnProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = pszName;
    return RegisterClassA(&wc);
}

// The object of a window message: the creation parameter for WM_CREATE,
// else the window's property; null unless it is a live object.
template <class T> T *WindowObject(HWND hWnd, UINT uMsg, LPARAM lParam, const char *pszProperty, int (*isLive)(const void *)) {
    T *self = uMsg == WM_CREATE ? static_cast<T *>(reinterpret_cast<CREATESTRUCTA *>(lParam)->lpCreateParams)
                                : static_cast<T *>(GetPropA(hWnd, pszProperty));
    return self && isLive(self) ? self : nullptr;
}

// The rectangle filled with a solid brush and pen of one colour.
inline void FillSolid(HDC hDC, const RECT &rc, COLORREF cr, int nPenWidth) {
    HBRUSH brush = CreateSolidBrush(cr);
    HPEN pen = CreatePen(PS_SOLID, nPenWidth, cr);
    HGDIOBJ oldBrush = SelectObject(hDC, reinterpret_cast<HGDIOBJ>(brush));
    HGDIOBJ oldPen = SelectObject(hDC, reinterpret_cast<HGDIOBJ>(pen));
    Rectangle(hDC, rc.left, rc.top, rc.right, rc.bottom);
    SelectObject(hDC, oldBrush);
    SelectObject(hDC, oldPen);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
}

// SendMessage to the window's parent with the window's id as WPARAM.
inline void SendToParent(HWND hWnd, UINT uCode, LPARAM lParam) {
    if (!hWnd) return;
    if (HWND parent = GetParent(hWnd))
        SendMessageA(parent, uCode, WPARAM(GetWindowLongPtrA(hWnd, GWLP_ID)), lParam);
}

// The notification of an input message, built in the records of the class:
// a button release or double click sends its button code, then its click
// code, with the same record. Other messages send nothing.
template <class Mouse, class Key, class Size, class Object>
void NotifyInput(HWND hWnd, Object *pObject, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    const InputCodes &c = kInputCodes;
    const LPARAM self = reinterpret_cast<LPARAM>(hWnd);
    auto mouse = [&](UINT code, UINT click) {
        Mouse info{hWnd, pObject, uint32_t(wParam), int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
        SendToParent(hWnd, code, reinterpret_cast<LPARAM>(&info));
        if (click) SendToParent(hWnd, click, reinterpret_cast<LPARAM>(&info));
    };
    auto key = [&](UINT code) {
        Key info{hWnd, pObject, uint32_t(wParam), uint32_t(lParam)};
        SendToParent(hWnd, code, reinterpret_cast<LPARAM>(&info));
    };
    switch (uMsg) {
    case WM_LBUTTONDOWN: mouse(c.lButtonDown, 0); break;
    case WM_LBUTTONUP: mouse(c.lButtonUp, c.lClick); break;
    case WM_RBUTTONDOWN: mouse(c.rButtonDown, 0); break;
    case WM_RBUTTONUP: mouse(c.rButtonDown, c.rClick); break;
    case WM_LBUTTONDBLCLK: mouse(c.dblClk, c.lClick); break;
    case WM_RBUTTONDBLCLK: mouse(c.dblClk, c.rClick); break;
    case WM_MOUSEMOVE: mouse(c.mouseMove, 0); break;
    case WM_KEYDOWN: key(c.keyDown); break;
    case WM_KEYUP: key(c.keyUp); break;
    case WM_CHAR: key(c.chr); break;
    case WM_SIZE: {
        Size info{hWnd, pObject, uint32_t(wParam), LOWORD(lParam), HIWORD(lParam)};
        SendToParent(hWnd, c.size, reinterpret_cast<LPARAM>(&info));
        break;
    }
    case WM_SETFOCUS: SendToParent(hWnd, c.setFocus, self); break;
    case WM_KILLFOCUS: SendToParent(hWnd, c.killFocus, self); break;
    case WM_ENABLE: SendToParent(hWnd, wParam == 1 ? c.enable : c.disable, self); break;
    case WM_HSCROLL:
    case WM_VSCROLL: SendToParent(hWnd, c.scroll, self); break;
    default: break;
    }
}

// The dropped files in order, each handed to onFile(name, index, count)
// (0 stops after that file) and then to notify(name, index, count).
template <class OnFile, class Notify> void ForEachDroppedFile(HDROP hDrop, OnFile onFile, Notify notify) {
    const UINT count = DragQueryFileA(hDrop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char name[260];
        memset(name, 0, sizeof name);
        DragQueryFileA(hDrop, i, name, sizeof name);
        const bool stop = onFile(name, i, count) == 0;
        notify(name, i, count);
        if (stop) break;
    }
}

} // namespace yx::classlib

#endif
