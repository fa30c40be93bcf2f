// One entry of a dialog control's save-format list, read and written in
// place; an item made directly, or whose list was replaced, reads 0 and
// ignores writes.
#include "dialogs.h"

namespace yxcomdlg {

namespace {

// An item holds no values, only an index and the generation of the list it was made for. Each
// access looks the entry up again, so two items for one index see each other's writes, and none
// keeps a pointer into a list that has been replaced.
class CYorlRasterSaveType final : public YxComObjectRoot, public YxComDispatchImpl<IYorlRasterSaveType> {
public:
    static constexpr bool kAggregatable = false;
    explicit CYorlRasterSaveType(IUnknown *outer, LONG index = 0, unsigned generation = 0)
        : YxComObjectRoot(outer), m_index(index), m_generation(generation) {}
    YX_COM_IUNKNOWN

    HRESULT get_Format(LONG *p) override { return Get(p, &SaveFormatEntry::format); }
    HRESULT put_Format(LONG v) override { return Put(v, &SaveFormatEntry::format); }
    HRESULT get_SubFormatFlags(LONG *p) override { return Get(p, &SaveFormatEntry::subFormatFlags); }
    HRESULT put_SubFormatFlags(LONG v) override { return Put(v, &SaveFormatEntry::subFormatFlags); }

protected:
    // IDispatch is answered with the same pointer, since the item's interface derives from it.
    void *QueryItf(const IID &iid) override {
        if (iid == IID_IDispatch || iid == IID_IYorlRasterSaveType) return static_cast<IYorlRasterSaveType *>(this);
        return nullptr;
    }

private:
    HRESULT Get(LONG *p, int32_t SaveFormatEntry::*field) const {
        if (!p) return E_POINTER;
        // Generation 0 short-circuits, so an unbound item never reaches the list.
        const SaveFormatEntry *e = m_generation ? SaveFormatAt(m_generation, m_index) : nullptr;
        *p = e ? e->*field : 0;
        return S_OK;
    }
    HRESULT Put(LONG v, int32_t SaveFormatEntry::*field) {
        // A missing entry drops the value and still reports success.
        if (SaveFormatEntry *e = m_generation ? SaveFormatAt(m_generation, m_index) : nullptr) e->*field = v;
        return S_OK;
    }

    LONG m_index;
    unsigned m_generation; // 0: bound to nothing
};

} // namespace

HRESULT CreateSaveType(IUnknown *outer, const IID &iid, void **ppv) {
    return YxComCreate<CYorlRasterSaveType>(outer, iid, ppv);
}

// Unlike CreateSaveType, which leaves index and generation at 0, this binds the item to an entry.
// The caller owns the reference returned.
HRESULT NewSaveType(LONG index, unsigned generation, IYorlRasterSaveType **pp) {
    return YxComCreate<CYorlRasterSaveType>(nullptr, IID_IYorlRasterSaveType, reinterpret_cast<void **>(pp), index,
                                            generation);
}

} // namespace yxcomdlg
