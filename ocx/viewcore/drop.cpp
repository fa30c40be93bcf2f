// The drop target: the first file of CF_HDROP, or the ANSI name of the
// "FileName" format, handed to the control.
#include "drop.h"

#include <cstring>

namespace yxview {

// Picks one drop effect from those offered and takes a dragged file's name out of the data object
// for a DropHost. While the drag hovers, the host's DropAllowed decides between that effect and
// none. On the drop the name is copied out, the medium released and the host asked through
// DroppedFile whether it accepts. The target keeps no reference count of its own: references go to
// the host's owner, so its life ends with DeleteDropTarget and not with Release.
DWORD OfferedEffect(DWORD effect) {
    if (effect & DROPEFFECT_COPY) return DROPEFFECT_COPY;
    if (effect & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
    if (effect & DROPEFFECT_LINK) return DROPEFFECT_LINK;
    return DROPEFFECT_NONE;
}

namespace {

class FileDropTarget final : public IDropTarget {
public:
    explicit FileDropTarget(DropHost &host) : m_host(host) {}
    HRESULT QueryInterface(const IID &iid, void **pp) override {
        if (!pp) return E_POINTER;
        if (iid == IID_IDropTarget) {
            *pp = static_cast<IDropTarget *>(this);
            AddRef();
            return S_OK;
        }
        // Other interfaces, IUnknown among them, come from the owner, so target and control share
        // one identity.
        return m_host.DropOwner()->QueryInterface(iid, pp);
    }
    ULONG AddRef() override { return m_host.DropOwner()->AddRef(); }
    ULONG Release() override { return m_host.DropOwner()->Release(); }
    HRESULT DragEnter(IDataObject *, DWORD, POINTL, DWORD *effect) override { return Hover(effect); }
    HRESULT DragOver(DWORD, POINTL, DWORD *effect) override { return Hover(effect); }
    HRESULT DragLeave() override { return S_OK; }
    HRESULT Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) override;

private:
    HRESULT Hover(DWORD *effect) {
        if (!effect) return E_POINTER;
        *effect = m_host.DropAllowed() ? OfferedEffect(*effect) : DROPEFFECT_NONE;
        return S_OK;
    }
    DropHost &m_host;
};

HRESULT FileDropTarget::Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) {
    if (!effect) return E_POINTER;
    // The caller's mask is kept because the effect parameter is also the result, and the accepted
    // effect is chosen from the mask after the host has answered.
    const DWORD offered = *effect;
    if (!m_host.DropAllowed() || !data) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    std::string name;
    bool readable = false;
    STGMEDIUM medium{};
    FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    HRESULT hr = data->GetData(&fe, &medium);
    if (hr == S_OK) {
        if (medium.hGlobal && GlobalLock(medium.hGlobal)) {
            // Room for 260 characters and the terminator; index 0 below takes the first file of
            // several.
            char buf[261] = {};
            DragQueryFileA(reinterpret_cast<HDROP>(medium.hGlobal), 0, buf, sizeof buf);
            name = buf;
            readable = true;
            GlobalUnlock(medium.hGlobal);
        }
    } else {
        // The fallback runs when the source does not deliver CF_HDROP. If this format fails too,
        // the host is not asked and the source's own status goes back.
        fe.cfFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileName"));
        hr = data->GetData(&fe, &medium);
        if (hr != S_OK) {
            *effect = DROPEFFECT_NONE;
            return hr;
        }
        if (const char *p = medium.hGlobal ? static_cast<const char *>(GlobalLock(medium.hGlobal)) : nullptr) {
            // the text need not end inside the block
            name.assign(p, strnlen(p, GlobalSize(medium.hGlobal)));
            readable = true;
            GlobalUnlock(medium.hGlobal);
        }
    }
    // The name is a copy by now, so the medium can go before the host's handler runs. A block that
    // could not be locked still reaches the host, with an empty name and readable false.
    ReleaseStgMedium(&medium);
    IUnknown *keep = m_host.DropOwner();
    keep->AddRef(); // an event handler may release the control
    *effect = m_host.DroppedFile(name, readable) ? OfferedEffect(offered) : DROPEFFECT_NONE;
    keep->Release();
    return S_OK;
}

} // namespace

IDropTarget *NewDropTarget(DropHost &host) { return new FileDropTarget(host); }
// Release counts on the owner and cannot free the target; the cast gives delete the concrete type.
void DeleteDropTarget(IDropTarget *target) { delete static_cast<FileDropTarget *>(target); }

} // namespace yxview
