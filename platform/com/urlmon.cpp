// URL monikers over the fetch of data paths and the internet client: a
// bind context that holds the bind status callback, a moniker that binds to
// storage asynchronously, and the binding whose worker thread fetches while
// the calling thread's message loop hands each part to the callback.
#include <yx/yxcomctl.h>

#include "comutil.h"
#include "fetch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>

using namespace yx::com;

namespace {

const char16_t kCallbackKey[] = u"_BSCB_Holder_";
const char kBindingClass[] = "YxComBindingWindow";
const UINT kPartMessage = WM_USER + 0x7A2;

// A reference count for the small objects here, which free themselves.
template <class Self> struct Counted {
    std::atomic<ULONG> refs{1};
    ULONG Up() { return ++refs; }
    ULONG Down(Self *self) {
        const ULONG n = --refs;
        if (!n) delete self;
        return n;
    }
};

// ---- the bind context -----------------------------------------------------------------
class BindCtx final : public IBindCtx {
public:
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IBindCtx) {
            *ppv = static_cast<IBindCtx *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return m_refs.Up(); }
    ULONG Release() override { return m_refs.Down(this); }
    HRESULT RegisterObjectBound(IUnknown *) override { return S_OK; }
    HRESULT RevokeObjectBound(IUnknown *) override { return S_OK; }
    HRESULT ReleaseBoundObjects() override { return S_OK; }
    HRESULT SetBindOptions(BIND_OPTS *o) override {
        if (!o || o->cbStruct < sizeof(BIND_OPTS)) return E_INVALIDARG;
        m_opts = *o;
        m_opts.cbStruct = sizeof(BIND_OPTS);
        return S_OK;
    }
    HRESULT GetBindOptions(BIND_OPTS *o) override {
        if (!o || o->cbStruct < sizeof(BIND_OPTS)) return E_INVALIDARG;
        *o = m_opts;
        return S_OK;
    }
    HRESULT GetRunningObjectTable(IRunningObjectTable **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT RegisterObjectParam(LPOLESTR key, IUnknown *punk) override {
        if (!key || !punk) return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(m_lock);
        punk->AddRef();
        IUnknown *&slot = m_params[key];
        if (slot) slot->Release();
        slot = punk;
        return S_OK;
    }
    HRESULT GetObjectParam(LPOLESTR key, IUnknown **pp) override {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        if (!key) return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(m_lock);
        auto it = m_params.find(key);
        if (it == m_params.end()) return E_FAIL;
        *pp = it->second;
        (*pp)->AddRef();
        return S_OK;
    }
    HRESULT EnumObjectParam(IEnumString **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT RevokeObjectParam(LPOLESTR key) override {
        if (!key) return E_INVALIDARG;
        IUnknown *gone = nullptr;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            auto it = m_params.find(key);
            if (it == m_params.end()) return S_FALSE;
            gone = it->second;
            m_params.erase(it);
        }
        gone->Release();
        return S_OK;
    }

private:
    ~BindCtx() {
        for (auto &p : m_params) p.second->Release();
    }
    friend struct Counted<BindCtx>;
    Counted<BindCtx> m_refs;
    BIND_OPTS m_opts{sizeof(BIND_OPTS), 0, STGM_READWRITE, 0};
    std::mutex m_lock;
    std::map<std::u16string, IUnknown *> m_params;
};

// ---- the binding -------------------------------------------------------------------------
// A part of the body from the worker, posted to the binding's window.
struct Part {
    std::string bytes;
    DWORD flags;
    HRESULT error;
};

class Binding final : public IBinding {
public:
    Binding(IBindStatusCallback *callback, HWND window, std::u16string url)
        : m_callback(callback), m_window(window), m_url(std::move(url)) {
        m_callback->AddRef();
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IBinding) {
            *ppv = static_cast<IBinding *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return m_refs.Up(); }
    ULONG Release() override { return m_refs.Down(this); }
    HRESULT Abort() override {
        if (m_stopped) return E_FAIL;
        Stop(E_ABORT);
        return S_OK;
    }
    HRESULT Suspend() override { return E_NOTIMPL; }
    HRESULT Resume() override { return E_NOTIMPL; }
    HRESULT SetPriority(LONG) override { return S_OK; }
    HRESULT GetPriority(LONG *p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
    HRESULT GetBindResult(CLSID *cls, DWORD *result, LPOLESTR *text, DWORD *) override {
        if (cls) *cls = CLSID{};
        if (result) *result = static_cast<DWORD>(m_result);
        if (text) *text = nullptr;
        return S_OK;
    }

    // Starts the worker: false when no thread could be made.
    bool Start(std::string url) {
        if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &m_stream))) return false;
        AddRef(); // the window's, until the binding stops
        try {
            m_worker = std::thread(&Binding::Run, this, std::move(url));
        } catch (...) {
            Release();
            return false;
        }
        return true;
    }
    // On the calling thread: a part arrived.
    void Deliver(Part *p) {
        if (m_stopped) return;
        if (FAILED(p->error)) {
            Stop(p->error);
            return;
        }
        // appended behind what the client has not read yet
        LARGE_INTEGER zero{};
        ULARGE_INTEGER at{}, end{};
        m_stream->Seek(zero, STREAM_SEEK_CUR, &at);
        m_stream->Seek(zero, STREAM_SEEK_END, &end);
        ULONG done = 0;
        if (!p->bytes.empty()) m_stream->Write(p->bytes.data(), static_cast<ULONG>(p->bytes.size()), &done);
        LARGE_INTEGER back;
        back.QuadPart = static_cast<LONGLONG>(at.QuadPart);
        m_stream->Seek(back, STREAM_SEEK_SET, nullptr);
        m_total += done;
        FORMATETC fe{0, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
        STGMEDIUM medium{};
        medium.tymed = TYMED_ISTREAM;
        medium.pstm = m_stream;
        AddRef(); // a callback may abort and release the binding
        // the figures before the data: bytes so far of the length (0 when unknown)
        if (p->flags & BSCF_FIRSTDATANOTIFICATION) Progress(BINDSTATUS_BEGINDOWNLOADDATA);
        if (!p->bytes.empty()) Progress(BINDSTATUS_DOWNLOADINGDATA);
        if (p->flags & BSCF_LASTDATANOTIFICATION) Progress(BINDSTATUS_ENDDOWNLOADDATA);
        if (!m_stopped) m_callback->OnDataAvailable(p->flags, static_cast<DWORD>(m_total), &fe, &medium);
        if (!m_stopped && (p->flags & BSCF_LASTDATANOTIFICATION)) Stop(S_OK);
        Release();
    }

private:
    ~Binding() {
        if (m_worker.joinable()) {
            m_cancel = true;
            m_worker.join();
        }
        if (m_stream) m_stream->Release();
        if (m_callback) m_callback->Release();
    }
    friend struct Counted<Binding>;

    void Run(std::string url) {
        FetchParts(
            std::move(url), true, m_cancel,
            [&](std::string bytes, DWORD flags, HRESULT error) {
                auto *p = new (std::nothrow) Part{std::move(bytes), flags, error};
                if (!p) return false;
                if (!PostMessageA(m_window, kPartMessage, 0, reinterpret_cast<LPARAM>(p))) {
                    delete p;
                    return false;
                }
                return true;
            },
            [&](uint64_t length) { m_length = length; });
    }
    void Progress(ULONG code) {
        if (m_stopped) return;
        const uint64_t most = 0xFFFFFFFFu;
        m_callback->OnProgress(static_cast<ULONG>(std::min(m_total, most)),
                               static_cast<ULONG>(std::min<uint64_t>(m_length, most)), code, m_url.c_str());
    }
    // The end, once: the worker joined, parts not handed over dropped, the
    // window gone, the callback told.
    void Stop(HRESULT hr) {
        m_stopped = true;
        m_result = hr;
        m_cancel = true;
        if (m_worker.joinable()) m_worker.join();
        MSG msg;
        while (PeekMessageA(&msg, m_window, kPartMessage, kPartMessage, PM_REMOVE))
            delete reinterpret_cast<Part *>(msg.lParam);
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
        m_window = nullptr;
        IBindStatusCallback *cb = m_callback;
        m_callback = nullptr;
        cb->OnStopBinding(hr, nullptr);
        cb->Release();
        Release(); // the window's
    }

    Counted<Binding> m_refs;
    IBindStatusCallback *m_callback;
    HWND m_window;
    IStream *m_stream = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    bool m_stopped = false;
    HRESULT m_result = S_OK;
    uint64_t m_total = 0;
    std::atomic<uint64_t> m_length{0}; // told by the worker before its first part
    std::u16string m_url;
};

LRESULT CALLBACK BindingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kPartMessage) return DefWindowProcA(hwnd, msg, wp, lp);
    auto *p = reinterpret_cast<Part *>(lp);
    if (auto *b = reinterpret_cast<Binding *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))) {
        b->AddRef();
        b->Deliver(p);
        b->Release();
    }
    delete p;
    return 0;
}

HWND BindingWindow() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = BindingProc;
        wc.lpszClassName = kBindingClass;
        RegisterClassA(&wc);
    });
    return CreateWindowExA(0, kBindingClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// ---- the URL moniker --------------------------------------------------------------------
class UrlMoniker final : public IMoniker {
public:
    explicit UrlMoniker(std::u16string url) : m_url(std::move(url)) {}
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMoniker || iid == IID_IPersistStream || iid == IID_IPersist) {
            *ppv = static_cast<IMoniker *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return m_refs.Up(); }
    ULONG Release() override { return m_refs.Down(this); }
    HRESULT GetClassID(CLSID *p) override { return p ? (*p = CLSID{}, E_NOTIMPL) : E_POINTER; }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream *) override { return E_NOTIMPL; }
    HRESULT Save(IStream *, BOOL) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(ULARGE_INTEGER *) override { return E_NOTIMPL; }
    HRESULT BindToObject(IBindCtx *, IMoniker *, const IID &, void **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT BindToStorage(IBindCtx *pbc, IMoniker *, const IID &iid, void **pp) override {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        if (!pbc) return E_INVALIDARG;
        if (iid != IID_IStream) return E_NOINTERFACE;
        IUnknown *held = nullptr;
        IBindStatusCallback *cb = nullptr;
        if (FAILED(pbc->GetObjectParam(const_cast<LPOLESTR>(kCallbackKey), &held)) || !held) return E_INVALIDARG;
        held->QueryInterface(IID_IBindStatusCallback, reinterpret_cast<void **>(&cb));
        held->Release();
        if (!cb) return E_INVALIDARG;
        const std::string url = Utf8(m_url.c_str());
        DWORD bindf = 0;
        BINDINFO info{};
        info.cbSize = sizeof info;
        cb->GetBindInfo(&bindf, &info);
        HRESULT hr = FetchableUrl(url) ? S_OK : INET_E_UNKNOWN_PROTOCOL;
        HWND window = SUCCEEDED(hr) ? BindingWindow() : nullptr;
        if (SUCCEEDED(hr) && !window) hr = E_FAIL;
        if (FAILED(hr)) {
            cb->Release();
            return hr;
        }
        auto *binding = new (std::nothrow) Binding(cb, window, m_url);
        cb->Release();
        if (!binding) {
            DestroyWindow(window);
            return E_OUTOFMEMORY;
        }
        if (!binding->Start(url)) {
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
            binding->Release();
            return E_OUTOFMEMORY;
        }
        cb->OnStartBinding(0, binding);
        binding->Release(); // the window keeps it until it stops
        return MK_S_ASYNCHRONOUS;
    }
    HRESULT Reduce(IBindCtx *, DWORD, IMoniker **, IMoniker **reduced) override {
        if (reduced) {
            *reduced = this;
            AddRef();
        }
        return MK_S_REDUCED_TO_SELF;
    }
    HRESULT ComposeWith(IMoniker *, BOOL, IMoniker **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT Enum(BOOL, IEnumMoniker **pp) override {
        if (pp) *pp = nullptr;
        return S_OK;
    }
    HRESULT IsEqual(IMoniker *other) override { return other == this ? S_OK : S_FALSE; }
    HRESULT Hash(DWORD *p) override {
        if (!p) return E_POINTER;
        DWORD h = 0;
        for (char16_t c : m_url) h = h * 31 + c;
        *p = h;
        return S_OK;
    }
    HRESULT IsRunning(IBindCtx *, IMoniker *, IMoniker *) override { return S_FALSE; }
    HRESULT GetTimeOfLastChange(IBindCtx *, IMoniker *, FILETIME *) override { return E_NOTIMPL; }
    HRESULT Inverse(IMoniker **pp) override {
        if (pp) *pp = nullptr;
        return MK_E_NOINVERSE;
    }
    HRESULT CommonPrefixWith(IMoniker *, IMoniker **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT RelativePathTo(IMoniker *, IMoniker **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetDisplayName(IBindCtx *, IMoniker *, LPOLESTR *pp) override {
        if (!pp) return E_POINTER;
        const size_t bytes = (m_url.size() + 1) * sizeof(OLECHAR);
        *pp = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*pp) return E_OUTOFMEMORY;
        std::memcpy(*pp, m_url.c_str(), bytes);
        return S_OK;
    }
    HRESULT ParseDisplayName(IBindCtx *, IMoniker *, LPOLESTR, ULONG *, IMoniker **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT IsSystemMoniker(DWORD *p) override { return p ? (*p = 6 /* MKSYS_URLMONIKER */, S_OK) : E_POINTER; }

private:
    ~UrlMoniker() = default;
    friend struct Counted<UrlMoniker>;
    Counted<UrlMoniker> m_refs;
    std::u16string m_url;
};

} // namespace

YXPLAT_API HRESULT CreateURLMoniker(IMoniker *, LPCOLESTR szURL, IMoniker **ppmk) {
    if (!ppmk) return E_POINTER;
    *ppmk = nullptr;
    if (!szURL || !*szURL) return E_INVALIDARG;
    *ppmk = new (std::nothrow) UrlMoniker(szURL);
    return *ppmk ? S_OK : E_OUTOFMEMORY;
}

YXPLAT_API HRESULT CreateBindCtx(DWORD, IBindCtx **ppbc) {
    if (!ppbc) return E_POINTER;
    *ppbc = new (std::nothrow) BindCtx;
    return *ppbc ? S_OK : E_OUTOFMEMORY;
}

YXPLAT_API HRESULT RegisterBindStatusCallback(IBindCtx *pbc, IBindStatusCallback *pbsc,
                                              IBindStatusCallback **ppbscPrevious, DWORD) {
    if (ppbscPrevious) *ppbscPrevious = nullptr;
    if (!pbc || !pbsc) return E_INVALIDARG;
    IUnknown *old = nullptr;
    if (SUCCEEDED(pbc->GetObjectParam(const_cast<LPOLESTR>(kCallbackKey), &old)) && old) {
        if (ppbscPrevious) old->QueryInterface(IID_IBindStatusCallback, reinterpret_cast<void **>(ppbscPrevious));
        old->Release();
    }
    return pbc->RegisterObjectParam(const_cast<LPOLESTR>(kCallbackKey), pbsc);
}

YXPLAT_API HRESULT RevokeBindStatusCallback(IBindCtx *pbc, IBindStatusCallback *pbsc) {
    if (!pbc || !pbsc) return E_INVALIDARG;
    IUnknown *held = nullptr;
    if (FAILED(pbc->GetObjectParam(const_cast<LPOLESTR>(kCallbackKey), &held)) || !held) return S_FALSE;
    IUnknown *a = nullptr, *b = nullptr;
    held->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&a));
    pbsc->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&b));
    const bool same = a && a == b;
    if (a) a->Release();
    if (b) b->Release();
    held->Release();
    return same ? pbc->RevokeObjectParam(const_cast<LPOLESTR>(kCallbackKey)) : S_FALSE;
}

YXPLAT_API HRESULT URLDownloadToFileA(IUnknown *, LPCSTR szURL, LPCSTR szFileName, DWORD,
                                      IBindStatusCallback *lpfnCB) {
    if (!szURL || !*szURL || !szFileName || !*szFileName) return E_INVALIDARG;
    HRESULT hr = FetchableUrl(szURL) ? S_OK : INET_E_UNKNOWN_PROTOCOL;
    std::string target(szFileName), folder = ".";
    const size_t slash = target.rfind('/');
    if (slash != std::string::npos) folder = slash ? target.substr(0, slash) : "/";
    char temp[MAX_PATH] = {};
    if (SUCCEEDED(hr) && !GetTempFileNameA(folder.c_str(), "yxd", 0, temp)) hr = INET_E_DOWNLOAD_FAILURE;
    if (SUCCEEDED(hr)) {
        FILE *out = std::fopen(temp, "wb");
        if (!out) {
            hr = INET_E_DOWNLOAD_FAILURE;
        } else {
            std::atomic<bool> never{false};
            hr = FetchUrl(szURL, never, [&](std::string part) {
                return std::fwrite(part.data(), 1, part.size(), out) == part.size();
            });
            if (hr == E_ABORT) hr = INET_E_DOWNLOAD_FAILURE; // the disk refused a part
            if (std::fclose(out) != 0 && SUCCEEDED(hr)) hr = INET_E_DOWNLOAD_FAILURE;
        }
        if (SUCCEEDED(hr) && !MoveFileExA(temp, szFileName, MOVEFILE_REPLACE_EXISTING)) hr = INET_E_DOWNLOAD_FAILURE;
        if (FAILED(hr)) DeleteFileA(temp);
    }
    if (lpfnCB) lpfnCB->OnStopBinding(hr, nullptr);
    return hr;
}
