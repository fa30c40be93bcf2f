// XPM plug-in against netpbm and ImageMagick both ways, its colour values,
// transparency as xpmtoppm reports it, and failing files.
#include "pattern_util.h"
#include "xpm_internal.h"

#include <cstring>

using namespace flttest;

namespace {

// The XPM tests share one directory for the whole suite, so file names must not clash in a way
// that lets one test read another's leftovers. The helpers only build paths and write literal
// files; loading and comparing is left to each test.
class Xpm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir = new std::string(TempDir("xpm")); }
    static void TearDownTestSuite() {
        // The removal runs while the string still exists, since the command is put together from
        // it.
        std::system(("rm -rf '" + *dir + "'").c_str());
        delete dir;
    }
    static std::string *dir;
    std::string Path(const std::string &n) const { return *dir + "/" + n; }
    // The text is written unchanged and its path returned, so small XPM files can be spelled out
    // in the test that checks them.
    std::string Text(const std::string &name, const std::string &body) const {
        const std::string f = Path(name);
        WriteFile(f, std::vector<uint8_t>(body.begin(), body.end()));
        return f;
    }
};
std::string *Xpm::dir = nullptr;

TEST_F(Xpm, FilesOfOutsideWritersLoadExactly) {
    // The tool is a printf pattern with two %s, first the input and then the output. A new entry
    // must keep that number and order, because snprintf fills them from exactly two arguments.
    struct Case {
        const char *name;
        int channels, levels;
        const char *tool;
    } cases[] = {
        // colour names are this reader's own table, not X's: values in hex
        {"ppmtoxpm_few", 3, 3, "ppmtoxpm -hexonly %s > %s"},  // one character per pixel
        {"ppmtoxpm_many", 3, 6, "ppmtoxpm -hexonly %s > %s"}, // over 64 colours: two characters
        {"ppmtoxpm_gray", 1, 0, "ppmtoxpm -hexonly %s > %s"},
        {"magick", 3, 5, "convert %s xpm:%s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An image of 23 x 11 has 253 pixels and so at most 253 different colours, which an 8-bit
        // palette can hold without loss.
        const Img src = PatternImg(23, 11, c.channels, c.levels);
        const std::string in = Path(std::string(c.name) + ".pnm");
        WritePnm(in, src);
        char cmd[512];
        std::snprintf(cmd, sizeof(cmd), c.tool, in.c_str(), (in + ".xpm").c_str());
        // This sends only the tool's messages away; its standard output is already redirected
        // inside the pattern where needed.
        Sh(std::string(cmd) + " 2>/dev/null");
        Img got;
        ASSERT_EQ(LoadImg(in + ".xpm", got), YX_OK);
        EXPECT_TRUE(SameImage(got, src));
    }
}

TEST_F(Xpm, OurFilesReadByOutsideReaders) {
    for (int levels : {3, 6}) { // one and two characters per pixel
        SCOPED_TRACE(levels);
        // 21 x 9 makes 189 pixels, so pnmquant with 256 colours has nothing to merge and the later
        // comparisons with src can be exact.
        const Img src = PatternImg(21, 9, 3, levels);
        const std::string in = Path("o.pnm");
        WritePnm(in, src);
        // an 8-bit bitmap that holds exactly these colours
        Sh("pnmquant 256 " + in + " 2>/dev/null | ppmtobmp -bpp 8 > " + in + ".bmp 2>/dev/null");
        struct_YORL_Bitmap bmp;
        ASSERT_EQ(LoadNative(in + ".bmp", bmp), YX_OK);
        ASSERT_EQ(bmp.nBitsPerPixel, 8);
        const std::string out = Path("ours.xpm");
        ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_XPM, 8, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        const std::vector<uint8_t> f = ReadFile(out);
        const std::string text(f.begin(), f.end());
        // The array is named after the file without its extension. The search can match only at
        // position 0, so nothing may precede the signature.
        EXPECT_EQ(text.rfind("/* XPM */\nstatic char *ours[] = {\n", 0), 0u) << text.substr(0, 60);
        Img back;
        // The saved file goes through two independent readers, so a mistake shared by this
        // library's own reader and writer would still show up.
        Sh("xpmtoppm " + out + " > " + out + ".ppm 2>/dev/null");
        ASSERT_TRUE(ReadAnyPnm(out + ".ppm", back));
        EXPECT_TRUE(SameImage(back, src)) << "xpmtoppm";
        // The depth option makes the PPM hold 8-bit samples, the form in which it is compared with
        // src.
        Sh("convert " + out + " -depth 8 ppm:" + out + ".im.ppm");
        ASSERT_TRUE(ReadAnyPnm(out + ".im.ppm", back));
        EXPECT_TRUE(SameImage(back, src)) << "ImageMagick";
    }
}

TEST_F(Xpm, DeepImagesRoundTripByteForByte) {
    for (int bits : {24, 32}) {
        struct_YORL_Bitmap bmp;
        MakeBitmap(bmp, 9, 4, BOTTOM_LEFT);
        const std::string out = Path("deep" + std::to_string(bits) + ".xpm");
        ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_XPM, bits, 0, nullptr), YX_OK);
        const std::vector<uint8_t> f = ReadFile(out);
        const std::string text(f.begin(), f.end());
        // The colour count in the size line is 2 to the power bits - 1: 8388608 is 2^23 for 24
        // bits and 2147483648 is 2^31 for 32. The line has to carry it, and Y_FileInfo must then
        // report the same depth.
        EXPECT_NE(text.find(bits == 24 ? "   8388608            2\"" : "   2147483648            2\""),
                  std::string::npos);
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(out.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.BitsPerPixel, bits);
        Img a, b;
        ASSERT_EQ(LoadImg(out, a), YX_OK);
        // The reference is the same bitmap saved as a 24-bit BMP and loaded by the same helper, so
        // both images are in the same form, whichever depth the XPM was saved with.
        const std::string ref = Path("deep.bmp");
        ASSERT_EQ(Y_SaveBitmap(ref.c_str(), &bmp, FILE_BMP, 24, 0, nullptr), YX_OK);
        ASSERT_EQ(LoadImg(ref, b), YX_OK);
        EXPECT_TRUE(SameImage(a, b));
        Y_FreeBitmap(&bmp);
    }
}

// Pixels of the colour "None" are exactly those xpmtoppm marks transparent.
TEST_F(Xpm, NoneIsTheTransparentColour) {
    const std::string f = Text("none.xpm", "/* XPM */\nstatic char *n[] = {\n\"4 2 3 1\",\n\". c None\",\n"
                                           "\"# c #0000FF\",\n\"a c white\",\n\".#a.\",\n\"a..#\"\n};\n");
    // The outside tool writes its transparency to a separate mask, which serves as the reference
    // for the indices checked below.
    Sh("xpmtoppm --alphaout=" + f + ".alpha " + f + " > " + f + ".ppm 2>/dev/null");
    std::vector<uint8_t> alpha = ReadFile(f + ".alpha");
    Img mask;
    ASSERT_TRUE(ReadAnyPnm(f + ".alpha", mask)); // 0 where transparent
    struct_YORL_Bitmap bmp;
    ASSERT_EQ(LoadNative(f, bmp), YX_OK);
    // The loop below reads one byte per pixel into a 4-byte row, which is right only at this
    // depth.
    ASSERT_EQ(bmp.nBitsPerPixel, 8);
    EXPECT_TRUE(bmp.uFlags & BITMAP_TRANSPARENCY);
    EXPECT_EQ(bmp.crTransparency, 0x01000000u);
    uint8_t row[4];
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < 2; ++y) {
        Y_GetBitmapRow(&bmp, row, y, 4);
        // None is on the first colour line and must be index 0. The rows ".#a." and "a..#" should
        // then have index 0 at columns 0 and 3, and at columns 1 and 2, just where the mask is 0.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(row[x] == 0, mask.v[y * 4 + x] == 0) << x << "," << y;
    }
    Y_ReleaseBitmap(&bmp);
    RGBQUAD pal[3];
    ASSERT_EQ(Y_GetBitmapColors(&bmp, 0, 3, pal), YX_OK);
    EXPECT_EQ(pal[0].rgbRed, 255) << "None has the colour of an unknown name";
    EXPECT_EQ(pal[1].rgbBlue, 255);
    Y_FreeBitmap(&bmp);
}

// These cases call the parser directly and need no files. They expect one hex digit to be taken
// unscaled (F is 15), four digits to give their high byte, and a non-hex digit to count as 0. Five
// digits can't be split into three channels and give 128 grey. Names match in either case and
// either spelling of grey, and an unknown name gives red, as None does.
TEST(XpmColors, Values) {
    struct Case {
        const char *value;
        uint8_t r, g, b;
    } cases[] = {
        {"#FFF", 15, 15, 15},         {"#FFFFFF", 255, 255, 255},  {"#FFFF00000000", 255, 0, 0},
        {"#12345", 128, 128, 128},    {"#1G2H3I", 0x10, 0x20, 0x30}, {"lightgrey", 0xA8, 0xA8, 0xA8},
        {"LightGray", 0xA8, 0xA8, 0xA8}, {"None", 255, 0, 0},      {"Transparent", 0, 0, 1},
        {"gray50", 0x7F, 0x7F, 0x7F}, {"grey100", 255, 255, 255}, {"AliceBlue", 0xF0, 0xF8, 0xFF},
        {"YellowGreen", 0x32, 0xD8, 0x38}, {"nosuchcolour", 255, 0, 0},
    };
    for (const Case &c : cases) {
        const yx::xpm::Rgb v = yx::xpm::ParseColor(c.value);
        EXPECT_EQ(v.r, c.r) << c.value;
        EXPECT_EQ(v.g, c.g) << c.value;
        EXPECT_EQ(v.b, c.b) << c.value;
    }
}

TEST_F(Xpm, ColourLinesSignatureAndCodes) {
    // the last pair counts unless a "c" pair ends the line; "s" pairs are names only
    const std::string f = Text("pairs.xpm", "/*xpm*/\n\"2 1 2 2\"\n\"aa m white c black\"\n"
                                            "/* a comment \" with a quote */\n\"bb s mask c white\"\n\"aabb\"\n");
    Img img;
    ASSERT_EQ(LoadImg(f, img), YX_OK);
    // The first pixel is black because its "c" pair comes last, after "m white". Index 3 is the
    // first sample of the second pixel, at three samples per pixel.
    EXPECT_EQ(img.v[0], 0u);
    EXPECT_EQ(img.v[3], 255u);
    // a line break before the comment is no XPM file
    struct_file_information fi;
    const std::string nl = Text("nl.xpm", "\n/* XPM */\n\"1 1 1 1\"\n\"a c red\"\n\"a\"\n");
    // Only the refusal matters here, so any status but YX_OK will do.
    EXPECT_NE(Y_FileInfo(nl.c_str(), &fi, 0, nullptr), YX_OK);
    // a pixel code no colour line defines
    const std::string bad = Text("bad.xpm", "/* XPM */\n\"2 1 1 1\"\n\"a c red\"\n\"ab\"\n");
    // The first pixel is valid and the second has the unknown code b, so the error comes from
    // reading the pixels and not from the header.
    EXPECT_EQ(LoadImg(bad, img), YX_ERR_READ);
    // codes longer than the table takes
    const std::string longCode = Text("long.xpm", "/* XPM */\n\"1 1 1 8\"\n\"abcdefgh c red\"\n\"abcdefgh\"\n");
    EXPECT_NE(LoadImg(longCode, img), YX_OK);
}

TEST_F(Xpm, SavedLayoutAndErrors) {
    // three colours: one character per pixel, codes ".", "#" and "a"
    const std::string src = Text("three.xpm", "/* XPM */\n\"3 1 3 1\"\n\"x c #000000\"\n\"y c #808080\"\n"
                                              "\"z c #FFFFFF\"\n\"xyz\"\n");
    struct_YORL_Bitmap bmp;
    ASSERT_EQ(LoadNative(src, bmp), YX_OK);
    const std::string out = Path("three_out.xpm");
    ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_XPM, 8, 0, nullptr), YX_OK);
    const std::vector<uint8_t> f = ReadFile(out);
    const std::string text(f.begin(), f.end());
    EXPECT_NE(text.find("\"     3     1   3            1\",\n"), std::string::npos) << text;
    // Each channel is written with four hex digits by repeating its byte: 0x80 becomes 8080.
    EXPECT_NE(text.find("\". c #000000000000\",\n\"# c #808080808080\",\n\"a c #ffffffffffff\",\n"),
              std::string::npos) << text;
    // The last pixel row has no comma before the closing brace, unlike the lines above it.
    EXPECT_NE(text.find("\".#a\"\n};\n"), std::string::npos) << text;
    EXPECT_EQ(Y_SaveBitmap(Path("x.xpm").c_str(), &bmp, FILE_XPM, 4, 0, nullptr), YX_ERR_BPP);
    {
        // a disk that takes no bytes: the save fails
        FailingWrites full;
        // The same save succeeded above, so only the failing writes can cause this status.
        EXPECT_EQ(Y_SaveBitmap(Path("full.xpm").c_str(), &bmp, FILE_XPM, 8, 0, nullptr), YX_ERR_WRITE);
    }
    Y_FreeBitmap(&bmp);
}

TEST_F(Xpm, TruncatedFiles) {
    const Img src = PatternImg(12, 5, 3, 4);
    WritePnm(Path("t.pnm"), src);
    const std::string f = Path("t.xpm");
    Sh("ppmtoxpm -hexonly " + Path("t.pnm") + " > " + f + " 2>/dev/null");
    const size_t size = ReadFile(f).size();
    // The first cut falls inside the signature and the second just after it. The last two keep the
    // size line but run out of colour or pixel lines, which must be an error and not a partly
    // filled image.
    for (size_t n : {size_t{5}, size_t{20}, size_t{60}, size / 2, size - 20}) {
        Img img;
        const int status = LoadImg(Truncated(f, n), img);
        // before the size line nothing is recognised; later cuts are short reads
        EXPECT_EQ(status, n <= 60 ? YX_ERR_FORMAT : YX_ERR_READ) << n;
    }
}

} // namespace
