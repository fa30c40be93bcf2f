// What the effect-family dialogs share: the effect classes, the effects
// library loaded for one call, the preview's status callback and stop flag.
#ifndef YX_DIALOGS_EFFECT_H
#define YX_DIALOGS_EFFECT_H

#include "dialogs_internal.h"
#include "family.h"

#include <yx/yxcommctl.h>

#include <functional>
#include <vector>

namespace yxdlg {

// One effect class: its name's text, its flag bit, its codes lo..hi and the
// text of its first effect (code c is named by text firstText + c - lo).
struct EffectClass {
    int text;
    uint32_t bit;
    uint32_t lo, hi;
    int firstText;
    const int *texts = nullptr; // when set: the text of each code from lo, in order
};
// The text that names a code of a class.
YXDLG_SHARED int CodeText(const EffectClass &c, uint32_t code);
// The list box refilled with a class's codes; the entry of code selected
// (else the first). The selected code.
YXDLG_SHARED uint32_t FillClassList(HWND hDlg, int nList, const EffectClass &c, uint32_t code);
// Rows of controls in one column from the top, each shown with its flag; a
// hidden row lets the rows below it move up by the distance between its
// first control's top and the next row's (the last row only shows or hides).
struct RowBlock {
    uint32_t flag;
    std::vector<int> ids;
};
YXDLG_SHARED void CollapseRows(HWND hDlg, uint32_t uFlags, const std::vector<RowBlock> &rows);
constexpr int kEffectClassCount = 16;
YXDLG_SHARED extern const EffectClass kEffectClasses[kEffectClassCount];

// The effects whose moving edge can carry the wand line.
YXDLG_SHARED bool IsWandEffect(uint32_t uEffect);

// libyxeffects.so beside this library, by absolute path, freed with the object.
class YXDLG_SHARED EffectsLibrary {
  public:
    EffectsLibrary();
    ~EffectsLibrary();
    EffectsLibrary(const EffectsLibrary &) = delete;
    EffectsLibrary &operator=(const EffectsLibrary &) = delete;
    // An entry by name, null when the library or the entry is missing.
    void *Entry(const char *pszName) const;

  private:
    HMODULE m_module = nullptr;
};

// The status callback during a played preview: dispatches what is waiting;
// Escape, or the stop flag set meanwhile, answers -100.
YXDLG_SHARED int PreviewStatus(int nPercent, void *pUser);
YXDLG_SHARED void SetPreviewStop(bool bStop);

// The combo box filled with the offered classes (item data: the class's
// index); the class holding code selected, else the first. The selected
// class, -1 when no class is offered.
YXDLG_SHARED int FillClassCombo(HWND hDlg, int nCombo, const EffectClass *pClasses, int nClasses, uint32_t uFlags,
                                uint32_t code);
// The item data of a combo box's or a list box's selection; false when
// nothing is selected.
YXDLG_SHARED bool ComboSelection(HWND hDlg, int nId, uint32_t *pValue);
YXDLG_SHARED bool ListSelection(HWND hDlg, int nId, uint32_t *pValue);
// A combo box entry: its text and its value (the item data).
struct Choice {
    int text;
    uint32_t value;
};
// The combo box refilled with the entries in order; the entry of value
// selected, else the first.
YXDLG_SHARED void FillChoices(HWND hDlg, int nCombo, const Choice *pChoices, int nChoices, uint32_t value);
// A tree of the offered classes (roots with item data -1) and their codes
// (children with the code as item data, code c named by text
// firstText + c - lo); the child of code selected, else the first child of
// the first root, so that the tree's notification reports it. False when no
// class is offered.
YXDLG_SHARED bool FillCodeTree(HWND hDlg, int nTree, const EffectClass *pClasses, int nClasses, uint32_t uFlags,
                               uint32_t code);
// The code a tree's selection notification names; false for a class item or
// another notification.
YXDLG_SHARED bool TreeSelection(LPARAM lParam, int nTree, uint32_t *pCode);
// The tree-view form: the system's major version 4 or more and not refused.
YXDLG_SHARED bool UseTree(uint32_t uFlags, uint32_t uNoTree);
// "...": a picture chosen in the library's open dialog (owned by hDlg, with
// the title) replaces pTarget's image; a failure other than Cancel shows
// "Error loading file!" and leaves pTarget as it was. The dialog's result.
YXDLG_SHARED int PickPicture(HWND hDlg, const char *pszTitle, void *pUserData, struct_YORL_Bitmap *pTarget);
// A device context on a picture drawn under a preview and the picture's
// rectangle (width and height exchanged for the turned views); an
// unallocated picture is first made black, 24 bits, at the given size. Null
// (and an empty rectangle) when that fails; Y_DeleteYorlDC frees it.
YXDLG_SHARED HDC PictureDc(struct_YORL_Bitmap *pPicture, int nWidth, int nHeight, RECT *pRect);
// Fills a swatch button with a colour and its focus frame.
YXDLG_SHARED void DrawSwatch(const DRAWITEMSTRUCT *pItem, COLORREF cr);
// The colour dialog from a colour with a table of 16 custom colours; true
// and the colour stored on OK.
YXDLG_SHARED bool PickColor(HWND hDlg, COLORREF *pColor, COLORREF *pCustom);
// An angle typed in degrees (the first 15 characters, white space before
// the number skipped, no number reads as 0) as tenths, truncated toward
// zero; false when it lies outside -3599..3599 (checked before it becomes an
// integer).
YXDLG_SHARED bool ReadAngleTenths(const char *pszText, int32_t *pTenths);
// The preview item's ground: gray, the bitmap fitted over it when it is
// allocated. The rectangle 20 in from the item's edges, where the preview's
// own drawing goes.
YXDLG_SHARED RECT PreviewGround(const DRAWITEMSTRUCT *pItem, struct_YORL_Bitmap *pBitmap);
// A rectangle filled with mid gray.
YXDLG_SHARED void FillGray(HDC dc, const RECT &rc);
// A played preview's passes 1..nPasses, each under the preview's status
// callback with the stop flag cleared; the first failing status ends them.
// The last status.
YXDLG_SHARED int PlayPasses(uint32_t nPasses, const std::function<int(int)> &pass);

// A number of a played effect typed in an edit with a scroll bar beside it,
// kept in a slot of the caller's record.
template <class P>
struct ScrollRow {
    int label, edit, bar, lo, hi;
    uint32_t P::*slot;
};
// The delay, grain, passes and wand width as the effect functions take
// them: a value out of range starts from its default.
template <class P>
void DefaultPlayValues(P &p) {
    if (p.uDelay > 999) p.uDelay = 20;
    if (p.uGrain == 0 || p.uGrain > 256) p.uGrain = 1;
    if (p.uMaxPass == 0 || p.uMaxPass > 64) p.uMaxPass = 1;
    if (p.uWandWidth > 256) p.uWandWidth = 0;
}
// Each bar's range and position and each edit's value from the record.
template <class P, size_t N>
void ShowScrollRows(HWND h, const ScrollRow<P> (&rows)[N], const P &p, bool bRedraw) {
    for (const ScrollRow<P> &row : rows) {
        SetScrollRange(GetDlgItem(h, row.bar), SB_CTL, row.lo, row.hi, FALSE);
        SetScrollPos(GetDlgItem(h, row.bar), SB_CTL, static_cast<int>(p.*row.slot), bRedraw ? TRUE : FALSE);
        SetDlgItemInt(h, row.edit, p.*row.slot, FALSE);
    }
}
// EN_KILLFOCUS: an edit of the rows that holds no number is refused.
template <class P, size_t N>
void RefuseEmptyRow(HWND h, const ScrollRow<P> (&rows)[N], int nId) {
    for (const ScrollRow<P> &row : rows) {
        BOOL ok = FALSE;
        if (row.edit == nId && (GetDlgItemInt(h, nId, &ok, FALSE), !ok)) Refuse(h, nId);
    }
}
// EN_CHANGE of a row's edit: a value in range is stored and moves the bar
// (the same value again only after a scroll wrote it); else refused. True
// when the value was taken.
template <class P>
bool TakeRowEdit(HWND h, const ScrollRow<P> &row, P &p, bool *pByScroll) {
    BOOL ok = FALSE;
    const UINT v = GetDlgItemInt(h, row.edit, &ok, FALSE);
    if (!ok || v < static_cast<UINT>(row.lo) || v > static_cast<UINT>(row.hi)) {
        Refuse(h, row.edit);
        return false;
    }
    if (v == p.*row.slot && !*pByScroll) return false;
    p.*row.slot = v;
    *pByScroll = false;
    SetScrollPos(GetDlgItem(h, row.bar), SB_CTL, static_cast<int>(v), TRUE);
    return true;
}
// WM_HSCROLL of a row's bar: the value moved from the edit's, stored and
// written into the edit (whose EN_CHANGE then takes it).
template <class P, size_t N>
void ScrollRowBar(HWND h, const ScrollRow<P> (&rows)[N], P &p, bool *pByScroll, HWND bar, int code, int thumb) {
    for (const ScrollRow<P> &row : rows) {
        if (GetDlgItem(h, row.bar) != bar) continue;
        int now;
        if (!ReadInt(h, row.edit, row.lo, row.hi, &now)) return;
        const int v = ScrollTo(code, thumb, now, row.lo, row.hi, 1, 10);
        if (static_cast<uint32_t>(v) == p.*row.slot) return;
        p.*row.slot = static_cast<uint32_t>(v);
        *pByScroll = true;
        SetDlgItemInt(h, row.edit, static_cast<UINT>(v), FALSE);
        SetScrollPos(bar, SB_CTL, v, TRUE);
        return;
    }
}

// A control's top in screen coordinates.
YXDLG_SHARED int ControlTop(HWND hDlg, int nId);
// A template item with an empty text, and a template of the effect family
// (placeholder caption, 8-point font) registered under the module.
YxDialogItem TemplateItem(DWORD style, short x, short y, short cx, short cy, int id, const char *cls);
void AddTemplate(HINSTANCE hModule, int nId, short cx, short cy, const std::vector<YxDialogItem> &items);

// The effect dialog's templates.
void RegisterEffectTemplates(HINSTANCE hModule);
void RegisterGradientTemplates(HINSTANCE hModule);
void RegisterShapeTemplates(HINSTANCE hModule);
void RegisterTextTemplates(HINSTANCE hModule);
void RegisterTransitionTemplates(HINSTANCE hModule);

} // namespace yxdlg

#endif
