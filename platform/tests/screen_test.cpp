#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CapsCase {
    int index;
    int trueColour; // default screen
    int palette;    // 8-bit palette device of 800 x 600
};

const CapsCase kCaps[] = {
    {HORZRES, 1024, 800},   {VERTRES, 768, 600},     {BITSPIXEL, 32, 8},       {PLANES, 1, 1},
    {LOGPIXELSX, 96, 96},   {LOGPIXELSY, 96, 96},    {SIZEPALETTE, 0, 256},    {NUMCOLORS, -1, 20},
    {NUMRESERVED, 0, 20},   {COLORRES, 24, 18},      {9999, 0, 0},
};

class Screen : public testing::Test {
protected:
    void TearDown() override { YxTestSetScreen(32, 1024, 768, nullptr, 0); }
};

TEST_F(Screen, DeviceCapsOfBothKinds) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    for (const CapsCase &c : kCaps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.trueColour) << c.index;
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    PALETTEENTRY pe[4];
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 4, pe), 0u); // no system palette in true colour

    YxTestSetScreen(8, 800, 600, nullptr, 0);
    for (const CapsCase &c : kCaps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.palette) << c.index;
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    YxTestSetScreen(24, 0, 0, nullptr, 0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
    YxTestSetScreen(4, 10, 10, nullptr, 0); // not a depth the screen takes
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0); // a released DC is refused
}

TEST_F(Screen, DefaultSystemPalette) {
    YxTestSetScreen(8, 640, 480, nullptr, 0);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 256u);
    PALETTEENTRY pe[256];
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, pe), 256u);
    struct Fixed {
        int index;
        BYTE r, g, b;
    };
    const Fixed statics[] = {{0, 0, 0, 0},         {1, 128, 0, 0},       {7, 192, 192, 192},   {8, 192, 220, 192},
                             {9, 166, 202, 240},   {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128},
                             {249, 255, 0, 0},     {252, 0, 0, 255},     {255, 255, 255, 255}};
    for (const Fixed &f : statics) {
        SCOPED_TRACE(f.index);
        EXPECT_EQ(pe[f.index].peRed, f.r);
        EXPECT_EQ(pe[f.index].peGreen, f.g);
        EXPECT_EQ(pe[f.index].peBlue, f.b);
    }
    // A rising gray ramp in between.
    for (int i = 10; i < 246; ++i) {
        EXPECT_EQ(pe[i].peRed, pe[i].peGreen);
        EXPECT_EQ(pe[i].peRed, pe[i].peBlue);
        if (i > 10) { EXPECT_GT(pe[i].peRed, pe[i - 1].peRed) << i; }
    }
    EXPECT_EQ(pe[10].peRed, 0);
    EXPECT_EQ(pe[245].peRed, 255);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 250, 10, pe), 6u);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 256, 1, pe), 0u);
    ReleaseDC(nullptr, dc);
}

TEST_F(Screen, GivenSystemPalette) {
    PALETTEENTRY mine[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    YxTestSetScreen(8, 0, 0, mine, 3);
    HDC dc = GetDC(nullptr);
    PALETTEENTRY pe[256];
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, pe), 256u);
    EXPECT_EQ(pe[2].peBlue, 9);
    EXPECT_EQ(pe[255].peRed, 255); // the rest stays as by default
    ReleaseDC(nullptr, dc);
}

TEST_F(Screen, EachGetDcIsItsOwnObject) {
    YxLiveCounts before, after;
    YxTestLiveCounts(&before);
    HDC a = GetDC(nullptr), b = GetDC(nullptr);
    EXPECT_NE(a, b);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects + 2);
    EXPECT_EQ(ReleaseDC(nullptr, a), 1);
    EXPECT_EQ(GetDeviceCaps(b, PLANES), 1);
    EXPECT_EQ(ReleaseDC(nullptr, b), 1);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(GetDeviceCaps(nullptr, PLANES), 0);
}


template <class T> HGDIOBJ Sel(HDC dc, T h) { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(h)); }
template <class T> BOOL Del(T h) { return DeleteObject(reinterpret_cast<HGDIOBJ>(h)); }

// A top-down DIB section.
HBITMAP Dib(int w, int h, int bpp, void **bits) {
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } bi{};
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = w;
    bi.h.biHeight = -h;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = static_cast<WORD>(bpp);
    for (int i = 0; i < 256; ++i) bi.c[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS, bits, nullptr, 0);
}

// The pixel at (x, y) of a DC as 0xRRGGBB.
DWORD Pixel(HDC dc, int x, int y) {
    BYTE rgb[3] = {};
    if (!YxTestReadDc(dc, x, y, 1, 1, rgb)) return 0xFFFFFFFFu;
    return static_cast<DWORD>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
}

// Fills a rectangle of a DC with a solid colour.
void Fill(HDC dc, int x, int y, int w, int h, COLORREF cr) {
    HBRUSH b = CreateSolidBrush(cr);
    HGDIOBJ old = Sel(dc, b);
    EXPECT_TRUE(PatBlt(dc, x, y, w, h, PATCOPY));
    Sel(dc, old);
    Del(b);
}

HDC MakeDevice(int technology, int bits, int w, int h, int dpi = 96, BOOL palette = FALSE,
               const PALETTEENTRY *entries = nullptr, int n = 0) {
    YxTestDevice d{technology, bits, w, h, dpi, dpi, palette, entries, n};
    return YxTestCreateDevice(&d);
}

const int kCapsIndex[] = {TECHNOLOGY, BITSPIXEL, PLANES,     NUMCOLORS,  RASTERCAPS, SIZEPALETTE,
                          HORZRES,    VERTRES,   LOGPIXELSX, LOGPIXELSY, HORZSIZE,   VERTSIZE};

// The screen and memory DCs made from it answer the oracle's caps, whatever
// bitmap a memory DC holds.
TEST_F(Screen, CapsOfTheScreenAndOfMemoryDcsEqualTheOracle) {
    std::ifstream f(YX_TEST_DATA_DIR "/gdi-oracle/devices.txt");
    ASSERT_TRUE(f.good());
    HDC screen = GetDC(nullptr), mem = CreateCompatibleDC(screen);
    std::string line;
    int checked = 0;
    while (std::getline(f, line)) {
        if (line.compare(0, 2, "K ") != 0) continue;
        std::istringstream in(line);
        std::string tag, name, eq;
        in >> tag >> name >> eq;
        HDC dc = name == "screen" ? screen : mem;
        HBITMAP bm = nullptr;
        HGDIOBJ old = nullptr;
        if (name == "memory-ddb") old = Sel(mem, bm = CreateCompatibleBitmap(screen, 8, 8));
        if (name.compare(0, 10, "memory-dib") == 0) {
            void *bits;
            bm = Dib(8, 8, std::stoi(name.substr(10)), &bits);
            old = Sel(mem, bm);
        }
        for (int index : kCapsIndex) {
            int want = 0;
            in >> want;
            EXPECT_EQ(GetDeviceCaps(dc, index), want) << name << " caps " << index;
        }
        if (bm) {
            Sel(mem, old);
            Del(bm);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 9);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

struct DeviceCase {
    int technology, bits;
    BOOL palette;
    int dpi;
    int numColors, sizePalette, reserved;
    COLORREF red; // what a solid red brush shows
};

// Virtual devices of every depth: their caps, the caps of memory DCs made
// compatible with them, and what a solid brush shows on them.
TEST_F(Screen, VirtualDevicesOfEveryDepth) {
    const DeviceCase cases[] = {
        {DT_RASDISPLAY, 1, FALSE, 96, 2, 0, 0, 0x000000},           // red is nearer black than white
        {DT_RASPRINTER, 1, FALSE, 300, 2, 0, 0, 0x000000},
        {DT_RASDISPLAY, 4, FALSE, 96, 16, 0, 0, 0xFF0000},
        {DT_RASDISPLAY, 8, TRUE, 96, 20, 256, 20, 0xFF0000},        // a static colour
        {DT_RASDISPLAY, 8, FALSE, 96, 256, 0, 0, 0xFF0000},
        {DT_RASDISPLAY, 16, FALSE, 120, -1, 0, 0, 0xF80000},        // 5-6-5, read back shifted up
        {DT_RASPRINTER, 24, FALSE, 600, -1, 0, 0, 0xFF0000},
        {DT_RASDISPLAY, 32, FALSE, 96, -1, 0, 0, 0xFF0000},
    };
    for (const DeviceCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " technology " << c.technology);
        YxLiveCounts before, after;
        YxTestLiveCounts(&before);
        HDC dev = MakeDevice(c.technology, c.bits, 40, 30, c.dpi, c.palette);
        ASSERT_NE(dev, nullptr);
        HDC mem = CreateCompatibleDC(dev);
        for (HDC dc : {dev, mem}) {
            EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), c.technology);
            EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), c.bits);
            EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), c.numColors);
            EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), c.sizePalette);
            EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), c.reserved);
            EXPECT_EQ((GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) != 0, c.palette != FALSE);
            EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 40);
            EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 30);
            EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi);
            EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi);
            EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), (40 * 254 + c.dpi * 5) / (c.dpi * 10));
        }
        EXPECT_EQ(GetSystemPaletteEntries(dev, 0, 0, nullptr), static_cast<UINT>(c.sizePalette));
        int w = 0, h = 0;
        ASSERT_TRUE(YxTestDcSize(dev, &w, &h));
        EXPECT_EQ(w * 1000 + h, 40030);
        EXPECT_EQ(Pixel(dev, 39, 29), 0x000000u); // surfaces start black
        Fill(dev, 2, 3, 4, 5, RGB(255, 0, 0));
        EXPECT_EQ(Pixel(dev, 2, 3), c.red);
        EXPECT_EQ(Pixel(dev, 5, 7), c.red);
        EXPECT_EQ(Pixel(dev, 6, 7), 0x000000u);
        EXPECT_EQ(GetPixel(dev, 3, 4), RGB(c.red >> 16, (c.red >> 8) & 0xFF, c.red & 0xFF));
        EXPECT_FALSE(YxTestReadDc(dev, 39, 29, 2, 1, reinterpret_cast<BYTE *>(&w)));
        EXPECT_TRUE(DeleteDC(mem));
        EXPECT_EQ(ReleaseDC(nullptr, dev), 0); // not a DC of GetDC
        EXPECT_TRUE(DeleteDC(dev));
        EXPECT_FALSE(DeleteDC(dev));
        YxTestLiveCounts(&after);
        EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    }
    // bad descriptions
    EXPECT_EQ(MakeDevice(DT_RASDISPLAY, 3, 10, 10), nullptr);
    EXPECT_EQ(MakeDevice(DT_RASDISPLAY, 24, 0, 10), nullptr);
    EXPECT_EQ(MakeDevice(DT_RASDISPLAY, 24, 10, 1 << 20), nullptr);
    EXPECT_EQ(MakeDevice(DT_METAFILE, 24, 10, 10), nullptr);
    EXPECT_EQ(YxTestCreateDevice(nullptr), nullptr);
}

HPALETTE MakePalette(const std::vector<PALETTEENTRY> &entries) {
    std::vector<uint8_t> buf(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto *lp = reinterpret_cast<LOGPALETTE *>(buf.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) lp->palPalEntry[i] = entries[i];
    return CreatePalette(lp);
}

// A foreground palette takes the free system entries (one per distinct
// colour; PC_NOCOLLAPSE gets its own even when equal; an exact static colour
// is shared); colours then map to the nearest realised entry, palette
// indices to their entries. A background palette takes only what is still
// free and maps the rest to the nearest existing entries.
TEST_F(Screen, PaletteRealisationOnAPaletteDevice) {
    HDC dev = MakeDevice(DT_RASDISPLAY, 8, 16, 16, 96, TRUE);
    ASSERT_NE(dev, nullptr);
    PALETTEENTRY before[256];
    ASSERT_EQ(GetSystemPaletteEntries(dev, 0, 256, before), 256u);
    const std::vector<PALETTEENTRY> mine = {
        {10, 200, 30, 0}, {0, 0, 0, 0}, {10, 200, 30, PC_NOCOLLAPSE}, {250, 100, 5, 0}};
    HPALETTE pal = MakePalette(mine);
    HPALETTE stock = SelectPalette(dev, pal, FALSE);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(stock), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(dev), 3u);
    PALETTEENTRY sys[256];
    ASSERT_EQ(GetSystemPaletteEntries(dev, 0, 256, sys), 256u);
    EXPECT_EQ(sys[10].peRed * 65536 + sys[10].peGreen * 256 + sys[10].peBlue, 0x0AC81E);
    EXPECT_EQ(sys[11].peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(sys[12].peRed, 250);
    EXPECT_EQ(std::memcmp(&sys[13], &before[13], sizeof(PALETTEENTRY) * 233), 0);
    EXPECT_EQ(RealizePalette(dev), 0u); // nothing changes the second time

    Fill(dev, 0, 0, 1, 1, PALETTEINDEX(3));
    EXPECT_EQ(Pixel(dev, 0, 0), 0xFA6405u);
    Fill(dev, 1, 0, 1, 1, RGB(12, 190, 40)); // nearest realised entry
    EXPECT_EQ(Pixel(dev, 1, 0), 0x0AC81Eu);
    Fill(dev, 2, 0, 1, 1, PALETTERGB(240, 110, 0));
    EXPECT_EQ(Pixel(dev, 2, 0), 0xFA6405u);
    Fill(dev, 3, 0, 1, 1, PALETTEINDEX(99)); // past the palette: entry 0
    EXPECT_EQ(Pixel(dev, 3, 0), 0x0AC81Eu);
    // a DIB painted onto the device maps to the realised entries too
    const BYTE dibPixels[4] = {0x28, 0xBE, 0x0C, 0}; // blue, green, red: 0C BE 28
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 1;
    bi.bmiHeader.biHeight = 1;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    EXPECT_EQ(StretchDIBits(dev, 4, 0, 1, 1, 0, 0, 1, 1, dibPixels, &bi, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(Pixel(dev, 4, 0), 0x0AC81Eu);

    // Another DC on the screen without the palette: static colours only.
    HDC other = CreateCompatibleDC(dev);
    EXPECT_EQ(GetDeviceCaps(other, SIZEPALETTE), 256);
    Fill(dev, 5, 0, 1, 1, RGB(12, 190, 40)); // still through dev's palette
    EXPECT_EQ(Pixel(dev, 5, 0), 0x0AC81Eu);
    SelectPalette(dev, stock, FALSE);
    Fill(dev, 6, 0, 1, 1, RGB(12, 190, 40));
    EXPECT_EQ(Pixel(dev, 6, 0), 0x008000u); // nearest static colour
    DeleteDC(other);

    // Background: 240 new colours where 233 entries are free.
    std::vector<PALETTEENTRY> many;
    for (int i = 0; i < 240; ++i) many.push_back(PALETTEENTRY{static_cast<BYTE>(i), 7, static_cast<BYTE>(255 - i), 0});
    HPALETTE big = MakePalette(many);
    SelectPalette(dev, pal, FALSE);
    RealizePalette(dev);
    HDC dev2 = CreateCompatibleDC(dev);
    HDC bg = dev; // the device's own DC realises in the background now
    SelectPalette(bg, big, TRUE);
    EXPECT_EQ(RealizePalette(bg), 233u);
    ASSERT_EQ(GetSystemPaletteEntries(dev, 0, 256, sys), 256u);
    EXPECT_EQ(sys[10].peGreen, 200); // the foreground's entries stay
    EXPECT_EQ(sys[13].peGreen, 7);
    Fill(dev, 7, 0, 1, 1, PALETTEINDEX(239)); // no entry left: the nearest one
    const DWORD got = Pixel(dev, 7, 0);
    EXPECT_NE(got, 0xEF0710u);
    EXPECT_LE(std::abs(static_cast<int>(got >> 16) - 239) + std::abs(static_cast<int>(got & 0xFF) - 16), 40);
    DeleteDC(dev2);
    SelectPalette(dev, stock, FALSE);
    EXPECT_TRUE(Del(pal));
    EXPECT_TRUE(Del(big));
    EXPECT_TRUE(Del(GetStockObject(DEFAULT_PALETTE))); // kept
    EXPECT_EQ(SelectPalette(dev, reinterpret_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE), stock);
    EXPECT_TRUE(DeleteDC(dev));
}

// Off palette devices RealizePalette changes nothing and answers 0 (as
// the oracle's true-colour screen does); palette indices still name entries.
TEST_F(Screen, PalettesOnTrueColour) {
    HDC dev = MakeDevice(DT_RASDISPLAY, 24, 4, 4);
    HPALETTE pal = MakePalette({{1, 2, 3, 0}, {200, 100, 50, 0}});
    SelectPalette(dev, pal, FALSE);
    EXPECT_EQ(RealizePalette(dev), 0u);
    Fill(dev, 0, 0, 1, 1, PALETTEINDEX(1));
    EXPECT_EQ(Pixel(dev, 0, 0), 0xC86432u);
    Fill(dev, 1, 0, 1, 1, PALETTERGB(3, 3, 3));
    EXPECT_EQ(Pixel(dev, 1, 0), 0x010203u);
    DeleteDC(dev);
    Del(pal);
}

// The log keeps each StretchDIBits (where, what, usage, raster operation,
// result) and each palette call, in order, only while it runs.
TEST_F(Screen, GdiLogOfStretchDibitsAndPalettes) {
    HDC dev = MakeDevice(DT_RASPRINTER, 24, 20, 20, 300);
    HPALETTE pal = MakePalette({{1, 2, 3, 0}});
    const BYTE px[8] = {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 2;
    bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 8;
    bi.bmiHeader.biClrUsed = 1;
    StretchDIBits(dev, 0, 0, 2, 2, 0, 0, 2, 2, px, &bi, DIB_RGB_COLORS, SRCCOPY); // before: not logged
    YxTestGdiLogStart();
    SelectPalette(dev, pal, TRUE);
    RealizePalette(dev);
    EXPECT_EQ(StretchDIBits(dev, 1, 2, 6, 8, 0, 1, 2, 1, px, &bi, DIB_PAL_COLORS, SRCAND), 2);
    EXPECT_EQ(StretchDIBits(dev, 0, 0, 2, 2, 0, 0, 2, 2, px, &bi, 7, SRCCOPY), 0); // bad usage, logged too
    YxTestGdiLogStop();
    SelectPalette(dev, pal, FALSE);
    ASSERT_EQ(YxTestGdiLogCount(), 4);
    YxTestGdiLogEntry e;
    ASSERT_TRUE(YxTestGdiLogGet(0, &e));
    EXPECT_EQ(e.nKind, YX_GDILOG_SELECTPALETTE);
    EXPECT_EQ(e.hDC, dev);
    EXPECT_EQ(e.hPalette, pal);
    EXPECT_TRUE(e.bForceBackground);
    ASSERT_TRUE(YxTestGdiLogGet(1, &e));
    EXPECT_EQ(e.nKind, YX_GDILOG_REALIZEPALETTE);
    EXPECT_EQ(e.hPalette, pal);
    ASSERT_TRUE(YxTestGdiLogGet(2, &e));
    EXPECT_EQ(e.nKind, YX_GDILOG_STRETCHDIBITS);
    EXPECT_EQ(e.xDest * 1000 + e.yDest * 100 + e.wDest * 10 + e.hDest, 1268);
    EXPECT_EQ(e.xSrc * 1000 + e.ySrc * 100 + e.wSrc * 10 + e.hSrc, 121);
    EXPECT_EQ(e.biWidth, 2);
    EXPECT_EQ(e.biHeight, -2);
    EXPECT_EQ(e.biBitCount, 8);
    EXPECT_EQ(e.biClrUsed, 1u);
    EXPECT_EQ(e.uUsage, static_cast<UINT>(DIB_PAL_COLORS));
    EXPECT_EQ(e.dwRop, static_cast<DWORD>(SRCAND));
    EXPECT_EQ(e.nResult, 2);
    ASSERT_TRUE(YxTestGdiLogGet(3, &e));
    EXPECT_EQ(e.nResult, 0);
    EXPECT_FALSE(YxTestGdiLogGet(4, &e));
    EXPECT_FALSE(YxTestGdiLogGet(-1, &e));
    YxTestGdiLogStart(); // starts afresh
    EXPECT_EQ(YxTestGdiLogCount(), 0);
    YxTestGdiLogStop();
    DeleteDC(dev);
    Del(pal);
}

// Logical coordinates go through the DC's origins (and, in the scalable
// modes, extents) in every drawing call; clip regions and brush origins stay
// in device units.
TEST_F(Screen, OriginsMoveEveryDrawingCall) {
    HDC dc = CreateCompatibleDC(nullptr), src = CreateCompatibleDC(nullptr);
    void *bits, *sbits;
    HBITMAP bm = Dib(20, 20, 24, &bits), sbm = Dib(20, 20, 24, &sbits);
    Sel(dc, bm);
    Sel(src, sbm);
    POINT prev{};
    EXPECT_TRUE(SetWindowOrgEx(dc, 5, 3, &prev));
    EXPECT_EQ(prev.x * 10 + prev.y, 0);
    EXPECT_TRUE(SetViewportOrgEx(dc, 2, 1, nullptr));
    EXPECT_TRUE(OffsetViewportOrgEx(dc, 1, 1, &prev));
    EXPECT_EQ(prev.x * 10 + prev.y, 21);
    // logical (x, y) is device (x - 5 + 3, y - 3 + 2)
    POINT pts[2] = {{10, 10}, {0, 0}};
    EXPECT_TRUE(LPtoDP(dc, pts, 2));
    EXPECT_EQ(pts[0].x * 100 + pts[0].y, 809);
    EXPECT_EQ(pts[1].x, -2);
    EXPECT_TRUE(DPtoLP(dc, pts, 2));
    EXPECT_EQ(pts[0].x * 100 + pts[0].y, 1010);

    EXPECT_NE(SetPixel(dc, 10, 10, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(Pixel(dc, 8, 9), 0x010203u);
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(1, 2, 3));
    Fill(dc, 5, 3, 2, 2, RGB(200, 0, 0)); // device (3, 2)
    EXPECT_EQ(Pixel(dc, 3, 2), 0xC80000u);
    EXPECT_EQ(Pixel(dc, 4, 3), 0xC80000u);
    EXPECT_EQ(Pixel(dc, 5, 3), 0x000000u);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 1;
    bi.bmiHeader.biHeight = 1;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    const BYTE one[4] = {0x30, 0x20, 0x10, 0};
    EXPECT_EQ(StretchDIBits(dc, 15, 13, 2, 1, 0, 0, 1, 1, one, &bi, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(Pixel(dc, 13, 12), 0x102030u);
    EXPECT_EQ(Pixel(dc, 14, 12), 0x102030u);
    EXPECT_EQ(SetDIBitsToDevice(dc, 7, 3, 1, 1, 0, 0, 0, 1, one, &bi, DIB_RGB_COLORS), 1);
    EXPECT_EQ(Pixel(dc, 5, 2), 0x102030u);
    // the source through its own DC's origin
    Fill(src, 0, 0, 20, 20, RGB(0, 0, 90));
    SetPixel(src, 1, 1, RGB(0, 90, 0));
    SetWindowOrgEx(src, -4, -4, nullptr); // logical (-3, -3) is device (1, 1)
    EXPECT_TRUE(BitBlt(dc, 5, 8, 1, 1, src, -3, -3, SRCCOPY));
    EXPECT_EQ(Pixel(dc, 3, 7), 0x005A00u);
    // clip regions are in device units
    HRGN clip = CreateRectRgn(0, 0, 2, 20);
    SelectClipRgn(dc, clip);
    Fill(dc, 0, 0, 20, 20, RGB(255, 255, 255)); // logical (0, 0) is device (-2, -1)
    EXPECT_EQ(Pixel(dc, 1, 17), 0xFFFFFFu);
    EXPECT_EQ(Pixel(dc, 3, 2), 0xC80000u);
    SelectClipRgn(dc, nullptr);
    Del(clip);
    // a scalable mode: two device pixels a unit, y up
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 19, nullptr);
    EXPECT_TRUE(SetWindowExtEx(dc, 1, 1, nullptr));
    EXPECT_TRUE(SetViewportExtEx(dc, 2, -2, nullptr));
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 1, nullptr));
    pts[0] = POINT{3, 4};
    LPtoDP(dc, pts, 1);
    EXPECT_EQ(pts[0].x * 100 + pts[0].y, 611);
    // device rows from the start on by the extent's sign, as the oracle
    // fills them: logical (1, 1) is device (2, 17)
    Fill(dc, 1, 1, 1, -1, RGB(0, 0, 255)); // device extent +2: rows 17, 18
    Fill(dc, 3, 1, 1, 1, RGB(0, 255, 0));  // device extent -2: rows 16, 17
    EXPECT_EQ(Pixel(dc, 2, 16), 0x000000u);
    EXPECT_EQ(Pixel(dc, 2, 17), 0x0000FFu);
    EXPECT_EQ(Pixel(dc, 3, 18), 0x0000FFu);
    EXPECT_EQ(Pixel(dc, 6, 15), 0x000000u);
    EXPECT_EQ(Pixel(dc, 6, 16), 0x00FF00u);
    EXPECT_EQ(Pixel(dc, 7, 17), 0x00FF00u);
    EXPECT_EQ(Pixel(dc, 7, 18), 0x000000u);
    EXPECT_EQ(SetMapMode(dc, MM_ISOTROPIC), MM_ANISOTROPIC);
    SetWindowExtEx(dc, 10, 10, nullptr);
    SetViewportExtEx(dc, 40, -20, nullptr); // the smaller scale wins: 2 per unit
    SIZE ext{};
    GetViewportExtEx(dc, &ext);
    EXPECT_EQ(ext.cx * 1000 + ext.cy, 20000 - 20);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_ISOTROPIC);
    EXPECT_EQ(SetMapMode(dc, 99), 0);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_FALSE(SetWindowOrgEx(nullptr, 0, 0, nullptr));
    DeleteDC(dc);
    DeleteDC(src);
    Del(bm);
    Del(sbm);
}

// The screen has a surface of its own: what a test draws there reads back,
// and BitBlt from GetDC(NULL) captures it.
TEST_F(Screen, ScreenSurfaceIsDrawnReadAndCaptured) {
    YxTestSetScreen(24, 64, 48, nullptr, 0);
    HDC screen = GetDC(nullptr);
    Fill(screen, 10, 20, 5, 5, RGB(9, 8, 7));
    EXPECT_EQ(Pixel(screen, 12, 22), 0x090807u);
    HDC mem = CreateCompatibleDC(screen);
    void *bits;
    HBITMAP bm = Dib(8, 8, 32, &bits);
    Sel(mem, bm);
    EXPECT_TRUE(BitBlt(mem, 0, 0, 8, 8, screen, 8, 18, SRCCOPY));
    EXPECT_EQ(Pixel(mem, 2, 2), 0x090807u);
    EXPECT_EQ(Pixel(mem, 1, 1), 0x000000u);
    HDC other = GetDC(nullptr); // the same screen
    EXPECT_EQ(Pixel(other, 14, 24), 0x090807u);
    ReleaseDC(nullptr, other);
    DeleteDC(mem);
    Del(bm);
    ReleaseDC(nullptr, screen);
}


std::vector<std::string> OracleLines(const char *prefix) {
    std::ifstream f(YX_TEST_DATA_DIR "/gdi-oracle/devices.txt");
    EXPECT_TRUE(f.good());
    std::vector<std::string> out;
    std::string line;
    while (std::getline(f, line))
        if (line.compare(0, std::strlen(prefix), prefix) == 0) out.push_back(line);
    return out;
}

std::string Hex(const BYTE *p, size_t n) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%s%02X", i ? "," : "", p[i]);
        s += buf;
    }
    return s;
}

// Device bitmaps of every depth made from known bytes read back by
// GetDIBits into 24 bits and into their own depth, with the colour tables
// and BITMAP records the oracle answers.
TEST_F(Screen, DeviceBitmapsOfEveryDepthReadBackAsTheOracle) {
    HDC screen = GetDC(nullptr), mem = CreateCompatibleDC(screen);
    int checked = 0;
    for (const std::string &line : OracleLines("G ")) {
        int bits = 0, depth = 0, lines = 0;
        unsigned long used = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "G %d to %d lines %d clrused %lu", &bits, &depth, &lines, &used), 4) << line;
        const std::string rest = line.substr(line.find(" = ") + 3);
        const std::string pixels = rest.substr(0, rest.find(" colours"));
        const int w = 7, h = 3, rowBytes = (w * bits + 15) / 16 * 2;
        BYTE data[3 * 32];
        for (int k = 0; k < rowBytes * h; ++k) data[k] = static_cast<BYTE>(k * 37 + 11);
        HBITMAP bm = CreateBitmap(w, h, 1, static_cast<UINT>(bits), data);
        ASSERT_NE(bm, nullptr);
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[256];
        } bi{};
        bi.h.biSize = sizeof bi.h;
        bi.h.biWidth = w;
        bi.h.biHeight = -h;
        bi.h.biPlanes = 1;
        bi.h.biBitCount = static_cast<WORD>(depth);
        BYTE out[4 * 8 * 3] = {};
        EXPECT_EQ(GetDIBits(mem, bm, 0, static_cast<UINT>(h), out, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS),
                  lines);
        const int stride = (w * depth + 31) / 32 * 4;
        EXPECT_EQ(Hex(out, static_cast<size_t>(stride * h)), pixels) << line;
        if (depth <= 8) {
            std::string colours;
            char buf[8];
            for (int k = 0; k < (1 << depth); ++k) {
                std::snprintf(buf, sizeof buf, " %02X%02X%02X", bi.c[k].rgbRed, bi.c[k].rgbGreen, bi.c[k].rgbBlue);
                colours += buf;
            }
            EXPECT_EQ(colours, rest.substr(rest.find(" colours") + 8)) << line;
        }
        Del(bm);
        ++checked;
    }
    EXPECT_EQ(checked, 12);
    for (const std::string &line : OracleLines("B ")) {
        int bits = 0;
        long w = 0, h = 0, wb = 0;
        int planes = 0, bpp = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "B %d = %ld %ld %ld %d %d", &bits, &w, &h, &wb, &planes, &bpp), 6);
        HBITMAP bm = CreateBitmap(7, 3, 1, static_cast<UINT>(bits), nullptr);
        BITMAP info{};
        EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(bm), sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth * 1000000 + info.bmHeight * 10000 + info.bmWidthBytes * 100 + info.bmBitsPixel,
                  w * 1000000 + h * 10000 + wb * 100 + bpp)
            << line;
        Del(bm);
    }
    // a compatible bitmap of the screen: its format, and a scan line of a
    // bottom-up DIB counted from the bottom
    HBITMAP cb = CreateCompatibleBitmap(screen, 5, 2);
    HGDIOBJ old = Sel(mem, cb);
    for (int x = 0; x < 5; ++x) SetPixel(mem, x, 0, RGB(x * 50, 255 - x * 50, 7)), SetPixel(mem, x, 1, RGB(9, 9, x));
    Sel(mem, old);
    const std::vector<std::string> h = OracleLines("H ");
    ASSERT_EQ(h.size(), 2u);
    BITMAP info{};
    GetObjectA(reinterpret_cast<HGDIOBJ>(cb), sizeof info, &info);
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } bi{};
    bi.h.biSize = sizeof bi.h;
    const int got = GetDIBits(mem, cb, 0, 2, nullptr, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS);
    char buf[200];
    std::snprintf(buf, sizeof buf, "H compatible %ld %ld %ld %d query %d bitcount %d compression %lu sizeimage %lu",
                  static_cast<long>(info.bmWidth), static_cast<long>(info.bmHeight), static_cast<long>(info.bmWidthBytes),
                  info.bmBitsPixel, got, bi.h.biBitCount, static_cast<unsigned long>(bi.h.biCompression),
                  static_cast<unsigned long>(bi.h.biSizeImage));
    EXPECT_EQ(buf, h[0]);
    bi = {};
    bi.h.biSize = sizeof bi.h;
    bi.h.biWidth = 5;
    bi.h.biHeight = 2;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 24;
    BYTE out[64] = {};
    const int lines = GetDIBits(mem, cb, 1, 1, out, reinterpret_cast<BITMAPINFO *>(&bi), DIB_RGB_COLORS);
    EXPECT_EQ("H compatible scan 1 lines " + std::to_string(lines) + " = " + Hex(out, 15), h[1]);
    Del(cb);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

// SetDIBits then GetDIBits give the DIB back on 24- and 32-bit device
// bitmaps (the DDB round trip), bands of a bottom-up DIB land on their scan
// lines, and palette bitmaps take the nearest colours; bad input is refused.
TEST_F(Screen, SetDibitsRoundTripsAndBands) {
    HDC screen = GetDC(nullptr);
    const int w = 6, h = 4;
    BYTE dib[4 * 6 * 4];
    for (int i = 0; i < static_cast<int>(sizeof dib); ++i) dib[i] = static_cast<BYTE>(i * 53 + 7);
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        HBITMAP bm = CreateBitmap(w, h, 1, static_cast<UINT>(bits), nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = h; // bottom-up
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        const int stride = (w * 24 + 31) / 32 * 4;
        // two bands: scans 0-1, then 2-3
        EXPECT_EQ(SetDIBits(screen, bm, 0, 2, dib, &bi, DIB_RGB_COLORS), 2);
        EXPECT_EQ(SetDIBits(screen, bm, 2, 2, dib + 2 * stride, &bi, DIB_RGB_COLORS), 2);
        BYTE back[sizeof dib] = {};
        EXPECT_EQ(GetDIBits(screen, bm, 0, static_cast<UINT>(h), back, &bi, DIB_RGB_COLORS), h);
        for (int y = 0; y < h; ++y) EXPECT_EQ(std::memcmp(back + y * stride, dib + y * stride, w * 3), 0) << y;
        // scan 0 of a bottom-up DIB is the bitmap's bottom row
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = Sel(mem, bm);
        EXPECT_EQ(GetPixel(mem, 0, h - 1), RGB(dib[2], dib[1], dib[0]));
        Sel(mem, old);
        DeleteDC(mem);
        Del(bm);
    }
    // 4 bits: the nearest of the 16 standard colours
    HBITMAP b4 = CreateBitmap(2, 1, 1, 4, nullptr);
    BITMAPINFO one{};
    one.bmiHeader.biSize = sizeof one.bmiHeader;
    one.bmiHeader.biWidth = 2;
    one.bmiHeader.biHeight = 1;
    one.bmiHeader.biPlanes = 1;
    one.bmiHeader.biBitCount = 24;
    const BYTE px[8] = {0x05, 0x05, 0xF0, 0x10, 0x80, 0x10, 0, 0}; // near red, near dark green
    EXPECT_EQ(SetDIBits(nullptr, b4, 0, 1, px, &one, DIB_RGB_COLORS), 1);
    BYTE raw[2] = {};
    EXPECT_EQ(GetBitmapBits(b4, 2, raw), 2);
    EXPECT_EQ(raw[0], 0x92); // indices 9 (red) and 2 (green)
    EXPECT_EQ(SetDIBits(nullptr, b4, 0, 1, px, &one, DIB_PAL_COLORS), 0); // palette colours need a DC
    EXPECT_EQ(SetDIBits(nullptr, nullptr, 0, 1, px, &one, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(screen, b4, 0, 1, raw, nullptr, DIB_RGB_COLORS), 0);
    one.bmiHeader.biWidth = 3; // not the bitmap's width
    EXPECT_EQ(GetDIBits(screen, b4, 0, 1, raw, &one, DIB_RGB_COLORS), 0);
    Del(b4);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 3, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 2, 8, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(1 << 21, 4, 1, 8, nullptr), nullptr);
    // a zero-sized compatible bitmap is 1 x 1 x 1
    HBITMAP tiny = CreateCompatibleBitmap(screen, 0, 5);
    BITMAP info{};
    GetObjectA(reinterpret_cast<HGDIOBJ>(tiny), sizeof info, &info);
    EXPECT_EQ(info.bmWidth * 100 + info.bmHeight * 10 + info.bmBitsPixel, 111);
    Del(tiny);
    ReleaseDC(nullptr, screen);
}

// CreateDCA("DISPLAY") is the screen, freed by DeleteDC; SaveDC keeps the
// whole state (objects, colours, modes, transform, clip, the bitmap, which
// cannot be deleted while a level holds it).
TEST_F(Screen, DisplayDcAndSavedStates) {
    YxTestSetScreen(24, 64, 48, nullptr, 0);
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(GetDeviceCaps(display, HORZRES), 64);
    Fill(display, 1, 1, 2, 2, RGB(1, 2, 3));
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(Pixel(screen, 2, 2), 0x010203u);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(ReleaseDC(nullptr, display), 0);
    EXPECT_TRUE(DeleteDC(display));
    EXPECT_EQ(CreateDCA("NOPRINTER", "nowhere", nullptr, nullptr), nullptr);

    HDC dc = CreateCompatibleDC(nullptr);
    void *bits1, *bits2;
    HBITMAP a = Dib(8, 8, 24, &bits1), b = Dib(8, 8, 24, &bits2);
    Sel(dc, a);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    HGDIOBJ oldPen = Sel(dc, pen);
    SetTextColor(dc, RGB(1, 1, 1));
    SetROP2(dc, R2_XORPEN);
    SetWindowOrgEx(dc, 3, 3, nullptr);
    IntersectClipRect(dc, 3, 3, 5, 5); // device 0-2
    EXPECT_EQ(SaveDC(dc), 1);
    Sel(dc, b);
    Sel(dc, oldPen);
    SetTextColor(dc, RGB(2, 2, 2));
    SetROP2(dc, R2_COPYPEN);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(SaveDC(dc), 2);
    EXPECT_FALSE(Del(a)); // level 1 holds it
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_FALSE(RestoreDC(dc, 1)); // gone with the restore
    EXPECT_EQ(SetTextColor(dc, 0), RGB(1, 1, 1));
    EXPECT_EQ(GetROP2(dc), R2_XORPEN);
    POINT org{};
    GetWindowOrgEx(dc, &org);
    EXPECT_EQ(org.x, 3);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 5); // logical units: device 2 through the window origin
    EXPECT_EQ(Sel(dc, oldPen), reinterpret_cast<HGDIOBJ>(pen));
    Fill(dc, 3, 3, 8, 8, RGB(0, 0, 200)); // into a, clipped
    EXPECT_EQ(static_cast<BYTE *>(bits1)[0], 200);
    EXPECT_EQ(static_cast<BYTE *>(bits1)[3 * 3], 0);
    EXPECT_TRUE(Del(b)); // no longer held
    EXPECT_EQ(SaveDC(dc), 1);
    EXPECT_TRUE(DeleteDC(dc)); // levels go with the DC
    EXPECT_TRUE(Del(a));
    Del(pen);
    EXPECT_EQ(SaveDC(nullptr), 0);
}


DOCINFOA &di_ok() {
    static DOCINFOA di{20, "x", nullptr, nullptr, 0};
    return di;
}

struct Printers : testing::Test {
    void SetUp() override {
        YxTestClearPrinters();
        const YxTestPrinter mono{"Mono 300", "yxprn", 1, 300, 40, 30};
        const YxTestPrinter colour{"Colour 600", nullptr, 24, 600, 50, 20};
        ASSERT_TRUE(YxTestAddPrinter(&mono));
        ASSERT_TRUE(YxTestAddPrinter(&colour));
    }
    void TearDown() override { YxTestClearPrinters(); }
};

// A document of two pages on a 1-bit printer and documents on a colour
// printer: the caps, the job records, the pages' pixels and a PNM dump.
TEST_F(Printers, JobsKeepTheirPages) {
    HDC dc = CreateDCA("yxprn", "Mono 300", "LPT1:", nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 2);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES) * 100 + GetDeviceCaps(dc, VERTRES), 4030);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 40);
    DOCINFOA di{20, "YORL GRAPHIC", nullptr, nullptr, 0}; // the documented size
    EXPECT_EQ(StartPage(dc), -1);                          // no document yet
    const int job = StartDocA(dc, &di);
    EXPECT_GT(job, 0);
    EXPECT_EQ(StartDocA(dc, &di), -1); // one at a time
    EXPECT_GT(StartPage(dc), 0);
    Fill(dc, 2, 3, 4, 5, RGB(0, 0, 0));
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(StartPage(dc), 0);
    Fill(dc, 30, 20, 2, 2, RGB(10, 10, 10));
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    ASSERT_EQ(YxTestPrintJobCount(), 1);
    YxTestPrintJob j{};
    ASSERT_TRUE(YxTestGetPrintJob(0, &j));
    EXPECT_STREQ(j.szPrinter, "Mono 300");
    EXPECT_STREQ(j.szDocument, "YORL GRAPHIC");
    EXPECT_EQ(j.nState, YX_JOB_DONE);
    EXPECT_EQ(j.nPages, 2);
    EXPECT_EQ(j.nBitsPerPixel, 1);
    BYTE rgb[3];
    ASSERT_TRUE(YxTestReadPrintPage(0, 0, 2, 3, 1, 1, rgb));
    EXPECT_EQ(rgb[0], 0);
    ASSERT_TRUE(YxTestReadPrintPage(0, 0, 30, 20, 1, 1, rgb));
    EXPECT_EQ(rgb[0], 255); // the first page is its own
    ASSERT_TRUE(YxTestReadPrintPage(0, 1, 31, 21, 1, 1, rgb));
    EXPECT_EQ(rgb[0], 0);
    EXPECT_FALSE(YxTestReadPrintPage(0, 2, 0, 0, 1, 1, rgb));
    char path[] = "/tmp/yx-print-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(YxTestDumpPrintPage(0, 0, path));
    {
        std::ifstream f(path, std::ios::binary);
        std::string magic;
        int w = 0, h = 0;
        f >> magic >> w >> h;
        f.get();
        EXPECT_EQ(magic, "P4");
        EXPECT_EQ(w * 100 + h, 4030);
        std::vector<char> bits(5 * 30);
        f.read(bits.data(), static_cast<std::streamsize>(bits.size()));
        EXPECT_EQ(f.gcount(), 150);
        EXPECT_EQ(static_cast<unsigned char>(bits[3 * 5]), 0x3C); // row 3: pixels 2-5 black
    }
    std::remove(path);
    EXPECT_TRUE(DeleteDC(dc));

    // the colour printer by its device name, a document aborted, one left
    // open when its DC goes
    HDC c = CreateDCA(nullptr, "colour 600", nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(GetDeviceCaps(c, BITSPIXEL), 24);
    EXPECT_EQ(GetDeviceCaps(c, NUMCOLORS), -1);
    DOCINFOA native{static_cast<int>(sizeof(DOCINFOA)), "two", nullptr, nullptr, 0};
    EXPECT_GT(StartDocA(c, &native), 0);
    EXPECT_GT(StartPage(c), 0);
    Fill(c, 0, 0, 1, 1, RGB(10, 200, 30));
    EXPECT_GT(AbortDoc(c), 0);
    EXPECT_EQ(EndDoc(c), -1);
    EXPECT_GT(StartDocA(c, &native), 0);
    EXPECT_TRUE(DeleteDC(c));
    ASSERT_EQ(YxTestPrintJobCount(), 3);
    ASSERT_TRUE(YxTestGetPrintJob(1, &j));
    EXPECT_EQ(j.nState, YX_JOB_ABORTED);
    EXPECT_EQ(j.nPages, 0);
    ASSERT_TRUE(YxTestGetPrintJob(2, &j));
    EXPECT_EQ(j.nState, YX_JOB_ABORTED);
}

// Each switch makes its call fail; bad records and names are refused.
TEST_F(Printers, FailureSwitchesAndRefusedInput) {
    struct Case {
        UINT fail;
        int failsAt; // 0 CreateDC, 1 StartDoc, 2 StartPage, 3 EndPage, 4 EndDoc
    };
    const Case cases[] = {{YX_PRINTFAIL_CREATEDC, 0}, {YX_PRINTFAIL_STARTDOC, 1}, {YX_PRINTFAIL_STARTPAGE, 2},
                          {YX_PRINTFAIL_ENDPAGE, 3},  {YX_PRINTFAIL_ENDDOC, 4}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.failsAt);
        ASSERT_TRUE(YxTestFailPrinterCalls("Mono 300", k.fail));
        HDC dc = CreateDCA(nullptr, "Mono 300", nullptr, nullptr);
        if (k.failsAt == 0) {
            EXPECT_EQ(dc, nullptr);
            continue;
        }
        ASSERT_NE(dc, nullptr);
        DOCINFOA di = di_ok();
        const int results[4] = {StartDocA(dc, &di), StartPage(dc), EndPage(dc), EndDoc(dc)};
        for (int i = 0; i < 4; ++i) {
            if (i + 1 == k.failsAt) EXPECT_EQ(results[i], -1) << i;
            if (i + 1 < k.failsAt) EXPECT_GT(results[i], 0) << i;
        }
        if (k.failsAt > 1) AbortDoc(dc);
        EXPECT_TRUE(DeleteDC(dc));
    }
    ASSERT_TRUE(YxTestFailPrinterCalls("Mono 300", 0));
    EXPECT_FALSE(YxTestFailPrinterCalls("nobody", 1));
    HDC dc = CreateDCA(nullptr, "Mono 300", nullptr, nullptr);
    DOCINFOA bad{12, "x", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocA(dc, &bad), -1);
    EXPECT_EQ(StartDocA(dc, nullptr), -1);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(StartDocA(screen, &di_ok()), -1); // not a printer
    ReleaseDC(nullptr, screen);
    DeleteDC(dc);
    EXPECT_EQ(CreateDCA(nullptr, "Missing", nullptr, nullptr), nullptr);
    const YxTestPrinter wrong{"Two bits", nullptr, 2, 300, 10, 10};
    EXPECT_FALSE(YxTestAddPrinter(&wrong));
    EXPECT_EQ(StartPage(nullptr), -1);
}

} // namespace
