// Constant tables of the codec: zig-zag order, sampling configurations,
// colour kinds, the tables of ITU-T T.81 Annex K and the codec's own, the
// dither matrix, and the default table set of each sampling row.
#include "cmp_internal.h"

namespace yx::cmp {

// Maps a position in the zig-zag sequence to a row-by-row index in the 8x8 block. Entry 2 is 8, so
// the third coefficient of the sequence sits in row 1, column 0.
const uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The inverse of kZigZag: entry 8 is 2 because kZigZag[2] is 8. The two tables must stay exact
// inverses, or blocks reordered with one cannot be restored with the other.
const uint8_t kNaturalToZigZag[64] = {0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
                                      3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
                                      10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
                                      21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

// Indexed by the same row numbers that CmpDefaultTables takes. In rows 0 to 3 the last two numbers
// are 8 times the largest factors, so 2x2 luma in row 3 gives 16 by 16. Rows 4 to 7 and row 13
// carry zero factors; rows 9 to 12, whose default sets are the lossless ones, have a unit of 1 by
// 1 instead of a block.
const CmpSampling kSamplingConfigs[14] = {
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 8, 8},
    {{2, 1, 1, 0}, {1, 1, 1, 0}, 3, 16, 8},
    {{1, 1, 1, 0}, {1, 1, 1, 0}, 3, 8, 8},
    {{2, 1, 1, 0}, {2, 1, 1, 0}, 3, 16, 16},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 32, 8},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 8, 16},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 0, 0},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 4, 0, 0},
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 8, 8},
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, 1},
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, 1},
    {{1, 0, 0, 0}, {1, 0, 0, 0}, 1, 1, 1},
    {{1, 1, 1, 0}, {1, 1, 1, 0}, 3, 1, 1},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, 3, 0, 0},
};

// Rows 1, 7 and 9 hold equal numbers, and so do rows 2 and 8. Dropping a duplicate would shift the
// index of the rows after it.
const CmpColourKind kColourKinds[10] = {
    {{8, 0, 0, 0, 0, 0, 0, 0}, 1, 1},  {{16, 0, 0, 0, 0, 0, 0, 0}, 1, 2}, {{8, 8, 8, 0, 0, 0, 0, 0}, 3, 3},
    {{8, 8, 8, 0, 0, 0, 8, 0}, 3, 4},  {{1, 1, 1, 0, 1, 0, 0, 0}, 3, 10}, {{8, 8, 8, 0, 0, 0, 0, 0}, 4, 4},
    {{12, 0, 0, 0, 0, 0, 0, 0}, 1, 11}, {{16, 0, 0, 0, 0, 0, 0, 0}, 1, 2}, {{8, 8, 8, 0, 0, 0, 0, 0}, 3, 3},
    {{16, 0, 0, 0, 0, 0, 0, 0}, 1, 2},
};

// Stored row by row, not in the zig-zag order of a DQT segment, so a writer of that segment has to
// reorder the values.
const uint8_t kStdQuantLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                   14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                   18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                   49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

const uint8_t kStdQuantChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                     24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                     99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Sixteen counts of codes by length 1 to 16, then the symbols in code order from offset 16. The
// counts add up to 12, matching the symbols 0 to 11; the last five bytes are zero padding up to
// the size that kExtendedDc needs.
const uint8_t kStdDcLuma[33] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kStdDcChroma[33] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// The 162 run/size symbols in code order: 16 runs times 10 sizes, plus 0x00 (end of block) and
// 0xf0 (sixteen zeros). A macro lets kStdAcLuma, the 12-bit builder and the segment builder expand
// the same list, so an edit here changes three tables.
#define YX_AC_LUMA_VALUES                                                                                          \
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,   \
        0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62,     \
        0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35,     \
        0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56,     \
        0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77,     \
        0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,     \
        0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,     \
        0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5,     \
        0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2,     \
        0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa

// The same 162 symbols as the luma list, ordered for the chroma code lengths.
#define YX_AC_CHROMA_VALUES                                                                                        \
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,   \
        0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72,     \
        0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a,     \
        0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,     \
        0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,     \
        0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95,     \
        0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,     \
        0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,     \
        0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2,     \
        0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa

// The first 15 counts add up to 37 and 0x7d adds 125 codes of 16 bits, which makes 162. The array
// has room for 256 symbols after the counts; the unused tail is zero.
const uint8_t kStdAcLuma[272] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d, YX_AC_LUMA_VALUES};
const uint8_t kStdAcChroma[272] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77, YX_AC_CHROMA_VALUES};

// Seventeen categories, 0 to 16, with codes of at most 14 bits. Both the 12-bit set and the
// lossless sets use it, which is why it goes beyond the 11 of the Annex K tables.
const uint8_t kExtendedDc[33] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0,
                                 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

namespace {
// The counts add up to 226: the 162 luma symbols and 64 further ones. The 35 codes shorter than 16
// bits cover 65344 of the 65536 patterns and the 191 long ones leave just the all-ones pattern
// free, which T.81 reserves. Another symbol would therefore need shorter codes to be rearranged.
constexpr uint8_t kAc12Counts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 2, 3, 2, 0, 0, 191};
struct Ac12Builder {
    uint8_t t[272];
    constexpr Ac12Builder() : t{} {
        const uint8_t base[162] = {YX_AC_LUMA_VALUES};
        for (int i = 0; i < 16; ++i) t[i] = kAc12Counts[i];
        for (int i = 0; i < 162; ++i) t[16 + i] = base[i];
        // The added symbols start at 178, behind counts and base symbols: sizes 11 to 14 for every
        // run, from 0x0b to 0xfe. They end at index 241 and the rest stays zero.
        int k = 16 + 162;
        for (int run = 0; run < 16; ++run)
            for (int size = 11; size <= 14; ++size) t[k++] = static_cast<uint8_t>(run << 4 | size);
    }
};
constexpr Ac12Builder kAc12Built;

// One complete DHT segment body (after the length) with the four Annex K tables.
struct StdSegment {
    // Four table-id bytes, four sets of 16 counts, two DC lists of 12 and two AC lists of 162: 416
    // bytes.
    uint8_t b[4 + 16 * 4 + 12 + 12 + 162 + 162];
    int n;
    constexpr StdSegment() : b{}, n(0) {
        // Sized to exactly 28 bytes, because the zero padding of kStdDcLuma must not enter the
        // segment. A change to either copy has to be made in both.
        const uint8_t dcl[28] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        const uint8_t dcc[28] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        const uint8_t acl[178] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d, YX_AC_LUMA_VALUES};
        const uint8_t acc[178] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77, YX_AC_CHROMA_VALUES};
        // The high half of an id byte is the class (0 DC, 1 AC), the low half the table number.
        // The order is DC 0, AC 0, DC 1, AC 1, with 208 bytes for each pair.
        b[n++] = 0x00;
        for (int i = 0; i < 28; ++i) b[n++] = dcl[i];
        b[n++] = 0x10;
        for (int i = 0; i < 178; ++i) b[n++] = acl[i];
        b[n++] = 0x01;
        for (int i = 0; i < 28; ++i) b[n++] = dcc[i];
        b[n++] = 0x11;
        for (int i = 0; i < 178; ++i) b[n++] = acc[i];
    }
};
constexpr StdSegment kStdSegmentBuilt;
} // namespace

// An array cannot be initialised from another array, so the macros spell out the elements: four
// times 64 and two times 8 make 272.
const uint8_t kAc12[272] = {
#define E(i) kAc12Built.t[i]
#define R8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192), R8(256), R8(264)
#undef R64
#undef R8
#undef E
};

// Six times 64 and four times 8 make 416. If the segment grows, this list must grow too, since
// elements left out would silently become zero.
const uint8_t kStdHuffmanSegment[sizeof(kStdSegmentBuilt.b)] = {
#define E(i) kStdSegmentBuilt.b[i]
#define R8(i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192), R64(256), R64(320), R8(384), R8(392), R8(400), R8(408)
#undef R64
#undef R8
#undef E
};
// Does not count the two length bytes of the marker segment, which the DHT length field itself
// includes.
const int32_t kStdHuffmanSegmentLength = kStdSegmentBuilt.n;
static_assert(sizeof(kStdSegmentBuilt.b) == 416 && kStdSegmentBuilt.n == 416, "four Annex K tables");

// Thresholds run from 0 to 248 and are compared with "greater than", so 0 never sets a bit and 255
// always does. For 8-bit colour PutColour turns them into offsets from -16 to 15.
const int32_t kDither[8][8] = {
    {0, 128, 32, 160, 8, 136, 40, 168},     {192, 64, 224, 96, 200, 72, 232, 104},
    {48, 176, 16, 144, 56, 184, 24, 152},   {236, 112, 208, 80, 244, 120, 216, 88},
    {12, 140, 44, 172, 4, 132, 36, 164},    {204, 76, 232, 108, 196, 68, 228, 100},
    {60, 188, 28, 156, 52, 180, 20, 148},   {248, 124, 220, 92, 240, 116, 212, 84},
};

// The sets are function statics, so the returned reference stays valid between calls and callers
// share one object.
const CmpDefaultSet &CmpDefaultTables(int nRow) {
    static const CmpDefaultSet kGray = {1, {kStdQuantLuma}, {kStdDcLuma}, {kStdAcLuma}};
    static const CmpDefaultSet kColour = {3,
                                          {kStdQuantLuma, kStdQuantChroma, kStdQuantChroma},
                                          {kStdDcLuma, kStdDcChroma, kStdDcChroma},
                                          {kStdAcLuma, kStdAcChroma, kStdAcChroma}};
    // The fourth component takes the luma tables, like the first.
    static const CmpDefaultSet kFour = {4,
                                        {kStdQuantLuma, kStdQuantChroma, kStdQuantChroma, kStdQuantLuma},
                                        {kStdDcLuma, kStdDcChroma, kStdDcChroma, kStdDcLuma},
                                        {kStdAcLuma, kStdAcChroma, kStdAcChroma, kStdAcLuma}};
    static const CmpDefaultSet k12 = {1, {kStdQuantLuma}, {kExtendedDc}, {kAc12}};
    // Lossless coding has no DCT, so the quantiser and AC entries stay empty and must not be used.
    static const CmpDefaultSet kLosslessGray = {1, {}, {kExtendedDc}, {}};
    static const CmpDefaultSet kLosslessColour = {3, {}, {kExtendedDc, kExtendedDc, kExtendedDc}, {}};
    switch (nRow) {
    case 0: return kGray;
    case 7: return kFour;
    case 8: return k12;
    case 9: case 10: case 11: return kLosslessGray;
    case 12: return kLosslessColour;
    // Rows 1 to 6 and 13 come here, and so does any number outside the table.
    default: return kColour;
    }
}

} // namespace yx::cmp
