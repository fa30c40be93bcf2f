// Colour regions: one colour, RGB and HSV ranges, the magic wand (against
// scipy's labelling), and the HSV formula against Python's colorsys.
#include "display_testkit.h"
#include "pnm_oracle.h"

#include <cmath>
#include <random>

using namespace dtest;

namespace {

// Takes x before y, while Y_PutPixelColor takes the row first. A failed ASSERT only returns from
// this helper, so the calling test goes on with the failure recorded.
void Put(struct_YORL_Bitmap &b, int x, int y, COLORREF c) { ASSERT_EQ(Y_PutPixelColor(&b, y, x, c), 1); }

// A 24-bit picture of coloured blobs on a noisy background.
void Blobs(struct_YORL_Bitmap &b, uint32_t seed) {
    // A fixed seed repeats the picture on each run, but the standard leaves the distributions'
    // algorithm open, so another library may draw other blobs.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(0, 40), pick(0, 3);
    const COLORREF palette[4] = {RGB(200, 40, 40), RGB(30, 180, 60), RGB(60, 60, 210), RGB(220, 220, 30)};
    std::vector<COLORREF> px(static_cast<size_t>(b.nWidth) * b.nHeight);
    // Background channels stay within 0..40, so no background pixel reaches the lower red bound of
    // 150 used by the tests.
    for (auto &c : px) c = RGB(noise(rng), noise(rng), noise(rng));
    for (int k = 0; k < 12; ++k) {
        const COLORREF c = palette[pick(rng)];
        // The centre lies inside the picture, but the radius of 3 to 11 can carry the disc over an
        // edge, hence the bounds test on each pixel.
        const int cx = static_cast<int>(rng() % b.nWidth), cy = static_cast<int>(rng() % b.nHeight);
        const int r = 3 + static_cast<int>(rng() % 9);
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if (x >= 0 && y >= 0 && x < b.nWidth && y < b.nHeight && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                    // noise / 8 is 0..5, so j is -2..3. The palette channels span 30 to 220, so a
                    // shaded channel stays within 27..223 and cannot spill into its neighbour in
                    // the COLORREF.
                    const int j = noise(rng) / 8 - 2; // a little shading
                    px[static_cast<size_t>(y) * b.nWidth + x] =
                        RGB(GetRValue(c) + j, GetGValue(c) + j, GetBValue(c) - j);
                }
    }
    // Later discs overwrite earlier ones in px, and the bitmap is written once at the end through
    // Put, so the same drawing serves both byte orders and 32 bits.
    for (int y = 0; y < b.nHeight; ++y)
        for (int x = 0; x < b.nWidth; ++x) Put(b, x, y, px[static_cast<size_t>(y) * b.nWidth + x]);
}

// Builds the expected set from the colours read back, not from those written, so rounding done by
// a shallow format is already in the expectation.
PixelSet Where(struct_YORL_Bitmap &b, const std::function<bool(COLORREF)> &f) {
    PixelSet s;
    for (int y = 0; y < b.nHeight; ++y)
        for (int x = 0; x < b.nWidth; ++x)
            if (f(Y_GetPixelColor(&b, y, x))) s.px.emplace(x, y);
    return s;
}

} // namespace

TEST(ColorRegion, PaletteBitmaps) {
    Bmp b(9, 5, 8);
    RGBQUAD pal[256] = {};
    // RGBQUAD lists blue first, so entry 1 is red 0, green 254, blue 1. Green differs in each
    // entry, which makes the colours unique; RGB(1, 1, 1) is missing because green 1 belongs to
    // entry 254, whose blue is 254.
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    ASSERT_EQ(Y_PutBitmapColors(&b.b, 0, 256, pal), 1);
    // The 0x01000000 flag makes the value a palette index instead of a colour.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) Put(b.b, x, y, 0x01000000u | static_cast<uint32_t>((x + y) % 3));
    // a colour not in the palette: an empty region attached
    ASSERT_EQ(Y_SetBitmapRgnColor(&b.b, RGB(1, 1, 1), Y_RGN_SET), 1);
    // PixelSet::Of gives an empty set both for an empty region and for no region, so this check is
    // what tells the two apart.
    EXPECT_EQ(Y_BitmapHasRgn(&b.b), 1);
    EXPECT_TRUE(PixelSet::Of(b.b).Empty());
    // a palette colour, and a palette index whatever the palette holds
    ASSERT_EQ(Y_SetBitmapRgnColor(&b.b, RGB(pal[1].rgbRed, pal[1].rgbGreen, pal[1].rgbBlue), Y_RGN_SET), 1);
    const PixelSet ones = Where(b.b, [&](COLORREF c) { return c == RGB(pal[1].rgbRed, pal[1].rgbGreen, pal[1].rgbBlue); });
    EXPECT_EQ(PixelSet::Of(b.b), ones);
    // Nine columns hold each residue of (x + y) % 3 three times in a row, and five rows make 15.
    EXPECT_EQ(ones.px.size(), 15u);

    Bmp f(11, 4, 4);
    // Eleven 4-bit pixels end in the middle of a byte. Index 5 occurs only at (3, 0), from 21 %
    // 16, and at (5, 2), from 37 % 16, so rows 1 and 3 contribute nothing.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 11; ++x) Put(f.b, x, y, 0x01000000u | static_cast<uint32_t>((x * 7 + y) % 16));
    ASSERT_EQ(Y_SetBitmapRgnColor(&f.b, 0x01000005u, Y_RGN_SET), 1);
    PixelSet fives;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 11; ++x)
            if ((x * 7 + y) % 16 == 5) fives.px.emplace(x, y);
    EXPECT_EQ(PixelSet::Of(f.b), fives);
    // 1-bit rows straddle no byte; 3-bit ones do
    Bmp t(13, 3, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 13; ++x) Put(t.b, x, y, 0x01000000u | static_cast<uint32_t>((x + 2 * y) % 4));
    ASSERT_EQ(Y_SetBitmapRgnColor(&t.b, 0x01000003u, Y_RGN_SET), 1);
    // Index 3 falls on x = 3, 7, 11 in rows 0 and 2 and on x = 1, 5, 9 in row 1: nine pixels.
    EXPECT_EQ(PixelSet::Of(t.b).px.size(), 9u);
}

TEST(ColorRegion, RgbAndHsvRangesOnTrueColour) {
    Bmp b(64, 40);
    Blobs(b.b, 7);
    // Both corners belong to the box, and each channel is tested separately. Red blobs near (200,
    // 40, 40) pass; yellow ones near (220, 220, 30) fail on green.
    const COLORREF lo = RGB(150, 0, 0), hi = RGB(255, 90, 90);
    ASSERT_EQ(Y_SetBitmapRgnColorRGBRange(&b.b, lo, hi, Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(b.b), Where(b.b, [&](COLORREF c) {
                  return GetRValue(c) >= 150 && GetGValue(c) <= 90 && GetBValue(c) <= 90;
              }));
    ExpectInvariants(b.b.pRgn);
    // a hue range that wraps: 240..255 and 0..10
    const uint32_t hlo = 240 | (60u << 8) | (50u << 16), hhi = 10 | (255u << 8) | (255u << 16);
    ASSERT_EQ(Y_SetBitmapRgnColorHSVRange(&b.b, hlo, hhi, Y_RGN_SET), 1);
    const PixelSet red = Where(b.b, [](COLORREF c) {
        const uint32_t v = Y_RGBtoHSV(c);
        const uint32_t h = v & 0xFF, s = (v >> 8) & 0xFF, val = v >> 16;
        // The two hue tests are joined by "or" because the low bound 240 is greater than the high
        // bound 10; with "and" nothing could match.
        return (h >= 240 || h <= 10) && s >= 60 && val >= 50;
    });
    EXPECT_EQ(PixelSet::Of(b.b), red);
    // Without a minimum size, two empty sets would also compare equal above.
    EXPECT_GT(red.px.size(), 20u);
    // both byte orders, widths that leave a tail after whole groups of
    // sixteen pixels, 32 bits, and an empty box
    for (auto [w, bits, order] : {std::tuple{37, 24, ORDER_RGB}, std::tuple{37, 24, ORDER_BGR},
                                  std::tuple{15, 24, ORDER_BGR}, std::tuple{21, 32, ORDER_RGB}}) {
        Bmp c(w, 9, bits, order);
        // The two 37-pixel bitmaps share seed 61 and so get the same picture, once in each byte
        // order.
        Blobs(c.b, static_cast<uint32_t>(w + bits));
        // The second box covers the dark background. In the third the low red 9 exceeds the high
        // red 8, which selects nothing: unlike hue, an RGB channel does not wrap.
        for (auto [l, h] : {std::pair{RGB(150, 0, 0), RGB(255, 90, 90)}, std::pair{RGB(0, 0, 0), RGB(40, 40, 40)},
                            std::pair{RGB(9, 0, 0), RGB(8, 255, 255)}}) {
            ASSERT_EQ(Y_SetBitmapRgnColorRGBRange(&c.b, l, h, Y_RGN_SET), 1);
            // The init-captures copy l and h because C++17 does not let a lambda capture
            // structured bindings directly.
            EXPECT_EQ(PixelSet::Of(c.b), Where(c.b, [l = l, h = h](COLORREF v) {
                          return GetRValue(v) >= GetRValue(l) && GetRValue(v) <= GetRValue(h) &&
                                 GetGValue(v) >= GetGValue(l) && GetGValue(v) <= GetGValue(h) &&
                                 GetBValue(v) >= GetBValue(l) && GetBValue(v) <= GetBValue(h);
                      })) << w << " " << bits << " " << order;
        }
    }
    // 16-bit 5-5-5 goes through the kernel's conversion to 24 bits
    Bmp s(10, 3, 16);
    // Only row 1 is painted. Five bits cannot hold each red level exactly, so a value written near
    // a bound may be stored on its other side; the expectation therefore uses the stored colour.
    for (int x = 0; x < 10; ++x) Put(s.b, x, 1, RGB(x * 25, 255, 0));
    ASSERT_EQ(Y_SetBitmapRgnColorRGBRange(&s.b, RGB(100, 200, 0), RGB(200, 255, 10), Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(s.b), Where(s.b, [](COLORREF c) {
                  return GetRValue(c) >= 100 && GetRValue(c) <= 200 && GetGValue(c) >= 200 && GetBValue(c) <= 10;
              }));
    struct_YORL_Bitmap none;
    Y_InitBitmap(&none, 4, 4, 24); // no image data
    // A bitmap without image data and a null bitmap both answer -2.
    EXPECT_EQ(Y_SetBitmapRgnColorRGBRange(&none, lo, hi, Y_RGN_SET), -2);
    EXPECT_EQ(Y_SetBitmapRgnColor(nullptr, 0, Y_RGN_SET), -2);
}

TEST(MagicWand, SmallCases) {
    Bmp b(7, 7);
    Y_FillBitmap(&b.b, RGB(0, 0, 0));
    Put(b.b, 3, 3, RGB(200, 0, 0));
    Put(b.b, 4, 4, RGB(200, 0, 0)); // diagonal: never joined directly
    // Tolerance 0 accepts only the seed's exact colour. (4, 4) has it but touches the seed only at
    // a corner, so the region is one pixel, written as a rectangle with exclusive right and bottom
    // edges.
    ASSERT_EQ(Y_SetBitmapRgnMagicWand(&b.b, 3, 3, 0, Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Rect(RECT{3, 3, 4, 4}));
    Y_FreeBitmapRgn(&b.b); // pixels outside a region cannot be written
    // Differs from the seed (200, 0, 0) by 5 in red and 3 in green, so it sits exactly on the
    // tolerance of 5. It shares an edge with both (3, 3) and (4, 4) and so bridges them.
    Put(b.b, 4, 3, RGB(205, 3, 0));
    ASSERT_EQ(Y_SetBitmapRgnMagicWand(&b.b, 3, 3, 5, Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(b.b).px.size(), 3u) << "(4, 3) within 5, and through it (4, 4)";
    // Column 7 is the first one past a width of 7. A point outside the bitmap answers -13, a null
    // bitmap -2.
    EXPECT_EQ(Y_SetBitmapRgnMagicWand(&b.b, 7, 0, 5, Y_RGN_SET), -13);
    EXPECT_EQ(Y_SetBitmapRgnMagicWand(&b.b, -1, 0, 5, Y_RGN_SET), -13);
    EXPECT_EQ(Y_SetBitmapRgnMagicWand(nullptr, 0, 0, 5, Y_RGN_SET), -2);
}

TEST(MagicWand, SeedComponentEqualsScipyLabel) {
    pnm_oracle::ScratchDir dir;
    for (uint32_t seed : {3u, 11u}) {
        Bmp b(80, 50);
        Blobs(b.b, seed);
        pnm_oracle::Image im;
        im.width = 80, im.height = 50, im.channels = 3, im.maxval = 255;
        // Samples go in row by row as red, green, blue, the layout the script's reshape(50, 80, 3)
        // expects.
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 80; ++x) {
                const COLORREF c = Y_GetPixelColor(&b.b, y, x);
                im.samples.insert(im.samples.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
            }
        const std::string file = dir.File("wand.ppm");
        pnm_oracle::WritePnm(file, im);
        for (auto [sx, sy, tol] : {std::tuple{10, 10, 30}, std::tuple{40, 25, 12}, std::tuple{70, 5, 60}}) {
            ASSERT_EQ(Y_SetBitmapRgnMagicWand(&b.b, sx, sy, static_cast<uint32_t>(tol), Y_RGN_SET), 1);
            // The script drops three header lines and splits no further, so newline bytes among
            // the pixels survive. Widening to int keeps s + t from wrapping at 256. Pixels are
            // compared with the seed, not with their neighbours, and ndimage.label joins only
            // across edges by default. The seed passes its own test, so its label is not the
            // background 0.
            const std::string py =
                "import sys, numpy as np\n"
                "from scipy import ndimage\n"
                "d = open(sys.argv[1], 'rb').read().split(b'\\n', 3)[3]\n"
                "a = np.frombuffer(d, np.uint8).reshape(50, 80, 3).astype(int)\n"
                "x, y, t = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])\n"
                "s = a[y, x]\n"
                "m = np.all((a >= np.maximum(s - t, 0)) & (a <= np.minimum(s + t, 255)), axis=2)\n"
                "lab, n = ndimage.label(m)\n"
                "c = lab == lab[y, x]\n"
                "print(' '.join('%d,%d' % (j, i) for i, j in zip(*np.nonzero(c))))\n";
            // The temporary stream closes at the end of this statement, so the script is on disk
            // before Python starts.
            std::ofstream(dir.File("wand.py")) << py;
            const std::string out = pnm_oracle::Capture("/usr/bin/python3 " + dir.File("wand.py") + " " + file + " " +
                                                        std::to_string(sx) + " " + std::to_string(sy) + " " +
                                                        std::to_string(tol));
            PixelSet want;
            std::istringstream in(out);
            std::string p;
            while (in >> p) {
                int x = 0, y = 0;
                std::sscanf(p.c_str(), "%d,%d", &x, &y);
                want.px.emplace(x, y);
            }
            // The seed pixel belongs to its own component, so an empty set means the script gave
            // no usable output.
            EXPECT_FALSE(want.Empty());
            // The "seed" in this message is the starting point, not the number given to Blobs.
            EXPECT_EQ(PixelSet::Of(b.b), want) << "seed " << sx << "," << sy << " tolerance " << tol;
        }
    }
}

TEST(MagicWand, GrayTableShorterThanTheWindowIsClamped) {
    Bmp b(16, 4, 16, ORDER_GRAY);
    // The window spans 16 bits, so stored values can reach 65535 while the table has just 16
    // entries.
    b.b.nLowBit = 0, b.b.nHighBit = 15;
    auto *lut = static_cast<RGBQUAD *>(Y_OsAlloc(16 * sizeof(RGBQUAD)));
    for (int i = 0; i < 16; ++i) lut[i] = RGBQUAD{uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16), 0};
    b.b.pLUT = lut;
    b.b.nLUTLength = 16;
    b.b.uFlags |= BITMAP_USELUT;
    std::vector<uint8_t> row(static_cast<size_t>(b.b.nBytesPerLine));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Values from x = 8 on run from 8816 to 15655: far past entry 15, yet still within two
            // bytes. They are stored low byte first.
            const int v = x < 8 ? x : 1000 + 977 * x; // past the table's end from x = 8 on
            row[2 * x] = static_cast<uint8_t>(v), row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        }
        Y_PutBitmapRow(&b.b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    // every value past the table reads as its last entry, the seed's too
    ASSERT_EQ(Y_SetBitmapRgnMagicWand(&b.b, 12, 1, 0, Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Rect(RECT{8, 0, 16, 4}));
    // The seed reads as gray 80, so 64 to 96 is accepted: entries 4, 5 and 6, that is columns 4 to
    // 6.
    ASSERT_EQ(Y_SetBitmapRgnMagicWand(&b.b, 5, 0, 16, Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Rect(RECT{4, 0, 7, 4}));
}

TEST(ColorSpace, HsvAgainstColorsys) {
    // the toolkit's hue is the rising channel's share, not colorsys's linear
    // ramp: a bound, and the largest difference reported
    pnm_oracle::ScratchDir dir;
    std::ofstream(dir.File("hsv.py")) << "import colorsys\n"
                                         "for r in range(0, 256, 17):\n"
                                         " for g in range(0, 256, 17):\n"
                                         "  for b in range(0, 256, 17):\n"
                                         "   h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)\n"
                                         "   print(r, g, b, h * 360, s * 255, v * 255)\n";
    std::istringstream in(pnm_oracle::Capture("/usr/bin/python3 " + dir.File("hsv.py")));
    double worstH = 0, worstS = 0, worstV = 0;
    int r, g, b, n = 0;
    double h, s, v;
    while (in >> r >> g >> b >> h >> s >> v) {
        const uint32_t got = Y_RGBtoHSV(RGB(r, g, b));
        // The hue byte divides the circle into 256 steps, so 85 stands for about 119.5 degrees.
        const double gh = (got & 0xFF) * 360.0 / 256.0, gs = (got >> 8) & 0xFF, gv = (got >> 16) & 0xFF;
        if (gs > 0) { // hue means nothing for grays
            double dh = std::fabs(gh - h);
            // Hue is circular: 359 and 1 degree are 2 apart, not 358.
            dh = std::min(dh, 360 - dh);
            worstH = std::max(worstH, dh);
        }
        worstS = std::max(worstS, std::fabs(gs - s));
        worstV = std::max(worstV, std::fabs(gv - v));
        ++n;
    }
    // If Python printed nothing, the worst values would stay 0 and pass their bounds; the count of
    // 4096 rows rules that out.
    EXPECT_EQ(n, 16 * 16 * 16);
    std::printf("HSV against colorsys: largest differences hue %.2f degrees, saturation %.2f, value %.2f\n", worstH,
                worstS, worstV);
    RecordProperty("worst_hue_degrees", std::to_string(worstH));
    EXPECT_LT(worstH, 12.0);
    EXPECT_LE(worstS, 1.0);
    // Value is simply the largest channel and needs no rounding, so no difference is allowed.
    EXPECT_LE(worstV, 0.0);
}

TEST(MaskRegion, WhitePixelsOfAMask) {
    Bmp b(20, 10);
    // a 1-bit mask with a black and white palette is read as it is
    Bmp m(20, 10, 1);
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    ASSERT_EQ(Y_PutBitmapColors(&m.b, 0, 2, bw), 1);
    // Stripes three pixels wide, shifted by one stripe on each row, make runs that cross byte
    // boundaries.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) Put(m.b, x, y, 0x01000000u | static_cast<uint32_t>((x / 3 + y) % 2));
    ASSERT_EQ(Y_SetBitmapRgnFromMask(&b.b, nullptr, &m.b, Y_RGN_SET), 1);
    const PixelSet white = Where(m.b, [](COLORREF c) { return c == RGB(255, 255, 255); });
    EXPECT_EQ(PixelSet::Of(b.b), white);
    EXPECT_EQ(m.b.pRgn, nullptr) << "the mask keeps no region";
    // reversed palette: the white pixels are the index-0 ones
    const RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    // Only the palette changes here; the stored bits stay, so the white pixels become the exact
    // complement of the earlier set.
    ASSERT_EQ(Y_PutBitmapColors(&m.b, 0, 2, wb), 1);
    ASSERT_EQ(Y_SetBitmapRgnFromMask(&b.b, nullptr, &m.b, Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Whole(20, 10) - white);
    // a colour mask is converted first: its white (and near-white) pixels
    Bmp c(20, 10);
    Y_FillBitmap(&c.b, RGB(0, 0, 0));
    const RECT k{4, 2, 11, 7};
    for (int y = k.top; y < k.bottom; ++y)
        for (int x = k.left; x < k.right; ++x) Put(c.b, x, y, RGB(255, 255, 255));
    ASSERT_EQ(Y_SetBitmapRgnFromMask(&b.b, nullptr, &c.b, Y_RGN_SET), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Rect(k));
    // combined by the mode: Y_RGN_SETNOT keeps what is not white
    ASSERT_EQ(Y_SetBitmapRgnFromMask(&b.b, nullptr, &c.b, Y_RGN_SETNOT), 1);
    EXPECT_EQ(PixelSet::Of(b.b), PixelSet::Whole(20, 10) - PixelSet::Rect(k));
    struct_YORL_Bitmap empty;
    Y_InitBitmap(&empty, 20, 10, 1);
    // A mask without image data is refused, as are a null target and a null mask; all three answer
    // -13.
    EXPECT_EQ(Y_SetBitmapRgnFromMask(&b.b, nullptr, &empty, Y_RGN_SET), -13);
    EXPECT_EQ(Y_SetBitmapRgnFromMask(nullptr, nullptr, &c.b, Y_RGN_SET), -13);
    EXPECT_EQ(Y_SetBitmapRgnFromMask(&b.b, nullptr, nullptr, Y_RGN_SET), -13);
}
