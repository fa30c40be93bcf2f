// The vector control's automation mode: switching it on and off, the
// automation commands and undo over the automation library, the container's
// callback, and the two helper objects, the container and the automation
// properties. The libraries are reached only through the entry points the
// control bound at construction.
#include "vector.h"

#include "convert.h"
#include "vectorlink.h"
#include "wrappers.h"

#include <yx/yxautomation.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

// Declared ahead of the namespace because ContainerHelper::Init passes its address to the library;
// the definition stands at the end, after OnContainer, which it calls.
YX_EXTERN_C YX_EXPORT int ContainerCB(HCONTAINER hContainer, CONTAINEREVENTTYPE nEvent, void *pData, void *pUser);

namespace yxvector {

namespace {

// The bound entry points, in the order of the binding tables.
enum Aut {
    // Each value is an index into autEntries, so a name inserted or moved here without the same
    // change in the binding table would call another function through the wrong signature.
    kAutIsValid, kAutInit, kAutCreate, kAutFree, kAutSetUndoLevel, kAutGetUndoLevel, kAutCanUndo, kAutCanRedo,
    kAutUndo, kAutRedo, kAutSelect, kAutClipboardDataReady, kAutCut, kAutCopy, kAutPaste, kAutDelete, kAutPrint,
    kAutSetUndoEnabled, kAutAddUndoNode, kAutAddContainer, kAutRemoveContainer, kAutSetActiveContainer,
    kAutGetActiveContainer, kAutEnumContainers, kAutSetPaintProperty, kAutGetPaintProperty, kAutSetPaintBkColor,
    kAutGetPaintBkColor, kAutSetVectorProperty, kAutGetVectorProperty, kAutEditVectorObject,
    kAutUpdateVectorToolbar, kAutSetToolbar, kAutGetToolbar, kAutSetCurrentTool, kAutGetCurrentTool
};
enum Ctr {
    // Indexes containerEntries under the same rule. These names hold the full entry name after the
    // k, which is what YXV_CTR pastes.
    kContainerIsValid, kContainerInit, kContainerCreate, kContainerFree, kContainerUpdate, kContainerReset,
    kContainerEditObject, kContainerSetOwner, kContainerSetMetrics, kContainerSetOffset, kContainerSetScalar,
    kContainerSetObjectType, kContainerSetObjectCursor, kContainerSetEnabled, kContainerSetCallback,
    kContainerSetOwnerDraw, kContainerGetOwner, kContainerGetMetrics, kContainerGetOffset, kContainerGetScalar,
    kContainerGetObjectType, kContainerGetObjectCursor, kContainerGetCallback, kContainerIsEnabled,
    kContainerIsOwnerDraw
};
// YXV_AUT(libs, IsValid) takes slot kAutIsValid and gives it the type of Y_AutIsValid. decltype
// uses the declaration only, so no link to the library arises.
#define YXV_AUT(libs, name) reinterpret_cast<decltype(&Y_Aut##name)>((libs).autEntries[kAut##name])
// The name is given whole here: YXV_CTR(libs, ContainerInit) pairs Y_ContainerInit with
// kContainerInit, with no prefix added as YXV_AUT does.
#define YXV_CTR(libs, name) reinterpret_cast<decltype(&Y_##name)>((libs).containerEntries[k##name])

HAUTOMATION H(void *p) { return static_cast<HAUTOMATION>(p); }

// The control's record is handed to the library as its own layout.
static_assert(sizeof(AutomationRecord) == sizeof(_AUTOMATIONVECTORPROPERTIES));
// Commit casts the record instead of copying it field by field, so a member that moves on either
// side must stop the build. The offsets are sampled in the pen, brush and font blocks; equal sizes
// alone would not show a swap.
static_assert(offsetof(AutomationRecord, penColor) == offsetof(_AUTOMATIONVECTORPROPERTIES, Pen.LogPen.lopnColor));
static_assert(offsetof(AutomationRecord, brushHatch) == offsetof(_AUTOMATIONVECTORPROPERTIES, Brush.lbHatch));
static_assert(offsetof(AutomationRecord, weight) == offsetof(_AUTOMATIONVECTORPROPERTIES, Font.LogFont.lfWeight));
static_assert(offsetof(AutomationRecord, pitchAndFamily) ==
              offsetof(_AUTOMATIONVECTORPROPERTIES, Font.LogFont.lfPitchAndFamily));
static_assert(offsetof(AutomationRecord, faceName) == offsetof(_AUTOMATIONVECTORPROPERTIES, Font.LogFont.lfFaceName));

// The tests run left to right: without the library its table entry must not be called, and a null
// handle is not passed on. Any nonzero answer counts as live.
bool AutLive(const RuntimeLibs &libs, void *aut) {
    return libs.automation && aut && YXV_AUT(libs, IsValid)(H(aut)) != 0;
}

// Same order of tests as AutLive, but here only an answer of exactly 1 counts as live.
bool ContainerLive(const RuntimeLibs &libs, HCONTAINER c) {
    return libs.container && c && YXV_CTR(libs, ContainerIsValid)(c) == 1;
}

// Resolves system colours to RGB, so 0x80000005 becomes the current window background. A value
// that OleTranslateColor refuses goes through unchanged.
COLORREF Translate(OLE_COLOR c) {
    COLORREF rgb = 0;
    return OleTranslateColor(c, nullptr, &rgb) == S_OK ? rgb : c;
}

// What both helpers share: the control's token (the control releases them
// before it goes), a copy of its EnableMethodErrors, the automation handle
// and the drawing; one a client made has no control and answers -13.
template <class Base> class Helper : public YxComObjectRoot, public Base {
public:
    static constexpr bool kAggregatable = false;
    // The two identifiers are kept as pointers, so they must outlive the object; both helpers pass
    // the addresses of global constants.
    Helper(IUnknown *outer, const CLSID *clsid, const IID *iid) : YxComObjectRoot(outer), m_clsid(clsid), m_iid(iid) {}
    YX_COM_IUNKNOWN
    HRESULT Unbuilt(bool property, SHORT *code) override { return Report(-16, code, property); }

protected:
    // The cast to Base matters because the result travels as a void pointer: with two base
    // classes, this itself need not be the address of the interface.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == *m_iid) return static_cast<Base *>(this);
        return nullptr;
    }
    // Keeps a token and not a pointer to the control, since a client may hold a helper longer than
    // the control exists. The error setting is copied here and nowhere else, so a later change on
    // the control does not reach a helper already bound.
    void Bind(CYorlVector *ctl, VARIANT_BOOL errors, void *aut, _VECTORHANDLE *vec) {
        m_ctl = ctl->SelfToken();
        m_errors = errors;
        m_aut = aut;
        m_vec = vec;
    }
    // Null for a helper that was not bound. Callers resolve the token anew in each call and must
    // test the result before they touch the libraries or the record.
    CYorlVector *Control() const { return m_ctl ? CYorlVector::FromToken(m_ctl) : nullptr; }
    // Turns a library status into the method's result. Property calls have no return slot, so
    // their code goes into a local that is dropped and the HRESULT alone carries the outcome.
    HRESULT Report(int status, SHORT *pRet = nullptr, bool force = false) {
        SHORT ignored = 0;
        const yxcom::MethodErrorSource src{m_errors, m_clsid, m_iid};
        return yxcom::ReturnMethodError(src, status, pRet ? pRet : &ignored, force);
    }

    // 0 means no control; the members below are meaningful after Bind.
    LONG m_ctl = 0;
    VARIANT_BOOL m_errors = VARIANT_TRUE;
    void *m_aut = nullptr;
    _VECTORHANDLE *m_vec = nullptr;
    const CLSID *m_clsid;
    const IID *m_iid;
};

// ---- the container helper ---------------------------------------------------

class ContainerHelper final : public Helper<IYxVectorContainerUnbuilt> {
public:
    explicit ContainerHelper(IUnknown *outer) : Helper(outer, &CLSID_YxVectorContainer, &IID_IYxVectorContainer) {
        m_metrics.uStructSize = CONTAINERMETRICS_SIZE;
    }

    // Binds a container to the control's window and registers it.
    void Init(CYorlVector *ctl, HWND window, VARIANT_BOOL errors, void *aut, _VECTORHANDLE *vec) {
        // Bind comes first: Report reads the error setting from it, and the callback registered
        // below is given m_ctl.
        Bind(ctl, errors, aut, vec);
        const RuntimeLibs &libs = ctl->Libs();
        if (!libs.container) {
            Report(-1);
            return;
        }
        // ContainerInit yields the handle and ContainerCreate ties it to the window; 1 is success
        // for both. Init returns nothing, so a failure shows only in what it leaves behind, and a
        // handle whose creation failed stays in m_c for Drop to free.
        int s = YXV_CTR(libs, ContainerInit)(&m_c);
        if (s == 1) s = YXV_CTR(libs, ContainerCreate)(m_c, window);
        if (s != 1) {
            Report(s);
            return;
        }
        // Remembered only when the automation accepted the container, so that Drop removes no more
        // than was added.
        if (AutLive(libs, aut) && YXV_AUT(libs, AddContainer)(H(aut), m_c, vec) == 1) m_registered = true;
        // The user value is the control's token widened to pointer size, not an address.
        // ContainerCB narrows it back and looks it up, so a call that comes late does not follow a
        // stale pointer.
        YXV_CTR(libs, ContainerSetCallback)(m_c, ContainerCB, reinterpret_cast<void *>(intptr_t(m_ctl)));
        // The container's own metrics are read first and written back with just the limits
        // replaced, so the other fields keep the values it started with. For a client area of 640
        // by 480 the limits become 0, 0, 640, 480.
        m_metrics.uStructSize = CONTAINERMETRICS_SIZE;
        m_metrics.dwMask = 255;
        YXV_CTR(libs, ContainerGetMetrics)(m_c, &m_metrics);
        GetClientRect(window, &m_metrics.rcLimit);
        m_metrics.dwMask = 255;
        YXV_CTR(libs, ContainerSetMetrics)(m_c, &m_metrics);
        if (AutLive(libs, aut)) YXV_AUT(libs, SetActiveContainer)(H(aut), m_c);
    }
    // The control lets go: unregistered and freed, its token revoked.
    void Drop() {
        // The entry points belong to the control, so without one nothing can be freed.
        // AutomationOff therefore calls this while the control still exists.
        CYorlVector *ctl = Control();
        // The token goes before the handle it names is freed, so a client's number cannot lead to
        // a dead container.
        if (m_token) YxComPointerRevoke(m_token);
        m_token = 0;
        // Makes a second call harmless: m_c is null after the first, and the destructor calls Drop
        // again after AutomationOff has done so.
        if (!ctl || !m_c) return;
        const RuntimeLibs &libs = ctl->Libs();
        // Unregistering must precede ContainerFree, or the automation would go on listing a freed
        // container.
        if (m_registered && AutLive(libs, m_aut)) YXV_AUT(libs, RemoveContainer)(H(m_aut), m_c);
        m_registered = false;
        if (libs.container) YXV_CTR(libs, ContainerFree)(m_c);
        m_c = nullptr;
    }
    HCONTAINER Handle() const { return m_c; }

    // The limit, colour and handle getters all work this way: a mask names one metric, Get
    // refreshes it from the container, and the function picks the value out of the record.
    HRESULT get_LimitLeft(LONG *p) override { return GetLong(CMF_LIMITS, [](auto &m) { return m.rcLimit.left; }, p); }
    HRESULT get_LimitTop(LONG *p) override { return GetLong(CMF_LIMITS, [](auto &m) { return m.rcLimit.top; }, p); }
    HRESULT get_LimitWidth(LONG *p) override {
        return GetLong(CMF_LIMITS, [](auto &m) { return m.rcLimit.right - m.rcLimit.left; }, p);
    }
    HRESULT get_LimitHeight(LONG *p) override {
        return GetLong(CMF_LIMITS, [](auto &m) { return m.rcLimit.bottom - m.rcLimit.top; }, p);
    }
    // Moves the left edge alone, so the width changes with it: limits from 10 to 110 with a new
    // left of 30 are 80 wide.
    HRESULT put_LimitLeft(LONG v) override { return Put(CMF_LIMITS, [v](auto &m) { m.rcLimit.left = v; }); }
    HRESULT put_LimitTop(LONG v) override { return Put(CMF_LIMITS, [v](auto &m) { m.rcLimit.top = v; }); }
    // The right edge is derived from the left edge now in the record: left 10 and width 100 give
    // 110. To place and size the area, set the left edge first and the width second.
    HRESULT put_LimitWidth(LONG v) override {
        return Put(CMF_LIMITS, [v](auto &m) { m.rcLimit.right = m.rcLimit.left + v; });
    }
    HRESULT put_LimitHeight(LONG v) override {
        return Put(CMF_LIMITS, [v](auto &m) { m.rcLimit.bottom = m.rcLimit.top + v; });
    }
    HRESULT get_BorderColor(OLE_COLOR *p) override {
        return GetColour(CMF_BORDERCOLOR, [](auto &m) { return m.crBorderColor; }, p);
    }
    // The system colour is resolved at this moment. Reading the property back gives the RGB value,
    // not the system index that was set.
    HRESULT put_BorderColor(OLE_COLOR v) override {
        return Put(CMF_BORDERCOLOR, [v](auto &m) { m.crBorderColor = Translate(v); });
    }
    HRESULT get_HandleWidth(LONG *p) override {
        return GetLong(CMF_HANDLEWIDTH, [](auto &m) { return m.nHandleWidth; }, p);
    }
    HRESULT put_HandleWidth(LONG v) override { return Put(CMF_HANDLEWIDTH, [v](auto &m) { m.nHandleWidth = v; }); }
    HRESULT get_HandleHeight(LONG *p) override {
        return GetLong(CMF_HANDLEHEIGHT, [](auto &m) { return m.nHandleHeight; }, p);
    }
    HRESULT put_HandleHeight(LONG v) override {
        return Put(CMF_HANDLEHEIGHT, [v](auto &m) { m.nHandleHeight = v; });
    }
    HRESULT get_HandleColor(OLE_COLOR *p) override {
        return GetColour(CMF_HANDLECOLOR, [](auto &m) { return m.crHandleColor; }, p);
    }
    HRESULT put_HandleColor(OLE_COLOR v) override {
        return Put(CMF_HANDLECOLOR, [v](auto &m) { m.crHandleColor = Translate(v); });
    }
    HRESULT get_EnableHandles(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        LONG v = 0;
        // Get also answers S_OK when the container is not live, without calling the reader. The
        // flag tells the two apart, so that the client's variable is written only with a value
        // actually read.
        bool got = false;
        const HRESULT hr = Get(CMF_ENABLEHANDLES, [&](auto &m) { v = m.bEnableHandles, got = true; });
        if (got) *p = v ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    }
    // stored as given
    HRESULT put_EnableHandles(VARIANT_BOOL v) override {
        // VARIANT_TRUE is -1 and is not turned into 1 here; the getter accepts any nonzero value
        // as true.
        return Put(CMF_ENABLEHANDLES, [v](auto &m) { m.bEnableHandles = v; });
    }
    HRESULT get_ObjectCursor(tagVectorContainerObjectType, IDispatch **p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        if (!m_ctl) return Report(-13);
        return S_OK;
    }
    HRESULT put_ObjectCursor(tagVectorContainerObjectType type, IDispatch *pic) override {
        CYorlVector *ctl = Control();
        // One status covers a missing control, a dead container and a null picture; clearing a
        // cursor by passing null is not offered.
        if (!ctl || !ContainerLive(ctl->Libs(), m_c) || !pic) return Report(-13);
        IPicture *p = nullptr;
        if (FAILED(pic->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&p))) || !p) return Report(-13);
        OLE_HANDLE icon = 0;
        SHORT kind = 0;
        // Only an icon picture can become a cursor. For another type, or when the type can't be
        // read, icon stays 0 and the method ends with -13.
        p->get_Type(&kind);
        if (kind == PICTYPE_ICON) p->get_Handle(&icon);
        // The icon handle stays usable after this release, because the caller's own reference
        // through pic keeps the picture alive for the call.
        p->Release();
        // OleIconToCursor makes a new cursor that belongs to this method, hence the DestroyCursor
        // below whatever status the container returns.
        HCURSOR cursor = icon ? OleIconToCursor(nullptr, reinterpret_cast<HICON>(uintptr_t(icon))) : nullptr;
        if (!cursor) return Report(-13);
        const int s = YXV_CTR(ctl->Libs(), ContainerSetObjectCursor)(m_c, type, cursor);
        DestroyCursor(cursor);
        return Report(s);
    }
    HRESULT get_Enabled(VARIANT_BOOL *p) override {
        if (!p) return E_POINTER;
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13);
        // A container that is not live is no error for this property: the call succeeds and the
        // client's variable keeps its value.
        if (!ContainerLive(ctl->Libs(), m_c)) return S_OK;
        BOOL on = FALSE;
        const int s = YXV_CTR(ctl->Libs(), ContainerIsEnabled)(m_c, &on);
        if (s != 1) return Report(s);
        *p = on ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_Enabled(VARIANT_BOOL v) override {
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13);
        if (!ContainerLive(ctl->Libs(), m_c)) return S_OK;
        // Normalised to the Win32 TRUE, since VARIANT_TRUE would arrive as -1.
        return Report(YXV_CTR(ctl->Libs(), ContainerSetEnabled)(m_c, v ? TRUE : FALSE));
    }
    HRESULT SetActive(SHORT *pRet) override {
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13, pRet);
        // The two causes are kept apart: -1 for a container that is not live, -13 for a missing
        // control or automation.
        if (!ContainerLive(ctl->Libs(), m_c)) return Report(-1, pRet);
        if (!AutLive(ctl->Libs(), m_aut)) return Report(-13, pRet);
        return Report(YXV_AUT(ctl->Libs(), SetActiveContainer)(H(m_aut), m_c), pRet);
    }
    // a token of the container, revoked when the container goes
    HRESULT get_pContainer(LONG *p) override {
        if (!p) return E_POINTER;
        if (!m_ctl) return Report(-13);
        // Made on first request and then kept, so repeated reads give the same number and Drop has
        // one token to revoke.
        if (!m_token && m_c) m_token = YxComPointerToken(yxcom::kTokenContainer, m_c);
        *p = m_c ? m_token : 0;
        return S_OK;
    }
    HRESULT Update(LONG l, LONG t, LONG w, LONG h, SHORT *pRet) override {
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13, pRet);
        if (!ContainerLive(ctl->Libs(), m_c)) return Report(-1, pRet);
        // The client gives position and size while the library takes edges: 10, 20, 30, 40 becomes
        // the rectangle 10, 20, 40, 60.
        const RECT r{l, t, l + w, t + h};
        return Report(YXV_CTR(ctl->Libs(), ContainerUpdate)(m_c, &r), pRet);
    }
    HRESULT Reset(SHORT *pRet) override {
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13, pRet);
        if (!ContainerLive(ctl->Libs(), m_c)) return Report(-1, pRet);
        return Report(YXV_CTR(ctl->Libs(), ContainerReset)(m_c), pRet);
    }

private:
    // Private, so the object can go only through its reference count, not by a delete elsewhere.
    ~ContainerHelper() override { Drop(); }
    // the record refreshed from the container for one field
    template <class F> HRESULT Get(uint32_t mask, F read) {
        // The mask limits the library call to one metric, and read runs only after status 1. On
        // every other path the caller's output is left untouched, including the S_OK for a
        // container that is not live.
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13);
        if (!ContainerLive(ctl->Libs(), m_c)) return S_OK;
        m_metrics.uStructSize = CONTAINERMETRICS_SIZE;
        m_metrics.dwMask = mask;
        const int s = YXV_CTR(ctl->Libs(), ContainerGetMetrics)(m_c, &m_metrics);
        if (s != 1) return Report(s);
        read(m_metrics);
        return S_OK;
    }
    template <class F> HRESULT GetLong(uint32_t mask, F field, LONG *p) {
        if (!p) return E_POINTER;
        return Get(mask, [&](auto &m) { *p = field(m); });
    }
    template <class F> HRESULT GetColour(uint32_t mask, F field, OLE_COLOR *p) {
        if (!p) return E_POINTER;
        return Get(mask, [&](auto &m) { *p = field(m); });
    }
    template <class F> HRESULT Put(uint32_t mask, F change) {
        // Changes the kept record and sends it with a mask for one metric. It does not read the
        // container first, so members sharing that metric, such as the other three edges of the
        // limits, go out as last read or written here.
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13);
        if (!ContainerLive(ctl->Libs(), m_c)) return S_OK;
        m_metrics.uStructSize = CONTAINERMETRICS_SIZE;
        m_metrics.dwMask = mask;
        change(m_metrics);
        return Report(YXV_CTR(ctl->Libs(), ContainerSetMetrics)(m_c, &m_metrics));
    }

    HCONTAINER m_c = nullptr;
    // True between a successful AddContainer and Drop.
    bool m_registered = false;
    // Kept between calls because a limit change needs the edges it does not set.
    _CONTAINERMETRICS m_metrics{};
    // 0 until a client asks for pContainer.
    LONG m_token = 0;
};

// ---- the automation properties helper ------------------------------------------

class AutomationHelper final : public Helper<IYxVectorAutomationUnbuilt> {
public:
    explicit AutomationHelper(IUnknown *outer) : Helper(outer, &CLSID_YxVectorAutomation, &IID_IYxVectorAutomation) {}
    void Init(CYorlVector *ctl, VARIANT_BOOL errors, void *aut, _VECTORHANDLE *vec) { Bind(ctl, errors, aut, vec); }

// Each macro makes a getter and setter pair over one record member. The getter reads the control's
// record through Read, and the setter sends the whole record to the automation through Commit.
#define YXV_AUT_LONG(N, f)                                                                                           \
    HRESULT get_##N(LONG *p) override { return Read(p, [](AutomationRecord &r) { return LONG(r.f); }); }            \
    HRESULT put_##N(LONG v) override { return Commit([v](AutomationRecord &r) { r.f = v; }); }
// Setting resolves a system colour first, so the getter returns plain RGB.
#define YXV_AUT_COLOUR(N, f)                                                                                         \
    HRESULT get_##N(OLE_COLOR *p) override { return Read(p, [](AutomationRecord &r) { return OLE_COLOR(r.f); }); }  \
    HRESULT put_##N(OLE_COLOR v) override { return Commit([v](AutomationRecord &r) { r.f = Translate(v); }); }
// The members are single bytes, so VARIANT_TRUE, which is -1, is stored as 255; the getter maps
// any nonzero byte back to VARIANT_TRUE.
#define YXV_AUT_FLAG(N, f)                                                                                           \
    HRESULT get_##N(VARIANT_BOOL *p) override {                                                                  \
        return Read(p, [](AutomationRecord &r) { return r.f ? VARIANT_TRUE : VARIANT_FALSE; });                      \
    }                                                                                                                \
    HRESULT put_##N(VARIANT_BOOL v) override { return Commit([v](AutomationRecord &r) { r.f = uint8_t(v); }); }
// The SHORT is cut to its low byte, as the font members are bytes: 300 is stored as 44 and reads
// back as 44.
#define YXV_AUT_BYTE(N, f)                                                                                           \
    HRESULT get_##N(SHORT *p) override { return Read(p, [](AutomationRecord &r) { return SHORT(r.f); }); }          \
    HRESULT put_##N(SHORT v) override { return Commit([v](AutomationRecord &r) { r.f = uint8_t(v); }); }
    // PenWidth maps to penWidthX because a LOGPEN holds its width as a point, of which GDI uses x
    // and ignores y.
    YXV_AUT_LONG(PenStyle, penStyle)
    YXV_AUT_LONG(PenWidth, penWidthX)
    YXV_AUT_COLOUR(PenColor, penColor)
    YXV_AUT_LONG(BrushStyle, brushStyle)
    YXV_AUT_COLOUR(BrushColor, brushColor)
    YXV_AUT_LONG(BrushHatch, brushHatch)
    YXV_AUT_LONG(FontHeight, height)
    YXV_AUT_FLAG(FontUnderline, underline)
    YXV_AUT_FLAG(FontItalic, italic)
    YXV_AUT_LONG(FontOrientation, orientation)
    YXV_AUT_LONG(FontEscapement, escapement)
    YXV_AUT_LONG(FontWidth, width)
    YXV_AUT_BYTE(FontPitchAndFamily, pitchAndFamily)
    YXV_AUT_BYTE(FontQuality, quality)
    YXV_AUT_BYTE(FontClipPrecision, clipPrecision)
    YXV_AUT_BYTE(FontOutPrecision, outPrecision)
    YXV_AUT_BYTE(FontCharSet, charSet)
    YXV_AUT_FLAG(FontStrikeOut, strikeOut)
    YXV_AUT_LONG(FontWeight, weight)
#undef YXV_AUT_LONG
#undef YXV_AUT_COLOUR
#undef YXV_AUT_FLAG
#undef YXV_AUT_BYTE

    HRESULT get_FontFaceName(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = nullptr;
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13);
        const char *name = ctl->AutomationProperties().faceName;
        std::u16string w;
        // Stops at the NUL or at the size of the array, so a name that fills it does not run on.
        // Each byte becomes the character of the same value; the unsigned cast keeps 0xE9 at
        // U+00E9 instead of U+FFE9.
        for (size_t i = 0; i < sizeof ctl->AutomationProperties().faceName && name[i]; ++i)
            w += char16_t(static_cast<unsigned char>(name[i]));
        *p = SysAllocStringLen(w.data(), UINT(w.size()));
        return S_OK;
    }
    // at most 31 characters; none leaves the name, and the record still goes
    HRESULT put_FontFaceName(BSTR v) override {
        return Commit([v](AutomationRecord &r) {
            if (!v) return;
            const std::string s = yxcom::AnsiText(v);
            // Cleared first so that a shorter name leaves no tail of the old one, and so that the
            // byte after a name of 31 stays zero as its terminator.
            std::memset(r.faceName, 0, sizeof r.faceName);
            std::memcpy(r.faceName, s.data(), s.size() < 31 ? s.size() : 31);
        });
    }
    HRESULT get_CurrentTool(LONG *p) override {
        if (!p) return E_POINTER;
        CYorlVector *ctl = Control();
        if (!ctl || !AutLive(ctl->Libs(), m_aut)) return Report(-13);
        // The tool lives in the automation and not in the record, so unlike the font and pen
        // values it can be read only while the automation is live. The client's variable is
        // written on status 1 alone.
        int tool = 0;
        const int s = YXV_AUT(ctl->Libs(), GetCurrentTool)(H(m_aut), &tool);
        if (s == 1) *p = tool;
        return Report(s);
    }
    HRESULT put_CurrentTool(LONG v) override {
        CYorlVector *ctl = Control();
        if (!ctl || !AutLive(ctl->Libs(), m_aut)) return Report(-13);
        return Report(YXV_AUT(ctl->Libs(), SetCurrentTool)(H(m_aut), int(v)));
    }

private:
    template <class T, class F> HRESULT Read(T *p, F field) {
        if (!p) return E_POINTER;
        // The values come from the control's record, so they can be read without a live
        // automation.
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13);
        *p = field(ctl->AutomationProperties());
        return S_OK;
    }
    // one field into the record, then the whole record to the automation;
    // a refusal reads the automation's values back
    template <class F> HRESULT Commit(F change) {
        CYorlVector *ctl = Control();
        if (!ctl) return Report(-13);
        // A reference to the control's own record, so the change is made before the automation is
        // asked. Without a live automation the call reports -13, but the record already holds the
        // new value.
        AutomationRecord &r = ctl->AutomationProperties();
        change(r);
        if (!AutLive(ctl->Libs(), m_aut)) return Report(-13);
        // Valid only while both layouts agree, which the static assertions at the top of the file
        // enforce.
        auto *rec = reinterpret_cast<_AUTOMATIONVECTORPROPERTIES *>(&r);
        const int s = YXV_AUT(ctl->Libs(), SetVectorProperty)(H(m_aut), rec);
        // Without this, a getter would go on showing a value that the automation refused.
        if (s != 1) YXV_AUT(ctl->Libs(), GetVectorProperty)(H(m_aut), rec);
        return Report(s);
    }
};

template <class T> HRESULT MakeHelper(IUnknown *outer, const IID &iid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto *p = new (std::nothrow) T(nullptr);
    if (!p) return E_OUTOFMEMORY;
    // The new object starts with one reference and a successful query adds the client's. The
    // release then drops the first, which also destroys the object when the interface is not
    // supported.
    const HRESULT hr = p->InnerQueryInterface(iid, ppv);
    p->InnerRelease();
    return hr;
}

} // namespace

// A helper made through these two functions stays unbound: Init is called by put_VectorUserMode
// only.
HRESULT CreateContainerHelper(IUnknown *outer, const IID &iid, void **ppv) {
    return MakeHelper<ContainerHelper>(outer, iid, ppv);
}
HRESULT CreateAutomationHelper(IUnknown *outer, const IID &iid, void **ppv) {
    return MakeHelper<AutomationHelper>(outer, iid, ppv);
}

// ---- the control's side ---------------------------------------------------------

bool CYorlVector::AutomationLive() const { return AutLive(m_libs, m_aut); }

HRESULT CYorlVector::AutCall(int status, SHORT *pRet) { return Report(status, pRet); }

// Nested brackets count: recording comes back with the outermost end, as
// the client left it with EnableUndo.
void CYorlVector::AutomationBracket(bool before) {
    // The old depth counts on entry and the new one on exit, so two nested pairs give 0, 1, 1, 0
    // and only the outermost calls reach the library. The counter moves even without automation,
    // which keeps pairs matched if the mode changes in between. Calls must come in pairs.
    const int depth = before ? m_bracketDepth++ : --m_bracketDepth;
    // The start turns recording off. The outermost end turns it on again unless the client
    // switched undo off itself.
    if (depth == 0 && AutomationLive())
        YXV_AUT(m_libs, SetUndoEnabled)(H(m_aut), before || !m_clientUndo ? 0 : 1);
}

void CYorlVector::AutomationUndoNode() {
    if (AutomationLive()) YXV_AUT(m_libs, AddUndoNode)(H(m_aut), 0);
}

void CYorlVector::FocusToContainer() {
    if (!AutomationLive() || !m_containerHelper) return;
    // The cast holds because put_VectorUserMode is the one place that sets this pointer, and it
    // stores a ContainerHelper.
    HCONTAINER c = static_cast<ContainerHelper *>(m_containerHelper)->Handle();
    if (c) YXV_AUT(m_libs, SetActiveContainer)(H(m_aut), c);
}

void CYorlVector::AutomationOff() {
    // Gives up the control's reference only; a client that holds the object keeps it alive.
    if (m_automationHelper) m_automationHelper->Release();
    m_automationHelper = nullptr;
    if (m_containerHelper) {
        // Drop is called outright because the release need not destroy a helper that a client
        // still holds. It must also run before the automation is freed below, since it unregisters
        // the container there.
        static_cast<ContainerHelper *>(m_containerHelper)->Drop();
        m_containerHelper->Release();
    }
    m_containerHelper = nullptr;
    if (m_libs.automation && m_aut) YXV_AUT(m_libs, Free)(H(m_aut));
    m_aut = nullptr;
    m_autOn = false;
    // Recording counts as on for the next automation, whatever the client chose for this one.
    m_clientUndo = true;
}

HRESULT CYorlVector::get_VectorUserMode(tagVectorUserModeConstants *p) {
    // Reports the switch itself, not whether both helpers could be made.
    if (!p) return E_POINTER;
    *p = m_autOn ? VECTOR_USERMODE_AUTO : VECTOR_USERMODE_MANUAL;
    return S_OK;
}

HRESULT CYorlVector::put_VectorUserMode(tagVectorUserModeConstants v) {
    if (v == VECTOR_USERMODE_MANUAL) {
        // Switching off twice does nothing, and so does switching on twice below, where the
        // existing handle and helpers are kept.
        if (m_autOn) AutomationOff();
        return S_OK;
    }
    if (v != VECTOR_USERMODE_AUTO) return Reject(nullptr);
    if (m_autOn) return S_OK;
    if (!m_libs.automation) return Report(0, nullptr);
    HAUTOMATION h = nullptr;
    // The status of Init is not read; the handle and the validity check decide.
    YXV_AUT(m_libs, Init)(&h);
    if (!h || !YXV_AUT(m_libs, IsValid)(h)) return Reject(nullptr);
    const int s = YXV_AUT(m_libs, Create)(h, AUTOMATION_MODE_VECTOR, 0);
    if (s != 1) {
        // No member has been set yet, so freeing the handle is all that a refused Create needs.
        YXV_AUT(m_libs, Free)(h);
        return Report(s, nullptr);
    }
    m_aut = h;
    // The mode counts as on from here. A later return, for instance for want of a window, leaves
    // the automation and the helpers made so far in place, and AutomationOff copes with either
    // helper being null.
    m_autOn = true;
    auto *props = new (std::nothrow) AutomationHelper(nullptr);
    if (!props) return Report(0, nullptr);
    // The properties helper needs no window, so it is made first and exists even when the
    // container can't be.
    props->Init(this, m_enableErrors, m_aut, &m_vec);
    m_automationHelper = props;
    HWND w = Window();
    if (!w || !AutomationLive()) return Reject(nullptr);
    auto *c = new (std::nothrow) ContainerHelper(nullptr);
    if (!c) return Report(0, nullptr);
    // The pointer takes over the new object's first reference, which AutomationOff releases.
    m_containerHelper = c;
    c->Init(this, w, m_enableErrors, m_aut, &m_vec);
    return S_OK;
}

HRESULT CYorlVector::get_AutoContainer(IYxVectorContainer **p) {
    YXV_DESIGN_GET(p);
    *p = nullptr;
    // The helper is handed out only in automation mode. The AddRef below gives the client a
    // reference of its own, so it may keep the object after the mode is switched off.
    if (!AutomationLive() || !m_autOn || !m_containerHelper) return Reject(nullptr);
    m_containerHelper->AddRef();
    *p = m_containerHelper;
    return S_OK;
}

HRESULT CYorlVector::get_AutomationProps(IYxVectorAutomation **p) {
    YXV_DESIGN_GET(p);
    *p = nullptr;
    if (!AutomationLive() || !m_autOn || !m_automationHelper) return Reject(nullptr);
    m_automationHelper->AddRef();
    *p = m_automationHelper;
    return S_OK;
}

HRESULT CYorlVector::get_ToolbarControl(IDispatch **p) {
    YXV_DESIGN_GET(p);
    *p = m_toolbarCtl;
    if (m_toolbarCtl) m_toolbarCtl->AddRef();
    return S_OK;
}

namespace {
// IYorlToolBar, the tool bar control's interface (controls/toolbar/toolbar.idl)
const IID kIID_IYorlToolBar = {0xCFF9A705, 0xC4CF, 0x4090, {0xA5, 0x32, 0xC9, 0x2E, 0x06, 0x91, 0x7E, 0x7B}};
} // namespace

// The tool bar control's hToolbar is a token of its tool bar handle: an
// integer that is no such token names no tool bar.
HRESULT CYorlVector::put_ToolbarControl(IDispatch *v) {
    // The old tool bar goes first, so a rejected new one leaves none set, and null simply clears
    // it.
    if (m_toolbarCtl) m_toolbarCtl->Release();
    m_toolbarCtl = nullptr;
    if (!v) return S_OK;
    // The query serves only as a type test. The pointer is released at once, and the property is
    // read late bound through v.
    IUnknown *tb = nullptr;
    if (!AutomationLive() || FAILED(v->QueryInterface(kIID_IYorlToolBar, reinterpret_cast<void **>(&tb))) || !tb)
        return Reject(nullptr);
    tb->Release();
    VARIANT r;
    VariantInit(&r);
    DISPPARAMS none{};
    DISPID id = 0;
    OLECHAR name[] = u"hToolbar";
    LPOLESTR names[] = {name};
    LONG token = 0;
    // Name lookup, property read and conversion to a 32-bit integer must all succeed; otherwise
    // token stays 0 and the lookup below decides.
    if (SUCCEEDED(v->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) &&
        SUCCEEDED(v->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr)) &&
        SUCCEEDED(VariantChangeType(&r, &r, 0, VT_I4)))
        token = r.lVal;
    // Needed on each path, since the value that came back may own a string or an object.
    VariantClear(&r);
    auto *handle = static_cast<HTOOLBAR>(YxComPointerLookup(yxcom::kTokenToolbar, token));
    if (!handle) return Reject(nullptr);
    // The reference is taken only once the token has named a tool bar. The control then stays set
    // even if SetToolbar refuses the handle; the client learns of that from the result.
    v->AddRef();
    m_toolbarCtl = v;
    m_toolbarToken = token;
    return Report(YXV_AUT(m_libs, SetToolbar)(H(m_aut), handle), nullptr);
}

HRESULT CYorlVector::get_UndoLevel(LONG *p) {
    YXV_DESIGN_GET(p);
    // A live automation is the authority and refreshes the kept level. If it refuses, the client
    // gets a failure when Report yields one, and otherwise the kept level with S_OK.
    if (AutomationLive()) {
        uint32_t level = 0;
        const int s = YXV_AUT(m_libs, GetUndoLevel)(H(m_aut), &level);
        if (s != 1) {
            const HRESULT hr = Report(s, nullptr);
            if (FAILED(hr)) return hr;
        } else {
            m_undoLevel = static_cast<LONG>(level);
        }
    }
    *p = m_undoLevel;
    return S_OK;
}

HRESULT CYorlVector::put_UndoLevel(LONG v) {
    // Kept even without automation, where the call succeeds and the getter returns this value. The
    // cast below makes a negative level very large: -1 becomes 4294967295.
    m_undoLevel = v;
    if (!AutomationLive()) return S_OK;
    return Report(YXV_AUT(m_libs, SetUndoLevel)(H(m_aut), static_cast<uint32_t>(v)), nullptr);
}

HRESULT CYorlVector::CanUndo(VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = VARIANT_FALSE;
    // The answer has been set to false by now, so a rejected or failed query still leaves a
    // defined value.
    if (!AutomationLive()) return Reject(nullptr);
    int can = 0;
    const int s = YXV_AUT(m_libs, CanUndo)(H(m_aut), &can);
    if (s != 1) return Report(s, nullptr);
    *pRet = can ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CYorlVector::CanRedo(VARIANT_BOOL *pRet) {
    if (!pRet) return E_POINTER;
    *pRet = VARIANT_FALSE;
    if (!AutomationLive()) return Reject(nullptr);
    int can = 0;
    const int s = YXV_AUT(m_libs, CanRedo)(H(m_aut), &can);
    if (s != 1) return Report(s, nullptr);
    *pRet = can ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Each command follows one pattern: reject without a live automation, otherwise pass the flags
// unchanged as unsigned bits and report the library's status.
#define YXV_AUT_COMMAND(Member, Entry)                                                                               \
    HRESULT CYorlVector::Member(LONG nFlags, SHORT *pRet) {                                                          \
        if (!AutomationLive()) return Reject(pRet);                                                                  \
        return Report(YXV_AUT(m_libs, Entry)(H(m_aut), static_cast<uint32_t>(nFlags)), pRet);                       \
    }
// The member and entry names differ for the Auto commands, and AutoRender runs the library's
// Print.
YXV_AUT_COMMAND(Undo, Undo)
YXV_AUT_COMMAND(Redo, Redo)
YXV_AUT_COMMAND(AddUndoNode, AddUndoNode)
YXV_AUT_COMMAND(AutoCut, Cut)
YXV_AUT_COMMAND(AutoCopy, Copy)
YXV_AUT_COMMAND(AutoPaste, Paste)
YXV_AUT_COMMAND(AutoDelete, Delete)
YXV_AUT_COMMAND(AutoRender, Print)
#undef YXV_AUT_COMMAND

HRESULT CYorlVector::EnableUndo(VARIANT_BOOL bEnable, SHORT *pRet) {
    if (!AutomationLive()) return Reject(pRet);
    const int s = YXV_AUT(m_libs, SetUndoEnabled)(H(m_aut), bEnable ? 1 : 0);
    // Recorded only when the library accepts, because AutomationBracket restores this choice at
    // its outermost end.
    if (s == 1) m_clientUndo = bEnable != 0;
    return Report(s, pRet);
}

HRESULT CYorlVector::AutoSelect(tagVectorAutomationSelType sel, LONG nFlags, SHORT *pRet) {
    if (!AutomationLive()) return Reject(pRet);
    return Report(YXV_AUT(m_libs, Select)(H(m_aut), static_cast<AUTOMATIONSELECT>(sel), static_cast<uint32_t>(nFlags)),
                  pRet);
}

// Only a live object token that a wrapper handed out names an object.
HRESULT CYorlVector::AutoEditObject(LONG hObject, SHORT *pRet) {
    // The lookup asks for the object kind, so a token of another kind, such as a container's, is
    // no match. The number is not used as an address.
    auto *obj = static_cast<_VECTOROBJECT *>(YxComPointerLookup(yxcom::kTokenVecObject, hObject));
    if (!AutomationLive() || !obj) return Reject(pRet);
    const int s = YXV_AUT(m_libs, EditVectorObject)(H(m_aut), obj);
    // Drawn again only after a successful edit.
    if (s == 1) Repaint();
    return Report(s, pRet);
}

HRESULT CYorlVector::AutoPoint(LONG index, int axis, DOUBLE *p) {
    YXV_DESIGN_GET(p);
    // The points are those of the last drawing event that carried any. Before the first one, or
    // after a failed copy, there is no block and the answer is -1.
    if (!m_points) return Report(-1, nullptr);
    if (index < 0 || index >= m_pointCount) return Reject(nullptr);
    // The block is movable, so its address holds only between lock and unlock; the value is copied
    // out before the unlock.
    const auto *pts = static_cast<const _VECTORPOINT *>(GlobalLock(m_points));
    if (!pts) return Report(-1, nullptr);
    const _VECTORPOINT &pt = pts[index];
    *p = axis == 0 ? pt.x : axis == 1 ? pt.y : pt.z;
    GlobalUnlock(m_points);
    return S_OK;
}
// The axis numbers are private to these three: 0 is x, 1 is y and anything else is z.
HRESULT CYorlVector::get_AutoPointX(LONG nIndex, DOUBLE *p) { return AutoPoint(nIndex, 0, p); }
HRESULT CYorlVector::get_AutoPointY(LONG nIndex, DOUBLE *p) { return AutoPoint(nIndex, 1, p); }
HRESULT CYorlVector::get_AutoPointZ(LONG nIndex, DOUBLE *p) { return AutoPoint(nIndex, 2, p); }
HRESULT CYorlVector::get_AutoPointCount(LONG *p) {
    YXV_DESIGN_GET(p);
    // Tests the block and not the count, because an empty polyline leaves a block with a count of
    // 0, which is a valid answer.
    if (!m_points) return Report(-1, nullptr);
    *p = m_pointCount;
    return S_OK;
}
// These getters return what OnContainer stored last. A value stays until an event of its own kind
// replaces it, so the radius read after a text event is that of the last arc.
#define YXV_AUT_VALUE(Member, T, expr)                                                                               \
    HRESULT CYorlVector::Member(T *p) {                                                                              \
        YXV_DESIGN_GET(p);                                                                                           \
        *p = (expr);                                                                                                 \
        return S_OK;                                                                                                 \
    }
YXV_AUT_VALUE(get_AutoRadius, DOUBLE, m_radius)
YXV_AUT_VALUE(get_AutoStartAngle, DOUBLE, m_startAngle)
YXV_AUT_VALUE(get_AutoSweepAngle, DOUBLE, m_sweepAngle)
YXV_AUT_VALUE(get_AutoStringLeft, LONG, m_autRect.left)
YXV_AUT_VALUE(get_AutoStringTop, LONG, m_autRect.top)
YXV_AUT_VALUE(get_AutoStringWidth, LONG, m_autRect.right - m_autRect.left)
YXV_AUT_VALUE(get_AutoStringHeight, LONG, m_autRect.bottom - m_autRect.top)
#undef YXV_AUT_VALUE
HRESULT CYorlVector::get_AutoString(BSTR *p) {
    // The client gets its own copy to free. The length is taken from the string itself, and null
    // comes back before the first text event.
    YXV_DESIGN_GET(p);
    *p = m_autString ? SysAllocStringLen(m_autString, SysStringLen(m_autString)) : nullptr;
    return S_OK;
}

int CYorlVector::OnContainer(int type, void *data) {
    if (type == CONTAINER_EVENT_ERROR) {
        // For an error the data argument is the status itself, not an address. Taken from 20000 it
        // gives the event's code, so -13 is fired as 20013.
        const int n = static_cast<int>(reinterpret_cast<intptr_t>(data));
        _YorlVectorEventsFire::VectorContainer(Events(), 2, 0, 0, static_cast<SHORT>(20000 - n));
        if (HWND w = Window()) InvalidateRect(w, nullptr, FALSE);
        return 1;
    }
    if (type != CONTAINER_EVENT_DRAW || !data) return 1;
    const auto *d = static_cast<const _CONTAINEROBJECTDATA *>(data);
    const int kind = static_cast<int>(d->nObjectType);
    // Rejecting kinds outside the range first lets the default case below treat whatever remains
    // as a shape of two points.
    if (kind < CONTAINER_OBJECT_TYPE_POINT || kind > CONTAINER_OBJECT_TYPE_TEXT || !d->pObjectData) return 1;
    const _VECTORPOINT *src = nullptr;
    LONG count = 0;
    switch (kind) {
    case CONTAINER_OBJECT_TYPE_POINT:
        src = static_cast<const _CONTAINERPOINTSDATA *>(d->pObjectData)->pt;
        count = 1;
        break;
    case CONTAINER_OBJECT_TYPE_POLYLINE: {
        const auto *pl = static_cast<const _CONTAINERPOLYLINEDATA *>(d->pObjectData);
        src = pl->pPoints;
        // A missing array or a negative count becomes 0, so the size computed below cannot wrap to
        // a huge value.
        count = pl->pPoints && pl->nCount > 0 ? pl->nCount : 0;
        break;
    }
    case CONTAINER_OBJECT_TYPE_ARC: {
        const auto *arc = static_cast<const _CONTAINERARCDATA *>(d->pObjectData);
        // The centre stands in for the point list, so AutoPointX and its siblings return it;
        // radius and angles are kept apart.
        src = &arc->ptCenter;
        count = 1;
        m_radius = arc->dRadius;
        m_startAngle = arc->dStartAngle;
        m_sweepAngle = arc->dSweepAngle;
        break;
    }
    case CONTAINER_OBJECT_TYPE_TEXT: {
        const auto *t = static_cast<const _CONTAINERTEXTDATA *>(d->pObjectData);
        // The previous text is freed before its pointer is overwritten. src stays null for text,
        // so the points of the object before it remain readable.
        SysFreeString(m_autString);
        std::u16string w;
        // Ends at the given length or at a NUL, whichever comes first; a null pointer gives an
        // empty string.
        for (int i = 0; t->pszText && i < t->nLength && t->pszText[i]; ++i)
            w += char16_t(static_cast<unsigned char>(t->pszText[i]));
        m_autString = SysAllocStringLen(w.data(), UINT(w.size()));
        m_autRect = t->rcText;
        break;
    }
    default:
        // Remaining shapes are described by two points, read from the start of the same array that
        // a single point uses.
        src = static_cast<const _CONTAINERPOINTSDATA *>(d->pObjectData)->pt;
        count = 2;
        break;
    }
    if (src) {
        // At least one point's room is asked for, even for a count of 0: a movable block of no
        // bytes can't be locked, and an empty polyline would look like a failed allocation.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(_VECTORPOINT) * size_t(count ? count : 1));
        void *p = block ? GlobalLock(block) : nullptr;
        // The source may not be touched by this: the new block is separate, and the old one is
        // freed whether or not the new one could be had. On failure the client sees no points
        // instead of those of an earlier object.
        if (m_points) GlobalFree(m_points);
        m_points = nullptr;
        m_pointCount = 0;
        if (!p) {
            if (block) GlobalFree(block);
            Report(-1, nullptr);
        } else {
            std::memcpy(p, src, sizeof(_VECTORPOINT) * size_t(count));
            GlobalUnlock(block);
            m_points = block;
            m_pointCount = count;
        }
    }
    // Fired last, so a client that reads the points, text or angles inside its handler gets the
    // values of this object.
    _YorlVectorEventsFire::VectorContainer(Events(), 0, static_cast<SHORT>(kind), static_cast<SHORT>(d->nState), 0);
    return 1;
}

} // namespace yxvector

int ContainerCB(HCONTAINER, CONTAINEREVENTTYPE nEvent, void *pData, void *pUser) {
    using yxvector::CYorlVector;
    // Reverses the widening done in ContainerHelper::Init. When the token finds no control, the
    // event is answered with 1, as OnContainer answers the ones it ignores.
    CYorlVector *ctl = CYorlVector::FromToken(static_cast<LONG>(reinterpret_cast<intptr_t>(pUser)));
    return ctl ? ctl->OnContainer(nEvent, pData) : 1;
}
