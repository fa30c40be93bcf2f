// Row decoder of the YMA bi-level stream: modes two at a time from context
// models, three-part run lengths, repeats of vertical mode 4, pairs of rows.
#pragma once

#include "yma_model.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <vector>

namespace yx::yma {

// Bits from a byte source, most significant first; -7 once the source is dry.
class BitIn {
public:
    using Source = std::function<int(uint8_t *, size_t)>;
    BitIn(Source s, size_t nBuffer) : m_source(std::move(s)), m_buf(std::max<size_t>(nBuffer, 16)) {}
    int Bit() {
        if (!m_mask) {
            if (m_pos == m_len) {
                const int got = m_source(m_buf.data(), m_buf.size());
                if (got <= 0) return -7;
                m_len = static_cast<size_t>(got);
                m_pos = 0;
            }
            m_byte = m_buf[m_pos++];
            m_mask = 0x80;
        }
        const int b = (m_byte & m_mask) ? 1 : 0;
        m_mask >>= 1;
        return b;
    }
    // k bits, first most significant; negative at the end of the input.
    int Literal(int k) {
        int v = 0;
        for (int i = 0; i < k; ++i) {
            const int b = Bit();
            if (b < 0) return b;
            v = (v << 1) | b;
        }
        return v;
    }

private:
    Source m_source;
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0, m_len = 0;
    uint8_t m_byte = 0, m_mask = 0;
};

// The 24 models of one stream, in the roles the decoder (and writers) use.
struct Models {
    explicit Models(bool bWideThirdRun);
    std::vector<HuffModel> pair;     // per context 0..11
    std::vector<HuffModel> first, second; // contexts 0 and 8 (index 0 and 1)
    HuffModel nibble{64}, repeat{64};
    std::vector<HuffModel> run;      // [colour * 3 + part], colour 1 = the starting colour
    int runEscapeBits[3];
};

class Decoder {
public:
    // nPairMode: the header's pair field; rows are nRowBytes long (+1 spare).
    Decoder(int nWidth, int nPairMode, bool bWideThirdRun, BitIn &in);
    // Decodes one row into pRow (nWidth bits, 1 = starting colour), given the
    // reference row. 1, 0 (a mode above 11), -7 (input ended) or -9 (a row
    // that does not advance).
    int Row(const uint8_t *pRef, uint8_t *pRow, size_t nRowBytes);
    int PairBit() { return m_in.Bit(); }

private:
    int Symbol(HuffModel &m, int escape); // escape: literal bits, or 0 for two nibbles
    int TakeMode(int *pMode);
    int RunLength(int color, int *pRun);

    int m_width, m_pairMode;
    BitIn &m_in;
    Models m_models;
    bool m_pending = false, m_carried = false;
    int m_second = 4, m_carriedMode = 0;
    int64_t m_repeat = 0;
};

} // namespace yx::yma
