// Points, 4 x 4 matrices (row vectors, translation in the last row), the
// transformation record, the projection to window pixels and back, and the
// drawing unit.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <climits>
#include <cmath>

namespace yx::vec {
namespace {

// The two factors differ in their last digits: 90 degrees becomes 1.5707961 with this one and
// 1.570796 with the next. Sharing one factor would change results in the last decimals, which
// truncation to pixels can turn into a whole pixel.
constexpr double kDegreeAxis = 0.01745329;              // axis rotations and the camera
constexpr double kDegreeRotation = 0.01745328888888889; // Y_VecMatrixRotation

// With row vectors the left factor acts first, so a is applied to a point before b.
void Mul(double *r, const double *a, const double *b) { // r = a x b
    // The product is gathered in t and copied out last, so r may be the same array as a or b.
    // BuildTransform relies on this with Mul(m, m, step).
    double t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
            t[4 * i + j] = s;
        }
    std::memcpy(r, t, sizeof t);
}

void Translation(double *m, double x, double y, double z) {
    Y_VecMatrixIdentity(m);
    // Elements 12 to 14 are the last row, which a row vector with an implied fourth coordinate of
    // 1 adds to its result unchanged.
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// Rows per axis as the transformation record builds them.
void AxisRotation(double *m, int axis, double degrees) {
    const double a = degrees * kDegreeAxis, c = std::cos(a), s = std::sin(a);
    Y_VecMatrixIdentity(m);
    // A positive turn about axis 2 carries +x towards +y: at 90 degrees (1, 0, 0) becomes about
    // (0, 1, 0). Axis 0 carries +y towards +z and axis 1 carries +z towards +x. Values other than
    // 0 and 1 are treated as axis 2.
    switch (axis) {
    case 0: m[5] = c; m[6] = s; m[9] = -s; m[10] = c; break;
    case 1: m[0] = c; m[2] = -s; m[8] = s; m[10] = c; break;
    default: m[0] = c; m[1] = s; m[4] = -s; m[5] = c; break;
    }
}

// Degrees brought into [0, 360] as repeated adding or subtracting of 360
// would (360 stays 360), in constant time.
double Normalise(double a) {
    // For -30 the remainder is -30, which becomes 330. For -360 the remainder is a negative zero,
    // which the sum with 0.0 turns into plain 0.
    if (a < 0) {
        a = std::fmod(a, 360.0);
        if (a < 0) a += 360;
        return a + 0.0;
    }
    // 450 gives 90, while 720 leaves no remainder and gives 360, where repeated subtraction would
    // have stopped. A NaN fails both tests and is returned as it came.
    if (a > 360) {
        const double r = std::fmod(a, 360.0);
        return r == 0 ? 360 : r;
    }
    return a;
}

// Value scales the unit. Unit 5 with Value 1 gives 25.4 and unit 1 with Value 2 gives 1 / 24. The
// converters divide by this figure to reach inches and multiply by it to come back.
double Kpi(const _VECTORUNIT &u) { // drawing units per inch
    const double v = u.Value;
    double k;
    switch (u.nUnit) {
    case 0: k = 1 / v; break;
    case 1: k = 1 / (12 * v); break;
    case 2: k = 1 / (36 * v); break;
    case 3: k = 1 / (63360 * v); break;
    case 4: k = 25400 / v; break;
    case 5: k = 25.4 / v; break;
    case 6: k = 2.54 / v; break;
    case 7: k = 0.0254 / v; break;
    case 8: k = 0.0000254 / v; break;
    case 9: k = 1440 / v; break;
    case 10: k = 72 / v; break;
    // Units outside the table count as 96 per inch, whatever Value holds.
    default: k = 96; break;
    }
    // An infinite Value makes the quotient 0; returning 1 instead keeps the callers from dividing
    // by zero.
    return k == 0 ? 1 : k;
}

// Copies a setting out with its documented size.
template <class T> int GetSetting(_VECTORHANDLE *h, T *out, const T &from, int32_t size) {
    if (!h || !out) return YX_ERR_PARAMETER;
    *out = from;
    // The size is written after the copy, so the caller gets the documented figure and not
    // whatever the stored record or its own buffer held.
    out->nSize = size;
    return YX_OK;
}

// The change is handed in as a callable so that it runs between the two events. If Before returns
// anything but YX_OK, that status goes back to the caller and the setting stays as it was.
template <class F> int Setter(_VECTORHANDLE *h, int code, uint32_t flags, F &&apply) {
    Event ev(h, code, flags);
    const int r = ev.Before();
    if (r != YX_OK) return r;
    apply();
    return ev.After(YX_OK);
}

} // namespace

// Gives code outside this unit access to the helper in the unnamed namespace.
double NormaliseAngle(double a) { return Normalise(a); }

// Drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2. NaN gives 0.
int SaturateInt(double v) {
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    // The limits are tested before the cast, because converting a double outside the int range is
    // undefined in C++.
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// As Y_VecMatrixMulByPoint; the usual w of 1 spares the three divisions
// (x / 1 is x).
void TransformPoint(const double *m, _VECTORPOINT *p) {
    // This sums the fourth column without weighting it by the point. Matrices built from scale,
    // rotation and translation hold 0, 0, 0, 1 there, so the sum is 1 and the short branch is
    // taken. A sum of 0 is replaced by 1 to avoid dividing by it.
    double w = m[3] + m[7] + m[11] + m[15];
    if (w == 0) w = 1;
    const double x = p->x, y = p->y, z = p->z;
    const double tx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const double ty = x * m[1] + y * m[5] + z * m[9] + m[13];
    const double tz = x * m[2] + y * m[6] + z * m[10] + m[14];
    if (w == 1) {
        p->x = tx, p->y = ty, p->z = tz;
    } else {
        p->x = tx / w, p->y = ty / w, p->z = tz / w;
    }
}

// A null argument means no effect: origin, rotation and translation stay zero and scale stays 1.
// Scale and rotation both pivot on the origin. With origin (10, 0, 0), scale 2, a 90 degree z turn
// and translation (1, 1, 0), the point (12, 0, 0) goes to (14, 0, 0), then to about (10, 4, 0),
// and ends near (11, 5, 0).
void BuildTransform(Transform *t, const _VECTORPOINT *origin, const _VECTORPOINT *scale, const _VECTORPOINT *rotation,
                    const _VECTORPOINT *translation) {
    std::memset(t, 0, sizeof *t);
    if (origin) Y_VecPointCopy(&t->Origin, origin);
    t->Scale.x = t->Scale.y = t->Scale.z = 1;
    if (scale) Y_VecPointCopy(&t->Scale, scale);
    if (rotation) Y_VecPointCopy(&t->Rotation, rotation);
    if (translation) Y_VecPointCopy(&t->Translation, translation);
    const _VECTORPOINT &o = t->Origin;
    double m[16], step[16];
    // Each later factor is multiplied on the right and so acts after the ones before it. The scale
    // sits between a move of the origin to zero and the move back.
    Translation(m, -o.x, -o.y, -o.z);
    Y_VecMatrixScale(step, &t->Scale);
    Mul(m, m, step);
    Translation(step, o.x, o.y, o.z);
    Mul(m, m, step);
    Translation(step, -o.x, -o.y, -o.z);
    Mul(m, m, step);
    // The turns run z, then y, then x. Matrix products do not commute, so another order gives a
    // different orientation whenever more than one angle is set.
    AxisRotation(step, 2, t->Rotation.z);
    Mul(m, m, step);
    AxisRotation(step, 1, t->Rotation.y);
    Mul(m, m, step);
    AxisRotation(step, 0, t->Rotation.x);
    Mul(m, m, step);
    Translation(step, o.x, o.y, o.z);
    Mul(m, m, step);
    // The fourth column is 0, 0, 0, 1 here, so adding to the last row equals multiplying by a
    // final translation matrix. It comes after the turns so that the shift is neither scaled nor
    // rotated.
    m[12] += t->Translation.x;
    m[13] += t->Translation.y;
    m[14] += t->Translation.z;
    std::memcpy(t->Matrix, m, sizeof m);
    // Both directions are prepared together; Y_VecLogicalToPhysical uses Matrix and
    // Y_VecPhysicalToLogical uses Inverse.
    Y_VecMatrixInverse(t->Inverse, t->Matrix);
}

// The pivot is the origin held in Geometry, while scale, rotation and translation come from
// ViewTransform.
void DrawingTransform(_VECTORHANDLE *h, Transform *t) {
    BuildTransform(t, &h->Geometry.Origin, &h->ViewTransform.Scale, &h->ViewTransform.Rotation,
                   &h->ViewTransform.Translation);
}

// 360 counts as no turn, since Normalise leaves it as 360 and does not fold it to 0. The
// comparisons are exact, so even 0.001 degrees about x or y makes the result false.
bool RotationSimple(const _VECTORPOINT &r, bool zTest) {
    auto flat = [](double a) { return a == 0 || a == 360; };
    if (!flat(r.x) || !flat(r.y)) return false;
    if (zTest && !(r.z == 0 || r.z == 90 || r.z == 270 || r.z == 360)) return false;
    return true;
}

// With perspective off and both angles at 0 or 360 the view does not tilt the drawing.
// Y_VecIsDirtyTransformAndCamera starts from this test.
bool IsPlainCamera(const _VECTORCAMERA &c) {
    auto flat = [](double a) { return a == 0 || a == 360; };
    return !c.UsePerspective && flat(c.Theta) && flat(c.Phi);
}

// Reads the current Geometry, so origin and extents must be in place before the call. Distance
// becomes the largest side: extents of 200 x 100 x 50 give 200, and a freshly zeroed drawing gives
// 0.
void DefaultCamera(_VECTORHANDLE *h, _VECTORCAMERA *c) {
    std::memset(c, 0, sizeof *c);
    c->nSize = 60;
    const _VECTORGEOMETRY &g = h->Geometry;
    c->LookAt = g.Origin;
    // The structure assignment above also copied the count field, which must not carry over from
    // the origin.
    c->LookAt.nRefCount = 0;
    double d = g.ExtentMax.x - g.ExtentMin.x;
    if (g.ExtentMax.y - g.ExtentMin.y > d) d = g.ExtentMax.y - g.ExtentMin.y;
    if (g.ExtentMax.z - g.ExtentMin.z > d) d = g.ExtentMax.z - g.ExtentMin.z;
    c->Distance = d;
}

void BuildProjection(_VECTORHANDLE *h, Projection *p) {
    const RECT vp = h->rcViewport;
    // The sides are taken in 64 bits because right minus left can exceed the int range.
    const int64_t W = int64_t(vp.right) - vp.left, H = int64_t(vp.bottom) - vp.top;
    p->hw = SaturateInt(static_cast<double>(W / 2));
    p->hh = SaturateInt(static_cast<double>(H / 2));
    // Project subtracts these offsets, which moves the picture by the viewport's left and top
    // edges and against the pan.
    p->ox = SaturateInt(double(h->ptPan.x) - vp.left);
    p->oy = SaturateInt(double(h->ptPan.y) - vp.top);
    double dx = h->Geometry.ExtentMax.x - h->Geometry.ExtentMin.x;
    double dy = h->Geometry.ExtentMax.y - h->Geometry.ExtentMin.y;
    // Written as a negated test so that NaN extents fall back to 1 along with empty and reversed
    // ones, which keeps the divisions below finite.
    if (!(dx > 0)) dx = 1;
    if (!(dy > 0)) dy = 1;
    const double w = static_cast<double>(W), hgt = static_cast<double>(H);
    // In this mode each axis fills the window on its own scale, so proportions may change.
    if (h->nViewMode == VECTOR_VIEWMODE_SNAP) {
        p->sx = w / dx;
        p->sy = hgt / dy;
    } else {
        double s;
        // Both branches end with the smaller of the two ratios, so the whole drawing fits and
        // keeps its proportions. A 400 x 100 drawing in a 200 x 100 window first gets 100 / 100 =
        // 1, but 400 * 1 exceeds 200, so the scale drops to 200 / 400 = 0.5.
        if (w < hgt) {
            s = w / dx;
            if (hgt < dy * s) s = hgt / dy;
        } else {
            s = hgt / dy;
            if (w < dx * s) s = w / dx;
        }
        p->sx = p->sy = s;
    }
    // a quarter turn's sine and cosine exact: the short degree factor makes
    // sin 90 a shade below 1, and truncation then moves the front view's
    // top edge a pixel down
    auto turn = [](double degrees, double &sine, double &cosine) {
        const double q = degrees / 90;
        // The bound also keeps an infinite angle, which equals its own floor, away from the
        // integer conversion below.
        if (q == std::floor(q) && std::fabs(q) < 1e9) {
            static constexpr double kSin[4] = {0, 1, 0, -1}, kCos[4] = {1, 0, -1, 0};
            // Adding 4 and reducing again maps negative turns to 0 to 3. For -90, q is -1 and k is
            // 3, which gives sine -1 and cosine 0.
            const int k = static_cast<int>(std::fmod(std::fmod(q, 4) + 4, 4));
            sine = kSin[k];
            cosine = kCos[k];
            return;
        }
        sine = std::sin(degrees * kDegreeAxis);
        cosine = std::cos(degrees * kDegreeAxis);
    };
    double sth, cth, sph, cph;
    turn(h->Camera.Theta, sth, cth);
    // The 90 degree offset makes Phi 0 the front view: sph is 1 and cph is 0.
    turn(h->Camera.Phi + 90, sph, cph);
    double *V = p->view;
    Y_VecMatrixIdentity(V);
    // With both angles at 0 the matrix leaves x and y alone and turns z into -z, so the front view
    // shows drawing x and y directly.
    V[0] = cth;
    V[1] = sph * sth;
    V[2] = sth * cph;
    V[4] = -sth;
    V[5] = sph * cth;
    V[6] = cph * cth;
    V[8] = 0;
    V[9] = cph;
    V[10] = -sph;
    Y_VecMatrixInverse(p->viewInv, V);
    p->origin = h->Geometry.Origin;
    p->camera = h->Camera.LookAt;
    p->distance = h->Camera.Distance;
    p->perspective = h->Camera.UsePerspective != 0;
}

namespace {
// Uses the 3 x 3 part alone. The view matrices have a zero last row, and Project and Unproject add
// their shifts themselves.
_VECTORPOINT ApplyLinear(const double *m, double x, double y, double z) {
    _VECTORPOINT r{};
    r.x = x * m[0] + y * m[4] + z * m[8];
    r.y = x * m[1] + y * m[5] + z * m[9];
    r.z = x * m[2] + y * m[6] + z * m[10];
    return r;
}
int Clamp(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }
} // namespace

// The offset from the origin is rotated, shifted by the difference between look-at point and
// origin, then scaled and centred. With sx = sy = 1, hw 100, hh 50 and no offsets, q at (10, 20)
// lands on pixel (110, 30); y is subtracted because window rows grow downwards.
POINT Project(const Projection &p, const _VECTORPOINT &pt, bool *visible) {
    const _VECTORPOINT &o = p.origin;
    _VECTORPOINT q = ApplyLinear(p.view, pt.x - o.x, pt.y - o.y, pt.z - o.z);
    // The shift vanishes with the default camera, whose look-at point is the origin itself.
    // Distance enters the depth and matters only to the perspective branch.
    q.x += p.camera.x - o.x;
    q.y += p.camera.y - o.y;
    q.z += p.camera.z - o.z + p.distance;
    if (visible) *visible = true;
    POINT w{0, 0};
    if (!p.perspective) {
        // Scaled values saturate to int first, and the offsets are added in 64 bits, so a far
        // point is clamped at the int limits and does not wrap round.
        w.x = Clamp(int64_t(SaturateInt(p.sx * q.x)) + p.hw - p.ox);
        w.y = Clamp(int64_t(p.hh) - SaturateInt(p.sy * q.y) - p.oy);
        return w;
    }
    // A point with negative depth is reported as not visible yet still gets coordinates. The
    // caller decides through the flag what to do with it.
    if (visible) *visible = q.z >= 0;
    if (q.z == 0) return w;
    // The factor distance / q.z is 1 at the look-at distance and shrinks with depth: with distance
    // 100, a point at depth 200 is drawn at half size.
    w.x = Clamp(int64_t(SaturateInt(p.sx * q.x * p.distance / q.z)) + p.hw - p.ox);
    w.y = Clamp(int64_t(p.hh) - SaturateInt(p.distance / q.z * q.y * p.sy) - p.oy);
    return w;
}

// Solves the parallel formulas of Project for q. With the numbers given there, pixel (110, 30)
// leads back to (10, 20).
_VECTORPOINT Unproject(const Projection &p, POINT w) {
    const _VECTORPOINT &o = p.origin;
    const double qx = (double(w.x) + p.ox - p.hw) / p.sx - p.camera.x + o.x;
    const double qy = (double(p.hh) - w.y - p.oy) / p.sy - p.camera.y + o.y;
    // One pixel stands for a whole line of points, so a depth has to be picked: the one for which
    // Project would compute q.z as 0. The result is then reported with z set to 0.
    const double qz = o.z - p.camera.z - p.distance;
    const _VECTORPOINT r = ApplyLinear(p.viewInv, qx, qy, qz);
    _VECTORPOINT out{};
    out.x = o.x + r.x;
    out.y = o.y + r.y;
    out.z = 0;
    return out;
}

} // namespace yx::vec

using namespace yx::vec;

// ---- points ------------------------------------------------------------------

YX_API _VECTORPOINT *Y_VecPointReset(_VECTORPOINT *p) try {
    // Clears the fourth field too, which Y_VecPointCopy leaves alone.
    if (p) *p = _VECTORPOINT{0, 0, 0, 0};
    return p;
} YX_CATCH(nullptr)

YX_API _VECTORPOINT *Y_VecPointCopy(_VECTORPOINT *pDst, const _VECTORPOINT *pSrc) try {
    // Copies the coordinates and leaves the count field of the target as it was. If either pointer
    // is null nothing is written.
    if (pDst && pSrc) {
        pDst->x = pSrc->x;
        pDst->y = pSrc->y;
        pDst->z = pSrc->z;
    }
    return pDst;
} YX_CATCH(nullptr)

YX_API int Y_VecPointIsEqual(const _VECTORPOINT *a, const _VECTORPOINT *b) try {
    if (!a || !b) return 0;
    // Exact comparison without tolerance; the count field takes no part, and a NaN coordinate
    // makes points unequal even to themselves.
    return a->x == b->x && a->y == b->y && a->z == b->z ? 1 : 0;
} YX_CATCH(-1)

YX_API _VECTORPOINT *Y_VecPointMin(_VECTORPOINT *pDst, const _VECTORPOINT *a, const _VECTORPOINT *b) try {
    if (!pDst || !a || !b) return pDst;
    // The results are held in locals before anything is stored, so pDst may be a or b.
    // Y_VecSetParallelogram folds each box into its running minimum this way.
    const double x = b->x < a->x ? b->x : a->x, y = b->y < a->y ? b->y : a->y, z = b->z < a->z ? b->z : a->z;
    pDst->x = x;
    pDst->y = y;
    pDst->z = z;
    return pDst;
} YX_CATCH(nullptr)

YX_API _VECTORPOINT *Y_VecPointMax(_VECTORPOINT *pDst, const _VECTORPOINT *a, const _VECTORPOINT *b) try {
    if (!pDst || !a || !b) return pDst;
    const double x = b->x > a->x ? b->x : a->x, y = b->y > a->y ? b->y : a->y, z = b->z > a->z ? b->z : a->z;
    pDst->x = x;
    pDst->y = y;
    pDst->z = z;
    return pDst;
} YX_CATCH(nullptr)

YX_API double Y_VecPointMagnitude(const _VECTORPOINT *p) try {
    return p ? std::sqrt(p->x * p->x + p->y * p->y + p->z * p->z) : 0;
} YX_CATCH(0)

YX_API _VECTORPOINT *Y_VecPointSubtract(_VECTORPOINT *pDst, const _VECTORPOINT *a, const _VECTORPOINT *b) try {
    if (!pDst || !a || !b) return pDst;
    const double x = a->x - b->x, y = a->y - b->y, z = a->z - b->z;
    pDst->x = x;
    pDst->y = y;
    pDst->z = z;
    return pDst;
} YX_CATCH(nullptr)

YX_API _VECTORPOINT *Y_VecPointAdd(_VECTORPOINT *pDst, const _VECTORPOINT *a, const _VECTORPOINT *b) try {
    if (!pDst || !a || !b) return pDst;
    const double x = a->x + b->x, y = a->y + b->y, z = a->z + b->z;
    pDst->x = x;
    pDst->y = y;
    pDst->z = z;
    return pDst;
} YX_CATCH(nullptr)

YX_API double Y_VecPointDot(const _VECTORPOINT *a, const _VECTORPOINT *b) try {
    return a && b ? a->x * b->x + a->y * b->y + a->z * b->z : 0;
} YX_CATCH(0)

YX_API _VECTORPOINT *Y_VecPointCross(_VECTORPOINT *pDst, const _VECTORPOINT *a, const _VECTORPOINT *b) try {
    if (!pDst || !a || !b) return pDst;
    // Each component needs coordinates that storing another would overwrite if pDst were an
    // operand, hence the locals. (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1).
    const double x = a->y * b->z - b->y * a->z, y = b->x * a->z - a->x * b->z, z = a->x * b->y - b->x * a->y;
    pDst->x = x;
    pDst->y = y;
    pDst->z = z;
    return pDst;
} YX_CATCH(nullptr)

YX_API double Y_VecPointFindAngle(const _VECTORPOINT *a, const _VECTORPOINT *b) try {
    // Gives the direction from a to b in the xy plane, in degrees from 0 up to 360, with 90
    // towards +y. z is ignored.
    if (!a || !b) return 0;
    const double dx = b->x - a->x, dy = b->y - a->y;
    // Horizontal and vertical directions are settled first, which also keeps dx = 0 out of the
    // division below. Two equal points give 180.
    if (dy == 0) return b->x > a->x ? 0 : 180;
    if (dx == 0) return b->y > a->y ? 90 : 270;
    // The arctangent of the absolute ratio lies between 0 and 90 and is then placed in its
    // quadrant: dx = -1, dy = 1 gives 45 and returns 135, while dx = 1, dy = -1 returns 315.
    const double t = std::atan(std::fabs(dy / dx)) * 180 / std::acos(-1.0);
    if (dx > 0 && dy > 0) return t;
    if (dx < 0 && dy > 0) return 180 - t;
    if (dx < 0 && dy < 0) return 180 + t;
    return 360 - t;
} YX_CATCH(0)

YX_API _VECTORPOINT *Y_VecPointNormalize(_VECTORPOINT *p) try {
    if (!p) return p;
    const double m = Y_VecPointMagnitude(p);
    // A zero vector has no direction and stays zero instead of turning into NaN.
    if (m != 0) {
        p->x /= m;
        p->y /= m;
        p->z /= m;
    }
    return p;
} YX_CATCH(nullptr)

// ---- matrices ----------------------------------------------------------------

YX_API double *Y_VecMatrixReset(double *m) try {
    if (m) std::memset(m, 0, 16 * sizeof(double));
    return m;
} YX_CATCH(nullptr)

YX_API double *Y_VecMatrixSet(double *m, double m00, double m01, double m02, double m03, double m10, double m11,
                              double m12, double m13, double m20, double m21, double m22, double m23, double m30,
                              double m31, double m32, double m33) try {
    if (!m) return m;
    // Stored row by row, so m30, m31 and m32 are the translation.
    const double v[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
    std::memcpy(m, v, sizeof v);
    return m;
} YX_CATCH(nullptr)

YX_API double *Y_VecMatrixCopy(double *pDst, const double *pSrc) try {
    // Unlike memcpy, memmove allows the two matrices to overlap.
    if (pDst && pSrc) std::memmove(pDst, pSrc, 16 * sizeof(double));
    return pDst;
} YX_CATCH(nullptr)

YX_API double *Y_VecMatrixIdentity(double *m) try {
    if (!m) return m;
    Y_VecMatrixReset(m);
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
} YX_CATCH(nullptr)

YX_API double *Y_VecMatrixScale(double *m, const _VECTORPOINT *pScale) try {
    if (!m || !pScale) return m;
    Y_VecMatrixIdentity(m);
    m[0] = pScale->x;
    m[5] = pScale->y;
    m[10] = pScale->z;
    return m;
} YX_CATCH(nullptr)

YX_API double *Y_VecMatrixMultiply(double *pResult, const double *a, const double *b) try {
    if (!pResult || !a || !b) return pResult;
    // The operands are swapped: the result is b x a, so with row vectors b acts on a point first
    // and a second.
    Mul(pResult, b, a);
    return pResult;
} YX_CATCH(nullptr)

YX_API _VECTORPOINT *Y_VecMatrixMulByPoint(_VECTORPOINT *pDst, const double *m, const _VECTORPOINT *pSrc) try {
    if (!pDst || !m || !pSrc) return pDst;
    double w = m[3] + m[7] + m[11] + m[15];
    if (w == 0) w = 1;
    // The coordinates are read before the first store, so pDst may be pSrc.
    const double x = pSrc->x, y = pSrc->y, z = pSrc->z;
    pDst->x = (x * m[0] + y * m[4] + z * m[8] + m[12]) / w;
    pDst->y = (x * m[1] + y * m[5] + z * m[9] + m[13]) / w;
    pDst->z = (x * m[2] + y * m[6] + z * m[10] + m[14]) / w;
    return pDst;
} YX_CATCH(nullptr)

YX_API double *Y_VecMatrixInverse(double *pDst, const double *pSrc) try {
    if (!pDst || !pSrc) return pDst;
    // Both matrices are worked on as local copies, so pDst may be pSrc and the source is not
    // disturbed halfway.
    double a[16], r[16];
    std::memcpy(a, pSrc, sizeof a);
    Y_VecMatrixIdentity(r);
    // Gauss-Jordan elimination: row i is divided by its diagonal element a[5 * i], then column i
    // is cleared in the other rows. The same steps applied to r, which starts as the identity,
    // turn it into the inverse.
    for (int i = 0; i < 4; ++i) {
        const double d = a[5 * i];
        for (int c = 0; c < 4; ++c) {
            a[4 * i + c] /= d;
            r[4 * i + c] /= d;
        }
        for (int j = 0; j < 4; ++j) {
            if (j == i) continue;
            const double f = a[4 * j + i];
            if (f == 0) continue;
            for (int c = 0; c < 4; ++c) {
                a[4 * j + c] -= f * a[4 * i + c];
                r[4 * j + c] -= f * r[4 * i + c];
            }
        }
    }
    std::memcpy(pDst, r, sizeof r);
    return pDst;
} YX_CATCH(nullptr)

YX_API double *Y_VecMatrixRotation(double *m, const _VECTORPOINT *pAxis, double dAngle) try {
    if (!m || !pAxis) return m;
    // The angle is negated because the formula below is laid out for column vectors. About the z
    // axis, 90 becomes -90, then 270, and (1, 0, 0) goes to about (0, 1, 0), the same sense as
    // AxisRotation.
    double theta = -dAngle;
    if (theta < 0) theta = Normalise(theta);
    theta *= kDegreeRotation;
    // Y_VecPointNormalize works in place, so it gets a copy and the caller's axis keeps its
    // length.
    _VECTORPOINT axis{pAxis->x, pAxis->y, pAxis->z, 0};
    Y_VecPointNormalize(&axis);
    const double c = std::cos(theta), s = std::sin(theta), t = 1 - c, x = axis.x, y = axis.y, z = axis.z;
    const double v[16] = {x * x * t + c, x * y * t - z * s, y * s + x * z * t, 0,
                          z * s + x * y * t, y * y * t + c, y * z * t - x * s, 0,
                          x * z * t - y * s, x * s + y * z * t, z * z * t + c, 0,
                          0, 0, 0, 1};
    std::memcpy(m, v, sizeof v);
    return m;
} YX_CATCH(nullptr)

// ---- projection ----------------------------------------------------------------

YX_API int Y_VecLogicalToPhysical(_VECTORHANDLE *pVector, POINT *pDst, const _VECTORPOINT *pSrc) try {
    if (!pVector || !pDst || !pSrc) return YX_ERR_PARAMETER;
    Transform t;
    // The order is fixed: the drawing transform first, then the camera and window projection.
    // Y_VecPhysicalToLogical undoes them in reverse.
    DrawingTransform(pVector, &t);
    Projection p;
    BuildProjection(pVector, &p);
    _VECTORPOINT q = *pSrc;
    TransformPoint(t.Matrix, &q);
    *pDst = Project(p, q, nullptr);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecPhysicalToLogical(_VECTORHANDLE *pVector, _VECTORPOINT *pDst, const POINT *pSrc) try {
    if (!pVector || !pDst || !pSrc) return YX_ERR_PARAMETER;
    Transform t;
    DrawingTransform(pVector, &t);
    Projection p;
    BuildProjection(pVector, &p);
    // The unprojected point has z = 0 before the inverse transform, so the result can have another
    // z when the drawing is rotated or moved in depth.
    _VECTORPOINT q = Unproject(p, *pSrc);
    TransformPoint(t.Inverse, &q);
    Y_VecPointCopy(pDst, &q);
    return YX_OK;
} YX_CATCH(-1)

// ---- units ---------------------------------------------------------------------

YX_API int Y_VecSetUnit(_VECTORHANDLE *pVector, const _VECTORUNIT *pUnit) try {
    if (!pVector || !pUnit) return YX_ERR_PARAMETER;
    _VECTORUNIT u = *pUnit;
    u.nSize = 61;
    // Ends the name even if the caller filled the field without a terminator. The change is made
    // on the copy, not in the caller's record.
    u.Name[40] = 0;
    return Setter(pVector, VECTOREVENT_UNIT, 0, [&] { pVector->Unit = u; });
} YX_CATCH(-1)

YX_API int Y_VecGetUnit(_VECTORHANDLE *pVector, _VECTORUNIT *pUnit) try {
    // The blank record stands in for a null drawing so that nothing is read through the pointer;
    // GetSetting then reports the error.
    return GetSetting(pVector, pUnit, pVector ? pVector->Unit : _VECTORUNIT{}, 61);
} YX_CATCH(-1)

YX_API int Y_VecConvertPointToUnits(_VECTORHANDLE *pVector, _VECTORPOINT *pDst, const _VECTORPOINT *pSrc, int nUnit) try {
    if (!pVector || !pDst || !pSrc) return YX_ERR_PARAMETER;
    // Dividing by k gives inches, which are then expressed in the target unit. With k = 1, 24
    // becomes 2 in unit 1 (24 / 12) and 609.6 in unit 5 (24 * 25.4).
    const double k = Kpi(pVector->Unit);
    double x = pSrc->x, y = pSrc->y, z = pSrc->z;
    static const double kImperial[] = {1, 12, 36, 63360};
    // The 0 holds the place of unit 8, which has its own branch, so that nUnit - 4 stays a valid
    // index for the units after it.
    static const double kMetric[] = {25400, 25.4, 2.54, 0.0254, 0, 1440, 72};
    if (nUnit >= 0 && nUnit <= 3) {
        const double d = k * kImperial[nUnit];
        x /= d, y /= d, z /= d;
    } else if (nUnit == 8) {
        const double d = k * 1000;
        x = x / d * 0.0254, y = y / d * 0.0254, z = z / d * 0.0254;
    } else if (nUnit >= 4 && nUnit <= 10) {
        const double f = kMetric[nUnit - 4];
        // Unit 11 matches none of these branches and passes the coordinates through unchanged. Any
        // other unknown unit returns YX_OK without writing pDst.
        x = x / k * f, y = y / k * f, z = z / k * f;
    } else if (nUnit != 11) {
        return YX_OK;
    }
    pDst->x = x;
    pDst->y = y;
    pDst->z = z;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecConvertPointFromUnits(_VECTORHANDLE *pVector, _VECTORPOINT *pDst, const _VECTORPOINT *pSrc,
                                      int nUnit) try {
    if (!pVector || !pDst || !pSrc) return YX_ERR_PARAMETER;
    const double k = Kpi(pVector->Unit);
    double x = pSrc->x, y = pSrc->y, z = pSrc->z;
    static const double kImperial[] = {1, 12, 36, 63360};
    // These are the reciprocals of the factors in Y_VecConvertPointToUnits, and unit 8 sits in the
    // table here. With k = 1, 609.6 in unit 5 comes back as 24. A change to one table needs the
    // matching change in the other.
    static const double kMetric[] = {3.937007874015748e-05, 0.03937007874015748, 0.39370078740157477,
                                     39.37007874015748,     39370.07874015748,   0.0006944444444444445,
                                     0.013888888888888888};
    if (nUnit >= 0 && nUnit <= 3) {
        const double f = k * kImperial[nUnit];
        x *= f, y *= f, z *= f;
    } else if (nUnit >= 4 && nUnit <= 10) {
        const double f = kMetric[nUnit - 4];
        x = x * k * f, y = y * k * f, z = z * k * f;
    } else if (nUnit != 11) {
        return YX_OK;
    }
    pDst->x = x;
    pDst->y = y;
    pDst->z = z;
    return YX_OK;
} YX_CATCH(-1)

// ---- view settings ---------------------------------------------------------------

YX_API int Y_VecSetCamera(_VECTORHANDLE *pVector, const _VECTORCAMERA *pCamera) try {
    if (!pVector) return YX_ERR_PARAMETER;
    _VECTORCAMERA c;
    // The record is built field by field, which brings the angles into range and leaves the count
    // in LookAt at zero. A null camera asks for the default view of the current extents.
    if (pCamera) {
        std::memset(&c, 0, sizeof c);
        c.nSize = 60;
        c.Theta = Normalise(pCamera->Theta);
        c.Phi = Normalise(pCamera->Phi);
        Y_VecPointCopy(&c.LookAt, &pCamera->LookAt);
        c.Distance = pCamera->Distance;
        c.UsePerspective = pCamera->UsePerspective;
    } else {
        DefaultCamera(pVector, &c);
    }
    return Setter(pVector, VECTOREVENT_CAMERA, 0, [&] { pVector->Camera = c; });
} YX_CATCH(-1)

YX_API int Y_VecGetCamera(_VECTORHANDLE *pVector, _VECTORCAMERA *pCamera) try {
    return GetSetting(pVector, pCamera, pVector ? pVector->Camera : _VECTORCAMERA{}, 60);
} YX_CATCH(-1)

YX_API int Y_VecSetMarker(_VECTORHANDLE *pVector, const _VECTORMARKER *pMarker) try {
    if (!pVector || !pMarker) return YX_ERR_PARAMETER;
    _VECTORMARKER m = *pMarker;
    m.nSize = 44;
    return Setter(pVector, VECTOREVENT_MARKER, 0, [&] { pVector->Marker = m; });
} YX_CATCH(-1)

YX_API int Y_VecGetMarker(_VECTORHANDLE *pVector, _VECTORMARKER *pMarker) try {
    return GetSetting(pVector, pMarker, pVector ? pVector->Marker : _VECTORMARKER{}, 44);
} YX_CATCH(-1)

YX_API int Y_VecSetHitTest(_VECTORHANDLE *pVector, const _VECTORHITTEST *pHitTest) try {
    if (!pVector || !pHitTest) return YX_ERR_PARAMETER;
    const _VECTORHITTEST t{12, pHitTest->nDistance, pHitTest->dwFlags};
    return Setter(pVector, VECTOREVENT_HITTEST, 0, [&] { pVector->HitTest = t; });
} YX_CATCH(-1)

YX_API int Y_VecGetHitTest(_VECTORHANDLE *pVector, _VECTORHITTEST *pHitTest) try {
    return GetSetting(pVector, pHitTest, pVector ? pVector->HitTest : _VECTORHITTEST{}, 12);
} YX_CATCH(-1)

YX_API int Y_VecSetPolygonMode(_VECTORHANDLE *pVector, int nMode) try {
    if (!pVector) return YX_ERR_PARAMETER;
    return Setter(pVector, VECTOREVENT_POLYGONMODE, static_cast<uint32_t>(nMode),
                  [&] { pVector->nPolygonMode = nMode; });
} YX_CATCH(-1)

YX_API int Y_VecGetPolygonMode(_VECTORHANDLE *pVector) try {
    return pVector ? pVector->nPolygonMode : YX_ERR_PARAMETER;
} YX_CATCH(-1)

YX_API int Y_VecSetUseLights(_VECTORHANDLE *pVector, int bUse) try {
    if (!pVector) return YX_ERR_PARAMETER;
    // Any non-zero argument is stored as 1, and the event carries the same value.
    const int v = bUse != 0;
    return Setter(pVector, VECTOREVENT_USELIGHTS, static_cast<uint32_t>(v), [&] { pVector->bUseLights = v; });
} YX_CATCH(-1)

YX_API int Y_VecGetUseLights(_VECTORHANDLE *pVector) try { return pVector ? pVector->bUseLights : 0; } YX_CATCH(-1)

YX_API int Y_VecSetAmbientColor(_VECTORHANDLE *pVector, COLORREF crColor) try {
    if (!pVector) return YX_ERR_PARAMETER;
    return Setter(pVector, VECTOREVENT_AMBIENTCOLOR, crColor, [&] { pVector->crAmbient = crColor; });
} YX_CATCH(-1)

YX_API COLORREF Y_VecGetAmbientColor(_VECTORHANDLE *pVector) try {
    return pVector ? pVector->crAmbient : 0;
} YX_CATCH(0)

YX_API int Y_VecGetBindVerticesMode(_VECTORHANDLE *pVector) try {
    return pVector ? pVector->nBindVertices : YX_ERR_PARAMETER;
} YX_CATCH(-1)

YX_API int Y_VecSetBindVerticesMode(_VECTORHANDLE *pVector, int nMode) try {
    if (!pVector || (nMode != 0 && nMode != 1)) return YX_ERR_PARAMETER;
    // The lock and the unchanged mode are checked before the event is created, so neither case
    // raises one.
    if (pVector->bLocked) return YX_ERR_VEC_LOCKED;
    if (pVector->nBindVertices == nMode) return YX_OK;
    Event ev(pVector, VECTOREVENT_BINDVERTICESMODE, static_cast<uint32_t>(nMode));
    int status = ev.Before();
    if (status != YX_OK) return status;
    // every object is stored again under the new sharing rule
    _VECTORHANDLE temp;
    Y_VecInit(&temp);
    // Set before the first copy, whose flag keeps the target's mode. The second copy goes without
    // that flag, so pVector takes the new mode over from temp.
    temp.nBindVertices = nMode;
    status = Y_VecCopy(&temp, pVector, VECTOR_FLAGS_KEEP_BIND_MODE);
    // Runs only if the first copy succeeded, since replacing empties pVector before filling it. On
    // failure of the first step the drawing is left untouched.
    if (status == YX_OK) status = Y_VecCopy(pVector, &temp, VECTOR_FLAGS_REPLACE);
    Y_VecFree(&temp);
    return ev.After(status);
} YX_CATCH(-1)

YX_API int Y_VecSetParallelogram(_VECTORHANDLE *pVector, const _VECTORPOINT *pMin, const _VECTORPOINT *pMax) try {
    if (!pVector) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    Event ev(h, VECTOREVENT_PARALLELOGRAM);
    ev.e.pPoint1 = const_cast<_VECTORPOINT *>(pMin);
    ev.e.pPoint2 = const_cast<_VECTORPOINT *>(pMax);
    int status = ev.Before();
    if (status != YX_OK) return status;
    // Given both corners, the extents are set as passed. If either is null they are computed from
    // the objects instead.
    if (pMin && pMax) {
        Y_VecPointCopy(&h->Geometry.ExtentMin, pMin);
        Y_VecPointCopy(&h->Geometry.ExtentMax, pMax);
        return ev.After(YX_OK);
    }
    bool first = true;
    _VECTORPOINT lo{}, hi{};
    status = WalkObjects(h, 0, [&](const _VECTOROBJECT &o) {
        OwnerRecord *owner;
        StoredObject *rec;
        if (o.dwFlags & VECTOR_OBJECT_HIDDEN) return YX_OK;
        if (FindObject(h, &o, false, &owner, &rec) != YX_OK) return YX_OK;
        // The first box seeds the range. Starting from zero would drag it to the origin: boxes 5
        // to 10 and 8 to 20 must give 5 to 20, not 0 to 20.
        if (first) {
            lo = rec->c.BoundsMin;
            hi = rec->c.BoundsMax;
        } else {
            Y_VecPointMin(&lo, &lo, &rec->c.BoundsMin);
            Y_VecPointMax(&hi, &hi, &rec->c.BoundsMax);
        }
        first = false;
        return YX_OK;
    });
    // With no visible object the old extents stay.
    if (!first) {
        Y_VecPointCopy(&h->Geometry.ExtentMin, &lo);
        Y_VecPointCopy(&h->Geometry.ExtentMax, &hi);
    }
    return ev.After(status);
} YX_CATCH(-1)

YX_API int Y_VecGetParallelogram(_VECTORHANDLE *pVector, _VECTORPOINT *pMin, _VECTORPOINT *pMax) try {
    if (!pVector || !pMin || !pMax) return YX_ERR_PARAMETER;
    Y_VecPointCopy(pMin, &pVector->Geometry.ExtentMin);
    Y_VecPointCopy(pMax, &pVector->Geometry.ExtentMax);
    return YX_OK;
} YX_CATCH(-1)
