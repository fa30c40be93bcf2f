// Palettes of a colour-resolution conversion: the screen's static colours,
// palette handles read as conversion palettes, and the work palette with its
// free slots.
#include "kernel_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::kernel {
namespace {

// The screen's static colours: the first n / 2 and the last n - n / 2
// entries of the system palette of a palette-based screen.
struct ScreenStatic {
    // Set only when the screen has a palette and its entries were read. IsStatic and
    // PutScreenStaticColours depend on it before using sys.
    bool bPalette = false;
    int nReserved = 0;
    int nSize = 0;
    PALETTEENTRY sys[256] = {};

    ScreenStatic() {
        HDC dc = GetDC(nullptr);
        if (!dc)
            return;
        if (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) {
            // The limit of 256 matches the size of sys, and nReserved is then held within nSize.
            nSize = std::min(GetDeviceCaps(dc, SIZEPALETTE), 256);
            nReserved = std::clamp(GetDeviceCaps(dc, NUMRESERVED), 0, nSize);
            if (nSize > 0 && GetSystemPaletteEntries(dc, 0, static_cast<UINT>(nSize), sys) > 0)
                bPalette = true;
        }
        ReleaseDC(nullptr, dc);
    }
    // With 20 reserved of 256, indexes 0 to 9 and 246 to 255 are static. An odd count gives the
    // extra entry to the upper end.
    bool IsStatic(int index) const {
        const int low = nReserved / 2, high = nReserved - low;
        return bPalette && index >= 0 && (index < low || (index >= nSize - high && index < nSize));
    }
    RGBQUAD Quad(int index) const {
        return RGBQUAD{sys[index].peBlue, sys[index].peGreen, sys[index].peRed, 0};
    }
};

} // namespace

void PutScreenStaticColours(RGBQUAD *pPalette, uint32_t uColors) {
    const ScreenStatic s;
    if (!s.bPalette)
        return;
    // A small palette takes fewer from both ends: 16 colours with 20 reserved get system entries 0
    // to 7 and 248 to 255, the latter at 8 to 15.
    const int n = std::min<int>(s.nReserved, static_cast<int>(uColors));
    const int low = n / 2, high = n - low;
    for (int i = 0; i < low; ++i)
        pPalette[i] = s.Quad(i);
    for (int k = 0; k < high; ++k)
        pPalette[uColors - high + k] = s.Quad(s.nSize - high + k);
}

int ReadConversionPalette(HPALETTE hPalette, RGBQUAD *pOut256, uint32_t *puColors) {
    uint32_t want = *puColors;
    // A count of 0 or above 256 reads the palette's own size, limited to the 256 entries of
    // pOut256.
    if (want == 0 || want > 256)
        want = std::min(Y_GetPaletteSize(hPalette), 256);
    const int got = want ? Y_GetPaletteEntries(hPalette, 0, static_cast<int>(want), pOut256) : 0;
    if (got <= 0)
        return YX_ERR_PARAMETER;
    if (*puColors == 0)
        *puColors = static_cast<uint32_t>(got);
    // Entries the handle could not supply are marked 2, which BuildWorkPalette treats as free
    // slots.
    for (uint32_t i = static_cast<uint32_t>(got); i < *puColors && i < 256; ++i)
        pOut256[i] = RGBQUAD{0, 0, 0, 2};
    const ScreenStatic s;
    for (int i = 0; i < got; ++i) {
        RGBQUAD &e = pOut256[i];
        switch (e.rgbReserved) {
        case PC_RESERVED:
        case PC_NOCOLLAPSE: e.rgbReserved = 0; break;
        case PC_EXPLICIT: {
            // The low word names a system palette entry.
            const int index = e.rgbRed | e.rgbGreen << 8;
            // Red 250 with green 0 names entry 250. A static entry becomes a fixed colour; another
            // index becomes a free slot.
            e = s.IsStatic(index) ? s.Quad(index) : RGBQUAD{0, 0, 0, 2};
            break;
        }
        default: break;
        }
    }
    return YX_OK;
}

// A slot is free when the low two bits of rgbReserved equal 2. All slots start free, then static
// colours and after them the caller's fixed colours overwrite them. pWork needs at least uColors
// entries.
void BuildWorkPalette(RGBQUAD *pWork, uint32_t uEntries, uint32_t uColors, bool bIdentity, const RGBQUAD *pCaller,
                      uint32_t *puFree, bool *pbPrefix) {
    for (uint32_t i = 0; i < uEntries; ++i)
        pWork[i] = RGBQUAD{2, 2, 2, 2};
    if (bIdentity)
        PutScreenStaticColours(pWork, uColors);
    if (pCaller)
        for (uint32_t i = 0; i < uColors; ++i)
            if ((pCaller[i].rgbReserved & 1) || !(pCaller[i].rgbReserved & 2))
                pWork[i] = pCaller[i];
    uint32_t free = 0;
    for (uint32_t i = 0; i < uColors; ++i)
        free += (pWork[i].rgbReserved & 3) == 2;
    bool prefix = true;
    // Free slots 0, 1, 2 form a prefix; 0, 1, 5 do not, because slot 2 is taken. No free slot also
    // counts as a prefix.
    for (uint32_t i = 0; i < free; ++i)
        prefix = prefix && (pWork[i].rgbReserved & 3) == 2;
    *puFree = free;
    *pbPrefix = prefix;
}

// Places produced colours in free slots in ascending order and returns how many were used. They
// are copied to pCaller too when it is given.
uint32_t FillFreeSlots(RGBQUAD *pWork, uint32_t uColors, const RGBQUAD *pProduced, uint32_t uProduced,
                       RGBQUAD *pCaller) {
    uint32_t j = 0;
    for (uint32_t i = 0; i < uColors; ++i) {
        if ((pWork[i].rgbReserved & 3) != 2)
            continue;
        if (j < uProduced) {
            RGBQUAD c = pProduced[j++];
            c.rgbReserved = 0;
            pWork[i] = c;
            if (pCaller)
                pCaller[i] = c;
        } else {
            // Free slots left over become fixed black in the work palette, while the caller's
            // entry is not changed.
            pWork[i] = RGBQUAD{0, 0, 0, 0};
        }
    }
    return j;
}

} // namespace yx::kernel
