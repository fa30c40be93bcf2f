// SGI plug-in against netpbm both ways, its run-length packets, header checks
// and truncated files.
#include "pattern_util.h"
#include "sgi_internal.h"

using namespace flttest;

namespace {

// The tests share one scratch folder, made before the first and removed after the last. Files stay
// between tests, so a test that reuses a name overwrites the earlier file.
class Sgi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir = new std::string(TempDir("sgi")); }
    static void TearDownTestSuite() {
        std::system(("rm -rf '" + *dir + "'").c_str());
        delete dir;
    }
    static std::string *dir;
    std::string Path(const std::string &n) const { return *dir + "/" + n; }
};
std::string *Sgi::dir = nullptr;

TEST_F(Sgi, FilesOfPnmtosgiLoadExactly) {
    for (const char *opt : {"-rle", "-verbatim"})
        for (int channels : {1, 3})
            for (int levels : {0, 3}) {
                SCOPED_TRACE(std::string(opt) + " channels " + std::to_string(channels) + " levels " +
                             std::to_string(levels));
                const Img src = PatternImg(37, 9, channels, levels);
                const std::string in = Path("src.pnm");
                WritePnm(in, src);
                const std::string sgi = Path(std::string("t") + opt + std::to_string(channels) + ".sgi");
                Sh(std::string("pnmtosgi ") + opt + " " + in + " > " + sgi);
                Img got;
                ASSERT_EQ(LoadImg(sgi, got), YX_OK);
                EXPECT_TRUE(SameImage(got, src));
                struct_file_information fi;
                ASSERT_EQ(Y_FileInfo(sgi.c_str(), &fi, 0, nullptr), YX_OK);
                // The second character tells the options apart: "-rle" has an r there, "-verbatim"
                // a v.
                EXPECT_EQ(fi.Format, opt[1] == 'r' ? FILE_SGI_RLE : FILE_SGI);
                EXPECT_EQ(fi.BitsPerPixel, channels * 8);
            }
}

// A packet counts at most 127 samples, so rows of 140 make the encoder split them. Each file is
// checked twice, by sgitopnm and by our own reader, so that an error shared by our writer and
// reader still shows.
TEST_F(Sgi, OurFilesReadBySgitopnm) {
    for (int format : {FILE_SGI, FILE_SGI_RLE})
        for (int bits : {8, 24, 32})
            for (int vp : {TOP_LEFT, BOTTOM_LEFT})
                for (int levels : {0, 2}) {
                    SCOPED_TRACE("format " + std::to_string(format) + " bits " + std::to_string(bits) + " vp " +
                                 std::to_string(vp) + " levels " + std::to_string(levels));
                    // The 32-bit saves start from the same three-channel source as the 24-bit
                    // ones.
                    const int channels = bits == 8 ? 1 : 3;
                    const Img src = PatternImg(140, 7, channels, levels); // rows longer than one packet
                    const std::string in = Path("o.pnm");
                    WritePnm(in, src);
                    struct_YORL_Bitmap bmp;
                    ASSERT_EQ(LoadNative(in, bmp), YX_OK);
                    // The source is turned only when its row order differs from the wanted one, so
                    // that fltSave meets both orders and its row numbering is tested for each.
                    if (vp != bmp.nViewPerspective) {
                        ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
                    }
                    const std::string out = Path("o.sgi");
                    ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, format, bits, 0, nullptr), YX_OK);
                    Y_FreeBitmap(&bmp);
                    Sh("sgitopnm " + out + " > " + out + ".pnm 2>/dev/null");
                    Img back, ours;
                    ASSERT_TRUE(ReadAnyPnm(out + ".pnm", back));
                    EXPECT_TRUE(SameImage(back, src));
                    ASSERT_EQ(LoadImg(out, ours), YX_OK);
                    EXPECT_TRUE(SameImage(ours, src));
                }
}

// A header with bit 7 set announces literal samples, one without it a repeat; the low 7 bits are
// the count. The cases fix the encoder's choices: a run of two stays inside a literal (0x83, A, A,
// B), a run of three becomes a repeat, and 130 equal samples split into 127 and 3. A lone sample
// may come out as 1 or as 0x81. No zero end mark is expected, since fltSave appends it after
// EncodeRow.
TEST(SgiPackets, EncoderCases) {
    using V = std::vector<uint8_t>;
    const uint8_t A = 'A', B = 'B', C = 'C';
    struct Case {
        V row, packets;
    } cases[] = {
        {{A, A, A, B}, {3, A, 0x81, B}},
        {{A, B, C}, {0x83, A, B, C}},
        {{A, A, B}, {0x83, A, A, B}},
        {{A, B, B, B}, {1, A, 3, B}},
        {{A}, {1, A}},
        {V(130, A), {0x7F, A, 3, A}},
    };
    for (const Case &c : cases) {
        V out;
        yx::sgi::EncodeRow(c.row.data(), c.row.size(), out);
        EXPECT_EQ(out, c.packets);
    }
}

// Sizes are written big-endian. The dimension in byte 5 is 2 for one channel and 3 otherwise, and
// samples take one byte unless the caller changes byte 3.
std::vector<uint8_t> HeaderBytes(uint16_t w, uint16_t h, uint16_t channels, uint8_t storage = 0) {
    std::vector<uint8_t> b(512, 0);
    b[0] = 0x01;
    b[1] = 0xDA;
    b[2] = storage;
    b[3] = 1;
    b[5] = channels == 1 ? 2 : 3;
    b[6] = static_cast<uint8_t>(w >> 8);
    b[7] = static_cast<uint8_t>(w);
    b[8] = static_cast<uint8_t>(h >> 8);
    b[9] = static_cast<uint8_t>(h);
    b[11] = static_cast<uint8_t>(channels);
    return b;
}

TEST_F(Sgi, HeaderChecksAndSizes) {
    struct_file_information fi;
    // 0x8000 is a width of 32768, not a negative number
    std::vector<uint8_t> b = HeaderBytes(0x8000, 1, 1);
    // All 32768 samples are present, so the width alone is on trial.
    b.resize(512 + 0x8000, 7);
    WriteFile(Path("wide.sgi"), b);
    ASSERT_EQ(Y_FileInfo(Path("wide.sgi").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Width, 32768);
    // zero sizes and channels refused
    for (auto bad : {HeaderBytes(0, 1, 1), HeaderBytes(1, 0, 1), HeaderBytes(1, 1, 0)}) {
        uint8_t raw[512];
        std::copy(bad.begin(), bad.end(), raw);
        yx::sgi::Header hd;
        EXPECT_EQ(yx::sgi::ParseHeader(raw, hd), YX_ERR_FORMAT);
    }
    {
        // storage 2 is no SGI file; 511 bytes are not enough to tell
        std::vector<uint8_t> s2 = HeaderBytes(2, 2, 1, 2);
        yx::sgi::Header hd;
        EXPECT_EQ(yx::sgi::ParseHeader(s2.data(), hd), YX_ERR_FORMAT);
    }
    // 2-byte samples deliver their high byte
    std::vector<uint8_t> wide2 = HeaderBytes(2, 1, 1);
    wide2[3] = 2;
    // Two big-endian samples, 0xAB12 and 0x34FF. The loaded image has three values per pixel, so
    // the second sample is found at index 3.
    for (uint8_t v : {0xAB, 0x12, 0x34, 0xFF}) wide2.push_back(v);
    WriteFile(Path("wide2.sgi"), wide2);
    Img w2;
    ASSERT_EQ(LoadImg(Path("wide2.sgi"), w2), YX_OK);
    EXPECT_EQ(w2.v[0], 0xABu);
    EXPECT_EQ(w2.v[3], 0x34u);
    // two channels are recognised but not loaded
    std::vector<uint8_t> two = HeaderBytes(2, 2, 2);
    // 2 x 2 pixels in two channels need 8 bytes, so the load is not refused for missing data.
    two.resize(512 + 8, 1);
    WriteFile(Path("two.sgi"), two);
    ASSERT_EQ(Y_FileInfo(Path("two.sgi").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 16);
    Img img;
    EXPECT_NE(LoadImg(Path("two.sgi"), img), YX_OK);
}

// Plane rows are stored bottom row first; the bitmap keeps that order.
TEST_F(Sgi, RowOrderOfTheCallback) {
    // The stored rows are {10, 11}, {20, 21} and {30, 31}. fltLoad hands over row 2 first, yet
    // each row has to land under its stored number: row 0 begins with 10 and row 2 ends with 31.
    std::vector<uint8_t> b = HeaderBytes(2, 3, 1);
    for (uint8_t v : {10, 11, 20, 21, 30, 31}) b.push_back(v);
    WriteFile(Path("order.sgi"), b);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(Path("order.sgi").c_str(), &bmp, 8, ORDER_RGB, nullptr, nullptr), YX_OK);
    EXPECT_EQ(bmp.nViewPerspective, BOTTOM_LEFT);
    uint8_t row[4];
    Y_AccessBitmap(&bmp);
    Y_GetBitmapRow(&bmp, row, 0, 4);
    EXPECT_EQ(row[0], 10);
    Y_GetBitmapRow(&bmp, row, 2, 4);
    EXPECT_EQ(row[1], 31);
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
}

TEST_F(Sgi, TruncatedFiles) {
    const Img src = PatternImg(20, 6, 3);
    WritePnm(Path("t.pnm"), src);
    for (const char *opt : {"-rle", "-verbatim"}) {
        SCOPED_TRACE(opt);
        const std::string f = Path(std::string("t") + opt + ".sgi");
        Sh(std::string("pnmtosgi ") + opt + " " + Path("t.pnm") + " > " + f);
        const size_t size = ReadFile(f).size();
        // The expected code follows from n, not from the place in the list. With 1-byte samples
        // the verbatim file has 512 + 360 = 872 bytes, so its half, 436, already cuts the header.
        // In the run-length file, 600 falls into the table of lengths, which spans 584 to 656.
        for (size_t n : {size_t{100}, size_t{511}, size_t{512}, size_t{600}, size / 2, size - 1}) {
            Img img;
            const int status = LoadImg(Truncated(f, n), img);
            EXPECT_EQ(status, n < 512 ? YX_ERR_FORMAT : YX_ERR_READ) << n;
        }
    }
}

} // namespace
