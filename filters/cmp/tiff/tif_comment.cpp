// Comments of the codec's files: TIFF-wrapped pages keep comments 0-9 in
// their directory and the camera and GPS comments in the Exif and GPS
// sub-directories; JPEG files in their comment segment and Exif segment.
#include "tif_edit.h"
#include "tif_memfile.h"

#include "flt_io.h"

#include <cstring>

namespace yx::cmp {

// Looks up a numbered comment and returns the size of its data, copying as much as the buffer
// holds. fltComment looks at the first two bytes: files that start with a TIFF byte-order mark go
// straight to TifReadComment, others through the codec's header parse, which hands segments to
// CommentSegment. That callback answers from the comment segment, or opens the Exif body as a
// memory file and runs TifReadComment on it. The request travels to the callback through the
// thread-local g_scan, which has to be set around the parse.
const TifCommentTag kExifCommentTags[37] = {
    {21, 36864, 7, 4, 4},       {22, 36867, 2, 20, 20},    {23, 36868, 2, 20, 20},   {24, 37377, 10, 1, 8},
    {25, 37378, 5, 1, 8},       {26, 37379, 10, 1, 8},     {27, 37380, 10, 1, 8},    {28, 37381, 5, 1, 8},
    {29, 37382, 5, 1, 8},       {30, 37383, 3, 1, 2},      {31, 37384, 3, 1, 2},     {32, 37385, 3, 1, 2},
    {33, 37386, 5, 1, 8},       {34, 33434, 5, 1, 8},      {35, 33437, 5, 1, 8},     {36, 37500, 7, -1, -1},
    {37, 37510, 7, -1, -1},     {38, 37520, 2, -1, -1},    {39, 37521, 2, -1, -1},   {40, 37522, 2, -1, -1},
    {158, 40960, 7, 4, 4},      {159, 40961, 3, 1, 2},     {160, 34850, 3, 1, 2},    {161, 34852, 2, -1, -1},
    {162, 34855, 3, -1, -1},    {163, 34856, 7, -1, -1},   {164, 40964, 2, 13, 13},  {165, 41483, 5, 1, 8},
    {166, 41484, 7, -1, -1},    {167, 41486, 5, 1, 8},     {168, 41487, 5, 1, 8},    {169, 41492, 3, 2, 4},
    {170, 41493, 5, 1, 8},      {171, 41495, 3, 1, 2},     {172, 41728, 7, 1, 1},    {173, 41729, 7, 1, 1},
    {174, 41730, 7, -1, -1}};

// Rows read comment number, tag, TIFF type, count and bytes, with -1 for a variable length:
// comment 43 is tag 2, three rationals, 24 bytes. The comment number is the tag plus 41 in each
// row, and TifReadComment relies on that by subtracting 41 without a search.
const TifCommentTag kGpsCommentTags[27] = {
    {41, 0, 1, 4, 4},   {42, 1, 2, 2, 2},   {43, 2, 5, 3, 24},  {44, 3, 2, 2, 2},   {45, 4, 5, 3, 24},
    {46, 5, 1, 1, 1},   {47, 6, 5, 1, 8},   {48, 7, 5, 3, 24},  {49, 8, 2, -1, -1}, {50, 9, 2, 2, 2},
    {51, 10, 2, 2, 2},  {52, 11, 5, 1, 8},  {53, 12, 2, 2, 2},  {54, 13, 5, 1, 8},  {55, 14, 2, 2, 2},
    {56, 15, 5, 1, 8},  {57, 16, 2, 2, 2},  {58, 17, 5, 1, 8},  {59, 18, 2, -1, -1}, {60, 19, 2, 2, 2},
    {61, 20, 5, 3, 24}, {62, 21, 2, 2, 2},  {63, 22, 5, 3, 24}, {64, 23, 2, 2, 2},  {65, 24, 5, 1, 8},
    {66, 25, 2, 2, 2},  {67, 26, 5, 1, 8}};

namespace {

// The class decides which stored types are accepted, whether values are swapped to machine order
// and how the returned size is computed.
enum Class { kBytes, kRationals, kOneShort, kShorts };

Class ClassOf(int dir, uint16_t tag, uint16_t type) {
    if (dir == 2) return type == 5 || type == 10 ? kRationals : kBytes;
    if (dir == 0) return kBytes;
    // For Exif the class follows from the tag and not from the stored type, so that an entry of an
    // unfitting type is refused with -140 later.
    switch (tag) {
    case 33434: case 33437: case 37377: case 37378: case 37379: case 37380: case 37381: case 37382: case 37386:
    case 41483: case 41486: case 41487: case 41493: return kRationals;
    case 34850: case 37383: case 37384: case 37385: case 40961: case 41488: case 41495: return kOneShort;
    case 34855: case 41492: return kShorts;
    default: return kBytes;
    }
}

// The GPS tags of rationals (the rest are bytes).
bool GpsRational(uint16_t tag) {
    switch (tag) {
    case 2: case 4: case 6: case 7: case 11: case 13: case 15: case 17: case 20: case 22: case 24: case 26: return true;
    default: return false;
    }
}

// The whole data of an entry in file order; a size beyond the file is broken.
int EntryRaw(const TifDirCursor &c, const TifEntry &e, std::vector<uint8_t> &out) {
    const uint64_t size = TifEntryBytes(e);
    // Checked before the allocation: a damaged count of FFFFFFFF rationals would otherwise ask for
    // about 32 GiB.
    if (size > c.uFileSize) return kErrFormat;
    out.assign(static_cast<size_t>(size), 0);
    if (size <= 4) {
        if (size) std::memcpy(out.data(), e.aValue, static_cast<size_t>(size));
        return 1;
    }
    const uint32_t at = TifGet32(c, e.aValue);
    if (static_cast<uint64_t>(at) + size > c.uFileSize) return kErrFormat;
    return TifReadAt(c, at, out.data(), static_cast<uint32_t>(size));
}

} // namespace

// The result is the full data size even if the buffer is shorter or null, so a caller can ask for
// the size first. 0 means the tag is absent, -404 that the page has no Exif or GPS directory, and
// other negative values are errors.
int TifReadComment(YFILE hFile, int nComment, void *pBuffer, uint32_t nBufferSize, const _LOADFILEOPTION &lo) {
    int dir = -1;
    uint16_t tag = 0;
    if (nComment >= 0 && nComment <= 9) {
        dir = 0;
        tag = kDirectoryCommentTags[nComment];
    } else if (nComment >= 41 && nComment <= 67) {
        dir = 2;
        tag = static_cast<uint16_t>(nComment - 41);
    } else {
        for (const TifCommentTag &x : kExifCommentTags)
            if (x.uComment == nComment) {
                dir = 1;
                tag = x.uTag;
            }
    }
    if (dir < 0) return YX_ERR_PARAMETER;
    TifDirCursor c;
    c.hFile = hFile;
    // Page 0 and numbers below -1 fall back to the first page; -1 is passed on unchanged.
    const int32_t page = lo.PageNumber < 1 && lo.PageNumber != -1 ? 1 : lo.PageNumber;
    int s = TifOpenPage(c, (lo.Flags & LOADFILEOPTION_IFD) != 0, lo.IFD, page);
    if (s != 1) return s;
    TifEntry e;
    if (dir != 0) {
        // 34665 and 34853 are the standard pointers to the Exif and GPS directories, kept as
        // entries of the page.
        s = TifFindEntry(c, dir == 1 ? 34665 : 34853, &e);
        if (s < 0) return s;
        if (s == 0) return -404;
        if (e.uType != 4) return 0;
        // From here on the cursor stands on the sub-directory, so the tag searches below no longer
        // see the page's own entries.
        s = TifGotoIfd(c, TifEntryValue(c, e));
        if (s != 1) return s;
    }
    s = TifFindEntry(c, tag, &e);
    if (s <= 0) return s;
    Class k = ClassOf(dir, tag, e.uType);
    if (dir == 2) k = GpsRational(tag) ? kRationals : kBytes;
    auto *out = static_cast<uint8_t *>(pBuffer);
    std::vector<uint8_t> raw;
    switch (k) {
    case kBytes: {
        if (e.uType != 1 && e.uType != 2 && e.uType != 7) return -140;
        // The limit keeps the count positive when it is returned as an int; a negative result
        // would read as an error code.
        if (e.uCount > 0x7FFFFFF0u) return kErrFormat;
        if (out) {
            s = EntryRaw(c, e, raw);
            if (s != 1) return s;
            if (!raw.empty()) std::memcpy(out, raw.data(), raw.size() < nBufferSize ? raw.size() : nBufferSize);
        }
        return static_cast<int>(e.uCount);
    }
    case kRationals: {
        if (e.uType != 5 && e.uType != 10) return -140;
        // 0x0FFFFFFE * 8 is 0x7FFFFFF0, the largest size this limit lets through, and it still
        // fits an int.
        if (e.uCount > 0x0FFFFFFEu) return kErrFormat;
        const uint32_t size = 8 * e.uCount;
        // The focal plane resolutions depend on the unit in tag 41488. If that entry exists it
        // must be a single SHORT, and unit 3, centimetres, is converted to inches. A size query
        // skips the conversion and gets the same 8 from the code below.
        if ((tag == 41486 || tag == 41487) && dir == 1) {
            TifEntry unit;
            const int u = TifFindEntry(c, 41488, &unit);
            if (u < 0) return u;
            if (u == 1 && (unit.uType != 3 || unit.uCount != 1 || e.uCount != 1)) return -140;
            if (u == 1 && TifEntryValue(c, unit) == 3 && out && nBufferSize >= 8) {
                uint32_t v[2];
                s = TifReadEntryData(c, e, v, 8);
                if (s != 1) return s;
                // per centimetre to per inch
                if (v[0] > 0xFFFFFF || v[1] > 0xFFFFFF) {
                    v[0] >>= 8;
                    v[1] >>= 8;
                }
                // An inch is 2.54 cm, so the fraction is multiplied by 254/100: 1000/1 per
                // centimetre becomes 254000/100, or 2540 per inch.
                v[0] *= 254;
                v[1] *= 100;
                std::memcpy(out, v, 8);
                return 8;
            }
        }
        if (out) {
            s = EntryRaw(c, e, raw);
            if (s != 1) return s;
            // The whole array is swapped before the copy is cut to the buffer, so a partial copy
            // also holds machine-order values.
            TifSwapData(c, raw.data(), e.uType, e.uCount);
            if (!raw.empty()) std::memcpy(out, raw.data(), raw.size() < nBufferSize ? raw.size() : nBufferSize);
        }
        return static_cast<int>(size);
    }
    case kOneShort: {
        if (e.uType != 3) return -140;
        if (out) {
            // A single SHORT lies in the value field, so no further read is needed, and
            // TifEntryValue already returns it in machine order.
            const uint16_t v = static_cast<uint16_t>(TifEntryValue(c, e));
            std::memcpy(out, &v, nBufferSize < 2 ? nBufferSize : 2);
        }
        return 2;
    }
    case kShorts: {
        if (e.uType != 3) return -140;
        if (e.uCount > 0x3FFFFFF0u) return kErrFormat;
        if (out) {
            s = EntryRaw(c, e, raw);
            if (s != 1) return s;
            TifSwapData(c, raw.data(), 3, e.uCount);
            if (!raw.empty()) std::memcpy(out, raw.data(), raw.size() < nBufferSize ? raw.size() : nBufferSize);
        }
        return static_cast<int>(2 * e.uCount);
    }
    }
    return 0;
}

namespace {

// The comment request of a JPEG parse in progress on this thread.
struct CommentScan {
    int nComment = 0;
    uint8_t *pBuffer = nullptr;
    uint32_t nSize = 0;
    _LOADFILEOPTION lo{};
    int nResult = 0;
};
// The segment callback has no parameter for context, so the request reaches it through this
// pointer. It is null outside a comment parse, and CommentSegment then ignores what it is given.
thread_local CommentScan *g_scan = nullptr;

int CommentSegment(int nCode, int32_t nLength, uint8_t **ppData) {
    CommentScan *r = g_scan;
    if (!r || nLength < 0) return 0;
    const uint8_t *d = ppData ? *ppData : nullptr;
    // 254 and 225 are the low bytes of the JPEG markers FFFE (comment) and FFE1 (APP1, which
    // carries Exif).
    if (nCode == 254) {
        if (r->nComment == CMNT_SZDESC) {
            if (r->pBuffer && d)
                std::memcpy(r->pBuffer, d, static_cast<uint32_t>(nLength) < r->nSize ? static_cast<uint32_t>(nLength) : r->nSize);
            // The full segment length is reported although the copy above stops at the buffer
            // size, as in TifReadComment.
            r->nResult = nLength;
        }
        return 0;
    }
    if (nCode == 225) {
        if (d && nLength > 2 && ((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M'))) {
            // The memory file must exist before the open and outlive the close, because the handle
            // reads the segment's bytes through it.
            TifMemoryFile mem(d, static_cast<uint32_t>(nLength));
            const YFILE h = Y_RedirectedOpen("DUMMY", Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
            const int s = TifReadComment(h, r->nComment, r->pBuffer, r->nSize, r->lo);
            Y_RedirectedClose(h);
            r->nResult = s;
        }
        return kErrExif; // the first Exif segment ends the search
    }
    return 0;
}

} // namespace

} // namespace yx::cmp

using namespace yx::cmp;

extern "C" YX_EXPORT int fltComment(FLTCOMMENTPARAMS *r) {
    if (!r || !r->pszFile) return -8;
    const YFILE h = Y_RedirectedOpen(r->pszFile, yx::flt::kOpenRead, Y_S_IREAD);
    if (h < 0) return kErrOpen;
    // Closes the handle on each return below, on both the TIFF and the JPEG path.
    yx::flt::FileCloser closer{h};
    uint8_t head[2] = {};
    if (Y_RedirectedRead(h, head, 2) != 2) return kErrRead;
    // A negative size becomes 0; cast directly it would turn into a huge unsigned limit for the
    // copies.
    const uint32_t size = r->nBufferSize > 0 ? static_cast<uint32_t>(r->nBufferSize) : 0;
    const _LOADFILEOPTION lo = r->LoadOptions;
    if ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))
        return TifReadComment(h, r->nIndex, r->pBuffer, size, lo);
    YorlCmpThreadData *t = CmpThread();
    if (!t) return kErrNoMemory;
    // The codec state belongs to the thread and serves one operation at a time, so a call made
    // during another one is turned away before its fields are overwritten.
    if (t->nMode != 0) return kErrBusy;
    CommentScan scan;
    scan.nComment = r->nIndex;
    scan.pBuffer = static_cast<uint8_t *>(r->pBuffer);
    scan.nSize = size;
    scan.lo = lo;
    t->hFile = h;
    t->pSourceBlock = nullptr;
    t->nChunkSize = 4096;
    CmpCodecParams p;
    int s = CmpOpenStreamOn(*t, p);
    if (s != kCmpOk) return s;
    p.pfnSegment = CommentSegment;
    if (lo.PageNumber > 0) p.nPage = lo.PageNumber;
    if (lo.Flags & LOADFILEOPTION_IFD) p.uIfdOffset = lo.IFD;
    g_scan = &scan;
    CmpParseHeader(*t, p); // what the parse meets after the comments does not matter
    // The pointer refers to a local variable and must be cleared before this function returns.
    g_scan = nullptr;
    CmpEndOperation(*t);
    CmpCloseStream(*t);
    // Stays 0 when no segment answered the request.
    return scan.nResult;
}
