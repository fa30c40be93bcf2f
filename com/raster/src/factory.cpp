// The object factory: makes any registered COM object by its ProgID.
#include "raster.h"

namespace yxraster {
namespace {

// Turns a ProgID into a running COM object. CreateObject looks up the class, asks for its class
// factory and returns the new object's IUnknown, whose reference the caller owns. QueryItf
// supplies the interface pointers for the COM base classes, and CreateFactory is the entry that
// module.cpp puts in its class table. No state is kept between calls.
class Factory final : public YxComObjectRoot,
                      public YxComDispatchImpl<IYorlRasterFactory>,
                      public YxComClassInfo,
                      public ISupportErrorInfo {
public:
    static constexpr bool kAggregatable = false;
    explicit Factory(IUnknown *outer) : YxComObjectRoot(outer), YxComClassInfo(&YxComCoClass_YorlRasterFactory) {}
    YX_COM_IUNKNOWN

    // The second argument is accepted and not used; no status mapping.
    HRESULT CreateObject(BSTR pszClassID, BSTR, IUnknown **pRet) override {
        if (!pRet) return E_POINTER;
        *pRet = nullptr;
        CLSID clsid;
        // A null BSTR stands for an empty string in COM, so it is looked up as one and not passed
        // on as a null pointer.
        HRESULT hr = CLSIDFromProgID(pszClassID ? pszClassID : u"", &clsid);
        if (FAILED(hr)) return hr;
        IClassFactory *cf = nullptr;
        hr = CoGetClassObject(clsid, CLSCTX_ALL, nullptr, IID_IClassFactory, reinterpret_cast<void **>(&cf));
        if (FAILED(hr) || !cf) return FAILED(hr) ? hr : E_NOINTERFACE;
        hr = cf->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void **>(pRet));
        // The class factory is released on success and failure alike; the created object lives by
        // its own reference.
        cf->Release();
        return hr;
    }
    HRESULT InterfaceSupportsErrorInfo(const IID &iid) override {
        return iid == IID_IYorlRasterFactory ? S_OK : S_FALSE;
    }

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterFactory) return static_cast<IYorlRasterFactory *>(this);
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
        if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo *>(this);
        return nullptr;
    }
};

} // namespace

HRESULT CreateFactory(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<Factory>(outer, iid, ppv); }

} // namespace yxraster
