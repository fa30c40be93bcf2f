// Internals shared by the kernel's source files; never installed.
#pragma once

#include <yx/yxkernel.h>

#include <cstddef>
#include <cstdint>

namespace yx::kernel {

// One per thread, made on first need (field order as the kernel documents it).
struct YorlThreadData {
    uint32_t *pUserMatchTable;
    REDIRECTOPEN pfnOpen;
    REDIRECTREAD pfnRead;
    REDIRECTWRITE pfnWrite;
    REDIRECTSEEK pfnSeek;
    REDIRECTCLOSE pfnClose;
    void *pUserData;
    int32_t nDefaultDithering;
    int32_t nDefaultXResolution;
    int32_t nDefaultYResolution;
    STATUSCALLBACK pfnStatusCallback;
    void *pStatusUserData;
    HWND hHotKeyWnd;
    int32_t nHotKeyCode;
    uint32_t uHotKeyModifiers;
    HOTKEYCALLBACK pfnHotKeyCallback;
    void *pHotKeyUserData;
    intptr_t *pSlotValues; // 1024 values; null in the fallback record
};

constexpr uint32_t kSlotCount = 1024;

// The calling thread's record, made on first need; the shared fallback record
// when it cannot be made. Never null.
YorlThreadData *GetThreadData();
int GetThreadDefaultDithering();
uint32_t *GetThreadUserMatchTable();

// The default file callbacks: the Y_Os file functions, user data ignored.
YFILE DefaultOsOpen(const char *pszName, int nFlags, int nPermission, void *pUserData);
int DefaultOsRead(YFILE hFile, void *pBuffer, uint32_t uCount, void *pUserData);
int DefaultOsWrite(YFILE hFile, const void *pBuffer, uint32_t uCount, void *pUserData);
int32_t DefaultOsSeek(YFILE hFile, int32_t nOffset, int nOrigin, void *pUserData);
int DefaultOsClose(YFILE hFile, void *pUserData);

// The display library's region table; entries are null until it registers.
const YorlDispatchTable &DisTable();
int RgnServiceBounds(struct_YORL_Bitmap *pBitmap, RGNXFORM *pXForm, RECT *pRect);
int RgnServiceSegmentsMax(struct_YORL_Bitmap *pBitmap, uint32_t *puMax);
int RgnServiceSegments(struct_YORL_Bitmap *pBitmap, int nRow, int32_t *pSegments, uint32_t *puCount);

// Hot-key window class (registered at the first process attach).
bool RegisterHotKeyClass();
void UnregisterHotKeyClass();
void RemoveThreadHotKey(YorlThreadData *pData);

// Tiled storage: pData of a BITMAP_TILED bitmap (allocated with Y_OsAlloc).
// Every tile holds uRowsPerTile whole rows, the last one the rest; row r is in
// tile r / uRowsPerTile at byte (r % uRowsPerTile) * nBytesPerLine.
struct TileEntry {
    HANDLE hSection;
    uint8_t *pView;
};
struct TileTable {
    uint32_t uCount;
    uint32_t uRowsPerTile;
    TileEntry *Tiles() { return reinterpret_cast<TileEntry *>(this + 1); }
    const TileEntry *Tiles() const { return reinterpret_cast<const TileEntry *>(this + 1); }
};
static_assert(sizeof(TileTable) == 8, "tile table header is two 32-bit fields");

// Row storage.
int ReadPixelBytes(struct_YORL_Bitmap *pBitmap, void *pOut, int nRow, int nCol);
// Byte offset of column nCol inside a stored row.
inline uint32_t ColumnByteOffset(int nBitsPerPixel, uint32_t nCol) {
    switch (nBitsPerPixel) {
    case 8: return nCol;
    case 12: return nCol + nCol / 2;
    case 16: return nCol * 2;
    case 24: return nCol * 3;
    case 32: return nCol * 4;
    case 48: return nCol * 6;
    case 64: return nCol * 8;
    default: return static_cast<uint32_t>((static_cast<uint64_t>(nCol) * nBitsPerPixel) / 8);
    }
}
// Stored row bytes for a width and depth: 64-bit arithmetic, padded to 32 bits.
inline uint64_t RowBytes64(uint64_t nWidth, uint64_t nBitsPerPixel) {
    return ((nWidth * nBitsPerPixel + 31) / 32) * 4;
}

// Compressed 1-bit storage (the compressed-row record behind pData).
// CompressedCreate sets pData (1, -11 for a zero size, -1 without memory);
// CompressedDestroy frees everything and clears pData. Flags are the caller's.
int CompressedCreate(struct_YORL_Bitmap *pBitmap);
void CompressedDestroy(struct_YORL_Bitmap *pBitmap);
// Plain bits in and out of compressed rows, as the row functions need them:
// the column is rounded down to a multiple of 8, each row takes the bytes from
// there to nBytesPerLine (padding reads as 0), later rows start at column 0;
// bytes moved (short at the last row) or -13 for a row or column outside the
// bitmap, -1 when the row heap cannot grow. Writes update uDataSize.
int CompressedReadBits(struct_YORL_Bitmap *pBitmap, uint8_t *pBuffer, int nRow, int nCol, uint32_t uBytes);
int CompressedWriteBits(struct_YORL_Bitmap *pBitmap, const uint8_t *pBuffer, int nRow, int nCol, uint32_t uBytes);
int CompressedWriteSegments(struct_YORL_Bitmap *pBitmap, const uint8_t *pBuffer, int nRow, int nColOffset,
                            const int32_t *pSegments, uint32_t uValues);
int CompressedReadPixelByte(struct_YORL_Bitmap *pBitmap, uint8_t *pOut, int nRow, int nCol);
// 1, or -1 when the row's block cannot grow by the run it may need.
int MirrorStoredRow(struct_YORL_Bitmap *pBitmap, int nRow);

// ---- palettes, gray window, nearest colour, conversion ----
// The fixed palette of 1-8 bits (2^bits entries), the 256-entry identity
// gray palette for 0, null for other depths; shared, read only.
const RGBQUAD *FixedPalette(int nBitsPerPixel);
// The 216-colour cube (entry 36r + 6g + b = 51r, 51g, 51b) in 256 entries,
// 216-255 black.
const RGBQUAD *CubePalette();
void GetCubePalette(RGBQUAD *pOut256);

// Gray level of a colour, on 8-bit or on 16-bit channels.
inline uint32_t GrayLevel(uint32_t r, uint32_t g, uint32_t b) {
    return (2 * r + 5 * g + b + 4) >> 3;
}

// Index of a colour in a 32768-entry match table.
inline uint32_t MatchKey15(uint32_t r, uint32_t g, uint32_t b) {
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

// Gray window parameters as Y_GetGrayParams computes them. Windowed value
// of a pixel: Extract(x). Valid() is false for a window that keeps no bit or
// reaches past 31 bits; such a window must not be used on pixels.
struct GrayWindow {
    int nBits;
    uint32_t uMask;
    int nShift;
    bool Valid() const { return nBits >= 1 && nBits <= 32 && nShift >= 0 && nShift + nBits <= 32; }
    uint32_t Extract(uint32_t x) const { return (x >> nShift) & uMask; }
};
GrayWindow GetGrayWindow(int nBitsPerPixel, int nMaxBits, int nLowBit, int nHighBit);

// Palette-to-palette index map (256 bytes). Both null: map untouched;
// source null: nearest target entry of each gray (i, i, i); target null:
// gray level of each source entry; target starting with the source's
// entries: identity. Answers 1 when the map written is the identity.
int BuildPaletteMap(const RGBQUAD *pSrc, int nSrc, const RGBQUAD *pDst, int nDst, uint8_t *pMap);

// The bitmap's palette entries (at most 256) into pOut; the number read.
int ReadBitmapPalette(const struct_YORL_Bitmap *pBitmap, RGBQUAD *pOut256);

// The internal conversion entry: Y_ConvertBufferExt with its arguments in
// a record.
struct ConvertArgs {
    uint8_t *pBuffer;
    int nWidth;
    int nBitsPerPixel;
    int nNewBitsPerPixel;
    int nOrder;
    int nNewOrder;
    const RGBQUAD *pPalette;
    const RGBQUAD *pNewPalette;
    uint32_t uFlags;
    int nLowBit;
    int nHighBit;
};
int ConvertRow(const ConvertArgs &args);

// ---- dithering, lists, create and copy, grayscale, pixels ----
// Writes one gray value into a row of 8 (byte), 12 (packed pairs, the other
// pixel of the pair kept) or 16 bits (little-endian word).
inline void PutGrayPixel(uint8_t *pRow, int nBits, int x, uint32_t v) {
    if (nBits == 8) {
        pRow[x] = static_cast<uint8_t>(v);
    } else if (nBits == 16) {
        pRow[2 * x] = static_cast<uint8_t>(v);
        pRow[2 * x + 1] = static_cast<uint8_t>(v >> 8);
    } else {
        uint8_t *q = pRow + (x >> 1) * 3;
        v &= 0xFFF;
        if (x & 1) {
            q[1] = static_cast<uint8_t>((q[1] & 0x0F) | (v & 0x0F) << 4);
            q[2] = static_cast<uint8_t>(v >> 4);
        } else {
            q[0] = static_cast<uint8_t>(v);
            q[1] = static_cast<uint8_t>((q[1] & 0xF0) | (v >> 8));
        }
    }
}
// Gray rows of 12 or 16 bits (windowed by uMask/nShift, through pLut when
// given) to 8, 12 or 16 bits, by the kernel's gray row converters.
void ConvertGrayRow(const uint8_t *pSrc, int nSrcBits, uint8_t *pDst, int nDstBits, int nWidth, uint32_t uMask,
                    int nShift, const RGBQUAD *pLut, int nLutLength);
// uCount pixels of a colour value in the bitmap's row format (background of
// rotation and shear, and the fill).
void FillRowColor(struct_YORL_Bitmap *pBitmap, uint32_t crColor, uint8_t *pBuffer, uint32_t uCount);

// ---- palette optimiser and colour resolution ----
// Up to *puColors (in: wanted, 1-256; out: produced) colours that stand for
// the image, sorted by red, green, blue, into pPalette (room for 256 entries).
// *pbSplit: 1 when colour boxes were split, 0 for the image's exact colours.
// ppMatch (may be null) receives after a split a 32768-entry table sending
// each 15-bit colour of the image to its palette position + 1 (freed with
// Y_FreeUserMatchTable); null otherwise.
int OptimizePalette(struct_YORL_Bitmap *pBitmap, RGBQUAD *pPalette, uint32_t *puColors, uint32_t **ppMatch,
                    int *pbSplit);
// The same over every bitmap of a list (a longer list always splits).
int OptimizeListPalette(HBITMAPLIST hList, RGBQUAD *pPalette, uint32_t *puColors, uint32_t **ppMatch,
                        int *pbSplit);

// Work palettes of a conversion to 1-8 bits. Flag bytes: 0 matchable,
// bit 0 kept but never matched, bit 1 alone a free slot.
// The screen's static colours at both ends of the first uColors entries
// (palette-based screens only).
void PutScreenStaticColours(RGBQUAD *pPalette, uint32_t uColors);
// A palette handle as a conversion palette: up to *puColors entries (all,
// at most 256, for 0, which then becomes the number read), Windows flags
// mapped to flag bytes, missing entries free slots. -13 when none is read.
int ReadConversionPalette(HPALETTE hPalette, RGBQUAD *pOut256, uint32_t *puColors);
// uEntries entries (2, 2, 2) flagged free, the screen's static colours when
// asked, then the caller's fixed entries among the first uColors; counts the
// free slots there and tells whether they are the positions 0 to free - 1.
void BuildWorkPalette(RGBQUAD *pWork, uint32_t uEntries, uint32_t uColors, bool bIdentity, const RGBQUAD *pCaller,
                      uint32_t *puFree, bool *pbPrefix);
// Fills the free slots in order with the produced colours (also into
// pCaller when given); slots left over become black. The colours placed.
uint32_t FillFreeSlots(RGBQUAD *pWork, uint32_t uColors, const RGBQUAD *pProduced, uint32_t uProduced,
                       RGBQUAD *pCaller);

} // namespace yx::kernel
