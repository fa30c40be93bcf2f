// The decode driver: settles the layout and the walk, builds the decoder's
// tables, and turns the stream into bands of rows, MCU row by MCU row,
// cropped to the requested rectangle.
#include "cmp_internal.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {
namespace {

int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }

// Copies the clipped columns [x0, x1] of an MCU decoded into scratch rows.
void CopyClipped(YorlCmpThreadData &t, uint8_t **ppRows, int32_t nMcuX, int32_t x0, int32_t x1, int nRows) {
    const int unit = t.nOutputUnit;
    // Source columns count from the MCU's left edge and destination columns from the crop's. With
    // an MCU at column 8 and the crop starting at 10, column 10 is read from scratch pixel 2 and
    // lands in output pixel 0.
    const int32_t cropL = t.params.nCropLeft;
    for (int y = 0; y < nRows; ++y) {
        const uint8_t *src = t.dec.pScratch + static_cast<size_t>(y) * t.dec.nScratchStride;
        uint8_t *dst = ppRows[y];
        // Units up to 4 are whole bytes a pixel, so the run is one copy. The packed units below
        // share bytes between neighbouring pixels and go pixel by pixel.
        if (unit <= 4) {
            std::memcpy(dst + static_cast<size_t>(x0 - cropL) * unit, src + static_cast<size_t>(x0 - nMcuX) * unit,
                        static_cast<size_t>(x1 - x0 + 1) * unit);
        } else if (unit == 10) {
            for (int32_t x = x0; x <= x1; ++x) {
                const int32_t sx = x - nMcuX, dx = x - cropL;
                const int v = (src[sx >> 1] >> ((sx & 1) * 4)) & 15;
                // Two pixels share a byte, the even one in the low half. The other half is kept
                // because a neighbouring pixel may already have been written there.
                uint8_t &d = dst[dx >> 1];
                d = static_cast<uint8_t>((dx & 1) ? (d & 0x0F) | v << 4 : (d & 0xF0) | v);
            }
        } else {
            for (int32_t x = x0; x <= x1; ++x) {
                const int32_t sx = x - nMcuX, dx = x - cropL;
                // Two 12-bit pixels fill three bytes, read as a little-endian 24-bit number with
                // the even pixel in the low 12 bits. Pixel 5 is therefore the upper half of bytes
                // 6 to 8.
                const uint8_t *s = src + (sx >> 1) * 3;
                const uint32_t w = s[0] | s[1] << 8 | s[2] << 16;
                const uint32_t v = (sx & 1) ? (w >> 12) & 0xFFF : w & 0xFFF;
                uint8_t *d = dst + (dx >> 1) * 3;
                uint32_t dw = d[0] | d[1] << 8 | d[2] << 16;
                dw = (dx & 1) ? (dw & 0xFFF) | v << 12 : (dw & 0xFFF000) | v;
                d[0] = static_cast<uint8_t>(dw);
                d[1] = static_cast<uint8_t>(dw >> 8);
                d[2] = static_cast<uint8_t>(dw >> 16);
            }
        }
    }
}

// Decodes and converts one MCU row of the current tile rectangle.
int SequentialBand(YorlCmpThreadData &t, uint8_t **ppRows, int32_t nLeft, int32_t nRight, int32_t nTop) {
    CmpCodecParams &p = t.params;
    CmpDecodeState &d = t.dec;
    const int32_t Mw = t.nMcuW;
    const int32_t lastCol = Min(p.nCropRight, p.nWidth - 1);
    const int ns = t.marker.nScanComponents;
    // with the packed transform, blocks decode straight into natural order
    const bool natural = t.marker.nPrecision != 12 && t.nVariant != 0 && g_pfnInverseDctPackedNatural;
    bool stopped = d.bEndOfImage || d.bNewScan; // a strip whose stream ended early is filled
    for (int32_t x0 = nLeft; x0 <= nRight; x0 += Mw) {
        if (!stopped) {
            // Dropping bits lowers nValid without a check, so a negative count at the end of the
            // input means that the previous codes took more bits than the stream had.
            if (t.in.nValid < 0 && t.in.bEndOfInput) {
                d.bEndOfImage = 1;
                stopped = true; // the rest of the row repeats the last DC
            } else {
                // The restart step comes before the MCU's first block, since it can end the image
                // or the scan. In that case this MCU is already filled instead of decoded.
                const int status = CmpRestartStep(t, x0 == nLeft);
                if (status != kCmpOk) return status;
                if (d.bEndOfImage || d.bNewScan) stopped = true;
            }
        }
        for (int k = 0; k < ns; ++k) {
            const int c = t.marker.aScanIndex[k];
            const int nb = t.aBlocksPerComponent[c];
            // The sample slot follows the component's number, not its place in the scan, so the
            // converter finds its blocks wherever the scan order puts them. With 4, 1 and 1
            // blocks, component 2 starts at slot 5.
            int first = 0;
            for (int i = 0; i < c; ++i) first += t.aBlocksPerComponent[i];
            for (int bi = 0; bi < nb; ++bi) {
                // One coefficient buffer serves all blocks, because each is transformed before the
                // next is decoded.
                int16_t *coef = t.aBlocks[0];
                if (stopped) {
                    std::memset(coef, 0, 64 * sizeof(int16_t));
                    // A block with nothing but a DC value comes out flat, so the missing part of
                    // the picture continues in the last decoded tone.
                    coef[0] = static_cast<int16_t>(d.aPredictor[c]);
                } else {
                    const int status = CmpDecodeBlock(t, c, coef, natural);
                    if (status != kCmpOk) return status;
                }
                if (natural)
                    g_pfnInverseDctPackedNatural(coef, reinterpret_cast<int16_t *>(t.aSamples) + 64 * (first + bi),
                                                 static_cast<const CmpDequantTable *>(t.apDerived[0][c]));
                else CmpInverseBlock(t, coef, c, first + bi);
            }
        }
        // convert when the MCU touches the crop rectangle
        if (Max(x0, p.nCropLeft) > Min(x0 + Mw - 1, lastCol)) continue;
        CmpPutMcu(t, ppRows, x0, nTop);
    }
    return kCmpOk;
}

// TIFF pages whose strips or tiles are entropy-coded segments of their own.
bool SteppingTiles(const CmpCodecParams &p) {
    return p.nStreamKind == kKindJpegTiff && p.nTileCount > 1 && p.pTileOffsets && p.pTileByteCounts;
}

// Moves the input to the strip or tile that the plan has just entered: a
// stream of its own is read up to its scan, a bare segment starts at once.
int StartTiffTile(YorlCmpThreadData &t) {
    CmpCodecParams &p = t.params;
    const CmpPlan &pl = t.plan;
    // Tiles in a row, rounded up: a width of 1000 with tiles of 256 gives 4. Tiles are numbered
    // row by row, so the one at column 512, row 256 (tile length 256) has index 1 * 4 + 2 = 6.
    const int64_t across = (static_cast<int64_t>(p.nWidth) + pl.nTileW - 1) / pl.nTileW;
    const int64_t index = static_cast<int64_t>(pl.tile[1] / pl.nTileL) * across + pl.tile[0] / pl.nTileW;
    // Reader positions are signed 32-bit values, so larger offsets are refused before the
    // narrowing cast.
    if (index >= p.nTileCount || p.pTileOffsets[index] > 0x7FFFFFFFu) return kErrFormat;
    const int32_t at = static_cast<int32_t>(p.pTileOffsets[index]);
    // The first two bytes are only looked at. The second seek puts the reader back, so that both a
    // header and a bare segment are read from their first byte.
    int status = CmpReaderSeek(t, at, 0);
    uint8_t b[2] = {};
    if (status == kCmpOk) status = CmpReaderRead(t, b, 2);
    if (status == kCmpOk) status = CmpReaderSeek(t, at, 0);
    // An offset at which two bytes cannot be read is reported as a malformed file, not as input
    // that has run dry.
    if (status == kErrDry) return kErrFormat;
    if (status != kCmpOk) return status;
    // Zero marks a bare segment. CmpDecodeNextRows then takes the last MCU column from the plan
    // and the page width instead of a stream width.
    t.dec.nStreamWidth = 0;
    // FF D8 is the JPEG start-of-image marker: this tile brings its own headers.
    if (b[0] == 0xFF && b[1] == 0xD8) {
        status = CmpReadTileHeader(t);
        if (status != kCmpOk) return status;
        t.dec.nStreamWidth = p.nTileWidth < p.nWidth ? p.nTileWidth : p.nWidth;
    }
    // The previous tile's end flags must go first, or SequentialBand would fill the whole new tile
    // without decoding it.
    t.dec.bEndOfImage = t.dec.bNewScan = 0;
    return CmpStartScan(t);
}

} // namespace

// Transforms one block into the 64-sample slot nSlot of t.aSamples. Precision 12 has its own
// transform; otherwise the packed one is used when the variant and the function pointer allow it.
// The packed form leaves 16-bit samples in the same buffer, so CmpPutMcu has to apply the same
// test to know how to read them.
void CmpInverseBlock(YorlCmpThreadData &t, const int16_t *pCoef, int nComponent, int nSlot) {
    const auto *q = static_cast<const CmpDequantTable *>(t.apDerived[0][nComponent]);
    if (t.marker.nPrecision == 12) CmpInverseDct12(pCoef, t.aSamples + 64 * nSlot, q);
    else if (t.nVariant != 0 && g_pfnInverseDctPacked)
        g_pfnInverseDctPacked(pCoef, reinterpret_cast<int16_t *>(t.aSamples) + 64 * nSlot, q);
    else CmpInverseDct(pCoef, t.aSamples + 64 * nSlot, q);
}

// Converts the samples of one MCU to pixels. An MCU wholly inside the crop is written straight
// into the caller's rows; one that crosses an edge is converted in full into the scratch rows, and
// its visible part is copied. The samples must already be in t.aSamples, and ppRows[0] stands for
// the first row of the band that lies inside the crop.
void CmpPutMcu(YorlCmpThreadData &t, uint8_t **ppRows, int32_t x0, int32_t nTop) {
    CmpCodecParams &p = t.params;
    CmpDecodeState &d = t.dec;
    const int32_t Mw = t.nMcuW, Mh = t.nMcuH;
    const int32_t lastCol = Min(p.nCropRight, p.nWidth - 1);
    const int32_t lastRow = Min(p.nCropBottom, p.nHeight - 1);
    const int32_t c0 = Max(x0, p.nCropLeft), c1 = Min(x0 + Mw - 1, lastCol);
    if (c0 > c1) return;
    const bool packedIdct = t.marker.nPrecision != 12 && t.nVariant != 0 && g_pfnInverseDctPacked;
    // The samples are 16 bits wide here, but this converter does not take that form, so they are
    // widened before either conversion below.
    if (packedIdct && !d.bConverterPacked) CmpWidenSamples(t, d.nBlocksPerMcu);
    uint8_t *rowPtr[64];
    // Used only on the direct path, where x0 is not left of the crop. At 12 bits a pixel, 16
    // columns make 24 bytes.
    const size_t colOffset = static_cast<size_t>(x0 - p.nCropLeft) * static_cast<size_t>(d.nBitsPerPixel) / 8;
    const bool fullHeight = nTop >= p.nCropTop && nTop + Mh - 1 <= lastRow;
    if (fullHeight && x0 >= p.nCropLeft && x0 + Mw - 1 <= lastCol) {
        for (int y = 0; y < Mh; ++y) rowPtr[y] = ppRows[y] + colOffset;
        d.pfnConvert(rowPtr, t);
        return;
    }
    // which rows of the caller's buffer the band's first pixel row lands in
    const int32_t skipTop = Max(p.nCropTop - nTop, 0);
    // With nTop 16, 16 rows an MCU, the crop from row 20 and the last row 29, skipTop is 4 and
    // rowsHere is 29 - 20 + 1 = 10. For a band wholly above the crop the count is zero or
    // negative, and nothing is copied.
    const int32_t rowsHere = Min(nTop + Mh - 1, lastRow) - Max(nTop, p.nCropTop) + 1;
    for (int y = 0; y < Mh; ++y) rowPtr[y] = d.pScratch + static_cast<size_t>(y) * d.nScratchStride;
    d.pfnConvert(rowPtr, t);
    uint8_t *dst[64];
    uint8_t *saved = d.pScratch;
    for (int y = 0; y < rowsHere; ++y) dst[y] = ppRows[y];
    // CopyClipped reads from d.pScratch, so the pointer is moved past the hidden rows for the
    // call. It has to be put back, as the next MCU is converted from the start of the same buffer.
    d.pScratch = saved + static_cast<size_t>(skipTop) * d.nScratchStride;
    CopyClipped(t, dst, x0, c0, c1, rowsHere);
    d.pScratch = saved;
}

// Brings a decoder from idle to ready for CmpDecodeNextRows: header, layout, MCU size, plan,
// tables, first scan, crop, then the working buffers. The order matters, since each step uses what
// earlier ones stored in t. Phase 2 is set only on the two successful exits, which also hand the
// settled parameters back through p.
int CmpStartDecode(YorlCmpThreadData &t, CmpCodecParams &p) {
    if (t.dec.nPhase != 0 || t.nMode != 0) return kErrBusy;
    if (!p.pfnSource) return kErrNoSource;
    t.dec.bRgbRows = 0;
    int status = CmpParseHeader(t, p);
    if (status != kCmpOk) return status;
    CmpCodecParams &a = t.params;
    t.nMode = 2;
    // These streams get their scan described here: all components in their natural order, at 8
    // bits.
    if (a.nStreamKind == kKindCmp && !(a.uFlags & kFlagTableSection)) {
        t.marker.nScanComponents = a.nComponents;
        for (int i = 0; i < 4; ++i) t.marker.aScanIndex[i] = i;
        t.marker.nPrecision = 8;
    }
    if (a.nWidth <= 0 || a.nHeight <= 0) return kErrImageSize;
    const bool lossless = (a.uFlags & kFlagLossless) != 0;
    const bool progressive = !lossless && (a.uFlags & kFlagProgressive) != 0;
    if (lossless) {
        // gray of 8, 12 or 16 bits and colour of three 8-bit components
        const int P = t.marker.nPrecision;
        if (a.nComponents == 1 ? (P != 8 && P != 12 && P != 16) : (a.nComponents != 3 || P != 8))
            return kErrUnsupported;
    }

    CmpLayoutArgs la{};
    la.nDirection = 2;
    la.nColourKind = a.nColourKind;
    la.pDesc = a.nPixelDesc;
    la.pH = a.nHFactor;
    la.pV = a.nVFactor;
    la.nOutputKind = a.nOutputKind;
    la.nComponents = a.nComponents;
    la.uFlags = a.uFlags;
    // The precision from the stream wins; the caller's figure counts only when the stream gave
    // none.
    la.nBitsPerSample = t.marker.nPrecision ? t.marker.nPrecision : a.nBitsPerSample;
    status = CmpSetLayout(t, la);
    if (status != kCmpOk) return status;
    // CmpSetLayout may settle these two itself. They are taken over before CmpOutputBits, which
    // depends on the output kind.
    a.nSamplingRow = la.nSamplingRow;
    a.nOutputKind = la.nOutputKind;
    int32_t mw, mh;
    status = CmpMcuSize(t, a, &mw, &mh);
    if (status != kCmpOk) return status;
    t.nMcuW = t.nMcuWidth = mw;
    t.nMcuH = t.nMcuHeight = mh;
    const int bits = CmpOutputBits(a.nComponents, a.nPixelDesc, a.nColourKind, a.nOutputKind);
    // A negative bit count is an error code and is passed on as it is.
    if (bits < 0) return bits;
    t.dec.nBitsPerPixel = bits;
    CmpPlanArgs pa{a.nWidth, a.nHeight, a.nTileWidth, a.nTileLength, mw, mh, a.nWindowColumns, a.nWindowRows,
                   a.nMemoryBudget, bits};
    // lossless rows are delivered one at a time and never planned in tiles
    status = lossless ? kCmpOk : CmpPlanTiles(t.plan, pa);
    if (status != kCmpOk) return status;
    t.dec.nRowsPerBand = mh;
    if (t.dec.nRowsPerBand <= 0) return kErrNoRows;
    t.dec.nBlocksPerMcu = 0;
    for (int i = 0; i < t.nScanComponents; ++i) t.dec.nBlocksPerMcu += t.aBlocksPerComponent[i];
    if (t.dec.nBlocksPerMcu > 64) return kErrFactors;

    // All three tables are demanded for each component, whatever the coding process, before any
    // derived table is built.
    for (int i = 0; i < a.nComponents && i < 4; ++i) {
        if (!a.pQuant[i]) return kErrQuantTable;
        if (!a.pDcTable[i]) return kErrDcTable;
        if (!a.pAcTable[i]) return kErrAcTable;
    }
    // Lossless decoding runs no inverse transform and has no AC codes, so it builds one class of
    // tables where sequential decoding builds three.
    if (lossless) {
        status = CmpBuildDerived(t, 2, 1);
    } else if (progressive) {
        // each scan builds the Huffman tables it uses
        status = CmpBuildDerived(t, 2, 0);
        if (status == kCmpOk) status = CmpPrepareProgressiveScan(t);
    } else {
        status = CmpBuildDerived(t, 2, 0);
        if (status == kCmpOk) status = CmpBuildDerived(t, 2, 1);
        if (status == kCmpOk) status = CmpBuildDerived(t, 2, 2);
    }
    if (status != kCmpOk) return status;
    t.dec.bEndOfImage = t.dec.bNewScan = 0;
    status = CmpStartScan(t);
    if (status != kCmpOk) return status;

    // The left edge must fall on a byte boundary, because output rows start there. At 12 bits a
    // pixel column 2 is accepted (24 bits) and column 3 is not (36 bits).
    if (a.nCropLeft < 0 || a.nCropTop < 0 || a.nCropLeft >= a.nWidth || a.nCropTop >= a.nHeight ||
        (static_cast<int64_t>(a.nCropLeft) * bits) % 8 != 0)
        return kErrCrop;
    // Right and bottom edges beyond the image are cut back to it, so a caller may pass large
    // values to mean the whole picture. A rectangle left empty is an error.
    a.nCropRight = Min(a.nCropRight, a.nWidth - 1);
    a.nCropBottom = Min(a.nCropBottom, a.nHeight - 1);
    if (a.nCropRight < a.nCropLeft || a.nCropBottom < a.nCropTop) return kErrCrop;

    // Lossless rows need neither converter nor scratch rows, so this path leaves before they are
    // set up.
    if (lossless) {
        status = CmpStartLossless(t);
        if (status != kCmpOk) return status;
        t.dec.bFirstRow = 1;
        t.dec.nPhase = 2;
        p = a;
        return kCmpOk;
    }
    bool packed = false;
    t.dec.pfnConvert = CmpChooseConverter(t, &packed);
    t.dec.bConverterPacked = packed;
    // A multiple of 32 with at least 32 bytes to spare: 32 row bytes give 64, and 33 give 96.
    t.dec.nScratchStride = (t.nOutputRowBytes + 63) / 32 * 32;
    t.pWork[0] = std::calloc(static_cast<size_t>(t.dec.nScratchStride) * static_cast<size_t>(mh + 1), 1);
    if (!t.pWork[0]) return kErrNoMemory;
    // pScratch is only a view; the allocation itself is held in t.pWork[0].
    t.dec.pScratch = static_cast<uint8_t *>(t.pWork[0]);
    if (progressive) {
        status = CmpStartProgressive(t);
        if (status != kCmpOk) return status;
    }
    t.dec.bFirstRow = 1;
    t.dec.nPhase = 2;
    p = a;
    return kCmpOk;
}

// Delivers the next band that touches the crop and sets pRect to its left, top, right and bottom
// in image coordinates. Bands outside the crop are passed over inside the loop, so one call may
// decode several. Lossless and progressive streams go to their own functions.
int CmpDecodeNextRows(YorlCmpThreadData &t, uint8_t **ppRows, int32_t *pRect) {
    // Left 1 and right 0 make an empty rectangle. The caller gets it when the decoder is not
    // running, or when the image ends without another band to deliver.
    pRect[0] = 1;
    pRect[1] = 0;
    pRect[2] = 0;
    pRect[3] = 0;
    if (t.dec.nPhase != 2 && t.dec.nPhase != 3) return kCmpOk;
    if (t.params.uFlags & kFlagLossless) return CmpLosslessNextRows(t, ppRows, pRect);
    if (t.params.uFlags & kFlagProgressive) return CmpProgressiveNextRows(t, ppRows, pRect);
    CmpCodecParams &p = t.params;
    CmpPlan &pl = t.plan;
    const int32_t mh = t.nMcuH;
    const bool stepping = SteppingTiles(p);
    for (;;) {
        // tiles narrower than the image: the caller's rows hold a whole row
        // of tiles, each band lands at its place in them
        uint8_t **bandRows = p.nTileWidth < p.nWidth ? ppRows + pl.tile[1] % pl.nTileL : ppRows;
        // a tile that is a stream of its own holds its MCUs past the image's right edge
        const int32_t lastMcuCol =
            t.dec.nStreamWidth > 0 ? pl.tile[0] + t.dec.nStreamWidth - 1 : Min(pl.tile[2], p.nWidth - 1);
        // The part of this band that is both in the crop and in the image; it is empty when left
        // exceeds right or top exceeds bottom.
        const int32_t left = Max(pl.tile[0], p.nCropLeft), right = Min(Min(pl.tile[2], p.nCropRight), p.nWidth - 1);
        const int32_t top = Max(pl.tile[1], p.nCropTop), bottom = Min(Min(pl.tile[3], p.nCropBottom), p.nHeight - 1);
        p.bOutputReady = 1;
        p.bHold = 0;
        int status = kCmpOk;
        const bool inside = left <= right && top <= bottom && pl.tile[0] <= p.nCropRight;
        if (inside) {
            // the caller's rows start at the crop's left column; MCUs left of
            // the crop are decoded but not converted
            status = SequentialBand(t, bandRows, pl.tile[0], lastMcuCol, pl.tile[1]);
            if (status != kCmpOk) {
                // Phase 0 stops the decoder, so later calls return the empty rectangle instead of
                // reading on from a broken position.
                t.dec.nPhase = 0;
                return status;
            }
            pRect[0] = left;
            pRect[1] = top;
            pRect[2] = right;
            pRect[3] = bottom;
        } else if (pl.tile[1] <= p.nCropBottom) {
            // rows above the crop are still decoded to keep the stream in step
            uint8_t *rows[64];
            for (int y = 0; y < mh; ++y) rows[y] = t.dec.pScratch;
            status = SequentialBand(t, rows, pl.tile[0], lastMcuCol, pl.tile[1]);
            if (status != kCmpOk) {
                t.dec.nPhase = 0;
                return status;
            }
        }
        // the end of one strip's stream is not the end of the page
        const bool ended = (!stepping && (t.dec.bEndOfImage || t.dec.bNewScan)) ||
                           (pl.tile[3] >= p.nCropBottom && pl.tile[2] >= Min(p.nCropRight, p.nWidth - 1));
        // CmpNextTile moves the plan on by one band. A result of 1 means that a new tile was
        // entered, and 2 that no band is left; once the image has ended, the plan is not moved at
        // all.
        const int next = ended ? 2 : CmpNextTile(pl, p.nWidth, p.nHeight, mh);
        // Only separately coded tiles need the input moved; otherwise the next tile's data simply
        // follows in the stream.
        if (next == 1 && stepping) {
            status = StartTiffTile(t);
            if (status != kCmpOk) {
                t.dec.nPhase = 0;
                return status;
            }
        }
        // The last band is still returned by this call with its rectangle; the phase makes the
        // following call return an empty one.
        if (next == 2) t.dec.nPhase = 0;
        if (inside || next == 2) return kCmpOk;
    }
}

} // namespace yx::cmp
