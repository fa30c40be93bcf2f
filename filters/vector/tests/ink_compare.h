// Our picture of a drawing against a peer's rendering of it: ink, its box,
// and how much of either's ink the other has near it.
#pragma once

#include "flt_test_util.h"

#include <algorithm>
#include <cstdint>

namespace flttest {

// Ink: any channel below `limit` (the peers' pictures are anti-aliased: the
// core of their lines is well below the fringe).
inline bool Ink(const Img &m, int x, int y, int limit) {
    if (x < 0 || y < 0 || x >= m.w || y >= m.h) return false;
    const size_t at = (static_cast<size_t>(y) * m.w + x) * 3;
    return std::min({m.v[at], m.v[at + 1], m.v[at + 2]}) < static_cast<uint32_t>(limit);
}

struct InkBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

inline InkBox BoxOf(const Img &m, int limit) {
    InkBox b;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (Ink(m, x, y, limit)) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

struct InkAgreement {
    int oursInk = 0, theirsInk = 0, oursAlone = 0, theirsAlone = 0;
};

// Our picture against a peer's, the peer's pixel (x + dx, y + dy) over our
// (x, y): every inked pixel of either must have ink of the other within
// `reach`. Ours counts as ink below 128; theirs below `core`, and any of
// their fringe (below `fringe`) answers for ours. Our outermost pixels are
// left out: peers clip at the extent's edge.
inline InkAgreement CompareInk(const Img &ours, const Img &theirs, int dx, int dy, int reach, int core, int fringe) {
    auto near = [&](const Img &m, int x, int y, int limit) {
        for (int ny = -reach; ny <= reach; ++ny)
            for (int nx = -reach; nx <= reach; ++nx)
                if (Ink(m, x + nx, y + ny, limit)) return true;
        return false;
    };
    InkAgreement a;
    for (int y = 0; y < ours.h; ++y)
        for (int x = 0; x < ours.w; ++x) {
            if (Ink(ours, x, y, 128)) {
                ++a.oursInk;
                if (x > 0 && y > 0 && x < ours.w - 1 && y < ours.h - 1 && !near(theirs, x + dx, y + dy, fringe))
                    ++a.oursAlone;
            }
        }
    for (int y = 0; y < theirs.h; ++y)
        for (int x = 0; x < theirs.w; ++x)
            if (Ink(theirs, x, y, core)) {
                ++a.theirsInk;
                if (!near(ours, x - dx, y - dy, 128)) ++a.theirsAlone;
            }
    return a;
}

} // namespace flttest
