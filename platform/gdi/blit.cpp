// Blits: one raster-operation engine behind BitBlt, StretchBlt, PatBlt,
// StretchDIBits and SetDIBitsToDevice. Every code of the three operands
// (brush, source, destination) is worked out on stored pixel values, bit by
// bit, after the source and the brush are brought to the destination's
// format: a one-bit device bitmap onto colour goes through the destination's
// text (0) and background (1) colours, colour onto one bit through the
// source's background colour (equal: 1). Brushes repeat from the DC's brush
// origin in device pixels.
#include "gdi.h"
#include "metafile.h"
#include "row_merge.h"
#include "rows.h"
#include "../user/user.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace yx::plat {
// blit_fast.cpp: unscaled plain copies; false leaves the blit to the engine.
bool FastSourceCopy(const Bitmap &s, bool monoDevice, Bitmap &d, int x, int y, int sx, int sy, int x0, int x1, int y0,
                    int y1);
// Unscaled raster operations of source and destination onto 32 bits, from
// 32 bits alike or from one bit a pixel (worth s0 and s1).
bool FastSourceRop(const Bitmap &s, uint32_t s0, uint32_t s1, Bitmap &d, uint8_t code, int x, int y, int sx, int sy,
                   int x0, int x1, int y0, int y1);
// Unscaled raster operations of pattern, source and destination between 24-
// or 32-bit bitmaps stored alike (a reveal through a dither brush).
bool FastPatternRop(const Bitmap &s, Bitmap &d, const Tile &tile, POINT org, uint8_t code, uint32_t mask, int x, int y,
                    int sx, int sy, int x0, int x1, int y0, int y1);
namespace {

constexpr int kMaxDimension = 1 << 20;

// Rows of the six hatch styles, bit 7 the leftmost pixel.
constexpr uint8_t kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

bool UsesSource(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }
bool UsesBrush(uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }

// Bit i of the code is the result for (P << 2 | S << 1 | D) == i.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    switch (code) {
    case 0x00: return 0;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0xFF: return ~0u;
    default: break;
    }
    uint32_t r = 0;
    if (code & 0x01) r |= ~p & ~s & ~d;
    if (code & 0x02) r |= ~p & ~s & d;
    if (code & 0x04) r |= ~p & s & ~d;
    if (code & 0x08) r |= ~p & s & d;
    if (code & 0x10) r |= p & ~s & ~d;
    if (code & 0x20) r |= p & ~s & d;
    if (code & 0x40) r |= p & s & ~d;
    if (code & 0x80) r |= p & s & d;
    return r;
}

// Where a blit reads: a bitmap (a selected one, or a caller's DIB viewed in
// place), and how its pixels reach the destination's format.
struct Source {
    const Bitmap *bm = nullptr;
    bool monoDevice = false; // a one-bit device bitmap: text and background colours
    COLORREF bkColor = 0xFFFFFF;
    bool stretchBlt = false; // StretchBlt's own nearest rule for one-pixel-wide shrinks
};

} // namespace

Tile BrushTile(const Dc &dc, const Bitmap &dst, const Brush *b) {
    Tile t;
    const COLORREF text = dc.textColor, bk = dc.bkColor;
    if (!b) {
        t.v = {ColourToRaw(dc, dst, 0xFFFFFF)};
        return t;
    }
    switch (b->lb.lbStyle) {
    case BS_SOLID: t.v = {ColourToRaw(dc, dst, b->lb.lbColor)}; break;
    case BS_HATCHED: {
        const uint32_t on = ColourToRaw(dc, dst, b->lb.lbColor), off = ColourToRaw(dc, dst, bk);
        const uint8_t *rows = kHatch[std::min<uintptr_t>(b->lb.lbHatch, 5)];
        t.w = t.h = 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                t.v.push_back((rows[y] >> (7 - x)) & 1 ? on : off);
                t.on.push_back(static_cast<uint8_t>((rows[y] >> (7 - x)) & 1));
            }
        break;
    }
    case BS_PATTERN:
        if (b->patWidth > 0 && b->patHeight > 0) {
            t.w = b->patWidth, t.h = b->patHeight;
            if (b->patMono) {
                const uint32_t zero = dst.bits == 1 ? 0 : ColourToRaw(dc, dst, text),
                               one = dst.bits == 1 ? 1 : ColourToRaw(dc, dst, bk);
                t.v.resize(b->patBits.size());
                for (size_t i = 0; i < t.v.size(); ++i) t.v[i] = b->patBits[i] ? one : zero;
            } else {
                for (COLORREF c : b->pattern) t.v.push_back(ColourToRaw(dc, dst, c));
            }
            break;
        }
        [[fallthrough]];
    default: t.v = {0}; break; // null brush: nothing to draw with
    }
    return t;
}

namespace {

// Source values to destination values; palettes are looked up once.
class Converter {
public:
    Converter(const Source &src, const Bitmap &dst, const Dc &dc) : src_(src), dst_(dst), dc_(dc) {
        const Bitmap &s = *src.bm;
        same_ = s.bits == dst.bits &&
                (s.bits > 8 ? std::memcmp(s.masks, dst.masks, sizeof s.masks) == 0 || s.bits == 24
                            : (s.bits == 1 && dst.bits == 1 && src.monoDevice) ||
                                  (s.colors.size() == dst.colors.size() &&
                                   std::equal(s.colors.begin(), s.colors.end(), dst.colors.begin(), [](RGBQUAD a, RGBQUAD b) {
                                       return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
                                   })));
        if (same_ || s.bits > 8) return;
        const uint32_t n = 1u << s.bits;
        table_.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            COLORREF c = s.FromRaw(i);
            if (s.bits == 1 && src.monoDevice) c = i ? dc.bkColor : dc.textColor;
            table_[i] = Colour(c);
        }
    }
    uint32_t operator()(uint32_t v) const {
        if (same_) return v;
        if (!table_.empty()) return table_[v < table_.size() ? v : 0];
        if (dst_.bits > 8) return Colour(src_.bm->FromRaw(v));
        // nearest-entry searches are dear: remember the last colours
        auto it = cache_.find(v);
        if (it != cache_.end()) return it->second;
        const uint32_t r = Colour(src_.bm->FromRaw(v));
        if (cache_.size() < 65536) cache_.emplace(v, r);
        return r;
    }
    uint32_t Colour(COLORREF c) const {
        if (dst_.bits == 1 && src_.bm->bits != 1) return c == src_.bkColor ? 1 : 0;
        return ColourToRaw(dc_, dst_, c);
    }

private:
    const Source &src_;
    const Bitmap &dst_;
    const Dc &dc_;
    bool same_ = false;
    std::vector<uint32_t> table_;
    mutable std::unordered_map<uint32_t, uint32_t> cache_;
};

// Source offset (0 .. n - 1) for destination offset i of m. Growing takes
// the pixel under the destination pixel's centre; shrinking keeps, of the
// source pixels whose centres fall in a destination pixel, the last one
// across a row and the first one down a column, as the reference
// rasteriser does.
int Nearest(int i, int n, int m, bool across) {
    if (n == m) return i;
    if (m > n) return static_cast<int>((static_cast<int64_t>(i) * n + n / 2) / m);
    if (!across) return static_cast<int>((2 * static_cast<int64_t>(i) * n + m) / (2 * static_cast<int64_t>(m)));
    return static_cast<int>((2 * static_cast<int64_t>(i + 1) * n - m) / (2 * static_cast<int64_t>(m)));
}

// Source offsets [lo, hi) merged into destination offset i of m (n source
// pixels): where the axis shrinks, the pixels after the previous
// destination pixel's (across a row: up to the one nearest sampling keeps;
// down a column: up to the next one's first); else the nearest one.
void MergeSpan(int i, int n, int m, bool across, int &lo, int &hi) {
    if (n <= m) {
        lo = Nearest(i, n, m, across), hi = lo + 1;
        return;
    }
    if (across) {
        lo = i == 0 ? 0 : Nearest(i - 1, n, m, true) + 1;
        hi = i == m - 1 ? n : Nearest(i, n, m, true) + 1;
    } else {
        lo = i == 0 ? 0 : Nearest(i, n, m, false);
        hi = i == m - 1 ? n : Nearest(i + 1, n, m, false);
    }
}

// HALFTONE: the source at (i * n / m, j * n / m), interpolated between its
// four neighbours with 16-bit weights, across first, each pass rounded. A
// mirrored destination (mx, my) counts i from its far end and reads the
// source reversed.
template <class Conv>
bool Bilinear(const Bitmap &sbm, int sw, int sh, int sx, int sy, int i, int j, int asw, int ash, int aw, int ah, bool mx,
              bool my, const Conv &conv, uint32_t &out) {
    if (mx) i = aw - 1 - i;
    if (my) j = ah - 1 - j;
    const int64_t fx = (static_cast<int64_t>(i) * asw << 16) / aw, fy = (static_cast<int64_t>(j) * ash << 16) / ah;
    const int ix = static_cast<int>(fx >> 16), iy = static_cast<int>(fy >> 16);
    const int64_t wx = fx & 0xFFFF, wy = fy & 0xFFFF;
    const int ix1 = std::min(ix + 1, asw - 1), iy1 = std::min(iy + 1, ash - 1);
    COLORREF c[4];
    int xs[2] = {ix, ix1}, ys[2] = {iy, iy1};
    if (mx) xs[0] = asw - 1 - xs[0], xs[1] = asw - 1 - xs[1];
    if (my) ys[0] = ash - 1 - ys[0], ys[1] = ash - 1 - ys[1];
    for (int k = 0; k < 4; ++k) {
        const int px = sw > 0 ? sx + xs[k & 1] : sx - xs[k & 1], py = sh > 0 ? sy + ys[k >> 1] : sy - ys[k >> 1];
        if (px < 0 || py < 0 || px >= sbm.width || py >= sbm.height) return false;
        c[k] = sbm.FromRaw(sbm.ReadRaw(px, py));
    }
    int ch[3];
    for (int k = 0; k < 3; ++k) {
        auto at = [&](int n) { return static_cast<int64_t>((c[n] >> (8 * k)) & 0xFF); };
        const int64_t top = (at(0) * (0x10000 - wx) + at(1) * wx + 0x8000) >> 16;
        const int64_t bottom = (at(2) * (0x10000 - wx) + at(3) * wx + 0x8000) >> 16;
        ch[k] = static_cast<int>((top * (0x10000 - wy) + bottom * wy + 0x8000) >> 16);
    }
    out = conv.Colour(RGB(ch[0], ch[1], ch[2]));
    return true;
}

// The destination offsets [lo, hi) of a run of `len` pixels from `at`
// (backwards when len < 0) that fall inside [0, size).
void Visible(int at, int len, int size, int &lo, int &hi) {
    // in 64 bits: a place near the 32-bit limits must not wrap into view
    if (len >= 0) {
        lo = static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(at), 0, len));
        hi = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(size) - at, 0, len));
    } else {
        const int64_t n = -static_cast<int64_t>(len);
        lo = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(at) - size + 1, 0, n));
        hi = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(at) + 1, 0, n));
    }
    if (hi < lo) hi = lo;
}

// An unscaled SRCCOPY inside one bitmap of 8 bits or more a pixel (a
// scroll), within no clip or one clip rectangle: the rows moved in place,
// in the order that reads each before it is overwritten. False, with
// nothing written, where the source leaves the bitmap.
bool MoveInPlace(Dc &dc, Bitmap &bm, int x, int y, int w, int h, int sx, int sy) {
    if (bm.bits < 8 || !bm.pixels || (dc.clip && dc.clip->Type() != SIMPLEREGION)) return false;
    int x0, x1, y0, y1;
    Visible(x, w, bm.width, x0, x1);
    Visible(y, h, bm.height, y0, y1);
    if (dc.clip) {
        const RECT b = dc.clip->Bounds();
        x0 = static_cast<int>(std::max<int64_t>(x0, int64_t{b.left} - x));
        x1 = static_cast<int>(std::max<int64_t>(x0, std::min<int64_t>(x1, int64_t{b.right} - x)));
        y0 = static_cast<int>(std::max<int64_t>(y0, int64_t{b.top} - y));
        y1 = static_cast<int>(std::max<int64_t>(y0, std::min<int64_t>(y1, int64_t{b.bottom} - y)));
    }
    if (x1 <= x0 || y1 <= y0) return true;
    if (int64_t{sx} + x0 < 0 || int64_t{sy} + y0 < 0 || int64_t{sx} + x1 > bm.width || int64_t{sy} + y1 > bm.height)
        return false;
    const size_t bpp = static_cast<size_t>(bm.bits / 8), n = static_cast<size_t>(x1 - x0) * bpp;
    auto row = [&](int j) {
        std::memmove(RowOf(bm, y + j) + static_cast<size_t>(x + x0) * bpp,
                     RowOf(bm, sy + j) + static_cast<size_t>(sx + x0) * bpp, n);
    };
    if (y > sy)
        for (int j = y1 - 1; j >= y0; --j) row(j);
    else
        for (int j = y0; j < y1; ++j) row(j);
    return true;
}

// The engine. The caller holds the destination DC's lock (and the source
// DC's). Destination and source rectangles: from (x, y), |w| x |h| pixels,
// mirrored where a size is negative.
bool Blit(Dc &dc, const Source *src, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, uint32_t rop,
          int mode) {
    Bitmap *dst = dc.bitmap.get();
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    if (!dst) return false;
    if (UsesSource(code) && (!src || !src->bm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!UsesSource(code)) src = nullptr;
    // sizes of INT_MIN (a caller's limit) have no int negation: clamped
    const int aw = dw < 0 ? YxSatNeg(dw) : dw, ah = dh < 0 ? YxSatNeg(dh) : dh;
    const int asw = sw < 0 ? YxSatNeg(sw) : sw, ash = sh < 0 ? YxSatNeg(sh) : sh;
    if (aw == 0 || ah == 0 || (src && (asw == 0 || ash == 0))) return true;

    if (src && src->bm == dst && code == 0xCC && dw == sw && dh == sh && dw > 0 && dh > 0 &&
        MoveInPlace(dc, *dst, x, y, dw, dh, sx, sy))
        return true;
    // A source in the destination's own bitmap is read from a copy of the
    // rows the source block holds (a zoom's shrinking block, not the whole
    // bitmap each step), counted from the first of them.
    std::vector<uint8_t> copy;
    // (made only then: an empty optional Bitmap costs every small copy a
    // clearing of its storage)
    std::unique_ptr<Bitmap> held;
    const Bitmap *sbm = src ? src->bm : nullptr;
    if (sbm == dst) {
        const int64_t top = sh > 0 ? int64_t{sy} : int64_t{sy} - ash + 1;
        const int ylo = static_cast<int>(std::clamp<int64_t>(top, 0, dst->height));
        const int yhi = static_cast<int>(std::clamp<int64_t>(top + ash, ylo, dst->height));
        const uint8_t *from = dst->pixels + static_cast<size_t>(dst->topDown ? ylo : dst->height - yhi) * dst->stride;
        copy.assign(from, from + static_cast<size_t>(yhi - ylo) * dst->stride);
        sy -= ylo;
        held = std::make_unique<Bitmap>();
        Bitmap &shadow = *held;
        shadow.width = dst->width, shadow.height = yhi - ylo, shadow.bits = dst->bits, shadow.topDown = dst->topDown;
        shadow.stride = dst->stride, shadow.pixels = copy.data(), shadow.colors = dst->colors;
        std::memcpy(shadow.masks, dst->masks, sizeof shadow.masks);
        sbm = &shadow;
    }
    Source s2;
    if (src) s2 = *src, s2.bm = sbm;
    std::optional<Converter> conv;
    if (src) conv.emplace(s2, *dst, dc);
    const bool brush = UsesBrush(code);
    Tile tile;
    if (brush) tile = BrushTile(dc, *dst, dc.brush.get());
    const uint32_t mask = dst->RawMask();

    int x0, x1, y0, y1;
    Visible(x, dw, dst->width, x0, x1);
    Visible(y, dh, dst->height, y0, y1);
    const bool shrinkX = src && asw > aw, shrinkY = src && ash > ah;
    const bool merge = (mode == BLACKONWHITE || mode == WHITEONBLACK) && (shrinkX || shrinkY);
    // a clip of one rectangle (a window's paint) only narrows an unscaled copy
    const bool oneRect = !dc.clip || dc.clip->Type() == SIMPLEREGION;
    int cx0 = x0, cx1 = x1, cy0 = y0, cy1 = y1;
    if (dc.clip && oneRect) {
        const RECT b = dc.clip->Bounds();
        auto narrow = [](int &lo, int &hi, int64_t from, int64_t to) {
            const int64_t l = std::clamp<int64_t>(from, lo, hi);
            hi = static_cast<int>(std::max<int64_t>(l, std::min<int64_t>(hi, to)));
            lo = static_cast<int>(l);
        };
        narrow(cx0, cx1, static_cast<int64_t>(b.left) - x, static_cast<int64_t>(b.right) - x);
        narrow(cy0, cy1, static_cast<int64_t>(b.top) - y, static_cast<int64_t>(b.bottom) - y);
    }
    const bool unscaled = src && dw == sw && dh == sh && dw > 0 && dh > 0;
    if (unscaled && oneRect && code != 0xCC && !UsesBrush(code) && dst->bits == 32) {
        // masks and their combinations, whole rows at a time
        if (FastSourceRop(*sbm, (*conv)(0), (*conv)(1), *dst, code, x, y, sx, sy, cx0, cx1, cy0, cy1)) return true;
    }
    if (unscaled && oneRect && brush && mode != HALFTONE && !src->monoDevice &&
        !(dc.bkMode == TRANSPARENT && !tile.on.empty())) {
        if (FastPatternRop(*sbm, *dst, tile, dc.brushOrg, code, mask, x, y, sx, sy, cx0, cx1, cy0, cy1)) return true;
    }
    if (unscaled && oneRect && code == 0xCC) {
        if (FastSourceCopy(*sbm, src->monoDevice, *dst, x, y, sx, sy, cx0, cx1, cy0, cy1)) return true;
    } else if (src && code == 0xCC && dw == sw && dh == sh && dw > 0 && dh > 0 && sx + x0 >= 0 && sy + y0 >= 0 &&
               sx + x1 <= sbm->width && sy + y1 <= sbm->height) {
        // a clip of many rectangles (a paint of several invalid areas): the
        // same copy a run at a time; only the first can be refused (the
        // formats), before anything is written
        bool copied = true;
        ClipRows rows(dc.clip.get());
        for (int j = y0; j < y1 && copied; ++j)
            rows(y + j, x + x0, x + x1, [&](int a, int e) {
                if (copied) copied = FastSourceCopy(*sbm, src->monoDevice, *dst, x, y, sx, sy, a - x, e - x, j, j + 1);
            });
        if (copied) return true;
    }
    const bool halftone = src && mode == HALFTONE && dst->bits > 1 && !src->monoDevice;
    auto inside = [&](int si, int sj, int &px, int &py) {
        px = sw > 0 ? sx + si : sx - si, py = sh > 0 ? sy + sj : sy - sj;
        return px >= 0 && py >= 0 && px < sbm->width && py < sbm->height;
    };
    auto sample = [&](int si, int sj, bool &ok) -> uint32_t {
        int px, py;
        if (!inside(si, sj, px, py)) {
            ok = false;
            return 0;
        }
        return (*conv)(sbm->ReadRaw(px, py));
    };
    // A stretch between 32-bit pixels stored alike, SRCCOPY, within one clip
    // rectangle and inside the source: the source columns and rows of each
    // destination pixel worked out once, the pixels read straight from the
    // rows (the same values as the pixel-by-pixel way below).
    if (src && code == 0xCC && oneRect && !halftone && !unscaled && dw > 0 && dh > 0 && sw > 0 && sh > 0 &&
        sbm->bits == 32 && dst->bits == 32 && sbm->pixels && dst->pixels &&
        std::memcmp(sbm->masks, dst->masks, sizeof sbm->masks) == 0 &&
        !(src->stretchBlt && mode == COLORONCOLOR && aw == 1 && asw > 1) && sx >= 0 && sy >= 0 &&
        int64_t{sx} + asw <= sbm->width && int64_t{sy} + ash <= sbm->height) {
        if (cx0 >= cx1 || cy0 >= cy1) return true;
        const size_t n = static_cast<size_t>(cx1 - cx0);
        std::vector<int> c0(n), c1(n);
        for (int i = cx0; i < cx1; ++i) {
            int lo, hi;
            if (merge) MergeSpan(i, asw, aw, true, lo, hi);
            else lo = Nearest(i, asw, aw, true), hi = lo + 1;
            c0[static_cast<size_t>(i - cx0)] = sx + lo, c1[static_cast<size_t>(i - cx0)] = sx + hi;
        }
        // A large destination is written past the cache: the next step of a
        // transition writes it again rather than reading it. (The mask of 32
        // bits keeps every bit.)
        const auto at = reinterpret_cast<uintptr_t>(RowOf(*dst, y + cy0) + static_cast<size_t>(x + cx0) * 4);
        const bool stream = dst->stride % 32 == 0 && at % 4 == 0 && int64_t{cy1 - cy0} * static_cast<int64_t>(n) * 4 >= (int64_t{256} << 10);
        RowMerger rows(c0.data(), c1.data(), n, mode == BLACKONWHITE, sbm->width,
                       stream ? static_cast<int>((32 - at % 32) % 32 / 4) : -1);
        for (int j = cy0; j < cy1; ++j) {
            int b0, b1;
            if (merge) MergeSpan(j, ash, ah, false, b0, b1);
            else b0 = Nearest(j, ash, ah, false), b1 = b0 + 1;
            uint32_t *drow = reinterpret_cast<uint32_t *>(RowOf(*dst, y + j)) + x + cx0;
            for (int b = b0; b < b1; ++b)
                rows.Row(reinterpret_cast<const uint32_t *>(RowOf(*sbm, sy + b)), drow, b == b0, b == b1 - 1);
        }
        return true;
    }
    // A 1:1 one-bit source whose 0 bits leave the destination as it is (a
    // mask blitted with a pattern): runs of 0 bits are skipped whole.
    bool skipZeros = src && sbm->bits == 1 && !merge && !halftone && dw == sw && dh == sh && dw > 0 && dh > 0;
    if (skipZeros) {
        const uint32_t s0 = (*conv)(0);
        for (uint32_t p : {0u, mask})
            for (uint32_t d : {0u, mask}) skipZeros = skipZeros && (Rop3(code, p, s0, d) & mask) == d;
    }
    ClipRows clip(dc.clip.get());
    // Destination pixels [p0, p1) of row offsets [x0, x1), whichever way
    // the row runs.
    const int p0 = dw > 0 ? x + x0 : x - (x1 - 1), p1 = dw > 0 ? x + x1 : x - x0 + 1;
    if (!src) {
        // Without a source the result is a function of the brush and the
        // destination: worked out once per brush value, applied a run of
        // the clip at a time (a solid brush) or a pixel at a time.
        if (!brush || tile.v.size() == 1) {
            const uint32_t p = brush ? tile.v[0] : 0;
            const uint32_t one = Rop3(code, p, 0, mask) & mask, zero = Rop3(code, p, 0, 0) & mask;
            if (oneRect) {
                // one clip rectangle (a fill's own clip) is worked out once
                RECT b{p0, INT32_MIN, p1, INT32_MAX};
                if (dc.clip) b = dc.clip->Bounds();
                const int a = std::max(p0, static_cast<int>(b.left)), e = std::min(p1, static_cast<int>(b.right));
                if (dst->bits == 32 && one == zero && a < e) {
                    // a solid fill of 32-bit pixels: the rows as one block
                    const int top = std::max<int>(dh > 0 ? y + y0 : y - (y1 - 1), b.top);
                    const int bottom = std::min<int>(dh > 0 ? y + y1 : y - y0 + 1, b.bottom);
                    for (int py = top; py < bottom; ++py)
                        Fill32(reinterpret_cast<uint32_t *>(RowOf(*dst, py)) + a, static_cast<size_t>(e - a), one);
                    return true;
                }
                for (int j = y0; j < y1 && a < e; ++j) {
                    const int py = dh > 0 ? y + j : y - j;
                    if (py >= b.top && py < b.bottom) RopRun(*dst, py, a, e, one, zero);
                }
                return true;
            }
            for (int j = y0; j < y1; ++j) {
                const int py = dh > 0 ? y + j : y - j;
                clip(py, p0, p1, [&](int a, int e) { RopRun(*dst, py, a, e, one, zero); });
            }
            return true;
        }
        // a hatch over a transparent background leaves the pixels between
        // its lines alone
        const bool gaps = dc.bkMode == TRANSPARENT && !tile.on.empty();
        std::vector<uint32_t> ones, zeros;
        for (uint32_t p : tile.v) {
            ones.push_back(Rop3(code, p, 0, mask) & mask);
            zeros.push_back(Rop3(code, p, 0, 0) & mask);
        }
        for (int j = y0; j < y1; ++j) {
            const int py = dh > 0 ? y + j : y - j;
            clip(py, p0, p1, [&](int a, int e) {
                int ty = (py - static_cast<int>(dc.brushOrg.y)) % tile.h;
                if (ty < 0) ty += tile.h;
                int tx = (a - static_cast<int>(dc.brushOrg.x)) % tile.w;
                if (tx < 0) tx += tile.w;
                const size_t base = static_cast<size_t>(ty) * tile.w;
                for (int px = a; px < e; ++px) {
                    if (!gaps || tile.on[base + tx]) RopRun(*dst, py, px, px + 1, ones[base + tx], zeros[base + tx]);
                    if (++tx == tile.w) tx = 0;
                }
            });
        }
        return true;
    }
    std::vector<std::pair<int, int>> runs; // offsets i of a row that the clip lets through, in order
    for (int j = y0; j < y1; ++j) {
        const int py = dh > 0 ? y + j : y - j;
        const int sj = src ? Nearest(j, ash, ah, false) : 0;
        runs.clear();
        clip(py, p0, p1, [&](int a, int e) {
            if (dw > 0) runs.emplace_back(a - x, e - x);
            else runs.emplace_back(x - (e - 1), x - a + 1);
        });
        if (runs.empty()) continue;
        if (dw < 0) std::reverse(runs.begin(), runs.end());
        const uint8_t *srow = nullptr;
        if (skipZeros) {
            const int spy = sy + sj;
            if (spy < 0 || spy >= sbm->height) continue;
            srow = sbm->pixels + static_cast<size_t>(sbm->topDown ? spy : sbm->height - 1 - spy) * sbm->stride;
        }
        int i = x0;
        for (const auto &[r0, r1] : runs) {
            for (i = std::max(i, r0); i < r1; ++i) {
                const int px = dw > 0 ? x + i : x - i;
                if (srow) {
                    const int spx = sx + i;
                    if (spx >= 0 && spx < sbm->width) {
                        if ((spx & 63) == 0 && spx + 64 <= sbm->width) {
                            uint64_t w;
                            std::memcpy(&w, srow + (spx >> 3), 8);
                            if (!w) {
                                i += 63;
                                continue;
                            }
                        }
                        const uint8_t byte = srow[spx >> 3];
                        if (!byte && (spx & 7) == 0) {
                            i += 7;
                            continue;
                        }
                        if (!((byte >> (7 - (spx & 7))) & 1)) continue;
                    }
                }
                uint32_t s = 0;
                if (src) {
                    bool ok = true;
                    if (halftone) {
                        if (!Bilinear(*sbm, sw, sh, sx, sy, i, j, asw, ash, aw, ah, dw < 0, dh < 0, *conv, s)) continue;
                    } else if (!merge) {
                        // StretchBlt down to one column keeps the last but one
                        const bool oneColumn = src->stretchBlt && mode == COLORONCOLOR && aw == 1 && asw > 1;
                        s = sample(oneColumn ? asw - 2 : Nearest(i, asw, aw, true), sj, ok);
                    } else {
                        // Shrinking keeps black (AND) or white (OR) of the source
                        // pixels merged: across a row those after the previous
                        // pixel's last, down a column from the pixel's first.
                        int a0, a1, b0, b1;
                        MergeSpan(i, asw, aw, true, a0, a1);
                        MergeSpan(j, ash, ah, false, b0, b1);
                        s = mode == BLACKONWHITE ? mask : 0;
                        for (int b = b0; b < b1 && ok; ++b)
                            for (int a = a0; a < a1 && ok; ++a) {
                                const uint32_t v = sample(a, b, ok);
                                s = mode == BLACKONWHITE ? (s & v) : (s | v);
                            }
                    }
                    if (!ok) continue;
                }
                const uint32_t p = brush ? tile.At(px, py, dc.brushOrg) : 0;
                const uint32_t d = dst->ReadRaw(px, py);
                dst->WriteRaw(px, py, Rop3(code, p, s, d) & mask);
            }
        }
    }
    return true;
}

std::shared_ptr<Dc> BlitDc(HDC h) { return GetSurfaceDc(h); }

bool IsDibDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

// A caller's packed DIB viewed in place as a bitmap of `rows` rows; colour
// tables through the DC's palette for DIB_PAL_COLORS. Caller holds dc.mu.
bool DibView(const Dc &dc, const BITMAPINFO *pbmi, const void *bits, UINT usage, int rows, Bitmap &bm) {
    if (!pbmi || !bits || pbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const BITMAPINFOHEADER &h = pbmi->bmiHeader;
    const int depth = h.biBitCount;
    const bool fields = h.biCompression == BI_BITFIELDS;
    if (!IsDibDepth(depth) || h.biPlanes != 1 || h.biWidth <= 0 || h.biWidth > kMaxDimension || h.biHeight == 0 ||
        h.biHeight > kMaxDimension || h.biHeight < -kMaxDimension ||
        (h.biCompression != BI_RGB && !(fields && (depth == 16 || depth == 32)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    bm.width = h.biWidth;
    bm.height = rows;
    bm.bits = depth;
    bm.topDown = h.biHeight < 0;
    bm.stride = static_cast<uint32_t>((static_cast<uint64_t>(bm.width) * depth + 31) / 32 * 4);
    bm.pixels = static_cast<uint8_t *>(const_cast<void *>(bits)); // only read
    const auto *after = reinterpret_cast<const uint8_t *>(pbmi) + h.biSize;
    if (fields) {
        std::memcpy(bm.masks, after, sizeof bm.masks);
    } else if (depth == 16) {
        bm.masks[0] = 0x7C00, bm.masks[1] = 0x03E0, bm.masks[2] = 0x001F;
    } else if (depth == 32) {
        bm.masks[0] = 0xFF0000, bm.masks[1] = 0xFF00, bm.masks[2] = 0xFF;
    }
    if (depth <= 8) {
        uint32_t n = h.biClrUsed ? h.biClrUsed : 1u << depth;
        n = std::min(n, 1u << depth);
        bm.colors.assign(1u << depth, RGBQUAD{0, 0, 0, 0});
        for (uint32_t i = 0; i < n; ++i) {
            if (usage == DIB_RGB_COLORS) {
                bm.colors[i] = reinterpret_cast<const RGBQUAD *>(after)[i];
            } else {
                uint16_t k;
                std::memcpy(&k, after + 2 * i, 2);
                if (dc.palette && k < dc.palette->entries.size()) {
                    const PALETTEENTRY &e = dc.palette->entries[k];
                    bm.colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
                }
            }
        }
    }
    return true;
}

HGDIOBJ SelectBrush(Dc &dc, std::shared_ptr<Brush> brush, uintptr_t hBrush) {
    std::lock_guard<std::mutex> lock(dc.mu);
    const uintptr_t previous = dc.hBrush ? dc.hBrush : reinterpret_cast<uintptr_t>(GetStockObject(WHITE_BRUSH));
    dc.brush = std::move(brush);
    dc.hBrush = hBrush;
    return reinterpret_cast<HGDIOBJ>(previous);
}

} // namespace yx::plat

using namespace yx::plat;

namespace {

// The source DC's background colour as its pixels read (through the
// surface's own format), so that the colour to monochrome rule compares
// pixel values, as GDI does.
COLORREF SourceBk(const Dc &dc, const Dc &dst) {
    const Bitmap *bm = dc.bitmap.get();
    // only copies onto one bit a pixel read it
    if (!bm || bm->bits == 1 || !dst.bitmap || dst.bitmap->bits != 1) return dc.bkColor;
    return bm->FromRaw(ColourToRaw(dc, *bm, dc.bkColor));
}

// Rectangles go to device units as a start and signed extents: a negative
// extent runs back from the start, mirrored for StretchBlt, the same pixels
// unmirrored for BitBlt and PatBlt (`same`). The DCs are resolved and
// locked; src is null for operations without a source, else may be dst.
BOOL BlitLocked(Dc &dst, Dc *src, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                DWORD rop, bool same, const Bitmap *shown = nullptr) {
    auto toDevice = [same](const Dc &dc, int &x, int &y, int &w, int &h) {
        // both corners through the transform: the extents are what lies
        // between them, so a scaled rectangle ends where its corner does
        const POINT p = dc.ToDevice(x, y);
        const POINT q = dc.ToDevice(static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(x) + w, INT32_MIN, INT32_MAX)),
                                    static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(y) + h, INT32_MIN, INT32_MAX)));
        w = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(q.x) - p.x, INT32_MIN, INT32_MAX));
        h = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(q.y) - p.y, INT32_MIN, INT32_MAX));
        x = p.x, y = p.y;
        if (same) {
            // a negative extent covers the pixels before the start, unmirrored
            if (w < 0) x = YxSatAdd(x, w + 1), w = YxSatNeg(w);
            if (h < 0) y = YxSatAdd(y, h + 1), h = YxSatNeg(h);
        }
    };
    toDevice(dst, xDest, yDest, wDest, hDest);
    if (!src) return Blit(dst, nullptr, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, rop, dst.stretchMode);
    toDevice(*src, xSrc, ySrc, wSrc, hSrc);
    Source s;
    s.bm = shown ? shown : src->bitmap.get();
    s.monoDevice = s.bm && s.bm->bits == 1 && !s.bm->dib;
    s.bkColor = SourceBk(*src, dst);
    s.stretchBlt = true;
    return Blit(dst, &s, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, rop, dst.stretchMode);
}

// What a copy from the screen reads: the wallpaper with the windows over it
// (null where none lies, or when the copy goes onto the screen itself). The
// source rectangle is widened by a pixel for the stretching's rounding.
std::shared_ptr<Bitmap> ShownSource(const Dc &dst, Dc &src, const RECT *rects, int n) {
    if (src.dcKind != DcKind::Screen || dst.dcKind == DcKind::Screen || n <= 0) return nullptr;
    std::shared_ptr<Bitmap> paper;
    RECT all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    {
        std::lock_guard<std::mutex> lock(src.mu);
        paper = src.bitmap;
        for (int i = 0; i < n; ++i) {
            const RECT &r = rects[i];
            const POINT p = src.ToDevice(r.left, r.top), q = src.ToDevice(r.right, r.bottom);
            all.left = std::min({all.left, p.x, q.x}), all.top = std::min({all.top, p.y, q.y});
            all.right = std::max({all.right, p.x, q.x}), all.bottom = std::max({all.bottom, p.y, q.y});
        }
    }
    if (!paper || all.left > all.right) return nullptr;
    auto widen = [](LONG v, int by) { return static_cast<LONG>(std::clamp<int64_t>(int64_t{v} + by, INT32_MIN, INT32_MAX)); };
    return ShownScreen(*paper, RECT{widen(all.left, -1), widen(all.top, -1), widen(all.right, 1), widen(all.bottom, 1)});
}

RECT Span(int x, int y, int w, int h) {
    auto end = [](int a, int b) { return static_cast<LONG>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX)); };
    return RECT{x, y, end(x, w), end(y, h)};
}

BOOL StretchBltImpl(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                    int hSrc, DWORD rop, bool same) {
    std::shared_ptr<Dc> dst = BlitDc(hdcDest);
    if (!dst) return FALSE;
    std::shared_ptr<Dc> src;
    if (UsesSource(static_cast<uint8_t>(rop >> 16))) {
        src = BlitDc(hdcSrc);
        if (!src) return FALSE;
    }
    if (!src || src == dst) {
        std::lock_guard<std::mutex> lock(dst->mu);
        return BlitLocked(*dst, src.get(), xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, rop, same);
    }
    const RECT from = Span(xSrc, ySrc, wSrc, hSrc);
    const std::shared_ptr<Bitmap> shown = ShownSource(*dst, *src, &from, 1);
    std::scoped_lock lock(dst->mu, src->mu);
    return BlitLocked(*dst, src.get(), xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, rop, same, shown.get());
}

} // namespace

YXPLAT_API BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                           int wSrc, int hSrc, DWORD rop) {
    if (IsMetaDc(hdcDest)) return MetaBlt(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, true);
    const BOOL ok = StretchBltImpl(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, false);
    LogBlt(YX_GDILOG_STRETCHBLT, hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, ok);
    return ok;
}

YXPLAT_API BOOL BitBlt(HDC hdcDest, int xDest, int yDest, int nWidth, int nHeight, HDC hdcSrc, int xSrc, int ySrc,
                       DWORD rop) {
    if (IsMetaDc(hdcDest)) return MetaBlt(hdcDest, xDest, yDest, nWidth, nHeight, hdcSrc, xSrc, ySrc, nWidth, nHeight, rop, false);
    const BOOL ok = StretchBltImpl(hdcDest, xDest, yDest, nWidth, nHeight, hdcSrc, xSrc, ySrc, nWidth, nHeight, rop, true);
    LogBlt(YX_GDILOG_BITBLT, hdcDest, xDest, yDest, nWidth, nHeight, hdcSrc, xSrc, ySrc, nWidth, nHeight, rop, ok);
    return ok;
}

// Many copies between two DCs, each as BitBlt makes and logs it: the DCs
// are looked up and locked once for all of them.
YXPLAT_API BOOL YxBitBltMany(HDC hdcDest, HDC hdcSrc, const YxBltCopy *pCopies, int nCount, DWORD rop) {
    if (nCount < 0 || (nCount > 0 && !pCopies)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Dc> dst = IsMetaDc(hdcDest) ? nullptr : BlitDc(hdcDest), src;
    const bool needSrc = UsesSource(static_cast<uint8_t>(rop >> 16));
    if (dst && needSrc) src = BlitDc(hdcSrc);
    BOOL all = TRUE;
    if (!dst || (needSrc && !src)) {
        // recording DCs and bad handles: one call at a time
        for (int i = 0; i < nCount; ++i) {
            const YxBltCopy &c = pCopies[i];
            all &= BitBlt(hdcDest, c.xDest, c.yDest, c.nWidth, c.nHeight, hdcSrc, c.xSrc, c.ySrc, rop) ? TRUE : FALSE;
        }
        return all;
    }
    std::vector<BOOL> ok(static_cast<size_t>(nCount));
    std::shared_ptr<Bitmap> shown;
    if (src && src != dst) {
        std::vector<RECT> from(static_cast<size_t>(nCount));
        for (int i = 0; i < nCount; ++i)
            from[static_cast<size_t>(i)] = Span(pCopies[i].xSrc, pCopies[i].ySrc, pCopies[i].nWidth, pCopies[i].nHeight);
        shown = ShownSource(*dst, *src, from.data(), nCount);
    }
    {
        std::unique_lock<std::mutex> l1(dst->mu, std::defer_lock), l2;
        if (src && src != dst) {
            l2 = std::unique_lock<std::mutex>(src->mu, std::defer_lock);
            std::lock(l1, l2);
        } else {
            l1.lock();
        }
        // Copies that lie edge to edge with the same source offset make the
        // same pixels as one copy of their union: each pixel depends only on
        // its own place. That holds while neither DC scales and the source
        // is not the destination's bitmap (a later copy would read what an
        // earlier one wrote). A wipe's thousand strips become one copy.
        const bool joinable = dst->mapMode == MM_TEXT && (!src || (src->mapMode == MM_TEXT && src->bitmap != dst->bitmap));
        for (int i = 0; i < nCount;) {
            const YxBltCopy &c = pCopies[i];
            YxBltCopy u = c;
            int j = i + 1;
            if (joinable && c.nWidth > 0 && c.nHeight > 0) {
                for (; j < nCount; ++j) {
                    const YxBltCopy &n = pCopies[j];
                    if (n.nWidth <= 0 || n.nHeight <= 0 || int64_t(n.xSrc) - n.xDest != int64_t(u.xSrc) - u.xDest ||
                        int64_t(n.ySrc) - n.yDest != int64_t(u.ySrc) - u.yDest)
                        break;
                    if (n.yDest == u.yDest && n.nHeight == u.nHeight && int64_t(u.xDest) + u.nWidth == n.xDest &&
                        int64_t(u.nWidth) + n.nWidth <= INT32_MAX)
                        u.nWidth += n.nWidth;
                    else if (n.xDest == u.xDest && n.nWidth == u.nWidth && int64_t(u.yDest) + u.nHeight == n.yDest &&
                             int64_t(u.nHeight) + n.nHeight <= INT32_MAX)
                        u.nHeight += n.nHeight;
                    else
                        break;
                }
            }
            const BOOL done =
                BlitLocked(*dst, src.get(), u.xDest, u.yDest, u.nWidth, u.nHeight, u.xSrc, u.ySrc, u.nWidth, u.nHeight, rop, true,
                           shown.get());
            for (; i < j; ++i) ok[static_cast<size_t>(i)] = done;
        }
    }
    for (int i = 0; i < nCount; ++i) {
        const YxBltCopy &c = pCopies[i];
        LogBlt(YX_GDILOG_BITBLT, hdcDest, c.xDest, c.yDest, c.nWidth, c.nHeight, hdcSrc, c.xSrc, c.ySrc, c.nWidth,
               c.nHeight, rop, ok[static_cast<size_t>(i)]);
        all &= ok[static_cast<size_t>(i)];
    }
    return all;
}

YXPLAT_API BOOL PatBlt(HDC hDC, int x, int y, int nWidth, int nHeight, DWORD rop) {
    if (IsMetaDc(hDC)) return MetaRecord(hDC, MetaOp::PatBlt, {x, y, nWidth, nHeight, static_cast<int>(rop)});
    if (UsesSource(static_cast<uint8_t>(rop >> 16))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BOOL ok = StretchBltImpl(hDC, x, y, nWidth, nHeight, nullptr, 0, 0, nWidth, nHeight, rop, true);
    LogBlt(YX_GDILOG_PATBLT, hDC, x, y, nWidth, nHeight, nullptr, 0, 0, 0, 0, rop, ok);
    return ok;
}

YXPLAT_API BOOL ScrollDC(HDC hDC, int dx, int dy, const RECT *prcScroll, const RECT *prcClip, HRGN hrgnUpdate,
                         RECT *prcUpdate) {
    if (hrgnUpdate || prcUpdate) {
        // what the move uncovers is not worked out: better no answer than a wrong one
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT box;
    if (IsMetaDc(hDC) || GetClipBox(hDC, &box) == RGN_ERROR) return FALSE;
    const RECT scroll = prcScroll ? *prcScroll : box, clip = prcClip ? *prcClip : box;
    auto shift = [](LONG v, int d) {
        return static_cast<LONG>(std::clamp<int64_t>(static_cast<int64_t>(v) + d, INT32_MIN, INT32_MAX));
    };
    const RECT moved{shift(scroll.left, dx), shift(scroll.top, dy), shift(scroll.right, dx), shift(scroll.bottom, dy)};
    RECT dest;
    BOOL ok = TRUE;
    // pixels moved in from outside the clip rectangle are painted, those moved out are not
    if (IntersectRect(&dest, &moved, &clip))
        ok = StretchBltImpl(hDC, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, hDC,
                            dest.left - dx, dest.top - dy, dest.right - dest.left, dest.bottom - dest.top, SRCCOPY, true);
    LogBlt(YX_GDILOG_SCROLLDC, hDC, scroll.left, scroll.top, scroll.right - scroll.left, scroll.bottom - scroll.top,
           nullptr, dx, dy, 0, 0, SRCCOPY, ok);
    return ok;
}

YXPLAT_API int SetStretchBltMode(HDC hDC, int nMode) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetStretchBltMode, {nMode});
    std::shared_ptr<Dc> dc = GetGdiObject<Dc>(hDC, GdiKind::Dc);
    if (!dc || nMode < BLACKONWHITE || nMode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(dc->mu);
    return std::exchange(dc->stretchMode, nMode);
}

YXPLAT_API int GetStretchBltMode(HDC hDC) {
    std::shared_ptr<Dc> dc = GetGdiObject<Dc>(hDC, GdiKind::Dc);
    if (!dc) return 0;
    std::lock_guard<std::mutex> lock(dc->mu);
    return dc->stretchMode;
}

YXPLAT_API BOOL SetBrushOrgEx(HDC hDC, int x, int y, POINT *pPrevious) {
    if (IsMetaDc(hDC)) MetaRecord(hDC, MetaOp::SetBrushOrg, {x, y});
    std::shared_ptr<Dc> dc = GetGdiObject<Dc>(hDC, GdiKind::Dc);
    if (!dc) return FALSE;
    std::lock_guard<std::mutex> lock(dc->mu);
    if (pPrevious) *pPrevious = dc->brushOrg;
    dc->brushOrg = POINT{x, y};
    return TRUE;
}

namespace {

int StretchDib(HDC hDC, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
               const void *pBits, const BITMAPINFO *pbmi, UINT usage, DWORD rop) {
    std::shared_ptr<Dc> dc = BlitDc(hDC);
    if (!dc) return 0;
    std::lock_guard<std::mutex> lock(dc->mu);
    Bitmap view;
    const int rows = pbmi ? std::abs(static_cast<int>(pbmi->bmiHeader.biHeight)) : 0;
    if (!DibView(*dc, pbmi, pBits, usage, rows, view)) return 0;
    const POINT p = dc->ToDevice(xDest, yDest);
    xDest = p.x, yDest = p.y, wDest = dc->ToDeviceDx(wDest), hDest = dc->ToDeviceDy(hDest);
    // Rows of a bottom-up DIB are counted from the bottom.
    int sy = ySrc;
    if (!view.topDown) sy = hSrc >= 0 ? rows - ySrc - hSrc : rows - 2 - ySrc - hSrc;
    Source s;
    s.bm = &view;
    if (!Blit(*dc, &s, xDest, yDest, wDest, hDest, xSrc, sy, wSrc, hSrc, rop,
              dc->stretchMode))
        return 0;
    return rows;
}

} // namespace

YXPLAT_API int StretchDIBits(HDC hDC, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                             int hSrc, const void *pBits, const BITMAPINFO *pbmi, UINT usage, DWORD rop) {
    if (IsMetaDc(hDC)) return MetaStretchDIBits(hDC, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, pBits, pbmi, usage, rop);
    const int result = StretchDib(hDC, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, pBits, pbmi, usage, rop);
    LogStretchDib(hDC, xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, pbmi, usage, rop, result);
    return result;
}

YXPLAT_API int SetDIBitsToDevice(HDC hDC, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT uStartScan,
                                 UINT cLines, const void *pBits, const BITMAPINFO *pbmi, UINT usage) {
    if (IsMetaDc(hDC)) return MetaSetDIBitsToDevice(hDC, xDest, yDest, w, h, xSrc, ySrc, uStartScan, cLines, pBits, pbmi, usage);
    std::shared_ptr<Dc> dc = BlitDc(hDC);
    if (!dc) return 0;
    std::lock_guard<std::mutex> lock(dc->mu);
    if (w > static_cast<DWORD>(kMaxDimension) || h > static_cast<DWORD>(kMaxDimension) ||
        cLines > static_cast<UINT>(kMaxDimension) || uStartScan > static_cast<UINT>(kMaxDimension)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Bitmap view;
    if (!DibView(*dc, pbmi, pBits, usage, static_cast<int>(cLines), view)) return 0;
    if (cLines == 0) return 0;
    // The caller's rows [ySrc, ySrc + h) that the band [uStartScan,
    // uStartScan + cLines) holds; bottom-up DIBs count rows from the bottom.
    const int64_t c0 = std::max<int64_t>(ySrc, uStartScan);
    const int64_t c1 = std::min<int64_t>(static_cast<int64_t>(ySrc) + h, static_cast<int64_t>(uStartScan) + cLines);
    if (c1 > c0) {
        const int n = static_cast<int>(c1 - c0);
        int dy, sy;
        if (view.topDown) {
            dy = static_cast<int>(yDest + (c0 - ySrc));
            sy = static_cast<int>(c0 - uStartScan);
        } else {
            dy = static_cast<int>(yDest + static_cast<int64_t>(ySrc) + h - c1);
            sy = static_cast<int>(static_cast<int64_t>(cLines) - (c1 - uStartScan));
        }
        Source s;
        s.bm = &view;
        const POINT p = dc->ToDevice(xDest, dy);
        Blit(*dc, &s, p.x, p.y, static_cast<int>(w), n, xSrc, sy, static_cast<int>(w), n, SRCCOPY, COLORONCOLOR);
    }
    return static_cast<int>(cLines);
}
