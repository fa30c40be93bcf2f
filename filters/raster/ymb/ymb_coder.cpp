/*
 * Codes bi-level rows with an adaptive arithmetic coder, describing each row by pass, horizontal
 * and vertical modes against the row before it. The encoder compares packed pixels and sends bytes
 * to a sink, and Finish must close the stream. The decoder needs Start before its first Row; it
 * keeps rows as lists of change positions and hands them out as run lengths. Both sides update the
 * same models after each symbol, so any difference in their arithmetic or order of updates throws
 * off the rest of the stream.
 */
#include "ymb_coder.h"

#include "bit_runs.h"

#include <algorithm>
#include <cstring>

namespace yx::ymb {

namespace {

constexpr uint32_t kTop = 0x20000, kHalf = 0x10000, kQuarter = 0x8000, kThreeQuarters = 0x18000;
// After scaling, the interval is wider than kQuarter (32768). Keeping totals at or below 32767
// therefore gives even a symbol counted once a share that isn't empty.
constexpr uint32_t kMaxTotal = 32767;
constexpr size_t kOutBuffer = 32768;
// Sentinel position around the change lists; it must lie beyond any width decoded.
constexpr int32_t kEnd = 30000;
// Stops a damaged stream from adding make-up codes without end.
constexpr int32_t kMaxRun = 1 << 20;

inline int Pixel(const uint8_t *r, int x) { return flt::BitAt(r, x); }
inline int Run(const uint8_t *r, int x, int c, int w) { return flt::BitRun(r, x, c, w); }

} // namespace

// Index 1 is the most frequent symbol. m_cum[i] is the sum of the counts after index i, so
// m_cum[0] is the total and m_cum[n] is 0. The zero in m_freq[0] stops the search in Update.
Model::Model(int n)
    : m_n(n), m_symToIdx(static_cast<size_t>(n)), m_idxToSym(static_cast<size_t>(n) + 1),
      m_freq(static_cast<size_t>(n) + 1, 1), m_cum(static_cast<size_t>(n) + 1) {
    for (int s = 0; s < n; ++s) {
        m_symToIdx[static_cast<size_t>(s)] = s + 1;
        m_idxToSym[static_cast<size_t>(s) + 1] = s;
    }
    m_freq[0] = 0;
    for (int i = 0; i <= n; ++i) m_cum[static_cast<size_t>(i)] = static_cast<uint32_t>(n - i);
}

// Halves the counts at the limit, rounding up so that none reaches 0, then moves the symbol to the
// front of its equals before counting it, which keeps the counts in falling order. With counts 1,
// 1, 1, updating index 3 moves its symbol to index 1 and gives 2, 1, 1.
void Model::Update(int idx) {
    if (m_cum[0] >= kMaxTotal) {
        uint32_t sum = 0;
        for (int k = m_n; k >= 1; --k) {
            m_cum[static_cast<size_t>(k)] = sum;
            m_freq[static_cast<size_t>(k)] = (m_freq[static_cast<size_t>(k)] + 1) / 2;
            sum += m_freq[static_cast<size_t>(k)];
        }
        m_cum[0] = sum;
    }
    int j = idx;
    while (m_freq[static_cast<size_t>(j) - 1] == m_freq[static_cast<size_t>(j)]) --j;
    if (j < idx) {
        const int sj = m_idxToSym[static_cast<size_t>(j)], si = m_idxToSym[static_cast<size_t>(idx)];
        m_idxToSym[static_cast<size_t>(j)] = si;
        m_idxToSym[static_cast<size_t>(idx)] = sj;
        m_symToIdx[static_cast<size_t>(si)] = j;
        m_symToIdx[static_cast<size_t>(sj)] = idx;
    }
    ++m_freq[static_cast<size_t>(j)];
    for (int k = 0; k < j; ++k) ++m_cum[static_cast<size_t>(k)];
}

ModelSet::ModelSet() {
    m_models.reserve(kModels);
    for (int i = 0; i < kModeModels; ++i) m_models.emplace_back(kModeSymbols);
    m_models.emplace_back(kRunSymbols);
    m_models.emplace_back(kRunSymbols);
}

// ---- encoder -------------------------------------------------------------------

Encoder::Encoder(int nWidth, Sink sink)
    : m_width(nWidth), m_rowBytes((static_cast<size_t>(nWidth) + 7) / 8), m_sink(std::move(sink)),
      m_ref(m_rowBytes + 1, 0) {
    m_out.reserve(kOutBuffer);
}

void Encoder::Bit(int b) {
    if (b) m_acc |= m_mask;
    m_mask >>= 1;
    if (!m_mask) {
        if (m_out.size() == kOutBuffer) Flush();
        m_out.push_back(m_acc);
        m_acc = 0;
        m_mask = 0x80;
    }
}

void Encoder::BitPlusPending(int b) {
    Bit(b);
    // Each postponed shift becomes the opposite of the bit that settles it: b = 1 with two pending
    // writes 1, 0, 0.
    for (; m_pending; --m_pending) Bit(!b);
}

// The first bad status from the sink sticks: later bytes are dropped and Row returns that status
// at once.
int Encoder::Flush() {
    if (m_status == 1 && !m_out.empty()) m_status = m_sink(m_out.data(), m_out.size());
    m_out.clear();
    return m_status;
}

void Encoder::Code(Model &m, int sym) {
    const int i = m.Index(sym);
    const uint64_t range = m_high - m_low, total = m.Cum(0);
    // m_high comes first because both lines need the old m_low.
    m_high = m_low + static_cast<uint32_t>(range * m.Cum(i - 1) / total);
    m_low = m_low + static_cast<uint32_t>(range * m.Cum(i) / total);
    for (;;) {
        if (m_high <= kHalf) {
            BitPlusPending(0);
        } else if (m_low >= kHalf) {
            BitPlusPending(1);
            m_low -= kHalf;
            m_high -= kHalf;
        } else if (m_low >= kQuarter && m_high <= kThreeQuarters) {
            // The interval straddles the middle, so the next bit isn't known yet; it is counted
            // and written once a half is chosen.
            ++m_pending;
            m_low -= kQuarter;
            m_high -= kQuarter;
        } else {
            break;
        }
        m_low <<= 1;
        m_high <<= 1;
    }
    m.Update(i);
}

// Symbols 64 to 103 stand for 64 to 2560 pixels, and a symbol below 64 closes the run, even if it
// is 0. A run of 2700 gives 103 (140 left), 65 (12 left) and 12.
void Encoder::CodeRun(int color, uint32_t n) {
    Model &m = m_models.ForRun(color);
    while (n >= 2624) {
        Code(m, 103);
        n -= 2560;
    }
    if (n >= 64) {
        Code(m, static_cast<int>(n / 64) + 63);
        n %= 64;
    }
    Code(m, static_cast<int>(n));
}

int Encoder::Row(const uint8_t *cur) {
    if (m_status != 1) return m_status;
    const uint8_t *ref = m_ref.data();
    const int w = m_width;
    auto mode = [&](int sym) {
        Code(m_models.ForMode(), sym);
        m_models.Shift(sym);
    };
    int a0 = 0;
    // A row is taken to start after white, so a black first pixel is a change at 0.
    int a1 = Pixel(cur, 0) ? 0 : Run(cur, 0, 0, w);
    int b1 = Pixel(ref, 0) ? 0 : Run(ref, 0, 0, w);
    for (;;) {
        const int b2 = b1 >= w ? w : b1 + Run(ref, b1, Pixel(ref, b1), w);
        if (b2 < a1) {
            mode(kPass);
            a0 = b2;
        } else if (b1 - a1 >= -3 && b1 - a1 <= 3) {
            // With a1 = 10 and b1 = 12 the symbol is 6, and the decoder gets back 12 - 2 = 10.
            mode(b1 - a1 + 4);
            a0 = a1;
        } else {
            const int a2 = a1 == w ? a1 : a1 + Run(cur, a1, Pixel(cur, a1), w);
            mode(kHorizontal);
            // At the start of a row that begins black, a0 and a1 are both 0 and the first run must
            // be a white one of length 0, whatever the pixel at a0 says.
            const int first = (a0 + a1 != 0 && Pixel(cur, a0)) ? 1 : 0;
            CodeRun(first, static_cast<uint32_t>(a1 - a0));
            CodeRun(1 - first, static_cast<uint32_t>(a2 - a1));
            a0 = a2;
        }
        if (a0 >= w) break;
        const int c = Pixel(cur, a0);
        a1 = a0 + Run(cur, a0, c, w);
        // Skips reference pixels of the other colour first, so that b1 is a change away from the
        // current colour and lies beyond a0.
        const int p = a0 + Run(ref, a0, 1 - c, w);
        b1 = p + Run(ref, p, c, w);
    }
    std::memcpy(m_ref.data(), cur, m_rowBytes);
    return m_status;
}

// The decoder reads 17 bits ahead. The two settling bits and 22 zeros add 24, and at most 7 of
// them are lost with the unfinished byte, so at least 17 remain.
int Encoder::Finish() {
    ++m_pending;
    BitPlusPending(m_low < kQuarter ? 0 : 1);
    for (int i = 0; i < 22; ++i) Bit(0);
    return Flush(); // a partly filled last byte holds padding only
}

// ---- decoder -------------------------------------------------------------------

Decoder::Decoder(int nWidth, Source source, size_t nBuffer)
    : m_width(nWidth), m_source(std::move(source)), m_buf(std::max<size_t>(nBuffer, 1024)) {
    m_ref.reserve(static_cast<size_t>(nWidth) + 8);
    m_cur.reserve(static_cast<size_t>(nWidth) + 8);
    m_ref = {-kEnd, kEnd, kEnd, kEnd};
}

int Decoder::NextBit(uint32_t *pBit) {
    if (!m_bitsLeft) {
        if (m_pos == m_len) {
            const int got = m_source(m_buf.data(), m_buf.size());
            if (got <= 0) return -7;
            m_len = static_cast<size_t>(got);
            m_pos = 0;
        }
        m_byte = m_buf[m_pos++];
        m_bitsLeft = 8;
    }
    --m_bitsLeft;
    *pBit = (m_byte >> m_bitsLeft) & 1;
    return 1;
}

// Loads the 17-bit window that Decode compares with the interval; call it once, before the first
// Row.
int Decoder::Start() {
    for (int i = 0; i < 17; ++i) {
        uint32_t b;
        if (NextBit(&b) != 1) return -7;
        m_value = (m_value << 1) | b;
    }
    return 1;
}

int Decoder::Decode(Model &m, int *pSym) {
    const uint64_t range = m_high - m_low, total = m.Cum(0);
    // A corrupt stream can leave the value outside the interval: clamp, the
    // positions check catches what follows.
    const int64_t offset = std::clamp<int64_t>(int64_t{m_value} - m_low, 0, static_cast<int64_t>(range) - 1);
    const uint64_t target = std::min<uint64_t>((static_cast<uint64_t>(offset + 1) * total - 1) / range, total - 1);
    // Counts fall as the index rises: with cumulative counts 4, 3, 2, 1, 0 and target 2, the
    // search ends at index 2.
    int lo = 1, hi = m.Count();
    while (lo < hi) { // smallest index whose cumulative count is <= target
        const int mid = (lo + hi) / 2;
        if (m.Cum(mid) <= target) hi = mid;
        else lo = mid + 1;
    }
    const int i = lo;
    m_high = m_low + static_cast<uint32_t>(range * m.Cum(i - 1) / total);
    m_low = m_low + static_cast<uint32_t>(range * m.Cum(i) / total);
    // Shifts exactly as the encoder does. An interval in the lower half needs no subtraction and
    // goes straight to the doubling.
    for (;;) {
        if (m_low >= kHalf) {
            m_value -= kHalf;
            m_low -= kHalf;
            m_high -= kHalf;
        } else if (m_low >= kQuarter && m_high <= kThreeQuarters) {
            m_value -= kQuarter;
            m_low -= kQuarter;
            m_high -= kQuarter;
        } else if (m_high > kHalf) {
            break;
        }
        m_low <<= 1;
        m_high <<= 1;
        uint32_t b;
        if (NextBit(&b) != 1) return -7;
        m_value = (m_value << 1) | b;
    }
    *pSym = m.Symbol(i);
    m.Update(i);
    return 1;
}

int Decoder::DecodeRun(int color, int32_t *pRun) {
    Model &m = m_models.ForRun(color);
    int32_t total = 0;
    for (;;) {
        int sym;
        const int st = Decode(m, &sym);
        if (st != 1) return st;
        if (sym < 64) {
            *pRun = total + sym;
            return 1;
        }
        total += (sym - 63) * 64;
        if (total > kMaxRun) return -9;
    }
}

// Appends a black stretch as a start and an end. One that touches the last stretch extends it, as
// happens after a pass in black; one that starts before its end gives -9.
int Decoder::AddOnes(int32_t from, int32_t to) {
    if (to <= from) return 1;
    if (m_cur.size() > 1) {
        if (m_cur.back() == from) {
            m_cur.back() = to;
            return 1;
        }
        if (from < m_cur.back()) return -9;
    }
    m_cur.push_back(from);
    m_cur.push_back(to);
    return 1;
}

// Writes a 32-bit count and then 16-bit run lengths, white first. pRuns needs room for up to width
// + 2 runs after the count.
int Decoder::Row(uint8_t *pRuns) {
    const int32_t w = m_width;
    m_cur.clear();
    m_cur.push_back(-kEnd);
    // Starting at -1 lets a reference change at column 0 count as lying beyond a0.
    int32_t a0 = -1;
    int color = 0;
    size_t k = 1; // first reference entry beyond a0
    const std::vector<int32_t> &ref = m_ref;
    auto findB1 = [&]() {
        while (ref[k] <= a0) ++k;
        size_t b = k;
        // Odd entries start black and even ones end it. With reference changes at 5 and 9 and a0 =
        // -1, white finds 5 and black finds 9.
        if ((b & 1) != static_cast<size_t>(color == 0 ? 1 : 0)) ++b;
        return b;
    };
    while (a0 < w) {
        int sym;
        int st = Decode(m_models.ForMode(), &sym);
        if (st != 1) return st;
        m_models.Shift(sym);
        if (sym == kPass) {
            const size_t b = findB1();
            const int32_t b2 = std::min(ref[b + 1], w);
            if (color == 1 && (st = AddOnes(std::max(a0, 0), b2)) != 1) return st;
            a0 = b2;
        } else if (sym != kHorizontal) {
            const size_t b = findB1();
            const int32_t a1 = std::min(ref[b], w) - (sym - 4);
            // A change that doesn't move past a0 would stall the row.
            if (a1 <= a0 || a1 > w) return -9;
            if (color == 1 && (st = AddOnes(std::max(a0, 0), a1)) != 1) return st;
            color ^= 1;
            a0 = a1;
        } else {
            a0 = std::max(a0, 0);
            int32_t r1, r2;
            if ((st = DecodeRun(color, &r1)) != 1 || (st = DecodeRun(1 - color, &r2)) != 1) return st;
            // Cuts both runs to what is left of the row, so that no position passes w.
            r1 = std::min(r1, w - a0);
            r2 = std::min(r2, w - a0 - r1);
            if (r1 + r2 == 0) return -9;
            st = color == 1 ? AddOnes(a0, a0 + r1) : AddOnes(a0 + r1, a0 + r1 + r2);
            if (st != 1) return st;
            a0 += r1 + r2;
        }
    }
    // Three sentinels let findB1 step one entry for colour and still read b + 1 when this list is
    // the reference.
    m_cur.insert(m_cur.end(), {kEnd, kEnd, kEnd});

    int32_t n = 0, prev = 0;
    auto *runs = reinterpret_cast<uint16_t *>(pRuns + 4);
    // With w = 10 and changes at 3 and 7 this writes 3, 4, 3 and a count of 3; a row that starts
    // black begins with a 0.
    for (size_t i = 1;; ++i) {
        const int32_t v = std::min(m_cur[i], w);
        runs[n++] = static_cast<uint16_t>(v - prev);
        prev = v;
        if (m_cur[i] >= kEnd) break;
    }
    std::memcpy(pRuns, &n, 4);
    m_ref.swap(m_cur);
    return 1;
}

} // namespace yx::ymb
