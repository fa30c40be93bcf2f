// yxcomtest.so: a server over the test type library, for the C++, C and
// Python clients of the COM layer's tests: an automation object and a
// control on the control frame.
#include "yxcomtest.h"

#include <yx/yxcomctl.h>

#include <cmath>
#include <cstring>
#include <string>

// Implements two COM classes, an automation object and a visual control, with the registration
// data and exported functions through which clients reach them. A class request enters at
// DllGetClassObject, is looked up in kClasses and ends in YxComCreate, which builds the object;
// later calls arrive through the interfaces that its QueryItf hands out. Objects own the strings,
// arrays and interface references they store, give out copies or counted references, and report
// back to clients through connection points. In each class one DoPropExchange both loads and saves
// the persistent state, so its calls describe the stored format for both directions.
YX_COM_DEFINE_MODULE()

namespace {

// One script covers both classes. The names between percent signs are replaced at registration;
// CTLCLSID and MISC get their values from kExtra below. In registrar scripts NoRemove keeps the
// shared CLSID key when the server is unregistered, while ForceRemove makes each class key start
// afresh.
const char kScript[] = R"(HKCR
{
    YxCom.Test.1 = s 'Yorvex COM test object'
    {
        CLSID = s '%CLSID%'
    }
    YxCom.Test = s 'Yorvex COM test object'
    {
        CLSID = s '%CLSID%'
        CurVer = s 'YxCom.Test.1'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s 'Yorvex COM test object'
        {
            ProgID = s 'YxCom.Test.1'
            VersionIndependentProgID = s 'YxCom.Test'
            Programmable
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            TypeLib = s '%LIBID%'
            Version = s '1.2'
        }
        ForceRemove %CTLCLSID% = s 'Yorvex COM test control'
        {
            ProgID = s 'YxCom.TestCtl.1'
            Control
            InprocServer32 = s '%MODULE%'
            {
                val ThreadingModel = s 'Apartment'
            }
            MiscStatus = s '0'
            {
                '1' = s '%MISC%'
            }
            TypeLib = s '%LIBID%'
            Version = s '1.2'
        }
    }
    YxCom.TestCtl.1 = s 'Yorvex COM test control'
    {
        CLSID = s '%CTLCLSID%'
    }
}
)";

std::u16string YxComUtf16(const std::string &s) {
    // UTF-8 to UTF-16
    std::u16string out;
    // The lead byte tells how many continuation bytes follow, and each of them adds six bits. E2
    // 82 AC gives 2, then 0x82, then 0x20AC. The index is advanced inside the body, and the inner
    // loop also stops at the end of the string, so a cut-off sequence does not read past it.
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // Strips the length marker from the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two
        // or three further bytes.
        if (extra) cp = c & (0x3F >> extra);
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            // Code points above 0xFFFF need a surrogate pair. 0x1F600 less 0x10000 is 0xF600; its
            // upper ten bits give 0xD83D and its lower ten 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// A null BSTR means the empty string. The stored length is used rather than a terminator, so
// embedded zeros survive.
std::u16string Text(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

// IDispatch is reachable through two bases here, and QueryItf settles on the one of IYxComTest. A
// client that holds the dual interface and asks for IDispatch therefore calls the large property
// set by name, not Counter and Scale.
class Test final : public YxComObjectRoot,
                   public YxComDispatchImpl<IYxComTest>,
                   public YxComDispatchImpl<IYxComTestDual>,
                   public YxComPointContainer,
                   public YxComClassInfo,
                   public YxComPersist,
                   public ISupportErrorInfo {
public:
    static constexpr bool kAggregatable = true;
    explicit Test(IUnknown *outer)
        : YxComObjectRoot(outer), YxComClassInfo(&YxComCoClass_YxComTest), YxComPersist(&CLSID_YxComTest),
          m_events(this, DIID_IYxComTestEvents),
          m_notify(this, IID_IPropertyNotifySink) {
        // One point carries the object's own events, the other the property change notices that
        // the setters send.
        SetPoints({&m_events, &m_notify});
        // m_any, m_dec and m_cells have no initializers of their own, so they are set here.
        // VariantInit matters most: VariantCopy clears its target first and would otherwise act on
        // garbage.
        VariantInit(&m_any);
        std::memset(&m_dec, 0, sizeof m_dec);
        for (auto &row : m_cells)
            for (LONG &c : row) c = 0;
    }
    ~Test() override {
        // Sinks are let go before any state is freed. The string, variant and array calls below
        // accept empty values, so only the two interface pointers need a test.
        m_events.UnadviseAll();
        m_notify.UnadviseAll();
        VariantClear(&m_any);
        SysFreeString(m_text);
        if (m_object) m_object->Release();
        if (m_unknown) m_unknown->Release();
        SafeArrayDestroy(m_numbers);
        for (BSTR &b : m_items) SysFreeString(b);
    }
    YX_COM_IUNKNOWN

#define YX_SIMPLE(Name, Type, member, id)                                                                        \
    HRESULT get_##Name(Type *p) override { return p ? (*p = member, S_OK) : E_POINTER; }                         \
    HRESULT put_##Name(Type v) override {                                                                        \
        member = v;                                                                                              \
        m_notify.FireOnChanged(id);                                                                              \
        return S_OK;                                                                                             \
    }
    YX_SIMPLE(Value, LONG, m_value, 0)
    YX_SIMPLE(ShortValue, SHORT, m_short, 1)
    YX_SIMPLE(LongValue, LONG, m_long, 2)
    YX_SIMPLE(FloatValue, FLOAT, m_float, 3)
    YX_SIMPLE(DoubleValue, DOUBLE, m_double, 4)
    YX_SIMPLE(CurrencyValue, CY, m_cy, 5)
    YX_SIMPLE(DateValue, DATE, m_date, 6)
    YX_SIMPLE(ErrorValue, SCODE, m_scode, 9)
    YX_SIMPLE(Flag, VARIANT_BOOL, m_flag, 10)
    YX_SIMPLE(DecimalValue, DECIMAL, m_dec, 13)
    YX_SIMPLE(CharValue, CHAR, m_char, 14)
    YX_SIMPLE(ByteValue, BYTE, m_byte, 15)
    YX_SIMPLE(UShortValue, USHORT, m_ushort, 16)
    YX_SIMPLE(ULongValue, ULONG, m_ulong, 17)
    YX_SIMPLE(HyperValue, LONGLONG, m_hyper, 18)
    YX_SIMPLE(UHyperValue, ULONGLONG, m_uhyper, 19)
    YX_SIMPLE(IntValue, INT, m_int, 20)
    YX_SIMPLE(UIntValue, UINT, m_uint, 21)
    YX_SIMPLE(Color, OLE_COLOR, m_color, 22)
    YX_SIMPLE(AnnUndoEnable, VARIANT_BOOL, m_undo, 26)
#undef YX_SIMPLE
    HRESULT get_Shape(YxShape *p) override { return p ? (*p = m_shape, S_OK) : E_POINTER; }
    HRESULT put_Shape(YxShape v) override {
        // The enum arrives as a plain integer and could hold anything, so only the four named
        // shapes pass. A rejected value leaves m_shape as it was.
        if (v != shapeNone && v != shapeSquare && v != shapeCircle && v != shapeStar)
            return YxComRaise(CTL_E_INVALIDPROPERTYVALUE, u"YxCom.Test", u"Invalid property value");
        m_shape = v;
        return S_OK;
    }
    // The caller receives its own copy and must free it. Text that was never set is a null BSTR of
    // length 0 and comes back as an empty string.
    HRESULT get_Text(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = SysAllocStringLen(m_text, SysStringLen(m_text));
        return S_OK;
    }
    HRESULT put_Text(BSTR v) override {
        // Sinks are asked before anything changes, and a single refusal ends the put with the old
        // text kept. The change notice goes out after the store, so a sink that reads the property
        // back sees the new text.
        if (m_notify.FireOnRequestEdit(7) == S_FALSE) return YxComRaise(E_ACCESSDENIED, u"YxCom.Test", u"Edit refused");
        SysReAllocStringLen(&m_text, v, SysStringLen(v));
        m_notify.FireOnChanged(7);
        return S_OK;
    }
    HRESULT get_Object(IDispatch **p) override { return GetItf(m_object, p); }
    HRESULT put_Object(IDispatch *v) override { return PutItf(m_object, v); }
    HRESULT get_Unknown(IUnknown **p) override { return GetItf(m_unknown, p); }
    HRESULT put_Unknown(IUnknown *v) override { return PutItf(m_unknown, v); }
    // VariantCopy clears the target first, so the caller must pass an initialized variant.
    HRESULT get_Any(VARIANT *p) override { return p ? VariantCopy(p, &m_any) : E_POINTER; }
    // v still belongs to the caller; m_any gets its own copy of a string or array, or its own
    // reference to an object.
    HRESULT put_Any(VARIANT v) override { return VariantCopy(&m_any, &v); }
    HRESULT get_ReadOnlyValue(LONG *p) override { return p ? (*p = 42, S_OK) : E_POINTER; }
    HRESULT get_Numbers(SAFEARRAY **p) override {
        if (!p) return E_POINTER;
        return SafeArrayCopy(m_numbers, p);
    }
    HRESULT put_Numbers(SAFEARRAY *v) override {
        SAFEARRAY *copy = nullptr;
        // The copy is made before the old array is destroyed, so a failure leaves the property
        // unchanged.
        HRESULT hr = SafeArrayCopy(v, &copy);
        if (FAILED(hr)) return hr;
        SafeArrayDestroy(m_numbers);
        m_numbers = copy;
        return S_OK;
    }

    HRESULT Add(LONG a, VARIANT b, LONG c, LONG *r) override {
        LONG bv = 0;
        // An omitted optional argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND and counts as
        // 0, so Add(1, omitted, 3) is 4. Anything else is converted: with the text "2" the result
        // is 6.
        if (!(b.vt == VT_ERROR && b.scode == DISP_E_PARAMNOTFOUND)) {
            VARIANT t;
            VariantInit(&t);
            HRESULT hr = VariantChangeType(&t, &b, 0, VT_I4);
            if (FAILED(hr)) return YxComRaise(hr, u"YxCom.Test", u"b is not a number");
            // A VT_I4 variant owns no memory, so t needs no clearing.
            bv = t.lVal;
        }
        *r = a + bv + c;
        return S_OK;
    }
    // Changes all three arguments in place: 5, "abc" and 2 become -5, "cba" and the double 4.
    HRESULT Swap(SHORT *a, BSTR *b, VARIANT *c) override {
        *a = static_cast<SHORT>(-*a);
        // Text makes a copy, so the caller's string can be freed before its replacement is
        // allocated.
        std::u16string s = Text(*b);
        s = std::u16string(s.rbegin(), s.rend());
        SysFreeString(*b);
        *b = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        VARIANT t;
        VariantInit(&t);
        // A value that cannot be read as a number is left untouched, and the call still succeeds.
        if (SUCCEEDED(VariantChangeType(&t, c, 0, VT_R8))) {
            t.dblVal *= 2;
            VariantClear(c);
            *c = t;
        }
        return S_OK;
    }
    HRESULT get_Cell(SHORT row, SHORT col, LONG *r) override {
        // Both indices are signed, so the lower bound is tested too. The check comes before any
        // access to the 4 by 4 table.
        if (row < 0 || row > 3 || col < 0 || col > 3)
            return YxComRaise(CTL_E_INVALIDPROPERTYARRAYINDEX, u"YxCom.Test", u"Invalid property array index");
        *r = m_cells[row][col];
        return S_OK;
    }
    HRESULT put_Cell(SHORT row, SHORT col, LONG v) override {
        if (row < 0 || row > 3 || col < 0 || col > 3)
            return YxComRaise(CTL_E_INVALIDPROPERTYARRAYINDEX, u"YxCom.Test", u"Invalid property array index");
        m_cells[row][col] = v;
        return S_OK;
    }
    HRESULT get_Item(LONG i, BSTR *r) override {
        if (i < 0 || i > 7) return YxComRaise(CTL_E_INVALIDPROPERTYARRAYINDEX, u"YxCom.Test", u"Invalid property array index");
        *r = SysAllocStringLen(m_items[i], SysStringLen(m_items[i]));
        return S_OK;
    }
    HRESULT put_Item(LONG i, BSTR v) override {
        if (i < 0 || i > 7) return YxComRaise(CTL_E_INVALIDPROPERTYARRAYINDEX, u"YxCom.Test", u"Invalid property array index");
        // Reallocates this slot's own string; the caller keeps v.
        SysReAllocStringLen(&m_items[i], v, SysStringLen(v));
        return S_OK;
    }
    HRESULT Fail(LONG number, BSTR description) override {
        // Maps a control error number to its HRESULT: 380 becomes CTL_E_INVALIDPROPERTYVALUE. A
        // null description is raised as empty text.
        return YxComRaise(YX_CTL_E(number), u"YxCom.Test", description ? description : u"");
    }
    HRESULT FireEvents(LONG count) override {
        // Each round sends Click, Changed, KeyDown and Values in that order, which clients can
        // rely on when they check ids. A count of zero or less sends nothing.
        for (LONG i = 0; i < count; ++i) {
            IYxComTestEventsFire::Click(m_events);
            BSTR name = SysAllocString(u"changed");
            IYxComTestEventsFire::Changed(m_events, i, name);
            // The string is an input argument for the sinks, so it stays ours to free once the
            // event has been sent.
            SysFreeString(name);
            // Passed by address so that a sink may replace it. The first round starts with 65, and
            // m_lastKey keeps what the sinks left there.
            SHORT key = static_cast<SHORT>(65 + i);
            IYxComTestEventsFire::KeyDown(m_events, &key, 1);
            m_lastKey = key;
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = i * 10;
            IYxComTestEventsFire::Values(m_events, v, 0.5 * i);
        }
        return S_OK;
    }
    HRESULT Concat(BSTR a, BSTR sep, BSTR b, BSTR *r) override {
        const std::u16string s = Text(a) + Text(sep) + Text(b);
        *r = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        return S_OK;
    }
    HRESULT MakeArray(LONG count, SAFEARRAY **r) override {
        if (count < 0 || count > 1000) return YxComRaise(E_INVALIDARG, u"YxCom.Test", u"Bad count");
        // The lower bound is 1, not 0. A count of 3 gives elements 1 to 3 holding 0, "odd" and 2.
        SAFEARRAY *sa = SafeArrayCreateVector(VT_VARIANT, 1, static_cast<ULONG>(count));
        if (!sa) return E_OUTOFMEMORY;
        for (LONG i = 0; i < count; ++i) {
            VARIANT v;
            VariantInit(&v);
            if (i % 2) {
                v.vt = VT_BSTR;
                v.bstrVal = SysAllocString(u"odd");
            } else {
                v.vt = VT_I4;
                v.lVal = i;
            }
            LONG ix = i + 1;
            SafeArrayPutElement(sa, &ix, &v);
            // SafeArrayPutElement stored its own copy, so the local string has to be freed here.
            VariantClear(&v);
        }
        *r = sa;
        return S_OK;
    }
    HRESULT SumArray(SAFEARRAY *values, LONG *r) override {
        LONG lo, hi;
        if (!values || SafeArrayGetDim(values) != 1 || FAILED(SafeArrayGetLBound(values, 1, &lo)) ||
            FAILED(SafeArrayGetUBound(values, 1, &hi)))
            return YxComRaise(E_INVALIDARG, u"YxCom.Test", u"Not a vector");
        LONG sum = 0;
        // Walks the array's own bounds, since a lower bound need not be 0. An empty vector has its
        // upper bound one below the lower, so the loop is skipped and the sum is 0.
        for (LONG i = lo; i <= hi; ++i) {
            LONG v = 0;
            if (FAILED(SafeArrayGetElement(values, &i, &v))) return E_UNEXPECTED;
            sum += v;
        }
        *r = sum;
        return S_OK;
    }
    HRESULT Hidden(LONG *r) override { return *r = 7, S_OK; }
    // Steps none, square, circle, star and back to none. Any value outside these four gives star.
    HRESULT NextShape(YxShape s, YxShape *r) override {
        *r = s == shapeStar ? shapeNone : s == shapeNone ? shapeSquare : s == shapeSquare ? shapeCircle : shapeStar;
        return S_OK;
    }
    HRESULT AboutBox() override { return S_OK; }

    // IYxComTestDual
    HRESULT get_Counter(LONG *p) override { return p ? (*p = m_counter, S_OK) : E_POINTER; }
    HRESULT put_Counter(LONG v) override { return m_counter = v, S_OK; }
    HRESULT Scale(DOUBLE f, DOUBLE *v, DOUBLE *r) override {
        // Both pointers are tested before either is written, so a failed call changes nothing.
        if (!v || !r) return E_POINTER;
        *v *= f;
        *r = *v + 1;
        return S_OK;
    }

    // Tells a client whether the error details left by a failed call on this interface can be
    // relied on, which covers what YxComRaise sets.
    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override {
        return iid == DIID_IYxComTest || iid == IID_IYxComTestDual ? S_OK : S_FALSE;
    }

    LONG LastKey() const { return m_lastKey; }

protected:
    void *QueryItf(const IID &iid) override {
        // Every branch casts to one particular base, because each base has its own function table
        // at its own address; the bare this pointer would not do. No reference is taken here.
        if (iid == IID_IDispatch || iid == DIID_IYxComTest) return static_cast<IYxComTest *>(this);
        if (iid == IID_IYxComTestDual) return static_cast<IYxComTestDual *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        // IProvideClassInfo2 extends IProvideClassInfo, so one table serves both ids. The same
        // holds for IPersist and IPersistStreamInit below.
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        if (iid == IID_IPersist || iid == IID_IPersistStreamInit) return static_cast<IPersistStreamInit *>(this);
        if (iid == IID_IPersistStorage) return static_cast<IPersistStorage *>(this);
        if (iid == IID_IPersistPropertyBag) return static_cast<IPersistPropertyBag *>(this);
        return nullptr;
    }
    // Version 1.2; later minor versions add groups that older sets lack.
    void DoPropExchange(YxPropExchange &px) override {
        // These are the numbers written on saving. They are passed by address, and on loading
        // minor is then compared as the version of the stored set.
        USHORT major = 1, minor = 2;
        px.Version(&major, &minor);
        px.Long(u"LongValue", &m_long, 0);
        px.Short(u"ShortValue", &m_short, 3);
        px.Text(u"Text", &m_text, u"default text");
        // Carries the default for Prop and is reused for the second call. Neither type owns
        // memory, so it is never cleared.
        VARIANT d;
        VariantInit(&d);
        d.vt = VT_R8, d.dblVal = 0.25;
        px.Prop(u"DoubleValue", VT_R8, &m_double, &d);
        d.vt = VT_CY, d.cyVal.int64 = 0;
        px.Prop(u"CurrencyValue", VT_CY, &m_cy, &d);
        // A set stored as 1.0 ends here and leaves Flag, FloatValue and Value as they are. Saving
        // does not stop, since Loading() is then false.
        if (px.Loading() && minor < 1) return;
        px.BeginGroup();
        px.Bool(u"Flag", &m_flag, true);
        px.Float(u"FloatValue", &m_float, 1.5f);
        px.EndGroup();
        // A 1.1 set has the first group but not the one with Value.
        if (px.Loading() && minor < 2) return;
        px.BeginGroup();
        px.Long(u"Value", &m_value, 7);
        px.EndGroup();
    }

private:
    template <class T> static HRESULT GetItf(T *held, T **p) {
        if (!p) return E_POINTER;
        *p = held;
        // The caller gets a reference of its own to release. With nothing held it receives null
        // and S_OK.
        if (held) held->AddRef();
        return S_OK;
    }
    template <class T> static HRESULT PutItf(T *&held, T *v) {
        // The new object is referenced before the old one is released. If both are the same and
        // this was the last reference, the reverse order would destroy it.
        if (v) v->AddRef();
        if (held) held->Release();
        held = v;
        return S_OK;
    }

    YxComConnectionPoint m_events, m_notify;
    LONG m_value = 0, m_long = 0, m_counter = 0, m_lastKey = 0;
    SHORT m_short = 0;
    FLOAT m_float = 0;
    DOUBLE m_double = 0;
    CY m_cy{};
    DATE m_date = 0;
    SCODE m_scode = 0;
    VARIANT_BOOL m_flag = VARIANT_FALSE, m_undo = VARIANT_FALSE;
    DECIMAL m_dec;
    CHAR m_char = 0;
    BYTE m_byte = 0;
    USHORT m_ushort = 0;
    ULONG m_ulong = 0;
    LONGLONG m_hyper = 0;
    ULONGLONG m_uhyper = 0;
    INT m_int = 0;
    UINT m_uint = 0;
    OLE_COLOR m_color = 0;
    YxShape m_shape = shapeNone;
    // Owned by the object; null stands for empty text.
    BSTR m_text = nullptr;
    IDispatch *m_object = nullptr;
    IUnknown *m_unknown = nullptr;
    VARIANT m_any;
    SAFEARRAY *m_numbers = nullptr;
    LONG m_cells[4][4];
    BSTR m_items[8] = {};
};

// Gives YxComCreate the plain function type that the class table needs. outer is the controlling
// object when the instance is aggregated.
HRESULT CreateTest(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<Test>(outer, iid, ppv); }

// A control on the frame: stock properties and events, an indexed property
// (381), a checked one (380), a run-time-only one, a data path and property
// browsing. It draws its back colour with a frame of its fore colour.
const DWORD kCtlMisc = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
                       OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
// The misc flags given to the frame and the ones registered through g_misc both derive from
// kCtlMisc, so the two cannot drift apart.
const YxComControl::Info kCtlInfo = {&CLSID_YxComTestCtl, &YxComCoClass_YxComTestCtl, &DIID_IYxComTestCtl,
                                     &DIID_IYxComTestCtlEvents, u"YxCom.TestCtl", kCtlMisc, 120, 80};

// Stock properties are passed on to the YxComControl base; the others live here. Their setters
// check first, then store, mark the control modified and, where there is a notice to send,
// announce the property's id: 1 Caption, 2 Mode, 3 DataPath, 7 Picture. Data behind DataPath comes
// in later through the OnDataAvailable and OnDataPathError callbacks.
class TestCtl final : public YxComControl, public YxComDispatchImpl<IYxComTestCtl> {
public:
    static constexpr bool kAggregatable = false;
    explicit TestCtl(IUnknown *outer) : YxComControl(outer, kCtlInfo), m_data(this), m_drop(this) {
        for (LONG &l : m_levels) l = 0;
    }
    ~TestCtl() override {
        SysFreeString(m_caption);
        if (m_picture) m_picture->Release();
    }
    YX_COM_IUNKNOWN

    HRESULT get_BackColor(OLE_COLOR *p) override { return GetBackColor(p); }
    HRESULT put_BackColor(OLE_COLOR v) override { return PutBackColor(v); }
    HRESULT get_ForeColor(OLE_COLOR *p) override { return GetForeColor(p); }
    HRESULT put_ForeColor(OLE_COLOR v) override { return PutForeColor(v); }
    HRESULT get_Enabled(VARIANT_BOOL *p) override { return GetEnabled(p); }
    HRESULT put_Enabled(VARIANT_BOOL v) override { return PutEnabled(v); }
    HRESULT get_BorderStyle(SHORT *p) override { return GetBorderStyle(p); }
    HRESULT put_BorderStyle(SHORT v) override { return PutBorderStyle(v); }
    HRESULT get_Appearance(SHORT *p) override { return GetAppearance(p); }
    HRESULT put_Appearance(SHORT v) override { return PutAppearance(v); }
    HRESULT get_hWnd(OLE_HANDLE *p) override { return GetHwnd(p); }
    HRESULT get_Font(IDispatch **p) override { return GetFont(p); }
    HRESULT put_Font(IDispatch *v) override { return PutFont(v); }
    HRESULT get_ReadyState(LONG *p) override { return GetReadyState(p); }
    HRESULT get_Caption(BSTR *p) override {
        if (!p) return E_POINTER;
        *p = SysAllocStringLen(m_caption, SysStringLen(m_caption));
        return S_OK;
    }
    HRESULT put_Caption(BSTR v) override {
        // The container may refuse the edit, so it is asked before the caption is touched.
        if (!RequestEdit(1)) return CTL_E_SETNOTPERMITTED;
        SysReAllocStringLen(&m_caption, v, SysStringLen(v));
        SetModified();
        PropertyChanged(1);
        return S_OK;
    }
    HRESULT get_Mode(SHORT *p) override { return p ? (*p = m_mode, S_OK) : E_POINTER; }
    HRESULT put_Mode(SHORT v) override {
        // The range 0 to 2 is more than a formality: OnGetDisplayString indexes a three-entry
        // table with m_mode.
        if (v < 0 || v > 2) return InvalidValue();
        // Setting the current value again neither marks the control modified nor sends an event.
        if (v == m_mode) return S_OK;
        m_mode = v;
        SetModified();
        PropertyChanged(2);
        // While the container has events frozen, this one is dropped and not queued.
        if (!EventsFrozen()) IYxComTestCtlEventsFire::ModeChanged(Events(), v);
        InvalidateControl();
        return S_OK;
    }
    HRESULT get_DataPath(BSTR *p) override {
        if (!p) return E_POINTER;
        const std::u16string &s = m_data.Path();
        *p = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        return S_OK;
    }
    HRESULT put_DataPath(BSTR v) override {
        // A null string counts as an empty path, which clears the earlier size and sum without
        // opening anything.
        m_data.SetPath(v ? v : u"");
        m_size = 0;
        m_sum = 2166136261u;
        SetModified();
        PropertyChanged(3);
        // The path is already stored at this point, so the put can return a failure from opening
        // it while get_DataPath shows the new value.
        return StartData();
    }
    HRESULT get_Picture(IDispatch **p) override {
        if (!p) return E_POINTER;
        *p = m_picture;
        if (m_picture) m_picture->AddRef();
        return S_OK;
    }
    HRESULT put_Picture(IDispatch *v) override {
        IUnknown *pic = nullptr;
        // The query only tests that the object is a picture, which is why the reference is given
        // back at once. A wrong object leaves the old picture in place; null removes it.
        if (v && FAILED(v->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)))) return InvalidValue();
        if (pic) pic->Release();
        // Referenced before the old picture is released, in case both are the same object.
        if (v) v->AddRef();
        if (m_picture) m_picture->Release();
        m_picture = v;
        SetModified();
        PropertyChanged(7);
        InvalidateControl();
        return S_OK;
    }
    HRESULT get_DataSize(LONG *p) override { return p ? (*p = m_size, S_OK) : E_POINTER; }
    // The top bit is masked off so that the unsigned sum fits a LONG without turning negative:
    // 0x80000001 reads as 1.
    HRESULT get_DataSum(LONG *p) override { return p ? (*p = static_cast<LONG>(m_sum & 0x7FFFFFFF), S_OK) : E_POINTER; }
    HRESULT get_RunOnly(LONG *p) override {
        if (!p) return E_POINTER;
        // Any failure from RunTimeOnly is passed on before the value is touched; the setter does
        // the same.
        HRESULT hr = RunTimeOnly();
        if (FAILED(hr)) return hr;
        *p = m_runOnly;
        return S_OK;
    }
    HRESULT put_RunOnly(LONG v) override {
        HRESULT hr = RunTimeOnly();
        if (FAILED(hr)) return hr;
        m_runOnly = v;
        return S_OK;
    }
    HRESULT get_Level(SHORT i, LONG *p) override {
        if (i < 0 || i > 3) return InvalidIndex();
        *p = m_levels[i];
        return S_OK;
    }
    HRESULT put_Level(SHORT i, LONG v) override {
        if (i < 0 || i > 3) return InvalidIndex();
        m_levels[i] = v;
        SetModified();
        return S_OK;
    }
    HRESULT MoveTo(LONG left, LONG top, LONG width, LONG height, VARIANT_BOOL *r) override {
        // A RECT holds edges, not sizes: left 10 and width 100 give right 110. Whether the move
        // was accepted is told through r, while the call itself returns S_OK.
        const RECT rc{left, top, left + width, top + height};
        *r = SetRectInContainer(&rc) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT RaiseError(LONG scode, BSTR text) override {
        // as code that runs outside a call reports: through the Error event
        FireError(scode, text ? text : u"");
        return S_OK;
    }
    HRESULT AboutBox() override { return S_OK; }

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == DIID_IYxComTestCtl) return static_cast<IYxComTestCtl *>(this);
        // Only the control's own dispatch interface is settled here; every other id goes to the
        // frame.
        return ControlQueryItf(iid);
    }
    void DoPropExchange(YxPropExchange &px) override {
        USHORT major = 1, minor = 0;
        px.Version(&major, &minor);
        ExchangeStockProps(px, YXCOM_STOCK_BACKCOLOR | YXCOM_STOCK_FORECOLOR | YXCOM_STOCK_ENABLED |
                                   YXCOM_STOCK_BORDERSTYLE | YXCOM_STOCK_APPEARANCE | YXCOM_STOCK_FONT);
        px.Text(u"Caption", &m_caption, u"Test");
        px.Short(u"Mode", &m_mode, 0);
        // Loading writes m_mode directly and bypasses the check in put_Mode, so an out-of-range
        // stored value is put back to 0 here.
        if (m_mode < 0 || m_mode > 2) m_mode = 0;
        // m_data does not hold its path as a BSTR, so a temporary one goes through the exchange.
        // Loading may replace it, which is why it is freed only after the call and handed to
        // SetPath only then.
        BSTR path = SysAllocString(m_data.Path().c_str());
        px.Text(u"DataPath", &path, u"");
        if (px.Loading()) {
            m_data.SetPath(path);
            m_size = 0;
        }
        SysFreeString(path);
        px.Picture(u"Picture", &m_picture);
        px.BeginGroup();
        for (int i = 0; i < 4; ++i) {
            // Builds the names Level0 to Level3 by adding the index to the digit 0; the last
            // element ends the string.
            const char16_t name[] = {u'L', u'e', u'v', u'e', u'l', static_cast<char16_t>(u'0' + i), 0};
            px.Long(name, &m_levels[i], 0);
        }
        px.EndGroup();
        // Reading starts last, once the other properties are in place. The result is ignored, so a
        // path that cannot be opened does not stop the control from loading.
        if (px.Loading() && !m_data.Path().empty()) StartData();
    }
    void OnDraw(HDC hdc, const RECT &rc, const RECT &invalid) override {
        // The order is the stacking order: the frame's own drawing at the bottom, then the
        // picture, then the coloured edges.
        YxComControl::OnDraw(hdc, rc, invalid);
        IPicture *pic = nullptr;
        if (m_picture && SUCCEEDED(m_picture->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&pic)))) {
            // the picture fills the inside of the frame
            LONG w = 0, h = 0;
            pic->get_Width(&w);
            pic->get_Height(&h);
            // The picture is inset by the edge width of 4 on each side, so 120 by 80 leaves 112 by
            // 72. IPicture measures its source upwards from the bottom, so it starts at h with a
            // height of -h; otherwise the image would be upside down.
            pic->Render(hdc, rc.left + 4, rc.top + 4, rc.right - rc.left - 8, rc.bottom - rc.top - 8, 0, h, w, -h,
                        nullptr);
            pic->Release();
        }
        COLORREF cr = 0;
        // An OLE_COLOR can name a system colour instead of an RGB value, so it is translated
        // before a brush is made from it.
        OleTranslateColor(ForeColor(), AmbientPalette(), &cr);
        HBRUSH b = CreateSolidBrush(cr);
        const LONG t = 4;
        // Four bars that overlap at the corners. For a rectangle from 0,0 to 120,80 the bottom bar
        // starts at y 76 and the right one at x 116.
        const RECT edges[4] = {{rc.left, rc.top, rc.right, rc.top + t},
                               {rc.left, rc.bottom - t, rc.right, rc.bottom},
                               {rc.left, rc.top, rc.left + t, rc.bottom},
                               {rc.right - t, rc.top, rc.right, rc.bottom}};
        for (const RECT &e : edges) FillRect(hdc, &e, b);
        // A new brush is made on every draw and would leak without this.
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    std::vector<CLSID> PropertyPages() override { return {CLSID_StockColorPage}; }
    bool OnMapPropertyToPage(DISPID id, CLSID *clsid) override {
        // Only the two colours are claimed for this page; false leaves other properties to the
        // frame.
        if (id != DISPID_FORECOLOR && id != DISPID_BACKCOLOR) return false;
        *clsid = CLSID_StockColorPage;
        return true;
    }
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *out) override {
        // Id 2 is Mode. The second member of each entry is its cookie, chosen equal to the mode
        // value, so OnGetPredefinedValue can return the cookie itself.
        if (id != 2) return false;
        *out = {{u"0 - Off", 0}, {u"1 - On", 1}, {u"2 - Blink", 2}};
        return true;
    }
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *v) override {
        // The cookie comes from outside, so it is held to the three listed entries.
        if (id != 2 || cookie > 2) return false;
        v->vt = VT_I2;
        v->iVal = static_cast<SHORT>(cookie);
        return true;
    }
    // No range check is needed on m_mode here, because put_Mode and DoPropExchange both keep it
    // within 0 to 2.
    bool OnGetDisplayString(DISPID id, std::u16string *s) override {
        if (id != 2) return false;
        static const char16_t *const names[] = {u"0 - Off", u"1 - On", u"2 - Blink"};
        *s = names[m_mode];
        return true;
    }
    void OnDataAvailable(YxComDataPath *, const BYTE *data, size_t size, DWORD flags) override {
        // The first block lifts the state to interactive; later blocks find it there already.
        if (ReadyState() < READYSTATE_INTERACTIVE) InternalSetReadyState(READYSTATE_INTERACTIVE);
        // This is the 32-bit FNV-1a step, xor and then multiply. The sum carries over between
        // calls, so the result does not depend on how the data is split into blocks.
        for (size_t i = 0; i < size; ++i) m_sum = (m_sum ^ data[i]) * 16777619u;
        m_size += static_cast<LONG>(size);
        const bool last = (flags & BSCF_LASTDATANOTIFICATION) != 0;
        if (!EventsFrozen())
            IYxComTestCtlEventsFire::DataArrived(Events(), static_cast<LONG>(size), last ? VARIANT_TRUE : VARIANT_FALSE);
        // The state becomes complete after the last DataArrived has been sent, so a client that
        // sees it already has the full size and sum.
        if (last) InternalSetReadyState(READYSTATE_COMPLETE);
    }
    // files dropped on the window while it is active in place
    void OnActivated() override { RegisterDragDrop(Window(), &m_drop); }
    // Registration holds a reference on the drop target, and that counts on the control itself.
    // Without this call the control would be kept alive.
    void OnDeactivated() override { RevokeDragDrop(Window()); }
    void OnDataPathError(YxComDataPath *, HRESULT hr) override {
        FireError(hr, u"The data path could not be read");
        // A failed read ends as complete too, so a client waiting for that state does not wait
        // forever.
        InternalSetReadyState(READYSTATE_COMPLETE);
    }

private:
    HRESULT StartData() {
        // Starts the totals afresh, so data from an earlier path does not mix with the new.
        m_size = 0;
        m_sum = 2166136261u;
        if (m_data.Path().empty()) return S_OK;
        // Set before Open, so that the first block finds a state below interactive. If Open fails,
        // no data will follow and the state goes straight to complete.
        InternalSetReadyState(READYSTATE_LOADING);
        HRESULT hr = m_data.Open();
        if (FAILED(hr)) InternalSetReadyState(READYSTATE_COMPLETE);
        return hr;
    }
    // Embedded in the control and without a count of its own: references go to the control, so
    // whoever holds the target keeps the control alive. It answers only for its own two interfaces
    // and does not expose the control's others.
    struct DropTarget final : IDropTarget {
        explicit DropTarget(TestCtl *c) : ctl(c) {}
        HRESULT QueryInterface(const IID &iid, void **ppv) override {
            if (iid == IID_IUnknown || iid == IID_IDropTarget) {
                *ppv = this;
                AddRef();
                return S_OK;
            }
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        ULONG AddRef() override { return ctl->AddRef(); }
        ULONG Release() override { return ctl->Release(); }
        HRESULT DragEnter(IDataObject *d, DWORD, POINTL, DWORD *effect) override {
            FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            *effect = d && d->QueryGetData(&fe) == S_OK ? DROPEFFECT_COPY : DROPEFFECT_NONE;
            return S_OK;
        }
        HRESULT DragOver(DWORD, POINTL, DWORD *effect) override {
            *effect = DROPEFFECT_COPY;
            return S_OK;
        }
        HRESULT DragLeave() override { return S_OK; }
        HRESULT Drop(IDataObject *d, DWORD, POINTL, DWORD *effect) override {
            FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            STGMEDIUM m{};
            if (!d || FAILED(d->GetData(&fe, &m))) return E_FAIL;
            // The index 0xFFFFFFFF asks for the number of files instead of a name.
            const UINT n = DragQueryFileA(m.hGlobal, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                char name[4096];
                const UINT len = DragQueryFileA(m.hGlobal, i, name, sizeof name);
                // The returned length leaves out the terminator, so exactly the name's bytes are
                // converted.
                const std::u16string w = YxComUtf16(std::string(name, len));
                BSTR b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
                if (!ctl->EventsFrozen()) IYxComTestCtlEventsFire::FileDropped(ctl->Events(), b);
                SysFreeString(b);
            }
            // GetData handed over the medium, so it must be released once the names have been
            // read.
            ReleaseStgMedium(&m);
            *effect = DROPEFFECT_COPY;
            return S_OK;
        }
        // Not counted: the target is a member of the control and cannot outlive it, and a counted
        // reference would form a cycle that never ends.
        TestCtl *ctl;
    };
    YxComDataPath m_data;
    DropTarget m_drop;
    BSTR m_caption = nullptr;
    IDispatch *m_picture = nullptr;
    SHORT m_mode = 0;
    LONG m_runOnly = 0, m_size = 0;
    uint32_t m_sum = 2166136261u;
    LONG m_levels[4];
};

HRESULT CreateTestCtl(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<TestCtl>(outer, iid, ppv); }

// The null pair ends the table, so a new class has to be entered before it.
const YxComClassEntry kClasses[] = {
    {&CLSID_YxComTest, CreateTest}, {&CLSID_YxComTestCtl, CreateTestCtl}, {nullptr, nullptr}};

std::u16string GuidText(const GUID &g) {
    // A GUID in text form is 38 characters with its braces; the 39th place is for the terminator,
    // which the returned string leaves out.
    OLECHAR buf[39];
    StringFromGUID2(g, buf, 39);
    return std::u16string(buf, 38);
}

// registration as data; the control's class and the misc status are tokens of the one script
const std::u16string g_ctlClsid = GuidText(CLSID_YxComTestCtl), g_misc = [] {
    const std::string t = std::to_string(kCtlMisc);
    // Decimal digits are ASCII, so widening each char gives correct UTF-16.
    return std::u16string(t.begin(), t.end());
}();
// The entries borrow the buffers of g_ctlClsid and g_misc. Those must be defined earlier in this
// file, since initialization follows the order of definition, and must not change afterwards.
const YxComRegToken kExtra[] = {{u"CTLCLSID", g_ctlClsid.c_str()}, {u"MISC", g_misc.c_str()}, {nullptr, nullptr}};
// A single entry is enough, because the script listed for the test object also registers the
// control.
const YxComServerClass kScripts[] = {{&CLSID_YxComTest, kScript, nullptr}, {nullptr, nullptr, nullptr}};
const YxComServer kServer = {&YxComLib_YxComTest, kScripts, kExtra, 0, nullptr};

} // namespace

// Exported under its plain C name, since the library is searched for it by name.
YX_EXTERN_C YX_EXPORT HRESULT DllGetClassObject(const CLSID &clsid, const IID &iid, void **ppv) {
    return YxComGetClassObject(kClasses, clsid, iid, ppv);
}
YX_EXTERN_C YX_EXPORT HRESULT DllCanUnloadNow() { return YxComThisModule().CanUnloadNow(); }
YX_COM_DEFINE_REGISTRATION(kServer)

// The last key handed to a KeyDown sink, after it changed it.
YX_EXTERN_C YX_EXPORT LONG YxComTestLastKey(IUnknown *p) {
    IYxComTest *t = nullptr;
    // p may be any interface of the object, so the query fetches the IYxComTest base, from which
    // the cast down to Test is valid. Null, or an object without that interface, gives -1.
    if (!p || FAILED(p->QueryInterface(DIID_IYxComTest, reinterpret_cast<void **>(&t)))) return -1;
    // Read before the release, after which the object might no longer exist.
    const LONG k = static_cast<Test *>(t)->LastKey();
    t->Release();
    return k;
}
