// The process-wide hot-key table: one owner per key combination.
#include "user.h"

#include <yxplat_testing.h>

#include <vector>

namespace yx::plat {
namespace {

// MOD_NOREPEAT and other bits do not make a combination different.
constexpr UINT kModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

struct HotKey {
    HWND hwnd;
    int id;
    UINT mods;
    UINT vk;
    DWORD tid;
};

struct HotKeys {
    std::mutex mu;
    std::vector<HotKey> keys;
};
HotKeys &Table() {
    static auto *t = new HotKeys;
    return *t;
}

// The entry of (hwnd, id); for thread hot keys (hwnd null) of the calling thread.
bool SameOwner(const HotKey &k, HWND hwnd, int id, DWORD tid) {
    return k.hwnd == hwnd && k.id == id && (hwnd || k.tid == tid);
}

} // namespace

void DropWindowHotKeys(HWND hwnd) {
    HotKeys &t = Table();
    std::lock_guard<std::mutex> lock(t.mu);
    std::erase_if(t.keys, [hwnd](const HotKey &k) { return k.hwnd == hwnd; });
}

void DropThreadHotKeys(DWORD tid) {
    HotKeys &t = Table();
    std::lock_guard<std::mutex> lock(t.mu);
    std::erase_if(t.keys, [tid](const HotKey &k) { return k.tid == tid; });
}

} // namespace yx::plat

using namespace yx::plat;

// A window must belong to the calling thread; without a window the hot key
// posts to the calling thread.
YXPLAT_API BOOL RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk) {
    DWORD tid = GetCurrentThreadId();
    if (hWnd) {
        std::shared_ptr<Window> w = GetWindow(hWnd);
        if (!w) return FALSE;
        if (w->tid != tid) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return FALSE;
        }
    } else {
        EnsureQueue();
    }
    UINT mods = fsModifiers & kModifierMask;
    HotKeys &t = Table();
    std::lock_guard<std::mutex> lock(t.mu);
    for (const HotKey &k : t.keys)
        if ((k.mods == mods && k.vk == vk) || SameOwner(k, hWnd, id, tid)) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    t.keys.push_back(HotKey{hWnd, id, mods, vk, tid});
    return TRUE;
}

YXPLAT_API BOOL UnregisterHotKey(HWND hWnd, int id) {
    if (hWnd && !GetWindow(hWnd)) return FALSE;
    DWORD tid = GetCurrentThreadId();
    HotKeys &t = Table();
    std::lock_guard<std::mutex> lock(t.mu);
    for (auto it = t.keys.begin(); it != t.keys.end(); ++it)
        if (SameOwner(*it, hWnd, id, tid)) {
            t.keys.erase(it);
            return TRUE;
        }
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
}

YXPLAT_API BOOL YxTestPressHotKey(UINT fsModifiers, UINT vk) {
    UINT mods = fsModifiers & kModifierMask;
    HotKey hit{};
    {
        HotKeys &t = Table();
        std::lock_guard<std::mutex> lock(t.mu);
        bool found = false;
        for (const HotKey &k : t.keys)
            if (k.mods == mods && k.vk == vk) {
                hit = k;
                found = true;
                break;
            }
        if (!found) return FALSE;
    }
    LPARAM lParam = static_cast<LPARAM>((mods & 0xFFFF) | ((vk & 0xFFFF) << 16));
    return PostToThread(hit.tid, hit.hwnd, WM_HOTKEY, static_cast<WPARAM>(hit.id), lParam) ? TRUE : FALSE;
}
