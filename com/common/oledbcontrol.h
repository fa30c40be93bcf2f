// The data-bound image control both OLE DB controls are built from: the
// stored properties and their persistence, the binding to a row set's image
// column, the load after and the save before each row change, the events,
// the annotation container and the design-time answers. A control supplies
// the image's side (a Raster object, or a bitmap of its own) and the
// annotation engine's entry points (none when it is not there).
#pragma once

#include <yx/yxannotate.h>
#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>
#include <yx/yxolelink.h>
#include <yx/yxoledb.h>

#include "boundimage.h"
#include "ctlframe.h"
#include "handover.h"
#include "oledbbinding.h"

#include <string>

namespace yx::com {

// The eight entry points of the annotation engine a bound control calls.
struct AnnEngine {
    int (*Create)(uint32_t uKind, ANNHANDLE *phObject);
    int (*Insert)(ANNHANDLE hContainer, ANNHANDLE hObject, int bStripContainer);
    int (*Copy)(ANNHANDLE hObject, ANNHANDLE *phCopy);
    int (*Destroy)(ANNHANDLE hObject, uint32_t uFlags);
    int (*GetItem)(ANNHANDLE hContainer, ANNHANDLE *phItem);
    int (*LoadMemory)(const void *pBuffer, uint32_t uSize, ANNHANDLE *phObject, void *pLoadOptions);
    int (*SaveMemory)(ANNHANDLE hObject, uint32_t uFormat, int bSelected, HGLOBAL *phMem, uint32_t *puSize);
    int (*SetRect)(ANNHANDLE hObject, const ANNRECT *pRect);
};

class OleDbImageControl : public YxComControl,
                          public DataSourceListener,
                          public IRowPositionChange,
                          public IOleLink,
                          public BoundTransfer {
public:
    // icon: the resource the control draws; ann: null without the engine
    OleDbImageControl(IUnknown *outer, const YxComControl::Info &info, const yxctl::ControlClass &cls, int icon,
                      const AnnEngine *ann);

    // DataSourceListener: every change of the source rebuilds, without a load
    HRESULT dataMemberChanged(DataMember) override;
    HRESULT dataMemberAdded(DataMember) override;
    HRESULT dataMemberRemoved(DataMember) override;
    // IRowPositionChange: save before the move, load after it
    HRESULT OnRowPositionChange(DBREASON eReason, DBEVENTPHASE ePhase, BOOL fCantDeny) override;

    // IOleLink: the control is never a link
    HRESULT SetUpdateOptions(DWORD) override { return E_NOTIMPL; }
    HRESULT GetUpdateOptions(DWORD *) override { return E_NOTIMPL; }
    HRESULT SetSourceMoniker(IMoniker *, const CLSID &) override { return E_NOTIMPL; }
    HRESULT GetSourceMoniker(IMoniker **ppmk) override;
    HRESULT SetSourceDisplayName(LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT GetSourceDisplayName(LPOLESTR *) override { return E_NOTIMPL; }
    HRESULT BindToSource(DWORD, IBindCtx *) override { return E_NOTIMPL; }
    HRESULT BindIfRunning() override { return E_NOTIMPL; }
    HRESULT GetBoundSource(IUnknown **) override { return E_NOTIMPL; }
    HRESULT UnbindSource() override { return E_NOTIMPL; }
    HRESULT Update(IBindCtx *) override { return E_NOTIMPL; }
    HRESULT Update() override { return S_OK; }

    // IRunnableObject: always running, but no class to run as
    HRESULT GetRunningClass(CLSID *) override { return E_UNEXPECTED; }
    // the binding is taken down when the container lets the control go
    HRESULT Close(DWORD dwSaveOption) override;
    HRESULT SetClientSite(IOleClientSite *pClientSite) override;
    // the extent is fixed
    HRESULT SetExtent(DWORD dwDrawAspect, SIZEL *psizel) override;
    HRESULT SetContentExtent(SIZEL *pSizel) override { return SetExtent(DVASPECT_CONTENT, pSizel); }
    // persisted data of a later framework is refused
    HRESULT Load(IStream *stm) override;
    HRESULT Load(IPropertyBag *bag, IErrorLog *log) override;
    HRESULT Load(IStorage *stg) override { return YxComPersist::Load(stg); }

    // BoundTransfer
    int SaveBoundImage() override;
    int LoadBoundImage() override;
    void ReportSaved(int status) override;
    void ReportLoaded(int status) override;

    // ---- the members both controls share ----------------------------------------
    HRESULT GetDataSource(IUnknown **pp);
    HRESULT PutDataSource(IUnknown *p);
    HRESULT GetDataMember(BSTR *p) { return GetText(m_member, p); }
    HRESULT PutDataMember(BSTR v);
    HRESULT GetDataField(BSTR *p) { return GetText(m_field, p); }
    HRESULT PutDataField(BSTR v);
    HRESULT GetAnnContainer(LONG *p);
    HRESULT PutAnnContainer(LONG h);
    HRESULT GetDataDirty(VARIANT_BOOL *p);
    HRESULT PutDataDirty(VARIANT_BOOL v);
    static HRESULT GetFlag(VARIANT_BOOL v, VARIANT_BOOL *p);
    HRESULT PutFlag(VARIANT_BOOL &slot, VARIANT_BOOL v, DISPID id);
    static HRESULT GetShort(SHORT v, SHORT *p);
    HRESULT PutShort(SHORT &slot, SHORT v, DISPID id);

    // the row callbacks of the file engine
    int LoadRows(struct_YORL_Bitmap *bitmap, int row, int lines);
    int SaveRows(struct_YORL_Bitmap *bitmap, void *buffer, uint32_t row, uint32_t lines);

protected:
    ~OleDbImageControl() override;
    void *OleDbQueryItf(const IID &iid);

    // ---- the image's side ------------------------------------------------------
    // Before a load: 1, or the status that ends it (-2 for no Raster).
    virtual int LoadTarget() = 0;
    // The loaded bitmap (allocated) taken over: it is left empty or freed.
    virtual int TakeLoaded(struct_YORL_Bitmap *loaded) = 0;
    // The bitmap to save, kept open in view while the save runs: 1 (bitmap
    // null or unallocated when there is nothing to save), or -2.
    virtual int SaveSource(yxcom::HandOverView *view, struct_YORL_Bitmap **bitmap) = 0;
    // The dispatch interface the property map reads and writes through.
    virtual IDispatch *Self() = 0;

    // A status as the member's result (Part of the method-result rules).
    HRESULT Status(int status, bool force);
    HRESULT RefuseGet() { return yxctl::RunTimeOnly(*this, m_class, yxctl::Member::Get); }
    const AnnEngine *Ann() const { return m_ann; }
    // a control that loads the engine itself gives it after construction,
    // and destroys the container before it lets the engine go
    void SetAnn(const AnnEngine *ann) { m_ann = ann; }
    void DestroyContainer();
    ANNHANDLE Container() const { return m_container; }
    const yxctl::ControlClass &Class() const { return m_class; }
    OleDbBinding &Binding() { return m_binding; }

    void DoPropExchange(YxPropExchange &px) override;
    void OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) override;
    bool OnGetDisplayString(DISPID id, std::u16string *out) override;
    bool OnGetPredefinedStrings(DISPID id, std::vector<YxComPredefined> *list) override;
    bool OnGetPredefinedValue(DISPID id, DWORD cookie, VARIANT *out) override;

    VARIANT_BOOL m_methodErrors = VARIANT_TRUE;
    VARIANT_BOOL m_progress = VARIANT_FALSE;
    bool m_dirty = false;
    SHORT m_loadBits = 0, m_saveBits = 0, m_saveFormat = 5, m_saveQuality = 255;

private:
    static HRESULT GetText(const std::u16string &s, BSTR *p);
    void Rebuild(bool load);
    HRESULT VersionAccepted(USHORT major, USHORT minor) const;
    void Progress(int done, int height);

    yxctl::ControlClass m_class;
    int m_icon;
    const AnnEngine *m_ann;
    ANNHANDLE m_container = nullptr;
    std::u16string m_member, m_field;
    OleDbBinding m_binding;
    bool m_moving = false; // a row change's load reports as the move does
    HGLOBAL m_cell = nullptr; // the last value read, its block reused
};

// The members both controls' dispatch interfaces share, in the body of a
// control derived from OleDbImageControl.
#define YX_OLEDB_SHARED_MEMBERS                                                                                       \
    HRESULT get_DataSource(IUnknown **pp) override { return GetDataSource(pp); }                                        \
    HRESULT putref_DataSource(IUnknown *p) override { return PutDataSource(p); }                                        \
    HRESULT get_DataMember(BSTR *p) override { return GetDataMember(p); }                                               \
    HRESULT put_DataMember(BSTR v) override { return PutDataMember(v); }                                                \
    HRESULT get_DataField(BSTR *p) override { return GetDataField(p); }                                                 \
    HRESULT put_DataField(BSTR v) override { return PutDataField(v); }                                                  \
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return GetFlag(m_methodErrors, p); }                     \
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override { return PutFlag(m_methodErrors, v, 5); }                   \
    HRESULT get_EnableProgressEvent(VARIANT_BOOL *p) override { return GetFlag(m_progress, p); }                        \
    HRESULT put_EnableProgressEvent(VARIANT_BOOL v) override { return PutFlag(m_progress, v, 14); }                     \
    HRESULT get_AnnContainer(LONG *p) override { return GetAnnContainer(p); }                                           \
    HRESULT put_AnnContainer(LONG h) override { return PutAnnContainer(h); }                                            \
    HRESULT get_DataDirty(VARIANT_BOOL *p) override { return GetDataDirty(p); }                                         \
    HRESULT put_DataDirty(VARIANT_BOOL v) override { return PutDataDirty(v); }                                          \
    HRESULT get_DataLoadBits(SHORT *p) override { return GetShort(m_loadBits, p); }                                     \
    HRESULT put_DataLoadBits(SHORT v) override { return PutShort(m_loadBits, v, 10); }                                  \
    HRESULT get_DataSaveBits(SHORT *p) override { return GetShort(m_saveBits, p); }                                     \
    HRESULT put_DataSaveBits(SHORT v) override { return PutShort(m_saveBits, v, 11); }                                  \
    HRESULT get_DataSaveFormat(SHORT *p) override { return GetShort(m_saveFormat, p); }                                 \
    HRESULT put_DataSaveFormat(SHORT v) override { return PutShort(m_saveFormat, v, 12); }                              \
    HRESULT get_DataSaveQuality(SHORT *p) override { return GetShort(m_saveQuality, p); }                               \
    HRESULT put_DataSaveQuality(SHORT v) override { return PutShort(m_saveQuality, v, 13); }

// The icon a control draws (a database drum), registered with the module of
// the control's code under id.
HICON OleDbControlIcon(int id);

} // namespace yx::com
