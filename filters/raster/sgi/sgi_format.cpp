// SGI header check and the run-length packets of one channel row: a run
// packet is a count (1..127) and the byte; a literal packet is 0x80 + n and n
// bytes.
#include "flt_io.h"
#include "sgi_internal.h"

namespace yx::sgi {

using namespace yx::flt;

// Validates an SGI header and packs channel rows into run-length packets. ParseHeader reads
// big-endian fields from a buffer that must hold at least 108 bytes; it fills the header record as
// it goes, so the record counts only when YX_OK comes back. EncodeRow scans a row once, sending
// runs straight to the output and collecting other bytes in Packets until a run of three or the
// row's end forces them out.
int ParseHeader(const uint8_t *b, Header &hd) {
    if (Be16(b) != kMagic) return YX_ERR_FORMAT;
    if (b[2] > 1 || b[3] < 1 || b[3] > 2) return YX_ERR_FORMAT;
    const uint16_t dim = Be16(b + 4);
    if (dim < 1 || dim > 3 || b[107] > 3) return YX_ERR_FORMAT;
    hd.nStorage = b[2];
    hd.nBytes = b[3];
    hd.nWidth = Be16(b + 6);
    hd.nHeight = Be16(b + 8);
    hd.nChannels = Be16(b + 10);
    if (hd.nWidth == 0 || hd.nHeight == 0 || hd.nChannels == 0 || hd.nChannels > 8) return YX_ERR_FORMAT;
    if (CheckImageSize(hd.nWidth, hd.nHeight, static_cast<int>(hd.nChannels * 8)) != YX_OK) return YX_ERR_FORMAT;
    return YX_OK;
}

namespace {

struct Packets {
    std::vector<uint8_t> &out;
    std::vector<uint8_t> lits;
    void Run(unsigned k, uint8_t v) {
        out.push_back(static_cast<uint8_t>(k));
        out.push_back(v);
    }
    // Splits long stretches into packets of at most 127 bytes: 130 literals become 0xFF with 127
    // bytes, then 0x83 with 3.
    void FlushLiterals() {
        size_t at = 0;
        while (at < lits.size()) {
            const size_t n = lits.size() - at < 127 ? lits.size() - at : 127;
            out.push_back(static_cast<uint8_t>(0x80 + n));
            out.insert(out.end(), lits.begin() + static_cast<std::ptrdiff_t>(at),
                       lits.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
        }
        lits.clear();
    }
};

} // namespace

// Appends to out without clearing it. For example, A A A B becomes 03 A 81 B, and X Y A A becomes
// one literal packet, 84 X Y A A.
void EncodeRow(const uint8_t *s, size_t w, std::vector<uint8_t> &out) {
    if (w == 0) return;
    Packets pk{out, {}};
    // bytes past the row never equal anything
    auto same = [&](size_t i, uint8_t q) { return i < w && s[i] == q; };
    unsigned k = 1; // equal bytes ending at the previous position
    for (size_t i = 1; i < w; ++i) {
        const uint8_t p = s[i - 1], q = s[i];
        if (p == q) {
            if (k == 127) {
                pk.Run(127, p);
                k = 0;
                // A byte left alone after a full run starts a literal: 128 equal bytes give a run
                // of 127 and one literal.
                if (!same(i + 1, q)) pk.lits.push_back(q);
            }
            ++k;
            continue;
        }
        if (i == 1) {
            if (!same(2, q)) {
                pk.lits.push_back(p);
                pk.lits.push_back(q);
            } else {
                pk.Run(1, p);
            }
        } else if (w - i <= 2) {
            if (k == 2) {
                // With pending literals the first byte of the pair is already among them, so only
                // an empty list needs it added twice.
                if (pk.lits.empty()) pk.lits.push_back(p);
                pk.lits.push_back(p);
                pk.lits.push_back(q);
                k = 1;
            } else {
                pk.lits.push_back(q);
            }
        } else if (same(i + 1, q) && same(i + 2, q)) {
            // Three equal bytes start here, so pending literals go out first to keep the row's
            // order.
            if (!pk.lits.empty()) {
                if (k == 2) pk.lits.push_back(p);
                pk.FlushLiterals();
                k = 1;
            }
        } else {
            if (k == 2) {
                if (pk.lits.empty()) pk.lits.push_back(p);
                pk.lits.push_back(p);
                k = 1;
            }
            pk.lits.push_back(q);
        }
        // A run ends here. The new byte q may already wait as a literal, but it is flushed later
        // and so follows the run.
        if (k > 2 || (k == 2 && pk.lits.empty())) {
            pk.Run(k, p);
            k = 1;
        }
    }
    if (!pk.lits.empty()) {
        // The row ended in a pair whose first byte is already a literal; its second byte joins it.
        if (k == 2) pk.lits.push_back(s[w - 1]);
        pk.FlushLiterals();
    } else {
        pk.Run(k, s[w - 1]);
    }
}

} // namespace yx::sgi
