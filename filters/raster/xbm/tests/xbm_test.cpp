// XBM plug-in against netpbm both ways, its text rules and failing files.
#include "pattern_util.h"

using namespace flttest;

namespace {

// The fixture gives the tests one temporary directory, made before the first test and deleted
// after the last, with helpers that build paths and files in it. Files stay there between tests
// and loop rounds, so a test has to write the files it reads and may overwrite an earlier one of
// the same name.
class Xbm : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir = new std::string(TempDir("xbm")); }
    static void TearDownTestSuite() {
        // The single quotes make the shell take the path as one word. The string is deleted only
        // afterwards, because the command is built from it.
        std::system(("rm -rf '" + *dir + "'").c_str());
        delete dir;
    }
    static std::string *dir;
    std::string Path(const std::string &n) const { return *dir + "/" + n; }
    // The body goes out byte for byte, so line ends and control bytes in a literal reach the
    // reader unchanged.
    std::string Text(const std::string &name, const std::string &body) const {
        const std::string f = Path(name);
        WriteFile(f, std::vector<uint8_t>(body.begin(), body.end()));
        return f;
    }
};
std::string *Xbm::dir = nullptr;

// Rows of a loaded 1-bit file as stored, black pixels as set bits.
std::vector<uint8_t> Bits(const std::string &path) {
    struct_YORL_Bitmap bmp;
    std::vector<uint8_t> all;
    // A file that does not load gives an empty vector, which can't equal the non-empty rows the
    // callers expect.
    if (LoadNative(path, bmp) != YX_OK) return all;
    RGBQUAD pal[2];
    Y_GetBitmapColors(&bmp, 0, 2, pal);
    // When entry 0 is dark the clear bits are the black ones, so each byte is inverted. fltLoad
    // makes entry 0 white, so its rows pass with flip 0 and a file value of 0x01 comes out as
    // 0x80.
    const uint8_t flip = pal[0].rgbRed < 128 ? 0xFF : 0;
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < bmp.nHeight; ++y) {
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        // Only bytes that hold pixels are kept: a width of 16 gives 2 per row, whatever padding
        // nBytesPerLine adds.
        for (int k = 0; k < (bmp.nWidth + 7) / 8; ++k) all.push_back(row[k] ^ flip);
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return all;
}

TEST_F(Xbm, FilesOfPbmtoxbmLoadExactly) {
    // With -x10 the tool writes 16-bit values, which take the short branch of fltLoad. Widths 1
    // and 33 need 1 and 5 bytes per row, so there the high byte of a row's last value holds no
    // pixels and must be dropped.
    for (const char *opt : {"", "-x10"})
        for (int w : {1, 9, 16, 33}) {
            SCOPED_TRACE(std::string(opt) + " width " + std::to_string(w));
            const Img src = PatternImg(w, 7, 1, 2);
            const std::string in = Path("src.pbm");
            WritePnm(in, src, true);
            const std::string xbm = Path("t" + std::to_string(w) + ".xbm");
            Sh(std::string("pbmtoxbm ") + opt + " " + in + " > " + xbm);
            Img got, want;
            ASSERT_TRUE(ReadAnyPnm(in, want));
            ASSERT_EQ(LoadImg(xbm, got), YX_OK);
            EXPECT_TRUE(SameImage(got, want));
        }
}

TEST_F(Xbm, OurFilesReadByXbmtopbm) {
    for (int w : {5, 16, 21})
        for (int vp : {TOP_LEFT, BOTTOM_LEFT})
            for (bool invert : {false, true}) { // palette entry 0 black, or white
                SCOPED_TRACE("width " + std::to_string(w) + " vp " + std::to_string(vp) + " inverted " +
                             std::to_string(invert));
                const Img src = PatternImg(w, 6, 1, 2);
                const std::string in = Path("o.pbm");
                WritePnm(in, src, true);
                struct_YORL_Bitmap bmp;
                ASSERT_EQ(LoadNative(in, bmp), YX_OK);
                // Swapping the colours and complementing the bits cancel out, so the saved file
                // must show the same picture. This drives both values of flip in fltSave.
                if (invert) {
                    // the same picture with the palette and the bits the other way round
                    RGBQUAD pal[2];
                    ASSERT_EQ(Y_GetBitmapColors(&bmp, 0, 2, pal), YX_OK);
                    std::swap(pal[0], pal[1]);
                    ASSERT_EQ(Y_PutBitmapColors(&bmp, 0, 2, pal), YX_OK);
                    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
                    Y_AccessBitmap(&bmp);
                    for (int y = 0; y < bmp.nHeight; ++y) {
                        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
                        for (uint8_t &b : row) b = static_cast<uint8_t>(~b);
                        Y_PutBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
                    }
                    Y_ReleaseBitmap(&bmp);
                }
                // The picture must stay the same while the stored row order changes. For a bitmap
                // that is not TOP_LEFT, fltSave fetches row h - 1 first and row 0 last.
                if (vp != bmp.nViewPerspective) {
                    ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
                }
                // The blank and both dots must become underscores, and the extension stays part of
                // the name: my_pic_v1_xbm.
                const std::string out = Path("my pic.v1.xbm");
                ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_XBM, 1, 0, nullptr), YX_OK);
                Y_FreeBitmap(&bmp);
                const std::vector<uint8_t> f = ReadFile(out);
                // Searching backwards from position 0 can match only at the very start, so a
                // result of 0 means that the file begins with these two lines.
                EXPECT_EQ(std::string(f.begin(), f.end()).rfind("#define my_pic_v1_xbm_width " + std::to_string(w) +
                                                                " \n#define my_pic_v1_xbm_height 6 \n", 0),
                          0u);
                Img want, back, ours;
                ASSERT_TRUE(ReadAnyPnm(in, want));
                Sh("xbmtopbm '" + out + "' > " + Path("back.pbm"));
                ASSERT_TRUE(ReadAnyPnm(Path("back.pbm"), back));
                EXPECT_TRUE(SameImage(back, want));
                ASSERT_EQ(LoadImg(out, ours), YX_OK);
                EXPECT_TRUE(SameImage(ours, want));
            }
}

TEST_F(Xbm, TextForms) {
    // Two rows of 16 pixels. The file values 0x01, 0x80, 0xff and 0x00 have their bits reversed on
    // loading; the short 0x8001 gives its low byte first, and octal 0200 is 0x80.
    const std::vector<uint8_t> want = {0x80, 0x01, 0xFF, 0x00};
    struct Case {
        const char *name, *text;
    } cases[] = {
        {"char", "#define icon_width 16\n#define icon_height 2\nstatic char icon_bits[] = {\n0x01, 0x80, 0xff, 0x00};\n"},
        {"short", "#define icon_width 16\n#define icon_height 2\nstatic short icon_bits[] = {\n0x8001, 0x00ff};\n"},
        {"lines", "#define icon_width 16\n#define icon_height 2\nstatic char icon_bits[] = { 0x01,\n 0x80,\r\n"
                  "\t0xff,\n\n 0x00 };\n"},
        {"octal", "#define icon_width 16\n#define icon_height 2\nstatic unsigned char icon_bits[] =\n{ 01, 0200, 255, 0};"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Bits(Text(std::string(c.name) + ".xbm", c.text)), want) << c.name;
    }
    Img img;
    // a control byte inside the array is no text
    const std::string ctl =
        Text("ctl.xbm", "#define a_width 8\n#define a_height 1\nstatic char a_bits[] = {\n0x01\x01, };\n");
    // The header scan still succeeds, because a line is checked only up to its end and the opening
    // brace ends one. The control byte is met when the load fetches the first value.
    EXPECT_EQ(LoadImg(ctl, img), -37);
    // drawing exchange text is refused even when it holds a bitmap
    const std::string dxf =
        Text("dxf.xbm", "999\n#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0x01 };\n");
    struct_file_information fi;
    EXPECT_EQ(Y_FileInfo(dxf.c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
    // no size
    const std::string nosize = Text("nosize.xbm", "#define a_width 0\n#define a_height 1\nstatic char a_bits[] = { 1 };\n");
    // The size line is well formed, but ScanHeader refuses a width of 0 after it has found the
    // array.
    EXPECT_EQ(LoadImg(nosize, img), YX_ERR_FORMAT);
}

// Recognition looks for the header near the start only: a long text of
// another kind is refused without being read through.
TEST_F(Xbm, HeaderIsLookedForNearTheStart) {
    const std::string header = "#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0x01 };\n";
    // The comment puts the header a little past 20000 bytes, inside the 64 KiB that recognition
    // covers, while the other text pushes it beyond 70000. The lines stay under 255 bytes, so
    // neither text is refused for an overlong line.
    std::string comment = "/*\n", text;
    while (comment.size() < 20000) comment += " * a licence text of some length, as sources carry\n";
    comment += " */\n";
    while (text.size() < 70000) text += "a long text of another kind, with commas, and no size line\n";
    EXPECT_EQ(Bits(Text("commented.xbm", comment + header)), std::vector<uint8_t>{0x80});
    struct_file_information fi;
    EXPECT_EQ(Y_FileInfo(Text("late.xbm", text + header).c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
}

TEST_F(Xbm, SaveErrors) {
    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 10, 2);
    EXPECT_EQ(Y_SaveBitmap(Path("deep.xbm").c_str(), &bmp, FILE_XBM, 8, 0, nullptr), YX_ERR_BPP);
    {
        // Writes fail only while this object lives, so the block has to close before the next
        // save, which must succeed.
        FailingWrites full;
        EXPECT_EQ(Y_SaveBitmap(Path("full.xbm").c_str(), &bmp, FILE_XBM, 1, 0, nullptr), YX_ERR_WRITE);
    }
    // a 10 x 2 image: two values per row, the last comma closes the array
    ASSERT_EQ(Y_SaveBitmap(Path("pic").c_str(), &bmp, FILE_XBM, 1, 0, nullptr), YX_OK);
    const std::vector<uint8_t> f = ReadFile(Path("pic"));
    const std::string t(f.begin(), f.end());
    EXPECT_EQ(t.substr(0, t.find('{') + 2), "#define pic_width 10 \n#define pic_height 2 \nstatic unsigned char pic_bits[] = { ");
    // From the brace on there are 2 bytes for "{ ", then two rows of a line feed and two values of
    // 7 characters, 30 in all. The last comma is dropped and 4 closing characters are added, a net
    // 3, which makes 35.
    EXPECT_EQ(t.size() - t.find('{'), 2 + 2 * (1 + 2 * 7) + 3u) << t;
    EXPECT_EQ(t.substr(t.size() - 4), "}; \n");
    Y_FreeBitmap(&bmp);
}

TEST_F(Xbm, TruncatedFiles) {
    const Img src = PatternImg(20, 6, 1, 2);
    WritePnm(Path("t.pbm"), src, true);
    const std::string f = Path("t.xbm");
    Sh("pbmtoxbm " + Path("t.pbm") + " > " + f);
    const std::vector<uint8_t> whole = ReadFile(f);
    const size_t size = whole.size();
    const size_t brace = std::string(whole.begin(), whole.end()).find('{');
    // The size_t braces give the list one element type, which the loop needs. A cut at brace
    // leaves the brace itself out, so it still counts as having no array.
    for (size_t n : {size_t{10}, size_t{30}, brace, size / 2, size - 12}) {
        Img img;
        const int status = LoadImg(Truncated(f, n), img);
        // no array: not recognised; an array that ends early: short text
        EXPECT_EQ(status, n <= brace ? YX_ERR_FORMAT : -37) << n;
    }
}

} // namespace
