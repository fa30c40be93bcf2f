// Regions as bands of x-spans, and the set operations on them. A combine
// walks the bands of both operands once, cutting rows where either operand's
// band starts or ends, and joins each output band to the previous one when
// their spans agree.
#include "gdi.h"

#include <algorithm>
#include <climits>

namespace yx::plat {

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
        if (last.bottom == top && 2 * static_cast<size_t>(last.count) == n &&
            std::equal(x, x + n, xs.begin() + last.first)) {
            last.bottom = bottom;
            return;
        }
    }
    bands.push_back(Band{top, bottom, static_cast<uint32_t>(xs.size()), static_cast<uint32_t>(n / 2)});
    xs.insert(xs.end(), x, x + n);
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

// One row of the result: the spans where op(in a, in b) holds. Both inputs
// are sorted boundary lists (start, end, start, end ...).
template <class Op>
void CombineRow(const int *a, size_t na, const int *b, size_t nb, std::vector<int> &out, Op op) {
    size_t i = 0, j = 0;
    bool inA = false, inB = false, inOut = false;
    while (i < na || j < nb) {
        int x;
        if (j >= nb || (i < na && a[i] <= b[j])) {
            x = a[i];
        } else {
            x = b[j];
        }
        // take every boundary at x from both lists
        while (i < na && a[i] == x) inA = !inA, ++i;
        while (j < nb && b[j] == x) inB = !inB, ++j;
        const bool now = op(inA, inB);
        if (now != inOut) {
            out.push_back(x);
            inOut = now;
        }
    }
}

// The row shortcut of the common cases: one operand empty.
template <class Op>
void Sweep(Region &out, const Region &a, const Region &b, Op op) {
    std::vector<int> row;
    size_t ia = 0, ib = 0;
    const size_t na = a.bands.size(), nb = b.bands.size();
    int y = INT_MIN;
    Region result;
    result.bands.reserve(na + nb);
    result.xs.reserve(a.xs.size() + b.xs.size());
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
        const int *pa = inA ? a.xs.data() + A->first : nullptr;
        const int *pb = inB ? b.xs.data() + B->first : nullptr;
        const size_t ca = inA ? 2 * static_cast<size_t>(A->count) : 0;
        const size_t cb = inB ? 2 * static_cast<size_t>(B->count) : 0;
        row.clear();
        CombineRow(pa, ca, pb, cb, row, op);
        result.AppendRows(start, end, row.data(), row.size());
        if (inA && A->bottom == end) ++ia;
        if (inB && B->bottom == end) ++ib;
        y = end;
    }
    out.bands.swap(result.bands);
    out.xs.swap(result.xs);
}

} // namespace

int CombineRegion(Region &out, const Region &a, const Region &b, int mode) {
    switch (mode) {
    case RGN_AND:
        if (a.bands.empty() || b.bands.empty()) {
            out.bands.clear(), out.xs.clear();
            break;
        }
        Sweep(out, a, b, [](bool x, bool y) { return x && y; });
        break;
    case RGN_OR:
        if (b.bands.empty()) {
            if (&out != &a) out.Assign(a);
        } else if (a.bands.empty()) {
            if (&out != &b) out.Assign(b);
        } else {
            Sweep(out, a, b, [](bool x, bool y) { return x || y; });
        }
        break;
    case RGN_XOR:
        Sweep(out, a, b, [](bool x, bool y) { return x != y; });
        break;
    case RGN_DIFF:
        if (a.bands.empty() || b.bands.empty()) {
            if (&out != &a) out.Assign(a);
            break;
        }
        Sweep(out, a, b, [](bool x, bool y) { return x && !y; });
        break;
    case RGN_COPY:
        if (&out != &a) out.Assign(a);
        break;
    default:
        return RGN_ERROR;
    }
    return out.Type();
}

} // namespace yx::plat
