// MS Paint: saving the run-length coded second version.
#include "msp_internal.h"
#include "run_split.h"
#include "save_session.h"

#include <cstring>

namespace yx::msp {

using namespace yx::flt;

// A literal costs one byte more than its data and a run costs three bytes: FF FF FF 00 12 becomes
// 00 03 FF 02 00 12. Since a leading 0 marks a run, a literal must never have length 0.
size_t EncodeRow(const uint8_t *row, size_t n, uint8_t *out) {
    size_t o = 0;
    SplitRuns(
        row, n, 127, 126,
        [&](const uint8_t *p, size_t k) {
            out[o++] = static_cast<uint8_t>(k);
            std::memcpy(out + o, p, k);
            o += k;
        },
        [&](uint8_t v, size_t k) {
            out[o++] = 0;
            out[o++] = static_cast<uint8_t>(k);
            out[o++] = v;
        });
    return o;
}

} // namespace yx::msp

using namespace yx::msp;
using namespace yx::flt;

// Writes header, length table and rows in file order, then goes back to fill in the table, since
// the coded lengths are known just after the rows are coded.
extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    if (p->nBitsPerPixel != 1) return YX_ERR_BPP;
    SaveSession s(p);
    int status = s.Start(1);
    if (status < 1) return status;
    const int w = s.Width(), h = s.Height();
    // Width and height are 16-bit fields. The limit also keeps table entries in range: 65535
    // pixels are 8192 bytes, at most 8259 when coded.
    if (w > 0xFFFF || h > 0xFFFF) return YX_ERR_RANGE;
    // 0 bits are black in the file
    RGBQUAD pal[256];
    s.Palette(pal, 2);
    const bool invert = ZeroIsWhite(pal);

    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    Writer out(fh);
    if (out.Start(32768) != YX_OK) return YX_ERR_NO_MEMORY;
    const size_t bytes = static_cast<size_t>(PackedRowBytes(static_cast<uint64_t>(w), 1));
    auto *table = static_cast<uint8_t *>(Y_OsAllocInit(2u * static_cast<uint32_t>(h), 1));
    // Twice the row plus 8 exceeds EncodeRow's worst case of n + n / 126 + 2.
    auto *coded = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(2 * bytes + 8)));
    auto *line = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(bytes + 8)));
    struct Free {
        uint8_t *a, *b, *c;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
            Y_OsFree(c);
        }
    } release{table, coded, line};
    if (!table || !coded || !line) return YX_ERR_NO_MEMORY;

    uint8_t hdr[kHeaderSize] = {};
    PutLe16(hdr, kKey1V2);
    PutLe16(hdr + 2, kKey2V2);
    // The size pair is stored four times, in bytes 4 to 19.
    for (int i = 0; i < 4; ++i) {
        PutLe16(hdr + 4 + 4 * i, static_cast<uint32_t>(w));
        PutLe16(hdr + 6 + 4 * i, static_cast<uint32_t>(h));
    }
    // the words of the header, checksum included, XOR to zero
    uint16_t sum = 0;
    // The 12 words are bytes 0 to 23. Width and height occur four times each and cancel out, which
    // leaves 0x694C ^ 0x536E = 0x3A22 for any size.
    for (int i = 0; i < 12; ++i) sum ^= Le16(hdr + 2 * i);
    PutLe16(hdr + 24, sum);
    status = out.Write(hdr, sizeof(hdr));
    // This first write just reserves the table's place so that the rows land behind it.
    if (status == YX_OK) status = out.Write(table, 2u * static_cast<uint32_t>(h));
    for (int i = 0; i < h && status == YX_OK; ++i) {
        status = s.Row(s.TopDown(i));
        if (status != YX_OK) return status;
        std::memcpy(line, s.Buffer(), bytes);
        if (invert) InvertBytes(line, bytes);
        const size_t n = EncodeRow(line, bytes, coded);
        PutLe16(table + 2 * i, static_cast<uint32_t>(n));
        status = out.Write(coded, n);
    }
    if (status == YX_OK) status = out.Flush();
    // Runs after the flush, when the buffered rows are out, and overwrites the reserved table with
    // the real lengths.
    if (status == YX_OK) status = out.WriteAt(kHeaderSize, table, 2u * static_cast<uint32_t>(h));
    return status;
}
