// Colour resolution: palette choices (fixed, cube, user, optimised, the
// screen's static colours), palette handles, destinations and callbacks,
// lists, and refused arguments.
#include <gtest/gtest.h>
#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include "geometry_testkit.h"

#include <algorithm>
#include <fstream>
#include <array>
#include <set>
#include <tuple>
#include <vector>

namespace {

using geom::Image;

// Plain ints leave room for -1, which At uses for a missing entry. The order is red, then green,
// then blue; sorting, std::set and the expected palette order rely on it.
struct Rgb {
    int r, g, b;
    bool operator<(const Rgb &o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// Repeats the given colours through the image row by row: pixel i gets px[i % size], so the
// pattern runs on across row ends. The colour list must not be empty.
Image RgbImage(int w, int h, const std::vector<Rgb> &px) {
    Image im;
    im.width = w;
    im.height = h;
    im.channels = 3;
    im.maxval = 255;
    im.s.resize(size_t(w) * h * 3);
    for (int i = 0; i < w * h; ++i) {
        const Rgb &c = px[i % px.size()];
        im.s[3 * i] = c.r, im.s[3 * i + 1] = c.g, im.s[3 * i + 2] = c.b;
    }
    return im;
}

// A 24-bit ORDER_RGB bitmap showing the image top-down.
void Make24(const Image &im, struct_YORL_Bitmap *b) {
    // A failed ASSERT leaves only this helper, not the calling test. This is also why the bitmap
    // comes back through a pointer: ASSERT needs a void function.
    ASSERT_EQ(geom::ToBitmap(im, 24, TOP_LEFT, b), YX_OK);
    b->nOrder = ORDER_RGB;
}

std::vector<RGBQUAD> PaletteOf(const struct_YORL_Bitmap &b) {
    // The count is held at zero or above, so a negative nColors cannot become a huge vector size.
    std::vector<RGBQUAD> p(std::max(b.nColors, 0));
    if (!p.empty()) {
        EXPECT_EQ(Y_GetBitmapColors(&b, 0, b.nColors, p.data()), YX_OK);
    }
    return p;
}

// An index past the palette fails the test and gives a colour that no real entry can equal, so the
// caller can go on comparing without reading out of bounds.
Rgb At(const std::vector<RGBQUAD> &p, uint32_t i) {
    EXPECT_LT(i, p.size());
    return i < p.size() ? Rgb{p[i].rgbRed, p[i].rgbGreen, p[i].rgbBlue} : Rgb{-1, -1, -1};
}

// Indices of a TOP_LEFT bitmap of 1-8 bits, row by row.
std::vector<uint32_t> Indices(struct_YORL_Bitmap *b) {
    std::vector<uint32_t> v;
    std::vector<uint8_t> row(b->nBytesPerLine);
    const int d = b->nBitsPerPixel;
    for (int y = 0; y < b->nHeight; ++y) {
        Y_GetBitmapRow(b, row.data(), y, b->nBytesPerLine);
        for (int x = 0; x < b->nWidth; ++x) {
            const int bit = x * d;
            // Two neighbouring bytes form a 16-bit window, as 3-bit and 6-bit pixels may cross a
            // byte boundary. The last byte of a row is paired with 0.
            const uint32_t two = uint32_t(row[bit / 8]) << 8 | (bit / 8 + 1 < int(row.size()) ? row[bit / 8 + 1] : 0);
            // Moves the pixel to the low end and masks it. With 3 bits, pixel 2 starts at bit 6:
            // the shift is 16 - 6 - 3 = 7, which takes two bits from the first byte and one from
            // the second. An offset of 7 plus 8 bits is 15, so the window is always wide enough.
            v.push_back((two >> (16 - bit % 8 - d)) & ((1u << d) - 1));
        }
    }
    return v;
}

// Pixels a 1-8 bit result shows, as colours through its palette.
std::vector<Rgb> ShownColours(struct_YORL_Bitmap *b) {
    struct { std::vector<uint32_t> s; } idx{Indices(b)};
    // Going through the palette makes the result independent of how the entries are ordered, so it
    // can be compared with the source's colours.
    const std::vector<RGBQUAD> p = PaletteOf(*b);
    std::vector<Rgb> out;
    for (uint32_t v : idx.s)
        out.push_back(At(p, v));
    return out;
}

std::vector<Rgb> Pixels(const Image &im) {
    std::vector<Rgb> v;
    // Takes three samples at a time, so the image must have three channels.
    for (size_t i = 0; i < im.s.size(); i += 3)
        v.push_back(Rgb{int(im.s[i]), int(im.s[i + 1]), int(im.s[i + 2])});
    return v;
}

// Frees its bitmap at the end of the scope, also when an ASSERT leaves the test early. It starts
// zeroed, so a destination that was never filled can go through the same free. Pass the inner
// record by address: a copy of this struct would free the same memory again.
struct Bitmap {
    struct_YORL_Bitmap b{};
    ~Bitmap() { Y_FreeBitmap(&b); }
};

// Ten different colours. 200,10,10 and 200,10,11 differ by one step of blue, so any loss of
// precision while counting would merge them and give nine.
const std::vector<Rgb> kTen = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {0, 0, 0},     {255, 255, 255},
                               {128, 64, 32}, {32, 64, 128}, {77, 77, 77},  {200, 10, 11}, {250, 128, 0}};

TEST(ColorRes, TenColoursGiveExactlyThoseColoursSortedWithoutDithering) {
    Bitmap src, dst;
    Make24(RgbImage(37, 11, kTen), &src.b);
    // Floyd-Steinberg asked: exact colours switch dithering off anyway.
    ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst.b, 8, CRP_OPTIMIZEDPALETTE | (CRD_FLOYDSTEINDITHERING << 16), nullptr,
                               nullptr, 0, nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(dst.b.nBitsPerPixel, 8);
    ASSERT_EQ(dst.b.nColors, 10);
    std::vector<Rgb> sorted = kTen;
    // The palette is expected in Rgb order, starting with 0,0,0 and 10,10,200 and ending with
    // 255,255,255.
    std::sort(sorted.begin(), sorted.end());
    const std::vector<RGBQUAD> pal = PaletteOf(dst.b);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(At(pal, i), sorted[i]) << i;
    // every pixel keeps its colour; the source stays as it was
    Image shown = geom::FromBitmap(&src.b, 255);
    // Compares colours, not indices. With ten exact entries each pixel must come out unchanged,
    // which dithering would spoil.
    EXPECT_EQ(ShownColours(&dst.b), Pixels(shown));
    EXPECT_EQ(src.b.nBitsPerPixel, 24);
}

TEST(ColorRes, FourBitSourceKeepsItsSixteenColours) {
    Bitmap src, dst;
    Image im;
    im.width = 16, im.height = 3, im.maxval = 15;
    // 7 and 16 have no common factor, so each row of 16 pixels uses every index once: 0, 7, 14, 5
    // and so on.
    for (int i = 0; i < 48; ++i)
        im.s.push_back((i * 7) % 16);
    ASSERT_EQ(geom::ToBitmap(im, 4, TOP_LEFT, &src.b), YX_OK);
    std::array<RGBQUAD, 16> pal{};
    // RGBQUAD lists blue first, so the third value is red. It rises with i from 3 to 243, which
    // makes all entries different and puts them in sorted order already.
    for (int i = 0; i < 16; ++i)
        pal[i] = RGBQUAD{BYTE(i * 13), BYTE(255 - i * 9), BYTE(i * 16 + 3), 0};
    ASSERT_EQ(Y_PutBitmapColors(&src.b, 0, 16, pal.data()), YX_OK);
    ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst.b, 8, CRP_OPTIMIZEDPALETTE, nullptr, nullptr, 0, nullptr, nullptr),
              YX_OK);
    ASSERT_EQ(dst.b.nColors, 16);
    const std::vector<RGBQUAD> out = PaletteOf(dst.b);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(At(out, i), (Rgb{pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue}));
    // With the palette order kept, the indices must be unchanged as well.
    EXPECT_EQ(Indices(&dst.b), im.s);
}

// Fixed palettes and the cube without dithering: every index follows from
// the colour by the palette's rule, computed here by numpy.
TEST(ColorRes, FixedPalettesAndCubeMatchNumpyExactly) {
    geom::Scratch dir;
    const std::string ppm = dir.File("src.ppm");
    // The size must match w,h=61,23 in the script below. At 61 pixels the rows of the 1, 2, 3 and
    // 6 bit results do not end on a byte boundary.
    ASSERT_TRUE(geom::MakeNoise(dir, ppm, 24, 61, 23, 5));
    const Image im = geom::ReadNetpbm(ppm);
    struct Case {
        int bits;
        uint32_t flags;
        const char *rule;
    };
    // Each rule gives the index in numpy terms. For 1 bit, grey 127 weighs 8*127+4 = 1020 and
    // gives 0, while grey 128 weighs 1028 and gives 1. For 4 bits, pure red is 1, then 9 with bit
    // 3 set; only black-side colours stay 0. In the cube, white is 5*36+5*6+5 = 215. The last two
    // cases expect the same cube with and without the fixed flag.
    const Case cases[] = {
        {1, CRP_FIXEDPALETTE, "((2*r+5*g+b+4)>=1024).astype(int)"},
        {2, CRP_FIXEDPALETTE, "((2*r+5*g+b+4)>>9)&3"},
        {3, CRP_FIXEDPALETTE, "(r>>7)<<2|(g>>7)<<1|(b>>7)"},
        {4, CRP_FIXEDPALETTE, "np.where(((b>>7)<<2|(g>>7)<<1|(r>>7))>0, ((b>>7)<<2|(g>>7)<<1|(r>>7))|8, 0)"},
        {6, CRP_FIXEDPALETTE, "(r>>6)<<4|(g>>6)<<2|(b>>6)"},
        {8, CRP_FIXEDPALETTE, "(r>>5)<<5|(g>>5)<<2|(b>>6)"},
        {8, CRP_FIXEDPALETTE | CRP_NETSCAPEPALETTE, "(r//51)*36+(g//51)*6+b//51"},
        {8, CRP_NETSCAPEPALETTE, "(r//51)*36+(g//51)*6+b//51"},
    };
    // One numpy run writes the expected indices of every case.
    std::string script = "import numpy as np,sys\n"
                         "d=open(sys.argv[1],'rb').read(); w,h=61,23\n"
                         "a=np.frombuffer(d[-w*h*3:],np.uint8).reshape(h,w,3).astype(int)\n"
                         "r,g,b=a[...,0],a[...,1],a[...,2]\n"
                         "def out(k,e): open(sys.argv[2]+str(k)+'.pgm','wb').write(b'P5\\n%d %d\\n255\\n'%(w,h)+e.astype(np.uint8).tobytes())\n";
    // The case number links the parts: case k is written to exp<k>.pgm and read back under that
    // name. The script takes the pixels from the end of the file, which skips the header, and
    // widens them to int so the sums cannot wrap at 256.
    for (size_t k = 0; k < std::size(cases); ++k)
        script += "out(" + std::to_string(k) + "," + cases[k].rule + ")\n";
    {
        // The temporary stream closes at the end of this statement, so the script is completely
        // written before Python starts.
        std::ofstream(dir.File("rules.py")) << script;
    }
    ASSERT_TRUE(geom::Run("/usr/bin/python3 " + dir.File("rules.py") + " " + ppm + " " + dir.File("exp")));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case &c = cases[k];
        SCOPED_TRACE(testing::Message() << c.bits << " bits, flags " << c.flags);
        Bitmap src, dst;
        Make24(im, &src.b);
        ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst.b, c.bits, c.flags, nullptr, nullptr, 0, nullptr, nullptr), YX_OK);
        // The cube has no reference table here, so its entries are computed below.
        const RGBQUAD *ref = (c.flags & CRP_NETSCAPEPALETTE) ? nullptr : Y_IntGetFixedPalette(c.bits);
        std::vector<RGBQUAD> pal = PaletteOf(dst.b);
        // The palette has full size even for the cube, which defines only 216 of its 256 entries;
        // the others are not checked.
        ASSERT_EQ(pal.size(), size_t(1) << c.bits);
        if (ref) {
            EXPECT_EQ(std::memcmp(pal.data(), ref, pal.size() * 4), 0);
        } else {
            // Undoes the index rule: entry 100 is 100/36 = 2, 100/6%6 = 4 and 100%6 = 4, thus
            // 102,204,204.
            for (int i = 0; i < 216; ++i)
                EXPECT_EQ(At(pal, i), (Rgb{i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51}));
        }
        EXPECT_EQ(Indices(&dst.b), geom::ReadNetpbm(dir.File("exp" + std::to_string(k) + ".pgm")).s);
    }
}

TEST(ColorRes, CallerFreeSlotsAreFilledAndWrittenBack) {
    geom::Scratch dir;
    const std::string ppm = dir.File("src.ppm");
    ASSERT_TRUE(geom::MakeNoise(dir, ppm, 24, 40, 30, 2));
    Bitmap src, dst;
    Make24(geom::ReadNetpbm(ppm), &src.b);
    std::array<RGBQUAD, 256> pal{};
    // A reserved byte of 2 marks a slot as free. The first 100 slots are free and share one
    // placeholder colour; the other 156 are fixed and differ from each other.
    for (int i = 0; i < 256; ++i)
        pal[i] = i < 100 ? RGBQUAD{9, 9, 9, 2} : RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    // The call writes into pal, so the fixed entries need an earlier copy to be compared with.
    const std::array<RGBQUAD, 256> before = pal;
    ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst.b, 8, CRP_OPTIMIZEDPALETTE, pal.data(), nullptr, 256, nullptr, nullptr),
              YX_OK);
    const std::vector<RGBQUAD> out = PaletteOf(dst.b);
    ASSERT_EQ(out.size(), 256u);
    std::set<Rgb> filled;
    for (int i = 0; i < 100; ++i) {
        // The filled slots must be the same in the bitmap and in the caller's array, with the free
        // mark cleared.
        EXPECT_EQ(std::memcmp(&out[i], &pal[i], 4), 0) << i;
        EXPECT_EQ(pal[i].rgbReserved, 0);
        filled.insert(At(out, i));
    }
    EXPECT_GT(filled.size(), 50u); // the optimiser's colours, not the placeholder
    for (int i = 100; i < 256; ++i) {
        // Fixed slots must keep their position and value in both places, reserved byte included.
        EXPECT_EQ(std::memcmp(&out[i], &before[i], 4), 0) << i;
        EXPECT_EQ(std::memcmp(&pal[i], &before[i], 4), 0) << i;
    }
}

TEST(ColorRes, UserPaletteMapsToNearestOrThroughTheThreadMatchTable) {
    Bitmap src;
    Make24(RgbImage(9, 4, {{250, 0, 0}, {0, 240, 10}, {5, 5, 250}, {10, 10, 10}}), &src.b);
    // Blue comes first in RGBQUAD, so the entries are black, red, green and blue.
    std::array<RGBQUAD, 4> user = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 255, 0, 0},
                                   RGBQUAD{255, 0, 0, 0}};
    {
        Bitmap dst;
        ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst.b, 2, CRP_USERPALETTE, user.data(), nullptr, 4, nullptr, nullptr),
                  YX_OK);
        // Nearest entries: 250,0,0 goes to red at 1, 0,240,10 to green at 2, 5,5,250 to blue at 3
        // and the dark grey to black at 0. The width of 9 does not break the i % 4 pattern, since
        // both helpers run on across row ends.
        const std::vector<uint32_t> expect = {1, 2, 3, 0};
        const std::vector<uint32_t> idx = Indices(&dst.b);
        for (size_t i = 0; i < idx.size(); ++i)
            ASSERT_EQ(idx[i], expect[i % 4]) << i;
    }
    // A thread table that sends every colour to index 2.
    std::vector<uint32_t> table(32768, 3);
    // The vector must stay alive while its table is installed, so the previous table is put back
    // before the test ends. An entry of 3 comes out as index 2: the table holds the index plus
    // one.
    uint32_t *prev = Y_SetUserMatchTable(table.data());
    // The table stays installed for both runs, yet it may only count when the flag asks for it.
    // Without the flag the four colours spread over the palette again.
    for (uint32_t flags : {CRP_USERPALETTE | CRP_USERMATCHTABLE, CRP_USERPALETTE}) {
        Bitmap dst;
        ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst.b, 2, flags, user.data(), nullptr, 4, nullptr, nullptr), YX_OK);
        const std::vector<uint32_t> idx = Indices(&dst.b);
        const bool viaTable = flags & CRP_USERMATCHTABLE;
        EXPECT_EQ(std::count(idx.begin(), idx.end(), 2u) == long(idx.size()), viaTable) << flags;
    }
    Y_SetUserMatchTable(prev);
}

// The virtual 256-colour screen: its static colours at both ends of an
// identity palette, and palette-handle entries by their Windows flags.
class PaletteScreen : public testing::Test {
protected:
    void SetUp() override { YxTestSetScreen(8, 640, 480, nullptr, 0); }
    // Puts the true-colour screen back. GoogleTest runs this even after a failed ASSERT, so a test
    // cannot leave the 8-bit screen to the next one.
    void TearDown() override { YxTestSetScreen(32, 0, 0, nullptr, 0); }
    std::vector<RGBQUAD> System() {
        // The screen's palette as it is now. The handle is released here, the entries are returned
        // as a copy.
        HPALETTE h = Y_CreateSystemPalette();
        std::vector<RGBQUAD> p(256);
        EXPECT_EQ(Y_GetPaletteEntries(h, 0, 256, p.data()), 256);
        DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        return p;
    }
};

TEST_F(PaletteScreen, IdentityPaletteKeepsStaticColoursAtBothEnds) {
    geom::Scratch dir;
    const std::string ppm = dir.File("src.ppm");
    ASSERT_TRUE(geom::MakeNoise(dir, ppm, 24, 50, 40, 3));
    Bitmap src, dst;
    Make24(geom::ReadNetpbm(ppm), &src.b);
    ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst.b, 8, CRP_OPTIMIZEDPALETTE | CRP_IDENTITYPALETTE, nullptr, nullptr, 0,
                               nullptr, nullptr),
              YX_OK);
    const std::vector<RGBQUAD> sys = System();
    const std::vector<RGBQUAD> pal = PaletteOf(dst.b);
    ASSERT_EQ(pal.size(), 256u);
    // Samples from the ten static colours at each end, slots 0 to 9 and 246 to 255.
    for (int i : {0, 5, 9, 246, 250, 255})
        EXPECT_EQ(At(pal, i), At(sys, i)) << i;
    std::set<Rgb> middle;
    // The 236 slots between the ends are left to the optimiser. Many different colours there show
    // that they were really filled from the noise image.
    for (int i = 10; i < 246; ++i)
        middle.insert(At(pal, i));
    EXPECT_GT(middle.size(), 200u);

    // A 16-colour identity palette: 8 static colours at each end.
    Bitmap dst4;
    ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst4.b, 4, CRP_IDENTITYPALETTE, nullptr, nullptr, 0, nullptr, nullptr),
              YX_OK);
    const std::vector<RGBQUAD> p4 = PaletteOf(dst4.b);
    ASSERT_EQ(p4.size(), 16u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(At(p4, i), At(sys, i));
        // The upper half maps to the top of the system palette: slot 8 is system entry 248 and
        // slot 15 is entry 255.
        EXPECT_EQ(At(p4, 8 + i), At(sys, 248 + i));
    }

    // On a true-colour screen there are no static colours to keep.
    YxTestSetScreen(32, 0, 0, nullptr, 0);
    Bitmap dstTrue;
    ASSERT_EQ(Y_ColorResBitmap(&src.b, &dstTrue.b, 4, CRP_IDENTITYPALETTE, nullptr, nullptr, 0, nullptr, nullptr),
              YX_OK);
    std::vector<Rgb> all;
    for (const RGBQUAD &q : PaletteOf(dstTrue.b))
        all.push_back(Rgb{q.rgbRed, q.rgbGreen, q.rgbBlue});
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << "all 16 entries are the optimiser's";
}

TEST_F(PaletteScreen, PaletteHandleEntriesFollowTheirFlags) {
    // 0: reserved red; 1: explicit system entry 250 (static); 2: explicit
    // entry 100 (not static: a free slot); 3: no-collapse blue.
    PALETTEENTRY e[4] = {{255, 0, 0, PC_RESERVED}, {250, 0, 0, PC_EXPLICIT}, {100, 0, 0, PC_EXPLICIT},
                         {0, 0, 255, PC_NOCOLLAPSE}};
    // LOGPALETTE already contains one entry, so this leaves room for one more than needed. The
    // structure ends in a variable array, which is why it is laid over a byte buffer.
    std::vector<uint8_t> lp(sizeof(LOGPALETTE) + 4 * sizeof(PALETTEENTRY));
    auto *log = reinterpret_cast<LOGPALETTE *>(lp.data());
    log->palVersion = 0x300;
    log->palNumEntries = 4;
    std::memcpy(log->palPalEntry, e, sizeof e);
    HPALETTE h = CreatePalette(log);
    ASSERT_NE(h, nullptr);
    Bitmap src, dst;
    Make24(RgbImage(8, 2, {{240, 10, 10}, {20, 20, 230}, {10, 240, 20}, {250, 250, 250}}), &src.b);
    // The entries come from the handle alone: the array is null and the colour count is 0.
    ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst.b, 2, CRP_PALETTEHANDLEASUSER, nullptr, h, 0, nullptr, nullptr), YX_OK);
    const std::vector<RGBQUAD> sys = System();
    const std::vector<RGBQUAD> pal = PaletteOf(dst.b);
    ASSERT_EQ(pal.size(), 4u);
    EXPECT_EQ(At(pal, 0), (Rgb{255, 0, 0}));
    // For an explicit entry the first byte is an index into the system palette, not a red value:
    // 250 stands for the colour the screen has there, which is green.
    EXPECT_EQ(At(pal, 1), At(sys, 250));
    EXPECT_EQ(At(pal, 1), (Rgb{0, 255, 0}));
    // Without a request to optimise, the slot stays empty and keeps its free mark.
    EXPECT_EQ(pal[2].rgbReserved, 2);
    EXPECT_EQ(At(pal, 3), (Rgb{0, 0, 255}));
    const std::vector<uint32_t> idx = Indices(&dst.b);
    EXPECT_EQ(std::count(idx.begin(), idx.end(), 2u), 0); // a free slot is never taken
    // 240,10,10 goes to red, 20,20,230 to blue and 10,240,20 to the green system entry. The
    // near-white pixel is equally far from these three, so for it only the free slot is ruled out.
    EXPECT_EQ(idx[0], 0u);
    EXPECT_EQ(idx[1], 3u);
    EXPECT_EQ(idx[2], 1u);
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

TEST(ColorRes, DeepTargetsTakeTheirOrderFromTheFlags) {
    Bitmap src;
    Make24(RgbImage(5, 3, {{10, 100, 200}, {255, 0, 0}}), &src.b);
    struct Case {
        int bits;
        uint32_t flags;
        int order;
    };
    // In the 12-bit case both the grey and the BGR flag are set, and grey wins. With no order flag
    // the 48-bit case gives RGB.
    for (const Case &c : {Case{24, CRP_BYTEORDERRGB, ORDER_RGB}, Case{24, CRP_BYTEORDERBGR, ORDER_BGR},
                          Case{32, CRP_BYTEORDERBGR, ORDER_BGR}, Case{16, CRP_BYTEORDERGRAY, ORDER_GRAY},
                          Case{12, CRP_BYTEORDERGRAY | CRP_BYTEORDERBGR, ORDER_GRAY}, Case{48, 0, ORDER_RGB}}) {
        Bitmap dst;
        ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst.b, c.bits, c.flags, nullptr, nullptr, 0, nullptr, nullptr), YX_OK);
        EXPECT_EQ(dst.b.nBitsPerPixel, c.bits);
        EXPECT_EQ(dst.b.nOrder, c.order) << c.bits << " " << c.flags;
        // Deep results carry no palette.
        EXPECT_EQ(dst.b.hPalette, nullptr);
        // The colour comes back in one fixed form, so the RGB and BGR results must give the same
        // number. Grey results have lost the colour, and 48 bits is left out of this check.
        const uint32_t px = Y_GetPixelColor(&dst.b, 0, 0);
        if (c.order != ORDER_GRAY && c.bits != 48) {
            EXPECT_EQ(px, 0x00C8640Au) << c.bits; // 10, 100, 200 as 0x00BBGGRR
        }
    }
}

// In place: the handle ends up holding the result, region carried along.
TEST(ColorRes, InPlaceKeepsViewPerspectiveResolutionAndRegion) {
    // Declared before the bitmap, so it is destroyed after it and is still there when the bitmap
    // frees its region.
    geom::rgn::Registered table;
    Bitmap b;
    Make24(RgbImage(20, 10, kTen), &b.b);
    b.b.nXResolution = 300;
    b.b.nYResolution = 200;
    b.b.pRgn = geom::rgn::Make(RECT{2, 3, 7, 9});
    // Source and destination are the same record. What is not part of the conversion, such as the
    // resolution and the region, must be carried over to the result.
    ASSERT_EQ(Y_ColorResBitmap(&b.b, &b.b, 4, CRP_OPTIMIZEDPALETTE, nullptr, nullptr, 0, nullptr, nullptr), YX_OK);
    EXPECT_EQ(b.b.nBitsPerPixel, 4);
    EXPECT_EQ(b.b.nColors, 10); // 10 colours fit 16 slots
    EXPECT_EQ(b.b.nViewPerspective, TOP_LEFT);
    EXPECT_EQ(b.b.nXResolution, 300);
    EXPECT_EQ(b.b.nYResolution, 200);
    ASSERT_NE(b.b.pRgn, nullptr);
    EXPECT_EQ(b.b.pRgn->rcBounds.left, 2);
    EXPECT_EQ(b.b.pRgn->rcBounds.bottom, 9);
    // The source no longer exists, so the expected pixels are built anew.
    EXPECT_EQ(ShownColours(&b.b), Pixels(RgbImage(20, 10, kTen)));
}

// Collects the rows given to a callback and can stop the work. stopAt counts from zero; the
// default of -1 matches no row.
struct RowLog {
    int rows = 0;
    int stopAt = -1;
    struct_YORL_Bitmap *seen = nullptr;
    std::vector<std::vector<uint8_t>> data;
    // Static, so that it fits a plain function pointer; the object arrives through the user
    // pointer. Rows are expected one at a time.
    static int Cb(struct_YORL_Bitmap *b, uint8_t *row, uint32_t n, void *u) {
        auto *self = static_cast<RowLog *>(u);
        EXPECT_EQ(n, 1u);
        self->seen = b;
        // Copies the packed bytes. The length is right for 1-bit rows only, so this log suits
        // 1-bit results: 16 pixels give 2 bytes.
        self->data.emplace_back(row, row + (b->nWidth + 7) / 8);
        // Compares before counting: with stopAt 4 the fifth call answers -77 and rows ends at 5,
        // the stopping row included.
        return self->rows++ == self->stopAt ? -77 : YX_OK;
    }
};

TEST(ColorRes, RowsGoToTheCallbackAndItsAnswerStopsTheWork) {
    Bitmap src;
    Make24(RgbImage(16, 12, {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}}), &src.b);
    RowLog all;
    // Without a destination the rows go to the callback alone, one for each of the 12 image rows.
    ASSERT_EQ(Y_ColorResBitmap(&src.b, nullptr, 1, CRP_FIXEDPALETTE, nullptr, nullptr, 0, &RowLog::Cb, &all), YX_OK);
    EXPECT_EQ(all.rows, 12);
    ASSERT_EQ(all.data.size(), 12u);
    EXPECT_EQ(all.data[0][0], 0x6D); // 0 1 1 0 1 1 0 1
    // A stop in place leaves the source whole.
    const std::vector<uint8_t> before = geom::StoredBytes(&src.b);
    RowLog stop;
    stop.stopAt = 4;
    // The callback's own value must come back unchanged. Although the destination is the source,
    // nothing may be replaced until all rows are done.
    EXPECT_EQ(Y_ColorResBitmap(&src.b, &src.b, 1, CRP_FIXEDPALETTE, nullptr, nullptr, 0, &RowLog::Cb, &stop), -77);
    EXPECT_EQ(stop.rows, 5);
    EXPECT_EQ(src.b.nBitsPerPixel, 24);
    EXPECT_EQ(geom::StoredBytes(&src.b), before);
}

TEST(ColorRes, ProgressRunsFromZeroToHundredAndCanStop) {
    Bitmap src;
    Make24(RgbImage(8, 7, kTen), &src.b);
    geom::ProgressLog log;
    {
        // The inner scope takes this log out again before the second one is installed below.
        geom::ProgressLog::Installed on(log);
        Bitmap dst;
        ASSERT_EQ(Y_ColorResBitmap(&src.b, &dst.b, 8, CRP_FIXEDPALETTE, nullptr, nullptr, 0, nullptr, nullptr),
                  YX_OK);
    }
    ASSERT_FALSE(log.seen.empty());
    EXPECT_EQ(log.seen.front(), 0);
    EXPECT_EQ(log.seen.back(), 100);
    // Progress may repeat a value but must not go back.
    EXPECT_TRUE(std::is_sorted(log.seen.begin(), log.seen.end()));
    geom::ProgressLog stop;
    stop.stopAt = 40;
    stop.answer = -5;
    geom::ProgressLog::Installed on(stop);
    Bitmap dst;
    EXPECT_EQ(Y_ColorResBitmap(&src.b, &dst.b, 8, CRP_FIXEDPALETTE, nullptr, nullptr, 0, nullptr, nullptr), -5);
    // After a stop the destination must not be left with image memory.
    EXPECT_EQ(dst.b.uFlags & BITMAP_ALLOCATED, 0u);
}

TEST(ColorRes, RefusedArguments) {
    Bitmap src, unallocated;
    Make24(RgbImage(4, 4, kTen), &src.b);
    Y_InitBitmap(&unallocated.b, 4, 4, 24);
    // Both forms of palette are valid by themselves; one case passes them together, which is
    // refused.
    RGBQUAD pal[4] = {};
    HPALETTE h = Y_CreateFixedPalette(2);
    struct Case {
        const char *what;
        struct_YORL_Bitmap *src;
        int bits;
        uint32_t flags;
        RGBQUAD *pal;
        HPALETTE h;
        int colors;
    };
    // Each case has one fault in its arguments, named by its first field, which is printed when
    // the check fails.
    const Case cases[] = {
        {"null source", nullptr, 8, 0, nullptr, nullptr, 0},
        {"unallocated source", &unallocated.b, 8, 0, nullptr, nullptr, 0},
        {"palette and handle", &src.b, 8, CRP_USERPALETTE, pal, h, 4},
        {"depth 9", &src.b, 9, 0, nullptr, nullptr, 0},
        {"depth 0", &src.b, 0, 0, nullptr, nullptr, 0},
        {"cube for 4 bits", &src.b, 4, CRP_NETSCAPEPALETTE, nullptr, nullptr, 0},
        {"fixed and optimised", &src.b, 8, CRP_FIXEDPALETTE | CRP_OPTIMIZEDPALETTE, nullptr, nullptr, 0},
        {"user and fixed", &src.b, 8, CRP_USERPALETTE | CRP_FIXEDPALETTE, pal, nullptr, 4},
        {"user palette missing", &src.b, 8, CRP_USERPALETTE, nullptr, nullptr, 4},
        {"handle as user without handle", &src.b, 8, CRP_PALETTEHANDLEASUSER, nullptr, nullptr, 0},
        {"negative count", &src.b, 8, 0, nullptr, nullptr, -1},
    };
    for (const Case &c : cases) {
        struct_YORL_Bitmap dst;
        // A filled pattern instead of zeros makes any write visible: an untouched nWidth still
        // reads 0x5A5A5A5A. It is a bare record and not a Bitmap, because freeing this pattern
        // would act on meaningless pointers.
        std::memset(&dst, 0x5A, sizeof dst);
        EXPECT_EQ(Y_ColorResBitmap(c.src, &dst, c.bits, c.flags, c.pal, c.h, c.colors, nullptr, nullptr),
                  YX_ERR_PARAMETER)
            << c.what;
        EXPECT_EQ(dst.nWidth, 0x5A5A5A5A) << c.what << ": refused before touching the destination";
    }
    // An empty palette handle reads no entry.
    HPALETTE empty = Y_CreatePalette(nullptr, 0);
    // A valid handle without entries offers no colour to map to, so it is refused like a missing
    // one.
    Bitmap dst;
    EXPECT_EQ(Y_ColorResBitmap(&src.b, &dst.b, 8, CRP_PALETTEHANDLEASUSER, nullptr, empty, 0, nullptr, nullptr),
              YX_ERR_PARAMETER);
    EXPECT_EQ(src.b.nBitsPerPixel, 24);
    DeleteObject(reinterpret_cast<HGDIOBJ>(empty));
    DeleteObject(reinterpret_cast<HGDIOBJ>(h));

    HBITMAPLIST list = nullptr;
    ASSERT_EQ(Y_CreateBitmapList(&list), YX_OK);
    EXPECT_EQ(Y_ColorResBitmapList(list, 8, 0, pal, Y_CreateFixedPalette(1), 0), YX_ERR_PARAMETER);
    // The list is empty, yet bad arguments give a parameter error: they are checked before the
    // content. Only a correct call gets as far as the bitmap error below.
    EXPECT_EQ(Y_ColorResBitmapList(list, 10, 0, nullptr, nullptr, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ColorResBitmapList(list, 8, 0, nullptr, nullptr, 0), YX_ERR_BITMAP); // nothing to optimise
    EXPECT_EQ(Y_ColorResBitmapList(nullptr, 8, 0, nullptr, nullptr, 0), YX_ERR_PARAMETER);
    Y_DestroyBitmapList(list);
}

TEST(ColorRes, ListSharesOneOptimisedPalette) {
    HBITMAPLIST list = nullptr;
    ASSERT_EQ(Y_CreateBitmapList(&list), YX_OK);
    geom::Scratch dir;
    for (int k = 0; k < 3; ++k) {
        const std::string ppm = dir.File("l" + std::to_string(k) + ".ppm");
        // Width and last argument change with k, so the three images differ and a shared palette
        // cannot come about by chance.
        ASSERT_TRUE(geom::MakeNoise(dir, ppm, 24, 30 + k, 20, 10 + k));
        // A bare record, not a Bitmap: the list owns it after the insert, and a destructor here
        // would free it too early.
        struct_YORL_Bitmap b;
        Make24(geom::ReadNetpbm(ppm), &b);
        ASSERT_EQ(Y_InsertBitmapListItem(list, 0xFFFFFFFFu, &b), YX_OK);
    }
    // All 16 slots are marked free, so the optimiser fills the whole palette from the three images
    // together.
    RGBQUAD pal[16];
    for (RGBQUAD &q : pal)
        q = RGBQUAD{0, 0, 0, 2};
    ASSERT_EQ(Y_ColorResBitmapList(list, 4, CRP_OPTIMIZEDPALETTE | (CRD_FLOYDSTEINDITHERING << 16), pal, nullptr, 16),
              YX_OK);
    std::vector<RGBQUAD> first;
    for (uint32_t i = 0; i < 3; ++i) {
        struct_YORL_Bitmap b;
        ASSERT_EQ(Y_GetBitmapListItem(list, i, &b), YX_OK);
        EXPECT_EQ(b.nBitsPerPixel, 4);
        const std::vector<RGBQUAD> p = PaletteOf(b);
        ASSERT_EQ(p.size(), 16u);
        if (i == 0)
            first = p;
        // 64 bytes are the 16 entries of 4 bytes, reserved byte included. Each bitmap must match
        // the first one and also the caller's array.
        EXPECT_EQ(std::memcmp(p.data(), first.data(), 64), 0) << i;
        EXPECT_EQ(std::memcmp(p.data(), pal, 64), 0) << "written back into the caller's palette";
    }
    // Setting a table returns the previous one, so null here shows that the list conversion left
    // none of its own installed.
    EXPECT_EQ(Y_SetUserMatchTable(nullptr), nullptr) << "the thread's match table is put back";

    // A user palette for every bitmap, through 24 bits and back.
    RGBQUAD user[2] = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    // Converts the items inside the list; the 4-bit bitmaps become 24-bit and then serve as the
    // source for the two-colour palette.
    ASSERT_EQ(Y_ColorResBitmapList(list, 24, CRP_BYTEORDERBGR, nullptr, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_ColorResBitmapList(list, 1, CRP_USERPALETTE, user, nullptr, 2), YX_OK);
    for (uint32_t i = 0; i < 3; ++i) {
        struct_YORL_Bitmap b;
        // Fetched again after the conversion, since a record read earlier would describe the old
        // bitmap. The list still owns it, so it is not freed here.
        ASSERT_EQ(Y_GetBitmapListItem(list, i, &b), YX_OK);
        EXPECT_EQ(b.nBitsPerPixel, 1);
    }
    Y_DestroyBitmapList(list);
}

} // namespace
