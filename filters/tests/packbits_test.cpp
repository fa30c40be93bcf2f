// PackBits: the encoder styles of the formats and the clipping decoder.
#include "packbits.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace yx::flt;

namespace {

std::vector<uint8_t> Encode(const std::vector<uint8_t> &in, const PackBitsStyle &s = kPackBitsTiff) {
    std::vector<uint8_t> out(PackBitsBound(in.size()));
    out.resize(PackBitsEncode(in.data(), in.size(), out.data(), s));
    return out;
}

TEST(PackBits, TiffEncoderPacketsAreTheDocumentedOnes) {
    struct Case {
        std::vector<uint8_t> in, out;
    } cases[] = {
        {{7, 7, 9}, {2, 7, 7, 9}},          // a pair stays literal
        {{7, 7, 7, 9}, {0xFE, 7, 0, 9}},    // three make a run
        {{}, {}},
        {{5}, {0, 5}},
    };
    for (const auto &c : cases) EXPECT_EQ(Encode(c.in), c.out);
    // 300 equal bytes: runs of 128, 128 and 44.
    EXPECT_EQ(Encode(std::vector<uint8_t>(300, 4)), (std::vector<uint8_t>{0x81, 4, 0x81, 4, 0xD5, 4}));
}

TEST(PackBits, StylesBoundRunsAndLiterals) {
    // Repeats of at most 127 and literals of at most 127 bytes.
    const PackBitsStyle psd{3, 127, 127};
    EXPECT_EQ(Encode(std::vector<uint8_t>(130, 1), psd), (std::vector<uint8_t>{0x82, 1, 0xFE, 1}));
    std::vector<uint8_t> ramp(200);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    const auto lit = Encode(ramp, psd);
    EXPECT_EQ(lit[0], 126);
    EXPECT_EQ(lit[128], 72);
    // Pairs as repeats: the worst case for the output bound.
    const PackBitsStyle pairs{2, 128, 128};
    std::vector<uint8_t> aab;
    for (int i = 0; i < 72; ++i) aab.push_back(i % 3 == 2 ? 9 : 3);
    const auto packed = Encode(aab, pairs);
    EXPECT_EQ(packed.size(), 96u);
    EXPECT_LE(packed.size(), PackBitsBound(aab.size()));
}

TEST(PackBits, RandomRoundTripInEveryStyle) {
    std::mt19937 rng(7);
    const PackBitsStyle styles[] = {kPackBitsTiff, {3, 127, 127}, {3, 128, 127}, {2, 128, 128}};
    for (int t = 0; t < 200; ++t) {
        std::vector<uint8_t> in(rng() % 700);
        for (auto &b : in) b = (rng() % 4) ? static_cast<uint8_t>(rng() % 3) : static_cast<uint8_t>(rng());
        for (const auto &s : styles) {
            const auto enc = Encode(in, s);
            ASSERT_LE(enc.size(), PackBitsBound(in.size()));
            std::vector<uint8_t> dec(in.size() + 1, 0xAA);
            size_t used = 0;
            ASSERT_EQ(PackBitsDecode(enc.data(), enc.size(), &used, dec.data(), in.size()), 1);
            EXPECT_EQ(used, enc.size());
            EXPECT_TRUE(std::equal(in.begin(), in.end(), dec.begin()));
            EXPECT_EQ(dec[in.size()], 0xAA);
        }
    }
}

TEST(PackBits, DecoderClipsAtTheRowAndReportsShortInput) {
    // A run crossing the end of the row is clipped but fully consumed; 128 is a no-op.
    const uint8_t src[] = {0x80, 0xFD, 6, 1, 1, 2, 9};
    uint8_t dst[3] = {};
    size_t used = 0;
    EXPECT_EQ(PackBitsDecode(src, sizeof src, &used, dst, 3), 1);
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(dst[2], 6);
    // The literal runs past the input.
    uint8_t row[8];
    EXPECT_EQ(PackBitsDecode(src + 3, 3, &used, row, 8), -7);
    EXPECT_EQ(used, 3u);
    // Two-byte units repeat value pairs.
    const uint8_t wide[] = {0xFF, 0x12, 0x34, 0x00, 0xAB, 0xCD};
    uint8_t w[6];
    EXPECT_EQ(PackBitsDecode(wide, sizeof wide, &used, w, 6, 2), 1);
    EXPECT_EQ((std::vector<uint8_t>(w, w + 6)), (std::vector<uint8_t>{0x12, 0x34, 0x12, 0x34, 0xAB, 0xCD}));
}

} // namespace
