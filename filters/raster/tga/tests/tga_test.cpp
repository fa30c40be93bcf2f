// TGA plug-in: files of netpbm and ImageMagick load as tgatoppm reads them,
// files we write are read pixel-exact by tgatoppm and ImageMagick, run-length
// loads on several threads at once keep their own state, and lying or cut
// files fail cleanly.
#include "flt_test_util.h"

#include <cstring>
#include <algorithm>
#include <atomic>
#include <thread>

using namespace flttest;

namespace {

// The source pictures are made once and shared: src.ppm in full colour, q200.ppm reduced to at
// most 200 colours so that it fits an 8-bit colour map, and gray.pgm. Tests read them and write
// their own files beside them, some under names that other tests use too.
class Tga : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("tga");
        Sh("convert -size 45x29 gradient:'#ff2000-#0040ff' -depth 8 -swirl 90 ppm:" + dir + "/src.ppm");
        Sh("pnmquant 200 " + dir + "/src.ppm > " + dir + "/q200.ppm 2>/dev/null");
        Sh("ppmtopgm " + dir + "/src.ppm > " + dir + "/gray.pgm");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    std::string P(const std::string &n) const { return dir + "/" + n; }
};
std::string Tga::dir;

std::string Expand(std::string cmd, const std::string &out, const std::string &d) {
    // Each loop runs until its placeholder is gone, so out must not contain $OUT nor d contain $D,
    // or the loop would not end. The lengths 4 and 2 are those of the placeholders.
    for (size_t at; (at = cmd.find("$OUT")) != std::string::npos;) cmd.replace(at, 4, out);
    for (size_t at; (at = cmd.find("$D")) != std::string::npos;) cmd.replace(at, 2, d);
    return cmd;
}

// tgatoppm may answer a smaller maxval (15-bit colour maps): samples to 0..255.
void To255(Img &img) {
    if (img.maxval == 255 || img.maxval == 0) return;
    // Adding half of maxval rounds to the nearest value: with maxval 31, a sample of 16 becomes
    // (4080 + 15) / 31 = 132. A maxval of 0 has returned above, before the division.
    for (auto &v : img.v) v = (v * 255 + img.maxval / 2) / img.maxval;
    img.maxval = 255;
}

// 5-bit channels widen differently from reader to reader: compare their top
// 5 bits.
void To5Bits(Img &img) {
    // The shift assumes samples of 0..255, so To255 has to run first where maxval may be smaller;
    // 132 then gives back 16. Both images of a comparison need it.
    for (auto &v : img.v) v >>= 3;
}

// This ImageMagick (6.9.11) takes the rows of a bottom-up TGA file top row
// first, both ways; netpbm follows the image descriptor as we do.
void FlipRows(Img &img) {
    const size_t row = static_cast<size_t>(img.w) * img.channels;
    // Rows are swapped in pairs from the outside in. With 29 rows, 14 pairs change places and the
    // middle one stays.
    for (int y = 0; y < img.h / 2; ++y)
        std::swap_ranges(img.v.begin() + y * row, img.v.begin() + (y + 1) * row, img.v.begin() + (img.h - 1 - y) * row);
}

TEST_F(Tga, FilesOfOtherWritersLoadAsTgatoppmReadsThem) {
    const struct {
        const char *name, *make, *source;
        int bits;
        bool rle;
    } cases[] = {
        {"rgb.tga", "pamtotga -rgb -norle $D/src.ppm > $OUT", "src.ppm", 24, false},
        {"rgbrle.tga", "pamtotga -rgb $D/src.ppm > $OUT", "src.ppm", 24, true},
        {"cmap.tga", "pamtotga -cmap -norle $D/q200.ppm > $OUT", "q200.ppm", 8, false},
        {"cmaprle.tga", "pamtotga -cmap $D/q200.ppm > $OUT", "q200.ppm", 8, true},
        {"cmap16.tga", "pamtotga -cmap16 $D/q200.ppm > $OUT", nullptr, 8, true},
        {"mono.tga", "pamtotga -mono -norle $D/gray.pgm > $OUT", "gray.pgm", 8, false},
        {"monorle.tga", "pamtotga -mono $D/gray.pgm > $OUT", "gray.pgm", 8, true},
        {"im.tga", "convert $D/src.ppm $OUT", nullptr, 24, false},
        {"imrle.tga", "convert $D/src.ppm -compress RLE $OUT", nullptr, 24, true},
        {"impal.tga", "convert $D/q200.ppm -type palette $OUT", nullptr, 8, false},
        {"impalrle.tga", "convert $D/q200.ppm -type palette -compress RLE $OUT", nullptr, 8, true},
        {"im32.tga", "convert $D/src.ppm -alpha set -channel A -evaluate set 50% +channel $OUT", nullptr, 32, false},
        {"imgray.tga", "convert $D/gray.pgm -type grayscale $OUT", nullptr, 8, false},
    };
    // A null source limits a case to the comparison with tgatoppm; the others must also equal the
    // picture they were made from. fi.BitsPerPixel is the depth of the stored pixels, so
    // cmap16.tga counts as 8 bits although its map entries have 16.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = P(c.name);
        Sh(Expand(c.make, out, dir) + " 2>/dev/null");
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(out.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_TGA);
        EXPECT_EQ(fi.BitsPerPixel, c.bits);
        EXPECT_STREQ(fi.Compression, c.rle ? "Run Length" : "None");
        Img viaNetpbm, got;
        Sh("tgatoppm " + out + " > " + P("n.ppm") + " 2>/dev/null");
        ASSERT_TRUE(ReadPnm(P("n.ppm"), viaNetpbm));
        To255(viaNetpbm);
        ASSERT_EQ(LoadImg(out, got), YX_OK);
        // The 16-bit map entries hold 5 bits per channel, so only those are compared. To255 has
        // already run on the netpbm image, which puts both images on the same scale before the
        // shift.
        if (std::string(c.name) == "cmap16.tga") {
            To5Bits(got);
            To5Bits(viaNetpbm);
        }
        EXPECT_TRUE(SameImage(got, viaNetpbm)) << "tgatoppm";
        if (c.source) {
            Img ref;
            ASSERT_TRUE(ReadPnm(P(c.source), ref));
            EXPECT_TRUE(SameImage(got, ref)) << "source";
        }
    }
}

TEST_F(Tga, FilesWeWriteAreReadPixelExactByTgatoppmAndImageMagick) {
    // 8-bit sources reach the bitmap through netpbm's colour-mapped and gray files
    Sh("pamtotga -cmap " + P("q200.ppm") + " > " + P("in_q200.tga") + " 2>/dev/null");
    Sh("pamtotga -mono " + P("gray.pgm") + " > " + P("in_gray.tga") + " 2>/dev/null");
    const struct {
        int bits;
        const char *source, *input;
    } cases[] = {{8, "q200.ppm", "in_q200.tga"}, {8, "gray.pgm", "in_gray.tga"}, {16, "src.ppm", "src.ppm"},
                 {24, "src.ppm", "src.ppm"}, {32, "src.ppm", "src.ppm"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " " + c.source);
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        // The 16-, 24- and 32-bit saves all start from a 24-bit bitmap, so for 16 and 32 the save
        // has to convert the pixels.
        ASSERT_EQ(Y_LoadBitmap(P(c.input).c_str(), &bmp, c.bits == 8 ? 8 : 24, ORDER_BGR, nullptr, nullptr), YX_OK);
        for (int vp : {BOTTOM_LEFT, TOP_LEFT}) {
            // The bitmap is turned in place and carried into the next round, so its present order
            // is compared rather than assumed.
            if (bmp.nViewPerspective != vp) {
                ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, &bmp, vp), YX_OK);
            }
            const std::string out = P("out" + std::to_string(c.bits) + "_" + std::to_string(vp) + ".tga");
            ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_TGA, c.bits, 0, nullptr), YX_OK);
            Img ref, viaNetpbm, viaMagick, back;
            ASSERT_TRUE(ReadPnm(P(c.source), ref));
            Sh("tgatoppm " + out + " > " + P("n.ppm") + " 2>/dev/null");
            ASSERT_TRUE(ReadPnm(P("n.ppm"), viaNetpbm));
            To255(viaNetpbm);
            Sh("convert " + out + " -depth 8 ppm:" + P("m.ppm"));
            ASSERT_TRUE(ReadPnm(P("m.ppm"), viaMagick));
            // The flip is applied for both row orders of the bitmap, so the comparison passes only
            // if the file stores its rows the same way in both cases.
            FlipRows(viaMagick);
            ASSERT_EQ(LoadImg(out, back), YX_OK);
            if (c.bits == 16) {
                // The reference is cut to 5 bits as well, which also checks how the writer reduces
                // samples: it must keep the top 5 bits. A sample of 6 has to be stored as 0, where
                // rounding to the nearest of 31 steps would give 1.
                for (Img *i : {&ref, &viaNetpbm, &viaMagick, &back}) To5Bits(*i);
            }
            EXPECT_TRUE(SameImage(viaNetpbm, ref)) << "tgatoppm";
            EXPECT_TRUE(SameImage(viaMagick, ref)) << "convert";
            EXPECT_TRUE(SameImage(back, ref)) << "our load";
        }
        Y_FreeBitmap(&bmp);
    }
}

// Builds the 18-byte header with little-endian sizes and puts rest right behind it: colour map
// first, if there is one, then the pixels. The ID length, first map index and origin stay 0. The
// arguments are not checked against each other, which lets the tests make contradictory files.
std::vector<uint8_t> MakeTga(int mapType, int type, int mapLength, int entryBits, int w, int h, int depth,
                             int descriptor, const std::vector<uint8_t> &rest) {
    std::vector<uint8_t> f(18, 0);
    f[1] = static_cast<uint8_t>(mapType);
    f[2] = static_cast<uint8_t>(type);
    f[5] = static_cast<uint8_t>(mapLength);
    f[6] = static_cast<uint8_t>(mapLength >> 8);
    f[7] = static_cast<uint8_t>(entryBits);
    f[12] = static_cast<uint8_t>(w);
    f[13] = static_cast<uint8_t>(w >> 8);
    f[14] = static_cast<uint8_t>(h);
    f[15] = static_cast<uint8_t>(h >> 8);
    f[16] = static_cast<uint8_t>(depth);
    f[17] = static_cast<uint8_t>(descriptor);
    f.resize(18 + rest.size());
    // Without data the vector ends at byte 18, so &f[18] must not be formed.
    if (!rest.empty()) std::memcpy(&f[18], rest.data(), rest.size());
    return f;
}

// After a failed load only status counts: vp stays -1 and both vectors stay empty. The palette is
// also empty for bitmaps of more than 8 bits.
struct Loaded {
    int status = 0;
    int vp = -1;
    std::vector<RGBQUAD> pal;
    std::vector<std::vector<uint8_t>> rows; // stored order
};
Loaded LoadOwn(const std::string &path) {
    Loaded l;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    l.status = Y_LoadBitmap(path.c_str(), &bmp, 0, ORDER_BGR, nullptr, nullptr);
    if (l.status != YX_OK) return l;
    l.vp = bmp.nViewPerspective;
    if (bmp.nBitsPerPixel <= 8) {
        l.pal.resize(256);
        Y_GetBitmapColors(&bmp, 0, 256, l.pal.data());
    }
    Y_AccessBitmap(&bmp);
    // Rows are fetched by stored number, so rows[0] is the bottom of a BOTTOM_LEFT bitmap; callers
    // look at vp to find the top. Each row has the full line length and may end in padding, which
    // is why the tests compare only the pixel bytes.
    for (int y = 0; y < bmp.nHeight; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        l.rows.push_back(row);
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    return l;
}

TEST_F(Tga, HandMadeFiles) {
    // 8-bit true colour: the gray ramp
    {
        WriteFile(P("t2.tga"), MakeTga(0, 2, 0, 0, 4, 1, 8, 0, {0, 9, 128, 255}));
        const Loaded l = LoadOwn(P("t2.tga"));
        ASSERT_EQ(l.status, YX_OK);
        EXPECT_EQ(l.pal[9].rgbRed, 9);
        // No pixel has the value 200, so this shows that the palette holds the whole ramp and not
        // just the values in use.
        EXPECT_EQ(l.pal[200].rgbGreen, 200);
        EXPECT_EQ(l.rows[0][2], 128);
    }
    // type 1 with map type 0 and a map length: colour-mapped anyway
    {
        std::vector<uint8_t> rest(256 * 3, 0);
        // Map entries take three bytes, so entry 5 is at bytes 15 to 17. The pixels begin at 768
        // and are 5, 5, 0, 5.
        rest[3 * 5] = 10, rest[3 * 5 + 1] = 20, rest[3 * 5 + 2] = 30; // blue, green, red
        rest.resize(256 * 3 + 4, 5);
        rest[256 * 3 + 2] = 0;
        WriteFile(P("t1.tga"), MakeTga(0, 1, 256, 24, 4, 1, 8, 0, rest));
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(P("t1.tga").c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Order, ORDER_RGB);
        const Loaded l = LoadOwn(P("t1.tga"));
        ASSERT_EQ(l.status, YX_OK);
        EXPECT_EQ(l.pal[5].rgbRed, 30);
        EXPECT_EQ(l.pal[5].rgbGreen, 20);
        EXPECT_EQ(l.pal[5].rgbBlue, 10);
        EXPECT_EQ(l.rows[0][3], 5);
    }
    // a repeat packet of 5 pixels crosses from the first row (3 wide) into
    // the second; top-down
    {
        // In TGA the high bit marks a repeat and the low 7 bits hold the count less one, unlike
        // the packets of SGI. 0x84 repeats the 7 five times and 0x00 brings one literal 9, which
        // fills the six pixels as 7 7 7 and 7 7 9. Descriptor bit 0x20 makes the first row the top
        // one.
        WriteFile(P("cross.tga"), MakeTga(0, 11, 0, 0, 3, 2, 8, 0x20, {0x84, 7, 0x00, 9}));
        const Loaded l = LoadOwn(P("cross.tga"));
        ASSERT_EQ(l.status, YX_OK);
        EXPECT_EQ(l.vp, TOP_LEFT);
        const uint8_t want0[3] = {7, 7, 7}, want1[3] = {7, 7, 9};
        EXPECT_EQ(0, std::memcmp(l.rows[0].data(), want0, 3));
        EXPECT_EQ(0, std::memcmp(l.rows[1].data(), want1, 3));
    }
    // width limits by depth: 20000 at 24 bits is taken, 20001 is not
    for (int w : {20000, 20001}) {
        // The file holds all 3 * w pixel bytes for both widths, so nothing but the limit can
        // decide the outcome.
        WriteFile(P("wide.tga"), MakeTga(0, 2, 0, 0, w, 1, 24, 0, std::vector<uint8_t>(3 * w, 1)));
        struct_file_information fi;
        if (w == 20000) {
            EXPECT_EQ(Y_FileInfo(P("wide.tga").c_str(), &fi, 0, nullptr), YX_OK);
        } else {
            EXPECT_NE(Y_FileInfo(P("wide.tga").c_str(), &fi, 0, nullptr), YX_OK);
        }
    }
}

// Gray with alpha (types 3 and 11 at 16 bits) and rows stored right to left
// (descriptor bit 4), plain and run-length, bottom-up and top-down, as PIL
// reads them: gray and alpha reach 32-bit blue, green, red and alpha.
TEST_F(Tga, GrayAlphaAndRightToLeftLoadAsPilReadsThem) {
    // The width is odd and differs from the height. In the descriptors 0x20 means top row first,
    // 0x10 right to left, and the low 4 bits give the number of alpha bits: 0x38 is top-down,
    // right to left, with 8 bits of alpha.
    const int w = 7, h = 4;
    const struct {
        const char *name;
        int type, depth, descriptor;
    } cases[] = {
        {"ga_td", 3, 16, 0x28},    {"ga_bu", 3, 16, 0x08},    {"ga_rl_td", 3, 16, 0x38},
        {"ga_rle_td", 11, 16, 0x28}, {"ga_rle_rl_bu", 11, 16, 0x18}, {"rgb_rl_bu", 2, 24, 0x10},
        {"rgb_rl_td", 2, 24, 0x30}, {"rgb_rle_rl", 10, 24, 0x30}, {"rgba_rl", 2, 32, 0x38},
        {"gray8_rl", 3, 8, 0x30},
    };
    std::string names;
    for (const auto &c : cases) {
        std::vector<uint8_t> data;
        for (int y = 0; y < h; ++y) {
            // The count byte holds the number of pixels less one, so 6 announces the 7 pixels of a
            // row.
            if (c.type > 8) data.push_back(static_cast<uint8_t>(w - 1)); // one literal packet a row
            for (int x = 0; x < w; ++x) {
                // The first three values change with both x and y, so a picture mirrored in either
                // direction cannot match. None of the formulas leaves 0..255 at this size. Pixels
                // of 16 bits take just the first two values, as gray and alpha.
                const uint8_t v[4] = {static_cast<uint8_t>(x * 30 + y * 7), static_cast<uint8_t>(255 - x * 20 - y * 3),
                                      static_cast<uint8_t>(100 + x * 9), static_cast<uint8_t>(40 + y * 50)};
                data.insert(data.end(), v, v + c.depth / 8);
            }
        }
        WriteFile(P(std::string(c.name) + ".tga"), MakeTga(0, c.type, 0, 0, w, h, c.depth, c.descriptor, data));
        names += std::string(names.empty() ? "" : " ") + c.name;
    }
    // one interpreter for all: PIL's pixels as R G B A, top row first
    Sh("cd '" + dir + "' && /usr/bin/python3 -c \"from PIL import Image\n"
       "for n in '" + names + "'.split():\n"
       "    open(n + '.rgba', 'wb').write(Image.open(n + '.tga').convert('RGBA').tobytes())\"");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = P(std::string(c.name) + ".tga");
        const std::vector<uint8_t> want = ReadFile(P(std::string(c.name) + ".rgba"));
        // The size has to be right before the loop below indexes want.
        ASSERT_EQ(want.size(), static_cast<size_t>(w * h * 4));
        const Loaded l = LoadOwn(f);
        ASSERT_EQ(l.status, YX_OK);
        const bool alpha = c.depth == 16 || c.depth == 32;
        // Bytes per loaded pixel, which differ from the file only for gray with alpha: its 2 bytes
        // become 4. The other depths keep 1, 3 or 4.
        const int out = c.depth == 16 ? 4 : c.depth / 8;
        for (int y = 0; y < h; ++y) {
            // PIL's rows start at the top while l.rows is in stored order. For a BOTTOM_LEFT
            // bitmap of 4 rows, picture row 0 is therefore rows[3].
            const auto &row = l.rows[static_cast<size_t>(l.vp == BOTTOM_LEFT ? h - 1 - y : y)];
            for (int x = 0; x < w; ++x) {
                const uint8_t *o = &row[static_cast<size_t>(x * out)];
                const uint8_t *e = &want[static_cast<size_t>((y * w + x) * 4)];
                // Loaded pixels are blue, green, red and are turned round to match PIL's order. An
                // 8-bit pixel is taken as the gray level itself. Where the file has no alpha,
                // PIL's own value is copied in so that the fourth byte cannot differ.
                const uint8_t got[4] = {out == 1 ? o[0] : o[2], out == 1 ? o[0] : o[1], o[0], alpha ? o[3] : e[3]};
                ASSERT_EQ(0, std::memcmp(got, e, 4)) << "pixel " << x << "," << y << ": " << int(got[0]) << " "
                                                      << int(got[1]) << " " << int(got[2]) << " " << int(got[3])
                                                      << " vs PIL " << int(e[0]) << " " << int(e[1]) << " "
                                                      << int(e[2]) << " " << int(e[3]);
            }
        }
    }
}

TEST_F(Tga, SavedEightBitLayout) {
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(P("q200.ppm").c_str(), &bmp, 8, ORDER_BGR, nullptr, nullptr), YX_OK);
    ASSERT_EQ(Y_SaveBitmap(P("s8.tga").c_str(), &bmp, FILE_TGA, 8, 0, nullptr), YX_OK);
    const std::vector<uint8_t> f = ReadFile(P("s8.tga"));
    // 18 + 768 + 1305 = 2091 bytes: the header, a full map of 256 entries and 45 x 29 pixels, with
    // no padding at row ends and nothing after the last row.
    ASSERT_EQ(f.size(), 18u + 768 + 45 * 29);
    // The map length is the byte pair 0, 1, which is 256 in little-endian order, with entries of
    // 24 bits. The final 0 is the descriptor of a bottom-up file.
    const uint8_t head[18] = {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 45, 0, 29, 0, 8, 0};
    EXPECT_EQ(0, std::memcmp(f.data(), head, 18));
    RGBQUAD pal[256];
    Y_GetBitmapColors(&bmp, 0, 256, pal);
    // Entries are stored blue, green, red: entry 17 has its blue at 18 + 51 = 69 and its red at
    // 71. Entry 199 is the last that 200 colours can need.
    for (int i : {0, 17, 199}) {
        EXPECT_EQ(f[18 + 3 * i], pal[i].rgbBlue);
        EXPECT_EQ(f[18 + 3 * i + 2], pal[i].rgbRed);
    }
    Y_FreeBitmap(&bmp);
    struct_YORL_Bitmap wide;
    Y_InitBitmap(&wide, 0, 0, 0);
    // 70000 does not fit the 16-bit width field, whose largest value is 65535, so the save has to
    // refuse it rather than store a truncated width.
    ASSERT_EQ(Y_CreateBitmap(&wide, ALLOC_MAPPED, 70000, 1, 8, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    EXPECT_EQ(Y_SaveBitmap(P("wide.tga").c_str(), &wide, FILE_TGA, 8, 0, nullptr), YX_ERR_RANGE);
    Y_FreeBitmap(&wide);
}

// Run-length loads of different files on several threads at once: each keeps
// its packet state in its own thread's record.
TEST_F(Tga, RunLengthLoadsOnSeveralThreads) {
    Sh("pamtotga -rgb " + P("src.ppm") + " > " + P("a.tga"));
    Sh("pamtotga -mono " + P("gray.pgm") + " > " + P("b.tga"));
    Img refA, refB;
    // The references are loaded before any thread starts and are only read afterwards, so the
    // threads can share them without a lock.
    ASSERT_EQ(LoadImg(P("a.tga"), refA), YX_OK);
    ASSERT_EQ(LoadImg(P("b.tga"), refB), YX_OK);
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                Img got;
                // Neighbouring threads begin with different files and each alternates between the
                // two, so colour and gray loads overlap. State shared between loads would mix
                // their pixels.
                const bool a = (t + i) % 2 == 0;
                if (LoadImg(P(a ? "a.tga" : "b.tga"), got) != YX_OK || !SameImage(got, a ? refA : refB)) ++bad;
            }
        });
    // All threads are joined before bad is read, so the total covers all 100 loads.
    for (auto &th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(Tga, TruncatedAndLyingFiles) {
    Sh("pamtotga -rgb -norle " + P("src.ppm") + " > " + P("plain.tga"));
    Sh("pamtotga -cmap " + P("q200.ppm") + " > " + P("rle.tga"));
    for (const char *name : {"plain.tga", "rle.tga"}) {
        const std::vector<uint8_t> full = ReadFile(P(name));
        // The cuts fall inside the header (10), right behind its 18 bytes, and at several depths
        // of the data, down to a file that lacks just its last byte.
        for (size_t cut : {size_t{10}, size_t{18}, size_t{200}, full.size() / 10, full.size() / 2, full.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(cut));
            WriteFile(P("cut.tga"), std::vector<uint8_t>(full.begin(), full.begin() + cut));
            Img got;
            const int status = LoadImg(P("cut.tga"), got);
            // Which of the two codes comes back depends on where the cut falls, so either is
            // accepted, but a partial picture must not count as loaded.
            EXPECT_TRUE(status == YX_ERR_READ || status == YX_ERR_FORMAT) << status;
        }
    }
    // bombs and broken headers
    const struct {
        const char *name;
        std::vector<uint8_t> file;
    } bad[] = {
        {"65535 x 65535 at 8 bits, 100 bytes", MakeTga(0, 3, 0, 0, 60000, 65535, 8, 0, std::vector<uint8_t>(100, 0))},
        {"rle 16000 x 60000 at 32 bits", MakeTga(0, 10, 0, 0, 16000, 60000, 32, 0, std::vector<uint8_t>(100, 0xFF))},
        {"zero height", MakeTga(0, 2, 0, 0, 4, 0, 24, 0, std::vector<uint8_t>(100, 0))},
        {"colour-mapped without a map", MakeTga(0, 1, 0, 0, 4, 1, 8, 0, std::vector<uint8_t>(100, 0))},
        {"colour-mapped at 16 bits", MakeTga(1, 1, 2, 24, 4, 1, 16, 0, std::vector<uint8_t>(100, 0))},
        {"map type 2", MakeTga(2, 2, 0, 0, 4, 1, 24, 0, std::vector<uint8_t>(100, 0))},
        {"image type 4", MakeTga(0, 4, 0, 0, 4, 1, 24, 0, std::vector<uint8_t>(100, 0))},
        {"map past the end", MakeTga(1, 1, 60000, 32, 4, 1, 8, 0, std::vector<uint8_t>(100, 0))},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.name);
        WriteFile(P("bad.tga"), b.file);
        struct_file_information fi;
        // Information and loading are checked separately, since a caller may ask for either one
        // first and both have to refuse the file.
        EXPECT_NE(Y_FileInfo(P("bad.tga").c_str(), &fi, 0, nullptr), YX_OK);
        Img got;
        EXPECT_NE(LoadImg(P("bad.tga"), got), YX_OK);
    }
}

} // namespace
