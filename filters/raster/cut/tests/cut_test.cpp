// CUT plug-in: the files we write (with their palette file) are read by
// ImageMagick as the pictures we saved, the row code and the palette file are
// as documented, the caller's bitmap is left alone, broken files fail cleanly.
#include "flt_bits_util.h"

using namespace flttest;

namespace {

class Cut : public ::testing::Test {
protected:
    // The directory is shared by all tests of the suite, and palette files are found by image
    // name. A test that needs a missing palette file must use a base name no other test has saved.
    static void SetUpTestSuite() { dir = TempDir("cut"); }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
};
std::string Cut::dir;

// Red equals the index, green is 7 * i modulo 256 and blue runs backwards, so a swapped channel or
// a shifted entry shows up in the values. RGBQUAD lists blue first.
std::vector<RGBQUAD> Ramp() {
    std::vector<RGBQUAD> p(256);
    for (int i = 0; i < 256; ++i)
        p[static_cast<size_t>(i)] = {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i), 0};
    return p;
}

// A CUT file from rows of packets.
std::vector<uint8_t> CutFile(int w, int h, const std::vector<std::vector<uint8_t>> &rows, int reserved = 0) {
    // The rows must bring their own end mark, since the length word is simply the size given. An
    // empty row yields a length of zero, which the format does not allow.
    std::vector<uint8_t> f = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h),
                              static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(reserved), 0};
    for (const auto &r : rows) {
        f.push_back(static_cast<uint8_t>(r.size()));
        f.push_back(static_cast<uint8_t>(r.size() >> 8));
        f.insert(f.end(), r.begin(), r.end());
    }
    return f;
}

TEST_F(Cut, OurFilesAreReadByImageMagickWithTheirPalette) {
    struct_YORL_Bitmap src;
    MakeBitmap(src, 83, 29);
    // Both perspectives must give the same picture in the file, because the rows are saved top
    // first either way.
    for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
        SCOPED_TRACE(vp);
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        ASSERT_EQ(Y_ColorResBitmap(&src, &bmp, 8, CRP_OPTIMIZEDPALETTE, nullptr, nullptr, 0, nullptr, nullptr), YX_OK);
        if (bmp.nViewPerspective != vp) {
            ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
        }
        // Only row 0 is compared. That is enough to notice a bitmap flipped in place, as long as
        // its top and bottom rows differ.
        std::vector<uint8_t> before(static_cast<size_t>(bmp.nBytesPerLine));
        Y_AccessBitmap(&bmp);
        Y_GetBitmapRow(&bmp, before.data(), 0, static_cast<uint32_t>(before.size()));
        Y_ReleaseBitmap(&bmp);
        ASSERT_EQ(Y_SaveBitmap(P("ours.cut").c_str(), &bmp, FILE_CUT, 8, 0, nullptr), YX_OK);
        // the caller's bitmap keeps its perspective and its rows
        EXPECT_EQ(bmp.nViewPerspective, vp);
        std::vector<uint8_t> after(before.size());
        Y_AccessBitmap(&bmp);
        Y_GetBitmapRow(&bmp, after.data(), 0, static_cast<uint32_t>(after.size()));
        Y_ReleaseBitmap(&bmp);
        EXPECT_EQ(after, before);
        // The reference comes from the reduced 8-bit bitmap, not from src, so the comparison can
        // be exact: the colours lost in the reduction are missing on both sides.
        ASSERT_EQ(Y_SaveBitmap(P("ours.ppm").c_str(), &bmp, FILE_PPM_BINARY, 24, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        // The name follows from PaletteName: the extension .cut is replaced by .PAL.
        EXPECT_EQ(ReadFile(P("ours.PAL")).size(), 2048u);
        Img want, im, got;
        ASSERT_TRUE(ReadPnm(P("ours.ppm"), want));
        Sh("convert " + P("ours.cut") + " -depth 8 ppm:" + P("im.ppm"));
        ASSERT_TRUE(ReadPnm(P("im.ppm"), im));
        EXPECT_TRUE(SameImage(im, want));
        // Our own loader must agree with the reference too, so a mistake shared by writer and
        // reader would still show in the ImageMagick comparison above.
        ASSERT_EQ(LoadImg(P("ours.cut"), got), YX_OK);
        EXPECT_TRUE(SameImage(got, want));
    }
    Y_FreeBitmap(&src);
}

TEST_F(Cut, RowCodeAndPaletteFileAsDocumented) {
    struct Case {
        std::vector<uint8_t> row, coded;
    };
    // The cases cover a run with a single byte left over, a plain literal, a pair at the start, a
    // literal that stops before three equal bytes, a one-pixel row and a run longer than 126. The
    // two that end in a run of several pixels have two zeros at the end.
    const Case cases[] = {
        {{'A', 'A', 'A', 'B'}, {0x83, 'A', 0x81, 'B', 0x00}},
        {{'A', 'B', 'C', 'D'}, {0x04, 'A', 'B', 'C', 'D', 0x00}},
        {{'A', 'A', 'B', 'C', 'D'}, {0x82, 'A', 0x03, 'B', 'C', 'D', 0x00}},
        {{'A', 'B', 'C', 'C', 'C'}, {0x02, 'A', 'B', 0x83, 'C', 0x00, 0x00}},
        {{'Z'}, {0x81, 'Z', 0x00}},
        {std::vector<uint8_t>(200, 'Q'), {0x80 | 126, 'Q', 0x80 | 74, 'Q', 0x00, 0x00}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.row.begin(), c.row.begin() + std::min<size_t>(c.row.size(), 8)));
        struct_YORL_Bitmap bmp;
        MakeFromRows(bmp, static_cast<int>(c.row.size()), 1, 8, c.row, Ramp());
        ASSERT_EQ(Y_SaveBitmap(P("row.cut").c_str(), &bmp, FILE_CUT, 8, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        const std::vector<uint8_t> f = ReadFile(P("row.cut"));
        // 6 bytes of header and 2 of row length come before the packets; the length word counts
        // the end mark.
        ASSERT_EQ(f.size(), 8 + c.coded.size());
        EXPECT_EQ(f[6] | f[7] << 8, static_cast<int>(c.coded.size()));
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + 8, f.end()), c.coded);
        Img got;
        ASSERT_EQ(LoadImg(P("row.cut"), got), YX_OK);
        for (size_t x = 0; x < c.row.size(); ++x) EXPECT_EQ(got.v[3 * x], c.row[x]) << x; // red = index
    }
    // the palette file: header, 78 entries in the first block, entry 78 at 512
    const std::vector<uint8_t> pal = ReadFile(P("row.PAL"));
    ASSERT_EQ(pal.size(), 2048u);
    EXPECT_EQ(std::vector<uint8_t>(pal.begin(), pal.begin() + 8), std::vector<uint8_t>({'A', 'H', 0xE3, 0, 0, 0, 0x0A, 0}));
    EXPECT_EQ(pal[12], 255);
    // Entry 77 starts at 502 and ends at 508, which leaves bytes 508 to 511 as filler.
    EXPECT_EQ(pal[40 + 6 * 77], 77);           // red of entry 77
    EXPECT_EQ(pal[508], 0);                    // filler
    EXPECT_EQ(pal[512], 78);                   // red of entry 78
    // 78 * 7 = 546, stored as 546 - 512 = 34.
    EXPECT_EQ(pal[512 + 2], static_cast<uint8_t>(78 * 7));
    // Entry 167 is the fifth of the third block: 78 entries lie in the first block, 85 in the
    // second and 4 before it in this one.
    EXPECT_EQ(pal[1024 + 6 * 4], 78 + 85 + 4);
}

TEST_F(Cut, PaletteFilesFoundOrMissing) {
    const std::vector<uint8_t> img = CutFile(3, 1, {{0x03, 10, 20, 30, 0x00}});
    // no palette file: gray levels
    WriteFile(P("gray.cut"), img);
    Img got;
    ASSERT_EQ(LoadImg(P("gray.cut"), got), YX_OK);
    // v[3] and v[4] are red and green of the second pixel. Equal values mean gray; with the ramp
    // green would be 140.
    EXPECT_EQ(got.v[3], 20u);
    EXPECT_EQ(got.v[4], 20u);
    // a lower-case palette file is found too
    struct_YORL_Bitmap bmp;
    MakeFromRows(bmp, 3, 1, 8, {10, 20, 30}, Ramp());
    ASSERT_EQ(Y_SaveBitmap(P("low.cut").c_str(), &bmp, FILE_CUT, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    // With the upper-case name gone, the loader has to fall back to its second try.
    Sh("mv " + P("low.PAL") + " " + P("low.pal"));
    ASSERT_EQ(LoadImg(P("low.cut"), got), YX_OK);
    EXPECT_EQ(got.v[3], 20u);
    EXPECT_EQ(got.v[4], static_cast<uint8_t>(20 * 7));
    EXPECT_EQ(got.v[5], 255u - 20);
    // a palette file of another sub-type: no palette
    std::vector<uint8_t> pal = ReadFile(P("low.pal"));
    // ReadPalette wants a zero in byte 7. The load below must succeed all the same, because a
    // wrong palette file does not fail the image.
    pal[7] = 1;
    WriteFile(P("gray.PAL"), pal);
    struct_YORL_Bitmap loaded;
    Y_InitBitmap(&loaded, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(P("gray.cut").c_str(), &loaded, 8, ORDER_RGB, nullptr, nullptr), YX_OK);
    Y_FreeBitmap(&loaded);
}

TEST_F(Cut, BrokenFiles) {
    struct_file_information fi;
    // The last argument makes the header's third word 1 where the reader accepts only 0.
    WriteFile(P("r1.cut"), CutFile(3, 1, {{0x83, 1, 0}}, 1));
    // Another plug-in may still claim the file, so the test only rules out that it is reported as
    // CUT.
    EXPECT_FALSE(Y_FileInfo(P("r1.cut").c_str(), &fi, 0, nullptr) == YX_OK && fi.Format == FILE_CUT);
    // The third row has a length of zero; the two before it are valid, so the walk has to reach
    // it.
    WriteFile(P("z.cut"), CutFile(3, 3, {{0x83, 1, 0}, {0x83, 2, 0}, {}}));
    EXPECT_FALSE(Y_FileInfo(P("z.cut").c_str(), &fi, 0, nullptr) == YX_OK && fi.Format == FILE_CUT);
    // The header announces 65535 by 65535 pixels, but a single row follows.
    WriteFile(P("bomb.cut"), CutFile(0xFFFF, 0xFFFF, {{0x83, 1, 0}}));
    EXPECT_FALSE(Y_FileInfo(P("bomb.cut").c_str(), &fi, 0, nullptr) == YX_OK && fi.Format == FILE_CUT);
    // more output than the width, a literal past the packets, no end mark
    for (const auto &row : std::vector<std::vector<uint8_t>>{{0x84, 1, 0}, {0x05, 1, 2, 0}, {0x83, 1, 7}}) {
        WriteFile(P("bad.cut"), CutFile(3, 1, {row}));
        Img got;
        EXPECT_EQ(LoadImg(P("bad.cut"), got), YX_ERR_READ);
    }
    // failed writes are failures
    struct_YORL_Bitmap bmp;
    MakeFromRows(bmp, 3, 1, 8, {10, 20, 30}, Ramp());
    // The image takes 13 bytes: 6 of header, 2 of length and 5 of packets. The first three limits
    // stop inside it; 2000 lets it through and stops in the 2048-byte palette file.
    for (int64_t allowed : {0, 6, 9, 2000}) {
        SCOPED_TRACE(allowed);
        ShortWrites full(allowed); // image, rows, then the palette file
        EXPECT_EQ(Y_SaveBitmap(P("full.cut").c_str(), &bmp, FILE_CUT, 8, 0, nullptr), YX_ERR_WRITE);
    }
    EXPECT_EQ(Y_SaveBitmap(P("x.cut").c_str(), &bmp, FILE_CUT, 4, 0, nullptr), YX_ERR_BPP);
    Y_FreeBitmap(&bmp);
}

TEST_F(Cut, TruncatedFilesAnswerAStatus) {
    struct_YORL_Bitmap src;
    MakeBitmap(src, 57, 21);
    ASSERT_EQ(Y_SaveBitmap(P("t.cut").c_str(), &src, FILE_CUT, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&src);
    // The second file has another base name, so t.PAL is not the palette file that belongs to it.
    TruncationSweep(P("t.cut"), P("cut.cut"));
}

} // namespace
