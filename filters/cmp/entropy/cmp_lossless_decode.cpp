// Lossless decoding (ITU-T T.81 Annex H): every sample is the Huffman-coded
// difference from a prediction made of its left, upper and upper-left
// neighbours; one image row is reconstructed per call and packed into the
// output layout of the sampling row (8-bit, packed 12-bit, 16-bit gray, or
// three 8-bit components).
#include "cmp_bitread.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

inline int32_t Predict(int nSelection, int32_t Ra, int32_t Rb, int32_t Rc) {
    switch (nSelection) {
    case 1: return Ra;
    case 2: return Rb;
    case 3: return Rc;
    case 4: return Ra + Rb - Rc;
    case 5: return Ra + ((Rb - Rc) >> 1);
    case 6: return Rb + ((Ra - Rc) >> 1);
    default: return (Ra + Rb) / 2;
    }
}

// The restart point due before an MCU: a marker the reader stopped at is
// read, the reader restarted and the interval's prediction rules begin at
// the MCU's first sample.
int LosslessRestart(YorlCmpThreadData &t, int32_t x, int32_t y, bool *pbStop) {
    CmpDecodeState &d = t.dec;
    if (!MarkerDue(t.in)) return kCmpOk; // no marker where one is due: go on without a reset
    int status = CmpProcessMarker(t);
    if (status != kCmpOk) return status;
    if (!d.bEndOfImage && !d.bNewScan) status = CmpRestartReader(t);
    if (status != kCmpOk) return status;
    if (d.bEndOfImage || d.bNewScan) {
        d.bEndOfImage = 1;
        *pbStop = true;
        return kCmpOk;
    }
    d.nIntervalCol = x;
    d.nIntervalRow = y;
    return kCmpOk;
}

// One row of a single-component image sampled 1 x 1 (most medical images):
// the general band below with the loops over components and factors gone,
// the predictor fixed and the bit reader in a local copy, written back
// before anything else reads it.
template <int Sel> int DecodeGrayRow(YorlCmpThreadData &t, int32_t y) {
    CmpDecodeState &d = t.dec;
    const CmpMarkerState &m = t.marker;
    CmpBitInput b = t.in;
    const int32_t width = d.nMcusPerRow;
    const int32_t mask = static_cast<int32_t>((1u << m.nPrecision) - 1);
    int32_t *cur = d.pLosslessRows + d.nLosslessStride;
    const int32_t *above = d.pLosslessRows;
    const uint32_t *dc = static_cast<const uint32_t *>(t.apDerived[1][m.aScanIndex[0]]);
    const bool category16 = (t.params.uFlags & kFlagT81Category16) != 0;
    bool stop = d.bEndOfImage != 0;
    int status = kCmpOk;
    for (int32_t x = 0; x < width; ++x) {
        if (!stop) {
            if (d.nRestart && d.nMcuCounter >= d.nRestart) {
                t.in = b;
                status = LosslessRestart(t, x, y, &stop);
                b = t.in;
                if (status != kCmpOk) break;
                d.nMcuCounter = 0;
            }
            ++d.nMcuCounter;
            if ((b.nValid < 0 && b.bEndOfInput) || (b.bMarker && b.nValid <= 0)) {
                d.bEndOfImage = 1;
                stop = true;
            }
        }
        int32_t pred;
        if (x == d.nIntervalCol && y == d.nIntervalRow) pred = d.nLosslessInit;
        else if (y == d.nIntervalRow) pred = cur[x - 1];
        else if (x == 0) pred = above[0];
        else pred = Predict(Sel, cur[x - 1], above[x], above[x - 1]);
        int32_t diff = 0;
        if (!stop) {
            const uint32_t e = LookDc(dc, Top32(b));
            const int sz = static_cast<int>(e & 0xFF);
            if (sz > 16) {
                status = kErrCorrupt;
                break;
            }
            if (sz == 16 && category16) {
                Drop(b, static_cast<int>(e >> 8));
                diff = 32768;
                status = Fill(t, b);
            } else {
                status = CodeAndBits(t, b, static_cast<int>(e >> 8), sz, &diff);
            }
            if (status != kCmpOk) break;
        }
        cur[x] = (pred + diff) & mask;
    }
    t.in = b;
    return status;
}

// Decodes the MCU row whose first image row is y0 (V rows; every component
// has the same factors H x V, so an MCU holds H x V samples of each).
int DecodeBand(YorlCmpThreadData &t, int32_t y0) {
    if (t.params.nComponents == 1 && t.marker.nScanComponents == 1 && t.params.nHFactor[0] == 1 &&
        t.params.nVFactor[0] == 1) {
        switch (t.marker.nSs) {
        case 1: return DecodeGrayRow<1>(t, y0);
        case 2: return DecodeGrayRow<2>(t, y0);
        case 3: return DecodeGrayRow<3>(t, y0);
        case 4: return DecodeGrayRow<4>(t, y0);
        case 5: return DecodeGrayRow<5>(t, y0);
        case 6: return DecodeGrayRow<6>(t, y0);
        default: return DecodeGrayRow<7>(t, y0);
        }
    }
    CmpDecodeState &d = t.dec;
    const CmpMarkerState &m = t.marker;
    CmpBitInput &b = t.in;
    const int nc = t.params.nComponents;
    const int H = t.params.nHFactor[0], V = t.params.nVFactor[0];
    const int32_t mcus = d.nMcusPerRow;
    const int sel = m.nSs;
    const int32_t mask = static_cast<int32_t>((1u << m.nPrecision) - 1);
    const size_t stride = static_cast<size_t>(d.nLosslessStride);
    int32_t *rows = d.pLosslessRows; // row 0: the row above the band
    const uint32_t *dc[4];
    for (int k = 0; k < m.nScanComponents; ++k) dc[k] = static_cast<const uint32_t *>(t.apDerived[1][m.aScanIndex[k]]);
    bool stop = d.bEndOfImage != 0;
    for (int32_t mx = 0; mx < mcus; ++mx) {
        if (!stop) {
            if (d.nRestart && d.nMcuCounter >= d.nRestart) {
                const int status = LosslessRestart(t, mx * H, y0, &stop);
                if (status != kCmpOk) return status;
                d.nMcuCounter = 0;
            }
            ++d.nMcuCounter;
            // the data ends: at the end of the input, or at a marker (other
            // than a due restart) once the bits before it are used up
            if ((b.nValid < 0 && b.bEndOfInput) || (b.bMarker && b.nValid <= 0)) {
                d.bEndOfImage = 1;
                stop = true;
            }
        }
        for (int k = 0; k < m.nScanComponents; ++k) {
            const int c = m.aScanIndex[k];
            for (int vy = 0; vy < V; ++vy) {
                const int32_t y = y0 + vy;
                int32_t *cur = rows + (1 + vy) * stride;
                const int32_t *above = rows + vy * stride;
                for (int hx = 0; hx < H; ++hx) {
                    const int32_t x = mx * H + hx;
                    const size_t at = static_cast<size_t>(x) * nc + c;
                    int32_t pred;
                    if (x == d.nIntervalCol && y == d.nIntervalRow) pred = d.nLosslessInit;
                    else if (y == d.nIntervalRow) pred = cur[at - nc]; // first row of the image or interval: Ra
                    else if (x == 0) pred = above[at];                  // first sample of a row: Rb
                    else pred = Predict(sel, cur[at - nc], above[at], above[at - nc]);
                    int32_t diff = 0;
                    if (!stop) {
                        const uint32_t e = LookDc(dc[k], Top32(b));
                        const int s = static_cast<int>(e & 0xFF);
                        if (s > 16) return kErrCorrupt; // no such category
                        int status;
                        if (s == 16 && (t.params.uFlags & kFlagT81Category16)) {
                            // category 16 without extra bits: the difference is 32768
                            Drop(b, static_cast<int>(e >> 8));
                            diff = 32768;
                            status = Fill(t, b);
                        } else {
                            status = CodeAndBits(t, b, static_cast<int>(e >> 8), s, &diff);
                        }
                        if (status != kCmpOk) return status;
                    }
                    cur[at] = (pred + diff) & mask;
                }
            }
        }
    }
    return kCmpOk;
}

// Packs columns left..right of the reconstructed row into the output layout.
void PackRow(const YorlCmpThreadData &t, uint8_t *dst, const int32_t *row, int32_t left, int32_t right) {
    const int nc = t.params.nComponents;
    switch (t.nSamplingRow) {
    case 10:
        // two samples in three bytes; an odd last sample keeps the high half
        // of its second byte
        for (int32_t x = left, i = 0; x <= right; ++x, ++i) {
            const uint32_t v = static_cast<uint32_t>(row[x]) & 0xFFF;
            uint8_t *p = dst + (i >> 1) * 3;
            if (!(i & 1)) {
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>((p[1] & 0xF0) | (v >> 8));
            } else {
                p[1] = static_cast<uint8_t>((p[1] & 0x0F) | (v & 0x0F) << 4);
                p[2] = static_cast<uint8_t>(v >> 4);
            }
        }
        break;
    case 11:
        for (int32_t x = left, i = 0; x <= right; ++x, ++i) {
            dst[2 * i] = static_cast<uint8_t>(row[x]);
            dst[2 * i + 1] = static_cast<uint8_t>(row[x] >> 8);
        }
        break;
    case 12:
        // component 0 of the stream is the last byte of a pixel
        for (int32_t x = left, i = 0; x <= right; ++x, ++i) {
            const int32_t *s = row + static_cast<size_t>(x) * nc;
            dst[3 * i] = static_cast<uint8_t>(s[2]);
            dst[3 * i + 1] = static_cast<uint8_t>(s[1]);
            dst[3 * i + 2] = static_cast<uint8_t>(s[0]);
        }
        break;
    default:
        for (int32_t x = left, i = 0; x <= right; ++x, ++i) dst[i] = static_cast<uint8_t>(row[x]);
        break;
    }
}

} // namespace

int CmpStartLossless(YorlCmpThreadData &t) {
    const CmpMarkerState &m = t.marker;
    CmpDecodeState &d = t.dec;
    const CmpCodecParams &p = t.params;
    const int nc = p.nComponents;
    // one interleaved scan of every component, a predictor 1..7, no point
    // transform, every component sampled alike
    if (m.nScanComponents != nc) return kErrUnsupported;
    for (int k = 0; k < m.nScanComponents; ++k)
        for (int j = 0; j < k; ++j)
            if (m.aScanIndex[j] == m.aScanIndex[k]) return kErrCorrupt;
    if (m.nSs < 1 || m.nSs > 7 || m.nAh != 0) return kErrCorrupt;
    if (m.nAl != 0) return kErrUnsupported;
    if (t.nSamplingRow < 9 || t.nSamplingRow > 12) return kErrUnsupported;
    const int H = p.nHFactor[0], V = p.nVFactor[0];
    if (H < 1 || H > 4 || V < 1 || V > 4) return kErrFactors;
    for (int i = 1; i < nc; ++i)
        if (p.nHFactor[i] != H || p.nVFactor[i] != V) return kErrUnsupported;
    d.nMcusPerRow = (p.nWidth + H - 1) / H;
    d.nLosslessStride = d.nMcusPerRow * H * nc;
    std::free(t.pWork[1]);
    t.pWork[1] = std::calloc(static_cast<size_t>(d.nLosslessStride) * static_cast<size_t>(V + 1), sizeof(int32_t));
    if (!t.pWork[1]) return kErrNoMemory;
    d.pLosslessRows = static_cast<int32_t *>(t.pWork[1]);
    d.nLosslessInit = 1 << (m.nPrecision - 1);
    d.nIntervalCol = d.nIntervalRow = 0;
    d.nPassRow = 0;
    d.nBandRow = -1;
    d.nMcuCounter = 0;
    t.nMcuW = p.nWidth;
    t.nMcuH = 1;
    return kCmpOk;
}

int CmpLosslessNextRows(YorlCmpThreadData &t, uint8_t **ppRows, int32_t *pRect) {
    CmpDecodeState &d = t.dec;
    CmpCodecParams &p = t.params;
    const int V = p.nVFactor[0];
    const size_t stride = static_cast<size_t>(d.nLosslessStride);
    const int32_t lastRow = Min(p.nCropBottom, p.nHeight - 1), lastCol = Min(p.nCropRight, p.nWidth - 1);
    p.bOutputReady = 1;
    p.bHold = 0;
    while (d.nPhase == 2) {
        const int32_t y = d.nPassRow;
        if (d.nBandRow < 0 || y >= d.nBandRow + V) {
            // the next MCU row; the last row of the one before is the row above
            if (d.nBandRow >= 0)
                std::memcpy(d.pLosslessRows, d.pLosslessRows + V * stride, stride * sizeof(int32_t));
            const int32_t y0 = d.nBandRow < 0 ? 0 : d.nBandRow + V;
            if (d.bEndOfImage && d.nBandRow >= 0) {
                d.nPhase = 0;
                break;
            }
            const int status = DecodeBand(t, y0);
            if (status != kCmpOk) {
                d.nPhase = 0;
                return status;
            }
            d.nBandRow = y0;
        }
        const bool inside = y >= p.nCropTop && y <= lastRow;
        if (inside) {
            PackRow(t, ppRows[0], d.pLosslessRows + (1 + y - d.nBandRow) * stride, p.nCropLeft, lastCol);
            pRect[0] = p.nCropLeft;
            pRect[1] = y;
            pRect[2] = lastCol;
            pRect[3] = y;
        }
        d.nPassRow = y + 1;
        if (y >= lastRow) d.nPhase = 0;
        if (inside) return kCmpOk;
    }
    return kCmpOk;
}

} // namespace yx::cmp
