// The stock shape table: outlines in [-1, 1] x [-1, 1], z = 0.
#ifndef YX_STOCK_SHAPES_H
#define YX_STOCK_SHAPES_H

namespace yx::vecstock {

struct ShapePoint {
    double x, y;
};

struct Shape {
    int count;
    const ShapePoint *points;
    const unsigned char *types;
};

constexpr int kShapeCount = 105;
extern const Shape kShapes[kShapeCount];

} // namespace yx::vecstock

#endif
