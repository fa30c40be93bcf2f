// What the benchmarks of the COM raster objects share: the current bitmap of
// a Raster object, reached through its hand-over block.
#pragma once

#include <yx/yxcomraster.h>

#include <cstdint>

// Raster: IYorlRaster, or anything with its Bitmap getter.
template <class Raster> struct_YORL_Bitmap *Current(Raster *r) {
    LONG v = 0;
    r->get_Bitmap(&v);
    HGLOBAL h = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(v)));
    auto *b = static_cast<BITMAPHANDOVER *>(GlobalLock(h));
    struct_YORL_Bitmap *bm = b->pBitmap;
    GlobalUnlock(h);
    return bm;
}
