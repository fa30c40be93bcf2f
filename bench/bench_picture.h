// A picture for the paint benchmarks, made without any control.
#pragma once

#include <yx/yxkernel.h>

#include <cstdint>
#include <vector>

namespace bench_picture {

// A w x h 24-bit picture of ramps and crossing bits, every row different.
inline void MakePicture(struct_YORL_Bitmap *b, int w, int h) {
    Y_CreateBitmap(b, 1, w, h, 24, 1, nullptr, 0, nullptr, 0);
    std::vector<uint8_t> row(static_cast<size_t>(b->nBytesPerLine));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[3 * size_t(x)] = static_cast<uint8_t>(x * 7 + y);
            row[3 * size_t(x) + 1] = static_cast<uint8_t>(y * 3);
            row[3 * size_t(x) + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
        }
        Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

} // namespace bench_picture
