// Painting of windows: each window has a client surface in memory, an update
// region and an erase flag. BeginPaint erases through WM_ERASEBKGND, hands
// out a DC clipped to the update region and validates it; WM_PAINT comes
// from UpdateWindow and from the test pump.
#include "../base/guard.h"
#include "user.h"
#include "../gdi/gdi.h"
#include "../gdi/rows.h"
#include "../present/present.h"

#include <yxplat_testing.h>

#include <cstring>
#include <map>
#include <mutex>

namespace yx::plat {
namespace {

struct PaintState {
    Region update;
    bool erase = false;
    bool internal = false; // RDW_INTERNALPAINT: a WM_PAINT without an update region
    std::shared_ptr<Bitmap> surface;
    // A surface that scrolls vertically keeps spare rows above and below its
    // pixels: a whole-width move shifts the first row instead of every pixel.
    size_t spare = 0; // spare rows on each side; 0 until the first such scroll
    size_t first = 0; // the stored row that is row 0
};

struct UpdateState {
    std::mutex mu;
    std::map<uintptr_t, PaintState> windows; // by window handle value
};

UpdateState &State() {
    static UpdateState *s = new UpdateState; // outlives every window
    return *s;
}

RECT ClientRect(const Window &w) {
    const SIZE s = ClientSize(w);
    return RECT{0, 0, s.cx, s.cy};
}

bool Empty(const Region &r) { return r.bands.empty(); }

void Clear(Region &r) {
    r.bands.clear();
    r.xs.clear();
}

// A surface at the screen's depth (and system palette) of the client size.
std::shared_ptr<Bitmap> NewSurface(const Window &w) {
    const SIZE s = ClientSize(w);
    std::shared_ptr<Device> dev = ScreenDevice();
    std::lock_guard<std::mutex> lock(dev->mu);
    return MakeSurface(dev->bits, std::max<LONG>(1, s.cx), std::max<LONG>(1, s.cy),
                       dev->palette ? &dev->system : nullptr);
}

void AddToUpdate(HWND h, const Region &add, bool erase) {
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    PaintState &p = s.windows[reinterpret_cast<uintptr_t>(h)];
    Region out;
    CombineRegion(out, p.update, add, RGN_OR);
    p.update.Assign(out);
    if (erase && !Empty(add)) p.erase = true;
}

void TakeFromUpdate(HWND h, const Region *cut) {
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.windows.end()) return;
    PaintState &p = it->second;
    if (!cut) {
        Clear(p.update);
    } else {
        Region out;
        CombineRegion(out, p.update, *cut, RGN_DIFF);
        p.update.Assign(out);
    }
    if (Empty(p.update)) p.erase = false;
}

// The client rectangle as a region, or the window's handle missing.
bool ClientRegion(HWND h, Region &out) {
    std::shared_ptr<Window> w = GetWindow(h);
    if (!w) return false;
    const RECT c = ClientRect(*w);
    SetRectRegion(out, c.left, c.top, c.right, c.bottom);
    return true;
}

// Moves the rows of a whole surface by dy (dy > 0 down) by moving its first
// row within spare storage; the band the move uncovers holds stale rows
// (the caller invalidates it). False when the surface is not the window's
// own top-down storage.
bool ShiftRows(HWND h, int dy) {
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.windows.end() || !it->second.surface) return false;
    PaintState &p = it->second;
    Bitmap &b = *p.surface;
    if (!b.topDown || b.dib || b.view || b.height <= 0) return false;
    const size_t rows = static_cast<size_t>(b.height), stride = b.stride;
    if (p.spare == 0) {
        if (b.owned.size() != rows * stride || b.pixels != b.owned.data()) return false;
        std::vector<uint8_t> grown(stride * (3 * rows));
        std::memcpy(grown.data() + rows * stride, b.pixels, rows * stride);
        b.owned.swap(grown);
        p.spare = p.first = rows;
        b.pixels = b.owned.data() + p.first * stride;
    }
    const long long want = static_cast<long long>(p.first) - dy;
    if (want < 0 || want + static_cast<long long>(rows) > static_cast<long long>(rows + 2 * p.spare)) {
        // out of spare rows: back to the middle with one move of the pixels
        std::memmove(b.owned.data() + p.spare * stride, b.pixels, rows * stride);
        p.first = p.spare;
    }
    p.first = static_cast<size_t>(static_cast<long long>(p.first) - dy);
    b.pixels = b.owned.data() + p.first * stride;
    return true;
}

} // namespace

std::shared_ptr<Bitmap> WindowSurface(HWND h) {
    std::shared_ptr<Window> w = GetWindow(h);
    if (!w) return nullptr;
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    PaintState &p = s.windows[reinterpret_cast<uintptr_t>(h)];
    if (!p.surface) p.surface = NewSurface(*w);
    return p.surface;
}

void RecolourWindowSurfaces(const std::vector<PALETTEENTRY> &system) {
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    for (auto &[h, p] : s.windows) {
        if (!p.surface || p.surface->dib || p.surface->bits > 8) continue;
        std::vector<RGBQUAD> &c = p.surface->colors;
        for (size_t i = 0; i < c.size() && i < system.size(); ++i)
            c[i] = RGBQUAD{system[i].peBlue, system[i].peGreen, system[i].peRed, 0};
    }
}

// The overlapping part of the old surface is kept.
void ResizeWindowSurface(HWND h) {
    std::shared_ptr<Window> w = GetWindow(h);
    if (!w) return;
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.windows.end() || !it->second.surface) return;
    std::shared_ptr<Bitmap> old = it->second.surface, neu = NewSurface(*w);
    if (!neu) return;
    const int cw = std::min(old->width, neu->width), ch = std::min(old->height, neu->height);
    if (old->bits == neu->bits && old->bits % 8 == 0) {
        // whole bytes a pixel: the kept part a row at a time (a scroll bar
        // that comes or goes resizes the surface of a full-screen view)
        const size_t bytes = static_cast<size_t>(cw) * (old->bits / 8);
        for (int y = 0; y < ch; ++y) std::memcpy(RowOf(*neu, y), RowOf(*old, y), bytes);
    } else {
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) neu->WriteRaw(x, y, old->ReadRaw(x, y));
    }
    // the resized pixels go into the surface object itself: a DC got
    // before (a paint that shows a scroll bar) draws on them, not on pixels
    // no longer shown
    std::swap(old->width, neu->width);
    std::swap(old->height, neu->height);
    std::swap(old->stride, neu->stride);
    std::swap(old->pixels, neu->pixels);
    std::swap(old->bits, neu->bits);
    std::swap(old->masks, neu->masks);
    old->owned.swap(neu->owned);
    old->colors.swap(neu->colors);
    it->second.spare = it->second.first = 0;
    // the update region stays inside the client area
    Region client, out;
    const RECT c = ClientRect(*w);
    SetRectRegion(client, c.left, c.top, c.right, c.bottom);
    CombineRegion(out, it->second.update, client, RGN_AND);
    it->second.update.Assign(out);
}

bool SurfaceSize(HWND h, SIZE *size) {
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.windows.end() || !it->second.surface) return false;
    *size = SIZE{it->second.surface->width, it->second.surface->height};
    return true;
}

void DropWindowPaintState(HWND h) {
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    s.windows.erase(reinterpret_cast<uintptr_t>(h));
}

LRESULT DefEraseBackground(HWND h, HDC dc) {
    std::shared_ptr<Window> w = GetWindow(h);
    if (!w || !dc || !w->cls->background) return 0;
    HBRUSH br = w->cls->background;
    HBRUSH made = nullptr;
    // a system colour index + 1 stands for that colour's brush
    if (reinterpret_cast<uintptr_t>(br) <= 31) br = made = CreateSolidBrush(GetSysColor(static_cast<int>(reinterpret_cast<uintptr_t>(br)) - 1));
    const RECT c = ClientRect(*w);
    FillRect(dc, &c, br);
    if (made) DeleteObject(reinterpret_cast<HGDIOBJ>(made));
    return 1;
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API BOOL InvalidateRect(HWND hWnd, const RECT *pRect, BOOL bErase) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return FALSE;
    const RECT client = ClientRect(*w);
    RECT r = pRect ? *pRect : client;
    r.left = std::max(r.left, client.left);
    r.top = std::max(r.top, client.top);
    r.right = std::min(r.right, client.right);
    r.bottom = std::min(r.bottom, client.bottom);
    if (r.left >= r.right || r.top >= r.bottom) return TRUE;
    Region add;
    SetRectRegion(add, r.left, r.top, r.right, r.bottom);
    AddToUpdate(hWnd, add, bErase != FALSE);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) try {
    if (!hRgn) return InvalidateRect(hWnd, nullptr, bErase);
    Region client, add;
    if (!ClientRegion(hWnd, client)) return FALSE;
    std::shared_ptr<Region> r = GetGdiObject<Region>(hRgn, GdiKind::Region);
    if (!r) return FALSE;
    {
        std::lock_guard<std::mutex> lock(r->mu);
        CombineRegion(add, *r, client, RGN_AND);
    }
    AddToUpdate(hWnd, add, bErase != FALSE);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL ValidateRect(HWND hWnd, const RECT *pRect) try {
    if (!IsWindow(hWnd)) return FALSE;
    if (!pRect) {
        TakeFromUpdate(hWnd, nullptr);
        return TRUE;
    }
    Region cut;
    SetRectRegion(cut, pRect->left, pRect->top, pRect->right, pRect->bottom);
    TakeFromUpdate(hWnd, &cut);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL ValidateRgn(HWND hWnd, HRGN hRgn) try {
    if (!IsWindow(hWnd)) return FALSE;
    if (!hRgn) return ValidateRect(hWnd, nullptr);
    std::shared_ptr<Region> r = GetGdiObject<Region>(hRgn, GdiKind::Region);
    if (!r) return FALSE;
    Region cut;
    {
        std::lock_guard<std::mutex> lock(r->mu);
        cut.Assign(*r);
    }
    TakeFromUpdate(hWnd, &cut);
    return TRUE;
} YXPLAT_CATCH(FALSE)

YXPLAT_API BOOL GetUpdateRect(HWND hWnd, RECT *pRect, BOOL bErase) {
    if (!IsWindow(hWnd)) return FALSE;
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hWnd));
    const RECT r = it != s.windows.end() ? it->second.update.Bounds() : RECT{0, 0, 0, 0};
    if (pRect) *pRect = r;
    return r.right > r.left && r.bottom > r.top;
}

YXPLAT_API int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) try {
    std::shared_ptr<Region> dst = GetGdiObject<Region>(hRgn, GdiKind::Region);
    if (!IsWindow(hWnd) || !dst) return 0; // ERROR
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hWnd));
    std::lock_guard<std::mutex> rl(dst->mu);
    if (it != s.windows.end())
        dst->Assign(it->second.update);
    else
        Clear(*dst);
    return dst->Type();
} YXPLAT_CATCH(0)

namespace {
// A transparent child has no background of its own: before it paints, what
// lies under it (its parent and the siblings below it) is put in its
// surface, so it draws over them as it does on the screen.
void ShowThroughBelow(HWND h, HDC dc, const RECT &paint) {
    // only the part being painted, and only as far as the surface reaches
    SIZE surface{};
    RECT area;
    if (!SurfaceSize(h, &surface)) return;
    const RECT held{0, 0, surface.cx, surface.cy};
    if (!IntersectRect(&area, &paint, &held)) return;
    std::vector<BYTE> rgb;
    if (!ComposeBelow(h, area, rgb)) return;
    const int w = area.right - area.left, hgt = area.bottom - area.top;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
    std::vector<BYTE> bits(stride * hgt);
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) {
            const BYTE *s = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            BYTE *d = &bits[stride * y + static_cast<size_t>(x) * 3];
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
        }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -hgt;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, area.left, area.top, w, hgt, 0, 0, 0, hgt, bits.data(), &bi, DIB_RGB_COLORS);
}
} // namespace

YXPLAT_API HDC BeginPaint(HWND hWnd, PAINTSTRUCT *pPaint) try {
    if (!pPaint || !IsWindow(hWnd)) return nullptr;
    Region update;
    bool erase = false;
    {
        UpdateState &s = State();
        std::lock_guard<std::mutex> lock(s.mu);
        PaintState &p = s.windows[reinterpret_cast<uintptr_t>(hWnd)];
        update.Assign(p.update);
        erase = p.erase;
        Clear(p.update);
        p.erase = p.internal = false;
    }
    HDC dc = GetDC(hWnd);
    if (!dc) return nullptr;
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    if (std::shared_ptr<Region> r = GetGdiObject<Region>(clip, GdiKind::Region)) {
        std::lock_guard<std::mutex> lock(r->mu);
        r->Assign(update);
    }
    SelectClipRgn(dc, clip);
    DeleteObject(reinterpret_cast<HGDIOBJ>(clip));
    if (std::shared_ptr<Window> w = GetWindow(hWnd); w && (w->exStyle & WS_EX_TRANSPARENT) && (w->style & WS_CHILD))
        ShowThroughBelow(hWnd, dc, update.Bounds());
    *pPaint = PAINTSTRUCT{};
    pPaint->hdc = dc;
    pPaint->rcPaint = update.Bounds();
    pPaint->fErase = TRUE; // still to be erased, unless WM_ERASEBKGND does it
    if (erase && SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) pPaint->fErase = FALSE;
    if (!erase) pPaint->fErase = FALSE;
    return dc;
} YXPLAT_CATCH(nullptr)

YXPLAT_API BOOL EndPaint(HWND hWnd, const PAINTSTRUCT *pPaint) {
    if (!pPaint) return FALSE;
    t_endingPaint = true;
    ReleaseDC(hWnd, pPaint->hdc);
    t_endingPaint = false;
    PresentDamage(hWnd, &pPaint->rcPaint);
    return TRUE;
}

namespace {
bool InternalPaint(HWND h, int set) {
    UpdateState &s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
    if (set >= 0) {
        if (it == s.windows.end()) {
            if (!set) return false;
            it = s.windows.try_emplace(reinterpret_cast<uintptr_t>(h)).first;
        }
        it->second.internal = set != 0;
    }
    return it != s.windows.end() && it->second.internal;
}

// The erase step of a pending erase alone (RDW_ERASENOW).
void EraseNow(HWND h) {
    bool erase = false;
    {
        UpdateState &s = State();
        std::lock_guard<std::mutex> lock(s.mu);
        auto it = s.windows.find(reinterpret_cast<uintptr_t>(h));
        if (it == s.windows.end() || !it->second.erase || Empty(it->second.update)) return;
        erase = true;
        it->second.erase = false;
    }
    if (!erase) return;
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(h, clip, FALSE);
    HDC dc = GetDC(h);
    SelectClipRgn(dc, clip);
    SendMessageA(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(h, dc);
    DeleteObject(reinterpret_cast<HGDIOBJ>(clip));
}

void OffsetRegionBy(Region &r, int dx, int dy) {
    for (Region::Band &b : r.bands) b.top += dy, b.bottom += dy;
    for (int &x : r.xs) x += dx;
}

// The child windows of a window (direct children, z-order from the top).
std::vector<HWND> ChildrenOf(HWND h) {
    HWND first = GetWindow(h, GW_CHILD);
    return first ? Siblings(first) : std::vector<HWND>{};
}
} // namespace

YXPLAT_API BOOL UpdateWindow(HWND hWnd) try {
    if (!IsWindow(hWnd)) return FALSE;
    if (PaintLocked(hWnd)) return TRUE;
    if (GetUpdateRect(hWnd, nullptr, FALSE) || InternalPaint(hWnd, -1)) {
        InternalPaint(hWnd, 0);
        SendMessageA(hWnd, WM_PAINT, 0, 0);
    }
    return TRUE;
} YXPLAT_CATCH(FALSE)

// The area (the rectangle, else the region, else the client area) in client
// coordinates; children get it in theirs, clipped to their own client area.
YXPLAT_API BOOL RedrawWindow(HWND hWnd, const RECT *lprcUpdate, HRGN hrgnUpdate, UINT flags) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return FALSE;
    Region area;
    if (lprcUpdate) {
        SetRectRegion(area, lprcUpdate->left, lprcUpdate->top, lprcUpdate->right, lprcUpdate->bottom);
    } else if (hrgnUpdate) {
        std::shared_ptr<Region> r = GetGdiObject<Region>(hrgnUpdate, GdiKind::Region);
        if (!r) return FALSE;
        std::lock_guard<std::mutex> lock(r->mu);
        area.Assign(*r);
    } else {
        const RECT c = ClientRect(*w);
        SetRectRegion(area, c.left, c.top, c.right, c.bottom);
    }
    Region client, clipped;
    const RECT c = ClientRect(*w);
    SetRectRegion(client, c.left, c.top, c.right, c.bottom);
    CombineRegion(clipped, area, client, RGN_AND);
    if (flags & RDW_INVALIDATE) {
        AddToUpdate(hWnd, clipped, (flags & RDW_ERASE) != 0);
        if (flags & RDW_INTERNALPAINT) InternalPaint(hWnd, 1);
    } else if (flags & RDW_VALIDATE) {
        TakeFromUpdate(hWnd, &clipped);
        if (flags & RDW_NOINTERNALPAINT) InternalPaint(hWnd, 0);
    }
    if (flags & RDW_NOERASE) {
        UpdateState &s = State();
        std::lock_guard<std::mutex> lock(s.mu);
        auto it = s.windows.find(reinterpret_cast<uintptr_t>(hWnd));
        if (it != s.windows.end()) it->second.erase = false;
    }
    const bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    const UINT childFlags = flags & ~(RDW_UPDATENOW | RDW_ERASENOW);
    if (children)
        for (HWND k : ChildrenOf(hWnd)) {
            // the child's client origin in this window's client coordinates
            POINT o{0, 0}, me{0, 0};
            ClientToScreen(k, &o);
            ClientToScreen(hWnd, &me);
            Region moved;
            moved.Assign(area);
            OffsetRegionBy(moved, me.x - o.x, me.y - o.y);
            HRGN rgn = CreateRectRgn(0, 0, 0, 0);
            if (std::shared_ptr<Region> r = GetGdiObject<Region>(rgn, GdiKind::Region)) {
                std::lock_guard<std::mutex> lock(r->mu);
                r->Assign(moved);
            }
            if (!moved.bands.empty()) RedrawWindow(k, nullptr, rgn, childFlags);
            DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
        }
    if (flags & RDW_ERASENOW) EraseNow(hWnd);
    if (flags & RDW_UPDATENOW) {
        UpdateWindow(hWnd);
        if (children)
            for (HWND k : ChildrenOf(hWnd)) RedrawWindow(k, nullptr, nullptr, RDW_UPDATENOW);
    }
    return TRUE;
} YXPLAT_CATCH(FALSE)

// The pixels of the scroll rectangle (within the clip) move on the client
// surface; the band the move uncovers is invalidated.
YXPLAT_API int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT *prcScroll, const RECT *prcClip, HRGN hrgnUpdate,
                              RECT *prcUpdate, UINT flags) try {
    std::shared_ptr<Window> w = GetWindow(hWnd);
    if (!w) return 0; // ERROR
    const RECT client = ClientRect(*w);
    RECT area = prcScroll ? *prcScroll : client;
    IntersectRect(&area, &area, &client);
    if (prcClip) IntersectRect(&area, &area, prcClip);
    if (prcUpdate) *prcUpdate = RECT{0, 0, 0, 0};
    if (IsRectEmpty(&area)) return 1; // NULLREGION
    std::shared_ptr<Bitmap> surface = WindowSurface(hWnd);
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    const bool moved = surface && surface->bits >= 8 && std::abs(dx) < aw && std::abs(dy) < ah;
    // whole rows of the whole surface with the band to be painted: no pixel moves
    const bool shifted = moved && dx == 0 && (flags & SW_INVALIDATE) && area.left == 0 && area.top == 0 &&
                         area.right == surface->width && area.bottom == surface->height &&
                         area.right == client.right && area.bottom == client.bottom && ShiftRows(hWnd, dy);
    if (moved && !shifted) {
        const int bpp = surface->bits / 8;
        auto row = [&](int y) {
            return surface->pixels + static_cast<size_t>(surface->topDown ? y : surface->height - 1 - y) * surface->stride;
        };
        const int w2 = aw - std::abs(dx);
        const int sx = area.left + std::max(0, -dx), tx = area.left + std::max(0, dx);
        const int rows = ah - std::abs(dy);
        for (int i = 0; i < rows; ++i) {
            const int y = dy > 0 ? area.bottom - 1 - i : area.top + i;
            const int from = y - dy;
            if (y - area.top < 0 || from < area.top || from >= area.bottom) continue;
            std::memmove(row(y) + static_cast<size_t>(tx) * bpp, row(from) + static_cast<size_t>(sx) * bpp,
                         static_cast<size_t>(w2) * bpp);
        }
    }
    // what is left to paint: the whole area when nothing moved, else the uncovered bands
    Region band;
    if (!moved) {
        SetRectRegion(band, area.left, area.top, area.right, area.bottom);
    } else {
        Region all, kept, out;
        SetRectRegion(all, area.left, area.top, area.right, area.bottom);
        SetRectRegion(kept, area.left + dx, area.top + dy, area.right + dx, area.bottom + dy);
        CombineRegion(out, all, kept, RGN_DIFF);
        band.Assign(out);
    }
    if (prcUpdate) *prcUpdate = band.Bounds();
    if (hrgnUpdate)
        if (std::shared_ptr<Region> r = GetGdiObject<Region>(hrgnUpdate, GdiKind::Region)) {
            std::lock_guard<std::mutex> lock(r->mu);
            r->Assign(band);
        }
    if (flags & SW_INVALIDATE) AddToUpdate(hWnd, band, (flags & SW_ERASE) != 0);
    if (moved) PresentDamage(hWnd, &area);
    return Empty(band) ? 1 : 2; // NULLREGION, SIMPLEREGION
} YXPLAT_CATCH(0)

YXPLAT_API BOOL YxTestReadWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BYTE *pRGB) {
    if (!IsWindow(hWnd)) return FALSE;
    HDC dc = GetDC(hWnd);
    const BOOL ok = YxTestReadDc(dc, x, y, nWidth, nHeight, pRGB);
    ReleaseDC(hWnd, dc);
    return ok;
}

namespace yx::plat {
namespace {
std::mutex g_lockMu;
HWND g_locked = nullptr;

// Invalidates a window and everything inside it.
void InvalidateTree(HWND h, int depth) {
    if (depth > 64) return;
    InvalidateRect(h, nullptr, TRUE);
    for (HWND k : ChildrenOf(h)) InvalidateTree(k, depth + 1);
}
} // namespace

bool PaintLocked(HWND h) {
    HWND locked;
    {
        std::lock_guard<std::mutex> g(g_lockMu);
        locked = g_locked;
    }
    if (!locked) return false;
    for (int depth = 0; h && depth < 64; ++depth) {
        if (h == locked) return true;
        if (!(GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) break;
        h = GetParent(h);
    }
    return false;
}
} // namespace yx::plat

YXPLAT_API BOOL LockWindowUpdate(HWND hWndLock) {
    HWND was;
    {
        std::lock_guard<std::mutex> g(g_lockMu);
        was = g_locked;
        if (hWndLock) {
            if (!IsWindow(hWndLock)) return FALSE;
            if (was && IsWindow(was)) return FALSE;
            g_locked = hWndLock;
            return TRUE;
        }
        g_locked = nullptr;
    }
    if (was && IsWindow(was)) {
        InvalidateTree(was, 0);
        PresentChanged(was);
    }
    return TRUE;
}
