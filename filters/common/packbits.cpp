/*
 * Expands and produces PackBits data. Both decoders loop until the destination is full and clip
 * the last packet to it; one walks a memory block and counts what it used, the other pulls packets
 * from a Reader. The encoder gathers bytes into a pending literal and writes that out before a
 * repeat packet, so packets keep the order of the input.
 */
#include "packbits.h"

#include "flt_io.h"

#include <algorithm>
#include <cstring>

namespace yx::flt {

int PackBitsDecode(const uint8_t *src, size_t nSrc, size_t *pUsed, uint8_t *dst, size_t nDst, int nUnit) {
    const size_t unit = nUnit == 2 ? 2 : 1;
    size_t in = 0, out = 0;
    int status = 1;
    while (out < nDst) {
        if (in >= nSrc) {
            status = -7;
            break;
        }
        const unsigned h = src[in++];
        if (h == 128) continue;
        if (h < 128) {
            const size_t want = (h + 1) * unit;
            const size_t have = std::min(want, nSrc - in);
            const size_t put = std::min(have, nDst - out);
            std::memcpy(dst + out, src + in, put);
            out += put;
            in += have;
            // Input that ends inside a literal is a failure only while dst still has room.
            if (have < want && out < nDst) {
                status = -7;
                break;
            }
        } else {
            if (nSrc - in < unit) {
                in = nSrc;
                status = -7;
                break;
            }
            const size_t count = 257 - h;
            if (unit == 1) {
                const size_t put = std::min(count, nDst - out);
                std::memset(dst + out, src[in], put);
                out += put;
            } else {
                // The room in dst is tested before each byte, so an odd nDst ends after the first
                // half of a unit.
                for (size_t i = 0; i < count && out < nDst; ++i) {
                    dst[out++] = src[in];
                    if (out < nDst) dst[out++] = src[in + 1];
                }
            }
            in += unit;
        }
    }
    if (pUsed) *pUsed = in;
    return status;
}

int PackBitsDecode(Reader &r, uint8_t *dst, size_t nDst, int nUnit) {
    const size_t unit = nUnit == 2 ? 2 : 1;
    size_t out = 0;
    // The longest literal is 128 units of two bytes, exactly 256.
    uint8_t lit[256];
    while (out < nDst) {
        const int h = r.Byte();
        if (h < 0) return -7;
        if (h == 128) continue;
        if (h < 128) {
            const size_t want = (static_cast<size_t>(h) + 1) * unit;
            if (r.Read(lit, want) != 1) return -7;
            const size_t put = std::min(want, nDst - out);
            std::memcpy(dst + out, lit, put);
            out += put;
        } else {
            uint8_t v[2];
            if (r.Read(v, unit) != 1) return -7;
            const size_t count = 257 - static_cast<size_t>(h);
            for (size_t i = 0; i < count && out < nDst; ++i)
                for (size_t k = 0; k < unit && out < nDst; ++k) dst[out++] = v[k];
        }
    }
    return 1;
}

size_t PackBitsEncode(const uint8_t *src, size_t n, uint8_t *dst, const PackBitsStyle &style) {
    const unsigned minRun = std::max(2u, style.nMinRun);
    // A run is stored as 257 - run, so the cap of 128 gives 129 at the lowest and stays clear of
    // header 128, which does nothing.
    const unsigned maxRun = std::clamp(style.nMaxRun, minRun, 128u);
    const unsigned maxLit = std::clamp(style.nMaxLiteral, 1u, 128u);
    size_t out = 0, i = 0;
    size_t litStart = 0, litLen = 0;
    auto flush = [&] {
        if (!litLen) return;
        dst[out++] = static_cast<uint8_t>(litLen - 1);
        std::memcpy(dst + out, src + litStart, litLen);
        out += litLen;
        litLen = 0;
    };
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < maxRun && src[i + run] == src[i]) ++run;
        // A shorter run adds just its first byte to the literal, and counting starts afresh at the
        // next byte.
        if (run >= minRun) {
            flush();
            dst[out++] = static_cast<uint8_t>(257 - run);
            dst[out++] = src[i];
            i += run;
            continue;
        }
        if (!litLen) litStart = i;
        ++litLen;
        ++i;
        if (litLen == maxLit) flush();
    }
    flush();
    return out;
}

} // namespace yx::flt
