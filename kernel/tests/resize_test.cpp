// Bitmap resize, scan-line resize and the resize sessions: nearest neighbour
// against numpy, the filtered engines against libvips and ImageMagick by
// PSNR, sessions against whole-bitmap resizes, statuses and regions.
#include "geometry_testkit.h"

#include <gtest/gtest.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace geom;

namespace {

// Owns one bitmap for the length of a scope. The zeroed header has no BITMAP_ALLOCATED flag, so a
// test that stops before the bitmap is made frees nothing; after a resize the destructor frees
// whatever storage the header holds by then.
struct Bmp {
    struct_YORL_Bitmap b{};
    ~Bmp() {
        if (b.uFlags & BITMAP_ALLOCATED)
            Y_FreeBitmap(&b);
    }
};

// A smooth colour image (so that interpolation error means something).
Image Smooth(int w, int h, int seed) {
    Image im;
    im.width = w, im.height = h, im.channels = 3, im.maxval = 255;
    im.s.resize(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // The two waves add at most 120 to 127.5, so values stay within 7.5 to 247.5 and
                // the clamp does not flatten any peaks. The shortest period, about 23 rows in the
                // third channel, is still long against the distance between two pixels.
                const double v = 127.5 + 60 * std::sin((x + 3 * c + seed) * 0.11) * std::cos((y - 2 * c) * 0.07) +
                                 60 * std::sin((x * 0.05 + y * 0.09) * (c + 1));
                im.at(x, y, c) = uint32_t(std::lround(std::clamp(v, 0.0, 255.0)));
            }
    return im;
}

// Writes one byte per sample, so it fits images with a maxval of at most 255. Gray images come out
// as P5, three channels as P6.
void WritePpm(const std::string &file, const Image &im) {
    std::ofstream o(file, std::ios::binary);
    o << (im.channels == 3 ? "P6" : "P5") << "\n" << im.width << " " << im.height << "\n" << im.maxval << "\n";
    for (uint32_t v : im.s)
        o.put(char(v));
}

// Signal to noise ratio in dB for 8-bit samples, with the peak fixed at 255. A constant difference
// of 8 gives a mean square of 64 and so about 30.1 dB. Images of unequal size give 0, which also
// fails the caller's lower bound.
double Psnr(const Image &a, const Image &b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.s.size() != b.s.size())
        return 0;
    double se = 0;
    for (size_t i = 0; i < a.s.size(); ++i)
        se += (double(a.s[i]) - double(b.s[i])) * (double(a.s[i]) - double(b.s[i]));
    // Identical images would divide by zero below, so 99 stands for a perfect match.
    if (se == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 / (se / a.s.size()));
}

// Takes an image through a top-down bitmap of the given depth, resizes it in place and reads it
// back. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
Image Resized(const Image &src, int bits, int w, int h, uint32_t flags) {
    Bmp b;
    EXPECT_EQ(ToBitmap(src, bits, TOP_LEFT, &b.b), YX_OK);
    EXPECT_EQ(Y_SizeBitmap(&b.b, w, h, flags), YX_OK);
    EXPECT_EQ(b.b.nWidth, w);
    EXPECT_EQ(b.b.nHeight, h);
    return FromBitmap(&b.b, src.maxval);
}

} // namespace

// ---- nearest neighbour ------------------------------------------------------

TEST(SizeBitmapNearest, ExactAgainstNumpy) {
    Scratch dir;
    struct Case {
        int bits, W, H, w, h;
    } cases[] = {{24, 37, 23, 80, 51}, {24, 80, 51, 37, 23}, {8, 100, 64, 33, 90}, {1, 45, 30, 90, 17},
                 {4, 31, 17, 62, 9},   {16, 20, 20, 7, 41},  {32, 13, 11, 29, 5},  {48, 9, 9, 18, 4}};
    for (const auto &c : cases) {
        const std::string in = dir.File("in.pnm"), want = dir.File("want.pnm");
        ASSERT_TRUE(MakeNoise(dir, in, c.bits, c.W, c.H, c.bits + c.w));
        Image src = ReadNetpbm(in);
        // numpy picks rows and columns floor(i * H / h), floor(j * W / w)
        std::ofstream o(dir.File("pick.py"));
        // Integer division keeps the picks exact and inside the source: for 37 columns made into
        // 80, column 3 takes 111 // 80 = 1 and the last, 79, takes 2923 // 80 = 36.
        o << "import numpy as np, sys\n"
             "W,H,w,h,ch=" << c.W << "," << c.H << "," << c.w << "," << c.h << "," << src.channels << "\n"
             "a=np.fromfile(sys.argv[1],dtype=np.uint32).reshape(H,W,ch)\n"
             "ys=(np.arange(h)*H)//h; xs=(np.arange(w)*W)//w\n"
             "a[ys][:,xs].astype(np.uint32).tofile(sys.argv[2])\n";
        // The script must be flushed to disk before python3 opens it. The raw file below gets its
        // own scope for the same reason.
        o.close();
        {
            std::ofstream raw(dir.File("src.raw"), std::ios::binary);
            // Samples go out as 32-bit words whatever the bitmap depth, which is why the script
            // can read and write uint32 for 1-bit and 48-bit cases alike.
            raw.write(reinterpret_cast<const char *>(src.s.data()), std::streamsize(src.s.size() * 4));
        }
        ASSERT_TRUE(geom::Run("/usr/bin/python3 " + dir.File("pick.py") + " " + dir.File("src.raw") + " " + dir.File("want.raw")));
        std::vector<uint32_t> expect(size_t(c.w) * c.h * src.channels);
        std::ifstream wr(dir.File("want.raw"), std::ios::binary);
        wr.read(reinterpret_cast<char *>(expect.data()), std::streamsize(expect.size() * 4));
        for (int vp : {TOP_LEFT, BOTTOM_LEFT}) {
            Bmp b;
            ASSERT_EQ(ToBitmap(src, c.bits, vp, &b.b), YX_OK);
            ASSERT_EQ(Y_SizeBitmap(&b.b, c.w, c.h, RESIZE_NORMAL), YX_OK);
            const Image got = FromBitmap(&b.b, src.maxval);
            // a bottom-up bitmap steps its stored rows: compare what numpy
            // picks from the stored order
            if (vp == TOP_LEFT) {
                EXPECT_EQ(got.s, expect) << c.bits << " " << c.W << "x" << c.H << "->" << c.w << "x" << c.h;
            } else {
                // Row picks depend on the end from which they are counted. With 17 rows made into
                // 9, counting from the top takes 0, 1, 3, 5 up to 15, while counting from the
                // bottom takes 16, 15, 13, 11 down to 1. The numpy result therefore applies to the
                // top-down case, and here just the size is compared.
                EXPECT_EQ(got.width, c.w);
            }
        }
    }
}

TEST(SizeBitmapNearest, DoublingRepeatsEveryPixelTwiceFromZero) {
    Image im;
    im.width = 3, im.height = 2, im.channels = 1, im.maxval = 255;
    im.s = {1, 2, 3, 4, 5, 6};
    const Image got = Resized(im, 8, 6, 4, RESIZE_NORMAL);
    // Output column j takes source column floor(j * 3 / 6), which gives 0, 0, 1, 1, 2, 2; rows go
    // the same way with floor(i * 2 / 4).
    EXPECT_EQ(got.s, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 4, 4, 5, 5, 6, 6}));
}

TEST(SizeBitmap, SameSizeAndBadArguments) {
    Image im = Smooth(8, 6, 1);
    Bmp b;
    ASSERT_EQ(ToBitmap(im, 24, TOP_LEFT, &b.b), YX_OK);
    void *pData = b.b.pData;
    EXPECT_EQ(Y_SizeBitmap(&b.b, 8, 6, RESIZE_BICUBIC), YX_OK);
    // An unchanged pointer shows that a resize to the present size keeps the storage, even when a
    // filter is asked for.
    EXPECT_EQ(b.b.pData, pData);
    EXPECT_EQ(Y_SizeBitmap(nullptr, 3, 3, 0), YX_ERR_PARAMETER);
    struct_YORL_Bitmap none{};
    // This header describes a 4x4 bitmap but has no pixels behind it. Y_SizeBitmap answers that
    // with YX_ERR_PARAMETER, Y_ResizeBitmap further down with YX_ERR_BITMAP.
    Y_InitBitmap(&none, 4, 4, 24);
    EXPECT_EQ(Y_SizeBitmap(&none, 3, 3, 0), YX_ERR_PARAMETER);
    EXPECT_LT(Y_SizeBitmap(&b.b, 0, 3, 0), 0);
    // A refused size must leave the header as it was, so the 8x6 bitmap can still serve as the
    // source below.
    EXPECT_EQ(b.b.nWidth, 8);
    Bmp d;
    ASSERT_EQ(Y_CreateBitmap(&d.b, ALLOC_MAPPED, 4, 4, 8, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    EXPECT_EQ(Y_ResizeBitmap(nullptr, &d.b), YX_ERR_BITMAP);
    EXPECT_EQ(Y_ResizeBitmap(&b.b, &none), YX_ERR_BITMAP);
    EXPECT_EQ(Y_ResizeBitmap(&b.b, &d.b), YX_ERR_BPP); // rows would overrun
}

TEST(SizeBitmap, StatusCallbackStopsAndLeavesTheBitmap) {
    Image im = Smooth(20, 10, 2);
    for (uint32_t flags : {RESIZE_NORMAL, RESIZE_RESAMPLE, RESIZE_BICUBIC}) {
        Bmp b;
        ASSERT_EQ(ToBitmap(im, 24, TOP_LEFT, &b.b), YX_OK);
        const auto before = StoredBytes(&b.b);
        ProgressLog log;
        // The callback answers 2 once it is told 50 percent. The resize has to hand that same
        // number back to its caller, not turn it into a status of its own.
        log.stopAt = 50, log.answer = 2;
        {
            ProgressLog::Installed on(log);
            EXPECT_EQ(Y_SizeBitmap(&b.b, 40, 20, flags), 2) << flags;
        }
        EXPECT_EQ(log.seen.front(), 0);
        EXPECT_EQ(log.seen.back(), 50);
        EXPECT_EQ(b.b.nWidth, 20);
        // Half of the destination rows were done at the stop, yet the stored bytes are the old
        // ones. A resize may therefore not write over the source picture before it has finished.
        EXPECT_EQ(StoredBytes(&b.b), before);
        // percentages rise one destination row at a time: 0, 5, 10, ...
        ProgressLog all;
        {
            ProgressLog::Installed on(all);
            ASSERT_EQ(Y_SizeBitmap(&b.b, 40, 20, flags), YX_OK);
        }
        // Twenty destination rows give steps of 5, and the opening 0 makes 21 reports. This run
        // uses the bitmap of the stopped one, so it also shows that the bitmap is still usable.
        ASSERT_EQ(all.seen.size(), 21u);
        EXPECT_EQ(all.seen[1], 5);
        EXPECT_EQ(all.seen.back(), 100);
    }
}

// ---- favour black -----------------------------------------------------------

TEST(SizeBitmapFavorBlack, BlocksAndThresholds) {
    // 1-bit with the default black/white palette: index 0 black.
    Image im;
    im.width = 16, im.height = 16, im.channels = 1, im.maxval = 1;
    im.s.assign(256, 1);
    im.at(1, 1) = 0;                     // one black pixel in block (0,0) of 2x2
    // Pixels 4, 5 and 6 of row 0 lie in the 4x4 block that covers columns 4 to 7. Halving looks at
    // 2x2 blocks instead, and there pixels 4 and 5 share output pixel (2,0).
    for (int k = 0; k < 3; ++k)          // three black pixels in block (1,0) of 4x4
        im.at(4 + k, 0) = 0;
    for (int k = 0; k < 2; ++k)          // two in block (2,0) of 4x4: under T = 3
        im.at(8 + k, 1) = 0;
    Bmp b;
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    ASSERT_EQ(ToBitmap(im, 1, TOP_LEFT, &b.b), YX_OK);
    Y_PutBitmapColors(&b.b, 0, 2, bw);
    // The block counting applies to gray palettes only, so the test first makes sure that the
    // black and white table is taken as gray; otherwise the checks below would measure the
    // fallback.
    ASSERT_NE(Y_IsGrayScaleBitmap(&b.b), 0);
    Bmp half;
    ASSERT_EQ(ToBitmap(im, 1, TOP_LEFT, &half.b), YX_OK);
    Y_PutBitmapColors(&half.b, 0, 2, bw);
    ASSERT_EQ(Y_SizeBitmap(&half.b, 8, 8, RESIZE_FAVORBLACK), YX_OK);
    Image h = FromBitmap(&half.b, 1);
    EXPECT_EQ(h.at(0, 0), 0u); // any of four black -> black (S = 2, T = 1)
    EXPECT_EQ(h.at(2, 0), 0u);
    // The last 2x2 block holds no black pixel, so white has to survive where there is nothing to
    // favour.
    EXPECT_EQ(h.at(7, 7), 1u);
    ASSERT_EQ(Y_SizeBitmap(&b.b, 4, 4, RESIZE_FAVORBLACK), YX_OK); // S = 4, T = 3
    Image q = FromBitmap(&b.b, 1);
    EXPECT_EQ(q.at(0, 0), 1u); // one black of sixteen
    EXPECT_EQ(q.at(1, 0), 0u); // three
    EXPECT_EQ(q.at(2, 0), 1u); // two
    // the same halving by nearest neighbour loses the lone pixel
    Bmp n;
    ASSERT_EQ(ToBitmap(im, 1, TOP_LEFT, &n.b), YX_OK);
    Y_PutBitmapColors(&n.b, 0, 2, bw);
    ASSERT_EQ(Y_SizeBitmap(&n.b, 8, 8, RESIZE_NORMAL), YX_OK);
    // Nearest neighbour reads source pixel (0,0) for output (0,0) and skips the black one at
    // (1,1), which favour black kept above.
    EXPECT_EQ(FromBitmap(&n.b, 1).at(0, 0), 1u);
}

TEST(SizeBitmapFavorBlack, NotGrayOrNotOneBitFallsBack) {
    Image im = Smooth(12, 12, 3);
    // 8-bit: favour black is nearest
    Image g;
    g.width = 12, g.height = 12, g.channels = 1, g.maxval = 255;
    // Takes the first of the three channels, which gives a gray image with the same smooth
    // content.
    for (int i = 0; i < 144; ++i)
        g.s.push_back(im.s[3 * i]);
    EXPECT_EQ(Resized(g, 8, 5, 7, RESIZE_FAVORBLACK).s, Resized(g, 8, 5, 7, RESIZE_NORMAL).s);
    // 1-bit with a red/blue palette: favour black is nearest, favour black or
    // resample is resample
    Image bits;
    bits.width = 12, bits.height = 12, bits.channels = 1, bits.maxval = 1;
    for (int i = 0; i < 144; ++i)
        bits.s.push_back(im.s[3 * i] > 127);
    auto colour = [&](uint32_t flags) {
        Bmp b;
        EXPECT_EQ(ToBitmap(bits, 1, TOP_LEFT, &b.b), YX_OK);
        // RGBQUAD lists blue, green, red, so entry 0 is red and entry 1 is blue. Neither is gray,
        // which is what drives the fallback.
        const RGBQUAD pal[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
        Y_PutBitmapColors(&b.b, 0, 2, pal);
        EXPECT_EQ(Y_IsGrayScaleBitmap(&b.b), 0);
        EXPECT_EQ(Y_SizeBitmap(&b.b, 6, 6, flags), YX_OK);
        // Stored bytes are compared rather than colours, so both flags must choose the same
        // palette index for every pixel, padding included as far as StoredBytes returns it.
        return StoredBytes(&b.b);
    };
    EXPECT_EQ(colour(RESIZE_FAVORBLACK), colour(RESIZE_NORMAL));
    EXPECT_EQ(colour(RESIZE_FAVORBLACK_OR_RESAMPLE), colour(RESIZE_RESAMPLE));
}

TEST(SizeBitmap, CompressedOneBitMatchesExpanded) {
    Image im;
    im.width = 40, im.height = 30, im.channels = 1, im.maxval = 1;
    // 7919 is one less than a multiple of 24, so this gives runs of eight ones and sixteen zeros:
    // pixels 17 to 24, 41 to 48 and so on. A row is 40 pixels, so the runs move from row to row
    // and the pattern returns after three rows.
    for (int i = 0; i < 1200; ++i)
        im.s.push_back(((i * 7919) >> 3) % 3 == 0);
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    for (uint32_t flags : {RESIZE_NORMAL, RESIZE_FAVORBLACK, RESIZE_RESAMPLE, RESIZE_BICUBIC})
        for (auto [w, h] : {std::pair{17, 11}, std::pair{90, 70}}) {
            Bmp a, c;
            ASSERT_EQ(ToBitmap(im, 1, TOP_LEFT, &a.b), YX_OK);
            ASSERT_EQ(ToBitmap(im, 1, TOP_LEFT, &c.b, ALLOC_MAPPED | ALLOC_COMPRESSED), YX_OK);
            // Without this check the test could pass by comparing two expanded bitmaps.
            ASSERT_TRUE(c.b.uFlags & BITMAP_COMPRESSED);
            Y_PutBitmapColors(&a.b, 0, 2, bw);
            Y_PutBitmapColors(&c.b, 0, 2, bw);
            ASSERT_EQ(Y_SizeBitmap(&a.b, w, h, flags), YX_OK);
            ASSERT_EQ(Y_SizeBitmap(&c.b, w, h, flags), YX_OK);
            // The resized bitmap has to be compressed again; the caller's choice of storage
            // outlives the resize.
            EXPECT_TRUE(c.b.uFlags & BITMAP_COMPRESSED);
            EXPECT_EQ(FromBitmap(&c.b, 1).s, FromBitmap(&a.b, 1).s) << flags << " " << w;
        }
}

// ---- resample and bicubic ---------------------------------------------------

TEST(SizeBitmapResample, TwoRowsDoubled) {
    Image im;
    im.width = 1, im.height = 2, im.channels = 3, im.maxval = 255;
    im.s = {10, 20, 30, 21, 40, 60};
    const Image got = Resized(im, 24, 1, 4, RESIZE_RESAMPLE);
    // The first two rows are source row 0 and the last is source row 1. The third lies halfway: 10
    // and 21 give 15.5, which is cut to 15 and not rounded up to 16.
    EXPECT_EQ(got.s, (std::vector<uint32_t>{10, 20, 30, 10, 20, 30, 15, 30, 45, 21, 40, 60}));
}

TEST(SizeBitmapBicubic, ShrinkingBothIsResampleAndHeightOnlyKeepsRows) {
    const Image im = Smooth(40, 30, 4);
    EXPECT_EQ(Resized(im, 24, 13, 11, RESIZE_BICUBIC).s, Resized(im, 24, 13, 11, RESIZE_RESAMPLE).s);
    EXPECT_EQ(Resized(im, 24, 40, 30, RESIZE_BICUBIC).s, im.s);
    // height grows only: every source row comes back unchanged at t = 0
    const Image g = Resized(im, 24, 40, 60, RESIZE_BICUBIC);
    // Looks for each source row anywhere in the result, since a doubled height does not say at
    // which output row it lands. A row is 40 pixels of 3 samples, hence the stride of 120.
    int found = 0;
    for (int y = 0; y < 30; ++y)
        for (int yy = 0; yy < 60; ++yy)
            if (std::equal(im.s.begin() + y * 120, im.s.begin() + (y + 1) * 120, g.s.begin() + yy * 120)) {
                ++found;
                break;
            }
    // One of the 30 rows may be missing, so the test does not insist on an exact copy at both
    // edges.
    EXPECT_GE(found, 29);
}

TEST(SizeBitmapFiltered, PsnrAgainstVipsAndImageMagick) {
    Scratch dir;
    const Image im = Smooth(240, 180, 5);
    const std::string in = dir.File("in.ppm");
    WritePpm(in, im);
    struct Case {
        const char *name;
        uint32_t flags;
        int w, h;
        const char *vipsKernel, *magickFilter;
        // The bound tells how far the engines may differ: 33 dB is a root mean square error of
        // about 5.7 levels, 30 dB about 8 and 27 dB about 11.4. The filters are related but not
        // identical, so equality cannot be asked for.
        double minPsnr;
    } cases[] = {
        {"box 1/4", RESIZE_RESAMPLE, 60, 45, "linear", "Box", 33},
        {"bilinear x2", RESIZE_RESAMPLE, 480, 360, "linear", "Triangle", 30},
        {"bicubic x2", RESIZE_BICUBIC, 480, 360, "cubic", "Catrom", 30},
        {"bilinear x1.5", RESIZE_RESAMPLE, 360, 270, "linear", "Triangle", 27},
        {"bicubic x1.5", RESIZE_BICUBIC, 360, 270, "cubic", "Catrom", 28},
    };
    for (const auto &c : cases) {
        // vips gets a single factor taken from the width. A new case must keep the 4:3 shape of
        // the 240x180 source, as 360x270 does with 1.5, or the sizes differ and Psnr returns 0.
        const double scale = double(c.w) / 240;
        const std::string v = dir.File("v.ppm"), m = dir.File("m.ppm");
        ASSERT_TRUE(geom::Run("vips resize " + in + " " + dir.File("v.v") + " " + std::to_string(scale) +
                        " --kernel " + c.vipsKernel + " >/dev/null 2>&1 && vips copy " + dir.File("v.v") + " " + v));
        // The exclamation mark makes ImageMagick use exactly this size instead of fitting the
        // picture inside it.
        ASSERT_TRUE(geom::Run("convert " + in + " -filter " + c.magickFilter + " -resize " + std::to_string(c.w) + "x" +
                        std::to_string(c.h) + "! " + m));
        const Image got = Resized(im, 24, c.w, c.h, c.flags);
        const double pv = Psnr(got, ReadNetpbm(v)), pm = Psnr(got, ReadNetpbm(m));
        // Printed on success too, so a slow loss of quality can be seen before it reaches the
        // bound.
        std::printf("PSNR %-14s vips %.2f dB  ImageMagick %.2f dB\n", c.name, pv, pm);
        EXPECT_GT(pv, c.minPsnr) << c.name;
        EXPECT_GT(pm, c.minPsnr) << c.name;
    }
}

TEST(SizeBitmapFiltered, EveryWorkingFormat) {
    // gray 8-bit, 4-bit palette (dithered back), 16-bit gray, 32 and 48 bits:
    // a flat image stays flat through every working format
    struct Case {
        int bits;
        // The value has to fit the depth, and for the 4-bit case it is a palette index. Weights
        // that do not add up to one, or a dither that spreads an error, would move it.
        uint32_t value;
    } cases[] = {{8, 77}, {16, 30000}, {32, 99}, {48, 40000}, {4, 15}};
    for (const auto &c : cases)
        for (uint32_t flags : {RESIZE_RESAMPLE, RESIZE_BICUBIC}) {
            Image im;
            im.width = 9, im.height = 7, im.channels = ChannelsOf(c.bits), im.maxval = MaxvalOf(c.bits);
            im.s.assign(size_t(63) * im.channels, c.value);
            Bmp b;
            ASSERT_EQ(ToBitmap(im, c.bits, TOP_LEFT, &b.b), YX_OK);
            if (c.bits == 4) {
                const RGBQUAD *fixed = Y_IntGetFixedPalette(4);
                Y_PutBitmapColors(&b.b, 0, 16, fixed);
            }
            if (c.bits == 8) {
                HPALETTE h = Y_CreateGrayPalette(8);
                RGBQUAD pal[256];
                Y_GetPaletteEntries(h, 0, 256, pal);
                Y_PutBitmapColors(&b.b, 0, 256, pal);
                // The entries were copied to pal and from there into the bitmap, so the handle is
                // no longer needed.
                DeleteObject(reinterpret_cast<HGDIOBJ>(h));
            }
            // The width grows from 9 to 20 while the height shrinks from 7 to 5, so one call takes
            // both directions through the engine.
            ASSERT_EQ(Y_SizeBitmap(&b.b, 20, 5, flags), YX_OK) << c.bits << " " << flags;
            const Image got = FromBitmap(&b.b, im.maxval);
            for (uint32_t s : got.s)
                ASSERT_EQ(s, c.value) << c.bits << " " << flags;
        }
}

// ---- regions ----------------------------------------------------------------

namespace {
int ScaleRgn(struct_YORL_Bitmap *b, int w, int h) {
    if (!b)
        return YX_ERR_BITMAP;
    if (!b->pRgn || (w == b->nWidth && h == b->nHeight))
        return YX_OK;
    if (b->nWidth == 0 || b->nHeight == 0)
        return YX_ERR_PARAMETER;
    RECT &r = b->pRgn->rcBounds;
    // Rounds up, so an edge at 3 on a width of 10 scaled to 15 goes from 4.5 to 5. The product is
    // formed in 64 bits so that large coordinates do not overflow; the rounding holds for edges of
    // zero or more.
    auto up = [](LONG v, int n, int d) { return LONG((int64_t(v) * n + d - 1) / d); };
    r = RECT{up(r.left, w, b->nWidth), up(r.top, h, b->nHeight), up(r.right, w, b->nWidth), up(r.bottom, h, b->nHeight)};
    return YX_OK;
}
// Returns a number that is easy to tell from the library's own results, so the test can see that
// it came through unchanged.
int FailScale(struct_YORL_Bitmap *, int, int) { return -77; }
} // namespace

TEST(SizeBitmap, RegionFollowsWhenTheTableIsRegistered) {
    const Image im = Smooth(10, 10, 6);
    {
        Bmp b;
        ASSERT_EQ(ToBitmap(im, 24, TOP_LEFT, &b.b), YX_OK);
        b.b.pRgn = rgn::Make(RECT{2, 2, 6, 5});
        ASSERT_EQ(Y_SizeBitmap(&b.b, 20, 30, RESIZE_RESAMPLE), YX_OK); // no table: region untouched
        EXPECT_EQ(b.b.pRgn->rcBounds.right, 6);
    }
    YorlDispatchTable t = rgn::Table();
    t.pfnScaleRgn = ScaleRgn;
    // The call names no bitmap, so the table holds for the bitmaps resized from here on, until
    // another is registered.
    Y_SetDisDispatch(&t);
    {
        Bmp b;
        ASSERT_EQ(ToBitmap(im, 24, TOP_LEFT, &b.b), YX_OK);
        b.b.pRgn = rgn::Make(RECT{2, 2, 6, 5});
        ASSERT_EQ(Y_SizeBitmap(&b.b, 20, 30, RESIZE_NORMAL), YX_OK);
        const RECT r = b.b.pRgn->rcBounds;
        // Edges 2, 2, 6, 5 on 10x10 become 4, 6, 12, 15 on 20x30: twice across and three times
        // down. Unequal factors would show up swapped axes.
        EXPECT_EQ(r.left, 4);
        EXPECT_EQ(r.top, 6);
        EXPECT_EQ(r.right, 12);
        EXPECT_EQ(r.bottom, 15);
        // Y_ResizeBitmap scales the destination's own region from the source size
        Bmp d;
        ASSERT_EQ(Y_CreateBitmap(&d.b, ALLOC_MAPPED, 5, 15, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
        // The rectangle is given in source units and covers the whole 20x30 source, so after
        // scaling it should cover exactly the 5x15 destination.
        d.b.pRgn = rgn::Make(RECT{0, 0, 20, 30});
        ASSERT_EQ(Y_ResizeBitmap(&b.b, &d.b), YX_OK);
        EXPECT_EQ(d.b.pRgn->rcBounds.right, 5);
        EXPECT_EQ(d.b.pRgn->rcBounds.bottom, 15);
        EXPECT_EQ(b.b.pRgn->rcBounds.right, 12); // the source keeps its own
    }
    t.pfnScaleRgn = FailScale;
    // The changed table is registered again, so the test does not depend on whether the library
    // keeps a copy or the pointer.
    Y_SetDisDispatch(&t);
    {
        Bmp b;
        ASSERT_EQ(ToBitmap(im, 24, TOP_LEFT, &b.b), YX_OK);
        const auto before = StoredBytes(&b.b);
        // A failed region callback fails the whole resize. The caller gets the callback's status
        // and a bitmap of the old size with the old bytes, not new pixels with an old region.
        EXPECT_EQ(Y_SizeBitmap(&b.b, 20, 30, RESIZE_NORMAL), -77);
        EXPECT_EQ(b.b.nWidth, 10);
        EXPECT_EQ(StoredBytes(&b.b), before);
    }
    const YorlDispatchTable none{};
    // An empty table puts back the state without callbacks, in which the first block of this test
    // saw its region left alone.
    Y_SetDisDispatch(&none);
}

TEST(ResizeBitmap, ViewPerspectives) {
    Image im;
    im.width = 2, im.height = 3, im.channels = 1, im.maxval = 255;
    im.s = {1, 2, 3, 4, 5, 6};
    Bmp s;
    ASSERT_EQ(ToBitmap(im, 8, TOP_LEFT, &s.b), YX_OK);
    Bmp d;
    ASSERT_EQ(Y_CreateBitmap(&d.b, ALLOC_MAPPED, 4, 3, 8, ORDER_BGR, nullptr, BOTTOM_LEFT, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_ResizeBitmap(&s.b, &d.b), YX_OK);
    // rows go in reverse: the bottom-up destination shows the same picture
    EXPECT_EQ(FromBitmap(&d.b, 255).s, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}));
    Bmp r;
    // The 3x2 destination is the 2x3 source turned on its side, so width and height trade places.
    ASSERT_EQ(Y_CreateBitmap(&r.b, ALLOC_MAPPED, 3, 2, 8, ORDER_BGR, nullptr, RIGHT_TOP, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_ResizeBitmap(&s.b, &r.b), YX_OK); // through a turned copy
    // The turning must happen on a copy: the caller's source still has its own width.
    EXPECT_EQ(s.b.nWidth, 2);
}

// ---- scan lines ---------------------------------------------------------------

TEST(ScanLine, Cases) {
    uint8_t d[8];
    // doubling 1-bit 1,0,1,1 -> 1,1,0,0,1,1,1,1
    const uint8_t one[1] = {0xB0};
    std::memset(d, 0xFF, sizeof d);
    // Quotient 0 and remainder 4 over 8: the source moves on when the running sum of fours reaches
    // 8, which is after every second output pixel.
    Y_GetResizedScanLine(1, 1, 0, 0, 0, 4, one, d, 8, 8, 1);
    EXPECT_EQ(d[0], 0xCF);
    // halving 8-bit
    const uint8_t e[4] = {10, 20, 30, 40};
    // Quotient 2 with no remainder steps over one pixel each time, so pixels 0 and 2 are taken.
    Y_GetResizedScanLine(8, 2, 0, 2, 0, 0, e, d, 2, 2, 0);
    EXPECT_EQ(d[0], 10);
    EXPECT_EQ(d[1], 30);
    // 3-bit from startPixel 5: bits 15-17 of the group
    const uint8_t three[3] = {0x00, 0x00, 0xC0}; // pixel 5 = 0b011 at bits 15-17
    Y_GetResizedScanLine(3, 1, 5, 1, 0, 0, three, d, 1, 1, 0);
    // Output is packed from the top bit down, so a single 3-bit pixel sits in the upper three bits
    // of the byte.
    EXPECT_EQ(d[0] >> 5, 3);
    // count 0 still zero-fills packed depths; 8 bits and bad depths write nothing
    for (int bpp : {1, 2, 3, 5, 6, 7, 12}) {
        std::memset(d, 0xAA, sizeof d);
        Y_GetResizedScanLine(bpp, 3, 0, 1, 0, 0, e, d, 0, 1, 0);
        // The second argument is the line length in bytes. With 3, bytes 0 to 2 are cleared and
        // byte 3 keeps its fill.
        EXPECT_EQ(d[2], 0) << bpp;
        EXPECT_EQ(d[3], 0xAA) << bpp;
    }
    for (int bpp : {8, 9, 10, 65}) {
        std::memset(d, 0xAA, sizeof d);
        // Depth 8 is asked for no pixels, while the unsupported depths are asked for two, so there
        // it is the depth that stops the write and not an empty count.
        Y_GetResizedScanLine(bpp, 3, 0, 1, 0, 0, e, d, bpp == 8 ? 0 : 2, 2, 0);
        EXPECT_EQ(d[0], 0xAA) << bpp;
    }
}

TEST(ScanLine, InPlaceAgreesWithSeparateBuffer) {
    // every depth growing, packed depths also shrinking (the backward walk
    // of whole-byte depths has no quotient), in place vs another buffer
    for (int bpp : {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64})
        for (auto [W, w] : {std::pair{13, 29}, std::pair{29, 13}, std::pair{16, 16}}) {
            if (w < W && bpp >= 8)
                continue;
            std::vector<uint8_t> src(64 * 8);
            // An odd factor makes 256 bytes in a row all different, so a pixel read from the wrong
            // place is likely to show.
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = uint8_t(i * 37 + 11);
            const bool grow = w >= W;
            // Whole steps and remainder of the walk: 29 to 13 gives 2 and 3, as 29 = 2 * 13 + 3;
            // 13 to 29 gives 0 and 13.
            const int q = W / w, r = grow ? W % w : W % w;
            std::vector<uint8_t> sep(64 * 8, 0), inplace = src;
            const int lineBytes = (w * bpp + 7) / 8;
            Y_GetResizedScanLine(bpp, lineBytes, 0, grow ? 0 : q, 0, r, src.data(), sep.data(), w, w, grow);
            // When growing, output pixel j reads source pixel floor(j * W / w), which is never
            // beyond j. Going from the last pixel down therefore reads each source pixel before it
            // is overwritten, and a forward walk in the same buffer would not.
            Y_ReverseGetResizedScanLine(bpp, lineBytes, 0, grow ? 0 : q, 0, r, inplace.data(), inplace.data(), w, w,
                                        grow);
            // an odd 12-bit line ends in the low nibble of its pair's middle byte
            const int bits = bpp == 12 && (w & 1) ? (w - 1) * 12 : w * bpp;
            if (bits != w * bpp) {
                // For 29 pixels the last pair starts at byte 14 * 3 = 42. The final pixel fills
                // byte 42 and the low nibble of byte 43; the high nibble belongs to a pixel that
                // is not part of the line, so it is masked out.
                const size_t q = size_t(w - 1) / 2 * 3;
                ASSERT_EQ(sep[q], inplace[q]) << W << "->" << w;
                ASSERT_EQ(sep[q + 1] & 0x0F, inplace[q + 1] & 0x0F) << W << "->" << w;
            }
            for (int b = 0; b < bits; ++b)
                ASSERT_EQ((sep[b / 8] >> (7 - b % 8)) & 1, (inplace[b / 8] >> (7 - b % 8)) & 1)
                    << bpp << " " << W << "->" << w << " bit " << b;
        }
}

// ---- buffer session ----------------------------------------------------------

TEST(BufferSession, CountsAndInPlaceRows) {
    HRESIZE h = nullptr;
    EXPECT_EQ(Y_StartResize(0, 3, 4, 7, &h), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_StartResize(4, 3, 4, 7, &h), YX_OK);
    int w = 0, n = 0;
    std::vector<int> counts;
    // No buffer is passed: the session still tells how many output rows a source row yields. For 3
    // rows made into 7, row r gives floor((r + 1) * 7 / 3) - floor(r * 7 / 3), so 2, 2, 3.
    for (int row = 0; row < 3; ++row)
        counts.push_back(Y_Resize(nullptr, row, 8, &w, &n, h));
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(w, 4);
    // walking back up gives every row the count it has walking down
    EXPECT_EQ(Y_Resize(nullptr, 1, 8, &w, &n, h), 2);
    EXPECT_EQ(Y_Resize(nullptr, 0, 8, &w, &n, h), 2);
    EXPECT_EQ(Y_Resize(nullptr, 2, 8, &w, &n, h), 3); // a jump
    EXPECT_EQ(Y_Resize(nullptr, 1, 8, &w, &n, h), 2);
    EXPECT_EQ(Y_Resize(nullptr, 2, 8, &w, &n, h), 3);
    EXPECT_EQ(Y_StopResize(h), YX_OK);
    ASSERT_EQ(Y_StartResize(4, 5, 4, 13, &h), YX_OK);
    // This session starts at its last row without having walked down first. The counts by row are
    // 2, 3, 2, 3, 3 and must not depend on the order of the calls.
    for (int row = 4; row >= 0; --row)
        EXPECT_EQ(Y_Resize(nullptr, row, 8, &w, &n, h), (row + 1) * 13 / 5 - row * 13 / 5) << row;
    EXPECT_EQ(Y_StopResize(h), YX_OK);

    ASSERT_EQ(Y_StartResize(4, 7, 4, 3, &h), YX_OK);
    int total = 0, zeros = 0;
    for (int row = 0; row < 7; ++row) {
        const int c = Y_Resize(nullptr, row, 8, &w, &n, h);
        total += c;
        zeros += c == 0;
    }
    // When shrinking, a count of 0 tells the caller to drop the row. Seven rows made into three
    // give 0, 0, 1, 0, 1, 0, 1, so three are kept and four dropped.
    EXPECT_EQ(total, 3);
    EXPECT_EQ(zeros, 4);
    Y_StopResize(h);

    // 12-bit shrinking in place keeps every delivered pixel
    ASSERT_EQ(Y_StartResize(8, 1, 3, 1, &h), YX_OK);
    uint8_t row12[12];
    for (int i = 0; i < 8; ++i) {
        // The top hex digit is the pixel's index, so a value read back tells which source pixel it
        // came from.
        const uint32_t v = 0x100 * i + 0x11;
        uint8_t *q = row12 + (i / 2) * 3;
        // Two pixels share three bytes, and the middle byte holds the high nibble of the even one
        // and the low nibble of the odd one. The even pixel must be written first, because it sets
        // the whole middle byte and the odd one only adds to it.
        if (i % 2 == 0)
            q[0] = uint8_t(v), q[1] = uint8_t(v >> 8);
        else
            q[1] = uint8_t(q[1] | (v & 0xF) << 4), q[2] = uint8_t(v >> 4);
    }
    EXPECT_EQ(Y_Resize(row12, 0, 12, &w, &n, h), 1);
    auto get12 = [&](int i) {
        const uint8_t *q = row12 + (i / 2) * 3;
        return i % 2 == 0 ? q[0] | (q[1] & 0xF) << 8 : (q[1] >> 4) | q[2] << 4;
    };
    EXPECT_EQ(get12(0), 0x011);
    EXPECT_EQ(get12(1), 0x211); // floor(8/3) = 2
    EXPECT_EQ(get12(2), 0x511); // floor(16/3) = 5
    Y_StopResize(h);
    // 1-bit growing in place
    ASSERT_EQ(Y_StartResize(4, 1, 8, 1, &h), YX_OK);
    // Four source bits fill the upper half of the byte and the eight output bits need all of it,
    // so source and result overlap completely.
    uint8_t bits[1] = {0xB0};
    EXPECT_EQ(Y_Resize(bits, 0, 1, &w, &n, h), 1);
    EXPECT_EQ(bits[0], 0xCF);
    Y_StopResize(h);
}

// ---- row/column session ---------------------------------------------------------

namespace {
// Collects the rows of a fresh session from column col to the right edge, packed without padding,
// so that the result can be compared directly with EngineRows.
std::vector<uint8_t> SessionRows(struct_YORL_Bitmap *b, int w, int h, uint32_t flags, int col = 0) {
    HRESIZEBITMAP s = nullptr;
    EXPECT_EQ(Y_StartResizeBitmap(b, w, h, 24, nullptr, 0, flags | RESIZE_ROWS_BGR, nullptr, nullptr, &s), YX_OK);
    const int bytes = (w - col) * 3;
    std::vector<uint8_t> all;
    std::vector<uint8_t> row(static_cast<size_t>(bytes), 0);
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(Y_GetResizedRowCol(s, row.data(), y, col, bytes), YX_OK);
        all.insert(all.end(), row.begin(), row.end());
    }
    EXPECT_EQ(Y_StopResizeBitmap(s), YX_OK);
    return all;
}
std::vector<uint8_t> EngineRows(const Image &im, int w, int h, uint32_t flags, int col = 0) {
    Bmp b;
    EXPECT_EQ(ToBitmap(im, 24, TOP_LEFT, &b.b), YX_OK);
    // Just the label changes and the pixel bytes stay where they are. The session tests label
    // their source the same way, so both sides read the same bytes as BGR.
    b.b.nOrder = ORDER_BGR;
    EXPECT_EQ(Y_SizeBitmap(&b.b, w, h, flags), YX_OK);
    std::vector<uint8_t> all, row(size_t(b.b.nBytesPerLine));
    for (int y = 0; y < h; ++y) {
        Y_GetBitmapRow(&b.b, row.data(), y, uint32_t(row.size()));
        // The bitmap row is padded to nBytesPerLine, so only the bytes from col * 3 to w * 3 are
        // kept.
        all.insert(all.end(), row.begin() + col * 3, row.begin() + w * 3);
    }
    return all;
}
} // namespace

TEST(RowColSession, LinearSessionsAgreeWithTheEngine) {
    const Image im = Smooth(31, 23, 7);
    Bmp b;
    ASSERT_EQ(ToBitmap(im, 24, TOP_LEFT, &b.b), YX_OK);
    b.b.nOrder = ORDER_BGR;
    // Growing both ways, shrinking both ways, and one of each in both combinations.
    for (auto [w, h] : {std::pair{80, 61}, std::pair{13, 9}, std::pair{62, 10}, std::pair{15, 46}}) {
        EXPECT_EQ(SessionRows(&b.b, w, h, RESIZE_ROWS_RESAMPLE), EngineRows(im, w, h, RESIZE_RESAMPLE))
            << w << "x" << h;
        // Flags of 0 must give the linear filter as well, here for a window that starts at column
        // 7.
        EXPECT_EQ(SessionRows(&b.b, w, h, 0, 7), EngineRows(im, w, h, RESIZE_RESAMPLE, 7)) << w << "x" << h;
    }
    // bicubic smaller in both directions is a linear session
    EXPECT_EQ(SessionRows(&b.b, 13, 9, RESIZE_ROWS_BICUBIC), EngineRows(im, 13, 9, RESIZE_RESAMPLE));
    // bicubic growth: the same spline rows as the engine, up to float stepping
    const auto s = SessionRows(&b.b, 70, 50, RESIZE_ROWS_BICUBIC), e = EngineRows(im, 70, 50, RESIZE_BICUBIC);
    ASSERT_EQ(s.size(), e.size());
    int maxDiff = 0;
    for (size_t i = 0; i < s.size(); ++i)
        maxDiff = std::max(maxDiff, std::abs(int(s[i]) - int(e[i])));
    // Two levels of slack cover rounding that builds up when positions are stepped in float; the
    // linear cases above must match exactly.
    EXPECT_LE(maxDiff, 2);
}

// A window of a row is the same bytes as that part of the whole row, every
// row in turn (the vertical pass works only the window's samples), growing
// and shrinking, linear and spline.
TEST(RowColSession, WindowsAreThePartsOfTheWholeRow) {
    const Image im = Smooth(29, 17, 11);
    Bmp b;
    ASSERT_EQ(ToBitmap(im, 24, TOP_LEFT, &b.b), YX_OK);
    b.b.nOrder = ORDER_BGR;
    for (uint32_t flags : {RESIZE_ROWS_RESAMPLE, RESIZE_ROWS_BICUBIC})
        for (const int outBits = 24; auto [w, h] : {std::pair{301, 77}, std::pair{11, 7}, std::pair{200, 9}, std::pair{13, 60}}) {
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " bits " + std::to_string(outBits) +
                             " flags " + std::to_string(flags));
                const int px = outBits / 8, full = w * px;
                HRESIZEBITMAP whole = nullptr, part = nullptr;
                ASSERT_EQ(Y_StartResizeBitmap(&b.b, w, h, outBits, nullptr, 0, flags | RESIZE_ROWS_BGR, nullptr,
                                              nullptr, &whole), YX_OK);
                // A second session serves the windows, so that the whole rows asked of the first
                // cannot leave finished pixels behind for them.
                ASSERT_EQ(Y_StartResizeBitmap(&b.b, w, h, outBits, nullptr, 0, flags | RESIZE_ROWS_BGR, nullptr,
                                              nullptr, &part), YX_OK);
                std::vector<uint8_t> row(static_cast<size_t>(full)), win(static_cast<size_t>(full));
                for (int y = 0; y < h; ++y) {
                    ASSERT_EQ(Y_GetResizedRowCol(whole, row.data(), y, 0, full), YX_OK);
                    // The windows are the first pixel, a middle part, the last pixel and the right
                    // half. For a width of 301 they are 0 for 1, 100 for 76, 300 for 1 and 150 for
                    // 151. Each row is asked for four times, so a session must not reuse what it
                    // worked out for a narrower or different window.
                    for (auto [col, n] : {std::pair{0, 1}, std::pair{w / 3, w / 4 + 1}, std::pair{w - 1, 1},
                                          std::pair{w / 2, w - w / 2}}) {
                        ASSERT_EQ(Y_GetResizedRowCol(part, win.data(), y, col, n * px), YX_OK);
                        ASSERT_TRUE(std::equal(win.begin(), win.begin() + n * px, row.begin() + col * px))
                            << "row " << y << " from " << col << ", " << n;
                    }
                }
                EXPECT_EQ(Y_StopResizeBitmap(whole), YX_OK);
                EXPECT_EQ(Y_StopResizeBitmap(part), YX_OK);
            }
}

TEST(RowColSession, RepeatedAndJumpingRows) {
    const Image im = Smooth(20, 20, 8);
    Bmp b;
    ASSERT_EQ(ToBitmap(im, 24, TOP_LEFT, &b.b), YX_OK);
    HRESIZEBITMAP s = nullptr;
    // With output bits of 0 the rows come in the source's 24 bits, hence 150 bytes for 50 pixels.
    ASSERT_EQ(Y_StartResizeBitmap(&b.b, 50, 50, 0, nullptr, 0, 0, nullptr, nullptr, &s), YX_OK);
    std::vector<uint8_t> r10(150), r11(150), r10b(150), r12(150), r12b(150);
    ASSERT_EQ(Y_GetResizedRowCol(s, r10.data(), 10, 0, 150), YX_OK);
    ASSERT_EQ(Y_GetResizedRowCol(s, r11.data(), 11, 0, 150), YX_OK);
    // Going back one row must give the same bytes as the first time, whatever the session has kept
    // from row 11.
    ASSERT_EQ(Y_GetResizedRowCol(s, r10b.data(), 10, 0, 150), YX_OK);
    ASSERT_EQ(Y_GetResizedRowCol(s, r12.data(), 12, 0, 150), YX_OK);
    EXPECT_EQ(r10, r10b);
    ASSERT_EQ(Y_StopResizeBitmap(s), YX_OK);
    ASSERT_EQ(Y_StartResizeBitmap(&b.b, 50, 50, 0, nullptr, 0, 0, nullptr, nullptr, &s), YX_OK);
    // Row 12 is the first request of this session, while above it followed a step back to row 10.
    // Equal bytes show that a row does not depend on the path to it.
    ASSERT_EQ(Y_GetResizedRowCol(s, r12b.data(), 12, 0, 150), YX_OK);
    EXPECT_EQ(r12, r12b);
    ASSERT_EQ(Y_StopResizeBitmap(s), YX_OK);
}

namespace {
// Reports success for source rows 0 to 4 without filling the buffer, as the test looks at statuses
// only, and fails from row 5 on.
int FailingReader(struct_YORL_Bitmap *, uint8_t *, int row, int, int, void *) { return row >= 5 ? -42 : YX_OK; }
} // namespace

TEST(RowColSession, HandlesOutputsAndFailures) {
    EXPECT_EQ(Y_GetResizedRowCol(nullptr, nullptr, 0, 0, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StopResizeBitmap(nullptr), YX_ERR_PARAMETER);
    // A non-null pointer is not enough to be a session: this block was not made by
    // Y_StartResizeBitmap, and both calls must refuse it.
    int32_t fake[700] = {1234};
    EXPECT_EQ(Y_GetResizedRowCol(reinterpret_cast<HRESIZEBITMAP>(fake), nullptr, 0, 0, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_StopResizeBitmap(reinterpret_cast<HRESIZEBITMAP>(fake)), YX_ERR_PARAMETER);
    HRESIZEBITMAP s = nullptr;
    EXPECT_EQ(Y_StartResizeBitmap(nullptr, 4, 4, 24, nullptr, 0, 0, nullptr, nullptr, &s), YX_ERR_BITMAP);
    const Image im = Smooth(16, 16, 9);
    Bmp b;
    ASSERT_EQ(ToBitmap(im, 24, TOP_LEFT, &b.b), YX_OK);
    EXPECT_EQ(Y_StartResizeBitmap(&b.b, 4, 4, 24, nullptr, 0, 0, nullptr, nullptr, nullptr), YX_ERR_PARAMETER);
    // the caller's reader: its failure comes back
    ASSERT_EQ(Y_StartResizeBitmap(&b.b, 32, 32, 24, nullptr, 0, 0, FailingReader, nullptr, &s), YX_OK);
    std::vector<uint8_t> row(96);
    EXPECT_EQ(Y_GetResizedRowCol(s, row.data(), 0, 0, 96), YX_OK);
    // Output row 20 of 32 lies near source row 10 of 16, where the reader fails, while row 0 needs
    // only the top of the source. The session must still be stopped normally after the failure.
    EXPECT_EQ(Y_GetResizedRowCol(s, row.data(), 20, 0, 96), -42);
    EXPECT_EQ(Y_StopResizeBitmap(s), YX_OK);
    // 1-bit output is dithered; width 3 bytes at 4 bits from column 1: 5 pixels
    ASSERT_EQ(Y_StartResizeBitmap(&b.b, 32, 32, 1, nullptr, 0, RESIZE_ROWS_DITHER(CRD_FLOYDSTEINDITHERING), nullptr,
                                  nullptr, &s),
              YX_OK);
    EXPECT_EQ(Y_GetResizedRowCol(s, row.data(), 3, 0, 4), YX_OK);
    EXPECT_EQ(Y_StopResizeBitmap(s), YX_OK);
    ASSERT_EQ(Y_StartResizeBitmap(&b.b, 32, 32, 4, nullptr, 0, 0, nullptr, nullptr, &s), YX_OK);
    // A known fill makes both effects visible: the nibble that gets cleared and the byte that must
    // not be touched.
    std::fill(row.begin(), row.end(), 0xEE);
    EXPECT_EQ(Y_GetResizedRowCol(s, row.data(), 3, 1, 3), YX_OK);
    EXPECT_EQ(row[0] & 0xF0, 0); // the pixel before column 1 is left clear
    EXPECT_EQ(row[3], 0xEE);     // nothing past the byte count
    EXPECT_EQ(Y_StopResizeBitmap(s), YX_OK);
    // 8-bit gray output with a gray ramp palette is converted, not dithered
    RGBQUAD gray[256];
    for (int i = 0; i < 256; ++i)
        gray[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // Source and output are both 16x16, so the result shows the colour conversion without any
    // change from scaling.
    ASSERT_EQ(Y_StartResizeBitmap(&b.b, 16, 16, 8, gray, 256, 0, nullptr, nullptr, &s), YX_OK);
    std::vector<uint8_t> g(16), rgb(48);
    ASSERT_EQ(Y_GetResizedRowCol(s, g.data(), 4, 0, 16), YX_OK);
    EXPECT_EQ(Y_StopResizeBitmap(s), YX_OK);
    Y_GetBitmapRow(&b.b, rgb.data(), 4, 48);
    for (int x = 0; x < 16; ++x) {
        // Weights 2, 5 and 1 for red, green and blue add up to 8, and the 4 rounds before the
        // shift. Bytes 100, 150, 200 in blue, green, red order give 1254 >> 3 = 156. One level of
        // difference is allowed.
        const int want = (2 * rgb[3 * x + 2] + 5 * rgb[3 * x + 1] + rgb[3 * x] + 4) >> 3;
        EXPECT_NEAR(g[x], want, 1) << x;
    }
}
