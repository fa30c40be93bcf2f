// Flip, reverse, rotate, resize and move: one affine map in annotation units
// applied to each object by its kind's shape.
#include "ann_internal.h"
#include "shapes.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>
#include <yx/yxregion.h>

#include <cmath>

namespace yx::ann {
namespace {

// One bit per kind, so a kind has to be below 32 to fit a set.
constexpr uint32_t K(uint32_t k) { return 1u << k; }

enum class Op { Flip, Reverse, Rotate, Resize, Move };

// Kinds whose three corners follow the map; the rest of the rectangle kinds
// are carried along, keeping their size and orientation.
constexpr uint32_t kMirrorCorners = K(ANN_OBJECT_CONTAINER) | K(ANN_OBJECT_ELLIPSE) | K(ANN_OBJECT_HILITE) |
                                    K(ANN_OBJECT_RECT) | K(ANN_OBJECT_REDACT);
// Stamps and text turn with a rotation, but are only carried along by a flip or reverse.
constexpr uint32_t kRotateCorners = kMirrorCorners | K(ANN_OBJECT_STAMP) | K(ANN_OBJECT_TEXT);

// Except for a move, m is the map about the origin; Apply shifts it to the centre in use. The
// angle repeats what m holds because the picture rotation needs it as a number.
struct Transform {
    Op op;
    Matrix m; // for move: the shift only
    double angle = 0; // rotate, in radians
};

bool HasImage(const struct_YORL_Bitmap &b) { return b.uFlags & 1; }

// Moves c to the origin, applies core and moves back. For a flip about y = 50, y = 20 becomes -30,
// then 30, then 80.
Matrix About(const Matrix &core, const ANNPOINT &c) {
    return Compose(Compose(Matrix{1, 0, 0, 1, -c.x, -c.y}, core), Matrix{1, 0, 0, 1, c.x, c.y});
}

// Works in place; each new point is built in full from the old x and y before it is stored. With n
// = 0 the pointer is not read.
void MapAll(const Matrix &m, ANNPOINT *pts, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        pts[i] = ANNPOINT{m.a * pts[i].x + m.b * pts[i].y + m.e, m.c * pts[i].x + m.d * pts[i].y + m.f};
}

void CarryAlong(AnnObject *p, const Matrix &m) {
    ANNPOINT c[4];
    CornerPoints(nullptr, p->corners, c);
    double l = c[0].x, t = c[0].y, r = c[0].x, b = c[0].y;
    for (const ANNPOINT &q : c) {
        l = std::fmin(l, q.x);
        t = std::fmin(t, q.y);
        r = std::fmax(r, q.x);
        b = std::fmax(b, q.y);
    }
    // Only the middle of the bounding box goes through the map, and the corners then shift by the
    // same amount. A middle at x = 10 reversed about 0 lands at -10, so each corner moves by -20.
    const ANNPOINT mid{(l + r) / 2, (t + b) / 2};
    ANNPOINT moved = mid;
    MapAll(m, &moved, 1);
    if (moved.x == mid.x && moved.y == mid.y) return;
    for (ANNPOINT &q : p->corners) q = ANNPOINT{q.x + moved.x - mid.x, q.y + moved.y - mid.y};
}

void MapPointer(AnnObject *p, const Matrix &m) {
    // only a pointer whose point list holds its two ends
    if (p->pointCount != 2 || !p->points) return;
    // pointerEnds is the source and points is overwritten from it; the mapped result is copied
    // back so that both hold the same ends.
    p->points[0] = p->pointerEnds[0];
    p->points[1] = p->pointerEnds[1];
    MapAll(m, p->points, 2);
    p->pointerEnds[0] = p->points[0];
    p->pointerEnds[1] = p->points[1];
}

void ImageSteps(AnnObject *p, const Transform &t) {
    const bool redact = p->kind == ANN_OBJECT_REDACT;
    if (!HasImage(p->bitmap) || !(redact || p->kind == ANN_OBJECT_STAMP)) return;
    switch (t.op) {
    case Op::Flip: Y_FlipBitmap(&p->bitmap); break;
    case Op::Reverse:
        if (redact) Y_ReverseBitmap(&p->bitmap); // a stamp's picture keeps its orientation
        break;
    // Only a redaction has its pixels turned. A stamp with a picture turns through its corners
    // alone, which Apply maps.
    case Op::Rotate:
        if (redact) {
            // An existing region is kept as it is; without one the whole picture is made the
            // region before the turn.
            if (!Y_BitmapHasRgn(&p->bitmap)) {
                const RECT all{0, 0, p->bitmap.nWidth, p->bitmap.nHeight};
                Y_SetBitmapRgnRect(&p->bitmap, nullptr, &all, Y_RGN_SET);
            }
            // hundredths of a degree; the region marks the turned picture
            const int hundredths = static_cast<int>(t.angle * 5729.577951308239 + 0.5);
            Y_RotateBitmap(&p->bitmap, hundredths, 1, 0);
        }
        break;
    // A resize leaves the pixels alone and changes only the corners.
    default: break;
    }
}

void Apply(AnnObject *p, const Transform &t, const ANNPOINT *centre) {
    const uint32_t k = p->kind;
    // A move needs no centre and returns before ImageSteps, so pictures stay untouched.
    if (t.op == Op::Move) {
        const double dx = t.m.e, dy = t.m.f;
        if (dx == 0 && dy == 0) return;
        if (k == ANN_OBJECT_POINTER) {
            MapPointer(p, t.m);
        } else if (IsPointListShape(k)) {
            MapAll(t.m, p->points, p->pointCount);
        } else {
            MapAll(t.m, p->corners, 3);
        }
        return;
    }
    // Without a given centre each object turns about its own, so a walk over several objects
    // transforms them one by one in place rather than as a group.
    const Matrix m = About(t.m, centre ? *centre : p->centre);
    ImageSteps(p, t);
    if (k == ANN_OBJECT_POINTER) {
        MapPointer(p, m);
    } else if (IsPointListShape(k)) {
        if (!IsIdentity(m)) MapAll(m, p->points, p->pointCount);
    } else {
        bool corners;
        switch (t.op) {
        case Op::Rotate:
            // A stamp that has a metafile but no bitmap is not turned; it falls to CarryAlong.
            corners = InSet(kRotateCorners, k) &&
                      !(k == ANN_OBJECT_STAMP && !HasImage(p->bitmap) && p->metafile.hMetafile);
            break;
        // Resizing has to change the size, so no rectangle kind is merely carried along.
        case Op::Resize: corners = true; break;
        default: corners = InSet(kMirrorCorners, k); break;
        }
        if (corners)
            MapAll(m, p->corners, 3);
        else
            CarryAlong(p, m);
    }
}

int Walk(AnnObject *start, uint32_t flags, const Transform &t, const ANNPOINT *centre) {
    const bool siblings = flags & ANN_FLAG_NOTTHIS;
    // With ANN_FLAG_NOTTHIS the loop runs over the children of start, otherwise it runs once for
    // start itself.
    for (AnnObject *p = siblings ? start->firstChild : start; p; p = siblings ? p->nextSibling : nullptr) {
        // ANN_FLAG_USER with an empty list: only objects without a user name
        if (PassesFilters(p, flags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_USER), kNoMenuItem, "")) {
            // Automation objects are left unchanged without failing the call, and recursion still
            // reaches their children.
            if (p->kind != ANN_OBJECT_AUTOMATION) {
                const bool inval = !(flags & ANN_FLAG_NOINVALIDATE);
                // Invalidated before and after the change, because the old area can no longer be
                // found once the geometry is updated.
                if (inval) InvalidateArea(p, Inval::Whole);
                Apply(p, t, centre);
                UpdateGeometryTree(p);
                if (inval) InvalidateArea(p, Inval::Whole);
            }
        } else if (!(flags & ANN_FLAG_RECURSE)) {
            // Without recursion the first object that fails the filters ends the walk, and
            // siblings already transformed stay so. With recursion such an object is passed over
            // and its children are still visited.
            return YX_ERR_NOT_AVAILABLE;
        }
        if (flags & ANN_FLAG_RECURSE) {
            // Adding ANN_FLAG_NOTTHIS makes the nested call start at the children of p, which
            // would otherwise be transformed a second time itself.
            const int st = Walk(p, flags | ANN_FLAG_NOTTHIS, t, centre);
            if (st != 1) return st;
        }
    }
    return 1;
}

int Run(ANNHANDLE h, const Transform &t, const ANNPOINT *centre, uint32_t flags) {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    return Walk(p, flags, t, centre);
}

} // namespace

void RotateObject(AnnObject *p, double degrees) {
    const double r = degrees * 0.017453292519943278;
    // Apply gets no centre here and reads p->centre, so the geometry is brought up to date first,
    // and again once the points have moved. Unlike Walk, this tests no filters and makes no
    // InvalidateArea call.
    UpdateGeometryTree(p);
    Apply(p, Transform{Op::Rotate, Matrix{std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0, 0}, r}, nullptr);
    UpdateGeometryTree(p);
}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnFlip(ANNHANDLE hObject, ANNPOINT *pCentre, uint32_t uFlags) try {
    return Run(hObject, Transform{Op::Flip, Matrix{1, 0, 0, -1, 0, 0}}, pCentre, uFlags);
} YX_CATCH(-1)

YX_API int Y_AnnReverse(ANNHANDLE hObject, ANNPOINT *pCentre, uint32_t uFlags) try {
    return Run(hObject, Transform{Op::Reverse, Matrix{-1, 0, 0, 1, 0, 0}}, pCentre, uFlags);
} YX_CATCH(-1)

YX_API int Y_AnnRotate(ANNHANDLE hObject, double dAngle, ANNPOINT *pCentre, uint32_t uFlags) try {
    const double r = dAngle * 0.017453292519943278;
    const double c = std::cos(r), s = std::sin(r);
    return Run(hObject, Transform{Op::Rotate, Matrix{c, -s, s, c, 0, 0}, r}, pCentre, uFlags);
} YX_CATCH(-1)

YX_API int Y_AnnResize(ANNHANDLE hObject, double dFactorX, double dFactorY, ANNPOINT *pCentre, uint32_t uFlags) try {
    AnnObject *p = Resolve(hObject);
    // The kind is read here, so the handle is resolved before Run does it again. The refusal looks
    // at the handle's own object, not at those the walk reaches from it.
    if (!p || p->kind == ANN_OBJECT_POINT) return YX_ERR_PARAMETER;
    // Distances from the centre are multiplied: with factor 2 about x = 10, 15 goes to 20.
    return Run(hObject, Transform{Op::Resize, Matrix{dFactorX, 0, 0, dFactorY, 0, 0}}, pCentre, uFlags);
} YX_CATCH(-1)

YX_API int Y_AnnMove(ANNHANDLE hObject, double dx, double dy, uint32_t uFlags) try {
    return Run(hObject, Transform{Op::Move, Matrix{1, 0, 0, 1, dx, dy}}, nullptr, uFlags);
} YX_CATCH(-1)
