// Small conversions every server needs, kept free of the libraries below.
#pragma once

#include <yx/yxcom.h>

#include <cstring>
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

// The libraries' ANSI text as a new BSTR, through the system code page; a
// null or empty text gives an empty BSTR (null only without memory).
inline BSTR AnsiBstr(const char *s) {
    if (!s || !*s) return SysAllocString(u"");
    const int n = static_cast<int>(std::strlen(s));
    std::u16string w(static_cast<size_t>(n), u'\0');
    const int got = MultiByteToWideChar(CP_ACP, 0, s, n, reinterpret_cast<WCHAR *>(w.data()), n);
    return SysAllocStringLen(w.data(), static_cast<UINT>(got > 0 ? got : 0));
}

// A palette entry as an OLE_COLOR, and one set from an OLE_COLOR (system
// colours resolved): false, and the entry untouched, when it does not translate.
inline OLE_COLOR EntryColor(const RGBQUAD &q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }
inline bool PutEntryColor(RGBQUAD *q, OLE_COLOR v) {
    COLORREF c = 0;
    if (FAILED(OleTranslateColor(v, nullptr, &c))) return false;
    *q = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
    return true;
}

} // namespace yxcom
