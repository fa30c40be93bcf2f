// Palette optimiser, seen through optimised-palette colour resolution: the
// box rules on small fixtures, and the mean error next to pnmquant and
// ImageMagick on photo-like images.
#include <gtest/gtest.h>
#include <yx/yxkernel.h>

#include "geometry_testkit.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

using geom::Image;

// Channels are ints so that Shown can return -1 for an index without a palette entry. The order is
// red first, then green, then blue, which is what std::sort and std::is_sorted use on palettes
// here.
struct Rgb {
    int r, g, b;
    bool operator<(const Rgb &o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// Frees the bitmap in the destructor, because a failing ASSERT returns from the test at once and
// would skip a call at its end. The struct starts zeroed, so one that was never filled has no
// stray pointers.
struct Bitmap {
    struct_YORL_Bitmap b{};
    ~Bitmap() { Y_FreeBitmap(&b); }
};

// The width must divide the pixel count, since the height is the integer quotient: 4000 pixels at
// width 80 give 50 rows.
void Make24(const std::vector<Rgb> &px, int w, struct_YORL_Bitmap *b) {
    Image im;
    im.width = w;
    im.height = static_cast<int>(px.size()) / w;
    im.channels = 3;
    im.maxval = 255;
    for (const Rgb &c : px) {
        im.s.push_back(c.r);
        im.s.push_back(c.g);
        im.s.push_back(c.b);
    }
    ASSERT_EQ(geom::ToBitmap(im, 24, TOP_LEFT, b), YX_OK);
    // The samples were pushed red first, so the header gets the matching order before a conversion
    // reads it.
    b->nOrder = ORDER_RGB;
}

std::vector<Rgb> Palette(const struct_YORL_Bitmap &b) {
    std::vector<RGBQUAD> q(b.nColors);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(Y_GetBitmapColors(&b, 0, b.nColors, q.data()), YX_OK);
    std::vector<Rgb> p;
    for (const RGBQUAD &e : q)
        p.push_back(Rgb{e.rgbRed, e.rgbGreen, e.rgbBlue});
    return p;
}

// Colours shown by a TOP_LEFT result of 1-8 bits.
std::vector<Rgb> Shown(struct_YORL_Bitmap *b) {
    const std::vector<Rgb> pal = Palette(*b);
    std::vector<Rgb> out;
    std::vector<uint8_t> row(b->nBytesPerLine);
    const int d = b->nBitsPerPixel;
    for (int y = 0; y < b->nHeight; ++y) {
        Y_GetBitmapRow(b, row.data(), y, b->nBytesPerLine);
        for (int x = 0; x < b->nWidth; ++x) {
            const int bit = x * d;
            // Loads two bytes as a 16-bit window, since an index may straddle a byte boundary.
            // With d = 6 and x = 1 the index starts at bit 6, the shift is 16 - 6 - 6 = 4, and two
            // bits come from byte 0 and four from byte 1. The last byte of a row has no successor,
            // so zero stands in for it.
            const uint32_t two = uint32_t(row[bit / 8]) << 8 | (bit / 8 + 1 < int(row.size()) ? row[bit / 8 + 1] : 0);
            const uint32_t i = (two >> (16 - bit % 8 - d)) & ((1u << d) - 1);
            // An index past the palette becomes a colour that no 8-bit pixel can equal, so the
            // comparison in the test fails instead of reading out of bounds.
            out.push_back(i < pal.size() ? pal[i] : Rgb{-1, -1, -1});
        }
    }
    return out;
}

// Value an 8-bit channel has after a trip through 5 bits: the low three bits go and the top bits
// are repeated below. 43 becomes 5, then 40 | 1 = 41; 255 becomes 31, then 248 | 7 = 255.
int Widen(int v8) {
    const int v = v8 >> 3;
    return v << 3 | v >> 2;
}

// Leaves the dither bits and the nearest-match flag at zero; Ours is the helper that sets them.
int Optimise(struct_YORL_Bitmap *src, struct_YORL_Bitmap *dst, int bits) {
    return Y_ColorResBitmap(src, dst, bits, CRP_OPTIMIZEDPALETTE, nullptr, nullptr, 0, nullptr, nullptr);
}

TEST(Optimize, DominantColourGetsABoxOfItsOwn) {
    // 90 % one colour, the rest a ramp of many colours.
    std::vector<Rgb> px;
    // Multiples of 10 give 400 ramp pixels; the other 3600 share one colour.
    for (int i = 0; i < 4000; ++i)
        px.push_back(i % 10 == 0 ? Rgb{(i * 7) % 256, (i * 13) % 256, (i * 29) % 256} : Rgb{43, 85, 122});
    Bitmap src, dst;
    Make24(px, 80, &src.b);
    ASSERT_EQ(Optimise(&src.b, &dst.b, 6), YX_OK);
    ASSERT_EQ(dst.b.nColors, 64);
    // The expected entry is (41, 82, 123), not (43, 85, 122), because palette entries are built
    // from 5-bit channels. A box shared with ramp colours could pull the mean away from it.
    const Rgb own{Widen(43), Widen(85), Widen(122)};
    const std::vector<Rgb> shown = Shown(&dst.b);
    // Ramp pixels are skipped: which box they land in is not fixed by this test.
    for (size_t i = 0; i < px.size(); ++i)
        if (i % 10) {
            ASSERT_EQ(shown[i], own) << i;
        }
    const std::vector<Rgb> pal = Palette(dst.b);
    EXPECT_TRUE(std::is_sorted(pal.begin(), pal.end()));
}

TEST(Optimize, TwoColoursSharingTheSplitChannelStillSplit) {
    // Black nearly everywhere, one (0, 0, 8) and one (0, 0, 1): three 24-bit
    // colours for two slots, two 15-bit colours whose variances round to 0.
    std::vector<Rgb> px(200, Rgb{0, 0, 0});
    // Blue 8 is the smallest value that survives the cut to 5 bits (8 >> 3 = 1), while blue 1
    // falls to 0 and so joins black.
    px[77] = Rgb{0, 0, 8};
    px[150] = Rgb{0, 0, 1};
    Bitmap src, dst;
    Make24(px, 20, &src.b);
    ASSERT_EQ(Optimise(&src.b, &dst.b, 1), YX_OK);
    ASSERT_EQ(dst.b.nColors, 2);
    EXPECT_EQ(Palette(dst.b), (std::vector<Rgb>{{0, 0, 0}, {0, 0, 8}}));
    const std::vector<Rgb> shown = Shown(&dst.b);
    EXPECT_EQ(shown[77], (Rgb{0, 0, 8}));
    // Shares black's 15-bit colour, so it must be shown as black although the source pixel
    // differs.
    EXPECT_EQ(shown[150], (Rgb{0, 0, 0}));
}

TEST(Optimize, FewerFifteenBitColoursThanSlotsLeaveBlackEntries) {
    // Five 15-bit colours, each in four 24-bit variants: 20 colours for 16
    // slots, but only five boxes can be made.
    const Rgb base[5] = {{200, 40, 16}, {8, 160, 96}, {64, 64, 240}, {248, 248, 248}, {120, 24, 200}};
    std::vector<Rgb> px;
    for (int i = 0; i < 300; ++i) {
        const Rgb &c = base[i % 5];
        // The variant changes only low bits: red grows by 0 to 3, green and blue by 0 or 1. The
        // base channels are multiples of 8, so 200 to 203 all give 25 in 5 bits and the four
        // variants stay one 15-bit colour.
        const int v = (i / 5) % 4;
        px.push_back(Rgb{c.r + v, c.g + (v & 1), c.b + (v >> 1)});
    }
    Bitmap src, dst;
    Make24(px, 30, &src.b);
    ASSERT_EQ(Optimise(&src.b, &dst.b, 4), YX_OK);
    ASSERT_EQ(dst.b.nColors, 16);
    // 16 slots less five boxes leaves 11 black entries. Sorting puts them in front, as the
    // optimiser's ascending palette does.
    std::vector<Rgb> want(11, Rgb{0, 0, 0});
    for (const Rgb &c : base)
        want.push_back(Rgb{Widen(c.r), Widen(c.g), Widen(c.b)});
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Palette(dst.b), want);
    const std::vector<Rgb> shown = Shown(&dst.b);
    for (size_t i = 0; i < px.size(); ++i) {
        const Rgb &c = base[i % 5];
        ASSERT_EQ(shown[i], (Rgb{Widen(c.r), Widen(c.g), Widen(c.b)})) << i;
    }
}

// Every source depth reaches the optimiser with its own colours.
TEST(Optimize, EveryDepthIsCountedByItsColours) {
    geom::Scratch dir;
    const std::string ppm = dir.File("n.ppm");
    ASSERT_TRUE(geom::MakeNoise(dir, ppm, 24, 64, 48, 4));
    Bitmap src24;
    ASSERT_EQ(geom::ToBitmap(geom::ReadNetpbm(ppm), 24, TOP_LEFT, &src24.b), YX_OK);
    struct Case {
        int bits;
        uint32_t flags;
    };
    // Each case takes two routes to 8 bits, straight from the deep bitmap and by way of its 24-bit
    // copy, and the results must agree.
    for (const Case &c : {Case{32, CRP_BYTEORDERRGB}, Case{48, CRP_BYTEORDERBGR}, Case{64, CRP_BYTEORDERRGB},
                          Case{16, CRP_BYTEORDERBGR}, Case{16, CRP_BYTEORDERGRAY}, Case{12, CRP_BYTEORDERGRAY}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, flags " << c.flags);
        Bitmap deep, direct, viaDeep;
        ASSERT_EQ(Y_ColorResBitmap(&src24.b, &deep.b, c.bits, c.flags, nullptr, nullptr, 0, nullptr, nullptr), YX_OK);
        // The deep copy back to 24 bits is the image the optimiser should see.
        Bitmap back;
        ASSERT_EQ(Y_ColorResBitmap(&deep.b, &back.b, 24, CRP_BYTEORDERBGR, nullptr, nullptr, 0, nullptr, nullptr),
                  YX_OK);
        ASSERT_EQ(Optimise(&deep.b, &viaDeep.b, 8), YX_OK);
        ASSERT_EQ(Optimise(&back.b, &direct.b, 8), YX_OK);
        // Gray is compared pixel by pixel, which leaves the arrangement of the palette open; the
        // colour cases compare the palettes themselves.
        if (c.flags & CRP_BYTEORDERGRAY) {
            // gray levels: the exact colours, at most 256 of them
            EXPECT_EQ(Shown(&viaDeep.b), Shown(&direct.b));
        } else {
            EXPECT_EQ(Palette(viaDeep.b), Palette(direct.b));
        }
    }
}

// ---- mean error next to pnmquant and ImageMagick ----------------------
double MeanAbsError(const Image &a, const Image &b) {
    // A size mismatch is recorded but does not stop the function, so the loop also ends at the
    // shorter image.
    EXPECT_EQ(a.s.size(), b.s.size());
    double sum = 0;
    for (size_t i = 0; i < a.s.size() && i < b.s.size(); ++i)
        sum += std::abs(double(a.s[i]) - double(b.s[i]));
    return sum / double(a.s.size());
}

Image Ours(const Image &im, int bits, uint32_t dither, uint32_t extra = 0) {
    Bitmap src, dst;
    EXPECT_EQ(geom::ToBitmap(im, 24, TOP_LEFT, &src.b), YX_OK);
    src.b.nOrder = ORDER_RGB;
    // The dither code sits in the upper half of the flag word, hence the shift by 16.
    EXPECT_EQ(Y_ColorResBitmap(&src.b, &dst.b, bits, CRP_OPTIMIZEDPALETTE | extra | dither << 16, nullptr, nullptr, 0,
                               nullptr, nullptr),
              YX_OK);
    // Copying the input keeps its size and sample range; the loop then replaces the samples, three
    // per pixel.
    Image out = im;
    const std::vector<Rgb> shown = Shown(&dst.b);
    for (size_t i = 0; i < shown.size(); ++i) {
        out.s[3 * i] = shown[i].r;
        out.s[3 * i + 1] = shown[i].g;
        out.s[3 * i + 2] = shown[i].b;
    }
    return out;
}

TEST(Optimize, MeanErrorInTheRangeOfPnmquantAndImageMagick) {
    geom::Scratch dir;
    ASSERT_TRUE(geom::Run("/usr/bin/convert rose: -resize 400% " + dir.File("rose.ppm")));
    // The fixed seed keeps the plasma image the same from run to run.
    ASSERT_TRUE(geom::Run("/usr/bin/convert -size 320x240 -seed 7 plasma:fractal -depth 8 " + dir.File("plasma.ppm")));
    for (const char *name : {"rose", "plasma"}) {
        const Image im = geom::ReadNetpbm(dir.File(std::string(name) + ".ppm"));
        for (int colours : {256, 16}) {
            const std::string n = std::to_string(colours);
            const std::string in = dir.File(std::string(name) + ".ppm");
            // -nofloyd here and +dither below turn error diffusion off in both tools, to match
            // CRD_NODITHERING on our side.
            ASSERT_TRUE(geom::Run("pnmquant -nofloyd " + n + " " + in + " > " + dir.File("pq.ppm") + " 2>/dev/null"));
            ASSERT_TRUE(geom::Run("/usr/bin/convert " + in + " +dither -colors " + n + " " + dir.File("im.ppm")));
            const double pq = MeanAbsError(im, geom::ReadNetpbm(dir.File("pq.ppm")));
            const double magick = MeanAbsError(im, geom::ReadNetpbm(dir.File("im.ppm")));
            const double ours = MeanAbsError(im, Ours(im, colours == 256 ? 8 : 4, CRD_NODITHERING));
            const double nearest = MeanAbsError(im, Ours(im, colours == 256 ? 8 : 4, CRD_NODITHERING, CRP_NEARESTMATCH));
            std::printf("%-6s %3d colours, mean abs error per channel: ours %.2f (nearest match %.2f), pnmquant %.2f, "
                        "ImageMagick %.2f\n",
                        name, colours, ours, nearest, pq, magick);
            // Boxes stand for 15-bit colours (5-bit channel means): with many
            // colours that resolution, not the choice of boxes, bounds the error.
            if (colours == 256) {
                // Measured against the better tool: errors of 2.0 and 2.4 would allow ours up to
                // 4.5.
                EXPECT_LE(ours, 2.25 * std::min(pq, magick)) << name;
            } else {
                // Measured against the worse tool, with a tighter factor: errors of 8 and 10 would
                // allow 12.5.
                EXPECT_LE(ours, 1.25 * std::max(pq, magick)) << name;
            }
            // Choosing the closest palette entry per pixel must not do worse than the default
            // mapping to the same number of colours.
            EXPECT_LE(nearest, ours) << name << " " << colours;
        }
    }
}

} // namespace
