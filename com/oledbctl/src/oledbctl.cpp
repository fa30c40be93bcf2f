// The OLE DB bitmap control: the data-bound image control with a bitmap of
// its own, exchanged as a hand-over block through Bitmap, and the
// annotation engine loaded at run time from beside the control.
#include "yxcomoledbctl.h"

#include "oledbcontrol.h"

#include <yx/yxcomraster.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace yxoledbctl {
namespace {

// Runs a data-bound image control on one of two bitmaps: its own in m_own, or another object's,
// used in place through the block value in m_ref. put_Bitmap chooses between them, and Current()
// resolves the choice at each use. Rows loaded and saved by the base class pass through TakeLoaded
// and SaveSource. The annotation library loaded in the constructor must stay until the destructor
// has destroyed the container.
const yxctl::ControlClass kClass{&CLSID_YorlOLEDB, &IID_Iyxodbctl};
const YxComControl::Info kInfo = {&CLSID_YorlOLEDB,  &YxComCoClass_YorlOLEDB,        &IID_Iyxodbctl,
                                  &DIID__IyxodbctlEvents, u"YorlOLEDB.YorlOleDBCtrl.121", yxctl::kMiscInvisible,
                                  32, 32};
constexpr char kEngineName[] = "libyxannotate.so";

// The engine beside this module, by absolute path: never by plain name nor
// from the host program's folder.
HMODULE LoadEngineBeside() {
    // The function's own address identifies the module that contains it, whatever program loaded
    // it.
    HMODULE self = YxModuleFromAddress(reinterpret_cast<const void *>(&LoadEngineBeside));
    char buf[4096];
    // A name that fills the buffer was cut short; it is treated as empty, no separator is found
    // and no engine loads.
    const DWORD n = self ? GetModuleFileNameA(self, buf, sizeof buf) : 0;
    const std::string me(buf, n < sizeof buf ? n : 0);
    const size_t sep = me.find_last_of('/');
    if (sep == std::string::npos) return nullptr;
    const std::string path = me.substr(0, sep + 1) + kEngineName;
    // The limit counts the terminating null: a path of 259 characters passes, one of 260 does not.
    if (path.size() + 1 > 260 || access(path.c_str(), F_OK) != 0) return nullptr;
    return LoadLibraryA(path.c_str());
}

template <class F> bool Bind(HMODULE m, const char *name, F *slot) {
    *slot = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(m, name)));
    return *slot != nullptr;
}

class YorlOLEDB final : public YxComDispatchImpl<Iyxodbctl>, public yx::com::OleDbImageControl {
public:
    static constexpr bool kAggregatable = false;
    explicit YorlOLEDB(IUnknown *outer) : OleDbImageControl(outer, kInfo, kClass, 201, nullptr) {
        m_engine = LoadEngineBeside();
        if (m_engine) {
            // The chain stops at the first missing entry point. A partly filled table is not
            // handed to the base class, and the library is let go.
            bool ok = Bind(m_engine, "Y_AnnCreate", &m_entries.Create) && Bind(m_engine, "Y_AnnInsert", &m_entries.Insert) &&
                      Bind(m_engine, "Y_AnnCopy", &m_entries.Copy) && Bind(m_engine, "Y_AnnDestroy", &m_entries.Destroy) &&
                      Bind(m_engine, "Y_AnnGetItem", &m_entries.GetItem) &&
                      Bind(m_engine, "Y_AnnLoadMemory", &m_entries.LoadMemory) &&
                      Bind(m_engine, "Y_AnnSaveMemory", &m_entries.SaveMemory) &&
                      Bind(m_engine, "Y_AnnSetRect", &m_entries.SetRect);
            if (ok) {
                SetAnn(&m_entries);
            } else {
                FreeLibrary(m_engine);
                m_engine = nullptr;
            }
        }
    }
    YX_COM_IUNKNOWN

    YX_OLEDB_SHARED_MEMBERS

    HRESULT get_Bitmap(LONG *p) override {
        if (!p) return E_POINTER;
        *p = 0;
        HRESULT hr = RefuseGet();
        if (FAILED(hr)) return hr;
        if (!m_ref) {
            *p = m_own.Get();
            return S_OK;
        }
        yxcom::HandOverView view;
        struct_YORL_Bitmap *bm = Current(&view);
        // Current() zeroes m_ref when the owner's block is gone, hence the second test; without an
        // owner or an image the answer stays 0.
        if (m_ref && bm && (bm->uFlags & 1)) {
            view.Block()->uFlags = 0;
            *p = m_ref;
        }
        return S_OK;
    }

    HRESULT put_Bitmap(LONG v) override {
        if (!AmbientUserMode()) return yxctl::RefuseInDesignMode(kClass, yxctl::Member::Put);
        if (Ann() && Container()) Ann()->Destroy(Container(), ANN_FLAG_NOTTHIS);
        if (!m_own.Record()) return Status(-1, true);
        // The old bitmap is given up before the new value is opened, so a zero just leaves the
        // control empty.
        ReleaseCurrent();
        if (!v) return S_OK;
        {
            yxcom::HandOverView view;
            if (yxcom::OpenHandOver(v, &view) == 1 && view.Block() && view.Bitmap() != m_own.Record()) {
                // another object's bitmap, used in place: the owner keeps it
                m_ref = v;
                return (view.Bitmap()->uFlags & 1) ? S_OK : Status(-2, true);
            }
        }
        // a bare record is never taken over: its image is copied into the
        // control's own handle
        bool force = false;
        const int status = m_own.Put(v, &force);
        if (status == 1 && !m_own.HasImage()) return Status(-2, true);
        return status == 1 ? S_OK : Status(status == -13 ? -2 : status, true);
    }

    HRESULT MapPropertyToPage(DISPID, CLSID *p) override {
        if (p) *p = IID_NULL;
        return E_INVALIDARG;
    }

protected:
    ~YorlOLEDB() override {
        // The binding is detached while the bitmap still exists, and the container is destroyed
        // while the engine is still loaded.
        Binding().Detach();
        ReleaseCurrent();
        DestroyContainer();
        SetAnn(nullptr);
        if (m_engine) FreeLibrary(m_engine);
    }
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_Iyxodbctl) return static_cast<Iyxodbctl *>(this);
        return OleDbQueryItf(iid);
    }
    IDispatch *Self() override { return static_cast<Iyxodbctl *>(this); }

    void OnDraw(HDC hdc, const RECT &bounds, const RECT &invalid) override {
        HGDIOBJ pen = SelectObject(hdc, GetStockObject(BLACK_PEN));
        HGDIOBJ brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        // The null brush leaves the interior untouched, so this is just a frame beneath what the
        // base class draws.
        Rectangle(hdc, bounds.left, bounds.top, bounds.right, bounds.bottom);
        SelectObject(hdc, brush);
        SelectObject(hdc, pen);
        OleDbImageControl::OnDraw(hdc, bounds, invalid);
    }

    int LoadTarget() override { return 1; }
    int TakeLoaded(struct_YORL_Bitmap *loaded) override {
        yxcom::HandOverView view;
        struct_YORL_Bitmap *target = Current(&view);
        if (!target) {
            Status(-1, true);
            return -7;
        }
        if (target->uFlags & 1) Y_FreeBitmap(target);
        Y_ReleaseBitmap(loaded);
        Y_CopyBitmapHandle(target, loaded);
        // The target now holds the handle; the zeroed record keeps the caller from freeing the
        // same bitmap.
        std::memset(loaded, 0, sizeof *loaded);
        // the owner stores its changed handle into its list slot
        if (BITMAPHANDOVER *b = view.Block(); m_ref && b && b->pfnCallback) {
            b->uFlags = 7;
            b->pfnCallback(RASTEREVENT_CHANGED, b, b->pOwner);
        }
        return 1;
    }
    int SaveSource(yxcom::HandOverView *view, struct_YORL_Bitmap **bitmap) override {
        *bitmap = Current(view);
        return 1;
    }

private:
    // The bitmap in use: the referenced owner's while the hand-over table
    // still knows its block (an owner that went away leaves the control
    // its own, empty), else the control's own.
    struct_YORL_Bitmap *Current(yxcom::HandOverView *view) {
        if (m_ref && yxcom::OpenHandOver(m_ref, view) == 1 && view->Block()) return view->Bitmap();
        // A failed lookup forgets the reference for good, so later calls go straight to the own
        // record.
        m_ref = 0;
        return m_own.Record();
    }
    void ReleaseCurrent() {
        m_own.Clear();
        if (m_ref) {
            yxcom::HandOverView view;
            // Looked up again because the owner may have gone since put_Bitmap, and its callback
            // must not be reached through a stale value.
            if (yxcom::OpenHandOver(m_ref, &view) == 1 && view.Block() && view.Block()->pfnCallback)
                view.Block()->pfnCallback(2, view.Block(), view.Block()->pOwner);
            m_ref = 0;
        }
    }

    HMODULE m_engine = nullptr;
    yx::com::AnnEngine m_entries{};
    yxctl::BitmapOwner m_own; // the control's own bitmap and block
    LONG m_ref = 0; // another object's block whose bitmap is used in place
};

const yxcom::ClassRow kControlRow = [] {
    yxcom::ClassRow r = yxctl::FamilyBControl("YorlOLEDB", u"Yorl OLE DB Control (12.1)", u"YorlOLEDB.YorlOleDBCtrl.121",
                                              u"Yxodb.yxodbctl", u"Apartment", yxctl::kMiscInvisible);
    // Set after the helper has run, so it replaces whatever versionless id the row held.
    r.versionlessId = u"YorlOLEDB.YorlOleDBCtrl";
    return r;
}();

HRESULT CreateYorlOLEDB(IUnknown *outer, const IID &iid, void **ppv) { return YxComCreate<YorlOLEDB>(outer, iid, ppv); }

const yxcom::ServerClass kClasses[] = {{&kControlRow, &CLSID_YorlOLEDB, CreateYorlOLEDB}, {nullptr, nullptr, nullptr}};
const yxcom::ServerDesc kServer = {kClasses, &YxComLib_YxODBLib, yxcom::Unregistration::TypeLibToo};

} // namespace
} // namespace yxoledbctl

YXCOM_DEFINE_SERVER(yxoledbctl::kServer)
