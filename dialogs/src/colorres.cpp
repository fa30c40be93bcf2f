// The colour-resolution dialog: a depth, and for it a dither method and a
// palette (8 bits or less) or a colour order (more than 8 bits).
#include "family.h"
#include "export_guard.h"

namespace yxdlg {
namespace {

// Asks for a colour resolution in a modal dialog and hands back the depth with its packed
// conversion flags. The record r carries the state: bpp is the chosen depth, working the flags
// Convert uses, reference the flags a rebuilt row tries to select again. CrInit fills the depth
// list and has SetUpForDepth build the rows that fit the depth. Later a list change runs
// FromLists, which reads the controls back into r, and a redraw converts the preview with the new
// values. On OK the same Convert can run on the caller's bitmap.
constexpr int kCrPreview = 22101, kCrDepthList = 22103, kCrDitherLabel = 22104, kCrDitherList = 22105,
              kCrPaletteLabel = 22106, kCrPaletteList = 22107, kCrOrderLabel = 22108, kCrOrderList = 22109,
              kCrHelp = 22110;

struct Entry {
    int text;
    uint32_t value;
    uint32_t flag; // offered with this caller flag
};

// Runs from the deepest to the shallowest, so a start depth that is not offered falls back to the
// deepest one that is, as long as the list keeps insertion order: with 8 and 4 bits offered, 5
// becomes 8.
const Entry kDepths[] = {{2868, 64, 0x40000000u}, {2867, 48, 0x20000000u}, {14, 32, DLG_CR_32BIT}, {13, 24, DLG_CR_24BIT},
                         {12, 16, DLG_CR_16BIT},  {11, 12, DLG_CR_12BIT},  {10, 8, DLG_CR_8BIT},   {9, 7, DLG_CR_7BIT},
                         {8, 6, DLG_CR_6BIT},     {7, 5, DLG_CR_5BIT},     {6, 4, DLG_CR_4BIT},    {5, 3, DLG_CR_3BIT},
                         {4, 2, DLG_CR_2BIT},     {3, 1, DLG_CR_1BIT}};
// Dither values lie in bits 16 to 23 and palette values in bits 0 to 7, so SetUpRow can mask one
// row out of the packed flags: 0x20001 splits into dither 0x20000 and palette 0x1.
const Entry kDithers[] = {{16, 0x10000, DLG_CR_DITHER_FLOYD},     {17, 0x20000, DLG_CR_DITHER_STUCKI},
                          {18, 0x30000, DLG_CR_DITHER_BURKES},    {19, 0x40000, DLG_CR_DITHER_SIERRA},
                          {20, 0x50000, DLG_CR_DITHER_STEVENSON}, {21, 0x60000, DLG_CR_DITHER_JARVIS},
                          {22, 0x80000, DLG_CR_DITHER_CLUSTER},   {23, 0x70000, DLG_CR_DITHER_ORDERED},
                          {15, 0, DLG_CR_DITHER_NONE}};
const Entry kPalettes[] = {{24, 0x1, DLG_CR_PAL_FIXED},
                           {25, 0x2, DLG_CR_PAL_OPTIMIZED},
                           {26, 0x8, DLG_CR_PAL_IDENTITY},
                           {27, 0x40, DLG_CR_PAL_NETSCAPE}};

struct ColorRes : Common {
    int bpp = 0;
    uint32_t working = 0, reference = 0;
};

void Add(HWND h, int list, const Entry &e) {
    // The value is attached at the index CB_ADDSTRING returns, so it stays with its text even if
    // the list sorts.
    const auto at = SendDlgItemMessageA(h, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(e.text)));
    SendDlgItemMessageA(h, list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(e.value));
}

int Count(HWND h, int list) { return static_cast<int>(SendDlgItemMessageA(h, list, CB_GETCOUNT, 0, 0)); }

// The selected entry's value, or false without a selection.
bool Selected(HWND h, int list, uint32_t *value) {
    const auto sel = SendDlgItemMessageA(h, list, CB_GETCURSEL, 0, 0);
    // CB_ERR is -1 and is also what an emptied list gives. *value is left untouched then, which
    // lets FromLists skip a row that is not in use.
    if (sel < 0) return false;
    *value = static_cast<uint32_t>(SendDlgItemMessageA(h, list, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    return true;
}

// Selects the entry carrying the value, else the first.
void SelectValue(HWND h, int list, uint32_t value) {
    const int n = Count(h, list);
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (static_cast<uint32_t>(SendDlgItemMessageA(h, list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
            at = i;
            break;
        }
    SendDlgItemMessageA(h, list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void ShowRow(HWND h, int label, int list, bool show) {
    ShowWindow(GetDlgItem(h, label), show ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(h, list), show ? SW_SHOW : SW_HIDE);
}

// Hiding alone is not enough: FromLists reads the lists whether they are visible or not, so a
// leftover selection would leak into the flags of the new depth.
void EmptyRow(HWND h, int label, int list) {
    ShowRow(h, label, list, false);
    SendDlgItemMessageA(h, list, CB_RESETCONTENT, 0, 0);
}

// A dither or palette row: the offered entries, the one of the reference
// flags selected (else the first), its value ORed into the working flags.
void SetUpRow(HWND h, ColorRes &r, int label, int list, const Entry *entries, int n, uint32_t mask) {
    SendDlgItemMessageA(h, list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < n; ++i) {
        if (!(r.flags & entries[i].flag)) continue;
        // Offered at exactly 8 bits. After a change from 8 to 7, a reference of 0x40 finds no
        // entry and the row's first palette is taken.
        if (entries[i].flag == DLG_CR_PAL_NETSCAPE && r.bpp != 8) continue;
        Add(h, list, entries[i]);
    }
    const bool any = Count(h, list) > 0;
    if (any) {
        SelectValue(h, list, r.reference & mask);
        uint32_t v = 0;
        if (Selected(h, list, &v)) r.working |= v;
    }
    ShowRow(h, label, list, any);
}

// Assigns r.working instead of ORing into it, since above 8 bits the order makes up the whole of
// the flags. The row is cleared and hidden first, so the early returns leave no stale selection.
void SetUpOrder(HWND h, ColorRes &r) {
    SendDlgItemMessageA(h, kCrOrderList, CB_RESETCONTENT, 0, 0);
    ShowRow(h, kCrOrderLabel, kCrOrderList, false);
    if (!(r.flags & DLG_CR_ORDER)) return;
    // At 12 bits 128 is the one value used, so there is nothing to choose and the row stays
    // hidden.
    if (r.bpp == 12) {
        r.working = 128;
        return;
    }
    Add(h, kCrOrderList, {28, 0, 0});
    Add(h, kCrOrderList, {29, 4, 0});
    // Position counts here: FromLists maps index 0, 1 and 2 to 0, 4 and 128, so the entries must
    // keep this sequence.
    if (r.bpp == 16) Add(h, kCrOrderList, {30, 128, 0});
    // Index 1 is the entry of value 4. CB_SETCURSEL sends no CBN_SELCHANGE, so r.working has to be
    // set to match by hand.
    SendDlgItemMessageA(h, kCrOrderList, CB_SETCURSEL, 1, 0);
    r.working = 4;
    ShowRow(h, kCrOrderLabel, kCrOrderList, true);
}

void SetUpForDepth(HWND h, ColorRes &r) {
    // Must come first, because SetUpRow ORs its value into what is there.
    r.working = 0;
    if (r.bpp > 8) {
        EmptyRow(h, kCrDitherLabel, kCrDitherList);
        EmptyRow(h, kCrPaletteLabel, kCrPaletteList);
        SetUpOrder(h, r);
    } else {
        EmptyRow(h, kCrOrderLabel, kCrOrderList);
        SetUpRow(h, r, kCrDitherLabel, kCrDitherList, kDithers, 9, 0xFF0000u);
        SetUpRow(h, r, kCrPaletteLabel, kCrPaletteList, kPalettes, 4, 0xFFu);
    }
}

// Source and destination are the same bitmap, so b is converted in place.
int Convert(const ColorRes &r, struct_YORL_Bitmap *b) {
    const uint32_t flags = r.bpp == 12 ? 128u : r.working;
    return Y_ColorResBitmap(b, b, r.bpp, flags, nullptr, nullptr, 0, nullptr, nullptr);
}

void CrInit(HWND h, ColorRes &r) {
    const Label labels[] = {{22102, 32}, {kCrDitherLabel, 33}, {kCrPaletteLabel, 34}, {kCrOrderLabel, 35}};
    InitDialog(h, &r, 31, labels, 4, kCrHelp, r.help != nullptr, kCrPreview, (r.flags & DLG_CR_SHOWPREVIEW) != 0);
    if (r.flags & DLG_CR_95CONTEXTHELP) AddContextHelp(h);
    for (const Entry &e : kDepths)
        if (r.flags & e.flag) Add(h, kCrDepthList, e);
    if (!Count(h, kCrDepthList)) {
        Fail(h, r, YX_ERR_PARAMETER);
        return;
    }
    // The depth is read back from the list after selecting, so bpp ends up as a depth the caller
    // offers even if the start value was not one.
    SelectValue(h, kCrDepthList, static_cast<uint32_t>(r.bpp));
    uint32_t depth = 0;
    Selected(h, kCrDepthList, &depth);
    r.bpp = static_cast<int>(depth);
    SetUpForDepth(h, r);
    if (r.flags & DLG_CR_SHOWPREVIEW) StartPreview(h, r, kCrPreview, 250, true);
}

// The working values as the lists show them.
void FromLists(HWND h, ColorRes &r) {
    uint32_t v = 0;
    if (Selected(h, kCrDepthList, &v)) r.bpp = static_cast<int>(v);
    uint32_t flags = 0;
    const auto order = SendDlgItemMessageA(h, kCrOrderList, CB_GETCURSEL, 0, 0);
    if (order == 0) flags = 0;
    else if (order == 1) flags = 4;
    else if (order == 2) flags = 128;
    if (Selected(h, kCrDitherList, &v)) flags = v;
    if (Selected(h, kCrPaletteList, &v)) flags |= v;
    r.working = flags;
}

INT_PTR ColorResMessage(HWND h, ColorRes *r, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (id == IDOK) {
            // Without DLG_CR_ORDER, SetUpOrder leaves r.working at 0 for 12 bits. Setting 128 here
            // makes the flags handed back agree with what Convert uses.
            if (r->bpp == 12) r->working = 128;
            r->result = YX_OK;
            if (r->flags & DLG_CR_AUTOPROCESS) r->result = Waiting([&] { return Convert(*r, r->bitmap); });
            EndDialog(h, IDOK);
        } else if (id == IDCANCEL) {
            Cancel(h, *r);
        } else if (id == kCrHelp) {
            OnHelpButton(*r);
        } else if (code == CBN_SELCHANGE && (id == kCrDepthList || id == kCrDitherList || id == kCrPaletteList ||
                                             id == kCrOrderList)) {
            FromLists(h, *r);
            // A new depth needs other rows. The flags just read become the reference, so a dither
            // or palette that is still offered stays selected.
            if (id == kCrDepthList) {
                r->reference = r->working;
                SetUpForDepth(h, *r);
            }
            Redraw(h, kCrPreview);
        }
        return TRUE;
    }
    case WM_DRAWITEM:
        if (static_cast<int>(w) == kCrPreview)
            PaintPreview(h, *r, reinterpret_cast<const DRAWITEMSTRUCT *>(l), [r](struct_YORL_Bitmap *b) {
                if (r->bpp == 12) r->working = 128;
                return Convert(*r, b);
            });
        return TRUE;
    default: return FALSE;
    }
}

} // namespace
} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgColorRes(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, int32_t *pnBitsPerPixel, uint32_t *puColorResFlags,
                         uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pnBitsPerPixel || !puColorResFlags) return YX_ERR_PARAMETER;
    ColorRes r;
    r.bitmap = pBitmap;
    r.flags = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_COLORRES;
    r.bpp = *pnBitsPerPixel;
    r.reference = *puColorResFlags;
    if (!BitmapReady(r, DLG_CR_AUTOPROCESS, DLG_CR_SHOWPREVIEW)) return YX_ERR_BITMAP;
    const int st = RunDialog(hWndOwner, 22100, DialogProc<ColorRes, CrInit, ColorResMessage>, r);
    *pnBitsPerPixel = r.bpp;
    *puColorResFlags = r.working;
    return st;
} YX_CATCH(-1)
