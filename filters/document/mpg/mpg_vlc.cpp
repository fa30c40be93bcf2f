// The code tables of ISO/IEC 11172-2 and 13818-2 (sign bits excluded).
#include "mpg_vlc.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace yx::mpg {

namespace {

// Turns the code tables, written as strings of bits, into two-level arrays that a decoder indexes
// with the next bits of its stream. Each string table is wrapped with its length in kTables, in
// VlcId order, and that id also indexes the built lookups and their storage. The first request for
// a lookup runs Build over all the tables inside Tables(); later requests share the same read-only
// result. Vlc hands out the string form and never triggers that work. Codes within one table must
// be prefix-free, because Build writes entries without checking for a slot already taken.
constexpr VlcCode kMbAddrInc[] = {
    {"1", 1}, {"011", 2}, {"010", 3}, {"0011", 4}, {"0010", 5}, {"00011", 6}, {"00010", 7},
    {"0000111", 8}, {"0000110", 9}, {"00001011", 10}, {"00001010", 11}, {"00001001", 12},
    {"00001000", 13}, {"00000111", 14}, {"00000110", 15}, {"0000010111", 16}, {"0000010110", 17},
    {"0000010101", 18}, {"0000010100", 19}, {"0000010011", 20}, {"0000010010", 21},
    {"00000100011", 22}, {"00000100010", 23}, {"00000100001", 24}, {"00000100000", 25},
    {"00000011111", 26}, {"00000011110", 27}, {"00000011101", 28}, {"00000011100", 29},
    {"00000011011", 30}, {"00000011010", 31}, {"00000011001", 32}, {"00000011000", 33},
    {"00000001111", kMbAddrStuffing}, {"00000001000", kMbAddrEscape},
};

// Values are the kMb flags ORed together, so one lookup yields the whole macroblock type. "01"
// gives 1 | 16 = 17: a new quantiser scale and intra coding.
constexpr VlcCode kMbTypeI[] = {{"1", kMbIntra}, {"01", kMbQuant | kMbIntra}};
// "01" carries a pattern with neither direction flag: by the standard the macroblock is still
// predicted, with a zero forward vector that is not transmitted. A reader of these flags can't
// take a missing kMbForward to mean intra; only kMbIntra says so.
constexpr VlcCode kMbTypeP[] = {
    {"1", kMbForward | kMbPattern}, {"01", kMbPattern}, {"001", kMbForward}, {"00011", kMbIntra},
    {"00010", kMbQuant | kMbForward | kMbPattern}, {"00001", kMbQuant | kMbPattern},
    {"000001", kMbQuant | kMbIntra},
};
// Unlike in the P table, every type here that is not intra names at least one direction. "0011"
// gives 2 | 8 = 10, forward prediction with coded blocks.
constexpr VlcCode kMbTypeB[] = {
    {"10", kMbForward | kMbBackward}, {"11", kMbForward | kMbBackward | kMbPattern},
    {"010", kMbBackward}, {"011", kMbBackward | kMbPattern}, {"0010", kMbForward},
    {"0011", kMbForward | kMbPattern}, {"00011", kMbIntra},
    {"00010", kMbQuant | kMbForward | kMbBackward | kMbPattern},
    {"000011", kMbQuant | kMbForward | kMbPattern}, {"000010", kMbQuant | kMbBackward | kMbPattern},
    {"000001", kMbQuant | kMbIntra},
};

// The value is a six-bit mask of coded blocks, the first luma block in the highest bit: 60 is
// binary 111100, all four luma blocks and no chroma. No code is longer than 9 bits, so this table
// needs no second level. Value 0 is a real entry, told from an invalid code by its length of 9.
constexpr VlcCode kCbp[] = {
    {"111", 60}, {"1101", 4}, {"1100", 8}, {"1011", 16}, {"1010", 32}, {"10011", 12}, {"10010", 48},
    {"10001", 20}, {"10000", 40}, {"01111", 28}, {"01110", 44}, {"01101", 52}, {"01100", 56},
    {"01011", 1}, {"01010", 61}, {"01001", 2}, {"01000", 62}, {"001111", 24}, {"001110", 36},
    {"001101", 3}, {"001100", 63}, {"0010111", 5}, {"0010110", 9}, {"0010101", 17}, {"0010100", 33},
    {"0010011", 6}, {"0010010", 10}, {"0010001", 18}, {"0010000", 34}, {"00011111", 7},
    {"00011110", 11}, {"00011101", 19}, {"00011100", 35}, {"00011011", 13}, {"00011010", 49},
    {"00011001", 21}, {"00011000", 41}, {"00010111", 14}, {"00010110", 50}, {"00010101", 22},
    {"00010100", 42}, {"00010011", 15}, {"00010010", 51}, {"00010001", 23}, {"00010000", 43},
    {"00001111", 25}, {"00001110", 37}, {"00001101", 26}, {"00001100", 38}, {"00001011", 29},
    {"00001010", 45}, {"00001001", 53}, {"00001000", 57}, {"00000111", 30}, {"00000110", 46},
    {"00000101", 54}, {"00000100", 58}, {"000000111", 31}, {"000000110", 47}, {"000000101", 55},
    {"000000100", 59}, {"000000011", 27}, {"000000010", 39}, {"000000001", 0},
};

// These are magnitudes only. In the stream a sign bit follows each code except the one for 0, so a
// reader must not consume a sign after "1".
constexpr VlcCode kMotion[] = {
    {"1", 0}, {"01", 1}, {"001", 2}, {"0001", 3}, {"000011", 4}, {"0000101", 5}, {"0000100", 6},
    {"0000011", 7}, {"000001011", 8}, {"000001010", 9}, {"000001001", 10}, {"0000010001", 11},
    {"0000010000", 12}, {"0000001111", 13}, {"0000001110", 14}, {"0000001101", 15}, {"0000001100", 16},
};

// Here the sign is part of the code, and -1 is a legitimate value; VlcEntry::value has to stay
// signed for it.
constexpr VlcCode kDmv[] = {{"0", 0}, {"10", 1}, {"11", -1}};

// The value is a size, not a coefficient: it tells how many bits of DC difference follow the code,
// and with 0 none follow.
constexpr VlcCode kDcLuma[] = {
    {"100", 0}, {"00", 1}, {"01", 2}, {"101", 3}, {"110", 4}, {"1110", 5}, {"11110", 6},
    {"111110", 7}, {"1111110", 8}, {"11111110", 9}, {"111111110", 10}, {"111111111", 11},
};
// The longest codes have 10 bits, one more than the first look takes, so the prefix 111111111
// leads to a second table of two entries, for sizes 10 and 11.
constexpr VlcCode kDcChroma[] = {
    {"00", 0}, {"01", 1}, {"10", 2}, {"110", 3}, {"1110", 4}, {"11110", 5}, {"111110", 6},
    {"1111110", 7}, {"11111110", 8}, {"111111110", 9}, {"1111111110", 10}, {"1111111111", 11},
};

// Packs run above an eight-bit level: RL(22, 1) is 22 * 256 + 1 = 5633. The largest run here is 31
// and the largest level 40, so no pair can collide with kDctEob or kDctEscape. DCT_LONG_CODES
// expands this macro only where it is used, so it must stay defined until after both coefficient
// tables.
#define RL(r, l) ((r) << 8 | (l))

// The codes of run and level from 13 bits on, alike in both tables.
#define DCT_LONG_CODES                                                                                      \
    {"0000000011111", RL(22, 1)}, {"0000000011110", RL(23, 1)}, {"0000000011101", RL(24, 1)},             \
    {"0000000011100", RL(25, 1)}, {"0000000011011", RL(26, 1)}, {"0000000010110", RL(1, 6)},               \
    {"0000000010101", RL(1, 7)}, {"0000000010100", RL(2, 5)}, {"0000000010011", RL(3, 4)},                 \
    {"0000000010010", RL(5, 3)}, {"0000000010001", RL(9, 2)}, {"0000000010000", RL(10, 2)},                \
    {"00000000011111", RL(0, 16)}, {"00000000011110", RL(0, 17)}, {"00000000011101", RL(0, 18)},           \
    {"00000000011100", RL(0, 19)}, {"00000000011011", RL(0, 20)}, {"00000000011010", RL(0, 21)},           \
    {"00000000011001", RL(0, 22)}, {"00000000011000", RL(0, 23)}, {"00000000010111", RL(0, 24)},           \
    {"00000000010110", RL(0, 25)}, {"00000000010101", RL(0, 26)}, {"00000000010100", RL(0, 27)},           \
    {"00000000010011", RL(0, 28)}, {"00000000010010", RL(0, 29)}, {"00000000010001", RL(0, 30)},           \
    {"00000000010000", RL(0, 31)}, {"000000000011000", RL(0, 32)}, {"000000000010111", RL(0, 33)},         \
    {"000000000010110", RL(0, 34)}, {"000000000010101", RL(0, 35)}, {"000000000010100", RL(0, 36)},        \
    {"000000000010011", RL(0, 37)}, {"000000000010010", RL(0, 38)}, {"000000000010001", RL(0, 39)},        \
    {"000000000010000", RL(0, 40)}, {"000000000011111", RL(1, 8)}, {"000000000011110", RL(1, 9)},          \
    {"000000000011101", RL(1, 10)}, {"000000000011100", RL(1, 11)}, {"000000000011011", RL(1, 12)},        \
    {"000000000011010", RL(1, 13)}, {"000000000011001", RL(1, 14)}, {"0000000000010011", RL(1, 15)},       \
    {"0000000000010010", RL(1, 16)}, {"0000000000010001", RL(1, 17)}, {"0000000000010000", RL(1, 18)},     \
    {"0000000000010100", RL(6, 3)}, {"0000000000011010", RL(11, 2)}, {"0000000000011001", RL(12, 2)},      \
    {"0000000000011000", RL(13, 2)}, {"0000000000010111", RL(14, 2)}, {"0000000000010110", RL(15, 2)},     \
    {"0000000000010101", RL(16, 2)}, {"0000000000011111", RL(27, 1)}, {"0000000000011110", RL(28, 1)},     \
    {"0000000000011101", RL(29, 1)}, {"0000000000011100", RL(30, 1)}, {"0000000000011011", RL(31, 1)}

// B-14 as used after the first coefficient ("11" for run 0, level 1).
constexpr VlcCode kDctB14[] = {
    {"10", kDctEob}, {"11", RL(0, 1)}, {"011", RL(1, 1)}, {"0100", RL(0, 2)}, {"0101", RL(2, 1)},
    {"00101", RL(0, 3)}, {"00111", RL(3, 1)}, {"00110", RL(4, 1)}, {"000110", RL(1, 2)},
    {"000111", RL(5, 1)}, {"000101", RL(6, 1)}, {"000100", RL(7, 1)}, {"0000110", RL(0, 4)},
    {"0000100", RL(2, 2)}, {"0000111", RL(8, 1)}, {"0000101", RL(9, 1)}, {"000001", kDctEscape},
    {"00100110", RL(0, 5)}, {"00100001", RL(0, 6)}, {"00100101", RL(1, 3)}, {"00100100", RL(3, 2)},
    {"00100111", RL(10, 1)}, {"00100011", RL(11, 1)}, {"00100010", RL(12, 1)}, {"00100000", RL(13, 1)},
    {"0000001010", RL(0, 7)}, {"0000001100", RL(1, 4)}, {"0000001011", RL(2, 3)},
    {"0000001111", RL(4, 2)}, {"0000001001", RL(5, 2)}, {"0000001110", RL(14, 1)},
    {"0000001101", RL(15, 1)}, {"0000001000", RL(16, 1)}, {"000000011101", RL(0, 8)},
    {"000000011000", RL(0, 9)}, {"000000010011", RL(0, 10)}, {"000000010000", RL(0, 11)},
    {"000000011011", RL(1, 5)}, {"000000010100", RL(2, 4)}, {"000000011100", RL(3, 3)},
    {"000000010010", RL(4, 3)}, {"000000011110", RL(6, 2)}, {"000000010101", RL(7, 2)},
    {"000000010001", RL(8, 2)}, {"000000011111", RL(17, 1)}, {"000000011010", RL(18, 1)},
    {"000000011001", RL(19, 1)}, {"000000010111", RL(20, 1)}, {"000000010110", RL(21, 1)},
    {"0000000011010", RL(0, 12)}, {"0000000011001", RL(0, 13)}, {"0000000011000", RL(0, 14)},
    {"0000000010111", RL(0, 15)}, DCT_LONG_CODES,
};

// B-15, for intra blocks with intra_vlc_format 1.
constexpr VlcCode kDctB15[] = {
    {"0110", kDctEob}, {"10", RL(0, 1)}, {"010", RL(1, 1)}, {"110", RL(0, 2)}, {"00101", RL(2, 1)},
    {"0111", RL(0, 3)}, {"00111", RL(3, 1)}, {"000110", RL(4, 1)}, {"00110", RL(1, 2)},
    {"000111", RL(5, 1)}, {"0000110", RL(6, 1)}, {"0000100", RL(7, 1)}, {"11100", RL(0, 4)},
    {"0000111", RL(2, 2)}, {"0000101", RL(8, 1)}, {"1111000", RL(9, 1)}, {"000001", kDctEscape},
    {"11101", RL(0, 5)}, {"000101", RL(0, 6)}, {"1111001", RL(1, 3)}, {"00100110", RL(3, 2)},
    {"1111010", RL(10, 1)}, {"00100001", RL(11, 1)}, {"00100101", RL(12, 1)}, {"00100100", RL(13, 1)},
    {"000100", RL(0, 7)}, {"00100111", RL(1, 4)}, {"11111100", RL(2, 3)}, {"11111101", RL(4, 2)},
    {"000000100", RL(5, 2)}, {"000000101", RL(14, 1)}, {"000000111", RL(15, 1)},
    {"0000001101", RL(16, 1)}, {"1111011", RL(0, 8)}, {"1111100", RL(0, 9)}, {"00100011", RL(0, 10)},
    {"00100010", RL(0, 11)}, {"00100000", RL(1, 5)}, {"0000001100", RL(2, 4)},
    {"000000011100", RL(3, 3)}, {"000000010010", RL(4, 3)}, {"000000011110", RL(6, 2)},
    {"000000010101", RL(7, 2)}, {"000000010001", RL(8, 2)}, {"000000011111", RL(17, 1)},
    {"000000011010", RL(18, 1)}, {"000000011001", RL(19, 1)}, {"000000010111", RL(20, 1)},
    {"000000010110", RL(21, 1)}, {"11111010", RL(0, 12)}, {"11111011", RL(0, 13)},
    {"11111110", RL(0, 14)}, {"11111111", RL(0, 15)}, DCT_LONG_CODES,
};

#undef DCT_LONG_CODES
#undef RL

// The count comes from sizeof, so the argument must be the array itself; a pointer would compile
// and give a wrong count.
#define T(a) VlcTable{a, static_cast<int>(sizeof(a) / sizeof(a[0]))}
// The order must match VlcId exactly, since nothing but the position ties an id to its table. A
// table added to one must be added at the same place in the other.
const VlcTable kTables[kVlcCount] = {T(kMbAddrInc), T(kMbTypeI), T(kMbTypeP),    T(kMbTypeB),
                                     T(kCbp),       T(kMotion),  T(kDmv),        T(kDcLuma),
                                     T(kDcChroma),  T(kDctB14),  T(kDctB15)};
#undef T

// Each lookup[t].table points into the heap buffer of store[t]. Moving a Built keeps those
// pointers good, but a copy would still point into the source's vectors, and growing a store
// afterwards would leave its pointer dangling.
struct Built {
    VlcLookup lookup[kVlcCount];
    std::vector<VlcEntry> store[kVlcCount];
};

// Reads the first len characters, highest bit first: "011" with len 3 gives 3. A len shorter than
// the string gives the code's prefix, which is how Build finds the slot of a long code.
uint32_t CodeOf(const char *bits, int len) {
    uint32_t code = 0;
    for (int k = 0; k < len; ++k) code = code << 1 | (bits[k] == '1');
    return code;
}

// Codes up to kFirstBits long are found in one look; longer ones in a second
// table per prefix, so the tables stay small enough for the cache.
constexpr int kFirstBits = 9;

// Works in three passes: find the longest code behind each prefix, append a second table for each
// such prefix, then write every code into all the slots its bits can lead to. The order matters,
// as a long code can be placed only once its prefix has its link. For B-14 the longest code has 16
// bits, so the first level has 512 slots and the prefix of nine zeros gets a second table of 7
// bits, 128 slots.
void Build(const VlcTable &tab, VlcLookup &lookup, std::vector<VlcEntry> &store) {
    int bits = 0;
    for (int i = 0; i < tab.count; ++i) bits = std::max<int>(bits, static_cast<int>(std::strlen(tab.codes[i].bits)));
    const int first = std::min(bits, kFirstBits);
    // Slots no code reaches keep length 0, which is how Find reports bits that are not in the
    // table.
    store.assign(size_t{1} << first, VlcEntry{0, 0, 0});
    // the longest code behind each prefix sizes its second table
    std::vector<int> longest(size_t{1} << first, 0);
    for (int i = 0; i < tab.count; ++i) {
        const int len = static_cast<int>(std::strlen(tab.codes[i].bits));
        // A code of exactly `first` bits still fits the first level.
        if (len <= first) continue;
        const uint32_t prefix = CodeOf(tab.codes[i].bits, first);
        longest[prefix] = std::max(longest[prefix], len);
    }
    // The bound is longest.size(), not store.size(), because the store grows inside the loop.
    for (uint32_t prefix = 0; prefix < longest.size(); ++prefix) {
        if (!longest[prefix]) continue;
        const int sub = longest[prefix] - first;
        // The size is read before the resize below, so it is the index where the new table will
        // start. An index is stored rather than a pointer, because the resize may move the buffer.
        store[prefix] = VlcEntry{static_cast<int32_t>(store.size()), 0, static_cast<uint8_t>(sub)};
        store.resize(store.size() + (size_t{1} << sub), VlcEntry{0, 0, 0});
    }
    for (int i = 0; i < tab.count; ++i) {
        const int len = static_cast<int>(std::strlen(tab.codes[i].bits));
        const uint32_t code = CodeOf(tab.codes[i].bits, len);
        // The length is that of the whole code, prefix included, so a reader skips it in one step
        // whichever level answered.
        const VlcEntry entry{tab.codes[i].value, static_cast<uint8_t>(len), 0};
        if (len <= first) {
            // A short code owns every slot that begins with its bits. "011" in a 9-bit first level
            // starts at 3 << 6 = 192 and fills 64 slots, 192 to 255.
            const uint32_t at = code << (first - len), n = 1u << (first - len);
            for (uint32_t k = 0; k < n; ++k) store[at + k] = entry;
        } else {
            // The reference stays valid while entries are written, since the store no longer grows
            // in this pass.
            const VlcEntry &link = store[code >> (len - first)];
            const int rest = len - first;
            // The bits after the prefix are aligned to the width of the second table. In B-14,
            // "00000000011111" has 14 bits, so rest is 5 and sub is 7: it starts at 31 << 2 = 124
            // within the table and fills 4 slots, 124 to 127.
            const uint32_t at = static_cast<uint32_t>(link.value) + ((code & ((1u << rest) - 1)) << (link.sub - rest));
            const uint32_t n = 1u << (link.sub - rest);
            for (uint32_t k = 0; k < n; ++k) store[at + k] = entry;
        }
    }
    // The table pointer is left for Tables() to set.
    lookup.first = first;
}

// built once, and freed with the module that holds it
const Built &Tables() {
    // Initialising a local static is thread-safe in C++, so threads that arrive together wait for
    // one build, and the result needs no lock afterwards.
    static const Built built = [] {
        Built out;
        for (int t = 0; t < kVlcCount; ++t) Build(kTables[t], out.lookup[t], out.store[t]);
        // Pointers are taken only after the stores have reached their final size.
        for (int t = 0; t < kVlcCount; ++t) out.lookup[t].table = out.store[t].data(); // moves keep the data
        return out;
    }();
    return built;
}

} // namespace

const VlcTable &Vlc(VlcId id) { return kTables[id]; }
// The id is not checked; it must be below kVlcCount.
const VlcLookup &Lookup(VlcId id) { return Tables().lookup[id]; }
// The array lives as long as the static behind it, so a caller may fetch the pointer once and keep
// it, avoiding the initialisation check on each code.
const VlcLookup *Lookups() { return Tables().lookup; }

} // namespace yx::mpg
