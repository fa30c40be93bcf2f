// RLE8 and RLE4 frames: encoded runs, absolute runs, end of line, end of
// frame and delta moves; pixels that fall outside the frame are dropped.
#include "avi_decode.h"

namespace yx::avi {

namespace {

class Canvas {
public:
    Canvas(uint8_t *f, uint32_t w, uint32_t h, size_t s, int b) : m_f(f), m_w(w), m_h(h), m_s(s), m_b(b) {}
    void Put(uint32_t x, uint32_t y, uint8_t v) const {
        if (x >= m_w || y >= m_h) return;
        uint8_t *row = m_f + y * m_s;
        if (m_b == 8) {
            row[x] = v;
        } else {
            uint8_t &byte = row[x / 2];
            byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | (v & 0x0F))
                           : static_cast<uint8_t>((byte & 0x0F) | (v << 4));
        }
    }
    uint32_t Height() const { return m_h; }

private:
    uint8_t *m_f;
    uint32_t m_w, m_h;
    size_t m_s;
    int m_b;
};

} // namespace

void DecodeRle(const uint8_t *d, size_t n, uint8_t *frame, uint32_t width, uint32_t height, size_t stride, int bits) {
    const Canvas c(frame, width, height, stride, bits);
    // 64-bit so that delta moves cannot wrap
    uint64_t x = 0, y = 0;
    size_t at = 0;
    while (at + 2 <= n && y < height) {
        const uint32_t count = d[at], value = d[at + 1];
        at += 2;
        if (count) {
            for (uint32_t i = 0; i < count && x < width; ++i, ++x) { // cut at the row's end
                const uint8_t v = bits == 8 ? static_cast<uint8_t>(value)
                                            : static_cast<uint8_t>((i & 1) ? value & 0x0F : value >> 4);
                c.Put(static_cast<uint32_t>(x), static_cast<uint32_t>(y), v);
            }
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of frame
            break;
        } else if (value == 2) { // delta
            if (at + 2 > n) break;
            x += d[at];
            y += d[at + 1];
            at += 2;
        } else { // absolute run of value pixels, padded to 16 bits
            const size_t bytes = bits == 8 ? value : (value + 1) / 2;
            const size_t padded = (bytes + 1) & ~size_t{1};
            for (uint32_t i = 0; i < value; ++i) {
                const size_t b = bits == 8 ? i : i / 2;
                if (at + b >= n) return;
                const uint8_t v = bits == 8 ? d[at + b] : static_cast<uint8_t>((i & 1) ? d[at + b] & 0x0F : d[at + b] >> 4);
                if (x < width) c.Put(static_cast<uint32_t>(x), static_cast<uint32_t>(y), v);
                ++x;
            }
            at += padded;
        }
    }
}

} // namespace yx::avi
