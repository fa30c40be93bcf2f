// Rasterising polygons, ellipses and rounded rectangles into regions, by the
// rules GDI's own regions follow (checked pixel for pixel against the
// tables in platform/tests/data/gdi-oracle).
//
// Polygons: row y is cut at its integer line; an edge covers the rows
// [min y, max y) of its ends and crosses row y at the exact x of the line,
// rounded up; a span runs from a rounded-up left crossing to a rounded-up
// right crossing (so right and bottom edges stay outside).
#include "region_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace yx::plat {
namespace {

struct Edge {
    int64_t x1, y1, x2, y2; // y1 < y2
    int dir;                // +1 downward as given, -1 upward
};

int64_t CeilDiv(int64_t n, int64_t d) { // d > 0
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

// Merges touching or overlapping spans of a sorted list in place.
void Normalise(std::vector<int> &x) {
    size_t out = 0;
    for (size_t i = 0; i + 1 < x.size(); i += 2) {
        const int a = x[i], b = x[i + 1];
        if (a >= b) continue;
        if (out && a <= x[out - 1]) {
            x[out - 1] = std::max(x[out - 1], b);
        } else {
            x[out++] = a;
            x[out++] = b;
        }
    }
    x.resize(out);
}

} // namespace

bool PolyPolygonRegion(Region &r, const POINT *pts, const int *counts, int nPolys, int mode) {
    r.bands.clear();
    r.xs.clear();
    std::vector<Edge> edges;
    int64_t minY = INT64_MAX, maxY = INT64_MIN;
    size_t k = 0;
    for (int p = 0; p < nPolys; ++p) {
        const int n = counts[p];
        for (int i = 0; i < n; ++i) {
            const POINT &a = pts[k + i], &b = pts[k + (i + 1) % n];
            minY = std::min<int64_t>(minY, a.y);
            maxY = std::max<int64_t>(maxY, a.y);
            if (a.y == b.y) continue;
            if (a.y < b.y)
                edges.push_back(Edge{a.x, a.y, b.x, b.y, 1});
            else
                edges.push_back(Edge{b.x, b.y, a.x, a.y, -1});
        }
        k += static_cast<size_t>(n);
    }
    if (edges.empty()) return true;
    if (maxY - minY > kMaxShapeRows) return false;
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.y1 < b.y1; });
    std::vector<const Edge *> active;
    std::vector<std::pair<int64_t, int>> cross;
    std::vector<int> row;
    size_t next = 0;
    for (int64_t y = minY; y < maxY; ++y) {
        while (next < edges.size() && edges[next].y1 <= y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge *e) { return e->y2 <= y; }),
                     active.end());
        cross.clear();
        for (const Edge *e : active) {
            const int64_t dy = e->y2 - e->y1;
            const int64_t x = CeilDiv(e->x1 * dy + (y - e->y1) * (e->x2 - e->x1), dy);
            cross.emplace_back(x, e->dir);
        }
        std::sort(cross.begin(), cross.end());
        row.clear();
        if (mode == ALTERNATE) {
            for (size_t i = 0; i + 1 < cross.size(); i += 2) {
                row.push_back(static_cast<int>(cross[i].first));
                row.push_back(static_cast<int>(cross[i + 1].first));
            }
        } else {
            int w = 0;
            for (const auto &[x, d] : cross) {
                const int was = w;
                w += d;
                if (was == 0 && w != 0)
                    row.push_back(static_cast<int>(x));
                else if (was != 0 && w == 0)
                    row.push_back(static_cast<int>(x));
            }
        }
        Normalise(row);
        r.AppendRows(static_cast<int>(y), static_cast<int>(y + 1), row.data(), row.size());
    }
    return true;
}

bool RoundRectRegion(Region &r, int left, int top, int right, int bottom, int ew, int eh) {
    r.bands.clear();
    r.xs.clear();
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int64_t w = static_cast<int64_t>(right) - left - 1, h = static_cast<int64_t>(bottom) - top - 1;
    if (w <= 0 || h <= 0) return true;
    if (h > kMaxShapeRows) return false;
    ew = static_cast<int>(std::min<int64_t>(std::abs(static_cast<int64_t>(ew)), w + 1));
    eh = static_cast<int>(std::min<int64_t>(std::abs(static_cast<int64_t>(eh)), h + 1));
    // Corner quarter ellipses of size (ew - 1) x (eh - 1), sampled at pixel
    // centres; straight edges between them.
    const double a = (ew - 1) / 2.0, b = (eh - 1) / 2.0;
    for (int64_t y = 0; y < h; ++y) {
        int64_t inset = 0;
        const double yc = static_cast<double>(y) + 0.5;
        double dy = 0;
        if (yc < b)
            dy = b - yc;
        else if (yc > static_cast<double>(h) - b)
            dy = yc - (static_cast<double>(h) - b);
        if (dy > 0 && a > 0 && b > 0) {
            const double t = 1.0 - (dy / b) * (dy / b);
            if (t < 0) continue;
            const double half = a * std::sqrt(t);
            inset = static_cast<int64_t>(std::ceil(a - half - 0.5 - 1e-9));
            if (inset < 0) inset = 0;
        }
        const int x[2] = {static_cast<int>(left + inset), static_cast<int>(left + w - inset)};
        if (x[0] < x[1]) r.AppendRows(static_cast<int>(top + y), static_cast<int>(top + y + 1), x, 2);
    }
    return true;
}

} // namespace yx::plat
