// GEM bit images: saving one plane, 1 bits the dark colour.
#include "img_internal.h"
#include "run_split.h"
#include "save_session.h"

#include <cstring>

namespace yx::img {

using namespace yx::flt;

size_t EncodeScanline(const uint8_t *line, size_t n, uint8_t *out) {
    size_t o = 0;
    // Both callbacks append at o, so the packets follow the order of the pieces. A solid run
    // shares its byte with the colour bit, so its length must stay within 1 to 127: 0 would read
    // back as a pattern packet and 0x80 as a literal one.
    SplitRuns(
        line, n, 127, 126,
        [&](const uint8_t *p, size_t k) {
            out[o++] = 0x80;
            out[o++] = static_cast<uint8_t>(k);
            std::memcpy(out + o, p, k);
            o += k;
        },
        [&](uint8_t v, size_t k) {
            const auto len = static_cast<uint8_t>(k);
            if (v == 0xFF) {
                out[o++] = static_cast<uint8_t>(len | 0x80);
            } else if (v == 0x00) {
                out[o++] = len;
            } else {
                // a pattern run of one byte
                out[o++] = 0;
                // This form holds only while the header gives a pattern length of 1, as fltSave
                // writes it. Three bytes of 0x12 become 00 03 12.
                out[o++] = len;
                out[o++] = v;
            }
        });
    return o;
}

} // namespace yx::img

using namespace yx::img;
using namespace yx::flt;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    if (p->nBitsPerPixel != 1) return YX_ERR_BPP;
    SaveSession s(p);
    int status = s.Start(1);
    if (status < 1) return status;
    const int w = s.Width(), h = s.Height();
    // Width and height go into 16-bit header words. The test comes before the file is created, so
    // an oversized image leaves an existing file untouched.
    if (w > 0xFFFF || h > 0xFFFF) return YX_ERR_RANGE;
    // ink (the darker entry) is 1 in the file
    RGBQUAD pal[256];
    s.Palette(pal, 2);
    const bool invert = !ZeroIsWhite(pal);

    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    Writer out(fh);
    if (out.Start(32768) != YX_OK) return YX_ERR_NO_MEMORY;
    const size_t bytes = (static_cast<size_t>(w) + 7) / 8;
    // EncodeScanline needs 2 * n + 4 bytes at most; this leaves a little more.
    auto *coded = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(2 * bytes + 8)));
    auto *line = static_cast<uint8_t *>(Y_OsAlloc(static_cast<uint32_t>(bytes + 8)));
    struct Free {
        uint8_t *a, *b;
        ~Free() {
            Y_OsFree(a);
            Y_OsFree(b);
        }
    } release{coded, line};
    if (!coded || !line) return YX_ERR_NO_MEMORY;

    // In order: version, header length in words, planes, pattern length, pixel width and height in
    // micrometres, image width and height. 300 dpi is stored as (150 + 25400) / 300 = 85.
    const uint16_t words[8] = {1, 8, 1, 1, static_cast<uint16_t>(DpiToMicrons(s.Rows()->nXResolution)),
                               static_cast<uint16_t>(DpiToMicrons(s.Rows()->nYResolution)), static_cast<uint16_t>(w),
                               static_cast<uint16_t>(h)};
    uint8_t hdr[16];
    for (int i = 0; i < 8; ++i) {
        hdr[2 * i] = static_cast<uint8_t>(words[i] >> 8);
        hdr[2 * i + 1] = static_cast<uint8_t>(words[i]);
    }
    status = out.Write(hdr, sizeof(hdr));
    for (int i = 0; i < h && status == YX_OK; ++i) {
        status = s.Row(s.TopDown(i));
        if (status != YX_OK) return status;
        // The row is copied so that the inversion does not alter the session's own buffer.
        std::memcpy(line, s.Buffer(), bytes);
        if (invert) InvertBytes(line, bytes);
        status = out.Write(coded, EncodeScanline(line, bytes, coded));
    }
    // The writer is buffered, so a write error may show only here; the flush must come before
    // success is answered.
    if (status == YX_OK) status = out.Flush();
    return status;
}
