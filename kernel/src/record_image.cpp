// The bitmap record's 156-byte little-endian image, for formats that store it.
// Pointer and handle fields are written as 0 and never read back: an unpacked
// record owns nothing.
#include "kernel_internal.h"
#include "export_guard.h"

#include <cstring>

namespace {

// The image's fields in order: offset and whether the field is a pointer or
// handle (written 0). Every field is four bytes.
enum Field : uint8_t {
    kData = 0, kPData = 4, kWidth = 8, kHeight = 12, kBits = 16, kLine = 20, kCachedOffset = 24, kCachedRow = 28,
    kFlags = 32, kColors = 36, kPalette = 40, kView = 44, kOrder = 48, kDataSize = 52, kDither = 56,
    kDitherMethod = 60, kRgn = 64, kXRes = 68, kYRes = 72, kLeft = 76, kTop = 80, kDelay = 84, kBackground = 88,
    kTransparency = 92, kDisposal = 96, kLowBit = 100, kHighBit = 104, kLUT = 108, kLUTLength = 112,
    kDataOffset = 116, kMinVal = 120, kMaxVal = 124, kDataLowBit = 128, kDataHighBit = 132, kGamma = 136,
    kContrast = 140, kIntensity = 144, kPaintLUT = 148, kReserved = 152,
};
static_assert(kReserved + 4 == YORL_BITMAP_IMAGE_SIZE);

void Put32(uint8_t *p, unsigned nOffset, uint32_t v) {
    p[nOffset] = static_cast<uint8_t>(v);
    p[nOffset + 1] = static_cast<uint8_t>(v >> 8);
    p[nOffset + 2] = static_cast<uint8_t>(v >> 16);
    p[nOffset + 3] = static_cast<uint8_t>(v >> 24);
}

uint32_t Get32(const uint8_t *p, unsigned nOffset) {
    return static_cast<uint32_t>(p[nOffset]) | static_cast<uint32_t>(p[nOffset + 1]) << 8 |
           static_cast<uint32_t>(p[nOffset + 2]) << 16 | static_cast<uint32_t>(p[nOffset + 3]) << 24;
}

int32_t GetS32(const uint8_t *p, unsigned nOffset) { return static_cast<int32_t>(Get32(p, nOffset)); }

} // namespace

YX_API void Y_PackBitmapRecord(const struct_YORL_Bitmap *pBitmap, uint8_t *pImage156) try {
    if (!pBitmap || !pImage156) return;
    const struct_YORL_Bitmap &b = *pBitmap;
    uint8_t *p = pImage156;
    std::memset(p, 0, YORL_BITMAP_IMAGE_SIZE); // pointer and handle fields stay 0
    Put32(p, kWidth, static_cast<uint32_t>(b.nWidth));
    Put32(p, kHeight, static_cast<uint32_t>(b.nHeight));
    Put32(p, kBits, static_cast<uint32_t>(b.nBitsPerPixel));
    Put32(p, kLine, static_cast<uint32_t>(b.nBytesPerLine));
    Put32(p, kCachedOffset, static_cast<uint32_t>(b.nCachedRowOffset));
    Put32(p, kCachedRow, static_cast<uint32_t>(b.nCachedRow));
    Put32(p, kFlags, b.uFlags);
    Put32(p, kColors, static_cast<uint32_t>(b.nColors));
    Put32(p, kView, static_cast<uint32_t>(b.nViewPerspective));
    Put32(p, kOrder, static_cast<uint32_t>(b.nOrder));
    Put32(p, kDataSize, b.uDataSize);
    Put32(p, kDitherMethod, static_cast<uint32_t>(b.nDitheringMethod));
    Put32(p, kXRes, static_cast<uint32_t>(b.nXResolution));
    Put32(p, kYRes, static_cast<uint32_t>(b.nYResolution));
    Put32(p, kLeft, static_cast<uint32_t>(b.nLeft));
    Put32(p, kTop, static_cast<uint32_t>(b.nTop));
    Put32(p, kDelay, static_cast<uint32_t>(b.nDelay));
    Put32(p, kBackground, b.crBackground);
    Put32(p, kTransparency, b.crTransparency);
    Put32(p, kDisposal, static_cast<uint32_t>(b.nDisposalMethod));
    Put32(p, kLowBit, static_cast<uint32_t>(b.nLowBit));
    Put32(p, kHighBit, static_cast<uint32_t>(b.nHighBit));
    Put32(p, kLUTLength, static_cast<uint32_t>(b.nLUTLength));
    Put32(p, kDataOffset, static_cast<uint32_t>(b.nDataOffset));
    Put32(p, kMinVal, static_cast<uint32_t>(b.nMinVal));
    Put32(p, kMaxVal, static_cast<uint32_t>(b.nMaxVal));
    Put32(p, kDataLowBit, static_cast<uint32_t>(b.nDataLowBit));
    Put32(p, kDataHighBit, static_cast<uint32_t>(b.nDataHighBit));
    Put32(p, kGamma, static_cast<uint32_t>(b.nPaintGamma));
    Put32(p, kContrast, static_cast<uint32_t>(b.nPaintContrast));
    Put32(p, kIntensity, static_cast<uint32_t>(b.nPaintIntensity));
    Put32(p, kReserved, static_cast<uint32_t>(b.nReserved2));
} YX_CATCH()

YX_API void Y_UnpackBitmapRecord(struct_YORL_Bitmap *pBitmap, const uint8_t *pImage156) try {
    if (!pBitmap || !pImage156) return;
    const uint8_t *p = pImage156;
    struct_YORL_Bitmap b;
    std::memset(&b, 0, sizeof b); // pointers and handles: none
    b.nWidth = GetS32(p, kWidth);
    b.nHeight = GetS32(p, kHeight);
    b.nBitsPerPixel = GetS32(p, kBits);
    b.nBytesPerLine = GetS32(p, kLine);
    b.nCachedRowOffset = GetS32(p, kCachedOffset);
    b.nCachedRow = GetS32(p, kCachedRow);
    b.uFlags = Get32(p, kFlags);
    b.nColors = GetS32(p, kColors);
    b.nViewPerspective = GetS32(p, kView);
    b.nOrder = GetS32(p, kOrder);
    b.uDataSize = Get32(p, kDataSize);
    b.nDitheringMethod = GetS32(p, kDitherMethod);
    b.nXResolution = GetS32(p, kXRes);
    b.nYResolution = GetS32(p, kYRes);
    b.nLeft = GetS32(p, kLeft);
    b.nTop = GetS32(p, kTop);
    b.nDelay = GetS32(p, kDelay);
    b.crBackground = Get32(p, kBackground);
    b.crTransparency = Get32(p, kTransparency);
    b.nDisposalMethod = GetS32(p, kDisposal);
    b.nLowBit = GetS32(p, kLowBit);
    b.nHighBit = GetS32(p, kHighBit);
    b.nLUTLength = GetS32(p, kLUTLength);
    b.nDataOffset = GetS32(p, kDataOffset);
    b.nMinVal = GetS32(p, kMinVal);
    b.nMaxVal = GetS32(p, kMaxVal);
    b.nDataLowBit = GetS32(p, kDataLowBit);
    b.nDataHighBit = GetS32(p, kDataHighBit);
    b.nPaintGamma = GetS32(p, kGamma);
    b.nPaintContrast = GetS32(p, kContrast);
    b.nPaintIntensity = GetS32(p, kIntensity);
    b.nReserved2 = GetS32(p, kReserved);
    std::memcpy(pBitmap, &b, sizeof b);
} YX_CATCH()
