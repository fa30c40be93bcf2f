// Page loading: reads the page's directory, prepares the palette and the
// bitmap's fields, maps an area request through the orientation and runs the
// row pipeline; also headerless raw data described by the caller.
#include "tif_load.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

namespace yx::tif {

namespace {

// Spreads the entries evenly from 0 to 255; adding half the divisor before dividing rounds to
// nearest. With 4 colors the values are 0, 85, 170 and 255. A single entry gets 0, which avoids a
// division by zero.
void GrayRamp(RGBQUAD *pal, int colors, bool invert) {
    for (int i = 0; i < colors; ++i) {
        int v = colors > 1 ? ((colors - 1) / 2 + 255 * i) / (colors - 1) : 0;
        if (invert) v ^= 255;
        pal[i] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v), 0};
    }
}

// Bitmaps deeper than 8 bits and empty palettes count as success and leave the bitmap untouched,
// so callers need no depth test of their own.
int SetPalette(struct_YORL_Bitmap *rb, const RGBQUAD *pal, int colors) {
    if (rb->nBitsPerPixel > 8 || colors <= 0) return YX_OK;
    return flt::SetBitmapPalette(rb, pal, std::min(colors, 256));
}

// Raw data that the caller described.
int LoadRaw(FLTLOADPARAMS *p, YFILE h) {
    struct_YORL_Bitmap *rb = p->pBitmap;
    const LOADINFOHEAD &li = p->RawInfo;
    if (rb->nBitsPerPixel <= 8) {
        RGBQUAD pal[256];
        const int colors = 1 << rb->nBitsPerPixel;
        // Without LOADINFO_WHITEONBLACK the ramp is inverted, so index 0 is white.
        GrayRamp(pal, colors, !(li.Flags & LOADINFO_WHITEONBLACK));
        const int st = SetPalette(rb, pal, colors);
        if (st != YX_OK) return st;
    }
    rb->nXResolution = li.XResolution;
    rb->nYResolution = li.YResolution;
    const uint32_t f = li.Flags;
    // If several flags are set, the first match in this order wins; with none set the data counts
    // as BOTTOM_LEFT.
    rb->nViewPerspective = (f & LOADINFO_TOPLEFT)         ? TOP_LEFT
                           : (f & LOADINFO_TOPLEFT90)     ? RIGHT_TOP
                           : (f & LOADINFO_TOPLEFT180)    ? BOTTOM_RIGHT
                           : (f & LOADINFO_TOPLEFT270)    ? LEFT_BOTTOM
                           : (f & LOADINFO_BOTTOMLEFT90)  ? LEFT_TOP
                           : (f & LOADINFO_BOTTOMLEFT180) ? TOP_RIGHT
                           : (f & LOADINFO_BOTTOMLEFT270) ? RIGHT_BOTTOM
                                                          : BOTTOM_LEFT;
    uint64_t rowBytes = flt::PackedRowBytes(static_cast<uint32_t>(rb->nWidth), static_cast<uint32_t>(rb->nBitsPerPixel));
    // Rounds the stored row up to a multiple of 4: 5 bytes become 8. The read below then takes the
    // padding along, so the next row starts in the right place.
    if (f & LOADINFO_PAD4) rowBytes = (rowBytes + 3) / 4 * 4;
    // The buffer covers the longer of the file's row and the bitmap's line, since the callback
    // gets a pointer without a length. Bytes past the file's row start out as zero.
    const size_t cap = std::max<size_t>(static_cast<size_t>(rowBytes), static_cast<size_t>(rb->nBytesPerLine)) + 4;
    std::vector<uint8_t> row(cap, 0);
    if (li.Offset < 0 || Y_RedirectedSeek(h, li.Offset, 0) != li.Offset) return YX_ERR_SEEK;
    for (int y = 0; y < rb->nHeight; ++y) {
        if (Y_RedirectedRead(h, row.data(), static_cast<uint32_t>(rowBytes)) != static_cast<int>(rowBytes))
            return YX_ERR_READ;
        // Raw rows come in a single pass, so each carries both pass flags; an image of one row
        // also gets both row flags.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == rb->nHeight - 1) flags |= READ_LAST_ROW;
        const int st = p->pfnReadCallback(p->pFileInfo, rb, row.data(), flags, y, 1, p->pUserData);
        if (st != YX_OK) return st;
    }
    return YX_OK;
}

// The requested area (in the orientation shown) as stored rows.
void AreaRows(const FLTLOADPARAMS *p, const TiffPageInfo &pg, int32_t &top, int32_t &bottom) {
    // Orientations 5 to 8 exchange rows and columns, so the shown width is the stored height. W
    // and H describe the shown page until a turn swaps them.
    const bool turned = pg.nOrientation >= 5;
    int64_t W = turned ? pg.nHeight : pg.nWidth, H = turned ? pg.nWidth : pg.nHeight;
    int64_t l = p->nTileLeft, t = p->nTileTop, r = l + p->nTileWidth, b = t + p->nTileHeight;
    // make_pair takes both new values from the old ones before either is assigned; assigning l
    // first would spoil r.
    auto mirrorX = [&] { std::tie(l, r) = std::make_pair(W - r, W - l); };
    auto mirrorY = [&] { std::tie(t, b) = std::make_pair(H - b, H - t); };
    auto turnMinus = [&] { // -90 degrees
        const int64_t nl = t, nt = W - r, nr = b, nb = W - l;
        l = nl, t = nt, r = nr, b = nb;
        std::swap(W, H);
    };
    auto turnPlus = [&] { // +90 degrees
        const int64_t nl = H - b, nt = l, nr = H - t, nb = r;
        l = nl, t = nt, r = nr, b = nb;
        std::swap(W, H);
    };
    switch (pg.nOrientation) {
    case 2: mirrorX(); break;
    case 3: mirrorX(); mirrorY(); break;
    case 4: mirrorY(); break;
    // The swap inside turnMinus matters here, because mirrorY must use the new H. With a stored
    // height of 50 and requested columns 10 to 15, the turn gives rows 35 to 40 and the mirror
    // gives 10 to 15.
    case 5: turnMinus(); mirrorY(); break;
    case 6: turnPlus(); break;
    case 7: turnPlus(); mirrorY(); break;
    case 8: turnMinus(); break;
    default: break;
    }
    // An area wholly outside the page ends with bottom equal to top, which LoadPage reports as
    // YX_ERR_TILE_RANGE.
    top = static_cast<int32_t>(std::clamp<int64_t>(t, 0, pg.nHeight));
    bottom = static_cast<int32_t>(std::clamp<int64_t>(b, top, pg.nHeight));
}

// Reads the directory, corrects the page record, checks it against the bitmap, sets the bitmap's
// fields and palette, and only then starts a decoder. Later steps rely on the corrected record, so
// the order matters.
int LoadPage(FLTLOADPARAMS *p, YFILE h) {
    struct_YORL_Bitmap *rb = p->pBitmap;
    TiffFileCursor c;
    c.hFile = h;
    const bool byIfd = (p->LoadOptions.Flags & LOADFILEOPTION_IFD) != 0;
    if (ReadHeader(c, byIfd ? p->LoadOptions.IFD : 0) != YX_OK) return YX_ERR_FORMAT;
    int page = p->LoadOptions.PageNumber < 1 ? 1 : p->LoadOptions.PageNumber;
    int64_t pos = 0;
    if (WalkToPage(c, page, pos) != YX_OK) return YX_ERR_FORMAT;

    TiffPageInfo pg;
    int st = ReadDirectory(c, pg, DirMode::kLoad);
    if (st == 0) return YX_ERR_FORMAT;
    if (st != YX_OK) return st;
    if (pg.offsets.empty() || pg.counts.empty()) return YX_ERR_FORMAT;
    // This must come before the bitmap test, because a drawing load may arrive with neither bitmap
    // nor callback.
    if (pg.nCompression == kDxf1 || pg.nCompression == kDxf2) return SiblingLoadDxf(p, h, pg);
    if (!rb || !p->pfnReadCallback) return YX_ERR_FORMAT; // a drawing is asked of a raster page
    if (pg.nPhotometric == kYCbCr && (pg.nSumBits != 24 || pg.nSamplesPerPixel != 3 || pg.nPlanar == 2))
        return -12;
    // With one sample per pixel, separate planes and interleaved samples have the same layout.
    if (pg.nPlanar == 2 && pg.nSampleSizes <= 1) pg.nPlanar = 1;
    const bool noMap = (pg.uFlags & kPageNoColorMap) != 0;
    // An 8-bit page without a colour map is treated as gray whatever its photometric value, and so
    // gets the gray ramp below. Separated 4-bit pages are left out because they get a palette of
    // their own.
    if (noMap && pg.nPhotometric > kBlackIsZero &&
        (pg.nBitsPerPixel == 8 || (pg.nBitsPerPixel == 4 && pg.nPhotometric != kSeparated)))
        pg.nPhotometric = kBlackIsZero;

    // the bitmap the engine sized from probing must be this page
    LoadJob job;
    // The job points at the local cursor and page record, so changes made to pg further down still
    // reach RunRows.
    job.p = p;
    job.c = &c;
    job.pg = &pg;
    job.rb = rb;
    // This is 8-bit gray plus 8 bits of alpha, 16 in sum, for which Probe reports 32 bits when the
    // context asks for a deep target. It is the one case where bitmap and page depth may differ.
    job.bDeep32 = rb->nBitsPerPixel == 32 && pg.nBitsPerPixel == 8 && pg.nExtraBits > 0 && pg.nSumBits == 16;
    job.bKeepSigned = (p->LoadOptions.Flags & 0x80) != 0;
    if (rb->nWidth != pg.nWidth || rb->nHeight != pg.nHeight ||
        (rb->nBitsPerPixel != pg.nBitsPerPixel && !job.bDeep32))
        return YX_ERR_FORMAT;

    // byte counts that reach into the next strip end where it starts
    int64_t total = 0;
    for (size_t i = 0; i < pg.counts.size(); ++i) {
        // With offsets 100 and 300, a count of 250 becomes 200. The last strip, and one whose
        // successor does not lie behind it, keep their counts.
        if (i + 1 < pg.offsets.size() && pg.offsets[i + 1] > pg.offsets[i] &&
            pg.offsets[i + 1] - pg.offsets[i] < pg.counts[i])
            pg.counts[i] = pg.offsets[i + 1] - pg.offsets[i];
        total += pg.counts[i];
    }
    pg.nTotalSize = total;

    const bool fax = pg.nCompression == kGroup3 || pg.nCompression == kGroup4;
    rb->nXResolution = pg.nXRes;
    rb->nYResolution = pg.nYRes;
    if (fax || pg.nCompression == kHuffman) {
        // The caller's resolution only fills in for a zero, separately for each axis.
        if (rb->nXResolution == 0) rb->nXResolution = p->LoadOptions.XResolution;
        if (rb->nYResolution == 0) rb->nYResolution = p->LoadOptions.YResolution;
    }
    rb->nViewPerspective = pg.nViewPerspective;
    rb->nOrder = job.bDeep32 ? ORDER_BGR : PageOrder(pg);
    if (pg.uFlags & kPageSigned) {
        rb->uFlags |= BITMAP_SIGNED;
        // Other signed depths get just the flag, without a value range or bit positions.
        if (pg.nSampleBits[0] == 16) {
            rb->nMinVal = 0;
            rb->nMaxVal = 32767;
            rb->nLowBit = rb->nDataLowBit = 0;
            rb->nHighBit = rb->nDataHighBit = 15;
        }
    }

    // palette
    int colors = 0;
    if (!noMap) {
        st = ReadColorMap(c, pg, job.palette);
        if (st != YX_OK) return st;
        colors = std::min(pg.nColorCount, 256);
    } else if (pg.nPhotometric > kBlackIsZero && pg.nCompression != kHuffman && !fax) {
        // The 16 palette entries already hold RGB colours, so the page stops counting as separated
        // before RunRows sees it. Other colour pages without a map leave colors at 0 and get no
        // palette.
        if (pg.nPhotometric == kSeparated && pg.nBitsPerPixel == 4) {
            pg.nPhotometric = kRgb;
            CmykPalette16(job.palette);
            colors = 16;
        }
    } else {
        // A 1-bit page gets 2 entries, white then black when white is zero.
        colors = pg.nBitsPerPixel >= 8 ? 256 : 1 << std::max(pg.nBitsPerPixel, 0);
        GrayRamp(job.palette, colors, pg.nPhotometric == kWhiteIsZero);
    }
    // The bitmap's depth decides here, so a page delivered as 32 bits keeps its ramp in
    // job.palette only.
    if (rb->nBitsPerPixel <= 8 && colors > 0) {
        st = SetPalette(rb, job.palette, colors);
        if (st != YX_OK) return st;
        rb->nColors = colors;
    }

    switch (pg.nCompression) {
    case kNone:
        // Only uncompressed pages narrow the rows; the other compressions reach RunRows with bArea
        // false.
        if (p->bTile && p->nTileWidth > 0 && p->nTileHeight > 0) {
            job.bArea = true;
            AreaRows(p, pg, job.nTop, job.nBottom);
            if (job.nBottom <= job.nTop) return YX_ERR_TILE_RANGE;
        }
        [[fallthrough]];
    case kHuffman: case kGroup3: case kGroup4: case kLzw: case kPackBits:
        return RunRows(job);
    case kJbig: return SiblingLoadJbig(p, h, pg);
    // JPEG compressions, which ChooseFormat declines too, end up here.
    default: return -15;
    }
}

} // namespace
} // namespace yx::tif

using namespace yx::tif;

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    // vector loads (a drawing of a DXF page) come without a bitmap
    const bool drawing = p && p->nSourceKind == 1 && p->pVector;
    if (!p || (!drawing && (!p->pBitmap || !p->pfnReadCallback))) return YX_ERR_PARAMETER;
    if (!p->pszFile || !*p->pszFile) return -8;
    YFILE h = Y_RedirectedOpen(p->pszFile, yx::flt::kOpenRead, Y_S_IREAD);
    if (h < 0) return YX_ERR_OPEN;
    yx::flt::FileCloser closer{h};
    try {
        // Raw data has no header to recognise it by, so the format in the caller's file
        // information selects this path.
        if (p->pFileInfo && p->pFileInfo->Format == FILE_RAW) return LoadRaw(p, h);
        return LoadPage(p, h);
    } catch (const std::bad_alloc &) {
        // Allocation failures become an error code here, so that bad_alloc does not leave through
        // the C interface.
        return YX_ERR_NO_MEMORY;
    }
}
