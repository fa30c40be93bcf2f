// Files dropped on the control window: the drop target, OLEDropFile and the
// load of the dropped file, whose failure goes to the Error event.
#include "ocx.h"
#include "drop.h"

#include <string>

namespace yxocx {

// What the control does with a dropped file: OLEDropFile, then the load when
// OLEDropAutoLoad asks for it.
class ControlDrop final : public yxview::DropHost {
public:
    explicit ControlDrop(CYorlCtrl *owner) : m_owner(owner) {}
    IUnknown *DropOwner() override { return static_cast<IOleObject *>(m_owner); }
    bool DropAllowed() const override { return m_owner->st.OLEDropAllowed != VARIANT_FALSE; }
    bool DroppedFile(const std::string &name, bool readable) override {
        if (!readable) return false;
        std::u16string w(name.begin(), name.end());
        BSTR b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
        if (!m_owner->EventsFrozen()) _DYorlEventsFire::OLEDropFile(m_owner->Events(), b);
        SysFreeString(b);
        if (m_owner->st.OLEDropAutoLoad) {
            const int status = m_owner->DropLoad(name.c_str());
            SHORT code = 0;
            m_owner->ReportStatus(status, true, true, &code);
        }
        return true;
    }

private:
    CYorlCtrl *m_owner;
};

void DeleteDropTarget(IDropTarget *target, ControlDrop *host) {
    yxview::DeleteDropTarget(target);
    delete host;
}

IDropTarget *CYorlCtrl::DropTarget() {
    if (!io.drop) {
        io.dropHost = new ControlDrop(this);
        io.drop = yxview::NewDropTarget(*io.dropHost);
    }
    return io.drop;
}

void CYorlCtrl::RegisterDrop() {
    if (HWND w = Window(); w && st.OLEDropAllowed && !io.dropRegistered)
        io.dropRegistered = RegisterDragDrop(w, DropTarget()) == S_OK;
}

} // namespace yxocx
