// Palette optimiser: up to K colours that stand for the colours of a bitmap
// or of a bitmap list. The image's exact colours when it has no more than K;
// otherwise 15-bit colour counts split into boxes by variance.
#include "kernel_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace yx::kernel {
namespace {

constexpr uint32_t kColours15 = 32768;

// Pixel counts of the 15-bit colours and the colours in order of first
// occurrence. The counts block is handed out as the box match table.
struct Census {
    uint32_t *pCounts = nullptr; // 32768, Y_OsAlloc
    uint16_t *pList = nullptr;   // up to 32768 keys
    uint32_t nList = 0;

    ~Census() {
        Y_OsFree(pCounts);
        delete[] pList;
    }
    bool Make() {
        pCounts = static_cast<uint32_t *>(Y_OsAllocInit(kColours15 * sizeof(uint32_t), 1));
        pList = new (std::nothrow) uint16_t[kColours15];
        return pCounts && pList;
    }
    // A counter about to pass 32768 first halves every counter (rounding up,
    // so a colour once seen never reads as unseen).
    inline void Add(uint32_t key) {
        uint32_t c = pCounts[key];
        if (c == 0) {
            pList[nList++] = static_cast<uint16_t>(key);
        } else if (c == 32768) {
            for (uint32_t i = 0; i < kColours15; ++i)
                pCounts[i] = (pCounts[i] + 1) / 2;
            c = pCounts[key];
        }
        pCounts[key] = c + 1;
    }
};

inline uint32_t Key8(uint32_t r, uint32_t g, uint32_t b) { return MatchKey15(r, g, b); }

// ---- counting rows, one loop per pixel form ----------------------------
void CountIndexed(Census &c, const uint8_t *row, int w, int bits, const uint16_t *keyOf) {
    if (bits == 8) {
        for (int x = 0; x < w; ++x)
            c.Add(keyOf[row[x]]);
        return;
    }
    const uint32_t mask = (1u << bits) - 1;
    for (int x = 0; x < w; ++x) {
        const uint32_t bit = static_cast<uint32_t>(x) * bits, byte = bit >> 3, off = bit & 7;
        const uint32_t two = (uint32_t{row[byte]} << 8) | (off + bits > 8 ? row[byte + 1] : 0u);
        c.Add(keyOf[(two >> (16 - off - bits)) & mask]);
    }
}

void CountGray(Census &c, const uint8_t *row, int w, int bits, const GrayWindow &g, const uint16_t *keyOf) {
    for (int x = 0; x < w; ++x) {
        uint32_t raw;
        if (bits == 12) {
            const uint8_t *q = row + (x >> 1) * 3;
            raw = (x & 1) ? (q[1] >> 4) | uint32_t{q[2]} << 4 : q[0] | (uint32_t{q[1]} & 0x0F) << 8;
        } else {
            raw = row[2 * x] | uint32_t{row[2 * x + 1]} << 8;
        }
        c.Add(keyOf[g.Extract(raw)]);
    }
}

void Count555(Census &c, const uint8_t *row, int w, bool bgr) {
    for (int x = 0; x < w; ++x) {
        const uint32_t v = (row[2 * x] | uint32_t{row[2 * x + 1]} << 8) & 0x7FFF;
        c.Add(bgr ? v : ((v & 31) << 10) | (v & 0x3E0) | (v >> 10));
    }
}

template <int Step> void CountBytes(Census &c, const uint8_t *p, int w, bool bgr) {
    const int ir = bgr ? 2 : 0, ib = bgr ? 0 : 2;
    for (int x = 0; x < w; ++x, p += Step)
        c.Add(Key8(p[ir], p[1], p[ib]));
}

template <int Step> void CountWords(Census &c, const uint8_t *p, int w, bool bgr) {
    const int ir = bgr ? 5 : 1, ib = bgr ? 1 : 5;
    for (int x = 0; x < w; ++x, p += Step)
        c.Add(Key8(p[ir], p[3], p[ib]));
}

// Counts every pixel of the bitmap (its region plays no part).
int CountBitmap(Census &c, struct_YORL_Bitmap *pBitmap) {
    const int bits = pBitmap->nBitsPerPixel;
    const int w = pBitmap->nWidth;
    const bool bgr = pBitmap->nOrder == ORDER_BGR;
    const bool gray = bits == 12 || (bits == 16 && pBitmap->nOrder == ORDER_GRAY);
    if (w < 1 || pBitmap->nHeight < 1 || pBitmap->nBytesPerLine < 1)
        return YX_OK;

    std::unique_ptr<uint16_t[]> keyOf;
    GrayWindow g{};
    if (bits >= 1 && bits <= 8) {
        keyOf.reset(new (std::nothrow) uint16_t[256]());
        if (!keyOf)
            return YX_ERR_NO_MEMORY;
        RGBQUAD pal[256] = {};
        if (pBitmap->hPalette)
            Y_GetPaletteEntries(pBitmap->hPalette, 0, 1 << bits, pal);
        for (int i = 0; i < 256; ++i)
            keyOf[i] = static_cast<uint16_t>(Key8(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue));
    } else if (gray) {
        const bool lut = pBitmap->pLUT && (pBitmap->uFlags & BITMAP_USELUT);
        g = GetGrayWindow(bits, lut ? bits : 8, pBitmap->nLowBit, pBitmap->nHighBit);
        if (!g.Valid() || g.nBits > 16) {
            g = GrayWindow{1, 0, 0}; // keeps no bit: every pixel reads as value 0
        }
        const uint32_t n = g.uMask + 1;
        keyOf.reset(new (std::nothrow) uint16_t[n]());
        if (!keyOf)
            return YX_ERR_NO_MEMORY;
        for (uint32_t v = 0; v < n; ++v) {
            if (lut) {
                // values past a short table read as black
                if (static_cast<int64_t>(v) < pBitmap->nLUTLength) {
                    const RGBQUAD &q = pBitmap->pLUT[v];
                    keyOf[v] = static_cast<uint16_t>(Key8(q.rgbRed, q.rgbGreen, q.rgbBlue));
                }
            } else {
                const uint32_t lv = g.uMask < 255 && g.uMask ? v * 255 / g.uMask : v;
                keyOf[v] = static_cast<uint16_t>(Key8(lv, lv, lv));
            }
        }
    } else if (bits != 16 && bits != 24 && bits != 32 && bits != 48 && bits != 64) {
        return YX_ERR_BITMAP;
    }

    const uint32_t line = static_cast<uint32_t>(pBitmap->nBytesPerLine);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[line]);
    if (!row)
        return YX_ERR_NO_MEMORY;
    const int lock = Y_LockBitmap(pBitmap);
    int status = YX_OK;
    for (int y = 0; y < pBitmap->nHeight; ++y) {
        const int got = Y_GetBitmapRow(pBitmap, row.get(), y, line);
        if (got < 0) {
            status = got;
            break;
        }
        const uint8_t *p = row.get();
        if (bits <= 8)
            CountIndexed(c, p, w, bits, keyOf.get());
        else if (gray)
            CountGray(c, p, w, bits, g, keyOf.get());
        else if (bits == 16)
            Count555(c, p, w, bgr);
        else if (bits == 24)
            CountBytes<3>(c, p, w, bgr);
        else if (bits == 32)
            CountBytes<4>(c, p, w, bgr);
        else if (bits == 48)
            CountWords<6>(c, p, w, bgr);
        else
            CountWords<8>(c, p, w, bgr);
    }
    Y_UnlockBitmap(pBitmap, lock);
    return status;
}

// ---- boxes ---------------------------------------------------------------
// Sums and variances in 64 bits: a huge image's weighted sums pass 32 bits.
struct Box {
    uint32_t first;
    uint32_t count;
    int32_t mean[3];
    uint64_t var[3];
    uint64_t total;
    uint64_t weight;
    uint64_t sum[3];
};

inline uint32_t Channel(uint32_t key, int ch) { return (key >> (10 - 5 * ch)) & 31; }

void Sum(const Census &c, Box &b) {
    b.weight = 0;
    b.sum[0] = b.sum[1] = b.sum[2] = 0;
    for (uint32_t i = b.first; i < b.first + b.count; ++i) {
        const uint32_t key = c.pList[i];
        const uint64_t w = c.pCounts[key];
        b.weight += w;
        for (int ch = 0; ch < 3; ++ch)
            b.sum[ch] += w * Channel(key, ch);
    }
}

void MeansAndVariances(const Census &c, Box &b) {
    for (int ch = 0; ch < 3; ++ch)
        b.mean[ch] = b.weight ? static_cast<int32_t>(b.sum[ch] / b.weight) : 0;
    uint64_t acc[3] = {0, 0, 0};
    for (uint32_t i = b.first; i < b.first + b.count; ++i) {
        const uint32_t key = c.pList[i];
        const uint64_t w = c.pCounts[key];
        for (int ch = 0; ch < 3; ++ch) {
            const int64_t d = static_cast<int64_t>(Channel(key, ch)) - b.mean[ch];
            acc[ch] += w * static_cast<uint64_t>(d * d);
        }
    }
    b.total = 0;
    for (int ch = 0; ch < 3; ++ch) {
        b.var[ch] = b.weight ? acc[ch] / b.weight : 0;
        b.total += b.var[ch];
    }
}

// Splits box b at its widest channel's mean; the upper part becomes nb.
void Split(Census &c, Box &b, Box &nb) {
    int ch = 0;
    if (b.var[1] > b.var[ch])
        ch = 1;
    if (b.var[2] > b.var[ch])
        ch = 2;
    const uint32_t t = static_cast<uint32_t>(b.mean[ch]);
    uint16_t *l = c.pList;
    uint32_t lo = b.first, hi = b.first + b.count - 1;
    for (;;) {
        while (lo < hi && Channel(l[lo], ch) <= t)
            ++lo;
        while (hi > lo && Channel(l[hi], ch) > t)
            --hi;
        if (lo >= hi)
            break;
        std::swap(l[lo], l[hi]);
    }
    // The colour where the scans meet goes up, so both parts hold colours.
    const uint32_t lowCount = lo - b.first;
    nb = Box{};
    nb.first = lo;
    nb.count = b.count - lowCount;
    const Box old = b;
    b.count = lowCount;
    Box &smaller = nb.count <= b.count ? nb : b;
    Box &other = nb.count <= b.count ? b : nb;
    Sum(c, smaller);
    other.weight = old.weight - smaller.weight;
    for (int k = 0; k < 3; ++k)
        other.sum[k] = old.sum[k] - smaller.sum[k];
    MeansAndVariances(c, b);
    MeansAndVariances(c, nb);
}

inline uint8_t Widen(int32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }

bool RgbLess(const RGBQUAD &a, const RGBQUAD &b) {
    if (a.rgbRed != b.rgbRed)
        return a.rgbRed < b.rgbRed;
    if (a.rgbGreen != b.rgbGreen)
        return a.rgbGreen < b.rgbGreen;
    return a.rgbBlue < b.rgbBlue;
}

// Boxes from the census, the sorted palette and, when wanted, the match
// table (the census's counts block, handed over).
int SplitAndOutput(Census &c, RGBQUAD *pPalette, uint32_t K, uint32_t **ppMatch) {
    std::unique_ptr<Box[]> boxes(new (std::nothrow) Box[K]);
    if (!boxes)
        return YX_ERR_NO_MEMORY;
    uint32_t nBoxes = 0;
    if (c.nList > 0) {
        boxes[0] = Box{};
        boxes[0].count = c.nList;
        nBoxes = 1;
        if (K >= 64 && c.nList >= 2) {
            uint32_t best = 0, second = 0;
            uint32_t bestPos = 0;
            for (uint32_t i = 0; i < c.nList; ++i) {
                const uint32_t n = c.pCounts[c.pList[i]];
                if (n > best) {
                    second = best;
                    best = n;
                    bestPos = i;
                } else if (n > second) {
                    second = n;
                }
            }
            if (second < best / 4) {
                std::swap(c.pList[0], c.pList[bestPos]);
                Box &d = boxes[0];
                d.count = 1;
                const uint32_t key = c.pList[0];
                d.weight = c.pCounts[key];
                for (int ch = 0; ch < 3; ++ch) {
                    d.mean[ch] = static_cast<int32_t>(Channel(key, ch));
                    d.sum[ch] = d.weight * Channel(key, ch);
                }
                boxes[1] = Box{};
                boxes[1].first = 1;
                boxes[1].count = c.nList - 1;
                nBoxes = 2;
            }
        }
        Box &last = boxes[nBoxes - 1];
        Sum(c, last);
        MeansAndVariances(c, last);
        while (nBoxes < K) {
            uint32_t pick = 0;
            for (uint32_t i = 1; i < nBoxes; ++i) {
                const Box &a = boxes[i], &p = boxes[pick];
                if (a.total > p.total || (a.total == p.total && a.count > p.count))
                    pick = i;
            }
            if (boxes[pick].count < 2)
                break;
            Split(c, boxes[pick], boxes[nBoxes]);
            ++nBoxes;
        }
    }

    // Palette sorted by red, green, blue; unmade boxes leave black entries.
    std::unique_ptr<RGBQUAD[]> colours(new (std::nothrow) RGBQUAD[K]());
    std::unique_ptr<uint32_t[]> perm(new (std::nothrow) uint32_t[K]);
    if (!colours || !perm)
        return YX_ERR_NO_MEMORY;
    for (uint32_t i = 0; i < nBoxes; ++i)
        colours[i] = RGBQUAD{Widen(boxes[i].mean[2]), Widen(boxes[i].mean[1]), Widen(boxes[i].mean[0]), 0};
    for (uint32_t i = 0; i < K; ++i)
        perm[i] = i;
    std::stable_sort(perm.get(), perm.get() + K,
                     [&](uint32_t a, uint32_t b) { return RgbLess(colours[a], colours[b]); });
    for (uint32_t p = 0; p < K; ++p)
        pPalette[p] = colours[perm[p]];

    if (ppMatch) {
        uint32_t *table = c.pCounts;
        std::memset(table, 0, kColours15 * sizeof(uint32_t));
        for (uint32_t p = 0; p < K; ++p) {
            if (perm[p] >= nBoxes)
                continue;
            const Box &b = boxes[perm[p]];
            for (uint32_t i = b.first; i < b.first + b.count; ++i)
                table[c.pList[i]] = p + 1;
        }
        c.pCounts = nullptr;
        *ppMatch = table;
    }
    return YX_OK;
}

int CheckOutputs(RGBQUAD *pPalette, uint32_t *puColors, int *pbSplit) {
    if (!pPalette || !puColors || !pbSplit || *puColors == 0)
        return YX_ERR_PARAMETER;
    return YX_OK;
}

} // namespace

int OptimizePalette(struct_YORL_Bitmap *pBitmap, RGBQUAD *pPalette, uint32_t *puColors, uint32_t **ppMatch,
                    int *pbSplit) {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    int status = CheckOutputs(pPalette, puColors, pbSplit);
    if (status != YX_OK)
        return status;
    const uint32_t K = std::min<uint32_t>(*puColors, 256);
    if (ppMatch)
        *ppMatch = nullptr;

    // Exact colours first.
    const int bits = pBitmap->nBitsPerPixel;
    if (bits >= 1 && bits <= 8 && pBitmap->nColors >= 0 && static_cast<uint32_t>(pBitmap->nColors) <= K) {
        std::memset(pPalette, 0, K * sizeof(RGBQUAD));
        const int n = pBitmap->nColors;
        if (n > 0 && Y_GetPaletteEntries(pBitmap->hPalette, 0, n, pPalette) < n)
            return YX_ERR_BITMAP;
        *puColors = static_cast<uint32_t>(n);
        *pbSplit = 0;
        return YX_OK;
    }
    {
        RGBQUAD found[256];
        uint32_t n = K;
        YorlRgn *pRgn = pBitmap->pRgn;
        void *pUser = nullptr;
        const STATUSCALLBACK pfn = Y_GetStatusCallBack(&pUser);
        pBitmap->pRgn = nullptr;
        Y_SetStatusCallBack(nullptr, nullptr);
        status = Y_GetBitmapColorCountExt(pBitmap, &n, found);
        Y_SetStatusCallBack(pfn, pUser);
        pBitmap->pRgn = pRgn;
        if (status == YX_OK && n <= K) {
            std::stable_sort(found, found + n, RgbLess);
            std::memset(pPalette, 0, K * sizeof(RGBQUAD));
            for (uint32_t i = 0; i < n; ++i) {
                pPalette[i] = found[i];
                pPalette[i].rgbReserved = 0;
            }
            *puColors = n;
            *pbSplit = 0;
            return YX_OK;
        }
        if (status == YX_ERR_NO_MEMORY)
            return status;
    }

    Census c;
    if (!c.Make())
        return YX_ERR_NO_MEMORY;
    status = CountBitmap(c, pBitmap);
    if (status != YX_OK)
        return status;
    status = SplitAndOutput(c, pPalette, K, ppMatch);
    if (status != YX_OK)
        return status;
    *puColors = K;
    *pbSplit = 1;
    return YX_OK;
}

int OptimizeListPalette(HBITMAPLIST hList, RGBQUAD *pPalette, uint32_t *puColors, uint32_t **ppMatch,
                        int *pbSplit) {
    uint32_t count = 0;
    int status = Y_GetBitmapListCount(hList, &count);
    if (status != YX_OK)
        return status;
    if (count == 0)
        return YX_ERR_BITMAP;
    struct_YORL_Bitmap item;
    if (count == 1) {
        status = Y_GetBitmapListItem(hList, 0, &item);
        if (status != YX_OK)
            return status;
        return OptimizePalette(&item, pPalette, puColors, ppMatch, pbSplit);
    }
    status = CheckOutputs(pPalette, puColors, pbSplit);
    if (status != YX_OK)
        return status;
    for (uint32_t i = 0; i < count; ++i) {
        status = Y_GetBitmapListItem(hList, i, &item);
        if (status != YX_OK)
            return status;
        if (!(item.uFlags & BITMAP_ALLOCATED))
            return YX_ERR_PARAMETER;
    }
    const uint32_t K = std::min<uint32_t>(*puColors, 256);
    if (ppMatch)
        *ppMatch = nullptr;
    Census c;
    if (!c.Make())
        return YX_ERR_NO_MEMORY;
    for (uint32_t i = 0; i < count; ++i) {
        Y_GetBitmapListItem(hList, i, &item);
        status = CountBitmap(c, &item);
        if (status != YX_OK)
            return status;
    }
    status = SplitAndOutput(c, pPalette, K, ppMatch);
    if (status != YX_OK)
        return status;
    *puColors = K;
    *pbSplit = 1;
    return YX_OK;
}

} // namespace yx::kernel
