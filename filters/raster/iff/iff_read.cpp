// IFF: describing and loading one ILBM form (a page of a CAT).
#include "iff_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::iff {

using namespace yx::flt;

namespace {

// The BODY's rows, never read past the chunk's data.
struct Body {
    // Held by reference, so each read moves the caller's reader: a row starts where the one before
    // ended, and fltLoad has to seek to the BODY first.
    Reader &r;
    int64_t end;

    int Byte() { return r.Tell() < end ? r.Byte() : -1; }

    // One interleaved row: 1, -7 for a short raw row; ByteRun1: -15 when no
    // data are left at all, -37 when they end inside a packet, -9 when a
    // packet passes the row's end. 0x80 is no packet, as in PackBits.
    int Row(uint8_t *row, size_t n, bool packed) {
        if (!packed) {
            if (r.Tell() + static_cast<int64_t>(n) > end) return YX_ERR_READ;
            return r.Read(row, n);
        }
        if (r.Tell() >= end) return kNoPacketData;
        size_t at = 0;
        while (at < n) {
            const int c = Byte();
            if (c < 0) return kPacketCut;
            if (c == 0x80) continue;
            if (c < 0x80) {
                const size_t count = static_cast<size_t>(c) + 1;
                // Packets may run across plane borders, as n covers the whole interleaved row, but
                // not past the row's end. The check comes before the read, so row is not overrun.
                if (at + count > n) return YX_ERR_FORMAT;
                if (r.Tell() + static_cast<int64_t>(count) > end) return kPacketCut;
                if (r.Read(row + at, count) != YX_OK) return kPacketCut;
                at += count;
            } else {
                // 0xFE repeats the next byte 3 times, 0x81 128 times; 0x80 was skipped above, so
                // count stays within 2 to 128.
                const size_t count = 257 - static_cast<size_t>(c);
                const int v = Byte();
                if (v < 0) return kPacketCut;
                if (at + count > n) return YX_ERR_FORMAT;
                std::memset(row + at, v, count);
                at += count;
            }
        }
        return YX_OK;
    }
};

// Pixel value x of an interleaved row: bit k from plane k.
inline uint32_t PlanePixel(const uint8_t *row, size_t planeRow, int planes, int x) {
    const size_t byte = static_cast<size_t>(x) >> 3;
    const int shift = 7 - (x & 7);
    uint32_t v = 0;
    for (int k = 0; k < planes; ++k) v |= static_cast<uint32_t>((row[k * planeRow + byte] >> shift) & 1) << k;
    return v;
}

// Planes to packed pixels of `planes` bits (24 planes: blue, green, red).
void PlanesToPixels(const Form &f, const uint8_t *in, uint8_t *out) {
    // One plane is already laid out like a 1-bit packed row, so its bytes are copied; width 37
    // takes 5 bytes and leaves out the plane row's padding.
    if (f.nPlanes == 1) {
        std::memcpy(out, in, (static_cast<size_t>(f.nWidth) + 7) / 8);
        return;
    }
    if (f.nPlanes == 8 || f.nPlanes == 24) {
        const int bytes = f.nPlanes / 8;
        for (int x = 0; x < f.nWidth; ++x) {
            const uint32_t v = PlanePixel(in, f.nPlaneRow, f.nPlanes, x);
            // The highest byte goes out first: with 24 planes, planes 16 to 23 land in out[0] and
            // planes 0 to 7 in out[2]; with 8 planes the shift is 0.
            for (int b = 0; b < bytes; ++b) out[x * bytes + b] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - b)));
        }
        return;
    }
    // 2 to 7 planes: pixels packed from the most significant bit on
    uint64_t bit = 0;
    for (int x = 0; x < f.nWidth; ++x, bit += static_cast<uint64_t>(f.nPlanes)) {
        const uint32_t v = PlanePixel(in, f.nPlaneRow, f.nPlanes, x);
        for (int k = f.nPlanes - 1; k >= 0; --k) {
            const uint64_t at = bit + static_cast<uint64_t>(f.nPlanes - 1 - k);
            // Bits are just ORed in, so the caller must hand over a cleared row. With 5 planes
            // pixel 1 covers bits 5 to 9: its top bit is 0x04 of byte 0, its lowest 0x40 of byte
            // 1.
            if ((v >> k) & 1) out[at >> 3] |= static_cast<uint8_t>(0x80 >> (at & 7));
        }
    }
}

// HAM: control bits above the data bits; the data replace the high bits of
// one component of the previous pixel, or index the colour map.
void HamToRgb(const Form &f, const uint8_t *in, const uint8_t (*map)[3], int nMap, uint8_t *out) {
    // 6 planes give 4 data bits, shift 4 and keep 15; 8 planes give 6 data bits, shift 2 and keep
    // 3.
    const int data = f.nPlanes - 2;
    const uint32_t mask = (1u << data) - 1;
    const int shift = 8 - data;
    const uint32_t keep = (1u << shift) - 1;
    // Starts black again for each row, so no colour carries over from the row above.
    uint8_t rgb[3] = {0, 0, 0};
    for (int x = 0; x < f.nWidth; ++x) {
        const uint32_t v = PlanePixel(in, f.nPlaneRow, f.nPlanes, x);
        const uint32_t d = v & mask;
        switch (v >> data) {
        case 0:
            // An index past the stored map entries turns black.
            if (static_cast<int>(d) < nMap) std::memcpy(rgb, map[d], 3);
            else rgb[0] = rgb[1] = rgb[2] = 0;
            break;
        // With 4 data bits, d = 10 turns a blue of 0x37 into 0xA7; red and green stay as the
        // previous pixel left them.
        case 1: rgb[2] = static_cast<uint8_t>((d << shift) | (rgb[2] & keep)); break;
        case 2: rgb[0] = static_cast<uint8_t>((d << shift) | (rgb[0] & keep)); break;
        default: rgb[1] = static_cast<uint8_t>((d << shift) | (rgb[1] & keep)); break;
        }
        std::memcpy(out + 3 * x, rgb, 3);
    }
}

} // namespace
} // namespace yx::iff

using namespace yx::iff;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    Reader r(p->hFile);
    Form f;
    const int status = Locate(r, p->LoadOptions.PageNumber, f);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = f.nFormat;
    fi->Width = f.nWidth;
    fi->Height = f.nHeight;
    fi->BitsPerPixel = f.nBits;
    fi->TotalPages = f.nPages;
    fi->PageNumber = f.nPage;
    // The page found goes back to the caller, so a request for page 7 of 3 comes back as 3.
    p->LoadOptions.PageNumber = f.nPage;
    if (p->pLoadContext) p->pLoadContext->nPageLimit = f.nPages;
    fi->Order = f.nOrder;
    fi->ViewPerspective = TOP_LEFT;
    fi->SizeMem = ImageBytes32(f.nWidth, f.nHeight, f.nBits);
    std::memcpy(fi->Compression, f.szCompression, sizeof(fi->Compression));
    return YX_OK;
}

// Locates the form, sets the palette, then turns the BODY into rows one at a time and hands each
// to the callback. The bitmap has to be set up beforehand with the size and depth that fltInfo
// reports.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    Form f;
    int status = Locate(r, p->LoadOptions.PageNumber, f);
    if (status != YX_OK) return status == YX_ERR_READ ? YX_ERR_READ : YX_ERR_FORMAT;
    struct_YORL_Bitmap *rb = p->pBitmap;
    if (rb->nWidth != f.nWidth || rb->nHeight != f.nHeight || rb->nBitsPerPixel != f.nBits) return YX_ERR_FORMAT;

    // colour map: at most 256 entries are kept
    uint8_t map[256][3] = {};
    int nMap = 0;
    if (f.nCmap >= 0) {
        // Three bytes per entry, an incomplete one is dropped: 96 bytes give 32 entries, 1000 give
        // 256.
        nMap = static_cast<int>(std::min<int64_t>(f.nCmapSize / 3, 256));
        if (r.Seek(f.nCmap) != YX_OK || r.Read(map, static_cast<size_t>(nMap) * 3) != YX_OK) return YX_ERR_READ;
    }
    if (f.nOrder == ORDER_GRAY) {
        HPALETTE gray = Y_CreateGrayPalette(f.nPlanes);
        if (!gray) return YX_ERR_NO_MEMORY;
        if (rb->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(rb->hPalette));
        rb->hPalette = gray;
        rb->nColors = 1 << f.nPlanes;
    } else if (!f.bHam && f.nPlanes <= 8) {
        RGBQUAD pal[256] = {};
        // At least one entry is set even for an empty map, and it is black then; 5 planes with 20
        // entries give 20, with 64 entries 32.
        const int n = std::max(1, std::min(nMap, 1 << f.nPlanes));
        for (int i = 0; i < nMap && i < n; ++i) pal[i] = {map[i][2], map[i][1], map[i][0], 0};
        status = SetBitmapPalette(rb, pal, n);
        if (status != YX_OK) return status;
    }
    rb->nOrder = f.nOrder;
    rb->nViewPerspective = TOP_LEFT;

    // The longer of the two lengths, so a callback that reads a whole bitmap line stays within the
    // buffer; a negative nBytesPerLine counts as 0.
    const size_t rowSize = std::max<size_t>(PaddedRowBytes(static_cast<uint64_t>(f.nWidth), static_cast<uint64_t>(f.nBits)),
                                            static_cast<size_t>(std::max(rb->nBytesPerLine, 0)));
    auto *row = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(rowSize + 16)));
    auto *planes = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(f.nRowBytes + 16)));
    struct Free {
        uint8_t *a, *b;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
        }
    } release{row, planes};
    if (!row || !planes) return YX_ERR_NO_MEMORY;
    if (!r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u)) return YX_ERR_NO_MEMORY;
    if (r.Seek(f.nBody) != YX_OK) return YX_ERR_SEEK;
    Body body{r, f.nBody + f.nBodySize};
    for (int y = 0; y < f.nHeight; ++y) {
        status = body.Row(planes, f.nRowBytes, f.nCompression != 0);
        if (status != YX_OK) return status;
        // Clears the padding and the bits of the row before, into which PlanesToPixels would
        // otherwise OR.
        std::memset(row, 0, rowSize);
        if (f.bHam) HamToRgb(f, planes, map, nMap, row);
        else PlanesToPixels(f, planes, row);
        // Each row is delivered once and complete, so both pass flags are set; a picture of one
        // row carries the first and last row flags together.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == f.nHeight - 1) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, y, 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
