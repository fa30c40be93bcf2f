// Update regions of windows: what InvalidateRect marks and a paint would
// redraw. Nothing paints them yet; callers and tests read them back.
#include "user.h"
#include "../gdi/gdi.h"

#include <map>
#include <mutex>

namespace yx::plat {
namespace {

struct UpdateState {
    std::mutex mu;
    std::map<uintptr_t, Region> regions; // by window handle value
};

UpdateState &State() {
    static UpdateState *s = new UpdateState; // outlives every window
    return *s;
}

RECT ClientRect(const Window &w) {
    return RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
}

// The window's update region, dropping those of windows that are gone.
Region *Find(UpdateState &s, HWND h, bool create) {
    for (auto it = s.regions.begin(); it != s.regions.end();)
        it = IsWindow(reinterpret_cast<HWND>(it->first)) ? std::next(it) : s.regions.erase(it);
    const auto key = reinterpret_cast<uintptr_t>(h);
    auto it = s.regions.find(key);
    if (it != s.regions.end()) return &it->second;
    if (!create) return nullptr;
    return &s.regions[key];
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API BOOL InvalidateRect(HWND hWnd, const RECT *pRect, BOOL bErase) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return FALSE;
    const RECT client = ClientRect(*w);
    RECT r = pRect ? *pRect : client;
    r.left = std::max(r.left, client.left);
    r.top = std::max(r.top, client.top);
    r.right = std::min(r.right, client.right);
    r.bottom = std::min(r.bottom, client.bottom);
    if (r.left >= r.right || r.top >= r.bottom) return TRUE;
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    Region *u = Find(s, hWnd, true);
    Region add, out;
    SetRectRegion(add, r.left, r.top, r.right, r.bottom);
    CombineRegion(out, *u, add, RGN_OR);
    u->Assign(out);
    return TRUE;
}

YXPLAT_API BOOL ValidateRect(HWND hWnd, const RECT *pRect) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return FALSE;
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    Region *u = Find(s, hWnd, false);
    if (!u) return TRUE;
    if (!pRect) {
        u->bands.clear();
        u->xs.clear();
        return TRUE;
    }
    Region cut, out;
    SetRectRegion(cut, pRect->left, pRect->top, pRect->right, pRect->bottom);
    CombineRegion(out, *u, cut, RGN_DIFF);
    u->Assign(out);
    return TRUE;
}

YXPLAT_API BOOL GetUpdateRect(HWND hWnd, RECT *pRect, BOOL bErase) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return FALSE;
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    Region *u = Find(s, hWnd, false);
    const RECT r = u ? u->Bounds() : RECT{0, 0, 0, 0};
    if (pRect) *pRect = r;
    return r.right > r.left && r.bottom > r.top;
}

YXPLAT_API int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    std::shared_ptr<Region> dst = GetGdiObject<Region>(hRgn, GdiKind::Region);
    if (!w || !dst) return 0; // ERROR
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    Region *u = Find(s, hWnd, false);
    std::lock_guard<std::mutex> rl(dst->mu);
    if (u)
        dst->Assign(*u);
    else
        dst->bands.clear(), dst->xs.clear();
    return dst->Type();
}
