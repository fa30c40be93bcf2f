// Region rasterisers shared by the region calls (region_api.cpp).
#pragma once

#include "gdi.h"

#include <functional>

namespace yx::plat {

// Shapes taller than this are refused rather than built row by row.
constexpr int64_t kMaxShapeRows = int64_t(1) << 24;

// false when the shape is too tall to build.
bool PolyPolygonRegion(Region &r, const POINT *pts, const int *counts, int nPolys, int mode);
bool RoundRectRegion(Region &r, int left, int top, int right, int bottom, int ew, int eh);

// The pixels of r that have a 4-neighbour outside it (region.cpp).
void RegionOutline(Region &out, const Region &r);
// The same as rows [y0, y1) of spans x[0..n) (pairs), top to bottom, none
// empty (consecutive calls may hold equal spans).
void RegionOutlineRows(const Region &r, const std::function<void(int, int, const int *, size_t)> &rows);

} // namespace yx::plat
