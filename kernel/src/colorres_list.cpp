// Colour resolution of a bitmap list: every bitmap in place, the optimised
// and user palettes shared through one match table.
#include "kernel_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>

namespace yx::kernel {
namespace {

// Installs a match table as the thread's for a scope.
struct ThreadMatchTable {
    // Table that was installed before this scope. The destructor puts it back, so nested scopes
    // must end in reverse order.
    uint32_t *pPrevious;
    explicit ThreadMatchTable(uint32_t *pTable) : pPrevious(Y_SetUserMatchTable(pTable)) {}
    ~ThreadMatchTable() { Y_SetUserMatchTable(pPrevious); }
};

// Converts in place: the same item is source and destination. The first failure ends the loop, and
// bitmaps before it stay converted.
int ConvertEach(HBITMAPLIST hList, uint32_t uCount, int nBits, uint32_t uFlags, RGBQUAD *pPalette,
                HPALETTE hPalette, int nColors) {
    for (uint32_t i = 0; i < uCount; ++i) {
        struct_YORL_Bitmap item;
        int status = Y_GetBitmapListItem(hList, i, &item);
        if (status != YX_OK)
            return status;
        status = Y_ColorResBitmap(&item, &item, nBits, uFlags, pPalette, hPalette, nColors, nullptr, nullptr);
        // Written back before the status is tested, so the list entry matches the item even when
        // the conversion failed.
        Y_SetBitmapListItem(hList, i, &item);
        if (status != YX_OK)
            return status;
    }
    return YX_OK;
}

// 32768 four-byte entries, 131072 bytes. The result can be null, and the caller releases it with
// Y_FreeUserMatchTable.
uint32_t *EmptyMatchTable() { return static_cast<uint32_t *>(Y_OsAllocInit(32768 * sizeof(uint32_t), 1)); }

} // namespace
} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_ColorResBitmapList(HBITMAPLIST hList, int nBitsPerPixel, uint32_t uFlags, RGBQUAD *pPalette,
                                HPALETTE hPalette, int nColors) try {
    if (pPalette && hPalette)
        return YX_ERR_PARAMETER;
    uint32_t count = 0;
    int status = Y_GetBitmapListCount(hList, &count);
    if (status != YX_OK)
        return status;
    if (nColors < 0)
        return YX_ERR_PARAMETER;
    uint32_t uColors = static_cast<uint32_t>(nColors);
    // For palette depths, 0 or too many colours means the full palette: at 4 bits, 0 and 300 both
    // become 16, while 10 stays 10.
    if (nBitsPerPixel >= 1 && nBitsPerPixel <= 8) {
        const uint32_t entries = 1u << nBitsPerPixel;
        if (uColors == 0 || uColors > entries)
            uColors = entries;
    } else if (nBitsPerPixel != 12 && nBitsPerPixel != 16 && nBitsPerPixel != 24 && nBitsPerPixel != 32 &&
               nBitsPerPixel != 48 && nBitsPerPixel != 64) {
        return YX_ERR_PARAMETER;
    }
    if (nBitsPerPixel > 8)
        return ConvertEach(hList, count, nBitsPerPixel, uFlags, pPalette, hPalette, nColors);

    // Drops bits 0x80 and 0x04 before the choice is compared, so 0x86 is handled like 0x2.
    const uint32_t choice = uFlags & 0x3FF & ~0x84u;
    if (choice == 0 || choice == 0x2 || choice == 0x8 || choice == 0xA) {
        RGBQUAD fromHandle[256] = {};
        const RGBQUAD *pGiven = pPalette;
        if (hPalette) {
            status = ReadConversionPalette(hPalette, fromHandle, &uColors);
            if (status != YX_OK)
                return status;
            pGiven = fromHandle;
        }
        RGBQUAD shared[256];
        uint32_t free = 0;
        bool prefix = true;
        BuildWorkPalette(shared, 256, uColors, choice & CRP_IDENTITYPALETTE, pGiven, &free, &prefix);
        uint32_t *pTable = nullptr;
        if (free) {
            RGBQUAD produced[256];
            uint32_t n = free;
            int split = 1;
            // n goes in as the number of free slots and comes back as the number of colours
            // produced. A table is requested only with a free prefix, because only then does
            // produced colour j land at palette index j.
            status = OptimizeListPalette(hList, produced, &n, prefix ? &pTable : nullptr, &split);
            if (status != YX_OK)
                return status;
            FillFreeSlots(shared, uColors, produced, n, pPalette);
            // With 256 colours, all free, and 200 produced, the palette shrinks to 200. The test n
            // <= free keeps the unsigned subtraction from wrapping.
            if (!split && n <= free && prefix)
                uColors -= free - n;
        }
        // Still null when no slot was free, the free slots were no prefix, or the optimiser
        // supplied no table.
        if (!pTable && !(pTable = EmptyMatchTable()))
            return YX_ERR_NO_MEMORY;
        const uint32_t flags = (uFlags & ~0x3CFu) | CRP_USERPALETTE | CRP_USERMATCHTABLE;
        {
            // The inner block ends before the table is freed, so the thread never keeps a pointer
            // to released memory.
            ThreadMatchTable installed(pTable);
            status = ConvertEach(hList, count, nBitsPerPixel, flags, shared, nullptr, static_cast<int>(uColors));
        }
        Y_FreeUserMatchTable(pTable);
        return status;
    }
    if (choice == CRP_USERPALETTE || choice == CRP_PALETTEHANDLEASUSER) {
        uint32_t *pTable = EmptyMatchTable();
        if (!pTable)
            return YX_ERR_NO_MEMORY;
        {
            ThreadMatchTable installed(pTable);
            status = ConvertEach(hList, count, nBitsPerPixel, uFlags | CRP_USERMATCHTABLE, pPalette, hPalette,
                                 static_cast<int>(uColors));
        }
        Y_FreeUserMatchTable(pTable);
        return status;
    }
    return ConvertEach(hList, count, nBitsPerPixel, uFlags & ~CRP_BYTEORDERGRAY, pPalette, hPalette, nColors);
} YX_CATCH(-1)
