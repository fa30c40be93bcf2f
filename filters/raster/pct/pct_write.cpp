// PICT pictures, raster path: one version 2 picture with one packed image
// opcode, rows PackBits-coded with their byte counts.
#include "pct_internal.h"
#include "pct_vector.h"

#include "packbits.h"
#include "save_session.h"

#include <yx/yxkernel.h>

#include <cstring>
#include <vector>

using namespace yx::flt;

namespace {

// The high byte goes first, and bits above the low 16 are dropped.
void Be16To(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void Be32To(std::vector<uint8_t> &b, uint32_t v) {
    Be16To(b, v >> 16);
    Be16To(b, v & 0xFFFF);
}
// Four words in the order top, left, bottom, right, so the height comes before the width: a
// picture 84 wide and 23 high gives 0, 0, 23, 84.
void RectTo(std::vector<uint8_t> &b, uint32_t h, uint32_t w) {
    Be16To(b, 0);
    Be16To(b, 0);
    Be16To(b, h);
    Be16To(b, w);
}

constexpr PackBitsStyle kPictRuns{3, 128, 127};

} // namespace

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    // A drawing branches off before pBitmap is tested, so it may come with none.
    if (p && p->nSourceKind == 1) return p->pszFile ? yx::pct::VectorSave(p) : YX_ERR_PARAMETER;
    if (!p || !p->pBitmap || !p->pszFile) return YX_ERR_PARAMETER;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    const int depth = p->nBitsPerPixel;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) return -27;
    SaveSession session(p);
    // The plane split further down takes blue from byte 0 and red from byte 2 of each pixel, so it
    // depends on this order.
    if (depth == 24) session.Flags() |= 0x1000; // rows in blue, green, red order
    int st = session.Start(depth);
    if (st < 1) return st;
    const uint32_t w = static_cast<uint32_t>(session.Width()), h = static_cast<uint32_t>(session.Height());
    // With both sides at most 32767, the shifts by 16 in the header stay below 0x80000000 and so
    // positive as signed 16.16 fixed point.
    if (w > 0x7FFF || h > 0x7FFF) return -11;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    const uint32_t t = static_cast<uint32_t>(yx::pct::RowBytes(w, depth));

    // Everything ahead of the rows is gathered in memory first. The 512 zero bytes put the picture
    // at an even offset, and as only whole words follow, the rows start at an even one too.
    std::vector<uint8_t> out(512, 0);
    Be16To(out, 0);
    RectTo(out, h, w);
    Be16To(out, 0x0011);
    Be16To(out, 0x02FF);
    Be16To(out, 0x0C00);
    Be32To(out, 0xFFFFFFFFu);
    Be32To(out, 0);
    Be32To(out, 0);
    // 16.16 fixed point: a width of 84 is stored as 0x00540000.
    Be32To(out, w << 16);
    Be32To(out, h << 16);
    Be32To(out, 0);
    Be16To(out, 0x001E);
    Be16To(out, 0x0001);
    // The clip region's size counts its own word: 2 bytes plus the rectangle's 8.
    Be16To(out, 10);
    RectTo(out, h, w);
    if (depth <= 8) {
        Be16To(out, 0x0098);
        Be16To(out, t | 0x8000);
        RectTo(out, h, w);
        Be16To(out, 0);
        Be16To(out, 0);
        Be32To(out, 0);
        Be32To(out, 0x00480000);
        Be32To(out, 0x00480000);
        Be16To(out, 0);
        Be16To(out, static_cast<uint32_t>(depth));
        Be16To(out, 1);
        Be16To(out, 8);
        out.insert(out.end(), 12, 0);
        Be32To(out, 0);
        Be16To(out, 0x8000);
        const int colors = session.Colors(depth);
        RGBQUAD pal[256];
        session.Palette(pal, colors);
        // The colour count is stored less one: 256 colours give 255.
        Be16To(out, static_cast<uint32_t>(colors - 1));
        for (int i = 0; i < colors; ++i) {
            Be16To(out, static_cast<uint32_t>(i));
            // Multiplying by 0x101 repeats the byte in both halves: 0x80 becomes 0x8080, and 0xFF
            // the full 0xFFFF.
            Be16To(out, pal[i].rgbRed * 0x101u);
            Be16To(out, pal[i].rgbGreen * 0x101u);
            Be16To(out, pal[i].rgbBlue * 0x101u);
        }
    } else {
        Be16To(out, 0x009A);
        Be32To(out, 0x000000FF);
        Be16To(out, (4 * w) | 0x8000);
        RectTo(out, h, w);
        Be16To(out, 0);
        Be16To(out, 4);
        Be32To(out, 0);
        Be32To(out, 0x00480000);
        Be32To(out, 0x00480000);
        Be16To(out, 16);
        Be16To(out, 32);
        Be16To(out, 3);
        Be16To(out, 8);
        out.insert(out.end(), 12, 0);
    }
    RectTo(out, h, w);
    RectTo(out, h, w);
    Be16To(out, 0);

    Writer wr(fh);
    if (wr.Start(32767) != 1) return -1;
    if ((st = wr.Write(out.data(), out.size())) != 1) return st;
    std::vector<uint8_t> planes(t), coded(PackBitsBound(t) + 2);
    for (uint32_t i = 0; i < h; ++i) {
        if ((st = session.Row(session.TopDown(static_cast<int>(i)))) != 1) return st;
        const uint8_t *row = session.Buffer();
        const uint8_t *src = row;
        if (depth == 24) { // three planes: red, green, blue
            for (uint32_t x = 0; x < w; ++x) {
                planes[x] = row[3 * x + 2];
                planes[w + x] = row[3 * x + 1];
                planes[2 * w + x] = row[3 * x];
            }
            src = planes.data();
        }
        // as readers take them: indexed rows of fewer than 8 bytes unpacked,
        // counts of two bytes from 250 row bytes on
        const uint32_t stored = depth == 24 ? 4 * w : t;
        if (depth <= 8 && t < 8) {
            if ((st = wr.Write(src, t)) != 1) return st;
            continue;
        }
        // Coded two bytes in, so that the count can be set directly before the data without moving
        // it.
        const size_t n = PackBitsEncode(src, t, coded.data() + 2, kPictRuns);
        uint8_t *at = coded.data() + 2;
        size_t len = n;
        // At 24 bits the declared 4 * w decides, not the 3 * w bytes of the planes: width 62 gives
        // 248 and a one-byte count, width 63 gives 252 and a two-byte count.
        if (stored >= 250) {
            at -= 2;
            at[0] = static_cast<uint8_t>(n >> 8);
            at[1] = static_cast<uint8_t>(n);
            len += 2;
        } else {
            at -= 1;
            at[0] = static_cast<uint8_t>(n);
            len += 1;
        }
        if ((st = wr.Write(at, len)) != 1) return st;
    }
    // The end opcode 0x00FF has to start at an even offset, while coded rows may end at an odd
    // one. After 601 bytes a zero goes in front, 00 00 FF; after 600 just 00 FF is written.
    uint8_t tail[3] = {0, 0x00, 0xFF};
    const bool odd = wr.Tell() & 1;
    if ((st = wr.Write(odd ? tail : tail + 1, odd ? 3 : 2)) != 1) return st;
    return wr.Flush();
}
