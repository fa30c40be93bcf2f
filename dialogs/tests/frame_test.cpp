// Preview preparation and drawing, and the aspect-fit rule.
#include "dialogs_internal.h"

#include <yx/yxdisplay.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace frame_test {

namespace {

TEST(DialogFrame, AspectFit) {
    struct Case {
        // The box is a square of side box at (10, 20), w x h is the source size and fw x fh the
        // size expected. The smaller scale factor wins: 100 x 50 in 250 scales by 2.5 to 250 x
        // 125. A side that would shrink below one pixel is held at 1, so 1 x 1000 becomes 1 x 250
        // and not 0 x 250.
        int box, w, h, fw, fh;
    };
    const Case cases[] = {
        {250, 1000, 500, 250, 125}, {250, 500, 1000, 125, 250}, {400, 2000, 1000, 400, 200},
        {250, 100, 50, 250, 125},   {250, 1, 1000, 1, 250},     {250, 3000, 2, 250, 1},
    };
    for (const Case &c : cases) {
        const RECT r = yxdlg::AspectFit(RECT{10, 20, 10 + c.box, 20 + c.box}, c.w, c.h);
        // The fitted rectangle keeps the box's top left corner; it is not centred.
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.right - r.left, c.fw) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom - r.top, c.fh) << c.w << "x" << c.h;
    }
}

// Owns the pixel storage of b and releases it on destruction, so tests hand out the address of b
// and do not copy the struct.
struct Bitmap {
    struct_YORL_Bitmap b{};
    Bitmap(int w, int h, int bpp) {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and
        // googletest does not allow that in a constructor.
        EXPECT_EQ(Y_InitBitmap(&b, w, h, bpp), YX_OK);
        EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_MAPPED), YX_OK);
        std::vector<uint8_t> row(b.nBytesPerLine);
        for (int y = 0; y < h; ++y) {
            // Bytes differ from column to column and row to row and wrap at 256: byte 40 of row 0
            // is 280 - 256 = 24. A shifted or wrongly scaled picture therefore shows up in a pixel
            // comparison.
            for (int x = 0; x < b.nBytesPerLine; ++x) row[x] = uint8_t(x * 7 + y * 3);
            Y_PutBitmapRow(&b, row.data(), y, b.nBytesPerLine);
        }
    }
    ~Bitmap() { Y_FreeBitmap(&b); }
};

TEST(DialogFrame, PreviewPreparation) {
    struct Case {
        int w, h, box;
        // Whether a picture smaller than the box is enlarged: 100 x 50 in 250 stays as it is with
        // false and becomes 250 x 125 with true.
        bool always;
        int pw, ph;
    };
    const Case cases[] = {
        {1000, 500, 250, false, 250, 125}, {500, 1000, 250, false, 125, 250}, {2000, 1000, 400, true, 400, 200},
        {100, 50, 250, false, 100, 50},    {100, 50, 250, true, 250, 125},    {1, 1000, 250, false, 1, 250},
        {3000, 2, 250, true, 250, 1},
    };
    for (const Case &c : cases) {
        Bitmap src(c.w, c.h, 24);
        struct_YORL_Bitmap prev{};
        // Fatal on failure, since the size checks below and the free have no meaning without a
        // prepared preview. The preview belongs to the caller, who frees it.
        ASSERT_EQ(yxdlg::PreparePreview(&src.b, &prev, c.box, c.always), YX_OK) << c.w << "x" << c.h;
        EXPECT_EQ(prev.nWidth, c.pw);
        EXPECT_EQ(prev.nHeight, c.ph);
        EXPECT_EQ(src.b.nWidth, c.w); // the caller's bitmap is left alone
        Y_FreeBitmap(&prev);
    }
    struct_YORL_Bitmap empty{}, prev{};
    // A source without pixels must fail and leave the target without storage, so the caller has
    // nothing to free.
    EXPECT_NE(yxdlg::PreparePreview(&empty, &prev, 250, true), YX_OK);
    EXPECT_FALSE(prev.uFlags & BITMAP_ALLOCATED);
}

// The image area equals painting the bitmap into that rectangle directly,
// inside a gray 128 surround with a black frame.
TEST(DialogFrame, PreviewDrawing) {
    Bitmap bmp(120, 60, 24);
    const int W = 180, H = 100;
    HDC screen = GetDC(nullptr);
    // Draws on a fresh surface, through DrawPreview or through a plain paint into the expected
    // rectangle, and reads the pixels back into px.
    auto draw = [&](bool viaPreview, std::vector<uint8_t> &px) {
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP surf = CreateCompatibleBitmap(screen, W, H);
        HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(surf));
        const RECT item{0, 0, W, H};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        // White is neither the frame nor the surround colour, so a spot that DrawPreview leaves
        // unpainted fails the checks below.
        FillRect(mem, &item, white);
        DeleteObject(reinterpret_cast<HGDIOBJ>(white));
        if (viaPreview) {
            EXPECT_EQ(yxdlg::DrawPreview(mem, item, &bmp.b), YX_OK);
        } else {
            const RECT fit{4, 4, 180 - 4, 90 - 4}; // 2:1 in 180 x 100 is 180 x 90, less 4 a side
            EXPECT_EQ(Y_PaintDC(mem, &bmp.b, nullptr, nullptr, &fit, nullptr, SRCCOPY), YX_OK);
        }
        px.assign(size_t(W) * H * 3, 0);
        EXPECT_TRUE(YxTestReadDc(mem, 0, 0, W, H, px.data()));
        // The surface has to be deselected first, because GDI does not delete a bitmap that is
        // still selected into a device context.
        SelectObject(mem, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(surf));
        DeleteDC(mem);
    };
    std::vector<uint8_t> a, b;
    draw(true, a);
    draw(false, b);
    ReleaseDC(nullptr, screen);
    auto at = [&](const std::vector<uint8_t> &p, int x, int y) {
        const uint8_t *q = &p[(size_t(y) * W + x) * 3];
        return (q[0] << 16) | (q[1] << 8) | q[2];
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Same bounds as the fit rectangle, with right and bottom exclusive. The picture sits
            // at the top, so the gray strip below it covers rows 86 to 98 while the other three
            // sides have 3 gray pixels inside the frame.
            const bool inImage = x >= 4 && x < 176 && y >= 4 && y < 86;
            const bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
            if (inImage)
                ASSERT_EQ(at(a, x, y), at(b, x, y)) << x << "," << y;
            else if (border)
                ASSERT_EQ(at(a, x, y), 0) << x << "," << y;
            else
                ASSERT_EQ(at(a, x, y), 0x808080) << x << "," << y;
        }
}

// Serves as a recognisable address; the test compares the pointer and not the result.
int Progress(int, void *) { return 1; }

// The status callback and the three paint values are neutral inside a
// dialog and back as they were afterwards, whichever way the dialog ends.
TEST(DialogFrame, CallGuardSavesAndRestores) {
    Bitmap bmp(8, 8, 24);
    int userData = 0;
    Y_SetStatusCallBack(&Progress, &userData);
    ASSERT_EQ(Y_SetPaintGamma(&bmp.b, 250), YX_OK);
    ASSERT_EQ(Y_SetPaintContrast(&bmp.b, -40), YX_OK);
    ASSERT_EQ(Y_SetPaintIntensity(&bmp.b, 30), YX_OK);
    // One pass per exit path. The guard lives in a lambda so that its destructor has run before
    // the outer values are checked again.
    for (bool early : {false, true}) {
        auto run = [&]() -> int {
            yxdlg::CallGuard guard(&bmp.b);
            // Starts non-null, so a null afterwards proves that the getter wrote it.
            void *ud = &userData;
            EXPECT_EQ(Y_GetStatusCallBack(&ud), nullptr);
            EXPECT_EQ(ud, nullptr);
            EXPECT_EQ(Y_GetPaintGamma(&bmp.b), 100);
            EXPECT_EQ(Y_GetPaintContrast(&bmp.b), 0);
            EXPECT_EQ(Y_GetPaintIntensity(&bmp.b), 0);
            if (early) return YX_ERR_BITMAP;
            return YX_OK;
        };
        run();
        void *ud = nullptr;
        EXPECT_EQ(Y_GetStatusCallBack(&ud), &Progress);
        EXPECT_EQ(ud, &userData);
        EXPECT_EQ(Y_GetPaintGamma(&bmp.b), 250);
        EXPECT_EQ(Y_GetPaintContrast(&bmp.b), -40);
        EXPECT_EQ(Y_GetPaintIntensity(&bmp.b), 30);
    }
    {
        // Without a bitmap there are no paint values to save, but the callback is still cleared
        // for the life of the guard.
        yxdlg::CallGuard noBitmap(nullptr);
        EXPECT_EQ(Y_GetStatusCallBack(nullptr), nullptr);
    }
    EXPECT_EQ(Y_GetStatusCallBack(nullptr), &Progress);
    // The callback data points to a local of this test and must not stay registered after it
    // returns.
    Y_SetStatusCallBack(nullptr, nullptr);
}

TEST(DialogFrame, FileHelpersLeaveTheCurrentDirectory) {
    char before[300], after[300];
    ASSERT_TRUE(yxdlg::CurrentDirectory(before, sizeof before));
    EXPECT_TRUE(yxdlg::IsDirectory("/"));
    EXPECT_FALSE(yxdlg::IsDirectory("/no/such/dir"));
    // An existing path that is a file, so the helper has to look at the kind of entry and not only
    // at its existence.
    EXPECT_FALSE(yxdlg::IsDirectory(YX_SOURCE_DIR "/dialogs/texts.txt"));
    EXPECT_TRUE(yxdlg::FileExists(YX_SOURCE_DIR "/dialogs/texts.txt"));
    EXPECT_FALSE(yxdlg::FileExists("/no/such/file"));
    EXPECT_FALSE(yxdlg::IsDirectory(nullptr));
    ASSERT_TRUE(yxdlg::CurrentDirectory(after, sizeof after));
    // Probing a folder by changing into it would show up here if the old directory were not put
    // back.
    EXPECT_STREQ(before, after);
}

} // namespace

} // namespace frame_test
