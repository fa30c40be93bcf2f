// GEM bit-image plug-in: pbmtogem files load as gemtopnm reads them (1 bits
// are ink), our files read back the same through gemtopnm, the packet kinds,
// header checks and resolutions are as documented, cut files fail cleanly.
#include "flt_bits_util.h"

using namespace flttest;

namespace {

// The tests share one directory and the source pair made once for the suite, so they must not
// overwrite src.pbm or src.img. A width of 157 leaves 5 pixels in the last of 20 bytes, which
// brings the spare bits into play.
class Img_ : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("img");
        MakePbm(dir + "/src.pbm", 157, 43);
        Sh("pbmtogem " + dir + "/src.pbm > " + dir + "/src.img");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
};
std::string Img_::dir;

// A GEM file: header words, then the data bytes.
std::vector<uint8_t> Gem(std::vector<uint16_t> words, const std::vector<uint8_t> &data) {
    std::vector<uint8_t> f;
    for (uint16_t w : words) {
        // Header words go high byte first, so 85 becomes 0x00 0x55.
        f.push_back(static_cast<uint8_t>(w >> 8));
        f.push_back(static_cast<uint8_t>(w));
    }
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

TEST_F(Img_, PbmtogemFilesLoadWithInkBlack) {
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(P("src.img").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_IMG);
    EXPECT_EQ(fi.BitsPerPixel, 1);
    EXPECT_STREQ(fi.Compression, "Run Length");
    Img src, viaGem, got;
    NetpbmRef(P("src.pbm"), P("src.pgm"), src);
    Sh("gemtopnm " + P("src.img") + " > " + P("gem.pgm.pnm"));
    NetpbmRef(P("gem.pgm.pnm"), P("gem.pgm"), viaGem);
    // This comparison proves the fixture through gemtopnm first; if it holds and the last one
    // fails, the fault lies on our loading side.
    EXPECT_TRUE(SameImage(viaGem, src));
    ASSERT_EQ(LoadImg(P("src.img"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, src));
}

TEST_F(Img_, OurFilesReadBackThroughGemtopnm) {
    Img src;
    NetpbmRef(P("src.pbm"), P("src.pgm"), src);
    // Both row orders and both palette orders must give the same picture, which exercises the row
    // mapping and the inversion in fltSave.
    for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
        for (bool whiteFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(vp) + (whiteFirst ? " white first" : " black first"));
            struct_YORL_Bitmap bmp;
            Y_InitBitmap(&bmp, 0, 0, 0);
            ASSERT_EQ(Y_LoadBitmap(P("src.pbm").c_str(), &bmp, 1, ORDER_RGB, nullptr, nullptr), YX_OK);
            if (bmp.nViewPerspective != vp) {
                ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
            }
            RGBQUAD pal[2];
            Y_GetBitmapColors(&bmp, 0, 2, pal);
            // True when the palette is in the wrong order for this round: black first while white
            // first is wanted, or the reverse. Flipping the bits and swapping the entries together
            // leaves the picture unchanged.
            if ((pal[0].rgbRed == 0) == whiteFirst) {
                // the same picture with its indices and palette swapped
                std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
                Y_AccessBitmap(&bmp);
                for (int y = 0; y < bmp.nHeight; ++y) {
                    Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
                    for (auto &b : row) b = static_cast<uint8_t>(~b);
                    Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
                }
                Y_ReleaseBitmap(&bmp);
                std::swap(pal[0], pal[1]);
                ASSERT_EQ(Y_PutBitmapColors(&bmp, 0, 2, pal), YX_OK);
            }
            // The argument after the format is the depth to save at; the plug-in takes only 1.
            ASSERT_EQ(Y_SaveBitmap(P("ours.img").c_str(), &bmp, FILE_IMG, 1, 0, nullptr), YX_OK);
            Y_FreeBitmap(&bmp);
            Img viaGem, again;
            Sh("gemtopnm " + P("ours.img") + " > " + P("ours.pgm.pnm"));
    NetpbmRef(P("ours.pgm.pnm"), P("ours.pgm"), viaGem);
            EXPECT_TRUE(SameImage(viaGem, src));
            ASSERT_EQ(LoadImg(P("ours.img"), again), YX_OK);
            EXPECT_TRUE(SameImage(again, src));
        }
    }
}

TEST_F(Img_, PacketKinds) {
    struct Case {
        const char *what;
        uint16_t patternLength;
        std::vector<uint8_t> data; // one scanline of 80 pixels
        std::vector<uint8_t> want; // its 10 bytes
    };
    // Each case must fill exactly 10 bytes. The first is 5 bytes of ink, 3 of paper and 2 literal
    // ones; the second is 3 times a 2-byte pattern, then 4 bytes of paper.
    const Case cases[] = {
        {"solid, hollow, literal", 1, {0x85, 0x03, 0x80, 0x02, 0xAA, 0x55},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xAA, 0x55}},
        {"pattern of two", 2, {0x00, 0x03, 0x12, 0x34, 0x04}, {0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(P("p.img"), Gem({1, 8, 1, c.patternLength, 85, 85, 80, 1}, c.data));
        Img got;
        ASSERT_EQ(LoadImg(P("p.img"), got), YX_OK);
        // The loaded image has three values a pixel, and the first is enough for black and white.
        // Pixel 64 is the top bit of byte 8, 0xAA, so it is ink and must be 0.
        for (int x = 0; x < 80; ++x)
            EXPECT_EQ(got.v[3 * x], (c.want[x / 8] >> (7 - x % 8)) & 1 ? 0u : 255u) << x;
    }
    // packets past the scanline's end
    WriteFile(P("over.img"), Gem({1, 8, 1, 1, 85, 85, 16, 2}, {0x83, 0x02, 0x02, 0x02}));
    Img got;
    // A scanline of 16 pixels has 2 bytes and the first packet, 0x83, asks for 3. Scanline refuses
    // it with 0, which must arrive as such and not as a read error.
    EXPECT_EQ(LoadImg(P("over.img"), got), 0);
}

TEST_F(Img_, ScanlineRepetitionAsGemtopnmReadsIt) {
    // scanline 0 drawn three times, then scanline 1 once
    WriteFile(P("vrc.img"), Gem({1, 8, 1, 1, 85, 85, 16, 4}, {0x00, 0x00, 0xFF, 0x03, 0x80, 0x02, 0xF0, 0x0F,
                                                               0x80, 0x02, 0x3C, 0xC3}));
    Img viaGem, got;
    Sh("gemtopnm " + P("vrc.img") + " > " + P("vrc.pgm.pnm"));
    NetpbmRef(P("vrc.pgm.pnm"), P("vrc.pgm"), viaGem);
    // The first four bytes set the repeat count to 3, so F0 0F serves rows 0 to 2. The next
    // scanline carries no such packet and 3C C3 is delivered once, as row 3.
    ASSERT_EQ(LoadImg(P("vrc.img"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, viaGem));
    EXPECT_EQ(got.v[3 * 16 * 2], 0u);      // row 2 is a copy of row 0
    EXPECT_EQ(got.v[3 * 16 * 3 + 6], 0u);  // row 3: 0x3C, pixel 2 is ink
}

TEST_F(Img_, HeaderChecksAndOtherFormatsDeclined) {
    struct_file_information fi;
    WriteFile(P("h10.img"), Gem({1, 10, 1, 1, 85, 85, 8, 1, 0, 0}, {0x80, 0x01, 0xF0}));
    // Apart from its length of 10 words this header is acceptable, so the refusal can come only
    // from that check.
    EXPECT_EQ(Y_FileInfo(P("h10.img").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
    // a 9-word header: the data begin at 18
    WriteFile(P("h9.img"), Gem({1, 9, 1, 1, 85, 85, 8, 1, 0xFFFF}, {0x80, 0x01, 0xF0}));
    ASSERT_EQ(Y_FileInfo(P("h9.img").c_str(), &fi, 0, nullptr), YX_OK);
    Img got;
    // Starting at 16 instead would take the extra word's 0xFF for a run of 127 bytes in a 1-byte
    // scanline, and the load would fail.
    ASSERT_EQ(LoadImg(P("h9.img"), got), YX_OK);
    EXPECT_EQ(got.v[0], 0u);
    EXPECT_EQ(got.v[3 * 7], 255u);
    // a tiny file claiming 65535 x 65535 at 8 planes
    WriteFile(P("bomb.img"), Gem({1, 8, 8, 1, 85, 85, 0xFFFF, 0xFFFF}, {0x80, 0x01, 0xF0}));
    // Either an error or another format will do; what must not happen is that the claimed size is
    // accepted as a GEM image.
    EXPECT_FALSE(Y_FileInfo(P("bomb.img").c_str(), &fi, 0, nullptr) == YX_OK && fi.Format == FILE_IMG);
    // what other plug-ins own is not taken for GEM data
    Sh("pnmtopnm " + P("src.pbm") + " > " + P("x.pbm") + " && pbmtojbg " + P("src.pbm") + " " + P("x.jbg"));
    ASSERT_EQ(Y_FileInfo(P("x.pbm").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_PBM_BINARY);
    const int jbig = Y_FileInfo(P("x.jbg").c_str(), &fi, 0, nullptr);
    // The test does not depend on whether a JBIG reader is present: an error is fine, as long as
    // the file is not reported as GEM.
    EXPECT_TRUE(jbig != YX_OK || fi.Format != FILE_IMG);
}

TEST_F(Img_, ResolutionsAndPalettesOfEveryDepth) {
    // 300 dpi is written as 85 micrometres, which reads as 299
    struct_YORL_Bitmap bmp;
    MakeFromRows(bmp, 8, 1, 1, {0x0F}, BlackWhite());
    bmp.nXResolution = 300;
    bmp.nYResolution = 150;
    ASSERT_EQ(Y_SaveBitmap(P("r.img").c_str(), &bmp, FILE_IMG, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    std::vector<uint8_t> f = ReadFile(P("r.img"));
    // The header must be there before its bytes are indexed below.
    ASSERT_GE(f.size(), 16u);
    EXPECT_EQ(f[8] << 8 | f[9], 85);
    // (75 + 25400) / 150 = 169, rounded down. Reading it back gives (84 + 25400) / 169 = 150, so
    // this value survives the round trip while 300 does not.
    EXPECT_EQ(f[10] << 8 | f[11], 169);
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(P("r.img").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.XResolution, 299);
    EXPECT_EQ(fi.YResolution, 150);

    // 4 planes: plane 0 is the top bit of the fixed colours; 8 planes: plane k
    // is bit k of a gray level 255 - (index with its bits reversed)
    std::vector<uint8_t> four;
    // Pixel x is given index x. Plane 0 is therefore set for pixels 8 to 15, bytes 00 FF, and
    // plane 3 for the odd ones, bytes 55 55. Each plane goes out as one literal packet of 2 bytes.
    for (int k = 0; k < 4; ++k) {
        uint8_t b[2] = {0, 0};
        for (int x = 0; x < 16; ++x)
            if ((x >> (3 - k)) & 1) b[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        four.insert(four.end(), {0x80, 0x02, b[0], b[1]});
    }
    WriteFile(P("p4.img"), Gem({1, 8, 4, 1, 85, 85, 16, 1}, four));
    Img got;
    ASSERT_EQ(LoadImg(P("p4.img"), got), YX_OK);
    const uint32_t colours[16][3] = {{85, 170, 0}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                     {0, 0, 255},  {255, 0, 255}, {0, 255, 255}, {170, 170, 170},
                                     {85, 85, 85}, {170, 0, 0},   {0, 170, 0},   {170, 170, 0},
                                     {0, 0, 170},  {170, 0, 170}, {0, 170, 170}, {0, 0, 0}};
    // Since pixel x holds index x, the row shows the whole palette in order, and a wrong plane
    // order or swapped red and blue would show up.
    for (int x = 0; x < 16; ++x)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got.v[3 * x + c], colours[x][c]) << x;
    std::vector<uint8_t> eight;
    // These two indices are each other's mirror image, so without the bit reversal the two gray
    // levels would change places. Only planes 0 and 7 have a bit set, for pixel 0 and pixel 1.
    const int values[2] = {0x01, 0x80};
    for (int k = 0; k < 8; ++k) {
        uint8_t b = 0;
        for (int x = 0; x < 2; ++x)
            if ((values[x] >> k) & 1) b |= static_cast<uint8_t>(0x80 >> x);
        eight.insert(eight.end(), {0x80, 0x01, b});
    }
    WriteFile(P("p8.img"), Gem({1, 8, 8, 1, 85, 85, 2, 1}, eight));
    ASSERT_EQ(LoadImg(P("p8.img"), got), YX_OK);
    EXPECT_EQ(got.v[0], 255u - 0x80); // index 1 reversed is 0x80
    EXPECT_EQ(got.v[3], 255u - 0x01);
}

TEST_F(Img_, RunLengthCodeAsDocumented) {
    // white first: the bytes go out as they are
    const std::vector<RGBQUAD> wb = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    struct_YORL_Bitmap bmp;
    MakeFromRows(bmp, 72, 1, 1, {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x12, 0x12, 0x12, 0x34}, wb);
    ASSERT_EQ(Y_SaveBitmap(P("e.img").c_str(), &bmp, FILE_IMG, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    const std::vector<uint8_t> f = ReadFile(P("e.img"));
    // Three bytes of 00 give 03, two of FF give 82, three of 12 give the pattern packet 00 03 12,
    // and the single 34 becomes the literal 80 01 34.
    const std::vector<uint8_t> want = {0x03, 0x82, 0x00, 0x03, 0x12, 0x80, 0x01, 0x34};
    ASSERT_EQ(f.size(), 16 + want.size());
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 16, f.end()), want);
    MakeBitmap(bmp, 5, 5);
    // A depth of 4 is turned down when saving, although 4-plane files can be loaded.
    EXPECT_EQ(Y_SaveBitmap(P("x.img").c_str(), &bmp, FILE_IMG, 4, 0, nullptr), YX_ERR_BPP);
    Y_FreeBitmap(&bmp);
}

// Where the data end inside the header or a scanline, ReadHeader and Scanline answer YX_ERR_READ,
// because they test the result of each read.
TEST_F(Img_, TruncatedFilesAnswerAStatus) { TruncationSweep(P("src.img"), P("cut.img")); }

} // namespace
