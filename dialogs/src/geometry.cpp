// The rotate/shear and resize dialogs.
#include "family.h"
#include "export_guard.h"

#include <yx/yxkernel.h>

namespace yxdlg {
namespace {

constexpr int kAngEdit = 21901, kAngBar = 21902, kAngCheck = 21903, kAngPreview = 21904, kAngHelp = 21905,
              kAngColor = 21906, kAngSwatch = 21907, kAngLabel = 21908, kAngNone = 21909, kAngResample = 21910,
              kAngBicubic = 21911;
constexpr int kSizeKeep = 21501, kSizeWEdit = 21502, kSizeWBar = 21503, kSizeHEdit = 21504, kSizeHBar = 21505,
              kSizeHelp = 21506, kSizeWLabel = 21507, kSizeHLabel = 21508;
// Also the largest signed 16-bit number, so a side fits the thumb position that WM_HSCROLL carries
// without being scaled down.
constexpr int kMaxSide = 32767;

// One table of custom colours for the life of the library.
COLORREF g_customColors[16];

// State of one rotate or shear dialog. Y_DlgGetAngle fills it, the message handlers change it
// while the dialog runs, and the entry point copies the results back to the caller. Angles are in
// hundredths, so 4500 is shown as 45.00; resize counts for a rotation and horizontal for a shear,
// though both are set from the one check box.
struct Angle : Common {
    uint32_t op = 0; // DLG_IMG_ROTATE or DLG_IMG_SHEAR
    int angle = 0, limit = 36000;
    uint32_t resize = 0, horizontal = 0;
    COLORREF back = 0;
    uint32_t quality = 0;
    // Set by AngleScroll just before it writes the edit, so that the EN_CHANGE handler leaves the
    // thumb alone.
    bool byScroll = false;
};

bool Rotating(const Angle &r) { return r.op == DLG_IMG_ROTATE; }

int ApplyAngle(const Angle &r, struct_YORL_Bitmap *b) {
    if (Rotating(r)) return Y_RotateBitmap(b, r.angle, (r.resize ? ROTATE_RESIZE : 0u) | r.quality, r.back);
    return Y_ShearBitmap(b, r.angle, r.horizontal ? 1 : 0, r.back);
}

void AngleInit(HWND h, Angle &r) {
    const Label labels[] = {{kAngColor, 110}, {kAngLabel, 109}, {kAngNone, 2877}, {kAngResample, 2878}, {kAngBicubic, 2879},
                            {kAngCheck, Rotating(r) ? 92 : 94}};
    InitDialog(h, &r, Rotating(r) ? 91 : 93, labels, 6, kAngHelp, r.help != nullptr, kAngPreview,
               (r.flags & DLG_IMG_SHOWPREVIEW) != 0);
    if (r.flags & DLG_IMG_95CONTEXTHELP) AddContextHelp(h);
    r.cancelled = r.byScroll = false;
    r.limit = Rotating(r) ? 36000 : 4500;
    if (r.flags & DLG_IMG_SHOWRESIZEOPT) {
        for (int id : {kAngNone, kAngResample, kAngBicubic}) ShowWindow(GetDlgItem(h, id), SW_SHOW);
        const int on = r.quality == ROTATE_RESAMPLE ? kAngResample : r.quality == ROTATE_BICUBIC ? kAngBicubic : kAngNone;
        CheckRadioButton(h, kAngNone, kAngBicubic, on);
    }
    if (r.flags & DLG_IMG_HIDEBACKCOLOR) {
        ShowWindow(GetDlgItem(h, kAngColor), SW_HIDE);
        ShowWindow(GetDlgItem(h, kAngSwatch), SW_HIDE);
    }
    // The bar runs in tenths while the record holds hundredths: -3600 to 3600 for a rotation. The
    // full 36000 would not fit the 16-bit thumb position of a scroll message.
    HWND bar = GetDlgItem(h, kAngBar);
    SetScrollRange(bar, SB_CTL, -r.limit / 10, r.limit / 10, FALSE);
    SetScrollPos(bar, SB_CTL, r.angle / 10, TRUE);
    // Writing the edit sends EN_CHANGE at once, and its handler stores what it reads into r.angle,
    // so the starting value is kept aside and put back.
    const int angle = r.angle;
    ShowHundredths(h, kAngEdit, angle);
    r.angle = angle;
    CheckDlgButton(h, kAngCheck, r.resize ? BST_CHECKED : BST_UNCHECKED);
    if ((r.flags & DLG_IMG_SHOWPREVIEW) && Allocated(r.bitmap)) StartPreview(h, r, kAngPreview, 250, false);
}

// Steps from the number now in the edit, not from the stored angle; text that is not a number
// within the limit makes the bar do nothing.
void AngleScroll(HWND h, Angle &r, int code, int thumb) {
    int v;
    if (!ReadHundredths(h, kAngEdit, -r.limit, r.limit, &v)) return;
    // The thumb comes in tenths and is scaled back: position -450 becomes -4500, which is -45.00.
    // The steps 100 and 1000 are 1.00 and 10.00.
    v = ScrollTo(code, thumb * 10, v, -r.limit, r.limit, 100, 1000);
    r.byScroll = true;
    ShowHundredths(h, kAngEdit, v);
    SetScrollPos(GetDlgItem(h, kAngBar), SB_CTL, v / 10, TRUE);
}

// A cancelled colour dialog leaves the back colour as it was. Otherwise both the swatch and the
// preview are redrawn, as the colour is an argument of the operation itself.
void PickColor(HWND h, Angle &r) {
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = h;
    cc.rgbResult = r.back;
    cc.lpCustColors = g_customColors;
    cc.Flags = CC_RGBINIT;
    if (!ChooseColorA(&cc)) return;
    r.back = cc.rgbResult;
    Redraw(h, kAngSwatch);
    Redraw(h, kAngPreview);
}

INT_PTR AngleMessage(HWND h, Angle *r, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (id == IDOK) {
            int v;
            if (!ReadHundredths(h, kAngEdit, -r->limit, r->limit, &v)) {
                Refuse(h, kAngEdit);
                return TRUE;
            }
            // A full turn becomes none: 36000 and -36000 both give 0, while 35999 stays. A shear,
            // at most 4500 either way, passes unchanged.
            r->angle = v % 36000;
            r->resize = r->horizontal = IsDlgButtonChecked(h, kAngCheck) == BST_CHECKED ? 1u : 0u;
            r->result = YX_OK;
            if (r->flags & DLG_IMG_AUTOPROCESS) r->result = Waiting([&] { return ApplyAngle(*r, r->bitmap); });
            EndDialog(h, IDOK);
        } else if (id == IDCANCEL) {
            // Y_DlgGetAngle copies the angle back whatever the status, so a cancelled dialog gives
            // the caller 0 and not the last angle tried.
            r->angle = 0;
            Cancel(h, *r);
        } else if (id == kAngHelp) {
            OnHelpButton(*r);
        } else if (id == kAngEdit && code == EN_CHANGE) {
            int v;
            // Half-typed or out-of-range text is ignored here and refused only at OK. An unchanged
            // value causes no repaint.
            if (ReadHundredths(h, kAngEdit, -r->limit, r->limit, &v) && v != r->angle) {
                r->angle = v;
                if (r->byScroll) r->byScroll = false;
                else SetScrollPos(GetDlgItem(h, kAngBar), SB_CTL, v / 10, TRUE);
                Redraw(h, kAngPreview);
            }
        } else if (id == kAngCheck && code == BN_CLICKED) {
            // Zeroed before the edit is written: the EN_CHANGE that follows then reads 0, finds
            // nothing changed and does nothing, so the thumb and preview are updated explicitly
            // below.
            r->angle = 0;
            r->resize = r->horizontal = IsDlgButtonChecked(h, kAngCheck) == BST_CHECKED ? 1u : 0u;
            SetDlgItemTextA(h, kAngEdit, "0.00");
            SetScrollPos(GetDlgItem(h, kAngBar), SB_CTL, 0, TRUE);
            Redraw(h, kAngPreview);
        } else if ((id == kAngColor || id == kAngSwatch) && code == BN_CLICKED) {
            PickColor(h, *r);
        } else if ((id == kAngNone || id == kAngResample || id == kAngBicubic) && code == BN_CLICKED) {
            r->quality = IsDlgButtonChecked(h, kAngNone) == BST_CHECKED       ? 0u
                         : IsDlgButtonChecked(h, kAngResample) == BST_CHECKED ? static_cast<uint32_t>(ROTATE_RESAMPLE)
                         : IsDlgButtonChecked(h, kAngBicubic) == BST_CHECKED  ? static_cast<uint32_t>(ROTATE_BICUBIC)
                                                                              : r->quality;
        }
        return TRUE;
    }
    // HIWORD is unsigned, so the cast restores the sign: a thumb at -450 arrives as 65086.
    case WM_HSCROLL: AngleScroll(h, *r, LOWORD(w), static_cast<int16_t>(HIWORD(w))); return TRUE;
    case WM_DRAWITEM: {
        const auto *d = reinterpret_cast<const DRAWITEMSTRUCT *>(l);
        if (r->cancelled || !d) return TRUE;
        if (static_cast<int>(w) == kAngSwatch) ColorSwatch(d->hDC, d->rcItem, r->back);
        else if (static_cast<int>(w) == kAngPreview)
            PaintPreview(h, *r, d, [r](struct_YORL_Bitmap *b) { return ApplyAngle(*r, b); });
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---- resize ----------------------------------------------------------------

struct Size : Common {
    uint32_t op = 0;
    // The reference pair is the size the dialog opened with and fixes the ratio for Follow; later
    // edits do not update it.
    int width = 0, height = 0, refWidth = 1, refHeight = 1;
    bool keep = false;
};

// Sets the other dimension's edit and thumb without its notification
// changing anything back.
void Follow(HWND h, Size &r, bool fromWidth) {
    const bool keep = r.keep;
    // SetDlgItemInt sends EN_CHANGE at once, and SizeEdit would follow back with keep on. Rounding
    // makes that harmful: from a 1000x10 reference, width 333 gives height 3, which would turn the
    // width into 300.
    r.keep = false;
    if (fromWidth) {
        // MulDiv multiplies in 64 bits and rounds to nearest: with a 640x480 reference, width 321
        // gives 240.75 and so height 241.
        r.height = MulDiv(r.width, r.refHeight, r.refWidth);
        SetDlgItemInt(h, kSizeHEdit, static_cast<UINT>(r.height), TRUE);
        SetScrollPos(GetDlgItem(h, kSizeHBar), SB_CTL, r.height, TRUE);
    } else {
        r.width = MulDiv(r.height, r.refWidth, r.refHeight);
        SetDlgItemInt(h, kSizeWEdit, static_cast<UINT>(r.width), TRUE);
        SetScrollPos(GetDlgItem(h, kSizeWBar), SB_CTL, r.width, TRUE);
    }
    r.keep = keep;
}

void SizeInit(HWND h, Size &r) {
    const Label labels[] = {{kSizeWLabel, 107}, {kSizeHLabel, 108}, {kSizeKeep, 106}};
    const int caption = r.op == DLG_IMG_RESIZE ? 61 : r.op == DLG_IMG_RESAMPLE ? 62 : 63;
    InitDialog(h, &r, caption, labels, 3, kSizeHelp, r.help != nullptr, 0, false);
    if (r.flags & DLG_IMG_95CONTEXTHELP) AddContextHelp(h);
    // Clamped before it becomes the reference, so neither divisor in Follow can be 0; a caller's 0
    // or negative size opens as 1.
    r.width = std::clamp(r.width, 1, kMaxSide);
    r.height = std::clamp(r.height, 1, kMaxSide);
    r.refWidth = r.width, r.refHeight = r.height;
    // Off until both edits are filled, so that neither write makes the other side follow; the box
    // is then checked to match keep.
    r.keep = false;
    const int width = r.width, height = r.height;
    for (int bar : {kSizeWBar, kSizeHBar}) SetScrollRange(GetDlgItem(h, bar), SB_CTL, 1, kMaxSide, FALSE);
    SetScrollPos(GetDlgItem(h, kSizeWBar), SB_CTL, width, TRUE);
    SetScrollPos(GetDlgItem(h, kSizeHBar), SB_CTL, height, TRUE);
    SetDlgItemInt(h, kSizeWEdit, static_cast<UINT>(width), TRUE);
    SetDlgItemInt(h, kSizeHEdit, static_cast<UINT>(height), TRUE);
    r.width = width, r.height = height;
    r.keep = true;
    CheckDlgButton(h, kSizeKeep, BST_CHECKED);
}

void SizeEdit(HWND h, Size &r, bool isWidth) {
    int v;
    // An empty or out-of-range edit, common while typing, leaves the record, the thumb and the
    // other side at their last valid state.
    if (!ReadInt(h, isWidth ? kSizeWEdit : kSizeHEdit, 1, kMaxSide, &v)) return;
    if (isWidth) r.width = v;
    else r.height = v;
    SetScrollPos(GetDlgItem(h, isWidth ? kSizeWBar : kSizeHBar), SB_CTL, v, TRUE);
    if (r.keep) Follow(h, r, isWidth);
}

void SizeScroll(HWND h, Size &r, HWND bar, int code, int thumb) {
    const bool isWidth = GetDlgCtrlID(bar) == kSizeWBar;
    const int edit = isWidth ? kSizeWEdit : kSizeHEdit;
    int &cur = isWidth ? r.width : r.height;
    int v;
    if (ReadInt(h, edit, 1, kMaxSide, &v)) cur = v;
    v = ScrollTo(code, thumb, cur, 1, kMaxSide, 1, 100);
    SetDlgItemInt(h, edit, static_cast<UINT>(v), TRUE); // its notification makes the other side follow
    cur = v;
    SetScrollPos(bar, SB_CTL, v, TRUE);
}

INT_PTR SizeMessage(HWND h, Size *r, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (id == IDOK) {
            int width, height;
            if (!ReadInt(h, kSizeWEdit, 1, kMaxSide, &width)) {
                Refuse(h, kSizeWEdit);
                return TRUE;
            }
            // The height is checked too, even when it was followed, because a followed side can
            // leave the range: with a 10x1 reference, width 4 gives height 0, which is refused
            // here.
            if (!ReadInt(h, kSizeHEdit, 1, kMaxSide, &height)) {
                Refuse(h, kSizeHEdit);
                return TRUE;
            }
            r->width = width, r->height = height;
            r->result = YX_OK;
            if ((r->flags & DLG_IMG_AUTOPROCESS) && Allocated(r->bitmap)) {
                const uint32_t method = r->op == DLG_IMG_RESIZE     ? RESIZE_NORMAL
                                        : r->op == DLG_IMG_RESAMPLE ? RESIZE_FAVORBLACK_OR_RESAMPLE
                                                                    : RESIZE_FAVORBLACK_OR_BICUBIC;
                r->result = Waiting([&] { return Y_SizeBitmap(r->bitmap, width, height, method); });
            }
            EndDialog(h, IDOK);
        } else if (id == IDCANCEL) {
            r->result = YX_ERR_DLG_CANCELLED;
            EndDialog(h, IDCANCEL);
        } else if (id == kSizeHelp) {
            OnHelpButton(*r);
        } else if (id == kSizeKeep && code == BN_CLICKED) {
            r->keep = !r->keep;
            // Turning the lock on adjusts the height to the current width by the opening ratio,
            // not by the ratio the sides had while it was off.
            if (r->keep) Follow(h, *r, true);
        } else if ((id == kSizeWEdit || id == kSizeHEdit) && code == EN_CHANGE) {
            SizeEdit(h, *r, id == kSizeWEdit);
        }
        return TRUE;
    }
    case WM_HSCROLL:
        SizeScroll(h, *r, reinterpret_cast<HWND>(l), LOWORD(w), static_cast<int16_t>(HIWORD(w)));
        return TRUE;
    default: return FALSE;
    }
}

} // namespace
} // namespace yxdlg

using namespace yxdlg;

// Validates the request, runs the dialog and writes the results back. Option bits are taken off
// the flags one by one, and what remains must equal one operation code exactly, so a call with an
// unknown extra bit gets YX_ERR_PARAMETER and no dialog.
YX_API int Y_DlgGetAngle(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, int32_t *pnAngle, uint32_t *puFlag,
                         uint32_t *puResizeFlags, COLORREF *pcrBack, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp,
                         void *pUserData) try {
    if (!pnAngle || !puFlag || !pcrBack) return YX_ERR_PARAMETER;
    uint32_t op;
    // Rotation needs both low bits and is tested first; otherwise the value 4 means shear. With
    // only 1 or 2 set the call is refused.
    if ((uFlags & 3u) == 3u) op = DLG_IMG_ROTATE;
    else if (uFlags & 4u) op = DLG_IMG_SHEAR;
    else return YX_ERR_PARAMETER;
    Angle r;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_GETANGLE;
    r.bitmap = pBitmap;
    r.back = *pcrBack;
    if (uFlags & DLG_IMG_SHOWRESIZEOPT) {
        if (!puResizeFlags) return YX_ERR_PARAMETER;
        if (*puResizeFlags == 0 || *puResizeFlags == ROTATE_RESAMPLE || *puResizeFlags == ROTATE_BICUBIC)
            r.quality = *puResizeFlags;
    }
    const int limit = op == DLG_IMG_ROTATE ? 36000 : 4500;
    // An angle outside the limit starts at 0 instead of failing: 5000 is accepted for a rotation
    // but becomes 0 for a shear.
    if (*pnAngle < -limit || *pnAngle > limit) *pnAngle = 0;
    r.angle = *pnAngle;
    r.resize = r.horizontal = *puFlag;
    uint32_t test = uFlags & ~(DLG_IMG_HIDEBACKCOLOR | DLG_IMG_95CONTEXTHELP | DLG_IMG_SHOWRESIZEOPT);
    if ((test & DLG_IMG_AUTOPROCESS) && !Allocated(pBitmap)) return YX_ERR_BITMAP;
    test &= ~DLG_IMG_AUTOPROCESS;
    if ((test & DLG_IMG_SHOWPREVIEW) && !Allocated(pBitmap)) return YX_ERR_BITMAP;
    test &= ~DLG_IMG_SHOWPREVIEW;
    const bool runs = test == DLG_IMG_ROTATE || test == DLG_IMG_SHEAR;
    r.op = test;
    int st = YX_ERR_PARAMETER;
    if (runs) st = RunDialog(hWndOwner, 21900, DialogProc<Angle, AngleInit, AngleMessage>, r);
    *pnAngle = r.angle;
    *pcrBack = r.back;
    if (puResizeFlags) *puResizeFlags = r.quality;
    if (runs) *puFlag = r.op == DLG_IMG_ROTATE ? r.resize : r.horizontal;
    return st;
} YX_CATCH(-1)

YX_API int Y_DlgGetSize(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, int32_t *pnWidth, int32_t *pnHeight,
                        uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pnWidth || !pnHeight || !(uFlags & 3u)) return YX_ERR_PARAMETER;
    Size r;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_GETSIZE;
    r.bitmap = pBitmap;
    r.width = *pnWidth;
    r.height = *pnHeight;
    uint32_t test = uFlags & ~DLG_IMG_95CONTEXTHELP;
    if ((test & DLG_IMG_AUTOPROCESS) && !Allocated(pBitmap)) return YX_ERR_BITMAP;
    test &= ~(DLG_IMG_AUTOPROCESS | DLG_IMG_SHOWPREVIEW);
    r.op = test;
    int st = YX_ERR_PARAMETER;
    if (test == DLG_IMG_RESIZE || test == DLG_IMG_RESAMPLE || test == DLG_IMG_BICUBIC)
        st = RunDialog(hWndOwner, 21500, DialogProc<Size, SizeInit, SizeMessage>, r);
    *pnWidth = r.width;
    *pnHeight = r.height;
    // The size goes back on cancel too: the caller then finds the last values the record held, not
    // those it passed.
    return st;
} YX_CATCH(-1)
