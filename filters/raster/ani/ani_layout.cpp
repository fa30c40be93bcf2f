// The chunks of an animated cursor file.
#include "ani_internal.h"

namespace yx::ani {

using namespace yx::flt;

// Walks the chunks in one fixed order: an optional leading LIST, "anih", optional "rate", optional
// "seq ", then the "fram" list. pos stays on the header of the chunk held in c, and each step adds
// 8 plus its size: "anih" at 12 with 36 bytes puts the next chunk at 56.
int ParseLayout(Reader &r, Layout &lay, bool *pbNoAnih) {
    if (pbNoAnih) *pbNoAnih = false;
    uint8_t h[12];
    if (r.Seek(0) != YX_OK || r.Read(h, 12) != YX_OK) return YX_ERR_READ;
    if (!Is(h, "RIFF") || !Is(h + 8, "ACON")) return YX_ERR_FORMAT;
    int64_t pos = 12;
    uint8_t c[8];
    // Seeks each time, because reading a chunk's body has moved the reader on.
    auto next = [&]() { return r.Seek(pos) == YX_OK && r.Read(c, 8) == YX_OK; };
    if (!next()) return YX_ERR_READ;
    if (Is(c, "LIST")) {
        pos += 8 + int64_t{Le32(c + 4)};
        if (!next()) {
            if (pbNoAnih) *pbNoAnih = true;
            return YX_ERR_READ;
        }
    }
    if (!Is(c, "anih")) return YX_ERR_FORMAT;
    lay.nAnih = pos;
    uint8_t a[36];
    if (r.Read(a, 36) != YX_OK) {
        if (pbNoAnih) *pbNoAnih = true;
        return YX_ERR_READ;
    }
    for (int i = 0; i < 9; ++i) lay.Anih[i] = Le32(a + 4 * i);
    pos += 8 + int64_t{Le32(c + 4)};
    if (!next()) return YX_ERR_READ;
    if (Is(c, "rate")) {
        lay.nRate = pos;
        lay.nRateSize = Le32(c + 4);
        pos += 8 + int64_t{lay.nRateSize};
        if (!next()) return YX_ERR_READ;
    }
    if (Is(c, "seq ")) {
        pos += 8 + int64_t{Le32(c + 4)};
        if (!next()) return YX_ERR_READ;
    }
    uint8_t type[4];
    // next() leaves the reader just behind the 8-byte header, so the list type can be read without
    // a seek.
    if (!Is(c, "LIST") || r.Read(type, 4) != YX_OK || !Is(type, "fram")) return YX_ERR_FORMAT;
    lay.nFram = pos;
    return YX_OK;
}

// Frames start 12 bytes behind the list header (8 of header, 4 of type). The chunk of the page
// itself is not checked here, so callers test it for "icon".
int64_t FindFrame(Reader &r, const Layout &lay, int page) {
    const int64_t first = lay.nFram + 12;
    int64_t pos = first;
    for (int i = 1; i < page; ++i) {
        uint8_t c[14];
        if (r.Seek(pos) != YX_OK || r.Read(c, 14) != YX_OK) return first;
        const uint32_t type = Le16(c + 10);
        if (!Is(c, "icon") || Le16(c + 8) != 0 || (type != 1 && type != 2)) return first;
        pos += 8 + int64_t{Le32(c + 4)};
    }
    return pos;
}

} // namespace yx::ani
