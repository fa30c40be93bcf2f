// PSD plug-in: ImageMagick's documents (PackBits and raw) load as ImageMagick
// reads them, ours are read pixel-exact by ImageMagick, and lying or cut
// files fail cleanly.
#include "flt_test_util.h"

#include <dlfcn.h>

#include <cstring>

using namespace flttest;

namespace {

// The source pictures are made once and shared by the tests, which put their own files into the
// same directory. The tests depend on the command line tools being installed.
class Psd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("psd");
        // A width of 45 is no multiple of 8, so 1-bit rows end in a partly used byte (five of its
        // bits), and the swirl keeps rows from being plain repeats.
        Sh("convert -size 45x29 gradient:'#ff2000-#0040ff' -depth 8 -swirl 90 ppm:" + dir + "/src.ppm");
        // 200 colours fit a 256-entry palette, so going through an indexed document need not lose
        // any.
        Sh("pnmquant 200 " + dir + "/src.ppm > " + dir + "/q200.ppm 2>/dev/null");
        Sh("ppmtopgm " + dir + "/src.ppm > " + dir + "/gray.pgm");
        Sh("ppmtopgm " + dir + "/src.ppm | pgmtopbm -threshold | pgmtoppm white > " + dir + "/bw.ppm 2>/dev/null");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
};
std::string Psd::dir;

// The document decoded by a numpy script of its own.
void Decode(const std::string &psd, const std::string &ppm) {
    // A reference that shares no code with the plug-in's reader or writer, so an error made alike
    // in both still shows up.
    Sh("/usr/bin/python3 " YX_SOURCE_DIR "/filters/raster/psd/tests/psd_decode.py '" + psd + "' '" + ppm + "'");
}

// Each document is checked twice: what Y_FileInfo reports about the file, then the loaded pixels
// against a reference decoded elsewhere.
TEST_F(Psd, ImageMagickDocumentsLoadAsImageMagickReadsThem) {
    const struct {
        const char *name, *options;
        int bits;
        bool rle;
        int loadBits; // what the comparison loads at
    } cases[] = {
        {"rgb.psd", "-compress RLE", 24, true, 24},
        {"rgbraw.psd", "", 24, false, 24},
        {"gray.psd", "-type grayscale -compress RLE", 8, true, 24},
        {"grayraw.psd", "-type grayscale", 8, false, 24},
        {"pal.psd", "-type palette -compress RLE", 8, true, 24},
        {"palraw.psd", "-type palette", 8, false, 24},
        {"cmyk.psd", "-colorspace cmyk -compress RLE", 24, true, 24},
        {"cmykraw.psd", "-colorspace cmyk", 24, false, 24},
        {"rgba.psd", "-alpha set -compress RLE", 32, true, 24},
        {"gray16.psd", "-depth 16 -type grayscale -compress RLE", 16, true, 48},
        {"rgb16raw.psd", "-depth 16", 48, false, 48},
    };
    // The bits column is the depth of the file, not of the load: the 16-bit gray document must
    // report 16 but is compared as 48-bit colour.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = P(c.name);
        const bool pal = std::strstr(c.options, "palette") != nullptr;
        Sh("convert " + P(pal ? "q200.ppm" : "src.ppm") + " " + c.options + " " + out);
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(out.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_PSD);
        EXPECT_EQ(fi.BitsPerPixel, c.bits);
        EXPECT_STREQ(fi.Compression, c.rle ? "Run Length" : "None");
        Img ref, got;
        if (pal || std::strstr(c.options, "cmyk")) {
            // this ImageMagick does not read back its own indexed documents,
            // and turns inks into colours its own way
            Decode(out, P("d.ppm"));
            ASSERT_TRUE(ReadPnm(P("d.ppm"), ref));
        } else {
            // The suffix [0] picks the first image ImageMagick finds in the document, the merged
            // picture, and alpha is switched off because the reference has three samples per
            // pixel.
            Sh("convert '" + out + "[0]' -alpha off -colorspace sRGB -depth " + (c.loadBits == 48 ? "16" : "8") +
               " ppm:" + P("m.ppm"));
            ASSERT_TRUE(ReadPnm(P("m.ppm"), ref));
        }
        ASSERT_EQ(LoadImg(out, got, c.loadBits), YX_OK);
        EXPECT_TRUE(SameImage(got, ref));
        // Plain RGB documents must also match the picture they came from, which catches a fault
        // that the converter's writer and reader would share. CMYK reports 24 bits too but has
        // been through a colour conversion, so it is left out.
        if (c.bits == 24 && !std::strstr(c.options, "cmyk")) {
            Img src;
            ASSERT_TRUE(ReadPnm(P("src.ppm"), src));
            EXPECT_TRUE(SameImage(got, src)) << "source";
        }
    }
}

// The reference is our own load of the input document, and each saved file is then judged by up to
// three readers: ImageMagick, the script and our loader.
TEST_F(Psd, DocumentsWeWriteAreReadPixelExactByImageMagick) {
    // sources reach the bitmap through ImageMagick files our PSD reader takes
    const struct {
        int bits;
        const char *source, *options;
    } cases[] = {{1, "bw.ppm", "-type grayscale"}, {8, "gray.pgm", "-type grayscale"},
                 {8, "q200.ppm", "-type palette"}, {24, "src.ppm", "-compress RLE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " " + c.source);
        Sh("convert " + P(c.source) + " " + c.options + " " + P("in.psd"));
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(P("in.psd").c_str(), &bmp, c.bits == 1 ? 8 : 0, ORDER_BGR, nullptr, nullptr), YX_OK);
        if (c.bits == 1) {
            // The picture holds only black and white, so the reduction to 1 bit loses nothing and
            // the result can still be compared with the reference loaded from the input.
            ASSERT_EQ(Y_ColorResBitmap(&bmp, &bmp, 1, 0, nullptr, nullptr, 0, nullptr, nullptr), YX_OK);
        }
        Img ref;
        ASSERT_EQ(LoadImg(P("in.psd"), ref), YX_OK);
        // The same picture is saved from both row orders. The writer has to put the top row first
        // either way, so a mistake there would show as an upside-down image in one of the two
        // rounds.
        for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
            if (bmp.nViewPerspective != vp) {
                ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
            }
            const std::string out = P("out" + std::to_string(c.bits) + "_" + std::to_string(vp) + ".psd");
            ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_PSD, c.bits, 0, nullptr), YX_OK);
            Img viaMagick, viaScript, back;
            // Compared as a std::string because != on the bare pointers would compare addresses,
            // not text. Indexed documents skip this reader and rely on the script.
            if (std::string(c.options) != "-type palette") {
                Sh("convert '" + out + "[0]' -colorspace sRGB -depth 8 ppm:" + P("m.ppm"));
                ASSERT_TRUE(ReadPnm(P("m.ppm"), viaMagick));
                EXPECT_TRUE(SameImage(viaMagick, ref)) << "convert";
            }
            Decode(out, P("d.ppm"));
            ASSERT_TRUE(ReadPnm(P("d.ppm"), viaScript));
            EXPECT_TRUE(SameImage(viaScript, ref)) << "script";
            ASSERT_EQ(LoadImg(out, back), YX_OK);
            EXPECT_TRUE(SameImage(back, ref)) << "our load";
            struct_file_information fi;
            ASSERT_EQ(Y_FileInfo(out.c_str(), &fi, 0, nullptr), YX_OK);
            EXPECT_EQ(fi.BitsPerPixel, c.bits);
        }
        Y_FreeBitmap(&bmp);
    }
}

uint32_t Be32(const std::vector<uint8_t> &f, size_t at) {
    // The first byte is widened before its shift, as a value of 128 or more shifted by 24 does not
    // fit an int. The caller must make sure that four bytes exist from the given position.
    return uint32_t{f[at]} << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3];
}

// A hand-made gray or bitmap document: header, empty sections but the given
// resources, raw rows.
std::vector<uint8_t> MakePsd(int version, int mode, int depth, int w, int h, const std::vector<uint8_t> &resources,
                             const std::vector<uint8_t> &rows) {
    // The fourteen bytes end with a channel count of 1, so the rows passed in are a single plane.
    // Nothing is checked against the sizes given, which lets callers build documents that
    // contradict themselves.
    std::vector<uint8_t> f = {'8', 'B', 'P', 'S', 0, static_cast<uint8_t>(version), 0, 0, 0, 0, 0, 0, 0, 1};
    // Appends the highest byte first: 258 gives 0, 0, 1, 2.
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<uint8_t>(v >> s));
    };
    be32(static_cast<uint32_t>(h));
    be32(static_cast<uint32_t>(w));
    f.push_back(0);
    f.push_back(static_cast<uint8_t>(depth));
    f.push_back(0);
    f.push_back(static_cast<uint8_t>(mode));
    // The colour table is always empty, which is what makes a mode 2 document from here an invalid
    // one.
    be32(0);
    be32(static_cast<uint32_t>(resources.size()));
    f.insert(f.end(), resources.begin(), resources.end());
    be32(0);
    // Compression 0: the rows follow as they are, with no table of counts.
    f.push_back(0);
    f.push_back(0);
    f.insert(f.end(), rows.begin(), rows.end());
    return f;
}

// The plug-in's own answer (the engine turns every refusal into -9).
int PluginInfo(const std::string &file) {
    // The library is opened on the first call and stays loaded for the rest of the run.
    static void *lib = dlopen(YX_OUT_DIR "/yxfpsd.so", RTLD_NOW);
    auto info = lib ? reinterpret_cast<FLTINFOPROC>(dlsym(lib, "fltInfo")) : nullptr;
    // A value apart from the status codes the tests expect, so a plug-in that failed to load is
    // not taken for a refusal.
    if (!info) return -999;
    struct_file_information fi{};
    FLTINFOPARAMS p{};
    p.pszFile = file.c_str();
    p.hFile = Y_RedirectedOpen(file.c_str(), 0x8000, 0x100);
    p.pFileInfo = &fi;
    Y_GetDefaultLoadFileOption(&p.LoadOptions);
    const int status = info(&p);
    Y_RedirectedClose(p.hFile);
    return status;
}

TEST_F(Psd, HandMadeDocumentsAndSavedBytes) {
    struct_file_information fi;
    // The eight data bytes fill 4 x 2 gray pixels exactly, so the version is the only thing wrong
    // here, and in the next document the mode.
    WriteFile(P("v2.psd"), MakePsd(2, 1, 8, 4, 2, {}, std::vector<uint8_t>(8, 1)));
    EXPECT_EQ(PluginInfo(P("v2.psd")), YX_ERR_FORMAT);
    WriteFile(P("lab.psd"), MakePsd(1, 9, 8, 4, 2, {}, std::vector<uint8_t>(8, 1)));
    EXPECT_EQ(PluginInfo(P("lab.psd")), -12);
    // resolution in pixels per centimetre: 118 is 299 dots per inch
    std::vector<uint8_t> res = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16,
                                0, 118, 0, 0, 0, 2, 0, 2, 0, 118, 0, 0, 0, 2, 0, 2};
    WriteFile(P("cm.psd"), MakePsd(1, 1, 8, 4, 2, res, std::vector<uint8_t>(8, 7)));
    ASSERT_EQ(Y_FileInfo(P("cm.psd").c_str(), &fi, 0, nullptr), YX_OK);
    // 118 x 2.54 is 299.72, and the fraction is dropped, not rounded.
    EXPECT_EQ(fi.XResolution, 299);
    EXPECT_EQ(fi.YResolution, 299);
    // a resource that runs past its section
    res[11] = 200;
    // The changed byte is the low one of the resource's length, which now claims 200 bytes where
    // 16 follow.
    WriteFile(P("badres.psd"), MakePsd(1, 1, 8, 4, 2, res, std::vector<uint8_t>(8, 7)));
    EXPECT_EQ(PluginInfo(P("badres.psd")), YX_ERR_READ);
    // bitmap mode: bit 1 is black
    WriteFile(P("bits.psd"), MakePsd(1, 0, 1, 8, 1, {}, {0xF0}));
    Img got;
    ASSERT_EQ(LoadImg(P("bits.psd"), got), YX_OK);
    // 0xF0 sets the four left pixels. The samples come three to a pixel, so index 21 is the first
    // sample of pixel 7, the last one, whose bit is clear.
    EXPECT_EQ(got.v[0], 0u);
    EXPECT_EQ(got.v[3 * 7], 255u);

    // 1-bit saves: entry 0 black is inverted in the file, entry 0 white is not
    for (bool whiteFirst : {false, true}) {
        SCOPED_TRACE(whiteFirst);
        RGBQUAD pal[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        if (whiteFirst) std::swap(pal[0], pal[1]);
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        // 200 pixels at 1 bit are 25 bytes; the row handed over below is 28, the next multiple of
        // four, and the last three must not reach the file.
        ASSERT_EQ(Y_CreateBitmap(&bmp, ALLOC_MAPPED, 200, 1, 1, ORDER_RGB, pal, TOP_LEFT, nullptr, 0), YX_OK);
        std::vector<uint8_t> row(28, 0);
        row[0] = 0x0F;
        Y_AccessBitmap(&bmp);
        Y_PutBitmapRow(&bmp, row.data(), 0, 28);
        Y_ReleaseBitmap(&bmp);
        bmp.nXResolution = 300;
        ASSERT_EQ(Y_SaveBitmap(P("one.psd").c_str(), &bmp, FILE_PSD, 1, 0, nullptr), YX_OK);
        Y_FreeBitmap(&bmp);
        const std::vector<uint8_t> f = ReadFile(P("one.psd"));
        // 68 bytes come before the row counts, then one 2-byte count and 4 coded bytes.
        ASSERT_EQ(f.size(), 74u);
        EXPECT_EQ(f[25], 0);                // bitmap mode
        EXPECT_EQ(Be32(f, 26), 0u);         // no colour data
        EXPECT_EQ(Be32(f, 30), 28u);        // resources
        EXPECT_EQ(Be32(f, 46), 300u << 16); // horizontal resolution
        const size_t rows = 26 + 4 + 4 + 28 + 4 + 2;
        // 25 bytes: one literal then a repeat of 24
        const uint8_t first = whiteFirst ? 0x0F : 0xF0, rest = whiteFirst ? 0x00 : 0xFF;
        // The count is 4. Control byte 0 means one literal byte, and 257 - n means a repeat of n,
        // so 233 stands for the 24 equal bytes. With black as entry 0 the row 0F 00 00 is stored
        // as F0 FF FF.
        const std::vector<uint8_t> want = {0, 4, 0, first, 257 - 24, rest};
        EXPECT_EQ(std::vector<uint8_t>(f.begin() + rows, f.end()), want);
    }
    // a row of 200 equal bytes: a repeat of 127 then one of 73
    struct_YORL_Bitmap g;
    Y_InitBitmap(&g, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&g, ALLOC_MAPPED, 200, 1, 8, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    Y_FillBitmap(&g, 0x01000009u);
    ASSERT_EQ(Y_SaveBitmap(P("runs.psd").c_str(), &g, FILE_PSD, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&g);
    const std::vector<uint8_t> f = ReadFile(P("runs.psd"));
    // 200 exceeds the longest repeat of 127, so it is split into 127 + 73, with control bytes 130
    // and 184. Only the end of the file is compared, which leaves header and palette out of this
    // check.
    const std::vector<uint8_t> tail = {0, 4, 257 - 127, 9, 257 - 73, 9};
    // Has to stop the test, since stepping back six bytes in a shorter vector would be undefined.
    ASSERT_GT(f.size(), tail.size());
    EXPECT_EQ(std::vector<uint8_t>(f.end() - 6, f.end()), tail);
}

TEST_F(Psd, TruncatedAndLyingFiles) {
    Sh("convert " + P("src.ppm") + " -compress RLE " + P("rle.psd"));
    Sh("convert " + P("src.ppm") + " " + P("raw.psd"));
    for (const char *name : {"rle.psd", "raw.psd"}) {
        const std::vector<uint8_t> full = ReadFile(P(name));
        // 20 ends inside the 26-byte header, 26 right behind it and 40 in the sections that
        // follow; the larger cuts are meant for the pixel data, down to a single lost byte.
        for (size_t cut : {size_t{20}, size_t{26}, size_t{40}, full.size() / 10, full.size() / 2, full.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            WriteFile(P("cut.psd"), std::vector<uint8_t>(full.begin(), full.begin() + cut));
            Img got;
            const int status = LoadImg(P("cut.psd"), got);
            // Either code is accepted, as the answer may depend on where the data stop; what must
            // not happen is a load that reports success.
            EXPECT_TRUE(status == YX_ERR_READ || status == YX_ERR_FORMAT) << status;
        }
    }
    const struct {
        const char *name;
        int mode, depth, w, h;
        size_t data;
    } bad[] = {
        {"4G x 4G", 1, 8, -1, -1, 100},
        {"30000 x 30000 in 100 bytes", 1, 8, 30000, 30000, 100},
        {"gray of 32-bit floats", 1, 32, 4, 4, 100},
        {"indexed without a colour table", 2, 8, 4, 4, 100},
        {"zero width", 1, 8, 0, 4, 100},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.name);
        WriteFile(P("bad.psd"), MakePsd(1, b.mode, b.depth, b.w, b.h, {}, std::vector<uint8_t>(b.data, 0)));
        struct_file_information fi;
        // Both entry points must refuse, whatever the code. The 30000 x 30000 document asks for
        // 900,000,000 bytes and has 100.
        EXPECT_LT(Y_FileInfo(P("bad.psd").c_str(), &fi, 0, nullptr), 0);
        Img got;
        EXPECT_LT(LoadImg(P("bad.psd"), got), 0);
    }
}

} // namespace
