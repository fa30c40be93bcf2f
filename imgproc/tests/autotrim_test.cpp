// Automatic trimming against ImageMagick's trim box (%@), pnmcrop and vips
// find_trim on pages with uniform backgrounds, at several depths.
#include "imgproc_testkit.h"

// Found by argument lookup: RECT lives in the global namespace.
bool operator==(const RECT &a, const RECT &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream &operator<<(std::ostream &o, const RECT &r) {
    return o << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using ipt::Bitmap;

class AutoTrimOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new ipt::ScratchDir;
        ipt::Run("cd " + dir->path +
                 " && printf 'Trim me\\nto the text\\n' | pbmtext | pamenlarge 2 | pnmpad -white -left 37 -right 21"
                 " -top 13 -bottom 29 > page.pbm && pnmdepth 255 page.pbm | ppmtopgm > page.pgm"
                 " && pamdepth 65535 page.pgm > page16.pgm"
                 " && convert page.pgm -depth 8 page.ppm"
                 " && convert -size 120x90 xc:white -fill black -draw 'rectangle 17,11 80,60' -depth 8 blocks.pgm"
                 " && convert -size 200x150 xc:'rgb(40,90,160)' -fill 'rgb(200,30,30)'"
                 " -draw 'rectangle 37,21 120,99' -fill 'rgb(50,90,160)' -draw 'point 150,140' -depth 8 col.ppm"
                 " && convert col.ppm -colors 8 -type Palette -compress none BMP3:col4.bmp");
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static ipt::ScratchDir *dir;

    // ImageMagick's box "WxH+X+Y" as a rectangle.
    static RECT Magick(const std::string &file, const std::string &fuzz = "") {
        const std::string s =
            ipt::Capture("convert " + file + (fuzz.empty() ? "" : " -fuzz " + fuzz) + " -format %@ info:");
        int w = 0, h = 0, x = 0, y = 0;
        EXPECT_EQ(std::sscanf(s.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4) << s;
        return RECT{x, y, x + w, y + h};
    }
    static RECT Vips(const std::string &file) {
        int x = 0, y = 0, w = 0, h = 0;
        std::istringstream in(ipt::Capture("vips find_trim " + file));
        in >> x >> y >> w >> h;
        return RECT{x, y, x + w, y + h};
    }
    // The displayed rectangle of a stored one.
    static RECT Displayed(struct_YORL_Bitmap *b, RECT r) {
        if (b->nViewPerspective == BOTTOM_LEFT) r = RECT{r.left, b->nHeight - r.bottom, r.right, b->nHeight - r.top};
        return r;
    }
};
ipt::ScratchDir *AutoTrimOracle::dir = nullptr;

TEST_F(AutoTrimOracle, PagesEqualMagickPnmcropAndVips) {
    const RECT want = Magick(dir->File("page.pbm"));
    // vips smooths before it looks (a 3 x 3 median), so it sees strokes of
    // text a column short: it judges the page of solid blocks
    const RECT blocks = Vips(dir->File("blocks.pgm"));
    EXPECT_EQ(blocks, Magick(dir->File("blocks.pgm")));
    {
        Bitmap bmp;
        ASSERT_EQ(ipt::Load(dir->File("blocks.pgm"), bmp), YX_OK);
        RECT rc{};
        ASSERT_EQ(Y_GetAutoTrimRect(bmp.get(), 10, &rc), YX_OK);
        EXPECT_EQ(Displayed(bmp.get(), rc), blocks);
    }
    ipt::Run("pnmcrop " + dir->File("page.pbm") + " > " + dir->File("pnmcrop.pbm"));
    struct Case {
        const char *file;
        int bpp;
        int vp;
    };
    const Case cases[] = {{"page.pbm", 0, TOP_LEFT},   {"page.pbm", 0, BOTTOM_LEFT}, {"page.pgm", 0, TOP_LEFT},
                          {"page.ppm", 24, BOTTOM_LEFT}, {"page.ppm", 32, TOP_LEFT},  {"page16.pgm", 0, TOP_LEFT},
                          {"page16.pgm", 48, BOTTOM_LEFT}, {"page.ppm", 4, TOP_LEFT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.bpp) + " bits, perspective " + std::to_string(c.vp));
        Bitmap bmp;
        ASSERT_EQ(ipt::Load(dir->File(c.file), bmp, c.bpp, c.bpp == 0 && c.file[4] == '1' ? ORDER_GRAY : ORDER_BGR), YX_OK);
        if (bmp->nViewPerspective != c.vp) ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, bmp.get(), c.vp), YX_OK);
        RECT rc{};
        ASSERT_EQ(Y_GetAutoTrimRect(bmp.get(), 10, &rc), YX_OK);
        EXPECT_EQ(Displayed(bmp.get(), rc), want);
    }
    // the crop itself equals pnmcrop's page
    Bitmap bmp, crop;
    ASSERT_EQ(ipt::Load(dir->File("page.pbm"), bmp), YX_OK);
    ASSERT_EQ(Y_AutoTrimBitmap(bmp.get(), 0), YX_OK);
    ASSERT_EQ(ipt::Load(dir->File("pnmcrop.pbm"), crop), YX_OK);
    ASSERT_EQ(bmp->nWidth, crop->nWidth);
    ASSERT_EQ(bmp->nHeight, crop->nHeight);
    EXPECT_EQ(ipt::PaletteColours(bmp.get()), ipt::PaletteColours(crop.get()));
}

// Colour: the threshold is a distance over the three channels, as
// ImageMagick's fuzz; a pixel 10 levels off the background counts at 0 and
// not at 10.
TEST_F(AutoTrimOracle, ColourThresholdLikeFuzz) {
    for (const char *file : {"col.ppm", "col4.bmp"}) {
        SCOPED_TRACE(file);
        Bitmap bmp;
        ASSERT_EQ(ipt::Load(dir->File(file), bmp), YX_OK);
        RECT rc{};
        ASSERT_EQ(Y_GetAutoTrimRect(bmp.get(), 0, &rc), YX_OK);
        EXPECT_EQ(Displayed(bmp.get(), rc), Magick(dir->File(file)));
        ASSERT_EQ(Y_GetAutoTrimRect(bmp.get(), 10, &rc), YX_OK);
        EXPECT_EQ(Displayed(bmp.get(), rc), Magick(dir->File(file), "3.9%"));
    }
}

TEST(AutoTrim, FramesUniformPagesAndArguments) {
    // a one-pixel black frame: the references of the edges are black, so the
    // inside of the frame is what differs
    const int w = 40, h = 30;
    std::vector<uint8_t> levels(size_t(w * h), 255);
    for (int x = 0; x < w; ++x) levels[size_t(x)] = levels[size_t((h - 1) * w + x)] = 0;
    for (int y = 0; y < h; ++y) levels[size_t(y * w)] = levels[size_t(y * w + w - 1)] = 0;
    Bitmap frame;
    ipt::MakeGray8(frame, w, h, levels);
    RECT rc{};
    ASSERT_EQ(Y_GetAutoTrimRect(frame.get(), 0, &rc), YX_OK);
    EXPECT_EQ(rc, (RECT{1, 1, w - 1, h - 1}));
    // text away from the edges
    std::vector<uint8_t> text(size_t(w * h), 255);
    text[size_t(7 * w + 5)] = 0;
    text[size_t(20 * w + 33)] = 0;
    Bitmap page;
    ipt::MakeGray8(page, w, h, text);
    ASSERT_EQ(Y_GetAutoTrimRect(page.get(), 0, &rc), YX_OK);
    EXPECT_EQ(rc, (RECT{5, 7, 34, 21}));
    ASSERT_EQ(Y_AutoTrimBitmap(page.get(), 0), YX_OK);
    EXPECT_EQ(page->nWidth, 29);
    EXPECT_EQ(page->nHeight, 14);
    // a uniform page: empty, and the rectangle cleared
    Bitmap uniform;
    ipt::MakeGray8(uniform, w, h, std::vector<uint8_t>(size_t(w * h), 77));
    rc = RECT{1, 2, 3, 4};
    EXPECT_EQ(Y_GetAutoTrimRect(uniform.get(), 0, &rc), YX_ERR_IMAGE_EMPTY);
    EXPECT_EQ(rc, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(Y_AutoTrimBitmap(uniform.get(), 0), YX_ERR_IMAGE_EMPTY);
    EXPECT_EQ(uniform->nWidth, w);
    // a single differing row: top equals bottom - 1, still a rectangle
    std::vector<uint8_t> line(size_t(w * h), 255);
    for (int x = 3; x < 9; ++x) line[size_t(12 * w + x)] = 0;
    Bitmap one;
    ipt::MakeGray8(one, w, h, line);
    ASSERT_EQ(Y_GetAutoTrimRect(one.get(), 0, &rc), YX_OK);
    EXPECT_EQ(rc, (RECT{3, 12, 9, 13}));

    EXPECT_EQ(Y_GetAutoTrimRect(page.get(), 256, &rc), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetAutoTrimRect(page.get(), 0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_GetAutoTrimRect(nullptr, 0, &rc), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AutoTrimBitmap(nullptr, 0), YX_ERR_PARAMETER);
}

} // namespace
