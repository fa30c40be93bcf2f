// Object counts, object tokens, class factories, connection points.
#include "comutil.h"

#include <algorithm>
#include <unordered_map>

namespace {
std::atomic<LONG> g_live{0};

// Two maps that mirror each other: a token to an object's identity pointer and back. The pointers
// carry no reference, so an entry must leave both maps before its object is destroyed. size
// repeats byToken.size() so that it can be read without the lock.
struct Tokens {
    std::mutex lock;
    std::unordered_map<LONG, IUnknown *> byToken;
    std::unordered_map<IUnknown *, LONG> byObject;
    LONG next = 1;
    std::atomic<size_t> size{0};
};
Tokens &TheTokens() {
    // Never deleted, so an object released while static destructors run still finds the lock and
    // the maps.
    static auto *t = new Tokens;
    return *t;
}
// COM promises one IUnknown pointer per object whichever interface is asked, so two interfaces of
// one object give the same map key. Null comes back for a null p or a refused query.
IUnknown *Identity(IUnknown *p) {
    IUnknown *id = nullptr;
    if (!p || FAILED(p->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&id)))) return nullptr;
    id->Release(); // the object is alive while the caller holds p
    return id;
}
} // namespace

YX_EXPORT void YxComObjectCountAdd(int delta) { g_live += delta; }
YXPLAT_API LONG YxComLiveObjects(void) { return g_live.load(); }

// The same object keeps the same token until it is revoked. 0 means no token, and holding a token
// does not keep the object alive.
YXPLAT_API LONG YxComTokenFor(IUnknown *punk) {
    IUnknown *id = Identity(punk);
    if (!id) return 0;
    Tokens &t = TheTokens();
    std::lock_guard<std::mutex> g(t.lock);
    if (auto it = t.byObject.find(id); it != t.byObject.end()) return it->second;
    LONG token;
    do {
        token = t.next;
        // Tokens run from 1 to 0x7FFFFFFF and then start at 1 again, which keeps them positive and
        // avoids signed overflow. After a wrap old tokens may still be in use, so the loop goes on
        // to the first free number.
        t.next = t.next == 0x7FFFFFFF ? 1 : t.next + 1;
    } while (t.byToken.count(token));
    t.byToken[token] = id;
    t.byObject[id] = token;
    t.size = t.byToken.size();
    return token;
}

// The reference is added under the lock that YxComTokenFinalRelease also takes, so an object found
// here cannot be dropped between the find and the AddRef. The caller must release the result; an
// unknown token gives null.
YXPLAT_API IUnknown *YxComTokenLookup(LONG token) {
    Tokens &t = TheTokens();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.byToken.find(token);
    if (it == t.byToken.end()) return nullptr;
    it->second->AddRef();
    return it->second;
}

namespace {
void Drop(Tokens &t, IUnknown *id) {
    if (auto it = t.byObject.find(id); it != t.byObject.end()) {
        t.byToken.erase(it->second);
        t.byObject.erase(it);
        t.size = t.byToken.size();
    }
}
} // namespace

YXPLAT_API void YxComTokenRevoke(IUnknown *punk) {
    Tokens &t = TheTokens();
    std::lock_guard<std::mutex> g(t.lock);
    Drop(t, punk);
    if (IUnknown *id = Identity(punk)) Drop(t, id);
}

// True lets the caller go on to destroy the object; false means the count is no longer zero, so it
// must stay alive. The entry is dropped under the same lock as the check, so no later lookup can
// find the object.
YX_EXPORT bool YxComTokenFinalRelease(IUnknown *identity, const std::atomic<ULONG> &refs) {
    Tokens &t = TheTokens();
    // With no tokens at all no lookup can revive the object, so the lock is not needed.
    if (t.size.load() == 0) return true;
    std::lock_guard<std::mutex> g(t.lock);
    if (refs.load() != 0) return false; // a lookup took a new reference meanwhile
    Drop(t, identity);
    return true;
}

// ---- tokens for records ----------------------------------------------------------------
namespace {
// Tokens for plain pointers, each stored with the kind it was issued for. Nothing is counted or
// owned here: whoever owns the record must revoke its token before freeing it.
struct PointerTokens {
    std::mutex lock;
    std::unordered_map<LONG, std::pair<DWORD, void *>> live;
    LONG next = 1;
};
PointerTokens &ThePointers() {
    static auto *t = new PointerTokens;
    return *t;
}
} // namespace

// Unlike YxComTokenFor, each call issues a new token, even for a pointer that already has one, and
// each needs its own revoke.
YXPLAT_API LONG YxComPointerToken(DWORD kind, void *p) {
    if (!kind || !p) return 0;
    PointerTokens &t = ThePointers();
    std::lock_guard<std::mutex> g(t.lock);
    // Keeps the table smaller than the range of 1 to 0x7FFFFFFF, so the search below finds a free
    // number and ends.
    if (t.live.size() >= 0x7FFFFFF0u) return 0;
    LONG token;
    do {
        token = t.next;
        t.next = t.next == 0x7FFFFFFF ? 1 : t.next + 1;
    } while (t.live.count(token));
    t.live.emplace(token, std::make_pair(kind, p));
    return token;
}

// The kind must match the one given at issue: a token issued for kind 2 and looked up as kind 3
// gives null. The pointer comes without any hold on the record.
YXPLAT_API void *YxComPointerLookup(DWORD kind, LONG token) {
    if (!kind || token <= 0) return nullptr;
    PointerTokens &t = ThePointers();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.live.find(token);
    return it != t.live.end() && it->second.first == kind ? it->second.second : nullptr;
}

YXPLAT_API void YxComPointerRevoke(LONG token) {
    PointerTokens &t = ThePointers();
    std::lock_guard<std::mutex> g(t.lock);
    t.live.erase(token);
}

// ---- class factories ----------------------------------------------------------------
namespace {

class ClassFactory final : public YxComObjectRoot, public IClassFactory {
public:
    static constexpr bool kAggregatable = false;
    // entry and module are kept as bare pointers and must outlive the factory. A living factory
    // counts in the module just like a server lock, and the destructor takes that count back.
    ClassFactory(IUnknown *outer, const YxComClassEntry *entry, YxComModule *module)
        : YxComObjectRoot(outer), m_entry(entry), m_module(module) {
        ++m_module->count;
    }
    ~ClassFactory() override { --m_module->count; }
    YX_COM_IUNKNOWN
    HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **ppv) override {
        return m_entry->create(outer, iid, ppv);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) ++m_module->count;
        else --m_module->count;
        return S_OK;
    }

protected:
    void *QueryItf(const IID &iid) override { return iid == IID_IClassFactory ? static_cast<IClassFactory *>(this) : nullptr; }

private:
    const YxComClassEntry *m_entry;
    YxComModule *m_module;
};

} // namespace

// The table ends at the first entry whose clsid is null; a null table acts as an empty one.
YX_EXPORT HRESULT YxComGetClassObject(const YxComClassEntry *table, const CLSID &clsid, const IID &iid, void **ppv,
                                      YxComModule &module) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (const YxComClassEntry *e = table; e && e->clsid; ++e)
        if (*e->clsid == clsid) {
            // the factory counts in the platform's module and the server's lock count
            return YxComCreate<ClassFactory>(nullptr, iid, ppv, e, &module);
        }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// ---- enumerators --------------------------------------------------------------------
namespace {

class EnumConnections final : public YxComObjectRoot, public IEnumConnections {
public:
    static constexpr bool kAggregatable = false;
    // Works on its own copy of the list, so connections made or ended later do not show. Each sink
    // is held by a reference until the destructor runs.
    EnumConnections(IUnknown *outer, std::vector<CONNECTDATA> items) : YxComObjectRoot(outer), m_items(std::move(items)) {
        for (auto &c : m_items) c.pUnk->AddRef();
    }
    ~EnumConnections() override {
        for (auto &c : m_items) c.pUnk->Release();
    }
    YX_COM_IUNKNOWN
    HRESULT Next(ULONG n, CONNECTDATA *out, ULONG *fetched) override {
        if (!out || (n > 1 && !fetched)) return E_POINTER;
        ULONG k = 0;
        for (; k < n && m_pos < m_items.size(); ++k, ++m_pos) {
            out[k] = m_items[m_pos];
            out[k].pUnk->AddRef();
        }
        if (fetched) *fetched = k;
        // With three items, Next(2) gives two and S_OK, and the following Next(2) gives one and
        // S_FALSE. Each item handed out has a reference the caller must release.
        return k == n ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG n) override {
        m_pos = std::min(m_items.size(), m_pos + n);
        return m_pos < m_items.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override { return m_pos = 0, S_OK; }
    HRESULT Clone(IEnumConnections **pp) override {
        HRESULT hr = YxComCreate<EnumConnections>(nullptr, IID_IEnumConnections, reinterpret_cast<void **>(pp), m_items);
        // The clone copies the items with references of its own and starts at the head, so the
        // position is carried over here.
        if (SUCCEEDED(hr)) static_cast<EnumConnections *>(*pp)->m_pos = m_pos;
        return hr;
    }

protected:
    void *QueryItf(const IID &iid) override { return iid == IID_IEnumConnections ? static_cast<IEnumConnections *>(this) : nullptr; }

private:
    std::vector<CONNECTDATA> m_items;
    size_t m_pos = 0;
};

class EnumPoints final : public YxComObjectRoot, public IEnumConnectionPoints {
public:
    static constexpr bool kAggregatable = false;
    EnumPoints(IUnknown *outer, std::vector<IConnectionPoint *> items) : YxComObjectRoot(outer), m_items(std::move(items)) {
        for (auto *c : m_items) c->AddRef();
    }
    ~EnumPoints() override {
        for (auto *c : m_items) c->Release();
    }
    YX_COM_IUNKNOWN
    HRESULT Next(ULONG n, IConnectionPoint **out, ULONG *fetched) override {
        if (!out || (n > 1 && !fetched)) return E_POINTER;
        ULONG k = 0;
        for (; k < n && m_pos < m_items.size(); ++k, ++m_pos) {
            out[k] = m_items[m_pos];
            out[k]->AddRef();
        }
        if (fetched) *fetched = k;
        return k == n ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG n) override {
        m_pos = std::min(m_items.size(), m_pos + n);
        return m_pos < m_items.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override { return m_pos = 0, S_OK; }
    HRESULT Clone(IEnumConnectionPoints **pp) override {
        HRESULT hr = YxComCreate<EnumPoints>(nullptr, IID_IEnumConnectionPoints, reinterpret_cast<void **>(pp), m_items);
        if (SUCCEEDED(hr)) static_cast<EnumPoints *>(*pp)->m_pos = m_pos;
        return hr;
    }

protected:
    void *QueryItf(const IID &iid) override {
        return iid == IID_IEnumConnectionPoints ? static_cast<IEnumConnectionPoints *>(this) : nullptr;
    }

private:
    std::vector<IConnectionPoint *> m_items;
    size_t m_pos = 0;
};

} // namespace

// ---- connection points ----------------------------------------------------------------
YxComConnectionPoint::~YxComConnectionPoint() { UnadviseAll(); }

HRESULT YxComConnectionPoint::QueryInterface(const IID &iid, void **ppv) {
    if (!ppv) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint *>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT YxComConnectionPoint::GetConnectionInterface(IID *pIID) {
    if (!pIID) return E_POINTER;
    *pIID = m_iid;
    return S_OK;
}

HRESULT YxComConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer **pp) {
    if (!pp) return E_POINTER;
    *pp = m_container;
    m_container->AddRef();
    return S_OK;
}

// The sink is asked for m_iid and that pointer is what gets stored, with the reference
// QueryInterface gave; Unadvise or UnadviseAll releases it. The Fire methods rely on this when
// they cast the stored IUnknown to the sink interface.
HRESULT YxComConnectionPoint::Advise(IUnknown *sink, DWORD *cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    IUnknown *p = nullptr;
    if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void **>(&p))) || !p) return CONNECT_E_CANNOTCONNECT;
    std::lock_guard<std::mutex> g(m_lock);
    // The cookie counter is a DWORD that wraps to 0, and 0 is what a failed Advise leaves, so it
    // is skipped.
    if (m_nextCookie == 0) m_nextCookie = 1;
    *cookie = m_nextCookie++;
    m_sinks.emplace_back(*cookie, p);
    return S_OK;
}

HRESULT YxComConnectionPoint::Unadvise(DWORD cookie) {
    IUnknown *gone = nullptr;
    {
        std::lock_guard<std::mutex> g(m_lock);
        auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [&](auto &s) { return s.first == cookie; });
        if (it == m_sinks.end()) return CONNECT_E_NOCONNECTION;
        gone = it->second;
        m_sinks.erase(it);
    }
    // Released after the lock is gone: the last Release may run the sink's destructor, which may
    // call back into this point, and the mutex cannot be taken twice by one thread.
    gone->Release();
    return S_OK;
}

void YxComConnectionPoint::UnadviseAll() {
    std::vector<std::pair<DWORD, IUnknown *>> sinks;
    {
        std::lock_guard<std::mutex> g(m_lock);
        sinks.swap(m_sinks);
    }
    for (auto &s : sinks) s.second->Release();
}

HRESULT YxComConnectionPoint::EnumConnections(IEnumConnections **pp) {
    if (!pp) return E_POINTER;
    std::vector<CONNECTDATA> items;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (auto &s : m_sinks) items.push_back(CONNECTDATA{s.second, s.first});
    }
    return YxComCreate<::EnumConnections>(nullptr, IID_IEnumConnections, reinterpret_cast<void **>(pp), std::move(items));
}

size_t YxComConnectionPoint::Count() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_sinks.size();
}

// Each sink connected when firing starts and still connected when its turn
// comes is called once, held by a reference of its own while it runs.
template <class F> HRESULT YxComConnectionPoint::ForEach(F f) {
    // Cookies are copied instead of pointers, so a sink unadvised during the run is noticed by its
    // missing cookie. Sinks added during the run are not called.
    std::vector<DWORD> cookies;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (auto &s : m_sinks) cookies.push_back(s.first);
    }
    HRESULT result = S_OK;
    for (DWORD c : cookies) {
        IUnknown *sink = nullptr;
        {
            std::lock_guard<std::mutex> g(m_lock);
            for (auto &s : m_sinks)
                if (s.first == c) sink = s.second;
            if (sink) sink->AddRef();
        }
        if (!sink) continue;
        const HRESULT hr = f(sink);
        // Keeps the first result other than S_OK but still calls the remaining sinks.
        if (hr != S_OK && result == S_OK) result = hr;
        sink->Release();
    }
    return result;
}

HRESULT YxComConnectionPoint::FireDispatch(DISPID id, DISPPARAMS *dp) {
    ForEach([&](IUnknown *s) {
        static_cast<IDispatch *>(s)->Invoke(id, IID_NULL, LOCALE_EN_US, DISPATCH_METHOD, dp, nullptr, nullptr, nullptr);
        return S_OK;
    });
    return S_OK;
}

HRESULT YxComConnectionPoint::FireOnChanged(DISPID id) {
    ForEach([&](IUnknown *s) {
        static_cast<IPropertyNotifySink *>(s)->OnChanged(id);
        return S_OK;
    });
    return S_OK;
}

HRESULT YxComConnectionPoint::FireOnRequestEdit(DISPID id) {
    // S_FALSE from a sink is a veto and comes back to the caller; other results, errors included,
    // count as consent.
    return ForEach([&](IUnknown *s) { return static_cast<IPropertyNotifySink *>(s)->OnRequestEdit(id) == S_FALSE ? S_FALSE : S_OK; });
}

HRESULT YxComPointContainer::EnumConnectionPoints(IEnumConnectionPoints **pp) {
    if (!pp) return E_POINTER;
    std::vector<IConnectionPoint *> items(m_points.begin(), m_points.end());
    return YxComCreate<EnumPoints>(nullptr, IID_IEnumConnectionPoints, reinterpret_cast<void **>(pp), std::move(items));
}

HRESULT YxComPointContainer::FindConnectionPoint(const IID &riid, IConnectionPoint **pp) {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    for (YxComConnectionPoint *p : m_points)
        if (p->Iid() == riid) {
            *pp = p;
            p->AddRef();
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

HRESULT YxComClassInfo::GetClassInfo(ITypeInfo **pp) {
    if (!pp) return E_POINTER;
    return YxComGetTypeInfo(m_coclass, pp);
}

HRESULT YxComClassInfo::GetGUID(DWORD kind, GUID *pGUID) {
    if (!pGUID) return E_POINTER;
    *pGUID = IID_NULL;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    // Both flags must be set, so a default interface that is not a source, or a source that is not
    // the default, is passed over. A negative type is no index into the library's types and is
    // skipped too.
    for (USHORT i = 0; i < m_coclass->nimpl; ++i) {
        const YxComImplRef &r = m_coclass->impl[i];
        if ((r.flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) &&
            r.type >= 0) {
            *pGUID = *m_coclass->lib->types[r.type].guid;
            return S_OK;
        }
    }
    return E_UNEXPECTED;
}
