/*
 * Copies the screen, the wallpaper or the cursor into a Picture or a YORL bitmap and measures the
 * screen and its windows. Pixels come from the platform's screen through a Dib, or from an X
 * server through XPixels when the environment names a display. ScreenToBitmap normally draws into
 * a scratch Dib and copies its rows to the bitmap; X pixels go through a Picture and ToBitmap
 * instead. The scratch Dib and the table of libxcb calls outlive a call, and the scratch has no
 * lock, so calls of ScreenToBitmap must not overlap.
 */
#include "screen.h"

#include <xcb/xcb.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace yx::scr {
namespace {

constexpr int kOk = 1;

// A top-down DIB section in a memory DC.
struct Dib {
    HDC dc = nullptr;
    // old is what the DC held at first; the destructor selects it again.
    HBITMAP bm = nullptr, old = nullptr;
    uint32_t *bits = nullptr;
    int w = 0, h = 0;
    // 32 bits a pixel (0x00RRGGBB words in bits), or 24 (blue, green, red,
    // rows padded to 4 bytes, in rows).
    Dib(int width, int height, int bpp = 32) : w(width), h(height) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        // A negative height orders the rows top-down, so the first pixel in memory is the top left
        // one.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = static_cast<WORD>(bpp);
        void *p = nullptr;
        bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        // dc and rows stay null here, so Ok answers false and the destructor has nothing to free.
        if (!bm) return;
        rows = static_cast<uint8_t *>(p);
        // bits stays null at 24 bits a pixel, so To and From need a Dib of 32.
        if (bpp == 32) bits = static_cast<uint32_t *>(p);
        dc = CreateCompatibleDC(nullptr);
        old = reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm)));
    }
    ~Dib() {
        // A bitmap cannot be deleted while a DC has it selected, so the old one goes back in
        // first.
        if (dc) SelectObject(dc, reinterpret_cast<HGDIOBJ>(old)), DeleteDC(dc);
        if (bm) DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    }
    uint8_t *rows = nullptr;
    Dib(const Dib &) = delete;
    Dib &operator=(const Dib &) = delete;
    bool Ok() const { return dc && rows; }
    void To(Picture &p) const {
        p.w = w, p.h = h;
        p.px.resize(static_cast<size_t>(w) * h);
        // The top byte is no part of the colour, and GDI may leave anything in it.
        for (size_t i = 0; i < p.px.size(); ++i) p.px[i] = bits[i] & 0xFFFFFF;
    }
    void From(const Picture &p) const {
        for (size_t i = 0; i < p.px.size() && i < static_cast<size_t>(w) * h; ++i) bits[i] = p.px[i];
    }
};

RECT Meet(const RECT &a, const RECT &b) {
    RECT r{};
    if (!IntersectRect(&r, &a, &b)) r = RECT{0, 0, 0, 0};
    return r;
}

bool Empty(const RECT &r) { return r.right <= r.left || r.bottom <= r.top; }

// Screen rectangle r into the DIB: the platform's screen as seen (the
// wallpaper with the windows over it), or the wallpaper alone.
void ReadScreen(Dib &d, const RECT &r, bool windows) {
    if (windows) {
        HDC s = GetDC(nullptr);
        BitBlt(d.dc, 0, 0, d.w, d.h, s, r.left, r.top, SRCCOPY);
        ReleaseDC(nullptr, s);
        return;
    }
    // Moves the origin so that the wallpaper's point (r.left, r.top) falls on the DIB's first
    // pixel. It is set back afterwards because the scratch Dib is used again and the cursor is
    // drawn from 0, 0.
    SetViewportOrgEx(d.dc, -r.left, -r.top, nullptr);
    PaintDesktop(d.dc);
    SetViewportOrgEx(d.dc, 0, 0, nullptr);
}

bool ClientScreenRect(HWND h, RECT &r) {
    RECT c{};
    if (!GetClientRect(h, &c)) return false;
    POINT o{0, 0};
    // A client rectangle starts at 0, 0, so right and bottom are its size and just the corner
    // needs mapping.
    ClientToScreen(h, &o);
    r = RECT{o.x, o.y, o.x + c.right, o.y + c.bottom};
    return true;
}

bool WindowRectOf(HWND h, RECT &r) { return GetWindowRect(h, &r) != FALSE; }

// libxcb, loaded when a display is named: no library of the toolkit links the
// X client libraries.
struct Xcb {
// One list makes both the fields and their binding, so a further xcb call is added here alone.
#define YX_XCB_CALLS(X)                                                                                                \
    X(xcb_connect) X(xcb_connection_has_error) X(xcb_disconnect) X(xcb_get_setup) X(xcb_setup_roots_iterator)        \
    X(xcb_screen_next) X(xcb_setup_pixmap_formats_iterator) X(xcb_format_next) X(xcb_get_image)                      \
    X(xcb_get_image_reply) X(xcb_get_image_data) X(xcb_get_image_data_length)
#define YX_XCB_FIELD(n) decltype(&::n) n = nullptr;
    YX_XCB_CALLS(YX_XCB_FIELD)
#undef YX_XCB_FIELD
    bool ok = false;
};

const Xcb &XcbLib() {
    static const Xcb lib = [] {
        Xcb l;
        // The handle stays open, since the table points into the library until the program ends.
        // If the library or one symbol is missing, ok stays false and XConn does not connect.
        void *h = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!h) return l;
        bool all = true;
#define YX_XCB_BIND(n)                                                                                                  \
    l.n = reinterpret_cast<decltype(&::n)>(dlsym(h, #n));                                                              \
    all = all && l.n;
        YX_XCB_CALLS(YX_XCB_BIND)
#undef YX_XCB_BIND
        l.ok = all;
        return l;
    }();
    return lib;
}

struct XConn {
    const Xcb &x = XcbLib();
    xcb_connection_t *c = nullptr;
    xcb_screen_t *screen = nullptr;
    // On failure screen stays null, which is what callers test.
    explicit XConn(const char *name) {
        if (!x.ok) return;
        int n = 0;
        c = x.xcb_connect(name, &n);
        // xcb_connect returns an object even when it fails, so the error is asked for separately;
        // c is kept because that object has to be disconnected too.
        if (!c || x.xcb_connection_has_error(c)) return;
        xcb_screen_iterator_t it = x.xcb_setup_roots_iterator(x.xcb_get_setup(c));
        // n is the screen number from the display name. If the server has fewer screens, the
        // iterator runs out and screen stays null.
        for (int i = 0; it.rem && i < n; ++i) x.xcb_screen_next(&it);
        if (it.rem) screen = it.data;
    }
    ~XConn() {
        if (c) x.xcb_disconnect(c);
    }
    XConn(const XConn &) = delete;
    XConn &operator=(const XConn &) = delete;
    // bits a pixel of the given depth
    int Bpp(uint8_t depth) const {
        xcb_format_iterator_t f = x.xcb_setup_pixmap_formats_iterator(x.xcb_get_setup(c));
        for (; f.rem; x.xcb_format_next(&f))
            if (f.data->depth == depth) return f.data->bits_per_pixel;
        return 0;
    }
};

int XPixels(const char *name, const RECT &want, Picture &out) {
    XConn x(name);
    if (!x.screen) return ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW;
    // The server refuses an image reaching outside the root window, so the rectangle is cut first
    // and out can be smaller than asked: a span from -10 to 90 gives 90 pixels.
    const RECT r = Meet(want, RECT{0, 0, x.screen->width_in_pixels, x.screen->height_in_pixels});
    if (Empty(r)) return ERROR_CAPTURE_ZERO_AREA_SIZE;
    const int w = r.right - r.left, h = r.bottom - r.top;
    xcb_get_image_cookie_t ck = x.x.xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, x.screen->root, static_cast<int16_t>(r.left),
                                              static_cast<int16_t>(r.top), static_cast<uint16_t>(w),
                                              static_cast<uint16_t>(h), ~0u);
    xcb_generic_error_t *err = nullptr;
    // Replies and errors of xcb come from malloc and are the caller's to free.
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(x.x.xcb_get_image_reply(x.c, ck, &err), &std::free);
    std::free(err);
    // The loop below takes four bytes a pixel, so other formats are refused.
    if (!reply || x.Bpp(reply->depth) != 32) return ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW;
    const uint8_t *data = x.x.xcb_get_image_data(reply.get());
    const int len = x.x.xcb_get_image_data_length(reply.get());
    // Checked before the pixels are read, in 64 bits so that the product cannot overflow.
    if (len < 0 || static_cast<uint64_t>(len) < static_cast<uint64_t>(w) * h * 4) return ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW;
    const bool lsb = x.x.xcb_get_setup(x.c)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    out.w = w, out.h = h;
    out.px.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < out.px.size(); ++i) {
        const uint8_t *p = data + i * 4;
        // The server's byte order decides where the unused byte lies: last after blue, green, red,
        // or first before red, green, blue.
        out.px[i] = lsb ? (p[2] << 16 | p[1] << 8 | p[0]) : (p[1] << 16 | p[2] << 8 | p[3]);
    }
    return kOk;
}

} // namespace

namespace {
bool CursorSize(HCURSOR c, int &w, int &h, POINT &hot);
} // namespace

const char *XDisplayName() {
    const char *n = std::getenv("YX_SCREENCAP_X_DISPLAY");
    return n && *n ? n : nullptr;
}

RECT ScreenRect() {
    // If the display cannot be reached, the size of the platform's screen is given, whereas
    // XPixels answers an error.
    if (const char *name = XDisplayName()) {
        XConn x(name);
        if (x.screen) return RECT{0, 0, x.screen->width_in_pixels, x.screen->height_in_pixels};
    }
    HDC s = GetDC(nullptr);
    const RECT r{0, 0, GetDeviceCaps(s, HORZRES), GetDeviceCaps(s, VERTRES)};
    ReleaseDC(nullptr, s);
    return r;
}

bool WindowScreenRect(HWND h, bool bClient, RECT &r) {
    RECT w{};
    if (!h || !IsWindow(h) || !(bClient ? ClientScreenRect(h, w) : WindowRectOf(h, w))) return false;
    HDC s = GetDC(nullptr);
    const RECT screen{0, 0, GetDeviceCaps(s, HORZRES), GetDeviceCaps(s, VERTRES)};
    ReleaseDC(nullptr, s);
    // r gets the visible part even when that is empty and the answer is false.
    r = Meet(w, screen);
    return !Empty(r);
}

HWND WindowAt(POINT pt) {
    HWND h = WindowFromPoint(pt);
    return h == GetDesktopWindow() ? nullptr : h;
}

int Wallpaper(const RECT &r, Picture &out) {
    Dib d(r.right - r.left, r.bottom - r.top);
    if (!d.Ok()) return -1;
    ReadScreen(d, r, false);
    d.To(out);
    return kOk;
}

int ScreenToBitmap(const RECT &r, bool windows, HCURSOR cursor, struct_YORL_Bitmap *pBitmap) {
    if (Empty(r)) return ERROR_CAPTURE_ZERO_AREA_SIZE;
    Picture pic;
    if (XDisplayName()) {
        const int rc = XPixels(XDisplayName(), r, pic);
        if (rc != kOk) return rc;
    } else {
        if (!pBitmap) return -2;
        // an image of this size and kind is drawn over where it lies (a
        // series fills one bitmap again and again)
        const uint32_t f = pBitmap->uFlags;
        // Demands the very layout set up below, in memory the bitmap owns. With a region, a
        // palette or another size it is freed and made anew.
        const bool reuse = (f & BITMAP_ALLOCATED) && !(f & (BITMAP_TILED | BITMAP_COMPRESSED | BITMAP_CALLERMEMORY)) &&
                           pBitmap->nWidth == r.right - r.left && pBitmap->nHeight == r.bottom - r.top &&
                           pBitmap->nBitsPerPixel == 24 && pBitmap->nViewPerspective == TOP_LEFT &&
                           pBitmap->nOrder == ORDER_BGR && !pBitmap->pRgn && !pBitmap->hPalette && pBitmap->hData;
        int rc = kOk;
        if (!reuse) {
            if (f & BITMAP_ALLOCATED) Y_FreeBitmap(pBitmap);
            rc = Y_InitBitmap(pBitmap, r.right - r.left, r.bottom - r.top, 24);
            if (rc != kOk) return rc;
            pBitmap->nViewPerspective = TOP_LEFT;
            pBitmap->nXResolution = pBitmap->nYResolution = 96;
            rc = Y_AllocateBitmap(pBitmap, ALLOC_MAPPED);
            if (rc != kOk) return rc;
        }
        // drawn in a scratch DIB kept between captures (its pages stay
        // mapped), then row by row into the bitmap
        static std::unique_ptr<Dib> scratch;
        // On a new size the old DIB is released before the next is made, so the two do not take
        // memory at once.
        if (!scratch || scratch->w != r.right - r.left || scratch->h != r.bottom - r.top) {
            scratch.reset();
            scratch = std::make_unique<Dib>(r.right - r.left, r.bottom - r.top, 24);
        }
        Dib &d = *scratch;
        if (d.Ok()) {
            ReadScreen(d, r, windows);
            if (cursor) {
                int cw = 0, ch = 0;
                POINT hot{}, at{};
                // The position is in screen coordinates: with the cursor at x = 500, r.left = 400
                // and a hot spot of 8, drawing starts at 92.
                GetCursorPos(&at);
                if (CursorSize(cursor, cw, ch, hot))
                    DrawIconEx(d.dc, at.x - r.left - hot.x, at.y - r.top - hot.y, reinterpret_cast<HICON>(cursor), cw,
                               ch, 0, nullptr, DI_NORMAL);
            }
            // DIB rows are padded to 4 bytes, so 5 pixels take 16, while the bitmap is handed just
            // the 15 that hold colour.
            const size_t stride = (static_cast<size_t>(d.w) * 3 + 3) & ~size_t{3};
            for (int y = 0; y < d.h; ++y)
                if (Y_PutBitmapRow(pBitmap, d.rows + stride * y, y, static_cast<uint32_t>(d.w) * 3) < 0) {
                    // A half-filled image is not left behind; a reused bitmap loses its earlier
                    // image as well.
                    Y_FreeBitmap(pBitmap);
                    return -1;
                }
            return kOk;
        }
        // A failed Dib would still match by size on the next call, so it is dropped to have that
        // call try again.
        scratch.reset();
        // no scratch DIB: through pixels of our own
        Y_FreeBitmap(pBitmap);
        rc = windows ? ScreenPixels(r, pic) : Wallpaper(r, pic);
        if (rc != kOk) return rc;
    }
    if (cursor) {
        POINT at{};
        GetCursorPos(&at);
        DrawCursorOn(pic, cursor, at.x - r.left, at.y - r.top);
    }
    // With an X display a null pBitmap comes this far, and ToBitmap answers -2.
    return ToBitmap(pic, pBitmap);
}

int ScreenPixels(const RECT &r, Picture &out) {
    if (Empty(r)) return ERROR_CAPTURE_ZERO_AREA_SIZE;
    if (const char *name = XDisplayName()) return XPixels(name, r, out);
    Dib d(r.right - r.left, r.bottom - r.top);
    if (!d.Ok()) return -1;
    ReadScreen(d, r, true);
    d.To(out);
    return kOk;
}

namespace {
bool CursorSize(HCURSOR c, int &w, int &h, POINT &hot) {
    ICONINFO ii{};
    // GetIconInfo creates both bitmaps for the caller, so they are deleted below whether or not
    // the size could be read.
    if (!c || !GetIconInfo(reinterpret_cast<HICON>(c), &ii)) return false;
    BITMAP bm{};
    const bool ok = ii.hbmMask && GetObjectA(reinterpret_cast<HGDIOBJ>(ii.hbmMask), sizeof bm, &bm);
    w = bm.bmWidth;
    // Without a colour bitmap the mask holds two masks one above the other, so a height of 64
    // means a cursor of 32.
    h = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
    hot = POINT{static_cast<LONG>(ii.xHotspot), static_cast<LONG>(ii.yHotspot)};
    if (ii.hbmMask) DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmMask));
    if (ii.hbmColor) DeleteObject(reinterpret_cast<HGDIOBJ>(ii.hbmColor));
    return ok && w > 0 && h > 0;
}
} // namespace

int CursorPicture(COLORREF crTransparent, Picture &out) {
    HCURSOR c = GetCursor();
    int w = 0, h = 0;
    POINT hot{};
    if (!CursorSize(c, w, h, hot)) return ERROR_CAPTURE_CANNOT_CAPTURE_WINDOW;
    Dib d(w, h);
    if (!d.Ok()) return -1;
    // A COLORREF has red in the low byte and the picture's words have blue there, so the channels
    // are swapped.
    const uint32_t tc = GetRValue(crTransparent) << 16 | GetGValue(crTransparent) << 8 | GetBValue(crTransparent);
    // Filled before the cursor is drawn, so pixels it leaves out show the caller's colour.
    std::fill(d.bits, d.bits + static_cast<size_t>(w) * h, tc);
    DrawIconEx(d.dc, 0, 0, reinterpret_cast<HICON>(c), w, h, 0, nullptr, DI_NORMAL);
    d.To(out);
    return kOk;
}

// x and y say where the hot spot lands in the picture. The whole picture goes through a Dib and
// back; if that cannot be made, pic stays unchanged.
void DrawCursorOn(Picture &pic, HCURSOR hCursor, int x, int y) {
    int w = 0, h = 0;
    POINT hot{};
    if (!CursorSize(hCursor, w, h, hot) || pic.w <= 0 || pic.h <= 0) return;
    Dib d(pic.w, pic.h);
    if (!d.Ok()) return;
    d.From(pic);
    DrawIconEx(d.dc, x - hot.x, y - hot.y, reinterpret_cast<HICON>(hCursor), w, h, 0, nullptr, DI_NORMAL);
    d.To(pic);
}

int ToBitmap(const Picture &pic, struct_YORL_Bitmap *pBitmap) {
    if (!pBitmap) return -2;
    if (pBitmap->uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(pBitmap);
    int rc = Y_InitBitmap(pBitmap, pic.w, pic.h, 24);
    if (rc != kOk) return rc;
    pBitmap->nViewPerspective = TOP_LEFT;
    pBitmap->nXResolution = pBitmap->nYResolution = 96;
    rc = Y_AllocateBitmap(pBitmap, ALLOC_MAPPED);
    if (rc != kOk) return rc;
    // Unlike the DIB rows, this one has no padding: exactly three bytes a pixel.
    std::vector<uint8_t> row(static_cast<size_t>(pic.w) * 3);
    for (int y = 0; y < pic.h; ++y) {
        const uint32_t *src = pic.px.data() + static_cast<size_t>(y) * pic.w;
        for (int x = 0; x < pic.w; ++x) {
            // The bitmap takes blue first, which is the low byte of a picture word.
            row[x * 3ull] = static_cast<uint8_t>(src[x]);
            row[x * 3ull + 1] = static_cast<uint8_t>(src[x] >> 8);
            row[x * 3ull + 2] = static_cast<uint8_t>(src[x] >> 16);
        }
        if (Y_PutBitmapRow(pBitmap, row.data(), y, static_cast<uint32_t>(row.size())) < 0) {
            Y_FreeBitmap(pBitmap);
            return -1;
        }
    }
    return kOk;
}

} // namespace yx::scr
