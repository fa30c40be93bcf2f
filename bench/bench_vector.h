// The vector benchmarks' drawing: one visible layer of many small objects
// (lines, polylines, polygons, ellipses, arcs and a sixth kind) spread over a
// w x h extent in random colours.
#pragma once

#include <yx/yxveckernel.h>

#include <cstdlib>
#include <cstring>

namespace benchvec {

// Fills a vector handle with a drawing that a seed makes repeatable. Build prepares the handle,
// its layer and its extent, then adds objects whose kind follows from their index, while Head, Pen
// and Brush fill the parts that the records have in common. Positions, sizes and colours come from
// std::rand, so adding, dropping or reordering a draw changes everything placed after it. Record
// sizes are literals that belong to their type constant.
inline _VECTOROBJECT Head(int type, int size) {
    _VECTOROBJECT o;
    Y_VecInitObject(&o);
    o.nType = type;
    o.nSize = size;
    return o;
}

// The zeroed rest leaves the style at 0, which is PS_SOLID; of lopnWidth only x counts.
inline _VECTORPEN Pen(COLORREF c) {
    _VECTORPEN p{};
    p.nSize = 20;
    p.LogPen.lopnWidth.x = 1;
    p.LogPen.lopnColor = c;
    return p;
}

// A zero lbStyle is BS_SOLID, so the colour alone decides the fill.
inline _VECTORBRUSH Brush(COLORREF c) {
    _VECTORBRUSH b{};
    b.nSize = 16;
    b.LogBrush.lbColor = c;
    return b;
}

// The sixth kind of object: texts ("Yx" in Arial, 12 units high) or filled
// rectangles.
enum class Sixth { Text, Rectangle };

// Initialises `h` with a w x h viewport over the extent (0, 0)-(w, h) and a
// white background, and adds n objects placed from srand(seed). The caller
// sets the origin, the camera and the pan.
inline void Build(_VECTORHANDLE *h, int w, int hgt, int n, unsigned seed, Sixth sixth) {
    Y_VecInit(h);
    _VECTORLAYERDESC d{};
    d.nSize = 57;
    std::strcpy(d.szName, "bench");
    d.bVisible = 1;
    _VECTORLAYER l;
    Y_VecAddLayer(h, &d, &l, 0);
    Y_VecSetActiveLayer(h, &l);
    const RECT vp{0, 0, w, hgt};
    Y_VecSetViewport(h, &vp);
    const _VECTORPOINT lo{0, 0, 0, 0}, hi{static_cast<double>(w), static_cast<double>(hgt), 0, 0};
    Y_VecSetParallelogram(h, &lo, &hi);
    Y_VecSetBackgroundColor(h, 0xFFFFFF);
    std::srand(seed);
    // Whole numbers from 0 to m - 1. m must not be 0, so w and hgt have to be greater than 40 for
    // the positions below.
    auto r = [](int m) { return static_cast<double>(std::rand() % m); };
    for (int i = 0; i < n; ++i) {
        // Keeps 20 units clear at each side: with w = 1000, x runs from 20 to 979.
        const double x = r(w - 40) + 20, y = r(hgt - 40) + 20;
        const COLORREF c = static_cast<COLORREF>(std::rand() & 0xFFFFFF);
        // The kinds take turns, so their counts differ by at most one: n = 10 gives two each of
        // the first four and one each of the others.
        switch (i % 6) {
        case 0: {
            _VECTORLINE o{};
            o.Object = Head(VECTOR_LINE, 108);
            o.Point[0] = {x, y, 0, 0};
            // The end lies -20 to +19 units away, so it stays inside the margin. Braces evaluate
            // from left to right, which fixes which draw goes to x.
            o.Point[1] = {x + r(40) - 20, y + r(40) - 20, 0, 0};
            o.Pen = Pen(c);
            Y_VecAddObject(h, nullptr, VECTOR_LINE, &o, nullptr);
            break;
        }
        case 1:
        case 2: {
            _VECTORPOINT p[5];
            // The corners come in random order, so a polygon's edges may cross and its fill mode
            // then matters.
            for (auto &q : p) q = {x + r(30) - 15, y + r(30) - 15, 0, 0};
            if (i % 6 == 1) {
                _VECTORCURVEOPENED o{};
                o.Object = Head(VECTOR_POLYLINE, 60);
                o.Point = p;
                o.PointCount = 5;
                o.Pen = Pen(c);
                Y_VecAddObject(h, nullptr, VECTOR_POLYLINE, &o, nullptr);
            } else {
                _VECTORCURVECLOSED o{};
                o.Object = Head(VECTOR_POLYGON, 80);
                o.Point = p;
                o.PointCount = 5;
                o.Pen = Pen(0);
                o.Brush = Brush(c);
                o.PolyFillMode = 2;
                Y_VecAddObject(h, nullptr, VECTOR_POLYGON, &o, nullptr);
            }
            break;
        }
        case 3: {
            _VECTORELLIPSE o{};
            o.Object = Head(VECTOR_ELLIPSE, 112);
            o.Point = {x, y, 0, 0};
            o.RadiusX = r(15) + 2;
            o.RadiusY = r(15) + 2;
            o.Pen = Pen(0);
            o.Brush = Brush(c);
            Y_VecAddObject(h, nullptr, VECTOR_ELLIPSE, &o, nullptr);
            break;
        }
        case 4: {
            _VECTORARC o{};
            o.Object = Head(VECTOR_ARC, 104);
            o.Point = {x, y, 0, 0};
            o.Radius = r(15) + 2;
            o.StartAngle = r(360);
            // A sweep of 10 to 309 degrees is never empty and never a full circle.
            o.SweepAngle = r(300) + 10;
            o.Pen = Pen(c);
            Y_VecAddObject(h, nullptr, VECTOR_ARC, &o, nullptr);
            break;
        }
        default:
            // Text takes no further draws but a rectangle takes two, so with the same seed the two
            // variants agree up to object 5 and differ in placement from object 6 on.
            if (sixth == Sixth::Text) {
                _VECTORTEXT o{};
                o.Object = Head(VECTOR_TEXT, 184);
                o.Point = {x, y, 0, 0};
                o.Text = const_cast<char *>("Yx");
                o.CharHeight = 12;
                o.Pen = Pen(0);
                o.Brush = Brush(c);
                o.Font.nSize = 64;
                std::strcpy(o.Font.LogFont.lfFaceName, "Arial");
                Y_VecAddObject(h, nullptr, VECTOR_TEXT, &o, nullptr);
            } else {
                _VECTORRECTANGLE o{};
                o.Object = Head(VECTOR_RECTANGLE, 124);
                o.Point[0] = {x, y, 0, 0};
                // At least 2 units a side, at most 31, so a rectangle near the far edge can reach
                // past the extent: 979 + 31 = 1010 for w = 1000.
                o.Point[1] = {x + r(30) + 2, y + r(30) + 2, 0, 0};
                o.Pen = Pen(0);
                o.Brush = Brush(c);
                Y_VecAddObject(h, nullptr, VECTOR_RECTANGLE, &o, nullptr);
            }
            break;
        }
    }
}

} // namespace benchvec
