// TIFF writing: pages saved through the engine are read back by libtiff's own
// tools (tiff2rgba for pixels, tiffdump for exact entries, tiffinfo -D for
// warnings, tiffsplit for page chains); the encoders' byte-level choices,
// page placement and the streaming save of compressed strips.
#include "flt_test_util.h"
#include "plugin_call.h"

#include <yx/yxkernel.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace flttest;

namespace {

// Drives the engine's Y_ calls against source pictures that the fixture generates once into g_dir,
// then inspects the files written. Tests load a source into a Bitmap, or paint one with
// GrayBitmap, pass it to Save, and judge the result in one of three ways: as text from a tool run
// through Out, as samples decoded by Rgba, or as raw bytes at the file's end. Page-order tests
// give each page its own gray so that Chain can read the order back as a list of numbers. Two
// tests bypass the engine and call the plug-in's entry points directly with hand-filled records.
std::string g_dir;

// Runs a shell command and returns its standard output. Standard error is captured when the
// command itself redirects it. The result is empty both when the tool prints nothing and when
// popen fails.
std::string Out(const std::string &cmd) {
    std::string s;
    FILE *f = popen(cmd.c_str(), "r");
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    pclose(f);
    return s;
}

std::string P(const std::string &name) { return g_dir + "/" + name; }

// Plain substring search in a tool's output. An expected entry may stop early: "10<" pins the
// count of values and leaves the values open, while a closing ">" pins them too.
bool Has(const std::string &dump, const std::string &entry) { return dump.find(entry) != std::string::npos; }

// Starts from the engine's defaults, so fields a test doesn't set keep usable values. Page counts
// from 1 here, whereas the PageNumber entry written to the file counts from 0.
_SAVEFILEOPTION Options(uint32_t flags = 0, int page = 1) {
    _SAVEFILEOPTION o;
    Y_GetDefaultSaveFileOption(&o);
    o.Flags = flags;
    o.PageNumber = page;
    return o;
}

// Palettes are kept as they are (the engine dithers to its fixed palette otherwise).
int Save(const std::string &path, struct_YORL_Bitmap &bmp, int format, int bits, uint32_t optFlags = 0,
         int page = 1, uint32_t reqFlags = 0, FILESAVECALLBACK cb = nullptr, void *ud = nullptr) {
    // Two separate sets of flags travel with a save: optFlags go into the option record and steer
    // the TIFF writer, for example 0x400 to replace a page; reqFlags go into the request itself,
    // for example SAVE_APPEND_PAGE.
    _SAVEFILEOPTION o = Options(optFlags, page);
    return Y_SaveFile(path.c_str(), &bmp, format, bits, 0, reqFlags | SAVE_OPTIMIZED_PALETTE, cb, ud, &o);
}

// Owns one engine bitmap for the length of a scope. The constructor initialises the record before
// anything is loaded, so the destructor has a defined record to free even when a load fails or
// never happens.
struct Bitmap {
    struct_YORL_Bitmap bm;
    Bitmap() { Y_InitBitmap(&bm, 0, 0, 0); }
    ~Bitmap() { Y_FreeBitmap(&bm); }
    int Load(const std::string &path, int bits = 0, int order = ORDER_BGR) {
        return Y_LoadBitmap(path.c_str(), &bm, bits, order, nullptr, nullptr);
    }
};

// The page as libtiff's RGBA interface decodes it (a later page cut out by tiffsplit).
Img Rgba(const std::string &tif, int page = 0) {
    Img img;
    std::string src = tif;
    if (page > 0) {
        // tiffsplit names its pieces with three letters, aaa, aab and so on, so page 1 (counted
        // from 0) is ".pg.aab.tif". Just the last letter is varied, which limits page to 25.
        Sh("tiffsplit " + tif + " " + tif + ".pg.");
        src = tif + ".pg.aa" + static_cast<char>('a' + page) + ".tif";
    }
    const std::string r = tif + ".rgba", p = tif + ".ppm";
    // The -n switch leaves out the alpha sample, so the PNM has three samples per pixel, which the
    // comparisons that index by 3 rely on.
    Sh("tiff2rgba -n " + src + " " + r + " && tifftopnm -quiet " + r + " > " + p);
    EXPECT_TRUE(ReadPnm(p, img)) << tif;
    return img;
}

Img Pnm(const std::string &path) {
    Img img;
    EXPECT_TRUE(ReadPnm(path, img)) << path;
    return img;
}

std::vector<uint8_t> FileBytes(const std::string &path) { return ReadFile(path); }

// The sources are made once and shared by all tests of the suite, so a test must write its output
// under names of its own. The main picture is two 37 x 23 tiles stacked, hence 37 x 46; the odd
// width leaves a lone last pixel in each row for chroma pairing.
class TifSave : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_dir = TempDir("tifsave");
        // colour, gray, palette, bi-level and 16-bit sources by netpbm
        Sh("cd " + g_dir +
           " && pamgradient black red blue white 37 23 | pamtopnm > grad.ppm"
           " && ppmpat -g2 -color=rgb:ff/40/10,rgb:10/90/f0 37 23 > pat.ppm"
           " && pnmcat -tb grad.ppm pat.ppm > rgb.ppm"
           " && ppmtopgm rgb.ppm > gray.pgm"
           " && pnmquant 200 rgb.ppm 2>/dev/null > q.ppm && ppmtogif q.ppm > pal.gif 2>/dev/null"
           " && pgmtopbm -threshold gray.pgm > bw.pbm && pnmdepth 255 bw.pbm > bw.pgm"
           " && pnmdepth 65535 rgb.ppm > rgb48.ppm && pnmdepth 65535 gray.pgm > gray16.pgm"
           " && pbmmake -white 1728 80 > fax.pbm && pnmpaste bw.pbm 100 5 fax.pbm > faxp.pbm"
           "");
    }
    // Removes the whole directory, including the helper files that Rgba, Pieces and the shell
    // lines leave beside each TIFF.
    static void TearDownTestSuite() { std::system(("rm -rf '" + g_dir + "'").c_str()); }
};

// ---- pixels: every compression written, read back by libtiff ----------------------
struct PixelCase {
    const char *name;
    const char *src;
    int format;
    int bits;
    // How strictly pixels are compared: kExact wants identical images; kCmyk allows a difference
    // of 1 from a computed conversion; kYcc allows up to 90, because colour is stored at half
    // width.
    enum { kExact, kYcc, kCmyk } check;
};

TEST_F(TifSave, EveryCompressionReadsBackThroughLibtiff) {
    const PixelCase cases[] = {
        {"rgb_none", "rgb.ppm", FILE_TIF, 24, PixelCase::kExact},
        {"rgb_lzw", "rgb.ppm", FILE_TIFLZW, 24, PixelCase::kExact},
        {"rgb_pb", "rgb.ppm", FILE_TIF_PACKBITS, 24, PixelCase::kExact},
        {"rgb_exif", "rgb.ppm", FILE_EXIF, 24, PixelCase::kExact},
        {"gray_none", "gray.pgm", FILE_TIF, 8, PixelCase::kExact},
        {"gray_lzw", "gray.pgm", FILE_TIFLZW, 8, PixelCase::kExact},
        {"pal_pb", "pal.gif", FILE_TIF_PACKBITS, 8, PixelCase::kExact},
        {"pal_lzw", "pal.gif", FILE_TIFLZW, 8, PixelCase::kExact},
        {"bw_none", "bw.pbm", FILE_TIF, 1, PixelCase::kExact},
        {"bw_pb", "bw.pbm", FILE_TIF_PACKBITS, 1, PixelCase::kExact},
        {"bw_mh", "bw.pbm", FILE_CCITT, 1, PixelCase::kExact},
        {"bw_g31", "bw.pbm", FILE_CCITT_GROUP3_1DIM, 1, PixelCase::kExact},
        {"bw_g32", "bw.pbm", FILE_CCITT_GROUP3_2DIM, 1, PixelCase::kExact},
        {"bw_g4", "bw.pbm", FILE_CCITT_GROUP4, 1, PixelCase::kExact},
        {"cmyk_none", "rgb.ppm", FILE_TIF_CMYK, 24, PixelCase::kCmyk},
        {"cmyk_lzw", "rgb.ppm", FILE_TIFLZW_CMYK, 24, PixelCase::kCmyk},
        {"cmyk_pb", "rgb.ppm", FILE_TIF_PACKBITS_CMYK, 24, PixelCase::kCmyk},
        {"ycc_none", "rgb.ppm", FILE_TIF_YCC, 24, PixelCase::kYcc},
        {"ycc_lzw", "rgb.ppm", FILE_TIFLZW_YCC, 24, PixelCase::kYcc},
        {"ycc_pb", "rgb.ppm", FILE_TIF_PACKBITS_YCC, 24, PixelCase::kYcc},
    };
    std::string all;
    for (const PixelCase &c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b;
        ASSERT_EQ(b.Load(P(c.src)), YX_OK);
        const std::string tif = P(std::string(c.name) + ".tif");
        ASSERT_EQ(Save(tif, b.bm, c.format, c.bits), YX_OK);
        // Every path is gathered so that one tiffinfo run after the loop can look at all the files
        // together.
        all += " " + tif;
        const Img got = Rgba(tif);
        const std::string src = c.src;
        // ReadPnm takes neither of these two sources as they are needed: the GIF is compared with
        // the quantised PPM it was made from, and the bi-level page with its copy of depth 255,
        // matching the 0 and 255 that the RGBA decoding yields.
        const Img want = Pnm(P(src == "pal.gif" ? "q.ppm" : src == "bw.pbm" ? "bw.pgm" : src));
        if (c.check == PixelCase::kExact) {
            EXPECT_TRUE(SameImage(want, got));
            continue;
        }
        // The sizes must agree before the loop, since both images are indexed with the wanted
        // width and height.
        ASSERT_EQ(got.w, want.w);
        ASSERT_EQ(got.h, want.h);
        int worst = 0;
        for (int y = 0; y < want.h; ++y)
            for (int x = 0; x < want.w; ++x) {
                const uint32_t *s = &want.v[(static_cast<size_t>(y) * want.w + x) * 3];
                const uint32_t *g = &got.v[(static_cast<size_t>(y) * got.w + x) * 3];
                for (int k = 0; k < 3; ++k) {
                    int expect = static_cast<int>(s[k]);
                    if (c.check == PixelCase::kCmyk) {
                        // libtiff: (255 - sample) x (255 - K) / 255 of what we stored
                        const int K = 255 - static_cast<int>(std::max({s[0], s[1], s[2]}));
                        // Going back does not restore the source: for (200, 100, 50) green becomes
                        // (255 - 100) x 200 / 255 = 121 and blue 105 x 200 / 255 = 82, while the
                        // brightest channel returns as 200. So the check compares with this
                        // formula and not with the source pixel.
                        expect = (255 - (255 - static_cast<int>(s[k]) - K)) * (255 - K) / 255;
                    }
                    // Just the largest deviation is kept, which gives one verdict per file instead
                    // of a failure for each pixel.
                    worst = std::max(worst, std::abs(expect - static_cast<int>(g[k])));
                }
            }
        // subsampled chroma moves colours of neighbouring pixels towards each other
        EXPECT_LE(worst, c.check == PixelCase::kCmyk ? 1 : 90);
    }
    // The order of redirections matters: standard error is first tied to the pipe, then standard
    // output is thrown away. What remains is warnings and errors alone, and a good file leaves
    // nothing.
    const std::string warn = Out("tiffinfo -D" + all + " 2>&1 >/dev/null");
    EXPECT_EQ(warn, "");
    // the same picture under each compression: tiffcmp finds nothing but the compression apart
    const std::pair<const char *, const char *> same[] = {
        {"rgb_none", "rgb_lzw"}, {"rgb_none", "rgb_pb"},  {"gray_none", "gray_lzw"}, {"pal_pb", "pal_lzw"},
        {"bw_none", "bw_pb"},    {"bw_mh", "bw_g31"},     {"bw_mh", "bw_g32"},       {"bw_mh", "bw_g4"},
        {"cmyk_none", "cmyk_lzw"}, {"ycc_none", "ycc_pb"},
    };
    for (const auto &[a, b] : same) {
        // Lines about Compression and FillOrder are filtered out because the pairs are meant to
        // differ there; any other line means that a tag or a pixel differs.
        const std::string diff = Out("tiffcmp " + P(std::string(a) + ".tif") + " " + P(std::string(b) + ".tif") +
                                     " 2>&1 | grep -v '^Compression:\\|^FillOrder:'");
        EXPECT_EQ(diff, "") << a << " vs " << b;
    }
}

TEST_F(TifSave, TwelveBitGrayIsPackedHighBitsFirst) {
    Bitmap b;
    ASSERT_EQ(b.Load(P("gray16.pgm"), 0, ORDER_GRAY), YX_OK);
    const std::string tif = P("gray12.tif");
    // The source has 16 bits per sample, so this save also reduces the depth; the expected values
    // below are the upper 12 bits.
    ASSERT_EQ(Save(tif, b.bm, FILE_TIF, 12), YX_OK);
    EXPECT_TRUE(Has(Out("tiffdump " + tif), "BitsPerSample (258) SHORT (3) 1<12>"));
    // the strips as stored (no reader takes 12-bit gray to PNM): samples high bits first
    const std::string out = Out("tiffinfo -d " + tif + " 2>/dev/null");
    // The dump of a strip starts behind this heading, which is 9 characters long with its line
    // break; that is the 9 added to the position below.
    const size_t at = out.find("Strip 0:\n");
    ASSERT_NE(at, std::string::npos) << out;
    std::vector<uint32_t> bytes;
    // Collects the first six pairs of hex digits, which hold four samples. The extra step after a
    // match skips the second digit of the pair, so it isn't taken as the start of another.
    for (size_t i = at + 9; bytes.size() < 6 && i + 2 < out.size(); ++i)
        if (isxdigit(out[i]) && isxdigit(out[i + 1])) bytes.push_back(std::stoul(out.substr(i, 2), nullptr, 16)), ++i;
    const Img src = Pnm(P("gray16.pgm"));
    ASSERT_EQ(bytes.size(), 6u);
    for (int k = 0; k < 2; ++k) {
        // Two 12-bit samples fill three bytes. With a = 0xABC and b = 0x123 the bytes are 0xAB,
        // 0xC1 and 0x23: the middle one takes the low four bits of a and the high four of b.
        const uint32_t a = src.v[2 * k] >> 4, b = src.v[2 * k + 1] >> 4;
        EXPECT_EQ(bytes[3 * k], a >> 4);
        EXPECT_EQ(bytes[3 * k + 1], ((a & 0xF) << 4) | (b >> 8));
        EXPECT_EQ(bytes[3 * k + 2], b & 0xFF);
    }
    // our reader takes them back
    Bitmap back;
    ASSERT_EQ(back.Load(tif, 0, ORDER_GRAY), YX_OK);
    EXPECT_EQ(back.bm.nBitsPerPixel, 12);
}

TEST_F(TifSave, DeepPagesLoadBackWithTheirSamples) {
    // 16-bit gray and 48-bit colour, both byte orders; our own reader and libtiff agree
    for (uint32_t opt : {0u, 0x40000u}) {
        for (const char *src : {"gray16.pgm", "rgb48.ppm"}) {
            SCOPED_TRACE(std::string(src) + (opt ? " big-endian" : ""));
            Bitmap b;
            // Gray is requested explicitly so that the 16-bit depth survives the load; the
            // assertion on the depth below guards this, since a page reduced to 8 bits would not
            // test deep samples at all.
            ASSERT_EQ(b.Load(P(src), 0, std::string(src) == "gray16.pgm" ? ORDER_GRAY : ORDER_BGR), YX_OK);
            const int bits = b.bm.nBitsPerPixel;
            ASSERT_TRUE(bits == 16 || bits == 48) << bits;
            const std::string tif = P(std::string("deep_") + src + (opt ? ".mm" : ".ii") + ".tif");
            ASSERT_EQ(Save(tif, b.bm, FILE_TIFLZW, bits, opt), YX_OK);
            Sh("tifftopnm -quiet " + tif + " > " + tif + ".pnm");
            const Img got = Pnm(tif + ".pnm"), want = Pnm(P(src));
            // The maximum is checked apart from the pixels, so an image brought down to 8 bits
            // can't pass for a deep one.
            EXPECT_EQ(got.maxval, 65535u);
            EXPECT_TRUE(SameImage(want, got));
            EXPECT_EQ(Out("tiffinfo -D " + tif + " 2>&1 >/dev/null"), "");
        }
    }
}

// ---- exact entries ------------------------------------------------------------------
void GrayBitmap(struct_YORL_Bitmap &bm, int w, int h, const std::function<uint8_t(int, int)> &px) {
    Y_InitBitmap(&bm, 0, 0, 0);
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    ASSERT_EQ(Y_CreateBitmap(&bm, ALLOC_MAPPED, w, h, 8, ORDER_BGR, pal, TOP_LEFT, nullptr, 0), YX_OK);
    // The row has the bitmap's own line length, which may exceed w; bytes behind the last pixel
    // stay 0. Rows are written between the access and release calls.
    std::vector<uint8_t> row(static_cast<size_t>(bm.nBytesPerLine));
    Y_AccessBitmap(&bm);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) row[x] = px(x, y);
        Y_PutBitmapRow(&bm, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    Y_ReleaseBitmap(&bm);
}


TEST_F(TifSave, StripLayoutFollowsTheRowSize) {
    // Each case pins how rows are grouped. Rows of 100 bytes go 81 to a strip: 8100 bytes, then
    // 1900 for the remaining 19 rows. The 10 x 10 page gets a strip for each row, the 20 PackBits
    // rows go 7, 7 and 6, and LZW puts its 40 rows in one strip.
    struct Case {
        int w, h, format;
        std::vector<std::string> entries;
    } cases[] = {
        {100, 100, FILE_TIF, {"RowsPerStrip (278) LONG (4) 1<81>", "StripByteCounts (279) LONG (4) 2<8100 1900>"}},
        {10, 10, FILE_TIF, {"RowsPerStrip (278) LONG (4) 1<1>", "StripOffsets (273) LONG (4) 10<"}},
        {1000, 20, FILE_TIF_PACKBITS, {"RowsPerStrip (278) LONG (4) 1<7>", "StripByteCounts (279) LONG (4) 3<"}},
        {50, 40, FILE_TIFLZW, {"RowsPerStrip (278) LONG (4) 1<40>", "Compression (259) SHORT (3) 1<5>"}},
    };
    std::string files;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Bitmap b;
        GrayBitmap(b.bm, c.w, c.h, [](int x, int y) { return uint8_t((x / 7 + y) & 0xFF); });
        // The name is built from the width alone, so each case needs a width of its own; a
        // repeated one would overwrite the earlier file.
        const std::string tif = P("layout" + std::to_string(c.w) + ".tif");
        ASSERT_EQ(Save(tif, b.bm, c.format, 8), YX_OK);
        files += " " + tif;
        const std::string d = Out("tiffdump " + tif);
        for (const std::string &e : c.entries) EXPECT_TRUE(Has(d, e)) << e << "\n" << d;
        // a gray palette becomes a colour map, each byte times 256
        EXPECT_TRUE(Has(d, "Colormap (320) SHORT (3) 768<0 256 512")) << d;
        // Photometric 3 is a palette picture: although the colours are grays, the page is stored
        // as indices with a map.
        EXPECT_TRUE(Has(d, "Photometric (262) SHORT (3) 1<3>")) << d;
        EXPECT_TRUE(Has(d, "SubFileType (254) LONG (4) 1<2>")) << d;
        EXPECT_TRUE(Has(d, "PageNumber (297) SHORT (3) 2<0 0>")) << d;
    }
    EXPECT_EQ(Out("tiffinfo -D" + files + " 2>&1 >/dev/null"), "");
}

// Checks here read backwards from the end of the file, which holds because the strip data is
// written last, behind the directory.
TEST_F(TifSave, EncodersMakeTheirDocumentedBytes) {
    // LZW of one byte: Clear, the byte, end: 3 x 9 bits in 4 bytes
    {
        Bitmap b;
        GrayBitmap(b.bm, 1, 1, [](int, int) { return uint8_t(0x41); });
        const std::string tif = P("lzw1.tif");
        ASSERT_EQ(Save(tif, b.bm, FILE_TIFLZW, 8), YX_OK);
        EXPECT_TRUE(Has(Out("tiffdump " + tif), "StripByteCounts (279) LONG (4) 1<4>"));
        const auto f = FileBytes(tif);
        // The codes are 256 (Clear), 65 and 257 (end), each 9 bits wide. That makes 27 bits, and
        // five zero bits fill the fourth byte.
        const uint8_t want[4] = {0x80, 0x10, 0x60, 0x20}; // 100000000 001000001 100000001 + padding
        EXPECT_EQ(0, std::memcmp(f.data() + f.size() - 4, want, 4));
    }
    // PackBits of 300 equal bytes: repeats of 128, 128 and 44; of 7 7 9 one literal
    {
        Bitmap b;
        GrayBitmap(b.bm, 300, 1, [](int, int) { return uint8_t(9); });
        const std::string tif = P("pb300.tif");
        ASSERT_EQ(Save(tif, b.bm, FILE_TIF_PACKBITS, 8), YX_OK);
        const auto f = FileBytes(tif);
        // A repeat header n stands for 257 - n copies: 0x81 is 129, so 128 copies, and 0xD5 is
        // 213, so 44. 128 + 128 + 44 makes the 300 bytes.
        const uint8_t want[6] = {0x81, 9, 0x81, 9, 0xD5, 9};
        ASSERT_GE(f.size(), 6u);
        EXPECT_EQ(0, std::memcmp(f.data() + f.size() - 6, want, 6));
        Bitmap c;
        const uint8_t v[4] = {7, 7, 9, 7};
        GrayBitmap(c.bm, 4, 1, [&](int x, int) { return v[x]; });
        ASSERT_EQ(Save(P("pb779.tif"), c.bm, FILE_TIF_PACKBITS, 8), YX_OK);
        const auto g = FileBytes(P("pb779.tif"));
        // The header 3 announces 3 + 1 = 4 literal bytes. The two equal bytes at the start do not
        // become a repeat of their own.
        const uint8_t lit[5] = {3, 7, 7, 9, 7};
        EXPECT_EQ(0, std::memcmp(g.data() + g.size() - 5, lit, 5));
    }
    // LZW strips equal libtiff's own coding of the same rows, Clears included
    {
        // The -r value far exceeds the picture's 368 rows, so tiffcp puts everything in one strip.
        // The lambda below reads just the first offset and count, and both files therefore have to
        // hold the picture in a single strip.
        Sh("cd " + g_dir + " && pnmscale 8 rgb.ppm > big.ppm && pnmtotiff -none big.ppm > big_ref.tif 2>/dev/null"
           " && tiffcp -c lzw -r 100000 big_ref.tif big_lzw_ref.tif");
        Bitmap b;
        ASSERT_EQ(b.Load(P("big.ppm")), YX_OK);
        ASSERT_EQ(Save(P("big_lzw.tif"), b.bm, FILE_TIFLZW, 24), YX_OK);
        auto strip = [](const std::string &f) {
            const std::string d = Out("tiffdump " + f);
            // Finds the entry by its name and tag number, then reads the first number behind the
            // next "<". A missing entry gives 0, which ends up as an empty strip.
            auto num = [&](const std::string &key) {
                const size_t at = d.find(key);
                return at == std::string::npos ? 0ul : std::stoul(d.substr(d.find('<', at) + 1));
            };
            const auto bytes = ReadFile(f);
            const size_t off = num("StripOffsets (273)"), n = num("StripByteCounts (279)");
            // A range that runs past the file gives an empty vector instead of reading outside the
            // buffer. Two empty strips would compare equal, so the size is checked separately
            // before the comparison.
            return off + n <= bytes.size() ? std::vector<uint8_t>(bytes.begin() + off, bytes.begin() + off + n)
                                           : std::vector<uint8_t>{};
        };
        const auto mine = strip(P("big_lzw.tif")), ref = strip(P("big_lzw_ref.tif"));
        EXPECT_GT(mine.size(), 0u);
        EXPECT_TRUE(mine == ref) << mine.size() << " vs " << ref.size();
    }
}

TEST_F(TifSave, TagsOfEachPageKind) {
    // Each case lists entries that must appear and words that must not. The first two cases belong
    // together: they store the same page with and without reversed bits, and the end of the test
    // finds them as tags0 and tags1, so new cases go behind them.
    struct Case {
        const char *src;
        int format, bits;
        uint32_t opt;
        std::vector<std::string> has, hasNot;
    } cases[] = {
        {"bw.pbm", FILE_TIF, 1, 0x1, {"FillOrder (266) SHORT (3) 1<2>"}, {}},
        {"bw.pbm", FILE_TIF, 1, 0, {}, {"FillOrder"}},
        {"bw.pbm", FILE_CCITT_GROUP3_2DIM, 1, 0,
         {"Compression (259) SHORT (3) 1<3>", "Group3Options (292) LONG (4) 1<5>",
          "FillOrder (266) SHORT (3) 1<1>", "Photometric (262) SHORT (3) 1<0>",
          "StripOffsets (273) LONG (4) 1<"},
         {}},
        {"bw.pbm", FILE_CCITT_GROUP4, 1, 0x1, {"Compression (259) SHORT (3) 1<4>", "FillOrder (266) SHORT (3) 1<2>"}, {}},
        {"rgb.ppm", FILE_TIF, 32, 0,
         {"BitsPerSample (258) SHORT (3) 4<8 8 8 8>", "SamplesPerPixel (277) SHORT (3) 1<4>",
          "ExtraSamples (338) SHORT (3) 1<0>"},
         {}},
        {"rgb.ppm", FILE_TIF_CMYK, 24, 0,
         {"BitsPerSample (258) SHORT (3) 4<8 8 8 8>", "Photometric (262) SHORT (3) 1<5>"}, {}},
        {"rgb.ppm", FILE_TIF_YCC, 24, 0,
         {"YCbCrSubsampling (530) SHORT (3) 2<2 1>", "YCbCrPositioning (531) SHORT (3) 1<2>",
          "ReferenceBlackWhite (532) RATIONAL (5) 6<0 255 128 255 128 255>"},
         {}},
        {"gray.pgm", FILE_TIF, 8, 0x40 | 0x2 | 0x8000, {"Photometric (262) SHORT (3) 1<1>"},
         {"Colormap", "SubFileType", "PageNumber"}},
        {"rgb.ppm", FILE_TIF, 24, 0x40000, {"big-endian", "ImageWidth (256) LONG (4) 1<37>"}, {}},
        {"pal.gif", FILE_TIF, 4, 0, {"Colormap (320) SHORT (3) 48<", "BitsPerSample (258) SHORT (3) 1<4>"}, {}},
    };
    std::string files;
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.src) + " format " + std::to_string(c.format));
        Bitmap b;
        ASSERT_EQ(b.Load(P(c.src)), YX_OK);
        // The counter gives each file its own name in case order, because several cases share a
        // source or a format.
        const std::string tif = P("tags" + std::to_string(i++) + ".tif");
        ASSERT_EQ(Save(tif, b.bm, c.format, c.bits, c.opt), YX_OK);
        files += " " + tif;
        const std::string d = Out("tiffdump " + tif);
        for (const std::string &e : c.has) EXPECT_TRUE(Has(d, e)) << e << "\n" << d;
        for (const std::string &e : c.hasNot) EXPECT_FALSE(Has(d, e)) << e << "\n" << d;
    }
    EXPECT_EQ(Out("tiffinfo -D" + files + " 2>&1 >/dev/null"), "");
    // fill order 2 reverses the bits of every byte
    Sh("tiffcmp " + P("tags0.tif") + " " + P("tags1.tif") + " >/dev/null || true");
    // The stored bytes of the two files differ, yet the decoded pictures must not: a reader undoes
    // the reversal when FillOrder says 2.
    EXPECT_TRUE(SameImage(Rgba(P("tags0.tif")), Rgba(P("tags1.tif"))));
}

TEST_F(TifSave, CommentsAndCallerTagsLandInTagOrder) {
    Bitmap b;
    ASSERT_EQ(b.Load(P("rgb.ppm")), YX_OK);
    const char artist[] = "Ada Artist", make[] = "Yx";
    // Sizes include the closing zero byte, which TIFF counts in ASCII entries: "Ada Artist" has 10
    // letters and is written with count 11, "Yx" with count 3. Numbers 0 and 5 choose Artist and
    // Make.
    ASSERT_GT(Y_SetComment(0, artist, sizeof artist), 0);
    ASSERT_GT(Y_SetComment(5, make, sizeof make), 0);
    // The last value has four different bytes, so a wrong byte order shows: 0x01020304 must read
    // as 16909060 in the little-endian and in the big-endian file.
    const uint32_t longs[3] = {7, 8, 0x01020304};
    const uint16_t width = 5;
    ASSERT_EQ(Y_SetTag(40000, 4, 3, longs), YX_OK);
    ASSERT_EQ(Y_SetTag(256, 3, 1, &width), YX_OK); // managed by the writer: not written
    for (uint32_t opt : {0u, 0x40000u}) {
        const std::string tif = P(opt ? "tagged_mm.tif" : "tagged.tif");
        ASSERT_EQ(Save(tif, b.bm, FILE_TIF, 24, opt), YX_OK);
        const std::string d = Out("tiffdump " + tif);
        EXPECT_TRUE(Has(d, "Artist (315) ASCII (2) 11<Ada Artist\\0>")) << d;
        EXPECT_TRUE(Has(d, "Make (271) ASCII (2) 3<Yx\\0>")) << d;
        EXPECT_TRUE(Has(d, "40000 (0x9c40) LONG (4) 3<7 8 16909060>")) << d;
        // The caller set tag 256 to 5, but the entry must carry the real width of 37.
        EXPECT_TRUE(Has(d, "ImageWidth (256) LONG (4) 1<37>")) << d;
        // TIFF wants directory entries in ascending tag order, so a caller's tag has to be merged
        // between the writer's own and not added at random.
        EXPECT_LT(d.find("Artist (315)"), d.find("40000 (0x9c40)"));
        // tiffinfo remarks on the unknown tag 40000 are expected and filtered out; other warnings
        // still fail the test.
        EXPECT_EQ(Out("tiffinfo -D " + tif + " 2>&1 >/dev/null | grep -v 'tag 40000'"), "");
    }
    // Comments and tags stay set from one save to the next, as both files above show. They are
    // cleared here so that later tests don't find them in their files.
    Y_SetTag(0, 0, 0, nullptr);
    Y_SetComment(0, nullptr, 0);
    Y_SetComment(5, nullptr, 0);
}

TEST_F(TifSave, ExifPagesCarryTheirDirectories) {
    Bitmap b;
    ASSERT_EQ(b.Load(P("rgb.ppm")), YX_OK);
    const std::string plain = P("exif0.tif");
    ASSERT_EQ(Save(plain, b.bm, FILE_EXIF, 24), YX_OK);
    std::string d = Out("tiffdump " + plain);
    // tiffdump may print this tag by number or by name, depending on its build, so either spelling
    // counts.
    EXPECT_TRUE(Has(d, "34665 (0x8769) LONG (4) 1<") || Has(d, "ExifIFD (34665)")) << d;
    EXPECT_FALSE(Has(d, "34853")) << d;
    EXPECT_FALSE(Has(d, "NewSubfileType")) << d;
    EXPECT_FALSE(Has(d, "PageNumber")) << d;
    const std::string tags = Out("exiftool -a -G1 -s " + plain);
    EXPECT_TRUE(Has(tags, "ExifVersion") && Has(tags, "0200")) << tags;

    // a GPS latitude and a thumbnail: two directories, the GPS directory linked
    const uint32_t lat[6] = {51, 1, 30, 1, 0, 1};
    ASSERT_GT(Y_SetComment(43, lat, sizeof lat), 0);
    // Option 0x80 asks for a thumbnail of the stamp size and depth given below; it becomes a
    // second directory in the chain.
    _SAVEFILEOPTION o = Options(0x80);
    o.StampWidth = 16;
    o.StampHeight = 10;
    o.StampBits = 24;
    const std::string full = P("exif1.tif");
    ASSERT_EQ(Y_SaveFile(full.c_str(), &b.bm, FILE_EXIF, 24, 0, 0, nullptr, nullptr, &o), YX_OK);
    // Dropped right after the save, before any check, so that the latitude doesn't reach files
    // written later.
    Y_SetComment(43, nullptr, 0);
    d = Out("tiffdump " + full);
    EXPECT_TRUE(Has(d, "34853")) << d;
    EXPECT_TRUE(Has(d, "ImageWidth (256) LONG (4) 1<16>")) << d;
    EXPECT_FALSE(Has(d, "SubFileType") || Has(d, "PageNumber")) << d;
    // Counts just the directories in the main chain. The Exif and GPS directories hang on tags of
    // the first page, so the expected number stays 2. The line break belongs to grep's output.
    EXPECT_EQ(Out("tiffdump " + full + " | grep -c '^Directory'"), "2\n");
    EXPECT_TRUE(Has(Out("exiv2 -pa " + full + " 2>&1"), "Exif.GPSInfo.GPSLatitude")) << Out("exiv2 -pa " + full);
    // the picture first, the thumbnail second
    EXPECT_TRUE(SameImage(Pnm(P("rgb.ppm")), Rgba(full)));
}

TEST_F(TifSave, ExifThumbnailMayBeYcc) {
    Bitmap b;
    ASSERT_EQ(b.Load(P("rgb.ppm")), YX_OK);
    // 0x80 adds the thumbnail and 0x200 makes it YCbCr; the main picture's colour model comes from
    // the format instead.
    _SAVEFILEOPTION o = Options(0x80 | 0x200);
    o.StampWidth = 10;
    o.StampHeight = 8;
    o.StampBits = 24;
    const std::string tif = P("exif_ycc.tif");
    ASSERT_EQ(Y_SaveFile(tif.c_str(), &b.bm, FILE_EXIF_YCC, 24, 0, 0, nullptr, nullptr, &o), YX_OK);
    const std::string d = Out("tiffdump " + tif);
    // both directories are YCbCr: the picture as asked, the thumbnail by the option
    size_t n = 0;
    // Counts how often the entry occurs, restarting one character behind each hit. One hit would
    // mean that either the picture or the thumbnail was stored as something else.
    for (size_t at = d.find("Photometric (262) SHORT (3) 1<6>"); at != std::string::npos;
         at = d.find("Photometric (262) SHORT (3) 1<6>", at + 1))
        ++n;
    EXPECT_EQ(n, 2u) << d;
    EXPECT_EQ(Out("tiffinfo -D " + tif + " 2>&1 >/dev/null"), "");
    Img thumb; // tiffsplit drops YCbCrSubsampling: the second page is read back by our reader
    ASSERT_EQ(LoadImg(tif, thumb, 24, 2), YX_OK);
    EXPECT_EQ(thumb.w, 10);
    EXPECT_EQ(thumb.h, 8);
}

TEST_F(TifSave, PagesSavedToMemoryLoadBack) {
    Bitmap b;
    ASSERT_EQ(b.Load(P("rgb.ppm")), YX_OK);
    for (int format : {FILE_TIFLZW, FILE_TIF_PACKBITS, FILE_TIF_YCC}) {
        SCOPED_TRACE(format);
        HGLOBAL h = nullptr;
        uint32_t size = 0;
        // The engine hands back a global memory handle and a separate byte count. The caller owns
        // the handle: it is locked for the copy, then unlocked and freed, and the checks run on a
        // file made from the copy.
        ASSERT_EQ(Y_SaveBitmapMemory(&h, &b.bm, format, 24, 0, &size, nullptr), YX_OK);
        ASSERT_GT(size, 0u);
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), GlobalLock(h), size);
        GlobalUnlock(h);
        GlobalFree(h);
        const std::string tif = P("mem" + std::to_string(format) + ".tif");
        WriteFile(tif, bytes);
        const Img got = Rgba(tif), want = Pnm(P("rgb.ppm"));
        // YCbCr loses colour detail through subsampling, so its pixels can't be compared exactly
        // and only the width is checked.
        if (format != FILE_TIF_YCC) EXPECT_TRUE(SameImage(want, got));
        else EXPECT_EQ(got.w, want.w);
    }
}

TEST_F(TifSave, WideFaxPagesAreTiled) {
    Sh("pbmmake -white 70000 3 > " + P("wide.pbm"));
    Bitmap b;
    ASSERT_EQ(b.Load(P("wide.pbm")), YX_OK);
    const std::string tif = P("wide.tif");
    ASSERT_EQ(Save(tif, b.bm, FILE_CCITT_GROUP4, 1), YX_OK);
    const std::string d = Out("tiffdump " + tif);
    // 70000 columns in tiles of 8192 need nine, because eight cover just 65536; the ninth holds
    // the remaining 4464 columns. The page has 3 rows, so one row of tiles is enough and there are
    // nine offsets and nine byte counts.
    EXPECT_TRUE(Has(d, "TileWidth (322) LONG (4) 1<8192>")) << d;
    EXPECT_TRUE(Has(d, "TileLength (323) LONG (4) 1<3>")) << d;
    EXPECT_TRUE(Has(d, "TileOffsets (324) LONG (4) 9<")) << d;
    EXPECT_TRUE(Has(d, "TileByteCounts (325) LONG (4) 9<")) << d;
    EXPECT_FALSE(Has(d, "StripOffsets")) << d;
    // our reader takes the tiles back
    Bitmap back;
    ASSERT_EQ(back.Load(tif, 1), YX_OK);
    EXPECT_EQ(back.bm.nWidth, 70000);
}

TEST_F(TifSave, BilevelVariantHasPrivateTagsAndLoadsBack) {
    Bitmap b;
    ASSERT_EQ(b.Load(P("bw.pbm")), YX_OK);
    for (uint32_t opt : {0u, 0x40000u}) {
        const std::string tif = P(opt ? "cals_mm.tif" : "cals.tif");
        ASSERT_EQ(Save(tif, b.bm, FILE_CALS3, 1, opt), YX_OK);
        const auto f = FileBytes(tif);
        ASSERT_GE(f.size(), 8u);
        // Bytes 2 and 3 hold 12622 where an ordinary TIFF has 42. The two bytes are put together
        // by hand in the file's own order, so the check does not depend on the machine's.
        EXPECT_EQ(opt ? (f[2] << 8 | f[3]) : (f[3] << 8 | f[2]), 12622);
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(tif.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_CALS3);
        Bitmap back;
        ASSERT_EQ(back.Load(tif, 1), YX_OK);
        // Both pictures are turned into plain text PBM first, so that cmp compares the dots and
        // not two ways of packing them.
        const std::string pbm = PageAsPbm(tif);
        Sh("pnmtoplainpnm " + pbm + " > " + pbm + ".a && pnmtoplainpnm " + P("bw.pbm") + " > " + pbm + ".b && cmp " +
           pbm + ".a " + pbm + ".b");
    }
    // a picture stored bottom up or mirrored: no flip in the file, the same picture shown
    for (int vp : {BOTTOM_LEFT, TOP_RIGHT, BOTTOM_RIGHT}) {
        SCOPED_TRACE(vp);
        Bitmap turned;
        // The turned bitmap shows the same picture with its rows or columns stored in another
        // order. The writer has to put them straight while saving, and the result must match the
        // unturned source.
        ASSERT_EQ(Y_ChangeBitmapViewPerspective(&turned.bm, &b.bm, vp), YX_OK);
        const std::string tif = P("cals_vp" + std::to_string(vp) + ".tif");
        ASSERT_EQ(Save(tif, turned.bm, FILE_CALS3, 1), YX_OK);
        const std::string pbm = PageAsPbm(tif);
        Sh("pnmtoplainpnm " + pbm + " > " + pbm + ".a && pnmtoplainpnm " + P("bw.pbm") + " > " + pbm + ".b && cmp " +
           pbm + ".a " + pbm + ".b");
    }
}

TEST_F(TifSave, JbigPagesComeFromTheJbigPlugin) {
    for (const char *src : {"bw.pbm", "gray.pgm"}) {
        SCOPED_TRACE(src);
        Bitmap b;
        ASSERT_EQ(b.Load(P(src)), YX_OK);
        const std::string tif = P(std::string("jbig_") + src + ".tif");
        // The depth is the bitmap's own, so the bi-level page and the gray page both pass through
        // the JBIG path.
        ASSERT_EQ(Save(tif, b.bm, FILE_TIF_JBIG, b.bm.nBitsPerPixel), YX_OK);
        const std::string d = Out("tiffdump " + tif);
        EXPECT_TRUE(Has(d, "Compression (259) SHORT (3) 1<34661>")) << d;
        EXPECT_TRUE(Has(d, "StripOffsets (273) LONG (4) 1<")) << d;
        // the strip holds a whole JBIG stream: jbgtopbm takes it as a file
        const std::string dd = Out("tiffdump " + tif);
        const auto bytes = FileBytes(tif);
        const size_t off = std::stoul(dd.substr(dd.find('<', dd.find("StripOffsets (273)")) + 1));
        const size_t n = std::stoul(dd.substr(dd.find('<', dd.find("StripByteCounts (279)")) + 1));
        // The strip must reach exactly to the end of the file; the bytes copied out from its
        // offset are then the complete stream with nothing behind it.
        ASSERT_EQ(off + n, bytes.size());
        WriteFile(tif + ".jbg", std::vector<uint8_t>(bytes.begin() + off, bytes.end()));
        const bool bilevel = std::string(src) == "bw.pbm";
        const Img want = Pnm(P(bilevel ? "bw.pgm" : src));
        // jbgtopbm is used for the bi-level page alone. The gray page is checked through our own
        // reader below, which takes both.
        if (bilevel) {
            Sh("jbgtopbm " + tif + ".jbg | pnmdepth 255 > " + tif + ".pnm");
            EXPECT_TRUE(SameImage(want, Pnm(tif + ".pnm")));
            EXPECT_TRUE(Has(d, "Photometric (262) SHORT (3) 1<0>")) << d;
        }
        Img img;
        ASSERT_EQ(LoadImg(tif, img), YX_OK);
        EXPECT_TRUE(SameImage(want, img));
    }
    // without the DXF plug-in beside us a drawing page cannot be written
    if (!Plugin("dxf").so) {
        Bitmap b;
        ASSERT_EQ(b.Load(P("bw.pbm")), YX_OK);
        EXPECT_EQ(Save(P("dxf.tif"), b.bm, FILE_TIF_DXF, 1), -309);
    }
}

// ---- page placement -------------------------------------------------------------------
// Pages of distinct solid grays, so tiffsplit's pieces tell which page is which.
void SolidPage(Bitmap &b, int v) { GrayBitmap(b.bm, 12, 9, [v](int, int) { return uint8_t(v); }); }

// First sample of every page in chain order, as libtiff decodes the strips.
std::vector<int> Chain(const std::string &tif) {
    const std::string out = Out("tiffinfo -d " + tif + " 2>/dev/null");
    std::vector<int> v;
    for (size_t at = out.find("=== TIFF directory"); at != std::string::npos;
         at = out.find("=== TIFF directory", at + 1)) {
        const size_t strip = out.find("Strip 0:\n", at);
        v.push_back(strip == std::string::npos ? -1 : std::stoi(out.substr(strip + 9, 3), nullptr, 16));
    }
    return v;
}

// Pieces tiffsplit cuts the file into.
size_t Pieces(const std::string &tif) {
    const std::string prefix = tif + ".split.";
    return std::stoul(Out("rm -f " + prefix + "* && tiffsplit " + tif + " " + prefix + " && ls " + prefix +
                          "* | wc -l"));
}

std::vector<int> PageNumbers(const std::string &tif) {
    std::vector<int> v;
    const std::string d = Out("tiffdump " + tif);
    // PageNumber holds two values; the first, the page's index from 0, is taken.
    for (size_t at = d.find("PageNumber (297)"); at != std::string::npos; at = d.find("PageNumber (297)", at + 1))
        v.push_back(std::stoi(d.substr(d.find('<', at) + 1)));
    return v;
}

TEST_F(TifSave, PagesAppendInsertAndReplace) {
    const std::string tif = P("chain.tif");
    Bitmap p1, p2, p3, p4, p5;
    SolidPage(p1, 10), SolidPage(p2, 20), SolidPage(p3, 30), SolidPage(p4, 40), SolidPage(p5, 50);
    ASSERT_EQ(Save(tif, p1.bm, FILE_TIF, 8), YX_OK);
    // No flag is set here: page 2 of a file with one page simply goes behind it. The next save
    // names page 1 but asks for SAVE_APPEND_PAGE, which wins over the number.
    ASSERT_EQ(Save(tif, p2.bm, FILE_TIFLZW, 8, 0, 2), YX_OK);
    ASSERT_EQ(Save(tif, p3.bm, FILE_TIF_PACKBITS, 8, 0, 1, SAVE_APPEND_PAGE), YX_OK);
    EXPECT_EQ(Chain(tif), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(PageNumbers(tif), (std::vector<int>{0, 1, 2}));

    // insert before page 2: the later pages are renumbered
    ASSERT_EQ(Save(tif, p4.bm, FILE_TIF, 8, 0x800, 2), YX_OK);
    EXPECT_EQ(Chain(tif), (std::vector<int>{10, 40, 20, 30}));
    EXPECT_EQ(PageNumbers(tif), (std::vector<int>{0, 1, 2, 3}));
    // replace page 3 (20): page 2 links the new page, which links old page 4
    ASSERT_EQ(Save(tif, p5.bm, FILE_TIFLZW, 8, 0x400, 3), YX_OK);
    EXPECT_EQ(Chain(tif), (std::vector<int>{10, 40, 50, 30}));
    // replace a page past the end: appended
    ASSERT_EQ(Save(tif, p2.bm, FILE_TIF, 8, 0x400, 9), YX_OK);
    EXPECT_EQ(Chain(tif), (std::vector<int>{10, 40, 50, 30, 20}));
    // insert before page 1 without renumbering
    ASSERT_EQ(Save(tif, p3.bm, FILE_TIF, 8, 0x800 | 0x8000, 1), YX_OK);
    EXPECT_EQ(Chain(tif), (std::vector<int>{30, 10, 40, 50, 30, 20}));
    // An independent count: tiffsplit follows the links itself, so a broken or circular chain
    // would give another number than the six pages listed.
    EXPECT_EQ(Pieces(tif), 6u);
    EXPECT_EQ(Out("tiffinfo -D " + tif + " 2>&1 >/dev/null"), "");

    // starting at a directory named by offset, a plain save appends behind the last page
    struct_file_information fi{};
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    // Asks for information on page 2 just to learn where its directory lies; that offset is then
    // passed to the save as the place to begin.
    lo.PageNumber = 2;
    ASSERT_EQ(Y_FileInfo(tif.c_str(), &fi, 0, &lo), YX_OK);
    // 0x20000 makes the writer start from the directory at o.IFD. The page still lands at the end
    // of the chain, as the seventh, and gets number 6.
    _SAVEFILEOPTION o = Options(0x20000, 2);
    o.IFD = fi.IFD;
    ASSERT_EQ(Y_SaveFile(tif.c_str(), &p5.bm, FILE_TIF, 8, 0, SAVE_OPTIMIZED_PALETTE, nullptr, nullptr, &o), YX_OK);
    EXPECT_EQ(Chain(tif), (std::vector<int>{30, 10, 40, 50, 30, 20, 50}));
    EXPECT_EQ(PageNumbers(tif).back(), 6);

    // page 1 without flags starts the file again
    ASSERT_EQ(Save(tif, p4.bm, FILE_TIF, 8), YX_OK);
    EXPECT_EQ(Chain(tif), (std::vector<int>{40}));
}

TEST_F(TifSave, BitmapListsBecomePages) {
    HBITMAPLIST list = nullptr;
    ASSERT_EQ(Y_CreateBitmapList(&list), YX_OK);
    Bitmap pages[3]; // the list holds their handles: they outlive it
    for (int i = 0; i < 3; ++i) {
        SolidPage(pages[i], 5 + 10 * i);
        // The position 99 lies beyond the list's end, so each bitmap is added last and the pages
        // come out in the order 5, 15, 25.
        ASSERT_EQ(Y_InsertBitmapListItem(list, 99, &pages[i].bm), YX_OK);
    }
    const std::string tif = P("list.tif");
    ASSERT_EQ(Y_SaveBitmapList(tif.c_str(), list, FILE_TIFLZW, 8, 0, nullptr), YX_OK);
    Y_DestroyBitmapList(list);
    EXPECT_EQ(Chain(tif), (std::vector<int>{5, 15, 25}));
    EXPECT_EQ(PageNumbers(tif), (std::vector<int>{0, 1, 2}));
}

TEST_F(TifSave, AddingToAFileThatIsNoTiffIsRefused) {
    Bitmap b;
    SolidPage(b, 60);
    const std::string text = P("notes.tif");
    WriteFile(text, std::vector<uint8_t>(100, 'x'));
    EXPECT_EQ(Save(text, b.bm, FILE_TIF, 8, 0, 2), YX_ERR_FORMAT);
    // Besides the error code, the contents must be unchanged: the refusal has to come before
    // anything is written to the user's file.
    EXPECT_EQ(FileBytes(text), std::vector<uint8_t>(100, 'x'));
    // a broken first directory too
    std::vector<uint8_t> broken = {'I', 'I', 42, 0, 0xF0, 0xFF, 0, 0};
    // A correct little-endian header whose first directory offset is 0xFFF0, or 65520, far beyond
    // the file's 8 bytes.
    WriteFile(P("broken.tif"), broken);
    EXPECT_EQ(Save(P("broken.tif"), b.bm, FILE_TIF, 8, 0x800, 1), YX_ERR_FORMAT);
    EXPECT_EQ(FileBytes(P("broken.tif")), broken);
    // a missing or empty file is created
    WriteFile(P("empty.tif"), {});
    // Page 3 of an empty file has nothing to follow, so the page becomes the first and only one.
    EXPECT_EQ(Save(P("empty.tif"), b.bm, FILE_TIF, 8, 0, 3), YX_OK);
    EXPECT_EQ(Save(P("missing.tif"), b.bm, FILE_TIF, 8, 0, 1, SAVE_APPEND_PAGE), YX_OK);
    EXPECT_EQ(Chain(P("empty.tif")), (std::vector<int>{60}));
    EXPECT_EQ(Chain(P("missing.tif")), (std::vector<int>{60}));
}

TEST_F(TifSave, OddFilesGetAPadByteBeforeTheNewDirectory) {
    Bitmap b;
    GrayBitmap(b.bm, 3, 3, [](int, int) { return uint8_t(70); }); // 9 data bytes end the file
    const std::string tif = P("odd.tif");
    ASSERT_EQ(Save(tif, b.bm, FILE_TIF, 8, 0x8000 | 0x2), YX_OK);
    // The size is noted before the second save. TIFF directories start at even offsets, so behind
    // an odd size the new one must begin one byte later.
    const size_t size = FileBytes(tif).size();
    ASSERT_EQ(size % 2, 1u);
    ASSERT_EQ(Save(tif, b.bm, FILE_TIF, 8, 0x8000 | 0x2, 2), YX_OK);
    // The blank at the end of the searched text keeps a longer offset that begins with the same
    // digits from matching.
    EXPECT_TRUE(Has(Out("tiffdump " + tif), "Directory 1: offset " + std::to_string(size + 1) + " "));
    EXPECT_EQ(Chain(tif), (std::vector<int>{70, 70}));
}

// Supplies rows in place of a bitmap and gives up on the sixth call. The pages have 9 rows, so the
// save has always begun when it fails. The counter belongs to the caller and arrives through ud.
int FailingRows(struct_YORL_Bitmap *, void *row, uint32_t y, uint32_t, void *ud) {
    auto *calls = static_cast<int *>(ud);
    if (++*calls > 5) return -77;
    std::memset(row, 0x55, 12); // a 12-pixel gray row
    (void)y;
    return YX_OK;
}

TEST_F(TifSave, APageThatFailsLeavesTheChainAsItWas) {
    const std::string tif = P("fail.tif");
    Bitmap p1, p2, p3;
    SolidPage(p1, 11), SolidPage(p2, 22), SolidPage(p3, 33);
    ASSERT_EQ(Save(tif, p1.bm, FILE_TIF, 8), YX_OK);
    ASSERT_EQ(Save(tif, p2.bm, FILE_TIF, 8, 0, 2), YX_OK);
    // The three rounds add, replace and insert at page 2. Each must hand the callback's -77 back
    // unchanged and leave both old pages linked, which requires the chain to be changed after the
    // new page is complete. The counter starts at 0 in every round.
    for (uint32_t opt : {0u, 0x400u, 0x800u}) {
        SCOPED_TRACE(opt);
        int calls = 0;
        EXPECT_EQ(Save(tif, p3.bm, FILE_TIFLZW, 8, opt, 2, 0, FailingRows, &calls), -77);
        EXPECT_EQ(Chain(tif), (std::vector<int>{11, 22}));
        EXPECT_EQ(Out("tiffinfo -D " + tif + " 2>&1 >/dev/null"), "");
    }
}

// ---- refused requests -------------------------------------------------------------------
TEST_F(TifSave, RefusedDepthsAndBitmaps) {
    Bitmap rgb, gray, bw;
    ASSERT_EQ(rgb.Load(P("rgb.ppm")), YX_OK);
    ASSERT_EQ(gray.Load(P("gray.pgm")), YX_OK);
    EXPECT_EQ(Save(P("r1.tif"), gray.bm, FILE_TIF_CMYK, 8), YX_ERR_BPP);
    EXPECT_EQ(Save(P("r2.tif"), gray.bm, FILE_TIF_YCC, 8), YX_ERR_BPP);
    EXPECT_EQ(Save(P("r3.tif"), rgb.bm, FILE_TIF_YCC, 32), YX_ERR_BPP);
    EXPECT_EQ(Save(P("r5.tif"), gray.bm, FILE_CCITT_GROUP4, 8), YX_ERR_BPP);
    // the plug-in's own checks, before any file is touched
    Plugin pl("tif");
    const auto save = pl.Entry<FLTSAVEPROC>("fltSave");
    ASSERT_NE(save, nullptr);
    Bitmap turned;
    MakeBitmap(turned.bm, 8, 6, RIGHT_TOP);
    const std::string never = P("never.tif");
    FLTSAVEPARAMS req{};
    req.pszFile = never.c_str();
    req.pBitmap = &turned.bm;
    req.nBitsPerPixel = 24;
    req.nFormat = FILE_EXIF;
    EXPECT_EQ(save(&req), YX_ERR_PARAMETER);
    req.nBitsPerPixel = 10;
    req.nFormat = FILE_TIF;
    EXPECT_EQ(save(&req), YX_ERR_BPP);
    req.nBitsPerPixel = 24;
    req.pBitmap = nullptr;
    EXPECT_EQ(save(&req), YX_ERR_BITMAP);
    struct_YORL_Bitmap empty{};
    req.pBitmap = &empty;
    EXPECT_EQ(save(&req), YX_ERR_RANGE);
    EXPECT_TRUE(FileBytes(never).empty());
}

// ---- 16-bit CMYK samples -------------------------------------------------------------------
TEST_F(TifSave, YccUnitsOfTwoPixels) {
    // (200,100,50) and (10,20,30) make one unit; an odd last black pixel its own unit with a Y of 0 beside it
    Bitmap b;
    Y_InitBitmap(&b.bm, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&b.bm, ALLOC_MAPPED, 3, 1, 24, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    const uint8_t px[9] = {200, 100, 50, 10, 20, 30, 0, 0, 0};
    Y_AccessBitmap(&b.bm);
    Y_PutBitmapRow(&b.bm, px, 0, 9);
    Y_ReleaseBitmap(&b.bm);
    const std::string tif = P("ycc3.tif");
    ASSERT_EQ(Save(tif, b.bm, FILE_TIF_YCC, 24), YX_OK);
    EXPECT_TRUE(Has(Out("tiffdump " + tif), "StripByteCounts (279) LONG (4) 1<8>"));
    const auto f = FileBytes(tif);
    ASSERT_GE(f.size(), 8u);
    // A unit is Y, Y, Cb, Cr. The Y values are weighted sums with each term cut to a whole number:
    // 59 + 58 + 5 = 122 and 2 + 11 + 3 = 16. Each chroma byte adds the shares of both pixels,
    // giving 111 and 153. Black has the neutral chroma 128, and three pixels make two units, so 8
    // bytes.
    const uint8_t want[8] = {122, 16, 44 + 67, 91 + 62, 0, 0, 128, 128};
    EXPECT_EQ(0, std::memcmp(f.data() + f.size() - 8, want, 8));
}

TEST_F(TifSave, DeepCmykConvertsEachSixteenBitSample) {
    Bitmap b;
    Y_InitBitmap(&b.bm, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&b.bm, ALLOC_MAPPED, 2, 1, 48, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    // blue, green, red of 16 bits: (1000, 30000, 65535) and (0x1234, 0x5678, 0x9ABC)
    const uint16_t px[6] = {1000, 30000, 65535, 0x1234, 0x5678, 0x9ABC};
    Y_AccessBitmap(&b.bm);
    Y_PutBitmapRow(&b.bm, reinterpret_cast<const uint8_t *>(px), 0, 12);
    Y_ReleaseBitmap(&b.bm);
    const std::string tif = P("cmyk48.tif");
    ASSERT_EQ(Save(tif, b.bm, FILE_TIF_CMYK, 48), YX_OK);
    EXPECT_TRUE(Has(Out("tiffdump " + tif), "BitsPerSample (258) SHORT (3) 4<16 16 16 16>"));
    const auto f = FileBytes(tif);
    ASSERT_GE(f.size(), 16u);
    // Two pixels of four 16-bit samples make the last 16 bytes. memcpy takes them in the machine's
    // byte order, which agrees with the default little-endian file on a little-endian machine.
    uint16_t s[8];
    std::memcpy(s, f.data() + f.size() - 16, 16);
    // The gray part common to all three inks moves to K. The first pixel has full red, so K is 0
    // and the samples are 0, 35535, 64535, 0. The second gives 0, 0x4444, 0x8888, 0x6543.
    auto cmyk = [](int b, int g, int r, uint16_t *o) {
        const int c = 65535 - r, m = 65535 - g, y = 65535 - b, k = std::min({c, m, y});
        o[0] = uint16_t(c - k), o[1] = uint16_t(m - k), o[2] = uint16_t(y - k), o[3] = uint16_t(k);
    };
    uint16_t want[8];
    cmyk(1000, 30000, 65535, want);
    cmyk(0x1234, 0x5678, 0x9ABC, want + 4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s[i], want[i]) << i;
}

// ---- streaming save of compressed strips ------------------------------------------------------
TEST_F(TifSave, GroupFourStripsStoredAsTheyComeMatchTheSavedBitmap) {
    // the G4 strip libtiff makes of the page, fed in three blocks
    Sh("cd " + g_dir + " && pnmtotiff -g4 -rowsperstrip 100000 faxp.pbm > faxp_g4.tif 2>/dev/null");
    const std::string d = Out("tiffdump " + P("faxp_g4.tif"));
    auto num = [&](const std::string &key) { return std::stoul(d.substr(d.find('<', d.find(key)) + 1)); };
    const auto bytes = ReadFile(P("faxp_g4.tif"));
    const size_t off = num("StripOffsets (273)"), n = num("StripByteCounts (279)");
    // Without this check a wrong offset or count in the dump would make the calls below read
    // outside the buffer.
    ASSERT_LE(off + n, bytes.size());
    Bitmap page;
    ASSERT_EQ(page.Load(P("faxp.pbm")), YX_OK);

    RGBQUAD pal[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    const std::string streamed = P("streamed.tif");
    HSAVEDATA h = nullptr;
    ASSERT_EQ(Y_StartSaveData(&h, streamed.c_str(), 4, page.bm.nWidth, page.bm.nHeight, 1, ORDER_BGR, TOP_LEFT, pal,
                              2, 200, 200, page.bm.nHeight, nullptr),
              YX_OK);
    // The blocks need not be equal: the last takes what the division leaves. For 1000 bytes they
    // would be 333, 333 and 334.
    const size_t third = n / 3;
    ASSERT_EQ(Y_SaveData(h, bytes.data() + off, static_cast<uint32_t>(third)), YX_OK);
    ASSERT_EQ(Y_SaveData(h, bytes.data() + off + third, static_cast<uint32_t>(third)), YX_OK);
    ASSERT_EQ(Y_SaveData(h, bytes.data() + off + 2 * third, static_cast<uint32_t>(n - 2 * third)), YX_OK);
    ASSERT_EQ(Y_StopSaveData(h), YX_OK);
    const std::string sd = Out("tiffdump " + streamed);
    // The byte count must equal the sum of the three blocks, which shows that they were joined in
    // one strip without being coded again.
    EXPECT_TRUE(Has(sd, "StripByteCounts (279) LONG (4) 1<" + std::to_string(n) + ">")) << sd;
    EXPECT_TRUE(Has(sd, "Group4Options (293) LONG (4) 1<0>")) << sd;

    const std::string saved = P("saved_g4.tif");
    ASSERT_EQ(Save(saved, page.bm, FILE_CCITT_GROUP4, 1), YX_OK);
    EXPECT_TRUE(SameImage(Rgba(saved), Rgba(streamed)));
    EXPECT_TRUE(SameImage(Rgba(streamed), Rgba(P("faxp_g4.tif"))));
    EXPECT_EQ(Out("tiffinfo -D " + streamed + " 2>&1 >/dev/null"), "");

    // added to the file: a second page behind the first
    _SAVEFILEOPTION o = Options(0, 2);
    ASSERT_EQ(Y_StartSaveData(&h, streamed.c_str(), 4, page.bm.nWidth, page.bm.nHeight, 1, ORDER_BGR, TOP_LEFT, pal,
                              2, 200, 200, page.bm.nHeight, &o),
              YX_OK);
    ASSERT_EQ(Y_SaveData(h, bytes.data() + off, static_cast<uint32_t>(n)), YX_OK);
    ASSERT_EQ(Y_StopSaveData(h), YX_OK);
    EXPECT_EQ(Out("tiffdump " + streamed + " | grep -c '^Directory'"), "2\n");
    EXPECT_TRUE(SameImage(Rgba(saved), Rgba(streamed, 1)));
}

TEST_F(TifSave, StreamingWithoutAStartWritesNothing) {
    Plugin pl("tif");
    const auto data = pl.Entry<FLTSAVEDATAPROC>("fltSaveData");
    const auto stop = pl.Entry<FLTSAVEDATAPROC>("fltStopSaveData");
    ASSERT_TRUE(data && stop);
    YorlSaveData rec{};
    // The record looks as if no start had succeeded. Data must then be refused with a write error,
    // while stopping has nothing to finish and succeeds.
    rec.hFile = -1;
    const uint8_t block[4] = {1, 2, 3, 4};
    rec.pData = block;
    rec.uDataSize = 4;
    EXPECT_EQ(data(&rec), YX_ERR_WRITE);
    EXPECT_EQ(stop(&rec), YX_OK);
}

TEST_F(TifSave, StreamingRefusesBadPalettesAndCompressions) {
    RGBQUAD pal[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    HSAVEDATA h = nullptr;
    const std::string f = P("refused.tif");
    // A 1-bit page needs two colours, so a palette of one and a missing palette are both refused.
    // The third call asks for compression 6, which this path does not offer. Palette faults and
    // compression faults have different error codes.
    EXPECT_EQ(Y_StartSaveData(&h, f.c_str(), 4, 10, 10, 1, ORDER_BGR, TOP_LEFT, pal, 1, 200, 200, 10, nullptr),
              YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StartSaveData(&h, f.c_str(), 4, 10, 10, 1, ORDER_BGR, TOP_LEFT, nullptr, 0, 200, 200, 10, nullptr),
              YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StartSaveData(&h, f.c_str(), 6, 10, 10, 24, ORDER_BGR, TOP_LEFT, nullptr, 0, 200, 200, 10, nullptr),
              YX_ERR_NOT_AVAILABLE);
    // 24 bits need no palette; LZW data stored as given
    ASSERT_EQ(Y_StartSaveData(&h, f.c_str(), 5, 1, 1, 24, ORDER_RGB, TOP_LEFT, nullptr, 0, 72, 72, 1, nullptr), YX_OK);
    // Clear, 0x11, 0x22, 0x33, end: one white-ish pixel
    const uint8_t lzw[] = {0x80, 0x04, 0x44, 0x43, 0x38, 0x08};
    ASSERT_EQ(Y_SaveData(h, lzw, sizeof lzw), YX_OK);
    ASSERT_EQ(Y_StopSaveData(h), YX_OK);
    const Img img = Rgba(f);
    // The size is asserted first because the lines below index three samples.
    ASSERT_EQ(img.v.size(), 3u);
    EXPECT_EQ(img.v[0], 0x11u);
    EXPECT_EQ(img.v[1], 0x22u);
    EXPECT_EQ(img.v[2], 0x33u);
}

} // namespace
