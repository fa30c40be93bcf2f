// XWD: saving version 7 (133) or version 6 (132) dumps, Z pixels, top row
// first. Deep images go out as 32-bit pixels with byte masks.
#include "flt_io.h"
#include "save_session.h"
#include "xwd_internal.h"

#include <cstring>
#include <vector>

using namespace yx::xwd;
using namespace yx::flt;

namespace {

// Keeps only the low 16 bits of v, which PutBe32 relies on when it passes the whole value for its
// lower half.
void PutBe16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void PutBe32(uint8_t *p, uint32_t v) {
    PutBe16(p, v >> 16);
    PutBe16(p + 2, v);
}

} // namespace

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    auto depthOk = [](int b) { return b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32; };
    if (!depthOk(p->pBitmap->nBitsPerPixel) || !depthOk(p->nBitsPerPixel)) return YX_ERR_BPP;
    const bool v7 = p->nFormat == FILE_XWD11;
    if (!v7 && p->nFormat != FILE_XWD10) return YX_ERR_NOT_AVAILABLE;
    // Deep requests have one form per version: 32 bits for version 7 and 8 bits with a palette for
    // version 6. A 24-bit request thus becomes 32 or 8, while 1, 4 and 8 stay as they are.
    const int bits = p->nBitsPerPixel > 8 ? (v7 ? 32 : 8) : p->nBitsPerPixel;
    SaveSession s(p);
    // Blue comes first in each deep pixel. This has to agree with the masks below: with byte order
    // 0 the low byte, blue's 0xFF, is stored first.
    s.Flags() |= SAVE_ORDER_BGR;
    int status = s.Start(bits);
    if (status < 1) return status;
    const uint32_t w = static_cast<uint32_t>(s.Width()), h = static_cast<uint32_t>(s.Height());
    // The version 6 header repeats width and height in 16-bit fields, so a larger page cannot be
    // described and is refused before the file is opened.
    if (!v7 && (w > 0xFFFF || h > 0xFFFF)) return YX_ERR_RANGE;
    const uint32_t rowBytes = bits == 32 ? 4 * w : static_cast<uint32_t>(s.BytesPerLine());

    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    // Closes the file on every return below. It is declared before out, so the writer is destroyed
    // while the file is still open.
    FileCloser closer{fh};
    Writer out(fh);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;

    const uint32_t colors = bits <= 8 ? 1u << bits : (v7 ? 0 : 256);
    std::vector<uint8_t> head;
    if (v7) {
        uint32_t f[kV7Fields] = {};
        f[kHeaderSize] = kV7HeaderBytes;
        f[kVersion] = 7;
        f[kFormat] = 2;
        f[kDepth] = static_cast<uint32_t>(bits);
        f[kWidth] = w;
        f[kHeight] = h;
        // palette rows are bytes in order; readers that take them in 32-bit
        // items must see them most significant byte first
        f[kByteOrder] = bits <= 8 ? 1 : 0;
        f[kBitmapUnit] = 8;
        f[kBitOrder] = 1;
        f[kBitmapPad] = 32; // rows are padded to 32 bits; readers size rows by it
        f[kBitsPerPixel] = static_cast<uint32_t>(bits);
        f[kBytesPerLine] = rowBytes;
        // deep pixels: true colour, as no direct-colour map is written
        f[kVisualClass] = bits == 1 ? 1 : bits == 32 ? 4 : 3;
        if (bits == 32) {
            f[kRedMask] = 0xFF0000;
            f[kGreenMask] = 0xFF00;
            f[kBlueMask] = 0xFF;
            f[kBitsPerRgb] = 8;
        }
        f[kColors] = colors;
        f[kWindowWidth] = w;
        f[kWindowHeight] = h;
        head.resize(kV7HeaderBytes);
        // Header fields go out most significant byte first, whatever kByteOrder says about the
        // pixels.
        for (int i = 0; i < kV7Fields; ++i) PutBe32(&head[4 * i], f[i]);
    } else {
        // resize fills with zeros, so bytes that are not set below, such as 32 to 37, are written
        // as zero.
        head.resize(kV6HeaderBytes);
        PutBe32(&head[0], kV6HeaderBytes);
        PutBe32(&head[4], 6);
        PutBe32(&head[8], bits == 1 ? 1 : 3);
        PutBe32(&head[12], static_cast<uint32_t>(bits));
        PutBe32(&head[16], 1);
        PutBe32(&head[20], w);
        PutBe32(&head[24], h);
        PutBe16(&head[28], w);
        PutBe16(&head[30], h);
        PutBe16(&head[38], colors);
    }
    // colour entries: pixel value, then 16-bit components (v * 257, so that
    // 255 reads back as full intensity)
    if (colors > 0) {
        RGBQUAD pal[256];
        s.Palette(pal, static_cast<int>(colors));
        for (uint32_t i = 0; i < colors; ++i) {
            uint8_t e[12] = {};
            if (v7) {
                PutBe32(e, i);
                // Storing the byte twice is the multiplication by 257: 0x80 becomes 0x8080, which
                // is 32896.
                e[4] = e[5] = pal[i].rgbRed;
                e[6] = e[7] = pal[i].rgbGreen;
                e[8] = e[9] = pal[i].rgbBlue;
                e[10] = 7;
            } else {
                PutBe16(e, i);
                e[2] = e[3] = pal[i].rgbRed;
                e[4] = e[5] = pal[i].rgbGreen;
                e[6] = e[7] = pal[i].rgbBlue;
            }
            // Entries are appended to the header so that one Write sends both. Version 6 uses only
            // the first 8 of the 12 bytes.
            head.insert(head.end(), e, e + (v7 ? 12 : 8));
        }
    }
    status = out.Write(head.data(), head.size());
    if (status != YX_OK) return status;
    for (uint32_t i = 0; i < h; ++i) {
        // i counts from the top of the picture, and TopDown turns it into the row number the
        // session expects.
        status = s.Row(s.TopDown(static_cast<int>(i)));
        if (status != YX_OK) return status;
        status = out.Write(s.Buffer(), rowBytes);
        if (status != YX_OK) return status;
    }
    // The flush decides the final status, so a failure at the very end still reaches the caller.
    return out.Flush();
}
