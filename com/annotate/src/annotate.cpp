// The annotation object: one container sized to the attached view's bitmap
// and one automation object editing it inside the view's window. The object
// follows the view through a sink on its events and property notifications,
// draws on its paint, moves the annotations along when the bitmap is
// processed and turns the engine's notifications into events.
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators

#include "annotate.h"

#include "convert.h"
#include "handover.h"
#include "scale.h"
#include "status.h"
#include "urldownload.h"
#include "viewlink.h"

#include <yx/yxannotate.h>
#include <yx/yxcomobj.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace yxann {

// A property of a late-bound object, converted to vt; false when it cannot be read.
bool GetProperty(IDispatch *d, DISPID id, VARTYPE vt, VARIANT *out) {
    // Initialised before the first return, so a null object still leaves the caller with a valid
    // empty VARIANT.
    VariantInit(out);
    if (!d) return false;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (FAILED(d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr))) return false;
    // Converted in place, and just when the type differs: a property that answers VT_I2 with 6
    // comes out as VT_I4 with 6. If the conversion fails the value is cleared here, as it may own
    // a string or a reference.
    if (out->vt != vt && FAILED(VariantChangeType(out, out, 0, vt))) {
        VariantClear(out);
        return false;
    }
    // From here the caller owns the contents. VT_I4 and VT_R4 own nothing, so LongProperty and
    // FloatProperty skip the clearing; Raster, which asks for VT_DISPATCH, must do it.
    return true;
}

// Returns the fallback for a null object, a failed read and a failed conversion alike, so a caller
// can't tell these apart.
LONG LongProperty(IDispatch *d, DISPID id, LONG fallback) {
    VARIANT v;
    if (!GetProperty(d, id, VT_I4, &v)) return fallback;
    return v.lVal;
}

namespace {

using yxcom::Axis;

// kAllFlags is 8 + 2 and kSelectedFlags is 8 + 2 + 1: both contain the kRecurse bit, and bit 0
// alone separates "selected" from "all".
constexpr uint32_t kSelectedFlags = 11, kAllFlags = 10, kRecurse = 8, kNoInvalidate = 16;
// The two messages OnEngineEvent accepts. kHyperlinkMessage is also stored in the objects'
// hyperlinks, and AnnGetHyperlinkParam compares against it before it takes a parameter for a block
// of ours, so both sides must change together.
constexpr UINT kAnnEventMessage = 1536, kHyperlinkMessage = 1537;
constexpr WPARAM kToolAnnounced = 22;
constexpr LONG kChangeNewBitmap = 256;
// Size of the record GetChangeInfo fills. Rotate reads up to byte 28, Resize reads bytes 28 to 43,
// so the last field ends exactly at 44.
constexpr size_t kChangeInfoBytes = 44;

// The view's members by DISPID.
enum : DISPID {
    kViewWindow = -515,
    kViewRaster = 1,
    kViewScaleMode = 5,
    kViewScaleTop = 6,
    kViewScaleLeft = 7,
    kViewScaleHeight = 8,
    kViewScaleWidth = 9,
    kViewDstLeft = 13,
    kViewDstTop = 14,
    kViewDstWidth = 15,
    kViewDstHeight = 16,
    kViewPaintSizeMode = 35,
    kViewFrameThickness = 44,
    kViewFrameInner = 47,
    kViewFrameOuter = 51,
    // Serves twice: as the id of the notification that a render is under way, and as the first
    // argument PrintRender passes to kViewRenderParam.
    kViewRender = 87,
    kViewRenderParam = 174,
};

VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }
// A nonzero value in the 16 bits counts as true, so clients may pass 1 as well as VARIANT_TRUE
// (-1).
bool True(VARIANT_BOOL v) { return (static_cast<uint16_t>(v) & 0xFFFF) != 0; }
// Handle and Long are each other's inverse for handles that fit in 32 bits. Handle goes through
// uint32_t so that a LONG with its top bit set is zero-extended, not sign-extended, into the
// pointer.
ANNHANDLE Handle(LONG v) { return reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }
LONG Long(const void *h) { return static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))); }

std::string Ansi(BSTR s) { return s ? YxComAnsi(s, SysStringLen(s)) : std::string(); }
// Keeps a null BSTR apart from an empty one: null stays null, "" becomes a pointer to an empty
// text. The pointer belongs to the string passed in, so callers keep that string in a local until
// the engine call is over.
const char *AnsiOrNull(BSTR s, const std::string &text) { return s ? text.c_str() : nullptr; }
HGLOBAL GlobalOf(LONG v) { return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }

// IYorlRasterIO: its SetTag by DISPID.
constexpr GUID kRasterIOIid = {0x85999E22, 0x795C, 0x4011, {0xA5, 0x21, 0xB6, 0xC9, 0x4F, 0xD6, 0x92, 0xEB}};
constexpr DISPID kIOSetTag = 71;
constexpr LONG kAnnTiffTag = 32932;

float FloatProperty(IDispatch *d, DISPID id, float fallback = 0) {
    VARIANT v;
    if (!GetProperty(d, id, VT_R4, &v)) return fallback;
    return v.fltVal;
}


class Annotation;

// The sink the view calls: its events by DISPID and its property notifications.
class ViewSink final : public YxComDispatchImpl<IYorlRasterViewSink>, public YxComObjectRoot, public IPropertyNotifySink {
public:
    static constexpr bool kAggregatable = false;
    ViewSink() : YxComObjectRoot(nullptr) {}
    YX_COM_IUNKNOWN

    void Point(Annotation *owner) { m_owner = owner; }

    // The forwarding members test m_owner before each call, so a view that still holds the sink
    // after the annotation object has let go gets S_OK and nothing happens.
    HRESULT Change(LONG nChange, LONG nReserved1, LONG nReserved2) override;
    HRESULT Paint(LONG hDC) override;
    HRESULT Resize() override { return S_OK; }
    HRESULT Scroll() override;
    HRESULT YxAnnEvent(LONG uMsg, LONG wParam, LONG lParam) override;
    HRESULT OnChanged(DISPID id) override;
    HRESULT OnRequestEdit(DISPID) override { return S_OK; }

protected:
    void *QueryItf(const IID &iid) override {
        // The view's own event id is answered with the dispatch interface, because the events
        // arrive by DISPID. IPropertyNotifySink is a separate base with its own table, hence the
        // separate cast below.
        if (iid == IID_IDispatch || iid == IID_IYorlRasterViewSink || iid == yxcom::kRasterViewEventsIid)
            return static_cast<IYorlRasterViewSink *>(this);
        if (iid == IID_IPropertyNotifySink) return static_cast<IPropertyNotifySink *>(this);
        return nullptr;
    }

private:
    Annotation *m_owner = nullptr; // the annotation object clears it when it lets the view go
};

// A hyperlink block: count, five parameters, the next block of the chain.
struct LinkBlock {
    // AnnSetHyperlinkMsg writes 5 here. The readers work on a copy of the block, and
    // AnnGetHyperlinkParam checks an index against this count as well as against the array's size.
    int32_t count;
    int32_t params[5];
    uint32_t next;
};
// 4 bytes of count, 5 * 4 of parameters and 4 for the next handle make 28. The link is a 32-bit
// value, not a pointer, so the layout is the same in 32-bit and 64-bit builds.
static_assert(sizeof(LinkBlock) == 28, "link block");

// Clients speak in the view's scale units and the engine in pixels, so coordinates are converted
// on the way in and out through m_scale. Binding a view runs Synchronise, which makes the
// container and the automation object; later calls arrive through ViewSink. The object owns both
// engine handles and the hyperlink blocks, and holds a counted reference on the view. Most members
// pass an engine status on through Ret, where 1 stands for success.
class Annotation final : public YxComDispatchImpl<IYorlRasterAnnotation>,
                         public YxComObjectRoot,
                         public YxComPointContainer,
                         public YxComClassInfo,
                         public yxcom::UrlDownloadClient {
public:
    static constexpr bool kAggregatable = true;

    explicit Annotation(IUnknown *outer)
        : YxComObjectRoot(outer), YxComClassInfo(&YxComCoClass_YorlRasterAnnotation),
          m_events(this, DIID__YorlRasterAnnotationEvents) {
        SetPoints({&m_events});
    }
    ~Annotation() override {
        // Comes first, while the members are intact: it clears the sink's owner pointer, so a view
        // that keeps the sink longer can't call into the destroyed object.
        Detach();
        m_events.UnadviseAll();
    }
    YX_COM_IUNKNOWN

    // ---- view events ---------------------------------------------------------------------
    void OnChange(LONG change, LONG process);
    void OnPaint(HDC dc);
    void OnScroll();
    void OnEngineEvent(LONG msg, LONG wParam, LONG lParam);
    void OnViewChanged(DISPID id);

    // ---- stored flags ----------------------------------------------------------------------
    HRESULT get_AnnAutoUpdate(VARIANT_BOOL *p) override { return Get(p, Bool(m_autoUpdate)); }
    // Tested in OnChange for rotations, resizes, flips and reversals. A new bitmap is followed
    // even when this is off.
    HRESULT put_AnnAutoUpdate(VARIANT_BOOL v) override {
        m_autoUpdate = True(v);
        return S_OK;
    }
    HRESULT get_AutoSetTool(VARIANT_BOOL *p) override { return Get(p, Bool(m_autoSetTool)); }
    HRESULT put_AutoSetTool(VARIANT_BOOL v) override {
        m_autoSetTool = True(v);
        return S_OK;
    }
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return Get(p, m_methodErrors); }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        m_methodErrors = Bool(True(v));
        return S_OK;
    }
    HRESULT get_AnnShowLockedIcon(VARIANT_BOOL *p) override { return Get(p, Bool(m_showLocked)); }
    HRESULT put_AnnShowLockedIcon(VARIANT_BOOL v) override {
        const bool b = True(v);
        // An unchanged value returns before the engine is touched.
        if (b == m_showLocked) return S_OK;
        m_showLocked = b;
        // Without a container the flag is just remembered; CreateContainer applies it to the
        // automation object and InsertTree to the objects it takes in.
        if (!m_container) return S_OK;
        // The container's whole tree first, then the automation object. If the first call fails
        // its status is reported and the second is skipped.
        int st = Y_AnnShowLockedIcon(m_container, b, kRecurse);
        if (st == 1) st = Y_AnnShowLockedIcon(m_automation, b, 0);
        return Hr(st);
    }
    HRESULT get_AnnHyperlinkMenuEnable(VARIANT_BOOL *p) override { return Get(p, Bool(m_linkMenu)); }
    HRESULT put_AnnHyperlinkMenuEnable(VARIANT_BOOL v) override {
        const bool b = True(v);
        if (b == m_linkMenu) return S_OK;
        m_linkMenu = b;
        // Before a view is bound there is no automation object, so the value waits in the member
        // until CreateContainer passes it on. AnnAutoMenuEnable and AnnAutoDrawEnable work the
        // same way.
        return m_automation ? Hr(Y_AnnSetHyperlinkMenuEnable(m_automation, b, 0)) : S_OK;
    }
    HRESULT get_AnnAutoMenuEnable(VARIANT_BOOL *p) override { return Get(p, Bool(m_autoMenu)); }
    HRESULT put_AnnAutoMenuEnable(VARIANT_BOOL v) override {
        m_autoMenu = True(v);
        return m_automation ? Hr(Y_AnnSetAutoMenuEnable(m_automation, m_autoMenu)) : S_OK;
    }
    HRESULT get_AnnAutoDrawEnable(VARIANT_BOOL *p) override { return Get(p, Bool(m_autoDraw)); }
    HRESULT put_AnnAutoDrawEnable(VARIANT_BOOL v) override {
        m_autoDraw = True(v);
        return m_automation ? Hr(Y_AnnSetAutoDrawEnable(m_automation, m_autoDraw)) : S_OK;
    }
    HRESULT get_AnnUserMode(SHORT *p) override { return Get(p, m_userMode); }
    HRESULT put_AnnUserMode(SHORT v) override {
        // Stored whatever its value. ApplyUserMode decides what it means and does nothing while
        // there is no container, and CreateContainer runs it again.
        m_userMode = v;
        ApplyUserMode();
        return S_OK;
    }
    HRESULT get_AnnTool(SHORT *p) override { return Get(p, m_tool); }
    HRESULT put_AnnTool(SHORT v) override {
        // The video tool is refused with -16 and the current tool stays selected.
        if (v == static_cast<SHORT>(ANN_TOOL_VIDEO)) return Hr(-16);
        if (v == m_tool) return S_OK;
        m_tool = v;
        // m_tool is already set at this point, so the choice survives without an automation
        // object: CreateContainer applies it when it makes one.
        const int st = Y_AnnSetTool(m_automation, static_cast<uint32_t>(v));
        // The view's window hears of the tool in the same form as an engine event, number in
        // wParam and tool in lParam. SendMessage is synchronous, so the window has dealt with it
        // before the property returns.
        if (m_autoSetTool && m_window)
            SendMessageA(m_window, kAnnEventMessage, kToolAnnounced, static_cast<LPARAM>(v));
        return Hr(st);
    }

    // ---- handles ---------------------------------------------------------------------------
    HRESULT get_AnnPasteReady(VARIANT_BOOL *p) override {
        int ready = 0;
        Y_AnnClipboardReady(&ready);
        return Get(p, Bool(ready != 0));
    }
    HRESULT get_AnnContainer(LONG *p) override {
        ANNHANDLE first = nullptr;
        if (m_container) Y_AnnGetItem(m_container, &first);
        // A container that holds no object reads as 0, in line with Resolve, which turns 0 into
        // the container once there is something in it.
        return Get(p, first ? Long(m_container) : 0);
    }
    HRESULT put_AnnContainer(LONG v) override {
        // The present objects go first, whatever v is; ANN_FLAG_NOTTHIS spares the container
        // itself. Setting 0 therefore just empties it.
        int st = Y_AnnDestroy(m_container, ANN_FLAG_NOTTHIS);
        if (v) {
            ANNHANDLE copy = nullptr;
            // The caller's tree is copied and stays the caller's; the copy is what goes into the
            // container.
            st = Y_AnnCopy(Handle(v), &copy);
            if (st == 1) {
                st = InsertTree(copy);
                if (st != 1) Y_AnnDestroy(copy, 0);
            }
        }
        return Hr(st);
    }
    HRESULT get_AnnAutomation(LONG *p) override { return Get(p, Long(m_automation)); }

    // ---- rectangles --------------------------------------------------------------------------
    HRESULT get_AnnRectLeft(LONG h, FLOAT *p) override { return RectGet(h, 0, p); }
    HRESULT put_AnnRectLeft(LONG h, FLOAT v) override { return RectPut(h, 0, v); }
    HRESULT get_AnnRectTop(LONG h, FLOAT *p) override { return RectGet(h, 1, p); }
    HRESULT put_AnnRectTop(LONG h, FLOAT v) override { return RectPut(h, 1, v); }
    HRESULT get_AnnRectWidth(LONG h, FLOAT *p) override { return RectGet(h, 2, p); }
    HRESULT put_AnnRectWidth(LONG h, FLOAT v) override { return RectPut(h, 2, v); }
    HRESULT get_AnnRectHeight(LONG h, FLOAT *p) override { return RectGet(h, 3, p); }
    HRESULT put_AnnRectHeight(LONG h, FLOAT v) override { return RectPut(h, 3, v); }

    // ---- undo and dialogs ----------------------------------------------------------------------
    HRESULT get_AnnUndoEnable(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        int on = 0;
        const int st = Y_AnnGetAutoUndoEnable(m_automation, &on);
        *p = Bool(on != 0);
        return Hr(st);
    }
    HRESULT put_AnnUndoEnable(VARIANT_BOOL v) override {
        Y_AnnSetAutoUndoEnable(m_automation, True(v));
        return S_OK;
    }
    HRESULT get_AnnUndoDepth(SHORT *p) override {
        uint32_t used = 0, depth = 0;
        Y_AnnGetUndoDepth(m_automation, &used, &depth);
        // The engine reports the steps used and the depth together; the property gives the depth.
        return Get(p, static_cast<SHORT>(depth));
    }
    HRESULT put_AnnUndoDepth(SHORT v) override {
        // Through uint16_t first, so that -1 becomes 65535 and not 4294967295.
        Y_AnnSetUndoDepth(m_automation, static_cast<uint32_t>(static_cast<uint16_t>(v)));
        return S_OK;
    }
    HRESULT get_AnnAutoDialogFontSize(SHORT *p) override {
        int size = 0;
        Y_AnnGetAutoDialogFontSize(m_automation, &size);
        return Get(p, static_cast<SHORT>(size));
    }
    HRESULT put_AnnAutoDialogFontSize(SHORT v) override {
        Y_AnnSetAutoDialogFontSize(m_automation, v);
        return S_OK;
    }
    HRESULT AnnAddUndoNode(SHORT *r) override { return Ret(Y_AnnAddUndoNode(m_automation), r); }
    HRESULT AnnUndo(SHORT *r) override { return Ret(Y_AnnUndo(m_automation), r); }

    HRESULT put_AnnParentRasterView(IDispatch *view) override;

    // ---- objects --------------------------------------------------------------------------------
    HRESULT AnnSetTag(LONG h, LONG tag, SHORT *r) override {
        const int st = Y_AnnSetTag(Handle(h), static_cast<uint32_t>(tag), 0);
        // The change event goes out whatever status the engine gave; the status itself reaches the
        // caller through r.
        _YorlRasterAnnotationEventsFire::AnnChange(m_events, h);
        return Ret(st, r);
    }
    HRESULT AnnGetTag(LONG h, LONG *tag, SHORT *r) override {
        uint32_t t = 0;
        const int st = Y_AnnGetTag(Handle(h), &t);
        // Out parameters in this group are optional: a null pointer skips the store, and the
        // status is still returned.
        if (tag) *tag = static_cast<LONG>(t);
        return Ret(st, r);
    }
    HRESULT AnnGetType(LONG h, SHORT *type, SHORT *r) override {
        uint32_t t = 0;
        const int st = Y_AnnGetType(Handle(h), &t);
        if (type) *type = static_cast<SHORT>(t);
        return Ret(st, r);
    }
    HRESULT AnnDestroy(LONG h, SHORT flags, SHORT *r) override {
        // Flags come in as SHORT and are widened through uint16_t, so a set top bit doesn't spread
        // into the upper half of the engine's 32-bit flags.
        return Ret(Y_AnnDestroy(Handle(h), static_cast<uint16_t>(flags)), r);
    }
    HRESULT AnnCreate(SHORT type, VARIANT_BOOL autoInsert, VARIANT_BOOL visible, LONG *ph, SHORT *r) override {
        if (ph) *ph = 0;
        ANNHANDLE h = nullptr;
        int st = Y_AnnCreate(static_cast<uint16_t>(type), &h);
        if (st != 1) return Ret(st, r);
        // The steps are chained on st: a failure to show the object also skips the insertion, and
        // that status is the one returned.
        if (True(visible)) st = Y_AnnSetVisible(h, 1, 0, nullptr);
        if (True(autoInsert) && st == 1) st = Y_AnnInsert(m_container, h, 0);
        // Handed out even if showing or inserting failed, because the object exists by now and the
        // caller needs the handle to destroy it.
        if (ph) *ph = Long(h);
        return Ret(st, r);
    }
    HRESULT AnnInsert(LONG container, LONG h, VARIANT_BOOL strip, SHORT *r) override {
        // Resolve lets a caller write 0 for the object's own container on either side, provided
        // the container isn't empty.
        return Ret(Y_AnnInsert(Resolve(container), Resolve(h), True(strip)), r);
    }
    HRESULT AnnDefine(LONG h, FLOAT x, FLOAT y, SHORT state, SHORT *r) override {
        // x and y are in the view's scale units; the engine is given whole pixels.
        POINT pt = {PosX(x), PosY(y)};
        return Ret(Y_AnnDefine(Handle(h), &pt, static_cast<uint16_t>(state)), r);
    }
    HRESULT AnnSetAutoDefaults(LONG h, SHORT flags, SHORT *r) override {
        return Ret(Y_AnnSetAutoDefaults(m_automation, Resolve(h), static_cast<uint16_t>(flags)), r);
    }
    HRESULT AnnSetVisible(LONG h, VARIANT_BOOL visible, SHORT flags, BSTR users, SHORT *r) override {
        const std::string u = Ansi(users);
        return Ret(Y_AnnSetVisible(Resolve(h), visible, static_cast<uint16_t>(flags), AnsiOrNull(users, u)), r);
    }
    HRESULT AnnGetVisible(LONG h, VARIANT_BOOL *pb, SHORT *r) override {
        int v = 0;
        const int st = Y_AnnGetVisible(Resolve(h), &v);
        if (pb) *pb = Bool(v != 0);
        return Ret(st, r);
    }
    HRESULT AnnSetSelected(LONG h, VARIANT_BOOL value, VARIANT_BOOL selected, SHORT *r) override {
        return Ret(Y_AnnSetSelected(Resolve(h), True(value), Flags(selected)), r);
    }
    HRESULT AnnGroup(LONG h, SHORT flags, BSTR users, SHORT *r) override {
        const std::string u = Ansi(users);
        return Ret(Y_AnnGroup(Resolve(h), static_cast<uint16_t>(flags), AnsiOrNull(users, u)), r);
    }
    HRESULT AnnUngroup(LONG h, SHORT flags, BSTR users, SHORT *r) override {
        const std::string u = Ansi(users);
        return Ret(Y_AnnUngroup(Resolve(h), static_cast<uint16_t>(flags), AnsiOrNull(users, u)), r);
    }
    HRESULT AnnGetObjectFromTag(LONG h, LONG tag, VARIANT_BOOL selected, LONG *ph, SHORT *r) override {
        ANNHANDLE found = nullptr;
        const int st = Y_AnnGetObjectFromTag(Resolve(h), Flags(selected), static_cast<uint32_t>(tag), &found);
        if (ph) *ph = Long(found);
        return Ret(st, r);
    }
    HRESULT AnnSetGrouping(LONG h, VARIANT_BOOL autoGroup, SHORT flags, SHORT *r) override {
        return Ret(Y_AnnSetGrouping(Handle(h), True(autoGroup), static_cast<uint16_t>(flags)), r);
    }
    HRESULT AnnGetGrouping(LONG h, VARIANT_BOOL *p) override {
        if (!p) return Hr(-13);
        int g = 0;
        // A failed query reads as "not grouped" and still returns S_OK; the engine's status isn't
        // passed on here.
        const int st = Y_AnnGetGrouping(Handle(h), &g);
        *p = Bool(st == 1 && g != 0);
        return S_OK;
    }
    HRESULT AnnGetPointCount(LONG h, LONG *n, SHORT *r) override {
        uint32_t c = 0;
        const int st = Y_AnnGetPointCount(Handle(h), &c);
        if (n) *n = static_cast<LONG>(c);
        return Ret(st, r);
    }
    HRESULT AnnGetSelectCount(SHORT *n, SHORT *r) override {
        uint32_t c = 0;
        const int st = Y_AnnGetSelectCount(m_container, &c);
        if (n) *n = static_cast<SHORT>(c);
        return Ret(st, r);
    }
    HRESULT AnnLock(LONG h, BSTR key, VARIANT_BOOL selected, SHORT *r) override {
        const std::string k = Ansi(key);
        // 9 is kRecurse plus bit 0, the "selected" bit; 8 is kRecurse alone. AnnUnlock has no such
        // choice and uses 8.
        return Ret(Y_AnnLock(Handle(h), AnsiOrNull(key, k), True(selected) ? 9u : 8u), r);
    }
    HRESULT AnnUnlock(LONG h, BSTR key, SHORT *r) override {
        const std::string k = Ansi(key);
        return Ret(Y_AnnUnlock(Handle(h), AnsiOrNull(key, k), 8u), r);
    }
    HRESULT AnnGetLocked(LONG h, VARIANT_BOOL *pb, SHORT *r) override {
        int locked = 0;
        const int st = Y_AnnGetLocked(Handle(h), &locked);
        if (pb) *pb = Bool(locked != 0);
        return Ret(st, r);
    }

    // ---- files and the clipboard ----------------------------------------------------------------
    HRESULT AnnSave(BSTR file, SHORT format, VARIANT_BOOL selected, SHORT *r) override {
        const std::string f = Ansi(file);
        return Ret(Y_AnnSave(AnsiOrNull(file, f), m_container, static_cast<uint16_t>(format), True(selected)), r);
    }
    HRESULT AnnLoad(BSTR file, SHORT page, SHORT *r) override {
        const std::string f = Ansi(file);
        return Ret(LoadFile(AnsiOrNull(file, f), page), r);
    }
    HRESULT AnnCopy(SHORT format, VARIANT_BOOL selected, VARIANT_BOOL empty, SHORT *r) override {
        return Ret(Y_AnnCopyToClipboard(m_container, static_cast<uint16_t>(format), True(selected), True(empty), 1), r);
    }
    HRESULT AnnPaste(SHORT *r) override {
        // Tried again here because the bitmap may not have been ready at the time of binding.
        // CreateContainer may still make nothing, which the test after the clipboard read catches.
        if (!m_container) CreateContainer();
        ANNHANDLE pasted = nullptr;
        int st = Y_AnnCopyFromClipboard(m_window, &pasted);
        if (st != 1) return Ret(st, r);
        if (!m_container) {
            // The pasted tree has no container to go to, so it is released and the call reports 0.
            Y_AnnDestroy(pasted, 0);
            return Ret(0, r);
        }
        // Everything in the container is deselected before the pasted tree is selected, and both
        // happen before the insertion, so afterwards the new objects form the selection.
        Y_AnnSetSelected(m_container, 0, 9);
        Y_AnnSetSelected(pasted, 1, 8);
        Y_AnnSetWnd(pasted, m_window);
        st = Y_AnnInsert(m_container, pasted, 1);
        // The pasted root is destroyed and the change event is fired whatever the insertion
        // returned; the caller learns of a failure from st.
        Y_AnnDestroy(pasted, 0);
        _YorlRasterAnnotationEventsFire::AnnChange(m_events, Long(m_container));
        return Ret(st, r);
    }

    // ---- the whole tree ---------------------------------------------------------------------------
    HRESULT AnnRealize(VARIANT_BOOL redact, SHORT *r) override {
        // The same test on the bitmap as in CreateContainer: without a bitmap, or with bit 0 of
        // its flags clear, there is nothing to draw into and -2 comes back.
        if (!m_bitmap || !(m_bitmap->uFlags & 1)) return Ret(-2, r);
        const int st = Y_AnnRealize(m_bitmap, nullptr, m_container, True(redact));
        // Runs whatever st is, as in the flip, reverse, rotate and move members below: clients get
        // AnnChange and the container's geometry is brought up to date.
        ChangedStep(true);
        return Ret(st, r);
    }
    HRESULT AnnUnrealize(LONG h, VARIANT_BOOL selected, SHORT *r) override {
        return Ret(Y_AnnUnrealize(m_bitmap, nullptr, Handle(h), True(selected)), r);
    }
    HRESULT AnnFlip(VARIANT_BOOL useHorz, FLOAT horz, VARIANT_BOOL selected, SHORT *r) override {
        ANNPOINT axis{};
        // A horizontal axis is a height on the page, so it is converted as a y position;
        // AnnReverse converts its vertical axis as an x position. Both fields of the point get the
        // value.
        if (True(useHorz)) axis.x = axis.y = PosY(horz);
        const int st = Y_AnnFlip(m_container, True(useHorz) ? &axis : nullptr, Flags(selected));
        ChangedStep(true);
        return Ret(st, r);
    }
    HRESULT AnnReverse(VARIANT_BOOL useVert, FLOAT vert, VARIANT_BOOL selected, SHORT *r) override {
        ANNPOINT axis{};
        if (True(useVert)) axis.x = axis.y = PosX(vert);
        const int st = Y_AnnReverse(m_container, True(useVert) ? &axis : nullptr, Flags(selected));
        ChangedStep(true);
        return Ret(st, r);
    }
    HRESULT AnnRotate(VARIANT_BOOL useCentre, FLOAT cx, FLOAT cy, FLOAT angle, VARIANT_BOOL selected,
                      SHORT *r) override {
        ANNPOINT centre{};
        if (True(useCentre)) {
            centre.x = PosX(cx);
            centre.y = PosY(cy);
        }
        // Without a centre from the caller a null pointer goes to the engine, which then chooses
        // the point itself.
        const int st = Y_AnnRotate(m_container, angle, True(useCentre) ? &centre : nullptr, Flags(selected));
        ChangedStep(true);
        return Ret(st, r);
    }
    HRESULT AnnMove(FLOAT dx, FLOAT dy, VARIANT_BOOL selected, SHORT *r) override {
        const int st = Y_AnnMove(m_container, PosX(dx), PosY(dy), Flags(selected));
        ChangedStep(true);
        return Ret(st, r);
    }

    // ---- texts, memory and arrays ------------------------------------------------------------------
    HRESULT AnnSetAutoText(SHORT item, BSTR text, SHORT *r) override {
        const std::string t = Ansi(text);
        return Ret(Y_AnnSetAutoText(m_automation, item, AnsiOrNull(text, t)), r);
    }
    HRESULT AnnGetAutoText(SHORT item, BSTR *out, SHORT *r) override {
        if (out) *out = nullptr;
        uint32_t len = 0;
        int st = Y_AnnGetAutoTextLen(m_automation, item, &len);
        if (st != 1) return Ret(st, r);
        // One byte more than the reported length, for the terminator: a text of 5 takes 6. The
        // buffer starts as zeros, so if the second call writes nothing the result is an empty
        // string.
        std::string text(static_cast<size_t>(len) + 1, '\0');
        st = Y_AnnGetAutoText(m_automation, item, &text[0]);
        if (out) *out = yxcom::AnsiBstr(text.c_str());
        return Ret(st, r);
    }
    HRESULT AnnLoadMemory(LONG hMem, LONG size, SHORT *r) override { return Ret(LoadMemory(GlobalOf(hMem), size), r); }
    HRESULT AnnSaveMemory(LONG *phMem, SHORT format, VARIANT_BOOL selected, LONG *pnSize, SHORT *r) override {
        HGLOBAL mem = nullptr;
        uint32_t size = 0;
        const int st = Y_AnnSaveMemory(m_container, static_cast<uint16_t>(format), True(selected), &mem, &size);
        // The memory block passes to the caller with its handle; nothing here keeps or frees it. A
        // failed save gives 0 for the handle and the size, their starting values.
        if (phMem) *phMem = Long(mem);
        if (pnSize) *pnSize = static_cast<LONG>(size);
        return Ret(st, r);
    }
    HRESULT AnnLoadArray(VARIANT mem, LONG size, SHORT *r) override;
    HRESULT AnnSaveArray(SHORT format, VARIANT_BOOL selected, VARIANT *out, SHORT *r) override;
    HRESULT AnnGetPointX(LONG h, VARIANT *out, SHORT *r) override { return Points(h, false, out, r); }
    HRESULT AnnGetPointY(LONG h, VARIANT *out, SHORT *r) override { return Points(h, true, out, r); }
    HRESULT AnnGetSelectList(VARIANT *out, SHORT *r) override {
        VARIANT list;
        SHORT count = 0;
        const int st = SelectList(m_container, false, &list, &count);
        if (out) {
            // The client's old value is released before it is overwritten. The plain struct
            // assignment that follows moves the array over, so list must not be cleared on this
            // path.
            VariantClear(out);
            *out = list;
        } else {
            VariantClear(&list);
        }
        // Just a failed array allocation counts as an error. An empty selection returns 1 and
        // leaves the VARIANT empty.
        return Ret(st == -1 ? -1 : 1, r);
    }
    HRESULT AnnSaveTag(IDispatch *io, VARIANT_BOOL wang, VARIANT_BOOL selected) override;

    // ---- hyperlinks, users, menus ------------------------------------------------------------------
    HRESULT AnnSetHyperlinkString(LONG h, SHORT type, BSTR link, SHORT *r) override {
        // Type 0 and the two text types are accepted here; types 1 and 2 go through
        // AnnSetHyperlinkMsg, which can attach a parameter block.
        if (type != 0 && type != 3 && type != 4) return Ret(-13, r);
        const std::string t = Ansi(link);
        return Ret(Y_AnnSetHyperlink(Handle(h), static_cast<uint32_t>(type), 0, 0, AnsiOrNull(link, t), 0), r);
    }
    HRESULT AnnGetHyperlinkString(LONG h, BSTR *out, SHORT *r) override {
        if (out) *out = nullptr;
        uint32_t len = 0, type = 0, msg = 0, param = 0;
        Y_AnnGetHyperlinkLen(Handle(h), &len);
        std::string text(static_cast<size_t>(len) + 1, '\0');
        // A failed read is turned into an empty text of type 3, so an object whose link can't be
        // read gives "" and status 1. A link that was read but has another type than 3 or 4 gives
        // -13.
        if (Y_AnnGetHyperlink(Handle(h), &type, &msg, &param, &text[0]) != 1) {
            text.assign(1, '\0');
            type = 3;
        }
        if (type != 3 && type != 4) return Ret(-13, r);
        if (out) *out = yxcom::AnsiBstr(text.c_str());
        return Ret(1, r);
    }
    HRESULT AnnSetHyperlinkMsg(LONG h, SHORT type, LONG p1, LONG p2, LONG p3, LONG p4, LONG p5, SHORT *r) override;
    HRESULT AnnGetHyperlinkType(LONG h, SHORT *type, SHORT *r) override {
        uint32_t t = 0, msg = 0, param = 0;
        // The status isn't looked at: t starts as 0, so an object whose hyperlink can't be read
        // reports type 0 if the engine leaves t alone.
        Y_AnnGetHyperlink(Handle(h), &t, &msg, &param, nullptr);
        if (type) *type = static_cast<SHORT>(t);
        return Ret(1, r);
    }
    HRESULT AnnGetHyperlinkParam(LONG h, SHORT index, LONG *value, SHORT *r) override;
    HRESULT AnnEnumerate(LONG h, SHORT flags, BSTR users, SHORT *r) override {
        const std::string u = Ansi(users);
        // this travels through the engine as the callback's user pointer, and EnumerateOne turns
        // each object it is given into an AnnEnumerate event.
        return Ret(Y_AnnEnumerate(Resolve(h), &EnumerateOne, this, static_cast<uint16_t>(flags), AnsiOrNull(users, u)), r);
    }
    HRESULT AnnSetUser(LONG h, BSTR oldUser, BSTR newUser, VARIANT_BOOL selected, SHORT *r) override {
        const std::string o = Ansi(oldUser), n = Ansi(newUser);
        return Ret(Y_AnnSetUser(Resolve(h), AnsiOrNull(oldUser, o), AnsiOrNull(newUser, n), Flags(selected)), r);
    }
    HRESULT AnnSetAutoMenuItemEnable(LONG h, SHORT type, SHORT item, SHORT enable, SHORT flags, BSTR users,
                                     SHORT *r) override {
        if (enable < 0 || enable > 2) return Ret(-13, r);
        const std::string u = Ansi(users);
        return Ret(Y_AnnSetAutoMenuItemEnable(Resolve(h), type, item, enable, static_cast<uint16_t>(flags),
                                              AnsiOrNull(users, u)),
                   r);
    }
    HRESULT AnnGetAutoMenuItemEnable(LONG h, SHORT type, SHORT item, SHORT *enable, SHORT *r) override {
        int state = 0;
        const int st = Y_AnnGetAutoMenuItemEnable(Resolve(h), type, item, &state);
        if (enable) *enable = static_cast<SHORT>(state);
        return Ret(st, r);
    }

    HRESULT AnnDataPath(BSTR url, SHORT *r) override {
        // Bytes left from an earlier download are dropped before the new one can deliver its first
        // chunk.
        m_downloaded.clear();
        if (FAILED(m_download.Start(url ? url : u"", this))) return Ret(0, r);
        return Ret(1, r);
    }
    void UrlData(DWORD flags, IStream *stream) override;
    void UrlStopped(HRESULT) override { m_downloaded.clear(); } // ended without its last data: nothing loaded

    HRESULT SetMousePos(FLOAT x, FLOAT y, VARIANT_BOOL update, SHORT *r) override {
        // m_mouse is set just while OnEngineEvent fires a mouse event, so this works from inside
        // such a handler and gives -16 at other times. It writes into the engine's own record,
        // which is how the handler's position gets back to it.
        if (!m_mouse) return Ret(-16, r);
        m_mouse->x = PosX(x);
        m_mouse->y = PosY(y);
        m_mouse->bChanged = True(update) ? 1 : 0;
        return Ret(1, r);
    }

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterAnnotation) return static_cast<IYorlRasterAnnotation *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
        return nullptr;
    }

private:
    yxcom::MethodErrorSource Source() const {
        return {m_methodErrors, &CLSID_YorlRasterAnnotation, &IID_IYorlRasterAnnotation};
    }
    HRESULT Ret(int status, SHORT *r) {
        // r is optional for callers; the status goes into scratch when they don't want it. Hr is
        // this same path for members that have no status parameter.
        SHORT scratch = 0;
        return yxcom::ReturnMethodError(Source(), status, r ? r : &scratch, false);
    }
    HRESULT Hr(int status) { return Ret(status, nullptr); }
    template <class T> HRESULT Get(T *p, T v) {
        // Shared by the simple getters, so the null check on the out pointer sits in one place.
        if (!p) return E_POINTER;
        *p = v;
        return S_OK;
    }
    static uint32_t Flags(VARIANT_BOOL selected) { return True(selected) ? kSelectedFlags : kAllFlags; }

    yxcom::ScaleErrorSource ErrSource() const { return {&CLSID_YorlRasterAnnotation, &IID_IYorlRasterAnnotation}; }
    // The Pos helpers convert a position and the Size helpers a length; the boolean argument is
    // what tells ScaleToPixels which. Mixing them up matters as soon as the scale's origin isn't
    // 0.
    LONG PosX(float v) { return yxcom::ScaleToPixels(m_scale, v, false, Axis::X, nullptr, ErrSource()); }
    LONG PosY(float v) { return yxcom::ScaleToPixels(m_scale, v, false, Axis::Y, nullptr, ErrSource()); }
    LONG SizeX(float v) { return yxcom::ScaleToPixels(m_scale, v, true, Axis::X, nullptr, ErrSource()); }
    LONG SizeY(float v) { return yxcom::ScaleToPixels(m_scale, v, true, Axis::Y, nullptr, ErrSource()); }

    // 0 stands for the container while it holds something, else for nothing.
    ANNHANDLE Resolve(LONG h) const {
        if (h) return Handle(h);
        ANNHANDLE first = nullptr;
        // Asking for the first item is how emptiness is detected: no item leaves first null, and
        // an empty container resolves to null like a missing one.
        if (m_container) Y_AnnGetItem(m_container, &first);
        return first ? m_container : nullptr;
    }

    // The view's Raster, or null.
    IYorlRaster *Raster() const {
        VARIANT v;
        if (!GetProperty(m_view, kViewRaster, VT_DISPATCH, &v)) return nullptr;
        IYorlRaster *r = nullptr;
        // QueryInterface adds the reference that is returned, and it has to come before
        // VariantClear drops the one the VARIANT holds. The caller releases the result.
        if (v.pdispVal) v.pdispVal->QueryInterface(IID_IYorlRaster, reinterpret_cast<void **>(&r));
        VariantClear(&v);
        return r;
    }
    void ReadScale(IYorlRaster *r) { yxcom::ReadRasterScale<RasterScaleModeConstants>(r, &m_scale); }
    void RefreshScale() {
        // If the view has no raster to offer, m_scale keeps its last values.
        if (IYorlRaster *r = Raster()) {
            ReadScale(r);
            r->Release();
        }
    }
    bool HasBitmap() {
        // Asks the view itself each time and doesn't rely on m_bitmap, which is refreshed by
        // Synchronise.
        IYorlRaster *r = Raster();
        if (!r) return false;
        LONG value = 0;
        r->get_Bitmap(&value);
        r->Release();
        return value != 0;
    }

    LONG DisplayedWidth() const {
        if (!m_bitmap) return 0;
        // A turned perspective swaps the sides: a bitmap stored as 800 by 600 is shown 600 wide
        // and 800 high. The annotations are laid out on the shown picture, so use these two
        // functions and not the bitmap's own fields.
        return yxcom::TurnedPerspective(m_bitmap->nViewPerspective) ? m_bitmap->nHeight : m_bitmap->nWidth;
    }
    LONG DisplayedHeight() const {
        if (!m_bitmap) return 0;
        return yxcom::TurnedPerspective(m_bitmap->nViewPerspective) ? m_bitmap->nWidth : m_bitmap->nHeight;
    }
    ANNRECT BitmapRect() const {
        ANNRECT r{};
        r.right = DisplayedWidth();
        r.bottom = DisplayedHeight();
        return r;
    }

    void FrameOffset() {
        // Each thickness is cut to whole pixels before the sum: three times 1.9 gives 3, not 5.
        m_frame = static_cast<LONG>(FloatProperty(m_view, kViewFrameThickness)) +
                  static_cast<LONG>(FloatProperty(m_view, kViewFrameInner)) +
                  static_cast<LONG>(FloatProperty(m_view, kViewFrameOuter));
    }
    void DestinationRect() {
        // The window's device context is needed for the conversion and is given back right after.
        // Without a window the conversion gets a null one.
        HDC dc = m_window ? GetDC(m_window) : nullptr;
        m_dst = yxcom::ScaleRectToPixels(m_scale, FloatProperty(m_view, kViewDstLeft), FloatProperty(m_view, kViewDstTop),
                                         FloatProperty(m_view, kViewDstWidth), FloatProperty(m_view, kViewDstHeight), dc,
                                         ErrSource());
        if (dc) ReleaseDC(m_window, dc);
    }
    void Offsets() {
        // The annotations start where the bitmap does: at the destination's corner, moved in by
        // the frame. kNoInvalidate is passed because these updates also run in the middle of a
        // paint.
        Y_AnnSetOffsetX(m_container, static_cast<double>(m_dst.left + m_frame), kNoInvalidate);
        Y_AnnSetOffsetY(m_container, static_cast<double>(m_dst.top + m_frame), kNoInvalidate);
    }
    void UpdateGeometry() {
        // The order matters: DestinationRect converts with the scale just read, Offsets uses the
        // rectangle it stores, and the factors below use that rectangle too.
        RefreshScale();
        DestinationRect();
        Offsets();
        const LONG w = DisplayedWidth(), h = DisplayedHeight();
        // The zoom as a factor: a bitmap shown 800 wide in a destination of 400 gives 0.5. A width
        // or height of 0 keeps the old factor and avoids the division.
        if (w > 0) Y_AnnSetScalarX(m_container, static_cast<double>(m_dst.right - m_dst.left) / w, kNoInvalidate);
        if (h > 0) Y_AnnSetScalarY(m_container, static_cast<double>(m_dst.bottom - m_dst.top) / h, kNoInvalidate);
    }

    void Synchronise();
    void CreateContainer();
    void ApplyUserMode();
    void DestroyAnnotations();
    void Detach();
    void ChangedStep(bool fire);
    int InsertTree(ANNHANDLE tree);
    HRESULT RectGet(LONG h, int edge, FLOAT *p);
    HRESULT RectPut(LONG h, int edge, FLOAT v);
    void Rotate(IYorlRaster *r, LONG process);
    void Resize(IYorlRaster *r);
    int SelectList(ANNHANDLE container, bool substitute, VARIANT *list, SHORT *count);
    void PrintRender();
    int LoadMemory(HGLOBAL mem, LONG size);
    int LoadFile(const char *path, SHORT page);
    HRESULT Points(LONG h, bool y, VARIANT *out, SHORT *r);
    // A static function, since the engine calls it through a plain pointer; self is the object
    // AnnEnumerate passed. It returns 1 whatever the client's handler did.
    static int EnumerateOne(ANNHANDLE h, void *self) {
        _YorlRasterAnnotationEventsFire::AnnEnumerate(static_cast<Annotation *>(self)->m_events, Long(h));
        return 1;
    }

    YxComConnectionPoint m_events;
    yxcom::UrlDownload m_download;
    std::string m_downloaded; // the download's bytes so far
    // The destination in window pixels, last computed by DestinationRect; the offsets, the zoom
    // factors and OnPaint read it.
    RECT m_dst{};
    VARIANT_BOOL m_methodErrors = VARIANT_FALSE;
    yxcom::ScaleSettings m_scale;
    // Found by Synchronise and not freed here. Null while no view is bound or its bitmap couldn't
    // be opened.
    struct_YORL_Bitmap *m_bitmap = nullptr;
    ANNMOUSEPOS *m_mouse = nullptr;
    // Head of the chain of LinkBlock memory handles, newest first. DestroyAnnotations frees the
    // chain.
    HGLOBAL m_links = nullptr;
    bool m_autoDraw = true, m_autoMenu = true;
    SHORT m_tool = 0, m_userMode = 0;
    bool m_linkMenu = false;
    ANNHANDLE m_automation = nullptr, m_container = nullptr;
    bool m_showLocked = false, m_autoUpdate = true, m_autoSetTool = true;
    IDispatch *m_view = nullptr;
    HWND m_window = nullptr;
    // Not a counted reference: the view's connection points keep the sink alive. Detach sets it to
    // null after unadvising.
    ViewSink *m_sink = nullptr;
    // 0 means "not advised", and Detach skips such a connection.
    DWORD m_eventsCookie = 0, m_notifyCookie = 0;
    LONG m_frame = 0;
};

// ---- binding ----------------------------------------------------------------------------------

HRESULT Annotation::put_AnnParentRasterView(IDispatch *view) {
    // Binding starts from the unattached state, also when the same view is set again. Null
    // therefore serves as the way to unbind.
    Detach();
    if (!view) return S_OK;
    IUnknown *typed = nullptr;
    // A type check: the interface is asked for and released at once. The object goes on using the
    // view through IDispatch, on which it takes its own reference.
    if (FAILED(view->QueryInterface(yxcom::kRasterViewIid, reinterpret_cast<void **>(&typed))) || !typed)
        return Hr(-13);
    typed->Release();
    view->AddRef();
    m_view = view;
    // A view that can't give its window leaves m_window null. The object is then bound, but
    // CreateContainer makes nothing.
    m_window = reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(LongProperty(view, kViewWindow))));

    auto *sink = new (std::nothrow) ViewSink;
    IConnectionPointContainer *cpc = nullptr;
    // ok becomes false for a failed allocation or a view without connection points, and the chain
    // below then doesn't reach advise, which uses cpc and sink unchecked.
    bool ok = sink && SUCCEEDED(view->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc)));
    auto advise = [&](const IID &iid, DWORD *cookie) {
        IConnectionPoint *cp = nullptr;
        bool done = SUCCEEDED(cpc->FindConnectionPoint(iid, &cp)) && cp &&
                    SUCCEEDED(cp->Advise(static_cast<IYorlRasterViewSink *>(sink), cookie));
        if (cp) cp->Release();
        // Leaves 0 for Detach to see, so a connection that was not made isn't undone.
        if (!done) *cookie = 0;
        return done;
    };
    // The property notifications are tried once the events are connected. If the second fails, the
    // first cookie stays set, and the Detach below undoes that connection.
    ok = ok && advise(yxcom::kRasterViewEventsIid, &m_eventsCookie) && advise(IID_IPropertyNotifySink, &m_notifyCookie);
    if (cpc) cpc->Release();
    if (sink) {
        // the view's connection points hold the sink from here on
        sink->Point(ok ? this : nullptr);
        // After a partial failure the sink gets no owner and isn't remembered.
        m_sink = ok ? sink : nullptr;
        // Gives up the creation reference. Successful connections hold their own, and with none
        // the sink is deleted here, which is why this comes after its last use.
        static_cast<IYorlRasterViewSink *>(sink)->Release();
    }
    if (!ok) {
        Detach(); // a failed advise leaves the object quietly unattached
        return S_OK;
    }
    Synchronise();
    return S_OK;
}

void Annotation::Detach() {
    if (!m_view) return;
    // The engine objects go while the view reference and the window handle are still held.
    DestroyAnnotations();
    // Comes before the unadvising, so a call the view makes in the meantime finds no owner.
    if (m_sink) m_sink->Point(nullptr);
    IConnectionPointContainer *cpc = nullptr;
    if (SUCCEEDED(m_view->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc))) && cpc) {
        auto unadvise = [&](const IID &iid, DWORD *cookie) {
            if (!*cookie) return;
            IConnectionPoint *cp = nullptr;
            if (SUCCEEDED(cpc->FindConnectionPoint(iid, &cp)) && cp) {
                // The view drops its reference to the sink here, so m_sink may point to a deleted
                // object afterwards and is set to null below without being used.
                cp->Unadvise(*cookie);
                cp->Release();
            }
            *cookie = 0;
        };
        unadvise(yxcom::kRasterViewEventsIid, &m_eventsCookie);
        unadvise(IID_IPropertyNotifySink, &m_notifyCookie);
        cpc->Release();
    }
    // Covers the case in which the view no longer gave its connection point container and the
    // lambda never ran.
    m_eventsCookie = m_notifyCookie = 0;
    m_sink = nullptr;
    // The last use of the view: the unadvising above still needed it.
    m_view->Release();
    m_view = nullptr;
    m_window = nullptr;
    m_bitmap = nullptr;
}

void Annotation::Synchronise() {
    // Annotations belong to one bitmap, so they are dropped before the new one is looked up. If
    // there is no raster the object stays bound, without bitmap or container.
    DestroyAnnotations();
    m_bitmap = nullptr;
    IYorlRaster *r = Raster();
    if (!r) return;
    LONG value = 0;
    r->get_Bitmap(&value);
    {
        yxcom::HandOverView opened;
        // Just a result of 1 yields a bitmap. A 0 from the view or a failed opening leaves
        // m_bitmap null, and CreateContainer then returns at once.
        if (value && yxcom::OpenHandOver(value, &opened) == 1) m_bitmap = opened.Bitmap();
    }
    ReadScale(r);
    // The scale and the frame are read before ChangedStep, whose geometry update adds m_frame to
    // the offsets.
    FrameOffset();
    if (m_window) {
        CreateContainer();
        ChangedStep(true);
    }
    r->Release();
}

void Annotation::CreateContainer() {
    // May be called again at later times, as AnnPaste and LoadFile do: it returns quietly while
    // the bitmap or the window isn't usable, and otherwise makes what is missing.
    if (!m_bitmap || !(m_bitmap->uFlags & 1) || !m_window) return;
    if (!m_container) {
        const ANNRECT rc = BitmapRect();
        if (Y_AnnCreateContainer(m_window, &rc, 1, &m_container) != 1) {
            m_container = nullptr;
            return;
        }
    }
    if (!m_automation) {
        if (Y_AnnCreate(ANN_OBJECT_AUTOMATION, &m_automation) != 1) {
            m_automation = nullptr;
            // The container made above is kept. A later call skips that part and tries the
            // automation object again.
            return;
        }
        // Settings a client made before binding were just stored; this is where they reach the new
        // automation object.
        Y_AnnSetAutoMenuEnable(m_automation, m_autoMenu);
        Y_AnnSetAutoDrawEnable(m_automation, m_autoDraw);
        Y_AnnSetTool(m_automation, static_cast<uint32_t>(m_tool));
        Y_AnnSetAutoOptions(m_automation, 1);
    }
    Y_AnnSetAutoContainer(m_automation, m_container);
    HDC screen = GetDC(nullptr);
    // Two resolutions are set: that of the screen, read from its device context, and below it the
    // bitmap's own.
    Y_AnnSetDpiX(m_automation, GetDeviceCaps(screen, LOGPIXELSX), 0);
    Y_AnnSetDpiY(m_automation, GetDeviceCaps(screen, LOGPIXELSY), 0);
    ReleaseDC(nullptr, screen);
    Y_AnnSetBitmapDpiX(m_automation, m_bitmap->nXResolution, 0);
    Y_AnnSetBitmapDpiY(m_automation, m_bitmap->nYResolution, 0);
    Y_AnnShowLockedIcon(m_automation, m_showLocked, 0);
    Y_AnnSetHyperlinkMenuEnable(m_automation, m_linkMenu, 0);
    // The undo depth is set to 5 each time this point is reached, so a client that wants another
    // depth sets AnnUndoDepth after binding, and again after a new bitmap.
    Y_AnnSetUndoDepth(m_automation, 5);
    ApplyUserMode();
}

void Annotation::ApplyUserMode() {
    if (!m_container || !m_automation) return;
    // Client modes 1 and 2 become the engine's 0 and 1 by subtracting 1. Every other value, the
    // initial 0 included, disables the automation and hides the container.
    if (m_userMode == 1 || m_userMode == 2) {
        Y_AnnSetWnd(m_container, m_window);
        Y_AnnSetActiveState(m_automation, ANN_ACTIVE_ENABLED);
        Y_AnnSetUserMode(m_container, static_cast<uint32_t>(m_userMode - 1));
        Y_AnnSetVisible(m_container, 1, 0, nullptr);
    } else {
        Y_AnnSetActiveState(m_automation, ANN_ACTIVE_DISABLED);
        Y_AnnSetVisible(m_container, 0, 0, nullptr);
    }
}

void Annotation::DestroyAnnotations() {
    if (m_automation || m_container) {
        // The automation object is disabled and parted from the container before either is
        // destroyed, so it doesn't refer to a container that is gone.
        Y_AnnSetActiveState(m_automation, ANN_ACTIVE_DISABLED);
        Y_AnnSetAutoContainer(m_automation, nullptr);
        Y_AnnDestroy(m_automation, 0);
        Y_AnnDestroy(m_container, 0);
        m_automation = m_container = nullptr;
    }
    // The blocks follow after the objects, since hyperlinks hold their handles. The next handle is
    // read before the block is freed; if a block can't be locked, next stays null and the walk
    // ends there.
    while (m_links) {
        HGLOBAL next = nullptr;
        if (auto *b = static_cast<LinkBlock *>(GlobalLock(m_links))) {
            next = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(b->next));
            GlobalUnlock(m_links);
        }
        GlobalFree(m_links);
        m_links = next;
    }
}

void Annotation::ChangedStep(bool fire) {
    // Clients hear of the change before the geometry is updated, and also when the update below is
    // skipped. OnViewChanged passes false for a new paint size mode, which alters no annotation.
    if (fire) _YorlRasterAnnotationEventsFire::AnnChange(m_events, Long(m_container));
    // With automatic drawing off the container keeps its old geometry here; OnPaint still updates
    // offsets and zoom before it draws.
    if (!m_autoDraw || !m_window || !m_container) return;
    UpdateGeometry();
    if (m_bitmap) {
        Y_AnnSetBitmapDpiX(m_automation, m_bitmap->nXResolution, 0);
        Y_AnnSetBitmapDpiY(m_automation, m_bitmap->nYResolution, 0);
    }
    const ANNRECT rc = BitmapRect();
    // The container covers the shown bitmap, so a turn or a resize changes its rectangle too.
    Y_AnnSetRect(m_container, &rc);
}

int Annotation::InsertTree(ANNHANDLE tree) {
    // Without a container the answer is 0 and the tree is left as it was.
    if (!m_container) return 0;
    // A load replaces: the objects present go before the new tree is looked at.
    Y_AnnDestroy(m_container, ANN_FLAG_NOTTHIS);
    // A load that succeeded with no tree counts as success and leaves the container empty; the
    // event then carries 0.
    if (!tree) {
        _YorlRasterAnnotationEventsFire::AnnChange(m_events, 0);
        return 1;
    }
    if (m_bitmap) {
        // The tree may come from a bitmap of another resolution, so its objects get this one's
        // before they are inserted. The flags, 8 | 16, reach the children and hold back
        // repainting.
        Y_AnnSetBitmapDpiX(tree, m_bitmap->nXResolution, kRecurse | kNoInvalidate);
        Y_AnnSetBitmapDpiY(tree, m_bitmap->nYResolution, kRecurse | kNoInvalidate);
    }
    const int st = Y_AnnInsert(m_container, tree, 1);
    Y_AnnDestroy(tree, 0);
    // The loaded objects don't know the client's setting yet, so it is applied to the container's
    // tree again.
    if (st == 1) Y_AnnShowLockedIcon(m_container, m_showLocked, kRecurse | kNoInvalidate);
    return st;
}

// ---- rectangles ---------------------------------------------------------------------------------

HRESULT Annotation::RectGet(LONG h, int edge, FLOAT *p) {
    if (!p) return E_POINTER;
    // Starts as zeros, and the engine's status isn't checked: an object that gives no rectangle is
    // converted from zeros and the property still returns S_OK.
    ANNRECT rc{};
    Y_AnnGetRect(Resolve(h), &rc);
    RefreshScale();
    const auto l = static_cast<LONG>(rc.left), t = static_cast<LONG>(rc.top);
    // The difference is taken before the cut to whole pixels: left 1.6 and right 4.4 give a width
    // of 2, where cutting each first would give 3.
    const auto w = static_cast<LONG>(rc.right - rc.left), hh = static_cast<LONG>(rc.bottom - rc.top);
    switch (edge) {
    case 0: *p = yxcom::PixelsToScaleLeft(m_scale, l); break;
    case 1: *p = yxcom::PixelsToScaleTop(m_scale, t); break;
    case 2: *p = yxcom::PixelsToScaleWidth(m_scale, w); break;
    default: *p = yxcom::PixelsToScaleHeight(m_scale, hh); break;
    }
    return S_OK;
}

HRESULT Annotation::RectPut(LONG h, int edge, FLOAT v) {
    ANNHANDLE obj = Resolve(h);
    ANNRECT rc{};
    int st = Y_AnnGetRect(obj, &rc);
    if (st != 1) return Hr(st);
    switch (edge) {
    // Left and top move the object and keep its size: from a left edge at 40, a new value of 100
    // pixels moves it by 60.
    case 0: return Hr(Y_AnnMove(obj, PosX(v) - rc.left, 0, 0));
    case 1: return Hr(Y_AnnMove(obj, 0, PosY(v) - rc.top, 0));
    default: break;
    }
    // Checked after the two position cases, where a negative value is legal; a negative width or
    // height is refused.
    if (v < 0) return Hr(-13);
    ANNPOINT corner{rc.left, rc.top};
    if (edge == 2) {
        const double old = rc.right - rc.left, now = SizeX(v);
        // The size is changed as a factor about the top left corner, which therefore stays put:
        // from 50 to 100 is 2.0, with the other direction at 1.0.
        if (old > 0.01) return Hr(Y_AnnResize(obj, now / old, 1.0, &corner, 0));
        rc.right = rc.left + now;
    } else {
        const double old = rc.bottom - rc.top, now = SizeY(v);
        if (old > 0.01) return Hr(Y_AnnResize(obj, 1.0, now / old, &corner, 0));
        rc.bottom = rc.top + now;
    }
    // Reached when the old side is 0.01 or less, where the factor would divide by nearly nothing.
    // The rectangle with its new edge is set directly.
    return Hr(Y_AnnSetRect(obj, &rc));
}

// ---- memory, arrays and tags ------------------------------------------------------------------------

int Annotation::LoadMemory(HGLOBAL mem, LONG size) {
    // a size beyond the block is refused, never read past
    if (!mem || size < 0 || static_cast<size_t>(size) > GlobalSize(mem)) return -13;
    // The block remains the caller's: it is locked for the engine's read and unlocked again, but
    // not freed. AnnLoadArray relies on this when it frees its own.
    const void *data = GlobalLock(mem);
    if (!data) return -13;
    ANNHANDLE tree = nullptr;
    int st = Y_AnnLoadMemory(data, static_cast<uint32_t>(size), &tree, nullptr);
    GlobalUnlock(mem);
    if (st == 1) {
        st = InsertTree(tree);
        if (st != 1 && tree) Y_AnnDestroy(tree, 0);
    }
    return st;
}

HRESULT Annotation::AnnLoadArray(VARIANT mem, LONG size, SHORT *r) {
    if (size <= 0) return Ret(-13, r);
    const VARIANT *v = &mem;
    // Scripting clients tend to pass a reference to a VARIANT, so one such level is unwrapped.
    if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    const void *bytes = nullptr;
    size_t count = 0;
    std::string text;
    SAFEARRAY *sa = nullptr;
    if ((v->vt & VT_ARRAY) != 0) {
        sa = (v->vt & VT_BYREF) ? (v->pparray ? *v->pparray : nullptr) : v->parray;
        // The bounds start as those of an empty array.
        LONG lo = 0, hi = -1;
        // Accepts one dimension of one-byte elements, so that the element count below equals the
        // byte count.
        if (!sa || SafeArrayGetDim(sa) != 1 || SafeArrayGetElemsize(sa) != 1 || FAILED(SafeArrayGetLBound(sa, 1, &lo)) ||
            FAILED(SafeArrayGetUBound(sa, 1, &hi)))
            return Ret(-13, r);
        // Both bounds are inclusive: 1 to 10 gives 10 bytes. An upper bound below the lower one
        // gives 0, and the array's data is then not accessed.
        count = hi >= lo ? static_cast<size_t>(hi - lo) + 1 : 0;
        void *data = nullptr;
        if (count && FAILED(SafeArrayAccessData(sa, &data))) return Ret(-13, r);
        bytes = data;
    } else if ((v->vt & ~VT_BYREF) == VT_BSTR) {
        BSTR b = (v->vt & VT_BYREF) ? (v->pbstrVal ? *v->pbstrVal : nullptr) : v->bstrVal;
        text = Ansi(b);
        bytes = text.c_str();
        // The terminator is counted too, so "abc" offers 4 bytes.
        count = text.size() + 1;
    }
    if (!bytes || !count) {
        if (sa && bytes) SafeArrayUnaccessData(sa);
        return Ret(-13, r);
    }
    // The smaller of what the client claims and what is there: 100 bytes with a size of 500 uses
    // 100, with a size of 40 uses 40.
    const size_t use = std::min(count, static_cast<size_t>(size));
    int st = -1;
    // LoadMemory takes a global memory handle, so the bytes are copied into a block of exactly
    // that many. If the allocation or the lock fails, st stays -1.
    if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, use)) {
        if (void *p = GlobalLock(h)) {
            std::memcpy(p, bytes, use);
            GlobalUnlock(h);
            st = LoadMemory(h, static_cast<LONG>(use));
        }
        GlobalFree(h);
    }
    // Pairs with SafeArrayAccessData: past the check on bytes and count, a non-null sa was
    // accessed. The string case leaves sa null.
    if (sa) SafeArrayUnaccessData(sa);
    return Ret(st, r);
}

// The saved bytes as a byte-array VARIANT; the memory is freed.
static int ByteArray(HGLOBAL mem, uint32_t size, VARIANT *out) {
    // Set first, so a failure leaves out as an empty VARIANT the callers may clear. The block is
    // just locked and unlocked here; AnnSaveArray and AnnSaveTag free it themselves after the
    // call.
    VariantInit(out);
    const void *data = GlobalLock(mem);
    if (!data) return -1;
    SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, size);
    void *dest = nullptr;
    if (!sa || FAILED(SafeArrayAccessData(sa, &dest))) {
        if (sa) SafeArrayDestroy(sa);
        GlobalUnlock(mem);
        return -1;
    }
    if (size) std::memcpy(dest, data, size);
    // Both locks are released before the array is handed over; a SAFEARRAY still locked couldn't
    // be destroyed by its receiver.
    SafeArrayUnaccessData(sa);
    GlobalUnlock(mem);
    out->vt = VT_ARRAY | VT_UI1;
    out->parray = sa;
    return 1;
}

HRESULT Annotation::AnnSaveArray(SHORT format, VARIANT_BOOL selected, VARIANT *out, SHORT *r) {
    HGLOBAL mem = nullptr;
    uint32_t size = 0;
    Y_AnnSaveMemory(m_container, static_cast<uint16_t>(format), True(selected), &mem, &size);
    // The presence of a block decides, not the engine's status: none means -13.
    if (!mem) return Ret(-13, r);
    VARIANT v;
    const int st = ByteArray(mem, size, &v);
    GlobalFree(mem);
    if (out) {
        // The old contents of out are released, then the array moves over with the struct copy. If
        // ByteArray failed, the client gets an empty VARIANT and the -1 status.
        VariantClear(out);
        *out = v;
    } else {
        VariantClear(&v);
    }
    return Ret(st, r);
}

HRESULT Annotation::AnnSaveTag(IDispatch *io, VARIANT_BOOL wang, VARIANT_BOOL selected) {
    IDispatch *typed = nullptr;
    // typed is the interface the call below goes through. It holds a reference, released at the
    // end on every path that gets past this line.
    if (!io || FAILED(io->QueryInterface(kRasterIOIid, reinterpret_cast<void **>(&typed))) || !typed) return Hr(-13);
    HGLOBAL mem = nullptr;
    uint32_t size = 0;
    int st = Y_AnnSaveMemory(m_container, True(wang) ? ANN_FMT_WANGTAG : ANN_FMT_TIFFTAG, True(selected), &mem, &size);
    if (st == 1 && mem) {
        VARIANT bytes;
        st = ByteArray(mem, size, &bytes);
        if (st == 1) {
            VARIANT args[4];
            for (VARIANT &a : args) VariantInit(&a);
            // IDispatch takes its arguments last to first, so this array reads backwards: the call
            // is tag, 1, size, bytes. The bytes go by reference and remain ours to clear.
            args[0].vt = VT_BYREF | VT_VARIANT;
            args[0].pvarVal = &bytes;
            args[1].vt = VT_I4;
            args[1].lVal = static_cast<LONG>(size);
            args[2].vt = VT_I2;
            args[2].iVal = 1;
            args[3].vt = VT_I4;
            args[3].lVal = kAnnTiffTag;
            DISPPARAMS dp = {args, nullptr, 4, 0};
            VARIANT result;
            VariantInit(&result);
            // Preset for an Invoke that fails or a result that can't be turned into a number.
            st = -1;
            // The method answers 0 for success, which becomes the status 1. Other values are
            // mapped back by subtraction from 20000: 20013 becomes -13.
            if (SUCCEEDED(typed->Invoke(kIOSetTag, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr, nullptr)) &&
                SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4)))
                st = result.lVal == 0 ? 1 : 20000 - result.lVal;
            VariantClear(&result);
            VariantClear(&bytes);
        }
        GlobalFree(mem);
    }
    typed->Release();
    return Hr(st);
}

// ---- hyperlinks and points ---------------------------------------------------------------------------

HRESULT Annotation::AnnSetHyperlinkMsg(LONG h, SHORT type, LONG p1, LONG p2, LONG p3, LONG p4, LONG p5, SHORT *r) {
    // Types 0 and 1 carry no parameters, so no block is made. Type 2 takes the path below, and
    // other types are refused.
    if (type == 0 || type == 1)
        return Ret(Y_AnnSetHyperlink(Handle(h), static_cast<uint32_t>(type), kHyperlinkMessage, 0, nullptr, 0), r);
    if (type != 2) return Ret(-13, r);
    // GHND gives a movable, zero-filled block. Its handle, not a pointer, is what the engine
    // stores.
    HGLOBAL block = GlobalAlloc(GHND, sizeof(LinkBlock));
    auto *b = block ? static_cast<LinkBlock *>(GlobalLock(block)) : nullptr;
    if (!b) {
        if (block) GlobalFree(block);
        return Ret(-1, r);
    }
    *b = LinkBlock{5, {p1, p2, p3, p4, p5}, static_cast<uint32_t>(Long(m_links))};
    GlobalUnlock(block);
    // The handle is the hyperlink's parameter and comes back in wParam when the link is followed;
    // OnEngineEvent unpacks it there.
    const int st = Y_AnnSetHyperlink(Handle(h), 2, kHyperlinkMessage, static_cast<uint32_t>(Long(block)), nullptr, 0);
    // The block already names the old head as its next, so storing its handle completes the chain.
    // It stays there until DestroyAnnotations, even if the object's link is replaced. A refused
    // block was not linked in and is freed.
    if (st == 1)
        m_links = block;
    else
        GlobalFree(block);
    return Ret(st, r);
}

HRESULT Annotation::AnnGetHyperlinkParam(LONG h, SHORT index, LONG *value, SHORT *r) {
    if (value) *value = 0;
    uint32_t type = 0, msg = 0, param = 0;
    // Type, message and a nonzero parameter are all checked before the number is used as a memory
    // handle, since a hyperlink from elsewhere may hold something quite different.
    if (Y_AnnGetHyperlink(Handle(h), &type, &msg, &param, nullptr) != 1 || type != 2 || msg != kHyperlinkMessage ||
        !param)
        return Ret(-13, r);
    HGLOBAL block = GlobalOf(static_cast<LONG>(param));
    auto *b = static_cast<LinkBlock *>(GlobalLock(block));
    if (!b) return Ret(-13, r);
    const LinkBlock copy = *b;
    GlobalUnlock(block);
    // Indexes run from 0 to 4. The stored count and the array's fixed size are both tested, so a
    // larger count can't lead past params.
    if (index < 0 || index >= copy.count || index >= 5) return Ret(-13, r);
    if (value) *value = copy.params[index];
    return Ret(1, r);
}

HRESULT Annotation::Points(LONG h, bool y, VARIANT *out, SHORT *r) {
    if (out) {
        // Emptied before the first return, so a failing call leaves an empty VARIANT and not the
        // client's old value.
        VariantClear(out);
        out->vt = VT_EMPTY;
    }
    uint32_t n = 0;
    int st = Y_AnnGetPointCount(Handle(h), &n);
    if (st != 1) return Ret(st, r);
    // Room for at least one point: a movable block of 0 bytes can't be locked, and an object
    // without points would look like a lack of memory.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (n ? n : 1) * sizeof(ANNPOINT));
    auto *pts = mem ? static_cast<ANNPOINT *>(GlobalLock(mem)) : nullptr;
    if (!pts) {
        if (mem) GlobalFree(mem);
        return Ret(-1, r);
    }
    // With no points the engine isn't asked, and the client receives an array of length 0.
    st = n ? Y_AnnGetPoints(Handle(h), pts) : 1;
    RefreshScale();
    if (st == 1) {
        SAFEARRAY *sa = SafeArrayCreateVector(VT_R4, 0, n);
        if (!sa) {
            st = -1;
        } else {
            for (LONG i = 0; i < static_cast<LONG>(n); ++i) {
                const auto px = static_cast<LONG>(y ? pts[i].y : pts[i].x);
                float f = y ? yxcom::PixelsToScaleHeight(m_scale, px) : yxcom::PixelsToScaleWidth(m_scale, px);
                SafeArrayPutElement(sa, &i, &f);
            }
            // The array passes to the client; if nobody wants it, it is destroyed here.
            if (out) {
                out->vt = VT_ARRAY | VT_R4;
                out->parray = sa;
            } else {
                SafeArrayDestroy(sa);
            }
        }
    }
    GlobalUnlock(mem);
    GlobalFree(mem);
    return Ret(st, r);
}

// ---- the view's events --------------------------------------------------------------------------

void Annotation::OnPaint(HDC dc) {
    if (!m_view || !m_window) return;
    // The view is asked whether it still has a bitmap, so nothing is drawn when it was emptied
    // after the last Synchronise.
    if (!HasBitmap() || !m_container) return;
    // A view that passes no device context gets the drawing through the window's own, which is
    // released after the draw. One passed in stays the view's.
    HDC use = dc ? dc : GetDC(m_window);
    // The scroll position or the zoom may have changed since the last paint, and the draw below
    // uses m_dst.
    UpdateGeometry();
    const int st = Y_AnnDraw(use, &m_dst, m_container);
    if (!dc) ReleaseDC(m_window, use);
    // Fired after a successful draw, so clients paint over the annotations. The event carries the
    // view's own dc, 0 if it gave none.
    if (st == 1) _YorlRasterAnnotationEventsFire::AnnPaint(m_events, Long(dc));
}

void Annotation::OnScroll() {
    if (!m_view || !m_container) return;
    // Scrolling shifts the destination and leaves its size alone, so the zoom factors aren't
    // computed again.
    FrameOffset();
    DestinationRect();
    Offsets();
}

void Annotation::OnChange(LONG change, LONG process) {
    if (!m_view) return;
    // Tested ahead of m_autoUpdate: annotations of the old bitmap can't stay, whatever that
    // setting says.
    if (change & kChangeNewBitmap) {
        Synchronise();
        return;
    }
    if (!m_autoUpdate || !m_container) return;
    // The code names what was done to the bitmap: 1 and 5 turn it, 2 resizes it, 3 flips it and 4
    // reverses it. Other codes leave the annotations alone.
    switch (process) {
    case 1:
    case 5:
    case 2: {
        IYorlRaster *r = Raster();
        if (!r) return;
        if (process == 2)
            Resize(r);
        else
            Rotate(r, process);
        r->Release();
        break;
    }
    case 3: {
        ANNPOINT axis{};
        // The mirror line is the middle of the shown picture: at a height of 600 it lies at 300.
        // The size is the same before and after, so the current bitmap can be asked.
        axis.x = axis.y = DisplayedHeight() / 2.0;
        Y_AnnFlip(m_container, &axis, kAllFlags);
        ChangedStep(true);
        break;
    }
    case 4: {
        ANNPOINT axis{};
        axis.x = axis.y = DisplayedWidth() / 2.0;
        Y_AnnReverse(m_container, &axis, kAllFlags);
        ChangedStep(true);
        break;
    }
    default: break;
    }
}

void Annotation::Rotate(IYorlRaster *r, LONG process) {
    uint8_t info[kChangeInfoBytes] = {};
    LONG ok = 0;
    r->GetChangeInfo(process, reinterpret_cast<LONG *>(info), &ok);
    if (ok != 1) return;
    double cx = 0, cy = 0;
    int32_t hundredths = 0;
    // The fields are copied out by byte offset, as the byte buffer has no alignment a double could
    // be read from directly: the centre at 8 and 16, the angle at 24.
    std::memcpy(&cx, info + 8, sizeof cx);
    std::memcpy(&cy, info + 16, sizeof cy);
    std::memcpy(&hundredths, info + 24, sizeof hundredths);
    const ANNRECT rc = BitmapRect();
    // BitmapRect already describes the turned bitmap. If the container doesn't take that
    // rectangle, the objects are left as they are.
    if (Y_AnnSetRect(m_container, &rc) != 1) return;
    // the exact angle: the image turned by the hundredths, not by whole degrees
    ANNPOINT centre{cx, cy};
    Y_AnnRotate(m_container, hundredths / 100.0, &centre, kAllFlags);
    // The objects were turned about the record's centre and now move to the middle of the new
    // picture: with a centre of (400, 300) and a picture now 600 by 800, by -100 and +100.
    Y_AnnMove(m_container, DisplayedWidth() / 2.0 - cx, DisplayedHeight() / 2.0 - cy, kAllFlags);
    ChangedStep(true);
}

void Annotation::Resize(IYorlRaster *r) {
    uint8_t info[kChangeInfoBytes] = {};
    LONG ok = 0;
    r->GetChangeInfo(2, reinterpret_cast<LONG *>(info), &ok);
    if (ok != 1) return;
    int32_t four[4] = {};
    // Used below as old width, old height, new width and new height.
    std::memcpy(four, info + 28, sizeof four);
    // The old sizes are divisors.
    if (four[0] <= 0 || four[1] <= 0) return;
    ANNPOINT centre{four[0] / 2.0, four[1] / 2.0};
    // Scaled about the old middle, then moved to the new one. From 800 by 600 to 400 by 300 the
    // factors are 0.5 about (400, 300), and the move is -200 and -150, which puts that middle at
    // (200, 150).
    Y_AnnResize(m_container, static_cast<double>(four[2]) / four[0], static_cast<double>(four[3]) / four[1], &centre,
                kRecurse);
    Y_AnnMove(m_container, (four[2] - four[0]) / 2.0, (four[3] - four[1]) / 2.0, kRecurse);
    ChangedStep(true);
}

void Annotation::OnViewChanged(DISPID id) {
    if (!m_view) return;
    switch (id) {
    // The current value is the fallback, so a failed read changes nothing.
    case kViewScaleMode: m_scale.scaleMode = LongProperty(m_view, kViewScaleMode, m_scale.scaleMode); break;
    case kViewScaleTop:
    case kViewScaleLeft:
    case kViewScaleHeight:
    case kViewScaleWidth:
        // A change of one of the four rereads them all, so that origin and extent come from the
        // same state of the view.
        m_scale.scaleTop = FloatProperty(m_view, kViewScaleTop, m_scale.scaleTop);
        m_scale.scaleLeft = FloatProperty(m_view, kViewScaleLeft, m_scale.scaleLeft);
        m_scale.scaleHeight = FloatProperty(m_view, kViewScaleHeight, m_scale.scaleHeight);
        m_scale.scaleWidth = FloatProperty(m_view, kViewScaleWidth, m_scale.scaleWidth);
        break;
    case kViewPaintSizeMode: ChangedStep(false); break;
    case kViewFrameThickness:
    case kViewFrameInner:
    case kViewFrameOuter: FrameOffset(); break;
    case kViewRender:
        // The view is printing or rendering and expects the annotations on the same device
        // context.
        if (m_container) PrintRender();
        break;
    default: break;
    }
}

// The part of the destination that shows the source clip, for a source
// mapped onto the destination (the vertical mapping anchored at the bottom).
RECT VisibleClip(RECT s, RECT sc, RECT d, RECT dc) {
    RECT none{};
    const LONG dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    // An empty source or destination has no mapping, and the divisions below need nonzero sides;
    // the caller sees an empty rectangle.
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return none;
    // The products need 64 bits: 50000 * 50000 is 2500000000, above the 32-bit limit of
    // 2147483647.
    const int64_t Sw = sw, Sh = sh, Dw = dw, Dh = dh;
    RECT out;
    // Both candidates are scaled by the source width and divided once at the end, so rounding
    // comes in a single time. Source 0 to 100 on destination 0 to 200 with the clip starting at
    // 25: the larger of 0 and 200 * 25 = 5000, divided by 100, is 50.
    out.left = static_cast<LONG>(std::max(Sw * dc.left, Sw * d.left + Dw * (sc.left - s.left)) / Sw);
    out.right = static_cast<LONG>(std::min(Sw * dc.right, Sw * d.left + Dw * (sc.right - s.left)) / Sw);
    // Measured from the bottom edge: with a source height of 100, a destination of 0 to 200 and a
    // clip top of 25, it is 100 * 200 - 200 * 75 = 5000, divided by 100, so 50.
    out.top = static_cast<LONG>(std::max(Sh * dc.top, Sh * d.bottom - Dh * (s.bottom - sc.top)) / Sh);
    out.bottom = static_cast<LONG>(std::min(Sh * dc.bottom, Sh * d.bottom - Dh * (s.bottom - sc.bottom)) / Sh);
    return out;
}

void Annotation::PrintRender() {
    // the view's render record: the device context, then source, source clip and destination
    SAFEARRAY *sa = SafeArrayCreateVector(VT_I4, 0, 14);
    if (!sa) return;
    // Last argument first, as IDispatch wants it: the member takes the property's id and then the
    // array, which the view fills in.
    VARIANT args[2];
    args[0].vt = VT_ARRAY | VT_I4;
    args[0].parray = sa;
    args[1].vt = VT_I4;
    args[1].lVal = kViewRender;
    DISPPARAMS dp = {args, nullptr, 2, 0};
    VARIANT result;
    VariantInit(&result);
    // The record is used if the call succeeded and its result converts to 1.
    const bool ok = SUCCEEDED(m_view->Invoke(kViewRenderParam, IID_NULL, 0, DISPATCH_METHOD, &dp, &result, nullptr,
                                             nullptr)) &&
                    SUCCEEDED(VariantChangeType(&result, &result, 0, VT_I4)) && result.lVal == 1;
    LONG rec[14] = {};
    if (ok) {
        void *data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(sa, &data)) && data) {
            // Copied out before the array is destroyed. If the access fails, rec stays zero and
            // the missing device context ends the work below.
            std::memcpy(rec, data, sizeof rec);
            SafeArrayUnaccessData(sa);
        }
    }
    SafeArrayDestroy(sa);
    HDC dc = reinterpret_cast<HDC>(static_cast<uintptr_t>(static_cast<uint32_t>(rec[1])));
    if (!ok || !dc || !m_bitmap) return;
    const RECT whole{0, 0, DisplayedWidth(), DisplayedHeight()};
    RECT src{rec[2], rec[3], rec[4], rec[5]}, srcClip{rec[6], rec[7], rec[8], rec[9]};
    const RECT dst{rec[10], rec[11], rec[12], rec[13]};
    // An empty source means the whole picture, and an empty clip means the whole source; the order
    // matters, as the clip falls back on the corrected src.
    if (src.right <= src.left || src.bottom <= src.top) src = whole;
    if (srcClip.right <= srcClip.left || srcClip.bottom <= srcClip.top) srcClip = src;
    RECT clipped{};
    if (!IntersectRect(&clipped, &srcClip, &src)) clipped = RECT{};
    // A copy, because src is needed unconverted for the placement further down.
    RECT s = src;
    Y_RectToBitmap(m_bitmap, TOP_LEFT, &s);
    Y_RectToBitmap(m_bitmap, TOP_LEFT, &clipped);
    // The destination is also passed as its own clip, so the result stays within it.
    const RECT visible = VisibleClip(s, clipped, dst, dst);
    const LONG dstW = dst.right - dst.left, dstH = dst.bottom - dst.top;
    const LONG srcW = src.right - src.left, srcH = src.bottom - src.top;
    // MulDiv below divides by the source's sides. An empty visible part leaves nothing to print.
    if (srcW == 0 || srcH == 0 || visible.right <= visible.left || visible.bottom <= visible.top) return;
    RECT place;
    // The engine prints the whole picture, so place is the rectangle that puts the source part
    // exactly on dst. With source 100 to 300 on destination 0 to 400 the factor is 2: the left
    // edge falls at -200, and a picture 800 wide ends at 1400.
    place.left = dst.left - MulDiv(src.left, dstW, srcW);
    place.top = dst.top - MulDiv(src.top, dstH, srcH);
    place.right = place.left + MulDiv(DisplayedWidth(), dstW, srcW);
    place.bottom = place.top + MulDiv(DisplayedHeight(), dstH, srcH);
    // The clip region set below must not stay in the view's device context; RestoreDC takes it out
    // again.
    const int saved = SaveDC(dc);
    HRGN rgn = CreateRectRgn(visible.left, visible.top, visible.right, visible.bottom);
    if (rgn) {
        SelectClipRgn(dc, rgn);
        // SelectClipRgn works with a copy of the region, so ours can be deleted before the
        // printing.
        DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    }
    Y_AnnPrint(dc, &place, m_container);
    RestoreDC(dc, saved);
}

int Annotation::SelectList(ANNHANDLE container, bool substitute, VARIANT *list, SHORT *count) {
    VariantInit(list);
    *count = 0;
    uint32_t n = 0;
    if (container) Y_AnnGetSelectCount(container, &n);
    std::basic_string<ANNHANDLE> items;
    // With nothing selected, a caller that asks for a substitute gets a list of one, the
    // automation object's handle. The hyperlink menu uses this; the other callers get an empty
    // list.
    if (n == 0 && substitute) {
        items.assign(1, m_automation);
    } else {
        // The count is a SHORT, so a selection above 32767 is treated like an empty one. Both
        // return 1, with list and count in their empty state.
        if (n == 0 || n > 0x7FFF) return 1;
        items.assign(n, nullptr);
        if (Y_AnnGetSelectItems(container, &items[0]) != 1) return 1;
    }
    SAFEARRAY *sa = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(items.size()));
    if (!sa) return -1;
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
        // SafeArrayPutElement takes the address of the element, so each handle is first made a
        // 32-bit LONG in a local.
        LONG h = Long(items[static_cast<size_t>(i)]);
        SafeArrayPutElement(sa, &i, &h);
    }
    list->vt = VT_ARRAY | VT_I4;
    list->parray = sa;
    *count = static_cast<SHORT>(items.size());
    return 1;
}

void Annotation::OnEngineEvent(LONG msg, LONG wParam, LONG lParam) {
    using Fire = _YorlRasterAnnotationEventsFire;
    if (static_cast<UINT>(msg) == kHyperlinkMessage) {
        // For a hyperlink, wParam is the LinkBlock's handle and lParam the object; if either is
        // missing there is nothing to report.
        if (!wParam || !lParam) return;
        HGLOBAL block = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(wParam)));
        auto *b = static_cast<LinkBlock *>(GlobalLock(block));
        if (!b) return;
        // Copied and unlocked before the event is fired: a handler may bind another view or
        // otherwise cause the block to be freed while the values are still being passed.
        const LinkBlock copy = *b;
        GlobalUnlock(block);
        Fire::AnnHyperlink(m_events, lParam, static_cast<SHORT>(copy.count), copy.params[0], copy.params[1],
                           copy.params[2], copy.params[3], copy.params[4]);
        return;
    }
    if (static_cast<UINT>(msg) != kAnnEventMessage) return;
    // A range of numbers stands for the client's own menu entries; the number itself is passed on.
    if (wParam >= ANN_EVENT_MENUFIRST && wParam <= ANN_EVENT_MENULAST) {
        Fire::AnnUserMenu(m_events, wParam);
        return;
    }
    switch (wParam) {
    case ANN_EVENT_TOOLCHECKED:
        if (m_autoSetTool) {
            // Stored directly and not through put_AnnTool, which would announce the tool to the
            // window that has just reported it.
            m_tool = static_cast<SHORT>(lParam);
            Y_AnnSetTool(m_automation, static_cast<uint32_t>(lParam));
        }
        Fire::AnnToolChecked(m_events, static_cast<SHORT>(lParam));
        break;
    case ANN_EVENT_TOOLDESTROY: Fire::AnnToolDestroy(m_events); break;
    case ANN_EVENT_INSERT: Fire::AnnCreate(m_events, lParam); break;
    case ANN_EVENT_REMOVE: Fire::AnnDestroy(m_events, lParam); break;
    case ANN_EVENT_AUTOENDSET: Fire::AnnDrawn(m_events, lParam); break;
    case ANN_EVENT_AUTOCLICKED: Fire::AnnClicked(m_events, lParam); break;
    case ANN_EVENT_AUTOITEMCHANGED: Fire::AnnChange(m_events, lParam); break;
    case ANN_EVENT_LOCKED: Fire::AnnLocked(m_events, lParam); break;
    case ANN_EVENT_UNLOCKED: Fire::AnnUnlocked(m_events, lParam); break;
    // This route has no parameter block, so the count and the five parameters are 0.
    case ANN_EVENT_HYPERLINK: Fire::AnnHyperlink(m_events, lParam, 0, 0, 0, 0, 0, 0); break;
    case ANN_EVENT_AUTOSELECT:
    case ANN_EVENT_HYPERLINKMENU: {
        VARIANT list;
        SHORT count = 0;
        const bool menu = wParam == ANN_EVENT_HYPERLINKMENU;
        // A selection event names its container in lParam and may produce an empty list. The menu
        // event uses our own container and asks for the substitute.
        SelectList(menu ? m_container : Handle(lParam), menu, &list, &count);
        if (menu)
            Fire::AnnHyperlinkMenu(m_events, &list, count);
        else
            Fire::AnnSelect(m_events, &list, count);
        // The list belongs to this function and lasts as long as the event; a client that wants to
        // keep it copies it in its handler.
        VariantClear(&list);
        break;
    }
    case ANN_EVENT_LBUTTONDOWN:
    case ANN_EVENT_MOUSEMOVE:
    case ANN_EVENT_LBUTTONUP: {
        // lParam is a token, not an address; an unknown one gives null and the event is dropped.
        auto *pos = static_cast<ANNMOUSEPOS *>(YxComPointerLookup(yxcom::kTokenAnnMouse, lParam));
        if (!pos) break;
        RefreshScale();
        // Opens the window in which SetMousePos works. It is closed after the event, since the
        // engine's record isn't ours to keep.
        m_mouse = pos;
        // Keeps the bits 1, 2 and 16 of the key flags; the others don't reach the client.
        const auto button = static_cast<SHORT>(pos->uKeyFlags & 0x13);
        // Shift adds 1, Control 2 and Alt 4, so Control with Alt gives 6. GetKeyState is negative
        // while the key is down.
        const auto shift = static_cast<SHORT>(((GetKeyState(VK_SHIFT) < 0) ? 1 : 0) |
                                              ((GetKeyState(VK_CONTROL) < 0) ? 2 : 0) |
                                              ((GetKeyState(VK_MENU) < 0) ? 4 : 0));
        const auto x = static_cast<LONG>(yxcom::PixelsToScaleLeft(m_scale, pos->x));
        const auto y = static_cast<LONG>(yxcom::PixelsToScaleTop(m_scale, pos->y));
        if (wParam == ANN_EVENT_LBUTTONDOWN)
            Fire::AnnMouseDown(m_events, button, shift, x, y);
        else if (wParam == ANN_EVENT_MOUSEMOVE)
            Fire::AnnMouseMove(m_events, button, shift, x, y);
        else
            Fire::AnnMouseUp(m_events, button, shift, x, y);
        m_mouse = nullptr;
        break;
    }
    case ANN_EVENT_MENU:
        // Without a menu handle there is nothing for the client to edit, so no event is fired.
        if (lParam) Fire::AnnMenu(m_events, lParam);
        break;
    default: break;
    }
}

// ---- loading from files and downloads ---------------------------------------------------------

int Annotation::LoadFile(const char *path, SHORT page) {
    // As in AnnPaste, a container is tried for first; if there still is none, InsertTree answers
    // 0.
    if (!m_container) CreateContainer();
    _LOADFILEOPTION opt;
    // The defaults fill the whole structure, and the page is set after them so that it isn't
    // overwritten.
    Y_GetDefaultLoadFileOption(&opt);
    opt.PageNumber = page;
    ANNHANDLE tree = nullptr;
    int st = Y_AnnLoad(path, &tree, &opt);
    if (st == 1) {
        st = InsertTree(tree);
        if (st != 1 && tree) Y_AnnDestroy(tree, 0);
    }
    return st;
}

// The download's chunks are collected; any last notification ends it, with
// bytes or without, and what came is loaded through a temporary file.
void Annotation::UrlData(DWORD flags, IStream *stream) {
    if (stream) {
        char buf[65536];
        ULONG got = 0;
        // Reads what the stream holds at the moment, up to 65536 bytes a turn, until a read fails
        // or brings nothing. Later chunks arrive with the next notification.
        while (SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got) {
            try {
                m_downloaded.append(buf, got);
            } catch (const std::bad_alloc &) {
                // Swapped with an empty string and not just cleared, because clear may keep the
                // large buffer, and memory has just run out.
                std::string().swap(m_downloaded);
                m_download.Stop();
                return;
            }
        }
    }
    // Earlier notifications just add to m_downloaded.
    if (!(flags & BSCF_LASTDATANOTIFICATION)) return;
    std::string bytes;
    // The member is empty again before loading starts, so the bytes aren't loaded twice and a
    // download started from an event handler begins with nothing.
    bytes.swap(m_downloaded);
    if (bytes.empty()) return;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    // With 0 as its number GetTempFileNameA picks a name and creates the file, so from here on a
    // file exists that has to be deleted.
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "Ann", 0, name)) return;
    bool written = false;
    if (FILE *f = std::fopen(name, "wb")) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // Buffered bytes may reach the disk as late as the close, so its result counts as well.
        // fclose stands first in the expression to run even after a short write.
        written = std::fclose(f) == 0 && written;
    }
    if (written) Hr(LoadFile(name, 0)); // reported as AnnLoad reports it
    // Deleted whether or not it was written or loaded.
    DeleteFileA(name);
}

// ---- the sink passes on to its object -----------------------------------------------------------

HRESULT ViewSink::Change(LONG nChange, LONG nReserved1, LONG) {
    // The second value is the process code OnChange switches on; the third isn't used.
    if (m_owner) m_owner->OnChange(nChange, nReserved1);
    return S_OK;
}
HRESULT ViewSink::Paint(LONG hDC) {
    if (m_owner) m_owner->OnPaint(reinterpret_cast<HDC>(static_cast<uintptr_t>(static_cast<uint32_t>(hDC))));
    return S_OK;
}
HRESULT ViewSink::Scroll() {
    if (m_owner) m_owner->OnScroll();
    return S_OK;
}
HRESULT ViewSink::YxAnnEvent(LONG uMsg, LONG wParam, LONG lParam) {
    if (m_owner) m_owner->OnEngineEvent(uMsg, wParam, lParam);
    return S_OK;
}
HRESULT ViewSink::OnChanged(DISPID id) {
    // Runs inside the view's notification, and OnViewChanged reads the new value back from the
    // view.
    if (m_owner) m_owner->OnViewChanged(id);
    return S_OK;
}

} // namespace

HRESULT CreateAnnotation(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<Annotation>(outer, iid, ppv); }

} // namespace yxann
