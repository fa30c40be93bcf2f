// What a test of a COM server needs: a registry of its own, the server
// registered by path, objects created by ProgID, members called by name as a
// script calls them, a sink that records the events it hears, and every
// object of the layer gone when the test ends. C++ and googletest only;
// never part of a library's public API.
#ifndef YX_COM_TESTKIT_H
#define YX_COM_TESTKIT_H

#include <gtest/gtest.h>
#include <yx/yxcom.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// An event sink for one outgoing interface: every call of Invoke is kept
// (DISPID and the arguments in declared order, BYREF ones by value), in the
// order heard. It lives on the test's stack, so it is not counted among the
// layer's objects.
class YxComRecordingSink final : public IDispatch {
public:
    struct Event {
        DISPID id;
        std::vector<VARIANT> args;
    };
    YxComRecordingSink() = default;
    ~YxComRecordingSink() {
        Disconnect();
        Clear();
    }
    YxComRecordingSink(const YxComRecordingSink &) = delete;
    YxComRecordingSink &operator=(const YxComRecordingSink &) = delete;

    // Advises the object's connection point for events.
    HRESULT Connect(IUnknown *object, const IID &events) {
        Disconnect();
        IConnectionPointContainer *cpc = nullptr;
        HRESULT hr = object ? object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&cpc))
                            : E_POINTER;
        if (FAILED(hr)) return hr;
        hr = cpc->FindConnectionPoint(events, &m_point);
        cpc->Release();
        if (FAILED(hr)) return hr;
        m_iid = events;
        hr = m_point->Advise(this, &m_cookie);
        if (FAILED(hr)) {
            m_point->Release();
            m_point = nullptr;
        }
        return hr;
    }
    void Disconnect() {
        if (!m_point) return;
        m_point->Unadvise(m_cookie);
        m_point->Release();
        m_point = nullptr;
    }
    const std::vector<Event> &Events() const { return m_events; }
    // The DISPIDs heard, in order.
    std::vector<DISPID> Ids() const {
        std::vector<DISPID> ids;
        for (const Event &e : m_events) ids.push_back(e.id);
        return ids;
    }
    void Clear() {
        for (Event &e : m_events)
            for (VARIANT &v : e.args) VariantClear(&v);
        m_events.clear();
    }
    ULONG References() const { return m_refs.load(); }

    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_iid) {
            *ppv = static_cast<IDispatch *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }
    HRESULT GetTypeInfoCount(UINT *n) override { return n ? (*n = 0, S_OK) : E_POINTER; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID &, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID &, LCID, WORD, DISPPARAMS *dp, VARIANT *, EXCEPINFO *, UINT *) override {
        Event e{id, {}};
        for (UINT i = dp ? dp->cArgs : 0; i-- > 0;) {
            VARIANT v;
            VariantInit(&v);
            VariantCopyInd(&v, &dp->rgvarg[i]);
            e.args.push_back(v);
        }
        m_events.push_back(std::move(e));
        // a handler answers the object inside the event, as a script would
        if (onEvent) onEvent(id);
        return S_OK;
    }

    std::function<void(DISPID)> onEvent;

private:
    std::atomic<ULONG> m_refs{1};
    IID m_iid{};
    IConnectionPoint *m_point = nullptr;
    DWORD m_cookie = 0;
    std::vector<Event> m_events;
};

// A member called by name as a script calls it: arguments in declared order
// (the caller keeps them), a put named DISPID_PROPERTYPUT. The exception
// information, when asked for, is the caller's to clear.
inline HRESULT YxComCallByName(IDispatch *d, const OLECHAR *name, WORD flags, std::initializer_list<VARIANT> args,
                               VARIANT *result = nullptr, EXCEPINFO *excep = nullptr) {
    if (!d || !name) return E_POINTER;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, 0x409, &id);
    if (FAILED(hr)) return hr;
    std::vector<VARIANT> rev(args.begin(), args.end());
    std::vector<VARIANT> reversed(rev.rbegin(), rev.rend());
    DISPID put = DISPID_PROPERTYPUT;
    const bool putting = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    DISPPARAMS dp{reversed.empty() ? nullptr : reversed.data(), putting ? &put : nullptr,
                  static_cast<UINT>(reversed.size()), putting ? 1u : 0u};
    EXCEPINFO local{};
    VARIANT ignored;
    VariantInit(&ignored);
    hr = d->Invoke(id, IID_NULL, 0x409, flags, &dp, result ? result : &ignored, excep ? excep : &local, nullptr);
    VariantClear(&ignored);
    if (!excep) {
        SysFreeString(local.bstrSource);
        SysFreeString(local.bstrDescription);
        SysFreeString(local.bstrHelpFile);
    }
    return hr;
}

// A VARIANT of a long, a BSTR (freed by the caller with VariantClear) or a
// BYREF long.
inline VARIANT YxComLongArg(LONG v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}
inline VARIANT YxComRefArg(LONG *p) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4 | VT_BYREF;
    r.plVal = p;
    return r;
}

// The registry file as keys, each with its values ("@" the default) as written.
using YxComRegistryKeys = std::map<std::string, std::map<std::string, std::string>>;
inline YxComRegistryKeys YxComParseRegistry(const std::string &text) {
    YxComRegistryKeys keys;
    std::string cur;
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find('\n', i);
        if (e == std::string::npos) e = text.size();
        const std::string line = text.substr(i, e - i);
        i = e + 1;
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            cur = line.substr(1, line.size() - 2);
            keys[cur];
        } else if (!cur.empty() && !line.empty()) {
            const size_t eq = line.find('=');
            keys[cur][line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return keys;
}

// The fixture: a registry folder of the test's own, the thread initialised,
// servers opened by absolute path; at the end every server is closed and
// the layer's live objects are back to 0.
class YxComKit : public testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/yxcomkitXXXXXX";
        const char *d = mkdtemp(t);
        ASSERT_NE(d, nullptr);
        m_dir = d;
        setenv("YX_REGISTRY_DIR", m_dir.c_str(), 1);
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    }
    void TearDown() override {
        CoFreeUnusedLibraries();
        EXPECT_EQ(YxComLiveObjects(), 0);
        for (void *m : m_modules) dlclose(m);
        m_modules.clear();
        CoUninitialize();
        unsetenv("YX_REGISTRY_DIR");
        if (!m_dir.empty()) std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    // The server at path (absolute), loaded and registered into this test's
    // registry: DllRegisterServer's answer.
    HRESULT RegisterServer(const std::string &path) { return Entry(path, "DllRegisterServer"); }
    HRESULT UnregisterServer(const std::string &path) { return Entry(path, "DllUnregisterServer"); }
    // The server's module, loaded once per test.
    void *Module(const std::string &path) {
        void *m = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m) {
            ADD_FAILURE() << dlerror();
            return nullptr;
        }
        for (void *k : m_modules)
            if (k == m) {
                dlclose(m);
                return m;
            }
        m_modules.push_back(m);
        return m;
    }

    // A new object by ProgID: CLSIDFromProgID's failure as it answers.
    HRESULT Create(const OLECHAR *progId, const IID &iid, void **pp) {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        CLSID clsid;
        const HRESULT hr = CLSIDFromProgID(progId, &clsid);
        if (FAILED(hr)) return hr;
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, pp);
    }
    HRESULT Create(const OLECHAR *progId, IDispatch **pp) { return Create(progId, IID_IDispatch, reinterpret_cast<void **>(pp)); }

    // The registry file as it stands.
    std::string RegistryText() const {
        std::ifstream f(m_dir + "/registry.reg", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    const std::string &RegistryDir() const { return m_dir; }

private:
    HRESULT Entry(const std::string &path, const char *name) {
        void *m = Module(path);
        if (!m) return E_FAIL;
        auto f = reinterpret_cast<HRESULT (*)()>(dlsym(m, name));
        if (!f) {
            ADD_FAILURE() << path << " has no " << name;
            return E_FAIL;
        }
        return f();
    }
    std::string m_dir;
    std::vector<void *> m_modules;
};

#endif
