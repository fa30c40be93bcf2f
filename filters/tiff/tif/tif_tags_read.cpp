// Reading single items of a page without loading it: one tag with its type,
// count and values (fltGetTag), and one comment in the engine's comment
// numbering, from the page's text tags or its Exif and GPS directories
// (fltComment). Values lying outside the file are refused, never read.
#include "tif_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace yx::tif {
namespace {

constexpr uint16_t kExifIfdTag = 34665;
constexpr uint16_t kGpsIfdTag = 34853;

// The first entry wins when a tag occurs twice. The pointer leads into the caller's vector and
// holds only as long as that vector keeps its elements.
const IfdEntry *Find(const std::vector<IfdEntry> &entries, uint16_t tag) {
    for (const IfdEntry &e : entries)
        if (e.tag == tag) return &e;
    return nullptr;
}

// Reads the n value bytes of an entry (from its value field or its value
// offset) into out, file order: 1, -7, or -9 when they lie outside the file.
int EntryBytes(const TiffFileCursor &c, const IfdEntry &e, uint64_t n, void *out) {
    if (n <= 4) {
        std::memcpy(out, e.value, static_cast<size_t>(n));
        return YX_OK;
    }
    const uint32_t off = EntryOffset(c, e);
    // The sum is taken in 64 bits, as an offset near 0xFFFFFFFF plus n would wrap in 32 bits and
    // pass the test.
    if (uint64_t{off} + n > c.uFileSize) return YX_ERR_FORMAT;
    return ReadAt(c, off, out, static_cast<uint32_t>(n)) ? YX_OK : YX_ERR_READ;
}

// The request records are packed: their load options are copied, never bound.
int OpenPage(const char *pszFile, const _LOADFILEOPTION lo, TiffFileCursor &c) {
    // The handle goes into c even when FindPage then fails, so callers set up their FileCloser on
    // c.hFile before they look at the status.
    c.hFile = Y_RedirectedOpen(pszFile, flt::kOpenRead, 0x100);
    if (c.hFile < 0) return YX_ERR_OPEN;
    const uint32_t start = (lo.Flags & LOADFILEOPTION_IFD) ? lo.IFD : 0;
    return FindPage(c, start, lo.PageNumber);
}

int GetTag(FLTGETTAGPARAMS *p) {
    TiffFileCursor c;
    int st = OpenPage(p->pszFile, p->LoadOptions, c);
    flt::FileCloser closer{c.hFile};
    if (st != YX_OK) return st;
    std::vector<IfdEntry> entries;
    uint32_t next = 0;
    st = ReadIfd(c, c.uIfd, entries, next);
    if (st != YX_OK) return st;
    const IfdEntry *e = Find(entries, p->uTag);
    if (!e) return kErrTagNotFound;
    // Type and count go out before the data, so a caller with a null pData learns both and can
    // size its buffer; pData must then hold all ValueBytes of the entry. A failure further down
    // leaves type and count already written.
    if (p->pType) *p->pType = e->type;
    if (p->pCount) *p->pCount = e->count;
    if (!p->pData) return YX_OK;
    const uint64_t n = ValueBytes(e->type, e->count);
    if (n == 0) return YX_OK;
    auto *out = static_cast<uint8_t *>(p->pData);
    st = EntryBytes(c, *e, n, out);
    if (st != YX_OK) return st;
    SwapValues(c.cOrder, e->type, e->count, out);
    return YX_OK;
}

// ---- comments -----------------------------------------------------------------------
enum class Kind { kText, kRational, kShort, kShorts };
enum class Dir { kPage, kExif, kGps };

struct CommentField {
    Dir dir;
    uint16_t tag;
};

// The directory and tag of a comment index; false for indexes without one.
bool FieldOf(int index, CommentField &f) {
    // Each array has exactly as many places as its index range (21 to 40, 158 to 174), so a new
    // tag needs both changed. Index 34 gives exif21[13], tag 33434; index 43 gives GPS tag 43 - 41
    // = 2.
    static const uint16_t exif21[20] = {36864, 36867, 36868, 37377, 37378, 37379, 37380, 37381, 37382, 37383,
                                        37384, 37385, 37386, 33434, 33437, 37500, 37510, 37520, 37521, 37522};
    static const uint16_t exif158[17] = {40960, 40961, 34850, 34852, 34855, 34856, 40964, 41483, 41484,
                                         41486, 41487, 41492, 41493, 41495, 41728, 41729, 41730};
    if (index >= 0 && index <= 9) f = {Dir::kPage, CommentTag(index)};
    else if (index >= 21 && index <= 40) f = {Dir::kExif, exif21[index - 21]};
    else if (index >= 41 && index <= 67) f = {Dir::kGps, static_cast<uint16_t>(index - 41)};
    else if (index >= 158 && index <= 174) f = {Dir::kExif, exif158[index - 158]};
    else return false;
    return true;
}

// The kind follows from the tag alone, not from the type stored in the file; Comment and Rationals
// then refuse an entry whose type does not fit with kErrBadTag. Tags not listed count as text.
Kind KindOf(const CommentField &f) {
    if (f.dir == Dir::kPage) return Kind::kText;
    if (f.dir == Dir::kGps) {
        switch (f.tag) {
        case 2: case 4: case 6: case 7: case 11: case 13: case 15: case 17: case 20: case 22: case 24: case 26:
            return Kind::kRational;
        default: return Kind::kText;
        }
    }
    switch (f.tag) {
    case 33434: case 33437: case 37377: case 37378: case 37379: case 37380: case 37381: case 37382: case 37386:
    case 41483: case 41486: case 41487: case 41493:
        return Kind::kRational;
    case 34850: case 37383: case 37384: case 37385: case 40961: case 41495: return Kind::kShort;
    case 34855: case 41492: return Kind::kShorts;
    default: return Kind::kText;
    }
}

// A size as the entry's result: counts that cannot be a comment size are refused.
int SizeResult(uint64_t n) { return n > 0x7FFFFFFF ? YX_ERR_FORMAT : static_cast<int>(n); }

int Rationals(const TiffFileCursor &c, const IfdEntry &e, const std::vector<IfdEntry> &dir, FLTCOMMENTPARAMS *p) {
    if (e.type != kRational && e.type != kSRational) return kErrBadTag;
    const uint64_t n = 8ull * e.count;
    const bool focal = e.tag == 41486 || e.tag == 41487;
    bool centimetre = false;
    if (focal) {
        // The unit is looked for in the same directory as the entry. When present, it must be a
        // single short and the entry a single rational, or even a size request fails; when absent,
        // the value passes unconverted.
        if (const IfdEntry *unit = Find(dir, 41488)) {
            if (unit->type != kShort || unit->count != 1 || e.count != 1) return kErrBadTag;
            centimetre = c.U16(unit->value) == 3;
        }
    }
    if (!p->pBuffer || p->nBufferSize <= 0 || n == 0) return SizeResult(n);
    if (uint64_t{EntryOffset(c, e)} + n > c.uFileSize) return YX_ERR_FORMAT;
    const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(n, static_cast<uint32_t>(p->nBufferSize)));
    // whole values are read and turned, then cut to the buffer
    const uint32_t whole = (take + 7) / 8 * 8;
    std::vector<uint8_t> v(whole);
    if (!ReadAt(c, EntryOffset(c, e), v.data(), whole)) return YX_ERR_READ;
    SwapValues(c.cOrder, kRational, whole / 8, v.data());
    if (centimetre) {
        uint32_t num, den;
        std::memcpy(&num, v.data(), 4);
        std::memcpy(&den, v.data() + 4, 4);
        // Per centimetre becomes per inch by 254/100: 100/1 turns into 25400/100. Both parts are
        // brought to 0xFFFFFF or less first, as 0xFFFFFF * 254 = 0xFEFFFF02 still fits 32 bits.
        if (num > 0xFFFFFF || den > 0xFFFFFF) num >>= 8, den >>= 8;
        num *= 254;
        den *= 100;
        std::memcpy(v.data(), &num, 4);
        std::memcpy(v.data() + 4, &den, 4);
    }
    std::memcpy(p->pBuffer, v.data(), take);
    // The full size is returned even when less was copied; a result above nBufferSize tells the
    // caller of the cut.
    return SizeResult(n);
}

int Comment(FLTCOMMENTPARAMS *p) {
    CommentField f;
    // A bad index fails before the file is opened.
    if (!FieldOf(p->nIndex, f)) return YX_ERR_PARAMETER;
    TiffFileCursor c;
    int st = OpenPage(p->pszFile, p->LoadOptions, c);
    flt::FileCloser closer{c.hFile};
    if (st != YX_OK) return st;
    std::vector<IfdEntry> dir;
    uint32_t next = 0;
    st = ReadIfd(c, c.uIfd, dir, next);
    if (st != YX_OK) return st;
    if (f.dir != Dir::kPage) {
        const IfdEntry *ptr = Find(dir, f.dir == Dir::kExif ? kExifIfdTag : kGpsIfdTag);
        // A page without the directory gives kErrTagNotFound, while a malformed pointer here, or a
        // field absent from its directory below, gives 0, an empty comment.
        if (!ptr) return kErrTagNotFound;
        if (ptr->type != kLong || ptr->count != 1) return 0;
        const uint32_t sub = c.U32(ptr->value);
        std::vector<IfdEntry> subDir;
        st = ReadIfd(c, sub, subDir, next);
        if (st != YX_OK) return st;
        dir.swap(subDir);
    }
    const IfdEntry *e = Find(dir, f.tag);
    if (!e) return 0;
    const bool room = p->pBuffer && p->nBufferSize > 0;
    const uint32_t cap = room ? static_cast<uint32_t>(p->nBufferSize) : 0;
    switch (KindOf(f)) {
    case Kind::kText: {
        if (e->type != kByte && e->type != kAscii && e->type != kUndefined) return kErrBadTag;
        const uint32_t off = EntryOffset(c, *e);
        // Unlike in Rationals, the range is tested for size requests too. The text is copied as
        // stored, with no closing zero added.
        if (e->count > 4 && uint64_t{off} + e->count > c.uFileSize) return YX_ERR_FORMAT;
        if (room && e->count) {
            const uint32_t take = std::min(cap, e->count);
            if (e->count <= 4) std::memcpy(p->pBuffer, e->value, take);
            else if (!ReadAt(c, off, p->pBuffer, take)) return YX_ERR_READ;
        }
        return SizeResult(e->count);
    }
    case Kind::kRational: return Rationals(c, *e, dir, p);
    case Kind::kShort:
        if (e->type != kShort) return kErrBadTag;
        if (room) {
            uint8_t v[2];
            std::memcpy(v, e->value, 2);
            SwapValues(c.cOrder, kShort, 1, v);
            std::memcpy(p->pBuffer, v, std::min(cap, 2u));
        }
        return 2;
    case Kind::kShorts: {
        if (e->type != kShort) return kErrBadTag;
        const uint64_t n = 2ull * e->count;
        if (n > 4 && uint64_t{EntryOffset(c, *e)} + n > c.uFileSize) return YX_ERR_FORMAT;
        if (room && n) {
            // The buffer size is rounded up to whole shorts, since half a short cannot be turned:
            // n = 8 and cap = 5 read 6 bytes, of which 5 are copied.
            const uint32_t whole = static_cast<uint32_t>(std::min<uint64_t>(n, (cap + 1) & ~1u));
            std::vector<uint8_t> v(whole);
            if (n <= 4) std::memcpy(v.data(), e->value, whole);
            else if (!ReadAt(c, EntryOffset(c, *e), v.data(), whole)) return YX_ERR_READ;
            SwapValues(c.cOrder, kShort, whole / 2, v.data());
            std::memcpy(p->pBuffer, v.data(), std::min<uint64_t>(cap, n));
        }
        return SizeResult(n);
    }
    }
    return 0;
}

} // namespace
} // namespace yx::tif

using namespace yx::tif;

extern "C" YX_EXPORT int fltGetTag(FLTGETTAGPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile || !*p->pszFile) return -8;
    try {
        return GetTag(p);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}

extern "C" YX_EXPORT int fltComment(FLTCOMMENTPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile || !*p->pszFile) return -8;
    try {
        return Comment(p);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}
