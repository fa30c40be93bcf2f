// Internals of the XWD plug-in: the two header versions, big-endian.
#pragma once

#include <cstdint>

namespace yx::xwd {

constexpr uint32_t kV7HeaderBytes = 100;
constexpr uint32_t kV6HeaderBytes = 40;

// Version 7 header fields by their index (4 bytes each).
enum V7Field {
    kHeaderSize, kVersion, kFormat, kDepth, kWidth, kHeight, kXOffset, kByteOrder, kBitmapUnit, kBitOrder,
    kBitmapPad, kBitsPerPixel, kBytesPerLine, kVisualClass, kRedMask, kGreenMask, kBlueMask, kBitsPerRgb,
    kColormapEntries, kColors, kWindowWidth, kWindowHeight, kWindowX, kWindowY, kBorderWidth, kV7Fields
};

// Version 6: seven 32-bit fields, then six 16-bit ones.
enum V6Field { k6HeaderSize, k6Version, k6DisplayType, k6Planes, k6Format, k6Width, k6Height };

} // namespace yx::xwd
