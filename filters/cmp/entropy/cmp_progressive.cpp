// Progressive decoding: every scan of the stream is decoded into one
// coefficient buffer for the whole image (spectral selection and successive
// approximation, ITU-T T.81 Annex G), and the passes the caller wants to see
// are turned into rows from that buffer. Sequential streams coded in several
// non-interleaved scans take the same road with whole-block scans.
#include "cmp_bitread.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// First slot of component c inside an MCU of the coefficient buffer.
int FirstSlot(const YorlCmpThreadData &t, int c) {
    int first = 0;
    for (int i = 0; i < c; ++i) first += t.aBlocksPerComponent[i];
    return first;
}

int16_t *Block(YorlCmpThreadData &t, int32_t nMcuRow, int32_t nMcuCol, int nSlot) {
    const size_t mcu = static_cast<size_t>(nMcuRow) * static_cast<size_t>(t.dec.nMcusPerRow) + nMcuCol;
    return t.plan.pCoefficients + (mcu * static_cast<size_t>(t.dec.nBlocksPerMcu) + nSlot) * 64;
}

// Blocks a non-interleaved scan of component c codes across and down.
void ComponentBlocks(const YorlCmpThreadData &t, int c, int32_t *pW, int32_t *pH) {
    const CmpSampling &s = t.sampling[t.nSamplingRow];
    const int64_t hmax = t.nMcuW / 8, vmax = t.nMcuH / 8;
    const int64_t w = (static_cast<int64_t>(t.params.nWidth) * s.h[c] + hmax - 1) / hmax;
    const int64_t h = (static_cast<int64_t>(t.params.nHeight) * s.v[c] + vmax - 1) / vmax;
    *pW = static_cast<int32_t>((w + 7) / 8);
    *pH = static_cast<int32_t>((h + 7) / 8);
}

// Positions k.. and ..n-1 of a block as bit masks (k, n in 0..64).
inline uint64_t From(int k) { return k >= 64 ? 0 : ~uint64_t{0} << k; }
inline uint64_t Below(int n) { return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// Bit i set where coefficient i is not zero, four coefficients a word.
inline uint64_t NonZero(const int16_t *blk) {
    constexpr uint64_t kLow = 0x7FFF7FFF7FFF7FFFull, kHigh = 0x8000800080008000ull;
    constexpr uint64_t kGather = 1 | uint64_t{1} << 15 | uint64_t{1} << 30 | uint64_t{1} << 45;
    uint64_t m = 0;
    for (int i = 0; i < 64; i += 4) {
        uint64_t w;
        std::memcpy(&w, blk + i, 8);
        const uint64_t top = (((w & kLow) + kLow) | w) & kHigh; // the top bit of each non-zero lane
        m |= (((top >> 15) * kGather) >> 45 & 15) << i;
    }
    return m;
}

// One correction bit for each coefficient in mask (all non-zero), in order
// of position.
inline int Correct(YorlCmpThreadData &t, CmpBitInput &b, int16_t *blk, uint64_t mask, int32_t p1) {
    for (; mask; mask &= mask - 1) {
        if (b.nValid < 1) {
            const int status = Fill(t, b);
            if (status != kCmpOk) return status;
        }
        const bool bit = (b.uBits >> 63) != 0;
        Drop(b, 1);
        int16_t &co = blk[__builtin_ctzll(mask)];
        if (bit && (co & p1) == 0) co = static_cast<int16_t>(co >= 0 ? co + p1 : co - p1);
    }
    return kCmpOk;
}

// The next band-table entry (layout in cmp_internal.h), with the buffer refilled.
inline int BandEntry(YorlCmpThreadData &t, CmpBitInput &b, const uint32_t *pBand, const uint32_t *pLook,
                     uint32_t *pe) {
    const int status = Refill(t, b);
    if (status != kCmpOk) return status;
    uint32_t e = pBand[FastIndex(b)];
    if (e & kFastSlow) e = SlowBandEntry(pLook, b);
    *pe = e;
    return kCmpOk;
}

// A block of a first scan (Ah = 0): the DC difference and/or the AC band.
int FirstBlock(YorlCmpThreadData &t, int16_t *blk, int c) {
    const CmpMarkerState &m = t.marker;
    const int Ss = m.nSs, Se = m.nSe, Al = m.nAl;
    CmpBitInput b = t.in;
    int status = kCmpOk;
    if (Ss == 0) {
        status = Refill(t, b);
        if (status != kCmpOk) {
            t.in = b;
            return status;
        }
        int n;
        int32_t v;
        DcDifference(t.apFast[1][c], static_cast<const uint32_t *>(t.apDerived[1][c]), b, &n, &v);
        Drop(b, n);
        int32_t &pred = t.dec.aPredictor[c];
        pred = static_cast<int32_t>(static_cast<uint32_t>(pred) + static_cast<uint32_t>(v));
        blk[0] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(pred) << Al));
    }
    if (Se > 0) {
        if (t.dec.nEobRun > 0) {
            --t.dec.nEobRun;
        } else {
            const uint32_t *band = t.apFast[2][c] + (1 << kFastBits);
            const auto *look = static_cast<const uint32_t *>(t.apDerived[2][c]);
            for (int k = Ss ? Ss : 1; k <= Se;) {
                uint32_t e;
                status = BandEntry(t, b, band, look, &e);
                if (status != kCmpOk) break;
                Drop(b, static_cast<int>(e & 63));
                const int r = static_cast<int>((e >> 8) & 15), s = static_cast<int>((e >> 12) & 15);
                if (s) {
                    k += r;
                    if (k > Se) break;
                    blk[k++] = static_cast<int16_t>(static_cast<uint32_t>(static_cast<int32_t>(e) >> 16) << Al);
                    continue;
                }
                if (r == 15) {
                    k += 16;
                    continue;
                }
                t.dec.nEobRun = static_cast<int32_t>((1u << r) + (e >> 16)) - 1;
                break;
            }
        }
    }
    t.in = b;
    return status;
}

// A block of a refinement scan (Ah != 0): one more bit of every coefficient
// already known, and the coefficients that become non-zero.
int RefineBlock(YorlCmpThreadData &t, int16_t *blk, int c) {
    const CmpMarkerState &m = t.marker;
    const int Ss = m.nSs, Se = m.nSe;
    const int32_t p1 = 1 << m.nAl, m1 = -p1;
    CmpBitInput b = t.in;
    int status = kCmpOk;
    if (Ss == 0) {
        uint32_t bit;
        status = GetBits(t, b, 1, &bit);
        if (status == kCmpOk && bit) blk[0] = static_cast<int16_t>(blk[0] | p1);
    }
    if (Se > 0 && status == kCmpOk) {
        int k = Ss ? Ss : 1;
        const uint64_t inBand = From(k) & Below(Se + 1);
        uint64_t nonZero = NonZero(blk) & inBand; // corrections never make a coefficient 0
        int32_t &eob = t.dec.nEobRun;
        if (eob == 0) {
            const uint32_t *band = t.apFast[2][c] + (1 << kFastBits);
            const auto *look = static_cast<const uint32_t *>(t.apDerived[2][c]);
            for (; k <= Se && status == kCmpOk; ++k) {
                uint32_t e;
                status = BandEntry(t, b, band, look, &e);
                if (status != kCmpOk) break;
                const int r = static_cast<int>((e >> 8) & 15);
                const int s = static_cast<int>((e >> 12) & 15);
                if (s > 1) {
                    status = kErrCorrupt; // a new coefficient is always +-1 << Al
                    break;
                }
                Drop(b, static_cast<int>(e & 63));
                int32_t value = 0;
                if (s) {
                    value = static_cast<int32_t>(e) >> 16 > 0 ? p1 : m1;
                } else if (r != 15) {
                    eob = static_cast<int32_t>((1u << r) + (e >> 16));
                    break; // the rest of the band belongs to the run
                }
                // the new value goes to the (r+1)-th zero coefficient from k
                // on; the non-zero ones passed take a correction bit each
                uint64_t zeros = ~nonZero & inBand & From(k);
                for (int i = 0; i < r; ++i) zeros &= zeros - 1;
                const int at = zeros ? __builtin_ctzll(zeros) : Se + 1;
                status = Correct(t, b, blk, nonZero & From(k) & Below(at), p1);
                k = at;
                if (status == kCmpOk && value && k <= Se) {
                    blk[k] = static_cast<int16_t>(value);
                    nonZero |= uint64_t{1} << k;
                }
            }
        }
        if (eob > 0 && status == kCmpOk) {
            status = Correct(t, b, blk, nonZero & From(k), p1);
            --eob;
        }
    }
    t.in = b;
    return status;
}

// The restart step before each MCU (each block of a one-component scan). Only
// a marker the reader has stopped at is acted on: at a restart point of the
// interval, or without an interval once the bits are used up and no EOB run
// is pending (the run's blocks may still take correction bits).
int ScanRestart(YorlCmpThreadData &t) {
    CmpBitInput &b = t.in;
    CmpDecodeState &d = t.dec;
    const int filled = Refill(t, b);
    if (filled != kCmpOk) return filled;
    if (b.nValid < 0 && b.bEndOfInput) {
        d.bEndOfImage = 1;
        return kCmpOk;
    }
    if (MarkerDue(b)) {
        const int32_t interval = d.nRestart;
        const bool now =
            interval ? d.nMcuCounter % interval == 0 && !d.bScanStart : (b.nValid <= 0 && d.nEobRun == 0);
        if (now) {
            int status = CmpProcessMarker(t);
            if (status != kCmpOk) return status;
            if (d.bEndOfImage || d.bNewScan) return kCmpOk;
            status = CmpRestartReader(t);
            if (status != kCmpOk) return status;
            if (d.bEndOfImage || d.bNewScan) return kCmpOk;
            CmpResetPredictors(t);
        }
    }
    ++d.nMcuCounter;
    if (d.nRestart) d.nMcuCounter %= d.nRestart;
    d.bScanStart = 0;
    return kCmpOk;
}

inline int CodeBlock(YorlCmpThreadData &t, int16_t *blk, int c) {
    return t.marker.nAh ? RefineBlock(t, blk, c) : FirstBlock(t, blk, c);
}

// Decodes MCU row r of the current scan into the coefficient buffer.
int DecodeScanRow(YorlCmpThreadData &t, int32_t r) {
    const CmpMarkerState &m = t.marker;
    CmpDecodeState &d = t.dec;
    const CmpSampling &s = t.sampling[t.nSamplingRow];
    if (m.nScanComponents == 1) {
        // non-interleaved: the component's blocks in raster order, as many
        // as its own sample grid needs
        const int c = m.aScanIndex[0];
        const int h = s.h[c], v = s.v[c], first = FirstSlot(t, c);
        int32_t bw, bh;
        ComponentBlocks(t, c, &bw, &bh);
        const size_t mcuStride = static_cast<size_t>(d.nBlocksPerMcu) * 64;
        for (int yb = 0; yb < v; ++yb) {
            const int32_t by = r * v + yb;
            if (by >= bh) break;
            int16_t *mcu = Block(t, r, 0, first + yb * h);
            for (int32_t bx = 0, hx = 0; bx < bw; ++bx) {
                int status = ScanRestart(t);
                if (status != kCmpOk) return status;
                if (d.bEndOfImage || d.bNewScan) return kCmpOk;
                // blocks of one component lie apart in the buffer: ask for
                // the ones of a later MCU ahead of their turn
                if (hx == 0 && bx + 4 * h < bw) {
                    const int16_t *later = mcu + 4 * mcuStride;
                    for (int i = 0; i < h; ++i) {
                        __builtin_prefetch(later + 64 * i, 1);
                        __builtin_prefetch(later + 64 * i + 63, 1);
                    }
                }
                status = CodeBlock(t, mcu + 64 * hx, c);
                if (status != kCmpOk) return status;
                if (++hx == h) {
                    hx = 0;
                    mcu += mcuStride;
                }
            }
        }
        return kCmpOk;
    }
    for (int32_t mx = 0; mx < d.nMcusPerRow; ++mx) {
        int status = ScanRestart(t);
        if (status != kCmpOk) return status;
        if (d.bEndOfImage || d.bNewScan) return kCmpOk;
        for (int k = 0; k < m.nScanComponents; ++k) {
            const int c = m.aScanIndex[k];
            const int first = FirstSlot(t, c);
            for (int bi = 0; bi < t.aBlocksPerComponent[c]; ++bi) {
                status = CodeBlock(t, Block(t, r, mx, first + bi), c);
                if (status != kCmpOk) return status;
            }
        }
    }
    return kCmpOk;
}

// Turns MCU row r of the coefficient buffer into the caller's rows; false
// when the row lies outside the crop rectangle.
bool OutputRow(YorlCmpThreadData &t, uint8_t **ppRows, int32_t r, int32_t *pRect) {
    const CmpCodecParams &p = t.params;
    const int32_t Mw = t.nMcuW, Mh = t.nMcuH;
    const int32_t top = r * Mh, bottom = top + Mh - 1;
    const int32_t lastCol = Min(p.nCropRight, p.nWidth - 1), lastRow = Min(p.nCropBottom, p.nHeight - 1);
    if (bottom < p.nCropTop || top > lastRow) return false;
    for (int32_t mx = 0; mx < t.dec.nMcusPerRow; ++mx) {
        const int32_t x0 = mx * Mw;
        if (x0 > lastCol || x0 + Mw - 1 < p.nCropLeft) continue;
        int slot = 0;
        for (int c = 0; c < t.nScanComponents; ++c)
            for (int bi = 0; bi < t.aBlocksPerComponent[c]; ++bi, ++slot)
                CmpInverseBlock(t, Block(t, r, mx, slot), c, slot);
        CmpPutMcu(t, ppRows, x0, top);
    }
    pRect[0] = p.nCropLeft;
    pRect[1] = Max(top, p.nCropTop);
    pRect[2] = lastCol;
    pRect[3] = Min(bottom, lastRow);
    return true;
}

// Every coefficient of every component has had its last bit (the scan
// history the marker reader keeps).
bool Complete(const YorlCmpThreadData &t) {
    for (int i = 0; i < t.marker.nFrameComponents && i < 4; ++i)
        for (int k = 0; k < 64; ++k)
            if (t.aHistory[i][k] != 0) return false;
    return true;
}

// After the last row of a scan: finds and reads the next scan header (with
// the tables and intervals before it) or the end of the image.
int NextScan(YorlCmpThreadData &t) {
    CmpDecodeState &d = t.dec;
    for (int guard = 0; guard < 1 << 20; ++guard) {
        if (d.bEndOfImage) return kCmpOk;
        if (d.bNewScan) {
            // a scan header is read; a scan without data leaves the reader on
            // the next marker, which may be the next scan's header
            d.bNewScan = 0;
            d.nMcuCounter = 0;
            d.nRestart = t.params.nRestartInterval;
            const int status = CmpRestartReader(t);
            if (status != kCmpOk) return status;
            if (d.bNewScan) continue;
            if (d.bEndOfImage) return kCmpOk;
            CmpResetPredictors(t);
            d.bScanStart = 1;
            d.bNewScan = 1;
            return kCmpOk;
        }
        int status = CmpSkipToMarker(t);
        if (status != kCmpOk) return status;
        if (d.bEndOfImage) return kCmpOk;
        status = CmpProcessMarker(t);
        if (status != kCmpOk) return status;
    }
    d.bEndOfImage = 1;
    return kCmpOk;
}

} // namespace

int CmpPrepareProgressiveScan(YorlCmpThreadData &t) {
    CmpMarkerState &m = t.marker;
    CmpCodecParams &p = t.params;
    const int ns = m.nScanComponents;
    if (ns < 1 || ns > 4) return kErrCorrupt;
    for (int k = 0; k < ns; ++k) {
        if (m.aScanIndex[k] < 0 || m.aScanIndex[k] >= p.nComponents || m.aScanIndex[k] >= 4) return kErrCorrupt;
        for (int j = 0; j < k; ++j)
            if (m.aScanIndex[j] == m.aScanIndex[k]) return kErrCorrupt;
    }
    if (p.uFlags & kFlagMultiScan) {
        // the scans of a sequential frame code whole blocks
        m.nSs = 0;
        m.nSe = 63;
        m.nAh = m.nAl = 0;
    } else {
        // a DC band alone or an AC band of one component, and one bit less
        // with every refinement
        if (m.nSs > m.nSe || m.nSe > 63) return kErrCorrupt;
        if (m.nSs == 0 ? m.nSe != 0 : ns != 1) return kErrCorrupt;
        if (m.nAl > 13 || (m.nAh != 0 && m.nAh != m.nAl + 1)) return kErrCorrupt;
    }
    // Only the tables the scan uses are checked and built: components outside
    // the scan borrow the first scan component's tables meanwhile.
    uint8_t *dc[4], *ac[4];
    bool inScan[4] = {};
    for (int k = 0; k < ns; ++k) inScan[m.aScanIndex[k]] = true;
    const int c0 = m.aScanIndex[0];
    for (int i = 0; i < 4; ++i) {
        dc[i] = p.pDcTable[i];
        ac[i] = p.pAcTable[i];
        if (!inScan[i]) {
            p.pDcTable[i] = p.pDcTable[c0];
            p.pAcTable[i] = p.pAcTable[c0];
        }
    }
    int status = kCmpOk;
    if (m.nSs == 0 && m.nAh == 0) status = CmpBuildDerived(t, 2, 1);
    if (status == kCmpOk && m.nSe > 0) status = CmpBuildDerived(t, 2, 2);
    for (int i = 0; i < 4; ++i) {
        p.pDcTable[i] = dc[i];
        p.pAcTable[i] = ac[i];
    }
    t.dec.nEobRun = 0;
    return status;
}

int CmpStartProgressive(YorlCmpThreadData &t) {
    CmpDecodeState &d = t.dec;
    const CmpCodecParams &p = t.params;
    d.nMcusPerRow = (p.nWidth + t.nMcuW - 1) / t.nMcuW;
    d.nMcuRows = (p.nHeight + t.nMcuH - 1) / t.nMcuH;
    const uint64_t blocks =
        static_cast<uint64_t>(d.nMcusPerRow) * static_cast<uint64_t>(d.nMcuRows) * static_cast<uint64_t>(d.nBlocksPerMcu);
    if (blocks == 0 || blocks > (uint64_t{1} << 25)) return kErrNoMemory; // 4 GB of coefficients
    if (!CmpAllocCoefficients(t.plan, blocks)) return kErrNoMemory;
    d.nPassRow = 0;
    d.bScanStopped = 0;
    d.bLastPassShown = 0;
    d.nEobRun = 0;
    return kCmpOk;
}

int CmpProgressiveNextRows(YorlCmpThreadData &t, uint8_t **ppRows, int32_t *pRect) {
    CmpDecodeState &d = t.dec;
    CmpCodecParams &p = t.params;
    for (;;) {
        if (d.nPhase != 2 && d.nPhase != 3) return kCmpOk;
        const int32_t r = d.nPassRow;
        if (r == 0) {
            // a pass begins: shown when the scan header's decision says so,
            // and always in the final display pass
            p.bOutputReady = d.nPhase == 3 ? 1 : p.bPassDecision;
            p.bHold = 0;
            d.uPassFlags = (p.bFirstOutput ? 0x1u : 0u) | ((d.nPhase == 3 || Complete(t)) ? 0x2u : 0u);
        }
        if (d.nPhase == 2 && !d.bScanStopped) {
            const int status = DecodeScanRow(t, r);
            if (status != kCmpOk) {
                d.nPhase = 0;
                return status;
            }
            if (d.bEndOfImage || d.bNewScan) d.bScanStopped = 1;
        }
        const bool produced = p.bOutputReady && OutputRow(t, ppRows, r, pRect);
        d.nPassRow = r + 1;
        const int32_t lastRow = Min(p.nCropBottom, p.nHeight - 1);
        bool over = d.nPassRow >= d.nMcuRows;
        if (d.bScanStopped && !p.bOutputReady) over = true;
        if (d.nPhase == 3 && d.nPassRow * t.nMcuH > lastRow) over = true;
        if (over) {
            d.nPassRow = 0;
            d.bLastPassShown = p.bOutputReady;
            if (p.bOutputReady) p.bFirstOutput = 0;
            if (d.nPhase == 3) {
                d.nPhase = 0;
            } else {
                const int status = NextScan(t);
                if (status != kCmpOk) {
                    d.nPhase = 0;
                    return status;
                }
                if (d.bNewScan) {
                    d.bNewScan = 0;
                    d.bScanStopped = 0;
                } else {
                    // the end of the image: show the final coefficients
                    // unless the pass just delivered already did
                    d.nPhase = d.bLastPassShown && (d.uPassFlags & 2) ? 0 : 3;
                }
            }
        }
        if (produced) {
            // the flags of the band's own pass (reading the next scan header
            // has already changed the scan's)
            p.uRowFlags = (p.uRowFlags & ~3u) | d.uPassFlags;
            return kCmpOk;
        }
    }
}

} // namespace yx::cmp
