// BMP, ICO and CUR plug-in: files of netpbm and ImageMagick load pixel-exact,
// files we write are read pixel-exact by them, and lying or cut files fail
// cleanly.
#include "flt_test_util.h"

#include <cstring>

using namespace flttest;

namespace {

// The tests share one temporary directory and the source images in it, made once for the suite.
// Files the tests write there stay until the suite ends, so a name used twice is overwritten or,
// for icons, extended.
class Bmp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("bmp");
        // a colour source, and a 16-colour and a 2-colour version of it
        Sh("convert -size 45x29 gradient:'#ff2000-#0040ff' -depth 8 -swirl 90 ppm:" + dir + "/src.ppm");
        // With at most 16 and 2 colours these versions fit 4-bit and 1-bit files without loss,
        // which is what lets the tests compare pixels exactly at those depths.
        Sh("pnmquant 16 " + dir + "/src.ppm > " + dir + "/q16.ppm 2>/dev/null");
        Sh("pnmquant 2 " + dir + "/src.ppm > " + dir + "/q2.ppm 2>/dev/null");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
};
std::string Bmp::dir;

// One file made by another program, with the image its pixels must equal after loading.
struct LoadCase {
    const char *name;
    const char *make; // shell command writing $OUT from $D
    const char *ref;  // the oracle's image of the same pixels
};

TEST_F(Bmp, FilesOfOtherWritersLoadPixelExact) {
    const LoadCase cases[] = {
        {"ppm1.bmp", "ppmtobmp -bpp 1 $D/q2.ppm > $OUT", "q2.ppm"},
        {"ppm4.bmp", "ppmtobmp -bpp 4 $D/q16.ppm > $OUT", "q16.ppm"},
        {"ppm8.bmp", "ppmtobmp -bpp 8 $D/q16.ppm > $OUT", "q16.ppm"},
        {"ppm24.bmp", "ppmtobmp -bpp 24 $D/src.ppm > $OUT", "src.ppm"},
        {"os2.bmp", "ppmtobmp -os2 -bpp 8 $D/q16.ppm > $OUT", "q16.ppm"},
        {"im2.bmp", "convert $D/q16.ppm -type palette bmp2:$OUT", "q16.ppm"},
        {"im3.bmp", "convert $D/src.ppm bmp3:$OUT", "src.ppm"},
        {"im4.bmp", "convert $D/src.ppm -type truecolor bmp:$OUT", "src.ppm"},
        {"imrle8.bmp", "convert $D/q16.ppm -type palette -colors 200 -compress RLE bmp3:$OUT", "q16.ppm"},
        {"im32.bmp", "convert $D/src.ppm -define bmp:subtype=ARGB8888 bmp:$OUT", "src.ppm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = P(c.name);
        std::string cmd = c.make;
        // Both loops run until no placeholder is left, so a command may name $D or $OUT more than
        // once.
        for (size_t at; (at = cmd.find("$OUT")) != std::string::npos;) cmd.replace(at, 4, out);
        for (size_t at; (at = cmd.find("$D")) != std::string::npos;) cmd.replace(at, 2, dir);
        Sh(cmd + " 2>/dev/null");
        Img ref, got;
        ASSERT_TRUE(ReadPnm(P(c.ref), ref));
        // A file that fails to load ends the test here, whereas a pixel mismatch below is reported
        // and the remaining files are still tried.
        ASSERT_EQ(LoadImg(out, got), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
    }
}

// 5-6-5 bit fields load as 5-5-5 (the lowest green bit dropped): pixels whose
// channels survive that load exactly.
TEST_F(Bmp, RGB565LoadsAsFiveFiveFive) {
    std::string ppm = "P3 32 4 255\n";
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x) {
            // Red runs through all 32 values along a row and blue runs backwards. Green is moved
            // by 8 from row to row, so the channels differ and a swapped pair would show.
            const int r5 = x, g5 = (x + 8 * y) & 31, b5 = 31 - x;
            // Widens 5 bits to 8 by repeating the top bits below: 0 stays 0, 1 becomes 8, 16
            // becomes 132 and 31 becomes 255.
            ppm += std::to_string(r5 << 3 | r5 >> 2) + " " + std::to_string(g5 << 3 | g5 >> 2) + " " +
                   std::to_string(b5 << 3 | b5 >> 2) + "\n";
        }
    WriteFile(P("565.ppm"), std::vector<uint8_t>(ppm.begin(), ppm.end()));
    Sh("convert " + P("565.ppm") + " -define bmp:subtype=RGB565 bmp:" + P("565.bmp"));
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(P("565.bmp").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 16);
    // ImageMagick rounds its own way: the expectation is the file's own 5-6-5 values
    const std::vector<uint8_t> f = ReadFile(P("565.bmp"));
    // Two bytes of the four-byte pixel offset are enough for a file with such short headers.
    const uint32_t off = f[10] | f[11] << 8;
    Img ref, got;
    ref.w = 32;
    ref.h = 4;
    ref.channels = 3;
    ref.v.resize(32 * 4 * 3);
    auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x) {
            // The file is bottom-up, so image row 0 is the last one stored, 3 * 64 = 192 bytes in.
            // A row is 32 pixels of two bytes, already a multiple of four and so without padding.
            const size_t at = off + static_cast<size_t>(3 - y) * 64 + 2 * x;
            const uint32_t v = f[at] | f[at + 1] << 8;
            const size_t o = (static_cast<size_t>(y) * 32 + x) * 3;
            ref.v[o] = widen(v >> 11);
            // Green occupies bits 5 to 10. Shifting by 6 instead of 5 drops its lowest bit and
            // leaves the five that the loaded image keeps.
            ref.v[o + 1] = widen((v >> 6) & 31);
            ref.v[o + 2] = widen(v & 31);
        }
    ASSERT_EQ(LoadImg(P("565.bmp"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, ref));
}

struct SaveCase {
    int format, bits;
    const char *source; // which prepared image
};

// Each case goes source, BMP by netpbm, bitmap, our saved file, and that file is then read by up
// to three readers: bmptopnm, convert and our own loader. Agreement with the outside readers rules
// out a writer and a loader that share the same mistake.
TEST_F(Bmp, FilesWeWriteAreReadPixelExactByNetpbmAndImageMagick) {
    const SaveCase cases[] = {
        {FILE_BMP, 1, "q2.ppm"},     {FILE_BMP, 4, "q16.ppm"},     {FILE_BMP, 8, "q16.ppm"},
        {FILE_BMP, 24, "src.ppm"},   {FILE_BMP, 32, "src.ppm"},    {FILE_BMP_RLE, 8, "q16.ppm"},
        {FILE_BMP_RLE, 4, "q16.ppm"}, {FILE_OS2, 8, "q16.ppm"},    {FILE_OS2_2, 24, "src.ppm"},
        {FILE_BMP, 16, "q16.ppm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.bits));
        // the source goes through a 24-bit BMP of netpbm's into a bitmap
        Sh("ppmtobmp -bpp " + std::to_string(c.bits <= 8 ? c.bits : 24) + " " + P(c.source) + " > " + P("in.bmp") +
           " 2>/dev/null");
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(P("in.bmp").c_str(), &bmp, 0, ORDER_BGR, nullptr, nullptr), YX_OK);
        // Format and depth are both part of the name, so every case writes a file of its own and
        // the results can be inspected side by side while the test runs.
        const std::string out = P("out_" + std::to_string(c.format) + "_" + std::to_string(c.bits) + ".bmp");
        ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, c.format, c.bits, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        Img ref, viaNetpbm, viaMagick, back;
        ASSERT_TRUE(ReadPnm(P(c.source), ref));
        if (c.bits == 16) {
            // 5 bits a channel: compare at that precision
            for (auto &v : ref.v) v = (v >> 3) << 3 | (v >> 5);
        }
        // The OS/2 2 file is checked through convert and our loader, without bmptopnm.
        if (c.format != FILE_OS2_2) {
            Sh("bmptopnm " + out + " 2>/dev/null | pnmdepth 255 | pamtopnm > " + P("n.ppm"));
            ASSERT_TRUE(ReadPnm(P("n.ppm"), viaNetpbm));
            if (c.bits != 16) {
                EXPECT_TRUE(SameImage(viaNetpbm, ref)) << "bmptopnm";
            }
        }
        Sh("convert " + out + " -depth 8 ppm:" + P("m.ppm"));
        ASSERT_TRUE(ReadPnm(P("m.ppm"), viaMagick));
        if (c.bits != 16) {
            EXPECT_TRUE(SameImage(viaMagick, ref)) << "convert";
        }
        ASSERT_EQ(LoadImg(out, back), YX_OK);
        // At 16 bits the low bits of each channel are gone and the source can no longer match, so
        // our loader is held to what ImageMagick read from the same file.
        EXPECT_TRUE(SameImage(back, c.bits == 16 ? viaMagick : ref)) << "our load";
    }
}

TEST_F(Bmp, TopDownFilesAndResolution) {
    // a top-down 8-bit file made by hand from a bottom-up one
    Sh("ppmtobmp -bpp 8 " + P("q16.ppm") + " > " + P("bu.bmp") + " 2>/dev/null");
    std::vector<uint8_t> b = ReadFile(P("bu.bmp"));
    const uint32_t off = b[10] | b[11] << 8 | b[12] << 16;
    const int w = b[18] | b[19] << 8, h = b[22] | b[23] << 8;
    // Rows are padded to four bytes: 45 pixels at 8 bits take 48.
    const size_t bpl = (w + 3) / 4 * 4;
    std::vector<uint8_t> td = b;
    // Reverses the order of the stored rows. Together with the negative height below, this
    // describes the same picture, so the reference image stays valid.
    for (int y = 0; y < h; ++y) std::memcpy(&td[off + y * bpl], &b[off + (h - 1 - y) * bpl], bpl);
    const int32_t negative = -h;
    std::memcpy(&td[22], &negative, 4);
    // 72 dots per inch divided by 0.0254 metres per inch is 2834.6, rounded to 2835. Offsets 38
    // and 42 hold the horizontal and vertical resolution.
    const uint32_t ppm72 = 2835;
    std::memcpy(&td[38], &ppm72, 4);
    std::memcpy(&td[42], &ppm72, 4);
    WriteFile(P("td.bmp"), td);
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(P("td.bmp").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.ViewPerspective, TOP_LEFT);
    // The height is reported as a positive number; the sign in the file shows up only as the view
    // perspective.
    EXPECT_EQ(fi.Height, h);
    EXPECT_EQ(fi.XResolution, 72);
    Img ref, got;
    ASSERT_TRUE(ReadPnm(P("q16.ppm"), ref));
    ASSERT_EQ(LoadImg(P("td.bmp"), got), YX_OK);
    EXPECT_TRUE(SameImage(got, ref));
    // saved again: bottom-up, 72 dpi as 2835 pixels per metre
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(P("td.bmp").c_str(), &bmp, 0, ORDER_BGR, nullptr, nullptr), YX_OK);
    ASSERT_EQ(Y_SaveBitmap(P("td2.bmp").c_str(), &bmp, FILE_BMP, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    std::vector<uint8_t> s = ReadFile(P("td2.bmp"));
    int32_t height, xres;
    std::memcpy(&height, &s[22], 4);
    std::memcpy(&xres, &s[38], 4);
    // The positive height shows that the file was written bottom-up although the bitmap came from
    // a top-down one.
    EXPECT_EQ(height, h);
    EXPECT_EQ(xres, 2835);
    // Reading the pixels back through netpbm shows that the rows were really reordered, and not
    // just the sign of the height changed.
    Sh("bmptopnm " + P("td2.bmp") + " > " + P("td2.ppm") + " 2>/dev/null");
    ASSERT_TRUE(ReadPnm(P("td2.ppm"), got));
    EXPECT_TRUE(SameImage(got, ref));
}

// A 4 x 3 RLE8 file around a hand-written stream.
std::vector<uint8_t> Rle8File(const std::vector<uint8_t> &stream) {
    // 54 bytes of headers and a full palette of 256 four-byte entries, so the stream starts at
    // 1078. The colours-used field stays zero, which means all 256.
    std::vector<uint8_t> f(54 + 1024, 0);
    f[0] = 'B';
    f[1] = 'M';
    // Copies the number in the machine's own byte order, which gives a correct file on a
    // little-endian machine.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    put(10, 54 + 1024);
    put(14, 40);
    put(18, 4);
    put(22, 3);
    f[26] = 1;
    f[28] = 8;
    put(30, 1);
    // A grey ramp: index i has the colour i, i, i.
    for (int i = 0; i < 256; ++i) f[54 + 4 * i] = f[54 + 4 * i + 1] = f[54 + 4 * i + 2] = static_cast<uint8_t>(i);
    f.insert(f.end(), stream.begin(), stream.end());
    // Comes last because the file size includes the stream inserted just before.
    put(2, static_cast<uint32_t>(f.size()));
    return f;
}

TEST_F(Bmp, RunLengthStreams) {
    struct Case {
        const char *name;
        std::vector<uint8_t> stream;
        uint8_t rows[3][4]; // bottom row first
    };
    // In the delta within a row, one pixel moves the position to 1, the delta of 2 moves it to 3,
    // and the 5 lands in the last column. In the last case all five literal bytes and their pad
    // have to be consumed although only four fit; otherwise the 7 of the next row would be read
    // from the wrong place.
    const Case cases[] = {
        {"runs and end of bitmap", {2, 9, 2, 8, 0, 0, 4, 7, 0, 0, 1, 5, 0, 1}, {{9, 9, 8, 8}, {7, 7, 7, 7}, {5, 0, 0, 0}}},
        {"no end of bitmap: blank rows", {4, 3, 0, 0}, {{3, 3, 3, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"run longer than the row is clipped", {9, 6, 0, 0, 0, 0, 0, 0, 0, 1}, {{6, 6, 6, 6}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"delta within a row", {1, 4, 0, 2, 2, 0, 1, 5, 0, 0, 0, 1}, {{4, 0, 0, 5}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"delta to the next row", {1, 4, 0, 2, 1, 1, 1, 5, 0, 1}, {{4, 0, 0, 0}, {0, 0, 5, 0}, {0, 0, 0, 0}}},
        {"absolute run with pad", {0, 3, 1, 2, 3, 0, 0, 0, 0, 1}, {{1, 2, 3, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"absolute run past the row end", {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 1, 7, 0, 1}, {{1, 2, 3, 4}, {7, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(P("rle.bmp"), Rle8File(c.stream));
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        // Loaded at 8 bits, a row is one palette index per pixel and can be compared directly with
        // the values in the stream.
        ASSERT_EQ(Y_LoadBitmap(P("rle.bmp").c_str(), &bmp, 8, ORDER_RGB, nullptr, nullptr), YX_OK);
        // The expected rows are listed from the bottom, so row 0 of the bitmap has to be the
        // bottom row for the comparison below to mean anything.
        ASSERT_EQ(bmp.nViewPerspective, BOTTOM_LEFT);
        uint8_t row[4];
        for (int y = 0; y < 3; ++y) {
            Y_GetBitmapRow(&bmp, row, y, 4);
            EXPECT_EQ(0, std::memcmp(row, c.rows[y], 4)) << "row " << y;
        }
        Y_FreeBitmap(&bmp);
    }
}

TEST_F(Bmp, IconsWithSeveralImages) {
    // The exclamation mark makes ImageMagick ignore the 45 x 29 proportions and give an exact
    // square. At most 200 colours let the icon image use an 8-bit palette without loss.
    Sh("convert " + P("src.ppm") + " -resize 16x16! ppm:- | pnmquant 200 > " + P("i16.ppm") + " 2>/dev/null");
    Sh("convert " + P("src.ppm") + " -resize 32x32! ppm:- | pnmquant 200 > " + P("i32.ppm") + " 2>/dev/null");
    Sh("convert " + P("src.ppm") + " -resize 48x48! ppm:- | pnmquant 200 > " + P("i48.ppm") + " 2>/dev/null");
    Sh("ppmtowinicon " + P("i16.ppm") + " " + P("i32.ppm") + " " + P("i48.ppm") + " > " + P("three.ico") +
       " 2>/dev/null");
    struct_file_information fi;
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    // Past the end on purpose: the file has three images, and the request is expected to settle on
    // the last one, 48 x 48, instead of failing.
    opt.PageNumber = 5;
    ASSERT_EQ(Y_FileInfo(P("three.ico").c_str(), &fi, FILEINFO_TOTALPAGES, &opt), YX_OK);
    EXPECT_EQ(fi.Format, FILE_WIN_ICO);
    EXPECT_EQ(fi.TotalPages, 3);
    EXPECT_EQ(fi.PageNumber, 3);
    EXPECT_EQ(fi.Width, 48);
    EXPECT_EQ(fi.Height, 48);
    const char *pages[] = {"i16.ppm", "i32.ppm", "i48.ppm"};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        Img ref, got;
        ASSERT_TRUE(ReadPnm(P(pages[page - 1]), ref));
        // Pages are counted from 1 and the list of references from 0. Each image has its own size,
        // so a wrong page cannot pass as the right one.
        ASSERT_EQ(LoadImg(P("three.ico"), got, 24, page), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
    }
    // ImageMagick's icon of two sizes
    Sh("convert " + P("i16.ppm") + " " + P("i32.ppm") + " " + P("im.ico"));
    Img ref, got;
    ASSERT_TRUE(ReadPnm(P("i32.ppm"), ref));
    ASSERT_EQ(LoadImg(P("im.ico"), got, 24, 2), YX_OK);
    EXPECT_TRUE(SameImage(got, ref));
}

TEST_F(Bmp, IconsAndCursorsWeWriteAndPagesAddedInPlace) {
    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 32, 32);
    ASSERT_EQ(Y_SaveBitmap(P("w.cur").c_str(), &bmp, FILE_WIN_CUR, 24, 0, nullptr), YX_OK);
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(P("w.cur").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_WIN_CUR);
    // Saving to an existing icon file edits that file, so a leftover would change the number of
    // pages expected below.
    std::remove(P("w.ico").c_str());
    ASSERT_EQ(Y_SaveBitmap(P("w.ico").c_str(), &bmp, FILE_WIN_ICO, 24, 0, nullptr), YX_OK);
    Sh("convert " + P("w.ico") + " -depth 8 ppm:" + P("wi.ppm"));
    Img ref, got;
    // Our own load becomes the reference for the rest of the test, once it has been shown equal to
    // what ImageMagick reads.
    ASSERT_EQ(LoadImg(P("w.ico"), ref), YX_OK);
    ASSERT_TRUE(ReadPnm(P("wi.ppm"), got));
    EXPECT_TRUE(SameImage(got, ref));
    // a second, smaller page appended; a third inserted at page 1
    struct_YORL_Bitmap small;
    MakeBitmap(small, 16, 8);
    // The added pages differ from the first in size and depth (16 x 8 at 8 bits, later 4), so one
    // file holds images of mixed kinds.
    ASSERT_EQ(Y_SaveFile(P("w.ico").c_str(), &small, FILE_WIN_ICO, 8, 0, SAVE_APPEND_PAGE, nullptr, nullptr,
                         nullptr), YX_OK);
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.Flags |= SAVEFILEOPTION_INSERTPAGE;
    so.PageNumber = 1;
    // Kept from before the insertion so that the offsets in the directory can be compared entry by
    // entry.
    const std::vector<uint8_t> before = ReadFile(P("w.ico"));
    ASSERT_EQ(Y_SaveFile(P("w.ico").c_str(), &small, FILE_WIN_ICO, 4, 0, 0, nullptr, nullptr, &so), YX_OK);
    const std::vector<uint8_t> after = ReadFile(P("w.ico"));
    // Six header bytes and three 16-byte entries make 54, the part that the checks below read.
    ASSERT_GE(after.size(), 54u);
    EXPECT_EQ(after[4], 3);
    // the old entries moved one place on, their image offsets by 16
    for (int e = 0; e < 2; ++e) {
        uint32_t was, now;
        // An entry's image offset is 12 bytes into it. Old entry 0 is read at 18 before the
        // insertion and, one place on, at 34 after it.
        std::memcpy(&was, &before[6 + 16 * e + 12], 4);
        std::memcpy(&now, &after[6 + 16 * (e + 1) + 12], 4);
        EXPECT_EQ(now, was + 16);
    }
    Sh("identify " + P("w.ico") + " > " + P("id.txt"));
    const std::vector<uint8_t> id = ReadFile(P("id.txt"));
    // identify prints one line for each image, so counting line ends counts the images an
    // independent reader finds.
    EXPECT_EQ(std::count(id.begin(), id.end(), '\n'), 3);
    // The page inserted in front has pushed the first image to page 2; its pixels must have
    // survived both edits.
    ASSERT_EQ(LoadImg(P("w.ico"), got, 24, 2), YX_OK);
    EXPECT_TRUE(SameImage(got, ref));
    EXPECT_EQ(Y_SaveBitmap(P("big.ico").c_str(), &bmp, FILE_WIN_ICO, 24, 0, nullptr), YX_OK);
    struct_YORL_Bitmap wide;
    // 300 pixels do not fit the one-byte width of an icon entry, so the save has to be refused.
    // The same bitmap serves for the run-length case, where the width is no obstacle.
    MakeBitmap(wide, 300, 4);
    EXPECT_EQ(Y_SaveBitmap(P("wide.ico").c_str(), &wide, FILE_WIN_ICO, 24, 0, nullptr), YX_ERR_RANGE);
    // run-length at 24 bits is written plain
    ASSERT_EQ(Y_SaveBitmap(P("rle24.bmp").c_str(), &wide, FILE_BMP_RLE, 24, 0, nullptr), YX_OK);
    ASSERT_EQ(Y_FileInfo(P("rle24.bmp").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_BMP);
    Y_FreeBitmap(&wide);
    Y_FreeBitmap(&small);
    Y_FreeBitmap(&bmp);
}

// A display table whose mask entries record what they are given.
struct_YORL_Bitmap g_maskSeen;
int g_maskMode = -1;
// Stands in for the display library's function and keeps a copy of the mask, so that the test can
// look at it after the load has returned. The earlier copy is freed first, so g_maskSeen must have
// been initialized before the first call.
int FakeSetRgnFromMask(struct_YORL_Bitmap *, RGNXFORM *, struct_YORL_Bitmap *mask, int mode) {
    g_maskMode = mode;
    Y_FreeBitmap(&g_maskSeen);
    return Y_CopyBitmap(&g_maskSeen, mask);
}

TEST_F(Bmp, IconMaskGoesToTheDisplayLibrary) {
    // The left half is opaque red and the right half transparent, so a mask that is inverted or
    // mirrored would be noticed.
    Sh("convert -size 8x16 xc:red -size 8x16 xc:none +append " + P("half.png"));
    Sh("convert " + P("half.png") + " -define icon:auto-resize=16 " + P("half.ico"));
    YorlDispatchTable saved{}, fake{};
    // Remembers whether a table was installed at all, because an empty one has to be put back if
    // there was none.
    const bool had = Y_GetDisDispatch(&saved) == YX_OK;
    // the kernel hands a table out once its first entry is set
    fake.pfnMirrorRgn = [](struct_YORL_Bitmap *) { return 1; };
    fake.pfnSetBitmapRgnFromMask = reinterpret_cast<YORLPROC>(reinterpret_cast<void *>(FakeSetRgnFromMask));
    Y_SetDisDispatch(&fake);
    Y_InitBitmap(&g_maskSeen, 0, 0, 0);
    Img got;
    ASSERT_EQ(LoadImg(P("half.ico"), got), YX_OK);
    const YorlDispatchTable none{};
    // The former table is restored before the mask is examined, so a failing check below does not
    // leave the fake one in place for later tests.
    Y_SetDisDispatch(had ? &saved : &none);
    EXPECT_EQ(g_maskMode, 6);
    ASSERT_EQ(g_maskSeen.nWidth, 16);
    ASSERT_EQ(g_maskSeen.nHeight, 16);
    // the mask's set bits are the transparent right half
    uint8_t row[4];
    Y_AccessBitmap(&g_maskSeen);
    for (int y = 0; y < 16; ++y) {
        Y_GetBitmapRow(&g_maskSeen, row, y, 4);
        // At one bit per pixel the first byte covers columns 0 to 7 and the second 8 to 15. The
        // row buffer has four bytes because 16 bits are padded to 32.
        EXPECT_EQ(row[0], 0x00) << y;
        EXPECT_EQ(row[1], 0xFF) << y;
    }
    Y_ReleaseBitmap(&g_maskSeen);
    Y_FreeBitmap(&g_maskSeen);
}

// Files cut short and headers that lie: a status, never a crash or a huge
// allocation.
TEST_F(Bmp, TruncatedAndLyingFiles) {
    Sh("ppmtobmp -bpp 24 " + P("src.ppm") + " > " + P("full24.bmp") + " 2>/dev/null");
    Sh("ppmtobmp -bpp 8 " + P("q16.ppm") + " > " + P("full8.bmp") + " 2>/dev/null");
    Sh("convert " + P("q16.ppm") + " -type palette -compress RLE bmp3:" + P("fullrle.bmp"));
    for (const char *name : {"full24.bmp", "full8.bmp", "fullrle.bmp"}) {
        const std::vector<uint8_t> full = ReadFile(P(name));
        const uint32_t dataAt = full[10] | full[11] << 8;
        // The cuts fall near the start, in the middle, exactly where the pixels begin, and one
        // byte before the end, so headers, palette and pixel data each get their turn.
        for (size_t cut : {full.size() / 10, full.size() / 2, size_t{dataAt}, full.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            WriteFile(P("cut.bmp"), std::vector<uint8_t>(full.begin(), full.begin() + cut));
            Img got;
            const int status = LoadImg(P("cut.bmp"), got);
            // The test is on the cut position because the tenth or the half may fall on either
            // side of the pixel data, depending on how well the image compressed. A cut before the
            // data must fail for run-length files too.
            if (std::string(name) == "fullrle.bmp" && cut >= dataAt)
                EXPECT_EQ(status, YX_OK); // a run-length stream that ends early leaves blank rows
            else
                EXPECT_TRUE(status == YX_ERR_FORMAT || status == YX_ERR_READ) << status;
        }
    }
    // bombs: huge sizes declared by tiny files
    struct Bomb {
        const char *name;
        int32_t w, h;
        uint16_t bits;
        uint32_t comp;
    };
    // The sizes aim at arithmetic as well as memory: 0x40000000 pixels of four bytes are 2^32,
    // which wraps to 0 in 32 bits, and the most negative height has no positive counterpart in 32
    // bits. 20000 x 20000 x 3 is 1.2 billion bytes and overflows nothing, but the file holds
    // almost no data.
    const Bomb bombs[] = {{"max", 0x7FFFFFFF, 0x7FFFFFFF, 24, 0},
                          {"wide", 0x40000000, 1, 32, 0},
                          {"plain 1.2 GB", 20000, 20000, 24, 0},
                          {"rle 16 GB", 0x20000, 0x20000, 8, 1},
                          {"negative width", -5, 5, 8, 0},
                          {"most negative height", 4, INT32_MIN, 8, 0}};
    for (const auto &b : bombs) {
        SCOPED_TRACE(b.name);
        // Starts from a valid file of 1080 bytes and changes only the fields for width, height,
        // depth and compression, so a refusal must come from those.
        std::vector<uint8_t> f = Rle8File({0, 1});
        std::memcpy(&f[18], &b.w, 4);
        std::memcpy(&f[22], &b.h, 4);
        std::memcpy(&f[28], &b.bits, 2);
        std::memcpy(&f[30], &b.comp, 4);
        WriteFile(P("bomb.bmp"), f);
        struct_file_information fi;
        // Asking for information must refuse the header as well, not only the load that would need
        // the memory.
        EXPECT_EQ(Y_FileInfo(P("bomb.bmp").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
        Img got;
        EXPECT_EQ(LoadImg(P("bomb.bmp"), got), YX_ERR_FORMAT);
    }
    // a palette that runs past the end of the file, bit fields at 24 bits
    std::vector<uint8_t> f = Rle8File({0, 1});
    // Leaves 100 of the 1024 palette bytes, 25 entries, while the header still implies 256.
    f.resize(54 + 100);
    // The pixel offset now points right behind the headers, into the palette, and compression is
    // switched off, so the run-length path is not involved.
    uint32_t off = 54;
    std::memcpy(&f[10], &off, 4);
    uint32_t comp = 0;
    std::memcpy(&f[30], &comp, 4);
    WriteFile(P("shortpal.bmp"), f);
    Img got;
    EXPECT_TRUE(LoadImg(P("shortpal.bmp"), got) < 0);
    f = ReadFile(P("full24.bmp"));
    // Compression 3 means bit fields, which are defined for 16 and 32 bits; with 24 the header
    // contradicts itself although the rest of the file is intact.
    comp = 3;
    std::memcpy(&f[30], &comp, 4);
    WriteFile(P("bf24.bmp"), f);
    EXPECT_EQ(LoadImg(P("bf24.bmp"), got), YX_ERR_FORMAT);
}

} // namespace
