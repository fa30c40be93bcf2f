// The control frame's windowless in-place object and data object: helpers
// that share the control's identity and lifetime and forward to it.
#include <yx/yxcomctl.h>

#include <algorithm>
#include <vector>

// Messages a container sends a control that has no window of its own go to
// the control's message hook; what it does not take is left to the container.
class YxComControl::Windowless final : public IOleInPlaceObjectWindowless {
public:
    // Keeps a plain pointer and takes no reference: the calls below count on the control itself,
    // so a counted pointer back would make the control hold itself alive.
    explicit Windowless(YxComControl *owner) : m_owner(owner) {}
    // All three IUnknown calls go to the control, so a client sees one object whichever interface
    // it holds. This helper has no count of its own; ExtraRelease deletes it.
    HRESULT QueryInterface(const IID &iid, void **ppv) override { return m_owner->QueryInterface(iid, ppv); }
    ULONG AddRef() override { return m_owner->AddRef(); }
    ULONG Release() override { return m_owner->Release(); }
    HRESULT GetWindow(HWND *phwnd) override { return m_owner->GetWindow(phwnd); }
    HRESULT ContextSensitiveHelp(BOOL enter) override { return m_owner->ContextSensitiveHelp(enter); }
    HRESULT InPlaceDeactivate() override { return m_owner->InPlaceDeactivate(); }
    HRESULT UIDeactivate() override { return m_owner->UIDeactivate(); }
    HRESULT SetObjectRects(const RECT *pos, const RECT *clip) override { return m_owner->SetObjectRects(pos, clip); }
    HRESULT ReactivateAndUndo() override { return m_owner->ReactivateAndUndo(); }
    HRESULT OnWindowMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT *result) override {
        // Starts at zero so that *result is defined even when the hook declines the message.
        LRESULT r = 0;
        const bool taken = m_owner->OnWindowMessage(msg, wp, lp, &r);
        if (result) *result = r;
        return taken ? S_OK : S_FALSE;
    }
    HRESULT GetDropTarget(IDropTarget **pp) override {
        if (!pp) return E_POINTER;
        *pp = nullptr;
        return E_NOTIMPL;
    }

private:
    YxComControl *m_owner;
};

// The control's picture as a metafile (content aspect, its extent), and
// data-change sinks told whenever the view changes.
class YxComControl::DataObject final : public IDataObject {
public:
    explicit DataObject(YxComControl *owner) : m_owner(owner) {}
    ~DataObject() {
        for (auto &s : m_sinks) s.sink->Release();
    }
    HRESULT QueryInterface(const IID &iid, void **ppv) override { return m_owner->QueryInterface(iid, ppv); }
    ULONG AddRef() override { return m_owner->AddRef(); }
    ULONG Release() override { return m_owner->Release(); }

    // tymed is a set of bits, so a request that lists other media beside TYMED_MFPICT still
    // matches, while format and aspect must match exactly.
    static bool Offered(const FORMATETC *f) {
        return f->cfFormat == CF_METAFILEPICT && f->dwAspect == DVASPECT_CONTENT && (f->tymed & TYMED_MFPICT);
    }
    HRESULT QueryGetData(FORMATETC *f) override {
        if (!f) return E_POINTER;
        return Offered(f) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetData(FORMATETC *f, STGMEDIUM *medium) override {
        if (!f || !medium) return E_POINTER;
        *medium = STGMEDIUM{};
        if (!Offered(f)) return DV_E_FORMATETC;
        // Two sizes are needed: the picture is recorded in pixels over the control's size, and
        // METAFILEPICT carries the extent as its suggested size. MM_ANISOTROPIC lets the player
        // scale one to the other.
        SIZEL extent{};
        m_owner->GetExtent(DVASPECT_CONTENT, &extent);
        const SIZE px = m_owner->ControlSize();
        HDC dc = CreateMetaFileA(nullptr);
        if (!dc) return E_OUTOFMEMORY;
        const RECTL bounds{0, 0, px.cx, px.cy};
        m_owner->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
        // Closing ends the recording and the device context with it, so from here on only mf has
        // to be freed.
        HMETAFILE mf = CloseMetaFile(dc);
        HGLOBAL mem = mf ? GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT)) : nullptr;
        auto *pict = mem ? static_cast<METAFILEPICT *>(GlobalLock(mem)) : nullptr;
        // One exit for three failures: no metafile, no block or no lock. Whatever was made before
        // is freed, and medium stays empty.
        if (!pict) {
            if (mem) GlobalFree(mem);
            if (mf) DeleteMetaFile(mf);
            return E_OUTOFMEMORY;
        }
        pict->mm = MM_ANISOTROPIC;
        pict->xExt = extent.cx;
        pict->yExt = extent.cy;
        pict->hMF = mf;
        GlobalUnlock(mem);
        // pUnkForRelease is still null from the clearing above, so the block and the metafile in
        // it now belong to the caller.
        medium->tymed = TYMED_MFPICT;
        medium->hGlobal = mem;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT DAdvise(FORMATETC *f, DWORD, IAdviseSink *sink, DWORD *cookie) override {
        if (!f || !sink || !cookie) return E_POINTER;
        if (!Offered(f)) return DV_E_FORMATETC;
        sink->AddRef();
        // The counter is raised before use, so the first cookie is 1 and a zeroed cookie variable
        // matches no early connection.
        m_sinks.push_back({sink, ++m_next});
        *cookie = m_next;
        return S_OK;
    }
    HRESULT DUnadvise(DWORD cookie) override {
        const auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [&](const Sink &s) { return s.cookie == cookie; });
        if (it == m_sinks.end()) return OLE_E_NOCONNECTION;
        // The entry leaves the list before the reference is dropped, because Release can run the
        // sink's own code and that code may come back into this object.
        IAdviseSink *sink = it->sink;
        m_sinks.erase(it);
        sink->Release();
        return S_OK;
    }
    HRESULT EnumDAdvise(IEnumSTATDATA **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    void Changed() {
        FORMATETC f{CF_METAFILEPICT, nullptr, DVASPECT_CONTENT, -1, TYMED_MFPICT};
        STGMEDIUM none{};
        // Loops over a copy: a sink may call DAdvise or DUnadvise while it is being told, which
        // would invalidate iterators into m_sinks. The medium is empty, so a sink that wants the
        // picture asks GetData for it.
        const std::vector<Sink> sinks = m_sinks;
        for (const Sink &s : sinks) s.sink->OnDataChange(&f, &none);
    }

private:
    struct Sink {
        IAdviseSink *sink;
        DWORD cookie;
    };
    YxComControl *m_owner;
    std::vector<Sink> m_sinks;
    DWORD m_next = 0;
};

void *YxComControl::ExtraQueryItf(const IID &iid) {
    if (iid == IID_IOleInPlaceObjectWindowless) {
        // Made on the first request and kept until ExtraRelease. If memory runs out the member
        // stays null, so a later request tries again.
        if (!m_windowless) m_windowless = new (std::nothrow) Windowless(this);
        // The cast to the interface must come before the turn into void *, since the caller will
        // use the pointer as that interface.
        return m_windowless ? static_cast<IOleInPlaceObjectWindowless *>(m_windowless) : nullptr;
    }
    if (iid == IID_IDataObject) {
        if (!m_dataObject) m_dataObject = new (std::nothrow) DataObject(this);
        return m_dataObject ? static_cast<IDataObject *>(m_dataObject) : nullptr;
    }
    return nullptr;
}

void YxComControl::ExtraDataChanged() {
    // Without a data object nobody can have registered a sink, so there is nobody to tell.
    if (m_dataObject) m_dataObject->Changed();
}

void YxComControl::ExtraRelease() {
    // Deleting the data object also releases the sinks still registered. The pointers are cleared
    // so that ExtraDataChanged finds nothing to call.
    delete m_windowless;
    delete m_dataObject;
    m_windowless = nullptr;
    m_dataObject = nullptr;
}
