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
#include <cstdlib>
#include <utility>
#include <vector>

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

bool PolyPolygonRegion(Region &r, const POINT *pts, const int *counts, int nPolys, int mode, int64_t rowLo,
                       int64_t rowHi) {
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
    for (int64_t y = std::max(minY, rowLo), end = std::min(maxY, rowHi); y < end; ++y) {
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

namespace {

// The rows of a filled ellipse whose bounding pixels are (0, 0) and
// (w - 2, h - 2): rows[y] = [lo, hi), lo >= hi for a row without pixels.
// Traced with an integer error term (the rasteriser of A. Zingl, "A
// Rasterizing Algorithm for Drawing Curves", 2012) and filled between the
// traced pixels of each row: the shape GDI's elliptic regions have.
void FilledEllipse(int64_t w, int64_t h, std::vector<std::pair<int64_t, int64_t>> &rows) {
    using I = __int128;
    rows.assign(static_cast<size_t>(h - 1), {INT64_MAX, INT64_MIN});
    auto mark = [&](int64_t x, int64_t y) {
        if (y < 0 || y >= h - 1) return;
        auto &r = rows[static_cast<size_t>(y)];
        r.first = std::min(r.first, x);
        r.second = std::max(r.second, x + 1);
    };
    int64_t x0 = 0, x1 = w - 2, y0 = 0, y1;
    I a = x1 - x0, b = h - 2, b1 = b & 1;
    I dx = 4 * (1 - a) * b * b, dy = 4 * (b1 + 1) * a * a, err = dx + dy + b1 * a * a;
    y0 += static_cast<int64_t>((b + 1) / 2);
    y1 = y0 - static_cast<int64_t>(b1);
    const I stepY = 8 * a * a, stepX = 8 * b * b;
    do {
        mark(x1, y0), mark(x0, y0), mark(x0, y1), mark(x1, y1);
        const I e2 = 2 * err;
        if (e2 >= dx) {
            ++x0, --x1;
            dx += stepX;
            err += dx;
        }
        if (e2 <= dy) {
            ++y0, --y1;
            dy += stepY;
            err += dy;
        }
    } while (x0 <= x1);
    while (y0 - y1 <= b) { // the tips of very flat ellipses
        mark(x0 - 1, y0), mark(x1 + 1, y0), mark(x0 - 1, y1), mark(x1 + 1, y1);
        ++y0, --y1;
    }
}

} // namespace

// A rectangle one pixel smaller than its corners say (right and bottom
// edges outside), its corners cut by the quarters of a filled ellipse of
// (ew + 1) x (eh + 1), ew and eh taken without sign and at most the
// rectangle's size: the upper rows take the ellipse's upper rows, the lower
// rows its lower ones.
bool RoundRectRegion(Region &r, int left, int top, int right, int bottom, int ew, int eh) {
    r.bands.clear();
    r.xs.clear();
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int64_t w = static_cast<int64_t>(right) - left - 1, h = static_cast<int64_t>(bottom) - top - 1;
    if (w <= 0 || h <= 0) return true;
    if (h > kMaxShapeRows || w > kMaxShapeRows) return false;
    const int64_t cw = std::min<int64_t>(std::abs(static_cast<int64_t>(ew)), w);
    const int64_t ch = std::min<int64_t>(std::abs(static_cast<int64_t>(eh)), h);
    std::vector<std::pair<int64_t, int64_t>> corner;
    const bool round = cw >= 1 && ch >= 1;
    if (round) FilledEllipse(cw + 1, ch + 1, corner);
    const int64_t half = ch / 2;
    // a band for each corner row and one for the straight middle: grown once,
    // not row by row (a wipe's ellipses run to tens of thousands of rows)
    const size_t most = static_cast<size_t>(round ? std::min<int64_t>(h, 2 * half + 1) : 1);
    r.bands.reserve(most);
    r.xs.reserve(2 * most);
    int x[2];
    for (int64_t y = 0; y < h; ++y) {
        int64_t il = 0, ir = 0;
        if (round && (y < half || y >= h - half)) {
            const auto &e = corner[static_cast<size_t>(y < half ? y : y - (h - ch))];
            if (e.first >= e.second) continue;
            il = e.first;
            ir = cw - e.second;
        }
        x[0] = static_cast<int>(left + il);
        x[1] = static_cast<int>(left + w - ir);
        if (x[0] < x[1]) r.AppendRows(static_cast<int>(top + y), static_cast<int>(top + y + 1), x, 2);
    }
    return true;
}

} // namespace yx::plat
