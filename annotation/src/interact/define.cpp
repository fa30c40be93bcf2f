// Interactive definition and editing drags: Y_AnnDefine keeps its working
// state beside the object, draws inverting outlines straight into the
// object's window while the mouse moves, and changes the geometry at the end.
#include "define.h"

#include "draw.h"
#include "measurepaint.h"
#include "shapes.h"
#include "export_guard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace yx::ann {

// The protractor's angle and its text from its points (measure.cpp).
int MeasureAngle(AnnObject *p);

namespace {

// One bit for each kind, so that a set of kinds fits into a 32-bit constant and a test is a single
// mask. Kinds must stay below 32.
constexpr uint32_t K(uint32_t k) { return 1u << k; }
constexpr double kPi = 3.14159265358979323846;

// Outline modes: the object's real pen, the whole figure, corners by the resize rule.
constexpr int kSolid = 1, kWhole = 2, kResize = 4;

// The drag in progress, kept in the object's state between calls. The values matter: kDefining is
// 0, so a zero-filled state starts as a definition, and kIdle is -1, which Move and End refuse.
enum Step : int32_t {
    kIdle = -1, kDefining = 0, kMoving = 1, kRotating = 2, kResizing = 3, kSelecting = 4,
    kMovingSelected = 8, kRotatingSelected = 9, kResizingSelected = 10, kMovingPoint = 11
};

// Kinds that keep their corners while rotated: only carried along the circle.
constexpr uint32_t kCarriedOnRotate = K(ANN_OBJECT_AUDIO) | K(ANN_OBJECT_BUTTON) | K(ANN_OBJECT_HOTSPOT) |
                                      K(ANN_OBJECT_NOTE) | K(ANN_OBJECT_POINT) | K(ANN_OBJECT_VIDEO) |
                                      K(ANN_OBJECT_PUSHPIN);
// Refused when such an object is to be rotated by itself. In a rotating selection the same kinds
// take part, but as members of kCarriedOnRotate they are only moved.
constexpr uint32_t kNoRotate = K(ANN_OBJECT_AUDIO) | K(ANN_OBJECT_BUTTON) | K(ANN_OBJECT_HOTSPOT) |
                               K(ANN_OBJECT_NOTE) | K(ANN_OBJECT_VIDEO);
constexpr uint32_t kFreehandKinds = K(ANN_OBJECT_FREEHAND) | K(ANN_OBJECT_FREEHANDHOTSPOT);
// Kinds whose number of points is open; EndDefinition removes a repeated last point from them.
constexpr uint32_t kManyPoints =
    K(ANN_OBJECT_FREEHAND) | K(ANN_OBJECT_POLYGON) | K(ANN_OBJECT_POLYLINE) | K(ANN_OBJECT_FREEHANDHOTSPOT);
// Kinds whose geometry is the point list alone: ApplyDrag maps each point and needs no further
// rule. The cross product is missing because its two lines must be brought back to a right angle.
constexpr uint32_t kMappedPoints = K(ANN_OBJECT_FREEHAND) | K(ANN_OBJECT_LINE) | K(ANN_OBJECT_POLYGON) |
                                   K(ANN_OBJECT_POLYLINE) | K(ANN_OBJECT_RULER) | K(ANN_OBJECT_POINT) |
                                   K(ANN_OBJECT_PROTRACTOR) | K(ANN_OBJECT_FREEHANDHOTSPOT);
// Kinds that stay aligned with the axes when a collapsed rectangle is opened by a resize; the flag
// is passed to ResizeCorners.
constexpr uint32_t kAxisLock = K(ANN_OBJECT_NOTE) | K(ANN_OBJECT_BUTTON);
constexpr uint32_t kFixUpKinds = K(ANN_OBJECT_CONTAINER) | K(ANN_OBJECT_AUDIO) | K(ANN_OBJECT_BUTTON) |
                                 K(ANN_OBJECT_ELLIPSE) | K(ANN_OBJECT_HILITE) | K(ANN_OBJECT_HOTSPOT) |
                                 K(ANN_OBJECT_NOTE) | K(ANN_OBJECT_RECT) | K(ANN_OBJECT_REDACT) |
                                 K(ANN_OBJECT_STAMP) | K(ANN_OBJECT_TEXT) | K(ANN_OBJECT_VIDEO) |
                                 K(ANN_OBJECT_PUSHPIN);

// Allocated in full at the start of a definition, so points can be added during a drag without
// moving the list. Points beyond 16384 are dropped.
constexpr uint32_t kPointLimit = 16384;

bool Is(uint32_t set, const AnnObject *p) { return InSet(set, p->kind); }

const Matrix kIdentity{1, 0, 0, 1, 0, 0};

Matrix Translate(double x, double y) { return Matrix{1, 0, 0, 1, x, y}; }

// a and b make the new x, c and d the new y, e and f shift. The rotation matrices below are built
// for this layout.
ANNPOINT Map(const Matrix &m, const ANNPOINT &p) { return ANNPOINT{m.a * p.x + m.b * p.y + m.e, m.c * p.x + m.d * p.y + m.f}; }

// Two points count as the same when they differ by at most 0.9 in both coordinates.
bool Same(const ANNPOINT &a, const ANNPOINT &b) { return std::fabs(a.x - b.x) <= 0.9 && std::fabs(a.y - b.y) <= 0.9; }
bool Same(const POINT &a, const POINT &b) { return a.x == b.x && a.y == b.y; }

// The state of a record that never took part in an operation: a definition
// not yet begun, which an update continues.
DefineState &State(AnnObject *p) {
    // Stands in when no memory is left, so callers get a reference in any case. It is not attached
    // to the object, so what is written there is lost to the next call.
    static thread_local DefineState fallback;
    if (!p->define) {
        p->define = static_cast<DefineState *>(std::calloc(1, sizeof(DefineState)));
        if (!p->define) {
            fallback = DefineState{};
            return fallback;
        }
        // The zero-filled matrix would draw everything onto one point, so a new state begins with
        // the identity.
        p->define->drag = kIdentity;
    }
    return *p->define;
}

// Answers without creating a state, so asking for the step changes nothing. An object without a
// state counts as being defined.
int32_t StepOf(const AnnObject *p) { return p->define ? p->define->step : kDefining; }

// Mouse points arrive in window pixels, while geometry is stored in the object's own units. All
// drags work in units; Outline goes the other way with the object's matrix.
ANNPOINT ToUnits(const AnnObject *p, POINT pt) {
    const ANNPOINT w{static_cast<double>(pt.x), static_cast<double>(pt.y)};
    return IsIdentity(p->inverseMatrix) ? w : Map(p->inverseMatrix, w);
}
ANNPOINT ToUnits(const AnnObject *p, double x, double y) {
    const ANNPOINT w{x, y};
    return IsIdentity(p->inverseMatrix) ? w : Map(p->inverseMatrix, w);
}

// One factor for lengths such as the pen width, the geometric mean of both scales: 2 across and 8
// down give 4.
double SizeOf(const Matrix &m) { return IsIdentity(m) ? 1.0 : std::sqrt(std::fabs(m.a * m.d)); }

POINT Pix(const Matrix &m, const ANNPOINT &p) {
    const ANNPOINT q = Map(m, p);
    return POINT{Px(q.x), Px(q.y)};
}

// ---- the corner rule of resizes -------------------------------------------

void ResizeCorners(const ANNPOINT in[3], const Matrix &t, bool axisLock, ANNPOINT out[3]) {
    // With three distinct corners the transform is simply applied. A collapsed rectangle cannot
    // grow by scaling, as zero times any factor stays zero, so below one corner of the equal pair
    // stays while the other moves.
    ANNPOINT p0 = in[0], p1 = in[1], p2 = in[2];
    if (!Same(p0, p1) && !Same(p1, p2) && !Same(p0, p2)) {
        for (int i = 0; i < 3; ++i) out[i] = Map(t, in[i]);
        return;
    }
    // Brings the equal pair to positions 0 and 1, so that the rest has to treat one arrangement
    // only.
    if (Same(p1, p2)) {
        const ANNPOINT old0 = p0;
        p0 = p1;
        p2 = old0;
    }
    const ANNPOINT q0 = Map(t, p0), q1 = Map(t, p1), q2 = Map(t, p2);
    if (!Same(p0, p1)) {
        const bool h = std::fabs(p1.y - p0.y) <= 0.9, v = std::fabs(p1.x - p0.x) <= 0.9;
        p0 = q0;
        p1 = q1;
        if (axisLock && (h || v)) {
            if (h)
                p2.x = p0.x;
            else
                p2.y = p0.y;
        }
    } else {
        const bool h = std::fabs(p2.y - p0.y) <= 0.9, v = std::fabs(p2.x - p0.x) <= 0.9;
        // The far corner moves, so the pair splits there. With corners (0,0), (0,0), (10,0) and a
        // shift by (0,5), p0 stays and the others become (0,5) and (10,5): a rectangle of 10 by 5.
        if (!Same(q2, p2)) {
            if (h && v) {
                p1 = q1;
                p2 = q1;
            } else {
                p1 = q1;
                p2 = q2;
                if (axisLock && (h || v)) {
                    if (h)
                        p0.x = p1.x;
                    else
                        p0.y = p1.y;
                }
            }
        } else {
            // The far corner stays, so the pair itself was grabbed: p0 follows the drag while p1
            // remains in place.
            p0 = q0;
            if (h && v) {
                p1.x = p0.x;
            } else if (axisLock && (h || v)) {
                if (h)
                    p1.x = p0.x;
                else
                    p1.y = p0.y;
            }
        }
    }
    out[0] = p0;
    out[1] = p1;
    out[2] = p2;
}

// Re-pairs collapsed corners of a rectangle kind from the start point.
void FixUpCorners(AnnObject *p, const ANNPOINT &s) {
    if (!Is(kFixUpKinds, p)) return;
    ANNPOINT *c = p->corners;
    // Nothing to do while the three corners are distinct; only a rectangle flattened to a line or
    // a point needs this.
    if (!Same(c[0], c[1]) && !Same(c[1], c[2]) && !Same(c[0], c[2])) return;
    if (Same(s, c[0])) {
        // The equal pair is moved to the grabbed end, as ResizeCorners splits it there. Corners
        // (0,0), (10,0), (10,0) grabbed at (0,0) become (0,0), (0,0), (10,0), the same line with
        // the pair at the other end.
        if (!Same(c[0], c[1]) && !Same(c[0], c[2])) c[1] = c[0];
    } else if (Same(s, c[1])) {
        if (!Same(c[0], c[1]) && !Same(c[1], c[2])) c[0] = c[1];
    } else if (Same(s, c[2])) {
        if (!Same(c[2], c[0]) && !Same(c[2], c[1])) c[1] = c[2];
    }
}

// ---- outlines -------------------------------------------------------------

struct OutlineDC {
    // Holds the window's device context for one drawing, with pen, clipping and raster mode set.
    // Without a window dc stays null, and users must test it before drawing.
    HWND window;
    HDC dc = nullptr;
    HPEN pen = nullptr;
    explicit OutlineDC(const AnnObject *p, int mode) : window(p->window) {
        if (!window) return;
        dc = GetDC(window);
        if (!dc) return;
        SaveDC(dc);
        if (p->parent) {
            // Outlines stay inside the parent's rectangle. The clip is set after SaveDC, so
            // restoring the context removes it too.
            const RECT &r = p->parent->invalidRect;
            IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        }
        const int width = Px(p->lineWidth * SizeOf(p->matrix));
        if (mode & kSolid) {
            pen = CreatePen(PS_SOLID, width, p->foreColor);
        } else {
            // R2_NOT inverts what is on the screen whatever the pen's colour, so drawing the same
            // outline a second time restores the pixels. Every drag below depends on this: erase
            // with the old state, change it, draw with the new one.
            pen = CreatePen(PS_SOLID, width, 0xFFFFFF);
            SetROP2(dc, R2_NOT);
        }
        if (pen) SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
        SelectObject(dc, GetStockObject(NULL_BRUSH));
    }
    ~OutlineDC() {
        if (!dc) return;
        // Restoring first takes the pen out of the context, since a pen that is still selected
        // cannot be deleted. The window's context is given back last.
        RestoreDC(dc, -1);
        if (pen) DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
        ReleaseDC(window, dc);
    }
};

void Lines(HDC dc, const std::vector<POINT> &v, bool closed) {
    if (v.size() < 2) return;
    if (closed)
        Polygon(dc, v.data(), static_cast<int>(v.size()));
    else
        Polyline(dc, v.data(), static_cast<int>(v.size()));
}

// The corners a rectangle kind shows under the drag transform.
void PlacedCorners(const AnnObject *p, const Matrix &d, int mode, ANNPOINT out[3]) {
    if (mode & kResize)
        ResizeCorners(p->corners, d, p->kind != ANN_OBJECT_ELLIPSE && Is(kAxisLock, p), out);
    else
        for (int i = 0; i < 3; ++i) out[i] = Map(d, p->corners[i]);
}

// The outline painter: the object placed by the drag transform d (then its
// matrix), drawn with the inverting pen unless mode asks for the real one.
void Outline(AnnObject *p, const Matrix *drag, int mode) {
    const uint32_t k = p->kind;
    // A figure needs two points to show. That is why the first update of a definition, which
    // begins by erasing, finds nothing to erase; a point object is the exception and is drawn from
    // the start.
    if (k != ANN_OBJECT_POINT && p->pointCount < 2) return;
    OutlineDC o(p, mode);
    if (!o.dc) return;
    const HDC dc = o.dc;
    const Matrix d = drag ? *drag : kIdentity;
    // The drag comes first, in units, and the object's matrix then turns the result into pixels.
    // While one point is moved, q places that point and m the ones at rest.
    const Matrix q = Compose(d, p->matrix);
    const Matrix &m = p->matrix;
    const int32_t step = StepOf(p);
    const int32_t index = p->define ? p->define->index : 0;
    const bool pointMove = step == kMovingPoint;
    switch (k) {
    case ANN_OBJECT_POINTER: {
        ANNPOINT ends[2] = {p->pointerEnds[0], p->pointerEnds[1]};
        const Matrix *scale = &q;
        if (pointMove) {
            // the grabbed end follows the drag, the other stays
            ends[index == 0 ? 0 : 1] = Map(d, ends[index == 0 ? 0 : 1]);
            scale = &m;
        }
        POINT out[6];
        PointerOutline(scale, ends, p->arrowLength[0], out);
        HBRUSH fill = nullptr;
        if (mode & kSolid) {
            fill = CreateSolidBrush(p->foreColor);
            if (fill) SelectObject(dc, reinterpret_cast<HGDIOBJ>(fill));
        }
        Polygon(dc, out, 6);
        if (fill) {
            // The stock brush goes back in so that the fill brush is no longer selected when it is
            // deleted.
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            DeleteObject(reinterpret_cast<HGDIOBJ>(fill));
        }
        break;
    }
    case ANN_OBJECT_FREEHAND:
    case ANN_OBJECT_LINE:
    case ANN_OBJECT_POLYLINE:
    case ANN_OBJECT_POLYGON:
    case ANN_OBJECT_FREEHANDHOTSPOT: {
        const bool closed = k == ANN_OBJECT_POLYGON || k == ANN_OBJECT_FREEHANDHOTSPOT;
        const uint32_t n = p->pointCount;
        std::vector<POINT> v;
        if (pointMove) {
            // Only the two edges at the grabbed point change, so only these are drawn. In a closed
            // shape the neighbours wrap around: with four points, index 0 lies between 3 and 1. In
            // an open one an end point has a single neighbour.
            if (!(mode & kWhole) || index < 0 || static_cast<uint32_t>(index) >= n) break;
            const uint32_t i = static_cast<uint32_t>(index);
            if (closed) {
                v.push_back(Pix(m, p->points[i == 0 ? n - 1 : i - 1]));
                v.push_back(Pix(q, p->points[i]));
                v.push_back(Pix(m, p->points[i + 1 == n ? 0 : i + 1]));
            } else {
                if (i > 0) v.push_back(Pix(m, p->points[i - 1]));
                v.push_back(Pix(q, p->points[i]));
                if (i + 1 < n) v.push_back(Pix(m, p->points[i + 1]));
            }
            Lines(dc, v, false);
        } else if (!(mode & kWhole)) {
            // Without kWhole just the newest segment is drawn, which is enough while a definition
            // adds point after point.
            v = {Pix(q, p->points[n - 2]), Pix(q, p->points[n - 1])};
            Lines(dc, v, false);
        } else {
            for (uint32_t i = 0; i < n; ++i) v.push_back(Pix(q, p->points[i]));
            Lines(dc, v, closed);
        }
        break;
    }
    case ANN_OBJECT_PROTRACTOR: {
        // the points placed by the drag (a point move: the grabbed one only), the
        // angle and its text measured from them, then the protractor's own painter
        std::vector<ANNPOINT> placed(p->points, p->points + p->pointCount);
        if (pointMove) {
            if (index >= 0 && static_cast<uint32_t>(index) < placed.size())
                placed[static_cast<size_t>(index)] = Map(d, placed[static_cast<size_t>(index)]);
        } else {
            for (ANNPOINT &x : placed) x = Map(d, x);
        }
        ANNPOINT *stored = p->points;
        // The painter and the angle read the object's own list, so the trial points are put in its
        // place for the length of the call. The stored list must be back before placed goes out of
        // scope.
        p->points = placed.data();
        if (p->pointCount >= 3 && p->kindData.measure) MeasureAngle(p);
        PaintProtractor(dc, m, p, kRulerDrawLabel | kRulerXnorLabel);
        p->points = stored;
        break;
    }
    case ANN_OBJECT_RULER:
    case ANN_OBJECT_CROSSPRODUCT: {
        // placed in window pixels; rulers with their gauges and (reversible) labels
        std::vector<ANNPOINT> pts(p->points, p->points + p->pointCount);
        const bool cross = k == ANN_OBJECT_CROSSPRODUCT;
        // The grabbed point alone takes the drag; then all points go to window pixels. PaintRuler
        // therefore gets the identity matrix below.
        if (pointMove && index >= 0 && static_cast<uint32_t>(index) < pts.size()) {
            pts[static_cast<size_t>(index)] = Map(d, pts[static_cast<size_t>(index)]);
            for (ANNPOINT &x : pts) x = Map(m, x);
        } else if (cross && step == kMoving && (index == 5 || index == 6) && pts.size() >= 5) {
            // Part 5 is the line through points 0 and 1, part 6 the one through 3 and 4, numbered
            // as CrossPart does. The other line stays where it is.
            const size_t first = index == 5 ? 0 : 3;
            pts[first] = Map(d, pts[first]);
            pts[first + 1] = Map(d, pts[first + 1]);
            for (ANNPOINT &x : pts) x = Map(m, x);
        } else {
            for (ANNPOINT &x : pts) x = Map(q, x);
            if (cross && pts.size() >= 5) SquareCrossProduct(nullptr, pts.data());
        }
        const MeasureData *md = p->kindData.measure;
        if (!md) break;
        auto ruler = [&](size_t a, size_t b, const MeasureLabel &label) {
            if (a < pts.size() && b < pts.size())
                PaintRuler(dc, kIdentity, p, pts[a], pts[b], label.text, kRulerDrawLabel | kRulerXnorLabel, nullptr);
        };
        ruler(0, 1, md->length1);
        if (cross) ruler(3, 4, md->length2);
        break;
    }
    case ANN_OBJECT_POINT: {
        if (!(p->bitmap.uFlags & 1)) break;
        RECT r;
        if (!PointRect(&q, p, &r)) break;
        const uint32_t rop = p->rop2;
        // XOR makes a bitmap reversible as R2_NOT does for pens: painting it twice on the same
        // spot restores the screen. The object's own mode is put back right after.
        p->rop2 = ANN_ROP2_XOR;
        const RECT *clip = p->parent ? &p->parent->invalidRect : nullptr;
        PaintBitmap(dc, p, &p->bitmap, nullptr, &r, clip, false);
        p->rop2 = rop;
        break;
    }
    case ANN_OBJECT_AUTOMATION: break;
    default: {
        ANNPOINT c[3];
        PlacedCorners(p, d, mode, c);
        const bool ellipse = k == ANN_OBJECT_ELLIPSE;
        RECT r;
        // If the placed corners still form an upright rectangle, the plain GDI shapes do.
        // Otherwise an ellipse is drawn as a polygon and a rectangle through its four mapped
        // corners.
        if (UprightRect(&m, c, &r)) {
            if (ellipse)
                Ellipse(dc, r.left, r.top, r.right, r.bottom);
            else
                Rectangle(dc, r.left, r.top, r.right, r.bottom);
        } else if (ellipse) {
            const std::vector<POINT> v = EllipsePolygon(&m, c);
            if (!v.empty()) Polygon(dc, v.data(), static_cast<int>(v.size()));
        } else {
            ANNPOINT all[4];
            CornerPoints(&m, c, all);
            POINT v[4];
            for (int i = 0; i < 4; ++i) v[i] = POINT{Px(all[i].x), Px(all[i].y)};
            Polygon(dc, v, 4);
        }
        break;
    }
    }
}

// Before each drawing of a definition the rectangle or pointer is rebuilt
// from its defining points.
void DefinitionDraw(AnnObject *p, int mode) {
    if (p->kind == ANN_OBJECT_POINTER && p->pointCount >= 1) {
        // With one point so far both ends fall together, so the arrow starts with no length.
        p->pointerEnds[0] = p->points[0];
        p->pointerEnds[1] = p->pointCount >= 2 ? p->points[1] : p->points[0];
        // The arrow head follows the pen: a width of 4 at scale 1 gives 3 * 4 + 2 = 14.
        p->arrowLength[0] = p->arrowLength[1] = 3 * (p->lineWidth * SizeOf(p->matrix)) + 2;
    } else if (!IsPointListShape(p->kind) && p->kind != ANN_OBJECT_POINTER && p->pointCount >= 1) {
        if (p->pointCount >= 2) {
            // The second point may lie on any side of the first, so minimum and maximum sort the
            // sides. The corners then run left top, left bottom, right bottom in every case.
            const double l = std::fmin(p->points[0].x, p->points[1].x), r = std::fmax(p->points[0].x, p->points[1].x);
            const double t = std::fmin(p->points[0].y, p->points[1].y), b = std::fmax(p->points[0].y, p->points[1].y);
            p->corners[0] = ANNPOINT{l, t};
            p->corners[1] = ANNPOINT{l, b};
            p->corners[2] = ANNPOINT{r, b};
        } else {
            p->corners[0] = p->corners[1] = p->corners[2] = p->points[0];
        }
    }
    Outline(p, nullptr, mode);
}

// ---- definitions -------------------------------------------------------

uint32_t Capacity(uint32_t kind, uint32_t *handles) {
    // The room must cover the highest index the definition writes to: index 4 for a cross product,
    // 2 for a protractor, 1 for kinds given by two points. Those last ones get four handles.
    switch (kind) {
    case ANN_OBJECT_FREEHAND: case ANN_OBJECT_POLYGON: case ANN_OBJECT_POLYLINE: case ANN_OBJECT_FREEHANDHOTSPOT:
        *handles = kPointLimit;
        return kPointLimit;
    case ANN_OBJECT_CROSSPRODUCT: *handles = 5; return 5;
    case ANN_OBJECT_POINT: *handles = 1; return 1;
    case ANN_OBJECT_PROTRACTOR: *handles = 3; return 3;
    default: *handles = 4; return 2;
    }
}

// The second line of a cross product stands at a right angle through the
// middle of the first, as long as the first.
void SquareFromFirstLine(AnnObject *p) {
    // For a first line from (0,0) to (10,0) the middle is (5,0), half the length is 5, and the
    // other ends become (5,5) and (5,-5).
    ANNPOINT *c = p->points;
    const ANNPOINT mid{(c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2};
    c[2] = mid;
    const double len = std::hypot(c[0].x - c[1].x, c[0].y - c[1].y);
    const double h = len / 2;
    // Both ends practically coincide, so there is no direction to divide by; an upright second
    // line of the same tiny length is used.
    if (len < 0.001) {
        c[3] = ANNPOINT{mid.x, mid.y - h};
        c[4] = ANNPOINT{mid.x, mid.y + h};
        return;
    }
    const ANNPOINT u{(c[0].x - c[1].x) / len, (c[0].y - c[1].y) / len};
    c[3] = ANNPOINT{mid.x + h * u.y, mid.y - h * u.x};
    c[4] = ANNPOINT{mid.x - h * u.y, mid.y + h * u.x};
}

// Ends of the second line beyond the parent's extent are cut back onto it.
void ClipSecondLine(AnnObject *p) {
    if (!p->parent) return;
    const ANNRECT &e = p->parent->extent;
    ANNPOINT *c = p->points;
    // An end that sticks out slides along the line through both ends until it meets the edge, so
    // the right angle is kept while the line gets shorter. The sides are tested in turn, each on
    // the result of the one before.
    for (int end : {3, 4}) {
        ANNPOINT &a = c[end];
        const ANNPOINT &b = c[end == 3 ? 4 : 3];
        auto atX = [&](double x) {
            // A line parallel to the edge never meets it, and the division would run against zero.
            if (std::fabs(a.x - b.x) <= 0.9) return;
            a.y = b.y + (a.y - b.y) * (x - b.x) / (a.x - b.x);
            a.x = x;
        };
        auto atY = [&](double y) {
            if (std::fabs(a.y - b.y) <= 0.9) return;
            a.x = b.x + (a.x - b.x) * (y - b.y) / (a.y - b.y);
            a.y = y;
        };
        if (a.x < e.left) atX(e.left);
        if (a.x > e.right) atX(e.right);
        if (a.y < e.top) atY(e.top);
        if (a.y > e.bottom) atY(e.bottom);
    }
}

// Starts a definition by replacing the object's points and handles with fresh lists of fixed room.
// Pointers to the old lists are invalid afterwards.
int BeginSet(AnnObject *p, POINT pt) {
    DefineState &s = State(p);
    std::free(p->points);
    std::free(p->handlePoints);
    p->points = nullptr;
    p->handlePoints = nullptr;
    p->pointCount = 0;
    p->handleCount = 0;
    p->handleCapacity = 0;
    uint32_t handles = 0;
    const uint32_t cap = Capacity(p->kind, &handles);
    p->points = static_cast<ANNPOINT *>(std::calloc(cap, sizeof(ANNPOINT)));
    p->handlePoints = static_cast<PixPoint *>(std::calloc(handles, sizeof(PixPoint)));
    if (p->handlePoints) p->handleCapacity = handles;
    // Handles may be missing for kinds with two points, where their capacity then stays 0. The
    // kinds with more room need them.
    if (!p->points || (!p->handlePoints && cap > 2)) return YX_ERR_NO_MEMORY;
    s.capacity = cap;
    // Remembers which list has this room. HasPoints and Append compare it with the object's
    // current pointer and refuse a list that was swapped in meanwhile.
    s.list = p->points;
    const ANNPOINT u = ToUnits(p, pt);
    switch (p->kind) {
    case ANN_OBJECT_CROSSPRODUCT:
        // All five points exist from the start, since each update recomputes the second line from
        // the first.
        for (int i = 0; i < 5; ++i) p->points[i] = u;
        p->pointCount = 5;
        s.start = s.current = pt;
        break;
    case ANN_OBJECT_POINT:
        p->points[0] = u;
        p->pointCount = 1;
        s.start = s.current = pt;
        // Drawn at once because the first update erases before it draws.
        Outline(p, nullptr, 0);
        break;
    case ANN_OBJECT_PROTRACTOR:
        // The first click sets the vertex, which is the middle entry. The count stays 1 although
        // index 1 is in use; the first update fills index 0 and raises it to 2.
        p->points[1] = u;
        p->pointCount = 1;
        s.start = s.current = pt;
        break;
    default:
        p->points[0] = u;
        p->pointCount = 1;
        break;
    }
    s.step = kDefining;
    return 1;
}

void Append(AnnObject *p, const ANNPOINT &u) {
    // A capacity of 0 for a list that no definition allocated turns the call into a no-op.
    const uint32_t cap = p->define && p->define->list == p->points ? p->define->capacity : 0;
    // the point list never grows past what the begin allocated
    if (p->pointCount < cap) p->points[p->pointCount++] = u;
}

// Only a list a definition allocated (with the room its kind writes into) is
// written into: an update without a begin, or after the points were
// replaced, has no room it may use.
bool HasPoints(const AnnObject *p) {
    return p->points && p->define && p->define->list == p->points && p->define->capacity >= 1;
}

// The same three steps for most kinds: draw the old outline again to erase it, change the points,
// draw the new one. HasPoints guarantees the attached state and the room for the indexes written
// here.
int UpdateDefinition(AnnObject *p, POINT pt) {
    if (!HasPoints(p)) return YX_ERR_PARAMETER;
    const ANNPOINT u = ToUnits(p, pt);
    DefineState &s = State(p);
    switch (p->kind) {
    case ANN_OBJECT_FREEHAND:
    case ANN_OBJECT_FREEHANDHOTSPOT:
        // Freehand strokes only gain segments, drawn with the real pen, so nothing has to be
        // erased between updates.
        Append(p, u);
        DefinitionDraw(p, kSolid);
        return 1;
    case ANN_OBJECT_POLYGON:
    case ANN_OBJECT_POLYLINE:
        if (p->pointCount >= 2) {
            DefinitionDraw(p, 0);
            // The last point hangs on the mouse until an append fixes it; earlier points stay as
            // they are.
            p->points[p->pointCount - 1] = u;
        } else {
            Append(p, u);
        }
        DefinitionDraw(p, 0);
        return 1;
    case ANN_OBJECT_CROSSPRODUCT:
        if (p->pointCount < 5) return YX_ERR_PARAMETER;
        DefinitionDraw(p, 0);
        s.current = pt;
        p->points[1] = u;
        SquareFromFirstLine(p);
        ClipSecondLine(p);
        DefinitionDraw(p, 0);
        return 1;
    case ANN_OBJECT_POINT:
        DefinitionDraw(p, 0);
        p->points[0] = u;
        if (p->pointCount == 0) p->pointCount = 1;
        DefinitionDraw(p, 0);
        return 1;
    case ANN_OBJECT_PROTRACTOR:
        // The first update creates the end of the first leg. Later ones move index 0, or index 2
        // once the append has started the second leg.
        if (p->pointCount <= 1) {
            p->points[0] = u;
            p->pointCount = 2;
        } else {
            DefinitionDraw(p, 0);
            p->points[p->pointCount >= 3 ? 2 : 0] = u;
        }
        DefinitionDraw(p, 0);
        return 1;
    default:
        DefinitionDraw(p, 0);
        p->points[1] = u;
        p->pointCount = 2;
        DefinitionDraw(p, 0);
        return 1;
    }
}

int AppendDefinition(AnnObject *p, POINT pt) {
    if (!HasPoints(p)) return YX_ERR_PARAMETER;
    const ANNPOINT u = ToUnits(p, pt);
    switch (p->kind) {
    case ANN_OBJECT_POLYGON:
    case ANN_OBJECT_POLYLINE:
        // The segment to the last point is drawn for good with the real pen, with that point where
        // the last update left it. The click adds a new loose point, and just the segment to it is
        // inverted from then on.
        DefinitionDraw(p, kSolid);
        Append(p, u);
        DefinitionDraw(p, 0);
        return 1;
    case ANN_OBJECT_PROTRACTOR:
        DefinitionDraw(p, 0);
        // The click fixes the first leg. The second one starts on top of it, at an angle of zero,
        // and is opened by the updates that follow.
        p->points[0] = u;
        p->points[2] = p->points[0];
        p->pointCount = 3;
        DefinitionDraw(p, 0);
        return 1;
    default: return UpdateDefinition(p, pt);
    }
}

// Pointers keep their ends twice, in points and pointerEnds, and both get the same result.
// Automation objects have no geometry to move.
void MoveBy(AnnObject *p, double dx, double dy) {
    const Matrix t = Translate(dx, dy);
    if (p->kind == ANN_OBJECT_POINTER) {
        if (p->pointCount == 2 && p->points) {
            for (int i = 0; i < 2; ++i) p->points[i] = p->pointerEnds[i] = Map(t, p->pointerEnds[i]);
        }
    } else if (IsPointListShape(p->kind)) {
        for (uint32_t i = 0; i < p->pointCount; ++i) p->points[i] = Map(t, p->points[i]);
    } else if (p->kind != ANN_OBJECT_AUTOMATION) {
        for (ANNPOINT &c : p->corners) c = Map(t, c);
    }
}

int EndDefinition(AnnObject *p, POINT pt) {
    const int st = UpdateDefinition(p, pt);
    if (st != 1) return st;
    // Erases the outline which the update has just drawn; the normal painting takes over after the
    // Invalidate below.
    DefinitionDraw(p, 0);
    auto equal = [](const ANNPOINT &a, const ANNPOINT &b) { return a.x == b.x && a.y == b.y; };
    // A polygon is closed by itself, so a last point equal to the first is superfluous: A, B, C, A
    // becomes A, B, C. At least two points are kept. The second test removes a last point given
    // twice in the same place.
    if (p->kind == ANN_OBJECT_POLYGON)
        while (p->pointCount > 2 && equal(p->points[p->pointCount - 1], p->points[0])) --p->pointCount;
    if (Is(kManyPoints, p) && p->pointCount >= 2 && equal(p->points[p->pointCount - 1], p->points[p->pointCount - 2]))
        --p->pointCount;
    // The offset is used up by one definition, so it is cleared after the shift.
    if (p->offsetX != 0 || p->offsetY != 0) {
        MoveBy(p, p->offsetX, p->offsetY);
        p->offsetX = p->offsetY = 0;
    }
    // Further updates are refused from here on until a new drag begins.
    State(p).step = kIdle;
    Invalidate(p, Inval::Whole);
    return 1;
}

// ---- the selection rectangle ------------------------------------------

void SelectionFrame(AnnObject *root) {
    // Drawn with XOR, so a second call with the same two points removes the frame. Move and End
    // have to call it before they change the current point.
    if (!root->window || !root->define) return;
    const DefineState &s = *root->define;
    HDC dc = GetDC(root->window);
    if (!dc) return;
    SaveDC(dc);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetROP2(dc, R2_XORPEN);
    Rectangle(dc, std::min(s.start.x, s.current.x), std::min(s.start.y, s.current.y), std::max(s.start.x, s.current.x),
              std::max(s.start.y, s.current.y));
    RestoreDC(dc, -1);
    ReleaseDC(root->window, dc);
}

// ---- drags -------------------------------------------------------------

ANNPOINT Foot(const ANNPOINT &a, const ANNPOINT &b, const ANNPOINT &c) {
    // The point on the line through a and b that is nearest to c. For (0,0), (10,10) and c at
    // (10,0), t is 100 / 200 = 0.5 and the foot (5,5). Upright and level lines are answered
    // directly, which also covers a and b falling together.
    if (std::fabs(a.x - b.x) <= 0.9) return ANNPOINT{a.x, c.y};
    if (std::fabs(a.y - b.y) <= 0.9) return ANNPOINT{c.x, a.y};
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = ((c.x - a.x) * dx + (c.y - a.y) * dy) / (dx * dx + dy * dy);
    return ANNPOINT{a.x + t * dx, a.y + t * dy};
}

// The shift is measured from the start of the drag, not from the last mouse position, so rounding
// errors do not add up over many moves.
void TranslationDrag(AnnObject *p, POINT pt) {
    DefineState &s = State(p);
    s.current = pt;
    const ANNPOINT S = ToUnits(p, s.start), C = ToUnits(p, pt);
    s.drag = Translate(C.x - S.x, C.y - S.y);
    // The end of a cross product's line may only slide along that line: the mouse is projected
    // onto it through the opposite end, and the shift leads from the stored end to that foot. The
    // right angle survives in this way.
    if (p->kind == ANN_OBJECT_CROSSPRODUCT && p->pointCount >= 5 &&
        (s.index == 0 || s.index == 1 || s.index == 3 || s.index == 4)) {
        static const int other[5] = {1, 0, -1, 4, 3};
        const ANNPOINT &a = p->points[other[s.index]], &b = p->points[s.index];
        const ANNPOINT t = Foot(a, b, C);
        s.drag = Translate(t.x - b.x, t.y - b.y);
    }
}

// On the vertical axis the sign of y decides; a zero vector counts as pointing to positive y.
double Direction(double y, double x) {
    if (x == 0) return y < 0 ? -kPi / 2 : kPi / 2;
    return std::atan2(y, x);
}

// The angle in radians; box: left, top, right, bottom in window pixels.
double RotationDrag(AnnObject *p, POINT pt, const double *box) {
    // Turns the object by the angle between start and mouse as seen from the centre. A selection
    // passes its common box, and the middle of that is used; a single object turns about its own
    // centre.
    DefineState &s = State(p);
    s.current = pt;
    const ANNPOINT S = ToUnits(p, s.start), C = ToUnits(p, pt);
    const ANNPOINT c = box ? ToUnits(p, (box[0] + box[2]) / 2, (box[1] + box[3]) / 2) : p->centre;
    // The difference is not brought into a range: from 170 to -170 degrees it gives -340, which
    // turns the object just as 20 would.
    const double angle = std::atan2(C.y - c.y, C.x - c.x) - std::atan2(S.y - c.y, S.x - c.x);
    const double cs = std::cos(angle), sn = std::sin(angle);
    Matrix m = Compose(Compose(Translate(-c.x, -c.y), Matrix{cs, -sn, sn, cs, 0, 0}), Translate(c.x, c.y));
    // These kinds keep their orientation: the full rotation is reduced to the way their centre
    // travels along the circle.
    if (Is(kCarriedOnRotate, p)) {
        const ANNPOINT to = Map(m, p->centre);
        m = Translate(to.x - p->centre.x, to.y - p->centre.y);
    }
    s.drag = m;
    return angle;
}

// Finds the transform that lets the grabbed side follow the mouse while the opposite one stays.
// Box holds left, top, right and bottom in window pixels; without it the object's own extent is
// used.
void ResizeDrag(AnnObject *p, POINT pt, const double *box) {
    DefineState &s = State(p);
    // No movement means no change, and the identity also undoes an earlier position of the same
    // drag.
    if (Same(pt, s.start)) {
        s.drag = kIdentity;
        return;
    }
    s.current = pt;
    const ANNPOINT S = ToUnits(p, s.start), C = ToUnits(p, pt);
    const double dX = C.x - S.x, dY = C.y - S.y;
    ANNPOINT lt, rb;
    if (box) {
        lt = ToUnits(p, box[0], box[1]);
        rb = ToUnits(p, box[2], box[3]);
    } else {
        lt = ANNPOINT{p->extent.left, p->extent.top};
        rb = ANNPOINT{p->extent.right, p->extent.bottom};
    }
    // A point grabbed exactly on its handle has no area, so a box of one unit stands in for its
    // extent.
    if (p->kind == ANN_OBJECT_POINT && p->handleCount >= 1 && p->handlePoints[0].x == s.start.x &&
        p->handlePoints[0].y == s.start.y && p->pointCount >= 1) {
        lt = p->points[0];
        rb = ANNPOINT{lt.x + 1, lt.y + 1};
    }
    const double W = rb.x - lt.x, H = rb.y - lt.y;
    const ANNPOINT M{(lt.x + rb.x) / 2, (lt.y + rb.y) / 2};
    double sx = 1, sy = 1;
    bool line = false;
    // The half that was grabbed decides the sign: with a box from 0 to 100, a start at 100 and a
    // drag of 20 the factor is 120 / 100 = 1.2. A side too thin to divide by is handled as a line,
    // unless the other side is zero too.
    if (std::fabs(W) > 0.999)
        sx = S.x >= M.x ? (W + dX) / W : (W - dX) / W;
    else if (H != 0)
        line = true;
    if (std::fabs(H) > 0.999)
        sy = S.y >= M.y ? (H + dY) / H : (H - dY) / H;
    else if (W != 0)
        line = true;
    Matrix m;
    if (W == 0 && H == 0) {
        // no factors: the object is carried by the drag
        m = Translate(dX, dY);
    } else if (!line) {
        // Scaling about the middle moves both sides, and half the drag shifts them back: 0 to 100
        // becomes -10 to 110 at factor 1.2, then 0 to 120. The side opposite the mouse is where it
        // was.
        m = Compose(Compose(Compose(Translate(-M.x, -M.y), Matrix{sx, 0, 0, sy, 0, 0}), Translate(M.x, M.y)),
                    Translate(dX / 2, dY / 2));
    } else {
        // A line is turned and stretched instead. A is the start point mirrored at the middle, the
        // end that stays fixed.
        const ANNPOINT A{2 * M.x - S.x, 2 * M.y - S.y};
        if (Same(S, A)) {
            m = Translate(dX, dY);
        } else if (Same(C, A)) {
            // The mouse is on the fixed end, so there is no direction left: everything falls onto
            // that point.
            m = Matrix{0, 0, 0, 0, A.x, A.y};
        } else {
            const ANNPOINT s1{S.x - A.x, S.y - A.y}, c1{C.x - A.x, C.y - A.y};
            const ANNPOINT origin{0, 0};
            Matrix core = kIdentity;
            if (!Same(s1, origin)) {
                if (!Same(c1, origin)) {
                    const double t = Direction(c1.y, c1.x) - Direction(s1.y, s1.x);
                    core = Matrix{std::cos(t), -std::sin(t), std::sin(t), std::cos(t), 0, 0};
                } else {
                    core = Matrix{0, 0, 0, 0, c1.x, c1.y};
                }
            } else {
                core = Translate(c1.x - s1.x, c1.y - s1.y);
            }
            const ANNPOINT s2 = Map(core, s1);
            Matrix scale = kIdentity;
            // After the turn each axis is scaled so that the start lands on the mouse. An axis
            // where the start is zero cannot be scaled; the target value is set there directly.
            if (s2.x != 0)
                scale.a = c1.x / s2.x;
            else if (c1.x != 0)
                scale = Matrix{0, 0, scale.c, scale.d, c1.x, scale.f};
            if (s2.y != 0)
                scale.d = c1.y / s2.y;
            else if (c1.y != 0)
                scale = Matrix{scale.a, scale.b, 0, 0, scale.e, c1.y};
            m = Compose(Compose(Compose(Translate(-A.x, -A.y), core), scale), Translate(A.x, A.y));
        }
    }
    // A point has no size to change, so of the whole transform only the movement of its position
    // remains.
    if (p->kind == ANN_OBJECT_POINT && p->pointCount >= 1) {
        const ANNPOINT to = Map(m, p->points[0]);
        m = Translate(to.x - p->points[0].x, to.y - p->points[0].y);
    }
    s.drag = m;
}

void MapPoints(const Matrix &t, ANNPOINT *pts, uint32_t n) {
    if (IsIdentity(t)) return;
    for (uint32_t i = 0; i < n; ++i) pts[i] = Map(t, pts[i]);
}

// The drag transform applied to the stored geometry.
void ApplyDrag(AnnObject *p, const Matrix &t, int32_t step) {
    const uint32_t k = p->kind;
    const int32_t index = p->define ? p->define->index : 0;
    // The old place is marked for repainting before the geometry changes, the new one after it has
    // been updated. Without the first call the old picture would stay on the screen.
    InvalidateArea(p, Inval::Whole);
    if (k == ANN_OBJECT_POINTER) {
        if (p->pointCount == 2 && p->points) {
            p->points[0] = p->pointerEnds[0];
            p->points[1] = p->pointerEnds[1];
            MapPoints(t, p->points, 2);
            p->pointerEnds[0] = p->points[0];
            p->pointerEnds[1] = p->points[1];
        }
    } else if (Is(kMappedPoints, p)) {
        if (p->points) MapPoints(t, p->points, p->pointCount);
    } else if (k == ANN_OBJECT_CROSSPRODUCT) {
        if (p->points && p->pointCount >= 5) {
            ANNPOINT *c = p->points;
            // One line was moved by itself, and the common point is recomputed as the foot of
            // point 3 on the first line.
            if (step == kMoving && (index == 5 || index == 6)) {
                if (index == 5) {
                    c[0] = Map(t, c[0]);
                    c[1] = Map(t, c[1]);
                } else {
                    c[3] = Map(t, c[3]);
                    c[4] = Map(t, c[4]);
                }
                c[2] = Foot(c[0], c[1], c[3]);
            } else {
                // Any other transform may skew the two lines, so all five points are mapped and
                // then squared again.
                MapPoints(t, c, 5);
                SquareCrossProduct(nullptr, c);
            }
        }
    } else if (k != ANN_OBJECT_AUTOMATION) {
        // Corners follow the resize rule only in a resize, which can open a collapsed rectangle.
        // Moves and rotations map them as they are.
        if (step == kResizing || step == kResizingSelected) {
            ANNPOINT out[3];
            ResizeCorners(p->corners, t, Is(kAxisLock, p), out);
            std::memcpy(p->corners, out, sizeof out);
        } else {
            MapPoints(t, p->corners, 3);
        }
    }
    // Derived values such as bounds and handles come from the stored geometry, so they are renewed
    // before the second invalidation uses them.
    UpdateGeometryTree(p);
    InvalidateArea(p, Inval::Whole);
}

// The first handle whose 7x7 square holds the window point, or -1.
int HandleAt(const AnnObject *p, POINT pt) {
    // From 3 pixels before the handle to 3 after it makes 7. Where handles overlap, the lower
    // index wins.
    for (uint32_t i = 0; i < p->handleCount; ++i) {
        const PixPoint &h = p->handlePoints[i];
        if (pt.x >= h.x - 3 && pt.x < h.x + 4 && pt.y >= h.y - 3 && pt.y < h.y + 4) return static_cast<int>(i);
    }
    return -1;
}

// Which part of a cross product a move grabbed.
int32_t CrossPart(const AnnObject *p, POINT pt) {
    // Results 0 to 4 are handles, 5 the first line, 6 the second and 7 the whole object. Handles
    // are tested first, since they lie on the lines.
    const int h = HandleAt(p, pt);
    if (h >= 0) return h;
    if (p->pointCount >= 5) {
        if (HitRulerLine(p, p->points[0], p->points[1], pt)) return 5;
        if (HitRulerLine(p, p->points[3], p->points[4], pt)) return 6;
    }
    return 7;
}

// With a node gap not every point has a handle. A gap of 2 and ten points give handles at 0, 3, 6
// and 9: handle 2 stands for 2 * 3 = 6. The last handle means the last point even when the spacing
// does not come out even.
int32_t PointIndex(const AnnObject *p, int h) {
    if (h != 0 && p->nodeGap != 0) {
        if (static_cast<int64_t>(p->handleCount) - h == 1) return static_cast<int32_t>(p->pointCount) - 1;
        return static_cast<int32_t>(h * (p->nodeGap + 1));
    }
    return h;
}

// The step and the grabbed part are set before drawing, as Outline and TranslationDrag read both
// from the state.
void BeginMove(AnnObject *p, POINT pt) {
    DefineState &s = State(p);
    s.step = kMoving;
    s.start = pt;
    if (p->kind == ANN_OBJECT_CROSSPRODUCT) s.index = CrossPart(p, pt);
    TranslationDrag(p, pt);
    Outline(p, &s.drag, kWhole);
}

// Fails when no handle lies under the mouse; the step is then left as it was.
int BeginMovePoint(AnnObject *p, POINT pt, bool draw = true) {
    DefineState &s = State(p);
    s.start = pt;
    const int h = HandleAt(p, pt);
    if (h < 0) return YX_ERR_PARAMETER;
    s.index = PointIndex(p, h);
    s.step = kMovingPoint;
    TranslationDrag(p, pt);
    if (draw) Outline(p, &s.drag, kWhole);
    return 1;
}

// Mouse moves of one object's drag.
void DragUpdate(AnnObject *p, POINT pt, int32_t step, const double *box) {
    // The first Outline must repeat the last one exactly, with the same transform and mode, or
    // traces stay on the screen. So the state's drag is replaced between the two calls.
    DefineState &s = State(p);
    const int mode = step == kResizing || step == kResizingSelected ? kWhole | kResize : kWhole;
    Outline(p, &s.drag, mode);
    switch (step) {
    case kMoving:
    case kMovingPoint:
    case kMovingSelected: TranslationDrag(p, pt); break;
    case kRotating:
    case kRotatingSelected: RotationDrag(p, pt, box); break;
    default: ResizeDrag(p, pt, box); break;
    }
    Outline(p, &s.drag, mode);
}

// Applies the drag to one point and leaves the others alone, while ApplyDrag would map them all. A
// pointer changes one of its ends and copies both into its point list.
void EndMovePoint(AnnObject *p, POINT pt) {
    DefineState &s = State(p);
    Outline(p, &s.drag, kWhole);
    TranslationDrag(p, pt);
    InvalidateArea(p, Inval::Whole);
    if (p->kind == ANN_OBJECT_POINTER) {
        ANNPOINT &e = p->pointerEnds[s.index == 0 ? 0 : 1];
        e = Map(s.drag, e);
        if (p->pointCount == 2 && p->points) {
            p->points[0] = p->pointerEnds[0];
            p->points[1] = p->pointerEnds[1];
        }
    } else if (p->points && s.index >= 0 && static_cast<uint32_t>(s.index) < p->pointCount) {
        p->points[s.index] = Map(s.drag, p->points[s.index]);
    }
    s.step = kIdle;
    UpdateGeometryTree(p);
    InvalidateArea(p, Inval::Whole);
}

// The selected objects of the tree: the root, then its descendants depth first.
void Selected(AnnObject *p, std::vector<AnnObject *> &out) {
    if (p->selected) out.push_back(p);
    for (AnnObject *c = p->firstChild; c; c = c->nextSibling) Selected(c, out);
}

// Starts at the root whichever object is passed, so the whole tree's selection takes part.
std::vector<AnnObject *> SelectedOf(AnnObject *p) {
    std::vector<AnnObject *> v;
    Selected(RootOf(p), v);
    return v;
}

// The smallest rectangle around all pixel bounds. The first object sets it, since a start at zero
// would pull the corner to the origin; without objects it stays empty.
RECT SelectionBounds(const std::vector<AnnObject *> &v) {
    RECT r{0, 0, 0, 0};
    bool any = false;
    for (const AnnObject *o : v) {
        const RECT &b = o->pixelBounds;
        if (!any) {
            r = b;
            any = true;
        } else {
            r = RECT{std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right),
                     std::max(r.bottom, b.bottom)};
        }
    }
    return r;
}

// Tells the window about the turn in degrees before it is applied: half of pi is sent as 90.
// Callers carry out the rotation only on a result of 1, which an object without a window gets
// directly.
int Rotation(AnnObject *o, double angle) {
    return o->window ? SendChanging(o, ANN_CHANGE_ROTATE, angle * 57.29577951308239) : 1;
}

int Begin(AnnObject *p, POINT pt, uint32_t state) {
    switch (state) {
    case ANN_DEFINE_BEGINSET: return BeginSet(p, pt);
    case ANN_DEFINE_BEGINMOVE: BeginMove(p, pt); return 1;
    case ANN_DEFINE_BEGINROTATE: {
        if (Is(kNoRotate, p)) return YX_ERR_NOT_AVAILABLE;
        DefineState &s = State(p);
        s.start = pt;
        RotationDrag(p, pt, nullptr);
        Outline(p, &s.drag, kWhole);
        s.step = kRotating;
        return 1;
    }
    case ANN_DEFINE_BEGINRESIZE: {
        if (p->kind == ANN_OBJECT_CROSSPRODUCT) {
            // Handle 2 sits where the lines cross and moves the whole object; the other four pull
            // one end. A cross product is thus never scaled by its box.
            if (HandleAt(p, pt) == 2) {
                BeginMove(p, pt);
                return 1;
            }
            return BeginMovePoint(p, pt);
        }
        DefineState &s = State(p);
        // Has to come before ResizeDrag and the outline, because it rearranges the corners that
        // both the preview and the final resize start from.
        FixUpCorners(p, ToUnits(p, pt));
        s.start = pt;
        ResizeDrag(p, pt, nullptr);
        Outline(p, &s.drag, kWhole | kResize);
        s.step = kResizing;
        return 1;
    }
    case ANN_DEFINE_BEGINMOVEPOINT: return BeginMovePoint(p, pt);
    case ANN_DEFINE_BEGINSELECT: {
        // The selection frame belongs to the tree, so its state is kept at the root. Later calls
        // find this drag only when they are given the root.
        AnnObject *root = RootOf(p);
        DefineState &s = State(root);
        s.start = s.current = pt;
        s.step = kSelecting;
        SelectionFrame(root);
        return 1;
    }
    case ANN_DEFINE_BEGINMOVESELECTED: {
        // The object passed in leads the drag even if it is not selected itself: later calls look
        // at its step to reach the whole selection.
        State(p).step = kMovingSelected;
        for (AnnObject *o : SelectedOf(p)) {
            BeginMove(o, pt);
            State(o).step = kMovingSelected;
        }
        State(p).step = kMovingSelected;
        return 1;
    }
    case ANN_DEFINE_BEGINROTATESELECTED: {
        State(p).step = kRotatingSelected;
        const std::vector<AnnObject *> v = SelectedOf(p);
        AnnObject *root = RootOf(p);
        const RECT b = SelectionBounds(v);
        // The common box is stored at the root, and each update reads it there again. The
        // selection so turns about one fixed centre, although the bounds of its members change.
        DefineState &rs = State(root);
        rs.refBox[0] = b.left;
        rs.refBox[1] = b.top;
        // Right and bottom are taken one pixel in: bounds from 10 to 21 are stored as 10 to 20,
        // and the turn centres on 15.
        rs.refBox[2] = b.right - 1;
        rs.refBox[3] = b.bottom - 1;
        const double box[4] = {rs.refBox[0], rs.refBox[1], rs.refBox[2], rs.refBox[3]};
        for (AnnObject *o : v) {
            DefineState &s = State(o);
            s.start = pt;
            RotationDrag(o, pt, box);
            Outline(o, &s.drag, kWhole);
            s.step = kRotatingSelected;
        }
        State(p).step = kRotatingSelected;
        return 1;
    }
    case ANN_DEFINE_BEGINRESIZESELECTED: {
        // Unlike in a rotation the box is kept at the leading object and is that object's own
        // extent, in window pixels. Each member converts it to its own units, so all of them are
        // scaled by the same proportions.
        DefineState &ps = State(p);
        ps.step = kResizingSelected;
        const Matrix &m = p->matrix;
        const ANNPOINT lt = Map(m, ANNPOINT{p->extent.left, p->extent.top});
        const ANNPOINT rb = Map(m, ANNPOINT{p->extent.right, p->extent.bottom});
        ps.refBox[0] = lt.x;
        ps.refBox[1] = lt.y;
        ps.refBox[2] = rb.x;
        ps.refBox[3] = rb.y;
        const double box[4] = {ps.refBox[0], ps.refBox[1], ps.refBox[2], ps.refBox[3]};
        for (AnnObject *o : SelectedOf(p)) {
            DefineState &s = State(o);
            if (o->kind == ANN_OBJECT_CROSSPRODUCT && HandleAt(o, pt) >= 0) {
                if (HandleAt(o, pt) == 2)
                    BeginMove(o, pt);
                else
                    BeginMovePoint(o, pt);
            } else {
                FixUpCorners(o, ToUnits(o, pt));
                s.start = pt;
                // Marks a member that is being scaled. MemberStep takes an index from 0 to 4 as a
                // grabbed cross product handle, so an old value must not remain here.
                s.index = -1;
                ResizeDrag(o, pt, box);
                Outline(o, &s.drag, kWhole | kResize);
            }
            s.step = kResizingSelected;
        }
        State(p).step = kResizingSelected;
        return 1;
    }
    default: return YX_ERR_PARAMETER;
    }
}

// A selection member that began as a move or point move of a cross product
// keeps that drag inside the selection's resize.
int32_t MemberStep(const AnnObject *o, int32_t step) {
    // Index 2 is the crossing, which moves the object; 0, 1, 3 and 4 are line ends. With any other
    // index the member goes on with the selection's own step.
    if (step == kResizingSelected && o->kind == ANN_OBJECT_CROSSPRODUCT && o->define && o->define->index >= 0 &&
        o->define->index <= 4)
        return o->define->index == 2 ? kMoving : kMovingPoint;
    return step;
}

// Moves every selected object by one mouse position. The box comes from where Begin left it: at
// the root for rotations, at the leading object for resizes.
int UpdateSelected(AnnObject *p, POINT pt, int32_t step) {
    const double *box = nullptr;
    double b[4];
    if (step == kRotatingSelected) {
        std::memcpy(b, State(RootOf(p)).refBox, sizeof b);
        box = b;
    } else if (step == kResizingSelected) {
        std::memcpy(b, State(p).refBox, sizeof b);
        box = b;
    }
    for (AnnObject *o : SelectedOf(p)) {
        // An object without a state was not selected when the drag began and has no start point to
        // measure from.
        if (!o->define) continue;
        const int32_t own = MemberStep(o, step);
        // The box is passed on only to members that follow the selection's step; a cross product
        // with a grabbed handle is dragged by itself.
        DragUpdate(o, pt, own, own == step ? box : nullptr);
    }
    return 1;
}

int EndSelected(AnnObject *p, POINT pt, int32_t step) {
    double b[4];
    if (step == kRotatingSelected)
        std::memcpy(b, State(RootOf(p)).refBox, sizeof b);
    else
        std::memcpy(b, State(p).refBox, sizeof b);
    // Set before the members are finished, so the leading object is idle even if a rotation ends
    // the loop early.
    State(p).step = kIdle;
    // by handle: the window's answer to a rotation may change the tree
    std::vector<ANNHANDLE> handles;
    for (AnnObject *o : SelectedOf(p)) handles.push_back(HandleOf(o));
    for (ANNHANDLE handle : handles) {
        AnnObject *o = Resolve(handle);
        if (!o || !o->define) continue;
        DefineState &s = State(o);
        const int32_t own = MemberStep(o, step);
        if (step == kMovingSelected) {
            Outline(o, &s.drag, kWhole);
            // A click without movement leaves the geometry untouched, though the outline had to be
            // erased in any case.
            if (!Same(pt, s.start)) {
                TranslationDrag(o, pt);
                ApplyDrag(o, s.drag, kMoving);
            }
        } else if (step == kRotatingSelected) {
            Outline(o, &s.drag, kWhole);
            const double angle = RotationDrag(o, pt, b);
            // A result of 1 applies the turn, another positive one leaves this object as it is and
            // goes on, and zero or less ends the whole operation with that result.
            const int r = Rotation(o, angle);
            if (r == 1) ApplyDrag(o, s.drag, kRotating);
            s.step = kIdle;
            if (r <= 0) return r;
            continue;
        } else if (own == kMovingPoint) {
            EndMovePoint(o, pt);
        } else if (own == kMoving) {
            Outline(o, &s.drag, kWhole);
            TranslationDrag(o, pt);
            ApplyDrag(o, s.drag, kMoving);
        } else {
            Outline(o, &s.drag, kWhole | kResize);
            ResizeDrag(o, pt, b);
            ApplyDrag(o, s.drag, kResizingSelected);
        }
        s.step = kIdle;
    }
    return 1;
}

int End(AnnObject *p, POINT pt, int32_t step) {
    // The step stored by Begin, not the caller, decides what is finished. Each case erases the
    // outline with the old drag, computes the drag for the last mouse position, applies it and
    // goes idle.
    DefineState &s = State(p);
    switch (step) {
    case kDefining: return EndDefinition(p, pt);
    case kSelecting: {
        SelectionFrame(p);
        s.current = pt;
        // The frame may have been pulled in any direction, so the sides are sorted before the
        // rectangle is used for selecting.
        RECT r{std::min(s.start.x, s.current.x), std::min(s.start.y, s.current.y), std::max(s.start.x, s.current.x),
               std::max(s.start.y, s.current.y)};
        s.step = kIdle;
        return Y_AnnSelectRect(HandleOf(p), &r);
    }
    case kMoving:
        Outline(p, &s.drag, kWhole);
        if (!Same(pt, s.start)) {
            TranslationDrag(p, pt);
            ApplyDrag(p, s.drag, kMoving);
        }
        s.step = kIdle;
        return 1;
    case kRotating: {
        Outline(p, &s.drag, kWhole);
        const double angle = RotationDrag(p, pt, nullptr);
        // The window is asked first. Unless it answers 1 the object keeps its geometry, and the
        // answer is returned to the caller.
        const int r = Rotation(p, angle);
        if (r == 1) ApplyDrag(p, s.drag, kRotating);
        State(p).step = kIdle;
        return r;
    }
    case kResizing:
        Outline(p, &s.drag, kWhole | kResize);
        ResizeDrag(p, pt, nullptr);
        ApplyDrag(p, s.drag, kResizing);
        s.step = kIdle;
        return 1;
    case kMovingPoint: EndMovePoint(p, pt); return 1;
    case kMovingSelected:
    case kRotatingSelected:
    case kResizingSelected: return EndSelected(p, pt, step);
    default: return YX_ERR_PARAMETER;
    }
}

// Handles updates and appends alike. The difference counts for definitions, where an append fixes
// a point, and for point moves.
int Move(AnnObject *p, POINT pt, uint32_t state, int32_t step) {
    switch (step) {
    case kDefining: return state == ANN_DEFINE_APPEND ? AppendDefinition(p, pt) : UpdateDefinition(p, pt);
    case kSelecting: {
        DefineState &s = State(p);
        // The two calls enclose the change: the first removes the old frame, the second draws the
        // new one.
        SelectionFrame(p);
        s.current = pt;
        SelectionFrame(p);
        return 1;
    }
    case kMovingPoint:
        // A point move is continued by the append call; an update is refused without touching the
        // drag.
        if (state != ANN_DEFINE_APPEND) return YX_ERR_PARAMETER;
        DragUpdate(p, pt, step, nullptr);
        return 1;
    case kMoving:
    case kRotating:
    case kResizing: DragUpdate(p, pt, step, nullptr); return 1;
    case kMovingSelected:
    case kRotatingSelected:
    case kResizingSelected: return UpdateSelected(p, pt, step);
    default: return YX_ERR_PARAMETER;
    }
}

} // namespace

void FreeDefineState(AnnObject *p) {
    // The state came from calloc, so free is its counterpart. With the pointer null the object
    // counts as being defined again, but without a list an update fails until a new begin.
    std::free(p->define);
    p->define = nullptr;
}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnDefine(ANNHANDLE hObject, POINT *pPoint, uint32_t uState) try {
    // The state is compared with the last of the known values, so Begin's default branch stays for
    // those in range that it does not handle.
    AnnObject *p = Resolve(hObject);
    if (!p || !pPoint || uState > ANN_DEFINE_BEGINMOVEPOINT) return YX_ERR_PARAMETER;
    const POINT pt = *pPoint;
    // definitions change points between geometry updates: what the hit test keeps is stale
    TreeChanged();
    switch (uState) {
    case ANN_DEFINE_UPDATE:
    // Update, append and end name no operation of their own; the step stored in the object tells
    // which drag they continue.
    case ANN_DEFINE_APPEND: return Move(p, pt, uState, StepOf(p));
    case ANN_DEFINE_END: return End(p, pt, StepOf(p));
    default: return Begin(p, pt, uState);
    }
} YX_CATCH(-1)
