// Internals of the CUT plug-in: 8-bit run-length rows, the palette in a
// separate "AH" palette file beside the image (".PAL" or ".pal").
#pragma once

#include "flt_io.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace yx::cut {

constexpr int kHeaderSize = 6;
constexpr int kPaletteBlock = 512;
constexpr int kPaletteHeader = 40;
constexpr int kPaletteFileSize = 2048;

// Reads the 6-byte header at offset 0: 1 or -9.
int ReadHeader(flt::Reader &r, int &nWidth, int &nHeight);

// The palette file's name for an image name, with the given extension in
// place of the image's own (names split at '/' and '\').
std::string PaletteName(const char *pszImage, const char *pszExt);

// Reads 256 entries of a palette file: 1; -9 for a file that is not one;
// -7 when it is cut short; -10 when neither name opens.
int ReadPalette(const char *pszImage, RGBQUAD *pal);
// Writes the palette file: 1, -14 when it cannot be created, -5.
int WritePalette(const char *pszImage, const RGBQUAD *pal);

// Codes a row of n bytes (n >= 1) into out (3 * n + 1 bytes, cleared first);
// answers the packet length.
size_t EncodeRow(const uint8_t *s, size_t n, uint8_t *out);

} // namespace yx::cut
