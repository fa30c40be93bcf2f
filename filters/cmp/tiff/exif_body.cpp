// The body of the Exif segment of a save: a little TIFF file with the
// primary directory (text comments, resolution), the Exif and GPS
// sub-directories (camera comments) and, with a stamp, a second directory
// holding the thumbnail, JPEG-coded or uncompressed.
#include "tif_edit.h"
#include "tif_memfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Declared here so that JpegStamp can run a complete save from within a save that is already under
// way.
extern "C" int fltSave(FLTSAVEPARAMS *);

namespace yx::cmp {
namespace {

// One directory in the making: entries with their data in file order.
struct Ifd {
    // Borrowed, not owned: the cursor gives the byte order and has to outlive the directory.
    const TifDirCursor *c;
    // Runs parallel to data: entry i belongs to data[i], so both vectors must grow together, as
    // they do in Add.
    std::vector<TifEntry> entries;
    std::vector<std::vector<uint8_t>> data; // per entry, values longer than 4 bytes
    // Takes d already in the file's byte order. Up to 4 bytes go into the entry itself; anything
    // longer is kept aside until Write knows its offset.
    void Add(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> d) {
        TifEntry e;
        e.uTag = tag;
        e.uType = type;
        e.uCount = count;
        if (d.size() <= 4) {
            std::memcpy(e.aValue, d.data(), d.size());
            // An emptied vector still takes its slot below. Write reads an empty slot as "value is
            // inline" and leaves aValue alone.
            d.clear();
        }
        entries.push_back(e);
        data.push_back(std::move(d));
    }
    void Short(uint16_t tag, uint32_t v) {
        std::vector<uint8_t> d(2);
        TifPut16(*c, d.data(), v);
        Add(tag, 3, 1, d);
    }
    void Long(uint16_t tag, uint32_t v) {
        std::vector<uint8_t> d(4);
        TifPut32(*c, d.data(), v);
        Add(tag, 4, 1, d);
    }
    void Longs(uint16_t tag, uint16_t type, std::initializer_list<uint32_t> vals) {
        std::vector<uint8_t> d(vals.size() * 4);
        size_t i = 0;
        for (uint32_t v : vals) TifPut32(*c, d.data() + 4 * i++, v);
        // Types 5 and 10 are fractions made of two longs each, so the count is half the number of
        // values: the 12 longs passed for tag 532 give a count of 6 and 48 bytes of data.
        Add(tag, type, static_cast<uint32_t>(type == 5 || type == 10 ? vals.size() / 2 : vals.size()), d);
    }
    // Machine-order values of a type, converted to the file's order.
    void Values(uint16_t tag, uint16_t type, uint32_t count, const void *p, size_t n) {
        // The swap works on this copy, so the caller's values keep their machine order.
        std::vector<uint8_t> d(static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
        TifSwapData(*c, d.data(), type, count);
        Add(tag, type, count, d);
    }
    // Size of the directory and its data.
    uint32_t Size() const {
        // A 2-byte entry count, 12 bytes per entry and the 4-byte offset of the next directory.
        uint32_t n = 2 + 12u * static_cast<uint32_t>(entries.size()) + 4;
        // Each value is padded to an even length, so 5 bytes take 6. Write has to advance by the
        // same rounding, because the offsets of later directories are computed from this size
        // before anything is written.
        for (const auto &d : data) n += static_cast<uint32_t>((d.size() + 1) & ~size_t{1});
        return n;
    }
    // Places the directory at 'at' in out (entries sorted), data behind it.
    void Write(std::vector<uint8_t> &out, uint32_t at, uint32_t next) {
        std::vector<size_t> order(entries.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // TIFF wants entries in ascending tag order, while callers may add them in any order.
        // Sorting indices keeps entries and data paired, and equal tags stay in the order they
        // were added.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return entries[a].uTag < entries[b].uTag; });
        if (out.size() < at + Size()) out.resize(at + Size(), 0);
        uint32_t pos = at + 2 + 12u * static_cast<uint32_t>(entries.size()) + 4;
        std::vector<TifEntry> sorted;
        for (size_t i : order) {
            // A copy gets the offset, so the stored entry stays unpatched.
            TifEntry e = entries[i];
            if (!data[i].empty()) {
                TifPut32(*c, e.aValue, pos);
                std::memcpy(out.data() + pos, data[i].data(), data[i].size());
                pos += static_cast<uint32_t>((data[i].size() + 1) & ~size_t{1});
            }
            sorted.push_back(e);
        }
        std::vector<uint8_t> body;
        TifPackEntries(*c, sorted, body);
        TifPut16(*c, out.data() + at, static_cast<uint32_t>(sorted.size()));
        std::memcpy(out.data() + at + 2, body.data(), body.size());
        TifPut32(*c, out.data() + at + 2 + body.size(), next);
    }
};

// The comment table hangs on the request's pThreadData. A null result is fine for the users below,
// since Set rejects it.
const YorlCommentTable *Comments(const FLTSAVEPARAMS *r) { return r ? r->pThreadData : nullptr; }

// True if comment n has data of 1 to 65000 bytes and, when nBytes is not negative, exactly that
// many. n is used as an index unchecked, so it must exist in the table.
bool Set(const YorlCommentTable *ct, int n, int32_t nBytes) {
    if (!ct || !ct->pComments[n] || !ct->nCommentSizes[n] || ct->nCommentSizes[n] > 65000) return false;
    return nBytes < 0 || ct->nCommentSizes[n] == static_cast<uint32_t>(nBytes);
}

// Bytes and count go in exactly as the table has them; no terminating zero is added here.
void TextComment(Ifd &d, const YorlCommentTable *ct, int n, uint16_t tag) {
    if (!Set(ct, n, -1)) return;
    const auto *p = static_cast<const uint8_t *>(ct->pComments[n]);
    d.Add(tag, 2, ct->nCommentSizes[n], std::vector<uint8_t>(p, p + ct->nCommentSizes[n]));
}

// Adds nothing when the comment is unset or its size differs from the one the row demands.
void CameraComment(Ifd &d, const YorlCommentTable *ct, const TifCommentTag &x) {
    if (!Set(ct, x.uComment, x.nBytes)) return;
    const uint32_t len = ct->nCommentSizes[x.uComment];
    const uint32_t size = TifTypeSize(x.uType);
    // A negative nCount means the count follows from the length: 24 bytes of an 8-byte type give 3
    // values. A remainder too short for a whole value is dropped.
    const uint32_t count = x.nCount >= 0 ? static_cast<uint32_t>(x.nCount) : len / (size ? size : 1);
    if (!count) return;
    d.Values(x.uTag, x.uType, count, ct->pComments[x.uComment], static_cast<size_t>(count) * size);
}

// A number without a row yields the first row, not an error, so callers must pass only numbers
// that the table holds.
const TifCommentTag &ExifRow(int comment) {
    for (const TifCommentTag &x : kExifCommentTags)
        if (x.uComment == comment) return x;
    return kExifCommentTags[0];
}

// Works in place on 3-byte pixels. Only ORDER_BGR is swapped; any other order passes through
// unchanged.
int Rgb(uint8_t *row, int32_t w, const struct_YORL_Bitmap &b) {
    if (b.nOrder == ORDER_BGR)
        for (int32_t x = 0; x < w; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    return 1;
}

// R, G, B pixels to Y0 Y1 Cb Cr groups (both halves use the first pixel's Y).
void RgbToYcc(const uint8_t *in, int32_t w, uint8_t *out) {
    // The clamp matters because the second pixel is measured against the first one's Y: blue 255
    // after a black pixel gives 128 + 143 = 271, stored as 255.
    auto cb = [](int d) { int v = 128 + static_cast<int>(0.564 * d); return v > 255 ? 255 : v < 0 ? 0 : v; };
    auto cr = [](int d) { int v = 128 + static_cast<int>(0.713 * d); return v > 255 ? 255 : v < 0 ? 0 : v; };
    auto luma = [](const uint8_t *p) {
        // Each product is truncated on its own, so white gives 76 + 149 + 29 = 254, not 255.
        return static_cast<int>(p[0] * 0.299) + static_cast<int>(p[1] * 0.587) + static_cast<int>(p[2] * 0.114);
    };
    // Two pixels become 4 bytes. Each chroma value is halved before adding, so the sum fits a
    // byte: two pixels of pure red have Y 76, Cb 43 + 43 = 86 and Cr 127 + 127 = 254.
    for (int32_t x = 0; x < w; x += 2) {
        const uint8_t *p0 = in + 3 * x;
        const int y0 = luma(p0);
        if (x + 1 < w) {
            const uint8_t *p1 = p0 + 3;
            const int y1 = luma(p1);
            *out++ = static_cast<uint8_t>(y0);
            *out++ = static_cast<uint8_t>(y1);
            *out++ = static_cast<uint8_t>((cb(p0[2] - y0) >> 1) + (cb(p1[2] - y0) >> 1));
            *out++ = static_cast<uint8_t>((cr(p0[0] - y0) >> 1) + (cr(p1[0] - y0) >> 1));
        } else {
            *out++ = static_cast<uint8_t>(y0);
            *out++ = 0;
            *out++ = static_cast<uint8_t>(cb(p0[2] - y0) >> 1);
            *out++ = static_cast<uint8_t>(cr(p0[0] - y0) >> 1);
        }
    }
}

// The stamp as a JPEG stream: a nested save on a fresh coder state, the
// caller's state kept aside and put back afterwards.
int JpegStamp(YorlCmpThreadData &t, const FLTSAVEPARAMS *r, struct_YORL_Bitmap *stamp, std::vector<uint8_t> &out) {
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up to 32.
    void *keep = std::aligned_alloc(32, (sizeof(YorlCmpThreadData) + 31) / 32 * 32);
    if (!keep) return kErrNoMemory;
    std::memcpy(keep, &t, sizeof t);
    // pRaw is the one member carried across the wipe into the nested state.
    void *raw = t.pRaw;
    std::memset(static_cast<void *>(&t), 0, sizeof t);
    t.pRaw = raw;
    int status = CmpInitThreadData(&t);
    if (status == kCmpOk) {
        FLTSAVEPARAMS q;
        // The nested save inherits the caller's request; the lines below replace what must differ.
        // It gets no stamp of its own and does not report to the caller's callback.
        std::memcpy(static_cast<void *>(&q), r, sizeof q);
        q.pszFile = "STAMP";
        q.pBitmap = stamp;
        q.nFormat = FILE_YORL2JFIF;
        q.nBitsPerPixel = 24;
        q.uFlags = SAVE_NO_SEGMENTS;
        q.SaveOptions.Passes = 0;
        q.pStamp = nullptr;
        q.pfnSaveCallback = nullptr;
        TifMemoryFile mem(nullptr, 0);
        status = fltSave(&q);
        // The bytes must be copied out here, as mem ends with this block.
        if (status == YX_OK) out = mem.Bytes();
    }
    // Reached on failure too. What the nested save allocated has to go before the copy back, which
    // overwrites the pointers to it with the caller's.
    CmpEndOperation(t);
    CmpFreeDerivedCache(t);
    for (void *s : t.apStats) std::free(s);
    std::memcpy(static_cast<void *>(&t), keep, sizeof t);
    std::free(keep);
    return status == YX_OK ? kCmpOk : status;
}

// The second directory with the thumbnail, at 'at' (the end of the body).
int WriteThumbnail(YorlCmpThreadData &t, const TifDirCursor &c, const FLTSAVEPARAMS *r, struct_YORL_Bitmap *stamp,
                   std::vector<uint8_t> &out, uint32_t at) {
    if (stamp->nBitsPerPixel != 24 || (!stamp->hData && !stamp->pData)) return YX_ERR_PARAMETER;
    const uint32_t so = r->SaveOptions.Flags;
    Ifd d{&c, {}, {}};
    const int32_t w = stamp->nWidth, h = stamp->nHeight;
    // Width and height are stored as 16-bit values below, which sets the upper limit.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return YX_ERR_PARAMETER;
    if (so & 0x1000) {
        std::vector<uint8_t> jpeg;
        const int s = JpegStamp(t, r, stamp, jpeg);
        if (s != kCmpOk) return s;
        if (jpeg.empty()) return YX_ERR_PARAMETER;
        d.Short(259, 6);
        d.Longs(282, 5, {static_cast<uint32_t>(stamp->nXResolution), 1});
        d.Longs(283, 5, {static_cast<uint32_t>(stamp->nYResolution), 1});
        d.Short(296, 2);
        // The offset is needed before its own entry exists. The four entries so far take 2 + 48 +
        // 4 bytes plus 16 of fractions, 70 in all; two more entries of 12 bytes with inline values
        // make 94, so the stream starts at at + 94.
        const uint32_t jif = at + d.Size() + 24; // behind the two entries still to come
        d.Long(513, jif);
        d.Long(514, static_cast<uint32_t>(jpeg.size()));
        d.Write(out, at, 0);
        if (out.size() != jif) out.resize(jif, 0);
        out.insert(out.end(), jpeg.begin(), jpeg.end());
        return 1;
    }
    const bool ycc = (so & 0x200) != 0;
    // An odd width is rounded up to a full pair: 5 pixels take 12 bytes in YCC form and 15 as RGB.
    const uint32_t rowBytes = ycc ? static_cast<uint32_t>((w + 1) / 2 * 4) : static_cast<uint32_t>(3 * w);
    if (rowBytes > 65535) return -141;
    // Aims at strips of at most 32768 bytes; a longer row gets a strip to itself.
    uint32_t rps = 32768 / rowBytes;
    if (rps < 1) rps = 1;
    uint32_t strips = (static_cast<uint32_t>(h) + rps - 1) / rps;
    // An image that would fit one strip is split into single rows instead: 80 x 60 in RGB has
    // 240-byte rows, 136 to a strip, and so ends up with 60 strips. Only a height of 1 leaves a
    // single strip.
    if (strips == 1) {
        rps = 1;
        strips = static_cast<uint32_t>(h);
    }
    d.Short(256, static_cast<uint32_t>(w));
    d.Short(257, static_cast<uint32_t>(h));
    {
        std::vector<uint8_t> b(6);
        for (int i = 0; i < 3; ++i) TifPut16(c, b.data() + 2 * i, 8);
        d.Add(258, 3, 3, b);
    }
    d.Short(259, 1);
    d.Short(262, ycc ? 6 : 2);
    d.Short(277, 3);
    d.Short(278, rps);
    d.Longs(282, 5, {static_cast<uint32_t>(stamp->nXResolution), 1});
    d.Longs(283, 5, {static_cast<uint32_t>(stamp->nYResolution), 1});
    d.Short(284, 1);
    d.Short(296, 2);
    if (ycc) {
        std::vector<uint8_t> s(4);
        TifPut16(c, s.data(), 2);
        TifPut16(c, s.data() + 2, 1);
        d.Add(530, 3, 2, s);
        d.Short(531, 2);
        d.Longs(532, 5, {0, 1, 255, 1, 128, 1, 255, 1, 128, 1, 255, 1});
    }
    // strips start at the end E of the directory: the arrays first when there are several
    const uint32_t E = at + d.Size() + 24;
    std::vector<uint32_t> offs(strips), counts(strips);
    // With several strips the pixels start behind two arrays of 4-byte values, one for offsets and
    // one for sizes.
    const uint32_t first = strips > 1 ? E + 8 * strips : E;
    for (uint32_t i = 0; i < strips; ++i) {
        // The last strip takes what is left: 160 x 120 in RGB gives 68 rows per strip, so 68 rows
        // (32640 bytes) and then 52 (24960 bytes).
        const uint32_t rows = i + 1 < strips ? rps : static_cast<uint32_t>(h) - rps * (strips - 1);
        counts[i] = rows * rowBytes;
        offs[i] = first + i * rps * rowBytes;
    }
    // A single value sits in the entry itself, while several are reached through the offset of
    // their array. Long always sets a count of 1, so the real count is put in afterwards.
    d.Long(273, strips == 1 ? offs[0] : E);
    d.entries.back().uCount = strips;
    d.Long(279, strips == 1 ? counts[0] : E + 4 * strips);
    d.entries.back().uCount = strips;
    d.Write(out, at, 0);
    out.resize(E, 0);
    if (strips > 1) {
        std::vector<uint8_t> arr(8u * strips);
        for (uint32_t i = 0; i < strips; ++i) {
            TifPut32(c, arr.data() + 4 * i, offs[i]);
            TifPut32(c, arr.data() + 4 * (strips + i), counts[i]);
        }
        out.insert(out.end(), arr.begin(), arr.end());
    }
    // The pixels are taken from this buffer, so nBytesPerLine has to cover the 3 * w bytes of a
    // row.
    std::vector<uint8_t> row(static_cast<size_t>(stamp->nBytesPerLine) + 8), ycrow(rowBytes);
    Y_AccessBitmap(stamp);
    for (int32_t y = 0; y < h; ++y) {
        // The file runs from top to bottom, so a bottom-up bitmap is read backwards: with 60 rows,
        // y = 0 fetches row 59.
        const int stored = stamp->nViewPerspective == BOTTOM_LEFT ? h - 1 - y : y;
        Y_GetBitmapRow(stamp, row.data(), stored, static_cast<uint32_t>(stamp->nBytesPerLine));
        Rgb(row.data(), w, *stamp);
        if (ycc) {
            RgbToYcc(row.data(), w, ycrow.data());
            out.insert(out.end(), ycrow.begin(), ycrow.end());
        } else {
            // Only the pixel bytes are copied, since padding at the end of a bitmap line would
            // shift the following rows.
            out.insert(out.end(), row.begin(), row.begin() + rowBytes);
        }
    }
    Y_ReleaseBitmap(stamp);
    return 1;
}

// Tags the primary directory writes itself or that would break the body.
bool Excluded(uint16_t tag) {
    // Taking these from the caller's list could give a tag twice, or bring in strip offsets and
    // directory pointers that mean nothing in this body.
    static const uint16_t kTags[] = {254, 255, 256, 257, 258, 259, 262, 266, 269, 270, 271, 272, 273, 274, 277,
                                     278, 279, 282, 283, 284, 285, 292, 293, 296, 305, 306, 315, 316, 317, 320,
                                     322, 323, 324, 325, 338, 529, 530, 531, 532, 33432, 34665, 34853};
    for (uint16_t t : kTags)
        if (t == tag) return true;
    return false;
}

} // namespace

// On success the body is a malloc block that the caller has to free. On errors, and when there is
// no request or bitmap, the pointer stays null and the length 0.
int CmpExifBody(YorlCmpThreadData &t, uint8_t **ppData, int32_t *pnLength) {
    *ppData = nullptr;
    *pnLength = 0;
    const FLTSAVEPARAMS *r = t.pSaveRequest;
    if (!r || !r->pBitmap) return kCmpOk;
    TifDirCursor c;
    c.cOrder = (r->SaveOptions.Flags & 0x40000) ? 'M' : 'I';
    const YorlCommentTable *ct = Comments(r);
    const struct_YORL_Bitmap *bm = r->pBitmap;
    struct_YORL_Bitmap *stamp = t.pStampBitmap;

    Ifd ifd0{&c, {}, {}}, exif{&c, {}, {}}, gps{&c, {}, {}};
    TextComment(ifd0, ct, 7, 269);
    TextComment(ifd0, ct, 3, 270);
    TextComment(ifd0, ct, 5, 271);
    TextComment(ifd0, ct, 6, 272);
    ifd0.Longs(282, 5, {static_cast<uint32_t>(bm->nXResolution), 1});
    ifd0.Longs(283, 5, {static_cast<uint32_t>(bm->nYResolution), 1});
    TextComment(ifd0, ct, 8, 285);
    ifd0.Short(296, 2);
    TextComment(ifd0, ct, 9, 305);
    TextComment(ifd0, ct, 2, 306);
    TextComment(ifd0, ct, 0, 315);
    TextComment(ifd0, ct, 4, 316);
    ifd0.Short(531, 2);
    ifd0.Longs(532, 5, {0, 1, 255, 1, 128, 1, 255, 1, 128, 1, 255, 1});
    TextComment(ifd0, ct, 1, 33432);
    int guard = 0;
    // The limit ends the walk even if the list loops back on itself; skipped nodes count towards
    // it as well.
    for (const YorlTagNode *n = r->pTags; n && guard < 4096; n = n->pNext, ++guard) {
        if (n->uType < 1 || n->uType > 12 || !n->uCount || !n->pData || Excluded(n->uTag)) continue;
        // Unlike the unusable tags skipped above, these two types in 'M' order fail the whole
        // body.
        if (c.cOrder == 'M' && (n->uType == 11 || n->uType == 12)) return kErrUnsupported;
        // Multiplied in 64 bits, because in 32 a count of 0x20000001 with 8-byte values would wrap
        // to 8 and pass the limit below.
        const uint64_t size = static_cast<uint64_t>(n->uCount) * TifTypeSize(n->uType);
        if (size > 60000) continue;
        ifd0.Values(n->uTag, n->uType, n->uCount, n->pData, static_cast<size_t>(size));
    }

    // the Exif directory, tags ascending
    for (int cm : {34, 35, 160, 161, 162, 163}) CameraComment(exif, ct, ExifRow(cm));
    // Four single bytes fit the entry and have no byte order, so they bypass Values.
    exif.Add(36864, 7, 4, {'0', '2', '0', '0'});
    for (int cm : {22, 23}) CameraComment(exif, ct, ExifRow(cm));
    exif.Add(37121, 7, 4, {1, 2, 3, 0});
    for (int cm = 24; cm <= 33; ++cm) CameraComment(exif, ct, ExifRow(cm));
    for (int cm = 36; cm <= 40; ++cm) CameraComment(exif, ct, ExifRow(cm));
    exif.Add(40960, 7, 4, {'0', '1', '0', '0'});
    exif.Short(40961, 1);
    exif.Long(40962, static_cast<uint32_t>(bm->nWidth));
    exif.Long(40963, static_cast<uint32_t>(bm->nHeight));
    for (int cm = 164; cm <= 168; ++cm) CameraComment(exif, ct, ExifRow(cm));
    if (Set(ct, 167, 8) || Set(ct, 168, 8)) exif.Short(41488, 2);
    for (int cm = 169; cm <= 174; ++cm) CameraComment(exif, ct, ExifRow(cm));
    for (const TifCommentTag &x : kGpsCommentTags) {
        TifCommentTag g = x;
        // These two comments may have any length; their count then comes from the actual size.
        if (g.uComment == 49 || g.uComment == 59) g.nBytes = g.nCount = -1;
        CameraComment(gps, ct, g);
    }

    // offsets: header, IFD0 and its data, Exif IFD, GPS IFD, thumbnail
    ifd0.Long(34665, 0);
    if (!gps.entries.empty()) ifd0.Long(34853, 0);
    const uint32_t exifAt = 8 + ifd0.Size();
    const uint32_t gpsAt = exifAt + exif.Size();
    for (TifEntry &e : ifd0.entries) {
        if (e.uTag == 34665) TifPut32(c, e.aValue, exifAt);
        if (e.uTag == 34853) TifPut32(c, e.aValue, gpsAt);
    }
    const uint32_t end = gpsAt + (gps.entries.empty() ? 0 : gps.Size());
    std::vector<uint8_t> out(8, 0);
    out[0] = out[1] = static_cast<uint8_t>(c.cOrder);
    TifPut16(c, out.data() + 2, 42);
    TifPut32(c, out.data() + 4, 8);
    // With a stamp the chain goes on to the thumbnail directory at 'end'; otherwise 0 closes it.
    ifd0.Write(out, 8, stamp ? end : 0);
    exif.Write(out, exifAt, 0);
    if (!gps.entries.empty()) gps.Write(out, gpsAt, 0);
    if (stamp) {
        out.resize(end, 0);
        const int s = WriteThumbnail(t, c, r, stamp, out, end);
        if (s != 1) return s;
    }
    // A JPEG segment length is 16 bits and counts its own 2 bytes and the 6-byte Exif identifier,
    // so 65527 bytes of body is the most that fits: 65527 + 8 = 65535.
    if (out.size() >= 65528) return -141;
    *ppData = static_cast<uint8_t *>(std::malloc(out.size()));
    if (!*ppData) return kErrNoMemory;
    std::memcpy(*ppData, out.data(), out.size());
    *pnLength = static_cast<int32_t>(out.size());
    return kCmpOk;
}

} // namespace yx::cmp
