// PackBits run-length code (Macintosh, TIFF, PSD, PICT, IFF, MacPaint): header
// byte n, 0..127 copies n + 1 units, 129..255 repeats one unit 257 - n times,
// 128 does nothing. A unit is one byte, or two in 16-bit PICT rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace yx::flt {

class Reader;

// Decodes into dst until nDst bytes are filled; a run or literal that would
// cross the end is clipped (its input is still consumed). *pUsed gets the input
// bytes consumed. 1 when dst is full, -7 when the input ends first (what was
// decoded stays in dst).
int PackBitsDecode(const uint8_t *src, size_t nSrc, size_t *pUsed, uint8_t *dst, size_t nDst, int nUnit = 1);
// The same, reading the packets from a plug-in reader.
int PackBitsDecode(Reader &r, uint8_t *dst, size_t nDst, int nUnit = 1);

// How the encoders of the formats differ: the shortest run written as a
// repeat packet, the longest repeat and the longest literal packet.
struct PackBitsStyle {
    unsigned nMinRun;
    unsigned nMaxRun;
    unsigned nMaxLiteral;
};
// TIFF and most writers: repeats of 3..128, literals up to 128.
constexpr PackBitsStyle kPackBitsTiff{3, 128, 128};

// Largest output of PackBitsEncode for n input bytes in any style.
// (pairs as repeats cost 4 bytes for every 3).
constexpr size_t PackBitsBound(size_t n) { return n + (n + 2) / 3 + 2; }

// Encodes n bytes (one row: runs never cross it) to dst, which must hold
// PackBitsBound(n) bytes; answers the bytes written.
size_t PackBitsEncode(const uint8_t *src, size_t n, uint8_t *dst, const PackBitsStyle &style = kPackBitsTiff);

} // namespace yx::flt
