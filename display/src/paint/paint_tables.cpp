// The two 8 x 8 threshold matrices and the four fixed display palettes.
#include "paint_internal.h"

#include <array>

namespace yx::disp {

// Holds the constant data of the dithering painters: threshold matrices indexed by screen row and
// column modulo 8, and palettes whose entry order the painters' index arithmetic relies on. A
// pixel is lit when its threshold is below its level; as thresholds run from 0 to 252, level 0
// lights nothing and 255 lights everything. In the clustered matrix level 128 lights 32 of 64
// cells.
const uint8_t kThresholds[2][8][8] = {
    {// clustered dot
     {112, 40, 72, 104, 144, 176, 208, 136},
     {88, 8, 16, 48, 192, 232, 240, 168},
     {56, 24, 0, 80, 160, 224, 248, 200},
     {96, 64, 32, 120, 128, 216, 184, 152},
     {148, 180, 212, 140, 116, 44, 76, 108},
     {196, 236, 244, 172, 92, 12, 20, 52},
     {164, 228, 252, 204, 60, 28, 4, 84},
     {132, 220, 188, 156, 100, 68, 36, 124}},
    {// dispersed dot (232 twice, no 252: as the display has always shown it)
     {0, 128, 32, 160, 8, 136, 40, 168},
     {192, 64, 224, 96, 200, 72, 232, 104},
     {48, 176, 16, 144, 56, 184, 24, 152},
     {236, 112, 208, 80, 244, 120, 216, 88},
     {12, 140, 44, 172, 4, 132, 36, 164},
     {204, 76, 232, 108, 196, 68, 228, 100},
     {60, 188, 28, 156, 52, 180, 20, 148},
     {248, 124, 220, 92, 240, 116, 212, 84}},
};

namespace {

using Table = std::array<RGBQUAD, 256>;
constexpr RGBQUAD Rgb(int r, int g, int b) {
    return RGBQUAD{static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}
constexpr Table MakeBw() {
    Table t{};
    t[1] = Rgb(255, 255, 255);
    return t;
}
// Entries 9..15 are the bright colours in bit order, red 1, green 2, blue 4, plus 8; Bits4
// computes its index from this order.
constexpr Table Make16() {
    constexpr int c[16][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},   {128, 128, 0},
                              {0, 0, 128},     {128, 0, 128},   {0, 128, 128}, {128, 128, 128},
                              {192, 192, 192}, {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
                              {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
    Table t{};
    for (int i = 0; i < 16; ++i) t[i] = Rgb(c[i][0], c[i][1], c[i][2]);
    return t;
}
// Index is 36 * red + 6 * green + blue, in steps of 51: entry 100 is (102, 204, 204).
constexpr Table MakeCube() {
    Table t{};
    for (int i = 0; i < 216; ++i) t[i] = Rgb(51 * (i / 36), 51 * ((i / 6) % 6), 51 * (i % 6));
    return t;
}
// Three bits red, three green, two blue: entry 181 is 5, 5, 1 and so (182, 182, 85). Index8 must
// keep to the same layout.
constexpr Table Make256() {
    constexpr int v[8] = {0, 36, 73, 109, 146, 182, 219, 255};
    Table t{};
    for (int i = 0; i < 256; ++i) t[i] = Rgb(v[i / 32], v[(i / 4) % 8], 85 * (i % 4));
    return t;
}
// Built at compile time, so the tables are ready even for code that runs during static
// initialisation.
constexpr Table kBw = MakeBw(), k16 = Make16(), kCube = MakeCube(), k256 = Make256();

} // namespace

const RGBQUAD *BlackWhitePalette() { return kBw.data(); }
const RGBQUAD *Fixed16Palette() { return k16.data(); }
const RGBQUAD *CubePalette216() { return kCube.data(); }
const RGBQUAD *Fixed256Palette() { return k256.data(); }
// The returned tables are static and must not be freed; a depth other than 1, 4 or 8 gives null.
const RGBQUAD *DitherPalette(int nBits, bool bNetscape) {
    switch (nBits) {
    case 1: return kBw.data();
    case 4: return k16.data();
    case 8: return bNetscape ? kCube.data() : k256.data();
    default: return nullptr;
    }
}

} // namespace yx::disp
