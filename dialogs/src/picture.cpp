// What the shape, text and transition dialogs share beyond the effect
// family: the pictures under and inside their previews, and the colour
// swatches.
#include "effect.h"
#include "family.h"

#include <yx/yxkernel.h>

namespace yxdlg {

// The file is opened into a temporary bitmap first, so a cancelled or failed open leaves pTarget
// as it was. pTarget must already be initialised, because its allocation state is read before it
// is replaced.
int PickPicture(HWND hDlg, const char *pszTitle, void *pUserData, struct_YORL_Bitmap *pTarget) {
    char file[260] = "";
    // The literal's own terminator supplies the second null that ends the filter list.
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.lpstrFilter = "ALL\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = pszTitle;
    struct_YORL_Bitmap temp;
    Y_InitBitmap(&temp, 0, 0, 0);
    _FILEOPENPARM fo{};
    fo.pBitmap = &temp;
    const int st = Y_DlgFileOpen(hDlg, &ofn, &fo,
                                 DLG_FO_AUTOPROCESS | DLG_FO_MULTIPAGE | DLG_FO_FILEINFO | DLG_FO_SHOWPREVIEW |
                                     DLG_FO_95STYLE,
                                 nullptr, pUserData);
    int result = st;
    if (st == YX_OK && !Allocated(&temp)) {
        result = YX_ERR_BITMAP; // nothing loaded: the picture stays
    } else if (st == YX_OK) {
        if (Allocated(pTarget)) Y_FreeBitmap(pTarget);
        result = Y_CopyBitmap(pTarget, &temp);
    }
    // pTarget received a copy, so the temporary is released on success and failure alike.
    if (Allocated(&temp)) Y_FreeBitmap(&temp);
    if (result != YX_OK && result != YX_ERR_DLG_CANCELLED) MessageBoxA(hDlg, "Error loading file!", "Error", MB_OK);
    return result;
}

// w and h count only while p is unallocated; an existing bitmap keeps its own size. The rectangle
// is empty whenever null is returned.
HDC PictureDc(struct_YORL_Bitmap *p, int w, int h, RECT *pRect) {
    *pRect = RECT{0, 0, 0, 0};
    if (!p) return nullptr;
    if (!Allocated(p)) {
        if (w <= 0 || h <= 0) return nullptr;
        if (Y_CreateBitmap(p, ALLOC_MAPPED, w, h, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0) != YX_OK) return nullptr;
        Y_FillBitmap(p, 0);
    }
    HDC dc = Y_CreateYorlDC(p);
    if (!dc) return nullptr;
    const int v = p->nViewPerspective;
    // These views lie a quarter turn round, so the sides swap: a 300 by 200 bitmap seen as
    // RIGHT_TOP gives a rectangle 200 wide and 300 high.
    const bool turned = v == RIGHT_TOP || v == LEFT_TOP || v == RIGHT_BOTTOM || v == LEFT_BOTTOM;
    *pRect = RECT{0, 0, turned ? p->nHeight : p->nWidth, turned ? p->nWidth : p->nHeight};
    return dc;
}

void DrawSwatch(const DRAWITEMSTRUCT *d, COLORREF cr) {
    ColorSwatch(d->hDC, d->rcItem, cr);
    // Drawn after the swatch, which would otherwise paint over it.
    if (d->itemState & ODS_FOCUS) FocusFrame(d->hDC, d->rcItem);
}

// pCustom must point to 16 colours, which the dialog may change; cancelling leaves *pColor alone.
bool PickColor(HWND hDlg, COLORREF *pColor, COLORREF *pCustom) {
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = hDlg;
    cc.rgbResult = *pColor;
    cc.lpCustColors = pCustom;
    // Without CC_RGBINIT the dialog would ignore the starting colour in rgbResult.
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorA(&cc)) return false;
    *pColor = cc.rgbResult;
    return true;
}

} // namespace yxdlg
