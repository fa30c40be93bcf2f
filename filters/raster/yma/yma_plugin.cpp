// YMA plug-in (load only): the system's own adaptive-Huffman bi-level format.
#include "yma_decoder.h"

#include "flt_io.h"

#include <yx/yxkernel.h>

#include <algorithm>
#include <cstring>
#include <utility>

using namespace yx::flt;
using namespace yx::yma;

namespace {

constexpr size_t kHeader = 24;

struct Header {
    int nWidth, nHeight, nVersion, nPairMode;
    uint8_t uFlags;
};

// b must hold kHeader bytes: the pair field ends at byte 23.
bool Parse(const uint8_t *b, Header &h) {
    if (std::memcmp(b, "YORL", 4) != 0) return false;
    h.nWidth = Le16(b + 16);
    h.nHeight = Le16(b + 18);
    h.nVersion = b[20];
    h.uFlags = b[21];
    h.nPairMode = Le16(b + 22);
    return true;
}

// Only bit 0x20 decides: 0x20 and 0x30 give TOP_LEFT, 0x00 and 0x10 give BOTTOM_LEFT.
int ViewPerspectiveOf(uint8_t f) { return (f & 0x30) >= 0x20 ? TOP_LEFT : BOTTOM_LEFT; }

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    uint8_t b[kHeader];
    Header h{};
    if (ReadAt(p->hFile, 0, b, kHeader) != 1 || !Parse(b, h) || h.nVersion != 1) return 0;
    struct_file_information *fi = p->pFileInfo;
    DescribeImage(fi, FILE_YORL1BITA, h.nWidth, h.nHeight, 1);
    fi->ViewPerspective = ViewPerspectiveOf(h.uFlags);
    fi->Order = 0;
    std::strncpy(fi->Compression, "Yorl Proprietary", sizeof fi->Compression - 1);
    fi->PageNumber = 1;
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback || !p->pszFile) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *bmp = p->pBitmap;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    uint8_t b[kHeader];
    Header h{};
    if (Y_RedirectedRead(fh, b, kHeader) != static_cast<int>(kHeader)) return -7;
    if (!Parse(b, h)) return YX_ERR_FORMAT;
    // Zero width with zero height counts as success, before the palette or any row is touched.
    if (h.nWidth < 1) return h.nHeight == 0 ? 1 : -11;

    bmp->nViewPerspective = ViewPerspectiveOf(h.uFlags);
    const RGBQUAD white{255, 255, 255, 0}, black{0, 0, 0, 0};
    // A nonzero low nibble makes index 0 white and index 1 black; zero reverses them.
    const RGBQUAD pal[2] = {(h.uFlags & 0x0F) ? white : black, (h.uFlags & 0x0F) ? black : white};
    if (int st = SetBitmapPalette(bmp, pal, 2); st != 1) return st;

    const size_t rowBytes = std::max<size_t>(static_cast<size_t>(std::max(bmp->nBytesPerLine, 0)),
                                             static_cast<size_t>(PaddedRowBytes(static_cast<uint64_t>(h.nWidth), 1)));
    // Reads go on from the handle's position, just after the 24 header bytes.
    BitIn in([fh](uint8_t *dst, size_t n) { return Y_RedirectedRead(fh, dst, static_cast<uint32_t>(n)); },
             5 * rowBytes);
    Decoder dec(h.nWidth, h.nPairMode, h.uFlags >= 0x40, in);
    // A set bit is the starting colour, so the first row is decoded against an imaginary row
    // wholly in that colour. The extra byte is the spare one Row expects.
    std::vector<uint8_t> a(rowBytes + 1, 0xFF), c(rowBytes + 1, 0xFF);
    uint8_t *ref = a.data(), *cur = c.data();

    const int height = h.nHeight;
    int delivered = 0;
    const int w = h.nWidth;
    // Trims a row in place, so it later serves as reference in trimmed form, then passes it on and
    // returns the callback's status. With w = 10 the mask is 0xC0 and keeps two bits of byte 1.
    // Rows past the bitmap's height are still decoded and counted, but not passed on.
    auto deliver = [&](uint8_t *row) {
        // vertical modes may have set pixels in the padding
        if (w % 8) row[w / 8] &= static_cast<uint8_t>(0xFF00 >> (w % 8));
        std::fill(row + (w + 7) / 8, row + rowBytes, uint8_t{0});
        if (delivered >= height || delivered >= bmp->nHeight) {
            ++delivered;
            return 1;
        }
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (delivered == 0) flags |= READ_FIRST_ROW;
        if (delivered == height - 1) flags |= READ_LAST_ROW;
        const int st = p->pfnReadCallback(p->pFileInfo, bmp, row, flags, delivered, 1, p->pUserData);
        ++delivered;
        return st;
    };
    // A height of 5 makes three pairs, the last holding one row.
    const int pairs = height / 2 + (height & 1);
    for (int i = 0; i < pairs; ++i) {
        const bool single = (height & 1) && i == pairs - 1;
        int bit = 0;
        // In modes other than 0 and 1 a bit precedes each full pair: 1 repeats the first row, 0
        // means the second is coded too.
        if (!(h.nPairMode == 0 || h.nPairMode == 1 || single) && (bit = dec.PairBit()) < 0) return bit;
        int st = dec.Row(ref, cur, rowBytes + 1);
        if (st != 1) return st;
        if ((st = deliver(cur)) != 1) return st;
        if (!single) {
            // The first row becomes the reference of the second; for a repeat, cur is delivered
            // again as it is.
            if (bit == 0) {
                std::swap(ref, cur);
                if ((st = dec.Row(ref, cur, rowBytes + 1)) != 1) return st;
            }
            if ((st = deliver(cur)) != 1) return st;
        }
        // The row delivered last is the reference of the next pair.
        std::swap(ref, cur);
    }
    return 1;
}
