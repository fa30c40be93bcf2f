// A server on the frame: the raster server's two rows over classes of its
// own, a control row and a property-page row (a build without the type
// library cannot register its control). The first class fires Pinged
// for Ping and tells whether Reached came through the generic Invoke.
#include "frametest.h"

#include "server.h"

#include <string>

namespace {

class Thing final : public YxComObjectRoot,
                    public YxComDispatchImpl<IYxFrameThing>,
                    public YxComPointContainer,
                    public YxComClassInfo {
public:
    static constexpr bool kAggregatable = true;
    explicit Thing(IUnknown *outer)
        : YxComObjectRoot(outer), YxComClassInfo(&YxComCoClass_FrameThing), m_events(this, DIID__YxFrameThingEvents) {
        // The container learns of the connection point here, in the body, once m_events has been
        // constructed.
        SetPoints({&m_events});
    }
    ~Thing() override { m_events.UnadviseAll(); }
    YX_COM_IUNKNOWN

    HRESULT Ping(LONG n) override {
        // The remainder of a negative number is negative in C++, so 10 is added before the second
        // remainder: -3 gives the digit 7, and 12 gives 2.
        const std::u16string t = u"ping " + std::u16string(1, static_cast<char16_t>(u'0' + (n % 10 + 10) % 10));
        BSTR text = SysAllocString(t.c_str());
        const HRESULT hr = _YxFrameThingEventsFire::Pinged(m_events, n, text);
        // The string stays ours through the call and is freed whether or not firing succeeded; hr
        // was saved first.
        SysFreeString(text);
        return hr;
    }
    HRESULT Reached(LONG *record, VARIANT_BOOL *pRet) override {
        // Checked before the record is touched, so a refused call changes nothing. A null record,
        // by contrast, is accepted and skipped.
        if (!pRet) return E_POINTER;
        const bool script = ReachedByInvoke(2);
        // a vtable caller's record is written, a script's value left alone
        if (record && !script) *record += 1;
        *pRet = script ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

protected:
    // Each cast picks the base whose vtable the caller expects, as the bases lie at different
    // addresses in the object. IProvideClassInfo2 extends IProvideClassInfo, so one pointer
    // answers both; an unknown interface gives null.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYxFrameThing) return static_cast<IYxFrameThing *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
        return nullptr;
    }

private:
    YxComConnectionPoint m_events;
};

HRESULT CreateThing(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<Thing>(outer, iid, ppv); }

// The versionless key and its ID differ on purpose of the two tokens, VERSIONLESS and
// VERSIONLESS_ID, which would otherwise hold the same value. The icon index -1 leaves DefaultIcon
// out, while toolbox index 1 writes ToolboxBitmap32.
const yxcom::ClassRow kControlRow = {"FrameControl", yxcom::ClassScript::Control, u"Yorvex Frame Test Control",
                                     u"YxFrameTest.Control.121", u"YxFrameTest.ControlKey", u"YxFrameTest.Control",
                                     u"Apartment", 0, 132497, 1, -1};
// A page with no versionless names, but with both resource indexes set, so its script has
// ToolboxBitmap32 and DefaultIcon.
const yxcom::ClassRow kPageRow = {"FramePage", yxcom::ClassScript::PropertyPage, u"Yorvex Frame Test Page",
                                  u"YxFrameTest.Page.121", nullptr, nullptr, u"Apartment", 0, 0, 1, 2};

// Every class ID creates the same Thing; the rows differ only in how they register. The null row
// ends the walk in ServerFrame.
const yxcom::ServerClass kClasses[] = {{&yxcom::kRasterRow, &CLSID_FrameThing, CreateThing},
                                       {&yxcom::kRasterFactoryRow, &CLSID_FrameOther, CreateThing},
                                       {&kControlRow, &CLSID_FrameControl, CreateThing},
                                       {&kPageRow, &CLSID_FramePage, CreateThing},
                                       {nullptr, nullptr, nullptr}};
#if defined(YX_FRAMETEST_KEEP_TYPELIB)
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxFrameTest, yxcom::Unregistration::KeepTypeLib};
#elif defined(YX_FRAMETEST_NO_TYPELIB)
// Without a library no token table gets a LIB value, yet the control's script still names
// %VER_LIB_UID%.
const yxcom::ServerDesc kServer = {kClasses, nullptr, yxcom::Unregistration::TypeLibToo};
#else
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxFrameTest, yxcom::Unregistration::TypeLibToo};
#endif

} // namespace

// The frame is built on the first call that needs it and keeps the class ID pointers, so the
// tables above must have static lifetime.
YXCOM_DEFINE_SERVER(kServer)
