// Windows metafiles (15, with or without the placeable header) and enhanced
// metafiles (116). The platform's metafile functions decode the files: a
// raster load plays the picture into a 24-bit bitmap, a vector load hands it
// to the vector kernel's conversions (bound by name for each request), a
// raster save writes one stretched DIB.
#include "wmf_filter.h"

#include <flt_io.h>
#include <save_session.h>
#include <yx/yxplatform.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace yx::flt;

namespace yx::wmf {
namespace {

int16_t S16(const uint8_t *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
int64_t MulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    const long double v = static_cast<long double>(a) * b / c;
    return static_cast<int64_t>(v < 0 ? v - 0.5L : v + 0.5L);
}

// Reads up to n bytes at the current position: the count, or -1.
int ReadUpTo(YFILE f, void *p, uint32_t n) {
    uint32_t got = 0;
    while (got < n) {
        const int r = Y_RedirectedRead(f, static_cast<uint8_t *>(p) + got, n - got);
        if (r < 0) return got ? static_cast<int>(got) : -1;
        if (r == 0) break;
        got += static_cast<uint32_t>(r);
    }
    return static_cast<int>(got);
}

} // namespace

int ReadHeader(YFILE f, int wanted, Header &h) {
    h = Header{};
    uint8_t b[100];
    if (Y_RedirectedSeek(f, 0, SEEK_SET) < 0) return YX_ERR_READ;
    const int n = ReadUpTo(f, b, 100);
    if (n == 100 && U32(b + 44) == 0x10000) {
        h.emf = true;
        const int64_t px[2] = {static_cast<int32_t>(U32(b + 72)), static_cast<int32_t>(U32(b + 76))};
        const int64_t mm[2] = {static_cast<int32_t>(U32(b + 80)), static_cast<int32_t>(U32(b + 84))};
        const int64_t fr[4] = {static_cast<int32_t>(U32(b + 24)), static_cast<int32_t>(U32(b + 28)),
                               static_cast<int32_t>(U32(b + 32)), static_cast<int32_t>(U32(b + 36))};
        int res[2];
        for (int a = 0; a < 2; ++a) {
            const double dpi = mm[a] > 0 && px[a] > 0 ? static_cast<double>(px[a]) / static_cast<double>(mm[a]) * 25.4 : 0;
            res[a] = dpi >= 1 && dpi < 1e6 ? static_cast<int>(dpi) : 96;
        }
        h.xres = res[0], h.yres = res[1];
        h.width = mm[0] > 0 ? MulDivRound(std::llabs(fr[2] - fr[0]), px[0], mm[0] * 100) : 0;
        h.height = mm[1] > 0 ? MulDivRound(std::llabs(fr[3] - fr[1]), px[1], mm[1] * 100) : 0;
        h.length = U32(b + 48);
        return YX_OK;
    }
    if (n < 0) return YX_ERR_READ;
    // a Windows metafile, perhaps behind the placeable header
    if (Y_RedirectedSeek(f, 0, SEEK_SET) < 0) return YX_ERR_READ;
    const int m = ReadUpTo(f, b, 22);
    if (m < 0) return YX_ERR_READ;
    if (m == 22 && U32(b) == kPlaceableKey) {
        h.placeable = true;
        h.flags |= kFlagPlaceable;
        h.orgX = S16(b + 6), h.orgY = S16(b + 8);
        h.winW = S16(b + 10) - h.orgX, h.winH = S16(b + 12) - h.orgY;
        h.upi = U16(b + 14);
        h.start = 22;
    } else if (Y_RedirectedSeek(f, 0, SEEK_SET) < 0) {
        return YX_ERR_READ;
    }
    if (h.upi <= 0) h.upi = 96; // a placeable header that says 0 would divide by it
    const int k = ReadUpTo(f, b, 18);
    if (k < 0) return YX_ERR_READ;
    if (k < 18 || U16(b + 2) != 9 || (U16(b + 4) != 0x300 && U16(b + 4) != 0x100)) return YX_ERR_FORMAT;
    h.length = static_cast<uint64_t>(U32(b + 6)) * 2;
    // the first records: window and viewport extents, the mapping mode
    for (int i = 0; i < 10; ++i) {
        uint8_t r[6];
        const int got = ReadUpTo(f, r, 6);
        if (got == 0) break;
        if (got != 6) return YX_ERR_FORMAT;
        const uint32_t words = U32(r);
        const uint16_t fn = U16(r + 4);
        if (words == 0 || fn == 0) break;
        if (words < 3) break; // a record shorter than its own head
        uint32_t used = 0;
        uint8_t q[4];
        if (fn == 0x020C || fn == 0x020E || fn == 0x0103) {
            const uint32_t need = fn == 0x0103 ? 2 : 4;
            if (ReadUpTo(f, q, need) != static_cast<int>(need)) return YX_ERR_FORMAT;
            used = need;
            if (fn == 0x020C && !h.placeable) h.winH = std::abs(S16(q)), h.winW = std::abs(S16(q + 2));
            if (fn == 0x020E) h.vpH = std::abs(S16(q)), h.vpW = std::abs(S16(q + 2)), h.flags |= kFlagViewport;
            if (fn == 0x0103) {
                const int mode = S16(q);
                if (mode == 1) h.flags |= kFlagMmText;
                else if (mode < 7 || mode > 8) h.flags |= kFlagFixedMode;
            }
        }
        const int64_t skip = static_cast<int64_t>(words) * 2 - 6 - used;
        if (skip > 0 && (skip > INT32_MAX || Y_RedirectedSeek(f, static_cast<int32_t>(skip), SEEK_CUR) < 0)) break;
    }
    if (h.winW == 0) h.winW = 640, h.winH = 480;
    if (!(h.flags & kFlagViewport)) {
        if ((h.flags & kFlagFixedMode) || wanted <= 0) {
            h.vpW = h.winW, h.vpH = h.winH;
        } else {
            h.vpW = (static_cast<int64_t>(wanted) * h.winW + h.upi - 1) / h.upi;
            h.vpH = (static_cast<int64_t>(wanted) * h.winH + h.upi - 1) / h.upi;
        }
    }
    h.vpW = std::llabs(h.vpW), h.vpH = std::llabs(h.vpH);
    return YX_OK;
}

// The MM_TEXT records become MM_ANISOTROPIC so that the picture stretches to
// the output. The walk stops at a record shorter than its head or one that
// reaches past the data.
void PatchTextMode(uint8_t *data, size_t n) {
    size_t at = 18;
    while (at + 6 <= n) {
        const uint32_t words = U32(data + at);
        const uint16_t fn = U16(data + at + 4);
        if (fn == 0 || words < 3 || words > (n - at) / 2) break;
        if (fn == 0x0103 && words >= 4 && S16(data + at + 6) == 1) {
            data[at + 6] = 8;
            data[at + 7] = 0;
        }
        at += static_cast<size_t>(words) * 2;
    }
}

} // namespace yx::wmf
