// View perspective arithmetic: change parameters between codes, points and
// rectangles between layouts, and handles duplicated with new dimensions.
#include "kernel_internal.h"
#include "export_guard.h"

#include <cstring>
#include <utility>

namespace {

struct FlipAngle {
    int flip;
    int angle;
};

// Flip bit and turn angle of each code (the displayed image is the stored one
// flipped top to bottom, then turned clockwise).
bool CodeFlipAngle(int code, FlipAngle *p) {
    switch (code) {
    case TOP_LEFT: *p = {0, 0}; return true;
    case TOP_RIGHT: *p = {1, 180}; return true;
    case BOTTOM_LEFT: *p = {1, 0}; return true;
    case BOTTOM_RIGHT: *p = {0, 180}; return true;
    case RIGHT_TOP: *p = {0, 90}; return true;
    case LEFT_TOP: *p = {1, 90}; return true;
    case RIGHT_BOTTOM: *p = {1, 270}; return true;
    case LEFT_BOTTOM: *p = {0, 270}; return true;
    default: return false;
    }
}

inline bool IsRotatedCode(int code) {
    return code == RIGHT_TOP || code == LEFT_TOP || code == RIGHT_BOTTOM || code == LEFT_BOTTOM;
}

// Width and height of a bitmap's image laid out under code nTo.
void LayoutSize(const struct_YORL_Bitmap *pBitmap, int nTo, int *pW, int *pH) {
    // The first swap gives the displayed size, the second the size under nTo. A 100 x 50 bitmap
    // stored as RIGHT_TOP is 50 x 100 under TOP_LEFT and 100 x 50 again under LEFT_TOP.
    int w = pBitmap->nWidth, h = pBitmap->nHeight;
    if (IsRotatedCode(pBitmap->nViewPerspective))
        std::swap(w, h);
    if (IsRotatedCode(nTo))
        std::swap(w, h);
    *pW = w;
    *pH = h;
}

// Change parameters; a value that is no code gives flag and angle 0.
void ParamsOrNone(int from, int to, int *pFlip, int *pAngle) {
    if (Y_GetChangeViewPerspectiveParams(from, to, pFlip, pAngle) != YX_OK) {
        *pFlip = 0;
        *pAngle = 0;
    }
}

// Points and sizes may come from a script: worked out wide, clamped once at
// the end to the 32-bit limits.
void MovePoint(int flip, int angle, int w, int h, int *px, int *py) {
    // The flip comes before the turn, and w and h are the size before the turn. Points are pixel
    // indexes, hence the -1: in a 4 x 3 image (0, 0) goes to (2, 0) at 90 and to (0, 3) at 270.
    long long x = *px, y = *py;
    if (flip)
        y = h - 1LL - y;
    switch (angle) {
    case 90: {
        // Worked out before y is overwritten, since the new x depends on the old y.
        const long long nx = h - 1LL - y;
        y = x;
        x = nx;
        break;
    }
    case 180:
        x = w - 1LL - x;
        y = h - 1LL - y;
        break;
    case 270: {
        const long long nx = y;
        y = w - 1LL - x;
        x = nx;
        break;
    }
    default: break;
    }
    *px = YxSatLong(x);
    *py = YxSatLong(y);
}

const uint8_t *BitCountTable() {
    // Built on the first call, and only once even if several threads arrive together. Entry 11,
    // binary 1011, holds 3. The table is static, so callers must not free it.
    static const struct Table {
        uint8_t v[256];
        Table() {
            for (int i = 0; i < 256; ++i)
                v[i] = static_cast<uint8_t>(__builtin_popcount(static_cast<unsigned>(i)));
        }
    } table;
    return table.v;
}

// Undoes a duplication that failed half-way: a palette copy made without
// image memory would not be freed by the release.
void UndoDuplicate(struct_YORL_Bitmap *pBitmap, uint32_t uDupFlags) {
    if ((uDupFlags & 0x2) && !(uDupFlags & 0x1) && pBitmap->hPalette) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(pBitmap->hPalette));
        pBitmap->hPalette = nullptr;
    }
    Y_FreeDuplicateBitmap(pBitmap, uDupFlags);
}

} // namespace

YX_API int Y_GetChangeViewPerspectiveParams(int nFromViewPerspective, int nToViewPerspective, int *pnFlip,
                                            int *pnAngle) try {
    // m is a left-right mirror, v a top-bottom flip and a a clockwise turn, together leading from
    // the stored image to the displayed one.
    int m, v, a;
    switch (nFromViewPerspective) {
    case TOP_LEFT: m = 0, v = 0, a = 0; break;
    case TOP_RIGHT: m = 1, v = 0, a = 0; break;
    case BOTTOM_LEFT: m = 0, v = 1, a = 0; break;
    case BOTTOM_RIGHT: m = 0, v = 0, a = 180; break;
    case RIGHT_TOP: m = 0, v = 0, a = 90; break;
    case LEFT_TOP: m = 0, v = 1, a = 90; break;
    case RIGHT_BOTTOM: m = 0, v = 1, a = 270; break;
    case LEFT_BOTTOM: m = 0, v = 0, a = 270; break;
    default: return YX_ERR_PARAMETER;
    }
    FlipAngle to;
    if (!CodeFlipAngle(nToViewPerspective, &to))
        return YX_ERR_PARAMETER;
    // The target's flip and turn are undone after the source's are applied. Moving a flip past a
    // turn reverses the turn, hence the negation: LEFT_TOP to BOTTOM_LEFT starts at d = 90, f = 1
    // and ends at f = 0, d = -90, which becomes 270.
    int d = a - to.angle;
    int f = v;
    if (to.flip) {
        f = 1 - f;
        d = -d;
    }
    // A left-right mirror equals a flip plus a half turn, so one flip flag is enough for the
    // result. TOP_RIGHT to TOP_LEFT gives f = 1 and -180, brought to 180 below.
    if (m) {
        if (f) {
            f = 0;
            d += 180;
        } else {
            f = 1;
            d -= 180;
        }
    }
    while (d < 0)
        d += 360;
    while (d >= 360)
        d -= 360;
    // Checked before either is written, so on an error both outputs keep their values.
    if (!pnFlip || !pnAngle)
        return YX_ERR_PARAMETER;
    *pnFlip = f;
    *pnAngle = d;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_PointFromBitmap(struct_YORL_Bitmap *pBitmap, int nViewPerspective, int *px, int *py) try {
    if (!pBitmap || !px || !py)
        return YX_ERR_PARAMETER;
    if (nViewPerspective == pBitmap->nViewPerspective)
        return YX_OK;
    int flip, angle;
    // An unknown code counts as no change, so the point stays put and the result is still YX_OK.
    ParamsOrNone(pBitmap->nViewPerspective, nViewPerspective, &flip, &angle);
    MovePoint(flip, angle, pBitmap->nWidth, pBitmap->nHeight, px, py);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_PointToBitmap(struct_YORL_Bitmap *pBitmap, int nViewPerspective, int *px, int *py) try {
    if (!pBitmap || !px || !py)
        return YX_ERR_PARAMETER;
    if (nViewPerspective == pBitmap->nViewPerspective)
        return YX_OK;
    int flip, angle, w, h;
    ParamsOrNone(nViewPerspective, pBitmap->nViewPerspective, &flip, &angle);
    // The move starts in the nViewPerspective layout, so it needs the size in that layout, not the
    // stored one.
    LayoutSize(pBitmap, nViewPerspective, &w, &h);
    MovePoint(flip, angle, w, h, px, py);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_ChangeRectViewPerspective(int nFromViewPerspective, int nWidth, int nHeight, int nToViewPerspective,
                                       RECT *pRect) try {
    if (!pRect)
        return YX_OK;
    int flip, angle;
    ParamsOrNone(nFromViewPerspective, nToViewPerspective, &flip, &angle);
    // edges from a script: worked out wide, clamped once at the end
    struct Wide {
        long long left, top, right, bottom;
    };
    // Right and bottom edges are exclusive, so no 1 is subtracted as it is for points. With W = 4
    // and H = 3, {0, 0, 2, 1} turned by 90 becomes {2, 0, 3, 2}; the edges swap roles so that left
    // stays below right.
    const long long W = nWidth, H = nHeight;
    Wide r = {pRect->left, pRect->top, pRect->right, pRect->bottom};
    if (flip)
        r = {r.left, H - r.bottom, r.right, H - r.top};
    switch (angle) {
    case 90: r = {H - r.bottom, r.left, H - r.top, r.right}; break;
    case 180: r = {W - r.right, H - r.bottom, W - r.left, H - r.top}; break;
    case 270: r = {r.top, W - r.right, r.bottom, W - r.left}; break;
    default: break;
    }
    *pRect = {YxSatLong(r.left), YxSatLong(r.top), YxSatLong(r.right), YxSatLong(r.bottom)};
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_RectFromBitmap(struct_YORL_Bitmap *pBitmap, int nViewPerspective, RECT *pRect) try {
    if (!pBitmap || !pRect)
        return YX_ERR_PARAMETER;
    if (nViewPerspective != pBitmap->nViewPerspective)
        Y_ChangeRectViewPerspective(pBitmap->nViewPerspective, pBitmap->nWidth, pBitmap->nHeight, nViewPerspective,
                                    pRect);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_RectToBitmap(struct_YORL_Bitmap *pBitmap, int nViewPerspective, RECT *pRect) try {
    if (!pBitmap || !pRect)
        return YX_ERR_PARAMETER;
    if (nViewPerspective != pBitmap->nViewPerspective) {
        int w, h;
        // As with points, width and height are those under nViewPerspective, the layout the
        // rectangle comes in.
        LayoutSize(pBitmap, nViewPerspective, &w, &h);
        Y_ChangeRectViewPerspective(nViewPerspective, w, h, pBitmap->nViewPerspective, pRect);
    }
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_FreeDuplicateBitmap(struct_YORL_Bitmap *pBitmap, uint32_t uDupFlags) try {
    // The flags must be those given to Y_DupBitmapNewDim: 0x1 own image memory, 0x2 own palette,
    // 0x4 own region. Whatever is shared is set to null first, so Y_FreeBitmap cannot release
    // something the source still uses.
    if (!pBitmap)
        return YX_OK;
    if (!(uDupFlags & 0x2))
        pBitmap->hPalette = nullptr;
    if (!(uDupFlags & 0x4))
        pBitmap->pRgn = nullptr;
    if (uDupFlags & 0x1)
        Y_FreeBitmap(pBitmap);
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_DupBitmapNewDim(struct_YORL_Bitmap *pBitmapDst, struct_YORL_Bitmap *pBitmapSrc, int nWidth,
                             int nHeight, int nBitsPerPixel, uint32_t uDupFlags) try {
    if (!pBitmapDst || !pBitmapSrc || !(pBitmapSrc->uFlags & BITMAP_ALLOCATED))
        return YX_ERR_BITMAP;
    int status = Y_InitBitmap(pBitmapDst, nWidth, nHeight, nBitsPerPixel);
    if (status != YX_OK)
        return status;
    // Set before the allocation, because BITMAP_COMPRESSED decides the kind of memory asked for.
    pBitmapDst->uFlags |= pBitmapSrc->uFlags & (0x20u | BITMAP_COMPRESSED | BITMAP_SIGNED);
    pBitmapDst->nViewPerspective = pBitmapSrc->nViewPerspective;
    pBitmapDst->nXResolution = pBitmapSrc->nXResolution;
    pBitmapDst->nYResolution = pBitmapSrc->nYResolution;
    pBitmapDst->nOrder = pBitmapSrc->nOrder;

    if (uDupFlags & 0x1) {
        int kind = ALLOC_MAPPED;
        if (pBitmapDst->uFlags & BITMAP_COMPRESSED)
            kind |= ALLOC_COMPRESSED;
        status = Y_AllocateBitmap(pBitmapDst, kind);
        if (status != YX_OK)
            return status;
    }
    // Without 0x2 both bitmaps hold the same handle, and the source keeps ownership.
    pBitmapDst->hPalette = (uDupFlags & 0x2) ? Y_DupPalette(pBitmapSrc->hPalette) : pBitmapSrc->hPalette;
    pBitmapDst->nColors = pBitmapSrc->nColors;
    Y_CopyPlaybackParms(pBitmapDst, pBitmapSrc);

    pBitmapDst->pRgn = nullptr;
    if (uDupFlags & 0x4) {
        const YorlDispatchTable &table = yx::kernel::DisTable();
        if (table.pfnCopyRgnOffset) {
            YorlRgn *pSaved = pBitmapSrc->pRgn;
            // The copier gets the source as both arguments, and the new region is taken from the
            // source's pRgn; the saved pointer is then put back, on failure too. Without a copier
            // the duplicate has no region.
            status = table.pfnCopyRgnOffset(pBitmapSrc, pBitmapSrc, 0, 0);
            if (status != YX_OK) {
                pBitmapSrc->pRgn = pSaved;
                UndoDuplicate(pBitmapDst, uDupFlags & ~0x4u);
                return status;
            }
            pBitmapDst->pRgn = pBitmapSrc->pRgn;
            pBitmapSrc->pRgn = pSaved;
        }
    } else {
        pBitmapDst->pRgn = pBitmapSrc->pRgn;
    }

    // Gray parameters are copied only at the same depth and only to a duplicate with its own image
    // memory.
    if ((uDupFlags & 0x1) && pBitmapSrc->nOrder == ORDER_GRAY && nBitsPerPixel == pBitmapSrc->nBitsPerPixel) {
        pBitmapDst->nOrder = ORDER_GRAY;
        status = Y_CopyGrayParams(pBitmapDst, pBitmapSrc);
        if (status != YX_OK) {
            UndoDuplicate(pBitmapDst, uDupFlags);
            return status;
        }
    }

    if (pBitmapDst->pPaintLUT && pBitmapSrc->pPaintLUT)
        std::memcpy(pBitmapDst->pPaintLUT, pBitmapSrc->pPaintLUT, 256);
    return YX_OK;
} YX_CATCH(-1)

YX_API uint32_t Y_SQRT(uint32_t uValue) try {
    if (uValue == 0)
        return 0;
    if (uValue < 4)
        return 1;
    uint32_t g = uValue / 2;
    for (;;) {
        const uint32_t q = uValue / g;
        // The new g is the mean of g and q, formed as the smaller plus half the gap so that no sum
        // can overflow. The loop ends when they differ by less than 2, giving the root rounded
        // down: for 99, g goes 49, 25, 14, 10, 9.
        const uint32_t d = (g > q ? g - q : q - g) / 2;
        g = (g < q ? g : q) + d;
        if (d == 0)
            break;
    }
    return g;
} YX_CATCH(0)

YX_API const uint8_t *Y_Get1BitOnTable(void) try { return BitCountTable(); } YX_CATCH(nullptr)
