// The row sink: the FILEREADCALLBACK through which plug-ins deliver rows.
// Converts, dithers and stores each row and hands it to the caller.
#include "kernel_bridge.h"
#include "load_state.h"

#include <cstring>
#include <utility>

namespace yx::file {
namespace {

// Bytes of one compressed 1-bit row: its count, then that many 16-bit words.
size_t CompressedRowBytes(const uint8_t *p) {
    // The count is copied out bytewise because a row may start at an unaligned address. A row with
    // a count of 3 takes 10 bytes, so the next one starts at offset 10.
    uint32_t n;
    std::memcpy(&n, p, 4);
    return 4 + static_cast<size_t>(n) * 2;
}

// Copies nPixels pixels from column nCol of a packed row.
void CutColumns(const uint8_t *src, uint8_t *dst, int bpp, int nCol, int nPixels) {
    if (bpp >= 8 && bpp != 12) {
        const size_t px = static_cast<size_t>(bpp / 8);
        std::memcpy(dst, src + static_cast<size_t>(nCol) * px, static_cast<size_t>(nPixels) * px);
        return;
    }
    if (bpp == 12) {
        // two pixels in three bytes, p0 + p1 * 4096 little-endian
        auto get = [&](int i) {
            // Pixel 5 lies in the third group, bytes 6 to 8, and as an odd pixel takes the group's
            // upper 12 bits.
            const uint8_t *q = src + (i / 2) * 3;
            uint32_t v = q[0] | (q[1] << 8) | (q[2] << 16);
            return (i & 1) ? (v >> 12) & 0xFFF : v & 0xFFF;
        };
        // Cleared first, since the loop ORs each pixel into its group, and an odd count leaves the
        // last half-group at zero.
        std::memset(dst, 0, static_cast<size_t>((nPixels + 1) / 2) * 3);
        for (int i = 0; i < nPixels; ++i) {
            uint32_t v = get(nCol + i);
            uint8_t *q = dst + (i / 2) * 3;
            uint32_t w = q[0] | (q[1] << 8) | (q[2] << 16);
            w |= (i & 1) ? v << 12 : v;
            q[0] = static_cast<uint8_t>(w);
            q[1] = static_cast<uint8_t>(w >> 8);
            q[2] = static_cast<uint8_t>(w >> 16);
        }
        return;
    }
    // packed from the most significant bit; a pixel of 3, 5, 6 or 7 bits may
    // straddle two bytes, so each goes through a 16-bit window
    const size_t outBytes = (static_cast<size_t>(nPixels) * bpp + 7) / 8;
    std::memset(dst, 0, outBytes);
    const unsigned mask = (1u << bpp) - 1;
    for (int i = 0; i < nPixels; ++i) {
        const size_t sb = static_cast<size_t>(nCol + i) * bpp;
        const unsigned so = static_cast<unsigned>(sb % 8);
        unsigned w = static_cast<unsigned>(src[sb / 8]) << 8;
        if (so + bpp > 8) w |= src[sb / 8 + 1];
        // With 3 bits per pixel, column 2 starts at bit 6: the window is shifted right by 16 - 3 -
        // 6 = 7, which brings two bits of the first byte and one of the second down to the bottom.
        const unsigned v = (w >> (16 - bpp - so)) & mask;
        const size_t db = static_cast<size_t>(i) * bpp;
        const unsigned dof = static_cast<unsigned>(db % 8);
        const unsigned put = v << (16 - bpp - dof);
        dst[db / 8] |= static_cast<uint8_t>(put >> 8);
        if (dof + bpp > 8) dst[db / 8 + 1] |= static_cast<uint8_t>(put);
    }
}

uint32_t ConvertFlags(const struct_YORL_Bitmap &from, const struct_YORL_Bitmap &to) {
    uint32_t f = 0;
    if (from.nOrder == ORDER_GRAY && from.nBitsPerPixel > 8) {
        f |= CONVERT_SRC_GRAY;
        // A window that covers the full depth needs no flag: for 16 bits, low 0 and high 15 pass
        // plain, while high 11 sets it. A negative high bit counts as not given.
        if (from.nLowBit > 0 || (from.nHighBit >= 0 && from.nHighBit != from.nBitsPerPixel - 1))
            f |= CONVERT_SRC_LOWHIGH;
    }
    if (to.nOrder == ORDER_GRAY && to.nBitsPerPixel > 8) f |= CONVERT_DST_GRAY;
    return f;
}

// First row of a load: the target takes what the row bitmap describes.
int StartRows(LoadState &s, struct_YORL_Bitmap *rb) {
    struct_YORL_Bitmap *t = s.Target;
    t->nViewPerspective = rb->nViewPerspective;
    t->uFlags = (t->uFlags & ~0x228u) | (rb->uFlags & 0x228u);
    int xr = rb->nXResolution, yr = rb->nYResolution;
    // One missing axis copies the other, so 0 x 200 becomes 200 x 200; the load options step in
    // when both are zero.
    if (xr == 0 && yr == 0) {
        xr = s.Options.XResolution;
        yr = s.Options.YResolution;
    } else if (xr == 0) {
        xr = yr;
    } else if (yr == 0) {
        yr = xr;
    }
    t->nXResolution = xr;
    t->nYResolution = yr;
    // a plug-in asked for R G B rows (bRgbTarget) may already give them so
    if (s.nState == kReorder && rb->nOrder == t->nOrder && rb->nBitsPerPixel == t->nBitsPerPixel) s.nState = kSame;

    switch (s.nState) {
    case kSame:
        if (rb->nBitsPerPixel <= 8 && rb->hPalette) {
            HPALETTE dup = Y_DupPalette(rb->hPalette);
            if (dup) {
                // The target owns its palette, so the old one is deleted, but not before the
                // duplicate exists; a failed duplicate keeps the old palette and the load goes on.
                if (t->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(t->hPalette));
                t->hPalette = dup;
                t->nColors = rb->nColors;
            }
        }
        kb::CopyPlaybackParms(t, rb);
        if (rb->nOrder == ORDER_GRAY) {
            t->nLowBit = rb->nLowBit;
            t->nHighBit = rb->nHighBit;
            t->nDataLowBit = rb->nDataLowBit;
            t->nDataHighBit = rb->nDataHighBit;
            t->nMinVal = rb->nMinVal;
            t->nMaxVal = rb->nMaxVal;
            if (rb->pLUT) {
                // the table moves to the target; the row bitmap is dropped after the load
                if (t->pLUT && t->pLUT != rb->pLUT) Y_OsFree(t->pLUT);
                t->pLUT = rb->pLUT;
                t->nLUTLength = rb->nLUTLength;
                // One owner must remain. ReplayPerspective also looks for this null to learn that
                // the table it shares with FileBitmap has moved.
                rb->pLUT = nullptr;
                rb->nLUTLength = 0;
            }
            t->uFlags = (t->uFlags & ~BITMAP_USELUT) | (rb->uFlags & BITMAP_USELUT);
        }
        break;
    case kReorder:
    case kConvert: {
        std::memset(s.Palette, 0, sizeof(s.Palette));
        if (rb->nBitsPerPixel <= 8 && rb->hPalette) {
            int n = rb->nColors > 0 && rb->nColors <= 256 ? rb->nColors : 256;
            Y_GetPaletteEntries(rb->hPalette, 0, n, s.Palette);
        } else if (rb->nOrder == ORDER_GRAY && rb->pLUT && (rb->uFlags & BITMAP_USELUT)) {
            // A table longer than 256 entries copies nothing here; ConvertRow then reads it from
            // the row bitmap, whose pLUT stays in place in this state.
            int n = rb->nLUTLength > 0 && rb->nLUTLength <= 256 ? rb->nLUTLength : 0;
            std::memcpy(s.Palette, rb->pLUT, static_cast<size_t>(n) * sizeof(RGBQUAD));
        }
        if (t->nBitsPerPixel <= 8 && s.nState == kConvert) {
            HPALETTE pal = Y_CreatePalette(s.Palette, 1 << t->nBitsPerPixel);
            if (!pal) return YX_ERR_NO_MEMORY;
            if (t->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(t->hPalette));
            t->hPalette = pal;
            t->nColors = 1 << t->nBitsPerPixel;
        }
        kb::CopyPlaybackParms(t, rb);
        break;
    }
    case kDither:
    case kDitherFixed: {
        HPALETTE pal = Y_CreateFixedPalette(t->nBitsPerPixel);
        if (!pal) return YX_ERR_NO_MEMORY;
        if (t->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(t->hPalette));
        t->hPalette = pal;
        t->nColors = 1 << t->nBitsPerPixel;
        RGBQUAD fixed[256];
        Y_GetFixedPalette(fixed, t->nBitsPerPixel);
        // a tile dithers rows already cut to its width
        s.DitherBitmap = *rb;
        // The struct copy shares its pointers with the row bitmap. These two are cleared so that
        // the dither bitmap holds neither the row bitmap's region nor an earlier session when
        // StartDithering gets it.
        s.DitherBitmap.pRgn = nullptr;
        s.DitherBitmap.pDitherSession = nullptr;
        if (s.bTile) {
            s.DitherBitmap.nWidth = s.nTileWidth;
            s.DitherBitmap.nBytesPerLine = static_cast<int32_t>(
                RowBytes(static_cast<uint32_t>(s.nTileWidth), static_cast<uint32_t>(rb->nBitsPerPixel)));
        }
        int status = kb::StartDithering(&s.DitherBitmap, fixed, static_cast<uint32_t>(t->nColors));
        if (status != YX_OK) return status;
        s.bDithering = true;
        kb::CopyPlaybackParms(t, rb);
        break;
    }
    }
    return YX_OK;
}

// One row in the file's format -> target format (into a buffer of the state).
int ConvertRow(LoadState &s, struct_YORL_Bitmap *rb, const uint8_t *src, int nPixels, uint8_t **ppOut) {
    struct_YORL_Bitmap *t = s.Target;
    const size_t fileBytes = RowBytes(static_cast<uint32_t>(nPixels), static_cast<uint32_t>(rb->nBitsPerPixel));
    switch (s.nState) {
    case kReorder:
    case kConvert: {
        // ConvertBufferExt works in place, so the row is copied first and the plug-in's own buffer
        // stays as it was.
        std::memcpy(s.pConvertBuffer, src, fileBytes);
        // deep gray rows without a look-up table have no source palette
        const bool srcPalette = rb->nBitsPerPixel <= 8 || (rb->nOrder == ORDER_GRAY && rb->pLUT &&
                                                           (rb->uFlags & BITMAP_USELUT));
        // a deep gray table longer than the state's 256 entries is read where it lies
        const RGBQUAD *srcTable = !srcPalette ? nullptr
                                  : (rb->nBitsPerPixel > 8 && rb->nLUTLength > 256) ? rb->pLUT
                                                                                    : s.Palette;
        int status = kb::ConvertBufferExt(s.pConvertBuffer, nPixels, rb->nBitsPerPixel, t->nBitsPerPixel, rb->nOrder,
                                          t->nOrder, srcTable, s.Palette,
                                          ConvertFlags(*rb, *t), rb->nLowBit, rb->nHighBit);
        if (status != YX_OK) return status;
        *ppOut = s.pConvertBuffer;
        return YX_OK;
    }
    case kDither:
    case kDitherFixed: {
        const uint8_t *in = src;
        // A compressed or tile row already lies in pExpandBuffer, put there by the caller, and
        // copying it onto itself with memcpy would be undefined.
        if (s.nState == kDitherFixed && src != s.pExpandBuffer) {
            std::memcpy(s.pExpandBuffer, src, fileBytes);
            in = s.pExpandBuffer;
        }
        int status = kb::DitherLine(&s.DitherBitmap, in, s.pConvertBuffer);
        if (status != YX_OK) return status;
        *ppOut = s.pConvertBuffer;
        return YX_OK;
    }
    default:
        *ppOut = const_cast<uint8_t *>(src);
        return YX_OK;
    }
}

// A compressed target's heap grows with its rows; past the load's limit the load stops.
int HeapWithinLimit(const LoadState &s) {
    const struct_YORL_Bitmap *t = s.Target;
    // A limit of 0 means none. The test runs after rows are stored, so the heap may pass the limit
    // by one delivery before the load ends with YX_ERR_NO_MEMORY.
    if (!s.uPixelLimit || !(t->uFlags & BITMAP_COMPRESSED)) return YX_OK;
    return t->uDataSize > s.uPixelLimit ? YX_ERR_NO_MEMORY : YX_OK;
}

// Stores one target row and hands it to the caller.
int EmitRow(LoadState &s, const uint8_t *row, int nTargetRow, uint32_t uFlags) {
    struct_YORL_Bitmap *t = s.Target;
    // Storing comes before the callback, so the caller sees a target that already holds the row. A
    // callback status other than YX_OK stops the row loops that call this.
    if (s.bStore) {
        int status = Y_PutBitmapRow(t, row, nTargetRow, static_cast<uint32_t>(t->nBytesPerLine));
        if (status < 0) return status;
        status = HeapWithinLimit(s);
        if (status != YX_OK) return status;
    }
    if (s.pfnCallback)
        return s.pfnCallback(s.pInfo, t, const_cast<uint8_t *>(row), uFlags & ~READ_COMPRESSED, nTargetRow, 1,
                             s.pUserData);
    return YX_OK;
}

// The plain path: rows that need no conversion.
int DeliverSame(LoadState &s, struct_YORL_Bitmap *rb, uint8_t *rows, uint32_t flags, int nRow, int nRows,
                int nWidth) {
    struct_YORL_Bitmap *t = s.Target;
    if (s.bStore) {
        if (flags & READ_COMPRESSED) {
            int status = Y_PutBitmapRowCompressed(t, s.pScratchRow, rows, static_cast<uint32_t>(nRow),
                                                  static_cast<uint32_t>(nRows));
            if (status < 0) return status;
            status = HeapWithinLimit(s);
            if (status != YX_OK) return status;
        } else {
            // The stride comes from the given width, because for a tile the rows are nTileWidth
            // pixels wide, whatever the row bitmap says.
            const size_t bpl = RowBytes(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(rb->nBitsPerPixel));
            for (int i = 0; i < nRows; ++i) {
                int status = Y_PutBitmapRow(t, rows + i * bpl, nRow + i, static_cast<uint32_t>(t->nBytesPerLine));
                if (status < 0) return status;
            }
            const int status = HeapWithinLimit(s);
            if (status != YX_OK) return status;
        }
    }
    if (!s.pfnCallback) return YX_OK;
    // Compressed rows reach the callback as they are if the target is allocated; otherwise each is
    // expanded into the scratch row and handed over alone, without READ_COMPRESSED.
    if (!(flags & READ_COMPRESSED) || (t->uFlags & BITMAP_ALLOCATED))
        return s.pfnCallback(s.pInfo, t, rows, flags, nRow, nRows, s.pUserData);
    const uint8_t *p = rows;
    for (int i = 0; i < nRows; ++i) {
        std::memset(s.pScratchRow, 0, static_cast<size_t>(t->nBytesPerLine));
        Y_ExpandRow(p, s.pScratchRow, 0, t->nWidth);
        p += CompressedRowBytes(p);
        // Of a block of three rows with both edge flags, row 0 keeps READ_FIRST_ROW, row 2 keeps
        // READ_LAST_ROW and row 1 gets neither.
        uint32_t f = flags & ~(READ_COMPRESSED | READ_FIRST_ROW | READ_LAST_ROW);
        if (i == 0) f |= flags & READ_FIRST_ROW;
        if (i == nRows - 1) f |= flags & READ_LAST_ROW;
        int status = s.pfnCallback(s.pInfo, t, s.pScratchRow, f, nRow + i, 1, s.pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}

// Rows one by one: expand, convert, store, hand over.
int DeliverConverted(LoadState &s, struct_YORL_Bitmap *rb, uint8_t *rows, uint32_t flags, int nRow, int nRows,
                     int nWidth) {
    const size_t bpl = RowBytes(static_cast<uint32_t>(nWidth), static_cast<uint32_t>(rb->nBitsPerPixel));
    const uint8_t *p = rows;
    for (int i = 0; i < nRows; ++i) {
        const uint8_t *src = p;
        if (flags & READ_COMPRESSED) {
            std::memset(s.pExpandBuffer, 0, bpl);
            Y_ExpandRow(p, s.pExpandBuffer, 0, nWidth);
            src = s.pExpandBuffer;
            p += CompressedRowBytes(p);
        } else {
            p += bpl;
        }
        uint8_t *out = nullptr;
        int status = ConvertRow(s, rb, src, nWidth, &out);
        if (status != YX_OK) return status;
        uint32_t f = flags & ~(READ_FIRST_ROW | READ_LAST_ROW);
        if (i == 0) f |= flags & READ_FIRST_ROW;
        if (i == nRows - 1) f |= flags & READ_LAST_ROW;
        status = EmitRow(s, out, nRow + i, f);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}

// Tile loads: only the rows and columns of the rectangle go on.
int TileSink(LoadState &s, struct_YORL_Bitmap *rb, uint8_t *rows, uint32_t flags, int nRow, int nRows) {
    // A set flag says that the plug-in has already cut that axis. In a turned file the stored rows
    // are image columns, so the two swap.
    bool clipRows = flags & READ_TILE_ROWS, clipCols = flags & READ_TILE_COLUMNS;
    if (IsTurnedPerspective(rb->nViewPerspective)) std::swap(clipRows, clipCols);
    if (!s.bTileStarted) {
        s.bTileStarted = true;
        // For a tile at top 100 with height 50, rows 100 to 149 pass and row 100 becomes target
        // row 0. If the plug-in has cut the rows itself, they are counted from 0.
        s.nFirstRow = clipRows ? 0 : s.nTileTop;
        s.nFirstCol = clipCols ? 0 : s.nTileLeft;
        s.nRowsWanted = s.nTileHeight;
        s.nRowsDone = 0;
    }
    if (nRows == 0)
        return s.pfnCallback ? s.pfnCallback(s.pInfo, s.Target, rows, flags, nRow, 0, s.pUserData) : YX_OK;
    const size_t bpl = static_cast<size_t>(rb->nBytesPerLine);
    const uint8_t *p = rows;
    for (int i = 0; i < nRows; ++i) {
        const uint8_t *src = p;
        const int r = nRow + i;
        if (flags & READ_COMPRESSED) {
            // The pointer moves on before the range test: a compressed row's length is known from
            // its own count, and skipped rows must be stepped over too.
            p += CompressedRowBytes(src);
        } else {
            p += bpl;
        }
        if (r < s.nFirstRow || r >= s.nFirstRow + s.nRowsWanted) continue;
        if (flags & READ_COMPRESSED) {
            std::memset(s.pScratchRow, 0, bpl);
            Y_ExpandRow(src, s.pScratchRow, 0, rb->nWidth);
            src = s.pScratchRow;
        }
        CutColumns(src, s.pExpandBuffer, rb->nBitsPerPixel, s.nFirstCol, s.nTileWidth);
        uint8_t *out = nullptr;
        int status = ConvertRow(s, rb, s.pExpandBuffer, s.nTileWidth, &out);
        if (status != YX_OK) return status;
        const int tr = r - s.nFirstRow;
        ++s.nRowsDone;
        // The end is found by counting delivered rows instead of comparing row numbers, so rows
        // that come bottom-up still end the tile after nRowsWanted of them.
        const bool last = s.nRowsDone >= s.nRowsWanted;
        uint32_t f = (flags & (READ_FIRST_PASS | READ_LAST_PASS)) | (tr == 0 ? READ_FIRST_ROW : 0u) |
                     (last ? READ_LAST_ROW : 0u);
        status = EmitRow(s, out, tr, f);
        if (status != YX_OK) return status;
        // 2 is not an error: ReplayPerspective turns it into YX_OK. It comes after EmitRow, so the
        // last row is already stored and handed over.
        if (last) return 2; // the plug-in may stop early
    }
    return YX_OK;
}

} // namespace

int RowSink(struct_file_information *pInfo, struct_YORL_Bitmap *rb, void *pRows, uint32_t flags, int nRow,
            int nRows, void *pUserData) {
    auto &s = *static_cast<LoadState *>(pUserData);
    if (!rb) return YX_ERR_PARAMETER;
    if (nRows < 0 || (nRows > 0 && !pRows)) return YX_ERR_PARAMETER;
    if (!s.bStarted) {
        // Set before StartRows runs, so a start that fails is not tried again by a later call.
        s.bStarted = true;
        int status = StartRows(s, rb);
        if (status != YX_OK) return status;
    }
    // The region changes owner at the last row, before that row is passed on, so the callback for
    // it finds the region in the target.
    if ((flags & READ_LAST_ROW) && rb->pRgn) {
        if (s.Target->pRgn) Y_DeleteYorlRgn(s.Target->pRgn);
        s.Target->pRgn = rb->pRgn;
        rb->pRgn = nullptr;
    }
    auto *rows = static_cast<uint8_t *>(pRows);
    // A plug-in that cut both rows and columns delivers tile-sized rows, which take the ordinary
    // path below with nTileWidth as their width.
    if (s.bTile && !((flags & READ_TILE_ROWS) && (flags & READ_TILE_COLUMNS)))
        return TileSink(s, rb, rows, flags, nRow, nRows);
    if (nRows == 0)
        return s.pfnCallback ? s.pfnCallback(pInfo, s.Target, pRows, flags, nRow, 0, s.pUserData) : YX_OK;
    if (nRow < 0 || static_cast<int64_t>(nRow) + nRows > s.Target->nHeight) return YX_ERR_PARAMETER;
    const int width = s.bTile ? s.nTileWidth : rb->nWidth;
    if (s.nState == kSame) return DeliverSame(s, rb, rows, flags, nRow, nRows, width);
    return DeliverConverted(s, rb, rows, flags, nRow, nRows, width);
}

} // namespace yx::file
