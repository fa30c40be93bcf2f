// What the neighbourhood filters share: matrices turned to the stored
// orientation, rows read with their edge pixels repeated, and a ring of such
// rows so that every row is read once.
#pragma once

#include "imgproc_internal.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace yx::imgproc {

// A square matrix of weights with the two numbers a convolution adds.
struct FilterMatrix {
    int32_t nDivisor = 1;
    int32_t nBias = 0;
    uint32_t uDim = 0;
    const int32_t *pMatrix = nullptr;
};

// Turns a matrix given as displayed into the bitmap's stored orientation.
// pOwned receives the copy (freed by the caller with delete[]) when one was
// needed; -1 when it cannot be made.
int OrientFilterMatrix(const struct_YORL_Bitmap *pBitmap, FilterMatrix &m, int32_t *&pOwned);

// Reads row nRow through the engine into pBuffer + nPadLeft pixels and
// repeats the first pixel into the nPadLeft slots before it and the last
// into the nPadRight slots after it.
int ReadPaddedRow(YorlRowEngineState *s, uint8_t *pBuffer, int nWidth, int nRow, int nChannels,
                  int nBytesPerChannel, int nPadLeft, int nPadRight);

// The rows around an output row: rows above the top and below the bottom are
// the edge rows, each row is read once, when first needed.
class RowRing {
public:
    RowRing() = default;
    RowRing(const RowRing &) = delete;
    RowRing &operator=(const RowRing &) = delete;
    ~RowRing();
    // nSlots rows of nWidth pixels padded by nPadLeft and nPadRight; -1 when
    // the memory cannot be had.
    int Init(YorlRowEngineState *s, int nSlots, int nPadLeft, int nPadRight);
    // Row clamp(y) with its padding; pointer to its pixel 0.
    const uint8_t *Get(int y);
    int Channels() const { return nChannels; }
    int SampleBytes() const { return nSampleBytes; }
    int Width() const { return nWidth; }
    int Height() const { return nHeight; }
    int Samples() const { return nWidth * nChannels; }

private:
    YorlRowEngineState *s = nullptr;
    int nSlots = 0, nPadLeft = 0, nPadRight = 0, nWidth = 0, nHeight = 0, nChannels = 1, nSampleBytes = 1;
    size_t uSlotBytes = 0;
    uint8_t *pData = nullptr;
    int *pRowOf = nullptr;
};

// The n window positions s .. s + n - 1 moved to the nearest of 0 .. N - 1:
// the positions lo .. hi, each once but for the edge ones, which stand for
// every position beyond them. A window larger than the picture then costs
// what the picture costs, with the result of the repeated edges.
struct ClampedSpan {
    int lo = 0, hi = 0;
    int64_t nLo = 1, nHi = 1; // how many window positions lo and hi stand for
    ClampedSpan(int64_t s, int64_t n, int N) {
        lo = int(std::clamp<int64_t>(s, 0, N - 1));
        hi = int(std::clamp<int64_t>(s + n - 1, 0, N - 1));
        nLo = lo == hi ? n : lo - s + 1;
        nHi = lo == hi ? n : s + n - 1 - hi + 1;
    }
    int64_t Weight(int i) const { return i == lo ? nLo : i == hi ? nHi : 1; }
    int Count() const { return hi - lo + 1; }
};

// Output row y of the 3 x 3 median of 8-bit samples; the ring's rows are
// padded by one pixel on either side; pWork holds 3 (width + 2) pixels.
void Median3Bytes(RowRing &ring, int y, uint8_t *pOut, uint8_t *pWork);

// Sizes of the buffers made from a dimension n, computed wide; false when
// they are out of reach.
bool FitsBuffers(int64_t nWidth, int64_t nHeight, int64_t n, int64_t nPixelBytes);

// The common loop of the neighbourhood filters in full-bitmap mode: fn(ring,
// y, out) fills output row y of working samples, which is then written
// through the region. Returns the status; trims the heap on success.
template <class Fn>
int RunNeighbourhood(struct_YORL_Bitmap *pBitmap, uint32_t uFlags, int nSlots, int nPadLeft, int nPadRight, Fn fn) {
    YorlRowEngineState *s = nullptr;
    int nStatus = RowEngineBegin(pBitmap, &s, uFlags | ROWENGINE_FULLBITMAP);
    if (nStatus != YX_OK) {
        RowEngineEnd(s);
        return nStatus;
    }
    RowRing ring;
    // the row and the engine let go however the loop ends, an exception
    // (memory) included, before the ring
    struct Held {
        YorlRowEngineState *s;
        uint8_t *pOut;
        ~Held() {
            RowEngineFree(pOut);
            RowEngineEnd(s);
        }
    } held{s, RowEngineAllocRow(s)};
    uint8_t *pOut = held.pOut;
    nStatus = pOut ? ring.Init(s, nSlots, nPadLeft, nPadRight) : YX_ERR_NO_MEMORY;
    if (nStatus == YX_OK) nStatus = RowEngineStartProgressFull(s);
    for (int y = 0; nStatus == YX_OK && y < pBitmap->nHeight; ++y) {
        nStatus = fn(ring, y, pOut);
        if (nStatus == YX_OK) nStatus = RowEngineWriteRow(s, pOut, y, nullptr, 0);
    }
    if (nStatus == YX_OK) Y_TrimBitmapHeap(pBitmap);
    return nStatus;
}

} // namespace yx::imgproc
