// What the decoder and the encoder share of the reconstruction path: scans,
// default matrices, the integer inverse DCT and the half-sample prediction.
#pragma once

#include <cstdint>

namespace yx::mpg {

inline constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
inline constexpr uint8_t kAlternate[64] = {0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49,
                                    41, 33, 26, 18, 3,  11, 4,  12, 19, 27, 34, 42, 50, 58, 35, 43,
                                    51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44, 52, 60, 37, 45,
                                    53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};
inline constexpr uint8_t kDefaultIntra[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                       19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                       22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                       26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
inline constexpr uint8_t kNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18,  20,  22,
                                         24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

// rows: bit r set when row r holds a coefficient; rows of zeros stay zeros.
void Idct(int16_t *blk, unsigned rows);

// One component's block predicted from a reference plane (rw x rh samples,
// rstride apart) at (x, y) moved by the half-sample vector (dx, dy), every
// reference sample taken inside the plane (edge samples repeat); avg averages
// into what dst holds.
void PredictBlock(const uint8_t *ref, int rstride, int rw, int rh, uint8_t *dst, int dstride, int w, int h, int x,
                  int y, int dx, int dy, bool avg);

// One prediction of a macroblock (or one field of it) in all three planes:
// fields -1 for the frame, 0 top, 1 bottom; y in lines of the destination.
void PredictMacroblock(const uint8_t *const src[3], uint8_t *const dst[3], int codedW, int codedH, int chromaW,
                       int chromaH, int chroma, int nSrcField, int nDstField, int x, int y, int h, int mvx, int mvy,
                       bool bAvg);

} // namespace yx::mpg
