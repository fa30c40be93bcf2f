// CCITT Group 3 / Group 4 encoder: packed rows to change lists to codes,
// collected in a block and written out whole.
#include "fax_internal.h"
#include "fax_tables.h"

#include <bit_reverse.h>

#include <algorithm>
#include <new>

namespace yx::fax {

namespace {

// Turns packed 1-bit rows into CCITT fax codes and hands them to a byte sink in blocks. Start()
// allocates the buffers and sets a white reference row; EncodeRow() lists the colour changes of a
// row, codes the list in one or two dimensions and swaps it in as the next reference; Finish()
// adds the end codes, if the format has them, and frees the buffers. Codes gather in a bit
// accumulator that Put() empties 16 bits at a time into the block, which Flush() writes. The first
// write failure stays in the status, and later blocks are dropped.
int WriteFile(void *user, const uint8_t *buf, uint32_t n) {
    return Y_RedirectedWrite(static_cast<YFILE>(reinterpret_cast<intptr_t>(user)), buf, n);
}

// Mode codes (value, length): pass, horizontal, then VL3 .. V0 .. VR3.
constexpr uint32_t kPass = 0x1, kPassLen = 4;
constexpr uint32_t kHorizontal = 0x1, kHorizontalLen = 3;
// Indexed by a1 - b1 + 3: a1 = 12 over b1 = 10 gives entry 5, the six bits 000011.
constexpr FaxCode kVerticalCodes[7] = {{0x2, 7}, {0x2, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x3, 6}, {0x3, 7}};

// First pixel at or after x (< w) whose value differs from colour, or w. The
// row must be readable 8 bytes past its last byte.
uint32_t NextChange(const uint8_t *row, uint32_t x, uint32_t w, int colour) {
    const uint64_t inv = colour ? ~uint64_t{0} : 0;
    // Pixels that differ become 1 bits, so the leading zero count is the distance to the change:
    // 00000111 searched in white from x = 0 gives 5.
    uint64_t v = (LoadBe64(row + (x >> 3)) ^ inv) << (x & 7);
    // The zero padding behind a row looks like a change when searching in black; min() pulls such
    // a hit back to w.
    if (v) return std::min(x + static_cast<uint32_t>(__builtin_clzll(v)), w);
    // Continues 64 pixels after the start of the byte that held x, not after x itself: 13 goes on
    // at 72.
    for (x = (x & ~7u) + 64; x < w; x += 64) {
        v = LoadBe64(row + (x >> 3)) ^ inv;
        if (v) return std::min(x + static_cast<uint32_t>(__builtin_clzll(v)), w);
    }
    return w;
}

} // namespace

// The handle itself travels as the user pointer, so nothing is allocated; the file must stay open
// until Finish() has flushed.
ByteSink FileSink(YFILE h) { return {WriteFile, reinterpret_cast<void *>(static_cast<intptr_t>(h))}; }

EncoderImpl::~EncoderImpl() { Free(); }

void EncoderImpl::Free() {
    delete[] m_out;
    delete[] m_row;
    delete[] m_ref;
    delete[] m_cur;
    m_out = m_row = nullptr;
    m_ref = m_cur = nullptr;
}

int EncoderImpl::Start(const CodingParams &p, ByteSink sink) {
    Free();
    if (p.width == 0 || p.width > kMaxWidth) {
        m_status = YX_ERR_RANGE;
        return m_status;
    }
    m_p = p;
    m_sink = sink;
    // Room for a change at every pixel plus the four sentinels that Changes() appends.
    const uint32_t lists = p.width + 8;
    m_out = new (std::nothrow) uint8_t[kOutputSize + 256];
    m_row = new (std::nothrow) uint8_t[(p.width + 7) / 8 + 8];
    m_ref = new (std::nothrow) uint32_t[lists];
    m_cur = new (std::nothrow) uint32_t[lists];
    if (!m_out || !m_row || !m_ref || !m_cur) {
        m_status = YX_ERR_NO_MEMORY;
        return m_status;
    }
    m_opos = 0;
    m_acc = 0;
    m_n = 0;
    m_rows = 0;
    m_total = 0;
    m_status = YX_OK;
    m_nref = 0;
    for (int i = 0; i < 4; ++i) m_ref[i] = p.width; // first reference row: all white
    if (!p.modifiedHuffman && (p.format == FILE_FAX_G3_1D || p.format == FILE_FAX_G3_2D))
        Put(0x0001, 16); // four fill bits and an EOL ending on a byte boundary
    return YX_OK;
}

void EncoderImpl::Flush() {
    if (!m_opos) return;
    if (m_p.lsbFirst) flt::ReverseBits(m_out, m_opos);
    if (m_status == YX_OK) {
        const int put = m_sink.write ? m_sink.write(m_sink.user, m_out, m_opos) : -1;
        if (put != static_cast<int>(m_opos)) m_status = YX_ERR_WRITE;
        else m_total += m_opos;
    }
    // Emptied even after a failed write, so that further coding cannot run past the block.
    m_opos = 0;
}

// A run of 5200 becomes two 2560 codes, then 80 as make-up entry 64 and terminating entry 16. The
// terminating code is sent even when 0 is left, since it is what ends the run.
void EncoderImpl::PutRun(int colour, uint32_t run) {
    const FaxCode *t = colour ? kBlackCodes : kWhiteCodes;
    while (run >= 2560) {
        Put(t[103].code, t[103].len);
        run -= 2560;
    }
    if (run >= 64) {
        const FaxCode &c = t[63 + run / 64];
        Put(c.code, c.len);
        run &= 63;
    }
    Put(t[run].code, t[run].len);
    if (m_opos > kRowFlushMark) Flush();
}

void EncoderImpl::PutEol(bool aligned) {
    // Fill zeros go in front so that the final 1 of the EOL closes a byte: with 3 bits pending,
    // one zero and 12 bits make 16.
    if (aligned) Put(0, (8 - (m_n + 12) % 8) % 8);
    Put(0x001, 12);
}

// The list starts from white, so even entries turn black and odd ones white: 0x3C at width 8 gives
// 2, 6, then sentinels of 8. A row that begins black has 0 as its first entry.
uint32_t EncoderImpl::Changes(const uint8_t *row) {
    const uint32_t w = m_p.width;
    const uint32_t bytes = (w + 7) / 8;
    std::memcpy(m_row, row, bytes);
    std::memset(m_row + bytes, 0, 8);
    uint32_t n = 0, x = 0;
    int colour = 0;
    for (;;) {
        x = NextChange(m_row, x, w, colour);
        if (x >= w) break;
        m_cur[n++] = x;
        colour ^= 1;
    }
    // Lets Code2D() read a2 and b2 behind the last real change without a bounds test.
    for (int i = 0; i < 4; ++i) m_cur[n + i] = w;
    return n;
}

void EncoderImpl::Code1D(uint32_t n) {
    uint32_t prev = 0;
    int colour = 0;
    for (uint32_t i = 0; i < n; ++i) {
        PutRun(colour, m_cur[i] - prev);
        prev = m_cur[i];
        colour ^= 1;
    }
    PutRun(colour, m_p.width - prev);
}

// The modes tested in this order: vertical when a1 lies within 3 of b1,
// else pass when b2 lies left of a1, else horizontal.
void EncoderImpl::Code2D(uint32_t) {
    const uint32_t w = m_p.width;
    const uint32_t *ref = m_ref, *cur = m_cur;
    uint32_t a0 = 0, ai = 0, bi = 0;
    int colour = 0;
    bool start = true;
    for (;;) {
        // At the start a change at pixel 0 still counts as b1; later b1 must lie right of a0.
        // Steps of two keep the direction of the change, and the sentinels end the loop because a0
        // < w here.
        if (!start)
            while (ref[bi] <= a0) bi += 2;
        const uint32_t a1 = cur[ai], b1 = ref[bi];
        const int64_t d = static_cast<int64_t>(a1) - b1;
        if (d >= -3 && d <= 3) {
            const FaxCode &c = kVerticalCodes[d + 3];
            Put(c.code, c.len);
            a0 = a1;
            colour ^= 1;
            ++ai;
            // The colour has flipped, so bi must change parity. It steps back because the entry
            // before may already lie right of the new a0.
            bi = bi ? bi - 1 : 1;
        } else if (ref[bi + 1] < a1) {
            Put(kPass, kPassLen);
            a0 = ref[bi + 1];
            bi += 2;
        } else {
            const uint32_t a2 = cur[ai + 1];
            Put(kHorizontal, kHorizontalLen);
            PutRun(colour, a1 - a0);
            PutRun(colour ^ 1, a2 - a1);
            a0 = a2;
            ai += 2;
        }
        start = false;
        if (a0 >= w) break;
        if (m_opos > kRowFlushMark) Flush();
    }
}

int EncoderImpl::EncodeRow(const uint8_t *row) {
    if (!m_out) return m_status == YX_OK ? YX_ERR_NO_MEMORY : m_status;
    if (m_opos > kFlushMark) Flush();
    const uint32_t n = Changes(row);
    if (m_p.modifiedHuffman) {
        Code1D(n);
        if (m_n % 8) Put(0, 8 - m_n % 8);
    } else if (m_p.format == FILE_FAX_G3_1D) {
        Code1D(n);
        PutEol(true);
    } else if (m_p.format == FILE_FAX_G3_2D) {
        // Rows 0, 4, 8 and so on are coded alone with tag bit 1, the others against the row before
        // with tag bit 0.
        const bool oneD = m_rows % 4 == 0; // K factor 4
        Put(oneD ? 1 : 0, 1);
        if (oneD) Code1D(n);
        else Code2D(n);
        PutEol(true);
    } else {
        Code2D(n);
    }
    std::swap(m_ref, m_cur);
    m_nref = n;
    ++m_rows;
    return m_status;
}

int EncoderImpl::Finish() {
    if (m_out) {
        if (m_p.modifiedHuffman) {
            // rows already end on byte boundaries
        } else if (m_p.format == FILE_FAX_G3_1D || m_p.format == FILE_FAX_G3_2D) {
            PutEol(true);
            PutEol(true);
        } else {
            Put(0x001, 12); // EOFB
            Put(0x001, 12);
        }
        // Modified Huffman rows leave 0 or 8 bits pending, so an odd last byte goes out alone,
        // without padding to 16 bits.
        if (m_n == 8 && m_p.modifiedHuffman) {
            m_out[m_opos++] = static_cast<uint8_t>(m_acc);
            m_n = 0;
        } else if (m_n > 0) {
            Put(0, 16 - m_n); // one whole 16-bit unit
        }
        Flush();
    }
    Free();
    return m_status;
}

// ---- the interface of fax_codec.h ----------------------------------------------------

Encoder::Encoder() : m_impl(new (std::nothrow) EncoderImpl) {}
Encoder::~Encoder() = default;

int Encoder::StartFile(const CodingParams &p, YFILE h) {
    if (!m_impl) return YX_ERR_NO_MEMORY;
    return m_impl->Start(p, FileSink(h));
}

int Encoder::StartSink(const CodingParams &p, ByteSink sink) {
    if (!m_impl) return YX_ERR_NO_MEMORY;
    return m_impl->Start(p, sink);
}

int Encoder::EncodeRow(const uint8_t *row) { return m_impl ? m_impl->EncodeRow(row) : YX_ERR_NO_MEMORY; }

int Encoder::Finish() { return m_impl ? m_impl->Finish() : YX_ERR_NO_MEMORY; }

uint32_t Encoder::Total() const { return m_impl ? m_impl->Total() : 0; }

int EncodeFromPacked(const CodingParams &p, const uint8_t *rows, size_t stride, int nRows, ByteSink sink) {
    Encoder e;
    int s = e.StartSink(p, sink);
    if (s != YX_OK) {
        e.Finish();
        return s;
    }
    for (int y = 0; y < nRows && s == YX_OK; ++y) s = e.EncodeRow(rows + static_cast<size_t>(y) * stride);
    // Runs after a failed row too, to free the buffers; the row's error wins over the result of
    // Finish().
    const int f = e.Finish();
    return s != YX_OK ? s : f;
}

} // namespace yx::fax
