/*
 * Decodes rows of a two-colour page, each described by modes relative to the row above. Row asks
 * TakeMode for one mode at a time and paints the runs, and TakeMode and RunLength draw their
 * values through Symbol, which also adapts the model it has read from. The models, the second mode
 * of a pair, a carried mode and the repeat count survive from row to row, so one decoder must be
 * given the rows in stream order. Row, TakeMode and RunLength return 1 for success and pass other
 * results up unchanged.
 */
#include "yma_decoder.h"

#include "bit_runs.h"

#include <algorithm>

namespace yx::yma {

namespace {

// A pair symbol is 16 * first + second, so modes up to 11 reach at most 187. The small models take
// values up to 63, the range of a 6-bit escape.
constexpr int kPairSymbols = 188, kSmallSymbols = 64;

inline int Pixel(const uint8_t *r, int x) { return flt::BitAt(r, x); }
inline int Run(const uint8_t *r, int x, int c, int w) { return flt::BitRun(r, x, c, w); }

// Sets bits [from, to) of a row of nBytes, never past it.
void SetBits(uint8_t *row, int64_t from, int64_t to, size_t nBytes) {
    to = std::min<int64_t>(to, static_cast<int64_t>(nBytes) * 8);
    for (int64_t x = std::max<int64_t>(from, 0); x < to;) {
        // Whole bytes are filled at once, the ends bit by bit: for 5 to 30, bits 5 to 7, then
        // bytes 1 and 2, then bits 24 to 29.
        if ((x & 7) == 0 && to - x >= 8) {
            const int64_t n = (to - x) / 8;
            std::fill(row + x / 8, row + x / 8 + n, uint8_t{0xFF});
            x += n * 8;
        } else {
            row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
            ++x;
        }
    }
}

} // namespace

Models::Models(bool bWideThirdRun) : runEscapeBits{6, 5, bWideThirdRun ? 6 : 3} {
    pair.assign(12, HuffModel(kPairSymbols));
    first.assign(2, HuffModel(kSmallSymbols));
    second.assign(2, HuffModel(kSmallSymbols));
    run.assign(6, HuffModel(kSmallSymbols));
}

Decoder::Decoder(int nWidth, int nPairMode, bool bWideThirdRun, BitIn &in)
    : m_width(nWidth), m_pairMode(nPairMode), m_in(in), m_models(bWideThirdRun) {}

int Decoder::Symbol(HuffModel &m, int escape) {
    int s = m.Walk([this] { return m_in.Bit(); });
    if (s < 0) return s;
    if (s == m.Escape()) {
        if (escape) {
            s = m_in.Literal(escape);
            if (s < 0) return s;
        } else {
            // The nibble model escapes to 4 literal bits, so this recursion goes one level deep.
            const int hi = Symbol(m_models.nibble, 4);
            if (hi < 0) return hi;
            const int lo = Symbol(m_models.nibble, 4);
            if (lo < 0) return lo;
            s = 16 * hi + lo;
        }
        if (!m.Add(s)) return -9; // a symbol the tree already has, or beyond it
    }
    m.Update(s);
    return s;
}

int Decoder::TakeMode(int *pMode) {
    int mode;
    // The order of sources matters: a running repeat comes first, then a mode carried over from
    // the row end, then the second half of the last pair. New symbols are read only when none of
    // these is left.
    if (m_repeat != 0) {
        --m_repeat;
        *pMode = 4;
        return 1;
    }
    if (m_carried) {
        mode = m_carriedMode;
        m_carried = false;
    } else if (m_pending) {
        mode = m_second;
        m_pending = false;
    } else {
        // The previous pair's second mode selects the models for the next pair.
        const int c = m_second;
        int a, b;
        if (c == 0 || c == 8) {
            const int k = c == 0 ? 0 : 1;
            if ((a = Symbol(m_models.first[static_cast<size_t>(k)], 4)) < 0) return a;
            if ((b = Symbol(m_models.second[static_cast<size_t>(k)], 4)) < 0) return b;
        } else {
            const int p = Symbol(m_models.pair[static_cast<size_t>(c)], 0);
            if (p < 0) return p;
            a = p / 16;
            b = p % 16;
        }
        if (b > 11) return 0; // it would select a context with no model
        m_second = b;
        m_pending = true;
        mode = a;
    }
    if (mode == 11) {
        const int n = Symbol(m_models.repeat, 6);
        if (n < 0) return n;
        mode = 4;
        // The mode returned now is the first of the n repeats, so a count of 3 leaves two for
        // later calls.
        m_repeat = n - 1;
    }
    if (mode > 11) return 0;
    *pMode = mode;
    return 1;
}

int Decoder::RunLength(int color, int *pRun) {
    HuffModel *m = &m_models.run[static_cast<size_t>(color) * 3];
    const int *esc = m_models.runEscapeBits;
    const int s1 = Symbol(m[0], esc[0]);
    if (s1 < 0) return s1;
    if (s1 < 32) {
        *pRun = s1;
        return 1;
    }
    const int s2 = Symbol(m[1], esc[1]);
    if (s2 < 0) return s2;
    if (s2 < 16) {
        *pRun = s1 + 32 * (s2 - 1);
        return 1;
    }
    const int s3 = Symbol(m[2], esc[2]);
    if (s3 < 0) return s3;
    *pRun = s1 + 32 * (16 * s3 + s2 - 17);
    return 1;
}

int Decoder::Row(const uint8_t *ref, uint8_t *cur, size_t nRowBytes) {
    const int w = m_width;
    // SetBits can only turn bits on, so the row has to start out cleared.
    std::fill(cur, cur + nRowBytes, uint8_t{0});
    int64_t a0 = 0;
    int color = 1;
    int b1 = Pixel(ref, 0) == 0 ? 0 : Run(ref, 0, 1, w);
    // every mode but a clamped vertical moves a0; clamped ones are few in a sound stream
    int64_t budget = 2 * static_cast<int64_t>(w) + 64;
    while (a0 < w) {
        // Ends a row whose modes no longer move a0, which would otherwise loop for as long as the
        // stream supplies them.
        if (--budget < 0) return -9;
        int mode;
        if (const int st = TakeMode(&mode); st != 1) return st;
        if (mode <= 8) {
            int64_t a1;
            if (mode <= 3) {
                // With no change left in the reference, the row is filled to its end and the mode
                // is kept for the next row.
                if (b1 == w) {
                    a1 = w;
                    m_carried = true;
                    m_carriedMode = mode;
                } else {
                    a1 = b1 + 4 - mode;
                }
            } else if (b1 == w && m_pairMode != 0 && mode != 4) {
                a1 = w;
                m_carried = true;
                m_carriedMode = mode;
            } else {
                // Modes 5 to 8 lie left of b1: with b1 = 10, mode 6 gives 8. The limit at a0 keeps
                // the position from moving backwards.
                a1 = std::max<int64_t>(b1 - (mode - 4), a0);
            }
            if (color == 1) SetBits(cur, a0, a1, nRowBytes);
            color ^= 1;
            a0 = a1;
        } else if (mode == 10) {
            int64_t b2;
            if (b1 == w) {
                b2 = w;
                m_carried = true;
                m_carriedMode = 10;
            } else {
                b2 = b1 + Run(ref, b1, Pixel(ref, b1), w);
            }
            // The colour is not switched here, so the run goes on with the next mode.
            if (color == 1) SetBits(cur, a0, b2, nRowBytes);
            a0 = b2;
        } else { // horizontal
            int r1, r2;
            if (int st = RunLength(color, &r1); st != 1) return st;
            if (int st = RunLength(1 - color, &r2); st != 1) return st;
            const int64_t mid = a0 + r1;
            // A second run of length 0 means the rest of the row. The writer produces it when the
            // first run already reaches the row end.
            const int64_t end = r2 == 0 ? std::max<int64_t>(mid, w) : mid + r2;
            if (color == 1) SetBits(cur, a0, mid, nRowBytes);
            else SetBits(cur, mid, end, nRowBytes);
            a0 = end;
        }
        // Run lengths come from the stream and may pass the width, so a0 is limited before it is
        // used as a column.
        a0 = std::min<int64_t>(a0, w);
        if (a0 < w) {
            const int x = static_cast<int>(a0);
            int p = x + Run(ref, x, Pixel(ref, x), w);
            if (p < w && Pixel(ref, p) == color) p += Run(ref, p, color, w);
            b1 = p;
        }
    }
    return 1;
}

} // namespace yx::yma
