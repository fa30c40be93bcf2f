// USER objects of the platform layer: window classes, windows, the posted-
// message queue of each thread and the process-wide hot-key table.
#pragma once

#include "../base/handles.h"

#include <string>

namespace yx::plat {

struct WndClass {
    std::string name;     // as registered
    std::string key;      // lower case, for look-ups
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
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
};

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
void DropThreadQueue(DWORD tid);

// Window clean-up of an ending thread: its windows go without messages.
void ForgetThreadWindows(DWORD tid);

// Hot keys (hotkey.cpp).
void DropWindowHotKeys(HWND hwnd);
void DropThreadHotKeys(DWORD tid);

} // namespace yx::plat
