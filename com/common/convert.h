// Small conversions every server needs, kept free of the libraries below.
#pragma once

#include <yx/yxcom.h>

#include <string>

namespace yxcom {

// View perspectives 4, 5, 7 and 8 show the bitmap turned a quarter.
inline bool TurnedPerspective(int vp) { return vp == 4 || vp == 5 || vp == 7 || vp == 8; }

// A BSTR as the libraries' text: characters past Latin-1 become '?'.
inline std::string AnsiText(BSTR s) {
    std::string out;
    for (size_t i = 0; s && s[i]; ++i) out += static_cast<char>(s[i] < 0x100 ? s[i] : '?');
    return out;
}

} // namespace yxcom
