// Test helpers of the geometry tests: netpbm images in and out of bitmaps,
// running outside tools, and a small rectangle-only region table that stands
// in for the display library's.
#pragma once

#include <gtest/gtest.h>
#include <yx/yxkernel.h>

#include "pnm_oracle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace geom {

// Scratch folders and tool runs are the oracle helpers every kernel test uses.
using Scratch = pnm_oracle::ScratchDir;
using pnm_oracle::Capture;
using pnm_oracle::Run;

// A netpbm image: samples row by row, channel by channel (PBM: 1 = black).
struct Image {
    // The defaults describe a bilevel image: one channel with samples of 0 or 1.
    int width = 0, height = 0, channels = 1, maxval = 1;
    std::vector<uint32_t> s;
    // Samples are interleaved, so in a 4-pixel-wide RGB image at(1, 2, 0) is s[(2 * 4 + 1) * 3] =
    // s[27]. Nothing checks the range; x, y and c must lie inside the image.
    uint32_t &at(int x, int y, int c = 0) { return s[(size_t(y) * width + x) * channels + c]; }
    uint32_t at(int x, int y, int c = 0) const { return s[(size_t(y) * width + x) * channels + c]; }
    // maxval is left out on purpose of the comparison's reach: two images with the same size,
    // channels and samples are equal whatever maximum they declare.
    bool operator==(const Image &o) const {
        return width == o.width && height == o.height && channels == o.channels && s == o.s;
    }
};

// Reads the raw netpbm forms P4, P5, P6 and P7, not the plain text ones. A file that cannot be
// opened leaves magic empty, and std::stoi then throws std::invalid_argument on the empty width
// token.
inline Image ReadNetpbm(const std::string &file) {
    Image im;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    in >> magic;
    // Returns the next header word after skipping white space and whole comment lines. It must not
    // be used once the raster begins, because sample bytes may look like spaces or '#'.
    auto token = [&in]() {
        std::string t;
        in >> std::ws;
        while (in.peek() == '#') {
            std::getline(in, t);
            in >> std::ws;
        }
        in >> t;
        return t;
    };
    if (magic == "P7") {
        std::string key;
        // The stream test ends the loop when the file runs out before ENDHDR; otherwise empty
        // tokens would come back forever.
        while ((key = token()) != "ENDHDR" && in) {
            if (key == "WIDTH") im.width = std::stoi(token());
            else if (key == "HEIGHT") im.height = std::stoi(token());
            else if (key == "DEPTH") im.channels = std::stoi(token());
            else if (key == "MAXVAL") im.maxval = std::stoi(token());
            else if (key == "TUPLTYPE") token();
        }
    } else {
        // The three reads are separate statements because each takes the next word from the
        // stream, in the order the header gives them.
        im.width = std::stoi(token());
        im.height = std::stoi(token());
        // P4 headers carry no maxval; asking for one would swallow raster bytes.
        im.maxval = magic == "P4" ? 1 : std::stoi(token());
        im.channels = magic == "P6" ? 3 : 1;
    }
    // Exactly one white space byte separates header and raster. Skipping more would lose leading
    // samples whose value happens to be a space or newline code.
    in.get();
    im.s.resize(size_t(im.width) * im.height * im.channels);
    if (magic == "P4") {
        // PBM rows start on a byte boundary, so a width of 10 takes 2 bytes and the last 6 bits
        // are padding.
        const size_t rowBytes = (im.width + 7) / 8;
        std::vector<uint8_t> row(rowBytes);
        for (int y = 0; y < im.height; ++y) {
            in.read(reinterpret_cast<char *>(row.data()), std::streamsize(rowBytes));
            for (int x = 0; x < im.width; ++x)
                im.at(x, y) = (row[x / 8] >> (7 - x % 8)) & 1;
        }
    } else {
        // Samples lie in the file in the same interleaved order as in s. Above maxval 255 each
        // takes two bytes, high byte first: 0x12 0x34 becomes 0x1234.
        for (auto &v : im.s) {
            v = static_cast<uint8_t>(in.get());
            if (im.maxval > 255)
                v = v << 8 | static_cast<uint8_t>(in.get());
        }
    }
    // Reading exactly the last byte does not set the end-of-file state, but trying to read past it
    // does, so a short raster fails here.
    EXPECT_TRUE(in.good()) << file;
    return im;
}

// Depth of a bitmap that holds an image: 1 (PBM), 4 (maxval 15), 8, 16
// (gray), 24 (RGB), 32 (RGBA), 48 (RGB, 16-bit).
inline void PutPixel(uint8_t *row, int x, int bits, const Image &im, int ix, int iy) {
    switch (bits) {
    // The leftmost pixel is the top bit: x = 10 goes to byte 1, shifted left by 5. The bits are
    // ORed in, so the caller must clear the row first.
    case 1: row[x / 8] |= static_cast<uint8_t>(im.at(ix, iy) << (7 - x % 8)); break;
    // Even columns use the high half of the byte and odd ones the low half; this too relies on a
    // cleared row.
    case 4: row[x / 2] |= static_cast<uint8_t>(im.at(ix, iy) << (x % 2 ? 0 : 4)); break;
    case 8: row[x] = static_cast<uint8_t>(im.at(ix, iy)); break;
    // Stored low byte first, the reverse of the netpbm file order.
    case 16: row[2 * x] = static_cast<uint8_t>(im.at(ix, iy)), row[2 * x + 1] = static_cast<uint8_t>(im.at(ix, iy) >> 8); break;
    case 24:
    case 32:
        // Channels keep the image's order, so an RGB image gives red in the lowest byte; nothing
        // is swapped to BGR here.
        for (int c = 0; c < bits / 8; ++c)
            row[x * bits / 8 + c] = static_cast<uint8_t>(im.at(ix, iy, c));
        break;
    case 48:
        for (int c = 0; c < 3; ++c) {
            row[6 * x + 2 * c] = static_cast<uint8_t>(im.at(ix, iy, c));
            row[6 * x + 2 * c + 1] = static_cast<uint8_t>(im.at(ix, iy, c) >> 8);
        }
        break;
    }
}

// Exact inverse of PutPixel for each depth listed. A depth outside the list leaves the sample as
// it was.
inline void GetPixel(const uint8_t *row, int x, int bits, Image &im, int ix, int iy) {
    switch (bits) {
    case 1: im.at(ix, iy) = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: im.at(ix, iy) = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
    case 8: im.at(ix, iy) = row[x]; break;
    case 16: im.at(ix, iy) = row[2 * x] | (row[2 * x + 1] << 8); break;
    case 24:
    case 32:
        for (int c = 0; c < bits / 8; ++c)
            im.at(ix, iy, c) = row[x * bits / 8 + c];
        break;
    case 48:
        for (int c = 0; c < 3; ++c)
            im.at(ix, iy, c) = row[6 * x + 2 * c] | (row[6 * x + 2 * c + 1] << 8);
        break;
    }
}

// Must agree with the channel counts PutPixel and GetPixel index, since FromBitmap sizes its
// sample vector by it.
inline int ChannelsOf(int bits) { return bits == 24 || bits == 48 ? 3 : bits == 32 ? 4 : 1; }

// Makes pBitmap hold the image as displayed under view perspective vp
// (TOP_LEFT or BOTTOM_LEFT); kind is the memory kind of Y_AllocateBitmap.
inline int ToBitmap(const Image &im, int bits, int vp, struct_YORL_Bitmap *pBitmap, int kind = ALLOC_MAPPED) {
    int rc = Y_InitBitmap(pBitmap, im.width, im.height, bits);
    if (rc != YX_OK)
        return rc;
    // Sixteen bits could also mean packed colour; the test images of this depth are gray, so the
    // order is set before allocation.
    if (bits == 16)
        pBitmap->nOrder = ORDER_GRAY;
    rc = Y_AllocateBitmap(pBitmap, kind);
    if (rc != YX_OK)
        return rc;
    pBitmap->nViewPerspective = vp;
    // One full stored line, so padding after the last pixel is written as zeros as well.
    std::vector<uint8_t> row(pBitmap->nBytesPerLine);
    for (int y = 0; y < im.height; ++y) {
        // PutPixel ORs the 1 and 4 bit samples, so bits left from the previous row would show
        // through.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < im.width; ++x)
            PutPixel(row.data(), x, bits, im, x, y);
        // A BOTTOM_LEFT bitmap stores its lowest row first: with 4 rows, image row 0 goes to
        // stored row 3.
        const int stored = vp == BOTTOM_LEFT ? im.height - 1 - y : y;
        Y_PutBitmapRow(pBitmap, row.data(), stored, pBitmap->nBytesPerLine);
    }
    return YX_OK;
}

// The image a TOP_LEFT or BOTTOM_LEFT bitmap shows.
inline Image FromBitmap(struct_YORL_Bitmap *pBitmap, int maxval) {
    Image im;
    const int bits = pBitmap->nBitsPerPixel;
    im.width = pBitmap->nWidth;
    im.height = pBitmap->nHeight;
    im.channels = ChannelsOf(bits);
    im.maxval = maxval;
    im.s.resize(size_t(im.width) * im.height * im.channels);
    std::vector<uint8_t> row(pBitmap->nBytesPerLine);
    for (int y = 0; y < im.height; ++y) {
        // Undoes the row order ToBitmap applied; any perspective other than BOTTOM_LEFT is read
        // top down.
        const int stored = pBitmap->nViewPerspective == BOTTOM_LEFT ? im.height - 1 - y : y;
        Y_GetBitmapRow(pBitmap, row.data(), stored, pBitmap->nBytesPerLine);
        for (int x = 0; x < im.width; ++x)
            GetPixel(row.data(), x, bits, im, x, y);
    }
    return im;
}

// Stored rows of a bitmap as bytes, padding included.
inline std::vector<uint8_t> StoredBytes(struct_YORL_Bitmap *pBitmap) {
    // Rows are taken in storage order without regard to the view perspective, so two bitmaps
    // showing the same image can differ here.
    std::vector<uint8_t> all(size_t(pBitmap->nBytesPerLine) * pBitmap->nHeight);
    for (int y = 0; y < pBitmap->nHeight; ++y)
        Y_GetBitmapRow(pBitmap, all.data() + size_t(y) * pBitmap->nBytesPerLine, y, pBitmap->nBytesPerLine);
    return all;
}

// A netpbm command that makes a noise image for a bitmap depth.
inline std::string NoiseCommand(int bits, int w, int h, int seed) {
    // k numbers the channel. Seeds are spaced by 7, so the four channels of one seed (7 to 10 for
    // seed 1) never meet those of the next (14 to 17).
    auto noise = [&](int maxval, int k) {
        return "pgmnoise -randomseed " + std::to_string(seed * 7 + k) + " -maxval " + std::to_string(maxval) + " " +
               std::to_string(w) + " " + std::to_string(h);
    };
    switch (bits) {
    case 1: return noise(255, 0) + " | pamthreshold -simple -threshold 0.5";
    case 4: return noise(15, 0);
    case 8: return noise(255, 0);
    case 16: return noise(65535, 0);
    default: return "";
    }
}

// Writes the noise image for a depth into file (several channels through
// rgb3toppm or pamstack from files next to it).
inline bool MakeNoise(const Scratch &dir, const std::string &file, int bits, int w, int h, int seed) {
    // Single-channel depths need one pipeline; NoiseCommand returns an empty string for the deeper
    // ones, which are built from planes below.
    if (bits <= 16)
        return Run(NoiseCommand(bits, w, h, seed) + " > " + file);
    const int maxval = bits == 48 ? 65535 : 255;
    const int n = bits == 32 ? 4 : 3;
    std::string parts;
    for (int k = 0; k < n; ++k) {
        // The plane files have fixed names inside dir, so each call overwrites those of the call
        // before.
        const std::string f = dir.File("ch" + std::to_string(k) + ".pgm");
        if (!Run("pgmnoise -randomseed " + std::to_string(seed * 7 + k) + " -maxval " + std::to_string(maxval) +
                 " " + std::to_string(w) + " " + std::to_string(h) + " > " + f))
            return false;
        parts += " " + f;
    }
    // Four planes do not fit a PPM, so pamstack joins them into a PAM, which ReadNetpbm takes
    // through its P7 branch.
    if (bits == 32)
        return Run("pamstack" + parts + " 2>/dev/null > " + file);
    return Run("rgb3toppm" + parts + " > " + file);
}

// Largest sample of one channel, not of the whole pixel: 24 and 32 bits give 255, 48 bits gives
// 65535.
inline int MaxvalOf(int bits) {
    switch (bits) {
    case 1: return 1;
    case 4: return 15;
    case 16:
    case 48: return 65535;
    default: return 255;
    }
}

// ---- a rectangle-only region table ---------------------------------------
// Regions here are single rectangles kept in rcBounds; enough to watch an
// operation carry a bitmap's region along.
namespace rgn {

// The caller owns the new record until it is attached to a bitmap or deleted.
inline YorlRgn *Make(RECT rc) {
    auto *p = static_cast<YorlRgn *>(Y_OsAllocInit(sizeof(YorlRgn), 1));
    p->rcBounds = rc;
    return p;
}
// Cuts the rectangle to a w by h area: {-2, 1, 5, 9} in 4 by 6 becomes {0, 1, 4, 6}. Right and
// bottom are exclusive, and anything without area collapses to all zeros, so an empty region has
// one form.
inline void Clip(YorlRgn *p, int w, int h) {
    RECT &r = p->rcBounds;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, w);
    r.bottom = std::min<LONG>(r.bottom, h);
    if (r.right <= r.left || r.bottom <= r.top)
        r = RECT{0, 0, 0, 0};
}
// Exclusive edges swap roles without a correction of one: in a width of 10, columns 2 to 5 become
// 5 to 8. No region means the whole bitmap, which mirrors onto itself.
inline int Mirror(struct_YORL_Bitmap *b) {
    if (!b) return YX_ERR_BITMAP;
    if (b->pRgn) {
        RECT &r = b->pRgn->rcBounds;
        r = RECT{b->nWidth - r.right, r.top, b->nWidth - r.left, r.bottom};
    }
    return YX_OK;
}
inline int CopyOffset(struct_YORL_Bitmap *d, struct_YORL_Bitmap *s, int x, int y) {
    if (!d || !s) return YX_ERR_PARAMETER;
    // Read before d's pointer is cleared, so the rectangle is still reachable when both arguments
    // are the same bitmap.
    YorlRgn *src = s->pRgn;
    d->pRgn = nullptr;
    if (!src) return YX_OK;
    // The offset is added to the source position, and whatever falls outside the target is cut
    // away; a region moved wholly outside stays attached but empty.
    RECT r = src->rcBounds;
    YorlRgn *p = Make(RECT{r.left + x, r.top + y, r.right + x, r.bottom + y});
    Clip(p, d->nWidth, d->nHeight);
    d->pRgn = p;
    return YX_OK;
}
// Upper bound for the values Segs writes: the width rounded up to an even number and at least 2,
// so a width of 5 gives 6 and an empty region still gives 2.
inline int SegMax(struct_YORL_Bitmap *b, uint32_t *pMax) {
    if (!b) return YX_ERR_BITMAP;
    *pMax = b->pRgn ? uint32_t(std::max<LONG>((b->pRgn->rcBounds.right - b->pRgn->rcBounds.left + 1) & ~1, 2)) : 2;
    return YX_OK;
}
// Writes start and exclusive end of the visible columns of one row, and counts values rather than
// pairs. Without a region the row is one full-width segment; a row outside the rectangle has a
// count of 0.
inline int Segs(struct_YORL_Bitmap *b, int row, int32_t *seg, uint32_t *pCount) {
    if (!b) return YX_ERR_BITMAP;
    if (!b->pRgn) {
        seg[0] = 0, seg[1] = b->nWidth, *pCount = 2;
        return YX_OK;
    }
    const RECT &r = b->pRgn->rcBounds;
    if (row < r.top || row >= r.bottom || r.right <= r.left) {
        *pCount = 0;
        return YX_OK;
    }
    seg[0] = r.left, seg[1] = r.right, *pCount = 2;
    return YX_OK;
}
// On success the bitmap takes p itself, not a copy, and the caller must not delete it. A null p
// removes the region, which makes the whole bitmap visible again.
inline int Attach(struct_YORL_Bitmap *b, RGNXFORM *, YorlRgn *p, int mode) {
    if (!b) return YX_ERR_BITMAP;
    if (!p) {
        if (b->pRgn) Y_DeleteYorlRgn(b->pRgn);
        b->pRgn = nullptr;
        return YX_OK;
    }
    // Intersection with the present region, or with the whole bitmap if there is none. Disjoint
    // rectangles give crossed edges, as left 6 and right 4, which Clip below turns into the empty
    // rectangle. Other modes simply replace.
    if (mode == Y_RGN_AND) {
        RECT have = b->pRgn ? b->pRgn->rcBounds : RECT{0, 0, b->nWidth, b->nHeight};
        RECT &r = p->rcBounds;
        r = RECT{std::max(r.left, have.left), std::max(r.top, have.top), std::min(r.right, have.right),
                 std::min(r.bottom, have.bottom)};
    }
    Clip(p, b->nWidth, b->nHeight);
    if (b->pRgn) Y_DeleteYorlRgn(b->pRgn);
    b->pRgn = p;
    return YX_OK;
}
inline int Bounds(struct_YORL_Bitmap *b, RGNXFORM *, RECT *pr) {
    if (!b) return YX_ERR_BITMAP;
    *pr = b->pRgn ? b->pRgn->rcBounds : RECT{0, 0, b->nWidth, b->nHeight};
    return YX_OK;
}
inline int CopyRec(YorlRgn **pp, YorlRgn *s) {
    *pp = Make(s->rcBounds);
    return YX_OK;
}
// Shifts without clipping, since a bare record knows no bitmap size; the result may have negative
// edges.
inline int Move(YorlRgn *p, int x, int y) {
    if (!p) return YX_ERR_PARAMETER;
    RECT &r = p->rcBounds;
    r = RECT{r.left + x, r.top + y, r.right + x, r.bottom + y};
    return YX_OK;
}
// Rows counted from the other end of height h: with h = 10, rows 2 to 5 become 5 to 8. Applying it
// twice restores the rectangle.
inline int Reverse(YorlRgn *p, int h) {
    if (!p) return YX_ERR_PARAMETER;
    RECT &r = p->rcBounds;
    r = RECT{r.left, h - r.bottom, r.right, h - r.top};
    return YX_OK;
}
inline int Flip(struct_YORL_Bitmap *b) {
    if (!b) return YX_ERR_BITMAP;
    return b->pRgn ? Reverse(b->pRgn, b->nHeight) : YX_OK;
}
inline int Shear(struct_YORL_Bitmap *b, int) {
    if (!b) return YX_ERR_BITMAP;
    if (b->pRgn) // only widened to the new width here
        b->pRgn->rcBounds.right = b->nWidth;
    return YX_OK;
}
// Quarter and half turns exactly (stored sense, as the kernel's data turn).
inline int Rotate(struct_YORL_Bitmap *b, int w, int h, int angle) {
    if (!b) return YX_ERR_BITMAP;
    if (!b->pRgn || angle % 36000 == 0) return YX_OK;
    const int vp = b->nViewPerspective;
    // In these perspectives the stored rows are a mirror image of the view, so a turn seen as
    // clockwise runs the other way in the data.
    if (vp == TOP_RIGHT || vp == BOTTOM_LEFT || vp == LEFT_TOP || vp == RIGHT_BOTTOM)
        angle = -angle;
    // The remainder keeps the sign in C++, so a full turn is added first: -9000 becomes 27000.
    angle = ((angle % 36000) + 36000) % 36000;
    RECT r = b->pRgn->rcBounds;
    // With w = 8 and h = 4, {1, 0, 3, 2} becomes {2, 1, 4, 3} in the 4 by 8 result.
    if (angle == 9000) // clockwise: (x, y) -> (h-1-y, x)
        r = RECT{h - r.bottom, r.left, h - r.top, r.right};
    else if (angle == 27000)
        r = RECT{r.top, w - r.right, r.bottom, w - r.left};
    else if (angle == 18000)
        r = RECT{w - r.right, h - r.bottom, w - r.left, h - r.top};
    else
        r = RECT{0, 0, b->nWidth, b->nHeight};
    b->pRgn->rcBounds = r;
    Clip(b->pRgn, b->nWidth, b->nHeight);
    return YX_OK;
}
// Takes the row before the column. The right and bottom edges do not belong to the region, and
// without a region the bitmap's own edges decide.
inline int PtIn(struct_YORL_Bitmap *b, int row, int col) {
    if (!b) return 0;
    const RECT r = b->pRgn ? b->pRgn->rcBounds : RECT{0, 0, b->nWidth, b->nHeight};
    return row >= r.top && row < r.bottom && col >= r.left && col < r.right;
}

inline YorlDispatchTable Table() {
    // Value initialisation leaves null in any entry not assigned below.
    YorlDispatchTable t{};
    t.pfnMirrorRgn = Mirror;
    t.pfnCopyRgnOffset = CopyOffset;
    t.pfnGetBitmapClipSegmentsMax = SegMax;
    t.pfnGetBitmapClipSegments = Segs;
    t.pfnAttachRgn = Attach;
    t.pfnGetBitmapRgnBounds = Bounds;
    t.pfnCopyYorlRgn = CopyRec;
    t.pfnMoveRgn = Move;
    t.pfnReverseRgnRows = Reverse;
    t.pfnShearRgn = Shear;
    t.pfnRotateRgn = Rotate;
    t.pfnIsPtInBitmapRgn = PtIn;
    t.pfnFlipRgn = Flip;
    return t;
}

// Registers the table for a scope and removes it again.
struct Registered {
    Registered() {
        const YorlDispatchTable t = Table();
        Y_SetDisDispatch(&t);
    }
    ~Registered() {
        // An empty table is registered instead of the one in force before, so nested scopes would
        // not bring the outer table back.
        const YorlDispatchTable none{};
        Y_SetDisDispatch(&none);
    }
};

} // namespace rgn

// Records every percentage a status callback sees; answers stopAt's value
// (default 1) once the percentage reaches stopAt.
struct ProgressLog {
    std::vector<int> seen;
    // Lies above any percentage from 0 to 100, so by default the log only watches and the work
    // runs through.
    int stopAt = 1000;
    int answer = 0;
    // Static, to fit a plain function pointer; the log object comes back through pUser. The
    // percentage is recorded before the decision, so the one that stops the work is also in seen.
    static int Callback(int nPercent, void *pUser) {
        auto *self = static_cast<ProgressLog *>(pUser);
        self->seen.push_back(nPercent);
        return nPercent >= self->stopAt ? self->answer : YX_OK;
    }
    // Keeps the callback installed for a scope. The log must outlive this object, because the
    // callback writes into it.
    struct Installed {
        explicit Installed(ProgressLog &log) { Y_SetStatusCallBack(&ProgressLog::Callback, &log); }
        ~Installed() { Y_SetStatusCallBack(nullptr, nullptr); }
    };
};

} // namespace geom
