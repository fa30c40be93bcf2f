// TIFF file structure: header, walking the directory chain, and reading one
// directory into the page record. Every count and offset from the file is
// checked against the file before anything is read or sized from it.
#include "tif_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::tif {

// The sum is made in 64 bits: position 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and pass the
// test.
bool ReadAt(const TiffFileCursor &c, uint32_t uPos, void *p, uint32_t n) {
    if (static_cast<uint64_t>(uPos) + n > c.uFileSize) return false;
    return flt::ReadAt(c.hFile, uPos, p, n) == YX_OK;
}

// Fills the cursor for the first directory, or for the one at uIfd when the caller gives an offset
// above 7; smaller values cannot be directories, as the header takes bytes 0 to 7. On success the
// file stands at the first entry.
int ReadHeader(TiffFileCursor &c, uint32_t uIfd) {
    // A negative end is refused, so uFileSize is at most 0x7FFFFFFF. Any offset that passes a size
    // check therefore also fits the int32_t seek positions used below.
    const int32_t end = Y_RedirectedSeek(c.hFile, 0, 2);
    if (end < 0) return YX_ERR_FORMAT;
    c.uFileSize = static_cast<uint32_t>(end);
    uint8_t h[8];
    if (Y_RedirectedSeek(c.hFile, 0, 0) != 0 || Y_RedirectedRead(c.hFile, h, 8) != 8) return YX_ERR_FORMAT;
    // The byte order is stored before the cursor decodes its first number, the magic.
    if (h[0] == 'I' && h[1] == 'I') c.cOrder = 'I';
    else if (h[0] == 'M' && h[1] == 'M') c.cOrder = 'M';
    else return YX_ERR_FORMAT;
    c.uMagic = c.U16(h + 2);
    if (c.uMagic != 42 && c.uMagic != 12622) return YX_ERR_FORMAT;
    if (uIfd > 7) {
        c.uIfd = uIfd;
        // nPointerPos is where the file stores the offset of the current directory: 4 for the
        // header's field, and 0 here because the caller supplied the offset.
        c.nPointerPos = 0;
    } else {
        c.uIfd = c.U32(h + 4);
        c.nPointerPos = 4;
    }
    if (c.uIfd < 8) return YX_ERR_FORMAT;
    uint8_t n[2];
    if (!ReadAt(c, c.uIfd, n, 2)) return YX_ERR_FORMAT;
    c.nEntries = c.U16(n);
    if (c.nEntries > kMaxEntries) return YX_ERR_FORMAT;
    // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link to the next one. With 10
    // entries at offset 8 the file must hold at least 134 bytes.
    if (static_cast<uint64_t>(c.uIfd) + 2 + 12ull * c.nEntries + 4 > c.uFileSize) return YX_ERR_FORMAT;
    if (Y_RedirectedSeek(c.hFile, static_cast<int32_t>(c.uIfd + 2), 0) != static_cast<int32_t>(c.uIfd + 2))
        return YX_ERR_FORMAT;
    // The starting directory counts as visited, so a chain that leads back to it is caught by
    // Enter.
    c.visited.assign(1, c.uIfd);
    return YX_OK;
}

namespace {

// The next directory after the current one: its offset (0 at the end of the
// chain), or a negative status.
int64_t NextIfd(TiffFileCursor &c) {
    // The link follows the last entry. It is returned in 64 bits so that a large unsigned offset
    // cannot be mistaken for a negative status.
    const uint64_t at = uint64_t{c.uIfd} + 2 + 12ull * c.nEntries;
    uint8_t b[4];
    if (at + 4 > c.uFileSize) return YX_ERR_READ;
    if (flt::ReadAt(c.hFile, static_cast<int64_t>(at), b, 4) != YX_OK) return YX_ERR_READ;
    return c.U32(b);
}

// Makes the directory at uNext the current one: 1, -7, or -9 for a loop or
// a directory that does not fit in the file.
int Enter(TiffFileCursor &c, uint32_t uNext) {
    // Every check comes before the first change to c, so after a failure the cursor still
    // describes the previous directory.
    if (std::find(c.visited.begin(), c.visited.end(), uNext) != c.visited.end()) return YX_ERR_FORMAT;
    uint8_t n[2];
    if (!ReadAt(c, uNext, n, 2)) return YX_ERR_READ;
    const int entries = c.U16(n);
    if (entries > kMaxEntries || static_cast<uint64_t>(uNext) + 2 + 12ull * entries + 4 > c.uFileSize)
        return YX_ERR_FORMAT;
    // This has to be computed before uIfd and nEntries change, because it is the position of the
    // link in the directory being left.
    c.nPointerPos = int64_t{c.uIfd} + 2 + 12ll * c.nEntries;
    c.uIfd = uNext;
    c.nEntries = entries;
    c.visited.push_back(uNext);
    return YX_OK;
}

} // namespace

// Walks from the cursor's current directory, which counts as page 1. On return nPage is the page
// actually reached and nPos its first entry. A chain that ends early is not an error: asking for
// page 5 of 3 gives nPage 3 and YX_OK, so the caller has to compare.
int WalkToPage(TiffFileCursor &c, int &nPage, int64_t &nPos) {
    const int wanted = std::min(nPage, kMaxPages);
    nPage = 1;
    nPos = int64_t{c.uIfd} + 2;
    int status = YX_OK;
    while (nPage < wanted) {
        const int64_t next = NextIfd(c);
        if (next < 0) {
            status = static_cast<int>(next);
            break;
        }
        // 0 ends the chain, and an offset inside the 8-byte header is treated the same way.
        if (next < 8) break;
        status = Enter(c, static_cast<uint32_t>(next));
        if (status != YX_OK) break;
        ++nPage;
        nPos = int64_t{c.uIfd} + 2;
    }
    // The file is positioned even after a failed step, on the last good page; a seek error is
    // reported only if no earlier status would be lost.
    if (Y_RedirectedSeek(c.hFile, static_cast<int32_t>(nPos), 0) != nPos && status == YX_OK) status = YX_ERR_SEEK;
    return status;
}

// Counts from the current directory on a copy, so c keeps its directory and its visited list; the
// file handle is shared. A broken link or a loop just ends the count, which is at least 1.
int CountPages(TiffFileCursor &c) {
    TiffFileCursor walk = c;
    int pages = 1;
    while (pages < kMaxPages) {
        const int64_t next = NextIfd(walk);
        if (next < 8) break;
        if (Enter(walk, static_cast<uint32_t>(next)) != YX_OK) break;
        ++pages;
    }
    return pages;
}

namespace {

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    // The value field exactly as it stands in the file: either the values themselves or the offset
    // to them, depending on type and count, so it is decoded only when used.
    uint8_t raw[4];
};

// The first value of an entry, widened (SSHORT with its sign).
uint32_t Value(const TiffFileCursor &c, const Entry &e) {
    switch (e.type) {
    case kByte: case kSByte: case kUndefined: case kAscii: return e.raw[0];
    // A SHORT occupies the first two bytes of the field in either byte order. In an 'M' file 00 01
    // 00 00 is 1, but read as a LONG it would be 65536.
    case kShort: return c.U16(e.raw);
    case kSShort: return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(c.U16(e.raw))));
    default: return c.U32(e.raw);
    }
}
uint32_t Offset(const TiffFileCursor &c, const Entry &e) { return c.U32(e.raw); }

// count values of nSize bytes (1, 2 or 4), from the value field when they fit
// there, else from the value offset; false when they lie outside the file.
bool ReadValues(const TiffFileCursor &c, const Entry &e, int nSize, std::vector<uint32_t> &out) {
    const uint64_t bytes = uint64_t{e.count} * nSize;
    // Bounds the allocations below by the file size, whatever count the entry claims.
    if (bytes > c.uFileSize) return false;
    std::vector<uint8_t> buf;
    const uint8_t *p = e.raw;
    // Two SHORTs fit in the field, three need 6 bytes and sit at the offset. A count of 0 succeeds
    // with an empty result.
    if (bytes > 4) {
        buf.resize(static_cast<size_t>(bytes));
        if (!ReadAt(c, Offset(c, e), buf.data(), static_cast<uint32_t>(bytes))) return false;
        p = buf.data();
    }
    out.resize(e.count);
    for (uint32_t i = 0; i < e.count; ++i) {
        const uint8_t *q = p + static_cast<size_t>(i) * nSize;
        out[i] = nSize == 1 ? q[0] : nSize == 2 ? c.U16(q) : c.U32(q);
    }
    return true;
}

int OrientationToPerspective(int o) {
    static const int map[9] = {TOP_LEFT, TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT,
                               LEFT_TOP, RIGHT_TOP, RIGHT_BOTTOM, LEFT_BOTTOM};
    // o must be within 0..8; SetOrientation guarantees 1..8 before calling.
    return map[o];
}

void SetOrientation(TiffPageInfo &pg, int64_t v) {
    // values outside 1..8 are unknown: the default, not the nearest
    const int o = v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    pg.nOrientation = o;
    pg.nViewPerspective = OrientationToPerspective(o);
}

// Strip or tile offsets and byte counts: false when they cannot be read.
bool ReadStripArray(const TiffFileCursor &c, const Entry &e, std::vector<uint32_t> &out, int32_t &nCount) {
    // Any type other than SHORT is read as 4-byte values. Offsets and byte counts both write the
    // same nCount, so the later entry wins until ReadDirectory reconciles the two arrays.
    const int size = e.type == kShort ? 2 : 4;
    if (!ReadValues(c, e, size, out)) return false;
    nCount = static_cast<int32_t>(e.count);
    return true;
}

// A RATIONAL at the value offset as a whole number; false for a short read.
bool ReadRational(const TiffFileCursor &c, const Entry &e, uint32_t &num, uint32_t &den) {
    uint8_t b[8];
    // The division and the test for a zero denominator are left to the caller.
    if (!ReadAt(c, Offset(c, e), b, 8)) return false;
    num = c.U32(b);
    den = c.U32(b + 4);
    return true;
}

// Applies entries to pg one at a time in file order. Several handlers build on earlier ones, which
// works because TIFF sorts entries by ascending tag. A status other than YX_OK makes ReadDirectory
// discard the whole page, so a handler that wants to ignore a bad entry returns YX_OK.
struct DirReader {
    TiffFileCursor &c;
    TiffPageInfo &pg;
    DirMode mode;
    // Kept until all entries are read, because the unit (296) follows the resolutions (282, 283)
    // it applies to.
    int resUnit = 2;

    bool Loading() const { return mode == DirMode::kLoad; }

    int BitsPerSample(const Entry &e) {
        if (e.count > 8) return 0;
        pg.nSampleSizes = static_cast<int32_t>(e.count);
        if (e.count <= 1) {
            pg.nSumBits = pg.nSampleBits[0] = static_cast<int32_t>(Value(c, e));
            // A size of 0 is taken as 8 bits, here and in the loop below.
            if (pg.nSampleBits[0] == 0) pg.nSumBits = pg.nSampleBits[0] = 8;
            return YX_OK;
        }
        std::vector<uint32_t> v;
        if (!ReadValues(c, e, e.type == kShort ? 2 : (e.type == kByte ? 1 : 4), v)) return 0;
        int sum = 0;
        for (uint32_t i = 0; i < e.count; ++i) {
            int b = static_cast<int>(std::min<uint32_t>(v[i], 64));
            if (b == 0) b = 8;
            pg.nSampleBits[i] = b;
            sum += b;
        }
        // Three 5-bit samples add up to 15 but are counted as a 16-bit pixel.
        if (sum == 15) sum = 16;
        pg.nSumBits = sum;
        return YX_OK;
    }

    int SamplesPerPixel(const Entry &e) {
        const uint32_t n = Value(c, e);
        if (n > 8) return 0;
        pg.nSamplesPerPixel = static_cast<int32_t>(n);
        // a single size stands for every sample
        if (pg.nSampleSizes < pg.nSamplesPerPixel && pg.nSampleBits[0] <= 16) {
            // Without a bits entry so far, the total already in pg serves as the size of the first
            // sample. The loop then repeats it: one size of 8 with 3 samples raises nSumBits from
            // 8 to 24.
            if (pg.nSampleSizes == 0) {
                pg.nSampleBits[0] = pg.nSumBits;
                pg.nSampleSizes = 1;
            }
            for (int i = pg.nSampleSizes; i < pg.nSamplesPerPixel; ++i) {
                pg.nSampleBits[i] = pg.nSampleBits[0];
                pg.nSumBits += pg.nSampleBits[0];
            }
            pg.nSampleSizes = pg.nSamplesPerPixel;
        }
        return YX_OK;
    }

    int ColorMap(const Entry &e) {
        uint32_t off = Offset(c, e), count = e.count;
        // For a SHORT map only the low 16 bits of the count are used, so 0x10300 becomes 768. A
        // map that fails the next test is ignored, and the page stays marked as having none.
        if (e.type == kShort && count > 2) count &= 0xFFFF;
        // the map must lie in the file and hold at most 3 x 65536 values
        if (count > 3u * 65536 || uint64_t{off} + 2ull * count > c.uFileSize) return YX_OK;
        pg.uColorMapOffset = off;
        pg.nColorMapCount = static_cast<int32_t>(count);
        // 768 values make 256 colours. Fewer than 3 values make none, so the count is cleared and
        // kPageNoColorMap stays set.
        pg.nColorCount = pg.nColorMapCount / 3;
        if (pg.nColorCount == 0) pg.nColorMapCount = 0;
        else pg.uFlags &= ~kPageNoColorMap;
        return YX_OK;
    }

    int SubIfds(const Entry &e) {
        pg.uFlags |= kPageSubIfd;
        if ((e.count != 1 && e.count != 2) || e.type == kShort) return -12;
        const uint32_t v = Offset(c, e);
        // Two LONGs need 8 bytes and are stored at the offset; the other accepted forms are taken
        // from the value field itself. With a single value, slot 0 is set to 0xFFFFFFFF and the
        // value goes into slot 1.
        if (e.type == kLong && e.count == 2) {
            uint8_t b[8];
            if (!ReadAt(c, v, b, 8)) return 0;
            pg.uSubIfd[0] = c.U32(b);
            pg.uSubIfd[1] = c.U32(b + 4);
        } else if (e.type == kLong) {
            pg.uSubIfd[0] = 0xFFFFFFFFu;
            pg.uSubIfd[1] = v;
        } else if (e.count == 1) {
            pg.uSubIfd[0] = 0xFFFFFFFFu;
            pg.uSubIfd[1] = v & 0xFFFF;
        } else {
            pg.uSubIfd[0] = v & 0xFFFF;
            pg.uSubIfd[1] = v >> 16;
        }
        std::memset(pg.PrivateBlock, 0, sizeof(pg.PrivateBlock));
        flt::PutLe32(pg.PrivateBlock + 12, 0x00100000);
        flt::PutLe32(pg.PrivateBlock + 28, 0x00100000);
        return YX_OK;
    }

    // Stores the luma weights as integers over a common unit. An unusable entry does not fail the
    // page: a wrong shape or a zero denominator leaves pg as it is, and inconsistent weights
    // select 299, 587, 114 over 1000.
    int Coefficients(const Entry &e) {
        if (e.count != 3 || e.type != kRational) return YX_OK;
        uint8_t b[24];
        if (!ReadAt(c, Offset(c, e), b, 24)) return 0;
        uint32_t n[3], d[3];
        for (int i = 0; i < 3; ++i) {
            n[i] = c.U32(b + 8 * i);
            d[i] = c.U32(b + 8 * i + 4);
            if (d[i] == 0) return YX_OK;
        }
        int64_t k[3], unit;
        // Equal denominators keep the numerators exact. Otherwise the weights are rounded to
        // thousandths, and rounding can break the sum: 1/3, 2/6, 3/9 become 333 each, 999 in
        // total, and the defaults are used.
        if (d[0] == d[1] && d[1] == d[2]) {
            for (int i = 0; i < 3; ++i) k[i] = n[i];
            unit = d[0];
        } else {
            for (int i = 0; i < 3; ++i) k[i] = static_cast<int64_t>(static_cast<double>(n[i]) / d[i] * 1000 + 0.5);
            unit = 1000;
        }
        // green carries the division of the conversion: it must be above 0
        if (k[0] + k[1] + k[2] != unit || k[1] <= 0 || unit > 0x7FFF || k[0] < 0 || k[2] < 0) {
            pg.nKr = 299, pg.nKg = 587, pg.nKb = 114, pg.nKUnit = 1000;
            return YX_OK;
        }
        pg.nKr = static_cast<int32_t>(k[0]);
        pg.nKg = static_cast<int32_t>(k[1]);
        pg.nKb = static_cast<int32_t>(k[2]);
        pg.nKUnit = static_cast<int32_t>(unit);
        return YX_OK;
    }

    // Reads a black and white pair for each of the three components, dropping fractions. Unlike
    // Coefficients it fails the page on bad values; what it accepts has black below white, so the
    // ranges BuildYcc divides by are positive.
    int ReferenceBlackWhite(const Entry &e) {
        if (e.count != 6 || e.type != kRational) return YX_OK;
        uint8_t b[48];
        if (!ReadAt(c, Offset(c, e), b, 48)) return 0;
        for (int k = 0; k < 3; ++k) {
            uint32_t v[2];
            for (int j = 0; j < 2; ++j) {
                const uint32_t num = c.U32(b + 16 * k + 8 * j), den = c.U32(b + 16 * k + 8 * j + 4);
                if (den == 0) return 0;
                v[j] = num / den;
            }
            if (v[0] >= v[1] || v[1] > 255) return 0;
            pg.nRefBW[2 * k] = static_cast<int32_t>(v[0]);
            pg.nRefBW[2 * k + 1] = static_cast<int32_t>(v[1]);
        }
        return YX_OK;
    }

    // A single value is an ordinary compression code. Several values are one code per tile: the
    // page is then set to kGroup4, and the list is kept, when loading, for TileOrder.
    int TileCompression(const Entry &e) {
        if (e.count == 1) {
            pg.nCompression = static_cast<int32_t>(Value(c, e));
            return YX_OK;
        }
        pg.nCompression = kGroup4;
        if (!Loading()) return YX_OK;
        if (e.count > 65535) return 0;
        std::vector<uint32_t> v;
        if (!ReadValues(c, e, 2, v)) return 0;
        pg.tileCompression.assign(v.begin(), v.end());
        return YX_OK;
    }

    // Rearranges the tile arrays so that position k describes the tile named by idx[k]: with idx
    // 2, 0, 1, offsets 100, 200, 300 become 300, 100, 200. Offsets, counts and the per-tile codes
    // must already have been read.
    int TileOrder(const Entry &e) {
        if (e.count < 2) return YX_OK;
        if (e.count != pg.tileCompression.size()) return 0;
        std::vector<uint32_t> idx;
        if (!ReadValues(c, e, 2, idx)) return 0;
        // The new order is built in separate arrays, since moving values in place would overwrite
        // ones still to be fetched.
        std::vector<uint32_t> offs(idx.size()), counts(idx.size());
        for (size_t k = 0; k < idx.size(); ++k) {
            if (idx[k] >= idx.size() || idx[k] >= pg.offsets.size() || idx[k] >= pg.counts.size()) return 0;
            offs[k] = pg.offsets[idx[k]];
            counts[k] = pg.counts[idx[k]];
        }
        std::vector<uint8_t> raw(idx.size());
        // Compression code 1 means uncompressed in TIFF. Only that distinction is kept, in the new
        // order, and the code list is then dropped.
        for (size_t k = 0; k < idx.size(); ++k) raw[k] = pg.tileCompression[idx[k]] == 1 ? 1 : 0;
        pg.tileRaw = std::move(raw);
        pg.tileCompression.clear();
        pg.offsets = std::move(offs);
        pg.counts = std::move(counts);
        pg.nStripCount = static_cast<int32_t>(pg.offsets.size());
        return YX_OK;
    }

    // The first switch serves both modes. Tags in the second are applied only when loading.
    int Handle(const Entry &e) {
        switch (e.tag) {
        case 256:
            pg.nWidth = static_cast<int32_t>(Value(c, e));
            // A page without tiles is treated as one tile across; tag 322 comes later and replaces
            // this width.
            if (!pg.bTiled) pg.nTileWidth = pg.nWidth;
            return YX_OK;
        case 257: pg.nHeight = static_cast<int32_t>(Value(c, e)); return YX_OK;
        case 258: return BitsPerSample(e);
        case 259:
            pg.nCompression = static_cast<int32_t>(Value(c, e));
            // These codes are fax schemes for black and white images, so they override the sample
            // size set by the earlier tag 258.
            if (pg.nCompression >= kHuffman && pg.nCompression <= kGroup4) {
                pg.nSumBits = 1;
                pg.nSampleBits[0] = 1;
            }
            return YX_OK;
        case 262: pg.nPhotometric = static_cast<int32_t>(Value(c, e)); return YX_OK;
        case 273: case 324:
            // The arrays can be long and are skipped unless loading, except for the two
            // compressions tested here.
            if (!Loading() && pg.nCompression != kDxf1 && pg.nCompression != kDxf2) return YX_OK;
            if (e.tag == 324) pg.bTiled = true;
            return ReadStripArray(c, e, pg.offsets, pg.nStripCount) ? YX_OK : 0;
        case 279: case 325:
            if (!Loading() && pg.nCompression != kDxf1 && pg.nCompression != kDxf2) return YX_OK;
            return ReadStripArray(c, e, pg.counts, pg.nStripCount) ? YX_OK : 0;
        case 274: SetOrientation(pg, static_cast<int32_t>(Value(c, e))); return YX_OK;
        case 277: return SamplesPerPixel(e);
        case 282: case 283: {
            int32_t &res = e.tag == 282 ? pg.nXRes : pg.nYRes;
            uint32_t num, den;
            // An unreadable value gives 0, while a zero denominator keeps the resolution already
            // in pg.
            if (!ReadRational(c, e, num, den)) res = 0;
            else if (den != 0) res = static_cast<int32_t>(std::min<uint32_t>(num / den, 0x7FFFFFFF));
            return YX_OK;
        }
        case 290: pg.nGrayResponseUnit = static_cast<int32_t>(Value(c, e)); return YX_OK;
        case 292: pg.nGroup3Options = static_cast<int32_t>(Value(c, e)); return YX_OK;
        case 293: pg.nGroup4Options = static_cast<int32_t>(Value(c, e)); return YX_OK;
        case 296: resUnit = static_cast<int>(Value(c, e)); return YX_OK;
        case 320: return ColorMap(e);
        case 330: return SubIfds(e);
        case 338: {
            pg.nExtraSamples = static_cast<int32_t>(std::min<uint32_t>(e.count, 8));
            // Extra samples are the last ones of a pixel, so their bits are summed from the end:
            // four 8-bit samples with one extra give nExtraBits 8. The sizes must be known by now.
            const int n = std::min(pg.nExtraSamples, pg.nSampleSizes);
            pg.nExtraBits = 0;
            for (int i = pg.nSampleSizes - n; i < pg.nSampleSizes; ++i) pg.nExtraBits += pg.nSampleBits[i];
            return YX_OK;
        }
        case 339:
            if ((e.type == kShort || e.count == 1) && Value(c, e) == 2) pg.uFlags |= kPageSigned;
            return YX_OK;
        case 530: {
            if (e.count != 2 || e.type != kShort) return -12;
            const int h = c.U16(e.raw), v = c.U16(e.raw + 2);
            // Only 1, 2 and 4 are accepted, so the factors stored here can never be 0, which
            // YccToRgb needs for its division by hsub.
            auto ok = [](int f) { return f == 1 || f == 2 || f == 4; };
            if (!ok(h) || !ok(v)) return YX_ERR_RANGE;
            pg.nSubH = h;
            pg.nSubV = v;
            return YX_OK;
        }
        case 33465: {
            int64_t v = Value(c, e);
            // Values 0 to 3 are translated to TIFF orientations, so 1 becomes 8; larger ones go to
            // SetOrientation unchanged. This replaces what tag 274 set.
            static const int codes[4] = {1, 8, 3, 6};
            if (v >= 0 && v < 4) v = codes[v];
            SetOrientation(pg, v);
            return YX_OK;
        }
        case 33466: return TileCompression(e);
        case 34665:
            pg.uFlags |= kPageExif;
            // uNextIfd is already valid, because ReadDirectory reads the link before the entries.
            if (pg.uNextIfd != 0) pg.uFlags |= kPageExifThumb;
            return YX_OK;
        default: break;
        }
        if (!Loading()) return YX_OK;
        switch (e.tag) {
        case 266: pg.nFillOrder = static_cast<int32_t>(Value(c, e)); return YX_OK;
        case 278: case 323: {
            const uint32_t v = Value(c, e);
            // 0xFFFFFFFF, TIFF's default for a single strip covering the image, does not fit the
            // signed field and becomes 0.
            pg.nRowsPerStrip = v > 0x7FFFFFFF ? 0 : static_cast<int32_t>(v);
            return YX_OK;
        }
        case 284: pg.nPlanar = static_cast<int32_t>(Value(c, e)); return YX_OK;
        case 291: {
            // The range test keeps the shift below defined. The curve needs one value per sample
            // level, 256 for 8 bits; a curve of another length is ignored.
            if (e.type != kShort || pg.nSampleBits[0] > 16 || pg.nSampleBits[0] < 1) return YX_OK;
            const uint32_t n = 1u << pg.nSampleBits[0];
            if (e.count != n || n < 3) return YX_OK;
            std::vector<uint32_t> v;
            if (!ReadValues(c, e, 2, v)) return 0;
            pg.grayCurve.assign(v.begin(), v.end());
            return YX_OK;
        }
        case 305: {
            uint8_t s[4] = {};
            // A text of up to 4 bytes is stored in the value field itself; a longer one is at the
            // offset, where the first 4 bytes are enough.
            if (e.count <= 4) std::memcpy(s, e.raw, 4);
            else if (!ReadAt(c, Offset(c, e), s, 4)) return YX_OK;
            if (std::memcmp(s, "Oi/G", 4) == 0) pg.bOiG = 1;
            return YX_OK;
        }
        case 317: pg.nPredictor = static_cast<int32_t>(Value(c, e)); return YX_OK;
        case 322: {
            pg.nTileWidth = static_cast<int32_t>(Value(c, e));
            pg.bTiled = true;
            return YX_OK;
        }
        case 529: return Coefficients(e);
        case 532: return ReferenceBlackWhite(e);
        case 33467: return TileOrder(e);
        case 65535:
            if (e.count < 35) return YX_OK;
            return ReadAt(c, Offset(c, e), pg.PrivateBlock, 35) ? YX_OK : 0;
        default: return YX_OK;
        }
    }
};

// Bytes needed for n pixels of the given depth, rounded up: 10 pixels take 2 bytes at 1 bit and 15
// at 12 bits. A result beyond 32 bits is capped instead of wrapping.
uint32_t PackedBytes(uint64_t n, int bits) {
    uint64_t v;
    switch (bits) {
    case 1: v = (n + 7) / 8; break;
    case 2: v = (n + 3) / 4; break;
    case 4: v = (n + 1) / 2; break;
    case 8: v = n; break;
    case 16: v = 2 * n; break;
    case 24: v = 3 * n; break;
    default: v = (n * static_cast<uint64_t>(bits) + 7) / 8; break;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu));
}

} // namespace

// Reads the cursor's current directory into pg: defaults first, then each entry through DirReader,
// then the values that depend on several entries. If an entry fails, pg is reset completely,
// including the two values kept from the caller.
int ReadDirectory(TiffFileCursor &c, TiffPageInfo &pg, DirMode mode) {
    // the caller's photometric and fill order survive the reset
    const int32_t photometric = pg.nPhotometric, fillOrder = pg.nFillOrder;
    pg = TiffPageInfo{};
    pg.nPhotometric = photometric;
    pg.nFillOrder = fillOrder;
    // These defaults are set before the entries are applied, so tags in the directory still
    // override them.
    if (c.uMagic == 12622) {
        pg.nCompression = kGroup4;
        pg.nSamplesPerPixel = 1;
        pg.nSumBits = 1;
        pg.nOrientation = 1;
    }
    if (c.nEntries < 0 || c.nEntries > kMaxEntries) return 0;
    const uint32_t bytes = 12u * static_cast<uint32_t>(c.nEntries);
    const uint32_t start = c.uIfd + 2;
    std::vector<uint8_t> raw(bytes + 4);
    if (!ReadAt(c, start, raw.data(), bytes)) return 0;
    uint8_t nb[4];
    // A link that cannot be read counts as the end of the chain and does not fail the page.
    pg.uNextIfd = ReadAt(c, start + bytes, nb, 4) ? c.U32(nb) : 0;

    DirReader d{c, pg, mode};
    int status = YX_OK;
    for (int i = 0; i < c.nEntries && status == YX_OK; ++i) {
        const uint8_t *p = raw.data() + 12 * i;
        Entry e{c.U16(p), c.U16(p + 2), c.U32(p + 4), {p[8], p[9], p[10], p[11]}};
        // an entry of no known type has no values to read (as libtiff skips it):
        // taken at its word it could, say, make a 6-row page 100 million rows high
        if (e.type == 0 || e.type > 12) continue;
        status = d.Handle(e);
    }
    if (status != YX_OK) {
        pg = TiffPageInfo{};
        return status;
    }
    pg.uFlags &= ~kPageSubIfd;

    // The depth after conversion to RGB: extra samples do not count, and separated data loses one
    // ink. CMYK with 8-bit alpha gives 40 - 8 - 8 = 24, and the next step adds the alpha back to
    // make 32, matching the 4 bytes per pixel that CmykToRgb8 writes.
    int bpp = pg.nSumBits - pg.nExtraBits;
    if (pg.nPhotometric == kSeparated) bpp -= pg.nSampleBits[0];
    if (bpp == 24 && pg.nExtraBits >= 8) {
        bpp = 32;
        pg.nExtraBits -= 8;
    } else if (bpp == 48 && pg.nExtraBits >= 16) {
        bpp = 64;
        pg.nExtraBits -= 16;
    }
    pg.nBitsPerPixel = bpp;

    // both arrays end where the shorter one does
    const size_t strips = std::min(pg.offsets.size(), pg.counts.size());
    // Missing byte counts are replaced by upper estimates of uncompressed data. Separate planes
    // get one byte per pixel each; otherwise a single count covers the image, 15000 for 100 x 50
    // at 24 bits, and the offsets are cut to one below.
    if (mode == DirMode::kLoad && pg.counts.empty() && !pg.offsets.empty() && pg.nWidth > 0 && pg.nHeight > 0) {
        const uint64_t n = uint64_t{static_cast<uint32_t>(pg.nWidth)} * static_cast<uint32_t>(pg.nHeight);
        if (pg.nPlanar == 2) pg.counts.assign(pg.offsets.size(), static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFFu)));
        else pg.counts.assign(1, PackedBytes(n, bpp > 0 ? bpp : 1));
        pg.nStripCount = static_cast<int32_t>(pg.counts.size());
    } else if (strips > 0) {
        pg.offsets.resize(strips);
        pg.counts.resize(strips);
        pg.nStripCount = static_cast<int32_t>(strips);
    }
    // From here on nStripCount is no larger than either array, even when only one of the two
    // entries was present, so it can be used to index both.
    if (pg.nStripCount > static_cast<int32_t>(std::min(pg.offsets.size(), pg.counts.size())))
        pg.nStripCount = static_cast<int32_t>(std::min(pg.offsets.size(), pg.counts.size()));
    if (pg.offsets.size() > static_cast<size_t>(pg.nStripCount)) pg.offsets.resize(pg.nStripCount);

    if (d.resUnit == 3 && pg.nWidth > 0 && pg.nHeight > 0) {
        // Unit 3 is the centimetre. Multiplying by 2.54 with rounding gives dots per inch: 118
        // becomes 300. The 64-bit product cannot overflow.
        pg.nXRes = static_cast<int32_t>((int64_t{pg.nXRes} * 254 + 50) / 100);
        pg.nYRes = static_cast<int32_t>((int64_t{pg.nYRes} * 254 + 50) / 100);
    }
    // Leaves the file at the link that follows the last entry.
    Y_RedirectedSeek(c.hFile, static_cast<int32_t>(start + bytes), 0);
    return YX_OK;
}

} // namespace yx::tif
