// Sun raster: saving uncompressed files of 1, 4, 8, 24 and 32 bits, top row
// first, colour maps for the palette depths.
#include "ras_internal.h"
#include "save_session.h"

#include <cstring>
#include <utility>

using namespace yx::ras;
using namespace yx::flt;

namespace {

// Turns a bitmap into a Sun raster file: the save session converts and hands out rows, and a
// buffered writer stores a big-endian header, an optional colour map and then the rows. PutBe32
// fills the header words by shifting, so the result does not depend on the machine's byte order.
// The map must be decided before the header is written, because the header carries its type and
// length. A failing step returns its status at once and leaves the partly written file behind.
void PutBe32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

} // namespace

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const int bits = p->nBitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return YX_ERR_BPP;
    SaveSession s(p);
    // Set before Start, which prepares the conversion from these flags; the 32-bit shuffle below
    // counts on blue coming first.
    if (bits > 8) s.Flags() |= SAVE_ORDER_BGR;
    int status = s.Start(bits);
    if (status < 1) return status;
    const uint32_t w = static_cast<uint32_t>(s.Width()), h = static_cast<uint32_t>(s.Height());
    // A negative size cast to unsigned would land far above 0xFFFF and be refused here as well.
    if (w > 0xFFFF || h > 0xFFFF) return YX_ERR_RANGE;

    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    // Declared before the writer, so it is destroyed after it and the handle outlives the writer.
    FileCloser closer{fh};
    Writer out(fh);
    if (out.Start(32768) != YX_OK) return YX_ERR_NO_MEMORY;

    const uint64_t raster = RasterRowBytes(w, bits);
    // Rows take an even number of bytes: 3 pixels at 8 bits give 3 and are stored as 4, while 4
    // stay 4.
    const uint64_t fileRow = (raster + 1) & ~uint64_t{1};
    uint8_t hdr[kHeaderBytes] = {};
    std::memcpy(hdr, kMagic, 4);
    PutBe32(hdr + 4, w);
    PutBe32(hdr + 8, h);
    PutBe32(hdr + 12, static_cast<uint32_t>(bits));
    // the bytes of raster data that follow, padding included (readers check it)
    PutBe32(hdr + 16, static_cast<uint32_t>(fileRow * h));
    PutBe32(hdr + 20, kStandard);
    uint8_t map[768];
    uint32_t mapLength = 0;
    bool invert = false;
    if (bits <= 8) {
        RGBQUAD pal[256];
        int n = s.Colors(bits);
        s.Palette(pal, n);
        for (int i = 0; i < n; ++i) {
            map[i] = pal[i].rgbRed;
            map[n + i] = pal[i].rgbGreen;
            map[2 * n + i] = pal[i].rgbBlue;
        }
        // A black and white 1-bit image goes without a map, a set bit black:
        // readers disagree on how a map applies to 1-bit data.
        auto is = [](const RGBQUAD &q, uint8_t v) { return q.rgbRed == v && q.rgbGreen == v && q.rgbBlue == v; };
        if (bits == 1 && n == 2 && ((is(pal[0], 0) && is(pal[1], 255)) || (is(pal[0], 255) && is(pal[1], 0)))) {
            // With index 0 black a set bit means white, the reverse of what a file without a map
            // says, so the rows must be flipped.
            invert = is(pal[0], 0);
            n = 0;
        }
        mapLength = 3u * static_cast<uint32_t>(n);
        if (n > 0) PutBe32(hdr + 24, kRgbMap);
        PutBe32(hdr + 28, mapLength);
    }
    status = out.Write(hdr, sizeof(hdr));
    if (status == YX_OK && mapLength) status = out.Write(map, mapLength);
    if (status != YX_OK) return status;

    uint8_t *buf = s.Buffer();
    for (uint32_t i = 0; i < h; ++i) {
        status = s.Row(s.TopDown(static_cast<int>(i)));
        if (status != YX_OK) return status;
        if (bits == 32) {
            // the fourth byte goes first in the file
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t *px = buf + 4 * x;
                const uint8_t a = px[3];
                px[3] = px[2];
                px[2] = px[1];
                px[1] = px[0];
                px[0] = a;
            }
        }
        if (invert) InvertBytes(buf, raster);
        // Comes after the inversion and clears the pad byte, which would otherwise carry whatever
        // the buffer held.
        if (fileRow > raster) buf[raster] = 0;
        status = out.Write(buf, fileRow);
        if (status != YX_OK) return status;
    }
    // Bytes may still wait in the writer, so a failed last write shows up here.
    return out.Flush();
}
