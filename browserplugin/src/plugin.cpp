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

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "../yxnpapi.h"
#include "attributes.h"

#define YX_NP_EXPORT extern "C" __attribute__((visibility("default")))

YX_NP_EXPORT const char YxNpVersionBlock[] =
    "MIMEType\0Yorl/cmp|Yorl/tif|Yorl/png|Yorl/tga|Yorl/cal|Yorl/wmf|Yorl/pcx|Yorl/bmp|Yorl/fpx|Yorl/pcd\0"
    "FileExtents\0cmp|tif|png|tga|cal|wmf|pcx|bmp|fpx|pcd\0"
    "FileOpenName\0Yorl CMP (*.cmp)|Yorl TIF (*.tif)|Yorl PNG (*.png)|Yorl TGA (*.TGA)|Yorl CAL (*.cal)|"
    "Yorl WMF (*.wmf)|Yorl PCX (*.pcx)|Yorl BMP (*.bmp)|Yorl FPX (*.fpx)|Yorl PCD (*.pcd)\0";

namespace {

constexpr char kThisProp[] = "this ptr";
constexpr int kCmdNormal = 229;
constexpr int kCmdPaintEffect = 248;

struct Instance {
    WNDPROC pfnPrevProc = nullptr;
    HWND hWnd = nullptr;
    HDC hStreamDC = nullptr;
    HMENU hMenu = nullptr;
    struct_YORL_Bitmap Bitmap{};
    struct_YORL_Bitmap Loaded{};
    HFEEDLOAD hFeed = nullptr;
    bool bLoading = false;
    int nFileFormat = 0;
    int nDispWidth = 0, nDispHeight = 0;
    RECT rcImage{};
    int nZoom = 0;
    bool bZoomed = false;
    int nHScroll = 0, nVScroll = 0, nHMax = 0, nVMax = 0;
    int nViewWidth = 0, nViewHeight = 0, nLineX = 1, nLineY = 1;
    bool bDragging = false;
    POINT ptLast{};
    bool bPainting = false;
    int nRotation = 0;
    int nFlip = 1, nReverse = 1, nResample = 1;
    yxnp::Attributes Attr;
    bool bBlueNext = false; // "Loading File..." starts red
    int nEffect = 0;
};

NPPluginFuncs *g_pPluginFuncs = nullptr;
NPNetscapeFuncs *g_pBrowserFuncs = nullptr;
uint32_t g_uGradientStyle = 1001;
std::set<Instance *> g_Live;

typedef int (*Draw3dTextFn)(HDC, LPCSTR, const RECT *, uint32_t, int, int, COLORREF, COLORREF, COLORREF, HFONT,
                            HDC);

// Bound by name: the effects library of this build may not carry it yet.
Draw3dTextFn Draw3dText() {
    static Draw3dTextFn pfn = [] {
        void *h = dlopen("libyxeffects.so", RTLD_LAZY | RTLD_NOLOAD);
        Draw3dTextFn f = h ? reinterpret_cast<Draw3dTextFn>(dlsym(h, "Y_EfxDraw3dText")) : nullptr;
        if (h)
            dlclose(h);
        return f;
    }();
    return pfn;
}

bool HasImage(const struct_YORL_Bitmap &b) { return (b.uFlags & 1u) != 0; }

void FreeImage(struct_YORL_Bitmap &b) {
    if (HasImage(b))
        Y_FreeBitmap(&b);
    std::memset(&b, 0, sizeof b);
}

void CopyToLoaded(Instance *p) {
    FreeImage(p->Loaded);
    if (HasImage(p->Bitmap))
        Y_CopyBitmap(&p->Loaded, &p->Bitmap);
}

// The window's client area reduced to the image's aspect ratio, from (0, 0).
RECT FitRect(int nClientW, int nClientH, int nImageW, int nImageH) {
    RECT rc{0, 0, 0, 0};
    if (nImageW <= 0 || nImageH <= 0)
        return rc;
    int w = MulDiv(nClientH, nImageW, nImageH), h = nClientH;
    if (w > nClientW) {
        w = nClientW;
        h = MulDiv(nClientW, nImageH, nImageW);
    }
    rc.right = w;
    rc.bottom = h;
    return rc;
}

uint32_t PaintModeFor(const Instance *p) {
    uint32_t uMode = Y_GetDisplayMode();
    if (p->Attr.bScale2Gray)
        return uMode | 0x10u;
    return (uMode & ~0x01u) | 0x80u | 0x100u;
}

void StopFeed(Instance *p) {
    if (p->hFeed) {
        Y_StopFeedLoad(p->hFeed);
        p->hFeed = nullptr;
    }
    if (p->hStreamDC) {
        ReleaseDC(p->hWnd, p->hStreamDC);
        p->hStreamDC = nullptr;
    }
}

int RowCallback(struct_file_information *, struct_YORL_Bitmap *pBitmap, void *pRows, uint32_t uFlags, int nRow,
                int nRows, void *pUser) {
    Instance *p = static_cast<Instance *>(pUser);
    HDC hDC = p->hStreamDC;
    if (!hDC || !pBitmap)
        return 1;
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
        p->nDispWidth = rcDst.right;
        p->nDispHeight = rcDst.bottom;
    }
    if (p->Attr.bPwLoad && p->Attr.nEffect == 0) {
        Y_PaintDCBuffer(hDC, pBitmap, nullptr, nullptr, &rcDst, nullptr, SRCCOPY, pRows, nRow, nRows);
    } else if ((uFlags & 0x2u) && (uFlags & 0x8u)) {
        COLORREF cr = GetSysColor(COLOR_WINDOW);
        Y_EfxPatternFillRect(hDC, &rcDst, 0, cr, cr);
    } else if (Draw3dTextFn pfn = Draw3dText()) {
        HFONT hFont = CreateFontA(-MulDiv(32, GetDeviceCaps(hDC, LOGPIXELSY), 72), 0, 0, 0, FW_BOLD, FALSE, FALSE,
                                  FALSE, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        COLORREF cr = p->bBlueNext ? RGB(0, 0, 255) : RGB(255, 0, 0);
        p->bBlueNext = !p->bBlueNext;
        pfn(hDC, "Loading File...", &rcDst, 0x1115, 2, 2, cr, RGB(0, 0, 0), RGB(255, 255, 255), hFont, nullptr);
        if (hFont)
            DeleteObject((HGDIOBJ)hFont);
    }
    if (hPal) {
        SelectPalette(hDC, hOldPal, TRUE);
        DeleteObject((HGDIOBJ)hPal);
    }
    Y_SetDisplayMode(0xFFFFFFFFu, uOldMode);
    return 1;
}

bool ScreenHasPalette(HDC hDC) { return GetDeviceCaps(hDC, BITSPIXEL) * GetDeviceCaps(hDC, PLANES) <= 8; }

void Layout(Instance *p);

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
            hOldPal = SelectPalette(hDC, hPal, FALSE);
            RealizePalette(hDC);
        }
    }
    if (p->Attr.bAutoFit) {
        RECT rcClient{};
        GetClientRect(p->hWnd, &rcClient);
        p->rcImage = FitRect(rcClient.right, rcClient.bottom, p->Bitmap.nWidth, p->Bitmap.nHeight);
    }
    p->nEffect = 2000;
    for (int nPass = 0; nPass <= p->Attr.nMaxPass && p->nEffect != 0; ++nPass) {
        Y_EfxGradientFillRect(hDC, &p->rcImage, g_uGradientStyle, RGB(255, 0, 0), RGB(0, 0, 0), 256);
        Y_EfxPaintBitmap(hDC, &p->Bitmap, nullptr, nullptr, &p->rcImage, nullptr, (uint32_t)p->nEffect,
                         (uint32_t)p->Attr.nGrain, (uint32_t)p->Attr.nDelay, 1, 1, FALSE, 0,
                         (uint32_t)p->Attr.nWandWidth, RGB(255, 0, 0), SRCCOPY);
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

void Layout(Instance *p) {
    if (!p->hWnd)
        return;
    int zw = p->nDispWidth, zh = p->nDispHeight;
    if (p->nZoom > 0) {
        zw *= p->nZoom + 1;
        zh *= p->nZoom + 1;
    } else if (p->nZoom < 0) {
        zw /= 1 - p->nZoom;
        zh /= 1 - p->nZoom;
    }
    RECT rcWin{};
    GetWindowRect(p->hWnd, &rcWin);
    int nWinW = rcWin.right - rcWin.left, nWinH = rcWin.bottom - rcWin.top;
    int nBar = GetSystemMetrics(SM_CXVSCROLL), nArrow = GetSystemMetrics(21);
    int vw = nWinW + nBar, vh = nWinH + nArrow;
    if (zw > vw) {
        vh = nWinH;
        if (zh > vh)
            vh -= nBar;
    } else if (zh > vh) {
        vh = nWinH + nArrow - nBar;
    }
    p->nViewWidth = vw;
    p->nViewHeight = vh;
    p->nLineX = vw / 10 > 1 ? vw / 10 : 1;
    p->nLineY = vh / 10 > 1 ? vh / 10 : 1;
    p->nHMax = zw - vw - 1 > 0 ? zw - vw - 1 : 0;
    p->nVMax = zh - vh - 1 > 0 ? zh - vh - 1 : 0;
    p->nHScroll = p->nHScroll < 0 ? 0 : (p->nHScroll > p->nHMax ? p->nHMax : p->nHScroll);
    p->nVScroll = p->nVScroll < 0 ? 0 : (p->nVScroll > p->nVMax ? p->nVMax : p->nVScroll);
    if (HasImage(p->Bitmap) && p->Attr.bAutoFit && !p->bZoomed) {
        p->rcImage = FitRect(vw, vh, p->Bitmap.nWidth, p->Bitmap.nHeight);
        SetScrollRange(p->hWnd, SB_HORZ, 0, 0, TRUE);
        SetScrollRange(p->hWnd, SB_VERT, 0, 0, TRUE);
    } else {
        p->rcImage = RECT{-p->nHScroll, -p->nVScroll, zw - p->nHScroll, zh - p->nVScroll};
        SetScrollRange(p->hWnd, SB_HORZ, 0, p->nHMax, FALSE);
        SetScrollPos(p->hWnd, SB_HORZ, p->nHScroll, TRUE);
        SetScrollRange(p->hWnd, SB_VERT, 0, p->nVMax, FALSE);
        SetScrollPos(p->hWnd, SB_VERT, p->nVScroll, TRUE);
    }
    if ((p->nRotation % 360 == 90 || p->nRotation % 360 == 270) && p->nResample == 1) {
        int r = p->rcImage.right;
        p->rcImage.right = p->rcImage.bottom;
        p->rcImage.bottom = r;
    }
}

void Repaint(Instance *p) {
    if (p->hWnd)
        InvalidateRect(p->hWnd, nullptr, TRUE);
}

void Paint(Instance *p) {
    PAINTSTRUCT ps{};
    HDC hDC = BeginPaint(p->hWnd, &ps);
    if (hDC && HasImage(p->Bitmap)) {
        uint32_t uOldMode = Y_SetDisplayMode(0xFFFFFFFFu, PaintModeFor(p));
        HPALETTE hPal = Y_CreatePaintPalette(hDC, &p->Bitmap), hOldPal = nullptr;
        if (hPal) {
            hOldPal = SelectPalette(hDC, hPal, TRUE);
            RealizePalette(hDC);
        }
        if (p->Attr.nPEffect)
            Y_PaintDCEffect(hDC, &p->Bitmap, nullptr, nullptr, &p->rcImage, &ps.rcPaint, SRCCOPY,
                            (uint32_t)p->Attr.nPEffect);
        else
            Y_PaintDC(hDC, &p->Bitmap, nullptr, nullptr, &p->rcImage, &ps.rcPaint, SRCCOPY);
        if (hPal) {
            SelectPalette(hDC, hOldPal, TRUE);
            DeleteObject((HGDIOBJ)hPal);
        }
        Y_SetDisplayMode(0xFFFFFFFFu, uOldMode);
    }
    EndPaint(p->hWnd, &ps);
}

void SetZoom(Instance *p, int nZoom) {
    p->bZoomed = true;
    p->nZoom = nZoom;
    Repaint(p);
    Layout(p);
}

void Rotate(Instance *p, int nDegrees) {
    Y_RotateBitmap(&p->Bitmap, nDegrees * 100, 1, RGB(0, 0, 0));
    p->nRotation = p->nRotation % 360 + nDegrees;
    if (nDegrees != 180) {
        int r = p->rcImage.right;
        p->rcImage.right = p->rcImage.bottom;
        p->rcImage.bottom = r;
        p->nDispWidth = p->rcImage.right - p->rcImage.left;
        p->nDispHeight = p->rcImage.bottom - p->rcImage.top;
    }
}

void Command(Instance *p, int nId) {
    static const COLORREF kFill[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    static const int kDepth[] = {1, 4, 8, 16, 24, 32};
    if (nId == kCmdPaintEffect) {
        PaintEffectSequence(p);
        return;
    }
    if (nId == kCmdNormal) {
        p->bZoomed = false;
        p->nRotation = 0;
        p->nFlip = p->nReverse = 1;
        FreeImage(p->Bitmap);
        if (HasImage(p->Loaded)) {
            Y_CopyBitmap(&p->Bitmap, &p->Loaded);
            p->nDispWidth = p->Loaded.nWidth;
            p->nDispHeight = p->Loaded.nHeight;
        }
        p->nZoom = 0;
        Repaint(p);
        Layout(p);
        p->nResample = 1;
        return;
    }
    if (nId >= 230 && nId <= 236)
        return SetZoom(p, nId - 229);
    if (nId >= 237 && nId <= 243)
        return SetZoom(p, 236 - nId);
    if (nId == 249) {
        Y_CopyToClipboard(p->hWnd, &p->Bitmap);
        return;
    }
    if (!HasImage(p->Bitmap) && !(nId >= 298 && nId <= 305))
        return;
    HCURSOR hOld = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    switch (nId) {
    case 250: Rotate(p, 90); break;
    case 251: Rotate(p, 180); break;
    case 252: Rotate(p, 270); break;
    case 253: Y_FlipBitmap(&p->Bitmap); p->nFlip = -p->nFlip; break;
    case 254: Y_ReverseBitmap(&p->Bitmap); p->nReverse = -p->nReverse; break;
    case 261: Y_InvertBitmap(&p->Bitmap); break;
    case 266: Y_DeskewBitmap(&p->Bitmap, nullptr); break;
    case 276: Y_DespeckleBitmap(&p->Bitmap); break;
    case 262: Y_GrayScaleBitmap(&p->Bitmap, 8); break;
    case 263: Y_GrayScaleBitmap(&p->Bitmap, 12); break;
    case 264: Y_GrayScaleBitmap(&p->Bitmap, 16); break;
    case 293: {
        uint32_t uCount = 0;
        Y_GetBitmapColorCount(&p->Bitmap, &uCount);
        char sz[80];
        snprintf(sz, sizeof sz, "Bitmap contains %lu unique colors", (unsigned long)uCount);
        MessageBoxA(p->hWnd, sz, "", MB_OK);
        break;
    }
    default:
        if (nId >= 255 && nId <= 260) {
            Y_ColorResBitmap(&p->Bitmap, &p->Bitmap, kDepth[nId - 255], 0x10006, nullptr, nullptr, 0, nullptr,
                             nullptr);
        } else if (nId >= 298 && nId <= 305) {
            int w = p->Loaded.nWidth, h = p->Loaded.nHeight;
            FreeImage(p->Bitmap);
            if (Y_CreateBitmap(&p->Bitmap, 1, w, h, 8, 1, nullptr, 8, nullptr, 0) == 1)
                Y_FillBitmap(&p->Bitmap, kFill[nId - 298]);
        }
        break;
    }
    SetCursor(hOld);
    Repaint(p);
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    Instance *p = static_cast<Instance *>(GetPropA(hWnd, kThisProp));
    if (!p)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_PAINT:
        Paint(p);
        return 0;
    case WM_ERASEBKGND:
        if (p->bPainting)
            return 1;
        break;
    case WM_COMMAND: {
        int nId = LOWORD(wParam);
        if (nId >= 229 && nId <= 315)
            Command(p, nId);
        return 0;
    }
    case WM_QUERYNEWPALETTE:
        return 1;
    case WM_PALETTECHANGED:
        if ((HWND)wParam != hWnd)
            InvalidateRect(hWnd, nullptr, FALSE);
        return 0;
    default:
        break;
    }
    return CallWindowProcA(p->pfnPrevProc, hWnd, uMsg, wParam, lParam);
}

void Unsubclass(Instance *p) {
    if (p->hWnd && p->pfnPrevProc && IsWindow(p->hWnd)) {
        SetWindowLongPtrA(p->hWnd, GWLP_WNDPROC, (LONG_PTR)p->pfnPrevProc);
        RemovePropA(p->hWnd, kThisProp);
    }
}

void DestroyInstance(Instance *p) {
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
    if (hWnd && !p->hWnd) {
        p->hWnd = hWnd;
        SetPropA(hWnd, kThisProp, p);
        p->pfnPrevProc = (WNDPROC)SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)WindowProc);
    }
    return NPERR_NO_ERROR;
}

NPError NppNewStream(NPP npp, NPMIMEType, NPStream *pStream, NPBool, uint16_t *pType) {
    if (!npp)
        return NPERR_INVALID_INSTANCE_ERROR;
    if (pStream)
        pStream->pdata = npp->pdata;
    if (pType)
        *pType = NP_ASFILE;
    return NPERR_NO_ERROR;
}

int32_t NppWriteReady(NPP, NPStream *) { return 0x0FFFFFFF; }

int32_t NppWrite(NPP npp, NPStream *, int32_t nOffset, int32_t nLength, void *pBuffer) {
    Instance *p = Of(npp);
    if (!p || nLength <= 0 || !pBuffer)
        return nLength;
    if (nOffset == 0) {
        // a feed still running writes into the image: end it before the new one
        StopFeed(p);
        FreeImage(p->Bitmap);
        if (p->hWnd)
            p->hStreamDC = GetDC(p->hWnd);
        p->bLoading = true;
        if (Y_StartFeedLoad(&p->Bitmap, 0, ORDER_BGR, 11, RowCallback, p, &p->hFeed, nullptr, nullptr) != 1)
            p->hFeed = nullptr;
    }
    if (p->hFeed)
        Y_FeedLoad(p->hFeed, pBuffer, (uint32_t)nLength);
    return nLength;
}

void NppStreamAsFile(NPP npp, NPStream *, const char *pszFile) {
    Instance *p = Of(npp);
    if (!p || !pszFile || !*pszFile)
        return;
    if (p->hFeed) {
        Y_StopFeedLoad(p->hFeed);
        p->hFeed = nullptr;
    }
    struct_file_information fi{};
    if (Y_FileInfo(pszFile, &fi, 0, nullptr) == 1) {
        if (!p->Attr.bAutoFit) {
            p->nDispWidth = fi.Width;
            p->nDispHeight = fi.Height;
        }
        if (fi.Format == FILE_PCD || (fi.Format >= 80 && fi.Format <= 83)) {
            FreeImage(p->Bitmap);
            if (Y_LoadFile(pszFile, &p->Bitmap, 0, ORDER_BGR, 3, RowCallback, p, nullptr, &fi) != 1) {
                MessageBoxA(p->hWnd, "Error Loading Image ...", "Error", MB_OK);
                if (p->hStreamDC) {
                    ReleaseDC(p->hWnd, p->hStreamDC);
                    p->hStreamDC = nullptr;
                }
                p->bLoading = false;
                return;
            }
            p->nFileFormat = fi.Format;
            CopyToLoaded(p);
            p->rcImage = RECT{0, 0, p->Bitmap.nWidth, p->Bitmap.nHeight};
            if (p->hWnd)
                SendMessageA(p->hWnd, WM_COMMAND, kCmdNormal, 0);
        }
    }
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
    if (p->hStreamDC) {
        ReleaseDC(p->hWnd, p->hStreamDC);
        p->hStreamDC = nullptr;
    }
    p->rcImage = RECT{0, 0, p->Bitmap.nWidth, p->Bitmap.nHeight};
    Layout(p);
    CopyToLoaded(p);
}

NPError NppDestroyStream(NPP npp, NPStream *, NPError) {
    Instance *p = Of(npp);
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
    if (pPrint)
        PrintEmbedded(p, &pPrint->print.embedPrint);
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
    g_pPluginFuncs = pFuncs;
    return NPERR_NO_ERROR;
}

YX_NP_EXPORT NPError NP_Initialize(NPNetscapeFuncs *pFuncs) {
    if (!pFuncs)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    g_pBrowserFuncs = pFuncs;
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
