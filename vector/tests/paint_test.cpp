// Painting through the GDI engine, against ghostscript rendering the same
// drawing written as PostScript from its raw enumeration.
#include "gs_render.h"
#include "vec_testkit.h"

#include <yx/yxplatform.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

// own namespace: the tests of a program are compiled as one unit
namespace paint_test {

using namespace vt;

namespace {

constexpr int W = 160, H = 120;

// A view in which window pixel (X, Y) shows the drawing point
// (X + 0.5, H - Y + 0.5), as in the hit tests.
void SetUpView(_VECTORHANDLE *h) {
    const RECT vp{0, 0, W, H};
    Y_VecSetViewport(h, &vp);
    const _VECTORPOINT lo = P(0, 0), hi = P(W, H), origin = P(0, 0);
    Y_VecSetParallelogram(h, &lo, &hi);
    Y_VecSetOrigin(h, &origin);
    Y_VecSetCamera(h, nullptr);
    const POINT pan{W / 2, -H / 2};
    Y_VecSetPan(h, &pan);
    Y_VecSetBackgroundColor(h, 0xFFFFFF);
}

_VECTORPOINT At(double x, double y) { return P(x + 0.5, H - y + 0.5); }

// A 32-bit memory surface.
struct Surface : DibSurface {
    Surface() : DibSurface(W, H) {}
};

// PostScript of the drawing, one descriptor at a time: window coordinates
// map to PostScript points by (x, y) -> (x, y - 1) (see At above).
// Under a camera, points go through the drawing's projection to window
// pixels first.
struct Emitter {
    std::string ps;
    static inline _VECTORHANDLE *projection = nullptr;
    static _VECTORPOINT Placed(const _VECTORPOINT &p) {
        if (!projection) return P(p.x, p.y - 1);
        POINT w{};
        EXPECT_EQ(Y_VecLogicalToPhysical(projection, &w, &p), YX_OK);
        return P(w.x + 0.5, H - w.y - 0.5);
    }
    static void Pt(std::string &s, const _VECTORPOINT &p, const char *op) {
        char b[96];
        const _VECTORPOINT q = Placed(p);
        std::snprintf(b, sizeof b, "%.4f %.4f %s\n", q.x, q.y, op);
        s += b;
    }
    static void Colour(std::string &s, COLORREF c) {
        char b[64];
        std::snprintf(b, sizeof b, "%g %g %g setrgbcolor\n", (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                      ((c >> 16) & 0xFF) / 255.0);
        s += b;
    }
    static void Path(std::string &s, const _VECTORPOINT *p, const uint8_t *t, int32_t n) {
        for (int32_t k = 0; k < n;) {
            if (t[k] == 6) Pt(s, p[k++], "moveto");
            else if (t[k] == 2 || t[k] == 3) {
                Pt(s, p[k], "lineto");
                if (t[k++] == 3) s += "closepath\n";
            } else if ((t[k] == 4 || t[k] == 5) && k + 3 <= n) {
                char b[200];
                const _VECTORPOINT a = Placed(p[k]), c = Placed(p[k + 1]), e = Placed(p[k + 2]);
                std::snprintf(b, sizeof b, "%.4f %.4f %.4f %.4f %.4f %.4f curveto\n", a.x, a.y, c.x, c.y, e.x, e.y);
                s += b;
                if (t[k + 2] == 5) s += "closepath\n";
                k += 3;
            } else {
                ++k;
            }
        }
    }
    void FillStroke(const _VECTORPEN &pen, const _VECTORBRUSH *brush, bool even) {
        if (brush && brush->LogBrush.lbStyle == VECTOR_BS_SOLID) {
            ps += "gsave\n";
            Colour(ps, brush->LogBrush.lbColor);
            ps += even ? "eofill\ngrestore\n" : "fill\ngrestore\n";
        }
        Colour(ps, pen.LogPen.lopnColor);
        char b[48];
        // a one-pixel pen is PostScript's thinnest line
        const int width = pen.LogPen.lopnWidth.x > 1 ? static_cast<int>(pen.LogPen.lopnWidth.x) : 0;
        std::snprintf(b, sizeof b, "%d setlinewidth stroke\n", width);
        ps += b;
    }
    static int Each(_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
        auto *e = static_cast<Emitter *>(u);
        std::string &s = e->ps;
        switch (o->nType) {
        case VECTOR_LINE: {
            auto *d = reinterpret_cast<_VECTORLINE *>(o);
            Pt(s, d->Point[0], "moveto");
            Pt(s, d->Point[1], "lineto");
            e->FillStroke(d->Pen, nullptr, false);
            break;
        }
        case VECTOR_POLYGON: {
            auto *d = reinterpret_cast<_VECTORCURVECLOSED *>(o);
            Pt(s, d->Point[0], "moveto");
            for (int32_t i = 1; i < d->PointCount; ++i) Pt(s, d->Point[i], "lineto");
            s += "closepath\n";
            e->FillStroke(d->Pen, &d->Brush, d->PolyFillMode == 1);
            break;
        }
        case VECTOR_POLYDRAW: {
            auto *d = reinterpret_cast<_VECTORPOLYDRAW *>(o);
            Path(s, d->Point, d->PointType, d->PointCount);
            e->FillStroke(d->Pen, &d->Brush, false);
            break;
        }
        case VECTOR_CIRCLE:
        case VECTOR_ELLIPSE:
        case VECTOR_PIE:
        case VECTOR_CHORD: {
            _VECTORPOLYPOINT p{};
            if (Y_VecCreatePolyPoint(o, &p) != YX_OK) return 0;
            Path(s, p.Point, p.PointType, p.PointCount);
            Y_VecFreePolyPoint(&p);
            const auto *pen = o->nType == VECTOR_ELLIPSE ? &reinterpret_cast<_VECTORELLIPSE *>(o)->Pen
                              : o->nType == VECTOR_CIRCLE ? &reinterpret_cast<_VECTORCIRCLE *>(o)->Pen
                                                          : &reinterpret_cast<_VECTORPIE *>(o)->Pen;
            const auto *brush = o->nType == VECTOR_ELLIPSE ? &reinterpret_cast<_VECTORELLIPSE *>(o)->Brush
                                : o->nType == VECTOR_CIRCLE ? &reinterpret_cast<_VECTORCIRCLE *>(o)->Brush
                                                            : &reinterpret_cast<_VECTORPIE *>(o)->Brush;
            e->FillStroke(*pen, brush, false);
            break;
        }
        case VECTOR_TEXT: {
            auto *d = reinterpret_cast<_VECTORTEXT *>(o);
            _VECTORPOLYPOINT p{};
            if (Y_VecCreatePolyPoint(o, &p) != YX_OK) return 0;
            Path(s, p.Point, p.PointType, p.PointCount);
            Y_VecFreePolyPoint(&p);
            e->FillStroke(d->Pen, &d->Brush, false);
            break;
        }
        default: ADD_FAILURE() << "no emitter for type " << o->nType; return 0;
        }
        return 1;
    }
};

// Renders PostScript with ghostscript (aliased) into W x H pixels 0x00RRGGBB.
std::vector<uint32_t> Ghostscript(const std::string &body) {
    return RunGhostscript(body, W, H, "1 setlinejoin 1 setlinecap\n");
}

// Ink (anything but white) of a without ink of b within one pixel.
int InkUnmatched(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    int bad = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (a[y * W + x] == 0xFFFFFF) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int X = x + dx, Y = y + dy;
                    near = X >= 0 && Y >= 0 && X < W && Y < H && b[Y * W + X] != 0xFFFFFF;
                }
            bad += !near;
        }
    return bad;
}

// Pixels both pictures fill (neither white nor the black of the outlines)
// in different colours.
int FillMismatch(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    int bad = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool fa = a[i] != 0xFFFFFF && a[i] != 0, fb = b[i] != 0xFFFFFF && b[i] != 0;
        bad += fa && fb && a[i] != b[i];
    }
    return bad;
}

// With YX_VEC_DUMP set, both pictures side by side into that file plus a
// running number (a contact sheet to look at; nothing is checked here).
void Dump(const std::vector<uint32_t> &mine, const std::vector<uint32_t> &gs) {
    static int n = 0;
    const char *dump = std::getenv("YX_VEC_DUMP");
    if (!dump) return;
    FILE *f = std::fopen((std::string(dump) + std::to_string(n++) + ".ppm").c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", 2 * W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 2 * W; ++x) {
            const uint32_t v = x < W ? mine[y * W + x] : gs[y * W + x - W];
            std::fputc(v >> 16 & 0xFF, f), std::fputc(v >> 8 & 0xFF, f), std::fputc(v & 0xFF, f);
        }
    std::fclose(f);
}

std::vector<uint32_t> Render(_VECTORHANDLE *h, int erase = 1, uint32_t start = 0xFFFFFF) {
    Surface s;
    for (int i = 0; i < W * H; ++i) s.bits[i] = start;
    EXPECT_EQ(Y_VecRenderDC(s.dc, h, erase), YX_OK);
    std::vector<uint32_t> v(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) v[static_cast<size_t>(y * W + x)] = s.At(x, y);
    return v;
}

uint32_t Rgb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

_VECTOROBJECT AddPolygon(_VECTORHANDLE *h, std::vector<_VECTORPOINT> pts, int fill, COLORREF pen, COLORREF brush,
                         const _VECTORLAYER *l = nullptr) {
    _VECTORCURVECLOSED d = Polygon(pts, fill, Pen(pen), Brush(brush));
    _VECTOROBJECT o{};
    EXPECT_EQ(Y_VecAddObject(h, l, VECTOR_POLYGON, &d, &o), YX_OK);
    return o;
}

} // namespace

TEST(VectorPaint, ShapesAgainstGhostscript) {
    Drawing d;
    ActiveLayer(&d);
    SetUpView(&d);
    _VECTORLINE thick = Line(At(5, 5), At(70, 30), Pen(0x0000C0, 3));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_LINE, &thick, nullptr), YX_OK);
    // a five-pointed star, winding (filled centre) and alternate (hollow centre)
    auto star = [](double cx, double cy) {
        std::vector<_VECTORPOINT> p;
        for (int i = 0; i < 5; ++i) {
            const double a = (90 + 144 * i) * M_PI / 180;
            p.push_back(At(cx + 25 * std::cos(a), cy - 25 * std::sin(a)));
        }
        return p;
    };
    AddPolygon(&d, star(30, 75), 2, 0x000000, 0xC00000);
    AddPolygon(&d, star(85, 75), 1, 0x000000, 0x00A000);
    _VECTORCIRCLE c{};
    c.Object = Head(VECTOR_CIRCLE, 104);
    c.Point = At(130, 30);
    c.Radius = 20;
    c.Pen = Pen(0x000000);
    c.Brush = Brush(0x00C0C0);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CIRCLE, &c, nullptr), YX_OK);
    _VECTORPIE pie{};
    pie.Object = Head(VECTOR_PIE, 120);
    pie.Point = At(130, 90);
    pie.Radius = 22;
    pie.StartAngle = 30;
    pie.SweepAngle = 250;
    pie.Pen = Pen(0x000000);
    pie.Brush = Brush(0xC000C0);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_PIE, &pie, nullptr), YX_OK);

    const std::vector<uint32_t> mine = Render(&d);
    Emitter e;
    ASSERT_EQ(Y_VecEnumObjectsRaw(&d, Emitter::Each, &e), YX_OK);
    const std::vector<uint32_t> gs = Ghostscript(e.ps);
    Dump(mine, gs);
    EXPECT_EQ(InkUnmatched(mine, gs), 0) << "inked here, not by gs";
    EXPECT_EQ(InkUnmatched(gs, mine), 0) << "inked by gs, not here";
    EXPECT_EQ(FillMismatch(mine, gs), 0);
    // the winding star's centre is filled, the alternate one's is not
    EXPECT_EQ(mine[75 * W + 30], Rgb(0xC00000));
    EXPECT_EQ(mine[75 * W + 85], 0xFFFFFFu);

    // a turned camera with perspective: the emitter places every point
    // through the drawing's projection, gs draws between them
    _VECTORCAMERA cam{};
    cam.nSize = 60;
    ASSERT_EQ(Y_VecGetCamera(&d, &cam), YX_OK);
    cam.Theta = -15, cam.Phi = -25, cam.UsePerspective = 1;
    ASSERT_EQ(Y_VecSetCamera(&d, &cam), YX_OK);
    const std::vector<uint32_t> turned = Render(&d);
    Emitter t;
    Emitter::projection = &d;
    ASSERT_EQ(Y_VecEnumObjectsRaw(&d, Emitter::Each, &t), YX_OK);
    Emitter::projection = nullptr;
    const std::vector<uint32_t> gsTurned = Ghostscript(t.ps);
    Dump(turned, gsTurned);
    int inked = 0;
    for (size_t i = 0; i < turned.size(); ++i) inked += turned[i] != 0xFFFFFF && turned[i] != mine[i];
    EXPECT_GT(inked, 500) << "the camera moved the picture";
    EXPECT_EQ(InkUnmatched(turned, gsTurned), 0) << "inked here, not by gs";
    EXPECT_EQ(InkUnmatched(gsTurned, turned), 0) << "inked by gs, not here";
    EXPECT_EQ(FillMismatch(turned, gsTurned), 0);
}

TEST(VectorPaint, SelectedObjectsComeLastAndModesApply) {
    Drawing d;
    const _VECTORLAYER first = ActiveLayer(&d, "first");
    SetUpView(&d);
    _VECTORMARKER plain{};
    plain.nSize = 44;
    ASSERT_EQ(Y_VecSetMarker(&d, &plain), YX_OK);
    const _VECTOROBJECT a = AddPolygon(&d, {At(10, 10), At(10, 60), At(60, 60), At(60, 10)}, 2, 0, 0x0000FF, &first);
    const _VECTORLAYER second = ActiveLayer(&d, "second");
    AddPolygon(&d, {At(30, 30), At(30, 80), At(80, 80), At(80, 30)}, 2, 0, 0xFF0000, &second);
    std::vector<uint32_t> px = Render(&d);
    EXPECT_EQ(px[45 * W + 45], Rgb(0xFF0000)); // the later layer on top
    _VECTOROBJECT sel = a;
    ASSERT_EQ(Y_VecSelectObject(&d, &sel, 1), YX_OK);
    px = Render(&d);
    EXPECT_EQ(px[45 * W + 45], Rgb(0x0000FF)); // selected: painted after everything
    // outlines only with polygon mode LINE
    ASSERT_EQ(Y_VecSetPolygonMode(&d, VECTOR_POLYGON_LINE), YX_OK);
    px = Render(&d);
    EXPECT_EQ(px[45 * W + 45], 0xFFFFFFu);
    EXPECT_EQ(px[30 * W + 55], 0u); // the red square's top edge, in its black pen
    // erase 0 leaves the pixels around the objects as they were
    px = Render(&d, 0, 0x123456);
    EXPECT_EQ(px[100 * W + 150], 0x123456u);
    px = Render(&d, 1, 0x123456);
    EXPECT_EQ(px[100 * W + 150], 0xFFFFFFu);
}

TEST(VectorPaint, PaintDCNeedsTheGdiEngine) {
    Drawing d;
    ActiveLayer(&d);
    SetUpView(&d);
    const POINT centred{0, 0};
    Y_VecSetPan(&d, &centred); // drawing (x, y) at window (x + 80, 60 - y)
    AddPolygon(&d, {P(-60, -40), P(-60, 0), P(-20, 0), P(-20, -40)}, 2, 0, 0x0000FF);
    Surface s;
    const RECT dst{0, 0, W / 2, H / 2};
    d->nEngine = VECTOR_ENGINE_OPENGL; // as if that engine were attached
    EXPECT_EQ(Y_VecPaintDC(s.dc, &d, W, H, nullptr, nullptr, &dst, nullptr, 1), 6);
    d->nEngine = VECTOR_ENGINE_GDI;
    for (int i = 0; i < W * H; ++i) s.bits[i] = 0x00FF00;
    ASSERT_EQ(Y_VecPaintDC(s.dc, &d, W, H, nullptr, nullptr, &dst, nullptr, 1), YX_OK);
    EXPECT_EQ(s.At(20, 40), Rgb(0x0000FF));    // the (red) square at half size
    EXPECT_EQ(s.At(60, 10), 0xFFFFFFu);        // background inside the destination
    EXPECT_EQ(s.At(W - 5, H - 5), 0x00FF00u);  // outside it: untouched
    RECT vp{};
    Y_VecGetViewport(&d, &vp);
    EXPECT_EQ(vp.right, W); // the drawing's own view is back
    // a realised bitmap holds the picture of the drawing's own view
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_InitBitmap(&b, W, H, 24), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_NOTILES), YX_OK);
    ASSERT_EQ(Y_VecRealize(&b, &d, 1), YX_OK);
    HDC bdc = Y_CreateYorlDC(&b);
    EXPECT_EQ(GetPixel(bdc, 40, 80), 0x0000FFu); // the red square
    EXPECT_EQ(GetPixel(bdc, 120, 100), 0xFFFFFFu);
    Y_DeleteYorlDC(bdc);
    Y_FreeBitmap(&b);
}

TEST(VectorPaint, TextClonesAndStockShapesAgainstGhostscript) {
    auto compare = [](_VECTORHANDLE *h, const char *what) {
        const std::vector<uint32_t> mine = Render(h);
        Emitter e;
        ASSERT_EQ(Y_VecEnumObjectsRaw(h, Emitter::Each, &e), YX_OK);
        const std::vector<uint32_t> gs = Ghostscript(e.ps);
        Dump(mine, gs);
        EXPECT_EQ(InkUnmatched(mine, gs), 0) << what << ": inked here, not by gs";
        EXPECT_EQ(InkUnmatched(gs, mine), 0) << what << ": inked by gs, not here";
        EXPECT_EQ(FillMismatch(mine, gs), 0) << what;
    };
    {
        Drawing d;
        ActiveLayer(&d);
        SetUpView(&d);
        _VECTORTEXT t{};
        t.Object = Head(VECTOR_TEXT, 184);
        t.Point = At(8, 8);
        t.Text = const_cast<char *>("Yorvex");
        t.CharHeight = 40;
        t.Pen = Pen(0);
        t.Brush = Brush(0x2080E0);
        t.Font.nSize = 64;
        std::strcpy(t.Font.LogFont.lfFaceName, "Arial");
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_TEXT, &t, nullptr), YX_OK);
        // a clone, twice as large and a quarter turn round, of a group's triangle
        _VECTORGROUPDESC gd = GroupDesc("tri");
        _VECTORGROUP g{};
        ASSERT_EQ(Y_VecAddGroup(&d, &gd, &g, 0), YX_OK);
        std::vector<_VECTORPOINT> tri = {P(0, 0), P(20, 0), P(0, 10)};
        _VECTORCURVECLOSED poly = Polygon(tri, 2, Pen(0), Brush(0x40C040));
        ASSERT_EQ(Y_VecAddObjectToGroup(&d, &g, VECTOR_POLYGON, &poly, nullptr), YX_OK);
        _VECTORCLONE c{};
        c.Object = Head(VECTOR_CLONE, 164);
        c.Point = At(100, 80);
        c.Group = g;
        c.Pen = Pen(0);
        c.Brush = Brush(0);
        c.Scale = P(2, 2, 2);
        c.Rotation = P(0, 0, 90);
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CLONE, &c, nullptr), YX_OK);
        compare(&d, "text and clone");
    }
    // every stock shape, 48 to a sheet in cells of 20 pixels
    for (int sheet = 0; sheet * 48 < 105; ++sheet) {
        Drawing d;
        ActiveLayer(&d);
        SetUpView(&d);
        for (int k = 0; k < 48 && sheet * 48 + k < 105; ++k) {
            const int id = sheet * 48 + k, x = (k % 8) * 20, y = (k / 8) * 20;
            _VECTORSTOCK s{};
            s.Object = Head(VECTOR_STOCK, 136);
            s.StockID = id;
            s.DllName = const_cast<char *>("yxvecstock");
            s.Point[0] = At(x + 2, y + 18);
            s.Point[1] = At(x + 18, y + 2);
            s.Pen = Pen(0);
            s.Brush = Brush(static_cast<COLORREF>(0x204080 + id * 0x010203));
            ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_STOCK, &s, nullptr), YX_OK) << id;
        }
        compare(&d, ("stock sheet " + std::to_string(sheet)).c_str());
    }
}

// A clone scaled far past the int range projects its bounds onto the int
// limits; rejecting it must not step past them.
TEST(VectorPaint, ClonesWithBoundsAtTheIntLimitsAreRejected) {
    Drawing d;
    ActiveLayer(&d);
    SetUpView(&d);
    _VECTORGROUPDESC gd = GroupDesc("dot");
    _VECTORGROUP g{};
    ASSERT_EQ(Y_VecAddGroup(&d, &gd, &g, 0), YX_OK);
    std::vector<_VECTORPOINT> seg = {P(0, 0), P(0, 0), P(0, 0)};
    _VECTORCURVECLOSED poly = Polygon(seg, 2, Pen(0), Brush(0x40C040));
    ASSERT_EQ(Y_VecAddObjectToGroup(&d, &g, VECTOR_POLYGON, &poly, nullptr), YX_OK);
    _VECTORCLONE c{};
    c.Object = Head(VECTOR_CLONE, 164);
    c.Point = At(1e15, 1e15);
    c.Group = g;
    c.Pen = Pen(0);
    c.Brush = Brush(0);
    c.Scale = P(1, 1, 1);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CLONE, &c, nullptr), YX_OK);
    const std::vector<uint32_t> mine = Render(&d);
    EXPECT_EQ(std::count(mine.begin(), mine.end(), mine.front()), static_cast<long>(mine.size())); // nothing drawn
}

namespace {

// A raster of a 2 x 2 bitmap (red, green over blue, white) between the
// window corners (x0, y0) and (x1, y1).
_VECTOROBJECT AddRaster(_VECTORHANDLE *h, int x0, int y0, int x1, int y1) {
    struct_YORL_Bitmap image{};
    EXPECT_EQ(Y_InitBitmap(&image, 2, 2, 24), YX_OK);
    EXPECT_EQ(Y_AllocateBitmap(&image, ALLOC_NOTILES), YX_OK);
    HDC bdc = Y_CreateYorlDC(&image);
    SetPixel(bdc, 0, 0, 0x0000FF);
    SetPixel(bdc, 1, 0, 0x00FF00);
    SetPixel(bdc, 0, 1, 0xFF0000);
    SetPixel(bdc, 1, 1, 0xFFFFFF);
    Y_DeleteYorlDC(bdc);
    _VECTORRASTER r{};
    r.Object = Head(VECTOR_RASTER, 248);
    r.Point[0] = At(x0, y1);
    r.Point[1] = At(x1, y0);
    r.Bitmap.nSize = 160;
    r.Bitmap.Bitmap = image;
    _VECTOROBJECT o{};
    EXPECT_EQ(Y_VecAddObject(h, nullptr, VECTOR_RASTER, &r, &o), YX_OK);
    Y_FreeBitmap(&image);
    return o;
}

} // namespace

TEST(VectorPaint, RastersStretchRotateAndMapPerPixel) {
    Drawing d;
    ActiveLayer(&d);
    SetUpView(&d);
    AddRaster(&d, 20, 20, 60, 60);
    std::vector<uint32_t> px = Render(&d);
    EXPECT_EQ(px[25 * W + 25], 0xFF0000u); // top left: red
    EXPECT_EQ(px[25 * W + 55], 0x00FF00u);
    EXPECT_EQ(px[55 * W + 25], 0x0000FFu);
    EXPECT_EQ(px[55 * W + 55], 0xFFFFFFu);
    EXPECT_EQ(px[10 * W + 10], 0xFFFFFFu);
    // shown through a clone turned a quarter round: the picture turns with it,
    // and what is painted after it is not clipped to it
    Drawing r;
    ActiveLayer(&r);
    SetUpView(&r);
    _VECTORGROUPDESC gd = GroupDesc("raster");
    _VECTORGROUP g{};
    ASSERT_EQ(Y_VecAddGroup(&r, &gd, &g, 0), YX_OK);
    {
        struct_YORL_Bitmap image{};
        ASSERT_EQ(Y_InitBitmap(&image, 2, 2, 24), YX_OK);
        ASSERT_EQ(Y_AllocateBitmap(&image, ALLOC_NOTILES), YX_OK);
        HDC bdc = Y_CreateYorlDC(&image);
        SetPixel(bdc, 0, 0, 0x0000FF);
        SetPixel(bdc, 1, 0, 0x00FF00);
        SetPixel(bdc, 0, 1, 0xFF0000);
        SetPixel(bdc, 1, 1, 0xFFFFFF);
        Y_DeleteYorlDC(bdc);
        _VECTORRASTER ras{};
        ras.Object = Head(VECTOR_RASTER, 248);
        ras.Point[0] = P(-20, -20);
        ras.Point[1] = P(20, 20);
        ras.Bitmap.nSize = 160;
        ras.Bitmap.Bitmap = image;
        ASSERT_EQ(Y_VecAddObjectToGroup(&r, &g, VECTOR_RASTER, &ras, nullptr), YX_OK);
        Y_FreeBitmap(&image);
    }
    _VECTORCLONE c{};
    c.Object = Head(VECTOR_CLONE, 164);
    c.Point = At(40, 40);
    c.Group = g;
    c.Flags = VECTOR_CLONE_USE_POINT_AS_ORIGIN;
    c.Pen = Pen(0);
    c.Brush = Brush(0);
    c.Scale = P(1, 1, 1);
    c.Rotation = P(0, 0, 90);
    ASSERT_EQ(Y_VecAddObject(&r, nullptr, VECTOR_CLONE, &c, nullptr), YX_OK);
    AddLine(&r, At(100, 10), At(150, 10));
    px = Render(&r);
    EXPECT_EQ(px[28 * W + 28], 0x00FF00u); // top left: what was top right
    EXPECT_EQ(px[28 * W + 52], 0xFFFFFFu);
    EXPECT_EQ(px[52 * W + 52], 0x0000FFu);
    EXPECT_EQ(px[52 * W + 28], 0xFF0000u); // bottom left: what was top left
    EXPECT_EQ(px[10 * W + 125], 0u);       // the line after it
    // per pixel under a camera that is not a plain front view: every pixel of
    // the picture comes from the bitmap, the edges too
    Drawing v;
    ActiveLayer(&v);
    SetUpView(&v);
    AddRaster(&v, 20, 20, 60, 60);
    _VECTORCAMERA cam{};
    ASSERT_EQ(Y_VecGetCamera(&v, &cam), YX_OK);
    cam.Theta = 1e-9;
    ASSERT_EQ(Y_VecSetCamera(&v, &cam), YX_OK);
    px = Render(&v);
    int painted = 0;
    for (int y = 18; y <= 62; ++y)
        for (int x = 18; x <= 62; ++x) {
            const uint32_t v = px[y * W + x];
            EXPECT_TRUE(v == 0xFF0000 || v == 0x00FF00 || v == 0x0000FF || v == 0xFFFFFF) << x << "," << y;
            painted += v != 0xFFFFFF;
        }
    EXPECT_GT(painted, 3 * 38 * 38 / 4 - 80);
    EXPECT_EQ(px[21 * W + 21], 0xFF0000u); // the top-left corner pixel reads the top-left bitmap pixel
}

// Objects' ROP2 modes mix their fills and outlines with what lies below,
// for rectangles (Polygon) and paths (their fill) alike.
TEST(VectorPaint, Rop2ModesMixWithTheBackground) {
    struct Case {
        int rop;
        uint32_t (*mix)(uint32_t p, uint32_t d);
    } cases[] = {
        {VECTOR_R2_COPYPEN, [](uint32_t p, uint32_t) { return p; }},
        {VECTOR_R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; }},
        {VECTOR_R2_NOT, [](uint32_t, uint32_t d) { return ~d & 0xFFFFFF; }},
        {VECTOR_R2_MASKPEN, [](uint32_t p, uint32_t d) { return p & d; }},
        {VECTOR_R2_MERGEPEN, [](uint32_t p, uint32_t d) { return p | d; }},
        {VECTOR_R2_NOTCOPYPEN, [](uint32_t p, uint32_t) { return ~p & 0xFFFFFF; }},
        {VECTOR_R2_NOP, [](uint32_t, uint32_t d) { return d; }},
    };
    const uint32_t background = 0x3366CC, fill = 0x55AA0F; // 0x00RRGGBB
    for (const auto &c : cases) {
        Drawing d;
        ActiveLayer(&d);
        SetUpView(&d);
        Y_VecSetBackgroundColor(&d, Rgb(background)); // Rgb swaps both ways
        std::vector<_VECTORPOINT> sq = {At(10, 10), At(10, 50), At(50, 50), At(50, 10)};
        _VECTORCURVECLOSED poly = Polygon(sq, 2, Pen(Rgb(fill)), Brush(Rgb(fill)));
        poly.Object.nROP = c.rop;
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYGON, &poly, nullptr), YX_OK);
        _VECTORCIRCLE circle{};
        circle.Object = Head(VECTOR_CIRCLE, 104);
        circle.Object.nROP = c.rop;
        circle.Point = At(100, 60);
        circle.Radius = 25;
        circle.Pen = Pen(Rgb(fill));
        circle.Brush = Brush(Rgb(fill));
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CIRCLE, &circle, nullptr), YX_OK);
        const std::vector<uint32_t> px = Render(&d);
        const uint32_t want = c.mix(fill, background);
        EXPECT_EQ(px[30 * W + 30], want) << "polygon, ROP2 " << c.rop;
        EXPECT_EQ(px[60 * W + 100], want) << "path, ROP2 " << c.rop;
        EXPECT_EQ(px[100 * W + 150], background) << "ROP2 " << c.rop;
    }
}

namespace {

// A 40 x 30 picture from the platform oracle's pens table: runs
// y:x0-x1=RRGGBB of what is not white.
std::vector<uint32_t> OracleRuns(const std::string &runs) {
    std::vector<uint32_t> px(40 * 30, 0xFFFFFF);
    std::istringstream in(runs);
    std::string group;
    while (in >> group) {
        std::istringstream g(group);
        std::string run;
        while (std::getline(g, run, ',')) {
            int y, x0, x1;
            unsigned c;
            if (std::sscanf(run.c_str(), "%d:%d-%d=%x", &y, &x0, &x1, &c) != 4 || y < 0 || y >= 30) continue;
            for (int x = std::max(x0, 0); x < std::min(x1, 40); ++x) px[static_cast<size_t>(y * 40 + x)] = c;
        }
    }
    return px;
}

std::map<std::string, std::string> OracleRows() {
    std::ifstream f(YX_SOURCE_DIR "/platform/tests/data/gdi-oracle/pens.txt");
    EXPECT_TRUE(f.good());
    std::map<std::string, std::string> rows;
    std::string line;
    while (std::getline(f, line)) {
        const size_t eq = line.find(" = ");
        if (line.compare(0, 2, "D ") == 0 && eq != std::string::npos) rows[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return rows;
}

} // namespace

// Objects' ROP2 modes and hatched brushes give the pixels of the platform
// oracle's pens table (Wine) for the same shapes: the table's rectangle and
// line under all 16 ROP2 modes over its gradient, and its rectangle and star
// with both hatches under solid pens. The renderer draws with a transparent
// background, so the table's opaque hatch gaps (its yellow) are left white.
TEST(VectorPaint, Rop2AndHatchesEqualTheOracleTable) {
    const std::map<std::string, std::string> rows = OracleRows();
    auto render = [](_VECTORHANDLE *h, bool gradient) {
        Surface s;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                s.bits[y * W + x] = gradient ? (x < 20 ? 0xFFu : 0x0Fu) << 16 | static_cast<uint32_t>(y * 8 & 0xFF) << 8 |
                                                   static_cast<uint32_t>(x * 6 & 0xFF)
                                             : 0xFFFFFFu;
        EXPECT_EQ(Y_VecRenderDC(s.dc, h, 0), YX_OK);
        std::vector<uint32_t> v(40 * 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) v[static_cast<size_t>(y * 40 + x)] = s.At(x, y);
        return v;
    };
    auto differ = [](const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    };
    for (int rop = VECTOR_R2_BLACK; rop <= VECTOR_R2_WHITE; ++rop) {
        const std::string head = "D rop2 " + std::to_string(rop);
        ASSERT_EQ(rows.count(head), 1u) << head;
        Drawing d;
        ActiveLayer(&d);
        SetUpView(&d);
        _VECTORRECTANGLE r = Rect(At(5, 4), At(29, 19), Pen(RGB(0x9C, 0x35, 0xE2), 3), Brush(RGB(0x1B, 0xA7, 0x66)));
        r.Object.nROP = rop;
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
        _VECTORLINE l = Line(At(0, 29), At(39, 0), Pen(RGB(0x9C, 0x35, 0xE2), 3));
        l.Object.nROP = rop;
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_LINE, &l, nullptr), YX_OK);
        const auto got = render(&d, true), want = OracleRuns(rows.at(head));
        std::string map;
        for (int y = 0; y < 30; ++y, map += '\n')
            for (int x = 0; x < 40; ++x) map += got[y * 40 + x] == want[y * 40 + x] ? '.' : 'X';
        EXPECT_EQ(differ(got, want), 0) << head << "\n" << map;
    }
    static const int star[][2] = {{20, 2}, {28, 27}, {6, 11}, {34, 11}, {12, 27}};
    struct SolidPen {
        int style, width;
    };
    for (const SolidPen pen : {SolidPen{0, 1}, SolidPen{0, 2}, SolidPen{0, 3}, SolidPen{0, 5}, SolidPen{5, 1}})
        for (int brush = 2; brush <= 3; ++brush)
            for (const char *shape : {"rectangle", "polygon"}) {
                const std::string head = std::string("D ") + shape + " pen " + std::to_string(pen.style) + " " +
                                         std::to_string(pen.width) + " brush " + std::to_string(brush);
                ASSERT_EQ(rows.count(head), 1u) << head;
                Drawing d;
                ActiveLayer(&d);
                SetUpView(&d);
                _VECTORBRUSH b = Brush(RGB(0, 128, 0), VECTOR_BS_HATCHED);
                b.LogBrush.lbHatch = brush == 2 ? HS_CROSS : HS_DIAGCROSS;
                const _VECTORPEN p = Pen(RGB(200, 0, 0), pen.width, pen.style);
                if (shape[0] == 'r') {
                    _VECTORRECTANGLE r = Rect(At(5, 4), At(29, 19), p, b);
                    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
                } else {
                    std::vector<_VECTORPOINT> pts;
                    for (const auto &q : star) pts.push_back(At(q[0], q[1]));
                    _VECTORCURVECLOSED poly = Polygon(pts, brush == 3 ? WINDING : ALTERNATE, p, b);
                    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYGON, &poly, nullptr), YX_OK);
                }
                std::vector<uint32_t> want = OracleRuns(rows.at(head));
                for (uint32_t &c : want)
                    if (c == 0xFFFF00) c = 0xFFFFFF;
                EXPECT_EQ(differ(render(&d, false), want), 0) << head;
            }
}

// A pen colour equal to an entry of the drawing's palette is drawn as that
// entry's index: on a DC with the default palette, index 5 shows the default
// palette's entry 5, not the red of the drawing's entry.
// Eight entries of a blue ramp, entry 5 red and the given entry 7.
HPALETTE EightEntries(PALETTEENTRY seventh) {
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[7];
    } lp{};
    lp.head.palVersion = 0x300;
    lp.head.palNumEntries = 8;
    PALETTEENTRY *e = lp.head.palPalEntry;
    for (int i = 0; i < 8; ++i) e[i] = PALETTEENTRY{static_cast<BYTE>(i * 9), 40, 200, 0};
    e[5] = PALETTEENTRY{255, 0, 0, 0};
    e[7] = seventh;
    return CreatePalette(&lp.head);
}

TEST(VectorPaint, ColoursEqualToAPaletteEntryBecomeItsIndex) {
    HPALETTE pal = EightEntries(PALETTEENTRY{63, 40, 200, 0});
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY def[8]{};
    ASSERT_EQ(GetPaletteEntries(reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 8, def), 8u);
    const uint32_t entry5 = static_cast<uint32_t>(def[5].peRed) << 16 | def[5].peGreen << 8 | def[5].peBlue;
    ASSERT_NE(entry5, 0xFF0000u);
    Drawing d;
    ActiveLayer(&d);
    SetUpView(&d);
    AddPolygon(&d, {At(10, 10), At(10, 40), At(40, 40), At(40, 10)}, 2, RGB(255, 0, 0), RGB(0, 0, 255));
    ASSERT_EQ(Y_VecSetPalette(&d, pal), YX_OK);
    std::vector<uint32_t> px = Render(&d);
    EXPECT_EQ(px[10 * W + 25], entry5) << "the red pen names entry 5";
    EXPECT_EQ(px[25 * W + 25], 0x0000FFu) << "a colour outside the palette stays itself";
    ASSERT_EQ(Y_VecSetPalette(&d, nullptr), YX_OK);
    px = Render(&d);
    EXPECT_EQ(px[10 * W + 25], 0xFF0000u);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
}

// A poly-draw path that opens with a line starts at its own first point,
// not where the object painted before it ended.
TEST(VectorPaint, PathsOpeningWithALineStartAtTheirFirstPoint) {
    Drawing d;
    ActiveLayer(&d);
    SetUpView(&d);
    std::vector<_VECTORPOINT> first = {At(10, 10), At(20, 10)};
    std::vector<uint8_t> firstTypes = {VECTOR_PT_MOVETO, VECTOR_PT_LINETO};
    _VECTORPOLYDRAW a = PolyDraw(first, firstTypes);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYDRAW, &a, nullptr), YX_OK);
    std::vector<_VECTORPOINT> pts = {At(100, 100), At(140, 100), At(140, 60)};
    std::vector<uint8_t> types = {VECTOR_PT_LINETO, VECTOR_PT_LINETO, VECTOR_PT_LINETO};
    _VECTORPOLYDRAW pd = PolyDraw(pts, types);
    pd.Brush = Brush(0xFFFFFF, VECTOR_BS_NULL);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYDRAW, &pd, nullptr), YX_OK);
    const std::vector<uint32_t> px = Render(&d);
    EXPECT_NE(px[100 * W + 120], 0xFFFFFFu) << "the path's own line";
    int stray = 0;
    for (int x = 25; x < 95; ++x) stray += px[(10 + (x - 20) * 90 / 80) * W + x] != 0xFFFFFF;
    EXPECT_EQ(stray, 0);
}

// A drawing zoomed far in: a circle whose radius is a million pixels, drawn
// with a wide pen, shows the piece of its rim that crosses the view (a band
// along the straight-looking edge) and its fill below it, and the wide
// stroke is not built along the whole rim.
TEST(VectorPaint, ZoomedInWidePenCircleShowsItsRim) {
    Drawing d;
    ActiveLayer(&d);
    SetUpView(&d);
    _VECTORCIRCLE c{};
    c.Object = Head(VECTOR_CIRCLE, 104);
    const double r = 1e6;
    c.Point = At(80, 60 + r); // the top of the rim at window row 60
    c.Radius = r;
    c.Pen = Pen(0x0000C0, 5);
    c.Brush = Brush(0x00C000);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CIRCLE, &c, nullptr), YX_OK);
    const std::vector<uint32_t> px = Render(&d);
    for (int x : {0, 80, W - 1}) {
        EXPECT_EQ(px[50 * W + x], 0xFFFFFFu) << x;
        EXPECT_EQ(px[60 * W + x], Rgb(0x0000C0)) << x;
        EXPECT_EQ(px[80 * W + x], Rgb(0x00C000)) << x;
    }
}

// Y_VecPaintDC into a DC of the caller's: a panned view is shifted by its
// pan once, and colours that name entries of the drawing's palette show
// those entries, as in the engine's own paint.
TEST(VectorPaint, PaintDCOfAPannedDrawingWithAPalette) {
    Drawing d;
    ActiveLayer(&d);
    SetUpView(&d);
    const POINT pan{20, 0}; // drawing (x, y) at window (x + 60, 60 - y)
    Y_VecSetPan(&d, &pan);
    AddPolygon(&d, {P(-60, -40), P(-60, 0), P(-20, 0), P(-20, -40)}, 2, 0, 0x0000FF);
    Surface s;
    const RECT half{0, 0, W / 2, H / 2};
    ASSERT_EQ(Y_VecPaintDC(s.dc, &d, W, H, nullptr, nullptr, &half, nullptr, 1), YX_OK);
    EXPECT_EQ(s.At(10, 40), Rgb(0x0000FF)); // window (20, 80) at half size
    EXPECT_EQ(s.At(25, 40), 0xFFFFFFu);     // window (50, 80): right of the square
    // the whole view at its own size: pixel for pixel the renderer's
    const RECT all{0, 0, W, H};
    ASSERT_EQ(Y_VecPaintDC(s.dc, &d, W, H, nullptr, nullptr, &all, nullptr, 1), YX_OK);
    const std::vector<uint32_t> direct = Render(&d);
    int differ = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) differ += s.At(x, y) != direct[size_t(y) * W + x];
    EXPECT_EQ(differ, 0);
    // red and white named by the palette's entries 5 and 7
    HPALETTE pal = EightEntries(PALETTEENTRY{255, 255, 255, 0});
    ASSERT_EQ(Y_VecSetPalette(&d, pal), YX_OK);
    ASSERT_EQ(Y_VecPaintDC(s.dc, &d, W, H, nullptr, nullptr, &all, nullptr, 1), YX_OK);
    EXPECT_EQ(s.At(20, 80), Rgb(0x0000FF));
    EXPECT_EQ(s.At(120, 20), 0xFFFFFFu);
    ASSERT_EQ(Y_VecSetPalette(&d, nullptr), YX_OK);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
}

} // namespace paint_test
