// The reader of the TIFF-wrapped pages: the page's directory is read through
// the stream's byte reader (files and memory blocks alike), then the reader
// is positioned on the JPEG stream or the CMP page header of that page.
#include "tif_chain.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace yx::cmp {
namespace {

constexpr int32_t kAny = -1;
// Tiles and strips a page may have; their tables are sized from the file.
constexpr uint32_t kMaxTiles = 1u << 20;

// Reads at an absolute stream position; a stream that runs dry is a broken
// structure here.
int ReadAt(YorlCmpThreadData &t, uint32_t uPos, void *p, int32_t n) {
    if (uPos > 0x7FFFFFF0u) return kErrFormat;
    int s = CmpReaderSeek(t, static_cast<int32_t>(uPos), 0);
    if (s == kCmpOk) s = CmpReaderRead(t, p, n);
    return s == kErrDry ? kErrFormat : s;
}

// Rows of the known-tag table whose count a reader checks.
struct KnownTag {
    uint16_t uTag;
    int32_t nCount;
};
constexpr KnownTag kKnownTags[26] = {
    {254, 1}, {256, 1}, {257, 1}, {258, kAny}, {259, 1}, {262, 1}, {274, 1}, {277, 1}, {282, 1},
    {283, 1}, {284, 1}, {296, 1}, {297, 2}, {322, 1}, {323, 1}, {324, kAny}, {325, kAny}, {512, 1},
    {513, 1}, {514, 1}, {515, 1}, {517, 1}, {518, 1}, {519, kAny}, {520, kAny}, {521, kAny}};

int KnownRow(uint16_t tag) {
    if (tag == 273) tag = 324;
    if (tag == 279) tag = 325;
    for (int i = 0; i < 26; ++i)
        if (kKnownTags[i].uTag == tag) return i;
    return -1;
}

// An array of SHORT or LONG values at an entry.
int ReadArray(YorlCmpThreadData &t, const TifDirCursor &c, const TifEntry &e, uint32_t *pOut) {
    const uint32_t size = TifTypeSize(e.uType);
    if ((e.uType != 3 && e.uType != 4) || e.uCount == 0) return kErrFormat;
    const uint64_t bytes = static_cast<uint64_t>(e.uCount) * size;
    std::vector<uint8_t> b(static_cast<size_t>(bytes));
    if (bytes <= 4) std::memcpy(b.data(), e.aValue, static_cast<size_t>(bytes));
    else {
        const int s = ReadAt(t, TifGet32(c, e.aValue), b.data(), static_cast<int32_t>(bytes));
        if (s != kCmpOk) return s;
    }
    for (uint32_t i = 0; i < e.uCount; ++i)
        pOut[i] = size == 2 ? TifGet16(c, b.data() + 2 * i) : TifGet32(c, b.data() + 4 * i);
    return kCmpOk;
}

int ReadRational(YorlCmpThreadData &t, const TifDirCursor &c, const TifEntry &e, int32_t *pOut) {
    if (e.uType != 5) return kCmpOk;
    uint8_t b[8];
    const int s = ReadAt(t, TifGet32(c, e.aValue), b, 8);
    if (s != kCmpOk) return s;
    const uint32_t num = TifGet32(c, b), den = TifGet32(c, b + 4);
    if (den) *pOut = static_cast<int32_t>(num / den > 0x7FFFFFFF ? 0x7FFFFFFF : num / den);
    return kCmpOk;
}

// A tile size from the file: 0 and sizes beyond what the coder keeps mean one
// tile across the image.
int32_t TileSize(uint32_t v) { return v == 0 || v > 65535 ? 65535 : static_cast<int32_t>(v); }

} // namespace

int TifParseHeader(YorlCmpThreadData &t, CmpCodecParams &p) {
    uint8_t h[8];
    int s = ReadAt(t, 0, h, 8);
    if (s != kCmpOk) return s;
    TifDirCursor c;
    if (h[0] == 'I' && h[1] == 'I') c.cOrder = 'I';
    else if (h[0] == 'M' && h[1] == 'M') c.cOrder = 'M';
    else return kErrFormat;
    p.nByteOrder = c.cOrder == 'M' ? 0x4D4D : 0x4949;
    // walk to the page; a chain shorter than the page stops on its last page
    uint32_t dir = p.uIfdOffset ? p.uIfdOffset : TifGet32(c, h + 4);
    std::unordered_set<uint32_t> seen{dir};
    uint8_t b2[2], b4[4];
    if (dir <= 7) return kErrFormat;
    s = ReadAt(t, dir, b2, 2);
    if (s != kCmpOk) return s;
    uint16_t count = TifGet16(c, b2);
    const int32_t wanted = p.nPage < 1 ? 1 : p.nPage;
    int32_t reached = 1;
    while (reached < wanted) {
        s = ReadAt(t, dir + 2 + 12u * count, b4, 4);
        if (s != kCmpOk) return s;
        const uint32_t next = TifGet32(c, b4);
        if (next <= 7) break;
        if (!seen.insert(next).second || seen.size() > kTifMaxDirectories) return kErrFormat;
        s = ReadAt(t, next, b2, 2);
        if (s != kCmpOk) return s;
        dir = next;
        count = TifGet16(c, b2);
        ++reached;
    }
    p.nPage = reached;
    p.uIfdOffset = dir;

    std::vector<uint8_t> raw(12u * count);
    s = ReadAt(t, dir + 2, raw.data(), static_cast<int32_t>(raw.size()));
    if (s != kCmpOk) return s;
    int32_t expected[26];
    for (int i = 0; i < 26; ++i) expected[i] = kKnownTags[i].nCount;
    bool interchange = false, separateTables = false, haveJif = false;
    uint32_t jif = 0, photometric = 0;
    int32_t spp = 0;
    const TifEntry *offsets = nullptr, *counts = nullptr, *xres = nullptr, *yres = nullptr, *tables = nullptr;
    std::vector<TifEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
        TifEntry &e = entries[i];
        const uint8_t *r = raw.data() + 12 * i;
        e.uTag = TifGet16(c, r);
        e.uType = TifGet16(c, r + 2);
        e.uCount = TifGet32(c, r + 4);
        std::memcpy(e.aValue, r + 8, 4);
        const int row = KnownRow(e.uTag);
        if (row >= 0) {
            if (expected[row] == kAny) expected[row] = static_cast<int32_t>(e.uCount);
            else if (static_cast<uint32_t>(expected[row]) != e.uCount) return kErrFormat;
        }
        const uint32_t v = TifEntryValue(c, e);
        switch (e.uTag) {
        case 256: case 257:
            if (e.uType != 3 && e.uType != 4) return kErrFormat;
            if (v > 65535) return kErrImageSize;
            if (e.uTag == 256) p.nWidth = static_cast<int32_t>(v);
            else p.nHeight = p.nFullHeight = static_cast<int32_t>(v);
            break;
        case 259:
            if (v == 7) interchange = true;
            else if (v == 32865) p.uFlags |= kFlagTiffFirstTile;
            else if (v == 33000 || v == 34709) p.uFlags |= kFlagTiffCmp;
            else if (v != 6) return kErrFormat;
            break;
        case 262:
            photometric = v;
            switch (v) {
            case 0: case 1: p.nSamplingRow = 0; break;
            case 2: p.nSamplingRow = p.uFlags ? 1 : 6; break;
            case 5: p.nSamplingRow = 7; break;
            case 6: p.nSamplingRow = 1; break;
            case 8: case 10: p.nSamplingRow = 13; p.uFlags |= kFlagLab; break;
            default: return kErrFormat; // palettes, masks and the like hold no JPEG colours
            }
            break;
        case 273: case 324: offsets = &e; break;
        case 279: case 325: counts = &e; break;
        case 274: {
            static const int32_t kView[9] = {0, 0, 1, 3, 2, 5, 4, 7, 8};
            p.nViewPerspective = v <= 8 ? kView[v] : 0;
            break;
        }
        case 277:
            spp = static_cast<int32_t>(v);
            p.nColourKind = v == 1 ? 0 : v == 3 ? 2 : v == 4 ? 5 : -1;
            expected[3] = expected[23] = expected[24] = expected[25] = spp;
            break;
        case 278: p.nTileWidth = TileSize(static_cast<uint32_t>(p.nWidth)); p.nTileLength = TileSize(v); break;
        case 282: xres = &e; break;
        case 283: yres = &e; break;
        case 296: p.nDensityUnit = v == 1 ? 0 : v == 2 ? 1 : v == 3 ? 2 : -1; break;
        case 322: p.nTileWidth = TileSize(v); break;
        case 323:
            if (p.nTileWidth < p.nWidth && p.nTileLength < p.nHeight && v % 8 != 0) return kErrFormat;
            p.nTileLength = TileSize(v);
            break;
        case 330: p.uFlags |= kFlagSubIfds; break;
        case 347: tables = &e; break;
        case 512:
            if (v == 14) {
                p.uFlags |= kFlagLossless;
                interchange = true;
            } else if (v > 1) return kErrFormat;
            break;
        case 513: jif = v; haveJif = true; break;
        case 515: p.nRestartInterval = static_cast<int32_t>(v); break;
        case 519: case 520: case 521: separateTables = true; break;
        case 530:
            if (e.uType != 3 || e.uCount != 2) return kErrFormat;
            for (int k = 0; k < 2; ++k) {
                const uint32_t f = TifGet16(c, e.aValue + 2 * k);
                if (f != 1 && f != 2 && f != 4) return kErrFormat;
            }
            p.nHFactor[0] = TifGet16(c, e.aValue);
            p.nVFactor[0] = TifGet16(c, e.aValue + 2);
            for (int k = 1; k < 4; ++k) p.nHFactor[k] = p.nVFactor[k] = 1;
            break;
        case 531:
            if (e.uType != 3 || e.uCount != 1 || (v != 1 && v != 2)) return kErrFormat;
            break;
        case 532:
            if (!((e.uType == 4 && e.uCount == 12) || (e.uType == 5 && (e.uCount == 6 || e.uCount == 3))))
                return kErrFormat;
            break;
        default: break;
        }
    }
    (void)spp;
    if (xres) s = ReadRational(t, c, *xres, &p.nXDensity);
    if (s == kCmpOk && yres) s = ReadRational(t, c, *yres, &p.nYDensity);
    if (s != kCmpOk) return s;
    // the tile tables: the larger of the two counts is the tile count
    uint32_t tiles = 0;
    if (offsets) tiles = offsets->uCount;
    if (counts && counts->uCount > tiles) tiles = counts->uCount;
    if (tiles > kMaxTiles) return kErrFormat;
    if (tiles) {
        auto *off = static_cast<uint32_t *>(std::calloc(tiles, 4));
        auto *len = static_cast<uint32_t *>(std::calloc(tiles, 4));
        std::free(t.plan.pTileOffsets);
        std::free(t.plan.pTileCounts);
        t.plan.pTileOffsets = off; // released with the operation
        t.plan.pTileCounts = len;
        if (!off || !len) return kErrNoMemory;
        if (offsets) s = ReadArray(t, c, *offsets, off);
        if (s == kCmpOk && counts) s = ReadArray(t, c, *counts, len);
        if (s != kCmpOk) return s;
        p.pTileOffsets = off;
        p.pTileByteCounts = len;
        p.nTileCount = static_cast<int32_t>(tiles);
    }
    p.uFlags |= kFlagTileFollowsSize;
    // Strips and tiles each hold an entropy-coded segment of their own; the
    // decoder steps through those of sequential JPEG pages only.
    if (tiles > 1 && (!interchange || (p.uFlags & kFlagLossless))) return -15;
    if (tiles > 1) {
        const int64_t tw = p.nTileWidth < p.nWidth ? p.nTileWidth : p.nWidth;
        const int64_t tl = p.nTileLength < p.nHeight ? p.nTileLength : p.nHeight;
        if (tw <= 0 || tl <= 0 || (p.nWidth + tw - 1) / tw * ((p.nHeight + tl - 1) / tl) > tiles) return kErrFormat;
    }
    // Compression 7 as libtiff writes it: the tables in JPEGTables, each
    // strip or tile a stream of its own that leaves them out.
    const bool abbreviated = interchange && !(p.uFlags & kFlagLossless) && tables && tables->uCount >= 4;

    const int32_t page = p.nPage;
    if (p.uFlags & kFlagTiffCmp) {
        if (!tiles) return kErrFormat;
        s = CmpReaderSeek(t, static_cast<int32_t>(p.pTileOffsets[0] & 0x7FFFFFFF), 0);
        if (s == kCmpOk) s = CmpReadPageHeader(t, p);
    } else if (p.uFlags & kFlagTiffFirstTile) {
        if (!tiles) return kErrFormat;
        s = CmpReaderSeek(t, static_cast<int32_t>(p.pTileOffsets[0] & 0x7FFFFFFF), 0);
        if (s == kCmpOk) s = CmpReadJpegHeader(t, p);
    } else if (interchange || !separateTables) {
        uint32_t at = 0xFFFFFFFFu;
        if (haveJif && jif) at = jif;
        if (tiles && p.pTileOffsets[0] < at) at = p.pTileOffsets[0];
        if (abbreviated) at = tiles ? p.pTileOffsets[0] : 0xFFFFFFFFu;
        if (at == 0xFFFFFFFFu || at > 0x7FFFFFFF) return kErrFormat;
        // the first strip starts with a stream of its own (else it continues
        // the header at JPEGInterchangeFormat)
        const bool ownStreams = tiles && at == p.pTileOffsets[0];
        const int32_t width = p.nWidth, height = p.nHeight;
        if (abbreviated) {
            const uint32_t from = TifGet32(c, tables->aValue);
            if (from > 0x7FFFFFFF) return kErrFormat;
            s = CmpReaderSeek(t, static_cast<int32_t>(from), 0);
            if (s == kCmpOk) s = CmpReadJpegHeader(t, p);
            t.marker.nTablesGiven = t.marker.nTableSegments;
        }
        if (s == kCmpOk) s = CmpReaderSeek(t, static_cast<int32_t>(at), 0);
        if (s == kCmpOk) s = CmpReadJpegHeader(t, p);
        t.marker.nTablesGiven = 0;
        if (s == kCmpOk) {
            const int n = t.marker.nFrameComponents;
            if (n == 1 || n == 3 || n == 4) p.nSamplingRow = n == 1 ? 0 : n == 3 ? 1 : 7;
            // RGB pages carry their samples untransformed
            if (n == 3 && photometric == 2 && interchange && !(p.uFlags & kFlagLossless)) p.uFlags |= kFlagRgb;
        }
        if (s == kCmpOk && tiles > 1 && (p.uFlags & kFlagProgressive)) s = -15;
        if (s == kCmpOk && ownStreams && width > 0 && height > 0) {
            // each strip's frame gives the strip's size (a tile's may reach
            // past the image); the page's is the directory's
            const int32_t tw = p.nTileWidth < width ? p.nTileWidth : width;
            if (tiles > 1 && (p.nWidth != tw || t.marker.nScanComponents != t.marker.nFrameComponents))
                s = kErrFormat;
            if (tiles > 1 || (p.nWidth >= width && p.nHeight >= height)) {
                t.dec.nStreamWidth = p.nWidth;
                p.nWidth = width;
                p.nHeight = p.nFullHeight = height;
            }
        }
    } else {
        // tables in JPEGQTables, JPEGDCTables and JPEGACTables without a
        // stream of markers: not read
        return -15;
    }
    if (s == kErrDry) s = kErrFormat;
    p.nPage = page; // the stream headers set page 1; the page is the TIFF one
    return s;
}

int CmpReadPageHeader(YorlCmpThreadData &t, CmpCodecParams &p) {
    uint8_t h[14];
    int s = CmpReaderRead(t, h, 14);
    if (s != kCmpOk) return s;
    const uint32_t size = h[0] | h[1] << 8 | h[2] << 16 | static_cast<uint32_t>(h[3]) << 24;
    if (size < 14 || size > 0x10000) return kErrFormat;
    if (size > 14) {
        s = CmpReaderSkip(t, static_cast<int32_t>(size - 14));
        if (s != kCmpOk) return s;
    }
    int row;
    s = CmpColourByteRow(h[5], &row);
    if (s != kCmpOk) return s;
    p.nQuality = h[8] | h[9] << 8;
    s = CmpSetStreamLayout(t, p, row);
    if (s != kCmpOk) return s;
    p.nStreamKind = kKindCmpTiff;
    // the coder reads every component in one scan unless a table section says otherwise
    t.marker.nScanComponents = p.nComponents;
    for (int i = 0; i < 4; ++i) t.marker.aScanIndex[i] = i;
    if (h[4] & 0x10) {
        s = CmpReadHeaderStamp(t, p);
        if (s != kCmpOk) return s;
    }
    p.bLineHalved = (h[5] & 0x80) ? 1 : 0;
    p.nFullHeight = p.nHeight;
    if (p.bLineHalved) p.nHeight = (p.nHeight + 1) / 2;
    const int32_t here = CmpReaderPosition(t);
    int32_t end = -1;
    if (p.nTileCount > 0 && p.pTileOffsets && p.pTileByteCounts) {
        const int64_t e = static_cast<int64_t>(p.pTileOffsets[0]) + p.pTileByteCounts[0];
        if (e > here && e <= INT32_MAX) end = static_cast<int32_t>(e);
    }
    CmpSetScrambleRange(t, here, end < 0 ? -1 : end - here);
    if (h[6] & 0x04) p.uFlags |= kFlagProgressive;
    if (h[6] & 0x08) {
        p.uFlags |= kFlagTableSection;
        s = CmpReadTableSection(t, p);
        if (s != kCmpOk) return s;
    }
    p.nPage = 1;
    return kCmpOk;
}

} // namespace yx::cmp
