// Sun raster plug-in against netpbm and ImageMagick, both ways, and its
// header, run-length and truncation cases.
#include "pattern_util.h"

#include <cstring>

using namespace flttest;

namespace {

// Runs the Sun raster reader and writer through the public load and save calls and compares pixels
// with what outside command-line tools make of the same files. Test images are generated as PNM
// files in one temporary directory that the whole suite shares, and the tools turn them into
// raster files or back. Small files built by hand from Header cover layouts where exact bytes
// matter, and Rows brings the loaded result into top-down, unpadded form for comparison. The tools
// must be installed, as the tests run them through the shell.
class Ras : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir = new std::string(TempDir("ras")); }
    static void TearDownTestSuite() {
        std::system(("rm -rf '" + *dir + "'").c_str());
        delete dir;
    }
    static std::string *dir;
    std::string Path(const std::string &n) const { return *dir + "/" + n; }
};
std::string *Ras::dir = nullptr;

// One conversion to try; the tool text is a printf format that takes the input path first and the
// output path second.
struct Made {
    const char *name;
    int channels; // source image: 1 bitmap-levels, 1 gray, 3 colour
    bool pbm;
    int levels;
    const char *tool; // %s in, %s out
};

// Files made by outside writers load pixel for pixel as the source image.
TEST_F(Ras, FilesOfOutsideWritersLoadExactly) {
    // The few-level images give long runs and few colours, the others give the tools more varied
    // data. The case with half-transparent alpha is still compared with the opaque source, so
    // alpha must leave the colours alone.
    const Made cases[] = {
        {"pbm_std", 1, true, 2, "pnmtorast -standard %s > %s"},
        {"pbm_rle", 1, true, 2, "pnmtorast -rle %s > %s"},
        {"pgm_std", 1, false, 0, "pnmtorast -standard %s > %s"},
        {"pgm_rle", 1, false, 0, "pnmtorast -rle %s > %s"},
        {"ppm_few", 3, false, 3, "pnmtorast -standard %s > %s"},
        {"ppm_std", 3, false, 0, "pnmtorast -standard %s > %s"},
        {"ppm_rle", 3, false, 0, "pnmtorast -rle %s > %s"},
        {"ppm_rle_flat", 3, false, 2, "pnmtorast -rle %s > %s"},
        {"im_rgb", 3, false, 0, "convert %s sun:%s"},
        {"im_rgba", 3, false, 0, "convert %s -alpha set -channel A -evaluate set 50%% +channel sun:%s"},
        {"im_gray", 1, false, 0, "convert %s -type Grayscale sun:%s"},
        {"im_rle", 3, false, 0, "convert %s -compress RLE sun:%s"},
    };
    for (const Made &m : cases) {
        SCOPED_TRACE(m.name);
        // pnmtorast drops the last partial byte of 1-bit rows: whole bytes for it
        for (int w : m.pbm ? std::vector<int>{8, 32} : std::vector<int>{1, 7, 33}) {
            const Img src = PatternImg(w, 5, m.channels, m.levels);
            // The width is part of the name, so the sizes of one case do not overwrite each
            // other's files.
            const std::string in = Path(std::string(m.name) + std::to_string(w) + (m.pbm ? ".pbm" : ".pnm"));
            WritePnm(in, src, m.pbm);
            const std::string ras = in + ".ras";
            char cmd[512];
            std::snprintf(cmd, sizeof(cmd), m.tool, in.c_str(), ras.c_str());
            Sh(cmd);
            Img want, got;
            // The expected pixels come from the PNM file that the tool was given, not from the
            // generated image in memory.
            ASSERT_TRUE(ReadAnyPnm(in, want));
            ASSERT_EQ(LoadImg(ras, got), YX_OK) << "width " << w;
            EXPECT_TRUE(SameImage(got, want)) << "width " << w;
        }
    }
}

// What we write, rasttopnm and ImageMagick read as the source image.
TEST_F(Ras, OurFilesReadByOutsideReaders) {
    struct Case {
        const char *name;
        int channels;
        bool pbm;
        int bits;
    } cases[] = {{"bw", 1, true, 1}, {"gray", 1, false, 8}, {"rgb24", 3, false, 24}, {"rgb32", 3, false, 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both row orders in memory must give the same file picture, which checks that the writer
        // goes through TopDown rather than taking rows as stored.
        for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
            // A width of 13 makes padding matter: 8-bit rows grow from 13 to 14 bytes and 24-bit
            // rows from 39 to 40.
            const Img src = PatternImg(13, 6, c.channels, c.pbm ? 2 : 0);
            const std::string in = Path(std::string("src_") + c.name + (c.pbm ? ".pbm" : ".pnm"));
            WritePnm(in, src, c.pbm);
            struct_YORL_Bitmap bmp;
            ASSERT_EQ(LoadNative(in, bmp), YX_OK);
            // The loader picks the row order, so the bitmap is turned only when it differs from
            // the one under test.
            if (vp != bmp.nViewPerspective) {
                ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
            }
            const std::string out = Path(std::string("ours_") + c.name + std::to_string(vp) + ".ras");
            ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_RAS, c.bits, 0, nullptr), YX_OK);
            Y_FreeBitmap(&bmp);
            Img want, viaNetpbm, viaMagick;
            ASSERT_TRUE(ReadAnyPnm(in, want));
            Sh("rasttopnm " + out + " > " + out + ".pnm 2>/dev/null");
            ASSERT_TRUE(ReadAnyPnm(out + ".pnm", viaNetpbm));
            EXPECT_TRUE(SameImage(viaNetpbm, want)) << "rasttopnm, perspective " << vp;
            // The output format is named outright, gray or colour to suit the source, so that
            // ImageMagick does not choose it from the pixels.
            Sh("convert " + out + (c.channels == 1 ? " -colorspace Gray -depth 8 pgm:" : " -depth 8 ppm:") + out + ".im.pnm");
            ASSERT_TRUE(ReadAnyPnm(out + ".im.pnm", viaMagick));
            EXPECT_TRUE(SameImage(viaMagick, want)) << "ImageMagick, perspective " << vp;
        }
    }
}

// Builds the 32-byte header as eight big-endian words. The fifth word, the data length, stays 0,
// so these files do not tell the reader how many raster bytes follow.
std::vector<uint8_t> Header(uint32_t w, uint32_t h, uint32_t depth, uint32_t type, uint32_t mapType = 0,
                            uint32_t mapLength = 0) {
    std::vector<uint8_t> b(32, 0);
    // A width of 70000 is 0x00011170 and becomes the bytes 00 01 11 70.
    const uint32_t f[8] = {0x59A66A95u, w, h, depth, 0, type, mapType, mapLength};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) b[4 * i + k] = static_cast<uint8_t>(f[i] >> (24 - 8 * k));
    return b;
}

// Loads a file and returns its pixel bytes from the top row down without row padding. A failed
// load gives an empty vector, which then fails the comparison in the caller. The depth must be a
// real one, since 0 would copy no bytes.
std::vector<uint8_t> Rows(const std::string &path, int bits = 8) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    std::vector<uint8_t> all;
    if (Y_LoadBitmap(path.c_str(), &bmp, bits, ORDER_BGR, nullptr, nullptr) != YX_OK) return all;
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < bmp.nHeight; ++y) {
        // In a bottom-left bitmap of 2 rows, picture row 0 is stored as row 1.
        const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? bmp.nHeight - 1 - y : y;
        Y_GetBitmapRow(&bmp, row.data(), stored, static_cast<uint32_t>(row.size()));
        // Cuts the row to its pixels: 3 pixels at 8 bits keep 3 bytes, however long the stored
        // line is.
        all.insert(all.end(), row.begin(), row.begin() + (bmp.nWidth * bits + 7) / 8);
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return all;
}

TEST_F(Ras, HeaderAndRowLayout) {
    // the low 16 bits of the width count
    std::vector<uint8_t> b = Header(70000, 2, 8, 1);
    // 70000 less 65536 is 4464, so the data is sized for two rows of that width.
    b.resize(32 + 4464 * 2, 0x11);
    const std::string wide = Path("wide.ras");
    WriteFile(wide, b);
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(wide.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_RAS);
    EXPECT_EQ(fi.Width, 4464);
    EXPECT_EQ(fi.BitsPerPixel, 8);

    // 3 x 2 at 8 bits: exactly 6 data bytes means unpadded rows, 8 means padded
    b = Header(3, 2, 8, 1);
    const std::vector<uint8_t> six = {1, 2, 3, 4, 5, 6};
    // Both files start with the same header, so the number of bytes after it is the one thing that
    // tells the layouts apart.
    std::vector<uint8_t> f6 = b;
    f6.insert(f6.end(), six.begin(), six.end());
    WriteFile(Path("six.ras"), f6);
    EXPECT_EQ(Rows(Path("six.ras")), six);
    std::vector<uint8_t> f8 = b;
    f8.insert(f8.end(), {1, 2, 3, 0, 4, 5, 6, 0});
    WriteFile(Path("eight.ras"), f8);
    EXPECT_EQ(Rows(Path("eight.ras")), six);
    // without a map an 8-bit file is gray: index 200 reads as level 200
    std::vector<uint8_t> g = Header(1, 1, 8, 1);
    g.insert(g.end(), {200, 0});
    WriteFile(Path("gray.ras"), g);
    // Equal red, green and blue make the result independent of the colour order that Rows asks
    // for.
    EXPECT_EQ(Rows(Path("gray.ras"), 24), (std::vector<uint8_t>{200, 200, 200}));

    // run-length escapes: 80 00 is one 0x80, 80 03 41 four 0x41; runs cross rows
    std::vector<uint8_t> e = Header(4, 2, 8, 2);
    e.insert(e.end(), {0x80, 0x00, 0x80, 0x03, 0x41, 0x07, 0x08, 0x09});
    WriteFile(Path("esc.ras"), e);
    // The eight decoded bytes fill two rows of 4: the first ends after three 0x41 and the fourth
    // opens the second row.
    EXPECT_EQ(Rows(Path("esc.ras")), (std::vector<uint8_t>{0x80, 0x41, 0x41, 0x41, 0x41, 0x07, 0x08, 0x09}));
}

TEST_F(Ras, SavedHeaderFields) {
    struct_YORL_Bitmap bmp;
    const Img src = PatternImg(5, 3, 1);
    WritePnm(Path("g.pnm"), src);
    ASSERT_EQ(LoadNative(Path("g.pnm"), bmp), YX_OK);
    ASSERT_EQ(Y_SaveBitmap(Path("g4.ras").c_str(), &bmp, FILE_RAS, 4, 0, nullptr), YX_OK);
    // The writer checks the depth before it opens the file, so this refusal creates nothing.
    EXPECT_EQ(Y_SaveBitmap(Path("g16.ras").c_str(), &bmp, FILE_RAS, 16, 0, nullptr), YX_ERR_BPP);
    Y_FreeBitmap(&bmp);
    const std::vector<uint8_t> f = ReadFile(Path("g4.ras"));
    ASSERT_GE(f.size(), 32u);
    // The low half of the big-endian map length at byte 28 is enough, as 16 colours take at most
    // 48 bytes.
    const size_t map = f[30] << 8 | f[31]; // three bytes per colour of the converted palette
    EXPECT_TRUE(map > 0 && map <= 48 && map % 3 == 0) << map;
    // 5 pixels at 4 bits are 20 bits, hence 3 bytes, stored as 4; three rows make the 12 bytes
    // also expected in the length field.
    EXPECT_EQ(f.size(), 32u + map + 3u * 4u) << "rows of 3 bytes padded to 4";
    // The checks below read the last byte of a big-endian word, where small values sit.
    EXPECT_EQ(f[15], 4);
    EXPECT_EQ(f[19], 12) << "length field: the raster bytes";
    EXPECT_EQ(f[23], 1);
    EXPECT_EQ(f[27], 1);
}

// Cut anywhere, a file answers a status: -7 once the header is there.
TEST_F(Ras, TruncatedFiles) {
    const Img src = PatternImg(9, 4, 3);
    const std::string in = Path("t.pnm");
    WritePnm(in, src);
    for (const char *opt : {"-standard", "-rle"}) {
        SCOPED_TRACE(opt);
        const std::string ras = Path(std::string("t") + opt + ".ras");
        Sh(std::string("pnmtorast ") + opt + " " + in + " > " + ras + " 2>/dev/null");
        const size_t size = ReadFile(ras).size();
        // The cuts fall before the signature, inside the header, 8 bytes past it, halfway through
        // the file and one byte before its end.
        for (size_t n : {size_t{0}, size_t{29}, size_t{30}, size_t{31}, size_t{40}, size / 2, size - 1}) {
            const std::string cut = Truncated(ras, n);
            struct_YORL_Bitmap bmp;
            Y_InitBitmap(&bmp, 0, 0, 0);
            const int status = Y_LoadBitmap(cut.c_str(), &bmp, 24, ORDER_BGR, nullptr, nullptr);
            // once the signature is there, a cut header is a truncated file too
            EXPECT_EQ(status, n < 4 ? YX_ERR_FORMAT : YX_ERR_READ) << n << " bytes";
            // A load that wrongly succeeds is reported above, and its bitmap is still released.
            if (status == YX_OK) Y_FreeBitmap(&bmp);
        }
    }
}

} // namespace
