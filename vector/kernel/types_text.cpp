// Text objects: the string, its font and alignment, and the outline of the
// rendered glyphs as a path.
#include "veckernel_internal.h"

namespace yx::vec {

int TextPathOfDesc(_VECTORHANDLE *, const void *, _VECTORPOLYPOINT *) { return YX_ERR_NOT_AVAILABLE; }

void RegisterTextType(Methods *) {}

} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecCalculateTextParallelogram(_VECTORHANDLE *pVector, const _VECTORTEXT *pText, _VECTORPOINT *pSize) {
    if (!pVector || !pText || !pSize) return YX_ERR_PARAMETER;
    _VECTORPOLYPOINT path{};
    const int r = TextPathOfDesc(pVector, pText, &path);
    if (r != YX_OK) return r;
    _VECTORPOINT lo{}, hi{};
    for (int32_t i = 0; i < path.PointCount; ++i) {
        if (i == 0) lo = hi = path.Point[0];
        Y_VecPointMin(&lo, &lo, &path.Point[i]);
        Y_VecPointMax(&hi, &hi, &path.Point[i]);
    }
    Y_VecFreePolyPoint(&path);
    pSize->x = hi.x - lo.x;
    pSize->y = hi.y - lo.y;
    pSize->z = hi.z - lo.z;
    return YX_OK;
}
