// What the dialogs with a preview share beyond the frame: the working
// record's common part, the modal run, help, the preview item and the
// readers of typed numbers.
#ifndef YX_DIALOGS_FAMILY_H
#define YX_DIALOGS_FAMILY_H

#include "dialogs_internal.h"

#include <yx/yxkernel.h>

#include <functional>
#include <vector>

namespace yxdlg {

// The part every dialog record begins with.
struct Common {
    struct_YORL_Bitmap *bitmap = nullptr;
    uint32_t flags = 0;
    int result = YX_OK;
    YxCOMMDLGHELPCB help = nullptr;
    void *user = nullptr;
    struct_YORL_Bitmap preview{};
    bool cancelled = false;
    int helpCode = 0;
    bool keepPaint = false; // the bitmap's paint settings stay as the caller set them
};

inline bool Allocated(const struct_YORL_Bitmap *p) { return p && (p->uFlags & BITMAP_ALLOCATED); }
// Auto-process and then the preview each need an allocated bitmap.
inline bool BitmapReady(const Common &r, uint32_t uAuto, uint32_t uPreview) {
    if ((r.flags & uAuto) && !Allocated(r.bitmap)) return false;
    return !((r.flags & uPreview) && !Allocated(r.bitmap));
}

// The modal loop on a template of this library with the record as creation
// parameter, the status callback and paint values put aside around it; the
// preview bitmap is freed afterwards. -151 when no dialog could be made,
// else the record's result.
YXDLG_SHARED int RunDialog(HWND hOwner, int nTemplate, DLGPROC proc, Common &rec);
// The record kept in the dialog's user slot.
template <class R>
R *RecordOf(HWND hDlg) {
    return reinterpret_cast<R *>(GetWindowLongPtrA(hDlg, GWLP_USERDATA));
}
// Cancel: the cancelled flag, -150, the dialog ends.
YXDLG_SHARED void Cancel(HWND hDlg, Common &rec);
// Adds the title bar's question mark.
YXDLG_SHARED void AddContextHelp(HWND hDlg);
// WM_HELP: the callback with the dialog's code and the control asked about;
// false (not handled) without a callback.
YXDLG_SHARED bool OnHelp(const Common &rec, LPARAM lParam);
// The Help button.
YXDLG_SHARED void OnHelpButton(const Common &rec);
// A dialog procedure: WM_INITDIALOG without a record ends the dialog with
// 3, else Init runs on the record (which InitDialog keeps in the user slot);
// WM_HELP goes to the help callback; the rest to Message with the record.
template <class R, void (*Init)(HWND, R &), INT_PTR (*Message)(HWND, R *, UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK DialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        if (!l) {
            EndDialog(h, 3);
            return TRUE;
        }
        Init(h, *reinterpret_cast<R *>(l));
        return TRUE;
    }
    R *r = RecordOf<R>(h);
    if (!r) return FALSE;
    if (m == WM_HELP) return OnHelp(*r, l) ? TRUE : FALSE;
    return Message(h, r, m, w, l);
}
// Stores a failing status and ends the dialog as Cancel does.
YXDLG_SHARED void Fail(HWND hDlg, Common &rec, int nStatus);
// WM_DRAWITEM of a preview item: a copy of the preview bitmap, the operation
// on it, drawn and freed; a failing step ends the dialog with its status.
YXDLG_SHARED void PaintPreview(HWND hDlg, Common &rec, const DRAWITEMSTRUCT *pItem,
                               const std::function<int(struct_YORL_Bitmap *)> &op);
// The preview bitmap made from the caller's (PreparePreview) and the item
// painted again; a failure ends the dialog with its status (false).
YXDLG_SHARED bool StartPreview(HWND hDlg, Common &rec, int nId, int nBox, bool bAlways);
// Redraws an item at once (invalidate without erase, then update).
YXDLG_SHARED void Redraw(HWND hDlg, int nId);
// A wrong value: beep, focus the field, select its whole text.
YXDLG_SHARED void Refuse(HWND hDlg, int nId);
// Runs an operation under the wait cursor.
YXDLG_SHARED int Waiting(const std::function<int()> &op);

// The first 15 characters of a field as a decimal number times 100, to the
// nearest integer (halves away from zero); false when it is no number or the
// result lies outside lo..hi (checked before it becomes an integer).
YXDLG_SHARED bool ReadHundredths(const char *pszText, int nLo, int nHi, int *pnValue);
YXDLG_SHARED bool ReadHundredths(HWND hDlg, int nId, int nLo, int nHi, int *pnValue);
// A field as a signed integer within lo..hi.
YXDLG_SHARED bool ReadInt(HWND hDlg, int nId, int nLo, int nHi, int *pnValue);
// Shows v / 100 as "%.2f".
YXDLG_SHARED void ShowHundredths(HWND hDlg, int nId, int nValue);

// The position a scroll code gives from the current value (line, page, the
// two ends, thumb position and track); end of scroll and other codes keep it.
YXDLG_SHARED int ScrollTo(int nCode, int nThumb, int nValue, int nLo, int nHi, int nLine, int nPage);

// The scale's drawing: n bands from the top colour to the bottom colour
// (-13 for n outside 2-256 or an empty rectangle, -1 without a brush), and
// one solid band.
YXDLG_SHARED int Ramp(HDC dc, const RECT &rc, COLORREF top, COLORREF bottom, int n);
YXDLG_SHARED int BandFill(HDC dc, const RECT &rc, COLORREF c);

// Template registration at the first attach.
void RegisterTemplates(HINSTANCE hModule);
void RegisterFileTemplates(HINSTANCE hModule);
// A template of the library: a modal dialog, or a child dialog (DS_CONTROL)
// that another dialog holds; the fonts are the library's.
void RegisterTemplate(HINSTANCE hModule, int nId, short cx, short cy, const std::vector<YxDialogItem> &items,
                      bool bChild);
void EnsureTemplates();

} // namespace yxdlg

#endif
