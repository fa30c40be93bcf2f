// Colour operations: separation against `convert -separate` and pnminvert,
// merging back, hue and saturation by their stated values and against the
// display library's per-colour conversion.
#include "imgproc_testkit.h"

#include <yx/yxdisplay.h>

#include <array>

namespace {

using ipt::Bitmap;

class SeparateOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new ipt::ScratchDir;
        ipt::Run("cd " + dir->path +
                 " && convert -size 41x27 -seed 9 plasma:fractal -depth 8 src.ppm"
                 " && convert src.ppm -separate -depth 8 plane-%d.pgm"
                 " && for k in 0 1 2; do pnminvert plane-$k.pgm > inv-$k.pgm; done"
                 " && convert src.ppm -colors 50 -type Palette -compress none BMP3:pal.bmp"
                 " && convert pal.bmp -depth 8 pal.ppm && convert pal.ppm -separate -depth 8 pal-%d.pgm");
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static ipt::ScratchDir *dir;

    static std::vector<uint8_t> Gray(const std::string &file) {
        Bitmap b;
        EXPECT_EQ(ipt::Load(dir->File(file), b), YX_OK);
        EXPECT_EQ(b->nBitsPerPixel, 8);
        return ipt::DisplayedBytes(b.get());
    }
};
ipt::ScratchDir *SeparateOracle::dir = nullptr;

struct Planes {
    std::array<Bitmap, 4> b;
    std::array<struct_YORL_Bitmap *, 4> p{b[0].get(), b[1].get(), b[2].get(), b[3].get()};
};

// RGB planes come blue first; CMY planes are the inverted channels.
TEST_F(SeparateOracle, PlanesEqualConvertSeparateAndPnminvert) {
    struct Case {
        const char *file;
        int bpp;
        int vp;
        const char *prefix;
    };
    const Case cases[] = {{"src.ppm", 24, TOP_LEFT, "plane-"},
                          {"src.ppm", 24, BOTTOM_LEFT, "plane-"},
                          {"src.ppm", 48, TOP_LEFT, "plane-"},
                          {"pal.bmp", 0, BOTTOM_LEFT, "pal-"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.bpp) + " bits, perspective " + std::to_string(c.vp));
        Bitmap src;
        ASSERT_EQ(ipt::Load(dir->File(c.file), src, c.bpp, ORDER_BGR), YX_OK);
        if (src->nViewPerspective != c.vp) ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, src.get(), c.vp), YX_OK);
        Planes rgb;
        ASSERT_EQ(Y_ColorSeparateBitmap(src.get(), rgb.p.data(), COLORSEP_RGB), YX_OK);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(rgb.b[k]->nViewPerspective, src->nViewPerspective);
            EXPECT_EQ(ipt::DisplayedBytes(rgb.b[k].get()), Gray(c.prefix + std::to_string(2 - k) + ".pgm")) << k;
        }
        if (c.prefix[0] != 'p' || c.prefix[1] != 'l') continue;
        Planes cmy;
        ASSERT_EQ(Y_ColorSeparateBitmap(src.get(), cmy.p.data(), COLORSEP_CMY), YX_OK);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(ipt::DisplayedBytes(cmy.b[k].get()), Gray("inv-" + std::to_string(k) + ".pgm"));
    }
}

// Separated and merged again: RGB and CMY come back exactly, CMYK too; HSV
// and HLS as the display library's own conversion of each colour.
TEST_F(SeparateOracle, MergeUndoesSeparate) {
    Bitmap src;
    ASSERT_EQ(ipt::Load(dir->File("src.ppm"), src, 24, ORDER_BGR), YX_OK);
    const auto original = ipt::DisplayedBytes(src.get());
    for (uint32_t kind = COLORSEP_RGB; kind <= COLORSEP_CMY; ++kind) {
        SCOPED_TRACE(kind);
        Planes planes;
        ASSERT_EQ(Y_ColorSeparateBitmap(src.get(), planes.p.data(), kind), YX_OK);
        Bitmap merged;
        ASSERT_EQ(Y_ColorMergeBitmap(merged.get(), planes.p.data(), kind), YX_OK);
        EXPECT_EQ(merged->nViewPerspective, BOTTOM_LEFT);
        ASSERT_EQ(merged->nBitsPerPixel, 24);
        const auto got = ipt::DisplayedBytes(merged.get());
        ASSERT_EQ(got.size(), original.size());
        if (kind == COLORSEP_HSV || kind == COLORSEP_HLS) {
            const int space = kind == COLORSEP_HSV ? CS_HSV : CS_HLS;
            std::vector<uint8_t> mid(original.size()), back(original.size());
            ASSERT_EQ(Y_ConvertColorSpace(original.data(), mid.data(), int(original.size() / 3), CS_BGR, space), YX_OK);
            ASSERT_EQ(Y_ConvertColorSpace(mid.data(), back.data(), int(original.size() / 3), space, CS_BGR), YX_OK);
            EXPECT_EQ(got, back);
        } else {
            EXPECT_EQ(got, original);
        }
    }
}

TEST(ColorMerge, SizesArgumentsAndPlaneKinds) {
    // planes of 100x80, 90x120 and 95x100 give 90x80; a plane stored
    // bottom-up and one 12-bit gray plane are read by their own rules
    Planes in;
    ASSERT_EQ(Y_CreateBitmap(in.b[0].get(), 1, 100, 80, 0, 0, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_CreateBitmap(in.b[1].get(), 1, 90, 120, 0, 0, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_CreateBitmap(in.b[2].get(), 1, 95, 100, 16, ORDER_GRAY, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    for (int y = 0; y < 80; ++y) {
        std::vector<uint8_t> r(size_t(in.b[0]->nBytesPerLine), uint8_t(y));
        ipt::PutRow(in.b[0].get(), y, r);
    }
    for (int y = 0; y < 120; ++y)  // displayed row d is stored at 119 - d
        ipt::PutRow(in.b[1].get(), 119 - y, std::vector<uint8_t>(size_t(in.b[1]->nBytesPerLine), uint8_t(2 * y)));
    for (int y = 0; y < 100; ++y) {
        std::vector<uint8_t> r(size_t(in.b[2]->nBytesPerLine), 0);
        for (int x = 0; x < 95; ++x) r[size_t(2 * x + 1)] = uint8_t(x);  // high byte
        ipt::PutRow(in.b[2].get(), y, r);
    }
    Bitmap merged;
    ASSERT_EQ(Y_ColorMergeBitmap(merged.get(), in.p.data(), COLORSEP_RGB), YX_OK);
    EXPECT_EQ(merged->nWidth, 90);
    EXPECT_EQ(merged->nHeight, 80);
    const auto px = ipt::DisplayedBytes(merged.get());
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{89, 79}, std::pair{40, 17}}) {
        const uint8_t *p = px.data() + (size_t(y) * 90 + size_t(x)) * 3;
        EXPECT_EQ(p[0], y) << x << "," << y;       // blue from plane 0
        EXPECT_EQ(p[1], 2 * y) << x << "," << y;   // green from plane 1, bottom-up
        EXPECT_EQ(p[2], x) << x << "," << y;       // red from plane 2's high byte
    }
    Bitmap out;
    EXPECT_EQ(Y_ColorMergeBitmap(nullptr, in.p.data(), COLORSEP_RGB), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ColorMergeBitmap(out.get(), nullptr, COLORSEP_RGB), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ColorMergeBitmap(out.get(), in.p.data(), 5), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ColorMergeBitmap(out.get(), in.p.data(), COLORSEP_CMYK), YX_ERR_BITMAP);  // plane 3 empty
}

TEST(ColorSeparate, StatedValuesAndArguments) {
    Bitmap src;
    ipt::Make(src, 2, 1, 24, ORDER_BGR, nullptr);
    std::vector<uint8_t> r(size_t(src->nBytesPerLine), 0);
    const uint8_t px[6] = {30, 20, 10, 0, 0, 255};  // (red 10, green 20, blue 30), pure red
    std::memcpy(r.data(), px, 6);
    ipt::PutRow(src.get(), 0, r);
    Planes p;
    ASSERT_EQ(Y_ColorSeparateBitmap(src.get(), p.p.data(), COLORSEP_RGB), YX_OK);
    EXPECT_EQ(ipt::Row(p.b[0].get(), 0)[0], 30);
    EXPECT_EQ(ipt::Row(p.b[1].get(), 0)[0], 20);
    EXPECT_EQ(ipt::Row(p.b[2].get(), 0)[0], 10);
    Planes k;
    ASSERT_EQ(Y_ColorSeparateBitmap(src.get(), k.p.data(), COLORSEP_CMYK), YX_OK);
    // k = min(245, 235, 225) = 225; c = 245 - 225, m = 235 - 225, y = 0
    EXPECT_EQ(ipt::Row(k.b[0].get(), 0)[0], 20);
    EXPECT_EQ(ipt::Row(k.b[1].get(), 0)[0], 10);
    EXPECT_EQ(ipt::Row(k.b[2].get(), 0)[0], 0);
    EXPECT_EQ(ipt::Row(k.b[3].get(), 0)[0], 225);
    Planes h;
    ASSERT_EQ(Y_ColorSeparateBitmap(src.get(), h.p.data(), COLORSEP_HSV), YX_OK);
    EXPECT_EQ(ipt::Row(h.b[0].get(), 0)[1], 0);    // red: hue 0
    EXPECT_EQ(ipt::Row(h.b[1].get(), 0)[1], 255);  // saturation
    EXPECT_EQ(ipt::Row(h.b[2].get(), 0)[1], 255);  // value

    Planes missing;
    missing.p[2] = nullptr;
    EXPECT_EQ(Y_ColorSeparateBitmap(src.get(), missing.p.data(), COLORSEP_RGB), YX_ERR_PARAMETER);
    EXPECT_FALSE(missing.b[0]->uFlags & BITMAP_ALLOCATED);  // what was made is freed again
    EXPECT_EQ(Y_ColorSeparateBitmap(src.get(), p.p.data(), 5), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ColorSeparateBitmap(nullptr, p.p.data(), 0), YX_ERR_BITMAP);
}

// One pixel per colour to try, 24-bit rows.
struct Pixels {
    Bitmap bmp;
    explicit Pixels(const std::vector<std::array<uint8_t, 3>> &rgb) {
        ipt::Make(bmp, int(rgb.size()), 1, 24, ORDER_BGR, nullptr);
        std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 0);
        for (size_t i = 0; i < rgb.size(); ++i) {
            r[3 * i] = rgb[i][2];
            r[3 * i + 1] = rgb[i][1];
            r[3 * i + 2] = rgb[i][0];
        }
        ipt::PutRow(bmp.get(), 0, r);
    }
    std::array<uint8_t, 3> At(size_t i) {
        const auto r = ipt::Row(bmp.get(), 0);
        return {r[3 * i + 2], r[3 * i + 1], r[3 * i]};
    }
};

TEST(Saturation, StatedValues) {
    struct Case {
        int change;
        std::array<uint8_t, 3> in, out;
    };
    const Case cases[] = {{-1000, {255, 0, 0}, {127, 127, 127}}, {0, {255, 0, 0}, {254, 0, 0}},
                          {500, {200, 100, 50}, {237, 86, 13}},   {500, {90, 90, 90}, {90, 90, 90}},
                          {-400, {90, 90, 90}, {90, 90, 90}}};
    for (const Case &c : cases) {
        Pixels p({c.in});
        ASSERT_EQ(Y_ChangeBitmapSaturation(p.bmp.get(), c.change), YX_OK);
        EXPECT_EQ(p.At(0), c.out) << c.change;
    }
    Pixels p({{1, 2, 3}});
    EXPECT_EQ(Y_ChangeBitmapSaturation(p.bmp.get(), 1001), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_ChangeBitmapSaturation(nullptr, 0), YX_ERR_BITMAP);
}

// Every colour goes to HSV and back: 360 degrees changes no hue but keeps
// the conversion; -90 turns by -64; no tables at all still convert.
TEST(Hue, TurnsAndRemaps) {
    const std::vector<std::array<uint8_t, 3>> colours = {
        {255, 0, 0}, {10, 200, 30}, {77, 66, 255}, {128, 128, 128}, {250, 240, 5}, {3, 4, 9}};
    auto viaHsv = [](const std::array<uint8_t, 3> &c, int turn, const uint8_t *sat) {
        const uint32_t hsv = Y_RGBtoHSV(RGB(c[0], c[1], c[2]));
        uint32_t h = ((hsv & 0xFF) + uint32_t(turn + 256)) % 256, s = (hsv >> 8) & 0xFF;
        if (sat) s = sat[s];
        const COLORREF o = Y_HSVtoRGB(h | s << 8 | (hsv & 0xFF0000));
        return std::array<uint8_t, 3>{GetRValue(o), GetGValue(o), GetBValue(o)};
    };
    for (const auto &[angle, turn] : {std::pair{360, 0}, std::pair{-90, -64}, std::pair{45, 32}, std::pair{-720, 0}}) {
        Pixels p(colours);
        ASSERT_EQ(Y_ChangeBitmapHue(p.bmp.get(), angle), YX_OK);
        for (size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(p.At(i), viaHsv(colours[i], turn, nullptr)) << angle;
    }
    Pixels none(colours);
    ASSERT_EQ(Y_RemapBitmapHue(none.bmp.get(), nullptr, nullptr, nullptr, nullptr), YX_OK);
    for (size_t i = 0; i < colours.size(); ++i) EXPECT_EQ(none.At(i), viaHsv(colours[i], 0, nullptr));
    // a mask of the reds only: their saturation halves, the rest only go there and back
    uint8_t mask[256] = {}, sat[256];
    for (int i = 0; i < 256; ++i) sat[i] = uint8_t(i / 2);
    mask[0] = 1;
    Pixels masked(colours);
    ASSERT_EQ(Y_RemapBitmapHue(masked.bmp.get(), mask, nullptr, sat, nullptr), YX_OK);
    EXPECT_EQ(masked.At(0), viaHsv(colours[0], 0, sat));
    EXPECT_EQ(masked.At(1), viaHsv(colours[1], 0, nullptr));
    EXPECT_EQ(Y_ChangeBitmapHue(nullptr, 10), YX_ERR_BITMAP);
}

// A palettized bitmap without region turns its palette; with a region its
// pixels, through 24-bit rows dithered back.
TEST(Hue, PaletteOrRows) {
    RGBQUAD pal[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
    Bitmap bmp;
    ipt::Make(bmp, 8, 2, 2, 0, pal);
    ipt::PutRow(bmp.get(), 0, std::vector<uint8_t>(size_t(bmp->nBytesPerLine), 0x1B));
    ipt::PutRow(bmp.get(), 1, std::vector<uint8_t>(size_t(bmp->nBytesPerLine), 0x1B));
    const auto bytes = ipt::PixelBytes(bmp.get());
    ASSERT_EQ(Y_ChangeBitmapHue(bmp.get(), 120), YX_OK);  // red to about green
    EXPECT_EQ(ipt::PixelBytes(bmp.get()), bytes);
    RGBQUAD now[4];
    ASSERT_EQ(Y_GetPaletteEntries(bmp->hPalette, 0, 4, now), 4);
    EXPECT_GT(now[0].rgbGreen, 200);
    EXPECT_LT(now[0].rgbRed, 60);
    // back to the first palette, then a region over the first row only:
    // red pixels there become the green entry, the second row keeps its bytes
    ASSERT_EQ(Y_PutBitmapColors(bmp.get(), 0, 4, pal), YX_OK);
    const RECT r{0, 0, 8, 1};
    ASSERT_EQ(Y_SetBitmapRgnRect(bmp.get(), nullptr, &r, Y_RGN_SET), YX_OK);
    ASSERT_EQ(Y_ChangeBitmapHue(bmp.get(), 120), YX_OK);
    ASSERT_EQ(Y_GetPaletteEntries(bmp->hPalette, 0, 4, now), 4);
    EXPECT_EQ(now[0].rgbRed, 255);
    const auto row0 = ipt::Row(bmp.get(), 0), row1 = ipt::Row(bmp.get(), 1);
    EXPECT_EQ(ipt::Index(row0.data(), 0, 2), 1u);  // red became the green entry
    EXPECT_EQ(ipt::Index(row0.data(), 3, 2), 3u);  // white stays white
    EXPECT_EQ(row1[0], 0x1B);
}

} // namespace
