// Values as text whatever the VR, and values of one tag read or written as
// numbers of the caller's kind.
#include "dicom_classes.h"
#include "dicom_internal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Goes by the length and not by the links, so an element of undefined length counts even if
// nothing is below it. Such an element has no value to read or write here.
bool HasChildren(const DICOMELEMENT *e) { return e->nLength == ELEMENT_LENGTH_MAX; }

// The VRs whose parsed values are texts laid one after another, each closed by a NUL. Ages, dates
// and times are left out because they are parsed into structures, and IS and DS because they
// become numbers.
bool IsStringVR(uint16_t v) {
    switch (v) {
    case VR_AE: case VR_CS: case VR_LO: case VR_LT: case VR_PN: case VR_SH: case VR_ST: case VR_UI: case VR_UT:
    case VR_UC: case VR_UR:
        return true;
    default:
        return false;
    }
}

// Copies the value out because p need not be aligned for T. The index counts values, not bytes.
template <typename T> T Load(const void *p, size_t i) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t *>(p) + i * sizeof(T), sizeof(T));
    return v;
}

// One value of the text form, cut to the 256-character buffer it is made in.
void Append(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string &out, const char *fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    out += buf;
}

std::vector<std::string> Split(const char *p, uint32_t nMax) {
    std::vector<std::string> v;
    const char *start = p;
    for (;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (v.size() < nMax) v.emplace_back(start, p);
            if (!*p || v.size() >= nMax) break;
            start = p + 1;
        }
    }
    return v;
}

// Strips blanks at both ends; a text of blanks alone has no last other character and becomes
// empty.
void Trim(std::string &s) {
    size_t b = s.find_last_not_of(' ');
    s.erase(b == std::string::npos ? 0 : b + 1);
    size_t a = s.find_first_not_of(' ');
    s.erase(0, a == std::string::npos ? s.size() : a);
}

// Numbers of the caller's kinds.
int64_t IntOf(const void *p, int kind, uint32_t i) {
    // Kinds 0, 1 and 2 are unsigned integers of 8, 16 and 32 bits, 3 is float and 4 is double. A
    // 16-bit 0xFFFF is therefore 65535 here, though storing it in 16 bits again keeps the same
    // bits.
    switch (kind) {
    case 0: return Load<uint8_t>(p, i);
    case 1: return Load<uint16_t>(p, i);
    case 2: return Load<uint32_t>(p, i);
    case 3: {
        double d = Load<float>(p, i);
        // Converting a floating value that int64_t cannot hold is undefined, so the bound stays
        // just below 2^63, about 9.22e18. Values beyond it, infinities and NaN become 0.
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<int64_t>(d) : 0;
    }
    default: {
        double d = Load<double>(p, i);
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<int64_t>(d) : 0;
    }
    }
}

double RealOf(const void *p, int kind, uint32_t i) {
    switch (kind) {
    case 3: return Load<float>(p, i);
    case 4: return Load<double>(p, i);
    default: return static_cast<double>(IntOf(p, kind, i));
    }
}

// The same bound as in IntOf, for values on their way to the caller; fractions are cut toward
// zero, so -2.7 gives -2.
int64_t Truncate(double d) { return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<int64_t>(d) : 0; }

// The counterpart of IntOf and RealOf. The flag real tells which of v and d holds the number; the
// other is ignored. Integer kinds keep the low bits, so 300 stored as kind 0 becomes 44 and -1
// stored as kind 1 becomes 65535.
void Store(void *p, int kind, uint32_t i, int64_t v, double d, bool real) {
    auto *b = static_cast<uint8_t *>(p);
    switch (kind) {
    case 0: { uint8_t x = static_cast<uint8_t>(real ? Truncate(d) : v); std::memcpy(b + i, &x, 1); break; }
    case 1: { uint16_t x = static_cast<uint16_t>(real ? Truncate(d) : v); std::memcpy(b + i * 2, &x, 2); break; }
    case 2: { uint32_t x = static_cast<uint32_t>(real ? Truncate(d) : v); std::memcpy(b + i * 4, &x, 4); break; }
    case 3: { float x = static_cast<float>(real ? d : static_cast<double>(v)); std::memcpy(b + i * 4, &x, 4); break; }
    default: { double x = real ? d : static_cast<double>(v); std::memcpy(b + i * 8, &x, 8); break; }
    }
}

// The digits after the first point at or after `from` (none: empty).
std::string DigitsAfterPoint(const std::string &s, size_t from) {
    // Returns text and not a number so that leading zeros survive: 101530.0900 gives 0900. A start
    // beyond the end of the text finds no point and gives an empty result.
    const size_t dot = s.find('.', from);
    std::string d;
    for (size_t k = dot == std::string::npos ? s.size() : dot + 1;
         k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])); ++k)
        d += s[k];
    return d;
}

// The fewest digits that read back as the same number.
template <typename T> std::string Shortest(T v) {
    char b[64];
    // Without a precision, to_chars writes the shortest form that round-trips for the type it
    // gets, so a float of 0.1 gives 0.1 and not the longer digits its double value would need.
    const auto r = std::to_chars(b, b + sizeof b, v);
    return r.ec == std::errc() ? std::string(b, r.ptr) : std::string("0");
}

// A fraction as its text had it, else as the parsed number.
std::string Fraction(const std::vector<std::string> &digits, uint32_t i, uint32_t parsed) {
    // The text's digits win because the parsed number has lost its leading zeros. The number is
    // used if the text could not be read or has no point.
    if (i < digits.size() && !digits[i].empty()) return digits[i];
    return std::to_string(parsed);
}

// The digits after the point of each value of a TM or DT element's text.
std::vector<std::string> FractionDigits(YDicomDS &ds, DICOMELEMENT *e) {
    std::vector<std::string> out;
    // An empty or very long value gives an empty list, and Fraction then falls back to the parsed
    // numbers.
    if (!e || e->nLength == 0 || e->nLength > 65536) return out;
    std::string raw(e->nLength, '\0');
    if (!ds.GetBinaryValue(e, raw.data(), e->nLength)) return out;
    // Cuts the text at its first NUL, so padding does not become part of the last value.
    raw.resize(std::strlen(raw.c_str()));
    // In a DT text the search begins behind the eight characters of the date, in the time part.
    for (const std::string &piece : Split(raw.c_str(), 0xFFFFFFFFu))
        out.push_back(DigitsAfterPoint(piece, e->nVR == VR_DT ? 8 : 0));
    return out;
}

} // namespace

// ---- text of all values ----------------------------------------------------------

uint32_t YDicomDS::GetConvertValue(DICOMELEMENT *e, char *pszBuffer) {
    // Returns the size of the text with its closing NUL, or 0 on failure or if there are no
    // values. A null buffer asks for the size alone, so a caller can ask first, allocate and call
    // again.
    if (!e || Foreign(e) || HasChildren(e) || !Parse(e) || e->nValueCount == 0) return 0;
    const void *v = e->pValue;
    const uint32_t n = e->nValueCount;
    std::string out;
    // the parsed values must hold n of the VR's size (texts: be texts)
    size_t unit = 0;
    switch (e->nVR) {
    case VR_AS: unit = sizeof(VALUEAGE); break;
    case VR_DA: unit = sizeof(VALUEDATE); break;
    case VR_TM: unit = sizeof(VALUETIME); break;
    case VR_DT: unit = sizeof(VALUEDATETIME); break;
    case VR_OB: case VR_UN: unit = 1; break;
    case VR_OW: case VR_US: case VR_SS: unit = 2; break;
    case VR_AT: case VR_IS: case VR_SL: case VR_UL: case VR_OL: case VR_FL: case VR_OF: unit = 4; break;
    case VR_DS: case VR_FD: case VR_OD: case VR_SV: case VR_UV: case VR_OV: unit = 8; break;
    default: break;
    }
    // The loop indexes by nValueCount, so the parsed block must really hold that many values. The
    // product is formed in 64 bits so that it cannot wrap. A VR in neither list passes here and is
    // refused by the default case of the loop.
    bool covered = unit ? uint64_t(n) * unit <= DicomValuesBytes(v)
                        : !IsStringVR(e->nVR) || DicomValuesLayoutOf(v) == kValuesTexts;
    const char *text = static_cast<const char *>(v);
    // time fractions keep the digits their text has (.09 is not .9)
    std::vector<std::string> digits;
    if (e->nVR == VR_TM || e->nVR == VR_DT) digits = FractionDigits(*this, e);
    static const char kHex[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < n && covered; ++i) {
        if (i) out += '\\';
        switch (e->nVR) {
        case VR_AS: {
            VALUEAGE a = Load<VALUEAGE>(v, i);
            // An age of 45 with unit Y becomes "45 years"; SetConvertValue recognises the unit by
            // these words.
            const char *unit = a.nUnit == 'D' ? "days" : a.nUnit == 'W' ? "weeks" : a.nUnit == 'M' ? "months"
                               : a.nUnit == 'Y' ? "years" : "";
            Append(out, "%u %s", a.nNumber, unit);
            break;
        }
        case VR_AT: {
            uint32_t t = Load<uint32_t>(v, i);
            // The tag 0x00280010 becomes 0028:0010.
            Append(out, "%04X:%04X", t >> 16, t & 0xFFFF);
            break;
        }
        case VR_DA: {
            VALUEDATE d = Load<VALUEDATE>(v, i);
            // The order is month, day, year, so 5 March 2024 is 03/05/2024. SetConvertValue relies
            // on the same order.
            Append(out, "%02u/%02u/%u", d.nMonth, d.nDay, d.nYear);
            break;
        }
        case VR_DS: case VR_FD: case VR_OD: out += Shortest(Load<double>(v, i)); break;
        case VR_FL: case VR_OF: out += Shortest(Load<float>(v, i)); break;
        case VR_DT: {
            VALUEDATETIME t = Load<VALUEDATETIME>(v, i);
            // The offset is printed with its sign, which also separates it from the fraction, as
            // in 03/05/2024  10:15:30.09-500.
            Append(out, "%02u/%02u/%u  %02u:%02u:%02u.%s%+d", t.nMonth, t.nDay, t.nYear, t.nHours, t.nMinutes,
                   t.nSeconds, Fraction(digits, i, t.nFractions).c_str(), t.nOffset);
            break;
        }
        case VR_IS: case VR_SL: Append(out, "%d", Load<int32_t>(v, i)); break;
        case VR_OB: case VR_UN: {
            uint8_t b = Load<uint8_t>(v, i);
            // Two hexadecimal digits per byte, high half first; the default case of
            // SetConvertValue reads them back in base 16.
            out += kHex[b >> 4];
            out += kHex[b & 15];
            break;
        }
        case VR_OW: case VR_US: Append(out, "%u", Load<uint16_t>(v, i)); break;
        case VR_SS: Append(out, "%d", Load<int16_t>(v, i)); break;
        case VR_TM: {
            VALUETIME t = Load<VALUETIME>(v, i);
            Append(out, "%02u:%02u:%02u.%s", t.nHours, t.nMinutes, t.nSeconds, Fraction(digits, i, t.nFractions).c_str());
            break;
        }
        case VR_UL: case VR_OL: Append(out, "%u", Load<uint32_t>(v, i)); break;
        case VR_SV: Append(out, "%lld", static_cast<long long>(Load<int64_t>(v, i))); break;
        case VR_UV: case VR_OV: Append(out, "%llu", static_cast<unsigned long long>(Load<uint64_t>(v, i))); break;
        default:
            if (IsStringVR(e->nVR)) {
                // Unlike the fixed-size values, texts cannot be indexed, so the pointer moves past
                // each text and its NUL to reach the next.
                out += text; // the texts follow each other
                text += std::strlen(text) + 1;
            } else {
                covered = false;
            }
            break;
        }
    }
    // The result now lives in out alone, so the parsed values are released on success and failure
    // alike; v and text must not be used after this.
    FreeValue(e);
    // The size plus its NUL has to fit the 32-bit return value; at 0xFFFFFFFF characters the sum
    // would wrap to 0.
    if (!covered || out.size() >= 0xFFFFFFFFu) return 0;
    if (pszBuffer) std::memcpy(pszBuffer, out.c_str(), out.size() + 1);
    return static_cast<uint32_t>(out.size() + 1);
}

int YDicomDS::SetConvertValue(DICOMELEMENT *e, const char *pszText, uint32_t nCount) {
    if (!e || Foreign(e) || HasChildren(e)) return 0;
    // A count of 0 stores an empty value and needs no text, so it is handled before the test for
    // null.
    if (nCount == 0) return SetBinaryValue(e, nullptr, 0) ? 1 : 0;
    if (!pszText) return 0;
    // a text with fewer values than asked for stores the values it holds
    std::vector<std::string> parts;
    try {
        parts = Split(pszText, nCount);
    } catch (...) {
        return 0;
    }
    // Split gives at least one value for a count above 0, so n runs from 1 to nCount.
    const uint32_t n = static_cast<uint32_t>(parts.size());
    const uint16_t vr = e->nVR;
    if (IsStringVR(vr)) {
        // Builds the layout that SetStringValue is handed here: A\B becomes A, NUL, B, NUL, with a
        // count of 2.
        std::string packed;
        for (auto &p : parts) {
            packed += p;
            packed += '\0';
        }
        SetStringValue(e, packed.data(), n);
        return 1;
    }
    switch (vr) {
    case VR_AS: {
        std::vector<VALUEAGE> a(n);
        for (uint32_t i = 0; i < n; ++i) {
            const std::string &s = parts[i];
            a[i].nNumber = static_cast<uint16_t>(std::strtol(s.c_str(), nullptr, 10));
            // The first letter is left out of the search so that Days and days both match. A text
            // with none of the three words counts as years.
            a[i].nUnit = s.find("ays") != std::string::npos    ? 'D'
                         : s.find("eeks") != std::string::npos  ? 'W'
                         : s.find("onths") != std::string::npos ? 'M'
                                                                : 'Y';
        }
        SetAgeValue(e, a.data(), n);
        return 1;
    }
    case VR_AT: {
        std::vector<uint32_t> t(n);
        for (uint32_t i = 0; i < n; ++i) {
            const char *p = parts[i].c_str();
            char *end = nullptr;
            // Parsing stops at the separator, and end + 1 steps over it: 0028:0010 gives 0x28 and
            // 0x10, joined to 0x00280010. If nothing follows the first number, the element half is
            // 0.
            uint32_t g = static_cast<uint32_t>(std::strtoul(p, &end, 16)) & 0xFFFF;
            uint32_t el = 0;
            if (end && *end) el = static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 16)) & 0xFFFF;
            t[i] = g << 16 | el;
        }
        SetLongValue(e, t.data(), n);
        return 1;
    }
    case VR_DA: case VR_DT: case VR_TM: {
        // numbers separated by one character each; the offset keeps its sign
        auto numbers = [](const std::string &s, int max, bool offset) {
            // The result has exactly max numbers: reading stops at the first piece that is not a
            // number, and the missing ones are filled with 0, so callers can index without a
            // check.
            std::vector<long> out;
            const char *p = s.c_str();
            while (*p && static_cast<int>(out.size()) < max) {
                char *end = nullptr;
                long x = (offset && static_cast<int>(out.size()) == max - 1) ? std::strtol(p, &end, 10)
                                                                            : static_cast<long>(std::strtoul(p, &end, 10));
                if (end == p) break;
                out.push_back(x);
                p = end;
                // One separator is skipped after a number, except right before the offset, whose
                // sign must be left for strtol. From 03/05/2024  10:15:30.09-500 come 3, 5, 2024,
                // 10, 15, 30, 9 and -500.
                if (*p && !(offset && static_cast<int>(out.size()) == max - 1)) ++p;
            }
            out.resize(max, 0);
            return out;
        };
        if (vr == VR_DA) {
            std::vector<VALUEDATE> d(n);
            for (uint32_t i = 0; i < n; ++i) {
                auto x = numbers(parts[i], 3, false);
                // The text has month, day, year, while the structure is filled as year, month,
                // day.
                d[i] = {static_cast<uint16_t>(x[2]), static_cast<uint16_t>(x[0]), static_cast<uint16_t>(x[1])};
            }
            SetDateValue(e, d.data(), n);
        } else {
            // the value's text is built here so that fractions keep their digits
            std::string raw;
            // The longest result is a DT: six numbers of up to 5 digits, a point, 9 digits and an
            // offset of up to 11 characters, 51 in all, so nothing is cut.
            char b[96];
            for (uint32_t i = 0; i < n; ++i) {
                const bool tm = vr == VR_TM;
                auto x = numbers(parts[i], tm ? 4 : 8, !tm);
                std::string fraction = DigitsAfterPoint(parts[i], 0);
                // Without a point the fraction comes from the parsed number, so 10:15:30 is stored
                // as 101530.0.
                if (fraction.empty()) fraction = std::to_string(static_cast<uint32_t>(x[tm ? 3 : 6]));
                if (tm)
                    std::snprintf(b, sizeof b, "%02u%02u%02u.%s", static_cast<uint16_t>(x[0]), static_cast<uint16_t>(x[1]),
                                  static_cast<uint16_t>(x[2]), fraction.substr(0, 9).c_str());
                else
                    std::snprintf(b, sizeof b, "%04u%02u%02u%02u%02u%02u.%s%+d", static_cast<uint16_t>(x[2]),
                                  static_cast<uint16_t>(x[0]), static_cast<uint16_t>(x[1]), static_cast<uint16_t>(x[3]),
                                  static_cast<uint16_t>(x[4]), static_cast<uint16_t>(x[5]), fraction.substr(0, 9).c_str(),
                                  static_cast<int32_t>(x[7]));
                if (i) raw += '\\';
                raw += b;
            }
            SetBinaryValue(e, raw.data(), static_cast<uint32_t>(raw.size()));
        }
        return 1;
    }
    case VR_DS: case VR_FD: case VR_OD: {
        std::vector<double> d(n);
        for (uint32_t i = 0; i < n; ++i) d[i] = std::strtod(parts[i].c_str(), nullptr);
        SetDoubleValue(e, d.data(), n);
        return 1;
    }
    case VR_FL: case VR_OF: {
        std::vector<float> d(n);
        for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<float>(std::strtod(parts[i].c_str(), nullptr));
        SetFloatValue(e, d.data(), n);
        return 1;
    }
    case VR_IS: case VR_SL: case VR_UL: case VR_OL: {
        std::vector<uint32_t> d(n);
        // The wider parse accepts the signed and the unsigned range before narrowing: -1 and
        // 4294967295 both become the bits 0xFFFFFFFF, which suits the signed and unsigned VRs
        // sharing this case.
        for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<uint32_t>(std::strtoll(parts[i].c_str(), nullptr, 10));
        SetLongValue(e, d.data(), n);
        return 1;
    }
    case VR_OW: case VR_US: case VR_SS: {
        std::vector<uint16_t> d(n);
        for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<uint16_t>(std::strtol(parts[i].c_str(), nullptr, 10));
        SetShortValue(e, d.data(), n);
        return 1;
    }
    case VR_SV: case VR_UV: case VR_OV: {
        std::vector<uint64_t> d(n);
        for (uint32_t i = 0; i < n; ++i)
            d[i] = vr == VR_SV ? static_cast<uint64_t>(std::strtoll(parts[i].c_str(), nullptr, 10))
                               : std::strtoull(parts[i].c_str(), nullptr, 10);
        // SetBinaryValue counts bytes, hence eight per value, whereas the typed setters above
        // count values.
        SetBinaryValue(e, d.data(), n * 8);
        return 1;
    }
    // VRs not named above, OB and UN among them, take one byte per value, written in hexadecimal:
    // 0A\FF gives 10 and 255.
    default: {
        std::vector<uint8_t> d(n);
        for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(std::strtoul(parts[i].c_str(), nullptr, 16));
        SetCharValue(e, d.data(), n);
        return 1;
    }
    }
}

// ---- lookups by tag ---------------------------------------------------------------

DICOMELEMENT *YDicomDS::FindUpwards(DICOMELEMENT *e, uint32_t nTag) {
    // Searches the siblings of e, then the level of its parent, and so on up to the root; a null e
    // searches the root alone. This is how an element inside a sequence item finds a value that is
    // given once at the top.
    DICOMLINK *level = e ? Link(e) : nullptr;
    for (;;) {
        DICOMLINK *first = level ? (level->pParent ? level->pParent->pFirstChild : m_Tree.m_pFirst) : m_Tree.m_pFirst;
        // The first match on the nearest level wins, and children of the elements passed are not
        // entered.
        for (DICOMLINK *l = first; l; l = l->pNext)
            if (Elem(l)->nTag == nTag) return Elem(l);
        if (!level || !level->pParent) return nullptr;
        level = level->pParent;
    }
}

// Returns how many values of the caller's kind were delivered, 0 if there are none; a null pBuffer
// just counts. For most VRs nIndex and nCount count values, but for the text VRs below they count
// characters.
uint32_t YDicomDS::FindGetValue(DICOMELEMENT *e, uint32_t nTag, void *pBuffer, uint32_t nIndex, uint32_t nCount,
                                int nKind) {
    if (Foreign(e) || nKind < 0 || nKind > 4) return 0;
    DICOMELEMENT *f = FindUpwards(e, nTag);
    if (!f || HasChildren(f) || f->nLength == 0) return 0;
    // a value the file does not hold whole (cut by its end) is not read
    if (!f->pValueFile || f->nValuePosition < 0 ||
        uint64_t(f->nValuePosition) + f->nLength > f->pValueFile->GetSize())
        return 0;
    const uint16_t vr = f->nVR;
    // These VRs hold numbers as text, so they are split and parsed. With 1\2\3, an index of 1 and
    // a count of 5, the values 2 and 3 are delivered and 2 is returned.
    if (vr == VR_IS || vr == VR_DS) {
        std::string text(f->nLength, '\0');
        if (!ReadRaw(f, text.data(), 0, f->nLength)) return 0;
        text.resize(std::strlen(text.c_str()));
        auto parts = Split(text.c_str(), 0xFFFFFFFFu);
        uint32_t delivered = 0;
        for (uint32_t i = nIndex; i < parts.size() && delivered < nCount; ++i, ++delivered) {
            Trim(parts[i]);
            if (!pBuffer) continue;
            if (vr == VR_IS) Store(pBuffer, nKind, delivered, static_cast<int32_t>(std::strtoll(parts[i].c_str(), nullptr, 10)), 0, false);
            else Store(pBuffer, nKind, delivered, 0, std::strtod(parts[i].c_str(), nullptr), true);
        }
        return delivered;
    }
    switch (vr) {
    case VR_AE: case VR_AS: case VR_CS: case VR_DA: case VR_DT: case VR_LO: case VR_PN: case VR_SH: case VR_TM:
    case VR_UI: case VR_UC: {
        // The index is a character position in the stored text, before the blanks around the
        // values are trimmed.
        if (nIndex >= f->nLength || nCount == 0) return 0;
        std::string text(f->nLength - nIndex, '\0');
        if (!ReadRaw(f, text.data(), nIndex, f->nLength - nIndex)) return 0;
        text.resize(std::strlen(text.c_str()));
        auto parts = Split(text.c_str(), 0xFFFFFFFFu);
        std::string t;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i) t += '\\';
            Trim(parts[i]);
            t += parts[i];
        }
        // The terminator counts as a value and replaces the last character if the text is cut: ABC
        // with a count of 3 gives A, B, 0, with a count of 16 it gives A, B, C, 0. GetTS relies on
        // this for its buffer.
        const uint32_t n = t.size() + 1 > nCount ? nCount : static_cast<uint32_t>(t.size() + 1);
        if (pBuffer)
            for (uint32_t i = 0; i < n; ++i)
                Store(pBuffer, nKind, i, i + 1 == n ? 0 : static_cast<uint8_t>(t[i]), 0, false);
        return n;
    }
    default: break;
    }
    uint32_t unit;
    switch (vr) {
    case VR_US: case VR_OW: case VR_SS: unit = 2; break;
    case VR_UL: case VR_SL: case VR_FL: case VR_AT: case VR_OF: case VR_OL: unit = 4; break;
    case VR_FD: case VR_OD: case VR_SV: case VR_UV: case VR_OV: unit = 8; break;
    // VRs not listed are delivered as single bytes. That includes LT, ST, UT and UR, whose text
    // comes as stored, without trimming or an added terminator.
    default: unit = 1; break;
    }
    // Bytes that do not fill a whole unit are left out: 7 bytes of US are 3 values.
    const uint32_t units = f->nLength / unit;
    if (nIndex >= units) return 0;
    const uint32_t n = std::min(nCount, units - nIndex);
    if (!pBuffer || n == 0) return n;
    std::vector<uint8_t> raw;
    try {
        raw.resize(size_t(n) * unit);
    } catch (...) {
        return 0;
    }
    // The offset and the size stay within nLength, because nIndex + n is at most units, so the
    // 32-bit products cannot overflow.
    if (!ReadRaw(f, raw.data(), nIndex * unit, n * unit)) return 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t *p = raw.data() + size_t(i) * unit;
        switch (vr) {
        case VR_US: case VR_OW: Store(pBuffer, nKind, i, Load<uint16_t>(p, 0), 0, false); break;
        // Loading as a signed type keeps the sign, so the bits 0xFFFF reach a double as -1, while
        // the US case above delivers 65535.
        case VR_SS: Store(pBuffer, nKind, i, Load<int16_t>(p, 0), 0, false); break;
        case VR_UL: case VR_OL: Store(pBuffer, nKind, i, Load<uint32_t>(p, 0), 0, false); break;
        case VR_SL: Store(pBuffer, nKind, i, Load<int32_t>(p, 0), 0, false); break;
        case VR_FL: case VR_OF: Store(pBuffer, nKind, i, 0, Load<float>(p, 0), true); break;
        case VR_FD: case VR_OD: Store(pBuffer, nKind, i, 0, Load<double>(p, 0), true); break;
        case VR_SV: Store(pBuffer, nKind, i, Load<int64_t>(p, 0), 0, false); break;
        case VR_UV: case VR_OV: Store(pBuffer, nKind, i, static_cast<int64_t>(Load<uint64_t>(p, 0)), 0, false); break;
        case VR_AT: {
            // A tag is stored as two 16-bit halves, group first: the bytes 28 00 10 00 give
            // 0x00280010. The two narrow kinds get their value from the element half.
            uint32_t tag = uint32_t(p[0] | p[1] << 8) << 16 | uint32_t(p[2] | p[3] << 8);
            Store(pBuffer, nKind, i, nKind <= 1 ? (tag & 0xFFFF) : tag, 0, false);
            break;
        }
        default: Store(pBuffer, nKind, i, p[0], 0, false); break;
        }
    }
    return n;
}

DICOMELEMENT *YDicomDS::FindSetValue(DICOMELEMENT *e, uint32_t nTag, const void *pValues, uint32_t nCount,
                                     int nKind) {
    if (Foreign(e) || nKind < 0 || nKind > 4) return nullptr;
    DICOMELEMENT *f = nullptr;
    // Looks through the level of e alone, unlike FindGetValue, which climbs; writing must not
    // change an element of the same tag in an enclosing level.
    for (DICOMLINK *l = e ? (e->Link.pParent ? e->Link.pParent->pFirstChild : m_Tree.m_pFirst) : m_Tree.m_pFirst;
         l; l = l->pNext)
        if (Elem(l)->nTag == nTag) {
            f = Elem(l);
            break;
        }
    if (!f) f = InsertElement(e, 0, nTag, GetDefaultVR(e, nTag, 0), 0, ELEMENT_INDEX_MAX);
    if (!f) return nullptr;
    // With a count of 0 the call makes sure that the element exists and leaves a value already
    // there as it is.
    if (nCount == 0) return f;
    if (!pValues) return nullptr;
    const uint16_t vr = f->nVR;
    std::string out;
    try {
        if (vr == VR_IS || vr == VR_DS) {
            for (uint32_t i = 0; i < nCount; ++i) {
                if (i) out += '\\';
                // The number is narrowed to a signed 32-bit value first, so an unsigned 4294967295
                // is written as -1.
                if (vr == VR_IS) out += std::to_string(static_cast<int32_t>(IntOf(pValues, nKind, i)));
                else out += DicomFormatDS(RealOf(pValues, nKind, i));
            }
        } else {
            // The other VRs are packed as binary units in out, so the element gets its new value
            // in one call once the conversion is complete.
            for (uint32_t i = 0; i < nCount; ++i) {
                uint8_t b[8];
                size_t n;
                switch (vr) {
                case VR_US: case VR_OW: case VR_SS: {
                    uint16_t x = static_cast<uint16_t>(IntOf(pValues, nKind, i));
                    std::memcpy(b, &x, n = 2);
                    break;
                }
                case VR_UL: case VR_SL: case VR_OL: {
                    uint32_t x = static_cast<uint32_t>(IntOf(pValues, nKind, i));
                    std::memcpy(b, &x, n = 4);
                    break;
                }
                case VR_FL: case VR_OF: {
                    float x = static_cast<float>(RealOf(pValues, nKind, i));
                    std::memcpy(b, &x, n = 4);
                    break;
                }
                case VR_FD: case VR_OD: {
                    double x = RealOf(pValues, nKind, i);
                    std::memcpy(b, &x, n = 8);
                    break;
                }
                case VR_AT: {
                    uint32_t t = static_cast<uint32_t>(IntOf(pValues, nKind, i));
                    // The reverse of the AT case in FindGetValue: 0x00280010 is written as 28 00
                    // 10 00.
                    b[0] = uint8_t(t >> 16), b[1] = uint8_t(t >> 24), b[2] = uint8_t(t), b[3] = uint8_t(t >> 8);
                    n = 4;
                    break;
                }
                default:
                    // One byte per value also serves text VRs: SetTS passes a UID as characters
                    // with its length as the count.
                    b[0] = static_cast<uint8_t>(IntOf(pValues, nKind, i));
                    n = 1;
                    break;
                }
                out.append(reinterpret_cast<char *>(b), n);
            }
        }
    } catch (...) {
        return nullptr;
    }
    // Longer values are refused before the size is narrowed to the 32-bit length that
    // SetBinaryValue takes.
    if (out.size() > 0x7FFFFFFE) return nullptr;
    return SetBinaryValue(f, out.data(), static_cast<uint32_t>(out.size())) ? f : nullptr;
}
