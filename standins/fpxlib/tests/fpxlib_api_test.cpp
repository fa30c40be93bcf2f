// The library's entries: an image created row by row reads back through the
// core, a rectangle written into an opened image replaces those pixels, reads
// resample, and misuse answers error numbers.
#include "fpx_image.h"
#include "fpxlib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace yx::fpx;

class FpxLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        const char *base = std::getenv("TMPDIR");
        path = std::string(base ? base : "/tmp") + "/yx_fpxlib_api_" + std::to_string(getpid()) + ".fpx";
        ASSERT_EQ(FPX_InitSystem(), FPX_OK);
        ASSERT_EQ(FPX_InitToolkit(0), FPX_OK);
    }
    void TearDown() override {
        FPX_ClearSystem();
        std::remove(path.c_str());
    }
    IStorage *Root(bool create) {
        IStorage *s = nullptr;
        const std::u16string n(path.begin(), path.end());
        const DWORD mode = STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
        if (create) EXPECT_EQ(StgCreateDocfile(n.c_str(), mode | STGM_CREATE, 0, &s), S_OK);
        else EXPECT_EQ(StgOpenStorage(n.c_str(), nullptr, mode, nullptr, 0, &s), S_OK);
        return s;
    }
    static FpxRowLayout Rgb(uint8_t *row, int32_t lineStride) {
        FpxRowLayout l{};
        l.uComponents = 3;
        for (uint32_t c = 0; c < 3; ++c) l.Plane[c] = {FPX_RED + c, 0, 1, 1, 3, lineStride, row + c};
        return l;
    }
    std::string path;
};

TEST_F(FpxLibrary, CreatedRowByRowWrittenIntoAndReadResampled) {
    const uint32_t w = 100, h = 70;
    IStorage *root = Root(true);
    FpxColorSpace cs{};
    cs.uComponents = 3;
    for (uint32_t c = 0; c < 3; ++c) cs.Component[c] = {FPX_RED + c, 0};
    FPXImage *im = nullptr;
    ASSERT_EQ(FPX_CreateImageByStorage(root, 0, w, h, 64, 64, cs, 0, 0, 0, 0, FPX_NONE, &im), FPX_OK);
    std::vector<uint8_t> row(w * 3);
    const FpxRowLayout l = Rgb(row.data(), static_cast<int32_t>(row.size()));
    uint8_t buf[3];
    EXPECT_EQ(FPX_ReadImageRectangle(im, 0, 0, 1, 1, 1, 1, &l), FPX_ERR_ARGUMENT); // nothing to read yet
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w * 3; ++x) row[x] = static_cast<uint8_t>(x + y);
        ASSERT_EQ(FPX_WriteImageLine(im, &l), FPX_OK);
    }
    EXPECT_EQ(FPX_WriteImageLine(im, &l), FPX_ERR_ARGUMENT); // one row too many
    ASSERT_EQ(FPX_CloseImage(im), FPX_OK);
    root->Release();

    root = Root(false);
    uint32_t W, H, mw, mh;
    ASSERT_EQ(FPX_OpenImageByStorage(root, 0, &W, &H, &mw, &mh, &cs, &im), FPX_OK);
    EXPECT_EQ(W, w);
    EXPECT_EQ(H, h);
    EXPECT_EQ(mw, 50u);
    EXPECT_EQ(mh, 35u);
    EXPECT_EQ(FPX_WriteImageLine(im, &l), FPX_ERR_READ_ONLY);
    // a 2 x 2 rectangle at 10, 20 made white
    std::vector<uint8_t> white(2 * 3 * 2, 255);
    const FpxRowLayout wl = Rgb(white.data(), 6);
    EXPECT_EQ(FPX_WriteImageRectangle(im, 10, 20, 12, 22, &wl), FPX_OK);
    EXPECT_EQ(FPX_WriteImageRectangle(im, 99, 0, 101, 1, &wl), FPX_ERR_ARGUMENT);
    ASSERT_EQ(FPX_CloseImage(im), FPX_OK);
    Pixels full;
    ASSERT_EQ(ReadLevel(root, 1, &full), kOk);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w * 3; ++x) {
            const bool inside = y >= 20 && y < 22 && x >= 30 && x < 36;
            ASSERT_EQ(full.data[y * w * 3 + x], inside ? 255 : static_cast<uint8_t>(x + y)) << x << "," << y;
        }

    // a read at half size comes from the stored half resolution; a read of
    // one pixel over 2 x 2 stored ones averages them
    ASSERT_EQ(FPX_OpenImageByStorage(root, 0, &W, &H, &mw, &mh, &cs, &im), FPX_OK);
    Pixels half;
    ASSERT_EQ(ReadLevel(root, 0, &half), kOk);
    std::vector<uint8_t> out(50 * 35 * 3);
    const FpxRowLayout ol = Rgb(out.data(), 150);
    const float right = static_cast<float>(w) / h;
    ASSERT_EQ(FPX_ReadImageRectangle(im, 0, 0, right, 1, 50, 35, &ol), FPX_OK);
    EXPECT_EQ(out, half.data);
    const FpxRowLayout one = Rgb(buf, 3);
    ASSERT_EQ(FPX_ReadImageRectangle(im, 0, 0, 2.0f / h, 2.0f / h, 1, 1, &one), FPX_OK);
    for (int c = 0; c < 3; ++c) {
        const unsigned sum = full.data[c] + full.data[3 + c] + full.data[w * 3 + c] + full.data[w * 3 + 3 + c];
        EXPECT_EQ(buf[c], (sum + 2) / 4);
    }
    EXPECT_EQ(FPX_ReadImageRectangle(im, 1, 0, 0.5f, 1, 1, 1, &one), FPX_ERR_ARGUMENT);
    EXPECT_EQ(FPX_ReadImageRectangle(im, 0, 0, 1, 1, 1, 1, nullptr), FPX_ERR_ARGUMENT);
    ASSERT_EQ(FPX_CloseImage(im), FPX_OK);
    root->Release();
}

TEST_F(FpxLibrary, EntriesRefuseMisuse) {
    FPXImage *im = reinterpret_cast<FPXImage *>(1);
    uint32_t a, b, c, d;
    FpxColorSpace cs{};
    EXPECT_EQ(FPX_OpenImageByStorage(nullptr, 0, &a, &b, &c, &d, &cs, &im), FPX_ERR_ARGUMENT);
    EXPECT_EQ(im, nullptr);
    FPX_ClearSystem();
    IStorage *root = Root(true);
    EXPECT_EQ(FPX_OpenImageByStorage(root, 0, &a, &b, &c, &d, &cs, &im), FPX_ERR_NOT_OPEN);
    FPX_InitToolkit(0);
    // a storage without an image
    EXPECT_EQ(FPX_OpenImageByStorage(root, 0, &a, &b, &c, &d, &cs, &im), FPX_ERR_FAILURE);
    cs.uComponents = 2;
    EXPECT_EQ(FPX_CreateImageByStorage(root, 0, 10, 10, 64, 64, cs, 0, 0, 0, 0, FPX_NONE, &im), FPX_ERR_ARGUMENT);
    cs.uComponents = 1;
    EXPECT_EQ(FPX_CreateImageByStorage(root, 0, 10, 10, 32, 32, cs, 0, 0, 0, 0, FPX_NONE, &im), FPX_ERR_ARGUMENT);
    EXPECT_EQ(FPX_CreateImageByStorage(root, 0, 0, 10, 64, 64, cs, 0, 0, 0, 0, FPX_NONE, &im), FPX_ERR_ARGUMENT);
    EXPECT_EQ(FPX_CloseImage(nullptr), FPX_ERR_ARGUMENT);
    root->Release();
}

} // namespace
