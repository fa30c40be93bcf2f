// The stock shape library: a fixed catalogue of outlines that stock
// objects of the vector kernel name by index.
#include <yx/yxveckernel.h>

#include "stock_shapes.h"
#include "export_guard.h"

using namespace yx::vecstock;

namespace {
bool Valid(int index) { return static_cast<unsigned>(index) < static_cast<unsigned>(kShapeCount); }
} // namespace

YX_API int Y_VecStockGetCount(void) try { return kShapeCount; } YX_CATCH(-1)

YX_API int Y_VecStockGetPointCount(int nIndex) try {
    return Valid(nIndex) ? kShapes[nIndex].count : YX_ERR_RANGE;
} YX_CATCH(-1)

YX_API int Y_VecStockGetPolyPoint(int nIndex, _VECTORPOLYPOINT *pPath) try {
    if (!Valid(nIndex)) return YX_ERR_RANGE;
    if (!pPath || !pPath->Point || !pPath->PointType) return YX_ERR_PARAMETER;
    const Shape &s = kShapes[nIndex];
    pPath->PointCount = s.count;
    for (int i = 0; i < s.count; ++i) {
        pPath->Point[i] = _VECTORPOINT{s.points[i].x, s.points[i].y, 0, 0};
        pPath->PointType[i] = s.types[i];
    }
    return YX_OK;
} YX_CATCH(-1)
