// Photo CD: image packs written by ImageMagick, decoded through the engine,
// the plug-in's own entries and the Photo CD library. ImageMagick read as
// "PCDS:" hands out the stored planes with chroma brought to full size, which
// checks the planes, their layout and the turns exactly; colour is checked
// against the format's YCC to RGB conversion of those planes and measured
// against ImageMagick's own colour decode.
#include "flt_test_util.h"
#include "pcdlib.h"
#include "plugin_call.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

using namespace flttest;

namespace {

constexpr int kW = 768, kH = 512;

// The format's conversion of one pixel, clipped as the library does.
void Kodak(double y, double c1, double c2, double rgb[3]) {
    const double l = 1.3584 * y, a = 2.2179 * (c1 - 156), b = 1.8215 * (c2 - 137);
    rgb[0] = std::clamp(l + b, 0.0, 255.0);
    rgb[1] = std::clamp(l - 0.194 * a - 0.509 * b, 0.0, 255.0);
    rgb[2] = std::clamp(l + a, 0.0, 255.0);
}

// fltInfo through the plug-in with the thread's resolution choice res.
int Describe(const Plugin &pl, const std::string &file, int res, Page &pg) {
    FLTINFOPARAMS ip{};
    ip.pszFile = file.c_str();
    ip.hFile = -1; // the library opens the file by name
    ip.pFileInfo = &pg.fi;
    ip.nPCDResolution = res;
    const int st = pl.info(&ip);
    if (st == 1) Y_InitBitmap(&pg.bm, pg.fi.Width, pg.fi.Height, pg.fi.BitsPerPixel);
    return st;
}

// fltLoad into the page's bitmap as it stands, rows to the callback.
int Deliver(const Plugin &pl, const std::string &file, Page &pg, FILEREADCALLBACK cb = CollectRow,
            void *ud = nullptr) {
    FLTLOADPARAMS lp{};
    lp.pszFile = file.c_str();
    lp.pBitmap = &pg.bm;
    lp.pfnReadCallback = cb;
    lp.pUserData = ud ? ud : &pg;
    lp.pFileInfo = &pg.fi;
    return pl.load(&lp);
}

class PcdTest : public ::testing::Test {
protected:
    static std::string dir, land, port, half, right;
    static Img planes[4]; // ImageMagick's planes of the landscape file, index 1 to 3
    static Img portPlanes, rightPlanes, halfPlanes, imColour;

    static void SetUpTestSuite() {
        dir = TempDir("pcd");
        // a 768 x 512 picture with ramps in every channel and a few hard edges
        std::vector<uint8_t> ppm;
        const std::string head = "P6\n768 512\n255\n";
        ppm.assign(head.begin(), head.end());
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                ppm.push_back(static_cast<uint8_t>(x * 255 / (kW - 1)));
                ppm.push_back(static_cast<uint8_t>(y * 255 / (kH - 1)));
                ppm.push_back(static_cast<uint8_t>(((x / 64) ^ (y / 64)) & 1 ? 220 : (x + y) / 5));
            }
        WriteFile(dir + "/land.ppm", ppm);
        // portrait: ImageMagick stores it turned and marks the turn back
        land = dir + "/land.pcd";
        port = dir + "/port.pcd";
        Sh("convert " + dir + "/land.ppm PCD:" + land);
        Sh("convert " + dir + "/land.ppm -rotate 90 PCD:" + port);
        // the other turns, marked in the attribute byte of a copy
        std::vector<uint8_t> b = ReadFile(land);
        ASSERT_GT(b.size(), 0xE02u);
        b[0xE02] = 2;
        WriteFile(half = dir + "/half.pcd", b);
        b[0xE02] = 3;
        WriteFile(right = dir + "/right.pcd", b);
        for (int n = 1; n <= 3; ++n) planes[n] = Planes(land, n);
        portPlanes = Planes(port, 3);
        rightPlanes = Planes(right, 3);
        halfPlanes = planes[3]; // ImageMagick does not turn by the half-turn mark
        Sh("convert '" + land + "[3]' -depth 8 " + dir + "/im3.ppm");
        ASSERT_TRUE(ReadPnm(dir + "/im3.ppm", imColour));
    }
    static void TearDownTestSuite() { std::system(("rm -rf '" + dir + "'").c_str()); }

    static Img Planes(const std::string &file, int n) {
        const std::string out = file + "." + std::to_string(n) + ".ppm";
        Sh("convert 'PCDS:" + file + "[" + std::to_string(n) + "]' -depth 8 " + out);
        Img img;
        EXPECT_TRUE(ReadPnm(out, img)) << out;
        return img;
    }

    static int Sample(const Img &i, int x, int y, int c) {
        return static_cast<int>(i.v[(static_cast<size_t>(y) * i.w + x) * i.channels + c]);
    }

    // Largest and mean difference of a loaded colour image from the format's
    // conversion of ImageMagick's planes.
    static void ColourError(const Img &got, const Img &pl, double &maxErr, double &meanErr) {
        maxErr = meanErr = 0;
        ASSERT_EQ(got.w, pl.w);
        ASSERT_EQ(got.h, pl.h);
        for (int y = 0; y < got.h; ++y)
            for (int x = 0; x < got.w; ++x) {
                double want[3];
                Kodak(Sample(pl, x, y, 0), Sample(pl, x, y, 1), Sample(pl, x, y, 2), want);
                for (int c = 0; c < 3; ++c) {
                    const double e = std::fabs(Sample(got, x, y, c) - want[c]);
                    maxErr = std::max(maxErr, e);
                    meanErr += e;
                }
            }
        meanErr /= 3.0 * got.w * got.h;
    }

    // Loads with the library delivering the given format on this thread.
    static int LoadAs(const std::string &file, int format, Img &img) {
        PcdSetDefaultFormat(format);
        const int st = LoadImg(file, img);
        PcdSetDefaultFormat(PCD_FORMAT_RGB);
        return st;
    }

    void SetUp() override { Y_SetPCDResolution(-1); }
};

std::string PcdTest::dir, PcdTest::land, PcdTest::port, PcdTest::half, PcdTest::right;
Img PcdTest::planes[4], PcdTest::portPlanes, PcdTest::rightPlanes, PcdTest::halfPlanes, PcdTest::imColour;

// The luma values as stored, exactly, at every stored resolution; colour
// within 5 of the format's conversion (ImageMagick brings some chroma samples
// between the stored ones to full size with another rounding).
TEST_F(PcdTest, BaseResolutionsMatchImageMagicksPlanes) {
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("resolution " + std::to_string(n));
        ASSERT_EQ(Y_SetPCDResolution(n), YX_OK);
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(land.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_PCD);
        EXPECT_EQ(fi.Width, 96 << n);
        EXPECT_EQ(fi.Height, 64 << n);
        EXPECT_EQ(fi.BitsPerPixel, 24);
        EXPECT_EQ(fi.ViewPerspective, TOP_LEFT);
        Img luma, colour;
        ASSERT_EQ(LoadAs(land, PCD_FORMAT_LUMA, luma), YX_OK);
        ASSERT_EQ(luma.w, planes[n].w);
        ASSERT_EQ(luma.h, planes[n].h);
        for (int y = 0; y < luma.h; ++y)
            for (int x = 0; x < luma.w; ++x)
                ASSERT_EQ(Sample(luma, x, y, 0), Sample(planes[n], x, y, 0)) << x << "," << y;
        ASSERT_EQ(LoadImg(land, colour), YX_OK);
        double maxErr, meanErr;
        ColourError(colour, planes[n], maxErr, meanErr);
        RecordProperty("max_error_" + std::to_string(n), std::to_string(maxErr));
        RecordProperty("mean_error_" + std::to_string(n), std::to_string(meanErr));
        EXPECT_LE(maxErr, 5.0);
        EXPECT_LE(meanErr, 0.25);
    }
}

// ImageMagick's own colour decode rolls highlights off through its own tone
// table instead of clipping; the difference is measured, not hidden.
TEST_F(PcdTest, ColourAgainstImageMagicksDecode) {
    Img colour;
    ASSERT_EQ(LoadImg(land, colour), YX_OK);
    ASSERT_EQ(colour.w, imColour.w);
    ASSERT_EQ(colour.h, imColour.h);
    double maxErr = 0, meanErr = 0;
    double sum[3][3] = {}; // per channel: ours, theirs, product (channels must not be mixed up)
    for (size_t i = 0; i < colour.v.size(); ++i) {
        const double a = colour.v[i], b = imColour.v[i];
        maxErr = std::max(maxErr, std::fabs(a - b));
        meanErr += std::fabs(a - b);
        sum[i % 3][0] += a;
        sum[i % 3][1] += b;
    }
    meanErr /= static_cast<double>(colour.v.size());
    RecordProperty("max_error", std::to_string(maxErr));
    RecordProperty("mean_error", std::to_string(meanErr));
    EXPECT_LE(maxErr, 72.0);
    EXPECT_LE(meanErr, 30.0);
    // each channel's mean follows ImageMagick's, so red and blue are not exchanged
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(sum[c][0] / (colour.v.size() / 3), sum[c][1] / (colour.v.size() / 3), 30.0);
}

TEST_F(PcdTest, GrayFormats) {
    Img luma, gray;
    ASSERT_EQ(LoadAs(land, PCD_FORMAT_LUMA, luma), YX_OK);
    ASSERT_EQ(LoadAs(land, PCD_FORMAT_GRAY, gray), YX_OK);
    ASSERT_EQ(gray.w, kW);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int stored = Sample(planes[3], x, y, 0);
            ASSERT_NEAR(Sample(gray, x, y, 0), std::min(255.0, 1.3584 * stored), 0.5 + 1e-9);
            ASSERT_EQ(Sample(gray, x, y, 1), Sample(gray, x, y, 0)); // gray palette
        }
    // an 8-bit gray bitmap with a rising gray palette
    PcdSetDefaultFormat(PCD_FORMAT_GRAY);
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(land.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 8);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    ASSERT_EQ(Y_LoadBitmap(land.c_str(), &bmp, 0, ORDER_RGB, nullptr, nullptr), YX_OK);
    PcdSetDefaultFormat(PCD_FORMAT_RGB);
    EXPECT_EQ(bmp.nBitsPerPixel, 8);
    EXPECT_EQ(Y_IsGrayScaleBitmap(&bmp), GRAY_ORDEREDNORMAL);
    Y_FreeBitmap(&bmp);
    EXPECT_EQ(PcdSetDefaultFormat(2), PCD_ERR_FORMAT);
}

// Base/64 is Base/16 halved, two by two luma samples averaged.
TEST_F(PcdTest, BaseOver64IsBaseOver16Halved) {
    ASSERT_EQ(Y_SetPCDResolution(PCDRES_BASE_OVER_64), YX_OK);
    Img luma;
    ASSERT_EQ(LoadAs(land, PCD_FORMAT_LUMA, luma), YX_OK);
    ASSERT_EQ(luma.w, 96);
    ASSERT_EQ(luma.h, 64);
    const Img &b = planes[1];
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const int sum = Sample(b, 2 * x, 2 * y, 0) + Sample(b, 2 * x + 1, 2 * y, 0) +
                            Sample(b, 2 * x, 2 * y + 1, 0) + Sample(b, 2 * x + 1, 2 * y + 1, 0);
            ASSERT_EQ(Sample(luma, x, y, 0), (sum + 2) / 4) << x << "," << y;
        }
}

// Turned pictures: a quarter either way (width and height exchanged) and a
// half turn. ImageMagick ignores the half-turn mark, so that one is compared
// with its planes turned here.
TEST_F(PcdTest, OrientationFromTheImagePack) {
    struct Case {
        const std::string *file;
        const Img *want;
        bool halfTurnHere;
        int perspective;
    } cases[] = {{&port, &portPlanes, false, BOTTOM_LEFT},
                 {&right, &rightPlanes, false, BOTTOM_LEFT},
                 {&half, &halfPlanes, true, TOP_LEFT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(*c.file);
        const bool quarter = !c.halfTurnHere;
        struct_file_information fi;
        ASSERT_EQ(Y_FileInfo(c.file->c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Width, quarter ? kH : kW);
        EXPECT_EQ(fi.Height, quarter ? kW : kH);
        EXPECT_EQ(fi.ViewPerspective, c.perspective);
        Img luma;
        ASSERT_EQ(LoadAs(*c.file, PCD_FORMAT_LUMA, luma), YX_OK);
        ASSERT_EQ(luma.w, c.want->w);
        ASSERT_EQ(luma.h, c.want->h);
        for (int y = 0; y < luma.h; ++y)
            for (int x = 0; x < luma.w; ++x) {
                const int wx = c.halfTurnHere ? luma.w - 1 - x : x, wy = c.halfTurnHere ? luma.h - 1 - y : y;
                ASSERT_EQ(Sample(luma, x, y, 0), Sample(*c.want, wx, wy, 0)) << x << "," << y;
            }
        if (quarter) {
            Img colour;
            ASSERT_EQ(LoadImg(*c.file, colour), YX_OK);
            double maxErr, meanErr;
            ColourError(colour, *c.want, maxErr, meanErr);
            EXPECT_LE(maxErr, 8.0);
        }
    }
    // the portrait file shows what was written: the landscape picture turned
    // a quarter clockwise, its bottom-left corner now top-left
    Img colour;
    ASSERT_EQ(LoadImg(port, colour), YX_OK);
    EXPECT_LT(Sample(colour, 0, 0, 0), 40);  // red ramp starts at the stored left edge
    EXPECT_GT(Sample(colour, 0, 0, 1), 200); // green ramp ends at the stored bottom
}

// The thread's choice: -1 leaves the library's current resolution (Base); a
// resolution the file does not offer leaves it too; each thread has its own.
TEST_F(PcdTest, ResolutionChoicePerThread) {
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(land.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Width, 768);
    ASSERT_EQ(Y_SetPCDResolution(PCDRES_4BASE), YX_OK);
    ASSERT_EQ(Y_FileInfo(land.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Width, 768);
    EXPECT_EQ(fi.Height, 512);
    ASSERT_EQ(Y_SetPCDResolution(PCDRES_BASE_OVER_16), YX_OK);
    int otherWidth = 0;
    std::thread([&] {
        struct_file_information f2;
        if (Y_FileInfo(land.c_str(), &f2, 0, nullptr) == YX_OK) otherWidth = f2.Width;
    }).join();
    EXPECT_EQ(otherWidth, 768);
    Img img;
    ASSERT_EQ(LoadImg(land, img), YX_OK);
    EXPECT_EQ(img.w, 192);
    EXPECT_EQ(img.h, 128);

    // the plug-in itself: the load takes what this thread's last description
    // found, whatever another thread described in between
    Plugin pl("pcd");
    ASSERT_TRUE(pl.Ok());
    auto info = [&](int res) {
        Page pg;
        const int st = Describe(pl, land, res, pg);
        return st == 1 ? pg.fi.Width : st;
    };
    EXPECT_EQ(info(PCDRES_BASE_OVER_4), 384);
    int other = 0;
    std::thread([&] { other = info(PCDRES_BASE_OVER_16); }).join();
    EXPECT_EQ(other, 192);
    Page pg;
    pg.fi.Width = 384;
    pg.fi.Height = 256;
    pg.fi.BitsPerPixel = 24;
    Y_InitBitmap(&pg.bm, 384, 256, 24);
    ASSERT_EQ(Deliver(pl, land, pg), 1);
    EXPECT_EQ(pg.rows.size(), 256u);
}

TEST_F(PcdTest, AvailableResolutionsAndDimensions) {
    pcdinfo pi{};
    ASSERT_EQ(Y_GetPCDResolution(land.c_str(), &pi), 1);
    const int32_t want[6] = {1, 1, 1, 1, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pi.bAvailable[i], want[i]) << i;

    uint32_t count = 0;
    ASSERT_EQ(Y_ReadLoadResolutions(land.c_str(), nullptr, &count, nullptr), 1);
    EXPECT_EQ(count, 4u);
    // an array of two: two entries written, the count still says four
    DIMENSION dims[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
    count = 2;
    ASSERT_EQ(Y_ReadLoadResolutions(land.c_str(), dims, &count, nullptr), 1);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(dims[0].nWidth, 96);
    EXPECT_EQ(dims[1].nWidth, 192);
    EXPECT_EQ(dims[1].nHeight, 128);
    EXPECT_EQ(dims[2].nWidth, -1);

    Plugin pl("pcd");
    auto getDim = pl.Entry<int (*)(FLTGETDIMENSIONPARAMS *)>("fltGetDimension");
    ASSERT_TRUE(getDim);
    for (int n : {-1, 0, 3, 5, 6}) {
        int32_t w = -5, h = -5;
        FLTGETDIMENSIONPARAMS gp{};
        gp.pWidth = &w;
        gp.pHeight = &h;
        gp.nPCDResolution = n;
        EXPECT_EQ(getDim(&gp), 1);
        EXPECT_EQ(w, n >= 0 && n <= 5 ? 96 << n : 0) << n;
        EXPECT_EQ(h, n >= 0 && n <= 5 ? 64 << n : 0) << n;
    }
    // the engine asks with the thread's choice
    int32_t w = 0, h = 0;
    ASSERT_EQ(Y_SetPCDResolution(PCDRES_BASE_OVER_4), YX_OK);
    EXPECT_EQ(Y_GetLoadResolution(FILE_PCD, &w, &h, nullptr), 1);
    EXPECT_EQ(w, 384);
    EXPECT_EQ(h, 256);
    ASSERT_EQ(Y_SetPCDResolution(-1), YX_OK);
    EXPECT_EQ(Y_GetLoadResolution(FILE_PCD, &w, &h, nullptr), 1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    struct_YORL_Bitmap bmp;
    MakeBitmap(bmp, 8, 8);
    EXPECT_EQ(Y_SaveBitmap((dir + "/x.pcd").c_str(), &bmp, FILE_PCD, 24, 0, nullptr), -16);
    Y_FreeBitmap(&bmp);
}

// Rows reach the callback top first in bands of 28 (the last one short) or,
// for a turned picture, bottom first from one decoded piece; the flags mark
// the first and last row; a callback that stops ends the load with its value.
TEST_F(PcdTest, RowDeliveryAndColourOrder) {
    Plugin pl("pcd");
    ASSERT_TRUE(pl.Ok());
    Y_SetPCDResolution(-1);
    for (const std::string *f : {&land, &port}) {
        SCOPED_TRACE(*f);
        Page pg;
        ASSERT_EQ(Describe(pl, *f, -1, pg), 1);
        ASSERT_EQ(Deliver(pl, *f, pg), 1);
        const int h = pg.fi.Height;
        EXPECT_EQ(h, f == &port ? kW : kH);
        ASSERT_EQ(static_cast<int>(pg.order.size()), h);
        for (int r = 0; r < h; ++r) ASSERT_EQ(pg.order[r], r);
        EXPECT_EQ(pg.flags.front(), 0x7u);
        EXPECT_EQ(pg.flags.back(), 0xBu);
        EXPECT_EQ(pg.bm.nViewPerspective, f == &port ? BOTTOM_LEFT : TOP_LEFT);
    }
    // a bitmap that asks for red first gets red first; one that asks for blue
    // first gets blue first
    Page rgb, bgr;
    for (Page *pg : {&rgb, &bgr}) {
        const int order = pg == &rgb ? ORDER_RGB : ORDER_BGR;
        ASSERT_EQ(Describe(pl, land, -1, *pg), 1);
        pg->bm.nOrder = order;
        ASSERT_EQ(Deliver(pl, land, *pg), 1);
        EXPECT_EQ(pg->bm.nOrder, order);
        ASSERT_EQ(pg->rows.size(), static_cast<size_t>(kH));
    }
    // the top row against the conversion of ImageMagick's planes
    const auto &r = rgb.rows[0], &b = bgr.rows[0];
    for (int x = 0; x < kW; ++x) {
        double want[3];
        Kodak(Sample(planes[3], x, 0, 0), Sample(planes[3], x, 0, 1), Sample(planes[3], x, 0, 2), want);
        for (int c = 0; c < 3; ++c) {
            ASSERT_NEAR(r[3 * x + c], want[c], 8.0) << x;
            ASSERT_NEAR(b[3 * x + 2 - c], want[c], 8.0) << x;
        }
    }

    // a callback that stops
    struct Stop {
        static int At5(struct_file_information *, struct_YORL_Bitmap *, void *, uint32_t, int y, int, void *ud) {
            ++*static_cast<int *>(ud);
            return y == 5 ? -77 : 1;
        }
    };
    for (const std::string *f : {&land, &port}) {
        int calls = 0;
        Page pg;
        ASSERT_EQ(Describe(pl, *f, -1, pg), 1);
        EXPECT_EQ(Deliver(pl, *f, pg, Stop::At5, &calls), -77);
        EXPECT_EQ(calls, 6);
    }
    // depths rows cannot be loaded into
    Page pg;
    ASSERT_EQ(Describe(pl, land, -1, pg), 1);
    Y_InitBitmap(&pg.bm, kW, kH, 12);
    EXPECT_EQ(Deliver(pl, land, pg), -27);
}

// A target bitmap wider than the picture: rows are still taken the
// picture's row length apart, from the band and from the turned piece.
TEST_F(PcdTest, BitmapWiderThanThePicture) {
    Plugin pl("pcd");
    ASSERT_TRUE(pl.Ok());
    for (const std::string *f : {&land, &port}) {
        SCOPED_TRACE(*f);
        Page plain, wide;
        ASSERT_EQ(Describe(pl, *f, -1, plain), 1);
        ASSERT_EQ(Deliver(pl, *f, plain), 1);
        ASSERT_EQ(Describe(pl, *f, -1, wide), 1);
        Y_FreeBitmap(&wide.bm);
        ASSERT_EQ(Y_CreateBitmap(&wide.bm, ALLOC_MAPPED, 1000, wide.fi.Height, 24, ORDER_BGR, nullptr, TOP_LEFT,
                                 nullptr, 0),
                  YX_OK);
        ASSERT_EQ(Deliver(pl, *f, wide), 1);
        ASSERT_EQ(wide.rows.size(), plain.rows.size());
        const size_t bytes = static_cast<size_t>(plain.fi.Width) * 3;
        for (const auto &[y, row] : plain.rows)
            ASSERT_EQ(0, std::memcmp(row.data(), wide.rows[y].data(), bytes)) << y;
    }
}

// Truncated and foreign files answer a status. Offsets are those of the
// format: the header ends at 0x1800, Base/16 at 0xB000, Base/4 at 0x2F800,
// Base at 0xC0000.
TEST_F(PcdTest, TruncatedFiles) {
    const std::vector<uint8_t> whole = ReadFile(land);
    Plugin pl("pcd");
    auto getRes = pl.Entry<int (*)(FLTGETRESPARAMS *)>("fltGetRes");
    auto enumDims = pl.Entry<int (*)(FLTENUMDIMENSIONSPARAMS *)>("fltEnumDimensions");
    ASSERT_TRUE(getRes && enumDims);
    struct Case {
        size_t size;
        int info;     // fltInfo
        int load;     // fltLoad after the description (the library's current resolution)
        int offered;  // resolutions flagged by fltGetRes, from index 0
    } cases[] = {
        {0, -7, -10, 0},       {100, -7, -10, 0},     {0x17FF, -7, -10, 0}, {0x1800, 1, -7, 0},
        {0xAFFF, 1, -7, 0},    {0xB000, 1, -7, 2},    {0x2F7FF, 1, -7, 2},  {0x2F800, 1, -7, 3},
        {0xBFFFF, 1, -7, 3},   {0xC0000, 1, 1, 4},
    };
    const std::string cut = dir + "/cut.pcd";
    for (const Case &c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        WriteFile(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.size)));
        Page pg;
        EXPECT_EQ(Describe(pl, cut, -1, pg), c.info);
        if (c.info != 1) {
            pg.fi.Width = kW;
            pg.fi.Height = kH;
            pg.fi.BitsPerPixel = 24;
            Y_InitBitmap(&pg.bm, kW, kH, 24);
        }
        EXPECT_EQ(Deliver(pl, cut, pg), c.load);

        pcdinfo pi{};
        FLTGETRESPARAMS gp{};
        gp.pszFile = cut.c_str();
        gp.pPCDInfo = &pi;
        EXPECT_EQ(getRes(&gp), c.offered > 0 ? 1 : -7);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(pi.bAvailable[i], c.offered > 0 && i < c.offered ? 1 : 0) << i;
        uint32_t count = 77;
        FLTENUMDIMENSIONSPARAMS ep{};
        ep.pszFile = cut.c_str();
        ep.pCount = &count;
        EXPECT_EQ(enumDims(&ep), c.offered > 0 ? 1 : -7);
        EXPECT_EQ(count, c.offered > 0 ? static_cast<uint32_t>(c.offered) : 77u);
    }
    // the engine: a truncated Base is described, and its load answers a status
    WriteFile(cut, std::vector<uint8_t>(whole.begin(), whole.begin() + 0x50000));
    struct_file_information fi;
    ASSERT_EQ(Y_FileInfo(cut.c_str(), &fi, 0, nullptr), YX_OK);
    Img img;
    EXPECT_EQ(LoadImg(cut, img), -7);
    ASSERT_EQ(Y_SetPCDResolution(PCDRES_BASE_OVER_4), YX_OK);
    EXPECT_EQ(LoadImg(cut, img), YX_OK);
    EXPECT_EQ(img.w, 384);
    // no image pack information: not a Photo CD
    std::vector<uint8_t> foreign = whole;
    foreign[0x800] = 'X';
    WriteFile(cut, foreign);
    uint32_t h = 0;
    EXPECT_EQ(PcdOpen(cut.c_str(), &h), PCD_ERR_NOT_PCD);
    EXPECT_EQ(PcdOpen((dir + "/missing.pcd").c_str(), &h), PCD_ERR_OPEN);
}

// The library refuses regions and row lengths outside the picture, unknown
// handles and orientations, and hands out whole pictures as DIBs.
TEST_F(PcdTest, LibraryArguments) {
    uint32_t h = 0;
    ASSERT_EQ(PcdOpen(land.c_str(), &h), PCD_OK);
    int32_t v = -1;
    EXPECT_EQ(PcdGetResolution(h, &v), PCD_OK);
    EXPECT_EQ(v, PCD_BASE);
    EXPECT_EQ(PcdSetResolution(h, PCD_4BASE), PCD_ERR_NOT_AVAILABLE);
    EXPECT_EQ(PcdSetResolution(h, 6), PCD_ERR_ARGUMENT);
    EXPECT_EQ(PcdSetResolution(h, PCD_BASE_OVER_16), PCD_OK);
    std::vector<uint8_t> buf(192 * 3 * 4);
    PCDREGION ok{0, 0, 4, 192}, tall{126, 0, 129, 192}, wide{0, 0, 4, 193}, empty{4, 0, 4, 192};
    EXPECT_EQ(PcdReadRows(h, &ok, buf.data(), 192 * 3), PCD_OK);
    EXPECT_EQ(PcdReadRows(h, &ok, buf.data(), 192 * 3 - 1), PCD_ERR_ARGUMENT);
    EXPECT_EQ(PcdReadRows(h, &tall, buf.data(), 192 * 3), PCD_ERR_ARGUMENT);
    EXPECT_EQ(PcdReadRows(h, &wide, buf.data(), 192 * 3), PCD_ERR_ARGUMENT);
    EXPECT_EQ(PcdReadRows(h, &empty, buf.data(), 192 * 3), PCD_ERR_ARGUMENT);
    EXPECT_EQ(PcdReadRows(h, nullptr, buf.data(), 192 * 3), PCD_ERR_ARGUMENT);
    EXPECT_EQ(PcdSetOrientation(h, 1), PCD_ERR_ORIENTATION);
    EXPECT_EQ(PcdSetOrientation(h, 8), PCD_ERR_ORIENTATION);
    // a DIB of the last four rows equals the rows read in a band
    HGLOBAL g = nullptr;
    PCDREGION last{124, 0, 128, 192};
    ASSERT_EQ(PcdReadRows(h, &last, buf.data(), 192 * 3), PCD_OK);
    ASSERT_EQ(PcdReadPicture(h, &last, &g), PCD_OK);
    const auto *p = static_cast<const uint8_t *>(GlobalLock(g));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 40);
    EXPECT_EQ(p[14], 24);
    // both hold the region's last row first
    EXPECT_EQ(0, std::memcmp(p + 40, buf.data(), buf.size()));
    GlobalUnlock(g);
    EXPECT_EQ(PcdFreePicture(g), PCD_OK);
    EXPECT_EQ(PcdClose(h), PCD_OK);
    EXPECT_EQ(PcdClose(h), PCD_ERR_HANDLE);
    EXPECT_EQ(PcdGetResolution(h, &v), PCD_ERR_HANDLE);
}

} // namespace
