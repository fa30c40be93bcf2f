// A download over the platform's URL monikers, as the objects that load
// from a URL make it: a moniker, a bind context holding the bind status
// callback, and the binding to storage as a stream, asked for asynchronous,
// pulled, newest data. The notifications reach the client on the thread
// that started the download, through its message loop.
#pragma once

#include <yx/yxcomctl.h>

namespace yxcom {

class UrlDownloadClient {
public:
    // Each data notification: the flags (BSCF_) and the stream the bytes so
    // far are read from (null when the medium is no stream).
    virtual void UrlData(DWORD flags, IStream *stream) = 0;
    // The binding ended (after the last data, or without them); the
    // download lets its objects go once this returns.
    virtual void UrlStopped(HRESULT hr) = 0;

protected:
    ~UrlDownloadClient() = default;
};

class UrlDownload {
public:
    UrlDownload() = default;
    ~UrlDownload() { Stop(); }
    UrlDownload(const UrlDownload &) = delete;
    UrlDownload &operator=(const UrlDownload &) = delete;

    // Starts binding url; what failed when it could not start (nothing is
    // then held). A download still running is stopped first.
    HRESULT Start(const OLECHAR *url, UrlDownloadClient *client);
    bool Running() const { return m_callback != nullptr; }
    // A running download stopped without its notifications reaching the client.
    void Stop();

private:
    class Callback;
    friend class Callback;
    void Release();
    Callback *m_callback = nullptr;
    IMoniker *m_moniker = nullptr;
    IBindCtx *m_bindCtx = nullptr;
    IBinding *m_binding = nullptr;
};

} // namespace yxcom
