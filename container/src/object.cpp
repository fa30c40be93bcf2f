// The object being drawn or edited: the owner's mouse messages, the drag
// steps of every kind, the rubber-band outline and the DRAW events.
#include "state.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace yx::container {
namespace {

constexpr double kPi = 3.14159265358979323846;

bool IsBox(int kind) { return kind >= CONTAINER_OBJECT_TYPE_SQUARE && kind <= CONTAINER_OBJECT_TYPE_ELLIPSE; }
bool IsRound(int kind) { return kind == CONTAINER_OBJECT_TYPE_SQUARE || kind == CONTAINER_OBJECT_TYPE_CIRCLE; }

POINT Lparam(LPARAM l) { return POINT{static_cast<int16_t>(LOWORD(l)), static_cast<int16_t>(HIWORD(l))}; }

_VECTORPOINT Vp(POINT p) { return _VECTORPOINT{double(p.x), double(p.y), 0, 0}; }

POINT ArcCentre(const State &s) {
    return POINT{static_cast<int>(s.arc.ptCenter.x), static_cast<int>(s.arc.ptCenter.y)};
}

// The arc's bounding square (centre +- radius, truncated) inside the limits.
bool ArcInside(const State &s, const _CONTAINERARCDATA &a) {
    const int cx = static_cast<int>(a.ptCenter.x), cy = static_cast<int>(a.ptCenter.y);
    const int r = static_cast<int>(a.dRadius);
    return InLimits(s, POINT{cx - r, cy - r}) && InLimits(s, POINT{cx + r, cy + r});
}

bool RectInside(const State &s, const RECT &r) {
    return InLimits(s, POINT{r.left, r.top}) && InLimits(s, POINT{r.right, r.bottom});
}

// ---- events ---------------------------------------------------------------

// Sends the current object with a state; false when the container went away.
bool SendObject(State &s, int state) {
    _CONTAINEROBJECTDATA o{CONTAINEROBJECTDATA_SIZE, static_cast<uint32_t>(s.kind), nullptr,
                           static_cast<uint32_t>(state), 0};
    const size_t n = s.points.size();
    switch (s.kind) {
    case CONTAINER_OBJECT_TYPE_ARC: {
        _CONTAINERARCDATA a = s.arc;
        o.pObjectData = &a;
        return Send(s, CONTAINER_EVENT_DRAW, &o);
    }
    case CONTAINER_OBJECT_TYPE_TEXT: {
        _CONTAINERTEXTDATA t = s.text;
        o.pObjectData = &t;
        return Send(s, CONTAINER_EVENT_DRAW, &o);
    }
    case CONTAINER_OBJECT_TYPE_POLYLINE: {
        if (!n) return true;
        std::unique_ptr<_VECTORPOINT[]> pts(new (std::nothrow) _VECTORPOINT[n]);
        if (!pts) return true;
        for (size_t i = 0; i < n; ++i) pts[i] = Vp(s.points[i]);
        _CONTAINERPOLYLINEDATA d{0, pts.get(), static_cast<int32_t>(n)};
        o.pObjectData = &d;
        return Send(s, CONTAINER_EVENT_DRAW, &o);
    }
    default: {
        if (!n || s.kind == CONTAINER_OBJECT_TYPE_NONE) return true;
        _CONTAINERPOINTSDATA d{};
        if (IsBox(s.kind)) {
            d.pt[0] = Vp(s.points[0]);
            d.pt[1] = Vp(s.points[n > 2 ? 2 : n - 1]);
        } else {
            for (size_t i = 0; i < n && i < 4; ++i) d.pt[i] = Vp(s.points[i]);
        }
        o.pObjectData = &d;
        return Send(s, CONTAINER_EVENT_DRAW, &o);
    }
    }
}

// ---- the outline ----------------------------------------------------------

void Line(HDC dc, POINT a, POINT b) {
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
}

void Handle(const State &s, HDC dc, POINT w) {
    const int hw = s.metrics.nHandleWidth, hh = s.metrics.nHandleHeight;
    const POINT a{w.x - hw, w.y - hh}, b{w.x + hw, w.y - hh}, c{w.x + hw, w.y + hh}, d{w.x - hw, w.y + hh};
    Line(dc, a, b);
    Line(dc, b, c);
    Line(dc, c, d);
    Line(dc, d, a);
}

// The arc's figures in window coordinates.
struct ArcFigure {
    POINT centre, start, end;
    int r;
};
ArcFigure ArcWindow(const State &s) {
    ArcFigure f{};
    f.centre = ToWindow(s, ArcCentre(s));
    const double st = s.arc.dStartAngle * kPi / 180, en = (s.arc.dStartAngle + s.arc.dSweepAngle) * kPi / 180;
    const POINT sc{static_cast<int>(s.arc.ptCenter.x + std::cos(st) * s.arc.dRadius),
                   static_cast<int>(s.arc.ptCenter.y - std::sin(st) * s.arc.dRadius)};
    const POINT sw = ToWindow(s, sc);
    const double r = std::hypot(double(sw.x - f.centre.x), double(sw.y - f.centre.y));
    f.r = static_cast<int>(r);
    f.start = POINT{static_cast<int>(std::ceil(std::cos(st) * r + f.centre.x)),
                    static_cast<int>(std::ceil(f.centre.y - std::sin(st) * r))};
    f.end = POINT{static_cast<int>(std::ceil(std::cos(en) * r + f.centre.x)),
                  static_cast<int>(std::ceil(f.centre.y - std::sin(en) * r))};
    return f;
}

void DrawArc(State &s, HDC dc, bool radialOnly, bool handles) {
    const ArcFigure f = ArcWindow(s);
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(s.dottedPen));
    Line(dc, f.centre, f.start);
    if (!radialOnly) Line(dc, f.centre, f.end);
    Rectangle(dc, f.centre.x - f.r, f.centre.y - f.r, f.centre.x + f.r, f.centre.y + f.r);
    if (radialOnly) return;
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(s.solidPen));
    // counter-clockwise from the lower angle to the higher one
    const bool forward = s.arc.dSweepAngle >= 0;
    const POINT a = forward ? f.start : f.end, b = forward ? f.end : f.start;
    Arc(dc, f.centre.x - f.r, f.centre.y - f.r, f.centre.x + f.r, f.centre.y + f.r, a.x, a.y, b.x, b.y);
    if (!handles) return;
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(s.handlePen));
    const int hw = s.metrics.nHandleWidth, hh = s.metrics.nHandleHeight;
    Ellipse(dc, f.start.x - hw, f.start.y - hh, f.start.x + hw, f.start.y + hh);
    Handle(s, dc, f.end);
}

// The figure of the object as it stands; lastSegment: the polyline's last
// segment alone.
void DrawFigure(State &s, HDC dc, bool lastSegment) {
    const bool edit = s.mode == kEdit;
    const bool handles = edit && s.metrics.bEnableHandles;
    std::vector<POINT> w;
    w.reserve(s.points.size());
    for (POINT p : s.points) w.push_back(ToWindow(s, p));
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(s.solidPen));
    switch (s.kind) {
    case CONTAINER_OBJECT_TYPE_LINE:
        if (w.size() < 2) return;
        Line(dc, w[0], w[1]);
        if (handles) {
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(s.handlePen));
            Handle(s, dc, w[0]);
            Handle(s, dc, w[1]);
        }
        return;
    case CONTAINER_OBJECT_TYPE_SQUARE:
    case CONTAINER_OBJECT_TYPE_RECT:
    case CONTAINER_OBJECT_TYPE_CIRCLE:
    case CONTAINER_OBJECT_TYPE_ELLIPSE: {
        if (w.size() < 4) return;
        const bool box = s.kind == CONTAINER_OBJECT_TYPE_SQUARE || s.kind == CONTAINER_OBJECT_TYPE_RECT;
        if (!box)
            Ellipse(dc, w[0].x, w[0].y, w[2].x, w[2].y);
        else if (edit)
            Polygon(dc, w.data(), 4);
        else
            Rectangle(dc, w[0].x, w[0].y, w[2].x, w[2].y);
        if (handles) {
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(s.handlePen));
            for (int i = 0; i < 4; ++i) Handle(s, dc, w[i]);
        }
        return;
    }
    case CONTAINER_OBJECT_TYPE_POLYLINE:
        if (w.size() < 2) return;
        if (lastSegment)
            Polyline(dc, &w[w.size() - 2], 2);
        else
            Polyline(dc, w.data(), static_cast<int>(w.size()));
        if (handles && !lastSegment) {
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(s.handlePen));
            for (POINT p : w) Handle(s, dc, p);
        }
        return;
    case CONTAINER_OBJECT_TYPE_BEZIER:
        if (w.size() < 4) return;
        PolyBezier(dc, w.data(), 4);
        if (handles) {
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(s.handlePen));
            for (int i = 0; i < 4; ++i) Handle(s, dc, w[i]);
            Line(dc, w[0], w[1]);
            Line(dc, w[3], w[2]);
        }
        return;
    case CONTAINER_OBJECT_TYPE_ARC:
        if (edit)
            DrawArc(s, dc, false, handles);
        else if (s.arcA)
            DrawArc(s, dc, true, false);
        else if (s.arcB && s.arc.dSweepAngle != 0)
            DrawArc(s, dc, false, false);
        return;
    case CONTAINER_OBJECT_TYPE_TEXT: {
        const RECT &r = s.text.rcText;
        const POINT a = ToWindow(s, POINT{r.left, r.top}), c = ToWindow(s, POINT{r.right, r.bottom});
        if (edit) {
            if (!handles) return;
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(s.handlePen));
            Handle(s, dc, a);
            Handle(s, dc, POINT{c.x, a.y});
            Handle(s, dc, c);
            Handle(s, dc, POINT{a.x, c.y});
        } else if (s.textDragging) {
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(s.dottedPen));
            Rectangle(dc, a.x, a.y, c.x, c.y);
        }
        return;
    }
    default: return;
    }
}

// Toggles the outline: drawn once it shows, drawn again it is gone.
void Outline(State &s, HRGN clip = nullptr, bool lastSegment = false) {
    if (!s.enabled || s.ownerDraw || !s.owner) return;
    HDC dc = GetDC(s.owner);
    if (!dc) return;
    const int saved = SaveDC(dc);
    if (clip) SelectClipRgn(dc, clip);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    SetROP2(dc, R2_NOTXORPEN);
    HPALETTE oldPal = nullptr;
    if (s.metrics.hPalette) {
        oldPal = SelectPalette(dc, s.metrics.hPalette, FALSE);
        RealizePalette(dc);
    }
    DrawFigure(s, dc, lastSegment);
    if (oldPal) SelectPalette(dc, oldPal, FALSE);
    RestoreDC(dc, saved);
    ReleaseDC(s.owner, dc);
}

// ---- the text edit window ---------------------------------------------------

void PlaceEdit(State &s, bool create) {
    const RECT &r = s.text.rcText;
    const POINT a = ToWindow(s, POINT{r.left, r.top}), c = ToWindow(s, POINT{r.right, r.bottom});
    const int x = std::min(a.x, c.x), y = std::min(a.y, c.y);
    const int w = std::abs(c.x - a.x), h = std::abs(c.y - a.y);
    if (!create) {
        if (s.edit) MoveWindow(s.edit, x, y, w, h, TRUE);
        return;
    }
    const uint32_t align = s.metrics.uTextAlign & 7;
    const DWORD alignStyle = (align & CTA_CENTER) ? ES_CENTER : (align & CTA_RIGHT) ? ES_RIGHT : ES_LEFT;
    s.edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                             WS_CHILD | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | alignStyle, x, y,
                             w, h, s.owner, nullptr, nullptr, nullptr);
    if (!s.edit) return;
    ShowWindow(s.edit, SW_SHOW);
    SetFocus(s.edit);
    SendMessageA(s.edit, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
    SendMessageA(s.edit, EM_FMTLINES, FALSE, 0);
}

void DestroyEdit(State &s) {
    if (s.edit && IsWindow(s.edit)) DestroyWindow(s.edit);
    s.edit = nullptr;
}

// Reads the edit window's text and sends END with it; false when the
// container went away.
bool SendText(State &s) {
    const int n = s.edit ? static_cast<int>(SendMessageA(s.edit, WM_GETTEXTLENGTH, 0, 0)) : 0;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(n) + 1]);
    if (!text) return true;
    text[0] = 0;
    if (s.edit) GetWindowTextA(s.edit, text.get(), n + 1);
    s.text.pszText = text.get();
    s.text.nLength = n + 1;
    const bool alive = SendObject(s, CONTAINER_STATE_END);
    if (alive) s.text.pszText = nullptr, s.text.nLength = 0;
    return alive;
}

// ---- arc angles -------------------------------------------------------------

// The tracked angle of (dx, dy) about the centre, from the stored one.
double TrackedAngle(Tracker &t, double old, int dx, int dy) {
    const double raw = -std::atan2(double(dy), double(dx)) * 180 / kPi;
    const int pdy = t.dy;
    if (old > 0) {
        if (dx < 0 && pdy < 0 && dy >= 0)
            t.correction = 360;
        else if (pdy > 0 && dy <= 0)
            t.correction = 0;
    } else {
        if (dx < 0 && pdy > 0 && dy <= 0)
            t.correction = -360;
        else if (pdy < 0 && dy >= 0)
            t.correction = 0;
    }
    t.dx = dx, t.dy = dy;
    return double(static_cast<int>(raw + t.correction) % 360);
}

// Phase A: radius and start from q.
void ArcStartFrom(State &s, _CONTAINERARCDATA &a, POINT q) {
    const int dx = q.x - static_cast<int>(a.ptCenter.x), dy = q.y - static_cast<int>(a.ptCenter.y);
    a.dRadius = std::sqrt(double(dx) * dx + double(dy) * dy);
    if (!(a.dRadius > 0)) return;
    a.dStartAngle = TrackedAngle(s.startTracker, a.dStartAngle, dx, dy);
}

// Phase B: the sweep from q, measured from the start direction.
void ArcSweepFrom(State &s, _CONTAINERARCDATA &a, POINT q) {
    if (!(a.dRadius > 0)) return;
    const int cx = static_cast<int>(a.ptCenter.x), cy = static_cast<int>(a.ptCenter.y);
    const double t = a.dStartAngle * kPi / 180;
    const double vx = q.x - cx, vy = q.y - cy;
    // turning by the start (counter-clockwise on the screen, y down)
    const int rx = static_cast<int>(vx * std::cos(t) - vy * std::sin(t) + 0.5) + cx;
    const int ry = static_cast<int>(vx * std::sin(t) + vy * std::cos(t) + 0.5) + cy;
    a.dSweepAngle = TrackedAngle(s.sweepTracker, a.dSweepAngle, rx - cx, ry - cy);
}

// The phase's angle from q, kept while the bounding square stays inside.
void ArcStep(State &s, POINT q) {
    _CONTAINERARCDATA a = s.arc;
    if (s.arcA)
        ArcStartFrom(s, a, q);
    else if (s.arcB)
        ArcSweepFrom(s, a, q);
    if (ArcInside(s, a)) s.arc = a;
}

void EmptyArc(State &s) {
    s.arc = _CONTAINERARCDATA{};
    s.arc.uStructSize = CONTAINERARCDATA_SIZE;
    s.arcA = s.arcB = false;
    s.startTracker = s.sweepTracker = Tracker{};
}

// ---- starting, dragging, finishing ------------------------------------------

int Radius(int dx, int dy) {
    const double len = std::trunc(std::sqrt(double(dx) * dx + double(dy) * dy));
    return static_cast<int>(std::ceil(len * 0.707));
}

// The corners of a box dragged from point 0 to q.
void BoxTo(State &s, POINT q) {
    s.points[1].x = q.x;
    s.points[2] = q;
    s.points[3].y = q.y;
}

bool Start(State &s, POINT p) {
    switch (s.kind) {
    case CONTAINER_OBJECT_TYPE_POINT: s.points.push_back(p); break;
    case CONTAINER_OBJECT_TYPE_LINE: s.points.assign(2, p); break;
    case CONTAINER_OBJECT_TYPE_SQUARE:
    case CONTAINER_OBJECT_TYPE_RECT:
    case CONTAINER_OBJECT_TYPE_CIRCLE:
    case CONTAINER_OBJECT_TYPE_ELLIPSE: s.points.assign(4, p); break;
    case CONTAINER_OBJECT_TYPE_POLYLINE:
        Outline(s);
        s.points.push_back(p);
        Outline(s);
        break;
    case CONTAINER_OBJECT_TYPE_BEZIER:
        if (s.points.empty()) {
            s.points.assign(4, p);
            s.bezierStart = true;
        }
        break;
    case CONTAINER_OBJECT_TYPE_ARC:
        if (s.arcA && s.arcB) break;
        if (s.arcA) {
            Outline(s);
            s.arcA = false;
            s.arcB = true;
        } else {
            EmptyArc(s);
            s.arc.ptCenter = Vp(p);
            s.arcA = true;
        }
        s.startTracker = s.sweepTracker = Tracker{};
        break;
    case CONTAINER_OBJECT_TYPE_TEXT:
        if (s.textDragging || s.textEditing) return true;
        EmptyText(s);
        s.text.rcText = RECT{p.x, p.y, p.x, p.y};
        s.textDragging = true;
        break;
    default: return true;
    }
    return SendObject(s, CONTAINER_STATE_BEGIN);
}

// The Bézier's box, traced as a path on the owner's context, in the limits.
bool BezierInside(State &s, const std::vector<POINT> &pts) {
    HDC dc = GetDC(s.owner);
    if (!dc) return false;
    BeginPath(dc);
    PolyBezier(dc, pts.data(), 4);
    EndPath(dc);
    HRGN rgn = PathToRegion(dc);
    ReleaseDC(s.owner, dc);
    if (!rgn) return false;
    RECT box{};
    GetRgnBox(rgn, &box);
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    return RectInside(s, RECT{box.left, box.top, box.right - 1, box.bottom - 1});
}

bool DragDraw(State &s, POINT q, WPARAM keys) {
    switch (s.kind) {
    case CONTAINER_OBJECT_TYPE_POINT:
        if (!s.points.empty()) s.points[0] = q;
        break;
    case CONTAINER_OBJECT_TYPE_POLYLINE:
        if (s.points.empty()) break;
        Outline(s, nullptr, true);
        if (s.points.size() == 1)
            s.points.push_back(q);
        else
            s.points.back() = q;
        Outline(s, nullptr, true);
        break;
    default: {
        Outline(s);
        switch (s.kind) {
        case CONTAINER_OBJECT_TYPE_LINE:
            if (!s.points.empty()) s.points.back() = q;
            break;
        case CONTAINER_OBJECT_TYPE_SQUARE:
        case CONTAINER_OBJECT_TYPE_CIRCLE: {
            if (s.points.size() < 4) break;
            const POINT o = s.points[0];
            const int dx = q.x - o.x, dy = q.y - o.y, r = Radius(dx, dy);
            const POINT c{o.x + (dx < 1 ? -r : r), o.y + (dy < 1 ? -r : r)};
            if (InLimits(s, c)) BoxTo(s, c);
            break;
        }
        case CONTAINER_OBJECT_TYPE_RECT:
        case CONTAINER_OBJECT_TYPE_ELLIPSE:
            if (s.points.size() >= 4) BoxTo(s, q);
            break;
        case CONTAINER_OBJECT_TYPE_BEZIER: {
            if (s.points.size() < 4) break;
            if (s.bezierStart) {
                s.points[3] = q;
                break;
            }
            std::vector<POINT> copy = s.points;
            POINT &c = copy[(keys & MK_SHIFT) ? 2 : 1];
            c.x += q.x - s.last.x;
            c.y += q.y - s.last.y;
            if (BezierInside(s, copy)) s.points = copy;
            break;
        }
        case CONTAINER_OBJECT_TYPE_ARC: ArcStep(s, q); break;
        case CONTAINER_OBJECT_TYPE_TEXT:
            if (s.textDragging) s.text.rcText.right = q.x, s.text.rcText.bottom = q.y;
            break;
        default: break;
        }
        Outline(s);
    }
    }
    return SendObject(s, CONTAINER_STATE_PROCESS);
}

// Corner i of a box moved by d, with the corners sharing its x and y.
void MoveBoxHandle(State &s, int i, POINT d) {
    std::vector<POINT> &p = s.points;
    if (IsRound(s.kind)) {
        const POINT o = p[(i + 2) % 4];
        const int vx = p[i].x + d.x - o.x, vy = p[i].y + d.y - o.y, r = Radius(vx, vy);
        const POINT c{o.x + (vx < 1 ? -r : r), o.y + (vy < 1 ? -r : r)};
        d = POINT{c.x - p[i].x, c.y - p[i].y};
    }
    static const int shareY[4] = {1, 0, 3, 2}, shareX[4] = {3, 2, 1, 0};
    const POINT ni{p[i].x + d.x, p[i].y + d.y};
    const int ky = shareY[i], kx = shareX[i];
    if (!InLimits(s, ni)) return;
    if (!InLimits(s, POINT{p[ky].x, p[ky].y + d.y})) return;
    if (!InLimits(s, POINT{p[kx].x + d.x, p[kx].y})) return;
    p[i] = ni;
    p[ky].y += d.y;
    p[kx].x += d.x;
}

bool DragEdit(State &s, POINT q) {
    const POINT d{q.x - s.last.x, q.y - s.last.y};
    Outline(s);
    bool updateOwner = false;
    if (!s.overHandle) {
        if (s.kind == CONTAINER_OBJECT_TYPE_ARC) {
            _CONTAINERARCDATA a = s.arc;
            a.ptCenter.x += d.x;
            a.ptCenter.y += d.y;
            if (ArcInside(s, a)) s.arc = a;
        } else if (s.kind == CONTAINER_OBJECT_TYPE_TEXT) {
            RECT r = s.text.rcText;
            OffsetRect(&r, d.x, d.y);
            if (s.edit && RectInside(s, r)) {
                s.text.rcText = r;
                const POINT a = ToWindow(s, POINT{r.left, r.top});
                SetWindowPos(s.edit, nullptr, a.x, a.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                updateOwner = true;
            }
        } else {
            bool inside = true;
            for (POINT p : s.points) inside = inside && InLimits(s, POINT{p.x + d.x, p.y + d.y});
            if (inside)
                for (POINT &p : s.points) p.x += d.x, p.y += d.y;
        }
    } else if (s.kind == CONTAINER_OBJECT_TYPE_ARC) {
        ArcStep(s, q);
    } else if (s.kind == CONTAINER_OBJECT_TYPE_TEXT) {
        RECT r = s.text.rcText;
        switch (s.handle) {
        case 0: r.left += d.x, r.top += d.y; break;
        case 1: r.right += d.x, r.top += d.y; break;
        case 2: r.right += d.x, r.bottom += d.y; break;
        case 3: r.left += d.x, r.bottom += d.y; break;
        default: break;
        }
        if (RectInside(s, r) && r.right > r.left && r.bottom > r.top) {
            s.text.rcText = r;
            PlaceEdit(s, false);
        }
    } else if (IsBox(s.kind) && s.points.size() == 4 && s.handle >= 0 && s.handle < 4) {
        MoveBoxHandle(s, s.handle, d);
    } else if (s.handle >= 0 && size_t(s.handle) < s.points.size()) {
        const POINT n{s.points[s.handle].x + d.x, s.points[s.handle].y + d.y};
        if (InLimits(s, n)) s.points[s.handle] = n;
    }
    Outline(s);
    if (updateOwner) UpdateWindow(s.owner);
    return SendObject(s, CONTAINER_STATE_PROCESS);
}

bool InHandle(const State &s, POINT w, POINT at) {
    return at.x >= w.x - s.metrics.nHandleWidth && at.x < w.x + s.metrics.nHandleWidth &&
           at.y >= w.y - s.metrics.nHandleHeight && at.y < w.y + s.metrics.nHandleHeight;
}

// Hover in edit mode: which handle lies under the window point.
void FindHandle(State &s, POINT at) {
    int found = -1;
    if (s.kind == CONTAINER_OBJECT_TYPE_ARC) {
        const ArcFigure f = ArcWindow(s);
        if (InHandle(s, f.start, at)) found = 0;
        if (InHandle(s, f.end, at)) found = 1;
        if (found == 1) s.arcA = false, s.arcB = true;
        if (found == 0) s.arcA = true, s.arcB = false;
    } else if (s.kind == CONTAINER_OBJECT_TYPE_TEXT) {
        const RECT &r = s.text.rcText;
        const POINT c[4] = {ToWindow(s, POINT{r.left, r.top}), ToWindow(s, POINT{r.right, r.top}),
                            ToWindow(s, POINT{r.right, r.bottom}), ToWindow(s, POINT{r.left, r.bottom})};
        for (int i = 0; i < 4; ++i)
            if (InHandle(s, c[i], at)) found = i;
    } else {
        for (size_t i = 0; i < s.points.size() && found < 0; ++i)
            if (InHandle(s, ToWindow(s, s.points[i]), at)) found = static_cast<int>(i);
    }
    s.handle = found;
    s.overHandle = found >= 0 && s.metrics.bEnableHandles;
}

// Finishing: a release in draw mode, or a double-click. False when the
// container went away.
bool Finish(State &s, bool dbl) {
    if (s.mode == kDraw) {
        switch (s.kind) {
        case CONTAINER_OBJECT_TYPE_ARC:
            if (!s.arcB) return true;
            Outline(s);
            if (!SendObject(s, CONTAINER_STATE_END)) return false;
            EmptyArc(s);
            return true;
        case CONTAINER_OBJECT_TYPE_TEXT:
            if (s.textDragging) {
                Outline(s);
                s.textDragging = false;
                PlaceEdit(s, true);
                s.textEditing = true;
            } else if (s.textEditing && dbl) {
                if (!SendText(s)) return false;
                DestroyEdit(s);
                EmptyText(s);
            }
            return true;
        default:
            if (s.points.empty() || s.kind == CONTAINER_OBJECT_TYPE_NONE) return true;
            Outline(s);
            if (!SendObject(s, CONTAINER_STATE_END)) return false;
            s.points.clear();
            return true;
        }
    }
    // edit mode, by a double-click
    switch (s.kind) {
    case CONTAINER_OBJECT_TYPE_ARC:
        Outline(s);
        if (!SendObject(s, CONTAINER_STATE_END)) return false;
        EmptyArc(s);
        break;
    case CONTAINER_OBJECT_TYPE_TEXT:
        if (s.textEditing && !SendText(s)) return false;
        Outline(s);
        DestroyEdit(s);
        EmptyText(s);
        break;
    default:
        if (!s.points.empty()) {
            Outline(s);
            if (!SendObject(s, CONTAINER_STATE_END)) return false;
            s.points.clear();
        }
        break;
    }
    s.kind = s.savedKind;
    s.mode = s.savedMode;
    s.overHandle = false;
    s.handle = -1;
    return true;
}

void ApplyCursor(State &s) {
    if (s.mode == kDraw) {
        if (s.kind >= 0 && s.kind < CONTAINER_OBJECT_TYPE_COUNT) SetCursor(s.cursors[s.kind]);
    } else if (s.mode == kEdit) {
        SetCursor(s.overHandle ? s.crossCursor : s.moveCursor);
    }
}

// Press, single or double; false when the container went away.
bool Press(State &s, LPARAM l, bool dbl) {
    const POINT p = ToContainer(s, Lparam(l));
    if (!InLimits(s, p)) return true;
    SetCapture(s.owner);
    if (s.buttonDown) return true;
    ApplyCursor(s);
    s.last = p;
    s.buttonDown = !dbl;
    if (s.mode == kDraw && !Start(s, p)) return false;
    if (dbl) return Finish(s, true);
    return true;
}

bool Move(State &s, WPARAM w, LPARAM l) {
    if (s.buttonDown) ApplyCursor(s);
    POINT q = ToContainer(s, Lparam(l));
    if (s.buttonDown) {
        if (q.x == s.last.x && q.y == s.last.y) return true;
        const RECT &r = s.metrics.rcLimit;
        q.x = std::max(r.left, std::min(q.x, r.right));
        q.y = std::max(r.top, std::min(q.y, r.bottom));
        bool alive = true;
        if (s.mode == kDraw)
            alive = DragDraw(s, q, w);
        else if (s.mode == kEdit)
            alive = DragEdit(s, q);
        if (alive) s.last = q;
        return alive;
    }
    if (s.mode == kEdit) FindHandle(s, Lparam(l));
    return true;
}

bool Release(State &s) {
    if (GetCapture() == s.owner) ReleaseCapture();
    if (s.mode == kDraw && s.buttonDown && s.kind != CONTAINER_OBJECT_TYPE_POLYLINE &&
        s.kind != CONTAINER_OBJECT_TYPE_BEZIER && !Finish(s, false))
        return false;
    s.bezierStart = false;
    s.buttonDown = false;
    return true;
}

} // namespace

void EmptyText(State &s) {
    s.text = _CONTAINERTEXTDATA{};
    s.text.uStructSize = CONTAINERTEXTDATA_SIZE;
    s.textDragging = s.textEditing = false;
}

bool Abandon(State &s) {
    Outline(s);
    const bool edit = s.mode == kEdit;
    switch (s.kind) {
    case CONTAINER_OBJECT_TYPE_ARC:
        if (!SendObject(s, CONTAINER_STATE_ABORT)) return false;
        EmptyArc(s);
        break;
    case CONTAINER_OBJECT_TYPE_TEXT:
        if (!SendObject(s, CONTAINER_STATE_ABORT)) return false;
        DestroyEdit(s);
        EmptyText(s);
        break;
    case CONTAINER_OBJECT_TYPE_NONE: break;
    default:
        if (s.kind == CONTAINER_OBJECT_TYPE_BEZIER) s.bezierStart = false;
        if (!s.points.empty()) {
            if (!SendObject(s, CONTAINER_STATE_ABORT)) return false;
            s.points.clear();
        }
        break;
    }
    if (edit) {
        s.kind = s.savedKind;
        s.mode = s.savedMode;
        s.overHandle = false;
        s.handle = -1;
    }
    return true;
}

int EditObject(State &s, const _CONTAINEROBJECTDATA &o) {
    const int kind = static_cast<int>(o.nObjectType);
    const void *data = o.pObjectData;
    if (kind == CONTAINER_OBJECT_TYPE_POINT) return YX_ERR_CONTAINER_OPERATION;
    if (kind != CONTAINER_OBJECT_TYPE_NONE && !data) return YX_ERR_PARAMETER;
    std::vector<POINT> pts;
    auto pt = [](const _VECTORPOINT &v) { return POINT{static_cast<int>(v.x), static_cast<int>(v.y)}; };
    switch (kind) {
    case CONTAINER_OBJECT_TYPE_LINE: {
        auto *d = static_cast<const _CONTAINERPOINTSDATA *>(data);
        pts = {pt(d->pt[0]), pt(d->pt[1])};
        break;
    }
    case CONTAINER_OBJECT_TYPE_SQUARE:
    case CONTAINER_OBJECT_TYPE_RECT:
    case CONTAINER_OBJECT_TYPE_CIRCLE:
    case CONTAINER_OBJECT_TYPE_ELLIPSE: {
        auto *d = static_cast<const _CONTAINERPOINTSDATA *>(data);
        const POINT a = pt(d->pt[0]), c = pt(d->pt[1]);
        pts = {a, POINT{c.x, a.y}, c, POINT{a.x, c.y}};
        break;
    }
    case CONTAINER_OBJECT_TYPE_POLYLINE: {
        auto *d = static_cast<const _CONTAINERPOLYLINEDATA *>(data);
        if (d->nCount < 3) return YX_ERR_CONTAINER_OPERATION;
        if (!d->pPoints) return YX_ERR_PARAMETER;
        for (int i = 0; i < d->nCount; ++i) pts.push_back(pt(d->pPoints[i]));
        break;
    }
    case CONTAINER_OBJECT_TYPE_BEZIER: {
        auto *d = static_cast<const _CONTAINERPOINTSDATA *>(data);
        for (int i = 0; i < 4; ++i) pts.push_back(pt(d->pt[i]));
        break;
    }
    default: break;
    }
    s.points = pts;
    if (kind == CONTAINER_OBJECT_TYPE_ARC) {
        std::memcpy(&s.arc, data, sizeof s.arc);
        s.arc.uStructSize = CONTAINERARCDATA_SIZE;
    }
    if (kind == CONTAINER_OBJECT_TYPE_TEXT) {
        const auto *t = static_cast<const _CONTAINERTEXTDATA *>(data);
        EmptyText(s);
        s.text.rcText = t->rcText;
        PlaceEdit(s, true);
        if (s.edit && t->pszText) SetWindowTextA(s.edit, t->pszText);
        s.textEditing = true;
    }
    s.savedKind = s.kind;
    s.savedMode = s.mode;
    s.kind = kind;
    s.mode = kEdit;
    s.userValue = o.dwUserValue;
    if (kind == CONTAINER_OBJECT_TYPE_NONE) return 1;
    Outline(s);
    SendObject(s, CONTAINER_STATE_BEGIN);
    return 1;
}

LRESULT OwnerMessage(State &s, HWND h, UINT m, WPARAM w, LPARAM l) {
    WNDPROC previous = s.previous;
    auto pass = [&]() { return previous ? CallWindowProcA(previous, h, m, w, l) : DefWindowProcA(h, m, w, l); };
    if (s.automation) {
        _CONTAINERMSGDATA msg{CONTAINERMSGDATA_SIZE, m, w, l};
        if (!Send(s, CONTAINER_EVENT_MSG, &msg)) return pass();
    }
    switch (m) {
    case WM_DESTROY: {
        RemovePropA(h, "(YORVEX CONTAINER)");
        if (previous) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        s.previous = nullptr;
        return pass();
    }
    case WM_ACTIVATE:
    case WM_KILLFOCUS:
    case WM_CHILDACTIVATE:
    case WM_NCACTIVATE:
    case WM_MDIACTIVATE:
        if (s.buttonDown) ResetInteraction(s);
        return pass();
    case WM_SETFOCUS:
        if (s.buttonDown && reinterpret_cast<HWND>(w) == s.owner) ResetInteraction(s);
        return pass();
    case WM_PAINT: {
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        const bool have = rgn && GetUpdateRgn(h, rgn, FALSE) > NULLREGION;
        const LRESULT r = pass();
        if (have && s.enabled && !s.ownerDraw && s.updates && (s.mode == kDraw || (s.mode == kEdit && !s.buttonDown)))
            Outline(s, rgn);
        if (rgn) DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
        return r;
    }
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(w) == s.owner && LOWORD(l) == HTCLIENT && s.mode != kBusy) {
            ApplyCursor(s);
            return 1;
        }
        return pass();
    case WM_MOUSEMOVE:
        if (s.enabled) Move(s, w, l);
        return pass();
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (s.enabled) Press(s, l, m == WM_LBUTTONDBLCLK);
        return pass();
    case WM_LBUTTONUP:
        if (s.enabled) Release(s);
        return pass();
    case WM_RBUTTONDOWN:
        if (GetCapture() == s.owner) ReleaseCapture();
        s.buttonDown = false;
        if (s.enabled) Abandon(s);
        return pass();
    default: return pass();
    }
}

} // namespace yx::container
