// PSD: saving 1-, 8- and 24-bit bitmaps as PackBits-coded files.
#include "packbits.h"
#include "psd_internal.h"
#include "save_session.h"

#include <cstring>
#include <vector>

namespace yx::psd {
namespace {

using namespace yx::flt;

// Repeats of 3 to 127 bytes, literal runs of up to 127.
constexpr PackBitsStyle kPsdStyle{3, 127, 127};

void PutBe16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
// Both halves go through PutBe16, whose casts drop the higher bits, so 0x01020304 is stored as 1,
// 2, 3, 4.
void PutBe32(uint8_t *p, uint32_t v) {
    PutBe16(p, v >> 16);
    PutBe16(p + 2, v);
}

// Writes front to back except for the table of row counts, which goes out as zeros and is filled
// in last. The caller has already limited bits to 1, 8 or 24 and both sides to 1 to 30000, which
// bounds the sizes computed here.
int WriteFile(SaveSession &s, int bits, Writer &out) {
    const uint32_t w = static_cast<uint32_t>(s.Width()), h = static_cast<uint32_t>(s.Height());
    const int channels = (bits + 7) / 8;
    RGBQUAD pal[256];
    // At 24 bits no entries are requested, and pal is not read later: only the indexed and 1-bit
    // paths look at it.
    s.Palette(pal, bits <= 8 ? 1 << bits : 0);
    const int mode = bits == 1 ? kBitmap
                     : bits == 24 ? kRgb
                     : Y_IsGrayScaleBitmap(s.Rows()) == GRAY_ORDEREDNORMAL ? kGray
                                                                           : kIndexed;
    uint8_t hd[26 + 4] = {'8', 'B', 'P', 'S'};
    PutBe16(hd + 4, 1);
    PutBe16(hd + 12, static_cast<uint32_t>(channels));
    PutBe32(hd + 14, h);
    PutBe32(hd + 18, w);
    PutBe16(hd + 22, bits == 1 ? 1 : 8);
    PutBe16(hd + 24, static_cast<uint32_t>(mode));
    PutBe32(hd + 26, mode == kIndexed ? 768 : 0);
    int status = out.Write(hd, sizeof(hd));
    if (status != YX_OK) return status;
    if (mode == kIndexed) {
        uint8_t map[768];
        // The colour table is planar, 256 reds, then the greens, then the blues: entry 5 lands at
        // offsets 5, 261 and 517.
        for (int i = 0; i < 256; ++i) {
            map[i] = pal[i].rgbRed;
            map[256 + i] = pal[i].rgbGreen;
            map[512 + i] = pal[i].rgbBlue;
        }
        status = out.Write(map, sizeof(map));
        if (status != YX_OK) return status;
    }
    // the resolution resource, then an empty layer section and compression 1
    uint8_t res[4 + 28 + 4 + 2] = {};
    // 28 covers one whole resource, a 12-byte head with an empty name and a 16-byte body. Bytes
    // not set below stay zero and serve as that name and, at offset 32, as the length of the layer
    // section.
    PutBe32(res, 28);
    std::memcpy(res + 4, "8BIM", 4);
    PutBe16(res + 8, 1005);
    PutBe32(res + 12, 16);
    // Resolutions are 16.16 fixed point: 300 becomes 0x012C0000.
    const auto fixed = [](int32_t dpi) { return static_cast<uint32_t>(dpi) << 16; };
    PutBe32(res + 16, fixed(s.Rows()->nXResolution));
    PutBe16(res + 20, 1);
    PutBe16(res + 22, 1);
    PutBe32(res + 24, fixed(s.Rows()->nYResolution));
    PutBe16(res + 28, 1);
    PutBe16(res + 30, 1);
    PutBe16(res + 36, 1);
    status = out.Write(res, sizeof(res));
    if (status != YX_OK) return status;

    const int64_t table = out.Tell();
    // One 16-bit count per row, all rows of channel 0 first. The table precedes the data, but the
    // lengths are known only after coding, so zeros hold its place.
    std::vector<uint8_t> counts(static_cast<size_t>(h) * channels * 2, 0);
    status = out.Write(counts.data(), counts.size());
    if (status != YX_OK) return status;
    const size_t rowBytes = bits == 1 ? (w + 7) / 8 : w;
    std::vector<uint8_t> plane(rowBytes + 8), coded(PackBitsBound(rowBytes) + 8);
    const bool invert = bits == 1 && pal[0].rgbRed != 255; // bit 0 is white in the file
    // The file stores whole planes, so a 24-bit bitmap is walked three times, pass c taking bytes
    // c, c + 3, c + 6 and so on.
    for (int c = 0; c < channels; ++c) {
        for (uint32_t i = 0; i < h; ++i) {
            status = s.Row(s.TopDown(static_cast<int>(i)));
            if (status != YX_OK) return status;
            const uint8_t *src = s.Buffer();
            if (channels == 3) {
                for (uint32_t x = 0; x < w; ++x) plane[x] = src[3 * x + c];
            } else {
                std::memcpy(plane.data(), src, rowBytes);
                if (invert) InvertBytes(plane.data(), rowBytes);
            }
            const size_t n = PackBitsEncode(plane.data(), rowBytes, coded.data(), kPsdStyle);
            if (n > 0xFFFF) return YX_ERR_RANGE;
            PutBe16(&counts[2 * (static_cast<size_t>(c) * h + i)], static_cast<uint32_t>(n));
            status = out.Write(coded.data(), n);
            if (status != YX_OK) return status;
        }
    }
    // Every count is known now; this overwrites the zeros at the remembered position.
    status = out.WriteAt(table, counts.data(), static_cast<uint32_t>(counts.size()));
    if (status != YX_OK) return status;
    return out.Flush();
}

} // namespace
} // namespace yx::psd

using namespace yx::psd;
using namespace yx::flt;

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    const int bits = p->nBitsPerPixel;
    if (bits != 1 && bits != 8 && bits != 24) return YX_ERR_BPP;
    // version-1 documents are at most 30000 pixels each way; a coded row's
    // length must fit its 16-bit count
    if (p->pBitmap->nWidth < 1 || p->pBitmap->nHeight < 1 || p->pBitmap->nWidth > 30000 ||
        p->pBitmap->nHeight > 30000)
        return YX_ERR_RANGE;
    if (bits == 24 && p->pBitmap->nBitsPerPixel == 24) p->uFlags |= SAVE_ROWS_CONVERTED;
    SaveSession s(p);
    int status = s.Start(bits);
    // The file is created only after the session has started, so a refused bitmap does not touch
    // an existing file.
    if (status < 1) return status;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (h < 0) return -14;
    // Declared before the writer, so it is destroyed after it and the handle outlives the writer
    // on every return.
    FileCloser closer{h};
    Writer out(h);
    if (out.Start() != YX_OK) return YX_ERR_NO_MEMORY;
    return WriteFile(s, bits, out);
}
