// The per-thread hot key: a hidden window receives the system hot key and
// calls the thread's callback, so a long operation can be cancelled from the
// keyboard.
#include "kernel_internal.h"
#include "export_guard.h"

namespace yx::kernel {
namespace {

constexpr char kClassName[] = "YorlGlobalHotKeyClass";
constexpr int kHotKeyId = 555;

LRESULT HotKeyWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

HINSTANCE ThisModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&HotKeyWndProc)); }

LRESULT HotKeyWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_CREATE: {
        // The window is made on the installing thread, after its key is stored.
        const YorlThreadData *pData = GetThreadData();
        if (pData->nHotKeyCode > 0 &&
            !RegisterHotKey(hWnd, kHotKeyId, pData->uHotKeyModifiers, static_cast<UINT>(pData->nHotKeyCode)))
            return -1;
        return 0;
    }
    case WM_HOTKEY:
        if (wParam == static_cast<WPARAM>(kHotKeyId)) {
            const YorlThreadData *pData = GetThreadData();
            if (pData->pfnHotKeyCallback &&
                pData->pfnHotKeyCallback(pData->nHotKeyCode, pData->uHotKeyModifiers, pData->pHotKeyUserData) != 1) {
                // Ended by the callback (the window takes its hot key along);
                // the stored handle stays, so a later remove finds no window.
                DestroyWindow(hWnd);
            }
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

int RemoveHotKey(YorlThreadData *pData) {
    HWND hWnd = pData->hHotKeyWnd;
    if (!hWnd || !IsWindow(hWnd)) return YX_ERR_NO_HOTKEY;
    const BOOL bUnregistered = UnregisterHotKey(hWnd, kHotKeyId);
    DestroyWindow(hWnd);
    pData->hHotKeyWnd = nullptr;
    return bUnregistered ? YX_OK : YX_ERR_NO_HOTKEY;
}

} // namespace

bool RegisterHotKeyClass() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HotKeyWndProc;
    wc.hInstance = ThisModule();
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
}

void UnregisterHotKeyClass() { UnregisterClassA(kClassName, ThisModule()); }

void RemoveThreadHotKey(YorlThreadData *pData) {
    if (pData->hHotKeyWnd) RemoveHotKey(pData);
}

} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_SetHotKeyCallback(int nVirtualKey, uint32_t uModifiers, HOTKEYCALLBACK pfnCallback, void *pUserData) try {
    YorlThreadData *pData = GetThreadData();
    if (nVirtualKey == 0 || !pfnCallback) return RemoveHotKey(pData);
    if (pData->hHotKeyWnd) RemoveHotKey(pData);
    pData->nHotKeyCode = nVirtualKey;
    pData->uHotKeyModifiers = uModifiers;
    pData->pfnHotKeyCallback = pfnCallback;
    pData->pHotKeyUserData = pUserData;
    pData->hHotKeyWnd = CreateWindowExA(WS_EX_TOPMOST, kClassName, "", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                                        ThisModule(), nullptr);
    return pData->hHotKeyWnd ? YX_OK : YX_ERR_HOTKEY_WINDOW;
} YX_CATCH(-1)
