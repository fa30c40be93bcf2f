// The 1-bit engines: favor black, gray reduction, gray interpolation and the
// same-size gray paint. Cells are laid out on the displayed image: columns
// from its left edge, rows upward from its bottom edge, whatever the view
// perspective; a turned bitmap reads its stored rows along destination
// columns and builds its bands transposed.
#include "paint_engine.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <memory>

namespace yx::disp {
namespace {

inline int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
inline int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Ones among bits [from, to] (inclusive) of a packed row, MSB first.
inline int CountOnes(const uint8_t *s, int from, int to) {
    int n = 0;
    int b0 = from >> 3, b1 = to >> 3;
    if (b0 == b1) {
        const unsigned m = (0xFFu >> (from & 7)) & (0xFFu << (7 - (to & 7)));
        return __builtin_popcount(s[b0] & m);
    }
    n += __builtin_popcount(s[b0] & (0xFFu >> (from & 7)));
    for (int b = b0 + 1; b < b1; ++b) n += __builtin_popcount(s[b]);
    n += __builtin_popcount(s[b1] & (0xFFu << (7 - (to & 7)) & 0xFF));
    return n;
}
inline int Bit(const uint8_t *s, int p) { return (s[p >> 3] >> (7 - (p & 7))) & 1; }

// One axis of the displayed image: destination offset u (from the left edge,
// or upward from the bottom edge) against source offset s (the same way).
struct Axis {
    int64_t S, D;      // source and destination sizes
    bool fromBottom;   // y axis
    int dEdge;         // d.left, or d.bottom - 1
    int sEdge;         // sD.left, or sD.bottom - 1
    int Device(int64_t u) const { return static_cast<int>(fromBottom ? dEdge - u : dEdge + u); }
    int64_t U(int dev) const { return fromBottom ? dEdge - dev : dev - dEdge; }
    int Display(int64_t s) const { return static_cast<int>(fromBottom ? sEdge - s : sEdge + s); }
    // Source cell [lo, hi] of destination offset u (at least one pixel).
    void Cell(int64_t u, int64_t &lo, int64_t &hi) const {
        lo = u * S / D;
        hi = std::max(lo, (u + 1) * S / D - 1);
    }
};

struct Frame {
    PaintCall &c;
    ViewMap vm;
    RECT sD{}, clipD{}, vis{};
    Axis along{}, across{}; // along: pixels of a line; across: the lines
    bool turned = false;
    int64_t uA0 = 0, nA = 0, uL0 = 0, nL = 0; // visible offsets on both axes
    explicit Frame(PaintCall &call) : c(call) {}

    // false: nothing to paint.
    bool Setup(bool favorRounding) {
        struct_YORL_Bitmap *bm = c.bm;
        const int W = bm->nWidth, H = bm->nHeight, vp = bm->nViewPerspective;
        sD = c.src, clipD = c.srcClip;
        Y_ChangeRectViewPerspective(vp, W, H, TOP_LEFT, &sD);
        Y_ChangeRectViewPerspective(vp, W, H, TOP_LEFT, &clipD);
        vm.Make(vp, W, H);
        turned = vm.turned;
        const RECT &d = c.dst;
        const int64_t Sw = sD.right - sD.left, Sh = sD.bottom - sD.top, Dw = d.right - d.left, Dh = d.bottom - d.top;
        if (Sw <= 0 || Sh <= 0 || Dw <= 0 || Dh <= 0) return false;
        RECT m;
        auto cl = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        if (favorRounding) {
            m.left = cl(d.left + FloorDiv((clipD.left - sD.left) * Dw, Sw));
            m.right = cl(d.left + CeilDiv((clipD.right - sD.left) * Dw, Sw));
            m.top = cl(d.bottom - CeilDiv((sD.bottom - clipD.top) * Dh, Sh));
            m.bottom = cl(d.bottom - FloorDiv((sD.bottom - clipD.bottom) * Dh, Sh));
        } else {
            m.left = cl(d.left + CeilDiv((clipD.left - sD.left) * Dw, Sw));
            m.right = cl(d.left + CeilDiv((clipD.right - sD.left) * Dw, Sw));
            m.top = cl(d.bottom - CeilDiv((sD.bottom - clipD.top) * Dh, Sh));
            m.bottom = cl(d.bottom - CeilDiv((sD.bottom - clipD.bottom) * Dh, Sh));
        }
        if (!Intersect(vis, m, c.dstClip)) return false;
        const Axis ax{Sw, Dw, false, static_cast<int>(d.left), static_cast<int>(sD.left)};
        const Axis ay{Sh, Dh, true, static_cast<int>(d.bottom - 1), static_cast<int>(sD.bottom - 1)};
        along = turned ? ay : ax;
        across = turned ? ax : ay;
        const int64_t ux0 = vis.left - d.left, nx = vis.right - vis.left;
        const int64_t uy0 = d.bottom - vis.bottom, ny = vis.bottom - vis.top;
        uA0 = turned ? uy0 : ux0, nA = turned ? ny : nx;
        uL0 = turned ? ux0 : uy0, nL = turned ? nx : ny;
        return true;
    }
    // Stored row of source offset s on the across axis, stored column of
    // source offset s on the along axis.
    int StoredRow(int64_t s) const {
        s = std::clamp<int64_t>(s, 0, across.S - 1);
        const int v = across.Display(s);
        const int r = turned ? vm.Row(v, 0) : vm.Row(0, v);
        return std::clamp(r, 0, c.bm->nHeight - 1);
    }
    int StoredCol(int64_t s) const {
        s = std::clamp<int64_t>(s, 0, along.S - 1);
        const int v = along.Display(s);
        const int col = turned ? vm.Col(0, v) : vm.Col(v, 0);
        return std::clamp(col, 0, c.bm->nWidth - 1);
    }
};

// Band output: lines of nA values each, 1 or 8 bits, turned or not.
struct Bander {
    Frame &f;
    int bits;
    UINT usage;
    YorlDisplayBitmapInfo *info;
    int clrUsed;
    int64_t perBand = 1; // lines per band
    size_t stride = 0;
    std::unique_ptr<uint8_t[]> band;
    int inBand = 0;
    int64_t firstLine = 0;

    Bander(Frame &frame, int b, UINT u, YorlDisplayBitmapInfo *i, int cu) : f(frame), bits(b), usage(u), info(i), clrUsed(cu) {}
    bool Alloc() {
        if (!f.turned) {
            stride = static_cast<size_t>(DibStride(f.nA, bits));
            perBand = std::clamp<int64_t>(kBandBudget / static_cast<int64_t>(stride), 1, f.nL);
        } else {
            perBand = std::max<int64_t>(1, int64_t(kBandBudget) * 8 / (f.nA * bits));
            while (perBand > 1 && DibStride(perBand, bits) * f.nA > kBandBudget) --perBand;
            perBand = std::min(perBand, f.nL);
            stride = static_cast<size_t>(DibStride(perBand, bits));
        }
        const size_t rows = f.turned ? static_cast<size_t>(f.nA) : static_cast<size_t>(perBand + 1);
        band.reset(new (std::nothrow) uint8_t[stride * rows + 4]);
        if (!band) return false;
        std::memset(band.get(), 0, stride * rows + 4);
        return true;
    }
    // Value k of the current line.
    void Put(int64_t k, unsigned v) {
        uint8_t *row;
        int64_t x;
        if (!f.turned) row = band.get() + stride * inBand, x = k;
        else row = band.get() + stride * static_cast<size_t>(k), x = inBand;
        if (bits == 8) {
            row[x] = static_cast<uint8_t>(v);
        } else {
            const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
            row[x >> 3] = v ? (row[x >> 3] | m) : (row[x >> 3] & ~m);
        }
    }
    uint8_t *LineRow() { return band.get() + stride * inBand; } // unturned only
    // The line is done; paints a full band. Returns a status.
    int Next(int64_t line) {
        if (inBand == 0) firstLine = line;
        ++inBand;
        if (inBand == perBand || line == f.uL0 + f.nL - 1) return Flush();
        return YX_OK;
    }
    int Flush() {
        if (!inBand) return YX_OK;
        int x, y, w, h;
        if (!f.turned) {
            w = static_cast<int>(f.nA), h = inBand;
            x = f.vis.left;
            y = f.across.Device(firstLine + inBand - 1); // top row of the band
        } else {
            w = inBand, h = static_cast<int>(f.nA);
            x = f.across.Device(firstLine);
            y = f.vis.top;
            // a short last band: rows closed up to its own stride
            const size_t st = static_cast<size_t>(DibStride(w, bits));
            if (st < stride)
                for (int r = 1; r < h; ++r) std::memmove(band.get() + st * r, band.get() + stride * r, st);
        }
        SetHeader(info, w, h, bits, clrUsed);
        const int ok = StretchDIBits(f.c.hdc, x, y, w, h, 0, 0, w, h, band.get(), reinterpret_cast<BITMAPINFO *>(info),
                                     usage, f.c.rop);
        inBand = 0;
        return ok ? YX_OK : YX_ERR_PARAMETER;
    }
};

// A stored row's span of bits, fetched once per use.
struct RowReader {
    explicit RowReader(PaintCall &call) : c(call) {}
    PaintCall &c;
    int cmin = 0, cminA = 0, bytes = 0;
    std::unique_ptr<uint8_t[]> buf;
    bool Setup(const Frame &f) {
        int lo = INT32_MAX, hi = INT32_MIN;
        // the along cells of the visible area
        int64_t a, b, a2, b2;
        f.along.Cell(f.uA0, a, b);
        f.along.Cell(f.uA0 + f.nA - 1, a2, b2);
        for (int64_t s : {a, b2, std::min(b2 + 1, f.along.S - 1)}) {
            const int col = f.StoredCol(s);
            lo = std::min(lo, col), hi = std::max(hi, col);
        }
        cmin = lo, cminA = lo & ~7;
        bytes = (hi - cminA) / 8 + 1;
        buf.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes) + 8]);
        if (!buf) return false;
        std::memset(buf.get(), 0, static_cast<size_t>(bytes) + 8);
        return true;
    }
    int Read(int row) {
        return c.rows->Fetch(row, cminA, bytes, buf.get());
    }
    // Stored column -> bit index in buf.
    int At(int col) const { return col - cminA; }
};

struct AlongCells {
    std::vector<int> lo, hi; // stored-bit ranges [lo, hi] in the row buffer
    std::vector<int> width;
    bool Make(const Frame &f, const RowReader &rr) {
        try {
            lo.resize(static_cast<size_t>(f.nA)), hi.resize(static_cast<size_t>(f.nA)), width.resize(static_cast<size_t>(f.nA));
        } catch (...) {
            return false;
        }
        for (int64_t k = 0; k < f.nA; ++k) {
            int64_t a, b;
            f.along.Cell(f.uA0 + k, a, b);
            const int c0 = rr.At(f.StoredCol(a)), c1 = rr.At(f.StoredCol(b));
            lo[k] = std::min(c0, c1), hi[k] = std::max(c0, c1);
            width[k] = hi[k] - lo[k] + 1;
        }
        return true;
    }
};

int GrayColors(PaintCall &c, YorlDisplayBitmapInfo *&info, UINT &usage) {
    info = &c.td->ScreenInfo;
    const bool indexed = c.flags & DISPLAYMODE_INDEXEDPAINT;
    RGBQUAD g[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = c.bm->pPaintLUT ? c.bm->pPaintLUT[i] : static_cast<uint8_t>(i);
        g[i] = RGBQUAD{v, v, v, 0};
    }
    usage = SetIdentityOrColors(info, indexed, 8, g, 256);
    return 256;
}

inline uint64_t LoadBig(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

constexpr int kNotQuarter = 0x7FFF;

// Sixteen cell counts, the even cells a byte each in `hi` and the odd ones
// in `lo` (first cell in the top byte), to their grays in cell order.
inline void GraysOfCountsPlain(uint64_t hi, uint64_t lo, const uint8_t *gray, uint8_t *v) {
    for (int byte = 0; byte < 8; ++byte) {
        const int shift = 56 - 8 * byte;
        v[2 * byte] = gray[(hi >> shift) & 0xFF];
        v[2 * byte + 1] = gray[(lo >> shift) & 0xFF];
    }
}
#if defined(__x86_64__) || defined(__i386__)
// the table of 17 as one byte shuffle, count 16 apart
__attribute__((target("ssse3"))) void GraysOfCountsSsse3(uint64_t hi, uint64_t lo, const uint8_t *gray, uint8_t *v) {
    const __m128i counts = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(hi))),
                                             _mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(lo))));
    const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i *>(gray));
    const __m128i full = _mm_cmpeq_epi8(counts, _mm_set1_epi8(16));
    const __m128i g = _mm_or_si128(_mm_andnot_si128(full, _mm_shuffle_epi8(table, counts)),
                                   _mm_and_si128(full, _mm_set1_epi8(static_cast<char>(gray[16]))));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(v), g);
}
inline void GraysOfCounts(uint64_t hi, uint64_t lo, const uint8_t *gray, uint8_t *v) {
    static const bool ssse3 = IsProcessorFeaturePresent(PF_SSSE3_INSTRUCTIONS_AVAILABLE) != FALSE;
    if (ssse3) GraysOfCountsSsse3(hi, lo, gray, v);
    else GraysOfCountsPlain(hi, lo, gray, v);
}
#else
inline void GraysOfCounts(uint64_t hi, uint64_t lo, const uint8_t *gray, uint8_t *v) { GraysOfCountsPlain(hi, lo, gray, v); }
#endif

// A reduction to a quarter each way, cells of 4 x 4 side by side along the
// row: 64 pixels of four rows counted a cell a byte (nibble counts added),
// the gray of each count from a table of 17. What GrayCells gives, cell by
// cell; kNotQuarter when the cells are not such.
int QuarterCells(Frame &f, RowReader &rr, const AlongCells &cells, Bander &out, bool inverted) {
    const int64_t n = f.nA;
    for (int64_t k = 0; k < n; ++k)
        if (cells.width[size_t(k)] != 4 || cells.lo[size_t(k)] != cells.lo[0] + 4 * k) return kNotQuarter;
    for (int64_t L = f.uL0; L < f.uL0 + f.nL; ++L) {
        int64_t a, b;
        f.across.Cell(L, a, b);
        if (b - a != 3) return kNotQuarter;
    }
    uint8_t gray[17];
    for (int ones = 0; ones <= 16; ++ones) {
        const int black = inverted ? ones : 16 - ones;
        gray[ones] = static_cast<uint8_t>(black < 16 ? 255 - 255 * black / 16 : 0);
    }
    const int lo0 = cells.lo[0];
    const size_t nWords = static_cast<size_t>((n * 4 + 63) / 64);
    // four rows, each from bit lo0 of the fetched span, as big-endian words
    const size_t span = static_cast<size_t>(rr.bytes) + 16;
    std::unique_ptr<uint8_t[]> rowsBuf(new (std::nothrow) uint8_t[4 * (span + nWords * 8)]());
    std::unique_ptr<uint64_t[]> words(new (std::nothrow) uint64_t[4 * nWords]);
    if (!rowsBuf || !words) return YX_ERR_NO_MEMORY;
    const int sh = lo0 & 7;
    const uint64_t m1 = 0x5555555555555555ull, m2 = 0x3333333333333333ull, m4 = 0x0F0F0F0F0F0F0F0Full;
    for (int64_t L = f.uL0; L < f.uL0 + f.nL; ++L) {
        int64_t a, b;
        f.across.Cell(L, a, b);
        for (int r = 0; r < 4; ++r) {
            uint8_t *p = rowsBuf.get() + static_cast<size_t>(r) * (span + nWords * 8);
            const int row = f.StoredRow(a + r);
            // in place where the whole span and the word after it lie in memory
            const uint8_t *q = f.c.rows->Peek(row, rr.cminA, static_cast<int>(std::min<size_t>(
                                                             static_cast<size_t>((lo0 >> 3) + 8) + nWords * 8, INT32_MAX)));
            if (!q) {
                const int rc = f.c.rows->Fetch(row, rr.cminA, rr.bytes, p);
                if (rc != YX_OK) return rc;
                q = p;
            }
            q += lo0 >> 3;
            for (size_t j = 0; j < nWords; ++j, q += 8)
                words[static_cast<size_t>(r) * nWords + j] = sh ? (LoadBig(q) << sh) | (q[8] >> (8 - sh)) : LoadBig(q);
        }
        uint8_t *line = out.LineRow();
        for (size_t j = 0; j < nWords; ++j) {
            uint64_t hi = 0, lo = 0; // counts of cells 0, 2, 4 .. and 1, 3, 5 .. a byte each
            for (int r = 0; r < 4; ++r) {
                uint64_t x = words[static_cast<size_t>(r) * nWords + j];
                x -= (x >> 1) & m1;
                x = (x & m2) + ((x >> 2) & m2);
                hi += (x >> 4) & m4;
                lo += x & m4;
            }
            uint8_t v[16];
            GraysOfCounts(hi, lo, gray, v);
            const int64_t k0 = static_cast<int64_t>(j) * 16;
            if (k0 + 16 <= n)
                std::memcpy(line + k0, v, 16);
            else
                std::memcpy(line + k0, v, static_cast<size_t>(n - k0));
        }
        const int rc = out.Next(L);
        if (rc != YX_OK) return rc;
    }
    return YX_OK;
}

// Gray reduction (and the same size): 255 - 255 * black / area per cell.
int GrayCells(PaintCall &c, bool inverted) {
    Frame f(c);
    if (!f.Setup(false)) return YX_OK;
    YorlDisplayBitmapInfo *info;
    UINT usage;
    const int clr = GrayColors(c, info, usage);
    Bander out(f, 8, usage, info, clr);
    RowReader rr(c);
    AlongCells cells;
    if (!out.Alloc() || !rr.Setup(f) || !cells.Make(f, rr)) return YX_ERR_NO_MEMORY;
    if (!f.turned) {
        const int rc = QuarterCells(f, rr, cells, out, inverted);
        if (rc != kNotQuarter) return rc;
    }
    std::vector<int32_t> acc;
    try {
        acc.assign(static_cast<size_t>(f.nA), 0);
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    for (int64_t L = f.uL0; L < f.uL0 + f.nL; ++L) {
        int64_t a, b;
        f.across.Cell(L, a, b);
        std::fill(acc.begin(), acc.end(), 0);
        int lastRow = -1;
        int rowsUsed = 0;
        for (int64_t s = a; s <= b; ++s) {
            const int row = f.StoredRow(s);
            ++rowsUsed;
            if (row != lastRow) {
                const int rc = rr.Read(row);
                if (rc != YX_OK) return rc;
                lastRow = row;
            }
            for (int64_t k = 0; k < f.nA; ++k) acc[k] += CountOnes(rr.buf.get(), cells.lo[k], cells.hi[k]);
        }
        for (int64_t k = 0; k < f.nA; ++k) {
            const int64_t area = int64_t(cells.width[k]) * rowsUsed;
            const int64_t black = inverted ? acc[k] : area - acc[k];
            out.Put(k, black < area ? static_cast<unsigned>(255 - 255 * black / area) : 0u);
        }
        const int rc = out.Next(L);
        if (rc != YX_OK) return rc;
    }
    return YX_OK;
}

} // namespace

int GrayReduceEngine(PaintCall &c, bool inverted) { return GrayCells(c, inverted); }
int GraySameSizeEngine(PaintCall &c, bool inverted) { return GrayCells(c, inverted); }

int FavorBlackEngine(PaintCall &c) {
    const bool inverted = c.method == 6;
    Frame f(c);
    {
        // Products that do not fit 32 bits: a plain stretch of the 1-bit image.
        RECT sD = c.src;
        Y_ChangeRectViewPerspective(c.bm->nViewPerspective, c.bm->nWidth, c.bm->nHeight, TOP_LEFT, &sD);
        const int64_t Sw = sD.right - sD.left, Sh = sD.bottom - sD.top;
        const int64_t Dw = c.dst.right - c.dst.left, Dh = c.dst.bottom - c.dst.top;
        if (Sw <= 0 || Sh <= 0 || Dw <= 0 || Dh <= 0) return YX_OK;
        if (0x7FFFFFFF / Sw < Dw || 0x7FFFFFFF / Sh < Dh) {
            c.devDepth = DeviceDepth(c.hdc);
            c.method = PaintMethod(c.bm, c.devDepth, c.flags);
            return ScaledEngine(c);
        }
    }
    if (!f.Setup(true)) return YX_OK;
    const bool indexed = c.flags & DISPLAYMODE_INDEXEDPAINT, fixed = c.flags & DISPLAYMODE_FIXEDPALETTE;
    YorlDisplayBitmapInfo *info = &c.td->ScreenInfo;
    UINT usage;
    if (!indexed || fixed) {
        RGBQUAD two[2] = {};
        ReadPaintColors(c.bm, c.bm->hPalette, 2, two);
        std::memcpy(info->bmiColors, two, sizeof two);
        usage = DIB_RGB_COLORS;
    } else {
        usage = SetIdentityOrColors(info, true, 1, nullptr, 0);
    }
    // Threshold from the cell area.
    const int64_t qa = std::max<int64_t>(f.along.S / f.along.D, 1) * std::max<int64_t>(f.across.S / f.across.D, 1);
    int t = static_cast<int>(Y_SQRT(static_cast<uint32_t>(std::min<int64_t>(qa, 0xFFFFFFFF))));
    if (t <= 4) t = std::max(t - 1, 1);

    Bander out(f, 1, usage, info, 2);
    RowReader rr(c);
    AlongCells cells;
    int rc = YX_OK;
    if (!out.Alloc() || !rr.Setup(f) || !cells.Make(f, rr)) rc = YX_ERR_NO_MEMORY;
    std::vector<int32_t> acc;
    if (rc == YX_OK) {
        try {
            acc.assign(static_cast<size_t>(f.nA), 0);
        } catch (...) {
            rc = YX_ERR_NO_MEMORY;
        }
    }
    const unsigned whiteBit = inverted ? 0u : 1u;
    for (int64_t L = f.uL0; rc == YX_OK && L < f.uL0 + f.nL; ++L) {
        int64_t a, b;
        f.across.Cell(L, a, b);
        std::fill(acc.begin(), acc.end(), 0);
        int lastRow = -1;
        int rowsUsed = 0;
        for (int64_t s = a; s <= b && rc == YX_OK; ++s) {
            const int row = f.StoredRow(s);
            ++rowsUsed;
            if (row != lastRow) {
                rc = rr.Read(row);
                lastRow = row;
            }
            for (int64_t k = 0; k < f.nA; ++k) acc[k] += CountOnes(rr.buf.get(), cells.lo[k], cells.hi[k]);
        }
        if (rc != YX_OK) break;
        for (int64_t k = 0; k < f.nA; ++k) {
            const int64_t area = int64_t(cells.width[k]) * rowsUsed;
            const int64_t black = inverted ? acc[k] : area - acc[k];
            out.Put(k, black >= t ? 1u - whiteBit : whiteBit);
        }
        rc = out.Next(L);
    }
    if (indexed && fixed) SetIdentityOrColors(info, true, 8, nullptr, 0);
    return rc;
}

// Each axis on its own: an enlarged axis interpolates between neighbouring
// source pixels, a reduced one averages over its cells.
int GrayInterpolateEngine(PaintCall &c, bool inverted) {
    Frame f(c);
    if (!f.Setup(false)) return YX_OK;
    YorlDisplayBitmapInfo *info;
    UINT usage;
    const int clr = GrayColors(c, info, usage);
    Bander out(f, 8, usage, info, clr);
    RowReader rr(c);
    AlongCells cells;
    if (!out.Alloc() || !rr.Setup(f) || !cells.Make(f, rr)) return YX_ERR_NO_MEMORY;
    const Axis &A = f.along, &L = f.across;
    const bool growA = A.D > A.S, growL = L.D > L.S;
    const int white = inverted ? 0 : 1;
    // Horizontal pass results of two source lines (even and odd), by source offset.
    std::vector<uint8_t> cache[2];
    int64_t cached[2] = {-1, -1};
    std::vector<int> px; // along enlarged: bit position of source offsets
    try {
        cache[0].resize(static_cast<size_t>(f.nA)), cache[1].resize(static_cast<size_t>(f.nA));
        if (growA) {
            px.resize(static_cast<size_t>(A.S));
            for (int64_t s = 0; s < A.S; ++s) px[s] = rr.At(f.StoredCol(s));
        }
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    // The last source offset the along pass may look at (the clip's end).
    int64_t lastS;
    {
        int64_t a, b;
        A.Cell(f.uA0 + f.nA - 1, a, b);
        lastS = std::min(b + 1, A.S - 1);
        // an enlarged axis never reads past the source clip's last pixel
        const int64_t clipEnd = f.turned ? (f.sD.bottom - f.clipD.top) - 1 : (f.clipD.right - f.sD.left) - 1;
        lastS = std::min(lastS, std::max<int64_t>(clipEnd, 0));
    }
    auto pass = [&](int64_t s) -> const uint8_t * {
        const int slot = static_cast<int>(s & 1);
        if (cached[slot] == s) return cache[slot].data();
        const int rc = rr.Read(f.StoredRow(s));
        if (rc != YX_OK) return nullptr;
        uint8_t *o = cache[slot].data();
        const uint8_t *bits = rr.buf.get();
        for (int64_t k = 0; k < f.nA; ++k) {
            if (growA) {
                const int64_t pos = (f.uA0 + k) * A.S;
                int64_t p = pos / A.D;
                const int64_t r = pos % A.D;
                if (p > lastS) p = lastS;
                const int64_t q = std::min(p + 1, lastS);
                const int64_t w = (Bit(bits, px[p]) == white ? A.D - r : 0) + (r > 0 && Bit(bits, px[q]) == white ? r : 0);
                o[k] = static_cast<uint8_t>(255 * w / A.D);
            } else {
                const int ones = CountOnes(bits, cells.lo[k], cells.hi[k]);
                const int whites = inverted ? cells.width[k] - ones : ones;
                o[k] = static_cast<uint8_t>(255 * whites / cells.width[k]);
            }
        }
        cached[slot] = s;
        return o;
    };
    std::vector<uint32_t> acc;
    try {
        acc.assign(static_cast<size_t>(f.nA), 0);
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    const int64_t lastLine = L.S - 1;
    for (int64_t u = f.uL0; u < f.uL0 + f.nL; ++u) {
        if (growL) {
            const int64_t pos = u * L.S;
            const int64_t p = std::min(pos / L.D, lastLine), e = pos % L.D;
            const uint8_t *P = pass(p);
            if (!P) return YX_ERR_READ;
            if (e == 0) {
                for (int64_t k = 0; k < f.nA; ++k) out.Put(k, P[k]);
            } else {
                std::vector<uint8_t> keep(P, P + f.nA);
                const uint8_t *Q = pass(std::min(p + 1, lastLine));
                if (!Q) return YX_ERR_READ;
                for (int64_t k = 0; k < f.nA; ++k)
                    out.Put(k, static_cast<unsigned>((L.D - e) * keep[k] / L.D + e * Q[k] / L.D));
            }
        } else {
            int64_t a, b;
            L.Cell(u, a, b);
            std::fill(acc.begin(), acc.end(), 0u);
            for (int64_t s = a; s <= b; ++s) {
                const uint8_t *P = pass(s);
                if (!P) return YX_ERR_READ;
                for (int64_t k = 0; k < f.nA; ++k) acc[k] += P[k];
            }
            const int64_t n = b - a + 1;
            for (int64_t k = 0; k < f.nA; ++k) out.Put(k, static_cast<unsigned>(acc[k] / n));
        }
        const int rc = out.Next(u);
        if (rc != YX_OK) return rc;
    }
    return YX_OK;
}

} // namespace yx::disp
