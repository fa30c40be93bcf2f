// XWD plug-in against netpbm and ImageMagick both ways, header rules,
// bitmap orders and truncated files.
#include "pattern_util.h"

#include <cstring>

using namespace flttest;

namespace {

// Runs files through the library in both directions. The tests share one temporary directory, made
// before the first and removed after the last, so file names must not clash in a way that matters;
// within a test, loops overwrite their own files. The outside tools have to be installed.
class Xwd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir = new std::string(TempDir("xwd")); }
    static void TearDownTestSuite() {
        std::system(("rm -rf '" + *dir + "'").c_str());
        delete dir;
    }
    static std::string *dir;
    std::string Path(const std::string &n) const { return *dir + "/" + n; }
};
std::string *Xwd::dir = nullptr;

TEST_F(Xwd, FilesOfOutsideWritersLoadExactly) {
    // Each tool is a format string that takes the input path first and the output path second.
    struct Case {
        const char *name;
        int channels, levels;
        bool pbm;
        const char *tool;
    } cases[] = {
        {"gray", 1, 0, false, "pnmtoxwd %s > %s"},
        {"bits", 1, 2, true, "pnmtoxwd %s > %s"},
        {"pseudo8", 3, 3, false, "pnmtoxwd -pseudodepth 8 %s > %s"},
        // (pnmtoxwd -pseudodepth 4 writes rows shorter than its own bytes per line)
        {"direct", 3, 0, false, "pnmtoxwd -directcolor %s > %s"},
        {"magick24", 3, 0, false, "convert %s xwd:%s"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // None of these widths is a multiple of 4 or 8, so 8-bit rows need padding and 1-bit rows
        // end in a partly used byte.
        for (int w : {1, 6, 19}) {
            const Img src = PatternImg(w, 4, c.channels, c.levels);
            const std::string in = Path(std::string(c.name) + (c.pbm ? ".pbm" : ".pnm"));
            WritePnm(in, src, c.pbm);
            const std::string xwd = in + ".xwd";
            char cmd[512];
            std::snprintf(cmd, sizeof(cmd), c.tool, in.c_str(), xwd.c_str());
            Sh(std::string(cmd) + " 2>/dev/null");
            Img want, got;
            // The expected image is read back from the PNM file the tool was given, so both sides
            // start from the same stored samples.
            ASSERT_TRUE(ReadAnyPnm(in, want));
            ASSERT_EQ(LoadImg(xwd, got), YX_OK) << "width " << w;
            EXPECT_TRUE(SameImage(got, want)) << "width " << w;
        }
    }
}

TEST_F(Xwd, OurFilesReadByOutsideReaders) {
    struct Case {
        const char *name;
        int format, channels, bits;
        bool pbm;
        bool outside; // version 6: xwdtopnm takes 12-byte colour entries, ImageMagick none
    } cases[] = {
        {"v7_bw", FILE_XWD11, 1, 1, true, true},    {"v7_gray", FILE_XWD11, 1, 8, false, true},
        {"v7_rgb", FILE_XWD11, 3, 24, false, true}, {"v7_rgb32", FILE_XWD11, 3, 32, false, true},
        {"v6_gray", FILE_XWD10, 1, 8, false, false}, {"v6_bw", FILE_XWD10, 1, 1, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // At 1 bit, width 5 leaves a partly used byte and width 16 fills two bytes exactly.
        for (int w : {5, 16})
            for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
                const Img src = PatternImg(w, 3, c.channels, c.pbm ? 2 : 0);
                const std::string in = Path(std::string("src_") + c.name + (c.pbm ? ".pbm" : ".pnm"));
                WritePnm(in, src, c.pbm);
                struct_YORL_Bitmap bmp;
                ASSERT_EQ(LoadNative(in, bmp), YX_OK);
                // The bitmap is turned over in memory while the expected picture stays the same,
                // so a writer that ignored the row order would save it upside down.
                if (vp != bmp.nViewPerspective) {
                    ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
                }
                const std::string out = Path(std::string("ours_") + c.name + ".xwd");
                ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, c.format, c.bits, 0, nullptr), YX_OK);
                Y_FreeBitmap(&bmp);
                Img want, back, ours;
                ASSERT_TRUE(ReadAnyPnm(in, want));
                // Version 6 files are checked by our own loader alone.
                if (c.outside) {
                    Sh("xwdtopnm " + out + " > " + out + ".pnm 2>/dev/null");
                    ASSERT_TRUE(ReadAnyPnm(out + ".pnm", back));
                    EXPECT_TRUE(SameImage(back, want)) << "xwdtopnm, width " << w << " perspective " << vp;
                    Sh("convert " + out + " -depth 8 ppm:" + out + ".im.pnm");
                    ASSERT_TRUE(ReadAnyPnm(out + ".im.pnm", back));
                    EXPECT_TRUE(SameImage(back, want)) << "ImageMagick, width " << w << " perspective " << vp;
                }
                // Loading our own file back is checked in all cases, whether or not the outside
                // tools took part.
                ASSERT_EQ(LoadImg(out, ours), YX_OK);
                EXPECT_TRUE(SameImage(ours, want));
            }
    }
}

// A version 7 header of Z pixels with the given layout fields.
std::vector<uint8_t> V7(uint32_t w, uint32_t h, uint32_t depth, uint32_t bpp, uint32_t bpl, uint32_t vclass,
                        uint32_t colors = 0) {
    // The values follow the order of V7Field: Z format (2), byte order 0, bitmap unit 8, bit order
    // 1 and pad 8. Tests change single fields with Set.
    uint32_t f[25] = {100, 7, 2, depth, w, h, 0, 0, 8, 1, 8, bpp, bpl, vclass, 0, 0, 0, 8, colors, colors,
                      w, h, 0, 0, 0};
    // Red, green and blue masks, which the loader needs for pixels of more than 8 bits.
    if (bpp > 8) f[14] = 0xFF0000, f[15] = 0xFF00, f[16] = 0xFF;
    std::vector<uint8_t> b(100);
    // Header fields are big-endian: k = 0 stores the top byte.
    for (int i = 0; i < 25; ++i)
        for (int k = 0; k < 4; ++k) b[4 * i + k] = static_cast<uint8_t>(f[i] >> (24 - 8 * k));
    return b;
}
// Overwrites a field in place, so it also works after pixels were appended: field 10 is bytes 40
// to 43. The buffer must already hold the whole header.
void Set(std::vector<uint8_t> &b, int field, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[4 * field + k] = static_cast<uint8_t>(v >> (24 - 8 * k));
}

// Loads a file at the given depth and returns its rows top to bottom without padding. An empty
// result means the load failed, so comparing with expected bytes also catches that.
std::vector<uint8_t> Pixels(const std::string &path, int bits) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    std::vector<uint8_t> all;
    if (Y_LoadBitmap(path.c_str(), &bmp, bits, ORDER_BGR, nullptr, nullptr) != YX_OK) return all;
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < bmp.nHeight; ++y) {
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        // Rounds up to whole bytes: 8 pixels of 2 bits give 2 bytes, 1 pixel of 24 bits gives 3.
        all.insert(all.end(), row.begin(), row.begin() + (bmp.nWidth * bits + 7) / 8);
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return all;
}

TEST_F(Xwd, HeaderRulesAndBitOrders) {
    struct_file_information fi;
    // pad 24: recognised, but not loaded
    std::vector<uint8_t> b = V7(2, 1, 8, 8, 4, 0);
    // fltInfo does not look at the pad, while CheckHeader accepts 8, 16 and 32.
    Set(b, 10, 24);
    b.insert(b.end(), 4, 0x40);
    WriteFile(Path("pad24.xwd"), b);
    ASSERT_EQ(Y_FileInfo(Path("pad24.xwd").c_str(), &fi, 0, nullptr), YX_OK);
    Img img;
    EXPECT_EQ(LoadImg(Path("pad24.xwd"), img), YX_ERR_FORMAT);

    // depth 24 is reported as 32 bits, blue-green-red
    b = V7(1, 1, 24, 32, 4, 4);
    b.insert(b.end(), {0x00, 0x11, 0x22, 0x33}); // byte order 0: pixel 0x33221100
    WriteFile(Path("d24.xwd"), b);
    ASSERT_EQ(Y_FileInfo(Path("d24.xwd").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 32);
    EXPECT_EQ(fi.Order, ORDER_BGR);
    // The masks take red 0x22, green 0x11 and blue 0x00 out of 0x33221100, stored blue first.
    EXPECT_EQ(Pixels(Path("d24.xwd"), 24), (std::vector<uint8_t>{0x00, 0x11, 0x22}));
    // byte order 1, unit 32: the pixel's four bytes reversed
    Set(b, 7, 1);
    Set(b, 8, 32);
    WriteFile(Path("d24msb.xwd"), b);
    // Read as 0x00112233, the pixel has red 0x11, green 0x22 and blue 0x33.
    EXPECT_EQ(Pixels(Path("d24msb.xwd"), 24), (std::vector<uint8_t>{0x33, 0x22, 0x11}));

    // 1 bit, bit order 0: every byte's bits reversed
    b = V7(8, 1, 1, 1, 1, 0);
    // Byte order and bit order are now both 0, so no bytes are swapped and only the bits turn:
    // 0x01 becomes 0x80.
    Set(b, 9, 0);
    b.push_back(0x01);
    WriteFile(Path("lsb.xwd"), b);
    EXPECT_EQ(Pixels(Path("lsb.xwd"), 1), (std::vector<uint8_t>{0x80}));
    // byte order 0, bit order 1, unit 16: the bytes of each unit swapped
    b = V7(16, 1, 1, 1, 2, 0);
    Set(b, 8, 16);
    b.insert(b.end(), {0x0F, 0xA0});
    WriteFile(Path("unit16.xwd"), b);
    EXPECT_EQ(Pixels(Path("unit16.xwd"), 1), (std::vector<uint8_t>{0xA0, 0x0F}));

    // XY planes: the last plane gives each pixel's top bit; planes cut short are a short read
    b = V7(8, 1, 2, 2, 1, 0);
    Set(b, 2, 1); // XY pixmap
    b.push_back(0xF0);
    b.push_back(0xCC);
    WriteFile(Path("xy.xwd"), b);
    // 0xF0 gives the low bits and 0xCC the top bits, so the pixels are 3 3 1 1 2 2 0 0; packed two
    // bits each, that is 0xF5 0xA0.
    EXPECT_EQ(Pixels(Path("xy.xwd"), 2), (std::vector<uint8_t>{0xF5, 0xA0}));
    // Without its last byte the file has no second plane.
    b.pop_back();
    WriteFile(Path("xy_cut.xwd"), b);
    EXPECT_EQ(LoadImg(Path("xy_cut.xwd"), img), YX_ERR_READ);

    // version 6 of display type 4 without colour entries
    std::vector<uint8_t> v6(40, 0);
    // Header size, version, display type, planes, format (Z), width and height. The colour count
    // at byte 38 stays 0.
    const uint32_t f6[7] = {40, 6, 4, 8, 1, 2, 1};
    for (int i = 0; i < 7; ++i)
        for (int k = 0; k < 4; ++k) v6[4 * i + k] = static_cast<uint8_t>(f6[i] >> (24 - 8 * k));
    v6.insert(v6.end(), 4, 0);
    WriteFile(Path("v6t4.xwd"), v6);
    ASSERT_EQ(Y_FileInfo(Path("v6t4.xwd").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_XWD10);
    // Without colour entries a version 6 load picks a palette by display type, and 4 has none.
    EXPECT_EQ(LoadImg(Path("v6t4.xwd"), img), YX_ERR_FORMAT);
}

TEST_F(Xwd, SavedLayouts) {
    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 5, 2);
    ASSERT_EQ(Y_SaveBitmap(Path("s7.xwd").c_str(), &bmp, FILE_XWD11, 24, 0, nullptr), YX_OK);
    std::vector<uint8_t> f = ReadFile(Path("s7.xwd"));
    // Five pixels of 4 bytes make a 20-byte row, and no colour entries follow the 100 header
    // bytes.
    ASSERT_EQ(f.size(), 100u + 2 * 20);
    // The low byte of field n is at 4 * n + 3, so byte 15 belongs to field 3.
    EXPECT_EQ(f[15], 32);  // depth
    EXPECT_EQ(f[43], 32);  // pad, as the 32-bit rows are
    EXPECT_EQ(f[47], 32);  // bits per pixel
    EXPECT_EQ(f[51], 20);  // bytes per line
    // Second byte of the red mask 0x00FF0000.
    EXPECT_EQ(f[57], 0xFF);
    EXPECT_EQ(f[79], 0);   // no colours
    ASSERT_EQ(Y_SaveBitmap(Path("s6.xwd").c_str(), &bmp, FILE_XWD10, 4, 0, nullptr), YX_OK);
    f = ReadFile(Path("s6.xwd"));
    // Header, 16 colour entries of 8 bytes, then two rows: 5 pixels of 4 bits need 3 bytes and are
    // padded to 4.
    ASSERT_EQ(f.size(), 40u + 16 * 8 + 2 * 4); // data from 168
    // Low byte of the 16-bit colour count at byte 38.
    EXPECT_EQ(f[39], 16);
    // a format this plug-in cannot write is refused and writes nothing
    const std::string other = Path("other.xwd");
    EXPECT_EQ(Y_SaveBitmap(other.c_str(), &bmp, FILE_XWD, 24, 0, nullptr), YX_ERR_NOT_AVAILABLE);
    EXPECT_TRUE(ReadFile(other).empty());
    EXPECT_EQ(Y_SaveBitmap(other.c_str(), &bmp, FILE_XWD11, 2, 0, nullptr), YX_ERR_BPP);
    Y_FreeBitmap(&bmp);
}

TEST_F(Xwd, TruncatedFiles) {
    const Img src = PatternImg(11, 5, 3, 3);
    WritePnm(Path("t.pnm"), src);
    for (const char *opt : {"-pseudodepth 8", "-directcolor"}) {
        SCOPED_TRACE(opt);
        const std::string f = Path("t.xwd");
        Sh(std::string("pnmtoxwd ") + opt + " " + Path("t.pnm") + " > " + f + " 2>/dev/null");
        const size_t size = ReadFile(f).size();
        // The cuts fall inside the first 8 bytes, right after them, one byte short of the header,
        // right after its fixed fields, further on, halfway, and one byte before the end.
        for (size_t n : {size_t{4}, size_t{8}, size_t{99}, size_t{100}, size_t{120}, size / 2, size - 1}) {
            Img img;
            const int status = LoadImg(Truncated(f, n), img);
            // once the signature is there, a cut header is a truncated file too
            EXPECT_EQ(status, n < 8 ? YX_ERR_FORMAT : YX_ERR_READ) << n;
        }
    }
}

} // namespace
