// Geometry shared by the geometry update, regions and the painters: matrix
// composition, pixel rounding, corner and point bounds, the pointer outline,
// the ellipse polygon and the point's picture rectangle.
#pragma once

#include "ann_internal.h"

#include <vector>

namespace yx::ann {

// Half away from zero.
int Px(double v);
// m first, then n.
Matrix Compose(const Matrix &m, const Matrix &n);
POINT MapPoint(const Matrix *m, const ANNPOINT &p);
ANNPOINT MapDouble(const Matrix *m, const ANNPOINT &p);
// P0, P1, P2 and P3 = P0 - P1 + P2, mapped in doubles unless m is null or the identity.
void CornerPoints(const Matrix *m, const ANNPOINT corners[3], ANNPOINT out[4]);
// The pixel rectangle of the mapped corners when they stay axis-aligned
// (right and bottom one past the largest), clipped to +-32000.
bool UprightRect(const Matrix *m, const ANNPOINT corners[3], RECT *r);
RECT PointsBounds(const POINT *p, size_t n);
void KeepInside(RECT &r, const RECT &b);
// T, W1, N, B, N, W2 of an arrow of head length s.
void PointerOutline(const Matrix *m, const ANNPOINT ends[2], double s, POINT out[6]);
RECT PointerBounds(const Matrix *m, const ANNPOINT ends[2], double s);
// The ellipse inscribed in the corners' parallelogram, about a pixel apart.
std::vector<POINT> EllipsePolygon(const Matrix *m, const ANNPOINT corners[3]);
// The point's picture centred on its first point; false without points.
bool PointRect(const Matrix *m, const AnnObject *p, RECT *r);
// Cuts a polygon down to the part inside window (Sutherland-Hodgman): the
// fill inside stays as it was under either fill rule and the new edges run
// along the window's border, outside what can be seen. Far-reaching shapes
// (zoomed, or with coordinates from files) then cost what their visible
// part costs instead of one span list per row of the whole shape.
void ClipPolygon(std::vector<POINT> &pts, const RECT &window);
// The clip rectangle grown by the pen and by 4096 pixels.
RECT ClipWindow(const RECT &clip, int pen);
// k of the size scaling: sqrt(a d), 1 for the identity.
double SizeScale(const Matrix &m);

} // namespace yx::ann
