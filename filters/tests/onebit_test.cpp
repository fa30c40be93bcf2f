// Every writer of 1-bit pictures, from a gray ramp (dark on the left) and a
// colour one, with the engine's optimised two-colour palette (any two grays,
// not only black and white) and with its fixed black and white: an outside
// reader, where there is one, must see dark on the left and light on the
// right, never a negative.
#include "flt_test_util.h"

using namespace flttest;

namespace {

struct OneBitWriter {
    const char *name;
    int format;
    const char *reader; // command writing a PNM of $F to standard output; null: our own load
    bool page;          // the picture goes onto a page of the format's own size, with margins
};

const OneBitWriter kWriters[] = {
    {"TIFF", FILE_TIF, "tifftopnm", false},
    {"TIFF LZW", FILE_TIFLZW, "tifftopnm", false},
    {"TIFF PackBits", FILE_TIF_PACKBITS, "tifftopnm", false},
    {"TIFF modified Huffman", FILE_CCITT, "tifftopnm", false},
    {"TIFF G3", FILE_CCITT_GROUP3_1DIM, "tifftopnm", false},
    {"TIFF G3 2D", FILE_CCITT_GROUP3_2DIM, "tifftopnm", false},
    {"TIFF G4", FILE_CCITT_GROUP4, "tifftopnm", false},
    {"TIFF JBIG", FILE_TIF_JBIG, nullptr, false},
    {"BMP", FILE_BMP, "bmptopnm", false},
    {"PCX", FILE_PCX, "pcxtoppm", false},
    {"GIF", FILE_GIF, "giftopnm", false},
    {"PBM", FILE_PBM_BINARY, "cat", false},
    {"PBM text", FILE_PBM_ASCII, "cat", false},
    {"JBIG", FILE_JBIG, "jbgtopbm", false},
    {"XBM", FILE_XBM, "xbmtopbm", false},
    {"GEM IMG", FILE_IMG, "gemtopnm", false},
    {"MacPaint", FILE_MAC, "macptopbm", false}, // stretched to the page
    {"Sun raster", FILE_RAS, "rasttopnm", false},
    {"IFF", FILE_IFF_ILBM, "ilbmtoppm", false},
    {"XWD", FILE_XWD11, "xwdtopnm", false},
    {"PSD", FILE_PSD, "convert psd:- ppm:-", false},
    {"WPG", FILE_WPG, "convert wpg:- ppm:-", false},
    {"raw fax G3", FILE_FAX_G3_1D, "g3topbm", false},
    {"MS Paint", FILE_MSP, nullptr, false},
    {"IOCA", FILE_ICA_G3_1D, nullptr, false},
    {"IOCA G4", FILE_ICA_G4, nullptr, false},
    {"bare IOCA G4", FILE_RAWICA_G4, nullptr, false},
    {"YMB", FILE_YORL1BIT, nullptr, false},
    {"cursor", FILE_WIN_CUR, nullptr, false},
    {"AWD", FILE_AWD, nullptr, false},
    {"WinFax", FILE_WFX_G3_1D, nullptr, true},
    {"WinFax G4", FILE_WFX_G4, nullptr, true},
};

// Lightness 0..1 of columns [x0, x1) over all rows of an RGB image.
double Mean(const Img &img, int x0, int x1) {
    double sum = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) sum += img.v[(static_cast<size_t>(y) * img.w + x) * 3 + c];
    return sum / (3.0 * img.h * (x1 - x0) * img.maxval);
}

TEST(OneBitWriters, DarkStaysDarkFromGrayAndColourRamps) {
    const std::string dir = TempDir("onebit");
    // 64 x 16, dark on the left: an 8-bit gray one and a 24-bit colour one
    struct_YORL_Bitmap gray, colour;
    Y_InitBitmap(&gray, 0, 0, 0);
    Y_InitBitmap(&colour, 0, 0, 0);
    ASSERT_EQ(Y_CreateBitmap(&gray, ALLOC_MAPPED, 64, 16, 8, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_CreateBitmap(&colour, ALLOC_MAPPED, 64, 16, 24, ORDER_RGB, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    RGBQUAD ramp[256];
    for (int i = 0; i < 256; ++i) ramp[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    ASSERT_EQ(Y_PutBitmapColors(&gray, 0, 256, ramp), YX_OK);
    uint8_t g[64], c[64 * 3];
    for (int x = 0; x < 64; ++x) {
        g[x] = static_cast<uint8_t>(x * 4 + 2);
        c[3 * x] = static_cast<uint8_t>(x * 4 + 2);       // red
        c[3 * x + 1] = static_cast<uint8_t>(x * 3 + 40); // green
        c[3 * x + 2] = static_cast<uint8_t>(x * 2 + 10); // blue
    }
    for (int y = 0; y < 16; ++y) {
        Y_PutBitmapRow(&gray, g, y, 64);
        Y_PutBitmapRow(&colour, c, y, 64 * 3);
    }
    const struct {
        const char *name;
        struct_YORL_Bitmap *bmp;
        uint32_t flags;
    } sources[] = {{"gray, optimised palette", &gray, SAVE_OPTIMIZED_PALETTE},
                   {"colour, optimised palette", &colour, SAVE_OPTIMIZED_PALETTE},
                   {"gray, fixed palette", &gray, SAVE_FIXED_PALETTE}};
    for (const auto &w : kWriters) {
        for (const auto &s : sources) {
            SCOPED_TRACE(std::string(w.name) + ", " + s.name);
            const std::string f = dir + "/ramp.out", pnm = dir + "/ramp.ppm";
            std::remove(f.c_str());
            ASSERT_EQ(Y_SaveFile(f.c_str(), s.bmp, w.format, 1, 0, s.flags, nullptr, nullptr, nullptr), YX_OK);
            Img img;
            if (w.reader) {
                Sh(std::string(w.reader) + " < " + f + " 2>/dev/null | ppmtoppm > " + pnm);
                ASSERT_TRUE(ReadPnm(pnm, img));
            } else {
                ASSERT_EQ(LoadImg(f, img), YX_OK);
            }
            ASSERT_GE(img.w, 64);
            if (w.page) {
                // a negative page is black around the picture
                EXPECT_GT(Mean(img, 0, img.w), 0.5);
                continue;
            }
            const double left = Mean(img, 0, img.w / 4), right = Mean(img, img.w * 3 / 4, img.w);
            // formats that keep the palette show its two grays, not black and white
            EXPECT_GT(right - left, 0.3) << "left " << left << ", right " << right;
        }
    }
    Y_FreeBitmap(&gray);
    Y_FreeBitmap(&colour);
}

} // namespace
