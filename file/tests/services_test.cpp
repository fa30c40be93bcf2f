// File conversion and thumbnails against ImageMagick; documents and buffer
// compression with the plug-ins this build has.
#include "../../filters/tests/flt_test_util.h"

#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace flttest;

// Returns what the command wrote to standard output; standard error is not captured. A non-zero
// exit or a failed popen adds a non-fatal failure, so the caller carries on with whatever text was
// gathered.
std::string Run(const std::string &cmd) {
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        if (pclose(p) != 0) ADD_FAILURE() << "command failed: " << cmd;
    } else {
        ADD_FAILURE() << "cannot run: " << cmd;
    }
    return out;
}

// Parses the first "width height" pair that identify prints. Output that does not parse leaves 0 x
// 0, which then fails the caller's size comparison.
std::pair<int, int> Identify(const std::string &path) {
    int w = 0, h = 0;
    std::sscanf(Run("identify -format '%w %h' '" + path + "'").c_str(), "%d %d", &w, &h);
    return {w, h};
}

// ImageMagick's reading of a file as 8-bit RGB samples.
Img ReadWithImageMagick(const std::string &path, const std::string &scratch) {
    // The ppm: prefix fixes the output format whatever the scratch name ends in, and -depth 8
    // gives one byte a sample, so the result compares directly with the engine's pixels.
    Sh("convert '" + path + "' -auto-orient -depth 8 'ppm:" + scratch + "'");
    Img img;
    // EXPECT rather than ASSERT: gtest's fatal assertions need a function returning void, and this
    // one returns the image.
    EXPECT_TRUE(ReadPnm(scratch, img));
    return img;
}

class Services : public ::testing::Test {
  protected:
    void SetUp() override { dir = TempDir("services"); }
    std::string dir;
};

TEST_F(Services, ConvertedFilesReadPixelExactInImageMagick) {
    const std::string src = dir + "/src.ppm";
    // The odd size matters: 61 pixels of 24 bits are 183 bytes, which a BMP row pads to 184, so a
    // slip in the row stride shows up as shifted pixels.
    Sh("convert -size 61x37 gradient:'#ff2000'-'#00c0ff' -depth 8 '" + src + "'");
    Img source;
    ASSERT_TRUE(ReadPnm(src, source));

    struct Case {
        int format, bits, w, h;
        const char *ext; // ImageMagick knows some formats by the name only
    };
    const Case cases[] = {
        {FILE_BMP, 24, 0, 0, "bmp"},   // width 0 keeps the loaded size
        {FILE_BMP, 24, 61, 37, "bmp"}, // the loaded size: no resize
        {FILE_BMP, 24, 30, 20, "bmp"}, {FILE_BMP, 8, 0, 0, "bmp"}, {FILE_PPM_BINARY, 0, 90, 15, "ppm"},
        {FILE_TGA, 24, 0, 0, "tga"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.bits) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        // The name carries format, bits and width but not height. The three 24-bit BMP cases stay
        // apart through their widths 0, 61 and 30.
        const std::string out = dir + "/out" + std::to_string(c.format) + "_" + std::to_string(c.bits) + "_" +
                                std::to_string(c.w) + "." + c.ext;
        ASSERT_EQ(Y_FileConvert(src.c_str(), out.c_str(), c.format, c.w, c.h, c.bits, 0, nullptr, nullptr, nullptr),
                  YX_OK);
        // Only a non-zero size other than 61x37 counts as a resize: 0x0 and 61x37 expect 61x37
        // back, while 30x20 and 90x15 expect their own size.
        const bool resized = c.w && c.h && (c.w != 61 || c.h != 37);
        EXPECT_EQ(Identify(out), std::make_pair(resized ? c.w : 61, resized ? c.h : 37));
        const Img magick = ReadWithImageMagick(out, out + ".check.ppm");
        // Only an unresized 24-bit result can equal the source exactly. A palette of 8 bits loses
        // colours and a resize computes new pixels, so those cases compare two readings of the
        // same output instead.
        if (!resized && c.bits != 8) {
            EXPECT_TRUE(SameImage(magick, source));
        } else {
            // what the engine itself reads of its output is what ImageMagick reads
            Img ours;
            ASSERT_EQ(LoadImg(out, ours), YX_OK);
            EXPECT_TRUE(SameImage(magick, ours));
        }
    }
    EXPECT_EQ(Y_FileConvert((dir + "/none").c_str(), (dir + "/x").c_str(), FILE_BMP, 0, 0, 24, 0, nullptr, nullptr,
                            nullptr),
              YX_ERR_OPEN);
    // An unknown format number only has to give a negative status; which one is left open.
    EXPECT_LT(Y_FileConvert(src.c_str(), (dir + "/x").c_str(), 99999, 0, 0, 24, 0, nullptr, nullptr, nullptr), 0);
}

// Initialises bmp before the call, so callers may pass an unset structure. After YX_OK the caller
// releases it with Y_FreeBitmap. A null o is passed through and selects the engine's defaults.
int ThumbnailOf(const std::string &file, struct_YORL_Bitmap &bmp, THUMBOPTIONS *o) {
    Y_InitBitmap(&bmp, 0, 0, 0);
    return Y_CreateThumbnailFromFile(file.c_str(), &bmp, o, nullptr, nullptr, nullptr, nullptr);
}

THUMBOPTIONS FromImage() {
    // Filled by position, so the values must follow the member order of THUMBOPTIONS. The first
    // two are the 80x80 box.
    THUMBOPTIONS o = {80, 80, 0, 0, 1, 0, 0, 0, 0};
    return o;
}

TEST_F(Services, ThumbnailGeometryFollowsImageMagick) {
    // Landscape, portrait, very narrow, exact and smaller-than-box sizes. Rounding is the point of
    // several: 81x80 scales to a height of 79.01, and 7x200 to a width of 2.8. 50x40 is enlarged
    // to 80x64.
    const std::pair<int, int> sizes[] = {{640, 480}, {480, 640}, {333, 100}, {100, 333}, {50, 40},
                                         {81, 80},   {160, 90},  {7, 200},   {80, 80},   {300, 113}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::string src = dir + "/t" + std::to_string(w) + "x" + std::to_string(h) + ".ppm";
        Sh("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " gradient: -depth 8 '" + src + "'");
        const std::string thumb = src + ".thumb.ppm";
        Sh("convert '" + src + "' -thumbnail 80x80 '" + thumb + "'");
        struct_YORL_Bitmap bmp;
        THUMBOPTIONS o = FromImage();
        ASSERT_EQ(ThumbnailOf(src, bmp, &o), YX_OK);
        // Only the dimensions are compared; the two scalers need not produce the same pixels.
        EXPECT_EQ(std::make_pair(bmp.nWidth, bmp.nHeight), Identify(thumb));
        Y_FreeBitmap(&bmp);
    }
}

TEST_F(Services, ThumbnailsOnABoxSizedBackground) {
    struct_YORL_Bitmap src;
    MakeBitmap(src, 640, 480);
    const std::string file24 = dir + "/big.bmp", file8 = dir + "/big8.bmp";
    ASSERT_EQ(Y_SaveBitmap(file24.c_str(), &src, FILE_BMP, 24, 0, nullptr), YX_OK);
    ASSERT_EQ(Y_SaveBitmap(file8.c_str(), &src, FILE_BMP, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&src);

    THUMBOPTIONS o = FromImage();
    struct_YORL_Bitmap bmp;
    ASSERT_EQ(ThumbnailOf(file24, bmp, &o), YX_OK);
    // 640x480 shrinks by 8 to fit the box, which gives 80x60.
    EXPECT_EQ(bmp.nWidth, 80);
    EXPECT_EQ(bmp.nHeight, 60);
    Y_FreeBitmap(&bmp);

    o.bForceSize = 1;
    o.crBackColor = 0x0000FF; // red
    ASSERT_EQ(ThumbnailOf(file24, bmp, &o), YX_OK);
    EXPECT_EQ(bmp.nWidth, 80);
    EXPECT_EQ(bmp.nHeight, 80);
    EXPECT_EQ(bmp.nBitsPerPixel, 24);
    // Going through a binary PPM gives ReadPnm top-down R G B samples, so the check below need not
    // know the row order or padding of the bitmap.
    const std::string shown = dir + "/forced.ppm";
    ASSERT_EQ(Y_SaveBitmap(shown.c_str(), &bmp, FILE_PPM_BINARY, 24, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    Img img;
    ASSERT_TRUE(ReadPnm(shown, img));
    // Three samples a pixel: x 5, y 2 in an 80-wide image starts at (2 * 80 + 5) * 3 = 495.
    auto isRed = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * img.w + x) * 3;
        return img.v[i] == 255 && img.v[i + 1] == 0 && img.v[i + 2] == 0;
    };
    int redRows = 0;
    for (int y = 0; y < 80; ++y) {
        bool all = true;
        for (int x = 0; x < 80; ++x) all = all && isRed(x, y);
        redRows += all;
        // The 60 picture rows are centred in 80, leaving (80 - 60) / 2 = 10 rows on each side: 0-9
        // and 70-79. The total of 20 further proves that no picture row is entirely background.
        if (y < 10 || y >= 70) {
            EXPECT_TRUE(all) << "row " << y;
        }
    }
    EXPECT_EQ(redRows, 20) << "10 rows of background above and below";

    // an 8-bit thumbnail is placed at 24 bits and comes back at 8
    ASSERT_EQ(ThumbnailOf(file8, bmp, &o), YX_OK);
    EXPECT_EQ(bmp.nWidth, 80);
    EXPECT_EQ(bmp.nHeight, 80);
    EXPECT_EQ(bmp.nBitsPerPixel, 8);
    Y_FreeBitmap(&bmp);
}

TEST_F(Services, ThumbnailRefusals) {
    struct_YORL_Bitmap src;
    MakeBitmap(src, 30, 20);
    const std::string file = dir + "/s.bmp";
    ASSERT_EQ(Y_SaveBitmap(file.c_str(), &src, FILE_BMP, 24, 0, nullptr), YX_OK);
    Y_FreeBitmap(&src);
    struct_YORL_Bitmap bmp;
    EXPECT_EQ(ThumbnailOf(file, bmp, nullptr), YX_ERR_NO_STAMP) << "the defaults ask for the stamp";
    EXPECT_EQ(Y_CreateThumbnailFromFile(file.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              YX_ERR_BITMAP);
    // bmp is already initialised here by the ThumbnailOf call above, so the null file name is the
    // only bad argument.
    EXPECT_EQ(Y_CreateThumbnailFromFile(nullptr, &bmp, nullptr, nullptr, nullptr, nullptr, nullptr),
              YX_ERR_PARAMETER);
    // the thread's resolutions come back after the load
    Y_SetWMFResolution(123);
    Y_SetLoadResolution(FILE_FPX, 11, 22);
    THUMBOPTIONS o = FromImage();
    ASSERT_EQ(ThumbnailOf(file, bmp, &o), YX_OK);
    Y_FreeBitmap(&bmp);
    int wmf = 0;
    Y_GetWMFResolution(&wmf);
    EXPECT_EQ(wmf, 123);
    // The settings outlive the test on this thread, so they are put back to 0 for whatever runs
    // next.
    Y_SetWMFResolution(0);
    Y_SetLoadResolution(FILE_FPX, 0, 0);
}

TEST_F(Services, DocumentsGoOnlyToDocumentPlugins) {
    struct_YORL_Bitmap src;
    MakeBitmap(src, 8, 8);
    const std::string file = dir + "/d.bmp";
    ASSERT_EQ(Y_SaveBitmap(file.c_str(), &src, FILE_BMP, 24, 0, nullptr), YX_OK);
    Y_FreeBitmap(&src);
    // Serves only as a non-null document argument; each call below is expected to refuse.
    int document = 0;
    EXPECT_EQ(Y_DocLoadFile(file.c_str(), &document, nullptr), YX_ERR_FORMAT);
    EXPECT_EQ(Y_DocSaveFile((dir + "/d.tif").c_str(), &document, FILE_TIF, nullptr), YX_ERR_NOT_AVAILABLE);
    // the document plug-ins are not in this build
    EXPECT_EQ(Y_DocSaveFile((dir + "/d.txt").c_str(), &document, FILE_ASCII_STANDARD, nullptr), YX_ERR_NOT_AVAILABLE);
    const auto bytes = ReadFile(file);
    EXPECT_EQ(Y_DocLoadMemory(bytes.data(), &document, static_cast<uint32_t>(bytes.size()), nullptr), YX_ERR_FORMAT);
    HGLOBAL h = nullptr;
    uint32_t size = 5;
    EXPECT_EQ(Y_DocSaveMemory(&h, &document, FILE_TIF, &size, nullptr), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(h, nullptr);
    // The same call with a valid handle pointer answers YX_ERR_NOT_AVAILABLE, so this pins that
    // the argument check wins over the missing plug-in.
    EXPECT_EQ(Y_DocSaveMemory(nullptr, &document, FILE_TIF, &size, nullptr), YX_ERR_PARAMETER);
}

// Whether the CMP plug-in in the output folder carries the three entries.
bool CodecCompressesBuffers() {
    void *h = dlopen((std::string(YX_OUT_DIR) + "/yxfcmp.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return false;
    const bool all = dlsym(h, "fltStartCompressBuffer") && dlsym(h, "fltCompressBuffer") &&
                     dlsym(h, "fltEndCompressBuffer");
    dlclose(h);
    return all;
}

// Output callback of the compression: appends each delivered piece to the vector passed as user
// data, so the stream may arrive in any number of calls.
int Collect(struct_YORL_Bitmap *, void *pBuffer, uint32_t uBytes, void *pUser) {
    auto *out = static_cast<std::vector<uint8_t> *>(pUser);
    out->insert(out->end(), static_cast<uint8_t *>(pBuffer), static_cast<uint8_t *>(pBuffer) + uBytes);
    return YX_OK;
}

TEST_F(Services, BufferCompressionThroughTheCodec) {
    struct_YORL_Bitmap rows;
    Y_InitBitmap(&rows, 16, 16, 24);
    rows.nOrder = ORDER_BGR;
    rows.nViewPerspective = TOP_LEFT;
    // One call's input is 8 rows of 16 pixels at 3 bytes, 384 bytes. The 16-row image therefore
    // takes two Y_CompressBuffer calls. output and jpeg are handed over by address and must stay
    // alive until Y_EndCompressBuffer.
    std::vector<uint8_t> input(16 * 48 * 8), output(4096), jpeg;
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 13);
    const int started = Y_StartCompressBuffer(&rows, Collect, static_cast<uint32_t>(input.size()),
                                              static_cast<uint32_t>(output.size()), output.data(), 1, 75, &jpeg,
                                              nullptr);
    // Looks at the plug-in itself rather than at started, so a start that fails although the
    // entries exist is still reported as a failure.
    if (!CodecCompressesBuffers()) {
        // the engine's answer while the codec lacks the entries
        EXPECT_EQ(started, YX_ERR_NOT_AVAILABLE);
        EXPECT_EQ(Y_CompressBuffer(input.data()), YX_ERR_NOT_AVAILABLE);
        EXPECT_EQ(Y_EndCompressBuffer(), YX_ERR_NOT_AVAILABLE);
        return;
    }
    ASSERT_EQ(started, YX_OK);
    EXPECT_EQ(Y_CompressBuffer(input.data()), YX_OK);
    EXPECT_EQ(Y_CompressBuffer(input.data()), YX_OK);
    EXPECT_EQ(Y_EndCompressBuffer(), YX_OK);
    const std::string out = dir + "/buffer.jpg";
    WriteFile(out, jpeg);
    EXPECT_EQ(Identify(out), std::make_pair(16, 16));
}

} // namespace
