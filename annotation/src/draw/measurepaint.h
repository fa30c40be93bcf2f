// Painters and pixel bounds of the measuring kinds: ruler lines with gauges
// and length labels, the cross product's two lines, the protractor's arms,
// arc and angle label, and the reversible (XNOR) text of rubber bands.
#pragma once

#include "ann_internal.h"

namespace yx::ann {

// Flags of the ruler painter and bounds.
enum : uint32_t {
    kRulerLabelAtFirst = 1,   // painter: label at the first point; bounds: no label
    kRulerLabelAtSecond = 2,  // painter
    kRulerRefreshGauge = 4,
    kRulerBoundsFirst = 8,    // bounds: label at the first point; cross product painter: points as stored
    kRulerBoundsSecond = 16,  // bounds: label at the second point
    kRulerDrawLabel = 0x10,
    kRulerXnorLabel = 0x20,
};

// P0 + o1, P0 + o2, P0, P1, P1 + o1, P1 + o2: the line with a gauge of
// length g square to it at each end.
void RulerOutline(const Matrix *m, const ANNPOINT &p0, const ANNPOINT &p1, double g, POINT out[6]);
// Turns the two offsets into the frame of the direction from p1 to p0.
void RotateOffsets(const ANNPOINT &p0, const ANNPOINT &p1, ANNPOINT o[2]);
// The second line made square to the first through the crossing point,
// keeping its end distances (points mapped through m first unless null).
void SquareCrossProduct(const Matrix *m, ANNPOINT pts[5]);

// One ruler line's pixel bounds with its label (placed into label when given).
RECT RulerBounds(const Matrix &m, AnnObject *p, RECT *label, const char *text, const ANNPOINT *pts, uint32_t n,
                 uint32_t flags);
// The protractor's bounds with arms, arc and (when asked) labels, whose
// rectangles it stores.
RECT ProtractorBounds(const Matrix &m, AnnObject *p, bool labels);
// The pixel bounds a measuring object covers, placing its labels (flag 1
// leaves the labels out).
RECT MeasureBounds(const Matrix &m, AnnObject *p, uint32_t flags);

int PaintRuler(HDC dc, const Matrix &m, AnnObject *p, const ANNPOINT &a, const ANNPOINT &b, const char *text,
               uint32_t flags, const RECT *keepClear);
int PaintCrossProduct(HDC dc, const Matrix &m, AnnObject *p, uint32_t flags);
int PaintProtractor(HDC dc, const Matrix &m, AnnObject *p, uint32_t flags);
// Draws text so that drawing it again at the same place restores the pixels.
int PaintXnorText(HDC dc, int x, int y, const char *text, int len, HFONT font, SIZE size);

} // namespace yx::ann
