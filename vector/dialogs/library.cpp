// Library start and end, the text table and the dialog font, and the
// controls every dialog shares.
#include "vecdlg_internal.h"
#include "export_guard.h"

#include <yx/yxdialogfont.h>
#include <yx/yxdisplay.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace vecdlg {

namespace {

// Becomes 1 only after Attach has succeeded. The font, the texts and the templates are given up
// when it falls back to 0.
int g_attachCount = 0;
HINSTANCE g_module = nullptr;
// Owned by the library and deleted in ProcessDetach, unlike g_callerFont, which stays the caller's
// and is not deleted here.
HFONT g_defaultFont = nullptr;
std::once_flag g_defaultFontOnce;
HFONT g_callerFont = nullptr;
// Each used slot holds a heap copy made by strdup. A null slot stands for an empty text, and Text
// turns it into "".
char *g_texts[kTextCount] = {};

void FreeTexts() {
    for (char *&t : g_texts) {
        std::free(t);
        t = nullptr;
    }
}

// The default face, 8 points at the screen's resolution: made on first use,
// as the screen device is large and loading the library must not make it.
void MakeDefaultFont() { g_defaultFont = YxCreateDialogFont(); }

// Finds the library's own module from the address of a function inside it. The templates are
// registered last, so a failure to store a default text returns before that step.
bool Attach() {
    g_module = YxModuleFromAddress(reinterpret_cast<const void *>(&Attach));
    for (int i = 0; i < kTextCount; ++i)
        if (Y_VecDlgSetString(i, kDefaultTexts[i]) != YX_OK) return false;
    RegisterTemplates(g_module);
    return true;
}

__attribute__((constructor)) void ProcessAttach() {
    if (g_attachCount != 0) {
        ++g_attachCount;
        return;
    }
    if (Attach()) g_attachCount = 1;
}

__attribute__((destructor)) void ProcessDetach() {
    if (g_attachCount == 0) return;
    if (--g_attachCount == 0) {
        // A font exists only if some dialog needed the default one, so the handle may still be
        // null here.
        if (g_defaultFont) DeleteObject(reinterpret_cast<HGDIOBJ>(g_defaultFont));
        g_defaultFont = nullptr;
        FreeTexts();
        if (g_module) YxUnregisterModuleResources(g_module);
    }
}

} // namespace

HINSTANCE Module() { return g_module; }

// Does not return null, so callers pass the result straight on. The pointer holds until
// Y_VecDlgSetString next changes the slot.
const char *Text(int nSlot) {
    if (nSlot < 0 || nSlot >= kTextCount || !g_texts[nSlot]) return "";
    return g_texts[nSlot];
}

// A caller's font takes precedence, and while one is set the default is not created. call_once
// makes sure that simultaneous first uses create a single font.
HFONT DialogFont() {
    if (g_callerFont) return g_callerFont;
    std::call_once(g_defaultFontOnce, MakeDefaultFont);
    return g_defaultFont;
}

// ---- preparing a dialog --------------------------------------------------

void PrepareDialog(HWND hDlg, int nCaptionSlot, const Label *pLabels, int nLabels) {
    HFONT font = DialogFont();
    // A lambda without captures is needed for the callback, so the font travels in the LPARAM.
    // Returning TRUE keeps the enumeration going to the next child.
    EnumChildWindows(
        hDlg,
        [](HWND c, LPARAM f) -> BOOL {
            SendMessageA(c, WM_SETFONT, static_cast<WPARAM>(f), TRUE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(font));
    // A negative slot keeps the caption that the dialog already has.
    if (nCaptionSlot >= 0) SetWindowTextA(hDlg, Text(nCaptionSlot));
    // The OK and Cancel buttons are optional, and a dialog lacking one is left alone.
    if (GetDlgItem(hDlg, IDOK)) SetDlgItemTextA(hDlg, IDOK, Text(VECTOR_DLGSTRING_BUTTON_OK));
    if (GetDlgItem(hDlg, IDCANCEL)) SetDlgItemTextA(hDlg, IDCANCEL, Text(VECTOR_DLGSTRING_BUTTON_CANCEL));
    for (int i = 0; i < nLabels; ++i) SetDlgItemTextA(hDlg, pLabels[i].nId, Text(pLabels[i].nSlot));
}

// Beeps and moves the focus to the field at fault. An id of 0 gives the beep alone.
void Refuse(HWND hDlg, int nFocusId) {
    MessageBeep(MB_OK);
    if (nFocusId) {
        if (HWND c = GetDlgItem(hDlg, nFocusId)) SetFocus(c);
    }
}

// ---- number and integer fields --------------------------------------------

const Range kNonNegative{0.0, DBL_MAX};

void SetNumber(HWND hDlg, int nId, double dValue) {
    // Large enough for the longest double: DBL_MAX printed with six decimals takes 309 digits, a
    // point and 6 more digits, 316 characters in all.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.6f", dValue);
    SetDlgItemTextA(hDlg, nId, buf);
}

void ClearField(HWND hDlg, int nId) { SetDlgItemTextA(hDlg, nId, ""); }

// Strict reading refuses an empty field and a value out of range, while lenient reading takes them
// as 0 and as the nearest limit. Text that does not start with a number counts as 0 in both modes,
// and "12abc" reads as 12.
bool ReadNumber(HWND hDlg, int nId, bool bStrict, double *pValue, const Range *pRange) {
    char buf[80] = {};
    GetDlgItemTextA(hDlg, nId, buf, sizeof buf);
    double v = 0.0;
    if (!buf[0]) {
        if (bStrict) {
            Refuse(hDlg, nId);
            return false;
        }
    } else if (std::sscanf(buf, "%lf", &v) != 1) {
        v = 0.0;
    }
    if (pRange) {
        bool out = false;
        // Values up to 0.001 beyond a limit are accepted unchanged. With a minimum of 0, -0.0005
        // is returned as it is, while -5 becomes 0. Callers must therefore allow for a result
        // slightly outside the range.
        if (v < pRange->dMin - 0.001) {
            v = pRange->dMin;
            out = true;
        } else if (v > pRange->dMax + 0.001) {
            v = pRange->dMax;
            out = true;
        }
        if (out) {
            // In strict mode the limit is written into the field and into *pValue, yet the result
            // is false, so the user sees the corrected number and has to confirm again. Lenient
            // mode beeps, leaves the field's text and goes on with the limit.
            if (bStrict) {
                SetNumber(hDlg, nId, v);
                *pValue = v;
                Refuse(hDlg, nId);
                return false;
            }
            MessageBeep(MB_OK);
        }
    }
    *pValue = v;
    return true;
}

// The fields for x, y and z must have consecutive ids starting at nIdX. The point is written after
// all three have been read, so a refused field leaves it unchanged.
bool ReadPoint(HWND hDlg, int nIdX, bool bStrict, _VECTORPOINT *pPoint) {
    double v[3];
    for (int i = 0; i < 3; ++i)
        if (!ReadNumber(hDlg, nIdX + i, bStrict, &v[i])) return false;
    pPoint->x = v[0];
    pPoint->y = v[1];
    pPoint->z = v[2];
    return true;
}

void SetPoint(HWND hDlg, int nIdX, const _VECTORPOINT &pt) {
    SetNumber(hDlg, nIdX, pt.x);
    SetNumber(hDlg, nIdX + 1, pt.y);
    SetNumber(hDlg, nIdX + 2, pt.z);
}

bool ReadUnsigned(HWND hDlg, int nId, uint32_t *pValue) {
    // Failure is told by ok and not by the value, because 0 is a valid entry.
    BOOL ok = FALSE;
    const UINT v = GetDlgItemInt(hDlg, nId, &ok, FALSE);
    if (!ok) {
        Refuse(hDlg, nId);
        return false;
    }
    *pValue = v;
    return true;
}

// ---- lists of named values -------------------------------------------------

bool IsCombo(HWND hCtl) {
    // Callers treat whatever is not a combo box as a list box and choose the message set
    // accordingly. The comparison ignores case, as window class names do.
    char cls[32] = {};
    GetClassNameA(hCtl, cls, sizeof cls);
    return strcasecmp(cls, "COMBOBOX") == 0;
}

// An entry with value 3 and text "Solid" is shown as "3 - Solid". The value is also kept as item
// data, so reading it back does not depend on the text or the position. A failed insertion returns
// false and leaves the entries added so far.
bool FillNamed(HWND hDlg, int nId, const Named *pItems, int nItems) {
    HWND c = GetDlgItem(hDlg, nId);
    if (!c) return false;
    const bool combo = IsCombo(c);
    SendMessageA(c, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < nItems; ++i) {
        char buf[300];
        std::snprintf(buf, sizeof buf, "%d - %s", pItems[i].nValue, Text(pItems[i].nSlot));
        // A sorted control may insert anywhere, so the returned index, not i, must be used to
        // attach the value.
        const LRESULT at = SendMessageA(c, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(buf));
        if (at < 0) return false;
        SendMessageA(c, combo ? CB_SETITEMDATA : LB_SETITEMDATA, static_cast<WPARAM>(at), pItems[i].nValue);
    }
    return true;
}

void SelectNamed(HWND hDlg, int nId, int nValue) {
    HWND c = GetDlgItem(hDlg, nId);
    if (!c) return;
    const bool combo = IsCombo(c);
    const int n = static_cast<int>(SendMessageA(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    // Stays -1 if no item carries the value, and sending -1 clears the selection. With duplicates
    // the first match wins.
    int sel = -1;
    for (int i = 0; i < n && sel < 0; ++i)
        if (static_cast<int>(SendMessageA(c, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i), 0)) ==
            nValue)
            sel = i;
    SendMessageA(c, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

// A missing control is handled like one with no selection: the result is false and *pValue is
// untouched. bRefuse adds the beep and the move of the focus.
bool ReadNamed(HWND hDlg, int nId, int *pValue, bool bRefuse) {
    HWND c = GetDlgItem(hDlg, nId);
    const bool combo = c && IsCombo(c);
    const LRESULT sel = c ? SendMessageA(c, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0) : -1;
    if (sel < 0) {
        if (bRefuse) Refuse(hDlg, nId);
        return false;
    }
    *pValue = static_cast<int>(SendMessageA(c, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    return true;
}

// ---- colour swatches --------------------------------------------------------

namespace {

// Names the window property that holds the procedure replaced by Subclass. Its presence also marks
// the control as already subclassed.
const char kPrevProc[] = "YxVecDlgPrev";

WNDPROC PrevProc(HWND h) { return reinterpret_cast<WNDPROC>(GetPropA(h, kPrevProc)); }

void Subclass(HWND h, WNDPROC proc) {
    // A second pass would store our own procedure as the previous one, and CallWindowProcA would
    // then call itself without end. Since swatches and previews share this property, a control
    // keeps the first of the two procedures it was given.
    if (GetPropA(h, kPrevProc)) return;
    const LONG_PTR old = SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    SetPropA(h, kPrevProc, reinterpret_cast<HANDLE>(old));
}

LRESULT SwatchProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    WNDPROC prev = PrevProc(h);
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT r;
        GetClientRect(h, &r);
        // The colour lives in the control's user data, where MakeSwatch puts it and SwatchColor
        // reads it.
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(h, GWLP_USERDATA)));
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        // The old brush must go back into the device context before ours is deleted, since a GDI
        // object should not be deleted while selected.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
        EndPaint(h, &ps);
        return 0;
    }
    // Puts the original procedure back and drops the property. prev was read at the top, so the
    // original procedure still receives WM_DESTROY below.
    if (m == WM_DESTROY) {
        SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
        RemovePropA(h, kPrevProc);
    }
    return prev ? CallWindowProcA(prev, h, m, w, l) : DefWindowProcA(h, m, w, l);
}

} // namespace

// Serves both to set up a swatch and to recolour it, because Subclass does nothing the second
// time.
void MakeSwatch(HWND hDlg, int nId, COLORREF crColor) {
    HWND c = GetDlgItem(hDlg, nId);
    if (!c) return;
    Subclass(c, SwatchProc);
    SetWindowLongPtrA(c, GWLP_USERDATA, static_cast<LONG_PTR>(crColor));
    InvalidateRect(c, nullptr, TRUE);
}

// A missing control gives 0, which is also the value of black.
COLORREF SwatchColor(HWND hDlg, int nId) {
    HWND c = GetDlgItem(hDlg, nId);
    return c ? static_cast<COLORREF>(GetWindowLongPtrA(c, GWLP_USERDATA)) : 0;
}

void ChooseSwatch(HWND hDlg, int nId, COLORREF *pCustom) {
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = hDlg;
    cc.rgbResult = SwatchColor(hDlg, nId);
    // Must point to 16 COLORREF values. The colour dialog shows them and writes the user's changes
    // back, so the array should outlive the call if they are to be kept.
    cc.lpCustColors = pCustom;
    cc.Flags = CC_RGBINIT;
    if (ChooseColorA(&cc)) {
        MakeSwatch(hDlg, nId, cc.rgbResult);
        InvalidateRect(hDlg, nullptr, TRUE);
    }
}

// ---- messages ---------------------------------------------------------------

int Message(HWND hOwner, int nSlot, const char *pszCaption, const char *pszArg, UINT uType) {
    // Only %s (the argument) and %% are filled: the formats are replaceable
    // by the caller, and anything else in them is shown as it stands.
    std::string text;
    // With the argument "Roads", the text "%s is 100%% full" becomes "Roads is 100% full", while
    // "%d" stays "%d". The argument is not scanned itself, so a layer named "%s" appears
    // literally. At the last character p[1] is the terminator, so the look ahead stays inside the
    // string.
    for (const char *p = Text(nSlot); *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            text += pszArg ? pszArg : "";
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            text += '%';
            ++p;
        } else {
            text += *p;
        }
    }
    HWND focus = GetFocus();
    const int r = MessageBoxA(hOwner, text.c_str(), pszCaption, uType);
    // The window that had the focus may be gone by the time the box closes, hence the check before
    // giving it back.
    if (focus && IsWindow(focus)) SetFocus(focus);
    return r;
}

// A status without a text of its own gets the general message. No argument is passed, so a %s in
// the chosen text is filled with nothing.
void StatusMessage(HWND hOwner, int nStatus, const char *pszCaption) {
    int slot = VECTOR_DLGSTRING_CANNOTFINISHOPERATION;
    switch (nStatus) {
    case YX_ERR_VEC_GROUP_EXISTS: slot = VECTOR_DLGSTRING_GROUP_ALREADY_EXISTS; break;
    case YX_ERR_VEC_GROUP_NOT_FOUND: slot = VECTOR_DLGSTRING_GROUP_NOT_FOUND; break;
    case YX_ERR_VEC_LAYER_EXISTS: slot = VECTOR_DLGSTRING_LAYER_ALREADY_EXISTS; break;
    case YX_ERR_VEC_LAYER_NOT_FOUND: slot = VECTOR_DLGSTRING_LAYER_NOT_FOUND; break;
    case YX_ERR_VEC_LOCKED: slot = VECTOR_DLGSTRING_VECTOR_IS_LOCKED; break;
    case -1: slot = VECTOR_DLGSTRING_NO_MEMORY; break;
    default: break;
    }
    Message(hOwner, slot, pszCaption, nullptr, MB_OK | MB_ICONWARNING);
}

// ---- the preview control ------------------------------------------------------

namespace {

// What one control shows: a drawing or a bitmap, with the other pointer null. Neither is owned or
// freed here, so it must stay valid while the control can still paint.
struct Preview {
    _VECTORHANDLE *pVector = nullptr;
    struct_YORL_Bitmap *pBitmap = nullptr;
};
// Keyed by control. PreviewDrawing and PreviewBitmap add or change entries, and PreviewProc
// removes them on WM_DESTROY.
std::map<HWND, Preview> g_previews;

// The drawing's palette comes first, then that of an allocated bitmap. The handle is borrowed, so
// callers select it but do not delete it.
HPALETTE ShownPalette(const Preview &p) {
    if (p.pVector) return Y_VecGetPalette(p.pVector);
    if (p.pBitmap && (p.pBitmap->uFlags & BITMAP_ALLOCATED)) return p.pBitmap->hPalette;
    return nullptr;
}

void SizeViewport(HWND h, const Preview &p) {
    if (!p.pVector) return;
    RECT wr;
    GetWindowRect(h, &wr);
    // Leaves room for the border: a control 200 wide and 100 high gets the viewport 2, 2, 197, 97.
    const RECT vp{2, 2, wr.right - wr.left - 3, wr.bottom - wr.top - 3};
    Y_VecSetViewport(p.pVector, &vp);
}

// LineTo leaves out the end point. The border lines in PaintBitmap therefore run as a closed ring,
// each starting at the pixel where the one before stopped.
void SysLine(HDC dc, int color, int x0, int y0, int x1, int y1) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(color));
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
}

void PaintBitmap(HWND h, HDC dc, const Preview &p) {
    RECT r;
    GetClientRect(h, &r);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    const int w = r.right, ht = r.bottom;
    RECT inner{0, 0, w - 1, ht - 1};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &inner, face);
    DeleteObject(reinterpret_cast<HGDIOBJ>(face));
    if (p.pBitmap && (p.pBitmap->uFlags & BITMAP_ALLOCATED)) {
        Y_PaintDC(dc, p.pBitmap, nullptr, nullptr, &r, nullptr, SRCCOPY);
    } else {
        // With no allocated bitmap a cross is drawn around the centre. For 120 by 60, c is 20 and
        // the strokes run from 80, 50 to 40, 10 and from 40, 50 to 80, 10.
        const int c = w / 6;
        HPEN pen = CreatePen(PS_SOLID, 4, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
        MoveToEx(dc, w / 2 + c, ht / 2 + c, nullptr);
        LineTo(dc, w / 2 - c, ht / 2 - c);
        MoveToEx(dc, w / 2 - c, ht / 2 + c, nullptr);
        LineTo(dc, w / 2 + c, ht / 2 - c);
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
    }
    // a sunken border
    SysLine(dc, COLOR_BTNSHADOW, 0, ht - 1, 0, 0);
    SysLine(dc, COLOR_BTNSHADOW, 0, 0, w - 1, 0);
    SysLine(dc, COLOR_BTNHIGHLIGHT, w - 1, 0, w - 1, ht - 1);
    SysLine(dc, COLOR_BTNHIGHLIGHT, w - 1, ht - 1, 0, ht - 1);
    // The second ring lies one pixel further in. Both rings come after the bitmap, so they cover
    // its edges.
    SysLine(dc, COLOR_3DDKSHADOW, 1, ht - 2, 1, 1);
    SysLine(dc, COLOR_3DDKSHADOW, 1, 1, w - 2, 1);
    SysLine(dc, COLOR_BTNFACE, w - 2, 1, w - 2, ht - 2);
    SysLine(dc, COLOR_BTNFACE, w - 2, ht - 2, 1, ht - 2);
}

LRESULT PreviewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    WNDPROC prev = PrevProc(h);
    // A control without an entry passes its messages straight to the previous procedure.
    auto it = g_previews.find(h);
    if (it != g_previews.end()) {
        Preview &p = it->second;
        switch (m) {
        case WM_SIZE: SizeViewport(h, p); break;
        // Claims the background is already erased, so the system does not clear it before
        // painting, which would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            // The palette has to be selected and realized before painting for the colours to map
            // to it, and the old one goes back before EndPaint releases the context.
            HPALETTE pal = ShownPalette(p), oldPal = nullptr;
            if (pal) {
                oldPal = SelectPalette(dc, pal, TRUE);
                RealizePalette(dc);
            }
            if (p.pVector)
                Y_VecPaint(dc, p.pVector, 1);
            else
                PaintBitmap(h, dc, p);
            if (oldPal) SelectPalette(dc, oldPal, TRUE);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_QUERYNEWPALETTE:
        case WM_PALETTECHANGED: {
            // The message names the window that caused the change. Reacting to our own change
            // would realize the palette again and could start an endless exchange.
            if (m == WM_PALETTECHANGED && reinterpret_cast<HWND>(w) == h) return 0;
            if (HPALETTE pal = ShownPalette(p)) {
                HDC dc = GetDC(h);
                HPALETTE old = SelectPalette(dc, pal, FALSE);
                RealizePalette(dc);
                SelectPalette(dc, old, TRUE);
                ReleaseDC(h, dc);
            }
            InvalidateRect(h, nullptr, FALSE);
            return TRUE;
        }
        case WM_DESTROY:
            // Erasing the entry ends the life of p, so nothing after this may use it. prev was
            // fetched earlier and still passes the message on.
            g_previews.erase(it);
            SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
            RemovePropA(h, kPrevProc);
            break;
        default: break;
        }
    }
    return prev ? CallWindowProcA(prev, h, m, w, l) : DefWindowProcA(h, m, w, l);
}

} // namespace

// Attaches first, so a failure leaves the control without subclassing or entry. The drawing itself
// is changed: it is bound to this window, its pan is set to zero and its viewport is fitted to the
// control.
bool PreviewDrawing(HWND hCtl, _VECTORHANDLE *pVector, int nEngine) {
    if (!hCtl || !pVector) return false;
    if (Y_VecAttachToWindow(hCtl, pVector, nEngine, 1) != YX_OK) return false;
    const POINT zero{0, 0};
    Y_VecSetPan(pVector, &zero);
    Subclass(hCtl, PreviewProc);
    Preview &p = g_previews[hCtl];
    p.pVector = pVector;
    p.pBitmap = nullptr;
    // Comes after the entry is filled in, because SizeViewport does nothing while pVector is null.
    SizeViewport(hCtl, p);
    return true;
}

// A null bitmap is allowed and shows the cross. Calling again swaps the picture, but nothing is
// redrawn until the control is invalidated, for instance by PreviewRepaint.
bool PreviewBitmap(HWND hCtl, struct_YORL_Bitmap *pBitmap) {
    if (!hCtl) return false;
    Subclass(hCtl, PreviewProc);
    Preview &p = g_previews[hCtl];
    p.pVector = nullptr;
    p.pBitmap = pBitmap;
    return true;
}

void PreviewRepaint(HWND hCtl) {
    if (!hCtl || !IsWindowVisible(hCtl)) return;
    InvalidateRect(hCtl, nullptr, FALSE);
    // Paints at once and does not wait for the message queue to run dry.
    UpdateWindow(hCtl);
}

// Palette messages go to top-level windows, so a dialog has to hand them on to its preview. The
// result tells whether it was a palette message, even when no visible control received it.
bool PreviewPaletteMessage(HWND hCtl, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg != WM_QUERYNEWPALETTE && uMsg != WM_PALETTECHANGED) return false;
    if (hCtl && IsWindowVisible(hCtl)) SendMessageA(hCtl, uMsg, wParam, lParam);
    return true;
}

// ---- resizable dialogs ---------------------------------------------------------

void Resizer::Start(HWND hDlg, HWND hPreviewCtl) {
    // Has to run while the dialog still has its original size, which becomes the smallest allowed
    // one.
    RECT wr;
    GetWindowRect(hDlg, &wr);
    minSize = SIZE{wr.right - wr.left, wr.bottom - wr.top};
    hPreview = hPreviewCtl;
    if (hPreview) {
        RECT cr, pr;
        GetClientRect(hDlg, &cr);
        GetWindowRect(hPreview, &pr);
        POINT br{pr.right, pr.bottom};
        ScreenToClient(hDlg, &br);
        // Margins between the preview and the client area's edges. If the client area is 400 wide
        // and the preview ends at 390, nRight is 10.
        nRight = cr.right - br.x;
        nBottom = cr.bottom - br.y;
    }
}

bool Resizer::Handle(HWND hDlg, UINT uMsg, WPARAM, LPARAM lParam) {
    if (uMsg == WM_GETMINMAXINFO && lParam) {
        auto *mm = reinterpret_cast<MINMAXINFO *>(lParam);
        // Skipped while no size has been recorded, leaving the system's own minimum in place.
        if (minSize.cx > 0) mm->ptMinTrackSize = POINT{minSize.cx, minSize.cy};
        mm->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return true;
    }
    if (uMsg == WM_SIZE && hPreview && minSize.cx > 0) {
        RECT cr, pr;
        GetClientRect(hDlg, &cr);
        GetWindowRect(hPreview, &pr);
        POINT tl{pr.left, pr.top};
        ScreenToClient(hDlg, &tl);
        // The top left corner stays and the margins are kept: with a left edge at 100, nRight 10
        // and a client area grown to 600, the width becomes 490. Negative results are cut to 0 in
        // the next call.
        const int w = cr.right - nRight - tl.x, h = cr.bottom - nBottom - tl.y;
        MoveWindow(hPreview, tl.x, tl.y, w > 0 ? w : 0, h > 0 ? h : 0, FALSE);
        PreviewRepaint(hPreview);
        return true;
    }
    return false;
}

// ---- drawings ------------------------------------------------------------------

int Bracketed(_VECTORHANDLE *pVector, _VECTOREVENT &ev, const std::function<int()> &action) {
    // Sends an event before and after the action. A handler that answers the first with anything
    // but YX_OK stops the action, its answer is returned and no second event follows.
    ev.nSize = VECTOREVENT_SIZE;
    ev.nStatus = VECTOREVENT_STATUS_BEFORE;
    ev.nErrorCode = 1;
    const int r = Y_VecEvent(pVector, &ev);
    if (r != YX_OK) return r;
    const int result = action();
    // Sent even if the action failed, with its result in nErrorCode. The handler's answer is
    // ignored this time, and the action's result is what the caller gets.
    ev.nStatus = VECTOREVENT_STATUS_AFTER;
    ev.nErrorCode = result;
    Y_VecEvent(pVector, &ev);
    return result;
}

int WorkingCopy::Make(_VECTORHANDLE *pFrom) {
    int r = Y_VecInit(&h);
    if (r != YX_OK) return r;
    // Set as soon as Y_VecInit has succeeded, so the destructor also frees the handle when the
    // copy that follows fails.
    made = true;
    return Y_VecCopy(&h, pFrom, 0);
}

WorkingCopy::~WorkingCopy() {
    if (!made) return;
    // the OpenGL engine of the preview locks the drawing it shows, and a
    // locked drawing keeps its layers when freed
    Y_VecSetLocked(&h, 0);
    Y_VecFree(&h);
}

int CopyBackKeepingView(_VECTORHANDLE *pDst, _VECTORHANDLE *pWork, const RECT &rcViewport, const POINT &ptPan) {
    // The copy would delete the caller's palette and put a duplicate in its
    // place; the caller's handle is kept out of its reach and put back.
    HPALETTE kept = pDst->hPalette;
    // With the field null, the copy finds no palette to delete in the destination.
    pDst->hPalette = nullptr;
    const int r = Y_VecCopy(pDst, pWork, VECTOR_FLAGS_REPLACE);
    // Deletes the duplicate that the copy may have left, unless it is the very handle that is
    // being kept.
    if (pDst->hPalette && pDst->hPalette != kept) DeleteObject(reinterpret_cast<HGDIOBJ>(pDst->hPalette));
    pDst->hPalette = kept;
    // The viewport and pan are set back to the values passed in, since the working drawing's own
    // belong to the preview. This happens even if the copy failed, and the copy's status is
    // returned.
    Y_VecSetViewport(pDst, &rcViewport);
    Y_VecSetPan(pDst, &ptPan);
    return r;
}

} // namespace vecdlg

using namespace vecdlg;

// ---- the text table and the font ------------------------------------------------

YX_API int Y_VecDlgGetStringLen(int32_t nIndex, int32_t *pnLength) try {
    // The cast turns a negative index into a large number, -1 into 4294967295, so one comparison
    // rejects both ends.
    if (static_cast<uint32_t>(nIndex) >= static_cast<uint32_t>(kTextCount) || !pnLength) return YX_ERR_PARAMETER;
    *pnLength = static_cast<int32_t>(std::strlen(Text(nIndex)));
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecDlgGetString(int32_t nIndex, char *pszBuffer) try {
    if (static_cast<uint32_t>(nIndex) >= static_cast<uint32_t>(kTextCount) || !pszBuffer) return YX_ERR_PARAMETER;
    const char *t = Text(nIndex);
    // Copies the terminator too, so the buffer must hold one byte more than Y_VecDlgGetStringLen
    // reports.
    std::memcpy(pszBuffer, t, std::strlen(t) + 1);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_VecDlgSetString(int32_t nIndex, const char *pszText) try {
    if (static_cast<uint32_t>(nIndex) >= static_cast<uint32_t>(kTextCount) || !pszText) return YX_ERR_PARAMETER;
    std::free(g_texts[nIndex]);
    g_texts[nIndex] = nullptr;
    // An empty text is kept as a null slot and reads back as "". The old text is already gone
    // here, so a failed strdup below also leaves the slot empty.
    if (!*pszText) return YX_OK;
    g_texts[nIndex] = strdup(pszText);
    return g_texts[nIndex] ? YX_OK : -1;
} YX_CATCH(-1)

YX_API HFONT Y_VecDlgSetFont(HFONT hFont) try {
    // Hands back the previous handle so the caller can restore or delete it. Passing null returns
    // to the default font, and dialogs already prepared keep the font they were given.
    HFONT old = g_callerFont;
    g_callerFont = hFont;
    return old;
} YX_CATCH(0)
