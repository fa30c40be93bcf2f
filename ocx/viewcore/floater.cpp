// The floater: rendering, showing, hiding, moving by region arithmetic, and
// its members' rules.
#include "floater.h"
#include "handover.h"

#include <algorithm>

namespace yxview {
namespace {

// Shows a small bitmap over the view and moves it without repainting what lies beneath. Render
// paints the record once into an off-screen image and builds its region; Draw saves the window's
// pixels before covering them, and Erase puts them back. These steps share dst, clip and the
// m_drawn flag, so whatever changes the rectangles or frees the bitmaps has to erase first, while
// the old values still tell where the pixels belong. Move does both at once with regions.
// Coordinates are kept without the frame width, which is added when the window is touched.
bool Turned(int vp) { return vp == 4 || vp == 5 || vp == 7 || vp == 8; }

// The caller owns the region and deletes it.
HRGN RectRgn(const RECT &r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }

void Del(HGDIOBJ o) {
    if (o) DeleteObject(o);
}

// A memory DC of the screen with the bitmap selected; DeleteDC after.
HDC MemWith(HBITMAP b) {
    HDC screen = GetDC(nullptr);
    HDC m = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // The DC's former bitmap is not kept, since deleting the DC lets go of the selected one. A
    // bitmap can be selected into one DC at a time, so callers delete this DC before the bitmap is
    // used in another.
    if (m && b) SelectObject(m, reinterpret_cast<HGDIOBJ>(b));
    return m;
}

} // namespace

Floater::~Floater() {
    FreeBitmaps();
    // The record lies inside the m_mem block, so its bitmap data is freed before the block is
    // unlocked and freed.
    if (bitmap) Y_FreeBitmap(bitmap);
    if (m_mem) {
        YxHandOverForget(m_mem);
        GlobalUnlock(m_mem);
        GlobalFree(m_mem);
    }
}

SIZE Floater::DisplaySize() const {
    if (!Allocated()) return SIZE{0, 0};
    // A record 40 wide and 30 high with perspective 4 gives 30 by 40.
    return Turned(bitmap->nViewPerspective) ? SIZE{bitmap->nHeight, bitmap->nWidth} : SIZE{bitmap->nWidth, bitmap->nHeight};
}

void Floater::FreeBitmaps() {
    for (HBITMAP *b : {&m_image, &m_back, &m_work}) {
        Del(reinterpret_cast<HGDIOBJ>(*b));
        *b = nullptr;
    }
    Del(reinterpret_cast<HGDIOBJ>(m_shape));
    m_shape = nullptr;
    // The saved background is gone, so there is nothing left to put back. A caller that wants the
    // window restored calls Erase before this.
    m_drawn = false;
}

// The shape at the destination's place in client coordinates.
HRGN Floater::ShapeAt(int left, int top) const {
    if (!m_shape) return nullptr;
    const int f = m_core.frameWidth;
    // CombineRgn needs an existing region as its target. The copy is what gets shifted, so m_shape
    // stays at the origin for the next place; the caller deletes the copy.
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(r, m_shape, nullptr, RGN_COPY);
    ::OffsetRgn(r, YxSatAdd(left, f), YxSatAdd(top, f));
    return r;
}
HRGN Floater::ClipRgn() const {
    RECT c = clip;
    YxSatOffsetRect(&c, m_core.frameWidth, m_core.frameWidth);
    return RectRgn(c);
}

void Floater::Draw(HDC hdcIn) {
    // The m_drawn test matters most: a second Draw would save the floater's own pixels as
    // background, and Erase would then leave it standing.
    if (!bitmap || !(bitmap->uFlags & 1) || m_drawn || !visible || !m_image || !Window()) return;
    HDC hdc = hdcIn ? hdcIn : GetDC(Window());
    const int f = m_core.frameWidth;
    const RECT &d = dst;
    const int w = YxSatWidth(&d), h = YxSatHeight(&d);
    HDC mem = MemWith(m_back);
    // The background is read before the image goes onto the window. The whole rectangle is saved,
    // not just the shape, because Move later copies parts of it by region.
    BitBlt(mem, 0, 0, w, h, hdc, YxSatAdd(d.left, f), YxSatAdd(d.top, f), SRCCOPY);
    // Selecting the image also frees m_back from this DC; the one DC serves both copies.
    SelectObject(mem, reinterpret_cast<HGDIOBJ>(m_image));
    HRGN shape = ShapeAt(d.left, d.top), clipRgn = ClipRgn();
    if (shape) CombineRgn(shape, shape, clipRgn, RGN_AND);
    // The DC may be the caller's, so its own clip region is saved here and comes back with
    // RestoreDC.
    const int saved = SaveDC(hdc);
    SelectClipRgn(hdc, shape ? shape : clipRgn);
    BitBlt(hdc, YxSatAdd(d.left, f), YxSatAdd(d.top, f), w, h, mem, 0, 0, SRCCOPY);
    RestoreDC(hdc, saved);
    Del(reinterpret_cast<HGDIOBJ>(shape));
    Del(reinterpret_cast<HGDIOBJ>(clipRgn));
    DeleteDC(mem);
    if (!hdcIn) ReleaseDC(Window(), hdc);
    m_drawn = true;
}

void Floater::Erase(HDC hdcIn) {
    if (!m_drawn || !Window()) return;
    // Cleared even when there is no background to copy, so the next Draw starts afresh.
    m_drawn = false;
    if (!m_back) return;
    HDC hdc = hdcIn ? hdcIn : GetDC(Window());
    const int f = m_core.frameWidth;
    const RECT &d = dst;
    HDC mem = MemWith(m_back);
    HRGN shape = ShapeAt(d.left, d.top), clipRgn = ClipRgn();
    // This has to be the same area Draw painted, which is why SetClip and PutEdge erase before
    // they change the clip.
    if (shape) CombineRgn(shape, shape, clipRgn, RGN_AND);
    const int saved = SaveDC(hdc);
    SelectClipRgn(hdc, shape ? shape : clipRgn);
    BitBlt(hdc, YxSatAdd(d.left, f), YxSatAdd(d.top, f), YxSatWidth(&d), YxSatHeight(&d), mem, 0, 0, SRCCOPY);
    RestoreDC(hdc, saved);
    Del(reinterpret_cast<HGDIOBJ>(shape));
    Del(reinterpret_cast<HGDIOBJ>(clipRgn));
    DeleteDC(mem);
    if (!hdcIn) ReleaseDC(Window(), hdc);
}

void Floater::Render(const RECT &at) {
    if (!bitmap || !(bitmap->uFlags & 1)) {
        dst = at;
        return;
    }
    // Erase reads dst and m_back, so it runs before either is replaced.
    Erase(nullptr);
    // At least one pixel each way, since a bitmap of size 0 could not be painted into. The
    // rectangle stored at the end uses these raised sizes.
    const int w = std::max<LONG>(1, YxSatWidth(&at)), h = std::max<LONG>(1, YxSatHeight(&at));
    HDC screen = GetDC(nullptr);
    HBITMAP img = CreateCompatibleBitmap(screen, w, h), back = CreateCompatibleBitmap(screen, w, h),
            work = CreateCompatibleBitmap(screen, w, h);
    HDC mem = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // On failure the new objects are freed while the old bitmaps and dst stay as they were. The
    // floater stays off the window until the next Draw.
    if (!img || !back || !work || !mem) {
        for (HBITMAP b : {img, back, work}) Del(reinterpret_cast<HGDIOBJ>(b));
        if (mem) DeleteDC(mem);
        return;
    }
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(img));
    m_core.ApplyPaintSettings();
    // The display mode is read before it is changed and put back whole after painting, so the
    // view's own painting is not affected.
    const uint32_t mode = Y_GetDisplayMode();
    Y_SetDisplayMode(0x04, 0);
    HPALETTE pal = Y_CreatePaintPalette(mem, bitmap);
    HPALETTE oldPal = nullptr;
    if (pal) {
        oldPal = SelectPalette(mem, pal, FALSE);
        RealizePalette(mem);
    }
    const RECT whole{0, 0, w, h};
    Y_PaintDC(mem, bitmap, nullptr, nullptr, &whole, nullptr, SRCCOPY);
    Y_SetDisplayMode(0xFFFFFFFFu, mode);
    m_core.RestorePaintSettings();
    if (pal) {
        // A palette still selected into a DC must not be deleted, so the old one goes back first.
        SelectPalette(mem, oldPal, FALSE);
        DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    }
    // The image leaves this DC here because the Draw at the end selects it into another.
    SelectObject(mem, old);
    DeleteDC(mem);
    FreeBitmaps();
    m_image = img, m_back = back, m_work = work;
    // the shape at this size, at the origin
    const SIZE b = DisplaySize();
    // The numbers work as fractions, width over width and height over height: a floater 40 wide
    // rendered 80 wide gets 80/40, which doubles its region to fit the image.
    RGNXFORM xf{0, w, std::max<LONG>(1, b.cx), h, std::max<LONG>(1, b.cy), 0, 0};
    HRGN shape = nullptr;
    if (Y_GetBitmapRgnHandle(bitmap, &xf, &shape) != 1) shape = nullptr;
    // Without a region the whole rectangle is the shape, so Move can rely on one after a
    // successful Render.
    m_shape = shape ? shape : CreateRectRgn(0, 0, w, h);
    dst = RECT{at.left, at.top, YxSatAdd(at.left, w), YxSatAdd(at.top, h)};
    Draw(nullptr);
}

// Updates the saved background for the new place and repaints just what changes, so the overlap is
// not first erased and then drawn again. A floater that is not drawn merely gets a new dst, and
// its size stays the same in both cases.
void Floater::Move(int nx, int ny) {
    RECT &d = dst;
    const int w = YxSatWidth(&d), h = YxSatHeight(&d);
    if (!m_drawn || !Window() || !m_shape) {
        d = RECT{nx, ny, YxSatAdd(nx, w), YxSatAdd(ny, h)};
        return;
    }
    const int f = m_core.frameWidth;
    const int ox = YxSatAdd(d.left, f), oy = YxSatAdd(d.top, f), px = YxSatAdd(nx, f), py = YxSatAdd(ny, f);
    HDC win = GetDC(Window());
    HDC back = MemWith(m_back), work = MemWith(m_work);
    HRGN O = ShapeAt(d.left, d.top), N = ShapeAt(nx, ny), clipRgn = ClipRgn();
    HRGN t = CreateRectRgn(0, 0, 0, 0);
    // 1. the work image keeps the saved background
    BitBlt(work, 0, 0, w, h, back, 0, 0, SRCCOPY);
    // 2. background seen at both places, shifted into the new place
    CombineRgn(t, O, N, RGN_AND);
    ::OffsetRgn(t, YxSatNeg(px), YxSatNeg(py));
    // The region was shifted so that the new place's corner is (0, 0), the origin of the saved
    // background.
    SelectClipRgn(back, t);
    {
        // only where both images have pixels: the copy then stays a plain row copy
        const int sx = YxSatSub(px, ox), sy = YxSatSub(py, oy);
        // Moving a 100 pixel wide floater 10 to the right gives sx 10, x0 0 and x1 90: columns 10
        // to 99 of the old background become columns 0 to 89 of the new one.
        const int x0 = std::max(0, YxSatNeg(sx)), x1 = std::min(w, YxSatSub(w, sx));
        const int y0 = std::max(0, YxSatNeg(sy)), y1 = std::min(h, YxSatSub(h, sy));
        if (x1 > x0 && y1 > y0) BitBlt(back, x0, y0, x1 - x0, y1 - y0, work, sx + x0, sy + y0, SRCCOPY);
    }
    // 3. what the floater newly covers comes from the screen
    CombineRgn(t, N, O, RGN_DIFF);
    ::OffsetRgn(t, YxSatNeg(px), YxSatNeg(py));
    SelectClipRgn(back, t);
    // The window must be read before steps 4 and 5 paint on it. Outside the old shape it shows
    // plain image, so the floater itself does not get into the background.
    BitBlt(back, 0, 0, w, h, win, px, py, SRCCOPY);
    SelectClipRgn(back, nullptr);
    // 4. what it leaves gets its background back
    CombineRgn(t, O, N, RGN_DIFF);
    CombineRgn(t, t, clipRgn, RGN_AND);
    SelectClipRgn(win, t);
    // The work image still holds the background of the old place; m_back has been overwritten by
    // now, which is what step 1 was for.
    BitBlt(win, ox, oy, w, h, work, 0, 0, SRCCOPY);
    // 5. the floater at its new place
    SelectObject(work, reinterpret_cast<HGDIOBJ>(m_image));
    CombineRgn(t, N, clipRgn, RGN_AND);
    SelectClipRgn(win, t);
    BitBlt(win, px, py, w, h, work, 0, 0, SRCCOPY);
    SelectClipRgn(win, nullptr);
    for (HRGN r : {O, N, clipRgn, t}) Del(reinterpret_cast<HGDIOBJ>(r));
    DeleteDC(back);
    DeleteDC(work);
    ReleaseDC(Window(), win);
    d = RECT{nx, ny, YxSatAdd(nx, w), YxSatAdd(ny, h)};
}

// ---- the members' rules ------------------------------------------------------------------------
int Floater::Put(LONG v) {
    int status = 1;
    // GHND fills the block with zeros, so for the value 0 the record has no allocated flag and
    // Allocated says false.
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    auto *rec = mem ? static_cast<struct_YORL_Bitmap *>(GlobalLock(mem)) : nullptr;
    if (!rec) {
        if (mem) GlobalFree(mem);
        return -1;
    }
    if (v) {
        yxcom::HandOverView view;
        struct_YORL_Bitmap *src = yxcom::OpenHandOver(v, &view) == 1 ? view.Bitmap() : nullptr;
        if (!src || !(src->uFlags & 1)) {
            status = -13;
        } else {
            RECT b{};
            status = Y_GetBitmapRgnBounds(src, nullptr, &b);
            // Just the bounding rectangle of the source's region is copied, not the whole bitmap.
            if (status == 1) status = Y_CopyBitmapRect(rec, src, b.left, b.top, YxSatWidth(&b), YxSatHeight(&b));
        }
    }
    // The old floater has not been touched up to here, so a failure frees the new block and
    // nothing else.
    if (status != 1) {
        GlobalUnlock(mem);
        GlobalFree(mem);
        return status;
    }
    // Erase needs the old background and FreeBitmaps drops it, so the order matters.
    Erase(nullptr);
    FreeBitmaps();
    if (bitmap) Y_FreeBitmap(bitmap);
    if (m_mem) {
        YxHandOverForget(m_mem);
        GlobalUnlock(m_mem);
        GlobalFree(m_mem);
    }
    m_mem = mem, bitmap = rec;
    YxHandOverRecord(mem, YXHANDOVER_RECORD);
    if (m_core.f.AutoSetRects) {
        const SIZE s = DisplaySize();
        dst = RECT{0, 0, s.cx, s.cy};
        RECT client{};
        if (Window()) GetClientRect(Window(), &client);
        else client = RECT{0, 0, m_core.Host().ViewExtent().cx, m_core.Host().ViewExtent().cy};
        const int f = m_core.frameWidth;
        // A client area of 200 by 100 with a frame of 2 is stored as (-2, -2, 198, 98). ClipRgn
        // adds the frame again, so the clip covers the whole client area.
        YxSatOffsetRect(&client, -f, -f);
        clip = client;
    }
    Render(dst);
    return 1;
}

double Floater::Edge(int edge, bool ofClip) {
    const RECT &r = ofClip ? clip : dst;
    // Subtracted as double, because the edges may lie so far apart that a LONG would overflow.
    const double v = edge == 0   ? r.left
                     : edge == 1 ? r.top
                     : edge == 2 ? static_cast<double>(r.right) - r.left
                                 : static_cast<double>(r.bottom) - r.top;
    // Edges 2 and 3 are sizes, which take no scale origin; the odd ones, 1 and 3, are vertical.
    return m_core.PixelsToScale(v, edge >= 2, edge % 2 == 1);
}

void Floater::PutEdge(int edge, FLOAT v, bool ofClip) {
    if (ofClip) {
        Erase(nullptr);
        RECT &c = clip;
        switch (edge) {
        // Left and top of the clip move alone: right and bottom stay, so the width or height
        // changes with them.
        case 0: c.left = m_core.ScaleToPixels(v, false, false); break;
        case 1: c.top = m_core.ScaleToPixels(v, false, true); break;
        case 2: c.right = YxSatAdd(c.left, m_core.ScaleToPixels(v, true, false)); break;
        default: c.bottom = YxSatAdd(c.top, m_core.ScaleToPixels(v, true, true)); break;
        }
        Draw(nullptr);
        return;
    }
    RECT d = dst;
    switch (edge) {
    // A new position keeps the rendered bitmaps and can be a Move; a new width or height needs
    // bitmaps of another size and goes through Render.
    case 0: Move(m_core.ScaleToPixels(v, false, false), d.top); break;
    case 1: Move(d.left, m_core.ScaleToPixels(v, false, true)); break;
    case 2: d.right = YxSatAdd(d.left, m_core.ScaleToPixels(v, true, false)); Render(d); break;
    default: d.bottom = YxSatAdd(d.top, m_core.ScaleToPixels(v, true, true)); Render(d); break;
    }
}

void Floater::SetDst(const RECT &rc) {
    // An equal size alone is not enough: without a rendered image there is nothing to move, so
    // Render runs.
    if (YxSatWidth(&rc) == YxSatWidth(&dst) && YxSatHeight(&rc) == YxSatHeight(&dst) && m_image) Move(rc.left, rc.top);
    else Render(rc);
}

void Floater::SetClip(const RECT &rc) {
    Erase(nullptr);
    clip = rc;
    Draw(nullptr);
}

int Floater::PointIn(FLOAT fx, FLOAT fy, bool *in) {
    *in = false;
    if (!Allocated()) return -2;
    const int px = m_core.ScaleToPixels(fx, false, false), py = m_core.ScaleToPixels(fy, false, true);
    const RECT &d = dst;
    const LONG dw = YxSatWidth(&d), dh = YxSatHeight(&d);
    if (dw <= 0 || dh <= 0) return -13;
    const SIZE s = DisplaySize();
    // Multiplied in 64 bits before dividing: 30 pixels into a destination 80 wide showing 40
    // columns is 30 * 40 / 80 = 15.
    int bx = YxSatLong(static_cast<int64_t>(s.cx) * (static_cast<int64_t>(px) - d.left) / dw);
    int by = YxSatLong(static_cast<int64_t>(s.cy) * (static_cast<int64_t>(py) - d.top) / dh);
    // Left and top are tested on the pixel itself, since integer division rounds toward zero and
    // would turn one pixel outside into column 0. A point outside is a valid answer: status 1 with
    // in false.
    if (px < d.left || py < d.top || bx >= s.cx || by >= s.cy) return 1;
    Y_PointToBitmap(bitmap, 0, &bx, &by);
    *in = Y_IsPtInBitmapRgn(bitmap, by, bx) != 0;
    return 1;
}

int Floater::RegionHandle(HRGN *out) {
    *out = nullptr;
    if (!Allocated()) return -2;
    // Factors of 1/1 keep the region at the bitmap's own size, whatever size is rendered.
    RGNXFORM xf{0, 1, 1, 1, 1, 0, 0};
    HRGN h = nullptr;
    const int status = Y_GetBitmapRgnHandle(bitmap, &xf, &h);
    // A good status without a region becomes -1, so a result of 1 means a handle was delivered.
    if (status != 1 || !h) return status != 1 ? status : -1;
    *out = h;
    return 1;
}

} // namespace yxview
