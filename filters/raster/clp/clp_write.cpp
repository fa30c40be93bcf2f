// CLP: saving a bitmap as one device-independent bitmap entry.
#include "clp_internal.h"
#include "save_session.h"

#include <cstring>

using namespace yx::clp;
using namespace yx::flt;

// Writes a clipboard file with a single DIB entry: a 4-byte head, an 89-byte directory entry, a
// 40-byte header, a colour table for 8 bits or less, and the rows from the bottom up. SaveSession
// supplies the size, palette and rows at the chosen depth, and the lengths are computed and
// checked before the output file is created.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    int bits = p->nBitsPerPixel;
    if (bits == 16 || bits == 32) bits = 24;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return YX_ERR_BPP;
    // DIB pixels are stored blue first; the flag has to be in p before the session starts.
    p->uFlags |= SAVE_ORDER_BGR;
    SaveSession s(p);
    int status = s.Start(bits);
    if (status < 1) return status;
    const uint32_t w = static_cast<uint32_t>(s.Width()), h = static_cast<uint32_t>(s.Height());
    const uint64_t bpl = PaddedRowBytes(w, static_cast<uint64_t>(bits));
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    // For 45 x 29 at 8 bits a row pads to 48 bytes, so image is 1392 and length is 1392 + 40 +
    // 1024 = 2456.
    const uint64_t image = bpl * h, length = image + 40 + 4 * uint64_t{colours};
    // offsets and lengths of the directory are 32-bit
    if (93 + length > 0x7FFFFFFFu) return YX_ERR_RANGE;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    Writer out(fh);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;

    // Fields not set below stay 0, among them the compression and the used-colour count, which
    // ReadDib takes as plain rows and a full table.
    uint8_t head[4 + kEntryBytes + 40] = {};
    PutLe16(head, kFileId);
    PutLe16(head + 2, 1);
    uint8_t *e = head + 4;
    PutLe16(e, kCfDib);
    PutLe32(e + 2, static_cast<uint32_t>(length));
    PutLe32(e + 6, 4 + kEntryBytes);
    std::memcpy(e + 10, "DIB Bitmap", 10);
    uint8_t *bi = e + kEntryBytes;
    PutLe32(bi, 40);
    PutLe32(bi + 4, w);
    PutLe32(bi + 8, h);
    PutLe16(bi + 12, 1);
    PutLe16(bi + 14, static_cast<uint32_t>(bits));
    PutLe32(bi + 20, static_cast<uint32_t>(image));
    PutLe32(bi + 24, static_cast<uint32_t>(s.Rows()->nXResolution));
    PutLe32(bi + 28, static_cast<uint32_t>(s.Rows()->nYResolution));
    status = out.Write(head, sizeof(head));
    if (status != YX_OK) return status;
    if (colours > 0) {
        RGBQUAD pal[256];
        s.Palette(pal, static_cast<int>(colours));
        uint8_t table[1024];
        for (uint32_t i = 0; i < colours; ++i) {
            table[4 * i] = pal[i].rgbBlue;
            table[4 * i + 1] = pal[i].rgbGreen;
            table[4 * i + 2] = pal[i].rgbRed;
            table[4 * i + 3] = 0;
        }
        status = out.Write(table, 4 * colours);
        if (status != YX_OK) return status;
    }
    for (uint32_t i = 0; i < h; ++i) {
        // the bottom row of the picture first
        status = s.Row(s.TopDown(static_cast<int>(h - 1 - i)));
        if (status != YX_OK) return status;
        status = out.Write(s.Buffer(), static_cast<size_t>(bpl));
        if (status != YX_OK) return status;
    }
    // The flush result is returned so that a failure in writing the last buffered bytes is
    // reported.
    return out.Flush();
}
