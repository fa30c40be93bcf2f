// Halftone conversion: any bitmap becomes a 1-bit bitmap in place, each
// pixel's gray level compared with an 8 x 8 threshold screen, optionally
// turned by an angle.
#include "paint_internal.h"
#include "export_guard.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace yx::disp {
namespace {

// The weights 5, 2 and 1 add up to 8, so the shift divides by their sum and the 4 rounds to
// nearest. White gives (2040 + 4) >> 3 = 255 and pure red gives 514 >> 3 = 64, so byte inputs
// cannot leave the range 0..255.
inline int GrayOf(int r, int g, int b) { return (5 * g + 2 * r + b + 4) >> 3; }

// Turns one stored row into gray levels (0..255).
class GrayRow {
public:
    // Answers 1, or -2 when a paletted bitmap has too few colours.
    int Init(struct_YORL_Bitmap *b, bool bIndexGray) {
        bm_ = b;
        bpp_ = b->nBitsPerPixel;
        bgr_ = b->nOrder == ORDER_BGR;
        if (bpp_ <= 8) {
            const int n = 1 << bpp_;
            if (!b->hPalette) return YX_ERR_BITMAP;
            RGBQUAD pal[256] = {};
            // A colour count of zero, or one outside the depth's range, falls back to the full
            // 2^bpp entries.
            const int want = b->nColors > 0 && b->nColors < n ? b->nColors : n;
            if (Y_GetPaletteEntries(b->hPalette, 0, want, pal) != want) return YX_ERR_BITMAP;
            // Entries past those read stay black in pal, so a pixel index beyond the palette's
            // colours becomes gray 0 instead of reading something undefined.
            for (int i = 0; i < 256; ++i) index_[i] = static_cast<uint8_t>(GrayOf(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue));
            return YX_OK;
        }
        // 12-bit pixels are gray whatever the order field says; 16-bit ones only with ORDER_GRAY,
        // otherwise Convert treats them as packed colour.
        gray_ = bpp_ == 12 || (bpp_ == 16 && b->nOrder == ORDER_GRAY);
        if (gray_) {
            table_ = (b->uFlags & BITMAP_USELUT) && b->pLUT && b->nLUTLength > 0;
            int n = 8;
            Y_GetGrayParams(bpp_, table_ ? bpp_ : 8, b->nLowBit, b->nHighBit, &n, &mask_, &shift_);
            bits_ = n;
            zero_ = !table_ && !bIndexGray;
        }
        return YX_OK;
    }
    void Convert(const uint8_t *s, uint8_t *g, int w) const {
        if (zero_) {
            std::memset(g, 0, static_cast<size_t>(w));
            return;
        }
        switch (bpp_) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: {
            uint64_t bit = 0;
            for (int x = 0; x < w; ++x, bit += static_cast<uint64_t>(bpp_)) {
                // Pixels are packed from the high bit down and may straddle two bytes. At 3 bits,
                // pixel 2 starts at bit 6: off is 6, the next byte is joined in, and the shift by
                // 7 leaves its three bits. The second byte is read only when needed, so the last
                // pixel does not reach past the row.
                const size_t byte = bit >> 3;
                const int off = static_cast<int>(bit & 7);
                unsigned v = unsigned(s[byte]) << 8;
                if (off + bpp_ > 8) v |= s[byte + 1];
                g[x] = index_[(v >> (16 - off - bpp_)) & ((1u << bpp_) - 1)];
            }
            break;
        }
        case 8:
            for (int x = 0; x < w; ++x) g[x] = index_[s[x]];
            break;
        case 12:
            for (int x = 0; x < w; ++x) {
                // Two pixels share three bytes. Bytes AB CD EF (hex) hold DAB for the even pixel
                // and EFC for the odd one.
                const size_t j = size_t(x >> 1) * 3;
                const uint32_t v = (x & 1) ? ((s[j + 1] | (uint32_t(s[j + 2]) << 8)) >> 4)
                                           : ((s[j] | (uint32_t(s[j + 1]) << 8)) & 0xFFF);
                g[x] = Windowed(v);
            }
            break;
        case 16:
            for (int x = 0; x < w; ++x) {
                const uint32_t v = s[2 * x] | (uint32_t(s[2 * x + 1]) << 8);
                if (gray_) {
                    g[x] = Windowed(v);
                } else {
                    // The word is read as 5-5-5 with the top bit ignored. Each field is widened by
                    // v * 8 + v / 4, so 31 becomes 248 + 7 = 255 and full white stays full white.
                    const int hi = (v >> 10) & 31, mid = (v >> 5) & 31, lo = v & 31;
                    const int r = bgr_ ? hi : lo, b = bgr_ ? lo : hi;
                    g[x] = static_cast<uint8_t>(GrayOf(r * 8 + r / 4, mid * 8 + mid / 4, b * 8 + b / 4));
                }
            }
            break;
        case 24: case 32: case 48: case 64: {
            // step between pixels and the offset of each channel's (high) byte
            const int step = bpp_ / 8, ch = bpp_ >= 48 ? 2 : 1, hi = ch - 1;
            // At 48 and 64 bits only the high byte of each little-endian channel counts, at
            // offsets 1, 3 and 5. At 32 and 64 bits the step passes over the fourth channel.
            for (int x = 0; x < w; ++x) {
                const uint8_t *p = s + size_t(x) * step;
                const int c0 = p[hi], c1 = p[ch + hi], c2 = p[2 * ch + hi];
                g[x] = static_cast<uint8_t>(bgr_ ? GrayOf(c2, c1, c0) : GrayOf(c0, c1, c2));
            }
            break;
        }
        default:
            std::memset(g, 0, static_cast<size_t>(w));
        }
    }

private:
    // Cuts the wanted bits out of the raw value, then goes through the lookup table if there is
    // one. An index past the table's end takes its last entry. Without a table, values of fewer
    // than 8 bits are shifted up: with 6 bits, 63 becomes 252.
    uint8_t Windowed(uint32_t raw) const {
        const uint32_t v = (raw >> shift_) & mask_;
        if (table_) {
            const uint32_t last = static_cast<uint32_t>(bm_->nLUTLength - 1);
            const RGBQUAD &q = bm_->pLUT[v > last ? last : v];
            return static_cast<uint8_t>(GrayOf(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
        return static_cast<uint8_t>(bits_ < 8 ? v << (8 - bits_) : v);
    }

    struct_YORL_Bitmap *bm_ = nullptr;
    int bpp_ = 0;
    bool bgr_ = false, gray_ = false, table_ = false, zero_ = false;
    int bits_ = 8, shift_ = 0;
    uint32_t mask_ = 0xFF;
    uint8_t index_[256] = {};
};

// Keeps a position as whole cells in i and 1/16384 parts in f. f = 20000 becomes 3616 with i one
// higher. Only one carry is made, so a step may not exceed 16384 either way; the fraction keeps
// its sign and lies within -16383..16383.
inline void Normalise(int &i, int &f) {
    if (f > 16383) f -= 16384, ++i;
    else if (f < -16383) f += 16384, --i;
}

// Builds the 1-bit result in a separate bitmap and replaces *pBitmap only after the last row is
// written, so an error or a cancelling callback leaves the caller's picture as it was.
int HalfTone(struct_YORL_Bitmap *pBitmap, unsigned uType, bool bTurned, int nAngle) {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED)) return YX_ERR_BITMAP;
    if (uType > 1) return YX_ERR_PARAMETER;
    // The plain form converts unwindowed gray by the index rule too: rows of
    // zero bits would lose the picture.
    GrayRow gray;
    int rc = gray.Init(pBitmap, true);
    if (rc != YX_OK) return rc;
    (void)bTurned;

    const int w = pBitmap->nWidth, h = pBitmap->nHeight;
    struct_YORL_Bitmap out;
    Y_InitBitmap(&out, w, h, 1);
    if (Y_AllocateBitmap(&out, ALLOC_MAPPED) != YX_OK) {
        Y_FreeBitmap(&out);
        return YX_ERR_NO_MEMORY;
    }
    out.nViewPerspective = pBitmap->nViewPerspective;
    out.nXResolution = pBitmap->nXResolution;
    out.nYResolution = pBitmap->nYResolution;
    // The palette already in out is deleted before its handle is overwritten, or it would leak.
    if (out.hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(out.hPalette));
    out.hPalette = Y_CreateFixedPalette(1);
    out.nColors = 2;
    Y_CopyPlaybackParms(&out, pBitmap);

    std::vector<uint8_t> src, dst, g;
    try {
        src.resize(static_cast<size_t>(pBitmap->nBytesPerLine) + 8);
        dst.resize(static_cast<size_t>(out.nBytesPerLine));
        g.resize(static_cast<size_t>(w));
    } catch (const std::bad_alloc &) {
        Y_FreeBitmap(&out);
        return YX_ERR_NO_MEMORY;
    }

    void *user = nullptr;
    STATUSCALLBACK cb = Y_GetStatusCallBack(&user);
    // The callback hears 0 percent before any row is read; any answer other than YX_OK ends the
    // call and is returned as it is.
    if (cb && (rc = cb(0, user)) != YX_OK) {
        Y_FreeBitmap(&out);
        return rc;
    }

    int c = 16384, s = 0;
    if (bTurned) {
        // Angles are in hundredths of a degree. The remainder is taken before the sign is changed,
        // so even the smallest int can be negated. An angle of 4500 gives -4500, then 31500.
        int a = (-(nAngle % 36000)) % 36000;
        if (a < 0) a += 36000;
        const int vp = pBitmap->nViewPerspective;
        // For these view perspectives the turn runs the other way: 31500 becomes 4500.
        if (vp == 1 || vp == 2 || vp == 5 || vp == 7) a = 36000 - a;
        c = Y_CosValue(a);
        s = Y_SinValue(a);
    }
    const uint8_t(*M)[8] = kThresholds[uType];
    // The screen position is carried from row to row in whole cells and fractions, starting at
    // cell 0,0 for the first pixel of the first row.
    int rowCol = 0, rowColF = 0, rowRow = 0, rowRowF = 0; // start of the current row
    int percent = 0, acc = 0;
    const int lock = Y_LockBitmap(pBitmap);
    for (int y = 0; y < h && rc == YX_OK; ++y) {
        const int got = Y_GetBitmapRow(pBitmap, src.data(), y, static_cast<uint32_t>(pBitmap->nBytesPerLine));
        // A row call that answers 0 has delivered nothing and gave no code of its own, so it is
        // reported as a read error.
        if (got <= 0) {
            rc = got < 0 ? got : YX_ERR_READ;
            break;
        }
        gray.Convert(src.data(), g.data(), w);
        // Pixels only ever set bits, so the previous row's bits must be cleared first.
        std::memset(dst.data(), 0, dst.size());
        if (!bTurned) {
            const uint8_t *m = M[y & 7];
            for (int x = 0; x < w; ++x)
                if (m[x & 7] < g[x]) dst[size_t(x) >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
        } else {
            int col = rowCol, colF = rowColF, row = rowRow, rowF = rowRowF;
            for (int x = 0; x < w; ++x) {
                // The mask with 7 also wraps negative cells properly: -1 & 7 is 7. The comparison
                // is strict, so gray 0 never sets a bit.
                if (M[row & 7][col & 7] < g[x]) dst[size_t(x) >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
                // One pixel to the right moves the screen position by the cosine along its columns
                // and the sine along its rows.
                colF += c, rowF += s;
                Normalise(col, colF);
                Normalise(row, rowF);
            }
            // The next row starts at right angles to that step, by (-s, c). The start is kept
            // apart from the running position, which has moved on to the row's end.
            rowColF -= s, rowRowF += c;
            Normalise(rowCol, rowColF);
            Normalise(rowRow, rowRowF);
        }
        const int put = Y_PutBitmapRow(&out, dst.data(), y, static_cast<uint32_t>(dst.size()));
        if (put <= 0) {
            rc = put < 0 ? put : YX_ERR_WRITE;
            break;
        }
        const int before = percent;
        // Spreads 100 percent over h rows without drift. With h = 30 each row adds 3 and a
        // remainder of 10, so each third row adds 4, and the last row ends on exactly 100. The
        // callback runs only when the number changes.
        percent += 100 / h;
        acc += 100 % h;
        if (acc >= h) acc -= h, ++percent;
        if (cb && percent != before) rc = cb(percent, user);
    }
    Y_UnlockBitmap(pBitmap, lock);
    if (rc != YX_OK) {
        Y_FreeBitmap(&out);
        return rc;
    }
    // The region stays with the picture.
    out.pRgn = pBitmap->pRgn;
    // The region now belongs to out; clearing the pointer keeps the next call from freeing it
    // along with the old picture.
    pBitmap->pRgn = nullptr;
    Y_FreeBitmap(pBitmap);
    *pBitmap = out;
    // out is not freed here, because its handles and memory now belong to *pBitmap.
    return YX_OK;
}

} // namespace
} // namespace yx::disp

YX_API int Y_HalfToneBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uType) try {
    return yx::disp::HalfTone(pBitmap, uType, false, 0);
} YX_CATCH(-1)

YX_API int Y_HalfToneBitmapExt(struct_YORL_Bitmap *pBitmap, uint32_t uType, int nAngle) try {
    // nAngle is in hundredths of a degree and may be negative or more than a full turn.
    return yx::disp::HalfTone(pBitmap, uType, true, nAngle);
} YX_CATCH(-1)
