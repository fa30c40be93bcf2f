// A collection's enumerator over its own copies of the values.
#include "varenum.h"

#include <yx/yxcomobj.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace yxcom {

namespace {

class VariantEnum final : public YxComObjectRoot, public IEnumVARIANT {
public:
    static constexpr bool kAggregatable = false;
    VariantEnum(IUnknown *outer, std::shared_ptr<std::vector<VARIANT>> items = nullptr, ULONG pos = 0)
        : YxComObjectRoot(outer), m_items(std::move(items)), m_pos(pos) {}
    YX_COM_IUNKNOWN
    HRESULT Next(ULONG n, VARIANT *out, ULONG *fetched) override {
        if (!out && n) return E_POINTER;
        ULONG got = 0;
        for (; got < n && m_pos < m_items->size(); ++got, ++m_pos) {
            VariantInit(&out[got]);
            VariantCopy(&out[got], &(*m_items)[m_pos]);
        }
        if (fetched) *fetched = got;
        return got == n ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG n) override {
        const ULONG left = ULONG(m_items->size()) - m_pos;
        m_pos += std::min(n, left);
        return n <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumVARIANT **out) override { return Make(m_items, m_pos, out); }

    static HRESULT Make(std::shared_ptr<std::vector<VARIANT>> items, ULONG pos, IEnumVARIANT **out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        auto *e = new (std::nothrow) VariantEnum(nullptr, std::move(items), pos);
        if (!e) return E_OUTOFMEMORY;
        const HRESULT hr = e->InnerQueryInterface(IID_IEnumVARIANT, reinterpret_cast<void **>(out));
        e->InnerRelease();
        return hr;
    }

protected:
    void *QueryItf(const IID &iid) override { return iid == IID_IEnumVARIANT ? static_cast<IEnumVARIANT *>(this) : nullptr; }

private:
    std::shared_ptr<std::vector<VARIANT>> m_items;
    ULONG m_pos;
};

} // namespace

HRESULT NewVariantEnum(const VARIANT *values, ULONG count, IEnumVARIANT **out) {
    if (count && !values) return E_POINTER;
    auto items = std::shared_ptr<std::vector<VARIANT>>(new (std::nothrow) std::vector<VARIANT>(), [](std::vector<VARIANT> *v) {
        for (VARIANT &x : *v) VariantClear(&x);
        delete v;
    });
    if (!items) return E_OUTOFMEMORY;
    items->resize(count);
    for (ULONG i = 0; i < count; ++i) {
        VariantInit(&(*items)[i]);
        VariantCopy(&(*items)[i], &values[i]);
    }
    return VariantEnum::Make(std::move(items), 0, out);
}

} // namespace yxcom
