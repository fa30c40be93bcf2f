// Member lines as the command-line hosts take them: words separated by
// blanks, quotes keeping blanks (and marking text), and each word's value
// as a script would pass it.
#pragma once

#include <yx/yxcom.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace yxlines {

inline std::u16string U16(const std::string &s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) cp = c & (0x3F >> extra);
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

struct Word {
    std::string text;
    bool quoted;
};

inline bool Split(const std::string &line, std::vector<Word> *words) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"' || line[i] == '\'') {
            const char q = line[i];
            const size_t end = line.find(q, i + 1);
            if (end == std::string::npos) return false;
            words->push_back({line.substr(i + 1, end - i - 1), true});
            i = end + 1;
            continue;
        }
        size_t end = line.find_first_of(" \t", i);
        if (end == std::string::npos) end = line.size();
        words->push_back({line.substr(i, end - i), false});
        i = end;
    }
    return true;
}

// bytes:HEX as an array of bytes (a script's byte array), null when the
// digits are not whole bytes.
inline bool ByteArray(const std::string &text, VARIANT *v) {
    if (text.compare(0, 6, "bytes:") != 0) return false;
    const std::string hex = text.substr(6);
    if (hex.size() % 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(hex.size() / 2));
    if (!sa) return false;
    for (size_t i = 0; i < hex.size() / 2; ++i)
        static_cast<uint8_t *>(sa->pvData)[i] = static_cast<uint8_t>(std::strtoul(hex.substr(i * 2, 2).c_str(), nullptr, 16));
    v->vt = VT_ARRAY | VT_UI1;
    v->parray = sa;
    return true;
}

// Integers, decimals, true/false, bytes:HEX; quoted words and any other word are text.
inline VARIANT Value(const Word &w) {
    VARIANT v;
    VariantInit(&v);
    if (!w.quoted) {
        if (ByteArray(w.text, &v)) return v;
        if (w.text == "true" || w.text == "false") {
            v.vt = VT_BOOL;
            v.boolVal = w.text == "true" ? VARIANT_TRUE : VARIANT_FALSE;
            return v;
        }
        char *end = nullptr;
        const long long n = std::strtoll(w.text.c_str(), &end, 0);
        // hexadecimal is a 32-bit pattern, as &H800A0001 is in a script
        const bool hex = w.text.size() > 2 && w.text[0] == '0' && (w.text[1] == 'x' || w.text[1] == 'X');
        if (!w.text.empty() && *end == 0 && n >= INT32_MIN && (n <= INT32_MAX || (hex && n <= 0xFFFFFFFFll))) {
            v.vt = VT_I4;
            v.lVal = static_cast<LONG>(static_cast<uint32_t>(n));
            return v;
        }
        const double d = std::strtod(w.text.c_str(), &end);
        if (!w.text.empty() && *end == 0) {
            v.vt = VT_R8;
            v.dblVal = d;
            return v;
        }
    }
    const std::u16string s = U16(w.text);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return v;
}

} // namespace yxlines
