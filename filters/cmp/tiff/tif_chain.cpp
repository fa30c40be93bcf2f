// The TIFF directory chain: header, walks, links, renumbering, entries.
#include "tif_chain.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace yx::cmp {

// Reads, walks and patches a TIFF directory chain through a TifDirCursor, which carries the file
// handle, byte order, file size and current directory. TifOpenHeader has to run first, since it
// sets the order and size that the Get/Put helpers and the bounds checks depend on. TifGotoIfd
// then moves the cursor, and the entry readers work on the directory it stands on. TifFindLink,
// TifRenumberChain and TifCountPages walk on a copy, so the caller's cursor stays put.
uint32_t TifTypeSize(uint32_t uType) {
    switch (uType) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

uint16_t TifGet16(const TifDirCursor &c, const uint8_t *p) {
    return c.cOrder == 'M' ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t TifGet32(const TifDirCursor &c, const uint8_t *p) {
    return c.cOrder == 'M'
               ? static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
               : p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void TifPut16(const TifDirCursor &c, uint8_t *p, uint32_t v) {
    if (c.cOrder == 'M') {
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}
void TifPut32(const TifDirCursor &c, uint8_t *p, uint32_t v) {
    if (c.cOrder == 'M') {
        TifPut16(c, p, v >> 16);
        TifPut16(c, p + 2, v);
    } else {
        TifPut16(c, p, v);
        TifPut16(c, p + 2, v >> 16);
    }
}

uint32_t TifEntryValue(const TifDirCursor &c, const TifEntry &e) {
    // A 16-bit value sits in the first two bytes of the field in either byte order. Reading all
    // four would turn an 'M' value of 3, stored as 00 03 00 00, into 196608.
    if ((e.uType == 3 || e.uType == 8) && e.uCount <= 2) {
        const uint16_t v = TifGet16(c, e.aValue);
        // Type 8 is signed, so FFFF comes back as FFFFFFFF and a cast to int32_t gives -1.
        return e.uType == 8 ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))) : v;
    }
    if ((e.uType == 1 || e.uType == 6 || e.uType == 7) && e.uCount == 1) return e.aValue[0];
    return TifGet32(c, e.aValue);
}

// The product needs 64 bits: 0x20000000 rationals of 8 bytes are 4 GiB, which would wrap to 0 in
// 32 bits. An unknown type gives 0.
uint64_t TifEntryBytes(const TifEntry &e) { return static_cast<uint64_t>(e.uCount) * TifTypeSize(e.uType); }

void TifSwapData(const TifDirCursor &c, void *pData, uint32_t uType, uint32_t uCount) {
    if (c.cOrder != 'M' || !pData) return;
    auto *b = static_cast<uint8_t *>(pData);
    uint32_t size = 0;
    uint64_t n = uCount;
    switch (uType) {
    case 3: case 8: size = 2; break;
    case 4: case 9: case 11: size = 4; break;
    // A rational is two 32-bit numbers, so each half is reversed by itself; reversing 8 bytes at
    // once would also swap numerator and denominator.
    case 5: case 10: size = 4; n *= 2; break;
    case 12: size = 8; break;
    default: return;
    }
    for (uint64_t i = 0; i < n; ++i) std::reverse(b + i * size, b + (i + 1) * size);
}

int TifReadAt(const TifDirCursor &c, uint32_t uPos, void *p, uint32_t n) {
    // The seek takes a signed 32-bit position, so offsets from 2 GiB up are refused before the
    // cast could make them negative.
    if (uPos > 0x7FFFFFFFu || Y_RedirectedSeek(c.hFile, static_cast<int32_t>(uPos), 0) != static_cast<int32_t>(uPos))
        return -4;
    if (n == 0) return 1;
    return Y_RedirectedRead(c.hFile, p, n) == static_cast<int>(n) ? 1 : kErrRead;
}

int TifWriteAt(const TifDirCursor &c, uint32_t uPos, const void *p, uint32_t n) {
    if (uPos > 0x7FFFFFFFu || Y_RedirectedSeek(c.hFile, static_cast<int32_t>(uPos), 0) != static_cast<int32_t>(uPos))
        return -4;
    if (n == 0) return 1;
    return Y_RedirectedWrite(c.hFile, p, n) == static_cast<int>(n) ? 1 : kErrWrite;
}

int TifWriteLongs(const TifDirCursor &c, uint32_t uPos, const uint32_t *pValues, uint32_t n) {
    std::vector<uint8_t> b(static_cast<size_t>(n) * 4);
    for (uint32_t i = 0; i < n; ++i) TifPut32(c, b.data() + 4 * i, pValues[i]);
    return TifWriteAt(c, uPos, b.data(), static_cast<uint32_t>(b.size()));
}

namespace {

// A directory at uOffset with its entries and next pointer inside the file.
bool DirectoryFits(const TifDirCursor &c, uint32_t uOffset, uint16_t uCount) {
    // The sum is the 2-byte count, 12 bytes per entry and the 4-byte next pointer. Ten entries at
    // offset 8 need a file of at least 134 bytes. It is done in 64 bits so that an offset near 4
    // GiB cannot wrap and pass.
    return uOffset > 7 && static_cast<uint64_t>(uOffset) + 2 + 12ull * uCount + 4 <= c.uFileSize;
}

int ReadCount(const TifDirCursor &c, uint32_t uOffset, uint16_t *pCount) {
    uint8_t b[2];
    const int s = TifReadAt(c, uOffset, b, 2);
    if (s != 1) return s;
    *pCount = TifGet16(c, b);
    return 1;
}

} // namespace

int TifGotoIfd(TifDirCursor &c, uint32_t uOffset) {
    uint16_t n;
    if (uOffset <= 7 || ReadCount(c, uOffset, &n) != 1 || !DirectoryFits(c, uOffset, n)) return kErrFormat;
    // The cursor changes only after all checks have passed, so a failed move leaves it on its old
    // directory. uLink is not touched here; callers that know where the pointer was set it
    // themselves.
    c.uIfd = uOffset;
    c.uCount = n;
    return 1;
}

int TifOpenHeader(TifDirCursor &c, uint32_t uOffset) {
    const int32_t size = Y_RedirectedSeek(c.hFile, 0, 2);
    if (size < 8) return kErrFormat;
    c.uFileSize = static_cast<uint32_t>(size);
    uint8_t h[8];
    if (TifReadAt(c, 0, h, 8) != 1) return kErrFormat;
    if (h[0] == 'I' && h[1] == 'I') c.cOrder = 'I';
    else if (h[0] == 'M' && h[1] == 'M') c.cOrder = 'M';
    else return kErrFormat;
    // The order must be known by now, because TifGet16 decodes through c.cOrder.
    c.uVersion = TifGet16(c, h + 2);
    if (c.uVersion != 42 && c.uVersion != 12622) return kErrFormat;
    uint32_t dir = uOffset;
    c.uLink = 0;
    if (uOffset <= 7) {
        dir = TifGet32(c, h + 4);
        // The header's own pointer lies at byte 4. For a directory given by offset the referring
        // pointer is unknown, and uLink stays 0.
        c.uLink = 4;
    }
    return TifGotoIfd(c, dir);
}

int TifReadNextPointer(const TifDirCursor &c, uint32_t *puNext) {
    uint8_t b[4];
    const int s = TifReadAt(c, c.uIfd + 2 + 12u * c.uCount, b, 4);
    if (s != 1) return s;
    *puNext = TifGet32(c, b);
    return 1;
}

int TifNextIfd(TifDirCursor &c, uint32_t uLimit) {
    uint32_t next;
    const int s = TifReadNextPointer(c, &next);
    if (s != 1) return s;
    // The signed 64-bit subtraction matters for a limit below 64: it goes negative and refuses
    // every pointer, where unsigned arithmetic would wrap to a huge bound. A 0 that ends the chain
    // also gives -9 here.
    if (next <= 7 || static_cast<int64_t>(next) >= static_cast<int64_t>(uLimit) - 64) return kErrFormat;
    // This has to be taken before TifGotoIfd, which replaces the uIfd and uCount it is computed
    // from.
    const uint32_t link = c.uIfd + 2 + 12u * c.uCount;
    if (TifGotoIfd(c, next) != 1) return kErrFormat;
    c.uLink = link;
    return 1;
}

int TifWalkToPage(TifDirCursor &c, int32_t *pnPage) {
    // As unsigned, -1 becomes 4294967295, so the loop runs until the chain ends. The current
    // directory counts as page 1, and asking for page 5 of a three-page chain succeeds with
    // *pnPage set to 3.
    const uint32_t wanted = static_cast<uint32_t>(*pnPage);
    std::unordered_set<uint32_t> seen{c.uIfd};
    uint32_t reached = 1;
    while (reached < wanted) {
        uint32_t next;
        const int s = TifReadNextPointer(c, &next);
        if (s != 1) return s;
        if (next <= 7) break; // the chain ends here
        if (!seen.insert(next).second || seen.size() > kTifMaxDirectories) return kErrFormat;
        const uint32_t link = c.uIfd + 2 + 12u * c.uCount;
        if (TifGotoIfd(c, next) != 1) return kErrFormat;
        c.uLink = link;
        ++reached;
    }
    *pnPage = static_cast<int32_t>(reached);
    return 1;
}

int TifFindLink(const TifDirCursor &c, uint32_t uTarget, uint32_t *puLink, uint32_t *puIndex) {
    TifDirCursor w = c;
    uint8_t b[4];
    int s = TifReadAt(w, 4, b, 4);
    if (s != 1) return s;
    uint32_t ptr = TifGet32(w, b), at = 4;
    std::unordered_set<uint32_t> seen;
    for (uint32_t i = 0;; ++i) {
        // The target is compared before the pointer is checked, so a uTarget of 0 finds the
        // terminating pointer, and the index is then the number of directories. With the header
        // pointing to 8, ten entries there and the next directory at 200, a search for 200 gives
        // link 130 and index 1.
        if (ptr == uTarget) {
            *puLink = at;
            *puIndex = i;
            return 1;
        }
        if (ptr <= 7 || !seen.insert(ptr).second || seen.size() > kTifMaxDirectories) return kErrFormat;
        s = TifGotoIfd(w, ptr);
        if (s != 1) return s;
        at = w.uIfd + 2 + 12u * w.uCount;
        s = TifReadAt(w, at, b, 4);
        if (s != 1) return s;
        ptr = TifGet32(w, b);
    }
}

int TifRenumberPage(const TifDirCursor &c, uint32_t uOffset, int32_t nDelta) {
    uint16_t n;
    int s = ReadCount(c, uOffset, &n);
    if (s != 1) return s;
    if (!DirectoryFits(c, uOffset, n)) return kErrFormat;
    std::vector<uint8_t> b(12u * n);
    s = TifReadAt(c, uOffset + 2, b.data(), static_cast<uint32_t>(b.size()));
    if (s != 1) return s;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t *e = b.data() + 12 * i;
        if (TifGet16(c, e) != 297) continue;
        // A PageNumber of another type or count is left as it is and still counts as success.
        if (TifGet16(c, e + 2) != 3 || TifGet32(c, e + 4) != 2) return 1;
        int64_t index = static_cast<int64_t>(TifGet16(c, e + 8)) + nDelta;
        // The index is held within 0 to 65535, so a delta of -1 on page 0 leaves 0 and does not
        // wrap to 65535.
        if (index < 0) index = 0;
        if (index > 0xFFFF) index = 0xFFFF;
        // All four bytes of the value field are written, so the second number, the page total,
        // becomes 0 even when nDelta is 0.
        uint8_t v[4] = {};
        TifPut16(c, v, static_cast<uint32_t>(index));
        return TifWriteAt(c, uOffset + 2 + 12 * i + 8, v, 4);
    }
    return -404;
}

void TifRenumberChain(const TifDirCursor &c, uint32_t uSkip, uint32_t uContinue, int32_t nDelta) {
    TifDirCursor w = c;
    uint8_t b[4];
    if (TifReadAt(w, 4, b, 4) != 1) return;
    uint32_t f = TifGet32(w, b);
    bool after = false;
    std::unordered_set<uint32_t> seen;
    while (f > 7) {
        // The skipped directory itself is not renumbered; the walk jumps to uContinue and applies
        // nDelta from there on. Testing !after keeps this from repeating forever when uContinue
        // equals uSkip, in which case that directory is renumbered too. A uContinue of 0 ends the
        // walk.
        if (f == uSkip && !after) {
            f = uContinue;
            after = true;
            continue;
        }
        if (static_cast<uint64_t>(f) + 6 >= w.uFileSize) return;
        if (!seen.insert(f).second || seen.size() > kTifMaxDirectories) return;
        const int s = TifRenumberPage(w, f, after ? nDelta : 0);
        // A directory without a PageNumber entry (-404) does not stop the walk, other failures do.
        if (s != 1 && s != -404) return;
        if (TifGotoIfd(w, f) != 1) return;
        uint32_t next;
        if (TifReadNextPointer(w, &next) != 1) return;
        f = next;
    }
}

int TifCountPages(const TifDirCursor &c) {
    TifDirCursor w = c;
    if (TifOpenHeader(w, 0) != 1) return kErrFormat;
    // Page -1 makes the walk run to the last directory, whose 1-based number is the count.
    int32_t page = -1;
    const int s = TifWalkToPage(w, &page);
    return s == 1 ? page : kErrFormat;
}

int TifReadEntries(const TifDirCursor &c, std::vector<TifEntry> &entries, uint32_t *puNext) {
    // The entries and the next pointer behind them come in with one read. The cursor must already
    // stand on a checked directory.
    std::vector<uint8_t> b(12u * c.uCount + 4);
    const int s = TifReadAt(c, c.uIfd + 2, b.data(), static_cast<uint32_t>(b.size()));
    if (s != 1) return s;
    entries.resize(c.uCount);
    for (uint32_t i = 0; i < c.uCount; ++i) {
        const uint8_t *e = b.data() + 12 * i;
        entries[i].uTag = TifGet16(c, e);
        entries[i].uType = TifGet16(c, e + 2);
        entries[i].uCount = TifGet32(c, e + 4);
        std::memcpy(entries[i].aValue, e + 8, 4);
    }
    if (puNext) *puNext = TifGet32(c, b.data() + 12u * c.uCount);
    return 1;
}

int TifFindEntry(const TifDirCursor &c, uint16_t uTag, TifEntry *pEntry) {
    std::vector<TifEntry> entries;
    const int s = TifReadEntries(c, entries, nullptr);
    if (s != 1) return s;
    // The search is linear and does not rely on sorted tags; of duplicates the first one wins, and
    // *pEntry stays unchanged when nothing matches.
    for (const TifEntry &e : entries)
        if (e.uTag == uTag) {
            *pEntry = e;
            return 1;
        }
    return 0;
}

void TifPackEntries(const TifDirCursor &c, const std::vector<TifEntry> &entries, std::vector<uint8_t> &out) {
    out.assign(entries.size() * 12, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t *e = out.data() + 12 * i;
        TifPut16(c, e, entries[i].uTag);
        TifPut16(c, e + 2, entries[i].uType);
        TifPut32(c, e + 4, entries[i].uCount);
        // The value field is copied raw, so whoever fills aValue must already have put it in the
        // file's order.
        std::memcpy(e + 8, entries[i].aValue, 4);
    }
}

void TifSortEntries(std::vector<TifEntry> &entries) {
    // TIFF wants entries in ascending tag order. The stable sort keeps duplicates in their
    // relative order, so TifFindEntry still meets the same one first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TifEntry &a, const TifEntry &b) { return a.uTag < b.uTag; });
}

int TifReadEntryData(const TifDirCursor &c, const TifEntry &e, void *pOut, uint32_t nBytes) {
    const uint64_t size = TifEntryBytes(e);
    if (size > nBytes) return kErrFormat;
    // Up to 4 bytes are stored in the entry itself, beyond that the field holds an offset: two
    // SHORTs are inline, three take 6 bytes elsewhere. A count of 0 or an unknown type gives size
    // 0, and the call succeeds without writing.
    if (size <= 4) {
        if (size) std::memcpy(pOut, e.aValue, static_cast<size_t>(size));
    } else {
        const uint32_t at = TifGet32(c, e.aValue);
        if (static_cast<uint64_t>(at) + size > c.uFileSize) return kErrFormat;
        const int s = TifReadAt(c, at, pOut, static_cast<uint32_t>(size));
        if (s != 1) return s;
    }
    TifSwapData(c, pOut, e.uType, e.uCount);
    return 1;
}

} // namespace yx::cmp

namespace yx::cmp {

int TifCountPagesOfFile(YFILE hFile) {
    // A fresh cursor with just the handle is enough, since TifOpenHeader fills in size, order and
    // directory.
    TifDirCursor c;
    c.hFile = hFile;
    return TifCountPages(c);
}

} // namespace yx::cmp
