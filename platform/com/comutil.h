// Helpers shared by the COM layer's sources.
#pragma once

#include <yx/yxcom.h>

#include <cstdint>
#include <string>

namespace yx::com {

std::string Utf8(const OLECHAR *w, size_t n);
inline std::string Utf8(const OLECHAR *w) { return Utf8(w, w ? std::char_traits<char16_t>::length(w) : 0); }
std::u16string Utf16(const std::string &s);
// Appends one code point, as a surrogate pair past U+FFFF.
inline void PushUtf16(std::u16string &w, uint32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        w.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        w.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        w.push_back(static_cast<char16_t>(c));
    }
}
BSTR AllocBstr(const std::u16string &s);
BSTR AllocBstr(const std::string &s); // from UTF-8
std::u16string Lower(const OLECHAR *s);
inline char16_t LowerChar(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? static_cast<char16_t>(c + 32) : c;
}
// Equal without regard to case (as Lower compares), without making copies.
inline bool SameNoCase(const std::u16string &a, const OLECHAR *b) {
    size_t i = 0;
    for (; b && b[i]; ++i)
        if (i >= a.size() || LowerChar(a[i]) != LowerChar(b[i])) return false;
    return i == a.size();
}
// Date serials (days since 30 December 1899, time in the fraction) to and
// from calendar parts; false outside 1 January 100 .. 31 December 9999.
bool DateFromParts(int y, int mo, int d, int h, int mi, int s, double *out);
bool PartsFromDate(double date, int *y, int *mo, int *d, int *h, int *mi, int *s);
// Days since 1 January 1970 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d);
void CivilFromDays(int64_t z, int *y, int *m, int *d);
// Writes bytes to path through a temporary file renamed over it.
bool SaveFileAtomic(const std::string &path, const std::string &bytes);
// The loaded module (its absolute path) that holds address, or "".
std::string ModulePathOf(const void *address);

} // namespace yx::com

// What a font is made of, read through IFont (false when it cannot be read).
struct YxComFontParts {
    std::u16string name;
    CY size{};
    SHORT weight = 400, charset = 0;
    bool italic = false, underline = false, strike = false;
};
struct IFont;
bool YxComReadFont(IFont *font, YxComFontParts *out);

// A picture's saved form (empty for an empty picture) and a picture from
// it; DISP_E_BADVARTYPE for an object that is not a picture.
HRESULT YxComPictureBytes(IUnknown *pic, std::string *out);
HRESULT YxComPictureFromBytes(const std::string &bytes, IDispatch **out);
