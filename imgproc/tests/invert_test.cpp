// The row engine at every depth through Y_InvertBitmap: files made by netpbm
// and ImageMagick are loaded through the plug-ins, inverted, saved and
// loaded again; their pixels equal pnminvert's or `convert -negate`'s.
#include "imgproc_testkit.h"

#include <functional>

namespace {

using ipt::Bitmap;

// Takes a table of cases, each pairing a source picture with the shell command that makes its
// negative, and checks Y_InvertBitmap against it in both row orders. The fixture makes the sources
// once; the test then loads, adjusts and flips a bitmap, runs the command, inverts, saves, and
// reloads both results at one depth to compare bytes. The command must run after the adjustment,
// because the windowed cases first save their own source from the adjusted bitmap. The result
// files are overwritten in each round.
struct DepthCase {
    const char *name;
    const char *source;  // file made in SetUpTestSuite
    // 0 leaves the depth to the loader; the test then checks it against the number at the start of
    // name.
    int loadBpp;
    int loadOrder;
    const char *oracle;  // shell command writing exp.* from $S (the source) or from src8.pgm
    const char *expected;
    int saveFormat;
    int saveBpp;
    // Both the saved result and the expected file are loaded at this depth, so a 1-bit expected
    // file can be compared with a 24-bit result.
    int compareBpp;
    // Largest difference allowed per byte. A non-zero value also makes the test write src8.pgm, so
    // a case whose command reads that file must not set 0.
    int tolerance;
    // Runs on the freshly loaded bitmap, before the flip and the oracle; empty when the case needs
    // no change.
    std::function<void(struct_YORL_Bitmap *)> tweak;
};

class InvertEveryDepth : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new ipt::ScratchDir;
        const std::string d = dir->path;
        // The command sits in double quotes for the shell and uses single quotes inside. The
        // doubled backslashes leave \n for Python to turn into line ends. PGM stores 16-bit
        // samples high byte first, hence '>u2'.
        const std::string py = std::string(ipt::Python()) + " -c \"import numpy as np; "
                               "a = np.random.default_rng(5).integers(0, 65536, (23, 37)).astype('>u2'); "
                               "open('" + d + "/w16.pgm', 'wb').write(b'P5\\n37 23\\n65535\\n' + a.tobytes())\"";
        // The width of 37 makes packed rows end inside a byte: 37 bits at 1 bit, 148 at 4 bits and
        // 444 at 12 bits. The steps are chained, so the first one to fail stops the rest and fails
        // the run.
        ipt::Run("cd " + d + " && convert -size 37x23 -seed 3 plasma:fractal -depth 8 src.ppm"
                 " && ppmtopgm src.ppm > src.pgm && pamthreshold -simple src.pgm | pamtopnm > src.pbm"
                 " && convert src.ppm -colors 16 -type Palette -compress none BMP3:p4.bmp"
                 " && convert src.ppm -colors 200 -type Palette -compress none BMP3:p8.bmp"
                 " && convert src.ppm -define bmp:subtype=RGB555 BMP:c16.bmp"
                 " && pamdepth 65535 src.ppm > deep.ppm && pamdepth 65535 src.pgm > deep.pgm && " + py);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static ipt::ScratchDir *dir;

    // Pixels in display order (top row first).
    static std::vector<uint8_t> Displayed(struct_YORL_Bitmap *b) {
        std::vector<uint8_t> out;
        // Rounded up to whole bytes without the row padding, whose contents are not part of the
        // picture: 37 pixels at 24 bits are 111 bytes.
        const size_t n = (size_t(b->nWidth) * size_t(b->nBitsPerPixel) + 7) / 8;
        for (int y = 0; y < b->nHeight; ++y) {
            // A bottom-up bitmap stores its last row first, so with 23 rows the top one is stored
            // row 22.
            const int sy = b->nViewPerspective == BOTTOM_LEFT ? b->nHeight - 1 - y : y;
            const auto r = ipt::Row(b, sy);
            out.insert(out.end(), r.begin(), r.begin() + static_cast<long>(n));
        }
        return out;
    }
};
ipt::ScratchDir *InvertEveryDepth::dir = nullptr;

// 8-bit gray with a palette falling from white: same picture, indices reversed.
void MakeFalling(struct_YORL_Bitmap *b) {
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0};
    for (int y = 0; y < b->nHeight; ++y) {
        auto r = ipt::Row(b, y);
        // Level 200 becomes index 55, whose palette entry is 255 - 55 = 200 again. Changing only
        // the rows or only the palette would turn the picture into its negative.
        for (int x = 0; x < b->nWidth; ++x) r[size_t(x)] = uint8_t(255 - r[size_t(x)]);
        ipt::PutRow(b, y, r);
    }
    ASSERT_EQ(Y_PutBitmapColors(b, 0, 256, pal), YX_OK);
    // Confirms that the library sees a falling palette; otherwise this case would only repeat the
    // rising one.
    ASSERT_EQ(Y_IsGrayScaleBitmap(b), GRAY_ORDEREDREVERSE);
}

TEST_F(InvertEveryDepth, PixelsEqualNetpbmAndImageMagick) {
    auto window = [](int low, int high) {
        // Captured by value because low and high are gone by the time the test calls the tweak.
        return [low, high](struct_YORL_Bitmap *b) {
            b->nLowBit = low;
            b->nHighBit = high;
        };
    };
    auto to12 = [](struct_YORL_Bitmap *b) {
        ASSERT_EQ(Y_GrayScaleBitmap(b, 12), YX_OK);
        ASSERT_EQ(b->nBitsPerPixel, 12);
        // Bits 2 to 9 form an 8-bit window: sample 0xABC shows as 0xAF.
        b->nLowBit = 2;
        b->nHighBit = 9;
    };
    const std::vector<DepthCase> cases = {
        {"1 bit", "src.pbm", 0, ORDER_BGR, "pnminvert src.pbm > exp.pbm", "exp.pbm", FILE_PPM_BINARY, 24, 24, 0, {}},
        {"4 bit palette", "p4.bmp", 0, ORDER_BGR, "convert p4.bmp -negate -depth 8 exp.ppm", "exp.ppm",
         FILE_PPM_BINARY, 24, 24, 0, {}},
        {"8 bit palette", "p8.bmp", 0, ORDER_BGR, "convert p8.bmp -negate -depth 8 exp.ppm", "exp.ppm",
         FILE_PPM_BINARY, 24, 24, 0, {}},
        {"8 bit gray rising", "src.pgm", 0, ORDER_BGR, "pnminvert src.pgm > exp.pgm", "exp.pgm", FILE_PPM_BINARY,
         24, 24, 0, {}},
        {"8 bit gray falling", "src.pgm", 0, ORDER_BGR, "pnminvert src.pgm > exp.pgm", "exp.pgm", FILE_PPM_BINARY,
         24, 24, 0, MakeFalling},
        {"12 bit gray, window 2-9", "w16.pgm", 0, ORDER_GRAY, "pnminvert src8.pgm > exp.pgm", "exp.pgm",
         FILE_PGM_BINARY, 8, 24, 1, to12},
        {"16 bit gray, window 4-11", "w16.pgm", 0, ORDER_GRAY, "pnminvert src8.pgm > exp.pgm", "exp.pgm",
         FILE_PGM_BINARY, 8, 24, 1, window(4, 11)},
        {"16 bit gray, whole window", "deep.pgm", 0, ORDER_GRAY, "pnminvert deep.pgm > exp.pgm", "exp.pgm",
         FILE_PGM_BINARY, 16, 48, 0, {}},
        {"16 bit 5-5-5", "c16.bmp", 0, ORDER_BGR, "convert c16.bmp -negate -depth 8 exp.ppm", "exp.ppm",
         FILE_PPM_BINARY, 24, 24, 0, {}},
        {"24 bit", "src.ppm", 24, ORDER_BGR, "pnminvert src.ppm > exp.ppm", "exp.ppm", FILE_PPM_BINARY, 24, 24, 0, {}},
        {"24 bit RGB order", "src.ppm", 24, ORDER_RGB, "pnminvert src.ppm > exp.ppm", "exp.ppm", FILE_PPM_BINARY, 24,
         24, 0, {}},
        {"32 bit", "src.ppm", 32, ORDER_BGR, "pnminvert src.ppm > exp.ppm", "exp.ppm", FILE_PPM_BINARY, 24, 24, 0, {}},
        {"48 bit", "deep.ppm", 48, ORDER_BGR, "pnminvert deep.ppm > exp.ppm", "exp.ppm", FILE_PPM_BINARY, 48, 48, 0,
         {}},
        {"64 bit", "deep.ppm", 64, ORDER_BGR, "pnminvert deep.ppm > exp.ppm", "exp.ppm", FILE_PPM_BINARY, 48, 48, 0,
         {}},
    };
    const std::string d = dir->path;
    for (const auto &c : cases) {
        // The bitmap is loaded afresh for each row order, since inversion changes it in place.
        for (const int vp : {TOP_LEFT, BOTTOM_LEFT}) {
            SCOPED_TRACE(std::string(c.name) + (vp == TOP_LEFT ? ", top-down" : ", bottom-up"));
            Bitmap bmp;
            ASSERT_EQ(ipt::Load(dir->File(c.source), bmp, c.loadBpp, c.loadOrder), YX_OK);
            if (c.tweak) c.tweak(bmp.get());
            // The loader decides how the rows are stored, so the flip is made only when that
            // differs from the order under test.
            if (bmp->nViewPerspective != vp)
                ASSERT_EQ(Y_ChangeBitmapViewPerspective(nullptr, bmp.get(), vp), YX_OK);
            if (c.tolerance) {
                // the windowed picture as our saver shows it is the source of the oracle
                ASSERT_EQ(Y_SaveBitmap(dir->File("src8.pgm").c_str(), bmp.get(), FILE_PGM_BINARY, 8, 0, nullptr),
                          YX_OK);
            }
            // Has to come before the inversion: for the windowed cases it reads the src8.pgm saved
            // just above from the picture not yet inverted.
            ASSERT_TRUE(ipt::Run("cd " + d + " && " + c.oracle));
            const int bpp = bmp->nBitsPerPixel;
            // atoi stops at the first character that isn't a digit, so "16 bit 5-5-5" gives 16. A
            // new case must therefore begin its name with its depth.
            ASSERT_EQ(bpp, std::atoi(c.name));  // the case's depth leads its name
            ASSERT_EQ(Y_InvertBitmap(bmp.get()), YX_OK);
            EXPECT_EQ(bmp->nBitsPerPixel, bpp);
            ASSERT_EQ(Y_SaveBitmap(dir->File("out.pnm").c_str(), bmp.get(), c.saveFormat, c.saveBpp, 0, nullptr),
                      YX_OK);
            Bitmap got, want;
            ASSERT_EQ(ipt::Load(dir->File("out.pnm"), got, c.compareBpp, ORDER_BGR), YX_OK);
            ASSERT_EQ(ipt::Load(dir->File(c.expected), want, c.compareBpp, ORDER_BGR), YX_OK);
            ASSERT_EQ(got->nWidth, want->nWidth);
            ASSERT_EQ(got->nHeight, want->nHeight);
            // Taking both in display order lets files that load with different row orders be
            // compared byte by byte.
            const auto g = Displayed(got.get()), w = Displayed(want.get());
            ASSERT_EQ(g.size(), w.size());
            // Only the largest difference and its place are kept, so a bad case gives one message
            // and not one for each byte.
            int worst = 0;
            size_t at = 0;
            for (size_t i = 0; i < g.size(); ++i) {
                const int diff = std::abs(int(g[i]) - int(w[i]));
                if (diff > worst) {
                    worst = diff;
                    at = i;
                }
            }
            EXPECT_LE(worst, c.tolerance) << "byte " << at << ": " << int(g[at]) << " against " << int(w[at]);
        }
    }
}

} // namespace
