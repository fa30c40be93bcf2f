// CLP: finding the first bitmap or text entry and loading it.
#include "clp_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::clp {

using namespace yx::flt;

// Picks the first text or DIB entry of the clipboard directory, checks it, and then either reports
// its size or passes its rows to the caller's callback. fltInfo and fltLoad both go through
// FindEntry and then ReadDib or ReadText, so they settle on the same entry and apply the same
// checks. ReadDib works out where the colour table and the rows lie, and LoadDib relies on those
// results without checking them again. fltInfo works on a handle it is given, while fltLoad opens
// and closes its own.
int FindEntry(YFILE h, Entry &e) {
    uint8_t head[4];
    int status = ReadAt(h, 0, head, 4);
    if (status != YX_OK) return YX_ERR_READ;
    if (Le16(head) != kFileId) return YX_ERR_FORMAT;
    const uint32_t count = Le16(head + 2);
    // A negative size switches off the range test below, which leaves short data to the later
    // reads.
    const int32_t size = Y_RedirectedSeek(h, 0, 2);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t d[kEntryBytes];
        // Entry i starts at 4 + 89 * i, so entry 2 is at byte 182. A count larger than the
        // directory really holds ends in a failed read here.
        status = ReadAt(h, 4 + int64_t{i} * kEntryBytes, d, kEntryBytes);
        if (status != YX_OK) return YX_ERR_READ;
        const uint32_t format = Le16(d);
        if (format != kCfText && format != kCfDib) continue;
        e.uFormat = format;
        e.uLength = Le32(d + 2);
        // The range test after this adds in 64 bits, so a large offset and length cannot wrap
        // round to a small sum.
        e.uOffset = Le32(d + 6);
        // the entry's data must lie inside the file
        if (size >= 0 && uint64_t{e.uOffset} + e.uLength > static_cast<uint64_t>(size)) return YX_ERR_READ;
        return YX_OK;
    }
    return YX_ERR_FORMAT;
}

int ReadDib(YFILE h, const Entry &e, Dib &d) {
    d = Dib{};
    uint8_t b[40];
    if (e.uLength < 40 || ReadAt(h, e.uOffset, b, 40) != YX_OK) return YX_ERR_READ;
    d.uHeaderSize = Le32(b);
    d.nWidth = Le32s(b + 4);
    d.nHeight = Le32s(b + 8);
    d.nBits = Le16(b + 14);
    d.uCompression = Le32(b + 16);
    d.uColorsUsed = Le32(b + 32);
    // Headers longer than 40 bytes are accepted; their extra bytes are skipped because the colour
    // table is placed by uHeaderSize.
    if (d.uHeaderSize < 40 || d.uHeaderSize > e.uLength) return YX_ERR_FORMAT;
    const int bits = d.nBits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return YX_ERR_FORMAT;
    // Must come before the casts to unsigned below, which need a positive width and height.
    int status = CheckImageSize(d.nWidth, d.nHeight, bits);
    if (status != YX_OK) return status;
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        // A count of 0 or one above the depth's maximum means a full table. At 8 bits, 16 used
        // colours give 16 entries, and 0 or 300 give 256.
        d.nTableEntries = static_cast<int>(d.uColorsUsed == 0 || d.uColorsUsed > full ? full : d.uColorsUsed);
    }
    const uint64_t rows = PaddedRowBytes(static_cast<uint64_t>(d.nWidth), static_cast<uint64_t>(bits)) *
                          static_cast<uint64_t>(d.nHeight);
    const uint64_t need = uint64_t{d.uHeaderSize} + 4 * static_cast<uint64_t>(d.nTableEntries);
    // With the entry at 93, a 40-byte header and 16 colours, the rows begin at 93 + 40 + 64 = 197.
    d.nRows = static_cast<int64_t>(e.uOffset + need);
    // plain rows must all be in the entry; compressed ones are refused on load
    if (d.uCompression == 0 && need + rows > e.uLength) return YX_ERR_READ;
    return YX_OK;
}

namespace {

int LoadDib(FLTLOADPARAMS *p, YFILE h, const Dib &d) {
    struct_YORL_Bitmap *rb = p->pBitmap;
    if (d.nTableEntries > 0) {
        uint8_t raw[1024];
        // The table ends where the rows begin, so its start is found by stepping back from nRows.
        // At most 256 entries of 4 bytes fill raw exactly.
        const int status = ReadAt(h, d.nRows - 4 * int64_t{d.nTableEntries}, raw, 4u * static_cast<uint32_t>(d.nTableEntries));
        if (status != YX_OK) return YX_ERR_READ;
        RGBQUAD pal[256] = {};
        for (int i = 0; i < d.nTableEntries; ++i) pal[i] = {raw[4 * i], raw[4 * i + 1], raw[4 * i + 2], 0};
        // The palette is set for the full depth even when the table is shorter; the colours past
        // its end stay black from the zeroed array.
        const int st = SetBitmapPalette(rb, pal, 1 << d.nBits);
        if (st != YX_OK) return st;
    }
    if (d.uCompression != 0) return -15;
    rb->nViewPerspective = BOTTOM_LEFT;
    rb->nOrder = ORDER_BGR;
    const uint32_t bpl = static_cast<uint32_t>(PaddedRowBytes(static_cast<uint64_t>(d.nWidth), static_cast<uint64_t>(d.nBits)));
    // The buffer takes the longer of the file's row and the bitmap's row, as the two lengths may
    // differ.
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(std::max<uint32_t>(bpl, static_cast<uint32_t>(rb->nBytesPerLine)) + 4, 1));
    if (!row) return YX_ERR_NO_MEMORY;
    Reader r(h);
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    int status = r.Seek(d.nRows);
    const int64_t hgt = d.nHeight;
    for (int64_t y = 0; y < hgt && status == YX_OK; ++y) {
        status = r.Read(row, bpl);
        if (status != YX_OK) break;
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS | READ_TILE_ROWS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == hgt - 1) flags |= READ_LAST_ROW;
        // A callback result other than YX_OK ends the loop and becomes the result of the load,
        // after the row buffer is freed.
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, static_cast<int>(y), 1, p->pUserData);
    }
    Y_OsFree(row);
    return status;
}

} // namespace
} // namespace yx::clp

using namespace yx::clp;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    Entry e;
    int status = FindEntry(p->hFile, e);
    if (status != YX_OK) return status;
    int64_t w = 0, h = 0;
    int bits = 1;
    if (e.uFormat == kCfDib) {
        Dib d;
        status = ReadDib(p->hFile, e, d);
        if (status != YX_OK) return status;
        w = d.nWidth;
        h = d.nHeight;
        bits = d.nBits;
    } else {
        std::vector<char> text;
        status = ReadText(p->hFile, e, text);
        if (status != YX_OK) return status;
        int64_t longest = 0, lines = 0;
        MeasureText(text, longest, lines);
        int cw = 0, ch = 0;
        if (!ScreenFontCell(cw, ch)) return 0;
        w = longest * cw;
        h = lines * ch;
        // an empty text measures 0 wide; its height is still checked
        status = CheckImageSize(w > 0 ? w : 1, h, 1);
        if (status != YX_OK) return status;
    }
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_CLP;
    fi->Width = static_cast<int32_t>(w);
    fi->Height = static_cast<int32_t>(h);
    fi->BitsPerPixel = bits;
    fi->Order = ORDER_BGR;
    fi->ViewPerspective = BOTTOM_LEFT;
    fi->SizeMem = ImageBytes32(w, h, bits);
    std::memset(fi->Compression, 0, sizeof(fi->Compression));
    std::strcpy(fi->Compression, "None");
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *rb = p->pBitmap;
    const int target = rb->nBitsPerPixel;
    if (target != 1 && target != 4 && target != 8 && target != 24) return YX_ERR_BPP;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Entry e;
    int status = FindEntry(h, e);
    if (status != YX_OK) return status;
    if (e.uFormat == kCfText) {
        std::vector<char> text;
        status = ReadText(h, e, text);
        if (status != YX_OK) return status;
        // Text is drawn in 1 bit only, so no other target depth is accepted.
        if (target != 1) return YX_ERR_FORMAT;
        return LoadText(p, text);
    }
    Dib d;
    status = ReadDib(h, e, d);
    if (status != YX_OK) return status;
    // The rows are passed on unconverted, so the prepared bitmap must match the DIB in depth and
    // size.
    if (d.nBits != target || d.nWidth != rb->nWidth || d.nHeight != rb->nHeight) return YX_ERR_FORMAT;
    return LoadDib(p, h, d);
}
