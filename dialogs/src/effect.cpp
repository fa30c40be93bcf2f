// The paint-effect dialog: the effects library's paint effects by class,
// their grain, delay, passes, wand and transparency, and a preview played
// pass by pass. The effects library is loaded for each call only.
#include "effect.h"
#include "family.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>
#include <yx/yxeffects.h>

#include <string>
#include <vector>

// Lets the user pick a paint effect and its play values and shows it on the picture, and supplies
// list, tree, row and template helpers that the dialog is built from. Y_DlgGetEffect loads the
// effects library, fetches its paint function and runs the dialog on the caller's record. Controls
// write into that record, and Play merely sets runEffect and asks for a redraw; the playing
// happens in PaintItem when the draw message arrives. While a pass runs, PreviewStatus keeps
// dispatching messages, so the handlers can be entered again and test painting to cope with that.
static_assert(sizeof(EFXDLGPARM) == 36, "the caller's record is 36 bytes");

namespace yxdlg {

// A row holds the class's text slot, its caller flag, its first and last code and the slot of its
// first code's text. Code texts follow one another without gaps: the class from 5000 to 5263 has
// 264 codes from slot 1442, so the next class starts at 1706. Adding a code in the middle shifts
// the first slots of the classes after it.
const EffectClass kEffectClasses[kEffectClassCount] = {
    {833, DLG_EFX_CLASS_NONE, 1000, 1001, 849},        {834, DLG_EFX_CLASS_WIPE, 2000, 2554, 851},
    {835, DLG_EFX_CLASS_WIPERECT, 3000, 3005, 1406},   {836, DLG_EFX_CLASS_WIPECIRCLE, 4000, 4029, 1412},
    {837, DLG_EFX_CLASS_PUSH, 5000, 5263, 1442},       {838, DLG_EFX_CLASS_SLIDE, 6000, 6525, 1706},
    {839, DLG_EFX_CLASS_ROLL, 7000, 7263, 2232},       {840, DLG_EFX_CLASS_ROTATE, 8000, 8259, 2496},
    {841, DLG_EFX_CLASS_ZOOM, 9000, 9001, 2756},       {842, DLG_EFX_CLASS_DRIP, 10000, 10003, 2758},
    {843, DLG_EFX_CLASS_BLIND, 11000, 11006, 2762},    {844, DLG_EFX_CLASS_RANDOM, 12000, 12009, 2769},
    {845, DLG_EFX_CLASS_CHECK, 13000, 13007, 2779},    {846, DLG_EFX_CLASS_BLOCKS, 14000, 14007, 2787},
    {847, DLG_EFX_CLASS_CIRCLE, 15000, 15035, 2795},   {848, DLG_EFX_CLASS_ELLIPSE, 16000, 16035, 2831},
};

namespace {
bool g_previewStop = false; // process-wide: set by Cancel while a preview plays
} // namespace

void SetPreviewStop(bool bStop) { g_previewStop = bStop; }

// Installed as the status callback during a pass. It pumps waiting messages so that a click on
// Cancel can get through while the effect paints, and returns -100 to have the pass given up.
int PreviewStatus(int, void *) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Escape is taken here and not dispatched, so it stops the play without also reaching the
        // dialog.
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) return -100;
        TranslateMessage(&m);
        DispatchMessageA(&m);
        // Tested after each dispatch, because the handler just run may have set the flag. It is
        // cleared as it is used, so one Cancel stops one play.
        if (g_previewStop) {
            g_previewStop = false;
            return -100;
        }
    }
    return YX_OK;
}

EffectsLibrary::EffectsLibrary() {
    // by absolute path beside this library, so no other folder is searched
    char path[4096];
    const DWORD n = GetModuleFileNameA(Module(), path, sizeof path);
    // A result equal to the buffer size means the path was cut off. As with the other early
    // returns no library gets loaded, and Entry then finds no function.
    if (!n || n >= sizeof path) return;
    std::string full(path, n);
    const size_t slash = full.rfind('/');
    if (slash == std::string::npos) return;
    // Keeps the slash: "/a/b/x.so" becomes "/a/b/", to which the file name is appended.
    full.resize(slash + 1);
    full += "libyxeffects.so";
    if (!FileExists(full.c_str())) return;
    // Keeps the system from showing its own error box if the load fails; the previous mode is put
    // back right after.
    const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    m_module = LoadLibraryA(full.c_str());
    SetErrorMode(old);
}

// Pointers obtained from Entry are dead after this, so the object must outlive their use.
EffectsLibrary::~EffectsLibrary() {
    if (m_module) FreeLibrary(m_module);
}

void *EffectsLibrary::Entry(const char *pszName) const {
    return m_module ? reinterpret_cast<void *>(GetProcAddress(m_module, pszName)) : nullptr;
}

// The codes for which EnableWand turns the wand controls on; they lie in the 2000 to 2554 class.
bool IsWandEffect(uint32_t uEffect) {
    for (uint32_t c : {2000u, 2001u, 2002u, 2003u, 2060u, 2111u, 2218u, 2293u})
        if (c == uEffect) return true;
    return false;
}

// The code must lie within the class, as the offset is not checked. A class with its own texts
// table is looked up there; otherwise slots count up from firstText, so 5003 gives 1442 + 3 =
// 1445.
int CodeText(const EffectClass &c, uint32_t code) {
    const int at = static_cast<int>(code - c.lo);
    return c.texts ? c.texts[at] : c.firstText + at;
}

// Returns the code that ends up selected, which the caller must store. With code 2005 and the
// class starting at 5000 nothing matches, so the first line is selected and 5000 comes back.
uint32_t FillClassList(HWND h, int nList, const EffectClass &c, uint32_t code) {
    SendDlgItemMessageA(h, nList, LB_RESETCONTENT, 0, 0);
    int match = 0;
    for (uint32_t v = c.lo; v <= c.hi; ++v) {
        const auto at = SendDlgItemMessageA(h, nList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(CodeText(c, v))));
        SendDlgItemMessageA(h, nList, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(v));
        if (v == code) match = static_cast<int>(at);
    }
    SendDlgItemMessageA(h, nList, LB_SETCURSEL, static_cast<WPARAM>(match), 0);
    return static_cast<uint32_t>(SendDlgItemMessageA(h, nList, LB_GETITEMDATA, static_cast<WPARAM>(match), 0));
}

// Rows must be given from top to bottom, each with at least one id, the first id serving to
// measure its position.
void CollapseRows(HWND h, uint32_t flags, const std::vector<RowBlock> &rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const bool show = (flags & rows[i].flag) != 0;
        for (int id : rows[i].ids) ShowWindow(GetDlgItem(h, id), show ? SW_SHOW : SW_HIDE);
        if (show || i + 1 == rows.size()) continue;
        // Measured at the current positions, so several hidden rows add up. With tops 110, 126,
        // 142 and 158 and the middle two hidden, the last row moves to 142 and then to 126.
        const int dy = ControlTop(h, rows[i + 1].ids.front()) - ControlTop(h, rows[i].ids.front());
        for (size_t k = i + 1; k < rows.size(); ++k)
            for (int id : rows[k].ids) MoveControl(h, id, 0, -dy);
    }
}

// Returns an index into classes, not a position in the combo box, or -1 if no class is offered.
// With just the first and fifth class offered and code 5003, the second line is selected and 4 is
// returned.
int FillClassCombo(HWND h, int nCombo, const EffectClass *classes, int n, uint32_t flags, uint32_t code) {
    int select = -1;
    for (int k = 0; k < n; ++k) {
        if (!(flags & classes[k].bit)) continue;
        const auto at =
            SendDlgItemMessageA(h, nCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(classes[k].text)));
        SendDlgItemMessageA(h, nCombo, CB_SETITEMDATA, static_cast<WPARAM>(at), k);
        if (select < 0 && code >= classes[k].lo && code <= classes[k].hi) select = static_cast<int>(at);
    }
    if (SendDlgItemMessageA(h, nCombo, CB_GETCOUNT, 0, 0) <= 0) return -1;
    if (select < 0) select = 0;
    SendDlgItemMessageA(h, nCombo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
    return static_cast<int>(SendDlgItemMessageA(h, nCombo, CB_GETITEMDATA, static_cast<WPARAM>(select), 0));
}

namespace {
// Combo and list boxes differ only in the message numbers passed in. Both report a missing
// selection as -1, and *pValue is then left alone.
bool Selection(HWND h, int id, UINT getSel, UINT getData, uint32_t *pValue) {
    const auto sel = SendDlgItemMessageA(h, id, getSel, 0, 0);
    if (sel < 0) return false;
    *pValue = static_cast<uint32_t>(SendDlgItemMessageA(h, id, getData, static_cast<WPARAM>(sel), 0));
    return true;
}
} // namespace

bool ComboSelection(HWND h, int id, uint32_t *pValue) { return Selection(h, id, CB_GETCURSEL, CB_GETITEMDATA, pValue); }
bool ListSelection(HWND h, int id, uint32_t *pValue) { return Selection(h, id, LB_GETCURSEL, LB_GETITEMDATA, pValue); }

// Item data is set at index i, not at the one returned, so the combo box must not sort. An unknown
// value selects the first choice.
void FillChoices(HWND h, int id, const Choice *c, int n, uint32_t value) {
    SendDlgItemMessageA(h, id, CB_RESETCONTENT, 0, 0);
    int sel = 0;
    for (int i = 0; i < n; ++i) {
        SendDlgItemMessageA(h, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(c[i].text)));
        SendDlgItemMessageA(h, id, CB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(c[i].value));
        if (c[i].value == value) sel = i;
    }
    SendDlgItemMessageA(h, id, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

void FillGray(HDC dc, const RECT &rc) {
    HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc, &rc, gray);
    DeleteObject(reinterpret_cast<HGDIOBJ>(gray));
}

// The returned rectangle is the item shrunk by 20 pixels on each side; the drawing above still
// uses the full item.
RECT PreviewGround(const DRAWITEMSTRUCT *d, struct_YORL_Bitmap *pBitmap) {
    FillGray(d->hDC, d->rcItem);
    if (Allocated(pBitmap)) DrawPreview(d->hDC, d->rcItem, pBitmap);
    RECT rc = d->rcItem;
    InflateRect(&rc, -20, -20);
    return rc;
}

// Passes are numbered from 1. The first status other than YX_OK ends the play and is returned;
// with nPasses 0 nothing runs and the result is YX_OK.
int PlayPasses(uint32_t nPasses, const std::function<int(int)> &pass) {
    int st = YX_OK;
    for (uint32_t k = 1; k <= nPasses; ++k) {
        // The callback is in place just for the length of a pass, so messages are not pumped from
        // it between passes or afterwards.
        Y_SetStatusCallBack(PreviewStatus, nullptr);
        // Drops a stop request left over from before, which would otherwise end this pass at its
        // first status call.
        SetPreviewStop(false);
        st = pass(static_cast<int>(k));
        Y_SetStatusCallBack(nullptr, nullptr);
        if (st != YX_OK) break;
    }
    return st;
}

// Returns false if no class is offered or a class node cannot be inserted. The selected code is
// not returned: selecting the node raises a notification, and the dialog stores the code from
// there.
bool FillCodeTree(HWND h, int nTree, const EffectClass *classes, int n, uint32_t flags, uint32_t code) {
    HWND tree = GetDlgItem(h, nTree);
    SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    HTREEITEM match = nullptr, first = nullptr;
    bool any = false;
    for (int k = 0; k < n; ++k) {
        const EffectClass &c = classes[k];
        if (!(flags & c.bit)) continue;
        TVINSERTSTRUCTA is{};
        is.hParent = TVI_ROOT;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_PARAM;
        is.item.pszText = const_cast<char *>(Text(c.text));
        // Marks a class heading. TreeSelection turns down -1, so clicking a heading leaves the
        // chosen effect as it is.
        is.item.lParam = -1;
        auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&is)));
        if (!root) return false;
        any = true;
        for (uint32_t v = c.lo; v <= c.hi; ++v) {
            is.hParent = root;
            is.item.pszText = const_cast<char *>(Text(CodeText(c, v)));
            is.item.lParam = static_cast<LPARAM>(v);
            auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&is)));
            if (!first) first = item;
            if (v == code && !match) match = item;
        }
    }
    if (!any) return false;
    // Without a match the first code of the first offered class is selected, so a heading is not
    // what the dialog opens on.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(match ? match : first));
    return true;
}

// Expects the lParam of WM_NOTIFY. The common header is checked for sender and code before the
// larger tree structure is read from the same address.
bool TreeSelection(LPARAM l, int nTree, uint32_t *pCode) {
    const auto *hdr = reinterpret_cast<const NMHDR *>(l);
    if (!hdr || hdr->code != TVN_SELCHANGEDA || static_cast<int>(hdr->idFrom) != nTree) return false;
    const auto *n = reinterpret_cast<const NMTREEVIEWA *>(l);
    if (!n->itemNew.hItem || n->itemNew.lParam == -1) return false;
    *pCode = static_cast<uint32_t>(n->itemNew.lParam);
    return true;
}

// The low byte of GetVersion is the major version; the tree is used from 4 on unless the caller's
// flag forbids it.
bool UseTree(uint32_t uFlags, uint32_t uNoTree) { return (GetVersion() & 0xFF) >= 4 && !(uFlags & uNoTree); }

int ControlTop(HWND h, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(h, id), &r);
    return r.top;
}

YxDialogItem TemplateItem(DWORD style, short x, short y, short cx, short cy, int id, const char *cls) {
    return YxDialogItem{style, 0, x, y, cx, cy, id, cls, "", nullptr};
}

void AddTemplate(HINSTANCE m, int nId, short cx, short cy, const std::vector<YxDialogItem> &items) {
    YxDialogTemplate t{};
    // DS_SETFONT is what makes the point size and face name below count.
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = cx;
    t.cy = cy;
    t.pszTitle = "";
    t.wPointSize = 8;
    t.pszFaceName = "MS Sans Serif";
    t.nItems = static_cast<int>(items.size());
    t.pItems = items.data();
    YxRegisterDialogTemplate(m, MAKEINTRESOURCEA(nId), &t);
}

namespace {

using PaintBitmapFn = decltype(&Y_EfxPaintBitmap);

// The numbers matter beyond being unique: EnableRange works on 22516 to 22519 for the wand and on
// 22504 to 22521 during a play. RegisterEffectTemplates repeats them as literals, and 22506 is a
// list box in one template and a tree in the other.
constexpr int kEfHelp = 22502, kEfPreview = 22503, kEfPreviewButton = 22504, kEfClasses = 22505, kEfList = 22506,
              kEfDelayLabel = 22507, kEfDelay = 22508, kEfDelayBar = 22509, kEfGrainLabel = 22510, kEfGrain = 22511,
              kEfGrainBar = 22512, kEfPassLabel = 22513, kEfPasses = 22514, kEfPassBar = 22515, kEfWandLabel = 22516,
              kEfWandSwatch = 22517, kEfWand = 22518, kEfWandBar = 22519, kEfTransparent = 22520,
              kEfTransSwatch = 22521, kEfEffectLabel = 22522, kEfClassLabel = 22523;

using Row = ScrollRow<EFXDLGPARM>;
// In their order from the top; the transparent row below them has no edit.
const Row kRows[] = {
    {kEfDelayLabel, kEfDelay, kEfDelayBar, 0, 999, &EFXDLGPARM::uDelay},
    {kEfGrainLabel, kEfGrain, kEfGrainBar, 1, 256, &EFXDLGPARM::uGrain},
    {kEfPassLabel, kEfPasses, kEfPassBar, 1, 64, &EFXDLGPARM::uMaxPass},
    {kEfWandLabel, kEfWand, kEfWandBar, 0, 256, &EFXDLGPARM::uWandWidth},
};

struct Effect : Common {
    EFXDLGPARM *param = nullptr;
    // Points into the effects library and is usable just as long as Y_DlgGetEffect keeps that
    // loaded.
    PaintBitmapFn paint = nullptr;
    // Index into kEffectClasses of the class now listed; stays -1 when the tree is used.
    int shownClass = -1;
    // filling is true while the tree is being built, so that the selection made then is stored but
    // not played.
    bool tree = false, filling = false;
    // runEffect asks the next paint to play, once. byScroll is shared by the scroll bar and edit
    // handlers of the rows. painting is true while the preview item is drawn or played.
    bool runEffect = false, byScroll = false, painting = false;
};

// Static, so the custom colours outlast a single dialog; wand and transparency have separate sets.
COLORREF g_wandCustom[16], g_transCustom[16];

void EnableWand(HWND h, const Effect &r) { EnableRange(h, kEfWandLabel, kEfWandBar, IsWandEffect(r.param->uEffect)); }

// Plays nothing itself: the request is picked up when the preview item is next drawn.
void Play(HWND h, Effect &r) {
    r.runEffect = true;
    Redraw(h, kEfPreview);
}

void FillList(HWND h, Effect &r, int k) {
    r.param->uEffect = FillClassList(h, kEfList, kEffectClasses[k], r.param->uEffect);
}

void EfInit(HWND h, Effect &r) {
    const Label labels[] = {{kEfClassLabel, 825}, {kEfEffectLabel, 826}, {kEfPreviewButton, 827},
                            {kEfDelayLabel, 828}, {kEfGrainLabel, 829},  {kEfPassLabel, 830},
                            {kEfWandLabel, 831},  {kEfTransparent, 832}};
    const bool preview = (r.flags & DLG_EFX_SHOWPREVIEW) != 0;
    InitDialog(h, &r, 824, labels, 8, kEfHelp, r.help != nullptr, kEfPreview, preview);
    if (r.flags & DLG_EFX_95CONTEXTHELP) AddContextHelp(h);
    r.cancelled = r.runEffect = r.byScroll = r.painting = false;
    EFXDLGPARM &p = *r.param;

    if (r.tree) {
        // the tree's selection notification stores the code; opening plays nothing
        r.filling = true;
        const bool any = FillCodeTree(h, kEfList, kEffectClasses, kEffectClassCount, r.flags, p.uEffect);
        r.filling = false;
        // A tree without classes has nothing to choose from, so the dialog ends with a parameter
        // error instead of opening empty.
        if (!any) return Fail(h, r, YX_ERR_PARAMETER);
    } else {
        r.shownClass = FillClassCombo(h, kEfClasses, kEffectClasses, kEffectClassCount, r.flags, p.uEffect);
        if (r.shownClass < 0) return Fail(h, r, YX_ERR_PARAMETER);
        FillList(h, r, r.shownClass);
    }

    // rows: a hidden one gives its place to the rows below it
    CollapseRows(h, r.flags,
                 {{DLG_EFX_DELAY, {kEfDelayLabel, kEfDelay, kEfDelayBar}},
                  {DLG_EFX_GRAIN, {kEfGrainLabel, kEfGrain, kEfGrainBar}},
                  {DLG_EFX_PASSES, {kEfPassLabel, kEfPasses, kEfPassBar}},
                  {DLG_EFX_WAND, {kEfWandLabel, kEfWandSwatch, kEfWand, kEfWandBar}},
                  {DLG_EFX_TRANSPARENT, {kEfTransparent, kEfTransSwatch}}});
    ShowScrollRows(h, kRows, p, false);
    CheckDlgButton(h, kEfTransparent, p.bTransparent ? BST_CHECKED : BST_UNCHECKED);
    // With automatic preview a change starts the play by itself, so the button is shown just for
    // the manual case.
    if (preview && !(r.flags & DLG_EFX_AUTOPREVIEW)) ShowWindow(GetDlgItem(h, kEfPreviewButton), SW_SHOW);
    EnableWand(h, r);
    SetFocus(GetDlgItem(h, kEfList));
}

bool AutoPreview(const Effect &r) {
    return (r.flags & DLG_EFX_SHOWPREVIEW) && (r.flags & DLG_EFX_AUTOPREVIEW);
}

void ChooseSwatch(HWND h, Effect &r, bool wand) {
    COLORREF &slot = wand ? r.param->crWand : r.param->crTransparent;
    if (PickColor(h, &slot, wand ? g_wandCustom : g_transCustom)) Redraw(h, wand ? kEfWandSwatch : kEfTransSwatch);
    if (AutoPreview(r)) Play(h, r);
}

// The effect played into the item pass by pass; a stop or a failure leaves
// the plain picture.
void PlayInto(HWND h, Effect &r, const RECT &rcItem) {
    EFXDLGPARM &p = *r.param;
    HWND focus = GetFocus();
    // Focus moves to OK before the range below is disabled, since the control holding it may be in
    // that range and a disabled window gets no keyboard input.
    SetFocus(GetDlgItem(h, IDOK));
    // OK, Cancel and Help lie outside this range and stay live; EffectMessage ignores OK during a
    // play and turns Cancel into a stop.
    EnableRange(h, kEfPreviewButton, kEfTransSwatch, false);
    // Cleared before playing, so the redraw after a stop or failure draws the plain picture and
    // does not play again.
    r.runEffect = false;
    const int v = r.bitmap->nViewPerspective;
    // In these four perspectives rows and columns are swapped, so a 400 x 300 bitmap has to be
    // fitted as 300 x 400.
    const bool turned = v == RIGHT_TOP || v == LEFT_TOP || v == RIGHT_BOTTOM || v == LEFT_BOTTOM;
    RECT rc = AspectFit(rcItem, turned ? r.bitmap->nHeight : r.bitmap->nWidth,
                        turned ? r.bitmap->nWidth : r.bitmap->nHeight);
    InflateRect(&rc, -1, -1);
    HWND item = GetDlgItem(h, kEfPreview);
    HDC dc = GetDC(item);
    // For codes 5000 to 5263 the gray fill is left out, so what is already on the item remains as
    // the background.
    if (p.uEffect < 5000 || p.uEffect > 5263) FillGray(dc, rc);
    // Together with the one pixel above this gives the 4 pixel inset at which DrawPreview places
    // the image, so played and plain picture coincide.
    InflateRect(&rc, -3, -3);
    HPALETTE pal = Y_CreatePaintPalette(dc, r.bitmap), oldPal = nullptr;
    if (pal) {
        oldPal = SelectPalette(dc, pal, FALSE);
        RealizePalette(dc);
    }
    const int st = PlayPasses(p.uMaxPass, [&](int pass) {
        return r.paint(dc, r.bitmap, nullptr, nullptr, &rc, nullptr, p.uEffect, p.uGrain, p.uDelay, pass, p.uMaxPass,
                       p.bTransparent, p.crTransparent, p.uWandWidth, p.crWand, SRCCOPY);
    });
    if (pal) {
        // The palette must be selected out of the device context before it can be deleted.
        SelectPalette(dc, oldPal, FALSE);
        DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    }
    ReleaseDC(item, dc);
    if (st != YX_OK) Redraw(h, kEfPreview);
    EnableRange(h, kEfPreviewButton, kEfTransSwatch, true);
    // Must follow the line above, which enables the wand controls whatever the effect is.
    EnableWand(h, r);
    SetFocus(focus);
}

void PaintItem(HWND h, Effect &r, const DRAWITEMSTRUCT *d) {
    if (d->CtlID == kEfWandSwatch || d->CtlID == kEfTransSwatch)
        return DrawSwatch(d, d->CtlID == kEfWandSwatch ? r.param->crWand : r.param->crTransparent);
    // After a cancel, or with no picture, the item is left undrawn.
    if (d->CtlID != kEfPreview || r.cancelled || !Allocated(r.bitmap)) return;
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // Set around the drawing, because messages dispatched during a pass can come back into
    // EffectMessage and must be able to tell.
    r.painting = true;
    if (r.runEffect) PlayInto(h, r, d->rcItem);
    else DrawPreview(d->hDC, d->rcItem, r.bitmap);
    r.painting = false;
    SetCursor(old);
}

INT_PTR EffectMessage(HWND h, Effect *r, UINT m, WPARAM w, LPARAM l) {
    EFXDLGPARM &p = *r->param;
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (code == EN_KILLFOCUS) {
            RefuseEmptyRow(h, kRows, id);
            return TRUE;
        }
        if (id == IDOK) {
            // Ending the dialog here would pull it away from under PlayInto, which is still on the
            // stack.
            if (r->painting) return TRUE;
            r->result = YX_OK;
            EndDialog(h, IDOK);
        } else if (id == IDCANCEL) {
            // During a play Cancel stops the play and the dialog stays open; a second Cancel then
            // closes it.
            if (r->painting) SetPreviewStop(true);
            else Cancel(h, *r);
        } else if (id == kEfHelp) {
            OnHelpButton(*r);
        } else if (id == kEfClasses) {
            uint32_t data;
            if (!ComboSelection(h, kEfClasses, &data)) return TRUE;
            const int k = static_cast<int>(data);
            // The combo box also sends notifications that change nothing. Refilling just for a
            // different class keeps the selected effect in those cases.
            if (k != r->shownClass) {
                FillList(h, *r, k);
                if (AutoPreview(*r)) Play(h, *r);
            }
            r->shownClass = k;
            EnableWand(h, *r);
        } else if (id == kEfList) {
            uint32_t c;
            if (!ListSelection(h, kEfList, &c)) return TRUE;
            // Compared before storing, so a repeated notification for the same effect does not
            // start another play.
            const bool changed = c != p.uEffect;
            p.uEffect = c;
            if (changed && AutoPreview(*r)) Play(h, *r);
            EnableWand(h, *r);
        } else if (id == kEfTransparent) {
            p.bTransparent = IsDlgButtonChecked(h, kEfTransparent) == BST_CHECKED;
            if (AutoPreview(*r)) Play(h, *r);
        } else if (id == kEfWandSwatch || id == kEfTransSwatch) {
            ChooseSwatch(h, *r, id == kEfWandSwatch);
        } else if (id == kEfPreviewButton) {
            if (!r->painting) Play(h, *r);
        } else if (code == EN_CHANGE) {
            for (const Row &row : kRows)
                if (row.edit == id && TakeRowEdit(h, row, p, &r->byScroll) && AutoPreview(*r)) Play(h, *r);
        }
        return TRUE;
    }
    case WM_NOTIFY: {
        uint32_t c;
        // In the list box form shownClass and the two lists do this work, so the notification is
        // passed on as unhandled.
        if (!r->tree || !TreeSelection(l, kEfList, &c)) return FALSE;
        p.uEffect = c;
        EnableWand(h, *r);
        if (!r->filling && AutoPreview(*r)) Play(h, *r);
        return TRUE;
    }
    case WM_HSCROLL:
        ScrollRowBar(h, kRows, p, &r->byScroll, reinterpret_cast<HWND>(l), LOWORD(w), static_cast<short>(HIWORD(w)));
        return TRUE;
    case WM_DRAWITEM:
        PaintItem(h, *r, reinterpret_cast<const DRAWITEMSTRUCT *>(l));
        return TRUE;
    default: return FALSE;
    }
}

} // namespace
} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgGetEffect(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, EFXDLGPARM *pParam, uint32_t uFlags,
                          YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pParam) return YX_ERR_PARAMETER;
    // Declared ahead of r and alive until RunDialog has returned, so the paint pointer stays valid
    // for the whole dialog.
    EffectsLibrary effects;
    auto paint = reinterpret_cast<PaintBitmapFn>(effects.Entry("Y_EfxPaintBitmap"));
    if (!paint) return YX_ERR_NOT_AVAILABLE;
    if ((uFlags & DLG_EFX_SHOWPREVIEW) && !Allocated(pBitmap)) return YX_ERR_BITMAP;
    // Works on the caller's record, so it comes after the checks that can still refuse the call.
    DefaultPlayValues(*pParam);
    Effect r;
    r.bitmap = pBitmap;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_GETEFFECT;
    r.param = pParam;
    r.paint = paint;
    r.tree = UseTree(uFlags, DLG_EFX_NO_TREEVIEW);
    return RunDialog(hWndOwner, r.tree ? 22501 : 22500, DialogProc<Effect, EfInit, EffectMessage>, r);
} YX_CATCH(-1)

namespace yxdlg {

// Registers both forms of the dialog under 22500 and 22501. They differ in the upper left part
// alone; the rows, buttons and preview have the same ids, so EfInit and EffectMessage serve both.
void RegisterEffectTemplates(HINSTANCE m) {
  for (const bool tree : {false, true}) {
    const auto item = TemplateItem;
    // Controls of the optional rows are created without WS_VISIBLE; CollapseRows shows the ones
    // the caller asks for.
    const DWORD vis = WS_VISIBLE, tab = WS_VISIBLE | WS_TABSTOP, edit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    std::vector<YxDialogItem> v;
    if (tree) {
        v.push_back(item(vis | SS_LEFT, 6, 6, 134, 10, 22522, "STATIC"));
        v.push_back(item(tab | WS_BORDER | WS_VSCROLL | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                             TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP,
                         6, 16, 134, 88, 22506, WC_TREEVIEWA));
    } else {
        v.push_back(item(vis | SS_LEFT, 6, 6, 134, 10, 22523, "STATIC"));
        // The height of 120 is that of the dropped-down list, not of the closed box, which is why
        // it may overlap the controls below.
        v.push_back(item(tab | CBS_DROPDOWNLIST | WS_VSCROLL, 6, 16, 134, 120, 22505, "COMBOBOX"));
        v.push_back(item(vis | SS_LEFT, 6, 34, 134, 10, 22522, "STATIC"));
        // Without LBS_NOTIFY the list box would not report a new selection to the dialog.
        v.push_back(item(tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 6, 44, 134, 60, 22506, "LISTBOX"));
    }
    const int ids[4][3] = {{22507, 22508, 22509}, {22510, 22511, 22512}, {22513, 22514, 22515}, {22516, 22518, 22519}};
    for (int i = 0; i < 4; ++i) {
        // The four rows start at 110, 126, 142 and 158, and the transparency row follows at 174;
        // CollapseRows measures these steps.
        const short y = static_cast<short>(110 + 16 * i);
        v.push_back(item(SS_LEFT, 6, y, 40, 10, ids[i][0], "STATIC"));
        v.push_back(item(edit, 48, static_cast<short>(y - 2), 28, 12, ids[i][1], "EDIT"));
        // The wand bar is shorter, ending at 80 + 42 = 122, to leave room for the colour swatch at
        // 126 in the same row.
        v.push_back(item(WS_TABSTOP | SBS_HORZ, 80, y, i == 3 ? 42 : 60, 10, ids[i][2], "SCROLLBAR"));
    }
    v.push_back(item(WS_TABSTOP | BS_OWNERDRAW, 126, 158, 14, 10, 22517, "BUTTON"));
    v.push_back(item(WS_TABSTOP | BS_AUTOCHECKBOX, 6, 174, 100, 10, 22520, "BUTTON"));
    v.push_back(item(WS_TABSTOP | BS_OWNERDRAW, 126, 174, 14, 10, 22521, "BUTTON"));
    v.push_back(item(tab | BS_DEFPUSHBUTTON, 6, 192, 40, 14, IDOK, "BUTTON"));
    v.push_back(item(tab, 50, 192, 40, 14, IDCANCEL, "BUTTON"));
    v.push_back(item(WS_TABSTOP, 94, 192, 40, 14, 22502, "BUTTON"));
    // Owner-drawn but disabled, so it receives paint requests while taking neither clicks nor
    // focus.
    v.push_back(item(WS_DISABLED | BS_OWNERDRAW, 150, 6, 104, 180, 22503, "BUTTON"));
    v.push_back(item(WS_TABSTOP, 150, 192, 50, 14, 22504, "BUTTON"));
    AddTemplate(m, tree ? 22501 : 22500, 260, 212, v);
  }
}

} // namespace yxdlg
