// Raw data plug-in against netpbm's raw readers and ImageMagick's gray: and
// rgb: both ways, and the layout flags of the load-information record.
#include "pattern_util.h"

#include <cstring>

using namespace flttest;

namespace {

// Checks raw loading and saving against outside tools and against bytes written by hand. Since raw
// files say nothing about themselves, a test first fills this shared record through Describe, then
// LoadRaw starts a load during which the engine asks DescribeRaw for it. The record keeps its
// contents until the next Describe, so the description must match the file about to be loaded.
// Read and StoredRows then fetch the pixels, the first in picture order and the second in storage
// order.
_LOADINFO g_info; // what the load-information callback reports

// Hands the engine a copy of the shared record, ignoring the file handle; the result of 1 tells it
// that the record was filled in.
int DescribeRaw(YFILE, _LOADINFO *info, void *) {
    *info = g_info;
    return 1;
}

class Raw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir = new std::string(TempDir("raw")); }
    static void TearDownTestSuite() {
        std::system(("rm -rf '" + *dir + "'").c_str());
        delete dir;
    }
    // The callback belongs to the library, not to the fixture, so the one found here is kept and
    // put back in TearDown for later tests.
    void SetUp() override { previous = Y_SetLoadInfoCallback(DescribeRaw, nullptr); }
    void TearDown() override { Y_SetLoadInfoCallback(previous, nullptr); }
    static std::string *dir;
    LOADINFOCALLBACK previous = nullptr;
    std::string Path(const std::string &n) const { return *dir + "/" + n; }

    // Fills the shared record for the next load. With grayPalette, index i maps to level i, which
    // lets 8-bit samples pass as gray levels.
    static void Describe(int w, int h, int bits, uint32_t flags, int offset = 0, bool grayPalette = false) {
        // Clears flags, offset and palette left by an earlier description.
        std::memset(&g_info, 0, sizeof(g_info));
        g_info.Format = FILE_RAW;
        g_info.Width = w;
        g_info.Height = h;
        g_info.BitsPerPixel = bits;
        g_info.XResolution = g_info.YResolution = 72;
        g_info.Offset = offset;
        g_info.Flags = flags;
        if (grayPalette) {
            g_info.Flags |= LOADINFO_PALETTE;
            for (int i = 0; i < 256; ++i)
                g_info.rgbQuad[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
        }
    }
    // Loads a raw file as the record describes it.
    static int LoadRaw(const std::string &path, struct_YORL_Bitmap &bmp, int bits = 0, _LOADFILEOPTION *opt = nullptr) {
        struct_file_information fi{};
        fi.Format = FILE_RAW;
        // Marks the format as already given, because raw data has no signature to recognise.
        fi.Flags = FILEINFO_FORMAT_PRESET;
        Y_InitBitmap(&bmp, 0, 0, 0);
        return Y_LoadBitmap(path.c_str(), &bmp, bits, ORDER_RGB, opt, &fi);
    }
    // Top row first, 24-bit samples.
    static Img Read(struct_YORL_Bitmap &bmp) {
        Img img;
        img.w = bmp.nWidth;
        img.h = bmp.nHeight;
        img.channels = 3;
        img.maxval = 255;
        std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
        Y_AccessBitmap(&bmp);
        for (int y = 0; y < img.h; ++y) {
            // In a bottom-left bitmap of 7 rows, picture row 0 is stored row 6.
            Y_GetBitmapRow(&bmp, row.data(), bmp.nViewPerspective == BOTTOM_LEFT ? img.h - 1 - y : y,
                           static_cast<uint32_t>(row.size()));
            for (int x = 0; x < img.w * 3; ++x) img.v.push_back(row[x]);
        }
        Y_ReleaseBitmap(&bmp);
        return img;
    }
    // The samples of an image as raw bytes, top row first, with a header before them.
    static void WriteSamples(const std::string &path, const Img &img, size_t header = 0, bool bgr = false) {
        // The filler before the samples is not zero, so a load that starts too early gives visibly
        // wrong pixels.
        std::vector<uint8_t> b(header, 0x5A);
        for (size_t i = 0; i < img.v.size(); i += img.channels)
            for (int c = 0; c < img.channels; ++c)
                b.push_back(static_cast<uint8_t>(img.v[i + (bgr ? img.channels - 1 - c : c)]));
        WriteFile(path, b);
    }
};
std::string *Raw::dir = nullptr;

TEST_F(Raw, OutsideRawFilesLoadAsTheirReadersSee) {
    const Img gray = PatternImg(19, 7, 1), colour = PatternImg(19, 7, 3);
    struct_YORL_Bitmap bmp;
    Img want, got;
    // gray samples: rawtopgm and ImageMagick's gray: reader agree with us
    WriteSamples(Path("g.raw"), gray);
    Sh("rawtopgm 19 7 " + Path("g.raw") + " > " + Path("g.pgm") + " 2>/dev/null");
    Sh("convert -size 19x7 -depth 8 gray:" + Path("g.raw") + " pgm:" + Path("g_im.pgm"));
    // The palette turns the 8-bit samples into equal red, green and blue when loaded at 24 bits.
    Describe(19, 7, 8, LOADINFO_TOPLEFT, 0, true);
    ASSERT_EQ(LoadRaw(Path("g.raw"), bmp, 24), YX_OK);
    got = Read(bmp);
    Y_FreeBitmap(&bmp);
    ASSERT_TRUE(ReadAnyPnm(Path("g.pgm"), want));
    EXPECT_TRUE(SameImage(got, want)) << "rawtopgm";
    ASSERT_TRUE(ReadAnyPnm(Path("g_im.pgm"), want));
    EXPECT_TRUE(SameImage(got, want)) << "ImageMagick gray:";

    // blue-green-red samples after a 100-byte header, as rawtoppm -headerskip -bgr reads them
    WriteSamples(Path("c.raw"), colour, 100, true);
    Sh("rawtoppm -headerskip 100 -bgr 19 7 " + Path("c.raw") + " > " + Path("c.ppm") + " 2>/dev/null");
    // Without LOADINFO_ORDERRGB the samples count as blue first, and the load, which asks for red
    // first, has to swap them.
    Describe(19, 7, 24, LOADINFO_TOPLEFT, 100);
    ASSERT_EQ(LoadRaw(Path("c.raw"), bmp, 24), YX_OK);
    got = Read(bmp);
    Y_FreeBitmap(&bmp);
    ASSERT_TRUE(ReadAnyPnm(Path("c.ppm"), want));
    EXPECT_TRUE(SameImage(got, want)) << "rawtoppm";
    EXPECT_TRUE(SameImage(got, colour));

    // red-green-blue samples, ImageMagick's rgb: writer
    WritePnm(Path("c.pnm"), colour);
    Sh("convert " + Path("c.pnm") + " -depth 8 rgb:" + Path("c_im.raw"));
    // Here the file is already red first; reading it as blue first would exchange red and blue in
    // the comparison below.
    Describe(19, 7, 24, LOADINFO_TOPLEFT | LOADINFO_ORDERRGB);
    ASSERT_EQ(LoadRaw(Path("c_im.raw"), bmp, 24), YX_OK);
    got = Read(bmp);
    Y_FreeBitmap(&bmp);
    EXPECT_TRUE(SameImage(got, colour)) << "ImageMagick rgb:";
}

TEST_F(Raw, OurRowsReadByOutsideReaders) {
    const Img gray = PatternImg(13, 5, 1), colour = PatternImg(13, 5, 3);
    WritePnm(Path("g.pnm"), gray);
    WritePnm(Path("c.pnm"), colour);
    struct_YORL_Bitmap bmp;
    Img back;
    // an 8-bit gray bitmap stored top row first writes its levels as they are
    ASSERT_EQ(LoadNative(Path("g.pnm"), bmp), YX_OK);
    // Raw saving writes rows in stored order, so the outside readers see an upright picture only
    // if the top row is stored first.
    ASSERT_EQ(bmp.nViewPerspective, TOP_LEFT);
    ASSERT_EQ(Y_SaveBitmap(Path("g_out.raw").c_str(), &bmp, FILE_RAW, 8, 0, nullptr), YX_OK);
    Y_FreeBitmap(&bmp);
    Sh("rawtopgm 13 5 " + Path("g_out.raw") + " > " + Path("g_back.pgm") + " 2>/dev/null");
    ASSERT_TRUE(ReadAnyPnm(Path("g_back.pgm"), back));
    EXPECT_TRUE(SameImage(back, gray)) << "rawtopgm";
    Sh("convert -size 13x5 -depth 8 gray:" + Path("g_out.raw") + " pgm:" + Path("g_im.pgm"));
    ASSERT_TRUE(ReadAnyPnm(Path("g_im.pgm"), back));
    EXPECT_TRUE(SameImage(back, gray)) << "ImageMagick gray:";

    // colour rows keep the bitmap's order: blue-green-red, or red-green-blue
    for (int order : {ORDER_BGR, ORDER_RGB}) {
        SCOPED_TRACE(order);
        struct_YORL_Bitmap c;
        Y_InitBitmap(&c, 0, 0, 0);
        ASSERT_EQ(Y_LoadBitmap(Path("c.pnm").c_str(), &c, 24, order, nullptr, nullptr), YX_OK);
        // The writer takes its colour order from this field, so the rest of the loop would prove
        // nothing if the load had ignored the request.
        ASSERT_EQ(c.nOrder, order);
        const std::string out = Path("c_out.raw");
        ASSERT_EQ(Y_SaveBitmap(out.c_str(), &c, FILE_RAW, 24, 0, nullptr), YX_OK);
        Y_FreeBitmap(&c);
        // The file does not record its colour order, so the reader is told to expect the one just
        // written.
        if (order == ORDER_BGR) {
            Sh("rawtoppm -bgr 13 5 " + out + " > " + Path("c_back.ppm") + " 2>/dev/null");
            ASSERT_TRUE(ReadAnyPnm(Path("c_back.ppm"), back));
        } else {
            Sh("convert -size 13x5 -depth 8 rgb:" + out + " ppm:" + Path("c_back.ppm"));
            ASSERT_TRUE(ReadAnyPnm(Path("c_back.ppm"), back));
        }
        EXPECT_TRUE(SameImage(back, colour));
    }
}

// Returns the rows in the order the bitmap stores them, cut to their pixel bytes, so tests can
// compare packed data without regard to line padding.
std::vector<uint8_t> StoredRows(struct_YORL_Bitmap &bmp) {
    std::vector<uint8_t> all, row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    for (int y = 0; y < bmp.nHeight; ++y) {
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        // 10 pixels at 1 bit keep 2 bytes; the unused low bits of the last byte are kept as they
        // are.
        all.insert(all.end(), row.begin(), row.begin() + (bmp.nWidth * bmp.nBitsPerPixel + 7) / 8);
    }
    Y_ReleaseBitmap(&bmp);
    return all;
}

TEST_F(Raw, LayoutFlags) {
    struct_YORL_Bitmap bmp;
    // a 1-bit image 10 pixels wide: rows of 2 bytes, or 4 with padding
    WriteFile(Path("bits.raw"), {0xC0, 0x40, 0x01, 0x80});
    Describe(10, 2, 1, LOADINFO_TOPLEFT, 0);
    ASSERT_EQ(LoadRaw(Path("bits.raw"), bmp), YX_OK);
    EXPECT_EQ(StoredRows(bmp), (std::vector<uint8_t>{0xC0, 0x40, 0x01, 0x80}));
    Y_FreeBitmap(&bmp);
    WriteFile(Path("pad.raw"), {0xC0, 0x40, 0, 0, 0x01, 0x80, 0, 0});
    Describe(10, 2, 1, LOADINFO_TOPLEFT | LOADINFO_PAD4, 0);
    ASSERT_EQ(LoadRaw(Path("pad.raw"), bmp), YX_OK);
    // Same rows as before, so the two padding bytes of each file row were skipped and not taken as
    // pixels.
    EXPECT_EQ(StoredRows(bmp), (std::vector<uint8_t>{0xC0, 0x40, 0x01, 0x80}));
    // least significant bit first: 0x01 arrives as 0x80
    Describe(10, 2, 1, LOADINFO_TOPLEFT | LOADINFO_PAD4 | LOADINFO_LSB, 0);
    Y_FreeBitmap(&bmp);
    ASSERT_EQ(LoadRaw(Path("pad.raw"), bmp), YX_OK);
    // Bits are mirrored within a byte, and bytes keep their places: 0xC0 becomes 0x03, 0x40
    // becomes 0x02 and 0x80 becomes 0x01.
    EXPECT_EQ(StoredRows(bmp), (std::vector<uint8_t>{0x03, 0x02, 0x80, 0x01}));

    // saving with the bit-reversal and padding options
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    so.Flags |= SAVEFILEOPTION_LSB | SAVEFILEOPTION_PAD4;
    ASSERT_EQ(Y_SaveBitmap(Path("lsb_out.raw").c_str(), &bmp, FILE_RAW, 1, 0, &so), YX_OK);
    Y_FreeBitmap(&bmp);
    // The bitmap still holds the mirrored rows, so mirroring them again on saving restores the
    // bytes of the padded source file.
    EXPECT_EQ(ReadFile(Path("lsb_out.raw")), (std::vector<uint8_t>{0xC0, 0x40, 0, 0, 0x01, 0x80, 0, 0}));

    // IFD offset 100 of the load options plus the record's 28: data from byte 128
    std::vector<uint8_t> b(132, 0xEE);
    // The four pixels end exactly at the end of the file: an offset too small picks up 0xEE, one
    // too large runs out of data.
    for (int i = 0; i < 4; ++i) b[128 + i] = static_cast<uint8_t>(i + 1);
    WriteFile(Path("off.raw"), b);
    Describe(2, 2, 8, LOADINFO_TOPLEFT, 28, true);
    _LOADFILEOPTION lo;
    Y_GetDefaultLoadFileOption(&lo);
    lo.Flags |= LOADFILEOPTION_IFD;
    lo.IFD = 100;
    ASSERT_EQ(LoadRaw(Path("off.raw"), bmp, 0, &lo), YX_OK);
    EXPECT_EQ(StoredRows(bmp), (std::vector<uint8_t>{1, 2, 3, 4}));
    RGBQUAD pal[256];
    ASSERT_EQ(Y_GetBitmapColors(&bmp, 0, 256, pal), YX_OK);
    // Shows that the palette reached the caller's bitmap and not just the rows handed over during
    // the load.
    EXPECT_EQ(pal[200].rgbGreen, 200) << "the record's palette";
    Y_FreeBitmap(&bmp);

    // bottom-left data: the first stored row is the picture's bottom
    WriteFile(Path("bl.raw"), {10, 20});
    // Flags of 0 leave out LOADINFO_TOPLEFT, which makes the first row in the file the lowest one.
    Describe(1, 2, 8, 0, 0, true);
    ASSERT_EQ(LoadRaw(Path("bl.raw"), bmp, 24), YX_OK);
    const Img img = Read(bmp);
    // Samples come in threes, so v[0] belongs to the top pixel, last in the file, and v[3] to the
    // one below it.
    EXPECT_EQ(img.v[0], 20u);
    EXPECT_EQ(img.v[3], 10u);
    Y_FreeBitmap(&bmp);
}

TEST_F(Raw, ShortDataAndFailedWrites) {
    // 59 bytes: a row of 4 pixels takes 12, so five rows miss one byte and six rows miss the whole
    // last row as well.
    WriteFile(Path("short.raw"), std::vector<uint8_t>(3 * 4 * 5 - 1, 7));
    struct_YORL_Bitmap bmp;
    for (int h : {5, 6}) {
        Describe(4, h, 24, LOADINFO_TOPLEFT);
        EXPECT_EQ(LoadRaw(Path("short.raw"), bmp), YX_ERR_READ) << h;
    }
    Describe(4, 1, 24, LOADINFO_TOPLEFT, 1000);
    EXPECT_EQ(LoadRaw(Path("short.raw"), bmp), YX_ERR_READ) << "offset past the end";
    MakeBitmap(bmp, 4, 4);
    {
        // Lives in its own block, so it is gone before the bitmap is freed and the test goes on.
        FailingWrites full;
        EXPECT_EQ(Y_SaveBitmap(Path("full.raw").c_str(), &bmp, FILE_RAW, 24, 0, nullptr), YX_ERR_WRITE);
    }
    Y_FreeBitmap(&bmp);
}

} // namespace
