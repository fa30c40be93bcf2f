// The directory of a new page: the fixed tag set in ascending order, the
// values that do not fit into entries, the strip table; and the strip table
// rewritten once the real strip sizes are known.
#include "tif_save.h"

#include <algorithm>
#include <cstring>

namespace yx::tif {
namespace {

// The kinds other than kPlain mark entries whose value depends on file positions known only after
// the other entries are gathered, so they start without data.
enum class Kind { kPlain, kStripOffsets, kStripCounts, kExif, kGps };

// One directory entry in the making. Values of up to four bytes end up in field itself; for longer
// ones field holds their file offset.
struct Ent {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> data; // values in file order
    Kind kind = Kind::kPlain;
    uint8_t field[4] = {};
};

// Maps the engine's view to the TIFF orientation code; an unknown view counts as 1, the normal
// position.
int OrientationOf(int vp) {
    switch (vp) {
    case TOP_RIGHT: return 2;
    case BOTTOM_RIGHT: return 3;
    case RIGHT_TOP: return 6;
    case LEFT_TOP: return 5;
    case RIGHT_BOTTOM: return 7;
    case LEFT_BOTTOM: return 8;
    default: return 1; // TOP_LEFT, and BOTTOM_LEFT written last row first
    }
}

// The four values tell rotations apart but not mirrored views, which fall to 0 like the upright
// one.
int CalsOrientation(int vp) {
    switch (vp) {
    case BOTTOM_RIGHT: return 2;
    case RIGHT_TOP: return 3;
    case LEFT_BOTTOM: return 1;
    default: return 0;
    }
}

struct Builder {
    const TiffWriteCursor &w;
    std::vector<Ent> ents;

    // The reference is valid only until the next Add, which may move the vector. Callers therefore
    // fill an entry before they add another.
    Ent &Add(uint16_t tag, uint16_t type, uint32_t count) {
        ents.push_back(Ent{tag, type, count, {}});
        return ents.back();
    }
    void P16(std::vector<uint8_t> &b, uint32_t v) const {
        uint8_t x[2];
        w.Put16(x, v);
        b.insert(b.end(), x, x + 2);
    }
    void P32(std::vector<uint8_t> &b, uint32_t v) const {
        uint8_t x[4];
        w.Put32(x, v);
        b.insert(b.end(), x, x + 4);
    }
    void Short(uint16_t tag, std::initializer_list<uint32_t> v) {
        Ent &e = Add(tag, kShort, static_cast<uint32_t>(v.size()));
        for (uint32_t x : v) P16(e.data, x);
    }
    void Long(uint16_t tag, uint32_t v) { P32(Add(tag, kLong, 1).data, v); }
    // Takes numerator and denominator pairs: {300, 1} is one value of eight bytes, so it is stored
    // outside the entry.
    void Rational(uint16_t tag, std::initializer_list<uint32_t> v) {
        Ent &e = Add(tag, kRational, static_cast<uint32_t>(v.size() / 2));
        for (uint32_t x : v) P32(e.data, x);
    }
    void Comment(uint16_t tag, const YorlCommentTable *t, int slot) {
        // A missing or empty comment gives no entry at all, rather than an empty string.
        if (!t || !t->pComments[slot] || t->nCommentSizes[slot] == 0) return;
        std::vector<uint8_t> text = flt::AsciiValue(t->pComments[slot], t->nCommentSizes[slot]);
        // The count is that of the finished text from AsciiValue, not the size stored in the
        // comment table.
        Add(tag, kAscii, static_cast<uint32_t>(text.size())).data = std::move(text);
    }
    // A caller tag's values swapped element by element for big-endian files.
    void Caller(const YorlTagNode &n) {
        const uint64_t bytes = ValueBytes(n.uType, n.uCount);
        // An oversized caller tag is left out without an error, and the page is still written.
        if (bytes > 0x7FFFFFF0u) return;
        if (n.uType == kAscii) {
            std::vector<uint8_t> text = flt::AsciiValue(n.pData, static_cast<size_t>(bytes));
            Add(n.uTag, kAscii, static_cast<uint32_t>(text.size())).data = std::move(text);
            return;
        }
        Ent &e = Add(n.uTag, n.uType, n.uCount);
        const auto *p = static_cast<const uint8_t *>(n.pData);
        // The values are copied before SwapValues turns them, so the caller's node keeps its own
        // byte order.
        e.data.assign(p, p + bytes);
        SwapValues(w.cOrder, n.uType, n.uCount, e.data.data());
    }
};

// Positions go through a signed 32-bit seek, so a target beyond 2 GB - 1 fails here instead of
// wrapping negative.
bool SeekTo(YFILE h, uint64_t pos) {
    return pos <= INT32_MAX && Y_RedirectedSeek(h, static_cast<int32_t>(pos), 0) == static_cast<int32_t>(pos);
}

// The directory as it stands in the file: count, entries, link to the next.
std::vector<uint8_t> PackDirectory(TiffWriteCursor &w, const std::vector<Ent> &ents) {
    w.nEntries = static_cast<int32_t>(ents.size());
    // Two bytes of count, 12 per entry and four for the link: 20 entries take 246 bytes.
    std::vector<uint8_t> dir(2 + 12 * ents.size() + 4);
    w.Put16(dir.data(), static_cast<uint32_t>(ents.size()));
    for (size_t i = 0; i < ents.size(); ++i) {
        uint8_t *p = dir.data() + 2 + 12 * i;
        const Ent &e = ents[i];
        w.Put16(p, e.tag);
        w.Put16(p + 2, e.type);
        w.Put32(p + 4, e.count);
        // The field already holds bytes in file order, so it is copied and not put through Put32.
        std::memcpy(p + 8, e.field, 4);
    }
    w.Put32(dir.data() + dir.size() - 4, w.uNext);
    return dir;
}

} // namespace

// Gathers the entries, then lays the page out as directory, long values, strip table and image
// data. The directory is written last, because its fields need the offsets of everything behind
// it; until then only its space is reserved.
int WriteDirectory(TiffWriteCursor &w, const DirectoryLayout &d) {
    const bool cals = w.uFlags & kWriteCals, tiled = w.uFlags & kWriteTiled;
    const bool cmyk = w.uFlags & kWriteCmyk, ycc = w.uFlags & kWriteYcc;
    const int depth = d.nBits;
    const uint32_t opt = d.uOptFlags;
    const YorlCommentTable *cm = d.pComments;
    Builder b{w, {}};

    if (!(opt & kOptNoSubfileType)) b.Long(254, 2);
    b.Long(256, static_cast<uint32_t>(d.nWidth));
    b.Long(257, static_cast<uint32_t>(d.nHeight));
    int samples = 1;
    if (depth > 16) {
        // 24 and 48 bits have three samples, 32 and 64 have four, and CMYK adds one, so a 32-bit
        // CMYK page has five. Tag 258 lists the bits of each sample separately.
        samples = (depth == 32 || depth == 64) ? 4 : 3;
        if (cmyk) ++samples;
        Ent &e = b.Add(258, kShort, static_cast<uint32_t>(samples));
        for (int i = 0; i < samples; ++i) b.P16(e.data, depth > 47 ? 16 : 8);
    } else {
        b.Short(258, {static_cast<uint32_t>(depth)});
    }
    if (!cals) b.Short(259, {static_cast<uint32_t>(d.nCompression)});
    uint32_t photometric;
    if (depth == 1) {
        const uint8_t *t = d.pPalette;
        // The triplets are red first and RGBQUAD is blue first, hence the reversed indexes. A
        // missing palette stands for black at 0 and white at 1.
        const RGBQUAD two[2] = {{t ? t[2] : uint8_t{0}, t ? t[1] : uint8_t{0}, t ? t[0] : uint8_t{0}, 0},
                                {t ? t[5] : uint8_t{255}, t ? t[4] : uint8_t{255}, t ? t[3] : uint8_t{255}, 0}};
        photometric = flt::ZeroIsWhite(two) ? kWhiteIsZero : kBlackIsZero;
    }
    else if (depth <= 8) photometric = d.pPalette ? kPalette : kBlackIsZero;
    else if (cmyk) photometric = kSeparated;
    else if (ycc) photometric = kYCbCr;
    else if (w.uFlags & kWriteGray) photometric = kBlackIsZero;
    else photometric = kRgb;
    b.Short(262, {photometric});
    // Fax pages state their fill order in either case. Uncompressed 1-bit pages do so only when
    // SaveStrips reverses their bits.
    const bool fax = d.nCompression == kGroup3 || d.nCompression == kGroup4;
    if (fax || (d.nCompression == kNone && depth == 1 && (opt & kOptFillOrder2)))
        b.Short(266, {(opt & kOptFillOrder2) ? 2u : 1u});
    b.Comment(269, cm, 7);
    b.Comment(270, cm, 3);
    b.Comment(271, cm, 5);
    b.Comment(272, cm, 6);
    // Only the count is known here; the offset is filled in once the long values have been placed.
    b.Add(tiled ? 324 : 273, kLong, static_cast<uint32_t>(d.nStrips)).kind = Kind::kStripOffsets;
    if (!cals) b.Short(274, {static_cast<uint32_t>(OrientationOf(d.nViewPerspective))});
    b.Short(277, {static_cast<uint32_t>(samples)});
    if (tiled) {
        b.Long(322, static_cast<uint32_t>(d.nTileWidth));
        // A tile is as high as the page, so the tiles stand side by side in a single row.
        b.Long(323, static_cast<uint32_t>(d.nHeight));
    } else {
        b.Long(278, static_cast<uint32_t>(d.nRowsPerStrip));
    }
    b.Add(tiled ? 325 : 279, kLong, static_cast<uint32_t>(d.nStrips)).kind = Kind::kStripCounts;
    b.Rational(282, {static_cast<uint32_t>(d.nXRes), 1});
    b.Rational(283, {static_cast<uint32_t>(d.nYRes), 1});
    if (!cals) b.Short(284, {1});
    b.Comment(285, cm, 8);
    // each coding carries only its own options: the other one is an unknown field to readers
    if (d.nCompression == kGroup3 && !cals) b.Long(292, static_cast<uint32_t>(d.nG3Options) | 0x4);
    if (d.nCompression == kGroup4 && !cals) b.Long(293, 0);
    b.Short(296, {2});
    // The second value is the total number of pages; 0 means it is not given.
    if (!(opt & kOptNoPageNumber)) b.Short(297, {w.uPageIndex, 0});
    b.Comment(305, cm, 9);
    b.Comment(306, cm, 2);
    b.Comment(315, cm, 0);
    b.Comment(316, cm, 4);
    // The map lists all reds, then all greens, then all blues, while the palette is interleaved; c
    // picks the colour and i the entry. Multiplying by 256 widens 255 to 65280. At depth 4 this
    // makes 48 values, 96 bytes.
    if (depth >= 2 && depth <= 8 && d.pPalette) {
        const uint32_t n = 1u << depth;
        Ent &e = b.Add(320, kShort, 3 * n);
        for (int c = 0; c < 3; ++c)
            for (uint32_t i = 0; i < n; ++i) b.P16(e.data, d.pPalette[3 * i + c] * 256u);
    }
    // Describes the fourth colour sample, or the fifth one behind K, as extra data of unspecified
    // meaning.
    if (depth == 32 || depth == 64) b.Short(338, {0});
    if (ycc) {
        // Two across and one down matches the Y, Y, Cb, Cr units BgrToYcc produces.
        b.Short(530, {2, 1});
        b.Short(531, {2});
        b.Rational(532, {0, 1, 255, 1, 128, 1, 255, 1, 128, 1, 255, 1});
    }
    b.Comment(33432, cm, 1);
    if (cals) {
        b.Short(33465, {static_cast<uint32_t>(CalsOrientation(d.nViewPerspective))});
        b.Short(33466, {4});
        b.Short(33467, {0});
    }
    if (w.uFlags & kWriteExif) {
        b.Add(34665, kLong, 1).kind = Kind::kExif;
        if (HasGpsDirectory(cm)) b.Add(34853, kLong, 1).kind = Kind::kGps;
    }
    // The strip entries above are added in ascending tag order. Tiled pages break it, as 324 takes
    // the place of 273, and so do caller tags, so only these need the sort further down.
    bool sort = tiled;
    for (const YorlTagNode *n = d.pTags; n; n = n->pNext) {
        if (!CallerTagWritten(*n)) continue;
        // one entry per tag: the newest value, never a second copy of an entry written above
        if (std::any_of(b.ents.begin(), b.ents.end(), [&](const Ent &e) { return e.tag == n->uTag; })) continue;
        b.Caller(*n);
        sort = true;
    }

    const int count = static_cast<int>(b.ents.size());
    const YFILE h = w.hFile;
    // A new file gets its header first: the order mark twice, the magic number and a link of 0.
    // The directory follows right behind it at offset 8.
    if (w.uFlags & kWriteNewFile) {
        uint8_t head[8] = {static_cast<uint8_t>(w.cOrder), static_cast<uint8_t>(w.cOrder)};
        w.Put16(head + 2, w.uMagic);
        w.Put32(head + 4, 0); // linked when the page is complete
        if (!SeekTo(h, 0)) return YX_ERR_SEEK;
        if (WriteAll(h, head, 8) != YX_OK) return YX_ERR_WRITE;
        w.uIfd = 8;
    }
    // With 20 entries in a new file the directory takes 246 bytes from offset 8, so the values
    // begin at 254.
    const uint32_t dirSize = 2 + 12u * static_cast<uint32_t>(count) + 4;
    uint64_t pos = uint64_t{w.uIfd} + dirSize;
    if (!SeekTo(h, pos)) return YX_ERR_SEEK;

    std::vector<uint8_t> tail;
    // tailBase plus the size of tail is the file offset of the next value. flush keeps this true
    // by moving tailBase on by what it wrote.
    uint64_t tailBase = pos;
    auto flush = [&]() -> int {
        if (!tail.empty() && WriteAll(h, tail.data(), tail.size()) != YX_OK) return YX_ERR_WRITE;
        tailBase += tail.size();
        tail.clear();
        return YX_OK;
    };
    bool dropGps = false;
    for (Ent &e : b.ents) {
        switch (e.kind) {
        case Kind::kStripOffsets: case Kind::kStripCounts: continue;
        case Kind::kExif: case Kind::kGps: {
            // The Exif and GPS writers put their bytes straight into the file, so the pending
            // values have to go out first to keep their offsets right.
            int st = flush();
            if (st != YX_OK) return st;
            TiffFileCursor c;
            c.hFile = h;
            c.cOrder = w.cOrder;
            c.uFileSize = static_cast<uint32_t>(tailBase);
            uint32_t at = static_cast<uint32_t>(tailBase), off = 0;
            st = e.kind == Kind::kExif ? WriteExifDirectory(c, cm, at, off) : WriteGpsDirectory(c, cm, at, off);
            if (st < 0) return st;
            if (st == 0) {
                dropGps = true;
                continue;
            }
            w.Put32(e.field, off);
            // The sub-directory now lies behind the earlier values. Collecting goes on from its
            // end, and the seek brings the file there for the next flush.
            tailBase = at;
            if (!SeekTo(h, tailBase)) return YX_ERR_SEEK;
            continue;
        }
        default: break;
        }
        // Short values sit at the start of the field whatever the byte order, with the rest left
        // at 0.
        if (e.data.size() <= 4) {
            std::copy(e.data.begin(), e.data.end(), e.field);
            continue;
        }
        w.Put32(e.field, static_cast<uint32_t>(tailBase + tail.size()));
        tail.insert(tail.end(), e.data.begin(), e.data.end());
        // A padding byte after an odd value keeps the following offsets even.
        if (tail.size() & 1) tail.push_back(0);
    }
    // The space reserved for the directory still counts the dropped entry. The packed directory is
    // 12 bytes shorter and leaves a gap behind it, but the offsets already handed out stay right.
    if (dropGps)
        b.ents.erase(std::remove_if(b.ents.begin(), b.ents.end(), [](const Ent &e) { return e.kind == Kind::kGps; }),
                     b.ents.end());

    // the strip table
    const uint32_t strips = static_cast<uint32_t>(std::max(d.nStrips, 1));
    // P is where the strip table starts, or the image data itself when there is one strip, whose
    // offset and size fit into their entries.
    const uint64_t P = tailBase + tail.size();
    uint64_t dataStart = P;
    if (strips > 1) {
        // Four bytes of offset and four of count per strip: with 4 strips and P = 1000 the offsets
        // lie at 1000, the counts at 1016 and the data at 1032.
        dataStart = P + 8ull * strips;
        if (dataStart > 0xFFFFFFFFull) return YX_ERR_WRITE;
        std::vector<uint8_t> arr;
        arr.reserve(8ull * strips);
        uint64_t at = dataStart;
        // The strips are taken to lie back to back, each offset being the previous one plus its
        // expected size. FinishStripTable relies on the same arrangement.
        for (uint32_t i = 0; i < strips; ++i) {
            b.P32(arr, static_cast<uint32_t>(at));
            at += d.pExpected ? d.pExpected[i] : 0;
        }
        for (uint32_t i = 0; i < strips; ++i) b.P32(arr, d.pExpected ? d.pExpected[i] : 0);
        tail.insert(tail.end(), arr.begin(), arr.end());
    }
    for (Ent &e : b.ents) {
        if (e.kind == Kind::kStripOffsets) w.Put32(e.field, static_cast<uint32_t>(P));
        else if (e.kind == Kind::kStripCounts)
            w.Put32(e.field, strips > 1 ? static_cast<uint32_t>(P + 4ull * strips) : (d.pExpected ? d.pExpected[0] : 0));
    }
    int st = flush();
    if (st != YX_OK) return st;

    // The fields are final by now and move along with their entries, so sorting does not disturb
    // an offset.
    if (sort)
        std::stable_sort(b.ents.begin(), b.ents.end(), [](const Ent &x, const Ent &y) { return x.tag < y.tag; });
    std::vector<uint8_t> dir = PackDirectory(w, b.ents);
    if (!SeekTo(h, w.uIfd)) return YX_ERR_SEEK;
    if (WriteAll(h, dir.data(), dir.size()) != YX_OK) return YX_ERR_WRITE;
    // The directory write left the file behind the directory; callers write the image from the
    // current position.
    if (!SeekTo(h, dataStart)) return YX_ERR_SEEK;
    return YX_OK;
}

// Simpler than WriteDirectory: there is one strip and no sub-directory, so the offsets can be
// worked out in memory and the directory and its values go out in a single write.
int WriteVectorDirectory(TiffWriteCursor &w, const YorlCommentTable *pComments, uint32_t uOptFlags,
                         const YorlTagNode *pTags) {
    (void)uOptFlags;
    Builder b{w, {}};
    b.Long(254, 2);
    b.Short(259, {static_cast<uint32_t>(kDxf2)});
    b.Long(279, 0);
    b.Short(297, {w.uPageIndex, 0});
    // Indexed by comment slot and paired with the same tags as in WriteDirectory. Slot order is
    // not tag order, which is one reason this directory is always sorted.
    static const uint16_t tags[10] = {315, 33432, 306, 270, 316, 271, 272, 269, 285, 305};
    for (int slot = 0; slot < 10; ++slot) b.Comment(tags[slot], pComments, slot);
    for (const YorlTagNode *n = pTags; n; n = n->pNext) {
        if (!CallerTagWritten(*n)) continue;
        if (std::any_of(b.ents.begin(), b.ents.end(), [&](const Ent &e) { return e.tag == n->uTag; })) continue;
        b.Caller(*n);
    }
    // Added before the directory size is computed, so that tailBase counts this entry too.
    b.Add(273, kLong, 1).kind = Kind::kStripOffsets;
    const YFILE h = w.hFile;
    if (w.uFlags & kWriteNewFile) {
        uint8_t head[8] = {static_cast<uint8_t>(w.cOrder), static_cast<uint8_t>(w.cOrder)};
        w.Put16(head + 2, w.uMagic);
        w.Put32(head + 4, 0); // linked when the page is complete
        if (!SeekTo(h, 0)) return YX_ERR_SEEK;
        if (WriteAll(h, head, 8) != YX_OK) return YX_ERR_WRITE;
        w.uIfd = 8;
    }
    const uint64_t tailBase = uint64_t{w.uIfd} + 2 + 12ull * b.ents.size() + 4;
    std::vector<uint8_t> tail;
    for (Ent &e : b.ents) {
        if (e.kind == Kind::kStripOffsets) continue;
        if (e.data.size() <= 4) {
            std::copy(e.data.begin(), e.data.end(), e.field);
            continue;
        }
        w.Put32(e.field, static_cast<uint32_t>(tailBase + tail.size()));
        tail.insert(tail.end(), e.data.begin(), e.data.end());
        if (tail.size() & 1) tail.push_back(0);
    }
    const uint64_t dataStart = tailBase + tail.size();
    // The limit is that of SeekTo, which has to reach the drawing's first byte at the end.
    if (dataStart > 0x7FFFFFFFu) return YX_ERR_WRITE;
    for (Ent &e : b.ents)
        if (e.kind == Kind::kStripOffsets) w.Put32(e.field, static_cast<uint32_t>(dataStart));
    std::stable_sort(b.ents.begin(), b.ents.end(), [](const Ent &x, const Ent &y) { return x.tag < y.tag; });
    std::vector<uint8_t> dir = PackDirectory(w, b.ents);
    // The values were given offsets starting right behind the directory, so they have to be
    // appended directly to it.
    dir.insert(dir.end(), tail.begin(), tail.end());
    if (!SeekTo(h, w.uIfd)) return YX_ERR_SEEK;
    if (WriteAll(h, dir.data(), dir.size()) != YX_OK) return YX_ERR_WRITE;
    return SeekTo(h, dataStart) ? YX_OK : YX_ERR_SEEK;
}

// Reads the directory back from the file and replaces the expected strip sizes with the real ones.
// It needs the layout WriteDirectory made: an offset array, directly behind it the count array,
// then the strips without gaps.
int FinishStripTable(YFILE h, char cOrder, uint32_t uIfd, const uint32_t *pCounts, int32_t nStrips) {
    // Serves only for its byte order helpers; the page's real cursor is not touched.
    TiffWriteCursor w;
    w.cOrder = cOrder;
    uint8_t nb[2];
    if (!SeekTo(h, uIfd)) return YX_ERR_SEEK;
    if (Y_RedirectedRead(h, nb, 2) != 2) return YX_ERR_READ;
    const uint32_t count = w.U16(nb);
    std::vector<uint8_t> raw(12u * count);
    if (count && Y_RedirectedRead(h, raw.data(), 12u * count) != static_cast<int>(12u * count)) return YX_ERR_READ;
    const uint32_t n = static_cast<uint32_t>(std::max(nStrips, 0));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *p = raw.data() + 12 * i;
        const uint16_t tag = w.U16(p);
        const uint32_t cnt = w.U32(p + 4), value = w.U32(p + 8);
        // A single offset is stored in the entry and already points at the data, so only arrays
        // are rewritten. They are recomputed because real strips are often shorter than planned.
        if ((tag == 273 || tag == 324) && cnt > 1) {
            std::vector<uint8_t> arr(4ull * cnt);
            // The data starts behind both arrays. With 4 strips, an array at 1000 and real sizes
            // 500, 300, 200 and 100, the offsets become 1032, 1532, 1832 and 2032.
            uint64_t at = uint64_t{value} + 8ull * cnt;
            for (uint32_t k = 0; k < cnt; ++k) {
                w.Put32(arr.data() + 4 * k, static_cast<uint32_t>(at));
                // A strip without a given size counts as 0 bytes, which also keeps the read inside
                // pCounts.
                at += k < n ? pCounts[k] : 0;
            }
            if (!SeekTo(h, value)) return YX_ERR_SEEK;
            if (WriteAll(h, arr.data(), arr.size()) != YX_OK) return YX_ERR_WRITE;
        } else if (tag == 279 || tag == 325) {
            std::vector<uint8_t> arr(4ull * std::max<uint32_t>(cnt, 1));
            for (uint32_t k = 0; k < cnt; ++k) w.Put32(arr.data() + 4 * k, k < n ? pCounts[k] : 0);
            // A single count lies in the entry's own value field: for entry 5 of a directory at 8
            // that is 8 + 2 + 60 + 8 = 78. With more strips the field points to the array.
            const uint32_t at = cnt == 1 ? uIfd + 2 + 12 * i + 8 : value;
            if (!SeekTo(h, at)) return YX_ERR_SEEK;
            // Returning here relies on ascending tags: 273 comes before 279 and 324 before 325, so
            // the offsets have been dealt with by now.
            return WriteAll(h, arr.data(), 4ull * cnt) == YX_OK ? YX_OK : YX_ERR_WRITE;
        }
    }
    return YX_OK;
}

} // namespace yx::tif
