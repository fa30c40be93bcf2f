// fltSave: a bitmap as a FlashPix image in a new file, as a page added to,
// inserted into or replacing one of an existing file, or as a tile written
// into an uncompressed page; its comments and stamp as the image's
// properties.
#include "fpx_comments.h"
#include "fpx_session.h"
#include "fpx_view.h"
#include "save_session.h"

#include <yx/yxplugin.h>

#include <algorithm>
#include <vector>

using namespace yx::fpxplugin;

namespace {

int CompressionOf(int format) {
    switch (format) {
    case FILE_FPX_SINGLE_COLOR: return FPX_SINGLE_COLOR;
    case FILE_FPX_JPEG: return FPX_JPEG;
    case FILE_FPX_JPEG_QFACTOR: return FPX_JPEG_QUALITY;
    default: return FPX_NONE;
    }
}

FpxColorSpace ColourSpace(int bits) {
    FpxColorSpace c{};
    if (bits == 8) {
        c.uComponents = 1;
        c.Component[0] = {FPX_MONOCHROME, 0};
    } else {
        c.uComponents = 3;
        for (uint32_t k = 0; k < 3; ++k) c.Component[k] = {FPX_RED + k, 0};
    }
    return c;
}

// Every group from the comment table; the thumbnail from the stamp, absent
// without one. The first library error, or 0.
int WriteComments(FPXImage *im, const FLTSAVEPARAMS *p) {
    int first = 0;
    for (int g = 1; g <= kGroups; ++g) {
        GroupRecords r{};
        GroupBuild build;
        std::vector<uint8_t> thumbnail;
        for (int c = FirstOf(g); c <= LastOf(g); ++c)
            if (c != CMNT_FPXTHUMBNAIL) SetFromTable(c, p->pThreadData, &r, &build);
        if (g == 1 && p->pStamp && ThumbnailValue(p->pStamp, &thumbnail)) {
            r.g1.bThumbnail = 1;
            r.g1.Thumbnail.uLength = static_cast<uint32_t>(thumbnail.size() + 4);
            r.g1.Thumbnail.uFormat = 0;
            r.g1.Thumbnail.pData = thumbnail.data();
        }
        const int e = WriteGroup(im, g, &r);
        if (e && !first) first = e;
    }
    return first;
}

} // namespace

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnStartRows || !p->pfnGetRows || !p->pfnEndRows) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    const int bits = p->nBitsPerPixel;
    if (bits == 8) p->uFlags = p->uFlags | SAVE_GRAY_PALETTE;
    else if (bits == 24) p->uFlags = p->uFlags & ~SAVE_ORDER_BGR;
    else return -27;

    // from a successful start on, the end procedure runs on every way out
    yx::flt::SaveSession rows(p);
    const int started = rows.Start(bits);
    if (started < 1) return started;
    Session session;
    if (!session.ok) return 0;
    const uint32_t w = static_cast<uint32_t>(rows.Width()), h = static_cast<uint32_t>(rows.Height());
    const FpxRowLayout layout = RowLayout(rows.Buffer(), w, bits);
    const int compression = CompressionOf(p->nFormat);
    const bool tile = p->bTile == 1;

    FpxPageHandle page; // a tile save's page
    FpxTree tree;       // another save's file
    Image im;
    if (tile) {
        if (OpenPage(p->pszFile, true, p->SaveOptions.PageNumber, &page)) return Status(kFailure);
        if (page.compression != 0) return -109;
        if (int e = im.Open(page)) return Status(e);
    } else {
        const int32_t number = p->SaveOptions.PageNumber;
        int modes = 0;
        if (p->uFlags & SAVE_APPEND_PAGE) modes = 1;
        else if (p->SaveOptions.Flags & 0x400) modes = 2;
        else if (p->SaveOptions.Flags & 0x800) modes = 4;
        if (!modes && number > 1) modes = 1;
        FpxStorageNode *target = nullptr;
        if (PrepareSaveTarget(p->pszFile, number, modes, &tree, &target)) return Status(kNotCreated);
        if (int e = FPX_CreateImageByStorage(target->storage, 0, w, h, 64, 64, ColourSpace(bits), 0, 0, 0, 0, compression,
                                             &im.h))
            return Status(e);
        im.w = w;
        im.hgt = h;
    }

    // a tile save changes pixels only: the page keeps its properties
    int first = tile ? 0 : WriteComments(im.h, p);
    if (compression == FPX_JPEG_QUALITY) {
        const int q = std::clamp(p->nQFactor, 2, 255);
        if (int e = FPX_SetJPEGQuality(im.h, (255 - q) * 100 / 253)) return Status(e);
    }
    const bool topDown = p->pBitmap->nViewPerspective == TOP_LEFT;
    for (uint32_t i = 0; i < h; ++i) {
        const int y = topDown ? static_cast<int>(i) : static_cast<int>(h - 1 - i);
        const int got = rows.Row(y);
        if (got != 1) return got;
        int e;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            if (tile) {
                const uint32_t x0 = static_cast<uint32_t>(p->nTileColumn), y0 = static_cast<uint32_t>(p->nTileRow) + i;
                e = p->nTileColumn < 0 || p->nTileRow < 0 ? FPX_ERR_ARGUMENT
                                                          : FPX_WriteImageRectangle(im.h, x0, y0, x0 + w, y0 + 1, &layout);
            } else {
                e = FPX_WriteImageLine(im.h, &layout);
            }
        }
        if (e) return Status(e);
    }
    if (int e = im.Close(); e && !first) first = e;
    const bool written = tile ? page.tree.Free() : tree.Free();
    if (!written && !first) first = FPX_ERR_WRITE;
    return first ? Status(first) : 1;
}
