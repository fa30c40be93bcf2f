// Region marking, the rubber band and the region frame.
#include "marking.h"

#include <algorithm>
#include <cstdlib>

namespace yxview {
namespace {

// Turns mouse input into a bitmap region or a rubber band and draws the feedback for both. Down
// decides which gesture starts and records it in active, Move extends it, and Up maps the
// collected points to bitmap pixels, combines them with the old region and sets active back to 0.
// Points and band are kept in image-area pixels; the drawing code adds m_core.frameWidth to reach
// client coordinates. Band and outline are inverted pixels, so an identical second draw erases
// them, while the region frame is removed by a repaint.
RGNXFORM Identity() { return RGNXFORM{0, 1, 1, 1, 1, 0, 0}; }

// Window pixels of the image area into bitmap pixels.
RGNXFORM ClientToBitmap(const ViewCore &core) {
    // The offsets are in window pixels, so they count before the scaling. With source left 50,
    // width 100 and destination left 10, width 200, the x offset is 50 * 200 / 100 - 10 = 90, and
    // window x 30 becomes (30 + 90) * 100 / 200 = 60. The clamps to 1 keep the divisors from being
    // zero when a rectangle is empty.
    const RECT &d = core.rect[kDst], &s = core.rect[kSrc];
    const LONG dw = std::max<LONG>(1, YxSatWidth(&d)), dh = std::max<LONG>(1, YxSatHeight(&d));
    const LONG sw = std::max<LONG>(1, YxSatWidth(&s)), sh = std::max<LONG>(1, YxSatHeight(&s));
    return RGNXFORM{0, sw, dw, sh, dh, YxSatLong(static_cast<int64_t>(s.left) * dw / sw - d.left),
                    YxSatLong(static_cast<int64_t>(dh) * s.top / sh - d.top)};
}

} // namespace

SHORT ShiftState() {
    // A negative GetKeyState means the key is down. The bits add up: Shift with Alt gives 5.
    return static_cast<SHORT>((GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                              (GetKeyState(VK_MENU) < 0 ? 4 : 0));
}

// ---- the frame -------------------------------------------------------------------------------
void Marking::DrawFrame(HDC hdc, const RECT *clipIn) {
    struct_YORL_Bitmap *b = m_core.Bitmap();
    if (!hdc || !m_core.Allocated() || !Y_BitmapHasRgn(b) || frameType == 0 || frameHeld) return;
    const int f = m_core.frameWidth;
    RECT clip = m_core.rect[kDstClip];
    YxSatOffsetRect(&clip, f, f);
    if (Window()) {
        RECT client{};
        GetClientRect(Window(), &client);
        IntersectRect(&clip, &clip, &client);
    }
    if (clipIn) IntersectRect(&clip, &clip, clipIn);
    if (IsRectEmpty(&clip)) return;
    const RECT &d = m_core.rect[kDst], &s = m_core.rect[kSrc];
    const LONG dw = YxSatWidth(&d), dh = YxSatHeight(&d), sw = YxSatWidth(&s), sh = YxSatHeight(&s);
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
    // Bitmap to client, the reverse of ClientToBitmap: the offset is in client pixels, counts
    // after the scaling and includes the frame width.
    RGNXFORM xf{0, dw, sw, dh, sh, YxSatLong(d.left - static_cast<int64_t>(s.left) * dw / sw + f),
                YxSatLong(d.top - static_cast<int64_t>(s.top) * dh / sh + f)};
    const int saved = SaveDC(hdc);
    IntersectClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
    if (frameType == 3) Y_ColorBitmapRgn(hdc, b, &xf, m_host.MarkFrameColor());
    else Y_FrameBitmapRgn(hdc, b, &xf, pattern);
    RestoreDC(hdc, saved);
    // Setting a timer id again restarts it, so repeated paints do not pile up timers. While a
    // shape is being marked no timer is set, because an animated frame would disturb the inverted
    // outline.
    if (frameType == 2 && active == 0 && Window()) SetTimer(Window(), kFrameTimer, 100, nullptr);
}

void Marking::DrawFrameOnClient() {
    if (!Window()) return;
    HDC dc = GetDC(Window());
    DrawFrame(dc, nullptr);
    ReleaseDC(Window(), dc);
}

void Marking::EraseFrame() {
    HWND w = Window();
    // Stopped before the tests below, so the timer ends even when there is no region to erase.
    if (w) KillTimer(w, kFrameTimer);
    struct_YORL_Bitmap *b = m_core.Bitmap();
    if (!m_core.Allocated() || !Y_BitmapHasRgn(b) || frameType == 0 || !w) return;
    const int f = m_core.frameWidth;
    const SIZE size = m_core.BitmapViewSize(false);
    const RECT &d = m_core.rect[kDst];
    RGNXFORM xf{0, YxSatWidth(&d), std::max<LONG>(1, size.cx), YxSatHeight(&d), std::max<LONG>(1, size.cy),
                YxSatAdd(d.left, f), YxSatAdd(d.top, f)};
    if (xf.nXScalarNum == 0 || xf.nYScalarNum == 0) return;
    RECT r{};
    if (Y_GetBitmapRgnBounds(b, &xf, &r) != 1) return;
    InflateRect(&r, 1, 1);
    InvalidateRect(w, &r, FALSE);
    // UpdateWindow paints synchronously, so a DrawFrame reached from that paint sees the flag and
    // returns. With InvalidateRect alone the paint would come after the flag is cleared and bring
    // the frame back.
    frameHeld = true;
    UpdateWindow(w);
    frameHeld = false;
}

void Marking::FrameTick() {
    if (frameType != 2) {
        if (Window()) KillTimer(Window(), kFrameTimer);
        return;
    }
    // The phase runs 0, 2, 4, 6 and back to 0. The draw that follows also restarts the timer.
    pattern = (pattern + 2) % 8;
    DrawFrameOnClient();
}

// ---- the rubber band ---------------------------------------------------------------------------
void Marking::DrawRubberBand(HDC hdc, const RECT *clip) {
    if (!hdc || !rubberVisible) return;
    const int f = m_core.frameWidth;
    RECT r = m_core.rubber;
    OffsetRect(&r, f, f);
    const int saved = SaveDC(hdc);
    if (clip) IntersectClipRect(hdc, clip->left, clip->top, clip->right, clip->bottom);
    // With a frame around the image, the band must not invert pixels of that frame, which it would
    // otherwise cross when dragged past the edge.
    if (f && Window()) {
        const SIZE in = m_core.InnerClientSize();
        IntersectClipRect(hdc, f, f, f + in.cx, f + in.cy);
    }
    SetROP2(hdc, R2_XORPEN);
    SelectObject(hdc, GetStockObject(NULL_BRUSH));
    SelectObject(hdc, GetStockObject(WHITE_PEN));
    Rectangle(hdc, r.left, r.top, r.right, r.bottom);
    RestoreDC(hdc, saved);
}

void Marking::DrawRubberBandOnClient() {
    if (!Window() || !rubberVisible) return;
    HDC dc = GetDC(Window());
    DrawRubberBand(dc, nullptr);
    ReleaseDC(Window(), dc);
}

double Marking::RubberEdge(int edge) {
    const RECT &r = m_core.rubber;
    const double v = edge == 0 ? r.left : edge == 1 ? r.top : edge == 2 ? YxSatWidth(&r) : YxSatHeight(&r);
    // The first flag is true for width and height, the second for top and height, so edge 3 passes
    // true for both.
    return m_core.PixelsToScale(v, edge >= 2, edge % 2 == 1);
}

void Marking::PutRubberEdge(int edge, FLOAT v) {
    DrawRubberBandOnClient();
    m_core.PutRectEdge(m_core.rubber, edge, v);
    DrawRubberBandOnClient();
}

void Marking::SetRubber(const RECT &r) {
    // This draw has to come before the assignment: it erases the band at its old place. If the
    // band is hidden, both draws do nothing.
    DrawRubberBandOnClient();
    m_core.rubber = r;
    DrawRubberBandOnClient();
}

// ---- marking ------------------------------------------------------------------------------------
void Marking::DrawOutline(bool lastSegment) {
    HWND w = Window();
    // After the press count is 1, so the first erase from Move finds nothing to invert.
    if (!w || count < 2 || !points) return;
    HDC dc = GetDC(w);
    if (!dc) return;
    const int f = m_core.frameWidth;
    RECT clip = m_core.rect[kDstClip];
    YxSatOffsetRect(&clip, f, f);
    RECT client{};
    GetClientRect(w, &client);
    IntersectRect(&clip, &clip, &client);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    // Logical 0 now lies at client f, so the points can be drawn as stored. The clip above already
    // contains f and must be set before the origin moves.
    SetWindowOrgEx(dc, -f, -f, nullptr);
    const int rop = SetROP2(dc, R2_NOT);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(WHITE_PEN));
    const POINT a = points[0], b = points[1];
    const int l = std::min(a.x, b.x), t = std::min(a.y, b.y), r = std::max(a.x, b.x), btm = std::max(a.y, b.y);
    switch (active) {
    case 1: Rectangle(dc, l, t, r, btm); break;
    case 2: RoundRect(dc, l, t, r, btm, std::abs(a.x - b.x) / 4, std::abs(a.y - b.y) / 4); break;
    case 3: Ellipse(dc, l, t, r, btm); break;
    case 4:
        // Inverting the whole line again would erase the earlier segments, so a new point adds
        // just the last one.
        if (lastSegment) Polyline(dc, points + count - 2, 2);
        else Polyline(dc, points, count);
        break;
    default: break;
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SetROP2(dc, rop);
    ReleaseDC(w, dc);
}

void Marking::FreePoints() {
    // The block must be unlocked before it is freed. Clearing the fields lets the destructor call
    // this again after Up.
    if (m_mem) {
        GlobalUnlock(m_mem);
        GlobalFree(m_mem);
    }
    m_mem = nullptr;
    points = nullptr;
    count = room = 0;
}

void Marking::Down(int px, int py) {
    HWND w = Window();
    const bool marking = mode != 0 && m_core.Allocated();
    // A press during a running gesture is ignored. With autoRubber set the band is started and
    // mode is not looked at.
    if (active != 0 || !(marking || autoRubber)) return;
    RECT clip = m_core.rect[kDstClip];
    if (w) {
        RECT client{};
        GetClientRect(w, &client);
        const int f = m_core.frameWidth;
        YxSatOffsetRect(&client, -f, -f);
        IntersectRect(&clip, &clip, &client);
    }
    const POINT pt{px, py};
    if (!PtInRect(&clip, pt)) return;
    if (autoRubber) {
        DrawRubberBandOnClient(); // erase
        m_core.rubber = RECT{px, py, px, py};
        SetCapture(w);
        rubberVisible = VARIANT_TRUE;
        DrawRubberBandOnClient();
        active = -1;
        return;
    }
    // Freehand gets its whole buffer at once, so Move never reallocates; the other shapes need two
    // opposite corners.
    const int want = mode == 4 ? kFreehandPoints : 2;
    HGLOBAL mem = GlobalAlloc(GHND, static_cast<size_t>(want) * sizeof(POINT));
    auto *pts = mem ? static_cast<POINT *>(GlobalLock(mem)) : nullptr;
    if (!pts) {
        if (mem) GlobalFree(mem);
        return;
    }
    m_mem = mem;
    points = pts;
    room = want;
    modifier = 0;
    // Shift and Ctrl count only when there is a region to combine with, and Shift wins when both
    // are down.
    if (Y_BitmapHasRgn(m_core.Bitmap())) {
        if (GetKeyState(VK_SHIFT) < 0) modifier = 1;
        else if (GetKeyState(VK_CONTROL) < 0) modifier = 2;
    }
    // Pending paints are flushed first; painted later, they would wipe out parts of the inverted
    // outline.
    UpdateWindow(w);
    if (modifier) {
        // the outline stays still while marking
        DrawFrameOnClient();
        // Must follow the draw, which starts the timer for an animated frame because active is
        // still 0.
        KillTimer(w, kFrameTimer);
    } else {
        // The frame is erased from the region's bounds, so this comes before the host drops the
        // region.
        EraseFrame();
        m_host.MarkFreeRegion();
    }
    pts[0] = pt;
    count = 1;
    SetCapture(w);
    active = mode;
}

void Marking::Move(int px, int py) {
    if (active == -1) {
        DrawRubberBandOnClient();
        m_core.rubber.right = px, m_core.rubber.bottom = py;
        DrawRubberBandOnClient();
        return;
    }
    if (active <= 0 || !points) return;
    if (active == 4) {
        // beyond the buffer the outline closes with the points taken
        if (count < room) {
            points[count++] = POINT{px, py};
            DrawOutline(true);
        }
        return;
    }
    DrawOutline(false);
    points[1] = POINT{px, py};
    count = 2;
    DrawOutline(false);
}

bool Marking::Up(int px, int py) {
    if (active == -1) {
        // Erases the band while rubber still holds the corner last drawn. The final rectangle
        // stays in m_core.rubber for the host.
        DrawRubberBandOnClient();
        m_core.rubber.right = px, m_core.rubber.bottom = py;
        rubberVisible = VARIANT_FALSE;
        active = 0;
        ReleaseCapture();
        m_host.MarkRubberBandDone();
        return true;
    }
    if (active <= 0) return false;
    ReleaseCapture();
    // Inverts the outline a last time, with the points and active unchanged since the last Move.
    DrawOutline(false);
    EraseFrame();
    struct_YORL_Bitmap *b = m_core.Bitmap();
    if (count >= 2 && m_core.Allocated()) {
        RGNXFORM xf = ClientToBitmap(m_core);
        const int how = modifier == 1 ? Y_RGN_OR : modifier == 2 ? Y_RGN_ANDNOTRGN : Y_RGN_SET;
        const POINT a = points[0], c = points[1];
        const RECT rc{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
        switch (active) {
        case 1: Y_SetBitmapRgnRect(b, &xf, &rc, how); break;
        case 2: Y_SetBitmapRgnRoundRect(b, &xf, &rc, std::abs(a.x - c.x) / 4, std::abs(a.y - c.y) / 4, how); break;
        case 3: Y_SetBitmapRgnEllipse(b, &xf, &rc, how); break;
        case 4: Y_SetBitmapRgnPolygon(b, &xf, points, count, 0, how); break;
        default: break;
        }
        // The identity transform measures in bitmap pixels, so a small region is not scaled down
        // to nothing. An empty result, such as a subtraction that removed everything, is freed so
        // that the bitmap no longer counts as having a region.
        RECT bounds{};
        RGNXFORM id = Identity();
        if (Y_GetBitmapRgnBounds(b, &id, &bounds) == 1 && IsRectEmpty(&bounds)) Y_FreeBitmapRgn(b);
    } else if (modifier == 0 && m_core.Allocated()) {
        // A click without a drag drops the region; with Shift or Ctrl it is left as it was.
        Y_FreeBitmapRgn(b);
    }
    // Cleared before the frame is drawn, or DrawFrame would not restart the animation timer.
    active = 0;
    DrawFrameOnClient();
    FreePoints();
    m_host.MarkRegionChanged();
    return true;
}

// 16384 points of 8 bytes make 131072 bytes; a change to either size stops the build.
static_assert(Marking::kFreehandPoints * sizeof(POINT) == 0x20000, "freehand buffer");

} // namespace yxview
