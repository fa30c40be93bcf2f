// Internals of the SGI image plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace yx::sgi {

constexpr int kHeaderBytes = 512;
constexpr uint16_t kMagic = 0x01DA;

// What the header says, checked: sizes are unsigned 16-bit numbers.
struct Header {
    int nStorage = 0;   // 0 verbatim, 1 run-length
    int nBytes = 1;     // bytes per sample, 1 or 2
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    uint32_t nChannels = 0;
};

// 1, or -9 for a header this reader does not take (wrong magic, storage,
// sample size, dimension, colour map id; zero or oversized image).
int ParseHeader(const uint8_t *b, Header &hd);

// Packets of one channel row (1-byte samples) appended to out.
void EncodeRow(const uint8_t *s, size_t w, std::vector<uint8_t> &out);

} // namespace yx::sgi
