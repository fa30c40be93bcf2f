// Files stored in a rotated or mirrored view perspective: the plug-in's rows
// are collected in their stored layout, turned to top-left and replayed
// through the row sink.
#include "kernel_bridge.h"
#include "load_state.h"

#include <cstring>
#include <utility>

namespace yx::file {

// Creates the collecting bitmap on the first call, from the geometry the row bitmap shows then,
// and stores the rows into it. A first call with zero rows still creates it, which matters because
// ReplayPerspective takes an unallocated bitmap to mean that nothing came.
int PerspectiveCollector(struct_file_information *pInfo, struct_YORL_Bitmap *rb, void *pRows, uint32_t flags,
                         int nRow, int nRows, void *pUserData) {
    auto &s = *static_cast<LoadState *>(pUserData);
    if (!rb || nRows < 0 || (nRows > 0 && !pRows)) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap &pb = s.PerspectiveBitmap;
    if (!(pb.uFlags & BITMAP_ALLOCATED)) {
        int status = Y_InitBitmap(&pb, rb->nWidth, rb->nHeight, rb->nBitsPerPixel);
        if (status != YX_OK) return status;
        pb.nOrder = rb->nOrder;
        pb.nViewPerspective = rb->nViewPerspective;
        const bool compressed = (flags & READ_COMPRESSED) && rb->nBitsPerPixel == 1;
        status = Y_AllocateBitmap(&pb, compressed ? (ALLOC_COMPRESSED | ALLOC_MAPPED) : ALLOC_MAPPED);
        if (status != YX_OK) return status;
    }
    if (nRows == 0) return YX_OK;
    // The sum is taken in 64 bits, so a huge nRow plus nRows cannot wrap round and pass the height
    // test.
    if (nRow < 0 || static_cast<int64_t>(nRow) + nRows > pb.nHeight) return YX_ERR_PARAMETER;
    if (flags & READ_COMPRESSED) {
        int status = Y_PutBitmapRowCompressed(&pb, s.pScratchRow, pRows, static_cast<uint32_t>(nRow),
                                              static_cast<uint32_t>(nRows));
        return status < 0 ? status : YX_OK;
    }
    const auto *p = static_cast<const uint8_t *>(pRows);
    const size_t bpl = static_cast<size_t>(rb->nBytesPerLine);
    for (int i = 0; i < nRows; ++i) {
        int status = Y_PutBitmapRow(&pb, p + i * bpl, nRow + i, static_cast<uint32_t>(pb.nBytesPerLine));
        if (status < 0) return status;
    }
    (void)pInfo;
    return YX_OK;
}

// Turns the collected bitmap in place, then feeds it to RowSink one row at a time, as if a plug-in
// had delivered a top-left file, so conversion and storing run as they do for a plain load.
int ReplayPerspective(LoadState &s) {
    struct_YORL_Bitmap &pb = s.PerspectiveBitmap;
    if (!(pb.uFlags & BITMAP_ALLOCATED)) return YX_OK; // the plug-in delivered nothing
    int status = kb::ChangeBitmapViewPerspective(nullptr, &pb, TOP_LEFT);
    if (status != YX_OK) return status;
    // the row bitmap of the replay: the file's record, turned
    struct_YORL_Bitmap rec = s.FileBitmap;
    rec.nWidth = pb.nWidth;
    rec.nHeight = pb.nHeight;
    rec.nBytesPerLine = pb.nBytesPerLine;
    rec.nViewPerspective = TOP_LEFT;
    // The file's region is left out of the replay, since RowSink moves the row bitmap's region to
    // the target at the last row.
    rec.pRgn = nullptr;
    // A quarter turn exchanges the axes, so 200 x 100 dpi becomes 100 x 200.
    if (IsTurnedPerspective(s.FileBitmap.nViewPerspective)) std::swap(rec.nXResolution, rec.nYResolution);
    auto *row = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(pb.nBytesPerLine), 1));
    if (!row) return YX_ERR_NO_MEMORY;
    for (int r = 0; r < pb.nHeight && status == YX_OK; ++r) {
        if (Y_GetBitmapRow(&pb, row, r, static_cast<uint32_t>(pb.nBytesPerLine)) < 0) {
            status = YX_ERR_READ;
            break;
        }
        // The whole image is at hand, so each row counts as both first and last pass; a one-row
        // image gets all four flags.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS | (r == 0 ? READ_FIRST_ROW : 0u) |
                         (r == pb.nHeight - 1 ? READ_LAST_ROW : 0u);
        status = RowSink(s.pInfo, &rec, row, flags, r, 1, &s);
        if (status == 2) { // a tile finished early
            status = YX_OK;
            break;
        }
    }
    Y_OsFree(row);
    // a look-up table the target took over belongs to it now
    if (rec.pLUT == nullptr && s.FileBitmap.pLUT && s.Target->pLUT == s.FileBitmap.pLUT) {
        s.FileBitmap.pLUT = nullptr;
        s.FileBitmap.nLUTLength = 0;
    }
    return status;
}

} // namespace yx::file
