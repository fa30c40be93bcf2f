// GIF LZW decoding and encoding.
#include "gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace yx::gif {

// Sets every piece of decoding state afresh, so one decoder can serve several images in turn. A
// code size of 2 gives clear code 4, end code 5, first free code 6, 3-bit codes and a limit of 8.
int LzwDecoder::Start(flt::Reader &r) {
    m_r = &r;
    const int m = r.Byte();
    if (m < 0) return YX_ERR_READ;
    // up to 11: codes never pass 12 bits; literals beyond the palette's
    // byte keep their low byte, as other readers take them
    if (m < 1 || m > 11) return YX_ERR_FORMAT;
    m_minSize = m;
    m_clear = 1 << m;
    m_end = m_clear + 1;
    m_free = m_clear + 2;
    m_size = m + 1;
    // The first code that no longer fits into m_size bits; reaching it widens the codes.
    m_limit = 1 << m_size;
    for (int i = 0; i < m_clear; ++i) {
        m_prefix[i] = 0;
        m_suffix[i] = static_cast<uint8_t>(i);
    }
    m_first = true;
    m_terminator = m_ended = false;
    m_acc = 0;
    m_nBits = 0;
    m_blockLen = m_blockPos = 0;
    m_sp = 0;
    return YX_OK;
}

// Takes the next m_size bits, low bits first. A code may straddle two bytes or two sub-blocks, so
// the accumulator outlives both. At most 11 bits are waiting when a byte is added, which fits 32
// bits easily.
int LzwDecoder::ReadCode(int &code) {
    while (m_nBits < m_size) {
        if (m_blockPos == m_blockLen) {
            if (m_terminator) return YX_ERR_READ;
            const int len = m_r->Byte();
            if (len < 0) return YX_ERR_READ;
            if (len == 0) {
                // Remembered so that no later call reads on into the blocks behind the image.
                m_terminator = true;
                return YX_ERR_READ;
            }
            // A length byte is at most 255, so the sub-block fits m_block.
            if (m_r->Read(m_block, static_cast<size_t>(len)) != YX_OK) return YX_ERR_READ;
            m_blockLen = len;
            m_blockPos = 0;
        }
        m_acc |= static_cast<uint32_t>(m_block[m_blockPos++]) << m_nBits;
        m_nBits += 8;
    }
    code = static_cast<int>(m_acc & ((1u << m_size) - 1));
    m_acc >>= m_size;
    m_nBits -= m_size;
    return YX_OK;
}

// Pushes the next code's string onto the stack: 1, 0 at the end code, or a
// negative status.
int LzwDecoder::NextString() {
    // Goes round again only after a clear code, which yields no pixels.
    for (;;) {
        int code = 0;
        if (m_ended) return YX_ERR_READ;
        int status = ReadCode(code);
        if (status != YX_OK) return status;
        // The old strings are not erased: lowering m_free is enough, since codes above it are
        // refused until they are defined again.
        if (code == m_clear) {
            m_size = m_minSize + 1;
            m_limit = 1 << m_size;
            m_free = m_clear + 2;
            m_first = true;
            if (m_terminator && !BitsLeft()) return YX_ERR_FORMAT;
            continue;
        }
        if (code == m_end) {
            m_ended = true;
            if (!m_terminator) {
                // Takes the remaining sub-blocks too, so the reader stands behind the terminator.
                status = Finish();
                if (status != YX_OK) return status;
            }
            return 0;
        }
        if (m_first) {
            // The first code after a clear has to be a literal, as no string is defined yet. It
            // adds no entry either, having no predecessor.
            if (code > m_clear) return -77;
            m_stack[m_sp++] = static_cast<uint8_t>(code);
            m_prev = m_firstValue = code;
            m_first = false;
            return YX_OK;
        }
        const int in = code;
        // beyond the next free code is no string at all: corrupt data
        if (code > m_free) return -77;
        if (code == m_free) {
            // the string of the previous code and its own first value
            if (m_sp >= kStackSize) return -77;
            // With previous code 1 and free code 6, a code 6 stands for 1 1: the first value is
            // pushed here, and the walk below adds the previous string.
            m_stack[m_sp++] = static_cast<uint8_t>(m_firstValue);
            code = m_prev;
        }
        // Follows the string from its last value to its first, so that Row pops it in picture
        // order. A prefix is always a lower code than its entry, so the walk ends at a literal.
        while (code >= m_clear) {
            if (m_sp >= kStackSize) return -77;
            m_stack[m_sp++] = m_suffix[code];
            code = m_prefix[code];
        }
        if (m_sp >= kStackSize) return -77;
        m_stack[m_sp++] = static_cast<uint8_t>(code);
        m_firstValue = code;
        // A full table takes no more entries; codes stay at 12 bits until the next clear code.
        if (m_free < kMaxCodes) {
            // The new entry is the previous string plus the first value of this one, known only
            // after the walk.
            m_prefix[m_free] = static_cast<uint16_t>(m_prev);
            m_suffix[m_free] = static_cast<uint8_t>(m_firstValue);
            ++m_free;
            // With code size 2, adding entry 7 makes m_free 8, so the next code is read with 4
            // bits.
            if (m_free >= m_limit && m_limit < kMaxCodes) {
                m_limit <<= 1;
                ++m_size;
            }
        }
        // The code as read; the variable code has been walked down to a literal by now.
        m_prev = in;
        return YX_OK;
    }
}

int LzwDecoder::Row(uint8_t *row, uint32_t width) {
    uint32_t x = 0;
    while (x < width) {
        if (m_sp == 0) {
            const int status = NextString();
            if (status == 0) {
                // the data ended early: the row goes out as far as decoded
                std::memset(row + x, 0, width - x);
                return YX_OK;
            }
            if (status != YX_OK) return status;
        }
        // A string can be longer than the rest of the row; what is left on the stack opens the
        // next row.
        const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(m_sp), width - x);
        for (uint32_t i = 0; i < n; ++i) row[x++] = m_stack[--m_sp];
    }
    return YX_OK;
}

int LzwDecoder::Finish() {
    if (m_terminator) return YX_OK;
    for (;;) {
        const int len = m_r->Byte();
        if (len < 0) return YX_ERR_READ;
        if (len == 0) break;
        if (m_r->Skip(len) != YX_OK) return YX_ERR_READ;
    }
    m_terminator = true;
    // Drops what is still buffered, so no stale bits can be taken for a code.
    m_blockLen = m_blockPos = 0;
    m_nBits = 0;
    return YX_OK;
}

// ---- encoding ---------------------------------------------------------------------

LzwEncoder::LzwEncoder(flt::Writer &w, int nBits) : m_w(w) {
    // One-bit images use code size 2 as well: clear code 4, end code 5, first string 6, codes of 3
    // bits.
    const int sizeByte = std::max(nBits, 2);
    const uint8_t b = static_cast<uint8_t>(sizeByte);
    m_w.Write(&b, 1);
    m_initSize = sizeByte + 1;
    m_size = m_initSize;
    m_maxCode = (1 << m_size) - 1;
    m_clear = 1 << sizeByte;
    m_end = m_clear + 1;
    m_free = m_clear + 2;
    ClearHash();
    Output(m_clear);
}

void LzwEncoder::ClearHash() { std::fill(m_hash, m_hash + kHashSize, -1); }

// Appends a code at the current width, low bits first, and only then adjusts the width for the
// next one. Bytes gather behind the length byte in m_packet[0] until a packet is full.
void LzwEncoder::Output(int code) {
    m_acc |= static_cast<uint32_t>(code) << m_accBits;
    m_accBits += m_size;
    while (m_accBits >= 8) {
        m_packet[1 + m_packetLen++] = static_cast<uint8_t>(m_acc);
        m_acc >>= 8;
        m_accBits -= 8;
        if (m_packetLen == kPacket) {
            m_packet[0] = kPacket;
            m_w.Write(m_packet, kPacket + 1);
            m_packetLen = 0;
        }
    }
    if (m_clearFlag) {
        m_size = m_initSize;
        m_maxCode = (1 << m_size) - 1;
        m_clearFlag = false;
    } else if (m_free > m_maxCode) {
        // Add calls this before it hands out the new code, which keeps step with the decoder: at
        // code size 2 the third code after a clear still has 3 bits, the fourth has 4.
        ++m_size;
        // At 12 bits the maximum becomes 4096, which m_free never exceeds, so the width cannot
        // reach 13.
        m_maxCode = m_size == m_maxSize ? m_maxMaxCode : (1 << m_size) - 1;
    }
}

void LzwEncoder::Add(const uint8_t *pixels, uint32_t n) {
    constexpr int kShift = 4; // 8 less the doublings of 5003 below 65536
    uint32_t i = 0;
    // The very first pixel only opens a string. m_ent carries the open string from call to call,
    // so strings run on across rows.
    if (!m_started && n > 0) {
        m_ent = pixels[i++];
        m_started = true;
    }
    int ent = m_ent;
    for (; i < n; ++i) {
        const int c = pixels[i];
        // Codes stay below 4096, so pixel and prefix code never overlap in the key.
        const int32_t key = (c << 12) + ent;
        int slot = (c << kShift) ^ ent;
        if (m_hash[slot] == key) {
            ent = m_codes[slot];
            continue;
        }
        if (m_hash[slot] >= 0) {
            // Steps through the table from the first slot: slot 100 is followed by 200, then 300.
            // The table's size is prime and at most 4096 codes are stored, so an empty slot always
            // turns up.
            const int disp = slot == 0 ? 1 : kHashSize - slot;
            bool found = false;
            do {
                slot -= disp;
                if (slot < 0) slot += kHashSize;
                if (m_hash[slot] == key) {
                    found = true;
                    break;
                }
            } while (m_hash[slot] >= 0);
            if (found) {
                ent = m_codes[slot];
                continue;
            }
        }
        Output(ent);
        ent = c;
        if (m_free < m_maxMaxCode) {
            m_codes[slot] = static_cast<uint16_t>(m_free++);
            m_hash[slot] = key;
        } else {
            ClearHash();
            m_free = m_clear + 2;
            // Set before the call, so the clear code itself still goes out at the old width and
            // the codes behind it at the initial one.
            m_clearFlag = true;
            Output(m_clear);
        }
    }
    m_ent = ent;
}

int LzwEncoder::Finish() {
    if (m_started) Output(m_ent);
    Output(m_end);
    // Fewer than 8 bits can be left over; they go out as one byte filled up with zero bits.
    if (m_accBits > 0) {
        m_packet[1 + m_packetLen++] = static_cast<uint8_t>(m_acc);
        m_acc = 0;
        m_accBits = 0;
        if (m_packetLen == kPacket) {
            m_packet[0] = kPacket;
            m_w.Write(m_packet, kPacket + 1);
            m_packetLen = 0;
        }
    }
    if (m_packetLen > 0) {
        m_packet[0] = static_cast<uint8_t>(m_packetLen);
        return m_w.Write(m_packet, static_cast<size_t>(m_packetLen) + 1);
    }
    return m_w.Flush();
}

} // namespace yx::gif
