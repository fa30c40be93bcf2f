// Exif and GPS directories of an Exif page, filled from the comment table.
// Each directory is built whole in memory (entries, next offset 0, values)
// and written with one write where the page writer puts it.
#include "tif_internal.h"

#include <cstring>

namespace yx::tif {
namespace {

// Being 0, it also applies to the zeros in the GPS counts table, tags 8 and 18.
constexpr uint32_t kAny = 0; // any length

struct Field {
    uint16_t tag;
    uint16_t type;
    uint32_t count; // kAny: as many values as the comment holds
    int16_t slot;   // comment slot; -1 for the constants
};

// The Exif directory in tag order.
constexpr Field kExif[] = {
    {33434, kRational, 1, 34},  {33437, kRational, 1, 35},  {34850, kShort, 1, 160},
    {34852, kAscii, kAny, 161}, {34855, kShort, kAny, 162}, {34856, kUndefined, kAny, 163},
    {36864, kUndefined, 4, -1}, {36867, kAscii, 20, 22},    {36868, kAscii, 20, 23},
    {37377, kSRational, 1, 24}, {37378, kRational, 1, 25},  {37379, kSRational, 1, 26},
    {37380, kSRational, 1, 27}, {37381, kRational, 1, 28},  {37382, kRational, 1, 29},
    {37383, kShort, 1, 30},     {37384, kShort, 1, 31},     {37385, kShort, 1, 32},
    {37386, kRational, 1, 33},  {37500, kUndefined, kAny, 36}, {37510, kUndefined, kAny, 37},
    {37520, kAscii, kAny, 38},  {37521, kAscii, kAny, 39},  {37522, kAscii, kAny, 40},
    {40960, kUndefined, 4, -1}, {40961, kShort, 1, -1},     {40964, kAscii, 13, 164},
    {41483, kRational, 1, 165}, {41484, kUndefined, kAny, 166}, {41486, kRational, 1, 167},
    {41487, kRational, 1, 168}, {41488, kShort, 1, -1},     {41492, kShort, 2, 169},
    {41493, kRational, 1, 170}, {41495, kShort, 1, 171},    {41728, kUndefined, 1, 172},
    {41729, kUndefined, 1, 173}, {41730, kUndefined, kAny, 174},
};

// GPS tags 0-26 come from slots 41-67.
Field GpsField(int tag) {
    // Both tables are indexed by the tag itself, so tag must be 0 to 26. Tag 2 gives three
    // rationals, and its comment must therefore be exactly 24 bytes long.
    static const uint16_t types[27] = {kByte, kAscii, kRational, kAscii, kRational, kByte, kRational,
                                       kRational, kAscii, kAscii, kAscii, kRational, kAscii, kRational,
                                       kAscii, kRational, kAscii, kRational, kAscii, kAscii, kRational,
                                       kAscii, kRational, kAscii, kRational, kAscii, kRational};
    static const uint8_t counts[27] = {4, 2, 3, 2, 3, 1, 1, 3, 0, 2, 2, 1, 2, 1, 2, 1, 2, 1, 0, 2, 3, 2, 3, 2, 1, 2, 1};
    return {static_cast<uint16_t>(tag), types[tag], counts[tag], static_cast<int16_t>(CMNT_GPSVERSIONID + tag)};
}

// The comment of a slot when its length fits the field: its values and count.
bool Qualifies(const YorlCommentTable *t, const Field &f, const uint8_t *&data, uint32_t &count) {
    // The constants carry slot -1 and are refused here; WriteExifDirectory supplies their values
    // itself. On success data points into the comment table, not to a copy, so the table must stay
    // unchanged until the block is built.
    if (!t || f.slot < 0 || f.slot >= CMNT_COUNT) return false;
    data = static_cast<const uint8_t *>(t->pComments[f.slot]);
    const uint32_t len = t->nCommentSizes[f.slot];
    if (!data || len == 0) return false;
    const uint32_t size = TypeSize(f.type);
    if (f.count == kAny) {
        // Only whole values are accepted: 6 bytes of kShort give a count of 3, while 5 bytes leave
        // the field out of the directory.
        if (len % size != 0) return false;
        count = len / size;
        return true;
    }
    // A fixed field needs its exact size; a date of 19 characters without its terminating zero
    // does not match the 20 of tag 36867 and is skipped.
    if (uint64_t{f.count} * size != len) return false;
    count = f.count;
    return true;
}

// The data is borrowed, from the comment table or from a constant, and is in the machine's order;
// WriteBlock swaps its own copy.
struct Item {
    Field f;
    uint32_t count;
    const uint8_t *data;
};

// Writes one directory of the items at uPos (made even) as one block.
int WriteBlock(TiffFileCursor &c, const std::vector<Item> &items, uint32_t &uPos, uint32_t &uOffset) {
    const uint32_t start = (uPos + 1) & ~1u;
    // Values of more than 4 bytes follow the directory, each rounded up to an even length. Two
    // items, one of them a 20-byte date and the other inline, take 2 + 24 + 4 + 20 = 50 bytes.
    const uint64_t dirBytes = 2 + 12ull * items.size() + 4;
    uint64_t total = dirBytes;
    for (const Item &it : items) {
        const uint64_t n = ValueBytes(it.f.type, it.count);
        if (n > 4) total += (n + 1) & ~uint64_t{1};
    }
    // Tested in 64 bits before the block is allocated, so the 32-bit offsets computed below cannot
    // overflow.
    if (start + total > 0x7FFFFFFFu) return YX_ERR_WRITE;
    // The zero fill supplies the next offset and the pad byte behind a value of odd length.
    std::vector<uint8_t> block(static_cast<size_t>(total), 0);
    uint8_t *p = block.data();
    // One byte is enough for the count: there are at most 38 Exif items or 27 GPS items.
    if (c.Big()) p[0] = 0, p[1] = static_cast<uint8_t>(items.size());
    else p[0] = static_cast<uint8_t>(items.size()), p[1] = 0;
    // Relative to the block; start is added for the offset stored in the entry. The directory size
    // is even, as are start and every step, so each value begins on an even offset.
    uint64_t values = dirBytes;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item &it = items[i];
        IfdEntry e;
        e.tag = it.f.tag;
        e.type = it.f.type;
        e.count = it.count;
        const uint64_t n = ValueBytes(e.type, e.count);
        // A value of up to 4 bytes goes into the entry itself, at the front of the value field; a
        // longer one goes behind the directory, and the entry gets its offset.
        uint8_t *dst = n > 4 ? p + values : e.value;
        std::memcpy(dst, it.data, static_cast<size_t>(n));
        SwapValues(c.cOrder, e.type, e.count, dst);
        if (n > 4) {
            const uint32_t off = static_cast<uint32_t>(start + values);
            if (c.Big()) e.value[0] = off >> 24, e.value[1] = off >> 16 & 0xFF, e.value[2] = off >> 8 & 0xFF,
                         e.value[3] = off & 0xFF;
            else flt::PutLe32(e.value, off);
            values += (n + 1) & ~uint64_t{1};
        }
        PutEntry(c, e, p + 2 + 12 * i);
    }
    // An odd uPos gets one zero byte first: at 101 the pad fills 101 and the directory starts at
    // 102.
    const int st = WriteAt(c, uPos, start != uPos ? "\0" : nullptr, start - uPos);
    if (st != YX_OK) return st;
    const int st2 = WriteAt(c, start, block.data(), static_cast<uint32_t>(block.size()));
    if (st2 != YX_OK) return st2;
    // uOffset and uPos change only after both writes succeed; uPos then stands right behind the
    // block, ready for whatever is written next.
    uOffset = start;
    uPos = start + static_cast<uint32_t>(block.size());
    if (uPos > c.uFileSize) c.uFileSize = uPos;
    return YX_OK;
}

std::vector<Item> GpsItems(const YorlCommentTable *t) {
    std::vector<Item> items;
    // Walking the tags upwards leaves the entries sorted by tag, as TIFF requires of a directory.
    for (int tag = 0; tag < 27; ++tag) {
        const Field f = GpsField(tag);
        const uint8_t *data = nullptr;
        uint32_t count = 0;
        if (Qualifies(t, f, data, count)) items.push_back({f, count, data});
    }
    return items;
}

} // namespace

// Three constant entries are added whatever the table holds, so the directory is never empty; a
// null table still gives 2 + 36 + 4 = 42 bytes.
int WriteExifDirectory(TiffFileCursor &c, const YorlCommentTable *t, uint32_t &uPos, uint32_t &uOffset) {
    static const uint8_t kExifVersion[4] = {'0', '2', '0', '0'};
    static const uint8_t kFlashpixVersion[4] = {'0', '1', '0', '0'};
    static const uint16_t kColorSpace = 1, kInch = 2;
    std::vector<Item> items;
    bool focalPlane = false;
    for (const Field &f : kExif) {
        switch (f.tag) {
        case 36864: items.push_back({f, 4, kExifVersion}); continue;
        case 40960: items.push_back({f, 4, kFlashpixVersion}); continue;
        case 40961: items.push_back({f, 1, reinterpret_cast<const uint8_t *>(&kColorSpace)}); continue;
        // The unit is written only beside a focal plane resolution. This relies on 41486 and 41487
        // standing before 41488 in kExif, so that the flag is already set here.
        case 41488:
            if (focalPlane) items.push_back({f, 1, reinterpret_cast<const uint8_t *>(&kInch)});
            continue;
        default: break;
        }
        const uint8_t *data = nullptr;
        uint32_t count = 0;
        if (!Qualifies(t, f, data, count)) continue;
        items.push_back({f, count, data});
        if (f.tag == 41486 || f.tag == 41487) focalPlane = true;
    }
    return WriteBlock(c, items, uPos, uOffset);
}

// Uses the same selection as WriteGpsDirectory, so the answer matches what that would write for
// the same table.
bool HasGpsDirectory(const YorlCommentTable *t) { return !GpsItems(t).empty(); }

int WriteGpsDirectory(TiffFileCursor &c, const YorlCommentTable *t, uint32_t &uPos, uint32_t &uOffset) {
    const std::vector<Item> items = GpsItems(t);
    // 0 tells that nothing was written, as distinct from YX_OK; uPos and uOffset keep their old
    // values.
    if (items.empty()) return 0;
    return WriteBlock(c, items, uPos, uOffset);
}

} // namespace yx::tif
