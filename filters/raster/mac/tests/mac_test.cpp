// MacPaint plug-in: pbmtomacp files load as macptopbm reads them, our files
// (MacBinary) read back the same through macptopbm, the header, the row code
// and the resizing are as documented, cut files fail cleanly.
#include "flt_bits_util.h"

using namespace flttest;

namespace {

// Shares one temporary directory among all tests. The Netpbm tools serve as the independent reader
// and writer against which both directions of the plug-in are compared.
class Mac : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("mac");
        // The source is smaller than a MacPaint page; the reference is therefore src.pbm, the file
        // as macptopbm reads it back, and not part.pbm.
        MakePbm(dir + "/part.pbm", 301, 214);
        Sh("pbmtomacp " + dir + "/part.pbm > " + dir + "/src.mac 2>/dev/null");
        Sh("macptopbm " + dir + "/src.mac > " + dir + "/src.pbm 2>/dev/null");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
};
std::string Mac::dir;

TEST_F(Mac, PbmtomacpFilesLoadAsMacptopbmReadsThem) {
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(P("src.mac").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_MAC);
    EXPECT_EQ(fi.Width, 576);
    EXPECT_EQ(fi.Height, 720);
    // 576 pixels take 72 bytes, and 72 * 720 is 51840.
    EXPECT_EQ(fi.SizeMem, 51840);
    EXPECT_STREQ(fi.Compression, "Run Length");
    Img ref, got;
    NetpbmRef(P("src.pbm"), P("src.pgm"), ref);
    ASSERT_EQ(LoadImg(P("src.mac"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, ref));
}

// Saves the same picture in four forms, two row orders times two palette orders, and expects the
// same image from each. This exercises the row mapping and the inversion in fltSave.
TEST_F(Mac, OurFilesReadBackThroughMacptopbm) {
    Img ref;
    NetpbmRef(P("src.pbm"), P("src.pgm"), ref);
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
            // Flipping the bits and swapping the two colours together keeps the picture the same
            // while changing which index is white. Doing just one of them would give a negative.
            if ((pal[0].rgbRed != 0) != whiteFirst) {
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
            ASSERT_EQ(Y_SaveBitmap(P("ours.mac").c_str(), &bmp, FILE_MAC, 1, 0, nullptr), YX_OK);
            Y_FreeBitmap(&bmp);
            const std::vector<uint8_t> f = ReadFile(P("ours.mac"));
            ASSERT_GT(f.size(), 640u);
            // "ours.mac" has 8 characters, and the directory in front of it must not reach the
            // header.
            EXPECT_EQ(f[1], 8);
            EXPECT_EQ(std::string(f.begin() + 2, f.begin() + 10), "ours.mac");
            EXPECT_EQ(std::string(f.begin() + 65, f.begin() + 73), "PNTGMPNT");
            Img viaNetpbm, again;
            // The file is checked by a foreign reader first and by our own loader after that, so
            // an error made alike in saving and loading would still show.
            Sh("macptopbm " + P("ours.mac") + " > " + P("ours.pbm") + " 2>/dev/null");
            NetpbmRef(P("ours.pbm"), P("ours.pgm"), viaNetpbm);
            EXPECT_TRUE(SameImage(viaNetpbm, ref));
            ASSERT_EQ(LoadImg(P("ours.mac"), again), YX_OK);
            EXPECT_TRUE(SameImage(again, ref));
        }
    }
}

TEST_F(Mac, WhiteRowsAndResizing) {
    // an all-white picture: every row is one run of 72 zero bytes
    struct_YORL_Bitmap bmp;
    // With black first in the palette 0xFF bytes are white, so the saver has to invert them to the
    // file's 0x00.
    MakeFromRows(bmp, 576, 720, 1, std::vector<uint8_t>(72 * 720, 0xFF), BlackWhite());
    ASSERT_EQ(Y_SaveBitmap(P("white.mac").c_str(), &bmp, FILE_MAC, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    const std::vector<uint8_t> f = ReadFile(P("white.mac"));
    // Each row is one two-byte packet, which makes 640 + 1440 = 2080 bytes.
    ASSERT_EQ(f.size(), 640u + 2 * 720);
    EXPECT_EQ(f[640], 0xB9);
    EXPECT_EQ(f[641], 0x00);
    // The last row's packet starts at 640 + 1438 = 2078, two bytes before the end, so rows are
    // packed singly and runs do not continue across them.
    EXPECT_EQ(f[640 + 2 * 719], 0xB9);
    // any other size is resized to the picture's
    struct_YORL_Bitmap big;
    MakeBitmap(big, 640, 480);
    ASSERT_EQ(Y_SaveBitmap(P("big.mac").c_str(), &big, FILE_MAC, 1, 0, nullptr), YX_OK);
    // The caller's bitmap must come back unchanged, as the saver resizes its own copy.
    EXPECT_EQ(big.nWidth, 640);
    Y_FreeBitmap(&big);
    Img got;
    ASSERT_EQ(LoadImg(P("big.mac"), got), YX_OK);
    EXPECT_EQ(got.w, 576);
    EXPECT_EQ(got.h, 720);
    MakeBitmap(big, 20, 20);
    EXPECT_EQ(Y_SaveBitmap(P("x.mac").c_str(), &big, FILE_MAC, 8, 0, nullptr), YX_ERR_BPP);
    Y_FreeBitmap(&big);
}

TEST_F(Mac, HeadersAndBrokenFiles) {
    // a plain file with the version word 2 and one with an empty header
    std::vector<uint8_t> plain(512, 0);
    // The version word is big-endian, so the 2 belongs in its fourth byte.
    plain[3] = 2;
    // 0xB9 repeats the next byte 72 times: even rows become stripes of 0x0F, odd rows solid black.
    for (int y = 0; y < 720; ++y) plain.insert(plain.end(), {0xB9, static_cast<uint8_t>(y & 1 ? 0xFF : 0x0F)});
    WriteFile(P("v2.mac"), plain);
    Img got;
    ASSERT_EQ(LoadImg(P("v2.mac"), got), YX_OK);
    // Pixels take three values each in v, so 3 * 4 is pixel 4, the first black one of 0x0F, and 3
    // * 576 is the start of row 1.
    EXPECT_EQ(got.v[0], 255u);                       // 0x0F: white, then black
    EXPECT_EQ(got.v[3 * 4], 0u);
    EXPECT_EQ(got.v[3 * 576], 0u);                   // row 1 all black
    // MacBinary whatever its picture header says
    std::vector<uint8_t> mb(128, 0);
    std::copy_n("PNTG", 4, mb.begin() + 65);
    mb.insert(mb.end(), plain.begin(), plain.end());
    // A word of 7 would be refused in a plain file; behind a MacBinary header it is not looked at.
    mb[128 + 3] = 7;
    WriteFile(P("mb.mac"), mb);
    ASSERT_EQ(LoadImg(P("mb.mac"), got), YX_OK);
    EXPECT_EQ(got.v[3 * 576], 0u);
    // a zero header whose data start with four zero bytes; a header of neither kind
    std::vector<uint8_t> z = plain;
    z[3] = 0;
    // Bytes 512 to 515 are the word fltInfo requires to be non-zero after an empty header.
    z[512] = z[513] = z[514] = z[515] = 0;
    WriteFile(P("z.mac"), z);
    struct_file_information fi;
    // Another plug-in may still claim the file, so the test rules out just the pair of success and
    // FILE_MAC.
    EXPECT_FALSE(Y_FileInfo(P("z.mac").c_str(), &fi, 0, nullptr) == YX_OK && fi.Format == FILE_MAC);
    std::vector<uint8_t> other = plain;
    other[3] = 3;
    WriteFile(P("o.mac"), other);
    EXPECT_FALSE(Y_FileInfo(P("o.mac").c_str(), &fi, 0, nullptr) == YX_OK && fi.Format == FILE_MAC);
    // a row whose packets pass 72 bytes
    std::vector<uint8_t> over = plain;
    over[512] = 0xB8; // 73 bytes
    WriteFile(P("over.mac"), over);
    // The 0 is DecodeRow's own answer, passed through fltLoad and the library's loader.
    EXPECT_EQ(LoadImg(P("over.mac"), got), 0);
}

TEST_F(Mac, TruncatedFilesAnswerAStatus) {
    TruncationSweep(P("src.mac"), P("cut.mac"));
}

} // namespace
