// The HTTP object: a thin layer over the internet helpers' HTTP calls, with
// a form list whose entries the form items read and write in place.
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators

#include "http.h"

#include "handover.h"
#include "status.h"

#include <yx/yxcomobj.h>
#include <yx/yxinet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace yxhttp {
namespace {

std::string Ansi(BSTR s) { return s ? YxComAnsi(s, SysStringLen(s)) : std::string(); }

// ANSI bytes as a BSTR; null for none (or without memory).
BSTR BstrOf(const char *s, size_t n) {
    if (!s || !n) return nullptr;
    const int len = static_cast<int>(n);
    const int w = MultiByteToWideChar(CP_ACP, 0, s, len, nullptr, 0);
    if (w <= 0) return nullptr;
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(w));
    if (out) MultiByteToWideChar(CP_ACP, 0, s, len, out, w);
    return out;
}

char *CopyOf(const std::string &s) {
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// The form list, shared by the object and its items. Each new count starts
// a new generation: items of an older one, or of a released object, reach
// no entry.
struct FormList {
    std::atomic<ULONG> refs{1};
    uint64_t generation = 0;
    bool alive = true;
    NAMEVALUE *entries = nullptr;
    LONG count = 0;

    void AddRef() { ++refs; }
    void Release() {
        if (--refs == 0) {
            Clear();
            delete this;
        }
    }
    void Clear() {
        for (LONG i = 0; i < count; ++i) {
            std::free(const_cast<char *>(entries[i].pszName));
            std::free(const_cast<char *>(entries[i].pszValue));
        }
        std::free(entries);
        entries = nullptr;
        count = 0;
    }
    NAMEVALUE *Entry(uint64_t gen, LONG index) {
        return alive && gen == generation && index >= 0 && index < count ? &entries[index] : nullptr;
    }
};

class NameValueItem final : public YxComDispatchImpl<INAMEVALUEItem>, public YxComObjectRoot {
public:
    static constexpr bool kAggregatable = false;

    explicit NameValueItem(IUnknown *outer, FormList *list = nullptr, LONG index = 0)
        : YxComObjectRoot(outer), m_list(list), m_index(index) {
        if (m_list) {
            m_list->AddRef();
            m_generation = m_list->generation;
        }
    }
    ~NameValueItem() override {
        if (m_list) m_list->Release();
    }
    YX_COM_IUNKNOWN

    HRESULT get_pszName(BSTR *p) override { return Get(p, &NAMEVALUE::pszName); }
    HRESULT put_pszName(BSTR v) override { return Put(v, &NAMEVALUE::pszName); }
    HRESULT get_pszValue(BSTR *p) override { return Get(p, &NAMEVALUE::pszValue); }
    HRESULT put_pszValue(BSTR v) override { return Put(v, &NAMEVALUE::pszValue); }

    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_INAMEVALUEItem) return static_cast<INAMEVALUEItem *>(this);
        return nullptr;
    }

private:
    NAMEVALUE *Entry() const { return m_list ? m_list->Entry(m_generation, m_index) : nullptr; }
    HRESULT Get(BSTR *p, const char *NAMEVALUE::*field) {
        if (!p) return E_POINTER;
        const NAMEVALUE *e = Entry();
        const char *s = e ? e->*field : nullptr;
        *p = s ? BstrOf(s, std::strlen(s)) : nullptr;
        return S_OK;
    }
    HRESULT Put(BSTR v, const char *NAMEVALUE::*field) {
        NAMEVALUE *e = Entry();
        if (!e) return S_OK;
        char *copy = CopyOf(Ansi(v));
        if (!copy) return E_OUTOFMEMORY;
        std::free(const_cast<char *>(e->*field));
        e->*field = copy;
        return S_OK;
    }

    FormList *m_list;
    LONG m_index;
    uint64_t m_generation = 0;
};

// A byte array argument: exactly VT_ARRAY | VT_UI1 of one dimension holding
// size + 1 elements (dimensioned to the upper bound size).
bool ArrayPart(const VARIANT &v, LONG size, SAFEARRAY **out) {
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) return false;
    SAFEARRAY *sa = v.parray;
    if (sa->cDims != 1 || sa->cbElements != 1) return false;
    if (static_cast<uint64_t>(sa->rgsabound[0].cElements) != static_cast<uint64_t>(size) + 1) return false;
    *out = sa;
    return true;
}

// The bytes of a part while it is sent.
class PartBytes {
public:
    ~PartBytes() {
        if (m_sa) SafeArrayUnaccessData(m_sa);
    }
    // false for a bad array; a size of 0 or less sends nothing
    bool Take(const VARIANT &v, LONG size) {
        if (size <= 0) return true;
        SAFEARRAY *sa = nullptr;
        if (!ArrayPart(v, size, &sa) || FAILED(SafeArrayAccessData(sa, &m_data))) return false;
        m_sa = sa;
        m_size = static_cast<uint32_t>(size);
        return true;
    }
    const void *Data() const { return m_data; }
    uint32_t Size() const { return m_size; }

private:
    SAFEARRAY *m_sa = nullptr;
    void *m_data = nullptr;
    uint32_t m_size = 0;
};

// A form item's name and value as the library's pair.
struct Pair {
    std::string name, value;
    bool hasName = false, hasValue = false;
    NAMEVALUE nv{};
    const NAMEVALUE *Of(INAMEVALUEItem *item) {
        if (!item) return nullptr;
        BSTR n = nullptr, v = nullptr;
        if (SUCCEEDED(item->get_pszName(&n)) && n) hasName = true, name = Ansi(n);
        if (SUCCEEDED(item->get_pszValue(&v)) && v) hasValue = true, value = Ansi(v);
        SysFreeString(n);
        SysFreeString(v);
        nv.pszName = hasName ? name.c_str() : nullptr;
        nv.pszValue = hasValue ? value.c_str() : nullptr;
        return &nv;
    }
};

class RasterHTTP final : public YxComDispatchImpl<IYorlRasterHTTP>, public YxComObjectRoot {
public:
    static constexpr bool kAggregatable = false;

    explicit RasterHTTP(IUnknown *outer) : YxComObjectRoot(outer), m_form(new (std::nothrow) FormList) {}
    ~RasterHTTP() override {
        if (m_inet) Y_InetHttpDisconnect(m_inet);
        if (m_form) {
            m_form->alive = false;
            m_form->Clear();
            m_form->Release();
        }
    }
    YX_COM_IUNKNOWN

    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return p ? (*p = m_methodErrors, S_OK) : E_POINTER; }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        m_methodErrors = v;
        return S_OK;
    }

    HRESULT get_InetHttpFormValues(LONG index, INAMEVALUEItem **pItem) override {
        if (!pItem) return E_POINTER;
        *pItem = nullptr;
        if (!m_form || index < 0 || index >= m_form->count) return S_OK;
        auto *item = new (std::nothrow) NameValueItem(nullptr, m_form, index);
        if (!item) return E_OUTOFMEMORY;
        // the creator's reference goes to the caller
        *pItem = item;
        return S_OK;
    }
    HRESULT get_InetHttpFormValueCount(LONG *p) override {
        return p ? (*p = m_form ? m_form->count : 0, S_OK) : E_POINTER;
    }
    HRESULT put_InetHttpFormValueCount(LONG n) override {
        if (!m_form) return Forced(-1);
        m_form->Clear();
        ++m_form->generation;
        if (n <= 0) return S_OK;
        // no memory for more pairs than a form can post
        if (n > YX_INET_FORM_PAIRS_MAX) return Forced(-1);
        auto *entries = static_cast<NAMEVALUE *>(std::calloc(static_cast<size_t>(n), sizeof(NAMEVALUE)));
        if (!entries) return Forced(-1);
        m_form->entries = entries;
        m_form->count = n;
        return S_OK;
    }

    HRESULT InetHttpConnect(BSTR server, LONG port, BSTR user, BSTR password, SHORT *pRet) override {
        if (m_inet) {
            Y_InetHttpDisconnect(m_inet);
            m_inet = nullptr;
        }
        HGLOBAL h = nullptr;
        const std::string u = Ansi(user), pw = Ansi(password);
        const int status = Y_InetHttpConnect(Ansi(server).c_str(), port, user ? u.c_str() : nullptr,
                                             password ? pw.c_str() : nullptr, &h);
        if (status == 1) m_inet = h;
        return Ret(status, pRet);
    }
    HRESULT InetHttpDisconnect(SHORT *pRet) override {
        if (!m_inet) return Ret(-272, pRet);
        const int status = Y_InetHttpDisconnect(m_inet);
        m_inet = nullptr;
        return Ret(status, pRet);
    }
    HRESULT InetHttpOpenRequest(LONG type, BSTR target, BSTR referer, BSTR version, SHORT *pRet) override {
        return Call(pRet, [&] {
            const std::string r = Ansi(referer), v = Ansi(version);
            return Y_InetHttpOpenRequest(m_inet, type, Ansi(target).c_str(), referer ? r.c_str() : nullptr,
                                         version ? v.c_str() : nullptr, 0);
        });
    }
    HRESULT InetHttpCloseRequest(SHORT *pRet) override {
        return Call(pRet, [&] { return Y_InetHttpCloseRequest(m_inet); });
    }
    HRESULT InetHttpSendRequest(VARIANT header, LONG headerSize, VARIANT body, LONG bodySize, SHORT *pRet) override {
        if (!m_inet) return Ret(-272, pRet);
        PartBytes h, b;
        if (!h.Take(header, headerSize) || !b.Take(body, bodySize)) return Forced(-13);
        return Ret(Y_InetHttpSendRequest(m_inet, static_cast<const char *>(h.Data()), h.Size(), b.Data(), b.Size()),
                   pRet);
    }
    HRESULT InetHttpSendBitmap(IDispatch *raster, LONG format, LONG bits, LONG quality, BSTR contentType,
                               INAMEVALUEItem *nameValue, SHORT *pRet) override {
        if (!m_inet) return Ret(-272, pRet);
        Pair pair;
        const NAMEVALUE *nv = pair.Of(nameValue);
        yxcom::HandOverView view;
        if (yxcom::OpenRasterBitmap<IYorlRaster>(raster, IID_IYorlRaster, &view) != 1) return Forced(-2);
        const std::string type = Ansi(contentType);
        return Ret(Y_InetHttpSendBitmap(m_inet, view.Bitmap(), format, bits, quality,
                                        contentType ? type.c_str() : nullptr, nv, nullptr),
                   pRet);
    }
    HRESULT InetHttpSendData(VARIANT data, LONG size, BSTR contentType, INAMEVALUEItem *nameValue,
                             SHORT *pRet) override {
        if (!m_inet) return Ret(-272, pRet);
        Pair pair;
        const NAMEVALUE *nv = pair.Of(nameValue);
        PartBytes d;
        if (!d.Take(data, size)) return Forced(-13);
        const std::string type = Ansi(contentType);
        return Ret(Y_InetHttpSendData(m_inet, d.Data(), d.Size(), contentType ? type.c_str() : nullptr, nv), pRet);
    }
    HRESULT InetHttpSendForm(SHORT *pRet) override {
        return Call(pRet, [&] {
            static const NAMEVALUE none{};
            const bool any = m_form && m_form->count;
            return Y_InetHttpSendForm(m_inet, any ? m_form->entries : &none, any ? m_form->count : 0);
        });
    }
    HRESULT InetHttpGetResponse(BSTR *pRet) override {
        if (pRet) *pRet = nullptr;
        if (!m_inet) {
            SHORT scratch = 0;
            return Ret(-272, &scratch);
        }
        std::string body;
        int status = 1;
        try {
            char chunk[65536];
            for (;;) {
                uint32_t n = sizeof chunk;
                status = Y_InetHttpGetResponse(m_inet, chunk, &n);
                if (status != 1 || n == 0) break;
                // a BSTR counts its bytes in 32 bits
                if (body.size() + n > 0x7FFFFFFEu / 2) return Forced(-1);
                body.append(chunk, n);
            }
        } catch (const std::bad_alloc &) {
            return Forced(-1);
        }
        if (status != 1) {
            SHORT scratch = 0;
            return Ret(status, &scratch);
        }
        if (!body.empty() && pRet) {
            *pRet = BstrOf(body.data(), body.size());
            if (!*pRet) return Forced(-1);
        }
        return S_OK;
    }
    HRESULT InetHttpGetServerStatus(LONG *nStatus, SHORT *pRet) override {
        return Call(pRet, [&] {
            int code = 0;
            const int status = Y_InetHttpGetServerStatus(m_inet, &code);
            if (nStatus) *nStatus = code;
            return status;
        });
    }

    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterHTTP) return static_cast<IYorlRasterHTTP *>(this);
        return nullptr;
    }

private:
    yxcom::MethodErrorSource Source() const { return {m_methodErrors, &CLSID_YorlRasterHTTP, &IID_IYorlRasterHTTP}; }
    HRESULT Ret(int status, SHORT *pRet) {
        SHORT scratch = 0;
        return yxcom::ReturnMethodError(Source(), status, pRet ? pRet : &scratch, false);
    }
    // raised whatever EnableMethodErrors says, pRet untouched
    HRESULT Forced(int status) {
        SHORT scratch = 0;
        return yxcom::ReturnMethodError(Source(), status, &scratch, true);
    }
    template <class F> HRESULT Call(SHORT *pRet, F f) { return Ret(m_inet ? f() : -272, pRet); }


    VARIANT_BOOL m_methodErrors = 1;
    HGLOBAL m_inet = nullptr;
    FormList *m_form;
};

} // namespace

HRESULT CreateHTTP(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<RasterHTTP>(outer, iid, ppv); }
HRESULT CreateNameValueItem(IUnknown *outer, const IID &iid, void **ppv) {
    return YxComCreate<NameValueItem>(outer, iid, ppv);
}

} // namespace yxhttp
