// The contour-filter dialog: option, threshold, delta direction and maximum
// error, the rows the caller does not ask for collapsed.
#include "family.h"
#include "export_guard.h"

#include <yx/yximgproc.h>

// Lets the user set the contour filter's option, threshold, delta direction and maximum error,
// with a live preview. Y_DlgContourFilter checks the caller's record and puts defaults in place of
// out-of-range numbers, then CtInit fills the controls from it and closes the gaps of unused rows.
// Edits pass through Read and go straight into that same record, which the preview reads at its
// next paint. OK checks the three numbers once more and can run the filter on the caller's bitmap.
static_assert(sizeof(CONTOURDLGPARM) == 18, "the caller's record is packed");

namespace yxdlg {
namespace {

constexpr int kCtHelp = 23001, kCtPreview = 23002, kCtOptionLabel = 23003, kCtOptionList = 23004,
              kCtThresholdLabel = 23005, kCtThreshold = 23006, kCtDeltaLabel = 23007, kCtDelta = 23008,
              kCtErrorLabel = 23009, kCtError = 23010;

struct Contour : Common {
    // The caller's own record, not a copy: CtInit, OnFieldChange and the option list write into it
    // while the dialog is open.
    CONTOURDLGPARM *param = nullptr;
};

// In screen coordinates, so a single result means little; CtInit uses differences between two of
// them.
int Top(HWND h, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(h, id), &r);
    return r.top;
}

// Relies on the row controls having consecutive ids from top to bottom, so that first..last covers
// a row and those below it.
void MoveUp(HWND h, int first, int last, int dy) {
    for (int id = first; id <= last; ++id) MoveControl(h, id, 0, -dy);
}

void ShowRow(HWND h, int label, int field, bool show) {
    ShowWindow(GetDlgItem(h, label), show ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(h, field), show ? SW_SHOW : SW_HIDE);
}

int SelectedOption(HWND h) {
    const auto sel = SendDlgItemMessageA(h, kCtOptionList, CB_GETCURSEL, 0, 0);
    if (sel < 0) return -1;
    return static_cast<int>(SendDlgItemMessageA(h, kCtOptionList, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
}

// The preview copy turned upright, then fitted into the box.
int Prepare(Contour &r) {
    struct_YORL_Bitmap upright;
    // Makes upright a valid empty bitmap before the copy, so the Allocated test at the end is
    // meaningful even if Y_CopyBitmap fails.
    Y_InitBitmap(&upright, 0, 0, 0);
    int st = Y_CopyBitmap(&upright, r.bitmap);
    if (st == YX_OK && upright.nViewPerspective != TOP_LEFT)
        st = Y_ChangeBitmapViewPerspective(&upright, &upright, TOP_LEFT);
    if (st == YX_OK) st = PreparePreview(&upright, &r.preview, 250, true);
    // Reached on success and failure alike, so the intermediate copy does not leak. r.bitmap
    // itself is not turned.
    if (Allocated(&upright)) Y_FreeBitmap(&upright);
    return st;
}

void CtInit(HWND h, Contour &r) {
    const Label labels[] = {{kCtOptionLabel, 123}, {kCtThresholdLabel, 124}, {kCtDeltaLabel, 125}, {kCtErrorLabel, 126}};
    InitDialog(h, &r, 122, labels, 4, kCtHelp, r.help != nullptr, kCtPreview, (r.flags & DLG_CONTOUR_SHOWPREVIEW) != 0);
    if (r.flags & DLG_CONTOUR_95CONTEXTHELP) AddContextHelp(h);
    CONTOURDLGPARM &p = *r.param;
    const bool option = (r.flags & DLG_CONTOUR_OPTION) != 0, threshold = (r.flags & DLG_CONTOUR_THRESHOLD) != 0,
               delta = (r.flags & DLG_CONTOUR_DELTADIRECTION) != 0;
    int match = -1;
    if (option) {
        ShowRow(h, kCtOptionLabel, kCtOptionList, true);
        // Bit o of uOptionFlags offers option o, with its text in slot 127 + o. For flags 0x6 and
        // nOption 2, options 1 and 2 are added and match becomes the index of the second.
        for (int o = 0; o < 5; ++o) {
            if (!(p.uOptionFlags & (1u << o))) continue;
            const auto at = SendDlgItemMessageA(h, kCtOptionList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(127 + o)));
            SendDlgItemMessageA(h, kCtOptionList, CB_SETITEMDATA, static_cast<WPARAM>(at), o);
            if (o == p.nOption) match = static_cast<int>(at);
        }
    }
    // The three moves must run in this order, as the later distances are measured after the
    // earlier moves. With tops 20, 40, 60, 80 and no option or delta row, the first move gives 20,
    // 40, 60 for the rest, and the last brings the error row from 60 to 40.
    if (!option) MoveUp(h, kCtThresholdLabel, kCtError, Top(h, kCtThreshold) - Top(h, kCtOptionList));
    if (!threshold) MoveUp(h, kCtDeltaLabel, kCtError, Top(h, kCtDelta) - Top(h, kCtThreshold));
    if (!delta) MoveUp(h, kCtErrorLabel, kCtError, Top(h, kCtError) - Top(h, kCtDelta));
    ShowRow(h, kCtThresholdLabel, kCtThreshold, threshold);
    ShowRow(h, kCtDeltaLabel, kCtDelta, delta);
    ShowRow(h, kCtErrorLabel, kCtError, (r.flags & DLG_CONTOUR_MAXIMUMERROR) != 0);
    const auto count = SendDlgItemMessageA(h, kCtOptionList, CB_GETCOUNT, 0, 0);
    if (match >= 0) {
        SendDlgItemMessageA(h, kCtOptionList, CB_SETCURSEL, static_cast<WPARAM>(match), 0);
    } else if (count > 0) {
        // The caller's option is not among those offered, so the first entry is taken and written
        // back to keep the record and the list in step: flags 0x6 with nOption 0 give 1.
        SendDlgItemMessageA(h, kCtOptionList, CB_SETCURSEL, 0, 0);
        p.nOption = SelectedOption(h);
    }
    SetDlgItemInt(h, kCtThreshold, static_cast<UINT>(p.nThreshold), FALSE);
    SetDlgItemInt(h, kCtDelta, static_cast<UINT>(p.nDeltaDirection), FALSE);
    SetDlgItemInt(h, kCtError, static_cast<UINT>(p.nMaximumError), FALSE);
    // Comes after the option is settled, since the maximum error is editable for this one option.
    EnableWindow(GetDlgItem(h, kCtError), p.nOption == DLG_CONTOUR_APPROX_COLOR);
    if (r.flags & DLG_CONTOUR_SHOWPREVIEW) {
        const int st = Prepare(r);
        if (st != YX_OK) Fail(h, r, st);
        else InvalidateRect(GetDlgItem(h, kCtPreview), nullptr, FALSE);
    }
}

// An edit field with its inclusive bounds and the record member it feeds. The bounds repeat those
// Y_DlgContourFilter applies to the starting values, so change both together.
struct Field {
    int id, lo, hi;
    int16_t CONTOURDLGPARM::*slot;
};
const Field kFields[] = {{kCtThreshold, 1, 254, &CONTOURDLGPARM::nThreshold},
                         {kCtDelta, 1, 64, &CONTOURDLGPARM::nDeltaDirection},
                         {kCtError, 0, 255, &CONTOURDLGPARM::nMaximumError}};

// False for empty or non-numeric text and for a number out of bounds; *v is written on success
// alone.
bool Read(HWND h, const Field &f, bool isSigned, int *v) {
    BOOL ok = FALSE;
    const UINT raw = GetDlgItemInt(h, f.id, &ok, isSigned ? TRUE : FALSE);
    if (!ok) return false;
    if (isSigned) {
        const int s = static_cast<int>(raw);
        if (s < f.lo || s > f.hi) return false;
        *v = s;
    } else {
        if (raw < static_cast<UINT>(f.lo) || raw > static_cast<UINT>(f.hi)) return false;
        *v = static_cast<int>(raw);
    }
    return true;
}

void OnFieldChange(HWND h, Contour &r, const Field &f) {
    int v;
    if (!Read(h, f, f.id == kCtThreshold, &v)) return Refuse(h, f.id);
    // SetDlgItemInt in CtInit also raises EN_CHANGE. The value then equals the record's, so
    // opening the dialog causes no redraw from here.
    if (r.param->*f.slot == v) return;
    r.param->*f.slot = static_cast<int16_t>(v);
    Redraw(h, kCtPreview);
}

INT_PTR ContourMessage(HWND h, Contour *r, UINT m, WPARAM w, LPARAM l) {
    CONTOURDLGPARM &p = *r->param;
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (code == EN_KILLFOCUS) {
            // Checks the three fields, not just the one losing focus, and stops at the first bad
            // one so that a single field is refused.
            for (const Field &f : kFields) {
                int v;
                if (!Read(h, f, true, &v)) {
                    Refuse(h, f.id);
                    break;
                }
            }
            return TRUE;
        }
        if (id == IDOK) {
            int v[3];
            // Nothing is stored until the three fields have passed; a bad one keeps the dialog
            // open.
            for (int i = 0; i < 3; ++i)
                if (!Read(h, kFields[i], false, &v[i])) {
                    Refuse(h, kFields[i].id);
                    return TRUE;
                }
            for (int i = 0; i < 3; ++i) p.*kFields[i].slot = static_cast<int16_t>(v[i]);
            r->result = YX_OK;
            if (r->flags & DLG_CONTOUR_AUTOPROCESS)
                r->result = Waiting([&] {
                    return Y_ContourFilterBitmap(r->bitmap, p.nThreshold, p.nDeltaDirection, p.nMaximumError, p.nOption);
                });
            EndDialog(h, IDOK);
        } else if (id == IDCANCEL) {
            Cancel(h, *r);
        } else if (id == kCtHelp) {
            OnHelpButton(*r);
        } else if (id == kCtOptionList) {
            const int o = SelectedOption(h);
            // This branch takes whatever notification the list sends, so comparing with the
            // current option filters out those that change nothing.
            if (o >= 0 && o != p.nOption) {
                EnableWindow(GetDlgItem(h, kCtError), o == DLG_CONTOUR_APPROX_COLOR);
                p.nOption = o;
                Redraw(h, kCtPreview);
            }
        } else if (code == EN_CHANGE) {
            for (const Field &f : kFields)
                if (f.id == id) OnFieldChange(h, *r, f);
        }
        return TRUE;
    }
    case WM_DRAWITEM:
        if (static_cast<int>(w) == kCtPreview)
            PaintPreview(h, *r, reinterpret_cast<const DRAWITEMSTRUCT *>(l), [&p](struct_YORL_Bitmap *b) {
                return Y_ContourFilterBitmap(b, p.nThreshold, p.nDeltaDirection, p.nMaximumError, p.nOption);
            });
        return TRUE;
    default: return FALSE;
    }
}

} // namespace
} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgContourFilter(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, CONTOURDLGPARM *pParam, uint32_t uFlags,
                              YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pParam) return YX_ERR_PARAMETER;
    // An unknown option is refused, while the three numbers below are replaced by defaults: a
    // threshold of 0 becomes 15, a delta direction of 65 becomes 35.
    if (pParam->nOption < 0 || pParam->nOption > 4) return YX_ERR_PARAMETER;
    if (pParam->nMaximumError < 0 || pParam->nMaximumError > 255) pParam->nMaximumError = 5;
    if (pParam->nDeltaDirection < 1 || pParam->nDeltaDirection > 64) pParam->nDeltaDirection = 35;
    if (pParam->nThreshold < 1 || pParam->nThreshold > 254) pParam->nThreshold = 15;
    Contour r;
    r.bitmap = pBitmap;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_CONTOUR;
    r.param = pParam;
    if ((uFlags & DLG_CONTOUR_SHOWPREVIEW) && !Allocated(pBitmap)) return YX_ERR_BITMAP;
    if ((uFlags & DLG_CONTOUR_AUTOPROCESS) && !Allocated(pBitmap)) return YX_ERR_BITMAP;
    // 0x1F covers the five options CtInit can list; with none of these bits set the requested list
    // would be empty.
    if ((uFlags & DLG_CONTOUR_OPTION) && !(pParam->uOptionFlags & 0x1Fu)) return YX_ERR_PARAMETER;
    return RunDialog(hWndOwner, 23000, DialogProc<Contour, CtInit, ContourMessage>, r);
} YX_CATCH(-1)
