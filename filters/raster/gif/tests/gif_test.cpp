// GIF plug-in: files of pamtogif, gifsicle, giflib's gifbuild and
// ImageMagick load pixel-exact; files we write are read pixel-exact by
// giftopnm and ImageMagick and described right by gifsicle; page walking
// through a kept context, plain-text pages, LZW edge cases, in-place page
// edits and broken files.
#include "flt_test_util.h"
#include "plugin_call.h"

#include <yx/yxplatform.h>

#include <cstring>
#include <functional>
#include <map>

using namespace flttest;

namespace {

class Gif : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = TempDir("gif");
        Sh("convert -size 45x29 gradient:'#ff2000-#0040ff' -depth 8 -swirl 90 ppm:" + dir + "/src.ppm");
        Sh("pnmquant 256 " + dir + "/src.ppm > " + dir + "/q256.ppm 2>/dev/null");
        Sh("pnmquant 16 " + dir + "/src.ppm > " + dir + "/q16.ppm 2>/dev/null");
        Sh("pnmquant 2 " + dir + "/src.ppm > " + dir + "/q2.ppm 2>/dev/null");
        // ten frames of one size, each a different swirl
        std::string frames;
        for (int i = 1; i <= 10; ++i) {
            const std::string f = dir + "/f" + std::to_string(i) + ".ppm";
            Sh("convert -size 20x14 gradient:'#10e020-#4000ff' -swirl " + std::to_string(i * 30) +
               " -depth 8 ppm:- | pnmquant 16 > " + f + " 2>/dev/null");
            frames += " " + f;
        }
        Sh("convert -delay 7 -loop 4" + frames + " " + dir + "/anim.gif");
        // a gifbuild script: graphic control, loop count, interlace
        Sh("cat > " + dir + "/gb.txt" + R"( <<'EOF'
screen width 6
screen height 5
screen colors 4
screen background 1
screen map
	rgb 000 000 000 is 0
	rgb 255 000 000 is 1
	rgb 000 255 000 is 2
	rgb 000 000 255 is 3
end
netscape loop 7
graphics control
	disposal mode 2
	user input flag off
	delay 25
	transparent index 2
end
image # 1
image left 0
image top 0
image interlaced
image bits 6 by 5
012301
123012
230123
301230
012301
end
EOF)");
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }
    static std::string dir;
    static std::string P(const std::string &n) { return dir + "/" + n; }
    // giftopnm's image n (1-based) of a file
    static Img Ref(const std::string &gif, int image = 1) {
        const std::string out = gif + ".ref" + std::to_string(image) + ".ppm";
        Sh("giftopnm -image=" + std::to_string(image) + " " + gif + " > " + out);
        Img img;
        EXPECT_TRUE(ReadPnm(out, img));
        return img;
    }
    static Img Pnm(const std::string &name) {
        Img img;
        EXPECT_TRUE(ReadPnm(P(name), img));
        return img;
    }
};
std::string Gif::dir;

// ---- a GIF written byte by byte, with an LZW stream of chosen codes --------

struct Bytes {
    std::vector<uint8_t> b;
    void u8(int v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(int v) {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void str(const char *s) {
        while (*s) u8(*s++);
    }
};

// Codes packed least significant bit first, in sub-blocks.
void PutCodes(Bytes &out, int minSize, const std::vector<std::pair<int, int>> &codes) {
    out.u8(minSize);
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int n = 0;
    for (auto [code, size] : codes) {
        acc |= static_cast<uint32_t>(code) << n;
        n += size;
        while (n >= 8) {
            data.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            n -= 8;
        }
    }
    if (n > 0) data.push_back(static_cast<uint8_t>(acc));
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t k = std::min<size_t>(255, data.size() - i);
        out.u8(static_cast<int>(k));
        out.b.insert(out.b.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                     data.begin() + static_cast<std::ptrdiff_t>(i + k));
    }
    out.u8(0);
}

// A one-image GIF of a gray-ish 2^bits global table around the given codes,
// under the LZW minimum code size given (by default the table's, at least 2).
std::vector<uint8_t> HandMade(int w, int h, int bits, const std::vector<std::pair<int, int>> &codes,
                              int codeSize = 0) {
    Bytes g;
    g.str("GIF89a");
    g.u16(w);
    g.u16(h);
    g.u8(0x80 | (bits - 1) << 4 | (bits - 1));
    g.u8(0);
    g.u8(0);
    for (int i = 0; i < (1 << bits); ++i) {
        g.u8(i * 255 / ((1 << bits) - 1));
        g.u8(255 - i * 255 / ((1 << bits) - 1));
        g.u8(i * 37 & 0xFF);
    }
    g.u8(0x2C);
    g.u16(0);
    g.u16(0);
    g.u16(w);
    g.u16(h);
    g.u8(0);
    PutCodes(g, codeSize ? codeSize : bits < 2 ? 2 : bits, codes);
    g.u8(0x3B);
    return g.b;
}

// A plain LZW encoder that defers its clear: once the table is full it goes
// on with 12-bit codes (what some writers do), adding nothing, and sends the
// clear code only after clearAfter more codes (never when negative), so the
// decoder's full-table path is exercised.
std::vector<std::pair<int, int>> EncodeNoClear(const std::vector<uint8_t> &px, int minSize, int clearAfter = -1) {
    std::map<std::pair<int, int>, int> table;
    const int clear = 1 << minSize;
    int next = clear + 2, size = minSize + 1, full = 0;
    std::vector<std::pair<int, int>> out{{clear, size}};
    int prefix = px[0];
    for (size_t i = 1; i < px.size(); ++i) {
        auto it = table.find({prefix, px[i]});
        if (it != table.end()) {
            prefix = it->second;
            continue;
        }
        out.push_back({prefix, size});
        if (next < 4096) {
            table[{prefix, px[i]}] = next++;
            // the decoder adds its entry one code later: it grows then
            if (next - 1 >= (1 << size) && size < 12) ++size;
        } else if (clearAfter >= 0 && ++full > clearAfter) {
            out.push_back({clear, size});
            table.clear();
            next = clear + 2;
            size = minSize + 1;
            full = 0;
        }
        prefix = px[i];
    }
    out.push_back({prefix, size});
    out.push_back({clear + 1, size});
    return out;
}

TEST_F(Gif, FilesOfOtherWritersLoadPixelExact) {
    struct Case {
        const char *name, *make, *ref;
    };
    const Case cases[] = {
        {"pam256.gif", "pamtogif $D/q256.ppm > $OUT", "q256.ppm"},
        {"pam16i.gif", "pamtogif -interlace -comment 'made by pamtogif' $D/q16.ppm > $OUT", "q16.ppm"},
        {"pam2.gif", "pamtogif $D/q2.ppm > $OUT", "q2.ppm"},
        {"im16.gif", "convert $D/q16.ppm $OUT", "q16.ppm"},
        {"sicle.gif", "pamtogif $D/q16.ppm | gifsicle --loopcount=3 --interlace > $OUT", "q16.ppm"},
        {"built.gif", "gifbuild $D/gb.txt > $OUT", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string cmd = c.make;
        for (size_t at; (at = cmd.find("$D")) != std::string::npos;) cmd.replace(at, 2, dir);
        for (size_t at; (at = cmd.find("$OUT")) != std::string::npos;) cmd.replace(at, 4, P(c.name));
        Sh(cmd);
        Img ours;
        ASSERT_EQ(LoadImg(P(c.name), ours), YX_OK);
        EXPECT_TRUE(SameImage(ours, c.ref ? Pnm(c.ref) : Ref(P(c.name))));
    }
    // every frame of an ImageMagick animation, as giftopnm sees it
    for (int page : {1, 2, 5, 10}) {
        Img ours;
        ASSERT_EQ(LoadImg(P("anim.gif"), ours, 24, page), YX_OK);
        EXPECT_TRUE(SameImage(ours, Pnm("f" + std::to_string(page) + ".ppm"))) << "page " << page;
    }
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(P("anim.gif").c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_GIF);
    EXPECT_EQ(fi.TotalPages, 10);
    EXPECT_TRUE(fi.Flags & FILEINFO_ANIMATION);
    EXPECT_EQ(fi.AnimationValue, 3); // ImageMagick stores -loop 4 as three repeats, as gifsicle shows
    EXPECT_STREQ(fi.Compression, "LZW");
    char text[64] = {};
    EXPECT_EQ(Y_ReadFileComment(P("pam16i.gif").c_str(), CMNT_SZDESC, text, sizeof text, nullptr), 16);
    EXPECT_STREQ(text, "made by pamtogif");
    EXPECT_EQ(Y_ReadFileComment(P("pam256.gif").c_str(), CMNT_SZDESC, text, sizeof text, nullptr), 0);
}

// An 8-colour file (ImageMagick's, through gifsicle) has 3-bit pixels,
// which straddle bytes: a tile at any column is the whole load's columns.
TEST_F(Gif, TilesOfThreeBitPixelsAreTheWholeLoadsColumns) {
    Sh("convert " + dir + "/src.ppm -colors 8 gif:- | gifsicle --colors 8 > " + P("c8.gif"));
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(P("c8.gif").c_str(), &fi, 0, nullptr), YX_OK);
    ASSERT_EQ(fi.BitsPerPixel, 3);
    Img whole;
    ASSERT_EQ(LoadImg(P("c8.gif"), whole), YX_OK);
    for (int col : {0, 1, 2, 3, 5, 7, 8, 13, 30}) {
        SCOPED_TRACE(col);
        const int tw = 45 - col < 11 ? 45 - col : 11;
        struct_YORL_Bitmap bmp;
        Y_InitBitmap(&bmp, 0, 0, 0);
        ASSERT_EQ(Y_LoadFileTile(P("c8.gif").c_str(), &bmp, col, 4, tw, 9, 24, ORDER_RGB, LOAD_ALLOCATE | LOAD_STORE,
                                 nullptr, nullptr, nullptr, nullptr),
                  YX_OK);
        std::vector<uint8_t> row(size_t(bmp.nBytesPerLine));
        Y_AccessBitmap(&bmp);
        size_t bad = 0;
        for (int y = 0; y < 9; ++y) {
            const int stored = bmp.nViewPerspective == BOTTOM_LEFT ? 8 - y : y;
            Y_GetBitmapRow(&bmp, row.data(), stored, uint32_t(row.size()));
            for (int x = 0; x < tw * 3; ++x) bad += row[size_t(x)] != whole.v[size_t(4 + y) * 45 * 3 + size_t(col) * 3 + size_t(x)];
        }
        Y_ReleaseBitmap(&bmp);
        Y_FreeBitmap(&bmp);
        EXPECT_EQ(bad, 0u);
    }
}

TEST_F(Gif, GraphicControlInterlaceOrderAndTransparencyThroughThePlugin) {
    Plugin pl("gif");
    ASSERT_TRUE(pl.Ok());
    Sh("gifbuild " + P("gb.txt") + " > " + P("gb.gif"));
    for (bool outOfOrder : {false, true}) {
        Page pg;
        ASSERT_EQ(InfoLoad(pl, P("gb.gif"), 1, nullptr, pg, outOfOrder), 1);
        EXPECT_EQ(pg.bm.nDelay, 250);
        EXPECT_EQ(pg.bm.nDisposalMethod, 2);
        EXPECT_TRUE(pg.bm.uFlags & BITMAP_TRANSPARENCY);
        EXPECT_EQ(pg.bm.crTransparency, 0x1000002u);
        EXPECT_EQ(pg.fi.Flags & 1u, 1u) << "interlaced";
        EXPECT_EQ(pg.fi.AnimationValue, 7);
        EXPECT_EQ(pg.fi.BackgroundColor, 0x1000001u);
        const std::vector<int> want = outOfOrder ? std::vector<int>{0, 4, 2, 1, 3} : std::vector<int>{0, 1, 2, 3, 4};
        EXPECT_EQ(pg.order, want);
        EXPECT_EQ(pg.flags.front() & (READ_FIRST_ROW | READ_LAST_ROW), READ_FIRST_ROW);
        EXPECT_EQ(pg.flags.back() & READ_LAST_ROW, READ_LAST_ROW);
        const std::vector<uint8_t> idx = pg.Indices();
        const char *rows = "012301123012230123301230012301";
        for (int i = 0; i < 30; ++i) ASSERT_EQ(idx[i], rows[i] - '0') << i;
    }
    // a transparent index beyond a 16-entry palette becomes index 0
    std::vector<uint8_t> f = HandMade(2, 1, 4, {{16, 5}, {3, 5}, {3, 5}, {17, 5}});
    const uint8_t gce[] = {0x21, 0xF9, 4, 1, 0, 0, 200, 0};
    f.insert(f.begin() + 13 + 48, gce, gce + 8);
    WriteFile(P("t200.gif"), f);
    Page pg;
    ASSERT_EQ(InfoLoad(pl, P("t200.gif"), 1, nullptr, pg), 1);
    EXPECT_EQ(pg.bm.crTransparency, 0x1000000u);
}

TEST_F(Gif, PagesReadInAnyOrderThroughOneContext) {
    Plugin pl("gif");
    ASSERT_TRUE(pl.Ok());
    FLTLOADCONTEXT ctx{};
    // forwards, a jump ahead, back, and beyond the end (the last page)
    for (int page : {1, 2, 3, 8, 2, 12, 9}) {
        Page kept, fresh;
        ASSERT_EQ(InfoLoad(pl, P("anim.gif"), page, &ctx, kept), 1) << page;
        ASSERT_EQ(InfoLoad(pl, P("anim.gif"), page, nullptr, fresh), 1) << page;
        EXPECT_EQ(kept.fi.PageNumber, std::min(page, 10));
        EXPECT_EQ(kept.Indices(), fresh.Indices()) << "page " << page;
    }
    Y_OsFree(ctx.pFilterData);
    // the page count when asked for
    FLTLOADCONTEXT counting{};
    counting.uContextFlags = LOADCONTEXT_COUNT_PAGES;
    Page pg;
    ASSERT_EQ(InfoLoad(pl, P("anim.gif"), 3, &counting, pg), 1);
    EXPECT_EQ(pg.fi.TotalPages, 10);
    EXPECT_EQ(pg.fi.PageNumber, 3);
    Y_OsFree(counting.pFilterData);
}

TEST_F(Gif, PlainTextPageIsDrawnCellByCell) {
    Bytes g;
    g.str("GIF89a");
    g.u16(64);
    g.u16(16);
    g.u8(0x81); // 4 entries
    g.u8(0);
    g.u8(0);
    const uint8_t pal[12] = {0, 0, 0, 255, 255, 255, 200, 0, 0, 0, 0, 200};
    g.b.insert(g.b.end(), pal, pal + 12);
    g.u8(0x21);
    g.u8(0x01);
    g.u8(12);
    for (int v : {0, 0, 64, 16}) g.u16(v);
    for (int v : {8, 8, 2, 3}) g.u8(v); // cells 8 x 8, text index 2 on index 3
    g.u8(12);
    g.str("HHHHHHHHHHHH");
    g.u8(0);
    g.u8(0x3B);
    WriteFile(P("text.gif"), g.b);
    Plugin pl("gif");
    Page pg;
    ASSERT_EQ(InfoLoad(pl, P("text.gif"), 1, nullptr, pg), 1);
    EXPECT_STREQ(pg.fi.Compression, "None");
    ASSERT_EQ(pg.bm.nWidth, 64);
    ASSERT_EQ(pg.bm.nHeight, 16);
    const std::vector<uint8_t> idx = pg.Indices();
    // 8 cells on the first row, 4 on the second, each with ink
    for (int cell = 0; cell < 16; ++cell) {
        const int cx = (cell % 8) * 8, cy = (cell / 8) * 8;
        int ink = 0;
        for (int y = cy; y < cy + 8; ++y)
            for (int x = cx; x < cx + 8; ++x) {
                const uint8_t v = idx[static_cast<size_t>(y) * 64 + x];
                ASSERT_TRUE(v == 2 || v == 3) << x << "," << y;
                ink += v == 2;
            }
        EXPECT_EQ(ink > 0, cell < 12) << "cell " << cell;
    }
    // the oracle agrees the block is well-formed
    Sh("giftext " + P("text.gif") + " | grep -q 'plaintext'");
    // a grid beyond the logical screen (no data bounds it) is refused
    std::vector<uint8_t> huge = g.b;
    huge[13 + 12 + 3 + 4] = 0xFF;
    huge[13 + 12 + 3 + 5] = 0xFF;
    WriteFile(P("hugetext.gif"), huge);
    Page hp;
    EXPECT_EQ(InfoLoad(pl, P("hugetext.gif"), 1, nullptr, hp), YX_ERR_FORMAT);
}

TEST_F(Gif, LzwEdgeCasesDecodeAsGiflibDoes) {
    // literal first without a clear code; a code equal to the next free code
    // (the string that starts and ends with the same value)
    struct Case {
        const char *name;
        int w, h;
        std::vector<std::pair<int, int>> codes;
        std::vector<uint8_t> want;
    };
    const std::vector<Case> cases = {
        {"literal.gif", 4, 1, {{1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}}, {1, 2, 3, 0}},
        {"kwkwk.gif", 6, 1, {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}}, {1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(P(c.name), HandMade(c.w, c.h, 2, c.codes));
        Plugin pl("gif");
        Page pg;
        ASSERT_EQ(InfoLoad(pl, P(c.name), 1, nullptr, pg), 1);
        EXPECT_EQ(pg.Indices(), c.want);
        Img ours;
        ASSERT_EQ(LoadImg(P(c.name), ours), YX_OK);
        EXPECT_TRUE(SameImage(ours, Ref(P(c.name))));
    }
    // a full table without clear codes: 12-bit codes go on, nothing is added
    std::vector<uint8_t> px(200 * 150);
    uint32_t seed = 7;
    for (auto &v : px) {
        seed = seed * 1103515245 + 12345;
        v = static_cast<uint8_t>((seed >> 16) % 5 == 0 ? (seed >> 8) & 0xFF : (seed >> 20) & 3);
    }
    const auto codes = EncodeNoClear(px, 8);
    ASSERT_GT(codes.size(), 4096u);
    WriteFile(P("full.gif"), HandMade(200, 150, 8, codes));
    Plugin pl("gif");
    Page pg;
    ASSERT_EQ(InfoLoad(pl, P("full.gif"), 1, nullptr, pg), 1);
    EXPECT_EQ(pg.Indices(), px);
    Img ours;
    ASSERT_EQ(LoadImg(P("full.gif"), ours), YX_OK);
    EXPECT_TRUE(SameImage(ours, Ref(P("full.gif"))));
}

// Deferred clear codes: the table fills, 12-bit codes go on adding nothing,
// and a clear code comes a while later (or never), at several code sizes.
// Minimum code sizes above the table's depth, up to 11 (the first codes are
// 12 bits wide), whatever the table's size. Pillow reads each file to the
// generator's pixels, and so do we.
TEST_F(Gif, DeferredClearCodesDecodeAsPillowReadsThem) {
    struct Case {
        int bits, clearAfter, codeSize;
    };
    for (const Case c : {Case{2, 300, 0}, Case{5, 0, 0}, Case{8, 1000, 0}, Case{8, -1, 0}, Case{3, 37, 0},
                         Case{1, 50, 11}, Case{8, -1, 11}, Case{4, 0, 11}, Case{4, 200, 10}, Case{2, -1, 9}}) {
        SCOPED_TRACE(std::to_string(c.bits) + "/" + std::to_string(c.clearAfter) + "/" + std::to_string(c.codeSize));
        std::vector<uint8_t> px(300 * 200);
        uint32_t seed = 11u * c.bits + 3;
        for (size_t i = 0; i < px.size(); ++i) {
            seed = seed * 1103515245 + 12345;
            const int x = static_cast<int>(i % 300), y = static_cast<int>(i / 300);
            px[i] = static_cast<uint8_t>(((seed >> 16) % 3 == 0 ? (seed >> 8) : static_cast<uint32_t>(x * y)) & ((1u << c.bits) - 1));
        }
        const auto codes = EncodeNoClear(px, c.codeSize ? c.codeSize : c.bits < 2 ? 2 : c.bits, c.clearAfter);
        ASSERT_GT(codes.size(), 4096u);
        const std::string f = P("deferred" + std::to_string(c.bits) + "_" + std::to_string(c.clearAfter) + "_" +
                                std::to_string(c.codeSize) + ".gif");
        WriteFile(f, HandMade(300, 200, c.bits, codes, c.codeSize));
        Sh("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + f + "'); im.load(); "
           "open('" + f + ".idx', 'wb').write(bytes(im.getdata())); im.convert('RGB').save('" + f + ".ppm')\"");
        EXPECT_EQ(ReadFile(f + ".idx"), px);
        Img ours, pillow;
        ASSERT_TRUE(ReadPnm(f + ".ppm", pillow));
        ASSERT_EQ(LoadImg(f, ours), YX_OK);
        EXPECT_TRUE(SameImage(ours, pillow));
    }
}

// Loads a file at its own depth (a palette bitmap) for saving.
void LoadNative(const std::string &path, struct_YORL_Bitmap &bmp, int bits) {
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(path.c_str(), &bmp, bits, ORDER_RGB, nullptr, nullptr), YX_OK);
}

TEST_F(Gif, OurFilesReadPixelExactByGiftopnmAndImageMagick) {
    struct Case {
        const char *src;
        int bits;
        bool interlace;
    };
    const Case cases[] = {{"q256.ppm", 8, false}, {"q16.ppm", 4, true}, {"q2.ppm", 1, false}, {"q16.ppm", 8, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.src) + " at " + std::to_string(c.bits));
        Sh("pamtogif " + P(c.src) + " > " + P("in.gif"));
        struct_YORL_Bitmap bmp;
        LoadNative(P("in.gif"), bmp, c.bits);
        _SAVEFILEOPTION so;
        Y_GetDefaultSaveFileOption(&so);
        if (c.interlace) so.Flags |= SAVEFILEOPTION_INTERLACE;
        ASSERT_EQ(Y_SaveBitmap(P("out.gif").c_str(), &bmp, FILE_GIF, c.bits, 0, &so), YX_OK);
        Y_FreeBitmap(&bmp);
        EXPECT_TRUE(SameImage(Ref(P("out.gif")), Pnm(c.src)));
        Sh("convert " + P("out.gif") + " -depth 8 ppm:" + P("im.ppm"));
        EXPECT_TRUE(SameImage(Pnm("im.ppm"), Pnm(c.src)));
        Sh("gifsicle --info " + P("out.gif") + " | grep -q " + (c.interlace ? "'interlaced'" : "'1 image'"));
    }
    // a 4-bit image: a 16-entry global table, code size 4, no local table,
    // data in packets of 254 bytes but the last
    struct_YORL_Bitmap bmp;
    Sh("pnmscale 4 " + P("q16.ppm") + " | pamtogif > " + P("in.gif"));
    LoadNative(P("in.gif"), bmp, 4);
    ASSERT_EQ(Y_SaveBitmap(P("four.gif").c_str(), &bmp, FILE_GIF, 4, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    const std::vector<uint8_t> f = ReadFile(P("four.gif"));
    ASSERT_GT(f.size(), 13u + 48 + 8 + 10 + 2);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 6), "GIF89a");
    EXPECT_EQ(f[10], 0xB3);
    size_t at = 13 + 48;
    EXPECT_EQ(f[at], 0x21);
    EXPECT_EQ(f[at + 1], 0xF9);
    at += 8;
    ASSERT_EQ(f[at], 0x2C);
    EXPECT_EQ(f[at + 9] & 0x80, 0) << "no local table";
    at += 10;
    EXPECT_EQ(f[at++], 4);
    std::vector<int> packets;
    while (at < f.size() && f[at] != 0) {
        packets.push_back(f[at]);
        at += 1 + f[at];
    }
    ASSERT_GE(packets.size(), 2u);
    for (size_t i = 0; i + 1 < packets.size(); ++i) EXPECT_EQ(packets[i], 254);
    EXPECT_LT(packets.back(), 255);
    EXPECT_EQ(f.back(), 0x3B);
}

TEST_F(Gif, AnimationsPagesInsertedReplacedAndDeletedInPlace) {
    const std::string out = P("pages.gif");
    std::remove(out.c_str());
    auto save = [&](int frame, int page, uint32_t flags) {
        struct_YORL_Bitmap bmp;
        LoadNative(P("anim.gif"), bmp, 4);
        Y_FreeBitmap(&bmp);
        Y_InitBitmap(&bmp, 0, 0, 0);
        _LOADFILEOPTION lo;
        Y_GetDefaultLoadFileOption(&lo);
        lo.PageNumber = frame;
        ASSERT_EQ(Y_LoadBitmap(P("anim.gif").c_str(), &bmp, 8, ORDER_RGB, &lo, nullptr), YX_OK);
        bmp.nDelay = 120;
        _SAVEFILEOPTION so;
        Y_GetDefaultSaveFileOption(&so);
        so.PageNumber = page;
        so.Flags |= flags | 0x20; // looping
        so.LoopCount = 2;
        ASSERT_EQ(Y_SaveBitmap(out.c_str(), &bmp, FILE_GIF, 8, 0, &so), YX_OK);
        Y_FreeBitmap(&bmp);
    };
    auto frames = [&](std::vector<int> want) {
        struct_file_information fi{};
        ASSERT_EQ(Y_FileInfo(out.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
        ASSERT_EQ(fi.TotalPages, static_cast<int>(want.size()));
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(SameImage(Ref(out, static_cast<int>(i) + 1), Pnm("f" + std::to_string(want[i]) + ".ppm")))
                << "page " << i + 1 << " should be frame " << want[i];
        Sh("gifsicle --info " + out + " | grep -q '" + std::to_string(want.size()) + " image'");
    };
    save(1, 1, 0);
    save(2, 2, 0);
    save(3, 3, 0);
    frames({1, 2, 3});
    Sh("gifsicle --info " + out + " | grep -q 'loop count 2'");
    Sh("gifsicle --info " + out + " | grep -q 'delay 0.12s'");
    save(4, 2, SAVEFILEOPTION_INSERTPAGE);
    frames({1, 4, 2, 3});
    save(5, 1, SAVEFILEOPTION_REPLACEPAGE);
    frames({5, 4, 2, 3});
    save(6, 9, SAVEFILEOPTION_INSERTPAGE); // beyond the end: appended
    frames({5, 4, 2, 3, 6});
    EXPECT_EQ(Y_DeletePage(out.c_str(), 2, 0, nullptr), YX_OK);
    frames({5, 2, 3, 6});
    EXPECT_EQ(Y_DeletePage(out.c_str(), -1, 0, nullptr), YX_OK);
    frames({5, 2, 3});
    EXPECT_EQ(Y_DeletePage(out.c_str(), 7, 0, nullptr), YX_ERR_PAGE_NOT_FOUND);
    frames({5, 2, 3});
}

TEST_F(Gif, AddingAPageNeverDestroysAFileOfAnotherFormat) {
    struct_YORL_Bitmap bmp;
    Sh("pamtogif " + P("q16.ppm") + " > " + P("in.gif"));
    LoadNative(P("in.gif"), bmp, 4);
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.PageNumber = 2;
    // not a GIF: refused, left as it was
    Sh("cp " + P("q16.ppm") + " " + P("other.gif"));
    const std::vector<uint8_t> before = ReadFile(P("other.gif"));
    EXPECT_EQ(Y_SaveBitmap(P("other.gif").c_str(), &bmp, FILE_GIF, 4, 0, &so), YX_ERR_FORMAT);
    EXPECT_EQ(ReadFile(P("other.gif")), before);
    // empty or missing: a new file
    for (const char *name : {"empty.gif", "missing.gif"}) {
        std::remove(P(name).c_str());
        if (std::string(name) == "empty.gif") WriteFile(P(name), {});
        ASSERT_EQ(Y_SaveBitmap(P(name).c_str(), &bmp, FILE_GIF, 4, 0, &so), YX_OK) << name;
        EXPECT_TRUE(SameImage(Ref(P(name)), Pnm("q16.ppm"))) << name;
    }
    // a GIF with a global table of another size takes the page with a local one
    Sh("pamtogif " + P("q2.ppm") + " > " + P("two.gif"));
    ASSERT_EQ(Y_SaveBitmap(P("two.gif").c_str(), &bmp, FILE_GIF, 4, 0, &so), YX_OK);
    EXPECT_TRUE(SameImage(Ref(P("two.gif"), 1), Pnm("q2.ppm")));
    EXPECT_TRUE(SameImage(Ref(P("two.gif"), 2), Pnm("q16.ppm")));
    Y_FreeBitmap(&bmp);
}

TEST_F(Gif, BrokenFilesAnswerAStatus) {
    Sh("pamtogif -interlace " + P("q256.ppm") + " > " + P("whole.gif"));
    const std::vector<uint8_t> whole = ReadFile(P("whole.gif"));
    const std::vector<uint8_t> anim = ReadFile(P("anim.gif"));
    struct Cut {
        const std::vector<uint8_t> *src;
        size_t size;
        int page;
    };
    const Cut cuts[] = {{&whole, whole.size() / 10, 1}, {&whole, whole.size() / 2, 1}, {&whole, 13, 1},
                        {&whole, whole.size() - 3, 1}, {&anim, anim.size() / 2, 10}, {&anim, 20, 1}};
    for (const Cut &c : cuts) {
        WriteFile(P("cut.gif"), std::vector<uint8_t>(c.src->begin(), c.src->begin() + static_cast<std::ptrdiff_t>(c.size)));
        Img img;
        const int status = LoadImg(P("cut.gif"), img, 24, c.page);
        EXPECT_LT(status, 0) << "cut at " << c.size;
    }
    // lying sizes: 65535 x 65535 with a few bytes of data; a width above
    // 32767 is a width, not a negative number
    std::vector<uint8_t> big = HandMade(65535, 65535, 2, {{4, 3}, {1, 3}, {5, 3}});
    WriteFile(P("big.gif"), big);
    struct_file_information fi{};
    EXPECT_EQ(Y_FileInfo(P("big.gif").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Width, 65535);
    Img img;
    EXPECT_LT(LoadImg(P("big.gif"), img), 0);
    std::vector<uint8_t> wide = HandMade(40000, 2, 2, {{4, 3}, {1, 3}, {5, 3}});
    WriteFile(P("wide.gif"), wide);
    ASSERT_EQ(Y_FileInfo(P("wide.gif").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Width, 40000);
    // the first row goes out as far as decoded, the second finds no data
    EXPECT_EQ(LoadImg(P("wide.gif"), img), YX_ERR_READ);
    // a code size beyond 8, a zero-size image, a chain through garbage
    std::vector<uint8_t> code12 = HandMade(4, 4, 2, {{4, 3}});
    code12[13 + 12 + 10] = 12;
    WriteFile(P("code12.gif"), code12);
    EXPECT_EQ(LoadImg(P("code12.gif"), img), YX_ERR_FORMAT);
    WriteFile(P("zero.gif"), HandMade(0, 5, 2, {{4, 3}, {5, 3}}));
    EXPECT_LT(Y_FileInfo(P("zero.gif").c_str(), &fi, 0, nullptr), 0);
    // a code beyond the next free one names no string
    WriteFile(P("junk.gif"), HandMade(8, 8, 2, {{4, 3}, {1, 3}, {7, 3}, {7, 3}}));
    EXPECT_EQ(LoadImg(P("junk.gif"), img), -77);
    WriteFile(P("junk1.gif"), HandMade(8, 8, 2, {{4, 3}, {7, 3}, {7, 3}}));
    EXPECT_EQ(LoadImg(P("junk1.gif"), img), -77);
    // an introducer that is not one
    std::vector<uint8_t> bad = whole;
    bad[13 + 768] = 0x99;
    WriteFile(P("bad.gif"), bad);
    EXPECT_EQ(Y_FileInfo(P("bad.gif").c_str(), &fi, 0, nullptr), YX_ERR_FORMAT);
}

// A file that ends without its trailer byte is described as it loads (the
// page walk takes the end of the file for the trailer), and a file of 40,000
// frames counts 40,000 pages: page 35000 is page 35000 of 40000.
TEST_F(Gif, DescribeAgreesWithLoadWithoutTrailerAndBeyond32767Frames) {
    std::vector<uint8_t> one = HandMade(2, 2, 2, {{4, 3}, {1, 3}, {6, 3}, {2, 3}, {5, 4}});
    ASSERT_EQ(one.back(), 0x3B);
    std::vector<uint8_t> cut(one.begin(), one.end() - 1);
    WriteFile(P("notrailer.gif"), cut);
    struct_file_information fi{};
    EXPECT_EQ(Y_FileInfo(P("notrailer.gif").c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.TotalPages, 1);
    Img with, without;
    WriteFile(P("trailer.gif"), one);
    ASSERT_EQ(LoadImg(P("trailer.gif"), with), YX_OK);
    ASSERT_EQ(LoadImg(P("notrailer.gif"), without), YX_OK);
    EXPECT_TRUE(SameImage(with, without));

    // frames of one 2 x 2 image each, after the one above's header and table
    const size_t frameAt = 13 + 3 * 4;
    const std::vector<uint8_t> frame(one.begin() + static_cast<std::ptrdiff_t>(frameAt), one.end() - 1);
    std::vector<uint8_t> many(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(frameAt));
    many.reserve(many.size() + 40000 * frame.size() + 1);
    for (int i = 0; i < 40000; ++i) many.insert(many.end(), frame.begin(), frame.end());
    many.push_back(0x3B);
    WriteFile(P("many.gif"), many);
    EXPECT_EQ(Y_FileInfo(P("many.gif").c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.TotalPages, 40000);
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.PageNumber = 35000;
    ASSERT_EQ(Y_FileInfo(P("many.gif").c_str(), &fi, FILEINFO_TOTALPAGES, &lo), YX_OK);
    EXPECT_EQ(fi.PageNumber, 35000);
    EXPECT_EQ(fi.TotalPages, 40000);
    Img page;
    EXPECT_EQ(LoadImg(P("many.gif"), page, 24, 35000), YX_OK);
}

} // namespace
