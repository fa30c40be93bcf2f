// MPEG-1 and MPEG-2 video decoding into frame stores.
#include "mpg_decoder.h"

#include "flt_io.h"
#include "mpg_dsp.h"
#include "mpg_vlc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace yx::mpg {

namespace {

// Two names share the value 2 because the same code means frame prediction in a frame picture and
// 16x8 prediction in a field picture. Test m_structure before comparing a motion type with either.
constexpr int kMotionField = 1, kMotionFrame = 2, kMotionDual = 3, kMotion16x8 = 2;
constexpr uint32_t kSequenceEnd = 0x1B7, kSequenceHeader = 0x1B3, kPicture = 0x100, kExtension = 0x1B5,
                   kUserData = 0x1B2, kGroup = 0x1B8, kPack = 0x1BA, kSystemEnd = 0x1B9, kVideo0 = 0x1E0;

inline int Clip255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// A residual may run from -256 to 255, one bit wider than a sample, because it is still to be
// added to a prediction or to the level 128.
inline int ClipIdct(int v) { return v < -256 ? -256 : v > 255 ? 255 : v; }
inline int16_t Saturate(int v) { return static_cast<int16_t>(v < -2048 ? -2048 : v > 2047 ? 2047 : v); }

// Cosine weights 2048 * sqrt(2) * cos(k * pi / 16) rounded to integers. The weight for k = 4 is
// exactly 2048, which is why the first and fifth inputs are simply scaled by a power of two.
constexpr int W1 = 2841, W2 = 2676, W3 = 2408, W5 = 1609, W6 = 1108, W7 = 565;

// One row of the inverse transform, in place. The result is left 8 times too large, so three
// fraction bits survive for the column pass, whose final shift removes them.
void IdctRow(int16_t *b) {
    int x1 = b[4] * 2048, x2 = b[6], x3 = b[2], x4 = b[1], x5 = b[7], x6 = b[5], x7 = b[3];
    // With nothing but the first coefficient the full sums give (b[0] * 2048 + 128) >> 8, which is
    // b[0] * 8 exactly, so the shortcut changes no result.
    if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
        const int v = b[0] * 8;
        for (int i = 0; i < 8; ++i) b[i] = static_cast<int16_t>(v);
        return;
    }
    // The 128 is half of the divisor of the final shift by 8; added once here, it rounds the eight
    // outputs.
    int x0 = b[0] * 2048 + 128;
    int x8 = W7 * (x4 + x5);
    x4 = x8 + (W1 - W7) * x4;
    x5 = x8 - (W1 + W7) * x5;
    x8 = W3 * (x6 + x7);
    x6 = x8 - (W3 - W5) * x6;
    x7 = x8 - (W3 + W5) * x7;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2);
    x2 = x1 - (W2 + W6) * x2;
    x3 = x1 + (W2 - W6) * x3;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    // 181 / 256 stands for 1 / sqrt(2). The product is taken in 64 bits because the sums are
    // already large enough that 181 times them may not fit in 32.
    x2 = static_cast<int>((181 * int64_t{x4 + x5} + 128) >> 8);
    x4 = static_cast<int>((181 * int64_t{x4 - x5} + 128) >> 8);
    b[0] = static_cast<int16_t>((x7 + x1) >> 8);
    b[1] = static_cast<int16_t>((x3 + x2) >> 8);
    b[2] = static_cast<int16_t>((x0 + x4) >> 8);
    b[3] = static_cast<int16_t>((x8 + x6) >> 8);
    b[4] = static_cast<int16_t>((x8 - x6) >> 8);
    b[5] = static_cast<int16_t>((x0 - x4) >> 8);
    b[6] = static_cast<int16_t>((x3 - x2) >> 8);
    b[7] = static_cast<int16_t>((x7 - x1) >> 8);
}

// LOW: rows 4 to 7 hold zeros, which the same sums then leave out.
template <bool LOW> void IdctCol(int16_t *b) {
    int x1 = LOW ? 0 : b[8 * 4] * 256, x2 = LOW ? 0 : b[8 * 6], x3 = b[8 * 2], x4 = b[8 * 1], x5 = LOW ? 0 : b[8 * 7],
        x6 = LOW ? 0 : b[8 * 5], x7 = b[8 * 3];
    // The same shortcut as in the row pass: (b[0] * 256 + 8192) >> 14 equals (b[0] + 32) >> 6, so
    // a flat column comes out identical either way.
    if (!(x1 | x2 | x3 | x4 | x5 | x6 | x7)) {
        const int v = ClipIdct((b[0] + 32) >> 6);
        for (int i = 0; i < 8; ++i) b[8 * i] = static_cast<int16_t>(v);
        return;
    }
    // The first term is scaled by 256, not 2048, to leave headroom for the enlarged row results.
    // The weighted terms below are shifted down by 3 to meet that scale, and 8192 rounds the last
    // shift by 14.
    int x0 = b[0] * 256 + 8192;
    int x8 = W7 * (x4 + x5) + 4;
    x4 = (x8 + (W1 - W7) * x4) >> 3;
    x5 = (x8 - (W1 + W7) * x5) >> 3;
    x8 = W3 * (x6 + x7) + 4;
    x6 = (x8 - (W3 - W5) * x6) >> 3;
    x7 = (x8 - (W3 + W5) * x7) >> 3;
    x8 = x0 + x1;
    x0 -= x1;
    x1 = W6 * (x3 + x2) + 4;
    x2 = (x1 - (W2 + W6) * x2) >> 3;
    x3 = (x1 + (W2 - W6) * x3) >> 3;
    x1 = x4 + x6;
    x4 -= x6;
    x6 = x5 + x7;
    x5 -= x7;
    x7 = x8 + x3;
    x8 -= x3;
    x3 = x0 + x2;
    x0 -= x2;
    x2 = static_cast<int>((181 * int64_t{x4 + x5} + 128) >> 8);
    x4 = static_cast<int>((181 * int64_t{x4 - x5} + 128) >> 8);
    b[8 * 0] = static_cast<int16_t>(ClipIdct((x7 + x1) >> 14));
    b[8 * 1] = static_cast<int16_t>(ClipIdct((x3 + x2) >> 14));
    b[8 * 2] = static_cast<int16_t>(ClipIdct((x0 + x4) >> 14));
    b[8 * 3] = static_cast<int16_t>(ClipIdct((x8 + x6) >> 14));
    b[8 * 4] = static_cast<int16_t>(ClipIdct((x8 - x6) >> 14));
    b[8 * 5] = static_cast<int16_t>(ClipIdct((x0 - x4) >> 14));
    b[8 * 6] = static_cast<int16_t>(ClipIdct((x3 - x2) >> 14));
    b[8 * 7] = static_cast<int16_t>(ClipIdct((x7 - x1) >> 14));
}

} // namespace

// Transforms one 8x8 block in place, rows first and then columns. Bit i of rows must be set if row
// i holds a nonzero value: a row without its bit is not transformed, which is exact just for
// zeros, since they transform to zeros. With rows = 0x05, rows 0 and 2 are transformed and the
// columns take the variant that does not read rows 4 to 7.
void Idct(int16_t *blk, unsigned rows) {
    for (int i = 0; i < 8; ++i)
        if (rows >> i & 1) IdctRow(blk + 8 * i);
    if (rows & 0xF0)
        for (int i = 0; i < 8; ++i) IdctCol<false>(blk + i);
    else
        for (int i = 0; i < 8; ++i) IdctCol<true>(blk + i);
}

namespace {

// A block whose reference lies wholly inside the plane: one loop per width,
// half-sample position and averaging, which the compiler turns into vector code.
template <int W, int HX, int HY, bool AVG>
void PredictInside(const uint8_t *r, int rstride, uint8_t *d, int dstride, int h) {
    for (int j = 0; j < h; ++j, r += rstride, d += dstride) {
        // Without a vertical half step the second row is the first one, so no line below the block
        // is touched. With one, h + 1 lines are read, and with a horizontal one W + 1 columns;
        // PredictBlock checks that they exist.
        const uint8_t *r1 = r + (HY ? rstride : 0);
        for (int i = 0; i < W; ++i) {
            int v;
            if (HX && HY) v = (r[i] + r[i + 1] + r1[i] + r1[i + 1] + 2) >> 2;
            else if (HX) v = (r[i] + r[i + 1] + 1) >> 1;
            else if (HY) v = (r[i] + r1[i] + 1) >> 1;
            else v = r[i];
            // Averaging mixes the new value with what the destination already holds, so an earlier
            // prediction must have been written there. Samples 10 and 13 give (10 + 13 + 1) >> 1 =
            // 12.
            d[i] = static_cast<uint8_t>(AVG ? (d[i] + v + 1) >> 1 : v);
        }
    }
}
// Whole-sample prediction without averaging is a plain copy. memcpy demands that source and
// destination rows do not overlap; a field predicted from its own frame meets this because it
// reads lines of the other parity.
template <> void PredictInside<16, 0, 0, false>(const uint8_t *r, int rstride, uint8_t *d, int dstride, int h) {
    for (int j = 0; j < h; ++j, r += rstride, d += dstride) std::memcpy(d, r, 16);
}
template <> void PredictInside<8, 0, 0, false>(const uint8_t *r, int rstride, uint8_t *d, int dstride, int h) {
    for (int j = 0; j < h; ++j, r += rstride, d += dstride) std::memcpy(d, r, 8);
}

using PredictFn = void (*)(const uint8_t *, int, uint8_t *, int, int);
// The order of the entries is tied to the index hx | hy << 1 in PredictBlock: none, horizontal,
// vertical, both.
template <int W, bool AVG> constexpr PredictFn kPredictByHalf[4] = {
    PredictInside<W, 0, 0, AVG>, PredictInside<W, 1, 0, AVG>, PredictInside<W, 0, 1, AVG>, PredictInside<W, 1, 1, AVG>};

} // namespace

// Predicts a w x h block at (x, y) displaced by (dx, dy) in half samples. Blocks wholly inside the
// reference go to the fast loops; others are built sample by sample with coordinates clamped, so a
// vector pointing outside reads repeated edge samples and no memory beyond the plane.
void PredictBlock(const uint8_t *ref, int rstride, int rw, int rh, uint8_t *dst, int dstride, int w, int h, int x,
                  int y, int dx, int dy, bool avg) {
    // The shift rounds down and the low bit holds the remaining half, which works for negative
    // vectors too: dx = -3 gives -2 whole samples plus a half, that is -1.5.
    const int xi = x + (dx >> 1), yi = y + (dy >> 1), hx = dx & 1, hy = dy & 1;
    // The extra column or row that a half-sample position reads must lie inside as well, hence hx
    // and hy in the limits.
    const bool inside = xi >= 0 && yi >= 0 && xi + w + hx <= rw && yi + h + hy <= rh;
    if (inside && (w == 8 || w == 16)) {
        const PredictFn *fns = w == 16 ? (avg ? kPredictByHalf<16, true> : kPredictByHalf<16, false>)
                                       : (avg ? kPredictByHalf<8, true> : kPredictByHalf<8, false>);
        fns[hx | hy << 1](ref + static_cast<ptrdiff_t>(yi) * rstride + xi, rstride, dst, dstride, h);
        return;
    }
    for (int j = 0; j < h; ++j) {
        // Both lines are clamped on their own: at the last line the interpolation partner becomes
        // the line itself.
        const int y0 = std::clamp(yi + j, 0, rh - 1), y1 = std::clamp(yi + j + hy, 0, rh - 1);
        const uint8_t *r0 = ref + static_cast<ptrdiff_t>(y0) * rstride, *r1 = ref + static_cast<ptrdiff_t>(y1) * rstride;
        uint8_t *d = dst + static_cast<ptrdiff_t>(j) * dstride;
        for (int i = 0; i < w; ++i) {
            const int x0 = std::clamp(xi + i, 0, rw - 1), x1 = std::clamp(xi + i + hx, 0, rw - 1);
            int v;
            if (hx && hy) v = (r0[x0] + r0[x1] + r1[x0] + r1[x1] + 2) >> 2;
            else if (hx) v = (r0[x0] + r0[x1] + 1) >> 1;
            else if (hy) v = (r0[x0] + r1[x0] + 1) >> 1;
            else v = r0[x0];
            d[i] = static_cast<uint8_t>(avg ? (d[i] + v + 1) >> 1 : v);
        }
    }
}


// Predicts the three planes of one macroblock part. The luma position, height and vector come in,
// and the chroma ones are derived from them by the chroma format. A field number of 0 or 1 selects
// alternate lines of a plane; a negative one means whole frame lines. y and h count lines of the
// chosen destination, field or frame.
void PredictMacroblock(const uint8_t *const src[3], uint8_t *const dst[3], int codedW, int codedH, int chromaW,
                       int chromaH, int chroma, int nSrcField, int nDstField, int x, int y, int h, int mvx, int mvy,
                       bool bAvg) {
    for (int c = 0; c < 3; ++c) {
        const int pw = c ? chromaW : codedW, ph = c ? chromaH : codedH;
        int bx = x, by = y, bw = 16, bh = h, dx = mvx, dy = mvy;
        if (c && chroma != 3) {
            bx /= 2;
            bw = 8;
            // Division, not a shift: chroma vectors are rounded towards zero. A luma vector of -3
            // becomes -1, where a shift would give -2.
            dx /= 2;
        }
        if (c && chroma == 1) {
            by /= 2;
            bh /= 2;
            dy /= 2;
        }
        const uint8_t *r = src[c];
        int rstride = pw, rh = ph;
        if (nSrcField >= 0) {
            r += nSrcField * pw;
            rstride = 2 * pw;
            rh = ph / 2;
        }
        uint8_t *d = dst[c];
        int dstride = pw;
        if (nDstField >= 0) {
            d += nDstField * pw;
            dstride = 2 * pw;
        }
        PredictBlock(r, rstride, pw, rh, d + static_cast<ptrdiff_t>(by) * dstride + bx, dstride, bw, bh, bx, by, dx, dy,
                     bAvg);
    }
}

// The stores are owned by the decoder and come from calloc, so they are given back with free.
// Planes that were not allocated are null, which free accepts.
Decoder::~Decoder() {
    for (Store &s : m_store)
        for (uint8_t *&p : s.plane) {
            std::free(p);
            p = nullptr;
        }
}

// ---- bytes and bits ---------------------------------------------------------------------

void Decoder::Refill() {
    int n = 0;
    if (!m_eof) {
        // A failed read counts as no data, and a short one as the end of the file. Later refills
        // then read nothing more and yield padding alone.
        n = Y_RedirectedRead(m_h, m_buf, sizeof m_buf);
        if (n < 0) n = 0;
        if (n < static_cast<int>(sizeof m_buf)) m_eof = true;
        m_rawBytes += static_cast<uint64_t>(n);
    }
    // the rest: zeros to a multiple of 4, then sequence end codes
    int k = (n + 3) & ~3;
    // Zeros may precede a start code, so rounding up does not disturb parsing. With n = 10 two
    // zeros are written and the end codes begin at byte 12.
    std::memset(m_buf + n, 0, static_cast<size_t>(k - n));
    for (; k + 4 <= static_cast<int>(sizeof m_buf); k += 4) {
        m_buf[k] = 0;
        m_buf[k + 1] = 0;
        m_buf[k + 2] = 1;
        m_buf[k + 3] = 0xB7;
    }
    // m_dataEnd separates bytes of the file from padding, while m_len covers both. Fill's fast
    // path, NextStartCode's search and SameBlock must not go past m_dataEnd.
    m_dataEnd = n;
    m_pos = 0;
    m_len = sizeof m_buf;
}

uint8_t Decoder::RawByte() {
    if (m_pos >= m_len) Refill();
    // The flag goes up when the first padding byte is handed out and stays up until Start clears
    // it. Loops over file data test it to stop, as this method itself can supply bytes without
    // end.
    if (m_pos >= m_dataEnd) m_atPadding = true;
    return m_buf[m_pos++];
}

// Moves to the payload of the next video packet of a system stream and sets m_packetLeft to its
// size. False means that the stream ended, by its end code or by the data running out.
bool Decoder::NextPacket() {
    auto read16 = [&] {
        const int hi = RawByte();
        return hi << 8 | RawByte();
    };
    uint32_t code = 0;
    for (int i = 0; i < 4; ++i) code = code << 8 | RawByte();
    for (;;) {
        if (m_atPadding) return false;
        // Slides one byte at a time until the last four bytes read are 00 00 01 xx. This also
        // passes over whatever remains of a header that was skipped only in part.
        while ((code & 0xFFFFFF00u) != 0x100u) {
            code = code << 8 | RawByte();
            if (m_atPadding) return false;
        }
        if (code == kPack) {
            for (int i = 0; i < 8; ++i) RawByte();
        } else if (code == kSystemEnd) {
            return false;
        } else if (code == kVideo0) {
            // The length counts the bytes after the length field, header included. What is left
            // once the header bytes are taken off is the payload.
            int left = read16();
            int b = RawByte();
            --left;
            // Top bits 10 mark the MPEG-2 packet header: a flags byte, then the number of further
            // header bytes. Anything else is parsed as the MPEG-1 form below.
            if ((b >> 6) == 2) {
                RawByte();
                const int n = RawByte();
                left -= 2 + n;
                for (int i = 0; i < n; ++i) RawByte();
            } else {
                // MPEG-1 header: stuffing bytes of 0xFF, an optional two-byte buffer size, then
                // the time stamps. b must end up as the byte that tells which time stamps follow.
                while (b == 0xFF && left > 0) {
                    b = RawByte();
                    --left;
                }
                if (b >= 0x40 && left >= 2) {
                    RawByte();
                    b = RawByte();
                    left -= 2;
                }
                // The first time stamp byte is already in b, so four more complete one stamp of
                // five bytes and nine more complete two.
                const int skip = b >= 0x30 ? 9 : b >= 0x20 ? 4 : 0;
                for (int i = 0; i < skip; ++i) RawByte();
                left -= skip;
            }
            if (m_atPadding) return false;
            // A packet with no payload is not reported, since NextByte would count m_packetLeft
            // below zero. The search goes on with the next code instead.
            if (left > 0) {
                m_packetLeft = left;
                return true;
            }
        } else if (code > kPack) {
            // Packets of other streams are skipped by their length, so that bytes inside them
            // which look like a start code are not taken for one.
            const int n = read16();
            for (int i = 0; i < n && !m_atPadding; ++i) RawByte();
        }
        code = 0;
        for (int i = 0; i < 4; ++i) code = code << 8 | RawByte();
    }
}

// Next byte of the video stream with the packet layer removed. After the last packet it repeats
// the sequence end code 00 00 01 B7 without end, just as Refill pads a bare stream, so the parsers
// above need no separate end test.
uint8_t Decoder::NextByte() {
    if (!m_system) return RawByte();
    static constexpr uint8_t kEnd[4] = {0, 0, 1, 0xB7};
    if (!m_systemEnd && m_packetLeft == 0 && !NextPacket()) m_systemEnd = true;
    if (m_systemEnd) return kEnd[m_endIndex++ & 3];
    --m_packetLeft;
    return RawByte();
}

// Tops the window up to more than 56 bits.
void Decoder::Fill() {
    // inside the block (and the packet): whole bytes of one 8-byte load
    if (m_pos + 8 <= m_dataEnd && (!m_system || (!m_systemEnd && m_packetLeft >= 8))) {
        // The window holds its m_bits valid bits at the top. As many whole bytes as fit are added:
        // with 13 bits held, 6 bytes go in, 61 bits result and 3 stay free.
        uint64_t next;
        std::memcpy(&next, m_buf + m_pos, 8);
        next = __builtin_bswap64(next);
        const int bytes = (64 - m_bits) >> 3, room = 64 - m_bits - 8 * bytes;
        // The mask clears the free low bits. Without it they would keep part of a byte that has
        // not been counted, and the next fill would OR the same byte in at the same place again.
        m_window |= (next >> m_bits) & (~uint64_t{0} << room);
        m_pos += bytes;
        m_bits += 8 * bytes;
        if (m_system) m_packetLeft -= bytes;
        return;
    }
    while (m_bits <= 56) {
        // Near the end of a block or packet, bytes come singly through NextByte, which crosses
        // both kinds of border.
        m_window |= static_cast<uint64_t>(NextByte()) << (56 - m_bits);
        m_bits += 8;
    }
}

// Rewinds the reading state to the start of the file. The sequence data, the stores, the frame
// count and m_system stay as they are, so a stream can be scanned once and then read again for
// decoding.
void Decoder::Start() {
    Y_RedirectedSeek(m_h, 0, 0);
    m_rawBytes = 0;
    // Setting the position to the end of the buffer makes the next RawByte call Refill.
    m_pos = m_len = m_dataEnd = sizeof m_buf;
    m_eof = m_atPadding = m_systemEnd = false;
    m_packetLeft = 0;
    m_endIndex = 0;
    m_window = 0;
    m_bits = 0;
    Flush(0);
}

// Takes up reading on a newly opened handle. The buffer and the window are still in memory, so the
// file position has to be that after the last block read, not that of the next bit to be parsed.
void Decoder::Resume(YFILE h) {
    m_h = h;
    // the next refill reads on from the bytes read so far
    Y_RedirectedSeek(h, static_cast<int32_t>(m_rawBytes), 0);
}

// Tells whether the file still holds the block now in m_buf, which lies just before m_rawBytes.
// With nothing read from the file to compare, the answer is true. The call moves the file
// position, so Resume has to follow before decoding goes on.
bool Decoder::SameBlock(YFILE h) {
    if (m_dataEnd <= 0 || m_rawBytes < static_cast<uint64_t>(m_dataEnd)) return true;
    uint8_t now[sizeof m_buf];
    if (Y_RedirectedSeek(h, static_cast<int32_t>(m_rawBytes - static_cast<uint64_t>(m_dataEnd)), 0) < 0) return false;
    int got = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the block is full or
    // the data ends.
    while (got < m_dataEnd) {
        const int n = Y_RedirectedRead(h, now + got, static_cast<uint32_t>(m_dataEnd - got));
        if (n <= 0) break;
        got += n;
    }
    return got == m_dataEnd && std::memcmp(now, m_buf, static_cast<size_t>(got)) == 0;
}

// Leaves the window at the next 00 00 01 without consuming it; it does not move if one is already
// there. It comes to an end even without further codes in the file, as the padding holds end
// codes.
void Decoder::NextStartCode() {
    // Bits are loaded in whole bytes, so m_bits & 7 is the unread part of the current byte, and
    // dropping it aligns the position.
    Flush(m_bits & 7);
    if (Show(24) == 1) return;
    // a bare stream whose window came from this block: search the block's bytes
    const int held = m_bits >> 3;
    // If the window's bytes all lie in the present buffer, the first unread byte is at m_pos -
    // held. After a refill part of them came from the previous block, and the slower loop below
    // has to search.
    if (!m_system && m_pos >= held) {
        const int from = m_pos - held;
        int k = from;
        for (;;) {
            // memchr looks for the 01 that closes the prefix, which goes through long slices much
            // faster than testing each position. The two bytes before it are then checked for
            // zero.
            const void *one = k + 2 < m_dataEnd ? std::memchr(m_buf + k + 2, 1, static_cast<size_t>(m_dataEnd - k - 2)) : nullptr;
            if (!one) {
                k = std::max(from, m_dataEnd - 2); // a code may begin in the last two bytes
                break;
            }
            k = static_cast<int>(static_cast<const uint8_t *>(one) - m_buf) - 2;
            if (m_buf[k] == 0 && m_buf[k + 1] == 0) break;
            ++k;
        }
        // The window is dropped and loaded afresh from the place found. If k equals from, it
        // already starts there and is kept.
        if (k > from) {
            m_pos = k;
            m_window = 0;
            m_bits = 0;
            Fill();
        }
    }
    for (uint32_t w; (w = Show(24)) != 1;) {
        // a third byte above 1 starts no code at any of the three
        Flush((w & 0xFF) > 1 ? 24 : 8);
    }
}

uint32_t Decoder::PeekStartCode() {
    NextStartCode();
    return Show(32);
}

// Decodes one variable-length code. A bit pattern that is no code has length 0: nothing is
// consumed, m_fault is set and 0 returned. As 0 can also be a proper value, callers have to look
// at m_fault.
int Decoder::Vlc(int id, int *len) {
    const VlcEntry &e = m_lut[id].Find(Top32());
    if (len) *len = e.len;
    if (e.len == 0) {
        m_fault = true;
        return 0;
    }
    Flush(e.len);
    return e.value;
}

// ---- headers ------------------------------------------------------------------------------

bool Decoder::FindSequenceHeader(uint64_t nLimit) {
    for (;;) {
        Flush(m_bits & 7);
        while (Show(24) != 1) {
            // The limit is compared with the bytes read from the file, which advance by whole
            // blocks, so the search may stop somewhat before or after the exact position.
            if (m_rawBytes > nLimit) return false;
            Flush(8);
        }
        const uint32_t code = Get(32);
        if (code == kSequenceEnd || code == 0) return false;
        if (code == kSequenceHeader) {
            ReadSequenceHeader();
            return true;
        }
        if (m_rawBytes > nLimit) return false;
    }
}

void Decoder::ReadSequenceHeader() {
    const int w = static_cast<int>(Get(12)), h = static_cast<int>(Get(12));
    Get(4); // aspect_ratio_information
    Get(4); // frame_rate_code
    // These fields are not used, but they must be consumed to reach the matrix flags behind them.
    Get(18);
    Get(1);
    Get(10);
    Get(1);
    if (Get(1)) {
        // Matrices arrive in zigzag order and are stored by raster position. DecodePicture later
        // rearranges them for the scan in use.
        for (int i = 0; i < 64; ++i) m_qm[0][kZigZag[i]] = static_cast<uint8_t>(Get(8));
    } else {
        // A header without a matrix brings back the default, so a repeated header also cancels
        // matrices sent in between.
        std::memcpy(m_qm[0], kDefaultIntra, 64);
    }
    if (Get(1)) {
        for (int i = 0; i < 64; ++i) m_qm[1][kZigZag[i]] = static_cast<uint8_t>(Get(8));
    } else {
        std::memset(m_qm[1], 16, 64);
    }
    std::memcpy(m_qm[2], m_qm[0], 64);
    std::memcpy(m_qm[3], m_qm[1], 64);
    // Once the stores are allocated the geometry is frozen: a later header with another size would
    // otherwise make the decoder write outside the planes. The matrices above still change.
    if (!m_locked) {
        // These are the low 12 bits of the size and the MPEG-1 settings. A sequence extension,
        // read at the end of this method, adds the upper bits and switches to MPEG-2.
        m_width = w;
        m_height = h;
        m_mpeg2 = false;
        m_progressiveSeq = 1;
        m_chroma = 1;
        m_matrix = 0;
    }
    m_haveSequence = true;
    ReadSequenceExtensions();
}

// Reads the extensions and user data that follow a sequence header and stops in front of the first
// other start code, leaving it for the caller. The result tells whether a sequence extension was
// among them.
bool Decoder::ReadSequenceExtensions() {
    bool mpeg2 = false;
    for (;;) {
        NextStartCode();
        const uint32_t code = Show(32);
        if (code == kUserData) {
            Flush(32);
        } else if (code == kExtension) {
            Flush(32);
            if (Show(4) == 1) mpeg2 = true;
            ReadExtension(false);
        } else {
            return mpeg2;
        }
    }
}

void Decoder::ReadQuantMatrixExtension() {
    // The order matters: the two luminance matrices are copied to chrominance first, and a
    // chrominance matrix in the same extension then overwrites the copy.
    for (int m = 0; m < 4; ++m) {
        if (!Get(1)) continue;
        for (int i = 0; i < 64; ++i) m_qm[m][kZigZag[i]] = static_cast<uint8_t>(Get(8));
        // a luminance matrix stands for chrominance too until one of its own comes
        if (m < 2) std::memcpy(m_qm[m + 2], m_qm[m], 64);
    }
}

// After the extension start code.
void Decoder::ReadExtension(bool bPicture) {
    // Which extensions count depends on the place: the sequence ones after a sequence header, the
    // picture coding one after a picture header, the matrices in both. Of an unknown kind only the
    // number is read, and the caller's NextStartCode passes over the rest.
    const uint32_t id = Get(4);
    if (id == 1 && !bPicture) {
        Get(8); // profile_and_level_indication
        const int prog = static_cast<int>(Get(1)), chroma = static_cast<int>(Get(2));
        const int hx = static_cast<int>(Get(2)), vx = static_cast<int>(Get(2));
        if (!m_locked) {
            m_mpeg2 = true;
            m_progressiveSeq = prog;
            m_chroma = chroma == 0 ? 1 : chroma;
            // Two more high bits for each dimension: low bits of 80 with hx = 1 give 4096 + 80 =
            // 4176.
            m_width = (m_width & 0xFFF) | hx << 12;
            m_height = (m_height & 0xFFF) | vx << 12;
        }
    } else if (id == 2 && !bPicture) {
        Get(3); // video_format
        if (Get(1)) {
            Get(8);
            Get(8);
            const int mc = static_cast<int>(Get(8));
            if (!m_locked) m_matrix = mc;
        }
    } else if (id == 3) {
        ReadQuantMatrixExtension();
    } else if (id == 8 && bPicture) {
        // These four codes replace the ones from the picture header: first index forward or
        // backward, second horizontal or vertical.
        m_fcode[0][0] = static_cast<int>(Get(4));
        m_fcode[0][1] = static_cast<int>(Get(4));
        m_fcode[1][0] = static_cast<int>(Get(4));
        m_fcode[1][1] = static_cast<int>(Get(4));
        m_dcPrecision = static_cast<int>(Get(2));
        m_structure = static_cast<int>(Get(2));
        if (m_structure == 0) m_structure = 3;
        m_topFirst = static_cast<int>(Get(1));
        m_framePredDct = static_cast<int>(Get(1));
        m_concealment = static_cast<int>(Get(1));
        m_qScaleType = static_cast<int>(Get(1));
        m_intraVlc = static_cast<int>(Get(1));
        m_altScan = static_cast<int>(Get(1));
        Get(1); // repeat_first_field
        Get(1); // chroma_420_type
        m_progressiveFrame = static_cast<int>(Get(1));
    }
}

void Decoder::ReadPictureHeader() {
    Get(10);
    m_type = static_cast<int>(Get(3));
    Get(16);
    m_fullPel[0] = m_fullPel[1] = 0;
    m_fcode[0][0] = m_fcode[0][1] = m_fcode[1][0] = m_fcode[1][1] = 0;
    if (m_type == 2 || m_type == 3) {
        m_fullPel[0] = static_cast<int>(Get(1));
        // MPEG-1 sends one code per direction, which serves both components of the vector.
        m_fcode[0][0] = m_fcode[0][1] = static_cast<int>(Get(3));
    }
    if (m_type == 3) {
        m_fullPel[1] = static_cast<int>(Get(1));
        m_fcode[1][0] = m_fcode[1][1] = static_cast<int>(Get(3));
    }
    while (Get(1)) Get(8);
    // Values for a picture without a coding extension, that is MPEG-1. They must be set before the
    // extensions are read, since ReadExtension overwrites them, and they keep one picture's
    // settings from reaching the next.
    m_dcPrecision = 0;
    m_structure = 3;
    m_topFirst = 0;
    m_framePredDct = 1;
    m_concealment = m_qScaleType = m_intraVlc = m_altScan = 0;
    m_progressiveFrame = 1;
    for (;;) {
        NextStartCode();
        const uint32_t code = Show(32);
        if (code == kUserData) {
            Flush(32);
        } else if (code == kExtension) {
            Flush(32);
            ReadExtension(true);
        } else {
            break;
        }
    }
    // An MPEG-1 stream has frame pictures only, whatever an extension in it might say.
    if (!m_mpeg2) m_structure = 3;
}

// Counts the frames from the start codes alone, without decoding. It runs to the end of the
// stream, so Start has to be called before anything else is read.
int Decoder::CountFrames() {
    int n = 0;
    bool pending = false;
    for (;;) {
        NextStartCode();
        const uint32_t code = Get(32);
        if (code == kSequenceEnd || code == 0) return n;
        if (code != kPicture) continue;
        int structure = 3;
        NextStartCode();
        if (Show(32) == kExtension) {
            Flush(32);
            if (Show(4) == 8) {
                Get(4);
                Get(16);
                Get(2);
                structure = static_cast<int>(Get(2));
            }
        }
        if (structure == 1 || structure == 2) {
            // Two field pictures make one frame, counted at the first field. The structures 1, 2,
            // 3, 1 give three frames, the last of them having a single field.
            if (!pending) ++n;
            pending = !pending;
        } else {
            ++n;
            pending = false;
        }
    }
}

bool Decoder::FindNextPicture() {
    for (;;) {
        NextStartCode();
        const uint32_t code = Get(32);
        if (code == kPicture) {
            // A picture ahead of the first sequence header cannot be decoded, as its size and
            // matrices are unknown, so it is passed over.
            if (!m_haveSequence) continue;
            ReadPictureHeader();
            return true;
        }
        if (code == kSequenceHeader) {
            ReadSequenceHeader();
        } else if (code == kGroup) {
            Get(25); // time_code
            m_closedGop = Get(1) != 0;
            m_brokenLink = Get(1) != 0;
            // References are counted afresh for each group: DecodePicture must know which B
            // pictures stand behind just the first one of a group marked as broken.
            m_refsInGop = 0;
        } else if (code == kSequenceEnd || code == 0) {
            return false;
        }
    }
}

int Decoder::AllocateStores() {
    if (m_store[0].plane[0]) return YX_OK; // a stream kept from an earlier page
    if (!m_haveSequence) return 0;
    m_lut = Lookups();
    m_locked = true;
    if (m_width <= 0 || m_height <= 0) return YX_ERR_FORMAT;
    m_mbWidth = (m_width + 15) / 16;
    // Interlaced sequences need whole macroblocks in either field, hence an even number of rows. A
    // height of 240 gives 2 * (271 / 32) = 16 rows there, but 255 / 16 = 15 rows if progressive.
    m_mbHeight = (m_mpeg2 && !m_progressiveSeq) ? 2 * ((m_height + 31) / 32) : (m_height + 15) / 16;
    m_codedW = 16 * m_mbWidth;
    m_codedH = 16 * m_mbHeight;
    m_chromaW = m_chroma == 3 ? m_codedW : m_codedW / 2;
    m_chromaH = m_chroma == 1 ? m_codedH / 2 : m_codedH;
    // Four luma blocks plus two, four or eight chroma blocks per macroblock.
    m_blocks = m_chroma == 1 ? 6 : m_chroma == 2 ? 8 : 12;
    const int status = flt::CheckImageSize(m_codedW, m_codedH, 24);
    if (status != YX_OK) return status;
    const size_t luma = static_cast<size_t>(m_codedW) * m_codedH, chroma = static_cast<size_t>(m_chromaW) * m_chromaH;
    if (3 * (luma + 2 * chroma) > flt::kMaxImageBytes) return YX_ERR_FORMAT;
    for (Store &s : m_store) {
        s.plane[0] = static_cast<uint8_t *>(std::calloc(luma, 1));
        s.plane[1] = static_cast<uint8_t *>(std::calloc(chroma, 1));
        s.plane[2] = static_cast<uint8_t *>(std::calloc(chroma, 1));
        if (!s.plane[0] || !s.plane[1] || !s.plane[2]) {
            // All planes are released, not just those of this store, so that a null first plane
            // keeps meaning that nothing is allocated. The test at the top and DecodePicture rely
            // on that.
            for (Store &t : m_store)
                for (uint8_t *&p : t.plane) {
                    std::free(p);
                    p = nullptr;
                }
            return YX_ERR_NO_MEMORY;
        }
    }
    return YX_OK;
}

// The view points into the store and copies no samples. It is good until the store is decoded into
// again or the decoder is destroyed.
FrameView Decoder::View(int nStore) const {
    const Store &s = m_store[nStore];
    FrameView v{};
    for (int i = 0; i < 3; ++i) v.plane[i] = s.plane[i];
    v.width = m_width;
    v.height = m_height;
    v.codedWidth = m_codedW;
    v.codedHeight = m_codedH;
    v.chromaWidth = m_chromaW;
    v.chromaHeight = m_chromaH;
    v.chromaFormat = m_chroma;
    v.mpeg2 = m_mpeg2;
    v.progressive = s.progressive;
    v.matrixCoefficients = m_matrix;
    v.type = s.type;
    v.noForward = s.noForward;
    return v;
}

// ---- pictures -----------------------------------------------------------------------------

bool Decoder::DecodePicture() {
    if (!m_store[0].plane[0]) return false;
    const bool field = m_structure != 3;
    // A frame picture ends a pair of fields left incomplete before it.
    if (!field) m_secondField = false;
    if (m_type == 3) {
        m_cur = m_aux;
    } else if (!m_secondField) {
        // A new reference picture overwrites the older of the two references: after the swap m_bwd
        // is the one being decoded and m_fwd the one before it. The second field of a frame skips
        // this and goes into the same store as the first.
        std::swap(m_fwd, m_bwd);
        m_cur = m_bwd;
        ++m_refs;
        ++m_refsInGop;
    }
    m_store[m_cur].progressive = m_progressiveFrame != 0;
    m_store[m_cur].type = m_type;
    // A B picture ahead of the first I picture of a stream cut at an open
    // group of pictures (or of one marked as cut) predicts from a picture
    // the stream does not hold: what it would decode to is noise.
    const bool noForward =
        m_type == 3 && (m_refs < 2 ? !m_closedGop : (m_brokenLink && m_refsInGop == 1));
    // Such a picture is not decoded and its store keeps the earlier samples. It still counts as a
    // frame, so page numbers agree with CountFrames.
    m_store[m_cur].noForward = noForward;
    if (!noForward) {
        // the matrices in the picture's scan order
        const uint8_t *scan = m_altScan ? kAlternate : kZigZag;
        for (int m = 0; m < 4; ++m)
            for (int i = 0; i < 64; ++i) m_qmScan[m][i] = m_qm[m][scan[i]];
        DecodeSlices();
        // the data ran out before the last macroblock: the file was cut here
        if (m_frames == 0 && !m_pictureWhole && (m_atPadding || m_systemEnd)) m_firstCut = true;
    }
    bool complete = true;
    if (field) {
        // The frame is complete with its second field; the flag then flips to show which field
        // comes next.
        complete = m_secondField;
        m_secondField = !m_secondField;
    }
    if (complete) ++m_frames;
    return complete;
}

// Decodes the slices of one picture until another kind of start code comes, which stays unread. An
// error ends just the slice it is in: NextStartCode finds the next slice, whose predictors start
// afresh.
void Decoder::DecodeSlices() {
    const int count = m_mbWidth * (m_structure == 3 ? m_mbHeight : m_mbHeight / 2);
    m_pictureWhole = false;
    for (;;) {
        NextStartCode();
        const uint32_t code = Show(32);
        if (code < 0x101 || code > 0x1AF) return;
        Flush(32);
        int ext = 0;
        // In pictures higher than 2800 lines the slice code alone cannot number the rows, and
        // three more bits count steps of 128 rows.
        if (m_mpeg2 && m_height > 2800) ext = static_cast<int>(Get(3));
        const int q = static_cast<int>(Get(5));
        m_qscale = m_mpeg2 ? (m_qScaleType ? kNonLinearScale[q] : 2 * q) : q;
        if (Get(1)) {
            Get(8);
            while (Get(1)) Get(8);
        }
        m_fault = false;
        const int inc = MbIncrement();
        if (m_fault) continue;
        // The slice code gives the row, counted from 1, and the first increment the column. Code
        // 0x103 with 45 macroblocks per row and an increment of 1 gives 2 * 45 + 0 = 90.
        int addr = ((ext * 128) + static_cast<int>(code & 0xFF) - 1) * m_mbWidth + inc - 1;
        m_dcPred[0] = m_dcPred[1] = m_dcPred[2] = 0;
        std::memset(m_pmv, 0, sizeof m_pmv);
        // pending is the distance to the next coded macroblock. An increment of 3 makes two
        // skipped macroblocks and then a decoded one. The first increment of a slice is already in
        // addr, so nothing is skipped before it.
        int pending = 1;
        m_prevType = kMbIntra;
        for (;;) {
            if (addr < 0 || addr >= count) break; // past the picture: the slice ends here
            if (pending == 0) {
                // No macroblock begins with 23 zero bits; they announce the next start code and so
                // the end of the slice.
                if (Show(23) == 0 || m_fault) break;
                pending = MbIncrement();
                if (m_fault || pending <= 0) break;
                continue;
            }
            if (pending == 1) {
                if (!DecodeMacroblock(addr)) break;
            } else {
                SkippedMacroblock(addr);
            }
            if (++addr == count) m_pictureWhole = true;
            --pending;
        }
    }
}

int Decoder::MbIncrement() {
    int inc = 0;
    for (;;) {
        // The next 11 bits sort out the special codes: 15 is stuffing, 8 adds 33, other values
        // below 24 are invalid. One escape and an increment of 2 give 35. The cap on inc keeps a
        // run of escapes from overflowing it.
        const uint32_t code = Show(11);
        if (code >= 24) break;
        if (code == 15) {
            Flush(11);
            continue;
        }
        if (code == 8 && inc < (1 << 20)) {
            Flush(11);
            inc += 33;
            continue;
        }
        m_fault = true;
        return 0;
    }
    const int v = Vlc(kVlcMbAddrInc);
    return m_fault ? 0 : inc + v;
}

// Reads one vector as a difference from its predictor and stores the sum as the new predictor. The
// calls follow the order of the stream: horizontal part, its dual prime correction, vertical part,
// its correction.
void Decoder::MotionVector(int *pmv, int hr, int vr, bool bDmv, bool bScale, bool bFull) {
    auto component = [&](int &pred, int r) {
        int code = Vlc(kVlcMotion);
        if (m_fault) return;
        if (code && Get(1)) code = -code;
        const int residual = (r && code) ? static_cast<int>(Get(r)) : 0;
        int v = bFull ? pred >> 1 : pred;
        // Vectors lie from -lim to lim - 1 and wrap around. With r = 1, lim is 32: predictor 30,
        // code 3 and residual 1 make 30 + 4 + 1 + 1 = 36, which wraps to -28.
        const int lim = 16 << r;
        if (code > 0) {
            v += ((code - 1) << r) + residual + 1;
            if (v >= lim) v -= 2 * lim;
        } else if (code < 0) {
            v -= ((-code - 1) << r) + residual + 1;
            if (v < -lim) v += 2 * lim;
        }
        pred = bFull ? v * 2 : v;
    };
    component(pmv[0], hr);
    if (bDmv) m_dmv[0] = Vlc(kVlcDmv);
    // In a frame picture the vertical predictor is kept in frame lines while a field vector counts
    // field lines, so it is halved for the sum and doubled afterwards.
    if (bScale) pmv[1] >>= 1;
    component(pmv[1], vr);
    if (bScale) pmv[1] *= 2;
    if (bDmv) m_dmv[1] = Vlc(kVlcDmv);
}

void Decoder::MotionVectors(int s, int nCount, bool bField, bool bDmv) {
    int hr, vr;
    bool full = false;
    if (m_mpeg2) {
        hr = m_fcode[s][0] - 1;
        vr = m_fcode[s][1] - 1;
        // The values become numbers of residual bits and shift counts, so anything outside 0 to 8
        // is refused before use.
        if (hr < 0 || hr > 8 || vr < 0 || vr > 8) {
            m_fault = true;
            return;
        }
    } else {
        hr = vr = m_fcode[s][0] - 1;
        full = m_fullPel[s] != 0;
        if (hr < 0) {
            m_fault = true;
            return;
        }
    }
    const bool scale = bField && m_structure == 3;
    if (nCount == 1) {
        if (bField && !bDmv) m_fieldSelect[0][s] = static_cast<int>(Get(1));
        MotionVector(m_pmv[0][s], hr, vr, bDmv, scale, full);
        // A lone vector also becomes the second predictor, from which a later macroblock with two
        // vectors starts.
        m_pmv[1][s][0] = m_pmv[0][s][0];
        m_pmv[1][s][1] = m_pmv[0][s][1];
    } else {
        m_fieldSelect[0][s] = static_cast<int>(Get(1));
        MotionVector(m_pmv[0][s], hr, vr, false, scale, full);
        m_fieldSelect[1][s] = static_cast<int>(Get(1));
        MotionVector(m_pmv[1][s], hr, vr, false, scale, full);
    }
}

bool Decoder::DecodeBlock(int b, bool bIntra, int16_t *blk) {
    const uint8_t *scan = m_altScan ? kAlternate : kZigZag;
    // Blocks 0 to 3 are luma; after them the two chroma planes alternate, even numbers for plane 1
    // and odd ones for plane 2.
    const int cc = b < 4 ? 0 : (b & 1) ? 2 : 1;
    // The matrices are ordered luma intra, luma non-intra, chroma intra, chroma non-intra. With
    // 4:2:0 chroma the first two serve for everything.
    const uint8_t *matrix = m_qmScan[(cc && m_chroma != 1 ? 2 : 0) + (bIntra ? 0 : 1)];
    int i = 0, sum = 0;
    VlcId table = kVlcDctB14;
    m_rows = 0;
    if (bIntra) {
        const int size = Vlc(cc == 0 ? kVlcDcLuma : kVlcDcChroma);
        if (m_fault) return false;
        int diff = 0;
        if (size) {
            diff = static_cast<int>(Get(size));
            // A leading 0 bit marks a negative difference. With size 3 the bits 010 are 2, giving
            // 2 - 8 + 1 = -5.
            if (!(diff >> (size - 1))) diff = diff - (1 << size) + 1;
        }
        m_dcPred[cc] += diff;
        // the predictor is kept near the mid value; a lying stream may run it far off
        m_dcPred[cc] = std::clamp(m_dcPred[cc], -1 << 12, 1 << 12);
        // A higher precision means a smaller step: the factor is 8 for m_dcPrecision 0 and 1 for
        // 3. MPEG-1 uses 8 throughout.
        blk[0] = Saturate(m_mpeg2 ? m_dcPred[cc] * (1 << (3 - m_dcPrecision)) : m_dcPred[cc] * 8);
        sum = blk[0];
        m_rows = 1;
        i = 1;
        // Pictures of type 4 carry nothing beyond the first coefficient, and no end code follows
        // it.
        if (m_type == 4) {
            m_dcOnly = true;
            return true;
        }
        if (m_mpeg2 && m_intraVlc) table = kVlcDctB15;
    }
    const VlcLookup &t = m_lut[table];
    if (m_mpeg2) return bIntra ? Coefficients<true, true>(blk, i, sum, t, scan, matrix)
                               : Coefficients<true, false>(blk, i, sum, t, scan, matrix);
    return bIntra ? Coefficients<false, true>(blk, i, sum, t, scan, matrix)
                  : Coefficients<false, false>(blk, i, sum, t, scan, matrix);
}

// The run-level codes of one block from position i, inverse quantised into
// raster order; one copy per standard and block kind.
template <bool MPEG2, bool INTRA>
bool Decoder::Coefficients(int16_t *blk, int i, int sum, const VlcLookup &t, const uint8_t *scan,
                           const uint8_t *matrix) {
    const int q = m_qscale;
    bool ac = false;    // a coefficient other than the first
    unsigned rows = m_rows;
    for (;; ++i) {
        int run, level;
        bool negative;
        // A non-intra block cannot be empty, so as its first code a leading 1 means run 0 and
        // level 1 with a sign bit behind it, instead of the end of the block.
        if (!INTRA && i == 0 && Show(1)) {
            run = 0;
            level = 1;
            negative = (m_window >> 62) & 1;
            Flush(2);
        } else {
            const VlcEntry &e = t.Find(Top32());
            if (e.len == 0) {
                m_fault = true;
                return false;
            }
            if (e.value == kDctEob) {
                Flush(e.len);
                break;
            }
            if (e.value == kDctEscape) {
                Flush(e.len);
                run = static_cast<int>(Get(6));
                if (MPEG2) {
                    const int v = static_cast<int>(Get(12));
                    // Of the 12-bit levels, 0 and -2048 are forbidden. The others are in two's
                    // complement: 4095 is level 1, negative.
                    if ((v & 2047) == 0) {
                        m_fault = true;
                        return false;
                    }
                    negative = v >= 2048;
                    level = negative ? 4096 - v : v;
                } else {
                    // MPEG-1 levels take 8 bits, with 0 and 128 announcing 8 more for large
                    // values: 128 followed by 100 is 100 - 256 = -156.
                    int v = static_cast<int>(Get(8));
                    if (v == 0) v = static_cast<int>(Get(8));
                    else if (v == 128) v = static_cast<int>(Get(8)) - 256;
                    else if (v > 128) v -= 256;
                    negative = v < 0;
                    level = negative ? -v : v;
                }
            } else {
                // The table packs run and level into one value: 0x0203 is a run of 2 and a level
                // of 3.
                run = e.value >> 8;
                level = e.value & 0xFF;
                // the sign bit follows the code: taken with it (codes are 16 bits at most)
                negative = (m_window << e.len) >> 63;
                Flush(e.len + 1);
            }
        }
        i += run;
        // The check has to come before the lookups, since i indexes two tables of 64 entries.
        if (i > 63) {
            m_fault = true;
            return false;
        }
        const int j = scan[i], m = matrix[i];
        int v;
        if (MPEG2) {
            // The magnitude is scaled first and the sign put on afterwards, so the shift cuts
            // towards zero for either sign. Level 3 with q = 8 and m = 16 in a non-intra block
            // gives 7 * 8 * 16 >> 5 = 28.
            v = INTRA ? (level * q * m) >> 4 : ((2 * level + 1) * q * m) >> 5;
        } else {
            v = INTRA ? (level * q * m) >> 3 : ((2 * level + 1) * q * m) >> 4;
            // MPEG-1 makes nonzero results odd by moving even ones towards zero: 28 becomes 27,
            // and 27 stays.
            if (v) v = (v - 1) | 1;
        }
        blk[j] = Saturate(negative ? -v : v);
        sum += blk[j];
        ac |= j != 0;
        rows |= 1u << (j >> 3);
    }
    // MPEG-2 corrects the block as a whole: if the sum of the coefficients is even, the lowest bit
    // of the last one is flipped. The block then no longer counts as having just its first
    // coefficient, and row 7 must be marked, or Idct would leave the change out.
    if (MPEG2 && !(sum & 1)) {
        blk[63] = static_cast<int16_t>(blk[63] ^ 1);
        ac = true;
        rows |= 0x80;
    }
    m_rows = rows;
    m_dcOnly = !ac;
    return true;
}

// One prediction of a macroblock (or of one of its fields) into the current
// store: fields -1 for the frame, 0 top, 1 bottom; y in lines of the destination.
void Decoder::PredictMb(int nStore, int nSrcField, int nDstField, int x, int y, int h, int mvx, int mvy, bool bAvg) {
    PredictMacroblock(m_store[nStore].plane, m_store[m_cur].plane, m_codedW, m_codedH, m_chromaW, m_chromaH, m_chroma,
                      nSrcField, nDstField, x, y, h, mvx, mvy, bAvg);
}

// Derives the vectors that reach the field of opposite parity from the one transmitted, in field
// lines. The nearer field is one field period away and takes half the vector, the farther one
// three periods and takes three halves; m_topFirst decides which is which. The 1 added or taken
// off makes up for the offset between lines of the two parities.
void Decoder::DualPrime(int mvx, int mvy) {
    // Halves are rounded away from zero: 3 gives 2 and -3 gives -2.
    auto half = [](int v) { return (v + (v > 0)) >> 1; };
    auto threeHalves = [](int v) { return (3 * v + (v > 0)) >> 1; };
    if (m_structure == 3) {
        if (m_topFirst) {
            m_dmvVec[0][0] = half(mvx) + m_dmv[0];
            m_dmvVec[0][1] = half(mvy) + m_dmv[1] - 1;
            m_dmvVec[1][0] = threeHalves(mvx) + m_dmv[0];
            m_dmvVec[1][1] = threeHalves(mvy) + m_dmv[1] + 1;
        } else {
            m_dmvVec[0][0] = threeHalves(mvx) + m_dmv[0];
            m_dmvVec[0][1] = threeHalves(mvy) + m_dmv[1] - 1;
            m_dmvVec[1][0] = half(mvx) + m_dmv[0];
            m_dmvVec[1][1] = half(mvy) + m_dmv[1] + 1;
        }
    } else {
        m_dmvVec[0][0] = half(mvx) + m_dmv[0];
        m_dmvVec[0][1] = half(mvy) + m_dmv[1] + (m_structure == 1 ? -1 : 1);
    }
}

// Builds the prediction of one macroblock from m_mbType, m_motionType, m_pmv and m_fieldSelect, so
// these must be set before the call. The forward prediction is written first, and a backward one
// is averaged with it.
void Decoder::Predict(int bx, int by) {
    const bool frame = m_structure == 3;
    const int parity = m_structure == 2 ? 1 : 0;
    bool avg = false;
    for (int s = 0; s < 2; ++s) {
        if (!(m_mbType & (s ? kMbBackward : kMbForward))) continue;
        const int ref = s ? m_bwd : m_fwd;
        // a P field may take the first field of its own frame
        auto fieldStore = [&](int sel) {
            // The first field of the same frame is newer than any field in m_fwd, and it lies in
            // the store now being written, on the lines of the other parity.
            return (s == 0 && m_type == 2 && m_secondField && sel != parity) ? m_cur : ref;
        };
        if (frame) {
            if (m_motionType == kMotionFrame) {
                PredictMb(ref, -1, -1, bx, by, 16, m_pmv[0][s][0], m_pmv[0][s][1], avg);
            } else if (m_motionType == kMotionField) {
                // Each field takes 8 of its own lines, so the vertical position and the vector,
                // both held in frame lines, are halved.
                PredictMb(ref, m_fieldSelect[0][s], 0, bx, by / 2, 8, m_pmv[0][s][0], m_pmv[0][s][1] >> 1, avg);
                PredictMb(ref, m_fieldSelect[1][s], 1, bx, by / 2, 8, m_pmv[1][s][0], m_pmv[1][s][1] >> 1, avg);
            } else {
                const int mvx = m_pmv[0][s][0], mvy = m_pmv[0][s][1] >> 1;
                DualPrime(mvx, mvy);
                // Same parity first, written plainly, then the opposite parity averaged over it.
                // Swapping the two calls would average with old samples.
                PredictMb(ref, 0, 0, bx, by / 2, 8, mvx, mvy, false);
                PredictMb(ref, 1, 0, bx, by / 2, 8, m_dmvVec[0][0], m_dmvVec[0][1], true);
                PredictMb(ref, 1, 1, bx, by / 2, 8, mvx, mvy, false);
                PredictMb(ref, 0, 1, bx, by / 2, 8, m_dmvVec[1][0], m_dmvVec[1][1], true);
            }
        } else {
            if (m_motionType == kMotionField) {
                PredictMb(fieldStore(m_fieldSelect[0][s]), m_fieldSelect[0][s], parity, bx, by, 16, m_pmv[0][s][0],
                          m_pmv[0][s][1], avg);
            } else if (m_motionType == kMotion16x8) {
                PredictMb(fieldStore(m_fieldSelect[0][s]), m_fieldSelect[0][s], parity, bx, by, 8, m_pmv[0][s][0],
                          m_pmv[0][s][1], avg);
                PredictMb(fieldStore(m_fieldSelect[1][s]), m_fieldSelect[1][s], parity, bx, by + 8, 8, m_pmv[1][s][0],
                          m_pmv[1][s][1], avg);
            } else {
                const int mvx = m_pmv[0][s][0], mvy = m_pmv[0][s][1];
                DualPrime(mvx, mvy);
                PredictMb(ref, parity, parity, bx, by, 16, mvx, mvy, false);
                PredictMb(m_secondField ? m_cur : ref, 1 - parity, parity, bx, by, 16, m_dmvVec[0][0], m_dmvVec[0][1],
                          true);
            }
        }
        avg = true;
    }
}

// Puts one transformed block into the current store. Intra blocks replace the samples; others are
// added to the prediction, which must already be there.
void Decoder::AddBlock(int b, const int16_t *blk, bool bIntra, int bx, int by) {
    int c = 0, x = bx, y = by, pw = m_codedW;
    int step = 1; // lines between rows of the block, in lines of the plane being written
    int first = 0;
    if (b < 4) {
        x += (b & 1) * 8;
        if (m_dctType) {
            first = b >> 1;
            step = 2;
        } else {
            first = 8 * (b >> 1);
        }
    } else {
        c = (b & 1) ? 2 : 1;
        pw = m_chromaW;
        if (m_chroma != 3) x /= 2;
        // In 4:2:0 there is one block per chroma plane, laid out in plain lines whatever m_dctType
        // says.
        if (m_chroma == 1) {
            y /= 2;
        } else if (m_dctType) {
            first = (b & 2) >> 1;
            step = 2;
        } else {
            first = 8 * ((b & 2) >> 1);
        }
        // Blocks 8 to 11 exist in 4:4:4 alone and form the right half of the chroma macroblock;
        // for lower numbers this adds 0.
        x += b & 8;
    }
    uint8_t *plane = m_store[m_cur].plane[c];
    int stride = pw;
    if (m_structure != 3) {
        plane += (m_structure == 2 ? pw : 0);
        stride = 2 * pw;
    }
    uint8_t *d = plane + static_cast<ptrdiff_t>(y + first) * stride + x;
    const ptrdiff_t next = static_cast<ptrdiff_t>(step) * stride;
    if (bIntra) {
        // The DC predictors start from 0 rather than from mid grey, and the missing 128 is added
        // here.
        for (int j = 0; j < 8; ++j, d += next)
            for (int i = 0; i < 8; ++i) d[i] = static_cast<uint8_t>(Clip255(blk[8 * j + i] + 128));
    } else {
        for (int j = 0; j < 8; ++j, d += next)
            for (int i = 0; i < 8; ++i) d[i] = static_cast<uint8_t>(Clip255(d[i] + blk[8 * j + i]));
    }
}

// Parses a macroblock completely before it touches the picture, so one with an error leaves its
// place as it was and ends the slice. Then come the prediction and the residual blocks on top of
// it.
bool Decoder::DecodeMacroblock(int nAddr) {
    int type;
    if (m_type == 1) type = Vlc(kVlcMbTypeI);
    else if (m_type == 2) type = Vlc(kVlcMbTypeP);
    else if (m_type == 3) type = Vlc(kVlcMbTypeB);
    else type = Get(1) ? kMbIntra : (m_fault = true, 0);
    if (m_fault) return false;
    const bool frame = m_structure == 3;
    const bool intra = (type & kMbIntra) != 0;
    int motion = kMotionFrame;
    m_dctType = 0;
    if (m_mpeg2) {
        if (type & (kMbForward | kMbBackward)) {
            // If the picture promises frame prediction throughout, the motion type is not in the
            // stream and must not be read.
            if (frame && m_framePredDct) motion = kMotionFrame;
            else motion = static_cast<int>(Get(2));
            if (motion == 0) {
                m_fault = true;
                return false;
            }
        } else if (intra && m_concealment) {
            motion = frame ? kMotionFrame : kMotionField;
        } else if (!frame) {
            motion = kMotionField;
        }
        if (frame && !m_framePredDct && (type & (kMbIntra | kMbPattern))) m_dctType = static_cast<int>(Get(1));
    }
    if (type & kMbQuant) {
        // The new quantiser stays in force for the macroblocks after this one, until another
        // change or the next slice.
        const int q = static_cast<int>(Get(5));
        m_qscale = m_mpeg2 ? (m_qScaleType ? kNonLinearScale[q] : 2 * q) : q;
    }
    int count = 1;
    bool field = false, dmv = false;
    if (m_mpeg2) {
        if (frame) {
            count = motion == kMotionField ? 2 : 1;
            field = motion != kMotionFrame;
            dmv = motion == kMotionDual;
        } else {
            count = motion == kMotion16x8 ? 2 : 1;
            field = true;
            dmv = motion == kMotionDual;
        }
    }
    if ((type & kMbForward) || (intra && m_concealment)) MotionVectors(0, count, field, dmv);
    if (m_fault) return false;
    if (type & kMbBackward) MotionVectors(1, count, field, dmv);
    if (m_fault) return false;
    // A marker bit follows concealment vectors and has to be consumed.
    if (intra && m_concealment) Flush(1);
    int cbp = 0;
    if (type & kMbPattern) {
        cbp = Vlc(kVlcCbp);
        if (m_fault) return false;
        // The code covers six blocks; the bits for the further chroma blocks follow it and are
        // appended at the low end. The highest bit belongs to block 0.
        if (m_chroma == 2) cbp = cbp << 2 | static_cast<int>(Get(2));
        else if (m_chroma == 3) cbp = cbp << 6 | static_cast<int>(Get(6));
    } else if (intra) {
        cbp = (1 << m_blocks) - 1;
    }
    alignas(16) int16_t blocks[12][64];
    bool dcOnly[12];
    unsigned rows[12];
    for (int b = 0; b < m_blocks; ++b) {
        if (!(cbp & (1 << (m_blocks - 1 - b)))) continue;
        std::memset(blocks[b], 0, sizeof blocks[b]);
        if (!DecodeBlock(b, intra, blocks[b])) return false;
        dcOnly[b] = m_dcOnly;
        rows[b] = m_rows;
    }
    if (m_type == 4) Flush(1);
    // Prediction of the first coefficient does not reach across a non-intra macroblock, nor that
    // of vectors across an intra one without concealment vectors.
    if (!intra) m_dcPred[0] = m_dcPred[1] = m_dcPred[2] = 0;
    if (intra && !m_concealment) std::memset(m_pmv, 0, sizeof m_pmv);
    // A P macroblock without a vector is predicted from the same place in the reference. The
    // forward flag is added only here, after parsing, because earlier it would have made
    // MotionVectors read bits that are not there.
    if (m_type == 2 && !intra && !(type & kMbForward)) {
        std::memset(m_pmv, 0, sizeof m_pmv);
        type |= kMbForward;
        motion = frame ? kMotionFrame : kMotionField;
        m_fieldSelect[0][0] = m_structure == 2 ? 1 : 0;
    }
    m_mbType = type;
    m_motionType = motion;
    const int bx = 16 * (nAddr % m_mbWidth), by = 16 * (nAddr / m_mbWidth);
    if (!intra) Predict(bx, by);
    for (int b = 0; b < m_blocks; ++b) {
        if (!(cbp & (1 << (m_blocks - 1 - b)))) continue;
        if (dcOnly[b]) {
            // what both passes make of a lone first coefficient
            const int16_t v = static_cast<int16_t>(ClipIdct((blocks[b][0] * 8 + 32) >> 6));
            std::fill(blocks[b], blocks[b] + 64, v);
        } else {
            Idct(blocks[b], rows[b]);
        }
        AddBlock(b, blocks[b], intra, bx, by);
    }
    m_prevType = type;
    return true;
}

// Fills in a macroblock the stream leaves out: prediction without residual. In a P picture this
// copies the same place of the reference; in a B picture the previous macroblock's directions and
// the vectors still in m_pmv are used again.
void Decoder::SkippedMacroblock(int nAddr) {
    m_dcPred[0] = m_dcPred[1] = m_dcPred[2] = 0;
    m_dctType = 0;
    const int bx = 16 * (nAddr % m_mbWidth), by = 16 * (nAddr / m_mbWidth);
    if (m_type == 2) {
        std::memset(m_pmv, 0, sizeof m_pmv);
        m_mbType = kMbForward;
        m_motionType = m_structure == 3 ? kMotionFrame : kMotionField;
        m_fieldSelect[0][0] = m_structure == 2 ? 1 : 0;
    } else if (m_type == 3) {
        if (m_prevType & kMbIntra) return; // nothing to repeat
        // the previous directions and vectors, as frame prediction (the
        // field of the same parity in a field picture)
        m_mbType = m_prevType;
        m_motionType = m_structure == 3 ? kMotionFrame : kMotionField;
        m_fieldSelect[0][0] = m_fieldSelect[0][1] = m_structure == 2 ? 1 : 0;
    } else {
        return;
    }
    Predict(bx, by);
}

// Decoding runs forward only. A page can be had if it is the last one delivered, or if the frames
// decoded so far have not gone past it and the stream has not ended.
bool Decoder::CanReach(int nPage) const {
    if (m_lastStore >= 0 && nPage == m_lastPage) return true;
    return !m_ended && (!m_begun || m_frames <= nPage);
}

int Decoder::DecodeToPage(int nPage, int nTotal) {
    if (nPage < 1 || nPage > nTotal) return -1;
    if (m_lastStore >= 0 && nPage == m_lastPage) return m_lastStore;
    if (!CanReach(nPage)) return -1;
    // Further decoding overwrites stores, so the page remembered is given up before it starts.
    m_lastStore = -1;
    if (!m_begun) {
        m_begun = true;
        if (!FindNextPicture()) {
            m_ended = true;
            return -1;
        }
        DecodePicture();
    }
    int store = -1;
    for (;;) {
        // A first picture cut short by the end of the file yields no page at all.
        if (m_firstCut) {
            m_ended = true;
            return -1;
        }
        if (!FindNextPicture()) {
            m_ended = true;
            // No later picture will push out the last reference, so the end of the stream delivers
            // it, and solely as the last page.
            if (nPage == nTotal && m_frames >= 1) store = m_bwd;
            break;
        }
        const int before = m_frames;
        if (DecodePicture() && before == nPage) {
            // A B picture is shown at once. Any other picture releases the reference before it,
            // which the swap in DecodePicture has moved to m_fwd.
            store = m_type == 3 ? m_aux : m_fwd;
            break;
        }
    }
    if (store >= 0) {
        m_lastPage = nPage;
        m_lastStore = store;
    }
    return store;
}

// Decodes one page of a file from scratch and hands it to fn. The result is YX_OK, the failing
// status of AllocateStores, or 0 if the file cannot be opened, has no sequence header in reach or
// lacks the page.
int DecodeFilePage(const char *pszFile, int nPage, const std::function<void(const FrameView &)> &fn) {
    const YFILE h = Y_RedirectedOpen(pszFile, flt::kOpenRead, Y_S_IREAD);
    if (h < 0) return 0;
    flt::FileCloser closer{h};
    Decoder d(h);
    d.Start();
    // The first start code tells a system stream from bare video. Looking at it consumed data, so
    // Start is called again, now with the packet layer in use if there is one.
    const uint32_t first = d.PeekStartCode();
    if (first == kPack || first == kVideo0) d.SetSystemStream(true);
    d.Start();
    if (!d.FindSequenceHeader(kSearchLimit)) return 0;
    const int total = d.CountFrames();
    // Counting ran to the end of the stream, so decoding begins with a new pass. The total is
    // needed first because DecodeToPage treats the last page differently.
    d.Start();
    if (!d.FindSequenceHeader(kSearchLimit)) return 0;
    const int status = d.AllocateStores();
    if (status != YX_OK) return status;
    const int store = d.DecodeToPage(nPage, total);
    if (store < 0) return 0;
    // The view refers to memory of the local decoder, so fn must use or copy the samples before it
    // returns.
    fn(d.View(store));
    return YX_OK;
}

} // namespace yx::mpg
