// Identifiers of the system's interfaces, GUID text, per-thread error
// information and OLE colours.
#include "comutil.h"

#include <cstdio>
#include <cstring>

// Defines the identifier constants and the conversions that go with them, the per-thread error
// object and the OLE colour translation. The macro emits each GUID as an exported constant with C
// linkage. Text conversion goes through one formatter, StringFromGUID2, and one parser, ParseGuid,
// with the other string functions as thin layers over them. For errors, YxComRaiseFor fills an
// ErrorInfo through ICreateErrorInfo and stores it with SetErrorInfo, and GetErrorInfo on the same
// thread takes it out again. That slot is the state these error functions share.
#define YX_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    YX_EXTERN_C YX_EXPORT const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};

YX_GUID(IID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)
YX_GUID(IID_IUnknown, 0x00000000, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IClassFactory, 0x00000001, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IStorage, 0x0000000B, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IStream, 0x0000000C, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_ILockBytes, 0x0000000A, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IPersist, 0x0000010C, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IPersistStorage, 0x0000010A, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IPersistStreamInit, 0x7FD52380, 0x4E07, 0x101B, 0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13)
YX_GUID(IID_IPersistPropertyBag, 0x37D84F60, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51)
YX_GUID(IID_IPropertyBag, 0x55272A00, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51)
YX_GUID(IID_IErrorLog, 0x3127CA40, 0x446E, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51)
YX_GUID(IID_IDataObject, 0x0000010E, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IDropTarget, 0x00000122, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IDispatch, 0x00020400, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_ITypeInfo, 0x00020401, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_ITypeLib, 0x00020402, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_ITypeComp, 0x00020403, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IProvideClassInfo, 0xB196B283, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(IID_IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(IID_IEnumConnectionPoints, 0xB196B285, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(IID_IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(IID_IEnumConnections, 0xB196B287, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(IID_IEnumVARIANT, 0x00020404, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
YX_GUID(IID_IProvideClassInfo2, 0xA6BC3AC0, 0xDBAA, 0x11CE, 0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51)
YX_GUID(IID_IErrorInfo, 0x1CF2B120, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19)
YX_GUID(IID_ICreateErrorInfo, 0x22F03340, 0x547D, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19)
YX_GUID(IID_ISupportErrorInfo, 0xDF0B3D60, 0x548F, 0x101B, 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19)
YX_GUID(IID_IPropertyNotifySink, 0x9BFBBC02, 0xEFF1, 0x101A, 0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(IID_ICatRegister, 0x0002E012, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(CLSID_StdComponentCategoriesMgr, 0x0002E005, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(CATID_SafeForScripting, 0x7DD95801, 0x9882, 0x11CF, 0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4)
YX_GUID(CATID_SafeForInitializing, 0x7DD95802, 0x9882, 0x11CF, 0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4)
YX_GUID(IID_IAdviseSink, 0x0000010F, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IOleClientSite, 0x00000118, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IOleObject, 0x00000112, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IOleWindow, 0x00000114, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IOleInPlaceObject, 0x00000113, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IOleInPlaceObjectWindowless, 0x1C2056CC, 0x5EF4, 0x101B, 0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29)
YX_GUID(IID_IOleInPlaceActiveObject, 0x00000117, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IOleInPlaceSite, 0x00000119, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IViewObject, 0x0000010D, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IViewObject2, 0x00000127, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IViewObjectEx, 0x3AF24292, 0x0C96, 0x11CE, 0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8)
YX_GUID(IID_IQuickActivate, 0xCF51ED10, 0x62FE, 0x11CF, 0xBF, 0x86, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0x36)
YX_GUID(IID_IRunnableObject, 0x00000126, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IPointerInactive, 0x55980BA0, 0x35AA, 0x11CF, 0xB6, 0x71, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8)
YX_GUID(IID_IYxControlExtender, 0x8A701DA0, 0x4FEB, 0x101B, 0xA8, 0x2E, 0x08, 0x00, 0x2B, 0x2B, 0x23, 0x37)
YX_GUID(IID_IOleControl, 0xB196B288, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(IID_IOleControlSite, 0xB196B289, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(IID_ISpecifyPropertyPages, 0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(IID_IPerPropertyBrowsing, 0x376BD3AA, 0x3845, 0x101B, 0x84, 0xED, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13)
YX_GUID(IID_IPropertyPage, 0xB196B28D, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(IID_IPropertyPageSite, 0xB196B28C, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07)
YX_GUID(CLSID_StockFontPage, 0x0BE35200, 0x8F91, 0x11CE, 0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51)
YX_GUID(CLSID_StockColorPage, 0x0BE35201, 0x8F91, 0x11CE, 0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51)
YX_GUID(CLSID_StockPicturePage, 0x0BE35202, 0x8F91, 0x11CE, 0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51)
YX_GUID(IID_IPersistStream, 0x00000109, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IMoniker, 0x0000000F, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IBindCtx, 0x0000000E, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
YX_GUID(IID_IBinding, 0x79EAC9C0, 0xBAF9, 0x11CE, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B)
YX_GUID(IID_IBindStatusCallback, 0x79EAC9C1, 0xBAF9, 0x11CE, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B)

YX_COM_DEFINE_MODULE()

using namespace yx::com;

YXPLAT_API BOOL IsEqualGUID(const IID &a, const IID &b) { return a == b; }

// The text is 38 characters, and the terminator makes 39, which is also the count returned. A null
// or smaller buffer gives 0 and is left unwritten.
YXPLAT_API int StringFromGUID2(const IID &g, LPOLESTR lpsz, int cchMax) {
    if (!lpsz || cchMax < 39) return 0;
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    // The text is plain ASCII, so widening each char is enough. Index 38 copies the terminator
    // too.
    for (int i = 0; i < 39; ++i) lpsz[i] = static_cast<OLECHAR>(buf[i]);
    return 39;
}

// The caller owns the returned buffer and frees it with CoTaskMemFree. When the allocation fails,
// the output is null.
YXPLAT_API HRESULT StringFromCLSID(const CLSID &rclsid, LPOLESTR *lplpsz) {
    if (!lplpsz) return E_INVALIDARG;
    *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!*lplpsz) return E_OUTOFMEMORY;
    StringFromGUID2(rclsid, *lplpsz, 39);
    return S_OK;
}

YXPLAT_API HRESULT StringFromIID(const IID &riid, LPOLESTR *lplpsz) { return StringFromCLSID(riid, lplpsz); }

namespace {
// Accepts just the braced, hyphenated form, with hex digits in either case. The result is written
// after the whole text has passed, so a failure leaves g as it was.
bool ParseGuid(LPCOLESTR s, GUID *g) {
    if (!s) return false;
    static const char kForm[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    uint8_t nib[32];
    int k = 0;
    // Stops at the first mismatch, so a short string is not read past its terminator: "{12" fails
    // at index 3, where the 0 is no hex digit.
    for (int i = 0; i < 38; ++i) {
        const char16_t c = s[i];
        if (kForm[i] != 'X') {
            if (c != static_cast<char16_t>(kForm[i])) return false;
            continue;
        }
        int v = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
        if (v < 0) return false;
        nib[k++] = static_cast<uint8_t>(v);
    }
    // Refuses text that goes on after the closing brace.
    if (s[38] != 0) return false;
    // Joins n digits, highest first: the digits C and 0 give 0xC0.
    auto hex = [&](int from, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 4 | nib[from + i];
        return v;
    };
    // The 32 digits split into 8, 4, 4 and eight pairs. For
    // "{00020400-0000-0000-C000-000000000046}" Data1 is 0x00020400, digits 16 and 17 give Data4[0]
    // = 0xC0, and digits 30 and 31 give Data4[7] = 0x46.
    g->Data1 = hex(0, 8);
    g->Data2 = static_cast<uint16_t>(hex(8, 4));
    g->Data3 = static_cast<uint16_t>(hex(12, 4));
    for (int i = 0; i < 8; ++i) g->Data4[i] = static_cast<uint8_t>(hex(16 + 2 * i, 2));
    return true;
}
} // namespace

// Null text is no error: it yields IID_NULL with S_OK. Malformed text leaves the output unchanged.
YXPLAT_API HRESULT IIDFromString(LPCOLESTR lpsz, IID *lpiid) {
    if (!lpiid) return E_INVALIDARG;
    if (!lpsz) {
        *lpiid = IID_NULL;
        return S_OK;
    }
    return ParseGuid(lpsz, lpiid) ? S_OK : CO_E_IIDSTRING;
}

YXPLAT_API HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID *pclsid) {
    if (!pclsid) return E_INVALIDARG;
    if (!lpsz) {
        *pclsid = IID_NULL;
        return S_OK;
    }
    // The GUID form is tried first, and only text that fails it is looked up as a ProgID. Whatever
    // code that lookup fails with, the caller sees CO_E_CLASSSTRING.
    if (ParseGuid(lpsz, pclsid)) return S_OK;
    // a ProgID names a class too
    if (SUCCEEDED(CLSIDFromProgID(lpsz, pclsid))) return S_OK;
    return CO_E_CLASSSTRING;
}

// ---- error information -----------------------------------------------------------------
namespace {

// One object with two faces over the same fields: ICreateErrorInfo writes them, IErrorInfo reads
// them. The raising code fills it through the first and stores it through the second.
class ErrorInfo final : public YxComObjectRoot, public IErrorInfo, public ICreateErrorInfo {
public:
    static constexpr bool kAggregatable = false;
    explicit ErrorInfo(IUnknown *outer) : YxComObjectRoot(outer) {}
    YX_COM_IUNKNOWN
    HRESULT GetGUID(GUID *p) override { return p ? (*p = m_guid, S_OK) : E_INVALIDARG; }
    // The text getters hand out a newly allocated BSTR, which the caller frees.
    HRESULT GetSource(BSTR *p) override { return Get(m_source, p); }
    HRESULT GetDescription(BSTR *p) override { return Get(m_desc, p); }
    HRESULT GetHelpFile(BSTR *p) override { return Get(m_help, p); }
    HRESULT GetHelpContext(DWORD *p) override { return p ? (*p = m_context, S_OK) : E_INVALIDARG; }
    HRESULT SetGUID(const GUID &g) override { return m_guid = g, S_OK; }
    // The setters copy the text, so the caller's buffer may go away afterwards; null clears the
    // field.
    HRESULT SetSource(LPOLESTR s) override { return m_source = s ? s : u"", S_OK; }
    HRESULT SetDescription(LPOLESTR s) override { return m_desc = s ? s : u"", S_OK; }
    HRESULT SetHelpFile(LPOLESTR s) override { return m_help = s ? s : u"", S_OK; }
    HRESULT SetHelpContext(DWORD c) override { return m_context = c, S_OK; }

protected:
    // The casts matter: the two interfaces are separate bases at different addresses, so each IID
    // must get the pointer to its own base.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IErrorInfo) return static_cast<IErrorInfo *>(this);
        if (iid == IID_ICreateErrorInfo) return static_cast<ICreateErrorInfo *>(this);
        return nullptr;
    }

private:
    static HRESULT Get(const std::u16string &s, BSTR *p) {
        if (!p) return E_INVALIDARG;
        *p = AllocBstr(s);
        return *p ? S_OK : E_OUTOFMEMORY;
    }
    GUID m_guid{};
    std::u16string m_source, m_desc, m_help;
    DWORD m_context = 0;
};

// The thread's error object: plain cells, readable after the thread's
// destructors ran (the main thread's run before the libraries' own at exit);
// the guard releases the object when the thread ends, and one set later is
// not kept.
struct ThreadError {
    // Owns one reference, or is null.
    IErrorInfo *info;
    // Set once by the guard's destructor and never cleared; from then on SetErrorInfo stores null.
    bool ended;
};
thread_local ThreadError t_error{nullptr, false};
struct ThreadErrorGuard {
    // The value is never read. Writing it makes the thread construct its guard, and that is what
    // registers the destructor to run at thread exit.
    bool armed = false;
    ~ThreadErrorGuard() {
        // Set ahead of the Release below, which may run code that calls SetErrorInfo; with the
        // flag up, such a call leaves nothing behind. The slot is emptied before the Release for
        // the same reason.
        t_error.ended = true;
        if (IErrorInfo *old = t_error.info) {
            t_error.info = nullptr;
            old->Release();
        }
    }
};
thread_local ThreadErrorGuard t_errorGuard;
// The loading thread's guard is armed at once: a first error set while that
// thread exits (from a library destructor) then finds it ended, instead of
// arming a guard that would never run.
__attribute__((constructor)) void ArmLoadingThread() { t_errorGuard.armed = true; }

} // namespace

YXPLAT_API HRESULT CreateErrorInfo(ICreateErrorInfo **pp) {
    return YxComCreate<ErrorInfo>(nullptr, IID_ICreateErrorInfo, reinterpret_cast<void **>(pp));
}

YXPLAT_API HRESULT SetErrorInfo(ULONG, IErrorInfo *perrinfo) {
    // Once the guard has run, nobody would release a stored object, so a late one is replaced by
    // null. The call still answers S_OK.
    if (t_error.ended) perrinfo = nullptr;
    else t_errorGuard.armed = true; // the thread's first error arms it
    // The new object gains its reference before the old one loses its own. Setting the object
    // already stored would otherwise drop its last reference and leave a dead pointer.
    if (perrinfo) perrinfo->AddRef();
    IErrorInfo *old = t_error.info;
    t_error.info = perrinfo;
    if (old) old->Release();
    return S_OK;
}

// Moves the slot's reference to the caller, with no AddRef, so the caller must release it. A
// second call in a row gives null and S_FALSE.
YXPLAT_API HRESULT GetErrorInfo(ULONG, IErrorInfo **pp) {
    if (!pp) return E_INVALIDARG;
    *pp = t_error.info;
    t_error.info = nullptr;
    return *pp ? S_OK : S_FALSE;
}

YXPLAT_API HRESULT YxComRaise(HRESULT hr, const OLECHAR *source, const OLECHAR *description) {
    return YxComRaiseFor(hr, nullptr, source, description);
}

// Returns hr unchanged whether or not the error object could be made, so a method can end with
// "return YxComRaiseFor(...)". If creation fails, the thread's former error stays in place.
YXPLAT_API HRESULT YxComRaiseFor(HRESULT hr, const IID *iid, const OLECHAR *source, const OLECHAR *description) {
    ICreateErrorInfo *c;
    if (SUCCEEDED(CreateErrorInfo(&c))) {
        if (iid) c->SetGUID(*iid);
        // The cast is allowed because SetSource and SetDescription only read the text. Either
        // argument may be null and then leaves an empty string.
        c->SetSource(const_cast<LPOLESTR>(source));
        c->SetDescription(const_cast<LPOLESTR>(description));
        IErrorInfo *e;
        if (SUCCEEDED(c->QueryInterface(IID_IErrorInfo, reinterpret_cast<void **>(&e)))) {
            SetErrorInfo(0, e);
            // SetErrorInfo took its own reference, so both local ones are given back, here and
            // below, and the slot is left as owner.
            e->Release();
        }
        c->Release();
    }
    return hr;
}

// ---- OLE colours -------------------------------------------------------------------------
YXPLAT_API HRESULT OleTranslateColor(OLE_COLOR clr, HPALETTE hpal, COLORREF *lpcolorref) {
    COLORREF out;
    // The top byte tells the kind of colour: 0x00FF8040 is a plain value and passes as it is,
    // 0x80000005 is system colour 5, and a top byte not listed is refused.
    switch (clr >> 24) {
    case 0x00: out = clr; break;
    case 0x80: {
        // The low 24 bits are the index: 0x8000001E gives 30 and passes, 0x8000001F gives 31 and
        // does not.
        const int index = static_cast<int>(clr & 0xFFFFFF);
        // the system colour indexes run from COLOR_SCROLLBAR (0) to COLOR_MENUBAR (30)
        if (index > 30) return E_INVALIDARG;
        out = GetSysColor(index);
        break;
    }
    case 0x01:
        // The palette serves only to check that the entry exists; the colour read into pe is
        // dropped, and the result stays a palette index. Without a palette the index goes through
        // unchecked.
        if (hpal) {
            PALETTEENTRY pe;
            if (GetPaletteEntries(hpal, clr & 0xFFFF, 1, &pe) != 1) return E_INVALIDARG;
        }
        out = clr;
        break;
    case 0x02: out = clr; break;
    default: return E_INVALIDARG;
    }
    // A null pointer is allowed and makes the call a mere test of clr. On the failures above the
    // output is not written.
    if (lpcolorref) *lpcolorref = out;
    return S_OK;
}
