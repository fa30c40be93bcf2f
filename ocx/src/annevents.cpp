// The annotation engine's notifications turned into events: the event
// message and the hyperlink message, the mouse record with SetMousePos,
// selection arrays, the context menu handed over as a menu object, and the
// tool bar kept in step with AnnTool.
#include "interact.h"

#include <vector>

namespace yxocx {
namespace {

// Looks an engine function up by its name and gives the result the right pointer type. decltype
// does not evaluate its operand, so the macro itself creates no link to the function. Callers test
// the result for null before calling it.
#define YX_ANN(name) Ann<decltype(&name)>(#name)

// Client-side handles are 32 bits wide, so the pointer is cut to its low 32 bits.
OLE_HANDLE ToHandle(const void *h) { return static_cast<OLE_HANDLE>(reinterpret_cast<uintptr_t>(h)); }

// The layout read from the start of each block in m_hyperlinks: seven 32-bit fields, 28 bytes.
// AnnHyperlinkMessage copies it whole, so blocks have to be at least that long.
struct LinkBlock {
    int32_t count;
    int32_t params[5];
    uint32_t previous;
};

} // namespace

// Returns the selected objects as a one-dimensional array of VT_I4 handles. With nothing selected
// it returns 1 and an empty variant, or an array holding just the automation object if
// automationWhenEmpty is set. The variant is initialised before any failure can occur, so callers
// may clear it whatever the status.
int CYorlCtrl::SelectionArray(ANNHANDLE object, VARIANT *out, SHORT *count, bool automationWhenEmpty) {
    VariantInit(out);
    *count = 0;
    uint32_t n = 0;
    auto getCount = YX_ANN(Y_AnnGetSelectCount);
    if (!object || !getCount) return -16;
    const int status = getCount(object, &n);
    if (status != 1) return status;
    std::vector<ANNHANDLE> items;
    if (n == 0) {
        if (!automationWhenEmpty) return 1;
        items.push_back(m_annAuto);
    } else {
        items.resize(n);
        const int got = YX_ANN(Y_AnnGetSelectItems)(object, items.data());
        if (got != 1) return got;
    }
    SAFEARRAY *sa = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(items.size()));
    if (!sa) return -1;
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
        LONG v = static_cast<LONG>(ToHandle(items[static_cast<size_t>(i)]));
        SafeArrayPutElement(sa, &i, &v);
    }
    // From here the variant owns the array, and the caller's VariantClear destroys it.
    out->vt = VT_ARRAY | VT_I4;
    out->parray = sa;
    *count = static_cast<SHORT>(items.size());
    return 1;
}

void CYorlCtrl::FireSelection(ANNHANDLE object, bool hyperlinkMenu) {
    VARIANT v;
    SHORT count = 0;
    const int status = SelectionArray(object, &v, &count, hyperlinkMenu);
    // Only running out of memory is reported to the client; after other failures no event is
    // fired.
    if (status == -1) {
        SHORT code = 0;
        ReportStatus(-1, false, true, &code);
    }
    if (status == 1 && !EventsFrozen()) {
        if (hyperlinkMenu) _DYorlEventsFire::AnnHyperlinkMenu(Events(), v, count);
        else _DYorlEventsFire::AnnSelect(Events(), v, count);
    }
    // Cleared after the handler has returned, so the array stays valid throughout the event.
    VariantClear(&v);
}

// The meaning of lp depends on the code: an annotation object, a mouse record or a menu handle.
// Frozen events suppress only the firing; the tool bar and the changed flag are still brought up
// to date.
LRESULT CYorlCtrl::AnnEventMessage(WPARAM code, LPARAM lp) {
    Interact &x = Ix();
    const auto object = reinterpret_cast<ANNHANDLE>(lp);
    auto &ev = Events();
    const bool fire = !EventsFrozen();
    switch (code) {
    case ANN_EVENT_TOOLCHECKED: ToolbarToolChecked(); break;
    case ANN_EVENT_TOOLDESTROY:
        // Done even with events frozen, or the tool bar would keep the handle of a destroyed
        // window.
        if (x.toolbar) ToolbarForgetWindow(x.toolbar);
        if (fire) _DYorlEventsFire::AnnToolDestroy(ev);
        break;
    case ANN_EVENT_INSERT:
        if (fire) _DYorlEventsFire::AnnCreate(ev, ToHandle(object));
        break;
    case ANN_EVENT_REMOVE:
        if (fire) _DYorlEventsFire::AnnDestroy(ev, ToHandle(object));
        break;
    case ANN_EVENT_AUTOENDSET:
        if (fire) _DYorlEventsFire::AnnDrawn(ev, ToHandle(object));
        break;
    case ANN_EVENT_AUTOCLICKED:
        if (fire) _DYorlEventsFire::AnnClicked(ev, ToHandle(object));
        break;
    case ANN_EVENT_AUTOCHANGED:
        m_dataChanged = VARIANT_TRUE;
        if (fire) _DYorlEventsFire::Change(ev);
        break;
    case ANN_EVENT_AUTOITEMCHANGED:
        m_dataChanged = VARIANT_TRUE;
        if (fire) _DYorlEventsFire::AnnChange(ev, ToHandle(object));
        break;
    case ANN_EVENT_AUTOSELECT: FireSelection(object, false); break;
    case ANN_EVENT_LOCKED:
        if (fire) _DYorlEventsFire::AnnLocked(ev, ToHandle(object));
        break;
    case ANN_EVENT_UNLOCKED:
        if (fire) _DYorlEventsFire::AnnUnlocked(ev, ToHandle(object));
        break;
    case ANN_EVENT_HYPERLINK:
        // This notification carries no parameters, so zeros are passed; AnnHyperlinkMessage fires
        // the same event with the values from its block.
        if (fire) _DYorlEventsFire::AnnHyperlink(ev, ToHandle(object), 0, 0, 0, 0, 0, 0);
        break;
    case ANN_EVENT_HYPERLINKMENU: FireSelection(m_annContainer, true); break;
    case ANN_EVENT_LBUTTONDOWN:
    case ANN_EVENT_MOUSEMOVE:
    case ANN_EVENT_LBUTTONUP: {
        auto *rec = reinterpret_cast<ANNMOUSEPOS *>(lp);
        if (!rec) break;
        // The record is published for SetMousePos only while the handler runs. The previous
        // pointer is saved because a handler can cause another mouse notification; when that one
        // ends, the outer handler must find its own record again.
        ANNMOUSEPOS *outer = x.mouse;
        x.mouse = rec;
        const SHORT button = static_cast<SHORT>(rec->uKeyFlags & 0x13);
        const SHORT shift = yxview::ShiftState();
        const LONG mx = static_cast<LONG>(PixelsToScale(rec->x, false, false));
        const LONG my = static_cast<LONG>(PixelsToScale(rec->y, false, true));
        if (fire) {
            if (code == ANN_EVENT_LBUTTONDOWN) _DYorlEventsFire::AnnMouseDown(ev, button, shift, mx, my);
            else if (code == ANN_EVENT_MOUSEMOVE) _DYorlEventsFire::AnnMouseMove(ev, button, shift, mx, my);
            else _DYorlEventsFire::AnnMouseUp(ev, button, shift, mx, my);
        }
        x.mouse = outer;
        break;
    }
    case ANN_EVENT_MENU: {
        IDispatch *menu = NewAnnMenu(reinterpret_cast<HMENU>(lp), this);
        if (fire) _DYorlEventsFire::AnnMenu(ev, menu);
        // the object lives for the handler only
        if (menu) menu->Release();
        break;
    }
    default:
        if (code >= ANN_EVENT_MENUFIRST && code <= ANN_EVENT_MENULAST && fire)
            _DYorlEventsFire::AnnUserMenu(ev, static_cast<LONG>(code));
        break;
    }
    return 0;
}

LRESULT CYorlCtrl::AnnHyperlinkMessage(WPARAM block, LPARAM object) {
    if (!block || !object) return 0;
    const HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(block));
    // only a block of this control's chain is read: the message could come from anyone
    bool ours = false;
    for (HGLOBAL b : m_hyperlinks) ours = ours || b == h;
    auto *b = ours ? static_cast<LinkBlock *>(GlobalLock(h)) : nullptr;
    if (!b) return 0;
    // Copied and unlocked before the event, because the handler may change the hyperlinks and with
    // them the block.
    const LinkBlock copy = *b;
    GlobalUnlock(h);
    if (!EventsFrozen())
        _DYorlEventsFire::AnnHyperlink(Events(), ToHandle(reinterpret_cast<void *>(object)), static_cast<SHORT>(copy.count),
                                       copy.params[0], copy.params[1], copy.params[2], copy.params[3], copy.params[4]);
    return 0;
}

HRESULT CYorlCtrl::SetMousePos(FLOAT fx, FLOAT fy, VARIANT_BOOL update, SHORT *r) {
    Interact &x = Ix();
    // Works only inside an annotation mouse event, while AnnEventMessage has a record published;
    // at other times it returns -16. The new position is written straight into the engine's own
    // record.
    if (!x.mouse) return ReportStatus(-16, false, false, r);
    x.mouse->x = ScaleToPixels(fx, false, false);
    x.mouse->y = ScaleToPixels(fy, false, true);
    x.mouse->bChanged = update ? 1 : 0;
    if (r) *r = 0;
    return S_OK;
}

// ---- the tool bar and AnnTool in step ----------------------------------------------------------
bool &CYorlCtrl::ToolbarGuard() { return Ix().toolbarGuard; }

void CYorlCtrl::ToolbarToolChecked() {
    Interact &x = Ix();
    HWND tb = x.toolbar ? ToolbarWindow(x.toolbar) : nullptr;
    auto checked = YX_ANN(Y_AnnGetToolBarChecked);
    uint32_t tool = 0;
    // Only with automatic tool setting does the checked button change AnnTool and the automation
    // object. The event below is fired in either case.
    if (tb && checked && x.toolbar && ToolbarAutoSetTool(x.toolbar) && checked(tb, &tool) == 1) {
        m_annTool = static_cast<SHORT>(tool);
        if (m_annAuto)
            if (auto f = YX_ANN(Y_AnnSetTool)) f(m_annAuto, tool);
    }
    // Read again because the condition above may have ended before asking for the tool. Without a
    // tool bar window the event reports 0.
    tool = 0;
    if (tb && checked) checked(tb, &tool);
    if (!EventsFrozen()) _DYorlEventsFire::AnnToolChecked(Events(), static_cast<SHORT>(tool));
}

void CYorlCtrl::SyncToolbarTool(SHORT tool) {
    Interact &x = Ix();
    // The guard stops recursion if setting the tool on the bar leads back into this method.
    if (!x.toolbar || !ToolbarWindow(x.toolbar) || x.toolSyncGuard) return;
    x.toolSyncGuard = true;
    ToolbarPutTool(x.toolbar, tool);
    x.toolSyncGuard = false;
}

} // namespace yxocx
