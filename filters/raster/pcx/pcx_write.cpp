// PCX and DCX: saving a page, alone or into a DCX directory.
#include "pcx_internal.h"
#include "save_session.h"

#include <algorithm>
#include <cstring>

namespace yx::pcx {
namespace {

using namespace yx::flt;

// One plane line: runs of up to 63 equal bytes as (192 + count, byte), a
// single byte below 192 as itself, a single byte of 192 or more as (193, byte).
size_t EncodeLine(const uint8_t *in, size_t n, uint8_t *out) {
    // The output can be twice the input, when every byte is 192 or more and differs from its
    // neighbour, so out needs room for 2 * n bytes. For example 5, 5, 5, 200 becomes 195, 5, 193,
    // 200.
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        const uint8_t v = in[i];
        size_t run = 1;
        while (i + run < n && run < 63 && in[i + run] == v) ++run;
        if (run == 1 && v < 192) {
            out[o++] = v;
        } else {
            // The cap of 63 keeps this sum within a byte. A run of 100 is written as 255, v and
            // then 229, v.
            out[o++] = static_cast<uint8_t>(192 + run);
            out[o++] = v;
        }
        i += run;
    }
    return o;
}

bool IsWhite(const RGBQUAD &q) { return q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255; }
bool IsBlack(const RGBQUAD &q) { return q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0; }

uint32_t PlaneLineBytes(int bits, uint32_t w) {
    const uint32_t n = bits == 1 ? (w + 7) / 8 : bits == 4 ? (w + 1) / 2 : w;
    // Rounds up to an even count: 17 one-bit pixels need 3 bytes and get 4. For 24 bits the result
    // is the length of one colour plane, not of all three.
    return (n + 1) & ~1u;
}

// Header, rows and the 256-colour palette of one page at the writer's place.
int WriteImage(SaveSession &s, int bits, Writer &out) {
    const uint32_t w = static_cast<uint32_t>(s.Width()), h = static_cast<uint32_t>(s.Height());
    const uint32_t bpl = PlaneLineBytes(bits, w);
    const int planes = bits == 24 ? 3 : 1;
    RGBQUAD pal[256];
    s.Palette(pal, bits <= 8 ? 1 << bits : 0);
    bool invert = false;
    // A white and black palette is stored as black and white, with the pixel bits flipped to
    // match, so the picture stays the same. BuildPalette also falls back to that order.
    if (bits == 1 && IsWhite(pal[0]) && IsBlack(pal[1])) {
        invert = true;
        std::swap(pal[0], pal[1]);
    }
    uint8_t hd[kHeaderBytes] = {};
    hd[0] = 10;
    hd[1] = 5;
    hd[2] = 1;
    hd[3] = static_cast<uint8_t>(bits == 24 ? 8 : bits);
    // The upper left corner stays 0, so the last column is w - 1: 639 for a width of 640. The
    // limit of 0x8000 in fltSave keeps it at 32767 or less, which ParseHeader reads back as
    // positive.
    PutLe16(hd + 8, w - 1);
    PutLe16(hd + 10, h - 1);
    PutLe16(hd + 12, static_cast<uint32_t>(std::clamp(s.Rows()->nXResolution, 0, 0xFFFF)));
    PutLe16(hd + 14, static_cast<uint32_t>(std::clamp(s.Rows()->nYResolution, 0, 0xFFFF)));
    for (int i = 0; i < 16 && bits <= 8; ++i) {
        hd[16 + 3 * i] = pal[i].rgbRed;
        hd[17 + 3 * i] = pal[i].rgbGreen;
        hd[18 + 3 * i] = pal[i].rgbBlue;
    }
    hd[65] = static_cast<uint8_t>(planes);
    PutLe16(hd + 66, bpl);
    PutLe16(hd + 68, 1);
    int status = out.Write(hd, kHeaderBytes);
    if (status != YX_OK) return status;

    // Sized for three planes whatever the depth. The encoding buffer holds just one plane line at
    // its worst size, because each line is written before the next is encoded.
    auto *line = static_cast<uint8_t *>(Y_OsAllocInit(bpl * 3 + 8, 1));
    auto *enc = static_cast<uint8_t *>(Y_OsAlloc(2 * bpl + 4));
    struct Free {
        uint8_t *a, *b;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
        }
    } freeBuffers{line, enc};
    if (!line || !enc) return YX_ERR_NO_MEMORY;
    const size_t packed = PackedRowBytes(w, static_cast<uint64_t>(bits == 24 ? 8 : bits));
    for (uint32_t i = 0; i < h; ++i) {
        status = s.Row(s.TopDown(static_cast<int>(i)));
        if (status != YX_OK) return status;
        const uint8_t *src = s.Buffer();
        if (bits == 24) {
            // Splits the pixels into planes that lie bpl bytes apart, the layout
            // CombineColourPlanes puts together again on loading.
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) line[c * bpl + x] = src[3 * x + c];
        } else {
            std::memcpy(line, src, packed);
            if (invert) InvertBytes(line, packed);
        }
        for (int c = 0; c < planes; ++c) {
            uint8_t *plane = line + static_cast<size_t>(c) * bpl;
            // The padding is encoded along with the pixels, so it gets a fixed value. This comes
            // after the inversion, which covers only the packed bytes.
            std::memset(plane + packed, 0, bpl - packed);
            status = out.Write(enc, EncodeLine(plane, bpl, enc));
            if (status != YX_OK) return status;
        }
    }
    // These 769 bytes must be the last of the page, because BuildPalette looks for them by
    // counting back from its end.
    if (bits == 8) {
        uint8_t tail[769];
        tail[0] = 12;
        for (int i = 0; i < 256; ++i) {
            tail[1 + 3 * i] = pal[i].rgbRed;
            tail[2 + 3 * i] = pal[i].rgbGreen;
            tail[3 + 3 * i] = pal[i].rgbBlue;
        }
        status = out.Write(tail, sizeof(tail));
        if (status != YX_OK) return status;
    }
    return out.Flush();
}

// The file a page goes into: a new one when it does not exist or is empty,
// an existing PCX or DCX file opened for editing (bEdit), anything else is
// refused with -9 and left alone.
int OpenForPages(FLTSAVEPARAMS *p, YFILE &h, bool &bEdit) {
    bEdit = false;
    YFILE probe = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    int32_t size = 0;
    if (probe >= 0) {
        size = Y_RedirectedSeek(probe, 0, 2);
        Y_RedirectedClose(probe);
    }
    // The probe is already closed, and its value only tells that the file exists. A failed seek
    // gives a negative size, which counts as not empty, so such a file is not opened with
    // kOpenCreate.
    if (probe >= 0 && size != 0) {
        struct_file_information fi{};
        const int status = p->pfnFileInfo ? p->pfnFileInfo(p->pszFile, &fi, 0, nullptr) : YX_ERR_NOT_AVAILABLE;
        if (status != YX_OK || fi.Format != FILE_PCX) return YX_ERR_FORMAT;
        bEdit = true;
        h = Y_RedirectedOpen(p->pszFile, kOpenEdit, Y_S_IWRITE);
    } else {
        h = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    }
    return h < 0 ? -14 : YX_OK;
}

int WriteZeros(YFILE h, int32_t from, int32_t to) {
    uint8_t zero[1024] = {};
    if (Y_RedirectedSeek(h, from, 0) != from) return YX_ERR_SEEK;
    for (int32_t at = from; at < to;) {
        // Goes in blocks of at most 1024 bytes: clearing 8 to 4100 takes three full blocks and one
        // of 1020. If from equals to, nothing is written.
        const uint32_t k = static_cast<uint32_t>(std::min<int32_t>(to - at, sizeof(zero)));
        if (Y_RedirectedWrite(h, zero, k) != static_cast<int>(k)) return YX_ERR_WRITE;
        at += static_cast<int32_t>(k);
    }
    return YX_OK;
}

// Puts the new page's offset into the directory (moving the page data back
// behind a full-size directory when it does not fit) and answers where the
// image goes.
int PlacePage(FLTSAVEPARAMS *p, YFILE h, uint32_t uOptionFlags, int32_t &nAt) {
    Directory d;
    int status = ReadDirectory(h, d);
    if (status != YX_OK) return status;
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    if (size < 0) return YX_ERR_SEEK;
    int64_t firstData = 0;
    if (d.bDcx) {
        // An empty directory takes 8 bytes, the identifier and the closing zero. Otherwise the
        // lowest offset bounds the room for entries, and pages need not be stored in order.
        firstData = d.nCount == 0 ? 8 : *std::min_element(d.uOffsets, d.uOffsets + d.nCount);
        if (firstData > 4099) firstData = kDirectoryBytes;
    } else if (size > 0) {
        // A plain PCX file becomes page 1 of the new DCX file. Its data start at 0, where the
        // directory has to go, so the move below always takes place.
        d.nCount = 1;
        d.uOffsets[0] = 0;
    }
    const int count = d.nCount;
    const int page = std::max<int>(p->SaveOptions.PageNumber, 1);
    // A page number beyond the count cannot be replaced or inserted before, so the page is
    // appended. If both flags remain, replacing wins.
    if (page > count) uOptionFlags &= ~(SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE);
    const bool replace = uOptionFlags & SAVEFILEOPTION_REPLACEPAGE;
    const bool insert = !replace && (uOptionFlags & SAVEFILEOPTION_INSERTPAGE);
    if (count > kMaxPages || (count == kMaxPages && !replace)) return YX_ERR_WRITE;
    // Identifier, entries and closing zero: with 3 pages a replacement needs 4 + 12 + 4 = 20
    // bytes, and one more entry makes it 24.
    const int64_t need = 4 * int64_t{count} + (replace ? 8 : 12);
    if (firstData < need) {
        // All pages move by the same distance. If the first data start at 16 and 20 bytes are
        // needed, everything moves by 4084 and no later move is necessary.
        const int64_t by = kDirectoryBytes - firstData;
        for (int i = 0; i < count; ++i)
            if (d.uOffsets[i] + by > INT32_MAX) return YX_ERR_WRITE;
        status = ShiftFileData(h, static_cast<int32_t>(firstData), kDirectoryBytes);
        // Clearing has to follow the shift, since until then this range still holds page data.
        if (status == YX_OK) status = WriteZeros(h, static_cast<int32_t>(firstData), kDirectoryBytes);
        if (status != YX_OK) return status;
        for (int i = 0; i < count; ++i) d.uOffsets[i] += static_cast<uint32_t>(by);
    }
    // Measured again because the shift may have made the file longer. The new image goes to the
    // end even when it replaces a page, whose old data then stay in the file without an entry.
    const int32_t end = Y_RedirectedSeek(h, 0, 2);
    if (end < 0) return YX_ERR_SEEK;
    const auto at = static_cast<uint32_t>(end);
    if (replace) {
        d.uOffsets[page - 1] = at;
    } else if (insert) {
        // Inserting before page 2 of 3 moves two offsets up by one slot, which frees slot 1 for
        // the new page.
        std::memmove(d.uOffsets + page, d.uOffsets + page - 1, sizeof(uint32_t) * static_cast<size_t>(count - page + 1));
        d.uOffsets[page - 1] = at;
        ++d.nCount;
    } else {
        d.uOffsets[d.nCount++] = at;
    }
    d.bDcx = true;
    status = WriteDirectory(h, d);
    if (status != YX_OK) return status;
    nAt = end;
    // WriteDirectory left the position near the start of the file, so it must return to the end
    // before fltSave writes the image there.
    return Y_RedirectedSeek(h, end, 0) == end ? YX_OK : YX_ERR_SEEK;
}

} // namespace
} // namespace yx::pcx

using namespace yx::pcx;
using namespace yx::flt;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    const int bits = p->nBitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return YX_ERR_BPP;
    // the header keeps the last column and row as signed 16-bit numbers
    if (p->pBitmap->nWidth < 1 || p->pBitmap->nHeight < 1 || p->pBitmap->nWidth > 0x8000 ||
        p->pBitmap->nHeight > 0x8000)
        return YX_ERR_RANGE;
    if (bits == 24 && p->pBitmap->nBitsPerPixel == 24) p->uFlags |= SAVE_ROWS_CONVERTED;
    SaveSession s(p);
    // The session starts before the target file is opened, so a refusal here leaves an existing
    // file as it was.
    int status = s.Start(bits);
    if (status < 1) return status;

    uint32_t optionFlags = p->SaveOptions.Flags;
    const bool append = p->uFlags & SAVE_APPEND_PAGE;
    if (append) optionFlags &= ~(SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE);
    // Without a page number above 1, an append request or a replace or insert flag, the file is
    // created anew with a single page.
    const bool pages = p->SaveOptions.PageNumber > 1 || append ||
                       (optionFlags & (SAVEFILEOPTION_REPLACEPAGE | SAVEFILEOPTION_INSERTPAGE));
    YFILE h = -1;
    bool edit = false;
    if (pages) {
        status = OpenForPages(p, h, edit);
        if (status != YX_OK) return status;
    } else {
        h = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
        if (h < 0) return -14;
    }
    FileCloser closer{h};
    // A new or empty file gets no directory even if a later page was asked for: the image is
    // written at 0 as a plain PCX page.
    if (edit) {
        int32_t at = 0;
        status = PlacePage(p, h, optionFlags, at);
        if (status != YX_OK) return status;
    }
    Writer out(h);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    return WriteImage(s, bits, out);
}
