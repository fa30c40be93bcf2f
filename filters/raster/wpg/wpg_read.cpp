// WPG: recognising files and loading their first bitmap.
#include "wpg_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::wpg {

using namespace yx::flt;

namespace {

// A record's length: one byte below 0xFF, else a 16-bit number, and with its
// top bit set a 31-bit number in two words. -1 when the data end.
int64_t RecordLength(Reader &r) {
    const int b = r.Byte();
    if (b < 0) return -1;
    if (b != 0xFF) return b;
    uint8_t w[2];
    if (r.Read(w, 2) != YX_OK) return -1;
    const uint32_t m = Le16(w);
    if (!(m & 0x8000)) return m;
    if (r.Read(w, 2) != YX_OK) return -1;
    // The first word is the high half with its mark taken off, the second the low half: FF 00 80
    // 0F 00 gives 15. The result can need 31 bits, and int64_t leaves room for adding it to a file
    // position.
    return (int64_t{m & 0x7FFF} << 16) + Le16(w);
}

} // namespace

int Scan(Reader &r, Image &img, bool bColourMaps) {
    uint8_t h[16];
    if (r.Seek(0) != YX_OK || r.Read(h, sizeof(h)) != YX_OK) return YX_ERR_FORMAT;
    if (h[0] != 0xFF || h[1] != 'W' || h[2] != 'P' || h[3] != 'C' || h[10] != 1) return YX_ERR_FORMAT;
    // the records start where the header says (never inside it)
    const uint32_t first = Le32(h + 4);
    // An offset of 16 or less leaves the reader where the header read ended, at byte 16.
    if (first > 16 && r.Seek(first) != YX_OK) return YX_ERR_FORMAT;
    for (;;) {
        const int type = r.Byte();
        if (type < 0 || type == kEndPicture) return YX_ERR_FORMAT;
        const int64_t len = RecordLength(r);
        if (len < 0) return YX_ERR_FORMAT;
        // Kept so that the seek at the end of the loop lands on the next record however much of
        // this one was read. A colour map whose count disagrees with its length does not shift the
        // walk.
        const int64_t data = r.Tell();
        if (type == kBitmap1) break;
        if (type == kBitmap2) {
            // This type carries ten more bytes ahead of the same five words.
            if (r.Skip(10) != YX_OK) return YX_ERR_FORMAT;
            break;
        }
        if (type == kColourMap && bColourMaps) {
            uint8_t m[4];
            if (r.Read(m, 4) != YX_OK) return YX_ERR_FORMAT;
            const int start = Le16(m), count = Le16(m + 2);
            for (int i = 0; i < count; ++i) {
                uint8_t rgb[3];
                if (r.Read(rgb, 3) != YX_OK) return YX_ERR_FORMAT;
                // Entries past 255 are still read, but dropped, since Map has room for 256.
                if (start + i < 256) std::memcpy(img.Map[start + i], rgb, 3);
            }
            // Maps add up: entries 0 to 15 and then 16 to 31 give 32. Indexes that no map fills
            // stay black.
            img.nColours = std::min(256, std::max(img.nColours, start + count));
        }
        if (r.Seek(data + len) != YX_OK) return YX_ERR_FORMAT;
    }
    uint8_t f[10];
    if (r.Read(f, sizeof(f)) != YX_OK) return YX_ERR_FORMAT;
    img.nWidth = Le16(f);
    img.nHeight = Le16(f + 2);
    img.nDepth = Le16(f + 4);
    img.nXResolution = Le16(f + 6);
    img.nYResolution = Le16(f + 8);
    if (img.nWidth == 0 || img.nHeight == 0) return YX_ERR_FORMAT;
    // The size is judged at 8 bits, the deepest this plug-in loads, whatever depth the file gives.
    // The depth itself is left for fltInfo and fltLoad to check.
    return CheckImageSize(img.nWidth, img.nHeight, 8) == YX_OK ? YX_OK : YX_ERR_FORMAT;
}

namespace {

// Rows of a bitmap record, each decoded against the one before it.
struct Rows {
    Reader &r;
    size_t n;          // bytes of a row
    // Both buffers belong to the caller, who must copy cur into prev after each row, because
    // repeated rows are taken from prev.
    uint8_t *cur;
    uint8_t *prev;
    int nRepeat = 0;   // rows still to copy from the previous one

    // Decodes the next row into cur: 1, 0 when packets pass its end (the last
    // row drops the excess), -7 when the data end first.
    int Next(bool bLast) {
        if (nRepeat > 0) {
            --nRepeat;
            std::memcpy(cur, prev, n);
            return YX_OK;
        }
        size_t at = 0;
        while (at < n) {
            const int c = r.Byte();
            if (c < 0) return YX_ERR_READ;
            if (c == 0) {
                // the previous row again, this many times (this row the first)
                const int times = r.Byte();
                if (times < 0) return YX_ERR_READ;
                // A count of 0 copies nothing, and the row goes on with the next packet.
                if (times == 0) continue;
                // 00 02 fills this row and leaves one for the next call, which then reads no
                // input. The copy covers the whole row, replacing what earlier packets had put in
                // it.
                nRepeat = times - 1;
                std::memcpy(cur, prev, n);
                return YX_OK;
            }
            size_t count;
            if (c & 0x80) {
                const int v = r.Byte();
                if (v < 0) return YX_ERR_READ;
                // If the low seven bits are not zero, they are the count and v is the value: 83 05
                // is three 5s. If they are zero, v is the count and the value is 0xFF: 80 04 is
                // four of them.
                count = (c & 0x7F) ? static_cast<size_t>(c & 0x7F) : static_cast<size_t>(v);
                const uint8_t fill = (c & 0x7F) ? static_cast<uint8_t>(v) : 0xFF;
                if (at + count > n) {
                    if (!bLast) return 0;
                    count = n - at;
                }
                std::memset(cur + at, fill, count);
            } else {
                count = static_cast<size_t>(c);
                // keep is the part that still fits; in the last row the rest of the literal stays
                // unread, as decoding ends there.
                const size_t keep = std::min(count, n - at);
                if (keep < count && !bLast) return 0;
                if (r.Read(cur + at, keep) != YX_OK) return YX_ERR_READ;
                count = keep;
            }
            at += count;
        }
        return YX_OK;
    }
};

} // namespace
} // namespace yx::wpg

using namespace yx::wpg;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    Reader r(p->hFile);
    Image img;
    if (Scan(r, img, false) != YX_OK) return YX_ERR_FORMAT;
    if (img.nDepth != 1 && img.nDepth != 4 && img.nDepth != 8) return YX_ERR_FORMAT;
    struct_file_information *fi = p->pFileInfo;
    DescribeImage(fi, FILE_WPG, img.nWidth, img.nHeight, img.nDepth);
    fi->XResolution = img.nXResolution;
    fi->YResolution = img.nYResolution;
    std::strcpy(fi->Compression, "Run Length");
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *rb = p->pBitmap;
    if (!IsLoadDepth(rb->nBitsPerPixel)) return YX_ERR_BPP;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    if (!r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u)) return YX_ERR_NO_MEMORY;
    Image image;
    Image *img = &image;
    int status = Scan(r, *img, true);
    if (status != YX_OK) return YX_ERR_FORMAT;
    if (img->nDepth != 1 && img->nDepth != 4 && img->nDepth != 8) return YX_ERR_FORMAT;
    // A bitmap the caller has already allocated is kept as it is; otherwise it is set up anew when
    // its size or depth differs from the file's.
    if (!(rb->uFlags & BITMAP_ALLOCATED) &&
        (rb->nWidth != img->nWidth || rb->nHeight != img->nHeight || rb->nBitsPerPixel != img->nDepth)) {
        status = Y_InitBitmap(rb, img->nWidth, img->nHeight, img->nDepth);
        if (status != YX_OK) return status;
    }
    RGBQUAD pal[256] = {};
    int colours = 0;
    if (img->nDepth == 1 && img->nColours < 2) {
        pal[0] = {0, 0, 0, 0};
        pal[1] = {255, 255, 255, 0};
        colours = 2;
    } else {
        // A map may hold more entries than the depth can address, so 4 bits take 16 at most.
        // Without a map at 4 or 8 bits, colours is 0 and the bitmap's palette is not set.
        colours = std::min(img->nColours, 1 << img->nDepth);
        for (int i = 0; i < colours; ++i) pal[i] = {img->Map[i][2], img->Map[i][1], img->Map[i][0], 0};
    }
    if (colours > 0) {
        status = SetBitmapPalette(rb, pal, colours);
        if (status != YX_OK) return status;
    }
    rb->nViewPerspective = TOP_LEFT;
    if (rb->nOrder != ORDER_RGB && rb->nOrder != ORDER_BGR) rb->nOrder = ORDER_BGR;
    rb->nXResolution = img->nXResolution;
    rb->nYResolution = img->nYResolution;

    const size_t n = RowBytes(img->nWidth, img->nDepth);
    // The callback gets this buffer as a row of rb, so it is made at least as long as rb's own
    // line, though only n bytes are decoded into it.
    const size_t rowSize = std::max<size_t>(PaddedRowBytes(static_cast<uint64_t>(img->nWidth), static_cast<uint64_t>(img->nDepth)),
                                            static_cast<size_t>(std::max(rb->nBytesPerLine, 0)));
    auto *a = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(rowSize + 16), 1));
    auto *b = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(rowSize + 16), 1));
    struct Free {
        uint8_t *a, *b;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
        }
    } release{a, b};
    if (!a || !b) return YX_ERR_NO_MEMORY;
    Rows rows{r, n, a, b};
    const int height = img->nHeight;
    for (int y = 0; y < height; ++y) {
        status = rows.Next(y == height - 1);
        // This also hands on the 0 that Next gives for a packet running past its row.
        if (status != YX_OK) return status;
        // the next row is decoded against this one, whatever the callback does with it
        std::memcpy(rows.prev, rows.cur, n);
        // The file is decoded in one pass, so each row belongs to both the first and the last; a
        // picture one row high gets all four flags.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == height - 1) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, rows.cur, flags, y, 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
