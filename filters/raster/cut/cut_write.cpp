// CUT: saving the image and its palette file. The caller's bitmap is left as
// it is: rows are asked for top row first, whatever its view perspective.
#include "cut_internal.h"
#include "save_session.h"

#include <cstring>

namespace yx::cut {

using namespace yx::flt;

// The control byte of a packet is known only after its data, so c holds the slot reserved for it
// while w runs ahead. The zeros in the cleared buffer serve as the end mark, which is why out must
// be cleared before each call.
size_t EncodeRow(const uint8_t *s, size_t n, uint8_t *out) {
    // The loop below needs a following byte to compare with and would not run for a single pixel.
    if (n == 1) {
        out[0] = 0x81;
        out[1] = s[0];
        out[2] = 0;
        return 3;
    }
    size_t c = 0, w = 1, e = 0; // open control byte, next write, position in s
    while (e < n - 1) {
        // Two equal bytes at the start of a packet already make a run. Runs stop at 126, so 200
        // equal bytes become 0x80 | 126 and 0x80 | 74.
        if (s[e] == s[e + 1]) {
            size_t k = 1;
            while (k < 126 && e + k < n && s[e + k] == s[e]) ++k;
            out[c] = static_cast<uint8_t>(0x80 | k);
            out[w] = s[e];
            e += k;
            c = w + 1;
            w += 2;
            // The outer loop stops before the last byte, so a single byte left after a run is
            // coded here as a run of one: "AAAB" gives 0x83 'A' 0x81 'B' 0x00.
            if (e == n - 1) {
                out[c] = 0x81;
                out[w] = s[e];
                ++e;
                ++w;
            }
            continue;
        }
        // a literal stops before three equal bytes
        size_t count = 0;
        // A pair inside a literal does not end it: "ABBC" stays one literal of four. The first
        // byte differs from the second on entry, so at least one byte is taken and the outer loop
        // advances.
        while (e < n - 1 && count < 126 && !(e + 2 < n && s[e] == s[e + 1] && s[e] == s[e + 2])) {
            out[w++] = s[e++];
            ++count;
        }
        // The last byte joins the open literal, which can then reach 127, still within the seven
        // count bits.
        if (e == n - 1) {
            out[w] = s[e++];
            out[c] = static_cast<uint8_t>(count + 1);
            ++w;
        } else {
            out[c] = static_cast<uint8_t>(count);
            c = w;
            ++w;
        }
    }
    // The extra byte is the end mark. After a closing run or a split literal the reserved control
    // slot can be left unused as well: "ABCCC" ends in two zeros.
    return w + 1;
}

} // namespace yx::cut

using namespace yx::cut;
using namespace yx::flt;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    if (p->nBitsPerPixel != 8) return YX_ERR_BPP;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    // Declared outside the block because the palette is written after the session has ended.
    RGBQUAD pal[256];
    int status;
    {
        SaveSession s(p);
        status = s.Start(8);
        if (status < 1) return status;
        const int w = s.Width(), h = s.Height();
        // The header stores both dimensions as 16-bit words.
        if (w > 0xFFFF || h > 0xFFFF) return YX_ERR_RANGE;
        s.Palette(pal, 256);
        Writer out(fh);
        if (out.Start(32768) != YX_OK) return YX_ERR_NO_MEMORY;
        const size_t n = static_cast<size_t>(w);
        auto *coded = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(3 * n + 8)));
        struct Free {
            uint8_t *a;
            ~Free() { Y_OsFree(a); }
        } release{coded};
        if (!coded) return YX_ERR_NO_MEMORY;
        uint8_t hdr[kHeaderSize] = {};
        PutLe16(hdr, static_cast<uint32_t>(w));
        PutLe16(hdr + 2, static_cast<uint32_t>(h));
        status = out.Write(hdr, sizeof(hdr));
        for (int i = 0; i < h && status == YX_OK; ++i) {
            if (s.Row(s.TopDown(i)) != YX_OK) return YX_ERR_FORMAT;
            std::memset(coded, 0, 3 * n + 1);
            const size_t len = EncodeRow(s.Buffer(), n, coded);
            // Width alone does not ensure this: 65535 pixels without equal neighbours need their
            // control bytes on top and no longer fit the length word.
            if (len > 0xFFFF) return YX_ERR_RANGE;
            uint8_t l[2];
            PutLe16(l, static_cast<uint32_t>(len));
            status = out.Write(l, 2);
            if (status == YX_OK) status = out.Write(coded, len);
        }
        // The writer is buffered, so a write error may show up only here; it must be known before
        // the palette file is written.
        if (status == YX_OK) status = out.Flush();
        if (status != YX_OK) return status;
    }
    // a palette file that cannot be created is skipped; one that fails to write is not
    status = WritePalette(p->pszFile, pal);
    // Without its palette file the image still loads, in gray levels, if neither palette name
    // exists.
    return status == -14 ? YX_OK : status;
}
