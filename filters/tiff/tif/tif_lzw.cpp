// TIFF LZW decoding (new style, most significant bit first, and the old
// style with codes least significant bit first) and the horizontal predictor.
#include "tif_load.h"

#include <algorithm>
#include <cstring>

namespace yx::tif {

namespace {
constexpr uint32_t kClear = 256;
constexpr uint32_t kEnd = 257;
constexpr uint32_t kFirst = 258;
constexpr uint32_t kTableSize = 8192;
} // namespace

LzwDecoder::LzwDecoder() : m_table(kTableSize), m_at(kTableSize), m_stack(kTableSize) {
    for (uint32_t i = 0; i < 256; ++i)
        m_table[i] = {i, 0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
}

void LzwDecoder::Reset() {
    m_width = 9;
    m_next = kFirst;
    m_threshold = m_oldStyle ? 511 : 510;
    m_old = -1;
}

void LzwDecoder::Start(const uint8_t *p, size_t n) {
    m_in = p;
    m_len = n;
    m_pos = 0;
    m_bits = 0;
    m_nBits = 0;
    m_end = n == 0;
    m_last = 0;
    m_pending = 0;
    m_oldStyle = n >= 2 && p[0] == 0 && (p[1] & 1);
    Reset();
}

size_t LzwDecoder::EmitLong(uint32_t code, uint8_t *dst, size_t room) {
    const Code *t = m_table.data();
    const size_t len = t[code].length;
    uint8_t *s = m_stack.data() + len;
    uint32_t c = code;
    for (size_t i = 0; i < len; ++i) {
        *--s = t[c].value;
        c = t[c].prefix;
    }
    // the stack holds the string at its front; hand out its head now
    std::memcpy(dst, m_stack.data(), room);
    std::memmove(m_stack.data(), m_stack.data() + room, len - room);
    m_pending = len - room;
    return room;
}

size_t LzwDecoder::Decode(uint8_t *dst, size_t n) {
    size_t out = 0;
    if (m_pending > 0) {
        const size_t k = std::min(m_pending, n);
        std::memcpy(dst, m_stack.data(), k);
        std::memmove(m_stack.data(), m_stack.data() + k, m_pending - k);
        m_pending -= k;
        out = k;
    }
    if (out < n && !m_end) out = m_oldStyle ? Run<true>(dst, n, out) : Run<false>(dst, n, out);
    const size_t decoded = out;
    if (out < n) std::memset(dst + out, m_last, n - out);
    return decoded;
}

// The decoding loop, with the state in locals (the output may alias
// anything). A code made in this call has its string in dst already: the
// string of the previous code and the first byte after it. Such strings are
// copied from there; others are walked back along their prefixes.
template <bool OldStyle> size_t LzwDecoder::Run(uint8_t *dst, size_t n, size_t out) {
    constexpr size_t kNowhere = ~size_t{0};
    Code *const t = m_table.data();
    uint32_t *const at = m_at.data();
    const uint8_t *const in = m_in;
    const size_t len = m_len;
    size_t pos = m_pos;
    uint64_t bits = m_bits;
    int nBits = m_nBits;
    int width = m_width;
    uint32_t next = m_next, threshold = m_threshold;
    int32_t old = m_old;
    uint8_t last = m_last;
    bool end = false;
    // codes from validFrom on lie in dst at at[code]; the previous code's string at oldAt
    uint32_t validFrom = n <= UINT32_MAX ? next + 1 : ~0u;
    size_t oldAt = kNowhere;

    auto getCode = [&]() -> uint32_t {
        if (nBits < width) {
            if (pos + 4 <= len) {
                uint32_t w;
                std::memcpy(&w, in + pos, 4);
                pos += 4;
                if constexpr (OldStyle) {
                    bits |= static_cast<uint64_t>(w) << nBits;
                } else {
                    bits = (bits << 32) | __builtin_bswap32(w);
                }
                nBits += 32;
            } else {
                while (nBits < width && pos < len) {
                    if constexpr (OldStyle) bits |= static_cast<uint64_t>(in[pos++]) << nBits;
                    else bits = (bits << 8) | in[pos++];
                    nBits += 8;
                }
                if (nBits < width) return kEnd;
            }
        }
        uint32_t code;
        if constexpr (OldStyle) {
            code = static_cast<uint32_t>(bits) & ((1u << width) - 1);
            bits >>= width;
        } else {
            code = static_cast<uint32_t>(bits >> (nBits - width)) & ((1u << width) - 1);
        }
        nBits -= width;
        return code;
    };
    auto add = [&](uint32_t prefix, uint8_t value) {
        if (next >= kTableSize - 1) return;
        const Code &p = t[prefix];
        const uint64_t head = p.length < 8 ? p.head | static_cast<uint64_t>(value) << (8 * p.length) : p.head;
        t[next] = {head, static_cast<uint16_t>(prefix), static_cast<uint16_t>(p.length + 1), value, p.first};
        if (oldAt == kNowhere) validFrom = std::max(validFrom, next + 1);
        else at[next] = static_cast<uint32_t>(oldAt);
        ++next;
        if (next > threshold && width < 13) {
            ++width;
            threshold = (1u << width) - (OldStyle ? 1 : 2);
        }
    };

    while (out < n) {
        // Most strings of a picture are short: while the next code names one
        // of at most eight bytes, one store of its head, no branch on its
        // length; any other code goes the general way below, unread.
        if (old >= 0 && oldAt != kNowhere) {
            // the previous code's entry, kept at hand for the entry made from it
            uint64_t oHead = t[old].head;
            uint32_t oLen = t[old].length;
            const size_t from = out;
            // codes read by their bit position, eight bytes at a time, while
            // eight bytes are there to read
            size_t bp = pos * 8 - static_cast<size_t>(nBits);
            const size_t bpEnd = len >= 8 ? (len - 8) * 8 : 0;
            while (n - out >= 8 && bp < bpEnd) {
                uint64_t w;
                std::memcpy(&w, in + (bp >> 3), 8);
                uint32_t code;
                if constexpr (OldStyle)
                    code = static_cast<uint32_t>(w >> (bp & 7)) & ((1u << width) - 1);
                else
                    code = static_cast<uint32_t>((__builtin_bswap64(w) << (bp & 7)) >> (64 - width));
                if (code >= next || code - kClear < 2) break;
                const uint64_t head = t[code].head;
                const uint32_t sl = t[code].length;
                if (sl > 8) break;
                bp += static_cast<size_t>(width);
                // bytes past the string are written over by the strings after it, or the fill
                std::memcpy(dst + out, &head, 8);
                if (next < kTableSize - 1) {
                    const auto first = static_cast<uint8_t>(head);
                    t[next] = {oLen < 8 ? oHead | static_cast<uint64_t>(first) << (8 * oLen) : oHead,
                               static_cast<uint16_t>(old), static_cast<uint16_t>(oLen + 1), first,
                               static_cast<uint8_t>(oHead)};
                    at[next] = static_cast<uint32_t>(oldAt);
                    ++next;
                    if (next > threshold && width < 13) {
                        ++width;
                        threshold = (1u << width) - (OldStyle ? 1 : 2);
                    }
                }
                oHead = head;
                oLen = sl;
                oldAt = out;
                out += sl;
                old = static_cast<int32_t>(code);
            }
            if (out != from) {
                last = dst[out - 1];
                // back to the reader of the general way: the byte that holds the next bit
                pos = bp >> 3;
                nBits = 0;
                bits = 0;
                if (const int used = static_cast<int>(bp & 7)) {
                    if constexpr (OldStyle) bits = in[pos] >> used;
                    else bits = in[pos];
                    nBits = 8 - used;
                    ++pos;
                }
            }
            if (out >= n) break;
        }
        uint32_t code = getCode();
        if (__builtin_expect(code == kEnd, 0)) {
            end = true;
            break;
        }
        if (__builtin_expect(code == kClear, 0)) {
            width = 9;
            next = kFirst;
            threshold = OldStyle ? 511 : 510;
            do code = getCode();
            while (code == kClear);
            if (code == kEnd || code > 255) {
                end = true;
                break;
            }
            if (validFrom != ~0u) validFrom = kFirst;
            oldAt = out;
            dst[out++] = static_cast<uint8_t>(code);
            last = static_cast<uint8_t>(code);
            old = static_cast<int32_t>(code);
            continue;
        }
        if (__builtin_expect(old < 0, 0)) {
            // a stream that starts without a clear code
            if (code > 255) {
                end = true;
                break;
            }
            oldAt = out;
            dst[out++] = static_cast<uint8_t>(code);
            last = static_cast<uint8_t>(code);
            old = static_cast<int32_t>(code);
            continue;
        }
        uint8_t first;
        const bool made = code == next; // the previous string and its own first byte
        if (code < next) {
            first = t[code].first;
        } else if (made && next < kTableSize - 1) {
            first = t[old].first;
            add(static_cast<uint32_t>(old), first);
        } else {
            end = true;
            break;
        }
        const size_t sl = t[code].length;
        last = t[code].value;
        const size_t room = n - out;
        size_t here = out;
        if (__builtin_expect(sl > room, 0)) {
            out += EmitLong(code, dst + out, room);
            here = kNowhere;
        } else if (code < 256) {
            dst[out++] = static_cast<uint8_t>(code);
        } else if (code >= validFrom) {
            const uint8_t *src = dst + at[code];
            if (sl <= 16 && room >= 16) {
                // a whole 16 bytes, read before written: what lies past the
                // string is written over by the strings after it
                uint8_t tmp[16];
                std::memcpy(tmp, src, 16);
                std::memcpy(dst + out, tmp, 16);
            } else {
                std::memmove(dst + out, src, sl - 1);
                dst[out + sl - 1] = src[sl - 1];
            }
            // a string made from the previous one ends with a byte not written yet
            if (at[code] + sl > out) dst[out + sl - 1] = first;
            out += sl;
        } else {
            uint8_t *q = dst + out + sl;
            uint32_t c = code;
            do {
                *--q = t[c].value;
                c = t[c].prefix;
            } while (q > dst + out);
            out += sl;
        }
        if (!made) add(static_cast<uint32_t>(old), first);
        oldAt = here;
        old = static_cast<int32_t>(code);
    }
    m_pos = pos;
    m_bits = bits;
    m_nBits = nBits;
    m_width = width;
    m_next = next;
    m_threshold = threshold;
    m_old = old;
    m_last = last;
    m_end = end;
    return out;
}

void UndoPredictor(uint8_t *row, uint32_t nPixels, int nSamples, int nSampleBits, bool b555) {
    if (nPixels < 2) return;
    if (b555) {
        auto *v = reinterpret_cast<uint16_t *>(row);
        for (uint32_t i = 1; i < nPixels; ++i) {
            const uint32_t a = v[i - 1], b = v[i];
            const uint32_t r = ((a & 0x1F) + (b & 0x1F)) & 0x1F;
            const uint32_t g = ((a & 0x3E0) + (b & 0x3E0)) & 0x3E0;
            const uint32_t bl = ((a & 0x7C00) + (b & 0x7C00)) & 0x7C00;
            v[i] = static_cast<uint16_t>((b & 0x8000) | r | g | bl);
        }
        return;
    }
    const size_t n = static_cast<size_t>(nPixels) * nSamples;
    const size_t s = static_cast<size_t>(nSamples);
    if (nSampleBits == 8) {
        if (s == 3) {
            uint8_t r = row[0], g = row[1], b = row[2];
            for (size_t i = 3; i < n; i += 3) {
                r = static_cast<uint8_t>(r + row[i]);
                g = static_cast<uint8_t>(g + row[i + 1]);
                b = static_cast<uint8_t>(b + row[i + 2]);
                row[i] = r;
                row[i + 1] = g;
                row[i + 2] = b;
            }
            return;
        }
        for (size_t i = s; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - s]);
    } else if (nSampleBits == 16) {
        auto *v = reinterpret_cast<uint16_t *>(row);
        for (size_t i = s; i < n; ++i) v[i] = static_cast<uint16_t>(v[i] + v[i - s]);
    }
}

} // namespace yx::tif
