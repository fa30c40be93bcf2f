// The four single-value image-operation dialogs: gamma, noise, emboss and
// intensity range. One procedure serves them all; a table says which
// controls, texts and operation each one has.
#include "family.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>
#include <yx/yximgproc.h>

namespace yxdlg {
namespace {

// The values index kKinds, so the order here and the order of the table's rows must be the same.
enum Kind { kGamma, kNoise, kEmboss, kRange };

struct SingleKind {
    int tpl, caption, helpCode;
    int edit1, bar1, edit2, bar2; // the second pair only for the range
    int choice;                   // the channel combo box or the direction list
    int preview, helpId;
    int lo, hi;
    Label labels[2];
    int nLabels;
    uint32_t opCode;
};

// A 0 stands for a control the dialog does not have. The limits are in the edit's own units: gamma
// runs from 1 to 499, shown as 0.01 to 4.99, while noise and emboss use 0 to 100 and are
// multiplied by ten for the operation.
const SingleKind kKinds[] = {
    {21700, 120, DLG_HELP_GETGAMMA, 21701, 21702, 0, 0, 0, 21703, 21704, 1, 499, {{21705, 121}, {0, 0}}, 1,
     DLG_IMG_GAMMACORRECT},
    {21600, 117, DLG_HELP_GETNOISE, 21601, 21602, 0, 0, 21603, 21604, 21605, 0, 100, {{21606, 118}, {21607, 119}}, 2,
     DLG_IMG_ADDNOISE},
    {21301, 111, DLG_HELP_GETEMBOSS, 21303, 21304, 0, 0, 21302, 21305, 21306, 0, 100, {{21307, 112}, {21308, 113}},
     2, DLG_IMG_EMBOSS},
    {21400, 114, DLG_HELP_GETRANGE, 21401, 21402, 21403, 21404, 0, 21405, 21406, 0, 255, {{21407, 115}, {21408, 116}},
     2, DLG_IMG_INTENSITYDETECT},
};

// Record of one run, filled by Make and the entry point. a and b hold the last valid input in the
// edit's units, until OnOk scales a for noise and emboss.
struct Single : Common {
    Kind kind = kGamma;
    int a = 0, b = 0; // gamma | level, channel | depth, direction | low, high
    bool byScroll = false;
};

// Takes a and b as arguments instead of from r, so that OnOk can pass what it has just read. A
// noise level of 25 goes out as 250; emboss takes its direction, b, first.
int Apply(const Single &r, struct_YORL_Bitmap *bmp, int a, int b) {
    switch (r.kind) {
    case kGamma: return Y_GammaCorrectBitmap(bmp, a);
    case kNoise: return Y_AddBitmapNoise(bmp, static_cast<uint32_t>(a) * 10, static_cast<uint32_t>(b));
    case kEmboss: return Y_EmbossBitmap(bmp, static_cast<uint32_t>(b), static_cast<uint32_t>(a) * 10);
    case kRange: return Y_IntensityDetectBitmap(bmp, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    }
    return YX_ERR_PARAMETER;
}

// Gamma is typed with decimals and kept as hundredths, 1.25 being 125; the other kinds are whole
// numbers. The limits apply to the kept value.
bool ReadField(const Single &r, HWND h, int id, int *v) {
    const SingleKind &k = kKinds[r.kind];
    return r.kind == kGamma ? ReadHundredths(h, id, k.lo, k.hi, v) : ReadInt(h, id, k.lo, k.hi, v);
}

void ShowField(const Single &r, HWND h, int id, int v) {
    if (r.kind == kGamma) ShowHundredths(h, id, v);
    else SetDlgItemInt(h, id, static_cast<UINT>(v), TRUE);
}

void Init(HWND h, Single &rec) {
    Single *r = &rec;
    const SingleKind &k = kKinds[r->kind];
    InitDialog(h, r, k.caption, k.labels, k.nLabels, k.helpId, r->help != nullptr, k.preview,
               (r->flags & DLG_IMG_SHOWPREVIEW) != 0);
    if (r->flags & DLG_IMG_95CONTEXTHELP) AddContextHelp(h);
    r->cancelled = r->byScroll = false;
    SetScrollRange(GetDlgItem(h, k.bar1), SB_CTL, k.lo, k.hi, FALSE);
    SetScrollPos(GetDlgItem(h, k.bar1), SB_CTL, r->a, TRUE);
    if (k.bar2) {
        SetScrollRange(GetDlgItem(h, k.bar2), SB_CTL, k.lo, k.hi, FALSE);
        SetScrollPos(GetDlgItem(h, k.bar2), SB_CTL, r->b, TRUE);
    }
    // Filling an edit sends EN_CHANGE, and OnEditChange writes to the same fields, so both values
    // are kept aside and restored before the lists use them.
    const int a = r->a, b = r->b;
    ShowField(*r, h, k.edit1, a);
    if (k.edit2) ShowField(*r, h, k.edit2, b);
    r->a = a, r->b = b;
    if (r->kind == kNoise) {
        // The four texts are added in channel order, so the list index is the channel number
        // itself and b can select it directly; the eight emboss directions work alike. This needs
        // a box that does not sort.
        for (int i = 0; i < 4; ++i) SendDlgItemMessageA(h, k.choice, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(64 + i)));
        SendDlgItemMessageA(h, k.choice, CB_SETCURSEL, static_cast<WPARAM>(r->b), 0);
    } else if (r->kind == kEmboss) {
        for (int i = 0; i < 8; ++i) SendDlgItemMessageA(h, k.choice, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(44 + i)));
        SendDlgItemMessageA(h, k.choice, LB_SETCURSEL, static_cast<WPARAM>(r->b), 0);
    }
    if ((r->flags & DLG_IMG_SHOWPREVIEW) && Allocated(r->bitmap)) StartPreview(h, *r, k.preview, 250, false);
}

// The value an edit stands for: the first edit is a, the second b.
int &Slot(Single &r, int edit) { return edit == kKinds[r.kind].edit1 ? r.a : r.b; }

void OnEditChange(HWND h, Single &r, int edit) {
    const SingleKind &k = kKinds[r.kind];
    int v;
    // Text that does not read as a number in range leaves the value, the thumb and the preview as
    // they were.
    if (!ReadField(r, h, edit, &v)) return;
    Slot(r, edit) = v;
    if (!r.byScroll) SetScrollPos(GetDlgItem(h, edit == k.edit1 ? k.bar1 : k.bar2), SB_CTL, v, TRUE);
    r.byScroll = false;
    Redraw(h, k.preview);
}

void OnScroll(HWND h, Single &r, HWND bar, int code, int thumb) {
    const SingleKind &k = kKinds[r.kind];
    // Any bar other than the first is taken for the second, whose edit is 0 in the kinds that have
    // one pair; those return here.
    const int edit = GetDlgCtrlID(bar) == k.bar1 ? k.edit1 : k.edit2;
    if (!edit) return;
    int v;
    if (!ReadField(r, h, edit, &v)) {
        // A gamma edit without a valid number starts again from 1, that is 0.01; the other kinds
        // ignore the bar until the text is corrected.
        if (r.kind != kGamma) return;
        v = 1;
    }
    v = ScrollTo(code, thumb, v, k.lo, k.hi, 1, 10);
    // Leaving before byScroll is set matters: an unchanged value writes no edit, so no
    // notification would clear the flag.
    if (v == Slot(r, edit)) return;
    Slot(r, edit) = v;
    r.byScroll = true;
    ShowField(r, h, edit, v);
    SetScrollPos(bar, SB_CTL, v, TRUE);
}

void OnOk(HWND h, Single &r) {
    const SingleKind &k = kKinds[r.kind];
    int a, b = r.b;
    if (!ReadField(r, h, k.edit1, &a)) return Refuse(h, k.edit1);
    if (k.edit2 && !ReadField(r, h, k.edit2, &b)) return Refuse(h, k.edit2);
    if (r.kind == kNoise) b = static_cast<int>(SendDlgItemMessageA(h, k.choice, CB_GETCURSEL, 0, 0));
    if (r.kind == kEmboss) b = static_cast<int>(SendDlgItemMessageA(h, k.choice, LB_GETCURSEL, 0, 0));
    // Both messages return -1 when nothing is selected; the stored choice is then kept.
    if (b < 0) b = r.b;
    r.a = a, r.b = b;
    r.result = YX_OK;
    if (r.flags & DLG_IMG_AUTOPROCESS) r.result = Waiting([&] { return Apply(r, r.bitmap, a, b); });
    // Scaled only after Apply, which multiplies by ten itself: a depth of 25 is processed as 250
    // and also handed to the caller as 250.
    if (r.kind == kNoise || r.kind == kEmboss) r.a = a * 10;
    EndDialog(h, IDOK);
}

INT_PTR SingleMessage(HWND h, Single *r, UINT m, WPARAM w, LPARAM l) {
    const SingleKind &k = kKinds[r->kind];
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (id == IDOK) OnOk(h, *r);
        else if (id == IDCANCEL) {
            Cancel(h, *r);
        } else if (id == k.helpId) OnHelpButton(*r);
        else if ((id == k.edit1 || (k.edit2 && id == k.edit2)) && code == EN_CHANGE) OnEditChange(h, *r, id);
        else if (r->kind == kNoise && id == k.choice) {
            const int sel = static_cast<int>(SendDlgItemMessageA(h, id, CB_GETCURSEL, 0, 0));
            // The notification code is not checked, so opening or closing the box comes here too;
            // comparing with b keeps those from repainting.
            if (sel >= 0 && sel != r->b) {
                r->b = sel;
                Redraw(h, k.preview);
            }
        } else if (r->kind == kEmboss && id == k.choice && code == LBN_SELCHANGE) {
            int depth;
            // The new direction is taken only together with a readable depth, because the preview
            // needs both.
            if (!ReadField(*r, h, k.edit1, &depth)) {
                Refuse(h, k.edit1);
            } else {
                r->a = depth;
                r->b = static_cast<int>(SendDlgItemMessageA(h, id, LB_GETCURSEL, 0, 0));
                Redraw(h, k.preview);
            }
        }
        return TRUE;
    }
    case WM_HSCROLL:
        OnScroll(h, *r, reinterpret_cast<HWND>(l), LOWORD(w), static_cast<int16_t>(HIWORD(w)));
        return TRUE;
    case WM_DRAWITEM:
        if (static_cast<int>(w) == k.preview)
            PaintPreview(h, *r, reinterpret_cast<const DRAWITEMSTRUCT *>(l),
                         [r](struct_YORL_Bitmap *b) { return Apply(*r, b, r->a, r->b); });
        return TRUE;
    default: return FALSE;
    }
}

int RunSingle(HWND owner, Single &r) {
    return RunDialog(owner, kKinds[r.kind].tpl, DialogProc<Single, Init, SingleMessage>, r);
}

// Common part of the four entry points. They set a and b on the result, check the bitmap and only
// then open the dialog.
Single Make(Kind kind, struct_YORL_Bitmap *bmp, uint32_t flags, YxCOMMDLGHELPCB help, void *user) {
    Single r;
    r.kind = kind;
    r.bitmap = bmp;
    r.flags = flags | kKinds[kind].opCode;
    r.help = help;
    r.user = user;
    r.helpCode = kKinds[kind].helpCode;
    return r;
}

} // namespace
} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgGetGamma(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, uint32_t *puGamma, uint32_t uFlags,
                         YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!puGamma) return YX_ERR_PARAMETER;
    Single r = Make(kGamma, pBitmap, uFlags, pfnHelp, pUserData);
    // An unusable gamma, 0 or above 499, opens the dialog at 100, which is 1.00.
    r.a = (*puGamma == 0 || *puGamma > 499) ? 100 : static_cast<int>(*puGamma);
    if (!BitmapReady(r, DLG_IMG_AUTOPROCESS, DLG_IMG_SHOWPREVIEW)) return YX_ERR_BITMAP;
    const int st = RunSingle(hWndOwner, r);
    // Gamma goes back only on success; the other three entry points write their values back
    // whatever status the dialog returns.
    if (st == YX_OK) *puGamma = static_cast<uint32_t>(r.a);
    return st;
} YX_CATCH(-1)

YX_API int Y_DlgGetNoise(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, uint32_t *puRange, uint32_t *puChannel,
                         uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!puRange || !puChannel) return YX_ERR_PARAMETER;
    if (*puChannel > 3) *puChannel = 0;
    // The level comes in as 0 to 100 but goes out after OK as 0 to 1000, so it has to be divided
    // by ten before it is passed in again; 250 would be reset to 0 here.
    if (*puRange > 100) *puRange = 0;
    Single r = Make(kNoise, pBitmap, uFlags, pfnHelp, pUserData);
    r.a = static_cast<int>(*puRange);
    r.b = static_cast<int>(*puChannel);
    if (!BitmapReady(r, DLG_IMG_AUTOPROCESS, DLG_IMG_SHOWPREVIEW)) return YX_ERR_BITMAP;
    const int st = RunSingle(hWndOwner, r);
    *puRange = static_cast<uint32_t>(r.a);
    *puChannel = static_cast<uint32_t>(r.b);
    return st;
} YX_CATCH(-1)

YX_API int Y_DlgGetEmboss(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, uint32_t *puDirection, uint32_t *puDepth,
                          uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!puDirection || !puDepth) return YX_ERR_PARAMETER;
    if (*puDirection > 7) *puDirection = 0;
    Single r = Make(kEmboss, pBitmap, uFlags, pfnHelp, pUserData);
    r.a = *puDepth > 100 ? 0 : static_cast<int>(*puDepth);
    r.b = static_cast<int>(*puDirection);
    if (!BitmapReady(r, DLG_IMG_AUTOPROCESS, DLG_IMG_SHOWPREVIEW)) return YX_ERR_BITMAP;
    const int st = RunSingle(hWndOwner, r);
    *puDirection = static_cast<uint32_t>(r.b);
    *puDepth = static_cast<uint32_t>(r.a);
    return st;
} YX_CATCH(-1)

YX_API int Y_DlgGetRange(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, uint32_t *puLow, uint32_t *puHigh,
                         uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!puLow || !puHigh) return YX_ERR_PARAMETER;
    // Out-of-range limits go to the ends of the scale: low becomes 0 and high 255.
    if (*puLow > 255) *puLow = 0;
    if (*puHigh > 255) *puHigh = 255;
    Single r = Make(kRange, pBitmap, uFlags, pfnHelp, pUserData);
    r.a = static_cast<int>(*puLow);
    r.b = static_cast<int>(*puHigh);
    if (!BitmapReady(r, DLG_IMG_AUTOPROCESS, DLG_IMG_SHOWPREVIEW)) return YX_ERR_BITMAP;
    const int st = RunSingle(hWndOwner, r);
    *puLow = static_cast<uint32_t>(r.a);
    *puHigh = static_cast<uint32_t>(r.b);
    return st;
} YX_CATCH(-1)
