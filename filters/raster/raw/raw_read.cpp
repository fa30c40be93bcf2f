// Headerless raster data: the layout comes from the caller's load-information
// record, which the engine copies into the request; there is no fltInfo.
#include "flt_io.h"
#include "bit_reverse.h"

#include <algorithm>
#include <vector>

using namespace yx::flt;

// Loads headerless pixel data by reading fixed-size rows from a computed offset and passing them
// one at a time to the engine's callback. Size and depth come from the request's bitmap, while
// padding, bit order, palette and offset come from the raw record if there is one. The palette is
// set before the first row is delivered, and a failed read or callback ends the load with its
// status.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    if (!p->pFileInfo || p->pFileInfo->Format != FILE_RAW) return YX_ERR_FORMAT;
    struct_YORL_Bitmap *rb = p->pBitmap;
    const int bits = rb->nBitsPerPixel;
    if (CheckImageSize(rb->nWidth, rb->nHeight, bits) != YX_OK) return YX_ERR_FORMAT;
    const uint32_t flags = p->bRawInfo ? p->RawInfo.Flags : 0;
    uint64_t rowBytes = PackedRowBytes(static_cast<uint64_t>(rb->nWidth), static_cast<uint64_t>(bits));
    // Rounds up to a multiple of 4: 10 pixels at 1 bit take 2 bytes and occupy 4 in the file.
    if (flags & LOADINFO_PAD4) rowBytes = (rowBytes + 3) & ~uint64_t{3};
    // Sized for the longer of the file row and the bitmap line, so a callback that takes a full
    // bitmap line stays inside the buffer and finds zeros past the file's bytes.
    std::vector<uint8_t> row(std::max<uint64_t>(rowBytes, static_cast<uint64_t>(std::max(rb->nBytesPerLine, 0))) + 4, 0);

    if ((flags & LOADINFO_PALETTE) && bits <= 8) {
        const int n = 1 << bits;
        // the rows' palette, and the caller's bitmap when it is already there
        int status = SetBitmapPalette(rb, p->RawPalette, n);
        if (status != YX_OK) return status;
        struct_YORL_Bitmap *target = p->pUserData ? *static_cast<struct_YORL_Bitmap **>(p->pUserData) : nullptr;
        if (target && (target->uFlags & BITMAP_ALLOCATED) && target->nBitsPerPixel <= 8)
            Y_PutBitmapColors(target, 0, std::min(n, 1 << target->nBitsPerPixel), p->RawPalette);
    }

    // The two offsets add up: 100 from the options and 28 from the record start the data at byte
    // 128.
    int64_t start = (p->LoadOptions.Flags & LOADFILEOPTION_IFD) ? p->LoadOptions.IFD : 0;
    if (p->bRawInfo) start += p->RawInfo.Offset;
    Reader r(h);
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    if (r.Seek(start) != YX_OK) return YX_ERR_READ;
    for (int y = 0; y < rb->nHeight; ++y) {
        int status = r.Read(row.data(), rowBytes);
        if (status != YX_OK) return status;
        if (flags & LOADINFO_LSB) ReverseBits(row.data(), rowBytes);
        uint32_t f = READ_FIRST_PASS | READ_LAST_PASS;
        // An image of a single row gets both the first-row and the last-row flag.
        if (y == 0) f |= READ_FIRST_ROW;
        if (y + 1 == rb->nHeight) f |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row.data(), f, y, 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
