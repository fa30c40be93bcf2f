// Frame decoders of AVIFile: run-length coded DIB rows into a bottom-up
// frame buffer. The data is untrusted: writes stay inside the frame, reads
// inside the data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yx::avi {

// Decodes one RLE8 (bits 8) or RLE4 (bits 4) frame over the pixels already
// in the frame (delta frames leave the rest). stride is the row size in
// bytes, row 0 the bottom row.
void DecodeRle(const uint8_t *data, size_t size, uint8_t *frame, uint32_t width, uint32_t height, size_t stride,
               int bits);

} // namespace yx::avi
