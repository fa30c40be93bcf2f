// OLE links: what a linked object answers about the source it shows. C++ only.
#ifndef YX_OLELINK_H
#define YX_OLELINK_H

#ifndef __cplusplus
#error "<yx/yxolelink.h> is a C++ header"
#endif

#include <yx/yxcomctl.h>

// Abstract interface through which a linked object is told its source, as a moniker or a display
// name, then bound to it, refreshed by Update and unbound again. Method order is the vtable order,
// so it must stay fixed.
struct IOleLink : IUnknown {
    virtual HRESULT SetUpdateOptions(DWORD dwUpdateOpt) = 0;
    virtual HRESULT GetUpdateOptions(DWORD *pdwUpdateOpt) = 0;
    virtual HRESULT SetSourceMoniker(IMoniker *pmk, const CLSID &rclsid) = 0;
    virtual HRESULT GetSourceMoniker(IMoniker **ppmk) = 0;
    virtual HRESULT SetSourceDisplayName(LPCOLESTR pszStatusText) = 0;
    virtual HRESULT GetSourceDisplayName(LPOLESTR *ppszDisplayName) = 0;
    virtual HRESULT BindToSource(DWORD bindflags, IBindCtx *pbc) = 0;
    virtual HRESULT BindIfRunning() = 0;
    virtual HRESULT GetBoundSource(IUnknown **ppunk) = 0;
    virtual HRESULT UnbindSource() = 0;
    virtual HRESULT Update(IBindCtx *pbc) = 0;

protected:
    ~IOleLink() = default;
};

// Only the first 32 bits tell this apart from IUnknown's and the other base COM identifiers.
inline constexpr IID IID_IOleLink = {0x0000011D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

#endif
