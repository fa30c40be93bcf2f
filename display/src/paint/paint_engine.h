// The paint engines' shared frame: rows of a bitmap, of a caller's buffer or
// of a resize session; where the displayed image lies in the stored one; the
// thread's DIB work area; bands handed to StretchDIBits.
#pragma once

#include "paint_internal.h"

#include <vector>

namespace yx::disp {

constexpr int kBandBudget = 0x40000;

inline int64_t RowBytes(int64_t w, int bits) { return (w * bits + 7) / 8; }
inline int64_t DibStride(int64_t w, int bits) { return (w * bits + 31) / 32 * 4; }

// Rows in the bitmap's stored layout.
struct RowSource {
    struct_YORL_Bitmap *bm = nullptr;
    const uint8_t *buf = nullptr; // caller's rows [row0, row0 + rows)
    int row0 = 0, rows = 0;
    HRESIZEBITMAP session = nullptr; // rows of a resized image
    int sessionWidth = 0, sessionBits = 0;
    std::vector<uint8_t> scratch;
    // Bytes from the one that holds pixel `col` of stored row `row`.
    int Fetch(int row, int col, int bytes, uint8_t *out);
    // The same bytes where they lie, when they can be read in place; null
    // otherwise (the caller then fetches).
    const uint8_t *Peek(int row, int col, int bytes) const;
};

// Stored (col, row) of a displayed point: the displayed image is the stored
// one seen through the view perspective.
struct ViewMap {
    int x0 = 0, y0 = 0;         // where stored (0, 0) shows
    int cx = 1, cy = 0;         // display step of one stored column
    int rx = 0, ry = 1;         // display step of one stored row
    bool turned = false;        // stored rows run down the display
    void Make(int vp, int W, int H);
    int Col(int x, int y) const { return (x - x0) * cx + (y - y0) * cy; }
    int Row(int x, int y) const { return (x - x0) * rx + (y - y0) * ry; }
};

// The engine call of 6.102 and 6.120 alike.
struct PaintCall {
    HDC hdc = nullptr;
    struct_YORL_Bitmap *bm = nullptr;
    RECT src{}, srcClip{}, dst{}, dstClip{}; // src rectangles stored, dst device
    DWORD rop = 0;
    int method = 0, devDepth = 24;
    uint32_t flags = 0;
    YorlDisplayThreadData *td = nullptr;
    RowSource *rows = nullptr;
    bool printer = false;
};

bool Intersect(RECT &out, const RECT &a, const RECT &b);
void SetRect4(RECT &r, int l, int t, int rr, int b);
// The work area of a paint (the printer copy for raster printers).
YorlDisplayBitmapInfo *WorkArea(PaintCall &c, bool allowPrinter);
// Fills the colour room for an 8-bit-or-less DIB; answers the usage.
UINT SetIdentityOrColors(YorlDisplayBitmapInfo *info, bool indexed, int bits, const RGBQUAD *colors, int count);
void SetHeader(YorlDisplayBitmapInfo *info, int w, int h, int bits, int clrUsed);

int ScaledEngine(PaintCall &c);
int FavorBlackEngine(PaintCall &c);
int GrayReduceEngine(PaintCall &c, bool inverted);
int GrayInterpolateEngine(PaintCall &c, bool inverted);
int GraySameSizeEngine(PaintCall &c, bool inverted);

} // namespace yx::disp
