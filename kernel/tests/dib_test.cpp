// DIB exchange: DIBs out read by netpbm and ImageMagick, DIBs in cut from
// BMP files those tools make, YUV frames made by ffmpeg, and DIBs that lie.
#include "geometry_testkit.h"
#include "pnm_oracle.h"

#include <yx/yxkernel.h>
#include <yxplat_testing.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using geom::Scratch;

// Assembles the value low byte first at any alignment. The top byte is widened to uint32_t before
// the shift, since a byte of 0x80 or more shifted by 24 as an int would reach the sign bit.
uint32_t Rd32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void Wr32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A file that cannot be opened gives an empty vector, so callers notice a failed tool run only
// through the size or content they check afterwards.
std::vector<uint8_t> ReadFile(const std::string &f) {
    std::ifstream in(f, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The handle of a moveable block is not a pointer, so the copy goes through GlobalLock. The caller
// owns the block until a call takes it over.
HGLOBAL ToGlobal(const uint8_t *p, size_t n) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), p, n);
    GlobalUnlock(h);
    return h;
}

// The packed DIB inside a BMP file.
HGLOBAL DibOfBmp(const std::vector<uint8_t> &file) {
    // 54 bytes are the 14-byte file header plus a 40-byte info header, so a larger file holds at
    // least some data behind them.
    EXPECT_GT(file.size(), 54u);
    // The file header's offset to the rows is dropped here, so whoever reads the block must work
    // out where the rows begin from the DIB header alone.
    return ToGlobal(file.data() + 14, file.size() - 14);
}

// A packed DIB written as a BMP file: the 14-byte file header in front.
void WriteBmp(HGLOBAL hDib, const std::string &f) {
    const size_t n = GlobalSize(hDib);
    auto *p = static_cast<const uint8_t *>(GlobalLock(hDib));
    // Offset 32 holds the number of colours used, where 0 means a full table: a 4-bit DIB with 0
    // there has 16 entries. Above 8 bits no table is counted.
    const uint32_t colors = p[14] <= 8 ? (Rd32(p + 32) ? Rd32(p + 32) : 1u << p[14]) : 0;
    BITMAPFILEHEADER fh;
    fh.bfType = 0x4D42;
    fh.bfSize = static_cast<DWORD>(14 + n);
    fh.bfReserved1 = fh.bfReserved2 = 0;
    // The rows follow the file header, the DIB header and the table. An 8-bit DIB with a 40-byte
    // header and 256 colours gives 14 + 40 + 1024 = 1078.
    fh.bfOffBits = 14 + Rd32(p) + colors * 4;
    // The header is placed byte by byte, so the file does not depend on how the compiler lays out
    // or pads the struct.
    uint8_t head[14];
    head[0] = 'B', head[1] = 'M';
    Wr32(head + 2, fh.bfSize);
    Wr32(head + 6, 0);
    Wr32(head + 10, fh.bfOffBits);
    std::ofstream o(f, std::ios::binary);
    o.write(reinterpret_cast<const char *>(head), 14);
    o.write(reinterpret_cast<const char *>(p), static_cast<std::streamsize>(n));
    GlobalUnlock(hDib);
}

// Displayed colour (r, g, b) of a TOP_LEFT or BOTTOM_LEFT bitmap of 1-8, 16
// (5-5-5), 24 or 32 bits.
void Rgb(struct_YORL_Bitmap *b, int x, int y, int out[3]) {
    // The spare byte is for the palette branch, which reads two neighbouring bytes even when the
    // pixel lies in the last byte of the row.
    std::vector<uint8_t> row(b->nBytesPerLine + 1);
    const int lock = Y_LockBitmap(b); // DIBs in global memory are read under a lock
    // Stored row 0 of a BOTTOM_LEFT bitmap is the lowest one, so displayed row 0 of a 13-row
    // bitmap is stored row 12. Callers can then count y from the top for both perspectives.
    Y_GetBitmapRow(b, row.data(), b->nViewPerspective == BOTTOM_LEFT ? b->nHeight - 1 - y : y, b->nBytesPerLine);
    Y_UnlockBitmap(b, lock);
    const int bits = b->nBitsPerPixel;
    if (bits <= 8) {
        RGBQUAD pal[256];
        Y_GetBitmapColors(b, 0, 1 << bits, pal);
        const int o = x * bits; // a bit stream: a pixel may span two bytes
        // Two bytes are joined into 16 bits, the pixel is shifted to the bottom and masked. At 3
        // bits and x = 2 the offset is 6, so the shift is 16 - 3 - 6 = 7 and the pixel takes two
        // bits of the first byte and one of the second.
        const int i = ((row[o / 8] << 8 | row[o / 8 + 1]) >> (16 - bits - o % 8)) & ((1 << bits) - 1);
        out[0] = pal[i].rgbRed, out[1] = pal[i].rgbGreen, out[2] = pal[i].rgbBlue;
    } else if (bits == 16) {
        const int v = row[2 * x] | row[2 * x + 1] << 8;
        // Each 5-bit channel moves to the top of a byte with its low three bits 0, so full
        // intensity is 31 << 3 = 248, not 255. Comparisons with an 8-bit image therefore need a
        // shift of 3.
        out[0] = (v >> 10 & 31) << 3, out[1] = (v >> 5 & 31) << 3, out[2] = (v & 31) << 3;
    } else {
        const uint8_t *p = row.data() + x * bits / 8;
        const bool rgb = b->nOrder == ORDER_RGB;
        // Green is the middle byte in both orders; only red and blue trade places. At 32 bits the
        // fourth byte is ignored.
        out[0] = p[rgb ? 0 : 2], out[1] = p[1], out[2] = p[rgb ? 2 : 0];
    }
}

// Compares a bitmap with a PPM image; nShift drops low bits of the image.
void ExpectSame(struct_YORL_Bitmap *b, const pnm_oracle::Image &im, int nShift = 0) {
    // A fatal check in a helper leaves only the helper. The calling test goes on, so a size
    // mismatch is reported once and no pixel is read outside the smaller picture.
    ASSERT_EQ(b->nWidth, im.width);
    ASSERT_EQ(b->nHeight, im.height);
    // Limits the output for a wholly wrong picture. The limit is tested per pixel, so a last pixel
    // with three bad channels can raise the count from 4 to 7.
    int bad = 0;
    for (int y = 0; y < im.height && bad < 5; ++y)
        for (int x = 0; x < im.width && bad < 5; ++x) {
            int c[3];
            Rgb(b, x, y, c);
            for (int k = 0; k < 3; ++k) {
                // A one-channel image supplies the same sample for red, green and blue. With
                // nShift 3 a sample of 255 becomes 31 << 3 = 248, the value Rgb gives for a full
                // 5-bit channel.
                const int want = static_cast<int>(im.samples[(size_t(y) * im.width + x) * im.channels +
                                                             (im.channels == 3 ? k : 0)]) >> nShift << nShift;
                if (c[k] != want) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << c[k] << " want " << want;
                    ++bad;
                }
            }
        }
}

// Reads a BMP file with both outside readers and compares with the bitmap.
void ExpectReadersAgree(struct_YORL_Bitmap *b, const Scratch &dir, const std::string &bmp, int nShift = 0) {
    // bmptopnm may write a bitmap or gray format depending on the file; ppmtoppm turns either into
    // a PPM with three channels. The exit status tested is that of the last command in the pipe.
    ASSERT_TRUE(pnm_oracle::Run("bmptopnm " + bmp + " 2>/dev/null | ppmtoppm > " + dir.File("netpbm.ppm")));
    ExpectSame(b, pnm_oracle::ReadPnm(dir.File("netpbm.ppm")), nShift);
    ASSERT_TRUE(pnm_oracle::Run("convert " + bmp + " -type TrueColor -depth 8 ppm:" + dir.File("magick.ppm")));
    ExpectSame(b, pnm_oracle::ReadPnm(dir.File("magick.ppm")), nShift);
}

// A noise bitmap of the depth; palette depths get a colourful palette.
void NoiseBitmap(const Scratch &dir, int bits, int w, int h, int vp, struct_YORL_Bitmap *b) {
    // Depths 2 and 3 start from 4-bit noise and 5 to 7 from 8-bit noise; the samples are cut down
    // to the real depth further on.
    const int noiseBits = bits <= 8 ? (bits <= 1 ? 1 : bits <= 4 ? 4 : 8) : bits == 16 ? 8 : bits;
    ASSERT_TRUE(geom::MakeNoise(dir, dir.File("noise.pnm"), noiseBits == 16 ? 8 : noiseBits, w, h, bits));
    geom::Image im = geom::ReadNetpbm(dir.File("noise.pnm"));
    // The noise has more bits than these depths hold, so the samples are masked to valid palette
    // indices: for 6 bits, 255 becomes 63.
    if (bits == 2 || bits == 3 || bits == 5 || bits == 6 || bits == 7)
        for (auto &v : im.s) v &= (1u << bits) - 1;
    ASSERT_EQ(geom::ToBitmap(im, bits == 16 ? 8 : bits, vp, b), YX_OK);
    if (bits <= 8) {
        RGBQUAD pal[256];
        // The three channels run differently, so a swapped channel or a shifted index shows up as
        // a wrong colour. Entry 100 is blue 300 - 256 = 44, green 155 and red 705 - 512 = 193.
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i * 3), BYTE(255 - i), BYTE(i * 7 + 5), 0};
        // Only the first 1 << bits entries are passed on, and nColors is set to the same count so
        // that table and depth agree.
        b->hPalette = Y_CreatePalette(pal, 1 << bits);
        b->nColors = 1 << bits;
    }
}

// ---- DIBs out ---------------------------------------------------------------

TEST(DibOut, EveryDepthReadsBackPixelExact) {
    // dibBits is the depth expected in the header. It differs from bits where DIBs have no such
    // palette depth: 2 bits are widened to 4 and 6 bits to 8.
    struct Case {
        int bits;
        int order;
        int vp;
        int dibBits;
    } cases[] = {
        {1, ORDER_RGB, BOTTOM_LEFT, 1}, {4, ORDER_RGB, TOP_LEFT, 4},   {8, ORDER_RGB, BOTTOM_LEFT, 8},
        {2, ORDER_RGB, TOP_LEFT, 4},    {6, ORDER_RGB, BOTTOM_LEFT, 8}, {24, ORDER_BGR, BOTTOM_LEFT, 24},
        {24, ORDER_RGB, TOP_LEFT, 24},  {32, ORDER_BGR, TOP_LEFT, 32},  {32, ORDER_RGB, BOTTOM_LEFT, 32},
        {24, ORDER_BGR, RIGHT_TOP, 24},
    };
    int n = 0;
    for (const Case &c : cases)
        for (bool change : {false, true}) {
            // Convert runs at even n and change at odd n. As 2 and 3 share no factor, convert goes
            // through kinds 0, 2, 1 and change through 1, 0, 2, over and over.
            const int kind = n++ % 3; // every header kind meets every form
            {
                SCOPED_TRACE(testing::Message() << c.bits << " bits order " << c.order << " vp " << c.vp << " kind "
                                                << kind << (change ? " change" : " convert"));
                Scratch dir;
                struct_YORL_Bitmap b;
                // A width of 21 makes row padding matter: 24-bit rows hold 63 bytes and are stored
                // in 64, 1-bit rows need 3 bytes and are stored in 4. The RIGHT_TOP case is built
                // as TOP_LEFT and relabelled below.
                NoiseBitmap(dir, c.bits, 21, 13, c.vp == RIGHT_TOP ? TOP_LEFT : c.vp, &b);
                b.nOrder = c.order;
                if (c.vp == RIGHT_TOP) b.nViewPerspective = RIGHT_TOP; // stored rows are now columns
                // the expected picture: a copy in TOP_LEFT
                struct_YORL_Bitmap shown;
                // The copy must be made before the export, because the change form takes the
                // memory of b and leaves no pixels to compare with.
                ASSERT_EQ(Y_IntChangeBitmapViewPerspective(&shown, &b, TOP_LEFT, 7), YX_OK);
                HGLOBAL h = change ? Y_ChangeToDIB2(&b, kind) : Y_ConvertToDIB2(&b, kind);
                ASSERT_NE(h, nullptr);
                const auto *p = static_cast<const uint8_t *>(GlobalLock(h));
                // The header kind decides the size field: 0 gives the 40-byte info header, 1 the
                // 108-byte V4 header and 2 the 124-byte V5 header.
                EXPECT_EQ(Rd32(p), kind == 1 ? 108u : kind == 2 ? 124u : 40u);
                EXPECT_EQ(p[14], c.dibBits);
                // A positive height means rows stored from the bottom up, which is expected here
                // whatever perspective the bitmap had.
                EXPECT_GT(static_cast<int32_t>(Rd32(p + 8)), 0);
                // 150 dots per inch as dots per metre, rounded to nearest by adding half the
                // divisor: 1500127 / 254 = 5906, where the exact value is about 5905.5.
                EXPECT_EQ(Rd32(p + 24), (150u * 10000 + 127) / 254);
                if (kind == 2) {
                    EXPECT_EQ(Rd32(p + 56), 0x73524742u);
                }
                GlobalUnlock(h);
                WriteBmp(h, dir.File("out.bmp"));
                ExpectReadersAgree(&shown, dir, dir.File("out.bmp"));
                // Shows who owns the pixels: after convert the bitmap still has its memory, after
                // change the DIB has it. Y_FreeBitmap and GlobalFree below can then both run
                // without freeing a block twice.
                EXPECT_EQ(b.uFlags & BITMAP_ALLOCATED, change ? 0u : BITMAP_ALLOCATED);
                Y_FreeDuplicateBitmap(&shown, 7);
                Y_FreeBitmap(&b);
                GlobalFree(h);
            }
        }
}

TEST(DibOut, DeepAndGrayBitmapsBecomeTrueColour) {
    Scratch dir;
    ASSERT_TRUE(geom::MakeNoise(dir, dir.File("n48.ppm"), 48, 9, 7, 3));
    geom::Image im = geom::ReadNetpbm(dir.File("n48.ppm"));
    struct_YORL_Bitmap b;
    ASSERT_EQ(geom::ToBitmap(im, 48, TOP_LEFT, &b), YX_OK);
    b.nOrder = ORDER_RGB;
    HGLOBAL h = Y_ConvertToDIB(&b);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(static_cast<const uint8_t *>(GlobalLock(h))[14], 24);
    GlobalUnlock(h);
    WriteBmp(h, dir.File("out48.bmp"));
    ASSERT_TRUE(pnm_oracle::Run("bmptopnm " + dir.File("out48.bmp") + " > " + dir.File("back.ppm") + " 2>/dev/null"));
    pnm_oracle::Image back = pnm_oracle::ReadPnm(dir.File("back.ppm"));
    // A 48-bit pixel has 16 bits per channel and the DIB keeps the high byte, so 0xABCD must come
    // back as 0xAB. It is cut, not rounded.
    for (size_t i = 0; i < back.samples.size(); ++i) ASSERT_EQ(back.samples[i], im.s[i] >> 8) << i;
    GlobalFree(h);
    Y_FreeBitmap(&b);

    // 16-bit gray: the high byte as gray, in a 24-bit DIB
    ASSERT_TRUE(geom::MakeNoise(dir, dir.File("n16.pgm"), 16, 9, 7, 4));
    geom::Image g = geom::ReadNetpbm(dir.File("n16.pgm"));
    ASSERT_EQ(geom::ToBitmap(g, 16, BOTTOM_LEFT, &b), YX_OK);
    h = Y_ChangeToDIB(&b);
    ASSERT_NE(h, nullptr);
    WriteBmp(h, dir.File("out16.bmp"));
    ASSERT_TRUE(pnm_oracle::Run("bmptopnm " + dir.File("out16.bmp") + " 2>/dev/null | ppmtoppm > " + dir.File("g.ppm")));
    back = pnm_oracle::ReadPnm(dir.File("g.ppm"));
    // ppmtoppm writes three equal samples for a gray pixel, so gray sample i is found at index 3 *
    // i.
    for (size_t i = 0; i < g.s.size(); ++i) ASSERT_EQ(back.samples[3 * i], g.s[i] >> 8) << i;
    GlobalFree(h);
}

// ---- DIBs in ------------------------------------------------------------------

enum class Form { Convert, Change, Mirror };

// Runs one DIB through the chosen entry point. Change and Mirror take the handle, while Convert
// needs a header pointer and a pointer to the rows, so this helper has to parse the header itself.
int FromDib(struct_YORL_Bitmap *b, HGLOBAL h, Form f) {
    if (f == Form::Change) return Y_ChangeFromDIB(b, h);
    if (f == Form::Mirror) return Y_MirrorFromDIB(b, h);
    const auto *p = static_cast<const uint8_t *>(GlobalLock(h));
    const uint32_t size = Rd32(p);
    // The 12-byte core header has 16-bit width and height fields, which puts its bit count at
    // offset 10 instead of 14.
    const int bits = size == 12 ? p[10] : p[14];
    // A core header has no colours-used field, so its table always has 1 << bits entries. For
    // longer headers a 0 in the field means the same.
    uint32_t colors = bits <= 8 ? (size != 12 && Rd32(p + 32) ? Rd32(p + 32) : 1u << bits) : 0;
    // With a 40-byte header and BI_BITFIELDS, three 4-byte masks lie between header and rows.
    // Longer headers hold the masks inside themselves and add nothing here.
    const uint32_t masks = size == 40 && Rd32(p + 16) == BI_BITFIELDS ? 12 : 0;
    // A 16-bit DIB with masks has its rows at 40 + 12 = 52. Core tables have 3-byte entries,
    // others 4-byte ones. The block stays locked until the call returns because p points into it.
    const int rc = Y_ConvertFromDIB(b, p, p + size + masks + colors * (size == 12 ? 3 : 4));
    GlobalUnlock(h);
    return rc;
}

TEST(DibIn, BmpFilesOfTheOutsideToolsLoadPixelExact) {
    struct Case {
        const char *what;
        std::string make; // from in.ppm (or in.pgm) to in.bmp
        bool gray;
        int shift;      // low bits the format drops
        int expectBits; // of the bitmap
    } cases[] = {
        {"ppmtobmp 1", "pamthreshold -simple in.pgm 2>/dev/null | ppmtobmp -bpp 1", true, 0, 1},
        {"ppmtobmp 4", "pgmnoise -randomseed 3 -maxval 15 13 9 | ppmtobmp -bpp 4", true, 0, 4},
        {"ppmtobmp 8", "ppmtobmp -bpp 8 in.pgm", true, 0, 8},
        {"ppmtobmp 24", "ppmtobmp -bpp 24 in.ppm", false, 0, 24},
        {"ppmtobmp core header", "ppmtobmp -os2 -bpp 24 in.ppm", false, 0, 24},
        {"ImageMagick RLE8", "convert in.ppm -colors 200 -compress RLE bmp3:-", false, 0, 8},
        {"ImageMagick RGB565", "convert in.ppm -define bmp:subtype=RGB565 bmp:-", false, 3, 16},
        {"ImageMagick ARGB8888", "convert in.ppm -alpha on -define bmp:subtype=ARGB8888 bmp:-", false, 0, 32},
    };
    for (const Case &c : cases)
        for (Form f : {Form::Convert, Form::Change, Form::Mirror}) {
            SCOPED_TRACE(testing::Message() << c.what << " form " << int(f));
            Scratch dir;
            // Fixed seeds give the same picture on every run. Three different gray images become
            // red, green and blue, so swapped channels cannot pass. At 13 pixels a 24-bit row has
            // 39 bytes and needs one of padding.
            ASSERT_TRUE(pnm_oracle::Run("cd " + dir.path +
                                        " && pgmnoise -randomseed 5 13 9 > in.pgm && pgmnoise -randomseed 6 13 9 > g.pgm"
                                        " && pgmnoise -randomseed 7 13 9 > b.pgm && rgb3toppm in.pgm g.pgm b.pgm > in.ppm"));
            ASSERT_TRUE(pnm_oracle::Run("cd " + dir.path + " && " + c.make + " > in.bmp"));
            const std::vector<uint8_t> file = ReadFile(dir.File("in.bmp"));
            HGLOBAL h = DibOfBmp(file);
            struct_YORL_Bitmap b;
            ASSERT_EQ(FromDib(&b, h, f), YX_OK);
            EXPECT_EQ(b.nBitsPerPixel, c.expectBits);
            // what the file shows, as the outside reader sees it
            ASSERT_TRUE(pnm_oracle::Run("convert " + dir.File("in.bmp") + " -alpha off -type TrueColor -depth 8 ppm:" +
                            dir.File("shown.ppm")));
            // The RGB565 case uses a shift of 3 for green too: the bitmap is 5-5-5, so the sixth
            // green bit is lost on the way in.
            ExpectSame(&b, pnm_oracle::ReadPnm(dir.File("shown.ppm")), c.shift);
            Y_FreeBitmap(&b);
            // convert copies and mirror shares: the block is still ours to free
            if (f != Form::Change) {
                // GlobalFree returns null on success. The bitmap was freed just before, so this
                // also shows that Y_FreeBitmap left the caller's block alone.
                EXPECT_EQ(GlobalFree(h), nullptr);
            }
        }
}

TEST(DibIn, SpecialCasesOfHeadersAndBitFields) {
    // 5-6-5 white becomes 5-5-5 white; a negative height is top-down
    uint8_t dib[40 + 12 + 4 * 10];
    // The 92 bytes are a 40-byte header, 12 bytes of masks and ten rows of two 16-bit pixels,
    // which fill 4 bytes each and need no padding.
    std::memset(dib, 0, sizeof dib);
    Wr32(dib, 40);
    Wr32(dib + 4, 2);
    Wr32(dib + 8, static_cast<uint32_t>(-10));
    dib[12] = 1, dib[14] = 16;
    Wr32(dib + 16, BI_BITFIELDS);
    Wr32(dib + 40, 0xF800), Wr32(dib + 44, 0x7E0), Wr32(dib + 48, 0x1F);
    dib[52] = 0xFF, dib[53] = 0xFF;         // row 0, pixel 0: white
    dib[54] = 0x1F, dib[55] = 0x00;         // pixel 1: blue
    for (Form f : {Form::Convert, Form::Change, Form::Mirror}) {
        HGLOBAL h = ToGlobal(dib, sizeof dib);
        struct_YORL_Bitmap b;
        ASSERT_EQ(FromDib(&b, h, f), YX_OK);
        // The sign of the height only selects the perspective; nHeight itself is expected to be
        // the positive 10.
        EXPECT_EQ(b.nViewPerspective, TOP_LEFT);
        EXPECT_EQ(b.nHeight, 10);
        uint8_t row[4];
        const int lock = Y_LockBitmap(&b);
        Y_GetBitmapRow(&b, row, 0, 4);
        Y_UnlockBitmap(&b, lock);
        // 0xFFFF in 5-6-5 is red 31, green 63, blue 31. Green halves to 31, and 31 << 10 | 31 << 5
        // | 31 is 0x7FFF. Blue alone keeps its place, so 0x001F stays as it is.
        EXPECT_EQ(row[0] | row[1] << 8, 0x7FFF);
        EXPECT_EQ(row[2] | row[3] << 8, 0x001F);
        Y_FreeBitmap(&b);
        // After Change the block belongs to the bitmap and went with Y_FreeBitmap; freeing it here
        // as well would be a double free.
        if (f != Form::Change) GlobalFree(h);
    }
    // YUY2 of width 20, JPEG without the file engine: not available
    struct {
        const char *code;
        int width, bits;
        int want;
    } unsupported[] = {{"YUY2", 20, 16, YX_ERR_NOT_AVAILABLE}, {"YUY2", 16, 12, YX_ERR_NOT_AVAILABLE},
                       {"MJPG", 16, 24, YX_ERR_NOT_AVAILABLE}, {"XVID", 16, 24, YX_ERR_NOT_AVAILABLE}};
    for (const auto &u : unsupported) {
        // There are 256 bytes behind the header, more than the 160 that a 20 x 4 frame takes at
        // two bytes per pixel, so the block itself is not too short.
        std::vector<uint8_t> d(40 + 16 * 4 * 4, 0);
        Wr32(d.data(), 40);
        Wr32(d.data() + 4, u.width);
        Wr32(d.data() + 8, 4);
        d[12] = 1, d[14] = static_cast<uint8_t>(u.bits);
        std::memcpy(d.data() + 16, u.code, 4);
        Wr32(d.data() + 20, 16 * 4 * 2);
        YORLPROC none = nullptr;
        // The MJPG expectation rests on this: with a loader registered, the DIB would be handed to
        // it instead of being reported as not available.
        EXPECT_NE(Y_GetFilDispatch(&none), YX_OK); // no file engine in this test
        HGLOBAL h = ToGlobal(d.data(), d.size());
        struct_YORL_Bitmap b;
        EXPECT_EQ(Y_ChangeFromDIB(&b, h), u.want) << u.code << " " << u.width;
        // A refused Y_ChangeFromDIB does not take the block, so the caller frees it even for the
        // form that normally transfers ownership.
        GlobalFree(h);
    }
}

// JPEG inside a DIB goes to the file engine's memory loader with the
// data's stated size, 0 bits per pixel, ORDER_BGR and no options.
struct LoaderCall {
    const void *buffer;
    int bits, order;
    uint32_t size;
    void *options, *info;
} g_call;
int FakeLoader(const void *buffer, struct_YORL_Bitmap *b, int bits, int order, uint32_t size, void *options,
               void *info) {
    // The call is recorded before the size is looked at, so the arguments of a failing call can be
    // seen as well.
    g_call = {buffer, bits, order, size, options, info};
    // Gives the test a failure it can trigger through the header alone, by stating a size of 2.
    if (size < 3) return YX_ERR_FORMAT;
    Y_InitBitmap(b, 2, 2, 24);
    return Y_AllocateBitmap(b, ALLOC_MAPPED);
}

TEST(DibIn, JpegGoesThroughTheRegisteredLoader) {
    std::vector<uint8_t> d(40, 0);
    Wr32(d.data(), 40);
    Wr32(d.data() + 4, 2);
    Wr32(d.data() + 8, 2);
    d[12] = 1, d[14] = 24;
    std::memcpy(d.data() + 16, "MJPG", 4);
    // The stated size equals the five bytes appended below, so stating 6 later goes exactly one
    // byte past the data.
    Wr32(d.data() + 20, 5);
    // 3937 dots per metre times 0.0254 is 99.9998, so the bitmap must round to 100 and not cut to
    // 99.
    Wr32(d.data() + 24, 3937); // 100 dpi
    Wr32(d.data() + 28, 3937);
    d.insert(d.end(), {0xFF, 0xD8, 0xFF, 0xD9, 0});
    YORLPROC loader = reinterpret_cast<YORLPROC>(reinterpret_cast<void *>(FakeLoader));
    ASSERT_EQ(Y_SetFilDispatch(&loader), YX_OK);
    HGLOBAL h = ToGlobal(d.data(), d.size());
    struct_YORL_Bitmap b;
    ASSERT_EQ(Y_MirrorFromDIB(&b, h), YX_OK);
    EXPECT_EQ(g_call.size, 5u);
    EXPECT_EQ(g_call.bits, 0);
    EXPECT_EQ(g_call.order, ORDER_BGR);
    EXPECT_EQ(g_call.options, nullptr);
    EXPECT_EQ(b.nViewPerspective, TOP_LEFT);
    EXPECT_EQ(b.nXResolution, 100);
    Y_FreeBitmap(&b);
    // the loader's failure is the result; a stated size past the block is refused
    Wr32(static_cast<uint8_t *>(GlobalLock(h)) + 20, 2);
    GlobalUnlock(h);
    // The mirror form never takes the block, so one handle serves all the calls here while the
    // size field at offset 20 is patched in place.
    EXPECT_EQ(Y_MirrorFromDIB(&b, h), YX_ERR_FORMAT);
    Wr32(static_cast<uint8_t *>(GlobalLock(h)) + 20, 6);
    GlobalUnlock(h);
    EXPECT_EQ(Y_MirrorFromDIB(&b, h), YX_ERR_PARAMETER);
    // The valid size is put back first, so that the last refusal can only come from the missing
    // loader.
    Wr32(static_cast<uint8_t *>(GlobalLock(h)) + 20, 5);
    GlobalUnlock(h);
    YORLPROC none = nullptr;
    // Registering a null pointer removes the loader. The registration is global, and the test of
    // unsupported formats expects to find none.
    Y_SetFilDispatch(&none);
    EXPECT_EQ(Y_MirrorFromDIB(&b, h), YX_ERR_NOT_AVAILABLE);
    GlobalFree(h);
}

// RLE streams: runs and deltas, an early end, and streams that overrun the
// row, the image or the data, against the rows the format defines.
TEST(DibIn, RunLengthStreamsAreClampedToRowImageAndData) {
    struct Case {
        const char *what;
        bool rle4;
        std::vector<uint8_t> data;
        // In the delta case {1, 9} writes one 9, {0, 2, 2, 1} moves two right and one up to x = 3
        // in row 1, and {1, 8} writes there: "000800". Skipped pixels stay 0.
        std::vector<std::string> rows; // from the bottom, one hex digit per pixel
    } cases[] = {
        {"runs, absolute, end of line", false, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 2, 5, 0, 1}, {"111234", "550000", "000000"}},
        {"ends early: later rows stay 0", false, {6, 7}, {"777777", "000000", "000000"}},
        {"delta right and up", false, {1, 9, 0, 2, 2, 1, 1, 8, 0, 1}, {"900000", "000800", "000000"}},
        {"run past the row is cut", false, {200, 4, 0, 0, 1, 2, 0, 1}, {"444444", "200000", "000000"}},
        {"delta past the image ends it", false, {1, 3, 0, 2, 250, 250, 1, 5, 0, 1}, {"300000", "000000", "000000"}},
        {"absolute run past the data", false, {0, 9, 1, 2}, {"120000", "000000", "000000"}},
        {"delta cut by the data", false, {1, 6, 0, 2, 3}, {"600000", "000000", "000000"}},
        {"RLE4 runs and absolute", true, {5, 0x12, 0, 0, 0, 3, 0xAB, 0xC0, 0, 1}, {"12121", "ABC00", "00000"}},
        {"RLE4 odd absolute padding", true, {0, 5, 0x12, 0x34, 0x50, 0, 2, 3, 0, 1}, {"12345", "00000", "00000"}},
    };
    for (const Case &c : cases)
        for (Form f : {Form::Change, Form::Mirror, Form::Convert}) {
            SCOPED_TRACE(testing::Message() << c.what << " form " << int(f));
            // The image size comes from the expected rows, so a new case needs rows of equal
            // length and one string for each image row.
            const int w = static_cast<int>(c.rows[0].size()), h = static_cast<int>(c.rows.size());
            const int colors = c.rle4 ? 16 : 256;
            std::vector<uint8_t> d(40 + colors * 4);
            Wr32(d.data(), 40);
            Wr32(d.data() + 4, w);
            Wr32(d.data() + 8, h);
            d[12] = 1, d[14] = c.rle4 ? 4 : 8;
            Wr32(d.data() + 16, c.rle4 ? BI_RLE4 : BI_RLE8);
            Wr32(d.data() + 20, static_cast<uint32_t>(c.data.size()));
            for (int i = 0; i < colors; ++i) d[40 + 4 * i] = static_cast<uint8_t>(i);
            d.insert(d.end(), c.data.begin(), c.data.end());
            // exactly as long as it says, so that the sanitizer sees any overread
            HGLOBAL hg = ToGlobal(d.data(), d.size());
            struct_YORL_Bitmap b;
            ASSERT_EQ(FromDib(&b, hg, f), YX_OK);
            EXPECT_EQ(b.nViewPerspective, BOTTOM_LEFT);
            // Stored row 0 is the bottom row in BOTTOM_LEFT, the same order as c.rows, so y needs
            // no flip here.
            for (int y = 0; y < h; ++y) {
                std::vector<uint8_t> row(b.nBytesPerLine);
                const int lock = Y_LockBitmap(&b);
                Y_GetBitmapRow(&b, row.data(), y, b.nBytesPerLine);
                Y_UnlockBitmap(&b, lock);
                std::string got;
                for (int x = 0; x < w; ++x) {
                    // At 4 bits the left pixel is the high half of the byte: 0x12 gives 1 for x =
                    // 0 and 2 for x = 1.
                    const int v = c.rle4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15 : row[x];
                    // Only the low four bits are shown, so the pixel values in the 8-bit streams
                    // must stay below 16 to be told apart.
                    got += "0123456789ABCDEF"[v & 15];
                }
                EXPECT_EQ(got, c.rows[y]) << "row " << y;
            }
            Y_FreeBitmap(&b);
            if (f != Form::Change) GlobalFree(hg);
        }
}

// DIBs whose header promises more than the block holds: -13, never a read
// past the block (the blocks are exactly as long as given).
TEST(DibIn, LyingDibsAreRefused) {
    // Builds a bare 40-byte header, everything else 0: uncompressed and with a full colour table.
    // Each case then spoils one thing and uses resize to set how much data really follows.
    auto base = [](int w, int h, int bits) {
        std::vector<uint8_t> d(40, 0);
        Wr32(d.data(), 40);
        Wr32(d.data() + 4, static_cast<uint32_t>(w));
        Wr32(d.data() + 8, static_cast<uint32_t>(h));
        d[12] = 1, d[14] = static_cast<uint8_t>(bits);
        return d;
    };
    struct Case {
        const char *what;
        // "rows missing" holds 300 bytes, one of 100 rows. In "huge colours used" 0x40000000
        // entries of 4 bytes make 2^32, which wraps to 0 in 32 bits, so a size check done in 32
        // bits would let it through.
        std::vector<uint8_t> dib;
        // Sizes that do not fit the block or make no sense give YX_ERR_PARAMETER. A complete block
        // with an unusual plane or bit count gives YX_ERR_NOT_AVAILABLE. The most negative height
        // has no positive counterpart in 32 bits.
        int want;
    } cases[] = {
        {"rows missing", [&] { auto d = base(100, 100, 24); d.resize(40 + 300); return d; }(), YX_ERR_PARAMETER},
        {"table missing", [&] { auto d = base(4, 4, 8); d.resize(40 + 16); return d; }(), YX_ERR_PARAMETER},
        {"huge colours used", [&] { auto d = base(4, 1, 8); Wr32(d.data() + 32, 0x40000000); d.resize(40 + 1024 + 4); return d; }(), YX_ERR_PARAMETER},
        {"header size past the block", [&] { auto d = base(1, 1, 24); Wr32(d.data(), 0xFFFFFFF0u); d.resize(44); return d; }(), YX_ERR_PARAMETER},
        {"header of 20 bytes", [&] { auto d = base(1, 1, 24); Wr32(d.data(), 20); d.resize(44); return d; }(), YX_ERR_PARAMETER},
        {"short block", std::vector<uint8_t>{40, 0, 0}, YX_ERR_PARAMETER},
        {"core header cut", std::vector<uint8_t>{12, 0, 0, 0, 1, 0}, YX_ERR_PARAMETER},
        {"masks missing", [&] { auto d = base(1, 1, 16); Wr32(d.data() + 16, BI_BITFIELDS); d.resize(44); return d; }(), YX_ERR_PARAMETER},
        {"RLE size past the block", [&] { auto d = base(4, 4, 8); Wr32(d.data() + 16, BI_RLE8); Wr32(d.data() + 20, 5000); d.resize(40 + 1024 + 10); return d; }(), YX_ERR_PARAMETER},
        {"YUV frame short", [&] { auto d = base(16, 16, 16); std::memcpy(d.data() + 16, "YUY2", 4); d.resize(40 + 100); return d; }(), YX_ERR_PARAMETER},
        {"width 0", [&] { auto d = base(0, 4, 24); d.resize(200); return d; }(), YX_ERR_PARAMETER},
        {"height most negative", [&] { auto d = base(1, INT32_MIN, 24); d.resize(200); return d; }(), YX_ERR_PARAMETER},
        {"planes 2", [&] { auto d = base(1, 1, 24); d[12] = 2; d.resize(44); return d; }(), YX_ERR_NOT_AVAILABLE},
        {"bit count 7", [&] { auto d = base(1, 1, 7); d.resize(40 + 512 + 4); return d; }(), YX_ERR_NOT_AVAILABLE},
    };
    // Convert is left out because FromDib would read the header itself to find the rows, and a
    // block of 3 bytes has no complete header to read.
    for (const Case &c : cases)
        for (Form f : {Form::Change, Form::Mirror}) {
            HGLOBAL h = ToGlobal(c.dib.data(), c.dib.size());
            struct_YORL_Bitmap b;
            // The flags are checked after a refusal that may come before b is written, so they
            // need a defined starting value.
            std::memset(&b, 0, sizeof b);
            EXPECT_EQ(FromDib(&b, h, f), c.want) << c.what << " form " << int(f);
            EXPECT_EQ(b.uFlags & BITMAP_ALLOCATED, 0u) << c.what;
            GlobalFree(h);
        }
    struct_YORL_Bitmap b;
    EXPECT_EQ(Y_ChangeFromDIB(nullptr, nullptr), YX_ERR_PARAMETER);
    // An arbitrary number that is no memory handle must be refused, not followed as a pointer.
    EXPECT_EQ(Y_ChangeFromDIB(&b, reinterpret_cast<HGLOBAL>(intptr_t(0x1234))), YX_ERR_PARAMETER);
    // a clipboard-style block bounds the pointer form as well
    auto d = base(100, 100, 24);
    // A row of 100 pixels at 24 bits takes 300 bytes, so the block again holds one row of the 100
    // it promises.
    d.resize(40 + 300);
    HGLOBAL h = ToGlobal(d.data(), d.size());
    auto *p = static_cast<uint8_t *>(GlobalLock(h));
    EXPECT_EQ(Y_ConvertFromDIB(&b, p, p + 40), YX_ERR_PARAMETER);
    GlobalUnlock(h);
    GlobalFree(h);
}

// ---- ownership --------------------------------------------------------------

TEST(DibOwnership, MirroredDibIsCopiedOutNeverTaken) {
    Scratch dir;
    ASSERT_TRUE(pnm_oracle::Run("cd " + dir.path + " && pgmnoise -randomseed 9 7 5 > r.pgm && rgb3toppm r.pgm r.pgm r.pgm > in.ppm"
                    " && ppmtobmp -bpp 24 in.ppm > in.bmp 2>/dev/null"));
    const std::vector<uint8_t> file = ReadFile(dir.File("in.bmp"));
    HGLOBAL mine = DibOfBmp(file);
    // A snapshot of the DIB without its file header, compared later to show that neither the
    // mirror nor the export wrote into the caller's block.
    const std::vector<uint8_t> before(file.begin() + 14, file.end());
    struct_YORL_Bitmap b;
    ASSERT_EQ(Y_MirrorFromDIB(&b, mine), YX_OK);
    HGLOBAL out = Y_ChangeToDIB(&b);
    ASSERT_NE(out, nullptr);
    // Change normally hands over the bitmap's own block. A mirrored block belongs to the caller,
    // so here the result has to be a new one.
    EXPECT_NE(out, mine);
    // the caller's block is whole and unchanged, and still the caller's to free
    ASSERT_EQ(GlobalSize(mine), before.size());
    EXPECT_EQ(std::memcmp(GlobalLock(mine), before.data(), before.size()), 0);
    GlobalUnlock(mine);
    WriteBmp(out, dir.File("out.bmp"));
    // cmp decides the result, as the last command of the chain. b.ppm, the picture of the input
    // file, is kept in the directory and serves the later comparisons too.
    ASSERT_TRUE(pnm_oracle::Run("bmptopnm " + dir.File("out.bmp") + " 2>/dev/null | pnmtopnm > " + dir.File("a.ppm") +
                    " && bmptopnm " + dir.File("in.bmp") + " 2>/dev/null > " + dir.File("b.ppm") + " && cmp " +
                    dir.File("a.ppm") + " " + dir.File("b.ppm")));
    EXPECT_EQ(GlobalFree(out), nullptr);
    EXPECT_EQ(GlobalFree(mine), nullptr);

    // mirrored, freed: the DIB stays valid; changed-from: the bitmap owns it
    HGLOBAL again = DibOfBmp(file);
    ASSERT_EQ(Y_MirrorFromDIB(&b, again), YX_OK);
    // Freeing a mirroring bitmap must not free the DIB; the size query and the second use of the
    // same handle below depend on that.
    Y_FreeBitmap(&b);
    EXPECT_EQ(GlobalSize(again), before.size());
    // From here the block moves from the caller to the bitmap and then on to taken, which is why
    // only taken is freed and again is not.
    ASSERT_EQ(Y_ChangeFromDIB(&b, again), YX_OK);
    HGLOBAL taken = Y_ChangeToDIB(&b); // the bitmap's own block is taken over
    ASSERT_NE(taken, nullptr);
    WriteBmp(taken, dir.File("taken.bmp"));
    ASSERT_TRUE(pnm_oracle::Run("bmptopnm " + dir.File("taken.bmp") + " 2>/dev/null | cmp - " + dir.File("b.ppm")));
    GlobalFree(taken);
    // taken over under a larger header: the rows move up inside the grown block
    for (int kind : {2, 1}) {
        // The new block is given to b at once and no other handle to it is kept, so it is released
        // only through grown.
        ASSERT_EQ(Y_ChangeFromDIB(&b, DibOfBmp(file)), YX_OK);
        HGLOBAL grown = Y_ChangeToDIB2(&b, kind);
        ASSERT_NE(grown, nullptr);
        // A row of 7 pixels takes 21 bytes, padded to 24, so five rows and a 40-byte header make
        // 160. The grown block must have exactly 244 bytes for kind 2 and 228 for kind 1.
        EXPECT_EQ(GlobalSize(grown), before.size() - 40 + (kind == 2 ? 124 : 108));
        WriteBmp(grown, dir.File("grown.bmp"));
        ASSERT_TRUE(pnm_oracle::Run("bmptopnm " + dir.File("grown.bmp") + " 2>/dev/null | cmp - " + dir.File("b.ppm")));
        GlobalFree(grown);
    }
}

// ---- YUV frames from ffmpeg ---------------------------------------------------

// A 4:4:4 frame with chroma constant over 16 x 16 blocks and luma noise;
// ffmpeg makes every layout from it and is the oracle of the colours (4:4:4
// to RGB needs no chroma interpolation). Pixels next to a block edge are
// skipped: ffmpeg's chroma filter mixes neighbours there.
TEST(DibYuv, FramesOfFfmpegDecodeWithinTolerance) {
    const int w = 48, h = 32;
    // Three full-size planes follow each other: luma from 0, U from 1536 and V from 3072.
    std::vector<uint8_t> yuv(size_t(w) * h * 3);
    uint32_t seed = 12345;
    // A fixed seed and unsigned wrap-around give the same frame on every run. The upper 16 bits
    // are used, as the low bits of such a generator repeat quickly.
    auto rnd = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
    // The 48 x 32 frame uses only two rows of three blocks. All 36 entries are drawn all the same,
    // so changing the table size would also change the luma that follows.
    int blockU[6][6], blockV[6][6];
    for (auto &r : blockU)
        for (int &u : r) u = 40 + rnd() % 176;
    for (auto &r : blockV)
        for (int &v : r) v = 40 + rnd() % 176;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            yuv[size_t(y) * w + x] = static_cast<uint8_t>(30 + rnd() % 190);
            yuv[size_t(w) * h + size_t(y) * w + x] = static_cast<uint8_t>(blockU[y / 16][x / 16]);
            yuv[2 * size_t(w) * h + size_t(y) * w + x] = static_cast<uint8_t>(blockV[y / 16][x / 16]);
        }
    Scratch dir;
    {
        // The inner scope closes the stream and so writes out its buffer before ffmpeg opens the
        // file.
        std::ofstream o(dir.File("in.yuv"), std::ios::binary);
        o.write(reinterpret_cast<const char *>(yuv.data()), static_cast<std::streamsize>(yuv.size()));
    }
    const std::string in = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv444p -s " + std::to_string(w) + "x" +
                           std::to_string(h) + " -i " + dir.File("in.yuv") +
                           " -sws_flags neighbor+accurate_rnd+full_chroma_int+bitexact";
    struct Case {
        const char *code;
        const char *pixFmt;
        // The bit count the header states. IYUV states 24 for the same yuv420p frame that I420
        // describes with 12, and it must load all the same.
        int bits;
        bool swapPlanes; // planes V before U
        bool fullRange;
        int sub;         // chroma block of the layout, for the edge margin
    } cases[] = {
        {"I420", "yuv420p", 12, false, false, 2}, {"IYUV", "yuv420p", 24, false, false, 2},
        {"YV12", "yuv420p", 12, true, true, 2},   {"YUY2", "yuyv422", 16, false, true, 2},
        {"UYVY", "uyvy422", 16, false, false, 2}, {"YVYU", "yvyu422", 16, false, false, 2},
        {"YVU9", "yuv410p", 9, true, false, 4},
    };
    const int tolerance = 2; // integer arithmetic against ffmpeg's own rounding
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(pnm_oracle::Run(in + " -f rawvideo -pix_fmt " + c.pixFmt + " " + dir.File("frame.raw")));
        // The reference is made from the 4:4:4 source and not from the subsampled frame. Both
        // range settings are full where the layout is expected to decode as full range.
        ASSERT_TRUE(pnm_oracle::Run(in + (c.fullRange ? " -vf scale=in_range=full:out_range=full" : "") +
                        " -f rawvideo -pix_fmt rgb24 " + dir.File("rgb.raw")));
        std::vector<uint8_t> frame = ReadFile(dir.File("frame.raw"));
        const std::vector<uint8_t> rgb = ReadFile(dir.File("rgb.raw"));
        ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
        if (c.swapPlanes) {
            // For yuv420p the frame has 2304 bytes, so each chroma plane has (2304 - 1536) / 2 =
            // 384. For yuv410p each has 96.
            const size_t ysz = size_t(w) * h, csz = (frame.size() - ysz) / 2;
            // U is saved first because the next line copies V over its place. The planes are
            // equally long, so the two copies fill the chroma part exactly.
            std::vector<uint8_t> u(frame.begin() + ysz, frame.begin() + ysz + csz);
            std::copy(frame.begin() + ysz + csz, frame.end(), frame.begin() + ysz);
            std::copy(u.begin(), u.end(), frame.begin() + ysz + csz);
        }
        std::vector<uint8_t> d(40, 0);
        Wr32(d.data(), 40);
        Wr32(d.data() + 4, w);
        Wr32(d.data() + 8, h);
        d[12] = 1, d[14] = static_cast<uint8_t>(c.bits);
        std::memcpy(d.data() + 16, c.code, 4);
        Wr32(d.data() + 20, static_cast<uint32_t>(frame.size()));
        d.insert(d.end(), frame.begin(), frame.end());
        HGLOBAL hg = ToGlobal(d.data(), d.size());
        struct_YORL_Bitmap b;
        ASSERT_EQ(Y_ChangeFromDIB(&b, hg), YX_OK);
        EXPECT_EQ(b.nBitsPerPixel, 24);
        // The header height is positive, yet YUV frames are stored from the top down, so the
        // bitmap is not BOTTOM_LEFT as an RGB DIB with that height would be.
        EXPECT_EQ(b.nViewPerspective, TOP_LEFT);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int mx = x % 16, my = y % 16;
                // Keeps positions 2 to 13 in both directions, which is 12 x 12 pixels in each of
                // the six blocks, 864 in all.
                if (mx < 2 || mx > 13 || my < 2 || my > 13) continue;
                int px[3];
                Rgb(&b, x, y, px);
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(px[k] - rgb[(size_t(y) * w + x) * 3 + k]));
            }
        EXPECT_LE(worst, tolerance);
        // Stores the largest difference under a name such as worst_I420 in the test report, so a
        // drift within the tolerance can still be seen.
        RecordProperty(std::string("worst_") + c.code, worst);
        Y_FreeBitmap(&b);
    }
}

// The packed layouts ffmpeg does not make, against the conversion rules.
TEST(DibYuv, Y211AndY41PPlaceTheirSamples) {
    // 16 pixels wide, one row; full-range conversion of gray (U = V = 128)
    // is the luma itself.
    std::vector<uint8_t> y211, y41p;
    // Four bytes describe four pixels: luma, U, luma, V, each luma covering two pixels. Group 1 is
    // 50, 128, 70, 128 and must show as 50, 50, 70, 70.
    for (int g = 0; g < 4; ++g) y211.insert(y211.end(), {uint8_t(10 + g * 40), 128, uint8_t(30 + g * 40), 128});
    // Twelve bytes describe eight pixels. The first four luma samples alternate with chroma and
    // the last four follow in a row, so a reader that goes on skipping bytes would misplace pixels
    // 4 to 7.
    for (int g = 0; g < 2; ++g)
        y41p.insert(y41p.end(), {128, uint8_t(g * 100 + 1), 128, uint8_t(g * 100 + 2), 128, uint8_t(g * 100 + 3), 128,
                                 uint8_t(g * 100 + 4), uint8_t(g * 100 + 5), uint8_t(g * 100 + 6),
                                 uint8_t(g * 100 + 7), uint8_t(g * 100 + 8)});
    struct {
        const char *code;
        int bits;
        std::vector<uint8_t> data;
        std::vector<int> gray;
    } cases[] = {
        {"Y211", 8, y211, {10, 10, 30, 30, 50, 50, 70, 70, 90, 90, 110, 110, 130, 130, 150, 150}},
        {"Y41P", 12, y41p, {1, 2, 3, 4, 5, 6, 7, 8, 101, 102, 103, 104, 105, 106, 107, 108}},
    };
    for (auto &c : cases) {
        std::vector<uint8_t> d(40, 0);
        Wr32(d.data(), 40);
        Wr32(d.data() + 4, 16);
        Wr32(d.data() + 8, 1);
        d[12] = 1, d[14] = static_cast<uint8_t>(c.bits);
        std::memcpy(d.data() + 16, c.code, 4);
        // The image size field at offset 20 stays 0 here, unlike in the ffmpeg test, so these
        // frames must load without a stated size.
        d.insert(d.end(), c.data.begin(), c.data.end());
        HGLOBAL hg = ToGlobal(d.data(), d.size());
        struct_YORL_Bitmap b;
        ASSERT_EQ(Y_ChangeFromDIB(&b, hg), YX_OK) << c.code;
        for (int x = 0; x < 16; ++x) {
            int px[3];
            Rgb(&b, x, 0, px);
            // (1772 * 128 - 226316) / 1000 = 0 and likewise for green and red
            EXPECT_EQ(px[1], c.gray[x]) << c.code << " x " << x;
        }
        Y_FreeBitmap(&b);
    }
}

} // namespace
