// The container's handle, state, metrics, coordinate mapping, callbacks and
// the binding to the owner window.
#include "state.h"
#include "export_guard.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

namespace yx::container {
namespace {

// The window property under which Bind stores the State pointer and Subclass finds it again, so
// setting, reading and removing it must use the same text.
constexpr char kProperty[] = "(YORVEX CONTAINER)";
// One timer id for every container. Reset and Y_ContainerSetOwner stop the timer by this id and
// the owner window, so the id must match the one given to SetTimer.
constexpr UINT_PTR kTimer = 0xFFFF;
// Resource ids that RegisterCursors registers at load and Y_ContainerCreate later passes to
// LoadCursorA. Both sides name the module through ThisModule.
constexpr int kMoveCursor = 28602, kCrossCursor = 28603;

// The small block behind an HCONTAINER. It is separate from State so that Y_ContainerFree can
// delete the handle at once, even when FreeState has to keep the State alive a little longer.
struct Handle {
    uint32_t reserved;
    uint32_t signature;
    State *state;
};

// "Yorl" of the library's text "Yorl Container ", read as one little-endian word.
uint32_t Signature() {
    static const char text[] = "Yorl Container ";
    uint32_t v;
    // Four bytes are copied, not the whole text: 59 6F 72 6C in memory, which reads as 0x6C726F59.
    // Copying avoids an unaligned or aliased read through a cast pointer.
    std::memcpy(&v, text, 4);
    return v;
}

// Live handles: a forged or freed handle is never read. A static object,
// not a heap one: a library loaded by name and unloaded again (the class
// library's way) would leave the heap one behind.
std::mutex g_mu;
// The set is built on the first call. Lookup, insertion and removal are all done with g_mu held,
// and new uses must do the same.
std::set<const void *> &Live() {
    static std::set<const void *> s;
    return s;
}

// The handle's state when it is one of ours and signed; else null.
State *Signed(HCONTAINER h) {
    if (!h) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mu);
        // The pointer is looked up by value before anything behind it is read, so an unknown
        // handle ends here without being dereferenced.
        if (!Live().count(h)) return nullptr;
    }
    auto *hd = reinterpret_cast<Handle *>(h);
    return hd->signature == Signature() ? hd->state : nullptr;
}

// ... and bound to a window that still exists.
State *Valid(HCONTAINER h) {
    // Between Y_ContainerInit and Y_ContainerCreate there is no owner, so this answers null and
    // the exports built on it return 0. The same holds once the owner window is destroyed. Create
    // and Free use Signed instead because they must work in those states.
    State *s = Signed(h);
    return s && s->owner && IsWindow(s->owner) ? s : nullptr;
}

// The address of an export of this library identifies the module it was loaded into, whatever name
// it was loaded by.
HINSTANCE ThisModule() { return YxModuleFromAddress(reinterpret_cast<const void *>(&Y_ContainerInit)); }

void DeleteGdi(HGDIOBJ &o) {
    if (o) DeleteObject(o);
    // Clearing the variable makes a second release a no-op, which Reset relies on when it runs on
    // an empty or already reset State.
    o = nullptr;
}
// Takes any typed GDI handle. The inner call passes a plain HGDIOBJ, for which overload resolution
// prefers the non-template function above; without that one this template would call itself
// forever.
template <class T>
void DeleteGdi(T &o) {
    HGDIOBJ g = reinterpret_cast<HGDIOBJ>(o);
    DeleteGdi(g);
    o = nullptr;
}

// The flags let a colour change rebuild just the pens that depend on it: outline covers the solid
// and dotted border pens, handle the handle pen. Old pens are deleted first, so repeated calls do
// not leak.
void MakePens(State &s, bool outline, bool handle) {
    if (outline) {
        DeleteGdi(s.solidPen);
        DeleteGdi(s.dottedPen);
        s.solidPen = CreatePen(PS_SOLID, 1, s.metrics.crBorderColor);
        s.dottedPen = CreatePen(PS_DOT, 1, s.metrics.crBorderColor);
    }
    if (handle) {
        DeleteGdi(s.handlePen);
        s.handlePen = CreatePen(PS_SOLID, 1, s.metrics.crHandleColor);
    }
}

// The text font: the base font's average width and its height, both scaled.
void MakeFont(State &s) {
    HDC dc = GetDC(nullptr);
    HFONT base = CreateFontIndirectA(&s.metrics.lfFont);
    // Stays zero when the base font cannot be created. The width below is then 0, which lets
    // Windows choose the width that suits the height.
    TEXTMETRICA tm{};
    if (base) {
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(base));
        GetTextMetricsA(dc, &tm);
        // The base font must be out of the device context before it is deleted, since GDI does not
        // delete a selected object.
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(base));
    }
    ReleaseDC(nullptr, dc);
    LOGFONTA lf = s.metrics.lfFont;
    // The width is set explicitly because x and y may be scaled differently. At 3/2 in both
    // directions, an average width of 6 becomes 9 and a height of 14 becomes 21. The result always
    // starts from the unscaled lfFont, so repeated scaling does not accumulate.
    lf.lfWidth = MulDiv(tm.tmAveCharWidth, s.num[0], s.den[0]);
    lf.lfHeight = MulDiv(s.metrics.lfFont.lfHeight, s.num[1], s.den[1]);
    DeleteGdi(s.font);
    s.font = CreateFontIndirectA(&lf);
}

void Unbind(State &s) {
    // Callers must still have the old owner in s.owner. If that window is gone there is nothing to
    // restore, and s.previous is left for the caller to clear or overwrite.
    if (!s.owner || !IsWindow(s.owner)) return;
    RemovePropA(s.owner, kProperty);
    if (s.previous) SetWindowLongPtrA(s.owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.previous));
    s.previous = nullptr;
}

LRESULT CALLBACK Subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto *s = reinterpret_cast<State *>(GetPropA(h, kProperty));
    // Without the property the window is no longer bound, so the message gets default handling and
    // no State is touched.
    if (!s) return DefWindowProcA(h, m, w, l);
    Guard g(s);
    return OwnerMessage(*s, h, m, w, l);
}

void Bind(State &s, HWND owner) {
    // Unbinding first also covers rebinding to the same window: the original procedure is put back
    // before it is read again, so s.previous does not become Subclass itself, which would recurse.
    Unbind(s);
    s.owner = owner;
    // The property goes on before the procedure is swapped, so the first message that reaches
    // Subclass already finds its State.
    SetPropA(owner, kProperty, reinterpret_cast<HANDLE>(&s));
    const LONG_PTR mine = reinterpret_cast<LONG_PTR>(&Subclass);
    s.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(owner, GWLP_WNDPROC, mine));
}

// Sets values only. Pens, fonts, cursors and the window binding are not released here, so Reset
// does that first. Callbacks are cleared too, which means that a second Y_ContainerCreate on the
// same handle loses them along with scale, offset and metrics.
void Defaults(State &s) {
    s.metrics = _CONTAINERMETRICS{};
    s.metrics.uStructSize = CONTAINERMETRICS_SIZE;
    s.metrics.crBorderColor = 0;
    s.metrics.nHandleWidth = 4;
    s.metrics.nHandleHeight = 4;
    s.metrics.crHandleColor = 0;
    s.metrics.bEnableHandles = TRUE;
    // An empty limit: InLimits accepts the single point 0,0 until CMF_LIMITS supplies a real
    // rectangle.
    s.metrics.rcLimit = RECT{0, 0, 0, 0};
    s.metrics.lfFont.lfHeight = 14;
    s.metrics.lfFont.lfWeight = 400;
    std::strcpy(s.metrics.lfFont.lfFaceName, "Times New Roman");
    s.metrics.uTextAlign = CTA_LEFT;
    s.metrics.hPalette = nullptr;
    s.kind = CONTAINER_OBJECT_TYPE_POINT;
    s.callback = s.automation = nullptr;
    s.callbackUser = s.automationUser = nullptr;
    s.userValue = 0;
    s.ownerDraw = FALSE;
    s.updates = TRUE;
    s.offsetGiven[0] = s.offsetGiven[1] = s.offsetGiven[2] = 0;
    s.offX = s.offY = 0;
    // A 1/1 scale on each axis. The x and y entries must stay nonzero because both serve as
    // divisors, den in ToWindow and num in ToContainer.
    for (int i = 0; i < 3; ++i) s.num[i] = s.den[i] = 1;
    s.mode = kDraw;
    s.buttonDown = false;
    s.last = POINT{0, 0};
    s.overHandle = false;
    s.handle = -1;
    s.bezierStart = s.arcA = s.arcB = false;
    s.startTracker = s.sweepTracker = Tracker{};
    s.textDragging = s.textEditing = false;
    s.savedKind = CONTAINER_OBJECT_TYPE_POINT;
    s.savedMode = kDraw;
    s.arc = _CONTAINERARCDATA{};
    s.arc.uStructSize = CONTAINERARCDATA_SIZE;
    s.text = _CONTAINERTEXTDATA{};
    s.text.uStructSize = CONTAINERTEXTDATA_SIZE;
}

// The reset routine: everything released, every default back.
void Reset(State &s) {
    s.points.clear();
    DeleteGdi(s.solidPen);
    DeleteGdi(s.dottedPen);
    DeleteGdi(s.handlePen);
    // resource cursors are the module's own; only the copies are destroyed
    s.moveCursor = s.crossCursor = nullptr;
    for (HCURSOR &c : s.cursors) {
        if (c) DestroyCursor(c);
        c = nullptr;
    }
    DeleteGdi(s.font);
    // The timer and the subclassing are tied to s.owner, so both are undone before the field is
    // cleared below.
    if (s.owner && IsWindow(s.owner)) KillTimer(s.owner, kTimer);
    Unbind(s);
    // By now the owner has its own procedure back, so messages that this destruction sends to it
    // no longer pass through Subclass.
    if (s.edit && IsWindow(s.edit)) DestroyWindow(s.edit);
    s.edit = nullptr;
    s.back = nullptr;
    s.owner = nullptr;
    s.previous = nullptr;
    s.enabled = FALSE;
    Defaults(s);
}

} // namespace

// Offset first, then scale. With offX 10 and scale 2/1, x = 25 gives (25 - 10) * 2 = 30.
POINT ToWindow(const State &s, POINT p) {
    return POINT{MulDiv(p.x - s.offX, s.num[0], s.den[0]), MulDiv(p.y - s.offY, s.num[1], s.den[1])};
}

// The inverse order: unscale, then add the offset, so 30 returns to 30 / 2 + 10 = 25. MulDiv
// rounds to the nearest integer, so shrinking scales do not round-trip exactly: at 1/2 with no
// offset, 3 maps to 2 and comes back as 4.
POINT ToContainer(const State &s, POINT p) {
    return POINT{MulDiv(p.x, s.den[0], s.num[0]) + s.offX, MulDiv(p.y, s.den[1], s.num[1]) + s.offY};
}

// All four edges count as inside, unlike PtInRect, which leaves out the right and bottom edges.
bool InLimits(const State &s, POINT p) {
    const RECT &r = s.metrics.rcLimit;
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Reports one event to the automation callback and then to the application's. False means that a
// callback freed the container, and the caller must stop using its contents. s.depth has to be
// nonzero across the call, otherwise FreeState would delete s inside the callback and the checks
// of s.freed would read released memory.
bool Send(State &s, CONTAINEREVENTTYPE type, void *data) {
    const int saved = s.mode;
    s.mode = kBusy;
    // For a draw event, data must point to a _CONTAINEROBJECTDATA, which is stamped with the
    // current user value before anyone sees it.
    if (type == CONTAINER_EVENT_DRAW) static_cast<_CONTAINEROBJECTDATA *>(data)->dwUserValue = s.userValue;
    // copies: a callback may change or free the container meanwhile
    const CONTAINERCALLBACK automation = s.automation, callback = s.callback;
    void *const automationUser = s.automationUser, *const callbackUser = s.callbackUser;
    const HCONTAINER back = s.back;
    if (automation) automation(back, type, data, automationUser);
    // A container freed by the first callback is not reported to the second, and its mode is not
    // restored.
    if (s.freed) return false;
    // Message events, such as offset and scale changes, go to the automation callback alone.
    if (type != CONTAINER_EVENT_MSG && callback) callback(back, type, data, callbackUser);
    if (s.freed) return false;
    s.mode = saved;
    return true;
}

// Ends whatever is being drawn or edited and returns to drawing mode. It refuses a disabled
// container, so callers that disable one must call this first.
int ResetInteraction(State &s) {
    if (!s.owner || !IsWindow(s.owner) || !s.enabled) return YX_ERR_CONTAINER_OPERATION;
    // Capture is released only when the owner holds it; another window's capture is left alone.
    if (GetCapture() == s.owner) ReleaseCapture();
    // When Abandon answers false, the fields below are left untouched and the call still counts as
    // done.
    if (!Abandon(s)) return 1;
    s.buttonDown = false;
    s.bezierStart = false;
    s.updates = TRUE;
    s.mode = kDraw;
    s.last = POINT{0, 0};
    s.userValue = 0;
    return 1;
}

// Resources and the window binding go at once. With depth nonzero the object itself stays, marked
// freed, so that a Send still on the stack can read the mark after its callback returns.
void FreeState(State *s) {
    Reset(*s);
    if (s->depth) {
        s->freed = true;
        return;
    }
    delete s;
}

} // namespace yx::container

using namespace yx::container;

YX_API int Y_ContainerIsValid(HCONTAINER h) try { return Valid(h) ? 1 : 0; } YX_CATCH(-1)

YX_API int Y_ContainerInit(HCONTAINER *ph) try {
    if (!ph) return 0;
    auto *hd = new (std::nothrow) Handle{};
    auto *s = new (std::nothrow) State{};
    if (!hd || !s) {
        // Either allocation may have succeeded alone; deleting the null one does nothing.
        delete hd;
        delete s;
        return 0;
    }
    Reset(*s);
    hd->state = s;
    // State and signature are filled in before the handle enters the live table, so whatever
    // Signed finds there is complete.
    hd->signature = Signature();
    {
        std::lock_guard<std::mutex> lock(g_mu);
        // Caught here rather than by the export guard, which would answer -1 and leave both
        // allocations behind.
        try {
            Live().insert(hd);
        } catch (...) {
            // no room in the table of live handles: none is made
            delete hd;
            delete s;
            return 0;
        }
    }
    *ph = reinterpret_cast<HCONTAINER>(hd);
    return 1;
} YX_CATCH(-1)

// A signed handle is freed whether or not its owner window still exists:
// the usual teardown destroys the window first.
YX_API int Y_ContainerFree(HCONTAINER h) try {
    State *s = Signed(h);
    if (!s) return 0;
    auto *hd = reinterpret_cast<Handle *>(h);
    {
        std::lock_guard<std::mutex> lock(g_mu);
        // Removed before anything is torn down. A second free, or a call made with this handle
        // from a message or callback during teardown, then fails the lookup and gets 0.
        Live().erase(hd);
    }
    hd->state = nullptr;
    hd->signature = 0;
    FreeState(s);
    delete hd;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerCreate(HCONTAINER h, HWND owner) try {
    State *s = Signed(h);
    if (!s) return 0;
    // Checked before the reset, so a bad window leaves an existing binding and its settings as
    // they were.
    if (!owner || !IsWindow(owner)) return YX_ERR_PARAMETER;
    Reset(*s);
    MakePens(*s, true, true);
    HINSTANCE self = ThisModule();
    s->crossCursor = LoadCursorA(self, MAKEINTRESOURCE(kCrossCursor));
    s->moveCursor = LoadCursorA(self, MAKEINTRESOURCE(kMoveCursor));
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // Each kind gets its own copy of the arrow, because Reset and Y_ContainerSetObjectCursor
    // destroy the entries one by one.
    for (HCURSOR &c : s->cursors)
        c = reinterpret_cast<HCURSOR>(CopyImage(reinterpret_cast<HANDLE>(arrow), IMAGE_CURSOR, 0, 0, 0));
    MakeFont(*s);
    s->back = h;
    // Messages can reach Subclass from here on, so pens, cursors, font and the handle passed to
    // callbacks are all in place by now.
    Bind(*s, owner);
    s->enabled = TRUE;
    // With no timer procedure, the tick arrives as WM_TIMER at the owner every 200 ms and so
    // passes through Subclass.
    SetTimer(owner, kTimer, 200, nullptr);
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerUpdate(HCONTAINER h, const RECT *r) try {
    State *s = Valid(h);
    if (!s) return 0;
    if (!s->enabled || s->ownerDraw) return YX_ERR_CONTAINER_OPERATION;
    // Suspended updates count as success: the caller gets 1 and nothing is invalidated.
    if (!s->updates) return 1;
    // A null rectangle invalidates the whole client area, and TRUE has the background erased as
    // well.
    InvalidateRect(s->owner, r, TRUE);
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerReset(HCONTAINER h) try {
    State *s = Valid(h);
    // The guard is built before s is tested, so Guard has to accept a null State. The same pattern
    // recurs in the exports below.
    Guard g(s);
    return s ? ResetInteraction(*s) : 0;
} YX_CATCH(-1)

YX_API int Y_ContainerEditObject(HCONTAINER h, const _CONTAINEROBJECTDATA *o) try {
    State *s = Valid(h);
    Guard g(s);
    if (!s) return 0;
    if (!s->enabled) return YX_ERR_CONTAINER_OPERATION;
    // kinds outside 0-10 would index past the cursor table
    if (!o || o->nObjectType >= uint32_t(CONTAINER_OBJECT_TYPE_COUNT)) return YX_ERR_PARAMETER;
    ResetInteraction(*s);
    return EditObject(*s, *o);
} YX_CATCH(-1)

YX_API int Y_ContainerSetOwner(HCONTAINER h, HWND owner) try {
    State *s = Valid(h);
    Guard g(s);
    if (!s) return 0;
    // Runs before the new window is checked, so a refused window still ends the drawing in
    // progress, while the old binding stays.
    ResetInteraction(*s);
    if (!owner || !IsWindow(owner)) return YX_ERR_PARAMETER;
    // Bind does not move the timer, so it is stopped here while s->owner is still the old window.
    // Unlike Y_ContainerCreate, this keeps metrics, scale, offset and callbacks.
    KillTimer(s->owner, kTimer);
    Bind(*s, owner);
    SetTimer(owner, kTimer, 200, nullptr);
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerSetMetrics(HCONTAINER h, const _CONTAINERMETRICS *m) try {
    State *s = Valid(h);
    if (!s) return 0;
    if (!m) return YX_ERR_PARAMETER;
    _CONTAINERMETRICS &t = s->metrics;
    // The caller's mask selects the fields to copy; the others keep their values. Nothing is
    // invalidated here, so a visible change needs Y_ContainerUpdate or another repaint.
    const uint32_t k = m->dwMask;
    if (k & CMF_BORDERCOLOR) {
        t.crBorderColor = m->crBorderColor;
        MakePens(*s, true, false);
    }
    if (k & CMF_HANDLEWIDTH) t.nHandleWidth = m->nHandleWidth;
    if (k & CMF_HANDLEHEIGHT) t.nHandleHeight = m->nHandleHeight;
    if (k & CMF_HANDLECOLOR) {
        t.crHandleColor = m->crHandleColor;
        MakePens(*s, false, true);
    }
    if (k & CMF_ENABLEHANDLES) t.bEnableHandles = m->bEnableHandles;
    if (k & CMF_LIMITS) t.rcLimit = m->rcLimit;
    if (k & CMF_FONT) {
        t.lfFont = m->lfFont;
        // A caller may fill the whole array without a terminator, and CreateFontIndirectA reads
        // the face name as a C string.
        t.lfFont.lfFaceName[LF_FACESIZE - 1] = 0;
        MakeFont(*s);
    }
    if (k & CMF_TEXTALIGN) t.uTextAlign = m->uTextAlign;
    if (k & CMF_PALETTE) t.hPalette = m->hPalette;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerSetOffset(HCONTAINER h, double x, double y, double z) try {
    State *s = Valid(h);
    Guard g(s);
    if (!s) return 0;
    if (x == s->offsetGiven[0] && y == s->offsetGiven[1]) return 1;
    // The offset arrives in scaled window units and is stored in container units: 30 at scale 2/1
    // gives 15, and ToWindow then maps container x = 15 to 0. Fractions of the input are cut off
    // first, so 30.7 counts as 30.
    s->offX = MulDiv(static_cast<int>(x), s->den[0], s->num[0]);
    s->offY = MulDiv(static_cast<int>(y), s->den[1], s->num[1]);
    // The values as given are kept for Y_ContainerGetOffset, which could not recover them from the
    // rounded ones.
    s->offsetGiven[0] = x, s->offsetGiven[1] = y, s->offsetGiven[2] = z;
    if (s->automation) {
        // This array lives on the stack, so the pointer in the message is good only until the
        // callback returns.
        double xyz[3] = {x, y, z};
        _CONTAINERMSGDATA msg{CONTAINERMSGDATA_SIZE, CONTAINER_MSG_OFFSET, 0, reinterpret_cast<LPARAM>(xyz)};
        Send(*s, CONTAINER_EVENT_MSG, &msg);
    }
    return 1;
} YX_CATCH(-1)

// A zero in x or y would divide the mappings by zero: refused.
YX_API int Y_ContainerSetScalar(HCONTAINER h, const _VECTORPOINT *n, const _VECTORPOINT *d) try {
    State *s = Valid(h);
    Guard g(s);
    if (!s) return 0;
    if (!n || !d) return YX_ERR_PARAMETER;
    const double nv[3] = {n->x, n->y, n->z}, dv[3] = {d->x, d->y, d->z};
    int ni[3], di[3];
    for (int i = 0; i < 3; ++i) {
        // Written as a negated comparison so that NaN, which compares false with everything, is
        // refused as well. The bound also keeps the casts to int within range.
        if (!(std::fabs(nv[i]) < 2147483648.0) || !(std::fabs(dv[i]) < 2147483648.0)) return YX_ERR_PARAMETER;
        ni[i] = static_cast<int>(nv[i]);
        di[i] = static_cast<int>(dv[i]);
    }
    // Tested after truncation, so 0.5 counts as zero and is refused. A ratio of one and a half has
    // to come as 3 over 2, since 1.5 over 1 would become 1/1. A zero z passes because neither
    // mapping uses it.
    if (!ni[0] || !ni[1] || !di[0] || !di[1]) return YX_ERR_PARAMETER;
    ResetInteraction(*s);
    for (int i = 0; i < 3; ++i) s->num[i] = ni[i], s->den[i] = di[i];
    if (s->automation) {
        _VECTORPOINT pair[2]{};
        pair[0].x = ni[0], pair[0].y = ni[1], pair[0].z = ni[2];
        pair[1].x = di[0], pair[1].y = di[1], pair[1].z = di[2];
        _CONTAINERMSGDATA msg{CONTAINERMSGDATA_SIZE, CONTAINER_MSG_SCALAR, 0, reinterpret_cast<LPARAM>(pair)};
        // False means that the callback freed the container and its font is already released;
        // making another would leak it.
        if (!Send(*s, CONTAINER_EVENT_MSG, &msg)) return 1;
    }
    MakeFont(*s);
    return 1;
} YX_CATCH(-1)

// Kinds outside 0-10 are refused: the cursor table has eleven entries.
YX_API int Y_ContainerSetObjectType(HCONTAINER h, int kind) try {
    State *s = Valid(h);
    Guard g(s);
    if (!s) return 0;
    if (kind < 0 || kind >= CONTAINER_OBJECT_TYPE_COUNT) return YX_ERR_PARAMETER;
    // The drawing in progress is abandoned while s->kind still holds the kind it was started with.
    ResetInteraction(*s);
    s->kind = kind;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerSetObjectCursor(HCONTAINER h, int kind, HCURSOR cursor) try {
    State *s = Valid(h);
    if (!s) return 0;
    if (kind < 0 || kind >= CONTAINER_OBJECT_TYPE_COUNT) return YX_ERR_PARAMETER;
    if (s->cursors[kind]) DestroyCursor(s->cursors[kind]);
    // A copy is stored, so the caller keeps ownership of its cursor. If copying fails, the entry
    // stays null, the old cursor is gone and the resource error is returned.
    s->cursors[kind] = reinterpret_cast<HCURSOR>(CopyImage(reinterpret_cast<HANDLE>(cursor), IMAGE_CURSOR, 0, 0, 0));
    return s->cursors[kind] ? 1 : YX_ERR_CONTAINER_RESOURCES;
} YX_CATCH(-1)

YX_API int Y_ContainerSetEnabled(HCONTAINER h, BOOL on) try {
    State *s = Valid(h);
    Guard g(s);
    if (!s) return 0;
    // Has to come before the flag changes, because ResetInteraction refuses a disabled container.
    if (!on) ResetInteraction(*s);
    s->enabled = on;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerSetCallback(HCONTAINER h, CONTAINERCALLBACK cb, void *user) try {
    State *s = Valid(h);
    if (!s) return 0;
    // Null is refused, so this call can replace a callback but not remove it; Reset does the
    // removing.
    if (!cb) return YX_ERR_PARAMETER;
    s->callback = cb;
    s->callbackUser = user;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerSetOwnerDraw(HCONTAINER h, BOOL on, uint32_t) try {
    State *s = Valid(h);
    Guard g(s);
    if (!s) return 0;
    if (on) ResetInteraction(*s);
    s->ownerDraw = on;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerGetOwner(HCONTAINER h, HWND *out) try {
    State *s = Valid(h);
    if (!s) return 0;
    if (!out) return YX_ERR_PARAMETER;
    *out = s->owner;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerGetMetrics(HCONTAINER h, _CONTAINERMETRICS *m) try {
    State *s = Valid(h);
    if (!s) return 0;
    if (!m) return YX_ERR_PARAMETER;
    const _CONTAINERMETRICS &t = s->metrics;
    // The structure is input and output at once: the caller sets dwMask, and fields outside the
    // mask are left as they were. The font returned is the unscaled one.
    const uint32_t k = m->dwMask;
    if (k & CMF_BORDERCOLOR) m->crBorderColor = t.crBorderColor;
    if (k & CMF_HANDLEWIDTH) m->nHandleWidth = t.nHandleWidth;
    if (k & CMF_HANDLEHEIGHT) m->nHandleHeight = t.nHandleHeight;
    if (k & CMF_HANDLECOLOR) m->crHandleColor = t.crHandleColor;
    if (k & CMF_ENABLEHANDLES) m->bEnableHandles = t.bEnableHandles;
    if (k & CMF_LIMITS) m->rcLimit = t.rcLimit;
    if (k & CMF_FONT) m->lfFont = t.lfFont;
    if (k & CMF_TEXTALIGN) m->uTextAlign = t.uTextAlign;
    if (k & CMF_PALETTE) m->hPalette = t.hPalette;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerGetOffset(HCONTAINER h, double *x, double *y, double *z) try {
    State *s = Valid(h);
    if (!s) return 0;
    // Single outputs may be null, but at least one is needed.
    if (!x && !y && !z) return YX_ERR_PARAMETER;
    if (x) *x = s->offsetGiven[0];
    if (y) *y = s->offsetGiven[1];
    if (z) *z = s->offsetGiven[2];
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerGetScalar(HCONTAINER h, _VECTORPOINT *n, _VECTORPOINT *d) try {
    State *s = Valid(h);
    // Asking for neither part answers 0, the same as a bad handle, not YX_ERR_PARAMETER.
    if (!s || (!n && !d)) return 0;
    if (n) *n = _VECTORPOINT{double(s->num[0]), double(s->num[1]), double(s->num[2]), 0};
    if (d) *d = _VECTORPOINT{double(s->den[0]), double(s->den[1]), double(s->den[2]), 0};
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerGetObjectType(HCONTAINER h, int *kind) try {
    State *s = Valid(h);
    if (!s) return 0;
    if (!kind) return YX_ERR_PARAMETER;
    *kind = s->kind;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerGetObjectCursor(HCONTAINER h, int kind, HCURSOR *out) try {
    State *s = Valid(h);
    if (!s) return 0;
    // On success the caller receives a fresh copy of the cursor and has to destroy it; the table
    // keeps its own.
    if (!out || kind < 0 || kind >= CONTAINER_OBJECT_TYPE_COUNT) return YX_ERR_PARAMETER;
    *out = reinterpret_cast<HCURSOR>(CopyImage(reinterpret_cast<HANDLE>(s->cursors[kind]), IMAGE_CURSOR, 0, 0, 0));
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerGetCallback(HCONTAINER h, CONTAINERCALLBACK *cb, void **user) try {
    State *s = Valid(h);
    if (!s) return 0;
    if (!cb) return YX_ERR_PARAMETER;
    *cb = s->callback;
    // The callback has already been stored by this point, so a call that fails for a null user
    // pointer has still written the first output.
    if (!user) return YX_ERR_PARAMETER;
    *user = s->callbackUser;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerIsEnabled(HCONTAINER h, BOOL *out) try {
    State *s = Valid(h);
    if (!s) return 0;
    if (!out) return YX_ERR_PARAMETER;
    *out = s->enabled;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerIsOwnerDraw(HCONTAINER h, BOOL *out) try {
    State *s = Valid(h);
    if (!s) return 0;
    if (!out) return YX_ERR_PARAMETER;
    *out = s->ownerDraw;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerSetAutomationCallback(HCONTAINER h, CONTAINERCALLBACK cb, void *user) try {
    State *s = Valid(h);
    if (!s) return 0;
    // Null answers success but leaves the current automation callback in place.
    if (!cb) return 1;
    s->automation = cb;
    s->automationUser = user;
    return 1;
} YX_CATCH(-1)

YX_API int Y_ScreenToContainer(HCONTAINER h, POINT *p) try {
    // No screen origin is subtracted: the point is taken relative to the same origin that ToWindow
    // produces, and only scale and offset are applied.
    State *s = Valid(h);
    if (!s) return 0;
    if (!p) return YX_ERR_PARAMETER;
    *p = ToContainer(*s, *p);
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerToScreen(HCONTAINER h, POINT *p) try {
    State *s = Valid(h);
    if (!s) return 0;
    if (!p) return YX_ERR_PARAMETER;
    *p = ToWindow(*s, *p);
    return 1;
} YX_CATCH(-1)

YX_API int Y_ContainerEnableUpdate(HCONTAINER h, BOOL on) try {
    State *s = Valid(h);
    if (!s) return 0;
    // While off, Y_ContainerUpdate does nothing. ResetInteraction turns updates back on, so any
    // call that resets the interaction also ends the suspension.
    s->updates = on;
    return 1;
} YX_CATCH(-1)

namespace {

// The two cursors of the library, 32 x 32 with the hot spot at the centre:
// a four-headed move arrow and a diagonal cross, black with a white rim.
void RegisterCursors() {
    for (int which : {kMoveCursor, kCrossCursor}) {
        bool shape[32][32] = {};
        for (int i = 2; i < 30; ++i) {
            if (which == kMoveCursor) {
                // Rows and columns 15 and 16 are the two middle ones of 32, which makes each shaft
                // two pixels thick and centred.
                shape[16][i] = shape[15][i] = shape[i][16] = shape[i][15] = true;
                for (int k = 0; k < 5 && i < 7; ++k) {
                    // arrow heads widen towards the shaft
                    const int w = i - 2;
                    if (k <= w) {
                        // At i = 2 the head is just rows 15 and 16; at i = 6, k reaches 4 and it
                        // spans rows 11 to 20. Using 31 - i mirrors it to the opposite end, and
                        // swapping the indices gives the vertical pair.
                        shape[15 - k][i] = shape[16 + k][i] = shape[15 - k][31 - i] = shape[16 + k][31 - i] = true;
                        shape[i][15 - k] = shape[i][16 + k] = shape[31 - i][15 - k] = shape[31 - i][16 + k] = true;
                    }
                }
            } else {
                shape[i][i] = shape[i][31 - i] = true;
                // The pixel below thickens each diagonal; the bound keeps the last one on row 29,
                // inside the margin.
                if (i < 29) shape[i + 1][i] = shape[i + 1][31 - i] = true;
            }
        }
        // One bit per pixel, four bytes per row, leftmost pixel in the high bit. AND 1 with XOR 0
        // leaves the screen as it is, AND 0 with XOR 0 is black, and AND 0 with XOR 1 is white.
        uint8_t andPlane[32 * 4], xorPlane[32 * 4];
        std::memset(andPlane, 0xFF, sizeof andPlane);
        std::memset(xorPlane, 0, sizeof xorPlane);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                bool rim = false;
                // Pixels of the shape skip the search and stay black. Others become rim when one
                // of their eight neighbours belongs to the shape.
                for (int dy = -1; dy <= 1 && !shape[y][x]; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int yy = y + dy, xx = x + dx;
                        if (yy >= 0 && yy < 32 && xx >= 0 && xx < 32 && shape[yy][xx]) rim = true;
                    }
                if (!shape[y][x] && !rim) continue;
                // For x = 10 this is byte 1 of the row and mask 0x80 >> 2 = 0x20.
                andPlane[y * 4 + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
                if (rim) xorPlane[y * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        YxRegisterCursorResource(ThisModule(), MAKEINTRESOURCE(which), 16, 16, 32, 32, andPlane, xorPlane);
    }
}

// Runs while the library is being loaded, so the cursors are registered before Y_ContainerCreate
// can ask for them.
__attribute__((constructor)) void Attach() { RegisterCursors(); }

} // namespace
