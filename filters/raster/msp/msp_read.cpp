// MS Paint: recognising files and loading them. Pixel bit 0 is black.
#include "msp_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::msp {

using namespace yx::flt;

// Each key word is checked on its own, so mixed pairs pass, and the first word alone decides
// whether rows are coded. hd is usable just when YX_OK comes back; its fields may be filled in on
// failure too.
int ReadHeader(Reader &r, Header &hd) {
    uint8_t b[kHeaderSize];
    if (r.Seek(0) != YX_OK || r.Read(b, sizeof(b)) != YX_OK) return YX_ERR_READ;
    const uint16_t k1 = Le16(b), k2 = Le16(b + 2);
    if ((k1 != kKey1V1 && k1 != kKey1V2) || (k2 != kKey2V1 && k2 != kKey2V2)) return YX_ERR_FORMAT;
    hd.nWidth = Le16(b + 4);
    hd.nHeight = Le16(b + 6);
    hd.bCoded = k1 == kKey1V2;
    // A zero side is refused here, so the loader can count on at least one row and one byte per
    // row.
    if (hd.nWidth == 0 || hd.nHeight == 0) return YX_ERR_FORMAT;
    return CheckImageSize(hd.nWidth, hd.nHeight, 1) == YX_OK ? YX_OK : YX_ERR_FORMAT;
}

namespace {

// Decodes the packets of one row into its n bytes: 1, 0 when a packet passes
// the row's end, -7 when the data end first.
int DecodeRow(Reader &r, uint8_t *row, size_t n) {
    // A non-zero byte c is followed by c literal bytes; a zero is followed by a count and a value.
    // For n = 5, 02 F0 0F 00 03 AA gives F0 0F AA AA AA.
    size_t at = 0;
    while (at < n) {
        const int c = r.Byte();
        if (c < 0) return YX_ERR_READ;
        if (c != 0) {
            if (at + static_cast<size_t>(c) > n) return 0;
            if (r.Read(row + at, static_cast<size_t>(c)) != YX_OK) return YX_ERR_READ;
            at += static_cast<size_t>(c);
            continue;
        }
        // Count comes before value in the file; two statements keep the reads in that order.
        const int count = r.Byte();
        const int v = r.Byte();
        if (count < 0 || v < 0) return YX_ERR_READ;
        if (at + static_cast<size_t>(count) > n) return 0;
        std::memset(row + at, v, static_cast<size_t>(count));
        // A run with count 0 adds nothing, but its three bytes are consumed, so the loop still
        // ends when the data do.
        at += static_cast<size_t>(count);
    }
    return YX_OK;
}

} // namespace
} // namespace yx::msp

using namespace yx::msp;
using namespace yx::flt;

// Needs nothing beyond the header; the compression name follows the same bCoded flag that selects
// the decoder in fltLoad.
extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    Reader r(p->hFile);
    Header hd;
    const int status = ReadHeader(r, hd);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    DescribeImage(fi, FILE_MSP, hd.nWidth, hd.nHeight, 1);
    std::strcpy(fi->Compression, hd.bCoded ? "Run Length" : "None");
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
    Header hd;
    int status = ReadHeader(r, hd);
    // Any header failure, a short read included, is reported as a format error here, whereas
    // fltInfo passes the exact status on.
    if (status != YX_OK) return YX_ERR_FORMAT;
    if (!(rb->uFlags & BITMAP_ALLOCATED) && (rb->nWidth != hd.nWidth || rb->nHeight != hd.nHeight)) {
        status = Y_InitBitmap(rb, hd.nWidth, hd.nHeight, 1);
        if (status != YX_OK) return status;
    }
    // Black comes first because 0 bits are black in the file, so rows go out as stored.
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    status = SetBitmapPalette(rb, bw, 2);
    if (status != YX_OK) return status;
    rb->nViewPerspective = TOP_LEFT;
    if (rb->nOrder != ORDER_RGB && rb->nOrder != ORDER_BGR) rb->nOrder = ORDER_BGR;

    // `bytes` is what a row holds in the file, 26 for 203 pixels; rowSize is the larger memory
    // size, which also covers the bitmap's own line length.
    const size_t bytes = static_cast<size_t>(PackedRowBytes(static_cast<uint64_t>(hd.nWidth), 1));
    const size_t rowSize = std::max<size_t>(PaddedRowBytes(static_cast<uint64_t>(hd.nWidth), 1),
                                            static_cast<size_t>(std::max(rb->nBytesPerLine, 0)));
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(rowSize + 16), 1));
    if (!row) return YX_ERR_NO_MEMORY;
    struct Free {
        uint8_t *p;
        ~Free() { Y_OsFree(p); }
    } release{row};
    // Without a size from the caller the read buffer is 31744 bytes.
    if (!r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u)) return YX_ERR_NO_MEMORY;
    // the second version's row-length table is not needed: rows follow each other
    status = r.Seek(kHeaderSize + (hd.bCoded ? 2 * int64_t{hd.nHeight} : 0));
    if (status != YX_OK) return YX_ERR_READ;
    for (int y = 0; y < hd.nHeight; ++y) {
        status = hd.bCoded ? DecodeRow(r, row, bytes) : r.Read(row, bytes);
        if (status != YX_OK) return status;
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        // A picture of one row gets both the first-row and the last-row flag.
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == hd.nHeight - 1) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, y, 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
