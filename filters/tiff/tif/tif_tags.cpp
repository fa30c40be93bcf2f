// Directory entries and their values for the writer and the in-place editors:
// value sizes and byte order, reading one directory whole, following the
// chain to the link of a directory and finding a page. Counts and
// offsets from the file are bounded before anything is read or sized.
#include "tif_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::tif {

// An unknown type yields 0, which makes ValueBytes return 0 and SwapValues leave the data as it
// is.
uint32_t TypeSize(uint16_t type) {
    switch (type) {
    case kByte: case kAscii: case kSByte: case kUndefined: return 1;
    case kShort: case kSShort: return 2;
    case kLong: case kSLong: case 11: return 4;
    case kRational: case kSRational: case 12: return 8;
    default: return 0;
    }
}

// Computed in 64 bits: 0x40000000 longs take 2^32 bytes, which would wrap to 0 in 32 bits.
uint64_t ValueBytes(uint16_t type, uint32_t count) { return uint64_t{count} * TypeSize(type); }

// Works in place and in both directions, between little-endian values in memory and an 'M' file.
// Other orders need no change.
void SwapValues(char cOrder, uint16_t type, uint32_t count, uint8_t *p) {
    if (cOrder != 'M' || !p) return;
    const uint32_t size = TypeSize(type);
    if (size <= 1) return;
    const uint64_t n = uint64_t{count} * size;
    if (type == 12) {
        for (uint64_t i = 0; i < n; i += 8) std::reverse(p + i, p + i + 8);
        return;
    }
    const uint32_t unit = size == 2 ? 2 : 4; // rationals are two 32-bit numbers
    for (uint64_t i = 0; i < n; i += unit) std::reverse(p + i, p + i + unit);
}

// The value bytes stay in file order, since type and count decide whether they hold values or an
// offset. PutEntry writes them back equally untouched.
IfdEntry GetEntry(const TiffFileCursor &c, const uint8_t *p) {
    IfdEntry e;
    e.tag = c.U16(p);
    e.type = c.U16(p + 2);
    e.count = c.U32(p + 4);
    std::memcpy(e.value, p + 8, 4);
    return e;
}

namespace {
void Put16(const TiffFileCursor &c, uint8_t *p, uint32_t v) {
    if (c.Big()) p[0] = static_cast<uint8_t>(v >> 8), p[1] = static_cast<uint8_t>(v);
    else flt::PutLe16(p, v);
}
void Put32(const TiffFileCursor &c, uint8_t *p, uint32_t v) {
    if (c.Big()) Put16(c, p, v >> 16), Put16(c, p + 2, v);
    else flt::PutLe32(p, v);
}
} // namespace

void PutEntry(const TiffFileCursor &c, const IfdEntry &e, uint8_t *p) {
    Put16(c, p, e.tag);
    Put16(c, p + 2, e.type);
    Put32(c, p + 4, e.count);
    std::memcpy(p + 8, e.value, 4);
}

// Positions are limited to 0x7FFFFFFF because the seek takes a signed 32-bit offset. With n of 0
// the call still moves the file position, and a short write counts as a failure.
int WriteAt(const TiffFileCursor &c, uint32_t uPos, const void *p, uint32_t n) {
    if (uPos > 0x7FFFFFFFu || uint64_t{uPos} + n > 0x7FFFFFFFu) return YX_ERR_WRITE;
    if (Y_RedirectedSeek(c.hFile, static_cast<int32_t>(uPos), 0) != static_cast<int32_t>(uPos)) return YX_ERR_SEEK;
    if (n == 0) return YX_OK;
    return Y_RedirectedWrite(c.hFile, p, n) == static_cast<int>(n) ? YX_OK : YX_ERR_WRITE;
}

// The caller sets e.type and e.count first and passes pData in memory byte order. Values of up to
// 4 bytes go into the entry itself; longer ones go to the file at uPos, which then moves past
// them.
int PutValues(TiffFileCursor &c, IfdEntry &e, const void *pData, uint32_t &uPos) {
    const uint64_t bytes = ValueBytes(e.type, e.count);
    if (bytes <= 4) {
        // Short values are left-justified with zeros behind: a single SHORT 5 in an 'M' file
        // becomes 00 05 00 00.
        std::memset(e.value, 0, 4);
        if (bytes) std::memcpy(e.value, pData, static_cast<size_t>(bytes));
        SwapValues(c.cOrder, e.type, e.count, e.value);
        return YX_OK;
    }
    uint32_t pos = uPos;
    // TIFF wants values at even offsets. With pos 101 and 5 bytes, pad is 1 and padded is 6: 7
    // bytes are written, the entry points to 102 and uPos becomes 108.
    const bool pad = (pos & 1) != 0;
    const uint64_t padded = (bytes + 1) & ~uint64_t{1};
    if (uint64_t{pos} + pad + padded > 0x7FFFFFFFu) return YX_ERR_WRITE;
    std::vector<uint8_t> buf(static_cast<size_t>(pad + padded), 0);
    std::memcpy(buf.data() + pad, pData, static_cast<size_t>(bytes));
    SwapValues(c.cOrder, e.type, e.count, buf.data() + pad);
    const int st = WriteAt(c, pos, buf.data(), static_cast<uint32_t>(buf.size()));
    if (st != YX_OK) return st;
    // The entry and uPos change only after the write succeeded, so a failure leaves both as the
    // caller passed them.
    Put32(c, e.value, pos + pad);
    uPos = pos + static_cast<uint32_t>(buf.size());
    // Reads are bounded by uFileSize, so it has to grow with the appended data.
    c.uFileSize = std::max(c.uFileSize, uPos);
    return YX_OK;
}

uint16_t CommentTag(int nSlot) {
    static const uint16_t tags[10] = {315, 33432, 306, 270, 316, 271, 272, 269, 285, 305};
    return nSlot >= 0 && nSlot < 10 ? tags[nSlot] : 0;
}

bool CallerTagWritten(const YorlTagNode &t) {
    if (t.uType < 1 || t.uType > 12 || t.uCount == 0 || !t.pData) return false;
    const uint16_t g = t.uTag;
    // Tags in this list are refused from the caller even when well formed: 270 is turned away,
    // while 700 passes.
    const bool managed = (g >= 254 && g <= 259) || g == 262 || g == 266 || (g >= 269 && g <= 274) ||
                         (g >= 277 && g <= 279) || (g >= 282 && g <= 285) || g == 292 || g == 293 || g == 296 ||
                         g == 305 || g == 306 || (g >= 315 && g <= 317) || g == 320 || (g >= 322 && g <= 325) ||
                         g == 338 || (g >= 529 && g <= 532) || g == 33432 || g == 34665 || g == 34853;
    return !managed;
}

// The next-directory offset and the entries are read in one go; uNext is set only on success.
int ReadIfd(const TiffFileCursor &c, uint32_t uIfd, std::vector<IfdEntry> &entries, uint32_t &uNext) {
    uint8_t n[2];
    if (uIfd < 8 || !ReadAt(c, uIfd, n, 2)) return YX_ERR_FORMAT;
    const uint32_t count = c.U16(n);
    const uint64_t bytes = 12ull * count;
    // Checked before the buffer is sized. Ten entries at offset 8 need 8 + 2 + 120 + 4 = 134 bytes
    // of file.
    if (count > kMaxEntries || uint64_t{uIfd} + 2 + bytes + 4 > c.uFileSize) return YX_ERR_FORMAT;
    std::vector<uint8_t> raw(static_cast<size_t>(bytes) + 4);
    if (!ReadAt(c, uIfd + 2, raw.data(), static_cast<uint32_t>(raw.size()))) return YX_ERR_READ;
    entries.resize(count);
    for (uint32_t i = 0; i < count; ++i) entries[i] = GetEntry(c, raw.data() + 12 * i);
    uNext = c.U32(raw.data() + bytes);
    return YX_OK;
}

namespace {
// Where the next-offset field of the directory at uIfd stands: 1 or -9.
int NextField(const TiffFileCursor &c, uint32_t uIfd, uint32_t &uField) {
    uint8_t n[2];
    if (uIfd < 8 || !ReadAt(c, uIfd, n, 2)) return YX_ERR_FORMAT;
    const uint32_t count = c.U16(n);
    if (count > kMaxEntries || uint64_t{uIfd} + 2 + 12ull * count + 4 > c.uFileSize) return YX_ERR_FORMAT;
    uField = uIfd + 2 + 12 * count;
    return YX_OK;
}
} // namespace

// Starts at offset 4, where the header keeps the first directory's offset, and returns the
// position of the field that points to uIfd. nIndex counts from 0.
int FindLink(const TiffFileCursor &c, uint32_t uIfd, uint32_t &uLinkPos, int &nIndex) {
    uint32_t field = 4;
    std::vector<uint32_t> seen;
    for (int index = 0; index < kMaxPages; ++index) {
        uint8_t b[4];
        if (!ReadAt(c, field, b, 4)) return YX_ERR_READ;
        const uint32_t off = c.U32(b);
        // Compared before the range check, so a uIfd of 0 finds the field that ends the chain,
        // with nIndex equal to the number of directories.
        if (off == uIfd) {
            uLinkPos = field;
            nIndex = index;
            return YX_OK;
        }
        // An offset met before means the chain loops; without this test the walk would circle
        // until kMaxPages.
        if (off < 8 || std::find(seen.begin(), seen.end(), off) != seen.end()) return YX_ERR_FORMAT;
        seen.push_back(off);
        const int st = NextField(c, off, field);
        if (st != YX_OK) return st;
    }
    return YX_ERR_FORMAT;
}

int FindPage(TiffFileCursor &c, uint32_t uStartIfd, int nPage) {
    const int st = ReadHeader(c, uStartIfd);
    if (st != YX_OK) return st;
    // -1 asks for the last page: the walk aims at kMaxPages and the page it reaches is accepted.
    // Otherwise 0 and lower negative numbers mean page 1, and stopping short of the wanted page is
    // an error.
    const int wanted = nPage == -1 ? kMaxPages : std::max(nPage, 1);
    int page = wanted;
    int64_t pos = 0;
    const int walk = WalkToPage(c, page, pos);
    if (walk == YX_ERR_READ) {
        // a next directory outside the file is a broken chain, not a short read
        uint32_t field = 0, next = 0;
        uint8_t b[4];
        if (NextField(c, c.uIfd, field) == YX_OK && ReadAt(c, field, b, 4) && (next = c.U32(b)) >= 8) {
            std::vector<IfdEntry> entries;
            if (ReadIfd(c, next, entries, next) == YX_ERR_FORMAT) return YX_ERR_FORMAT;
        }
    }
    if (walk != YX_OK) return walk;
    if (nPage != -1 && page != wanted) return YX_ERR_PAGE_NOT_FOUND;
    return YX_OK;
}

} // namespace yx::tif
