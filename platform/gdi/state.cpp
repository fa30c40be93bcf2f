// DC state: SaveDC levels, and clipping beyond SelectClipRgn.
#include "gdi.h"
#include "metafile.h"

#include <utility>

namespace yx::plat {

// Everything SaveDC keeps; a memory DC's bitmap stays selected (and so
// undeletable) while a level holds it.
struct DcSaved {
    std::shared_ptr<Bitmap> bitmap;
    // Each handle is kept beside the object it names, and RestoreDC puts both back together, so
    // the DC never reports a handle that belongs to another object.
    uintptr_t hBitmap = 0;
    // Null when the DC had no clip; restoring such a level removes the DC's clip.
    std::shared_ptr<Region> clip;
    std::shared_ptr<Font> font;
    uintptr_t hFont = 0;
    COLORREF textColor = 0, bkColor = 0;
    std::shared_ptr<Brush> brush;
    uintptr_t hBrush = 0;
    POINT brushOrg{};
    int stretchMode = 0;
    std::shared_ptr<Palette> palette;
    uintptr_t hPalette = 0;
    // Held by value, like the path vectors below, so later changes to the DC's own lists leave the
    // level as it was.
    std::vector<uint32_t> palMap;
    bool palBackground = false;
    int bkMode = 0;
    UINT textAlign = 0;
    std::shared_ptr<Pen> pen;
    uintptr_t hPen = 0;
    int rop2 = 0, polyFillMode = 0;
    POINT curPos{};
    int pathState = 0;
    std::vector<POINT> pathPts;
    std::vector<BYTE> pathTypes;
    bool pathNewFigure = true;
    int mapMode = 0;
    POINT windowOrg{}, viewportOrg{};
    SIZE windowExt{}, viewportExt{};
};

namespace {

std::shared_ptr<Dc> AnyDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

// Gives a region independent of r, or null for null, which GetClipRgn reads as "no clip".
std::shared_ptr<Region> Copy(const std::shared_ptr<Region> &r) {
    if (!r) return nullptr;
    auto c = std::make_shared<Region>();
    c->Assign(*r);
    return c;
}

// Gives back the count SaveDC took on the level's bitmap. The condition must stay the same as the
// one there, or the counts drift; stock bitmaps and DCs that are not memory DCs are not counted.
void Release(const DcSaved &s, const Dc &dc) {
    if (dc.dcKind == DcKind::Memory && s.bitmap && !s.bitmap->stock) s.bitmap->selected--;
}

// Combines the DC's clip with r (device units) in mode; no clip counts as
// the whole surface. Caller holds dc.mu.
int CombineClip(Dc &dc, const Region *r, int mode) {
    // Without a bitmap both sizes are 0, and the cut to the surface at the end is skipped.
    const int w = dc.bitmap ? dc.bitmap->width : 0, h = dc.bitmap ? dc.bitmap->height : 0;
    if (mode == RGN_COPY) {
        // Copying a null region removes the clip altogether, which is not the same as an empty
        // clip, where nothing could be drawn.
        if (!r) {
            dc.clip.reset();
            return SIMPLEREGION;
        }
        // A new region rather than a change to the old one, because saved levels may share the old
        // one.
        dc.clip = std::make_shared<Region>();
        dc.clip->Assign(*r);
    } else {
        // The range holds AND, OR, XOR and DIFF, which all need a second region; a null one is an
        // error, and the clip stays untouched.
        if (!r || mode < RGN_AND || mode > RGN_DIFF) return RGN_ERROR;
        auto current = std::make_shared<Region>();
        if (dc.clip)
            current->Assign(*dc.clip);
        else
            SetRectRegion(*current, 0, 0, w, h);
        CombineRegion(*current, *current, *r, mode);
        dc.clip = current;
    }
    // Keeps the clip within the bitmap: on a 100 by 50 surface, a copied rectangle (-10, 0, 200,
    // 20) becomes (0, 0, 100, 20). Changing dc.clip in place is allowed here, since both branches
    // above have just made it and no level holds it yet.
    if (dc.bitmap) {
        const RECT b = dc.clip->Bounds();
        if (b.left < 0 || b.top < 0 || b.right > w || b.bottom > h) {
            Region surface;
            SetRectRegion(surface, 0, 0, w, h);
            CombineRegion(*dc.clip, *dc.clip, surface, RGN_AND);
        }
    }
    return dc.clip->Type();
}

int ClipRect(HDC hDC, int l, int t, int r, int b, int mode) {
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    if (!dc) dc = AnyDc(hDC);
    if (!dc) return RGN_ERROR;
    std::lock_guard<std::mutex> lock(dc->mu);
    // The corners are logical and go through the mapping mode, so the lock must be held already:
    // ToDevice reads the DC's origins and extents.
    const POINT p = dc->ToDevice(l, t), q = dc->ToDevice(r, b);
    Region rect;
    // An axis with extents of opposite sign swaps the corners, as y does in MM_LOMETRIC, so they
    // are put in order again.
    SetRectRegion(rect, std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y));
    return CombineClip(*dc, &rect, mode);
}

} // namespace

// Counts are returned before the levels go, since dropping a level does not lower its bitmap's
// count by itself. No lock is taken here.
void DropSavedStates(Dc &dc) {
    for (const auto &s : dc.saved) Release(*s, dc);
    dc.saved.clear();
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API int SaveDC(HDC hDC) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SaveDc, {});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return 0;
    std::lock_guard<std::mutex> lock(dc->mu);
    auto s = std::make_shared<DcSaved>();
    // a clip region is never changed once a DC holds it (a new one replaces
    // it), so the level shares it
    s->bitmap = dc->bitmap, s->hBitmap = dc->hBitmap, s->clip = dc->clip;
    s->font = dc->font, s->hFont = dc->hFont, s->textColor = dc->textColor, s->bkColor = dc->bkColor;
    s->brush = dc->brush, s->hBrush = dc->hBrush, s->brushOrg = dc->brushOrg, s->stretchMode = dc->stretchMode;
    s->palette = dc->palette, s->hPalette = dc->hPalette, s->palMap = dc->palMap, s->palBackground = dc->palBackground;
    s->bkMode = dc->bkMode, s->textAlign = dc->textAlign, s->pen = dc->pen, s->hPen = dc->hPen, s->rop2 = dc->rop2;
    s->polyFillMode = dc->polyFillMode, s->curPos = dc->curPos, s->mapMode = dc->mapMode;
    s->pathState = dc->pathState, s->pathPts = dc->pathPts, s->pathTypes = dc->pathTypes, s->pathNewFigure = dc->pathNewFigure;
    s->windowOrg = dc->windowOrg, s->viewportOrg = dc->viewportOrg, s->windowExt = dc->windowExt;
    s->viewportExt = dc->viewportExt;
    // A bitmap carries one count for the DC's own selection and one more for each level that holds
    // it.
    if (dc->dcKind == DcKind::Memory && s->bitmap && !s->bitmap->stock) s->bitmap->selected++;
    dc->saved.push_back(std::move(s));
    // The level's number counts from 1, so 0 is free to mean failure.
    return static_cast<int>(dc->saved.size());
}

YXPLAT_API BOOL RestoreDC(HDC hDC, int nSavedDC) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::RestoreDc, {nSavedDC});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    const int levels = static_cast<int>(dc->saved.size());
    // A negative number counts back from the newest level: with 3 levels, -1 gives 3 + 1 - 1 = 3
    // and -3 gives 1, while -4 gives 0 and is refused below.
    const int level = nSavedDC < 0 ? levels + 1 + nSavedDC : nSavedDC;
    if (nSavedDC == 0 || level < 1 || level > levels) return FALSE;
    std::shared_ptr<DcSaved> s = dc->saved[static_cast<size_t>(level - 1)];
    // Only the levels above the chosen one give up their counts. With 5 levels and level 3 chosen,
    // indexes 4 and 3 are released and index 2 is kept for the handover below.
    for (int i = levels - 1; i > level - 1; --i) Release(*dc->saved[static_cast<size_t>(i)], *dc);
    // The chosen level goes too, leaving 2 in that example; s keeps its state alive until it has
    // been copied back.
    dc->saved.resize(static_cast<size_t>(level - 1));
    // the level's selection of its bitmap passes to the DC
    if (dc->dcKind == DcKind::Memory && dc->bitmap && !dc->bitmap->stock) dc->bitmap->selected--;
    // DCs of other kinds keep the bitmap they have now and take back only the rest of the state.
    if (dc->dcKind == DcKind::Memory) dc->bitmap = s->bitmap, dc->hBitmap = s->hBitmap;
    else Release(*s, *dc);
    dc->clip = s->clip;
    dc->font = s->font, dc->hFont = s->hFont, dc->textColor = s->textColor, dc->bkColor = s->bkColor;
    dc->brush = s->brush, dc->hBrush = s->hBrush, dc->brushOrg = s->brushOrg, dc->stretchMode = s->stretchMode;
    dc->palette = s->palette, dc->hPalette = s->hPalette, dc->palMap = s->palMap, dc->palBackground = s->palBackground;
    dc->bkMode = s->bkMode, dc->textAlign = s->textAlign, dc->pen = s->pen, dc->hPen = s->hPen, dc->rop2 = s->rop2;
    dc->polyFillMode = s->polyFillMode, dc->curPos = s->curPos, dc->mapMode = s->mapMode;
    dc->pathState = s->pathState, dc->pathPts = s->pathPts, dc->pathTypes = s->pathTypes, dc->pathNewFigure = s->pathNewFigure;
    dc->windowOrg = s->windowOrg, dc->viewportOrg = s->viewportOrg, dc->windowExt = s->windowExt;
    dc->viewportExt = s->viewportExt;
    return TRUE;
}

YXPLAT_API int ExtSelectClipRgn(HDC hDC, HRGN hRgn, int nMode) {
    if (IsMetaDc(hDC)) MetaSelectClip(hDC, hRgn, nMode);
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    if (!dc) dc = AnyDc(hDC);
    if (!dc) return RGN_ERROR;
    // The region is copied under its own lock, which ends before the DC's lock is taken, so the
    // two are never held together. Its coordinates are used as device units, without the mapping
    // that ClipRect applies.
    Region copy;
    if (hRgn) {
        std::shared_ptr<Region> r = GetGdiObject<Region>(hRgn, GdiKind::Region);
        if (!r) return RGN_ERROR;
        std::lock_guard<std::mutex> lock(r->mu);
        copy.Assign(*r);
    }
    std::lock_guard<std::mutex> lock(dc->mu);
    return CombineClip(*dc, hRgn ? &copy : nullptr, nMode);
}

YXPLAT_API int IntersectClipRect(HDC hDC, int nLeft, int nTop, int nRight, int nBottom) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::IntersectClipRect, {nLeft, nTop, nRight, nBottom});
    return ClipRect(hDC, nLeft, nTop, nRight, nBottom, RGN_AND);
}

YXPLAT_API int ExcludeClipRect(HDC hDC, int nLeft, int nTop, int nRight, int nBottom) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::ExcludeClipRect, {nLeft, nTop, nRight, nBottom});
    return ClipRect(hDC, nLeft, nTop, nRight, nBottom, RGN_DIFF);
}

YXPLAT_API int GetClipRgn(HDC hDC, HRGN hRgn) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    std::shared_ptr<Region> out = GetGdiObject<Region>(hRgn, GdiKind::Region);
    // The results are -1 for a bad handle, 0 for a DC without a clip, which leaves hRgn's region
    // unchanged, and 1 once the clip has been copied.
    if (!dc || !out) return -1;
    std::shared_ptr<Region> clip;
    {
        std::lock_guard<std::mutex> lock(dc->mu);
        clip = Copy(dc->clip);
    }
    if (!clip) return 0;
    std::lock_guard<std::mutex> lock(out->mu);
    out->Assign(*clip);
    return 1;
}
