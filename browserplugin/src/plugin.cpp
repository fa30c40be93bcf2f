// Browser plug-in: instances, streams decoded while they arrive, the row
// painting during loading, the paint-effect sequence, printing and the
// subclassed window with its popup menu.
#include <yx/yxdisplay.h>
#include <yx/yxeffects.h>
#include <yx/yxfile.h>
#include <yx/yximgproc.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "../yxnpapi.h"
#include "instance.h"

// C linkage keeps the entry point names unmangled so they can be looked up by name, and default
// visibility exports them even in a build that hides symbols.
#define YX_NP_EXPORT extern "C" __attribute__((visibility("default")))

// A run of key and value strings, each ended by a NUL; the explicit last \0 plus the literal's own
// NUL close the list. The embedded NULs mean strlen sees just the first key. The three values are
// parallel lists of ten entries in the same order, so a new format needs an entry at the same
// place in each.
YX_NP_EXPORT const char YxNpVersionBlock[] =
    "MIMEType\0Yorl/cmp|Yorl/tif|Yorl/png|Yorl/tga|Yorl/cal|Yorl/wmf|Yorl/pcx|Yorl/bmp|Yorl/fpx|Yorl/pcd\0"
    "FileExtents\0cmp|tif|png|tga|cal|wmf|pcx|bmp|fpx|pcd\0"
    "FileOpenName\0Yorl CMP (*.cmp)|Yorl TIF (*.tif)|Yorl PNG (*.png)|Yorl TGA (*.TGA)|Yorl CAL (*.cal)|"
    "Yorl WMF (*.wmf)|Yorl PCX (*.pcx)|Yorl BMP (*.bmp)|Yorl FPX (*.fpx)|Yorl PCD (*.pcd)\0";

using namespace yxnp;

namespace {

// Set by NP_GetEntryPoints and read by NP_Initialize, which adds further entries to the same
// table.
NPPluginFuncs *g_pPluginFuncs = nullptr;
NPNetscapeFuncs *g_pBrowserFuncs = nullptr;
// Shared by all instances and kept between calls of PaintEffectSequence, which moves it on after
// each pass.
uint32_t g_uGradientStyle = 1001;
// Instances that are alive: NppNew inserts, DestroyInstance erases, and NP_Shutdown destroys what
// remains.
std::set<Instance *> g_Live;

// The device context (and the loading text's font) held for a stream.
void ReleaseStreamDC(Instance *p) {
    // ReleaseDC needs the window the DC was taken from, so this has to run while p->hWnd is still
    // that window. Both handles are cleared, which makes a second call do nothing.
    if (p->hStreamDC) {
        ReleaseDC(p->hWnd, p->hStreamDC);
        p->hStreamDC = nullptr;
    }
    if (p->hLoadingFont) {
        DeleteObject((HGDIOBJ)p->hLoadingFont);
        p->hLoadingFont = nullptr;
    }
}

void StopFeed(Instance *p) {
    // The feed ends before its DC is released, because RowCallback paints through that DC.
    if (p->hFeed) {
        Y_StopFeedLoad(p->hFeed);
        p->hFeed = nullptr;
    }
    ReleaseStreamDC(p);
}

// Whether the rows of a band land inside the DC's clip box: a band below
// the window of a tall picture has nothing to paint.
bool BandVisible(HDC hDC, const struct_YORL_Bitmap *pBitmap, const RECT &rcDst, int nRow, int nRows) {
    const int vp = pBitmap->nViewPerspective, h = pBitmap->nHeight;
    RECT rcClip{};
    // In doubt the answer is true: painting a hidden band merely costs time, while skipping a
    // visible one would leave a gap. That covers other view perspectives, an empty band and a
    // failed clip query.
    if ((vp != TOP_LEFT && vp != BOTTOM_LEFT) || h <= 0 || nRows <= 0 || GetClipBox(hDC, &rcClip) == 0)
        return true;
    int first = nRow, last = nRow + nRows; // rows [first, last) from the top
    // Rows of a bottom-up image count from the bottom edge, so they are mirrored. With h = 100,
    // nRow = 10 and nRows = 20 the band covers rows 70 to 90 from the top.
    if (vp == BOTTOM_LEFT) {
        first = h - nRow - nRows;
        last = h - nRow;
    }
    const int dh = rcDst.bottom - rcDst.top;
    // Scales the band to the destination, rounding the top down and the bottom up, with one more
    // pixel on each side so that scaling cannot hide an edge row. Rows 10 to 20 of 100 drawn 50
    // high at top 0 give 5 - 1 = 4 and 10 + 1 = 11. The 64-bit product keeps tall images from
    // overflowing.
    const int top = rcDst.top + (int)((int64_t)first * dh / h) - 1;
    const int bottom = rcDst.top + (int)(((int64_t)last * dh + h - 1) / h) + 1;
    return bottom > rcClip.top && top < rcClip.bottom;
}

int RowCallback(struct_file_information *, struct_YORL_Bitmap *pBitmap, void *pRows, uint32_t uFlags, int nRow,
                int nRows, void *pUser) {
    // Called for bands of rows, by the feed started in NppWrite and by the whole-file load in
    // NppStreamAsFile. Each path returns 1, so having no DC to paint on does not stop the
    // decoding.
    Instance *p = static_cast<Instance *>(pUser);
    HDC hDC = p->hStreamDC;
    if (!hDC || !pBitmap)
        return 1;
    // The display mode is not held per instance, so the old one is kept here and put back before
    // the return.
    uint32_t uOldMode = Y_SetDisplayMode(0xFFFFFFFFu, PaintModeFor(p));
    HPALETTE hPal = Y_CreatePaintPalette(hDC, pBitmap);
    HPALETTE hOldPal = nullptr;
    if (hPal) {
        hOldPal = SelectPalette(hDC, hPal, TRUE);
        RealizePalette(hDC);
    }
    RECT rcDst{0, 0, pBitmap->nWidth, pBitmap->nHeight};
    if (p->Attr.bAutoFit) {
        RECT rcClient{};
        GetClientRect(p->hWnd, &rcClient);
        rcDst = FitRect(rcClient.right, rcClient.bottom, pBitmap->nWidth, pBitmap->nHeight);
        // FitRect starts at (0, 0), so right and bottom are also the width and height.
        p->nDispWidth = rcDst.right;
        p->nDispHeight = rcDst.bottom;
    }
    // Rows are painted as they arrive only with pwload set and no effect requested; otherwise the
    // window shows the loading text until the image is complete.
    if (p->Attr.bPwLoad && p->Attr.nEffect == 0) {
        if (BandVisible(hDC, pBitmap, rcDst, nRow, nRows))
            Y_PaintDCBuffer(hDC, pBitmap, nullptr, nullptr, &rcDst, nullptr, SRCCOPY, pRows, nRow, nRows);
    } else if ((uFlags & 0x2u) && (uFlags & 0x8u)) {
        // With both flag bits set, the rectangle is filled with the window colour, which wipes the
        // loading text.
        COLORREF cr = GetSysColor(COLOR_WINDOW);
        Y_EfxPatternFillRect(hDC, &rcDst, 0, cr, cr);
    } else {
        // one font for the stream's bands
        if (!p->hLoadingFont)
            p->hLoadingFont = CreateFontA(-MulDiv(32, GetDeviceCaps(hDC, LOGPIXELSY), 72), 0, 0, 0, FW_BOLD, FALSE,
                                          FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        // The colour flips on each band that draws the text, red first and then blue, so the text
        // blinks as data comes in.
        COLORREF cr = p->bBlueNext ? RGB(0, 0, 255) : RGB(255, 0, 0);
        p->bBlueNext = !p->bBlueNext;
        Y_EfxDraw3dText(hDC, "Loading File...", &rcDst, 0x1115, 2, 2, cr, RGB(0, 0, 0), RGB(255, 255, 255),
                        p->hLoadingFont, nullptr);
    }
    if (hPal) {
        // The old palette goes back into the DC before hPal is deleted, since a palette must not
        // be deleted while it is selected.
        SelectPalette(hDC, hOldPal, TRUE);
        DeleteObject((HGDIOBJ)hPal);
    }
    Y_SetDisplayMode(0xFFFFFFFFu, uOldMode);
    return 1;
}

} // namespace

namespace yxnp {

void PaintEffectSequence(Instance *p) {
    if (!HasImage(p->Bitmap) || !p->hWnd)
        return;
    HDC hDC = GetDC(p->hWnd);
    if (!hDC)
        return;
    HPALETTE hPal = nullptr, hOldPal = nullptr;
    if (ScreenHasPalette(hDC)) {
        hPal = Y_CreatePaintPalette(hDC, &p->Bitmap);
        if (hPal) {
            // FALSE asks for the foreground palette, unlike the TRUE used while loading, so
            // realizing it may change the system palette in favour of this image.
            hOldPal = SelectPalette(hDC, hPal, FALSE);
            RealizePalette(hDC);
        }
    }
    if (p->Attr.bAutoFit) {
        RECT rcClient{};
        GetClientRect(p->hWnd, &rcClient);
        p->rcImage = FitRect(rcClient.right, rcClient.bottom, p->Bitmap.nWidth, p->Bitmap.nHeight);
    }
    // nEffect is the state of the sequence: it runs 2000, 2001, 2002, 2003, 3001, 3000 and then 0,
    // which ends the loop.
    p->nEffect = 2000;
    // The bound is inclusive: nMaxPass = 2 shows three effects and 0 still shows one. The default
    // of 6 would allow seven passes, but nEffect is 0 after the sixth.
    for (int nPass = 0; nPass <= p->Attr.nMaxPass && p->nEffect != 0; ++nPass) {
        // The gradient covers the image area first, so that each effect has something other than
        // the finished picture to paint over.
        Y_EfxGradientFillRect(hDC, &p->rcImage, g_uGradientStyle, RGB(255, 0, 0), RGB(0, 0, 0), 256);
        Y_EfxPaintBitmap(hDC, &p->Bitmap, nullptr, nullptr, &p->rcImage, nullptr, (uint32_t)p->nEffect,
                         (uint32_t)p->Attr.nGrain, (uint32_t)p->Attr.nDelay, 1, 1, FALSE, 0,
                         (uint32_t)p->Attr.nWandWidth, RGB(255, 0, 0), SRCCOPY);
        // Picks the effect and the gradient for the next pass; the default case handles 3000, the
        // last effect, and returns the gradient to its initial style.
        switch (p->nEffect) {
        case 2000: p->nEffect = 2001; g_uGradientStyle = 1000; break;
        case 2001: p->nEffect = 2002; g_uGradientStyle = 1003; break;
        case 2002: p->nEffect = 2003; g_uGradientStyle = 1002; break;
        case 2003: p->nEffect = 3001; g_uGradientStyle = 3000; break;
        case 3001: p->nEffect = 3000; g_uGradientStyle = 3001; break;
        default: p->nEffect = 0; g_uGradientStyle = 1001; break;
        }
    }
    if (hPal) {
        SelectPalette(hDC, hOldPal, FALSE);
        DeleteObject((HGDIOBJ)hPal);
    }
    ReleaseDC(p->hWnd, hDC);
}

// Full page: the print dialog's printer, the image scaled by a whole
// number to the page, one document per copy.
void PrintFullPage(Instance *p) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = p->hWnd;
    // PD_RETURNDC makes the dialog create the printer DC. It belongs to this function from here
    // on, so the paths that leave after receiving it have to delete it.
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE;
    if (!PrintDlgA(&pd))
        return;
    if (!pd.hDC)
        return;
    if (!HasImage(p->Bitmap)) {
        DeleteDC(pd.hDC);
        return;
    }
    const int nPageW = GetDeviceCaps(pd.hDC, HORZRES), nPageH = GetDeviceCaps(pd.hDC, VERTRES);
    int dw = p->nDispWidth > 0 ? p->nDispWidth : p->Bitmap.nWidth;
    int dh = p->nDispHeight > 0 ? p->nDispHeight : p->Bitmap.nHeight;
    const int vp = p->Bitmap.nViewPerspective;
    // For these perspectives width and height trade places before they are compared with the page.
    if (vp == 4 || vp == 5 || vp == 7 || vp == 8)
        std::swap(dw, dh);
    // relatively wider than the page: the width decides, else the height;
    // 0 (an image larger than the page) prints it fitted to the page
    const bool bWider = (int64_t)dw * nPageH >= (int64_t)dh * nPageW;
    // Integer division keeps the scale whole. On a 2400 by 3000 page a 500 by 400 image is
    // relatively wider (1500000 >= 960000), so the factor is 2400 / 500 = 4 and it prints at 2000
    // by 1600.
    const int nFactor = bWider ? nPageW / dw : nPageH / dh;
    const int x = p->rcImage.left > 0 ? p->rcImage.left : 1, y = p->rcImage.top > 0 ? p->rcImage.top : 1;
    HDC hLast = nullptr;
    // A copy count of 0 is taken as 1. hLast is cleared for each copy and set again only when its
    // document has ended, so the message after the loop reports success only if the last copy
    // tried went through.
    for (int nCopy = 0; nCopy < (pd.nCopies ? pd.nCopies : 1); ++nCopy) {
        DOCINFOA di{};
        di.cbSize = 20;
        di.lpszDocName = "YORL GRAPHIC";
        hLast = nullptr;
        if (StartDocA(pd.hDC, &di) <= 0)
            break;
        if (StartPage(pd.hDC) > 0 &&
            Y_PrintBitmapExt(pd.hDC, &p->Bitmap, x, y, dw * nFactor, dh * nFactor, 0) == pd.hDC &&
            EndPage(pd.hDC) > 0 && EndDoc(pd.hDC) > 0) {
            hLast = pd.hDC;
        } else {
            // Any failed step in the chain drops the document begun by StartDocA, and the
            // remaining copies are not tried.
            AbortDoc(pd.hDC);
            break;
        }
    }
    if (hLast)
        MessageBoxA(p->hWnd, "Print Successful ...", "Printing", MB_OK);
    else
        MessageBoxA(p->hWnd, "Error Printing To Printer ...", "Error", MB_OK);
    DeleteDC(pd.hDC);
}

} // namespace yxnp

namespace {

void DestroyInstance(Instance *p) {
    // The order matters: the feed writes into Bitmap and calls back with p, so it stops before the
    // image is freed, and the stream DC is released before Unsubclass gives up the window.
    StopFeed(p);
    FreeImage(p->Bitmap);
    FreeImage(p->Loaded);
    Unsubclass(p);
    g_Live.erase(p);
    delete p;
}

Instance *Of(NPP npp) { return npp ? static_cast<Instance *>(npp->pdata) : nullptr; }

NPError NppNew(NPMIMEType, NPP npp, uint16_t, int16_t argc, char **argn, char **argv, NPSavedData *) {
    if (!npp)
        return NPERR_INVALID_INSTANCE_ERROR;
    Instance *p = new Instance;
    // The attributes are read here, before there is a window or a stream, because the loading code
    // depends on them from the first band on.
    yxnp::ReadAttributes(argc, argn, argv, &p->Attr);
    g_Live.insert(p);
    npp->pdata = p;
    return NPERR_NO_ERROR;
}

NPError NppDestroy(NPP npp, NPSavedData **) {
    Instance *p = Of(npp);
    if (!p)
        return NPERR_INVALID_INSTANCE_ERROR;
    DestroyInstance(p);
    npp->pdata = nullptr;
    return NPERR_NO_ERROR;
}

NPError NppSetWindow(NPP npp, NPWindow *pWindow) {
    if (!pWindow)
        return NPERR_GENERIC_ERROR;
    if (!npp)
        return NPERR_INVALID_INSTANCE_ERROR;
    Instance *p = Of(npp);
    if (!p)
        return NPERR_GENERIC_ERROR;
    HWND hWnd = static_cast<HWND>(pWindow->window);
    if (hWnd && !p->hWnd)
        Subclass(p, hWnd);
    return NPERR_NO_ERROR;
}

NPError NppNewStream(NPP npp, NPMIMEType, NPStream *pStream, NPBool, uint16_t *pType) {
    if (!npp)
        return NPERR_INVALID_INSTANCE_ERROR;
    if (pStream)
        pStream->pdata = npp->pdata;
    // NP_ASFILE asks for both deliveries: the data through NppWrite as it arrives, then the name
    // of the complete file through NppStreamAsFile.
    if (pType)
        *pType = NP_ASFILE;
    return NPERR_NO_ERROR;
}

int32_t NppWriteReady(NPP, NPStream *) { return 0x0FFFFFFF; }

int32_t NppWrite(NPP npp, NPStream *, int32_t nOffset, int32_t nLength, void *pBuffer) {
    Instance *p = Of(npp);
    // Data that cannot be used is still reported as consumed; a smaller count would make the
    // browser offer the rest again.
    if (!p || nLength <= 0 || !pBuffer)
        return nLength;
    // Offset 0 marks the start of a new stream. StopFeed also releases the previous stream's DC,
    // so the GetDC below does not overwrite one still held.
    if (nOffset == 0) {
        // a feed still running writes into the image: end it before the new one
        StopFeed(p);
        FreeImage(p->Bitmap);
        if (p->hWnd)
            p->hStreamDC = GetDC(p->hWnd);
        p->bLoading = true;
        // gray pictures stay gray (window levelling needs them), others come blue first
        if (Y_StartFeedLoad(&p->Bitmap, 0, ORDER_BGRORGRAY, 11, RowCallback, p, &p->hFeed, nullptr, nullptr) != 1)
            p->hFeed = nullptr;
    }
    // If the feed did not start, the data is dropped and the image can still come from the file in
    // NppStreamAsFile.
    if (p->hFeed)
        Y_FeedLoad(p->hFeed, pBuffer, (uint32_t)nLength);
    return nLength;
}

void NppStreamAsFile(NPP npp, NPStream *, const char *pszFile) {
    Instance *p = Of(npp);
    if (!p || !pszFile || !*pszFile)
        return;
    // Only the feed is ended here, not through StopFeed, because the DC is still needed by
    // RowCallback during a whole-file load and by the palette test near the end.
    if (p->hFeed) {
        Y_StopFeedLoad(p->hFeed);
        p->hFeed = nullptr;
    }
    struct_file_information fi{};
    const int known = Y_FileInfo(pszFile, &fi, 0, nullptr);
    if (known == 1) {
        // With autofit the display size is the one fitted to the window, so the file's size must
        // not replace it.
        if (!p->Attr.bAutoFit) {
            p->nDispWidth = fi.Width;
            p->nDispHeight = fi.Height;
        }
        // formats loaded from the whole file, not fed: Photo CD, FlashPix, and
        // PDF and PostScript pages, which the interpreter reads by name
        if (fi.Format == FILE_PCD || (fi.Format >= 80 && fi.Format <= 83) || fi.Format == FILE_RAS_PDF ||
            fi.Format == FILE_POSTSCRIPT || fi.Format == FILE_EPS) {
            FreeImage(p->Bitmap);
            if (Y_LoadFile(pszFile, &p->Bitmap, 0, ORDER_BGRORGRAY, 3, RowCallback, p, nullptr, &fi) != 1) {
                MessageBoxA(p->hWnd, "Error Loading Image ...", "Error", MB_OK);
                ReleaseStreamDC(p);
                p->bLoading = false;
                return;
            }
            p->nFileFormat = fi.Format;
            MarkLoaded(p);
            // Set before the command is sent, because SendMessageA does not return until the
            // window has handled it.
            p->rcImage = RECT{0, 0, p->Bitmap.nWidth, p->Bitmap.nHeight};
            if (p->hWnd)
                SendMessageA(p->hWnd, WM_COMMAND, kCmdNormal, 0);
        }
    } else if (!HasImage(p->Bitmap)) {
        // neither fed nor known: say so rather than show an empty window
        MessageBoxA(p->hWnd, "This type of file is not shown.", "Error", MB_OK);
        ReleaseStreamDC(p);
        p->bLoading = false;
        return;
    }
    // An image the feed decoded gets here even if Y_FileInfo did not know the file. The view is
    // reset first so that the effect starts unzoomed, unrotated and unflipped.
    if (p->Attr.nEffect != 0) {
        p->bZoomed = false;
        p->nRotation = 0;
        p->nFlip = p->nReverse = p->nResample = 1;
        p->rcImage = RECT{0, 0, p->Bitmap.nWidth, p->Bitmap.nHeight};
        if (p->hWnd)
            SendMessageA(p->hWnd, WM_COMMAND, kCmdPaintEffect, 0);
    }
    p->bLoading = false;
    if (p->hWnd && HasImage(p->Bitmap) && p->Bitmap.nBitsPerPixel == 1 && p->Attr.bScale2Gray) {
        InvalidateRect(p->hWnd, nullptr, TRUE);
        UpdateWindow(p->hWnd);
    }
    if (HasImage(p->Bitmap) && p->Bitmap.nBitsPerPixel >= 8 && p->hStreamDC && ScreenHasPalette(p->hStreamDC))
        Y_ColorResBitmap(&p->Bitmap, &p->Bitmap, 8, 0x10041, nullptr, nullptr, 256, nullptr, nullptr);
    ReleaseStreamDC(p);
    // The image may have been replaced or converted above, so its rectangle, the layout and the
    // loaded state are all taken last.
    p->rcImage = RECT{0, 0, p->Bitmap.nWidth, p->Bitmap.nHeight};
    Layout(p);
    MarkLoaded(p);
}

NPError NppDestroyStream(NPP npp, NPStream *, NPError) {
    Instance *p = Of(npp);
    // NppStreamAsFile clears hFeed, so a feed found here means that the complete file was not
    // delivered.
    if (p && p->hFeed) {
        // ended without the complete file: the image stays as far as it came
        StopFeed(p);
        p->bLoading = false;
        if (!p->Attr.bAutoFit) {
            p->nDispWidth = p->Bitmap.nWidth;
            p->nDispHeight = p->Bitmap.nHeight;
        }
        p->rcImage = RECT{0, 0, p->Bitmap.nWidth, p->Bitmap.nHeight};
        Layout(p);
        MarkLoaded(p);
    }
    // Without pwload the window showed the loading text, so it is erased and painted anew.
    if (p && !p->Attr.bPwLoad && p->hWnd)
        InvalidateRect(p->hWnd, nullptr, TRUE);
    return NPERR_NO_ERROR;
}

void PrintEmbedded(Instance *p, NPEmbedPrint *pEmbed) {
    HDC hDC = static_cast<HDC>(pEmbed->platformPrint);
    if (!hDC)
        return;
    RECT rc{pEmbed->window.x, pEmbed->window.y, pEmbed->window.x + (int)pEmbed->window.width,
            pEmbed->window.y + (int)pEmbed->window.height};
    HPEN hPen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ hOldPen = SelectObject(hDC, (HGDIOBJ)hPen);
    // The null brush leaves the inside of the rectangle unfilled; the grey frame appears even when
    // there is no image.
    HGDIOBJ hOldBrush = SelectObject(hDC, GetStockObject(NULL_BRUSH));
    Rectangle(hDC, rc.left, rc.top, rc.right, rc.bottom);
    SelectObject(hDC, hOldBrush);
    SelectObject(hDC, hOldPen);
    DeleteObject((HGDIOBJ)hPen);
    if (!HasImage(p->Bitmap))
        return;
    uint32_t uMode = Y_GetDisplayMode();
    uint32_t uNew = GetDeviceCaps(hDC, TECHNOLOGY) == DT_RASPRINTER ? (uMode | 0x20u)
                                                                     : ((uMode & ~0x01u) | 0x80u | 0x100u);
    uint32_t uOldMode = Y_SetDisplayMode(0xFFFFFFFFu, uNew);
    HPALETTE hPal = Y_CreatePaintPalette(hDC, &p->Bitmap), hOldPal = nullptr;
    if (hPal) {
        hOldPal = SelectPalette(hDC, hPal, TRUE);
        RealizePalette(hDC);
    }
    POINT pts[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    // The corners are converted while the printer's own mapping mode is still set. LPtoDP includes
    // the viewport origin and MM_TEXT painting adds it again, so it is subtracted: with the origin
    // at (100, 50), a device point (300, 250) becomes (200, 200) and lands at (300, 250) once
    // more.
    LPtoDP(hDC, pts, 2);
    POINT org{};
    GetViewportOrgEx(hDC, &org);
    RECT rcDev{pts[0].x - org.x, pts[0].y - org.y, pts[1].x - org.x, pts[1].y - org.y};
    int nOldMap = SetMapMode(hDC, MM_TEXT);
    Y_PaintDC(hDC, &p->Bitmap, nullptr, nullptr, &rcDev, nullptr, SRCCOPY);
    SetMapMode(hDC, nOldMap);
    if (hPal) {
        SelectPalette(hDC, hOldPal, TRUE);
        DeleteObject((HGDIOBJ)hPal);
    }
    Y_SetDisplayMode(0xFFFFFFFFu, uOldMode);
}

void NppPrint(NPP npp, NPPrint *pPrint) {
    Instance *p = Of(npp);
    if (!p)
        return;
    // Without a print record the plug-in shows its own print dialog.
    if (pPrint)
        PrintEmbedded(p, &pPrint->print.embedPrint);
    else
        PrintFullPage(p);
}

void NppUrlNotify(NPP, const char *, int16_t, void *) {}

} // namespace

YX_NP_EXPORT NPError NP_GetEntryPoints(NPPluginFuncs *pFuncs) {
    if (!pFuncs)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    pFuncs->version = 11;
    pFuncs->newp = NppNew;
    pFuncs->destroy = NppDestroy;
    pFuncs->setwindow = NppSetWindow;
    pFuncs->newstream = NppNewStream;
    pFuncs->destroystream = NppDestroyStream;
    pFuncs->asfile = NppStreamAsFile;
    pFuncs->writeready = NppWriteReady;
    pFuncs->write = NppWrite;
    pFuncs->print = NppPrint;
    pFuncs->event = nullptr;
    // Remembered for NP_Initialize, which can add the urlnotify entry only if this function ran
    // first.
    g_pPluginFuncs = pFuncs;
    return NPERR_NO_ERROR;
}

YX_NP_EXPORT NPError NP_Initialize(NPNetscapeFuncs *pFuncs) {
    if (!pFuncs)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    g_pBrowserFuncs = pFuncs;
    // The high byte is the major version and has to be 0; the low byte is the minor one. 0x0013 is
    // 0.19 and passes both tests, while 0x0100 is refused.
    if ((pFuncs->version >> 8) != 0)
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if ((pFuncs->version & 0xFF) >= 9 && g_pPluginFuncs) {
        g_pPluginFuncs->urlnotify = NppUrlNotify;
        g_pPluginFuncs->javaClass = nullptr;
    }
    return NPERR_NO_ERROR;
}

YX_NP_EXPORT NPError NP_Shutdown(void) {
    // instances the browser left alive would otherwise keep feeds and images
    while (!g_Live.empty())
        DestroyInstance(*g_Live.begin());
    g_pBrowserFuncs = nullptr;
    return NPERR_NO_ERROR;
}
