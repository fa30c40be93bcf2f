/*
 * Supplies neighbourhood filters with oriented weights and with rows that can be read past their
 * edges. A RowRing is sized by Init; Get then loads a row through ReadPaddedRow when its slot
 * holds another one and hands out a pointer into that slot. Median3Bytes takes three such rows and
 * runs the loops from loops::Filters over them. FitsBuffers stands apart and only does arithmetic.
 */
#include "neighbourhood.h"
#include "filterloops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace yx::imgproc {

int OrientFilterMatrix(const struct_YORL_Bitmap *pBitmap, FilterMatrix &m, int32_t *&pOwned) {
    pOwned = nullptr;
    int nFlip = 0, nAngle = 0;
    // A view that cannot be converted leaves the matrix as given, and the call still succeeds with
    // pOwned null.
    if (Y_GetChangeViewPerspectiveParams(TOP_LEFT, pBitmap->nViewPerspective, &nFlip, &nAngle) != YX_OK) return YX_OK;
    nAngle %= 360;
    if (nAngle < 0) nAngle += 360;
    const bool bRotate = nAngle == 90 || nAngle == 180 || nAngle == 270;
    if (!nFlip && !bRotate) return YX_OK;
    const size_t n = m.uDim;
    const size_t uCount = n * n;
    auto *pCopy = new (std::nothrow) int32_t[uCount ? uCount : 1];
    if (!pCopy) return YX_ERR_NO_MEMORY;
    // The flip comes first, as a reversal of the rows, and the turn works on the flipped copy; in
    // the other order 90 and 270 degrees would give a different matrix.
    for (size_t r = 0; r < n; ++r)
        std::memcpy(pCopy + r * n, m.pMatrix + (nFlip ? n - 1 - r : r) * n, n * sizeof(int32_t));
    if (bRotate) {
        auto *pTurned = new (std::nothrow) int32_t[uCount ? uCount : 1];
        if (!pTurned) {
            delete[] pCopy;
            return YX_ERR_NO_MEMORY;
        }
        for (size_t r = 0; r < n; ++r)
            for (size_t c = 0; c < n; ++c) {
                // Preset for 90 degrees: with n = 3 the weight at row 0, column 0 goes to row 0,
                // column 2; 270 sends it to row 2, column 0.
                size_t tr = c, tc = n - 1 - r;
                if (nAngle == 180) tr = n - 1 - r, tc = n - 1 - c;
                else if (nAngle == 270) tr = n - 1 - c, tc = r;
                pTurned[tr * n + tc] = pCopy[r * n + c];
            }
        delete[] pCopy;
        pCopy = pTurned;
    }
    pOwned = pCopy;
    m.pMatrix = pCopy;
    return YX_OK;
}

int ReadPaddedRow(YorlRowEngineState *s, uint8_t *pBuffer, int nWidth, int nRow, int nChannels,
                  int nBytesPerChannel, int nPadLeft, int nPadRight) {
    const size_t px = size_t(nChannels) * size_t(nBytesPerChannel);
    uint8_t *p0 = pBuffer + size_t(nPadLeft) * px;
    const int nStatus = RowEngineReadRow(s, p0, nRow, nullptr, nullptr);
    if (nStatus != YX_OK || nWidth < 1) return nStatus;
    for (int i = 1; i <= nPadLeft; ++i) std::memcpy(p0 - size_t(i) * px, p0, px);
    const uint8_t *pLast = p0 + size_t(nWidth - 1) * px;
    for (int i = 1; i <= nPadRight; ++i) std::memcpy(p0 + size_t(nWidth - 1 + i) * px, pLast, px);
    return YX_OK;
}

void Median3Bytes(RowRing &ring, int y, uint8_t *pOut, uint8_t *pWork) {
    const loops::FilterLoops &L = loops::Filters();
    const int C = ring.Channels();
    const int nPadded = ring.Samples() + 2 * C;
    uint8_t *pLo = pWork, *pMid = pLo + nPadded, *pHi = pMid + nPadded;
    // each column of three sorted once, for the three windows that share it
    L.pfnSort3(ring.Get(y - 1) - C, ring.Get(y) - C, ring.Get(y + 1) - C, nPadded, pLo, pMid, pHi);
    L.pfnMedian3(pLo + C, pMid + C, pHi + C, C, ring.Samples(), pOut);
}

bool FitsBuffers(int64_t nWidth, int64_t nHeight, int64_t n, int64_t nPixelBytes) {
    if (n < 1 || n > (int64_t{1} << 24)) return false;
    // Width 1000, height 800, n 5 and 3 bytes give 1013 * 3 = 3039 bytes by 7 rows, 21273 in all.
    const int64_t nPadded = (nWidth + n + 8) * nPixelBytes;
    const int64_t nRows = std::min(n, nHeight) + 2;
    return nPadded * nRows < (int64_t{1} << 31);
}

RowRing::~RowRing() {
    std::free(pData);
    delete[] pRowOf;
}

int RowRing::Init(YorlRowEngineState *state, int slots, int padLeft, int padRight) {
    s = state;
    // rows of a window are consecutive and clamped: no more differ than the height
    nSlots = std::max(1, std::min(slots, state->pBitmap->nHeight));
    nPadLeft = padLeft;
    nPadRight = padRight;
    nWidth = state->pBitmap->nWidth;
    nHeight = state->pBitmap->nHeight;
    nChannels = RowEngineChannels(state);
    nSampleBytes = RowEngineBitsPerChannel(state) / 8;
    const size_t px = size_t(nChannels) * size_t(nSampleBytes);
    // the engine converts in place: the slot holds its whole buffer
    uSlotBytes = (size_t(nPadLeft) + size_t(nPadRight)) * px + RowEngineBufferSize(state) + 16;
    uSlotBytes = (uSlotBytes + 31) & ~size_t(31);
    pData = static_cast<uint8_t *>(std::calloc(size_t(nSlots), uSlotBytes));
    pRowOf = new (std::nothrow) int[size_t(nSlots)];
    if (!pData || !pRowOf) return YX_ERR_NO_MEMORY;
    // No clamped row equals -1, so the first Get on a slot has to read.
    std::fill(pRowOf, pRowOf + nSlots, -1);
    return YX_OK;
}

const uint8_t *RowRing::Get(int y) {
    y = std::clamp(y, 0, nHeight - 1);
    // Up to nSlots consecutive rows get different slots: with 3 slots, rows 4, 5 and 6 sit in 1, 2
    // and 0, and row 7 replaces row 4. A returned pointer holds its row only until then.
    const int slot = y % nSlots;
    uint8_t *p = pData + size_t(slot) * uSlotBytes;
    const size_t px = size_t(nChannels) * size_t(nSampleBytes);
    if (pRowOf[slot] != y) {
        ReadPaddedRow(s, p, nWidth, y, nChannels, nSampleBytes, nPadLeft, nPadRight);
        pRowOf[slot] = y;
    }
    return p + size_t(nPadLeft) * px;
}

} // namespace yx::imgproc
