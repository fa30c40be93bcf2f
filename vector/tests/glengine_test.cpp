// The OpenGL view engine, through the kernel: attaching compiles and locks,
// paints replay the list under the drawing's current settings. Pictures are
// checked against ghostscript rendering the same drawing placed by the
// engine's projection.
#include "../engines/opengl/gl_record.h"
#include "engine_view.h"
#include "gs_render.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// own namespace: the tests of a program are compiled as one unit
namespace glengine_test {

using namespace vt;

namespace {

// Rows and columns are indexed as y * W + x with row 0 at the top, so drawing y, which points up,
// is flipped wherever a pixel is looked up.
constexpr int W = kViewW, H = kViewH;

struct GlView : EngineView {
    int Attach(uint32_t flags = 0) { return Y_VecAttachToWindow(wnd, &d, VECTOR_ENGINE_OPENGL, flags); }
};

// A COLORREF keeps red in the low byte and the pictures keep it in the high one, so the outer
// bytes swap: 0xC00000 (blue 192) becomes 0x0000C0.
uint32_t Rgb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// PostScript of what the engine draws, placed as its front orthographic
// view places the drawing: fills without outlines, line-like objects and
// curved objects' outlines as thinnest strokes.
struct GlEmitter {
    // cx, cy is the drawing point at the middle of the view, u the drawing length of half its
    // height, and aspect its width over its height. They must match the engine's compiled values
    // or the whole oracle picture shifts or scales.
    double cx, cy, u, aspect;
    std::string ps;
    void Pt(double x, double y, const char *op) {
        // normalised device coordinates, then PostScript points (y up)
        const double nx = (x - cx) / u, ny = (y - cy) / u;
        char b[96];
        // With centre (80, 60), u 80 and aspect 4/3, drawing point (10, 10) gives nx -0.875 and ny
        // -0.625, hence PostScript 27.5 22.5.
        std::snprintf(b, sizeof b, "%.4f %.4f %s\n", (nx + aspect) * W / (2 * aspect), (ny + 1) * H / 2, op);
        ps += b;
    }
    void Colour(COLORREF c) {
        char b[64];
        std::snprintf(b, sizeof b, "%g %g %g setrgbcolor\n", (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                      ((c >> 16) & 0xFF) / 255.0);
        ps += b;
    }
    // Enumeration callback that appends one object's path and paint operators to ps, in the order
    // it is called, so later objects cover earlier ones. An unhandled type records a failure and
    // returns 0 instead of 1, so a new object type in the test drawing needs a case here.
    static int Each(_VECTORHANDLE *h, _VECTOROBJECT *o, void *user) {
        auto *e = static_cast<GlEmitter *>(user);
        switch (o->nType) {
        case VECTOR_LINE: {
            _VECTORLINE l{};
            Y_VecGetObject(h, o, VECTOR_LINE, &l);
            e->Pt(l.Point[0].x, l.Point[0].y, "moveto");
            e->Pt(l.Point[1].x, l.Point[1].y, "lineto");
            // The colour may follow the path because PostScript reads it only when stroke or fill
            // runs, and setrgbcolor leaves the current path alone.
            e->Colour(l.Pen.LogPen.lopnColor);
            // A line width of 0 asks for the thinnest line the device can draw, about one pixel at
            // any scale.
            e->ps += "0 setlinewidth stroke\n";
            break;
        }
        case VECTOR_RECTANGLE: {
            _VECTORRECTANGLE r{};
            Y_VecGetObject(h, o, VECTOR_RECTANGLE, &r);
            e->Pt(r.Point[0].x, r.Point[0].y, "moveto");
            e->Pt(r.Point[0].x, r.Point[1].y, "lineto");
            e->Pt(r.Point[1].x, r.Point[1].y, "lineto");
            e->Pt(r.Point[1].x, r.Point[0].y, "lineto");
            // Only the brush is used; the pen gets no stroke, in keeping with fills that have no
            // outline.
            e->Colour(r.Brush.LogBrush.lbColor);
            e->ps += "closepath fill\n";
            break;
        }
        case VECTOR_POLYGON: {
            _VECTORCURVECLOSED c{};
            Y_VecGetObject(h, o, VECTOR_POLYGON, &c);
            // The first point has to be a moveto, since lineto without a current point is a
            // PostScript error.
            for (int32_t i = 0; i < c.PointCount; ++i) e->Pt(c.Point[i].x, c.Point[i].y, i ? "lineto" : "moveto");
            e->Colour(c.Brush.LogBrush.lbColor);
            e->ps += "closepath fill\n";
            // The points in c are read above, so the release has to come after the loop. The line
            // and rectangle cases keep their corners inside the structure and make no such call.
            Y_VecFreeObject(VECTOR_POLYGON, &c);
            break;
        }
        case VECTOR_CIRCLE: {
            _VECTORCIRCLE c{};
            Y_VecGetObject(h, o, VECTOR_CIRCLE, &c);
            // The circle is drawn from its outline as points with types, not from centre and
            // radius. A null result skips the loop and strokes an empty path, which then shows up
            // as missing ink.
            const _VECTORPOLYPOINT *p = Y_VecObjectGetPolyPoint(h, o);
            for (int32_t k = 0; p && k < p->PointCount;) {
                const uint8_t t = p->PointType[k];
                // The types follow GDI path data: bit 0 is the close flag, so masking it makes 4
                // and 5 a Bezier point and 6 and 7 a move. A curve takes three points at once, and
                // the bound check keeps k + 2 inside the array.
                if ((t & ~1) == 4 && k + 2 < p->PointCount) {
                    char b[200];
                    // Same mapping as Pt, repeated because curveto takes three coordinate pairs
                    // before a single operator. A change to one has to be made in the other.
                    auto X = [&](int i) { return ((p->Point[i].x - e->cx) / e->u + e->aspect) * W / (2 * e->aspect); };
                    auto Y = [&](int i) { return ((p->Point[i].y - e->cy) / e->u + 1) * H / 2; };
                    std::snprintf(b, sizeof b, "%.4f %.4f %.4f %.4f %.4f %.4f curveto\n", X(k), Y(k), X(k + 1),
                                  Y(k + 1), X(k + 2), Y(k + 2));
                    e->ps += b;
                    k += 3;
                } else {
                    e->Pt(p->Point[k].x, p->Point[k].y, (t & ~1) == 6 ? "moveto" : "lineto");
                    ++k;
                }
            }
            e->Colour(c.Pen.LogPen.lopnColor);
            e->ps += "0 setlinewidth stroke\n";
            break;
        }
        default: ADD_FAILURE() << "no emitter for type " << o->nType; return 0;
        }
        return 1;
    }
};

std::vector<uint32_t> Ghostscript(const std::string &body) { return RunGhostscript(body, W, H); }

// Ink (anything but the background) of a without ink of b within one pixel.
int InkUnmatched(const std::vector<uint32_t> &a, uint32_t abg, const std::vector<uint32_t> &b, uint32_t bbg) {
    // The count goes one way only: ink of b that a lacks is not seen, so callers run it twice with
    // the pictures swapped. The tolerance absorbs the different pixel choices two rasterizers make
    // along the same edge.
    int bad = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (a[y * W + x] == abg) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int X = x + dx, Y = y + dy;
                    // Neighbours outside the picture count as no ink, and the bounds are tested
                    // before b is indexed.
                    near = X >= 0 && Y >= 0 && X < W && Y < H && b[Y * W + X] != bbg;
                }
            bad += !near;
        }
    return bad;
}

// Pixels whose whole 3 x 3 neighbourhood is one fill colour in both
// pictures (the interiors) and that differ.
int InteriorMismatch(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    int bad = 0;
    // Reads all eight neighbours without a bounds check, so x and y must stay at least one pixel
    // inside the picture; the loops below see to that. Thin strokes never qualify, as their
    // neighbourhood also holds background, which leaves fills and empty areas to be compared.
    auto flat = [](const std::vector<uint32_t> &v, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (v[(y + dy) * W + x + dx] != v[y * W + x]) return false;
        return true;
    };
    for (int y = 1; y + 1 < H; ++y)
        for (int x = 1; x + 1 < W; ++x)
            if (flat(a, x, y) && flat(b, x, y) && a[y * W + x] != b[y * W + x]) ++bad;
    return bad;
}

void Dump(const std::vector<uint32_t> &mine, const std::vector<uint32_t> &gs) {
    static int n = 0;
    // The variable's value is a plain prefix of the file name, so a directory needs its trailing
    // slash. Unset, nothing is written.
    const char *dump = std::getenv("YX_VEC_DUMP");
    if (!dump) return;
    FILE *f = std::fopen((std::string(dump) + "gl" + std::to_string(n++) + ".ppm").c_str(), "wb");
    if (!f) return;
    // Twice the view's width: the engine's picture is the left half and ghostscript's the right,
    // which makes a difference easy to spot.
    std::fprintf(f, "P6\n%d %d\n255\n", 2 * W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 2 * W; ++x) {
            const uint32_t v = x < W ? mine[y * W + x] : gs[y * W + x - W];
            std::fputc(v >> 16 & 0xFF, f), std::fputc(v >> 8 & 0xFF, f), std::fputc(v & 0xFF, f);
        }
    std::fclose(f);
}

_VECTOROBJECT AddPolygon(_VECTORHANDLE *h, std::vector<_VECTORPOINT> pts, COLORREF brush) {
    _VECTORCURVECLOSED c = Polygon(pts, 2, Pen(0), Brush(brush));
    _VECTOROBJECT o{};
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and do
    // not compile in a function that returns one. After a failure the zeroed or partly filled
    // handle still goes back to the caller.
    EXPECT_EQ(Y_VecAddObject(h, nullptr, VECTOR_POLYGON, &c, &o), YX_OK);
    return o;
}

} // namespace

TEST_F(GlView, FrontViewAgainstGhostscript) {
    _VECTORLINE l = Line(P(10, 10), P(70, 40), Pen(0x0000C0));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_LINE, &l, nullptr), YX_OK);
    // The two triangles wind in opposite directions so that an engine which culled or coloured
    // faces by orientation would fail on one of them.
    AddPolygon(&d, {P(20, 70), P(60, 70), P(40, 110)}, 0xC00000);           // counter-clockwise
    AddPolygon(&d, {P(70, 60), P(90, 110), P(110, 60)}, 0x00A000);          // clockwise
    _VECTORRECTANGLE r = Rect(P(100, 10), P(150, 40), Pen(0), Brush(0x00C0C0));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    _VECTORCIRCLE c{};
    c.Object = Head(VECTOR_CIRCLE, 104);
    c.Point = P(135, 85);
    c.Radius = 18;
    c.Pen = Pen(0xC000C0);
    c.Brush = Brush(0x00C0C0);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CIRCLE, &c, nullptr), YX_OK);

    // Attaching compiles the list from what the drawing holds now, so every object has to be added
    // before this.
    ASSERT_EQ(Attach(), YX_OK);
    EXPECT_EQ(Y_VecGetEngine(&d), VECTOR_ENGINE_OPENGL);
    std::vector<uint32_t> mine = Realize();
    // For the 160 x 120 view this is centre (80, 60), unit 80 (half the larger extent) and aspect
    // 4/3, the same values At relies on.
    GlEmitter e{W / 2.0, H / 2.0, W / 2.0, static_cast<double>(W) / H, {}};
    ASSERT_EQ(Y_VecEnumObjects(&d, GlEmitter::Each, &e, 0), YX_OK);
    const std::vector<uint32_t> gs = Ghostscript(e.ps);
    Dump(mine, gs);
    // the clear colour is each byte / 256: white clears to 254
    EXPECT_EQ(mine[0], 0xFEFEFEu);
    // 255 / 256 of full scale is 254.004, stored as 0xFE. Raising it to ghostscript's page white
    // keeps InteriorMismatch from counting the whole background as different.
    for (auto &p : mine)
        if (p == 0xFEFEFE) p = 0xFFFFFF;
    EXPECT_EQ(InkUnmatched(mine, 0xFFFFFF, gs, 0xFFFFFF), 0) << "inked here, not by gs";
    EXPECT_EQ(InkUnmatched(gs, 0xFFFFFF, mine, 0xFFFFFF), 0) << "inked by gs, not here";
    EXPECT_EQ(InteriorMismatch(mine, gs), 0);
}

namespace {

_VECTOROBJECT AddRect(_VECTORHANDLE *h, _VECTORPOINT a, _VECTORPOINT b, COLORREF fill,
                      const _VECTORLAYER *l = nullptr) {
    _VECTORRECTANGLE r = Rect(a, b, Pen(0), Brush(fill));
    _VECTOROBJECT o{};
    EXPECT_EQ(Y_VecAddObject(h, l, VECTOR_RECTANGLE, &r, &o), YX_OK);
    return o;
}

// Pixel of drawing point (x, y) in the front view of the fixture: unit 80
// and centre (80, 60), so the height's two units make 120 pixels.
uint32_t At(const std::vector<uint32_t> &px, double x, double y) {
    // Point (30, 30) gives 42.5 and 82.5, so column 42, row 82. Nothing is clamped, and the
    // constants hold only for an unturned, unscaled view with unit 80; drawing points within
    // 0..160 by 0..120 stay inside the picture.
    const int X = static_cast<int>(std::floor(80 + (x - 80) * 0.75)),
              Y = static_cast<int>(std::floor(60 - (y - 60) * 0.75));
    return px[static_cast<size_t>(Y) * W + X];
}

} // namespace

TEST_F(GlView, ListIsCompiledOnceFromVisibleLayersAndTheDrawingLocked) {
    const _VECTORLAYER shown = ActiveLayer(&d, "shown");
    AddRect(&d, P(10, 10), P(50, 50), 0xC00000);
    // The layer is created invisible and its rectangle added before attaching, so the object
    // exists at compile time and only its layer's visibility can keep it out of the list.
    _VECTORLAYERDESC hidden = LayerDesc("hidden", 0);
    _VECTORLAYER later{};
    ASSERT_EQ(Y_VecAddLayer(&d, &hidden, &later, 0), YX_OK);
    AddRect(&d, P(100, 10), P(150, 50), 0x0000C0, &later);
    // types the engine leaves out
    _VECTORELLIPTICALARC arc{};
    arc.Object = Head(VECTOR_ELLIPTICALARC, 112);
    arc.Point = P(80, 90);
    arc.RadiusX = 20, arc.RadiusY = 10, arc.SweepAngle = 180;
    arc.Pen = Pen(0x00C000);
    ASSERT_EQ(Y_VecAddObject(&d, &shown, VECTOR_ELLIPTICALARC, &arc, nullptr), YX_OK);

    ASSERT_EQ(Attach(), YX_OK);
    EXPECT_TRUE(d->bLocked);
    // The lock left by Attach is what refuses the edit, which is why the layer change below
    // unlocks first.
    EXPECT_EQ(Y_VecAddObject(&d, &shown, VECTOR_RECTANGLE, &arc, nullptr), YX_ERR_VEC_LOCKED);
    // shown later, but not in the list
    ASSERT_EQ(Y_VecSetLocked(&d, 0), YX_OK);
    hidden.bVisible = 1;
    ASSERT_EQ(Y_VecSetLayer(&d, &later, &hidden), YX_OK);
    std::vector<uint32_t> px = Realize();
    EXPECT_EQ(At(px, 30, 30), Rgb(0xC00000));
    // Realize replays the list compiled while the layer was hidden; making it visible changes
    // nothing until the next Attach.
    EXPECT_EQ(At(px, 125, 30), 0xFEFEFEu);
    // An ellipse with radii 20 and 10 about (80, 90) crosses this row at x of about 60.03 and
    // 99.97, so the scan runs over both ends of where the arc would be.
    for (int x = 60; x <= 100; ++x) EXPECT_EQ(At(px, x, 90.5), 0xFEFEFEu) << x; // no arc
    // attaching again compiles again
    ASSERT_EQ(Attach(), YX_OK);
    px = Realize();
    EXPECT_EQ(At(px, 125, 30), Rgb(0x0000C0));
}

TEST_F(GlView, RecordCentreExtentsAndUnit) {
    struct Case {
        _VECTORPOINT lo, hi;
        double unit;
    };
    const Case cases[] = {
        {P(5, 5, 5), P(5, 5, 5), 1.0},    // a single point
        {P(0, 0, 0), P(4, 1, 0), 2.0},    // largest extent 4
        {P(0, 0, 0), P(10, 4, 0), 5.0},
        {P(-1, -1, -3), P(1, 1, 3), 3.0}, // z counts too
    };
    // The expected unit is half the largest of the three extents, with 1 in place of 0 for a
    // single point, which would otherwise make the projection divide by zero. In the last case the
    // extents are 2, 2 and 6, giving 3.
    for (const Case &c : cases) {
        // The previous round's Attach locked the drawing, and the new box is set on an unlocked
        // one.
        Y_VecSetLocked(&d, 0);
        ASSERT_EQ(Y_VecSetParallelogram(&d, &c.lo, &c.hi), YX_OK);
        ASSERT_EQ(Attach(), YX_OK);
        // The cast holds only while the OpenGL engine is attached, and the pointer is fetched anew
        // after each Attach.
        const auto *rec = static_cast<const GlEngine *>(d->pEngine);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->nSize, 84u);
        // The list number stays 1 in every round, although each one compiles again.
        EXPECT_EQ(rec->nList, 1);
        EXPECT_EQ(rec->hWnd, wnd);
        EXPECT_DOUBLE_EQ(rec->Unit, c.unit);
        EXPECT_DOUBLE_EQ(rec->Extent[0], c.hi.x - c.lo.x);
        EXPECT_DOUBLE_EQ(rec->Extent[2], c.hi.z - c.lo.z);
        // The centre does not follow the box: the first case is a point at x = 5, yet 80 is
        // expected.
        EXPECT_DOUBLE_EQ(rec->Centre.x, W / 2.0); // the origin at compile time
    }
}

// The drawing is attached once and stays locked; each mode change has to show in the next Realize
// without compiling again.
TEST_F(GlView, EraseAndPolygonModesApplyAtEveryPaint) {
    AddPolygon(&d, {P(20, 20), P(140, 20), P(80, 110)}, 0xC00000);
    ASSERT_EQ(Attach(), YX_OK);
    // erase 0 clears nothing: the bitmap's green stays around the triangle
    std::vector<uint32_t> px = Realize(0, 0x00FF00);
    EXPECT_EQ(At(px, 5, 5), 0x00FF00u);
    EXPECT_EQ(At(px, 80, 50), Rgb(0xC00000));
    // outlines only: the interior is background, the edges are drawn
    ASSERT_EQ(Y_VecSetPolygonMode(&d, VECTOR_POLYGON_LINE), YX_OK);
    px = Realize();
    EXPECT_EQ(At(px, 80, 50), 0xFEFEFEu);
    int edge = 0;
    // The bottom edge lies at y = 20, pixel row 90, and the eleven samples cover rows 86 to 93.
    // Steps of 0.75 pixel can hit the same row twice, so the check asks for at least one match,
    // not exactly one.
    for (int y = 15; y <= 25; ++y) edge += At(px, 80, y) == Rgb(0xC00000);
    EXPECT_GE(edge, 1);

    // points: no edge pixels between the corners
    ASSERT_EQ(Y_VecSetPolygonMode(&d, VECTOR_POLYGON_POINT), YX_OK);
    px = Realize();
    edge = 0;
    for (int y = 15; y <= 25; ++y) edge += At(px, 80, y) == Rgb(0xC00000);
    EXPECT_EQ(edge, 0);
    size_t ink = 0;
    for (uint32_t p : px) ink += p == Rgb(0xC00000);
    // Three corners must leave at least one pixel each; the upper limit allows four per corner and
    // still rules out any drawn edge.
    EXPECT_GE(ink, 3u);
    EXPECT_LE(ink, 12u);
}

TEST_F(GlView, EightBitScreenGetsTheFormatsPalette) {
    AddRect(&d, P(20, 20), P(60, 60), 0x0000FF);
    ASSERT_EQ(Attach(), YX_OK);
    EXPECT_EQ(d->hPalette, nullptr); // other depths leave it alone
    Y_VecSetLocked(&d, 0);
    // The window made at the old depth is replaced, so that the second Attach meets an eight-bit
    // one.
    DestroyWindow(wnd);
    YxTestSetScreen(8, 640, 480, nullptr, 0);
    wnd = NewWindow();
    // From here to the return to 32 bits, results are only stored. A fatal assertion in between
    // would leave the test early and hand the eight-bit screen to the tests that follow.
    const int status = Attach();
    HPALETTE pal = d->hPalette;
    PALETTEENTRY e[256]{};
    const UINT n = pal ? GetPaletteEntries(pal, 0, 256, e) : 0;
    // the picture in the 8-bit window: the red face and the background
    const int painted = status == YX_OK ? Y_VecPaint(nullptr, &d, 1) : status;
    std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
    HDC wdc = GetDC(wnd);
    const bool read = wdc && YxTestReadDc(wdc, 0, 0, W, H, rgb.data());
    const int bits = wdc ? GetDeviceCaps(wdc, BITSPIXEL) : 0;
    if (wdc) ReleaseDC(wnd, wdc);
    YxTestSetScreen(32, 0, 0, nullptr, 0);
    ASSERT_EQ(status, YX_OK);
    EXPECT_EQ(painted, YX_OK);
    ASSERT_TRUE(read);
    EXPECT_EQ(bits, 8);
    std::vector<uint32_t> px(static_cast<size_t>(W) * H);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint32_t>(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
    EXPECT_EQ(At(px, 40, 40), 0xFF0000u);
    // Pure white, not the 0xFEFEFE of the other tests: the 3-3-2 levels have no 254, and the
    // nearest is 255.
    EXPECT_EQ(At(px, 120, 100), 0xFFFFFFu);
    ASSERT_EQ(n, 256u);
    struct Want {
        int index, r, g, b;
    };
    // 3-3-2 (red at shift 0), then the twelve fixed entries
    const Want want[] = {{0, 0, 0, 0},       {7, 255, 0, 0},       {56, 0, 255, 0},      {192, 0, 0, 255},
                         {255, 255, 255, 255}, {3, 128, 0, 0},     {24, 0, 128, 0},      {173, 192, 192, 192},
                         {181, 192, 220, 192}, {236, 166, 202, 240}, {247, 255, 251, 240}, {91, 128, 128, 128},
                         {9, 36, 36, 0}};
    // Bits 0-2 of the index are red, 3-5 green and 6-7 blue. Index 9 is red 1 and green 1, each
    // 255 / 7 or about 36. Index 3 would be red 109 by that rule, so its 128 shows that a fixed
    // entry replaced it.
    for (const Want &w : want) {
        EXPECT_EQ(e[w.index].peRed, w.r) << w.index;
        EXPECT_EQ(e[w.index].peGreen, w.g) << w.index;
        EXPECT_EQ(e[w.index].peBlue, w.b) << w.index;
    }
}

TEST_F(GlView, RasterIsTexturedUpright) {
    // quadrants: red top left, green top right, blue bottom left, yellow
    // bottom right; 300 x 50 becomes a 128 x 64 texture
    struct_YORL_Bitmap image{};
    ASSERT_EQ(Y_InitBitmap(&image, 300, 50, 24), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&image, ALLOC_NOTILES), YX_OK);
    HDC idc = Y_CreateYorlDC(&image);
    const struct {
        RECT rc;
        COLORREF c;
    } quads[] = {{{0, 0, 150, 25}, 0x0000FF}, {{150, 0, 300, 25}, 0x00FF00}, {{0, 25, 150, 50}, 0xFF0000},
                 {{150, 25, 300, 50}, 0x00FFFF}};
    // FillRect leaves out the right and bottom edges, so the quadrants meet at column 150 and row
    // 25 without overlapping.
    for (const auto &q : quads) {
        HBRUSH b = CreateSolidBrush(q.c);
        FillRect(idc, &q.rc, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    Y_DeleteYorlDC(idc);
    _VECTORRASTER r{};
    r.Object = Head(VECTOR_RASTER, 248);
    r.Point[0] = P(20, 20);
    r.Point[1] = P(140, 100);
    r.Bitmap.nSize = 160;
    r.Bitmap.Bitmap = image;
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RASTER, &r, nullptr), YX_OK);
    // Freed before the engine compiles, so the texture can't depend on the caller's pixels still
    // being there.
    Y_FreeBitmap(&image);
    ASSERT_EQ(Attach(), YX_OK);
    const std::vector<uint32_t> px = Realize();
    // Drawing y points up, so y = 80 is the image's top half. The samples lie at least 20 units,
    // or 15 pixels, from the seams at x = 80 and y = 60, clear of any blending between quadrants.
    EXPECT_EQ(At(px, 40, 80), Rgb(0x0000FF));
    EXPECT_EQ(At(px, 120, 80), Rgb(0x00FF00));
    EXPECT_EQ(At(px, 40, 40), Rgb(0xFF0000));
    EXPECT_EQ(At(px, 120, 40), Rgb(0x00FFFF));
    EXPECT_EQ(At(px, 10, 10), 0xFEFEFEu);
}

TEST_F(GlView, CameraAnglesAndPerspectivePlaceVerticesAsNumpyDoes) {
    struct Case {
        const char *name;
        double theta, phi;
        int perspective;
        _VECTORPOINT rotation, scale, translation;
        int viewMode;
    };
    const Case cases[] = {
        {"front", 0, 0, 0, P(0, 0, 0), P(1, 1, 1), P(0, 0, 0), VECTOR_VIEWMODE_FIT},
        {"turned", 30, 40, 0, P(10, 20, 30), P(1.2, 0.8, 1), P(0.1, -0.05, 0), VECTOR_VIEWMODE_FIT},
        {"snapped", 300, 75, 0, P(0, 0, 15), P(1, 1, 1), P(0, 0, 0), VECTOR_VIEWMODE_SNAP},
        {"perspective", 20, 70, 1, P(5, 0, 0), P(1, 1, 1), P(0, 0, 0), VECTOR_VIEWMODE_FIT},
        {"perspective turned", 135, 30, 1, P(0, 25, 0), P(0.9, 0.9, 0.9), P(0, 0.1, 0), VECTOR_VIEWMODE_FIT},
    };
    const _VECTORPOINT points[] = {P(20, 20, 0), P(140, 30, 40), P(80, 60, -30), P(30, 100, 20), P(120, 95, -10)};
    // Each vertex has its own colour, so a pixel found later tells which vertex landed there and
    // swapped vertices can't pass.
    const COLORREF colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF, 0x00FFFF};
    for (int i = 0; i < 5; ++i) {
        _VECTORVERTEX v{};
        v.Object = Head(VECTOR_VERTEX, 80);
        v.Point = points[i];
        v.Pen = Pen(colours[i]);
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_VERTEX, &v, nullptr), YX_OK);
    }
    // Extents of 160, 120 and 80 give unit 80. The box is set before Attach because the unit is
    // fixed when the list is compiled.
    const _VECTORPOINT lo = P(0, 0, -40), hi = P(W, H, 40);
    ASSERT_EQ(Y_VecSetParallelogram(&d, &lo, &hi), YX_OK);
    ASSERT_EQ(Attach(), YX_OK);
    // Fetched once, since the loop never attaches again; all the settings below must take effect
    // at paint time.
    const auto *rec = static_cast<const GlEngine *>(d->pEngine);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        _VECTORCAMERA cam{};
        Y_VecGetCamera(&d, &cam);
        cam.Theta = c.theta, cam.Phi = c.phi, cam.UsePerspective = c.perspective;
        cam.Distance = 160;
        ASSERT_EQ(Y_VecSetCamera(&d, &cam), YX_OK);
        // Read back so that the oracle gets the camera as the drawing stored it, including the
        // fields this test leaves alone.
        Y_VecGetCamera(&d, &cam);
        ASSERT_EQ(Y_VecSetViewMode(&d, c.viewMode), YX_OK);
        ASSERT_EQ(Y_VecSetRotation(&d, &c.rotation, nullptr, nullptr, 0), YX_OK);
        ASSERT_EQ(Y_VecSetScale(&d, &c.scale, nullptr, nullptr, 0), YX_OK);
        ASSERT_EQ(Y_VecSetTranslation(&d, &c.translation, nullptr, 0), YX_OK);
        const std::vector<uint32_t> px = Realize();
        // the oracle's pixels
        char in[] = "/tmp/yx_vecgl_np_XXXXXX";
        const int fd = mkstemp(in);
        ASSERT_GE(fd, 0);
        close(fd);
        FILE *f = std::fopen(in, "w");
        _VECTORPOINT o{};
        Y_VecGetOrigin(&d, &o);
        // The fields and their order are the script's input format. Seventeen significant digits
        // carry a double through text without loss.
        std::fprintf(f, "%d %d %.17g %.17g %.17g %.17g\n", W, H, rec->Unit, rec->Centre.x, rec->Centre.y,
                     rec->Centre.z);
        std::fprintf(f, "%.17g %.17g %.17g\n", o.x, o.y, o.z);
        std::fprintf(f, "%g %g %g %g %g %g %g %g %g\n", c.rotation.x, c.rotation.y, c.rotation.z, c.scale.x,
                     c.scale.y, c.scale.z, c.translation.x, c.translation.y, c.translation.z);
        std::fprintf(f, "%.17g %.17g %.17g %.17g %.17g %.17g %d %d %g\n", cam.Theta, cam.Phi, cam.LookAt.x,
                     cam.LookAt.y, cam.LookAt.z, cam.Distance, c.perspective, c.viewMode, 160.0);
        for (const auto &p : points) std::fprintf(f, "%g %g %g\n", p.x, p.y, p.z);
        // Closing flushes the buffer; the script started next would otherwise read an incomplete
        // file.
        std::fclose(f);
        const std::string cmd = std::string("/usr/bin/python3 ") + YX_GL_PROJECT + " < " + in;
        FILE *out = popen(cmd.c_str(), "r");
        ASSERT_NE(out, nullptr);
        for (int i = 0; i < 5; ++i) {
            int col = -1, row = -1;
            // The script answers with one column and row per point, in the order the points were
            // written, and i ties each answer to its colour.
            ASSERT_EQ(std::fscanf(out, "%d %d", &col, &row), 2) << "numpy is needed";
            // the vertex's pixel within one of numpy's
            bool found = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int X = col + dx, Y = row + dy;
                    found |= X >= 0 && Y >= 0 && X < W && Y < H && px[Y * W + X] == Rgb(colours[i]);
                }
            EXPECT_TRUE(found) << "vertex " << i << " not near (" << col << ", " << row << ")";
        }
        // pclose waits for the script and returns its exit status, so the input file is removed
        // only once nothing reads it.
        EXPECT_EQ(pclose(out), 0);
        std::remove(in);
    }
}

// Painting into the window, single- and double-buffered (then shown at
// SwapBuffers), leaves in the window what Realize renders. A window's pixel
// format is set once, so each kind has a window of its own.
TEST_F(GlView, PaintIntoTheWindowEqualsRealize) {
    // The rectangles overlap between (60, 40) and (70, 50), so the comparison covers drawing order
    // as well as placement.
    AddRect(&d, P(10, 10), P(70, 50), 0xC00000);
    AddRect(&d, P(60, 40), P(150, 110), 0x00A0C0);
    for (uint32_t flags : {0u, 1u}) {
        SCOPED_TRACE(flags ? "double-buffered" : "single-buffered");
        if (flags) {
            // Takes the drawing off the old window before that window is destroyed; the new one
            // then gets its double-buffered format from the Attach below.
            ASSERT_EQ(Y_VecAttachToWindow(nullptr, &d, VECTOR_ENGINE_GDI, 0), YX_OK);
            DestroyWindow(wnd);
            wnd = NewWindow();
            ASSERT_NE(wnd, nullptr);
        }
        ASSERT_EQ(Attach(flags), YX_OK);
        ASSERT_EQ(Y_VecPaint(nullptr, &d, 1), YX_OK);
        HDC wdc = GetDC(wnd);
        ASSERT_NE(wdc, nullptr);
        std::vector<uint8_t> rgb(static_cast<size_t>(W) * H * 3);
        // The window is read before Realize runs, so the pixels can only come from the paint
        // above.
        EXPECT_TRUE(YxTestReadDc(wdc, 0, 0, W, H, rgb.data()));
        ReleaseDC(wnd, wdc);
        const std::vector<uint32_t> want = Realize();
        int differ = 0;
        for (size_t i = 0; i < want.size(); ++i)
            differ += want[i] != static_cast<uint32_t>(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
        EXPECT_EQ(differ, 0);
        // Two blank pictures would also be equal; these samples prove that both rectangles were
        // drawn.
        EXPECT_EQ(At(want, 30, 30), Rgb(0xC00000));
        EXPECT_EQ(At(want, 120, 80), Rgb(0x00A0C0));
        ASSERT_EQ(Y_VecSetLocked(&d, 0), YX_OK);
    }
}

} // namespace glengine_test
