// The CMP stream header: the 24-byte file header with its extension, the
// default tables scaled by the stored quality, and the scrambled byte range.
#include "cmp_internal.h"

#include <cstdlib>
#include <cstring>

namespace yx::cmp {

void CmpUnscramble(const YorlCmpThreadData &t, uint8_t *p, int32_t nStreamOffset, int32_t n) {
    if (t.nScrambleStart < 0 || n <= 0) return;
    int64_t from = t.nScrambleStart - static_cast<int64_t>(nStreamOffset);
    int64_t to = t.nScrambleLength < 0 ? n : from + t.nScrambleLength;
    if (from < 0) from = 0;
    if (to > n) to = n;
    for (int64_t i = from; i < to; ++i) p[i] ^= kCmpScrambleMask;
}

void CmpSetScrambleRange(YorlCmpThreadData &t, int32_t nStart, int32_t nLength) {
    const bool wasSet = t.nScrambleStart >= 0;
    t.nScrambleStart = nStart;
    t.nScrambleLength = nLength;
    // bytes already buffered were read before the range existed
    if (!wasSet && nStart >= 0 && t.reader.pBlock)
        CmpUnscramble(t, t.reader.pBlock, t.reader.nBlockOffset, t.reader.nInBlock);
}

int CmpScaleQuant(const uint8_t *pBase, int nQuality, int32_t *pOut) {
    if (nQuality < 1 || nQuality > 255) return kErrStoredQuality;
    for (int i = 0; i < 64; ++i) {
        int32_t v = nQuality * pBase[kZigZag[i]] / 50;
        if (v < 3) v = 2;
        if (v >= 32767) v = 32767;
        pOut[i] = v;
    }
    return kCmpOk;
}

// Sampling row, colour kind and components of a colour byte; -9 for others.
int CmpColourByteRow(uint8_t c, int *pRow) {
    switch (c & 0x70) {
    case 0x00: *pRow = 1; return kCmpOk;
    case 0x10: *pRow = 3; return kCmpOk;
    case 0x20: *pRow = 2; return kCmpOk;
    case 0x60: *pRow = 0; return kCmpOk;
    default: return kErrFormat;
    }
}

// Sampling, pixel description and the default tables scaled by the
// quality already in the params: what a colour byte's row selects.
int CmpSetStreamLayout(YorlCmpThreadData &t, CmpCodecParams &p, int row) {
    int status;
    const int kind = row == 0 ? 0 : 2;
    p.nSamplingRow = row;
    p.nColourKind = kind;
    p.nComponents = kColourKinds[kind].nComponents;
    for (int i = 0; i < 4; ++i) {
        p.nHFactor[i] = t.sampling[row].h[i];
        p.nVFactor[i] = t.sampling[row].v[i];
    }
    std::memcpy(p.nPixelDesc, kColourKinds[kind].desc, sizeof(p.nPixelDesc));
    p.nStreamKind = kKindCmp;
    p.nBitsPerSample = 8;

    const CmpDefaultSet &set = CmpDefaultTables(row);
    t.nDefaultRow = row;
    for (int i = 0; i < set.nComponents && i < 4; ++i) {
        if (i < 3 && set.quant[i]) {
            status = CmpScaleQuant(set.quant[i], p.nQuality, t.aCmpQuant[i]);
            if (status != kCmpOk) return status;
            p.pQuant[i] = t.aCmpQuant[i];
        }
        p.pDcTable[i] = const_cast<uint8_t *>(set.dc[i]);
        p.pAcTable[i] = const_cast<uint8_t *>(set.ac[i]);
    }
    for (int i = 0; i < set.nComponents && i < 4; ++i) {
        t.marker.aQuantSel[i] = i;
        t.marker.aId[i] = i + 1;
    }
    t.marker.nFrameComponents = p.nComponents;
    t.marker.nPrecision = 8;
    return kCmpOk;
}

// The postage stamp behind a stream or page header: handed to the caller's
// segment procedure as segment 224 when there is one, skipped otherwise.
int CmpReadHeaderStamp(YorlCmpThreadData &t, CmpCodecParams &p) {
    uint8_t s[3];
    int status = CmpReaderRead(t, s, 3);
    if (status != kCmpOk) return status;
    const int32_t len = s[1] * (s[2] / 8 * s[0]) + (s[2] == 8 ? 768 : 0) + 3;
    p.uFlags |= kFlagStamp;
    if (!p.pfnSegment) return CmpReaderSkip(t, len - 3);
    auto *blk = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(len)));
    if (!blk) return kErrNoMemory;
    std::memcpy(blk, s, 3);
    status = CmpReaderRead(t, blk + 3, len - 3);
    uint8_t *d = blk;
    if (status == kCmpOk) status = p.pfnSegment(224, len, &d);
    std::free(blk);
    return status;
}

int CmpReadFileHeader(YorlCmpThreadData &t, CmpCodecParams &p) {
    uint8_t h[24], e[22] = {};
    int status = CmpReaderRead(t, h, 24);
    if (status != kCmpOk) return status;
    const bool ext = std::memcmp(h, "Yorl", 4) == 0;
    if (!ext && std::memcmp(h, "YORL", 4) != 0) return kErrFormat;
    if (ext) {
        status = CmpReaderRead(t, e, 22);
        if (status != kCmpOk) return status;
    }
    int row;
    if (CmpColourByteRow(h[6], &row) != kCmpOk || h[20] == 1) return kErrFormat;
    p.nWidth = h[16] | h[17] << 8;
    const int32_t height = h[18] | h[19] << 8;
    p.nQuality = h[22] | h[23] << 8;
    status = CmpSetStreamLayout(t, p, row);
    if (status != kCmpOk) return status;

    if (h[5] & 0x10) {
        status = CmpReadHeaderStamp(t, p);
        if (status != kCmpOk) return status;
    }
    if (h[5] & 0x01) {
        status = CmpReaderSkip(t, 768);
        if (status != kCmpOk) return status;
    }
    p.nViewPerspective = (h[21] & 0x20) ? 0 : 2;
    p.bLineHalved = (h[6] & 0x80) ? 1 : 0;
    if (p.bLineHalved && ext) {
        p.nFullHeight = height;
        p.nHeight = (height + 1) / 2;
    } else if (p.bLineHalved) {
        p.nHeight = height;
        p.nFullHeight = 2 * height;
    } else {
        p.nHeight = p.nFullHeight = height;
    }
    CmpSetScrambleRange(t, ext ? static_cast<int32_t>(e[10] | e[11] << 8 | e[12] << 16 | static_cast<uint32_t>(e[13]) << 24)
                               : CmpReaderPosition(t),
                        -1);
    if (ext) {
        if (e[0] & 0x04) p.uFlags |= kFlagProgressive;
        p.uFlags |= kFlagTableSection;
        if (e[0] & 0x08) {
            status = CmpReadTableSection(t, p);
            if (status != kCmpOk) return status;
        }
    }
    const int32_t xd = h[7] | h[8] << 8, yd = h[9] | h[10] << 8;
    if (xd && yd) {
        p.nDensityUnit = 1;
        p.nXDensity = xd;
        p.nYDensity = yd;
    }
    p.nPage = 1;
    return kCmpOk;
}


// A raw frame: a 4-byte length (form 0x10) or the 8-byte header (form 0x20)
// and the entropy-coded data; size and, for form 0x10, colour and quality
// come from the caller's 20-byte description.
int CmpReadRawHeader(YorlCmpThreadData &t, CmpCodecParams &p) {
    const uint8_t *d = p.pRawDescription;
    auto le32 = [](const uint8_t *q) {
        return static_cast<int32_t>(q[0] | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24);
    };
    if (!d || le32(d) < 20) return kErrFormat;
    const int32_t width = le32(d + 4), height = le32(d + 8);
    const uint8_t form = d[19];
    if (form > 0x20) return kErrFormat;
    // sizes the stream itself would never carry
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return kErrFormat;
    uint8_t h[8] = {};
    const int32_t headerSize = form == 0x20 ? 8 : 4;
    int status = CmpReaderRead(t, h, headerSize);
    if (status != kCmpOk) return status;
    const int32_t length = le32(h);
    if (length < headerSize) return kErrFormat;
    // the whole frame must lie in the caller's memory
    if (t.pSourceBlock) {
        if (length > t.nSourceSize) return kErrDry;
        t.nSourceSize = length;
    }
    uint8_t field = 0, colour = d[18];
    p.nQuality = d[16] | d[17] << 8;
    if (form == 0x20) {
        field = h[4];
        colour = h[5];
        p.nQuality = h[6] | h[7] << 8;
        p.uFlags |= kFlagRawForm20;
    }
    int row;
    if (CmpColourByteRow(colour, &row) != kCmpOk) return kErrFormat;
    if (field & 0x02) p.uFlags |= kFlagField1;
    if (field & 0x04) p.uFlags |= kFlagField2;
    p.uFlags |= kFlagMotion;
    p.nFieldSize = p.nFieldSizeLessPadding = length;
    status = CmpSetStreamLayout(t, p, row);
    if (status != kCmpOk) return status;
    p.nWidth = width;
    p.bLineHalved = (colour & 0x80) ? 1 : 0;
    p.nFullHeight = height;
    if (!p.bLineHalved) p.nHeight = height;
    else p.nHeight = (field & 0x04) && !(field & 0x02) ? height / 2 : (height + 1) / 2;
    CmpSetScrambleRange(t, form == 0x10 ? 4 : 8, length - 4);
    return kCmpOk;
}

} // namespace yx::cmp
