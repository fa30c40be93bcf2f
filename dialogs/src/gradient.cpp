// The gradient dialog: a gradient style of the effects library by class,
// its two colours and its number of bands, with the gradient painted over
// the middle of the preview.
#include "effect.h"
#include "family.h"
#include "export_guard.h"

#include <yx/yxeffects.h>

#include <vector>

static_assert(sizeof(GRADDLGPARM) == 20, "the caller's record is 20 bytes");

namespace yxdlg {
namespace {

using GradientFillFn = decltype(&Y_EfxGradientFillRect);

constexpr int kGrHelp = 22802, kGrPreview = 22803, kGrPreviewButton = 22804, kGrClasses = 22805, kGrList = 22806,
              kGrStartLabel = 22807, kGrStartSwatch = 22808, kGrEndLabel = 22809, kGrEndSwatch = 22810,
              kGrStepsLabel = 22811, kGrSteps = 22812, kGrClassLabel = 22813, kGrStyleLabel = 22814;
constexpr UINT_PTR kStepsTimer = 22812;

// Each class covers a run of style codes, and the last column goes up by the length of that run:
// 761 plus the 16 codes 1000 to 1015 gives 777, where the next row begins. A style added to one
// class must shift the rows after it.
const EffectClass kClasses[] = {{756, DLG_GRAD_CLASS_LINEAR, 1000, 1015, 761},
                                  {757, DLG_GRAD_CLASS_ANGULAR, 2000, 2007, 777},
                                  {758, DLG_GRAD_CLASS_RECTANGULAR, 3000, 3001, 785},
                                  {759, DLG_GRAD_CLASS_ELLIPTICAL, 4000, 4001, 787},
                                  {760, DLG_GRAD_CLASS_CONICAL, 5000, 5007, 789}};

// State of one gradient dialog. param is the caller's own record: the handlers write style,
// colours and steps into it as the user works, so no copying back follows. fill is a function of
// the effects library, whose object in Y_DlgGetGradient outlives the dialog. shownClass is used by
// the combo box layout only.
struct Gradient : Common {
    GRADDLGPARM *param = nullptr;
    GradientFillFn fill = nullptr;
    int shownClass = -1;
    bool tree = false, filling = false;
};

COLORREF g_gradCustom[16]; // shared by both swatches for the life of the library

bool AutoPreview(const Gradient &r) {
    return (r.flags & DLG_GRAD_SHOWPREVIEW) && (r.flags & DLG_GRAD_AUTOPREVIEW);
}

// The code FillClassList returns is stored at once, so refilling the list can change the style
// without a selection message.
void FillStyles(HWND h, Gradient &r, int k) {
    r.param->uStyle = FillClassList(h, kGrList, kClasses[k], r.param->uStyle);
}

void GrInit(HWND h, Gradient &r) {
    const Label labels[] = {{kGrClassLabel, 799}, {kGrStyleLabel, 800}, {kGrPreviewButton, 798},
                            {kGrStartLabel, 801}, {kGrEndLabel, 802},   {kGrStepsLabel, 803}};
    const bool preview = (r.flags & DLG_GRAD_SHOWPREVIEW) != 0;
    InitDialog(h, &r, 797, labels, 6, kGrHelp, r.help != nullptr, kGrPreview, preview);
    if (r.flags & DLG_GRAD_95CONTEXTHELP) AddContextHelp(h);
    r.cancelled = false;
    GRADDLGPARM &p = *r.param;
    // Two layouts share this procedure: a tree with the classes and styles in one control, or a
    // combo box of classes above a list of styles. In both, a failed filling ends the dialog with
    // YX_ERR_PARAMETER.
    if (r.tree) {
        // the selection notification stores the style; nothing repaints yet
        r.filling = true;
        const bool any = FillCodeTree(h, kGrList, kClasses, 5, r.flags, p.uStyle);
        r.filling = false;
        if (!any) return Fail(h, r, YX_ERR_PARAMETER);
    } else {
        r.shownClass = FillClassCombo(h, kGrClasses, kClasses, 5, r.flags, p.uStyle);
        if (r.shownClass < 0) return Fail(h, r, YX_ERR_PARAMETER);
        FillStyles(h, r, r.shownClass);
    }

    // The template creates these six controls without WS_VISIBLE, so the flags decide here which
    // rows appear.
    CollapseRows(h, r.flags,
                 {{DLG_GRAD_STARTCOLOR, {kGrStartLabel, kGrStartSwatch}},
                  {DLG_GRAD_ENDCOLOR, {kGrEndLabel, kGrEndSwatch}},
                  {DLG_GRAD_STEPS, {kGrStepsLabel, kGrSteps}}});
    if (preview && !(r.flags & DLG_GRAD_AUTOPREVIEW)) ShowWindow(GetDlgItem(h, kGrPreviewButton), SW_SHOW);
    SetDlgItemInt(h, kGrSteps, p.uSteps, FALSE);
    SetFocus(GetDlgItem(h, kGrList));
}

void Repaint(HWND h, const Gradient &r) {
    if (AutoPreview(r)) Redraw(h, kGrPreview);
}

// The steps as typed, 2-256.
bool ReadSteps(HWND h, uint32_t *pSteps) {
    BOOL ok = FALSE;
    // The FALSE asks for an unsigned number, so a minus sign fails the conversion as empty text
    // does.
    const UINT v = GetDlgItemInt(h, kGrSteps, &ok, FALSE);
    if (!ok || v < 2 || v > 256) return false;
    *pSteps = v;
    return true;
}

// Stores and repaints only on a real change, so typing the same count again costs no repaint.
void TakeSteps(HWND h, Gradient &r, uint32_t v) {
    if (v == r.param->uSteps) return;
    r.param->uSteps = v;
    Repaint(h, r);
}

void OnSteps(HWND h, Gradient &r, int code) {
    // Any notification from the edit ends the pending wait, so each keystroke starts a new one and
    // leaving the field cancels it.
    KillTimer(h, kStepsTimer);
    if (code == EN_KILLFOCUS) {
        BOOL ok = FALSE;
        GetDlgItemInt(h, kGrSteps, &ok, FALSE);
        if (!ok) Refuse(h, kGrSteps);
        return;
    }
    if (code != EN_CHANGE) return;
    BOOL ok = FALSE;
    const UINT v = GetDlgItemInt(h, kGrSteps, &ok, FALSE);
    // 1 is below the minimum but may begin 16 or 128. Typing 16 starts the timer at the 1, then
    // the second EN_CHANGE stops it and stores 16; if nothing follows, WM_TIMER reads the 1 and
    // refuses it.
    if (ok && v == 1) {
        SetTimer(h, kStepsTimer, 1000, nullptr); // a second digit may follow
        return;
    }
    uint32_t steps;
    if (!ReadSteps(h, &steps)) return Refuse(h, kGrSteps);
    TakeSteps(h, r, steps);
}

void ChooseSwatch(HWND h, Gradient &r, bool start) {
    COLORREF &slot = start ? r.param->crStart : r.param->crEnd;
    if (PickColor(h, &slot, g_gradCustom)) Redraw(h, start ? kGrStartSwatch : kGrEndSwatch);
    Repaint(h, r);
}

void PaintItem(HWND h, Gradient &r, const DRAWITEMSTRUCT *d) {
    // Swatches come before the cancelled test, so they are drawn even while the dialog is going
    // away; the gradient is not.
    if (d->CtlID == kGrStartSwatch || d->CtlID == kGrEndSwatch)
        return DrawSwatch(d, d->CtlID == kGrStartSwatch ? r.param->crStart : r.param->crEnd);
    if (d->CtlID != kGrPreview || r.cancelled) return;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HWND focus = GetFocus();
    RECT rc = PreviewGround(d, r.bitmap);
    const GRADDLGPARM &p = *r.param;
    r.fill(d->hDC, &rc, p.uStyle, p.crStart, p.crEnd, p.uSteps); // a refused style or count leaves no gradient
    SetCursor(old);
    SetFocus(focus);
    (void)h;
}

INT_PTR GradientMessage(HWND h, Gradient *r, UINT m, WPARAM w, LPARAM l) {
    GRADDLGPARM &p = *r->param;
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (id == kGrSteps) {
            OnSteps(h, *r, code);
        } else if (id == IDOK) {
            // Stops a pending wait, so that the steps are judged here once and not again by the
            // timer.
            KillTimer(h, kStepsTimer);
            uint32_t steps;
            if (!ReadSteps(h, &steps)) return Refuse(h, kGrSteps), TRUE;
            p.uSteps = steps;
            r->result = YX_OK;
            EndDialog(h, IDOK);
        } else if (id == IDCANCEL) {
            KillTimer(h, kStepsTimer);
            Cancel(h, *r);
        } else if (id == kGrHelp) {
            OnHelpButton(*r);
        } else if (id == kGrClasses) {
            uint32_t data;
            if (!ComboSelection(h, kGrClasses, &data)) return TRUE;
            // Used as a row index into kClasses, and so must be from 0 to 4.
            const int k = static_cast<int>(data);
            FillStyles(h, *r, k);
            if (k != r->shownClass) {
                r->shownClass = k;
                Repaint(h, *r);
            }
        } else if (id == kGrList) {
            uint32_t c;
            if (!ListSelection(h, kGrList, &c)) return TRUE;
            if (c != p.uStyle) {
                p.uStyle = c;
                Repaint(h, *r);
            }
        } else if (id == kGrStartSwatch || id == kGrEndSwatch) {
            ChooseSwatch(h, *r, id == kGrStartSwatch);
        } else if (id == kGrPreviewButton) {
            BOOL ok = FALSE;
            const UINT v = GetDlgItemInt(h, kGrSteps, &ok, FALSE);
            // Valid counts are stored as they are typed, so a difference here means that the edit
            // holds something OnSteps has not accepted, such as a 1 still waiting.
            if (ok && v == p.uSteps) Redraw(h, kGrPreview);
            else Refuse(h, kGrSteps);
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        uint32_t c;
        if (!r->tree || !TreeSelection(l, kGrList, &c)) return FALSE;
        p.uStyle = c;
        if (!r->filling) Repaint(h, *r);
        return TRUE;
    }
    case WM_TIMER:
        if (w == kStepsTimer) {
            // A Windows timer repeats until killed, and this one is to fire once.
            KillTimer(h, kStepsTimer);
            uint32_t steps;
            if (!ReadSteps(h, &steps)) Refuse(h, kGrSteps);
            else TakeSteps(h, *r, steps);
        }
        return TRUE;
    case WM_DRAWITEM:
        PaintItem(h, *r, reinterpret_cast<const DRAWITEMSTRUCT *>(l));
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

// Builds both layouts in memory, 22800 with combo box and list and 22801 with the tree. kGrList
// names the list in one and the tree in the other, so GrInit can fill and focus it under one
// number.
void RegisterGradientTemplates(HINSTANCE m) {
  for (const bool tree : {false, true}) {
    const auto item = TemplateItem;
    const DWORD vis = WS_VISIBLE, tab = WS_VISIBLE | WS_TABSTOP;
    std::vector<YxDialogItem> v;
    if (tree) {
        v.push_back(item(vis | SS_LEFT, 6, 6, 134, 10, kGrStyleLabel, "STATIC"));
        v.push_back(item(tab | WS_BORDER | WS_VSCROLL | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                             TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP,
                         6, 16, 134, 88, kGrList, WC_TREEVIEWA));
    } else {
        v.push_back(item(vis | SS_LEFT, 6, 6, 134, 10, kGrClassLabel, "STATIC"));
        // For a drop-down list the height of 80 includes the opened list, so it may overlap the
        // controls below it.
        v.push_back(item(tab | CBS_DROPDOWNLIST | WS_VSCROLL, 6, 16, 134, 80, kGrClasses, "COMBOBOX"));
        v.push_back(item(vis | SS_LEFT, 6, 34, 134, 10, kGrStyleLabel, "STATIC"));
        v.push_back(item(tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 6, 44, 134, 60, kGrList, "LISTBOX"));
    }
    // Shared by both layouts at the same places. Items without WS_VISIBLE start hidden and appear
    // during GrInit if asked for; the preview is disabled so that it draws but takes no click or
    // focus.
    const std::vector<YxDialogItem> rest{
        item(SS_LEFT, 6, 110, 60, 10, kGrStartLabel, "STATIC"),
        item(WS_TABSTOP | BS_OWNERDRAW, 70, 108, 20, 12, kGrStartSwatch, "BUTTON"),
        item(SS_LEFT, 6, 126, 60, 10, kGrEndLabel, "STATIC"),
        item(WS_TABSTOP | BS_OWNERDRAW, 70, 124, 20, 12, kGrEndSwatch, "BUTTON"),
        item(SS_LEFT, 6, 142, 60, 10, kGrStepsLabel, "STATIC"),
        item(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 70, 140, 30, 12, kGrSteps, "EDIT"),
        item(tab | BS_DEFPUSHBUTTON, 6, 160, 40, 14, IDOK, "BUTTON"),
        item(tab, 50, 160, 40, 14, IDCANCEL, "BUTTON"),
        item(WS_TABSTOP, 94, 160, 40, 14, kGrHelp, "BUTTON"),
        item(WS_DISABLED | BS_OWNERDRAW, 150, 6, 104, 148, kGrPreview, "BUTTON"),
        item(WS_TABSTOP, 150, 160, 50, 14, kGrPreviewButton, "BUTTON"),
    };
    v.insert(v.end(), rest.begin(), rest.end());
    AddTemplate(m, tree ? 22801 : 22800, 260, 180, v);
  }
}

} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgGetGradient(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, GRADDLGPARM *pParam, uint32_t uFlags,
                            YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pParam) return YX_ERR_PARAMETER;
    EffectsLibrary effects;
    // Looked up at run time, so a missing function gives YX_ERR_NOT_AVAILABLE before a dialog
    // appears. effects has to stay in scope until RunDialog returns, because painting calls
    // through this pointer.
    auto fill = reinterpret_cast<GradientFillFn>(effects.Entry("Y_EfxGradientFillRect"));
    if (!fill) return YX_ERR_NOT_AVAILABLE;
    Gradient r;
    r.bitmap = pBitmap;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_GETGRADIENT;
    r.param = pParam;
    r.fill = fill;
    r.tree = UseTree(uFlags, DLG_GRAD_NO_TREEVIEW);
    return RunDialog(hWndOwner, r.tree ? 22801 : 22800, DialogProc<Gradient, GrInit, GradientMessage>, r);
} YX_CATCH(-1)
