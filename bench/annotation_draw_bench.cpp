// Painting 1,000 mixed shapes (no text) into a 2000 x 2000 24-bit device
// context with Y_AnnDraw, beside cairo drawing the same shapes without
// antialiasing into an image surface of the same size; and 400 text-carrying
// objects (wrapped notes, turned texts) beside cairo's show_text of the
// same lines.
#include <yx/yxannotate.h>
#include <yx/yxplatform.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

namespace {

// Both draw benchmarks report kShapes items per iteration, so their rates read as shapes per
// second.
constexpr int kSize = 2000, kShapes = 1000;

struct Shape {
    int kind; // 0 rectangle, 1 ellipse, 2 polygon, 3 polyline, 4 hilite, 5 turned rectangle
    double x, y, w, h;
    // Has no effect on polylines and hilites: both painters leave those kinds out of the green
    // filling.
    bool filled;
};

// The seed is fixed, so each call returns the same list and both painters get identical shapes.
// Kinds cycle with i % 6 and filled flips after each full cycle: shapes 0 to 5 are filled, 6 to 11
// are outlines, 12 to 17 are filled again.
std::vector<Shape> Shapes() {
    std::vector<Shape> v;
    unsigned seed = 5;
    // Unsigned arithmetic wraps without undefined behaviour, and the shift leaves a value from 0
    // to 65535, so the cast to int cannot go negative and the remainder lies in 0 to n - 1.
    auto next = [&seed](int n) { return static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % n; };
    // A braced initializer evaluates left to right, which fixes the order of the four draws. The
    // largest corner is 10 + 1799 = 1809 and the largest side 20 + 159 = 179, so before any
    // turning a shape ends at 1988 at most, inside the 2000-pixel surface.
    for (int i = 0; i < kShapes; ++i)
        v.push_back(Shape{i % 6, 10.0 + next(1800), 10.0 + next(1800), 20.0 + next(160), 20.0 + next(160),
                          (i / 6) % 2 == 0});
    return v;
}

// Five points inside the shape's box. The third is the centre of the box, which dents the outline
// and makes the polygon concave, so a filler cannot treat it as a convex shape.
std::vector<ANNPOINT> PolyPoints(const Shape &s) {
    return {{s.x, s.y}, {s.x + s.w, s.y + s.h / 3}, {s.x + s.w / 2, s.y + s.h / 2}, {s.x + s.w * 0.9, s.y + s.h},
            {s.x + s.w * 0.1, s.y + s.h * 0.8}};
}

// Holds the annotation tree and the 24-bit surface it is painted on. Everything is built in the
// constructor, so a benchmark that creates one before its loop leaves the setup out of the timing.
struct Ours {
    ANNHANDLE root = nullptr;
    HDC dc = nullptr;
    HBITMAP bm = nullptr, old = nullptr;
    Ours() {
        ANNRECT all{0, 0, kSize, kSize};
        Y_AnnCreateContainer(nullptr, &all, 1, &root);
        for (const Shape &s : Shapes()) {
            static const uint32_t kinds[6] = {ANN_OBJECT_RECT, ANN_OBJECT_ELLIPSE, ANN_OBJECT_POLYGON,
                                              ANN_OBJECT_POLYLINE, ANN_OBJECT_HILITE, ANN_OBJECT_RECT};
            ANNHANDLE h = nullptr;
            Y_AnnCreateItem(root, kinds[s.kind], 1, &h);
            // Polygons and polylines get their geometry as points, the other kinds as a rectangle.
            if (s.kind == 2 || s.kind == 3) {
                const std::vector<ANNPOINT> p = PolyPoints(s);
                Y_AnnSetPoints(h, p.data(), static_cast<uint32_t>(p.size()));
            } else {
                const ANNRECT r{s.x, s.y, s.x + s.w, s.y + s.h};
                Y_AnnSetRect(h, &r);
            }
            // Turned about the centre of its own box by 30 degrees, the angle the cairo side
            // writes as M_PI / 6.
            if (s.kind == 5) {
                ANNPOINT c{s.x + s.w / 2, s.y + s.h / 2};
                Y_AnnRotate(h, 30, &c, 0);
            }
            if (s.filled && s.kind != 3 && s.kind != 4) {
                Y_AnnSetFillMode(h, ANN_MODE_OPAQUE, 0);
                // Green 200 of 255 is about 0.78, the value the cairo side passes for its fill.
                Y_AnnSetBackColor(h, RGB(0, 200, 0), 0);
            }
        }
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        // The negative height makes the section top-down, so row 0 is the top row, as in a cairo
        // image surface.
        bi.bmiHeader.biWidth = kSize, bi.bmiHeader.biHeight = -kSize;
        bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
        void *bits = nullptr;
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The bitmap that was in the context before is kept, because the destructor has to put it
        // back.
        old = reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm)));
    }
    ~Ours() {
        // The section must leave the context before it is deleted, since GDI does not delete a
        // bitmap that is still selected into one.
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(old));
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
        Y_AnnDestroy(root, 0);
    }
};

void BM_AnnDraw(benchmark::State &state) {
    Ours o;
    // The surface is not cleared between iterations, so later passes paint over the picture of the
    // earlier ones; the cairo loop does the same.
    for (auto _ : state) benchmark::DoNotOptimize(Y_AnnDraw(o.dc, nullptr, o.root));
    state.SetItemsProcessed(state.iterations() * kShapes);
}

// The peer: the same shapes through cairo's C interface.
void BM_Cairo(benchmark::State &state) {
    const std::vector<Shape> shapes = Shapes();
    // CAIRO_FORMAT_RGB24 stores each pixel in 32 bits with the upper 8 unused, so a row here takes
    // 8000 bytes against 6000 in the 24-bit section.
    cairo_surface_t *surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t *cr = cairo_create(surf);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    for (auto _ : state) {
        for (const Shape &s : shapes) {
            switch (s.kind) {
            // The half-pixel shift puts the one-unit outline on pixel centres: an edge at x = 10
            // is stroked from 10 to 11 and covers exactly one column.
            case 0: case 4: cairo_rectangle(cr, s.x + 0.5, s.y + 0.5, s.w, s.h); break;
            case 1:
                // A unit circle is scaled to the box. The path is stored in device space as it is
                // built, so restoring the matrix before the stroke keeps the ellipse but leaves
                // the pen one unit wide all round.
                cairo_save(cr);
                cairo_translate(cr, s.x + s.w / 2 + 0.5, s.y + s.h / 2 + 0.5);
                cairo_scale(cr, s.w / 2, s.h / 2);
                cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                cairo_restore(cr);
                break;
            case 5: {
                const double c = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
                const double cx = s.x + s.w / 2, cy = s.y + s.h / 2;
                const double px[4] = {-s.w / 2, s.w / 2, s.w / 2, -s.w / 2}, py[4] = {-s.h / 2, -s.h / 2, s.h / 2, s.h / 2};
                for (int i = 0; i < 4; ++i) {
                    // Each corner offset is rotated and then moved to the centre. With w = 40 and
                    // h = 20 the first corner (-20, -10) becomes about (-12.3, -18.7) from the
                    // centre.
                    const double x = cx + c * px[i] - sn * py[i], y = cy + sn * px[i] + c * py[i];
                    i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
                }
                cairo_close_path(cr);
                break;
            }
            // Kinds 2 and 3 share the points; closing the path is what turns the open polyline
            // into a polygon.
            default: {
                const std::vector<ANNPOINT> p = PolyPoints(s);
                cairo_move_to(cr, p[0].x, p[0].y);
                for (size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].x, p[i].y);
                if (s.kind == 2) cairo_close_path(cr);
            }
            }
            if (s.kind == 4) { // the hilite: yellow multiplied into the image, no outline
                cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
                cairo_set_source_rgb(cr, 1, 1, 0);
                cairo_fill(cr);
                // The operator has to go back to OVER here, because the continue skips the rest
                // and the next shape would otherwise be multiplied too.
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                continue;
            }
            if (s.filled && s.kind != 3) {
                cairo_set_source_rgb(cr, 0, 0.78, 0);
                // The preserving form keeps the path for the outline below; a plain fill would
                // clear it and leave the stroke nothing to draw.
                cairo_fill_preserve(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            // Stroking also clears the path, so the next shape starts from an empty one.
            cairo_stroke(cr);
        }
        cairo_surface_flush(surf);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    state.SetItemsProcessed(state.iterations() * kShapes);
}

constexpr int kTexts = 400;
const char *const kWords = "Annotations carry words across the page and wrap them";

// Notes (wrapped into four lines) and texts turned by 30 degrees, 16 pixels high.
void BM_AnnDrawText(benchmark::State &state) {
    Ours o;
    // The shape tree is replaced by a tree of texts so that the context and bitmap of Ours can be
    // reused. The new root goes into the same field, and the destructor of Ours then destroys it.
    Y_AnnDestroy(o.root, 0);
    ANNRECT all{0, 0, kSize, kSize};
    Y_AnnCreateContainer(nullptr, &all, 1, &o.root);
    for (int i = 0; i < kTexts; ++i) {
        // Ten columns by forty rows: i = 399 lands at (1775, 1892), and its 180 x 44 box ends at
        // (1955, 1936). As the column count is even, odd i means an odd column, so turned texts
        // fill every second column.
        const double x = 20 + (i % 10) * 195, y = 20 + (i / 10) * 48;
        ANNHANDLE h = nullptr;
        Y_AnnCreateItem(o.root, i % 2 ? ANN_OBJECT_TEXT : ANN_OBJECT_NOTE, 1, &h);
        const ANNRECT r{x, y, x + 180, y + 44};
        Y_AnnSetRect(h, &r);
        Y_AnnSetFontName(h, "Arial", 0);
        Y_AnnSetFontSize(h, 16, 0);
        Y_AnnSetText(h, kWords, 0);
        if (i % 2) {
            ANNPOINT c{x + 90, y + 22};
            Y_AnnRotate(h, 30, &c, 0);
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(Y_AnnDraw(o.dc, nullptr, o.root));
    state.SetItemsProcessed(state.iterations() * kTexts);
}

// The same lines through cairo's show_text (Liberation Sans, 16 pixels),
// turned where ours are.
void BM_CairoText(benchmark::State &state) {
    cairo_surface_t *surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t *cr = cairo_create(surf);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 16);
    // cairo_show_text does not wrap, so the four lines are broken beforehand.
    static const char *const lines[4] = {"Annotations carry", "words across the", "page and wrap", "them"};
    for (auto _ : state) {
        for (int i = 0; i < kTexts; ++i) {
            const double x = 20 + (i % 10) * 195, y = 20 + (i / 10) * 48;
            // Saved and restored around each text, or the translations and rotations would pile up
            // from one text to the next.
            cairo_save(cr);
            cairo_translate(cr, x, y);
            if (i % 2) cairo_rotate(cr, M_PI / 6);
            cairo_set_source_rgb(cr, 0, 0, 0);
            for (int l = 0; l < 4; ++l) {
                // The y value is the baseline, so the lines sit at 18, 36, 54 and 72 below the
                // origin of the text.
                cairo_move_to(cr, 5, 18 + 18 * l);
                cairo_show_text(cr, lines[l]);
            }
            cairo_restore(cr);
        }
        cairo_surface_flush(surf);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    state.SetItemsProcessed(state.iterations() * kTexts);
}

BENCHMARK(BM_AnnDraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cairo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnnDrawText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CairoText)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
