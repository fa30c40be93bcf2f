// Grouping and ungrouping of a container's children, objects by tag, and
// the region an object covers with its area.
#include "ann_internal.h"
#include "shapes.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <cmath>
#include <vector>

namespace yx::ann {

// Empty containers below c go; containers with children are searched in turn.
void PruneEmpty(AnnObject *c) {
    for (AnnObject *k = c->firstChild; k;) {
        // Read before the branch, because DestroyWalk may release k.
        AnnObject *next = k->nextSibling;
        if (IsContainer(k)) {
            if (!k->firstChild)
                DestroyWalk(k, ANN_FLAG_NOINVALIDATE, kNoMenuItem);
            else
                PruneEmpty(k);
        }
        k = next;
    }
}

namespace {

constexpr int kMenuGroup = 54, kMenuUngroup = 55;

AnnObject *NewGroupLike(AnnObject *c) {
    ANNHANDLE h = nullptr;
    // Goes through the public call to get a container with the window and extent of c. Null tells
    // the caller that nothing was created.
    if (Y_AnnCreateContainer(c->window, &c->extent, 1, &h) != 1) return nullptr;
    return Resolve(h);
}

void Prune(AnnObject *c) {
    // A childless container that has a parent is destroyed; a root is kept even when it is empty.
    // The caller must not touch c after this call.
    if (c->firstChild || !c->parent)
        PruneEmpty(c);
    else
        DestroyWalk(c, ANN_FLAG_NOINVALIDATE, kNoMenuItem);
}

struct TagSearch {
    uint32_t tag;
    ANNHANDLE found;
};

} // namespace
} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnGroup(ANNHANDLE hContainer, uint32_t uFlags, const char *pszUserList) try {
    AnnObject *c = Resolve(hContainer);
    if (!c || !IsContainer(c)) return YX_ERR_PARAMETER;
    AnnObject *g = NewGroupLike(c);
    if (!g) return YX_ERR_NO_MEMORY;
    // NOTCONTAINER is taken out so that nested containers can join the group, and NOTTHIS makes
    // the walk start at the children of c, not at c itself. The repaint and the events are held
    // back while objects are between two places.
    const uint32_t move = (uFlags & ~ANN_FLAG_NOTCONTAINER) | ANN_FLAG_NOTTHIS | ANN_FLAG_NOINVALIDATE |
                          kFlagNoSpread | kFlagNoEvents;
    bool gone = false;
    int st = InsertObjects(g, c, move, kMenuGroup, pszUserList, &gone);
    // Grouping takes two moves: the chosen children go from c into the new container, then that
    // container goes into c. The filters, menu check and user list apply to the first move only.
    if (st == 1) st = InsertObjects(c, g, ANN_FLAG_NOINVALIDATE | kFlagNoSpread, kNoMenuItem, nullptr, nullptr);
    if (st != 1) {
        // Freed only while it has no parent; once it is attached, the tree owns it.
        if (!g->parent) FreeObject(g);
        return st;
    }
    // Set last, so that only a container that was filled and attached is marked as a group.
    g->grouping = 1;
    Prune(c);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnUngroup(ANNHANDLE hContainer, uint32_t uFlags, const char *pszUserList) try {
    AnnObject *c = Resolve(hContainer);
    if (!c || !IsContainer(c)) return YX_ERR_PARAMETER;
    AnnObject *t = NewGroupLike(c);
    if (!t) return YX_ERR_NO_MEMORY;
    const uint32_t move =
        (uFlags & ~ANN_FLAG_NOTCONTAINER) | ANN_FLAG_NOTTHIS | ANN_FLAG_NOINVALIDATE | kFlagNoEvents;
    // Ungrouping passes through a temporary container. The first move takes the chosen children of
    // c out, and the second brings back the objects found at any depth without their containers,
    // which flattens nested groups.
    int st = InsertObjects(t, c, move, kMenuUngroup, pszUserList, nullptr);
    bool tGone = false;
    if (st == 1)
        st = InsertObjects(c, t, ANN_FLAG_NOTCONTAINER | ANN_FLAG_RECURSE | ANN_FLAG_NOINVALIDATE, kNoMenuItem,
                           nullptr, &tGone);
    // Clears containers left empty below c, or c itself if nothing came back. After a failure c is
    // left as it stands.
    if (st == 1) Prune(c);
    // Runs on failure too, so the temporary container does not outlive the call. When the second
    // move reports it gone, a second destruction would touch a released object.
    if (!tGone) DestroyWalk(t, ANN_FLAG_NOINVALIDATE, kNoMenuItem);
    return st;
} YX_CATCH(-1)

YX_API int Y_AnnGetObjectFromTag(ANNHANDLE hObject, uint32_t uFlags, uint32_t uTag, ANNHANDLE *phFound) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !phFound) return YX_ERR_PARAMETER;
    TagSearch s{uTag, nullptr};
    Y_AnnEnumerate(
        hObject,
        [](ANNHANDLE h, void *u) {
            // The callback answers 1 to go on and 0 once it has stored a match.
            auto *s = static_cast<TagSearch *>(u);
            uint32_t tag = 0;
            Y_AnnGetTag(h, &tag);
            if (tag != s->tag) return 1;
            s->found = h;
            return 0;
        },
        &s, uFlags, nullptr);
    *phFound = s.found;
    // The result rests on the stored handle alone: no match leaves null in *phFound and returns
    // YX_ERR_ANN_NO_TAG.
    return s.found ? 1 : YX_ERR_ANN_NO_TAG;
} YX_CATCH(-1)

YX_API int Y_AnnGetRgnHandle(ANNHANDLE hObject, RGNXFORM *pXForm, HRGN *phRgn) try {
    AnnObject *p = Resolve(hObject);
    if (!p || !phRgn) return YX_ERR_PARAMETER;
    const uint32_t k = p->kind;
    const bool rectKind = k == ANN_OBJECT_BUTTON || k == ANN_OBJECT_HILITE || k == ANN_OBJECT_HOTSPOT ||
                          k == ANN_OBJECT_NOTE || k == ANN_OBJECT_RECT || k == ANN_OBJECT_REDACT ||
                          k == ANN_OBJECT_STAMP || k == ANN_OBJECT_TEXT;
    const bool pointKind = k == ANN_OBJECT_FREEHAND || k == ANN_OBJECT_POLYGON || k == ANN_OBJECT_POLYLINE ||
                           k == ANN_OBJECT_FREEHANDHOTSPOT;
    if (!rectKind && !pointKind && k != ANN_OBJECT_ELLIPSE) return YX_ERR_PARAMETER;
    Matrix map{1, 0, 0, 1, 0, 0};
    // Stays null without a transform, which stands for coordinates used as they are.
    const Matrix *m = nullptr;
    if (pXForm) {
        // The scales are fractions, 3 over 2 meaning 1.5, so a zero denominator is refused before
        // the division.
        if (pXForm->nXScalarDen == 0 || pXForm->nYScalarDen == 0) return YX_ERR_PARAMETER;
        map = Matrix{static_cast<double>(pXForm->nXScalarNum) / pXForm->nXScalarDen, 0, 0,
                     static_cast<double>(pXForm->nYScalarNum) / pXForm->nYScalarDen, static_cast<double>(pXForm->nXOffset),
                     static_cast<double>(pXForm->nYOffset)};
        m = &map;
        if (pXForm->uViewPerspective != 0) {
            double cs, sn;
            Matrix turn;
            switch (pXForm->uViewPerspective) {
            // Mirrors top to bottom. The next two cases turn by a quarter and by three quarters,
            // with their angles in radians.
            case 2: turn = Matrix{1, 0, 0, -1, 0, 0}; break;
            case 4: cs = std::cos(1.570796326794895), sn = std::sin(1.570796326794895);
                turn = Matrix{cs, -sn, sn, cs, 0, 0}; break;
            case 8: cs = std::cos(4.71238898038469), sn = std::sin(4.71238898038469);
                turn = Matrix{cs, -sn, sn, cs, 0, 0}; break;
            default: return YX_ERR_PARAMETER;
            }
            // the object's box under the mapping, grown by half its pen
            std::vector<POINT> pts;
            if (pointKind) {
                for (uint32_t i = 0; i < p->pointCount; ++i) pts.push_back(MapPoint(m, p->points[i]));
            } else {
                ANNPOINT c4[4];
                CornerPoints(m, p->corners, c4);
                for (const ANNPOINT &q : c4) pts.push_back(POINT{Px(q.x), Px(q.y)});
            }
            // PointsBounds gets at least one point, even for a shape that has none yet.
            if (pts.empty()) pts.push_back(POINT{0, 0});
            RECT b = PointsBounds(pts.data(), pts.size());
            int pen = Px(p->lineWidth * SizeScale(map));
            if (pen == 0 && p->lineStyle != ANN_LINE_NULL) pen = 1;
            const int grow = (pen + 1) / 2;
            const double cx = (b.left - grow + b.right + grow) / 2.0, cy = (b.top - grow + b.bottom + grow) / 2.0;
            // Moves the box's centre to the origin, turns, and moves back, so the shape turns in
            // place. With centre (50,20) and the quarter turn, (60,20) becomes (10,0), then
            // (0,10), then (50,30).
            map = Compose(map, Matrix{1, 0, 0, 1, -cx, -cy});
            map = Compose(map, turn);
            map = Compose(map, Matrix{1, 0, 0, 1, cx, cy});
        }
    }
    HRGN rgn = nullptr;
    if (rectKind) {
        RECT r;
        // A plain rectangle region is enough while the sides stay level; otherwise the four mapped
        // corners make a polygon.
        if (UprightRect(m, p->corners, &r)) {
            rgn = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        } else {
            ANNPOINT c4[4];
            CornerPoints(m, p->corners, c4);
            POINT q[4];
            for (int i = 0; i < 4; ++i) q[i] = POINT{Px(c4[i].x), Px(c4[i].y)};
            rgn = CreatePolygonRgn(q, 4, WINDING);
        }
    } else if (pointKind) {
        if (p->pointCount == 0) {
            *phRgn = nullptr;
            // No points is a success with a null region, so callers must test the handle as well
            // as the status.
            return 1;
        }
        std::vector<POINT> q;
        for (uint32_t i = 0; i < p->pointCount; ++i) q.push_back(MapPoint(m, p->points[i]));
        rgn = CreatePolygonRgn(q.data(), static_cast<int>(q.size()), WINDING);
    } else { // ellipse, filled, with its pen as the band
        const int band = Px(p->lineWidth * (m ? SizeScale(*m) : 1.0));
        RECT r;
        if (UprightRect(m, p->corners, &r)) {
            // Half the band is added on each side in whole pixels, so a band of 3 adds 1 per side.
            rgn = CreateEllipticRgn(r.left - band / 2, r.top - band / 2, r.right + band / 2, r.bottom + band / 2);
        } else {
            std::vector<POINT> e = EllipsePolygon(m, p->corners);
            if (e.empty()) return YX_ERR_NO_MEMORY;
            const RECT b = PointsBounds(e.data(), e.size());
            const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
            const double w = b.right - b.left, h = b.bottom - b.top;
            // Widens the polygon about its centre by the band: a width of 100 with a band of 4 is
            // scaled by 1.04. A side of length 0 keeps the factor 1, which avoids a division by
            // zero.
            const double sx = w > 0 ? (w + band) / w : 1, sy = h > 0 ? (h + band) / h : 1;
            for (POINT &q : e) q = POINT{Px(cx + (q.x - cx) * sx), Px(cy + (q.y - cy) * sy)};
            rgn = CreatePolygonRgn(e.data(), static_cast<int>(e.size()), WINDING);
        }
    }
    if (!rgn) return YX_ERR_NO_MEMORY;
    *phRgn = rgn;
    // The region now belongs to the caller, who releases it with DeleteObject as Y_AnnGetArea
    // does.
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetArea(ANNHANDLE hObject, uint32_t *puCount) try {
    if (!puCount) return YX_ERR_PARAMETER;
    HRGN rgn = nullptr;
    int st = Y_AnnGetRgnHandle(hObject, nullptr, &rgn);
    if (st != 1) return st;
    if (!rgn) {
        *puCount = 0;
        return 1;
    }
    RECT box{};
    GetRgnBox(rgn, &box);
    struct_YORL_Bitmap bmp{};
    // The area is counted on a bitmap just as large as the region's box; an empty box still gets
    // one pixel each way.
    Y_InitBitmap(&bmp, box.right - box.left > 0 ? box.right - box.left : 1,
                 box.bottom - box.top > 0 ? box.bottom - box.top : 1, 1);
    // Shifts the region so that its box starts at 0,0 of the bitmap: a left edge at 100 gets the
    // offset -100.
    RGNXFORM xf{0, 1, 1, 1, 1, -box.left, -box.top};
    st = Y_SetBitmapRgnHandle(&bmp, &xf, rgn, 1);
    // Released before the status is tested, so a failure does not leak it.
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    if (st != 1) return st;
    int area = 0;
    st = Y_GetBitmapRgnArea(&bmp, &area);
    // Takes the region off the temporary bitmap whether or not the count succeeded.
    Y_SetBitmapRgnHandle(&bmp, nullptr, nullptr, 1);
    if (st == 1) *puCount = static_cast<uint32_t>(area);
    return st;
} YX_CATCH(-1)
