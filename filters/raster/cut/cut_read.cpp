// CUT: recognising files and loading them with their palette file.
#include "cut_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::cut {

using namespace yx::flt;

int ReadHeader(Reader &r, int &nWidth, int &nHeight) {
    uint8_t h[kHeaderSize];
    // A file too short for the header answers the same status as a wrong one, so probing just sees
    // "not a CUT file".
    if (r.Seek(0) != YX_OK || r.Read(h, sizeof(h)) != YX_OK) return YX_ERR_FORMAT;
    nWidth = Le16(h);
    nHeight = Le16(h + 2);
    if (nWidth == 0 || nHeight == 0 || Le16(h + 4) != 0) return YX_ERR_FORMAT;
    return CheckImageSize(nWidth, nHeight, 8) == YX_OK ? YX_OK : YX_ERR_FORMAT;
}

namespace {

// Decodes the packets of one row (len bytes, the last one the end mark) into
// its width bytes; bytes not reached keep their value. 1 or -7.
int DecodeRow(const uint8_t *pk, size_t len, uint8_t *row, size_t width) {
    // len must be at least 1 here; fltLoad rejects a zero length before calling.
    if (pk[len - 1] != 0 && pk[len - 1] != 0x80) return YX_ERR_READ;
    size_t at = 0, out = 0;
    // The end mark itself is not decoded. A zero control byte before it is a literal of no bytes
    // and changes nothing, which matters because EncodeRow can leave two zeros at the end of a
    // row.
    while (at < len - 1) {
        const uint8_t c = pk[at++];
        const size_t count = c & 0x7F;
        if (c & 0x80) {
            // The low seven bits count the pixels: 0x83 'A' stores three 'A'. The width is checked
            // before storing, so a row that codes too many pixels fails instead of being clipped.
            if (at >= len || out + count > width) return YX_ERR_READ;
            std::memset(row + out, pk[at++], count);
        } else {
            if (at + count > len || out + count > width) return YX_ERR_READ;
            std::memcpy(row + out, pk + at, count);
            at += count;
        }
        out += count;
    }
    return YX_OK;
}

} // namespace
} // namespace yx::cut

using namespace yx::cut;
using namespace yx::flt;

// Recognises the format by walking the whole chain of row lengths without decoding a packet. A
// file can therefore pass here and still fail in fltLoad, for instance on a missing end mark.
extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    Reader r(p->hFile);
    int w = 0, h = 0;
    if (ReadHeader(r, w, h) != YX_OK) return YX_ERR_FORMAT;
    // every row's length must be there and nonzero
    const int64_t size = r.FileSize();
    for (int y = 0; y < h; ++y) {
        uint8_t len[2];
        if (r.Read(len, 2) != YX_OK || Le16(len) == 0) return YX_ERR_FORMAT;
        // Tell() is already behind the two length bytes, so the sum is where this row ends; it may
        // equal the file size for the last row.
        if (r.Tell() + Le16(len) > size || r.Skip(Le16(len)) != YX_OK) return YX_ERR_FORMAT;
    }
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_CUT;
    fi->Width = w;
    fi->Height = h;
    fi->BitsPerPixel = 8;
    fi->Order = ORDER_RGB;
    fi->ViewPerspective = TOP_LEFT;
    fi->SizeMem = ImageBytes32(w, h, 8);
    fi->Compression[0] = 0;
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    struct_YORL_Bitmap *rb = p->pBitmap;
    if (rb->nBitsPerPixel != 8) return YX_ERR_BPP;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    Reader r(fh);
    int w = 0, h = 0;
    if (ReadHeader(r, w, h) != YX_OK) return YX_ERR_FORMAT;
    // The bitmap must already have the file's dimensions; this function does not resize it.
    if (rb->nWidth != w || rb->nHeight != h) return YX_ERR_FORMAT;

    RGBQUAD pal[256];
    const int pstatus = ReadPalette(p->pszFile, pal);
    // Only a palette file that cannot be opened leads to gray levels. One that is cut short is
    // handled like one of the wrong format: the load goes on and pal is not used.
    if (pstatus == YX_ERR_OPEN) {
        // The new palette is made before the old one is deleted, so a failure here leaves the
        // bitmap's palette as it was.
        HPALETTE gray = Y_CreateGrayPalette(8);
        if (!gray) return YX_ERR_NO_MEMORY;
        if (rb->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(rb->hPalette));
        rb->hPalette = gray;
        rb->nColors = 256;
    } else if (pstatus == YX_OK) {
        const int status = SetBitmapPalette(rb, pal, 256);
        if (status != YX_OK) return status;
    }
    // a palette file that is not one leaves the image without a palette
    rb->nViewPerspective = TOP_LEFT;

    // The buffer covers both the padded row and the bitmap's own line length, as the callback gets
    // it as a row of rb. A negative line length counts as 0.
    const size_t rowSize = std::max<size_t>(PaddedRowBytes(static_cast<uint64_t>(w), 8),
                                            static_cast<size_t>(std::max(rb->nBytesPerLine, 0)));
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(rowSize + 16), 1));
    // A row length is a 16-bit value, at most 65535, so one block of 0x10000 bytes holds the
    // packets of every row.
    auto *packets = static_cast<uint8_t *>(Y_OsAlloc(0x10000));
    struct Free {
        uint8_t *a, *b;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
        }
    } release{row, packets};
    // The guard above is set up before this test, so if just one allocation worked it is still
    // released.
    if (!row || !packets) return YX_ERR_NO_MEMORY;
    if (!r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u)) return YX_ERR_NO_MEMORY;
    for (int y = 0; y < h; ++y) {
        uint8_t len[2];
        if (r.Read(len, 2) != YX_OK) return YX_ERR_READ;
        const size_t n = Le16(len);
        if (n == 0 || r.Read(packets, n) != YX_OK) return YX_ERR_READ;
        // The same buffer serves all rows: a row whose packets end early shows the previous row's
        // pixels in its remaining columns.
        int status = DecodeRow(packets, n, row, static_cast<size_t>(w));
        if (status != YX_OK) return status;
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        // An image of one row gets both the first-row and the last-row flag in the same call.
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == h - 1) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, y, 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
