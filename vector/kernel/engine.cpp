// Render engines: the table of the built-in GDI engine and the two outside
// engines bound by file and entry-point name, attaching a drawing to a
// window, viewports, painting and rendering into bitmaps. The GDI engine
// keeps an optional back buffer that is re-rendered only after a change.
#include "veckernel_internal.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "veckernel_testing.h"
#include "export_guard.h"

namespace yx::vec {

namespace {

struct EngineEntries {
    void *(*create)(HWND, _VECTORHANDLE *, uint32_t, int *);
    int (*free)(void *);
    int (*setViewport)(_VECTORHANDLE *, const RECT *);
    int (*paint)(HDC, _VECTORHANDLE *, int);
    int (*realize)(HDC, _VECTORHANDLE *, int, int);
    HDC (*getDC)(_VECTORHANDLE *);
    int (*releaseDC)(_VECTORHANDLE *, HDC);
    bool available;
};

EngineEntries g_engines[3];
std::once_flag g_enginesOnce;
int g_renders = 0; // test hook: renders of the GDI engine's paint

// ---- the GDI engine ----------------------------------------------------------

#pragma pack(push, 1)
struct GdiEngine {
    int32_t nSize; // 20
    HWND hWnd;
    uint32_t dwFlags; // 1: double buffering
    HBITMAP hBack;
    HDC hBackDC;
};
#pragma pack(pop)

GdiEngine *GdiOf(_VECTORHANDLE *h) {
    return h && h->nEngine == VECTOR_ENGINE_GDI ? static_cast<GdiEngine *>(h->pEngine) : nullptr;
}

void DropBackBuffer(GdiEngine *e) {
    if (e->hBackDC) DeleteDC(e->hBackDC);
    if (e->hBack) DeleteObject(reinterpret_cast<HGDIOBJ>(e->hBack));
    e->hBackDC = nullptr;
    e->hBack = nullptr;
}

// A bitmap compatible with the DC: a 32-bit DIB section of the size.
HBITMAP CompatibleBitmap(HDC, int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
}

void *GdiCreate(HWND wnd, _VECTORHANDLE *, uint32_t flags, int *status) {
    auto *e = static_cast<GdiEngine *>(std::calloc(1, sizeof(GdiEngine)));
    if (!e) {
        if (status) *status = YX_ERR_NO_MEMORY;
        return nullptr;
    }
    e->nSize = 20;
    e->hWnd = wnd;
    e->dwFlags = flags;
    if (status) *status = YX_OK;
    return e;
}

int GdiFree(void *record) {
    auto *e = static_cast<GdiEngine *>(record);
    if (e) {
        DropBackBuffer(e);
        std::free(e);
    }
    return YX_OK;
}

int GdiSetViewport(_VECTORHANDLE *h, const RECT *rc) {
    GdiEngine *e = GdiOf(h);
    if (!e || !(e->dwFlags & 1)) return YX_OK;
    if (e->hBack && rc->left == h->rcViewport.left && rc->top == h->rcViewport.top &&
        rc->right == h->rcViewport.right && rc->bottom == h->rcViewport.bottom)
        return YX_OK;
    DropBackBuffer(e);
    HDC wdc = GetDC(e->hWnd);
    if (!wdc) return YX_ERR_NO_MEMORY;
    HDC mem = CreateCompatibleDC(wdc);
    // the picture is rendered where the viewport lies, so the buffer reaches
    // from the window's corner to the viewport's far corner
    // (a script's edges saturate; a buffer that large is then refused)
    HBITMAP bmp =
        mem ? CompatibleBitmap(wdc, YxSatAdd(rc->left, rc->right), YxSatAdd(rc->top, rc->bottom)) : nullptr;
    ReleaseDC(e->hWnd, wdc);
    if (!mem || !bmp) {
        if (mem) DeleteDC(mem);
        if (bmp) DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
        return YX_ERR_NO_MEMORY;
    }
    SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
    e->hBack = bmp;
    e->hBackDC = mem;
    return YX_OK;
}

// The renderer names the colours of the drawing's palette by index: the DC it
// draws on holds that palette while it draws.
class HeldPalette {
public:
    HeldPalette(HDC dc, HPALETTE palette) : dc_(dc) {
        if (dc && palette) {
            kept_ = SelectPalette(dc, palette, TRUE);
            RealizePalette(dc);
        }
    }
    ~HeldPalette() {
        if (kept_) SelectPalette(dc_, kept_, TRUE);
    }
    HeldPalette(const HeldPalette &) = delete;
    HeldPalette &operator=(const HeldPalette &) = delete;

private:
    HDC dc_;
    HPALETTE kept_ = nullptr;
};

int GdiPaint(HDC dc, _VECTORHANDLE *h, int erase) {
    GdiEngine *e = GdiOf(h);
    HDC target = dc, surface = dc, taken = nullptr;
    const RECT vp = h->rcViewport;
    // the back buffer holds the palette from before the window's pixels come in
    const HeldPalette backHeld(e && e->hBack ? e->hBackDC : nullptr, h->hPalette);
    if (e) {
        if (!target) {
            target = taken = GetDC(e->hWnd);
            if (!target) return YX_ERR_NO_MEMORY;
        }
        if (e->hBack) {
            if (!erase) BitBlt(e->hBackDC, vp.left, vp.top, vp.right, vp.bottom, target, vp.left, vp.top, SRCCOPY);
            surface = e->hBackDC;
        } else {
            surface = target;
        }
    }
    int status = YX_OK;
    if (!surface) return YX_ERR_PARAMETER;
    if ((h->dwRepaint & 1) || !e || !e->hBack) {
        ++g_renders;
        // drawn straight on the caller's DC: it holds the palette meanwhile
        const HeldPalette held(surface == target ? surface : nullptr, h->hPalette);
        status = Y_VecRenderDC(surface, h, erase);
        h->dwRepaint &= ~1u;
    }
    if (e && e->hBack) BitBlt(target, vp.left, vp.top, vp.right, vp.bottom, e->hBackDC, vp.left, vp.top, SRCCOPY);
    if (taken) ReleaseDC(e->hWnd, taken);
    return status;
}

int GdiRealize(HDC dc, _VECTORHANDLE *h, int, int erase) { return Y_VecRenderDC(dc, h, erase); }

HDC GdiGetDC(_VECTORHANDLE *h) {
    GdiEngine *e = GdiOf(h);
    return e ? GetDC(e->hWnd) : nullptr;
}

int GdiReleaseDC(_VECTORHANDLE *h, HDC dc) {
    GdiEngine *e = GdiOf(h);
    return e ? ReleaseDC(e->hWnd, dc) : 0;
}

template <class F> bool Bind(HMODULE m, const char *name, F *out) {
    *out = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(m, name)));
    return *out != nullptr;
}

void FillEngines() {
    g_engines[0] = {GdiCreate, GdiFree, GdiSetViewport, GdiPaint, GdiRealize, GdiGetDC, GdiReleaseDC, true};
    static const char *const names[3] = {nullptr, "libyxvecgl.so", "libyxvecdx.so"};
    for (int i = 1; i <= 2; ++i) {
        HMODULE m = LoadKernelNeighbour(names[i]);
        EngineEntries &e = g_engines[i];
        e.available = false;
        if (!m) continue;
        // a loaded library stays loaded, complete or not
        e.available = Bind(m, "Y_VecEngineCreate", &e.create) && Bind(m, "Y_VecEngineFree", &e.free) &&
                      Bind(m, "Y_VecEngineSetViewport", &e.setViewport) && Bind(m, "Y_VecEnginePaint", &e.paint) &&
                      Bind(m, "Y_VecEngineRealize", &e.realize) && Bind(m, "Y_VecEngineGetDC", &e.getDC) &&
                      Bind(m, "Y_VecEngineReleaseDC", &e.releaseDC);
    }
}

const EngineEntries &Attached(_VECTORHANDLE *h) {
    const int i = h->nEngine >= 0 && h->nEngine <= 2 ? h->nEngine : 0;
    return g_engines[i].available ? g_engines[i] : g_engines[0];
}

} // namespace

void EnsureEngines() { std::call_once(g_enginesOnce, FillEngines); }

// Loads a library that lives beside the kernel; Windows names ("x.dll")
// are tried as the shared library they stand for.
HMODULE LoadKernelNeighbour(const char *name) {
    if (!name || !*name) return nullptr;
    HMODULE m = LoadLibraryA(name);
    if (m || std::strchr(name, '/')) return m;
    std::string base(name);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    if (base.compare(0, 3, "lib") != 0) base = "lib" + base;
    base += ".so";
    m = LoadLibraryA(base.c_str());
    return m;
}

int DetachEngine(_VECTORHANDLE *h) {
    if (!h->pEngine) { // no engine: none need be loaded
        h->nEngine = 0;
        return YX_OK;
    }
    EnsureEngines();
    const int r = Attached(h).free(h->pEngine);
    if (r == YX_OK) {
        h->pEngine = nullptr;
        h->nEngine = 0;
    }
    return r;
}

HDC EngineGetDC(_VECTORHANDLE *h) {
    EnsureEngines();
    if (!h->pEngine) return nullptr;
    return Attached(h).getDC(h);
}

void EngineReleaseDC(_VECTORHANDLE *h, HDC dc) {
    if (h->pEngine && dc) Attached(h).releaseDC(h, dc);
}

} // namespace yx::vec

using namespace yx::vec;

YX_API int YxVecTestRenderCount(void) { return g_renders; }

YX_API int Y_VecGetEngine(_VECTORHANDLE *pVector) try {
    return pVector ? pVector->nEngine : YX_ERR_PARAMETER;
} YX_CATCH(-1)

YX_API int Y_VecAttachToWindow(HWND hWnd, _VECTORHANDLE *pVector, int nEngine, uint32_t dwFlags) try {
    if (!pVector) return YX_ERR_PARAMETER;
    EnsureEngines();
    if (nEngine < 0 || nEngine > 2 || !g_engines[nEngine].available) return YX_ERR_VEC_ENGINE;
    _VECTORHANDLE *h = pVector;
    Event ev(h, VECTOREVENT_ATTACHTOWINDOW, dwFlags);
    int status = ev.Before();
    if (status != YX_OK) return status;
    if (h->pEngine) {
        status = DetachEngine(h);
        if (status != YX_OK) return ev.After(status);
    }
    h->nEngine = 0;
    status = YX_ERR_NO_MEMORY;
    void *record = g_engines[nEngine].create(hWnd, h, dwFlags, &status);
    h->pEngine = record;
    if (status == YX_OK) h->nEngine = nEngine;
    return ev.After(status);
} YX_CATCH(-1)

YX_API int Y_VecSetViewport(_VECTORHANDLE *pVector, const RECT *pViewport) try {
    if (!pVector || !pViewport) return YX_ERR_PARAMETER;
    if (pVector->pEngine) EnsureEngines();
    const RECT rc = *pViewport;
    Event ev(pVector, VECTOREVENT_VIEWPORT);
    int r = ev.Before();
    if (r != YX_OK) return r;
    r = pVector->pEngine ? Attached(pVector).setViewport(pVector, &rc) : YX_OK;
    if (r == YX_OK) pVector->rcViewport = rc;
    return ev.After(r);
} YX_CATCH(-1)

YX_API int Y_VecPaint(HDC hDC, _VECTORHANDLE *pVector, int bErase) try {
    if (!pVector) return YX_ERR_PARAMETER;
    if (!pVector->pEngine) return GdiPaint(hDC, pVector, bErase); // no engine library needed
    EnsureEngines();
    return Attached(pVector).paint(hDC, pVector, bErase);
} YX_CATCH(-1)

YX_API int Y_VecRealize(struct_YORL_Bitmap *pBitmap, _VECTORHANDLE *pVector, int bErase) try {
    if (!pBitmap || !pVector) return YX_ERR_PARAMETER;
    if (pVector->pEngine) EnsureEngines();
    HDC bdc = Y_CreateYorlDC(pBitmap);
    if (!bdc) return YX_ERR_NO_MEMORY;
    HDC mem = CreateCompatibleDC(bdc);
    HBITMAP bmp = mem ? CompatibleBitmap(bdc, static_cast<int>(pBitmap->nWidth), static_cast<int>(pBitmap->nHeight))
                      : nullptr;
    HGDIOBJ old = bmp ? SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp)) : nullptr;
    if (!mem || !bmp || !old) {
        if (mem) DeleteDC(mem);
        if (bmp) DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
        Y_DeleteYorlDC(bdc);
        return YX_ERR_NO_MEMORY;
    }
    // start from the bitmap's own pixels, as a screen shows what lies under
    BitBlt(mem, 0, 0, static_cast<int>(pBitmap->nWidth), static_cast<int>(pBitmap->nHeight), bdc, 0, 0, SRCCOPY);
    int status;
    {
        const HeldPalette held(mem, pVector->hPalette);
        status = pVector->pEngine ? Attached(pVector).realize(mem, pVector, 32, bErase)
                                  : GdiRealize(mem, pVector, 32, bErase);
    }
    const RECT vp = pVector->rcViewport;
    BitBlt(bdc, vp.left, vp.top, vp.right, vp.bottom, mem, vp.left, vp.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    Y_DeleteYorlDC(bdc);
    return status;
} YX_CATCH(-1)

YX_API int Y_VecPaintDC(HDC hDC, _VECTORHANDLE *pVector, int nWidth, int nHeight, const RECT *pSrc,
                        const RECT *pSrcClip, const RECT *pDst, const RECT *pDstClip, int bErase) try {
    if (!hDC || !pVector || !pDst || pVector->nEngine != VECTOR_ENGINE_GDI) return 6;
    auto intersect = [](RECT a, const RECT &b) {
        a.left = a.left > b.left ? a.left : b.left;
        a.top = a.top > b.top ? a.top : b.top;
        a.right = a.right < b.right ? a.right : b.right;
        a.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
        return a;
    };
    auto empty = [](const RECT &r) { return r.right <= r.left || r.bottom <= r.top; };
    const RECT full{0, 0, nWidth, nHeight};
    RECT src = pSrc ? *pSrc : full;
    if (pSrcClip) src = intersect(src, *pSrcClip);
    RECT dst = *pDst;
    if (pDstClip) dst = intersect(dst, *pDstClip);
    src = intersect(src, full);
    if (empty(src) || empty(dst)) return YX_OK;
    _VECTORHANDLE *h = pVector;
    // as the engine's own paint has it: the caller's DC holds the palette
    const HeldPalette held(hDC, h->hPalette);
    const RECT keptViewport = h->rcViewport;
    // the view as it is, only placed at the destination: no fit to redo,
    // whose rounding could move the picture by a pixel
    const auto width = [](const RECT &r) { return r.right - r.left; };
    const auto height = [](const RECT &r) { return r.bottom - r.top; };
    if (src.left == 0 && src.top == 0 && width(src) == nWidth && height(src) == nHeight && width(dst) == nWidth &&
        height(dst) == nHeight) {
        h->rcViewport = dst;
        const int status = Y_VecRenderDC(hDC, h, bErase);
        h->rcViewport = keptViewport;
        return status;
    }
    const int keptMode = h->nViewMode;
    const _VECTORCAMERA keptCamera = h->Camera;
    const _VECTORPOINT keptMin = h->Geometry.ExtentMin, keptMax = h->Geometry.ExtentMax, keptOrigin = h->Geometry.Origin;
    h->rcViewport = full;
    Projection p;
    BuildProjection(h, &p);
    const _VECTORPOINT a = Unproject(p, POINT{src.left, src.top}), b = Unproject(p, POINT{src.right, src.bottom});
    // per axis minimum and maximum: the window's top-left corner is the
    // drawing's largest y, and a reversed extent would collapse the scale
    h->Geometry.ExtentMin.x = a.x < b.x ? a.x : b.x;
    h->Geometry.ExtentMin.y = a.y < b.y ? a.y : b.y;
    h->Geometry.ExtentMax.x = a.x < b.x ? b.x : a.x;
    h->Geometry.ExtentMax.y = a.y < b.y ? b.y : a.y;
    h->Geometry.Origin.x = (a.x + b.x) / 2;
    h->Geometry.Origin.y = (a.y + b.y) / 2;
    h->Geometry.Origin.z = (h->Geometry.ExtentMin.z + h->Geometry.ExtentMax.z) / 2;
    Y_VecSetCamera(h, nullptr);
    h->rcViewport = dst;
    // the source rectangle was read through the pan: the render must not
    // shift it once more
    const POINT keptPan = h->ptPan;
    h->ptPan = POINT{0, 0};
    const int status = Y_VecRenderDC(hDC, h, bErase);
    h->ptPan = keptPan;
    h->rcViewport = keptViewport;
    h->nViewMode = keptMode;
    h->Camera = keptCamera;
    h->Geometry.ExtentMin = keptMin;
    h->Geometry.ExtentMax = keptMax;
    h->Geometry.Origin = keptOrigin;
    return status;
} YX_CATCH(-1)
