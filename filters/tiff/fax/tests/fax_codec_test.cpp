// The CCITT coder on its own: round trips, libtiff's strips, exact codes and
// the tolerance rules for damaged data.
#include "fax_codec.h"
#include "fax_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace yx::fax;
using faxtest::Bits;
using faxtest::Pic;

namespace {

constexpr int kMH = -2; // stands for CodingParams::modifiedHuffman in the tables below

CodingParams Params(int format, int w, bool lsb = false) {
    CodingParams p;
    p.modifiedHuffman = format == kMH;
    p.format = format == kMH ? FILE_FAX_G3_1D : format;
    p.width = static_cast<uint32_t>(w);
    p.lsbFirst = lsb;
    return p;
}

ByteSink VectorSink(std::vector<uint8_t> *v) {
    return {[](void *u, const uint8_t *b, uint32_t n) {
                auto *out = static_cast<std::vector<uint8_t> *>(u);
                out->insert(out->end(), b, b + n);
                return static_cast<int>(n);
            },
            v};
}

std::vector<uint8_t> Encode(const Pic &pic, const CodingParams &p) {
    std::vector<uint8_t> out;
    EXPECT_EQ(EncodeFromPacked(p, pic.bits.data(), pic.Stride(), pic.h, VectorSink(&out)), YX_OK);
    return out;
}

Pic Decode(const std::vector<uint8_t> &data, const CodingParams &p, int h) {
    Pic out = faxtest::Blank(static_cast<int>(p.width), h);
    EXPECT_EQ(DecodeToPacked(p, data.data(), data.size(), out.bits.data(), out.Stride(), h), h);
    return out;
}

// Decodes through the run form and the kernel's expansion (the second route).
Pic DecodeByRuns(const std::vector<uint8_t> &data, const CodingParams &p, int h) {
    Pic out = faxtest::Blank(static_cast<int>(p.width), h);
    Decoder d;
    EXPECT_EQ(d.StartMemory(p, data.data(), data.size()), YX_OK);
    std::vector<uint8_t> runs(RunRowBytes(p.width) * 4);
    int done = 0;
    while (done < h) {
        const int n = d.DecodeRuns(runs.data(), runs.size(), h - done);
        if (n <= 0) break;
        const uint8_t *r = runs.data();
        for (int i = 0; i < n; ++i) {
            uint32_t count;
            std::memcpy(&count, r, 4);
            Y_ExpandRow(r, out.Row(done + i), 0, static_cast<int>(p.width));
            r += 4 + 2 * count;
        }
        done += n;
    }
    EXPECT_EQ(done, h);
    return out;
}

bool RowWhite(const Pic &p, int y) {
    for (int x = 0; x < p.w; ++x)
        if (p.Get(x, y)) return false;
    return true;
}

// ---- round trips ----------------------------------------------------------------------

struct PicCase {
    const char *name;
    Pic (*make)();
};

Pic Dense() { return faxtest::Noise(203, 40, 1); }
Pic Sparse() { return faxtest::Noise(1728, 60, 2, 6); }
Pic OneColumn() { return faxtest::Noise(1, 50, 3); }
Pic Widest() { return faxtest::Noise(65500, 3, 4, 2); }
// Runs of every length class: long runs across the make-up codes, rows
// starting black, all-black and all-white rows, single pixels at the edges.
Pic Runs() {
    Pic p = faxtest::Blank(7000, 8);
    for (int x = 0; x < 6000; ++x) p.Set(x, 0, true);            // starts black, 6000 long
    for (int x = 1; x < 2561; ++x) p.Set(x, 1, true);            // exactly 2560
    for (int x = 0; x < 7000; ++x) p.Set(x, 2, true);            // all black
    p.Set(6999, 4, true);                                        // last pixel only
    p.Set(0, 5, true);                                           // first pixel only
    for (int x = 0; x < 7000; x += 2) p.Set(x, 6, true);         // every other pixel
    for (int x = 63; x < 64 + 1728 + 63; ++x) p.Set(x, 7, true); // 64 + 1728 boundaries
    return p;
}

const PicCase kPics[] = {{"dense", Dense}, {"sparse", Sparse}, {"one_column", OneColumn},
                         {"widest", Widest}, {"runs", Runs}};
const int kFormats[] = {FILE_FAX_G3_1D, FILE_FAX_G3_2D, FILE_FAX_G4, kMH};

class FaxRoundTrip : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(FaxRoundTrip, DecodesWhatWasEncoded) {
    const auto [format, picIndex, lsb] = GetParam();
    Pic pic = kPics[picIndex].make();
    faxtest::ClearTail(pic);
    const CodingParams p = Params(format, pic.w, lsb);
    const std::vector<uint8_t> coded = Encode(pic, p);
    EXPECT_TRUE(faxtest::SamePic(Decode(coded, p, pic.h), pic));
    EXPECT_TRUE(faxtest::SamePic(DecodeByRuns(coded, p, pic.h), pic));
}

INSTANTIATE_TEST_SUITE_P(All, FaxRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::Range(0, 5),
                                            ::testing::Bool()));

// ---- libtiff's strips -------------------------------------------------------------------

TEST(FaxCodec, DecodesLibtiffStrips) {
    const std::string dir = flttest::TempDir("fax_strips");
    Pic page = faxtest::TextPage(dir, "Strips of libtiff 0123456789", 3);
    flttest::Sh("pnmtotiff -none '" + dir + "/text.pbm' > '" + dir + "/plain.tif' 2>/dev/null");
    struct Case {
        const char *options;
    } cases[] = {{"-c g3:1d"},         {"-c g3:2d"},         {"-c g3:1d:fill"}, {"-c g3:2d:fill"},
                 {"-c g4"},            {"-c g4 -f lsb2msb"}, {"-c g3:2d -f lsb2msb"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        const std::string tif = dir + "/strip.tif";
        flttest::Sh("tiffcp -s -r 100000 " + std::string(c.options) + " '" + dir + "/plain.tif' '" + tif + "'");
        faxtest::TiffStrip s;
        ASSERT_TRUE(faxtest::ReadTiffStrip(tif, s));
        ASSERT_EQ(s.w, page.w);
        CodingParams p;
        p.width = static_cast<uint32_t>(s.w);
        p.format = s.compression == 4 ? FILE_FAX_G4 : (s.t4Options & 1) ? FILE_FAX_G3_2D : FILE_FAX_G3_1D;
        p.lsbFirst = s.fillOrder == 2;
        Pic got = faxtest::Blank(s.w, s.h);
        ASSERT_EQ(DecodeToPacked(p, s.data.data(), s.data.size(), got.bits.data(), got.Stride(), s.h), s.h);
        if (s.photometric == 1)
            for (uint8_t &b : got.bits) b = static_cast<uint8_t>(~b);
        EXPECT_TRUE(faxtest::SamePic(got, page));
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// ---- exact codes ------------------------------------------------------------------------

TEST(FaxCodec, G3PageOfTwoWhiteRows) {
    const Pic pic = faxtest::Blank(8, 2);
    // EOL, then per row: white 8 (10011), fill, byte-aligned EOL; two more EOLs.
    const std::vector<uint8_t> want = {0x00, 0x01, 0x98, 0x00, 0x01, 0x98, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01};
    EXPECT_EQ(Encode(pic, Params(FILE_FAX_G3_1D, 8)), want);
    std::vector<uint8_t> reversed = want;
    for (uint8_t &b : reversed) {
        uint8_t r = 0;
        for (int i = 0; i < 8; ++i) r |= static_cast<uint8_t>(((b >> i) & 1) << (7 - i));
        b = r;
    }
    EXPECT_EQ(Encode(pic, Params(FILE_FAX_G3_1D, 8, true)), reversed);
}

TEST(FaxCodec, LongBlackRunStartingTheRow) {
    Pic pic = faxtest::Blank(6000, 1);
    std::fill(pic.bits.begin(), pic.bits.end(), 0xFF);
    const std::string bits = faxtest::BitString(Encode(pic, Params(FILE_FAX_G3_1D, 6000)));
    // after the leading EOL: white 0, black 2560, 2560, make-up 832, terminating 48
    const std::string want = std::string("0000000000000001") + "00110101" + "000000011111" + "000000011111" +
                             "0000001001101" + "000001100100";
    EXPECT_EQ(bits.substr(0, want.size()), want);
}

TEST(FaxCodec, G3TwoDimensionalTagsFollowTheKFactor) {
    const Pic pic = faxtest::Noise(64, 10, 7);
    const std::string bits = faxtest::BitString(Encode(pic, Params(FILE_FAX_G3_2D, 64)));
    // every EOL (eleven zeros and a one) is followed by the next row's tag bit
    std::vector<int> tags;
    int zeros = 0;
    for (size_t i = 0; i + 1 < bits.size() && tags.size() < 10; ++i) {
        if (bits[i] == '0') {
            ++zeros;
            continue;
        }
        if (zeros >= 11) tags.push_back(bits[i + 1] - '0');
        zeros = 0;
    }
    EXPECT_EQ(tags, (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0}));
}

TEST(FaxCodec, WidthLimits) {
    const std::vector<uint8_t> none;
    Decoder d;
    EXPECT_EQ(d.StartMemory(Params(FILE_FAX_G4, 65500), none.data(), 0), YX_OK);
    EXPECT_EQ(d.StartMemory(Params(FILE_FAX_G4, 65501), none.data(), 0), YX_ERR_RANGE);
    EXPECT_EQ(d.StartMemory(Params(FILE_FAX_G4, 0), none.data(), 0), YX_ERR_RANGE);
    Encoder e;
    EXPECT_EQ(e.StartSink(Params(FILE_FAX_G4, 65501), ByteSink{}), YX_ERR_RANGE);
    EXPECT_EQ(e.Finish(), YX_ERR_RANGE);
}

// ---- damaged and short data --------------------------------------------------------------

TEST(FaxCodec, EmptyInputGivesWhiteRows) {
    for (int format : kFormats) {
        SCOPED_TRACE(format);
        const CodingParams p = Params(format, 100);
        Decoder d;
        ASSERT_EQ(d.StartMemory(p, nullptr, 0), YX_OK);
        std::vector<uint8_t> runs(RunRowBytes(100) * 3);
        ASSERT_EQ(d.DecodeRuns(runs.data(), runs.size(), 3), 3);
        for (int i = 0; i < 3; ++i) {
            uint32_t count;
            uint16_t run;
            std::memcpy(&count, runs.data() + 6 * i, 4);
            std::memcpy(&run, runs.data() + 6 * i + 4, 2);
            EXPECT_EQ(count, 1u);
            EXPECT_EQ(run, 100);
        }
        EXPECT_TRUE(d.Ended());
    }
}

TEST(FaxCodec, DataCutOffLeavesTheRestWhite) {
    const std::string dir = flttest::TempDir("fax_cut");
    const Pic page = faxtest::TextPage(dir, "Cut in the middle", 2);
    for (int format : {FILE_FAX_G3_1D, FILE_FAX_G3_2D, FILE_FAX_G4}) {
        SCOPED_TRACE(format);
        const CodingParams p = Params(format, page.w);
        std::vector<uint8_t> coded = Encode(page, p);
        coded.resize(coded.size() / 2);
        const Pic got = Decode(coded, p, page.h);
        int y = 0;
        while (y < page.h && std::equal(got.Row(y), got.Row(y) + got.Stride(), page.Row(y))) ++y;
        EXPECT_GT(y, page.h / 4) << "rows before the cut come out";
        for (int k = y; k < page.h; ++k) EXPECT_TRUE(RowWhite(got, k)) << "row " << k;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// Width 16: white 5, black 3, white 8.
const char *kRow = "1100 10 10011";

TEST(FaxCodec, G3FillBeforeEolIsAnyLength) {
    Pic first;
    for (const char *fill : {"", "000", "00000000000000000000"}) {
        Bits b;
        b << "000000000001";
        for (int i = 0; i < 3; ++i) b << kRow << fill << "000000000001";
        const Pic got = Decode(b.bytes, Params(FILE_FAX_G3_1D, 16), 3);
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(got.Row(y)[0], 0x07) << "fill " << std::strlen(fill);
            EXPECT_EQ(got.Row(y)[1], 0x00);
        }
    }
}

TEST(FaxCodec, G3EolInsideARowEndsIt) {
    Bits b;
    b << "000000000001" << "1100 10" << "000000000001" << kRow << "000000000001";
    const Pic got = Decode(b.bytes, Params(FILE_FAX_G3_1D, 16), 2);
    // the white run in progress runs to the edge; the next row is whole
    EXPECT_EQ(got.Row(0)[0], 0x07);
    EXPECT_EQ(got.Row(0)[1], 0x00);
    EXPECT_EQ(got.Row(1)[0], 0x07);
    // black in progress: white 5, then EOL where the black run was expected
    Bits c;
    c << "000000000001" << "1100" << "000000000001" << kRow;
    const Pic got2 = Decode(c.bytes, Params(FILE_FAX_G3_1D, 16), 2);
    EXPECT_EQ(got2.Row(0)[0], 0x07);
    EXPECT_EQ(got2.Row(0)[1], 0xFF);
    EXPECT_EQ(got2.Row(1)[0], 0x07);
}

TEST(FaxCodec, G3RowPastTheWidthIsCut) {
    Bits b;
    // white 10 (00111), black 10 (0000100) crosses the edge at 16, white 4 (1011)
    b << "000000000001" << "00111 0000100 1011" << "000000000001" << kRow << "000000000001";
    const Pic got = Decode(b.bytes, Params(FILE_FAX_G3_1D, 16), 2);
    EXPECT_EQ(got.Row(0)[0], 0x00);
    EXPECT_EQ(got.Row(0)[1], 0x3F); // the crossing run's colour fills the rest
    EXPECT_EQ(got.Row(1)[0], 0x07);
    EXPECT_EQ(got.Row(1)[1], 0x00);
}

TEST(FaxCodec, G4RowsAfterTheEndOfBlockAreWhite) {
    Pic pic = faxtest::Noise(40, 3, 9);
    faxtest::ClearTail(pic);
    const CodingParams p = Params(FILE_FAX_G4, 40);
    const Pic got = Decode(Encode(pic, p), p, 6);
    for (int y = 0; y < 3; ++y) EXPECT_TRUE(std::equal(got.Row(y), got.Row(y) + got.Stride(), pic.Row(y)));
    for (int y = 3; y < 6; ++y) EXPECT_TRUE(RowWhite(got, y));
}

TEST(FaxCodec, UnknownExtensionStopsThePage) {
    Bits b;
    b << "1 1" << "0000001000" << "1111111111111111";
    Decoder d;
    ASSERT_EQ(d.StartMemory(Params(FILE_FAX_G4, 8), b.bytes.data(), b.bytes.size()), YX_OK);
    std::vector<uint8_t> runs(RunRowBytes(8) * 5);
    EXPECT_EQ(d.DecodeRuns(runs.data(), runs.size(), 5), 2);
    EXPECT_EQ(d.DecodeRuns(runs.data(), runs.size(), 5), 0);
    EXPECT_FALSE(d.Ended());
    // as packed rows: the rows after the stop are cleared
    std::vector<uint8_t> rows(5, 0x5A);
    EXPECT_EQ(DecodeToPacked(Params(FILE_FAX_G4, 8), b.bytes.data(), b.bytes.size(), rows.data(), 1, 5), 2);
    EXPECT_EQ(rows, std::vector<uint8_t>(5, 0));
}

TEST(FaxCodec, UncompressedModeInTwoDimensionalRows) {
    Bits b;
    // enter; black; white black; one white and exit with white next; V0 to the edge
    b << "0000001111" << "1" << "01" << "00000001 0" << "1";
    const Pic got = Decode(b.bytes, Params(FILE_FAX_G4, 8), 1);
    EXPECT_EQ(got.Row(0)[0], 0xA0);
}

TEST(FaxCodec, MmrRowsStayTwoDimensionalAfterTheFirstTag) {
    Bits b;
    // EOL + tag 1, 1-D row (white 2, black 6); EOL + tag 0, then three 2-D rows (V0 V0) without EOLs
    b << "000000000001 1" << "0111 0010" << "000000000001 0" << "11" << "11" << "11";
    const Pic got = Decode(b.bytes, Params(FILE_ICA_IBM_MMR, 8), 4);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(got.Row(y)[0], 0x3F) << y;
}

// Changes that cancel (runs of 0) never grow a change list past the width.
TEST(FaxCodec, ZeroRunsDoNotOverflowTheChangeLists) {
    const int w = 65500;
    Bits b;
    b << "000000000001";
    for (int i = 0; i < 70000; ++i) b << "00110101 0000110111"; // white 0, black 0
    // then the row: white 65500 = 25 x 2560 + 1472 + 28
    for (int i = 0; i < 25; ++i) b << "000000011111";
    b << "010011000" << "0011000" << "000000000001";
    const Pic got = Decode(b.bytes, Params(FILE_FAX_G3_1D, w), 1);
    EXPECT_TRUE(RowWhite(got, 0));

    Bits h; // the same in horizontal mode: 001, white 0, black 0
    for (int i = 0; i < 70000; ++i) h << "001 00110101 0000110111";
    h << "1"; // V0 to the edge
    const Pic got2 = Decode(h.bytes, Params(FILE_FAX_G4, w), 1);
    EXPECT_TRUE(RowWhite(got2, 0));
}

// ---- failed writes ---------------------------------------------------------------------

TEST(FaxCodec, FailedWriteIsReported) {
    const Pic pic = faxtest::Noise(2000, 400, 11); // well over one output block
    struct Budget {
        int calls;
    } budget{1};
    ByteSink failing{[](void *u, const uint8_t *, uint32_t n) {
                         auto *bud = static_cast<Budget *>(u);
                         return bud->calls-- > 0 ? static_cast<int>(n) : static_cast<int>(n / 2);
                     },
                     &budget};
    for (int format : {FILE_FAX_G3_1D, FILE_FAX_G4}) {
        budget.calls = 1;
        EXPECT_EQ(EncodeFromPacked(Params(format, pic.w), pic.bits.data(), pic.Stride(), pic.h, failing),
                  YX_ERR_WRITE);
    }
    // a write that fails only in the final flush
    budget.calls = 0;
    Encoder e;
    ASSERT_EQ(e.StartSink(Params(FILE_FAX_G4, 16), failing), YX_OK);
    EXPECT_EQ(e.EncodeRow(pic.Row(0)), YX_OK);
    EXPECT_EQ(e.Finish(), YX_ERR_WRITE);
}

} // namespace
