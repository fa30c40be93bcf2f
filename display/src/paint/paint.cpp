// Painting a bitmap onto a device context: the entry points, the engine
// choice, the row sources and the scaled / same-size engine. Every paint
// goes to GDI in bands of at most 256 KiB painted 1:1.
#include "paint_engine.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace yx::disp {

// Paints a bitmap, or rows of one held in a caller's buffer, onto a device context. The entry
// points check their arguments; PaintCommon then normalises and clips the rectangles into a
// PaintCall and picks an engine by paint method and scale. ScaledEngine maps each visible device
// line back to a stored row, gets that row through RowSource (in place by Peek, else by Fetch),
// converts it, and collects lines into bands for StretchDIBits. Y_PaintDCBuffer has a shortcut,
// DirectBuffer, which gives unscaled rows to GDI in one call. Rectangles that leave nothing to
// show count as success, and the work headers live in per-thread data.
bool Intersect(RECT &out, const RECT &a, const RECT &b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    out = r;
    return r.left < r.right && r.top < r.bottom;
}

void SetRect4(RECT &r, int l, int t, int rr, int b) { r = RECT{l, t, rr, b}; }

// Copies part of a row into out, starting with the byte that holds pixel col. A resize session
// comes first, then the caller's buffer, then the bitmap itself. Requests past the row's end are
// cut short in the first two cases, leaving the rest of out untouched.
int RowSource::Fetch(int row, int col, int bytes, uint8_t *out) {
    if (session) {
        // only the columns wanted: a destination zoomed far past the device
        // costs what the device shows
        const int full = static_cast<int>(RowBytes(sessionWidth, sessionBits));
        const int64_t at = int64_t(col) * sessionBits / 8;
        // The row may end before the bytes asked for; if nothing is left, that is not an error.
        const int want = static_cast<int>(std::min<int64_t>(bytes, full - at));
        if (want <= 0) return YX_OK;
        if (sessionBits % 8 == 0) return Y_GetResizedRowCol(session, out, row, col, want);
        // part-byte pixels come from the row's start, at their bit places
        const int upTo = static_cast<int>(at) + want;
        if (scratch.size() < static_cast<size_t>(upTo) + 8) scratch.assign(static_cast<size_t>(upTo) + 8, 0);
        const int rc = Y_GetResizedRowCol(session, scratch.data(), row, 0, upTo);
        if (rc != YX_OK) return rc;
        std::memcpy(out, scratch.data() + at, static_cast<size_t>(want));
        return YX_OK;
    }
    if (buf) {
        // Rows outside the buffer repeat its first or last row instead of reading beyond it.
        row = std::clamp(row, row0, row0 + rows - 1);
        const int64_t at = int64_t(row - row0) * bm->nBytesPerLine + int64_t(col) * bm->nBitsPerPixel / 8;
        const int64_t n = std::min<int64_t>(bytes, bm->nBytesPerLine - int64_t(col) * bm->nBitsPerPixel / 8);
        if (n > 0) std::memcpy(out, buf + at, static_cast<size_t>(n));
        return YX_OK;
    }
    const int rc = Y_GetBitmapRowCol(bm, out, std::clamp(row, 0, bm->nHeight - 1), col, static_cast<uint32_t>(bytes));
    // A read that works may return a positive count, which is turned into YX_OK for the callers.
    return rc < 0 ? rc : YX_OK;
}

// Gives a pointer straight to the stored bytes, saving the copy that Fetch makes. Null is no
// error: it means that the bytes do not lie ready in one piece, and the caller must use Fetch.
const uint8_t *RowSource::Peek(int row, int col, int bytes) const {
    if (session) return nullptr;
    const int64_t at = int64_t(col) * bm->nBitsPerPixel / 8;
    if (at + bytes > bm->nBytesPerLine) return nullptr;
    if (buf) {
        row = std::clamp(row, row0, row0 + rows - 1);
        return buf + int64_t(row - row0) * bm->nBytesPerLine + at;
    }
    // one block in memory (the paint holds the lock): rows lie bytes-per-line apart
    if ((bm->uFlags & (BITMAP_INMEMORY | BITMAP_COMPRESSED | BITMAP_TILED)) != BITMAP_INMEMORY || !bm->pData)
        return nullptr;
    row = std::clamp(row, 0, bm->nHeight - 1);
    const uint64_t start = uint64_t(row) * uint32_t(bm->nBytesPerLine) + uint64_t(at);
    // The whole piece must lie within the data, not just its first byte.
    if (start + uint64_t(bytes) > bm->uDataSize) return nullptr;
    return static_cast<const uint8_t *>(bm->pData) + start;
}

// Works out a view by probing where the stored pixels (0, 0), (1, 0) and (0, 1) are displayed. It
// keeps the first position and the steps to the other two. If (0, 0) lands at x 3 and (1, 0) at x
// 2, then cx is -1 and cy 0: the row is mirrored but not turned.
void ViewMap::Make(int vp, int W, int H) {
    auto at = [&](int c, int r, int &x, int &y) {
        RECT rc{c, r, c + 1, r + 1};
        Y_ChangeRectViewPerspective(vp, W, H, TOP_LEFT, &rc);
        x = rc.left, y = rc.top;
    };
    at(0, 0, x0, y0);
    bool haveC = W >= 2, haveR = H >= 2;
    if (haveC) {
        int x, y;
        at(1, 0, x, y);
        cx = x - x0, cy = y - y0;
    }
    if (haveR) {
        int x, y;
        at(0, 1, x, y);
        rx = x - x0, ry = y - y0;
    }
    // A single column or row has no direction of its own: take the one
    // square to the other axis.
    if (!haveC && haveR) cx = ry != 0 ? 1 : 0, cy = ry != 0 ? 0 : 1;
    if (!haveR && haveC) rx = cy != 0 ? 1 : 0, ry = cy != 0 ? 0 : 1;
    if (!haveC && !haveR) cx = 1, cy = 0, rx = 0, ry = 1;
    // When a step along a stored row moves vertically in the display, rows and columns have
    // changed places.
    turned = cy != 0;
}

// Returns the per-thread header and colour table to fill in. A printer paint gets its own copy of
// the screen's, so that what it writes does not disturb the screen's.
YorlDisplayBitmapInfo *WorkArea(PaintCall &c, bool allowPrinter) {
    if (allowPrinter && c.printer) {
        std::memcpy(&c.td->PrinterInfo, &c.td->ScreenInfo, sizeof(YorlDisplayBitmapInfo));
        return &c.td->PrinterInfo;
    }
    return &c.td->ScreenInfo;
}

// Fills the colour table for depths up to 8 bits and returns the matching usage flag for
// StretchDIBits. Deeper DIBs have no table, so nothing is written for them.
UINT SetIdentityOrColors(YorlDisplayBitmapInfo *info, bool indexed, int bits, const RGBQUAD *colors, int count) {
    if (bits > 8) return DIB_RGB_COLORS;
    if (indexed) {
        // With DIB_PAL_COLORS the table holds 16-bit indexes into the palette selected in the DC.
        // Entry i is i, so pixel values address that palette directly.
        auto *idx = reinterpret_cast<uint16_t *>(info->bmiColors);
        for (int i = 0; i < (1 << bits); ++i) idx[i] = static_cast<uint16_t>(i);
        return DIB_PAL_COLORS;
    }
    if (count > 256) count = 256;
    if (colors && count > 0) std::memcpy(info->bmiColors, colors, sizeof(RGBQUAD) * count);
    return DIB_RGB_COLORS;
}

// Sets only the fields that change from band to band; the header's size, planes and compression
// must already be in the work area. The positive height makes the DIB bottom-up.
void SetHeader(YorlDisplayBitmapInfo *info, int w, int h, int bits, int clrUsed) {
    BITMAPINFOHEADER &hd = info->bmiHeader;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biBitCount = static_cast<WORD>(bits);
    hd.biSizeImage = static_cast<DWORD>(DibStride(w, bits) * h);
    hd.biClrUsed = static_cast<DWORD>(clrUsed);
}

namespace {

// ---- pixels of packed rows ----------------------------------------------------
inline uint32_t GetBits(const uint8_t *s, uint64_t bit, int n) {
    const size_t byte = bit >> 3;
    const int off = static_cast<int>(bit & 7);
    uint32_t v = uint32_t(s[byte]) << 8;
    if (off + n > 8) v |= s[byte + 1];
    return (v >> (16 - off - n)) & ((1u << n) - 1);
}
// Writes bit by bit and leaves the neighbouring bits alone, so pixels can be written in any order.
inline void PutBits(uint8_t *d, uint64_t bit, int n, uint32_t v) {
    for (int i = n - 1; i >= 0; --i, ++bit) {
        const uint8_t m = static_cast<uint8_t>(0x80u >> (bit & 7));
        if ((v >> i) & 1)
            d[bit >> 3] |= m;
        else
            d[bit >> 3] &= static_cast<uint8_t>(~m);
    }
}
// Two 12-bit pixels share three bytes, low bits first. From BC 3A 12 the even pixel is 0xABC and
// the odd one 0x123.
inline uint32_t Get12(const uint8_t *s, int p) {
    const size_t j = size_t(p >> 1) * 3;
    return (p & 1) ? ((s[j + 1] | (uint32_t(s[j + 2]) << 8)) >> 4) : ((s[j] | (uint32_t(s[j + 1]) << 8)) & 0xFFF);
}
inline void Put12(uint8_t *d, int p, uint32_t v) {
    const size_t j = size_t(p >> 1) * 3;
    if (p & 1) {
        // The middle byte belongs to both pixels, so the half of the other pixel is kept.
        d[j + 1] = static_cast<uint8_t>((d[j + 1] & 0x0F) | ((v & 0x0F) << 4));
        d[j + 2] = static_cast<uint8_t>(v >> 4);
    } else {
        d[j] = static_cast<uint8_t>(v);
        d[j + 1] = static_cast<uint8_t>((d[j + 1] & 0xF0) | ((v >> 8) & 0x0F));
    }
}

// Picks pixels rel[0..n) of a fetched row into a row of the same depth.
// `avail` bytes can be read from src.
void Gather(int bits, const uint8_t *src, const int *rel, int n, uint8_t *out, int64_t avail) {
    switch (bits) {
    case 8:
        for (int k = 0; k < n; ++k) out[k] = src[rel[k]];
        return;
    case 24: {
        // four bytes at a time where the source allows; the next pixel
        // overwrites the fourth
        int k = 0;
        // Stops one pixel short: the last has no successor to overwrite its fourth byte, so it is
        // written separately below.
        for (; k < n - 1; ++k) {
            const int64_t at = int64_t(rel[k]) * 3;
            if (at + 4 <= avail)
                std::memcpy(out + 3 * k, src + at, 4);
            else
                out[3 * k] = src[at], out[3 * k + 1] = src[at + 1], out[3 * k + 2] = src[at + 2];
        }
        if (k < n) {
            const uint8_t *p = src + size_t(rel[k]) * 3;
            out[3 * k] = p[0], out[3 * k + 1] = p[1], out[3 * k + 2] = p[2];
        }
        return;
    }
    case 16:
    case 32:
    case 48:
    case 64: {
        const int b = bits / 8;
        for (int k = 0; k < n; ++k) std::memcpy(out + size_t(k) * b, src + size_t(rel[k]) * b, b);
        return;
    }
    case 12:
        for (int k = 0; k < n; ++k) Put12(out, k, Get12(src, rel[k]));
        return;
    default:
        for (int k = 0; k < n; ++k) PutBits(out, uint64_t(k) * bits, bits, GetBits(src, uint64_t(rel[k]) * bits, bits));
        return;
    }
}

// Reads pixel k in DIB order, with the leftmost pixel in the highest bits of a byte: at 4 bits,
// 0x5A holds pixel 0 = 5 and pixel 1 = 0xA. The turned path uses this with PutPix to transpose its
// bands.
inline uint32_t GetPix(const uint8_t *row, int k, int bits) {
    switch (bits) {
    case 1: return (row[k >> 3] >> (7 - (k & 7))) & 1;
    case 4: return (k & 1) ? row[k >> 1] & 0x0F : row[k >> 1] >> 4;
    case 8: return row[k];
    default: return row[3 * k] | (uint32_t(row[3 * k + 1]) << 8) | (uint32_t(row[3 * k + 2]) << 16);
    }
}
inline void PutPix(uint8_t *row, int k, int bits, uint32_t v) {
    switch (bits) {
    case 1: {
        const uint8_t m = static_cast<uint8_t>(0x80u >> (k & 7));
        row[k >> 3] = v ? (row[k >> 3] | m) : (row[k >> 3] & ~m);
        return;
    }
    case 4:
        // The other pixel in the byte is preserved; v must fit in four bits.
        row[k >> 1] = (k & 1) ? static_cast<uint8_t>((row[k >> 1] & 0xF0) | v)
                              : static_cast<uint8_t>((row[k >> 1] & 0x0F) | (v << 4));
        return;
    case 8: row[k] = static_cast<uint8_t>(v); return;
    default:
        row[3 * k] = static_cast<uint8_t>(v), row[3 * k + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * k + 2] = static_cast<uint8_t>(v >> 16);
        return;
    }
}

// C++ division rounds toward zero, which is wrong for negative values here. CeilDiv(-7, 2) is -3
// and FloorDiv(-7, 2) is -4, so positions left of or above the origin are mapped as evenly as the
// others.
inline int64_t CeilDiv(int64_t a, int64_t b) { // b > 0
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}
inline int64_t FloorDiv(int64_t a, int64_t b) { // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The window row source of the interpolating path: rows of a window of the
// bitmap, through the buffer when the paint reads one.
struct WindowSource {
    struct_YORL_Bitmap *bm;
    RowSource *rows;
    int x, y;
};
// Row callback for a resize session that sees only a window of the bitmap: its row and column 0
// are the window's corner, so the offset is added before reading. Positions outside the bitmap are
// clamped to its edge.
int WindowRows(struct_YORL_Bitmap *, uint8_t *pBuffer, int nRow, int nCol, int nBytes, void *pUser) {
    auto *w = static_cast<WindowSource *>(pUser);
    if (!w) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *bm = w->bm;
    const int row = std::clamp(nRow + w->y, 0, bm->nHeight - 1);
    const int col = std::clamp(nCol + w->x, 0, bm->nWidth - 1);
    const int64_t at = int64_t(col) * bm->nBitsPerPixel / 8;
    const int n = static_cast<int>(std::min<int64_t>(nBytes, bm->nBytesPerLine - at));
    if (n <= 0) return YX_OK;
    if (w->rows && w->rows->buf) return w->rows->Fetch(row, col, n, pBuffer);
    // A short read counts as a failure, not only a negative result.
    return Y_GetBitmapRowCol(bm, pBuffer, row, col, static_cast<uint32_t>(n)) == n ? YX_OK : YX_ERR_READ;
}
// Row callback for a session over the whole bitmap whose rows come from the caller's buffer.
int BufferRows(struct_YORL_Bitmap *, uint8_t *pBuffer, int nRow, int nCol, int nBytes, void *pUser) {
    auto *r = static_cast<RowSource *>(pUser);
    if (!r) return YX_ERR_PARAMETER;
    return r->Fetch(nRow, nCol, nBytes, pBuffer);
}

// Releases what an interpolating paint holds, whichever return is taken. The resize session is
// stopped first, because it may still refer to the duplicate bitmap.
struct Session {
    HRESIZEBITMAP h = nullptr;
    struct_YORL_Bitmap dup{};
    bool haveDup = false;
    ~Session() {
        if (h) Y_StopResizeBitmap(h);
        if (haveDup) {
            // The duplicate's table is freed and cleared here, before the rest of the duplicate is
            // released.
            if (dup.pLUT) Y_OsFree(dup.pLUT);
            dup.pLUT = nullptr;
            Y_FreeDuplicateBitmap(&dup, 0);
        }
    }
};

} // namespace

// The widest destination a resampled paint works whole.
constexpr int64_t kMostResampled = 65536;

// Methods 0-2 at any scale (the same size included), and 5-6 as 0.
int ScaledEngine(PaintCall &c) {
    struct_YORL_Bitmap *bm = c.bm;
    const uint32_t F = c.flags;
    const bool indexed = F & DISPLAYMODE_INDEXEDPAINT, ordered = F & DISPLAYMODE_ORDEREDDITHER;
    const bool netscape = F & DISPLAYMODE_NETSCAPEPALETTE;
    int method = c.method >= 3 ? 0 : c.method;
    bool interp = (F & (DISPLAYMODE_RESAMPLE | DISPLAYMODE_BICUBIC)) != 0;
    const int W = bm->nWidth, H = bm->nHeight, vp = bm->nViewPerspective, bpp = bm->nBitsPerPixel;

    RECT sD = c.src, clipD = c.srcClip;
    // The source rectangles are in stored coordinates. Turned to display orientation, they can be
    // compared with the destination side by side.
    Y_ChangeRectViewPerspective(vp, W, H, TOP_LEFT, &sD);
    Y_ChangeRectViewPerspective(vp, W, H, TOP_LEFT, &clipD);
    const RECT &d = c.dst;
    const int64_t w = sD.right - sD.left, h = sD.bottom - sD.top;
    const int64_t DW = d.right - d.left, DH = d.bottom - d.top;
    if (w <= 0 || h <= 0 || DW <= 0 || DH <= 0) return YX_OK;

    RECT vis;
    {
        RECT m;
        // Finds the first device pixel that samples the clipped column, so it rounds up. With 3
        // columns on 4 pixels and a clip from column 1, CeilDiv(4, 3) = 2, and pixel 2 is indeed
        // the first to show column 1. Vertically the count runs from the bottom edge, as dispY
        // does below.
        m.left = static_cast<LONG>(std::clamp<int64_t>(d.left + CeilDiv((clipD.left - sD.left) * DW, w), INT32_MIN, INT32_MAX));
        m.right = static_cast<LONG>(std::clamp<int64_t>(d.left + CeilDiv((clipD.right - sD.left) * DW, w), INT32_MIN, INT32_MAX));
        m.top = static_cast<LONG>(std::clamp<int64_t>(d.bottom - CeilDiv((sD.bottom - clipD.top) * DH, h), INT32_MIN, INT32_MAX));
        m.bottom = static_cast<LONG>(std::clamp<int64_t>(d.bottom - CeilDiv((sD.bottom - clipD.bottom) * DH, h), INT32_MIN, INT32_MAX));
        if (!Intersect(vis, m, c.dstClip)) return YX_OK;
    }
    // A resampled paint works whole rows of the destination (dithered ones
    // carry their errors along them), so a destination zoomed far past the
    // device would cost its own size: past 64K pixels and eight times what
    // shows, a source pixel covers so many device pixels that it is painted
    // replicated instead.
    if (interp && std::max(DW, DH) > kMostResampled &&
        std::max(DW, DH) > 8 * std::max<int64_t>(vis.right - vis.left, vis.bottom - vis.top))
        interp = false;

    // Output depth, painter and colours.
    DitherPainter dither = nullptr;
    WidenPainter widen = nullptr;
    int outBits = bpp;
    const bool gray = (bpp == 12 || bpp == 16) && IsGrayBitmap(bm);
    if (method == 1) {
        widen = ChooseWidenPainter(bpp, gray, &outBits);
        // If no painter exists for the depth, the pixels are sent unconverted by method 0.
        if (!widen) method = 0;
    } else if (method == 2) {
        outBits = std::min(c.devDepth, 8);
        dither = ChooseDitherPainter(bpp, outBits, ordered);
        if (!dither) method = 0, outBits = bpp;
    }
    if (interp) {
        const int grayKind = bpp <= 8 ? Y_IsGrayScaleBitmap(bm) : GRAY_NO;
        // Interpolation creates colours between palette entries, which indexes generally cannot
        // express, so on a deeper device the output goes to 24 bits. A complete gray ramp in
        // ascending order is the exception: there a value between two indexes is itself the right
        // index.
        if (outBits <= 8 && bpp <= 8 && c.devDepth > 8 && !(grayKind == GRAY_ORDEREDNORMAL && bm->nColors == (1 << bpp)))
            outBits = 24;
    }
    if (outBits != 1 && outBits != 4 && outBits != 8 && outBits != 16 && outBits != 24 && outBits != 32)
        return YX_ERR_PARAMETER; // no DIB depth for it (not reached by the method choice)
    // 24-bit DIBs are blue first: RGB-order rows that go out in their own
    // depth trade red and blue in the band (the painters and the resize
    // session already write blue first)
    const bool swapRB = method == 0 && !interp && bpp == 24 && outBits == 24 && bm->nOrder == ORDER_RGB;

    RGBQUAD colors[256];
    int nColors = 0;
    // The table comes from one of three places: the fixed dither palette, the bitmap's own
    // palette, or a gray ramp passed through the paint table if there is one.
    if (outBits <= 8) {
        if (method == 2) {
            nColors = 1 << outBits;
            std::memcpy(colors, DitherPalette(outBits, netscape), sizeof(RGBQUAD) * nColors);
        } else if (bm->hPalette && bpp <= 8) {
            nColors = ReadPaintColors(bm, bm->hPalette, std::min(bm->nColors > 0 ? bm->nColors : 256, 256), colors);
        } else {
            nColors = 256;
            for (int i = 0; i < 256; ++i) {
                const uint8_t v = bm->pPaintLUT ? bm->pPaintLUT[i] : static_cast<uint8_t>(i);
                colors[i] = RGBQUAD{v, v, v, 0};
            }
        }
    }
    // The dithering painters read source pixels through the bitmap's own
    // colours (they apply the paint table themselves).
    RGBQUAD srcColors[256];
    if (method == 2) {
        const int n = 1 << std::min(bpp, 8);
        for (int i = 0; i < 256; ++i) {
            // Without a palette the levels are spread over 0 to 255: at 4 bits, index 5 becomes 5
            // * 255 / 15 = 85. The entries of a real palette then replace them.
            const uint8_t v = static_cast<uint8_t>(bpp <= 8 && n > 1 ? std::min(i, n - 1) * 255 / (n - 1) : i);
            srcColors[i] = RGBQUAD{v, v, v, 0};
        }
        if (bpp <= 8 && bm->hPalette) Y_GetPaletteEntries(bm->hPalette, 0, std::min(bm->nColors > 0 ? bm->nColors : n, n), srcColors);
    }
    YorlDisplayBitmapInfo *info = WorkArea(c, true);
    const UINT usage = SetIdentityOrColors(info, indexed, outBits, colors, nColors);
    const int clrUsed = outBits > 8 ? 0 : indexed ? (1 << outBits) : nColors;

    // The rows painted from: the bitmap (or buffer), or a resize session.
    ViewMap vm;
    RowSource *rows = c.rows;
    RowSource sessionRows;
    Session sess;
    WindowSource window{bm, c.rows, 0, 0};
    int srcBits = bpp;
    if (interp) {
        ViewMap probe;
        probe.Make(vp, W, H);
        // The session delivers stored rows, so for a turned view its width is the destination's
        // height.
        const int sessW = static_cast<int>(probe.turned ? DH : DW), sessH = static_cast<int>(probe.turned ? DW : DH);
        uint32_t flags = 0x70024;
        // These are subtractions, not bit masks: 0x70024 - 0x10 is 0x70014, which drops 0x20 and
        // sets 0x10. Rewriting them as bit clearing would change the result.
        if (F & DISPLAYMODE_RESAMPLE) flags -= 0x10;
        if (!ordered) flags -= 0x60000;
        const RGBQUAD *pal = outBits <= 8 ? colors : nullptr;
        struct_YORL_Bitmap *target = bm;
        RESIZEROWCALLBACK cb = nullptr;
        void *user = nullptr;
        const bool whole = c.src.left == 0 && c.src.top == 0 && c.src.right == W && c.src.bottom == H;
        if (whole) {
            if (c.rows->buf) cb = BufferRows, user = c.rows;
        } else {
            const int ww = c.src.right - c.src.left, wh = c.src.bottom - c.src.top;
            int rc = Y_DupBitmapNewDim(&sess.dup, bm, ww, wh, bpp, 0);
            if (rc != YX_OK && !(bm->uFlags & BITMAP_ALLOCATED)) {
                // A buffer paint's bitmap holds no data of its own.
                Y_InitBitmap(&sess.dup, ww, wh, bpp);
                sess.dup.nViewPerspective = vp, sess.dup.nOrder = bm->nOrder, sess.dup.nColors = bm->nColors;
                sess.dup.hPalette = bm->hPalette;
                rc = YX_OK;
            }
            if (rc != YX_OK) return rc;
            // Set before the next step that can fail, so the destructor releases the duplicate on
            // that return as well.
            sess.haveDup = true;
            if (bm->nOrder == ORDER_GRAY && Y_CopyGrayParams(&sess.dup, bm) != YX_OK) return YX_ERR_NO_MEMORY;
            sess.dup.pPaintLUT = bm->pPaintLUT;
            window.x = c.src.left, window.y = c.src.top;
            target = &sess.dup;
            cb = WindowRows, user = &window;
        }
        // The session starts with the data's own bit range as the display range. The real values
        // are put back right after the call, before its result is tested, so the caller's bitmap
        // is unchanged on failure too.
        const int lo = target->nLowBit, hi = target->nHighBit;
        target->nLowBit = target->nDataLowBit, target->nHighBit = target->nDataHighBit;
        const int rc = Y_StartResizeBitmap(target, sessW, sessH, outBits, pal, pal ? nColors : 0, flags, cb, user,
                                           &sess.h);
        target->nLowBit = lo, target->nHighBit = hi;
        // The paint table was only lent by the original bitmap, so the duplicate must let go of it
        // before it is freed.
        if (target == &sess.dup) sess.dup.pPaintLUT = nullptr;
        if (rc != YX_OK) {
            sess.h = nullptr;
            return rc;
        }
        sessionRows.bm = bm;
        sessionRows.session = sess.h;
        sessionRows.sessionWidth = sessW;
        sessionRows.sessionBits = outBits;
        // From here on the session's output is the source: already at destination size and output
        // depth, so the rest runs as a 1:1 copy by method 0.
        rows = &sessionRows;
        vm.Make(vp, sessW, sessH);
        sD = RECT{0, 0, static_cast<LONG>(DW), static_cast<LONG>(DH)};
        method = 0;
        srcBits = outBits;
    } else {
        vm.Make(vp, W, H);
    }
    const int64_t sw = interp ? DW : w, sh = interp ? DH : h;

    // Lines: destination rows (bottom up) or, turned, destination columns.
    const bool turned = vm.turned;
    const int visW = vis.right - vis.left, visH = vis.bottom - vis.top;
    const int nLines = turned ? visW : visH, lineLen = turned ? visH : visW;
    // Nearest source column for a device column, held inside the source rectangle. With 3 columns
    // on 4 pixels the result is 0, 0, 1, 2. dispY counts from the bottom edge instead, so 3 rows
    // on 4 give 0, 1, 2, 2 from the top.
    auto dispX = [&](int X) { return static_cast<int>(std::clamp<int64_t>(sD.left + FloorDiv((X - d.left) * sw, DW), sD.left, sD.right - 1)); };
    auto dispY = [&](int Y) {
        return static_cast<int>(std::clamp<int64_t>(sD.bottom - 1 - FloorDiv((d.bottom - 1 - Y) * sh, DH), sD.top, sD.bottom - 1));
    };
    // Stored column of each pixel along a line (the same for every line).
    std::vector<int> col;
    try {
        col.resize(static_cast<size_t>(lineLen));
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    // In an unturned view the stored column does not depend on the display row, nor the stored row
    // on the column, so any visible one will do for the unused coordinate.
    const int anyY = dispY(vis.top), anyX = dispX(vis.left);
    // one pass: the columns with their least and greatest, and whether they
    // run one by one (a line of the source as it is)
    int cmin = INT32_MAX, cmax = INT32_MIN;
    bool identity = true;
    auto put = [&](int j, int v) {
        col[j] = v;
        cmin = std::min(cmin, v), cmax = std::max(cmax, v);
        identity = identity && v == col[0] + j;
    };
    const int64_t x0 = DW > 0 && sw == DW ? sD.left + FloorDiv(int64_t(vis.left - d.left) * sw, DW) : 0;
    if (!turned && DW > 0 && sw == DW && vm.cx == 1 && lineLen > 0 && x0 >= sD.left &&
        x0 + lineLen - 1 <= sD.right - 1) {
        // one source column a pixel, left to right: a run
        col[0] = vm.Col(static_cast<int>(x0), anyY);
        cmin = col[0], cmax = col[0] + lineLen - 1;
    } else if (!turned && DW > 0 && sw >= 0) {
        // dispX of consecutive columns: the quotient steps by sw / DW and the
        // remainder carries (one division for the line, not one a pixel)
        const int64_t a0 = int64_t(vis.left - d.left) * sw;
        // For sw 3 and DW 4, qs is 0 and rs 3: r runs 0, 3, 2, 1 while q runs 0, 0, 1, 2. Both r
        // and rs are below DW, so one subtraction per step is enough.
        int64_t q = FloorDiv(a0, DW), r = a0 - q * DW;
        const int64_t qs = sw / DW, rs = sw % DW;
        for (int j = 0; j < lineLen; ++j) {
            put(j, vm.Col(static_cast<int>(std::clamp<int64_t>(sD.left + q, sD.left, sD.right - 1)), anyY));
            q += qs, r += rs;
            if (r >= DW) r -= DW, ++q;
        }
    } else {
        for (int j = 0; j < lineLen; ++j)
            put(j, turned ? vm.Col(anyX, dispY(vis.top + j)) : vm.Col(dispX(vis.left + j), anyY));
    }
    const int storedW = interp ? sessionRows.sessionWidth : W;
    cmin = std::clamp(cmin, 0, storedW - 1), cmax = std::clamp(cmax, 0, storedW - 1);
    // The fetch must begin on a whole byte, so its first column is rounded down to a multiple of 8
    // for part-byte pixels and of 2 for 12-bit ones. For 1-bit pixels and cmin 13 it starts at
    // column 8, and the line begins 5 pixels in.
    const int align = srcBits < 8 ? 8 : srcBits == 12 ? 2 : 1;
    const int cminA = cmin / align * align;
    const int fetchBytes = static_cast<int>(RowBytes(cmax + 1 - cminA, srcBits));
    // a run needs its first column only; gathering needs them all
    if (identity && lineLen > 0) col[0] = std::clamp(col[0], 0, storedW - 1) - cminA;
    else
        for (int &v : col) v = std::clamp(v, 0, storedW - 1) - cminA;
    const int first = identity ? col[0] : 0; // pixel offset of the line in the fetched bytes

    // Band geometry.
    const bool direct = identity && method == 0 && srcBits == outBits;
    // A direct row keeps its leading pixels, which GDI skips by the source x: with first 5 and 100
    // visible pixels the DIB is 105 wide and is painted from x 5.
    const int outW = turned ? 0 : (direct ? first + visW : visW);
    int64_t bandLines; // rows (or columns when turned) per band
    int chunk = lineLen; // turned: destination rows per band strip
    if (!turned) {
        // As many rows as the budget holds, but at least one: with 262144 bytes, 1000 pixels at 24
        // bits take 3000 bytes a row and 87 rows fit.
        bandLines = std::max<int64_t>(1, kBandBudget / DibStride(outW, outBits));
    } else {
        chunk = static_cast<int>(std::min<int64_t>(lineLen, std::max<int64_t>(1, kBandBudget / 4)));
        // This estimate ignores the padding of each row to four bytes; the loop that follows takes
        // columns off until the padded strip fits.
        bandLines = std::max<int64_t>(1, int64_t(kBandBudget) * 8 / (int64_t(chunk) * outBits));
        while (bandLines > 1 && DibStride(bandLines, outBits) * chunk > kBandBudget) --bandLines;
    }
    bandLines = std::min<int64_t>(bandLines, nLines);
    const size_t lineBytes = static_cast<size_t>(RowBytes(lineLen, outBits) + 8);
    const size_t bandStride = turned ? static_cast<size_t>(DibStride(bandLines, outBits)) : static_cast<size_t>(DibStride(outW, outBits));
    std::unique_ptr<uint8_t[]> fetched, line, band, tband;
    std::unique_ptr<ErrorCell[]> errors;
    try {
        fetched.reset(new uint8_t[static_cast<size_t>(fetchBytes) + 16]());
        line.reset(new uint8_t[static_cast<size_t>(RowBytes(lineLen, srcBits)) + 16]());
        // straight copies write every painted byte of their rows: a large band
        // is not cleared first (a small repaint would spend most of its time so)
        if (!turned && direct)
            band.reset(new uint8_t[bandStride * static_cast<size_t>(bandLines + 1)]);
        else if (!turned)
            band.reset(new uint8_t[bandStride * static_cast<size_t>(bandLines + 1)]());
        else {
            band.reset(new uint8_t[bandStride * static_cast<size_t>(chunk) + 8]());
            tband.reset(new uint8_t[lineBytes * static_cast<size_t>(bandLines)]());
        }
        // Only error diffusion carries values from line to line; ordered dithering leaves this
        // null.
        if (method == 2 && !ordered) errors.reset(new ErrorCell[static_cast<size_t>(lineLen) + 1]());
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    const bool lut24 = outBits == 24 && (bm->uFlags & BITMAP_PAINTLUT) && bm->pPaintLUT;
    const uint8_t *T = bm->pPaintLUT;

    // Sends a finished band to GDI at 1:1. The paint table and the red-blue exchange are applied
    // to the band itself, so its contents must not be reused as source rows afterwards.
    auto paintBand = [&](uint8_t *bits, int x, int y, int bw, int bh, int xSrc, int fullW) -> int {
        if (lut24) {
            const size_t n = static_cast<size_t>(DibStride(fullW, 24)) * bh;
            for (size_t i = 0; i < n; ++i) bits[i] = T[bits[i]];
        }
        if (swapRB) {
            const size_t stride = static_cast<size_t>(DibStride(fullW, 24));
            for (int r = 0; r < bh; ++r) {
                uint8_t *p = bits + stride * static_cast<size_t>(r);
                for (int k = 0; k < fullW; ++k, p += 3) std::swap(p[0], p[2]);
            }
        }
        SetHeader(info, fullW, bh, outBits, clrUsed);
        // StretchDIBits returns the number of lines it set, so 0 is a failure.
        if (!StretchDIBits(c.hdc, x, y, bw, bh, xSrc, 0, bw, bh, bits, reinterpret_cast<BITMAPINFO *>(info), usage,
                           c.rop))
            return YX_ERR_PARAMETER;
        return YX_OK;
    };

    // Produces one line at out (output depth); row caching for methods 0/1.
    constexpr int kSameRow = 2; // the row is the one fetched last: copy it
    int lastRow = INT32_MIN;
    const uint8_t *srcRow = nullptr; // the stored row last read (fetched or in place)
    bool firstLine = true;
    // Builds one output line from a stored row. The row read last, and its gathered pixels, are
    // kept, so a repeated row is not fetched again. The phases give the line's place in the
    // destination, so that a dither pattern does not depend on which part is being repainted.
    auto produce = [&](int storedRow, uint8_t *out, int phaseX, int phaseY) -> int {
        // method 0 across the destination: the picked pixels are the band row
        const bool straight = method == 0 && !turned && !identity;
        if (storedRow != lastRow) {
            const uint8_t *in = direct && !turned ? nullptr : rows->Peek(storedRow, cminA, fetchBytes);
            if (!in) {
                // A plain copy is fetched straight into the band; other lines pass through the
                // work buffer first.
                uint8_t *dstFetch = direct && !turned ? out : fetched.get();
                const int rc = rows->Fetch(storedRow, cminA, fetchBytes, dstFetch);
                if (rc != YX_OK) return rc;
                in = dstFetch;
            }
            srcRow = in;
            if (!identity) Gather(srcBits, in, col.data(), lineLen, straight ? out : line.get(), fetchBytes);
            lastRow = storedRow;
            if (straight) return YX_OK;
        } else if ((direct && !turned) || straight) {
            // The pixels went straight into the band and no separate line was kept, so the caller
            // must copy the previous band row.
            return kSameRow;
        }
        const uint8_t *srcLine = identity ? srcRow : line.get();
        const int f = identity ? first : 0;
        if (method == 1) {
            widen(out, srcLine, bm, f, f + lineLen);
        } else if (method == 2) {
            // The first line is dithered twice into the same place: the first run only fills the
            // error cells, so that the second starts with carried errors instead of zeros.
            if (firstLine && errors) dither(out, srcLine, bm, f, f + lineLen, phaseX, phaseY, errors.get(), srcColors);
            dither(out, srcLine, bm, f, f + lineLen, phaseX, phaseY, errors.get(), srcColors);
        } else if (!(direct && !turned)) {
            if (identity) {
                // a line of the source depth from pixel `first`
                if (srcBits % 8 == 0)
                    std::memcpy(out, srcLine + size_t(first) * (srcBits / 8), static_cast<size_t>(RowBytes(lineLen, srcBits)));
                else
                    for (int k = 0; k < lineLen; ++k) PutBits(out, uint64_t(k) * srcBits, srcBits, GetBits(srcLine, uint64_t(first + k) * srcBits, srcBits));
            } else {
                std::memcpy(out, srcLine, static_cast<size_t>(RowBytes(lineLen, srcBits)));
            }
        }
        firstLine = false;
        return YX_OK;
    };

    if (!turned && direct) {
        // Each band row is a stored row as it lies: where the rows sit bytes
        // per line apart in memory they are copied straight from there.
        const bool fromBuf = rows->buf != nullptr;
        const int loRow = fromBuf ? rows->row0 : 0, hiRow = fromBuf ? rows->row0 + rows->rows - 1 : H - 1;
        const uint8_t *base = rows->Peek(loRow, cminA, fetchBytes);
        // The rows lie evenly spaced, so if both the first and the last can be read in place,
        // those between can too. If not, each row is fetched.
        if (base && !rows->Peek(hiRow, cminA, fetchBytes)) base = nullptr;
        const size_t bpl = static_cast<size_t>(bm->nBytesPerLine), n = static_cast<size_t>(fetchBytes);
        int inBand = 0;
        const bool unscaledY = sh == DH;
        // DIB rows are stored bottom-up, so the lines are produced from the lowest upward.
        for (int Y = vis.bottom - 1; Y >= vis.top; --Y) {
            const int y = unscaledY ? std::clamp<int>(static_cast<int>(sD.bottom - d.bottom + Y), sD.top, sD.bottom - 1) : dispY(Y);
            const int sr = vm.Row(anyX, y);
            uint8_t *out = band.get() + bandStride * static_cast<size_t>(inBand);
            if (base) {
                // The row is held to those available before the offset is computed, so the pointer
                // stays within the block.
                std::memcpy(out, base + bpl * static_cast<size_t>(std::clamp(sr, loRow, hiRow) - loRow), n);
            } else {
                const int rc = rows->Fetch(sr, cminA, fetchBytes, out);
                if (rc != YX_OK) return rc;
            }
            if (++inBand == bandLines || Y == vis.top) {
                // Since Y moves upward, the line just added is the top of the band, and so Y is
                // where the band is painted.
                const int rc = paintBand(band.get(), vis.left, Y, visW, inBand, first, outW);
                if (rc != YX_OK) return rc;
                inBand = 0;
            }
        }
        return YX_OK;
    }
    if (!turned) {
        int inBand = 0;
        uint8_t *prev = nullptr;
        int prevRow = INT32_MIN;
        for (int Y = vis.bottom - 1; Y >= vis.top; --Y) {
            const int sr = vm.Row(anyX, dispY(Y));
            uint8_t *out = band.get() + bandStride * static_cast<size_t>(inBand);
            // When a picture is enlarged, several device rows share a stored row and are copied.
            // Dithered rows are excluded, because their result also depends on the position or on
            // the carried errors.
            if (sr == prevRow && prev && method != 2) {
                std::memcpy(out, prev, bandStride);
            } else {
                const int rc = produce(sr, out, vis.left - d.left, Y - d.top);
                if (rc == kSameRow) {
                    if (prev) std::memcpy(out, prev, bandStride);
                    else {
                        // At the start of a band there is no earlier row to copy. Forgetting the
                        // cached row makes the second call read it again.
                        lastRow = INT32_MIN;
                        const int rc2 = produce(sr, out, vis.left - d.left, Y - d.top);
                        if (rc2 != YX_OK) return rc2;
                    }
                } else if (rc != YX_OK) {
                    return rc;
                }
            }
            prev = out, prevRow = sr;
            if (++inBand == bandLines || Y == vis.top) {
                const int rc = paintBand(band.get(), vis.left, Y, visW, inBand, direct ? first : 0, outW);
                if (rc != YX_OK) return rc;
                // The painted band may have been through the paint table or the colour exchange;
                // copying a row from it would apply these twice.
                inBand = 0, prev = nullptr;
            }
        }
        return YX_OK;
    }

    // Turned: each destination column is one stored row; bands of columns
    // are built transposed and turned into place.
    for (int j0 = 0; j0 < lineLen; j0 += chunk) {
        const int n = std::min(chunk, lineLen - j0);
        int inBand = 0, bandX = vis.left;
        for (int X = vis.left; X < vis.right; ++X) {
            // In a turned view the device column alone determines the stored row, so the outer
            // walk goes left to right.
            const int sr = vm.Row(dispX(X), anyY);
            uint8_t *out = tband.get() + lineBytes * static_cast<size_t>(inBand);
            const int rc = produce(sr, out, vis.top - d.top, X - d.left);
            if (rc != YX_OK) return rc;
            if (++inBand == bandLines || X == vis.right - 1) {
                // DIB row 0 is the lowest destination row of the strip.
                const size_t st = static_cast<size_t>(DibStride(inBand, outBits));
                for (int r = 0; r < n; ++r) {
                    uint8_t *drow = band.get() + st * static_cast<size_t>(r);
                    // Counts from the bottom of the strip: for j0 0 and n 10, DIB row 0 takes line
                    // position 9.
                    const int jj = j0 + n - 1 - r;
                    for (int k = 0; k < inBand; ++k)
                        PutPix(drow, k, outBits, GetPix(tband.get() + lineBytes * static_cast<size_t>(k), jj, outBits));
                }
                const int rc2 = paintBand(band.get(), bandX, vis.top + j0, inBand, n, 0, inBand);
                if (rc2 != YX_OK) return rc2;
                bandX = X + 1, inBand = 0;
            }
        }
        lastRow = INT32_MIN;
    }
    return YX_OK;
}

} // namespace yx::disp

using namespace yx::disp;

namespace {


// The device's coordinate range (27 bits, as the system's own): beyond it
// the sizes and the steps between the rectangles no longer fit.
bool InDeviceRange(const RECT &r) {
    // The limit is 134217728 either way; within it the difference of two edges still fits an int.
    const LONG lim = 1 << 27;
    auto in = [&](LONG v) { return v >= -lim && v <= lim; };
    return in(r.left) && in(r.right) && in(r.top) && in(r.bottom);
}

// The common road of both entry points. It gathers the device's properties and the paint method,
// reduces the work to what can be seen, locks the bitmap for the duration and calls the engine.
// The clips are narrowed step by step while src and dst keep their full size, because the scale is
// computed from those.
int PaintCommon(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcSrcClip, const RECT *prcDst,
                const RECT *prcDstClip, DWORD uROP, RowSource &rows, bool buffer, int nRow, int nCount) {
    YorlDisplayThreadData *td = Y_GetDisplayThreadData();
    if (!td) return YX_ERR_NO_MEMORY;
    PaintCall c;
    c.hdc = hDC;
    c.bm = pBitmap;
    c.rop = uROP;
    c.td = td;
    c.flags = DeviceDisplayMode(hDC, td->uDisplayMode);
    c.devDepth = DeviceDepth(hDC);
    c.printer = GetDeviceCaps(hDC, TECHNOLOGY) == DT_RASPRINTER;
    c.method = PaintMethod(pBitmap, c.devDepth, c.flags);
    c.rows = &rows;
    const int W = pBitmap->nWidth, H = pBitmap->nHeight;
    RECT whole{0, 0, W, H};
    c.src = prcSrc ? *prcSrc : whole;
    // Destination heights count as sizes, whichever way round they are given.
    c.dst = *prcDst;
    if (c.dst.right < c.dst.left) std::swap(c.dst.left, c.dst.right);
    if (c.dst.bottom < c.dst.top) std::swap(c.dst.top, c.dst.bottom);
    if (c.src.right < c.src.left) std::swap(c.src.left, c.src.right);
    if (c.src.bottom < c.src.top) std::swap(c.src.top, c.src.bottom);
    if (!InDeviceRange(c.dst) || !InDeviceRange(c.src)) return YX_ERR_PARAMETER;
    if (prcSrcClip) {
        if (!Intersect(c.srcClip, *prcSrcClip, c.src)) return YX_OK;
    } else {
        c.srcClip = c.src;
    }
    if (prcDstClip) {
        if (!Intersect(c.dstClip, *prcDstClip, c.dst)) return YX_OK;
    } else {
        c.dstClip = c.dst;
    }
    // The source rectangle may reach beyond the bitmap; only the part with real pixels is drawn,
    // at the place it would have anyway.
    if (!Intersect(c.srcClip, c.srcClip, whole)) return YX_OK;
    // Only what the device shows is computed (where its clip box is in the
    // paint's coordinates: no origins moved).
    // Under MM_TEXT origins only move the box, so it holds whatever they are:
    // a destination a script made huge costs no more than the device shows.
    RECT box;
    POINT vo{1, 1}, wo{1, 1};
    const bool text = GetMapMode(hDC) == MM_TEXT;
    if (GetClipBox(hDC, &box) != RGN_ERROR &&
        (text || (GetViewportOrgEx(hDC, &vo) && GetWindowOrgEx(hDC, &wo) && !vo.x && !vo.y && !wo.x && !wo.y)) &&
        !Intersect(c.dstClip, c.dstClip, box))
        return YX_OK;
    if (buffer) {
        // Only the rows in the buffer can be shown. The saturating sum keeps a very large count
        // from wrapping to a negative edge.
        const RECT held{0, nRow, W, YxSatAdd(nRow, nCount)};
        if (!Intersect(c.srcClip, c.srcClip, held)) return YX_OK;
        // Buffer paints use only the methods of ScaledEngine.
        if (c.method >= 3) c.method = 0;
    }

    int locked = 0;
    // The lock is held until the engine returns, since RowSource hands out pointers into the data.
    // A buffer paint reads the caller's memory and takes no lock.
    if (!buffer) locked = Y_LockBitmap(pBitmap);
    const int vp = pBitmap->nViewPerspective;
    const bool turnedVp = vp == 4 || vp == 5 || vp == 7 || vp == 8;
    const int sw = c.src.right - c.src.left, sh = c.src.bottom - c.src.top;
    const int dw = c.dst.right - c.dst.left, dh = c.dst.bottom - c.dst.top;
    // The source is measured in stored orientation, so for a turned view width is compared with
    // height: a stored 640 x 480 picture is unscaled at 480 x 640.
    const bool same = turnedVp ? (dw == sh && dh == sw) : (dw == sw && dh == sh);
    int rc;
    if (same) {
        // At the same size there is nothing to combine, so methods 5 and 6 go to ScaledEngine,
        // which treats them as 0.
        rc = (c.method == 3 || c.method == 4) ? GraySameSizeEngine(c, c.method == 4) : ScaledEngine(c);
    } else if (c.method == 3 || c.method == 4) {
        // The reducing engine needs both sides to shrink. If one side shrinks and the other grows
        // or stays, the interpolating engine takes over.
        const bool reduce = turnedVp ? (dw < sh && dh < sw) : (dw < sw && dh < sh);
        rc = reduce ? GrayReduceEngine(c, c.method == 4) : GrayInterpolateEngine(c, c.method == 4);
    } else if (c.method == 5 || c.method == 6) {
        rc = FavorBlackEngine(c);
    } else {
        rc = ScaledEngine(c);
    }
    if (!buffer) Y_UnlockBitmap(pBitmap, locked);
    return rc;
}

} // namespace

YX_API int Y_PaintDC(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcSrcClip,
                     const RECT *prcDst, const RECT *prcDstClip, DWORD uROP) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED)) return YX_ERR_BITMAP;
    if (!prcDst || !hDC) return YX_ERR_PARAMETER;
    RowSource rows;
    rows.bm = pBitmap;
    return PaintCommon(hDC, pBitmap, prcSrc, prcSrcClip, prcDst, prcDstClip, uROP, rows, false, 0, 0);
} YX_CATCH(-1)

namespace {

// The unscaled path of a buffer paint: the caller's rows go to GDI as they
// are (bottom-up; top-down rows are reversed for the call and back).
int DirectBuffer(HDC hDC, struct_YORL_Bitmap *bm, const RECT &src, const RECT &srcClip, const RECT &dst,
                 const RECT &dstClip, DWORD rop, uint8_t *buf, int nRow, int n) {
    YorlDisplayThreadData *td = Y_GetDisplayThreadData();
    if (!td) return YX_ERR_NO_MEMORY;
    const int vp = bm->nViewPerspective;
    RECT img;
    // Finds where the clipped source lands at 1:1. In a bottom-left view row 0 is the lowest: of
    // 100 source rows, a clip of rows 0 to 10 covers device rows 90 to 100 below dst.top. In a
    // top-left view it covers 0 to 10.
    if (vp == BOTTOM_LEFT)
        img = RECT{dst.left + (srcClip.left - src.left), dst.top + (src.bottom - srcClip.bottom),
                   dst.left + (srcClip.right - src.left), dst.top + (src.bottom - srcClip.top)};
    else
        img = RECT{dst.left + (srcClip.left - src.left), dst.top + (srcClip.top - src.top),
                   dst.left + (srcClip.right - src.left), dst.top + (srcClip.bottom - src.top)};
    RECT dc;
    if (!Intersect(dc, dstClip, img)) return YX_OK;
    YorlDisplayBitmapInfo *info = &td->ScreenInfo;
    const int bpp = bm->nBitsPerPixel;
    const bool indexed = DeviceDisplayMode(hDC, td->uDisplayMode) & DISPLAYMODE_INDEXEDPAINT;
    RGBQUAD colors[256];
    int nColors = 0;
    if (bpp <= 8 && !indexed) nColors = ReadPaintColors(bm, bm->hPalette, std::min(bm->nColors, 256), colors);
    const UINT usage = SetIdentityOrColors(info, indexed, bpp, colors, nColors);
    // The DIB described is the buffer alone, n rows high, not the whole bitmap.
    SetHeader(info, bm->nWidth, n, bpp, bpp > 8 ? 0 : indexed ? (1 << bpp) : nColors);
    // Rows of the DIB counted from the bottom.
    int ySrc;
    if (vp == BOTTOM_LEFT) {
        const int s = src.bottom - (dc.bottom - dst.top);
        ySrc = s - nRow;
    } else {
        const int s = src.top + (dc.bottom - 1 - dst.top);
        // The lowest painted line decides where GDI starts. For rows 20 to 29 in the buffer and s
        // = 27, ySrc is 20 + 10 - 1 - 27 = 2: two rows below it are skipped.
        ySrc = nRow + n - 1 - s;
    }
    const int xSrc = src.left + (dc.left - dst.left);
    const size_t bpl = static_cast<size_t>(bm->nBytesPerLine);
    const bool reverse = vp == TOP_LEFT && n > 1;
    std::unique_ptr<uint8_t[]> scratch;
    if (reverse) {
        scratch.reset(new (std::nothrow) uint8_t[bpl]);
        // Without its scratch row the paint would come out upside down.
        if (!scratch) return YX_ERR_NO_MEMORY;
    }
    auto flip = [&] {
        // Exchanges rows from both ends toward the middle, so a second call restores the order
        // exactly. With an odd count the middle row stays.
        for (int i = 0, j = n - 1; i < j; ++i, --j) {
            std::memcpy(scratch.get(), buf + bpl * i, bpl);
            std::memcpy(buf + bpl * i, buf + bpl * j, bpl);
            std::memcpy(buf + bpl * j, scratch.get(), bpl);
        }
    };
    if (reverse) flip();
    const int w = dc.right - dc.left, h = dc.bottom - dc.top;
    const int ok = StretchDIBits(hDC, dc.left, dc.top, w, h, xSrc, ySrc, w, h, buf,
                                 reinterpret_cast<BITMAPINFO *>(info), usage, rop);
    // The rows belong to the caller, so they are put back even if the paint failed; the buffer
    // must be writable and not in use elsewhere meanwhile.
    if (reverse) flip();
    return ok ? YX_OK : YX_ERR_PARAMETER;
}

} // namespace

// Paints nCount rows starting at nRow from a buffer instead of the bitmap's own data; the bitmap
// supplies only size, depth, colours and view. A negative count marks packed 1-bit rows, which are
// expanded first into a temporary block. Unscaled rows that GDI can take as they are go to
// DirectBuffer, the rest to PaintCommon.
YX_API int Y_PaintDCBuffer(HDC hDC, struct_YORL_Bitmap *pBitmap, const RECT *prcSrc, const RECT *prcSrcClip,
                           const RECT *prcDst, const RECT *prcDstClip, DWORD uROP, void *pBuffer, int nRow,
                           int nCount) try {
    if (!pBitmap || !pBuffer) return YX_ERR_BITMAP;
    if (!prcDst || !hDC) return YX_ERR_PARAMETER;
    if (nCount == 0) return YX_OK;
    const int n = nCount < 0 ? -nCount : nCount;
    std::unique_ptr<uint8_t[]> expanded;
    uint8_t *buf = static_cast<uint8_t *>(pBuffer);
    if (nCount < 0) {
        if (pBitmap->nBitsPerPixel != 1) return YX_ERR_PARAMETER;
        expanded.reset(new (std::nothrow) uint8_t[static_cast<size_t>(pBitmap->nBytesPerLine) * n]);
        if (!expanded) return YX_ERR_NO_MEMORY;
        std::memset(expanded.get(), 0, static_cast<size_t>(pBitmap->nBytesPerLine) * n);
        const int rc = Y_ExpandRows(pBuffer, expanded.get(), pBitmap->nWidth, n);
        if (rc < 0) return rc;
        buf = expanded.get();
    }
    RowSource rows;
    rows.bm = pBitmap;
    rows.buf = buf;
    rows.row0 = nRow;
    rows.rows = n;

    // The direct path: the same size, unturned and unmirrored, painted as it is.
    YorlDisplayThreadData *td = Y_GetDisplayThreadData();
    if (!td) return YX_ERR_NO_MEMORY;
    const int vp = pBitmap->nViewPerspective;
    const int D = DeviceDepth(hDC);
    int method = PaintMethod(pBitmap, D, td->uDisplayMode);
    // The methods from 3 up are not used for buffers, so such a paint may still qualify for the
    // direct path.
    if (method >= 3) method = 0;
    const int W = pBitmap->nWidth, H = pBitmap->nHeight;
    RECT src = prcSrc ? *prcSrc : RECT{0, 0, W, H};
    RECT dst = *prcDst;
    if (dst.right < dst.left) std::swap(dst.left, dst.right);
    if (dst.bottom < dst.top) std::swap(dst.top, dst.bottom);
    // the rows of a load go the common way's refusal too
    if (!InDeviceRange(dst) || !InDeviceRange(src)) return YX_ERR_PARAMETER;
    const bool same = dst.right - dst.left == src.right - src.left && dst.bottom - dst.top == src.bottom - src.top;
    const int bpp = pBitmap->nBitsPerPixel;
    const bool dibDepth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24;
    // Each condition rules out something that would need work on the pixels: another scale, a
    // conversion, a depth without a DIB form, a turned or mirrored view, a paint table, or
    // red-first order. Printers also take the common road, which has a separate work area for
    // them.
    if (same && method == 0 && dibDepth && (vp == TOP_LEFT || vp == BOTTOM_LEFT) &&
        !(GetDeviceCaps(hDC, TECHNOLOGY) == DT_RASPRINTER) && !(pBitmap->uFlags & BITMAP_PAINTLUT && bpp == 24) &&
        !(bpp == 24 && pBitmap->nOrder == ORDER_RGB)) {
        RECT sc, dc2;
        if (prcSrcClip) {
            if (!Intersect(sc, *prcSrcClip, src)) return YX_OK;
        } else {
            sc = src;
        }
        if (prcDstClip) {
            if (!Intersect(dc2, *prcDstClip, dst)) return YX_OK;
        } else {
            dc2 = dst;
        }
        if (!Intersect(sc, sc, RECT{0, 0, W, H})) return YX_OK;
        // Limits the source to the rows held in the buffer, so DirectBuffer's source rows lie
        // inside the DIB it describes.
        if (!Intersect(sc, sc, RECT{0, nRow, W, YxSatAdd(nRow, n)})) return YX_OK;
        return DirectBuffer(hDC, pBitmap, src, sc, dst, dc2, uROP, buf, nRow, n);
    }
    return PaintCommon(hDC, pBitmap, prcSrc, prcSrcClip, prcDst, prcDstClip, uROP, rows, true, nRow, n);
} YX_CATCH(-1)
