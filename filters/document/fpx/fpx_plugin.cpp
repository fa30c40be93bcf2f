// FlashPix plug-in: pages of FlashPix compound files through the FlashPix
// library, which decodes them; this module finds the page (fpx_storage),
// keeps the library started while any entry runs, and maps its errors.
#include "flt_io.h"
#include "fpx_storage.h"
#include "fpx_session.h"
#include "fpx_view.h"
#include "fpxlib.h"

#include <yx/yxkernel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

using namespace yx::flt;
using namespace yx::fpxplugin;

namespace yx::fpxplugin {
// Serves the plug-in entries for information, loading, resolutions, transforms, stamps and page
// deletion. Entries that need an image check their parameters, open the page through OpenedPage,
// hand back any status other than 1, and then work on op.im; library error numbers pass through
// Status on the way out. The entries that change an image open it with true and end a completed
// change with op.Finish(), whose result is the answer. fltLoad fills one 16-row buffer again and
// again and hands each band to the caller's callback.
std::mutex g_lock;
int g_started = 0;
} // namespace yx::fpxplugin

namespace {

struct Transforms {
    float geometric[16], twist[16], contrast, filtering;
};

// Stops at the first library error and returns it, which leaves the later fields unset, so the
// result may be used only after a return of 0.
int ReadTransforms(FPXImage *im, Transforms *t) {
    if (int e = FPX_GetImageAffineMatrix(im, t->geometric)) return e;
    if (int e = FPX_GetImageColorTwistMatrix(im, t->twist)) return e;
    if (int e = FPX_GetImageContrastAdjustment(im, &t->contrast)) return e;
    return FPX_GetImageFilteringValue(im, &t->filtering);
}

// The first error ends the sequence; the settings written before it stay changed in the image.
int WriteTransforms(FPXImage *im, const Transforms &t) {
    if (int e = FPX_SetImageAffineMatrix(im, t.geometric)) return e;
    if (int e = FPX_SetImageColorTwistMatrix(im, t.twist)) return e;
    return FPX_SetImageContrastAdjustment(im, &t.contrast);
}

// In a 4 x 4 matrix laid out in one run, indices 0, 5, 10 and 15 are the diagonal.
void Identity(float *m) {
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// Opacity does not count towards the depth: three colours plus opacity give 24, one monochrome
// component gives 8, and a space with nothing but opacity falls back to 8.
int Bits(const FpxColorSpace &c) {
    int bits = 0;
    for (int k = 0; k < std::min<int>(c.uComponents, 4); ++k)
        if (c.Component[k].uColor != FPX_OPACITY) bits += 8;
    return bits ? bits : 8;
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    OpenedPage op;
    if (int st = op.Open(p->pszFile, false, p->LoadOptions.PageNumber); st != 1) return st;
    FpxPageHandle &page = op.page;
    Image &im = op.im;
    struct_file_information *fi = p->pFileInfo;
    fi->PageNumber = op.page.number;
    fi->TotalPages = op.page.count;
    uint32_t W = im.w, H = im.hgt;
    // Flag 0x20 makes fltLoad drop the stored affine matrix, so the size reported here must then
    // leave out the stored geometry too.
    if (!(p->LoadOptions.Flags & 0x20)) ViewingSize(im.h, &W, &H);
    // Negative sizes become 0, meaning not given; a cast without the max would turn -1 into
    // 4294967295.
    const uint64_t ww = static_cast<uint32_t>(std::max(p->nLoadResWidth, 0)),
                   wh = static_cast<uint32_t>(std::max(p->nLoadResHeight, 0));
    uint64_t w = W, h = H;
    // Two given sides are taken as they are; one given side derives the other in proportion. An
    // 800 x 600 page asked for height 300 gets width 800 * 300 / 600 = 400. The products are
    // formed in 64 bits because two 32-bit factors can exceed 32.
    if (ww && wh) w = ww, h = wh;
    else if (wh) w = uint64_t{W} * wh / H, h = wh;
    else if (ww) w = ww, h = ww * H / W;
    // a side that divides down to nothing still has one pixel
    w = std::clamp<uint64_t>(w, 1, kMaxDimension);
    h = std::clamp<uint64_t>(h, 1, kMaxDimension);
    const int bits = Bits(im.colours);
    uint32_t levels = 0;
    if (int e = FPX_GetNumResolutions(im.h, &levels)) return Status(e);
    static const struct {
        int format;
        const char *text;
    } kKinds[] = {{FILE_FPX, "unknown"}, {FILE_FPX, "none"}, {FILE_FPX_SINGLE_COLOR, "single color"}, {FILE_FPX_JPEG, "JPEG"}};
    // The row order follows page.compression: -1 picks row 0, 0 picks "none", 1 "single color" and
    // 2 "JPEG". The clamp keeps values outside -1 to 2 within the table.
    const auto &kind = kKinds[std::clamp(page.compression, -1, 2) + 1];
    DescribeImage(fi, kind.format, static_cast<int64_t>(w), static_cast<int64_t>(h), bits);
    std::snprintf(fi->Compression, sizeof fi->Compression, "%s", kind.text);
    fi->ViewPerspective = TOP_LEFT;
    fi->Order = ORDER_RGB;
    fi->XResolution = 72;
    fi->YResolution = 72;
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pFileInfo) return YX_ERR_PARAMETER;
    struct_YORL_Bitmap *bmp = p->pBitmap;
    const int bits = bmp->nBitsPerPixel;
    if (bits != 8 && bits != 24) return -27;
    if (!p->pszFile) return -8;
    if (!p->pfnReadCallback) return YX_ERR_PARAMETER;
    OpenedPage op;
    if (int st = op.Open(p->pszFile, false, p->LoadOptions.PageNumber); st != 1) return st;
    Image &im = op.im;

    // Without a tile the load covers the whole bitmap; with one, x and y place the tile while
    // bmp->nHeight remains the height that coordinates are scaled by.
    int64_t x = 0, y = 0, w = bmp->nWidth, h = bmp->nHeight;
    const bool tile = p->bTile != 0;
    if (tile) x = p->nTileLeft, y = p->nTileTop, w = p->nTileWidth, h = p->nTileHeight;
    else p->bTile = 0;
    if (h == 0) return 1; // no band to deliver
    // bmp->nHeight is checked even for a tile, because every coordinate below is divided by it.
    if (w <= 0 || h < 0 || w > kMaxDimension || h > kMaxDimension || x < 0 || y < 0 || bmp->nHeight <= 0)
        return YX_ERR_PARAMETER;
    if (bits == 8) {
        // The new palette is made before the old one is deleted, so running out of memory leaves
        // the bitmap with its palette intact. The bitmap owns the handle, and copies of the old
        // one are invalid afterwards.
        HPALETTE gray = Y_CreateGrayPalette(8);
        if (!gray) return YX_ERR_NO_MEMORY;
        if (bmp->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(bmp->hPalette));
        bmp->hPalette = gray;
        bmp->nColors = 256;
    }
    bmp->nOrder = ORDER_RGB;
    bmp->nViewPerspective = TOP_LEFT;
    const uint64_t stride = PaddedRowBytes(static_cast<uint64_t>(w), static_cast<uint64_t>(bits));
    std::vector<uint8_t> buffer;
    try {
        // Room for 16 rows must match the step of the band loop. The layout below points into this
        // buffer, so it must not be resized later.
        buffer.assign(static_cast<size_t>(stride * 16), 0);
    } catch (const std::bad_alloc &) {
        return -1;
    }
    const FpxRowLayout layout = RowLayout(buffer.data(), static_cast<uint32_t>(w), bits);

    // the load without the stored geometry or colour adjustments, put back after
    const uint32_t overrides = p->LoadOptions.Flags & 0x60;
    Transforms kept{};
    bool haveKept = false;
    if (overrides) {
        // Only a complete read can be put back afterwards, so when it fails the image is left
        // unchanged and the load runs with the stored settings.
        haveKept = ReadTransforms(im.h, &kept) == FPX_OK;
        Transforms work = kept;
        if (overrides & 0x20) Identity(work.geometric);
        if (overrides & 0x40) {
            Identity(work.twist);
            work.contrast = 1.0f;
            work.filtering = 0;
        }
        if (haveKept) WriteTransforms(im.h, work);
    }
    int status = 1;
    // The library measures both axes in image heights: for an 800 x 600 bitmap the right edge is
    // 800 / 600 = 1.33 and the bottom edge is 1.0.
    const float B = static_cast<float>(bmp->nHeight);
    for (int64_t r = 0; r < h; r += 16) {
        // The last band may be short: 40 rows arrive as 16, 16 and 8.
        const int64_t n = std::min<int64_t>(16, h - r);
        int e;
        {
            // The lock ends with this block, before the callback runs. std::mutex is not
            // recursive, so a callback that reached code taking g_lock on this thread would
            // otherwise hang.
            std::lock_guard<std::mutex> hold(g_lock);
            e = FPX_ReadImageRectangle(im.h, static_cast<float>(x) / B, static_cast<float>(y + r) / B,
                                       static_cast<float>(x + w) / B, static_cast<float>(y + r + n) / B,
                                       static_cast<uint32_t>(w), static_cast<uint32_t>(n), &layout);
        }
        if (e) {
            status = Status(e);
            break;
        }
        // 0x4 marks the first band and 0x8 the last; a load of 16 rows or fewer sets both in its
        // single call. The row number passed along counts from the top of the tile, not of the
        // page.
        uint32_t flags = 0x1 | 0x2;
        if (r == 0) flags |= 0x4;
        if (r + n >= h) flags |= 0x8;
        if (tile) flags |= 0x20 | 0x40;
        const int answer = p->pfnReadCallback(p->pFileInfo, bmp, buffer.data(), flags, static_cast<int>(r),
                                              static_cast<int>(n), p->pUserData);
        // An answer other than 1 stops the load and becomes its status. Leaving by break rather
        // than return lets the transforms be put back.
        if (answer != 1) {
            status = answer;
            break;
        }
    }
    if (haveKept) WriteTransforms(im.h, kept);
    im.Close(); // opened for reading: nothing of the load is written
    return status;
}

// With an array, *pCount is its room: at most that many entries are written,
// smallest first; the count answered is every resolution.
extern "C" YX_EXPORT int fltEnumDimensions(FLTENUMDIMENSIONSPARAMS *p) {
    if (!p || !p->pCount) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    OpenedPage op;
    if (int st = op.Open(p->pszFile, false, p->LoadOptions.PageNumber); st != 1) return st;
    Image &im = op.im;
    uint32_t W = im.w, H = im.hgt;
    if (!(p->LoadOptions.Flags & 0x20)) ViewingSize(im.h, &W, &H);
    const std::vector<DIMENSION> sizes = Resolutions(W, H, im.minW, im.minH);
    // The room has to be read before the count overwrites it; a null array asks for the count
    // alone.
    const uint32_t room = *p->pCount;
    if (p->pDimensions)
        for (uint32_t i = 0; i < std::min<uint32_t>(room, static_cast<uint32_t>(sizes.size())); ++i)
            p->pDimensions[i] = sizes[i];
    *p->pCount = static_cast<uint32_t>(sizes.size());
    return 1;
}

// Echoes the requested load size without opening the file; either output pointer may be null.
extern "C" YX_EXPORT int fltGetDimension(FLTGETDIMENSIONPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (p->pWidth) *p->pWidth = p->nLoadResWidth;
    if (p->pHeight) *p->pHeight = p->nLoadResHeight;
    return 1;
}

extern "C" YX_EXPORT int fltGetTransforms(FLTGETTRANSFORMSPARAMS *p) {
    if (!p || !p->pTransforms) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    OpenedPage op;
    if (int st = op.Open(p->pszFile, false, p->LoadOptions.PageNumber); st != 1) return st;
    Image &im = op.im;
    Transforms t;
    if (int e = ReadTransforms(im.h, &t)) return Status(e);
    _FILETRANSFORMS &out = *p->pTransforms;
    std::memcpy(out.Geometric, t.geometric, sizeof out.Geometric);
    // Picks the upper left 3 x 3 part of the 4 x 4 matrix, so Color[3] comes from twist[4].
    // fltSetTransforms uses the same table in the other direction.
    static constexpr int kColour[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i) out.Color[i] = t.twist[kColour[i]];
    out.Contrast = t.contrast;
    out.Filtering = t.filtering;
    return 1;
}

extern "C" YX_EXPORT int fltSetTransforms(FLTSETTRANSFORMSPARAMS *p) {
    if (!p || !p->pTransforms) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    OpenedPage op;
    if (int st = op.Open(p->pszFile, true, p->SaveOptions.PageNumber); st != 1) return st;
    Image &im = op.im;
    _FILETRANSFORMS &in = *p->pTransforms;
    if (p->uFlags) FitMatrix(in.Geometric, im.w, im.hgt);
    float twist[16] = {};
    static constexpr int kColour[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i) twist[kColour[i]] = in.Color[i];
    // With the rest of the last row and column zero, the 3 x 3 colours become a 4 x 4 matrix that
    // adds no offset.
    twist[15] = 1.0f;
    int e = FPX_SetImageAffineMatrix(im.h, in.Geometric);
    if (!e) e = FPX_SetImageColorTwistMatrix(im.h, twist);
    if (!e) e = FPX_SetImageContrastAdjustment(im.h, &in.Contrast);
    // a write the storage did not take is an error, not a success
    return e ? Status(e) : op.Finish();
}

extern "C" YX_EXPORT int fltGetStamp(FLTGETSTAMPPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    OpenedPage op;
    if (int st = op.Open(p->pszFile, false, p->LoadOptions.PageNumber); st != 1) return st;
    Image &im = op.im;
    FpxSummaryGroup g;
    if (int e = FPX_GetSummaryInformation(im.h, &g)) return Status(e);
    if (!g.bThumbnail || !g.Thumbnail.pData) return Status(kFailure);
    const uint8_t *header = nullptr, *pixels = nullptr;
    // The stored bytes reach the DIB conversion only after this check has accepted them with their
    // length.
    if (!CheckThumbnail(g.Thumbnail.pData, g.Thumbnail.uLength, &header, &pixels)) return Status(kFailure);
    if (Y_ConvertFromDIB(p->pBitmap, header, pixels) != 1) return Status(kFailure);
    return 1;
}

extern "C" YX_EXPORT int fltSetStamp(FLTSETSTAMPPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    OpenedPage op;
    if (int st = op.Open(p->pszFile, true, p->SaveOptions.PageNumber); st != 1) return st;
    Image &im = op.im;
    FpxSummaryGroup g;
    // The summary group is written back whole, so it is read first to keep its other properties.
    if (int e = FPX_GetSummaryInformation(im.h, &g)) return Status(e);
    if (!p->pBitmap) return 1;
    std::vector<uint8_t> value;
    if (!ThumbnailValue(p->pBitmap, &value)) return 1;
    g.bThumbnail = 1;
    // The length also counts the four-byte format field: 1000 bytes of data give 1004.
    g.Thumbnail.uLength = static_cast<uint32_t>(value.size() + 4);
    g.Thumbnail.uFormat = 0;
    // The group only borrows this pointer, so value must live until the set call returns.
    g.Thumbnail.pData = value.data();
    int e = FPX_SetSummaryInformation(im.h, &g);
    return e ? Status(e) : op.Finish();
}

extern "C" YX_EXPORT int fltDeletePage(FLTDELETEPAGEPARAMS *p) {
    if (!p) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    // DeletePage works from the path without an OpenedPage, so the session is held here until it
    // returns.
    Session s;
    if (!s.ok) return 0;
    return DeletePage(p->pszFile, p->nPage);
}
