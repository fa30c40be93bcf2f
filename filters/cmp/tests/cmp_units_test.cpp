// Internals of the codec: the header readers on lying and odd streams, the
// walk planning, the inverse transform in both forms, the output converters,
// the Huffman tables and their cache, the quality mapping, and the refusal of
// a thread that has no record of its own.
#include "cmp_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace yx::cmp;

namespace yx::cmp {
// The declaration repeats a global of the codec by hand, so its type and namespace must match the
// definition or the link fails. The last test turns it on to make CmpThread return null for a new
// thread.
extern bool g_bRefuseThreadRecords;
}

namespace {

// The packed forms are tested on both CI paths whenever the processor runs them.
bool PackedRuns() {
    // The CPU feature data has to be set up before __builtin_cpu_supports reads it. Both function
    // pointers are tested before the AVX2 question, so a true result also means the callers can
    // call through them without another check.
    __builtin_cpu_init();
    return g_pfnInverseDctPacked && g_pfnPutGrayPacked && __builtin_cpu_supports("avx2");
}

// Gives the calling thread's record. Tests that run on one thread work on the same record, so
// fields such as nOutputUnit or nSamplingRow keep what the previous test wrote; a test has to set
// those it depends on.
YorlCmpThreadData &T() {
    YorlCmpThreadData *t = CmpThread();
    EXPECT_NE(t, nullptr);
    return *t;
}

// Parses a stream held in memory: the header parse's status.
int Parse(const std::vector<uint8_t> &b, CmpCodecParams &p) {
    // The header is parsed only when the opening succeeded, so the result is the status of the
    // first step that failed. Ending the operation and closing the stream happen on both paths,
    // which leaves the record ready for the next Parse in the same test.
    YorlCmpThreadData &t = T();
    t.nChunkSize = 1024;
    CmpSetMemorySource(t, b.data(), static_cast<int32_t>(b.size()));
    int status = CmpOpenStreamOn(t, p);
    if (status == kCmpOk) status = CmpParseHeader(t, p);
    CmpEndOperation(t);
    CmpCloseStream(t);
    return status;
}

// ---- JPEG streams built segment by segment ------------------------------------------------
struct Jpeg {
    // The stream so far. It begins with the start-of-image marker FF D8, and each builder method
    // appends its bytes and returns the object, so the order of the chained calls is the order in
    // the stream.
    std::vector<uint8_t> b;
    Jpeg() : b(2) { b[0] = 0xFF, b[1] = 0xD8; } // an initialiser list here trips g++'s maybe-uninitialized
    Jpeg &Seg(uint8_t m, std::vector<uint8_t> body, int lengthDelta = 0) {
        // A JPEG segment length counts its own two bytes but not the marker: a 65-byte body gives
        // 67, stored high byte first as 00 43. lengthDelta changes only the stored number, not the
        // bytes written: an empty body with -1 claims length 1, and 3 bytes with 4000 claim 4005.
        const size_t n = body.size() + 2 + lengthDelta;
        b.insert(b.end(), {0xFF, m, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        b.insert(b.end(), body.begin(), body.end());
        return *this;
    }
    // Appends bytes with no marker or length of its own, for entropy-coded data, bare markers and
    // segments that are malformed on purpose.
    Jpeg &Raw(std::vector<uint8_t> v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Jpeg &Dqt() {
        // One id byte and 64 entries of 16. The id byte 0 means 8-bit entries (high half) for
        // table 0 (low half).
        std::vector<uint8_t> q(65, 16);
        q[0] = 0;
        return Seg(0xDB, q);
    }
    Jpeg &Dht() {
        // DC table 0 with one 1-bit code, AC table 0 with one 1-bit code (EOB)
        std::vector<uint8_t> d = {0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Each table takes 18 bytes: the class and number, 16 counts by code length, and one
        // value. With a single 1-bit code the bit pattern is 0 in both tables, so a zero bit
        // decodes as a DC difference of 0 or as end of block.
        return Seg(0xC4, d);
    }
    // The body is 6 bytes plus 3 per component, with the height before the width. Components are
    // numbered from 1, sampled 1x1 (0x11) and use quantisation table 0. Precision and marker are
    // parameters so that a test can ask for a frame type that must be refused.
    Jpeg &Sof(int w = 16, int h = 8, int comps = 1, int precision = 8, uint8_t marker = 0xC0) {
        std::vector<uint8_t> f = {static_cast<uint8_t>(precision), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h),
                                  static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w), static_cast<uint8_t>(comps)};
        for (int i = 0; i < comps; ++i) f.insert(f.end(), {static_cast<uint8_t>(i + 1), 0x11, 0});
        return Seg(marker, f);
    }
    // firstId lets a scan name components the frame does not have. Both table selectors are 0,
    // matching Dht, and 0, 63, 0 is the full coefficient range without successive approximation.
    Jpeg &Sos(int comps = 1, int firstId = 1) {
        std::vector<uint8_t> s = {static_cast<uint8_t>(comps)};
        for (int i = 0; i < comps; ++i) s.insert(s.end(), {static_cast<uint8_t>(firstId + i), 0x00});
        s.insert(s.end(), {0, 63, 0});
        Seg(0xDA, s);
        // Two zero bytes are enough data for the default 16x8 frame: its two blocks need one DC
        // bit and one AC bit each, so 4 of the 16 bits are used. The end-of-image marker follows.
        return Raw({0x00, 0x00, 0xFF, 0xD9});
    }
};

// The smallest complete stream the builder makes. The failing cases below keep this segment order
// and replace, drop or alter one piece, so the parse reaches that piece through valid segments.
std::vector<uint8_t> Valid() { return Jpeg().Dqt().Dht().Sof().Sos().b; }

TEST(CmpMarkers, ValidStreamAndItsFacts) {
    CmpCodecParams p;
    ASSERT_EQ(Parse(Valid(), p), kCmpOk);
    EXPECT_EQ(p.nWidth, 16);
    EXPECT_EQ(p.nHeight, 8);
    EXPECT_EQ(p.nComponents, 1);
    EXPECT_EQ(p.nStreamKind, kKindJpeg);
    EXPECT_EQ(p.nPage, 1);
}

// Every length and count comes from the stream: each lie gets its status.
TEST(CmpMarkers, LyingSegmentsGetTheirStatus) {
    struct Row {
        const char *what;
        std::vector<uint8_t> bytes;
        int status;
    };
    // 10 codes of 15 bits and 255 of 16 bits make 265 values for AC table 0. Two lengths are
    // needed because a count is one byte, and 265 is more than the 256 different values a byte can
    // hold. The codes themselves would fit their lengths, so the total is what is being refused.
    std::vector<uint8_t> dhtTooMany = {0x10};
    for (int i = 0; i < 16; ++i) dhtTooMany.push_back(i == 15 ? 255 : (i == 14 ? 10 : 0));
    dhtTooMany.resize(dhtTooMany.size() + 265, 1);
    // The same idea for DC table 0: 18 codes of 16 bits fit easily as codes, but there are too
    // many values for a DC table.
    std::vector<uint8_t> dcTooMany = {0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18};
    dcTooMany.resize(dcTooMany.size() + 18, 1);
    // Four 16-bit tables of 129 bytes each fill 516 bytes, so a body of 520 is longer than a full
    // set of tables.
    std::vector<uint8_t> dqtTooLong(520, 1);
    dqtTooLong[0] = 0;
    // The length is right for one 8-bit table; only the number 5 is wrong, since JPEG has tables 0
    // to 3.
    std::vector<uint8_t> dqtNumber(65, 1);
    dqtNumber[0] = 5;
    // The segment length is honest here (40 bytes and 2 for the length), but table 0 with 8-bit
    // entries needs 65. The reader has to notice that the table would run past its own segment.
    std::vector<uint8_t> dqtShort(40, 1);
    dqtShort[0] = 0;
    const std::vector<uint8_t> valid = Valid();
    // The statuses tell the causes apart: a table's own code for its count, size or number,
    // kErrDry when the source ends inside a segment, and kErrFormat for a structure that cannot be
    // used. A restart interval has a 2-byte body, so 40 bytes and 1 byte miss it on either side
    // and get different statuses.
    const Row rows[] = {
        {"AC table of 265 values", Jpeg().Dqt().Seg(0xC4, dhtTooMany).Sof().Sos().b, kErrAcTable},
        {"DC table of 18 values", Jpeg().Dqt().Seg(0xC4, dcTooMany).Sof().Sos().b, kErrDcTable},
        {"DQT segment above 516 bytes", Jpeg().Seg(0xDB, dqtTooLong).Dht().Sof().Sos().b, kErrQuantTable},
        {"DQT table number 5", Jpeg().Seg(0xDB, dqtNumber).Dht().Sof().Sos().b, kErrQuantTable},
        {"DQT shorter than its table", Jpeg().Seg(0xDB, dqtShort).Dht().Sof().Sos().b, kErrFormat},
        {"DRI of 40 bytes", Jpeg().Dqt().Dht().Seg(0xDD, std::vector<uint8_t>(40, 0)).Sof().Sos().b, kErrCorrupt},
        {"DRI of 1 byte", Jpeg().Dqt().Dht().Seg(0xDD, {0}).Sof().Sos().b, kErrShortSegment},
        {"frame of 2 components", Jpeg().Dqt().Dht().Sof(16, 8, 2).Sos(2).b, kErrFormat},
        {"frame of precision 7", Jpeg().Dqt().Dht().Sof(16, 8, 1, 7).Sos().b, kErrFormat},
        {"frame longer than 18 bytes", Jpeg().Dqt().Dht().Seg(0xC0, std::vector<uint8_t>(19, 1)).Sos().b, kErrFormat},
        {"frame shorter than its components", Jpeg().Dqt().Dht().Seg(0xC0, {8, 0, 8, 0, 16, 3, 1, 0x11}).Sos().b,
         kErrFormat},
        {"scan of an unknown component", Jpeg().Dqt().Dht().Sof().Sos(1, 9).b, kErrFormat},
        {"scan longer than 12 bytes", Jpeg().Dqt().Dht().Sof().Seg(0xDA, std::vector<uint8_t>(13, 1)).b, kErrFormat},
        {"APP segment length 1", Jpeg().Seg(0xE3, {}, -1).Dqt().Dht().Sof().Sos().b, kErrFormat},
        {"APP segment running past the end", Jpeg().Seg(0xE5, {1, 2, 3}, 4000).b, kErrDry},
        {"arithmetic-coded frame", Jpeg().Dqt().Dht().Sof(16, 8, 1, 8, 0xC9).Sos().b, kErrFormat},
        {"hierarchical frame", Jpeg().Dqt().Dht().Sof(16, 8, 1, 8, 0xC5).Sos().b, kErrFormat},
        {"no Huffman table", Jpeg().Dqt().Sof().Sos().b, kErrFormat},
        {"compound document", {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, kErrFormat},
        {"cut in the frame header", std::vector<uint8_t>(valid.begin(), valid.begin() + 80), kErrDry},
    };
    // Each row gets fresh parameters, so nothing a failed parse left behind reaches the next one.
    // EXPECT lets the remaining rows run after a mismatch, and the row's text names the one that
    // failed.
    for (const Row &r : rows) {
        CmpCodecParams p;
        EXPECT_EQ(Parse(r.bytes, p), r.status) << r.what;
    }
}

TEST(CmpMarkers, StartSearchAndOddSegments) {
    CmpCodecParams p;
    // The filler 0x11 contains no 0xFF, so nothing in it can be taken for the start of a marker.
    // 100 such bytes are skipped and 10000 are not, which puts the search limit between the two.
    std::vector<uint8_t> b(100, 0x11);
    const std::vector<uint8_t> v = Valid();
    b.insert(b.end(), v.begin(), v.end());
    EXPECT_EQ(Parse(b, p), kCmpOk) << "100 bytes before the start";
    std::vector<uint8_t> far(10000, 0x11);
    far.insert(far.end(), v.begin(), v.end());
    EXPECT_EQ(Parse(far, p), kErrFormat) << "beyond the search limit";
    EXPECT_EQ(Parse(Jpeg().Raw({0xFF, 0xD9}).b, p), kCmpOk) << "end of image before any frame";
    ASSERT_EQ(Parse(Jpeg().Dqt().Dht().Sof(16, 8, 1, 16).Sos().b, p), kCmpOk);
    EXPECT_EQ(p.nBitsPerSample, 8) << "lossy precision 16 reads as 8";
    // the V1.00 signature marks bottom-up rows; V1.01 changes nothing
    std::vector<uint8_t> sig(29, 0);
    std::memcpy(sig.data(), "Yorl Vexamir Labs Inc. V1.00", 28);
    ASSERT_EQ(Parse(Jpeg().Seg(0xFE, sig).Dqt().Dht().Sof().Sos().b, p), kCmpOk);
    EXPECT_EQ(p.nViewPerspective, 2);
    // Index 27 is the last digit of the 28-character signature, so this turns V1.00 into V1.01.
    // The parameters still hold 2 from the parse above; the expected 0 therefore also shows that a
    // new opening and parse reset the field.
    sig[27] = '1';
    ASSERT_EQ(Parse(Jpeg().Seg(0xFE, sig).Dqt().Dht().Sof().Sos().b, p), kCmpOk);
    EXPECT_EQ(p.nViewPerspective, 0);
    // a comment whose length overruns the next marker ends there
    Jpeg overrun;
    // Length 40 claims 38 bytes of text but only two follow, so the claimed range reaches into the
    // quantisation segment. Skipping by the length alone would lose that segment's marker; the
    // width read afterwards shows the parse found its way back.
    overrun.Raw({0xFF, 0xFE, 0, 40, 'h', 'i'});
    ASSERT_EQ(Parse(overrun.Dqt().Dht().Sof().Sos().b, p), kCmpOk);
    EXPECT_EQ(p.nWidth, 16);
    // a motion-JPEG frame without tables gets the standard ones
    std::vector<uint8_t> avi = {'A', 'V', 'I', '1', 0};
    EXPECT_EQ(Parse(Jpeg().Seg(0xE0, avi).Dqt().Sof().Sos().b, p), kCmpOk);
}

TEST(CmpMarkers, JfifDensityRules) {
    // Builds a 14-byte APP0 body: the name with its zero, version 1.1, the unit, two densities and
    // an empty thumbnail. The high bytes of the densities are fixed at 0, so x and y must stay
    // below 256.
    auto jfif = [](int unit, int x, int y) {
        return std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, static_cast<uint8_t>(unit), 0, static_cast<uint8_t>(x),
                                    0, static_cast<uint8_t>(y), 0, 0};
    };
    CmpCodecParams p;
    ASSERT_EQ(Parse(Jpeg().Seg(0xE0, jfif(1, 200, 100)).Dqt().Dht().Sof().Sos().b, p), kCmpOk);
    EXPECT_EQ(p.nDensityUnit, 1);
    EXPECT_EQ(p.nXDensity, 200);
    // a second JFIF segment is ignored
    ASSERT_EQ(Parse(Jpeg().Seg(0xE0, jfif(1, 200, 100)).Seg(0xE0, jfif(2, 50, 50)).Dqt().Dht().Sof().Sos().b, p),
              kCmpOk);
    EXPECT_EQ(p.nXDensity, 200);
}

// ---- CMP headers --------------------------------------------------------------------------
std::vector<uint8_t> CmpHead(uint8_t colour, int w, int h, int quality, bool ext = false, uint8_t orient = 0x20) {
    // The plain header is 24 bytes with little-endian numbers; a width of 480 would be stored as
    // E0 01. The spelling of the four-letter tag selects the extended form, which adds 22 bytes
    // and stores the total of 46 at offset 10 of the addition.
    std::vector<uint8_t> b(24, 0);
    std::memcpy(b.data(), ext ? "Yorl" : "YORL", 4);
    b[6] = colour;
    b[16] = static_cast<uint8_t>(w);
    b[17] = static_cast<uint8_t>(w >> 8);
    b[18] = static_cast<uint8_t>(h);
    b[19] = static_cast<uint8_t>(h >> 8);
    // The mask drops the top bit of the colour byte, so the bit depth is chosen by the colour code
    // alone: 0x60 and 0xE0 both give 8, other codes give 24.
    b[20] = (colour & 0x70) == 0x60 ? 8 : 24;
    b[21] = orient;
    b[22] = static_cast<uint8_t>(quality);
    b[23] = static_cast<uint8_t>(quality >> 8);
    if (ext) {
        b.resize(46, 0);
        b[24 + 10] = 46;
    }
    b.insert(b.end(), 16, 0x5A);
    return b;
}

TEST(CmpHeaderRead, LayoutsQualityAndHeights) {
    CmpCodecParams p;
    ASSERT_EQ(Parse(CmpHead(0x60, 32, 16, 50), p), kCmpOk);
    EXPECT_EQ(p.nComponents, 1);
    EXPECT_EQ(p.nSamplingRow, 0);
    EXPECT_EQ(p.nDensityUnit, 3) << "no densities: left as the opening set it";
    // quality 50 gives the standard table, entries below 3 become 2
    for (int i = 0; i < 64; ++i) {
        // pQuant holds its entries in zigzag order and the standard table in row order, so the
        // index goes through kZigZag before the two are compared.
        const int base = kStdQuantLuma[kZigZag[i]];
        EXPECT_EQ(p.pQuant[0][i], base < 3 ? 2 : base);
    }
    EXPECT_EQ(Parse(CmpHead(0x30, 32, 16, 50), p), kErrFormat);
    // The stored quality has 16 bits, but 0 and 256 are both refused, one below and one above what
    // fits a nonzero byte.
    EXPECT_EQ(Parse(CmpHead(0x10, 32, 16, 0), p), kErrStoredQuality);
    EXPECT_EQ(Parse(CmpHead(0x10, 32, 16, 256), p), kErrStoredQuality);
    // The top bit of the colour byte marks an image coded at half height. The plain header stores
    // the coded height, so 240 gives a full height of 480; the extended header below stores the
    // full height, so 480 gives a coded height of 240. Both must end in the same pair.
    ASSERT_EQ(Parse(CmpHead(0x80 | 0x00, 32, 240, 50), p), kCmpOk);
    EXPECT_EQ(p.nHeight, 240);
    EXPECT_EQ(p.nFullHeight, 480);
    ASSERT_EQ(Parse(CmpHead(0x80 | 0x00, 32, 480, 50, true), p), kCmpOk);
    EXPECT_EQ(p.nHeight, 240);
    EXPECT_EQ(p.nFullHeight, 480);
    ASSERT_EQ(Parse(CmpHead(0x10, 32, 16, 50, false, 0), p), kCmpOk);
    EXPECT_EQ(p.nViewPerspective, 2);
    EXPECT_EQ(p.nSamplingRow, 3);
}

// ---- planning ----------------------------------------------------------------------------
TEST(CmpPlanning, WindowsTilesAndWalks) {
    CmpPlan pl{};
    // Tile sizes of 65535 exceed the image, so it counts as untiled. The ninth value is the memory
    // budget: with 0 the window is the full width and one MCU row of 8 lines.
    ASSERT_EQ(CmpPlanTiles(pl, {640, 480, 65535, 65535, 8, 8, 0, 0, 0, 24}), 0);
    EXPECT_EQ(pl.nState, 1);
    EXPECT_EQ(pl.nWindowWidth, 640);
    EXPECT_EQ(pl.nWindowRows, 8);
    // the largest budget covers the whole image
    ASSERT_EQ(CmpPlanTiles(pl, {640, 480, 65535, 65535, 8, 8, 0, 0, 0x7FFFFFFF, 24}), 0);
    EXPECT_EQ(pl.nState, 3);
    EXPECT_EQ(pl.nWindowRows, 480);
    // a 30000-pixel 24-bit row does not fit 64 KB: a narrower window
    ASSERT_EQ(CmpPlanTiles(pl, {30000, 100, 65535, 65535, 8, 8, 0, 0, 0x7FFFFFFF, 24}), 0);
    // Adding 7 before the division rounds bits up to whole bytes. The full row would need 30000 x
    // 24 / 8 = 90000 bytes, so at most 21845 pixels can stay within 65536.
    EXPECT_LE((static_cast<int64_t>(pl.nWindowWidth) * 24 + 7) / 8, 65536);
    EXPECT_LT(pl.nWindowWidth, 30000);
    // A tile must hold whole MCUs: 100 is not a multiple of 16.
    EXPECT_EQ(CmpPlanTiles(pl, {640, 480, 100, 65535, 16, 8, 0, 0, 0, 24}), kErrTileSize);
    EXPECT_EQ(CmpPlanTiles(pl, {0, 480, 65535, 65535, 8, 8, 0, 0, 0, 24}), kErrImageSize);
    EXPECT_EQ(CmpPlanTiles(pl, {640, 480, 65535, 65535, 8, 8, 4, 4, 0, 24}), kErrWindow);
    // a 2 x 2 tiled image, one band per tile row: 1 at each new tile, 2 at the end
    ASSERT_EQ(CmpPlanTiles(pl, {32, 32, 16, 16, 8, 8, 0, 0, 0, 8}), 0);
    std::vector<int> steps;
    // The guard only stops a walk that fails to report its end; in that case the last step is not
    // 2 and the check after the loop fails. Planning already stands on the first of the four
    // tiles, which is why three steps of 1 are expected, not four.
    for (int guard = 0; guard < 64; ++guard) {
        const int r = CmpNextTile(pl, 32, 32, 8);
        steps.push_back(r);
        if (r == 2) break;
    }
    ASSERT_EQ(steps.back(), 2);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), 1), 3);
}

TEST(CmpPlanning, UnmatchedFactorsUseACustomRow) {
    YorlCmpThreadData &t = T();
    // Luminance has 2x2 blocks and each chroma 1x2, so chroma is halved across but not down. The
    // MCU is 8 times the largest factor in each direction, 16x16. Row 6 of the sampling table is
    // the one filled on demand.
    const int32_t h[4] = {2, 1, 1, 0}, v[4] = {2, 2, 2, 0};
    CmpLayoutArgs a{};
    a.nDirection = 2;
    a.pH = h;
    a.pV = v;
    a.nComponents = 3;
    a.nColourKind = 2;
    a.nBitsPerSample = 8;
    ASSERT_EQ(CmpSetLayout(t, a), 0);
    EXPECT_EQ(a.nSamplingRow, 6);
    EXPECT_EQ(t.nMcuW, 16);
    EXPECT_EQ(t.nMcuH, 16);
    EXPECT_EQ(a.nOutputKind, 3);
}

// ---- inverse transform ----------------------------------------------------------------------
CmpDequantTable *Table(const std::vector<int32_t> &q) {
    void *p = nullptr;
    EXPECT_EQ(CmpMakeQuantTable(2, q.data(), &p), 0);
    return static_cast<CmpDequantTable *>(p);
}

TEST(CmpTransform, DcOnlyBlocksAndRangeLimit) {
    CmpDequantTable *t = Table(std::vector<int32_t>(64, 8));
    int16_t c[64] = {};
    int32_t out[64];
    for (int dc : {-200, -5, 0, 7, 100, 200}) {
        c[0] = static_cast<int16_t>(dc);
        // Output samples are centred on 0 and have 256 steps per sample value. With quantiser 8 a
        // DC of 7 gives 7 x 256 = 1792 in all 64 places, -200 would give -51200 and stops at
        // -32768, and 200 stops at 32760 rather than at 32767.
        CmpInverseDct(c, out, t);
        // a power-of-two quantiser: the sample is 128 + c x Q / 8, limited
        const int expect = dc >= 128 ? 32760 : std::max(256 * dc, -32768);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], expect) << dc;
    }
    std::free(t);
    // a table value of 0 decodes its frequency as 0
    std::vector<int32_t> q(64, 4);
    q[1] = 0;
    t = Table(q);
    int16_t ac[64] = {};
    ac[1] = 50;
    CmpInverseDct(ac, out, t);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], 0);
    std::free(t);
}

// Coefficients of a float DCT with quantiser 1 come back within about a
// sample step and a half (the multipliers keep 15 significant bits).
TEST(CmpTransform, ReproducesSamplesThroughAFloatDct) {
    // Quantiser 1 keeps the table from adding error, so what is measured is the rounding of the
    // coefficients to integers and the transform's own precision. The fixed seed makes the 200
    // blocks the same in each run.
    CmpDequantTable *t = Table(std::vector<int32_t>(64, 1));
    std::mt19937 rng(5);
    double worst = 0;
    for (int round = 0; round < 200; ++round) {
        double s[64];
        for (double &v : s) v = static_cast<double>(rng() % 256) - 128;
        int16_t c[64];
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
                // The forward transform is the plain double sum of the definition, slow but
                // sharing no code with the inverse under test.
                double acc = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        acc += s[8 * y + x] * std::cos((2 * y + 1) * u * M_PI / 16) * std::cos((2 * x + 1) * v * M_PI / 16);
                const double cu = u ? 1 : M_SQRT1_2, cv = v ? 1 : M_SQRT1_2;
                // The inverse takes coefficients in zigzag order, so row u, column v is stored
                // through kNaturalToZigZag. The two factors of 1/sqrt(2) for frequency 0 and the
                // division by 4 are the usual JPEG scaling.
                c[kNaturalToZigZag[8 * u + v]] = static_cast<int16_t>(std::lround(acc * cu * cv / 4));
            }
        int32_t out[64];
        CmpInverseDct(c, out, t);
        for (int i = 0; i < 64; ++i) worst = std::max(worst, std::abs(out[i] / 256.0 - s[i]));
    }
    EXPECT_LT(worst, 2.0);
    std::free(t);
}

// The packed form computes the plain form's 32-bit arithmetic exactly, even
// for coefficients no encoder makes.
TEST(CmpTransform, PackedFormEqualsPlainForm) {
    if (!PackedRuns()) GTEST_SKIP() << "the processor has no AVX2";
    std::mt19937 rng(9);
    for (int round = 0; round < 2000; ++round) {
        std::vector<int32_t> q(64);
        // The rounds mix three cycles: quantisers up to 65535 in one of 3, at most one nonzero
        // coefficient in one of 4, and full 16-bit coefficients in one of 5, otherwise -256 to
        // 255. As 3, 4 and 5 share no factor, 60 rounds go through all their combinations.
        for (int32_t &v : q) v = 1 + static_cast<int32_t>(rng() % (round % 3 == 0 ? 65535 : 255));
        CmpDequantTable *t = Table(q);
        int16_t c[64] = {};
        const int n = round % 4 == 0 ? 1 : 1 + static_cast<int>(rng() % 64);
        // Positions may repeat, so n is the upper limit of the nonzero coefficients rather than
        // their number.
        for (int i = 0; i < n; ++i) c[rng() % 64] = static_cast<int16_t>(round % 5 == 0 ? rng() : rng() % 512 - 256);
        int32_t plain[64];
        int16_t packed[64];
        CmpInverseDct(c, plain, t);
        g_pfnInverseDctPacked(c, packed, t);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(plain[i], packed[i]) << round << " " << i;
        std::free(t);
    }
}

TEST(CmpTransform, TwelveBitSaturatesInsteadOfWrapping) {
    // One product of these extremes, 65535 x 32768 = 2147450880, already lies just under the
    // 32-bit limit, so adding two of the same sign passes it. A wrapped sum could come out with
    // either sign.
    std::vector<int32_t> q(64, 65535);
    CmpDequantTable *t = Table(q);
    int16_t c[64];
    for (int i = 0; i < 64; ++i) c[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
    int32_t out[64];
    CmpInverseDct12(c, out, t);
    for (int i = 0; i < 64; ++i) {
        EXPECT_GE(out[i], -32768);
        EXPECT_LE(out[i], 32767);
    }
    std::free(t);
}

// ---- output converters ------------------------------------------------------------------
struct Mcu {
    // The rows point into this buffer, so a copy of the struct would still write to the original.
    // There is room for 16 rows. The fill 0xEE makes bytes that a converter did not touch
    // recognisable.
    std::vector<uint8_t> mem;
    uint8_t *rows[16];
    Mcu(int rowBytes, int n) : mem(static_cast<size_t>(rowBytes) * n, 0xEE) {
        for (int i = 0; i < n; ++i) rows[i] = mem.data() + static_cast<size_t>(i) * rowBytes;
    }
};

void Fill444(YorlCmpThreadData &t, int32_t y, int32_t cb, int32_t cr) {
    // Samples are stored as whole blocks, 64 of Y, then Cb, then Cr, which is the layout of a
    // one-block 4:4:4 MCU.
    for (int i = 0; i < 64; ++i) {
        t.aSamples[i] = y;
        t.aSamples[64 + i] = cb;
        t.aSamples[128 + i] = cr;
    }
}

TEST(CmpConvert, ColourExtremesAndNeutralChroma) {
    YorlCmpThreadData &t = T();
    // Units 1 to 4 are the bytes per pixel, so 8 pixels of unit 3 need rows of 24 bytes. Luminance
    // -32768 is -128 x 256 and gives black; 32760 is 127.97 x 256 and gives 255.
    t.nOutputUnit = 3;
    Mcu m(24, 8);
    Fill444(t, -32768, 0, 0);
    CmpPut444(m.rows, t);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(m.rows[3][i], 0);
    Fill444(t, 32760, 0, 0);
    CmpPut444(m.rows, t);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(m.rows[3][i], 255);
    // chroma 0: every channel is the rounded luminance (100.5 -> 101)
    Fill444(t, static_cast<int32_t>((100.5 - 128) * 256), 0, 0);
    CmpPut444(m.rows, t);
    EXPECT_EQ(m.rows[0][0], 101);
    EXPECT_EQ(m.rows[0][1], 101);
    EXPECT_EQ(m.rows[0][2], 101);
    // unit 4 leaves the fourth byte of every pixel alone
    t.nOutputUnit = 4;
    Mcu m4(32, 8);
    CmpPut444(m4.rows, t);
    EXPECT_EQ(m4.rows[0][3], 0xEE);
    EXPECT_EQ(m4.rows[0][4], 101);
}

TEST(CmpConvert, PaletteDitherFourBitAndTwelveBitLayouts) {
    YorlCmpThreadData &t = T();
    // a mid-gray area in 3-3-2 output follows the dither matrix
    t.nOutputUnit = 1;
    Mcu m(8, 8);
    // All 64 samples are equal (22 x 256 = 5632), so a second palette value can come only from the
    // pixel's position in the dither matrix.
    Fill444(t, static_cast<int32_t>((150 - 128) * 256), 0, 0);
    CmpPut444(m.rows, t);
    std::set<int> seen;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) seen.insert(m.rows[y][x]);
    EXPECT_GT(seen.size(), 1u);
    // 4-bit gray: pixel 0 in the low half of the first byte
    t.nOutputUnit = 10;
    Mcu g(4, 8);
    // Even pixels are white and odd ones black. Two pixels share a byte, so 8 pixels take 4 bytes,
    // and 0x0F means white (15) in the low half and black (0) in the high half.
    for (int i = 0; i < 64; ++i) t.aSamples[i] = (i % 2 == 0) ? 32760 : -32768;
    CmpPutGray(g.rows, t);
    EXPECT_EQ(g.rows[0][0], 0x0F);
    // 12-bit gray: 4095 stays 4095 in packed 12-bit output and is 255 as 8 bits
    for (int i = 0; i < 64; ++i) t.aSamples[i] = (4095 - 2048) * 16;
    t.nOutputUnit = 11;
    Mcu w(12, 8);
    // Clears the 0xEE fill so that the bits checked below can only have been set by the converter.
    std::memset(w.mem.data(), 0, w.mem.size());
    CmpPutGray12(w.rows, t);
    // Two pixels share 3 bytes. The first has byte 0 and the low half of byte 1 on top; the second
    // has the high half of byte 1 at the bottom and byte 2 above it.
    EXPECT_EQ(w.rows[0][0] | (w.rows[0][1] & 0x0F) << 8, 4095);
    EXPECT_EQ((w.rows[0][1] >> 4) | w.rows[0][2] << 4, 4095);
    t.nOutputUnit = 1;
    CmpPutGray12(w.rows, t);
    EXPECT_EQ(w.rows[0][0], 255);
    for (int i = 0; i < 64; ++i) t.aSamples[i] = -2048 * 16;
    CmpPutGray12(w.rows, t);
    EXPECT_EQ(w.rows[0][0], 0);
}

// The packed gray converter truncates where the plain one rounds.
TEST(CmpConvert, PackedGrayTruncates) {
    if (!PackedRuns()) GTEST_SKIP() << "the processor has no AVX2";
    YorlCmpThreadData &t = T();
    t.nOutputUnit = 1;
    Mcu plain(8, 8), packed(8, 8);
    // (100.5 - 128) x 256 = -7040, exactly halfway between two output values, where rounding gives
    // 101 and truncation 100.
    for (int i = 0; i < 64; ++i) t.aSamples[i] = static_cast<int32_t>((100.5 - 128) * 256);
    CmpPutGray(plain.rows, t);
    // The packed converter reads 16-bit samples from the start of the same array. Writing them
    // overwrites the 32-bit ones, so the plain converter has to run first.
    auto *s16 = reinterpret_cast<int16_t *>(t.aSamples);
    for (int i = 0; i < 64; ++i) s16[i] = static_cast<int16_t>((100.5 - 128) * 256);
    g_pfnPutGrayPacked(packed.rows, t);
    EXPECT_EQ(plain.rows[0][0], 101);
    EXPECT_EQ(packed.rows[0][0], 100);
}

// Y Cb Cr sharing one set of factors (4:4:4 in MCUs of 1x2, 2x1, 2x2 blocks):
// the direct converters give the general walk's pixels in every unit, from
// 32-bit samples and, packed, from the same values in 16 bits.
TEST(CmpConvert, SharedFactorsGiveTheGeneralWalksPixels) {
    YorlCmpThreadData &t = T();
    std::mt19937 rng(5);
    const int factors[][2] = {{1, 2}, {2, 1}, {2, 2}};
    for (const auto &f : factors) {
        CmpSampling &s = t.sampling[6];
        // The custom row of this thread's record is rewritten for each pair of factors, and the
        // row number and MCU size are set to agree with it.
        s = CmpSampling{{f[0], f[0], f[0], 0}, {f[1], f[1], f[1], 0}, 3, 8 * f[0], 8 * f[1]};
        t.nSamplingRow = 6;
        t.nMcuW = 8 * f[0];
        t.nMcuH = 8 * f[1];
        ASSERT_TRUE(CmpSameFactorsYcc(t));
        const int n = 3 * 64 * f[0] * f[1];
        std::vector<int32_t> v(static_cast<size_t>(n));
        // The values cover the full 16-bit range and no more, so narrowing them for the packed
        // converter changes nothing and all three results can be compared exactly.
        for (int32_t &x : v) x = static_cast<int32_t>(rng() % 65536) - 32768;
        for (int unit : {1, 2, 3, 4}) {
            SCOPED_TRACE(std::to_string(f[0]) + "x" + std::to_string(f[1]) + " unit " + std::to_string(unit));
            t.nOutputUnit = unit;
            Mcu general(unit * t.nMcuW, t.nMcuH), direct(unit * t.nMcuW, t.nMcuH), packed(unit * t.nMcuW, t.nMcuH);
            // The samples are copied in again for each unit because the packed step of the
            // previous one left 16-bit values in the array.
            std::copy(v.begin(), v.end(), t.aSamples);
            CmpPutCustomYcc(general.rows, t);
            CmpPutSameFactorsYcc(direct.rows, t);
            // The whole buffer is compared, not just the pixels: for unit 4 the untouched 0xEE
            // byte of each pixel must match as well.
            EXPECT_EQ(direct.mem, general.mem);
            auto *s16 = reinterpret_cast<int16_t *>(t.aSamples);
            for (int i = 0; i < n; ++i) s16[i] = static_cast<int16_t>(v[static_cast<size_t>(i)]);
            CmpPutSameFactorsYccPacked(packed.rows, t);
            EXPECT_EQ(packed.mem, general.mem);
        }
    }
    // factors that differ between components keep the general walk
    t.sampling[6].h[1] = 1;
    t.sampling[6].v[1] = 1;
    EXPECT_FALSE(CmpSameFactorsYcc(t));
}

// ---- Huffman tables -----------------------------------------------------------------------
TEST(CmpHuffman, LookupLevelsAndUncoveredPatterns) {
    uint32_t *d = nullptr;
    ASSERT_EQ(CmpMakeHuffmanDecoder(kStdDcLuma, 1, &d), 0);
    // An entry holds the code length above the low 8 bits and the value in them. The first level
    // has 2048 entries, indexed by the next 11 bits, so eleven zeros find the 2-bit code 00. An
    // entry of 0 means that no code begins with these bits.
    EXPECT_EQ(d[0] >> 8, 2u) << "code 00 has 2 bits";
    EXPECT_EQ(d[0] & 255, 0u);
    EXPECT_EQ(d[2047], 0u) << "all ones: no code";
    std::free(d);
    // a DC table with a 16-bit code needs one second-level block
    uint8_t deep[33] = {};
    // One code at each length from 1 to 16. The 16-bit code is then fifteen ones and a zero,
    // longer than the 11 bits of the first level.
    for (int i = 0; i < 15; ++i) deep[i] = 1;
    deep[15] = 1;
    for (int i = 0; i < 16; ++i) deep[16 + i] = static_cast<uint8_t>(i);
    ASSERT_EQ(CmpMakeHuffmanDecoder(deep, 1, &d), 0);
    // Entry 2047 carries the flag 0x8000, which sends the lookup to the block after the first
    // level. The remaining 16 - 11 = 5 bits of the longest code are 11110, or 30, so its entry is
    // 2048 + 30.
    EXPECT_EQ(d[2047] & 0x8000u, 0x8000u);
    EXPECT_EQ(d[2048 + 30] >> 8, 16u);
    std::free(d);
    // counts that overfill a code length are refused
    uint8_t over[33] = {3};
    EXPECT_EQ(CmpMakeHuffmanDecoder(over, 1, &d), kErrDcTable);
    uint8_t overAc[272] = {0, 5};
    EXPECT_EQ(CmpMakeHuffmanDecoder(overAc, 2, &d), kErrAcTable);
}

TEST(CmpHuffman, CacheSharesAndKeepsTables) {
    YorlCmpThreadData &t = T();
    // The record may still hold tables from earlier decodes on this thread, and the count of 2
    // below is only right when the cache starts empty.
    CmpFreeDerivedCache(t);
    t.params = CmpCodecParams{};
    t.params.nComponents = 3;
    for (int i = 0; i < 3; ++i) t.params.pDcTable[i] = const_cast<uint8_t *>(i ? kStdDcChroma : kStdDcLuma);
    uint8_t copy[33];
    std::memcpy(copy, kStdDcChroma, 33);
    t.params.pDcTable[2] = copy; // equal bytes, other place
    ASSERT_EQ(CmpBuildDerived(t, 2, 1), 0);
    // Tables are matched by content, not by address: Cb and Cr point to different memory with
    // equal bytes and get one derived table, so three components need two entries.
    EXPECT_EQ(t.apDerived[1][1], t.apDerived[1][2]);
    EXPECT_NE(t.apDerived[1][0], t.apDerived[1][1]);
    EXPECT_EQ(t.groups[1].nCount, 2);
    void *kept = t.apDerived[1][0];
    ASSERT_EQ(CmpBuildDerived(t, 2, 1), 0);
    EXPECT_EQ(t.apDerived[1][0], kept) << "a second image reuses the derived table";
    CmpFreeDerivedCache(t);
}

// ---- input in chunks ------------------------------------------------------------------------
// Every rows the decoder produces, the stream read from memory in chunks of
// the given size.
std::vector<uint8_t> DecodeAll(const std::vector<uint8_t> &b, int32_t nChunk, int *pStatus) {
    YorlCmpThreadData &t = T();
    t.nChunkSize = nChunk;
    CmpSetMemorySource(t, b.data(), static_cast<int32_t>(b.size()));
    CmpCodecParams p;
    std::vector<uint8_t> out;
    int status = CmpOpenStreamOn(t, p);
    if (status == kCmpOk) {
        // The crop is set after the opening, which fills the parameters, and before the decode
        // starts. 65535 lies beyond the image edge, so the whole image is decoded.
        p.nCropRight = p.nCropBottom = 65535;
        status = CmpStartDecode(t, p);
    }
    if (status == kCmpOk) {
        const size_t rowBytes = static_cast<size_t>(p.nWidth) * 3;
        // The buffer has 17 rows at 3 bytes per pixel, so one step must not return a taller band
        // than that.
        std::vector<uint8_t> buf(rowBytes * 17 + 64);
        uint8_t *rows[64];
        for (int i = 0; i < 17; ++i) rows[i] = buf.data() + rowBytes * i;
        for (;;) {
            int32_t r[4];
            status = CmpDecodeNextRows(t, rows, r);
            // The rectangle has inclusive edges: top 8 and bottom 15 mean 8 rows. An empty one,
            // with right below left, together with kCmpOk is the normal end. On an error the rows
            // gathered before it are kept, which the damage test relies on.
            if (status != kCmpOk || r[2] < r[0]) break;
            out.insert(out.end(), buf.begin(), buf.begin() + static_cast<long>(rowBytes * (r[3] - r[1] + 1)));
        }
    }
    CmpEndOperation(t);
    CmpCloseStream(t);
    *pStatus = status;
    return out;
}

TEST(CmpBitReader, ChunkBoundariesDoNotChangeTheRows) {
    std::FILE *f = std::fopen(YX_TEST_DATA_DIR "/chunks_q95_rst3.jpg", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> b(1 << 16);
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
    int status;
    const std::vector<uint8_t> whole = DecodeAll(b, 65534, &status);
    ASSERT_EQ(status, kCmpOk);
    ASSERT_EQ(whole.size(), 160u * 120 * 3);
    // The sizes are deliberately uneven, so the chunk ends fall at different places in the codes,
    // markers and stuffed bytes. The rows must equal those read with the largest chunk.
    for (int32_t chunk : {1024, 1025, 1031, 1537, 4099}) {
        EXPECT_EQ(DecodeAll(b, chunk, &status), whole) << chunk;
        EXPECT_EQ(status, kCmpOk);
    }
}

// ---- damaged entropy-coded data ------------------------------------------------------------
// How a damaged stream decodes has no outside oracle (every decoder recovers
// its own way), so the rows and status of each case are pinned by hash, once
// checked: cuts, stray and early markers, fill bytes, a segment inside the
// data, corrupt bytes, in a sequential stream with a restart interval of 3
// MCUs and a progressive one with a restart marker every MCU row.
std::vector<uint8_t> ReadFixture(const char *name) {
    std::FILE *f = std::fopen((std::string(YX_TEST_DATA_DIR "/") + name).c_str(), "rb");
    EXPECT_NE(f, nullptr) << name;
    // Reads at most 65536 bytes and shrinks the buffer to what was read, so a fixture has to stay
    // within 64 KB to be used in full.
    std::vector<uint8_t> b(1 << 16);
    if (f) {
        b.resize(std::fread(b.data(), 1, b.size(), f));
        std::fclose(f);
    }
    return b;
}

TEST(CmpBitReader, DamagedStreamsDecodeAsPinned) {
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char *name;
        void (*damage)(Bytes &b);
        uint64_t sequential, progressive; // FNV-1a of status and rows
    };
    // The positions are fractions of the file size, so one case suits both fixtures, but a changed
    // fixture moves the damage and needs new hashes. The three equal progressive hashes mean that
    // those damages end in the same status and rows.
    static const Case kCases[] = {
        {"cut at 40%", [](Bytes &b) { b.resize(b.size() * 4 / 10); },
         0xe102582a7965c3a2ull, 0x7a6280a434dcfc21ull},
        {"cut at 75%", [](Bytes &b) { b.resize(b.size() * 3 / 4); },
         0xf65230b262b336bbull, 0x1c8768f60b7e5778ull},
        {"cut before the end marker", [](Bytes &b) { b.resize(b.size() - 2); },
         0x50a79e220376419full, 0x7dcaed75c8f558bfull},
        {"lone 0xFF at the cut", [](Bytes &b) { b.resize(b.size() * 7 / 10), b.push_back(0xFF); },
         0x6513434eac70bfdull, 0x9c797999623953e5ull},
        {"restart marker inside an interval", [](Bytes &b) { b.insert(b.begin() + b.size() / 2, {0xFF, 0xD0}); },
         0xd90b9178c39d4058ull, 0xffa934a486568fc6ull},
        {"end marker at 60%", [](Bytes &b) { b.insert(b.begin() + b.size() * 6 / 10, {0xFF, 0xD9}); },
         0xe805944d641cf970ull, 0x9eb707af93bf02bdull},
        {"0xFF 0xFF in the data", [](Bytes &b) { b.insert(b.begin() + b.size() * 45 / 100, {0xFF, 0xFF}); },
         0xe745f8423a1a59eeull, 0x8bdb182748858b17ull},
        {"fill bytes before a marker",
         [](Bytes &b) {
             b.insert(b.begin() + b.size() * 55 / 100, {0xFF, 0xFF, 0xFF, 0xD1});
         },
         0xf4644398bdede373ull, 0xe663979adb3e3922ull},
        {"segment inside the data",
         [](Bytes &b) {
             b.insert(b.begin() + b.size() * 55 / 100, {0xFF, 0xE1, 0x00, 0x04, 0xAB, 0xCD});
         },
         0x209405139dba0572ull, 0x2b9a75d30f3cd8cfull},
        {"stuffed 0xFF bytes",
         [](Bytes &b) {
             b.insert(b.begin() + b.size() * 52 / 100, {0xFF, 0x00, 0xFF, 0x00, 0x12, 0xFF, 0x00, 0xFF, 0x00});
         },
         0x662d91f6b73eee9ull, 0xfdd0a50f4ac6042eull},
        {"corrupt byte at 35%", [](Bytes &b) { b[b.size() * 35 / 100] ^= 0x5A; },
         0xcf17cb5faaaea057ull, 0x8bdb182748858b17ull},
        {"byte made 0xFF at 65%", [](Bytes &b) { b[b.size() * 65 / 100] = 0xFF; },
         0xe8d4407811e9c4dbull, 0x8bdb182748858b17ull},
        {"zero bytes at 50%", [](Bytes &b) { std::fill_n(b.begin() + b.size() / 2, 16, 0); },
         0x99948ecd6258d3b7ull, 0xcf14b5b7537ba285ull},
    };
    const Bytes files[2] = {ReadFixture("chunks_q95_rst3.jpg"), ReadFixture("damage_prog_rst.jpg")};
    for (const Case &c : kCases) {
        for (int f = 0; f < 2; ++f) {
            // Each case damages its own copy, so the fixtures stay intact for the next one.
            Bytes b = files[f];
            c.damage(b);
            int status;
            const Bytes rows = DecodeAll(b, 1024, &status);
            uint64_t h = 1469598103934665603ull;
            // The running hash covers the status first and then the rows, so an error after good
            // rows differs from a normal end with the same rows. The status goes in as raw memory,
            // which ties the pinned values to the size and byte order of int.
            auto mix = [&h](const uint8_t *p, size_t n) {
                for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
            };
            mix(reinterpret_cast<const uint8_t *>(&status), sizeof status);
            mix(rows.data(), rows.size());
            const uint64_t want = f ? c.progressive : c.sequential;
            // The message prints the hash found, so a deliberate change of behaviour can be pinned
            // again once its rows have been checked.
            EXPECT_EQ(h, want) << c.name << (f ? " (progressive)" : " (sequential)") << ": 0x" << std::hex << h;
        }
    }
}

// Each thread codes with its own record: parallel decodes give the rows of
// a lone one.
TEST(CmpThreads, ParallelDecodesKeepTheirOwnState) {
    std::FILE *f = std::fopen(YX_TEST_DATA_DIR "/chunks_q95_rst3.jpg", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> b(1 << 16);
    b.resize(std::fread(b.data(), 1, b.size(), f));
    std::fclose(f);
    int status;
    const std::vector<uint8_t> ref = DecodeAll(b, 4096, &status);
    ASSERT_EQ(status, kCmpOk);
    // A plain array gives each thread an element of its own to write. std::vector<bool> packs its
    // elements into shared words, and parallel writes to those would be a data race.
    bool same[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // The index is captured by value because the loop goes on changing it. The threads use
            // chunks of 1024, 1536, 2048 and 2560 bytes, so they do not run in step, and a first
            // mismatch skips the thread's remaining decodes.
            bool ok = true;
            for (int k = 0; k < 5; ++k) {
                int st;
                ok = ok && DecodeAll(b, 1024 + 512 * i, &st) == ref && st == kCmpOk;
            }
            same[i] = ok;
        });
    // The threads use locals of this test by reference, and their results may be read only once
    // they have finished.
    for (std::thread &th : threads) th.join();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(same[i]) << i;
}

// ---- quality mapping ------------------------------------------------------------------------
TEST(CmpQuality, FactorsMapAsTheTableSays) {
    struct Row {
        int format, bits, factor;
        int status, quality, row, halved;
    } rows[] = {
        {FILE_CMP, 24, 0, kErrQuality, 0, 0, 0},      {FILE_CMP, 24, 1, kErrQuality, 0, 0, 0},
        {FILE_CMP, 24, 2, 0, 8, 2, 0},                {FILE_CMP, 24, 100, 0, 106, 1, 0},
        {FILE_CMP, 24, 101, 0, 50, 1, 1},             {FILE_CMP, 24, 255, 0, 127, 1, 1},
        {FILE_CMP, 24, -5, 0, 45, 3, 0},              {FILE_JFIF, 16, 0, 0, 0, 11, 0},
        {FILE_YORL2JFIF, 8, 50, 0, 50, 0, 0},         {FILE_EXIF_JPEG_411, 24, 0, kErrQuality, 0, 0, 0},
        {FILE_BMP, 24, 50, kErrFormatNumber, 0, 0, 0},
    };
    for (const Row &r : rows) {
        // f carries the factor in and the quality out. The -1 values show up if a successful call
        // leaves an output unset; for a refused factor only the status is checked.
        int f = r.factor, row = -1, halved = -1;
        ASSERT_EQ(CmpMapQuality(r.format, r.bits, &f, &row, &halved), r.status) << r.format << "/" << r.factor;
        if (r.status != 0) continue;
        EXPECT_EQ(f, r.quality) << r.factor;
        EXPECT_EQ(row, r.row) << r.factor;
        EXPECT_EQ(halved, r.halved) << r.factor;
    }
}

// ---- threads ------------------------------------------------------------------------------
// A thread without a record of its own is refused rather than handed a
// record that another thread may be using.
TEST(CmpThreads, ThreadWithoutRecordIsRefused) {
    g_bRefuseThreadRecords = true;
    // The start value is neither null nor a real record, so a null afterwards proves that the
    // thread ran and stored what CmpThread returned. The flag is cleared only after the join,
    // since the thread might otherwise ask once refusal is already off.
    YorlCmpThreadData *seen = reinterpret_cast<YorlCmpThreadData *>(1);
    std::thread th([&] { seen = CmpThread(); });
    th.join();
    g_bRefuseThreadRecords = false;
    EXPECT_EQ(seen, nullptr);
    YorlCmpThreadData *a = nullptr, *b = nullptr;
    std::thread ta([&] { a = CmpThread(); }), tb([&] { b = CmpThread(); });
    ta.join();
    tb.join();
    EXPECT_NE(a, nullptr);
    // With the flag off again a new thread gets a record, and it differs from the one the main
    // thread holds.
    EXPECT_NE(a, CmpThread());
}

} // namespace
