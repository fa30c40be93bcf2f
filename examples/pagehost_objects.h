// The objects a server page gets from its host, as the stand-in page host
// makes them: the scripting context, a request whose body comes from a file
// descriptor or from memory, and members-less response, server, session and
// application objects.
#pragma once

#include "pagehost.h"

#include <yx/yxcomobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

namespace yxpage {

// Where the request's body comes from: claimed is what TotalBytes tells;
// BinaryRead reads fd (or takes memory) and refuses a count above maxBody.
struct BodySource {
    // Independent of what the body holds: BinaryRead does not look at it, so a host can announce a
    // length that differs from the real one.
    long long claimed = 0;
    // 64 << 20 is 67108864 bytes. A count of exactly this much is still accepted.
    size_t maxBody = size_t(64) << 20;
    // Descriptor 0 is standard input; it is read only when memory is null.
    int fd = 0;
    // Borrowed, not owned: copying a BodySource copies just this pointer, so the string must
    // outlive every Request made from it.
    const std::string *memory = nullptr;
};

class Intrinsic final : public YxComDispatchImpl<IPageIntrinsic>, public YxComObjectRoot {
public:
    static constexpr bool kAggregatable = false;
    explicit Intrinsic(IUnknown *outer) : YxComObjectRoot(outer) {}
    YX_COM_IUNKNOWN
    void *QueryItf(const IID &iid) override {
        // The cast to the interface comes before the conversion to void pointer, because with
        // several bases the address of the object need not be that of the interface. Other
        // identifiers get null.
        return iid == IID_IDispatch || iid == IID_IPageIntrinsic ? static_cast<IPageIntrinsic *>(this) : nullptr;
    }
};

// Only TotalBytes and BinaryRead do real work here; the collection getters all answer through
// None.
class Request final : public YxComDispatchImpl<IRequest>, public YxComObjectRoot {
public:
    static constexpr bool kAggregatable = false;
    Request(IUnknown *outer, const BodySource &source) : YxComObjectRoot(outer), m_source(source) {}
    YX_COM_IUNKNOWN
    HRESULT get_Item(BSTR, IDispatch **p) override { return None(p); }
    HRESULT get_QueryString(IDispatch **p) override { return None(p); }
    HRESULT get_Form(IDispatch **p) override { return None(p); }
    HRESULT get_Body(IDispatch **p) override { return None(p); }
    HRESULT get_ServerVariables(IDispatch **p) override { return None(p); }
    HRESULT get_ClientCertificate(IDispatch **p) override { return None(p); }
    HRESULT get_Cookies(IDispatch **p) override { return None(p); }
    HRESULT get_TotalBytes(LONG *p) override {
        if (!p) return E_POINTER;
        // The claim is 64 bits wide and LONG has 32, so it is clamped: 3000000000 is told as
        // 2147483647, and -1 as 0.
        const long long n = m_source.claimed;
        *p = n < 0 ? 0 : n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(n);
        return S_OK;
    }
    // Reads up to the count asked for; the count becomes what the body
    // really held.
    HRESULT BinaryRead(VARIANT *count, VARIANT *out) override {
        if (!count || !out) return E_POINTER;
        VariantInit(out);
        VARIANT n;
        VariantInit(&n);
        // The conversion goes into a copy, leaving the caller's count unchanged on failure.
        // Negative counts stop here, before the cast to size_t would turn -1 into a huge number.
        if (FAILED(VariantChangeType(&n, count, 0, VT_I4)) || n.lVal < 0) return E_INVALIDARG;
        const size_t want = static_cast<size_t>(n.lVal);
        // Checked before anything is read or allocated. The flag stays set and lets the host tell
        // this refusal from the E_OUTOFMEMORY of a failed array allocation.
        if (want > m_source.maxBody) {
            refused = true;
            return E_OUTOFMEMORY;
        }
        // the body goes into the array in one copy
        std::string read;
        // Points into the memory body or into read, which is declared outside the branch so that
        // it still lives at the memcpy.
        const char *bytes = nullptr;
        size_t got = 0;
        if (m_source.memory) {
            bytes = m_source.memory->data();
            got = std::min(want, m_source.memory->size());
        } else {
            char buf[65536];
            // One read may return less than asked, so the loop goes on until the count is met or
            // input ends. For 70000 bytes the buffer allows at most 65536 first, then the
            // remaining 4464; never asking for more leaves later bytes in the descriptor for the
            // next call.
            while (read.size() < want) {
                const ssize_t n = ::read(m_source.fd, buf, std::min(sizeof buf, want - read.size()));
                if (n <= 0) break;
                read.append(buf, static_cast<size_t>(n));
            }
            bytes = read.data();
            got = read.size();
        }
        SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(got));
        if (!sa) return E_OUTOFMEMORY;
        // An empty body skips the copy and still succeeds, with an array of no elements and a
        // count of 0.
        if (got) std::memcpy(sa->pvData, bytes, got);
        out->vt = VT_ARRAY | VT_UI1;
        out->parray = sa;
        // Done only once the array exists, so a failed call keeps the count. Clearing first
        // releases whatever the variant held, such as a string.
        VariantClear(count);
        count->vt = VT_I4;
        count->lVal = static_cast<LONG>(got);
        return S_OK;
    }
    void *QueryItf(const IID &iid) override {
        return iid == IID_IDispatch || iid == IID_IRequest ? static_cast<IRequest *>(this) : nullptr;
    }
    bool refused = false;

private:
    // The out pointer is set to null before E_NOTIMPL is returned, so a caller that ignores the
    // result does not use a stale pointer.
    static HRESULT None(IDispatch **p) { return p ? (*p = nullptr, E_NOTIMPL) : E_POINTER; }
    BodySource m_source;
};

class Context final : public YxComDispatchImpl<IScriptingContext>, public YxComObjectRoot {
public:
    static constexpr bool kAggregatable = false;
    Context(IUnknown *outer, const BodySource &source) : YxComObjectRoot(outer) {
        // No AddRef here: the context keeps the reference each object is created with, and the
        // destructor gives it back.
        m_request = new Request(nullptr, source);
        for (auto &o : m_others) o = new Intrinsic(nullptr);
    }
    ~Context() override {
        m_request->InnerRelease();
        for (auto *o : m_others) o->InnerRelease();
    }
    YX_COM_IUNKNOWN
    HRESULT get_Request(IRequest **p) override { return Give(static_cast<IRequest *>(m_request), p); }
    HRESULT get_Response(IDispatch **p) override { return Give(m_others[0], p); }
    HRESULT get_Server(IDispatch **p) override { return Give(m_others[1], p); }
    HRESULT get_Session(IDispatch **p) override { return Give(m_others[2], p); }
    HRESULT get_Application(IDispatch **p) override { return Give(m_others[3], p); }
    void *QueryItf(const IID &iid) override {
        return iid == IID_IDispatch || iid == IID_IScriptingContext ? static_cast<IScriptingContext *>(this) : nullptr;
    }
    bool Refused() const { return m_request->refused; }

private:
    // Takes a reference for the caller, who has to release it; the context's own reference is
    // untouched.
    template <class T, class U> static HRESULT Give(T *obj, U **p) {
        if (!p) return E_POINTER;
        obj->AddRef();
        *p = obj;
        return S_OK;
    }
    Request *m_request;
    Intrinsic *m_others[4];
};

} // namespace yxpage
