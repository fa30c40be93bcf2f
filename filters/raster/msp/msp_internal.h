// Internals of the MS Paint plug-in: 1-bit pictures, the first version
// stored plainly, the second run-length coded behind a table of row lengths.
#pragma once

#include "flt_io.h"

#include <cstddef>
#include <cstdint>

namespace yx::msp {

constexpr uint16_t kKey1V1 = 0x6144; // "Da"
constexpr uint16_t kKey1V2 = 0x694C; // "Li"
constexpr uint16_t kKey2V1 = 0x4D6E; // "nM"
constexpr uint16_t kKey2V2 = 0x536E; // "nS"
constexpr int kHeaderSize = 32;

struct Header {
    int nWidth = 0;
    int nHeight = 0;
    bool bCoded = true; // second version: run-length rows after a length table
};

// Reads and checks the 32-byte header at offset 0: 1, -7 or -9.
int ReadHeader(flt::Reader &r, Header &hd);

// Codes one row of n bytes into out (at least n + n / 126 + 2 bytes); answers
// the coded length.
size_t EncodeRow(const uint8_t *row, size_t n, uint8_t *out);

} // namespace yx::msp
