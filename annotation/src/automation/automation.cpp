// The automation object: its settings, activation by subclassing the
// container's window, the active state of every kind, and the defaults it
// hands to the objects it creates.
#include "automation.h"
#include "media.h"

#include "properties.h"
#include "export_guard.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace yx::ann {
namespace {

// Attaches an automation object to its container's window and keeps the settings that steer
// editing there. Activation stores the automation's handle as a window property and replaces the
// window procedure; AutomationOfWindow later finds the way back from the window through that
// property. The container has to be set first and cannot be exchanged while the automation is
// active. The same entry point switches the active state of media, button, hotspot and pushpin
// objects. Further helpers hand the automation's defaults to objects, compare two objects, and
// take undo levels when undo is enabled.
constexpr const char *kWindowProperty = "YxANN11NOBJECT";
// Turns a kind into its bit in a set, so K(3) is 8; kinds must stay below 32.
constexpr uint32_t K(uint32_t k) { return 1u << k; }
// Limits a property walk to automation objects. The walks in SetDpi rely on this when they reach
// for the automation data of each object visited.
constexpr uint32_t kSetAutomation = K(ANN_OBJECT_AUTOMATION);
constexpr uint32_t kSetBitmapDpi = K(16) | K(17) | K(18) | K(20);

// Two null strings are equal, but null and an empty string are not.
bool SameString(const char *a, const char *b) {
    if (!a || !b) return !a && !b;
    return std::strcmp(a, b) == 0;
}

// Compares presence, size and depth only. Two bitmaps of the same format with other pixels count
// as equal, and two absent ones are equal whatever their other fields hold.
bool BitmapsDiffer(const struct_YORL_Bitmap &a, const struct_YORL_Bitmap &b) {
    const bool ha = a.uFlags & 1u, hb = b.uFlags & 1u;
    if (!ha && !hb) return false;
    return ha != hb || a.nWidth != b.nWidth || a.nHeight != b.nHeight || a.nBitsPerPixel != b.nBitsPerPixel;
}

// The invalidation of a changed object followed by an immediate repaint.
void Redraw(AnnObject *p) {
    // Invalidate alone would leave the repaint to the message loop. UpdateWindow forces it now,
    // which matters before a call that blocks, such as the playing of a sound.
    Invalidate(p, Inval::Whole);
    if (p->window && p->visible) UpdateWindow(p->window);
}

// Paints a button at once into its window (the pressed or raised face).
void PaintNow(AnnObject *p) {
    if (!p->window) return;
    // The geometry is refreshed first because the rectangle read below has to fit the button's
    // present state. The drawing goes straight to the window and does not wait for a paint
    // message.
    UpdateGeometryTree(p);
    if (HDC dc = GetDC(p->window)) {
        RECT r = p->invalidRect;
        Y_AnnDraw(dc, &r, HandleOf(p));
        ReleaseDC(p->window, dc);
    }
}

int Activate(AnnObject *a) {
    AutomationData &ad = AutoData(a);
    // Activating twice is harmless: the second call answers 1 and sends no event. Without this
    // test Y_AnnAutoWndProc would be saved as its own predecessor.
    if (AutoActive(a)) return 1;
    AnnObject *c = AutoContainerOf(a);
    if (!c || !c->window) return YX_ERR_PARAMETER;
    HWND w = c->window;
    const LONG_PTR proc = GetWindowLongPtrA(w, GWLP_WNDPROC);
    if (!proc) return YX_ERR_PARAMETER;
    // The property, the saved procedure and the active window are all stored before the procedure
    // is replaced, because messages can reach Y_AnnAutoWndProc from that moment on. When the
    // property cannot be set, nothing has changed yet.
    if (!SetPropA(w, kWindowProperty, reinterpret_cast<HANDLE>(HandleOf(a)))) return YX_ERR_PARAMETER;
    ad.savedWindowProc = reinterpret_cast<void *>(proc);
    ad.activeWindow = w;
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Y_AnnAutoWndProc));
    a->activeState = 1;
    SendObjectEvent(a, ANN_EVENT_ACTIVATE);
    return 1;
}

int Deactivate(AnnObject *a) {
    AutomationData &ad = AutoData(a);
    if (!AutoActive(a)) return 1;
    HWND w = ad.activeWindow;
    // A window that is already destroyed has no procedure to restore, so only the automation's own
    // state is cleared.
    if (IsWindow(w)) {
        // Someone else has subclassed the window since. Putting the saved procedure back would cut
        // theirs out of the chain, so the call fails and the automation stays active.
        if (GetWindowLongPtrA(w, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&Y_AnnAutoWndProc))
            return YX_ERR_PARAMETER;
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ad.savedWindowProc));
    }
    ad.activeWindow = nullptr;
    a->activeState = 0;
    SendObjectEvent(a, ANN_EVENT_DEACTIVATE);
    return 1;
}

// Audio: plays the file its text names, at once and to the end.
int PlayAudio(AnnObject *p) {
    // An object that is already playing is left alone, which also stops an event handler from
    // starting it a second time.
    if (p->activeState) return 1;
    if (!p->text || !*p->text) return YX_ERR_OPEN;
    p->activeState = 1;
    // The active look must be on the screen before the sound starts, since nothing repaints while
    // the call below blocks.
    Redraw(p);
    SendObjectEvent(p, ANN_EVENT_ACTIVATE);
    // Without the asynchronous flag the call returns when the sound has ended. SND_NODEFAULT
    // suppresses the system's default sound, so a file that is not found is silent and ends in
    // YX_ERR_OPEN.
    const BOOL played = PlaySoundA(p->text, nullptr, SND_NODEFAULT);
    p->activeState = 0;
    Invalidate(p, Inval::Whole);
    SendObjectEvent(p, ANN_EVENT_DEACTIVATE);
    return played ? 1 : YX_ERR_OPEN;
}

// The player dialog over the video named by the text, with the automation
// that edits the object's root container (when one does).
int PlayVideo(AnnObject *p) {
    if (p->activeState) return 1;
    if (!p->text || !*p->text) return YX_ERR_OPEN;
    // Checked before the state changes, so a missing library produces neither a repaint nor an
    // event.
    if (!AnnLibraryAvailable(0)) return YX_ERR_NOT_AVAILABLE;
    p->activeState = 1;
    Redraw(p);
    SendObjectEvent(p, ANN_EVENT_ACTIVATE);
    AnnObject *root = RootOf(p);
    // Only a root that sits in a window can have an automation attached; otherwise the player runs
    // without one.
    AnnObject *automation = root && root->window ? AutomationOfWindow(root->window) : nullptr;
    PlayerState state{};
    // The player borrows the object's text and does not get a copy, so the text must stay in place
    // until AnnRunPlayer returns.
    state.fileName = p->text;
    state.automation = automation ? HandleOf(automation) : nullptr;
    AnnRunPlayer(p->window, &state, automation);
    p->activeState = 0;
    Invalidate(p, Inval::Whole);
    SendObjectEvent(p, ANN_EVENT_DEACTIVATE);
    return state.result;
}

int SetAutoBit(ANNHANDLE h, uint32_t bit, int on) {
    AnnObject *a = AutomationRecord(h);
    if (!a) return YX_ERR_PARAMETER;
    uint32_t &f = AutoData(a).autoFlags;
    // Only the given bit changes: flags 1 with bit 4 switched on become 5, and switched off again
    // 1.
    f = on ? f | bit : f & ~bit;
    return 1;
}

int GetAutoBit(ANNHANDLE h, uint32_t bit, int *out) {
    // A handle of another kind and a null result pointer both give YX_ERR_PARAMETER.
    AnnObject *a = AutomationRecord(h);
    if (!a || !out) return YX_ERR_PARAMETER;
    *out = (AutoData(a).autoFlags & bit) ? 1 : 0;
    return 1;
}

// Serves four setters: automationField picks the automation's own resolution or the bitmap
// resolution, and x picks the axis. The set decides which kinds the walk may change.
int SetDpi(ANNHANDLE h, double dpi, uint32_t flags, uint32_t set, bool automationField, bool x) {
    AnnObject *p = Resolve(h);
    // Written as a negated comparison so that NaN is refused along with negative values.
    if (!p || !(dpi >= 0)) return YX_ERR_PARAMETER;
    // 0 and fractions below 1 stand for the default: 0.5 is stored as 150, 72 as 72.
    if (dpi < 1) dpi = 150.0;
    PropDef def{set, kNoMenuItem};
    return PropertyWalk(p, flags, def, nullptr, [&](AnnObject *o) {
        if (automationField)
            (x ? AutoData(o).autoDpiX : AutoData(o).autoDpiY) = dpi;
        else
            (x ? o->bitmapDpiX : o->bitmapDpiY) = dpi;
        return 1;
    });
}

int GetDpi(ANNHANDLE h, double *out, uint32_t set, bool automationField, bool x) {
    AnnObject *p = Resolve(h);
    if (!p || !out) return YX_ERR_PARAMETER;
    // A valid object of the wrong kind gives YX_ERR_NOT_AVAILABLE, which callers can tell apart
    // from a bad handle.
    if (!InSet(set, p->kind) || (automationField && !p->kindData.automation)) return YX_ERR_NOT_AVAILABLE;
    if (automationField)
        *out = x ? AutoData(p).autoDpiX : AutoData(p).autoDpiY;
    else
        *out = x ? p->bitmapDpiX : p->bitmapDpiY;
    return 1;
}

// Gives o the menu settings that the automation keeps for o's kind. A mask row without any bit set
// means there are none, and the object's own block is then freed instead of being filled with
// zeros.
void CopyMenuRows(AnnObject *a, AnnObject *o) {
    if (o->kind >= kKinds) return;
    const AutomationData &ad = AutoData(a);
    bool any = false;
    for (int i = 0; i < kMenuBytes; ++i) any = any || ad.kindMenuMask[o->kind][i];
    if (!any) {
        std::free(o->menuState);
        o->menuState = nullptr;
        return;
    }
    // One block holds both rows, the values first and the mask kMenuBytes further on. An existing
    // block is reused. If the allocation fails, the object goes without menu settings.
    if (!o->menuState) o->menuState = static_cast<uint8_t *>(std::calloc(2, kMenuBytes));
    if (!o->menuState) return;
    std::memcpy(o->menuState, ad.kindMenuValues[o->kind], kMenuBytes);
    std::memcpy(o->menuState + kMenuBytes, ad.kindMenuMask[o->kind], kMenuBytes);
}

} // namespace

// The gate for calls that need automation data: the answer is null unless the handle resolves, the
// kind is right and the data exists, so AutoData may be used on the result.
AnnObject *AutomationRecord(ANNHANDLE h) {
    AnnObject *p = Resolve(h);
    return p && p->kind == ANN_OBJECT_AUTOMATION && p->kindData.automation ? p : nullptr;
}

// The property holds the handle and not a pointer, and it is resolved again on each call.
AnnObject *AutomationOfWindow(HWND w) {
    if (!w) return nullptr;
    return AutomationRecord(reinterpret_cast<ANNHANDLE>(GetPropA(w, kWindowProperty)));
}

// Can be null even when a container was set, because the stored handle is resolved again each
// time.
AnnObject *AutoContainerOf(AnnObject *a) { return Resolve(AutoData(a).autoContainer); }

void ApplyAutoDefaults(AnnObject *a, ANNHANDLE h) {
    AnnObject *o = Resolve(h);
    if (!o || !a->kindData.automation) return;
    const AutomationData &ad = AutoData(a);
    // Starts from the general background colour; the kinds below have defaults of their own.
    COLORREF back = a->backColor;
    switch (o->kind) {
    case ANN_OBJECT_REDACT: back = ad.redactBackColor; break;
    case ANN_OBJECT_HILITE: back = ad.hiliteBackColor; break;
    case ANN_OBJECT_NOTE: case ANN_OBJECT_PUSHPIN: back = ad.noteBackColor; break;
    default: break;
    }
    // The statuses of these setters are ignored on purpose of the sequence: one that refuses the
    // object's kind does not keep the others from running. The flags of 0 ask for no walk over
    // children or selection.
    Y_AnnSetBackColor(h, back, 0);
    Y_AnnSetFillMode(h, a->fillMode, 0);
    Y_AnnSetFillPattern(h, a->fillPattern, 0);
    Y_AnnSetFontBold(h, a->fontBold, 0);
    Y_AnnSetFontItalic(h, a->fontItalic, 0);
    // Buttons take their face from the separate button font, which FontCommand maintains; their
    // size and style come from the common settings.
    Y_AnnSetFontName(h, o->kind == ANN_OBJECT_BUTTON ? ad.buttonFontName : a->fontName, 0);
    Y_AnnSetFontSize(h, a->fontSize, 0);
    Y_AnnSetFontStrikeThrough(h, a->fontStrikeThrough, 0);
    Y_AnnSetFontUnderline(h, a->fontUnderline, 0);
    Y_AnnSetForeColor(h, a->foreColor, 0);
    Y_AnnSetLineStyle(h, a->lineStyle, 0);
    Y_AnnSetLineWidth(h, a->lineWidth, 0);
    Y_AnnSetPolyFillMode(h, a->polyFillMode, 0);
    Y_AnnSetROP2(h, a->rop2, 0);
    // Point objects keep the transparency settings they already have.
    if (o->kind != ANN_OBJECT_POINT) {
        Y_AnnSetTransparent(h, a->transparent, 0);
        Y_AnnSetTransparentColor(h, a->transparentColor, 0);
    }
    Y_AnnShowLockedIcon(h, a->showLockedIcon, 0);
    Y_AnnSetHyperlink(h, a->hyperlinkType, a->hyperlinkMessage, a->hyperlinkParam, a->hyperlinkText, 0);
    Y_AnnSetBitmapDpiX(h, a->bitmapDpiX, 0);
    Y_AnnSetBitmapDpiY(h, a->bitmapDpiY, 0);
    Y_AnnSetUnit(h, a->unit, a->unitAbbrev ? a->unitAbbrev : "", a->unitPrecision, 0);
    Y_AnnSetGaugeLength(h, a->gaugeLength, 0);
    Y_AnnSetNodes(h, a->showNodes, a->nodeGap, 0);
    Y_AnnSetProtractorOptions(h, a->acute, a->angleUnit, a->angleAbbrev ? a->angleAbbrev : "", a->anglePrecision,
                              a->arcRadius, 0);
    Y_AnnSetName(h, a->showName, reinterpret_cast<const char *>(-1), 0);
    Y_AnnSetShowFlags(h, o->kind == ANN_OBJECT_PROTRACTOR ? ad.protractorShowFlags : a->showFlags, 0);
    // The automation object can be passed as its own target; its menu settings are then left
    // alone.
    if (o != a) CopyMenuRows(a, o);
}

int NotifyItemChanged(ANNHANDLE h, uint32_t flags) {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    PropDef def{kSetAll, kNoMenuItem};
    def.skipOthers = true;
    // Only the flags that choose objects are let through, and nothing is repainted, since the walk
    // just sends events. Its status is dropped, so a valid handle always gives 1.
    PropertyWalk(p, (flags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE)) |
                        ANN_FLAG_NOINVALIDATE,
                 def, nullptr, [](AnnObject *o) {
                     SendObjectEvent(o, ANN_EVENT_AUTOITEMCHANGED);
                     return 1;
                 });
    return 1;
}

// Compares two single objects field by field and stops at the first difference. Children are not
// visited, and window, visibility and active state play no part.
bool ObjectsDiffer(const AnnObject *a, const AnnObject *b) {
    if (a->kind != b->kind) return true;
    const uint32_t k = a->kind;
    // Measuring objects can differ in their computed lengths or angle even when the stored fields
    // agree, so these values are compared as well.
    if ((k == ANN_OBJECT_RULER || k == ANN_OBJECT_CROSSPRODUCT || k == ANN_OBJECT_PROTRACTOR) &&
        a->kindData.measure && b->kindData.measure) {
        const MeasureData &ma = *a->kindData.measure, &mb = *b->kindData.measure;
        if (ma.length1.value != mb.length1.value || ma.length2.value != mb.length2.value ||
            ma.angle.value != mb.angle.value)
            return true;
    }
    if (a->selected != b->selected || a->fontBold != b->fontBold || a->fontItalic != b->fontItalic ||
        a->fontStrikeThrough != b->fontStrikeThrough || a->fontUnderline != b->fontUnderline ||
        a->lineWidth != b->lineWidth || a->lineStyle != b->lineStyle || a->fillPattern != b->fillPattern ||
        a->fillMode != b->fillMode || a->polyFillMode != b->polyFillMode || a->fontSize != b->fontSize ||
        a->foreColor != b->foreColor || a->backColor != b->backColor)
        return true;
    if (!SameString(a->fontName, b->fontName) || !SameString(a->text, b->text)) return true;
    if (BitmapsDiffer(a->bitmap, b->bitmap)) return true;
    // A comparison of bytes, so coordinates must match exactly; even 0.0 and -0.0 count as
    // different.
    if (std::memcmp(a->corners, b->corners, sizeof a->corners) != 0 ||
        std::memcmp(a->pointerEnds, b->pointerEnds, sizeof a->pointerEnds) != 0 ||
        std::memcmp(a->arrowLength, b->arrowLength, sizeof a->arrowLength) != 0)
        return true;
    if (a->pointCount != b->pointCount) return true;
    // The counts are equal here, so one length fits both lists. A missing list with a count above
    // zero is treated as a difference.
    if (a->pointCount && (!a->points || !b->points ||
                          std::memcmp(a->points, b->points, a->pointCount * sizeof(ANNPOINT)) != 0))
        return true;
    if (a->scalarX != b->scalarX || a->scalarY != b->scalarY || a->offsetX != b->offsetX ||
        a->offsetY != b->offsetY || a->rop2 != b->rop2 || a->transparent != b->transparent ||
        a->transparentColor != b->transparentColor)
        return true;
    if (!SameString(a->lockKey, b->lockKey) || a->showLockedIcon != b->showLockedIcon ||
        a->hyperlinkType != b->hyperlinkType || a->hyperlinkMessage != b->hyperlinkMessage ||
        a->hyperlinkParam != b->hyperlinkParam || !SameString(a->hyperlinkText, b->hyperlinkText) ||
        a->hyperlinkMenuEnable != b->hyperlinkMenuEnable)
        return true;
    if (a->bitmapDpiX != b->bitmapDpiX || a->bitmapDpiY != b->bitmapDpiY || a->unit != b->unit ||
        !SameString(a->unitAbbrev, b->unitAbbrev) || a->unitPrecision != b->unitPrecision ||
        a->gaugeLength != b->gaugeLength || a->showNodes != b->showNodes || a->nodeGap != b->nodeGap ||
        a->acute != b->acute || a->angleUnit != b->angleUnit || !SameString(a->angleAbbrev, b->angleAbbrev) ||
        a->anglePrecision != b->anglePrecision || a->arcRadius != b->arcRadius || a->showFlags != b->showFlags ||
        a->showName != b->showName || !SameString(a->name, b->name))
        return true;
    return false;
}

// Searches depth first, parents before children, and returns the first match. A null root or an
// unknown serial gives null.
AnnObject *FindBySerial(AnnObject *root, uint32_t serial) {
    if (!root) return nullptr;
    if (root->serial == serial) return root;
    for (AnnObject *c = root->firstChild; c; c = c->nextSibling)
        if (AnnObject *f = FindBySerial(c, serial)) return f;
    return nullptr;
}

void TakeSnapshot(AnnObject *a) {
    const AutomationData &ad = AutoData(a);
    // Both are needed, an existing undo list and the enabled flag. The status is ignored, so an
    // edit goes ahead even when no undo level could be stored.
    if (ad.undoList && (ad.autoFlags & kAutoUndo)) PushUndoLevel(a);
}

// ---- defaults until the menu, command and undo code is linked in ----------

__attribute__((weak)) int PushUndoLevel(AnnObject *) { return YX_ERR_NOT_AVAILABLE; }
// Weak definitions give way at link time to ordinary ones of the same name, such as those in
// autocmd.cpp; without them the keys do nothing.
__attribute__((weak)) void RunKeyCommand(AnnObject *, HWND, AutoKey) {}
__attribute__((weak)) void RunMenuCommand(AnnObject *, HWND, WPARAM, LPARAM) {}
// False tells the caller that no menu was opened, so the message is passed on.
__attribute__((weak)) bool OpenContextMenu(AnnObject *, HWND, POINT, UINT, WPARAM, LPARAM) { return false; }
// Falls back to the target's own menu settings and does not consult the automation.
__attribute__((weak)) bool MenuItemOffered(AnnObject *, AnnObject *target, int item) {
    return MenuItemEnabled(target, item);
}
// Looks for the automation's own text first, with the index checked against the table. Otherwise
// only the default sample text has a value, and other indices give an empty string, never null.
__attribute__((weak)) const char *AutoText(AnnObject *a, int n) {
    if (a && a->kindData.automation && AutoData(a).autoTexts && n >= 0 && n < kMenuItems &&
        AutoData(a).autoTexts[n])
        return AutoData(a).autoTexts[n];
    return n == ANN_AUTOTEXT_ITEM_DEFAULTTEXT ? "AaBbYyZz" : "";
}
__attribute__((weak)) void FollowHyperlink(AnnObject *, AnnObject *) {}

} // namespace yx::ann

using namespace yx::ann;

YX_API int Y_AnnSetAutoContainer(ANNHANDLE hAutomation, ANNHANDLE hContainer) try {
    AnnObject *a = AutomationRecord(hAutomation);
    // Refused while active, because the old container's window is still subclassed at that time;
    // deactivate first, then change the container.
    if (!a || AutoActive(a)) return YX_ERR_PARAMETER;
    // A null container is allowed and detaches the automation, while a handle that does not
    // resolve is an error.
    AnnObject *c = hContainer ? Resolve(hContainer) : nullptr;
    if (hContainer && !c) return YX_ERR_PARAMETER;
    AutoData(a).autoContainer = hContainer;
    // The link is kept in both directions, so the container also knows its automation.
    if (c) c->automation = hAutomation;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetAutoContainer(ANNHANDLE hAutomation, ANNHANDLE *phContainer) try {
    AnnObject *p = Resolve(hAutomation);
    if (!p || !phContainer) return YX_ERR_PARAMETER;
    if (!AutomationRecord(hAutomation)) return YX_ERR_NOT_AVAILABLE;
    *phContainer = AutoData(p).autoContainer;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetTool(ANNHANDLE hAutomation, uint32_t uTool) try {
    AnnObject *p = Resolve(hAutomation);
    // Tool numbers form two ranges, everything up to the last stamp tool and the user tools; the
    // gap between them and anything above is refused.
    if (!p || (uTool > ANN_TOOL_STAMP_LAST && uTool < ANN_TOOL_USER_FIRST) || uTool > ANN_TOOL_USER_LAST)
        return YX_ERR_PARAMETER;
    if (!AutomationRecord(hAutomation)) return YX_ERR_NOT_AVAILABLE;
    AutoData(p).autoTool = uTool;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnGetTool(ANNHANDLE hAutomation, uint32_t *puTool) try {
    AnnObject *p = Resolve(hAutomation);
    if (!p || !puTool) return YX_ERR_PARAMETER;
    if (!AutomationRecord(hAutomation)) return YX_ERR_NOT_AVAILABLE;
    *puTool = AutoData(p).autoTool;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetDpiX(ANNHANDLE h, double dDpi, uint32_t uFlags) try {
    // This resolution is the automation's own, which FontCommand uses to turn point sizes into
    // stored font sizes. The bitmap resolution further down is a separate setting.
    return SetDpi(h, dDpi, uFlags, kSetAutomation, true, true);
} YX_CATCH(-1)
YX_API int Y_AnnSetDpiY(ANNHANDLE h, double dDpi, uint32_t uFlags) try {
    return SetDpi(h, dDpi, uFlags, kSetAutomation, true, false);
} YX_CATCH(-1)
YX_API int Y_AnnGetDpiX(ANNHANDLE h, double *pdDpi) try {
    return GetDpi(h, pdDpi, kSetAutomation, true, true);
} YX_CATCH(-1)
YX_API int Y_AnnGetDpiY(ANNHANDLE h, double *pdDpi) try {
    return GetDpi(h, pdDpi, kSetAutomation, true, false);
} YX_CATCH(-1)
YX_API int Y_AnnSetBitmapDpiX(ANNHANDLE h, double dDpi, uint32_t uFlags) try {
    return SetDpi(h, dDpi, uFlags, kSetBitmapDpi, false, true);
} YX_CATCH(-1)
YX_API int Y_AnnSetBitmapDpiY(ANNHANDLE h, double dDpi, uint32_t uFlags) try {
    return SetDpi(h, dDpi, uFlags, kSetBitmapDpi, false, false);
} YX_CATCH(-1)
YX_API int Y_AnnGetBitmapDpiX(ANNHANDLE h, double *pdDpi) try {
    return GetDpi(h, pdDpi, kSetBitmapDpi, false, true);
} YX_CATCH(-1)
YX_API int Y_AnnGetBitmapDpiY(ANNHANDLE h, double *pdDpi) try {
    return GetDpi(h, pdDpi, kSetBitmapDpi, false, false);
} YX_CATCH(-1)

YX_API int Y_AnnSetAutoMenuEnable(ANNHANDLE h, int bEnable) try {
    return SetAutoBit(h, kAutoMenu, bEnable);
} YX_CATCH(-1)
YX_API int Y_AnnGetAutoMenuEnable(ANNHANDLE h, int *pbEnable) try {
    return GetAutoBit(h, kAutoMenu, pbEnable);
} YX_CATCH(-1)
YX_API int Y_AnnSetAutoDrawEnable(ANNHANDLE h, int bEnable) try {
    return SetAutoBit(h, kAutoDraw, bEnable);
} YX_CATCH(-1)
YX_API int Y_AnnGetAutoDrawEnable(ANNHANDLE h, int *pbEnable) try {
    return GetAutoBit(h, kAutoDraw, pbEnable);
} YX_CATCH(-1)
YX_API int Y_AnnSetAutoUndoEnable(ANNHANDLE h, int bEnable) try {
    // Switches the bit that TakeSnapshot tests. Switching it off stops new undo levels but does
    // not touch the list already there.
    return SetAutoBit(h, kAutoUndo, bEnable);
} YX_CATCH(-1)
YX_API int Y_AnnGetAutoUndoEnable(ANNHANDLE h, int *pbEnable) try {
    return GetAutoBit(h, kAutoUndo, pbEnable);
} YX_CATCH(-1)

YX_API int Y_AnnSetHyperlinkMenuEnable(ANNHANDLE h, int bEnable, uint32_t uFlags) try {
    AnnObject *p = Resolve(h);
    if (!p) return YX_ERR_PARAMETER;
    // The set restricts the walk to automation objects, and any non-zero value is stored as 1.
    return PropertyWalk(p, uFlags, PropDef{kSetAutomation, kNoMenuItem}, nullptr, [&](AnnObject *o) {
        o->hyperlinkMenuEnable = bEnable ? 1 : 0;
        return 1;
    });
} YX_CATCH(-1)

YX_API int Y_AnnGetHyperlinkMenuEnable(ANNHANDLE h, int *pbEnable) try {
    AnnObject *p = Resolve(h);
    if (!p || !pbEnable) return YX_ERR_PARAMETER;
    // The kind alone is tested because this field sits in the object itself and not in the
    // automation data.
    if (p->kind != ANN_OBJECT_AUTOMATION) return YX_ERR_NOT_AVAILABLE;
    *pbEnable = p->hyperlinkMenuEnable;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AnnSetActiveState(ANNHANDLE hObject, uint32_t uState) try {
    AnnObject *p = Resolve(hObject);
    if (!p || uState > 1) return YX_ERR_PARAMETER;
    const bool on = uState == 1;
    // Asking for the state an object already has succeeds without an event for every kind handled
    // here.
    switch (p->kind) {
    case ANN_OBJECT_AUTOMATION:
        if (!p->kindData.automation) return YX_ERR_PARAMETER;
        return on ? Activate(p) : Deactivate(p);
    case ANN_OBJECT_AUDIO:
        if (on) return PlayAudio(p);
        // PlayAudio clears the state itself before it returns, so this branch matters when the
        // call arrives while it is still running, for example from an event handler.
        if (p->activeState) {
            p->activeState = 0;
            Invalidate(p, Inval::Whole);
            SendObjectEvent(p, ANN_EVENT_DEACTIVATE);
        }
        return 1;
    case ANN_OBJECT_VIDEO:
        if (on) return PlayVideo(p);
        if (p->activeState) {
            p->activeState = 0;
            Invalidate(p, Inval::Whole);
            SendObjectEvent(p, ANN_EVENT_DEACTIVATE);
        }
        return 1;
    case ANN_OBJECT_BUTTON:
        if (static_cast<bool>(p->activeState) == on) return 1;
        p->activeState = on;
        // The new state is stored first because the drawing depends on it, and the event goes out
        // last, when the button already shows its new face.
        PaintNow(p);
        SendObjectEvent(p, on ? ANN_EVENT_ACTIVATE : ANN_EVENT_DEACTIVATE);
        return 1;
    case ANN_OBJECT_HOTSPOT:
    case ANN_OBJECT_FREEHANDHOTSPOT:
        if (static_cast<bool>(p->activeState) == on) return 1;
        // Hotspots change state without a repaint; only the event tells the application.
        p->activeState = on;
        SendObjectEvent(p, on ? ANN_EVENT_ACTIVATE : ANN_EVENT_DEACTIVATE);
        return 1;
    case ANN_OBJECT_PUSHPIN:
        if (static_cast<bool>(p->activeState) == on) return 1;
        p->activeState = on;
        Redraw(p);
        SendObjectEvent(p, on ? ANN_EVENT_ACTIVATE : ANN_EVENT_DEACTIVATE);
        return 1;
    default: return YX_ERR_NOT_AVAILABLE;
    }
} YX_CATCH(-1)

YX_API int Y_AnnSetAutoDefaults(ANNHANDLE hAutomation, ANNHANDLE hObject, uint32_t uFlags) try {
    AnnObject *a = Resolve(hAutomation);
    AnnObject *o = Resolve(hObject);
    if (!a || !o) return YX_ERR_PARAMETER;
    if (!a->kindData.automation || a->kind != ANN_OBJECT_AUTOMATION) return 1; // nothing to hand on
    PropDef def{kSetAll, kNoMenuItem};
    def.skipOthers = true;
    // Each object visited gets the full set of defaults. Flags other than those that choose
    // objects are dropped, and the status of the walk is not passed on.
    PropertyWalk(o,
                 (uFlags & (ANN_FLAG_SELECTED | ANN_FLAG_NOTCONTAINER | ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE)) |
                     ANN_FLAG_NOINVALIDATE,
                 def, nullptr, [&](AnnObject *x) {
                     ApplyAutoDefaults(a, HandleOf(x));
                     return 1;
                 });
    return 1;
} YX_CATCH(-1)
