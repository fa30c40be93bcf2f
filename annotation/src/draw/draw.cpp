// The drawing pipeline: device-context set-up from an object's properties,
// the shape painters, the bitmap painter, name labels, selection handles,
// and the walk of Y_AnnDraw over a tree.
#include "draw.h"
#include "shapes.h"
#include "iconpaint.h"
#include "measurepaint.h"
#include "textpaint.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace yx::ann {
namespace {

// Paints annotation trees to a window, a printer or a bitmap. DrawWalk serves the screen: it
// narrows the clip level by level and adds selection handles and lock icons. PrintWalk instead
// composes each object's matrix with a mapping to the target rectangle. Both end in PaintObject,
// which picks the painter by kind and mostly brackets it with SetupDC and RestoreSetupDC.
// Realizing redactions first saves the pixels beneath them in each object's bitmap, and
// unrealizing paints those pixels back and frees them.
constexpr DWORD kSrcCopy = 0x00CC0020, kSrcAnd = 0x008800C6, kSrcInvert = 0x00660046, kSrcXnor = 0x00990066;

int Hatch(uint32_t pattern) {
    switch (pattern) {
    case ANN_PATTERN_BDIAGONAL: return HS_BDIAGONAL;
    case ANN_PATTERN_CROSS: return HS_CROSS;
    case ANN_PATTERN_DIAGCROSS: return HS_DIAGCROSS;
    case ANN_PATTERN_FDIAGONAL: return HS_FDIAGONAL;
    case ANN_PATTERN_HORIZONTAL: return HS_HORIZONTAL;
    // Any pattern without a case of its own ends up as vertical lines.
    default: return HS_VERTICAL;
    }
}

std::vector<POINT> Mapped(const Matrix &m, const ANNPOINT *pts, uint32_t n) {
    std::vector<POINT> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = MapPoint(&m, pts[i]);
    return v;
}

// Polygons are cut to the clip first (grown by the pen): a shape zoomed far
// beyond the window costs what its visible part costs.
int ClippedPolygon(HDC dc, std::vector<POINT> p, const RECT *clip, int pen) {
    // The margin keeps the edges made by the cut, and the pen that strokes them, out of the
    // visible area.
    if (clip) ClipPolygon(p, ClipWindow(*clip, pen));
    if (p.empty()) return 1; // nothing of it can be seen
    return Polygon(dc, p.data(), static_cast<int>(p.size()));
}

int PaintRect(HDC dc, const Matrix &m, const ANNPOINT corners[3], const RECT *clip, int pen) {
    RECT r;
    // A rectangle that is still upright after mapping takes the direct GDI call; only a turned or
    // skewed one becomes a polygon and needs clipping by hand.
    if (UprightRect(&m, corners, &r)) return Rectangle(dc, r.left, r.top, r.right, r.bottom);
    ANNPOINT c[4];
    CornerPoints(&m, corners, c);
    std::vector<POINT> p(4);
    for (int i = 0; i < 4; ++i) p[i] = POINT{Px(c[i].x), Px(c[i].y)};
    return ClippedPolygon(dc, std::move(p), clip, pen);
}

int PaintEllipse(HDC dc, const Matrix &m, const ANNPOINT corners[3], const RECT *clip, int pen) {
    RECT r;
    if (UprightRect(&m, corners, &r)) return Ellipse(dc, r.left, r.top, r.right, r.bottom);
    std::vector<POINT> p = EllipsePolygon(&m, corners);
    // No outline at all is a failure (0), whereas an outline clipped away entirely counts as
    // success in ClippedPolygon.
    return p.empty() ? 0 : ClippedPolygon(dc, std::move(p), clip, pen);
}

int PaintLines(HDC dc, const Matrix &m, const AnnObject *p, bool closed, const RECT *clip, int pen) {
    // A closed shape is accepted from one point on, an open line needs two.
    if (!p->points || p->pointCount < (closed ? 1u : 2u)) return 0;
    std::vector<POINT> v = Mapped(m, p->points, p->pointCount);
    return closed ? ClippedPolygon(dc, std::move(v), clip, pen) : Polyline(dc, v.data(), static_cast<int>(v.size()));
}

// Relies on SetupDC having selected the pen and on arrowLength having been set by PaintObject just
// before the call.
int PaintArrow(HDC dc, const Matrix &m, const AnnObject *p) {
    POINT o[6];
    PointerOutline(&m, p->pointerEnds, p->arrowLength[0], o);
    // the head is filled in the colour of the pen now selected
    HGDIOBJ pen = SelectObject(dc, GetStockObject(WHITE_PEN));
    SelectObject(dc, pen);
    LOGPEN lp{};
    GetObjectA(pen, sizeof lp, &lp);
    // SetupDC makes thin pens with width 0, which GDI draws one pixel wide, so 0 counts as 1 here.
    const int width = lp.lopnWidth.x == 0 ? 1 : lp.lopnWidth.x;
    // An invisible pen leaves the head unfilled too.
    HBRUSH brush = lp.lopnStyle == PS_NULL ? nullptr : CreateSolidBrush(lp.lopnColor);
    HGDIOBJ old = SelectObject(dc, brush ? reinterpret_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
    int st;
    // A one-pixel arrow is a plain line from point 2 to point 3 plus a head of points 0, 1, 2 and
    // 5; wider ones use all six points as a single outline.
    if (width == 1) {
        const POINT shaft[2] = {o[2], o[3]};
        const POINT head[4] = {o[0], o[1], o[2], o[5]};
        st = Polyline(dc, shaft, 2);
        if (st) st = Polygon(dc, head, 4);
    } else {
        st = Polygon(dc, o, 6);
    }
    // The brush must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    if (brush) DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    return st;
}

} // namespace

// Gives null for an object without a font name; otherwise the caller has to delete the font. The
// escapement is in tenths of a degree, so 900 writes upwards.
HFONT ScaledFont(const Matrix &m, const AnnObject *p, int escapement) {
    if (!p->fontName) return nullptr;
    const int height = Px(p->fontSize * SizeScale(m));
    // A negative height asks GDI for the character height without the internal leading.
    return CreateFontA(-height, 0, escapement, escapement, p->fontBold ? 700 : 400, p->fontItalic ? 1 : 0,
                       p->fontUnderline ? 1 : 0, p->fontStrikeThrough ? 1 : 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       p->fontName);
}

// Must be paired with RestoreSetupDC on the same DcObjects: this saves the device context and
// records the pen and brush created, and the other undoes both.
void SetupDC(HDC dc, const RECT *clip, const AnnObject *p, const Matrix &m, DcObjects &made) {
    SaveDC(dc);
    // Intersects with the clip already on the device context, so it can only narrow what the
    // caller allowed.
    if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
    const int w = Px(p->lineWidth * SizeScale(m));
    // Styles beyond ANN_LINE_NULL fall back to a solid line. Widths below 2 become 0, a pen that
    // stays one pixel wide under any transform.
    made.pen = CreatePen(static_cast<int>(p->lineStyle <= ANN_LINE_NULL ? p->lineStyle : ANN_LINE_SOLID),
                         w >= 2 ? w : 0, p->foreColor);
    made.brush = nullptr;
    if (p->fillPattern == ANN_PATTERN_SOLID) {
        // A transparent solid fill makes no brush, so NULL_BRUSH is selected below and the
        // interior stays untouched.
        if (p->fillMode != ANN_MODE_TRANSPARENT) made.brush = CreateSolidBrush(p->backColor);
    } else {
        // Hatch lines are drawn in the line colour. The background mode set below decides whether
        // the gaps between them are painted with backColor.
        made.brush = CreateHatchBrush(Hatch(p->fillPattern), p->foreColor);
    }
    // hatches stay fixed to the object
    SetBrushOrgEx(dc, p->labelOrigin.x, p->labelOrigin.y, nullptr);
    if (made.pen) SelectObject(dc, reinterpret_cast<HGDIOBJ>(made.pen));
    SelectObject(dc, made.brush ? reinterpret_cast<HGDIOBJ>(made.brush) : GetStockObject(NULL_BRUSH));
    SetTextColor(dc, p->foreColor);
    SetBkColor(dc, p->backColor);
    SetBkMode(dc, p->fillMode == ANN_MODE_TRANSPARENT ? TRANSPARENT : OPAQUE);
    // Any rop2 other than XOR and AND draws as a plain copy.
    SetROP2(dc, p->rop2 == ANN_ROP2_XOR ? R2_XORPEN : p->rop2 == ANN_ROP2_AND ? R2_MASKPEN : R2_COPYPEN);
    SetPolyFillMode(dc, p->polyFillMode == ANN_POLYFILL_WINDING ? WINDING : ALTERNATE);
}

void RestoreSetupDC(HDC dc, DcObjects &made) {
    // Puts the old pen and brush back first, since GDI cannot delete objects that are still
    // selected.
    RestoreDC(dc, -1);
    if (made.pen) DeleteObject(reinterpret_cast<HGDIOBJ>(made.pen));
    if (made.brush) DeleteObject(reinterpret_cast<HGDIOBJ>(made.brush));
    // Emptied so that a second call cannot delete the same handles again.
    made = DcObjects{};
}

// Draws b with p's transparency and raster operation. The display mode and the palette are changed
// for the call only and are put back before it returns.
void PaintBitmap(HDC dc, AnnObject *p, struct_YORL_Bitmap *b, const RECT *src, const RECT *dst, const RECT *clip,
                 bool xnor) {
    const uint32_t oldMode = Y_SetDisplayMode(0x85, 0x81);
    HPALETTE pal = Y_CreatePaintPalette(dc, b);
    HPALETTE oldPal = pal ? SelectPalette(dc, pal, TRUE) : nullptr;
    if (pal) RealizePalette(dc);
    // The region is built from the transparent colour only if the bitmap has none yet, so an
    // existing region is kept.
    if (p->transparent && !Y_BitmapHasRgn(b)) Y_SetBitmapRgnColor(b, p->transparentColor, 6);
    DWORD rop = kSrcCopy;
    // Takes precedence over rop2: PaintObject sets it for point pictures in XOR mode, which then
    // use XNOR instead of the XOR chosen further down.
    if (xnor)
        rop = kSrcXnor;
    else if (p->rop2 == ANN_ROP2_AND)
        rop = kSrcAnd;
    else if (p->rop2 == ANN_ROP2_XOR)
        rop = kSrcInvert;
    if (p->transparent)
        Y_PaintRgnDC(dc, b, src, nullptr, dst, clip, rop);
    else
        Y_PaintDC(dc, b, src, nullptr, dst, clip, rop);
    if (pal) {
        // The palette has to be deselected before it is deleted.
        SelectPalette(dc, oldPal, TRUE);
        DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    }
    Y_SetDisplayMode(0x85, oldMode);
}

// Measures the name on a screen device context and places it on top of the object's grown
// rectangle. False means there is no label: names are off, the name is empty, or the font or the
// measuring failed.
bool NameLabelRect(const AnnObject *p, const Matrix &m, const RECT &grown, RECT *label) {
    if (!p->showName || !p->name || !*p->name) return false;
    HFONT font = ScaledFont(m, p, 0);
    if (!font) return false;
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, reinterpret_cast<HGDIOBJ>(font));
    SIZE size{};
    const BOOL ok = GetTextExtentPoint32A(screen, p->name, static_cast<int>(std::strlen(p->name)), &size);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    if (!ok) return false;
    // With grown at 10,20 to 110,70 and a text of 40 by 12, the label is 10,8 to 50,20:
    // left-aligned and ending where the object starts.
    RECT r{grown.left, grown.top - size.cy, grown.left + size.cx, grown.top};
    if (p->parent) {
        ANNPOINT c[4];
        CornerPoints(&p->parent->matrix, p->parent->corners, c);
        POINT q[4];
        for (int i = 0; i < 4; ++i) q[i] = POINT{Px(c[i].x), Px(c[i].y)};
        const RECT pr = PointsBounds(q, 4);
        // For these kinds a label that would stick out above the parent moves right by the
        // object's width. In the example above, a parent starting at y 15 shifts it to 110,8 to
        // 150,20, beside the object, before KeepInside pulls it down. Other kinds are only pulled
        // inside.
        switch (p->kind) {
        case ANN_OBJECT_AUDIO: case ANN_OBJECT_BUTTON: case ANN_OBJECT_HILITE: case ANN_OBJECT_NOTE:
        case ANN_OBJECT_RECT: case ANN_OBJECT_REDACT: case ANN_OBJECT_STAMP: case ANN_OBJECT_TEXT:
        case ANN_OBJECT_POINT: case ANN_OBJECT_VIDEO: case ANN_OBJECT_PUSHPIN:
            if (r.top < pr.top) {
                const LONG dx = grown.right - grown.left;
                r.left += dx;
                r.right += dx;
            }
            break;
        default: break;
        }
        KeepInside(r, pr);
    }
    *label = r;
    return true;
}

namespace {

int PaintName(HDC dc, const RECT *clip, const AnnObject *p, const Matrix &m) {
    // An empty rectangle means no label was placed, which is not an error.
    if (p->nameRect.right <= p->nameRect.left) return 1;
    HFONT font = ScaledFont(m, p, 0);
    if (!font) return 1;
    DcObjects made;
    SetupDC(dc, clip, p, m, made);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    const int st = TextOutA(dc, p->nameRect.left, p->nameRect.top, p->name, static_cast<int>(std::strlen(p->name)));
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    RestoreSetupDC(dc, made);
    return st;
}

} // namespace

// Paints one object without its children and returns 0 when its painter fails. The matrix is
// passed in rather than read from the object, so that PrintWalk can supply one composed with its
// mapping.
int PaintObject(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m) {
    DcObjects made;
    int st = 1;
    switch (p->kind) {
    case ANN_OBJECT_CONTAINER: case ANN_OBJECT_HILITE: case ANN_OBJECT_RECT: case ANN_OBJECT_REDACT:
        SetupDC(dc, clip, p, m, made);
        st = PaintRect(dc, m, p->corners, clip, Px(p->lineWidth * SizeScale(m)));
        RestoreSetupDC(dc, made);
        break;
    case ANN_OBJECT_POINTER:
        SetupDC(dc, clip, p, m, made);
        // PaintArrow reads this length, so it is refreshed for the current zoom first: a line
        // width of 2 at scale 1 gives 2 * 3 + 2 = 8.
        p->arrowLength[0] = p->arrowLength[1] = p->lineWidth * SizeScale(m) * 3 + 2;
        st = PaintArrow(dc, m, p);
        RestoreSetupDC(dc, made);
        break;
    case ANN_OBJECT_ELLIPSE:
        SetupDC(dc, clip, p, m, made);
        st = PaintEllipse(dc, m, p->corners, clip, Px(p->lineWidth * SizeScale(m)));
        RestoreSetupDC(dc, made);
        break;
    case ANN_OBJECT_FREEHAND: case ANN_OBJECT_LINE: case ANN_OBJECT_POLYLINE:
    case ANN_OBJECT_POLYGON:
        SetupDC(dc, clip, p, m, made);
        st = PaintLines(dc, m, p, p->kind == ANN_OBJECT_POLYGON, clip, Px(p->lineWidth * SizeScale(m)));
        RestoreSetupDC(dc, made);
        break;
    case ANN_OBJECT_POINT:
        // Without a picture or a position a point paints nothing, and st stays 1.
        if ((p->bitmap.uFlags & 1) && p->pointCount >= 1) {
            RECT r;
            if (PointRect(&m, p, &r)) {
                SetupDC(dc, clip, p, m, made);
                // With no clip given, the parent's invalid rectangle bounds the picture.
                const RECT *c = clip ? clip : p->parent ? &p->parent->invalidRect : nullptr;
                PaintBitmap(dc, p, &p->bitmap, nullptr, &r, c, p->rop2 == ANN_ROP2_XOR);
                RestoreSetupDC(dc, made);
            }
        }
        break;
    case ANN_OBJECT_TEXT: st = AnnPaintText(dc, clip, p, m); break;
    case ANN_OBJECT_NOTE: st = AnnPaintNote(dc, clip, p, m); break;
    case ANN_OBJECT_BUTTON: st = AnnPaintButton(dc, clip, p, m); break;
    case ANN_OBJECT_STAMP: st = AnnPaintStamp(dc, clip, p, m); break;
    case ANN_OBJECT_PUSHPIN:
        SetupDC(dc, clip, p, m, made);
        AnnPaintPushpin(dc, m, p, clip);
        RestoreSetupDC(dc, made);
        break;
    case ANN_OBJECT_RULER:
        SetupDC(dc, clip, p, m, made);
        // A ruler with fewer than two points reports failure without touching its measuring data.
        st = p->pointCount >= 2 ? PaintRuler(dc, m, p, p->points[0], p->points[1], p->kindData.measure->length1.text,
                                             kRulerDrawLabel | kRulerRefreshGauge, nullptr)
                                : 0;
        RestoreSetupDC(dc, made);
        break;
    case ANN_OBJECT_CROSSPRODUCT:
        SetupDC(dc, clip, p, m, made);
        st = PaintCrossProduct(dc, m, p, kRulerDrawLabel | kRulerBoundsFirst | kRulerRefreshGauge);
        RestoreSetupDC(dc, made);
        break;
    case ANN_OBJECT_PROTRACTOR:
        SetupDC(dc, clip, p, m, made);
        st = PaintProtractor(dc, m, p, kRulerDrawLabel | kRulerRefreshGauge);
        RestoreSetupDC(dc, made);
        break;
    case ANN_OBJECT_HOTSPOT: case ANN_OBJECT_FREEHANDHOTSPOT: st = PaintHotspot(dc, clip, p, m); break;
    case ANN_OBJECT_AUDIO: case ANN_OBJECT_VIDEO: st = PaintMediaIcon(dc, clip, p, m); break;
    // Has no appearance of its own, but succeeds.
    case ANN_OBJECT_AUTOMATION: break;
    default: st = 0; break;
    }
    // The label comes last, over the object, and its own result does not change the returned
    // status.
    if (st && p->showName && p->name && *p->name) PaintName(dc, clip, p, m);
    return st;
}

namespace {

// Rectangles that do not overlap give right <= left or bottom <= top, which DrawWalk tests for.
RECT Intersect(const RECT &a, const RECT &b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Paints in list order, so later siblings cover earlier ones and children cover their parent, its
// handles included.
int DrawWalk(HDC dc, const RECT &clip, AnnObject *first) {
    for (AnnObject *p = first; p; p = p->nextSibling) {
        // Skips the whole subtree: children of a hidden object are not drawn either.
        if (!p->visible) continue;
        // Children receive this intersection as their clip, so nothing is painted outside any
        // ancestor's invalid rectangle.
        const RECT r = Intersect(clip, p->invalidRect);
        if (r.right <= r.left || r.bottom <= r.top) continue;
        PaintObject(dc, &r, p, p->matrix);
        // Handles appear in user mode 0 only, where objects are edited.
        if (p->selected && p->userMode == 0 && p->handleCount) {
            SaveDC(dc);
            IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
            SelectObject(dc, GetStockObject(BLACK_PEN));
            SelectObject(dc, GetStockObject(WHITE_BRUSH));
            SetROP2(dc, R2_COPYPEN);
            // Counts down so that the first handle is painted last and lies on top where handles
            // overlap.
            for (uint32_t i = p->handleCount; i-- > 0;) {
                const PixPoint &h = p->handlePoints[i];
                // GDI excludes the right and bottom edges, so this is a 7 by 7 square from h - 3
                // to h + 3, centred on the point.
                Rectangle(dc, h.x - 3, h.y - 3, h.x + 4, h.y + 4);
            }
            RestoreDC(dc, -1);
        }
        // A hotspot in user mode 1 gets no lock icon, even if it is locked.
        const bool hotspotInRun = (p->kind == ANN_OBJECT_HOTSPOT || p->kind == ANN_OBJECT_FREEHANDHOTSPOT) &&
                                  p->userMode == 1;
        if (p->lockKey && *p->lockKey && p->showLockedIcon && !hotspotInRun) PaintLockedIcon(dc, r, p, p->matrix);
        if (p->firstChild) {
            const int st = DrawWalk(dc, r, p->firstChild);
            if (st != 1) return st;
        }
    }
    return 1;
}

// Both conditions must hold for an object to be painted; the defaults let everything through.
struct PrintFilter {
    bool redactOnly = false;
    bool selectedOnly = false;
};

bool IsRedact(const AnnObject *p) { return p->kind == ANN_OBJECT_REDACT; }

// Annotation units of B's object to the rectangle R; false (nothing to paint)
// for bounds without width or height, which would divide by zero.
bool PrintMapping(const RECT &b, const RECT &r, Matrix *m) {
    // With bounds 100,50 to 300,150 and a target 0,0 to 400,300 the scales are 2 and 3: the point
    // 150,80 moves to 50,30 and ends at 100,90.
    if (b.right == b.left || b.bottom == b.top) return false;
    *m = Compose(Matrix{1, 0, 0, 1, static_cast<double>(-b.left), static_cast<double>(-b.top)},
                 Matrix{static_cast<double>(r.right - r.left) / (b.right - b.left), 0, 0,
                        std::fabs(static_cast<double>(r.bottom - r.top)) / std::fabs(static_cast<double>(b.bottom - b.top)),
                        static_cast<double>(r.left), static_cast<double>(r.top)});
    return true;
}

// Unlike DrawWalk, this passes the same rectangle to all levels as the clip and draws neither
// handles nor lock icons.
int PrintWalk(HDC dc, const RECT &r, AnnObject *first, const Matrix &print, const PrintFilter &f) {
    for (AnnObject *p = first; p; p = p->nextSibling) {
        if (!p->visible) continue;
        // The filter applies to the object alone; its children are visited even when it is left
        // out, so a redaction inside an unselected or other object is still found.
        if ((!f.redactOnly || IsRedact(p)) && (!f.selectedOnly || p->selected))
            PaintObject(dc, &r, p, Compose(p->matrix, print));
        if (p->firstChild) {
            const int st = PrintWalk(dc, r, p->firstChild, print, f);
            if (st != 1) return st;
        }
    }
    return 1;
}

// The pixels of the bitmap a redaction covers, in the bitmap's own view.
// Where a redaction lies on the DC over the bitmap, which shows the bitmap
// in its view perspective.
RECT RedactShownRect(const AnnObject *p, const Matrix &print) {
    ANNPOINT c[4];
    CornerPoints(&p->matrix, p->corners, c);
    POINT q[4];
    for (int i = 0; i < 4; ++i) q[i] = MapPoint(&print, c[i]);
    return PointsBounds(q, 4);
}

// The same in the bitmap's stored rows and columns.
RECT RedactRect(const AnnObject *p, const Matrix &print, struct_YORL_Bitmap *bmp) {
    RECT r = RedactShownRect(p, print);
    Y_RectToBitmap(bmp, 0, &r);
    return r;
}

// Saves the pixels under every visible redaction without a picture of its own.
void SaveUnder(AnnObject *first, const Matrix &print, struct_YORL_Bitmap *bmp, bool *stop) {
    for (AnnObject *p = first; p && !*stop; p = p->nextSibling) {
        if (!p->visible) continue;
        // An existing picture is kept: after a second realize it still holds the pixels from
        // before the first, not the redaction painted over them.
        if (IsRedact(p) && !(p->bitmap.uFlags & 1)) {
            const RECT r = RedactRect(p, print, bmp);
            if (Y_CopyBitmapRect(&p->bitmap, bmp, r.left, r.top, r.right - r.left, r.bottom - r.top) != 1) {
                *stop = true;
                return;
            }
        }
        SaveUnder(p->firstChild, print, bmp, stop);
    }
}

// Restores the saved pixels of the visible redactions. A locked one keeps its copy and turns the
// result into YX_ERR_ANN_LOCKED, but the walk goes on to the others.
int PutBack(HDC dc, const RECT &clip, AnnObject *first, const Matrix &print, bool selectedOnly) {
    int result = 1;
    for (AnnObject *p = first; p; p = p->nextSibling) {
        if (!p->visible) continue;
        if (IsRedact(p) && (p->bitmap.uFlags & 1) && (!selectedOnly || p->selected)) {
            if (p->lockKey && *p->lockKey) {
                result = YX_ERR_ANN_LOCKED;
            } else {
                // the saved copy keeps the bitmap's perspective, so it goes
                // where the redaction is shown, not where its rows are stored
                RECT r = RedactShownRect(p, print);
                const uint32_t oldMode = Y_SetDisplayMode(0x85, 0x81);
                HPALETTE pal = Y_CreatePaintPalette(dc, &p->bitmap);
                HPALETTE oldPal = pal ? SelectPalette(dc, pal, TRUE) : nullptr;
                if (pal) RealizePalette(dc);
                // the DC over the bitmap takes its bytes as a DIB's (blue
                // first): the saved bytes go back as they were taken
                if (p->bitmap.nBitsPerPixel > 8 && p->bitmap.nOrder == ORDER_RGB) p->bitmap.nOrder = ORDER_BGR;
                Y_PaintDC(dc, &p->bitmap, nullptr, nullptr, &r, &clip, kSrcCopy);
                Y_FreeBitmap(&p->bitmap);
                if (pal) {
                    SelectPalette(dc, oldPal, TRUE);
                    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
                }
                // the thread's display mode is put back, as the bitmap painter does
                Y_SetDisplayMode(0x85, oldMode);
            }
        }
        if (p->firstChild) {
            const int st = PutBack(dc, clip, p->firstChild, print, selectedOnly);
            // A lock inside the subtree is remembered and the siblings still get their turn; any
            // other failure ends the walk.
            if (st == YX_ERR_ANN_LOCKED)
                result = st;
            else if (st != 1)
                return st;
        }
    }
    return result;
}

// A device context over a bitmap writes its pixels blue first: a 24- or
// 32-bit bitmap in red-green-blue order is turned into that order for the
// drawing and back after it.
class BgrBand {
public:
    // The swap must be finished before drawing starts, and the object must outlive the device
    // context, since its destructor swaps the bytes back.
    explicit BgrBand(struct_YORL_Bitmap *b)
        : b_(b), swap_(b->nOrder == ORDER_RGB && (b->nBitsPerPixel == 24 || b->nBitsPerPixel == 32)) {
        if (swap_) Swap();
    }
    ~BgrBand() {
        if (swap_) Swap();
    }
    BgrBand(const BgrBand &) = delete;
    BgrBand &operator=(const BgrBand &) = delete;

private:
    void Swap() {
        // 3 or 4 bytes per pixel; bytes 0 and 2 trade places, while the green byte and a fourth
        // byte stay put.
        const size_t step = static_cast<size_t>(b_->nBitsPerPixel / 8);
        std::vector<uint8_t> row(static_cast<size_t>(b_->nBytesPerLine));
        for (int y = 0; y < b_->nHeight; ++y) {
            // A row that cannot be read is left as it is.
            if (Y_GetBitmapRow(b_, row.data(), y, static_cast<uint32_t>(row.size())) <= 0) continue;
            // Keeps the loop inside both the row and the image: 10 pixels at 24 bits in a 32-byte
            // line give min(32 / 3, 10) = 10, so the 2 padding bytes are not touched.
            const size_t n = std::min(row.size() / step, static_cast<size_t>(b_->nWidth));
            for (size_t i = 0; i < n; ++i) std::swap(row[i * step], row[i * step + 2]);
            Y_PutBitmapRow(b_, row.data(), y, static_cast<uint32_t>(row.size()));
        }
    }
    struct_YORL_Bitmap *b_;
    bool swap_;
};

// Realize and unrealize share this mapping, so with the same arguments and unchanged bounds the
// saved pixels land where they were taken.
bool RealizeMapping(AnnObject *p, struct_YORL_Bitmap *bmp, const RECT *pRect, RECT *r, Matrix *m) {
    *r = pRect ? *pRect : RECT{0, 0, bmp->nWidth, bmp->nHeight};
    // An object that is not a container is placed by its parent's bounds, so it keeps its position
    // within the page instead of being stretched over the whole target.
    const AnnObject *b = !IsContainer(p) && p->parent ? p->parent : p;
    return PrintMapping(b->pixelBounds, *r, m);
}

} // namespace
} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnPrint(HDC hDC, const RECT *pRect, ANNHANDLE hObject) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    // Without a rectangle the source and target are the same bounds, which makes the mapping an
    // identity.
    const RECT r = pRect ? *pRect : p->pixelBounds;
    Matrix m;
    // Bounds without an area leave nothing to print, which counts as success.
    if (!PrintMapping(p->pixelBounds, r, &m)) return 1;
    return PrintWalk(hDC, r, p, m, PrintFilter{});
} YX_CATCH(-1)

YX_API int Y_AnnRealize(struct_YORL_Bitmap *pBitmap, const RECT *pRect, ANNHANDLE hObject, int bRedactOnly) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !pBitmap || !(pBitmap->uFlags & 1)) return YX_ERR_PARAMETER;
    RECT r;
    Matrix m;
    if (!RealizeMapping(p, pBitmap, pRect, &r, &m)) return 1;
    // Saved before BgrBand reorders the bytes, so the copies hold the bitmap's own order, as
    // PutBack expects.
    if (bRedactOnly) {
        bool stop = false;
        SaveUnder(p, m, pBitmap, &stop);
    }
    BgrBand band(pBitmap);
    HDC dc = Y_CreateYorlDC(pBitmap);
    if (!dc) return YX_ERR_NO_MEMORY;
    PrintFilter f;
    f.redactOnly = bRedactOnly != 0;
    const int st = PrintWalk(dc, r, p, m, f);
    // The device context goes first; band is destroyed on return and then restores the byte order,
    // also on the early return above.
    Y_DeleteYorlDC(dc);
    return st;
} YX_CATCH(-1)

YX_API int Y_AnnUnrealize(struct_YORL_Bitmap *pBitmap, const RECT *pRect, ANNHANDLE hObject, int bSelectedOnly) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !pBitmap || !(pBitmap->uFlags & 1)) return YX_ERR_PARAMETER;
    RECT r;
    Matrix m;
    if (!RealizeMapping(p, pBitmap, pRect, &r, &m)) return 1;
    // the saved pixels go back as they were taken: no change of order
    HDC dc = Y_CreateYorlDC(pBitmap);
    if (!dc) return YX_ERR_NO_MEMORY;
    // PutBack frees each copy it paints, so the next realize with bRedactOnly can save fresh
    // pixels.
    const int st = PutBack(dc, r, p, m, bSelectedOnly != 0);
    Y_DeleteYorlDC(dc);
    return st;
} YX_CATCH(-1)

YX_API int Y_AnnDraw(HDC hDC, const RECT *pClip, ANNHANDLE hObject) try {
    AnnObject *p = Resolve(hObject);
    if (!p) return YX_ERR_PARAMETER;
    // Without a clip the object's own invalid rectangle is used, which DrawWalk would intersect
    // with anyway.
    return DrawWalk(hDC, pClip ? *pClip : p->invalidRect, p);
} YX_CATCH(-1)
