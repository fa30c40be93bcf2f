// Text on device contexts: logical fonts drawn with the built-in fixed-pitch
// face scaled to the font's cell, text metrics, colours and alignment.
#include "font.h"
#include "gdi.h"
#include "metafile.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace yx::plat {
namespace {

constexpr int kMaxCell = 1024;

// The 8 x 16 font every DC starts with; shared, pinned and not counted as a
// caller's object.
uintptr_t StockFont() {
    static uintptr_t h = [] {
        auto f = std::make_shared<Font>();
        f->lf.lfHeight = kFixedFontHeight;
        f->lf.lfWidth = kFixedFontWidth;
        f->lf.lfWeight = FW_NORMAL;
        f->lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        std::strcpy(f->lf.lfFaceName, "Fixed");
        f->stock = true;
        uintptr_t v = InsertGdiObject(f);
        if (v) LiveCounter(Live::GdiObjects)--;
        return v;
    }();
    return h;
}

std::shared_ptr<Font> FontOf(const Dc &dc) {
    if (dc.font) return dc.font;
    return GetGdiObject<Font>(reinterpret_cast<void *>(StockFont()), GdiKind::Font);
}

std::shared_ptr<Dc> AnyDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

// Glyph pixel (x, y) of a cell of w x h for code c, by nearest pixel.
bool GlyphBit(const uint8_t *glyph, int w, int h, int x, int y) {
    const int gx = x * kFixedFontWidth / w, gy = y * kFixedFontHeight / h;
    return (glyph[gy] >> (7 - gx)) & 1;
}

const uint8_t *Glyph(unsigned char c) {
    if (c < kFixedFontFirst) c = '?';
    return kFixedFontGlyphs[c - kFixedFontFirst];
}

int Ascent(const Font &f) { return f.cellHeight * kFixedFontAscent / kFixedFontHeight; }

// One cell into the DC's bitmap. Caller holds dc.mu.
void DrawCell(Dc &dc, const Font &f, unsigned char c, int left, int top) {
    Bitmap *bm = dc.bitmap.get();
    const uint8_t *glyph = Glyph(c);
    const bool bold = f.lf.lfWeight >= 600;
    const int w = f.cellWidth, h = f.cellHeight;
    const int underline = f.lf.lfUnderline ? std::min(h - 1, Ascent(f) + std::max(1, h / 16) - 1) : -1;
    const int strike = f.lf.lfStrikeOut ? Ascent(f) * 2 / 3 : -1;
    const int y0 = std::max(0, -top), y1 = std::min(h, bm->height - top);
    const int x0 = std::max(0, -left), x1 = std::min(w, bm->width - left);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int px = left + x, py = top + y;
            if (dc.clip && !dc.clip->Contains(px, py)) continue;
            bool on = y == underline || y == strike || GlyphBit(glyph, w, h, x, y);
            if (!on && bold && x > 0) on = GlyphBit(glyph, w, h, x - 1, y);
            if (on)
                bm->Write(px, py, dc.textColor);
            else if (dc.bkMode == OPAQUE)
                bm->Write(px, py, dc.bkColor);
        }
}

} // namespace

HGDIOBJ SelectFont(Dc &dc, std::shared_ptr<Font> font, uintptr_t hFont) {
    std::lock_guard<std::mutex> lock(dc.mu);
    const uintptr_t previous = dc.font ? dc.hFont : StockFont();
    if (font->stock) {
        dc.font.reset();
        dc.hFont = 0;
    } else {
        dc.font = std::move(font);
        dc.hFont = hFont;
    }
    return reinterpret_cast<HGDIOBJ>(previous);
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HFONT CreateFontIndirectA(const LOGFONTA *pLogFont) {
    if (!pLogFont) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // a negative height names the character height; the face has no internal
    // leading, so both name the cell
    const int64_t h = pLogFont->lfHeight == 0 ? kFixedFontHeight : std::abs(static_cast<int64_t>(pLogFont->lfHeight));
    const int64_t w = pLogFont->lfWidth == 0 ? std::max<int64_t>(1, (h * kFixedFontWidth + kFixedFontHeight / 2) /
                                                                          kFixedFontHeight)
                                             : std::abs(static_cast<int64_t>(pLogFont->lfWidth));
    if (h > kMaxCell || w > kMaxCell) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->lf = *pLogFont;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    f->cellHeight = static_cast<int>(h);
    f->cellWidth = static_cast<int>(w);
    uintptr_t v = InsertGdiObject(f);
    return v ? reinterpret_cast<HFONT>(v) : nullptr;
}

YXPLAT_API HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                             DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                             DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = static_cast<BYTE>(bItalic != 0);
    lf.lfUnderline = static_cast<BYTE>(bUnderline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    if (pszFaceName) std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

YXPLAT_API BOOL GetTextMetricsA(HDC hDC, TEXTMETRICA *pMetrics) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || !pMetrics) return FALSE;
    std::shared_ptr<Font> f;
    {
        std::lock_guard<std::mutex> lock(dc->mu);
        f = FontOf(*dc);
    }
    if (!f) return FALSE;
    TEXTMETRICA tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tmHeight = f->cellHeight;
    tm.tmAscent = Ascent(*f);
    tm.tmDescent = f->cellHeight - tm.tmAscent;
    tm.tmAveCharWidth = f->cellWidth;
    tm.tmMaxCharWidth = f->cellWidth;
    tm.tmWeight = f->lf.lfWeight ? f->lf.lfWeight : FW_NORMAL;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = kFixedFontFirst;
    tm.tmLastChar = kFixedFontLast;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    tm.tmUnderlined = f->lf.lfUnderline;
    tm.tmStruckOut = f->lf.lfStrikeOut;
    tm.tmPitchAndFamily = FF_MODERN; // low bit clear: fixed pitch
    tm.tmCharSet = f->lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : f->lf.lfCharSet;
    *pMetrics = tm;
    return TRUE;
}

YXPLAT_API BOOL GetTextExtentPoint32A(HDC hDC, LPCSTR pszString, int nCount, SIZE *pSize) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || !pSize || nCount < 0 || (nCount > 0 && !pszString)) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    std::shared_ptr<Font> f = FontOf(*dc);
    if (!f) return FALSE;
    pSize->cx = static_cast<LONG>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(nCount) * f->cellWidth));
    pSize->cy = f->cellHeight;
    return TRUE;
}

YXPLAT_API BOOL TextOutA(HDC hDC, int x, int y, LPCSTR pszString, int nCount) {
    if (IsMetaDc(hDC)) {
        std::vector<uint16_t> w(pszString ? pszString : "", (pszString ? pszString : "") + (nCount > 0 ? nCount : 0));
        return MetaTextOut(hDC, x, y, 0, nullptr, w.data(), nCount, nullptr);
    }
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    if (!dc) dc = AnyDc(hDC);
    if (!dc || nCount < 0 || (nCount > 0 && !pszString)) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    std::shared_ptr<Font> f = FontOf(*dc);
    if (!f) return FALSE;
    if (!dc->bitmap) return TRUE; // nothing to draw on
    const POINT at = dc->ToDevice(x, y);
    x = at.x, y = at.y;
    const int64_t width = static_cast<int64_t>(nCount) * f->cellWidth;
    int64_t left = x, top = y;
    if ((dc->textAlign & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (dc->textAlign & TA_RIGHT)
        left -= width;
    if ((dc->textAlign & TA_BASELINE) == TA_BASELINE)
        top -= Ascent(*f);
    else if (dc->textAlign & TA_BOTTOM)
        top -= f->cellHeight;
    const int64_t bw = dc->bitmap->width, bh = dc->bitmap->height;
    if (top >= bh || top + f->cellHeight <= 0) return TRUE;
    for (int i = 0; i < nCount; ++i) {
        const int64_t cx = left + static_cast<int64_t>(i) * f->cellWidth;
        if (cx >= bw) break;
        if (cx + f->cellWidth <= 0) continue;
        DrawCell(*dc, *f, static_cast<unsigned char>(pszString[i]), static_cast<int>(cx), static_cast<int>(top));
    }
    return TRUE;
}

YXPLAT_API COLORREF SetTextColor(HDC hDC, COLORREF crColor) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetTextColor, {static_cast<int>(crColor)});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return CLR_INVALID;
    std::lock_guard<std::mutex> lock(dc->mu);
    return std::exchange(dc->textColor, crColor & 0xFFFFFF);
}

YXPLAT_API COLORREF SetBkColor(HDC hDC, COLORREF crColor) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetBkColor, {static_cast<int>(crColor)});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return CLR_INVALID;
    std::lock_guard<std::mutex> lock(dc->mu);
    return std::exchange(dc->bkColor, crColor & 0xFFFFFF);
}

YXPLAT_API int SetBkMode(HDC hDC, int nMode) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetBkMode, {nMode});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || (nMode != TRANSPARENT && nMode != OPAQUE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(dc->mu);
    return std::exchange(dc->bkMode, nMode);
}

YXPLAT_API UINT SetTextAlign(HDC hDC, UINT uAlign) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetTextAlign, {static_cast<int>(uAlign)});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return GDI_ERROR;
    std::lock_guard<std::mutex> lock(dc->mu);
    return std::exchange(dc->textAlign, uAlign);
}
