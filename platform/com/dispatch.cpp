// One Invoke for every generated dispatch table, name lookup, and the type
// library served from the same tables through ITypeLib and ITypeInfo.
#include "comutil.h"

#include <yx/yxcomctl.h>

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

using namespace yx::com;

namespace {

// Must fold case with the same LowerChar as FoldEq: two names that compare equal have to hash
// equal, or a lookup in another case would miss its entry.
struct FoldHash {
    size_t operator()(std::u16string_view s) const {
        uint64_t h = 1469598103934665603ull;
        for (char16_t c : s) h = (h ^ LowerChar(c)) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};
struct FoldEq {
    bool operator()(std::u16string_view a, std::u16string_view b) const {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (LowerChar(a[i]) != LowerChar(b[i])) return false;
        return true;
    }
};

// The slot numbers are used as plain indexes elsewhere: 0 method, 1 get, 2 put, 3 put by
// reference.
int KindSlot(USHORT invkind) {
    switch (invkind) {
    case INVOKE_FUNC: return 0;
    case INVOKE_PROPERTYGET: return 1;
    case INVOKE_PROPERTYPUT: return 2;
    default: return 3;
    }
}

struct Index {
    // The keys are views into the type table's own strings, not copies.
    std::unordered_map<std::u16string_view, DISPID, FoldHash, FoldEq> names;
    // A property whose getter is member 4 and whose setter is member 5 has the entry {-1, 4, 5,
    // -1}.
    std::unordered_map<DISPID, std::array<int, 4>> byId; // member index per invoke kind, -1 none
    std::vector<int> funcs, vars;                        // members as FUNCDESCs and VARDESCs
};

// Indexes live as long as the process: a module unloaded and loaded again
// gets a fresh one, and none is ever reached through a stale table.
std::mutex g_indexLock;
std::vector<std::unique_ptr<Index>> &AllIndexes() {
    static auto *v = new std::vector<std::unique_ptr<Index>>;
    return *v;
}

// Builds the index of a table on first use and publishes it through the table's atomic pointer.
// Later calls take the first line and no lock. The release store pairs with the acquire load, so a
// thread that sees the pointer also sees the finished index.
const Index &IndexOf(const YxComTypeData *t) {
    if (void *p = t->lookup.load(std::memory_order_acquire)) return *static_cast<Index *>(p);
    std::lock_guard<std::mutex> g(g_indexLock);
    // Looked up again under the lock, since another thread may have built the index while this one
    // waited.
    if (void *p = t->lookup.load(std::memory_order_acquire)) return *static_cast<Index *>(p);
    auto ix = std::make_unique<Index>();
    for (int i = 0; i < t->nmembers; ++i) {
        const YxComMember &m = t->members[i];
        // emplace keeps the first entry, so when two members share a name, such as the getter and
        // setter of one property, the id of the earlier one stands.
        ix->names.emplace(std::u16string_view(m.name), m.id);
        if (m.alias) ix->names.emplace(std::u16string_view(m.alias), m.id);
        auto [it, fresh] = ix->byId.try_emplace(m.id, std::array<int, 4>{-1, -1, -1, -1});
        (void)fresh;
        it->second[static_cast<size_t>(KindSlot(m.invkind))] = i;
        // A variable is listed once, through its getter; its setter is reachable by id but is in
        // neither list. The order of these lists defines the indexes that GetFuncDesc and
        // GetVarDesc take.
        if (m.flags & YXCOM_MF_VAR) {
            if (m.invkind == INVOKE_PROPERTYGET) ix->vars.push_back(i);
        } else {
            ix->funcs.push_back(i);
        }
    }
    Index *raw = ix.get();
    AllIndexes().push_back(std::move(ix));
    t->lookup.store(raw, std::memory_order_release);
    return *raw;
}

// Automation callers mark a skipped argument with this error value instead of leaving a gap in the
// array.
bool IsMissing(const VARIANT *v) { return v && v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND; }

// A DECIMAL overlays the whole VARIANT, its type field included, so it starts at another address
// than the other values do.
void *ValuePtr(VARIANT *v) { return v->vt == VT_DECIMAL ? static_cast<void *>(&v->decVal) : &v->llVal; }

// The zero or default value of a parameter the caller left out.
HRESULT MissingValue(const YxComParam &p, VARIANT *out) {
    const VARTYPE base = p.vt & ~VT_BYREF;
    VariantInit(out);
    // Defaults are stored as text and converted here: "10" for a VT_I4 parameter arrives as the
    // number 10, while a VARIANT parameter keeps the string.
    if (p.defval) {
        VARIANT text;
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(p.defval);
        if (!text.bstrVal) return E_OUTOFMEMORY;
        HRESULT hr = base == VT_VARIANT ? VariantCopy(out, &text) : VariantChangeType(out, &text, 0, base);
        VariantClear(&text);
        return hr;
    }
    // A VARIANT parameter without a default gets the missing marker itself, so the member can tell
    // that nothing was given.
    if (base == VT_VARIANT) {
        out->vt = VT_ERROR;
        out->scode = DISP_E_PARAMNOTFOUND;
        return S_OK;
    }
    out->vt = base;
    return S_OK;
}

void FillExcep(EXCEPINFO *ei, HRESULT hr) {
    if (!ei) return;
    std::memset(ei, 0, sizeof *ei);
    ei->scode = hr;
    IErrorInfo *info = nullptr;
    // GetErrorInfo takes the pending error off the thread, so its details can be read only once.
    // The strings then belong to whoever receives the EXCEPINFO.
    if (GetErrorInfo(0, &info) == S_OK && info) {
        info->GetSource(&ei->bstrSource);
        info->GetDescription(&ei->bstrDescription);
        BSTR help = nullptr;
        if (SUCCEEDED(info->GetHelpFile(&help)) && help && SysStringLen(help)) ei->bstrHelpFile = help;
        else SysFreeString(help);
        info->GetHelpContext(&ei->dwHelpContext);
        info->Release();
    }
    // Only when the member left no description is a text supplied, and only for these two codes;
    // for others the description stays null.
    if (!ei->bstrDescription) {
        const OLECHAR *text = hr == CTL_E_INVALIDPROPERTYVALUE        ? u"Invalid property value"
                              : hr == CTL_E_INVALIDPROPERTYARRAYINDEX ? u"Invalid property array index"
                                                                      : nullptr;
        if (text) ei->bstrDescription = SysAllocString(text);
    }
}

// Bytes of one value of a fixed-size type (8 for the 8-byte ones and the rest).
size_t FixedSize(VARTYPE base) {
    switch (base) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_DECIMAL: return sizeof(DECIMAL);
    default: return 8;
    }
}

// Bytes behind a by-reference argument that holds one value.
size_t HolderSize(VARTYPE base) { return base == VT_VARIANT ? sizeof(VARIANT) : FixedSize(base); }

// A pointer to values of a fixed-size type, which a script can give as an
// array of that type in place of one value.
bool TakesArrayForPointer(const YxComParam &p) {
    const VARTYPE base = p.vt & ~VT_BYREF;
    // Parameters marked as output are left out, because the array stands in for data that the
    // member reads.
    if (!(p.vt & VT_BYREF) || (p.flags & PARAMFLAG_FOUT)) return false;
    switch (base) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_R4: case VT_R8: case VT_I8: case VT_UI8: return true;
    default: return false;
    }
}

// The array a script gave for such a pointer (directly or by reference), or null.
SAFEARRAY *ArrayFor(const YxComParam &p, const VARIANT *src) {
    if (!src || !TakesArrayForPointer(p)) return nullptr;
    // The element type must match exactly: a VT_UI1 pointer takes an array of VT_UI1, given
    // directly or through one reference, and no other.
    const VARTYPE want = VT_ARRAY | (p.vt & ~VT_BYREF);
    if (src->vt == want) return src->parray;
    if (src->vt == (want | VT_BYREF) && src->pparray) return *src->pparray;
    return nullptr;
}

// Bytes of an array's data, 0 when its shape is not sound.
size_t ArrayBytes(const SAFEARRAY *sa) {
    if (!sa || !sa->pvData || sa->cDims == 0) return 0;
    unsigned long long n = sa->cbElements;
    for (USHORT d = 0; d < sa->cDims; ++d) {
        // The product cannot wrap: after each step it is at most 0x7FFFFFFF, and even two full
        // 32-bit factors fit in 64 bits. An array of 3 by 5 four-byte elements gives 60.
        n *= sa->rgsabound[d].cElements;
        if (n > 0x7FFFFFFFull) return 0;
    }
    return static_cast<size_t>(n);
}

// Stores v into the place a BYREF argument points at, as its own type.
void WriteBack(VARIANT *dst, const VARIANT &v) {
    const VARTYPE base = dst->vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
        VariantCopy(dst->pvarVal, &v);
        return;
    }
    VARIANT c;
    VariantInit(&c);
    // A value that cannot be converted leaves the caller's variable as it was, and the call still
    // counts as successful.
    if (FAILED(VariantChangeType(&c, &v, 0, base))) return;
    switch (base) {
    case VT_BSTR:
        SysFreeString(*dst->pbstrVal);
        *dst->pbstrVal = c.bstrVal;
        return;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (*dst->ppunkVal) (*dst->ppunkVal)->Release();
        *dst->ppunkVal = c.punkVal;
        return;
    case VT_DECIMAL: *dst->pdecVal = c.decVal; return;
    default: break;
    }
    if (base & VT_ARRAY) {
        SafeArrayDestroy(*dst->pparray);
        *dst->pparray = c.parray;
        return;
    }
    // The members of a VARIANT's union share one address, so copying from llVal works for each
    // plain type; the size limits the write to the caller's variable, for example 2 bytes for
    // VT_I2.
    std::memcpy(dst->byref, &c.llVal, FixedSize(base));
}

// Bounds the fixed arrays in YxComDispInvoke; a member that declares more is refused before they
// are used.
const int kMaxParams = 64;

} // namespace

// The first name selects the member, and the names after it are parameters whose ids are their
// positions. For a method with parameters a and b, asking for its name and "b" gives the member's
// id and 1.
YXPLAT_API HRESULT YxComDispGetIDsOfNames(const YxComTypeData *type, LPOLESTR *names, UINT count, DISPID *ids) {
    if (!type || (count && (!names || !ids))) return E_INVALIDARG;
    if (!count) return S_OK;
    const Index &ix = IndexOf(type);
    HRESULT hr = S_OK;
    if (!names[0]) return E_INVALIDARG;
    auto it = ix.names.find(std::u16string_view(names[0]));
    if (it == ix.names.end()) {
        // When the member itself is unknown, each of the entries is marked, since parameter names
        // mean nothing without it.
        for (UINT k = 0; k < count; ++k) ids[k] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    ids[0] = it->second;
    if (count == 1) return S_OK;
    const auto &slots = ix.byId.at(it->second);
    for (UINT k = 1; k < count; ++k) {
        ids[k] = DISPID_UNKNOWN;
        // The id may stand for a getter and a setter with different parameters, so the members of
        // each invoke kind are searched.
        for (int s : slots) {
            if (s < 0 || !names[k]) continue;
            const YxComMember &m = type->members[s];
            for (USHORT p = 0; p < m.nparams; ++p)
                if (m.params[p].name && FoldEq()(m.params[p].name, names[k])) ids[k] = p;
        }
        // One unknown parameter name does not stop the loop; the others still get their positions
        // and the call reports the failure at the end.
        if (ids[k] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

namespace {
// What a pointer argument of the running call reaches: its holder, or the
// data of the array a script passed in its place.
struct PointerBound {
    const void *at;
    size_t bytes;
};
struct InvokeFrame {
    const void *self;
    DISPID id;
    const PointerBound *bounds;
    int nbounds;
};
// Describes the innermost running call on this thread. It is per thread, so calls on other threads
// do not disturb it; bounds points into the stack frame of YxComDispInvoke and holds only while
// that call runs.
thread_local InvokeFrame t_invoke{nullptr, DISPID_UNKNOWN, nullptr, 0};
} // namespace

// False once a nested Invoke on another object or member has begun, and true again when that one
// returns.
YXPLAT_API bool YxComReachedByInvoke(const void *self, DISPID id) {
    return self && t_invoke.self == self && t_invoke.id == id;
}

YXPLAT_API bool YxComInvokedBytes(const void *self, DISPID id, const void *arg, size_t *bytes) {
    if (!YxComReachedByInvoke(self, id) || !arg) return false;
    // Pointers are matched by the address that was put into the argument, so a member must ask
    // with the pointer it was given and not with one moved into the data.
    for (int k = 0; k < t_invoke.nbounds; ++k)
        if (t_invoke.bounds[k].at == arg) {
            if (bytes) *bytes = t_invoke.bounds[k].bytes;
            return true;
        }
    // a pointer that the script did not give (the member's own) is unbounded
    if (bytes) *bytes = 0;
    return true;
}

// Runs in stages: pick the member for the id and flags, match the caller's arguments to
// parameters, convert them, make the call, write results back and free what was made here. From
// the conversion on, failures go through the common cleanup at the end and do not return directly.
YXPLAT_API HRESULT YxComDispInvoke(const YxComTypeData *type, void *self, DISPID id, WORD wFlags, DISPPARAMS *dp,
                                   VARIANT *result, EXCEPINFO *excep, UINT *argErr) {
    if (!type || !dp) return E_INVALIDARG;
    if ((dp->cArgs && !dp->rgvarg) || dp->cNamedArgs > dp->cArgs || (dp->cNamedArgs && !dp->rgdispidNamedArgs))
        return E_INVALIDARG;
    const Index &ix = IndexOf(type);
    auto found = ix.byId.find(id);
    if (found == ix.byId.end()) return DISP_E_MEMBERNOTFOUND;
    const auto &slots = found->second;
    int mi = -1;
    // The two kinds of put do not stand in for each other. A caller that sets both the method and
    // the get flag gets the method if there is one, else the getter.
    if (wFlags & DISPATCH_PROPERTYPUTREF) mi = slots[3];
    else if (wFlags & DISPATCH_PROPERTYPUT) mi = slots[2];
    else {
        if ((wFlags & DISPATCH_METHOD) && slots[0] >= 0) mi = slots[0];
        else if ((wFlags & DISPATCH_PROPERTYGET) && slots[1] >= 0) mi = slots[1];
    }
    if (mi < 0) {
        // a property that cannot be set or read answers as the control
        // frame's refusals do, for every server on this dispatcher
        const bool putting = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        const bool getter = slots[1] >= 0, setter = slots[2] >= 0 || slots[3] >= 0;
        HRESULT refusal = S_OK;
        const OLECHAR *text = nullptr;
        if (putting && getter) refusal = CTL_E_SETNOTSUPPORTED, text = u"Property is read-only";
        else if (!putting && (wFlags & DISPATCH_PROPERTYGET) && setter && slots[0] < 0)
            refusal = CTL_E_GETNOTSUPPORTED, text = u"Property is write-only";
        if (refusal == S_OK) return DISP_E_MEMBERNOTFOUND;
        // FillExcep has no text of its own for these two codes, so the message has to come from
        // the raise made just before it.
        YxComRaise(refusal, type->lib ? type->lib->name : nullptr, text);
        FillExcep(excep, refusal);
        return DISP_E_EXCEPTION;
    }
    const YxComMember &m = type->members[mi];
    const bool put = (m.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) != 0;
    const int n = m.nparams;
    // A setter's last parameter is the value, so one without parameters would give an index of -1
    // below.
    if (n > kMaxParams || (put && n == 0)) return E_UNEXPECTED;

    // which caller argument feeds each declared parameter (its rgvarg index)
    int from[kMaxParams];
    for (int k = 0; k < n; ++k) from[k] = -1;
    if (put) {
        bool named = false;
        // A put must name its value with DISPID_PROPERTYPUT; without that, nothing tells the value
        // from an index argument.
        for (UINT j = 0; j < dp->cNamedArgs; ++j) named |= dp->rgdispidNamedArgs[j] == DISPID_PROPERTYPUT;
        if (!named) return DISP_E_PARAMNOTOPTIONAL;
    }
    const int positional = static_cast<int>(dp->cArgs - dp->cNamedArgs);
    const int room = put ? n - 1 : n;
    if (positional > room) return DISP_E_BADPARAMCOUNT;
    // Arguments arrive last first: for f(10, 20, 30) rgvarg holds 30, 20, 10, so parameter 0 is
    // fed from index 2. Named arguments come before the positional ones in the array.
    for (int i = 0; i < positional; ++i) from[i] = static_cast<int>(dp->cArgs) - 1 - i;
    bool havePut = false;
    for (UINT j = 0; j < dp->cNamedArgs; ++j) {
        const DISPID nid = dp->rgdispidNamedArgs[j];
        int k;
        if (nid == DISPID_PROPERTYPUT) {
            if (!put || havePut) {
                if (argErr) *argErr = j;
                return DISP_E_PARAMNOTFOUND;
            }
            havePut = true;
            // For item(2) = 7, rgvarg holds 7 and 2 with one named argument. The positional step
            // set from[0] to 1, and here from[1] becomes 0.
            k = n - 1;
        } else {
            k = nid;
            // Other named arguments use the parameter's position as id. One that is out of range,
            // is a setter's value slot or has already been filled is refused.
            if (k < 0 || k >= room || from[k] >= 0) {
                if (argErr) *argErr = j;
                return DISP_E_PARAMNOTFOUND;
            }
        }
        from[k] = static_cast<int>(j);
    }

    VARIANT args[kMaxParams], hold[kMaxParams];
    // owned means args[k] must be cleared at the end, held means hold[k] must. With neither set,
    // the value is still the caller's.
    bool owned[kMaxParams], held[kMaxParams];
    PointerBound bounds[kMaxParams];
    SAFEARRAY *locked[kMaxParams];
    int nbounds = 0, nlocked = 0;
    int done = 0;
    HRESULT hr = S_OK;
    // done rises only when a parameter is finished, because a break skips the step. It therefore
    // equals the index of the parameter that failed, which the cleanup relies on.
    for (int k = 0; k < n; ++k, ++done) {
        const YxComParam &p = m.params[k];
        owned[k] = held[k] = false;
        VariantInit(&hold[k]);
        VARIANT *src = from[k] >= 0 ? &dp->rgvarg[from[k]] : nullptr;
        const VARTYPE base = p.vt & ~VT_BYREF;
        // A VARIANT parameter is handed the missing marker as it came; for other types the marker
        // counts as no argument.
        if (!src || (IsMissing(src) && base != VT_VARIANT)) {
            if (!(p.flags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT))) {
                hr = src ? DISP_E_PARAMNOTOPTIONAL : DISP_E_BADPARAMCOUNT;
                if (src && argErr) *argErr = static_cast<UINT>(from[k]);
                break;
            }
            hr = MissingValue(p, &hold[k]);
            if (FAILED(hr)) break;
            held[k] = true;
            src = nullptr;
        }
        if (p.vt & VT_BYREF) {
            // Only an exact match of type goes straight through; the member then writes into the
            // caller's variable and nothing has to be written back.
            if (src && src->vt == p.vt) {
                args[k] = *src; // straight to the caller's storage
                bounds[nbounds++] = {args[k].byref, HolderSize(base)};
                continue;
            }
            if (SAFEARRAY *sa = ArrayFor(p, src)) {
                // the member reads the array's data, no further than its bounds
                if (FAILED(SafeArrayLock(sa))) {
                    hr = DISP_E_ARRAYISLOCKED;
                    if (argErr) *argErr = static_cast<UINT>(from[k]);
                    break;
                }
                // The lock keeps the data from being freed or resized during the call. It is
                // recorded at once, so that a later argument's failure still unlocks it.
                locked[nlocked++] = sa;
                VariantInit(&args[k]);
                args[k].vt = p.vt;
                args[k].byref = sa->pvData;
                bounds[nbounds++] = {sa->pvData, ArrayBytes(sa)};
                continue;
            }
            if (src) {
                // Set before the conversion, so the cleanup also clears hold[k] when the
                // conversion fails.
                held[k] = true;
                hr = base == VT_VARIANT ? VariantCopyInd(&hold[k], src) : VariantChangeType(&hold[k], src, 0, base);
                if (FAILED(hr)) {
                    if (argErr) *argErr = static_cast<UINT>(from[k]);
                    break;
                }
                // an [out] argument is written without freeing what it held: the
                // member gets an empty value, so no coerced copy is lost under it
                if ((p.flags & (PARAMFLAG_FOUT | PARAMFLAG_FIN)) == PARAMFLAG_FOUT) {
                    VariantClear(&hold[k]);
                    if (base != VT_VARIANT) hold[k].vt = base;
                }
            }
            VariantInit(&args[k]);
            args[k].vt = p.vt;
            // The member gets the address of hold[k], which must therefore stay in place until the
            // results are written back. A left-out argument goes the same way, with its default in
            // hold[k].
            args[k].byref = base == VT_VARIANT ? static_cast<void *>(&hold[k]) : ValuePtr(&hold[k]);
            bounds[nbounds++] = {args[k].byref, HolderSize(base)};
            continue;
        }
        if (!src) {
            // A plain copy of the bits: hold[k] remains the owner, so owned stays false and the
            // value is freed once.
            args[k] = hold[k];
            continue;
        }
        // A by-reference VARIANT is not passed on to a VARIANT parameter; it falls through to
        // VariantCopyInd, which fetches the value behind the reference.
        if (src->vt == p.vt || (base == VT_VARIANT && !(src->vt & VT_BYREF))) {
            args[k] = *src; // the caller keeps ownership
            continue;
        }
        VariantInit(&args[k]);
        hr = base == VT_VARIANT ? VariantCopyInd(&args[k], src) : VariantChangeType(&args[k], src, 0, base);
        if (FAILED(hr)) {
            if (argErr) *argErr = static_cast<UINT>(from[k]);
            break;
        }
        owned[k] = true;
    }
    // an argument of an interface type must be one: the member gets that interface
    for (int k = 0; SUCCEEDED(hr) && k < n; ++k) {
        const YxComParam &p = m.params[k];
        // A null object is let through without a query, so a member has to expect null for an
        // interface argument.
        if (!p.iid || (p.vt & VT_BYREF) || args[k].vt != VT_DISPATCH || !args[k].pdispVal) continue;
        void *itf = nullptr;
        if (FAILED(args[k].pdispVal->QueryInterface(*p.iid, &itf)) || !itf) {
            hr = DISP_E_TYPEMISMATCH;
            if (argErr && from[k] >= 0) *argErr = static_cast<UINT>(from[k]);
            break;
        }
        // Cleared only after the query has succeeded, since our converted copy may hold the last
        // reference to the object. When the argument was the caller's or sits in hold[k], it is
        // just overwritten here.
        if (owned[k]) VariantClear(&args[k]);
        VariantInit(&args[k]);
        args[k].vt = VT_DISPATCH;
        args[k].pdispVal = static_cast<IDispatch *>(itf);
        owned[k] = true;
    }

    VARIANT ret;
    VariantInit(&ret);
    if (SUCCEEDED(hr)) {
        // The type is set in advance, so a member only has to store its value. A VARIANT result
        // starts empty and the member sets the type too.
        if (m.ret != VT_EMPTY && m.ret != VT_VOID && m.ret != VT_VARIANT) ret.vt = m.ret;
        // Takes away an error left on this thread by earlier work; otherwise FillExcep could
        // report it as the cause of a failure in this call.
        IErrorInfo *stale = nullptr;
        if (GetErrorInfo(0, &stale) == S_OK && stale) stale->Release();
        {
            // the member may ask whether a script reached it (YxComReachedByInvoke)
            const InvokeFrame outer = t_invoke;
            t_invoke = {self, m.id, bounds, nbounds};
            // no exception crosses to the script's side: a member that runs
            // out of memory answers so, anything else is unexpected
            try {
                hr = m.call(self, args, &ret);
            } catch (const std::bad_alloc &) {
                hr = E_OUTOFMEMORY;
            } catch (...) {
                hr = E_UNEXPECTED;
            }
            t_invoke = outer;
        }
        if (FAILED(hr)) {
            // The caller sees DISP_E_EXCEPTION, and the member's own code travels in scode.
            // By-reference arguments held here are not written back after a failure.
            FillExcep(excep, hr);
            VariantClear(&ret);
            hr = DISP_E_EXCEPTION;
        } else {
            for (int k = 0; k < n; ++k) {
                const int f = from[k];
                // Write-back is needed only where the caller passed a reference of another type.
                // With a VT_I2 reference for a VT_I4 pointer, the member wrote to hold[k], and the
                // result is converted to VT_I2 here.
                if ((m.params[k].vt & VT_BYREF) && f >= 0 && held[k] && (dp->rgvarg[f].vt & VT_BYREF))
                    WriteBack(&dp->rgvarg[f], hold[k]);
            }
            // The result moves to the caller without being freed here. A setter's result, or one
            // nobody asked for, is cleared.
            if (result && !put) *result = ret;
            else VariantClear(&ret);
            // Other success codes such as S_FALSE are not passed on.
            hr = S_OK;
        }
    }
    for (int k = 0; k < nlocked; ++k) SafeArrayUnlock(locked[k]);
    for (int k = 0; k < done; ++k) {
        if (owned[k]) VariantClear(&args[k]);
        if (held[k]) VariantClear(&hold[k]);
    }
    // Covers the parameter at which conversion stopped: if number 2 failed, done is 2, the loop
    // above cleared 0 and 1, and this clears 2. After a full pass done equals n and there is
    // nothing to do.
    if (done < n && done >= 0 && (held[done] || owned[done])) {
        if (held[done]) VariantClear(&hold[done]);
        if (owned[done]) VariantClear(&args[done]);
    }
    return hr;
}

// ---- type information -----------------------------------------------------------
namespace {

// Keeps the module that holds a type table loaded while an object refers to it.
std::shared_ptr<void> HoldModule(const void *address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname) return nullptr;
    // RTLD_NOLOAD loads nothing and only adds a reference to a module already in memory. The
    // shared pointer drops that reference when its last copy goes.
    void *h = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!h) return nullptr;
    return std::shared_ptr<void>(h, [](void *p) { dlclose(p); });
}

HRESULT NewTypeInfo(const YxComTypeData *t, std::shared_ptr<void> keep, ITypeInfo **pp);

class TypeLib final : public YxComObjectRoot, public ITypeLib {
public:
    static constexpr bool kAggregatable = false;
    TypeLib(IUnknown *outer, const YxComTypeLibData *lib, std::shared_ptr<void> keep)
        : YxComObjectRoot(outer), m_lib(lib), m_keep(std::move(keep)) {}
    YX_COM_IUNKNOWN
    UINT GetTypeInfoCount() override { return m_lib->ntypes; }
    HRESULT GetTypeInfo(UINT i, ITypeInfo **pp) override {
        if (!pp) return E_INVALIDARG;
        *pp = nullptr;
        if (i >= m_lib->ntypes) return TYPE_E_ELEMENTNOTFOUND;
        // The type info gets its own copy of m_keep, so it outlives this library object without
        // the tables being unloaded under it.
        return NewTypeInfo(&m_lib->types[i], m_keep, pp);
    }
    HRESULT GetTypeInfoType(UINT i, TYPEKIND *k) override {
        if (!k) return E_INVALIDARG;
        if (i >= m_lib->ntypes) return TYPE_E_ELEMENTNOTFOUND;
        *k = m_lib->types[i].kind;
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(const GUID &g, ITypeInfo **pp) override {
        if (!pp) return E_INVALIDARG;
        *pp = nullptr;
        for (USHORT i = 0; i < m_lib->ntypes; ++i)
            if (m_lib->types[i].guid && *m_lib->types[i].guid == g) return NewTypeInfo(&m_lib->types[i], m_keep, pp);
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR **pp) override {
        if (!pp) return E_INVALIDARG;
        // The caller gives this block back through ReleaseTLibAttr, which frees it with the
        // matching allocator.
        auto *a = static_cast<TLIBATTR *>(CoTaskMemAlloc(sizeof(TLIBATTR)));
        if (!a) return E_OUTOFMEMORY;
        std::memset(a, 0, sizeof *a);
        a->guid = *m_lib->libid;
        a->syskind = SYS_WIN64;
        a->wMajorVerNum = m_lib->major;
        a->wMinorVerNum = m_lib->minor;
        *pp = a;
        return S_OK;
    }
    HRESULT GetTypeComp(ITypeComp **pp) override {
        if (pp) *pp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetDocumentation(INT i, BSTR *name, BSTR *doc, DWORD *ctx, BSTR *file) override {
        const OLECHAR *n, *h;
        // Index -1 stands for the library itself. The strings handed out are new and belong to the
        // caller.
        if (i == -1) n = m_lib->name, h = m_lib->help;
        else if (i >= 0 && i < m_lib->ntypes) n = m_lib->types[i].name, h = m_lib->types[i].help;
        else return TYPE_E_ELEMENTNOTFOUND;
        if (name) *name = SysAllocString(n);
        if (doc) *doc = h ? SysAllocString(h) : nullptr;
        if (ctx) *ctx = 0;
        if (file) *file = nullptr;
        return S_OK;
    }
    HRESULT IsName(LPOLESTR s, ULONG, BOOL *pf) override {
        if (!s || !pf) return E_INVALIDARG;
        *pf = FALSE;
        // Looks at type names and at member names, not at parameters, enum constants or aliases.
        for (USHORT i = 0; i < m_lib->ntypes && !*pf; ++i) {
            const YxComTypeData &t = m_lib->types[i];
            if (FoldEq()(t.name, s)) *pf = TRUE;
            for (USHORT k = 0; k < t.nmembers && !*pf; ++k)
                if (FoldEq()(t.members[k].name, s)) *pf = TRUE;
        }
        return S_OK;
    }
    HRESULT FindName(LPOLESTR s, ULONG, ITypeInfo **infos, MEMBERID *ids, USHORT *pc) override {
        if (!s || !infos || !ids || !pc) return E_INVALIDARG;
        USHORT found = 0;
        for (USHORT i = 0; i < m_lib->ntypes && found < *pc; ++i) {
            const YxComTypeData &t = m_lib->types[i];
            // -2 marks no match so far and -1 a match on the type's own name. Each type adds at
            // most one entry, so a name found in two types gives two results.
            MEMBERID id = -2;
            if (FoldEq()(t.name, s)) id = -1;
            for (USHORT k = 0; k < t.nmembers && id == -2; ++k)
                if (FoldEq()(t.members[k].name, s)) id = t.members[k].id;
            if (id == -2) continue;
            // Failing to make an object ends the search, but what was found before is still
            // returned and counted.
            if (FAILED(NewTypeInfo(&t, m_keep, &infos[found]))) break;
            ids[found++] = id;
        }
        *pc = found;
        return S_OK;
    }
    void ReleaseTLibAttr(TLIBATTR *a) override { CoTaskMemFree(a); }

protected:
    void *QueryItf(const IID &iid) override { return iid == IID_ITypeLib ? static_cast<ITypeLib *>(this) : nullptr; }

private:
    const YxComTypeLibData *m_lib;
    std::shared_ptr<void> m_keep;
};

// The type of a parameter or result as a TYPEDESC: BYREF as VT_PTR to the
// base, enums as VT_USERDEFINED naming the enum's type.
void Describe(const YxComTypeData &t, VARTYPE vt, const OLECHAR *utype, TYPEDESC *td, TYPEDESC *inner) {
    VARTYPE base = vt & ~VT_BYREF;
    // A by-reference type needs a second descriptor, which the caller supplies as inner. A VT_I4
    // reference whose utype names an enum becomes VT_PTR to VT_USERDEFINED with that enum's index.
    TYPEDESC *target = td;
    if (vt & VT_BYREF) {
        td->vt = VT_PTR;
        td->lptdesc = inner;
        target = inner;
    }
    target->vt = base;
    if (utype) {
        for (USHORT i = 0; i < t.lib->ntypes; ++i)
            if (t.lib->types[i].kind == TKIND_ENUM && FoldEq()(t.lib->types[i].name, utype)) {
                target->vt = VT_USERDEFINED;
                // The reference is simply the type's index in the library, which GetRefTypeInfo
                // takes back.
                target->hreftype = i;
            }
    }
    if (base & VT_ARRAY) {
        // SAFEARRAY(T): VT_SAFEARRAY over the element type
        target->vt = VT_SAFEARRAY;
        target->lptdesc = inner == target ? nullptr : inner;
    }
}

// Describes one table entry and also serves as its own ITypeComp. The function and variable
// indexes it accepts are positions in the lists that IndexOf built, not positions in the member
// table.
class TypeInfo final : public YxComObjectRoot, public ITypeInfo, public ITypeComp {
public:
    static constexpr bool kAggregatable = false;
    TypeInfo(IUnknown *outer, const YxComTypeData *t, std::shared_ptr<void> keep)
        : YxComObjectRoot(outer), m_t(t), m_keep(std::move(keep)), m_ix(IndexOf(t)) {}
    YX_COM_IUNKNOWN

    HRESULT GetTypeAttr(TYPEATTR **pp) override {
        if (!pp) return E_INVALIDARG;
        auto *a = static_cast<TYPEATTR *>(CoTaskMemAlloc(sizeof(TYPEATTR)));
        if (!a) return E_OUTOFMEMORY;
        std::memset(a, 0, sizeof *a);
        if (m_t->guid) a->guid = *m_t->guid;
        a->memidConstructor = a->memidDestructor = -1;
        a->typekind = m_t->kind;
        a->wTypeFlags = m_t->flags;
        a->wMajorVerNum = m_t->lib->major;
        a->wMinorVerNum = m_t->lib->minor;
        a->cbAlignment = 8;
        switch (m_t->kind) {
        case TKIND_ENUM: a->cVars = m_t->nconsts; a->cbSizeInstance = 4; break;
        case TKIND_COCLASS: a->cImplTypes = m_t->nimpl; break;
        default:
            // Counts come from the index, so a caller looping up to them reaches exactly the
            // entries that GetFuncDesc and GetVarDesc accept.
            a->cFuncs = static_cast<WORD>(m_ix.funcs.size());
            a->cVars = static_cast<WORD>(m_ix.vars.size());
            a->cImplTypes = 1;
            // Seven slots are the three of IUnknown and the four of IDispatch, 56 bytes with
            // 8-byte pointers.
            a->cbSizeVft = 7 * sizeof(void *);
            a->cbSizeInstance = sizeof(void *);
        }
        *pp = a;
        return S_OK;
    }
    HRESULT GetTypeComp(ITypeComp **pp) override {
        if (!pp) return E_POINTER;
        *pp = static_cast<ITypeComp *>(this);
        // The same object answers for both interfaces, so handing it out costs one more reference.
        AddRef();
        return S_OK;
    }
    // ITypeComp: a member by name (without case) and invoke kind (0: any).
    HRESULT Bind(LPOLESTR name, ULONG, WORD flags, ITypeInfo **ti, DESCKIND *kind, BINDPTR *bind) override {
        if (!name || !ti || !kind || !bind) return E_INVALIDARG;
        *ti = nullptr;
        *kind = DESCKIND_NONE;
        bind->lpfuncdesc = nullptr;
        const std::u16string want = Lower(name);
        // Remembers that a function of that name exists though its kind was not the one asked for.
        // That ends in TYPE_E_TYPEMISMATCH, while an unknown name is S_OK with DESCKIND_NONE.
        bool named = false;
        for (size_t i = 0; i < m_ix.funcs.size(); ++i) {
            const YxComMember &m = m_t->members[m_ix.funcs[i]];
            if (Lower(m.name) != want) continue;
            named = true;
            if (flags && !(m.invkind & flags)) continue;
            HRESULT hr = GetFuncDesc(static_cast<UINT>(i), &bind->lpfuncdesc);
            if (FAILED(hr)) return hr;
            *kind = DESCKIND_FUNCDESC;
            return QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(ti));
        }
        const size_t nvars = m_t->kind == TKIND_ENUM ? m_t->nconsts : m_ix.vars.size();
        for (size_t i = 0; i < nvars; ++i) {
            // Enum constants and variables are looked up by the same loop; neither is filtered by
            // flags.
            const OLECHAR *n = m_t->kind == TKIND_ENUM ? m_t->consts[i].name : m_t->members[m_ix.vars[i]].name;
            if (Lower(n) != want) continue;
            HRESULT hr = GetVarDesc(static_cast<UINT>(i), &bind->lpvardesc);
            if (FAILED(hr)) return hr;
            *kind = DESCKIND_VARDESC;
            return QueryInterface(IID_ITypeInfo, reinterpret_cast<void **>(ti));
        }
        return named ? TYPE_E_TYPEMISMATCH : S_OK;
    }
    HRESULT BindType(LPOLESTR, ULONG, ITypeInfo **ti, ITypeComp **tc) override {
        if (!ti || !tc) return E_INVALIDARG;
        *ti = nullptr; // a type holds no types
        *tc = nullptr;
        return S_OK;
    }
    HRESULT GetFuncDesc(UINT index, FUNCDESC **pp) override {
        if (!pp) return E_INVALIDARG;
        *pp = nullptr;
        if (index >= m_ix.funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
        const YxComMember &m = m_t->members[m_ix.funcs[index]];
        // one block: the FUNCDESC, its parameters, and a TYPEDESC each for pointers
        const size_t np = m.nparams;
        // For two parameters the block holds the FUNCDESC, two ELEMDESCs and three TYPEDESCs.
        // td[0] and td[1] serve the parameters and td[2] the result, so one free returns them all.
        const size_t bytes = sizeof(FUNCDESC) + np * sizeof(ELEMDESC) + (np + 1) * sizeof(TYPEDESC);
        auto *blk = static_cast<unsigned char *>(CoTaskMemAlloc(bytes));
        if (!blk) return E_OUTOFMEMORY;
        std::memset(blk, 0, bytes);
        auto *f = reinterpret_cast<FUNCDESC *>(blk);
        auto *el = reinterpret_cast<ELEMDESC *>(blk + sizeof(FUNCDESC));
        auto *td = reinterpret_cast<TYPEDESC *>(blk + sizeof(FUNCDESC) + np * sizeof(ELEMDESC));
        f->memid = m.id;
        f->funckind = FUNC_DISPATCH;
        f->invkind = static_cast<INVOKEKIND>(m.invkind);
        f->callconv = CC_STDCALL;
        f->cParams = static_cast<SHORT>(np);
        f->lprgelemdescParam = np ? el : nullptr;
        f->oVft = static_cast<SHORT>(m.vtslot * sizeof(void *));
        f->wFuncFlags = static_cast<WORD>(((m.flags & YXCOM_MF_HIDDEN) ? FUNCFLAG_FHIDDEN : 0) |
                                          ((m.flags & YXCOM_MF_RESTRICTED) ? FUNCFLAG_FRESTRICTED : 0));
        Describe(*m_t, m.ret == VT_EMPTY ? static_cast<VARTYPE>(VT_VOID) : m.ret, m.rettype, &f->elemdescFunc.tdesc, &td[np]);
        for (size_t k = 0; k < np; ++k) {
            const YxComParam &p = m.params[k];
            Describe(*m_t, p.vt, p.utype, &el[k].tdesc, &td[k]);
            el[k].paramdesc.wParamFlags = p.flags;
            // Only optional parameters without a default are counted; the others are told by their
            // own flag.
            if ((p.flags & PARAMFLAG_FOPT) && !(p.flags & PARAMFLAG_FHASDEFAULT)) ++f->cParamsOpt;
            if (p.defval) {
                // Defaults are allocated apart from the block, so ReleaseFuncDesc has to clear and
                // free each of them first. MissingValue fills them in, so the described default is
                // the one a call would use.
                auto *ex = static_cast<PARAMDESCEX *>(CoTaskMemAlloc(sizeof(PARAMDESCEX)));
                if (ex) {
                    std::memset(ex, 0, sizeof *ex);
                    ex->cBytes = sizeof *ex;
                    MissingValue(p, &ex->varDefaultValue);
                    el[k].paramdesc.pparamdescex = ex;
                }
            }
        }
        if (f->cParamsOpt && m.params[np - 1].vt == VT_VARIANT) f->cParamsOpt = static_cast<SHORT>(f->cParamsOpt);
        *pp = f;
        return S_OK;
    }
    HRESULT GetVarDesc(UINT index, VARDESC **pp) override {
        if (!pp) return E_INVALIDARG;
        *pp = nullptr;
        // One block again: the VARDESC, room for a constant's value, and a TYPEDESC for a
        // pointer's target. ReleaseVarDesc thus needs a single free for either kind.
        const size_t bytes = sizeof(VARDESC) + sizeof(VARIANT) + sizeof(TYPEDESC);
        auto *blk = static_cast<unsigned char *>(CoTaskMemAlloc(bytes));
        if (!blk) return E_OUTOFMEMORY;
        std::memset(blk, 0, bytes);
        auto *v = reinterpret_cast<VARDESC *>(blk);
        if (m_t->kind == TKIND_ENUM) {
            if (index >= m_t->nconsts) {
                CoTaskMemFree(blk);
                return TYPE_E_ELEMENTNOTFOUND;
            }
            // Constants have no id in the table, so one is made from the index: the third constant
            // gets 0x40000002. GetNames and GetDocumentation undo this sum and have to change with
            // it.
            v->memid = static_cast<MEMBERID>(0x40000000 + index);
            v->varkind = VAR_CONST;
            v->lpvarValue = reinterpret_cast<VARIANT *>(blk + sizeof(VARDESC));
            v->lpvarValue->vt = VT_I4;
            v->lpvarValue->lVal = m_t->consts[index].value;
            v->elemdescVar.tdesc.vt = VT_I4;
        } else {
            if (index >= m_ix.vars.size()) {
                CoTaskMemFree(blk);
                return TYPE_E_ELEMENTNOTFOUND;
            }
            const YxComMember &m = m_t->members[m_ix.vars[index]];
            v->memid = m.id;
            v->varkind = VAR_DISPATCH;
            v->wVarFlags = static_cast<WORD>(((m.flags & YXCOM_MF_READONLY) ? VARFLAG_FREADONLY : 0) |
                                             ((m.flags & YXCOM_MF_HIDDEN) ? VARFLAG_FHIDDEN : 0));
            Describe(*m_t, m.ret, m.rettype, &v->elemdescVar.tdesc,
                     reinterpret_cast<TYPEDESC *>(blk + sizeof(VARDESC) + sizeof(VARIANT)));
        }
        *pp = v;
        return S_OK;
    }
    HRESULT GetNames(MEMBERID memid, BSTR *names, UINT max, UINT *pc) override {
        if (!names || !pc) return E_INVALIDARG;
        *pc = 0;
        if (m_t->kind == TKIND_ENUM) {
            // An id below the base wraps to a large unsigned number and fails the range check: 5
            // becomes 0xC0000005.
            const UINT i = static_cast<UINT>(memid - 0x40000000);
            if (i >= m_t->nconsts || !max) return TYPE_E_ELEMENTNOTFOUND;
            names[0] = SysAllocString(m_t->consts[i].name);
            *pc = 1;
            return S_OK;
        }
        auto it = m_ix.byId.find(memid);
        if (it == m_ix.byId.end()) return TYPE_E_ELEMENTNOTFOUND;
        int mi = -1;
        for (int s : it->second)
            if (s >= 0 && mi < 0) mi = s;
        const YxComMember &m = m_t->members[mi];
        if (!max) return S_OK;
        names[(*pc)++] = SysAllocString(m.name);
        // a put's value has no name of its own
        const USHORT np = (m.invkind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) ? m.nparams - 1 : m.nparams;
        // Stops at the caller's room for names; *pc tells how many were written, the member's own
        // name included.
        for (USHORT k = 0; k < np && *pc < max; ++k) names[(*pc)++] = SysAllocString(m.params[k].name);
        return S_OK;
    }
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE *ref) override {
        if (!ref) return E_INVALIDARG;
        if (m_t->kind == TKIND_COCLASS) {
            if (index >= m_t->nimpl) return TYPE_E_ELEMENTNOTFOUND;
            *ref = static_cast<HREFTYPE>(m_t->impl[index].type);
            return S_OK;
        }
        // A type that is neither a coclass nor an enum has exactly one base, and kIDispatchRef
        // stands for it.
        if (index != 0 || m_t->kind == TKIND_ENUM) return TYPE_E_ELEMENTNOTFOUND;
        *ref = kIDispatchRef;
        return S_OK;
    }
    HRESULT GetImplTypeFlags(UINT index, INT *flags) override {
        if (!flags) return E_INVALIDARG;
        if (m_t->kind == TKIND_COCLASS) {
            if (index >= m_t->nimpl) return TYPE_E_ELEMENTNOTFOUND;
            *flags = m_t->impl[index].flags;
            return S_OK;
        }
        if (index != 0) return TYPE_E_ELEMENTNOTFOUND;
        *flags = 0;
        return S_OK;
    }
    HRESULT GetIDsOfNames(LPOLESTR *names, UINT count, MEMBERID *ids) override {
        return YxComDispGetIDsOfNames(m_t, names, count, ids);
    }
    HRESULT Invoke(void *instance, MEMBERID memid, WORD flags, DISPPARAMS *dp, VARIANT *result, EXCEPINFO *ei,
                   UINT *argErr) override {
        if (!instance) return E_INVALIDARG;
        // instance goes to the member functions as it is, so it has to be the object this table
        // was generated for. Enums and coclasses have no members to call.
        if (m_t->kind != TKIND_DISPATCH && m_t->kind != TKIND_INTERFACE) return TYPE_E_INVALIDSTATE;
        return YxComDispInvoke(m_t, instance, memid, flags, dp, result, ei, argErr);
    }
    HRESULT GetDocumentation(MEMBERID memid, BSTR *name, BSTR *doc, DWORD *ctx, BSTR *file) override {
        const OLECHAR *n = nullptr, *h = nullptr;
        if (memid == -1) {
            n = m_t->name, h = m_t->help;
        } else if (m_t->kind == TKIND_ENUM) {
            const UINT i = static_cast<UINT>(memid - 0x40000000);
            if (i >= m_t->nconsts) return TYPE_E_ELEMENTNOTFOUND;
            n = m_t->consts[i].name;
        } else {
            auto it = m_ix.byId.find(memid);
            if (it == m_ix.byId.end()) return TYPE_E_ELEMENTNOTFOUND;
            for (int s : it->second)
                if (s >= 0 && !n) n = m_t->members[s].name, h = m_t->members[s].help;
        }
        if (name) *name = SysAllocString(n);
        if (doc) *doc = h ? SysAllocString(h) : nullptr;
        if (ctx) *ctx = 0;
        if (file) *file = nullptr;
        return S_OK;
    }
    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR *, BSTR *, WORD *) override { return TYPE_E_ELEMENTNOTFOUND; }
    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo **pp) override {
        if (!pp) return E_INVALIDARG;
        *pp = nullptr;
        // kIDispatchRef is not an index into the library, so it ends here as
        // TYPE_E_ELEMENTNOTFOUND.
        if (ref >= m_t->lib->ntypes) return TYPE_E_ELEMENTNOTFOUND;
        return NewTypeInfo(&m_t->lib->types[ref], m_keep, pp);
    }
    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, void **pp) override {
        if (pp) *pp = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT CreateInstance(IUnknown *outer, const IID &iid, void **pp) override {
        if (!pp) return E_INVALIDARG;
        *pp = nullptr;
        // Only a coclass can be created; its GUID is the class id given to CoCreateInstance.
        if (m_t->kind != TKIND_COCLASS) return TYPE_E_INVALIDSTATE;
        return CoCreateInstance(*m_t->guid, outer, CLSCTX_INPROC_SERVER, iid, pp);
    }
    HRESULT GetMops(MEMBERID, BSTR *p) override {
        if (p) *p = nullptr;
        return S_OK;
    }
    HRESULT GetContainingTypeLib(ITypeLib **pp, UINT *index) override {
        if (index) *index = m_t->index;
        if (!pp) return S_OK;
        // Makes a new library object over the same table each time, so two calls do not give the
        // same pointer. It shares m_keep and holds the module as this object does.
        return YxComCreate<TypeLib>(nullptr, IID_ITypeLib, reinterpret_cast<void **>(pp), m_t->lib, m_keep);
    }
    void ReleaseTypeAttr(TYPEATTR *a) override { CoTaskMemFree(a); }
    void ReleaseFuncDesc(FUNCDESC *f) override {
        if (!f) return;
        for (SHORT k = 0; k < f->cParams; ++k)
            if (PARAMDESCEX *ex = f->lprgelemdescParam[k].paramdesc.pparamdescex) {
                VariantClear(&ex->varDefaultValue);
                CoTaskMemFree(ex);
            }
        CoTaskMemFree(f);
    }
    void ReleaseVarDesc(VARDESC *v) override { CoTaskMemFree(v); }

    // Must stay clear of real references, which are small indexes into the library's types.
    static constexpr HREFTYPE kIDispatchRef = 0xFFFFFFFEu;

protected:
    void *QueryItf(const IID &iid) override {
        if (iid == IID_ITypeInfo) return static_cast<ITypeInfo *>(this);
        if (iid == IID_ITypeComp) return static_cast<ITypeComp *>(this);
        return nullptr;
    }

private:
    const YxComTypeData *m_t;
    std::shared_ptr<void> m_keep;
    // A reference suffices because an index, once built, stays for the life of the process.
    const Index &m_ix;
};

HRESULT NewTypeInfo(const YxComTypeData *t, std::shared_ptr<void> keep, ITypeInfo **pp) {
    return YxComCreate<TypeInfo>(nullptr, IID_ITypeInfo, reinterpret_cast<void **>(pp), t, std::move(keep));
}

} // namespace

YXPLAT_API HRESULT YxComGetTypeInfo(const YxComTypeData *type, ITypeInfo **pp) {
    if (!type || !pp) return E_INVALIDARG;
    // The module is found from the table's own address. If it cannot be found, the object is still
    // made, but it does not hold the module.
    return NewTypeInfo(type, HoldModule(type), pp);
}

YXPLAT_API HRESULT YxComCreateTypeLib(const YxComTypeLibData *lib, ITypeLib **pp) {
    if (!lib || !pp) return E_INVALIDARG;
    return YxComCreate<TypeLib>(nullptr, IID_ITypeLib, reinterpret_cast<void **>(pp), lib, HoldModule(lib));
}

// A type library file is a module exporting YxComTypeLibOfFile. dlsym also
// searches the file's dependencies (the platform's own library has one), so
// the entry found must lie in the file itself.
YXPLAT_API HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib **pptlib) {
    if (!szFile || !pptlib) return E_INVALIDARG;
    *pptlib = nullptr;
    const std::string path = Utf8(szFile);
    // Only a full path is taken, so dlopen opens that file and does not search the library
    // directories for a bare name.
    if (path.empty() || path[0] != '/') return TYPE_E_CANTLOADLIBRARY;
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return TYPE_E_CANTLOADLIBRARY;
    // From here each early return closes the module again. On success the library object holds a
    // copy, so the module stays loaded after this one is gone.
    std::shared_ptr<void> keep(h, [](void *p) { dlclose(p); });
    auto info = reinterpret_cast<const YxComTypeLibData *(*)()>(dlsym(h, "YxComTypeLibOfFile"));
    struct link_map *map = nullptr, *owner = nullptr;
    Dl_info where{};
    // dlinfo gives the link map of the opened file and dladdr1 that of the module containing the
    // function. They are the same pointer only when the file defines the function itself.
    if (!info || dlinfo(h, RTLD_DI_LINKMAP, &map) != 0 || !map ||
        !dladdr1(reinterpret_cast<void *>(info), &where, reinterpret_cast<void **>(&owner), RTLD_DL_LINKMAP) ||
        owner != map)
        return TYPE_E_CANTLOADLIBRARY;
    // The entry may answer null, which counts as a file without a type library.
    if (!info()) return TYPE_E_CANTLOADLIBRARY;
    return YxComCreate<TypeLib>(nullptr, IID_ITypeLib, reinterpret_cast<void **>(pptlib), info(), keep);
}
