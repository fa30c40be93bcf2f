// The DC transform: logical to device coordinates through the window and
// viewport origins and extents of the mapping mode.
#include "gdi.h"
#include "metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace yx::plat {
namespace {

// a * b / c rounded half away from zero, clamped to int.
int Scale(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    int64_t n = a * b;
    if (c < 0) n = -n, c = -c;
    const int64_t q = n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c);
    return static_cast<int>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Nearest integer, halves up, clamped to int.
int Round(double v) { return static_cast<int>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0)); }

std::shared_ptr<Dc> AnyDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

// The device's size in pixels and in whole millimetres (GetDeviceCaps'
// HORZSIZE and VERTSIZE).
struct DeviceSize {
    int w, h;
    int64_t mmW, mmH;
};
DeviceSize SizeOf(const Dc &dc) {
    const std::shared_ptr<Device> dev = dc.device ? dc.device : ScreenDevice();
    int w, h, dpiX, dpiY;
    {
        std::lock_guard<std::mutex> lock(dev->mu);
        w = dev->width, h = dev->height, dpiX = dev->dpiX, dpiY = dev->dpiY;
    }
    dpiX = std::max(dpiX, 1), dpiY = std::max(dpiY, 1);
    return DeviceSize{w, h, (static_cast<int64_t>(w) * 254 + dpiX * 5) / (dpiX * 10),
                      (static_cast<int64_t>(h) * 254 + dpiY * 5) / (dpiY * 10)};
}

// Extents of the fixed mapping modes, from the device's size in pixels and
// in millimetres. Caller holds dc.mu.
void FixedExtents(Dc &dc) {
    // logical units per millimetre of each mode
    double perMm = 0;
    switch (dc.mapMode) {
    case MM_LOMETRIC: perMm = 10; break;
    case MM_HIMETRIC: perMm = 100; break;
    case MM_LOENGLISH: perMm = 100 / 25.4; break;
    case MM_HIENGLISH: perMm = 1000 / 25.4; break;
    case MM_TWIPS: perMm = 1440 / 25.4; break;
    default: return;
    }
    const DeviceSize d = SizeOf(dc);
    dc.windowExt = SIZE{static_cast<LONG>(std::lround(d.mmW * perMm)), static_cast<LONG>(std::lround(d.mmH * perMm))};
    dc.viewportExt = SIZE{d.w, -d.h};
}

// MM_ISOTROPIC: the viewport extent is shrunk on one axis so that a logical
// unit is as long on both, measured in millimetres of the device (its pixels
// need not be square). A shrunk extent never reaches 0. Caller holds dc.mu.
void Isotropic(Dc &dc) {
    if (dc.mapMode != MM_ISOTROPIC || !dc.windowExt.cx || !dc.windowExt.cy) return;
    const DeviceSize d = SizeOf(dc);
    if (d.w <= 0 || d.h <= 0) return;
    const double xdim = std::fabs(static_cast<double>(dc.viewportExt.cx) * d.mmW / (static_cast<double>(d.w) * dc.windowExt.cx));
    const double ydim = std::fabs(static_cast<double>(dc.viewportExt.cy) * d.mmH / (static_cast<double>(d.h) * dc.windowExt.cy));
    auto shrink = [](LONG &v, double by) {
        const LONG sign = v >= 0 ? 1 : -1;
        v = Round(v * by);
        if (!v) v = sign;
    };
    if (xdim > ydim)
        shrink(dc.viewportExt.cx, ydim / xdim);
    else if (ydim > 0)
        shrink(dc.viewportExt.cy, xdim / ydim);
}

template <class F> BOOL WithDc(HDC h, F f) {
    std::shared_ptr<Dc> dc = AnyDc(h);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    return f(*dc);
}

} // namespace

// The scalable transform as the oracle keeps it: a matrix of floats made
// from the extents in double, the inverse through a determinant that is a
// float product; conversions in double, rounded to the nearest pixel with
// halves up. Which way a half falls depends on every one of these steps.
namespace {
struct Axis {
    float m, d; // device = logical * m + d
};
Axis Forward(int wo, int vo, int we, int ve) {
    const double m = static_cast<double>(ve) / we;
    return Axis{static_cast<float>(m), static_cast<float>(vo - wo * m)};
}
} // namespace

POINT Dc::ToDevice(int x, int y) const {
    if (mapMode == MM_TEXT)
        return POINT{static_cast<LONG>(static_cast<int64_t>(x) - windowOrg.x + viewportOrg.x),
                     static_cast<LONG>(static_cast<int64_t>(y) - windowOrg.y + viewportOrg.y)};
    if (!windowExt.cx || !windowExt.cy) return POINT{viewportOrg.x, viewportOrg.y};
    const Axis ax = Forward(windowOrg.x, viewportOrg.x, windowExt.cx, viewportExt.cx);
    const Axis ay = Forward(windowOrg.y, viewportOrg.y, windowExt.cy, viewportExt.cy);
    return POINT{Round(x * static_cast<double>(ax.m) + ax.d), Round(y * static_cast<double>(ay.m) + ay.d)};
}

POINT Dc::ToLogical(int x, int y) const {
    if (mapMode == MM_TEXT || !viewportExt.cx || !viewportExt.cy || !windowExt.cx || !windowExt.cy)
        return POINT{static_cast<LONG>(static_cast<int64_t>(x) - viewportOrg.x + windowOrg.x),
                     static_cast<LONG>(static_cast<int64_t>(y) - viewportOrg.y + windowOrg.y)};
    const Axis ax = Forward(windowOrg.x, viewportOrg.x, windowExt.cx, viewportExt.cx);
    const Axis ay = Forward(windowOrg.y, viewportOrg.y, windowExt.cy, viewportExt.cy);
    const double det = static_cast<float>(ax.m * ay.m);
    if (det == 0) return POINT{0, 0};
    const auto mx = static_cast<float>(ay.m / det), my = static_cast<float>(ax.m / det);
    const auto dx = static_cast<float>(-(static_cast<double>(ay.m) * ax.d) / det);
    const auto dy = static_cast<float>(-(static_cast<double>(ax.m) * ay.d) / det);
    return POINT{Round(x * static_cast<double>(mx) + dx), Round(y * static_cast<double>(my) + dy)};
}

int Dc::ToDeviceDx(int dx) const { return mapMode == MM_TEXT ? dx : Scale(dx, viewportExt.cx, windowExt.cx); }
int Dc::ToDeviceDy(int dy) const { return mapMode == MM_TEXT ? dy : Scale(dy, viewportExt.cy, windowExt.cy); }

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API int SetMapMode(HDC hDC, int nMode) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetMapMode, {nMode});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || nMode < MM_TEXT || nMode > MM_ANISOTROPIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(dc->mu);
    const int previous = std::exchange(dc->mapMode, nMode);
    if (nMode == MM_TEXT) {
        dc->windowExt = dc->viewportExt = SIZE{1, 1};
    } else if (nMode == MM_ISOTROPIC && previous != MM_ISOTROPIC && previous != MM_ANISOTROPIC) {
        // as MM_LOMETRIC until the caller sets extents
        dc->mapMode = MM_LOMETRIC;
        FixedExtents(*dc);
        dc->mapMode = MM_ISOTROPIC;
    } else {
        FixedExtents(*dc);
    }
    return previous;
}

YXPLAT_API int GetMapMode(HDC hDC) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return 0;
    std::lock_guard<std::mutex> lock(dc->mu);
    return dc->mapMode;
}

YXPLAT_API BOOL SetWindowOrgEx(HDC hDC, int x, int y, POINT *pPrevious) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetWindowOrg, {x, y});
    return WithDc(hDC, [&](Dc &dc) {
        if (pPrevious) *pPrevious = dc.windowOrg;
        dc.windowOrg = POINT{x, y};
        return TRUE;
    });
}

YXPLAT_API BOOL GetWindowOrgEx(HDC hDC, POINT *pPoint) {
    return pPoint && WithDc(hDC, [&](Dc &dc) {
               *pPoint = dc.windowOrg;
               return TRUE;
           });
}

YXPLAT_API BOOL OffsetWindowOrgEx(HDC hDC, int dx, int dy, POINT *pPrevious) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::OffsetWindowOrg, {dx, dy});
    return WithDc(hDC, [&](Dc &dc) {
        if (pPrevious) *pPrevious = dc.windowOrg;
        dc.windowOrg.x += dx, dc.windowOrg.y += dy;
        return TRUE;
    });
}

YXPLAT_API BOOL SetViewportOrgEx(HDC hDC, int x, int y, POINT *pPrevious) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetViewportOrg, {x, y});
    return WithDc(hDC, [&](Dc &dc) {
        if (pPrevious) *pPrevious = dc.viewportOrg;
        dc.viewportOrg = POINT{x, y};
        return TRUE;
    });
}

YXPLAT_API BOOL GetViewportOrgEx(HDC hDC, POINT *pPoint) {
    return pPoint && WithDc(hDC, [&](Dc &dc) {
               *pPoint = dc.viewportOrg;
               return TRUE;
           });
}

YXPLAT_API BOOL OffsetViewportOrgEx(HDC hDC, int dx, int dy, POINT *pPrevious) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::OffsetViewportOrg, {dx, dy});
    return WithDc(hDC, [&](Dc &dc) {
        if (pPrevious) *pPrevious = dc.viewportOrg;
        dc.viewportOrg.x += dx, dc.viewportOrg.y += dy;
        return TRUE;
    });
}

// Extents change only in the two scalable modes; zero extents are refused.
YXPLAT_API BOOL SetWindowExtEx(HDC hDC, int x, int y, SIZE *pPrevious) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetWindowExt, {x, y});
    return WithDc(hDC, [&](Dc &dc) {
        if (pPrevious) *pPrevious = dc.windowExt;
        if (dc.mapMode != MM_ISOTROPIC && dc.mapMode != MM_ANISOTROPIC) return TRUE;
        if (!x || !y) return FALSE;
        dc.windowExt = SIZE{x, y};
        Isotropic(dc);
        return TRUE;
    });
}

YXPLAT_API BOOL GetWindowExtEx(HDC hDC, SIZE *pSize) {
    return pSize && WithDc(hDC, [&](Dc &dc) {
               *pSize = dc.windowExt;
               return TRUE;
           });
}

YXPLAT_API BOOL SetViewportExtEx(HDC hDC, int x, int y, SIZE *pPrevious) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetViewportExt, {x, y});
    return WithDc(hDC, [&](Dc &dc) {
        if (pPrevious) *pPrevious = dc.viewportExt;
        if (dc.mapMode != MM_ISOTROPIC && dc.mapMode != MM_ANISOTROPIC) return TRUE;
        if (!x || !y) return FALSE;
        dc.viewportExt = SIZE{x, y};
        Isotropic(dc);
        return TRUE;
    });
}

YXPLAT_API BOOL GetViewportExtEx(HDC hDC, SIZE *pSize) {
    return pSize && WithDc(hDC, [&](Dc &dc) {
               *pSize = dc.viewportExt;
               return TRUE;
           });
}

YXPLAT_API BOOL LPtoDP(HDC hDC, POINT *pPoints, int nCount) {
    if (nCount < 0 || (nCount && !pPoints)) return FALSE;
    return WithDc(hDC, [&](Dc &dc) {
        for (int i = 0; i < nCount; ++i) pPoints[i] = dc.ToDevice(pPoints[i].x, pPoints[i].y);
        return TRUE;
    });
}

YXPLAT_API BOOL DPtoLP(HDC hDC, POINT *pPoints, int nCount) {
    if (nCount < 0 || (nCount && !pPoints)) return FALSE;
    return WithDc(hDC, [&](Dc &dc) {
        if (dc.mapMode != MM_TEXT && (!dc.viewportExt.cx || !dc.viewportExt.cy)) return FALSE;
        for (int i = 0; i < nCount; ++i) pPoints[i] = dc.ToLogical(pPoints[i].x, pPoints[i].y);
        return TRUE;
    });
}
