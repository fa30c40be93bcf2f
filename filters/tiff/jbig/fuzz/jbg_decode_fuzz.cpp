// The JBIG decoder fed arbitrary entities, whole and in small pieces.
#include "jbg_internal.h"

#include <cstddef>
#include <cstdint>

namespace {
struct Discard : yx::jbg::RowSink {
    uint64_t rows = 0;
    int Row(const uint8_t *, uint32_t, uint32_t, uint32_t, bool, bool) override {
        ++rows;
        return 1;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace yx::jbg;
    if (size < 21) return 0;
    // the first byte chooses the piece size, the rest is the entity
    const size_t piece = data[0] % 7 == 0 ? size : 1 + data[0] % 13;
    const uint8_t *bih = data + 1;
    if (CheckBih(bih) != 1) return 0;
    Bih h;
    ParseBih(bih, h);
    if (uint64_t{h.xd} * h.yd * h.p > (uint64_t{1} << 26)) return 0; // keep runs small
    // bit 7 of the first byte asks for the top layer, else the lowest
    const bool top = (data[0] & 0x80) != 0;
    JbigDecoder dec;
    if (dec.Setup(bih, top ? h.xd : 0, top ? h.yd : 0, -1, false) != 1) return 0;
    Discard out;
    const uint8_t *p = data + 21;
    size_t left = size - 21;
    while (left > 0) {
        const size_t n = left < piece ? left : piece;
        const int st = dec.Feed(p, n, out);
        p += n;
        left -= n;
        if (st != kMoreData) break;
    }
    return 0;
}
