// Region rasterisers shared by the region calls (region_api.cpp).
#pragma once

#include "gdi.h"

#include <functional>

namespace yx::plat {

// Shapes taller than this are refused rather than built row by row.
constexpr int64_t kMaxShapeRows = int64_t(1) << 24;

// false when the shape is too tall to build.
// Only the rows [rowLo, rowHi) are made when a caller needs no more (a fill
// of a surface that shows only those).
bool PolyPolygonRegion(Region &r, const POINT *pts, const int *counts, int nPolys, int mode,
                       int64_t rowLo = INT64_MIN, int64_t rowHi = INT64_MAX);
bool RoundRectRegion(Region &r, int left, int top, int right, int bottom, int ew, int eh);

// The pixels of r that have a 4-neighbour outside it (region.cpp).
void RegionOutline(Region &out, const Region &r);
// The same as rows [y0, y1) of spans x[0..n) (pairs), top to bottom, none
// empty (consecutive calls may hold equal spans).
void RegionOutlineRows(const Region &r, const std::function<void(int, int, const int *, size_t)> &rows);

} // namespace yx::plat
