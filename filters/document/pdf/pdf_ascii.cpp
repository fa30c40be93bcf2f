// The text encodings of PDF streams: ASCII85 and ASCIIHex.
#include "pdf_write.h"

namespace yx::pdf {

void Ascii85::Char(char c) {
    m_out.Write(&c, 1);
    ++m_written;
    if (m_line >= 72) {
        m_out.Write("\n", 1);
        ++m_written;
        m_line = 0;
    } else {
        ++m_line;
    }
}

void Ascii85::Group() {
    if (m_acc == 0) {
        Char('z');
        return;
    }
    char d[5];
    uint32_t v = m_acc;
    for (int i = 4; i >= 0; --i) {
        d[i] = static_cast<char>(v % 85 + 33);
        v /= 85;
    }
    for (char c : d) Char(c);
}

void Ascii85::Put(const uint8_t *p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        m_acc = m_acc << 8 | p[i];
        if (++m_count == 4) {
            Group();
            m_acc = 0;
            m_count = 0;
        }
    }
}

int Ascii85::Finish() {
    if (m_count > 0) {
        // a partial group is written as digits even when its bytes are zero
        uint32_t v = m_acc << (8 * (4 - m_count));
        char d[5];
        for (int i = 4; i >= 0; --i) {
            d[i] = static_cast<char>(v % 85 + 33);
            v /= 85;
        }
        for (int i = 0; i <= m_count; ++i) Char(d[i]);
        m_count = 0;
        m_acc = 0;
    }
    if (m_line + 2 > 72) {
        m_out.Write("\n", 1);
        ++m_written;
        m_line = 0;
    }
    m_out.Write("~>\n", 3);
    m_written += 3;
    return m_out.Status();
}

void HexDigits(const uint8_t *p, size_t n, char *dst) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; ++i) {
        dst[2 * i] = kDigits[p[i] >> 4];
        dst[2 * i + 1] = kDigits[p[i] & 15];
    }
}

int HexBuffer(PdfOut &out, const uint8_t *p, size_t n) {
    char piece[2048];
    for (size_t at = 0; at < n; at += 1024) {
        const size_t k = n - at < 1024 ? n - at : 1024;
        HexDigits(p + at, k, piece);
        if (out.Write(piece, 2 * k) != YX_OK) break;
    }
    return out.Status();
}

} // namespace yx::pdf
