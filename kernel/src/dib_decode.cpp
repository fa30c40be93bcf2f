// Decoders of DIB pixel data: run-length (RLE8, RLE4), bit fields and the
// YUV layouts. Runs and deltas are clamped to the row and the image, and the
// stream is never read past its end.
#include "dib_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace yx::kernel::dib {
namespace {

// In the 4-bit form even pixels take the high half of a byte and odd ones the low half, and the
// other half is kept. Pixel 5 with value 9 changes only the low half of byte 2.
inline void PutIndex(uint8_t *pRow, int x, int v, bool bRle4) {
    if (bRle4)
        pRow[x >> 1] = static_cast<uint8_t>((x & 1) ? (pRow[x >> 1] & 0xF0) | (v & 15) : (pRow[x >> 1] & 0x0F) | v << 4);
    else
        pRow[x] = static_cast<uint8_t>(v);
}

// The builtins are undefined for 0, so an empty mask is answered separately. For 0x7E0 the two
// functions give 5 and 10, a channel of 6 bits.
int LowBit(uint32_t m) { return m ? __builtin_ctz(m) : 0; }
int HighBit(uint32_t m) { return m ? 31 - __builtin_clz(m) : -1; }

// A channel's value scaled to nOut bits: the top bits of a wide channel, a
// narrow one stretched over the range.
inline uint32_t Channel(uint32_t v, uint32_t mask, int nOut) {
    // An empty mask would make the range zero and the division below impossible.
    if (!mask) return 0;
    const int lo = LowBit(mask), n = HighBit(mask) - lo + 1;
    const uint32_t c = static_cast<uint32_t>((uint64_t(v) & mask) >> lo);
    if (n >= nOut) return c >> (n - nOut);
    const uint32_t max = (1u << n) - 1, outMax = (1u << nOut) - 1;
    // Adding max / 2 rounds to the nearest step. A 5-bit value of 16 becomes (16 * 255 + 15) / 31
    // = 132 in 8 bits, and 31 becomes 255.
    return (c * outMax + max / 2) / max;
}

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Conversion A: studio-range luma.
inline void ConvA(int y, int u, int v, uint8_t *bgr) {
    // The factors are in thousandths. Luma 16 with neutral chroma 128 gives 0, and luma 235 gives
    // 1164 * 219 / 1000 = 254; values outside that range can pass 255, hence the clamps.
    const int c = 1164 * (y - 16);
    bgr[0] = Clamp255((c + 2018 * (u - 128)) / 1000);
    bgr[1] = Clamp255((c - 813 * (v - 128) - 391 * (u - 128)) / 1000);
    bgr[2] = Clamp255((c + 1596 * (v - 128)) / 1000);
}
// Conversion B: full-range luma.
inline void ConvB(int y, int u, int v, uint8_t *bgr) {
    // The chroma offset of 128 and half a unit for rounding are folded into the constants: 1772 *
    // 128 - 500 = 226316. For u = 129 the term is 2272 / 1000 = 2, where the exact value is 1.772.
    bgr[0] = Clamp255(y + (1772 * u - 226316) / 1000);
    bgr[1] = Clamp255(y + (135924 - 344 * u - 714 * v) / 1000);
    bgr[2] = Clamp255(y + (1402 * v - 178956) / 1000);
}

enum class Layout { Planar, Packed2, Y211, Y41P };
// One row of the form table. The layout decides which of the other fields count: sub and vFirst
// for planar data, the byte offsets for Packed2. Y211 and Y41P have their offsets written out in
// DecodeYuv.
struct YuvForm {
    uint32_t code;
    Layout layout;
    int sub;        // planar: chroma subsampling in both directions
    bool vFirst;    // planar: V plane before U
    int yo[2], uo, vo; // packed 2-pixel groups: byte offsets of Y0, Y1, U, V
    bool convB;
    int bits;       // the bit count besides 24
};

// The lookup, the bit count check, the size calculation and the decoder all work from this table,
// so a new code with an existing layout needs only an entry here. Codes are compared exactly,
// including the case of their letters.
const YuvForm kForms[] = {
    {FourCC('I', '4', '2', '0'), Layout::Planar, 2, false, {0, 0}, 0, 0, false, 12},
    {FourCC('I', 'Y', 'U', 'V'), Layout::Planar, 2, false, {0, 0}, 0, 0, false, 12},
    {FourCC('Y', 'V', '1', '2'), Layout::Planar, 2, true, {0, 0}, 0, 0, true, 12},
    {FourCC('Y', 'V', 'U', '9'), Layout::Planar, 4, true, {0, 0}, 0, 0, false, 9},
    {FourCC('I', 'F', '0', '9'), Layout::Planar, 4, true, {0, 0}, 0, 0, false, 9},
    {FourCC('Y', 'U', 'Y', '2'), Layout::Packed2, 0, false, {0, 2}, 1, 3, true, 16},
    {FourCC('U', 'Y', 'V', 'Y'), Layout::Packed2, 0, false, {1, 3}, 0, 2, false, 16},
    {FourCC('Y', '4', '2', 'T'), Layout::Packed2, 0, false, {1, 3}, 0, 2, false, 16},
    {FourCC('c', 'y', 'u', 'v'), Layout::Packed2, 0, false, {1, 3}, 0, 2, false, 16},
    {FourCC('Y', 'V', 'Y', 'U'), Layout::Packed2, 0, false, {0, 2}, 3, 1, false, 16},
    {FourCC('Y', '2', '1', '1'), Layout::Y211, 0, false, {0, 0}, 0, 0, true, 8},
    {FourCC('Y', '4', '1', 'P'), Layout::Y41P, 0, false, {0, 0}, 0, 0, true, 12},
    {FourCC('Y', '4', '1', 'T'), Layout::Y41P, 0, false, {0, 0}, 0, 0, true, 12},
};

const YuvForm *FormOf(uint32_t code) {
    for (const YuvForm &f : kForms)
        if (f.code == code) return &f;
    return nullptr;
}

// Bytes of one source row of the packed layouts.
uint64_t PackedRowBytes(Layout l, uint64_t w) {
    switch (l) {
    case Layout::Packed2: return w * 2;
    case Layout::Y211: return w;         // 4 bytes per 4 pixels
    // Eight pixels share 12 bytes, so 16 pixels take 24. Dividing first drops an incomplete group,
    // which DecodeDib rules out by asking for widths that are multiples of 16.
    case Layout::Y41P: return w / 8 * 12;
    default: return 0;
    }
}

} // namespace

// One row is collected in a buffer and written when the stream leaves it. Rows the stream skips
// are not written at all and keep what the allocated bitmap held.
void DecodeRle(struct_YORL_Bitmap *pBitmap, const uint8_t *p, size_t n, bool bRle4) {
    const int w = pBitmap->nWidth, h = pBitmap->nHeight;
    const uint32_t line = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    std::vector<uint8_t> row(line, 0);
    size_t i = 0;
    int x = 0, y = 0;
    bool dirty = false;
    auto flush = [&] {
        // The test on y matters because a delta can move past the last row. The buffer is cleared
        // afterwards, so pixels the stream leaves out of the next row come out as index 0.
        if (dirty && y < h) Y_PutBitmapRow(pBitmap, row.data(), y, line);
        std::fill(row.begin(), row.end(), 0);
        dirty = false;
    };
    while (y < h && i + 2 <= n) {
        const int count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) { // encoded run, clamped to the row
            // Pixels beyond the width are dropped without wrapping; x stays at w until an end of
            // line or a delta with rows in it moves on.
            for (int k = 0; k < count && x < w; ++k, ++x) {
                // The two halves alternate with the position in the run, not with x: count 3 and
                // value 0x12 give 1, 2, 1 even when the run starts on an odd pixel.
                const int v = bRle4 ? ((k & 1) ? value & 15 : value >> 4) : value;
                PutIndex(row.data(), x, v, bRle4);
            }
            dirty = true;
            continue;
        }
        if (value == 0) { // end of line
            flush();
            ++y, x = 0;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta
            if (i + 2 > n) break;
            const int dx = p[i], dy = p[i + 1];
            i += 2;
            if (dy > 0) {
                // The current row is complete once the position moves down, so it is written under
                // its own number before y changes. x is kept, as a delta is relative to the
                // current position.
                flush();
                y += dy;
            }
            x = std::min(x + dx, w);
        } else { // absolute run, padded to a 16-bit boundary
            // Five 4-bit pixels take 3 bytes, padded to 4; five 8-bit pixels take 5, padded to 6.
            const size_t bytes = bRle4 ? (static_cast<size_t>(value) + 1) / 2 : static_cast<size_t>(value);
            const size_t padded = (bytes + 1) & ~size_t(1);
            // A run cut off by the end of the stream still yields the pixels whose bytes are
            // there, two per byte in the 4-bit form.
            const size_t have = std::min(bytes, n - i);
            const int pixels = bRle4 ? static_cast<int>(std::min<size_t>(value, have * 2)) : static_cast<int>(have);
            for (int k = 0; k < pixels && x < w; ++k, ++x) {
                const int v = bRle4 ? ((k & 1) ? p[i + k / 2] & 15 : p[i + k / 2] >> 4) : p[i + k];
                PutIndex(row.data(), x, v, bRle4);
            }
            dirty = true;
            if (padded > n - i) break; // the stream ends inside the run
            i += padded;
        }
    }
    // Writes the last row when the stream stops without an end of line, whether by an end of
    // bitmap code or by running out.
    flush();
}

// Rewrites one row in place: 16-bit pixels become 5-5-5, 32-bit pixels become blue, green, red and
// a zero byte. The masks come in the order red, green, blue.
void BitFieldsRow(uint8_t *pRow, int nWidth, int nBits, const uint32_t m[3]) {
    if (nBits == 16) {
        if (m[0] == 0x7C00 && m[1] == 0x3E0 && m[2] == 0x1F) return;
        const bool b565 = m[0] == 0xF800 && m[1] == 0x7E0 && m[2] == 0x1F;
        for (int x = 0; x < nWidth; ++x) {
            const uint32_t v = Rd16(pRow + 2 * x);
            // For 5-6-5 data the shift by one moves red and green into place and the mask drops
            // green's lowest bit: 0xF800 becomes 0x7C00 and 0xFFFF becomes 0x7FFF.
            const uint32_t o = b565 ? ((v >> 1) & ~0x1Fu) | (v & 0x1F)
                                    : Channel(v, m[0], 5) << 10 | Channel(v, m[1], 5) << 5 | Channel(v, m[2], 5);
            Wr16(pRow + 2 * x, o);
        }
        return;
    }
    // Both sets have whole-byte channels, so the pixels stay as they are. In the second one red
    // comes first, which DecodeDib records as ORDER_RGB.
    if ((m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF) || (m[0] == 0xFF && m[1] == 0xFF00 && m[2] == 0xFF0000))
        return;
    for (int x = 0; x < nWidth; ++x) {
        // The whole pixel is read before its bytes are overwritten, since source and target are
        // the same memory.
        const uint32_t v = Rd32(pRow + 4 * x);
        pRow[4 * x] = static_cast<uint8_t>(Channel(v, m[2], 8));
        pRow[4 * x + 1] = static_cast<uint8_t>(Channel(v, m[1], 8));
        pRow[4 * x + 2] = static_cast<uint8_t>(Channel(v, m[0], 8));
        pRow[4 * x + 3] = 0;
    }
}

int DecodeBitFields(struct_YORL_Bitmap *pBitmap, const uint8_t *pData, const uint32_t uMasks[3], int nBits) {
    const uint32_t line = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    std::vector<uint8_t> row(line);
    for (int y = 0; y < pBitmap->nHeight; ++y) {
        // The conversion works in place and the source is const, so each row is converted in a
        // copy. Source rows must lie nBytesPerLine apart.
        std::memcpy(row.data(), pData + static_cast<size_t>(y) * line, line);
        BitFieldsRow(row.data(), pBitmap->nWidth, nBits, uMasks);
        Y_PutBitmapRow(pBitmap, row.data(), y, line);
    }
    return YX_OK;
}

bool IsYuv(uint32_t c) { return FormOf(c) != nullptr; }

bool YuvBitCountOk(uint32_t c, int nBitCount) {
    const YuvForm *f = FormOf(c);
    return f && (nBitCount == 24 || nBitCount == f->bits);
}

uint64_t YuvBytes(uint32_t c, uint64_t w, uint64_t h) {
    const YuvForm *f = FormOf(c);
    if (!f) return 0;
    if (f->layout == Layout::Planar) {
        // Chroma rows are rounded up so that a last odd row has its own: 16 x 3 pixels at a
        // subsampling of 2 take 48 + 2 * 8 * 2 = 80 bytes.
        const uint64_t cw = w / f->sub, ch = (h + f->sub - 1) / f->sub;
        return w * h + 2 * cw * ch;
    }
    return PackedRowBytes(f->layout, w) * h;
}

bool IsJpeg(uint32_t c) {
    return c == FourCC('d', 'm', 'b', '1') || c == FourCC('M', 'J', 'P', 'G') || c == FourCC('J', 'P', 'E', 'G');
}

// The bitmap is 24 bits, top-down; rows go out in blue, green, red order.
int DecodeYuv(struct_YORL_Bitmap *pBitmap, uint32_t c, const uint8_t *p, size_t n) {
    const YuvForm *f = FormOf(c);
    if (!f) return YX_ERR_NOT_AVAILABLE;
    const int w = pBitmap->nWidth, h = pBitmap->nHeight;
    // The source size is checked once for the whole picture, so the loops below read without
    // further checks. They also write whole groups of up to 8 pixels, and so rely on the width
    // being a multiple of the group, which DecodeDib makes sure of.
    if (YuvBytes(c, static_cast<uint64_t>(w), static_cast<uint64_t>(h)) > n) return YX_ERR_PARAMETER;
    const uint32_t line = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    std::vector<uint8_t> row(line, 0);
    auto conv = f->convB ? ConvB : ConvA;
    for (int y = 0; y < h; ++y) {
        uint8_t *o = row.data();
        switch (f->layout) {
        case Layout::Planar: {
            const size_t cw = static_cast<size_t>(w / f->sub), ch = static_cast<size_t>((h + f->sub - 1) / f->sub);
            const uint8_t *py = p + static_cast<size_t>(y) * w;
            // The chroma planes follow w * h bytes of luma, and sub rows share one chroma row: at
            // a subsampling of 2, picture row 5 reads chroma row 2.
            const uint8_t *first = p + static_cast<size_t>(w) * h + (y / f->sub) * cw;
            const uint8_t *second = first + cw * ch;
            const uint8_t *pu = f->vFirst ? second : first, *pv = f->vFirst ? first : second;
            for (int x = 0; x < w; ++x) conv(py[x], pu[x / f->sub], pv[x / f->sub], o + 3 * x);
            break;
        }
        case Layout::Packed2: {
            const uint8_t *s = p + static_cast<size_t>(y) * w * 2;
            for (int x = 0; x < w; x += 2, s += 4) {
                conv(s[f->yo[0]], s[f->uo], s[f->vo], o + 3 * x);
                conv(s[f->yo[1]], s[f->uo], s[f->vo], o + 3 * x + 3);
            }
            break;
        }
        case Layout::Y211: { // Y0 U Y2 V: each luma covers two pixels
            const uint8_t *s = p + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; x += 4, s += 4) {
                conv(s[0], s[1], s[3], o + 3 * x);
                conv(s[0], s[1], s[3], o + 3 * x + 3);
                conv(s[2], s[1], s[3], o + 3 * x + 6);
                conv(s[2], s[1], s[3], o + 3 * x + 9);
            }
            break;
        }
        case Layout::Y41P: { // U0 Y0 V0 Y1 U4 Y2 V4 Y3 Y4 Y5 Y6 Y7
            const uint8_t *s = p + static_cast<size_t>(y) * (w / 8) * 12;
            for (int x = 0; x < w; x += 8, s += 12) {
                // Only the first four lumas alternate with chroma; the others stand together at
                // the end. Pixels 0 to 3 use the chroma at bytes 0 and 2, pixels 4 to 7 that at
                // bytes 4 and 6.
                const int ys[8] = {s[1], s[3], s[5], s[7], s[8], s[9], s[10], s[11]};
                for (int k = 0; k < 8; ++k)
                    conv(ys[k], k < 4 ? s[0] : s[4], k < 4 ? s[2] : s[6], o + 3 * (x + k));
            }
            break;
        }
        }
        Y_PutBitmapRow(pBitmap, row.data(), y, line);
    }
    return YX_OK;
}

} // namespace yx::kernel::dib
