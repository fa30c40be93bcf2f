// A small picture of its own for each call of the allocation-failure tests:
// made (through the kernel, so its making may fail too) and freed in the call.
#pragma once

#include <yx/yxkernel.h>

namespace yx::test {

struct Picture {
    struct_YORL_Bitmap b;
    int status;
    explicit Picture(int bits = 24, int w = 37, int h = 23) {
        Y_InitBitmap(&b, 0, 0, 0);
        status = Y_CreateBitmap(&b, 1, w, h, bits, 0, nullptr, 0, nullptr, 0);
        if (status != 1) return;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Y_PutPixelColor(&b, y, x,
                                bits == 1 ? ((x / 3 + y / 2) % 4 == 0 ? RGB(0, 0, 0) : RGB(255, 255, 255))
                                          : RGB(x * 7, y * 11, (x ^ y) * 5));
    }
    ~Picture() {
        if (b.uFlags & 1) Y_FreeBitmap(&b);
    }
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;
};

// An empty record a call fills.
struct Empty {
    struct_YORL_Bitmap b;
    Empty() { Y_InitBitmap(&b, 0, 0, 0); }
    ~Empty() {
        if (b.uFlags & 1) Y_FreeBitmap(&b);
    }
    Empty(const Empty &) = delete;
    Empty &operator=(const Empty &) = delete;
};

// A new list of n pictures (the list owns them); the status. *phList is the
// list for the caller to destroy, null only when no list could be made.
inline int ListOfPictures(HBITMAPLIST *phList, uint32_t n, int bits = 24, int w = 37, int h = 23) {
    *phList = nullptr;
    int st = Y_CreateBitmapList(phList);
    for (uint32_t i = 0; st == 1 && i < n; ++i) {
        Picture p(bits, w, h);
        st = p.status != 1 ? p.status : Y_InsertBitmapListItem(*phList, i, &p.b);
        if (st == 1) p.b.uFlags &= ~1u; // the list's now
    }
    return st;
}

} // namespace yx::test
