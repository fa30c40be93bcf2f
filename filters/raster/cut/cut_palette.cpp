// CUT: the "AH" palette file beside the image.
#include "cut_internal.h"

#include <cstring>

namespace yx::cut {

using namespace yx::flt;

namespace {

// Offset of palette entry i: entries never cross a 512-byte block.
uint32_t EntryOffset(int i) {
    // Behind the header 472 bytes remain, room for 78 whole entries (468 bytes); the last 4 bytes
    // of the block are filler.
    constexpr int kFirst = (kPaletteBlock - kPaletteHeader) / 6; // 78 in the header's block
    constexpr int kPerBlock = kPaletteBlock / 6;                 // 85 in the others
    if (i < kFirst) return static_cast<uint32_t>(kPaletteHeader + 6 * i);
    const int k = i - kFirst;
    // Entry 167 shows the mapping: k = 89, so block 1 + 89 / 85 = 2 and slot 4, at 1024 + 24 =
    // 1048. The last entry, 255, ends at byte 1584, inside the 2048-byte file.
    return static_cast<uint32_t>(kPaletteBlock * (1 + k / kPerBlock) + 6 * (k % kPerBlock));
}

} // namespace

std::string PaletteName(const char *pszImage, const char *pszExt) {
    std::string name = pszImage;
    const size_t sep = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    // A dot in a directory name is not an extension: "a.b/pic" becomes "a.b/pic.PAL", not "a.PAL".
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) name.erase(dot);
    return name + pszExt;
}

int ReadPalette(const char *pszImage, RGBQUAD *pal) {
    YFILE h = Y_RedirectedOpen(PaletteName(pszImage, ".PAL").c_str(), kOpenRead, Y_S_IREAD);
    if (h < 0) h = Y_RedirectedOpen(PaletteName(pszImage, ".pal").c_str(), kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    uint8_t file[kPaletteFileSize];
    const int got = Y_RedirectedRead(h, file, sizeof(file));
    if (got < kPaletteHeader) return YX_ERR_READ;
    if (file[0] != 'A' || file[1] != 'H' || file[6] != 0x0A || file[7] != 0) return YX_ERR_FORMAT;
    for (int i = 0; i < 256; ++i) {
        const uint32_t at = EntryOffset(i);
        // Entries before the cut are already in pal when this fails, so pal is complete only on
        // YX_OK. A file of 1584 bytes is long enough.
        if (at + 6 > static_cast<uint32_t>(got)) return YX_ERR_READ;
        // only the low byte of each 16-bit component counts
        pal[i] = {file[at + 4], file[at + 2], file[at], 0};
    }
    return YX_OK;
}

int WritePalette(const char *pszImage, const RGBQUAD *pal) {
    // The initializer zeroes the rest, which covers the filler at the block ends and the tail
    // after entry 255.
    uint8_t file[kPaletteFileSize] = {'A', 'H'};
    PutLe16(file + 2, 0x00E3);
    file[6] = 0x0A;
    PutLe16(file + 12, 255);
    PutLe16(file + 14, 255);
    PutLe16(file + 16, 255);
    PutLe16(file + 18, 255);
    for (int i = 0; i < 256; ++i) {
        uint8_t *e = file + EntryOffset(i);
        PutLe16(e, pal[i].rgbRed);
        PutLe16(e + 2, pal[i].rgbGreen);
        PutLe16(e + 4, pal[i].rgbBlue);
    }
    YFILE h = Y_RedirectedOpen(PaletteName(pszImage, ".PAL").c_str(), kOpenCreate, Y_S_IWRITE);
    // fltSave tells this status from a failed write and lets it pass.
    if (h < 0) return -14;
    FileCloser closer{h};
    return Y_RedirectedWrite(h, file, sizeof(file)) == static_cast<int>(sizeof(file)) ? YX_OK : YX_ERR_WRITE;
}

} // namespace yx::cut
