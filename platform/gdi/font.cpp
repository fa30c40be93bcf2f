// Text on device contexts: logical fonts, drawn with an outline face
// (font_engine.h) or with the built-in fixed-pitch face scaled to the
// font's cell; text metrics, extents, widths, colours and alignment.
#include "font.h"
#include "font_engine.h"
#include "gdi.h"
#include "metafile.h"
#include "path.h"
#include "rows.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <utility>

namespace yx::plat {
namespace {

// Largest cell side, in pixels, that CreateFontIndirectA accepts for the built-in face.
constexpr int kMaxCell = 1024;

// The 8 x 16 font every DC starts with; shared, pinned and not counted as a
// caller's object.
uintptr_t StockFont() {
    // The static runs the lambda once, even when several threads arrive together. If insertion
    // fails, the zero handle is kept from then on.
    static uintptr_t h = [] {
        auto f = std::make_shared<Font>();
        f->lf.lfHeight = kFixedFontHeight;
        f->lf.lfWidth = kFixedFontWidth;
        f->lf.lfWeight = FW_NORMAL;
        f->lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        std::strcpy(f->lf.lfFaceName, "Fixed");
        f->stock = true;
        uintptr_t v = InsertGdiObject(f);
        // Takes the stock font back out of the count of live objects; done just when there is a
        // handle, as otherwise nothing was inserted.
        if (v) LiveCounter(Live::GdiObjects)--;
        return v;
    }();
    return h;
}

// A DC with no font of its own means the stock font, which is how SelectFont stores it. The result
// can be null when the stock font could not be made, so callers test it.
std::shared_ptr<Font> FontOf(const Dc &dc) {
    if (dc.font) return dc.font;
    return GetGdiObject<Font>(reinterpret_cast<void *>(StockFont()), GdiKind::Font);
}

std::shared_ptr<Dc> AnyDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

// Computes a * b / c rounded to nearest, halves away from zero: 7 * 1 / 2 gives 4 and -7 * 1 / 2
// gives -4. The signs are moved to the numerator first because integer division cuts towards zero.
// A zero divisor gives 0.
int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    int64_t n = a * b;
    if (c < 0) n = -n, c = -c;
    return n >= 0 ? (n + c / 2) / c : -((-n + c / 2) / c);
}

// Device lengths back to logical ones (magnitudes).
int LogX(const Dc &dc, int64_t v) {
    if (dc.mapMode == MM_TEXT) return static_cast<int>(v);
    // The scale is window over viewport: extents of 1000 and 100 turn 12 pixels into 120 units. An
    // extent may be negative to flip an axis, so the size is taken without its sign. A zero
    // viewport extent counts as 1.
    return static_cast<int>(std::clamp<int64_t>(
        std::abs(MulDivRound(v, dc.windowExt.cx, dc.viewportExt.cx ? dc.viewportExt.cx : 1)), 0, INT32_MAX));
}
int LogY(const Dc &dc, int64_t v) {
    if (dc.mapMode == MM_TEXT) return static_cast<int>(v);
    return static_cast<int>(std::clamp<int64_t>(
        std::abs(MulDivRound(v, dc.windowExt.cy, dc.viewportExt.cy ? dc.viewportExt.cy : 1)), 0, INT32_MAX));
}

// The outline instance for the DC's font at the DC's scale; null for the
// built-in face. Caller holds dc.mu.
std::shared_ptr<SizedFont> Sized(const Dc &dc, const Font &f) {
    if (!f.outline) return nullptr;
    // The sign of the height is kept apart from its scaling, because it tells cell height from
    // character height and a flipped axis must not change that. The width goes on as a magnitude.
    const int h = f.lf.lfHeight, w = f.lf.lfWidth;
    // (a device size of INT_MIN has no int magnitude)
    const int dh = (h < 0 ? -1 : 1) * static_cast<int>(std::min<int64_t>(std::llabs(int64_t{dc.ToDeviceDy(h)}), INT32_MAX));
    const int dw = static_cast<int>(std::min<int64_t>(std::llabs(int64_t{dc.ToDeviceDx(w)}), INT32_MAX));
    return SizedFont::Get(f.lf, dh, dw);
}

// Glyph pixel (x, y) of a cell of w x h for code c: the face's pixel
// nearest to it in a larger cell; in a smaller one, set when any face pixel
// it covers is, so that no stroke is lost.
bool GlyphBit(const uint8_t *glyph, int w, int h, int x, int y) {
    // In a 16-wide cell x = 5 covers face column 2 alone. In a 4-wide cell x = 1 covers columns 2
    // and 3, giving the mask 0x30. Taking at least gx + 1 as the end keeps the range from being
    // empty when the cell is enlarged.
    const int gx = x * kFixedFontWidth / w, gy = y * kFixedFontHeight / h;
    const int gx1 = std::max(gx + 1, (x + 1) * kFixedFontWidth / w), gy1 = std::max(gy + 1, (y + 1) * kFixedFontHeight / h);
    // the columns gx .. gx1 - 1 of each row gy .. gy1 - 1
    const unsigned cols = (0xFFu >> gx) & ~(0xFFu >> std::min(gx1, kFixedFontWidth));
    for (int r = gy; r < std::min(gy1, kFixedFontHeight); ++r)
        if (glyph[r] & cols) return true;
    return false;
}

// Unicode to the built-in face's Windows-1252 codes; '?' where it has none.
unsigned char ToAnsi(uint32_t u) {
    // ASCII and 0xA0 to 0xFF have the same numbers in both sets. The 32 codes between differ and
    // are searched one by one, so the euro sign U+20AC comes out as 0x80.
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) return static_cast<unsigned char>(u);
    for (int c = 0x80; c < 0xA0; ++c)
        if (AnsiToUnicode(static_cast<unsigned char>(c)) == u) return static_cast<unsigned char>(c);
    return '?';
}

// The table starts at kFixedFontFirst, so lower codes must be replaced before the subtraction or
// the index would be negative.
const uint8_t *Glyph(unsigned char c) {
    if (c < kFixedFontFirst) c = '?';
    return kFixedFontGlyphs[c - kFixedFontFirst];
}

// Scales the face's ascent to the cell, rounding down; callers take the descent as the rest of the
// cell so that the two add up to its height.
int Ascent(const Font &f) { return f.cellHeight * kFixedFontAscent / kFixedFontHeight; }

// One built-in cell into the DC's bitmap, inside box and the clip region.
// Caller holds dc.mu.
void DrawCell(Dc &dc, const Font &f, unsigned char c, int left, int top, const RECT &box, bool opaque) {
    Bitmap *bm = dc.bitmap.get();
    const uint8_t *glyph = Glyph(c);
    const bool bold = f.lf.lfWeight >= 600;
    const int w = f.cellWidth, h = f.cellHeight;
    // The line lies under the baseline and drops lower in tall cells, but is held to the last row.
    // Without a line the value is -1, which matches no row since y starts at 0 or more.
    const int underline = f.lf.lfUnderline ? std::min(h - 1, Ascent(f) + std::max(1, h / 16) - 1) : -1;
    const int strike = f.lf.lfStrikeOut ? Ascent(f) * 2 / 3 : -1;
    // Cuts the cell to box once, so the loops visit visible rows and columns alone. The
    // differences are taken in 64 bits because a far-off position could overflow an int.
    const int y0 = static_cast<int>(std::max<int64_t>(0, int64_t{box.top} - top));
    const int y1 = static_cast<int>(std::min<int64_t>(h, int64_t{box.bottom} - top));
    const int x0 = static_cast<int>(std::max<int64_t>(0, int64_t{box.left} - left));
    const int x1 = static_cast<int>(std::min<int64_t>(w, int64_t{box.right} - left));
    // Converted once for the cell; on a palette bitmap each ToRaw is a search of the colour table.
    const uint32_t fg = bm->ToRaw(dc.textColor), bg = bm->ToRaw(dc.bkColor);
    for (int y = y0; y < y1; ++y) {
        const int py = top + y;
        // ClipRow hands back the visible stretches of the row as half-open ranges of device x.
        ClipRow(dc.clip.get(), py, left + x0, left + x1, [&](int a, int e) {
            for (int px = a; px < e; ++px) {
                const int x = px - left;
                bool on = y == underline || y == strike || GlyphBit(glyph, w, h, x, y);
                // Bold is the glyph drawn again one pixel to the right. The copy stays inside the
                // cell, so a bold font keeps the same advance.
                if (!on && bold && x > 0) on = GlyphBit(glyph, w, h, x - 1, y);
                if (on)
                    RopRun(*bm, py, px, px + 1, fg, fg);
                else if (opaque)
                    RopRun(*bm, py, px, px + 1, bg, bg);
            }
        });
    }
}

// Text colour over pixels by coverage; palette and one-bit surfaces take
// it or leave it. Pixels [x, x + n) of row y, all visible.
struct TextInk {
    Bitmap &bm;
    COLORREF colour;
    // The text colour as stored in this bitmap, found once so that fully covered pixels can be
    // written without converting it again.
    uint32_t raw;
    // 24 bits and 32 bits as 0x00RRGGBB: channels mixed in place
    int step = 0;
    // A step of 0 sends 16-bit bitmaps and 32-bit ones with other masks through Read and Write,
    // which honour any masks.
    TextInk(Bitmap &b, COLORREF c) : bm(b), colour(c), raw(b.ToRaw(c)) {
        if (b.bits == 24) step = 3;
        if (b.bits == 32 && b.masks[0] == 0xFF0000 && b.masks[1] == 0xFF00 && b.masks[2] == 0xFF) step = 4;
    }
    // cover holds one byte for each pixel, 0 for untouched and 255 for solid. No bounds are
    // checked here, so the caller passes spans already cut to the bitmap and the clip region.
    void Blend(int x, int y, int n, const uint8_t *cover) {
        if (bm.bits <= 8) {
            // Mixed colours may not exist in a palette, so a pixel covered by half or more (128 of
            // 255) gets the full text colour and the others are left alone.
            for (int i = 0; i < n; ++i)
                if (cover[i] >= 128) RopRun(bm, y, x + i, x + i + 1, raw, raw);
            return;
        }
        // (v + 127) / 255 without the division (exact for these sums)
        auto mix = [](unsigned a, unsigned b, unsigned k) {
            // Mixing 0 towards 255 with cover 128 gives v = 32767, then (32767 + 127 + 1) >> 8 =
            // 128. The largest v is 65152, so the sum also fits in 16 bits, which the packed
            // versions rely on.
            const unsigned v = a * (255 - k) + b * k + 127;
            return (v + (v >> 8) + 1) >> 8;
        };
        if (step == 4) {
            // red and blue mixed side by side in one word, green apart
            uint8_t *p = RowOf(bm, y) + static_cast<size_t>(x) * 4;
            // The text colour in the pixel's own layout, with red at bit 16. COLORREF has red in
            // its lowest byte, so it cannot be stored as it is.
            const uint32_t tc = static_cast<uint32_t>(GetRValue(colour)) << 16 |
                                static_cast<uint32_t>(GetGValue(colour)) << 8 | GetBValue(colour);
            const uint32_t trb = tc & 0xFF00FF, tg = tc >> 8 & 0xFF;
            int i = 0;
#if defined(__SSE2__)
            // four pixels at a time, the same sums in 16-bit lanes
            const __m128i zero = _mm_setzero_si128(), c127 = _mm_set1_epi16(127), one = _mm_set1_epi16(1),
                          c255 = _mm_set1_epi16(255), rgb = _mm_set1_epi32(0x00FFFFFF);
            // Two pixels' worth of the text colour in 16-bit lanes, blue lowest, in the byte order
            // of the pixels in memory. The fourth lane of each is 0.
            const __m128i t16 = _mm_set_epi16(0, static_cast<short>(GetRValue(colour)), static_cast<short>(GetGValue(colour)),
                                              static_cast<short>(GetBValue(colour)), 0, static_cast<short>(GetRValue(colour)),
                                              static_cast<short>(GetGValue(colour)), static_cast<short>(GetBValue(colour)));
            auto mix4 = [&](__m128i d, __m128i k) {
                // Each sum stays at or below 65152 and the final one below 65536, so no lane
                // wraps. The shifts must be the logical ones, as values above 32767 would count as
                // negative in an arithmetic shift.
                const __m128i v = _mm_add_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(c255, k)), _mm_mullo_epi16(t16, k)), c127);
                return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), one), 8);
            };
            // Takes whole groups of four; the plain loop below continues from the same i and p for
            // the remaining 0 to 3 pixels.
            for (; i + 4 <= n; i += 4, p += 16) {
                uint32_t kk;
                std::memcpy(&kk, cover + i, 4);
                // Four uncovered pixels in a row are common around glyphs and need neither a load
                // nor a store.
                if (!kk) continue;
                __m128i k8 = _mm_cvtsi32_si128(static_cast<int>(kk));
                k8 = _mm_unpacklo_epi8(k8, k8);
                k8 = _mm_unpacklo_epi16(k8, k8); // each pixel's cover in its four bytes
                // An unaligned load, since a span can start at any pixel.
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                // Mixes the low two and the high two pixels, packs them back to bytes and clears
                // the top byte, as the plain loop does.
                const __m128i m = _mm_and_si128(
                    _mm_packus_epi16(mix4(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(k8, zero)),
                                     mix4(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(k8, zero))),
                    rgb);
                // Pixels with zero cover get their old 32 bits back whole. Without this their top
                // byte would be cleared, unlike in the plain loop, which skips them.
                const __m128i keep = _mm_cmpeq_epi32(k8, zero);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p),
                                 _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, m)));
            }
#endif
            for (; i < n; ++i, p += 4) {
                const uint32_t k = cover[i];
                if (!k) continue;
                uint32_t v = tc;
                // Full cover stores the text colour without reading the pixel.
                if (k != 255) {
                    uint32_t d;
                    std::memcpy(&d, p, 4);
                    // Red and blue sit 16 bits apart and each sum is at most 65152, so blue cannot
                    // carry into red. 0x7F007F is the rounding 127 for both, and 0x10001 on the
                    // next line is the 1 for both.
                    uint32_t rb = (d & 0xFF00FF) * (255 - k) + trb * k + 0x7F007F;
                    rb = (rb + (rb >> 8 & 0xFF00FF) + 0x10001) >> 8 & 0xFF00FF;
                    uint32_t g = (d >> 8 & 0xFF) * (255 - k) + tg * k + 127;
                    g = (g + (g >> 8) + 1) >> 8;
                    v = rb | g << 8;
                }
                std::memcpy(p, &v, 4);
            }
            return;
        }
        if (step) {
            // A 24-bit pixel is stored blue first, so the channels are listed in that order.
            const unsigned t[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
            uint8_t *p = RowOf(bm, y) + static_cast<size_t>(x) * step;
            for (int i = 0; i < n; ++i, p += step) {
                const unsigned k = cover[i];
                if (!k) continue;
                for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<uint8_t>(k == 255 ? t[ch] : mix(p[ch], t[ch], k));
                if (step == 4) p[3] = 0; // as a stored colour has it
            }
            return;
        }
        for (int i = 0; i < n; ++i) {
            const unsigned k = cover[i];
            if (!k) continue;
            if (k == 255) {
                RopRun(bm, y, x + i, x + i + 1, raw, raw);
                continue;
            }
            // The other formats mix in 8-bit channels and go back through the masks. The shifts
            // follow COLORREF, with red in the low byte.
            const COLORREF d = bm.Read(x + i, y), t = colour;
            bm.Write(x + i, y,
                     RGB(mix(d & 0xFF, t & 0xFF, k), mix((d >> 8) & 0xFF, (t >> 8) & 0xFF, k),
                         mix((d >> 16) & 0xFF, (t >> 16) & 0xFF, k)));
        }
    }
};

// Fills the pixels whose centres lie in the parallelogram o + s*u + t*v,
// s in [s0, s1), t in [t0, t1) (u the baseline's direction, v its normal
// pointing down), inside box. Caller holds dc.mu.
void FillBand(Dc &dc, double ox, double oy, double ux, double uy, double s0, double s1, double t0, double t1,
              const RECT &box, COLORREF colour) {
    Bitmap &bm = *dc.bitmap;
    const uint32_t raw = bm.ToRaw(colour);
    // The normal is the direction turned a quarter: the direction (1, 0) gives (0, 1), which is
    // down on a device whose y grows downwards.
    const double vx = -uy, vy = ux;
    if (uy == 0 && ux > 0) { // upright: a rectangle of whole pixels
        // Edges are rounded to whole pixels and the right and bottom ones are left out, so bands
        // that share an edge neither overlap nor leave a gap. A negative width gives l >= r and
        // draws nothing.
        const int64_t l = std::max<int64_t>(std::llround(ox + s0), box.left), r = std::min<int64_t>(std::llround(ox + s1), box.right);
        const int64_t t = std::llround(oy + t0), b = std::llround(oy + t1);
        if (l >= r) return;
        for (int64_t y = std::max<int64_t>(t, box.top); y < std::min<int64_t>(b, box.bottom); ++y)
            ClipRow(dc.clip.get(), static_cast<int>(y), static_cast<int>(l), static_cast<int>(r),
                    [&](int a, int e) { RopRun(bm, static_cast<int>(y), a, e, raw, raw); });
        return;
    }
    double xs[4], ys[4];
    const double ss[2] = {s0, s1}, ts[2] = {t0, t1};
    // The four corners of the band: bit 0 of i picks the end along the baseline, bit 1 the side
    // along the normal. Their bounding box limits the pixels tested below.
    for (int i = 0; i < 4; ++i) {
        xs[i] = ox + ss[i & 1] * ux + ts[i >> 1] * vx;
        ys[i] = oy + ss[i & 1] * uy + ts[i >> 1] * vy;
    }
    const int64_t l = std::max<int64_t>(box.left, static_cast<int64_t>(std::floor(*std::min_element(xs, xs + 4))));
    const int64_t r = std::min<int64_t>(box.right, static_cast<int64_t>(std::ceil(*std::max_element(xs, xs + 4))));
    const int64_t t = std::max<int64_t>(box.top, static_cast<int64_t>(std::floor(*std::min_element(ys, ys + 4))));
    const int64_t b = std::min<int64_t>(box.bottom, static_cast<int64_t>(std::ceil(*std::max_element(ys, ys + 4))));
    if (l >= r) return;
    for (int64_t y = t; y < b; ++y)
        ClipRow(dc.clip.get(), static_cast<int>(y), static_cast<int>(l), static_cast<int>(r), [&](int a, int e) {
            for (int x = a; x < e; ++x) {
                // Tests the centre of each pixel. As both directions have length 1, the two dot
                // products are its distances along the baseline and the normal, directly
                // comparable with the limits. The upper limits are excluded, so a centre on a
                // shared edge belongs to one band.
                const double px = x + 0.5 - ox, py = y + 0.5 - oy;
                const double s = px * ux + py * uy, tt = px * vx + py * vy;
                if (s >= s0 && s < s1 && tt >= t0 && tt < t1) RopRun(bm, static_cast<int>(y), x, x + 1, raw, raw);
            }
        });
}

// The layout of a line of text in device pixels: where the baseline starts,
// its direction and each character's advance.
struct Layout {
    // The defaults describe horizontal text, which the built-in face keeps in every case. (ox, oy)
    // lies on the baseline, not at the top of the text.
    double ox = 0, oy = 0, ux = 1, uy = 0;
    // One entry for each code: adv moves along the baseline and advY along its normal. width is
    // the sum of adv alone.
    std::vector<int> adv, advY;
    int64_t width = 0;
    int ascent = 0, descent = 0;
    POINT ref{0, 0}; // the device reference point
};

// Caller holds dc.mu.
Layout LayOut(const Dc &dc, const Font &f, SizedFont *sf, POINT ref, const std::vector<uint32_t> &codes,
              bool glyphIndex, const INT *dx, bool pdy) {
    Layout lay;
    lay.ref = ref;
    const size_t n = codes.size();
    lay.adv.resize(n);
    lay.advY.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (dx) {
            // Caller advances are logical and are scaled one by one. With pdy they come in pairs,
            // x then y, so the array must hold twice as many entries as there are codes.
            lay.adv[i] = dc.ToDeviceDx(dx[pdy ? 2 * i : i]);
            if (pdy) lay.advY[i] = dc.ToDeviceDy(dx[2 * i + 1]);
        } else {
            // Without caller advances the font's own are used, already in device pixels and so not
            // scaled again.
            lay.adv[i] = sf ? sf->Advance(codes[i], glyphIndex) : f.cellWidth;
        }
        lay.width += lay.adv[i];
    }
    if (sf) {
        lay.ascent = sf->Metrics().tmAscent, lay.descent = sf->Metrics().tmDescent;
        // Escapement is in tenths of a degree, counter-clockwise, while device y grows downwards,
        // hence the minus on the sine: 900 makes the baseline run up. Whole turns skip the
        // trigonometry and keep exactly (1, 0), which FillBand needs for its upright case.
        const double a = (f.lf.lfEscapement % 3600) * M_PI / 1800.0;
        if (f.lf.lfEscapement % 3600) lay.ux = std::cos(a), lay.uy = -std::sin(a);
    } else {
        lay.ascent = Ascent(f), lay.descent = f.cellHeight - lay.ascent;
    }
    double s = 0, t = 0; // the reference point's offsets along the baseline and its normal
    // TA_CENTER contains the bit of TA_RIGHT, so it has to be tested first and by its full value;
    // the same holds for TA_BASELINE and TA_BOTTOM below.
    if ((dc.textAlign & TA_CENTER) == TA_CENTER)
        s = -static_cast<double>(lay.width / 2);
    else if (dc.textAlign & TA_RIGHT)
        s = -static_cast<double>(lay.width);
    if ((dc.textAlign & TA_BASELINE) == TA_BASELINE)
        t = 0;
    else if (dc.textAlign & TA_BOTTOM)
        t = -lay.descent;
    else
        t = lay.ascent;
    const double vx = -lay.uy, vy = lay.ux;
    // With the reference at (100, 50), centred text 40 wide and an ascent of 12, top alignment
    // gives s = -20 and t = 12, so the baseline starts at (80, 62).
    lay.ox = ref.x + s * lay.ux + t * vx;
    lay.oy = ref.y + s * lay.uy + t * vy;
    return lay;
}

// Rectangles that do not meet give left >= right or top >= bottom; the result is not made into a
// tidy empty one, so callers must test for that.
RECT Intersect(RECT a, const RECT &b) {
    a.left = std::max(a.left, b.left), a.top = std::max(a.top, b.top);
    a.right = std::min(a.right, b.right), a.bottom = std::min(a.bottom, b.bottom);
    return a;
}

// A device rectangle from a logical one, ordered.
RECT DeviceRect(const Dc &dc, const RECT &r) {
    // A mapping with a negative extent swaps the corners, while the fill and clip loops need left
    // below right and top below bottom.
    const POINT a = dc.ToDevice(r.left, r.top), b = dc.ToDevice(r.right, r.bottom);
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Logical coordinates of a device point (the current position).
POINT ToLogical(const Dc &dc, int64_t x, int64_t y) {
    // Undoes ToDevice: takes off the viewport origin, scales by window over viewport and adds the
    // window origin. Unlike LogX and LogY it keeps the sign, as this is a position and not a
    // length.
    if (dc.mapMode == MM_TEXT)
        return POINT{static_cast<LONG>(x - dc.viewportOrg.x + dc.windowOrg.x), static_cast<LONG>(y - dc.viewportOrg.y + dc.windowOrg.y)};
    return POINT{static_cast<LONG>(dc.windowOrg.x + MulDivRound(x - dc.viewportOrg.x, dc.windowExt.cx, dc.viewportExt.cx ? dc.viewportExt.cx : 1)),
                 static_cast<LONG>(dc.windowOrg.y + MulDivRound(y - dc.viewportOrg.y, dc.windowExt.cy, dc.viewportExt.cy ? dc.viewportExt.cy : 1))};
}

// The glyphs of a laid-out run as path points in device coordinates: a move
// starts each contour, Beziers come in threes, the last point of a contour
// carries the close flag.
void GlyphOutlines(SizedFont &sf, const Layout &lay, const std::vector<uint32_t> &codes, bool glyphIndex,
                   std::vector<POINT> &points, std::vector<BYTE> &types) {
    // halves away from zero, as llround, without the library call per point
    auto round = [](double v) { return static_cast<LONG>(v < 0 ? v - 0.5 : v + 0.5); };
    // Both buffers are cleared and used again for each glyph, saving an allocation every time.
    std::vector<uint8_t> ops;
    std::vector<OutlinePoint> pts;
    double s = 0, t = 0;
    const double vx = -lay.uy, vy = lay.ux;
    for (size_t i = 0; i < codes.size(); ++i) {
        // The origin of each glyph is rounded to a whole pixel before its points are added, so a
        // letter has the same shape wherever it stands in the line. s and t stay unrounded, so the
        // error does not build up.
        const double px = std::round(lay.ox + s * lay.ux + t * vx), py = std::round(lay.oy + s * lay.uy + t * vy);
        // The pen moves before the test below, so a glyph that is skipped still takes up its
        // space.
        s += lay.adv[i];
        t += lay.advY[i];
        ops.clear();
        pts.clear();
        // The limit keeps the sums within a LONG; written as a negated test, it also turns away a
        // position that is not a number.
        if (!(std::abs(px) < 1e9 && std::abs(py) < 1e9) || !sf.OutlineOps(codes[i], glyphIndex, ops, pts)) continue;
        auto put = [&](const OutlinePoint &p, BYTE kind) {
            points.push_back(POINT{round(px + p.x), round(py + p.y)});
            types.push_back(kind);
        };
        size_t at = 0;
        // Operations 0 and 1 use one point, 3 uses three, and any other value uses none and marks
        // the latest point as closing its contour. Each point gets one type, so the two output
        // vectors grow together.
        for (uint8_t op : ops) {
            switch (op) {
            case 0: put(pts[at++], kPathMove); break;
            case 1: put(pts[at++], kPathLine); break;
            case 3:
                for (int k = 0; k < 3; ++k) put(pts[at++], kPathBezier);
                break;
            default:
                if (!types.empty()) types.back() |= kPathClose;
                break;
            }
        }
    }
}

// ExtTextOut in the DC's terms; codes are Unicode (or glyph indices).
BOOL DrawText(HDC hDC, int x, int y, UINT options, const RECT *rect, const std::vector<uint32_t> &codes,
              const INT *dx) {
    std::shared_ptr<Dc> dc = GetSurfaceDc(hDC);
    // A DC that is not found as a surface may still have a current position to move or an open
    // path to fill, so it is looked up again as any DC.
    if (!dc) dc = AnyDc(hDC);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    std::shared_ptr<Font> f = FontOf(*dc);
    if (!f) return FALSE;
    const bool glyphIndex = options & ETO_GLYPH_INDEX;
    std::shared_ptr<SizedFont> sf = Sized(*dc, *f);
    // An outline font that cannot be sized is a failure; a null sf with no outline simply means
    // the built-in face.
    if (f->outline && !sf) return FALSE;
    const bool updateCp = dc->textAlign & TA_UPDATECP;
    // With TA_UPDATECP the caller's x and y are ignored and the current position, which is in
    // logical units, takes their place before the mapping.
    if (updateCp) x = dc->curPos.x, y = dc->curPos.y;
    const Layout lay =
        LayOut(*dc, *f, sf.get(), dc->ToDevice(x, y), codes, glyphIndex, dx, (options & ETO_PDY) && dx);
    if (updateCp) {
        // the current position moves past the text (back for right-aligned)
        const int64_t w = (dc->textAlign & TA_CENTER) == TA_CENTER ? 0 : (dc->textAlign & TA_RIGHT) ? -lay.width : lay.width;
        dc->curPos = ToLogical(*dc, std::llround(lay.ref.x + w * lay.ux), std::llround(lay.ref.y + w * lay.uy));
    }
    if (PathOpen(*dc)) {
        // into an open path go the glyph outlines (none for the bitmap face);
        // nothing is drawn
        if (!sf) return TRUE;
        std::vector<POINT> pts;
        std::vector<BYTE> types;
        GlyphOutlines(*sf, lay, codes, glyphIndex, pts, types);
        return PathAppendDevice(*dc, pts.data(), types.data(), pts.size()) ? TRUE : FALSE;
    }
    if (!dc->bitmap) return TRUE; // nothing to draw on
    Bitmap &bm = *dc->bitmap;
    RECT box{0, 0, bm.width, bm.height};
    // The background rectangle is filled before the text and regardless of the background mode. It
    // also happens for an empty string, which makes a call with no text a plain rectangle fill.
    if (rect && (options & ETO_OPAQUE)) {
        const RECT r = Intersect(DeviceRect(*dc, *rect), box);
        const uint32_t bg = bm.ToRaw(dc->bkColor);
        for (int py = r.top; py < r.bottom; ++py)
            ClipRow(dc->clip.get(), py, r.left, r.right, [&](int a, int e) { RopRun(bm, py, a, e, bg, bg); });
    }
    if (rect && (options & ETO_CLIPPED)) box = Intersect(DeviceRect(*dc, *rect), box);
    // After this test box is not empty, which the drawing below takes for granted.
    if (box.left >= box.right || box.top >= box.bottom || codes.empty()) return TRUE;
    const bool opaque = dc->bkMode == OPAQUE;

    if (!sf) { // the built-in face: cells along the baseline
        // 64 bits, since many wide advances can carry the pen beyond an int.
        int64_t pen = std::llround(lay.ox), penY = std::llround(lay.oy);
        for (size_t i = 0; i < codes.size(); ++i) {
            const int64_t top = penY - lay.ascent;
            // Cells wholly outside box are skipped. Those left are near enough to the bitmap for
            // their corner to fit the int casts, and DrawCell cuts off what sticks out.
            if (pen < box.right && pen + f->cellWidth > box.left && top < box.bottom && top + f->cellHeight > box.top)
                DrawCell(*dc, *f, ToAnsi(codes[i]), static_cast<int>(pen), static_cast<int>(top), box, opaque);
            pen += lay.adv[i];
            penY += lay.advY[i];
        }
        return TRUE;
    }

    // The background is laid down for the whole line before any glyph. Filling it glyph by glyph
    // would wipe out parts that lean over from the previous letter.
    if (opaque) FillBand(*dc, lay.ox, lay.oy, lay.ux, lay.uy, 0, static_cast<double>(lay.width), -lay.ascent, lay.descent, box, dc->bkColor);
    // Palette bitmaps cannot hold the mixed colours of smoothed edges, so they ask for one-bit
    // glyphs whatever quality the font names.
    const bool mono = f->lf.lfQuality == NONANTIALIASED_QUALITY || bm.bits <= 8;
    TextInk ink(bm, dc->textColor);
    ClipRows clip(dc->clip.get());
    auto span = [&](int sx, int sy, int len, const uint8_t *cover) {
        // Clipping may split a span. Each piece starts at a, so its cover values start a - sx
        // further in.
        clip(sy, sx, sx + len, [&](int a, int e) { ink.Blend(a, sy, e - a, cover + (a - sx)); });
    };
    double s = 0, t = 0;
    const double vx = -lay.uy, vy = lay.ux;
    for (size_t i = 0; i < codes.size(); ++i) {
        const double px = lay.ox + s * lay.ux + t * vx, py = lay.oy + s * lay.uy + t * vy;
        // positions go in 26.6 fixed point: a glyph 2^25 pixels away reaches no device
        if (std::abs(px) < 33554431.0 && std::abs(py) < 33554431.0)
            sf->Render(codes[i], glyphIndex, mono, static_cast<int>(std::lround(px)) * 64,
                       static_cast<int>(std::lround(py)) * 64, box, span);
        s += lay.adv[i];
        t += lay.advY[i];
    }
    // Both lines run along the baseline for the full advance width, so they follow rotated text.
    // They are drawn last, over the glyphs.
    if (f->lf.lfUnderline)
        FillBand(*dc, lay.ox, lay.oy, lay.ux, lay.uy, 0, static_cast<double>(lay.width), sf->underlineTop,
                 sf->underlineTop + sf->underlineSize, box, dc->textColor);
    if (f->lf.lfStrikeOut)
        FillBand(*dc, lay.ox, lay.oy, lay.ux, lay.uy, 0, static_cast<double>(lay.width), sf->strikeTop,
                 sf->strikeTop + sf->strikeSize, box, dc->textColor);
    return TRUE;
}

// Each byte gives one code. n must not be negative, since it becomes the vector's size; callers
// check that and a null pointer first.
std::vector<uint32_t> FromAnsi(LPCSTR s, int n) {
    std::vector<uint32_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[i] = AnsiToUnicode(static_cast<unsigned char>(s[i]));
    return v;
}

// UTF-16 to code points; a lone surrogate stays itself.
std::vector<uint32_t> FromWide(const WCHAR *s, int n, bool glyphIndex) {
    std::vector<uint32_t> v;
    v.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        uint32_t c = static_cast<uint16_t>(s[i]);
        if (!glyphIndex && c >= 0xD800 && c < 0xDC00 && i + 1 < n && static_cast<uint16_t>(s[i + 1]) >= 0xDC00 &&
            static_cast<uint16_t>(s[i + 1]) < 0xE000) {
            // A pair becomes one code and the low half is skipped by the increment: D83D DE00
            // gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Glyph indices are never joined, as they
            // are numbers and not text.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(s[++i]) - 0xDC00);
        }
        v.push_back(c);
    }
    return v;
}

// The extent of a run of code points. Caller holds dc.mu.
SIZE Extent(const Dc &dc, const Font &f, SizedFont *sf, const std::vector<uint32_t> &codes) {
    // Advances are added in device pixels and the total is converted once. In a scaled mapping
    // mode the sum of single widths from GetCharWidth32A can differ, because that rounds each one.
    int64_t w = 0;
    for (uint32_t c : codes) w += sf ? sf->Advance(c) : f.cellWidth;
    const int h = sf ? sf->Metrics().tmHeight : f.cellHeight;
    return SIZE{static_cast<LONG>(std::min<int64_t>(INT32_MAX, LogX(dc, w))), LogY(dc, h)};
}

BOOL ExtentOf(HDC hDC, const std::vector<uint32_t> &codes, SIZE *pSize) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || !pSize) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    std::shared_ptr<Font> f = FontOf(*dc);
    if (!f) return FALSE;
    std::shared_ptr<SizedFont> sf = Sized(*dc, *f);
    if (f->outline && !sf) return FALSE;
    *pSize = Extent(*dc, *f, sf.get(), codes);
    return TRUE;
}

} // namespace

HGDIOBJ SelectFont(Dc &dc, std::shared_ptr<Font> font, uintptr_t hFont) {
    // Takes the DC's mutex itself, so it must not be called with the mutex held. The old handle is
    // read before the change because it is the return value.
    std::lock_guard<std::mutex> lock(dc.mu);
    const uintptr_t previous = dc.font ? dc.hFont : StockFont();
    // The stock font is stored as no font with handle 0, the state that FontOf and the line above
    // read as the stock one. Any other font is shared with the DC, so it lives at least as long as
    // it stays selected.
    if (font->stock) {
        dc.font.reset();
        dc.hFont = 0;
    } else {
        dc.font = std::move(font);
        dc.hFont = hFont;
    }
    return reinterpret_cast<HGDIOBJ>(previous);
}

// A null buffer asks for the size. A short buffer gets the first part of the structure and the
// count says how much. The contents are the font as requested, not the face found for it.
int GetFontObject(const Font &f, int cbBuffer, void *pvObject) {
    if (!pvObject) return static_cast<int>(sizeof(LOGFONTA));
    if (cbBuffer <= 0) return 0;
    const int n = std::min<int>(cbBuffer, sizeof(LOGFONTA));
    std::memcpy(pvObject, &f.lf, static_cast<size_t>(n));
    return n;
}

// Takes no lock, and gives a zeroed structure when there is no font.
LOGFONTA SelectedLogFont(const Dc &dc) {
    std::shared_ptr<Font> f = FontOf(dc);
    return f ? f->lf : LOGFONTA{};
}

// Appends to points and types without clearing them, and does not lock, so the caller must hold
// the DC's mutex. It follows the DC's alignment but neither uses nor moves the current position.
// The built-in face has no outlines and answers false.
bool TextOutlines(const Dc &dc, int x, int y, const WCHAR *text, int n, const INT *dx, std::vector<POINT> &points,
                  std::vector<BYTE> &types) {
    if (n < 0 || (n > 0 && !text)) return false;
    std::shared_ptr<Font> f = FontOf(dc);
    if (!f || !f->outline) return false;
    std::shared_ptr<SizedFont> sf = Sized(dc, *f);
    if (!sf) return false;
    const std::vector<uint32_t> codes = FromWide(text, n, false);
    const Layout lay = LayOut(dc, *f, sf.get(), dc.ToDevice(x, y), codes, false, dx, false);
    GlyphOutlines(*sf, lay, codes, false, points, types);
    return true;
}

} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API HFONT CreateFontIndirectA(const LOGFONTA *pLogFont) {
    if (!pLogFont) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->lf = *pLogFont;
    // Ends the name by force, as a caller's array may be full with no null; later code reads it as
    // a C string.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    f->outline = !UsesBuiltinFace(f->lf);
    if (!f->outline) {
        // a negative height names the character height; the face has no
        // internal leading, so both name the cell
        const int64_t h =
            pLogFont->lfHeight == 0 ? kFixedFontHeight : std::abs(static_cast<int64_t>(pLogFont->lfHeight));
        // A zero width keeps the face's proportions, rounded to nearest: height 24 gives (24 * 8 +
        // 8) / 16 = 12. The sizes are taken in 64 bits because the lowest int has no positive
        // counterpart.
        const int64_t w = pLogFont->lfWidth == 0
                              ? std::max<int64_t>(1, (h * kFixedFontWidth + kFixedFontHeight / 2) / kFixedFontHeight)
                              : std::abs(static_cast<int64_t>(pLogFont->lfWidth));
        if (h > kMaxCell || w > kMaxCell) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        f->cellHeight = static_cast<int>(h);
        // INT32_MIN is refused for outline faces too, since its magnitude does not fit an int.
        f->cellWidth = static_cast<int>(w);
    } else if (pLogFont->lfHeight == INT32_MIN || pLogFont->lfWidth == INT32_MIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uintptr_t v = InsertGdiObject(f);
    return v ? reinterpret_cast<HFONT>(v) : nullptr;
}

YXPLAT_API HFONT CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                             DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                             DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName) {
    LOGFONTA lf;
    // Zeroing first also ends the face name: strncpy writes at most LF_FACESIZE - 1 characters and
    // leaves the last one zero. A null name stays empty.
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    // Reduced to 0 or 1 before narrowing; a plain cast would turn a true value such as 0x100 into
    // 0.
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
    std::lock_guard<std::mutex> lock(dc->mu);
    std::shared_ptr<Font> f = FontOf(*dc);
    if (!f) return FALSE;
    TEXTMETRICA tm;
    std::memset(&tm, 0, sizeof tm);
    if (f->outline) {
        std::shared_ptr<SizedFont> sf = Sized(*dc, *f);
        if (!sf) return FALSE;
        tm = sf->Metrics();
        // Underline and strikeout come from the requested font and overwrite whatever the sized
        // face reports.
        tm.tmUnderlined = f->lf.lfUnderline ? 1 : 0;
        tm.tmStruckOut = f->lf.lfStrikeOut ? 1 : 0;
        // The sized face measures in device pixels, so heights go through LogY and widths through
        // LogX. In MM_TEXT the two units are the same.
        if (dc->mapMode != MM_TEXT) {
            for (LONG *v : {&tm.tmHeight, &tm.tmAscent, &tm.tmDescent, &tm.tmInternalLeading, &tm.tmExternalLeading})
                *v = LogY(*dc, *v);
            for (LONG *v : {&tm.tmAveCharWidth, &tm.tmMaxCharWidth, &tm.tmOverhang}) *v = LogX(*dc, *v);
        }
        *pMetrics = tm;
        return TRUE;
    }
    tm.tmHeight = f->cellHeight;
    tm.tmAscent = Ascent(*f);
    // Taken as the remainder, so ascent and descent add up to the height despite the rounding in
    // Ascent.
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
    // Checked before the conversion, which reads nCount characters. A null string is accepted when
    // the count is zero.
    if (nCount < 0 || (nCount > 0 && !pszString)) return FALSE;
    return ExtentOf(hDC, FromAnsi(pszString, nCount), pSize);
}

YXPLAT_API BOOL GetTextExtentPoint32W(HDC hDC, const WCHAR *pszString, int nCount, SIZE *pSize) {
    if (nCount < 0 || (nCount > 0 && !pszString)) return FALSE;
    return ExtentOf(hDC, FromWide(pszString, nCount, false), pSize);
}

YXPLAT_API BOOL GetCharWidth32A(HDC hDC, UINT iFirst, UINT iLast, INT *pWidths) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || !pWidths || iLast < iFirst) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(dc->mu);
    std::shared_ptr<Font> f = FontOf(*dc);
    if (!f) return FALSE;
    std::shared_ptr<SizedFont> sf = Sized(*dc, *f);
    if (f->outline && !sf) return FALSE;
    // The end is tested inside the loop, so a range ending at the largest UINT stops instead of
    // wrapping round to 0. pWidths needs iLast - iFirst + 1 entries.
    for (UINT c = iFirst;; ++c) {
        // Codes below 0x100 go through the ANSI table; higher ones are taken as Unicode already.
        const uint32_t u = c < 0x100 ? AnsiToUnicode(static_cast<unsigned char>(c)) : c;
        pWidths[c - iFirst] = LogX(*dc, sf ? sf->Advance(u) : f->cellWidth);
        if (c == iLast) break;
    }
    return TRUE;
}

// Copies the face name; answers its length without the null, or with a
// null buffer the size needed with it.
YXPLAT_API int GetTextFaceA(HDC hDC, int nCount, LPSTR pszFaceName) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || (pszFaceName && nCount <= 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name;
    {
        std::lock_guard<std::mutex> lock(dc->mu);
        std::shared_ptr<Font> f = FontOf(*dc);
        if (!f) return 0;
        name = f->lf.lfFaceName;
        // For an outline font the name of the face really used is answered, unless MetricAliasOf
        // accepts it for the requested name; then the caller gets back the name it asked for.
        if (f->outline) {
            std::shared_ptr<SizedFont> sf = Sized(*dc, *f);
            if (sf && !MetricAliasOf(name, sf->Family())) name = sf->Family();
        }
    }
    if (!pszFaceName) return static_cast<int>(name.size()) + 1;
    // Leaves room for the null: "Fixed" with nCount 4 gives "Fix" and the answer 3, while a null
    // buffer gives 6.
    const size_t n = std::min(name.size(), static_cast<size_t>(nCount) - 1);
    std::memcpy(pszFaceName, name.data(), n);
    pszFaceName[n] = 0;
    return static_cast<int>(n);
}

YXPLAT_API BOOL TextOutA(HDC hDC, int x, int y, LPCSTR pszString, int nCount) {
    if (IsMetaDc(hDC)) {
        std::vector<uint16_t> w(pszString ? pszString : "", (pszString ? pszString : "") + (nCount > 0 ? nCount : 0));
        return MetaTextOut(hDC, x, y, 0, nullptr, w.data(), nCount, nullptr);
    }
    if (nCount < 0 || (nCount > 0 && !pszString)) return FALSE;
    return DrawText(hDC, x, y, 0, nullptr, FromAnsi(pszString, nCount), nullptr);
}

YXPLAT_API BOOL ExtTextOutA(HDC hDC, int x, int y, UINT fuOptions, const RECT *pRect, LPCSTR pszString, UINT cbCount,
                            const INT *pDx) {
    // The count becomes an int further on, so values above its range are refused first.
    if (cbCount > 0x7FFFFFFF || (cbCount > 0 && !pszString)) return FALSE;
    if (IsMetaDc(hDC)) {
        std::vector<uint16_t> w(pszString ? pszString : "", (pszString ? pszString : "") + cbCount);
        return MetaTextOut(hDC, x, y, fuOptions, pRect, w.data(), static_cast<int>(cbCount), pDx);
    }
    // Without a rectangle there is nothing to fill or clip to; clearing the bits also keeps them
    // out of the options logged below.
    if (!pRect) fuOptions &= ~(ETO_OPAQUE | ETO_CLIPPED);
    const BOOL ok = DrawText(hDC, x, y, fuOptions, pRect, FromAnsi(pszString, static_cast<int>(cbCount)), pDx);
    // The log entry takes a rectangle's position and size, so a missing one is logged as zeros.
    // Failed calls are logged too, with their result.
    const RECT r = pRect ? *pRect : RECT{};
    LogBlt(YX_GDILOG_EXTTEXTOUT, hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, x, y, 0, 0, fuOptions,
           ok);
    return ok;
}

YXPLAT_API BOOL ExtTextOutW(HDC hDC, int x, int y, UINT fuOptions, const RECT *pRect, const WCHAR *pszString,
                            UINT cbCount, const INT *pDx) {
    if (cbCount > 0x7FFFFFFF || (cbCount > 0 && !pszString)) return FALSE;
    if (IsMetaDc(hDC))
        return MetaTextOut(hDC, x, y, fuOptions, pRect, reinterpret_cast<const uint16_t *>(pszString),
                           static_cast<int>(cbCount), pDx);
    if (!pRect) fuOptions &= ~(ETO_OPAQUE | ETO_CLIPPED);
    // with advances, each UTF-16 unit keeps its own
    std::vector<uint32_t> codes;
    // Joining a surrogate pair would make one code out of two units, and each later character
    // would then take the wrong entry of pDx. Glyph indices stay as they are because they are not
    // text.
    if (pDx || (fuOptions & ETO_GLYPH_INDEX)) {
        codes.resize(cbCount);
        for (UINT i = 0; i < cbCount; ++i) codes[i] = static_cast<uint16_t>(pszString[i]);
    } else {
        codes = FromWide(pszString, static_cast<int>(cbCount), false);
    }
    return DrawText(hDC, x, y, fuOptions, pRect, codes, pDx);
}

YXPLAT_API COLORREF SetTextColor(HDC hDC, COLORREF crColor) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetTextColor, {static_cast<int>(crColor)});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return CLR_INVALID;
    std::lock_guard<std::mutex> lock(dc->mu);
    // The top byte is dropped, leaving plain red, green and blue. The previous colour is returned.
    return std::exchange(dc->textColor, crColor & 0xFFFFFF);
}

YXPLAT_API COLORREF SetBkColor(HDC hDC, COLORREF crColor) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetBkColor, {static_cast<int>(crColor)});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return CLR_INVALID;
    std::lock_guard<std::mutex> lock(dc->mu);
    // a palette index is taken through the palette the DC holds now (what
    // the colour to monochrome rule and opaque text then match)
    return std::exchange(dc->bkColor, PaletteColour(*dc, crColor));
}

YXPLAT_API int SetBkMode(HDC hDC, int nMode) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetBkMode, {nMode});
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc || (nMode != TRANSPARENT && nMode != OPAQUE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        // Neither valid mode is 0, so 0 as the previous mode can be told apart as a failure.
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
    // The flags are stored without a check; LayOut and DrawText interpret them when text is drawn.
    return std::exchange(dc->textAlign, uAlign);
}

YXPLAT_API UINT GetTextAlign(HDC hDC) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return GDI_ERROR;
    std::lock_guard<std::mutex> lock(dc->mu);
    return dc->textAlign;
}

YXPLAT_API COLORREF GetTextColor(HDC hDC) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return CLR_INVALID;
    std::lock_guard<std::mutex> lock(dc->mu);
    return dc->textColor;
}

// Answers the colour as SetBkColor resolved it, which for a palette index is not the value that
// was passed in.
YXPLAT_API COLORREF GetBkColor(HDC hDC) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    if (!dc) return CLR_INVALID;
    std::lock_guard<std::mutex> lock(dc->mu);
    return dc->bkColor;
}

YXPLAT_API int YxTestTextOutlines(HDC hDC, int x, int y, const WCHAR *pszText, int nCount, POINT *pPoints,
                                  BYTE *pTypes, int nMax) {
    std::shared_ptr<Dc> dc = AnyDc(hDC);
    // A count of 0 needs no arrays, so a caller can ask for the number of points first. Failures
    // give -1, which no count can be.
    if (!dc || nMax < 0 || (nMax > 0 && (!pPoints || !pTypes))) return -1;
    std::vector<POINT> pts;
    std::vector<BYTE> types;
    {
        // Held because TextOutlines reads the DC without locking it; the copying below works on
        // local vectors and needs no lock.
        std::lock_guard<std::mutex> lock(dc->mu);
        if (!TextOutlines(*dc, x, y, pszText, nCount, nullptr, pts, types)) return -1;
    }
    for (size_t i = 0; i < pts.size() && i < static_cast<size_t>(nMax); ++i) pPoints[i] = pts[i], pTypes[i] = types[i];
    // The full number of points, even when nMax cut the copy short, so a result above nMax tells
    // the caller that some are missing.
    return static_cast<int>(pts.size());
}
