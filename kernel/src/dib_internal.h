// Internals of the DIB exchange: header reading with bounds, and the row
// decoders of compressed and YUV DIBs.
#pragma once

#include "kernel_internal.h"

#include <cstddef>
#include <cstdint>

namespace yx::kernel::dib {

constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

inline uint32_t Rd32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
inline uint16_t Rd16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void Wr32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
inline void Wr16(uint8_t *p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }

// What a header says, read field by field. uTableEntries is what the colour
// table occupies in the block, nPaletteColors what the bitmap takes of it.
struct Header {
    uint32_t uSize = 0;
    bool bCore = false;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    uint16_t uPlanes = 0;
    uint16_t uBitCount = 0;
    uint32_t uCompression = 0;
    uint32_t uSizeImage = 0;
    int32_t nXPelsPerMeter = 0;
    int32_t nYPelsPerMeter = 0;
    uint32_t uClrUsed = 0;
    uint32_t uMasks[3] = {0, 0, 0};
    uint64_t uTableEntries = 0;
    int nPaletteColors = 0;
    uint64_t uTableBytes = 0;
    uint64_t uMaskBytes = 0; // mask bytes between the table and the bits (a 40-byte header's)
};

// Reads a header from p, of which uAvail bytes may be read (SIZE_MAX when
// unknown); bResolution false leaves the resolution 0 for any size but 40.
// 1, or -13 when the block cannot hold what the header says it has.
int ReadHeader(const uint8_t *p, size_t uAvail, bool bChangeForm, Header *pHeader);

// Bytes a DIB row of this width and depth takes, 64-bit.
inline uint64_t DibStride(uint64_t nWidth, uint64_t nBits) { return ((nWidth * nBits + 31) / 32) * 4; }

// Builds the bitmap from the header and bits (uBitsAvail bytes readable,
// SIZE_MAX when unknown); the common body of the from-DIB forms.
int DecodeDib(struct_YORL_Bitmap *pBitmap, const Header &h, const uint8_t *pTable, const uint8_t *pBits,
              size_t uBitsAvail);

// Row decoders (dib_decode.cpp). Each writes whole bitmap rows with
// Y_PutBitmapRow; data is never read past uBytes.
void DecodeRle(struct_YORL_Bitmap *pBitmap, const uint8_t *pData, size_t uBytes, bool bRle4);
int DecodeBitFields(struct_YORL_Bitmap *pBitmap, const uint8_t *pData, const uint32_t uMasks[3], int nBits);
// One row of bit-field pixels into 5-5-5 or blue, green, red, 0 in place.
void BitFieldsRow(uint8_t *pRow, int nWidth, int nBits, const uint32_t uMasks[3]);
// 1, -16 for an unknown code or bit count, -13 when uBytes is short.
bool IsYuv(uint32_t uCompression);
bool YuvBitCountOk(uint32_t uCompression, int nBitCount);
uint64_t YuvBytes(uint32_t uCompression, uint64_t nWidth, uint64_t nHeight);
int DecodeYuv(struct_YORL_Bitmap *pBitmap, uint32_t uCompression, const uint8_t *pData, size_t uBytes);
bool IsJpeg(uint32_t uCompression);

// Pixels per metre and dots per inch.
inline int32_t DpiToPpm(int32_t dpi) { return static_cast<int32_t>((int64_t(dpi) * 10000 + 127) / 254); }
inline int32_t PpmToDpi(int32_t ppm) { return static_cast<int32_t>((int64_t(ppm) * 254 + 5000) / 10000); }
void ScreenPpm(int32_t *pX, int32_t *pY);

} // namespace yx::kernel::dib
