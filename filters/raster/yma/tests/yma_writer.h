// Test-only YMA writer: chooses modes the way the reader reads them and codes
// them with the same adaptive models, so hand-built pages can be loaded.
#pragma once

#include "yma_model.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace ymatest {

using Row = std::vector<uint8_t>; // packed, 1 = the starting colour

inline int Pixel(const Row &r, int x) { return (r[static_cast<size_t>(x) >> 3] >> (7 - (x & 7))) & 1; }
// Length of the run of colour c starting at x. It is 0 when x is already at w or the pixel there
// has the other colour.
inline int Run(const Row &r, int x, int c, int w) {
    int n = 0;
    while (x + n < w && Pixel(r, x + n) == c) ++n;
    return n;
}

// Works in three passes: RowEvents turns rows into a list of modes, Collapse shortens runs of mode
// 4, and Emit codes the list into bits. State is never reset, so an object serves for one Write
// only.
class Writer {
public:
    Writer(int w, int pairMode, uint8_t flags) : m_w(w), m_pairMode(pairMode), m_flags(flags) {
        m_third = flags >= 0x40 ? 6 : 3;
        // One pair model for each possible previous second mode, 0 to 11. Modes 0 and 8 use
        // m_first and m_second instead, so those two entries stay idle.
        m_pair.assign(12, yx::yma::HuffModel(188));
        m_first.assign(2, yx::yma::HuffModel(64));
        m_second.assign(2, yx::yma::HuffModel(64));
        // Three models per colour, one for each symbol of a run length. Colour 1 starts at index
        // 3.
        m_run.assign(6, yx::yma::HuffModel(64));
    }

    std::vector<uint8_t> Write(const std::vector<Row> &rows) {
        const int h = static_cast<int>(rows.size());
        // The row above the first one counts as all 1, so a first row that is entirely 1 costs a
        // single mode 4.
        Row ref((static_cast<size_t>(m_w) + 7) / 8 + 1, 0xFF);
        // An odd last row forms a pair of its own: 5 rows give 3 pairs, the last one single.
        const int pairs = h / 2 + (h & 1);
        for (int i = 0; i < pairs; ++i) {
            const bool single = (h & 1) && i == pairs - 1;
            const Row &r0 = rows[static_cast<size_t>(2 * i)];
            int bit = 0;
            // A pair bit exists only when the pair mode is neither 0 nor 1 and the row has a
            // partner. Bit 1 means the second row equals the first, so no modes are written for
            // it.
            if (!(m_pairMode == 0 || m_pairMode == 1 || single)) {
                bit = Same(r0, rows[static_cast<size_t>(2 * i + 1)]) ? 1 : 0;
                m_items.push_back({kPairBit, bit, 0, 0});
            }
            RowEvents(ref, r0);
            ref = r0;
            if (!single && bit == 0) {
                RowEvents(ref, rows[static_cast<size_t>(2 * i + 1)]);
                ref = rows[static_cast<size_t>(2 * i + 1)];
            }
        }
        // Must come before Emit, which looks ahead in the list to code modes two at a time.
        Collapse();
        Emit();
        std::vector<uint8_t> out(24, 0);
        std::copy_n("YORL", 4, out.begin());
        out[16] = static_cast<uint8_t>(m_w);
        out[17] = static_cast<uint8_t>(m_w >> 8);
        out[18] = static_cast<uint8_t>(h);
        out[19] = static_cast<uint8_t>(h >> 8);
        out[20] = 1;
        out[21] = m_flags;
        out[22] = static_cast<uint8_t>(m_pairMode);
        for (size_t i = 0; i < m_bits.size(); i += 8) {
            uint8_t b = 0;
            for (size_t k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (i + k < m_bits.size() ? m_bits[i + k] : 0));
            out.push_back(b);
        }
        return out;
    }

private:
    enum { kPairBit = -1 };
    // Fields are reused by mode: a pair bit keeps its value in a, and mode 11 keeps its repeat
    // number in count.
    struct Item {
        int mode; // kPairBit, or 0..11
        int a, b, count; // horizontal: the two runs and the colour of the first
    };

    bool Same(const Row &x, const Row &y) const {
        for (int i = 0; i < m_w; ++i)
            if (Pixel(x, i) != Pixel(y, i)) return false;
        return true;
    }

    void RowEvents(const Row &ref, const Row &cur) {
        const int w = m_w;
        int a0 = 0, color = 1;
        int b1 = Pixel(ref, 0) == 0 ? 0 : Run(ref, 0, 1, w);
        int a1 = Run(cur, 0, 1, w);
        while (a0 < w) {
            const int b2 = b1 >= w ? w : b1 + Run(ref, b1, Pixel(ref, b1), w);
            const int d = a1 - b1;
            // The reference run ends before the next change in this row, so mode 10 skips past it
            // and the colour stays the same.
            if (b1 < w && b2 < a1) {
                m_items.push_back({10, 0, 0, 0});
                a0 = b2;
            } else if (d >= -4 && d <= 4 && (b1 < w || d == 0)) {
                m_items.push_back({4 - d, 0, 0, 0});
                color ^= 1;
                a0 = a1;
            } else {
                const int a2 = a1 < w ? a1 + Run(cur, a1, Pixel(cur, a1), w) : w;
                m_items.push_back({9, a1 - a0, a2 - a1, color});
                a0 = a2;
            }
            // Leaves before the reference is looked up at column w.
            if (a0 >= w) break;
            a1 = a0 + Run(cur, a0, color, w);
            // b1 is where the reference leaves the current colour. If the reference has the other
            // colour at a0, that run is passed first and then the run of the current colour.
            int p = a0 + Run(ref, a0, Pixel(ref, a0), w);
            if (p < w && Pixel(ref, p) == color) p += Run(ref, p, color, w);
            b1 = p;
        }
    }

    // Three or more vertical modes 4 in a row become one repeat.
    void Collapse() {
        std::vector<Item> out;
        for (size_t i = 0; i < m_items.size();) {
            if (m_items[i].mode != 4) {
                out.push_back(m_items[i++]);
                continue;
            }
            // Pair bits met between the 4s are held back and placed after the repeat, because the
            // reader takes the repeat count before it reaches the later rows those bits belong to.
            std::vector<Item> bits;
            size_t j = i;
            int n = 0;
            // A repeat stops at 63, the largest count that a 6-bit literal can hold.
            while (j < m_items.size() && n < 63 && (m_items[j].mode == 4 || m_items[j].mode == kPairBit)) {
                if (m_items[j].mode == 4) ++n;
                else bits.push_back(m_items[j]);
                ++j;
            }
            while (j > i && m_items[j - 1].mode == kPairBit) { // keep trailing pair bits out
                --j;
                bits.pop_back();
            }
            if (n >= 3) {
                out.push_back({11, 0, 0, n});
                out.insert(out.end(), bits.begin(), bits.end());
                i = j;
            } else {
                // Only one item moves on when the group is too short, and the search restarts at
                // the next.
                out.push_back(m_items[i++]);
            }
        }
        m_items.swap(out);
    }

    void Bits(const std::vector<int> &b) { m_bits.insert(m_bits.end(), b.begin(), b.end()); }
    void Literal(int v, int k) {
        for (int i = k - 1; i >= 0; --i) m_bits.push_back((v >> i) & 1);
    }
    // Codes a symbol by its tree path if the model has it, otherwise as the escape path followed
    // by its value. An escape width of 0 means two nibbles: 148 goes out as 9 and 4. Add and
    // Update must follow the order in Decoder::Symbol, or the two trees drift apart.
    void Sym(yx::yma::HuffModel &m, int s, int escape) {
        std::vector<int> path;
        if (m.Has(s)) {
            m.Path(s, path);
            Bits(path);
        } else {
            m.Path(m.Escape(), path);
            Bits(path);
            if (escape) {
                Literal(s, escape);
            } else {
                Sym(m_nibble, s / 16, 4);
                Sym(m_nibble, s % 16, 4);
            }
            m.Add(s);
        }
        m.Update(s);
    }
    void RunLength(int color, int r) {
        yx::yma::HuffModel *m = &m_run[static_cast<size_t>(color) * 3];
        if (r < 32) {
            Sym(m[0], r, 6);
            return;
        }
        // A run of 100 gives 36 and 3, read back as 36 + 32 * (3 - 1). A run of 600 gives 56, 18
        // and 1, read back as 56 + 32 * (16 + 18 - 17).
        const int s1 = 32 + r % 32;
        Sym(m[0], s1, 6);
        if (r < 512) {
            Sym(m[1], r / 32, 5);
            return;
        }
        const int q = (r - s1) / 32;
        Sym(m[1], 16 + (q + 1) % 16, 5);
        Sym(m[2], (q + 1) / 16, m_third);
    }

    void Emit() {
        // Positions of real modes, so that the look-ahead for a pair can step over pair bits.
        std::vector<size_t> modes;
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].mode != kPairBit) modes.push_back(i);
        bool pending = false;
        int second = 4;
        size_t k = 0;
        for (size_t i = 0; i < m_items.size(); ++i) {
            const Item &it = m_items[i];
            if (it.mode == kPairBit) {
                m_bits.push_back(it.a);
                continue;
            }
            if (pending) {
                pending = false;
            } else {
                // An odd number of modes is filled up with a 4 as the last partner.
                const int m1 = it.mode, m2 = k + 1 < modes.size() ? m_items[modes[k + 1]].mode : 4;
                if (second == 0 || second == 8) {
                    const size_t c = second == 0 ? 0 : 1;
                    Sym(m_first[c], m1, 4);
                    Sym(m_second[c], m2, 4);
                } else {
                    Sym(m_pair[static_cast<size_t>(second)], 16 * m1 + m2, 0);
                }
                second = m2;
                pending = true;
            }
            ++k;
            // Operands follow when their mode is reached, so those of a pair's first mode come
            // before those of its second.
            if (it.mode == 11) Sym(m_repeat, it.count, 6);
            if (it.mode == 9) {
                RunLength(it.count, it.a);
                RunLength(1 - it.count, it.b);
            }
        }
    }

    int m_w, m_pairMode, m_third;
    uint8_t m_flags;
    std::vector<Item> m_items;
    std::vector<int> m_bits;
    std::vector<yx::yma::HuffModel> m_pair, m_first, m_second, m_run;
    // All pair models share this one nibble model for their escapes.
    yx::yma::HuffModel m_nibble{64}, m_repeat{64};
};

} // namespace ymatest
