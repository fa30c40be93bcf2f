// TGA: saving uncompressed files, bottom row first.
#include "save_session.h"
#include "tga_internal.h"

#include <cstring>

using namespace yx::tga;
using namespace yx::flt;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    const int bits = p->nBitsPerPixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return YX_ERR_BPP;
    // the header keeps width and height in 16 bits
    if (p->pBitmap->nWidth < 1 || p->pBitmap->nHeight < 1 || p->pBitmap->nWidth > 0xFFFF ||
        p->pBitmap->nHeight > 0xFFFF)
        return YX_ERR_RANGE;
    // Set before the session is built from p. At 8 bits the pixels are palette indices and have no
    // colour order.
    if (bits > 8) p->uFlags |= SAVE_ORDER_BGR;
    SaveSession s(p);
    int status = s.Start(bits);
    if (status < 1) return status;
    // The checks above come first so that a refused save does not create or empty the file.
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (h < 0) return -14;
    FileCloser closer{h};
    Writer out(h);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;

    const uint32_t w = static_cast<uint32_t>(s.Width()), hgt = static_cast<uint32_t>(s.Height());
    uint8_t hd[kHeaderBytes] = {};
    // An 8-bit image is written as type 1 with a map, the others as type 2 without one. The
    // descriptor byte stays 0, which ReadHeader takes as bottom-up and left to right, matching the
    // row loop below.
    hd[1] = bits == 8 ? 1 : 0;
    hd[2] = bits == 8 ? 1 : 2;
    if (bits == 8) {
        // 256 entries of 24 bits make the 768 map bytes written after the header.
        PutLe16(hd + 5, 256);
        hd[7] = 24;
    }
    PutLe16(hd + 12, w);
    PutLe16(hd + 14, hgt);
    hd[16] = static_cast<uint8_t>(bits);
    status = out.Write(hd, kHeaderBytes);
    if (status != YX_OK) return status;
    if (bits == 8) {
        RGBQUAD pal[256];
        s.Palette(pal, 256);
        uint8_t map[768];
        for (int i = 0; i < 256; ++i) {
            map[3 * i] = pal[i].rgbBlue;
            map[3 * i + 1] = pal[i].rgbGreen;
            map[3 * i + 2] = pal[i].rgbRed;
        }
        status = out.Write(map, sizeof(map));
        if (status != YX_OK) return status;
    }
    // Rows carry no padding; LoadPlain finds them by the same width times pixel bytes.
    const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(bits / 8);
    // With 3 rows, i = 0 asks for row 2, then 1, then 0.
    for (uint32_t i = 0; i < hgt; ++i) {
        // rows bottom-up: the last row from the top first
        status = s.Row(s.TopDown(static_cast<int>(hgt - 1 - i)));
        if (status != YX_OK) return status;
        status = out.Write(s.Buffer(), rowBytes);
        if (status != YX_OK) return status;
    }
    // The result of the flush is the result of the save, so a failure there is not lost.
    return out.Flush();
}
