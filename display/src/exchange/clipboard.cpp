// Clipboard exchange: a bitmap goes up as palette, DIB, region mask and DDB;
// it comes back from the first usable DIB, bitmap, EMF or metafile picture,
// with its region when the mask is there too.
#include "region_internal.h"
#include "export_guard.h"

#include <yx/yxdisplay.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Builds the value from single bytes, so the pointer needs no alignment and the order is
// little-endian on any machine.
uint16_t Rd16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Rd32(const uint8_t *p) { return static_cast<uint32_t>(Rd16(p)) | static_cast<uint32_t>(Rd16(p + 2)) << 16; }

template <class T> void Delete(T h) {
    if (h) DeleteObject(reinterpret_cast<HGDIOBJ>(h));
}

// Where the bits of a packed DIB start, 0 when the block is shorter than its
// header, colour table and bits say (a pasted DIB is outside input).
size_t DibBitsOffset(const uint8_t *p, size_t n) {
    if (!p || n < 12) return 0;
    const uint32_t size = Rd32(p);
    int64_t w, h;
    int bpp;
    uint32_t comp = 0, used = 0;
    size_t table;
    // The 12-byte core header has 16-bit sizes and three-byte colour entries. At 8 bits the table
    // takes 3 * 256 = 768 bytes, so the bits start at 780.
    if (size == 12) {
        w = Rd16(p + 4), h = static_cast<int16_t>(Rd16(p + 6)), bpp = Rd16(p + 10);
        // The depth is not checked until later, so min keeps the shift within bounds for any value
        // read.
        table = bpp < 24 ? 3 * (size_t{1} << std::min(bpp, 16)) : 0;
    } else {
        // At least 40 bytes, all inside the block, so the field reads up to offset 35 stay within
        // it.
        if (size < 40 || size > n) return 0;
        w = static_cast<int32_t>(Rd32(p + 4)), h = static_cast<int32_t>(Rd32(p + 8)), bpp = Rd16(p + 14);
        comp = Rd32(p + 16), used = Rd32(p + 32);
        size_t count = used;
        // A count of zero means the full table for the depth, and no table above 8 bits.
        if (!used) count = bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
        // Compression 3 puts three colour masks of 4 bytes each where the table would be.
        if (!used && comp == 3 && (bpp == 16 || bpp == 32)) count = 3;
        if (bpp <= 8 && count > (size_t{1} << bpp)) return 0; // a lying colour count
        if (count > 256 + 3) return 0;
        table = 4 * count;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    // These limits also keep the size product below far from 64-bit overflow. A negative height is
    // valid and means rows stored from the top down.
    if (w <= 0 || h == 0 || w > (1 << 20) || h > (1 << 20) || h < -(1 << 20)) return 0;
    const size_t bitsAt = size + table;
    if (bitsAt > n) return 0;
    size_t bits;
    // Run-length data has no size that follows from width and height, so the header must state it.
    if (comp == 1 || comp == 2) {
        bits = Rd32(p + 20);
        if (!bits) return 0;
    } else if (comp == 0 || comp == 3) {
        // Rows are padded to 4 bytes: 10 pixels at 24 bits take (240 + 31) / 32 * 4 = 32 bytes.
        bits = static_cast<size_t>((w * bpp + 31) / 32 * 4 * (h < 0 ? -h : h));
    } else {
        return 0;
    }
    // bitsAt is known not to exceed n, so the subtraction cannot wrap, whereas adding bits to
    // bitsAt might.
    return bits <= n - bitsAt ? bitsAt : 0;
}

// A bitmap from a clipboard DIB block; 1 on success.
int FromDibBlock(struct_YORL_Bitmap *bm, HANDLE block) {
    // GlobalSize may be larger than the DIB itself, so it serves only as an upper bound for the
    // checks.
    const size_t n = GlobalSize(block);
    auto *p = static_cast<const uint8_t *>(GlobalLock(block));
    int st = 0;
    const size_t at = p ? DibBitsOffset(p, n) : 0;
    if (at) {
        std::vector<uint32_t> header((at + 3) / 4); // aligned for the kernel's reader
        // Only the header and colour table are copied. The bits are read straight from the block,
        // which therefore stays locked until the conversion is done.
        std::memcpy(header.data(), p, at);
        st = Y_ConvertFromDIB(bm, header.data(), p + at) == 1 ? 1 : 0;
    }
    if (p) GlobalUnlock(block);
    return st;
}

int ScreenCaps(int index) {
    HDC s = GetDC(nullptr);
    const int v = s ? GetDeviceCaps(s, index) : 0;
    if (s) ReleaseDC(nullptr, s);
    // With no screen DC or no usable answer, 96 dots per inch is assumed.
    return v > 0 ? v : 96;
}

// The size of a metafile picture in pixels of the screen.
void PictureSize(const METAFILEPICT &mp, int *w, int *h) {
    const int dx = ScreenCaps(LOGPIXELSX), dy = ScreenCaps(LOGPIXELSY);
    int div = 0;
    // div is the number of the mode's units in an inch, so pixels are extent * dpi / div. In
    // MM_LOENGLISH an extent of 250 at 96 dpi gives 240 pixels. MM_TEXT extents are pixels
    // already.
    switch (mp.mm) {
    case MM_TEXT: *w = std::abs(mp.xExt), *h = std::abs(mp.yExt); return;
    case MM_LOMETRIC: div = 254; break;
    case MM_HIMETRIC: div = 2540; break;
    case MM_LOENGLISH: div = 100; break;
    case MM_HIENGLISH: div = 1000; break;
    case MM_TWIPS: div = 1440; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC: {
        // extents of 0 give no size at all: the picture is 640 x 480
        if (!mp.xExt || !mp.yExt) {
            *w = 640, *h = 480;
            return;
        }
        const int x = mp.xExt, y = mp.yExt;
        // Negative extents carry only a ratio, so the width is set to 640 and the height follows:
        // -4 by -3 gives 640 x 480.
        if (x < 0 || y < 0) {
            *w = 640, *h = std::abs(MulDiv(640, y, x));
        } else {
            *w = MulDiv(x, dx, 1000), *h = MulDiv(y, dy, 1000);
        }
        return;
    }
    default: *w = 640, *h = 480; return;
    }
    *w = MulDiv(std::abs(mp.xExt), dx, div), *h = MulDiv(std::abs(mp.yExt), dy, div);
}

// A white 24-bit bitmap of w x h with a DC over it.
HDC WhiteBitmap(struct_YORL_Bitmap *bm, int w, int h) {
    // Returns null on any failure. On success the caller owns both the DC and the bitmap, and must
    // delete the DC first.
    if (w <= 0 || h <= 0 || Y_InitBitmap(bm, w, h, 24) != 1 || Y_AllocateBitmap(bm, 1) != 1) return nullptr;
    // A metafile paints only what its records draw; the rest of the picture keeps this white.
    Y_FillBitmap(bm, 0xFFFFFF);
    HDC dc = Y_CreateYorlDC(bm);
    if (!dc) Y_FreeBitmap(bm);
    return dc;
}

int FromEmf(struct_YORL_Bitmap *bm, HENHMETAFILE emf) {
    ENHMETAHEADER h;
    if (GetEnhMetaFileHeader(emf, sizeof h, &h) != sizeof h) return 0;
    // The bounds include their right and bottom edges, hence the + 1: 0 to 99 is 100 pixels.
    const int w = h.rclBounds.right - h.rclBounds.left + 1, ht = h.rclBounds.bottom - h.rclBounds.top + 1;
    if (w <= 0 || ht <= 0 || w > (1 << 15) || ht > (1 << 15)) return 0;
    HDC dc = WhiteBitmap(bm, w, ht);
    if (!dc) return 0;
    const RECT r{0, 0, w - 1, ht - 1};
    const BOOL ok = PlayEnhMetaFile(dc, emf, &r);
    // The DC draws into the bitmap's memory, so it goes before the bitmap may be freed.
    Y_DeleteYorlDC(dc);
    if (!ok) Y_FreeBitmap(bm);
    return ok ? 1 : 0;
}

int FromPicture(struct_YORL_Bitmap *bm, HANDLE block) {
    // Checked before locking, since a smaller block would be read past its end.
    if (GlobalSize(block) < sizeof(METAFILEPICT)) return 0;
    auto *mp = static_cast<METAFILEPICT *>(GlobalLock(block));
    if (!mp) return 0;
    int w = 0, h = 0, st = 0;
    PictureSize(*mp, &w, &h);
    if (w > 0 && h > 0 && w <= (1 << 15) && h <= (1 << 15)) {
        if (HDC dc = WhiteBitmap(bm, w, h)) {
            // The extents take effect only in the isotropic and anisotropic modes, and only once
            // the mode is set. Equal window and viewport extents start the playback at one unit
            // per pixel; the metafile's own records may change that.
            if (SetMapMode(dc, mp->mm) && (mp->mm == MM_ISOTROPIC || mp->mm == MM_ANISOTROPIC)) {
                SetWindowExtEx(dc, w, h, nullptr);
                SetViewportExtEx(dc, w, h, nullptr);
            }
            st = PlayMetaFile(dc, mp->hMF) ? 1 : 0;
            Y_DeleteYorlDC(dc);
            if (!st) Y_FreeBitmap(bm);
        }
    }
    GlobalUnlock(block);
    return st;
}

} // namespace

YX_API int Y_CopyToClipboardExt(HWND hWnd, struct_YORL_Bitmap *pBitmap, unsigned uFlags) try {
    if (!pBitmap || !(pBitmap->uFlags & BITMAP_ALLOCATED)) return -2;
    HPALETTE pal = nullptr;
    HGLOBAL dib = nullptr, mask = nullptr;
    HBITMAP ddb = nullptr;
    // Frees whatever is still held here. Handles given to the clipboard have been set to null by
    // then, so the same call serves both the error exits and the normal end.
    auto release = [&]() {
        Delete(pal);
        if (dib) GlobalFree(dib);
        if (mask) GlobalFree(mask);
        Delete(ddb);
    };
    if (uFlags & COPY_PALETTE) {
        HDC dc = GetDC(hWnd);
        if (!dc) return -13;
        pal = Y_CreatePaintPalette(dc, pBitmap);
        ReleaseDC(hWnd, dc);
    }
    if (uFlags & COPY_DIB) {
        if (!(dib = Y_ConvertToDIB(pBitmap))) {
            release();
            return -1;
        }
    }
    // A bitmap without a region simply puts up no mask; that is not an error.
    if ((uFlags & COPY_RGN) && Y_BitmapHasRgn(pBitmap)) {
        struct_YORL_Bitmap tmp;
        std::memset(&tmp, 0, sizeof tmp);
        const int st = Y_CreateMaskFromBitmapRgn(pBitmap, &tmp);
        if (st != 1) {
            release();
            return st;
        }
        if (!(mask = Y_ChangeToDIB(&tmp))) {
            Y_FreeBitmap(&tmp);
            release();
            return -1;
        }
    }
    if (uFlags & COPY_DDB) {
        HDC dc = GetDC(hWnd);
        if (!dc) {
            release();
            return -13;
        }
        ddb = Y_ConvertToDDB(dc, pBitmap);
        ReleaseDC(hWnd, dc);
        if (!ddb) {
            release();
            return -1;
        }
    }
    // All data is made before the clipboard is opened, so a failed conversion leaves its content
    // alone and other programs are not kept waiting.
    if (!OpenClipboard(hWnd)) {
        release();
        return -13;
    }
    // Without COPY_EMPTY the new formats join what is already there.
    if (uFlags & COPY_EMPTY) EmptyClipboard();
    // each format in turn; a refused one is freed with those not yet put, and
    // the call fails
    struct Item {
        UINT format;
        HANDLE *data;
    } items[] = {{CF_PALETTE, reinterpret_cast<HANDLE *>(&pal)},
                 {CF_DIB, &dib},
                 {yx::disp::RegionClipboardFormat(), &mask},
                 {CF_BITMAP, reinterpret_cast<HANDLE *>(&ddb)}};
    int result = 1;
    for (Item &it : items) {
        // Formats that were not asked for, or that yielded no handle, are passed over.
        if (!*it.data) continue;
        // A successful SetClipboardData hands the handle to the system, which frees it later. A
        // format number of 0 means the region format was never registered, and it is treated as a
        // refusal.
        if (it.format && SetClipboardData(it.format, *it.data)) {
            *it.data = nullptr; // the clipboard's now
        } else {
            result = -13;
            break;
        }
    }
    release();
    CloseClipboard();
    return result;
} YX_CATCH(-1)

YX_API int Y_CopyToClipboard(HWND hWnd, struct_YORL_Bitmap *pBitmap) try {
    // Folds every error code of the longer call into 0.
    return Y_CopyToClipboardExt(hWnd, pBitmap, COPY_EMPTY | COPY_DIB | COPY_DDB | COPY_PALETTE | COPY_RGN) == 1 ? 1 : 0;
} YX_CATCH(-1)

YX_API int Y_CopyFromClipboard(HWND hWnd, struct_YORL_Bitmap *pBitmap) try {
    if (!pBitmap || !OpenClipboard(hWnd)) return 0;
    int st = 0;
    // The first format present decides. If it cannot be converted, the call answers 0 without
    // trying the ones after it.
    if (IsClipboardFormatAvailable(CF_DIB)) {
        HANDLE h = GetClipboardData(CF_DIB);
        st = h ? FromDibBlock(pBitmap, h) : 0;
    } else if (IsClipboardFormatAvailable(CF_BITMAP)) {
        HBITMAP ddb = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
        HPALETTE pal = IsClipboardFormatAvailable(CF_PALETTE) ? static_cast<HPALETTE>(GetClipboardData(CF_PALETTE)) : nullptr;
        HPALETTE made = pal ? nullptr : Y_CreateSystemPalette();
        HDC dc = GetDC(hWnd);
        st = ddb && dc && Y_ConvertFromDDB(dc, pBitmap, ddb, pal ? pal : made) == 1 ? 1 : 0;
        if (dc) ReleaseDC(hWnd, dc);
        Delete(made);
    } else if (IsClipboardFormatAvailable(CF_ENHMETAFILE)) {
        HENHMETAFILE emf = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
        st = emf ? FromEmf(pBitmap, emf) : 0;
    } else if (IsClipboardFormatAvailable(CF_METAFILEPICT)) {
        HANDLE pict = GetClipboardData(CF_METAFILEPICT);
        st = pict ? FromPicture(pBitmap, pict) : 0;
    }
    const UINT rf = yx::disp::RegionClipboardFormat();
    // The region is read only once there is a picture to attach it to.
    if (st == 1 && rf && IsClipboardFormatAvailable(rf)) {
        struct_YORL_Bitmap tmp;
        std::memset(&tmp, 0, sizeof tmp);
        // The mask travels as a DIB, so it passes the same size checks as the picture. If it
        // cannot be read, the picture still counts as pasted, without a region.
        if (HANDLE h = GetClipboardData(rf); h && FromDibBlock(&tmp, h) == 1) {
            Y_SetBitmapRgnFromMask(pBitmap, nullptr, &tmp, Y_RGN_SET);
            Y_FreeBitmap(&tmp);
        }
    }
    CloseClipboard();
    return st;
} YX_CATCH(-1)

YX_API int Y_ClipboardReady(void) try {
    // Asking for availability does not require the clipboard to be open, so this can be called at
    // any time, for instance to enable a menu entry.
    return IsClipboardFormatAvailable(CF_DIB) || IsClipboardFormatAvailable(CF_BITMAP) ||
                   IsClipboardFormatAvailable(CF_METAFILEPICT)
               ? 1
               : 0;
} YX_CATCH(-1)
