// Counting (and listing) the distinct colours inside a bitmap's region.
#include "kernel_internal.h"
#include "progress.h"
#include "export_guard.h"

#include <cstring>

namespace {

using namespace yx::kernel;

// Counts the distinct colours inside a bitmap's region and can list them in the order they are
// met. Each pixel is reduced to an integer key chosen so that equal colours share a key, and a bit
// array with one bit per key records what has been seen. The depth, channel order and lookup table
// decide the kind of key, the size of that array and the count at which scanning can stop early.
// The scan visits only the region's segments, row by row under the bitmap lock.
enum class KeyKind { Palette, GrayLut, GrayValue, Color555, Color8, Color16 };

// How the pixels of one bitmap become keys and colours.
struct Keys {
    // Picks the branch of Key; the fields below that a kind doesn't use stay zero.
    KeyKind kind;
    int depth;
    bool bgr;
    GrayWindow w;
    const RGBQUAD *lut;
    RGBQUAD palette[256];
    uint8_t first[256]; // palette index -> first index of the same colour

    // Returns the pixel's key and puts its display colour in c. Keys must stay below the key count
    // the caller sized its bit array for.
    uint32_t Key(const uint8_t *row, int x, RGBQUAD &c) const {
        switch (kind) {
        case KeyKind::Palette: {
            uint32_t i;
            if (depth == 8) {
                i = row[x];
            } else {
                const uint32_t bit = static_cast<uint32_t>(x) * depth, byte = bit >> 3, off = bit & 7;
                // The second byte is read only if the pixel crosses into it, which keeps the last
                // pixel inside the row.
                const uint32_t two = (uint32_t{row[byte]} << 8) | (off + depth > 8 ? row[byte + 1] : 0);
                i = (two >> (16 - off - depth)) & ((1u << depth) - 1);
            }
            c = palette[i];
            // Duplicate entries collapse here: if entries 0 and 3 are both white, index 3 gives
            // key 0.
            return first[i];
        }
        case KeyKind::GrayLut:
        case KeyKind::GrayValue: {
            uint32_t raw;
            if (depth == 12) {
                const uint8_t *q = row + (x >> 1) * 3;
                raw = (x & 1) ? (q[1] >> 4) | uint32_t{q[2]} << 4 : q[0] | (uint32_t{q[1]} & 0x0F) << 8;
            } else {
                raw = row[2 * x] | uint32_t{row[2 * x + 1]} << 8;
            }
            const uint32_t v = w.Extract(raw);
            if (kind == KeyKind::GrayValue) {
                // The cast loses nothing when colours are listed, because the caller then limits
                // the window to 8 bits.
                c = RGBQUAD{static_cast<BYTE>(v), static_cast<BYTE>(v), static_cast<BYTE>(v), 0};
                return v;
            }
            c = lut[v];
            // Keyed by the table's colour and not by the gray value, so two values shown alike
            // count once.
            return uint32_t{c.rgbBlue} << 16 | uint32_t{c.rgbGreen} << 8 | c.rgbRed;
        }
        case KeyKind::Color555: {
            const uint32_t word = row[2 * x] | uint32_t{row[2 * x + 1]} << 8;
            const uint32_t hi = (word >> 10) & 31, g = (word >> 5) & 31, lo = word & 31;
            auto widen = [](uint32_t f) { return static_cast<BYTE>((f << 3) | (f >> 2)); };
            c = bgr ? RGBQUAD{widen(lo), widen(g), widen(hi), 0} : RGBQUAD{widen(hi), widen(g), widen(lo), 0};
            // The top bit is not part of the colour, so words differing only there are the same.
            return word & 0x7FFF;
        }
        case KeyKind::Color8: {
            const uint8_t *p = row + size_t(x) * (depth / 8);
            c = bgr ? RGBQUAD{p[0], p[1], p[2], 0} : RGBQUAD{p[2], p[1], p[0], 0};
            // Bytes are taken in storage order, which is enough to tell colours apart. A fourth
            // byte is ignored.
            return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
        case KeyKind::Color16: {
            const uint8_t *p = row + size_t(x) * (depth / 8);
            c = bgr ? RGBQUAD{p[1], p[3], p[5], 0} : RGBQUAD{p[5], p[3], p[1], 0};
            // Only high bytes count, so colours that differ just in the low bytes of their
            // channels are one colour.
            return uint32_t{p[1]} << 16 | uint32_t{p[3]} << 8 | p[5];
        }
        }
        return 0;
    }
};

} // namespace

YX_API int Y_GetBitmapColorCountExt(struct_YORL_Bitmap *pBitmap, uint32_t *puCount, RGBQUAD *pColors) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    if (!puCount)
        return YX_ERR_PARAMETER;
    // On entry *puCount is the room in pColors; without a list it isn't read.
    const uint64_t K = pColors ? *puCount : 0;
    const int depth = pBitmap->nBitsPerPixel;
    const int width = pBitmap->nWidth, height = pBitmap->nHeight;

    Keys keys{};
    keys.depth = depth;
    keys.bgr = pBitmap->nOrder == ORDER_BGR;
    // keyBits is the number of possible keys, and stop the count at which more scanning can't
    // change the answer.
    uint64_t keyBits = 0, stop = 0;
    const bool gray = depth == 12 || (depth == 16 && pBitmap->nOrder == ORDER_GRAY);
    if (depth >= 1 && depth <= 8) {
        keys.kind = KeyKind::Palette;
        const int n = 1 << depth;
        // Entries beyond the bitmap's colour count stay black.
        const int got = Y_GetBitmapColors(pBitmap, 0, pBitmap->nColors < n ? pBitmap->nColors : n, keys.palette);
        if (got != YX_OK)
            return got;
        int distinct = 0;
        for (int i = 0; i < n; ++i) {
            int j = 0;
            // Compares the three colour bytes only and finds the first equal entry, at the latest
            // the entry itself.
            while (j < i && std::memcmp(&keys.palette[j], &keys.palette[i], 3) != 0)
                ++j;
            keys.first[i] = static_cast<uint8_t>(j);
            distinct += j == i;
        }
        keyBits = uint64_t{1} << depth;
        stop = distinct;
        // With too little room, one colour beyond it is enough to show that the list is
        // incomplete.
        if (pColors && K < stop)
            stop = K + 1;
    } else if (gray) {
        const bool lut = pBitmap->pLUT && (pBitmap->uFlags & BITMAP_USELUT);
        // Without a table a listed gray has to fit one byte, so the window is cut to its top 8
        // bits. A mere count uses the full depth.
        keys.w = GetGrayWindow(depth, (lut || !pColors) ? depth : 8, pBitmap->nLowBit, pBitmap->nHighBit);
        // An empty or too wide window is refused before it sizes the bit array.
        if (!keys.w.Valid() || keys.w.nBits > depth)
            return YX_ERR_PARAMETER;
        if (lut) {
            // The table must hold an entry for every value the window gives.
            if (pBitmap->nLUTLength < 0 || uint64_t(pBitmap->nLUTLength) < (uint64_t{1} << keys.w.nBits))
                return YX_ERR_PARAMETER;
            keys.kind = KeyKind::GrayLut;
            keys.lut = pBitmap->pLUT;
            keyBits = uint64_t{1} << 24;
        } else {
            keys.kind = KeyKind::GrayValue;
            keyBits = uint64_t{1} << keys.w.nBits;
        }
        // When only counting, the limit is every value of the depth; a narrower window never
        // reaches it and is scanned to the end.
        stop = pColors ? K + 1 : (depth == 12 ? 4096 : 65536);
    } else if (depth == 16) {
        keys.kind = KeyKind::Color555;
        keyBits = uint64_t{1} << 15;
        stop = pColors ? K + 1 : 32768;
    } else if (depth == 24 || depth == 32 || depth == 48 || depth == 64) {
        keys.kind = depth <= 32 ? KeyKind::Color8 : KeyKind::Color16;
        keyBits = uint64_t{1} << 24;
        stop = pColors ? K + 1 : uint64_t{1} << 24;
    } else {
        return YX_ERR_BITMAP;
    }

    // Starts as the whole bitmap; the bounds that come back are clipped so that no row outside it
    // is read.
    RECT rc{0, 0, width, height};
    int status = RgnServiceBounds(pBitmap, nullptr, &rc);
    if (status != YX_OK)
        return status;
    if (rc.left < 0)
        rc.left = 0;
    if (rc.top < 0)
        rc.top = 0;
    if (rc.right > width)
        rc.right = width;
    if (rc.bottom > height)
        rc.bottom = height;
    uint32_t segMax = 2;
    status = RgnServiceSegmentsMax(pBitmap, &segMax);
    if (status != YX_OK)
        return status;
    // Leaves room for at least one start and end pair.
    if (segMax < 2)
        segMax = 2;

    const uint32_t line = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    // One bit per key, cleared at the start: 2^24 keys take 2 MiB.
    auto *seen = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>((keyBits + 7) / 8), 1));
    auto *row = static_cast<uint8_t *>(Y_OsAlloc(line ? line : 1));
    auto *segs = static_cast<int32_t *>(Y_OsAlloc(segMax * sizeof(int32_t)));
    if (!seen || !row || !segs) {
        Y_OsFree(seen);
        Y_OsFree(row);
        Y_OsFree(segs);
        return YX_ERR_NO_MEMORY;
    }

    // Locked after the last early return, so from here every normal exit passes the unlock below.
    const int lock = Y_LockBitmap(pBitmap);
    const int rows = rc.bottom > rc.top ? rc.bottom - rc.top : 0;
    Progress progress(rows > 0 ? static_cast<uint32_t>(rows) : 1u);
    uint64_t count = 0;
    bool stopped = false;
    int result = progress.Start();
    for (int y = rc.top; result == YX_OK && !stopped && y < rc.bottom; ++y) {
        const int got = Y_GetBitmapRow(pBitmap, row, y, line);
        if (got < 0) {
            result = got;
            break;
        }
        uint32_t values = 0;
        if (RgnServiceSegments(pBitmap, y, segs, &values) == YX_OK) {
            if (values > segMax)
                values = segMax;
            // Segments come as pairs with the end excluded. An odd value left over is ignored.
            for (uint32_t s = 0; s + 1 < values && !stopped; s += 2) {
                const int x0 = segs[s] < 0 ? 0 : segs[s];
                const int x1 = segs[s + 1] > width ? width : segs[s + 1];
                for (int x = x0; x < x1; ++x) {
                    RGBQUAD c;
                    const uint32_t key = keys.Key(row, x, c);
                    uint8_t &byte = seen[key >> 3];
                    const uint8_t bit = static_cast<uint8_t>(1u << (key & 7));
                    if (byte & bit)
                        continue;
                    byte |= bit;
                    ++count;
                    // Colours past the room are counted but not stored. With room for 16, a 17th
                    // colour ends the scan, and the caller gets 17 with 16 entries filled.
                    if (pColors && count <= K)
                        pColors[count - 1] = c;
                    if (count >= stop) {
                        stopped = true;
                        break;
                    }
                }
            }
        }
        if (!stopped)
            result = progress.Step();
    }
    if (result == YX_OK) {
        // An early stop leaves steps undone, so progress is brought to its end here.
        if (stopped)
            result = progress.Report(100);
        // The count is written only on success. After a cancel or an error *puCount still holds
        // the caller's value, though pColors may be partly filled.
        if (result == YX_OK)
            *puCount = static_cast<uint32_t>(count);
    }
    Y_UnlockBitmap(pBitmap, lock);
    Y_OsFree(seen);
    Y_OsFree(row);
    Y_OsFree(segs);
    return result;
} YX_CATCH(-1)
