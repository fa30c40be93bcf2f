// The transition dialog: a fill (solid, hatched or a gradient) revealed with
// a paint effect pass by pass; the gradient and the effect are also edited
// in the gradient and paint-effect dialogs on top of this one.
#include "effect.h"
#include "family.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>
#include <yx/yxeffects.h>

#include <vector>

static_assert(sizeof(TRANSDLGPARM) == 52, "the caller's record is 52 bytes");

namespace yxdlg {
namespace {

using PaintTransitionFn = decltype(&Y_EfxPaintTransition);
using PatternFillFn = decltype(&Y_EfxPatternFillRect);
using GradientFillFn = decltype(&Y_EfxGradientFillRect);

// The order of the ids is used by PlayInto, which disables 22904 to 22925 in one call. The
// gradient button, 22903, lies just outside that range and is handled separately there.
constexpr int kTrHelp = 22901, kTrPreview = 22902, kTrGradient = 22903, kTrPreviewButton = 22904, kTrStyle = 22905,
              kTrForeLabel = 22906, kTrFore = 22907, kTrBackLabel = 22908, kTrBack = 22909, kTrDelayLabel = 22910,
              kTrDelay = 22911, kTrDelayBar = 22912, kTrGrainLabel = 22913, kTrGrain = 22914, kTrGrainBar = 22915,
              kTrEffect = 22916, kTrTransparent = 22917, kTrTransSwatch = 22918, kTrPassLabel = 22919,
              kTrPasses = 22920, kTrPassBar = 22921, kTrWandLabel = 22922, kTrWand = 22923, kTrWandSwatch = 22924,
              kTrWandBar = 22925, kTrStyleLabel = 22926;

// The second number is the value stored in uStyle. Values from 1000 up are gradients and share the
// last entry, whose 1000 is only its starting value.
const Choice kFills[] = {{804, 0}, {805, 1}, {806, 2}, {807, 3}, {808, 4}, {809, 5}, {810, 6}, {811, 1000}};
// Position of the gradient entry in kFills, counted from 0. It must be changed along with the
// table if entries are added or reordered.
constexpr int kGradientEntry = 7;

using Row = ScrollRow<TRANSDLGPARM>;
// Ties the label, edit and scroll bar of a number to its limits and its field in the record.
// Filling, typing, scrolling and the check for an empty edit work from this table, so passes, for
// example, run from 1 to 64 in one place.
const Row kRows[] = {
    {kTrDelayLabel, kTrDelay, kTrDelayBar, 0, 999, &TRANSDLGPARM::uDelay},
    {kTrGrainLabel, kTrGrain, kTrGrainBar, 1, 256, &TRANSDLGPARM::uGrain},
    {kTrPassLabel, kTrPasses, kTrPassBar, 1, 64, &TRANSDLGPARM::uMaxPass},
    {kTrWandLabel, kTrWand, kTrWandBar, 0, 256, &TRANSDLGPARM::uWandWidth},
};

// State of one run of the dialog. param is the caller's record and is edited in place; the three
// function pointers come from the effects library and are valid only while that stays loaded.
struct Transition : Common {
    TRANSDLGPARM *param = nullptr;
    PaintTransitionFn paint = nullptr;
    PatternFillFn pattern = nullptr;
    GradientFillFn gradient = nullptr;
    // Set in TrInit only if both the preview and the automatic preview were asked for, so later
    // code can test this one field.
    bool autoPreview = false;
    // runTransition asks the next preview drawing to play the effect and is cleared when the play
    // starts. painting is true during a drawing and changes what OK, Cancel and the preview button
    // do. byScroll is shared by the scroll and edit handling of the rows.
    bool runTransition = false, byScroll = false, painting = false;
};

// the fore, back and transparent swatches share one table; the wand has its own
COLORREF g_fillCustom[16], g_wandCustom[16];

// Depends on uEffect alone, so it has to be called after that changes, and again after PlayInto
// has enabled the controls as a block.
void EnableWand(HWND h, const Transition &r) {
    const bool on = IsWandEffect(r.param->uEffect);
    for (int id : {kTrWandLabel, kTrWand, kTrWandSwatch, kTrWandBar}) EnableWindow(GetDlgItem(h, id), on);
}

// The flag must be set before the redraw: PaintItem reads it to choose between playing the
// transition and showing the still picture.
void Replay(HWND h, Transition &r) {
    r.runTransition = true;
    Redraw(h, kTrPreview);
}

// Brings the controls in line with the record. It runs at the start and again after the gradient
// or effect dialog has changed the record.
void FillControls(HWND h, Transition &r) {
    const TRANSDLGPARM &p = *r.param;
    FillChoices(h, kTrStyle, kFills, static_cast<int>(std::size(kFills)), p.uStyle);
    EnableWindow(GetDlgItem(h, kTrGradient), FALSE);
    // For uStyle 1005 entry 7 gets 1005 as its data and is selected. Choosing a hatch and then the
    // gradient entry again gives back 1005, not the 1000 of the table.
    if (p.uStyle >= 1000) {
        // the one gradient entry carries whichever gradient style is chosen
        SendDlgItemMessageA(h, kTrStyle, CB_SETITEMDATA, kGradientEntry, static_cast<LPARAM>(p.uStyle));
        SendDlgItemMessageA(h, kTrStyle, CB_SETCURSEL, kGradientEntry, 0);
        EnableWindow(GetDlgItem(h, kTrGradient), TRUE);
    }
    ShowScrollRows(h, kRows, p, true);
    CheckDlgButton(h, kTrTransparent, p.bTransparent ? BST_CHECKED : BST_UNCHECKED);
}

void TrInit(HWND h, Transition &r) {
    const Label labels[] = {{kTrPreviewButton, 813}, {kTrStyleLabel, 814}, {kTrGradient, 815},  {kTrForeLabel, 816},
                            {kTrBackLabel, 817},     {kTrDelayLabel, 818}, {kTrGrainLabel, 819}, {kTrEffect, 820},
                            {kTrTransparent, 821},   {kTrPassLabel, 822},  {kTrWandLabel, 823}};
    const bool preview = (r.flags & DLG_TRANS_SHOWPREVIEW) != 0;
    InitDialog(h, &r, 812, labels, static_cast<int>(std::size(labels)), kTrHelp, r.help != nullptr, kTrPreview,
               preview);
    if (r.flags & DLG_TRANS_95CONTEXTHELP) AddContextHelp(h);
    r.runTransition = r.byScroll = r.painting = r.cancelled = false;
    // The left and right columns are collapsed in separate calls, so a row hidden on the left does
    // not move the controls on the right. This first call is the left column.
    CollapseRows(h, r.flags,
           {{DLG_TRANS_FORECOLOR, {kTrForeLabel, kTrFore}},
            {DLG_TRANS_BACKCOLOR, {kTrBackLabel, kTrBack}},
            {DLG_TRANS_DELAY, {kTrDelayLabel, kTrDelay, kTrDelayBar}},
            {DLG_TRANS_GRAIN, {kTrGrainLabel, kTrGrain, kTrGrainBar}}});
    CollapseRows(h, r.flags,
           {{DLG_TRANS_EFFECT, {kTrEffect}},
            {DLG_TRANS_TRANSPARENT, {kTrTransparent, kTrTransSwatch}},
            {DLG_TRANS_PASSES, {kTrPassLabel, kTrPasses, kTrPassBar}},
            {DLG_TRANS_WAND, {kTrWandLabel, kTrWand, kTrWandSwatch, kTrWandBar}}});
    // The flag decides whether the gradient button is seen; whether it can be pressed depends on
    // the chosen style and is set in FillControls.
    ShowRange(h, kTrGradient, kTrGradient, (r.flags & DLG_TRANS_GRADIENT) != 0);
    if (preview) {
        if (r.flags & DLG_TRANS_AUTOPREVIEW) r.autoPreview = true;
        else ShowWindow(GetDlgItem(h, kTrPreviewButton), SW_SHOW);
    }
    // The wand state is set after the rows are filled and rests on the effect in the record.
    FillControls(h, r);
    EnableWand(h, r);
}

void OnGradient(HWND h, Transition &r) {
    TRANSDLGPARM &p = *r.param;
    // The gradient runs from the back colour to the fore colour, so crBack goes in as the start
    // and crFore as the end. The dialog works on this copy, and a cancel therefore leaves the
    // record alone.
    GRADDLGPARM g{20, p.uStyle, p.crBack, p.crFore, p.uGradientSteps};
    uint32_t flags = DLG_GRAD_STARTCOLOR | DLG_GRAD_ENDCOLOR | DLG_GRAD_STEPS | DLG_GRAD_CLASS_LINEAR |
                     DLG_GRAD_CLASS_ANGULAR | DLG_GRAD_CLASS_RECTANGULAR | DLG_GRAD_CLASS_ELLIPTICAL |
                     DLG_GRAD_CLASS_CONICAL;
    if (r.flags & DLG_TRANS_SHOWPREVIEW) flags |= DLG_GRAD_SHOWPREVIEW;
    if (r.flags & DLG_TRANS_AUTOPREVIEW) flags |= DLG_GRAD_AUTOPREVIEW;
    if (Y_DlgGetGradient(h, r.bitmap, &g, flags, r.help, r.user) == YX_OK) {
        // Compared before the style is overwritten. The automatic replay below starts only for a
        // different style; new colours or steps appear in the next play.
        const bool changed = g.uStyle != p.uStyle;
        p.uStyle = g.uStyle;
        p.crBack = g.crStart;
        p.crFore = g.crEnd;
        p.uGradientSteps = g.uSteps;
        FillControls(h, r);
        Redraw(h, kTrFore);
        Redraw(h, kTrBack);
        if (r.autoPreview && changed) Replay(h, r);
    }
    // The focus goes back to the button that opened the dialog, after OK and cancel alike.
    SetFocus(GetDlgItem(h, kTrGradient));
}

// The current fill over a 50 x 50 sample, the picture of the effect dialog.
int MakeSample(const Transition &r, struct_YORL_Bitmap *pSample) {
    const int st = Y_CreateBitmap(pSample, ALLOC_MAPPED, 50, 50, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0);
    if (st != YX_OK) return st;
    // Filled with gray first, so the sample has defined contents even when no device context can
    // be made for it.
    Y_FillBitmap(pSample, RGB(128, 128, 128));
    HDC dc = Y_CreateYorlDC(pSample);
    if (!dc) return YX_OK; // the gray sample still serves
    const TRANSDLGPARM &p = *r.param;
    const RECT rc{0, 0, 50, 50};
    // Gradient styles go to the gradient call. The pattern call skips the number 1, so the others
    // are shifted except for 0: style 0 stays 0, 1 becomes 2 and 6 becomes 7.
    if (p.uStyle >= 1000) r.gradient(dc, &rc, p.uStyle, p.crBack, p.crFore, p.uGradientSteps);
    else r.pattern(dc, &rc, p.uStyle == 0 ? 0 : p.uStyle + 1, p.crBack, p.crFore);
    Y_DeleteYorlDC(dc);
    return YX_OK;
}

void OnEffect(HWND h, Transition &r) {
    TRANSDLGPARM &p = *r.param;
    // The effect dialog edits this copy, and the fields are copied back one by one only when it
    // returns YX_OK.
    EFXDLGPARM e{36, p.uEffect, p.uGrain, p.uDelay, p.uMaxPass, p.bTransparent, p.crTransparent, p.uWandWidth, p.crWand};
    uint32_t flags = 0x00FFFF00u; // every effect class
    // The rows offered here are offered in the effect dialog too, so a value that this dialog
    // hides does not become editable there.
    if (r.flags & DLG_TRANS_SHOWPREVIEW) flags |= DLG_EFX_SHOWPREVIEW;
    if (r.flags & DLG_TRANS_AUTOPREVIEW) flags |= DLG_EFX_AUTOPREVIEW;
    if (r.flags & DLG_TRANS_DELAY) flags |= DLG_EFX_DELAY;
    if (r.flags & DLG_TRANS_GRAIN) flags |= DLG_EFX_GRAIN;
    if (r.flags & DLG_TRANS_PASSES) flags |= DLG_EFX_PASSES;
    if (r.flags & DLG_TRANS_WAND) flags |= DLG_EFX_WAND;
    if (r.flags & DLG_TRANS_TRANSPARENT) flags |= DLG_EFX_TRANSPARENT;
    struct_YORL_Bitmap sample;
    // The sample must be initialised before MakeSample, because the failure path asks Allocated
    // whether there is anything to free.
    Y_InitBitmap(&sample, 0, 0, 0);
    const int st = MakeSample(r, &sample);
    if (st != YX_OK) {
        if (Allocated(&sample)) Y_FreeBitmap(&sample);
        return Fail(h, r, st);
    }
    if (Y_DlgGetEffect(h, &sample, &e, flags, r.help, r.user) == YX_OK) {
        // Must be worked out before the record takes the new effect, or the two would always be
        // equal and no replay would start.
        const bool changed = e.uEffect != p.uEffect;
        p.uEffect = e.uEffect;
        p.uGrain = e.uGrain;
        p.uDelay = e.uDelay;
        p.uMaxPass = e.uMaxPass;
        p.bTransparent = e.bTransparent;
        p.crTransparent = e.crTransparent;
        p.uWandWidth = e.uWandWidth;
        p.crWand = e.crWand;
        // FillControls does not touch the wand controls' enabled state, so EnableWand follows it,
        // after uEffect has its new value.
        FillControls(h, r);
        EnableWand(h, r);
        Redraw(h, kTrTransSwatch);
        Redraw(h, kTrWandSwatch);
        if (r.autoPreview && changed) Replay(h, r);
    }
    // Reached after OK and after cancel, since the effect dialog has finished with the sample in
    // both cases.
    Y_FreeBitmap(&sample);
    SetFocus(GetDlgItem(h, kTrEffect));
}

// Plays the whole transition inside one drawing message. Controls that could change the record are
// disabled meanwhile, and their state and the focus are put back at the end.
void PlayInto(HWND h, Transition &r, const DRAWITEMSTRUCT *d) {
    const TRANSDLGPARM &p = *r.param;
    HWND focus = GetFocus();
    // Noted before the button is disabled, so that it is enabled again only if it was before.
    const bool gradientOn = IsWindowEnabled(GetDlgItem(h, kTrGradient)) != FALSE;
    EnableRange(h, kTrPreviewButton, kTrWandBar, false);
    EnableWindow(GetDlgItem(h, kTrGradient), FALSE);
    // OK is outside the disabled range, so the keyboard focus moves to a control that can still
    // receive keys.
    SetFocus(GetDlgItem(h, IDOK));
    // Cleared before the play begins, so that a redraw asked for later, as after a failure below,
    // shows the still picture and does not start another play.
    r.runTransition = false;
    HWND item = GetDlgItem(h, kTrPreview);
    HDC dc = GetDC(item);
    RECT rc = d->rcItem;
    FillGray(dc, rc);
    // Without a picture the transition plays over plain gray and the default palette is used.
    const bool picture = Allocated(r.bitmap);
    HPALETTE pal = nullptr;
    if (picture) {
        DrawPreview(dc, rc, r.bitmap);
        pal = Y_CreatePaintPalette(dc, r.bitmap);
    }
    HPALETTE use = pal ? pal : reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    HPALETTE old = SelectPalette(dc, use, FALSE);
    RealizePalette(dc);
    // The function is called with a pass number, and its status comes back through PlayPasses.
    // With uMaxPass 4 the paint call gets the current pass together with the total of 4.
    const int st = PlayPasses(p.uMaxPass, [&](int pass) {
        return r.paint(dc, p.uStyle, p.crBack, p.crFore, p.uGradientSteps, &rc, p.uEffect, p.uGrain, p.uDelay, pass,
                       p.uMaxPass, p.bTransparent, p.crTransparent, p.uWandWidth, p.crWand, SRCCOPY);
    });
    // The old palette must be selected again before the next step, because a palette still
    // selected in a device context must not be deleted.
    SelectPalette(dc, old, FALSE);
    // only the bitmap's own palette is deleted: the stock one stays
    if (pal) DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    ReleaseDC(item, dc);
    if (picture) DrawPreview(d->hDC, rc, r.bitmap); // the transition ends on the image
    if (st != YX_OK) Redraw(h, kTrPreview);
    // This switches on the wand controls as well, even for an effect that has no wand, so
    // EnableWand has to come after it to correct them.
    EnableRange(h, kTrPreviewButton, kTrWandBar, true);
    EnableWand(h, r);
    if (gradientOn) EnableWindow(GetDlgItem(h, kTrGradient), TRUE);
    SetFocus(focus);
}

// The swatches are drawn and done with in the switch; only the preview goes on to the code below.
void PaintItem(HWND h, Transition &r, const DRAWITEMSTRUCT *d) {
    const TRANSDLGPARM &p = *r.param;
    switch (d->CtlID) {
    case kTrFore: return DrawSwatch(d, p.crFore);
    case kTrBack: return DrawSwatch(d, p.crBack);
    case kTrTransSwatch: return DrawSwatch(d, p.crTransparent);
    case kTrWandSwatch: return DrawSwatch(d, p.crWand);
    case kTrPreview: break;
    default: return;
    }
    if (r.cancelled) return;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // Kept set for the whole drawing, so that commands handled in the meantime can tell a play is
    // running.
    r.painting = true;
    if (r.runTransition) PlayInto(h, r, d);
    else if (Allocated(r.bitmap)) DrawPreview(d->hDC, d->rcItem, r.bitmap);
    r.painting = false;
    SetCursor(old);
}

INT_PTR TransitionMessage(HWND h, Transition *r, UINT m, WPARAM w, LPARAM l) {
    TRANSDLGPARM &p = *r->param;
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        // Tested before the id: leaving an edit is checked against the rows, so one left empty is
        // caught there.
        if (code == EN_KILLFOCUS) {
            RefuseEmptyRow(h, kRows, id);
            return TRUE;
        }
        switch (id) {
        case IDOK:
            // OK is ignored during a play, so the dialog is not ended while PlayInto still uses
            // its windows and the record.
            if (r->painting) break;
            r->result = YX_OK;
            EndDialog(h, IDOK);
            break;
        case IDCANCEL:
            // During a play the first cancel only asks it to stop. The dialog itself closes on a
            // cancel that arrives when nothing is being drawn.
            if (r->painting) SetPreviewStop(true);
            else Cancel(h, *r);
            break;
        case kTrHelp: OnHelpButton(*r); break;
        case kTrStyle: {
            // the focus arriving is no choice: an unknown style stays until one is picked
            if (code == CBN_SETFOCUS || code == CBN_KILLFOCUS) break;
            uint32_t v;
            if (!ComboSelection(h, kTrStyle, &v)) break;
            const bool changed = v != p.uStyle;
            p.uStyle = v;
            // The button follows the style: 0 to 6 disable it, and the gradient entry, whose data
            // is 1000 or more, enables it.
            EnableWindow(GetDlgItem(h, kTrGradient), v >= 1000);
            if (r->autoPreview && changed) Replay(h, *r);
            break;
        }
        case kTrTransparent:
            p.bTransparent = IsDlgButtonChecked(h, kTrTransparent) == BST_CHECKED;
            if (r->autoPreview) Replay(h, *r);
            break;
        case kTrFore:
        case kTrBack:
        case kTrTransSwatch:
        case kTrWandSwatch: {
            // slot refers straight into the caller's record, so a picked colour needs no further
            // copying.
            COLORREF &slot = id == kTrFore ? p.crFore : id == kTrBack ? p.crBack : id == kTrTransSwatch ? p.crTransparent : p.crWand;
            if (PickColor(h, &slot, id == kTrWandSwatch ? g_wandCustom : g_fillCustom)) Redraw(h, id);
            if (r->autoPreview) Replay(h, *r);
            break;
        }
        case kTrGradient: OnGradient(h, *r); break;
        case kTrEffect: OnEffect(h, *r); break;
        case kTrPreviewButton:
            // A second play must not start inside the first, so the button does nothing while
            // painting is set.
            if (!r->painting) Replay(h, *r);
            break;
        default:
            // The edits of the rows have no case of their own and are found here by id. The replay
            // starts only if TakeRowEdit returns true and the automatic preview is on.
            if (code == EN_CHANGE)
                for (const Row &row : kRows)
                    if (row.edit == id && TakeRowEdit(h, row, p, &r->byScroll) && r->autoPreview) Replay(h, *r);
            break;
        }
        return TRUE;
    }
    case WM_HSCROLL:
        // For a scroll bar control lParam is its window handle, which tells the rows apart. The
        // cast to short keeps the sign of the 16-bit position.
        ScrollRowBar(h, kRows, p, &r->byScroll, reinterpret_cast<HWND>(l), LOWORD(w), static_cast<short>(HIWORD(w)));
        return TRUE;
    case WM_DRAWITEM:
        PaintItem(h, *r, reinterpret_cast<const DRAWITEMSTRUCT *>(l));
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

void RegisterTransitionTemplates(HINSTANCE m) {
    const auto item = TemplateItem;
    const DWORD tab = WS_TABSTOP, edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    // Two columns, at x 6 and x 130, with rows 16 units apart, match the two CollapseRows calls in
    // TrInit. The style list, its label, OK and Cancel are visible from the start; the others wait
    // for the flags.
    std::vector<YxDialogItem> v{
        item(WS_VISIBLE | SS_LEFT, 6, 6, 100, 10, kTrStyleLabel, "STATIC"),
        item(WS_VISIBLE | tab | CBS_DROPDOWNLIST | WS_VSCROLL, 6, 16, 110, 100, kTrStyle, "COMBOBOX"),
        item(tab | WS_DISABLED, 120, 15, 50, 14, kTrGradient, "BUTTON"),
        item(SS_LEFT, 6, 36, 50, 10, kTrForeLabel, "STATIC"),
        item(tab | BS_OWNERDRAW, 60, 34, 20, 12, kTrFore, "BUTTON"),
        item(SS_LEFT, 6, 52, 50, 10, kTrBackLabel, "STATIC"),
        item(tab | BS_OWNERDRAW, 60, 50, 20, 12, kTrBack, "BUTTON"),
        item(SS_LEFT, 6, 68, 30, 10, kTrDelayLabel, "STATIC"),
        item(edit, 38, 66, 26, 12, kTrDelay, "EDIT"),
        item(tab | SBS_HORZ, 68, 68, 50, 10, kTrDelayBar, "SCROLLBAR"),
        item(SS_LEFT, 6, 84, 30, 10, kTrGrainLabel, "STATIC"),
        item(edit, 38, 82, 26, 12, kTrGrain, "EDIT"),
        item(tab | SBS_HORZ, 68, 84, 50, 10, kTrGrainBar, "SCROLLBAR"),
        item(tab, 130, 34, 60, 14, kTrEffect, "BUTTON"),
        item(tab | BS_AUTOCHECKBOX, 130, 52, 60, 10, kTrTransparent, "BUTTON"),
        item(tab | BS_OWNERDRAW, 194, 51, 20, 12, kTrTransSwatch, "BUTTON"),
        item(SS_LEFT, 130, 68, 30, 10, kTrPassLabel, "STATIC"),
        item(edit, 162, 66, 26, 12, kTrPasses, "EDIT"),
        item(tab | SBS_HORZ, 192, 68, 40, 10, kTrPassBar, "SCROLLBAR"),
        item(SS_LEFT, 130, 84, 30, 10, kTrWandLabel, "STATIC"),
        item(edit, 162, 82, 26, 12, kTrWand, "EDIT"),
        item(tab | BS_OWNERDRAW, 236, 82, 14, 12, kTrWandSwatch, "BUTTON"),
        item(tab | SBS_HORZ, 192, 84, 40, 10, kTrWandBar, "SCROLLBAR"),
        item(WS_VISIBLE | tab | BS_DEFPUSHBUTTON, 6, 104, 40, 14, IDOK, "BUTTON"),
        item(WS_VISIBLE | tab, 50, 104, 40, 14, IDCANCEL, "BUTTON"),
        item(tab, 94, 104, 40, 14, kTrHelp, "BUTTON"),
        item(WS_DISABLED | BS_OWNERDRAW, 258, 6, 100, 92, kTrPreview, "BUTTON"),
        item(tab, 258, 104, 50, 14, kTrPreviewButton, "BUTTON"),
    };
    // The id must match the one Y_DlgGetTransition passes to RunDialog.
    AddTemplate(m, 22900, 364, 124, v);
}

} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgGetTransition(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, TRANSDLGPARM *pParam, uint32_t uFlags,
                              YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pParam) return YX_ERR_PARAMETER;
    // Lives until the return at the end, so the entries stored in r can be called for as long as
    // the dialog runs.
    EffectsLibrary effects;
    auto paint = reinterpret_cast<PaintTransitionFn>(effects.Entry("Y_EfxPaintTransition"));
    auto pattern = reinterpret_cast<PatternFillFn>(effects.Entry("Y_EfxPatternFillRect"));
    auto gradient = reinterpret_cast<GradientFillFn>(effects.Entry("Y_EfxGradientFillRect"));
    // All three are demanded at once, although the pattern and gradient fills are used only for
    // the sample in OnEffect, so no later call needs its own test.
    if (!paint || !pattern || !gradient) return YX_ERR_NOT_AVAILABLE;
    // A bitmap is required only when a preview is asked for. Without one the dialog can still edit
    // the values.
    if ((uFlags & DLG_TRANS_SHOWPREVIEW) && !Allocated(pBitmap)) return YX_ERR_BITMAP;
    // Run before the dialog opens, so TrInit fills the controls from the record as it stands after
    // this call.
    DefaultPlayValues(*pParam);
    Transition r;
    r.bitmap = pBitmap;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_GETTRANSITION;
    r.param = pParam;
    r.paint = paint;
    r.pattern = pattern;
    r.gradient = gradient;
    return RunDialog(hWndOwner, 22900, DialogProc<Transition, TrInit, TransitionMessage>, r);
} YX_CATCH(-1)
