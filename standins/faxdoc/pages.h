// The stand-ins' page stream: "YXAWDPG1", the page count, then per page its
// width, height, resolutions and Group 4 data (little-endian 32-bit fields).
#pragma once

#include <cstdint>
#include <vector>

namespace yx::faxdoc {

struct Page {
    uint32_t width = 0, height = 0, xres = 0, yres = 0;
    std::vector<uint8_t> rows; // packed, (width + 7) / 8 bytes each, 1 = black
};

std::vector<uint8_t> EncodePages(const std::vector<Page> &pages);
// False for anything that is not a page stream or does not decode.
bool DecodePages(const std::vector<uint8_t> &stream, std::vector<Page> &pages);

} // namespace yx::faxdoc
