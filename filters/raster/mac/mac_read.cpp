// MacPaint: recognising files and loading them. 1 bits are black.
#include "mac_internal.h"

#include <cstring>

namespace yx::mac {

using namespace yx::flt;

namespace {

// One row of PackBits packets from the buffer: 1, 0 when a packet passes the
// row's end, -7 when the data end first. 0x80 is no packet, as elsewhere.
int DecodeRow(const uint8_t *buf, size_t size, size_t &at, uint8_t *row) {
    // `at` is shared by the calls for successive rows, so each row starts where the last one
    // stopped and no packet may span two rows.
    size_t out = 0;
    while (out < kRowBytes) {
        if (at >= size) return YX_ERR_READ;
        const uint8_t b = buf[at++];
        if (b == 0x80) continue;
        if (b & 0x80) {
            // A run byte stands for 257 - b copies: 0xB9 (185) gives 72, a whole row, while 0xB8
            // gives 73 and is turned down below.
            const size_t count = 257u - b;
            if (at >= size) return YX_ERR_READ;
            if (out + count > kRowBytes) return 0;
            std::memset(row + out, buf[at++], count);
            out += count;
        } else {
            const size_t count = b + 1u;
            // Both limits are tested before the copy, so neither the row nor the buffer is overrun
            // by a bad count.
            if (out + count > kRowBytes) return 0;
            if (at + count > size) return YX_ERR_READ;
            std::memcpy(row + out, buf + at, count);
            at += count;
            out += count;
        }
    }
    return YX_OK;
}

} // namespace
} // namespace yx::mac

using namespace yx::mac;
using namespace yx::flt;

// Accepts a MacBinary type or a version word of 2 from the first 100 bytes alone; otherwise the
// header has to prove itself empty. The size is fixed by the format, so nothing is read from the
// file for it.
extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    uint8_t b[100];
    if (ReadAt(p->hFile, 0, b, sizeof(b)) != YX_OK) return YX_ERR_READ;
    if (!IsMacBinary(b) && Be32(b) != 2) {
        // a plain file with an empty header: 500 zero bytes, then data
        for (int piece = 0; piece < 5; ++piece) {
            // Piece 0 is already in b from ReadAt; the four later reads carry on from there up to
            // byte 500.
            if (piece > 0 && Y_RedirectedRead(p->hFile, b, sizeof(b)) != static_cast<int>(sizeof(b))) return YX_ERR_READ;
            for (uint8_t v : b)
                if (v) return YX_ERR_FORMAT;
        }
        uint8_t more[16];
        if (Y_RedirectedRead(p->hFile, more, sizeof(more)) != static_cast<int>(sizeof(more))) return YX_ERR_READ;
        // These 16 bytes cover offsets 500 to 515, so more + 12 is the first word of picture data
        // at 512. An all-zero start is not taken for a picture.
        if (Be32(more + 12) == 0) return YX_ERR_READ;
    }
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_MAC;
    fi->Width = kWidth;
    fi->Height = kHeight;
    fi->BitsPerPixel = 1;
    fi->SizeMem = static_cast<int32_t>(PaddedRowBytes(kWidth, 1) * kHeight);
    std::strcpy(fi->Compression, "Run Length");
    return YX_OK;
}

// Reads the whole file into memory, skips the headers and hands the rows one at a time, top first,
// to the read callback.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *rb = p->pBitmap;
    switch (rb->nBitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return YX_ERR_BPP;
    }
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    if (!(rb->uFlags & BITMAP_ALLOCATED) && (rb->nWidth != kWidth || rb->nHeight != kHeight)) {
        const int status = Y_InitBitmap(rb, kWidth, kHeight, 1);
        if (status != YX_OK) return status;
    }
    rb->nViewPerspective = TOP_LEFT;
    if (rb->nOrder != ORDER_RGB && rb->nOrder != ORDER_BGR) rb->nOrder = ORDER_BGR;
    // Index 0 is white because 1 bits are black in the file; the decoded bytes can then go out
    // without inversion.
    const RGBQUAD wb[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    int status = SetBitmapPalette(rb, wb, 2);
    if (status != YX_OK) return status;

    auto *buf = static_cast<uint8_t *>(Y_OsAlloc(kBufferSize));
    const size_t rowSize = rb->nBytesPerLine > kRowBytes ? static_cast<size_t>(rb->nBytesPerLine) : kRowBytes;
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(rowSize + 16), 1));
    // Set up before the null test, so that when just one allocation succeeds it is still released.
    struct Free {
        uint8_t *a, *b;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
        }
    } release{buf, row};
    if (!buf || !row) return YX_ERR_NO_MEMORY;
    // the whole picture fits the buffer: 640 bytes of headers and 720 rows of at most 73 bytes
    size_t size = 0;
    // A read may return fewer bytes than asked for, so reading goes on until the end of the file,
    // an error or a full buffer.
    while (size < kBufferSize) {
        const int got = Y_RedirectedRead(h, buf + size, kBufferSize - static_cast<uint32_t>(size));
        if (got <= 0) break;
        size += static_cast<size_t>(got);
    }
    // 640 bytes are required even of a plain file, whose data already start at 512.
    if (size < kMacBinary + kHeader) return YX_ERR_READ;
    size_t at;
    if (IsMacBinary(buf)) {
        at = kMacBinary + kHeader;
    } else {
        if (Be32(buf) != 2 && Be32(buf) != 0) return YX_ERR_FORMAT;
        at = kHeader;
    }
    for (int y = 0; y < kHeight; ++y) {
        status = DecodeRow(buf, size, at, row);
        // DecodeRow's 0 for an overlong packet goes back to the caller unchanged, so 0 is a
        // failure here and YX_OK alone is success.
        if (status != YX_OK) return status;
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == kHeight - 1) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, y, 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
