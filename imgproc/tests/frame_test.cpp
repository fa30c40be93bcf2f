// What every operation shares: the export table, progress arithmetic,
// stopping through the status callback, and refusals before any row.
#include "imgproc_testkit.h"

#include <dlfcn.h>

#include <set>
#include <thread>

namespace {

using ipt::Bitmap;

// Every name of the ordinal table that this library builds is exported, and
// the table holds each ordinal of 100 to 148 once.
TEST(Frame, OrdinalTableMatchesTheExports) {
    std::ifstream in(std::string(YX_SOURCE_DIR) + "/imgproc/ordinals.txt");
    ASSERT_TRUE(in.good());
    std::set<int> ordinals;
    std::set<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream l(line);
        int ordinal = 0;
        std::string name;
        ASSERT_TRUE(l >> ordinal >> name) << line;
        EXPECT_TRUE(ordinals.insert(ordinal).second) << ordinal;
        names.insert(name);
    }
    EXPECT_EQ(ordinals.size(), 49u);
    EXPECT_EQ(*ordinals.begin(), 100);
    EXPECT_EQ(*ordinals.rbegin(), 148);
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(&Y_InvertBitmap), &info), 0);
    void *lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    const char *built[] = {
        "Y_ChangeBitmapContrast", "Y_ChangeBitmapIntensity", "Y_GammaCorrectBitmap", "Y_GetBitmapHistogram",
        "Y_HistoContrastBitmap", "Y_HistoEqualizeBitmap", "Y_IntensityDetectBitmap", "Y_InvertBitmap",
        "Y_PosterizeBitmap", "Y_RemapBitmapIntensity", "Y_StretchBitmapIntensity", "Y_GetBitmapColorCount",
        "Y_GetAutoTrimRect", "Y_AutoTrimBitmap", "Y_SolarizeBitmap", "Y_WindowLevelBitmap", "Y_GetMinMaxVal",
        "Y_GetMinMaxBits", "Y_DeskewBitmap", "Y_DeskewBitmap2", "Y_GetBitmapHistogramGray", "Y_ChangeBitmapHue",
        "Y_ChangeBitmapSaturation", "Y_ColorMergeBitmap", "Y_ColorSeparateBitmap", "Y_RemapBitmapHue"};
    for (const char *name : built) {
        EXPECT_TRUE(names.count(name)) << name;
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    }
    // nothing but the Y_ exports leaves the library
    EXPECT_EQ(dlsym(lib, "_ZN2yx7imgproc14RowEngineBeginEP18struct_YORL_BitmapPPNS0_18YorlRowEngineStateEj"), nullptr);
    dlclose(lib);
}

// 3 rows over 0 to 100 report 0, 33, 66 and 100; a palette change reports
// the two ends only.
TEST(Frame, ProgressArithmetic) {
    Bitmap bmp;
    ipt::Make(bmp, 5, 3, 24, ORDER_BGR, nullptr);
    ipt::ProgressLog log;
    ASSERT_EQ(Y_InvertBitmap(bmp.get()), YX_OK);
    EXPECT_EQ(log.percents, (std::vector<int>{0, 33, 66, 100}));
    log.percents.clear();
    Bitmap big;
    ipt::Make(big, 2, 250, 24, ORDER_BGR, nullptr);
    ASSERT_EQ(Y_InvertBitmap(big.get()), YX_OK);
    // every percent once, rising, ending at 100
    ASSERT_FALSE(log.percents.empty());
    for (size_t i = 1; i < log.percents.size(); ++i) EXPECT_LT(log.percents[i - 1], log.percents[i]);
    EXPECT_EQ(log.percents.size(), 101u);
    EXPECT_EQ(log.percents.back(), 100);
    log.percents.clear();
    Bitmap pal;
    ipt::MakeGray8(pal, 4, 4, std::vector<uint8_t>(16, 9));
    ASSERT_EQ(Y_InvertBitmap(pal.get()), YX_OK);
    EXPECT_EQ(log.percents, (std::vector<int>{0, 100}));
}

// A callback that answers 0 at the first report stops before any row; one
// that stops later leaves the rows already written changed.
TEST(Frame, CallbackStops) {
    Bitmap bmp;
    ipt::Make(bmp, 4, 10, 24, ORDER_BGR, nullptr);
    const auto before = ipt::PixelBytes(bmp.get());
    {
        ipt::ProgressLog log;
        log.stopAt = 0;
        log.answer = 0;
        EXPECT_EQ(Y_InvertBitmap(bmp.get()), 0);
    }
    EXPECT_EQ(ipt::PixelBytes(bmp.get()), before);
    {
        ipt::ProgressLog log;
        log.stopAt = 3;  // the fourth report, after the third row
        log.answer = -99;
        EXPECT_EQ(Y_InvertBitmap(bmp.get()), -99);
    }
    for (int y = 0; y < 10; ++y) {
        const auto r = ipt::Row(bmp.get(), y);
        EXPECT_EQ(r[0], y < 3 ? 255 : 0) << y;
    }
}

// A gray window whose high bit lies below its low bit: -2 before any row.
TEST(Frame, BadGrayWindowRefused) {
    Bitmap bmp;
    ipt::Make(bmp, 4, 2, 12, ORDER_GRAY, nullptr);
    bmp->nLowBit = 8;
    bmp->nHighBit = 2;
    const auto before = ipt::PixelBytes(bmp.get());
    ipt::ProgressLog log;
    EXPECT_EQ(Y_InvertBitmap(bmp.get()), YX_ERR_BITMAP);
    EXPECT_TRUE(log.percents.empty());
    EXPECT_EQ(ipt::PixelBytes(bmp.get()), before);
}

// 32- and 64-bit pixels keep their alpha; 1-bit rows stored compressed are
// changed through their palette, and rows of other depths through the rows.
TEST(Frame, AlphaAndCompressedRows) {
    Bitmap bmp;
    ipt::Make(bmp, 3, 1, 32, ORDER_BGR, nullptr);
    std::vector<uint8_t> r(size_t(bmp->nBytesPerLine), 0);
    const uint8_t px[12] = {1, 2, 3, 0x40, 10, 20, 30, 0x80, 200, 100, 50, 0xFF};
    std::memcpy(r.data(), px, sizeof px);
    ipt::PutRow(bmp.get(), 0, r);
    ASSERT_EQ(Y_InvertBitmap(bmp.get()), YX_OK);
    const auto out = ipt::Row(bmp.get(), 0);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(out[size_t(k)], k % 4 == 3 ? px[k] : uint8_t(255 - px[k])) << k;

    Bitmap comp;
    ASSERT_EQ(Y_CreateBitmap(comp.get(), 1 | ALLOC_COMPRESSED, 70, 5, 1, 0, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    ASSERT_TRUE(comp->uFlags & BITMAP_COMPRESSED);
    uint32_t h[256];
    ASSERT_EQ(Y_GetBitmapHistogram(comp.get(), h, CHANNEL_MASTER), YX_OK);
    EXPECT_EQ(h[0] + h[255], 350u);
}

// Operations on threads of their own: each thread's progress goes to its
// own callback; records made for a thread go with it.
TEST(Frame, Threads) {
    auto work = [](int *percents) {
        struct Count {
            static int Cb(int, void *p) {
                ++*static_cast<int *>(p);
                return 1;
            }
        };
        Y_SetStatusCallBack(Count::Cb, percents);
        Bitmap bmp;
        ipt::Make(bmp, 8, 4, 24, ORDER_BGR, nullptr);
        EXPECT_EQ(Y_InvertBitmap(bmp.get()), YX_OK);
    };
    int a = 0, b = 0;
    std::thread t1(work, &a), t2(work, &b);
    t1.join();
    t2.join();
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 5);
}

} // namespace
