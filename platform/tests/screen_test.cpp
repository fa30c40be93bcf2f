#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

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
        if (name == "memory-ddb") continue; // device bitmaps of the screen's depth: with CreateCompatibleBitmap
        HDC dc = name == "screen" ? screen : mem;
        HBITMAP bm = nullptr;
        HGDIOBJ old = nullptr;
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
    EXPECT_EQ(checked, 8);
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

} // namespace
