// CLP plug-in: clipboard files made by hand from the published layout around
// DIBs that netpbm wrote load as bmptopnm reads them, the DIBs we write are
// read by bmptopnm and ImageMagick once a BMP file header is put before them,
// and text entries are drawn with the screen font.
#include "flt_test_util.h"

#include <cstring>

using namespace flttest;

namespace {

// Checks loading, saving, text drawing and the refusal of damaged files against results reached by
// a second route. The suite makes one source picture and reduced-colour copies of it, which the
// tests turn into BMP files, wrap in hand-built clipboard files and compare after loading. MakeClp
// builds the inputs without the plug-in's writer, so a mistake shared by reader and writer would
// still show. The tests share one temporary directory and overwrite names such as in.bmp in it, so
// each step has to make its input before using it.
class Clp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("clp");
        // A width of 45 leaves padding at the end of the rows at 1, 4, 8 and 24 bits, so a wrong
        // row length skews the picture. At 24 bits a row is 135 bytes padded to 136.
        Sh("convert -size 45x29 gradient:'#ff2000-#0040ff' -depth 8 -swirl 90 ppm:" + dir + "/src.ppm");
        // The colour counts fit 1, 4 and 8 bits, so these copies can be stored at those depths
        // without loss.
        for (int n : {2, 16, 200})
            Sh("pnmquant " + std::to_string(n) + " " + dir + "/src.ppm > " + dir + "/q" + std::to_string(n) +
               ".ppm 2>/dev/null");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
};
std::string Clp::dir;

// Writes over existing bytes, low byte first; the vector must already reach at + 2.
void Put16(std::vector<uint8_t> &f, size_t at, uint32_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t> &f, size_t at, uint32_t v) {
    Put16(f, at, v);
    Put16(f, at + 2, v >> 16);
}
uint32_t Get32(const std::vector<uint8_t> &f, size_t at) {
    // The top byte is widened to unsigned before its shift, since shifting a value of 128 or more
    // by 24 would reach the sign bit of an int.
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t{f[at + 3]} << 24;
}

// A clipboard file of the given entries (format, data), in that order.
std::vector<uint8_t> MakeClp(const std::vector<std::pair<int, std::vector<uint8_t>>> &entries) {
    // The whole directory is laid out first, so entry data can simply be appended behind it. With
    // three entries the first data starts at 4 + 3 * 89 = 271.
    std::vector<uint8_t> f(4 + 89 * entries.size(), 0);
    Put16(f, 0, 50000);
    Put16(f, 2, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t e = 4 + 89 * i;
        Put16(f, e, static_cast<uint32_t>(entries[i].first));
        Put32(f, e + 2, static_cast<uint32_t>(entries[i].second.size()));
        // The current size is the offset of this entry's data, which holds only until the insert
        // below.
        Put32(f, e + 6, static_cast<uint32_t>(f.size()));
        const char *name = entries[i].first == 8 ? "DIB Bitmap" : entries[i].first == 1 ? "Text" : "Other";
        std::memcpy(&f[e + 10], name, std::strlen(name));
        f.insert(f.end(), entries[i].second.begin(), entries[i].second.end());
    }
    return f;
}

// The DIB of a BMP file: everything after its 14-byte file header.
std::vector<uint8_t> DibOf(const std::vector<uint8_t> &bmp) { return std::vector<uint8_t>(bmp.begin() + 14, bmp.end()); }

TEST_F(Clp, DibEntriesLoadAsBmptopnmReadsThem) {
    // One case for each depth that fltLoad accepts, with a source that has few enough colours for
    // it.
    const struct {
        int bits;
        const char *source;
    } cases[] = {{1, "q2.ppm"}, {4, "q16.ppm"}, {8, "q200.ppm"}, {24, "src.ppm"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits);
        Sh("ppmtobmp -windows -bpp " + std::to_string(c.bits) + " " + P(c.source) + " > " + P("in.bmp") + " 2>/dev/null");
        // another format first, then the DIB, then text: the DIB is taken
        WriteFile(P("dib.clp"), MakeClp({{2, {1, 2, 3}}, {8, DibOf(ReadFile(P("in.bmp")))}, {1, {'h', 'i', 0}}}));
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(P("dib.clp").c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_CLP);
        EXPECT_EQ(fi.BitsPerPixel, c.bits);
        EXPECT_EQ(fi.Width, 45);
        EXPECT_EQ(fi.Height, 29);
        EXPECT_EQ(fi.ViewPerspective, BOTTOM_LEFT);
        // The reference is the source picture itself, so a loss in making the BMP would fail the
        // test as well.
        Img ref, got;
        ASSERT_TRUE(ReadPnm(P(c.source), ref));
        ASSERT_EQ(LoadImg(P("dib.clp"), got), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
    }
    // a colour table shorter than the depth's: the rows follow the entries used
    Sh("ppmtobmp -windows -bpp 8 " + P("q16.ppm") + " > " + P("in.bmp") + " 2>/dev/null");
    std::vector<uint8_t> dib = DibOf(ReadFile(P("in.bmp")));
    // Keeps the 40-byte header and the first 16 colours. The rows are then taken from behind the
    // full table of 256, so 240 entries or 960 bytes drop out.
    std::vector<uint8_t> shortTable(dib.begin(), dib.begin() + 40 + 4 * 16);
    shortTable.insert(shortTable.end(), dib.begin() + 40 + 4 * 256, dib.end());
    // Byte 32 of the header is the used-colour count. Without the 16 there, the reader would look
    // for the rows behind a full table.
    Put32(shortTable, 32, 16);
    WriteFile(P("short.clp"), MakeClp({{8, shortTable}}));
    Img ref, got;
    ASSERT_TRUE(ReadPnm(P("q16.ppm"), ref));
    ASSERT_EQ(LoadImg(P("short.clp"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, ref));
}

TEST_F(Clp, SavedEntriesAreDibsBmptopnmAndImageMagickRead) {
    const struct {
        // The depth asked for and the depth expected in the file differ for 16 and 32 bits, which
        // are saved as 24.
        int bits, written;
        const char *source;
    } cases[] = {{1, 1, "q2.ppm"}, {4, 4, "q16.ppm"}, {8, 8, "q200.ppm"}, {24, 24, "src.ppm"}, {16, 24, "src.ppm"},
                 {32, 24, "src.ppm"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits);
        Sh("ppmtobmp -windows -bpp " + std::to_string(c.written) + " " + P(c.source) + " > " + P("in.bmp") +
           " 2>/dev/null");
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(P("in.bmp").c_str(), &bmp, c.bits, ORDER_BGR, nullptr, nullptr), YX_OK);
        Img ref;
        ASSERT_TRUE(ReadPnm(P(c.source), ref));
        if (c.bits == 16) {
            // A 16-bit bitmap keeps 5 bits of each channel, and the expected value repeats the top
            // 3 of them below. 200 becomes 200 | 6 = 206.
            for (auto &v : ref.v) v = (v >> 3) << 3 | (v >> 5);
        }
        // The same picture is saved from both row orders, and the file must hold its rows bottom
        // first each time.
        for (int vp : {BOTTOM_LEFT, TOP_LEFT}) {
            if (bmp.nViewPerspective != vp) {
                ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
            }
            const std::string out = P("out" + std::to_string(c.bits) + "_" + std::to_string(vp) + ".clp");
            ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_CLP, c.bits, 0, nullptr), YX_OK);
            const std::vector<uint8_t> f = ReadFile(out);
            // Has to stop the test on failure, because the checks below index bytes up to the DIB
            // header.
            ASSERT_GT(f.size(), 93u + 40);
            EXPECT_EQ(f[0] | f[1] << 8, 50000);
            EXPECT_EQ(f[2] | f[3] << 8, 1);
            EXPECT_EQ(f[4] | f[5] << 8, 8);
            // The length field covers everything after the 4-byte head and the 89-byte entry.
            EXPECT_EQ(Get32(f, 6), f.size() - 93);
            EXPECT_EQ(Get32(f, 10), 93u);
            // Eleven bytes are compared so that the 0 after the ten-letter name is checked too.
            EXPECT_EQ(0, std::memcmp(&f[14], "DIB Bitmap\0", 11));
            EXPECT_EQ(f[93 + 14], c.written);
            // a BMP file header before the entry makes a file netpbm reads
            std::vector<uint8_t> bmpFile(14, 0);
            bmpFile[0] = 'B';
            bmpFile[1] = 'M';
            bmpFile.insert(bmpFile.end(), f.begin() + 93, f.end());
            Put32(bmpFile, 2, static_cast<uint32_t>(bmpFile.size()));
            // The offset of the rows from the start of the BMP file. 4 << 8 is 1024 bytes of
            // table, so an 8-bit file gives 14 + 40 + 1024 = 1078; a 24-bit one has no table and
            // gives 54.
            Put32(bmpFile, 10, 14 + 40 + (c.written <= 8 ? 4u << c.written : 0));
            WriteFile(P("entry.bmp"), bmpFile);
            Img viaNetpbm, viaMagick, back;
            // The depth is brought to 255 so that samples from a black and white file compare
            // equal with the reference.
            Sh("bmptopnm " + P("entry.bmp") + " 2>/dev/null | pnmdepth 255 | pamtopnm > " + P("n.ppm"));
            ASSERT_TRUE(ReadPnm(P("n.ppm"), viaNetpbm));
            EXPECT_TRUE(SameImage(viaNetpbm, ref)) << "bmptopnm";
            Sh("convert " + P("entry.bmp") + " -depth 8 ppm:" + P("m.ppm"));
            ASSERT_TRUE(ReadPnm(P("m.ppm"), viaMagick));
            EXPECT_TRUE(SameImage(viaMagick, ref)) << "convert";
            // Loads the saved file with the plug-in's own reader, which closes the round trip.
            ASSERT_EQ(LoadImg(out, back), YX_OK);
            EXPECT_TRUE(SameImage(back, ref)) << "our load";
        }
        Y_FreeBitmap(&bmp);
    }
}

// The same lines drawn by hand with the platform's text calls on a white
// 1-bit bitmap: the second route to a text entry's image.
std::vector<std::vector<uint8_t>> DrawLines(int w, int h, const std::vector<std::string> &lines) {
    // The same colour order as in LoadText, or equal pixels would have opposite bits.
    RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    EXPECT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, w, h, 1, ORDER_RGB, wb, BOTTOM_LEFT, nullptr, 0), YX_OK);
    Y_FillBitmap(&bmp, 0xFFFFFFu);
    HDC dc = Y_CreateYorlDC(&bmp);
    EXPECT_NE(dc, nullptr);
    // Lines are placed 16 rows apart, a fixed number that matches the 8 x 16 screen font the text
    // test expects.
    for (size_t i = 0; i < lines.size(); ++i)
        TextOutA(dc, 0, static_cast<int>(16 * i), lines[i].data(), static_cast<int>(lines[i].size()));
    // Drawing is finished and the context deleted before the rows are read back.
    Y_DeleteYorlDC(dc);
    std::vector<std::vector<uint8_t>> rows;
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        rows.push_back(row);
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return rows;
}

TEST_F(Clp, TextEntriesAreDrawnWithTheScreenFont) {
    // text first, a DIB second: the text is taken
    Sh("ppmtobmp -windows -bpp 24 " + P("src.ppm") + " > " + P("in.bmp") + " 2>/dev/null");
    // Covers three rules at once: the return adds no width, the line feed starts a second line,
    // and "xy" after the 0 byte is ignored. What remains is "ab" and "cde".
    const std::vector<uint8_t> text = {'a', 'b', '\r', '\n', 'c', 'd', 'e', 0, 'x', 'y'};
    WriteFile(P("text.clp"), MakeClp({{1, text}, {8, DibOf(ReadFile(P("in.bmp")))}}));
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(P("text.clp").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 1);
    EXPECT_EQ(fi.Width, 3 * 8); // 3 characters of the 8 x 16 screen font
    EXPECT_EQ(fi.Height, 2 * 16);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    // The 0 leaves the depth open, and the next check expects the 1 bit that text is drawn in.
    ASSERT_EQ(Y_LoadBitmap(P("text.clp").c_str(), &bmp, 0, ORDER_BGR, nullptr, nullptr), YX_OK);
    ASSERT_EQ(bmp.nBitsPerPixel, 1);
    RGBQUAD pal[2];
    Y_GetBitmapColors(&bmp, 0, 2, pal);
    EXPECT_EQ(pal[0].rgbRed, 255);
    EXPECT_EQ(pal[1].rgbRed, 0);
    const auto want = DrawLines(24, 32, {"ab", "cde"});
    int black = 0;
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < 32; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        // 24 pixels fill 3 bytes; the padding after them is not compared.
        EXPECT_EQ(0, std::memcmp(row.data(), want[y].data(), 3)) << "row " << y;
        // Turns the stored row into one counted from the top. In a bottom-left bitmap, stored row
        // 31 is picture row 0.
        const int picRow = bmp.nViewPerspective == BOTTOM_LEFT ? 31 - y : y;
        for (int x = 0; x < 24; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 9 is bit 6 of byte 1.
            const bool on = (row[x / 8] >> (7 - x % 8)) & 1;
            black += on;
            // the first line holds two characters
            if (on && picRow < 16) {
                EXPECT_LT(x, 16) << "row " << picRow;
            }
        }
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    // Two blank pictures would also match each other, so some black pixels are required.
    EXPECT_GT(black, 20);
    // an empty text measures one line of no width
    WriteFile(P("empty.clp"), MakeClp({{1, {0}}}));
    ASSERT_EQ(Y_FileInfo(P("empty.clp").c_str(), &fi, 0, nullptr), YX_OK);
    // Zero width is reported as it is, although fltInfo checks the size with a width of 1 in its
    // place.
    EXPECT_EQ(fi.Width, 0);
    EXPECT_EQ(fi.Height, 16);
}

TEST_F(Clp, BrokenAndCutFiles) {
    Sh("ppmtobmp -windows -bpp 8 " + P("q16.ppm") + " > " + P("in.bmp") + " 2>/dev/null");
    std::vector<uint8_t> dib = DibOf(ReadFile(P("in.bmp")));
    // run-length compression in the header
    std::vector<uint8_t> rle = dib;
    // Byte 16 of the header is the compression field. ReadDib lets the value through, and LoadDib
    // answers it with -15.
    Put32(rle, 16, 1);
    WriteFile(P("rle.clp"), MakeClp({{8, rle}}));
    Img got;
    EXPECT_EQ(LoadImg(P("rle.clp"), got), -15);
    const std::vector<uint8_t> full = MakeClp({{8, dib}});
    // The cuts fall inside the head, right after it, inside the directory entry, inside the DIB
    // header, and at several places in the data down to one missing byte.
    for (size_t cut : {size_t{3}, size_t{4}, size_t{60}, size_t{93 + 20}, full.size() / 10, full.size() / 2,
                       full.size() - 1}) {
        SCOPED_TRACE(cut);
        WriteFile(P("cut.clp"), std::vector<uint8_t>(full.begin(), full.begin() + cut));
        const int status = LoadImg(P("cut.clp"), got);
        EXPECT_TRUE(status == YX_ERR_READ || status == YX_ERR_FORMAT) << status;
    }
    // Each case breaks one rule. The wrong identifier is 0xC351, or 50001, just one above the
    // accepted value.
    const struct {
        const char *name;
        std::vector<uint8_t> file;
    } bad[] = {
        {"no usable entry", MakeClp({{2, {1, 2, 3}}, {3, {4}}})},
        {"wrong identifier", std::vector<uint8_t>{0x51, 0xC3, 1, 0, 8, 0, 0, 0, 0, 0}},
        {"huge DIB in a small entry", [&] {
             std::vector<uint8_t> d = dib;
             // Width and height are both raised while the data stays as small as before, so the
             // header asks for far more than the entry holds.
             Put32(d, 4, 100000);
             Put32(d, 8, 100000);
             return MakeClp({{8, d}});
         }()},
        {"negative height", [&] {
             std::vector<uint8_t> d = dib;
             // The height is stored as a signed number, so -29 must be refused and not read as a
             // very large height.
             Put32(d, 8, static_cast<uint32_t>(-29));
             return MakeClp({{8, d}});
         }()},
        {"header size 12", [&] {
             std::vector<uint8_t> d = dib;
             // A header size below 40 is refused although the bytes behind it are those of a full
             // header.
             Put32(d, 0, 12);
             return MakeClp({{8, d}});
         }()},
        {"entry past the end of the file", [&] {
             std::vector<uint8_t> f = MakeClp({{8, dib}});
             // Byte 6 of the file is the length field of the first entry. Its offset stays at 93,
             // so the end of the data lies far outside the file.
             Put32(f, 6, 0x7FFFFFF0);
             return f;
         }()},
        {"text of 100000 lines: 1.6 million rows", [&] {
             std::vector<uint8_t> t;
             // The last line feed opens one more empty line, which makes 100001 lines or 1600016
             // rows at 16 each.
             for (int i = 0; i < 100000; ++i) t.insert(t.end(), {'x', '\n'});
             return MakeClp({{1, t}});
         }()},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.name);
        WriteFile(P("bad.clp"), b.file);
        struct_file_information fi;
        // Information and loading are tried separately, since a damaged file has to fail on both
        // calls.
        EXPECT_NE(Y_FileInfo(P("bad.clp").c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_NE(LoadImg(P("bad.clp"), got), YX_OK);
    }
}

} // namespace
