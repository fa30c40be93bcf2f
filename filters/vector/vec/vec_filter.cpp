// The kernel's own dumps as files: drawings ("VECDUMP1", format 144) and
// bitmaps ("RASDUMP1", format 154). The kernel reads and writes them; this
// plug-in recognises them and fits them into the vector frame.
#include <flt_io.h>
#include <vec_frame.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace yx::flt;
using namespace yx::vflt;

namespace {

// Eight signature bytes decide which way a request goes, and the kernel then decodes the file. A
// bitmap dump is unpacked whole into a temporary bitmap and handed to the caller's callback one
// row at a time. A drawing dump goes straight into the caller's drawing, or into a temporary one
// that is rendered to rows. Information requests measure with the same style constant that the
// rendering uses, so changing it moves both together. Saving takes the drawing first and the
// bitmap otherwise.
constexpr RenderStyle kStyle{24, 400, 400, true};

// 144, 154, or a status (-7 nothing to read, -9 neither signature); the
// file is left at its start.
int Kind(YFILE h) {
    if (Y_RedirectedSeek(h, 0, SEEK_SET) < 0) return YX_ERR_READ;
    char sig[8];
    const int n = Y_RedirectedRead(h, sig, 8);
    // The rewind comes before the length test, so a file shorter than eight bytes is also left at
    // its start.
    if (Y_RedirectedSeek(h, 0, SEEK_SET) < 0 || n != 8) return YX_ERR_READ;
    if (std::memcmp(sig, "VECDUMP1", 8) == 0) return FILE_VECTOR_DUMP;
    if (std::memcmp(sig, "RASDUMP1", 8) == 0) return FILE_RASTER_DUMP;
    return YX_ERR_FORMAT;
}

int DeliverStored(FLTLOADPARAMS *p, struct_YORL_Bitmap &b) {
    struct_YORL_Bitmap *t = p->pBitmap;
    if (!t || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!(b.uFlags & BITMAP_ALLOCATED) || b.nHeight <= 0) return YX_ERR_FORMAT;
    t->nXResolution = b.nXResolution;
    t->nYResolution = b.nYResolution;
    t->nOrder = b.nOrder;
    t->nViewPerspective = b.nViewPerspective;
    if (b.hPalette && b.nBitsPerPixel <= 8) {
        RGBQUAD q[256] = {};
        // A count outside 1..256 gives way to the full table of the depth: 0 colours at 4 bits
        // reads 1 << 4 = 16 entries.
        const int n = b.nColors > 0 && b.nColors <= 256 ? b.nColors : 1 << b.nBitsPerPixel;
        Y_GetPaletteEntries(b.hPalette, 0, n, q);
        const int s = SetBitmapPalette(t, q, n);
        if (s != YX_OK) return s;
    } else {
        t->nColors = b.nColors;
    }
    std::vector<uint8_t> line(static_cast<size_t>(b.nBytesPerLine));
    int s = YX_OK;
    Y_AccessBitmap(&b);
    for (int32_t r = 0; r < b.nHeight && s == YX_OK; ++r) {
        Y_GetBitmapRow(&b, line.data(), r, static_cast<uint32_t>(line.size()));
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        // Each row is its own block in a single pass; an image of one row gets the first and last
        // flags in the same call.
        if (r == 0) flags |= READ_FIRST_ROW;
        if (r == b.nHeight - 1) flags |= READ_LAST_ROW;
        s = p->pfnReadCallback(p->pFileInfo, t, line.data(), flags, r, 1, p->pUserData);
    }
    Y_ReleaseBitmap(&b);
    return s;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    const int kind = Kind(p->hFile);
    // Formats are positive and statuses negative, so the sign alone tells them apart.
    if (kind < 0) return kind;
    struct_file_information *fi = p->pFileInfo;
    if (kind == FILE_RASTER_DUMP) {
        struct_YORL_Bitmap b{};
        const int s = Y_VecDumpLoadRaster(p->hFile, &b);
        if (s != YX_OK) return s;
        fi->Format = FILE_RASTER_DUMP;
        fi->Width = b.nWidth;
        fi->Height = b.nHeight;
        fi->BitsPerPixel = b.nBitsPerPixel;
        fi->ViewPerspective = b.nViewPerspective;
        fi->Order = b.nOrder;
        fi->XResolution = b.nXResolution;
        fi->YResolution = b.nYResolution;
        fi->SizeMem = ImageBytes32(b.nWidth, b.nHeight, b.nBitsPerPixel);
        std::strcpy(fi->Compression, "None");
        Y_FreeBitmap(&b);
        return YX_OK;
    }
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    int s = Y_VecDumpLoadVector(p->hFile, d.h);
    uint32_t w = 0, h = 0;
    if (s == YX_OK) s = MeasureSize(p, d.h, kStyle, &w, &h);
    if (s == YX_OK) DescribePicture(fi, FILE_VECTOR_DUMP, w, h, kStyle, p->LoadOptions);
    return s;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (f < 0) return kErrCreate;
    FileCloser closer{f};
    const int kind = Kind(f);
    if (kind < 0) return kind;
    if (kind == FILE_RASTER_DUMP) {
        // A bitmap dump has no objects to give a vector request, so source kinds other than 0 are
        // refused before the bitmap is decoded.
        if (p->nSourceKind != 0) return YX_ERR_FORMAT;
        struct_YORL_Bitmap b{};
        int s = Y_VecDumpLoadRaster(f, &b);
        if (s != YX_OK) return s;
        s = DeliverStored(p, b);
        Y_FreeBitmap(&b);
        return s;
    }
    const int s = CheckLoadKind(p);
    if (s != YX_OK) return s;
    if (p->nSourceKind == 1) {
        auto *d = static_cast<_VECTORHANDLE *>(p->pVector);
        // The target may hold an earlier drawing, so it is emptied before the dump is read;
        // YX_VEC_SKIPPED is let through like success.
        const int e = Y_VecEmpty(d);
        if (e != YX_OK && e != YX_VEC_SKIPPED) return e;
        return Y_VecDumpLoadVector(f, d);
    }
    TempDrawing d;
    if (!d.ok()) return YX_ERR_NO_MEMORY;
    const int r = Y_VecDumpLoadVector(f, d.h);
    if (r != YX_OK) return r;
    return RenderRows(p, d.h, kStyle);
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    auto *drawing = static_cast<_VECTORHANDLE *>(p->pVector);
    struct_YORL_Bitmap *bitmap = p->pBitmap;
    if (!drawing && !bitmap) return YX_ERR_FORMAT;
    // The target is opened after the check for content, so a request with nothing to save does not
    // touch it.
    YFILE f = Y_RedirectedOpen(p->pszFile, kOpenCreate, Y_S_IWRITE);
    if (f < 0) return kErrCreate;
    const int s = drawing ? Y_VecDumpSaveVector(f, drawing) : Y_VecDumpSaveRaster(f, bitmap);
    Y_RedirectedClose(f);
    return s;
}
