// GetBitmapBits: a bitmap's pixels in the device form, rows top first, each
// padded to a multiple of 16 bits.
#include "gdi.h"

#include <algorithm>
#include <cstring>

using namespace yx::plat;

// Copies whole rows under the bitmap's lock until the rows or the buffer run out, and returns the
// bytes written, or 0 for a bad handle or arguments.
YXPLAT_API LONG GetBitmapBits(HBITMAP hBitmap, LONG cbBuffer, void *pvBits) {
    std::shared_ptr<Bitmap> bm = GetGdiObject<Bitmap>(hBitmap, GdiKind::Bitmap);
    if (!bm || cbBuffer < 0 || (cbBuffer > 0 && !pvBits)) return 0;
    std::lock_guard<std::mutex> lock(bm->mu);
    // Three 24-bit pixels are 72 bits: (72 + 15) / 16 * 2 = 10 bytes, whatever the stored stride.
    const size_t rowBytes = (static_cast<size_t>(bm->width) * static_cast<size_t>(bm->bits) + 15) / 16 * 2;
    const size_t used = std::min(rowBytes, static_cast<size_t>(bm->stride));
    auto *out = static_cast<uint8_t *>(pvBits);
    size_t done = 0;
    for (int y = 0; y < bm->height && done < static_cast<size_t>(cbBuffer); ++y) {
        // Bottom-up storage holds the top row last, so y = 0 reads row height - 1.
        const uint8_t *row = bm->pixels + static_cast<size_t>(bm->topDown ? y : bm->height - 1 - y) * bm->stride;
        // The last row may be cut: 10-byte rows into 15 bytes give 10, then 5.
        const size_t n = std::min(rowBytes, static_cast<size_t>(cbBuffer) - done);
        const size_t copied = std::min(n, used);
        std::memcpy(out + done, row, copied);
        std::memset(out + done + copied, 0, n - copied);
        done += n;
    }
    return static_cast<LONG>(done);
}
