// SGI: saving verbatim (142) or run-length (143) files of 1, 3 or 4 channels.
// Each plane is written in one pass, asking the engine for every row once per
// channel, so that one row buffer suffices.
#include "flt_io.h"
#include "save_session.h"
#include "sgi_internal.h"

#include <cstring>
#include <vector>

using namespace yx::sgi;
using namespace yx::flt;

namespace {

void PutBe16(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void PutBe32(uint8_t *p, uint32_t v) {
    PutBe16(p, v >> 16);
    PutBe16(p + 2, v);
}

// Writes n bytes at an absolute offset: 1, -4 or -5.
int WriteAt(YFILE h, int64_t pos, const void *p, size_t n) {
    if (Y_RedirectedSeek(h, static_cast<int32_t>(pos), 0) != pos) return YX_ERR_SEEK;
    return Y_RedirectedWrite(h, p, static_cast<uint32_t>(n)) == static_cast<int>(n) ? YX_OK : YX_ERR_WRITE;
}

} // namespace

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const int bits = p->nBitsPerPixel;
    if (bits != 8 && bits != 24 && bits != 32) return YX_ERR_BPP;
    const bool rle = p->nFormat == FILE_SGI_RLE;
    const size_t ch = static_cast<size_t>(bits / 8);
    SaveSession s(p);
    // one channel holds gray levels: rows come as indices of a gray palette
    if (bits == 8) s.Flags() |= SAVE_GRAY_PALETTE;
    int status = s.Start(bits);
    if (status < 1) return status;
    const size_t w = static_cast<size_t>(s.Width()), h = static_cast<size_t>(s.Height());
    if (w == 0 || h == 0 || w > 0xFFFF || h > 0xFFFF) return YX_ERR_RANGE;

    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};

    uint8_t hdr[kHeaderBytes] = {};
    PutBe16(hdr, kMagic);
    hdr[2] = rle ? 1 : 0;
    hdr[3] = 1;
    PutBe16(hdr + 4, ch == 1 ? 2 : 3);
    PutBe16(hdr + 6, static_cast<uint32_t>(w));
    PutBe16(hdr + 8, static_cast<uint32_t>(h));
    PutBe16(hdr + 10, static_cast<uint32_t>(ch));
    PutBe32(hdr + 16, 255);
    status = WriteAt(fh, 0, hdr, sizeof(hdr));
    if (status != YX_OK) return status;

    const size_t entries = ch * h;
    std::vector<uint32_t> starts(rle ? entries : 0), lengths(rle ? entries : 0);
    std::vector<uint8_t> plane(w), packets;
    packets.reserve(2 * w + 2);
    int64_t pos = kHeaderBytes;
    if (rle) {
        // tables are filled in at the end; the rows follow them
        std::vector<uint8_t> zeros(entries * 4, 0);
        for (int t = 0; t < 2; ++t) {
            status = WriteAt(fh, pos, zeros.data(), zeros.size());
            if (status != YX_OK) return status;
            pos += static_cast<int64_t>(zeros.size());
        }
    } else {
        // every plane position exists before rows land in any order
        std::vector<uint8_t> zeros(w * 64, 0);
        for (size_t left = ch * h; left > 0;) {
            const size_t n = left < 64 ? left : 64;
            status = WriteAt(fh, pos, zeros.data(), n * w);
            if (status != YX_OK) return status;
            pos += static_cast<int64_t>(n * w);
            left -= n;
        }
    }
    const uint8_t *buf = s.Buffer();
    const bool bottomUp = p->pBitmap->nViewPerspective == BOTTOM_LEFT;
    for (size_t c = 0; c < ch; ++c) {
        for (size_t j = 0; j < h; ++j) {
            status = s.Row(static_cast<int>(j));
            if (status != YX_OK) return status;
            for (size_t x = 0; x < w; ++x) plane[x] = buf[x * ch + c];
            const size_t fr = bottomUp ? j : h - 1 - j;
            if (rle) {
                packets.clear();
                EncodeRow(plane.data(), w, packets);
                packets.push_back(0); // readers expect each row to end with a zero count
                starts[c * h + fr] = static_cast<uint32_t>(pos);
                lengths[c * h + fr] = static_cast<uint32_t>(packets.size());
                status = WriteAt(fh, pos, packets.data(), packets.size());
                pos += static_cast<int64_t>(packets.size());
            } else {
                status = WriteAt(fh, kHeaderBytes + static_cast<int64_t>((c * h + fr) * w), plane.data(), w);
            }
            if (status != YX_OK) return status;
        }
    }
    if (rle) {
        std::vector<uint8_t> t(entries * 8);
        for (size_t i = 0; i < entries; ++i) {
            PutBe32(&t[4 * i], starts[i]);
            PutBe32(&t[4 * (entries + i)], lengths[i]);
        }
        status = WriteAt(fh, kHeaderBytes, t.data(), t.size());
        if (status != YX_OK) return status;
    }
    return YX_OK;
}
