// The variable-length-code LZW coder of GIF image data: least significant
// bit first, clear and end codes, 12-bit codes at most, data in sub-blocks
// of at most 255 bytes behind a length byte.
#pragma once

#include "flt_io.h"

#include <cstdint>
#include <memory>

namespace yx::gif {

constexpr int kMaxCodes = 4096;
constexpr int kStackSize = 16384;

// Decodes one image's data row by row; the stack carries over between rows.
class LzwDecoder {
public:
    // Reads the code-size byte at the reader's position: 1, -7 or -9 (a code
    // size outside 1..11).
    int Start(flt::Reader &r);
    // Fills the next row of width palette indices: 1, -7 (data ended), -9 (a
    // clear code with no data behind it) or -77 (a corrupt code).
    int Row(uint8_t *row, uint32_t width);
    // Skips the sub-blocks up to the terminator unless it was read: 1 or -7.
    int Finish();

private:
    int ReadCode(int &code);
    int NextString();
    bool BitsLeft() const { return m_nBits > 0 || m_blockPos < m_blockLen; }

    flt::Reader *m_r = nullptr;
    int m_minSize = 0, m_clear = 0, m_end = 0, m_free = 0, m_size = 0, m_limit = 0;
    int m_prev = 0, m_firstValue = 0;
    bool m_first = true, m_terminator = false, m_ended = false;
    uint32_t m_acc = 0;
    int m_nBits = 0;
    uint8_t m_block[256];
    int m_blockLen = 0, m_blockPos = 0;
    int m_sp = 0;
    uint16_t m_prefix[kMaxCodes];
    uint8_t m_suffix[kMaxCodes];
    uint8_t m_stack[kStackSize];
};

// Encodes one image: the code-size byte max(bits, 2), then the sub-blocks
// (packets of 254 bytes), no terminator. Pixels come row by row through Add.
class LzwEncoder {
public:
    LzwEncoder(flt::Writer &w, int nBits);
    void Add(const uint8_t *pixels, uint32_t n);
    // Writes the last code, the end code and the last, shorter packet: the
    // writer's status.
    int Finish();

private:
    void Output(int code);
    void ClearHash();

    static constexpr int kHashSize = 5003;
    static constexpr int kPacket = 254;
    flt::Writer &m_w;
    int m_size, m_maxSize = 12, m_maxCode, m_maxMaxCode = kMaxCodes;
    int m_free, m_initSize, m_clear, m_end;
    bool m_clearFlag = false, m_started = false;
    int m_ent = 0;
    uint32_t m_acc = 0;
    int m_accBits = 0;
    int m_packetLen = 0;
    uint8_t m_packet[kPacket + 1];
    int32_t m_hash[kHashSize];
    uint16_t m_codes[kHashSize];
};

} // namespace yx::gif
