// The RasterOLEDB control: the image column of the bound row set loaded
// into the attached Raster object at each row change, and the Raster's
// image saved back before the next one while DataDirty says it changed.
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators
#include "yxcomoledb.h"

#include "oledb.h"

#include "oledbcontrol.h"
#include "rasterlink.h"

#include <yx/yxannotate.h>

namespace yxoledb {
namespace {

const yxctl::ControlClass kClass{&CLSID_YorlRasterOLEDB, &IID_IYorlRasterOLEDB};
const YxComControl::Info kInfo = {&CLSID_YorlRasterOLEDB,
                                  &YxComCoClass_YorlRasterOLEDB,
                                  &IID_IYorlRasterOLEDB,
                                  &DIID__YxRASOLEDBEvents,
                                  u"YorlRasterOLEDB.YorlRasterOLEDB.121",
                                  yxctl::kMiscInvisible,
                                  32,
                                  32};
// the annotation engine is linked
const yx::com::AnnEngine kAnn = {Y_AnnCreate,  Y_AnnInsert,     Y_AnnCopy,       Y_AnnDestroy,
                                 Y_AnnGetItem, Y_AnnLoadMemory, Y_AnnSaveMemory, Y_AnnSetRect};

class RasterOLEDB final : public YxComDispatchImpl<IYorlRasterOLEDB>, public yx::com::OleDbImageControl {
public:
    static constexpr bool kAggregatable = false;
    explicit RasterOLEDB(IUnknown *outer) : OleDbImageControl(outer, kInfo, kClass, 2, &kAnn) {}
    YX_COM_IUNKNOWN

    YX_OLEDB_SHARED_MEMBERS

    HRESULT get_Raster(IYorlRaster **pp) override {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        HRESULT hr = RefuseGet();
        if (FAILED(hr)) return hr;
        return yxcom::GetRasterProperty(m_raster, IID_IYorlRaster, pp);
    }
    HRESULT put_Raster(IYorlRaster *p) override { return yxcom::PutRasterProperty(&m_raster, IID_IYorlRaster, p); }

protected:
    ~RasterOLEDB() override {
        // the binding goes first: nothing is saved into a Raster let go
        Binding().Detach();
        if (m_raster) m_raster->Release();
    }
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterOLEDB) return static_cast<IYorlRasterOLEDB *>(this);
        return OleDbQueryItf(iid);
    }
    IDispatch *Self() override { return static_cast<IYorlRasterOLEDB *>(this); }

    int LoadTarget() override { return m_raster ? 1 : -2; }
    int TakeLoaded(struct_YORL_Bitmap *loaded) override { return yxcom::MoveIntoRaster(m_raster, loaded); }
    int SaveSource(yxcom::HandOverView *view, struct_YORL_Bitmap **bitmap) override {
        return yxcom::GetRasterBitmap(m_raster, view, bitmap);
    }

private:
    IYorlRaster *m_raster = nullptr;
};

} // namespace

HRESULT CreateRasterOLEDB(IUnknown *outer, const IID &iid, void **ppv) {
    return YxComCreate<RasterOLEDB>(outer, iid, ppv);
}

} // namespace yxoledb
