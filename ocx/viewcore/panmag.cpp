/*
 * Turns client values into the arguments that the pan window and magnifier calls of the display
 * library take, and reads window positions back in scale units. ReadVariantBytes leaves memory
 * locked or an array accessed until ReleaseVariantBytes gets the same struct, so the two calls
 * must be paired. PanTo rewrites the core's destination rectangles, which UpdatePanWindow passes
 * on. StartMagGlass hands over the colour table that MagMask keeps locked.
 */
#include "panmag.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace yxview {

VariantBytes ReadVariantBytes(const VARIANT &v) {
    VariantBytes b;
    const VARTYPE vt = v.vt;
    SAFEARRAY *sa = nullptr;
    if (vt == (VT_ARRAY | VT_UI1) || vt == (VT_ARRAY | VT_I1)) sa = v.parray;
    if ((vt == (VT_BYREF | VT_ARRAY | VT_UI1) || vt == (VT_BYREF | VT_ARRAY | VT_I1)) && v.pparray) sa = *v.pparray;
    if (sa) {
        LONG lo = 0, hi = -1;
        void *data = nullptr;
        // The access call comes last in the chain, so a failed check before it returns with
        // nothing left to release.
        if (SafeArrayGetDim(sa) != 1 || SafeArrayGetElemsize(sa) != 1 || FAILED(SafeArrayGetLBound(sa, 1, &lo)) ||
            FAILED(SafeArrayGetUBound(sa, 1, &hi)) || FAILED(SafeArrayAccessData(sa, &data)))
            return b;
        b.array = sa;
        b.data = static_cast<const BYTE *>(data);
        // Bounds are inclusive: 0 to 3 gives 4 bytes.
        b.count = hi - lo + 1;
        return b;
    }
    const BSTR s = vt == VT_BSTR ? v.bstrVal : vt == (VT_BYREF | VT_BSTR) && v.pbstrVal ? *v.pbstrVal : nullptr;
    // Other types, and array types whose pointer is null, end here with an empty result.
    if (vt != VT_BSTR && vt != (VT_BYREF | VT_BSTR)) return b;
    const UINT len = SysStringLen(s);
    // the system code page, which is UTF-8 here
    std::string text;
    for (UINT i = 0; i < len; ++i) {
        uint32_t c = s[i];
        // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600. The extra increment of i skips the second half.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            // Shifts bind tighter than the OR: 0xE9 gives C3 A9.
            text += static_cast<char>(0xC0 | c >> 6), text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | c >> 12), text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | c >> 18), text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    const int n = static_cast<int>(text.size());
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(n) + 1);
    if (!mem) return b;
    auto *p = static_cast<char *>(GlobalLock(mem));
    std::memcpy(p, text.c_str(), static_cast<size_t>(n) + 1);
    b.copy = mem;
    b.data = reinterpret_cast<const BYTE *>(p);
    // The terminator counts, so "AB" gives 3 and a null or empty string gives 1.
    b.count = n + 1;
    return b;
}

// Only the access to a safe array ends here; the array itself is not destroyed. The final reset
// makes a second call do nothing.
void ReleaseVariantBytes(VariantBytes &b) {
    if (b.copy) {
        GlobalUnlock(b.copy);
        GlobalFree(b.copy);
    }
    if (b.array) SafeArrayUnaccessData(b.array);
    b = VariantBytes{};
}


uint32_t PanPaintFlags(int palette, int bitonal, int scaling, int dither) {
    uint32_t f = Y_GetDisplayMode();
    switch (palette) {
    case 1: f |= 0x80; break;
    case 2: f = (f & ~0x80u) | 0x100; break;
    case 3: f |= 0x180; break;
    default: f &= ~0x80u; break;
    }
    // Both bits are cleared first, so a mode that had 0x40 ends with 0x10 alone when bitonal is 2.
    // Scaling treats its two bits the same way.
    f = (f & ~0x50u) | (bitonal == 1 ? 0x40 : bitonal == 2 ? 0x10 : 0);
    f = (f & ~0x600u) | (scaling == 1 ? 0x200 : scaling == 2 ? 0x400 : 0);
    if (dither == 1) f &= ~0x01u;
    else f |= 0x21;
    return f;
}

FLOAT PanWindowEdge(HWND pan, ViewCore &core, int edge, FLOAT stored) {
    RECT r{};
    if (!pan || !GetWindowRect(pan, &r)) return stored;
    // Bit 0 of edge picks the vertical axis and 2 or more means a size, so 3 converts the height.
    const LONG v[4] = {r.left, r.top, YxSatWidth(&r), YxSatHeight(&r)};
    return static_cast<FLOAT>(core.PixelsToScale(v[edge & 3], edge >= 2, (edge & 1) != 0));
}

void MovePanWindow(HWND pan, ViewCore &core, bool vertical, FLOAT v) {
    RECT r{};
    if (!pan || !GetWindowRect(pan, &r)) return;
    // The current rectangle supplies the other coordinate, so a move along one axis keeps the
    // position on the other.
    const int to = core.ScaleToPixels(v, false, vertical);
    SetWindowPos(pan, nullptr, vertical ? r.left : to, vertical ? to : r.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int UpdatePanWindow(HWND pan, struct_YORL_Bitmap *bitmap, uint32_t flags, COLORREF rect, const char16_t *title,
                    const ViewCore &core) {
    if (!pan) return 1;
    char text[256] = {};
    // Stops after 255 characters; the zeroed buffer then still ends in a terminator.
    for (size_t i = 0; title && title[i] && i + 1 < sizeof text; ++i) text[i] = static_cast<char>(title[i]);
    return Y_UpdatePanWindow(pan, bitmap, flags, rect, text, &core.rect[kDst]);
}

void PanTo(ViewCore &core, const RECT &moved, double zoomPercent, LONG *px, LONG *py) {
    RECT &d = core.rect[kDst];
    // The size is taken before d, a reference into the core, is overwritten below.
    const LONG dw = YxSatWidth(&d), dh = YxSatHeight(&d);
    LONG x = YxSatFromDouble(moved.left * zoomPercent * 0.01, nullptr);
    LONG y = YxSatFromDouble(moved.top * zoomPercent * 0.01, nullptr);
    // With a picture 1000 wide and a view of 300, x stays within 0 to 699. The inner max keeps the
    // upper limit from going below 0 when the view is larger than the picture, as clamp needs
    // ordered limits.
    x = std::clamp<LONG>(x, 0, std::max<LONG>(0, YxSatSub(YxSatSub(dw, core.view[0]), 1)));
    y = std::clamp<LONG>(y, 0, std::max<LONG>(0, YxSatSub(YxSatSub(dh, core.view[1]), 1)));
    d = RECT{-x, -y, -x + dw, -y + dh};
    core.rect[kDstClip] = d;
    *px = x;
    *py = y;
}

// Blocks are 8 by 8 pixels, numbered row by row, and first and last are opposite corners of a
// block rectangle. For a 20 by 10 bitmap (3 by 2 blocks), 1 to 5 covers 4 blocks: 1 plane byte and
// (8 + 4) * (8 + 2) = 120 colours, or 480 bytes.
bool MagBuffersFit(const struct_YORL_Bitmap *b, LONG planeBytes, LONG colourBytes, LONG first, LONG last) {
    if (!b || !(b->uFlags & 1)) return false;
    const int64_t across = (static_cast<int64_t>(b->nWidth) + 7) / 8, down = (static_cast<int64_t>(b->nHeight) + 7) / 8;
    // A bitmap of zero width or height has no blocks and is refused here, before the divisions by
    // across.
    if (first < 0 || last < first || last >= across * down) return false;
    const int64_t bx0 = first % across, bx1 = last % across, by0 = first / across, by1 = last / across;
    // In that bitmap, 2 to 3 would run from column 2 back to column 0, which is no rectangle.
    if (bx1 < bx0) return false;
    const int64_t blocks = (bx1 - bx0 + 1) * (by1 - by0 + 1);
    if ((blocks + 7) / 8 > planeBytes) return false;
    int64_t pixels = 0;
    for (int64_t by = by0; by <= by1; ++by)
        for (int64_t bx = bx0; bx <= bx1; ++bx)
            pixels += std::min<int64_t>(8, b->nWidth - bx * 8) * std::min<int64_t>(8, b->nHeight - by * 8);
    return pixels * 4 <= colourBytes;
}

void MagMask::Free() {
    if (m_mem) {
        GlobalUnlock(m_mem);
        GlobalFree(m_mem);
    }
    m_mem = nullptr;
    m_colors = nullptr;
}

// The old table goes first, so its colours are lost even when the new allocation fails. GHND
// zeroes the memory, so new entries start at 0.
int MagMask::Resize(int n) {
    Free();
    if (n <= 0) return 1;
    m_count = n;
    m_mem = GlobalAlloc(GHND, sizeof(COLORREF) * static_cast<size_t>(n));
    m_colors = m_mem ? static_cast<COLORREF *>(GlobalLock(m_mem)) : nullptr;
    return m_colors ? 1 : -1;
}

int MagMask::Get(int i, COLORREF *c) const {
    // This test must precede the range test, because m_count can outlive the table.
    if (!m_colors) return -1;
    if (i < 0 || i >= m_count) return -13;
    *c = m_colors[i];
    return 1;
}

int MagMask::Put(int i, COLORREF c) {
    if (!m_colors) return -1;
    if (i < 0 || i >= m_count) return -13;
    m_colors[i] = c;
    return 1;
}

int StartMagGlass(HWND wnd, struct_YORL_Bitmap *bitmap, const RECT &dst, const MagSettings &s, uint32_t paintFlags,
                  const MagMask &mask, bool maskFlags, MAGGLASSCALLBACKEXT callback, void *user) {
    if (!wnd) return -13;
    // UsedCount, unlike Count, is 0 whenever Colors is null, so pointer and count agree.
    return Y_StartMagGlassExt(wnd, bitmap, &dst, s.width, s.height, s.zoom, s.pen, s.cursor, s.back, s.ellipse,
                              s.border, s.threeD, paintFlags, mask.Colors(), mask.UsedCount(), maskFlags ? 2 : 1,
                              s.crosshair, s.ignoreRgn, s.centre, callback, user);
}

} // namespace yxview
