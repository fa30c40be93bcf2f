// SGI: recognising files and loading them. Planes are stored bottom row first;
// rows reach the engine top row first, numbered as stored. Files with 2-byte
// samples deliver the high byte of each sample.
#include "flt_io.h"
#include "sgi_internal.h"

#include <algorithm>
#include <cstring>

namespace yx::sgi {

using namespace yx::flt;

namespace {

// Decodes packets of nBytes-wide units into out (room for nOut units, each
// kept as its high byte): 1, or -9 when the packets would overrun it.
int DecodeRow(const uint8_t *in, size_t nIn, int nBytes, uint8_t *out, size_t nOut) {
    // A trailing odd byte of 2-byte data is dropped here, so every index below units has both of
    // its bytes in the input.
    const size_t units = nIn / static_cast<size_t>(nBytes);
    size_t i = 0, o = 0;
    auto unit = [&](size_t at) { return in[at * static_cast<size_t>(nBytes)]; };
    // With 2-byte samples the packet header is a 16-bit unit whose low byte holds flag and count:
    // the bytes 00 83 announce three literal units, of which unit() keeps the high bytes.
    auto low = [&](size_t at) { return nBytes == 2 ? in[at * 2 + 1] : in[at]; };
    while (i < units) {
        const unsigned n = low(i) & 0x7F;
        const bool literal = (low(i) & 0x80) != 0;
        ++i;
        // A zero count ends the row. Input that runs out at a packet boundary ends it too and
        // still returns YX_OK, so out may be only partly filled.
        if (n == 0) break;
        if (o + n > nOut) return YX_ERR_FORMAT;
        if (literal) {
            if (i + n > units) return YX_ERR_FORMAT;
            for (unsigned k = 0; k < n; ++k) out[o++] = unit(i++);
        } else {
            if (i >= units) return YX_ERR_FORMAT;
            std::memset(out + o, unit(i++), n);
            o += n;
        }
    }
    return YX_OK;
}

} // namespace
} // namespace yx::sgi

using namespace yx::sgi;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    uint8_t b[kHeaderBytes];
    // A file too short for the header gives 0, while a full header that ParseHeader refuses gives
    // YX_ERR_FORMAT.
    if (Y_RedirectedSeek(p->hFile, 0, 0) != 0 || Y_RedirectedRead(p->hFile, b, kHeaderBytes) != kHeaderBytes) return 0;
    Header hd;
    if (ParseHeader(b, hd) != YX_OK) return YX_ERR_FORMAT;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = hd.nStorage == 1 ? FILE_SGI_RLE : FILE_SGI;
    fi->Width = static_cast<int32_t>(hd.nWidth);
    fi->Height = static_cast<int32_t>(hd.nHeight);
    // Depth counts channels at 8 bits, whatever the sample size in the file, because loading keeps
    // one byte per sample. Two channels are reported as 16 here, though fltLoad takes only 8, 24
    // and 32.
    fi->BitsPerPixel = static_cast<int32_t>(hd.nChannels * 8);
    fi->Order = ORDER_RGB;
    fi->ViewPerspective = BOTTOM_LEFT;
    fi->SizeMem = ImageBytes32(hd.nWidth, hd.nHeight, hd.nChannels * 8);
    std::memset(fi->Compression, 0, sizeof(fi->Compression));
    std::strcpy(fi->Compression, hd.nStorage == 1 ? "Run Length" : "None");
    return YX_OK;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *rb = p->pBitmap;
    const int bits = rb->nBitsPerPixel;
    if (bits != 8 && bits != 24 && bits != 32) return YX_ERR_BPP;
    const uint32_t ch = static_cast<uint32_t>(bits / 8);
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    FileCloser closer{h};
    Reader r(h);
    uint8_t b[kHeaderBytes];
    if (r.Read(b, kHeaderBytes) != YX_OK) return YX_ERR_READ;
    Header hd;
    if (ParseHeader(b, hd) != YX_OK) return YX_ERR_FORMAT;
    // The bitmap has to match the header already; nothing is resized or converted here, and the
    // row layout below relies on ch being the file's channel count.
    if (rb->nWidth != static_cast<int32_t>(hd.nWidth) || rb->nHeight != static_cast<int32_t>(hd.nHeight) ||
        hd.nChannels != ch)
        return YX_ERR_FORMAT;
    if (bits == 8) {
        // The new palette is made before the old one is deleted, so a failure leaves the bitmap
        // with the palette it had.
        HPALETTE gray = Y_CreateGrayPalette(8);
        if (!gray) return YX_ERR_NO_MEMORY;
        if (rb->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(rb->hPalette));
        rb->hPalette = gray;
        rb->nColors = 256;
    }
    rb->nOrder = ORDER_RGB;
    rb->nViewPerspective = BOTTOM_LEFT;

    const size_t w = hd.nWidth, hgt = hd.nHeight, nb = static_cast<size_t>(hd.nBytes);
    // The row covers the bitmap's line length when that exceeds the pixels; bytes behind the
    // pixels stay zero.
    const size_t rowBytes = std::max<size_t>(w * ch, static_cast<size_t>(std::max(rb->nBytesPerLine, 0))) + 4;
    const size_t entries = static_cast<size_t>(ch) * hgt;
    const size_t packetMax = (2 * w + 2) * nb; // single-byte runs and the end mark
    std::vector<uint8_t> row(rowBytes, 0), plane(2 * w, 0), file(std::max(w * nb, packetMax));
    std::vector<uint32_t> starts, lengths;
    // Two tables follow the header, all starts and then all lengths, as big-endian 32-bit numbers
    // indexed by c * hgt + y. With 7 rows, row 2 of channel 1 is entry 9.
    if (hd.nStorage == 1) {
        std::vector<uint8_t> t(entries * 4);
        starts.resize(entries);
        lengths.resize(entries);
        if (r.Read(t.data(), t.size()) != YX_OK) return YX_ERR_READ;
        for (size_t i = 0; i < entries; ++i) starts[i] = Be32(&t[4 * i]);
        if (r.Read(t.data(), t.size()) != YX_OK) return YX_ERR_READ;
        for (size_t i = 0; i < entries; ++i) lengths[i] = Be32(&t[4 * i]);
    }
    for (size_t k = 0; k < hgt; ++k) {
        const size_t y = hgt - 1 - k;
        for (uint32_t c = 0; c < ch; ++c) {
            int status;
            if (hd.nStorage == 1) {
                const size_t e = c * hgt + y;
                // This check has to come before the read, since file holds no more than packetMax
                // bytes. For 3 one-byte samples that is 8.
                if (lengths[e] > packetMax) return YX_ERR_FORMAT;
                status = r.Seek(starts[e]);
                if (status == YX_OK) status = r.Read(file.data(), lengths[e]);
                if (status != YX_OK) return status == YX_ERR_SEEK ? YX_ERR_READ : status;
                // Clearing keeps samples of the previous row out of one whose packets end early.
                std::fill(plane.begin(), plane.end(), 0);
                status = DecodeRow(file.data(), lengths[e], hd.nBytes, plane.data(), plane.size());
                if (status != YX_OK) return status;
            } else {
                // For a 2 x 3 image of one channel and 1-byte samples, row 2 starts at 512 + 2 * 2
                // = 516.
                status = r.Seek(static_cast<int64_t>(kHeaderBytes + ((c * hgt + y) * w) * nb));
                if (status == YX_OK) status = r.Read(file.data(), w * nb);
                if (status != YX_OK) return status == YX_ERR_SEEK ? YX_ERR_READ : status;
                for (size_t x = 0; x < w; ++x) plane[x] = file[x * nb];
            }
            for (size_t x = 0; x < w; ++x) row[x * ch + c] = plane[x];
        }
        // The channels are already interleaved in row, so each row is delivered complete, in a
        // single pass. An image one row high gets the first-row and last-row flags together.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (k == 0) flags |= READ_FIRST_ROW;
        if (y == 0) flags |= READ_LAST_ROW;
        const int status = p->pfnReadCallback(p->pFileInfo, rb, row.data(), flags, static_cast<int>(y), 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
