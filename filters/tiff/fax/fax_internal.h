// Inside of the CCITT coder: the decoder and encoder states behind
// fax_codec.h, and what the raw and tiled entry points of yxffax use of them.
#pragma once

#include "fax_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace yx::fax {

constexpr uint32_t kInputSize = 65000;   // input block
constexpr uint32_t kInputPad = 16;       // zero bytes kept behind the data
constexpr uint32_t kOutputSize = 65000;  // encoder output block
constexpr uint32_t kFlushMark = 49000;   // written out between rows past this
constexpr uint32_t kRowFlushMark = 64000; // ... and inside a row past this
constexpr uint32_t kScanMaxWidth = 32000; // width scan gives up above this

// Status of a fault inside a coding step (the coder's own bounds).
constexpr int kFaultStatus = -149;

inline bool IsOneDimensional(int format) {
    return format == FILE_FAX_G3_1D || format == FILE_FAX_G3_2D || format == FILE_ICA_IBM_MMR;
}

inline uint64_t LoadBe64(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

// The next bits of the coded data, most significant first, in a 64-bit
// accumulator refilled from a block buffer. Behind the data the buffer holds
// zero bytes; bits taken from there count as padding, and taking more bits
// than the data holds (bits < pad) is the end of the data.
struct BitReader {
    uint64_t acc = 0;
    int bits = 0;   // valid bits in acc
    int pad = 0;    // padding bits appended since the data ended
    uint32_t pos = 0; // next byte of buf to load
    uint32_t len = 0; // valid bytes in buf
    uint8_t *buf = nullptr;

    uint32_t Peek(int n) const { return static_cast<uint32_t>(acc >> (64 - n)); }
    void Skip(int n) {
        acc <<= n;
        bits -= n;
    }
    bool Overrun() const { return bits < pad; }
};

class DecoderImpl {
public:
    DecoderImpl() = default;
    ~DecoderImpl();
    DecoderImpl(const DecoderImpl &) = delete;
    DecoderImpl &operator=(const DecoderImpl &) = delete;

    // width 0 is allowed only for the width scan.
    int Start(const CodingParams &p, ByteSource src, bool allowZeroWidth = false);
    int DecodeRuns(uint8_t *out, size_t nBytes, int nRows);
    int DecodePacked(uint8_t *out, size_t stride, int nRows);
    // Format detection: decodes 1-D rows of unknown width; answers the rows
    // found (0 when a row grows past kScanMaxWidth) and sets Width().
    int ScanRows();
    // Rows of the last scan as long as the measured width.
    int FullRows() const { return m_fullRows; }

    uint32_t Width() const { return m_width; }
    bool Ended() const { return m_ended; }
    // The data ran out inside a row (rather than ending with a code).
    bool Starved() const { return m_starved; }
    // Frees the buffers (the decoder can be started again).
    void Free();

    // A memory block read as the coded data.
    struct MemorySource {
        const uint8_t *data;
        size_t size;
        size_t pos;
    };
    MemorySource m_mem{};

private:
    enum RowResult { kRowDone, kRowEnded, kRowStopped };
    template <class Emit> int Decode(int nRows, Emit emit);
    RowResult NextRow(bool firstOfCall);
    RowResult Row1D(BitReader &r, bool scan);
    RowResult Row2D(BitReader &r);
    RowResult Uncompressed(BitReader &r, uint32_t &a0, int &colour, uint32_t &n);
    // One run of a colour (make-up codes added up to the terminating code):
    // the run, or -1 at an EOL (skipped, with its tag bit), -2 when the data ended.
    int64_t Run(BitReader &r, int colour);
    bool SkipLeadingEols(BitReader &r);
    bool Tagged() const { return m_p.format == FILE_FAX_G3_2D || m_p.format == FILE_ICA_IBM_MMR; }
    // Skips one EOL (eight or more zeros and a one) and reads its tag bit
    // for 67 and 117. False when the data ended inside it.
    bool SkipEol(BitReader &r);
    // Makes at least n (<= 57) bits valid; past the data they are zeros.
    void Need(BitReader &r, int n) {
        if (r.bits < n) Fill(r);
    }
    void Fill(BitReader &r) {
        if (r.bits > 56) return;
        if (r.pos + 8 <= r.len) {
            r.acc |= LoadBe64(r.buf + r.pos) >> r.bits;
            r.pos += (63 - r.bits) >> 3;
            r.bits |= 56;
        } else {
            SlowFill(r);
        }
    }
    void SlowFill(BitReader &r);
    void TopUp(BitReader &r);
    bool Reserve(uint32_t width);
    // Changes stay strictly rising and inside the row, so a list never holds
    // more than width entries: a change at the place of the last one cancels
    // it (a run of 0), one at or past the edge is not kept.
    void PushChange(uint32_t x, uint32_t &n, uint32_t w) {
        if (n && m_cur[n - 1] == x) --n;
        else if (x < w) m_cur[n++] = static_cast<uint16_t>(x);
    }
    void EndRow(uint32_t n);

    CodingParams m_p{};
    ByteSource m_src{};
    BitReader m_r{};
    bool m_exhausted = false;
    bool m_ended = false;
    bool m_starved = false;
    bool m_stopped = false;
    bool m_next2D = false; // tag bit read after the last EOL (67, 117)
    bool m_mmr2D = false;  // 117: two-dimensional from here on
    bool m_scanFailed = false;
    uint32_t m_scanLength = 0; // length of the last row scanned
    int m_fullRows = 0;
    uint32_t m_width = 0;
    uint8_t *m_in = nullptr;
    // Changes of the reference row (then sentinels at the width) and of the
    // row being decoded; 16 bits hold any position, and stores to them
    // cannot alias the bit reader's fields.
    uint16_t *m_ref = nullptr;
    uint16_t *m_cur = nullptr;
    uint32_t m_cap = 0;        // entries of each change list
    uint32_t m_nref = 0;
    uint32_t m_ncur = 0;       // changes of the row just decoded
};

class EncoderImpl {
public:
    EncoderImpl() = default;
    ~EncoderImpl();
    EncoderImpl(const EncoderImpl &) = delete;
    EncoderImpl &operator=(const EncoderImpl &) = delete;

    int Start(const CodingParams &p, ByteSink sink);
    int EncodeRow(const uint8_t *row);
    int Finish();
    uint32_t Total() const { return m_total; }
    void Free();

private:
    void Put(uint32_t code, int len) {
        m_acc = (m_acc << len) | code;
        m_n += len;
        if (m_n >= 16) {
            m_n -= 16;
            m_out[m_opos] = static_cast<uint8_t>(m_acc >> (m_n + 8));
            m_out[m_opos + 1] = static_cast<uint8_t>(m_acc >> m_n);
            m_opos += 2;
        }
    }
    void PutRun(int colour, uint32_t run);
    void PutEol(bool aligned);
    void Code1D(uint32_t n);
    void Code2D(uint32_t n);
    void Flush();
    uint32_t Changes(const uint8_t *row);

    CodingParams m_p{};
    ByteSink m_sink{};
    uint8_t *m_out = nullptr;
    uint8_t *m_row = nullptr; // the row with zero padding behind it
    uint32_t *m_ref = nullptr;
    uint32_t *m_cur = nullptr;
    uint32_t m_nref = 0;
    uint32_t m_opos = 0;
    uint64_t m_acc = 0;
    int m_n = 0;
    uint32_t m_rows = 0;
    uint32_t m_total = 0;
    int m_status = 1;
};

// Byte sources and sinks over the kernel's redirected I/O.
ByteSource FileSource(YFILE h);
ByteSink FileSink(YFILE h);

// Sets bits [x0, x1) of a packed row (most significant bit first).
void SetBits(uint8_t *row, uint32_t x0, uint32_t x1);

} // namespace yx::fax
