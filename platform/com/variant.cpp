// BSTR and VARIANT: allocation, copying and the automation coercions
// (round half to even, DISP_E_OVERFLOW, text in the 0x409 locale).
#include "comutil.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using namespace yx::com;

// ---- BSTR ---------------------------------------------------------------------
// A 32-bit byte count, the characters, two zero bytes.
namespace {
// Returns a pointer just past the 4-byte length prefix, so the other BSTR functions find the count
// at minus 4. The size arrives as 64 bits because a character count doubled in 32 bits could wrap:
// 0x80000000 characters would become 0 bytes.
BSTR AllocBytes(uint64_t bytes) {
    if (bytes > 0x7FFFFFF0u) return nullptr;
    auto *p = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(bytes) + 4 + 2 + 2));
    if (!p) return nullptr;
    const uint32_t n = static_cast<uint32_t>(bytes);
    std::memcpy(p, &n, 4);
    // Zeroes four bytes rather than two, so that a string with an odd byte count still ends in a
    // whole zero character at the next even offset.
    std::memset(p + 4 + bytes, 0, 4);
    return reinterpret_cast<BSTR>(p + 4);
}
} // namespace

// A null pch gives a zero-filled string of cch characters for the caller to fill in. A cch of 0
// gives an empty string, which is still a real allocation and not a null pointer.
YXPLAT_API BSTR SysAllocStringLen(const OLECHAR *pch, UINT cch) {
    BSTR b = AllocBytes(uint64_t{cch} * 2);
    if (!b) return nullptr;
    if (pch) std::memcpy(b, pch, size_t{cch} * 2);
    else std::memset(b, 0, size_t{cch} * 2);
    return b;
}

YXPLAT_API BSTR SysAllocString(const OLECHAR *psz) {
    if (!psz) return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(std::char_traits<char16_t>::length(psz)));
}

// Copies raw bytes without any character conversion. len counts bytes and may be odd.
YXPLAT_API BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
    BSTR b = AllocBytes(len);
    if (!b) return nullptr;
    if (psz) std::memcpy(b, psz, len);
    else std::memset(b, 0, len);
    return b;
}

// Steps back over the length prefix to the address malloc returned, so it must be given a pointer
// made by AllocBytes. Null is ignored.
YXPLAT_API void SysFreeString(BSTR bstr) {
    if (bstr) std::free(reinterpret_cast<unsigned char *>(bstr) - 4);
}

// Reads the stored count instead of scanning for a terminator, so embedded zeros are counted. Null
// reads as length 0, which lets callers treat it as an empty string.
YXPLAT_API UINT SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    uint32_t n;
    std::memcpy(&n, reinterpret_cast<unsigned char *>(bstr) - 4, 4);
    return n;
}

// Rounds down when the byte count is odd: 5 bytes are 2 characters.
YXPLAT_API UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / 2; }

YXPLAT_API int SysReAllocStringLen(BSTR *pbstr, const OLECHAR *psz, UINT len) {
    if (!pbstr) return FALSE;
    // The new string is made before the old one is freed, because psz may point into the old
    // string and because a failed allocation must leave *pbstr as it was.
    BSTR b = SysAllocStringLen(psz, len);
    if (!b) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = b;
    return TRUE;
}

YXPLAT_API int SysReAllocString(BSTR *pbstr, const OLECHAR *psz) {
    if (!psz) return FALSE;
    return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(std::char_traits<char16_t>::length(psz)));
}

// ---- VARIANT basics ---------------------------------------------------------------
namespace {

// Base types with the flag bits already masked off. The ranges skip the gap at 15, and VT_RECORD
// stands apart from the run of numeric types.
bool ValidBase(VARTYPE b) {
    return (b <= VT_DECIMAL && b != 15) || (b >= VT_I1 && b <= VT_UINT) || b == VT_RECORD;
}

// A type a VARIANT may hold.
bool ValidVariantType(VARTYPE vt) {
    const VARTYPE base = vt & VT_TYPEMASK;
    if (vt & (VT_VECTOR | VT_RESERVED)) return false;
    if (!ValidBase(base)) return false;
    // EMPTY and NULL carry no value, so there is nothing an array could hold or a reference could
    // point to.
    if ((vt & (VT_ARRAY | VT_BYREF)) && (base == VT_EMPTY || base == VT_NULL)) return false;
    if ((vt & VT_ARRAY) && base == VT_RECORD) return false;
    return true;
}

// Size of a value that can be copied as flat bytes. Types that need their own handling, such as
// VT_DECIMAL, give 0, which CopyValue turns into DISP_E_BADVARTYPE.
size_t ValueSize(VARTYPE base) {
    switch (base) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: return sizeof(void *);
    default: return 0;
    }
}

} // namespace

YXPLAT_API void VariantInit(VARIANTARG *pvarg) {
    if (!pvarg) return;
    std::memset(pvarg, 0, sizeof *pvarg);
}

// Releases what the variant owns and leaves it VT_EMPTY. The vt is checked first, so a variant
// that was never initialised may be refused with its contents untouched; VariantInit has to come
// before the first clear.
YXPLAT_API HRESULT VariantClear(VARIANTARG *v) {
    if (!v) return E_INVALIDARG;
    if (!ValidVariantType(v->vt)) return DISP_E_BADVARTYPE;
    // A BYREF variant borrows its target, so nothing is released and just the reference itself is
    // wiped.
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                const HRESULT hr = SafeArrayDestroy(v->parray);
                // Returning before the memset keeps the array pointer in place, so the caller
                // still owns an array that could not be destroyed.
                if (FAILED(hr)) return hr;
            }
        } else {
            switch (v->vt) {
            case VT_BSTR: SysFreeString(v->bstrVal); break;
            case VT_DISPATCH:
            case VT_UNKNOWN:
                if (v->punkVal) v->punkVal->Release();
                break;
            case VT_RECORD: return DISP_E_BADVARTYPE;
            default: break;
            }
        }
    }
    std::memset(v, 0, sizeof *v);
    return S_OK;
}

namespace {

// A deep copy of a value of base type b (no BYREF) from *src into d.
HRESULT CopyValue(VARIANT *d, VARTYPE vt, const void *src) {
    // The copy is built in a local, so *d is written only once everything has succeeded. For
    // VT_BSTR, arrays and interfaces src points to the pointer, not to the data, which matches
    // both a union member and a BYREF target.
    VARIANT r;
    VariantInit(&r);
    r.vt = vt;
    if (vt & VT_ARRAY) {
        SAFEARRAY *sa = *static_cast<SAFEARRAY *const *>(src);
        if (sa) {
            const HRESULT hr = SafeArrayCopy(sa, &r.parray);
            if (FAILED(hr)) return hr;
        }
    } else if (vt == VT_BSTR) {
        BSTR b = *static_cast<const BSTR *>(src);
        if (b) {
            // Copying by byte length keeps embedded zeros and odd byte counts, which a copy up to
            // a terminator would lose. A null BSTR stays null and is not an error.
            r.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(b), SysStringByteLen(b));
            if (!r.bstrVal) return E_OUTOFMEMORY;
        }
    } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        r.punkVal = *static_cast<IUnknown *const *>(src);
        if (r.punkVal) r.punkVal->AddRef();
    } else if (vt == VT_DECIMAL) {
        r.decVal = *static_cast<const DECIMAL *>(src);
        // DECIMAL overlays the whole VARIANT, including vt, so the assignment above overwrites the
        // type and it has to be set again.
        r.vt = VT_DECIMAL;
    } else if (vt == VT_EMPTY || vt == VT_NULL) {
    } else {
        const size_t n = ValueSize(vt);
        if (!n) return DISP_E_BADVARTYPE;
        // The members of the union share one address, so writing n bytes at llVal fills whichever
        // member the type uses. The rest stays zero from VariantInit.
        std::memcpy(&r.llVal, src, n);
    }
    *d = r;
    return S_OK;
}

} // namespace

YXPLAT_API HRESULT VariantCopy(VARIANTARG *d, const VARIANTARG *s) {
    if (!d || !s) return E_INVALIDARG;
    if (!ValidVariantType(s->vt)) return DISP_E_BADVARTYPE;
    // Copying a variant onto itself has to stop here, since clearing d would otherwise be clearing
    // the source.
    if (d == s) return S_OK;
    VARIANT r;
    VariantInit(&r);
    HRESULT hr;
    if (s->vt & VT_BYREF) {
        // A reference is copied as a reference: both variants then point to the same target, and
        // neither owns it. VariantCopyInd is the one that follows it.
        r = *s;
        hr = S_OK;
    } else if (s->vt == VT_DECIMAL) {
        // A decimal begins at the start of the VARIANT, not at llVal, so the whole structure is
        // copied and vt comes along with it.
        r = *s;
        hr = S_OK;
    } else {
        hr = CopyValue(&r, s->vt, (s->vt & VT_ARRAY) ? static_cast<const void *>(&s->parray) : &s->llVal);
    }
    if (FAILED(hr)) return hr;
    // d is cleared after the copy exists, so a failed copy leaves it intact. If the clear itself
    // fails, the new copy is released again so that it does not leak.
    hr = VariantClear(d);
    if (FAILED(hr)) {
        VariantClear(&r);
        return hr;
    }
    *d = r;
    return S_OK;
}

// Like VariantCopy, but the result never refers to someone else's storage: one level of BYREF is
// followed and the value behind it is deep-copied. VariantChangeTypeEx relies on this to hand
// Coerce a plain value.
YXPLAT_API HRESULT VariantCopyInd(VARIANT *d, const VARIANTARG *s) {
    if (!d || !s) return E_INVALIDARG;
    if (!ValidVariantType(s->vt)) return DISP_E_BADVARTYPE;
    if (!(s->vt & VT_BYREF)) return VariantCopy(d, s);
    if (!s->byref) return E_INVALIDARG;
    const VARTYPE vt = s->vt & ~VT_BYREF;
    VARIANT r;
    VariantInit(&r);
    HRESULT hr;
    if (vt == VT_VARIANT) {
        const VARIANT *in = s->pvarVal;
        // A reference to a variant that is itself a reference is refused, so there is one level of
        // indirection at most and no chain to follow.
        if (in->vt & VT_BYREF) return E_INVALIDARG;
        if (!ValidVariantType(in->vt)) return DISP_E_BADVARTYPE;
        hr = in->vt == VT_DECIMAL ? (r = *in, S_OK) : CopyValue(&r, in->vt, (in->vt & VT_ARRAY) ? static_cast<const void *>(&in->parray) : &in->llVal);
    } else {
        hr = CopyValue(&r, vt, s->byref);
    }
    if (FAILED(hr)) return hr;
    // When d is also the source it is a BYREF variant that owns nothing, so it can be overwritten
    // without a clear.
    if (d != s) {
        hr = VariantClear(d);
        if (FAILED(hr)) {
            VariantClear(&r);
            return hr;
        }
    }
    *d = r;
    return S_OK;
}

// ---- coercion ------------------------------------------------------------------------
namespace {

// A number on its way from one type to another.
struct Num {
    enum Kind { Int, Dbl, Cy, Dec } kind = Int;
    __int128 i = 0;          // Int
    double d = 0;            // Dbl
    int64_t cy = 0;          // Cy (scaled by 10000)
    unsigned __int128 m = 0; // Dec mantissa
    int scale = 0;           // Dec
    bool neg = false;        // Dec
    bool hex = false;        // Int parsed from &H or &O: wraps into signed targets of its width
    bool single = false;     // Dbl from a single-precision value
};

unsigned __int128 Pow10(int n) {
    unsigned __int128 r = 1;
    for (int k = 0; k < n; ++k) r *= 10;
    return r;
}

// q = round-half-even(a / b), a >= 0.
unsigned __int128 DivRoundEven(unsigned __int128 a, unsigned __int128 b) {
    unsigned __int128 q = a / b, r = a % b;
    if (r * 2 > b || (r * 2 == b && (q & 1))) ++q;
    return q;
}

// The largest mantissa a DECIMAL can hold, 96 bits. It has 29 digits, though not every 29-digit
// number fits, which is why MakeDec checks both the digit count and this limit.
const unsigned __int128 kDecMax = (static_cast<unsigned __int128>(1) << 96) - 1;

// The value as an integer, rounded half to even; false when it cannot be one.
bool ToInt(const Num &n, __int128 *out) {
    switch (n.kind) {
    case Num::Int: *out = n.i; return true;
    case Num::Dbl: {
        // The limit lies just below 2^127, beyond which the cast would be undefined. Writing the
        // test as a negation makes NaN fail it too.
        if (!(std::fabs(n.d) < 1.7e38)) return false;
        *out = static_cast<__int128>(std::nearbyint(n.d));
        return true;
    }
    case Num::Cy: {
        const bool neg = n.cy < 0;
        // Widened before the sign change, because the lowest 64-bit value has no positive
        // counterpart in 64 bits.
        const unsigned __int128 a = neg ? -static_cast<__int128>(n.cy) : n.cy;
        const __int128 q = static_cast<__int128>(DivRoundEven(a, 10000));
        *out = neg ? -q : q;
        return true;
    }
    case Num::Dec: {
        const __int128 q = static_cast<__int128>(DivRoundEven(n.m, Pow10(n.scale)));
        *out = n.neg ? -q : q;
        return true;
    }
    }
    return false;
}

double ToDouble(const Num &n) {
    switch (n.kind) {
    case Num::Int: return static_cast<double>(n.i);
    case Num::Dbl: return n.d;
    case Num::Cy: return static_cast<double>(n.cy) / 10000.0;
    case Num::Dec: {
        const double v = static_cast<double>(n.m) / std::pow(10.0, n.scale);
        return n.neg ? -v : v;
    }
    }
    return 0;
}

// Decimal from digits and a power of ten, rounding away digits beyond 28
// places or 96 bits; false on overflow.
bool MakeDec(std::string digits, int exp10, bool neg, Num *out) {
    size_t nz = digits.find_first_not_of('0');
    digits = nz == std::string::npos ? std::string() : digits.substr(nz);
    unsigned __int128 m = 0;
    int scale = 0;
    if (digits.empty()) {
        *out = Num{};
        out->kind = Num::Dec;
        return true;
    }
    // keep at most 29 significant digits before rounding
    if (exp10 >= 0) {
        // Checked before the zeros are appended, so a huge exponent fails here instead of building
        // a huge string or overflowing m.
        if (digits.size() + exp10 > 29) return false;
        digits.append(static_cast<size_t>(exp10), '0');
        for (char c : digits) m = m * 10 + static_cast<unsigned>(c - '0');
        if (m > kDecMax) return false;
    } else {
        // digits beyond 28 places, or beyond 29 in all, round away at once (half to even)
        scale = -exp10;
        // The number of trailing digits to lose, being the larger of what the 28-place limit and
        // the 29-digit limit demand. Zero or less means that everything fits.
        const long drop = std::max<long>(static_cast<long>(scale) - 28, static_cast<long>(digits.size()) - 29);
        if (drop > 0) {
            if (scale - drop < 0) return false; // more than 29 digits before the point
            if (static_cast<size_t>(drop) > digits.size()) {
                digits.clear(); // below half of the last place kept
            } else {
                // Rounds once from the full text. For "15" with exponent -29 the scale is 29 and
                // drop is 1: m becomes 1, the dropped digit is 5 with nothing after it, and 1 is
                // odd, so m is 2 at scale 28. sticky records whether a nonzero digit follows the
                // first dropped one, which turns a tie into a round up.
                const size_t keep = digits.size() - static_cast<size_t>(drop);
                const char first = digits[keep];
                const bool sticky = digits.find_first_not_of('0', keep + 1) != std::string::npos;
                for (size_t k = 0; k < keep; ++k) m = m * 10 + static_cast<unsigned>(digits[k] - '0');
                if (first > '5' || (first == '5' && (sticky || (m & 1)))) ++m;
                digits.clear();
            }
            scale -= static_cast<int>(drop);
        } else {
            for (char c : digits) m = m * 10 + static_cast<unsigned>(c - '0');
        }
        // A 29-digit mantissa can still exceed 96 bits. Each pass gives up one decimal place; with
        // no places left the integer part itself is too large and the value overflows.
        while (m > kDecMax) {
            if (scale == 0) return false;
            m = DivRoundEven(m, 10);
            --scale;
        }
        if (m == 0) scale = 0;
    }
    out->kind = Num::Dec;
    out->m = m;
    out->scale = scale;
    out->neg = neg && m != 0;
    return true;
}

// Doubles give decimals of 16 significant digits, singles of 7, as the
// system's conversions do.
bool DecFromDouble(double d, int digitsKept, Num *out) {
    if (!std::isfinite(d)) return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digitsKept - 1, std::fabs(d));
    // d.ddddddddddddddde[+-]xx
    std::string digits;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    const int e = *p ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return MakeDec(digits, e - static_cast<int>(digits.size()) + 1, d < 0, out);
}

// ---- text → number (0x409: '.' decimal point, ',' thousands, '$' currency) ----
struct Parsed {
    bool ok = false;
    bool neg = false;
    bool hex = false;
    unsigned __int128 hexval = 0;
    std::string digits; // significant digits
    int exp10 = 0;      // value = digits * 10^exp10
};

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// Accepts the whole string or nothing: after the number and its decorations just white space may
// remain. "(1,234.50)" sets neg through the parenthesis, collects "123450" with two fraction
// digits, and ends as "12345" with exponent -1, that is -1234.5.
Parsed ParseNumber(const OLECHAR *s, size_t n) {
    Parsed r;
    size_t i = 0;
    // Reads as 0 past the end, so the lookahead below needs no bounds checks. 0 matches none of
    // the characters tested for and ends every scan.
    auto at = [&](size_t k) -> char16_t { return k < n ? s[k] : 0; };
    while (i < n && IsWhite(s[i])) ++i;
    bool paren = false, sign = false;
    // Up to three rounds, so that a sign or parenthesis and the currency sign may come in either
    // order, as in -$5 and $-5. A sign and a parenthesis exclude each other.
    for (int round = 0; round < 3; ++round) {
        if (at(i) == u'(' && !paren && !sign) {
            paren = true;
            r.neg = true;
            ++i;
        } else if ((at(i) == u'-' || at(i) == u'+') && !sign && !paren) {
            sign = true;
            r.neg = at(i) == u'-';
            ++i;
        } else if (at(i) == u'$') {
            ++i;
        }
    }
    if (at(i) == u'&' && (at(i + 1) == u'H' || at(i + 1) == u'h' || at(i + 1) == u'O' || at(i + 1) == u'o')) {
        const int base = (at(i + 1) == u'H' || at(i + 1) == u'h') ? 16 : 8;
        i += 2;
        size_t start = i;
        unsigned __int128 v = 0;
        for (;; ++i) {
            char16_t c = at(i);
            // 99 marks a character that is no digit in either base. An 8 in an octal literal also
            // stops the loop here and then fails the end-of-text check.
            int dg = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : 99;
            if (dg >= base) break;
            v = v * base + dg;
            // Literals are limited to 64 bits. Checking after each digit also keeps v from
            // overflowing its 128 bits.
            if (v > 0xFFFFFFFFFFFFFFFFull) return r;
        }
        if (i == start) return r;
        while (i < n && IsWhite(s[i])) ++i;
        if (i != n) return r;
        r.hex = true;
        r.hexval = v;
        r.ok = true;
        return r;
    }
    bool any = false, point = false;
    int fracDigits = 0;
    for (;; ++i) {
        const char16_t c = at(i);
        if (c >= u'0' && c <= u'9') {
            any = true;
            if (point) ++fracDigits;
            // Leading zeros are not stored, but those after the point have already been counted in
            // fracDigits: "0.05" gives digits "5" and exponent -2.
            if (r.digits.empty() && c == u'0') continue;
            r.digits.push_back(static_cast<char>(c));
        } else if (c == u',' && any && !point) {
            // Commas are skipped anywhere between the first digit and the point without checking
            // the group sizes, so "1,23" reads as 123.
            continue;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any) return r;
    r.exp10 = -fracDigits;
    // The exponent is taken only if a digit follows. Otherwise i stays on the letter and the
    // end-of-text check rejects the string.
    if (at(i) == u'e' || at(i) == u'E') {
        size_t k = i + 1;
        bool eneg = false;
        if (at(k) == u'+' || at(k) == u'-') eneg = at(k++) == u'-';
        if (at(k) >= u'0' && at(k) <= u'9') {
            // e stops growing once it reaches 100000 while the remaining digits are still
            // consumed, so a very long exponent cannot overflow and still ends up as overflow or
            // zero later on.
            long e = 0;
            for (; at(k) >= u'0' && at(k) <= u'9'; ++k)
                if (e < 100000) e = e * 10 + (at(k) - u'0');
            r.exp10 += eneg ? -e : e;
            i = k;
        }
    }
    if (at(i) == u'$') ++i;
    // A trailing sign, as in "5-", counts only when neither a leading sign nor a parenthesis has
    // already set the sign.
    if (!sign && !paren && (at(i) == u'-' || at(i) == u'+')) r.neg = at(i++) == u'-';
    if (paren) {
        if (at(i) != u')') return r;
        ++i;
    }
    while (i < n && IsWhite(s[i])) ++i;
    if (i != n) return r;
    // trailing zeros move into the exponent
    while (!r.digits.empty() && r.digits.back() == '0') {
        r.digits.pop_back();
        ++r.exp10;
    }
    r.ok = true;
    return r;
}

// Parsed text as the kind a target wants: an integer when it has no fraction
// (exactly, with half-even rounding otherwise), else a decimal or a double.
HRESULT NumFromParsed(const Parsed &p, VARTYPE target, Num *out) {
    if (p.hex) {
        out->kind = Num::Int;
        out->i = static_cast<__int128>(p.hexval);
        out->hex = true;
        // a real takes the value as a 32-bit one: only 0x80000000 reads as
        // negative, anything larger does not fit (the system's answers)
        if ((target == VT_R4 || target == VT_R8) && p.hexval > 0x7FFFFFFF) {
            if (p.hexval != 0x80000000u) return DISP_E_OVERFLOW;
            out->i = -static_cast<__int128>(0x80000000u);
        }
        return S_OK;
    }
    if (target == VT_R4 || target == VT_R8 || target == VT_DATE) {
        std::string t = (p.neg ? "-" : "") + (p.digits.empty() ? std::string("0") : p.digits) + "e" + std::to_string(p.exp10);
        out->kind = Num::Dbl;
        out->d = std::strtod(t.c_str(), nullptr);
        // strtod reports a value that is too large as infinity, which becomes an overflow error
        // here. One that is too small simply ends up at or near zero.
        if (std::isinf(out->d)) return DISP_E_OVERFLOW;
        return S_OK;
    }
    if (p.digits.empty()) {
        out->kind = Num::Int;
        out->i = 0;
        return S_OK;
    }
    return MakeDec(p.digits, p.exp10, p.neg, out) ? S_OK : DISP_E_OVERFLOW;
}

// ---- text → date (0x409: month/day/year, or year-month-day) --------------------
const char *const kMonths[] = {"january", "february", "march", "april", "may", "june", "july", "august",
                               "september", "october", "november", "december"};

// Splits the text into tokens, takes the time out first, and reads what is left as three date
// parts. Taking the time first matters because its numbers would otherwise be counted as day,
// month or year.
HRESULT ParseDate(const OLECHAR *s, size_t n, double *out) {
    std::string t = Utf8(s, n);
    for (char &c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // tokens: numbers, words, separators
    struct Tok {
        int kind; // 0 number, 1 month, 2 am, 3 pm, 4 ':' , 5 date separator
        long v;
        int len;
    };
    std::vector<Tok> tk;
    for (size_t i = 0; i < t.size();) {
        const char c = t[i];
        if (c == ' ' || c == '\t' || c == ',') {
            ++i;
        } else if (c >= '0' && c <= '9') {
            long v = 0;
            int len = 0;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
                // The value stops growing at six digits to avoid overflow, while len goes on
                // counting every digit. The length later tells a short year from a full one.
                if (v < 100000) v = v * 10 + (t[i] - '0');
                ++i, ++len;
            }
            tk.push_back({0, v, len});
        } else if (c == ':') {
            tk.push_back({4, 0, 0});
            ++i;
        } else if (c == '/' || c == '-' || c == '.') {
            tk.push_back({5, 0, 0});
            ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < t.size() && std::isalpha(static_cast<unsigned char>(t[j]))) ++j;
            const std::string w = t.substr(i, j - i);
            i = j;
            if (w == "am" || w == "a") {
                tk.push_back({2, 0, 0});
                continue;
            }
            if (w == "pm" || w == "p") {
                tk.push_back({3, 0, 0});
                continue;
            }
            int month = 0;
            // A month may be shortened to three letters or more, so "sep" and "sept" both match
            // september. Three letters are enough to tell the twelve names apart.
            for (int m = 0; m < 12; ++m)
                if (w.size() >= 3 && std::string(kMonths[m]).compare(0, w.size(), w) == 0) month = m + 1;
            if (!month) return DISP_E_TYPEMISMATCH;
            tk.push_back({1, month, 0});
        } else {
            return DISP_E_TYPEMISMATCH;
        }
    }
    // time: number ':' number [':' number] [am|pm], or number am|pm
    int h = 0, mi = 0, sec = 0;
    bool haveTime = false;
    std::vector<Tok> rest;
    for (size_t i = 0; i < tk.size(); ++i) {
        if (tk[i].kind == 0 && i + 2 < tk.size() + 0 && tk[i + 1].kind == 4 && tk[i + 2].kind == 0 && !haveTime) {
            h = static_cast<int>(tk[i].v);
            mi = static_cast<int>(tk[i + 2].v);
            i += 2;
            if (i + 2 < tk.size() && tk[i + 1].kind == 4 && tk[i + 2].kind == 0) {
                sec = static_cast<int>(tk[i + 2].v);
                i += 2;
            }
            haveTime = true;
            if (i + 1 < tk.size() && (tk[i + 1].kind == 2 || tk[i + 1].kind == 3)) {
                if (h < 1 || h > 12) return DISP_E_TYPEMISMATCH;
                // The remainder moves 12 to the start of its half day: 12 am is hour 0, 12 pm is
                // 12 and 1 pm is 13.
                h = (h % 12) + (tk[i + 1].kind == 3 ? 12 : 0);
                ++i;
            }
        } else if (tk[i].kind == 0 && i + 1 < tk.size() && (tk[i + 1].kind == 2 || tk[i + 1].kind == 3) && !haveTime) {
            h = static_cast<int>(tk[i].v);
            if (h < 1 || h > 12) return DISP_E_TYPEMISMATCH;
            h = (h % 12) + (tk[i + 1].kind == 3 ? 12 : 0);
            haveTime = true;
            ++i;
        } else if (tk[i].kind == 2 || tk[i].kind == 3 || tk[i].kind == 4) {
            // Whatever am, pm or colon was not consumed by a time is out of place, including those
            // of a second time in the same text.
            return DISP_E_TYPEMISMATCH;
        } else {
            rest.push_back(tk[i]);
        }
    }
    // date: the numbers and a month name, separators between
    std::vector<Tok> parts;
    for (const Tok &x : rest)
        if (x.kind != 5) parts.push_back(x);
    if (parts.empty()) {
        if (!haveTime) return DISP_E_TYPEMISMATCH;
        double tm;
        // A time alone is placed on 30 December 1899, day zero of the DATE type, so the result is
        // just the fraction of a day.
        if (!DateFromParts(1899, 12, 30, h, mi, sec, &tm)) return DISP_E_TYPEMISMATCH;
        *out = tm;
        return S_OK;
    }
    if (parts.size() != 3) return DISP_E_TYPEMISMATCH;
    int y = -1, m = -1, d = -1, ylen = 0;
    int monthAt = -1;
    for (int k = 0; k < 3; ++k)
        if (parts[static_cast<size_t>(k)].kind == 1) {
            if (monthAt >= 0) return DISP_E_TYPEMISMATCH;
            monthAt = k;
        }
    // A month name carries its number in v, so the name and number forms are read the same way.
    // Its len is 0, which is why the monthAt cases come before the test on the length of the first
    // part.
    auto num = [&](int k) { return static_cast<int>(parts[static_cast<size_t>(k)].v); };
    auto len = [&](int k) { return parts[static_cast<size_t>(k)].len; };
    if (monthAt == 0) { // Jan 2 2000
        m = num(0), d = num(1), y = num(2), ylen = len(2);
    } else if (monthAt == 1) { // 2 Jan 2000
        d = num(0), m = num(1), y = num(2), ylen = len(2);
    } else if (monthAt == 2) {
        return DISP_E_TYPEMISMATCH;
    } else if (len(0) >= 3 || num(0) > 31) { // 2000-01-02
        // A first part of three or more digits, or one above 31, cannot be a month or a day, so
        // the order is year, month, day.
        y = num(0), ylen = len(0), m = num(1), d = num(2);
    } else { // 1/2/2000
        m = num(0), d = num(1), y = num(2), ylen = len(2);
    }
    // Decided by the digits written, not by the value: "29" is 2029 and "30" is 1930, but "0029"
    // stays the year 29.
    if (ylen <= 2) y += y < 30 ? 2000 : 1900;
    double v;
    if (!DateFromParts(y, m, d, h, mi, sec, &v)) return DISP_E_TYPEMISMATCH;
    *out = v;
    return S_OK;
}

// ---- number → text ------------------------------------------------------------------
std::string FormatReal(double d, int digits) {
    if (std::isnan(d)) return "NaN";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, d);
    return buf;
}

std::string FormatInt(__int128 v) {
    if (v == 0) return "0";
    const bool neg = v < 0;
    // Negated as unsigned, because the lowest 128-bit value has no positive counterpart in the
    // signed type.
    unsigned __int128 a = neg ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    std::string s;
    for (; a; a /= 10) s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(a % 10)));
    return neg ? "-" + s : s;
}

std::string FormatScaled(unsigned __int128 m, int scale, bool neg) {
    std::string s = FormatInt(static_cast<__int128>(m));
    if (scale > 0) {
        // Pads so that at least one digit stands before the point: 5 at scale 4 becomes "00005"
        // and then "0.0005". The point is inserted before trailing zeros are trimmed, so the zeros
        // of the integer part are kept.
        if (static_cast<int>(s.size()) <= scale) s.insert(0, static_cast<size_t>(scale - static_cast<int>(s.size()) + 1), '0');
        s.insert(s.size() - static_cast<size_t>(scale), ".");
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return neg && s != "0" ? "-" + s : s;
}

std::string FormatDate(double date, bool *ok) {
    int y, mo, d, h, mi, s;
    *ok = PartsFromDate(date, &y, &mo, &d, &h, &mi, &s);
    if (!*ok) return {};
    char buf[64];
    // Day zero counts as no date, so 0.5 prints just "12:00:00 PM", and a whole day prints the
    // date alone. With neither part set, 0 prints as "12:00:00 AM", so the text is never empty.
    const bool hasDate = std::trunc(date) != 0, hasTime = h || mi || s;
    std::string r;
    if (hasDate || !hasTime) {
        if (hasDate) {
            std::snprintf(buf, sizeof buf, "%d/%d/%d", mo, d, y);
            r = buf;
        }
    }
    if (hasTime || !hasDate) {
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h % 12 == 0 ? 12 : h % 12, mi, s, h < 12 ? "AM" : "PM");
        if (!r.empty()) r += ' ';
        r += buf;
    }
    return r;
}

// The value of s as a Num, for a numeric target t.
HRESULT ToNum(const VARIANT &s, VARTYPE t, Num *n) {
    n->kind = Num::Int;
    switch (s.vt) {
    case VT_EMPTY: n->i = 0; return S_OK;
    case VT_I1: n->i = s.cVal; return S_OK;
    case VT_UI1: n->i = s.bVal; return S_OK;
    case VT_I2: n->i = s.iVal; return S_OK;
    case VT_UI2: n->i = s.uiVal; return S_OK;
    case VT_I4: n->i = s.lVal; return S_OK;
    case VT_UI4: n->i = s.ulVal; return S_OK;
    case VT_INT: n->i = s.intVal; return S_OK;
    case VT_UINT: n->i = s.uintVal; return S_OK;
    case VT_I8: n->i = s.llVal; return S_OK;
    case VT_UI8: n->i = s.ullVal; return S_OK;
    // Any nonzero boolVal becomes -1, the automation value of TRUE, so TRUE as a signed number is
    // -1 and not 1.
    case VT_BOOL: n->i = s.boolVal ? -1 : 0; return S_OK;
    case VT_R4: n->kind = Num::Dbl, n->d = s.fltVal, n->single = true; return S_OK;
    case VT_R8:
    case VT_DATE: n->kind = Num::Dbl, n->d = s.dblVal; return S_OK;
    case VT_CY: n->kind = Num::Cy, n->cy = s.cyVal.int64; return S_OK;
    case VT_DECIMAL:
        // A scale above 28 is outside what DECIMAL allows, and checking it here bounds the powers
        // of ten that ToInt and Coerce compute from it.
        if (s.decVal.scale > 28) return DISP_E_OVERFLOW;
        n->kind = Num::Dec;
        n->m = (static_cast<unsigned __int128>(s.decVal.Hi32) << 64) | s.decVal.Lo64;
        n->scale = s.decVal.scale;
        n->neg = (s.decVal.sign & DECIMAL_NEG) != 0;
        return S_OK;
    case VT_BSTR: {
        const Parsed p = ParseNumber(s.bstrVal, SysStringLen(s.bstrVal));
        if (!p.ok) {
            if (t == VT_DATE) return DISP_E_TYPEMISMATCH;
            return DISP_E_TYPEMISMATCH;
        }
        return NumFromParsed(p, t, n);
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

template <class T> HRESULT IntTarget(const Num &n, VARTYPE t, T *out) {
    __int128 v;
    if (!ToInt(n, &v)) return DISP_E_OVERFLOW;
    constexpr __int128 lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
    if (n.hex && std::numeric_limits<T>::is_signed && v > hi) {
        // &HFFFF is -1 as a 16-bit value
        const __int128 span = static_cast<__int128>(hi) * 2 + 2;
        if (v < span) v -= span;
    }
    if (v < lo || v > hi) return DISP_E_OVERFLOW;
    *out = static_cast<T>(v);
    return S_OK;
}

HRESULT ValueOf(IDispatch *d, VARIANT *out) {
    if (!d) return DISP_E_TYPEMISMATCH;
    DISPPARAMS dp = {nullptr, nullptr, 0, 0};
    VariantInit(out);
    // Reads the object's default property with no arguments. Whatever error the object reports,
    // the caller sees a type mismatch, because the object then has no value to convert.
    const HRESULT hr = d->Invoke(DISPID_VALUE, IID_NULL, LOCALE_EN_US, DISPATCH_PROPERTYGET, &dp, out, nullptr, nullptr);
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    return S_OK;
}

// s (no BYREF, valid) to type t (no BYREF) into d.
HRESULT Coerce(const VARIANT &s, VARIANT *d, USHORT flags, VARTYPE t, int depth) {
    VariantInit(d);
    if (s.vt == t) return VariantCopy(d, &s);
    if (t == VT_EMPTY) return S_OK;
    if ((s.vt & VT_ARRAY) || (t & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    if (t == VT_NULL) {
        if (s.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
        d->vt = VT_NULL;
        return S_OK;
    }
    if (s.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
    if (t == VT_DISPATCH || t == VT_UNKNOWN) {
        if (s.vt == VT_EMPTY) {
            d->vt = t;
            return S_OK;
        }
        if (s.vt != VT_DISPATCH && s.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
        if (!s.punkVal) {
            d->vt = t;
            return S_OK;
        }
        void *p = nullptr;
        if (FAILED(s.punkVal->QueryInterface(t == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p)))
            return DISP_E_TYPEMISMATCH;
        d->vt = t;
        // QueryInterface has already added a reference, which passes to d, so there is no further
        // AddRef. byref shares its slot with the interface pointers.
        d->byref = p;
        return S_OK;
    }
    if (s.vt == VT_DISPATCH) {
        // The default value may be an object again, so the recursion is bounded: depths 0 to 4
        // each fetch a value, and a sixth object in a row is a type mismatch. This ends the loop
        // for an object that returns itself.
        if ((flags & VARIANT_NOVALUEPROP) || depth > 4) return DISP_E_TYPEMISMATCH;
        VARIANT v;
        HRESULT hr = ValueOf(s.pdispVal, &v);
        if (FAILED(hr)) return hr;
        VARIANT vi;
        VariantInit(&vi);
        // Coerce needs a source without BYREF, and the object may have returned a reference. The
        // copy owns its value, so v can be cleared before the conversion goes on.
        hr = VariantCopyInd(&vi, &v);
        VariantClear(&v);
        if (FAILED(hr)) return hr;
        hr = Coerce(vi, d, flags, t, depth + 1);
        VariantClear(&vi);
        return hr;
    }
    if (s.vt == VT_UNKNOWN || s.vt == VT_ERROR || t == VT_ERROR || s.vt == VT_RECORD || t == VT_RECORD)
        return DISP_E_TYPEMISMATCH;

    if (t == VT_BSTR) {
        std::string r;
        switch (s.vt) {
        case VT_EMPTY: break;
        case VT_BOOL:
            if (flags & (VARIANT_ALPHABOOL | VARIANT_LOCALBOOL)) r = s.boolVal ? "True" : "False";
            else r = s.boolVal ? "-1" : "0";
            break;
        case VT_R4: r = FormatReal(s.fltVal, 7); break;
        case VT_R8: r = FormatReal(s.dblVal, 15); break;
        case VT_DATE: {
            bool ok;
            r = FormatDate(s.date, &ok);
            if (!ok) return DISP_E_OVERFLOW;
            break;
        }
        case VT_CY: {
            const bool neg = s.cyVal.int64 < 0;
            // Currency is an integer scaled by 10000, so it prints at scale 4: 12500 gives "1.25".
            // Negating after the cast to unsigned 128 bits also covers the lowest value.
            r = FormatScaled(neg ? -static_cast<unsigned __int128>(s.cyVal.int64) : static_cast<unsigned __int128>(s.cyVal.int64), 4, neg);
            break;
        }
        case VT_DECIMAL: {
            if (s.decVal.scale > 28) return DISP_E_OVERFLOW;
            r = FormatScaled((static_cast<unsigned __int128>(s.decVal.Hi32) << 64) | s.decVal.Lo64, s.decVal.scale,
                             (s.decVal.sign & DECIMAL_NEG) != 0);
            break;
        }
        default: {
            Num n;
            // The integer types end up here, so n.i is the field that is filled. Text never
            // arrives, because equal types were copied at the top.
            const HRESULT hr = ToNum(s, VT_I8, &n);
            if (FAILED(hr)) return hr;
            r = FormatInt(n.i);
        }
        }
        d->bstrVal = AllocBstr(r);
        if (!d->bstrVal) return E_OUTOFMEMORY;
        d->vt = VT_BSTR;
        return S_OK;
    }
    if (t == VT_BOOL) {
        if (s.vt == VT_BSTR) {
            // the words in any case; the #TRUE# forms only as written
            const std::u16string l = Lower(s.bstrVal);
            const std::u16string_view exact(s.bstrVal, SysStringLen(s.bstrVal));
            if (l == u"true" || exact == u"#TRUE#") {
                d->vt = VT_BOOL, d->boolVal = VARIANT_TRUE;
                return S_OK;
            }
            if (l == u"false" || exact == u"#FALSE#") {
                d->vt = VT_BOOL, d->boolVal = VARIANT_FALSE;
                return S_OK;
            }
            Num n;
            // Asks for a double rather than a decimal, so that text such as "1e50", which is too
            // large for a decimal, still counts as TRUE.
            const HRESULT hr = ToNum(s, VT_R8, &n);
            if (FAILED(hr)) return hr;
            d->vt = VT_BOOL, d->boolVal = ToDouble(n) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        Num n;
        const HRESULT hr = ToNum(s, VT_BOOL, &n);
        if (FAILED(hr)) return hr;
        bool nz;
        // Compares the unrounded value with zero in its own form. Going through an integer would
        // turn 0.4 into 0 and so into FALSE.
        switch (n.kind) {
        case Num::Int: nz = n.i != 0; break;
        case Num::Dbl: nz = n.d != 0; break;
        case Num::Cy: nz = n.cy != 0; break;
        default: nz = n.m != 0; break;
        }
        d->vt = VT_BOOL, d->boolVal = nz ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    if (t == VT_DATE && s.vt == VT_BSTR) {
        double v;
        // a number in text is not a date
        HRESULT hr = ParseDate(s.bstrVal, SysStringLen(s.bstrVal), &v);
        if (FAILED(hr)) return hr;
        d->vt = VT_DATE, d->date = v;
        return S_OK;
    }

    // TRUE into unsigned targets and negative longs into unsigned longs keep
    // their bits, as the system's coercions do
    if (s.vt == VT_BOOL && (t == VT_UI1 || t == VT_UI2 || t == VT_UI4 || t == VT_UI8)) {
        // TRUE is -1, so it becomes 255 in a byte and 65535 in 16 bits. The range check in
        // IntTarget would reject -1 for these types, hence the branch ahead of the numeric path.
        const int64_t b = s.boolVal;
        if (t == VT_UI1) d->bVal = static_cast<BYTE>(b);
        else if (t == VT_UI2) d->uiVal = static_cast<USHORT>(b);
        else if (t == VT_UI4) d->ulVal = static_cast<ULONG>(b);
        else d->ullVal = static_cast<ULONGLONG>(b);
        d->vt = t;
        return S_OK;
    }
    // Applies to this one pair of types: a VT_I4 of -1 becomes 4294967295, while a VT_I2 of -1
    // goes through IntTarget and overflows.
    if (s.vt == VT_I4 && t == VT_UI4) {
        d->ulVal = static_cast<ULONG>(s.lVal);
        d->vt = t;
        return S_OK;
    }
    Num n;
    HRESULT hr = ToNum(s, t, &n);
    if (FAILED(hr)) return hr;
    switch (t) {
    case VT_I1: hr = IntTarget<signed char>(n, t, reinterpret_cast<signed char *>(&d->cVal)); break;
    case VT_UI1: hr = IntTarget<uint8_t>(n, t, &d->bVal); break;
    case VT_I2: hr = IntTarget<int16_t>(n, t, &d->iVal); break;
    case VT_UI2: hr = IntTarget<uint16_t>(n, t, &d->uiVal); break;
    case VT_I4: hr = IntTarget<int32_t>(n, t, &d->lVal); break;
    case VT_UI4: hr = IntTarget<uint32_t>(n, t, &d->ulVal); break;
    case VT_INT: hr = IntTarget<int32_t>(n, t, &d->intVal); break;
    case VT_UINT: hr = IntTarget<uint32_t>(n, t, &d->uintVal); break;
    case VT_I8: hr = IntTarget<int64_t>(n, t, &d->llVal); break;
    case VT_UI8: hr = IntTarget<uint64_t>(n, t, &d->ullVal); break;
    case VT_R4: {
        const double v = ToDouble(n);
        if (std::fabs(v) > FLT_MAX) return DISP_E_OVERFLOW;
        d->fltVal = static_cast<float>(v);
        break;
    }
    case VT_R8: d->dblVal = ToDouble(n); break;
    case VT_DATE: {
        const double v = ToDouble(n);
        // Both bounds are excluded, and the negated form makes NaN fail as well.
        if (!(v > -657435.0 && v < 2958466.0)) return DISP_E_OVERFLOW;
        d->date = v;
        break;
    }
    case VT_CY: {
        __int128 v;
        if (n.kind == Num::Dbl) {
            // Keeps the product and the cast to 128 bits well within range, and rejects NaN. The
            // exact limit of the currency type is checked after the branches.
            if (!(std::fabs(n.d) < 1e15)) return DISP_E_OVERFLOW;
            v = static_cast<__int128>(std::nearbyint(n.d * 10000.0));
        } else if (n.kind == Num::Dec) {
            // Brings the mantissa to exactly four places: 1.5 is 15 at scale 1 and becomes 15 *
            // 1000 = 15000, while 1.23456 is 123456 at scale 5 and rounds to 12346. A 96-bit
            // mantissa times 10^4 still fits in 128 bits.
            if (n.scale <= 4) v = static_cast<__int128>(n.m * Pow10(4 - n.scale));
            else v = static_cast<__int128>(DivRoundEven(n.m, Pow10(n.scale - 4)));
            if (n.neg) v = -v;
        } else if (n.kind == Num::Cy) {
            v = n.cy;
        } else {
            v = n.i * 10000;
        }
        if (v < INT64_MIN || v > INT64_MAX) return DISP_E_OVERFLOW;
        d->cyVal.int64 = static_cast<int64_t>(v);
        break;
    }
    case VT_DECIMAL: {
        Num dn;
        if (n.kind == Num::Dec) dn = n;
        else if (n.kind == Num::Dbl) {
            // The single flag set by ToNum matters here: a float widened to double carries digits
            // it never had, so 7 are kept instead of 16.
            if (!DecFromDouble(n.d, n.single ? 7 : 16, &dn)) return DISP_E_OVERFLOW;
        } else if (n.kind == Num::Cy) {
            const bool neg = n.cy < 0;
            // The scale stays at 4 without trimming zeros, so a currency amount of 1.5 becomes
            // 15000 at scale 4.
            dn.kind = Num::Dec, dn.neg = neg, dn.scale = 4;
            dn.m = neg ? -static_cast<unsigned __int128>(n.cy) : static_cast<unsigned __int128>(n.cy);
        } else {
            const bool neg = n.i < 0;
            dn.kind = Num::Dec, dn.neg = neg, dn.scale = 0;
            dn.m = neg ? -static_cast<unsigned __int128>(n.i) : static_cast<unsigned __int128>(n.i);
            if (dn.m > kDecMax) return DISP_E_OVERFLOW;
        }
        DECIMAL dec{};
        dec.scale = static_cast<BYTE>(dn.scale);
        dec.sign = dn.neg ? DECIMAL_NEG : 0;
        dec.Hi32 = static_cast<ULONG>(dn.m >> 64);
        dec.Lo64 = static_cast<ULONGLONG>(dn.m);
        d->decVal = dec;
        break;
    }
    default: return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) return hr;
    // Set last for two reasons: assigning decVal overwrites vt, and until this point d still reads
    // as VT_EMPTY, so a failed conversion leaves no half-written value behind.
    d->vt = t;
    return S_OK;
}

} // namespace

// The locale argument is unnamed and ignored; text is read and written by the same rules for every
// caller. The source is flattened, converted into a local, and stored last, so the destination may
// be the same variant as the source and keeps its old value if the conversion fails.
YXPLAT_API HRESULT VariantChangeTypeEx(VARIANTARG *pvargDest, const VARIANTARG *pvarSrc, LCID, USHORT wFlags,
                                       VARTYPE vt) {
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    if (!ValidVariantType(pvarSrc->vt) || !ValidVariantType(vt) || (vt & VT_BYREF)) return DISP_E_BADVARTYPE;
    // A plain variant cannot directly hold another variant, so VT_VARIANT is accepted as a target
    // only as the element type of an array.
    if (vt == VT_RECORD || ((vt & VT_TYPEMASK) == VT_VARIANT && !(vt & VT_ARRAY))) return DISP_E_BADVARTYPE;
    VARIANT src;
    VariantInit(&src);
    HRESULT hr = VariantCopyInd(&src, pvarSrc);
    if (FAILED(hr)) return hr;
    VARIANT out;
    hr = Coerce(src, &out, wFlags, vt, 0);
    VariantClear(&src);
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    // The old value is released only now that the new one is complete. If that fails, the new
    // value is dropped and the destination is not overwritten.
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    *pvargDest = out;
    return S_OK;
}

YXPLAT_API HRESULT VariantChangeType(VARIANTARG *pvargDest, const VARIANTARG *pvarSrc, USHORT wFlags, VARTYPE vt) {
    return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_EN_US, wFlags, vt);
}
