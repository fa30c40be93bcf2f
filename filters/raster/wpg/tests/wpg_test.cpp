// WPG plug-in: hand-made files load as ImageMagick reads them, the files we
// write are read by ImageMagick as the pictures we saved, the record and
// packet layouts are as documented, cut files fail cleanly.
#include "flt_bits_util.h"

using namespace flttest;

namespace {

class Wpg : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir = TempDir("wpg"); }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
};
std::string Wpg::dir;

// A WPG file: header, records.
struct WpgFile {
    // Sixteen header bytes: the signature, the offset of the first record (16, low byte first),
    // then at index 10 the version that Scan requires to be 1.
    std::vector<uint8_t> b = {0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x16, 1, 0, 0, 0, 0, 0};
    // A length below 255 takes one byte, because 0xFF marks the longer forms; longForm forces the
    // five-byte form for short data too.
    void Record(uint8_t type, const std::vector<uint8_t> &data, bool longForm = false) {
        b.push_back(type);
        if (data.size() < 0xFF && !longForm) {
            b.push_back(static_cast<uint8_t>(data.size()));
        } else {
            const uint32_t n = static_cast<uint32_t>(data.size());
            // The high word comes first, each word low byte first, and its top bit tells the
            // reader that a second word follows. 772 bytes give FF 00 80 04 03.
            b.insert(b.end(), {0xFF, static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(((n >> 24) & 0x7F) | 0x80),
                               static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)});
        }
        b.insert(b.end(), data.begin(), data.end());
    }
    static void Le(std::vector<uint8_t> &v, unsigned x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    }
    void Start(int w, int h) {
        std::vector<uint8_t> d = {1, 0};
        Le(d, static_cast<unsigned>(w));
        Le(d, static_cast<unsigned>(h));
        Record(0x0F, d);
    }
    // first is the index the entries start at, so several maps can fill one palette piece by
    // piece. 256 entries make 4 + 768 = 772 bytes, which needs the long form.
    void Map(int first, const std::vector<std::array<uint8_t, 3>> &rgb) {
        std::vector<uint8_t> d;
        Le(d, static_cast<unsigned>(first));
        Le(d, static_cast<unsigned>(rgb.size()));
        for (const auto &c : rgb) d.insert(d.end(), c.begin(), c.end());
        Record(0x0E, d, d.size() >= 0xFF);
    }
    void Bitmap(int w, int h, int depth, const std::vector<uint8_t> &packets) {
        std::vector<uint8_t> d;
        for (unsigned v : {static_cast<unsigned>(w), static_cast<unsigned>(h), static_cast<unsigned>(depth), 75u, 75u})
            Le(d, v);
        d.insert(d.end(), packets.begin(), packets.end());
        Record(0x0B, d, true);
    }
    void End() { b.insert(b.end(), {0x10, 0x00}); }
};

// The steps wrap at 256 and another seed gives another set: Colours(16, 2) starts with 2, 14, 255
// and ends with 45, 99, 60.
std::vector<std::array<uint8_t, 3>> Colours(int n, int seed) {
    std::vector<std::array<uint8_t, 3>> c(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        c[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 37 + seed), static_cast<uint8_t>(i * 91 + 7 * seed),
                                     static_cast<uint8_t>(255 - i * 13)};
    return c;
}

TEST_F(Wpg, HandMadeFilesLoadAsImageMagickReadsThem) {
    struct Case {
        const char *name;
        int w, h, depth;
        std::vector<uint8_t> packets;
    };
    // A count with its top bit set repeats the next byte, one without it precedes that many
    // literal bytes, 0x80 n stands for n bytes of 0xFF, and 0x00 n gives the previous row n times.
    // The packets of a row must add up to RowBytes: in the first one, 3 + 6 = 9.
    const Case cases[] = {
        // 8 bits: runs, literals, a 0xFF run, rows repeating the one before
        {"d8", 9, 5, 8,
         {0x83, 0x05, 0x06, 1, 2, 3, 4, 5, 6,       // row 0
          0x02, 9, 8, 0x87, 0x11,                  // row 1
          0x00, 0x02,                              // rows 2 and 3 copy row 1
          0x80, 0x04, 0x85, 0x21}},                // row 4: four 0xFF, then a run
        // 4 bits, 11 pixels: 6 bytes a row
        {"d4", 11, 3, 4, {0x06, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0x86, 0xCD, 0x83, 0xEF, 0x03, 0x10, 0x32, 0x54}},
        // 1 bit, 20 pixels: 3 bytes a row
        {"d1", 20, 4, 1, {0x03, 0xF0, 0x0F, 0xA5, 0x83, 0x3C, 0x00, 0x01, 0x80, 0x03}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WpgFile f;
        f.Start(c.w, c.h);
        // Black then white is also what the loader assumes for 1 bit without a map; here the file
        // spells it out. The other depths get a full palette of 16 or 256 entries.
        if (c.depth == 1) f.Map(0, {{0, 0, 0}, {255, 255, 255}});
        else f.Map(0, Colours(1 << c.depth, c.depth));
        f.Bitmap(c.w, c.h, c.depth, c.packets);
        f.End();
        const std::string path = P(std::string(c.name) + ".wpg");
        WriteFile(path, f.b);
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(path.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_WPG);
        EXPECT_EQ(fi.BitsPerPixel, c.depth);
        EXPECT_EQ(fi.XResolution, 75);
        Img im, got;
        Sh("convert " + path + " -depth 8 ppm:" + P("im.ppm"));
        ASSERT_TRUE(ReadPnm(P("im.ppm"), im));
        ASSERT_EQ(LoadImg(path, got), YX_OK);
        EXPECT_TRUE(SameImage(got, im));
    }
}

TEST_F(Wpg, OurFilesAreReadByImageMagickAsSaved) {
    struct_YORL_Bitmap src;
    MakeBitmap(src, 45, 23);
    for (int bits : {8, 4, 1}) {
        // The file stores its top row first whatever the bitmap's perspective, so the bottom-up
        // case checks that the saver turns the rows round.
        for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, perspective " + std::to_string(vp));
            struct_YORL_Bitmap bmp;
            Y_InitBitmap(&bmp, 0, 0, 0);
            ASSERT_EQ(Y_ColorResBitmap(&src, &bmp, bits, CRP_OPTIMIZEDPALETTE, nullptr, nullptr, 0, nullptr, nullptr), YX_OK);
            if (bmp.nViewPerspective != vp) {
                ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
            }
            ASSERT_EQ(Y_SaveBitmap(P("ours.wpg").c_str(), &bmp, FILE_WPG, bits, 0, nullptr), YX_OK);
            // what was saved, as RGB
            ASSERT_EQ(Y_SaveBitmap(P("ours.ppm").c_str(), &bmp, FILE_PPM_BINARY, 24, 0, nullptr), YX_OK);
            Y_FreeBitmap(&bmp);
            Img want, im, got;
            ASSERT_TRUE(ReadPnm(P("ours.ppm"), want));
            Sh("convert " + P("ours.wpg") + " -depth 8 ppm:" + P("im.ppm"));
            ASSERT_TRUE(ReadPnm(P("im.ppm"), im));
            EXPECT_TRUE(SameImage(im, want));
            ASSERT_EQ(LoadImg(P("ours.wpg"), got), YX_OK);
            EXPECT_TRUE(SameImage(got, want));
        }
    }
    // a 1-bit picture whose palette starts with white keeps its colours
    struct_YORL_Bitmap wb;
    // Index 0 is white, so fltSave swaps the two map entries and inverts the data: F0 0F goes out
    // as 0F F0. Pixels 0 to 3 and 12 to 15 must still come back black, 4 to 11 white.
    MakeFromRows(wb, 16, 1, 1, {0xF0, 0x0F}, {{255, 255, 255, 0}, {0, 0, 0, 0}});
    ASSERT_EQ(Y_SaveBitmap(P("wb.wpg").c_str(), &wb, FILE_WPG, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&wb);
    Img got, im;
    ASSERT_EQ(LoadImg(P("wb.wpg"), got), YX_OK);
    Sh("convert " + P("wb.wpg") + " -depth 8 ppm:" + P("im.ppm"));
    ASSERT_TRUE(ReadPnm(P("im.ppm"), im));
    EXPECT_TRUE(SameImage(got, im));
    EXPECT_EQ(got.v[0], 0u); // index 1, black
    EXPECT_EQ(got.v[3 * 4], 255u);
    EXPECT_EQ(got.v[3 * 15], 0u);
    Y_FreeBitmap(&src);
}

TEST_F(Wpg, RecordsAndPacketsAsDocumented) {
    // 8 bits: 5 5 5 7 8 is a run and a literal; 200 equal bytes are runs of 126 and 74
    std::vector<uint8_t> rows = {5, 5, 5, 7, 8};
    rows.resize(5 + 200, 0x42);
    std::vector<RGBQUAD> gray(256);
    for (int i = 0; i < 256; ++i) gray[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    struct_YORL_Bitmap bmp;
    MakeFromRows(bmp, 5, 1, 8, rows, gray);
    ASSERT_EQ(Y_SaveBitmap(P("a.wpg").c_str(), &bmp, FILE_WPG, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    std::vector<uint8_t> f = ReadFile(P("a.wpg"));
    // header 16, start 8, colour map 2 + 2 + 772, bitmap 2 + 4 + 10
    const size_t data = 16 + 8 + 776 + 16;
    ASSERT_EQ(f.size(), data + 5 + 2);
    EXPECT_EQ(f[24], 0x0E);
    EXPECT_EQ(f[25], 0xFF);
    EXPECT_EQ(f[26] | f[27] << 8, 772);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + data, f.begin() + data + 5), std::vector<uint8_t>({0x83, 5, 0x02, 7, 8}));
    // The length starts 14 bytes before the packets. Its high word holds only the long-form bit;
    // the low word is 15, for ten description bytes and five coded ones.
    EXPECT_EQ(f[data - 14] | f[data - 13] << 8, 0x8000);
    EXPECT_EQ(f[data - 12] | f[data - 11] << 8, 10 + 5);
    MakeFromRows(bmp, 200, 1, 8, std::vector<uint8_t>(rows.begin() + 5, rows.end()), gray);
    ASSERT_EQ(Y_SaveBitmap(P("b.wpg").c_str(), &bmp, FILE_WPG, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    f = ReadFile(P("b.wpg"));
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + data, f.begin() + data + 4),
              std::vector<uint8_t>({0x80 | 126, 0x42, 0x80 | 74, 0x42}));
    // 4 bits of 16 colours: a short colour map; the bitmap at 78
    std::vector<RGBQUAD> sixteen(16);
    for (int i = 0; i < 16; ++i) sixteen[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 16), 0, static_cast<uint8_t>(255 - i), 0};
    MakeFromRows(bmp, 4, 1, 4, {0x01, 0x23}, sixteen);
    ASSERT_EQ(Y_SaveBitmap(P("c.wpg").c_str(), &bmp, FILE_WPG, 4, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    f = ReadFile(P("c.wpg"));
    // 4 + 16 * 3 = 52 fits the one-byte length, which puts the next record at 16 + 8 + 2 + 52 =
    // 78.
    EXPECT_EQ(f[25], 52);
    EXPECT_EQ(f[78], 0x0B);
}

TEST_F(Wpg, ColourMapsVersionsAndBrokenFiles) {
    // two colour maps make a 32-entry palette
    WpgFile f;
    f.Start(4, 1);
    f.Map(0, Colours(16, 1));
    // This map starts where the first one ends, so the highest index + 1 becomes 32.
    f.Map(16, Colours(16, 2));
    f.Bitmap(4, 1, 8, {0x04, 0, 15, 16, 31});
    f.End();
    WriteFile(P("maps.wpg"), f.b);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(P("maps.wpg").c_str(), &bmp, 8, ORDER_RGB, nullptr, nullptr), YX_OK);
    EXPECT_EQ(bmp.nColors, 32);
    RGBQUAD e[32];
    ASSERT_EQ(Y_GetBitmapColors(&bmp, 0, 32, e), YX_OK);
    EXPECT_EQ(e[16].rgbRed, Colours(16, 2)[0][0]);
    EXPECT_EQ(e[31].rgbGreen, Colours(16, 2)[15][1]);
    Y_FreeBitmap(&bmp);

    struct_file_information fi;
    std::vector<uint8_t> v2 = f.b;
    v2[10] = 2;
    WriteFile(P("v2.wpg"), v2);
    EXPECT_EQ(Y_FileInfo(P("v2.wpg").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
    WpgFile early;
    early.Start(4, 1);
    // The end record comes before the bitmap, and Scan gives up there instead of searching on.
    early.End();
    early.Bitmap(4, 1, 8, {0x04, 0, 1, 2, 3});
    WriteFile(P("early.wpg"), early.b);
    EXPECT_EQ(Y_FileInfo(P("early.wpg").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
    WpgFile deep;
    // Depth 2 passes Scan and is turned down by fltInfo's own check. The walk gets that far
    // without a start record or a colour map.
    deep.Bitmap(4, 1, 2, {0x01, 0});
    WriteFile(P("deep.wpg"), deep.b);
    EXPECT_EQ(Y_FileInfo(P("deep.wpg").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
    WpgFile bomb;
    // At 8 bits this claims 65535 * 65535, over four billion bytes, with five bytes of packets
    // behind it; the size check at the end of Scan has to refuse it.
    bomb.Bitmap(0xFFFF, 0xFFFF, 8, {0x04, 0, 1, 2, 3});
    WriteFile(P("bomb.wpg"), bomb.b);
    EXPECT_EQ(Y_FileInfo(P("bomb.wpg").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
    // packets past a row's end fail rows before the last; the last drops them
    WpgFile over;
    // Row 0 has a run of six where four fit, so Rows::Next answers 0 and fltLoad passes that on as
    // its status.
    over.Bitmap(4, 2, 8, {0x86, 1, 0x84, 2});
    WriteFile(P("over.wpg"), over.b);
    Img got;
    EXPECT_EQ(LoadImg(P("over.wpg"), got), 0);
    WpgFile last;
    // Row 0 fits exactly, and the run of six in the last row is cut to four.
    last.Bitmap(4, 2, 8, {0x84, 1, 0x86, 2});
    WriteFile(P("last.wpg"), last.b);
    EXPECT_EQ(LoadImg(P("last.wpg"), got), YX_OK);
}

TEST_F(Wpg, TruncatedFilesAnswerAStatus) {
    struct_YORL_Bitmap src;
    MakeBitmap(src, 61, 19);
    ASSERT_EQ(Y_SaveBitmap(P("t.wpg").c_str(), &src, FILE_WPG, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&src);
    // The last two bytes are the end record, which fltLoad does not read, as it returns after the
    // last row. A file short of just those bytes still loads, hence the size less 2.
    TruncationSweep(P("t.wpg"), P("cut.wpg"), ReadFile(P("t.wpg")).size() - 2);
}

} // namespace
