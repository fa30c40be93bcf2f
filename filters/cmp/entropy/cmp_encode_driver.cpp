// The encode driver: settles the layout, fills in default tables, scales the
// quantisation tables by the quality, writes the stream header of the stream
// kind, runs the sequential, lossless or progressive encoder over bands of
// rows (closing TIFF strips and tiles as segments of their own) and writes
// the end of the stream.
#include "cmp_internal.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

constexpr int kErrNotEncoding = -30;

// Meant for x >= 0 and m > 0: RoundUp(17, 16) is (17 + 15) / 16 * 16 = 32, and a multiple of m
// stays as it is.
int32_t RoundUp(int32_t x, int32_t m) { return (x + m - 1) / m * m; }

// Half the sample range, which is the starting prediction of lossless JPEG: 2048 for 12 bits,
// 32768 for 16 bits, 128 for 8 bits.
int32_t LosslessInitial(int nRow) { return nRow == 10 ? 2048 : nRow == 11 ? 32768 : 128; }

// Makes the next segment independent of the one before: predictors, first-row state and restart
// counting all begin again. It reads nSamplingRow and nRestart, so both must be settled before the
// first call.
void ResetSegment(YorlCmpThreadData &t) {
    CmpEncodeState &e = t.enc;
    const int32_t v = (t.params.uFlags & kFlagLossless) ? LosslessInitial(t.params.nSamplingRow) : 0;
    for (int32_t &p : e.aPredictor) p = v;
    e.bFirstRow = 1;
    e.nRestartLeft = e.nRestart;
    e.nRestartNumber = 0;
}

// Quantisation slots: each distinct table scaled by the quality once. The
// slot holds exactly what the stream says: JPEG frames of 8-bit precision
// carry 8-bit tables, so their entries stop at 255 here, not only when
// written.
int ScaleQuant(YorlCmpThreadData &t, const CmpDefaultSet &set) {
    CmpCodecParams &a = t.params;
    const int32_t q = a.nQuality;
    if (q < 1 || q > 255) return kErrStoredQuality;
    const bool jpeg8 = (a.nStreamKind == kKindJpeg || a.nStreamKind == kKindJpegTiff) && !t.enc.bTwelve;
    // The original pointers are gathered here because a.pQuant is redirected further down;
    // comparing a.pQuant itself would miss components that share a table.
    const void *base[4] = {};
    for (int i = 0; i < a.nComponents && i < 4; ++i) {
        base[i] = a.pQuant[i] ? static_cast<const void *>(a.pQuant[i]) : static_cast<const void *>(set.quant[i]);
        if (!base[i]) return kErrQuantTable;
        int slot = i;
        // Sharing goes by address, not by content. Tables A, B, B give slots 0, 1, 1 and leave
        // aQuant[2] unfilled, while two equal tables at different addresses take a slot each.
        for (int j = 0; j < i; ++j)
            if (base[j] == base[i]) {
                slot = j;
                break;
            }
        if (slot == i) {
            int32_t *out = t.aQuant[i];
            for (int z = 0; z < 64; ++z) {
                int32_t v;
                // A table from the caller is taken entry by entry, in its own order and without
                // the quality. Only a default one is reordered through kZigZag and scaled, with 50
                // as the neutral quality: entry 16 gives 16 at 50 and 32 at 100.
                if (a.pQuant[i]) v = a.pQuant[i][z];
                else v = q * set.quant[i][kZigZag[z]] / 50;
                // Entries stay within 2 to 32767. At quality 1 a default entry of 16 becomes 16 /
                // 50 = 0 and is raised to 2; at 255 an entry of 99 becomes 504, which an 8-bit
                // JPEG frame then cuts to 255.
                if (v <= 2) v = 2;
                if (v >= 32767) v = 32767;
                if (jpeg8 && v > 255) v = 255;
                out[z] = v;
            }
        }
        // From here on the parameters point at the scaled copy owned by t, which is what
        // CmpBuildDerived later reads.
        a.pQuant[i] = t.aQuant[slot];
    }
    return kCmpOk;
}

int WriteHeader(YorlCmpThreadData &t) {
    CmpCodecParams &a = t.params;
    const bool progressive = (a.uFlags & kFlagProgressive) != 0;
    switch (a.nStreamKind) {
    case kKindCmp:
        // Tested ahead of the progressive flag, so a motion stream gets its raw header at once in
        // either case.
        if (a.uFlags & kFlagMotion) return CmpWriteRawHeader(t, a);
        if (progressive) return kCmpOk; // after the first statistics pass
        return CmpWriteFileHeader(t, a);
    case kKindJpeg:
        return progressive ? kCmpOk : CmpWriteJpegHeader(t, a);
    case kKindJpegTiff:
    case kKindCmpTiff:
        return CmpTiffStartPage(t, a);
    default:
        return kErrFormat;
    }
}

// Ends the entropy-coded data first, then the container around it. Each step runs only if those
// before it succeeded, so the first error is the one returned.
int Finish(YorlCmpThreadData &t) {
    CmpCodecParams &a = t.params;
    int status = kCmpOk;
    if (a.uFlags & kFlagProgressive) status = CmpProgressiveEnd(t);
    if (status != kCmpOk) return status;
    switch (a.nStreamKind) {
    case kKindCmp: status = CmpFinishStream(t, a); break;
    case kKindJpeg: status = CmpWriteEndOfImage(t); break;
    default: {
        if (a.nStreamKind == kKindCmpTiff) status = CmpFinishStream(t, a);
        else status = CmpWriteEndOfImage(t);
        // The flush comes before the position is read, so that bits still pending count towards
        // the segment's length.
        if (status == kCmpOk) status = CmpBitFlush(t);
        const int32_t pos = CmpOutPosition(t);
        // Records the last strip or tile, which CmpEncodeNextRows leaves out when it closes
        // segments. It has to be in place before CmpTiffFinishPage is given the parameters.
        if (status == kCmpOk && a.pTileByteCounts && t.enc.nTileIndex < a.nTileCount)
            a.pTileByteCounts[t.enc.nTileIndex] = static_cast<uint32_t>(pos - t.enc.nTileStart);
        if (status == kCmpOk) status = CmpOutCommit(t);
        if (status == kCmpOk) status = CmpTiffFinishPage(t, a);
        break;
    }
    }
    if (status == kCmpOk) status = CmpOutFinish(t);
    return status;
}

// The rectangle is left, top, right, bottom with both ends inclusive. The plan works in whole
// MCUs, so the right and bottom edges are clipped to the image: at width 100 with 16-pixel MCUs, a
// right edge of 111 becomes 99.
void Band(const YorlCmpThreadData &t, int32_t *pRect) {
    const CmpPlan &pl = t.plan;
    pRect[0] = pl.tile[0];
    pRect[1] = pl.tile[1];
    pRect[2] = pl.tile[2] < t.params.nWidth - 1 ? pl.tile[2] : t.params.nWidth - 1;
    pRect[3] = pl.tile[3] < t.params.nHeight - 1 ? pl.tile[3] : t.params.nHeight - 1;
}

} // namespace

// Weak fallbacks: the linker prefers a strong definition when one is linked in. Without it, a
// progressive or TIFF encode stops with kErrUnsupported during CmpStartEncode.
__attribute__((weak)) int CmpProgressiveStart(YorlCmpThreadData &) { return kErrUnsupported; }
__attribute__((weak)) int CmpProgressiveBand(YorlCmpThreadData &, uint8_t *const *, int32_t, int32_t) {
    return kErrUnsupported;
}
__attribute__((weak)) int CmpProgressiveEnd(YorlCmpThreadData &) { return kErrUnsupported; }
__attribute__((weak)) int CmpTiffStartPage(YorlCmpThreadData &, CmpCodecParams &) { return kErrUnsupported; }
__attribute__((weak)) int CmpTiffFinishPage(YorlCmpThreadData &, CmpCodecParams &) { return kErrUnsupported; }

// Needs an idle t and a sink. The caller's p gets the settled values only on success; after a
// failure it has changed in nothing but the cleared kFlagMultiScan.
int CmpStartEncode(YorlCmpThreadData &t, CmpCodecParams &p) {
    if (t.nMode != 0 || t.dec.nPhase != 0) return kErrBusy;
    p.uFlags &= ~kFlagMultiScan;
    t.params = p;
    CmpCodecParams &a = t.params;
    if (!a.pfnSink) return kErrNoSource;
    // The predictor choice is set on t.enc before the start, so it is saved across the memset; a
    // value outside 1 to 7 falls back to 1.
    const int32_t predictor = t.enc.nPredictor;
    std::memset(&t.enc, 0, sizeof(t.enc));
    t.enc.nPredictor = predictor >= 1 && predictor <= 7 ? predictor : 1;
    t.enc.nFieldSizePosition = -1;
    t.nMode = 1;
    if (a.nWidth <= 0 || a.nHeight <= 0 || a.nWidth > 65535 || a.nFullHeight > 65535) return kErrImageSize;
    if (a.nFullHeight <= 0) a.nFullHeight = a.nHeight;
    const bool lossless = (a.uFlags & kFlagLossless) != 0;
    const bool progressive = (a.uFlags & kFlagProgressive) != 0 && !lossless;
    // Lossless wins over progressive. Clearing the flag keeps later tests of a.uFlags, in
    // WriteHeader, Finish and the band loop, in step with the local bool.
    if (!progressive) a.uFlags &= ~kFlagProgressive;

    CmpLayoutArgs la{};
    la.nDirection = 1;
    la.nColourKind = a.nColourKind;
    la.pDesc = a.nPixelDesc;
    la.nSamplingRow = a.nSamplingRow;
    la.pH = a.nHFactor;
    la.pV = a.nVFactor;
    la.nComponents = a.nComponents;
    la.uFlags = a.uFlags;
    la.nBitsPerSample = a.nBitsPerSample;
    int status = CmpSetLayout(t, la);
    if (status != kCmpOk) return status;
    // CmpSetLayout may change the colour kind and sampling row it was given, so both are read back
    // before anything is derived from them.
    a.nColourKind = la.nColourKind;
    a.nSamplingRow = la.nSamplingRow;
    t.enc.bTwelve = !lossless && a.nColourKind == 6;
    a.nBitsPerSample = a.nColourKind == 6 ? 12 : a.nColourKind == 7 ? 16 : 8;
    int32_t mw, mh;
    status = CmpMcuSize(t, a, &mw, &mh);
    if (status != kCmpOk) return status;
    t.nMcuW = t.nMcuWidth = mw;
    t.nMcuH = t.nMcuHeight = mh;
    const int bits = CmpOutputBits(kColourKinds[a.nColourKind].nComponents, kColourKinds[a.nColourKind].desc,
                                   a.nColourKind, 0);
    if (bits < 0) return bits;
    t.enc.nBitsPerPixel = bits;
    const CmpSampling &smp = t.sampling[lossless ? a.nSamplingRow : t.nSamplingRow];
    // The sampling row decides the component count from here on, replacing the caller's. The
    // table, block and buffer steps below rely on it.
    a.nComponents = smp.nComponents;
    t.enc.nFrameComponents = a.nComponents;

    // tables
    const CmpDefaultSet &set = CmpDefaultTables(t.nTableRow);
    // Components without a table of their own get the default one, and entries past the component
    // count are cleared so that no stale pointer from the caller remains.
    for (int i = 0; i < 4; ++i) {
        if (i >= a.nComponents) {
            a.pQuant[i] = nullptr;
            a.pDcTable[i] = a.pAcTable[i] = nullptr;
            continue;
        }
        if (!a.pDcTable[i]) a.pDcTable[i] = const_cast<uint8_t *>(set.dc[i]);
        if (!a.pAcTable[i]) a.pAcTable[i] = const_cast<uint8_t *>(set.ac[i]);
    }
    if (!lossless) {
        status = ScaleQuant(t, set);
        if (status != kCmpOk) return status;
    }
    {
        void *dc[4], *ac[4];
        int32_t slots[4], n = a.nComponents;
        for (int i = 0; i < 4; ++i) {
            dc[i] = a.pDcTable[i];
            ac[i] = a.pAcTable[i];
        }
        for (int i = 0; i < a.nComponents; ++i)
            if (!dc[i]) return kErrDcTable;
        status = CmpDistinctTables(&n, 1, dc, slots);
        if (status != kCmpOk) return status;
        if (n > 4) return kErrDcTables;
        if (!lossless) {
            // n is passed by address and comes back as the number of distinct tables, so it must
            // be set again before the AC count.
            n = a.nComponents;
            for (int i = 0; i < a.nComponents; ++i)
                if (!ac[i]) return kErrAcTable;
            status = CmpDistinctTables(&n, 2, ac, slots);
            if (status != kCmpOk) return status;
            if (n > 4) return kErrAcTables;
        }
    }

    // geometry: MCU blocks, the tile walk
    t.enc.nBlocksPerMcu = 0;
    // Lists the component of each block in MCU order. Factors 2x2, 1x1, 1x1 give 4 + 1 + 1 = 6
    // blocks with components 0, 0, 0, 0, 1, 2.
    if (!lossless) {
        for (int c = 0; c < a.nComponents; ++c)
            for (int k = 0; k < smp.h[c] * smp.v[c]; ++k) {
                if (t.enc.nBlocksPerMcu >= 32) return kErrFactors;
                t.enc.aBlockComponent[t.enc.nBlocksPerMcu++] = c;
            }
        t.enc.pfnFetch = CmpChooseFetch(a.nSamplingRow, a.nColourKind, t.nOutputUnit);
        if (!t.enc.pfnFetch) return kErrPixelDesc;
        if (a.nSamplingRow == 3 && a.nColourKind == 2 && t.nOutputUnit == 3) t.enc.pfnFetch16 = CmpFetch420Bgr16();
        // R G B rows are taken as they are where the 16-bit fetch runs; the
        // caller reorders them for every other path
        t.enc.bRgbRows = (a.uFlags & kFlagRgbRows) && CmpFetch16Path(t) && CmpFetch420Rgb16();
        if (t.enc.bRgbRows) t.enc.pfnFetch16 = CmpFetch420Rgb16();
    }
    CmpPlan &pl = t.plan;
    std::memset(&pl, 0, sizeof(pl));
    // A tile narrower than the image must be a whole number of MCUs: with 16-pixel MCUs, 64 is
    // accepted and 40 refused. Zero is refused too, so an untiled image needs a tile width of at
    // least the image width. The length follows the same rule.
    if (a.nTileWidth < a.nWidth) {
        if (a.nTileWidth <= 0 || a.nTileWidth % mw) return kErrTileSize;
        pl.nTileW = a.nTileWidth;
    } else {
        pl.nTileW = RoundUp(a.nWidth, mw);
    }
    if (a.nTileLength < a.nHeight) {
        if (a.nTileLength <= 0 || a.nTileLength % mh) return kErrTileSize;
        pl.nTileL = a.nTileLength;
    } else {
        pl.nTileL = RoundUp(a.nHeight, mh);
    }
    pl.nStepWidth = pl.nWindowWidth = pl.nTileW;
    pl.nWindowRows = mh;
    pl.nState = 1;
    pl.tile[0] = pl.tile[1] = 0;
    pl.tile[2] = pl.nTileW - 1;
    pl.tile[3] = mh - 1;

    // restart interval; a lossless one covers whole rows
    int32_t ri = a.nRestartInterval > 0 ? a.nRestartInterval : 0;
    // Rounded up to whole rows, then held to the 16-bit limit: at width 100 an interval of 150
    // becomes 200. At width 30000, 65000 would need 3 rows, or 90000, so it drops to 2 rows, or
    // 60000.
    if (ri && lossless) {
        int32_t rows = (ri + a.nWidth - 1) / a.nWidth;
        if (static_cast<int64_t>(rows) * a.nWidth > 65535) rows = 65535 / a.nWidth;
        if (rows < 1) rows = 1;
        ri = rows * a.nWidth;
    }
    if (ri > 65535) ri = 65535;
    t.enc.nRestart = ri;

    // working buffers
    if (!lossless) {
        const int unit = t.nOutputUnit;
        // Bytes in one row of a single MCU. Unit 11 packs two pixels into three bytes, so 16
        // pixels take 24 bytes, and the stride is then rounded up to 32.
        const int32_t rowBytes = a.nColourKind == 9 ? 2 * mw : unit == 11 ? (mw * 3 + 1) / 2 : unit * mw;
        t.enc.nPaddedStride = (rowBytes + 31) / 32 * 32;
        t.pWork[1] = std::calloc(static_cast<size_t>(t.enc.nPaddedStride) * static_cast<size_t>(mh), 1);
        if (!t.pWork[1]) return kErrNoMemory;
        t.enc.pPadded = static_cast<uint8_t *>(t.pWork[1]);
    } else {
        t.pWork[2] = std::calloc(static_cast<size_t>(a.nWidth) * static_cast<size_t>(a.nComponents) + 4, sizeof(int32_t));
        if (!t.pWork[2]) return kErrNoMemory;
        t.enc.pLosslessAbove = static_cast<int32_t *>(t.pWork[2]);
    }

    // derived tables
    if (!lossless) status = CmpBuildDerived(t, 1, 0);
    if (status == kCmpOk && !progressive) status = CmpBuildDerived(t, 1, 1);
    if (status == kCmpOk && !progressive && !lossless) status = CmpBuildDerived(t, 1, 2);
    if (status != kCmpOk) return status;
    if (progressive) {
        status = CmpProgressiveStart(t);
        if (status != kCmpOk) return status;
    }

    // the stream header, then the first scan's bits
    std::memset(&t.out, 0, sizeof(t.out));
    t.out.nStreamPosition = t.nStreamPosition;
    t.out.bStuffing = 1;
    status = CmpOutStart(t);
    if (status == kCmpOk) status = WriteHeader(t);
    if (status == kCmpOk) status = CmpOutStart(t);
    if (status != kCmpOk) return status;
    ResetSegment(t);
    // Taken after the header, so the first segment's byte count covers only its own data.
    t.enc.nTileStart = CmpOutPosition(t);
    if (a.pTileOffsets && !progressive && a.nStreamKind == kKindJpegTiff && a.nTileCount > 0)
        a.pTileOffsets[0] = static_cast<uint32_t>(t.enc.nTileStart);
    // The quantisation pointers handed back refer to storage of t, so the caller must not use them
    // once t is gone.
    p = a;
    return kCmpOk;
}

// pRect is both request and answer. An empty one on entry asks for the current band without
// encoding; otherwise ppRows must hold the rows of the band last returned, since the band is taken
// from the plan and not from pRect.
int CmpEncodeNextRows(YorlCmpThreadData &t, uint8_t *const *ppRows, int32_t *pRect) {
    if (t.nMode != 1) return kErrNotEncoding;
    CmpCodecParams &a = t.params;
    if (pRect[2] < pRect[0]) { // the first call: only the band wanted
        Band(t, pRect);
        return kCmpOk;
    }
    int32_t band[4];
    Band(t, band);
    const int32_t nPixels = band[2] - band[0] + 1, nRows = band[3] - band[1] + 1;
    uint8_t *rows[16];
    const int unit = t.nOutputUnit;
    // Row pointers start at column 0 of the image, so a tile further right needs a byte offset.
    // For unit 11, column 64 lies at 64 / 2 * 3 = 96.
    const size_t off = (a.uFlags & kFlagLossless)
                           ? static_cast<size_t>(band[0]) * static_cast<size_t>(t.enc.nBitsPerPixel) / 8
                           : (unit == 11 ? static_cast<size_t>(band[0]) / 2 * 3
                                         : static_cast<size_t>(band[0]) * static_cast<size_t>(t.enc.nBitsPerPixel / 8));
    const int32_t mh = t.nMcuH;
    for (int32_t y = 0; y < nRows && y < 16; ++y) rows[y] = ppRows[y] + off;
    int status = kCmpOk;
    if (a.uFlags & kFlagLossless) {
        for (int32_t y = 0; y < nRows && status == kCmpOk; ++y) status = CmpEncodeLosslessRow(t, rows[y], nPixels);
    } else if (a.uFlags & kFlagProgressive) {
        status = CmpProgressiveBand(t, rows, nPixels, nRows);
    } else {
        status = CmpEncodeSequentialBand(t, rows, nPixels, nRows);
    }
    if (status != kCmpOk) {
        // An encoding error ends the image: further calls get kErrNotEncoding.
        t.nMode = 0;
        return status;
    }
    // A result of 1 means the current strip or tile is done, 2 that the whole image is; otherwise
    // the same tile goes on with its next band.
    const int next = CmpNextTile(t.plan, a.nWidth, a.nHeight, mh);
    if (next == 1 && a.pTileOffsets && a.pTileByteCounts && !(a.uFlags & kFlagProgressive)) {
        // a strip or tile ends: its segment is complete
        status = CmpBitFlush(t);
        const int32_t pos = CmpOutPosition(t);
        // One segment's end is the next one's start, so the count goes to the current index and
        // the offset to the one after it. The last segment fails this test and is left to Finish.
        if (status == kCmpOk && t.enc.nTileIndex + 1 < a.nTileCount) {
            a.pTileByteCounts[t.enc.nTileIndex] = static_cast<uint32_t>(pos - t.enc.nTileStart);
            a.pTileOffsets[++t.enc.nTileIndex] = static_cast<uint32_t>(pos);
        }
        t.enc.nTileStart = pos;
        // Without this, the next strip or tile would be coded against predictors from the previous
        // one and could not be decoded by itself.
        ResetSegment(t);
    }
    if (status == kCmpOk && next == 2) {
        status = Finish(t);
        // The mode is cleared whether or not Finish succeeded, and right 0 below left 1 is the
        // empty rectangle that tells the caller to stop.
        t.nMode = 0;
        pRect[0] = 1;
        pRect[1] = 0;
        pRect[2] = 0;
        pRect[3] = 0;
        return status;
    }
    if (status != kCmpOk) {
        t.nMode = 0;
        return status;
    }
    Band(t, pRect);
    return kCmpOk;
}

} // namespace yx::cmp
