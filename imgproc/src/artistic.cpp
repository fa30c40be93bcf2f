// Artistic effects: tiles of their mean colour, uniform noise from the
// thread's generator, and the most frequent value of a neighbourhood.
#include "neighbourhood.h"
#include "export_guard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace yx::imgproc {
namespace {

// Works one band of nTile rows at a time: the samples of the band are added up per tile and
// channel, then a single row of means is built and written to each row of the band. T must match
// the channel depth of the working row, and nTile must be at least 1. Tiles cut off by an edge
// average just the pixels they have.
template <class T>
int MosaicRows(YorlRowEngineState *s, int nTile) {
    struct_YORL_Bitmap *b = s->pBitmap;
    const int W = b->nWidth, H = b->nHeight, C = RowEngineChannels(s);
    // Rounded up so that a cut tile at the right gets its own sums: W = 10 and nTile = 4 give 13 /
    // 4 = 3 tiles, the last two pixels wide. The sum is 64-bit because nTile may be as large as an
    // int allows.
    const int nTiles = int((int64_t{W} + nTile - 1) / nTile);
    const bool bUp = b->nViewPerspective == BOTTOM_LEFT || b->nViewPerspective == BOTTOM_RIGHT;
    std::vector<uint64_t> sums(size_t(nTiles) * size_t(C));
    uint8_t *pRow = RowEngineAllocRow(s);
    uint8_t *pOut = RowEngineAllocRow(s);
    int nStatus = pRow && pOut ? RowEngineStartProgressFull(s) : YX_ERR_NO_MEMORY;
    // Bands are counted from the visible top, so a short last band lies at the visible bottom in
    // bottom-up bitmaps too.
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
        // The band has been read in full by now, so the input buffer can be reused for the means.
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

// The most frequent value of a window whose edge rows and columns stand for
// many window positions: the counts are weighted, and the mode is what
// adding or moving the values one by one in window order would leave.
class Modes {
public:
    // The times in last stay: a value with count zero cannot tie with the largest count once
    // something has been added.
    void Clear() { std::fill(count, count + 256, 0); }
    // Column 0: v becomes the mode when its count passes the mode's, so the
    // mode is the value of the largest count that reached it first, that
    // is, whose last arrival (time) is earliest.
    void Add(int v, int64_t m, int64_t t) {
        // m is the number of window positions the sample stands for. Calls must come with rising
        // t, or last would not hold the latest arrival.
        count[v] += m;
        last[v] = t;
    }
    int FirstMode() {
        mode = 0;
        for (int v = 1; v < 256; ++v)
            if (count[v] > count[mode] || (count[v] == count[mode] && last[v] < last[mode])) mode = v;
        return mode;
    }
    // m window rows whose value u leaves and w enters, one after the other.
    void Move(int u, int w, int64_t m) {
        // Swapping a value for itself leaves the counts alone, but if it is the mode the search is
        // still made, and a tie then goes to the smallest value.
        if (u == w) {
            if (u == mode) mode = Rescan();
            return;
        }
        // Here the mode's count does not fall and w's is the only one to rise, so one comparison
        // after all m steps gives what m comparisons would. A tie keeps the old mode.
        if (u != mode) {
            count[u] -= m;
            count[w] += m;
            if (w != mode && count[mode] < count[w]) mode = w;
            return;
        }
        // u is the mode and is looked for afresh at every step: it stays
        // while it is the smallest value of the largest count
        int z = -1;
        // z is the strongest rival whose count stays fixed during the move, the smallest one if
        // several tie.
        for (int v = 0; v < 256; ++v)
            if (v != u && v != w && (z < 0 || count[v] > count[z])) z = v;
        // jA is the first step at which w beats u, each step closing the gap by two. Counts 10 and
        // 4 give d = 6: after three steps it is 7 to 7, enough if w is the smaller value;
        // otherwise the fourth step, 6 to 8, decides.
        const int64_t d = count[u] - count[w], e = count[u] - count[z];
        int64_t jA = d <= 0 ? 1 : d % 2 ? (d + 1) / 2 : u > w ? d / 2 : d / 2 + 1;
        // Against z the gap closes by one a step, and a tie after e steps is lost only if z is the
        // smaller value.
        int64_t jB = u > z ? e : e + 1;
        // At least 1, because u may start out tied with a smaller z (e = 0) and the search comes
        // after a step, not before it.
        const int64_t j = std::max<int64_t>(1, std::min(jA, jB));
        if (j > m) {
            count[u] -= m;
            count[w] += m;
            return;
        }
        // The search has to see the counts as they are after exactly j steps. From there u is no
        // longer the mode, so the other m - j steps need just the one comparison with w.
        count[u] -= j;
        count[w] += j;
        mode = Rescan();
        count[u] -= m - j;
        count[w] += m - j;
        if (w != mode && count[mode] < count[w]) mode = w;
    }
    int Mode() const { return mode; }

private:
    int Rescan() const {
        int best = 0;
        for (int v = 1; v < 256; ++v)
            if (count[best] < count[v]) best = v;
        return best;
    }
    // 64-bit, since the weights of a window add up to nDim squared.
    int64_t count[256] = {};
    int64_t last[256] = {};
    int mode = 0;
};

} // namespace
} // namespace yx::imgproc

using namespace yx::imgproc;


YX_API int Y_MosaicBitmap(struct_YORL_Bitmap *pBitmap, int nTileSize) try {
    if (!pBitmap) return YX_ERR_BITMAP;
    if (nTileSize < 1) return YX_ERR_PARAMETER;
    YorlRowEngineState *s = nullptr;
    int nStatus = RowEngineBegin(pBitmap, &s, ROWENGINE_FULLBITMAP);
    if (nStatus == YX_OK)
        nStatus = RowEngineBitsPerChannel(s) == 16 ? MosaicRows<uint16_t>(s, nTileSize) : MosaicRows<uint8_t>(s, nTileSize);
    RowEngineEnd(s);
    if (nStatus == YX_OK) Y_TrimBitmapHeap(pBitmap);
    return nStatus;
} YX_CATCH(-1)

YX_API int Y_AddBitmapNoise(struct_YORL_Bitmap *pBitmap, uint32_t uRange, uint32_t uChannel) try {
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
    // uRange is in thousandths of the largest sample value, rounded: 100 on 8 bits gives (25600 -
    // 100 + 500) / 1000 = 26, so the noise runs from -26 to 26.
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
        // Segments are pairs of start and end, the end excluded. Writing i + 1 < n keeps an empty
        // list from wrapping round, as n - 1 would.
        for (uint32_t i = 0; i + 1 < n; i += 2)
            for (int x = pSeg[i]; x < pSeg[i + 1]; ++x) {
                YorlImgProcThreadData *t = GetImgProcThreadData();
                // The state lives on in the thread, so a second call continues the sequence. The
                // product is 64-bit because the starting state may be any 32-bit value.
                t->uNoiseState = uint32_t((uint64_t{t->uNoiseState} * 1366 + 150889) % 714025);
                const int64_t nNoise = int64_t{t->uNoiseState} % nSpan - nHalf;
                // The channels of a pixel share one noise value, so their differences hold until a
                // sample is clamped.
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
} YX_CATCH(-1)

YX_API int Y_OilifyBitmap(struct_YORL_Bitmap *pBitmap, int nDim) try {
    if (nDim < 1) return YX_ERR_PARAMETER;
    if (!IsValid(pBitmap)) return YX_ERR_BITMAP;
    if (!FitsBuffers(pBitmap->nWidth, pBitmap->nHeight, nDim, 8)) return YX_ERR_NO_MEMORY;
    // An even window reaches one further right and down: nDim = 4 gives h = 1 and columns x - 1 to
    // x + 2.
    const int n = nDim, h = (n - 1) / 2;
    const uint32_t uFlags = ROWENGINE_NO48 | (pBitmap->nOrder == ORDER_GRAY ? ROWENGINE_GRAY8 : 0);
    // the distinct rows of a window, each with the window rows it stands for
    const size_t nRows = size_t(std::min(n, pBitmap->nHeight));
    std::unique_ptr<const uint8_t *[]> pRows(new (std::nothrow) const uint8_t *[nRows]);
    std::unique_ptr<int64_t[]> pWeight(new (std::nothrow) int64_t[nRows]);
    std::unique_ptr<Modes> modes(new (std::nothrow) Modes);
    if (!pRows || !pWeight || !modes) return YX_ERR_NO_MEMORY;
    // The row list, weights and counts are shared by all calls, so rows must be handled one after
    // another.
    return RunNeighbourhood(pBitmap, uFlags, n, 0, 0, [&](RowRing &ring, int y, uint8_t *pOut) {
        const int C = ring.Channels(), W = ring.Width();
        const ClampedSpan rows(y - h, n, ring.Height()), first(-h, n, W);
        const int R = rows.Count();
        for (int r = 0; r < R; ++r) {
            pRows[size_t(r)] = ring.Get(rows.lo + r);
            pWeight[size_t(r)] = rows.Weight(rows.lo + r);
        }
        Modes &md = *modes;
        for (int ch = 0; ch < C; ++ch) {
            md.Clear();
            for (int r = 0; r < R; ++r) {
                // the window row and column of the last arrival of each position
                const int64_t nRow = rows.lo + r == rows.hi ? n - 1 : rows.lo + r - (y - h);
                for (int c = first.lo; c <= first.hi; ++c) {
                    const int64_t nCol = c == first.hi ? n - 1 : c + h;
                    md.Add(pRows[size_t(r)][c * C + ch], pWeight[size_t(r)] * first.Weight(c), nRow * n + nCol);
                }
            }
            pOut[ch] = uint8_t(md.FirstMode());
            for (int x = 1; x < W; ++x) {
                // One clamp each is enough: the leaving column cannot pass the right edge, nor the
                // entering one the left.
                const int nLeave = std::max(x - 1 - h, 0) * C + ch, nEnter = std::min(x - h + n - 1, W - 1) * C + ch;
                // Rows go in window order from the top, since the mode depends on the order of the
                // moves.
                for (int r = 0; r < R; ++r) md.Move(pRows[size_t(r)][nLeave], pRows[size_t(r)][nEnter], pWeight[size_t(r)]);
                pOut[x * C + ch] = uint8_t(md.Mode());
            }
        }
        return YX_OK;
    });
} YX_CATCH(-1)
