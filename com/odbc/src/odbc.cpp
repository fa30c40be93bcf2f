// The ODBC object: a record set whose bound column is loaded into the
// attached Raster (with the annotations stored beside the image) after
// every move, and written back from it by dbUpdate.
#include "yxcomraster.h" // before the kernel headers, whose macros share its enumerators

#include "odbc.h"

#include "boundimage.h"
#include "convert.h"
#include "dynaset.h"
#include "handover.h"
#include "rasterlink.h"
#include "status.h"

#include <yx/yxannotate.h>
#include <yx/yxcomobj.h>
#include <yx/yxfile.h>
#include <yx/yxkernel.h>

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace yxodbc {
namespace {

VARIANT_BOOL Bool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

template <class T> T HandleOf(LONG v) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
}
template <class T> LONG LongOf(T h) { return static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))); }

// The object never describes raw data.
int NoLoadInfo(YFILE, _LOADINFO *, void *) { return -9; }

// A Raster's bitmap, used in place while the holder lives.
struct RasterBitmap {
    yxcom::HandOverView view;
    struct_YORL_Bitmap *bitmap = nullptr;
};

class RasterODBC final : public YxComDispatchImpl<IYorlRasterODBC>,
                         public YxComObjectRoot,
                         public YxComPointContainer,
                         public YxComClassInfo {
public:
    static constexpr bool kAggregatable = false;

    explicit RasterODBC(IUnknown *outer)
        : YxComObjectRoot(outer), YxComClassInfo(&YxComCoClass_YorlRasterODBC),
          m_events(this, DIID__YorlRasterODBCEvents) {
        SetPoints({&m_events});
        m_db.reset(new (std::nothrow) yxcom::Dynaset);
        m_hLoad = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
        if (m_hLoad) m_load = static_cast<struct_YORL_Bitmap *>(GlobalLock(m_hLoad));
    }
    ~RasterODBC() override {
        m_events.UnadviseAll();
        if (m_raster) m_raster->Release();
        if (m_container) Y_AnnDestroy(m_container, 0);
        m_db.reset();
        if (m_load && (m_load->uFlags & 1)) Y_FreeBitmap(m_load);
        if (m_hLoad) {
            GlobalUnlock(m_hLoad);
            GlobalFree(m_hLoad);
        }
    }
    YX_COM_IUNKNOWN

    // ---- state getters --------------------------------------------------------------------
    HRESULT get_dbCanAppend(VARIANT_BOOL *p) override { return Get(p, Bool(Open() && m_db->CanAppend())); }
    HRESULT get_dbCanRestart(VARIANT_BOOL *p) override { return Get(p, Bool(Open() && m_db->CanRestart())); }
    HRESULT get_dbCanScroll(VARIANT_BOOL *p) override { return Get(p, Bool(Open() && m_db->CanScroll())); }
    HRESULT get_dbCanUpdate(VARIANT_BOOL *p) override { return Get(p, Bool(Open() && m_db->CanUpdate())); }
    HRESULT get_dbRecordCount(LONG *p) override { return Get(p, Open() ? static_cast<LONG>(m_db->RecordCount()) : 0); }
    HRESULT get_dbIsOpen(VARIANT_BOOL *p) override { return Get(p, Bool(Open())); }
    HRESULT get_dbIsBOF(VARIANT_BOOL *p) override { return Get(p, Bool(Open() && m_db->IsBOF())); }
    HRESULT get_dbIsEOF(VARIANT_BOOL *p) override { return Get(p, Bool(Open() && m_db->IsEOF())); }
    HRESULT get_dbIsDeleted(VARIANT_BOOL *p) override { return Get(p, Bool(Open() && m_db->IsDeleted())); }
    HRESULT get_dbCurrentRecord(LONG *p) override {
        return Get(p, Open() ? static_cast<LONG>(m_db->CurrentRecord()) : 0);
    }
    HRESULT get_dbEditMode(SHORT *p) override { return Get(p, Open() ? static_cast<SHORT>(m_db->EditMode()) : SHORT(0)); }
    HRESULT get_dbLockingMode(SHORT *p) override {
        return Get(p, Open() ? static_cast<SHORT>(m_db->LockingMode()) : SHORT(0));
    }
    HRESULT put_dbLockingMode(SHORT v) override {
        return Step(false, false, [&] { m_db->SetLockingMode(v); });
    }
    HRESULT get_dbLoadBits(SHORT *p) override { return Get(p, m_loadBits); }
    HRESULT put_dbLoadBits(SHORT v) override {
        m_loadBits = v;
        return S_OK;
    }
    HRESULT get_EnableMethodErrors(VARIANT_BOOL *p) override { return Get(p, m_methodErrors); }
    HRESULT put_EnableMethodErrors(VARIANT_BOOL v) override {
        m_methodErrors = v;
        return S_OK;
    }

    // ---- moves and edits ----------------------------------------------------------------------
    HRESULT dbAddNew() override { return Step(false, true, [&] { m_db->AddNew(); }); }
    HRESULT dbDelete() override { return Step(false, true, [&] { m_db->Delete(); }); }
    HRESULT dbEdit() override {
        // a second Edit (or an Edit during AddNew) cancels the first: the record comes back
        const bool cancels = m_db && m_db->EditMode() != 0;
        try {
            if (m_db) m_db->Edit();
        } catch (const std::exception &) {
            Ret(-7);
            return S_OK;
        }
        if (!cancels) return S_OK;
        SHORT scratch = 0;
        return yxcom::ReturnMethodError(Source(), LoadCurrentRecord(), &scratch, false);
    }
    HRESULT dbMove(LONG lRows) override { return Step(true, true, [&] { m_db->Move(lRows, 6); }); }
    HRESULT dbMoveFirst() override { return Step(true, true, [&] { m_db->Move(1, 2); }); }
    HRESULT dbMoveLast() override { return Step(true, true, [&] { m_db->Move(-1, 3); }); }
    HRESULT dbMoveNext() override { return Step(true, true, [&] { m_db->Move(1, 1); }); }
    HRESULT dbMovePrev() override { return Step(true, true, [&] { m_db->Move(-1, 4); }); }
    HRESULT dbClose() override {
        int status = 1;
        try {
            if (Open()) m_db->Close();
        } catch (const std::exception &) {
            status = -7;
        }
        m_db.reset(new (std::nothrow) yxcom::Dynaset);
        if (!m_db) status = -1;
        if (status != 1) Ret(status);
        return S_OK;
    }
    HRESULT dbRequery(VARIANT_BOOL *pRet) override {
        if (!pRet) return E_POINTER;
        *pRet = VARIANT_FALSE;
        try {
            if (Open()) {
                m_db->Requery();
                *pRet = VARIANT_TRUE;
            }
        } catch (const std::exception &) {
            Ret(-7);
        }
        SHORT scratch = 0;
        return yxcom::ReturnMethodError(Source(), LoadCurrentRecord(), &scratch, false);
    }

    HRESULT dbOpen(BSTR pszConnect, BSTR pszSQL, BSTR pszField, LONG iOptions, VARIANT_BOOL *pRet) override {
        if (!pRet) return E_POINTER;
        *pRet = VARIANT_FALSE;
        if (!m_db) return Ret(-1);
        try {
            m_db->Open(yxcom::AnsiText(pszConnect), yxcom::AnsiText(pszSQL), yxcom::AnsiText(pszField), iOptions);
        } catch (const std::exception &) {
            SHORT scratch = 0;
            yxcom::ReturnMethodError(Source(), -7, &scratch, true);
            return S_FALSE;
        }
        const int status = LoadCurrentRecord();
        if (status == 1) {
            *pRet = VARIANT_TRUE;
            return S_OK;
        }
        Ret(status);
        return S_OK;
    }

    HRESULT dbUpdate(SHORT iFormat, SHORT iBitsPerPixel, SHORT iQuality, SHORT *pRet) override {
        if (!pRet) return E_POINTER;
        *pRet = 0;
        if (!Open()) return S_OK;
        int status = 1;
        RasterBitmap rb;
        if (!m_raster) {
            status = -2;
        } else if (GetRasterBitmap(&rb, false) != 1) {
            status = -1;
        } else {
            if (!rb.bitmap || !(rb.bitmap->uFlags & 1)) {
                m_db->SetFieldNull();
            } else {
                HGLOBAL blob = nullptr;
                uint32_t size = 0;
                status = BuildBlob(rb.bitmap, iFormat, iBitsPerPixel, iQuality, &blob, &size);
                if (status == 1) {
                    const BYTE *p = static_cast<const BYTE *>(GlobalLock(blob));
                    try {
                        m_db->SetField(std::vector<uint8_t>(p, p + size));
                    } catch (const std::bad_alloc &) {
                        status = -1;
                    }
                    GlobalUnlock(blob);
                    GlobalFree(blob);
                }
            }
            // the record is updated also when the image could not be written
            try {
                m_db->Update();
            } catch (const std::exception &e) {
                MessageBoxA(nullptr, e.what(), "Error!", MB_ICONERROR);
                try {
                    m_db->CancelUpdate();
                } catch (const std::exception &) {
                }
                status = 0;
            }
        }
        return yxcom::ReturnMethodError(Source(), status, pRet, false);
    }

    // ---- the Raster and the annotations ----------------------------------------------------
    HRESULT get_Raster(IYorlRaster **pp) override { return yxcom::GetRasterProperty(m_raster, IID_IYorlRaster, pp); }
    HRESULT put_Raster(IYorlRaster *p) override { return yxcom::PutRasterProperty(&m_raster, IID_IYorlRaster, p); }
    HRESULT get_AnnContainer(LONG *p) override {
        if (!p) return E_POINTER;
        ANNHANDLE first = nullptr;
        *p = m_container && Y_AnnGetItem(m_container, &first) == 1 && first ? LongOf(m_container) : 0;
        return S_OK;
    }
    HRESULT put_AnnContainer(LONG h) override {
        int status = 1;
        if (m_container)
            Y_AnnDestroy(m_container, ANN_FLAG_NOTTHIS);
        else
            status = Y_AnnCreate(0, &m_container);
        if (status != 1) return Ret(status, true);
        if (!h) return S_OK;
        ANNHANDLE copy = nullptr;
        status = Y_AnnCopy(HandleOf<ANNHANDLE>(h), &copy);
        if (status == 1) status = PutAnnotations(copy);
        return status == 1 ? S_OK : Ret(status, true);
    }

    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterODBC) return static_cast<IYorlRasterODBC *>(this);
        if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer *>(this);
        if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2 *>(this);
        return nullptr;
    }

private:
    bool Open() const { return m_db && m_db->IsOpen(); }
    yxcom::MethodErrorSource Source() const { return {m_methodErrors, &CLSID_YorlRasterODBC, &IID_IYorlRasterODBC}; }
    HRESULT Ret(int status, bool force = false) {
        SHORT scratch = 0;
        return yxcom::ReturnMethodError(Source(), status, &scratch, force);
    }
    template <class T> static HRESULT Get(T *p, T v) { return p ? (*p = v, S_OK) : E_POINTER; }

    // A record set operation: a database error is reported as -7; the
    // record load that follows reports its own status. S_OK always.
    template <class F> HRESULT Step(bool needStatement, bool load, F f) {
        if (!m_db || (needStatement && !m_db->IsOpen())) return S_OK;
        try {
            f();
        } catch (const std::bad_alloc &) {
            Ret(-1);
            return S_OK;
        } catch (const std::exception &) {
            Ret(-7);
            return S_OK;
        }
        if (load) Ret(LoadCurrentRecord());
        return S_OK;
    }

    // The Raster's own bitmap (one made 1 x 1 when it has none, if asked);
    // -2 for none. Without one made, an empty Raster gives 1 and no bitmap.
    int GetRasterBitmap(RasterBitmap *out, bool create = true) {
        return yxcom::GetRasterBitmap(m_raster, &out->view, &out->bitmap, create);
    }

    // The current record into the Raster and the container. A null or empty
    // column, one that does not load or one whose record holds no image
    // leaves the Raster empty (and the container too, but for annotations
    // a record without an image carries): the previous record's image
    // never stands for this one.
    int LoadCurrentRecord() {
        {
            RasterBitmap rb;
            if (GetRasterBitmap(&rb) != 1 || !(rb.bitmap->uFlags & 1)) return -2;
        }
        ANNHANDLE tree = nullptr;
        int status = 1;
        bool image = false;
        const bool empty = !Open() || m_db->FieldNull() || m_db->Field().empty();
        if (!empty) status = ReadBlob(m_db->Field().data(), m_db->Field().size(), &tree, &image);
        if (!image && m_raster && FAILED(m_raster->put_Bitmap(0)) && status == 1) status = -2;
        if (empty || status != 1) {
            if (tree) Y_AnnDestroy(tree, 0);
            tree = nullptr;
        }
        const int put = PutAnnotations(tree);
        return status == 1 ? put : status;
    }

    // The bound blob into the Raster (taken by reference) and a new tree.
    int ReadBlob(const uint8_t *blob, size_t size, ANNHANDLE *tree, bool *loaded) {
        if (!m_load) return -1;
        _LOADFILEOPTION opts{};
        Y_GetDefaultLoadFileOption(&opts);
        opts.PageNumber = 1;
        const auto image = [&](const BYTE *p, uint32_t length) {
            if (m_load->uFlags & 1) Y_FreeBitmap(m_load);
            Y_InitBitmap(m_load, 0, 0, 0);
            const LOADINFOCALLBACK previous = Y_SetLoadInfoCallback(NoLoadInfo, this);
            int status = Y_LoadMemory(p, m_load, m_loadBits, 4, 0x53, nullptr, this, length, &opts, nullptr);
            if (status == 1) status = HandToRaster();
            *loaded = status == 1;
            Y_SetLoadInfoCallback(previous, nullptr);
            return status;
        };
        const auto notes = [&](const BYTE *p, uint32_t length) { return Y_AnnLoadMemory(p, length, tree, &opts); };
        const int status = yxcom::ReadBoundBlob(blob, size, image, notes);
        if (m_load->uFlags & 1) Y_FreeBitmap(m_load);
        Y_InitBitmap(m_load, 0, 0, 0);
        return status;
    }

    // The loaded bitmap moves into the Raster; its RefBitmap is put back.
    int HandToRaster() { return yxcom::MoveIntoRaster(m_raster, m_load); }

    // Takes the tree (or none) and destroys it, whatever happens; the
    // container is emptied first and ODBCChanged follows.
    int PutAnnotations(ANNHANDLE tree) {
        int status = 1;
        if (!m_container) status = Y_AnnCreate(0, &m_container);
        if (status != 1) {
            if (tree) Y_AnnDestroy(tree, 0);
            return status;
        }
        Y_AnnDestroy(m_container, ANN_FLAG_NOTTHIS);
        if (tree) {
            RasterBitmap rb;
            if (!m_raster) {
                status = -1;
            } else if (GetRasterBitmap(&rb) != 1) {
                Y_AnnDestroy(tree, 0);
                return -1;
            } else {
                const uint32_t flags = ANN_FLAG_RECURSE | ANN_FLAG_NOINVALIDATE;
                Y_AnnSetBitmapDpiX(tree, static_cast<double>(rb.bitmap->nXResolution), flags);
                Y_AnnSetBitmapDpiY(tree, static_cast<double>(rb.bitmap->nYResolution), flags);
                // the tree's objects go over, its own container stays behind
                status = Y_AnnInsert(m_container, tree, 1);
            }
            Y_AnnDestroy(tree, 0);
        }
        _YorlRasterODBCEventsFire::ODBCChanged(m_events);
        return status;
    }

    // The image and the whole container in one trailing-record blob.
    int BuildBlob(struct_YORL_Bitmap *bitmap, SHORT format, SHORT bits, SHORT quality, HGLOBAL *blob, uint32_t *size) {
        _SAVEFILEOPTION opts;
        Y_GetDefaultSaveFileOption(&opts);
        HGLOBAL image = nullptr, ann = nullptr;
        uint32_t imageSize = 0, annSize = 0;
        int status = Y_SaveBitmapMemory(&image, bitmap, format, bits, quality, &imageSize, &opts);
        if (status == 1 && m_container) {
            status = Y_AnnSaveMemory(m_container, ANN_FMT_ENCODED, FALSE, &ann, &annSize);
            if (status != 1) {
                GlobalFree(image);
                return status;
            }
        }
        if (status != 1) return status;
        return yxcom::WriteBoundBlob(image, imageSize, ann, annSize, blob, size);
    }

    YxComConnectionPoint m_events;
    VARIANT_BOOL m_methodErrors = VARIANT_TRUE;
    IYorlRaster *m_raster = nullptr;
    ANNHANDLE m_container = nullptr;
    SHORT m_loadBits = 0;
    std::unique_ptr<yxcom::Dynaset> m_db;
    // the load's target, in global memory as a hand-over block's bitmap is
    HGLOBAL m_hLoad = nullptr;
    struct_YORL_Bitmap *m_load = nullptr;
};

} // namespace

HRESULT CreateODBC(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<RasterODBC>(outer, iid, ppv); }

} // namespace yxodbc
