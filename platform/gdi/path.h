// GDI paths: recording of drawing calls between BeginPath and EndPath, and
// the flattened figures that stroke, fill and clip (path.cpp, pen.cpp).
#pragma once

#include "gdi.h"

#include <vector>

namespace yx::plat {

// Recording into the DC's open path. Points are logical; callers hold dc.mu
// and have checked PathOpen.
bool PathOpen(const Dc &dc);
// LineTo, PolylineTo, PolyBezierTo: on from the current position (a figure
// starts there when none is open).
void PathAddTo(Dc &dc, const POINT *p, size_t n, BYTE type);
// Polyline, PolyBezier, Polygon: a figure of their own.
void PathAddFigure(Dc &dc, const POINT *p, size_t n, BYTE type, bool close);
void PathAddRect(Dc &dc, int l, int t, int r, int b);
// Rounded rectangles with a corner ellipse of ew x eh; an ellipse when the
// corners span the rectangle.
void PathAddRound(Dc &dc, int l, int t, int r, int b, int ew, int eh, bool ellipse);
// kind: 0 arc, 1 chord, 2 pie.
void PathAddArc(Dc &dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, int kind);
bool PathAddPolyDraw(Dc &dc, const POINT *p, const BYTE *types, size_t n);

// For the font engine: appends figures already in device coordinates (each
// starting with PT_MOVETO; PT_LINETO and PT_BEZIERTO after it; PT_CLOSEFIGURE
// on a figure's last point) to the DC's open path. FALSE when no path is
// being recorded or the types are malformed. Caller holds dc.mu.
bool PathAppendDevice(Dc &dc, const POINT *pts, const BYTE *types, size_t n);

// A flattened figure in device pixels.
struct PathFigure {
    std::vector<POINT> pts;
    bool closed = false;
};

// Flattens Bezier pieces (device points, 1 + 3k of them) as GDI does: halving
// in 1/16 pixel steps until the control points lie within a pixel of the
// chord, at most 8 levels deep. Appends the points after p[0].
void FlattenBezier(const POINT *p, size_t n, std::vector<POINT> &out);

// The DC's path as flattened figures; the path flattened in place; the
// path dropped (state none). For recorders keeping a path of their own.
std::vector<PathFigure> PathFigures(const Dc &dc);
void PathFlatten(Dc &dc);
void PathDiscard(Dc &dc);
// The path widened by a pen of `width` units with its ends and joins.
void PathWiden(Dc &dc, int width, DWORD cap, DWORD join);

// Drawing (pen.cpp); caller holds dc.mu and the DC has a surface.
void StrokeFigures(Dc &dc, const std::vector<PathFigure> &figs);
void FillFigures(Dc &dc, const std::vector<PathFigure> &figs);

} // namespace yx::plat
