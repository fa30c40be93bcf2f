// The shape dialog: a three-dimensional shape of the effects library by
// class, its background, fill, border, inner and outer bands and shadow,
// previewed over the caller's bitmap; "..." loads the tiled background.
#include "effect.h"
#include "family.h"
#include "export_guard.h"

#include <yx/yxeffects.h>

#include <vector>

static_assert(sizeof(SHAPEDLGPARM) == 80, "the caller's record is 80 bytes");

namespace yxdlg {
namespace {

using ShapeFn = decltype(&Y_EfxDraw3dShape);

constexpr int kShHelp = 22602, kShClasses = 22603, kShList = 22604, kShPreview = 22605, kShPreviewButton = 22606,
              kShBackLabel = 22607, kShBackStyle = 22608, kShFillLabel = 22609, kShFillStyle = 22610,
              kShFillColLabel = 22611, kShFill = 22612, kShBackColLabel = 22613, kShBack = 22614,
              kShBorderLabel = 22615, kShBorderStyle = 22616, kShWidthLabel = 22617, kShWidth = 22618,
              kShBorderColLabel = 22619, kShBorder = 22620, kShInnerLabel = 22621, kShInnerStyle = 22622,
              kShInHiLabel = 22623, kShInHi = 22624, kShInWidthLabel = 22625, kShInWidth = 22626,
              kShInShLabel = 22627, kShInSh = 22628, kShOuterLabel = 22629, kShOuterStyle = 22630,
              kShOutHiLabel = 22631, kShOutHi = 22632, kShOutWidthLabel = 22633, kShOutWidth = 22634,
              kShOutShLabel = 22635, kShOutSh = 22636, kShShadowBox = 22637, kShShadowLabel = 22638,
              kShShadow = 22639, kShXLabel = 22640, kShYLabel = 22641, kShX = 22642, kShY = 22643, kShBrowse = 22644,
              kShStyleLabel = 22645, kShClassLabel = 22646;

const int kSides[] = {657, 658, 659, 660};
const int kSquare[] = {655, 656};
const int kRound[] = {655, 678, 679, 680, 681, 682, 683, 684, 685, 686, 687, 688, 689};
const int kArrows[] = {657, 658, 659, 660, 699, 700, 701, 702, 703, 704, 705, 706, 707, 708, 709};
const EffectClass kShapes[] = {
    {644, DLG_SHAPE_CLASS_SQUARE, 1000, 1001, 0, kSquare},
    {645, DLG_SHAPE_CLASS_RECTANGLE, 2000, 2001, 0, kSquare},
    {646, DLG_SHAPE_CLASS_PARALLELOGRAM, 3000, 3003, 0, kSides},
    {647, DLG_SHAPE_CLASS_TRAPEZOID, 4000, 4003, 0, kSides},
    {648, DLG_SHAPE_CLASS_TRIANGLE, 5000, 5011, 661},
    {649, DLG_SHAPE_CLASS_OTHER, 6000, 6004, 673},
    {650, DLG_SHAPE_CLASS_CIRCLE, 7000, 7012, 0, kRound},
    {651, DLG_SHAPE_CLASS_ELLIPSE, 8000, 8012, 0, kRound},
    {652, DLG_SHAPE_CLASS_STAR, 9000, 9005, 690},
    {653, DLG_SHAPE_CLASS_CROSS, 10000, 10002, 696},
    {654, DLG_SHAPE_CLASS_ARROW, 11000, 11014, 0, kArrows},
};
constexpr int kShapeClassCount = static_cast<int>(sizeof kShapes / sizeof kShapes[0]);

struct Choices {
    int combo;
    int first, count;
    uint32_t SHAPEDLGPARM::*slot;
};
const Choices kLists[] = {{kShBackStyle, 710, 5, &SHAPEDLGPARM::uBackStyle},
                          {kShFillStyle, 715, 8, &SHAPEDLGPARM::uFillStyle},
                          {kShBorderStyle, 723, 6, &SHAPEDLGPARM::uBorderStyle},
                          {kShInnerStyle, 729, 3, &SHAPEDLGPARM::uInnerStyle},
                          {kShOuterStyle, 729, 3, &SHAPEDLGPARM::uOuterStyle}};
struct Width {
    int edit;
    uint32_t SHAPEDLGPARM::*slot;
};
const Width kWidths[] = {{kShWidth, &SHAPEDLGPARM::uBorderWidth},
                         {kShInWidth, &SHAPEDLGPARM::uInnerWidth},
                         {kShOutWidth, &SHAPEDLGPARM::uOuterWidth}};

struct Shape : Common {
    SHAPEDLGPARM *param = nullptr;
    struct_YORL_Bitmap *back = nullptr;
    ShapeFn draw = nullptr;
    bool tree = false, filling = false;
    int shownClass = -1;
};

COLORREF g_shapeCustom[16]; // shared by every shape swatch for the life of the library

bool AutoPreview(const Shape &r) {
    return (r.flags & DLG_SHAPE_SHOWPREVIEW) && (r.flags & DLG_SHAPE_AUTOPREVIEW);
}
void Repaint(HWND h, const Shape &r) {
    if (AutoPreview(r)) Redraw(h, kShPreview);
}
bool InnerBandShape(uint32_t s) { return s == 1000 || s == 1001 || s == 2000 || s == 2001; }
void EnableInner(HWND h, const Shape &r) { EnableRange(h, kShInnerLabel, kShInSh, InnerBandShape(r.param->uShape)); }

COLORREF *SwatchSlot(SHAPEDLGPARM &p, int id) {
    switch (id) {
    case kShFill: return &p.crFill;
    case kShBack: return &p.crBack;
    case kShBorder: return &p.crBorder;
    case kShInHi: return &p.crInnerHilite;
    case kShInSh: return &p.crInnerShadow;
    case kShOutHi: return &p.crOuterHilite;
    case kShOutSh: return &p.crOuterShadow;
    case kShShadow: return &p.crShadow;
    default: return nullptr;
    }
}

void ShInit(HWND h, Shape &r) {
    const Label labels[] = {{kShClassLabel, 733},    {kShStyleLabel, 734},     {kShPreviewButton, 735},
                            {kShBackLabel, 736},     {kShBrowse, 737},         {kShFillLabel, 738},
                            {kShFillColLabel, 739},  {kShBackColLabel, 740},   {kShBorderLabel, 741},
                            {kShBorderColLabel, 742}, {kShWidthLabel, 743},    {kShInnerLabel, 744},
                            {kShInHiLabel, 745},     {kShInShLabel, 746},      {kShInWidthLabel, 747},
                            {kShOuterLabel, 748},    {kShOutHiLabel, 749},     {kShOutShLabel, 750},
                            {kShOutWidthLabel, 751}, {kShShadowBox, 752},      {kShShadowLabel, 753},
                            {kShXLabel, 754},        {kShYLabel, 755}};
    const bool preview = (r.flags & DLG_SHAPE_SHOWPREVIEW) != 0;
    InitDialog(h, &r, 732, labels, static_cast<int>(std::size(labels)), kShHelp, r.help != nullptr, kShPreview,
               preview);
    if (r.flags & DLG_SHAPE_95CONTEXTHELP) AddContextHelp(h);
    r.cancelled = false;
    r.shownClass = -1;
    EnableWindow(GetDlgItem(h, kShBrowse), FALSE);
    SHAPEDLGPARM &p = *r.param;

    if (r.tree) {
        r.filling = true;
        const bool any = FillCodeTree(h, kShList, kShapes, kShapeClassCount, r.flags, p.uShape);
        r.filling = false;
        if (!any) return Fail(h, r, YX_ERR_PARAMETER);
    } else {
        r.shownClass = FillClassCombo(h, kShClasses, kShapes, kShapeClassCount, r.flags, p.uShape);
        if (r.shownClass < 0) return Fail(h, r, YX_ERR_PARAMETER);
        p.uShape = FillClassList(h, kShList, kShapes[r.shownClass], p.uShape);
    }

    CollapseRows(h, r.flags,
                 {{DLG_SHAPE_BACKSTYLE, {kShBackLabel, kShBackStyle, kShBrowse}},
                  {DLG_SHAPE_FILLSTYLE, {kShFillLabel, kShFillStyle}},
                  {DLG_SHAPE_FORE_BACK_COLOR, {kShFillColLabel, kShFill, kShBackColLabel, kShBack}},
                  {DLG_SHAPE_BORDERSTYLE, {kShBorderLabel, kShBorderStyle}},
                  {DLG_SHAPE_BORDERCOLOR, {kShBorderColLabel, kShBorder}},
                  {DLG_SHAPE_BORDERWIDTH, {kShWidthLabel, kShWidth}},
                  {DLG_SHAPE_INNERSTYLE, {kShInnerLabel, kShInnerStyle}},
                  {DLG_SHAPE_INNER_HILITE_SHADOW, {kShInHiLabel, kShInHi, kShInShLabel, kShInSh}},
                  {DLG_SHAPE_INNERWIDTH, {kShInWidthLabel, kShInWidth}},
                  {DLG_SHAPE_OUTERSTYLE, {kShOuterLabel, kShOuterStyle}},
                  {DLG_SHAPE_OUTER_HILITE_SHADOW, {kShOutHiLabel, kShOutHi, kShOutShLabel, kShOutSh}},
                  {DLG_SHAPE_OUTERWIDTH, {kShOutWidthLabel, kShOutWidth}},
                  // the shadow group is not compacted; it only moves with the rows above
                  {0xFFFFFFFFu, {kShShadowBox, kShShadowLabel, kShShadow, kShXLabel, kShYLabel, kShX, kShY}}});
    const bool shadowColor = (r.flags & DLG_SHAPE_SHADOWCOLOR) != 0, shadowXY = (r.flags & DLG_SHAPE_SHADOW_X_Y) != 0;
    ShowWindow(GetDlgItem(h, kShShadowBox), shadowColor || shadowXY ? SW_SHOW : SW_HIDE);
    for (int id : {kShShadowLabel, kShShadow}) ShowWindow(GetDlgItem(h, id), shadowColor ? SW_SHOW : SW_HIDE);
    for (int id : {kShXLabel, kShYLabel, kShX, kShY}) ShowWindow(GetDlgItem(h, id), shadowXY ? SW_SHOW : SW_HIDE);
    const bool browse = (r.flags & DLG_SHAPE_BROWSEIMAGE) && r.back;
    ShowWindow(GetDlgItem(h, kShBrowse), browse ? SW_SHOW : SW_HIDE);
    if (preview && !(r.flags & DLG_SHAPE_AUTOPREVIEW)) ShowWindow(GetDlgItem(h, kShPreviewButton), SW_SHOW);

    // the two tiled styles need a background picture
    if (p.uBackStyle > 4) p.uBackStyle = 0;
    for (const Choices &c : kLists) {
        const int n = c.combo == kShBackStyle && !r.back ? 3 : c.count;
        SendDlgItemMessageA(h, c.combo, CB_RESETCONTENT, 0, 0);
        for (int i = 0; i < n; ++i)
            SendDlgItemMessageA(h, c.combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(c.first + i)));
        // a position past the entries leaves none selected
        SendDlgItemMessageA(h, c.combo, CB_SETCURSEL, static_cast<WPARAM>(p.*c.slot), 0);
    }
    EnableWindow(GetDlgItem(h, kShBrowse), p.uBackStyle == 3 || p.uBackStyle == 4);
    for (const Width &w : kWidths) SetDlgItemInt(h, w.edit, p.*w.slot, FALSE);
    SetDlgItemInt(h, kShX, static_cast<UINT>(p.nShadowX), TRUE);
    SetDlgItemInt(h, kShY, static_cast<UINT>(p.nShadowY), TRUE);
    EnableInner(h, r);
    SetFocus(GetDlgItem(h, kShList));
}

void PaintItem(HWND h, Shape &r, const DRAWITEMSTRUCT *d) {
    SHAPEDLGPARM &p = *r.param;
    if (COLORREF *slot = SwatchSlot(p, static_cast<int>(d->CtlID))) return DrawSwatch(d, *slot);
    if (d->CtlID != kShPreview || r.cancelled) return;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HWND focus = GetFocus();
    RECT rc = PreviewGround(d, r.bitmap);
    SetCursor(old);
    SetFocus(focus);
    HDC back = nullptr;
    RECT backRect{0, 0, 0, 0};
    if ((p.uBackStyle == 3 || p.uBackStyle == 4) && r.back)
        back = PictureDc(r.back, rc.right - rc.left, rc.bottom - rc.top, &backRect);
    r.draw(d->hDC, p.uShape, &rc, p.crBack, back, &backRect, p.uBackStyle, p.crFill, p.uFillStyle, p.crBorder,
           p.uBorderStyle, p.uBorderWidth, p.crInnerHilite, p.crInnerShadow, p.uInnerStyle, p.uInnerWidth,
           p.crOuterHilite, p.crOuterShadow, p.uOuterStyle, p.uOuterWidth, p.nShadowX, p.nShadowY, p.crShadow,
           nullptr); // a failed drawing is not reported
    if (back) Y_DeleteYorlDC(back);
    (void)h;
}

void OnShape(HWND h, Shape &r, uint32_t code) {
    const bool changed = code != r.param->uShape;
    r.param->uShape = code;
    if (changed && !r.filling) Repaint(h, r);
    EnableInner(h, r);
}

INT_PTR ShapeMessage(HWND h, Shape *r, UINT m, WPARAM w, LPARAM l) {
    SHAPEDLGPARM &p = *r->param;
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (code == EN_KILLFOCUS) {
            // the widths are unsigned, the shadow offsets signed
            BOOL ok = FALSE;
            const bool offset = id == kShX || id == kShY;
            GetDlgItemInt(h, id, &ok, offset ? TRUE : FALSE);
            if (!ok) Refuse(h, id);
            return TRUE;
        }
        if (id == IDOK) {
            r->result = YX_OK;
            EndDialog(h, IDOK);
        } else if (id == IDCANCEL) {
            Cancel(h, *r);
        } else if (id == kShHelp) {
            OnHelpButton(*r);
        } else if (id == kShPreviewButton) {
            Redraw(h, kShPreview);
        } else if (id == kShClasses) {
            uint32_t data;
            if (!ComboSelection(h, kShClasses, &data)) return TRUE;
            const int k = static_cast<int>(data);
            p.uShape = FillClassList(h, kShList, kShapes[k], p.uShape);
            if (k != r->shownClass && AutoPreview(*r)) {
                r->shownClass = k;
                Repaint(h, *r);
            }
            EnableInner(h, *r);
        } else if (id == kShList && !r->tree) {
            uint32_t c;
            if (ListSelection(h, kShList, &c)) OnShape(h, *r, c);
        } else if (id == kShBrowse) {
            PickPicture(h, "Pick Background Image", r->user, r->back);
            Repaint(h, *r);
        } else if (COLORREF *slot = SwatchSlot(p, id)) {
            if (PickColor(h, slot, g_shapeCustom)) Redraw(h, id);
            Repaint(h, *r);
        } else if (code == EN_CHANGE && (id == kShX || id == kShY)) {
            int v;
            if (!ReadInt(h, id, -5000, 5000, &v)) return Refuse(h, id), TRUE;
            int32_t &slot = id == kShX ? p.nShadowX : p.nShadowY;
            if (v != slot) {
                slot = v;
                Repaint(h, *r);
            }
        } else if (code == EN_CHANGE) {
            for (const Width &wd : kWidths) {
                if (wd.edit != id) continue;
                BOOL ok = FALSE;
                const UINT v = GetDlgItemInt(h, id, &ok, FALSE);
                if (!ok || v > 5000) return Refuse(h, id), TRUE;
                if (v != p.*wd.slot) {
                    p.*wd.slot = v;
                    Repaint(h, *r);
                }
            }
        } else {
            for (const Choices &c : kLists) {
                if (c.combo != id) continue;
                const auto sel = SendDlgItemMessageA(h, id, CB_GETCURSEL, 0, 0);
                if (sel < 0) break;
                const bool changed = static_cast<uint32_t>(sel) != p.*c.slot;
                p.*c.slot = static_cast<uint32_t>(sel);
                if (id == kShBackStyle) EnableWindow(GetDlgItem(h, kShBrowse), sel == 3 || sel == 4);
                if (changed) Repaint(h, *r);
            }
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        uint32_t c;
        if (!r->tree || !TreeSelection(l, kShList, &c)) return FALSE;
        OnShape(h, *r, c);
        return TRUE;
    }
    case WM_DRAWITEM:
        PaintItem(h, *r, reinterpret_cast<const DRAWITEMSTRUCT *>(l));
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

void RegisterShapeTemplates(HINSTANCE m) {
    for (const bool tree : {false, true}) {
        const auto item = TemplateItem;
        const DWORD tab = WS_TABSTOP, vis = WS_VISIBLE, combo = WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL,
                    edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
        std::vector<YxDialogItem> v;
        if (tree) {
            v.push_back(item(vis | SS_LEFT, 6, 6, 110, 10, kShStyleLabel, "STATIC"));
            v.push_back(item(vis | tab | WS_BORDER | WS_VSCROLL | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                                 TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP,
                             6, 16, 110, 150, kShList, WC_TREEVIEWA));
        } else {
            v.push_back(item(vis | SS_LEFT, 6, 6, 110, 10, kShClassLabel, "STATIC"));
            v.push_back(item(vis | combo, 6, 16, 110, 100, kShClasses, "COMBOBOX"));
            v.push_back(item(vis | SS_LEFT, 6, 34, 110, 10, kShStyleLabel, "STATIC"));
            v.push_back(item(vis | tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 6, 44, 110, 122, kShList, "LISTBOX"));
        }
        // the right-hand rows, 14 dialog units apart
        auto row = [&](int i) { return static_cast<short>(6 + 14 * i); };
        const std::vector<YxDialogItem> rest{
            item(SS_LEFT, 122, row(0) + 2, 48, 10, kShBackLabel, "STATIC"),
            item(combo, 172, row(0), 70, 80, kShBackStyle, "COMBOBOX"),
            item(tab | WS_DISABLED, 246, row(0), 14, 12, kShBrowse, "BUTTON"),
            item(SS_LEFT, 122, row(1) + 2, 48, 10, kShFillLabel, "STATIC"),
            item(combo, 172, row(1), 70, 80, kShFillStyle, "COMBOBOX"),
            item(SS_LEFT, 122, row(2) + 2, 40, 10, kShFillColLabel, "STATIC"),
            item(tab | BS_OWNERDRAW, 164, row(2), 16, 12, kShFill, "BUTTON"),
            item(SS_LEFT, 186, row(2) + 2, 40, 10, kShBackColLabel, "STATIC"),
            item(tab | BS_OWNERDRAW, 228, row(2), 16, 12, kShBack, "BUTTON"),
            item(SS_LEFT, 122, row(3) + 2, 48, 10, kShBorderLabel, "STATIC"),
            item(combo, 172, row(3), 70, 80, kShBorderStyle, "COMBOBOX"),
            item(SS_LEFT, 122, row(5) + 2, 48, 10, kShWidthLabel, "STATIC"),
            item(edit, 172, row(5), 30, 12, kShWidth, "EDIT"),
            item(SS_LEFT, 122, row(4) + 2, 48, 10, kShBorderColLabel, "STATIC"),
            item(tab | BS_OWNERDRAW, 172, row(4), 16, 12, kShBorder, "BUTTON"),
            item(SS_LEFT, 122, row(6) + 2, 48, 10, kShInnerLabel, "STATIC"),
            item(combo, 172, row(6), 70, 60, kShInnerStyle, "COMBOBOX"),
            item(SS_LEFT, 122, row(7) + 2, 40, 10, kShInHiLabel, "STATIC"),
            item(tab | BS_OWNERDRAW, 164, row(7), 16, 12, kShInHi, "BUTTON"),
            item(SS_LEFT, 122, row(8) + 2, 48, 10, kShInWidthLabel, "STATIC"),
            item(edit, 172, row(8), 30, 12, kShInWidth, "EDIT"),
            item(SS_LEFT, 186, row(7) + 2, 40, 10, kShInShLabel, "STATIC"),
            item(tab | BS_OWNERDRAW, 228, row(7), 16, 12, kShInSh, "BUTTON"),
            item(SS_LEFT, 122, row(9) + 2, 48, 10, kShOuterLabel, "STATIC"),
            item(combo, 172, row(9), 70, 60, kShOuterStyle, "COMBOBOX"),
            item(SS_LEFT, 122, row(10) + 2, 40, 10, kShOutHiLabel, "STATIC"),
            item(tab | BS_OWNERDRAW, 164, row(10), 16, 12, kShOutHi, "BUTTON"),
            item(SS_LEFT, 122, row(11) + 2, 48, 10, kShOutWidthLabel, "STATIC"),
            item(edit, 172, row(11), 30, 12, kShOutWidth, "EDIT"),
            item(SS_LEFT, 186, row(10) + 2, 40, 10, kShOutShLabel, "STATIC"),
            item(tab | BS_OWNERDRAW, 228, row(10), 16, 12, kShOutSh, "BUTTON"),
            item(BS_GROUPBOX, 122, row(12), 138, 36, kShShadowBox, "BUTTON"),
            item(SS_LEFT, 128, row(12) + 12, 30, 10, kShShadowLabel, "STATIC"),
            item(tab | BS_OWNERDRAW, 160, row(12) + 10, 16, 12, kShShadow, "BUTTON"),
            item(SS_LEFT, 128, row(12) + 24, 12, 10, kShXLabel, "STATIC"),
            item(SS_LEFT, 190, row(12) + 24, 12, 10, kShYLabel, "STATIC"),
            item(edit, 142, row(12) + 22, 36, 12, kShX, "EDIT"),
            item(edit, 204, row(12) + 22, 36, 12, kShY, "EDIT"),
            item(vis | tab | BS_DEFPUSHBUTTON, 6, 220, 40, 14, IDOK, "BUTTON"),
            item(vis | tab, 50, 220, 40, 14, IDCANCEL, "BUTTON"),
            item(tab, 94, 220, 40, 14, kShHelp, "BUTTON"),
            item(WS_DISABLED | BS_OWNERDRAW, 266, 6, 130, 206, kShPreview, "BUTTON"),
            item(tab, 266, 220, 50, 14, kShPreviewButton, "BUTTON"),
        };
        v.insert(v.end(), rest.begin(), rest.end());
        AddTemplate(m, tree ? 22601 : 22600, 402, 240, v);
    }
}

} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgGetShape(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, struct_YORL_Bitmap *pBackBitmap,
                         SHAPEDLGPARM *pParam, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pParam) return YX_ERR_PARAMETER;
    if (!(uFlags & DLG_SHAPE_BACKSTYLE)) uFlags &= ~DLG_SHAPE_BROWSEIMAGE;
    EffectsLibrary effects;
    auto draw = reinterpret_cast<ShapeFn>(effects.Entry("Y_EfxDraw3dShape"));
    if (!draw) return YX_ERR_NOT_AVAILABLE;
    Shape r;
    r.bitmap = pBitmap;
    r.back = pBackBitmap;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_GETSHAPE;
    r.param = pParam;
    r.draw = draw;
    r.keepPaint = true;
    r.tree = UseTree(uFlags, DLG_SHAPE_NO_TREEVIEW);
    return RunDialog(hWndOwner, r.tree ? 22601 : 22600, DialogProc<Shape, ShInit, ShapeMessage>, r);
} YX_CATCH(-1)
