// CCITT Group 3 / Group 4 decoder: coded bytes to change lists, handed out as
// run-length rows (the kernel's compressed-row form) or packed rows.
#include "fax_internal.h"
#include "fax_tables.h"

#include <bit_reverse.h>

#include <algorithm>
#include <new>

namespace yx::fax {

namespace {

// The handle travels inside the user pointer, packed by FileSource below, so no object has to
// outlive the source.
int ReadFile(void *user, uint8_t *buf, uint32_t n) {
    return Y_RedirectedRead(static_cast<YFILE>(reinterpret_cast<intptr_t>(user)), buf, n);
}

// Hands out at most what is left of the block. At its end k is 0, which Start and TopUp take as
// the end of the data; a null block of size 0 ends the same way without reaching memcpy.
int ReadMemory(void *user, uint8_t *buf, uint32_t n) {
    auto *m = static_cast<DecoderImpl::MemorySource *>(user);
    const size_t k = std::min<size_t>(n, m->size - m->pos);
    if (k) std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return static_cast<int>(k);
}

// Vertical offsets of the modes kModeV0 .. kModeVL3.
constexpr int kVertical[12] = {0, 0, 0, 0, 1, 2, 3, -1, -2, -3, 0, 0};

} // namespace

ByteSource FileSource(YFILE h) { return {ReadFile, reinterpret_cast<void *>(static_cast<intptr_t>(h))}; }

// Blackens pixels x0 up to but not including x1 by OR, so bits already set stay. With x0 = 3 and
// x1 = 13, byte 0 gets 0x1F (pixels 3 to 7) and byte 1 gets 0xF8 (pixels 8 to 12).
void SetBits(uint8_t *row, uint32_t x0, uint32_t x1) {
    if (x0 >= x1) return;
    const uint32_t b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
    const uint8_t m0 = static_cast<uint8_t>(0xFFu >> (x0 & 7));
    const uint8_t m1 = static_cast<uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));
    if (b0 == b1) {
        row[b0] |= m0 & m1;
    } else {
        row[b0] |= m0;
        if (b1 > b0 + 1) std::memset(row + b0 + 1, 0xFF, b1 - b0 - 1);
        row[b1] |= m1;
    }
}

DecoderImpl::~DecoderImpl() { Free(); }

void DecoderImpl::Free() {
    delete[] m_in;
    delete[] m_ref;
    delete[] m_cur;
    m_in = nullptr;
    m_ref = m_cur = nullptr;
    m_cap = 0;
}

bool DecoderImpl::Reserve(uint32_t width) {
    // Never smaller than kScanMaxWidth, so ScanRows can widen m_width row by row without
    // reallocating. The 8 spare entries hold the four width entries that EndRow puts after the
    // last change.
    const uint32_t need = std::max(width, kScanMaxWidth) + 8;
    if (m_cap >= need) return true;
    delete[] m_ref;
    delete[] m_cur;
    m_ref = new (std::nothrow) uint16_t[need];
    m_cur = new (std::nothrow) uint16_t[need];
    if (!m_ref || !m_cur) {
        // One of the two may have succeeded. Both go, and the capacity drops to 0, so that a later
        // call starts over and Free finds only null pointers.
        delete[] m_ref;
        delete[] m_cur;
        m_ref = m_cur = nullptr;
        m_cap = 0;
        return false;
    }
    m_cap = need;
    return true;
}

// Resets all row state but keeps the buffers, so one decoder can run strip after strip. It also
// reads the first block, so the source must be ready before the call.
int DecoderImpl::Start(const CodingParams &p, ByteSource src, bool allowZeroWidth) {
    if (p.width > kMaxWidth || (p.width == 0 && !allowZeroWidth)) return YX_ERR_RANGE;
    if (!m_in) m_in = new (std::nothrow) uint8_t[kInputSize + kInputPad];
    if (!m_in || !Reserve(p.width)) return YX_ERR_NO_MEMORY;
    m_p = p;
    m_src = src;
    m_width = p.width;
    m_exhausted = m_ended = m_stopped = m_next2D = m_mmr2D = m_scanFailed = m_starved = false;
    m_nref = m_ncur = 0;
    // A reference row without changes is just the closing entries, so Row2D finds both b1 and b2
    // at the right edge.
    for (int i = 0; i < 4; ++i) m_ref[i] = static_cast<uint16_t>(m_width); // first reference row: all white
    m_r = BitReader{};
    m_r.buf = m_in;
    const int got = src.read ? src.read(src.user, m_in, kInputSize) : 0;
    m_r.len = got > 0 ? static_cast<uint32_t>(got) : 0;
    std::memset(m_in + m_r.len, 0, kInputPad);
    // Bytes are turned once as they arrive; everything after this reads most significant bit first
    // and needs no second set of tables.
    if (m_p.lsbFirst) flt::ReverseBits(m_in, m_r.len);
    // With no data at all, Decode goes straight to white rows.
    if (got <= 0) m_exhausted = m_ended = m_starved = true;
    return YX_OK;
}

// Moves the unread bytes to the front and tops the block up with one read.
void DecoderImpl::TopUp(BitReader &r) {
    // The tail was bit-reversed when it was read, so only the new bytes are reversed below. A
    // short read is not the end of the data; only a count of 0 or less is.
    const uint32_t tail = r.len - r.pos;
    if (r.pos) std::memmove(r.buf, r.buf + r.pos, tail);
    r.pos = 0;
    r.len = tail;
    const int got = m_src.read ? m_src.read(m_src.user, r.buf + tail, kInputSize - tail) : 0;
    if (got <= 0) {
        m_exhausted = true;
    } else {
        if (m_p.lsbFirst) flt::ReverseBits(r.buf + tail, static_cast<uint32_t>(got));
        r.len += static_cast<uint32_t>(got);
    }
    std::memset(r.buf + r.len, 0, kInputPad);
}

// Leaves more than 56 bits in the accumulator, with zeros standing in once the data is out.
void DecoderImpl::SlowFill(BitReader &r) {
    for (;;) {
        if (!m_exhausted && r.pos + 8 > r.len) TopUp(r);
        if (r.pos + 8 <= r.len) {
            // Loads 64 bits but counts whole bytes only. With 20 bits held, pos moves by 43 >> 3 =
            // 5 bytes and bits becomes 20 | 56 = 60. Stray bits below the count belong to the next
            // byte, so OR-ing that byte in again later changes nothing.
            r.acc |= LoadBe64(r.buf + r.pos) >> r.bits;
            r.pos += (63 - r.bits) >> 3;
            r.bits |= 56;
            return;
        }
        // Fewer than 8 bytes are left in the block, so they go in one at a time.
        while (r.bits <= 56 && r.pos < r.len) {
            r.acc |= static_cast<uint64_t>(r.buf[r.pos++]) << (56 - r.bits);
            r.bits += 8;
        }
        if (r.bits > 56) return;
        if (m_exhausted) {
            // The zeros made up past the end are counted in pad, which lets a row that used them
            // be told from one that ended within the data.
            while (r.bits <= 56) {
                r.bits += 8;
                r.pad += 8;
            }
            return;
        }
    }
}

// Drops zero bits up to and including the next 1, however long the fill is, then reads the tag bit
// if the format has one. Answers false when the data runs out first.
bool DecoderImpl::SkipEol(BitReader &r) {
    for (;;) {
        Fill(r);
        if (r.Overrun()) return false;
        // Bits below the count may already hold part of the next byte (see SlowFill), so they are
        // masked off before the search for a 1.
        const uint64_t v = r.acc & (~uint64_t{0} << (64 - r.bits));
        if (v == 0) { // all zeros: fill
            r.acc = 0;
            r.bits = 0;
            continue;
        }
        // For a plain EOL of eleven zeros and a 1, clz gives 11 and k is 12, the whole code.
        const int k = __builtin_clzll(v) + 1;
        // Shifting a 64-bit value by 64 is undefined in C++, so a 1 in the very last bit empties
        // the accumulator by hand.
        if (k == 64) {
            r.acc = 0;
            r.bits -= 64;
        } else {
            r.Skip(k);
        }
        break;
    }
    if (Tagged()) {
        Need(r, 1);
        // A tag of 1 announces a 1-D row, 0 a 2-D row. The answer stays in m_next2D until NextRow
        // or ScanRows picks it up.
        m_next2D = r.Peek(1) == 0;
        r.Skip(1);
    }
    return !r.Overrun();
}

bool DecoderImpl::SkipLeadingEols(BitReader &r) {
    for (;;) {
        Need(r, 16);
        if (r.Overrun()) return false;
        // No run code starts with eight zeros, so they can only be fill or an EOL. Several EOLs in
        // a row are all passed over, and the tag of the last one counts.
        if (r.Peek(8) != 0) return true;
        if (!SkipEol(r)) return false;
    }
}

// Answers one whole run: make-up codes (multiples of 64) are added until a code below 64 closes
// it, so 200 arrives as 192 and then 8. When an EOL stands where a code should be, it is consumed
// and the answer is -1, dropping any make-up codes already added; -2 means the data ran out.
int64_t DecoderImpl::Run(BitReader &r, int colour) {
    uint32_t run = 0;
    for (;;) {
        Need(r, 16);
        // An entry holds the code length above bit 12 and the run in the low 12 bits; 0 marks bits
        // that form no run code.
        const uint32_t e = colour ? kBlackLookup[r.Peek(13)] : kWhiteLookup[r.Peek(12)];
        if (e == 0) return SkipEol(r) ? -1 : -2;
        r.Skip(static_cast<int>(e >> 12));
        run += e & 0xFFF;
        if ((e & 0xFFF) < 64) return run;
    }
}

DecoderImpl::RowResult DecoderImpl::Row1D(BitReader &r, bool scan) {
    // A scan does not know the width yet, so the limit lies beyond the longest row it accepts and
    // only an EOL can end a row.
    const uint32_t w = scan ? kScanMaxWidth + 1 : m_width;
    uint32_t a0 = 0, n = 0;
    int colour = 0;
    bool past = false;
    for (;;) {
        const int64_t run = Run(r, colour);
        if (run == -2) return kRowEnded;
        if (run == -1) { // EOL inside the row: the run in progress goes to the edge
            if (scan) {
                // A change at the row's last position is its right edge, not a colour change. Rows
                // of known width do not store it either.
                if (n && m_cur[n - 1] == a0) --n;
                m_scanLength = a0;
            }
            break;
        }
        // The cap keeps the position bounded while an overlong row is read on to its EOL; it stays
        // above any legal width, so the row still counts as past the edge.
        a0 = static_cast<uint32_t>(std::min<int64_t>(a0 + run, int64_t{kMaxWidth} * 2));
        if (scan) {
            if (a0 > kScanMaxWidth) {
                m_scanFailed = true;
                return kRowStopped;
            }
            if (a0 > m_width) m_width = a0;
            PushChange(a0, n, w);
            colour ^= 1;
            continue;
        }
        if (a0 < w) {
            if (!past) PushChange(a0, n, w);
            colour ^= 1;
            continue;
        }
        // Exactly at the edge the row is complete, and the edge itself is not stored as a change.
        if (a0 == w && !past) break;
        // Past the edge: the row is cut at the edge and decoding goes on to
        // the next EOL (Modified Huffman has none: the row ends here).
        past = true;
        if (m_p.modifiedHuffman) break;
        colour ^= 1;
    }
    // A row that used made-up zeros is dropped whole; m_ncur is set for complete rows only.
    if (r.Overrun()) return kRowEnded;
    m_ncur = n;
    return kRowDone;
}

// Reads uncompressed pixels from a0 on, adding changes to the row in progress. On kRowDone, a0,
// colour and n describe where normal coding resumes.
DecoderImpl::RowResult DecoderImpl::Uncompressed(BitReader &r, uint32_t &a0, int &colour, uint32_t &n) {
    const uint32_t w = m_width;
    uint32_t x = a0;
    int pc = colour; // colour of the last pixel
    // Appends white pixels and then perhaps one black one. A change is stored only when the colour
    // differs from the last pixel's, and x never passes the edge.
    auto pixels = [&](uint32_t whites, bool black) {
        if (whites) {
            if (pc) PushChange(x, n, w), pc = 0;
            x = std::min(x + whites, w);
        }
        if (black) {
            if (!pc) PushChange(x, n, w), pc = 1;
            x = std::min(x + 1, w);
        }
    };
    for (;;) {
        Need(r, 16);
        if (r.Overrun()) return kRowEnded;
        const uint32_t v = r.Peek(12);
        // Leading zeros within the 12 bits select the pattern: 0001 gives z = 3, three whites and
        // a black, in 4 bits.
        const int z = v ? __builtin_clz(v) - 20 : 12;
        if (z <= 4) {
            r.Skip(z + 1);
            pixels(static_cast<uint32_t>(z), true);
        } else if (z == 5) {
            r.Skip(6);
            pixels(5, false);
        } else if (z <= 10) { // exit, then the colour of the next run
            // Six to ten zeros carry z - 6 trailing whites: 00000001 gives z = 7, so one white,
            // and the bit after it is the colour tag.
            r.Skip(z + 1);
            pixels(static_cast<uint32_t>(z - 6), false);
            Need(r, 1);
            const int t = static_cast<int>(r.Peek(1));
            r.Skip(1);
            // Row2D reads the colour from the parity of n, so a switch of colour has to be stored
            // even though no pixel of it has been seen yet.
            if (t != pc) PushChange(x, n, w);
            colour = t;
            a0 = x;
            return kRowDone;
        } else {
            return kRowEnded;
        }
    }
}

// The colour at a0 is the parity of the change count (cancelled changes
// included), so it is not kept apart. a0 starts at -1, left of the row.
DecoderImpl::RowResult DecoderImpl::Row2D(BitReader &r) {
    const int32_t w = static_cast<int32_t>(m_width);
    const uint16_t *ref = m_ref;
    uint16_t *cur = m_cur;
    // Even entries of ref turn black and odd ones turn white, so bi has the same parity as n, and
    // steps of 2 look only at changes of the right kind. The width entries after the list stop
    // such a search while a0 is inside the row.
    uint32_t n = 0, bi = 0;
    // From -1, a reference change at pixel 0 still lies to the right of a0 and can serve as b1.
    int32_t a0 = -1;
    for (;;) {
        while (static_cast<int32_t>(ref[bi]) <= a0) bi += 2;
        Need(r, 16);
        // the vertical modes run from registers: the common path
        uint64_t acc = r.acc;
        // Seven bits decide any mode; the entry keeps the mode in its low 4 bits and the code
        // length above them.
        uint32_t m = kModeLookup[acc >> 57];
        uint32_t mode = m & 15;
        // One unsigned comparison covers both ends of the range, as modes below kModeV0 wrap to
        // large values.
        if (mode - kModeV0 <= kModeVL3 - kModeV0) {
            int bits = r.bits;
            do {
                const int len = static_cast<int>(m >> 4);
                acc <<= len;
                bits -= len;
                int32_t a1 = ref[bi] + kVertical[mode];
                const int32_t lo = a0 < 0 ? 0 : a0;
                // Damaged data can point left of a0; clamping keeps the change list from running
                // backwards.
                if (a1 < lo) a1 = lo;
                if (a1 >= w) {
                    a0 = w;
                    break;
                }
                if (n && cur[n - 1] == a1) --n; // a run of 0 cancels the change before
                else cur[n++] = static_cast<uint16_t>(a1);
                a0 = a1;
                // The colour flips, so the parity of bi must too. It steps back rather than on
                // because a left shift can leave an earlier change ahead: with ref = {10, 12},
                // three left of 12 is 9, and the next b1 is 10 at index 0.
                bi = bi ? bi - 1 : 1;
                while (static_cast<int32_t>(ref[bi]) <= a0) bi += 2;
                if (bits < 16) break;
                m = kModeLookup[acc >> 57];
                mode = m & 15;
            } while (mode - kModeV0 <= kModeVL3 - kModeV0);
            // The other modes and Need work on r, so the local copies must be stored before
            // leaving the fast path.
            r.acc = acc;
            r.bits = bits;
            if (a0 >= w) break;
            continue;
        }
        if (mode == kModePass) {
            r.Skip(4);
            // Pass moves a0 to b2 and stores no change: the colour runs on, and bi keeps its
            // parity.
            a0 = ref[bi + 1];
            bi += 2;
        } else if (mode == kModeHorizontal) {
            r.Skip(3);
            // Two runs follow, the first in the colour at a0. At the row start, white 5 and black
            // 3 store changes 5 and 8 and leave a0 at 8; two changes keep the parity, so bi
            // remains valid.
            const int colour = static_cast<int>(n & 1);
            const uint32_t base = a0 < 0 ? 0 : static_cast<uint32_t>(a0);
            const int64_t r1 = Run(r, colour);
            if (r1 == -2) return kRowEnded;
            // An EOL in place of a run ends the row with the changes found so far, and the last
            // colour reaches the edge.
            if (r1 == -1) break;
            const int64_t r2 = Run(r, colour ^ 1);
            if (r2 == -2) return kRowEnded;
            const uint32_t a1 = static_cast<uint32_t>(std::min<int64_t>(base + r1, w));
            PushChange(a1, n, static_cast<uint32_t>(w));
            if (r2 == -1) break;
            const uint32_t a2 = static_cast<uint32_t>(std::min<int64_t>(a1 + r2, w));
            PushChange(a2, n, static_cast<uint32_t>(w));
            a0 = static_cast<int32_t>(a2);
        } else if (mode == kModeExtension) {
            // 0000001111 is the one extension understood here, uncompressed mode.
            if (r.Peek(10) != 0x0F) return kRowStopped; // unknown extension: stop here
            r.Skip(10);
            uint32_t x = a0 < 0 ? 0 : static_cast<uint32_t>(a0);
            int colour = static_cast<int>(n & 1);
            const RowResult u = Uncompressed(r, x, colour, n);
            if (u != kRowDone) return u;
            a0 = static_cast<int32_t>(x);
            if (a0 >= w) break;
            bi = n & 1; // b1 again from the left, of the colour now at a0
            continue;
        } else { // seven zeros: EOL, EOFB or damage
            return kRowEnded;
        }
        if (a0 >= w) break;
    }
    if (r.Overrun()) return kRowEnded;
    m_ncur = n;
    return kRowDone;
}

// Picks the row coding from the format and the last tag bit, and decodes one row into m_cur. The
// reader is worked on as a local copy and stored back whatever the result.
DecoderImpl::RowResult DecoderImpl::NextRow(bool firstOfCall) {
    BitReader r = m_r;
    RowResult res;
    if (m_p.modifiedHuffman || IsOneDimensional(m_p.format)) {
        // Refills add whole bytes, so bits modulo 8 is what remains of the current byte: with 61
        // bits held, 5 are skipped.
        if (m_p.modifiedHuffman) r.Skip(r.bits & 7); // rows start on a byte boundary
        // Once such a page has turned 2-D its rows follow each other without an EOL search, except
        // that the first row of each Decode call looks for one again.
        if (m_mmr2D && !firstOfCall) {
            res = Row2D(r);
        } else if (!SkipLeadingEols(r)) {
            res = kRowEnded;
        } else if (Tagged() && m_next2D) {
            res = Row2D(r);
            if (m_p.format == FILE_ICA_IBM_MMR) m_mmr2D = true;
            else m_next2D = false;
        } else {
            res = Row1D(r, false);
        }
    } else {
        res = Row2D(r);
    }
    // a row that runs into the zeros past the data was cut, not ended by a code
    if (res == kRowEnded && r.Overrun()) m_starved = true;
    m_r = r;
    return res;
}

// The finished row becomes the reference and the old reference is overwritten next. The four width
// entries let Row2D look past the last change without a bounds check.
void DecoderImpl::EndRow(uint32_t n) {
    std::swap(m_ref, m_cur);
    m_nref = n;
    for (int i = 0; i < 4; ++i) m_ref[n + i] = static_cast<uint16_t>(m_width);
}

// The loop behind both output forms. Row errors never reach the caller: an ended page goes on in
// white, and a stopped one answers fewer rows.
template <class Emit> int DecoderImpl::Decode(int nRows, Emit emit) {
    int rows = 0;
    while (rows < nRows && emit.Room()) {
        if (m_ended) {
            emit.White(m_width);
            ++rows;
            continue;
        }
        if (m_stopped) break;
        const RowResult res = NextRow(rows == 0);
        if (res == kRowEnded) {
            m_ended = true;
            // The row that failed is not counted; the next turn delivers it as white.
            continue;
        }
        if (res == kRowStopped) {
            m_stopped = true;
            break;
        }
        // The row must be emitted before EndRow swaps the two lists.
        emit.Row(m_cur, m_ncur, m_width);
        EndRow(m_ncur);
        ++rows;
    }
    return rows;
}

namespace {

// Room is asked once per row against the worst case, so Put and Run write without checks. They use
// memcpy because rows are multiples of 2 bytes long and a count may fall off a 4-byte boundary.
struct RunEmit {
    uint8_t *out;
    size_t left;
    uint32_t need;
    bool Room() const { return left >= need; }
    void Put(uint32_t count) {
        std::memcpy(out, &count, 4);
        out += 4;
        left -= 4;
    }
    void Run(uint32_t v) {
        const uint16_t s = static_cast<uint16_t>(v);
        std::memcpy(out, &s, 2);
        out += 2;
        left -= 2;
    }
    void White(uint32_t w) {
        Put(1);
        Run(w);
    }
    void Row(const uint16_t *c, uint32_t n, uint32_t w) {
        // n changes make n + 1 runs: changes 5 and 8 at width 20 give the count 3 and runs 5, 3,
        // 12. A row starting black has its first change at 0 and so a white run of 0.
        Put(n + 1);
        uint32_t prev = 0;
        for (uint32_t i = 0; i < n; ++i) {
            Run(c[i] - prev);
            prev = c[i];
        }
        Run(w - prev);
    }
};

struct PackedEmit {
    uint8_t *out;
    size_t stride;
    size_t rowBytes;
    bool Room() const { return true; }
    void White(uint32_t) {
        std::memset(out, 0, rowBytes);
        out += stride;
    }
    // Stores one 64-bit word of pixels (most significant bit first) at word
    // index k, the row's last bytes one by one.
    void Store(uint32_t k, uint64_t word) const {
        const size_t at = static_cast<size_t>(k) * 8;
        if (at + 8 <= rowBytes) {
            const uint64_t be = __builtin_bswap64(word);
            std::memcpy(out + at, &be, 8);
        } else {
            // At width 100 a row has 13 bytes, so word 1 stores just bytes 8 to 12 and the memory
            // after the row is left alone.
            for (size_t i = at; i < rowBytes; ++i, word <<= 8) out[i] = static_cast<uint8_t>(word >> 56);
        }
    }
    // Black spans gathered into whole words, written once each, left to right.
    void Row(const uint16_t *c, uint32_t n, uint32_t w) {
        // Words without black are never stored, so they must be white beforehand.
        std::memset(out, 0, rowBytes);
        uint64_t word = 0;
        uint32_t k = 0; // index of the word being gathered
        for (uint32_t i = 0; i < n; i += 2) {
            // Changes pair up as the start and end of a black span; an unpaired last one runs to
            // the edge.
            const uint32_t x0 = c[i], x1 = i + 1 < n ? c[i + 1] : w;
            if (x1 <= x0) continue;
            const uint32_t k0 = x0 >> 6, k1 = (x1 - 1) >> 6;
            if (k0 != k) {
                if (word) Store(k, word);
                k = k0;
                word = 0;
            }
            // For a span from 60 to 130, head is the last 4 bits of word 0, word 1 is filled
            // whole, and tail is the top 2 bits of word 2, kept back because the next span may
            // share that word.
            const uint64_t head = ~uint64_t{0} >> (x0 & 63);
            const uint64_t tail = ~uint64_t{0} << (63 - ((x1 - 1) & 63));
            if (k0 == k1) {
                word |= head & tail;
            } else {
                Store(k, word | head);
                for (uint32_t j = k0 + 1; j < k1; ++j) Store(j, ~uint64_t{0});
                k = k1;
                word = tail;
            }
        }
        if (word) Store(k, word);
        out += stride;
    }
};

} // namespace

int DecoderImpl::DecodeRuns(uint8_t *out, size_t nBytes, int nRows) {
    if (!m_in) return 0;
    return Decode(nRows, RunEmit{out, nBytes, static_cast<uint32_t>(RunRowBytes(m_width))});
}

int DecoderImpl::DecodePacked(uint8_t *out, size_t stride, int nRows) {
    if (!m_in) return YX_ERR_NO_MEMORY;
    const size_t rowBytes = (m_width + 7) / 8;
    const int rows = Decode(nRows, PackedEmit{out, stride, rowBytes});
    // Rows not reached because of an unknown extension are cleared, so the caller never sees old
    // memory in them.
    for (int y = rows; y < nRows; ++y) std::memset(out + static_cast<size_t>(y) * stride, 0, rowBytes);
    return rows;
}

// Measures data of unknown width: answers the row count and leaves the widest row in m_width. It
// uses up the input, so decoding the rows afterwards takes a new Start.
int DecoderImpl::ScanRows() {
    int rows = 0;
    m_width = 0;
    m_fullRows = 0;
    for (;;) {
        const uint32_t before = m_width;
        BitReader r = m_r;
        RowResult res;
        bool twoD = false;
        if (!SkipLeadingEols(r)) {
            res = kRowEnded;
        } else if (Tagged() && m_next2D) {
            twoD = true;
            // A 2-D row needs a known width, so a page that opens with one stops the scan.
            res = m_width ? Row2D(r) : kRowStopped;
            m_next2D = false;
        } else {
            m_scanLength = 0;
            res = Row1D(r, true);
        }
        m_r = r;
        if (res != kRowDone) break;
        ++rows;
        // m_fullRows counts rows of the final width: lengths 100, 100, 120, 120 give 1, 2, 1, 2. A
        // 2-D row is decoded against the current width and so counts as full.
        if (m_width > before) m_fullRows = 1; // the rows before were shorter
        else if (twoD || m_scanLength == m_width) ++m_fullRows;
        EndRow(m_ncur);
    }
    if (m_scanFailed) return 0;
    m_ended = true;
    return rows;
}

// ---- the interface of fax_codec.h ----------------------------------------------------

Decoder::Decoder() : m_impl(new (std::nothrow) DecoderImpl) {}
// Defined here because the header only declares DecoderImpl, and unique_ptr needs the complete
// type to delete it.
Decoder::~Decoder() = default;

int Decoder::StartFile(const CodingParams &p, YFILE h) {
    if (!m_impl) return YX_ERR_NO_MEMORY;
    return m_impl->Start(p, FileSource(h));
}

int Decoder::StartMemory(const CodingParams &p, const uint8_t *data, size_t size) {
    if (!m_impl) return YX_ERR_NO_MEMORY;
    // Set before Start, which already reads the first block through it. It lives in the
    // implementation object because the source keeps a pointer to it between calls.
    m_impl->m_mem = {data, data ? size : 0, 0};
    return m_impl->Start(p, ByteSource{ReadMemory, &m_impl->m_mem});
}

int Decoder::StartSource(const CodingParams &p, ByteSource src) {
    if (!m_impl) return YX_ERR_NO_MEMORY;
    return m_impl->Start(p, src);
}

int Decoder::DecodeRuns(uint8_t *out, size_t nBytes, int nRows) {
    return m_impl ? m_impl->DecodeRuns(out, nBytes, nRows) : 0;
}

int Decoder::DecodePacked(uint8_t *out, size_t stride, int nRows) {
    return m_impl ? m_impl->DecodePacked(out, stride, nRows) : YX_ERR_NO_MEMORY;
}

// Without an implementation both state queries answer true, so a loop waiting for the end
// finishes.
bool Decoder::Ended() const { return !m_impl || m_impl->Ended(); }

bool Decoder::Starved() const { return !m_impl || m_impl->Starved(); }

int DecodeToPacked(const CodingParams &p, const uint8_t *data, size_t size, uint8_t *out, size_t stride,
                   int nRows) {
    Decoder d;
    const int s = d.StartMemory(p, data, size);
    if (s != YX_OK) return s;
    return d.DecodePacked(out, stride, nRows);
}

} // namespace yx::fax
