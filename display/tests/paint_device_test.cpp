// Paints onto test-made devices: bands and their budget, printers' work
// area, the library's own dithering at 1, 4 and 8 bits.
#include "display_testkit.h"
#include "paint_internal.h"

#include <cstring>
#include <random>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace paint_device_test {

using dtest::Bmp;
using namespace yx::disp;

namespace {

struct ModeGuard {
    uint32_t saved = Y_SetDisplayMode(0, 0);
    ~ModeGuard() { Y_SetDisplayMode(0xFFFFFFFFu, saved); }
    void Set(uint32_t f) const { Y_SetDisplayMode(0xFFFFFFFFu, f); }
};

struct Device {
    HDC dc;
    int w, h;
    Device(int bits, int w_, int h_, int technology = DT_RASDISPLAY, const RGBQUAD *system = nullptr) : w(w_), h(h_) {
        YxTestDevice d{};
        d.nTechnology = technology;
        d.nBitsPerPixel = bits;
        d.nWidth = w, d.nHeight = h;
        PALETTEENTRY e[256];
        if (system) {
            for (int i = 0; i < 256; ++i) e[i] = PALETTEENTRY{system[i].rgbRed, system[i].rgbGreen, system[i].rgbBlue, 0};
            d.bPalette = TRUE, d.pEntries = e, d.nEntries = 256;
        }
        dc = YxTestCreateDevice(&d);
        EXPECT_NE(dc, nullptr);
    }
    ~Device() { DeleteDC(dc); }
    std::vector<uint8_t> Rgb(int x, int y, int ww, int hh) const {
        std::vector<uint8_t> v(static_cast<size_t>(ww) * hh * 3);
        EXPECT_TRUE(YxTestReadDc(dc, x, y, ww, hh, v.data()));
        return v;
    }
};

struct Log {
    Log() { YxTestGdiLogStart(); }
    ~Log() { YxTestGdiLogStop(); }
    std::vector<YxTestGdiLogEntry> Blits() const {
        std::vector<YxTestGdiLogEntry> v;
        for (int i = 0; i < YxTestGdiLogCount(); ++i) {
            YxTestGdiLogEntry e;
            if (YxTestGdiLogGet(i, &e) && e.nKind == YX_GDILOG_STRETCHDIBITS) v.push_back(e);
        }
        return v;
    }
};

void FillRandom(struct_YORL_Bitmap &b, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < b.nHeight; ++y) {
        for (auto &v : row) v = static_cast<uint8_t>(rng());
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    if (b.nBitsPerPixel <= 8) Y_CreateBitmapFixedPalette(&b);
}

int64_t Stride(int w, int bits) { return (int64_t(w) * bits + 31) / 32 * 4; }

} // namespace

TEST(PaintDevice, BandsStayWithinTheirBudget) {
    ModeGuard mode;
    Device dev(24, 1300, 1300);
    // 600 wide at 8 bits: 436 rows a band, for the plain and the gray engines
    for (uint32_t flags : {uint32_t(DISPLAYMODE_DEFAULT), uint32_t(DISPLAYMODE_DEFAULT | DISPLAYMODE_SCALETOGRAY)}) {
        mode.Set(flags);
        Bmp b(600, 1000, flags & DISPLAYMODE_SCALETOGRAY ? 1 : 8);
        FillRandom(b.b, 1);
        Log log;
        const RECT dst{0, 0, 600, 1000};
        ASSERT_EQ(Y_PaintDC(dev.dc, &b.b, nullptr, nullptr, &dst, nullptr, SRCCOPY), YX_OK);
        const auto v = log.Blits();
        ASSERT_EQ(v.size(), 3u) << "flags " << flags;
        EXPECT_EQ(v[0].biHeight, 436);
        EXPECT_EQ(v[1].biHeight, 436);
        EXPECT_EQ(v[2].biHeight, 1000 - 872);
        for (const auto &e : v) {
            EXPECT_EQ(e.biWidth, 600);
            EXPECT_EQ(e.biBitCount, 8);
            EXPECT_EQ(e.wDest, e.wSrc);
            EXPECT_EQ(e.hDest, e.hSrc) << "bands go out 1:1";
        }
    }
    // every engine and turn: no band above 256 KiB
    struct Case {
        int bits, vp;
        uint32_t flags;
        RECT dst;
    };
    const Case cases[] = {
        {24, 2, DISPLAYMODE_DEFAULT, {0, 0, 1200, 900}},
        {24, 4, DISPLAYMODE_DEFAULT, {0, 0, 1000, 1250}},
        {32, 7, DISPLAYMODE_DEFAULT, {0, 0, 1100, 1000}},
        {1, 5, DISPLAYMODE_SCALETOGRAY, {0, 0, 900, 1290}},
        {1, 2, DISPLAYMODE_SCALETOGRAY, {0, 0, 1290, 1290}},
        {1, 4, DISPLAYMODE_FAVORBLACK, {0, 0, 1200, 1200}},
        {1, 2, DISPLAYMODE_SCALETOGRAY, {0, 0, 300, 200}},
    };
    for (const Case &c : cases) {
        mode.Set(c.flags);
        Bmp b(1000, 700, c.bits);
        b.b.nViewPerspective = c.vp;
        FillRandom(b.b, 2);
        Log log;
        ASSERT_EQ(Y_PaintDC(dev.dc, &b.b, nullptr, nullptr, &c.dst, nullptr, SRCCOPY), YX_OK);
        const auto v = log.Blits();
        ASSERT_GT(v.size(), 0u);
        int64_t area = 0;
        for (const auto &e : v) {
            EXPECT_LE(Stride(e.biWidth, e.biBitCount) * std::abs(e.biHeight), 0x40000) << c.bits << " vp " << c.vp;
            area += int64_t(e.wDest) * e.hDest;
        }
        EXPECT_EQ(area, int64_t(c.dst.right - c.dst.left) * (c.dst.bottom - c.dst.top)) << "every pixel once";
    }
}

TEST(PaintDevice, PrintersKeepTheScreenWorkArea) {
    ModeGuard mode;
    Device printer(24, 300, 300, DT_RASPRINTER);
    YorlDisplayThreadData *td = Y_GetDisplayThreadData();
    ASSERT_NE(td, nullptr);
    for (uint32_t flags : {uint32_t(DISPLAYMODE_DEFAULT), uint32_t(0)}) {
        mode.Set(flags);
        for (int bits : {4, 8, 24, 32, 3}) {
            Bmp b(40, 30, bits);
            FillRandom(b.b, 3);
            const YorlDisplayBitmapInfo before = td->ScreenInfo;
            for (RECT dst : {RECT{0, 0, 40, 30}, RECT{0, 0, 77, 51}}) {
                ASSERT_EQ(Y_PaintDC(printer.dc, &b.b, nullptr, nullptr, &dst, nullptr, SRCCOPY), YX_OK);
                EXPECT_EQ(std::memcmp(&before, &td->ScreenInfo, sizeof before), 0) << bits << " bits";
            }
        }
    }
}

// The library's own dithering to devices of 1, 4 and 8 bits: ordered output
// is the matrix's, and both methods keep 16 x 16 block means.
TEST(PaintDevice, DitheredPaintsKeepBlockMeans) {
    ModeGuard mode;
    const int W = 64, H = 64;
    Bmp b(W, H, 24, ORDER_BGR);
    auto level = [](int x, int y) { return 16 + 3 * x + y; }; // gray, 16..269 clamped
    for (int y = 0; y < H; ++y) {
        std::vector<uint8_t> row(static_cast<size_t>(b.b.nBytesPerLine));
        for (int x = 0; x < W; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uint8_t>(std::min(255, level(x, y)));
        Y_PutBitmapRow(&b.b, row.data(), H - 1 - y, static_cast<uint32_t>(row.size()));
    }
    for (int bits : {1, 4, 8})
        for (bool ordered : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + (ordered ? "ordered" : "diffusion"));
            mode.Set(DISPLAYMODE_DEVICEDITHER | DISPLAYMODE_FIXEDPALETTE | (ordered ? DISPLAYMODE_ORDEREDDITHER : 0));
            // at 8 bits a palette device whose system palette is the fixed 256 colours
            Device dev(bits, W, H, DT_RASDISPLAY, bits == 8 ? Fixed256Palette() : nullptr);
            const RECT dst{0, 0, W, H};
            ASSERT_EQ(Y_PaintDC(dev.dc, &b.b, nullptr, nullptr, &dst, nullptr, SRCCOPY), YX_OK);
            const auto rgb = dev.Rgb(0, 0, W, H);
            double worst = 0;
            for (int by = 0; by < H; by += 16)
                for (int bx = 0; bx < W; bx += 16) {
                    double got = 0, want = 0;
                    for (int y = by; y < by + 16; ++y)
                        for (int x = bx; x < bx + 16; ++x) {
                            const uint8_t *p = &rgb[(size_t(y) * W + x) * 3];
                            got += (5 * p[1] + 2 * p[0] + p[2] + 4) / 8;
                            want += std::min(255, level(x, y));
                        }
                    worst = std::max(worst, std::abs(got - want) / 256);
                }
            // the ordered 8-bit quantiser takes the top bits, whose levels
            // (steps of 32) stand for steps of 36 and 85: a bias of its own
            EXPECT_LE(worst, bits == 8 && ordered ? 20 : 8);
            if (ordered && bits == 1)
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const bool white = kThresholds[1][y & 7][x & 7] < std::min(255, level(x, y));
                        ASSERT_EQ(rgb[(size_t(y) * W + x) * 3], white ? 255 : 0) << x << "," << y;
                    }
            if (ordered && bits == 4)
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const bool on = kThresholds[1][y & 7][x & 7] < std::min(255, level(x, y));
                        ASSERT_EQ(rgb[(size_t(y) * W + x) * 3], on ? 255 : 0) << x << "," << y;
                    }
        }
}

// On a palette device the paint palette, selected and realised, shows an
// indexed paint in the bitmap's own colours (as far as the device has room:
// 236 free entries beside the 20 static ones).
TEST(PaintDevice, IndexedPaintThroughThePaintPalette) {
    ModeGuard mode;
    mode.Set(DISPLAYMODE_DEFAULT | DISPLAYMODE_FIXEDPALETTE); // indexed, device dithering
    Device dev(8, 40, 30, DT_RASDISPLAY, Fixed256Palette());
    Bmp b(36, 20, 8);
    RGBQUAD pal[256] = {};
    for (int i = 0; i < 200; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(3 * i + 1), 77, 0};
    Y_PutBitmapColors(&b.b, 0, 256, pal);
    b.b.nColors = 256;
    std::vector<uint8_t> row(static_cast<size_t>(b.b.nBytesPerLine));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 36; ++x) row[x] = static_cast<uint8_t>((x * 5 + y * 7) % 200);
        Y_PutBitmapRow(&b.b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    HPALETTE hp = Y_CreatePaintPalette(dev.dc, &b.b);
    ASSERT_NE(hp, nullptr) << "an 8-bit bitmap whose palette is not the fixed one: method 2's fixed palette";
    // method 2 on an 8-bit device with the fixed palette flag: the fixed palette
    RGBQUAD got[256];
    ASSERT_EQ(Y_GetPaletteEntries(hp, 0, 256, got), 256);
    EXPECT_EQ(std::memcmp(got, Fixed256Palette(), sizeof got), 0);
    DeleteObject(reinterpret_cast<HGDIOBJ>(hp));
    // without device dithering the bitmap's own palette, and the paint shows its colours
    mode.Set(DISPLAYMODE_INDEXEDPAINT);
    hp = Y_CreatePaintPalette(dev.dc, &b.b);
    ASSERT_NE(hp, nullptr);
    HPALETTE old = SelectPalette(dev.dc, hp, FALSE);
    RealizePalette(dev.dc);
    const RECT dst{2, 3, 38, 23};
    ASSERT_EQ(Y_PaintDC(dev.dc, &b.b, nullptr, nullptr, &dst, nullptr, SRCCOPY), YX_OK);
    const auto rgb = dev.Rgb(2, 3, 36, 20);
    int bad = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 36; ++x) {
            const RGBQUAD &q = pal[(x * 5 + (19 - y) * 7) % 200]; // rows stored bottom-up
            const uint8_t *p = &rgb[(size_t(y) * 36 + x) * 3];
            if (p[0] != q.rgbRed || p[1] != q.rgbGreen || p[2] != q.rgbBlue) ++bad;
        }
    EXPECT_EQ(bad, 0);
    SelectPalette(dev.dc, old, FALSE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(hp));
}

namespace {

// The displayed rows of a bitmap as the kernel converts it to 24 bits, red first.
std::vector<uint8_t> KernelRgb(struct_YORL_Bitmap &src) {
    struct_YORL_Bitmap out{};
    EXPECT_EQ(Y_ColorResBitmap(&src, &out, 24, CRP_BYTEORDERBGR, nullptr, nullptr, 0, nullptr, nullptr), YX_OK);
    const int W = src.nWidth, H = src.nHeight;
    std::vector<uint8_t> v(size_t(W) * H * 3), row(static_cast<size_t>(out.nBytesPerLine));
    for (int y = 0; y < H; ++y) {
        Y_GetBitmapRow(&out, row.data(), src.nViewPerspective == BOTTOM_LEFT ? H - 1 - y : y,
                       static_cast<uint32_t>(row.size()));
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) v[(size_t(y) * W + x) * 3 + c] = row[size_t(x) * 3 + 2 - c];
    }
    Y_FreeBitmap(&out);
    return v;
}

} // namespace

// Every depth painted 1:1 under every display mode: a device without a
// palette (more than 8 bits) shows the true colours, indexed painting or not,
// with no paint palette selected; palette devices keep the picture's mean.
TEST(PaintDevice, EveryDepthIntoEveryDeviceShowsItsColours) {
    ModeGuard mode;
    const int W = 48, H = 24;
    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        Bmp b(W, H, bits);
        FillRandom(b.b, unsigned(bits));
        if (bits == 8) { // a gray ramp, the case that painted black
            RGBQUAD g[256];
            for (int i = 0; i < 256; ++i) g[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
            Y_PutBitmapColors(&b.b, 0, 256, g);
        }
        const auto want = KernelRgb(b.b);
        double wantMean = 0;
        for (uint8_t v : want) wantMean += v;
        wantMean /= double(want.size());
        for (const int devBits : {4, 8, 16, 24, 32}) {
            Device dev(devBits, W, H);
            for (uint32_t f = 0; f < 0x200; ++f) {
                if (f & 0x2) continue; // no such flag
                // palette devices paint indexed through a selected paint palette
                if (devBits <= 8 && (f & DISPLAYMODE_INDEXEDPAINT)) continue;
                SCOPED_TRACE(testing::Message() << bits << "-bit into " << devBits << "-bit, mode 0x" << std::hex << f);
                mode.Set(f);
                const RECT dst{0, 0, W, H};
                ASSERT_EQ(Y_PaintDC(dev.dc, &b.b, nullptr, nullptr, &dst, nullptr, SRCCOPY), YX_OK);
                const auto got = dev.Rgb(0, 0, W, H);
                if (devBits > 8) {
                    // a 16-bit device keeps five bits a channel
                    const int tol = devBits == 16 ? 8 : 0;
                    int bad = 0;
                    for (size_t i = 0; i < got.size(); ++i)
                        if (std::abs(int(got[i]) - int(want[i])) > tol) ++bad;
                    EXPECT_EQ(bad, 0);
                } else {
                    double mean = 0;
                    for (uint8_t v : got) mean += v;
                    EXPECT_NEAR(mean / double(got.size()), wantMean, 40.0);
                }
            }
        }
    }
}

} // namespace paint_device_test
