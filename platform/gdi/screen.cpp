// The virtual screen behind GetDC(NULL). True colour (1024 x 768 x 32) by
// default; tests may make it a 256-colour palette device. The default system
// palette holds the 20 static colours at 0-9 and 246-255 and a gray ramp
// from black to white in the 236 entries between.
#include "gdi.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cstring>

namespace yx::plat {
namespace {

constexpr int kPaletteSize = 256;
constexpr int kStaticColours = 20;

struct Screen {
    std::mutex mu;
    int bitsPerPixel = 32;
    int width = 1024;
    int height = 768;
    PALETTEENTRY system[kPaletteSize];
};

void DefaultSystemPalette(PALETTEENTRY *p) {
    static const BYTE kLow[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                     {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                     {192, 220, 192}, {166, 202, 240}};
    static const BYTE kHigh[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                      {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                      {0, 255, 255},   {255, 255, 255}};
    for (int i = 0; i < 10; ++i) {
        p[i] = PALETTEENTRY{kLow[i][0], kLow[i][1], kLow[i][2], 0};
        p[246 + i] = PALETTEENTRY{kHigh[i][0], kHigh[i][1], kHigh[i][2], 0};
    }
    for (int i = 10; i < 246; ++i) {
        BYTE g = static_cast<BYTE>(((i - 10) * 255 + 117) / 235);
        p[i] = PALETTEENTRY{g, g, g, 0};
    }
}

Screen &TheScreen() {
    static Screen *s = [] {
        auto *sc = new Screen;
        DefaultSystemPalette(sc->system);
        return sc;
    }();
    return *s;
}

std::shared_ptr<Dc> GetDc(HDC h) { return GetGdiObject<Dc>(h, GdiKind::Dc); }

} // namespace
} // namespace yx::plat

using namespace yx::plat;

// Depths 24 and 32 (and 16) are true colour, 8 a palette device; other
// depths are ignored. A width or height of 0 or less keeps 1024 x 768.
YXPLAT_API void YxTestSetScreen(int nBitsPerPixel, int nWidth, int nHeight, const PALETTEENTRY *pEntries,
                                int nEntries) {
    if (nBitsPerPixel != 8 && nBitsPerPixel != 16 && nBitsPerPixel != 24 && nBitsPerPixel != 32) return;
    Screen &s = TheScreen();
    std::lock_guard<std::mutex> lock(s.mu);
    s.bitsPerPixel = nBitsPerPixel;
    s.width = nWidth > 0 ? nWidth : 1024;
    s.height = nHeight > 0 ? nHeight : 768;
    DefaultSystemPalette(s.system);
    if (pEntries && nEntries > 0) memcpy(s.system, pEntries, std::min(nEntries, kPaletteSize) * sizeof(PALETTEENTRY));
}

// GetDC(NULL) is the screen; a window's DC draws with the screen's format.
YXPLAT_API HDC GetDC(HWND hWnd) {
    if (hWnd && !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto dc = std::make_shared<Dc>();
    dc->dcKind = hWnd ? DcKind::Window : DcKind::Screen;
    dc->hwnd = hWnd;
    return reinterpret_cast<HDC>(InsertGdiObject(dc));
}

YXPLAT_API int ReleaseDC(HWND hWnd, HDC hDC) {
    std::shared_ptr<Dc> dc = GetDc(hDC);
    if (!dc || dc->hwnd != hWnd || !RemoveGdiObject(FromHandle(hDC))) return 0;
    return 1;
}

YXPLAT_API int GetDeviceCaps(HDC hDC, int nIndex) {
    if (!GetDc(hDC)) return 0;
    Screen &s = TheScreen();
    std::lock_guard<std::mutex> lock(s.mu);
    bool palette = s.bitsPerPixel == 8;
    switch (nIndex) {
    case HORZRES: return s.width;
    case VERTRES: return s.height;
    case BITSPIXEL: return s.bitsPerPixel;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case NUMCOLORS: return palette ? kStaticColours : -1;
    case SIZEPALETTE: return palette ? kPaletteSize : 0;
    case NUMRESERVED: return palette ? kStaticColours : 0;
    case COLORRES: return palette ? 18 : 24;
    case RASTERCAPS: {
        // bit blocks, DIB transfers and stretching, big bitmaps
        int caps = 0x0001 | 0x0008 | 0x0080 | 0x0200 | 0x0800 | 0x2000;
        return palette ? caps | RC_PALETTE : caps;
    }
    default: return 0;
    }
}

// Only a palette device has a system palette; with pEntries null the size.
YXPLAT_API UINT GetSystemPaletteEntries(HDC hDC, UINT iStart, UINT nEntries, PALETTEENTRY *pEntries) {
    if (!GetDc(hDC)) return 0;
    Screen &s = TheScreen();
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.bitsPerPixel != 8) return 0;
    if (!pEntries) return kPaletteSize;
    if (iStart >= static_cast<UINT>(kPaletteSize)) return 0;
    UINT n = std::min<UINT>(nEntries, kPaletteSize - iStart);
    memcpy(pEntries, s.system + iStart, n * sizeof(PALETTEENTRY));
    return n;
}
