// Hotspots, media icons and the locked-object icon, drawn from the pictures
// loaded at start-up.
#include "iconpaint.h"
#include "draw.h"
#include "measurepaint.h"
#include "resources.h"
#include "shapes.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace yx::ann {
namespace {

constexpr DWORD kSrcCopy = 0x00CC0020;

std::vector<POINT> MappedPoints(const Matrix &m, const AnnObject *p) {
    std::vector<POINT> v(p->points ? p->pointCount : 0);
    for (size_t i = 0; i < v.size(); ++i) v[i] = MapPoint(&m, p->points[i]);
    return v;
}

RECT Join(const RECT &a, const RECT &b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    if (b.right <= b.left || b.bottom <= b.top) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

} // namespace

RECT ObjectBounds(AnnObject *p, const Matrix &m, RECT *name, uint32_t flags) {
    RECT r{0, 0, 0, 0};
    switch (p->kind) {
    case ANN_OBJECT_POINTER: r = PointerBounds(&m, p->pointerEnds, p->arrowLength[0]); break;
    case ANN_OBJECT_FREEHAND: case ANN_OBJECT_LINE: case ANN_OBJECT_POLYGON: case ANN_OBJECT_POLYLINE:
    case ANN_OBJECT_FREEHANDHOTSPOT: {
        const std::vector<POINT> v = MappedPoints(m, p);
        if (v.size() >= 2) r = PointsBounds(v.data(), v.size());
        break;
    }
    case ANN_OBJECT_AUTOMATION: break;
    case ANN_OBJECT_RULER: case ANN_OBJECT_CROSSPRODUCT: case ANN_OBJECT_PROTRACTOR:
        r = MeasureBounds(m, p, flags);
        break;
    case ANN_OBJECT_POINT: PointRect(&m, p, &r); break;
    default: {
        ANNPOINT c[4];
        CornerPoints(&m, p->corners, c);
        POINT q[4];
        for (int i = 0; i < 4; ++i) q[i] = POINT{Px(c[i].x), Px(c[i].y)};
        r = PointsBounds(q, 4);
        break;
    }
    }
    int pen = Px(p->lineWidth * SizeScale(p->matrix));
    if (pen == 0 && p->lineStyle != ANN_LINE_NULL) pen = 1;
    const int grow = (pen + 1) / 2;
    r.left -= grow, r.top -= grow, r.right += grow, r.bottom += grow;
    if (name) {
        RECT label;
        if (NameLabelRect(p, m, r, &label)) {
            *name = label;
            r = Join(r, label);
        } else {
            *name = RECT{0, 0, 0, 0};
        }
    }
    return r;
}

int PaintHotspot(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m) {
    if (p->userMode == 1) return 1;
    DcObjects made;
    SetupDC(dc, clip, p, m, made);
    RECT area{0, 0, 0, 0};
    if (p->kind == ANN_OBJECT_FREEHANDHOTSPOT) {
        std::vector<POINT> v = MappedPoints(m, p);
        if (v.size() >= 2) {
            area = PointsBounds(v.data(), v.size());
            if (clip) ClipPolygon(v, ClipWindow(*clip, 0));
            if (HRGN shape = v.size() < 3 ? CreateRectRgn(0, 0, 0, 0)
                                          : CreatePolygonRgn(v.data(), static_cast<int>(v.size()), WINDING)) {
                HRGN current = CreateRectRgn(0, 0, 0, 0);
                if (current && GetClipRgn(dc, current) == 1) CombineRgn(shape, shape, current, RGN_AND);
                SelectClipRgn(dc, shape);
                if (current) DeleteObject(reinterpret_cast<HGDIOBJ>(current));
                DeleteObject(reinterpret_cast<HGDIOBJ>(shape));
            }
        }
    } else {
        UprightRect(&m, p->corners, &area);
    }
    const uint8_t *dib = Pictures().hotspotDib;
    if (dib && area.right > area.left && area.bottom > area.top) {
        const auto *info = reinterpret_cast<const BITMAPINFO *>(dib);
        const uint8_t *bits = dib + 40 + 16 * 4;
        StretchDIBits(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, 0, 0, 32, 32, bits,
                      info, DIB_RGB_COLORS, kSrcCopy);
    }
    RestoreSetupDC(dc, made);
    return 1;
}

int PaintMediaIcon(HDC dc, const RECT *clip, AnnObject *p, const Matrix &m) {
    DcObjects made;
    SetupDC(dc, clip, p, m, made);
    RECT area{0, 0, 0, 0};
    UprightRect(&m, p->corners, &area);
    LibraryPictures &pics = Pictures();
    const bool audio = p->kind == ANN_OBJECT_AUDIO;
    AnnMetaBitmap *icon = audio ? (p->activeState ? &pics.audioActive : &pics.audioInactive)
                                : (p->activeState ? &pics.videoActive : &pics.videoInactive);
    if (audio && !p->activeState) area.right = area.left + MulDiv(area.right - area.left, 7813, 14982);
    if (icon->hMetafile && area.right > area.left && area.bottom > area.top)
        Y_PaintMetaBitmap(dc, reinterpret_cast<YorlMetaBitmap *>(icon), &area);
    RestoreSetupDC(dc, made);
    return 1;
}

void PaintLockedIcon(HDC dc, const RECT &clip, AnnObject *p, const Matrix &m) {
    struct_YORL_Bitmap &icon = Pictures().lockIcon;
    if (!(icon.uFlags & 1)) return;
    DcObjects made;
    SetupDC(dc, &clip, p, m, made);
    const RECT b = ObjectBounds(p, m, nullptr, 0);
    const double w = icon.nWidth, h = icon.nHeight;
    const RECT dst{b.left, b.top, b.left + Px(m.a * w + m.b * h), b.top + Px(m.c * w + m.d * h)};
    Y_PaintRgnDC(dc, &icon, nullptr, nullptr, &dst, &clip, kSrcCopy);
    RestoreSetupDC(dc, made);
}

} // namespace yx::ann
