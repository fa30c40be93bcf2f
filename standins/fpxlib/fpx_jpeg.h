// JPEG streams of single 64 x 64 tiles.
#pragma once

#include <cstdint>
#include <string>

namespace yx::fpx {

constexpr unsigned kJpegTile = 64;

// A whole JPEG stream of one tile (channels 1 or 3, rows of 64 pixels).
bool EncodeJpegTile(const uint8_t *pixels, int channels, int quality, std::string *out);
// Decodes a stream of one 64 x 64 tile of that many channels; false for
// anything else or a broken stream.
bool DecodeJpegTile(const std::string &bytes, int channels, uint8_t *pixels);

} // namespace yx::fpx
