// Glyph outlines of text lines for text objects' paths.
#ifndef YX_VEC_TEXT_OUTLINE_H
#define YX_VEC_TEXT_OUTLINE_H

#include "veckernel_internal.h"

#include <vector>

namespace yx::vec {

// A face sized as CreateFont(height, width) would size it, with the
// metrics GDI would report for it, in device units.
struct TextFace {
    void *face = nullptr; // FT_Face
    double scaleX = 1, scaleY = 1; // font units to device
    double ascent = 0, height = 0, aveWidth = 0;
    TextFace() = default;
    TextFace(const TextFace &) = delete;
    TextFace &operator=(const TextFace &) = delete;
    ~TextFace();
};

// False when no face can be had for the font.
bool OpenTextFace(const LOGFONTA &lf, int height, int width, TextFace *tf);

// Appends the outline of one line whose cell top is at (x, y), y down:
// quadratic pieces raised to cubic ones, every contour closed.
bool AppendTextOutline(TextFace *tf, const char *text, size_t n, double x, double y, std::vector<double> *xs,
                       std::vector<double> *ys, std::vector<uint8_t> *types);

} // namespace yx::vec

#endif
