// The URL download the loading objects share.
#include "urldownload.h"

#include <atomic>
#include <cstring>
#include <new>

namespace yxcom {

// The bind status callback: the binding's notifications go to the client
// while the download holds it.
class UrlDownload::Callback final : public IBindStatusCallback {
public:
    Callback(UrlDownload *owner, UrlDownloadClient *client) : m_owner(owner), m_client(client) {}
    HRESULT QueryInterface(const IID &iid, void **ppv) override {
        if (!ppv) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IBindStatusCallback) {
            *ppv = static_cast<IBindStatusCallback *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        if (!n) delete this;
        return n;
    }
    HRESULT OnStartBinding(DWORD, IBinding *binding) override {
        if (!m_owner) return S_OK;
        if (m_owner->m_binding) m_owner->m_binding->Release();
        m_owner->m_binding = binding;
        if (binding) binding->AddRef();
        return S_OK;
    }
    HRESULT GetPriority(LONG *p) override { return p ? (*p = 0, S_OK) : E_POINTER; }
    HRESULT OnLowResource(DWORD) override { return S_OK; }
    HRESULT OnProgress(ULONG, ULONG, ULONG, LPCOLESTR) override { return S_OK; }
    HRESULT OnStopBinding(HRESULT hr, LPCOLESTR) override {
        AddRef(); // the client may let the download go
        if (m_client) m_client->UrlStopped(hr);
        if (m_owner) m_owner->Release();
        Release();
        return S_OK;
    }
    HRESULT GetBindInfo(DWORD *bindf, BINDINFO *info) override {
        if (bindf) *bindf = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION;
        if (info && info->cbSize >= sizeof(BINDINFO)) {
            const ULONG size = info->cbSize;
            std::memset(info, 0, sizeof(BINDINFO));
            info->cbSize = size;
        }
        return S_OK;
    }
    HRESULT OnDataAvailable(DWORD flags, DWORD, FORMATETC *, STGMEDIUM *medium) override {
        AddRef();
        if (m_client) m_client->UrlData(flags, medium && medium->tymed == TYMED_ISTREAM ? medium->pstm : nullptr);
        Release();
        return S_OK;
    }
    HRESULT OnObjectAvailable(const IID &, IUnknown *) override { return S_OK; }
    void Detach() { m_owner = nullptr, m_client = nullptr; }

private:
    ~Callback() = default;
    std::atomic<ULONG> m_refs{1};
    UrlDownload *m_owner;
    UrlDownloadClient *m_client;
};

HRESULT UrlDownload::Start(const OLECHAR *url, UrlDownloadClient *client) {
    Stop();
    m_callback = new (std::nothrow) Callback(this, client);
    HRESULT hr = m_callback ? S_OK : E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) hr = CreateURLMoniker(nullptr, url ? url : u"", &m_moniker);
    if (SUCCEEDED(hr)) hr = CreateBindCtx(0, &m_bindCtx);
    if (SUCCEEDED(hr)) hr = RegisterBindStatusCallback(m_bindCtx, m_callback, nullptr, 0);
    IStream *stream = nullptr;
    if (SUCCEEDED(hr)) hr = m_moniker->BindToStorage(m_bindCtx, nullptr, IID_IStream, reinterpret_cast<void **>(&stream));
    if (stream) stream->Release();
    if (FAILED(hr)) Release();
    return FAILED(hr) ? hr : S_OK;
}

void UrlDownload::Release() {
    if (m_binding) m_binding->Release();
    m_binding = nullptr;
    if (m_bindCtx) {
        if (m_callback) RevokeBindStatusCallback(m_bindCtx, m_callback);
        m_bindCtx->Release();
    }
    m_bindCtx = nullptr;
    if (m_moniker) m_moniker->Release();
    m_moniker = nullptr;
    if (m_callback) {
        m_callback->Detach();
        m_callback->Release();
    }
    m_callback = nullptr;
}

void UrlDownload::Stop() {
    IBinding *b = m_binding;
    if (m_callback) m_callback->Detach();
    if (b) {
        b->AddRef();
        b->Abort();
        b->Release();
    }
    Release();
}

} // namespace yxcom
