// Regions as rows of x-spans (start, end exclusive), the form the toolkit's
// own region record uses; only what clipping memory DCs needs so far.
#include "gdi.h"

#include <algorithm>
#include <climits>

namespace yx::plat {

bool Region::Contains(int x, int y) const {
    if (y < top || y - top >= static_cast<int>(rows.size())) return false;
    for (const auto &[a, b] : rows[static_cast<size_t>(y - top)])
        if (x >= a && x < b) return true;
    return false;
}

RECT Region::Bounds() const {
    RECT rc{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (size_t i = 0; i < rows.size(); ++i)
        for (const auto &[a, b] : rows[i]) {
            const int y = top + static_cast<int>(i);
            rc.left = std::min(rc.left, a);
            rc.right = std::max(rc.right, b);
            rc.top = std::min(rc.top, y);
            rc.bottom = std::max(rc.bottom, y + 1);
        }
    if (rc.left > rc.right) rc = RECT{0, 0, 0, 0};
    return rc;
}

} // namespace yx::plat

using namespace yx::plat;

// Corners in either order; an empty rectangle is an empty region.
YXPLAT_API HRGN CreateRectRgn(int nLeft, int nTop, int nRight, int nBottom) {
    if (nLeft > nRight) std::swap(nLeft, nRight);
    if (nTop > nBottom) std::swap(nTop, nBottom);
    constexpr int64_t kMaxRows = 1 << 20;
    if (static_cast<int64_t>(nBottom) - nTop > kMaxRows) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto r = std::make_shared<Region>();
    if (nLeft < nRight && nTop < nBottom) {
        r->top = nTop;
        r->rows.assign(static_cast<size_t>(nBottom - nTop), {{nLeft, nRight}});
    }
    uintptr_t v = InsertGdiObject(r);
    return v ? reinterpret_cast<HRGN>(v) : nullptr;
}
