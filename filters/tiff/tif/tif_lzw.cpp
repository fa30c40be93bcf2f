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

LzwDecoder::LzwDecoder() : m_table(kTableSize), m_stack(kTableSize) {
    for (uint32_t i = 0; i < 256; ++i) m_table[i] = {0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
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

__attribute__((always_inline)) inline uint32_t LzwDecoder::GetCode() {
    if (m_nBits < m_width) {
        // refill whole bytes while there is room in the 64-bit buffer
        if (m_pos + 8 <= m_len && m_nBits <= 32) {
            if (!m_oldStyle) {
                while (m_nBits <= 56) {
                    m_bits = (m_bits << 8) | m_in[m_pos++];
                    m_nBits += 8;
                }
            } else {
                while (m_nBits <= 56) {
                    m_bits |= static_cast<uint64_t>(m_in[m_pos++]) << m_nBits;
                    m_nBits += 8;
                }
            }
        } else {
            while (m_nBits < m_width && m_pos < m_len) {
                if (!m_oldStyle) m_bits = (m_bits << 8) | m_in[m_pos++];
                else m_bits |= static_cast<uint64_t>(m_in[m_pos++]) << m_nBits;
                m_nBits += 8;
            }
            if (m_nBits < m_width) return kEnd;
        }
    }
    uint32_t code;
    if (!m_oldStyle) {
        code = static_cast<uint32_t>(m_bits >> (m_nBits - m_width)) & ((1u << m_width) - 1);
        m_nBits -= m_width;
        if (m_nBits < 64) m_bits &= (uint64_t{1} << m_nBits) - 1;
    } else {
        code = static_cast<uint32_t>(m_bits) & ((1u << m_width) - 1);
        m_bits >>= m_width;
        m_nBits -= m_width;
    }
    return code;
}

__attribute__((always_inline)) inline void LzwDecoder::Add(uint32_t prefix, uint8_t value) {
    if (m_next >= kTableSize - 1) return;
    const Code &p = m_table[prefix];
    m_table[m_next] = {static_cast<uint16_t>(prefix), static_cast<uint16_t>(p.length + 1), value, p.first};
    ++m_next;
    if (m_next > m_threshold && m_width < 13) {
        ++m_width;
        m_threshold = (1u << m_width) - (m_oldStyle ? 1 : 2);
    }
}

// Writes the string of code: the bytes that fit go to dst, the rest waits in
// the stack. Answers the bytes written.
__attribute__((always_inline)) inline size_t LzwDecoder::Emit(uint32_t code, uint8_t *dst, size_t room) {
    const Code *t = m_table.data();
    const size_t len = t[code].length;
    m_last = t[code].value;
    if (len > room) return EmitLong(code, dst, room);
    if (len == 1) {
        dst[0] = t[code].value;
        return 1;
    }
    uint8_t *q = dst + len;
    uint32_t c = code;
    do {
        *--q = t[c].value;
        c = t[c].prefix;
    } while (q > dst);
    return len;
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
    while (out < n && !m_end) {
        uint32_t code = GetCode();
        if (code == kEnd) {
            m_end = true;
            break;
        }
        if (code == kClear) {
            Reset();
            do code = GetCode();
            while (code == kClear);
            if (code == kEnd || code > 255) {
                m_end = true;
                break;
            }
            dst[out++] = static_cast<uint8_t>(code);
            m_last = static_cast<uint8_t>(code);
            m_old = static_cast<int32_t>(code);
            continue;
        }
        if (m_old < 0) {
            // a stream that starts without a clear code
            if (code > 255) {
                m_end = true;
                break;
            }
            dst[out++] = static_cast<uint8_t>(code);
            m_last = static_cast<uint8_t>(code);
            m_old = static_cast<int32_t>(code);
            continue;
        }
        if (code < m_next) {
            out += Emit(code, dst + out, n - out);
            Add(static_cast<uint32_t>(m_old), m_table[code].first);
        } else if (code == m_next && m_next < kTableSize - 1) {
            Add(static_cast<uint32_t>(m_old), m_table[m_old].first);
            out += Emit(code, dst + out, n - out);
        } else {
            m_end = true;
            break;
        }
        m_old = static_cast<int32_t>(code);
    }
    const size_t decoded = out;
    if (out < n) std::memset(dst + out, m_last, n - out);
    return decoded;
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
