// Nearest palette colour, the palette-to-palette index map and the user
// match tables that memoise the nearest colour of every 15-bit colour.
#include "kernel_internal.h"
#include "export_guard.h"

#include <cstring>

namespace yx::kernel {
namespace {

// Three bits that tell which channel dominates; at an equal distance a later
// entry wins only when its class is the asked colour's.
inline int ChannelClass(int r, int g, int b) {
    int c = 0;
    // Ties set no bit, so grays are class 0; (10, 200, 50) sets 4 and 1 and is class 5.
    if (b > r)
        c |= 4;
    if (g < (r < b ? r : b))
        c |= 2;
    if (g > (r > b ? r : b))
        c |= 1;
    return c;
}

inline bool IsRgb(const RGBQUAD &e, int r, int g, int b) {
    return e.rgbRed == r && e.rgbGreen == g && e.rgbBlue == b;
}

int Nearest(const RGBQUAD *p, int n, int r, int g, int b) {
    if (!p || n < 1)
        return -1;
    // Pure black is looked for at the first entry and then the last, pure white the other way
    // round, so a copy at either end is preferred to one inside the palette.
    if (r == 0 && g == 0 && b == 0) {
        if (IsRgb(p[0], 0, 0, 0))
            return 0;
        if (IsRgb(p[n - 1], 0, 0, 0))
            return n - 1;
    } else if (r == 255 && g == 255 && b == 255) {
        if (IsRgb(p[n - 1], 255, 255, 255))
            return n - 1;
        if (IsRgb(p[0], 255, 255, 255))
            return 0;
    }
    const int askedClass = ChannelClass(r, g, b);
    int best = -1;
    int bestDist = 0;
    for (int i = 0; i < n; ++i) {
        const int dr = p[i].rgbRed - r;
        const int dg = p[i].rgbGreen - g;
        const int db = p[i].rgbBlue - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d == 0)
            return i;
        if (best < 0 || d < bestDist) {
            best = i;
            // Asked for (100, 110, 100), entry (110, 110, 100) and a later (100, 120, 100) are
            // both at distance 100; the later one wins, being class 1 like the asked colour.
            bestDist = d;
        } else if (d == bestDist && ChannelClass(p[i].rgbRed, p[i].rgbGreen, p[i].rgbBlue) == askedClass) {
            best = i;
        }
    }
    return best;
}

} // namespace

int BuildPaletteMap(const RGBQUAD *pSrc, int nSrc, const RGBQUAD *pDst, int nDst, uint8_t *pMap) {
    if (!pSrc && !pDst)
        return 1;
    // pMap has 256 bytes, so further source entries are ignored.
    if (nSrc > 256)
        nSrc = 256;
    int identity = 1;
    if (!pSrc) {
        for (int i = 0; i < 256; ++i) {
            const int k = Nearest(pDst, nDst, i, i, i);
            pMap[i] = static_cast<uint8_t>(k < 0 ? 0 : k);
            // The -1 of an empty target is stored as 0 but never equals i, so the answer is then
            // 0.
            identity &= k == i;
        }
        return identity;
    }
    if (!pDst) {
        for (int k = 0; k < nSrc; ++k) {
            pMap[k] = static_cast<uint8_t>(GrayLevel(pSrc[k].rgbRed, pSrc[k].rgbGreen, pSrc[k].rgbBlue));
            identity &= pMap[k] == k;
        }
        return identity;
    }
    // Equal leading entries keep their own positions. The search below would send a duplicate to
    // the first of its kind: with the same red at 3 and 7, 7 would become 3. The comparison covers
    // the reserved byte too.
    if (nDst >= nSrc && nSrc > 0 && std::memcmp(pSrc, pDst, nSrc * sizeof(RGBQUAD)) == 0) {
        for (int k = 0; k < nSrc; ++k)
            pMap[k] = static_cast<uint8_t>(k);
        return 1;
    }
    for (int k = 0; k < nSrc; ++k) {
        const int t = Nearest(pDst, nDst, pSrc[k].rgbRed, pSrc[k].rgbGreen, pSrc[k].rgbBlue);
        pMap[k] = static_cast<uint8_t>(t < 0 ? 0 : t);
        identity &= t == k;
    }
    return identity;
}

} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_FindPaletteIndex(const RGBQUAD *pPalette, int nColors, int nRed, int nGreen, int nBlue) try {
    return Nearest(pPalette, nColors, nRed, nGreen, nBlue);
} YX_CATCH(-1)

YX_API uint32_t *Y_CreateUserMatchTable(const RGBQUAD *pPalette, int nColors) try {
    auto *t = static_cast<uint32_t *>(Y_OsAlloc(32768 * sizeof(uint32_t)));
    if (!t)
        return nullptr;
    // The index splits as in MatchKey15, with red in bits 10 to 14. The low three bits of each
    // channel stay 0, so index 32767 stands for (248, 248, 248).
    for (uint32_t i = 0; i < 32768; ++i) {
        const int r = static_cast<int>((i >> 10) & 31) << 3;
        const int g = static_cast<int>((i >> 5) & 31) << 3;
        const int b = static_cast<int>(i & 31) << 3;
        // Positions are stored plus 1, so the -1 of an empty palette gives 0.
        t[i] = static_cast<uint32_t>(1 + Nearest(pPalette, nColors, r, g, b));
    }
    return t;
} YX_CATCH(nullptr)

YX_API int Y_FreeUserMatchTable(uint32_t *pTable) try {
    if (pTable)
        Y_OsFree(pTable);
    return YX_OK;
} YX_CATCH(-1)
