// Modified Huffman rows (TIFF compression 2): the T.4 one-dimensional codes
// of each row, no end-of-line codes, the row padded to a byte.
#include "tif_save.h"

#include "bit_runs.h"
#include "fax_tables.h"

namespace yx::tif {

// The buffer allows 8 coded bits a pixel plus 8 bytes; single pixels in alternating colours, the
// densest case, take 6 + 3 bits for two.
MhEncoder::MhEncoder(uint32_t nWidth, bool bWhiteIsOne)
    : m_width(nWidth), m_whiteIsOne(bWhiteIsOne), m_out(8 * ((static_cast<size_t>(nWidth) + 7) / 8) + 8) {}

void MhEncoder::Put(uint32_t code, int len) {
    m_acc = (m_acc << len) | code;
    m_nAcc += len;
    while (m_nAcc >= 8) {
        m_nAcc -= 8;
        if (m_len >= m_out.size()) {
            m_full = true;
            return;
        }
        // The cast drops bits of m_acc that were already written; only the low m_nAcc bits still
        // wait.
        m_out[m_len++] = static_cast<uint8_t>(m_acc >> m_nAcc);
    }
}

void MhEncoder::PutRun(int colour, uint32_t run) {
    const fax::FaxCode *t = colour ? fax::kBlackCodes : fax::kWhiteCodes;
    // 2623 is 2560 + 63, the most one make-up and one terminating code express. A run of 5000
    // gives 2560, then 2432 (entry 64 + 37), then terminating code 8.
    while (run > 2623) {
        Put(t[64 + 39].code, t[64 + 39].len);
        run -= 2560;
    }
    if (run >= 64) {
        const fax::FaxCode &m = t[64 + run / 64 - 1];
        Put(m.code, m.len);
        run %= 64;
    }
    Put(t[run].code, t[run].len);
}

int MhEncoder::EncodeRow(const uint8_t *row) {
    m_len = 0;
    m_acc = 0;
    m_nAcc = 0;
    m_full = false;
    const int w = static_cast<int>(m_width);
    const int white = m_whiteIsOne ? 1 : 0;
    int x = 0, colour = 0; // 0 white, 1 black
    // A row opens with a white run, so one starting in black first gets a white run of 0.
    while (!m_full) {
        const int run = flt::BitRun(row, x, colour ? white ^ 1 : white, w);
        PutRun(colour, static_cast<uint32_t>(run));
        x += run;
        if (x >= w) break;
        colour ^= 1;
    }
    if (m_nAcc > 0 && !m_full && m_len < m_out.size()) m_out[m_len++] = static_cast<uint8_t>(m_acc << (8 - m_nAcc));
    m_nAcc = 0;
    return YX_OK;
}

} // namespace yx::tif
