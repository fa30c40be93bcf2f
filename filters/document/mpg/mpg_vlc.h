// Variable-length codes of MPEG-1 and MPEG-2 video, typed once as data and
// turned into direct lookup tables on first use.
#pragma once

#include <cstdint>

namespace yx::mpg {

// One code of a table: its bits as text ("011"), and the value it stands for.
struct VlcCode {
    const char *bits;
    int value;
};
struct VlcTable {
    const VlcCode *codes;
    int count;
};

// The tables (values as the decoder uses them).
enum VlcId {
    kVlcMbAddrInc, // 1..33, 34 stuffing, 35 escape
    kVlcMbTypeI,
    kVlcMbTypeP,
    kVlcMbTypeB,
    kVlcCbp,
    kVlcMotion,    // motion_code without its sign bit: 0..16
    kVlcDmv,
    kVlcDcLuma,
    kVlcDcChroma,
    kVlcDctB14,    // run << 8 | level; the sign bit follows
    kVlcDctB15,
    kVlcCount
};
constexpr int kMbAddrStuffing = 34;
constexpr int kMbAddrEscape = 35;
constexpr int kDctEob = 0xFFFF;
constexpr int kDctEscape = 0xFFFE;

// macroblock_type flags
constexpr int kMbQuant = 1, kMbForward = 2, kMbBackward = 4, kMbPattern = 8, kMbIntra = 16;

const VlcTable &Vlc(VlcId id);

// A decoded code: value and length in bits; length 0 for a code not in the
// table. An entry with `sub` set stands for the longer codes behind its
// prefix: their table starts at `value` and takes the next `sub` bits.
struct VlcEntry {
    int32_t value;
    uint8_t len;
    uint8_t sub;
};
// Two-level lookup: the top `first` bits of a window, then a prefix's own table.
struct VlcLookup {
    int first;
    const VlcEntry *table;
    const VlcEntry &Find(uint32_t window) const {
        const VlcEntry &e = table[window >> (32 - first)];
        if (!e.sub) return e;
        return table[e.value + ((window << first) >> (32 - e.sub))];
    }
};
const VlcLookup &Lookup(VlcId id);
// All of them, indexed by VlcId.
const VlcLookup *Lookups();

} // namespace yx::mpg
