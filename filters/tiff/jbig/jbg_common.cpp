// The bi-level image header, the SDE loop nesting and the halving count that
// the encoder, the decoder and the plug-in entries share.
#include "jbg_internal.h"

#include <cmath>

namespace yx::jbg {
namespace {
uint32_t Be32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}
void PutBe32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
} // namespace

// Only splits the fields and checks nothing; CheckBih judges the values.
void ParseBih(const uint8_t b[20], Bih &h) {
    h.dl = b[0];
    h.d = b[1];
    h.p = b[2];
    h.fill = b[3];
    h.xd = Be32(b + 4);
    h.yd = Be32(b + 8);
    h.l0 = Be32(b + 12);
    h.mx = b[16];
    h.my = b[17];
    h.order = b[18];
    h.options = b[19];
}

void WriteBih(const Bih &h, uint8_t b[20]) {
    b[0] = h.dl;
    b[1] = h.d;
    b[2] = h.p;
    // The fill byte is written as 0 whatever h.fill holds, because CheckBih rejects any other
    // value; the option mask likewise clears the bit it refuses.
    b[3] = 0;
    PutBe32(b + 4, h.xd);
    PutBe32(b + 8, h.yd);
    PutBe32(b + 12, h.l0);
    b[16] = h.mx;
    b[17] = h.my;
    b[18] = static_cast<uint8_t>(h.order & 0x0F);
    b[19] = static_cast<uint8_t>(h.options & 0x7F);
}

int CheckBih(const uint8_t b[20]) {
    static const uint8_t kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    bool ole = true;
    for (int i = 0; i < 8; ++i) ole = ole && b[i] == kOle[i];
    if (ole) return YX_ERR_FORMAT;
    Bih h;
    ParseBih(b, h);
    // Orders 0 to 3 pass here, yet OrderNesting has no nesting for 1, so its result must be tested
    // as well.
    if (h.fill != 0 || h.order > 3 || (h.options & 0x80)) return YX_ERR_FORMAT;
    if (h.xd == 0 || h.yd == 0 || h.l0 == 0 || h.xd > 0xFFFF || h.yd > 0xFFFF || h.l0 > 0xFFFF) return YX_ERR_FORMAT;
    if (h.p == 0 || h.d < h.dl) return YX_ERR_FORMAT;
    // Both values fit 16 bits by now, so this compares the high bytes of yd and l0: yd = 200
    // passes with l0 = 255 but not with 256. Later code cannot assume l0 <= yd.
    if (b[10] < b[14]) return YX_ERR_FORMAT;
    if (!((h.p >= 1 && h.p <= 8) || h.p == 12 || h.p == 16 || h.p == 24 || h.p == 32)) return YX_ERR_FORMAT;
    if (h.mx > 32 || h.my != 0) return YX_ERR_FORMAT;
    return YX_OK;
}

// Rounds the ratio up unless it is at most 0.05 above a whole number, then counts how often it
// halves before falling below 2. 604 to 200 gives 3.02, taken as 3, so 1; 620 to 200 gives 3.1,
// taken as 4, so 2. A wanted size of 0 counts as 1, and enlarging gives 0.
int HalvingCount(uint32_t full, uint32_t wanted) {
    const double q = static_cast<double>(full) / static_cast<double>(wanted ? wanted : 1);
    const double ip = std::floor(q);
    const double k = q - ip <= 0.05 ? ip : std::ceil(q);
    if (k < 2) return 0;
    int n = 0;
    for (double v = k; v >= 2; v /= 2) ++n;
    return n;
}

bool OrderNesting(uint8_t order, Nesting &n) {
    enum { P = 0, L = 1, S = 2 };
    // Bit 3 is ignored, so 8 nests like 0. For 1 and 7 the result is false and n stays untouched.
    switch (order & 7) {
    case 0: n = {P, L, S}; return true;
    case 2: n = {L, P, S}; return true;
    case 3: n = {L, S, P}; return true;
    case 4: n = {S, P, L}; return true;
    case 5: n = {P, S, L}; return true;
    case 6: n = {S, L, P}; return true;
    default: return false;
    }
}

} // namespace yx::jbg
