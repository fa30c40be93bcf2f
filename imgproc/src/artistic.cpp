// Artistic effects: tiles of their mean colour, uniform noise from the
// thread's generator, and the most frequent value of a neighbourhood.
#include "neighbourhood.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace yx::imgproc {
namespace {

template <class T>
int MosaicRows(YorlRowEngineState *s, int nTile) {
    struct_YORL_Bitmap *b = s->pBitmap;
    const int W = b->nWidth, H = b->nHeight, C = RowEngineChannels(s);
    const int nTiles = int((int64_t{W} + nTile - 1) / nTile);
    const bool bUp = b->nViewPerspective == BOTTOM_LEFT || b->nViewPerspective == BOTTOM_RIGHT;
    std::vector<uint64_t> sums(size_t(nTiles) * size_t(C));
    uint8_t *pRow = RowEngineAllocRow(s);
    uint8_t *pOut = RowEngineAllocRow(s);
    int nStatus = pRow && pOut ? RowEngineStartProgressFull(s) : YX_ERR_NO_MEMORY;
    auto stored = [&](int i) { return bUp ? H - 1 - i : i; };
    for (int top = 0; nStatus == YX_OK && top < H; top += nTile) {
        const int nRows = std::min(nTile, H - top);
        std::fill(sums.begin(), sums.end(), 0);
        for (int i = 0; i < nRows; ++i) {
            RowEngineReadRow(s, pRow, stored(top + i), nullptr, nullptr);
            const T *p = reinterpret_cast<const T *>(pRow);
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < C; ++c) sums[size_t(x / nTile) * size_t(C) + size_t(c)] += p[x * C + c];
        }
        T *pDst = reinterpret_cast<T *>(pRow);
        for (int t = 0; t < nTiles; ++t) {
            const int x0 = t * nTile, x1 = std::min(W, x0 + nTile);
            const uint64_t uCount = uint64_t(x1 - x0) * uint64_t(nRows);
            for (int c = 0; c < C; ++c) {
                const T v = T(sums[size_t(t) * size_t(C) + size_t(c)] / uCount);
                for (int x = x0; x < x1; ++x) pDst[x * C + c] = v;
            }
        }
        const size_t uBytes = size_t(W) * size_t(C) * sizeof(T);
        for (int i = 0; nStatus == YX_OK && i < nRows; ++i) {
            std::memcpy(pOut, pRow, uBytes);  // the write converts in place
            nStatus = RowEngineWriteRow(s, pOut, stored(top + i), nullptr, 0);
        }
    }
    RowEngineFree(pRow);
    RowEngineFree(pOut);
    return nStatus;
}

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;

YX_API int Y_MosaicBitmap(struct_YORL_Bitmap *pBitmap, int nTileSize) {
    if (!pBitmap) return YX_ERR_BITMAP;
    if (nTileSize < 1) return YX_ERR_PARAMETER;
    YorlRowEngineState *s = nullptr;
    int nStatus = RowEngineBegin(pBitmap, &s, ROWENGINE_FULLBITMAP);
    if (nStatus == YX_OK)
        nStatus = RowEngineBitsPerChannel(s) == 16 ? MosaicRows<uint16_t>(s, nTileSize) : MosaicRows<uint8_t>(s, nTileSize);
    RowEngineEnd(s);
    if (nStatus == YX_OK) Y_TrimBitmapHeap(pBitmap);
    return nStatus;
}

YX_API int Y_AddBitmapNoise(struct_YORL_Bitmap *pBitmap, uint32_t uRange, uint32_t uChannel) {
    if (uRange > 1000 || uChannel > 3) return YX_ERR_PARAMETER;
    YorlRowEngineState *s = nullptr;
    int nStatus = RowEngineBegin(pBitmap, &s, uChannel != CHANNEL_MASTER ? ROWENGINE_COLOR : 0);
    if (nStatus == ENGINE_NOTHING_TO_DO) {
        RowEngineEnd(s);
        return ReportProgressOnce();
    }
    if (nStatus != YX_OK) return nStatus;
    const bool b16 = RowEngineBitsPerChannel(s) == 16;
    const int C = RowEngineChannels(s);
    const int64_t nHalf = (int64_t{uRange} * (b16 ? 65536 : 256) - uRange + 500) / 1000;
    const int64_t nSpan = 2 * nHalf + 1;
    const int64_t nTop = b16 ? 65535 : 255;
    // stored blue first: red is sample 2
    const int nOnly = uChannel == CHANNEL_RED ? 2 : uChannel == CHANNEL_GREEN ? 1 : uChannel == CHANNEL_BLUE ? 0 : -1;
    uint8_t *pRow = RowEngineAllocRow(s);
    int32_t *pSeg = RowEngineAllocSegments(s);
    nStatus = pRow && pSeg ? RowEngineStartProgressFull(s) : YX_ERR_NO_MEMORY;
    for (int y = s->rc.top; nStatus == YX_OK && y < s->rc.bottom; ++y) {
        uint32_t n = 0;
        RowEngineReadRow(s, pRow, y, pSeg, &n);
        for (uint32_t i = 0; i + 1 < n; i += 2)
            for (int x = pSeg[i]; x < pSeg[i + 1]; ++x) {
                YorlImgProcThreadData *t = GetImgProcThreadData();
                t->uNoiseState = uint32_t((uint64_t{t->uNoiseState} * 1366 + 150889) % 714025);
                const int64_t nNoise = int64_t{t->uNoiseState} % nSpan - nHalf;
                for (int c = 0; c < C; ++c) {
                    if (nOnly >= 0 && c != nOnly) continue;
                    if (b16) {
                        auto *p = reinterpret_cast<uint16_t *>(pRow) + size_t(x) * size_t(C) + size_t(c);
                        *p = uint16_t(std::clamp<int64_t>(*p + nNoise, 0, nTop));
                    } else {
                        uint8_t *p = pRow + size_t(x) * size_t(C) + size_t(c);
                        *p = uint8_t(std::clamp<int64_t>(*p + nNoise, 0, nTop));
                    }
                }
            }
        nStatus = RowEngineWriteRow(s, pRow, y, pSeg, n);
    }
    RowEngineEnd(s);
    RowEngineFree(pRow);
    RowEngineFree(pSeg);
    if (nStatus == YX_OK) Y_TrimBitmapHeap(pBitmap);
    return nStatus;
}

YX_API int Y_OilifyBitmap(struct_YORL_Bitmap *pBitmap, int nDim) {
    if (nDim < 1) return YX_ERR_PARAMETER;
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (!FitsBuffers(pBitmap->nWidth, pBitmap->nHeight, nDim, 8)) return YX_ERR_NO_MEMORY;
    const int n = nDim, h = (n - 1) / 2;
    const uint32_t uFlags = ROWENGINE_NO48 | (pBitmap->nOrder == ORDER_GRAY ? ROWENGINE_GRAY8 : 0);
    std::unique_ptr<const uint8_t *[]> pRows(new (std::nothrow) const uint8_t *[size_t(n)]);
    if (!pRows) return YX_ERR_NO_MEMORY;
    return RunNeighbourhood(pBitmap, uFlags, n, h, n - 1 - h, [&](RowRing &ring, int y, uint8_t *pOut) {
        const int C = ring.Channels(), W = ring.Width();
        for (int r = 0; r < n; ++r) pRows[size_t(r)] = ring.Get(y - h + r);
        for (int ch = 0; ch < C; ++ch) {
            uint32_t count[256] = {};
            int mode = 0;
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c) {
                    const int v = pRows[size_t(r)][(c - h) * C + ch];
                    ++count[v];
                    if (v != mode && count[mode] < count[v]) mode = v;
                }
            pOut[ch] = uint8_t(mode);
            for (int x = 1; x < W; ++x) {
                const int nLeave = (x - 1 - h) * C + ch, nEnter = (x - h + n - 1) * C + ch;
                for (int r = 0; r < n; ++r) {
                    const int u = pRows[size_t(r)][nLeave], w = pRows[size_t(r)][nEnter];
                    --count[u];
                    ++count[w];
                    if (u == mode) {
                        mode = 0;
                        for (int m = 1; m < 256; ++m)
                            if (count[mode] < count[m]) mode = m;
                    } else if (w != mode && count[mode] < count[w]) {
                        mode = w;
                    }
                }
                pOut[x * C + ch] = uint8_t(mode);
            }
        }
        return YX_OK;
    });
}
