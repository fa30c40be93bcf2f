// The fixed palettes of every depth, the identity gray palette and the
// 216-colour cube: constant tables built at compile time and handed out
// without copying.
#include "kernel_internal.h"
#include "export_guard.h"

#include <array>
#include <cstring>

namespace yx::kernel {
namespace {

using Table = std::array<RGBQUAD, 256>;

// Channel level i of an n-bit channel: round(255 * i / (2^n - 1)).
constexpr uint8_t Level(int i, int n) {
    const int max = (1 << n) - 1;
    return static_cast<uint8_t>((255 * i * 2 + max) / (2 * max));
}

constexpr RGBQUAD Rgb(int r, int g, int b) {
    return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

// Entry index from channel bits: red rBits at the top, then green, then blue.
constexpr Table Packed(int rBits, int gBits, int bBits) {
    Table t{};
    const int count = 1 << (rBits + gBits + bBits);
    for (int i = 0; i < count; ++i) {
        const int b = i & ((1 << bBits) - 1);
        const int g = (i >> bBits) & ((1 << gBits) - 1);
        const int r = i >> (bBits + gBits);
        t[i] = Rgb(Level(r, rBits), Level(g, gBits), Level(b, bBits));
    }
    return t;
}

constexpr Table Gray(int bits) {
    Table t{};
    const int count = 1 << bits;
    for (int i = 0; i < count; ++i) {
        const uint8_t v = Level(i, bits);
        t[i] = Rgb(v, v, v);
    }
    return t;
}

constexpr Table Sixteen() {
    constexpr int c[16][3] = {
        {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
        {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    };
    Table t{};
    for (int i = 0; i < 16; ++i)
        t[i] = Rgb(c[i][0], c[i][1], c[i][2]);
    return t;
}

constexpr Table Identity() {
    Table t{};
    for (int i = 0; i < 256; ++i)
        t[i] = Rgb(i, i, i);
    return t;
}

constexpr Table Cube() {
    Table t{}; // entries 216-255 stay black
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                t[36 * r + 6 * g + b] = Rgb(51 * r, 51 * g, 51 * b);
    return t;
}

constexpr Table kFixed[9] = {
    Identity(),      // 0: one gray level per entry
    Gray(1),         // 1: black, white
    Gray(2),         // 2: 0, 85, 170, 255
    Packed(1, 1, 1), // 3
    Sixteen(),       // 4
    Packed(2, 2, 1), // 5
    Packed(2, 2, 2), // 6
    Packed(2, 3, 2), // 7
    Packed(3, 3, 2), // 8
};
constexpr Table kCube = Cube();

static_assert(kFixed[3][5].rgbRed == 255 && kFixed[3][5].rgbGreen == 0 && kFixed[3][5].rgbBlue == 255);
static_assert(kFixed[8][0xFF].rgbRed == 255 && kFixed[8][0x1C].rgbGreen == 255 && kFixed[8][0x03].rgbBlue == 255);
static_assert(kFixed[7][1 << 2].rgbGreen == 36 && kFixed[8][1 << 5].rgbRed == 36);

} // namespace

const RGBQUAD *FixedPalette(int nBitsPerPixel) {
    if (nBitsPerPixel < 0 || nBitsPerPixel > 8)
        return nullptr;
    return kFixed[nBitsPerPixel].data();
}

const RGBQUAD *CubePalette() {
    return kCube.data();
}

void GetCubePalette(RGBQUAD *pOut) {
    std::memcpy(pOut, kCube.data(), sizeof(kCube));
}

} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_GetFixedPalette(RGBQUAD *pPalette, int nBitsPerPixel) try {
    const RGBQUAD *p = FixedPalette(nBitsPerPixel);
    if (!p || !pPalette)
        return YX_ERR_PARAMETER;
    const int count = nBitsPerPixel == 0 ? 256 : 1 << nBitsPerPixel;
    std::memcpy(pPalette, p, count * sizeof(RGBQUAD));
    return YX_OK;
} YX_CATCH(-1)

YX_API const RGBQUAD *Y_IntGetFixedPalette(int nBitsPerPixel) try {
    if (nBitsPerPixel < 1)
        return nullptr;
    return FixedPalette(nBitsPerPixel);
} YX_CATCH(nullptr)
