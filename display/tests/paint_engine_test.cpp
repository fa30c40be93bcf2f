// Painting bitmaps onto device contexts: files of netpbm and ImageMagick
// painted 1:1, view perspectives, clips, dithered and gray paints, buffer
// paints and the resize session.
#include "display_testkit.h"
#include "paint_internal.h"
#include "pnm_oracle.h"

#include <yx/yxfile.h>

#include <cstring>
#include <vector>
#include <random>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace paint_engine_test {

using dtest::Bmp;
using namespace yx::disp;
using pnm_oracle::ScratchDir;

namespace {

// Saves the display mode on construction and puts it back on destruction, so a test that leaves
// early through a failed ASSERT still hands the old mode to the next one. The first argument acts
// as a mask of the bits to change: zero only reads the mode, all ones replaces it whole.
struct ModeGuard {
    uint32_t saved = Y_SetDisplayMode(0, 0);
    ~ModeGuard() { Y_SetDisplayMode(0xFFFFFFFFu, saved); }
    void Set(uint32_t f) const { Y_SetDisplayMode(0xFFFFFFFFu, f); }
};

// A 24-bit DIB-section memory DC filled with one colour, read back as RGB.
struct Surface {
    // The DC, the section and the bitmap that was selected first belong to this object until its
    // destructor; bits points into the section's memory and is valid only as long as bm.
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    int w, h;
    uint8_t *bits = nullptr;
    Surface(int width, int height, uint8_t fill = 0x5A) : w(width), h(height) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        // A negative height makes the section top-down, so the first row in memory is the top row
        // on the surface.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        void *p = nullptr;
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t *>(p);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
        // DIB rows are padded to four bytes: a width of 5 needs 15 bytes and takes (15 + 3) / 4 *
        // 4 = 16. The padding is filled too.
        std::memset(bits, fill, static_cast<size_t>((w * 3 + 3) / 4 * 4) * h);
    }
    ~Surface() {
        // The old bitmap goes back in first, because GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
    // Reads through the DC rather than from bits. The result is packed without row padding, so
    // pixel (x, y) starts at (y * w + x) * 3, red first.
    std::vector<uint8_t> Rgb() const {
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
        EXPECT_TRUE(YxTestReadDc(dc, 0, 0, w, h, v.data()));
        return v;
    }
    // One pixel as 0xRRGGBB, the form in which the tests write their expected colours.
    uint32_t At(int x, int y) const {
        uint8_t p[3];
        YxTestReadDc(dc, x, y, 1, 1, p);
        return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    }
};

// A bitmap with pseudo-random pixels and, at 8 bits or fewer, a palette of
// distinct colours.
void FillRandom(struct_YORL_Bitmap &b, unsigned seed) {
    // The output of mt19937 is fixed by the C++ standard, so a seed gives the same picture in
    // every run and a failure can be repeated.
    std::mt19937 rng(seed);
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < b.nHeight; ++y) {
        // The row has the full stored length, so the padding behind the last pixel is random as
        // well, and a paint that let it show would differ from its reference.
        for (auto &v : row) v = static_cast<uint8_t>(rng());
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    if (b.nBitsPerPixel <= 8) {
        const int n = 1 << b.nBitsPerPixel;
        std::vector<RGBQUAD> pal(static_cast<size_t>(n));
        // The third member is red: 255 - i differs for each i up to 255, which is what keeps the
        // colours distinct. Entry 1, for example, is blue 48, green 94, red 254.
        for (int i = 0; i < n; ++i)
            pal[i] = RGBQUAD{static_cast<BYTE>(i * 37 + 11), static_cast<BYTE>(i * 91 + 3), static_cast<BYTE>(255 - i), 0};
        // At 1 bit the computed pair is replaced by index 0 black and index 1 white.
        if (n == 2) pal[0] = RGBQUAD{0, 0, 0, 0}, pal[1] = RGBQUAD{255, 255, 255, 0};
        Y_PutBitmapColors(&b, 0, n, pal.data());
    }
}

// Shortens Y_PaintDC for the common case. Note the different order: here the destination comes
// first, and the optional arguments are the source rectangle, the source clip and the destination
// clip. A null one sets no limit.
int Paint(HDC dc, struct_YORL_Bitmap &b, RECT dst, const RECT *src = nullptr, const RECT *srcClip = nullptr,
          const RECT *dstClip = nullptr) {
    return Y_PaintDC(dc, &b, src, srcClip, &dst, dstClip, SRCCOPY);
}

} // namespace

// Each call has a single bad argument, so the code returned belongs to it: a missing bitmap or
// missing rows give YX_ERR_BITMAP, a missing destination or device context gives YX_ERR_PARAMETER.
TEST(PaintDC, RefusesBadArguments) {
    Surface s(4, 4);
    Bmp b(4, 4, 24);
    RECT r{0, 0, 4, 4};
    EXPECT_EQ(Y_PaintDC(s.dc, nullptr, nullptr, nullptr, &r, nullptr, SRCCOPY), YX_ERR_BITMAP);
    struct_YORL_Bitmap empty;
    // Only initialised: it has a size and a depth but holds no rows, and is refused just like a
    // null pointer.
    Y_InitBitmap(&empty, 4, 4, 24);
    EXPECT_EQ(Y_PaintDC(s.dc, &empty, nullptr, nullptr, &r, nullptr, SRCCOPY), YX_ERR_BITMAP);
    EXPECT_EQ(Y_PaintDC(s.dc, &b.b, nullptr, nullptr, nullptr, nullptr, SRCCOPY), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PaintDC(nullptr, &b.b, nullptr, nullptr, &r, nullptr, SRCCOPY), YX_ERR_PARAMETER);
    // a device context that is gone: StretchDIBits fails, the paint says so
    HDC gone = CreateCompatibleDC(nullptr);
    // The handle keeps its non-null value after the delete, so this case differs from the null
    // device context above.
    DeleteDC(gone);
    EXPECT_EQ(Y_PaintDC(gone, &b.b, nullptr, nullptr, &r, nullptr, SRCCOPY), YX_ERR_PARAMETER);
    // One row of four 24-bit pixels takes 12 bytes, so the buffer is large enough for the single
    // row that the calls below announce.
    uint8_t row[16] = {};
    EXPECT_EQ(Y_PaintDCBuffer(gone, &b.b, nullptr, nullptr, &r, nullptr, SRCCOPY, row, 0, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_PaintDCBuffer(s.dc, &b.b, nullptr, nullptr, &r, nullptr, SRCCOPY, nullptr, 0, 1), YX_ERR_BITMAP);
    EXPECT_EQ(Y_PaintDCBuffer(s.dc, &b.b, nullptr, nullptr, nullptr, nullptr, SRCCOPY, row, 0, 1), YX_ERR_PARAMETER);
}

// Files of other writers, loaded by our engine, painted 1:1 into a 24-bit
// surface: the pixels netpbm decodes (16-bit samples as their high bytes).
TEST(PaintDC, FilesOfOtherWritersPaintAsNetpbmDecodesThem) {
    ModeGuard mode;
    ScratchDir d;
    const std::string D = d.path;
    // The odd width of 37 leaves a partly used last byte at 1 bit (37 bits in 5 bytes) and row
    // padding in the BMP files (111 bytes of pixels in 112).
    ASSERT_TRUE(pnm_oracle::Run("convert -size 37x23 gradient:'#ff2000-#0040ff' -swirl 120 -depth 8 ppm:" + D + "/src.ppm"));
    ASSERT_TRUE(pnm_oracle::Run("convert -size 37x23 gradient:'#10ff20-#f000c0' -swirl 70 -depth 16 ppm:" + D + "/src16.ppm"));
    struct Case {
        const char *file, *make, *decode;
    };
    // The make command writes the file under test to $OUT; the decode command turns that file back
    // into pixels on standard output with netpbm's tools, independently of the engine.
    const Case cases[] = {
        {"bw.pbm", "ppmtopgm $D/src.ppm | pgmtopbm -threshold > $OUT", "ppmtoppm < $OUT"},
        {"g8.pgm", "ppmtopgm $D/src.ppm > $OUT", "ppmtoppm < $OUT"},
        {"g16.pgm", "ppmtopgm $D/src16.ppm > $OUT", "ppmtoppm < $OUT"},
        {"c24.ppm", "cat $D/src.ppm > $OUT", "ppmtoppm < $OUT"},
        {"c48.ppm", "cat $D/src16.ppm > $OUT", "ppmtoppm < $OUT"},
        {"c32.pam", "convert $D/src.ppm -alpha set -channel A -evaluate set 50% +channel pam:$OUT", "pamtopnm $OUT | ppmtoppm"},
        {"c64.pam", "convert $D/src16.ppm -alpha set -channel A -evaluate set 50% +channel pam:$OUT", "pamtopnm $OUT | ppmtoppm"},
        {"p1.bmp", "pnmquant 2 $D/src.ppm 2>/dev/null | ppmtobmp -bpp 1 > $OUT", "bmptopnm $OUT 2>/dev/null | ppmtoppm"},
        {"p4.bmp", "pnmquant 16 $D/src.ppm 2>/dev/null | ppmtobmp -bpp 4 > $OUT", "bmptopnm $OUT 2>/dev/null | ppmtoppm"},
        {"p8.bmp", "convert $D/src.ppm -colors 200 -type palette -compress none bmp3:$OUT", "bmptopnm $OUT 2>/dev/null | ppmtoppm"},
        {"im24.bmp", "convert $D/src.ppm -type truecolor -compress none bmp3:$OUT", "bmptopnm $OUT 2>/dev/null | ppmtoppm"},
    };
    // Fills in the paths. Every search starts again at the front of the string, so a replacement
    // must not contain the token it replaces, or the loop would not end.
    auto subst = [&](std::string s, const std::string &out) {
        for (size_t p; (p = s.find("$OUT")) != std::string::npos;) s.replace(p, 4, out);
        for (size_t p; (p = s.find("$D")) != std::string::npos;) s.replace(p, 2, D);
        return s;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string file = D + "/" + c.file;
        ASSERT_TRUE(pnm_oracle::Run(subst(c.make, file)));
        ASSERT_TRUE(pnm_oracle::Run(subst(c.decode, file) + " | pamtopnm > " + D + "/ref.pnm"));
        pnm_oracle::Image ref = pnm_oracle::ReadPnm(D + "/ref.pnm");
        struct_YORL_Bitmap b;
        ASSERT_EQ(Y_LoadBitmap(file.c_str(), &b, 0, ORDER_BGRORGRAY, nullptr, nullptr), YX_OK);
        // Paints the same bitmap with and without DISPLAYMODE_INDEXEDPAINT; both ways must give
        // the same pixels. For bitmaps without a palette the flag should make no difference.
        for (bool indexed : {true, false}) {
            SCOPED_TRACE(indexed ? "indexed" : "colours");
            mode.Set(DISPLAYMODE_DEFAULT & (indexed ? ~0u : ~DISPLAYMODE_INDEXEDPAINT));
            // Two spare pixels on each side leave a frame of the fill colour around the picture,
            // which is painted at (2, 2).
            Surface s(ref.width + 4, ref.height + 4);
            // May be null, in which case the paint runs without a selected palette; the selecting,
            // realizing and deleting below all depend on it.
            HPALETTE pal = Y_CreatePaintPalette(s.dc, &b);
            HPALETTE oldPal = pal ? SelectPalette(s.dc, pal, FALSE) : nullptr;
            if (pal) RealizePalette(s.dc);
            ASSERT_EQ(Paint(s.dc, b, RECT{2, 2, 2 + b.nWidth, 2 + b.nHeight}), YX_OK);
            // The previous palette is selected again before this one is deleted. The comma keeps
            // both calls under the one if.
            if (pal) SelectPalette(s.dc, oldPal, FALSE), DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
            int bad = 0;
            for (int y = 0; y < ref.height; ++y)
                for (int x = 0; x < ref.width; ++x) {
                    const uint32_t got = s.At(2 + x, 2 + y);
                    uint32_t want = 0;
                    for (int ch = 0; ch < 3; ++ch) {
                        // A gray reference has one sample per pixel, so the same index serves all
                        // three channels; a colour one is stepped by ch.
                        const size_t i = (size_t(y) * ref.width + x) * ref.channels + (ref.channels == 3 ? ch : 0);
                        // Brings a sample to 8 bits: 0x12FF becomes 0x12 when maxval is over 255,
                        // a 1 becomes 255 when maxval is 1, and other samples are taken as they
                        // are.
                        const uint32_t v = ref.maxval > 255 ? ref.samples[i] >> 8 : ref.maxval == 1 ? ref.samples[i] * 255 : ref.samples[i];
                        want = want << 8 | v;
                    }
                    // The count rises for every wrong pixel, but only the first three are printed;
                    // the total is checked after the loop.
                    if (got != want && bad++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " got " << got << " want " << want;
                }
            EXPECT_EQ(bad, 0);
            EXPECT_EQ(s.At(1, 1), 0x5A5A5Au) << "nothing outside the destination";
        }
        Y_FreeBitmap(&b);
    }
}

// Every view perspective paints the picture that the kernel's turn of the
// same bitmap into view perspective 0 paints, at the same size and scaled.
TEST(PaintDC, ViewPerspectivesPaintTheTurnedPicture) {
    ModeGuard mode;
    for (uint32_t flags : {DISPLAYMODE_DEFAULT, DISPLAYMODE_DEFAULT | DISPLAYMODE_SCALETOGRAY,
                           DISPLAYMODE_DEFAULT | DISPLAYMODE_FAVORBLACK, DISPLAYMODE_DEFAULT | DISPLAYMODE_RESAMPLE})
        for (int bits : {1, 4, 24, 32})
            for (int vp : {0, 1, 2, 3, 4, 5, 7, 8}) {
                // The default mode runs at every depth. The other modes run at one depth each:
                // resampling at 24 bits, scale to gray and favor black at 1 bit.
                if (flags != DISPLAYMODE_DEFAULT && bits != (flags & DISPLAYMODE_RESAMPLE ? 24 : 1)) continue;
                SCOPED_TRACE("bits " + std::to_string(bits) + " vp " + std::to_string(vp) + " flags " + std::to_string(flags));
                mode.Set(flags);
                Bmp b(19, 13, bits);
                b.b.nViewPerspective = vp;
                const bool resample = flags & DISPLAYMODE_RESAMPLE;
                FillRandom(b.b, 7 + bits + vp);
                if (resample) // smooth, so that interpolation phases matter little
                    for (int r = 0; r < 13; ++r) {
                        // 19 pixels take 57 bytes, padded to 60. The ramps stay within a byte: at
                        // most 18 * 12 = 216, 12 * 18 = 216 and (18 + 12) * 7 = 210.
                        uint8_t row[60];
                        for (int c = 0; c < 19; ++c)
                            row[3 * c] = static_cast<uint8_t>(c * 12), row[3 * c + 1] = static_cast<uint8_t>(r * 18),
                            row[3 * c + 2] = static_cast<uint8_t>((c + r) * 7);
                        Y_PutBitmapRow(&b.b, row, r, 60);
                    }
                struct_YORL_Bitmap t;
                // t gets pixels of its own, already turned, so painting it needs no turn and
                // serves as the reference. It is freed at the end of the round.
                ASSERT_EQ(Y_ChangeBitmapViewPerspective(&t, &b.b, TOP_LEFT), YX_OK);
                // Perspectives from 4 up exchange rows and columns, so the 19 x 13 bitmap shows as
                // 13 x 19 and the destinations have to follow.
                const bool turned = vp >= 4;
                const int w = turned ? 13 : 19, h = turned ? 19 : 13;
                // Same size, enlarged and reduced. Unturned that is 19 x 13, 29 x 29 and 9 x 4;
                // the largest turned one, 20 x 41, still fits the 40 x 50 surface.
                for (RECT dst : {RECT{1, 2, 1 + w, 2 + h}, RECT{0, 0, w * 3 / 2 + 1, h * 2 + 3}, RECT{3, 1, 3 + w / 2, 1 + h / 3}}) {
                    Surface a(40, 50), c(40, 50);
                    ASSERT_EQ(Paint(a.dc, b.b, dst), YX_OK);
                    ASSERT_EQ(Paint(c.dc, t, dst), YX_OK);
                    // The width alone decides, since only the first of the three destinations
                    // keeps it.
                    const bool same = dst.right - dst.left == w;
                    if ((flags & DISPLAYMODE_SCALETOGRAY) && !same) {
                        // gray cells of a turned enlargement round their shares
                        // along the stored rows: within one level
                        const auto x = a.Rgb(), y = c.Rgb();
                        int worst = 0;
                        for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(int(x[i]) - int(y[i])));
                        EXPECT_LE(worst, 1) << "to " << dst.right - dst.left << "x" << dst.bottom - dst.top;
                    } else if (!resample || same) {
                        EXPECT_EQ(a.Rgb(), c.Rgb()) << "to " << dst.right - dst.left << "x" << dst.bottom - dst.top;
                    } else {
                        // the resampler's phase follows the stored rows: close, not equal
                        const auto x = a.Rgb(), y = c.Rgb();
                        int64_t diff = 0;
                        for (size_t i = 0; i < x.size(); ++i) diff += std::abs(int(x[i]) - int(y[i]));
                        // The sum is divided by the samples inside the destination only; the fill
                        // around it is equal on both surfaces and adds nothing.
                        EXPECT_LE(double(diff) / ((dst.right - dst.left) * (dst.bottom - dst.top) * 3), 16.0) << "a wrong turn differs by tens";
                    }
                }
                Y_FreeBitmap(&t);
            }
}

// The unclipped paint is the reference: inside the clip the pixels must equal it, so a clip may
// not shift or rescale the picture, and outside it the fill must be untouched.
TEST(PaintDC, ClipsCutThePictureAndNothingElse) {
    Bmp b(30, 20, 24);
    FillRandom(b.b, 3);
    // 45 x 30 for a bitmap of 30 x 20, a factor of 1.5 both ways.
    const RECT dst{2, 3, 47, 33};
    Surface full(50, 40);
    ASSERT_EQ(Paint(full.dc, b.b, dst), YX_OK);
    const auto all = full.Rgb();
    // Counts the samples that differ from the full paint inside keep, or from the 0x5A fill
    // outside it. Right and bottom are exclusive, and an empty keep demands an untouched surface.
    auto expectPart = [&](const Surface &s, const RECT &keep) {
        const auto got = s.Rgb();
        int bad = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) {
                const bool in = x >= keep.left && x < keep.right && y >= keep.top && y < keep.bottom;
                for (int ch = 0; ch < 3; ++ch) {
                    const size_t i = (size_t(y) * 50 + x) * 3 + ch;
                    if ((in ? all[i] : 0x5A) != got[i]) ++bad;
                }
            }
        EXPECT_EQ(bad, 0);
    };
    {
        Surface s(50, 40);
        const RECT dclip{10, 5, 30, 21};
        ASSERT_EQ(Paint(s.dc, b.b, dst, nullptr, nullptr, &dclip), YX_OK);
        expectPart(s, dclip);
    }
    {
        // a source clip of stored columns 10..20 (rows are stored bottom-up)
        Surface s(50, 40);
        const RECT sclip{10, 0, 20, 20};
        ASSERT_EQ(Paint(s.dc, b.b, dst, nullptr, &sclip), YX_OK);
        // Columns 10 and 20 land at 10 * 1.5 = 15 and 20 * 1.5 = 30 from the left edge of the
        // destination at 2. All rows are in the clip, so the height stays whole.
        expectPart(s, RECT{2 + 15, 3, 2 + 30, 33});
    }
    // The first clip lies beyond the 30 columns of the bitmap, the second has no width. Neither is
    // an error: the paint answers YX_OK and draws nothing.
    for (RECT sclip : {RECT{40, 0, 50, 10}, RECT{5, 5, 5, 9}}) {
        Surface s(50, 40);
        EXPECT_EQ(Paint(s.dc, b.b, dst, nullptr, &sclip), YX_OK);
        expectPart(s, RECT{0, 0, 0, 0});
    }
    Surface s(50, 40);
    // Misses both the destination and the surface, with the same outcome as an empty source clip.
    const RECT away{100, 100, 120, 120};
    EXPECT_EQ(Paint(s.dc, b.b, dst, nullptr, nullptr, &away), YX_OK);
    expectPart(s, RECT{0, 0, 0, 0});
}

// A destination far larger than the device: only the part it shows is
// computed, and it is the part a clip to the device paints.
TEST(PaintDC, HugeDestinationsComputeWhatTheDeviceShows) {
    ModeGuard mode;
    for (uint32_t flags : {DISPLAYMODE_DEFAULT, DISPLAYMODE_SCALETOGRAY, DISPLAYMODE_FAVORBLACK}) {
        mode.Set(flags);
        Bmp b(30, 20, flags == DISPLAYMODE_DEFAULT ? 24 : 1);
        FillRandom(b.b, 9);
        // 60000 x 40000 is 2000 times the bitmap each way, and the corner lies off the device:
        // device column 0 is column 1000 of the destination, still inside the first source column.
        const RECT dst{-1000, -700, 59000, 39300};
        Surface s(64, 48), t(64, 48);
        ASSERT_EQ(Paint(s.dc, b.b, dst), YX_OK);
        const RECT clip{0, 0, 64, 48};
        ASSERT_EQ(Paint(t.dc, b.b, dst, nullptr, nullptr, &clip), YX_OK);
        EXPECT_EQ(s.Rgb(), t.Rgb());
    }
}

// A resampled paint past 64K pixels across and eight times what shows is
// painted replicated, so its work follows the device, not the zoom; below
// that it stays resampled.
TEST(PaintDC, ResampledZoomsFarPastTheDeviceReplicate) {
    ModeGuard mode;
    Bmp b(3, 2, 24);
    FillRandom(b.b, 4);
    // Too wide, too high, and both at once: one overlong side is enough to switch to replication.
    for (RECT dst : {RECT{-5, 0, 1 << 24, 48}, RECT{0, -1000000, 64, 1000000}, RECT{0, 0, 1 << 22, 1 << 22}}) {
        Surface resampled(64, 48), replicated(64, 48);
        mode.Set(DISPLAYMODE_DEFAULT | DISPLAYMODE_RESAMPLE);
        ASSERT_EQ(Paint(resampled.dc, b.b, dst), YX_OK);
        mode.Set(DISPLAYMODE_DEFAULT);
        ASSERT_EQ(Paint(replicated.dc, b.b, dst), YX_OK);
        EXPECT_EQ(resampled.Rgb(), replicated.Rgb()) << dst.right << "x" << dst.bottom;
    }
    Surface resampled(64, 48), replicated(64, 48);
    // 600 x 400 is more than eight times the 64 x 48 that show, but far below 64K, so both
    // conditions together decide and this paint must still be interpolated.
    const RECT dst{-100, -100, 500, 300};
    mode.Set(DISPLAYMODE_DEFAULT | DISPLAYMODE_RESAMPLE);
    ASSERT_EQ(Paint(resampled.dc, b.b, dst), YX_OK);
    mode.Set(DISPLAYMODE_DEFAULT);
    ASSERT_EQ(Paint(replicated.dc, b.b, dst), YX_OK);
    EXPECT_NE(resampled.Rgb(), replicated.Rgb());
}

// Rectangles a script left at the 32-bit limits (a view's geometry while a
// file loads into it): the whole paint and the paint of loaded rows answer
// for every perspective, none wrapping a sum (the sanitized build checks it).
TEST(PaintDC, RectanglesAtTheLimitsAnswer) {
    // Written as a subtraction because 0x80000000 does not fit a signed 32-bit literal. From lo to
    // hi is 4294967295, more than a LONG holds.
    const LONG lo = -0x7FFFFFFF - 1, hi = 0x7FFFFFFF;
    // Covers the full range, the same range reversed, one open side, a reversed width, mixed
    // signs, a single pixel at the upper limit and an ordinary rectangle.
    const RECT rects[] = {{lo, lo, hi, hi}, {hi, hi, lo, lo}, {0, 0, hi, hi}, {lo, 0, 0, 20}, {-720, lo, hi, -720},
                          {hi - 1, hi - 1, hi, hi}, {0, 0, 30, 20}};
    for (int vp : {TOP_LEFT, BOTTOM_LEFT, RIGHT_TOP, BOTTOM_RIGHT})
        for (int bits : {1, 8, 24}) {
            Bmp b(30, 20, bits);
            b.b.nViewPerspective = vp;
            FillRandom(b.b, 3);
            std::vector<uint8_t> rows(static_cast<size_t>(b.b.nBytesPerLine) * 4);
            Surface s(64, 48);
            // Every triple of the 7 rectangles, 343 for each bitmap. The results are not compared,
            // since many of the triples have no meaningful picture; what counts is that every call
            // returns.
            for (const RECT &src : rects)
                for (const RECT &dst : rects)
                    for (const RECT &clip : rects) {
                        Y_PaintDC(s.dc, &b.b, &src, &clip, &dst, &clip, SRCCOPY);
                        // The last two arguments are the first row held and the number of rows.
                        // Rows 3 to 6 start inside the picture, and the buffer holds exactly the
                        // four rows announced.
                        Y_PaintDCBuffer(s.dc, &b.b, &src, &clip, &dst, &clip, SRCCOPY, rows.data(), 3, 4);
                        Y_PaintDCBuffer(s.dc, &b.b, &src, nullptr, &dst, nullptr, SRCCOPY, rows.data(), 0, 4);
                        // The end of this band, hi - 1 + 4, is past the largest int, so a plain
                        // sum of first row and count would overflow.
                        Y_PaintDCBuffer(s.dc, &b.b, &src, nullptr, &dst, nullptr, SRCCOPY, rows.data(), hi - 1, 4);
                    }
        }
}

// 1-bit pages held as compressed rows paint as the plain ones.
TEST(PaintDC, CompressedPagesPaintAsPlainOnes) {
    ModeGuard mode;
    // 75 pixels end three bits into the tenth byte, so the random bits behind them must not show
    // up in either paint.
    Bmp b(75, 41, 1);
    FillRandom(b.b, 17);
    struct_YORL_Bitmap c;
    ASSERT_EQ(Y_CopyBitmap(&c, &b.b), YX_OK);
    ASSERT_EQ(Y_ToggleBitmapCompression(&c), YX_OK);
    // Without this check a toggle that did nothing would leave two plain pages, and the comparison
    // below would hold trivially.
    ASSERT_TRUE(c.uFlags & BITMAP_COMPRESSED);
    for (uint32_t flags : {DISPLAYMODE_DEFAULT, DISPLAYMODE_SCALETOGRAY, DISPLAYMODE_FAVORBLACK})
        for (RECT dst : {RECT{0, 0, 75, 41}, RECT{1, 2, 31, 19}, RECT{0, 0, 150, 60}}) {
            mode.Set(flags);
            Surface x(160, 70), y(160, 70);
            ASSERT_EQ(Paint(x.dc, b.b, dst), YX_OK);
            ASSERT_EQ(Paint(y.dc, c, dst), YX_OK);
            EXPECT_EQ(x.Rgb(), y.Rgb()) << flags << " to " << dst.right - dst.left;
        }
    Y_FreeBitmap(&c);
}

TEST(PaintDC, OrderedDitherIsExactAgainstTheMatrix) {
    ModeGuard mode;
    // Sets the test screen to 8 bits. ModeGuard restores the display mode only, so the end of the
    // test sets the screen back to 32 itself.
    YxTestSetScreen(8, 0, 0, nullptr, 0);
    Bmp b(21, 11, 24, ORDER_BGR);
    FillRandom(b.b, 11);
    for (bool netscape : {false, true}) {
        mode.Set(DISPLAYMODE_DEVICEDITHER | DISPLAYMODE_ORDEREDDITHER | (netscape ? DISPLAYMODE_NETSCAPEPALETTE : 0));
        Surface s(30, 20);
        // 21 x 11, the size of the bitmap, so each destination pixel comes from exactly one source
        // pixel and can be computed here.
        const RECT dst{3, 2, 24, 13};
        ASSERT_EQ(Paint(s.dc, b.b, dst), YX_OK);
        std::vector<uint8_t> row(static_cast<size_t>(b.b.nBytesPerLine));
        const RGBQUAD *pal = DitherPalette(8, netscape);
        int bad = 0;
        for (int y = 0; y < 11; ++y) {
            Y_GetBitmapRow(&b.b, row.data(), 10 - y, static_cast<uint32_t>(row.size())); // bottom-up rows
            for (int x = 0; x < 21; ++x) {
                // The matrix phase counts from the corner of the picture, not of the device: the
                // pixel painted at (3, 2) uses entry [0][0].
                const int m = kThresholds[1][y & 7][x & 7];
                // The threshold becomes an offset around zero, scaled to the palette's steps. A
                // threshold of 128 gives 128 / 6 - 21 = 0 and 128 / 8 - 16 = 0, leaving the colour
                // unchanged.
                const int o = netscape ? m / 6 - 21 : m / 8 - 16;
                auto c = [&](int v) { return std::clamp(v + o, 0, 255); };
                const int R = c(row[3 * x + 2]), G = c(row[3 * x + 1]), B = c(row[3 * x]);
                // Either a 6 x 6 x 6 cube in steps of 51 or three bits red, three green and two
                // blue. For (255, 128, 0) that is 36 * 5 + 6 * 2 + 0 = 192 against 224 + 4 * 4 + 0
                // = 240.
                const int idx = netscape ? 36 * (R / 51) + 6 * (G / 51) + B / 51 : (R & 0xE0) + 4 * (G / 32) + B / 64;
                const uint32_t want = uint32_t(pal[idx].rgbRed) << 16 | pal[idx].rgbGreen << 8 | pal[idx].rgbBlue;
                if (s.At(3 + x, 2 + y) != want) ++bad;
            }
        }
        EXPECT_EQ(bad, 0) << "netscape " << netscape;
    }
    YxTestSetScreen(32, 0, 0, nullptr, 0);
}

// Scale-to-gray reductions against netpbm's box average.
TEST(PaintDC, ScaleToGrayAgreesWithPamscaleReduce) {
    ModeGuard mode;
    ScratchDir d;
    // Both sides divide by 2, 3 and 4 without a remainder, so each gray cell covers whole pixels
    // and the two programs cut the page alike.
    const int W = 96, H = 72;
    ASSERT_TRUE(pnm_oracle::Run("convert -size " + std::to_string(W) + "x" + std::to_string(H) +
                    " xc:white -fill black -draw 'circle 40,30 40,5' -draw 'line 0,0 95,71' -draw 'line 3,60 90,2' "
                    "+noise Impulse -threshold 50% pbm:" + d.File("page.pbm")));
    struct_YORL_Bitmap b;
    ASSERT_EQ(Y_LoadBitmap(d.File("page.pbm").c_str(), &b, 0, ORDER_BGR, nullptr, nullptr), YX_OK);
    ASSERT_EQ(b.nBitsPerPixel, 1);
    mode.Set(DISPLAYMODE_SCALETOGRAY); // colours in the DIB
    for (int n : {2, 3, 4}) {
        SCOPED_TRACE("reduce " + std::to_string(n));
        // With -linear pamscale averages the samples as they stand, without a gamma correction,
        // which is the plain share of black the paint computes.
        ASSERT_TRUE(pnm_oracle::Run("pamscale -linear -reduce " + std::to_string(n) + " " + d.File("page.pbm") +
                        " | pamtopnm > " + d.File("ref.pgm")));
        pnm_oracle::Image ref = pnm_oracle::ReadPnm(d.File("ref.pgm"));
        ASSERT_EQ(ref.width, W / n);
        Surface s(W / n, H / n);
        ASSERT_EQ(Paint(s.dc, b, RECT{0, 0, W / n, H / n}), YX_OK);
        int worst = 0;
        for (int y = 0; y < H / n; ++y)
            for (int x = 0; x < W / n; ++x) {
                const int want = static_cast<int>(ref.samples[size_t(y) * ref.width + x] * 255 / ref.maxval);
                // The result is gray, so one channel is enough. A difference of one level is
                // allowed for rounding.
                const int got = static_cast<int>(s.At(x, y) & 0xFF);
                worst = std::max(worst, std::abs(got - want));
            }
        EXPECT_LE(worst, 1);
    }
    Y_FreeBitmap(&b);
}

TEST(PaintDC, GrayCellsFavorBlackAndInterpolation) {
    ModeGuard mode;
    // 10 x 10, black where x + y is a multiple of 7 (stored bottom-up)
    Bmp b(10, 10, 1);
    Y_CreateBitmapFixedPalette(&b.b);
    // The same picture with the palette reversed and the bits inverted. It must paint exactly like
    // b, so black has to be found through the palette and not by the bit value.
    Bmp inv(10, 10, 1);
    RGBQUAD wb[2] = {RGBQUAD{255, 255, 255, 0}, RGBQUAD{0, 0, 0, 0}};
    Y_PutBitmapColors(&inv.b, 0, 2, wb);
    auto black = [](int x, int y) { return (x + y) % 7 == 0; };
    for (int y = 0; y < 10; ++y) {
        uint8_t row[4] = {}, irow[4] = {};
        for (int x = 0; x < 10; ++x) {
            // The leftmost pixel is the highest bit: x = 9 is byte 1, mask 0x40. In b a set bit is
            // white, in inv it is black.
            if (!black(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            else irow[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        Y_PutBitmapRow(&b.b, row, 9 - y, 4);
        Y_PutBitmapRow(&inv.b, irow, 9 - y, 4);
    }
    // Both bitmaps get the same gamma, so the table read from b also gives the expected values for
    // inv.
    Y_SetPaintGamma(&b.b, 200);
    Y_SetPaintGamma(&inv.b, 200);
    const uint8_t *T = b.b.pPaintLUT;
    // half size, scale to gray: 255 - floor(255 * black / 4), through the table
    mode.Set(DISPLAYMODE_SCALETOGRAY);
    for (struct_YORL_Bitmap *bm : {&b.b, &inv.b}) {
        Surface s(5, 5);
        ASSERT_EQ(Paint(s.dc, *bm, RECT{0, 0, 5, 5}), YX_OK);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                int n = 0;
                // k runs over the 2 x 2 source pixels behind one destination pixel: k % 2 is the
                // column, k / 2 the row.
                for (int k = 0; k < 4; ++k) n += black(2 * x + k % 2, 2 * y + k / 2);
                // One black pixel gives 255 - 63 = 192, two give 128, three give 64, each then
                // looked up in the table; a fully black cell takes entry 0.
                const int v = n < 4 ? T[255 - 255 * n / 4] : T[0];
                EXPECT_EQ(s.At(x, y), uint32_t(v) * 0x010101u) << x << "," << y;
            }
    }
    // favor black at half size: one black pixel of four makes the cell black
    mode.Set(DISPLAYMODE_FAVORBLACK);
    for (struct_YORL_Bitmap *bm : {&b.b, &inv.b}) {
        Surface s(5, 5);
        ASSERT_EQ(Paint(s.dc, *bm, RECT{0, 0, 5, 5}), YX_OK);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                int n = 0;
                for (int k = 0; k < 4; ++k) n += black(2 * x + k % 2, 2 * y + k / 2);
                EXPECT_EQ(s.At(x, y), n >= 1 ? 0u : uint32_t(T[255]) * 0x010101u) << x << "," << y;
            }
    }
    // one fifth (area 25): five black pixels are needed
    {
        Bmp big(25, 5, 1);
        Y_CreateBitmapFixedPalette(&big.b);
        // Black pixels in each of the five cells: just below the threshold, on it, just above it,
        // none and all.
        const int count[5] = {4, 5, 6, 0, 25};
        for (int y = 0; y < 5; ++y) {
            uint8_t row[4] = {0xFF, 0xFF, 0xFF, 0xFF};
            // Fills each cell row by row from its left edge, so a count of 6 blackens five pixels
            // in row 0 and one in row 1. Which rows these are does not matter, as every cell is
            // five rows high and only its total counts.
            for (int c = 0; c < 5; ++c)
                for (int i = 0; i < count[c]; ++i)
                    if (i / 5 == y) {
                        const int x = 5 * c + i % 5;
                        row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
                    }
            Y_PutBitmapRow(&big.b, row, y, 4);
        }
        Surface s(5, 1);
        ASSERT_EQ(Paint(s.dc, big.b, RECT{0, 0, 5, 1}), YX_OK);
        const uint32_t want[5] = {0xFFFFFF, 0, 0, 0xFFFFFF, 0};
        for (int c = 0; c < 5; ++c) EXPECT_EQ(s.At(c, 0), want[c]) << count[c] << " black of 25";
    }
    // enlarging (white, black) to four pixels: 255, 127, 0, 0
    mode.Set(DISPLAYMODE_SCALETOGRAY);
    {
        Bmp two(2, 1, 1);
        Y_CreateBitmapFixedPalette(&two.b);
        // The top bit is the first pixel, white; the second is black.
        const uint8_t row[4] = {0x80, 0, 0, 0};
        Y_PutBitmapRow(&two.b, row, 0, 4);
        Surface s(4, 1);
        ASSERT_EQ(Paint(s.dc, two.b, RECT{0, 0, 4, 1}), YX_OK);
        EXPECT_EQ(s.At(0, 0), 0xFFFFFFu);
        EXPECT_EQ(s.At(1, 0), 0x7F7F7Fu);
        EXPECT_EQ(s.At(2, 0), 0u);
        EXPECT_EQ(s.At(3, 0), 0u);
    }
}

// The whole bitmap painted from its own rows is the reference for the same rows handed over in a
// buffer: all of them, a band, with a bitmap that holds none, and compressed.
TEST(PaintDCBuffer, CompressedAndPlainRowsPaintAsTheBitmap) {
    ModeGuard mode;
    for (uint32_t flags : {DISPLAYMODE_DEFAULT, DISPLAYMODE_DEFAULT | DISPLAYMODE_RESAMPLE})
    for (int vp : {TOP_LEFT, BOTTOM_LEFT, RIGHT_TOP})
        for (int bits : {1, 8, 24}) {
            if ((flags & DISPLAYMODE_RESAMPLE) && bits != 24) continue;
            mode.Set(flags);
            SCOPED_TRACE("vp " + std::to_string(vp) + " bits " + std::to_string(bits) + " flags " + std::to_string(flags));
            Bmp b(23, 9, bits);
            b.b.nViewPerspective = vp;
            FillRandom(b.b, 5 + vp + bits);
            const bool turned = vp >= 4;
            const int w = turned ? 9 : 23, h = turned ? 23 : 9;
            std::vector<uint8_t> buf(static_cast<size_t>(b.b.nBytesPerLine) * 9);
            // Rows go into the buffer in stored order, bottom row first for a bottom-up bitmap,
            // whatever way the perspective then turns them.
            for (int y = 0; y < 9; ++y) Y_GetBitmapRow(&b.b, buf.data() + size_t(y) * b.b.nBytesPerLine, y, b.b.nBytesPerLine);
            // Taken before the first paint and compared after each full one, so a paint that
            // reordered rows in the caller's buffer and left them so would be noticed.
            const std::vector<uint8_t> before = buf;
            for (RECT dst : {RECT{1, 1, 1 + w, 1 + h}, RECT{0, 0, 2 * w, h + 5}}) {
                Surface want(50, 50), got(50, 50), part(50, 50);
                ASSERT_EQ(Paint(want.dc, b.b, dst), YX_OK);
                ASSERT_EQ(Y_PaintDCBuffer(got.dc, &b.b, nullptr, nullptr, &dst, nullptr, SRCCOPY, buf.data(), 0, 9), YX_OK);
                EXPECT_EQ(got.Rgb(), want.Rgb());
                EXPECT_EQ(buf, before) << "the caller's rows keep their order";
                // rows 3..5 only: the part of the paint those rows make
                ASSERT_EQ(Y_PaintDCBuffer(part.dc, &b.b, nullptr, nullptr, &dst, nullptr, SRCCOPY,
                                          buf.data() + 3 * size_t(b.b.nBytesPerLine), 3, 3), YX_OK);
                Surface ref(50, 50);
                // A source clip is in stored coordinates, columns 0 to 23 and rows 3 to 6
                // exclusive, so the same rectangle fits the turned perspective too.
                const RECT rows{0, 3, 23, 6};
                ASSERT_EQ(Paint(ref.dc, b.b, dst, nullptr, &rows), YX_OK);
                // (interpolation near the held rows sees only them: not compared)
                if (!(flags & DISPLAYMODE_RESAMPLE)) EXPECT_EQ(part.Rgb(), ref.Rgb());
                // a bitmap that is only a description: the rows are all in the buffer
                {
                    struct_YORL_Bitmap hdr;
                    Y_InitBitmap(&hdr, 23, 9, bits);
                    // Besides size and depth, the rows need the perspective, the channel order and
                    // the palette to be read correctly. The palette handle is borrowed from b, so
                    // hdr is not freed here.
                    hdr.nViewPerspective = vp, hdr.nOrder = b.b.nOrder;
                    hdr.hPalette = b.b.hPalette, hdr.nColors = b.b.nColors;
                    Surface bare(50, 50);
                    ASSERT_EQ(Y_PaintDCBuffer(bare.dc, &hdr, nullptr, nullptr, &dst, nullptr, SRCCOPY, buf.data(), 0, 9), YX_OK);
                    EXPECT_EQ(bare.Rgb(), want.Rgb());
                }
                if (bits == 1) {
                    std::vector<uint8_t> runs(9 * (4 + 2 * 24) + 64);
                    ASSERT_GT(Y_CompressRows(runs.data(), buf.data(), 23, 9), 0);
                    Surface comp(50, 50);
                    // A negative row count marks the buffer as compressed: -9 stands for nine rows
                    // of runs.
                    ASSERT_EQ(Y_PaintDCBuffer(comp.dc, &b.b, nullptr, nullptr, &dst, nullptr, SRCCOPY, runs.data(), 0, -9), YX_OK);
                    EXPECT_EQ(comp.Rgb(), want.Rgb());
                }
            }
        }
}

TEST(PaintDC, InterpolationResampleWinsOverBicubic) {
    ModeGuard mode;
    Bmp b(9, 7, 24);
    FillRandom(b.b, 21);
    // Paints the same bitmap to the same 37 x 29 destination under each mode, so only the flags
    // can make the results differ.
    auto paint = [&](uint32_t f) {
        mode.Set(f);
        Surface s(40, 30);
        EXPECT_EQ(Paint(s.dc, b.b, RECT{0, 0, 37, 29}), YX_OK);
        return s.Rgb();
    };
    const auto plain = paint(DISPLAYMODE_DEFAULT);
    const auto resample = paint(DISPLAYMODE_DEFAULT | DISPLAYMODE_RESAMPLE);
    const auto bicubic = paint(DISPLAYMODE_DEFAULT | DISPLAYMODE_BICUBIC);
    const auto both = paint(DISPLAYMODE_DEFAULT | DISPLAYMODE_RESAMPLE | DISPLAYMODE_BICUBIC);
    EXPECT_NE(resample, plain);
    EXPECT_NE(bicubic, resample);
    // With both flags set the result is that of resampling alone, and the check above ensures that
    // bicubic would have looked different.
    EXPECT_EQ(both, resample);
    // a window of the bitmap interpolates as that part of it
    mode.Set(DISPLAYMODE_DEFAULT | DISPLAYMODE_RESAMPLE);
    struct_YORL_Bitmap part;
    ASSERT_EQ(Y_CopyBitmapRect(&part, &b.b, 2, 1, 5, 4), YX_OK);
    Surface a(30, 30), c(30, 30);
    // The window's right and bottom are 2 + 5 and 1 + 4, the same 5 x 4 pixels that were copied.
    // Equal results mean that interpolation at the window's edge does not draw in the neighbours
    // outside it.
    const RECT src{2, 1, 7, 5};
    ASSERT_EQ(Paint(a.dc, b.b, RECT{0, 0, 20, 16}, &src), YX_OK);
    ASSERT_EQ(Paint(c.dc, part, RECT{0, 0, 20, 16}), YX_OK);
    EXPECT_EQ(a.Rgb(), c.Rgb());
    Y_FreeBitmap(&part);
}

namespace {

// One pixel of depth `bits` stored in `order` (16 bits: 5-5-5; 48 and 64:
// little-endian words).
std::vector<uint8_t> PixelBytes(int bits, int order, uint8_t r, uint8_t g, uint8_t b) {
    // lo is the channel stored first, hi the one stored last; green is in the middle in both
    // orders.
    const uint8_t lo = order == ORDER_RGB ? r : b, hi = order == ORDER_RGB ? b : r;
    switch (bits) {
    case 16: {
        // Pure red is 31 << 10 = 0x7C00 in BGR order, stored as 00 7C, and 0x001F in RGB order,
        // stored as 1F 00.
        const unsigned w = (lo >> 3) | ((g >> 3) << 5) | ((hi >> 3) << 10);
        return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
    }
    case 24: return {lo, g, hi};
    case 32: return {lo, g, hi, 0};
    // Repeating the byte spans the full 16-bit range, 0xFF becoming 0xFFFF, and makes the byte
    // order within the word irrelevant.
    case 48: return {lo, lo, g, g, hi, hi};
    default: return {lo, lo, g, g, hi, hi, 0, 0};
    }
}

} // namespace

// A red and a blue pixel are stored once in each channel order and painted along several paths. A
// path that ignored the order would swap the two colours in one of the paints.
TEST(PaintDC, RgbOrderRowsPaintAsTheirBgrTwins) {
    ModeGuard mode;
    struct Path {
        const char *name;
        uint32_t flags;
        int vp;
        RECT dst;
        bool buffer;
    } const paths[] = {
        {"same size", DISPLAYMODE_DEFAULT, BOTTOM_LEFT, {1, 1, 3, 2}, false},
        {"top-down", DISPLAYMODE_DEFAULT, TOP_LEFT, {1, 1, 3, 2}, false},
        {"tripled", DISPLAYMODE_DEFAULT, TOP_LEFT, {0, 0, 6, 2}, false},
        {"turned", DISPLAYMODE_DEFAULT, RIGHT_TOP, {0, 0, 1, 2}, false},
        {"resampled", DISPLAYMODE_DEFAULT | DISPLAYMODE_RESAMPLE, TOP_LEFT, {0, 0, 5, 3}, false},
        {"buffer same size", DISPLAYMODE_DEFAULT, TOP_LEFT, {1, 1, 3, 2}, true},
        {"buffer doubled", DISPLAYMODE_DEFAULT, BOTTOM_LEFT, {0, 0, 4, 2}, true},
    };
    for (int bits : {16, 24, 32, 48, 64})
        for (const Path &p : paths) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << p.name);
            mode.Set(p.flags);
            std::vector<uint8_t> got[2];
            for (int order : {ORDER_BGR, ORDER_RGB}) {
                Bmp b(2, 1, bits, order);
                b.b.nViewPerspective = p.vp;
                std::vector<uint8_t> row = PixelBytes(bits, order, 255, 0, 0);
                const std::vector<uint8_t> blue = PixelBytes(bits, order, 0, 0, 255);
                row.insert(row.end(), blue.begin(), blue.end());
                // Pads the two pixels to the stored row length: at 24 bits, 6 bytes become 8. The
                // buffer paints below read this same row.
                row.resize(static_cast<size_t>(b.b.nBytesPerLine));
                ASSERT_EQ(Y_PutBitmapRow(&b.b, row.data(), 0, static_cast<uint32_t>(row.size())), static_cast<int>(row.size()));
                Surface s(6, 4);
                if (p.buffer)
                    ASSERT_EQ(Y_PaintDCBuffer(s.dc, &b.b, nullptr, nullptr, &p.dst, nullptr, SRCCOPY, row.data(), 0, 1), YX_OK);
                else
                    ASSERT_EQ(Paint(s.dc, b.b, p.dst), YX_OK);
                // Index 0 holds the BGR paint, index 1 the RGB one.
                got[order == ORDER_RGB] = s.Rgb();
                // The turned picture stands its pixels one above the other and the resampled one
                // blends them, so for those paths only the equality of the two orders is checked.
                if (p.vp != RIGHT_TOP && !(p.flags & DISPLAYMODE_RESAMPLE)) {
                    EXPECT_EQ(s.At(p.dst.left, p.dst.top), 0xFF0000u) << "order " << order;
                    EXPECT_EQ(s.At(p.dst.right - 1, p.dst.bottom - 1), 0x0000FFu) << "order " << order;
                }
            }
            EXPECT_EQ(got[1], got[0]);
        }
}

} // namespace paint_engine_test
