// WPG: saving one colour map and one bitmap record.
#include "wpg_internal.h"
#include "run_split.h"
#include "save_session.h"

#include <cstring>
#include <utility>

namespace yx::wpg {

using namespace yx::flt;

// Each row is coded by itself, so no packet crosses into the next row, which Rows::Next would
// refuse. The counts must be at least 1: 0x00 and 0x80 mean a repeated row and a run of 0xFF to
// the reader.
size_t EncodeRow(const uint8_t *row, size_t n, uint8_t *out) {
    size_t o = 0;
    SplitRuns(
        row, n, 126, 125,
        [&](const uint8_t *p, size_t k) {
            out[o++] = static_cast<uint8_t>(k);
            std::memcpy(out + o, p, k);
            o += k;
        },
        [&](uint8_t v, size_t k) {
            out[o++] = static_cast<uint8_t>(k | 0x80);
            out[o++] = v;
        });
    return o;
}

} // namespace yx::wpg

using namespace yx::wpg;
using namespace yx::flt;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    const int bits = p->nBitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8) return YX_ERR_BPP;
    SaveSession s(p);
    int status = s.Start(bits);
    if (status < 1) return status;
    const int w = s.Width(), h = s.Height();
    if (w > 0xFFFF || h > 0xFFFF) return YX_ERR_RANGE;
    RGBQUAD pal[256];
    // An 8-bit map has 256 entries whatever the picture uses, which fixes its record length at
    // 772.
    const int colours = bits == 8 ? 256 : s.Colors(bits);
    s.Palette(pal, colours);
    // 1-bit data keep the dark entry at 0, and the colour map says so
    const bool invert = bits == 1 && pal[0].rgbRed != 0;
    if (invert) std::swap(pal[0], pal[1]);

    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    Writer out(fh);
    if (out.Start(32768) != YX_OK) return YX_ERR_NO_MEMORY;
    const size_t n = RowBytes(w, bits);
    // This covers the n + n / 125 + 2 bytes that EncodeRow may need.
    auto *coded = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(2 * n + 8)));
    auto *line = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(n + 8)));
    struct Free {
        uint8_t *a, *b;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
        }
    } release{coded, line};
    if (!coded || !line) return YX_ERR_NO_MEMORY;

    uint8_t head[16 + 8 + 8] = {0xFF, 'W', 'P', 'C', 16, 0, 0, 0, 1, 0x16, 1, 0};
    uint8_t *start = head + 16; // start of picture: version 1, flags 0, width, height
    start[0] = kStartPicture;
    start[1] = 6;
    start[2] = 1;
    start[3] = 0;
    PutLe16(start + 4, static_cast<uint32_t>(w));
    PutLe16(start + 6, static_cast<uint32_t>(h));
    status = out.Write(head, 24);
    uint8_t map[8 + 768];
    size_t m = 0;
    map[m++] = kColourMap;
    if (bits == 8) {
        // 772 has its top bit clear, so one 16-bit word is the whole length. With 16 colours the
        // length is 52 and with 2 it is 10, which fit one byte.
        map[m++] = 0xFF;
        PutLe16(map + m, 772);
        m += 2;
    } else {
        map[m++] = static_cast<uint8_t>(3 * colours + 4);
    }
    PutLe16(map + m, 0);
    PutLe16(map + m + 2, static_cast<uint32_t>(colours));
    m += 4;
    for (int i = 0; i < colours; ++i) {
        map[m++] = pal[i].rgbRed;
        map[m++] = pal[i].rgbGreen;
        map[m++] = pal[i].rgbBlue;
    }
    if (status == YX_OK) status = out.Write(map, m);
    // Bytes 2 to 5 stay zero for now, as the length is known only once the rows are coded.
    uint8_t bitmap[2 + 4 + 10] = {kBitmap1, 0xFF};
    PutLe16(bitmap + 6, static_cast<uint32_t>(w));
    PutLe16(bitmap + 8, static_cast<uint32_t>(h));
    PutLe16(bitmap + 10, static_cast<uint32_t>(bits));
    PutLe16(bitmap + 12, static_cast<uint32_t>(s.Rows()->nXResolution) & 0xFFFF);
    PutLe16(bitmap + 14, static_cast<uint32_t>(s.Rows()->nYResolution) & 0xFFFF);
    // The position past the type and the 0xFF, taken before the record is written.
    const int64_t lengthAt = out.Tell() + 2;
    if (status == YX_OK) status = out.Write(bitmap, sizeof(bitmap));
    for (int i = 0; i < h && status == YX_OK; ++i) {
        status = s.Row(s.TopDown(i));
        if (status != YX_OK) return status;
        // Inverting works on this copy and leaves the session's buffer as it was.
        std::memcpy(line, s.Buffer(), n);
        if (invert) InvertBytes(line, n);
        status = out.Write(coded, EncodeRow(line, n, coded));
    }
    // Measured before the end record goes out, so it counts the ten description bytes and the
    // packets: 15 for a single row coded in five.
    const int64_t length = out.Tell() - (lengthAt + 4);
    if (status == YX_OK && length > 0x7FFFFFFF) status = YX_ERR_RANGE;
    const uint8_t end[2] = {kEndPicture, 0};
    if (status == YX_OK) status = out.Write(end, 2);
    if (status == YX_OK) status = out.Flush();
    if (status == YX_OK) {
        uint8_t len[4];
        // The high word goes first with the long-form bit, as RecordLength reads it: 15 becomes 00
        // 80 0F 00.
        PutLe16(len, static_cast<uint32_t>(length >> 16) | 0x8000u);
        PutLe16(len + 2, static_cast<uint32_t>(length) & 0xFFFF);
        status = out.WriteAt(lengthAt, len, 4);
    }
    return status;
}
