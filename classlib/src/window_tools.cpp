// YBitmapWindow: the mouse tools (pan, zoom rectangle, regions), the shapes
// that draw their rubber bands, and the region handed to the bitmap.
#include "window_internal.h"

#include <algorithm>

using namespace yx::classlib;

namespace {

// Id of the timer that animates the floater's frame; starting, stopping and OnTimer have to agree
// on it.
constexpr UINT_PTR kFrameTimer = 1;

// An unchecked downcast that may give null, so callers test the result before using it.
YBitmapRgn *RegionOf(YBitmapBase &b) { return static_cast<YBitmapRgn *>(b.Region()); }

RECT DstOf(YBitmapBase &b) {
    RECT src, csrc, dst, cdst;
    b.GetRects(&src, &csrc, &dst, &cdst);
    return dst;
}

// Puts the corners in order whichever way the mouse was dragged: (50,10) and (20,40) give
// 20,10,50,40.
RECT Normalised(POINT a, POINT b) {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

} // namespace

// ---- shapes ---------------------------------------------------------------------------------

void YShape::Invalidate() {
    RECT r = m_rcBounds;
    // A RECT leaves out its right and bottom edges, but the triangle's base runs along the bottom
    // one; the extra pixel covers it.
    InflateRect(&r, 1, 1);
    InvalidateRect(m_hWnd, &r, FALSE);
    // Painted at once instead of at the next idle moment, as the tools delete the shape right
    // after this.
    UpdateWindow(m_hWnd);
}

void YRectangle::Redraw() {
    HDC dc = GetDC(m_hWnd);
    Draw(dc);
    ReleaseDC(m_hWnd, dc);
}

void YRectangle::Draw(HDC hDC) {
    // With this mode a second drawing at the same place restores the pixels. The tools rely on it:
    // Redraw takes the band off, Track moves it, Redraw puts it back. The empty brush leaves the
    // inside untouched.
    const int mode = SetROP2(hDC, R2_NOTXORPEN);
    HGDIOBJ brush = SelectObject(hDC, GetStockObject(NULL_BRUSH));
    const RECT &r = m_rcBounds;
    const int w = r.right - r.left, h = r.bottom - r.top;
    switch (m_nKind) {
    case 0: Rectangle(hDC, r.left, r.top, r.right, r.bottom); break;
    case 1: Ellipse(hDC, r.left, r.top, r.right, r.bottom); break;
    // The corner ellipse is a quarter of the sides, 25 x 10 for a 100 x 40 band. CreateRgn uses
    // the same quarters, so the region follows the outline.
    case 2: RoundRect(hDC, r.left, r.top, r.right, r.bottom, w >> 2, h >> 2); break;
    case 3: {
        // The triangle has its tip in the middle of the top edge; the first point comes again at
        // the end because Polyline does not close a figure.
        POINT p[4] = {{r.left + w / 2, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.left + w / 2, r.top}};
        Polyline(hDC, p, 4);
        break;
    }
    default: break;
    }
    SelectObject(hDC, brush);
    SetROP2(hDC, mode);
}

void YRectangle::Begin(POINT *pPoint) {
    m_ptAnchor = m_ptCurrent = *pPoint;
    m_rcBounds = Normalised(m_ptAnchor, m_ptCurrent);
}

// Only the anchor moves; the bounds stay as they were until Track works them out again, so a Track
// has to follow.
void YRectangle::Offset(int nDx, int nDy) {
    m_ptAnchor.x += nDx;
    m_ptAnchor.y += nDy;
}

void YRectangle::Track(POINT *pPoint) {
    m_ptCurrent = *pPoint;
    m_rcBounds = Normalised(m_ptAnchor, m_ptCurrent);
}

// The corners lie in a member array that the next call overwrites. A triangle fills three of the
// four, so the last one then means nothing.
POINT *YRectangle::GetPoints() {
    const RECT &r = m_rcBounds;
    if (m_nKind == 3) {
        m_Corners[0] = POINT{r.left + (r.right - r.left) / 2, r.top};
        m_Corners[1] = POINT{r.left, r.bottom};
        m_Corners[2] = POINT{r.right, r.bottom};
    } else {
        m_Corners[0] = POINT{r.left, r.top};
        m_Corners[1] = POINT{r.right, r.top};
        m_Corners[2] = POINT{r.right, r.bottom};
        m_Corners[3] = POINT{r.left, r.bottom};
    }
    return m_Corners;
}

// The caller owns the region and must delete it; an unknown kind gives null.
HRGN YRectangle::CreateRgn() {
    const RECT &r = m_rcBounds;
    switch (m_nKind) {
    case 0: return CreateRectRgnIndirect(&r);
    case 1: return CreateEllipticRgnIndirect(&r);
    case 2: return CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, (r.right - r.left) >> 2, (r.bottom - r.top) >> 2);
    // Three corners are enough here, since Windows closes a polygon region itself.
    case 3: return CreatePolygonRgn(GetPoints(), 3, WINDING);
    default: return nullptr;
    }
}

YPointBase::~YPointBase() {
    if (m_hPoints) GlobalFree(m_hPoints);
}

void YPointBase::Redraw() {
    HDC dc = GetDC(m_hWnd);
    Draw(dc);
    ReleaseDC(m_hWnd, dc);
}

// The block comes back locked, so the caller owes a GlobalUnlock. Null means there are no points.
POINT *YPointBase::GetPoints() { return m_hPoints ? static_cast<POINT *>(GlobalLock(m_hPoints)) : nullptr; }

void YPointBase::Draw(HDC hDC) {
    // One point makes no line. The drawing mode is left as the DC has it; a caller that wants to
    // erase by redrawing has to set it.
    if (m_nCount < 2 || !m_hPoints) return;
    POINT *p = static_cast<POINT *>(GlobalLock(m_hPoints));
    Polyline(hDC, p, m_nCount);
    GlobalUnlock(m_hPoints);
}

void YPointBase::Begin(POINT *pPoint) {
    if (m_hPoints) GlobalFree(m_hPoints);
    // The counts go to 0 before the allocation, so a failure leaves an empty shape, which the
    // other methods recognise by its null handle.
    m_nCount = 0;
    m_nCapacity = 0;
    m_hPoints = GlobalAlloc(GMEM_MOVEABLE, 50 * sizeof(POINT));
    if (!m_hPoints) return;
    m_nCapacity = 50;
    POINT *p = static_cast<POINT *>(GlobalLock(m_hPoints));
    p[0] = *pPoint;
    GlobalUnlock(m_hPoints);
    m_nCount = 1;
    m_rcBounds = RECT{pPoint->x, pPoint->y, pPoint->x, pPoint->y};
}

// Called after the view has scrolled: the points are in client pixels and must move along to stay
// on the same spot of the bitmap.
void YPointBase::Offset(int nDx, int nDy) {
    if (!m_hPoints) return;
    POINT *p = static_cast<POINT *>(GlobalLock(m_hPoints));
    for (int i = 0; i < m_nCount; ++i) {
        p[i].x += nDx;
        p[i].y += nDy;
    }
    GlobalUnlock(m_hPoints);
}

void YPointBase::AddPoint(POINT point) {
    if (!m_hPoints) return;
    POINT *p = static_cast<POINT *>(GlobalLock(m_hPoints));
    // Drops the last point when it adds nothing to the outline. With (0,0), (5,5) and a new
    // (10,10) the slopes match and (5,5) lies between, so it is overwritten. With (0,0), (10,0)
    // and a new (4,0) the slopes match too, but the line turns back, so (10,0) is kept.
    if (m_nCount >= 2) {
        // the last point on the segment from the one before to the new one
        const POINT a = p[m_nCount - 2], b = p[m_nCount - 1];
        const bool va = a.x == b.x, vn = b.x == point.x;
        const float sa = va ? 1.0f : float(b.y - a.y) / float(b.x - a.x);
        const float sn = vn ? 1.0f : float(point.y - b.y) / float(point.x - b.x);
        const bool within = b.x >= std::min(a.x, point.x) && b.x <= std::max(a.x, point.x) &&
                            b.y >= std::min(a.y, point.y) && b.y <= std::max(a.y, point.y);
        if (va == vn && sa == sn && within) --m_nCount;
    }
    // Growing may move the block, so the pointer is given up here and fetched again afterwards.
    GlobalUnlock(m_hPoints);
    if (m_nCount >= m_nCapacity) {
        HGLOBAL grown = GlobalReAlloc(m_hPoints, size_t(m_nCapacity + 50) * sizeof(POINT), GMEM_MOVEABLE);
        if (!grown) {
            // A failed GlobalReAlloc leaves the old block in place, so it is freed here. The shape
            // is then empty and further points are ignored until Begin.
            GlobalFree(m_hPoints);
            m_hPoints = nullptr;
            m_nCount = m_nCapacity = 0;
            return;
        }
        m_hPoints = grown;
        m_nCapacity += 50;
    }
    p = static_cast<POINT *>(GlobalLock(m_hPoints));
    p[m_nCount++] = point;
    GlobalUnlock(m_hPoints);
    // The bounds only grow. A dropped point does not upset them, as it lay between its two
    // neighbours.
    m_rcBounds.left = std::min(m_rcBounds.left, point.x);
    m_rcBounds.top = std::min(m_rcBounds.top, point.y);
    m_rcBounds.right = std::max(m_rcBounds.right, point.x);
    m_rcBounds.bottom = std::max(m_rcBounds.bottom, point.y);
}

HRGN YPointBase::CreateRgn() {
    // Two points or fewer enclose no area and give null; otherwise the caller owns the region.
    if (m_nCount <= 2 || !m_hPoints) return nullptr;
    POINT *p = static_cast<POINT *>(GlobalLock(m_hPoints));
    HRGN r = CreatePolygonRgn(p, m_nCount, WINDING);
    GlobalUnlock(m_hPoints);
    // From here on the bounds are those of the region itself, no longer the ones gathered point by
    // point.
    if (r) GetRgnBox(r, &m_rcBounds);
    return r;
}

void YPolygon::Draw(HDC hDC) {
    YPointBase::Draw(hDC);
    if (!m_hPoints || !m_nCount) return;
    POINT *p = static_cast<POINT *>(GlobalLock(m_hPoints));
    const POINT last = p[m_nCount - 1];
    GlobalUnlock(m_hPoints);
    // Only the line from the last corner to the pointer is drawn in this mode, so that a second
    // Draw can take it off as the mouse moves on.
    const int mode = SetROP2(hDC, R2_NOTXORPEN);
    MoveToEx(hDC, last.x, last.y, nullptr);
    LineTo(hDC, m_ptTrack.x, m_ptTrack.y);
    SetROP2(hDC, mode);
}

void YPolygon::Begin(POINT *pPoint) {
    // A polygon is built over several clicks, each of which arrives here: the first opens the
    // shape, the later ones add a corner to it.
    if (!m_bStarted) {
        YPointBase::Begin(pPoint);
        m_bStarted = true;
        m_ptTrack = *pPoint;
        return;
    }
    AddPoint(*pPoint);
    Redraw();
}

// ---- the tools -------------------------------------------------------------------------------

void YBitmapWindow::StartToolDrawing(POINT *pPoint) {
    if (IsPaintActive()) return;
    const RECT visible = VisibleRect();
    // A press outside the visible part of the picture starts nothing.
    if (!PtInRect(&visible, *pPoint)) return;
    m_ptLast = *pPoint;
    if (m_bFloater) {
        // The frame's timer rests while the mouse is down; EndToolDrawing starts it again.
        if (m_uFrameTimer && m_hWnd) {
            KillTimer(m_hWnd, kFrameTimer);
            m_uFrameTimer = 0;
        }
        // A press on the floater begins moving it, and no tool shape is made.
        if (IsPtInFloaterRgn(*pPoint)) {
            SetCapture(m_hWnd);
            m_bDragActive = 1;
            UpdatePan();
            return;
        }
        // A press beside an unlocked floater drops it into the bitmap and does nothing more. With
        // a locked floater the press goes on to the tool below.
        if (!m_bFloaterLocked) {
            SetToolType(m_uToolType);
            m_bDragActive = 0;
            const int status = CombineFloater();
            // Drawn before DestroyFloater, since there is nothing left to draw after it.
            if (status == 1) DrawFloaterNow(0);
            DestroyFloater();
            if (status != 1 || m_bEffectOnly) Repaint(nullptr);
            return;
        }
    }
    SetCapture(m_hWnd);
    m_bDragActive = 1;
    if (m_uToolType == 2) {
        delete m_pShape;
        m_pShape = new YRectangle(m_hWnd, 0);
        m_pShape->Begin(pPoint);
    } else if (m_uToolType == 3) {
        // Region type 0 is the polygon, whose shape must survive from click to click; other types
        // start with a new shape.
        if (m_pShape && m_uRegionType != 0) {
            delete m_pShape;
            m_pShape = nullptr;
        }
        switch (m_uRegionType) {
        case 0:
            if (!m_bPolygon) {
                delete m_pShape;
                m_pShape = new YPolygon(m_hWnd);
                m_bPolygon = 1;
            }
            break;
        case 1:
        case 2:
        case 3:
        // Region types 1 to 4 are the rectangle kinds 0 to 3, so type 4 gives the triangle.
        case 4: m_pShape = new YRectangle(m_hWnd, int(m_uRegionType) - 1); break;
        case 5: m_pShape = new YFreeHand(m_hWnd); break;
        default: break;
        }
        // For a polygon already begun this call adds the next corner.
        if (m_pShape) m_pShape->Begin(pPoint);
    }
    UpdatePan();
}

void YBitmapWindow::ContinueToolDrawing(POINT *pPoint, USHORT) {
    if (IsPaintActive()) return;
    // Another window may have taken the capture meanwhile; without it, moves outside this window
    // would be lost and the drag would hang.
    if (m_bDragActive && GetCapture() != m_hWnd) SetCapture(m_hWnd);
    if (m_bFloater) {
        // MoveFloater checks for itself whether a drag is on, so plain mouse moves end here
        // without effect.
        MoveFloater(pPoint);
        return;
    }
    if (!m_bDragActive) return;
    POINT p = *pPoint;
    if (m_uToolType == 1) {
        // The view scrolls against the mouse: from x 100 to x 90 it goes 10 to the right.
        if (PtInRect(&m_rcClient, p)) ScrollBy(m_ptLast.x - p.x, m_ptLast.y - p.y);
        // Kept up to date outside the client area too, so the picture does not jump when the
        // pointer comes back.
        m_ptLast = p;
    } else if (m_uToolType == 2 && m_pShape) {
        m_pShape->Redraw();
        m_pShape->Track(&p);
        RECT bounds, visible = VisibleRect();
        m_pShape->GetBounds(&bounds);
        IntersectRect(&bounds, &bounds, &visible);
        // The band is cut to the visible part. The anchor is not touched, so the next Track starts
        // from the full rectangle again.
        m_pShape->SetBounds(&bounds);
        m_pShape->Redraw();
    } else if (m_uToolType == 3 && m_pShape && m_uRegionType <= 5) {
        // The band has to come off before the view scrolls, or the second drawing would no longer
        // meet its old pixels.
        m_pShape->Redraw();
        int sx = 0, sy = 0;
        // The distance beyond the edge sets the scroll step: with the right edge at 400, a pointer
        // at 415 scrolls by 15, so pulling further scrolls faster.
        if (p.x < m_rcClient.left) sx = p.x - m_rcClient.left;
        if (p.x >= m_rcClient.right) sx = p.x - m_rcClient.right;
        if (p.y < m_rcClient.top) sy = p.y - m_rcClient.top;
        if (p.y >= m_rcClient.bottom) sy = p.y - m_rcClient.bottom;
        if (sx || sy) {
            const POINT moved = ScrollBy(sx, sy);
            // Moves the shape by what ScrollBy reports, not by what was asked for, so it stays
            // fixed to the bitmap: 15 scrolled moves it by -15.
            m_pShape->Offset(-moved.x, -moved.y);
        }
        // Done after the scroll, which may have changed m_rcDst.
        ClampIntoDst(&p);
        m_pShape->Track(&p);
        m_pShape->Redraw();
    }
}

void YBitmapWindow::ClampIntoDst(POINT *pPoint) {
    // Right and bottom lie just outside the picture, hence the -1. The inner max keeps the upper
    // limit from falling below the lower one, which std::clamp requires, even when the destination
    // is empty.
    pPoint->x = std::clamp<LONG>(pPoint->x, m_rcDst.left, std::max(m_rcDst.left, m_rcDst.right - 1));
    pPoint->y = std::clamp<LONG>(pPoint->y, m_rcDst.top, std::max(m_rcDst.top, m_rcDst.bottom - 1));
}

void YBitmapWindow::EndToolDrawing(POINT *pPoint) {
    if (IsPaintActive() || !m_bDragActive) return;
    // A polygon under way keeps the capture and the drag between clicks; EndPolygon gives them up.
    if (!m_bPolygon || m_bFloater) {
        ReleaseCapture();
        m_bDragActive = 0;
        if (m_bFloater) UpdatePan();
        if (m_bFloater && m_uRgnFrameType == 1 && !m_uFrameTimer && m_hWnd)
            m_uFrameTimer = SetTimer(m_hWnd, kFrameTimer, 100, nullptr);
    }
    if (m_uToolType == 2) {
        if (!m_pShape) return;
        RECT bounds;
        m_pShape->GetBounds(&bounds);
        m_pShape->Redraw(); // the rubber band off
        // A click without movement leaves a band of no size and zooms nothing.
        if (bounds.right != bounds.left || bounds.bottom != bounds.top) ZoomToRect(bounds);
    }
    HRGN region = nullptr;
    if (m_pShape && !m_bPolygon) {
        POINT p = *pPoint;
        ClampIntoDst(&p);
        m_pShape->End(&p);
        if (m_uToolType == 3) {
            region = m_pShape->CreateRgn();
            // The shape is in client pixels; SetRgn wants them counted from the corner of the
            // picture.
            if (region) OffsetRgn(region, -m_rcDst.left, -m_rcDst.top);
        }
        if (m_uToolType == 2)
            Repaint(nullptr);
        else
            m_pShape->Invalidate();
        delete m_pShape;
        m_pShape = nullptr;
    }
    if (region) {
        m_bRgnFromTool = 1;
        // SetRgn takes the region over and deletes it, so it must not be used afterwards.
        SetRgn(region);
        m_bRgnFromTool = 0;
    }
    UpdatePan();
    if (m_bFloater) DrawFloaterNow(1);
}

// Closes the polygon that StartToolDrawing built up click by click. With too few corners CreateRgn
// gives null, which SetRgn accepts without touching the region already set.
void YBitmapWindow::EndPolygon(POINT *pPoint) {
    if (!m_pShape || !m_bPolygon) return;
    ReleaseCapture();
    m_bDragActive = 0;
    m_pShape->End(pPoint);
    HRGN region = m_pShape->CreateRgn();
    if (region) OffsetRgn(region, -m_rcDst.left, -m_rcDst.top);
    SetRgn(region);
    // Needs the shape's bounds, so it comes before the delete.
    m_pShape->Invalidate();
    delete m_pShape;
    m_pShape = nullptr;
    m_bPolygon = 0;
    UpdatePan();
}

void YBitmapWindow::OnTimer(UINT_PTR uId) {
    if (uId != kFrameTimer || !m_uFrameTimer) return;
    // Each tick moves the frame on one phase. If the floater has lost its pixels or its region,
    // the timer stops itself and the floater flag is cleared.
    if (m_bFloater && m_Floater.IsAllocated() && RegionOf(m_Floater) && RegionOf(m_Floater)->BitmapHasRgn() == 1) {
        DrawFloaterFrame();
        return;
    }
    m_bFloater = 0;
    if (m_hWnd) KillTimer(m_hWnd, kFrameTimer);
    m_uFrameTimer = 0;
    SetToolType(m_uToolType);
}

// ---- regions and the floater -----------------------------------------------------------------

int YBitmapWindow::SetRgn(HRGN hRgn) {
    // Nothing to set counts as success. Any other handle belongs to this method from here on and
    // is deleted on both ways out, so callers must not delete it.
    if (!hRgn) return 1;
    YBitmapRgn *region = RegionOf(*this);
    if (!region) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(hRgn));
        return Recorded(kClassNotReady);
    }
    // client pixels to pixels of the bitmap as shown
    RGNXFORM xform{0, GetWidth(), std::max<LONG>(1, m_rcDst.right - m_rcDst.left), GetHeight(),
                   std::max<LONG>(1, std::abs(m_rcDst.bottom - m_rcDst.top)), 0, 0};
    // Scales by bitmap size over shown size: for a bitmap 1000 wide shown 500 wide, x 100 becomes
    // 200. The transform is taken off again below so that later calls do not scale twice.
    region->SetRgnXForm(&xform);
    region->SetRgnCombineMode(Y_RGN_SET);
    const int status = region->SetRgnHandle(hRgn);
    region->SetRgnXForm(nullptr);
    DeleteObject(reinterpret_cast<HGDIOBJ>(hRgn));
    return status;
}

UINT YBitmapWindow::HasFloater() { return m_bFloater; }
// The setters return the former value, so a caller can put it back later.
UINT YBitmapWindow::SetAutoRgnToFloater(UINT u) { return std::exchange(m_bAutoRgnToFloater, u); }
UINT YBitmapWindow::GetAutoRgnToFloater() { return m_bAutoRgnToFloater; }
UINT YBitmapWindow::SetAutoFloaterToRgn(UINT u) { return std::exchange(m_bAutoFloaterToRgn, u); }
UINT YBitmapWindow::GetAutoFloaterToRgn() { return m_bAutoFloaterToRgn; }

void YBitmapWindow::CreateFloater() {
    YBitmapRgn *region = RegionOf(*this);
    if (!region || !IsAllocated() || region->BitmapHasRgn() != 1) return;
    const int bw = std::max(1, GetWidth()), bh = std::max(1, GetHeight());
    const int dw = std::max<LONG>(1, m_rcDst.right - m_rcDst.left);
    const int dh = std::max<LONG>(1, std::abs(m_rcDst.bottom - m_rcDst.top));
    RECT offset{}, shown{}, lift{};
    // The bounds are read three times under different transforms: plain for the place in the
    // bitmap, zoomed for the place on screen, and with the view perspective for the rectangle to
    // copy.
    region->SetRgnXForm(nullptr);
    region->GetRgnBounds(&offset);
    RGNXFORM zoom{0, dw, bw, dh, bh, 0, 0};
    region->SetRgnXForm(&zoom);
    region->GetRgnBounds(&shown);
    OffsetRect(&shown, m_rcDst.left, m_rcDst.top);
    RGNXFORM stored{GetViewPerspective(), 1, 1, 1, 1, 0, 0};
    region->SetRgnXForm(&stored);
    region->GetRgnBounds(&lift);
    region->SetRgnXForm(nullptr);
    if (IsRectEmpty(&lift)) return;
    // Copied before anything is changed, so a failure here leaves the bitmap with its region and
    // no floater.
    if (m_Floater.CopyRect(*this, lift) != 1) return;
    m_Floater.ChangeViewPerspective(TOP_LEFT);
    // Unless the region is to stay, it goes from the bitmap once its pixels have been lifted.
    if (!m_bAutoFloaterToRgn) region->Free();
    // everything outside the shape becomes 0
    if (YBitmapRgn *own = RegionOf(m_Floater)) {
        own->SetRgnXForm(nullptr);
        if (HRGN shape = own->GetRgnHandle()) {
            // The region is turned inside out so that Fill reaches only what lies outside the
            // shape; then the shape itself is set again.
            own->SetRgnCombineMode(Y_RGN_SETNOT);
            own->SetRgnHandle(shape);
            m_Floater.Fill(0);
            own->SetRgnCombineMode(Y_RGN_SET);
            own->SetRgnHandle(shape);
            DeleteObject(reinterpret_cast<HGDIOBJ>(shape));
        }
    }
    // The offset is in bitmap pixels and outlives a zoom, while the floater's destination is in
    // client pixels; ZoomFloater works the second out from the first.
    m_ptFloaterOffset = POINT{offset.left, offset.top};
    m_Floater.SetDstRect(&shown);
    // Must come before the timer and the frame, which both do nothing without a floater.
    m_bFloater = 1;
    CreateFloaterPalette();
    SetRgnFrameTimer();
    DrawFloaterFrame();
    // The last field tells the two notifications apart: 0 here, 1 from DestroyFloater.
    YBWFLOATERINFO info{m_hWnd, this, 0};
    Send(YBWN_FLOATER, reinterpret_cast<LPARAM>(&info));
}

void YBitmapWindow::CreateFloaterPalette() {
    if (!m_Floater.IsAllocated() || !m_hWnd) return;
    HDC dc = GetDC(m_hWnd);
    m_Floater.CreatePaintPalette(dc);
    ReleaseDC(m_hWnd, dc);
}

void YBitmapWindow::SetRgnFrameTimer() {
    // Only frame type 1 moves, by one step every 100 ms. A running timer is left alone, so
    // repeated calls do no harm.
    if (m_bFloater && !m_uFrameTimer && m_uRgnFrameType == 1 && m_hWnd)
        m_uFrameTimer = SetTimer(m_hWnd, kFrameTimer, 100, nullptr);
}

void YBitmapWindow::KillRgnFrameTimer() {
    if (m_uFrameTimer && m_hWnd) KillTimer(m_hWnd, kFrameTimer);
    m_uFrameTimer = 0;
}

UINT YBitmapWindow::GetRgnFrameType() { return m_uRgnFrameType; }

void YBitmapWindow::SetRgnFrameType(UINT uType) {
    if (uType == m_uRgnFrameType || uType > 2) return;
    m_uRgnFrameType = uType;
    // Type 0 is a still frame drawn once, type 1 one that the timer moves, type 2 none.
    if (uType == 0) {
        KillRgnFrameTimer();
        DrawFloaterFrame();
    } else if (uType == 1) {
        SetRgnFrameTimer();
    } else if (m_hWnd) {
        KillRgnFrameTimer();
        HDC dc = GetDC(m_hWnd);
        // Draws the floater's pixels anew; DrawFloaterFrame returns early for type 2, so no new
        // frame follows.
        DrawFloater(dc, 0, 1);
        ReleaseDC(m_hWnd, dc);
    }
}

void YBitmapWindow::DestroyFloater() {
    if (!m_bFloater) return;
    KillRgnFrameTimer();
    if (m_Floater.IsAllocated()) m_Floater.Free();
    // Cleared before ViewChanged, so the pan window is brought up to date without the floater.
    m_bFloater = 0;
    ViewChanged();
    YBWFLOATERINFO info{m_hWnd, this, 1};
    Send(YBWN_FLOATER, reinterpret_cast<LPARAM>(&info));
}

int YBitmapWindow::CombineFloater() {
    if (!m_bFloater) return Recorded(kNotAllowed);
    // Both notification flags are lowered while the steps below change bitmaps, and put back at
    // the end to whatever they were.
    const UINT change = std::exchange(m_bChangeNotification, 0u);
    const UINT always = std::exchange(m_bAlwaysEndNotification, 0u);
    // The floater is brought to the bitmap's depth before the two are combined; this changes the
    // floater itself.
    if (m_Floater.GetBitsPerPixel() != GetBitsPerPixel())
        m_Floater.ColorRes(GetBitsPerPixel(), GetColorOrder() == 1 ? 4 : 0, nullptr, nullptr, 0);
    YBitmapRgn *region = RegionOf(*this);
    HRGN kept = nullptr;
    if (region && region->BitmapHasRgn() == 1) {
        region->SetRgnXForm(nullptr);
        // The bitmap's own region is set aside so that Combine runs without it. The handle is a
        // copy that outlives Free and is deleted once the region is back.
        kept = region->GetRgnHandle();
        region->Free();
    }
    const int status = Combine(&m_Floater, m_Floater.GetWidth(), m_Floater.GetHeight(), m_ptFloaterOffset.x,
                               m_ptFloaterOffset.y, 0, 0, 0x320);
    if (kept) {
        region->SetRgnCombineMode(Y_RGN_SET);
        region->SetRgnHandle(kept);
        DeleteObject(reinterpret_cast<HGDIOBJ>(kept));
    }
    m_bChangeNotification = change;
    m_bAlwaysEndNotification = always;
    RECT r = DstOf(m_Floater);
    if (m_hWnd) InvalidateRect(m_hWnd, &r, FALSE);
    return Recorded(status);
}

// The floater's shape in client pixels, or null without a floater or region; the caller deletes
// it. A floater 100 wide shown 250 wide takes x 40 to 100, and the destination's left edge is
// added after that.
HRGN YBitmapWindow::FloaterClientRgn() {
    YBitmapRgn *own = RegionOf(m_Floater);
    if (!m_bFloater || !own) return nullptr;
    const RECT fd = DstOf(m_Floater);
    RGNXFORM xform{0, std::max<LONG>(1, fd.right - fd.left), std::max(1, m_Floater.GetWidth()),
                   std::max<LONG>(1, fd.bottom - fd.top), std::max(1, m_Floater.GetHeight()), 0, 0};
    own->SetRgnXForm(&xform);
    HRGN r = own->GetRgnHandle();
    // The scaling is for this one reading; left in place, it would distort the next use of the
    // region.
    own->SetRgnXForm(nullptr);
    if (r) OffsetRgn(r, fd.left, fd.top);
    return r;
}

int YBitmapWindow::CancelRgn() {
    if (!m_bFloater) {
        SetToolType(m_uToolType);
        ViewChanged();
        return Recorded(1);
    }
    // Taken while the floater still exists, as its place can't be worked out after DestroyFloater.
    HRGN area = FloaterClientRgn();
    DestroyFloater();
    SetToolType(m_uToolType);
    if (area && m_hWnd) {
        const RECT visible = VisibleRect();
        HRGN clip = CreateRectRgnIndirect(&visible);
        // Only the part on screen is repainted. The floater is discarded here, not combined into
        // the bitmap.
        CombineRgn(area, area, clip, RGN_AND);
        DeleteObject(reinterpret_cast<HGDIOBJ>(clip));
        InvalidateRgn(m_hWnd, area, FALSE);
        UpdateWindow(m_hWnd);
    }
    if (area) DeleteObject(reinterpret_cast<HGDIOBJ>(area));
    ViewChanged();
    return Recorded(1);
}

void YBitmapWindow::MoveFloater(POINT *pPoint) {
    if (!m_bFloater || !m_bDragActive || !m_hWnd) return;
    const RECT visible = VisibleRect();
    POINT scrolled{0, 0};
    if (!PtInRect(&visible, *pPoint)) {
        int sx = 0, sy = 0;
        if (pPoint->x < visible.left) sx = pPoint->x - visible.left;
        // The right edge is already outside, so a pointer at 400 with the edge at 400 still
        // scrolls by 1.
        if (pPoint->x >= visible.right) sx = pPoint->x - visible.right + 1;
        if (pPoint->y < visible.top) sy = pPoint->y - visible.top;
        if (pPoint->y >= visible.bottom) sy = pPoint->y - visible.bottom + 1;
        scrolled = ScrollBy(sx, sy);
        // The view is at its end, so the floater stays where it is as well.
        if (!scrolled.x && !scrolled.y) return;
    }
    HRGN old = FloaterClientRgn();
    // Scrolling adds to the pointer's own travel: 5 moved and 10 scrolled shift the floater by 15.
    const int mx = pPoint->x - m_ptLast.x + scrolled.x, my = pPoint->y - m_ptLast.y + scrolled.y;
    RECT fd = DstOf(m_Floater);
    OffsetRect(&fd, mx, my);
    m_Floater.SetDstRect(&fd);
    if (old) {
        HRGN moved = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(moved, old, nullptr, RGN_COPY);
        OffsetRgn(moved, mx, my);
        // What remains is the strip the floater has left. Only that is repainted, and before the
        // floater is drawn at its new place.
        CombineRgn(old, old, moved, RGN_DIFF);
        InvalidateRgn(m_hWnd, old, FALSE);
        UpdateWindow(m_hWnd);
        DeleteObject(reinterpret_cast<HGDIOBJ>(moved));
        DeleteObject(reinterpret_cast<HGDIOBJ>(old));
    }
    m_ptLast = *pPoint;
    HDC dc = GetDC(m_hWnd);
    const bool drag = m_bDragActive != 0;
    m_bDragActive = 0; // the region part and the frame are both drawn now
    DrawFloater(dc, 0, 1);
    m_bDragActive = drag;
    ReleaseDC(m_hWnd, dc);
    const double sx = ViewScaleX();
    const double sy = ViewScaleY();
    // Back to bitmap pixels, with fractions cut off: floater at 150, picture at -50, scale 2 gives
    // 100.
    m_ptFloaterOffset = POINT{LONG((fd.left - m_rcDst.left) / sx), LONG((fd.top - m_rcDst.top) / sy)};
}

void YBitmapWindow::DrawFloater(HDC hDC, UINT uToPanWindow, UINT uWithFrame) {
    if (!m_bFloater || !m_Floater.IsAllocated()) return;
    // Without a DC the main window is passed over; PanWindowCB uses this to draw on the pan window
    // alone.
    if (hDC) {
        RECT visible = VisibleRect();
        m_Floater.SetClipDstRect(&visible);
        YPaint painter(&m_Floater, hDC);
        painter.PaintRgnDC(SRCCOPY);
    }
    // While dragging, neither the pan window nor the frame is drawn; MoveFloater lowers the flag
    // for a moment to get the frame.
    if (m_bDragActive) return;
    if (uToPanWindow == 1 && m_hPanWnd) {
        // over the pan window's picture of the bitmap
        const int bw = std::max(1, GetWidth()), bh = std::max(1, GetHeight());
        double pw, ph;
        PanPicture(bw, bh, &pw, &ph);
        const double sx = pw / bw, sy = ph / bh;
        // The floater's destination is borrowed for the pan window and must be put back, since hit
        // tests and drawing in the client area depend on it. At sx 0.2 an offset of 250 lands at
        // 50 and a width of 100 shrinks to 20.
        const RECT kept = DstOf(m_Floater);
        RECT onPan;
        onPan.left = LONG(m_ptFloaterOffset.x * sx);
        onPan.top = LONG(m_ptFloaterOffset.y * sy);
        onPan.right = onPan.left + LONG(m_Floater.GetWidth() * sx);
        onPan.bottom = onPan.top + LONG(m_Floater.GetHeight() * sy);
        m_Floater.SetDstRect(&onPan);
        m_Floater.SetClipDstRect(&onPan);
        HDC pan = GetDC(m_hPanWnd);
        YPaint painter(&m_Floater, pan);
        painter.PaintRgnDC(SRCCOPY);
        ReleaseDC(m_hPanWnd, pan);
        RECT back = kept;
        m_Floater.SetDstRect(&back);
    }
    if (uWithFrame == 1) DrawFloaterFrame();
}

void YBitmapWindow::DrawFloaterNow(UINT uWithFrame) {
    if (!m_hWnd) return;
    HDC dc = GetDC(m_hWnd);
    DrawFloater(dc, 0, uWithFrame);
    ReleaseDC(m_hWnd, dc);
}

void YBitmapWindow::DrawFloaterFrame() {
    if (!m_bFloater || !m_hWnd || !m_Floater.IsAllocated()) return;
    // The still frame keeps phase 1; the moving one runs through 0 to 7 and starts over.
    if (m_uRgnFrameType == 0)
        m_nFramePhase = 1;
    else if (m_uRgnFrameType == 1)
        m_nFramePhase = (m_nFramePhase + 1) % 8;
    else
        return;
    const RECT fd = DstOf(m_Floater);
    // The position goes in as the transform's offset, because the frame is drawn straight to the
    // DC and cannot be shifted afterwards as FloaterClientRgn does.
    RGNXFORM xform{0, std::max<LONG>(1, fd.right - fd.left), std::max(1, m_Floater.GetWidth()),
                   std::max<LONG>(1, fd.bottom - fd.top), std::max(1, m_Floater.GetHeight()), fd.left, fd.top};
    HDC dc = GetDC(m_hWnd);
    const RECT visible = VisibleRect();
    HRGN clip = CreateRectRgnIndirect(&visible);
    SelectClipRgn(dc, clip);
    YPaint painter(&m_Floater, dc);
    painter.FrameRgn(UINT(m_nFramePhase), &xform);
    SelectClipRgn(dc, nullptr);
    // SelectClipRgn works with a copy, so the region can go as soon as drawing is done.
    DeleteObject(reinterpret_cast<HGDIOBJ>(clip));
    ReleaseDC(m_hWnd, dc);
    if (m_hPanWnd) {
        RGNXFORM onPan;
        PrepareXFormPanFloater(&onPan);
        HDC pan = GetDC(m_hPanWnd);
        YPaint framer(&m_Floater, pan);
        framer.FrameRgn(UINT(m_nFramePhase), &onPan);
        ReleaseDC(m_hPanWnd, pan);
    }
}

// Finds the floater's place on screen after a zoom or scroll. Offset 40, width 60, scale 2.5,
// picture at -30: left is 100 - 30 = 70 and right is 250 - 30 = 220.
void YBitmapWindow::ZoomFloater() {
    if (!m_bFloater) return;
    const double sx = ViewScaleX();
    const double sy = ViewScaleY();
    RECT r;
    r.left = LONG(m_ptFloaterOffset.x * sx);
    r.top = LONG(m_ptFloaterOffset.y * sy);
    r.right = r.left + LONG(m_Floater.GetWidth() * sx);
    r.bottom = r.top + LONG(m_Floater.GetHeight() * sy);
    OffsetRect(&r, m_rcDst.left, m_rcDst.top);
    m_Floater.SetDstRect(&r);
}

int YBitmapWindow::IsPtInFloaterRgn(POINT point) {
    if (IsPaintActive() || !m_bFloater) return 0;
    // Tested against the real outline, so a press in the corner beside an elliptic floater misses
    // it.
    HRGN area = FloaterClientRgn();
    if (!area) return 0;
    const int inside = PtInRegion(area, point.x, point.y) ? 1 : 0;
    DeleteObject(reinterpret_cast<HGDIOBJ>(area));
    return inside;
}

// The caller gets a copy of its own and must delete it; null means no floater or no memory.
YBitmap *YBitmapWindow::GetFloater() {
    if (!m_bFloater) return nullptr;
    auto *copy = new (std::nothrow) YBitmap;
    if (copy) copy->Copy(m_Floater);
    return copy;
}

// The caller owns the region, which is empty, not null, when the floater lies wholly outside the
// client area.
HRGN YBitmapWindow::GetScreenFloaterRgn() {
    HRGN area = FloaterClientRgn();
    if (!area) return nullptr;
    HRGN clip = CreateRectRgnIndirect(&m_rcClient);
    CombineRgn(area, area, clip, RGN_AND);
    DeleteObject(reinterpret_cast<HGDIOBJ>(clip));
    return area;
}

// The floater's own transform is put back whatever the type asked for.
HRGN YBitmapWindow::GetFloaterRgn(UINT uType, _RGNXFORM *pXForm) {
    YBitmapRgn *own = RegionOf(m_Floater);
    if (!m_bFloater || !own || uType > 2 || (uType == 2 && !pXForm)) return nullptr;
    _RGNXFORM saved{};
    const bool had = own->GetRgnXForm(&saved) != 0;
    HRGN area = nullptr;
    // Type 1 gives client pixels, type 0 the floater's own pixels, type 2 those of the caller's
    // transform. FloaterClientRgn clears the transform when it is done, so even type 1 needs the
    // restoring below.
    if (uType == 1) {
        area = FloaterClientRgn();
    } else {
        own->SetRgnXForm(uType == 2 ? pXForm : nullptr);
        area = own->GetRgnHandle();
    }
    own->SetRgnXForm(had ? &saved : nullptr);
    return area;
}

// ---- the clipboard ---------------------------------------------------------------------------

int YBitmapWindow::CopyFromClipboard(HWND hWnd) {
    if (IsClipboardReady() != 1) return Recorded(0);
    // Without a bitmap the pasted one becomes the window's own; otherwise it comes in as a floater
    // that can still be moved.
    if (!IsAllocated()) return YBitmap::CopyFromClipboard(hWnd);
    YBitmap pasted;
    const int status = pasted.CopyFromClipboard(hWnd);
    if (status == 1) {
        if (m_bFloater) DestroyFloater();
        YBitmapRgn *region = RegionOf(pasted);
        if (region) {
            region->SetRgnXForm(nullptr);
            // A floater needs a region for its outline and hit test, so a pasted bitmap without
            // one gets its whole area.
            if (region->BitmapHasRgn() != 1) {
                RECT all{0, 0, pasted.GetWidth(), pasted.GetHeight()};
                region->SetRgnRect(&all);
            }
            RECT bounds{};
            region->GetRgnBounds(&bounds);
            m_Floater.CopyRect(pasted, bounds);
        }
        const double sx = ViewScaleX();
        const double sy = ViewScaleY();
        // Placed at the corner of what is on view: with the picture at -300 and scale 2 the offset
        // is 150, and without scrolling it is 0.
        m_ptFloaterOffset = POINT{m_rcDst.left < 0 ? LONG(-m_rcDst.left / sx) : 0,
                                  m_rcDst.top < 0 ? LONG(-m_rcDst.top / sy) : 0};
        m_Floater.ChangeViewPerspective(TOP_LEFT);
        CreateFloaterPalette();
        // Set before ZoomFloater and SetRgnFrameTimer, which do nothing without it.
        m_bFloater = 1;
        ZoomFloater();
        SetRgnFrameTimer();
        Repaint(nullptr);
    }
    return Recorded(status);
}

int YBitmapWindow::CopyToClipboard(HWND hWnd, UINT uFormats) {
    const UINT formats = uFormats & ~0x8000u;
    if (!m_bFloater) return YBitmap::CopyToClipboard(hWnd, formats);
    // The top bit asks for the floater alone; it is masked out before the formats are handed on.
    if (uFormats & 0x8000u) return m_Floater.CopyToClipboard(hWnd, formats);
    YBitmapRgn *own = RegionOf(m_Floater);
    HRGN shape = nullptr;
    if (own) {
        own->SetRgnXForm(nullptr);
        shape = own->GetRgnHandle();
    }
    if (!shape) return Recorded(0);
    // Bitmap and floater are combined in copies, so copying does not drop the floater in the
    // window itself.
    YBitmap copy;
    copy.Copy(*this);
    YBitmap floater;
    floater.Copy(m_Floater);
    if (floater.GetBitsPerPixel() != copy.GetBitsPerPixel())
        floater.ColorRes(copy.GetBitsPerPixel(), copy.GetColorOrder() == 1 ? 4 : 0, nullptr, nullptr, 0);
    copy.Combine(&floater, floater.GetWidth(), floater.GetHeight(), m_ptFloaterOffset.x, m_ptFloaterOffset.y, 0, 0,
                 0x320);
    // The shape counts from the floater's corner; moved by the offset, it marks the same pixels in
    // the combined copy.
    OffsetRgn(shape, m_ptFloaterOffset.x, m_ptFloaterOffset.y);
    if (YBitmapRgn *region = RegionOf(copy)) {
        region->SetRgnCombineMode(Y_RGN_SET);
        region->SetRgnHandle(shape);
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(shape));
    return copy.CopyToClipboard(hWnd, formats);
}
