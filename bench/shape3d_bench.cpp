// Three-dimensional shapes and relief text of the effects library on 32-bit
// DIB sections, each beside cairo doing the same layers:
// - every shape code at 400 x 300 with a shadow, both bands, a cross hatch,
//   a solid border and a translucent background, beside cairo filling the
//   same paths (taken from the GDI log of one call) into a1 masks and
//   compositing the same layers: the background's dither, the shadow, the
//   band's two copies, the hatch and border, the background through the
//   gaps, the inner band and refill, and the copy out and back;
// - style 7 text (depth 8) of 40 characters at 48 pixels, beside cairo's
//   show_text of the same string as many times at the same offsets.
// Under a loaded machine the CPU column is the steadier of the two.
#include "bench_dib.h"

#include <yx/yxeffects.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The library's shapes and relief text are timed against cairo drawing similar layers on a target
// of the same size. For shapes, Capture runs one library call per code with the GDI log on and
// turns the logged primitives into a Layers record. Before its timed loop the cairo benchmark
// captures every code, then replays the records through PathOf with one-bit masks and patterns.
// Colours, widths and offsets are shared constants, so a change to one reaches both sides. The
// text pair at the end shares only the string, depth and colours, and its cairo side works out the
// copies' offsets itself.
constexpr int kW = 1200, kH = 900, kShapeW = 400, kShapeH = 300;
constexpr COLORREF kBack = RGB(250, 200, 10), kFore = RGB(20, 40, 220), kBorder = RGB(200, 0, 0),
                   kInHi = RGB(255, 255, 180), kInSh = RGB(60, 60, 0), kOutHi = RGB(230, 230, 255),
                   kOutSh = RGB(0, 0, 90), kShadow = RGB(70, 70, 70);
constexpr int kBorderW = 3, kInnerW = 3, kOuterW = 4, kShadowX = 6, kShadowY = 5;

// 1200 x 900 holds exactly nine cells of 400 x 300, three each way.
struct Dib : bench_dib::Dib32 {
    Dib() : Dib32(kW, kH, 0) {}
};

// Gives 80 codes: four single ones and 76 from the inclusive ranges. A code's index also chooses
// its cell, so both shape benchmarks use this order.
std::vector<uint32_t> Codes() {
    std::vector<uint32_t> v = {1000, 1001, 2000, 2001};
    const uint32_t ranges[][2] = {{3000, 3003}, {4000, 4003}, {5000, 5011}, {6000, 6005}, {7000, 7012},
                                  {8000, 8012}, {9000, 9005}, {10000, 10002}, {11000, 11014}};
    for (const auto &r : ranges)
        for (uint32_t c = r[0]; c <= r[1]; ++c) v.push_back(c);
    return v;
}

// Place of shape i on the 3 x 3 grid of 400 x 300 cells.
RECT Cell(size_t i) {
    // The grid repeats every nine shapes, so later ones are drawn over earlier ones. Shape 13 has
    // column 13 % 3 = 1 and row 4 % 3 = 1, which puts it at (400, 300).
    const int x = static_cast<int>(i % 3) * kShapeW, y = static_cast<int>(i / 3 % 3) * kShapeH;
    return RECT{x, y, x + kShapeW, y + kShapeH};
}

// The region shape's region: an ellipse inside the shape's rectangle.
constexpr RECT kRegionBox{30, 20, 370, 280};

// The one place where the library call's arguments are set, so the call that is captured for cairo
// is the same as the one that is timed.
int DrawShape(HDC dc, uint32_t code, const RECT &r, HRGN rgn) {
    return Y_EfxDraw3dShape(dc, code, &r, kBack, nullptr, nullptr, EFX_BACKSTYLE_TRANSLUCENT, kFore, EFX_PATTERN_CROSS,
                            kBorder, EFX_BORDERSTYLE_SOLID, kBorderW, kInHi, kInSh, EFX_SHAPE_INNERSTYLE_RAISED,
                            kInnerW, kOutHi, kOutSh, EFX_SHAPE_OUTERSTYLE_RAISED, kOuterW, kShadowX, kShadowY, kShadow,
                            rgn);
}

// Moves the box into the given cell, because the region is passed in the target's coordinates. The
// caller deletes the region.
HRGN RegionIn(const RECT &r) {
    return CreateEllipticRgn(r.left + kRegionBox.left, r.top + kRegionBox.top, r.left + kRegionBox.right,
                             r.top + kRegionBox.bottom);
}

void BM_Shapes(benchmark::State &state) {
    Dib dst;
    const std::vector<uint32_t> codes = Codes();
    std::vector<HRGN> rgns;
    // The regions are made before the timed loop, one for each code, because each must lie in its
    // own cell.
    for (size_t i = 0; i < codes.size(); ++i) rgns.push_back(RegionIn(Cell(i)));
    for (auto _ : state)
        for (size_t i = 0; i < codes.size(); ++i) benchmark::DoNotOptimize(DrawShape(dst.dc, codes[i], Cell(i), rgns[i]));
    for (HRGN h : rgns) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
}
BENCHMARK(BM_Shapes)->Unit(benchmark::kMillisecond);

// ---- the cairo peer -------------------------------------------------------

// One primitive as the GDI log records it, in work coordinates.
struct Prim {
    int kind = 0;
    // l, t, r and b are the box. The others depend on the kind: for a rounded rectangle c and d
    // are the corner ellipse's width and height, and for a pie (a, c) and (d, e) are the points
    // that set its two radials.
    int l = 0, t = 0, r = 0, b = 0, a = 0, c = 0, d = 0, e = 0;
    std::vector<POINT> pts;
};

// Replaces the context's current path with the primitive moved by (dx, dy). It neither fills nor
// strokes, so the caller decides what to do with the path.
void PathOf(cairo_t *cr, const Prim &p, double dx, double dy) {
    cairo_new_path(cr);
    const double l = p.l + dx, t = p.t + dy, w = p.r - p.l, h = p.b - p.t;
    switch (p.kind) {
    case YX_GDILOG_RECTANGLE: cairo_rectangle(cr, l, t, w, h); break;
    case YX_GDILOG_ROUNDRECT: {
        // The log holds the full width and height of the corner ellipse, and the arcs need radii.
        const double rx = p.c / 2.0, ry = p.d / 2.0;
        auto corner = [&](double cx, double cy, double a0) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            // The quarter circle is drawn with radius 1 and stretched to the corner's radii. A
            // scale of 0 would put the cairo context into an error state, so an empty radius
            // becomes 1. Restoring the matrix afterwards leaves the path as it is.
            cairo_scale(cr, rx > 0 ? rx : 1, ry > 0 ? ry : 1);
            cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
            cairo_restore(cr);
        };
        // The corners go clockwise from the top right. Each arc is joined to the previous one by a
        // straight line, which draws the sides, so this order must be kept.
        corner(l + w - rx, t + ry, -M_PI / 2);
        corner(l + w - rx, t + h - ry, 0);
        corner(l + rx, t + h - ry, M_PI / 2);
        corner(l + rx, t + ry, M_PI);
        cairo_close_path(cr);
        break;
    }
    case YX_GDILOG_ELLIPSE:
    case YX_GDILOG_PIE: {
        const double cx = l + w / 2, cy = t + h / 2;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, w / 2 > 0 ? w / 2 : 1, h / 2 > 0 ? h / 2 : 1);
        if (p.kind == YX_GDILOG_ELLIPSE) {
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        } else {
            // counter-clockwise on the screen from the first radial to the second
            const double a0 = std::atan2((p.c + dy - cy) / (h / 2), (p.a + dx - cx) / (w / 2));
            // Distances are divided by the half sizes because the arc is drawn on a unit circle
            // before scaling. With half sizes 200 and 100, a point 200 right of and 100 below the
            // centre is at 45 degrees there.
            const double a1 = std::atan2((p.e + dy - cy) / (h / 2), (p.d + dx - cx) / (w / 2));
            // Starting at the centre makes cairo draw the first radial as the line to the arc's
            // start. Closing the path draws the second.
            cairo_move_to(cr, 0, 0);
            cairo_arc_negative(cr, 0, 0, 1, a0, a1);
        }
        cairo_restore(cr);
        cairo_close_path(cr);
        break;
    }
    default:
        // The first point starts the figure and the others extend it. With no points the path
        // stays empty.
        for (size_t i = 0; i < p.pts.size(); ++i)
            (i ? cairo_line_to : cairo_move_to)(cr, p.pts[i].x + dx, p.pts[i].y + dy);
        cairo_close_path(cr);
    }
}

struct Layers {
    Prim shape;              // in the work area
    std::vector<Prim> seams; // four-vertex polygons on the work area
    // True when the call drew a further primitive after the main one, which makes the peer draw
    // the inner band and refill.
    bool inner = false;
};

// The main primitive and the seams of one call, from the GDI log.
Layers Capture(HDC dc, uint32_t code) {
    // Drawn at the origin, so the logged coordinates can be used in the peer's own work surface
    // without a shift.
    const RECT cell{0, 0, kShapeW, kShapeH};
    HRGN rgn = RegionIn(cell);
    YxTestGdiLogStart();
    DrawShape(dc, code, cell, rgn);
    YxTestGdiLogStop();
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    std::vector<YxTestGdiLogEntry> all;
    HDC work = nullptr;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e;
        YxTestGdiLogGet(i, &e);
        all.push_back(e);
        // The library draws into a work DC and copies it to the target, so the source of the last
        // copy to dc names that DC. As the copy comes after the drawing, the whole log must be
        // read before the primitives can be sorted out.
        if (e.nKind == YX_GDILOG_BITBLT && e.hDC == dc) work = e.hSrcDC;
    }
    Layers out;
    bool first = true;
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        const YxTestGdiLogEntry &e = all[static_cast<size_t>(i)];
        // Skips drawing on other DCs and other kinds of entry. The test relies on the kinds from
        // rectangle to polygon being numbered in one run.
        if (e.hDC != work || e.nKind < YX_GDILOG_RECTANGLE || e.nKind > YX_GDILOG_POLYGON) continue;
        Prim p;
        p.kind = e.nKind;
        p.l = e.xDest, p.t = e.yDest, p.r = e.xDest + e.wDest, p.b = e.yDest + e.hDest;
        // The log reuses its source fields for the extra numbers of a primitive. A rounded
        // rectangle keeps its corner size in the width and height fields, so the next line picks
        // those instead.
        p.a = e.xSrc, p.c = e.ySrc, p.d = e.wSrc, p.e = e.hSrc;
        if (e.nKind == YX_GDILOG_ROUNDRECT) p.c = e.wSrc, p.d = e.hSrc;
        if (e.nPoints) {
            p.pts.resize(static_cast<size_t>(e.nPoints));
            // The log is asked by index, which works because every entry was pushed into all,
            // keeping the positions equal.
            YxTestGdiLogPoints(i, p.pts.data(), e.nPoints);
        }
        // Only for these two codes are polygons of four points taken as seams. For the others such
        // a polygon may be the shape itself, so it goes on to the next test.
        if (e.nKind == YX_GDILOG_POLYGON && e.nPoints == 4 && (code == 1000 || code == 2000)) {
            out.seams.push_back(std::move(p));
        } else if (first) {
            out.shape = std::move(p);
            first = false;
        } else {
            out.inner = true; // the refill
        }
    }
    if (code == 6005) { // painted as a region: the same ellipse as a path
        out.shape.kind = YX_GDILOG_ELLIPSE;
        // The box can be used unshifted since the capture cell starts at (0, 0).
        out.shape.l = kRegionBox.left, out.shape.t = kRegionBox.top;
        out.shape.r = kRegionBox.right, out.shape.b = kRegionBox.bottom;
    }
    return out;
}

// Cairo wants components from 0 to 1, so 200 becomes about 0.784.
void Source(cairo_t *cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// An 8 x 8 repeating pattern from a bit function, opaque where it is set.
cairo_pattern_t *Pattern(bool (*bit)(int, int)) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A1, 8, 8);
    cairo_surface_flush(s);
    unsigned char *d = cairo_image_surface_get_data(s);
    // Cairo picks the line length, which may be longer than the single byte that 8 one-bit pixels
    // need, so rows are addressed through it.
    const int stride = cairo_image_surface_get_stride(s);
    std::memset(d, 0, static_cast<size_t>(stride) * 8);
    // The leftmost pixel goes into the lowest bit of its byte, which is cairo's A1 layout on a
    // little-endian machine.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (bit(x, y)) d[y * stride + x / 8] |= static_cast<unsigned char>(1u << (x % 8));
    // Tells cairo that the pixels were changed behind its back. Without it cairo may go on using
    // older contents.
    cairo_surface_mark_dirty(s);
    cairo_pattern_t *p = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    // The pattern holds its own reference, so the surface lives on with it. The caller destroys
    // the pattern.
    cairo_surface_destroy(s);
    return p;
}

bool Dither(int x, int y) {
    static const int kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                     {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                     {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                     {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    // Half of the 64 thresholds lie below 32, and they form a checkerboard: even columns in even
    // rows, odd columns in odd rows.
    return kBayer[y][x] < 32;
}
// One row and one column of each tile, 15 of 64 pixels. Gap is the exact complement with 49, so
// together they cover a shape without overlap.
bool Cross(int x, int y) { return x == 3 || y == 3; }
bool Gap(int x, int y) { return !Cross(x, y); }

struct Mask {
    // Declared before cr because cr is created from it, and members are initialised in order of
    // declaration.
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A1, kShapeW, kShapeH);
    cairo_t *cr = cairo_create(s);
    // A one-bit surface has no room for partly covered edge pixels, so smoothing is turned off.
    Mask() { cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE); }
    ~Mask() {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
    }
    void Clear() {
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        // Goes back to the normal operator, as the next fill would otherwise erase instead of
        // draw.
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
};

void BM_Shapes_CairoPeer(benchmark::State &state) {
    Dib dst;
    const std::vector<uint32_t> codes = Codes();
    std::vector<Layers> layers;
    // The captures draw on dst as well and are done before the timed loop, so the log's cost is
    // not part of the result.
    for (uint32_t c : codes) layers.push_back(Capture(dst.dc, c));
    // The surface uses dst's pixels directly with lines of 1200 * 4 = 4,800 bytes. dst is declared
    // first and so outlives it.
    cairo_surface_t *target = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(dst.bits),
                                                                  CAIRO_FORMAT_RGB24, kW, kH, kW * 4);
    cairo_t *tcr = cairo_create(target);
    cairo_surface_t *work = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kShapeW, kShapeH);
    cairo_surface_t *bg = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kShapeW, kShapeH);
    cairo_t *wcr = cairo_create(work), *bcr = cairo_create(bg);
    cairo_set_antialias(wcr, CAIRO_ANTIALIAS_NONE);
    cairo_pattern_t *dither = Pattern(Dither), *cross = Pattern(Cross), *gap = Pattern(Gap);
    Mask m;
    // Paints one colour wherever the mask is set, moved by (dx, dy). It reads the mask as it
    // stands at the call, so the mask must be prepared first.
    auto through = [&](COLORREF c, double dx, double dy) {
        Source(wcr, c);
        cairo_mask_surface(wcr, m.s, dx, dy);
    };
    for (auto _ : state) {
        for (size_t i = 0; i < codes.size(); ++i) {
            const Layers &L = layers[i];
            const RECT r = Cell(i);
            // the target's area into the work surface, and the background copy
            cairo_set_operator(wcr, CAIRO_OPERATOR_SOURCE);
            // The negative offset brings the cell to the work surface's origin: for the cell at
            // (400, 300) the target is shifted by (-400, -300).
            cairo_set_source_surface(wcr, target, -r.left, -r.top);
            cairo_paint(wcr);
            cairo_set_operator(wcr, CAIRO_OPERATOR_OVER);
            cairo_set_operator(bcr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(bcr, work, 0, 0);
            cairo_paint(bcr);
            cairo_set_operator(bcr, CAIRO_OPERATOR_OVER);
            Source(bcr, kBack);
            // Half of the copy's pixels take the background colour and the rest keep the target's,
            // which gives the translucent look. This copy is laid into the gaps of the hatch
            // later.
            cairo_mask(bcr, dither);
            // shadow and outer band through the shape's mask
            m.Clear();
            PathOf(m.cr, L.shape, 0, 0);
            cairo_fill(m.cr);
            // The order decides what stays visible: the shadow is covered by the band, whose light
            // copy goes 4 up and left and whose dark copy goes 4 down and right. Later layers
            // cover the middle.
            through(kShadow, kShadowX, kShadowY);
            through(kOutHi, -kOuterW, -kOuterW);
            through(kOutSh, kOuterW, kOuterW);
            for (size_t k = 0; k < L.seams.size() && k < 4; ++k) {
                // The first four seams belong to the outer band and alternate between light and
                // dark, starting with light. The ones from index 4 on are kept for the inner band.
                Source(wcr, k % 2 ? kOutSh : kOutHi);
                PathOf(wcr, L.seams[k], 0, 0);
                cairo_fill(wcr);
            }
            // the hatch in the fore colour and the border
            Source(wcr, kFore);
            PathOf(wcr, L.shape, 0, 0);
            cairo_save(wcr);
            // Keeps the path for the stroke below. The restore lifts the clip but not the path, so
            // the border follows the same outline and its outer half is not cut off.
            cairo_clip_preserve(wcr);
            cairo_mask(wcr, cross);
            cairo_restore(wcr);
            Source(wcr, kBorder);
            cairo_set_line_width(wcr, kBorderW);
            cairo_stroke(wcr);
            // the background through the hatch's gaps
            m.Clear();
            PathOf(m.cr, L.shape, 0, 0);
            cairo_clip(m.cr);
            cairo_set_source(m.cr, gap);
            cairo_paint(m.cr);
            // Without this the clip would also limit the next Clear, and bits outside this shape
            // would stay set.
            cairo_reset_clip(m.cr);
            cairo_set_source_surface(wcr, bg, 0, 0);
            cairo_mask_surface(wcr, m.s, 0, 0);
            if (L.inner) {
                m.Clear();
                PathOf(m.cr, L.shape, -kBorderW, -kBorderW);
                cairo_fill(m.cr);
                through(kInHi, -kInnerW, -kInnerW);
                through(kInSh, kInnerW, kInnerW);
                for (size_t k = 4; k < L.seams.size(); ++k) {
                    Source(wcr, k % 2 ? kInSh : kInHi);
                    PathOf(wcr, L.seams[k], 0, 0);
                    cairo_fill(wcr);
                }
                // The inner band was painted over the hatch, so the hatch is drawn again. No
                // stroke follows here, so the clip may use up the path.
                Source(wcr, kFore);
                PathOf(wcr, L.shape, 0, 0);
                cairo_save(wcr);
                cairo_clip(wcr);
                cairo_mask(wcr, cross);
                cairo_restore(wcr);
                cairo_set_source_surface(wcr, bg, 0, 0);
                cairo_mask_surface(wcr, m.s, 0, 0);
            }
            cairo_surface_flush(work);
            cairo_set_operator(tcr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(tcr, work, r.left, r.top);
            // Limits the copy to this cell. Painting without it would replace the rest of the
            // target with emptiness, because the source operator also writes where the work
            // surface has no pixels.
            cairo_rectangle(tcr, r.left, r.top, kShapeW, kShapeH);
            cairo_fill(tcr);
        }
        cairo_surface_flush(target);
    }
    cairo_pattern_destroy(dither);
    cairo_pattern_destroy(cross);
    cairo_pattern_destroy(gap);
    cairo_destroy(wcr);
    cairo_destroy(bcr);
    cairo_destroy(tcr);
    cairo_surface_destroy(work);
    cairo_surface_destroy(bg);
    cairo_surface_destroy(target);
    // Counts shapes as BM_Shapes does, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(codes.size()));
}
BENCHMARK(BM_Shapes_CairoPeer)->Unit(benchmark::kMillisecond);

// ---- relief text ------------------------------------------------------------

const char kLine[] = "Relief text: forty characters, 48 pixels"; // 40 characters
constexpr int kDepth = 8;

void BM_Text3dOutlineBlock(benchmark::State &state) {
    // The size includes the closing zero, hence the - 1. The item counts of both text benchmarks
    // use a literal 40, so a changed string must fail here.
    static_assert(sizeof kLine - 1 == 40, "forty characters");
    Dib dst;
    // A negative height asks for a character height of 48 pixels without the internal leading,
    // which matches the font size of 48 set on the cairo side. The font is made once, outside the
    // timing.
    HFONT f = CreateFontA(-48, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                          "Liberation Sans");
    const RECT r{10, 10, kW - 10, 200};
    for (auto _ : state)
        benchmark::DoNotOptimize(Y_EfxDraw3dText(dst.dc, kLine, &r, EFX_TEXTSTYLE_OUTLINEBLOCK, kDepth, kDepth,
                                                 kFore, kShadow, kInHi, f, nullptr));
    DeleteObject(reinterpret_cast<HGDIOBJ>(f));
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_Text3dOutlineBlock)->Unit(benchmark::kMillisecond);

// The same string shown at the copies' offsets: the block walk from (9, 9)
// to (1, 1) in the shadow colour, four highlight copies around the text and
// the text itself.
void BM_Text3dOutlineBlock_CairoPeer(benchmark::State &state) {
    Dib dst;
    cairo_surface_t *surf = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(dst.bits),
                                                                CAIRO_FORMAT_RGB24, kW, kH, kW * 4);
    cairo_t *cr = cairo_create(surf);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 48);
    cairo_font_options_t *fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, fo);
    struct Off {
        int x, y;
        COLORREF c;
    };
    std::vector<Off> offs;
    // Runs from 9 down to 1, so the farthest copy is drawn first and nearer ones cover it. With
    // four highlights and the text itself that makes 9 + 4 + 1 = 14 copies.
    for (int k = kDepth + 1; k >= 1; --k) offs.push_back({k, k, kShadow});
    // The text at (0, 0) comes last, or the highlight copies would paint over it.
    for (const Off o : {Off{-1, 0, kInHi}, Off{1, 0, kInHi}, Off{0, -1, kInHi}, Off{0, 1, kInHi}, Off{0, 0, kFore}})
        offs.push_back(o);
    for (auto _ : state) {
        for (const Off &o : offs) {
            Source(cr, o.c);
            // Cairo places text by its baseline, not its top, so y gets 44 more than x. The plain
            // text starts at (11, 55) and the farthest shadow copy at (20, 64).
            cairo_move_to(cr, 11 + o.x, 11 + 44 + o.y);
            cairo_show_text(cr, kLine);
        }
        cairo_surface_flush(surf);
    }
    cairo_font_options_destroy(fo);
    cairo_destroy(cr);
    cairo_surface_destroy(surf);
    state.SetItemsProcessed(state.iterations() * 40);
    // Shows how many times the string is drawn per iteration, while the item count takes its 40
    // characters only once.
    state.counters["copies"] = static_cast<double>(offs.size());
}
BENCHMARK(BM_Text3dOutlineBlock_CairoPeer)->Unit(benchmark::kMillisecond);

} // namespace
