// Persistent property sets: the "YXPS" stream form, the property exchange,
// and stream, storage and bag persistence over one exchange.
#include "comutil.h"

#include <yx/yxcomctl.h>

#include <cstring>

using namespace yx::com;

namespace {

// Gives the number of value bytes in the stream form, so changing a size makes stored sets
// unreadable. SIZE_MAX means the type has no fixed form; 0 is a valid answer, for types without a
// value.
size_t FixedSize(VARTYPE vt) {
    switch (vt) {
    case VT_EMPTY: case VT_NULL: return 0;
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_DECIMAL: return 16;
    default: return SIZE_MAX;
    }
}

// Numbers go out in the machine's own byte order, and Reader::Take copies them back in the same
// way.
void Put16(std::string &o, uint16_t v) { o.append(reinterpret_cast<const char *>(&v), 2); }
void Put32(std::string &o, uint32_t v) { o.append(reinterpret_cast<const char *>(&v), 4); }

// A reader that never passes its end.
struct Reader {
    const uint8_t *p;
    size_t left;
    // A failed Take moves nothing and leaves out untouched.
    bool Take(void *out, size_t n) {
        if (n > left) return false;
        std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
};

} // namespace

// The search starts at next and wraps around, so reading in stored order finds each name at the
// first try. With five items and next at 3 it looks at 3, 4, 0, 1, 2. Although the method is const
// it moves next, so threads can't share a set even for reading. The result points into items and
// holds only until the set changes.
const VARIANT *YxPropSet::Find(const OLECHAR *name) const {
    // an exchange reads in stored order: look from after the last one found
    const size_t n = items.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t at = (next + k) % n;
        if (SameNoCase(items[at].name, name)) {
            // This may equal the item count; the modulo above turns that into 0.
            next = at + 1;
            return &items[at].value;
        }
    }
    return nullptr;
}

// Replaces the value of a name that matches without regard to case, or adds a new item at the end.
HRESULT YxPropSet::Set(const OLECHAR *name, const VARIANT &v) {
    VARIANT copy;
    VariantInit(&copy);
    // Copying first leaves the set unchanged on failure, and lets v be the very value that is
    // about to be cleared.
    HRESULT hr = VariantCopy(&copy, &v);
    if (FAILED(hr)) return hr;
    for (Item &i : items)
        if (SameNoCase(i.name, name)) {
            VariantClear(&i.value);
            // The plain assignment hands the copy's string or reference to the item, so copy must
            // not be cleared afterwards.
            i.value = copy;
            return S_OK;
        }
    items.push_back(Item{name, copy});
    return S_OK;
}

// Frees strings and releases pictures. The version and next stay as they are; Find's modulo copes
// with a next that is beyond the new end.
void YxPropSet::Clear() {
    for (Item &i : items) VariantClear(&i.value);
    items.clear();
}

// The form is a 12-byte header (magic, major, minor, count), then for each item the name length in
// characters, the name, the type and the value. A VT_I4 named "Tab" takes 4 + 6 + 2 + 4 = 16
// bytes, so a set with just that item has 28. Everything is built in memory first, so a value that
// can't be stored fails before the stream is touched.
YX_EXPORT HRESULT YxPropSetWrite(IStream *stm, const YxPropSet &set) {
    if (!stm) return E_POINTER;
    std::string o = "YXPS";
    Put16(o, set.major);
    Put16(o, set.minor);
    Put32(o, static_cast<uint32_t>(set.items.size()));
    for (const YxPropSet::Item &i : set.items) {
        Put32(o, static_cast<uint32_t>(i.name.size()));
        o.append(reinterpret_cast<const char *>(i.name.data()), i.name.size() * 2);
        const VARTYPE vt = i.value.vt;
        Put16(o, vt);
        if (vt == VT_BSTR) {
            // The length is in bytes, which keeps embedded nulls and odd lengths. A null BSTR
            // counts as length 0.
            const UINT n = SysStringByteLen(i.value.bstrVal);
            Put32(o, n);
            o.append(reinterpret_cast<const char *>(i.value.bstrVal), n);
            continue;
        }
        if (vt == VT_DISPATCH) {
            // a picture: its saved form, nothing for an empty one
            std::string pic;
            if (i.value.pdispVal) {
                const HRESULT hr = YxComPictureBytes(i.value.pdispVal, &pic);
                if (FAILED(hr)) return hr;
            }
            if (pic.size() > 0xFFFFFFFFu) return STG_E_MEDIUMFULL;
            Put32(o, static_cast<uint32_t>(pic.size()));
            o.append(pic);
            continue;
        }
        const size_t n = FixedSize(vt);
        if (n == SIZE_MAX) return DISP_E_BADVARTYPE;
        // The simple members of the union start at the same address, so the first n bytes at llVal
        // are the value whatever its type. A DECIMAL instead covers the whole VARIANT, type field
        // included, and is taken from decVal.
        o.append(vt == VT_DECIMAL ? reinterpret_cast<const char *>(&i.value.decVal)
                                  : reinterpret_cast<const char *>(&i.value.llVal),
                 n);
    }
    if (o.size() > 0xFFFFFFFFu) return STG_E_MEDIUMFULL;
    ULONG written = 0;
    HRESULT hr = stm->Write(o.data(), static_cast<ULONG>(o.size()), &written);
    if (FAILED(hr)) return hr;
    // A short write counts as a failure even if the stream reported success.
    return written == o.size() ? S_OK : STG_E_MEDIUMFULL;
}

// The old content of the set goes first, and a failure leaves the set without items, though the
// version may already have been read. Null data counts as zero bytes and fails at the magic. Only
// success sets used.
YX_EXPORT HRESULT YxPropSetReadBytes(const void *data, size_t size, YxPropSet &set, size_t *used) {
    set.Clear();
    Reader r{static_cast<const uint8_t *>(data), data ? size : 0};
    char magic[4];
    uint32_t count;
    if (!r.Take(magic, 4) || std::memcmp(magic, "YXPS", 4) != 0) return STG_E_INVALIDHEADER;
    if (!r.Take(&set.major, 2) || !r.Take(&set.minor, 2) || !r.Take(&count, 4)) return STG_E_READFAULT;
    // each record takes at least six bytes: a count larger than the data is cut short
    if (count > r.left / 6) return STG_E_READFAULT;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t len;
        // Dividing what is left avoids doubling len, which could wrap: 0x80000000 * 2 is 0 in 32
        // bits. The check also comes before the name is allocated, so a false length can't ask for
        // more than the data holds.
        if (!r.Take(&len, 4) || len > r.left / 2) {
            set.Clear();
            return STG_E_READFAULT;
        }
        std::u16string name(len, u'\0');
        r.Take(name.data(), size_t{len} * 2);
        VARTYPE vt;
        if (!r.Take(&vt, 2)) {
            set.Clear();
            return STG_E_READFAULT;
        }
        VARIANT v;
        VariantInit(&v);
        if (vt == VT_BSTR) {
            uint32_t n;
            if (!r.Take(&n, 4) || n > r.left) {
                set.Clear();
                return STG_E_READFAULT;
            }
            v.vt = VT_BSTR;
            // The bytes are copied straight from the reader's position, so the two lines after it
            // must step over them by hand.
            v.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(r.p), n);
            if (!v.bstrVal) {
                set.Clear();
                return E_OUTOFMEMORY;
            }
            r.p += n;
            r.left -= n;
        } else if (vt == VT_DISPATCH) {
            uint32_t n;
            if (!r.Take(&n, 4) || n > r.left) {
                set.Clear();
                return STG_E_READFAULT;
            }
            const std::string pic(reinterpret_cast<const char *>(r.p), n);
            r.p += n;
            r.left -= n;
            const HRESULT hr = YxComPictureFromBytes(pic, &v.pdispVal);
            if (FAILED(hr)) {
                set.Clear();
                return hr;
            }
            // The type is set only once the picture exists. Until then v stays empty and a failure
            // has nothing to release.
            v.vt = VT_DISPATCH;
        } else {
            const size_t n = FixedSize(vt);
            if (n == SIZE_MAX) {
                set.Clear();
                return DISP_E_BADVARTYPE;
            }
            if (!r.Take(vt == VT_DECIMAL ? static_cast<void *>(&v.decVal) : &v.llVal, n)) {
                set.Clear();
                return STG_E_READFAULT;
            }
            // The type must be set after the value, since the 16 bytes of a DECIMAL overwrite the
            // type field.
            v.vt = vt;
        }
        // The item now owns the string or picture in v, so v is not cleared.
        set.items.push_back(YxPropSet::Item{std::move(name), v});
    }
    if (used) *used = size - r.left;
    return S_OK;
}

YX_EXPORT HRESULT YxPropSetRead(IStream *stm, YxPropSet &set) {
    if (!stm) return E_POINTER;
    // the rest of the stream, read in pieces so a claimed size costs nothing
    std::vector<uint8_t> bytes;
    uint8_t buf[8192];
    for (;;) {
        ULONG got = 0;
        HRESULT hr = stm->Read(buf, sizeof buf, &got);
        if (FAILED(hr)) return hr;
        // A successful read of zero bytes is taken as the end of the stream.
        if (!got) break;
        bytes.insert(bytes.end(), buf, buf + got);
        if (bytes.size() > (size_t{1} << 30)) return STG_E_READFAULT;
    }
    size_t used = 0;
    HRESULT hr = YxPropSetReadBytes(bytes.data(), bytes.size(), set, &used);
    if (FAILED(hr)) return hr;
    // leave the stream just after the set
    LARGE_INTEGER back;
    // Everything up to the end was read, so the surplus is given back: with 40 bytes read and 28
    // used, the stream moves by -12. Data stored after the set can then be read by its owner.
    back.QuadPart = -static_cast<int64_t>(bytes.size() - used);
    if (back.QuadPart) stm->Seek(back, STREAM_SEEK_CUR, nullptr);
    return S_OK;
}

// ---- the exchange -----------------------------------------------------------------
namespace {

// The caller must already have converted v to vt, since the bytes are copied unchecked. For a BSTR
// the old string is freed, so the target must hold null or a string it owns.
void StoreValue(VARTYPE vt, void *value, const VARIANT &v) {
    if (vt == VT_BSTR) {
        BSTR *b = static_cast<BSTR *>(value);
        SysFreeString(*b);
        *b = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(v.bstrVal), SysStringByteLen(v.bstrVal));
        return;
    }
    const size_t n = FixedSize(vt);
    if (n && n != SIZE_MAX) std::memcpy(value, vt == VT_DECIMAL ? static_cast<const void *>(&v.decVal) : &v.llVal, n);
}

} // namespace

// On saving it records the caller's version; on loading it replaces the caller's numbers with the
// stored ones, if there are any.
void YxPropExchange::Version(USHORT *major, USHORT *minor) {
    if (!m_loading) {
        if (m_set) m_set->major = *major, m_set->minor = *minor;
        if (m_bag) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_I4;
            // A bag keeps both numbers in one value: version 2.5 becomes 2 * 65536 + 5 = 131077,
            // and loading splits it again.
            v.lVal = static_cast<LONG>(uint32_t{*major} << 16 | *minor);
            m_bag->Write(u"_Version", &v);
        }
        return;
    }
    // a reset (no set, or an empty one at 0.0) keeps the caller's version: every group loads its defaults
    if (m_set) {
        // Any item or a version other than 0.0 marks a real set.
        if (!m_set->items.empty() || m_set->major || m_set->minor) *major = m_set->major, *minor = m_set->minor;
    } else if (m_bag) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        if (SUCCEEDED(m_bag->Read(u"_Version", &v, m_log))) {
            VARIANT i;
            VariantInit(&i);
            // The bag may answer with another type than the one asked for, such as text, so the
            // value is converted before it is split. If that fails, the caller's version stands.
            if (SUCCEEDED(VariantChangeType(&i, &v, 0, VT_I4))) {
                *major = static_cast<USHORT>(static_cast<uint32_t>(i.lVal) >> 16);
                *minor = static_cast<USHORT>(i.lVal & 0xFFFF);
            }
        }
        VariantClear(&v);
    }
}

// Saves or loads one value of type vt at the given address. Saving returns true in any case;
// loading returns true only if a stored value was found and could be converted, and otherwise
// stores the default.
bool YxPropExchange::Prop(const OLECHAR *name, VARTYPE vt, void *value, const VARIANT *def) {
    if (!m_loading) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        // This borrows the caller's string. Set makes its own copy, and v must not be cleared
        // here, or the caller's string would be freed.
        if (vt == VT_BSTR) v.bstrVal = *static_cast<BSTR *>(value);
        else if (FixedSize(vt) != SIZE_MAX)
            std::memcpy(vt == VT_DECIMAL ? static_cast<void *>(&v.decVal) : &v.llVal, value, FixedSize(vt));
        // Copying the DECIMAL has just overwritten the type field.
        if (vt == VT_DECIMAL) v.vt = VT_DECIMAL;
        if (m_set) m_set->Set(name, v);
        if (m_bag) m_bag->Write(name, &v);
        return true;
    }
    // Every member is noted before it is read, because EndGroup must also reset those that load
    // well. The default is copied since the one passed in may be a local of the caller, as in Long
    // or Text.
    if (m_inGroup) {
        Member m{vt, value, {}};
        VariantInit(&m.def);
        if (def) VariantCopy(&m.def, def);
        m_group.push_back(m);
    }
    VARIANT got, conv;
    VariantInit(&got);
    VariantInit(&conv);
    bool ok = false;
    if (m_set) {
        // The conversion goes into conv, so the set's own value keeps its stored type.
        if (const VARIANT *v = m_set->Find(name)) ok = SUCCEEDED(VariantChangeType(&conv, v, 0, vt));
    } else if (m_bag) {
        got.vt = vt;
        if (SUCCEEDED(m_bag->Read(name, &got, m_log))) ok = SUCCEEDED(VariantChangeType(&conv, &got, 0, vt));
    }
    if (ok) {
        StoreValue(vt, value, conv);
    } else {
        if (m_inGroup) m_groupFailed = true;
        VARIANT d;
        VariantInit(&d);
        // Without a default, or with one that doesn't convert, the caller's value stays as it was.
        if (def && SUCCEEDED(VariantChangeType(&d, def, 0, vt))) StoreValue(vt, value, d);
        VariantClear(&d);
    }
    VariantClear(&got);
    VariantClear(&conv);
    return ok;
}

// Loading replaces *pic and releases the old picture, so *pic must be null or a reference the
// caller owns. On saving the pointer is only borrowed.
bool YxPropExchange::Picture(const OLECHAR *name, IDispatch **pic) {
    if (!pic) return false;
    if (!m_loading) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        v.pdispVal = *pic;
        if (m_set) m_set->Set(name, v);
        if (m_bag) m_bag->Write(name, &v);
        return true;
    }
    VARIANT got;
    VariantInit(&got);
    if (m_set) {
        // The copy takes its own reference, so got can be cleared the same way whether it came
        // from the set or the bag.
        if (const VARIANT *v = m_set->Find(name)) VariantCopy(&got, v);
    } else if (m_bag) {
        got.vt = VT_DISPATCH;
        // The type was set to VT_DISPATCH for the request. Emptying got keeps the code below from
        // using or releasing anything after a failed read.
        if (FAILED(m_bag->Read(name, &got, m_log))) VariantInit(&got);
    }
    IDispatch *found = nullptr;
    if ((got.vt == VT_DISPATCH || got.vt == VT_UNKNOWN) && got.punkVal) {
        IUnknown *p = nullptr;
        // only pictures are taken
        if (SUCCEEDED(got.punkVal->QueryInterface(IID_IPicture, reinterpret_cast<void **>(&p)))) {
            // The query only tests for a picture; got still holds the object for the next one.
            p->Release();
            got.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&found));
        }
    }
    VariantClear(&got);
    // The new reference is taken before the old one is released, so an object that is both old and
    // new survives.
    if (*pic) (*pic)->Release();
    *pic = found; // missing: no picture
    if (!found && m_inGroup) m_groupFailed = true;
    return found != nullptr;
}

bool YxPropExchange::Bool(const OLECHAR *name, VARIANT_BOOL *v, bool def) {
    VARIANT d;
    VariantInit(&d);
    // A VARIANT_BOOL holds -1 for true, not 1, so the bool is mapped and not just cast.
    d.vt = VT_BOOL, d.boolVal = def ? VARIANT_TRUE : VARIANT_FALSE;
    return Prop(name, VT_BOOL, v, &d);
}
bool YxPropExchange::Short(const OLECHAR *name, SHORT *v, SHORT def) {
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_I2, d.iVal = def;
    return Prop(name, VT_I2, v, &d);
}
bool YxPropExchange::Long(const OLECHAR *name, LONG *v, LONG def) {
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_I4, d.lVal = def;
    return Prop(name, VT_I4, v, &d);
}
bool YxPropExchange::Float(const OLECHAR *name, FLOAT *v, FLOAT def) {
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_R4, d.fltVal = def;
    return Prop(name, VT_R4, v, &d);
}
bool YxPropExchange::Text(const OLECHAR *name, BSTR *v, const OLECHAR *def) {
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_BSTR, d.bstrVal = SysAllocString(def ? def : u"");
    const bool ok = Prop(name, VT_BSTR, v, &d);
    // Unlike the number defaults, this one owns a string. Prop has copied what it needs, the
    // group's default included.
    VariantClear(&d);
    return ok;
}

// Groups don't nest: a second call before EndGroup would forget a failure already noted.
void YxPropExchange::BeginGroup() {
    m_inGroup = true;
    m_groupFailed = false;
}

// Makes a group load as a whole. If three values were read and only the third was missing, the
// first two are put back to their defaults as well. The addresses given to Prop must therefore
// stay valid until this call.
void YxPropExchange::EndGroup() {
    if (m_loading && m_groupFailed)
        for (Member &m : m_group) {
            VARIANT d;
            VariantInit(&d);
            if (SUCCEEDED(VariantChangeType(&d, &m.def, 0, m.vt))) StoreValue(m.vt, m.value, d);
            VariantClear(&d);
        }
    for (Member &m : m_group) VariantClear(&m.def);
    m_group.clear();
    m_inGroup = m_groupFailed = false;
}

// ---- persistence -------------------------------------------------------------------
HRESULT YxComPersist::GetClassID(CLSID *p) {
    if (!p) return E_POINTER;
    *p = m_clsid ? *m_clsid : IID_NULL;
    return S_OK;
}

// Everything is reset first, so what an older set lacks has its default.
void YxComPersist::Reset() {
    YxPropSet empty;
    YxPropExchange px(&empty, true);
    DoPropExchange(px);
}

// DoPropExchange runs twice here, once for the defaults and once for the stored values, so an
// override must bear being repeated.
HRESULT YxComPersist::LoadSet(YxPropSet &set) {
    Reset();
    YxPropExchange px(&set, true);
    DoPropExchange(px);
    // Cleared last, so that nothing the exchange does to the flag remains.
    m_dirty = false;
    return S_OK;
}

void YxComPersist::SaveSet(YxPropSet &set) {
    YxPropExchange px(&set, false);
    DoPropExchange(px);
}

// The whole set is read before anything is reset, so a damaged stream leaves the object's
// properties as they were.
HRESULT YxComPersist::Load(IStream *stm) {
    YxPropSet set;
    HRESULT hr = YxPropSetRead(stm, set);
    if (FAILED(hr)) return hr;
    return LoadSet(set);
}

HRESULT YxComPersist::Save(IStream *stm, BOOL clearDirty) {
    YxPropSet set;
    SaveSet(set);
    HRESULT hr = YxPropSetWrite(stm, set);
    // A failed write keeps the object dirty, so its changes still count as unsaved.
    if (SUCCEEDED(hr) && clearDirty) m_dirty = false;
    return hr;
}

// Finds the size by really saving into a memory stream, so it costs a full save and gives the size
// for the current values only. The dirty flag is left alone.
HRESULT YxComPersist::GetSizeMax(ULARGE_INTEGER *size) {
    if (!size) return E_POINTER;
    IStream *s = nullptr;
    // TRUE lets the stream free its memory at the last Release.
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &s);
    if (FAILED(hr)) return hr;
    hr = Save(s, FALSE);
    STATSTG st;
    if (SUCCEEDED(hr)) hr = s->Stat(&st, STATFLAG_NONAME);
    if (SUCCEEDED(hr)) size->QuadPart = st.cbSize.QuadPart;
    s->Release();
    return hr;
}

HRESULT YxComPersist::InitNew() {
    Reset();
    m_dirty = false;
    return S_OK;
}

// The storage is not kept; later loads and saves use the one they are given.
HRESULT YxComPersist::InitNew(IStorage *) { return InitNew(); }

HRESULT YxComPersist::Load(IStorage *stg) {
    if (!stg) return E_POINTER;
    IStream *s = nullptr;
    // Load and Save must agree on this stream name, or stored objects can't be found again.
    HRESULT hr = stg->OpenStream(u"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    if (FAILED(hr)) return hr;
    hr = Load(s);
    s->Release();
    return hr;
}

HRESULT YxComPersist::Save(IStorage *stg, BOOL) {
    if (!stg) return E_POINTER;
    IStream *s = nullptr;
    // STGM_CREATE replaces an earlier stream, so no tail of a longer old set is left behind.
    HRESULT hr = stg->CreateStream(u"Contents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
    if (FAILED(hr)) return hr;
    // A successful save into a storage clears the dirty flag, whatever the second argument says.
    hr = Save(s, TRUE);
    s->Release();
    return hr;
}

// The bag is asked for each property in turn, so one that is missing takes its default and the
// load still returns S_OK. There is no check of the whole as with a stream.
HRESULT YxComPersist::Load(IPropertyBag *bag, IErrorLog *log) {
    if (!bag) return E_POINTER;
    Reset();
    YxPropExchange px(bag, log, true);
    DoPropExchange(px);
    m_dirty = false;
    return S_OK;
}

HRESULT YxComPersist::Save(IPropertyBag *bag, BOOL clearDirty, BOOL) {
    if (!bag) return E_POINTER;
    YxPropExchange px(bag, nullptr, false);
    DoPropExchange(px);
    if (clearDirty) m_dirty = false;
    return S_OK;
}
