// Stand-in for the outside automation library, over the toolkit's vector
// kernel, container library, tool bar library and vector dialogs: finished
// container outlines become objects, edits are undone through dumps of the
// drawing, and the commands act on the active container's drawing.
#include "export_guard.h"

#include <yx/yxautomation.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>
#include <yx/yxplugin.h>
#include <yx/yxvecdialogs.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// An automation connects containers, where the user draws outlines, with the vector drawings
// behind them. The exported calls find the automation through a checked handle under one global
// lock, and the drawing work is mostly done after that lock is released. Activating a container
// puts Chained into its callback chain, which turns finished outlines into objects, while Messages
// handles clicks of the select tool. Edits are preceded by a dump of the drawing, kept in bounded
// undo and redo lists. A container must be added before it can be made active, and outlines become
// objects only after Y_AutCreate.
static_assert(sizeof(_AUTOMATIONVECTORPROPERTIES) == AUTOMATIONVECTORPROPERTIES_SIZE, "record layout");
// DefaultProps writes these same three numbers into the nSize fields, so a layout change must stop
// the build here.
static_assert(sizeof(_AUTOMATIONPEN) == 20 && sizeof(_AUTOMATIONBRUSH) == 16 && sizeof(_AUTOMATIONFONT) == 64,
              "part layouts");

namespace {

using Dump = std::vector<uint8_t>;

// One container with the drawing its outlines go to. The drawing is the caller's: it is not freed
// here and must stay alive as long as the container is registered.
struct Registered {
    HCONTAINER container;
    _VECTORHANDLE *drawing;
    // True from the moment Chained is installed until Unchain; while it is set, savedCB and
    // savedUser hold what the container had before.
    bool chained = false;
    CONTAINERCALLBACK savedCB = nullptr;
    void *savedUser = nullptr;
};

// The state behind one handle. Slots are reused and not erased, so resetting one must keep its
// generation.
struct Automation {
    uint32_t generation = 0;
    bool live = false;
    // Set by Y_AutCreate. Until then a finished outline is ignored, although tools and containers
    // can already be set up.
    bool created = false;
    std::vector<Registered> containers;
    // Null, or a container that is in the list above; removing that container clears it.
    HCONTAINER active = nullptr;
    HTOOLBAR toolbar = nullptr;
    int tool = AUTOMATION_TOOL_SELECT;
    uint32_t undoLevel = AUTOMATION_DEFAULT_UNDO_LEVEL;
    bool recording = true;
    // The newest snapshot is at the back of each list, and the oldest are dropped from the front
    // when the limit is passed.
    std::deque<Dump> undo, redo;
    _AUTOMATIONVECTORPROPERTIES props{};
    COLORREF bkColor = 0xFFFFFF;
    // Raw records by paint group, kept byte for byte; an empty vector means the group was not set.
    std::vector<uint8_t> paint[PAINT_GROUP_COUNT];
};

// Handles are slot + 1 in the low 16 bits and the slot's generation above:
// a freed handle, or any other integer, names nothing.
std::recursive_mutex g_mu;
// The entries are held by pointer, so an Automation keeps its address when the table grows. The
// mutex is recursive because library calls made under it may call back on the same thread.
std::vector<std::unique_ptr<Automation>> g_table;

// Callers must hold g_mu. Slot 1 in its first generation has handle 0x10001: the low word gives
// entry 0, the rest generation 1. After a free and a new init the slot has generation 2, so the
// old handle finds nothing. A null handle has slot 0 and is refused.
Automation *Lookup(HAUTOMATION h) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(h);
    const size_t slot = (v & 0xFFFF);
    const uint32_t gen = static_cast<uint32_t>(v >> 16);
    if (!slot || slot > g_table.size()) return nullptr;
    Automation *a = g_table[slot - 1].get();
    return a->live && a->generation == gen ? a : nullptr;
}

// Clearing first makes the record's remaining fields zero, which gives a solid black pen; width,
// sizes and font name are then filled in.
void DefaultProps(_AUTOMATIONVECTORPROPERTIES &p) {
    std::memset(&p, 0, sizeof p);
    p.uStructSize = AUTOMATIONVECTORPROPERTIES_SIZE;
    p.dwMask = AUTOMATION_PROPERTY_PEN | AUTOMATION_PROPERTY_BRUSH | AUTOMATION_PROPERTY_FONT;
    p.Pen.nSize = 20;
    p.Pen.LogPen.lopnWidth.x = 1;
    p.Brush.nSize = 16;
    p.Font.nSize = 64;
    std::strcpy(p.Font.LogFont.lfFaceName, "Arial");
}

// The pointer goes into the vector and is invalid as soon as a container is added or removed, so
// it must not be kept beyond the lock.
Registered *Find(Automation &a, HCONTAINER c) {
    for (Registered &r : a.containers)
        if (r.container == c) return &r;
    return nullptr;
}

Registered *Active(Automation &a) { return a.active ? Find(a, a.active) : nullptr; }

HWND OwnerOf(HCONTAINER c) {
    HWND w = nullptr;
    return Y_ContainerGetOwner(c, &w) == 1 ? w : nullptr;
}

// ---- dumps of a drawing in memory -----------------------------------------

int SaveDump(_VECTORHANDLE *vec, Dump &out) {
    // The drawing is written through the normal file routine, but between start and stop of the
    // redirection the named file lives in memory.
    REDIRECTMEMORY m{};
    int s = Y_StartSaveRedirectMemory(&m, nullptr, nullptr);
    if (s != 1) return s;
    const YFILE f = Y_RedirectedOpen("automation-undo", Y_O_CREAT | Y_O_TRUNC | Y_O_RDWR | Y_O_BINARY,
                                     Y_S_IREAD | Y_S_IWRITE);
    // A failed open is reported as lack of memory. From here on the code runs through to the end,
    // so that the redirection is stopped in every case.
    s = f < 0 ? YX_ERR_NO_MEMORY : Y_VecDumpSaveVector(f, vec);
    if (f >= 0) Y_RedirectedClose(f);
    Y_StopRedirectMemory(&m, nullptr, nullptr, s);
    // The buffer arrives through the stop call. It is copied only after success and freed either
    // way, so a failed dump leaves out unchanged.
    if (s == 1 && m.pData) out.assign(static_cast<uint8_t *>(m.pData), static_cast<uint8_t *>(m.pData) + m.uLength);
    if (m.pData) Y_OsFree(m.pData);
    return s;
}

// The counterpart of SaveDump: the same file name is opened for reading over the snapshot's bytes.
// The cast only satisfies the parameter type; the file is opened read-only.
int LoadDump(_VECTORHANDLE *vec, const Dump &in) {
    REDIRECTMEMORY m{};
    int s = Y_StartRedirectMemory(&m, const_cast<uint8_t *>(in.data()), static_cast<uint32_t>(in.size()));
    if (s != 1) return s;
    const YFILE f = Y_RedirectedOpen("automation-undo", Y_O_RDONLY | Y_O_BINARY, Y_S_IREAD);
    s = f < 0 ? YX_ERR_NO_MEMORY : Y_VecDumpLoadVector(f, vec);
    if (f >= 0) Y_RedirectedClose(f);
    Y_StopRedirectMemory(&m, nullptr, nullptr, s);
    return s;
}

// A snapshot taken before an edit becomes an undo step while recording; a
// new edit ends the redo list.
void Push(Automation &a, Dump &&d) {
    // With a limit of 0 this returns before the redo list is cleared. Otherwise the limit holds
    // after each push: at a limit of 2, the third snapshot pushes out the first.
    if (!a.recording || a.undoLevel == 0) return;
    a.undo.push_back(std::move(d));
    while (a.undo.size() > a.undoLevel) a.undo.pop_front();
    a.redo.clear();
}

// The conditions of Push are tested ahead of it to spare a useless dump. A dump that fails gives
// no undo step, and the edit goes on without one.
void Record(Automation &a, _VECTORHANDLE *vec) {
    if (!a.recording || !vec || a.undoLevel == 0) return;
    Dump d;
    if (SaveDump(vec, d) == 1) Push(a, std::move(d));
}

void Refresh(HCONTAINER c) {
    // The window is only marked for repainting, and a container without an owner window is passed
    // over.
    if (HWND w = OwnerOf(c)) InvalidateRect(w, nullptr, FALSE);
}

// ---- outlines into objects --------------------------------------------------

_VECTORPOINT Logical(_VECTORHANDLE *vec, const _VECTORPOINT &p) {
    // The conversion takes whole pixels, so a fraction is cut off, 10.7 becoming 10, and the
    // point's z is not passed on.
    POINT pt{static_cast<LONG>(p.x), static_cast<LONG>(p.y)};
    _VECTORPOINT out{};
    Y_VecPhysicalToLogical(vec, &out, &pt);
    return out;
}

_VECTORPEN Pen(const Automation &a) {
    _VECTORPEN p{};
    p.nSize = sizeof p;
    p.LogPen = a.props.Pen.LogPen;
    return p;
}

// The brush is copied field by field because the property record has its own layout, while the pen
// can be copied as one LOGPEN.
_VECTORBRUSH Brush(const Automation &a) {
    _VECTORBRUSH b{};
    b.nSize = sizeof b;
    b.LogBrush.lbStyle = a.props.Brush.lbStyle;
    b.LogBrush.lbColor = a.props.Brush.lbColor;
    b.LogBrush.lbHatch = a.props.Brush.lbHatch;
    return b;
}

// Measured in the x and y plane; z does not count.
double Distance(const _VECTORPOINT &a, const _VECTORPOINT &b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return __builtin_sqrt(dx * dx + dy * dy);
}

// The object for a finished outline, added to the drawing's active layer.
int AddOutline(Automation &a, _VECTORHANDLE *vec, const _CONTAINEROBJECTDATA &d) {
    _VECTORLAYER layer{8, 0};
    if (Y_VecGetLayerCount(vec) <= 0) {
        // a drawing without layers gets one to draw on
        _VECTORLAYERDESC desc{};
        desc.nSize = sizeof desc;
        std::strcpy(desc.szName, "Layer 1");
        desc.bVisible = 1;
        const int s = Y_VecAddLayer(vec, &desc, &layer, 0);
        if (s != 1) return s;
        // Later outlines ask for the active layer, so the new layer has to become it.
        Y_VecSetActiveLayer(vec, &layer);
    } else if (Y_VecGetActiveLayer(vec, &layer) != 1) {
        // Layers exist but none is active, so the first one is used.
        layer.nIndex = 0;
    }
    _VECTOROBJECT made{};
    // This view suits the shapes described by fixed points; polyline, arc and text cast the same
    // pointer to their own record instead.
    const auto *pts = static_cast<const _CONTAINERPOINTSDATA *>(d.pObjectData);
    auto init = [](_VECTOROBJECT &o) { Y_VecInitObject(&o); };
    switch (d.nObjectType) {
    case CONTAINER_OBJECT_TYPE_POINT: {
        _VECTORVERTEX v{};
        init(v.Object);
        v.Point = Logical(vec, pts->pt[0]);
        v.Pen = Pen(a);
        return Y_VecAddObject(vec, &layer, VECTOR_VERTEX, &v, &made);
    }
    case CONTAINER_OBJECT_TYPE_LINE: {
        _VECTORLINE l{};
        init(l.Object);
        l.Point[0] = Logical(vec, pts->pt[0]);
        l.Point[1] = Logical(vec, pts->pt[1]);
        l.Pen = Pen(a);
        return Y_VecAddObject(vec, &layer, VECTOR_LINE, &l, &made);
    }
    // A square comes with two opposite corners like a rectangle and becomes a rectangle object.
    case CONTAINER_OBJECT_TYPE_SQUARE:
    case CONTAINER_OBJECT_TYPE_RECT: {
        _VECTORRECTANGLE r{};
        init(r.Object);
        r.Point[0] = Logical(vec, pts->pt[0]);
        r.Point[1] = Logical(vec, pts->pt[1]);
        r.Pen = Pen(a);
        r.Brush = Brush(a);
        return Y_VecAddObject(vec, &layer, VECTOR_RECTANGLE, &r, &made);
    }
    case CONTAINER_OBJECT_TYPE_CIRCLE: {
        _VECTORCIRCLE c{};
        init(c.Object);
        const _VECTORPOINT p0 = Logical(vec, pts->pt[0]), p1 = Logical(vec, pts->pt[1]);
        // The two points are opposite ends of a diameter: logical (0, 0) and (6, 8) give the
        // centre (3, 4) and the radius 5.
        c.Point = {(p0.x + p1.x) / 2, (p0.y + p1.y) / 2, (p0.z + p1.z) / 2, 0};
        c.Radius = Distance(p0, p1) / 2;
        c.Pen = Pen(a);
        c.Brush = Brush(a);
        return Y_VecAddObject(vec, &layer, VECTOR_CIRCLE, &c, &made);
    }
    case CONTAINER_OBJECT_TYPE_ELLIPSE: {
        _VECTORELLIPSE e{};
        init(e.Object);
        const _VECTORPOINT p0 = Logical(vec, pts->pt[0]), p1 = Logical(vec, pts->pt[1]);
        e.Point = {(p0.x + p1.x) / 2, (p0.y + p1.y) / 2, (p0.z + p1.z) / 2, 0};
        // The points span the bounding box, so (0, 0) and (6, 8) give radii 3 and 4. The absolute
        // value makes the direction of the drag irrelevant.
        e.RadiusX = __builtin_fabs(p1.x - p0.x) / 2;
        e.RadiusY = __builtin_fabs(p1.y - p0.y) / 2;
        e.Pen = Pen(a);
        e.Brush = Brush(a);
        return Y_VecAddObject(vec, &layer, VECTOR_ELLIPSE, &e, &made);
    }
    case CONTAINER_OBJECT_TYPE_POLYLINE:
    case CONTAINER_OBJECT_TYPE_BEZIER: {
        std::vector<_VECTORPOINT> logical;
        if (d.nObjectType == CONTAINER_OBJECT_TYPE_POLYLINE) {
            const auto *p = static_cast<const _CONTAINERPOLYLINEDATA *>(d.pObjectData);
            // A polyline needs at least two points; anything less is refused before the drawing is
            // touched.
            if (!p->pPoints || p->nCount < 2) return YX_ERR_PARAMETER;
            for (int i = 0; i < p->nCount; ++i) logical.push_back(Logical(vec, p->pPoints[i]));
        } else {
            // A curve uses the whole fixed point array, in its order.
            for (const _VECTORPOINT &p : pts->pt) logical.push_back(Logical(vec, p));
        }
        _VECTORCURVEOPENED c{};
        init(c.Object);
        // The object borrows the vector's memory, so the vector must live until the add call
        // returns.
        c.Point = logical.data();
        c.PointCount = static_cast<int32_t>(logical.size());
        c.Pen = Pen(a);
        return Y_VecAddObject(vec, &layer, d.nObjectType == CONTAINER_OBJECT_TYPE_POLYLINE ? VECTOR_POLYLINE
                                                                                           : VECTOR_POLYBEZIER,
                              &c, &made);
    }
    case CONTAINER_OBJECT_TYPE_ARC: {
        const auto *p = static_cast<const _CONTAINERARCDATA *>(d.pObjectData);
        _VECTORARC arc{};
        init(arc.Object);
        arc.Point = Logical(vec, p->ptCenter);
        // A radius cannot be converted on its own, so a point on the circle, dRadius to the right
        // of the centre, is converted too and the distance measured in logical units. The angles
        // are passed on as they are.
        _VECTORPOINT edge = p->ptCenter;
        edge.x += p->dRadius;
        arc.Radius = Distance(arc.Point, Logical(vec, edge));
        arc.StartAngle = p->dStartAngle;
        arc.SweepAngle = p->dSweepAngle;
        arc.Pen = Pen(a);
        return Y_VecAddObject(vec, &layer, VECTOR_ARC, &arc, &made);
    }
    case CONTAINER_OBJECT_TYPE_TEXT: {
        const auto *p = static_cast<const _CONTAINERTEXTDATA *>(d.pObjectData);
        // A length of 1 or less counts as no text.
        if (!p->pszText || p->nLength <= 1) return YX_ERR_PARAMETER;
        // The copy stops at the first zero byte or at nLength, so a text without a terminator is
        // not read beyond its stated length.
        std::string text(p->pszText, strnlen(p->pszText, static_cast<size_t>(p->nLength)));
        _VECTORTEXT t{};
        init(t.Object);
        const _VECTORPOINT tl{double(p->rcText.left), double(p->rcText.top), 0, 0},
            br{double(p->rcText.right), double(p->rcText.bottom), 0, 0};
        t.Point = Logical(vec, tl);
        t.Text = text.data();
        // The text is as high as its frame. Logical y may run upwards where window y runs down,
        // hence the absolute value.
        t.CharHeight = __builtin_fabs(Logical(vec, br).y - t.Point.y);
        t.Pen = Pen(a);
        t.Brush = Brush(a);
        t.Font.nSize = sizeof t.Font;
        t.Font.LogFont = a.props.Font.LogFont;
        return Y_VecAddObject(vec, &layer, VECTOR_TEXT, &t, &made);
    }
    default: return YX_ERR_PARAMETER;
    }
}

// ---- the container hooks ------------------------------------------------------

// Chained after the callback the container had: a finished outline becomes
// an object of the container's drawing.
int Chained(HCONTAINER c, CONTAINEREVENTTYPE type, void *data, void *user) {
    CONTAINERCALLBACK next = nullptr;
    void *nextUser = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mu);
        Registered *r = nullptr;
        // The saved callback is copied under the lock and called after it, so that foreign code
        // does not run while other threads wait.
        if (Automation *a = Lookup(static_cast<HAUTOMATION>(user)); a && (r = Find(*a, c))) {
            next = r->savedCB;
            nextUser = r->savedUser;
        }
    }
    if (next) next(c, type, data, nextUser);
    // From here on just the draw event at its end state matters; moves in between went to the
    // earlier callback alone.
    if (type != CONTAINER_EVENT_DRAW || !data) return 1;
    const auto *d = static_cast<const _CONTAINEROBJECTDATA *>(data);
    if (d->nState != CONTAINER_STATE_END || !d->pObjectData) return 1;
    _VECTORHANDLE *vec = nullptr;
    Automation *a = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mu);
        // The handle is looked up again because the callback just run may have freed the
        // automation or removed the container.
        a = Lookup(static_cast<HAUTOMATION>(user));
        Registered *r = a ? Find(*a, c) : nullptr;
        // A container stays chained after another one becomes active, so the event must be ignored
        // unless it comes from the active one.
        if (!r || a->active != c || !a->created) return 1;
        vec = r->drawing;
        // The snapshot is taken before the object is added, so undo returns to the drawing without
        // it.
        Record(*a, vec);
    }
    // the kernel's events reach the drawing's owner outside the lock
    AddOutline(*a, vec, *d);
    return 1;
}

int HitSelect(Automation &a, const Registered &r, POINT pt) {
    _VECTOROBJECT obj{};
    obj.nSize = sizeof obj;
    const int hit = Y_VecHitTest(r.drawing, &pt, &obj);
    // A click that hits nothing returns here and leaves the present selection as it was.
    if (hit != 1) return hit;
    (void)a;
    return Y_VecSelectObject(r.drawing, &obj, 1);
}

// The container's automation hook: a click of the select tool selects.
int Messages(HCONTAINER c, CONTAINEREVENTTYPE type, void *data, void *user) {
    if (type != CONTAINER_EVENT_MSG || !data) return 1;
    const auto *m = static_cast<const _CONTAINERMSGDATA *>(data);
    // Other messages need no lookup, so the lock is not taken for each mouse move.
    if (m->uMsg != WM_LBUTTONDOWN) return 1;
    Registered reg{};
    Automation *a = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mu);
        a = Lookup(static_cast<HAUTOMATION>(user));
        Registered *r = a ? Find(*a, c) : nullptr;
        if (!r || a->active != c || a->tool != AUTOMATION_TOOL_SELECT) return 1;
        // The registration is copied so that it stays usable after the lock is released, even if
        // the list changes.
        reg = *r;
    }
    // Mouse coordinates are signed 16-bit halves. With the mouse captured they can lie left of or
    // above the window, and 0xFFFF must become -1, not 65535.
    const POINT pt{static_cast<int16_t>(LOWORD(m->lParam)), static_cast<int16_t>(HIWORD(m->lParam))};
    HitSelect(*a, reg, pt);
    return 1;
}

// What a container or tool bar keeps once let go: the libraries take no
// null callback.
int QuietContainer(HCONTAINER, CONTAINEREVENTTYPE, void *, void *) { return 1; }
int QuietToolbar(HTOOLBAR, int, void *, void *) { return 1; }

// Puts back the callback a container had before it was chained, and ends
// the message hook.
void Unchain(Registered &r) {
    // A container already destroyed by its owner has no callbacks left to restore.
    if (Y_ContainerIsValid(r.container) != 1) return;
    Y_ContainerSetAutomationCallback(r.container, QuietContainer, nullptr);
    if (!r.chained) return;
    CONTAINERCALLBACK now = nullptr;
    void *nowUser = nullptr;
    Y_ContainerGetCallback(r.container, &now, &nowUser);
    // The old callback goes back only if Chained is still the current one; a callback installed
    // later by someone else stays in place. A null saved callback is replaced by the quiet one.
    if (now == Chained)
        Y_ContainerSetCallback(r.container, r.savedCB ? r.savedCB : QuietContainer, r.savedCB ? r.savedUser : nullptr);
    r.chained = false;
}

void ApplyTool(Automation &a) {
    if (!a.active || Y_ContainerIsValid(a.active) != 1) return;
    // The select tool stops the container from drawing outlines, so clicks are free for selecting.
    // Other tool numbers are the container's object types and pass straight through.
    Y_ContainerSetObjectType(a.active, a.tool == AUTOMATION_TOOL_SELECT ? CONTAINER_OBJECT_TYPE_NONE : a.tool);
}

// Buttons that do not stand for a tool give -1, which ToolbarChoice takes as nothing to do.
int ToolOfButton(int id) {
    switch (id) {
    case AUTOMATION_BUTTON_SELECT: return AUTOMATION_TOOL_SELECT;
    case AUTOMATION_BUTTON_VERTEX: return CONTAINER_OBJECT_TYPE_POINT;
    case AUTOMATION_BUTTON_LINE: return CONTAINER_OBJECT_TYPE_LINE;
    case AUTOMATION_BUTTON_RECTANGLE: return CONTAINER_OBJECT_TYPE_RECT;
    case AUTOMATION_BUTTON_POLYLINE: return CONTAINER_OBJECT_TYPE_POLYLINE;
    case AUTOMATION_BUTTON_BEZIER: return CONTAINER_OBJECT_TYPE_BEZIER;
    case AUTOMATION_BUTTON_ELLIPSE: return CONTAINER_OBJECT_TYPE_ELLIPSE;
    case AUTOMATION_BUTTON_CIRCLE: return CONTAINER_OBJECT_TYPE_CIRCLE;
    case AUTOMATION_BUTTON_ARC: return CONTAINER_OBJECT_TYPE_ARC;
    case AUTOMATION_BUTTON_TEXT: return CONTAINER_OBJECT_TYPE_TEXT;
    default: return -1;
    }
}

// The inverse of ToolOfButton, found by trying the ids from select to text, so the two cannot
// drift apart. A tool without a button, such as the square, gives -1.
int ButtonOfTool(int tool) {
    for (int id = AUTOMATION_BUTTON_SELECT; id <= AUTOMATION_BUTTON_TEXT; ++id)
        if (ToolOfButton(id) == tool) return id;
    return -1;
}

int ToolbarChoice(HTOOLBAR, int id, void *, void *user) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    Automation *a = Lookup(static_cast<HAUTOMATION>(user));
    const int tool = ToolOfButton(id);
    // A stale handle or a button of another kind changes nothing; the library still gets its
    // normal answer.
    if (!a || tool < 0) return 1;
    a->tool = tool;
    ApplyTool(*a);
    return 1;
}

void ReleaseToolbar(Automation &a) {
    // The tool bar belongs to the caller and may be gone already. One that still exists gets the
    // quiet callback, so it no longer calls with this handle.
    if (a.toolbar && Y_TBIsValid(a.toolbar) == 1) Y_TBSetAutomationCallback(a.toolbar, QuietToolbar, nullptr);
    a.toolbar = nullptr;
}

// The drawing and window of the active container, a snapshot first for an
// edit, or a status; the lock is held only meanwhile.
int Target(HAUTOMATION h, bool edit, _VECTORHANDLE **vec, HWND *owner) {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    Automation *a = Lookup(h);
    if (!a) return YX_ERR_PARAMETER;
    Registered *r = Active(*a);
    // Commands need an active container, and its absence has a status of its own, apart from a bad
    // handle.
    if (!r) return YX_ERR_CONTAINER_OPERATION;
    *vec = r->drawing;
    *owner = OwnerOf(r->container);
    // The snapshot is taken in the same locked stretch that finds the drawing, before the caller
    // makes its change.
    if (edit) Record(*a, *vec);
    return 1;
}

struct Selected {
    _VECTORHANDLE *vec;
    std::vector<_VECTOROBJECT> objects;
};

// Objects are copied because the pointer is good for the callback; returning 1 asks for the next
// object.
int CollectSelected(_VECTORHANDLE *, _VECTOROBJECT *obj, void *user) {
    static_cast<Selected *>(user)->objects.push_back(*obj);
    return 1;
}

int DeleteSelection(_VECTORHANDLE *vec) {
    // The selection is gathered first and deleted afterwards, so the drawing does not change while
    // it is being enumerated.
    Selected sel{vec, {}};
    int s = Y_VecEnumObjects(vec, CollectSelected, &sel, VECTOR_FLAGS_SELECTED_ONLY);
    if (s != 1) return s;
    for (_VECTOROBJECT &o : sel.objects) {
        s = Y_VecDeleteObject(vec, &o, 0);
        // The first failure ends the loop; objects deleted before it stay deleted.
        if (s != 1) return s;
    }
    return 1;
}

// user points to an int that is 1 to select and 0 to deselect.
int SelectEach(_VECTORHANDLE *vec, _VECTOROBJECT *obj, void *user) {
    Y_VecSelectObject(vec, obj, *static_cast<int *>(user));
    return 1;
}

} // namespace

// The macro declares the lock and the automation in the calling scope and returns on a bad handle.
// The lock lasts until that scope ends, so code that must run unlocked has to put the macro in an
// inner block.
#define YX_AUT_CHECK(h, a)                                                                                         \
    std::lock_guard<std::recursive_mutex> lock(g_mu);                                                                        \
    Automation *a = Lookup(h);                                                                                     \
    if (!a) return YX_ERR_PARAMETER

YX_API int Y_AutIsValid(HAUTOMATION h) try {
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    return Lookup(h) ? 1 : 0;
} YX_CATCH(-1)

YX_API int Y_AutInit(HAUTOMATION *ph) try {
    if (!ph) return YX_ERR_PARAMETER;
    *ph = nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_mu);
    size_t slot = 0;
    while (slot < g_table.size() && g_table[slot]->live) ++slot;
    if (slot == g_table.size()) {
        // The slot number plus one must fit in the low 16 bits, so the table holds at most 0xFFFF
        // entries.
        if (slot >= 0xFFFF) return YX_ERR_NO_MEMORY;
        g_table.push_back(std::make_unique<Automation>());
    }
    Automation &a = *g_table[slot];
    // The generation goes up at each reuse, within 16 bits, and skips 0: after 0xFFFF comes 1. It
    // is computed before the reset below, which would clear the old number.
    const uint32_t gen = (a.generation + 1) & 0xFFFF;
    a = Automation{};
    a.generation = gen ? gen : 1;
    a.live = true;
    DefaultProps(a.props);
    *ph = reinterpret_cast<HAUTOMATION>((static_cast<uintptr_t>(a.generation) << 16) | (slot + 1));
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutCreate(HAUTOMATION h, _AUTOMATION_MODE mode, uint32_t) try {
    YX_AUT_CHECK(h, a);
    if (mode != AUTOMATION_MODE_PAINT && mode != AUTOMATION_MODE_VECTOR) return YX_ERR_PARAMETER;
    // Both modes lead to the same state, and the mode itself is not kept.
    a->created = true;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutFree(HAUTOMATION h) try {
    YX_AUT_CHECK(h, a);
    // The hooks are taken out while the saved callbacks are still known; the reset below discards
    // them.
    for (Registered &r : a->containers) Unchain(r);
    ReleaseToolbar(*a);
    // The reset clears the live flag and frees the lists, but the generation is carried over, so
    // the next owner of the slot gets a different handle.
    const uint32_t gen = a->generation;
    *a = Automation{};
    a->generation = gen;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutSetUndoLevel(HAUTOMATION h, uint32_t levels) try {
    YX_AUT_CHECK(h, a);
    // A lower limit applies at once: from five steps, a limit of 3 drops the two oldest, and 0
    // empties both lists.
    a->undoLevel = levels;
    while (a->undo.size() > levels) a->undo.pop_front();
    while (a->redo.size() > levels) a->redo.pop_front();
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutGetUndoLevel(HAUTOMATION h, uint32_t *levels) try {
    YX_AUT_CHECK(h, a);
    if (!levels) return YX_ERR_PARAMETER;
    *levels = a->undoLevel;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutCanUndo(HAUTOMATION h, int *value) try {
    YX_AUT_CHECK(h, a);
    if (!value) return YX_ERR_PARAMETER;
    *value = !a->undo.empty() && Active(*a) ? 1 : 0;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutCanRedo(HAUTOMATION h, int *value) try {
    YX_AUT_CHECK(h, a);
    if (!value) return YX_ERR_PARAMETER;
    *value = !a->redo.empty() && Active(*a) ? 1 : 0;
    return 1;
} YX_CATCH(-1)

// Undo and redo swap the drawing with the newest snapshot of one list,
// keeping the present state on the other.
static int Step(HAUTOMATION h, bool undo) {
    // The flow is dump the present, take the newest snapshot from one list, put the present on the
    // other, and then load outside the lock.
    _VECTORHANDLE *vec = nullptr;
    Dump target, present;
    HCONTAINER container = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(g_mu);
        Automation *a = Lookup(h);
        if (!a) return YX_ERR_PARAMETER;
        Registered *r = Active(*a);
        std::deque<Dump> &from = undo ? a->undo : a->redo;
        // With no active container or no step there is nothing to do, and the lists stay as they
        // are.
        if (!r || from.empty()) return YX_ERR_CONTAINER_OPERATION;
        vec = r->drawing;
        container = r->container;
        const int s = SaveDump(vec, present);
        // A failed dump returns before the snapshot is taken off its list, so the step can be
        // tried again.
        if (s != 1) return s;
        target = std::move(from.back());
        from.pop_back();
        std::deque<Dump> &to = undo ? a->redo : a->undo;
        // The present state goes in directly and not through Push, which would clear the redo list
        // and refuse while recording is off.
        to.push_back(std::move(present));
        while (to.size() > a->undoLevel) to.pop_front();
    }
    // Loading replaces the drawing's contents and can raise events in its owner, so it runs
    // without the lock.
    const int s = LoadDump(vec, target);
    Refresh(container);
    return s;
}

YX_API int Y_AutUndo(HAUTOMATION h, uint32_t) try { return Step(h, true); } YX_CATCH(-1)
YX_API int Y_AutRedo(HAUTOMATION h, uint32_t) try { return Step(h, false); } YX_CATCH(-1)

YX_API int Y_AutSetUndoEnabled(HAUTOMATION h, uint32_t enable) try {
    YX_AUT_CHECK(h, a);
    // Turning recording off stops new snapshots; the steps already kept can still be undone.
    a->recording = enable != 0;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutAddUndoNode(HAUTOMATION h, uint32_t) try {
    YX_AUT_CHECK(h, a);
    Registered *r = Active(*a);
    if (!r) return YX_ERR_CONTAINER_OPERATION;
    // Record applies its own conditions, so with recording off or a limit of 0 no step is added
    // and the answer is still 1.
    Record(*a, r->drawing);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutSelect(HAUTOMATION h, AUTOMATIONSELECT kind, uint32_t) try {
    _VECTORHANDLE *vec = nullptr;
    HWND owner = nullptr;
    if (const int s = Target(h, false, &vec, &owner); s != 1) return s;
    if (kind != AUTOMATION_SELECT_NONE && kind != AUTOMATION_SELECT_ALL) return YX_ERR_PARAMETER;
    // The enumeration hands this variable's address to SelectEach, so it must outlive the call.
    // Selecting is not an edit and leaves no undo step.
    int on = kind == AUTOMATION_SELECT_ALL ? 1 : 0;
    return Y_VecEnumObjects(vec, SelectEach, &on, 0);
} YX_CATCH(-1)

YX_API int Y_AutClipboardDataReady(HAUTOMATION h, int *ready) try {
    YX_AUT_CHECK(h, a);
    if (!ready) return YX_ERR_PARAMETER;
    const int s = Y_VecClipboardReady();
    // Negative values are errors and are passed on; 0 or 1 goes to the caller.
    if (s < 0) return s;
    *ready = s;
    return 1;
} YX_CATCH(-1)

// Copies (and for cut deletes) the selection, or everything without flags.
static int ToClipboard(HAUTOMATION h, uint32_t flags, bool cut) {
    _VECTORHANDLE *vec = nullptr;
    HWND owner = nullptr;
    // The edit flag equals cut: a cut takes an undo snapshot, a plain copy does not.
    if (const int s = Target(h, cut, &vec, &owner); s != 1) return s;
    // The selected-only flag is added to whatever the caller passes, so the copy holds the
    // selection.
    int s = Y_VecCopyToClipboard(owner, vec, flags | VECTOR_FLAGS_SELECTED_ONLY);
    // Objects are deleted only after the copy succeeded, so a failed copy loses nothing.
    if (s == 1 && cut) s = DeleteSelection(vec);
    return s;
}

YX_API int Y_AutCut(HAUTOMATION h, uint32_t flags) try { return ToClipboard(h, flags, true); } YX_CATCH(-1)
YX_API int Y_AutCopy(HAUTOMATION h, uint32_t flags) try { return ToClipboard(h, flags, false); } YX_CATCH(-1)

YX_API int Y_AutPaste(HAUTOMATION h, uint32_t flags) try {
    _VECTORHANDLE *vec = nullptr;
    HWND owner = nullptr;
    if (const int s = Target(h, false, &vec, &owner); s != 1) return s;
    if (Y_VecClipboardReady() != 1) return YX_ERR_VEC_NO_CLIPBOARD_DATA;
    // The target is fetched a second time, now as an edit. Checking the clipboard in between means
    // that a paste without data leaves no undo step.
    if (const int s = Target(h, true, &vec, &owner); s != 1) return s;
    // pasted objects join the active layer, not a second layer of the same name
    return Y_VecCopyFromClipboard(owner, vec, flags | VECTOR_FLAGS_COPY_INTO_ACTIVE_LAYER);
} YX_CATCH(-1)

YX_API int Y_AutDelete(HAUTOMATION h, uint32_t) try {
    _VECTORHANDLE *vec = nullptr;
    HWND owner = nullptr;
    // The snapshot is taken before the selection is deleted, so undo brings the objects back.
    if (const int s = Target(h, true, &vec, &owner); s != 1) return s;
    return DeleteSelection(vec);
} YX_CATCH(-1)

YX_API int Y_AutPrint(HAUTOMATION h, uint32_t) try {
    _VECTORHANDLE *vec = nullptr;
    HWND owner = nullptr;
    if (const int s = Target(h, false, &vec, &owner); s != 1) return s;
    // "device" reads device name, driver and port
    char device[256] = {};
    GetProfileStringA("windows", "device", "", device, sizeof device);
    // The entry is cut at its two commas: "Laser,winspool,LPT1:" gives the device Laser, the
    // driver winspool and the port LPT1:. Without both commas there is no default printer to use.
    char *driver = std::strchr(device, ',');
    char *port = driver ? std::strchr(driver + 1, ',') : nullptr;
    if (!port) return YX_ERR_OPEN;
    *driver++ = 0;
    *port++ = 0;
    HDC dc = CreateDCA(driver, device, port, nullptr);
    if (!dc) return YX_ERR_OPEN;
    DOCINFOA doc{};
    doc.cbSize = 20;
    doc.lpszDocName = "YORL VECTOR";
    // This status stands if the document cannot be started.
    int s = YX_ERR_OPEN;
    if (StartDocA(dc, &doc) > 0) {
        StartPage(dc);
        // the view's shape, as large as the page holds, centred
        RECT view{};
        Y_VecGetViewport(vec, &view);
        // An empty or inverted view counts as one unit, which keeps the proportions below from
        // dividing by zero.
        const int vw = view.right - view.left > 0 ? view.right - view.left : 1;
        const int vh = view.bottom - view.top > 0 ? view.bottom - view.top : 1;
        const int pw = GetDeviceCaps(dc, HORZRES), ph = GetDeviceCaps(dc, VERTRES);
        // The full width is tried first and the height becomes the limit if needed. A 200 by 100
        // view on a 1000 by 400 page would be 500 high, so it becomes 800 by 400 and starts at x =
        // 100.
        int w = pw, hgt = MulDiv(pw, vh, vw);
        if (hgt > ph) hgt = ph, w = MulDiv(ph, vw, vh);
        const RECT page{(pw - w) / 2, (ph - hgt) / 2, (pw - w) / 2 + w, (ph - hgt) / 2 + hgt};
        if (HENHMETAFILE emf = Y_VecConvertToEMF(dc, vec, &view)) {
            s = PlayEnhMetaFile(dc, emf, &page) ? 1 : YX_ERR_WRITE;
            DeleteEnhMetaFile(emf);
        } else {
            s = YX_ERR_NO_MEMORY;
        }
        // The page and the document are closed after a failed picture too, because both were
        // opened.
        EndPage(dc);
        EndDoc(dc);
    }
    DeleteDC(dc);
    return s;
} YX_CATCH(-1)

// A cancelled sheet leaves no undo step.
YX_API int Y_AutEditVectorObject(HAUTOMATION h, const _VECTOROBJECT *obj) try {
    _VECTORHANDLE *vec = nullptr;
    HWND owner = nullptr;
    if (const int s = Target(h, false, &vec, &owner); s != 1) return s;
    if (!obj) return YX_ERR_PARAMETER;
    Dump before;
    // The sheet edits the drawing itself, so the state before it must be dumped now, although it
    // may turn out not to be needed.
    const bool saved = SaveDump(vec, before) == 1;
    // The dialog takes an object it may change, while the caller's is const.
    _VECTOROBJECT copy = *obj;
    const int s = Y_VecDlgEditObject(owner, vec, &copy, copy.nType, nullptr, VECTOR_DLG_AUTOPROCESS);
    if (s == 1 && saved) {
        std::lock_guard<std::recursive_mutex> lock(g_mu);
        // The sheet ran without the lock, possibly for a long time, so the automation is looked up
        // again and may be gone.
        if (Automation *a = Lookup(h)) Push(*a, std::move(before));
    }
    return s;
} YX_CATCH(-1)

YX_API int Y_AutAddContainer(HAUTOMATION h, HCONTAINER c, _VECTORHANDLE *vec) try {
    YX_AUT_CHECK(h, a);
    if (!vec || Y_ContainerIsValid(c) != 1) return YX_ERR_PARAMETER;
    if (Find(*a, c)) return YX_ERR_CONTAINER_OPERATION;
    // A container belongs to one automation at a time, since it has just one automation hook; the
    // search covers the live ones.
    for (auto &p : g_table)
        if (p->live && Find(*p, c)) return YX_ERR_CONTAINER_OPERATION;
    a->containers.push_back(Registered{c, vec});
    // The hook gets the handle and not a pointer, so a late message after a free finds no
    // automation.
    Y_ContainerSetAutomationCallback(c, Messages, h);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutRemoveContainer(HAUTOMATION h, HCONTAINER c) try {
    YX_AUT_CHECK(h, a);
    Registered *r = Find(*a, c);
    if (!r) return YX_ERR_PARAMETER;
    Unchain(*r);
    // The pointer difference is the entry's index. After the erase r no longer refers to this
    // entry.
    a->containers.erase(a->containers.begin() + (r - a->containers.data()));
    if (a->active == c) a->active = nullptr;
    return 1;
} YX_CATCH(-1)

// The callback the container has now runs first, then the outline's object.
YX_API int Y_AutSetActiveContainer(HAUTOMATION h, HCONTAINER c) try {
    YX_AUT_CHECK(h, a);
    Registered *r = Find(*a, c);
    // The container must have been added before; a null container is refused, so this call cannot
    // clear the active one.
    if (!r || Y_ContainerIsValid(c) != 1) return YX_ERR_PARAMETER;
    CONTAINERCALLBACK now = nullptr;
    void *nowUser = nullptr;
    Y_ContainerGetCallback(c, &now, &nowUser);
    // If Chained is already installed, what was saved stays. Saving it again would make Chained
    // its own predecessor, calling itself without end.
    if (now != Chained) {
        // The old callback is stored before the new one goes in, so an event arriving right away
        // can already be passed on.
        r->savedCB = now;
        r->savedUser = nowUser;
        const int s = Y_ContainerSetCallback(c, Chained, h);
        if (s != 1) return s;
        r->chained = true;
    }
    a->active = c;
    // The tool chosen earlier, perhaps before any container was active, takes effect on this one.
    ApplyTool(*a);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutGetActiveContainer(HAUTOMATION h, HCONTAINER *pc) try {
    YX_AUT_CHECK(h, a);
    if (!pc) return YX_ERR_PARAMETER;
    *pc = a->active;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutEnumContainers(HAUTOMATION h, AUTOMATIONENUMCONTAINERSPROC fn, void *user) try {
    std::vector<HCONTAINER> list;
    {
        // The inner block ends the lock before the callbacks run. They work through a copied list,
        // so they may add or remove containers.
        YX_AUT_CHECK(h, a);
        if (!fn) return YX_ERR_PARAMETER;
        for (const Registered &r : a->containers) list.push_back(r.container);
    }
    for (HCONTAINER c : list)
        if (!fn(c, user)) break;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutSetPaintProperty(HAUTOMATION h, PAINTGROUP group, const void *props) try {
    YX_AUT_CHECK(h, a);
    if (!props || group < 0 || group >= PAINT_GROUP_COUNT) return YX_ERR_PARAMETER;
    uint32_t size = 0;
    // The record begins with its own size; copying it out avoids reading an integer from a perhaps
    // unaligned address.
    std::memcpy(&size, props, sizeof size);
    // The size decides how many bytes are read from the caller, so it is bounded before the copy.
    if (size < 8 || size > AUTOMATION_PAINT_RECORD_MAX) return YX_ERR_PARAMETER;
    const auto *p = static_cast<const uint8_t *>(props);
    a->paint[group].assign(p, p + size);
    return 1;
} YX_CATCH(-1)

// The record as it was set, into a record at least as large as its size.
YX_API int Y_AutGetPaintProperty(HAUTOMATION h, PAINTGROUP group, void *props) try {
    YX_AUT_CHECK(h, a);
    if (!props || group < 0 || group >= PAINT_GROUP_COUNT) return YX_ERR_PARAMETER;
    uint32_t size = 0;
    std::memcpy(&size, props, sizeof size);
    const std::vector<uint8_t> &kept = a->paint[group];
    if (kept.empty()) return YX_ERR_CONTAINER_OPERATION;
    // The caller states its room in the size field; too little is refused and nothing is written.
    // On success the kept record overwrites that field with its own size.
    if (size < kept.size()) return YX_ERR_PARAMETER;
    std::memcpy(props, kept.data(), kept.size());
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutSetPaintBkColor(HAUTOMATION h, COLORREF color) try {
    YX_AUT_CHECK(h, a);
    a->bkColor = color;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutGetPaintBkColor(HAUTOMATION h, COLORREF *color) try {
    YX_AUT_CHECK(h, a);
    if (!color) return YX_ERR_PARAMETER;
    *color = a->bkColor;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutSetVectorProperty(HAUTOMATION h, const _AUTOMATIONVECTORPROPERTIES *p) try {
    YX_AUT_CHECK(h, a);
    // The record must have the exact size and no mask bits beyond the lowest three. Parts not
    // named in the mask keep their present values.
    if (!p || p->uStructSize != AUTOMATIONVECTORPROPERTIES_SIZE || (p->dwMask & ~7u)) return YX_ERR_PARAMETER;
    if (p->dwMask & AUTOMATION_PROPERTY_PEN) a->props.Pen = p->Pen;
    if (p->dwMask & AUTOMATION_PROPERTY_BRUSH) a->props.Brush = p->Brush;
    if (p->dwMask & AUTOMATION_PROPERTY_FONT) {
        a->props.Font = p->Font;
        // A name that fills the whole array would lack a terminator, so the last character is
        // forced to zero.
        a->props.Font.LogFont.lfFaceName[LF_FACESIZE - 1] = 0;
    }
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutGetVectorProperty(HAUTOMATION h, _AUTOMATIONVECTORPROPERTIES *p) try {
    YX_AUT_CHECK(h, a);
    // The caller sets size and mask beforehand; only the parts named in the mask are written.
    if (!p || p->uStructSize != AUTOMATIONVECTORPROPERTIES_SIZE || (p->dwMask & ~7u)) return YX_ERR_PARAMETER;
    if (p->dwMask & AUTOMATION_PROPERTY_PEN) p->Pen = a->props.Pen;
    if (p->dwMask & AUTOMATION_PROPERTY_BRUSH) p->Brush = a->props.Brush;
    if (p->dwMask & AUTOMATION_PROPERTY_FONT) p->Font = a->props.Font;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutSetToolbar(HAUTOMATION h, HTOOLBAR tb) try {
    YX_AUT_CHECK(h, a);
    // The new tool bar is checked before the old one is let go, so a bad handle leaves the present
    // one connected. Null just disconnects.
    if (tb && Y_TBIsValid(tb) != 1) return YX_ERR_PARAMETER;
    ReleaseToolbar(*a);
    a->toolbar = tb;
    if (!tb) return 1;
    const int s = Y_TBSetAutomationCallback(tb, ToolbarChoice, h);
    // A tool bar that did not accept the callback is not remembered.
    if (s != 1) a->toolbar = nullptr;
    return s;
} YX_CATCH(-1)

YX_API int Y_AutGetToolbar(HAUTOMATION h, HTOOLBAR *ptb) try {
    YX_AUT_CHECK(h, a);
    if (!ptb) return YX_ERR_PARAMETER;
    *ptb = a->toolbar;
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutUpdateVectorToolbar(HAUTOMATION h) try {
    YX_AUT_CHECK(h, a);
    if (!a->toolbar || Y_TBIsValid(a->toolbar) != 1) return YX_ERR_CONTAINER_OPERATION;
    const int id = ButtonOfTool(a->tool);
    // A tool without a button counts as success and leaves the checked button as it is.
    return id < 0 ? 1 : Y_TBSetButtonChecked(a->toolbar, static_cast<TOOLBARBUTTONID>(id));
} YX_CATCH(-1)

YX_API int Y_AutSetCurrentTool(HAUTOMATION h, int tool) try {
    YX_AUT_CHECK(h, a);
    if (tool < AUTOMATION_TOOL_SELECT || tool > AUTOMATION_TOOL_LAST) return YX_ERR_PARAMETER;
    // The tool is remembered even without an active container. The tool bar is not updated here;
    // Y_AutUpdateVectorToolbar does that.
    a->tool = tool;
    ApplyTool(*a);
    return 1;
} YX_CATCH(-1)

YX_API int Y_AutGetCurrentTool(HAUTOMATION h, int *tool) try {
    YX_AUT_CHECK(h, a);
    if (!tool) return YX_ERR_PARAMETER;
    *tool = a->tool;
    return 1;
} YX_CATCH(-1)
