// Printing a bitmap: on the default printer or a caller's printer DC,
// fitted and centred through the paint road, or sent as one DIB.
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Prints bitmaps on a printer DC, starting a job on the default printer when the caller passes
// none. PrintExt works out a target rectangle and paints through Y_PaintDC, in one go or row by
// row when a status callback is set; PrintFast sends suitable bitmaps with a single StretchDIBits
// and gives the others to PrintExt. Both return the DC to continue with, or null after a stop.
// With fEndDoc set they end the page and the job and delete the DC, even one the caller supplied.
// Y_PrintBitmap keeps the DC in the thread's data between calls.
bool Turned(int vp) { return vp == RIGHT_TOP || vp == LEFT_TOP || vp == RIGHT_BOTTOM || vp == LEFT_BOTTOM; }

// A job on the default printer ("device,driver,port" in the profile).
HDC StartDefaultJob() {
    char text[81] = {};
    GetProfileStringA("windows", "device", "", text, sizeof text);
    // Splits in place: "Laser,winspool,Ne00:" gives device "Laser", driver "winspool" and port
    // "Ne00:". Parts that are absent point at the closing zero and so read as empty strings.
    char *device = text, *driver = text + std::strlen(text), *port = driver;
    if (char *c = std::strchr(text, ',')) {
        *c = 0;
        driver = c + 1;
        port = driver + std::strlen(driver);
        if (char *c2 = std::strchr(driver, ',')) {
            *c2 = 0;
            port = c2 + 1;
        }
    }
    HDC dc = CreateDCA(driver, device, port, nullptr);
    if (!dc) return nullptr;
    DOCINFOA di{};
    di.cbSize = 20; // the documented record size
    di.lpszDocName = "YORL GRAPHIC";
    if (StartDocA(dc, &di) <= 0) {
        DeleteDC(dc);
        return nullptr;
    }
    StartPage(dc);
    return dc;
}

// Ends the page and the job and frees the DC: the old handle when both
// calls went through, else null.
HDC EndJob(HDC dc) {
    // EndDoc and DeleteDC run even if ending the page fails. The handle returned is only a sign of
    // success, since its DC has been deleted.
    const int page = EndPage(dc);
    const int doc = EndDoc(dc);
    DeleteDC(dc);
    return page > 0 && doc > 0 ? dc : nullptr;
}

// A stopped or failed print: a job the call started is cancelled, a
// caller's job is ended only when asked.
HDC Stop(HDC dc, bool started, int fEndDoc) {
    if (started) {
        AbortDoc(dc);
        DeleteDC(dc);
    } else if (fEndDoc) {
        EndJob(dc);
    }
    return nullptr;
}

// The display mode bits for one printer, worked out once and then applied around each paint. mask
// names the bits to change and flags their new values.
struct PrinterMode {
    uint32_t mask, flags;
    explicit PrinterMode(HDC dc) {
        int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
        // A metafile DC records rather than prints, so it is treated as a full-colour device.
        if (GetDeviceCaps(dc, TECHNOLOGY) == DT_METAFILE) depth = 24;
        const int colours = GetDeviceCaps(dc, NUMCOLORS);
        // NUMCOLORS is -1 for devices of more than 8 bits, which alone would pass as two colours
        // or fewer; the depth test keeps them out.
        if (colours <= 2 && depth == 1) {
            mask = DISPLAYMODE_ORDEREDDITHER | DISPLAYMODE_INDEXEDPAINT | DISPLAYMODE_HALFTONESCREEN;
            flags = DISPLAYMODE_ORDEREDDITHER | DISPLAYMODE_HALFTONESCREEN;
        } else {
            mask = DISPLAYMODE_INDEXEDPAINT | DISPLAYMODE_DEVICEDITHER;
            flags = 0;
        }
    }
    int Paint(HDC dc, struct_YORL_Bitmap *b, const RECT &target, const RECT *clip) const {
        const uint32_t old = Y_SetDisplayMode(mask, flags);
        const int st = Y_PaintDC(dc, b, nullptr, nullptr, &target, clip, SRCCOPY);
        // The thread's display mode is put back whole after each paint, whether it succeeded or
        // not.
        Y_SetDisplayMode(0xFFFFFFFFu, old);
        return st;
    }
};

// Target rectangle: fitted, sized or as given, then placed or centred.
RECT Target(HDC dc, struct_YORL_Bitmap *b, int nX, int nY, int nWidth, int nHeight) {
    const int hr = GetDeviceCaps(dc, HORZRES), vr = GetDeviceCaps(dc, VERTRES);
    const RECT page{1, 1, hr, vr};
    int dw = b->nWidth, dh = b->nHeight;
    if (Turned(b->nViewPerspective)) std::swap(dw, dh);
    RECT t{0, 0, 0, 0};
    // Fits the page and keeps the proportions. With 2000 x 3000 available, an 800 x 600 picture
    // would be 4000 wide at full height, so the width is used instead and the result is 2000 x
    // 1500.
    if (nWidth == 0 && nHeight == 0) {
        t.right = hr - 1, t.bottom = vr - 1;
        const int w = MulDiv(t.bottom, dw, dh);
        if (w > t.right)
            t.bottom = MulDiv(t.right, dh, dw);
        else
            t.right = w;
    } else if (nWidth == 0) {
        t.right = MulDiv(dw, nHeight, dh), t.bottom = nHeight;
    } else {
        t.right = nWidth, t.bottom = nHeight ? nHeight : MulDiv(dh, nWidth, dw);
    }
    // A position of 0 means centred. In the example above, on a page from (1, 1) to (2001, 3001),
    // x comes to 1 and y to 1500 / 2 + 1 = 751.
    const int x = nX ? nX : (t.left + page.right - t.right - page.left) / 2 + page.left;
    const int y = nY ? nY : (std::abs(page.bottom - page.top) - std::abs(t.bottom - t.top)) / 2 + page.top;
    t.left += x, t.right += x, t.top += y, t.bottom += y;
    // A rectangle with a computed side is kept on the page; one whose width and height were both
    // given may run over the edge.
    if (nWidth == 0 || nHeight == 0) {
        t.left = std::max(t.left, page.left), t.top = std::max(t.top, page.top);
        t.right = std::min(t.right, page.right), t.bottom = std::min(t.bottom, page.bottom);
    }
    return t;
}

int PaintOnPage(HDC dc, struct_YORL_Bitmap *b, const RECT &target) {
    const PrinterMode mode(dc);
    void *user = nullptr;
    STATUSCALLBACK cb = Y_GetStatusCallBack(&user);
    // Without a callback there is no progress to report, so the whole target is painted at once.
    if (!cb) return mode.Paint(dc, b, target, nullptr);
    int st = cb(0, user);
    if (st != YX_OK) return st;
    // strips one device row high, with the progress between them
    const int rows = std::abs(target.bottom - target.top);
    int percent = 0, rest = 0;
    for (int i = 0; i < rows; ++i) {
        const RECT clip{target.left, target.top + i, target.right, target.top + i + 1};
        // Each strip passes the full target and narrows only the clip, so the scaling is the same
        // in each and the strips join up.
        st = mode.Paint(dc, b, target, &clip);
        if (st != YX_OK) return st;
        const int before = percent;
        // Spreads 100 over the rows in whole numbers. For 300 rows, percent gains 0 and rest 100 a
        // row, so each third row adds 1; the last row arrives at exactly 100. The callback runs
        // only when the number changes, and any result but YX_OK stops the print.
        percent += 100 / rows;
        rest += 100 % rows;
        if (rest >= rows) rest -= rows, ++percent;
        if (percent != before) {
            st = cb(percent, user);
            if (st != YX_OK) return st;
        }
    }
    return YX_OK;
}

// With no bitmap this just starts a job, or ends the one given. The palette is created and
// realized before the paint and taken out of the DC before it is deleted.
HDC PrintExt(HDC hDC, struct_YORL_Bitmap *pBitmap, int nX, int nY, int nWidth, int nHeight, int fEndDoc) {
    const bool started = !hDC;
    if (started && !(hDC = StartDefaultJob())) return nullptr;
    int st = YX_OK;
    if (pBitmap) {
        HPALETTE pal = Y_CreatePaintPalette(hDC, pBitmap);
        const RECT target = Target(hDC, pBitmap, nX, nY, nWidth, nHeight);
        HPALETTE old = nullptr;
        if (pal) {
            old = SelectPalette(hDC, pal, FALSE);
            RealizePalette(hDC);
        }
        // a paint that fails stops the print as a cancelled one does
        st = PaintOnPage(hDC, pBitmap, target);
        if (pal) {
            SelectPalette(hDC, old, FALSE);
            RealizePalette(hDC);
            DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
        }
    }
    if (st != YX_OK) return Stop(hDC, started, fEndDoc);
    return fEndDoc ? EndJob(hDC) : hDC;
}

// Tells whether the stored rows cannot go to GDI as a DIB as they are: data that is not one plain
// block, gray order, a depth other than 1, 4, 8 or 24, red-first pixels, or a turned or mirrored
// view.
bool NeedsPaintRoad(const struct_YORL_Bitmap *b) {
    const int bits = b->nBitsPerPixel;
    // (a DIB's 24-bit pixels are blue first)
    return (b->uFlags & (BITMAP_INFILE | BITMAP_COMPRESSED | BITMAP_TILED)) || b->nOrder == ORDER_GRAY ||
           !(bits == 1 || bits == 4 || bits == 8 || bits == 24) || (bits == 24 && b->nOrder == ORDER_RGB) ||
           !(b->nViewPerspective == TOP_LEFT || b->nViewPerspective == BOTTOM_LEFT);
}

// A BITMAPINFO with room for the largest colour table, 256 entries.
struct DibInfo {
    BITMAPINFOHEADER h;
    RGBQUAD colours[256];
};

HDC PrintFast(HDC hDC, struct_YORL_Bitmap *pBitmap, int nX, int nY, int nWidth, int nHeight, int fEndDoc) {
    if (pBitmap && NeedsPaintRoad(pBitmap)) return PrintExt(hDC, pBitmap, nX, nY, nWidth, nHeight, fEndDoc);
    const bool started = !hDC;
    if (started && !(hDC = StartDefaultJob())) return nullptr;
    int st = YX_OK;
    if (pBitmap) {
        DibInfo info;
        std::memset(&info, 0, sizeof info);
        info.h.biSize = 40;
        info.h.biPlanes = 1;
        info.h.biBitCount = static_cast<WORD>(pBitmap->nBitsPerPixel);
        HPALETTE pal = nullptr, old = nullptr;
        if (pBitmap->nBitsPerPixel <= 8) {
            pal = Y_CreatePaintPalette(hDC, pBitmap);
            if (pal) {
                old = SelectPalette(hDC, pal, FALSE);
                RealizePalette(hDC);
            }
            // Keeps the count within what the depth can address, and so within the colours array.
            const int n = std::clamp(pBitmap->nColors, 0, 1 << pBitmap->nBitsPerPixel);
            info.h.biClrUsed = static_cast<DWORD>(n);
            if (n) Y_GetPaletteEntries(pBitmap->hPalette, 0, n, info.colours);
        }
        // DIB rows go bottom-up
        const bool flip = pBitmap->nViewPerspective == TOP_LEFT;
        // The bitmap itself is flipped and flipped back after the print, so the caller finds its
        // rows in their old order. If this first flip fails, nothing is printed and no second one
        // follows.
        if (flip) st = Y_FlipBitmap(pBitmap);
        if (st == YX_OK) {
            info.h.biWidth = pBitmap->nWidth;
            info.h.biHeight = pBitmap->nHeight;
            info.h.biSizeImage = static_cast<DWORD>(pBitmap->nBytesPerLine) * static_cast<DWORD>(pBitmap->nHeight);
            // pData is looked at only after locking; the value returned here goes back to
            // Y_UnlockBitmap.
            const int locked = Y_LockBitmap(pBitmap);
            const int lines = pBitmap->pData ? StretchDIBits(hDC, nX, nY, nWidth, nHeight, 0, 0, pBitmap->nWidth,
                                                             pBitmap->nHeight, pBitmap->pData,
                                                             reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS,
                                                             SRCCOPY)
                                             : 0;
            Y_UnlockBitmap(pBitmap, locked);
            if (lines <= 0) st = YX_ERR_PARAMETER;
            if (flip) Y_FlipBitmap(pBitmap);
        }
        if (pal) {
            SelectPalette(hDC, old, FALSE);
            RealizePalette(hDC);
            DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
        }
    }
    if (st != YX_OK) return Stop(hDC, started, fEndDoc);
    return fEndDoc ? EndJob(hDC) : hDC;
}

} // namespace

YX_API HDC Y_PrintBitmapExt(HDC hDC, struct_YORL_Bitmap *pBitmap, int nX, int nY, int nWidth, int nHeight,
                            int fEndDoc) try {
    return PrintExt(hDC, pBitmap, nX, nY, nWidth, nHeight, fEndDoc);
} YX_CATCH(0)

YX_API HDC Y_PrintBitmapFast(HDC hDC, struct_YORL_Bitmap *pBitmap, int nX, int nY, int nWidth, int nHeight,
                             int fEndDoc) try {
    return PrintFast(hDC, pBitmap, nX, nY, nWidth, nHeight, fEndDoc);
} YX_CATCH(0)

YX_API HDC Y_PrintBitmap(struct_YORL_Bitmap *pBitmap, int nX, int nY, int nWidth, int nHeight, int fEndDoc) try {
    YorlDisplayThreadData *td = Y_GetDisplayThreadData();
    if (!td) return nullptr;
    HDC kept = td->hPrintDC;
    HDC dc = PrintExt(kept, pBitmap, nX, nY, nWidth, nHeight, fEndDoc);
    // a kept job that stopped would be lost to the thread: cancel it
    if (!dc && kept && !fEndDoc) Stop(kept, true, 0);
    td->hPrintDC = fEndDoc ? nullptr : dc;
    return dc;
} YX_CATCH(0)
