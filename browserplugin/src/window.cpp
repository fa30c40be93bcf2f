// The subclassed window of an instance: painting, layout, scrolling and
// dragging of zoomed images, palette changes, and the popup menu's commands.
#include <yx/yxdialogs.h>
#include <yx/yxdisplay.h>
#include <yx/yxeffects.h>
#include <yx/yximgproc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "instance.h"

namespace yxnp {
namespace {

// Messages for the browser's window reach WindowProc, which finds its Instance through a window
// property and passes them on to painting, scrolling, dragging, palette or menu handling. Layout
// turns the display size and zoom into a view size, scroll ranges and rcImage, the rectangle Paint
// draws Bitmap into; MoveView later shifts the scroll position and rcImage together. Menu commands
// change Bitmap in place, while Loaded holds the picture Normal returns to. That copy is made
// late: MarkLoaded only sets a flag, and KeepLoaded copies before the first command that may
// change the image.
constexpr char kThisProp[] = "this ptr";

void Paint(Instance *p) {
    PAINTSTRUCT ps{};
    HDC hDC = BeginPaint(p->hWnd, &ps);
    if (hDC && HasImage(p->Bitmap)) {
        // The display mode belongs to the library, not to this window, so the old one is kept and
        // put back after drawing.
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
            // GDI does not delete a palette that is still selected, so the old one goes back into
            // the DC first.
            SelectPalette(hDC, hOldPal, TRUE);
            DeleteObject((HGDIOBJ)hPal);
        }
        Y_SetDisplayMode(0xFFFFFFFFu, uOldMode);
    }
    // This runs even when there is no image: BeginPaint and EndPaint validate the region, and
    // without them WM_PAINT would keep coming.
    EndPaint(p->hWnd, &ps);
}

// Moves the view by (dx, dy) already held within the scroll ranges.
void MoveView(Instance *p, int dx, int dy) {
    if (!dx && !dy)
        return;
    // While this is set, WindowProc answers WM_ERASEBKGND with 1, so the strip uncovered by the
    // scroll is painted without being erased first, which would flicker.
    p->bPainting = true;
    p->nHScroll += dx;
    p->nVScroll += dy;
    // The picture moves against the scroll position. With dx = 10, nHScroll grows by 10 and
    // rcImage and the pixels on screen go 10 to the left. Both must move by the same amount, or
    // the newly painted strip would not join the scrolled part.
    OffsetRect(&p->rcImage, -dx, -dy);
    ScrollWindow(p->hWnd, -dx, -dy, nullptr, nullptr);
    if (dx)
        SetScrollPos(p->hWnd, SB_HORZ, p->nHScroll, TRUE);
    if (dy)
        SetScrollPos(p->hWnd, SB_VERT, p->nVScroll, TRUE);
    UpdateWindow(p->hWnd);
    p->bPainting = false;
}

// Works out a target position, holds it within 0 and the maximum, and hands MoveView the
// difference. Codes not listed, such as SB_THUMBTRACK, do nothing, so the view follows the thumb
// only once it is released. nThumb matters for SB_THUMBPOSITION alone.
void Scroll(Instance *p, bool bVertical, int nCode, int nThumb) {
    const int pos = bVertical ? p->nVScroll : p->nHScroll, max = bVertical ? p->nVMax : p->nHMax;
    const int line = bVertical ? p->nLineY : p->nLineX, view = bVertical ? p->nViewHeight : p->nViewWidth;
    // A page leaves one line of the old view visible: a view of 500 with lines of 50 moves by 450.
    // The lower bound keeps a tiny view moving.
    const int page = std::max(view - line, line);
    int to = pos;
    switch (nCode) {
    case SB_LINEUP: to = pos - line; break;
    case SB_LINEDOWN: to = pos + line; break;
    case SB_PAGEUP: to = pos - page; break;
    case SB_PAGEDOWN: to = pos + page; break;
    case SB_THUMBPOSITION: to = nThumb; break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = max; break;
    default: return;
    }
    to = std::clamp(to, 0, std::max(max, 0));
    if (bVertical)
        MoveView(p, 0, to - pos);
    else
        MoveView(p, to - pos, 0);
}

// Moves the scroll position by the pointer's travel since the last call, so a pointer going right
// slides the picture left. The bounds are the room left on either side: at position 100 of 143, dx
// is held within -100 and 43. The inner max keeps the upper bound from falling below the lower
// one, which std::clamp requires.
void Drag(Instance *p, int x, int y) {
    const int dx = std::clamp(x - p->ptLast.x, -p->nHScroll, std::max(p->nHMax - p->nHScroll, -p->nHScroll));
    const int dy = std::clamp(y - p->ptLast.y, -p->nVScroll, std::max(p->nVMax - p->nVScroll, -p->nVScroll));
    MoveView(p, dx, dy);
    // The point is taken over even when the move was cut short at an edge, so turning back moves
    // the view at once.
    p->ptLast = POINT{x, y};
}

// Realizes the picture's palette again after another window changed the system palette, and
// repaints only if entries were remapped. Realizing can itself send palette messages, so
// bInPaletteChange stops the function from entering itself.
void PaletteChanged(Instance *p) {
    if (p->bLoading || !HasImage(p->Bitmap) || p->bInPaletteChange)
        return;
    p->bInPaletteChange = true;
    uint32_t uOldMode = Y_SetDisplayMode(0xFFFFFFFFu, PaintModeFor(p));
    if (HDC hDC = GetDC(p->hWnd)) {
        HPALETTE hPal = Y_CreatePaintPalette(hDC, &p->Bitmap);
        if (hPal) {
            HPALETTE hOld = SelectPalette(hDC, hPal, TRUE);
            if (RealizePalette(hDC) > 0) {
                InvalidateRect(p->hWnd, nullptr, TRUE);
                // Paints now, while the palette is still realized and bInPaletteChange is still
                // set.
                UpdateWindow(p->hWnd);
            }
            SelectPalette(hDC, hOld, TRUE);
            DeleteObject((HGDIOBJ)hPal);
        }
        ReleaseDC(p->hWnd, hDC);
    }
    Y_SetDisplayMode(0xFFFFFFFFu, uOldMode);
    p->bInPaletteChange = false;
}

// Shows the first submenu at the pointer. The choice is not returned here: it arrives at
// WindowProc as WM_COMMAND and goes on to Command.
void ShowMenu(Instance *p) {
    HMENU hBar = LoadMenuA(Module(), "RMENU_POPUP");
    if (!hBar)
        return;
    p->hMenu = hBar;
    POINT pt{};
    GetCursorPos(&pt);
    if (HMENU hPopup = GetSubMenu(hBar, 0))
        TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, p->hWnd, nullptr);
    // Destroying the bar destroys its submenu too, so the popup needs no call of its own.
    DestroyMenu(hBar);
    p->hMenu = nullptr;
}

// Setting bZoomed makes Layout stop fitting the picture to the window and lets WM_LBUTTONDOWN
// start a drag. See Layout for how nZoom becomes a factor.
void SetZoom(Instance *p, int nZoom) {
    p->bZoomed = true;
    p->nZoom = nZoom;
    Repaint(p);
    Layout(p);
}

void Rotate(Instance *p, int nDegrees) {
    // The library takes hundredths of a degree, so 90 is passed as 9000.
    Y_RotateBitmap(&p->Bitmap, nDegrees * 100, 1, RGB(0, 0, 0));
    // Only the old value is reduced, so the sum can reach 360 or more: two turns of 270 leave 540.
    p->nRotation = p->nRotation % 360 + nDegrees;
    if (nDegrees != 180) {
        std::swap(p->rcImage.right, p->rcImage.bottom);
        p->nDispWidth = p->rcImage.right - p->rcImage.left;
        p->nDispHeight = p->rcImage.bottom - p->rcImage.top;
    }
    // the turned picture needs the bars of its own orientation
    Repaint(p);
    Layout(p);
}

void Normal(Instance *p) {
    p->bZoomed = false;
    p->nRotation = 0;
    p->nFlip = p->nReverse = 1;
    // While the flag is set, Bitmap still is the loaded picture and no copy exists, so there is
    // nothing to bring back. Otherwise the changed image is replaced by a copy, and Loaded stays
    // for the next time.
    if (!p->bLoadedPending) {
        FreeImage(p->Bitmap);
        if (HasImage(p->Loaded))
            Y_CopyBitmap(&p->Bitmap, &p->Loaded);
    }
    if (HasImage(p->Bitmap)) {
        p->nDispWidth = p->Bitmap.nWidth;
        p->nDispHeight = p->Bitmap.nHeight;
    }
    // With nZoom at 0 and bZoomed off, Layout fits the picture again if the instance asks for
    // auto-fit.
    p->nZoom = 0;
    Repaint(p);
    Layout(p);
    p->nResample = 1;
}

// Asks for a new size, starting from the present one, and resizes Bitmap itself. The display size
// must follow, because Layout works from it and not from the bitmap. A cancelled dialog changes
// nothing.
void Resample(Instance *p) {
    int32_t w = p->Bitmap.nWidth, h = p->Bitmap.nHeight;
    if (Y_DlgGetSize(p->hWnd, &p->Bitmap, &w, &h, DLG_IMG_SHOWPREVIEW | DLG_IMG_RESAMPLE, nullptr, nullptr) != 1)
        return;
    Y_SizeBitmap(&p->Bitmap, w, h, RESIZE_RESAMPLE);
    p->rcImage = RECT{0, 0, w, h};
    p->nDispWidth = w;
    p->nDispHeight = h;
    p->nResample = -1;
    p->nZoom = 0;
    Repaint(p);
    Layout(p);
}

// The commands that ask one value of the change dialog.
struct ChangeCommand {
    int nId;
    // The value the dialog opens with.
    int32_t nStart;
    // Joined to the preview flag for the dialog, and also passed by address, for which RunChange
    // uses a local copy so that this constant table is not written to.
    uint32_t uProcess;
    int (*pfn)(struct_YORL_Bitmap *, int);
};
// Posterize and Solarize only adapt functions taking an unsigned value to the signature the table
// needs.
int Posterize(struct_YORL_Bitmap *b, int v) { return Y_PosterizeBitmap(b, (uint32_t)v); }
int Solarize(struct_YORL_Bitmap *b, int v) { return Y_SolarizeBitmap(b, (uint32_t)v); }
// the dialog edits degrees and previews hundredths: apply what it showed
int HalfTone(struct_YORL_Bitmap *b, int v) { return Y_HalfToneBitmapExt(b, 1, v * 100); }
// Adding a row is enough to add such a command. Command tries this table before its own id ranges
// and its switch, so an id listed here never reaches them, and of two rows with the same id only
// the first would run.
const ChangeCommand kChanges[] = {
    {268, 2, DLG_IMG_POSTERIZE, Posterize},
    {269, 2, DLG_IMG_MOSAIC, Y_MosaicBitmap},
    {270, 3, DLG_IMG_AVERAGE, Y_AverageFilterBitmap},
    {271, 3, DLG_IMG_MEDIAN, Y_MedianFilterBitmap},
    {272, 0, DLG_IMG_SHARPEN, Y_SharpenBitmap},
    {275, 3, DLG_IMG_OILIFY, Y_OilifyBitmap},
    {285, 0, DLG_IMG_BRIGHTNESS, Y_ChangeBitmapIntensity},
    {286, 0, DLG_IMG_CONTRAST, Y_ChangeBitmapContrast},
    {287, 0, DLG_IMG_HUE, Y_ChangeBitmapHue},
    {288, 0, DLG_IMG_SATURATION, Y_ChangeBitmapSaturation},
    {292, 0, DLG_IMG_HISTOCONTRAST, Y_HistoContrastBitmap},
    {294, 0, DLG_IMG_SOLARIZE, Solarize},
    {297, 0, DLG_IMG_HALFTONE, HalfTone},
    {312, 2, DLG_IMG_MAX, Y_MaxFilterBitmap},
    {313, 2, DLG_IMG_MIN, Y_MinFilterBitmap},
};

// The result tells whether the id belongs to the table, not whether the image changed: a cancelled
// dialog still gives true, so Command looks no further.
bool RunChange(Instance *p, int nId) {
    for (const ChangeCommand &c : kChanges) {
        if (c.nId != nId)
            continue;
        int32_t v = c.nStart;
        uint32_t uProcess = c.uProcess;
        // A value of 0 is taken as no change and skips the operation. Command 297 is the
        // exception, because its value is an angle and 0 degrees is a real choice.
        if (Y_DlgGetChange(p->hWnd, &p->Bitmap, &v, &uProcess, DLG_IMG_SHOWPREVIEW | c.uProcess, nullptr,
                           nullptr) == 1 &&
            (v != 0 || nId == 297))
            c.pfn(&p->Bitmap, v);
        return true;
    }
    return false;
}

// Lets the user pick a filter of the given kind in the dialog and applies it. The filter pointer
// is passed on as the dialog gave it and is not read here.
void SpatialFilter(Instance *p, uint32_t uKind) {
    void *pSpatial = nullptr, *pBinary = nullptr;
    uint32_t bSpatial = 0;
    if (Y_DlgGetFilter(p->hWnd, &p->Bitmap, &pSpatial, &pBinary, &bSpatial, DLG_IMG_SHOWPREVIEW | uKind, nullptr,
                       nullptr) == 1)
        Y_SpatialFilterBitmap(&p->Bitmap, static_cast<const tagSPATIALFLT *>(pSpatial));
}

// The binary filter comes from the image-processing library loaded by its
// file name beside this module; without it the command does nothing.
void BinaryFilter(Instance *p, uint32_t uKind) {
    char path[4096];
    DWORD n = GetModuleFileNameA(Module(), path, sizeof path);
    // A path that does not fit is cut off and the buffer size returned, so that result counts as
    // failure too.
    if (!n || n >= sizeof path)
        return;
    std::string full(path, n);
    // Keeps the directory with its slash: "/opt/p/x.so" becomes "/opt/p/". Without a slash, npos +
    // 1 wraps to 0 and the bare file name remains.
    full.resize(full.rfind('/') + 1);
    full += "libyximgproc.so";
    HMODULE hLib = LoadLibraryA(full.c_str());
    if (!hLib)
        return;
    typedef int (*BinaryFn)(struct_YORL_Bitmap *, const tagBINARYFLT *);
    // The dialog opens only if the function was found, so the user is not asked for a filter that
    // could not be applied.
    if (auto pfn = reinterpret_cast<BinaryFn>(reinterpret_cast<void *>(GetProcAddress(hLib, "Y_BinaryFilterBitmap")))) {
        void *pSpatial = nullptr, *pBinary = nullptr;
        uint32_t bSpatial = 0;
        if (Y_DlgGetFilter(p->hWnd, &p->Bitmap, &pSpatial, &pBinary, &bSpatial, DLG_IMG_SHOWPREVIEW | uKind,
                           nullptr, nullptr) == 1)
            pfn(&p->Bitmap, static_cast<const tagBINARYFLT *>(pBinary));
    }
    // Must stay after the call, since pfn points into the library.
    FreeLibrary(hLib);
}

// Runs the Laplace filter over a copy and combines the result with the untouched original. If the
// filter fails, Bitmap stays as it was; the copy is freed either way. The filter argument is a
// predefined constant in pointer form, not the address of a structure.
void EdgeEnhance(Instance *p) {
    struct_YORL_Bitmap copy{};
    if (Y_CopyBitmap(&copy, &p->Bitmap) != 1)
        return;
    // the whole image: the display size may be a fitted one
    if (Y_SpatialFilterBitmap(&copy, reinterpret_cast<const tagSPATIALFLT *>(uintptr_t(FLT_LAPLACE_1))) == 1)
        Y_CombineBitmap(&p->Bitmap, 0, 0, p->Bitmap.nWidth, p->Bitmap.nHeight, &copy, 0, 0, 0x300);
    FreeImage(copy);
}

// Shared by the instances of this module: the next shear dialog, in whichever window, opens with
// the colour last accepted. A cancelled dialog leaves it alone.
COLORREF g_crShear = RGB(255, 255, 255);

void Shear(Instance *p) {
    int32_t nAngle = 0;
    uint32_t uHorizontal = 0;
    COLORREF cr = g_crShear;
    if (Y_DlgGetAngle(p->hWnd, &p->Bitmap, &nAngle, &uHorizontal, nullptr, &cr, DLG_IMG_SHOWPREVIEW | DLG_IMG_SHEAR,
                      nullptr, nullptr) != 1)
        return;
    Y_ShearBitmap(&p->Bitmap, nAngle, (int)uHorizontal, cr);
    g_crShear = cr;
}

// Called back by Y_PicturizeBitmap with the Instance as pUser. It draws the cell straight into the
// window at its own coordinates, without scroll or zoom, as a sign of progress; the Repaint at the
// end of Command then draws the real view over it.
int PicturizeCell(struct_YORL_Bitmap *pCell, int x, int y, void *pUser) {
    Instance *p = static_cast<Instance *>(pUser);
    if (HDC hDC = GetDC(p->hWnd)) {
        RECT rc{x, y, x + pCell->nWidth, y + pCell->nHeight};
        Y_PaintDC(hDC, pCell, nullptr, nullptr, &rc, nullptr, SRCCOPY);
        ReleaseDC(p->hWnd, hDC);
    }
    return 1;
}

void WindowLevel(Instance *p) {
    int nLowBit = 0, nHighBit = 0;
    uint32_t uMin = 0, uMax = 0;
    if (Y_GetMinMaxBits(&p->Bitmap, &nLowBit, &nHighBit) != 1 || Y_GetMinMaxVal(&p->Bitmap, &uMin, &uMax) != 1)
        return;
    // The first test keeps the shift below from being negative, and the second limits the table to
    // 16 bits, or 65536 entries. Bits 0 to 11 give 1 << 12 = 4096.
    if (nHighBit < nLowBit || nHighBit - nLowBit > 15)
        return;
    // Halving before adding keeps the sum within 32 bits, at the cost of at most 1.
    const uint32_t uCentre = uMin / 2 + uMax / 2;
    // The dialog starts with a window of a tenth on either side of the centre: values from 0 to
    // 4000 give a centre of 2000 and a window from 1800 to 2200.
    uint32_t uLow = (uint32_t)(uCentre * 0.9), uHigh = uCentre + (uint32_t)(uCentre * 0.1);
    const uint32_t uLength = 1u << (nHighBit - nLowBit + 1);
    std::vector<RGBQUAD> table(uLength);
    COLORREF crStart = RGB(255, 0, 0), crEnd = RGB(0, 0, 255);
    if (Y_DlgWindowLevel(p->hWnd, &p->Bitmap, table.data(), uLength, nLowBit, nHighBit, &uLow, &uHigh, &crStart,
                         &crEnd, DLG_WL_SHOWPREVIEW, nullptr, nullptr) == 1)
        Y_WindowLevel(&p->Bitmap, nLowBit, nHighBit, table.data(), uLength, 1);
}

// The order of the checks matters. Commands that leave the pixels alone return first, then
// KeepLoaded secures the loaded picture, and only then may Bitmap be changed.
void Command(Instance *p, int nId) {
    // COLORREF keeps red in the low byte, so 0x0000FF, for command 300, is red and 0xFF0000, for
    // 302, is blue.
    static const COLORREF kFill[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    static const int kDepth[] = {1, 4, 8, 16, 24, 32};
    // the feed still writes into the image: the menu waits for its end
    if (p->bLoading && p->hFeed)
        return;
    if (nId == kCmdPaintEffect)
        return PaintEffectSequence(p);
    // Comes before KeepLoaded, which would otherwise copy a still unchanged picture only for it to
    // be restored.
    if (nId == kCmdNormal)
        return Normal(p);
    // Commands 230 to 236 give nZoom 1 to 7, shown at 2 to 8 times the size; 232 gives 3, so 100 x
    // 80 is shown as 400 x 320.
    if (nId >= 230 && nId <= 236)
        return SetZoom(p, nId - 229);
    // Commands 237 to 243 give -1 to -7, a half down to an eighth; 239 gives -3, so 100 x 80 is
    // shown as 25 x 20.
    if (nId >= 237 && nId <= 243)
        return SetZoom(p, 236 - nId);
    if (nId == 249) {
        Y_CopyToClipboard(p->hWnd, &p->Bitmap);
        return;
    }
    if (nId != kCmdSaveAs && nId != 293)
        KeepLoaded(p); // what follows changes the image
    // The fill commands 298 to 305 make a new bitmap, so they can run without a present one.
    if (!HasImage(p->Bitmap) && !(nId >= 298 && nId <= 305))
        return;
    if (nId == 244)
        return Resample(p);
    if (nId == kCmdSaveAs)
        return SaveAs(p);
    // From here on a branch must not return: the old cursor and the repaint come at the end.
    HCURSOR hOld = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    if (RunChange(p, nId)) {
        // one of the value operations
    } else if (nId >= 279 && nId <= 284) {
        // The kind is a single bit: 279 gives 1, 280 gives 2, up to 32 for 284.
        SpatialFilter(p, 1u << (nId - 279));
    } else if (nId >= 255 && nId <= 260) {
        // Source and target are the same bitmap, so the depth is changed in place; 255 to 260 pick
        // 1 to 32 bits from kDepth.
        Y_ColorResBitmap(&p->Bitmap, &p->Bitmap, kDepth[nId - 255], 0x10006, nullptr, nullptr, 0, nullptr, nullptr);
    } else if (nId >= 298 && nId <= 305) {
        // The size comes from Loaded, which KeepLoaded has just filled if the picture had not been
        // changed before.
        int w = p->Loaded.nWidth, h = p->Loaded.nHeight;
        FreeImage(p->Bitmap);
        if (Y_CreateBitmap(&p->Bitmap, 1, w, h, 8, 1, nullptr, 8, nullptr, 0) == 1)
            Y_FillBitmap(&p->Bitmap, kFill[nId - 298]);
    } else {
        switch (nId) {
        case 250: Rotate(p, 90); break;
        case 251: Rotate(p, 180); break;
        case 252: Rotate(p, 270); break;
        case 253: Y_FlipBitmap(&p->Bitmap); p->nFlip = -p->nFlip; break;
        case 254: Y_ReverseBitmap(&p->Bitmap); p->nReverse = -p->nReverse; break;
        case 261: Y_InvertBitmap(&p->Bitmap); break;
        case 262: Y_GrayScaleBitmap(&p->Bitmap, 8); break;
        case 263: Y_GrayScaleBitmap(&p->Bitmap, 12); break;
        case 264: Y_GrayScaleBitmap(&p->Bitmap, 16); break;
        case 265: Shear(p); break;
        case 266: Y_DeskewBitmap(&p->Bitmap, nullptr); break;
        case 273: {
            uint32_t uRange = 0, uChannel = 0;
            if (Y_DlgGetNoise(p->hWnd, &p->Bitmap, &uRange, &uChannel, DLG_IMG_SHOWPREVIEW, nullptr, nullptr) == 1)
                Y_AddBitmapNoise(&p->Bitmap, uRange, uChannel);
            break;
        }
        case 274: {
            uint32_t uDirection = 0, uDepth = 50;
            if (Y_DlgGetEmboss(p->hWnd, &p->Bitmap, &uDirection, &uDepth, DLG_IMG_SHOWPREVIEW, nullptr, nullptr) ==
                1)
                Y_EmbossBitmap(&p->Bitmap, uDirection, uDepth);
            break;
        }
        case 276: Y_DespeckleBitmap(&p->Bitmap); break;
        case 277: EdgeEnhance(p); break;
        case 289: Y_HistoEqualizeBitmap(&p->Bitmap); break;
        case 290: Y_StretchBitmapIntensity(&p->Bitmap); break;
        case 291: {
            uint32_t uGamma = 100;
            if (Y_DlgGetGamma(p->hWnd, &p->Bitmap, &uGamma, DLG_IMG_SHOWPREVIEW, nullptr, nullptr) == 1)
                Y_GammaCorrectBitmap(&p->Bitmap, (int)uGamma);
            break;
        }
        case 293: {
            uint32_t uCount = 0;
            Y_GetBitmapColorCount(&p->Bitmap, &uCount);
            char sz[80];
            // The longest text, with a ten-digit count, has 40 characters and fits the buffer.
            snprintf(sz, sizeof sz, "Bitmap contains %lu unique colors", (unsigned long)uCount);
            MessageBoxA(p->hWnd, sz, "", MB_OK);
            break;
        }
        case 295: {
            CONTOURDLGPARM parm{18, 25, 15, 15, 1, 0x1F};
            if (Y_DlgContourFilter(p->hWnd, &p->Bitmap, &parm, 0x3D, nullptr, nullptr) == 1)
                Y_ContourFilterBitmap(&p->Bitmap, parm.nThreshold, parm.nDeltaDirection, parm.nMaximumError,
                                      parm.nOption);
            break;
        }
        case 296: {
            uint32_t uLow = 0, uHigh = 255;
            if (Y_DlgGetRange(p->hWnd, &p->Bitmap, &uLow, &uHigh, DLG_IMG_SHOWPREVIEW, nullptr, nullptr) == 1)
                Y_IntensityDetectBitmap(&p->Bitmap, uLow, uHigh);
            break;
        }
        case 306: WindowLevel(p); break;
        case 310: BinaryFilter(p, DLG_IMG_EROSION); break;
        case 311: BinaryFilter(p, DLG_IMG_DILATION); break;
        case 314:
            // AskDirectory leaves its answer in this field, so the last choice is cleared first.
            p->szDirectory[0] = 0;
            if (AskDirectory(p) == 1)
                Y_PicturizeBitmap(&p->Bitmap, p->szDirectory, 5, 8, 8, PicturizeCell, p);
            break;
        case 315:
            // AskValue works on this record in the instance, and the answer is read back from
            // nValue.
            p->Value = ValueRecord{"Auto Trim", "&Threshold", 64, 0, 255, 1, 2};
            if (AskValue(p) == 1)
                Y_AutoTrimBitmap(&p->Bitmap, (uint32_t)p->Value.nValue);
            break;
        default: break;
        }
    }
    SetCursor(hOld);
    Repaint(p);
}

} // namespace

// To be called when Bitmap holds a newly loaded picture. It drops the copy of the previous one but
// makes none yet, so a picture that is only viewed is held once in memory.
void MarkLoaded(Instance *p) {
    FreeImage(p->Loaded);
    p->bLoadedPending = HasImage(p->Bitmap);
}

// Makes the copy at the first change only. Once the flag is cleared, later commands leave Loaded
// alone, so it is not overwritten with an altered image. A failed copy is freed, leaving Loaded
// empty rather than half made.
void KeepLoaded(Instance *p) {
    if (!p->bLoadedPending)
        return;
    p->bLoadedPending = false;
    if (HasImage(p->Bitmap) && Y_CopyBitmap(&p->Loaded, &p->Bitmap) != 1)
        FreeImage(p->Loaded);
}

// Fits the image to the full height first and, if that is too wide, to the full width. A 100 x 50
// image in 300 x 200 would be 400 wide, so it becomes 300 x 150. Small images are enlarged, and
// the result sits at the top left. An image without size gives an empty rectangle, which also
// avoids dividing by zero.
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

// Only computes a mode from the one now in force; the caller sets it and later restores the old
// one.
uint32_t PaintModeFor(const Instance *p) {
    uint32_t uMode = Y_GetDisplayMode();
    if (p->Attr.bScale2Gray)
        return uMode | 0x10u;
    return (uMode & ~0x01u) | 0x80u | 0x100u;
}

// Colour bits may be spread over planes, so the product counts: 1 bit on 4 planes is 4, a palette
// screen, while 24 bits on one plane is not.
bool ScreenHasPalette(HDC hDC) { return GetDeviceCaps(hDC, BITSPIXEL) * GetDeviceCaps(hDC, PLANES) <= 8; }

// Must run after a change of display size, zoom or window size. It leaves the view, line steps,
// ranges, scroll position and rcImage in agreement, which Scroll, Drag and Paint rely on.
void Layout(Instance *p) {
    if (!p->hWnd)
        return;
    int zw = p->nDispWidth, zh = p->nDispHeight;
    // nZoom counts steps from the plain size: 1 doubles, 3 gives four times, -1 halves and -3
    // gives a quarter, with fractions dropped. 0 leaves the size alone.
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
    // At least 1, so the scroll arrows still move in a very small view.
    p->nLineX = std::max(vw / 10, 1);
    p->nLineY = std::max(vh / 10, 1);
    // A picture 640 wide in a view of 496 gives 640 - 496 - 1 = 143; one that fits gives 0.
    p->nHMax = std::max(zw - vw - 1, 0);
    p->nVMax = std::max(zh - vh - 1, 0);
    // The old position may lie beyond a range that has just shrunk, so it is held within it before
    // rcImage is built from it.
    p->nHScroll = std::clamp(p->nHScroll, 0, p->nHMax);
    p->nVScroll = std::clamp(p->nVScroll, 0, p->nVMax);
    // Fitting applies only until the user picks a zoom. An empty range from 0 to 0 hides the
    // scroll bars.
    if (HasImage(p->Bitmap) && p->Attr.bAutoFit && !p->bZoomed) {
        p->rcImage = FitRect(vw, vh, p->Bitmap.nWidth, p->Bitmap.nHeight);
        SetScrollRange(p->hWnd, SB_HORZ, 0, 0, TRUE);
        SetScrollRange(p->hWnd, SB_VERT, 0, 0, TRUE);
    } else {
        // The same relation MoveView keeps: at scroll position 100, a picture 640 wide spans -100
        // to 540.
        p->rcImage = RECT{-p->nHScroll, -p->nVScroll, zw - p->nHScroll, zh - p->nVScroll};
        // The range is set without redrawing, because the position set next redraws the bar once
        // for both.
        SetScrollRange(p->hWnd, SB_HORZ, 0, p->nHMax, FALSE);
        SetScrollPos(p->hWnd, SB_HORZ, p->nHScroll, TRUE);
        SetScrollRange(p->hWnd, SB_VERT, 0, p->nVMax, FALSE);
        SetScrollPos(p->hWnd, SB_VERT, p->nVScroll, TRUE);
    }
    // no exchange for a quarter turn here: the turn made the display size
    // follow the turned picture already
}

// Only marks the window as invalid, background included; the drawing follows with WM_PAINT.
// Without a window it does nothing.
void Repaint(Instance *p) {
    if (p->hWnd)
        InvalidateRect(p->hWnd, nullptr, TRUE);
}

LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The property is missing once Unsubclass has removed it; messages then get the default
    // handling, as there is no Instance to work on.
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
        // Ids outside this range are dropped here and do not reach the previous procedure either.
        if (nId >= 229 && nId <= 315)
            Command(p, nId);
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        Scroll(p, uMsg == WM_VSCROLL, LOWORD(wParam), (int)HIWORD(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        if (p->Attr.bAutoDrag && p->bZoomed) {
            p->ptLast = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            p->bDragging = true;
        }
        return 0;
    case WM_MOUSEMOVE:
        if (p->bDragging)
            Drag(p, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        p->bDragging = false;
        return 0;
    case WM_RBUTTONDOWN:
        ShowMenu(p);
        return 0;
    case WM_QUERYNEWPALETTE:
        return 1;
    case WM_PALETTECHANGED:
        // wParam names the window that realized its palette. Answering our own change would start
        // the next one.
        if ((HWND)wParam != hWnd)
            PaletteChanged(p);
        return 0;
    default:
        break;
    }
    return CallWindowProcA(p->pfnPrevProc, hWnd, uMsg, wParam, lParam);
}

void Subclass(Instance *p, HWND hWnd) {
    RegisterResources();
    p->hWnd = hWnd;
    // The property is set before the procedure is exchanged, so the first message WindowProc
    // receives already finds its Instance.
    SetPropA(hWnd, kThisProp, p);
    p->pfnPrevProc = (WNDPROC)SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)WindowProc);
}

void Unsubclass(Instance *p) {
    // The browser may have destroyed the window already, and a null previous procedure means it
    // was never exchanged.
    if (p->hWnd && p->pfnPrevProc && IsWindow(p->hWnd)) {
        // The old procedure goes back before the property is removed, so WindowProc is not left in
        // place without its Instance.
        SetWindowLongPtrA(p->hWnd, GWLP_WNDPROC, (LONG_PTR)p->pfnPrevProc);
        RemovePropA(p->hWnd, kThisProp);
    }
}

} // namespace yxnp
