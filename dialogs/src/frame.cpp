// The routines every dialog shares: preview preparation and drawing, the
// colour swatch, the focus frame and small control and file helpers.
#include "dialogs_internal.h"

#include <yx/yxdisplay.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace yxdlg {

// Gives the dialogs their common plumbing: a scope guard for library settings, preview scaling and
// painting, small GDI drawings, window setup and file queries. The guard saves the status callback
// and, for a non-null bitmap, its paint settings, then replaces them until its destructor puts
// them back. PreparePreview makes a reduced copy that DrawPreview can paint, and both get their
// proportions from AspectFit. The drawing routines select the previous GDI objects back before
// deleting their own, because an object still selected into a device context must not be deleted.
CallGuard::CallGuard(struct_YORL_Bitmap *pBitmap) : m_bitmap(pBitmap) {
    m_callback = Y_GetStatusCallBack(&m_userData);
    Y_SetStatusCallBack(nullptr, nullptr);
    if (m_bitmap) {
        m_gamma = Y_GetPaintGamma(m_bitmap);
        m_contrast = Y_GetPaintContrast(m_bitmap);
        m_intensity = Y_GetPaintIntensity(m_bitmap);
        Y_SetPaintGamma(m_bitmap, 100);
        Y_SetPaintContrast(m_bitmap, 0);
        Y_SetPaintIntensity(m_bitmap, 0);
    }
}

// Runs on every way out of the scope, early returns included, so the bitmap must outlive the
// guard.
CallGuard::~CallGuard() {
    Y_SetStatusCallBack(m_callback, m_userData);
    if (m_bitmap) {
        Y_SetPaintGamma(m_bitmap, m_gamma);
        Y_SetPaintContrast(m_bitmap, m_contrast);
        Y_SetPaintIntensity(m_bitmap, m_intensity);
    }
}

// Tries the full height first and falls back to the full width if that is too wide. A 200 x 50
// picture in a 100 x 100 box gives w = 400, so w becomes 100 and h = 25. The result keeps the top
// left corner and is not centred; a size of zero or less returns the box unchanged.
RECT AspectFit(const RECT &rc, int nW, int nH) {
    RECT r = rc;
    if (nW <= 0 || nH <= 0) return r;
    const int width = r.right - r.left;
    const int height = std::abs(r.bottom - r.top);
    int w = MulDiv(height, nW, nH);
    int h = height;
    if (w > width) {
        w = width;
        h = MulDiv(w, nH, nW);
    }
    // a very long or very tall picture still keeps one pixel each way
    if (w < 1) w = 1;
    // For 1000 x 1 in a 100 x 100 box, h is MulDiv(100, 1, 1000) = 0 and is raised to 1.
    if (h < 1) h = 1;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

// On YX_OK the caller owns the bitmap in pPreview and has to free it; if resizing fails, the copy
// is freed here.
int PreparePreview(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pPreview, int nBox, bool bAlways) {
    int st = Y_CopyBitmap(pPreview, pSrc);
    if (st != YX_OK) return st;
    // With nBox 96, a 40 x 30 picture keeps its size here, but bAlways enlarges it to 96 x 72.
    if (!bAlways && pPreview->nWidth <= nBox && pPreview->nHeight <= nBox) return YX_OK;
    const RECT box{0, 0, nBox, nBox};
    const RECT fit = AspectFit(box, pPreview->nWidth, pPreview->nHeight);
    const uint32_t flags = (pPreview->nBitsPerPixel == 1 && Y_IsGrayScaleBitmap(pPreview) != GRAY_NO) ? RESIZE_FAVORBLACK : RESIZE_RESAMPLE;
    st = Y_SizeBitmap(pPreview, fit.right - fit.left, fit.bottom - fit.top, flags);
    if (st != YX_OK) {
        Y_FreeBitmap(pPreview);
        return st;
    }
    return YX_OK;
}

// The proportions come from pShape if given, while the pixels always come from pBitmap. For the
// four turned perspectives width and height are swapped before fitting.
int DrawPreview(HDC hDC, const RECT &rcItem, struct_YORL_Bitmap *pBitmap, const struct_YORL_Bitmap *pShape) {
    HGDIOBJ oldBrush = SelectObject(hDC, GetStockObject(GRAY_BRUSH));
    HGDIOBJ oldPen = SelectObject(hDC, GetStockObject(BLACK_PEN));
    const struct_YORL_Bitmap *shape = pShape ? pShape : pBitmap;
    const int vp = shape->nViewPerspective;
    const bool turned = vp == 4 || vp == 5 || vp == 7 || vp == 8;
    RECT img = AspectFit(rcItem, turned ? shape->nHeight : shape->nWidth, turned ? shape->nWidth : shape->nHeight);
    img.left += 4;
    img.top += 4;
    img.right -= 4;
    img.bottom -= 4;

    HRGN outer = CreateRectRgn(rcItem.left, rcItem.top, rcItem.right, rcItem.bottom);
    HRGN inner = CreateRectRgn(img.left, img.top, img.right, img.bottom);
    // Cutting the picture's area out of the clip region lets the grey background be drawn around
    // it without painting beneath it first. The clipping must be cleared again before the picture
    // is painted, or the picture itself would be cut away.
    if (outer && inner && img.right > img.left && img.bottom > img.top) CombineRgn(outer, outer, inner, RGN_DIFF);
    if (outer) SelectClipRgn(hDC, outer);
    Rectangle(hDC, rcItem.left, rcItem.top, rcItem.right, rcItem.bottom);
    SelectClipRgn(hDC, nullptr);

    int st = YX_OK;
    // The inset of 4 on each side can use up a thin picture: a fitted height of 6 leaves top 4 and
    // bottom 2, so nothing is painted and YX_OK is returned.
    if (img.right > img.left && img.bottom > img.top) {
        HPALETTE pal = Y_CreatePaintPalette(hDC, pBitmap);
        HPALETTE oldPal = nullptr;
        if (pal) {
            oldPal = SelectPalette(hDC, pal, FALSE);
            RealizePalette(hDC);
        }
        st = Y_PaintDC(hDC, pBitmap, nullptr, nullptr, &img, nullptr, SRCCOPY);
        if (pal) {
            SelectPalette(hDC, oldPal, FALSE);
            DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
        }
    }
    SelectObject(hDC, oldBrush);
    SelectObject(hDC, oldPen);
    if (outer) DeleteObject(reinterpret_cast<HGDIOBJ>(outer));
    if (inner) DeleteObject(reinterpret_cast<HGDIOBJ>(inner));
    return st;
}

void ColorSwatch(HDC hDC, const RECT &rc, COLORREF cr) {
    HBRUSH brush = CreateSolidBrush(cr);
    HGDIOBJ oldBrush = SelectObject(hDC, reinterpret_cast<HGDIOBJ>(brush));
    HGDIOBJ oldPen = SelectObject(hDC, GetStockObject(NULL_PEN));
    // a null pen draws the rectangle one pixel short on the right and bottom
    Rectangle(hDC, rc.left, rc.top, rc.right + 1, rc.bottom + 1);
    SelectObject(hDC, oldPen);
    SelectObject(hDC, oldBrush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

// Drawing with XOR means a second call with the same rectangle removes the frame again, and the
// null brush leaves the inside untouched.
void FocusFrame(HDC hDC, const RECT &rc) {
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(hDC, reinterpret_cast<HGDIOBJ>(pen));
    HGDIOBJ oldBrush = SelectObject(hDC, GetStockObject(NULL_BRUSH));
    const int oldRop = SetROP2(hDC, R2_XORPEN);
    Rectangle(hDC, rc.left, rc.top, rc.right - 1, rc.bottom - 1);
    SetROP2(hDC, oldRop);
    SelectObject(hDC, oldBrush);
    SelectObject(hDC, oldPen);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
}

// Meant for one call per dialog, since each call without a preview narrows the window again. A
// negative nCaptionSlot keeps the caption, and an nHelpId or nPreviewId of 0 skips that control.
void InitDialog(HWND hDlg, void *pRecord, int nCaptionSlot, const Label *pLabels, int nLabels, int nHelpId,
                bool bHelp, int nPreviewId, bool bPreview) {
    SetWindowLongPtrA(hDlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pRecord));
    EnumChildWindows(
        hDlg,
        [](HWND c, LPARAM f) -> BOOL {
            SendMessageA(c, WM_SETFONT, static_cast<WPARAM>(f), TRUE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(DialogFont()));
    if (nCaptionSlot >= 0) SetWindowTextA(hDlg, Text(nCaptionSlot));
    for (int i = 0; i < nLabels; ++i) SetDlgItemTextA(hDlg, pLabels[i].nId, Text(pLabels[i].nSlot));
    SetDlgItemTextA(hDlg, IDOK, Text(0));
    SetDlgItemTextA(hDlg, IDCANCEL, Text(1));
    if (nHelpId) {
        SetDlgItemTextA(hDlg, nHelpId, Text(2));
        if (bHelp) ShowWindow(GetDlgItem(hDlg, nHelpId), SW_SHOW);
    }
    if (HWND preview = nPreviewId ? GetDlgItem(hDlg, nPreviewId) : nullptr) {
        if (bPreview) {
            ShowWindow(preview, SW_SHOW);
        } else {
            // Without a preview the dialog gives up the preview's width: 500 wide with a preview
            // of 160 becomes 340. This suits a preview in the rightmost column, as no control is
            // moved.
            RECT p, d;
            GetWindowRect(preview, &p);
            GetWindowRect(hDlg, &d);
            SetWindowPos(hDlg, nullptr, 0, 0, (d.right - d.left) - (p.right - p.left), d.bottom - d.top,
                         SWP_NOMOVE | SWP_NOZORDER);
        }
    }
}

// The offset is relative to the current place, so repeated calls add up. GetWindowRect gives
// screen coordinates, but MoveWindow expects the parent's client coordinates for a child, hence
// the conversion.
void MoveControl(HWND hDlg, int nId, int dx, int dy) {
    HWND c = GetDlgItem(hDlg, nId);
    if (!c) return;
    RECT r;
    GetWindowRect(c, &r);
    POINT p{r.left, r.top};
    ScreenToClient(hDlg, &p);
    MoveWindow(c, p.x + dx, p.y + dy, r.right - r.left, r.bottom - r.top, TRUE);
}

void EnableRange(HWND hDlg, int nFirst, int nLast, bool bEnable) {
    for (int id = nFirst; id <= nLast; ++id)
        if (HWND c = GetDlgItem(hDlg, id)) EnableWindow(c, bEnable ? TRUE : FALSE);
}

void ShowRange(HWND hDlg, int nFirst, int nLast, bool bShow) {
    for (int id = nFirst; id <= nLast; ++id) ShowWindow(GetDlgItem(hDlg, id), bShow ? SW_SHOW : SW_HIDE);
}

bool FileExists(const char *pszPath) {
    if (!pszPath) return false;
    FILE *f = std::fopen(pszPath, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Asked of the file system: the process's current directory is never changed.
bool IsDirectory(const char *pszPath) {
    struct stat st;
    return pszPath && *pszPath && stat(pszPath, &st) == 0 && S_ISDIR(st.st_mode);
}

// Leaves pszBuffer untouched on failure. Paths over 256 characters fail in getcwd, and nSize must
// also leave room for the terminator: "/home" needs 6.
bool CurrentDirectory(char *pszBuffer, size_t nSize) {
    if (!pszBuffer || nSize == 0) return false;
    char buf[257];
    if (!getcwd(buf, sizeof buf)) return false;
    if (std::strlen(buf) >= nSize) return false;
    std::strcpy(pszBuffer, buf);
    return true;
}

} // namespace yxdlg
