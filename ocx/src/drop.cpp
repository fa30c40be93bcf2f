// Files dropped on the control window: the drop target, OLEDropFile and the
// load of the dropped file, whose failure goes to the Error event.
#include "ocx.h"

#include <cstring>
#include <string>

namespace yxocx {
namespace {

DWORD Offered(DWORD effect) {
    if (effect & DROPEFFECT_COPY) return DROPEFFECT_COPY;
    if (effect & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
    if (effect & DROPEFFECT_LINK) return DROPEFFECT_LINK;
    return DROPEFFECT_NONE;
}

// The drop target: its references are the control's.
class ControlDropTarget final : public IDropTarget {
public:
    explicit ControlDropTarget(CYorlCtrl *owner) : m_owner(owner) {}
    HRESULT QueryInterface(const IID &iid, void **pp) override {
        if (!pp) return E_POINTER;
        if (iid == IID_IDropTarget) {
            *pp = static_cast<IDropTarget *>(this);
            AddRef();
            return S_OK;
        }
        return static_cast<IOleObject *>(m_owner)->QueryInterface(iid, pp);
    }
    ULONG AddRef() override { return static_cast<IOleObject *>(m_owner)->AddRef(); }
    ULONG Release() override { return static_cast<IOleObject *>(m_owner)->Release(); }
    HRESULT DragEnter(IDataObject *, DWORD, POINTL, DWORD *effect) override { return Hover(effect); }
    HRESULT DragOver(DWORD, POINTL, DWORD *effect) override { return Hover(effect); }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) override;

private:
    HRESULT Hover(DWORD *effect) {
        if (!effect) return E_POINTER;
        *effect = m_owner->st.OLEDropAllowed ? Offered(*effect) : DROPEFFECT_NONE;
        return S_OK;
    }
    CYorlCtrl *m_owner;
};

HRESULT ControlDropTarget::Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) {
    if (!effect) return E_POINTER;
    const DWORD offered = *effect;
    if (!m_owner->st.OLEDropAllowed || !data) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    std::string name;
    STGMEDIUM medium{};
    FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    HRESULT hr = data->GetData(&fe, &medium);
    if (hr == S_OK) {
        void *p = medium.hGlobal ? GlobalLock(medium.hGlobal) : nullptr;
        if (!p) {
            ReleaseStgMedium(&medium);
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        char buf[261] = {};
        DragQueryFileA(reinterpret_cast<HDROP>(medium.hGlobal), 0, buf, sizeof buf);
        name = buf;
    } else {
        fe.cfFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileName"));
        hr = data->GetData(&fe, &medium);
        if (hr != S_OK) {
            *effect = DROPEFFECT_NONE;
            return hr;
        }
        const char *p = medium.hGlobal ? static_cast<const char *>(GlobalLock(medium.hGlobal)) : nullptr;
        if (!p) {
            ReleaseStgMedium(&medium);
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        // the text need not end inside the block
        name.assign(p, strnlen(p, GlobalSize(medium.hGlobal)));
    }
    IOleObject *keep = static_cast<IOleObject *>(m_owner);
    keep->AddRef(); // an event handler may release the control
    {
        std::u16string w(name.begin(), name.end());
        BSTR b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        if (!m_owner->EventsFrozen()) _DYorlEventsFire::OLEDropFile(m_owner->Events(), b);
        SysFreeString(b);
    }
    int status = 1;
    if (m_owner->st.OLEDropAutoLoad) status = m_owner->DropLoad(name.c_str());
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    *effect = Offered(offered);
    if (m_owner->st.OLEDropAutoLoad) {
        SHORT code = 0;
        m_owner->ReportStatus(status, true, true, &code);
    }
    keep->Release();
    return S_OK;
}

} // namespace

void DeleteDropTarget(IDropTarget *target) { delete static_cast<ControlDropTarget *>(target); }

IDropTarget *CYorlCtrl::DropTarget() {
    if (!io.drop) io.drop = new ControlDropTarget(this);
    return io.drop;
}

void CYorlCtrl::RegisterDrop() {
    if (HWND w = Window(); w && st.OLEDropAllowed && !io.dropRegistered)
        io.dropRegistered = RegisterDragDrop(w, DropTarget()) == S_OK;
}

} // namespace yxocx
