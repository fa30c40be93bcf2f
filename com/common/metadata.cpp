// Comment kinds, VARIANTs to and from typed element arrays, and the staged
// and file comments and tags of the engine.
#include "metadata.h"

#include "fileio.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace yxcom {
namespace {

// Kinds of comment values: 0 text, 1 unsigned rationals, 2 signed
// rationals, 3 bytes, 4 16-bit values; count 0 takes any number.
struct Kind {
    // For rationals the count is in pairs, so 1 stands for two 32-bit numbers.
    int kind, count;
};
Kind CommentKind(int index) {
    if (index > 174) return {3, 0};
    switch (index) {
    case 21: case 41: case 158: return {3, 4};
    case 24: case 26: case 27: return {2, 1};
    case 25: case 28: case 29: case 33: case 34: case 35: return {1, 1};
    case 30: case 31: case 32: case 159: case 160: case 171: return {4, 1};
    case 43: case 45: case 48: case 61: case 63: return {1, 3};
    case 46: case 172: case 173: return {3, 1};
    case 47: case 52: case 54: case 56: case 58: case 65: case 67: return {1, 1};
    case 163: case 166: case 174: return {3, 0};
    case 165: case 167: case 168: case 170: return {1, 1};
    case 169: return {4, 2};
    default: break;
    }
    // Reached by indexes without a case of their own: 70 is bytes of any number, while 5 falls
    // through to text.
    if (index == 36 || index == 37) return {3, 0};
    if (index == 162) return {4, 0};
    if (index >= 68 && index <= 157) return {3, 0};
    return {0, 0};
}

size_t ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_UI1: case VT_I1: return 1;
    case VT_UI2: case VT_I2: return 2;
    case VT_UI4: case VT_I4: case VT_R4: return 4;
    case VT_R8: return 8;
    default: return 0;
    }
}

bool AppendConverted(const VARIANT &in, VARTYPE vt, std::vector<BYTE> *out) {
    VARIANT t;
    VariantInit(&t);
    // The conversion checks the range: 300 fails for VT_UI1 instead of being cut. vt must be a
    // type ElementSize knows, or no bytes are appended.
    if (FAILED(VariantChangeType(&t, &in, 0, vt))) return false;
    const size_t n = ElementSize(vt);
    const BYTE *p = reinterpret_cast<const BYTE *>(&t) + 8; // the value sits at 8
    out->insert(out->end(), p, p + n);
    VariantClear(&t);
    return true;
}

// A VARIANT as n elements of vt (n 0: all there are). False when it cannot be
// converted or holds fewer than n.
bool ToElements(const VARIANT &given, VARTYPE vt, LONG n, std::vector<BYTE> *out, LONG *elements) {
    out->clear();
    VARIANT v;
    VariantInit(&v);
    // The copy resolves VT_BYREF, so the branches below see plain values, and it is owned here: it
    // has to be cleared whatever the outcome.
    if (FAILED(VariantCopyInd(&v, &given))) return false;
    bool ok = false;
    LONG got = 0;
    if (v.vt & VT_ARRAY) {
        SAFEARRAY *sa = v.parray;
        VARTYPE base = 0;
        LONG lo = 0, hi = -1;
        if (sa && SafeArrayGetDim(sa) == 1 && SUCCEEDED(SafeArrayGetVartype(sa, &base)) &&
            SUCCEEDED(SafeArrayGetLBound(sa, 1, &lo)) && SUCCEEDED(SafeArrayGetUBound(sa, 1, &hi))) {
            // Bounds are inclusive and need not start at 0: 1 to 4 holds 4 elements. Elements
            // beyond those wanted are ignored.
            const LONG have = hi - lo + 1;
            const LONG want = n == 0 ? have : n;
            ok = have >= want;
            for (LONG i = 0; ok && i < want; ++i) {
                LONG idx = lo + i;
                VARIANT e;
                VariantInit(&e);
                // An array of VARIANTs yields a whole VARIANT per element; one of plain values
                // yields raw bytes, which are put where a VARIANT keeps its value, with vt set so
                // that they can be converted.
                if (base == VT_VARIANT) {
                    ok = SUCCEEDED(SafeArrayGetElement(sa, &idx, &e));
                } else {
                    e.vt = base;
                    ok = SUCCEEDED(SafeArrayGetElement(sa, &idx, reinterpret_cast<BYTE *>(&e) + 8));
                }
                ok = ok && AppendConverted(e, vt, out);
                // Frees what SafeArrayGetElement copied, such as a string, also after a failed
                // conversion.
                VariantClear(&e);
            }
            got = want;
        }
    } else if (v.vt == VT_BSTR) {
        std::vector<LONG> chars;
        // A character counts as one number taken from its low byte, and a closing 0 is an element
        // too: "AB" with n of 0 gives 65, 66, 0.
        for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) chars.push_back(static_cast<signed char>(v.bstrVal[i]));
        chars.push_back(0);
        const LONG have = static_cast<LONG>(chars.size());
        const LONG want = n == 0 ? have : n;
        ok = have >= want;
        for (LONG i = 0; ok && i < want; ++i) {
            VARIANT e;
            VariantInit(&e);
            e.vt = VT_I4;
            e.lVal = chars[static_cast<size_t>(i)];
            ok = AppendConverted(e, vt, out);
        }
        got = want;
    } else if (n < 2 && v.vt != VT_EMPTY && v.vt != VT_NULL) {
        ok = AppendConverted(v, vt, out);
        got = 1;
    }
    VariantClear(&v);
    // Set on failure as well, so it has a meaning only with a true result.
    if (elements) *elements = got;
    return ok;
}

// Elements as a VARIANT: one a plain value, more a one-dimensional array.
void FromElements(const BYTE *data, size_t count, VARTYPE vt, VARIANT *out) {
    VariantInit(out);
    const size_t n = ElementSize(vt);
    if (!n || !count) return;
    if (count == 1) {
        out->vt = vt;
        std::memcpy(reinterpret_cast<BYTE *>(out) + 8, data, n);
        return;
    }
    SAFEARRAY *sa = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(count));
    if (!sa) return;
    void *p = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(sa, &p))) {
        std::memcpy(p, data, n * count);
        SafeArrayUnaccessData(sa);
    }
    out->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
    out->parray = sa;
}

BSTR TextBstr(const char *text, size_t max) {
    // an empty value's bytes may have no storage at all
    const size_t n = text && max ? strnlen(text, max) : 0;
    std::u16string w(text, text + n);
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// The VARIANT type of a tag type and the factor of its count.
VARTYPE TagVarType(int type, int *factor) {
    *factor = 1;
    // Types 5 and 10 hold two 32-bit numbers per counted value, hence the factor: a count of 3
    // means 6 elements. An unknown type gives VT_EMPTY.
    switch (type) {
    case 1: case 7: return VT_UI1;
    case 2: return VT_BSTR;
    case 3: return VT_UI2;
    case 4: return VT_UI4;
    case 5: *factor = 2; return VT_UI4;
    case 6: return VT_I1;
    case 8: return VT_I2;
    case 9: return VT_I4;
    case 10: *factor = 2; return VT_I4;
    case 11: return VT_R4;
    case 12: return VT_R8;
    default: return VT_EMPTY;
    }
}

// A tag's value as its VARIANT (text as a BSTR).
void TagVariant(int type, uint32_t count, const std::vector<BYTE> &data, VARIANT *out) {
    int factor = 1;
    const VARTYPE vt = TagVarType(type, &factor);
    VariantInit(out);
    if (vt == VT_BSTR) {
        out->vt = VT_BSTR;
        out->bstrVal = TextBstr(reinterpret_cast<const char *>(data.data()), data.size());
        return;
    }
    const size_t n = ElementSize(vt);
    size_t elements = size_t(count) * factor;
    if (!n) return;
    // The count is held to what the bytes can fill: type 5 with a count of 3 asks for 6 elements,
    // but 16 bytes yield 4.
    elements = std::min(elements, data.size() / n);
    FromElements(data.data(), elements, vt, out);
}

} // namespace

void WidenForBasic(VARIANT *v) {
    VARIANT t;
    VariantInit(&t);
    const VARTYPE base = v->vt & ~VT_ARRAY;
    VARTYPE to = 0;
    // Types not named here, VT_UI1 among them, are left alone. VT_UI2 goes to 32 bits because
    // 65535 does not fit VT_I2.
    if (base == VT_I1) to = VT_I2;
    else if (base == VT_UI2) to = VT_I4;
    else if (base == VT_UI4) to = VT_I4;
    if (!to) return;
    if (!(v->vt & VT_ARRAY)) {
        if (base == VT_UI4) {
            v->vt = VT_I4; // relabelled, the bits stay
            return;
        }
        // Converted into t first, so that a failure leaves v as it was. The plain copy then hands
        // t's contents over, which is why t is not cleared.
        if (SUCCEEDED(VariantChangeType(&t, v, 0, to))) {
            VariantClear(v);
            *v = t;
        }
        return;
    }
    // arrays are copied into arrays of the wider (or, for 32 bits, signed) type
    SAFEARRAY *sa = v->parray;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(sa, 1, &lo);
    SafeArrayGetUBound(sa, 1, &hi);
    const ULONG count = static_cast<ULONG>(hi - lo + 1);
    SAFEARRAY *wide = SafeArrayCreateVector(to, 0, count);
    if (!wide) return;
    for (ULONG i = 0; i < count; ++i) {
        LONG idx = lo + static_cast<LONG>(i), at = static_cast<LONG>(i);
        VARIANT e;
        VariantInit(&e);
        e.vt = base;
        SafeArrayGetElement(sa, &idx, reinterpret_cast<BYTE *>(&e) + 8);
        // 32-bit values keep their bits: 4000000000 becomes -294967296.
        LONG value = base == VT_UI4 ? static_cast<LONG>(e.ulVal) : base == VT_UI2 ? e.uiVal : e.cVal;
        // SafeArrayPutElement copies as many bytes as an element of the array has, so the variable
        // must be of that very width.
        if (to == VT_I2) {
            SHORT s = static_cast<SHORT>(value);
            SafeArrayPutElement(wide, &at, &s);
        } else {
            SafeArrayPutElement(wide, &at, &value);
        }
    }
    // Destroys the old array, so it has to wait until the last element is read.
    VariantClear(v);
    v->vt = static_cast<VARTYPE>(VT_ARRAY | to);
    v->parray = wide;
}

namespace {

// The comment value as a VARIANT, by the index's kind.
void CommentVariant(int kind, const std::vector<BYTE> &data, bool shortsSigned, VARIANT *out) {
    VariantInit(out);
    const size_t size = data.size();
    // A size that does not fit the kind leaves the result empty, except for text, where no bytes
    // give an empty string.
    switch (kind) {
    case 3:
        if (size >= 1) {
            FromElements(data.data(), size, VT_UI1, out);
            if (size == 1) {
                // a single byte still comes as an array
                VariantClear(out);
                SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, 1);
                if (!sa) return;
                LONG i = 0;
                SafeArrayPutElement(sa, &i, const_cast<BYTE *>(data.data()));
                out->vt = VT_ARRAY | VT_UI1;
                out->parray = sa;
            }
        }
        break;
    case 4:
        if (size && size % 2 == 0) {
            // A lone value is VT_I2 whatever shortsSigned says; the flag counts for arrays.
            if (size == 2) {
                out->vt = VT_I2;
                std::memcpy(&out->iVal, data.data(), 2);
            } else {
                FromElements(data.data(), size / 2, shortsSigned ? VT_I2 : VT_UI2, out);
            }
        }
        break;
    case 1:
    case 2:
        // A rational takes 8 bytes and gives two elements, so 16 bytes become an array of 4 and no
        // plain value can arise.
        if (size && size % 8 == 0) FromElements(data.data(), size / 4, kind == 1 ? VT_UI4 : VT_I4, out);
        break;
    default:
        out->vt = VT_BSTR;
        out->bstrVal = TextBstr(reinterpret_cast<const char *>(data.data()), size);
        break;
    }
}

} // namespace

void StagedComment(int index, bool shortsSigned, VARIANT *out) {
    VariantInit(out);
    // The first call, without a buffer, asks for the size; the second fetches the bytes. A
    // negative size leaves the VARIANT empty.
    const int size = Y_GetComment(static_cast<uint32_t>(index), nullptr, 0);
    if (size < 0) return;
    std::vector<BYTE> data(static_cast<size_t>(size));
    if (size) Y_GetComment(static_cast<uint32_t>(index), data.data(), static_cast<uint32_t>(size));
    CommentVariant(CommentKind(index).kind, data, shortsSigned, out);
}

int StageComment(int index, const VARIANT &v) {
    // One level of reference is resolved by hand, so that an empty VARIANT behind it removes the
    // comment too.
    const VARIANT *real = (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) ? v.pvarVal : &v;
    if (real->vt == VT_EMPTY || real->vt == VT_NULL) {
        Y_SetComment(static_cast<uint32_t>(index), nullptr, 0);
        return 1;
    }
    const Kind k = CommentKind(index);
    std::vector<BYTE> bytes;
    if (k.kind == 0) {
        VARIANT t;
        VariantInit(&t);
        if (FAILED(VariantChangeType(&t, real, 0, VT_BSTR))) return -13;
        const std::string text = AnsiText(t.bstrVal);
        VariantClear(&t);
        // The closing zero is part of the staged value: "abc" is staged with 4 bytes.
        Y_SetComment(static_cast<uint32_t>(index), text.c_str(), static_cast<uint32_t>(text.size() + 1));
        return 1;
    }
    VARTYPE vt = VT_UI1;
    LONG n = k.count;
    // Pairs to numbers: index 43 has a count of 3 and so needs 6 values of VT_UI4, 24 bytes. A
    // count of 0 stays 0 and takes what is there.
    if (k.kind == 1) vt = VT_UI4, n *= 2;
    else if (k.kind == 2) vt = VT_I4, n *= 2;
    else if (k.kind == 4) vt = VT_UI2;
    LONG elements = 0;
    if (!ToElements(*real, vt, n, &bytes, &elements)) return -13;
    Y_SetComment(static_cast<uint32_t>(index), bytes.data(), static_cast<uint32_t>(bytes.size()));
    return 1;
}

int ReadFileCommentValue(const char *file, int index, _LOADFILEOPTION *opts, VARIANT *out) {
    VariantInit(out);
    const int size = Y_ReadFileComment(file, index, nullptr, 0, opts);
    if (size < 0) return size;
    std::vector<BYTE> data(static_cast<size_t>(size));
    if (size) Y_ReadFileComment(file, index, data.data(), size, opts);
    // Indexes above 174 are read as text here, where CommentKind would make them bytes.
    const int kind = index > 174 ? 0 : CommentKind(index).kind;
    CommentVariant(kind, data, true, out);
    return 1;
}

int StageTag(LONG lTag, SHORT iType, LONG lCount, const VARIANT &vData) {
    // A count of 0 is left to type 2, where it asks for the length to be measured.
    if (lTag < 1 || lTag > 65535 || iType < 1 || iType > 12 || lCount < 0 || (lCount == 0 && iType != 2)) return -140;
    int factor = 1;
    const VARTYPE vt = TagVarType(iType, &factor);
    std::vector<BYTE> bytes;
    uint32_t count = static_cast<uint32_t>(lCount);
    if (vt == VT_BSTR) {
        VARIANT t;
        VariantInit(&t);
        const VARIANT *real = (vData.vt == (VT_BYREF | VT_VARIANT) && vData.pvarVal) ? vData.pvarVal : &vData;
        if (FAILED(VariantChangeType(&t, real, 0, VT_BSTR))) return -140;
        const std::string text = AnsiText(t.bstrVal);
        VariantClear(&t);
        bytes.assign(text.begin(), text.end());
        bytes.push_back(0);
        // "abc" with a count of 0 is staged as 4 bytes. A count of 6 pads it with zeros; a count
        // of 2 leaves "ab" without a closing zero.
        if (lCount == 0) count = static_cast<uint32_t>(text.size() + 1);
        else bytes.resize(count, 0); // the count given, padded or cut
    } else {
        LONG elements = 0;
        // For types 5 and 10 twice the count is needed, while the tag itself is staged with the
        // count as given.
        if (!ToElements(vData, vt, lCount * factor, &bytes, &elements)) return -140;
    }
    return Y_SetTag(static_cast<uint16_t>(lTag), static_cast<uint16_t>(iType), count, bytes.data());
}

int StagedTagValue(LONG lTag, VARIANT *out) {
    VariantInit(out);
    if (lTag < 0 || lTag > 65535) return -140;
    uint16_t type = 0;
    uint32_t count = 0;
    int status = Y_GetTag(static_cast<uint16_t>(lTag), &type, &count, nullptr);
    // A type of 0 is read as no such tag; an engine error passes through unchanged.
    if (status < 0 || type == 0) return status < 0 ? status : -404;
    int factor = 1;
    const VARTYPE vt = TagVarType(type, &factor);
    const size_t element = vt == VT_BSTR ? 1 : ElementSize(vt);
    // The extra byte keeps the buffer from being empty at a count of 0, so that the second call
    // gets a real pointer and not the null that asks for the type and count.
    std::vector<BYTE> data(size_t(count) * factor * element + 1, 0);
    status = Y_GetTag(static_cast<uint16_t>(lTag), &type, &count, data.data());
    if (status < 0) return status;
    data.pop_back(); // the guard byte
    TagVariant(type, count, data, out);
    return 1;
}

namespace {

// A staged tag's type and count: 1, -140 out of range, -404 none.
int StagedTagHead(LONG lTag, uint16_t *type, uint32_t *count) {
    if (lTag < 0 || lTag > 65535) return -140;
    const int status = Y_GetTag(static_cast<uint16_t>(lTag), type, count, nullptr);
    if (status < 0 || *type == 0) return status < 0 ? status : -404;
    return 1;
}

} // namespace

int StagedTagCount(LONG lTag, LONG *out) {
    *out = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    const int status = StagedTagHead(lTag, &type, &count);
    if (status != 1) return status;
    *out = static_cast<LONG>(count);
    // For text the length up to the first zero is wanted: a count of 10 holding "abc" gives 3.
    // Should the fetch fail, the stored count stands.
    if (type == 2 && count > 0) {
        std::vector<char> text(count + 1, 0);
        if (Y_GetTag(static_cast<uint16_t>(lTag), &type, &count, text.data()) >= 0)
            *out = static_cast<LONG>(strnlen(text.data(), count));
    }
    return 1;
}

int StagedTagType(LONG lTag, SHORT *out) {
    *out = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    const int status = StagedTagHead(lTag, &type, &count);
    if (status != 1) return status;
    *out = static_cast<SHORT>(type);
    return 1;
}

int ReadFileTagValue(const char *file, LONG lTag, _LOADFILEOPTION *opts, ReadTagValue *kept) {
    if (lTag < 1 || lTag > 65535) return -140;
    // Comes after the range check, so a tag out of range leaves the earlier value in place.
    kept->Clear();
    uint16_t type = 0;
    uint32_t count = 0;
    // the engine answers the value's byte count
    int status = Y_ReadFileTag(file, static_cast<uint16_t>(lTag), &type, &count, nullptr, opts);
    if (status < 0) return status;
    int factor = 1;
    const VARTYPE vt = TagVarType(type, &factor);
    // A type outside 1 to 12 is fetched as single bytes; its type and count are kept, but the
    // value stays empty.
    const size_t element = vt == VT_BSTR || vt == VT_EMPTY ? 1 : ElementSize(vt);
    std::vector<BYTE> data(size_t(count) * factor * element + 1, 0);
    status = Y_ReadFileTag(file, static_cast<uint16_t>(lTag), &type, &count, data.data(), opts);
    if (status < 0) return status;
    data.pop_back(); // the guard byte
    // Filled in after both calls succeeded; a failure before this leaves kept cleared.
    kept->type = type;
    kept->count = count;
    TagVariant(type, count, data, &kept->value);
    if (type == 2) kept->count = SysStringLen(kept->value.bstrVal);
    return 1;
}

} // namespace yxcom
