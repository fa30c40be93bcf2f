// PNM plug-in: netpbm files of every form load pixel-exact (samples scaled by
// the maximum value), files we write are read pixel-exact by netpbm and
// ImageMagick, and lying or cut files fail cleanly.
#include "flt_test_util.h"

#include <cstring>

using namespace flttest;

namespace {

class Pnm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("pnm");
        Sh("convert -size 41x27 gradient:'#10e020-#f02080' -depth 8 -swirl 120 ppm:" + dir + "/src.ppm");
        Sh("ppmtopgm " + dir + "/src.ppm > " + dir + "/gray.pgm");
        Sh("pgmtopbm -threshold " + dir + "/gray.pgm > " + dir + "/bits.pbm 2>/dev/null");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
    void Make(const std::string &cmd) {
        std::string c = cmd;
        for (size_t at; (at = c.find("$D")) != std::string::npos;) c.replace(at, 2, dir);
        Sh(c);
    }
};
std::string Pnm::dir;

TEST_F(Pnm, NetpbmFilesOfEveryFormLoadPixelExact) {
    struct Case {
        const char *file, *make, *ref; // ref: the same image as 8-bit PGM/PPM
        int format, bits;
    };
    const Case cases[] = {
        {"plain.pbm", "pnmtopnm -plain $D/bits.pbm > $D/plain.pbm", "bits.pbm", FILE_PBM_ASCII, 1},
        {"raw.pbm", "cp $D/bits.pbm $D/raw.pbm", "bits.pbm", FILE_PBM_BINARY, 1},
        {"plain.pgm", "pnmtopnm -plain $D/gray.pgm > $D/plain.pgm", "gray.pgm", FILE_PGM_ASCII, 8},
        {"raw.pgm", "cp $D/gray.pgm $D/raw.pgm", "gray.pgm", FILE_PGM_BINARY, 8},
        {"plain.ppm", "pnmtopnm -plain $D/src.ppm > $D/plain.ppm", "src.ppm", FILE_PPM_ASCII, 24},
        {"raw.ppm", "cp $D/src.ppm $D/raw.ppm", "src.ppm", FILE_PPM_BINARY, 24},
        {"m15.pgm", "pnmdepth 15 $D/gray.pgm > $D/m15.pgm", "m15r.pgm", FILE_PGM_BINARY, 8},
        {"m15p.pgm", "pnmdepth 15 $D/gray.pgm | pnmtopnm -plain > $D/m15p.pgm", "m15r.pgm", FILE_PGM_ASCII, 8},
        {"m100.ppm", "pnmdepth 100 $D/src.ppm > $D/m100.ppm", "m100r.ppm", FILE_PPM_BINARY, 24},
        {"w.pgm", "pnmdepth 65535 $D/gray.pgm > $D/w.pgm", "gray.pgm", FILE_PGM_BINARY, 16},
        {"w.ppm", "pnmdepth 65535 $D/src.ppm > $D/w.ppm", "src.ppm", FILE_PPM_BINARY, 48},
        {"w1000.ppm", "pnmdepth 1000 $D/src.ppm > $D/w1000.ppm", "w1000r.ppm", FILE_PPM_BINARY, 48},
        {"rgb.pam", "pamtopam < $D/src.ppm > $D/rgb.pam", "src.ppm", FILE_PPM_BINARY, 24},
        {"gray.pam", "pamtopam < $D/gray.pgm > $D/gray.pam", "gray.pgm", FILE_PGM_BINARY, 8},
        {"bw.pam", "pamtopam < $D/bits.pbm > $D/bw.pam", "bits.pbm", FILE_PBM_BINARY, 1},
        {"rgba.pam", "pamstack $D/src.pam $D/alpha.pam -tupletype RGB_ALPHA > $D/rgba.pam", "src.ppm", FILE_PPM_BINARY, 32},
    };
    Make("pnmdepth 15 $D/gray.pgm | pnmdepth 255 > $D/m15r.pgm");
    Make("pnmdepth 100 $D/src.ppm | pnmdepth 255 > $D/m100r.ppm");
    Make("pnmdepth 1000 $D/src.ppm | pnmdepth 255 > $D/w1000r.ppm");
    Make("pamtopam < $D/src.ppm > $D/src.pam && pamtopam < $D/gray.pgm > $D/alpha.pam");
    Make("pamtopnm < $D/bits.pbm | pnmtopnm > /dev/null");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Make(c.make);
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(P(c.file).c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, c.format);
        EXPECT_EQ(fi.BitsPerPixel, c.bits);
        EXPECT_EQ(fi.ViewPerspective, TOP_LEFT);
        Img ref, got;
        const std::string refFile = P(std::string(c.ref) + ".ref.ppm");
        Sh("pamtopnm < " + P(c.ref) + " | pnmdepth 255 > " + refFile);
        ASSERT_TRUE(ReadPnm(refFile, ref));
        ASSERT_EQ(LoadImg(P(c.file), got), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
    }
    // 16-bit samples keep their precision
    Img wide, ref;
    Make("pnmdepth 65535 $D/src.ppm | pnmgamma 0.7 > $D/w16.ppm");
    ASSERT_TRUE(ReadPnm(P("w16.ppm"), ref));
    ASSERT_EQ(LoadImg(P("w16.ppm"), wide, 48), YX_OK);
    EXPECT_TRUE(SameImage(wide, ref));
}

TEST_F(Pnm, HeaderSeparatorsAndComments) {
    const char *headers[] = {"P5\n4 2\n255\n",        "P5 4  2\r\n255\n",       "P5\r\n4\r\n2\r\n255\n",
                             "P5\n# made by hand\n4 2\n255\n", "P5 4 2 255#tail\n",   "P5\t4\t2\t255 "};
    const uint8_t pixels[8] = {0, 50, 100, 150, 200, 250, 255, 1};
    for (const char *h : headers) {
        SCOPED_TRACE(h);
        std::vector<uint8_t> f(h, h + std::strlen(h));
        f.insert(f.end(), pixels, pixels + 8);
        WriteFile(P("h.pgm"), f);
        Img got;
        ASSERT_EQ(LoadImg(P("h.pgm"), got), YX_OK);
        ASSERT_EQ(got.w, 4);
        ASSERT_EQ(got.h, 2);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(got.v[3 * i], pixels[i]) << i;
    }
    // what netpbm says about the same files
    WriteFile(P("h.pgm"), std::vector<uint8_t>({'P', '5', ' ', '4', ' ', ' ', '2', '\r', '\n', '2', '5', '5', '\n',
                                                0, 50, 100, 150, 200, 250, 255, 1}));
    Sh("pnmfile " + P("h.pgm") + " | grep -q '4 by 2'");
    // a PGM whose maximum is 15 is not dark: 15 is white
    WriteFile(P("m.pgm"), std::vector<uint8_t>({'P', '2', ' ', '2', ' ', '2', ' ', '1', '5', '\n', '0', ' ', '7', ' ',
                                                '1', '5', ' ', '2', '0', '\n'}));
    Img got;
    ASSERT_EQ(LoadImg(P("m.pgm"), got), YX_OK);
    EXPECT_EQ(got.v[0], 0u);
    EXPECT_EQ(got.v[3], 119u);  // 7 * 255 / 15
    EXPECT_EQ(got.v[6], 255u);
    EXPECT_EQ(got.v[9], 255u);  // 20 is clamped to the maximum
    // not PNM, or broken headers
    const char *bad[] = {"P7 4 2 255\n", "P", "P5\n12x", "P5 0 2 255\n", "P5 4 2 0\n", "P5 4 2 70000\n"};
    for (const char *b : bad) {
        SCOPED_TRACE(b);
        WriteFile(P("bad.pgm"), std::vector<uint8_t>(b, b + std::strlen(b)));
        struct_file_information fi;
        EXPECT_EQ(Y_FileInfo(P("bad.pgm").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
    }
}

TEST_F(Pnm, FilesWeWriteAreReadPixelExact) {
    struct Case {
        int format, bits;
        const char *source, *magic;
    };
    const Case cases[] = {
        {FILE_PBM_ASCII, 1, "bits.pbm", "P1"}, {FILE_PBM_BINARY, 1, "bits.pbm", "P4"},
        {FILE_PGM_ASCII, 8, "gray.pgm", "P2"}, {FILE_PGM_BINARY, 8, "gray.pgm", "P5"},
        {FILE_PPM_ASCII, 24, "src.ppm", "P3"}, {FILE_PPM_BINARY, 24, "src.ppm", "P6"},
        {FILE_PPM_BINARY, 48, "src.ppm", "P6"}, {FILE_PGM_BINARY, 16, "gray.pgm", "P5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + "/" + std::to_string(c.bits));
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        const int loadBits = c.bits == 16 ? 16 : c.bits == 48 ? 48 : c.bits;
        ASSERT_EQ(Y_LoadBitmap(P(c.source).c_str(), &bmp, loadBits, c.bits == 16 ? ORDER_GRAY : ORDER_RGB, nullptr,
                               nullptr),
                  YX_OK);
        const std::string out = P("out" + std::to_string(c.format) + "_" + std::to_string(c.bits) + ".pnm");
        ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, c.format, c.bits, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        const std::vector<uint8_t> head = ReadFile(out);
        ASSERT_GE(head.size(), 2u);
        EXPECT_EQ(std::string(head.begin(), head.begin() + 2), c.magic);
        Sh("pnmfile " + out + " > " + P("info.txt"));
        const std::vector<uint8_t> info = ReadFile(P("info.txt"));
        const std::string text(info.begin(), info.end());
        if (c.bits == 8 || c.bits == 24) {
            EXPECT_NE(text.find("maxval 255"), std::string::npos) << text;
        }
        if (c.bits == 16 || c.bits == 48) {
            EXPECT_NE(text.find("maxval 65535"), std::string::npos) << text;
        }
        Img ref, viaNetpbm, viaMagick;
        Sh("pamtopnm < " + P(c.source) + " | pnmdepth 255 > " + P("r.ppm"));
        ASSERT_TRUE(ReadPnm(P("r.ppm"), ref));
        Sh("pamtopnm < " + out + " | pnmdepth 255 > " + P("n.ppm"));
        ASSERT_TRUE(ReadPnm(P("n.ppm"), viaNetpbm));
        EXPECT_TRUE(SameImage(viaNetpbm, ref)) << "netpbm";
        Sh("convert " + out + " -depth 8 ppm:" + P("m.ppm"));
        ASSERT_TRUE(ReadPnm(P("m.ppm"), viaMagick));
        EXPECT_TRUE(SameImage(viaMagick, ref)) << "convert";
    }
    // a 24-bit image whose brightest sample is 200 keeps maximum 255
    struct_YORL_Bitmap dim;
    MakeBitmap(dim, 5, 3);
    ASSERT_EQ(Y_FillBitmap(&dim, 0x00C8C8C8), YX_OK);
    ASSERT_EQ(Y_SaveBitmap(P("dim.ppm").c_str(), &dim, FILE_PPM_BINARY, 24, 0, nullptr), YX_OK);
    Y_FreeBitmap(&dim);
    Img d;
    ASSERT_TRUE(ReadPnm(P("dim.ppm"), d));
    EXPECT_EQ(d.maxval, 255u);
    EXPECT_EQ(d.v[0], 200u);
    // an 8-bit bitmap as PPM, and a bottom-left bitmap is written top row first
    struct_YORL_Bitmap bl;
    MakeBitmap(bl, 7, 4, BOTTOM_LEFT);
    EXPECT_EQ(Y_SaveFile(P("x.ppm").c_str(), &bl, FILE_PPM_BINARY, 8, 0, 0, nullptr, nullptr, nullptr), YX_ERR_BPP);
    ASSERT_EQ(Y_SaveBitmap(P("bl.ppm").c_str(), &bl, FILE_PPM_BINARY, 24, 0, nullptr), YX_OK);
    Img blImg;
    ASSERT_TRUE(ReadPnm(P("bl.ppm"), blImg));
    EXPECT_EQ(blImg.v[1], 255u); // green of stored row 3, the displayed top
    EXPECT_EQ(blImg.v[3 * 7 * 3 + 1], 0u);
    Y_FreeBitmap(&bl);
}

TEST_F(Pnm, TruncatedAndLyingFiles) {
    Make("pnmtopnm -plain $D/src.ppm > $D/t_plain.ppm && cp $D/src.ppm $D/t_raw.ppm && "
         "pnmdepth 65535 $D/gray.pgm > $D/t_wide.pgm && cp $D/bits.pbm $D/t_raw.pbm");
    for (const char *name : {"t_plain.ppm", "t_raw.ppm", "t_wide.pgm", "t_raw.pbm"}) {
        const std::vector<uint8_t> full = ReadFile(P(name));
        for (size_t cut : {full.size() / 10, full.size() / 2, size_t{15}, full.size() * 9 / 10}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            WriteFile(P("cut.pnm"), std::vector<uint8_t>(full.begin(), full.begin() + cut));
            Img got;
            const int status = LoadImg(P("cut.pnm"), got);
            EXPECT_TRUE(status == YX_ERR_FORMAT || status == YX_ERR_READ) << status;
        }
    }
    // bombs: huge sizes declared by tiny files
    for (const char *b : {"P6 2147483647 2147483647 255\n", "P5 99999999999999 1 255\n", "P6 20000 20000 255\nabc",
                          "P2 30000 30000 255\n1 2 3", "P7\nWIDTH 900000\nHEIGHT 900000\nDEPTH 4\nMAXVAL 255\nENDHDR\n"}) {
        SCOPED_TRACE(b);
        WriteFile(P("bomb.pnm"), std::vector<uint8_t>(b, b + std::strlen(b)));
        Img got;
        EXPECT_EQ(LoadImg(P("bomb.pnm"), got), YX_ERR_FORMAT);
    }
    // junk in a text raster
    WriteFile(P("junk.pgm"), std::vector<uint8_t>({'P', '2', ' ', '2', ' ', '1', ' ', '9', '\n', '1', ' ', 'x', '\n'}));
    Img got;
    EXPECT_EQ(LoadImg(P("junk.pgm"), got), YX_ERR_FORMAT);
}

// Rows that need no padding go to the engine, and from it to the file, many
// at a time past the buffers: the same pixels from a file, from a source that
// hands over at most 1000 bytes a read, and written back.
TEST_F(Pnm, UnpaddedRowsLoadWholeFromAnySource) {
    Make("convert -size 256x400 gradient:'#10e020-#f02080' -depth 8 -swirl 90 ppm:$D/u.ppm && "
         "ppmtopgm $D/u.ppm > $D/u.pgm");
    struct Sparing {
        static YFILE Open(const char *name, int flags, int perm, void *) { return Y_OsOpen(name, flags, perm); }
        static int Read(YFILE h, void *p, uint32_t n, void *) { return Y_OsRead(h, p, n < 1000 ? n : 1000); }
        static int Write(YFILE h, const void *p, uint32_t n, void *) { return Y_OsWrite(h, p, n); }
        static int32_t Seek(YFILE h, int32_t off, int origin, void *) { return Y_OsSeek(h, off, origin); }
        static int Close(YFILE h, void *) { return Y_OsClose(h); }
    };
    for (const char *name : {"u.ppm", "u.pgm"}) {
        SCOPED_TRACE(name);
        Img ref, got, spared;
        ASSERT_TRUE(ReadPnm(P(name), ref));
        ASSERT_EQ(LoadImg(P(name), got), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
        Y_RedirectIO(Sparing::Open, Sparing::Read, Sparing::Write, Sparing::Seek, Sparing::Close, nullptr);
        const int status = LoadImg(P(name), spared);
        Y_RedirectIO(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(status, YX_OK);
        EXPECT_TRUE(SameImage(spared, ref));
        // and written back many rows at a time
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(P(name).c_str(), &bmp, 24, ORDER_RGB, nullptr, nullptr), YX_OK);
        ASSERT_EQ(Y_SaveBitmap(P("uout.ppm").c_str(), &bmp, FILE_PPM_BINARY, 24, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        Img back;
        ASSERT_TRUE(ReadPnm(P("uout.ppm"), back));
        EXPECT_TRUE(SameImage(back, ref));
    }
}

} // namespace
