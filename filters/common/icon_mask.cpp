// Icon and cursor AND masks to and from bitmap regions.
#include "icon_mask.h"

#include <cstring>
#include <vector>

namespace yx::flt {

YorlDispatchTable DisplayTable() {
    YorlDispatchTable t{};
    // On failure the table is cleared again, so callers can test a slot for null and need no
    // separate status.
    if (Y_GetDisDispatch(&t) != YX_OK) std::memset(&t, 0, sizeof(t));
    return t;
}

int LoadAndMask(Reader &r, int w, int h, struct_YORL_Bitmap *pBitmap, const YorlDispatchTable &t) {
    auto setRgn = reinterpret_cast<SetRgnFromMaskProc>(reinterpret_cast<void *>(t.pfnSetBitmapRgnFromMask));
    if (!setRgn) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap mask;
    if (Y_InitBitmap(&mask, w, h, 1) != YX_OK || Y_AllocateBitmap(&mask, ALLOC_MAPPED) != YX_OK) {
        Y_FreeBitmap(&mask);
        return YX_ERR_NO_MEMORY;
    }
    RGBQUAD bw[2];
    Y_GetFixedPalette(bw, 1);
    SetBitmapPalette(&mask, bw, 2);
    // Rows are read with their padding: a width of 33 takes 8 bytes, not 5.
    const uint32_t bytes = static_cast<uint32_t>(PaddedRowBytes(static_cast<uint64_t>(w), 1));
    std::vector<uint8_t> row(bytes);
    int status = YX_OK;
    Y_AccessBitmap(&mask);
    for (int y = 0; y < h && status == YX_OK; ++y) {
        status = r.Read(row.data(), bytes);
        if (status == YX_OK) Y_PutBitmapRow(&mask, row.data(), y, bytes);
    }
    Y_ReleaseBitmap(&mask);
    // The region is set only after every row has been read; a short read skips this step and its
    // status is returned once the mask is freed.
    if (status == YX_OK) setRgn(pBitmap, nullptr, &mask, kRgnSetNot);
    Y_FreeBitmap(&mask);
    return status;
}

} // namespace yx::flt
