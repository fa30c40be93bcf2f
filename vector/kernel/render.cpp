// The GDI renderer: a drawing painted into a device context, background,
// then unselected objects, then selected ones on top, layer by layer; the
// per-type paint methods, pens and brushes made only when they change,
// colour matching against the drawing's palette, and rasters.
#include "veckernel_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace yx::vec {

// Paints a whole drawing through one RenderContext, which lives for a single Y_VecRenderDC call
// and carries the matrix in force, the projection, the current pen and brush, and the selection
// state. Y_VecRenderDC sets up the device context, walks the layers and hands each record to
// PaintOne, which looks up the paint method that RegisterPaintMethods stored for its type. A paint
// method usually rejects by bounds first, then projects its points into the shared pts buffer,
// selects pen and brush, and draws. Clones change the matrix and call PaintOne again for their
// group's objects, so what they change must be put back afterwards. The device context's
// attributes are restored before the call's own GDI objects are deleted.
struct RenderContext {
    HDC dc = nullptr;
    _VECTORHANDLE *h = nullptr;
    Projection proj{};
    double matrix[16]{}; // the object matrix in force: clones, then the view
    bool complex = false;
    // The raster operation last set in dc; PaintOne calls SetROP2 only when a record's value
    // differs.
    int lastRop = 0;
    HRGN clip = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    // What pen was made from, marker and palette match included; meaningful only while pen is not
    // null.
    LOGPEN curPen{};
    LOGBRUSH curBrush{};
    // The objects the caller had selected; they go back into dc before pen and brush are deleted.
    HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
    // Stays empty when the drawing has no palette, and Match then returns colours unchanged.
    std::vector<PALETTEENTRY> palette;
    // The flag of the record being painted, set by PaintOne; forcedSelected overrides it inside a
    // clone.
    bool selected = false;
    int forcedSelected = -1; // the outermost clone's selection, while inside it
    // False while the outermost clone imposes clonePen or cloneBrush on the objects it shows.
    bool ownPen = true, ownBrush = true;
    _VECTORPEN clonePen{};
    _VECTORBRUSH cloneBrush{};
    // Clones currently open around the object being painted; 0 means it belongs to a layer
    // directly.
    int nesting = 0;
    std::vector<POINT> pts; // window points the paint methods fill
};

namespace {

// Only an exact match of red, green and blue counts, and the first of several equal entries wins.
// A hit gives the PALETTEINDEX form: a colour equal to entry 5 becomes 0x01000005. Without a hit
// the plain RGB value is returned.
COLORREF Match(const RenderContext *ctx, COLORREF c) {
    for (size_t i = 0; i < ctx->palette.size(); ++i) {
        const PALETTEENTRY &e = ctx->palette[i];
        if (e.peRed == (c & 0xFF) && e.peGreen == ((c >> 8) & 0xFF) && e.peBlue == ((c >> 16) & 0xFF))
            return 0x01000000u | static_cast<COLORREF>(i);
    }
    return c;
}

// A value of -1 in forcedSelected means no clone is open, so the record's own flag decides; 0 or 1
// is the outermost clone's answer for everything inside it.
bool Selected(const RenderContext *ctx) { return ctx->forcedSelected >= 0 ? ctx->forcedSelected != 0 : ctx->selected; }

// Builds the wanted pen in layers: the object's own or the clone's, then the marker's style, width
// and colour for a selected object, as its flag bits 1, 2 and 4 ask. A GDI pen is created only
// when the result differs from curPen.
void UsePen(RenderContext *ctx, const _VECTORPEN &own) {
    LOGPEN lp;
    std::memcpy(&lp, ctx->ownPen ? &own.LogPen : &ctx->clonePen.LogPen, sizeof lp);
    if (Selected(ctx)) {
        const _VECTORMARKER &m = ctx->h->Marker;
        if (m.dwFlags & 1) lp.lopnStyle = m.Pen.LogPen.lopnStyle;
        if (m.dwFlags & 2) lp.lopnWidth = m.Pen.LogPen.lopnWidth;
        if (m.dwFlags & 4) lp.lopnColor = m.Pen.LogPen.lopnColor;
    }
    // Matched before the comparison, because curPen also holds the matched colour; comparing the
    // raw one would make a new pen for every object whose colour is in the palette.
    lp.lopnColor = Match(ctx, lp.lopnColor);
    if (ctx->pen && std::memcmp(&lp, &ctx->curPen, sizeof lp) == 0) return;
    HPEN p = CreatePenIndirect(&lp);
    if (!p) return; // the current pen stays
    // The new pen goes in before the old one is deleted, since GDI must not delete a pen that is
    // still selected into a device context.
    SelectObject(ctx->dc, reinterpret_cast<HGDIOBJ>(p));
    if (ctx->pen) DeleteObject(reinterpret_cast<HGDIOBJ>(ctx->pen));
    ctx->pen = p;
    ctx->curPen = lp;
}

void UseBrush(RenderContext *ctx, const _VECTORBRUSH &own) {
    LOGBRUSH lb; // copied out of the packed record
    std::memcpy(&lb, ctx->ownBrush ? &own.LogBrush : &ctx->cloneBrush.LogBrush, sizeof lb);
    const int mode = ctx->h->nPolygonMode;
    // Outside the two fill modes every brush becomes hollow, and the marker is not consulted, so
    // selected objects stay unfilled too.
    if (mode != VECTOR_POLYGON_FILL && mode != VECTOR_POLYGON_FILL_RASTER_ALWAYS) {
        lb.lbStyle = BS_HOLLOW;
    } else if (Selected(ctx)) {
        const _VECTORMARKER &m = ctx->h->Marker;
        // A hollow brush keeps its style under the marker, so selecting an unfilled object does
        // not fill it; the marker's colour bit still applies but has nothing to show on a hollow
        // brush.
        if ((m.dwFlags & 8) && lb.lbStyle != BS_HOLLOW) {
            lb.lbStyle = m.Brush.LogBrush.lbStyle;
            lb.lbHatch = m.Brush.LogBrush.lbHatch;
        }
        if (m.dwFlags & 16) lb.lbColor = m.Brush.LogBrush.lbColor;
    }
    lb.lbColor = Match(ctx, lb.lbColor);
    if (ctx->brush && lb.lbStyle == ctx->curBrush.lbStyle && lb.lbColor == ctx->curBrush.lbColor &&
        lb.lbHatch == ctx->curBrush.lbHatch)
        return;
    HBRUSH b = CreateBrushIndirect(&lb);
    if (!b) return;
    // Same order as for the pen: select the new brush, then delete the one it replaces.
    SelectObject(ctx->dc, reinterpret_cast<HGDIOBJ>(b));
    if (ctx->brush) DeleteObject(reinterpret_cast<HGDIOBJ>(ctx->brush));
    ctx->brush = b;
    ctx->curBrush = lb;
}

bool ProjectPoint(const RenderContext *ctx, const _VECTORPOINT &p, POINT *w) {
    // TransformPoint works in place, so the stored point is copied first. The window point is
    // written even when the result is false, which QuickReject relies on.
    _VECTORPOINT q = p;
    TransformPoint(ctx->matrix, &q);
    bool visible = true;
    *w = Project(ctx->proj, q, &visible);
    return visible;
}

// Projects points into ctx->pts; false when one is not drawable.
bool ProjectAll(RenderContext *ctx, const _VECTORPOINT *p, int32_t n) {
    ctx->pts.resize(static_cast<size_t>(n));
    bool ok = true;
    // The call stands to the left of && so that each point is projected even after one has failed;
    // swapped, the rest of pts would keep old values.
    for (int32_t i = 0; i < n; ++i) ok = ProjectPoint(ctx, p[i], &ctx->pts[static_cast<size_t>(i)]) && ok;
    return ok;
}

bool ProjectVertices(RenderContext *ctx, const int32_t *idx, int32_t n) {
    ctx->pts.resize(static_cast<size_t>(n));
    bool ok = true;
    for (int32_t i = 0; i < n; ++i) {
        const _VECTORPOINT *v = VertexAt(ctx->h, idx[i]);
        // A vertex index that leads nowhere ends the loop at once; the caller then skips the
        // object, just as for a point that cannot be drawn.
        if (!v) return false;
        ok = ProjectPoint(ctx, *v, &ctx->pts[static_cast<size_t>(i)]) && ok;
    }
    return ok;
}

// 0: paint the object; 1: done (missed the viewport, or drawn as a pixel).
int QuickReject(RenderContext *ctx, const StoredObject *rec, const _VECTORPEN *pen) {
    POINT a, b;
    ProjectPoint(ctx, rec->c.BoundsMin, &a);
    ProjectPoint(ctx, rec->c.BoundsMax, &b);
    // 64 bits: projected bounds of a huge clone can sit at the int limits
    int64_t l = std::min(a.x, b.x), t = std::min(a.y, b.y), rr = std::max(a.x, b.x), bb = std::max(a.y, b.y);
    // Taken before the widening below, which makes l and rr differ.
    const bool pixel = l == rr && t == bb;
    // The viewport test treats right and bottom as exclusive, so a flat box needs a width of one.
    // A vertical line at x = 10 with the viewport's left edge at 10 gives l = 10 and rr = 11 and
    // is kept; with rr = 10 it would be rejected.
    if (l == rr) ++rr;
    if (t == bb) ++bb;
    const RECT &vp = ctx->h->rcViewport;
    if (rr <= vp.left || l >= vp.right || bb <= vp.top || t >= vp.bottom) return 1;
    if (pixel) {
        // Clones and rasters pass no pen, so their pixel is drawn with whatever pen is selected at
        // the time.
        if (pen) UsePen(ctx, *pen);
        MoveToEx(ctx->dc, a.x, a.y, nullptr);
        // LineTo leaves out its end point, so this diagonal step sets one pixel. The viewport test
        // has already put a.x below vp.right and a.y below vp.bottom, so adding 1 cannot overflow.
        LineTo(ctx->dc, a.x + 1, a.y + 1);
        return 1;
    }
    return 0;
}

// Draws window points with type bytes through a GDI path: moves, lines and
// Bezier pieces (a close flag closes the figure); the path is then filled
// with the winding rule in the brush and stroked with the pen.
void DrawPath(RenderContext *ctx, const POINT *w, const uint8_t *types, int32_t n, bool fill) {
    HDC dc = ctx->dc;
    if (n <= 0 || !BeginPath(dc)) return;
    // a path that opens with a line starts at its own first point, not where
    // the object before left the current position
    MoveToEx(dc, w[0].x, w[0].y, nullptr);
    // The bytes are the GDI point types: 6 moves, 2 is a line, 4 a Bezier point, and an added 1
    // closes the figure. For 6, 2, 4, 4, 5 the loop moves, draws a line, then at k = 2 takes three
    // points as one Bezier piece, and the 5 on its last point closes the figure.
    for (int32_t k = 0; k < n;) {
        const uint8_t t = types[k];
        if (t == 6) {
            MoveToEx(dc, w[k].x, w[k].y, nullptr);
            ++k;
        } else if (t == 2 || t == 3) {
            LineTo(dc, w[k].x, w[k].y);
            if (t == 3) CloseFigure(dc);
            ++k;
        } else if ((t == 4 || t == 5) && k + 3 <= n) {
            PolyBezierTo(dc, w + k, 3);
            if (types[k + 2] == 5) CloseFigure(dc);
            k += 3;
        } else {
            // An unknown byte, or a Bezier piece with fewer than three points left, is stepped
            // over one point at a time, so the loop ends for any input and never reads past n.
            ++k;
        }
    }
    EndPath(dc);
    const int oldMode = SetPolyFillMode(dc, WINDING);
    if (fill) StrokeAndFillPath(dc);
    else StrokePath(dc);
    // SetPolyFillMode returns 0 on failure, in which case there is no earlier mode to put back.
    if (oldMode) SetPolyFillMode(dc, oldMode);
}

bool ReadPenOf(RenderContext *ctx, int32_t i, _VECTORPEN *p) { return ReadPen(ctx->h, i, p) == YX_OK; }
bool ReadBrushOf(RenderContext *ctx, int32_t i, _VECTORBRUSH *b) { return ReadBrush(ctx->h, i, b) == YX_OK; }

int PaintStraight(RenderContext *ctx, StoredObject *rec) {
    _VECTORHANDLE *h = ctx->h;
    const int type = TypeOfStored(rec);
    _VECTORPEN pen{};
    _VECTORBRUSH brush{};
    // A brush index left at -1 means no brush is read or selected, as for vertices, lines and open
    // curves.
    int32_t penIndex = -1, brushIndex = -1;
    switch (type) {
    case VECTOR_VERTEX: penIndex = rec->vertex.PenIndex; break;
    case VECTOR_LINE: penIndex = rec->line.PenIndex; break;
    case VECTOR_RECTANGLE: penIndex = rec->rect.PenIndex, brushIndex = rec->rect.BrushIndex; break;
    case VECTOR_POLYGON: penIndex = rec->polygon.PenIndex, brushIndex = rec->polygon.BrushIndex; break;
    case VECTOR_POLYDRAW: penIndex = rec->polydraw.PenIndex, brushIndex = rec->polydraw.BrushIndex; break;
    default: penIndex = rec->poly.PenIndex; break;
    }
    // A missing pen or brush is an error that ends the whole rendering, whereas an object that
    // cannot be projected is merely skipped.
    if (!ReadPenOf(ctx, penIndex, &pen)) return YX_ERR_VEC_PEN;
    if (brushIndex >= 0 && !ReadBrushOf(ctx, brushIndex, &brush)) return YX_ERR_VEC_BRUSH;
    // Comes after the pen is read, because an object that shrinks to one pixel is drawn right here
    // with that pen.
    if (QuickReject(ctx, rec, &pen)) return YX_OK;
    int32_t n, buf[2];
    const int32_t *idx;
    MethodsFor(type)->vertices(h, rec, &n, buf, &idx);
    // A rectangle stores two opposite corners. All four are built in drawing coordinates before
    // projection, so a rotated view turns the shape instead of stretching an upright box: (0,0)
    // and (4,2) give (0,0), (0,2), (4,2), (4,0). The first two take a's depth, the last two b's.
    if (type == VECTOR_RECTANGLE) {
        const _VECTORPOINT *a = VertexAt(h, idx[0]), *b = VertexAt(h, idx[1]);
        if (!a || !b) return YX_ERR_VEC_VERTEX;
        const _VECTORPOINT c[4] = {{a->x, a->y, a->z, 0}, {a->x, b->y, a->z, 0}, {b->x, b->y, b->z, 0}, {b->x, a->y, b->z, 0}};
        if (!ProjectAll(ctx, c, 4)) return YX_OK;
    } else if (!ProjectVertices(ctx, idx, n)) {
        return YX_OK;
    }
    // Pen and brush are chosen only now, so skipped objects create no GDI objects.
    UsePen(ctx, pen);
    if (brushIndex >= 0) UseBrush(ctx, brush);
    POINT *w = ctx->pts.data();
    switch (type) {
    case VECTOR_VERTEX:
        MoveToEx(ctx->dc, w[0].x, w[0].y, nullptr);
        // The end point is not drawn, so a vertex shows as the single pixel w[0] under a pen one
        // pixel wide.
        LineTo(ctx->dc, w[0].x + 1, w[0].y);
        break;
    case VECTOR_LINE:
    case VECTOR_POLYLINE: Polyline(ctx->dc, w, n); break;
    case VECTOR_POLYBEZIER: PolyBezier(ctx->dc, w, static_cast<DWORD>(n)); break;
    case VECTOR_RECTANGLE: Polygon(ctx->dc, w, 4); break;
    case VECTOR_POLYGON: {
        // Any stored mode other than WINDING counts as ALTERNATE. The previous mode is put back,
        // so it does not carry over to later objects.
        const int old = SetPolyFillMode(ctx->dc, rec->polygon.PolyFillMode == WINDING ? WINDING : ALTERNATE);
        Polygon(ctx->dc, w, n);
        if (old) SetPolyFillMode(ctx->dc, old);
        break;
    }
    case VECTOR_POLYDRAW: DrawPath(ctx, w, rec->polydraw.PointType, n, true); break;
    default: break;
    }
    return YX_OK;
}

// Curved and text objects: their stored path.
int PaintPathType(RenderContext *ctx, StoredObject *rec) {
    const int type = TypeOfStored(rec);
    _VECTORPOLYPOINT *path;
    // Arcs and elliptical arcs have no brush and leave this at -1.
    int32_t penIndex, brushIndex = -1;
    switch (type) {
    case VECTOR_ELLIPSE: path = rec->ellipse.Path, penIndex = rec->ellipse.PenIndex, brushIndex = rec->ellipse.BrushIndex; break;
    case VECTOR_CIRCLE: path = rec->circle.Path, penIndex = rec->circle.PenIndex, brushIndex = rec->circle.BrushIndex; break;
    case VECTOR_ARC: path = rec->arc.Path, penIndex = rec->arc.PenIndex; break;
    case VECTOR_ELLIPTICALARC: path = rec->earc.Path, penIndex = rec->earc.PenIndex; break;
    case VECTOR_TEXT: path = rec->text.Path, penIndex = rec->text.PenIndex, brushIndex = rec->text.BrushIndex; break;
    default: path = rec->pie.Path, penIndex = rec->pie.PenIndex, brushIndex = rec->pie.BrushIndex; break;
    }
    _VECTORPEN pen{};
    _VECTORBRUSH brush{};
    if (!ReadPenOf(ctx, penIndex, &pen)) return YX_ERR_VEC_PEN;
    if (brushIndex >= 0 && !ReadBrushOf(ctx, brushIndex, &brush)) return YX_ERR_VEC_BRUSH;
    if (QuickReject(ctx, rec, &pen)) return YX_OK;
    if (!path || path->PointCount == 0) return YX_OK;
    // The stored path holds coordinates, not vertex indexes, so it is projected directly without
    // going through the vertex pool.
    if (!ProjectAll(ctx, path->Point, path->PointCount)) return YX_OK;
    UsePen(ctx, pen);
    // Arcs are open curves: PolyBezier takes the whole array as one chain and the type bytes are
    // not looked at. It needs a start point plus three points for each piece, 7 for two pieces.
    if (type == VECTOR_ARC || type == VECTOR_ELLIPTICALARC) {
        PolyBezier(ctx->dc, ctx->pts.data(), static_cast<DWORD>(path->PointCount));
        return YX_OK;
    }
    UseBrush(ctx, brush);
    DrawPath(ctx, ctx->pts.data(), path->PointType, path->PointCount, true);
    return YX_OK;
}

// Gives stock objects a method to call, since PaintOne calls paint without testing it for null.
int PaintNothing(RenderContext *, StoredObject *) { return YX_OK; }

// Declared ahead because PaintClone and PaintOne call each other.
int PaintOne(RenderContext *ctx, StoredObject *rec);

int PaintClone(RenderContext *ctx, StoredObject *rec) {
    // Ends the recursion when groups contain clones of one another. It counts as success, so the
    // rest of the drawing is still painted.
    if (ctx->nesting >= kMaxCloneDepth) return YX_OK;
    if (QuickReject(ctx, rec, nullptr)) return YX_OK;
    Transform ct;
    int status = CloneTransform(ctx->h, rec, &ct);
    if (status != YX_OK) return status;
    // The copy serves twice: as an operand of the product, which is written over ctx->matrix, and
    // to restore the matrix after the group.
    double saved[16];
    std::memcpy(saved, ctx->matrix, sizeof saved);
    Y_VecMatrixMultiply(ctx->matrix, saved, ct.Matrix);
    const bool outer = ctx->nesting == 0;
    ++ctx->nesting;
    // Only the outermost clone sets selection, pen and brush; clones nested in it inherit them, so
    // the whole instance looks uniform.
    if (outer) {
        ctx->forcedSelected = (rec->c.Head.dwFlags & VECTOR_OBJECT_SELECTED) ? 1 : 0;
        // If the clone's pen cannot be read, the objects keep their own pens and no error is
        // raised; the brush below is handled the same way.
        if ((rec->clone.Flags & VECTOR_CLONE_USE_PEN) && ReadPen(ctx->h, rec->clone.PenIndex, &ctx->clonePen) == YX_OK)
            ctx->ownPen = false;
        if ((rec->clone.Flags & VECTOR_CLONE_USE_BRUSH) &&
            ReadBrush(ctx->h, rec->clone.BrushIndex, &ctx->cloneBrush) == YX_OK)
            ctx->ownBrush = false;
    }
    const int32_t g = rec->clone.GroupIndex;
    // The group is looked up again on each turn, and an empty slot is passed over. An error from
    // one object stops the loop but still falls through to the restoring code below.
    for (int32_t i = 0; status == YX_OK; ++i) {
        OwnerRecord *o = GroupAt(ctx->h, g);
        if (!o || i >= o->Objects.nCount) break;
        StoredObject *r = ObjectAt(o, i);
        if (!r) continue;
        status = PaintOne(ctx, r); // a group's objects show whatever their own flags say
    }
    // No return stands between the first change to the context and this point, so matrix, nesting
    // and overrides are put back on failure as well.
    std::memcpy(ctx->matrix, saved, sizeof saved);
    --ctx->nesting;
    if (outer) {
        ctx->forcedSelected = -1;
        ctx->ownPen = ctx->ownBrush = true;
    }
    return status;
}

// ---- rasters ---------------------------------------------------------------

double ZRotation(const double *m) { return std::atan2(m[1], m[0]) / 0.01745329; }

int PaintRaster(RenderContext *ctx, StoredObject *rec) {
    _VECTORHANDLE *h = ctx->h;
    if (QuickReject(ctx, rec, nullptr)) return YX_OK;
    const _VECTORPOINT *pa = VertexAt(h, rec->raster.VertexIndex[0]), *pb = VertexAt(h, rec->raster.VertexIndex[1]);
    if (!pa || !pb) return YX_ERR_VEC_VERTEX;
    const _VECTORPOINT A = *pa, B = *pb; // aligned copies of the packed pool entries
    const _VECTORPOINT *a = &A, *b = &B;
    const _VECTORPOINT c[4] = {{a->x, a->y, a->z, 0}, {a->x, b->y, a->z, 0}, {b->x, b->y, b->z, 0}, {b->x, a->y, b->z, 0}};
    if (!ProjectAll(ctx, c, 4)) return YX_OK;
    const _VECTORARRAY &pool = h->Geometry.Bitmaps;
    if (!SlotLive(pool, rec->raster.BitmapIndex)) return YX_ERR_VEC_BITMAP;
    auto *entry = reinterpret_cast<BitmapEntry *>(SlotAt(pool, rec->raster.BitmapIndex));
    struct_YORL_Bitmap bmp = entry->Bitmap;
    // The sizes must be positive from here on: they are divided by the raster's extent and give
    // the upper limits of the clamps, which need at least one pixel.
    if (!(bmp.uFlags & 1) || bmp.nWidth <= 0 || bmp.nHeight <= 0) return YX_OK;
    POINT w[4];
    std::memcpy(w, ctx->pts.data(), sizeof w);
    // Smallest box around the four projected corners. Its right and bottom are the last covered
    // pixels, not one past them, hence the <= in the loops and the added 1 in the stretch.
    RECT box{w[0].x, w[0].y, w[0].x, w[0].y};
    for (const POINT &p : w) {
        box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
    }
    // A plain stretch is enough while the matrix keeps x and y apart from z. Another camera, or a
    // non-zero term mixing them, can turn the outline into a general quadrilateral, and each
    // window pixel is then traced back to the bitmap.
    const bool perPixel = !IsPlainCamera(h->Camera) || std::fabs(ctx->matrix[2]) > 1e-12 ||
                          std::fabs(ctx->matrix[6]) > 1e-12 || std::fabs(ctx->matrix[8]) > 1e-12 ||
                          std::fabs(ctx->matrix[9]) > 1e-12;
    if (perPixel) {
        HRGN rgn = CreatePolygonRgn(w, 4, ALTERNATE);
        HDC src = Y_CreateYorlDC(&bmp); // an aligned copy of the record; the pixels are shared
        double inv[16];
        Y_VecMatrixInverse(inv, ctx->matrix);
        const double x0 = (a->x < b->x ? a->x : b->x), y1 = (a->y > b->y ? a->y : b->y);
        // Bitmap pixels per drawing unit: 200 pixels across 50 units give sx = 4, so a point 10
        // units from the left edge reads column 40. A raster of zero width or height gives
        // infinity, which the isfinite test turns away.
        const double sx = bmp.nWidth / std::fabs(b->x - a->x), sy = bmp.nHeight / std::fabs(b->y - a->y);
        const RECT &vp = h->rcViewport;
        if (rgn && src && std::isfinite(sx) && std::isfinite(sy)) {
            // wide counters: a viewport edge may be INT_MIN or INT_MAX
            for (int64_t wy = std::max(box.top, vp.top); wy <= std::min<int64_t>(box.bottom, int64_t(vp.bottom) - 1); ++wy)
                for (int64_t wx = std::max(box.left, vp.left); wx <= std::min<int64_t>(box.right, int64_t(vp.right) - 1); ++wx) {
                    const LONG x = static_cast<LONG>(wx), y = static_cast<LONG>(wy);
                    // The box is larger than the outline when the raster is tilted; pixels outside
                    // the quadrilateral are left as they are.
                    if (!PtInRegion(rgn, x, y)) continue;
                    _VECTORPOINT d = Unproject(ctx->proj, POINT{x, y});
                    d.z = a->z;
                    TransformPoint(inv, &d);
                    // the bitmap pixel under the point, its top row at the largest
                    // y, clamped into the bitmap at the edges
                    int bx = SaturateInt((d.x - x0) * sx), by = SaturateInt((y1 - d.y) * sy);
                    // With 200 columns at 4 per unit over 50 units, the right edge computes 200
                    // and is brought back to 199, the last column.
                    bx = std::clamp(bx, 0, bmp.nWidth - 1);
                    by = std::clamp(by, 0, bmp.nHeight - 1);
                    SetPixel(ctx->dc, x, y, GetPixel(src, bx, by));
                }
        }
        if (src) Y_DeleteYorlDC(src);
        if (rgn) DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
        return YX_OK;
    }
    // Rotation alters the bitmap it is given, so the work is done on a copy and the pool's bitmap
    // stays as stored for the next rendering.
    struct_YORL_Bitmap copy{};
    int status = Y_CopyBitmap(&copy, &bmp);
    if (status != YX_OK) return status;
    const double angle = ZRotation(ctx->matrix);
    // The angle in hundredths of a degree with its sign turned: 30 degrees gives about -3000. When
    // it comes out as 0, both the rotation and the extra clipping are skipped.
    const int hundredths = SaturateInt(-100 * angle);
    bool clipped = false;
    if (hundredths != 0) {
        Y_RotateBitmap(&copy, hundredths, 1, 0x00FF00);
        HRGN rgn = CreatePolygonRgn(w, 4, ALTERNATE);
        if (rgn) {
            // Limits the blit to the raster's turned outline, since the blit fills the whole
            // upright box; the AND with the viewport region keeps it inside the viewport too.
            CombineRgn(rgn, rgn, ctx->clip, RGN_AND);
            SelectClipRgn(ctx->dc, rgn);
            // SelectClipRgn works with a copy of the region, so this one can go at once.
            DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
            clipped = true;
        }
    }
    HDC src = Y_CreateYorlDC(&copy);
    if (src) {
        // The box includes its last column and row: left 10 and right 19 differ by 9 but cover 10
        // columns. The source size is read from copy after the rotation, which may have changed
        // it.
        StretchBlt(ctx->dc, box.left, box.top, YxSatAdd(YxSatWidth(&box), 1), YxSatAdd(YxSatHeight(&box), 1), src, 0, 0,
                   copy.nWidth, copy.nHeight, SRCCOPY);
        Y_DeleteYorlDC(src);
    }
    // Without this, objects painted later would be cut to this raster's outline.
    if (clipped) SelectClipRgn(ctx->dc, ctx->clip);
    Y_FreeBitmap(&copy);
    return YX_OK;
}

int PaintOne(RenderContext *ctx, StoredObject *rec) {
    const int type = TypeOfStored(rec);
    const Methods *m = MethodsFor(type);
    if (!m) return YX_ERR_VEC_BAD_TYPE;
    // Must be set before paint runs, because UsePen and UseBrush read it through Selected.
    ctx->selected = (rec->c.Head.dwFlags & VECTOR_OBJECT_SELECTED) != 0;
    if (rec->c.Head.nROP != ctx->lastRop) {
        SetROP2(ctx->dc, rec->c.Head.nROP);
        ctx->lastRop = rec->c.Head.nROP;
    }
    return m->paint(ctx, rec);
}

} // namespace

void RegisterPaintMethods(Methods *table) {
    for (int t : {VECTOR_VERTEX, VECTOR_LINE, VECTOR_RECTANGLE, VECTOR_POLYLINE, VECTOR_POLYBEZIER, VECTOR_POLYGON,
                  VECTOR_POLYDRAW})
        table[t].paint = PaintStraight;
    // Relies on the type constants from VECTOR_ELLIPSE to VECTOR_CHORD being consecutive and all
    // of them keeping a stored path; a type inserted between them would get this method too.
    for (int t = VECTOR_ELLIPSE; t <= VECTOR_CHORD; ++t) table[t].paint = PaintPathType;
    table[VECTOR_TEXT].paint = PaintPathType;
    table[VECTOR_RASTER].paint = PaintRaster;
    table[VECTOR_STOCK].paint = PaintNothing;
    table[VECTOR_CLONE].paint = PaintClone;
}

} // namespace yx::vec

using namespace yx::vec;

YX_API int Y_VecRenderDC(HDC hDC, _VECTORHANDLE *pVector, int bErase) try {
    if (!pVector) return YX_ERR_PARAMETER;
    if (!hDC) return YX_ERR_PARAMETER;
    _VECTORHANDLE *h = pVector;
    EnsureTables();
    RenderContext ctx;
    ctx.dc = hDC;
    ctx.h = h;
    Transform view;
    DrawingTransform(h, &view);
    std::memcpy(ctx.matrix, view.Matrix, sizeof ctx.matrix);
    BuildProjection(h, &ctx.proj);
    ctx.complex = !IsPlainCamera(h->Camera) || !RotationSimple(h->ViewTransform.Rotation, true);
    // Sets the same mode that lastRop records on the next line, so PaintOne's first comparison
    // holds.
    const int prevRop = SetROP2(hDC, R2_COPYPEN);
    ctx.lastRop = R2_COPYPEN;
    const COLORREF prevBk = SetBkColor(hDC, h->crBackground);
    const int prevBkMode = SetBkMode(hDC, TRANSPARENT);
    ctx.clip = CreateRectRgnIndirect(&h->rcViewport);
    // Only the three attributes changed so far need putting back; no pen or brush has been
    // selected yet.
    if (!ctx.clip) {
        SetROP2(hDC, prevRop);
        SetBkColor(hDC, prevBk);
        SetBkMode(hDC, prevBkMode);
        return YX_ERR_NO_MEMORY;
    }
    SelectClipRgn(hDC, ctx.clip);
    // Selecting stock objects yields the caller's pen and brush for later, and stock objects need
    // no deletion when UsePen and UseBrush replace them.
    ctx.oldPen = SelectObject(hDC, GetStockObject(WHITE_PEN));
    ctx.oldBrush = SelectObject(hDC, GetStockObject(NULL_BRUSH));
    // Loaded before the erase, which already matches the background colour against it.
    if (h->hPalette) {
        PALETTEENTRY e[256];
        const UINT n = GetPaletteEntries(h->hPalette, 0, 256, e);
        ctx.palette.assign(e, e + std::min<UINT>(n, 256));
    }
    if (bErase) {
        HBRUSH bg = CreateSolidBrush(Match(&ctx, h->crBackground));
        if (bg) {
            HGDIOBJ old = SelectObject(hDC, reinterpret_cast<HGDIOBJ>(bg));
            const RECT &vp = h->rcViewport;
            PatBlt(hDC, vp.left, vp.top, YxSatWidth(&vp), YxSatHeight(&vp), PATCOPY);
            // The background brush must leave the device context before it is deleted.
            SelectObject(hDC, old);
            DeleteObject(reinterpret_cast<HGDIOBJ>(bg));
        }
    }
    int status = YX_OK;
    // Each pass covers all layers, so a selected object in the lowest layer still lies above
    // unselected objects in the highest.
    for (int pass = 0; pass <= 1 && status == YX_OK; ++pass) {
        for (int32_t l = 0; status == YX_OK && l < h->Layers.nCount; ++l) {
            OwnerRecord *layer = LayerAt(h, l);
            if (!layer || !layer->bVisible) continue;
            for (int32_t i = 0; status == YX_OK; ++i) {
                layer = LayerAt(h, l);
                if (!layer || i >= layer->Objects.nCount) break;
                StoredObject *r = ObjectAt(layer, i);
                if (!r) continue;
                const uint32_t f = r->c.Head.dwFlags;
                if (f & (VECTOR_OBJECT_HIDDEN | VECTOR_OBJECT_EXCLUDED)) continue;
                // Compares the masked flag with the pass number itself, which works only because
                // VECTOR_OBJECT_SELECTED is bit 1: 0 in the first pass, 1 in the second.
                if (static_cast<int>(f & VECTOR_OBJECT_SELECTED) != pass) continue;
                status = PaintOne(&ctx, r);
            }
        }
    }
    // The caller's pen and brush go back first; only then are ctx.pen and ctx.brush unselected and
    // free to be deleted.
    SelectObject(hDC, ctx.oldPen);
    SelectObject(hDC, ctx.oldBrush);
    if (ctx.pen) DeleteObject(reinterpret_cast<HGDIOBJ>(ctx.pen));
    if (ctx.brush) DeleteObject(reinterpret_cast<HGDIOBJ>(ctx.brush));
    SelectClipRgn(hDC, nullptr);
    DeleteObject(reinterpret_cast<HGDIOBJ>(ctx.clip));
    SetBkColor(hDC, prevBk);
    SetBkMode(hDC, prevBkMode);
    SetROP2(hDC, prevRop);
    return status;
} YX_CATCH(-1)
