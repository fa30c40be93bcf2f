// One image of a transfer batch: native (a DIB), memory (strips into the
// caller's bitmap) or file (the source writes a numbered file).
#include "twain_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace yx::twain {
namespace {

// Moves one scanned image out of the source in one of three ways and returns a status code.
// MemoryTransfer creates the bitmap, requests strips until TWRC_XFERDONE, passes them to
// StoreChunky or StorePlanar and then lets MemoryPalette set the colours; NativeTransfer takes
// over a DIB handle, and FileTransfer has the source write a file. They share the session record,
// whose Mem part holds the strip buffer, the plane counter and the latest strip record.
void ReplacePalette(struct_YORL_Bitmap *bm, HPALETTE hNew) {
    if (bm->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(bm->hPalette));
    bm->hPalette = hNew;
}

// Swaps the first and third sample of each pixel (RGB to BGR), samples of
// one or two bytes.
void SwapRedBlue(uint8_t *p, uint32_t pixels, int sampleBytes) {
    if (sampleBytes == 1) {
        for (uint32_t i = 0; i < pixels; ++i, p += 3) std::swap(p[0], p[2]);
    } else {
        for (uint32_t i = 0; i < pixels; ++i, p += 6) {
            std::swap(p[0], p[4]);
            std::swap(p[1], p[5]);
        }
    }
}

// The rows of the strip that land in the bitmap, clipped to it and to what
// the source wrote into the buffer.
struct StripRows {
    uint32_t uRows = 0;     // rows to store
    uint32_t uCols = 0;     // pixels (or plane samples) of each row that fit
    uint32_t uRowBytes = 0; // bytes read of each row
};

// The strip record is filled by the source, so its numbers are limited here before a row is
// copied. A result with zero rows makes the store loops copy nothing. uBytesPerPixel8 is a bit
// count: 24 for a chunky 24-bit pixel, 8 for a one-byte plane sample.
StripRows ClipStrip(const YorlTwainSession &s, const struct_YORL_Bitmap *bm, uint32_t uBytesPerPixel8) {
    // the record's fields are packed: plain copies for the arithmetic
    const TW_IMAGEMEMXFER &x = s.Mem.Xfer;
    const uint32_t bytesPerRow = x.BytesPerRow, stripRows = x.Rows, columns = x.Columns;
    const uint32_t xOffset = x.XOffset, yOffset = x.YOffset, bytesWritten = x.BytesWritten;
    StripRows r;
    const uint32_t written = std::min(bytesWritten, s.Mem.uStripSize);
    // A zero row length would divide by zero below, and offsets outside the bitmap would make the
    // unsigned subtractions wrap.
    if (bytesPerRow == 0 || yOffset >= static_cast<uint32_t>(bm->nHeight) || xOffset >= static_cast<uint32_t>(bm->nWidth))
        return r;
    // An incomplete row at the end is dropped: 64 bytes written at 30 bytes per row give 2 rows,
    // even if the record claims 3.
    uint32_t rows = std::min(written / bytesPerRow, stripRows);
    rows = std::min<uint32_t>(rows, static_cast<uint32_t>(bm->nHeight) - yOffset);
    // uBytesPerPixel8: bits of one pixel (chunky) or one sample (planar)
    uint64_t cols = std::min<uint64_t>(columns, static_cast<uint32_t>(bm->nWidth) - xOffset);
    // The product is formed in 64 bits so that a large row length can't overflow. A row of 25
    // bytes at 24 bits holds 200 / 24 = 8 whole pixels, so a claim of 10 columns is cut to 8.
    cols = std::min<uint64_t>(cols, uint64_t(bytesPerRow) * 8 / uBytesPerPixel8);
    r.uRows = rows;
    r.uCols = static_cast<uint32_t>(cols);
    r.uRowBytes = static_cast<uint32_t>((cols * uBytesPerPixel8 + 7) / 8);
    return r;
}

int StoreChunky(YorlTwainSession &s, struct_YORL_Bitmap *bm) {
    const TW_IMAGEMEMXFER &x = s.Mem.Xfer;
    const int bpp = bm->nBitsPerPixel;
    const StripRows r = ClipStrip(s, bm, static_cast<uint32_t>(bpp));
    uint8_t *src = s.Mem.pStrip;
    for (uint32_t i = 0; i < r.uRows; ++i, src += x.BytesPerRow) {
        if (bpp == 24) SwapRedBlue(src, r.uCols, 1);
        else if (bpp == 48) SwapRedBlue(src, r.uCols, 2);
        const int st = Y_PutBitmapRowCol(bm, src, static_cast<int>(x.YOffset + i), static_cast<int>(x.XOffset),
                                         r.uRowBytes);
        if (st < 0) return st;
    }
    return YX_OK;
}

// Planes arrive in the source's sample order (red, green, blue), one after
// the other; each fills its sample of the bitmap's blue-green-red pixels.
int StorePlanar(YorlTwainSession &s, struct_YORL_Bitmap *bm) {
    const TW_IMAGEMEMXFER &x = s.Mem.Xfer;
    // A strip at offset 0,0 starts the next plane, which is how the planes are told apart. The
    // counter begins at 0 because MemoryTransfer clears the record.
    if (x.XOffset == 0 && x.YOffset == 0) {
        // a fourth plane would have no sample of the pixel to fill
        if (++s.Mem.nPlane > 3) return YX_ERR_RANGE;
    }
    // A first strip that starts elsewhere belongs to no known plane, and target would then point
    // one sample past the pixel.
    if (s.Mem.nPlane < 1) return YX_ERR_RANGE;
    const int sampleBytes = bm->nBitsPerPixel / 24;
    const StripRows r = ClipStrip(s, bm, static_cast<uint32_t>(8 * sampleBytes));
    // Plane 1 (red) goes to byte 2 of a 24-bit pixel and plane 3 (blue) to byte 0; with two-byte
    // samples these are bytes 4 and 0.
    const int target = (3 - s.Mem.nPlane) * sampleBytes;
    const uint32_t pixelBytes = static_cast<uint32_t>(3 * sampleBytes);
    const uint8_t *src = s.Mem.pStrip;
    for (uint32_t i = 0; i < r.uRows; ++i, src += x.BytesPerRow) {
        const int row = static_cast<int>(x.YOffset + i);
        const uint32_t bytes = r.uCols * pixelBytes;
        // The row is read back first because earlier planes are already in it; writing a row built
        // from one plane alone would erase them.
        int st = Y_GetBitmapRowCol(bm, s.Mem.pRow, row, static_cast<int>(x.XOffset), bytes);
        if (st < 0) return st;
        uint8_t *d = s.Mem.pRow + target;
        for (uint32_t c = 0; c < r.uCols; ++c, d += pixelBytes) {
            d[0] = src[c * sampleBytes];
            if (sampleBytes == 2) d[1] = src[c * 2 + 1];
        }
        st = Y_PutBitmapRowCol(bm, s.Mem.pRow, row, static_cast<int>(x.XOffset), bytes);
        if (st < 0) return st;
    }
    return YX_OK;
}

int MemoryPalette(YorlTwainSession &s, struct_YORL_Bitmap *bm) {
    const int bpp = bm->nBitsPerPixel;
    switch (s.ImageInfo.PixelType) {
    case TWPT_BW: {
        int32_t flavor = -1;
        if (GetCapCurrent(s, ICAP_PIXELFLAVOR, &flavor) == YX_OK && flavor == TWPF_VANILLA) {
            const RGBQUAD bw[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
            ReplacePalette(bm, Y_CreatePalette(bw, 2));
        }
        return YX_OK;
    }
    case TWPT_GRAY:
        ReplacePalette(bm, bpp <= 8 ? Y_CreateGrayPalette(bpp) : nullptr);
        return YX_OK;
    case TWPT_RGB:
        if (bpp <= 8 && bm->hPalette) ReplacePalette(bm, Y_CreateFixedPalette(bpp));
        return YX_OK;
    case TWPT_PALETTE: {
        ReplacePalette(bm, nullptr);
        auto *pal = static_cast<TW_PALETTE8 *>(std::calloc(1, sizeof(TW_PALETTE8)));
        if (!pal) return YX_ERR_NO_MEMORY;
        if (CallSource(s, DG_IMAGE, DAT_PALETTE8, MSG_GET, pal) != TWRC_SUCCESS) {
            std::free(pal);
            return TakeStatus(s);
        }
        RGBQUAD table[256] = {};
        const int n = std::min<int>({pal->NumColors, bm->nColors, 256});
        for (int i = 0; i < n; ++i) {
            const TW_ELEMENT8 &e = pal->Colors[i];
            if (pal->PaletteType == TWPA_RGB) {
                // RGBQUAD starts with blue while channel 1 is red, so the channels are stored in
                // reverse: 10, 20, 30 become blue 30, green 20, red 10.
                table[i] = RGBQUAD{e.Channel3, e.Channel2, e.Channel1, 0};
            } else if (pal->PaletteType == TWPA_CMY) {
                table[i] = RGBQUAD{static_cast<BYTE>(255 - e.Channel3), static_cast<BYTE>(255 - e.Channel2),
                                   static_cast<BYTE>(255 - e.Channel1), 0};
            } else {
                table[i] = RGBQUAD{e.Channel1, e.Channel1, e.Channel1, 0};
            }
        }
        std::free(pal);
        ReplacePalette(bm, Y_CreatePalette(table, bm->nColors));
        return YX_OK;
    }
    default:
        return YX_OK;
    }
}

} // namespace

// The old bitmap is released only after the source has delivered, so a cancelled or failed request
// leaves it as it was. On success the handle goes with the bitmap and must not be freed here.
int NativeTransfer(YorlTwainSession &s) {
    TW_HANDLE h = nullptr;
    const TW_UINT16 rc = CallSource(s, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &h);
    if (rc == TWRC_CANCEL) return YX_ERR_TWAIN_CANCELLED;
    if (rc != TWRC_XFERDONE) return TakeStatus(s);
    if (s.pBitmap->uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(s.pBitmap);
    const int st = Y_ChangeFromDIB(s.pBitmap, static_cast<HGLOBAL>(h));
    // the DIB is the library's once handed over
    if (st != YX_OK && h) GlobalFree(static_cast<HGLOBAL>(h));
    return st;
}

int FileTransfer(YorlTwainSession &s) {
    // Blanks are filled from the source's defaults and kept in the session, so later pages reuse
    // the same base name and format.
    if (!s.szBaseName[0] || s.FileXfer.Format == kDefaultFormat) {
        TW_SETUPFILEXFER def{};
        if (CallSource(s, DG_CONTROL, DAT_SETUPFILEXFER, MSG_GETDEFAULT, &def) != TWRC_SUCCESS) return TakeStatus(s);
        def.FileName[sizeof def.FileName - 1] = 0;
        if (!s.szBaseName[0]) {
            std::strncpy(s.szBaseName, def.FileName[0] ? def.FileName : "scan", sizeof s.szBaseName - 1);
            s.szBaseName[sizeof s.szBaseName - 1] = 0;
        }
        if (s.FileXfer.Format == kDefaultFormat) s.FileXfer.Format = def.Format;
    }
    char name[sizeof(TW_STR255)];
    const int n = std::snprintf(name, sizeof name, "%s%03d", s.szBaseName, s.nTransferred + 1);
    // The digits and the terminator must fit: in the 256 bytes of a TW_STR255 a base of 252
    // characters passes with three digits, and one of 253 is refused rather than cut.
    if (n < 0 || static_cast<size_t>(n) >= sizeof name) return YX_ERR_PARAMETER;
    std::memcpy(s.FileXfer.FileName, name, static_cast<size_t>(n) + 1);
    s.FileXfer.VRefNum = 0;
    if (CallSource(s, DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &s.FileXfer) != TWRC_SUCCESS) return TakeStatus(s);
    const TW_UINT16 rc = CallSource(s, DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr);
    if (rc == TWRC_CANCEL) return YX_ERR_TWAIN_CANCELLED;
    if (rc == TWRC_XFERDONE) return YX_OK;
    return TakeStatus(s);
}

// From Y_AccessBitmap on, every path runs to the common cleanup at the end, so the strip, the row
// buffer and the bitmap access are released whether the scan succeeds or not.
int MemoryTransfer(YorlTwainSession &s) {
    struct_YORL_Bitmap *bm = s.pBitmap;
    if (bm->uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(bm);
    bm->uFlags &= ~BITMAP_ALLOCATED;
    const TW_IMAGEINFO &info = s.ImageInfo;
    const int bpp = info.BitsPerPixel;
    const int order = bpp > 8 && info.PixelType == TWPT_GRAY ? ORDER_GRAY : ORDER_BGR;
    int status = Y_CreateBitmap(bm, 1, info.ImageWidth, info.ImageLength, bpp, order, nullptr, TOP_LEFT, nullptr, 0);
    if (status != YX_OK) return status;
    MemXferState &m = s.Mem;
    std::memset(&m, 0, sizeof m);
    const bool planar = (bpp == 24 || bpp == 48) && info.Planar;
    if (planar) {
        m.pRow = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(bm->nBytesPerLine)));
        if (!m.pRow) {
            Y_FreeBitmap(bm);
            return YX_ERR_NO_MEMORY;
        }
    }
    bm->nXResolution = info.XResolution.Whole;
    bm->nYResolution = info.YResolution.Whole;
    Y_AccessBitmap(bm);
    // All bits set is TWAIN's "don't care" value. An offset the source leaves untouched then lies
    // outside the bitmap, and ClipStrip stores nothing for it.
    std::memset(&m.Xfer, 0xFF, sizeof m.Xfer);
    TW_SETUPMEMXFER setup{};
    if (CallSource(s, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup) != TWRC_SUCCESS) {
        status = TakeStatus(s);
    } else {
        // a source that prefers no buffer still gets one row's worth
        uint64_t size = setup.Preferred ? setup.Preferred : static_cast<uint64_t>(bm->nBytesPerLine);
        // A size of 90 becomes 92. A preference of 0xFFFFFFFF rounds up to 2^32, past the 32-bit
        // length field, and ends as an out-of-memory status instead of a truncated size.
        size = (size + 3) & ~uint64_t{3};
        m.hStrip = size <= UINT32_MAX ? GlobalAlloc(GHND, static_cast<size_t>(size)) : nullptr;
        m.pStrip = m.hStrip ? static_cast<uint8_t *>(GlobalLock(m.hStrip)) : nullptr;
        m.uStripSize = static_cast<uint32_t>(size);
        status = m.pStrip ? YX_OK : YX_ERR_NO_MEMORY;
    }
    while (status == YX_OK) {
        // Filled in again for each request because the record is passed to the source, which may
        // overwrite it.
        m.Xfer.Memory.Flags = TWMF_APPOWNS | TWMF_POINTER;
        m.Xfer.Memory.Length = m.uStripSize;
        m.Xfer.Memory.TheMem = m.pStrip;
        const TW_UINT16 rc = CallSource(s, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &m.Xfer);
        if (rc != TWRC_SUCCESS && rc != TWRC_XFERDONE) {
            status = rc == TWRC_CANCEL ? YX_ERR_TWAIN_CANCELLED : TakeStatus(s);
            break;
        }
        // TWRC_XFERDONE comes with the last strip, so the data is stored before the loop ends.
        status = planar ? StorePlanar(s, bm) : StoreChunky(s, bm);
        if (rc == TWRC_XFERDONE) break;
    }
    if (status == YX_OK) status = MemoryPalette(s, bm);
    Y_ReleaseBitmap(bm);
    if (status != YX_OK) Y_FreeBitmap(bm);
    std::free(m.pRow);
    m.pRow = nullptr;
    if (m.hStrip) {
        GlobalUnlock(m.hStrip);
        GlobalFree(m.hStrip);
    }
    m.hStrip = nullptr;
    m.pStrip = nullptr;
    return status;
}

} // namespace yx::twain
