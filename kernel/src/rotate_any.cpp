// Turn by any angle: fixed-point trigonometry, nearest pixel, neighbour
// blend and cubic-spline sampling; exact quarter and half turns go lossless.
#include "progress.h"
#include "rotate_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace yx::kernel {

// Turns a bitmap by an angle in hundredths of a degree, choosing between exact quarter and half
// turns and a general inverse-mapping walk. Y_IntRotateBitmap normalises the angle, sizes the
// result, builds a TurnJob and replaces the caller's record once the turn has succeeded. RunTurn
// walks the destination row by row and carries a source position as whole pixels plus 1/16384
// fractions, which Adjust keeps in step. Pixels pass from SourceReader through Decode, blending
// and Encode into a row buffer, while nearest mode copies them raw. One-bit nearest turns with all
// rows in memory take RunTurnBilevel, which must follow the same walk.
int32_t SinHundredths(int32_t a) {
    const int32_t *t = g_SinQuarterTable;
    if (a <= 9000)
        return t[a];
    if (a <= 18000)
        return t[18000 - a];
    // The third quarter mirrors the first with the sign turned: 21000 gives minus entry 3000. The
    // argument must lie in 0..36000, because nothing here checks it.
    if (a <= 27000)
        return -t[a - 18000];
    return -t[36000 - a];
}

// The cosine comes from the sine table read a quarter turn ahead. For example 3000 reads entry
// 6000, 12000 gives minus entry 3000 and 30000 gives entry 3000.
int32_t CosHundredths(int32_t a) {
    const int32_t *t = g_SinQuarterTable;
    if (a <= 9000)
        return t[9000 - a];
    if (a <= 18000)
        return -t[a - 9000];
    if (a <= 27000)
        return -t[27000 - a];
    return t[a - 27000];
}

namespace {

// Angles outside 0..36000 would index past the table; they are reduced.
int32_t ReduceAngle(int nAngle) {
    // A full 36000 is kept as it is, since the fourth-quarter branches handle it: the sine reads
    // entry 0 and the cosine entry 9000.
    if (nAngle >= 0 && nAngle <= 36000)
        return nAngle;
    int32_t a = nAngle % 36000;
    // The remainder takes the sign of the dividend in C++, so -100 stays -100 and is lifted to
    // 35900 here.
    return a < 0 ? a + 36000 : a;
}

// The value 1.0 in the fixed-point format shared by the sines, the cosines and the source position
// fractions.
constexpr int32_t kOne = 16384;
constexpr int32_t kHalf = 8192;

// Moves one whole unit between fraction and integer, so nInt * 16384 + nFrac is unchanged: 5 and
// 9000 become 6 and -7384. At most one unit moves per call, which suffices because a step adds at
// most 16384 in size. A fraction of exactly 8192 goes up and one of exactly -8192 goes down.
inline void Adjust(int32_t &nInt, int32_t &nFrac) {
    if (nFrac >= kHalf) {
        nFrac -= kOne;
        ++nInt;
    } else if (nFrac <= -kHalf) {
        nFrac += kOne;
        --nInt;
    }
}

// Channels of one pixel, for blending.
struct Pixel {
    int32_t ch[4];
    bool bAlpha15; // bit 15 of a 16-bit colour pixel
};

// Groups the depths by how a pixel is stored and how many channels blend separately. Packed covers
// depths without a case of their own in KindOf, whose pixels travel as one number.
enum class Kind { Packed, Gray8, Gray12, Gray16, Rgb555, Bytes3, Bytes4, Words3, Words4 };

Kind KindOf(const struct_YORL_Bitmap *p) {
    switch (p->nBitsPerPixel) {
    case 8: return Kind::Gray8;
    case 12: return Kind::Gray12;
    // Sixteen bits are ambiguous by depth alone, so the order field decides between one 16-bit
    // gray value and three 5-bit colour fields.
    case 16: return p->nOrder == ORDER_GRAY ? Kind::Gray16 : Kind::Rgb555;
    case 24: return Kind::Bytes3;
    case 32: return Kind::Bytes4;
    case 48: return Kind::Words3;
    case 64: return Kind::Words4;
    default: return Kind::Packed;
    }
}

int Channels(Kind k) {
    switch (k) {
    case Kind::Rgb555:
    case Kind::Bytes3:
    case Kind::Words3: return 3;
    case Kind::Bytes4:
    case Kind::Words4: return 4;
    default: return 1;
    }
}

// Upper limit for clamping spline results. Rgb555 falls under 255 because Decode widens its 5-bit
// fields to 8 bits before any blending.
int32_t ChannelMax(Kind k) {
    switch (k) {
    case Kind::Gray12: return 4095;
    case Kind::Gray16:
    case Kind::Words3:
    case Kind::Words4: return 65535;
    default: return 255;
    }
}

// Assembles the value from single bytes, so it depends neither on the alignment of p nor on the
// byte order of the machine.
inline uint32_t Le16(const uint8_t *p) { return p[0] | (static_cast<uint32_t>(p[1]) << 8); }
inline void PutLe16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Pixel bytes (B bytes) or packed value of one pixel.
struct Raw {
    // Whole-byte depths use b in stored order and the others use v. Reading the wrong member for a
    // depth yields the zero it was initialised with, not the pixel.
    uint8_t b[8];
    uint32_t v; // packed depths and 12 bits
};

// Spreads a raw pixel into channels that can be blended. Channels the kind does not have stay 0,
// and Encode reverses the mapping exactly for unblended pixels.
Pixel Decode(Kind k, const Raw &r) {
    Pixel px{};
    switch (k) {
    case Kind::Packed:
    case Kind::Gray12: px.ch[0] = static_cast<int32_t>(r.v); break;
    case Kind::Gray8: px.ch[0] = r.b[0]; break;
    case Kind::Gray16: px.ch[0] = static_cast<int32_t>(Le16(r.b)); break;
    case Kind::Rgb555: {
        const uint32_t w = Le16(r.b);
        for (int c = 0; c < 3; ++c) {
            const int32_t f = static_cast<int32_t>((w >> (10 - 5 * c)) & 31);
            // Stretches 0..31 over 0..255 by repeating the top bits: 31 becomes 248 + 7 = 255 and
            // 16 becomes 132. Dividing by 8 in Encode brings back 31 and 16.
            px.ch[c] = f * 8 + f / 4;
        }
        px.bAlpha15 = (w & 0x8000) != 0;
        break;
    }
    case Kind::Bytes3:
    case Kind::Bytes4:
        for (int c = 0; c < Channels(k); ++c)
            px.ch[c] = r.b[c];
        break;
    case Kind::Words3:
    case Kind::Words4:
        for (int c = 0; c < Channels(k); ++c)
            px.ch[c] = static_cast<int32_t>(Le16(r.b + 2 * c));
        break;
    }
    return px;
}

// Packs channels back into stored form. Values must already be within the range of the kind,
// because the casts cut off high bits instead of clamping.
Raw Encode(Kind k, const Pixel &px) {
    Raw r{};
    switch (k) {
    case Kind::Packed:
    case Kind::Gray12: r.v = static_cast<uint32_t>(px.ch[0]); break;
    case Kind::Gray8: r.b[0] = static_cast<uint8_t>(px.ch[0]); break;
    case Kind::Gray16: PutLe16(r.b, static_cast<uint32_t>(px.ch[0])); break;
    case Kind::Rgb555: {
        uint32_t w = px.bAlpha15 ? 0x8000u : 0u;
        for (int c = 0; c < 3; ++c)
            w |= (static_cast<uint32_t>(px.ch[c] / 8) & 31) << (10 - 5 * c);
        PutLe16(r.b, w);
        break;
    }
    case Kind::Bytes3:
    case Kind::Bytes4:
        for (int c = 0; c < Channels(k); ++c)
            r.b[c] = static_cast<uint8_t>(px.ch[c]);
        break;
    case Kind::Words3:
    case Kind::Words4:
        for (int c = 0; c < Channels(k); ++c)
            PutLe16(r.b + 2 * c, static_cast<uint32_t>(px.ch[c]));
        break;
    }
    return r;
}

// Reads source pixels directly from memory rows or through the pixel fetch.
class SourceReader {
public:
    explicit SourceReader(struct_YORL_Bitmap *p)
        : m_p(p), m_nBits(p->nBitsPerPixel), m_nBytes(p->nBitsPerPixel >= 8 && p->nBitsPerPixel != 12
                                                          ? p->nBitsPerPixel / 8
                                                          : 0) {}

    // Fetches the pixel at column u of row v, which must be inside the bitmap. It fills b for
    // whole-byte depths and v for the rest, leaving the other member alone.
    void Read(int32_t u, int32_t v, Raw &out) {
        const uint8_t *p;
        uint8_t tmp[8] = {};
        if (uint8_t *pRow = StoredRowPtr(m_p, v)) {
            p = pRow + ColumnByteOffset(m_nBits, static_cast<uint32_t>(u));
        } else {
            // A row without a direct pointer is read one pixel at a time into tmp, which is laid
            // out so that the decoding below serves both cases.
            ReadPixelBytes(m_p, tmp, v, u);
            p = tmp;
        }
        if (m_nBytes) {
            std::memcpy(out.b, p, m_nBytes);
            return;
        }
        if (m_nBits == 12) {
            // Two 12-bit pixels share three bytes, low bits first. Bytes AB CD EF hold DAB for the
            // even column and EFC for the odd one, which starts at CD and drops its low four bits.
            const uint32_t w = Le16(p);
            out.v = (u & 1) ? (w >> 4) : (w & 0xFFF);
            return;
        }
        // Data still marked compressed can arrive here when expanding it failed in
        // Y_IntRotateBitmap. One bit is then picked, with column 0 at the top of the byte.
        if (m_p->uFlags & BITMAP_COMPRESSED) {
            out.v = (p[0] >> (7 - (u & 7))) & 1;
            return;
        }
        const uint32_t s = static_cast<uint32_t>((static_cast<uint64_t>(u) * m_nBits) & 7);
        // The second byte is read just when the pixel crosses a byte boundary, so the last pixel
        // of a row does not reach past the row. For 4 bits and u = 3, s is 4 and the shift is 8,
        // which leaves the low half of p[0].
        const uint32_t w = (static_cast<uint32_t>(p[0]) << 8) | (s + m_nBits > 8 ? p[1] : 0);
        out.v = (w >> (16 - s - m_nBits)) & ((1u << m_nBits) - 1);
    }

private:
    struct_YORL_Bitmap *m_p;
    int m_nBits;
    int m_nBytes;
};

// Evaluates a cubic spline through four equally spaced samples between q1 (t = 0) and q2 (t = 1).
// k1 and k2 are the second derivatives at q1 and q2, solved with those at q0 and q3 taken as zero.
// The curve can overshoot: samples 0, 100, 100, 0 give 115 at t = 0.5, so callers clamp the
// result.
float Spline(float q0, float q1, float q2, float q3, float t) {
    const float d1 = q0 - 2.0f * q1 + q2;
    const float d2 = q1 - 2.0f * q2 + q3;
    const float k2 = (6.0f * d2 - 1.5f * d1) * 0.266667f;
    const float k1 = 1.5f * d1 + k2 * -0.25f;
    const float u = 1.0f - t;
    return t * q2 + u * q1 + k2 * t * (t * t - 1.0f) * 0.16666667f + k1 * u * (u * u - 1.0f) * 0.16666667f;
}

int32_t Round(float f, int32_t nMax) {
    const float r = f + 0.5f;
    // The upper limit is tested while still in floating point, so the cast never sees a value
    // above nMax. Negative overshoot is caught by the clamp below.
    int32_t v = r >= static_cast<float>(nMax) ? nMax : static_cast<int32_t>(r);
    return std::clamp(v, 0, nMax);
}

// What one turn needs, passed to both walkers. c and s are the cosine and sine times 16384, and
// fill is one pixel already in the source format. The bitmaps are borrowed: Y_IntRotateBitmap
// locks and releases them.
struct TurnJob {
    struct_YORL_Bitmap *pSrc;
    struct_YORL_Bitmap *pDst;
    int32_t c, s;
    int nMode; // 0 nearest, 1 resample, 2 cubic spline
    Raw fill;
};

// ---- 1-bit nearest turns a run at a time ---------------------------------------
// Along a destination row the source column steps by c / 16384 and the
// source row by s / 16384, each rounded by one adjustment a step. Where the
// column goes up by exactly one and the row stays, the destination pixels
// are a run of source bits: the steps are counted from the fractions
// (tables over every fraction) and the run is copied whole, landing where
// the step-by-step walk would.

constexpr int32_t kFracs = 2 * kOne + 1; // fractions -16384 .. 16384
constexpr int kMaxRun = 56;               // bits one 64-bit load yields at any shift

// Loads eight bytes so that, on a little-endian machine, the first byte becomes the top one. Pixel
// order then equals bit order from the most significant end. The copy allows any alignment.
inline uint64_t LoadBig(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

inline void StoreBig(uint8_t *p, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// Bits appended most significant first to a row of bytes.
struct BitSink {
    uint8_t *out;
    uint64_t acc = 0;
    int n = 0;
    // the top `len` bits of `bits` (the rest 0), 1 <= len <= 64 - 8
    void Put(uint64_t bits, int len) {
        // Bits that do not fit fall off the right end here and are put back after the store. With
        // n = 60 and len = 10, four bits complete the word, n becomes 6 and the accumulator
        // restarts with bits << 4.
        acc |= bits >> n;
        n += len;
        if (n >= 64) {
            StoreBig(out, acc);
            out += 8;
            n -= 64;
            acc = n ? bits << (len - n) : 0;
        }
    }
    void Flush() {
        // Writes a full eight bytes even for a single pending bit, so the buffer needs spare room
        // behind the row.
        if (n) StoreBig(out, acc);
    }
};

// Produces the same pixels as the nearest walk in RunTurn, but in runs of up to 56 bits. It needs
// a direct pointer for each source row and the unadjusted start position that RunTurn computed.
int RunTurnBilevel(TurnJob &job, Progress &progress, int32_t rowU, int32_t rowUf, int32_t rowV, int32_t rowVf) {
    struct_YORL_Bitmap *pSrc = job.pSrc;
    struct_YORL_Bitmap *pDst = job.pDst;
    const int32_t W = pSrc->nWidth, H = pSrc->nHeight;
    const int32_t W2 = pDst->nWidth, H2 = pDst->nHeight;
    const int32_t c = job.c, s = job.s;
    const uint32_t nBpl = static_cast<uint32_t>(pDst->nBytesPerLine);
    const size_t uSrcBpl = static_cast<uint32_t>(pSrc->nBytesPerLine);
    std::vector<const uint8_t *> rows;
    std::vector<uint16_t> incs, stays;
    // The 16 spare bytes take the whole-word stores of BitSink, which may run past the end of the
    // row.
    std::unique_ptr<uint8_t[]> pRow(new (std::nothrow) uint8_t[nBpl + 16]);
    try {
        rows.resize(static_cast<size_t>(H));
        incs.resize(kFracs);
        stays.resize(kFracs);
    } catch (...) {
        return YX_ERR_NO_MEMORY;
    }
    if (!pRow)
        return YX_ERR_NO_MEMORY;
    // Row pointers are looked up once, because consecutive runs keep changing the source row.
    for (int32_t v = 0; v < H; ++v)
        rows[static_cast<size_t>(v)] = StoredRowPtr(pSrc, v);
    // steps from a fraction that raise the column by one (the adjustment up)
    // and that leave the row (no adjustment), at most kMaxRun - 1 of each;
    // one adjustment a step keeps every fraction within +-16383
    for (int32_t f = -kOne; f <= kOne; ++f) {
        int64_t up = 0, stay = kMaxRun;
        // Each counted step lowers the fraction by 16384 - c. With c = 16000 and f = 0, 7808 / 384
        // + 1 gives 21 steps: the last starts at -7680 and still reaches 8192, while a 22nd would
        // not. The case c = 16384 is split off to avoid dividing by zero.
        if (f + c >= kHalf)
            up = c >= kOne ? kMaxRun : (f + c - kHalf) / (kOne - c) + 1;
        // Counts the steps that keep the row fraction strictly between -8192 and 8192. With s =
        // 2000 and f = 0 there are 4, ending at 8000. Fractions already beyond the limit on the
        // side of travel get 0, since the next step adjusts them.
        if (s > 0)
            stay = f + s > -kHalf && f < kHalf ? (kHalf - 1 - f) / s : 0;
        else if (s < 0)
            stay = f + s < kHalf && f > -kHalf ? (f + kHalf - 1) / -s : 0;
        else
            stay = f > -kHalf && f < kHalf ? kMaxRun : 0;
        incs[static_cast<size_t>(f + kOne)] = static_cast<uint16_t>(std::min<int64_t>(up, kMaxRun - 1));
        stays[static_cast<size_t>(f + kOne)] = static_cast<uint16_t>(std::min<int64_t>(stay, kMaxRun - 1));
    }
    // Spreads the fill bit over a whole word, so a shift yields a fill run of any length.
    const uint64_t fillAll = job.fill.v & 1 ? ~uint64_t{0} : 0;
    for (int32_t y = 0; y < H2; ++y) {
        if (y > 0) {
            // Going down one destination row moves the source by (-s, c), at right angles to the
            // (c, s) step along a row. The first row uses the start position as passed in.
            rowUf -= s;
            Adjust(rowU, rowUf);
            rowVf += c;
            Adjust(rowV, rowVf);
        }
        int32_t u = rowU, uf = rowUf, v = rowV, vf = rowVf;
        std::memset(pRow.get(), 0, nBpl + 16);
        BitSink sink{pRow.get()};
        for (int32_t x = 0; x < W2;) {
            // The run ends at whichever comes first: the column not rising by one, the row
            // changing, or the end of the destination row. The current pixel always counts, so len
            // is at least 1 and the loop moves on even when a table says 0.
            const int32_t steps = std::min<int32_t>(
                std::min<int32_t>(incs[static_cast<size_t>(uf + kOne)], stays[static_cast<size_t>(vf + kOne)]), W2 - 1 - x);
            const int len = steps + 1;
            // pixels x .. x + len - 1 are source columns u .. u + len - 1 of row v
            if (v < 0 || v >= H) {
                sink.Put(fillAll << (64 - len), len);
            } else {
                // Splits the run at the source edges into fill, source bits and fill. With W = 100
                // and len = 10, u = -3 gives 3, 7 and 0, while u = 95 gives 0, 5 and 5.
                const int before = static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(u), 0, len));
                const int inside = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(W) - std::max(u, 0), 0, len - before));
                if (before)
                    sink.Put(fillAll << (64 - before), before);
                if (inside) {
                    const int32_t u0 = u + before;
                    const uint8_t *pSrcRow = rows[static_cast<size_t>(v)];
                    const size_t at = static_cast<size_t>(u0) >> 3;
                    uint64_t word;
                    if (at + 8 <= uSrcBpl) {
                        word = LoadBig(pSrcRow + at);
                    } else {
                        // Near the end of a source row a full load would read beyond it, so the
                        // remaining bytes are copied into a zeroed word first.
                        uint8_t tail[8] = {};
                        std::memcpy(tail, pSrcRow + at, uSrcBpl - at);
                        word = LoadBig(tail);
                    }
                    // The left shift drops up to 7 bits ahead of u0, leaving at least 57 valid
                    // ones for a run of at most 56. The mask clears what follows the run, because
                    // Put merges with OR.
                    sink.Put((word << (u0 & 7)) & (~uint64_t{0} << (64 - inside)), inside);
                }
                if (len - before - inside)
                    sink.Put(fillAll << (64 - (len - before - inside)), len - before - inside);
            }
            // Applies all steps of the run at once. The column rises by one each time, so its
            // fraction changes by c - 16384, and v needs no change as no counted step adjusts the
            // row.
            u += steps;
            uf += steps * (c - kOne);
            vf += steps * s;
            x += len;
            if (x < W2) {
                // The step that leaves the run is taken the ordinary way, since it may hold the
                // column, move the row or do both.
                uf += c;
                Adjust(u, uf);
                vf += s;
                Adjust(v, vf);
            }
        }
        sink.Flush();
        Y_PutBitmapRow(pDst, pRow.get(), y, nBpl);
        const int nStatus = progress.Step();
        if (nStatus != YX_OK)
            return nStatus;
    }
    return YX_OK;
}

// True when each row has a direct pointer, which RunTurnBilevel relies on without testing again.
bool RowsInMemory(struct_YORL_Bitmap *p) {
    for (int32_t v = 0; v < p->nHeight; ++v)
        if (!StoredRowPtr(p, v))
            return false;
    return true;
}

// Fills the destination by mapping each of its pixels back into the source, so no destination
// pixel is left unset. Returns the first status other than YX_OK from the progress object, leaving
// the remaining rows unwritten.
int RunTurn(TurnJob &job, Progress &progress) {
    struct_YORL_Bitmap *pSrc = job.pSrc;
    struct_YORL_Bitmap *pDst = job.pDst;
    const int32_t W = pSrc->nWidth, H = pSrc->nHeight;
    const int32_t W2 = pDst->nWidth, H2 = pDst->nHeight;
    const int nBits = pSrc->nBitsPerPixel;
    const Kind kind = KindOf(pSrc);
    const int nCh = Channels(kind);
    const int nBytes = (nBits >= 8 && nBits != 12) ? nBits / 8 : 0;
    const uint32_t nBpl = static_cast<uint32_t>(pDst->nBytesPerLine);
    std::unique_ptr<uint8_t[]> pRow(new (std::nothrow) uint8_t[nBpl]()); // padding stays zero
    if (!pRow)
        return YX_ERR_NO_MEMORY;
    SourceReader reader(pSrc);
    const Pixel fillPx = Decode(kind, job.fill);
    const int32_t c = job.c, s = job.s;

    // Start of the first row, in integer parts and 1/16384 fractions.
    const int64_t A = static_cast<int64_t>(s) * (H2 / 2) - static_cast<int64_t>(c) * (W2 / 2);
    // A and B are chosen so that destination pixel (W2 / 2, H2 / 2) lands on source pixel (W / 2,
    // H / 2).
    const int64_t B = -(static_cast<int64_t>(s) * (W2 / 2) + static_cast<int64_t>(c) * (H2 / 2));
    int32_t rowU = static_cast<int32_t>(A / kOne) + W / 2;
    // The remainder keeps the sign of A: -20000 splits into -1 and -3616. It can exceed half a
    // pixel until the first Adjust, which is why the run tables cover more than -8192..8192.
    int32_t rowUf = static_cast<int32_t>(A % kOne);
    int32_t rowV = static_cast<int32_t>(B / kOne) + H / 2;
    int32_t rowVf = static_cast<int32_t>(B % kOne);

    if (nBits == 1 && job.nMode == 0 && RowsInMemory(pSrc))
        return RunTurnBilevel(job, progress, rowU, rowUf, rowV, rowVf);

    // Positions outside the source read as the fill colour, so blending near an edge fades into
    // it.
    auto pixelAt = [&](int32_t u, int32_t v) -> Pixel {
        if (u < 0 || u >= W || v < 0 || v >= H)
            return fillPx;
        Raw r{};
        reader.Read(u, v, r);
        return Decode(kind, r);
    };

    const int32_t nMax = ChannelMax(kind);
    for (int32_t y = 0; y < H2; ++y) {
        if (y > 0) {
            rowUf -= s;
            Adjust(rowU, rowUf);
            rowVf += c;
            Adjust(rowV, rowVf);
        }
        int32_t u = rowU, uf = rowUf, v = rowV, vf = rowVf;
        // Packed pixels are set a few bits at a time, so the row is cleared first. Whole-byte
        // depths overwrite each pixel and need no clearing.
        if (nBytes == 0)
            std::memset(pRow.get(), 0, nBpl);
        // Neighbouring destination pixels can fall on the same source pixel, which is then not
        // fetched again. INT32_MIN can never match a column or row inside the bitmap.
        int32_t lastU = INT32_MIN, lastV = INT32_MIN;
        Raw last{};
        for (int32_t x = 0; x < W2; ++x) {
            if (x > 0) {
                uf += c;
                Adjust(u, uf);
                vf += s;
                Adjust(v, vf);
            }
            Raw out;
            // The nearest source pixel decides in all modes: if it lies outside, the result is
            // plain fill without any blending.
            if (u < 0 || u >= W || v < 0 || v >= H) {
                out = job.fill;
            } else if (job.nMode == 0) {
                if (u != lastU || v != lastV) {
                    reader.Read(u, v, last);
                    lastU = u;
                    lastV = v;
                }
                out = last;
            } else if (job.nMode == 1) {
                // Blends first with the neighbour on the side the column fraction points to, then
                // the result with the one above or below. From 100, a right neighbour of 200 at
                // fraction 4096 gives 125, and a lower neighbour of 225 at 8192 then gives 175.
                // Diagonal neighbours are not read, and bit 15 stays that of the centre pixel.
                Pixel m = pixelAt(u, v);
                if (uf != 0) {
                    const Pixel n = uf > 0 ? (u + 1 >= W ? fillPx : pixelAt(u + 1, v))
                                           : (u <= 0 ? fillPx : pixelAt(u - 1, v));
                    const int32_t f = std::abs(uf);
                    for (int k = 0; k < nCh; ++k)
                        m.ch[k] += static_cast<int32_t>(static_cast<int64_t>(n.ch[k] - m.ch[k]) * f / kOne);
                }
                if (vf != 0) {
                    const Pixel n = vf > 0 ? (v + 1 >= H ? fillPx : pixelAt(u, v + 1))
                                           : (v <= 0 ? fillPx : pixelAt(u, v - 1));
                    const int32_t f = std::abs(vf);
                    for (int k = 0; k < nCh; ++k)
                        m.ch[k] += static_cast<int32_t>(static_cast<int64_t>(n.ch[k] - m.ch[k]) * f / kOne);
                }
                out = Encode(kind, m);
            } else {
                // The spline needs a fraction from 0 upward, so a negative one is measured from
                // the pixel before: uf = -4096 becomes u - 1 with tx = 12288, or 0.75. The 4 x 4
                // block then reaches one pixel before and two after that base.
                const int32_t x0 = uf >= 0 ? u : u - 1;
                const int32_t tx = uf >= 0 ? uf : uf + kOne;
                const int32_t y0 = vf >= 0 ? v : v - 1;
                const int32_t ty = vf >= 0 ? vf : vf + kOne;
                Pixel blk[4][4];
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        blk[j][i] = pixelAt(x0 - 1 + i, y0 - 1 + j);
                const float ftx = static_cast<float>(tx) * (1.0f / 16384.0f);
                const float fty = static_cast<float>(ty) * (1.0f / 16384.0f);
                // 12 bits are splined as value x 16 in the 16-bit range.
                const int32_t nScale = kind == Kind::Gray12 ? 16 : 1;
                // Clamping at 65535 still fits 12 bits after the division, as 65535 / 16 is 4095.
                const int32_t nSplineMax = kind == Kind::Gray12 ? 65535 : nMax;
                Pixel m{};
                for (int k = 0; k < nCh; ++k) {
                    // Four horizontal splines give one value per block row, and a vertical spline
                    // runs through these. Each intermediate value is rounded and clamped before it
                    // is used again.
                    float rows[4];
                    for (int j = 0; j < 4; ++j)
                        rows[j] = static_cast<float>(Round(
                            Spline(static_cast<float>(blk[j][0].ch[k] * nScale),
                                   static_cast<float>(blk[j][1].ch[k] * nScale),
                                   static_cast<float>(blk[j][2].ch[k] * nScale),
                                   static_cast<float>(blk[j][3].ch[k] * nScale), ftx),
                            nSplineMax));
                    m.ch[k] = Round(Spline(rows[0], rows[1], rows[2], rows[3], fty), nSplineMax) / nScale;
                }
                // A single bit cannot be blended, so it is set when any of the four pixels around
                // the sample position has it.
                m.bAlpha15 = blk[1][1].bAlpha15 || blk[1][2].bAlpha15 || blk[2][1].bAlpha15 || blk[2][2].bAlpha15;
                out = Encode(kind, m);
            }
            if (nBytes)
                std::memcpy(pRow.get() + static_cast<size_t>(x) * nBytes, out.b, nBytes);
            else
                SetPackedPixel(pRow.get(), static_cast<uint32_t>(x), nBits, out.v);
        }
        Y_PutBitmapRow(pDst, pRow.get(), y, nBpl);
        const int nStatus = progress.Step();
        if (nStatus != YX_OK)
            return nStatus;
    }
    return YX_OK;
}

// Decides when stored values must not be averaged. A value that is looked up in a table is an
// index, and the mean of two indices need not lie between their colours.
bool DropInterpolation(struct_YORL_Bitmap *p) {
    if (p->nBitsPerPixel < 8)
        return true;
    if (p->nOrder == ORDER_GRAY && p->pLUT)
        return true;
    if (p->nBitsPerPixel == 8 && Y_IsGrayScaleBitmap(p) != GRAY_ORDEREDNORMAL)
        return true;
    return false;
}

} // namespace
} // namespace yx::kernel

using namespace yx::kernel;

// Accepts any angle and returns the sine times 16384. For example -3000 is reduced to 33000 and
// gives minus entry 3000.
YX_API int Y_SinValue(int nAngle) try { return SinHundredths(ReduceAngle(nAngle)); } YX_CATCH(-1)
YX_API int Y_CosValue(int nAngle) try { return CosHundredths(ReduceAngle(nAngle)); } YX_CATCH(-1)

YX_API int Y_IntRotateBitmap(struct_YORL_Bitmap *pBitmap, int nAngle, uint32_t uFlags, COLORREF crFill,
                             uint32_t uFirstPercent, uint32_t uLastPercent) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    // The walk uses the opposite sense of rotation, so 9000 becomes 27000. Negating in 64 bits
    // keeps the smallest int from overflowing.
    int32_t S = static_cast<int32_t>((-static_cast<int64_t>(nAngle)) % 36000);
    if (S < 0)
        S += 36000;
    const bool bResize = (uFlags & ROTATE_RESIZE) != 0;
    const bool bSquare = pBitmap->nWidth == pBitmap->nHeight;
    // Nothing is turned, yet the progress range is still run through and its status returned.
    if (S == 0) {
        Progress progress(1, static_cast<int>(uFirstPercent), static_cast<int>(uLastPercent));
        int nStatus = progress.Start();
        if (nStatus == YX_OK)
            nStatus = progress.Step();
        return nStatus;
    }
    // A quarter turn swaps width and height, so the exact route is open when the size may change
    // or both sides are equal. Otherwise the general walk turns within the old frame.
    if (S == 9000 && (bResize || bSquare))
        return Y_RotateBitmap90(pBitmap, 0, uFirstPercent, uLastPercent);
    if (S == 27000 && (bResize || bSquare))
        return Y_RotateBitmap90(pBitmap, 1, uFirstPercent, uLastPercent);
    if (S == 18000)
        return HalfTurnBitmap(pBitmap, uFirstPercent, uLastPercent);

    const int vp = pBitmap->nViewPerspective;
    // These four views reverse the sense of rotation: 3000 becomes 33000, which flips the sign of
    // s and keeps c. The exact turns above have already left with S as it was.
    if (vp == TOP_RIGHT || vp == BOTTOM_LEFT || vp == LEFT_TOP || vp == RIGHT_BOTTOM)
        S = 36000 - S;
    const int32_t c = CosHundredths(S), s = SinHundredths(S);
    const int32_t W = pBitmap->nWidth, H = pBitmap->nHeight;

    int32_t W2 = W, H2 = H;
    if (bResize) {
        // The new size is the box around the four turned corner pixels. A 100 x 50 bitmap with c =
        // s = 11585 has corners from -3 to 101 across and from -27 to 77 down, so it becomes 105 x
        // 105. Without ROTATE_RESIZE the old size stays and corners are cut off.
        const int32_t cx = (W + 1) / 2, cy = (H + 1) / 2;
        int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
        for (int32_t x : {0, W - 1})
            for (int32_t y : {0, H - 1}) {
                const int64_t X = x - cx, Y = y - cy;
                const int32_t xp = cx + static_cast<int32_t>((X * c + Y * s) / kOne);
                const int32_t yp = cy + static_cast<int32_t>((Y * c - X * s) / kOne);
                minX = std::min(minX, xp);
                maxX = std::max(maxX, xp);
                minY = std::min(minY, yp);
                maxY = std::max(maxY, yp);
            }
        W2 = maxX - minX + 1;
        H2 = maxY - minY + 1;
    }

    const bool bWasCompressed = (pBitmap->uFlags & BITMAP_COMPRESSED) != 0;
    // Expanding first lets the walk use plain rows. If it fails, the turn goes on with the
    // compressed data through the slower pixel reads.
    if (bWasCompressed) {
        struct_YORL_Bitmap expanded{};
        if (Y_IntDupExpandedBitmap(&expanded, pBitmap) == YX_OK)
            ReplaceBitmapRecord(pBitmap, &expanded);
    }

    TurnJob job{};
    job.pSrc = pBitmap;
    job.c = c;
    job.s = s;
    // Cubic wins when both flags are set, and neither flag means nearest pixel.
    job.nMode = (uFlags & ROTATE_BICUBIC) ? 2 : (uFlags & ROTATE_RESAMPLE) ? 1 : 0;
    if (job.nMode && DropInterpolation(pBitmap))
        job.nMode = 0;

    struct_YORL_Bitmap dst{};
    int nStatus = Y_DupBitmapNewDim(&dst, pBitmap, W2, H2, pBitmap->nBitsPerPixel, 1);
    if (nStatus != YX_OK)
        return nStatus;
    job.pDst = &dst;
    // Each new resolution is the turned extent in pixels divided by its physical length. A quarter
    // turn within the old frame swaps them: 200 by 100 becomes 100 by 200. Both must be nonzero,
    // as they are divisors.
    if (pBitmap->nXResolution && pBitmap->nYResolution) {
        const double ac = std::fabs(c / 16384.0), as = std::fabs(s / 16384.0);
        const double rx = pBitmap->nXResolution, ry = pBitmap->nYResolution;
        const double dx = W * ac / rx + H * as / ry;
        const double dy = W * as / rx + H * ac / ry;
        if (dx > 0)
            dst.nXResolution = static_cast<int32_t>((W * ac + H * as) / dx + 0.5);
        if (dy > 0)
            dst.nYResolution = static_cast<int32_t>((W * as + H * ac) / dy + 0.5);
    }

    // The fill colour as one pixel of the bitmap's format.
    {
        uint8_t fillRow[16] = {};
        FillRowColor(pBitmap, crFill, fillRow, 1);
        const int nBits = pBitmap->nBitsPerPixel;
        // Follows the rule of Raw, so the walkers can copy the fill straight into a row without
        // converting it.
        if (nBits >= 8 && nBits != 12)
            std::memcpy(job.fill.b, fillRow, static_cast<size_t>(nBits / 8));
        else
            job.fill.v = GetPackedPixel(fillRow, 0, nBits);
    }

    // Both bitmaps stay locked while the walk uses their rows, and each lock result is handed back
    // to its own unlock.
    const int nLockSrc = Y_LockBitmap(pBitmap);
    const int nLockDst = Y_LockBitmap(&dst);
    Progress progress(static_cast<uint32_t>(H2), static_cast<int>(uFirstPercent), static_cast<int>(uLastPercent));
    nStatus = progress.Start();
    if (nStatus == YX_OK)
        nStatus = RunTurn(job, progress);
    // The optional region hook runs after a successful turn. It receives the old size and the
    // caller's own angle, not S.
    if (nStatus == YX_OK && DisTable().pfnRotateRgn)
        nStatus = DisTable().pfnRotateRgn(&dst, W, H, nAngle);
    Y_UnlockBitmap(&dst, nLockDst);
    Y_UnlockBitmap(pBitmap, nLockSrc);
    // A failed or stopped turn discards dst, so the half-written result never reaches the caller's
    // record.
    if (nStatus != YX_OK) {
        Y_FreeDuplicateBitmap(&dst, 1);
        return nStatus;
    }
    if (bWasCompressed && !(dst.uFlags & BITMAP_COMPRESSED)) {
        struct_YORL_Bitmap packed{};
        nStatus = Y_IntDupExpandedBitmap(&packed, &dst);
        if (nStatus == YX_OK) {
            Y_FreeDuplicateBitmap(&dst, 1);
            dst = packed;
        }
    }
    ReplaceBitmapRecord(pBitmap, &dst);
    return nStatus;
} YX_CATCH(-1)

YX_API int Y_RotateBitmap(struct_YORL_Bitmap *pBitmap, int nAngle, uint32_t uFlags, COLORREF crFill) try {
    // The turn takes up the whole progress range, where Y_IntRotateBitmap lets a caller assign a
    // part of it.
    return Y_IntRotateBitmap(pBitmap, nAngle, uFlags, crFill, 0, 100);
} YX_CATCH(-1)
