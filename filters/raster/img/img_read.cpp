// GEM bit images: recognising files and loading them.
#include "img_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::img {

using namespace yx::flt;

int ReadHeader(Reader &r, Header &hd) {
    // the 8-word header (9 words with its extra word); the first scanline may
    // be shorter than the 4 bytes more that a fixed 20-byte read would want
    uint8_t b[18];
    // All failures to get the first 16 bytes count as a read error, so a file too short for a
    // header is told apart from one whose header is wrong.
    if (r.Seek(0) != YX_OK || r.Read(b, 16) != YX_OK) return YX_ERR_READ;
    // version 1, a header of 8 or 9 words, 1, 4 or 8 planes: PNM text and
    // JBIG headers never pass these bytes
    if (b[0] != 0 || b[1] != 1 || b[2] != 0 || (b[3] != 8 && b[3] != 9) || b[4] != 0 ||
        (b[5] != 1 && b[5] != 4 && b[5] != 8))
        return YX_ERR_FORMAT;
    hd.nHeaderWords = b[3];
    // The ninth word is read only to make sure it is there; its value is not used. The data then
    // start at 2 * 9 = 18, as DataStart() works out.
    if (hd.nHeaderWords == 9 && r.Read(b + 16, 2) != YX_OK) return YX_ERR_READ;
    hd.nPlanes = b[5];
    hd.nPatternLength = Be16(b + 6);
    // The header stores pixel sizes in micrometres, so 85 becomes (42 + 25400) / 85 = 299 dpi, and
    // a stored 0 becomes 150.
    hd.nXResolution = MicronsToDpi(Be16(b + 8));
    hd.nYResolution = MicronsToDpi(Be16(b + 10));
    hd.nWidth = Be16(b + 12);
    hd.nHeight = Be16(b + 14);
    if (hd.nWidth == 0 || hd.nHeight == 0) return YX_ERR_FORMAT;
    // Whatever CheckImageSize objects to is answered as a format error, so a header with an absurd
    // size is declined like a foreign file before anything is allocated for it.
    return CheckImageSize(hd.nWidth, hd.nHeight, hd.nPlanes) == YX_OK ? YX_OK : YX_ERR_FORMAT;
}

namespace {

// The fixed colours of 4-plane images (red, green, blue).
constexpr uint8_t kColours16[16][3] = {{85, 170, 0},  {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},   {255, 0, 255},   {0, 255, 255}, {170, 170, 170},
                                       {85, 85, 85},  {170, 0, 0},     {0, 170, 0},   {170, 170, 0},
                                       {0, 0, 170},   {170, 0, 170},   {0, 170, 170}, {0, 0, 0}};

// Fills pal for 1, 4 or 8 planes and answers the number of entries set. Its index order must match
// the way PlanesToPixels numbers the planes, so change the two together.
int MakePalette(int planes, RGBQUAD *pal) {
    if (planes == 1) {
        // ink is 1
        pal[0] = {255, 255, 255, 0};
        pal[1] = {0, 0, 0, 0};
        return 2;
    }
    if (planes == 4) {
        // RGBQUAD starts with blue, while the table rows start with red, hence the reversed
        // subscripts.
        for (int i = 0; i < 16; ++i) pal[i] = {kColours16[i][2], kColours16[i][1], kColours16[i][0], 0};
        return 16;
    }
    // PlanesToPixels puts plane 0 in bit 0, yet plane 0 weighs most in the gray level, so the
    // index bits are reversed first. Index 0x01 gives 255 - 0x80 = 127 and index 0x80 gives 255 -
    // 0x01 = 254; index 0 is white and 255 black.
    for (int i = 0; i < 256; ++i) {
        int rev = 0;
        for (int k = 0; k < 8; ++k)
            if (i & (1 << k)) rev |= 0x80 >> k;
        const auto g = static_cast<uint8_t>(255 - rev);
        pal[i] = {g, g, g, 0};
    }
    return 256;
}

// Unpacks the packet stream for fltLoad. It borrows the reader and the pattern buffer, which
// fltLoad owns, and leaves the repeat count in nRepeat for the caller to use after a successful
// Scanline.
struct Decoder {
    Reader &r;
    size_t nPattern;
    uint8_t *pattern; // nPattern bytes
    int nRepeat = 1;  // times the scanline being decoded is to be delivered

    // Decodes one scanline of n bytes: 1, 0 when packets pass its end, -7
    // when the data end first.
    int Scanline(uint8_t *line, size_t n) {
        nRepeat = 1;
        size_t at = 0;
        // Here n covers all planes of the scanline, so a packet may run from one plane into the
        // next. Packets that add no pixels still use up input, so the loop ends at the latest when
        // the data do.
        while (at < n) {
            const int b = r.Byte();
            if (b < 0) return YX_ERR_READ;
            if (b == 0) {
                const int count = r.Byte();
                if (count < 0) return YX_ERR_READ;
                if (count == 0) {
                    // scanline repetition: 0xFF and how many times
                    const int flag = r.Byte();
                    const int times = r.Byte();
                    if (flag < 0 || times < 0) return YX_ERR_READ;
                    // With another flag or a count of 0 the four bytes are skipped without effect.
                    // If several such packets precede the pixels, the last valid one counts.
                    if (flag == 0xFF && times > 0) nRepeat = times;
                    continue;
                }
                // The pattern is stored once after its count: with a length of 2, the bytes 00 03
                // 12 34 give 12 34 12 34 12 34. A pattern length of 0 reads and writes nothing.
                if (nPattern && r.Read(pattern, nPattern) != YX_OK) return YX_ERR_READ;
                if (at + static_cast<uint64_t>(count) * nPattern > n) return 0;
                for (int k = 0; k < count; ++k, at += nPattern) std::memcpy(line + at, pattern, nPattern);
            } else if (b == 0x80) {
                const int count = r.Byte();
                if (count < 0) return YX_ERR_READ;
                // The count can be up to 255, so it is held against the room left before Read
                // writes into line.
                if (at + static_cast<size_t>(count) > n) return 0;
                if (r.Read(line + at, static_cast<size_t>(count)) != YX_OK) return YX_ERR_READ;
                at += static_cast<size_t>(count);
            } else {
                // Neither 0 nor 0x80 gets here, so the length is 1 to 127. The top bit picks the
                // colour: 0x85 is five bytes of 0xFF, 0x03 three bytes of 0.
                const size_t count = static_cast<size_t>(b & 0x7F);
                if (at + count > n) return 0;
                std::memset(line + at, b & 0x80 ? 0xFF : 0x00, count);
                at += count;
            }
        }
        return YX_OK;
    }
};

// Planes of one scanline to packed pixels.
void PlanesToPixels(const uint8_t *planes, int nPlanes, int width, uint8_t *row) {
    // The planes lie one after another in the buffer, each padded to whole bytes: 157 pixels take
    // 20 bytes a plane.
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    for (int x = 0; x < width; ++x) {
        const size_t at = static_cast<size_t>(x) / 8;
        const int bit = 7 - (x & 7);
        uint32_t v = 0;
        for (int k = 0; k < nPlanes; ++k) {
            if (!((planes[k * stride + at] >> bit) & 1)) continue;
            // With 4 planes the first is the highest bit, so a pixel set in planes 0 and 3 gets
            // index 8 + 1 = 9. With 8 planes the first is the lowest bit.
            v |= nPlanes == 4 ? 8u >> k : 1u << k;
        }
        // Two pixels share a byte, the even one in the high half. The nibbles are ORed in, so the
        // caller must clear row beforehand.
        if (nPlanes == 4) row[x / 2] |= static_cast<uint8_t>(x & 1 ? v : v << 4);
        else row[x] = static_cast<uint8_t>(v);
    }
}

} // namespace
} // namespace yx::img

using namespace yx::img;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    Reader r(p->hFile);
    Header hd;
    const int status = ReadHeader(r, hd);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    DescribeImage(fi, FILE_IMG, hd.nWidth, hd.nHeight, hd.nPlanes);
    fi->XResolution = hd.nXResolution;
    fi->YResolution = hd.nYResolution;
    std::strcpy(fi->Compression, "Run Length");
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *rb = p->pBitmap;
    if (!IsLoadDepth(rb->nBitsPerPixel)) return YX_ERR_BPP;
    if (p->pFileInfo && p->pFileInfo->Format != FILE_IMG) return YX_ERR_FORMAT;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    Header hd;
    int status = ReadHeader(r, hd);
    if (status != YX_OK) return status == YX_ERR_READ ? YX_ERR_READ : YX_ERR_FORMAT;
    // A bitmap that already has its pixels is left as it is; another is set up anew only if its
    // size or depth differs from the file's.
    if (!(rb->uFlags & BITMAP_ALLOCATED) &&
        (rb->nWidth != hd.nWidth || rb->nHeight != hd.nHeight || rb->nBitsPerPixel != hd.nPlanes)) {
        status = Y_InitBitmap(rb, hd.nWidth, hd.nHeight, hd.nPlanes);
        if (status != YX_OK) return status;
    }
    RGBQUAD pal[256];
    const int colours = MakePalette(hd.nPlanes, pal);
    status = SetBitmapPalette(rb, pal, colours);
    if (status != YX_OK) return status;
    rb->nViewPerspective = TOP_LEFT;
    if (rb->nOrder != ORDER_RGB && rb->nOrder != ORDER_BGR) rb->nOrder = ORDER_BGR;

    const size_t stride = (static_cast<size_t>(hd.nWidth) + 7) / 8;
    const size_t lineLen = stride * static_cast<size_t>(hd.nPlanes);
    const size_t rowSize = std::max<size_t>(PaddedRowBytes(static_cast<uint64_t>(hd.nWidth), static_cast<uint64_t>(hd.nPlanes)),
                                            static_cast<size_t>(std::max(rb->nBytesPerLine, 0)));
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(rowSize + 16), 1));
    auto *planes = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(lineLen + 16), 1));
    // The extra byte keeps the request above zero when the header gives a pattern length of 0.
    auto *pattern = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(hd.nPatternLength) + 1));
    // Declared ahead of the null check, so that buffers already obtained are released on that
    // return and on all later ones.
    struct Free {
        uint8_t *a, *b, *c;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
            Y_OsFree(c);
        }
    } release{row, planes, pattern};
    if (!row || !planes || !pattern) return YX_ERR_NO_MEMORY;
    if (!r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u)) return YX_ERR_NO_MEMORY;
    if (r.Seek(hd.DataStart()) != YX_OK) return YX_ERR_READ;
    Decoder dec{r, static_cast<size_t>(hd.nPatternLength), pattern};
    // The inner loop advances y, by the repeat count. Since nRepeat is at least 1, each decoded
    // scanline moves the image on, and a count reaching past the last row is cut off there.
    for (int y = 0; y < hd.nHeight;) {
        std::memset(planes, 0, lineLen);
        status = dec.Scanline(planes, lineLen);
        if (status != YX_OK) return status;
        for (int k = 0; k < dec.nRepeat && y < hd.nHeight; ++k, ++y) {
            // a repeated scanline is laid out afresh for each delivery
            if (hd.nPlanes == 1) {
                std::memcpy(row, planes, lineLen);
            } else {
                std::memset(row, 0, rowSize);
                PlanesToPixels(planes, hd.nPlanes, hd.nWidth, row);
            }
            uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
            if (y == 0) flags |= READ_FIRST_ROW;
            if (y == hd.nHeight - 1) flags |= READ_LAST_ROW;
            // The callback is handed row, not planes, so the decoded bytes stay intact for the
            // next repeat. Any status but YX_OK stops the load and goes back to the caller.
            status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, y, 1, p->pUserData);
            if (status != YX_OK) return status;
        }
    }
    return YX_OK;
}
