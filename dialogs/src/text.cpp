// The text dialog: sample text, relief style, colours, alignment, word wrap,
// angle, font, a picture inside the letters and a drop shadow, previewed by
// the effects library's turned relief text.
#include "effect.h"
#include "family.h"
#include "export_guard.h"

#include <yx/yxeffects.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace yxdlg {
namespace {

using RotatedTextFn = decltype(&Y_EfxDrawRotated3dText);

// The numeric order matters: ShowRange, EnableRange and the loop in TxInit take a first and a last
// id. kTxXLabel to kTxY, for example, is 22724 to 22727 and covers both offset labels and both
// offset edits, so a new id put in between would be shown, enabled and moved with them.
constexpr int kTxHelp = 22701, kTxPreview = 22702, kTxPreviewButton = 22703, kTxSampleLabel = 22704,
              kTxSample = 22705, kTxStyleLabel = 22706, kTxStyle = 22707, kTxColorLabel = 22708, kTxColor = 22709,
              kTxBorderLabel = 22710, kTxBorder = 22711, kTxAlignLabel = 22712, kTxHorz = 22713, kTxVert = 22714,
              kTxWrap = 22715, kTxAngleLabel = 22716, kTxAngle = 22717, kTxFont = 22718, kTxFore = 22719,
              kTxBrowse = 22720, kTxShadowBox = 22721, kTxShadowLabel = 22722, kTxShadow = 22723, kTxXLabel = 22724,
              kTxYLabel = 22725, kTxX = 22726, kTxY = 22727;

// The second number of an entry is the value that ends up in uStyle. The list order is not the
// numeric order: style 8 stands between 1 and 2, so a list position must not be used as a style.
const Choice kStyles[] = {{132, 0}, {133, 1}, {134, 8},  {135, 2}, {136, 9}, {137, 3},
                          {138, 10}, {139, 4}, {140, 11}, {141, 5}, {142, 6}, {143, 7}};
// Horizontal values keep to the bits 0xF0 and vertical ones to 0xF00, so one of each can be joined
// with OR and split again by mask: 0x20 and 0x100 give 0x120.
const Choice kHorz[] = {{144, 0x00}, {145, 0x10}, {146, 0x20}};
const Choice kVert[] = {{147, 0x000}, {148, 0x100}, {149, 0x200}};

// State of one run of the dialog. param is the caller's own record and the handlers write edits
// straight into it, so OK has nothing left to copy.
struct TextRec : Common {
    TEXTDLGPARM *param = nullptr;
    struct_YORL_Bitmap *fore = nullptr;
    RotatedTextFn draw = nullptr;
    // Describes the font in param->hFont. It is filled before the dialog opens, because OnFont
    // hands it to the font chooser as the starting choice.
    LOGFONTA font{};
    // The two halves of uAlign, kept apart so that a change in one alignment list can be joined
    // with the current value of the other.
    uint32_t horz = 0, vert = 0;
    // True while hFont is the default font made by Y_DlgGetText. It decides whether that function
    // may delete the font after the dialog ends.
    bool madeFont = false;
};

COLORREF g_textCustom[16]; // shared by the three swatches for the life of the library

bool AutoPreview(const TextRec &r) {
    return (r.flags & DLG_TEXT_SHOWPREVIEW) && (r.flags & DLG_TEXT_AUTOPREVIEW);
}
// Called after an edit. Without automatic preview nothing is redrawn here, and the new values show
// when the preview button calls Redraw itself.
void Repaint(HWND h, const TextRec &r) {
    if (AutoPreview(r)) Redraw(h, kTxPreview);
}

// The controls a relief style uses: the border colour, the shadow colour,
// the shadow offsets.
void EnableForStyle(HWND h, uint32_t style) {
    // The three groups don't overlap, and style 0 is in none of them, so it leaves the border,
    // shadow and offset controls disabled. Style 9 is heavy: border and shadow colour are on, the
    // offsets off.
    const bool light = style == 1 || style == 3 || style == 8 || style == 10;
    const bool heavy = style == 2 || style == 4 || style == 9 || style == 11;
    const bool shadow = style == 5 || style == 6 || style == 7;
    // Style 7 is the one shadow style that also uses the border colour, so with it the border,
    // shadow colour and offset controls are enabled together.
    EnableRange(h, kTxBorderLabel, kTxBorder, light || heavy || style == 7);
    EnableRange(h, kTxShadowBox, kTxShadow, heavy || shadow);
    EnableRange(h, kTxXLabel, kTxY, shadow);
}

// Angles are held in tenths of a degree and shown in degrees: 455 appears as 45.50.
void ShowAngle(HWND h, int32_t tenths) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", tenths / 10.0);
    SetDlgItemTextA(h, kTxAngle, buf);
}

// Sets up the controls from the caller's record. The rows are collapsed first, then the shadow
// group is adjusted from the positions that result.
void TxInit(HWND h, TextRec &r) {
    const Label labels[] = {{kTxPreviewButton, 151}, {kTxSampleLabel, 152}, {kTxStyleLabel, 153},
                            {kTxColorLabel, 154},    {kTxBorderLabel, 155}, {kTxAlignLabel, 156},
                            {kTxWrap, 158},          {kTxAngleLabel, 157},  {kTxFont, 159},
                            {kTxFore, 160},          {kTxBrowse, 161},      {kTxShadowBox, 162},
                            {kTxShadowLabel, 163},   {kTxXLabel, 164},      {kTxYLabel, 165}};
    const bool preview = (r.flags & DLG_TEXT_SHOWPREVIEW) != 0;
    InitDialog(h, &r, 150, labels, static_cast<int>(std::size(labels)), kTxHelp, r.help != nullptr, kTxPreview,
               preview);
    if (r.flags & DLG_TEXT_95CONTEXTHELP) AddContextHelp(h);
    r.cancelled = false;
    r.horz = r.vert = 0;
    TEXTDLGPARM &p = *r.param;
    EnableWindow(GetDlgItem(h, kTxBrowse), FALSE);

    // rows in their order from the top: a hidden one gives its place to everything below
    CollapseRows(h, r.flags,
                 {{DLG_TEXT_SAMPLETEXT, {kTxSampleLabel, kTxSample}},
                  {DLG_TEXT_STYLE, {kTxStyleLabel, kTxStyle}},
                  {DLG_TEXT_COLOR, {kTxColorLabel, kTxColor}},
                  {DLG_TEXT_BORDERCOLOR, {kTxBorderLabel, kTxBorder}},
                  {DLG_TEXT_ALIGN, {kTxAlignLabel, kTxHorz, kTxVert}},
                  {DLG_TEXT_WORDWRAP, {kTxWrap}},
                  {DLG_TEXT_ANGLE, {kTxAngleLabel, kTxAngle}},
                  {DLG_TEXT_FONT, {kTxFont}},
                  {DLG_TEXT_FOREIMAGE, {kTxFore, kTxBrowse}},
                  // the shadow group only moves with the rows above; it is shown below
                  {0xFFFFFFFFu, {kTxShadowBox, kTxShadowLabel, kTxShadow, kTxXLabel, kTxYLabel, kTxX, kTxY}}});
    // The browse button shares a row with the foreground check box but has a flag of its own, so
    // its visibility is set again after the rows are placed.
    ShowRange(h, kTxBrowse, kTxBrowse, (r.flags & DLG_TEXT_BROWSEIMAGE) != 0);
    const bool shadowColor = (r.flags & DLG_TEXT_SHADOWCOLOR) != 0, shadowXY = (r.flags & DLG_TEXT_SHADOW_X_Y) != 0;
    ShowRange(h, kTxShadowBox, kTxShadowBox, shadowColor || shadowXY);
    ShowRange(h, kTxShadowLabel, kTxShadow, shadowColor);
    ShowRange(h, kTxXLabel, kTxY, shadowXY);
    // Without the shadow colour row the offset controls move up into its place. The distance is
    // measured between the two labels on screen, 16 dialog units in the template, so it holds for
    // whatever pixel size the dialog has.
    if (!shadowColor) {
        const int dy = ControlTop(h, kTxXLabel) - ControlTop(h, kTxShadowLabel);
        for (int id = kTxXLabel; id <= kTxY; ++id) MoveControl(h, id, 0, -dy);
    }
    // The button is needed only where a preview exists and does not follow the edits by itself.
    if (preview && !(r.flags & DLG_TEXT_AUTOPREVIEW)) ShowWindow(GetDlgItem(h, kTxPreviewButton), SW_SHOW);

    if (p.pszSampleText) SetDlgItemTextA(h, kTxSample, p.pszSampleText);
    FillChoices(h, kTxStyle, kStyles, static_cast<int>(std::size(kStyles)), p.uStyle);
    EnableForStyle(h, p.uStyle);
    // A value that the lists don't know selects the 0 entry: uAlign 0x130 gives hz 0x30, which
    // becomes 0, while vt 0x100 is kept.
    const uint32_t hz = p.uAlign & 0xF0, vt = p.uAlign & 0xF00;
    FillChoices(h, kTxHorz, kHorz, 3, hz == 0x10 || hz == 0x20 ? hz : 0);
    FillChoices(h, kTxVert, kVert, 3, vt == 0x100 || vt == 0x200 ? vt : 0);
    // Reads the selections back so that horz and vert are right before the first change. If vert
    // were left at 0, picking another horizontal entry would wipe the caller's vertical alignment
    // from uAlign.
    ComboSelection(h, kTxHorz, &r.horz);
    ComboSelection(h, kTxVert, &r.vert);
    ShowAngle(h, p.nAngle);
    // Word wrap can be switched only for unturned text. TakeAngle keeps the same rule when the
    // angle changes later.
    EnableWindow(GetDlgItem(h, kTxWrap), p.nAngle == 0);
    SetDlgItemInt(h, kTxX, static_cast<UINT>(p.nShadowX), TRUE);
    SetDlgItemInt(h, kTxY, static_cast<UINT>(p.nShadowY), TRUE);
    CheckDlgButton(h, kTxWrap, p.bWordWrap ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(h, kTxFore, p.bUseForeImage ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(h, kTxBrowse), p.bUseForeImage != FALSE);
}

// The angle edit as tenths of a degree; false when out of range.
bool AngleOf(HWND h, int32_t *pTenths) {
    char buf[64] = "";
    GetDlgItemTextA(h, kTxAngle, buf, sizeof buf);
    return ReadAngleTenths(buf, pTenths);
}

// Stores an angle that has already passed the range check, and updates what depends on it. Both
// the typing path and the focus path end here.
void TakeAngle(HWND h, TextRec &r, int32_t v) {
    r.param->nAngle = v;
    EnableWindow(GetDlgItem(h, kTxWrap), v == 0);
    Repaint(h, r);
}

// Runs when an edit loses focus, whichever edit it was, so the angle is checked again even after
// leaving the sample text. An angle out of range is refused here, not during typing.
void OnKillFocus(HWND h, TextRec &r) {
    int32_t v;
    if (!AngleOf(h, &v)) return Refuse(h, kTxAngle);
    if (v != r.param->nAngle || v == 0) {
        // An empty edit or one without a number reads as 0, so the text is rewritten as 0.00 to
        // show the value that was really taken.
        if (v == 0) ShowAngle(h, 0);
        TakeAngle(h, r, v);
    }
}

// Takes a shadow offset from -5000 to 5000 into the record. An unchanged value returns early, so
// filling the edit with the number already stored causes no repaint.
void OnOffset(HWND h, TextRec &r, int id) {
    int v;
    if (!ReadInt(h, id, -5000, 5000, &v)) return Refuse(h, id);
    int32_t &slot = id == kTxX ? r.param->nShadowX : r.param->nShadowY;
    if (v == slot) return;
    slot = v;
    Repaint(h, r);
}

void OnSample(HWND h, TextRec &r) {
    TEXTDLGPARM &p = *r.param;
    // A length of 0 must stop here: the subtraction of 1 below is unsigned and would wrap round to
    // a huge limit.
    if (!p.pszSampleText || p.uSampleTextLen == 0) return;
    const int n = static_cast<int>(SendDlgItemMessageA(h, kTxSample, WM_GETTEXTLENGTH, 0, 0));
    // One character more than the reported length leaves room for the terminating zero that
    // GetDlgItemTextA writes.
    std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    GetDlgItemTextA(h, kTxSample, text.data(), n + 1);
    // uSampleTextLen counts the whole buffer with its terminator. With a length of 8, the 11
    // characters of "Relief text" are cut to 7, and the zero goes to index 7. The text is measured
    // again because WM_GETTEXTLENGTH may report more than is really there.
    const size_t keep = std::min(std::strlen(text.c_str()), static_cast<size_t>(p.uSampleTextLen) - 1);
    std::memcpy(p.pszSampleText, text.data(), keep);
    p.pszSampleText[keep] = 0;
    Repaint(h, r);
}

void OnFont(HWND h, TextRec &r) {
    TEXTDLGPARM &p = *r.param;
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = h;
    cf.lpLogFont = &r.font;
    cf.rgbColors = p.crText;
    // CF_INITTOLOGFONTSTRUCT makes the chooser start from r.font, and CF_EFFECTS lets it offer a
    // colour, which is why crText goes in before the call and comes back after it.
    cf.Flags = CF_SCREENFONTS | CF_TTONLY | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    // A cancelled chooser leaves the record's font and colour as they were.
    if (!ChooseFontA(&cf)) return;
    p.crText = cf.rgbColors;
    Redraw(h, kTxColor);
    if (p.hFont) DeleteObject(reinterpret_cast<HGDIOBJ>(p.hFont));
    // lfOrientation is in tenths of a degree, the same unit as nAngle, so the angle is copied
    // without conversion.
    r.font.lfOrientation = p.nAngle;
    p.hFont = CreateFontIndirectA(&r.font);
    r.madeFont = false; // the picked font is the caller's
    Repaint(h, r);
}

void PaintItem(HWND h, TextRec &r, const DRAWITEMSTRUCT *d) {
    const TEXTDLGPARM &p = *r.param;
    if (d->CtlID == kTxColor || d->CtlID == kTxBorder || d->CtlID == kTxShadow) {
        DrawSwatch(d, d->CtlID == kTxColor ? p.crText : d->CtlID == kTxBorder ? p.crBorder : p.crShadow);
        return;
    }
    // After a cancel the preview is no longer drawn, while the swatches above still are.
    if (d->CtlID != kTxPreview || r.cancelled) return;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HWND focus = GetFocus();
    RECT rc = PreviewGround(d, r.bitmap);
    SetCursor(old);
    SetFocus(focus);
    HDC fore = nullptr;
    RECT foreRect;
    // fore stays null when the box is not ticked, and the drawing call then gets no picture for
    // the letters.
    if (IsDlgButtonChecked(h, kTxFore) == BST_CHECKED)
        fore = PictureDc(r.fore, rc.right - rc.left, rc.bottom - rc.top, &foreRect);
    // The three parts use separate bits: style up to 11 in the lowest four, alignment in 0x330 and
    // wrap in 0x1000. Style 5 with 0x20, 0x100 and wrap gives 0x1125.
    const uint32_t options = p.uStyle | p.uAlign | (IsDlgButtonChecked(h, kTxWrap) == BST_CHECKED ? 0x1000u : 0u);
    r.draw(d->hDC, p.pszSampleText, &rc, p.nAngle, options, p.nShadowX, p.nShadowY, p.crText, p.crShadow, p.crBorder,
           p.hFont, fore); // a failed drawing is not reported
    if (fore) Y_DeleteYorlDC(fore);
}

INT_PTR TextMessage(HWND h, TextRec *r, UINT m, WPARAM w, LPARAM l) {
    TEXTDLGPARM &p = *r->param;
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        // Tested before the control id, because the check on leaving an edit must run for the
        // sample and offset edits as well as for the angle.
        if (code == EN_KILLFOCUS) {
            OnKillFocus(h, *r);
            return TRUE;
        }
        switch (id) {
        case IDOK:
            // The record already holds the edits, so OK only sets the result and closes.
            r->result = YX_OK;
            EndDialog(h, IDOK);
            break;
        case IDCANCEL: Cancel(h, *r); break;
        case kTxHelp: OnHelpButton(*r); break;
        case kTxPreviewButton: Redraw(h, kTxPreview); break;
        case kTxSample:
            if (code == EN_CHANGE) OnSample(h, *r);
            break;
        case kTxAngle:
            if (code == EN_CHANGE) {
                int32_t v;
                // A half-typed or excessive angle is passed over without complaint. Typing 400
                // takes 4 and then 40 degrees; the last digit makes 4000 tenths, which is out of
                // range, so nAngle stays at 400 tenths until the focus leaves.
                if (AngleOf(h, &v) && v != p.nAngle) TakeAngle(h, *r, v);
            }
            break;
        case kTxX:
        case kTxY:
            if (code == EN_CHANGE) OnOffset(h, *r, id);
            break;
        case kTxStyle: {
            uint32_t v;
            if (!ComboSelection(h, kTxStyle, &v)) break;
            // The list also sends notifications that bring no new choice, so the old value is
            // compared before a repaint is asked for.
            const bool changed = v != p.uStyle;
            p.uStyle = v;
            if (changed) Repaint(h, *r);
            EnableForStyle(h, v);
            break;
        }
        case kTxHorz:
        case kTxVert: {
            uint32_t v;
            if (!ComboSelection(h, id, &v)) break;
            uint32_t &slot = id == kTxHorz ? r->horz : r->vert;
            const bool changed = v != slot;
            slot = v;
            // Joined from both halves: with horz 0x10 and vert 0x200 the record gets 0x210.
            p.uAlign = r->horz | r->vert;
            if (changed) Repaint(h, *r);
            break;
        }
        case kTxWrap: {
            const BOOL v = IsDlgButtonChecked(h, kTxWrap) == BST_CHECKED;
            const bool changed = v != p.bWordWrap;
            p.bWordWrap = v;
            if (changed) Repaint(h, *r);
            break;
        }
        case kTxFore: {
            const BOOL v = IsDlgButtonChecked(h, kTxFore) == BST_CHECKED;
            const bool changed = v != p.bUseForeImage;
            p.bUseForeImage = v;
            EnableWindow(GetDlgItem(h, kTxBrowse), v);
            if (changed) Repaint(h, *r);
            break;
        }
        case kTxBrowse:
            PickPicture(h, "Pick Foreground Image", r->user, r->fore);
            Repaint(h, *r);
            break;
        case kTxFont: OnFont(h, *r); break;
        case kTxColor:
        case kTxBorder:
        case kTxShadow: {
            COLORREF &slot = id == kTxColor ? p.crText : id == kTxBorder ? p.crBorder : p.crShadow;
            // The swatch is redrawn only after a colour was picked.
            if (PickColor(h, &slot, g_textCustom)) Redraw(h, id);
            Repaint(h, *r);
            break;
        }
        default: break;
        }
        return TRUE;
    }
    case WM_DRAWITEM:
        PaintItem(h, *r, reinterpret_cast<const DRAWITEMSTRUCT *>(l));
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

// Turns text in degrees into whole tenths. A null pointer counts as empty text and gives 0; on
// false *pTenths is left unwritten, so callers must test the result first.
bool ReadAngleTenths(const char *pszText, int32_t *pTenths) {
    // The zeroed 16 bytes and the copy of at most 15 keep the text terminated, since strncpy adds
    // no zero when it fills its limit. Characters after the fifteenth are ignored.
    char buf[16] = {};
    std::strncpy(buf, pszText ? pszText : "", 15);
    // a number that is not there reads as 0, as the C library reads it
    const double v = std::strtod(buf, nullptr) * 10.0;
    // strtod also accepts words such as inf and nan, which isfinite turns away. The limits
    // themselves are refused: 360 gives 3600 and fails. Digits past the tenth are cut towards
    // zero, so 45.57 becomes 455 and -45.57 becomes -455.
    if (!std::isfinite(v) || v >= 3600.0 || v <= -3600.0) return false;
    *pTenths = static_cast<int32_t>(std::trunc(v));
    return true;
}

void RegisterTextTemplates(HINSTANCE m) {
    const auto item = TemplateItem;
    const DWORD tab = WS_TABSTOP, edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, combo = WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
    // Items without WS_VISIBLE start hidden, and TxInit shows those the flags ask for. OK and
    // Cancel are visible from the start.
    std::vector<YxDialogItem> v{
        item(SS_LEFT, 6, 8, 50, 10, kTxSampleLabel, "STATIC"),
        item(edit, 60, 6, 120, 12, kTxSample, "EDIT"),
        item(SS_LEFT, 6, 24, 50, 10, kTxStyleLabel, "STATIC"),
        item(combo, 60, 22, 120, 100, kTxStyle, "COMBOBOX"),
        item(SS_LEFT, 6, 40, 50, 10, kTxColorLabel, "STATIC"),
        item(tab | BS_OWNERDRAW, 60, 38, 20, 12, kTxColor, "BUTTON"),
        item(SS_LEFT, 6, 56, 50, 10, kTxBorderLabel, "STATIC"),
        item(tab | BS_OWNERDRAW, 60, 54, 20, 12, kTxBorder, "BUTTON"),
        item(SS_LEFT, 6, 72, 50, 10, kTxAlignLabel, "STATIC"),
        item(combo, 60, 70, 58, 60, kTxHorz, "COMBOBOX"),
        item(combo, 122, 70, 58, 60, kTxVert, "COMBOBOX"),
        item(tab | BS_AUTOCHECKBOX, 6, 88, 100, 10, kTxWrap, "BUTTON"),
        item(SS_LEFT, 6, 104, 50, 10, kTxAngleLabel, "STATIC"),
        item(edit, 60, 102, 40, 12, kTxAngle, "EDIT"),
        item(tab, 6, 118, 50, 14, kTxFont, "BUTTON"),
        item(tab | BS_AUTOCHECKBOX, 6, 138, 100, 10, kTxFore, "BUTTON"),
        item(tab, 110, 136, 20, 14, kTxBrowse, "BUTTON"),
        item(BS_GROUPBOX, 6, 154, 174, 42, kTxShadowBox, "BUTTON"),
        item(SS_LEFT, 12, 166, 30, 10, kTxShadowLabel, "STATIC"),
        item(tab | BS_OWNERDRAW, 44, 164, 20, 12, kTxShadow, "BUTTON"),
        item(SS_LEFT, 12, 182, 14, 10, kTxXLabel, "STATIC"),
        item(SS_LEFT, 80, 182, 14, 10, kTxYLabel, "STATIC"),
        item(edit, 28, 180, 40, 12, kTxX, "EDIT"),
        item(edit, 96, 180, 40, 12, kTxY, "EDIT"),
        item(WS_VISIBLE | tab | BS_DEFPUSHBUTTON, 6, 204, 40, 14, IDOK, "BUTTON"),
        item(WS_VISIBLE | tab, 50, 204, 40, 14, IDCANCEL, "BUTTON"),
        item(tab, 94, 204, 40, 14, kTxHelp, "BUTTON"),
        item(WS_DISABLED | BS_OWNERDRAW, 190, 6, 124, 190, kTxPreview, "BUTTON"),
        item(tab, 190, 204, 50, 14, kTxPreviewButton, "BUTTON"),
    };
    // The id must match the one Y_DlgGetText passes to RunDialog.
    AddTemplate(m, 22700, 320, 224, v);
}

} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgGetText(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pForeBitmap,
                        TEXTDLGPARM *pParam, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    // Missing sample text is an error only when its row is asked for.
    if (!pParam || ((uFlags & DLG_TEXT_SAMPLETEXT) && !pParam->pszSampleText)) return YX_ERR_PARAMETER;
    // The browse button belongs to the foreground row, so its flag is dropped when that row is
    // absent. With the row present a bitmap is required, since the picture is loaded into it.
    if (!(uFlags & DLG_TEXT_FOREIMAGE)) uFlags &= ~DLG_TEXT_BROWSEIMAGE;
    else if (!pForeBitmap) return YX_ERR_BITMAP;
    // Must stay in scope until RunDialog has returned, because r.draw is an entry point obtained
    // from it.
    EffectsLibrary effects;
    auto draw = reinterpret_cast<RotatedTextFn>(effects.Entry("Y_EfxDrawRotated3dText"));
    if (!draw) return YX_ERR_NOT_AVAILABLE;
    // An angle beyond a full turn either way is set to 0 in the caller's record before the dialog
    // opens.
    if (pParam->nAngle < -3600 || pParam->nAngle > 3600) pParam->nAngle = 0;
    TextRec r;
    r.bitmap = pBitmap;
    r.fore = pForeBitmap;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_GETTEXT;
    r.param = pParam;
    r.draw = draw;
    if (pParam->hFont) {
        GetObjectA(reinterpret_cast<HGDIOBJ>(pParam->hFont), sizeof r.font, &r.font);
    } else {
        LOGFONTA &f = r.font;
        // A negative height asks for the character height rather than the cell height, here 12
        // units.
        f.lfHeight = -12;
        f.lfOrientation = pParam->nAngle;
        f.lfWeight = FW_NORMAL;
        f.lfCharSet = DEFAULT_CHARSET;
        f.lfOutPrecision = OUT_STROKE_PRECIS;
        f.lfClipPrecision = CLIP_STROKE_PRECIS;
        f.lfQuality = DRAFT_QUALITY;
        f.lfPitchAndFamily = DEFAULT_PITCH;
        std::strcpy(f.lfFaceName, "Times New Roman");
        // Put in the record because PaintItem takes the font from there, whether the caller
        // supplied it or not.
        pParam->hFont = CreateFontIndirectA(&f);
        r.madeFont = true;
    }
    const int result = RunDialog(hWndOwner, 22700, DialogProc<TextRec, TxInit, TextMessage>, r);
    // When the font button was offered, the default font stays in the record and passes to the
    // caller, even if no other font was picked.
    if (r.madeFont && !(uFlags & DLG_TEXT_FONT)) {
        // the dialog's own font: gone, and not left named in the record
        if (pParam->hFont) DeleteObject(reinterpret_cast<HGDIOBJ>(pParam->hFont));
        pParam->hFont = nullptr;
    }
    return result;
} YX_CATCH(-1)
