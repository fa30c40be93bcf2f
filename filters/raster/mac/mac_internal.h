// Internals of the MacPaint plug-in: 576 x 720 one-bit pictures, PackBits
// rows, with or without a MacBinary header in front.
#pragma once

#include "flt_io.h"

#include <cstddef>
#include <cstdint>

namespace yx::mac {

constexpr int kWidth = 576;
constexpr int kHeight = 720;
constexpr int kRowBytes = 72;
constexpr int kMacBinary = 128;
constexpr int kHeader = 512;
constexpr uint32_t kBufferSize = 60000;

// "PNTG" as the MacBinary file type.
inline bool IsMacBinary(const uint8_t *b) { return b[65] == 'P' && b[66] == 'N' && b[67] == 'T' && b[68] == 'G'; }

// Lays out the MacBinary header for a file name (its last component after
// '/', '\' or ':', at most 63 characters) and the empty picture header.
void MakeHeaders(const char *pszFile, uint8_t *out /* 640 bytes */);

} // namespace yx::mac
