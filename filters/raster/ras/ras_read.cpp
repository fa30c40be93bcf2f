// Sun raster: recognising files and loading them. Run-length data are one
// stream over the whole raster (runs may cross row ends, as writers produce
// them); a file that ends before its last row fails with -7.
#include "ras_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::ras {
namespace {

using namespace yx::flt;

struct Header {
    uint32_t nWidth, nHeight, nDepth, nType, nMapType, nMapLength;
};

// Needs all 32 header bytes. Each field is a big-endian 32-bit number of which the low half is
// taken, so no value exceeds 65535; the fixed map buffer in fltLoad relies on that.
void ParseHeader(const uint8_t *b, Header &hd) {
    hd.nWidth = Be16(b + 6);
    hd.nHeight = Be16(b + 10);
    hd.nDepth = Be16(b + 14);
    hd.nType = Be16(b + 22);
    hd.nMapType = Be16(b + 26);
    hd.nMapLength = Be16(b + 30);
}

// Run-length stream: 0x80 0 is one 0x80, 0x80 n v is n + 1 bytes v.
class RleStream {
public:
    explicit RleStream(Reader &r) : m_r(r) {}
    // Fills n bytes: 1, or -7 when the data end first.
    int Fill(uint8_t *out, size_t n) {
        size_t done = 0;
        while (done < n) {
            if (m_run > 0) {
                // Never more than the room left in out, so a run cannot write past the caller's
                // row.
                const size_t k = std::min<size_t>(m_run, n - done);
                std::memset(out + done, m_value, k);
                done += k;
                m_run -= static_cast<uint32_t>(k);
                continue;
            }
            const int c = m_r.Byte();
            if (c < 0) return YX_ERR_READ;
            if (c != 0x80) {
                out[done++] = static_cast<uint8_t>(c);
                continue;
            }
            const int count = m_r.Byte();
            if (count < 0) return YX_ERR_READ;
            // The escape byte itself needs this two-byte form; a run of two or more of them is
            // coded like any other run.
            if (count == 0) {
                out[done++] = 0x80;
                continue;
            }
            const int v = m_r.Byte();
            if (v < 0) return YX_ERR_READ;
            m_value = static_cast<uint8_t>(v);
            // Count 1 already means two bytes, and 255 gives the longest run, 256.
            m_run = static_cast<uint32_t>(count) + 1;
        }
        return YX_OK;
    }

private:
    // Held by reference, so the reader must outlive the stream.
    Reader &m_r;
    uint32_t m_run = 0;
    uint8_t m_value = 0;
};

// 32-bit pixels are stored pad (or alpha) first: move that byte behind the
// three colour bytes, where the bitmap keeps its fourth byte.
void PadLast(uint8_t *row, uint64_t nPixels) {
    for (uint64_t x = 0; x < nPixels; ++x) {
        uint8_t *px = row + 4 * x;
        // Saved first because the shift to the left overwrites it: P 1 2 3 becomes 1 2 3 P.
        const uint8_t pad = px[0];
        px[0] = px[1];
        px[1] = px[2];
        px[2] = px[3];
        px[3] = pad;
    }
}

} // namespace
} // namespace yx::ras

using namespace yx::ras;
using namespace yx::flt;

// Works on the caller's open handle and leaves it open. It only describes the file: depths that
// fltLoad turns down, such as 16, can still be reported here.
extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    uint8_t b[kHeaderBytes] = {}; // the map length (bytes 30, 31) is not needed here
    if (Y_RedirectedSeek(p->hFile, 0, 0) != 0 || Y_RedirectedRead(p->hFile, b, 30) != 30) return YX_ERR_READ;
    if (std::memcmp(b, kMagic, 4) != 0) return YX_ERR_FORMAT;
    Header hd;
    ParseHeader(b, hd);
    // A depth outside 1 to 32 is replaced by 32 for this check only; the value from the file is
    // still what gets reported.
    const int status = CheckImageSize(hd.nWidth, hd.nHeight, hd.nDepth > 0 && hd.nDepth <= 32 ? hd.nDepth : 32);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = FILE_RAS;
    fi->Width = static_cast<int32_t>(hd.nWidth);
    fi->Height = static_cast<int32_t>(hd.nHeight);
    fi->BitsPerPixel = static_cast<int32_t>(hd.nDepth);
    fi->SizeMem = ImageBytes32(hd.nWidth, hd.nHeight, hd.nDepth);
    const char *text = hd.nType == kEncoded ? "Run Length"
                       : hd.nType == kTiff  ? "Embedded TIFF"
                       : hd.nType == kIff   ? "Embedded IFF"
                                            : "None";
    // Clearing the field and copying one byte less than its size keeps the text terminated.
    std::memset(fi->Compression, 0, sizeof(fi->Compression));
    std::strncpy(fi->Compression, text, sizeof(fi->Compression) - 1);
    fi->Order = hd.nDepth > 8 ? ORDER_BGR : ORDER_RGB;
    fi->ViewPerspective = TOP_LEFT;
    return YX_OK;
}

// The bitmap must already have the file's size and depth. The header is read again here and
// compared with it; then palette, row layout and rows follow in file order, each row going to the
// callback.
extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *rb = p->pBitmap;
    switch (rb->nBitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return YX_ERR_BPP;
    }
    if (!p->pFileInfo || p->pFileInfo->Format != FILE_RAS) return YX_ERR_FORMAT;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    uint8_t b[kHeaderBytes];
    if (r.Read(b, sizeof(b)) != YX_OK) return YX_ERR_READ;
    if (std::memcmp(b, kMagic, 4) != 0) return YX_ERR_FORMAT;
    Header hd;
    ParseHeader(b, hd);
    const uint64_t raster = RasterRowBytes(hd.nWidth, static_cast<int>(hd.nDepth));
    // Zero stands for an unsupported depth, and a width of zero ends here as well.
    if (raster == 0) return YX_ERR_FORMAT;
    if (CheckImageSize(hd.nWidth, hd.nHeight, static_cast<int>(hd.nDepth)) != YX_OK) return YX_ERR_FORMAT;
    if (rb->nWidth != static_cast<int32_t>(hd.nWidth) || rb->nHeight != static_cast<int32_t>(hd.nHeight) ||
        rb->nBitsPerPixel != static_cast<int32_t>(hd.nDepth))
        return YX_ERR_FORMAT;

    // palette
    RGBQUAD pal[256] = {};
    int colors = 0;
    if (hd.nMapType == kRgbMap && hd.nMapLength > 0) {
        uint8_t map[65535];
        if (r.Read(map, hd.nMapLength) != YX_OK) return YX_ERR_READ;
        // The map is planar, n reds, n greens, n blues. Six bytes give n = 2, with the greens at 2
        // and the blues at 4. The planes stay n apart even when only 256 entries are kept. The
        // whole map has been read, leftover bytes included, so the reader now stands at the pixel
        // data.
        const uint32_t n = hd.nMapLength / 3;
        colors = static_cast<int>(std::min<uint32_t>(n, 256));
        // An RGBQUAD begins with blue, hence the last plane first.
        for (int i = 0; i < colors; ++i) pal[i] = {map[2 * n + i], map[n + i], map[i], 0};
    } else {
        // a raw map holds nothing this reader uses, but the data follow it
        if (hd.nMapType == kRawMap && hd.nMapLength > 0 && r.Skip(hd.nMapLength) != YX_OK) return YX_ERR_READ;
        if (hd.nDepth == 1) {
            colors = 2;
            if (hd.nMapType == kRawMap) pal[0] = {2, 1, 0, 0}, pal[1] = {5, 4, 3, 0};
            else pal[0] = {255, 255, 255, 0}, pal[1] = {0, 0, 0, 0}; // a set bit is black
        } else if (hd.nDepth == 8) {
            colors = hd.nMapType == kRawMap ? 16 : 256;
            for (int i = 0; i < colors; ++i) {
                // Sixteen entries are spread over the full range in steps of 17, so entry 1 is 17
                // and entry 15 is 255.
                const auto v = static_cast<uint8_t>(colors == 16 ? i * 255 / 15 : i);
                pal[i] = {v, v, v, 0};
            }
        }
    }

    // even padding, unless an uncompressed file holds exactly the unpadded rows
    uint64_t fileRow = (raster + 1) & ~uint64_t{1};
    // Example: three rows of 5 bytes behind a bare header make 50 bytes when padded to 6 and 47
    // when not, so a size of 47 selects 5. The size of run-length data says nothing about the row
    // length, so those always count as padded.
    if (hd.nType != kEncoded) {
        const int64_t size = r.FileSize();
        if (static_cast<uint64_t>(r.Tell()) + hd.nHeight * raster == static_cast<uint64_t>(size)) fileRow = raster;
    }

    // Without an RGB map only 1- and 8-bit files get default colours; for the other depths the
    // count is 0 and the bitmap's palette is left alone.
    if (colors > 0) {
        const int status = SetBitmapPalette(rb, pal, colors);
        if (status != YX_OK) return status;
    }
    rb->nViewPerspective = TOP_LEFT;
    rb->nOrder = hd.nType == kRgb ? ORDER_RGB : ORDER_BGR;
    // For palette depths this overrides the order just derived from the file type.
    if (hd.nDepth <= 8) rb->nOrder = ORDER_RGB;

    // The row must hold what the file delivers, and it is also made at least as long as the
    // bitmap's own line, which can be the longer of the two. A negative line length counts as 0.
    const uint64_t rowBytes = std::max<uint64_t>(fileRow, static_cast<uint64_t>(std::max(rb->nBytesPerLine, 0))) + 16;
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(rowBytes), 1));
    if (!row) return YX_ERR_NO_MEMORY;
    // Frees the row on each of the returns below, including those inside the loop.
    struct Free {
        uint8_t *p;
        ~Free() { Y_OsFree(p); }
    } release{row};
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    // One stream for all rows: creating it inside the loop would lose the rest of a run that
    // crosses a row end.
    RleStream rle(r);
    for (uint32_t y = 0; y < hd.nHeight; ++y) {
        // Padding bytes are part of the coded stream too, so both branches ask for fileRow bytes.
        int status = hd.nType == kEncoded ? rle.Fill(row, fileRow) : r.Read(row, fileRow);
        if (status != YX_OK) return status;
        if (hd.nDepth == 32) PadLast(row, hd.nWidth);
        // The file is read in one pass, so each row belongs to the first and the last pass. In an
        // image of height 1 the single row carries both row flags as well.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y + 1 == hd.nHeight) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row, flags, static_cast<int>(y), 1, p->pUserData);
        // Any status but YX_OK from the callback ends the load and is handed to the caller
        // unchanged.
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
