// PCX and DCX plug-in: files of netpbm and ImageMagick load pixel-exact, files
// we write are read pixel-exact by them, DCX pages are added, replaced and
// deleted in place, and lying or cut files fail cleanly.
#include "flt_test_util.h"

#include <dlfcn.h>

#include <cstring>

using namespace flttest;

namespace {

// Fixture with one work directory for the whole suite. The source pictures in it are made once and
// feed the tests, which must not overwrite them; scratch names such as n.ppm and m.ppm are written
// afresh before they are read.
class Pcx : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("pcx");
        // 45 pixels do not fill whole bytes below 8 bits: at 1 bit a row takes 5 bytes and 5 bits,
        // so a mistake in the last byte or in the line padding shows up in the comparison.
        Sh("convert -size 45x29 gradient:'#ff2000-#0040ff' -depth 8 -swirl 90 ppm:" + dir + "/src.ppm");
        // A file qN.ppm holds at most N colours, so a palette of N entries can store it without
        // loss. The pixel-exact comparisons depend on that; src.ppm, with its many colours, serves
        // the 24-bit cases.
        for (int n : {2, 4, 8, 16, 200})
            Sh("pnmquant " + std::to_string(n) + " " + dir + "/src.ppm > " + dir + "/q" + std::to_string(n) +
               ".ppm 2>/dev/null");
        // The threshold leaves pure black and pure white, and pgmtoppm turns the bitmap into a
        // PPM, the form the other sources have.
        Sh("ppmtopgm " + dir + "/src.ppm | pgmtopbm -threshold | pgmtoppm white > " + dir +
           "/bw.ppm 2>/dev/null");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
};
std::string Pcx::dir;

// Fills in a command template; cmd is a copy, so the table text stays as it is. The search
// restarts at the beginning after each replacement, so neither path may contain its own
// placeholder, or the loop would not end. With d = /t, "convert $D/src.ppm $OUT" becomes "convert
// /t/src.ppm" followed by out.
std::string Expand(std::string cmd, const std::string &out, const std::string &d) {
    for (size_t at; (at = cmd.find("$OUT")) != std::string::npos;) cmd.replace(at, 4, out);
    for (size_t at; (at = cmd.find("$D")) != std::string::npos;) cmd.replace(at, 2, d);
    return cmd;
}

struct LoadCase {
    const char *name;
    const char *make;
    // Picture the command starts from. It has to match for the ppmtopcx cases; ImageMagick's files
    // are judged by what pcxtoppm reads from them.
    const char *ref;
    int bits; // depth the file reports
};

TEST_F(Pcx, FilesOfOtherWritersLoadPixelExact) {
    // Three 1-bit planes give 8 colours and are reported as 4 bits, whereas two planes are
    // reported as 2. The -packed cases cover depths 1, 2 and 4 again with the bits of a pixel side
    // by side instead of spread over planes.
    const LoadCase cases[] = {
        {"8bit.pcx", "ppmtopcx -8bit $D/q200.ppm > $OUT", "q200.ppm", 8},
        {"24bit.pcx", "ppmtopcx -24bit $D/src.ppm > $OUT", "src.ppm", 24},
        {"planes4.pcx", "ppmtopcx $D/q16.ppm > $OUT", "q16.ppm", 4},
        {"planes3.pcx", "ppmtopcx -planes 3 $D/q8.ppm > $OUT", "q8.ppm", 4},
        {"planes2.pcx", "ppmtopcx -planes 2 $D/q4.ppm > $OUT", "q4.ppm", 2},
        {"planes1.pcx", "ppmtopcx -planes 1 $D/q2.ppm > $OUT", "q2.ppm", 1},
        {"packed4.pcx", "ppmtopcx -packed $D/q16.ppm > $OUT", "q16.ppm", 4},
        {"packed2.pcx", "ppmtopcx -packed $D/q4.ppm > $OUT", "q4.ppm", 2},
        {"packed1.pcx", "ppmtopcx -packed $D/q2.ppm > $OUT", "q2.ppm", 1},
        {"im24.pcx", "convert $D/src.ppm $OUT", "src.ppm", 24},
        {"im8.pcx", "convert $D/q200.ppm -type palette $OUT", "q200.ppm", 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = P(c.name);
        Sh(Expand(c.make, out, dir) + " 2>/dev/null");
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(out.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_PCX);
        EXPECT_EQ(fi.BitsPerPixel, c.bits);
        EXPECT_STREQ(fi.Compression, "Run Length");
        Img ref, viaNetpbm, got;
        ASSERT_TRUE(ReadPnm(P(c.ref), ref));
        // pcxtoppm acts as an independent decoder, so a misreading shared by our reader and the
        // expectations in this table would still be noticed.
        Sh("pcxtoppm " + out + " > " + P("n.ppm") + " 2>/dev/null");
        ASSERT_TRUE(ReadPnm(P("n.ppm"), viaNetpbm));
        ASSERT_EQ(LoadImg(out, got), YX_OK);
        EXPECT_TRUE(SameImage(got, viaNetpbm)) << "pcxtoppm";
        // find() == 0 means the command begins with ppmtopcx. Those files must also give back the
        // picture they were made from.
        if (std::string(c.make).find("ppmtopcx") == 0) {
            EXPECT_TRUE(SameImage(got, ref)) << "netpbm source";
        }
    }
}

TEST_F(Pcx, FilesWeWriteAreReadPixelExactByPcxtoppmAndImageMagick) {
    const struct {
        int bits;
        const char *source;
        // ImageMagick reads 1-bit files its own way (netpbm's black-and-white
        // files come out white): only pcxtoppm checks them
        bool magick;
    } cases[] = {{1, "q2.ppm", false}, {1, "bw.ppm", false}, {4, "q16.ppm", true}, {8, "q200.ppm", true},
                 {24, "src.ppm", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " " + c.source);
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        // the source reaches the bitmap through our PCX reader of a netpbm file
        Sh("ppmtopcx " + std::string(c.bits == 24 ? "-24bit " : c.bits == 8 ? "-8bit " : "-packed ") + P(c.source) +
           " > " + P("in.pcx") + " 2>/dev/null");
        ASSERT_EQ(Y_LoadBitmap(P("in.pcx").c_str(), &bmp, 0, ORDER_BGR, nullptr, nullptr), YX_OK);
        // The first pass saves the bitmap as it was loaded, the second after it has been turned
        // bottom-up in place. Both files must show the same picture, so the writer has to follow
        // the view perspective and not the storage order.
        for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
            if (vp == BOTTOM_LEFT) {
                ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, BOTTOM_LEFT), YX_OK);
            }
            const std::string out = P("out" + std::to_string(c.bits) + "_" + std::to_string(vp) + ".pcx");
            // The depth is part of the case: 24-bit sources are saved as 24 bits, 200 colours as
            // 8, and so on, so no colours need to be dropped and ref can be matched exactly.
            ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_PCX, c.bits, 0, nullptr), YX_OK);
            Img ref, viaNetpbm, viaMagick, back;
            ASSERT_TRUE(ReadPnm(P(c.source), ref));
            Sh("pcxtoppm " + out + " > " + P("n.ppm") + " 2>/dev/null");
            ASSERT_TRUE(ReadPnm(P("n.ppm"), viaNetpbm));
            EXPECT_TRUE(SameImage(viaNetpbm, ref)) << "pcxtoppm";
            if (c.magick) {
                Sh("convert " + out + " -depth 8 ppm:" + P("m.ppm"));
                ASSERT_TRUE(ReadPnm(P("m.ppm"), viaMagick));
                EXPECT_TRUE(SameImage(viaMagick, ref)) << "convert";
            }
            ASSERT_EQ(LoadImg(out, back), YX_OK);
            EXPECT_TRUE(SameImage(back, ref)) << "our load";
        }
        Y_FreeBitmap(&bmp);
    }
}

// A hand-made page: header fields, then the coded data.
std::vector<uint8_t> MakePcx(int version, int bitsPerPlane, int planes, int w, int h, int bpl, int palInfo,
                             const std::vector<uint8_t> &palette16, const std::vector<uint8_t> &data) {
    // The header takes 128 bytes and its 16-bit fields are stored low byte first. Fields not set
    // below stay 0, among them xmin and ymin, which is why xmax is w - 1: a width of 32767 gives
    // 32766, stored as 0xFE 0x7F.
    std::vector<uint8_t> f(128 + data.size(), 0);
    f[0] = 10;
    f[1] = static_cast<uint8_t>(version);
    f[2] = 1;
    // The cast keeps the low 8 bits, so a test can pass -8 and get 0xF8 in the file.
    f[3] = static_cast<uint8_t>(bitsPerPlane);
    f[8] = static_cast<uint8_t>(w - 1);
    f[9] = static_cast<uint8_t>((w - 1) >> 8);
    f[10] = static_cast<uint8_t>(h - 1);
    f[11] = static_cast<uint8_t>((h - 1) >> 8);
    f[12] = f[14] = 72;
    // The header palette has room for 16 entries of 3 bytes; a shorter list leaves the other
    // entries black.
    for (size_t i = 0; i < palette16.size() && i < 48; ++i) f[16 + i] = palette16[i];
    f[65] = static_cast<uint8_t>(planes);
    f[66] = static_cast<uint8_t>(bpl);
    f[67] = static_cast<uint8_t>(bpl >> 8);
    f[68] = static_cast<uint8_t>(palInfo);
    // Without data f ends at byte 128, and indexing it there would already be out of range.
    if (!data.empty()) std::memcpy(&f[128], data.data(), data.size());
    return f;
}

// Loads a hand-made page at its own depth: palette entries and the stored
// rows.
struct Loaded {
    // On any status but YX_OK the other members keep their empty defaults, so tests assert the
    // status before they index pal or rows.
    int status = 0;
    int bits = 0;
    std::vector<RGBQUAD> pal;
    std::vector<std::vector<uint8_t>> rows;
};
Loaded LoadOwn(const std::string &path) {
    Loaded l;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    // ORDER_RGB fixes the byte order of 24-bit rows to red, green, blue, which the byte-wise
    // comparisons below count on.
    l.status = Y_LoadBitmap(path.c_str(), &bmp, 0, ORDER_RGB, nullptr, nullptr);
    if (l.status != YX_OK) return l;
    l.bits = bmp.nBitsPerPixel;
    if (bmp.nBitsPerPixel <= 8) {
        // One entry per possible pixel value: 4 bits give 16 entries, 8 bits give 256, even if the
        // file defines fewer colours.
        l.pal.resize(static_cast<size_t>(1) << bmp.nBitsPerPixel);
        Y_GetBitmapColors(&bmp, 0, static_cast<int>(l.pal.size()), l.pal.data());
    }
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < bmp.nHeight; ++y) {
        // Rows are copied at the bitmap's full line length, padding included, so row.size() may
        // exceed the bytes the pixels need.
        std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        l.rows.push_back(row);
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return l;
}

// Compares the three colours and leaves rgbReserved out.
bool SameEntry(const RGBQUAD &q, int r, int g, int b) { return q.rgbRed == r && q.rgbGreen == g && q.rgbBlue == b; }

TEST_F(Pcx, HandMadePalettesAndRuns) {
    // 256 colours whose palette marker is not 12: entry i is gray i
    {
        // A byte with its two top bits set is a run, its low six bits being the count: 0xC4 0x07
        // is four times 7. The two pairs are the two rows of 4 pixels.
        std::vector<uint8_t> data = {0xC4, 7, 0xC4, 9};
        // One marker byte and 256 * 3 = 768 palette bytes. Had this block been taken for a palette
        // despite the marker 11, every entry would read 85, 85, 85, a gray that none of the
        // checked entries expects.
        std::vector<uint8_t> tail(769, 0x55);
        tail[0] = 11;
        data.insert(data.end(), tail.begin(), tail.end());
        WriteFile(P("nomarker.pcx"), MakePcx(5, 8, 1, 4, 2, 4, 1, {}, data));
        const Loaded l = LoadOwn(P("nomarker.pcx"));
        ASSERT_EQ(l.status, YX_OK);
        ASSERT_EQ(l.pal.size(), 256u);
        for (int i : {0, 7, 200, 255}) EXPECT_TRUE(SameEntry(l.pal[i], i, i, i)) << i;
        EXPECT_EQ(l.rows[0][0], 7);
        EXPECT_EQ(l.rows[1][3], 9);
    }
    // 2 colours, palette information 1: components of 1 read as 255
    {
        // The pixel byte 0xF0 is above 191 and would look like a run, so it is written as a run of
        // one, 0xC1 0xF0. The 0 after it is the second of the 2 bytes per line.
        WriteFile(P("two.pcx"), MakePcx(5, 1, 1, 8, 1, 2, 1, {0, 0, 1, 1, 1, 0}, {0xC1, 0xF0, 0}));
        const Loaded l = LoadOwn(P("two.pcx"));
        ASSERT_EQ(l.status, YX_OK);
        ASSERT_EQ(l.pal.size(), 2u);
        EXPECT_TRUE(SameEntry(l.pal[0], 0, 0, 255));
        EXPECT_TRUE(SameEntry(l.pal[1], 255, 255, 0));
        EXPECT_EQ(l.rows[0][0], 0xF0);
        // palette information 0: black and white whatever the header holds
        WriteFile(P("two0.pcx"), MakePcx(5, 1, 1, 8, 1, 2, 0, {0, 0, 1, 1, 1, 0}, {0xC1, 0xF0, 0}));
        // Same bytes as two.pcx apart from the palette information field, so the difference in
        // colours can come from that field alone.
        const Loaded l0 = LoadOwn(P("two0.pcx"));
        ASSERT_EQ(l0.status, YX_OK);
        EXPECT_TRUE(SameEntry(l0.pal[0], 0, 0, 0));
        EXPECT_TRUE(SameEntry(l0.pal[1], 255, 255, 255));
    }
    // a run at the end of a plane line continues into the next: 0xC5 0x20
    // covers the last 2 bytes of the red line and 3 of the green one
    {
        // Decodes to 1 2 3, five times 0x20, 4 5, five times 6: 15 bytes for three plane lines of
        // 5. Red is 1 2 3 20 20, green 20 20 20 4 5 and blue 6 throughout (20 in hex). A decoder
        // that dropped the rest of a run at a line end would shift green and blue.
        std::vector<uint8_t> data = {1, 2, 3, 0xC5, 0x20, 4, 5, 0xC5, 6};
        WriteFile(P("cross.pcx"), MakePcx(5, 8, 3, 5, 1, 5, 1, {}, data));
        const Loaded l = LoadOwn(P("cross.pcx"));
        ASSERT_EQ(l.status, YX_OK);
        ASSERT_EQ(l.bits, 24);
        // The planes woven into pixels: the fourth pixel, for example, takes 0x20 from red, 4 from
        // green and 6 from blue.
        const uint8_t want[15] = {1, 0x20, 6, 2, 0x20, 6, 3, 0x20, 6, 0x20, 4, 6, 0x20, 5, 6};
        EXPECT_EQ(0, std::memcmp(l.rows[0].data(), want, 15));
    }
    // version 3: gray ramp; version 4 with three 1-bit planes: the primaries
    {
        // 0x1B is 00 01 10 11, the four pixel values in order. The ramp steps by 255 / 3 = 85, and
        // the 9, 9, 9 in the header palette must not show.
        WriteFile(P("v3.pcx"), MakePcx(3, 2, 1, 4, 1, 2, 1, {9, 9, 9}, {0x1B, 0}));
        const Loaded l = LoadOwn(P("v3.pcx"));
        ASSERT_EQ(l.status, YX_OK);
        ASSERT_EQ(l.pal.size(), 4u);
        EXPECT_TRUE(SameEntry(l.pal[1], 85, 85, 85));
        EXPECT_TRUE(SameEntry(l.pal[3], 255, 255, 255));
        // plane 0 (blue) 1000, plane 1 (green) 0100, plane 2 (red) 0010
        WriteFile(P("v4.pcx"), MakePcx(4, 1, 3, 4, 1, 2, 1, {}, {0x80, 0, 0x40, 0, 0x20, 0}));
        // Three planes load as a 4-bit bitmap in which plane p supplies bit p. The pixels are thus
        // 1, 2, 4 and 0, packed two to a byte as 0x12 0x40.
        const Loaded l4 = LoadOwn(P("v4.pcx"));
        ASSERT_EQ(l4.status, YX_OK);
        ASSERT_EQ(l4.pal.size(), 16u);
        EXPECT_TRUE(SameEntry(l4.pal[1], 0, 0, 255));
        EXPECT_TRUE(SameEntry(l4.pal[2], 0, 255, 0));
        EXPECT_TRUE(SameEntry(l4.pal[4], 255, 0, 0));
        EXPECT_EQ(l4.rows[0][0], 0x12);
        EXPECT_EQ(l4.rows[0][1], 0x40);
    }
}

TEST_F(Pcx, SavedRowsAndHeader) {
    // a 1-bit bitmap whose palette is white, black: written black, white with
    // the rows inverted
    RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, 16, 2, 1, ORDER_RGB, wb, TOP_LEFT, nullptr, 0), YX_OK);
    // 16 pixels need 2 bytes; the other 2 pad the row to the 4 bytes handed to Y_PutBitmapRow.
    uint8_t row[4] = {0x0F, 0x00, 0, 0};
    Y_AccessBitmap(&bmp);
    Y_PutBitmapRow(&bmp, row, 0, 4);
    Y_PutBitmapRow(&bmp, row, 1, 4);
    Y_ReleaseBitmap(&bmp);
    // 300 is 0x012C and does not fit one byte, so this also checks the high byte of the resolution
    // field. Unequal values reveal a swap of the two directions.
    bmp.nXResolution = 300;
    bmp.nYResolution = 200;
    ASSERT_EQ(Y_SaveBitmap(P("wb.pcx").c_str(), &bmp, FILE_PCX, 1, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    const std::vector<uint8_t> f = ReadFile(P("wb.pcx"));
    ASSERT_GE(f.size(), 128u);
    EXPECT_EQ(f[1], 5);
    EXPECT_EQ(f[3], 1);
    EXPECT_EQ(f[65], 1);
    EXPECT_EQ(f[66], 2);
    EXPECT_EQ(f[68], 1);
    EXPECT_EQ(f[12] | f[13] << 8, 300);
    EXPECT_EQ(f[14] | f[15] << 8, 200);
    const uint8_t pal[6] = {0, 0, 0, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(&f[16], pal, 6));
    // 0x0F inverted is 0xF0 (a single byte of 192 or more: 0xC1 0xF0), then 0xFF
    const std::vector<uint8_t> rows = {0xC1, 0xF0, 0xC1, 0xFF, 0xC1, 0xF0, 0xC1, 0xFF};
    // The comparison runs to the end of the file, so it also shows that nothing, such as a
    // 256-colour palette, follows the rows at 1 bit.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 128, f.end()), rows);
    // a 200-pixel gray row: runs stop at 63 bytes
    struct_YORL_Bitmap g;
    Y_InitBitmap(&g, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&g, ALLOC_MAPPED, 200, 1, 8, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    Y_FillBitmap(&g, 0x01000005u);
    ASSERT_EQ(Y_SaveBitmap(P("runs.pcx").c_str(), &g, FILE_PCX, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&g);
    const std::vector<uint8_t> r = ReadFile(P("runs.pcx"));
    // 200 = 3 * 63 + 11: three full runs 0xFF 5, then 0xCB 5 since 0xC0 + 11 is 0xCB. The closing
    // 12 marks the palette of 768 bytes.
    const std::vector<uint8_t> want = {0xFF, 5, 0xFF, 5, 0xFF, 5, 0xCB, 5, 12};
    ASSERT_EQ(r.size(), 128u + want.size() + 768);
    EXPECT_EQ(std::vector<uint8_t>(r.begin() + 128, r.begin() + 128 + want.size()), want);
    // beyond what the header can hold
    struct_YORL_Bitmap wide;
    Y_InitBitmap(&wide, 0, 0, 0);
    // xmax would be 39999, which fits an unsigned 16-bit field but lies above 32767, the largest
    // signed value. The save has to answer with a range error.
    ASSERT_EQ(Y_CreateBitmap(&wide, ALLOC_MAPPED, 40000, 1, 1, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    EXPECT_EQ(Y_SaveBitmap(P("wide.pcx").c_str(), &wide, FILE_PCX, 1, 0, nullptr), YX_ERR_RANGE);
    Y_FreeBitmap(&wide);
}

// Reads a little-endian value; at + 3 must lie inside f. The top byte is widened to uint32_t
// first, because shifting a promoted int by 24 could reach its sign bit.
uint32_t U32(const std::vector<uint8_t> &f, size_t at) { return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t{f[at + 3]} << 24; }

using DeleteProc = int (*)(FLTDELETEPAGEPARAMS *);
// Fetches the delete entry straight from the plug-in library. The handle is static, so the library
// is opened on the first call and stays loaded; a failed open or lookup gives nullptr.
DeleteProc DeleteEntry() {
    static void *lib = dlopen(YX_OUT_DIR "/yxfpcx.so", RTLD_NOW);
    return lib ? reinterpret_cast<DeleteProc>(dlsym(lib, "fltDeletePage")) : nullptr;
}
// Calls the entry point without a null test, so a test must first assert that DeleteEntry() found
// it. pszFile points into the caller's string, which outlives the call.
int DeletePage(const std::string &file, int page) {
    FLTDELETEPAGEPARAMS p{};
    p.pszFile = file.c_str();
    p.nPage = page;
    Y_GetDefaultSaveFileOption(&p.SaveOptions);
    return DeleteEntry()(&p);
}

// Answers the error status in place of a count when the file cannot be read, so a failed
// comparison prints the error code.
int PageCount(const std::string &file) {
    struct_file_information fi;
    const int status = Y_FileInfo(file.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr);
    return status == YX_OK ? fi.TotalPages : status;
}

TEST_F(Pcx, DcxPagesAddedReplacedInsertedAndDeleted) {
    ASSERT_NE(DeleteEntry(), nullptr);
    const std::string file = P("pages.dcx");
    std::remove(file.c_str());
    // three pages of different depths; each must read back as the same save
    // alone does
    struct Source {
        const char *ppm;
        int bits;
        struct_YORL_Bitmap bmp;
        // Path of the same bitmap saved as a single PCX at the same depth. Pages are compared with
        // this and not with the PPM, so that any colour change caused by saving at a lower depth
        // appears on both sides.
        std::string alone;
    } src[3] = {{"q16.ppm", 8, {}, {}}, {"src.ppm", 24, {}, {}}, {"q2.ppm", 1, {}, {}}};
    for (auto &s : src) {
        Y_InitBitmap(&s.bmp, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(P(s.ppm).c_str(), &s.bmp, 0, ORDER_BGR, nullptr, nullptr), YX_OK);
        s.alone = P(std::string("alone_") + s.ppm + ".pcx");
        ASSERT_EQ(Y_SaveBitmap(s.alone.c_str(), &s.bmp, FILE_PCX, s.bits, 0, nullptr), YX_OK);
    }
    struct_YORL_Bitmap &a = src[0].bmp, &b = src[1].bmp, &c = src[2].bmp;
    // a single PCX first: a second page moves it behind a 4100-byte directory
    ASSERT_EQ(Y_SaveBitmap(file.c_str(), &a, FILE_PCX, 8, 0, nullptr), YX_OK);
    // The size of the lone PCX gives the second offset: once page 1 has moved behind the
    // directory, page 2 starts at 4100 + firstSize.
    const size_t firstSize = ReadFile(file).size();
    ASSERT_EQ(Y_SaveFile(file.c_str(), &b, FILE_PCX, 24, 0, SAVE_APPEND_PAGE, nullptr, nullptr, nullptr), YX_OK);
    std::vector<uint8_t> f = ReadFile(file);
    ASSERT_GT(f.size(), 4100u);
    // The directory is the 4-byte DCX signature and 1024 offsets of 4 bytes, 4 + 4096 = 4100. Page
    // n has its offset at byte 4 * n, and a zero offset ends the list.
    EXPECT_EQ(U32(f, 0), 0x3ADE68B1u);
    EXPECT_EQ(U32(f, 4), 4100u);
    EXPECT_EQ(U32(f, 8), 4100u + firstSize);
    EXPECT_EQ(U32(f, 12), 0u);
    EXPECT_EQ(PageCount(file), 2);
    // a third page inserted before page 2
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.Flags |= SAVEFILEOPTION_INSERTPAGE;
    so.PageNumber = 2;
    ASSERT_EQ(Y_SaveFile(file.c_str(), &c, FILE_PCX, 1, 0, 0, nullptr, nullptr, &so), YX_OK);
    EXPECT_EQ(PageCount(file), 3);
    // Inserting c before page 2 pushes b back to page 3, so the file now reads a, c, b.
    const Source *order[] = {&src[0], &src[2], &src[1]};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        Img ref, got, magick;
        ASSERT_EQ(LoadImg(order[page - 1]->alone, ref), YX_OK);
        // All pages are loaded at 24 bits, so pages stored at 1, 8 and 24 bits can be compared in
        // one form.
        ASSERT_EQ(LoadImg(file, got, 24, page), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
        if (order[page - 1]->bits > 1) {
            // ImageMagick counts pages from 0, our loader from 1. The 1-bit page is left out
            // because ImageMagick reads such files in its own way.
            Sh("convert '" + file + "[" + std::to_string(page - 1) + "]' -depth 8 ppm:" + P("m.ppm"));
            ASSERT_TRUE(ReadPnm(P("m.ppm"), magick));
            EXPECT_TRUE(SameImage(magick, ref)) << "ImageMagick";
        }
    }
    // a page beyond the count reads as the last one, and says so
    struct_file_information fi;
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = 9;
    ASSERT_EQ(Y_FileInfo(file.c_str(), &fi, 0, &lo), YX_OK);
    EXPECT_EQ(fi.PageNumber, 3);
    // 24 bits identifies the page described as b, the last one, since the other two have 8 and 1.
    EXPECT_EQ(fi.BitsPerPixel, 24);
    // page 1 replaced: its offset points at the new image, the count stays
    so.Flags = (so.Flags & ~SAVEFILEOPTION_INSERTPAGE) | SAVEFILEOPTION_REPLACEPAGE;
    so.PageNumber = 1;
    // The new image goes to the end of the file, so its offset must equal the size the file had
    // before the save.
    const size_t before = ReadFile(file).size();
    ASSERT_EQ(Y_SaveFile(file.c_str(), &c, FILE_PCX, 1, 0, 0, nullptr, nullptr, &so), YX_OK);
    f = ReadFile(file);
    EXPECT_EQ(U32(f, 4), before);
    EXPECT_EQ(PageCount(file), 3);
    Img ref, got;
    ASSERT_EQ(LoadImg(src[2].alone, ref), YX_OK);
    ASSERT_EQ(LoadImg(file, got, 24, 1), YX_OK);
    EXPECT_TRUE(SameImage(got, ref));
    // page 2 deleted: two offsets left, the file keeps its size
    const uint32_t third = U32(f, 12);
    ASSERT_EQ(DeletePage(file, 2), YX_OK);
    const std::vector<uint8_t> after = ReadFile(file);
    EXPECT_EQ(after.size(), f.size());
    // Deleting moves the later offsets one place down: the one for page 3 goes from byte 12 to
    // byte 8 and a zero closes the list. Image data stays where it was.
    EXPECT_EQ(U32(after, 8), third);
    EXPECT_EQ(U32(after, 12), 0u);
    EXPECT_EQ(PageCount(file), 2);
    EXPECT_EQ(DeletePage(file, 3), YX_ERR_PAGE_NOT_FOUND);
    // The order of these calls matters. Two pages are left, so page 3 is not found; -1 is accepted
    // and takes one away; the remaining page can then no longer be deleted.
    EXPECT_EQ(DeletePage(file, -1), YX_OK);
    EXPECT_EQ(DeletePage(file, 1), -311); // the only page
    EXPECT_EQ(DeletePage(P("in-none.pcx"), 1), YX_ERR_OPEN);
    ASSERT_EQ(Y_SaveBitmap(P("single.pcx").c_str(), &a, FILE_PCX, 8, 0, nullptr), YX_OK);
    // A plain PCX has a single page as well and gets the same refusal as a DCX with one page left.
    EXPECT_EQ(DeletePage(P("single.pcx"), 1), -311);
    for (auto &s : src) Y_FreeBitmap(&s.bmp);
}

TEST_F(Pcx, ImageMagickDcxLoadsEveryPage) {
    Sh("convert " + P("q16.ppm") + " " + P("src.ppm") + " " + P("q2.ppm") + " " + P("im.dcx"));
    EXPECT_EQ(PageCount(P("im.dcx")), 3);
    const char *order[] = {"q16.ppm", "src.ppm", "q2.ppm"};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        Img ref, got;
        ASSERT_TRUE(ReadPnm(P(order[page - 1]), ref));
        // The pages are compared with the PPM sources themselves, since ImageMagick made the file
        // and our writer has had no part in it yet.
        ASSERT_EQ(LoadImg(P("im.dcx"), got, 24, page), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
    }
    // every page into a list, and the list saved again as a DCX file
    HBITMAPLIST list = nullptr;
    ASSERT_EQ(Y_LoadBitmapList(P("im.dcx").c_str(), &list, 0, ORDER_BGR, nullptr, nullptr), YX_OK);
    uint32_t count = 0;
    ASSERT_EQ(Y_GetBitmapListCount(list, &count), YX_OK);
    EXPECT_EQ(count, 3u);
    // Removes a leftover so that the list starts a new file and the count of 3 comes from this
    // save.
    std::remove(P("list.dcx").c_str());
    ASSERT_EQ(Y_SaveBitmapList(P("list.dcx").c_str(), list, FILE_PCX, 0, 0, nullptr), YX_OK);
    Y_DestroyBitmapList(list);
    EXPECT_EQ(PageCount(P("list.dcx")), 3);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        Img ref, got;
        ASSERT_TRUE(ReadPnm(P(order[page - 1]), ref));
        ASSERT_EQ(LoadImg(P("list.dcx"), got, 24, page), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
    }
    // a page appended to ImageMagick's file is read by ImageMagick
    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 20, 10);
    ASSERT_EQ(Y_SaveFile(P("im.dcx").c_str(), &bmp, FILE_PCX, 24, 0, SAVE_APPEND_PAGE, nullptr, nullptr, nullptr),
              YX_OK);
    Y_FreeBitmap(&bmp);
    Sh("identify " + P("im.dcx") + " > " + P("id.txt"));
    const std::vector<uint8_t> id = ReadFile(P("id.txt"));
    // identify prints one line per page: the three original pages and the appended one make 4.
    EXPECT_EQ(std::count(id.begin(), id.end(), '\n'), 4);
}

TEST_F(Pcx, PagesGoOnlyIntoPcxFilesOrNewOnes) {
    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 12, 7);
    // another format is left alone
    Sh("ppmtobmp " + P("src.ppm") + " > " + P("other.bmp") + " 2>/dev/null");
    // Kept to prove that a refused save leaves the file byte for byte as it was, not merely that
    // it reports an error.
    const std::vector<uint8_t> other = ReadFile(P("other.bmp"));
    EXPECT_EQ(Y_SaveFile(P("other.bmp").c_str(), &bmp, FILE_PCX, 24, 0, SAVE_APPEND_PAGE, nullptr, nullptr, nullptr),
              YX_ERR_FORMAT);
    EXPECT_EQ(ReadFile(P("other.bmp")), other);
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    WriteFile(P("text.pcx"), text);
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    // Asks for page 2 without the append flag, a second way to add a page that must refuse a
    // foreign file too.
    so.PageNumber = 2;
    EXPECT_EQ(Y_SaveFile(P("text.pcx").c_str(), &bmp, FILE_PCX, 24, 0, 0, nullptr, nullptr, &so), YX_ERR_FORMAT);
    EXPECT_EQ(ReadFile(P("text.pcx")), text);
    // missing or empty: made as a single PCX
    for (const char *name : {"missing.pcx", "empty.pcx"}) {
        SCOPED_TRACE(name);
        std::remove(P(name).c_str());
        if (std::string(name) == "empty.pcx") WriteFile(P(name), {});
        ASSERT_EQ(Y_SaveFile(P(name).c_str(), &bmp, FILE_PCX, 24, 0, SAVE_APPEND_PAGE, nullptr, nullptr, nullptr),
                  YX_OK);
        // 10 is the first byte of a plain PCX; a DCX would begin with 0xB1. Appending to nothing
        // must not create a directory.
        EXPECT_EQ(ReadFile(P(name))[0], 10);
        EXPECT_EQ(PageCount(P(name)), 1);
    }
    Y_FreeBitmap(&bmp);
}

TEST_F(Pcx, TruncatedAndLyingFiles) {
    Sh("ppmtopcx -24bit " + P("src.ppm") + " > " + P("full24.pcx") + " 2>/dev/null");
    Sh("ppmtopcx -8bit " + P("q200.ppm") + " > " + P("full8.pcx") + " 2>/dev/null");
    Sh("convert " + P("q16.ppm") + " " + P("src.ppm") + " " + P("full.dcx"));
    for (const char *name : {"full24.pcx", "full8.pcx", "full.dcx"}) {
        const std::vector<uint8_t> full = ReadFile(P(name));
        const bool dcx = std::string(name) == "full.dcx";
        // 3 and 100 end inside the 128-byte header, 128 leaves a header without data, and the
        // others cut into the data or, for the DCX, perhaps into the directory.
        for (size_t cut : {size_t{3}, size_t{100}, size_t{128}, full.size() / 10, full.size() / 2, full.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            WriteFile(P("cut.pcx"), std::vector<uint8_t>(full.begin(), full.begin() + cut));
            Img got;
            // Page 2 of the DCX lies behind page 1, so reaching it depends on the directory and on
            // an offset that the cut may have left past the end.
            const int status = LoadImg(P("cut.pcx"), got, 24, dcx ? 2 : 1);
            // cut inside the header or below the least coded size: refused;
            // otherwise the missing bytes read as 0
            EXPECT_TRUE(status == YX_OK || status == YX_ERR_FORMAT || status == YX_ERR_READ || status == YX_ERR_SEEK)
                << status;
            if (cut < 128) {
                EXPECT_NE(status, YX_OK);
            }
        }
    }
    // bombs: sizes that tiny files cannot hold, layouts that do not fit
    struct Bomb {
        const char *name;
        int bits, planes, w, h, bpl;
        // Status expected from Y_FileInfo; loading the same file must fail too, with whatever
        // code.
        int want;
    };
    const Bomb bombs[] = {
        {"32767 x 32767 at 24 bits", 8, 3, 32767, 32767, 32767, YX_ERR_FORMAT},
        {"16000 x 16000 at 24 bits in 200 bytes", 8, 3, 16000, 16000, 16000, YX_ERR_READ},
        {"plane line shorter than the width", 8, 1, 100, 2, 50, YX_ERR_FORMAT},
        {"zero bytes per line", 1, 1, 8, 2, 0, YX_ERR_FORMAT},
        {"negative bits per plane", -8, 1, 8, 2, 8, YX_ERR_FORMAT},
        {"eight 1-bit planes", 1, 8, 8, 2, 2, YX_ERR_FORMAT},
        {"four 8-bit planes", 8, 4, 8, 2, 8, YX_ERR_FORMAT},
    };
    for (const auto &b : bombs) {
        SCOPED_TRACE(b.name);
        // Each file has 200 bytes of data, at most 100 runs of 63 or 6300 decoded bytes, while
        // 16000 x 16000 at 24 bits needs 768,000,000. The reader has to notice this from the
        // sizes.
        WriteFile(P("bomb.pcx"), MakePcx(5, b.bits, b.planes, b.w, b.h, b.bpl, 1, {}, std::vector<uint8_t>(200, 0xC1)));
        struct_file_information fi;
        // the plug-in's own refusal comes through: -7 for rows the file cannot hold
        EXPECT_EQ(Y_FileInfo(P("bomb.pcx").c_str(), &fi, 0, nullptr), b.want);
        Img got;
        EXPECT_NE(LoadImg(P("bomb.pcx"), got), YX_OK);
    }
    // xmax below xmin
    std::vector<uint8_t> f = MakePcx(5, 8, 1, 4, 2, 4, 1, {}, std::vector<uint8_t>(800, 1));
    // xmin becomes 9 while xmax stays 3, so the width would come out as 3 - 9 + 1 = -5.
    f[4] = 9;
    WriteFile(P("neg.pcx"), f);
    Img got;
    EXPECT_NE(LoadImg(P("neg.pcx"), got), YX_OK);
    // DCX offsets past the end of the file
    std::vector<uint8_t> d(4100, 0);
    d[0] = 0xB1, d[1] = 0x68, d[2] = 0xDE, d[3] = 0x3A;
    // The first offset is 0x7FFFFFFF, low byte first, in a file of 4100 bytes. The signature is
    // right, so the refusal has to come from the offset.
    d[4] = 0xFF, d[5] = 0xFF, d[6] = 0xFF, d[7] = 0x7F;
    WriteFile(P("far.dcx"), d);
    EXPECT_NE(LoadImg(P("far.dcx"), got), YX_OK);
}

} // namespace
