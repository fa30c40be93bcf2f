// TIFF LZW encoder: codes most significant bit first, 9 to 12 bits, a Clear
// when the table fills or the compression ratio stops improving; output goes
// through a buffer straight to the file, so a strip needs no whole buffer.
#include "tif_save.h"

#include <new>

namespace yx::tif {
namespace {

// The hash (c << 5) ^ prefix stays below 8192, inside the table. At most 3836 strings (codes 258
// to 4093) are stored between two Clears, so a probe always meets an empty slot.
constexpr int kHashSize = 9001;
constexpr uint32_t kClear = 256, kEnd = 257, kFirst = 258, kLast = 4094;
constexpr uint64_t kCheckGap = 10000;

} // namespace

int LzwEncoder::Start(YFILE hFile) {
    m_h = hFile;
    // Halves the buffer on each failed allocation, down to 1920 bytes; only when that fails too
    // does m_buf stay empty.
    for (size_t size = 61440; size > 1024; size /= 2) {
        try {
            m_buf.resize(size);
            break;
        } catch (const std::bad_alloc &) {
        }
    }
    if (m_buf.empty()) return YX_ERR_NO_MEMORY;
    try {
        m_key.assign(kHashSize, -1);
        m_code.assign(kHashSize, 0);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
    m_len = 0;
    m_acc = 0;
    m_nAcc = 0;
    // -1 means that no byte has been taken yet; Encode then opens the stream with a Clear.
    m_prefix = -1;
    m_width = 9;
    m_maxCode = 511;
    m_next = kFirst;
    m_checkpoint = kCheckGap;
    m_in = m_outBits = m_ratio = 0;
    m_total = 0;
    m_status = YX_OK;
    return YX_OK;
}

// m_checkpoint is left alone although m_in restarts at 0, so the next ratio check waits until the
// new count reaches the old mark.
void LzwEncoder::Reset() {
    std::fill(m_key.begin(), m_key.end(), -1);
    m_next = kFirst;
    m_width = 9;
    m_maxCode = 511;
    m_in = m_outBits = m_ratio = 0;
}

// The Clear goes out at the old width and counts as the first output after
// the reset, as libtiff counts it.
void LzwEncoder::ClearTable() {
    const int width = m_width;
    Reset();
    m_width = width;
    Emit(kClear);
    m_width = 9;
}

bool LzwEncoder::Flush(bool) {
    if (m_len == 0) return true;
    // After a failed write the error sticks in m_status and later output is dropped, but m_len
    // still returns to 0, so Emit cannot run past the buffer.
    if (m_status == YX_OK && WriteAll(m_h, m_buf.data(), m_len) != YX_OK) m_status = YX_ERR_WRITE;
    m_total += static_cast<uint32_t>(m_len);
    m_len = 0;
    return m_status == YX_OK;
}

inline void LzwEncoder::Emit(uint32_t code) {
    m_acc = (m_acc << m_width) | code;
    m_nAcc += m_width;
    m_outBits += static_cast<uint64_t>(m_width);
    while (m_nAcc >= 8) {
        m_nAcc -= 8;
        m_buf[m_len++] = static_cast<uint8_t>(m_acc >> m_nAcc);
    }
    // A code adds at most 2 bytes (7 waiting bits + 12), so 4 free bytes cover the next Emit and
    // the last partial byte in Finish.
    if (m_len + 4 > m_buf.size()) Flush(false);
}

int LzwEncoder::Encode(const uint8_t *p, size_t n) {
    if (n == 0) return m_status;
    size_t i = 0;
    if (m_prefix < 0) {
        Emit(kClear);
        m_prefix = p[0];
        ++m_in;
        i = 1;
    }
    // The pending string is carried between calls through m_prefix, so the input may be cut
    // anywhere without changing the codes.
    int32_t prefix = m_prefix;
    int32_t *key = m_key.data();
    uint16_t *codes = m_code.data();
    for (; i < n; ++i) {
        const uint32_t c = p[i];
        ++m_in;
        // The key joins byte and prefix code, which fits in 12 bits; it is never negative, so -1
        // can mark an empty slot.
        const int32_t k = static_cast<int32_t>((c << 12) + static_cast<uint32_t>(prefix));
        int h = static_cast<int>((c << 5) ^ static_cast<uint32_t>(prefix));
        if (key[h] == k) {
            prefix = codes[h];
            continue;
        }
        if (key[h] >= 0) {
            // 9001 is prime, so a fixed step from 1 to 9000 reaches every slot before it repeats.
            const int step = h == 0 ? 1 : kHashSize - h;
            bool found = false;
            do {
                h -= step;
                if (h < 0) h += kHashSize;
                if (key[h] == k) {
                    found = true;
                    break;
                }
            } while (key[h] >= 0);
            if (found) {
                prefix = codes[h];
                continue;
            }
        }
        Emit(static_cast<uint32_t>(prefix));
        prefix = static_cast<int32_t>(c);
        key[h] = k;
        codes[h] = static_cast<uint16_t>(m_next++);
        // Clearing at 4094 keeps the width at 12 bits or less. Before that, storing code 511 makes
        // m_next 512, and the codes that follow are 10 bits wide.
        if (m_next == kLast) {
            ClearTable();
        } else if (m_next > m_maxCode) {
            ++m_width;
            m_maxCode = (1u << m_width) - 1;
        } else if (m_in >= m_checkpoint) {
            m_checkpoint = m_in + kCheckGap;
            uint64_t ratio;
            if (m_in <= 0x7FFFFF) {
                // Input bytes per output bit, scaled by 256: 10000 bytes in 40000 bits give 64.
                // Past 0x7FFFFF the output is divided instead, which keeps the same scale.
                ratio = m_outBits ? (m_in << 8) / m_outBits : UINT64_MAX;
            } else {
                const uint64_t out = m_outBits >> 8;
                ratio = out == 0 ? 0x7FFFFFFF : m_in / out;
            }
            if (ratio <= m_ratio) {
                ClearTable();
            } else {
                m_ratio = ratio;
            }
        }
    }
    m_prefix = prefix;
    return m_status;
}

int LzwEncoder::Finish() {
    if (m_prefix >= 0) Emit(static_cast<uint32_t>(m_prefix));
    Emit(kEnd);
    if (m_nAcc > 0) {
        m_buf[m_len++] = static_cast<uint8_t>(m_acc << (8 - m_nAcc));
        m_nAcc = 0;
    }
    Flush(true);
    return m_status;
}

} // namespace yx::tif
