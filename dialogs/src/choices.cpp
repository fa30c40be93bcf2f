// The process-image ("change") and filter dialogs: the caller offers a set of
// operations and the user picks one, found again by its list text.
#include "family.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>
#include <yx/yximgproc.h>

#include <algorithm>
#include <cstring>

namespace yxdlg {
namespace {

// These ids count on from 21800, the dialog number that Y_DlgGetChange passes to RunDialog, and
// have to match the controls in that dialog's template.
constexpr int kChgValueLabel = 21801, kChgEdit = 21802, kChgBar = 21803, kChgPreview = 21804, kChgHelp = 21805,
              kChgProcLabel = 21806, kChgList = 21807;
constexpr int kFltLabel1 = 22001, kFltList1 = 22002, kFltLabel2 = 22003, kFltList2 = 22004, kFltPreview = 22005,
              kFltHelp = 22006;

// One row per process. name and label are string numbers for Text(); lo and hi bound both the edit
// field and the scroll bar, page is the page-scroll step, and def replaces a starting value
// outside the range.
struct Process {
    uint32_t bit;
    int name, label;
    int lo, hi, page, def;
    // True where op multiplies the shown number by 10. OK then hands the caller the same scaled
    // number: 35 in the edit runs as 350 and is returned as 350.
    bool percent;
    // A plain function pointer, so the table's lambdas cannot capture anything. The int it returns
    // becomes the dialog's result when DLG_IMG_AUTOPROCESS is set.
    int (*op)(struct_YORL_Bitmap *, int);
};

// Row order is the order of the list entries and decides which bit ProcessOf finds first.
// ProcessOf's bound of 15 has to follow the number of rows, and the names must differ because a
// selection is mapped back by its text.
const Process kProcesses[] = {
    {DLG_IMG_SHARPEN, 70, 85, -100, 100, 10, 0, true, [](struct_YORL_Bitmap *b, int v) { return Y_SharpenBitmap(b, v * 10); }},
    {DLG_IMG_BRIGHTNESS, 71, 85, -100, 100, 10, 0, true,
     [](struct_YORL_Bitmap *b, int v) { return Y_ChangeBitmapIntensity(b, v * 10); }},
    {DLG_IMG_CONTRAST, 72, 85, -100, 100, 10, 0, true,
     [](struct_YORL_Bitmap *b, int v) { return Y_ChangeBitmapContrast(b, v * 10); }},
    {DLG_IMG_SATURATION, 73, 85, -100, 100, 10, 0, true,
     [](struct_YORL_Bitmap *b, int v) { return Y_ChangeBitmapSaturation(b, v * 10); }},
    {DLG_IMG_HISTOCONTRAST, 74, 85, -100, 100, 10, 0, true,
     [](struct_YORL_Bitmap *b, int v) { return Y_HistoContrastBitmap(b, v * 10); }},
    {DLG_IMG_HUE, 75, 86, -360, 360, 10, 0, false, [](struct_YORL_Bitmap *b, int v) { return Y_ChangeBitmapHue(b, v); }},
    {DLG_IMG_HALFTONE, 76, 86, -360, 360, 10, 0, false,
     [](struct_YORL_Bitmap *b, int v) { return Y_HalfToneBitmapExt(b, 1, v * 100); }},
    {DLG_IMG_POSTERIZE, 77, 87, 2, 64, 10, 2, false,
     [](struct_YORL_Bitmap *b, int v) { return Y_PosterizeBitmap(b, static_cast<uint32_t>(v)); }},
    {DLG_IMG_MOSAIC, 78, 88, 2, 64, 10, 2, false, [](struct_YORL_Bitmap *b, int v) { return Y_MosaicBitmap(b, v); }},
    {DLG_IMG_AVERAGE, 79, 89, 3, 11, 3, 3, false, [](struct_YORL_Bitmap *b, int v) { return Y_AverageFilterBitmap(b, v); }},
    {DLG_IMG_MEDIAN, 80, 89, 3, 11, 3, 3, false, [](struct_YORL_Bitmap *b, int v) { return Y_MedianFilterBitmap(b, v); }},
    {DLG_IMG_OILIFY, 81, 89, 3, 11, 3, 3, false, [](struct_YORL_Bitmap *b, int v) { return Y_OilifyBitmap(b, v); }},
    {DLG_IMG_MIN, 82, 89, 3, 11, 3, 3, false, [](struct_YORL_Bitmap *b, int v) { return Y_MinFilterBitmap(b, v); }},
    {DLG_IMG_MAX, 83, 89, 3, 11, 3, 3, false, [](struct_YORL_Bitmap *b, int v) { return Y_MaxFilterBitmap(b, v); }},
    {DLG_IMG_SOLARIZE, 84, 90, 0, 128, 16, 0, false,
     [](struct_YORL_Bitmap *b, int v) { return Y_SolarizeBitmap(b, static_cast<uint32_t>(v)); }},
};

struct Variant {
    // text is a string number for the list; filter is the number that RunFilter and the OK branch
    // cast to a pointer.
    int text, filter;
};
struct FilterKind {
    uint32_t bit;
    int name;
    // Chooses both the library call in RunFilter and which of the two filter outputs is filled.
    bool spatial;
    Variant variants[8];
    // Rows with fewer than eight variants leave zeroed slots behind, so loops and index checks go
    // by count: the Sobel row uses slots 0 and 1.
    int count;
};

// Filter numbers run from 8 to 32 for the spatial rows and from 0 to 7 for the binary ones. The
// first erosion variant is number 0, so its pointer form is null and a null binary filter can
// still be a real choice.
const FilterKind kFilters[] = {
    {DLG_IMG_GRADIENT, 98, true, {{44, 8}, {45, 9}, {46, 10}, {47, 11}, {48, 12}, {49, 13}, {50, 14}, {51, 15}}, 8},
    {DLG_IMG_LAPLACIAN, 99, true, {{57, 16}, {58, 17}, {59, 18}, {52, 19}, {53, 20}, {54, 21}}, 6},
    {DLG_IMG_SOBEL, 100, true, {{53, 22}, {54, 23}}, 2},
    {DLG_IMG_PREWITT, 101, true, {{53, 24}, {54, 25}}, 2},
    {DLG_IMG_SHIFTDIFF, 102, true, {{52, 26}, {53, 27}, {54, 28}}, 3},
    {DLG_IMG_LINESEG, 103, true, {{53, 29}, {54, 30}, {55, 31}, {56, 32}}, 4},
    {DLG_IMG_EROSION, 104, false, {{60, 0}, {53, 1}, {54, 2}, {52, 3}}, 4},
    {DLG_IMG_DILATION, 105, false, {{60, 4}, {53, 5}, {54, 6}, {52, 7}}, 4},
};

// Callers mask off the option flags first. A count of 0 is refused, 1 opens the dialog without a
// choice of operation, and 2 or more fills a list to pick from.
int Count(uint32_t bits) { return __builtin_popcount(bits); }

// The selected entry's text (up to 79 characters) compared with the names in
// order; the index of the first equal name, or -1.
template <class T, size_t N>
int FindByText(HWND h, int list, const T (&table)[N]) {
    // The list position is not a table index, because just the offered rows are added. With
    // contrast and hue offered, hue is entry 1 in the list but row 5 in kProcesses.
    const int sel = static_cast<int>(SendDlgItemMessageA(h, list, CB_GETCURSEL, 0, 0));
    if (sel < 0) return -1;
    char buf[256] = {};
    // CB_GETLBTEXT takes no buffer size, so the length has to be checked beforehand. The length
    // excludes the terminator: 255 characters still fit, 256 are turned away.
    if (SendDlgItemMessageA(h, list, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) >= static_cast<LRESULT>(sizeof buf))
        return -1;
    SendDlgItemMessageA(h, list, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
    buf[79] = 0;
    // The table's text is compared at full length, so a name has to fit in 79 characters to be
    // found.
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(buf, Text(table[i].name)) == 0) return static_cast<int>(i);
    return -1;
}

// ---- change ---------------------------------------------------------------

struct Change : Common {
    uint32_t kept = 0; // the flags as passed; the chosen process bit after OK
    int count = 0;
    int cur = -1;      // index into kProcesses
    // Holds the number as shown in the edit field while the dialog runs; OK multiplies it by 10
    // for percent processes.
    int value = 0;
    // Set while the scroll bar is writing the edit field, so that the resulting EN_CHANGE does not
    // move the bar again.
    bool byScroll = false;
};

// With several bits set the earliest table row wins. The fallback of 0 keeps the result usable as
// an index into kProcesses.
int ProcessOf(uint32_t flags) {
    for (int i = 0; i < 15; ++i)
        if (flags & kProcesses[i].bit) return i;
    return 0;
}

// With a single process the list is left empty and cur stays as ProcessOf chose it. A failed
// lookup also keeps the previous cur, so the index remains valid.
void CurrentFromList(HWND h, Change &r) {
    if (r.count < 2) return;
    const int i = FindByText(h, kChgList, kProcesses);
    if (i >= 0) r.cur = i;
}

void SetUpProcess(HWND h, Change &r) {
    const Process &p = kProcesses[r.cur];
    SetDlgItemTextA(h, kChgValueLabel, Text(p.label));
    // A value that fits the new process is carried over. Going from hue at 200 to contrast, whose
    // range is -100 to 100, resets it to 0, while hue at 50 stays 50.
    if (r.value < p.lo || r.value > p.hi) r.value = p.def;
    HWND bar = GetDlgItem(h, kChgBar);
    // The range goes first because a position is clamped to the range in force; redrawing waits
    // for the SetScrollPos call.
    SetScrollRange(bar, SB_CTL, p.lo, p.hi, FALSE);
    SetScrollPos(bar, SB_CTL, r.value, TRUE);
    // Writing the edit field sends EN_CHANGE before SetDlgItemInt returns, and ChangeMessage may
    // store into r.value from there. The copy restores the intended value afterwards.
    const int v = r.value;
    SetDlgItemInt(h, kChgEdit, static_cast<UINT>(v), TRUE);
    r.value = v;
}

void ChangeInit(HWND h, Change &r) {
    InitDialog(h, &r, -1, nullptr, 0, kChgHelp, r.help != nullptr, kChgPreview, (r.flags & DLG_IMG_SHOWPREVIEW) != 0);
    if (r.flags & DLG_IMG_95CONTEXTHELP) AddContextHelp(h);
    r.cancelled = r.byScroll = false;
    r.cur = ProcessOf(r.flags);
    if (r.count >= 2) {
        SetWindowTextA(h, Text(68));
        SetDlgItemTextA(h, kChgProcLabel, Text(69));
        for (const Process &p : kProcesses)
            if (r.flags & p.bit) SendDlgItemMessageA(h, kChgList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(p.name)));
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the process has to be read back and set up
        // explicitly here.
        SendDlgItemMessageA(h, kChgList, CB_SETCURSEL, 0, 0);
        CurrentFromList(h, r);
        SetUpProcess(h, r);
        ShowWindow(GetDlgItem(h, kChgProcLabel), SW_SHOW);
        ShowWindow(GetDlgItem(h, kChgList), SW_SHOW);
    } else {
        SetUpProcess(h, r);
        SetWindowTextA(h, Text(kProcesses[r.cur].name));
    }
    if ((r.flags & DLG_IMG_SHOWPREVIEW) && Allocated(r.bitmap)) StartPreview(h, r, kChgPreview, 250, false);
}

INT_PTR ChangeMessage(HWND h, Change *r, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        const Process &p = kProcesses[r->cur];
        if (id == IDOK) {
            int v;
            // Text that is no number within the process's range keeps the dialog open, with the
            // result, flags and bitmap untouched.
            if (!ReadInt(h, kChgEdit, p.lo, p.hi, &v)) {
                Refuse(h, kChgEdit);
                return TRUE;
            }
            r->value = v;
            // The list is read once more, so the process that is run and reported is the one
            // selected at this moment.
            CurrentFromList(h, *r);
            const Process &q = kProcesses[r->cur];
            r->result = YX_OK;
            // The bitmap itself is processed just under DLG_IMG_AUTOPROCESS; otherwise the result
            // stays YX_OK and the caller gets the choice to apply. op receives the unscaled v
            // because it does its own multiplying.
            if (r->flags & DLG_IMG_AUTOPROCESS) r->result = Waiting([&] { return q.op(r->bitmap, v); });
            if (q.percent) r->value = v * 10;
            r->kept = q.bit;
            EndDialog(h, IDOK);
        } else if (id == IDCANCEL) {
            Cancel(h, *r);
        } else if (id == kChgHelp) {
            OnHelpButton(*r);
        } else if (id == kChgList && code == CBN_SELCHANGE) {
            // Picking the same entry again must not rewrite the controls or repaint the preview,
            // hence the comparison.
            const int before = r->cur;
            CurrentFromList(h, *r);
            if (r->cur != before) {
                SetUpProcess(h, *r);
                Redraw(h, kChgPreview);
            }
        } else if (id == kChgEdit && code == EN_CHANGE) {
            int v;
            // Half-typed input such as a lone minus sign, or a number out of range, is passed over
            // and the last good value stays in use.
            if (ReadInt(h, kChgEdit, p.lo, p.hi, &v)) {
                r->value = v;
                if (!r->byScroll) SetScrollPos(GetDlgItem(h, kChgBar), SB_CTL, v, TRUE);
                r->byScroll = false;
                Redraw(h, kChgPreview);
            }
        }
        return TRUE;
    }
    case WM_HSCROLL: {
        const Process &p = kProcesses[r->cur];
        int v;
        // The edit field is the starting point for scrolling; if it holds nothing usable,
        // scrolling starts from the lower bound.
        if (!ReadInt(h, kChgEdit, p.lo, p.hi, &v)) v = p.lo;
        // The thumb position arrives in 16 bits and needs the signed cast: 0xFF9C is -100, not
        // 65436.
        v = ScrollTo(LOWORD(w), static_cast<int16_t>(HIWORD(w)), v, p.lo, p.hi, 1, p.page);
        if (v != r->value) {
            // Both fields are set before the edit field is written, because its EN_CHANGE is
            // handled inside SetDlgItemInt and reads byScroll.
            r->value = v;
            r->byScroll = true;
            SetDlgItemInt(h, kChgEdit, static_cast<UINT>(v), TRUE);
            SetScrollPos(GetDlgItem(h, kChgBar), SB_CTL, v, TRUE);
        }
        return TRUE;
    }
    case WM_DRAWITEM:
        if (static_cast<int>(w) == kChgPreview) {
            CurrentFromList(h, *r);
            const Process &p = kProcesses[r->cur];
            // The preview uses the edit field's units, as the OK branch does, since op applies any
            // scaling.
            const int v = r->value;
            PaintPreview(h, *r, reinterpret_cast<const DRAWITEMSTRUCT *>(l),
                         [&p, v](struct_YORL_Bitmap *b) { return p.op(b, v); });
        }
        return TRUE;
    default: return FALSE;
    }
}

// ---- filter ---------------------------------------------------------------

struct Filter : Common {
    uint32_t kept = 0;
    int count = 0;
    int kind = 0, variant = 0;
    // Both are null until OK, which fills the one matching the kind's spatial flag and clears the
    // other.
    void *spatial = nullptr, *binary = nullptr;
};

int KindOf(uint32_t flags) {
    for (int i = 0; i < 8; ++i)
        if (flags & kFilters[i].bit) return i;
    return 0;
}

// The first list has two roles: with one filter offered it shows that filter's variants, with
// several it shows the filters and the second list takes the variants.
int VariantList(const Filter &r) { return r.count >= 2 ? kFltList2 : kFltList1; }

// r.kind must be up to date before this call. Old entries are cleared first, and variant is set to
// 0 by hand because selecting by message brings no notification.
void FillVariants(HWND h, Filter &r) {
    const int list = VariantList(r);
    SendDlgItemMessageA(h, list, CB_RESETCONTENT, 0, 0);
    const FilterKind &k = kFilters[r.kind];
    for (int i = 0; i < k.count; ++i)
        SendDlgItemMessageA(h, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(k.variants[i].text)));
    SendDlgItemMessageA(h, list, CB_SETCURSEL, 0, 0);
    r.variant = 0;
}

void KindFromList(HWND h, Filter &r) {
    const int i = FindByText(h, kFltList1, kFilters);
    if (i >= 0) r.kind = i;
}

// The filter number travels in the pointer argument itself, not as the address of a structure:
// Sobel's second variant passes the value 23. variant has to be below k.count.
int RunFilter(const FilterKind &k, int variant, struct_YORL_Bitmap *b) {
    const uintptr_t n = static_cast<uintptr_t>(k.variants[variant].filter);
    return k.spatial ? Y_SpatialFilterBitmap(b, reinterpret_cast<const tagSPATIALFLT *>(n))
                     : Y_BinaryFilterBitmap(b, reinterpret_cast<const tagBINARYFLT *>(n));
}

void FilterInit(HWND h, Filter &r) {
    InitDialog(h, &r, -1, nullptr, 0, kFltHelp, r.help != nullptr, kFltPreview, (r.flags & DLG_IMG_SHOWPREVIEW) != 0);
    if (r.flags & DLG_IMG_95CONTEXTHELP) AddContextHelp(h);
    r.cancelled = false;
    r.kind = KindOf(r.flags);
    if (r.count >= 2) {
        SetWindowTextA(h, Text(96));
        SetDlgItemTextA(h, kFltLabel1, Text(97));
        for (const FilterKind &k : kFilters)
            if (r.flags & k.bit) SendDlgItemMessageA(h, kFltList1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Text(k.name)));
        SendDlgItemMessageA(h, kFltList1, CB_SETCURSEL, 0, 0);
        // This has to come before FillVariants, which takes its entries from r.kind.
        KindFromList(h, r);
        SetDlgItemTextA(h, kFltLabel2, Text(95));
        FillVariants(h, r);
        ShowWindow(GetDlgItem(h, kFltLabel2), SW_SHOW);
        ShowWindow(GetDlgItem(h, kFltList2), SW_SHOW);
    } else {
        SetDlgItemTextA(h, kFltLabel1, Text(95));
        FillVariants(h, r);
        SetWindowTextA(h, Text(kFilters[r.kind].name));
    }
    if ((r.flags & DLG_IMG_SHOWPREVIEW) && Allocated(r.bitmap)) StartPreview(h, r, kFltPreview, 250, false);
}

INT_PTR FilterMessage(HWND h, Filter *r, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_COMMAND: {
        const int id = LOWORD(w), code = HIWORD(w);
        if (id == IDOK) {
            const int sel = static_cast<int>(SendDlgItemMessageA(h, VariantList(*r), CB_GETCURSEL, 0, 0));
            const FilterKind &k = kFilters[r->kind];
            // Variants are added without gaps, so the list position serves directly as the index.
            // With no valid selection the earlier variant stands.
            if (sel >= 0 && sel < k.count) r->variant = sel;
            const uintptr_t n = static_cast<uintptr_t>(k.variants[r->variant].filter);
            r->spatial = k.spatial ? reinterpret_cast<void *>(n) : nullptr;
            r->binary = k.spatial ? nullptr : reinterpret_cast<void *>(n);
            r->result = YX_OK;
            if (r->flags & DLG_IMG_AUTOPROCESS)
                r->result = Waiting([&] { return RunFilter(k, r->variant, r->bitmap); });
            r->kept = k.bit;
            EndDialog(h, IDOK);
        } else if (id == IDCANCEL) {
            Cancel(h, *r);
        } else if (id == kFltHelp) {
            OnHelpButton(*r);
        } else if (id == kFltList1) {
            if (r->count < 2) {
                if (code == CBN_SELCHANGE) {
                    // CB_GETCURSEL answers -1 when nothing is selected; the lower limit turns that
                    // into the first variant, a valid index.
                    r->variant = std::max(0, static_cast<int>(SendDlgItemMessageA(h, id, CB_GETCURSEL, 0, 0)));
                    Redraw(h, kFltPreview);
                }
            } else {
                // The kind is re-read on every notification from this list, but the variants are
                // refilled just when the selection changed.
                KindFromList(h, *r);
                if (code == CBN_SELCHANGE) {
                    FillVariants(h, *r);
                    Redraw(h, kFltPreview);
                }
            }
        } else if (id == kFltList2 && code == CBN_SELCHANGE) {
            r->variant = std::max(0, static_cast<int>(SendDlgItemMessageA(h, id, CB_GETCURSEL, 0, 0)));
            Redraw(h, kFltPreview);
        }
        return TRUE;
    }
    case WM_DRAWITEM:
        if (static_cast<int>(w) == kFltPreview) {
            const FilterKind &k = kFilters[r->kind];
            // A variant index left from a longer list may not exist in the current kind: index 7
            // from the gradient row is drawn as 0 for Sobel, which has two.
            const int v = r->variant < k.count ? r->variant : 0;
            PaintPreview(h, *r, reinterpret_cast<const DRAWITEMSTRUCT *>(l),
                         [&k, v](struct_YORL_Bitmap *b) { return RunFilter(k, v, b); });
        }
        return TRUE;
    default: return FALSE;
    }
}

} // namespace
} // namespace yxdlg

using namespace yxdlg;

YX_API int Y_DlgGetChange(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, int32_t *pnChange, uint32_t *puProcess,
                          uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!pnChange || !puProcess) return YX_ERR_PARAMETER;
    Change r;
    // The low 15 bits are the process choices, matching the 15 table rows; the options are left
    // out of the count.
    r.count = Count(uFlags & 0x7FFFu);
    if (!r.count) return YX_ERR_PARAMETER;
    r.bitmap = pBitmap;
    // kept starts as the caller's flags, so without an OK *puProcess receives uFlags back instead
    // of a single process bit.
    r.flags = r.kept = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_GETCHANGE;
    r.value = *pnChange;
    if (!BitmapReady(r, DLG_IMG_AUTOPROCESS, DLG_IMG_SHOWPREVIEW)) return YX_ERR_BITMAP;
    // The dialog works on this local r, so the outputs are copied from it after RunDialog returns.
    // The early returns above leave both outputs untouched.
    const int st = RunDialog(hWndOwner, 21800, DialogProc<Change, ChangeInit, ChangeMessage>, r);
    *pnChange = r.value;
    *puProcess = r.kept;
    return st;
} YX_CATCH(-1)

YX_API int Y_DlgGetFilter(HWND hWndOwner, struct_YORL_Bitmap *pBitmap, void **ppSpatialFilter, void **ppBinaryFilter,
                          uint32_t *pbSpatial, uint32_t uFlags, YxCOMMDLGHELPCB pfnHelp, void *pUserData) try {
    if (!ppSpatialFilter || !ppBinaryFilter || !pbSpatial) return YX_ERR_PARAMETER;
    Filter r;
    // The low 8 bits are the filter choices, one for each row of kFilters.
    r.count = Count(uFlags & 0xFFu);
    if (!r.count) return YX_ERR_PARAMETER;
    r.bitmap = pBitmap;
    r.flags = r.kept = uFlags;
    r.help = pfnHelp;
    r.user = pUserData;
    r.helpCode = DLG_HELP_GETFILTER;
    if (!BitmapReady(r, DLG_IMG_AUTOPROCESS, DLG_IMG_SHOWPREVIEW)) return YX_ERR_BITMAP;
    const int st = RunDialog(hWndOwner, 22000, DialogProc<Filter, FilterInit, FilterMessage>, r);
    *ppSpatialFilter = r.spatial;
    *ppBinaryFilter = r.binary;
    // After OK kept is one filter's bit and its row is found. If kept still holds flags that equal
    // no single row's bit, *pbSpatial keeps the caller's value.
    for (const FilterKind &k : kFilters)
        if (r.kept == k.bit) *pbSpatial = k.spatial ? 1u : 0u;
    return st;
} YX_CATCH(-1)
