// Regions as bands of x-spans, and the set operations on them. A combine
// walks the bands of both operands once, cutting rows where either operand's
// band starts or ends, and joins each output band to the previous one when
// their spans agree.
#include "gdi.h"
#include "region_shapes.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

namespace yx::plat {
namespace {

// Rows hold a few spans: compared in line rather than through memcmp.
bool SameSpans(const int *a, const int *b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace

bool Region::Contains(int x, int y) const {
    auto it = std::upper_bound(bands.begin(), bands.end(), y, [](int v, const Band &b) { return v < b.bottom; });
    if (it == bands.end() || y < it->top) return false;
    const int *p = xs.data() + it->first;
    const int *end = p + 2 * it->count;
    // first span end above x
    const int *e = std::upper_bound(p, end, x);
    return (e - p) % 2 == 1; // x lies after a start and before its end
}

RECT Region::Bounds() const {
    if (bands.empty()) return RECT{0, 0, 0, 0};
    RECT rc{INT_MAX, bands.front().top, INT_MIN, bands.back().bottom};
    for (const Band &b : bands) {
        rc.left = std::min(rc.left, xs[b.first]);
        rc.right = std::max(rc.right, xs[b.first + 2 * b.count - 1]);
    }
    return rc;
}

int Region::Type() const {
    if (bands.empty()) return NULLREGION;
    return bands.size() == 1 && bands[0].count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::AppendRows(int top, int bottom, const int *x, size_t n) {
    if (top >= bottom || n == 0) return;
    if (!bands.empty()) {
        Band &last = bands.back();
        if (last.bottom == top && 2 * static_cast<size_t>(last.count) == n && SameSpans(x, xs.data() + last.first, n)) {
            last.bottom = bottom;
            return;
        }
    }
    // the spans first: a band never names spans that are not there
    const size_t first = xs.size();
    xs.insert(xs.end(), x, x + n);
    try {
        bands.push_back(Band{top, bottom, static_cast<uint32_t>(first), static_cast<uint32_t>(n / 2)});
    } catch (...) {
        xs.resize(first);
        throw;
    }
}

void SetRectRegion(Region &r, int left, int top, int right, int bottom) {
    r.bands.clear();
    r.xs.clear();
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int x[2] = {left, right};
    if (left < right) r.AppendRows(top, bottom, x, 2);
}

namespace {

// One row of the result from two rows of sorted, disjoint, non-touching
// pairs, appended to out: union, intersection, difference, xor.
struct RowUnion {
    static constexpr bool kKeepsA = true, kKeepsB = true; // a row against an empty one
    static int *Run(const int *a, size_t na, const int *b, size_t nb, int *out) {
        size_t i = 0, j = 0;
        int *const base = out;
        while (i < na || j < nb) {
            int s, e;
            if (j >= nb || (i < na && a[i] < b[j])) {
                s = a[i], e = a[i + 1];
                i += 2;
            } else {
                s = b[j], e = b[j + 1];
                j += 2;
            }
            if (out > base && s <= out[-1]) {
                if (e > out[-1]) out[-1] = e;
            } else {
                out[0] = s, out[1] = e;
                out += 2;
            }
        }
        return out;
    }
};

struct RowIntersect {
    static constexpr bool kKeepsA = false, kKeepsB = false; // a row against an empty one
    static int *Run(const int *a, size_t na, const int *b, size_t nb, int *out) {
        size_t i = 0, j = 0;
        while (i < na && j < nb) {
            const int s = std::max(a[i], b[j]), e = std::min(a[i + 1], b[j + 1]);
            if (s < e) {
                out[0] = s, out[1] = e;
                out += 2;
            }
            if (a[i + 1] < b[j + 1])
                i += 2;
            else if (b[j + 1] < a[i + 1])
                j += 2;
            else
                i += 2, j += 2;
        }
        return out;
    }
};

struct RowSubtract {
    static constexpr bool kKeepsA = true, kKeepsB = false; // a row against an empty one
    static int *Run(const int *a, size_t na, const int *b, size_t nb, int *out) {
        size_t j = 0;
        for (size_t i = 0; i < na; i += 2) {
            int s = a[i];
            const int e = a[i + 1];
            while (j < nb && b[j + 1] <= s) j += 2; // pairs of b wholly left of what is left
            size_t k = j;
            while (k < nb && b[k] < e) {
                if (b[k] > s) {
                    out[0] = s, out[1] = b[k];
                    out += 2;
                }
                s = std::max(s, b[k + 1]);
                if (s >= e) break;
                k += 2;
            }
            if (s < e) {
                out[0] = s, out[1] = e;
                out += 2;
            }
        }
        return out;
    }
};

// Boundaries of both rows merged; equal ones cancel.
struct RowXor {
    static constexpr bool kKeepsA = true, kKeepsB = true; // a row against an empty one
    static int *Run(const int *a, size_t na, const int *b, size_t nb, int *out) {
        size_t i = 0, j = 0;
        while (i < na || j < nb) {
            if (j >= nb || (i < na && a[i] < b[j])) {
                *out++ = a[i++];
            } else if (i >= na || b[j] < a[i]) {
                *out++ = b[j++];
            } else {
                ++i, ++j;
            }
        }
        return out;
    }
};

// Walks the bands of both operands once; rows are cut where either
// operand's band starts or ends, and each stretch is appended to the result
// straight away, joined to the previous band when their spans agree.
template <class Row>
void Sweep(Region &out, const Region &a, const Region &b) {
    size_t ia = 0, ib = 0;
    const size_t na = a.bands.size(), nb = b.bands.size();
    int y = INT_MIN;
    std::vector<Region::Band> bands;
    bands.reserve(na + nb);
    // spans written through a pointer into a buffer grown ahead of each
    // stretch (a stretch never yields more values than its two rows hold)
    size_t cap = a.xs.size() + b.xs.size() + 16, used = 0;
    std::unique_ptr<int[]> buf(new int[cap]);
    while (ia < na || ib < nb) {
        const Region::Band *A = ia < na ? &a.bands[ia] : nullptr;
        const Region::Band *B = ib < nb ? &b.bands[ib] : nullptr;
        // start of the next stretch: skip gaps where neither band is active
        int start = y;
        const bool aActive = A && A->top <= y;
        const bool bActive = B && B->top <= y;
        if (!aActive && !bActive) start = std::min(A ? A->top : INT_MAX, B ? B->top : INT_MAX);
        const bool inA = A && A->top <= start, inB = B && B->top <= start;
        int end = INT_MAX;
        if (A) end = std::min(end, inA ? A->bottom : A->top);
        if (B) end = std::min(end, inB ? B->bottom : B->top);
        const int *pa = inA ? a.xs.data() + A->first : nullptr, *pb = inB ? b.xs.data() + B->first : nullptr;
        const size_t ca = inA ? 2 * static_cast<size_t>(A->count) : 0, cb = inB ? 2 * static_cast<size_t>(B->count) : 0;
        if (used + ca + cb > cap) {
            const size_t ncap = std::max(2 * cap, used + ca + cb);
            std::unique_ptr<int[]> nbuf(new int[ncap]);
            std::copy(buf.get(), buf.get() + used, nbuf.get());
            buf.swap(nbuf);
            cap = ncap;
        }
        int *const first = buf.get() + used;
        int *last;
        if (!cb) {
            last = Row::kKeepsA ? std::copy(pa, pa + ca, first) : first;
        } else if (!ca) {
            last = Row::kKeepsB ? std::copy(pb, pb + cb, first) : first;
        } else {
            last = Row::Run(pa, ca, pb, cb, first);
        }
        const size_t n = static_cast<size_t>(last - first);
        if (n) {
            Region::Band *prev = bands.empty() ? nullptr : &bands.back();
            if (prev && prev->bottom == start && 2 * static_cast<size_t>(prev->count) == n &&
                SameSpans(first, buf.get() + prev->first, n)) {
                prev->bottom = end;
            } else {
                bands.push_back(Region::Band{start, end, static_cast<uint32_t>(used), static_cast<uint32_t>(n / 2)});
                used += n;
            }
        }
        if (inA && A->bottom == end) ++ia;
        if (inB && B->bottom == end) ++ib;
        y = end;
    }
    std::vector<int> xs(buf.get(), buf.get() + used);
    out.bands.swap(bands);
    out.xs.swap(xs);
}

} // namespace

int CombineRegion(Region &out, const Region &a, const Region &b, int mode) {
    switch (mode) {
    case RGN_AND:
        if (a.bands.empty() || b.bands.empty()) {
            out.bands.clear(), out.xs.clear();
            break;
        }
        if (a.Type() == SIMPLEREGION && b.Type() == SIMPLEREGION) { // two rectangles (a clip and a box)
            const int l = std::max(a.xs[0], b.xs[0]), r = std::min(a.xs[1], b.xs[1]);
            const int t = std::max(a.bands[0].top, b.bands[0].top), bo = std::min(a.bands[0].bottom, b.bands[0].bottom);
            if (l < r && t < bo) SetRectRegion(out, l, t, r, bo);
            else out.bands.clear(), out.xs.clear();
            break;
        }
        Sweep<RowIntersect>(out, a, b);
        break;
    case RGN_OR:
        if (b.bands.empty()) {
            if (&out != &a) out.Assign(a);
        } else if (a.bands.empty()) {
            if (&out != &b) out.Assign(b);
        } else {
            Sweep<RowUnion>(out, a, b);
        }
        break;
    case RGN_XOR:
        Sweep<RowXor>(out, a, b);
        break;
    case RGN_DIFF:
        if (a.bands.empty() || b.bands.empty()) {
            if (&out != &a) out.Assign(a);
            break;
        }
        Sweep<RowSubtract>(out, a, b);
        break;
    case RGN_COPY:
        if (&out != &a) out.Assign(a);
        break;
    default:
        return RGN_ERROR;
    }
    return out.Type();
}

void RegionOutline(Region &out, const Region &r) {
    Region res;
    RegionOutlineRows(r, [&res](int y0, int y1, const int *x, size_t n) { res.AppendRows(y0, y1, x, n); });
    out.bands.swap(res.bands);
    out.xs.swap(res.xs);
}

void RegionOutlineRows(const Region &r, const std::function<void(int, int, const int *, size_t)> &rowsOut) {
    // Per band: the rows less the pixels whose neighbours across, above and
    // below are all inside. Inside a band only its first and last rows see
    // another band's spans; the rows between share one answer.
    std::vector<int> eroded, inner, tmp, ring;
    const size_t nb = r.bands.size();
    for (size_t i = 0; i < nb; ++i) {
        const Region::Band &b = r.bands[i];
        const int *s = r.xs.data() + b.first;
        const size_t ns = 2 * static_cast<size_t>(b.count);
        eroded.clear();
        for (size_t k = 0; k < ns; k += 2)
            if (s[k] + 1 < s[k + 1] - 1) eroded.push_back(s[k] + 1), eroded.push_back(s[k + 1] - 1);
        const Region::Band *up = i > 0 && r.bands[i - 1].bottom == b.top ? &r.bands[i - 1] : nullptr;
        const Region::Band *down = i + 1 < nb && r.bands[i + 1].top == b.bottom ? &r.bands[i + 1] : nullptr;
        const int *self = s;
        // rows [y0, y1) whose neighbour rows hold spans n1 and n2 (null: none)
        auto rows = [&](const Region::Band *n1, const int *x1, const Region::Band *n2, const int *x2, int y0, int y1) {
            const size_t c1 = n1 ? 2 * static_cast<size_t>(n1->count) : (x1 ? ns : 0);
            const size_t c2 = n2 ? 2 * static_cast<size_t>(n2->count) : (x2 ? ns : 0);
            const int *p1 = n1 ? r.xs.data() + n1->first : x1, *p2 = n2 ? r.xs.data() + n2->first : x2;
            tmp.resize(eroded.size() + c1 + 2);
            int *e1 = RowIntersect::Run(eroded.data(), eroded.size(), p1, p1 ? c1 : 0, tmp.data());
            const size_t n1v = static_cast<size_t>(e1 - tmp.data());
            inner.resize(n1v + c2 + 2);
            int *e2 = RowIntersect::Run(tmp.data(), n1v, p2, p2 ? c2 : 0, inner.data());
            const size_t n2v = static_cast<size_t>(e2 - inner.data());
            ring.resize(ns + n2v + 2);
            int *e3 = RowSubtract::Run(s, ns, inner.data(), n2v, ring.data());
            if (e3 > ring.data()) rowsOut(y0, y1, ring.data(), static_cast<size_t>(e3 - ring.data()));
        };
        if (b.bottom - b.top == 1) {
            rows(up, nullptr, down, nullptr, b.top, b.bottom);
            continue;
        }
        rows(up, nullptr, nullptr, self, b.top, b.top + 1);
        if (b.bottom - b.top > 2) rows(nullptr, self, nullptr, self, b.top + 1, b.bottom - 1);
        rows(nullptr, self, down, nullptr, b.bottom - 1, b.bottom);
    }
}

} // namespace yx::plat
