// Skew measurement and deskew: text pages from pbmtext, turned by pnmrotate,
// measured beside pamtilt, ImageMagick's -deskew and leptonica's
// pixFindSkew; after deskew those tools find the page straight.
#include "imgproc_testkit.h"

#include <cmath>

namespace {

using ipt::Bitmap;

class DeskewOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new ipt::ScratchDir;
        ipt::Run("cd " + dir->path +
                 " && for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14; do"
                 " echo \"Line $i of the quick brown fox jumps over the lazy dog, 0123456789\"; done"
                 " | pbmtext | pamenlarge 3 | pnmpad -white -left 60 -right 60 -top 60 -bottom 60 > page.pbm");
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static ipt::ScratchDir *dir;

    // The three tools' angles of a page, in the counter-clockwise-positive
    // sense of pnmrotate (pamtilt answers the other way round).
    static void Tools(const std::string &file, double out[3]) {
        out[0] = -std::stod(ipt::Capture("pamtilt " + file));
        out[1] = std::stod(ipt::Capture("convert " + file + " -deskew 40% -format '%[deskew:angle]' info:"));
        out[2] = std::stod(ipt::Capture(std::string(YX_LEPT_SKEW) + " " + file));
    }
};
ipt::ScratchDir *DeskewOracle::dir = nullptr;

TEST_F(DeskewOracle, MeasuresAsTheToolsAndStraightens) {
    for (const double a : {-8.0, -6.5, -2.0, 0.0, 3.5, 8.0}) {
        SCOPED_TRACE(a);
        const std::string turned = dir->File("turned.pbm");
        char cmd[256];
        std::snprintf(cmd, sizeof cmd, "pnmrotate -noantialias -background=white %.2f %s > %s", a,
                      dir->File("page.pbm").c_str(), turned.c_str());
        ASSERT_TRUE(ipt::Run(cmd));
        double tools[3];
        Tools(turned, tools);
        Bitmap bmp;
        ASSERT_EQ(ipt::Load(turned, bmp), YX_OK);
        ASSERT_EQ(bmp->nBitsPerPixel, 1);
        int32_t angle = 12345;
        ASSERT_EQ(Y_DeskewBitmap(bmp.get(), &angle), YX_OK);
        const char *names[3] = {"pamtilt", "convert -deskew", "pixFindSkew"};
        // ImageMagick and leptonica search up to about 7 degrees; pamtilt further
        for (int k = 0; k < 3; ++k)
            if (k == 0 || std::fabs(a) < 7) EXPECT_NEAR(angle / 100.0, tools[k], 0.46) << names[k];
        // straight now, as the tools see it
        ASSERT_EQ(Y_SaveBitmap(dir->File("straight.pbm").c_str(), bmp.get(), FILE_PBM_BINARY, 1, 0, nullptr), YX_OK);
        double left[3];
        Tools(dir->File("straight.pbm"), left);
        for (int k = 0; k < 3; ++k) EXPECT_LT(std::fabs(left[k]), 0.3) << names[k] << " after deskew";
    }
}

// The gray correlation at every other depth finds the offset the 1-bit count
// finds; a bottom-up page and a palette whose dark entry is 0 change nothing
// of what is seen.
TEST_F(DeskewOracle, EveryDepthAndPerspectiveAgree) {
    const std::string turned = dir->File("turned4.pbm");
    ASSERT_TRUE(ipt::Run("pnmrotate -noantialias -background=white 4.5 " + dir->File("page.pbm") + " > " + turned));
    Bitmap one;
    ASSERT_EQ(ipt::Load(turned, one), YX_OK);
    int32_t want = 0;
    ASSERT_EQ(Y_DeskewBitmap2(one.get(), &want, RGB(255, 255, 255)), YX_OK);
    EXPECT_NEAR(want / 100.0, 4.5, 0.46);
    struct Case {
        int bpp;
        int order;
        int vp;
    };
    const Case cases[] = {{1, ORDER_BGR, BOTTOM_LEFT}, {4, ORDER_BGR, TOP_LEFT},  {8, ORDER_BGR, TOP_LEFT},
                          {16, ORDER_BGR, TOP_LEFT},   {24, ORDER_RGB, BOTTOM_LEFT}, {32, ORDER_BGR, TOP_LEFT},
                          {48, ORDER_BGR, TOP_LEFT},   {64, ORDER_BGR, BOTTOM_LEFT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.bpp) + " bits, perspective " + std::to_string(c.vp));
        Bitmap bmp;
        ASSERT_EQ(ipt::Load(turned, bmp, c.bpp, c.order), YX_OK);
        ASSERT_EQ(bmp->nBitsPerPixel, c.bpp);
        if (bmp->nViewPerspective != c.vp) ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, bmp.get(), c.vp), YX_OK);
        int32_t angle = 0;
        ASSERT_EQ(Y_DeskewBitmap2(bmp.get(), &angle, RGB(255, 255, 255)), YX_OK);
        EXPECT_NEAR(angle, want, 45);
    }
    // 12- and 16-bit gray through their window
    for (const int bpp : {12, 16}) {
        Bitmap bmp;
        ASSERT_EQ(ipt::Load(turned, bmp, 8, ORDER_BGR), YX_OK);
        ASSERT_EQ(Y_GrayScaleBitmap(bmp.get(), bpp), YX_OK);
        int32_t angle = 0;
        ASSERT_EQ(Y_DeskewBitmap(bmp.get(), &angle), YX_OK);
        EXPECT_NEAR(angle, want, 45) << bpp;
    }
    // the same page with its palette the other way round (entry 0 black)
    Bitmap inv;
    ASSERT_EQ(ipt::Load(turned, inv), YX_OK);
    RGBQUAD pal[2];
    ASSERT_EQ(Y_GetPaletteEntries(inv->hPalette, 0, 2, pal), 2);
    std::swap(pal[0], pal[1]);
    ASSERT_EQ(Y_PutBitmapColors(inv.get(), 0, 2, pal), YX_OK);
    for (int y = 0; y < inv->nHeight; ++y) {
        auto r = ipt::Row(inv.get(), y);
        for (auto &b : r) b = uint8_t(~b);
        ipt::PutRow(inv.get(), y, r);
    }
    int32_t angle = 0;
    ASSERT_EQ(Y_DeskewBitmap2(inv.get(), &angle, 0), YX_OK);
    EXPECT_EQ(angle, want);
}

// Lines rising 5 rows per 128 columns: offset 5, 224 hundredths.
TEST(Deskew, SyntheticOffsetsAndSmallPages) {
    for (const int vp : {TOP_LEFT, BOTTOM_LEFT}) {
        const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        Bitmap bmp;
        ipt::Make(bmp, 640, 200, 1, 0, bw, vp);
        for (int y = 0; y < 200; ++y) {
            std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 0xFF);
            ipt::PutRow(bmp.get(), y, r);
        }
        // dark lines every 20 rows, rising to the right as displayed
        for (int x = 0; x < 640; ++x)
            for (int line = 30; line < 200; line += 20) {
                const int yd = line - x * 5 / 128;  // displayed row
                if (yd < 0 || yd >= 200) continue;
                const int ys = vp == BOTTOM_LEFT ? 199 - yd : yd;
                auto r = ipt::Row(bmp.get(), ys);
                r[size_t(x / 8)] &= uint8_t(~(0x80 >> (x % 8)));
                ipt::PutRow(bmp.get(), ys, r);
            }
        int32_t angle = 0;
        ASSERT_EQ(Y_DeskewBitmap2(bmp.get(), &angle, RGB(255, 255, 255)), YX_OK);
        EXPECT_EQ(angle, 224) << vp;
    }
    // 40 rows, or a width of 128: nothing to correlate, angle 0, still turned by 0
    for (const auto &[w, h] : {std::pair{300, 40}, std::pair{128, 300}}) {
        Bitmap bmp;
        ipt::Make(bmp, w, h, 8, 0, nullptr);
        ipt::ProgressLog log;
        int32_t angle = 99;
        ASSERT_EQ(Y_DeskewBitmap(bmp.get(), &angle), YX_OK);
        EXPECT_EQ(angle, 0);
        EXPECT_EQ(log.percents.back(), 100);
        EXPECT_EQ(log.percents.front(), 0);
    }
    EXPECT_EQ(Y_DeskewBitmap(nullptr, nullptr), YX_ERR_BITMAP);
    Bitmap nopal;
    ipt::Make(nopal, 200, 60, 4, 0, nullptr);
    Y_SetPaletteEntries(nopal->hPalette, 0, 0, nullptr);
    nopal->nColors = 300;  // more entries than the palette holds
    EXPECT_EQ(Y_DeskewBitmap2(nopal.get(), nullptr, 0), YX_ERR_BITMAP);
    nopal->nColors = 16;
}

// A stop while the fill is being measured keeps the region on the bitmap.
TEST(Deskew, RegionSurvivesAFailingFillHistogram) {
    Bitmap bmp;
    ipt::Make(bmp, 300, 120, 8, 0, nullptr);
    for (int y = 0; y < 120; ++y) {
        std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 200);
        for (int x = 0; x < 300; ++x)
            if ((y + x / 32) % 15 == 0) r[size_t(x)] = 0;
        ipt::PutRow(bmp.get(), y, r);
    }
    auto *rgn = static_cast<YorlRgn *>(Y_OsAllocInit(sizeof(YorlRgn), 1));
    bmp->pRgn = rgn;
    struct Stop {
        static int At34(int nPercent, void *) { return nPercent >= 34 ? -50 : 1; }
    };
    STATUSCALLBACK previous = Y_SetStatusCallBack(Stop::At34, nullptr);
    int32_t angle = 0;
    const int status = Y_DeskewBitmap(bmp.get(), &angle);
    Y_SetStatusCallBack(previous, nullptr);
    EXPECT_NE(angle, 0);
    EXPECT_EQ(status, -50);
    EXPECT_EQ(bmp->pRgn, rgn);
}


// A page with nothing on it has no peak above the profile's noise: angle 0,
// nothing turned, success (flat gray, all-black 1 bit, noisy paper).
TEST(Deskew, BlankPagesStayAsTheyAre) {
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    uint32_t seed = 12345;
    for (const int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        Bitmap bmp;
        if (kind == 1)
            ipt::Make(bmp, 900, 700, 1, 0, bw);
        else
            ipt::Make(bmp, 900, 700, 8, 0, nullptr);
        for (int y = 0; y < 700; ++y) {
            std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), kind == 0 ? 128 : 0);
            if (kind == 2)
                for (int x = 0; x < 900; ++x) {
                    seed = seed * 1103515245u + 12345u;
                    r[size_t(x)] = uint8_t(196 + (seed >> 16) % 9);
                }
            ipt::PutRow(bmp.get(), y, r);
        }
        const auto before = ipt::PixelBytes(bmp.get());
        int32_t angle = 99;
        EXPECT_EQ(Y_DeskewBitmap(bmp.get(), &angle), YX_OK);
        EXPECT_EQ(angle, 0);
        EXPECT_EQ(ipt::PixelBytes(bmp.get()), before);
        angle = 99;
        EXPECT_EQ(Y_DeskewBitmap2(bmp.get(), &angle, RGB(255, 255, 255)), YX_OK);
        EXPECT_EQ(angle, 0);
        EXPECT_EQ(ipt::PixelBytes(bmp.get()), before);
    }
}

} // namespace
