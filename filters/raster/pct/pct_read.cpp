// PICT pictures, raster path: recognition, the opcode scanner that walks to
// each image opcode, and the rows of its packed or unpacked bitmaps.
#include "pct_internal.h"
#include "pct_vector.h"

#include "packbits.h"

#include <yx/yxkernel.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace yx::flt;

namespace yx::pct {

namespace {

// Values from 0x8000 up come back negative, so 0xFFFE gives -2, as rectangle edges need. ReadU16
// serves opcodes, counts and sizes, which must stay positive.
int ReadBe16(Reader &r, int32_t *v) {
    uint8_t b[2];
    if (r.Read(b, 2) != 1) return -7;
    *v = static_cast<int16_t>(Be16(b));
    return 1;
}
int ReadU16(Reader &r, uint32_t *v) {
    uint8_t b[2];
    if (r.Read(b, 2) != 1) return -7;
    *v = Be16(b);
    return 1;
}
// A length of zero or less succeeds without touching the reader, so callers can pass what is left
// after a header, such as size - 2 with a size of 2.
int SkipN(Reader &r, int64_t n) { return n <= 0 ? 1 : (r.Skip(n) == 1 ? 1 : -7); }

bool In(uint32_t op, uint32_t lo, uint32_t hi) { return op >= lo && op <= hi; }

// Bytes of data after an opcode with a fixed size, or -1.
int FixedSkip(uint32_t op, int version) {
    // A result of -1 does not mean a bad opcode: Scan then tries the opcodes that carry their own
    // length and refuses what is left.
    if (op == 0x00 || op == 0x1C || op == 0x1E || In(op, 0x38, 0x3F) || In(op, 0x48, 0x4F) || In(op, 0x58, 0x5F) ||
        In(op, 0x78, 0x7F) || In(op, 0x88, 0x8F) || In(op, 0xB0, 0xCF) || In(op, 0x8000, 0x80FF) || In(op, 0x17, 0x19))
        return 0;
    if (op == 0x04 || op == 0x11) return 1;
    if (op == 0x03 || op == 0x05 || op == 0x08 || op == 0x0D || op == 0x15 || op == 0x16 || op == 0x23 || op == 0xA0 ||
        In(op, 0x0100, 0x01FF) || In(op, 0x02FF, 0x0BFE))
        return 2;
    if (op == 0x06 || op == 0x07 || op == 0x0B || op == 0x0C || op == 0x0E || op == 0x0F || op == 0x21 ||
        In(op, 0x68, 0x6F) || In(op, 0x0200, 0x02FE))
        return 4;
    if (op == 0x1A || op == 0x1B || op == 0x1D || op == 0x1F || op == 0x22) return 6;
    if (op == 0x02 || op == 0x09 || op == 0x0A || op == 0x10 || op == 0x20 || In(op, 0x30, 0x37) || In(op, 0x40, 0x47) ||
        In(op, 0x50, 0x57))
        return 8;
    if (op == 0x2D) return 10;
    if (In(op, 0x60, 0x67)) return 12;
    if (op == 0x0BFF) return 22;
    if (In(op, 0x0C00, 0x7EFF)) return 24;
    if (In(op, 0x7F00, 0x7FFF)) return 254;
    if (op == 0x2E) return version == 1 ? 6 : 8;
    return -1;
}

} // namespace

int Recognise(Reader &r, Picture &pic) {
    uint8_t b[20];
    // The 512 bytes ahead of the picture are passed over unread. The next 12 hold a size word,
    // which is not used, the frame as top, left, bottom, right, and the version opcode at b[10].
    if (r.Seek(512) != 1 || r.Read(b, 12) != 1) return -7;
    pic.frame = {static_cast<int16_t>(Be16(b + 2)), static_cast<int16_t>(Be16(b + 4)), static_cast<int16_t>(Be16(b + 6)),
                 static_cast<int16_t>(Be16(b + 8))};
    if (b[10] == 0x11 && b[11] == 0x01) {
        pic.version = 1;
        pic.streamStart = 524;
        return 1;
    }
    if (r.Read(b + 12, 8) != 1) return -7;
    if (b[10] != 0x00 || b[11] != 0x11 || b[12] != 0x02 || b[13] != 0xFF || b[14] != 0x0C || b[15] != 0x00) return -7;
    pic.version = 2;
    // 0xFFFE marks the extended header with resolutions and a source rectangle. If that rectangle
    // is empty or reversed, the frame read above stays.
    if (Be16(b + 16) == 0xFFFE) {
        uint8_t x[16];
        if (r.Read(x, 16) != 1) return -7;
        // b[18..19] reserved; resolutions then the source rectangle
        pic.xres = Be16(x);
        // Both resolutions are 16.16 fixed-point numbers whose fraction is dropped: 00 48 80 00 is
        // 72.5 and gives 72.
        pic.yres = Be16(x + 4);
        const Rect src{static_cast<int16_t>(Be16(x + 8)), static_cast<int16_t>(Be16(x + 10)),
                       static_cast<int16_t>(Be16(x + 12)), static_cast<int16_t>(Be16(x + 14))};
        if (src.right > src.left && src.bottom > src.top) pic.frame = src;
    }
    // 512 + 16 bytes through the 0x0C00 opcode + its 24 bytes of data = 552. The seek is needed
    // because a plain header has been read only up to 532.
    pic.streamStart = 552;
    return r.Seek(552) == 1 ? 1 : -7;
}

// Success leaves the reader right after the depth fields, so SetUpBlock must come next on the same
// reader. A later call goes on from the current position, which is how LoadRaster finds further
// blocks.
int Scan(Reader &r, Picture &pic, Image &img) {
    for (;;) {
        uint32_t op;
        if (pic.version == 1) {
            const int c = r.Byte();
            if (c < 0) return -7;
            op = static_cast<uint32_t>(c);
        } else if (ReadU16(r, &op) != 1) {
            return -7;
        }
        if (op == 0x90 || op == 0x91 || op == 0x98 || op == 0x99 || op == 0x9A) {
            img.opcode = op;
            img.packed = op >= 0x98;
            uint32_t rb;
            if (op == 0x9A && SkipN(r, 4) != 1) return -7;
            if (ReadU16(r, &rb) != 1) return -7;
            // The top two bits are flags, not length: 0x8050 gives 0x50, or 80 bytes.
            img.rowBytesField = rb & 0x3FFF;
            if (pic.version == 2) {
                if (SkipN(r, op == 0x9A ? 28 : 26) != 1) return -7;
                // pixel size x component count, or for direct bits component count x size
                uint32_t a, b, size;
                if (ReadU16(r, &a) != 1 || ReadU16(r, &b) != 1) return -7;
                if (op != 0x9A && ReadU16(r, &size) != 1) return -7;
                if (a > 64 || b > 64) return -7;
                // 8 bits x 1 component gives 8, and direct bits give 3 x 8 = 24 or 4 x 8 = 32. 3 x
                // 5 = 15 becomes 16 below, because such a pixel fills two bytes.
                img.depth = static_cast<int>(a * b);
            } else {
                if (op == 0x9A) {
                    if (SkipN(r, 28) != 1) return -7;
                } else {
                    uint8_t s[8];
                    // The second rectangle, the source, replaces the picture's frame. SetUpBlock
                    // takes its row count from it.
                    if (SkipN(r, 8) != 1 || r.Read(s, 8) != 1 || SkipN(r, 10) != 1) return -7;
                    pic.frame = {static_cast<int16_t>(Be16(s)), static_cast<int16_t>(Be16(s + 2)),
                                 static_cast<int16_t>(Be16(s + 4)), static_cast<int16_t>(Be16(s + 6))};
                }
                img.depth = 1;
            }
            if (img.depth == 15) img.depth = 16;
            return 1;
        }
        if (op == 0xFF) return -2;
        if (op == 0x8200 || op == 0x8201) return -12;
        const int fixed = FixedSkip(op, pic.version);
        if (fixed >= 0) {
            if (SkipN(r, fixed) != 1) return -7;
            continue;
        }
        uint8_t b[8];
        if (op == 0x28 || op == 0x2C) {
            if (r.Read(b, 5) != 1 || SkipN(r, b[4]) != 1) return -7;
        } else if (op == 0x29 || op == 0x2A) {
            if (r.Read(b, 2) != 1 || SkipN(r, b[1]) != 1) return -7;
        } else if (op == 0x2B) {
            if (r.Read(b, 3) != 1 || SkipN(r, b[2]) != 1) return -7;
        } else if (op == 0x01 || In(op, 0x24, 0x27) || op == 0x2F || In(op, 0x70, 0x77) || In(op, 0x80, 0x87) ||
                   In(op, 0x92, 0x97) || In(op, 0x9C, 0x9F)) {
            // The size word counts itself, so 10 leaves 8 bytes to skip, and a value below 2 is
            // refused.
            uint32_t size;
            if (ReadU16(r, &size) != 1 || size < 2 || SkipN(r, size - 2) != 1) return -7;
        } else if (op == 0xA1 || In(op, 0xA2, 0xAF)) {
            uint32_t len;
            if (op == 0xA1 && SkipN(r, 2) != 1) return -7;
            if (ReadU16(r, &len) != 1 || SkipN(r, len) != 1) return -7;
        } else if (In(op, 0xD0, 0xFE) || In(op, 0x8100, 0x81FF) || op == 0xFFFF) {
            if (r.Read(b, 4) != 1 || SkipN(r, Be32(b)) != 1) return -7;
        } else {
            return -7;
        }
    }
}

int SetUpBlock(Reader &r, const Picture &pic, Image &img) {
    // Runs once for each block, so the old table must go first. Direct pixels leave it empty,
    // which LoadRaster takes as no palette to set.
    img.palette.clear();
    if (pic.version == 1) {
        img.rowsLeft = pic.frame.bottom - pic.frame.top;
        img.palette = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    } else {
        if (img.depth <= 8) {
            if (SkipN(r, 16) != 1) return -7;
            uint32_t flags, size;
            if (ReadU16(r, &flags) != 1 || ReadU16(r, &size) != 1) return -7;
            if (size > 255) return YX_ERR_FORMAT; // more entries than any palette holds
            // The field holds the last index, so 255 means 256 entries and 0 means one. Entries
            // are taken in file order, without their index word, and keep the high byte of each
            // 16-bit component.
            for (uint32_t i = 0; i <= size; ++i) {
                uint8_t e[8];
                if (r.Read(e, 8) != 1) return -7;
                img.palette.push_back({e[6], e[4], e[2], 0});
            }
        } else if (SkipN(r, 12) != 1) {
            return -7;
        }
        int32_t top, bottom;
        // The last 12 bytes are the right edge, the destination rectangle and the transfer mode.
        // Top 100 with bottom 150 gives 50 rows; a bottom below top is itself taken as the count,
        // so 100 and 40 give 40.
        if (ReadBe16(r, &top) != 1 || SkipN(r, 2) != 1 || ReadBe16(r, &bottom) != 1 || SkipN(r, 12) != 1) return -7;
        img.rowsLeft = bottom < top ? bottom : bottom - top;
    }
    if (img.opcode == 0x91 || img.opcode == 0x99) {
        uint32_t size;
        if (ReadU16(r, &size) != 1 || size < 2 || SkipN(r, size - 2) != 1) return -7;
    }
    return 1;
}

// Pixels smaller than a byte round up: a width of 10 takes 2 bytes at depth 1 and 5 at depth 4.
// The default also catches depths not listed, so LoadRaster checks the depth before it calls this.
uint64_t RowBytes(int64_t width, int depth) {
    const uint64_t w = static_cast<uint64_t>(std::max<int64_t>(width, 0));
    switch (depth) {
    case 1: return (w + 7) / 8;
    case 4: return (w + 1) / 2;
    case 8: return w;
    case 16: return 2 * w;
    case 24: return 3 * w;
    default: return 4 * w;
    }
}

} // namespace yx::pct

using namespace yx::pct;

namespace {

// Rows of the picture from the first wanted one, block after block.
int LoadRaster(FLTLOADPARAMS *p) {
    struct_YORL_Bitmap *bmp = p->pBitmap;
    const int bits = bmp->nBitsPerPixel;
    if (!IsLoadDepth(bits)) return -27;
    if (!p->pFileInfo || p->pFileInfo->Format != FILE_PCT) return YX_ERR_FORMAT;
    if (!p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (h < 0) return -10;
    FileCloser closer{h};
    Reader r(h);
    Picture pic;
    Image img;
    int st = Recognise(r, pic);
    if (st != 1) return st;
    if ((st = Scan(r, pic, img)) != 1) return st;
    // Must follow Scan, which replaces the frame for version 1. The buffers are sized from this
    // one width, whatever blocks follow.
    const int64_t width = pic.frame.right - pic.frame.left, height = pic.frame.bottom - pic.frame.top;
    if (width <= 0 || height <= 0) return YX_ERR_FORMAT;
    if ((st = SetUpBlock(r, pic, img)) != 1) return st;
    const int depth = img.depth;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return -12;
    if (!img.palette.empty() && (st = SetBitmapPalette(bmp, img.palette.data(), static_cast<int>(img.palette.size()))) != 1)
        return st;
    bmp->nViewPerspective = TOP_LEFT;
    bmp->nOrder = depth > 8 ? 1 : 0;

    const uint64_t rowBytes = RowBytes(width, depth);
    const uint64_t rowBuf = 4 * static_cast<uint64_t>(std::max<int64_t>(width, bmp->nWidth)) + 16;
    if (rowBytes > (uint64_t{1} << 28)) return YX_ERR_FORMAT;
    std::vector<uint8_t> row, plain, packed;
    try {
        row.assign(std::max<uint64_t>(rowBuf, rowBytes + 16), 0);
        plain.assign(rowBytes + 16, 0);
        // Bounds the packed counts accepted below. Width 100 at depth 8 needs 2 * 400 + 16 = 816,
        // which is raised to 4000.
        packed.assign(std::max<uint64_t>(2 * std::max<uint64_t>(rowBytes, 4 * static_cast<uint64_t>(width)) + 16, 4000), 0);
    } catch (...) {
        return -1;
    }
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x8000);
    // Rows have no index to seek by, so a tile at row 40 with 10 rows still reads rows 0 to 49 and
    // hands over only 40 to 49.
    const int64_t first = p->bTile ? std::max(p->nTileTop, 0) : 0;
    const int64_t last = p->bTile ? std::min<int64_t>(first + p->nTileHeight, height) : height;
    for (int64_t y = 0; y < last; ++y) {
        // A loop rather than a single test, so that blocks without rows are passed over.
        while (img.rowsLeft <= 0) {
            // Version 2 opcodes start on even offsets, so rows that end on an odd one are followed
            // by a pad byte.
            if (pic.version == 2 && (r.Tell() & 1) && r.Skip(1) != 1) return -7;
            st = Scan(r, pic, img);
            // A picture that ends before its last row still counts as loaded; the rows already
            // handed over stand.
            if (st == -2) return 1;
            if (st != 1) return st;
            if (img.depth != depth) return -12;
            if ((st = SetUpBlock(r, pic, img)) != 1) return st;
        }
        --img.rowsLeft;
        uint8_t *out = plain.data();
        // the bitmap's own row bytes decide: below 8 the rows of indexed pixels
        // are stored unpacked (QuickDraw), from 250 on counts take two bytes (as
        // netpbm and ImageMagick write and read them); direct pixels are packed
        // whatever their width
        const uint32_t stored = img.rowBytesField ? img.rowBytesField : static_cast<uint32_t>(rowBytes);
        if (!img.packed || (stored < 8 && img.opcode != 0x9A)) {
            // A raw row may be padded: at depth 8 and width 5 with 6 bytes stored, 6 are read and
            // 5 kept. Reading only 5 would shift the rows after it.
            if (img.packed && stored > rowBytes) {
                if (stored > packed.size() || r.Read(packed.data(), stored) != 1) return -7;
                std::memcpy(out, packed.data(), rowBytes);
            } else if (r.Read(out, rowBytes) != 1) {
                return -7;
            }
        } else {
            int c = r.Byte();
            if (c < 0) return -7;
            uint32_t count = static_cast<uint32_t>(c);
            if (stored >= 250) {
                if ((c = r.Byte()) < 0) return -7;
                count = (count << 8) | static_cast<uint32_t>(c);
                // For example, the bytes 00 00 64 first give 0, which is too small; taking in the
                // next byte gives 0x0064, or 100, which is accepted.
                while (count > 2 * std::max<uint64_t>(rowBytes, stored) || count < 2) { // slide to a count that can be right
                    if ((c = r.Byte()) < 0) return -7;
                    count = ((count << 8) | static_cast<uint32_t>(c)) & 0xFFFF;
                }
            }
            if (count > packed.size() || r.Read(packed.data(), count) != 1) return -7;
            // Clears the previous row, so pixels that short packed data does not reach come out as
            // 0.
            std::memset(out, 0, rowBytes);
            size_t used;
            // Runs in 16-bit rows repeat whole two-byte pixels, hence the unit of 2.
            PackBitsDecode(packed.data(), count, &used, out, rowBytes, depth == 16 ? 2 : 1);
        }
        if (y < first) continue;
        uint8_t *dst = row.data();
        const size_t w = static_cast<size_t>(width);
        // The row holds one plane per component. At width 100, blue starts at byte 300, green at
        // 200 and red at 100, and they are interleaved as blue, green, red, then the first plane.
        if (depth == 32) {
            for (size_t i = 0; i < w; ++i) {
                dst[4 * i] = out[3 * w + i];
                dst[4 * i + 1] = out[2 * w + i];
                dst[4 * i + 2] = out[w + i];
                dst[4 * i + 3] = out[i];
            }
        } else if (depth == 24) {
            for (size_t i = 0; i < w; ++i) {
                dst[3 * i] = out[2 * w + i];
                dst[3 * i + 1] = out[w + i];
                dst[3 * i + 2] = out[i];
            }
        } else if (depth == 16) {
            // Pixels are stored high byte first and handed over low byte first: 7C 00 becomes 00
            // 7C.
            for (size_t i = 0; i < w; ++i) {
                dst[2 * i] = out[2 * i + 1];
                dst[2 * i + 1] = out[2 * i];
            }
        } else {
            std::memcpy(dst, out, rowBytes);
        }
        // Each row is complete in one pass. The row flags refer to the whole picture, so a tile
        // from its middle gets neither of them.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == height - 1) flags |= READ_LAST_ROW;
        if ((st = p->pfnReadCallback(p->pFileInfo, bmp, dst, flags, static_cast<int>(y), 1, p->pUserData)) != 1)
            return st;
    }
    return 1;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return YX_ERR_FORMAT;
    if (p->nSourceKind == 1) return VectorInfo(p);
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    Reader r(p->hFile);
    Picture pic;
    Image img;
    int st = Recognise(r, pic);
    if (st != 1) return st;
    if ((st = Scan(r, pic, img)) != 1) return st;
    const int64_t w = pic.frame.right - pic.frame.left, h = pic.frame.bottom - pic.frame.top;
    if (w <= 0 || h <= 0) return YX_ERR_FORMAT;
    struct_file_information *fi = p->pFileInfo;
    DescribeImage(fi, FILE_PCT, w, h, img.depth);
    if (img.packed) std::snprintf(fi->Compression, sizeof fi->Compression, "Run Length");
    fi->Order = img.depth > 8 ? 1 : 0;
    if (pic.xres > 0) fi->XResolution = pic.xres;
    if (pic.yres > 0) fi->YResolution = pic.yres;
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    // Comes before the bitmap and callback checks because a drawing request uses pVector instead.
    // A null p falls through to the parameter error.
    if (p && p->nSourceKind == 1) return VectorLoad(p);
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (p->nSourceKind != 0) return YX_ERR_FORMAT;
    return LoadRaster(p);
}
