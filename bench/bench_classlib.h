// The class library's benchmark picture: a w x h 24-bit YBitmap whose rows
// mix two gradients and a pattern, written through PutRow.
#pragma once

#include <yx/yxclasslib.h>

#include <cstdint>
#include <vector>

namespace bench_classlib {

inline void FillPicture(YBitmap &picture, int w, int h) {
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = uint8_t(x * 255 / w);
            row[size_t(x) * 3 + 1] = uint8_t(y * 255 / h);
            row[size_t(x) * 3 + 2] = uint8_t((x ^ y) & 0xFF);
        }
        YBuffer bytes(row.data(), unsigned(row.size()));
        picture.PutRow(bytes, y);
    }
}

} // namespace bench_classlib
