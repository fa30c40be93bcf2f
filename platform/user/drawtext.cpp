// Text in rectangles, focus frames, system colour brushes, rectangle
// arithmetic and the work area: the drawing helpers of dialogs and controls.
#include "controls.h"
#include "../gdi/gdi.h"
#include "../gdi/metafile.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace yx::plat {
namespace {

struct Line {
    std::string text;
    int underline = -1; // index in text of the prefixed character
};

// Takes the '&' prefixes out of a line; "&&" is one '&'.
Line StripPrefix(const std::string &s, bool prefix) {
    Line out;
    if (!prefix) {
        out.text = s;
        return out;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != '&' && out.underline < 0) out.underline = static_cast<int>(out.text.size());
        }
        out.text += s[i];
    }
    return out;
}

int Width(HDC dc, const std::string &s) {
    SIZE sz{0, 0};
    if (!s.empty()) GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &sz);
    return sz.cx;
}

// Tab stops every `tab` pixels from the start of the line (0: a tab is a
// character like any other); `each` gets the runs between tabs and where
// they start. Answers the line's width.
template <class F> int Runs(HDC dc, const std::string &s, int tab, F each) {
    if (tab <= 0) {
        each(0, s);
        return Width(dc, s);
    }
    int x = 0;
    size_t start = 0;
    for (;;) {
        const size_t t = s.find('\t', start);
        const std::string run = s.substr(start, t == std::string::npos ? std::string::npos : t - start);
        if (!run.empty()) each(x, run);
        x += Width(dc, run);
        if (t == std::string::npos) return x;
        x = (x / tab + 1) * tab;
        start = t + 1;
    }
}

int Width(HDC dc, const std::string &s, int tab) {
    return Runs(dc, s, tab, [](int, const std::string &) {});
}

// Breaks a paragraph at blanks so that each line fits width (a word longer
// than the width is a line of its own).
void Wrap(HDC dc, const std::string &para, int width, int tab, std::vector<std::string> &out) {
    size_t start = 0;
    while (start <= para.size()) {
        size_t end = start, lastFit = std::string::npos;
        for (;;) {
            size_t blank = para.find(' ', end);
            size_t wordEnd = blank == std::string::npos ? para.size() : blank;
            if (Width(dc, para.substr(start, wordEnd - start), tab) > width && lastFit != std::string::npos) break;
            lastFit = wordEnd;
            if (blank == std::string::npos) break;
            end = blank + 1;
        }
        out.push_back(para.substr(start, lastFit - start));
        start = lastFit + 1;
        while (start < para.size() && para[start] == ' ') ++start;
        if (lastFit >= para.size()) break;
    }
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API int DrawTextA(HDC hDC, LPCSTR pszText, int nCount, RECT *pRect, UINT uFormat) {
    if (!hDC || !pRect || !pszText) return 0;
    LogBlt(YX_GDILOG_DRAWTEXT, hDC, pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top,
           nullptr, 0, 0, 0, 0, uFormat, 0);
    const std::string all(pszText, nCount < 0 ? strlen(pszText) : static_cast<size_t>(nCount));
    const bool prefix = !(uFormat & DT_NOPREFIX);
    const int width = pRect->right - pRect->left;
    // paragraphs, then lines
    std::vector<std::string> raw;
    TEXTMETRICA tm{};
    GetTextMetricsA(hDC, &tm);
    const int lineH = tm.tmHeight;
    // tab stops every eight average characters
    const int tab = uFormat & DT_EXPANDTABS ? 8 * std::max<int>(1, tm.tmAveCharWidth) : 0;
    if (uFormat & DT_SINGLELINE) {
        std::string one;
        for (char c : all)
            if (c != '\r' && c != '\n') one += c;
        raw.push_back(one);
    } else {
        size_t start = 0;
        for (;;) {
            size_t nl = all.find('\n', start);
            std::string para = all.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!para.empty() && para.back() == '\r') para.pop_back();
            if (uFormat & DT_WORDBREAK)
                Wrap(hDC, para, width, tab, raw);
            else
                raw.push_back(para);
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    std::vector<Line> lines;
    int maxW = 0;
    for (const std::string &r : raw) {
        lines.push_back(StripPrefix(r, prefix));
        maxW = std::max(maxW, Width(hDC, lines.back().text, tab));
    }
    const int total = lineH * static_cast<int>(lines.size());
    if (uFormat & DT_CALCRECT) {
        pRect->right = pRect->left + maxW;
        pRect->bottom = pRect->top + total;
        return total;
    }
    int y = pRect->top;
    if (uFormat & DT_SINGLELINE) {
        if (uFormat & DT_VCENTER) y = pRect->top + (pRect->bottom - pRect->top - lineH) / 2;
        else if (uFormat & DT_BOTTOM) y = pRect->bottom - lineH;
    }
    const UINT oldAlign = SetTextAlign(hDC, TA_LEFT | TA_TOP);
    const COLORREF ink = SetTextColor(hDC, 0);
    SetTextColor(hDC, ink);
    for (const Line &l : lines) {
        const int w = Width(hDC, l.text, tab);
        int x = pRect->left;
        if (uFormat & DT_CENTER) x = pRect->left + (width - w) / 2;
        else if (uFormat & DT_RIGHT) x = pRect->right - w;
        Runs(hDC, l.text, tab, [&](int at, const std::string &run) {
            if (uFormat & DT_NOCLIP)
                TextOutA(hDC, x + at, y, run.data(), static_cast<int>(run.size()));
            else
                ExtTextOutA(hDC, x + at, y, ETO_CLIPPED, pRect, run.data(), static_cast<UINT>(run.size()), nullptr);
        });
        if (l.underline >= 0) {
            const int ux = x + Width(hDC, l.text.substr(0, static_cast<size_t>(l.underline)), tab);
            const int uw = Width(hDC, l.text.substr(static_cast<size_t>(l.underline), 1));
            RECT u{ux, y + tm.tmAscent + 1, ux + uw, y + tm.tmAscent + 2};
            if (!(uFormat & DT_NOCLIP)) IntersectRect(&u, &u, pRect);
            if (HBRUSH b = CreateSolidBrush(ink)) {
                FillRect(hDC, &u, b);
                DeleteObject(reinterpret_cast<HGDIOBJ>(b));
            }
        }
        y += lineH;
    }
    SetTextAlign(hDC, oldAlign);
    return total;
}

// Every other pixel of the frame, counted from the top-left corner, is
// inverted.
YXPLAT_API BOOL DrawFocusRect(HDC hDC, const RECT *pRect) {
    if (!hDC || !pRect) return FALSE;
    const RECT r = *pRect;
    if (r.right <= r.left || r.bottom <= r.top) return TRUE;
    // a frame far larger than any device (a script's sizes) is drawn where the
    // clip box can show it, a pixel of margin around; the phase of the dots
    // still counts from its own corner
    const bool huge = static_cast<int64_t>(r.right) - r.left + (static_cast<int64_t>(r.bottom) - r.top) > 1 << 16;
    RECT v = r;
    if (huge) {
        RECT cb{};
        if (GetClipBox(hDC, &cb) == RGN_ERROR) return TRUE;
        v = RECT{std::max<LONG>(r.left, YxSatSub(cb.left, 1)), std::max<LONG>(r.top, YxSatSub(cb.top, 1)),
                 std::min<LONG>(r.right, YxSatAdd(cb.right, 1)), std::min<LONG>(r.bottom, YxSatAdd(cb.bottom, 1))};
        if (v.right <= v.left || v.bottom <= v.top) return TRUE;
    }
    auto odd = [&](int x, int y) { return ((static_cast<int64_t>(x) - r.left) + (static_cast<int64_t>(y) - r.top)) & 1; };
    const int lastX = r.right - 1, lastY = r.bottom - 1;
    // Where logical units are pixels, the dots go as one region, a row at
    // a time; a recording DC keeps a record per dot.
    if ((huge || static_cast<int64_t>(r.right) - r.left + (static_cast<int64_t>(r.bottom) - r.top) <= 1 << 16) &&
        !yx::plat::IsMetaDc(hDC) && GetMapMode(hDC) == MM_TEXT) {
        yx::plat::Region dots;
        std::vector<int> xs;
        for (int y = v.top; y < v.bottom; ++y) {
            xs.clear();
            if (y == r.top || y == lastY) {
                for (int x = v.left + (odd(v.left, y) ? 1 : 0); x < v.right; x += 2) {
                    xs.push_back(x), xs.push_back(x + 1);
                    if (x > INT_MAX - 2) break;
                }
            } else {
                if (v.left == r.left && !odd(r.left, y)) xs.push_back(r.left), xs.push_back(r.left + 1);
                if (v.right == r.right && lastX > r.left && !odd(lastX, y)) xs.push_back(lastX), xs.push_back(r.right);
            }
            dots.AppendRows(y, y + 1, xs.data(), xs.size());
        }
        yx::plat::InvertLogicalRegion(hDC, dots);
        return TRUE;
    }
    auto dot = [&](int x, int y) {
        if (odd(x, y)) return;
        RECT p{x, y, x + 1, y + 1};
        InvertRect(hDC, &p);
    };
    for (int x = v.left; x < v.right; ++x) {
        if (v.top == r.top) dot(x, r.top);
        if (v.bottom == r.bottom && lastY > r.top) dot(x, lastY);
    }
    for (int y = std::max(v.top, r.top + 1); y < std::min(v.bottom, lastY); ++y) {
        if (v.left == r.left) dot(r.left, y);
        if (v.right == r.right && lastX > r.left) dot(lastX, y);
    }
    return TRUE;
}

// One brush per colour for the life of the process, as the system keeps
// them; deleting one does no harm to the next caller (a new one is made).
YXPLAT_API HBRUSH GetSysColorBrush(int nIndex) {
    static std::mutex mu;
    static auto *brushes = new std::map<int, HBRUSH>; // never destroyed: used by library destructors
    std::lock_guard<std::mutex> lock(mu);
    HBRUSH &b = (*brushes)[nIndex];
    LOGBRUSH lb{};
    if (!b || GetObjectA(reinterpret_cast<HGDIOBJ>(b), sizeof lb, &lb) == 0)
        b = CreateSolidBrush(GetSysColor(nIndex));
    return b;
}

YXPLAT_API BOOL SetRect(RECT *pRect, int left, int top, int right, int bottom) {
    if (!pRect) return FALSE;
    *pRect = RECT{left, top, right, bottom};
    return TRUE;
}

YXPLAT_API BOOL SetRectEmpty(RECT *pRect) { return SetRect(pRect, 0, 0, 0, 0); }

YXPLAT_API BOOL IsRectEmpty(const RECT *pRect) {
    return !pRect || pRect->right <= pRect->left || pRect->bottom <= pRect->top;
}

YXPLAT_API BOOL InflateRect(RECT *pRect, int dx, int dy) {
    if (!pRect) return FALSE;
    pRect->left = YxSatSub(pRect->left, dx), pRect->right = YxSatAdd(pRect->right, dx);
    pRect->top = YxSatSub(pRect->top, dy), pRect->bottom = YxSatAdd(pRect->bottom, dy);
    return TRUE;
}

YXPLAT_API BOOL OffsetRect(RECT *pRect, int dx, int dy) {
    if (!pRect) return FALSE;
    // rectangles may carry edges a script chose: clamp rather than wrap
    YxSatOffsetRect(pRect, dx, dy);
    return TRUE;
}

YXPLAT_API BOOL PtInRect(const RECT *pRect, POINT pt) {
    return pRect && pt.x >= pRect->left && pt.x < pRect->right && pt.y >= pRect->top && pt.y < pRect->bottom;
}

YXPLAT_API BOOL IntersectRect(RECT *pDst, const RECT *pSrc1, const RECT *pSrc2) {
    if (!pDst || !pSrc1 || !pSrc2) return FALSE;
    RECT r{std::max(pSrc1->left, pSrc2->left), std::max(pSrc1->top, pSrc2->top),
           std::min(pSrc1->right, pSrc2->right), std::min(pSrc1->bottom, pSrc2->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        *pDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *pDst = r;
    return TRUE;
}

YXPLAT_API BOOL EqualRect(const RECT *pRect1, const RECT *pRect2) {
    return pRect1 && pRect2 && pRect1->left == pRect2->left && pRect1->top == pRect2->top &&
           pRect1->right == pRect2->right && pRect1->bottom == pRect2->bottom;
}

YXPLAT_API BOOL UnionRect(RECT *pDst, const RECT *pSrc1, const RECT *pSrc2) {
    if (!pDst || !pSrc1 || !pSrc2) return FALSE;
    const bool e1 = IsRectEmpty(pSrc1), e2 = IsRectEmpty(pSrc2);
    if (e1 && e2) {
        *pDst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (e1) *pDst = *pSrc2;
    else if (e2) *pDst = *pSrc1;
    else
        *pDst = RECT{std::min(pSrc1->left, pSrc2->left), std::min(pSrc1->top, pSrc2->top),
                     std::max(pSrc1->right, pSrc2->right), std::max(pSrc1->bottom, pSrc2->bottom)};
    return TRUE;
}

YXPLAT_API BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT fWinIni) {
    if (uiAction != SPI_GETWORKAREA || !pvParam) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int h = GetSystemMetrics(SM_CYSCREEN);
    *static_cast<RECT *>(pvParam) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), std::max(0, h - 40)};
    return TRUE;
}
