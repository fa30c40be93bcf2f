// Probing: what one page of a TIFF file holds, for the file format engine.
#include "tif_internal.h"
#include "tif_load.h"

#ifdef YX_TIF_FAX
#include "fax_codec.h"
#endif

#include <algorithm>
#include <cstring>
#include <new>

namespace yx::tif {
namespace {

void SetText(char *dst, const char *src) {
    std::memset(dst, 0, 20);
    std::strncpy(dst, src, 19);
}

struct Choice {
    int nFormat;
    const char *pszText; // null: the engine's "None" stays
    bool bFax;
};

// Format by compression and photometric interpretation; nFormat 0 declines.
Choice ChooseFormat(const TiffFileCursor &c, const TiffPageInfo &pg) {
    if (c.uMagic == 12622)
        return {FILE_CALS3, pg.nCompression == kGroup4 ? "CCITT Group 4 Fax" : nullptr, pg.nCompression == kGroup4};
    const bool cmyk = pg.nPhotometric == kSeparated, ycc = pg.nPhotometric == kYCbCr;
    switch (pg.nCompression) {
    case kNone: {
        int f = cmyk ? FILE_TIF_CMYK : ycc ? FILE_TIF_YCC : FILE_TIF;
        if (pg.uFlags & kPageExif) f = f == FILE_TIF ? FILE_EXIF : f == FILE_TIF_YCC ? FILE_EXIF_YCC : f;
        return {f, nullptr, false};
    }
    case kHuffman: return {FILE_CCITT, "CCITT", false};
    case kGroup3:
        return {(pg.nGroup3Options & 1) ? FILE_CCITT_GROUP3_2DIM : FILE_CCITT_GROUP3_1DIM, "CCITT Group 3 Fax", true};
    case kGroup4: return {FILE_CCITT_GROUP4, "CCITT Group 4 Fax", true};
    case kLzw: return {cmyk ? FILE_TIFLZW_CMYK : ycc ? FILE_TIFLZW_YCC : FILE_TIFLZW, "LZW", false};
    case kPackBits:
        return {cmyk ? FILE_TIF_PACKBITS_CMYK : ycc ? FILE_TIF_PACKBITS_YCC : FILE_TIF_PACKBITS, "Run Length", false};
    case kJbig: return {FILE_TIF_JBIG, "JBIG", false};
    case kOldJpeg: case kJpeg: case kCmpPrivate: return {0, nullptr, false};
    default: return {FILE_TIF_UNKNOWN, "Unknown", false};
    }
}

// Fax pages wider than the fax codec codes are refused (-11). When a load
// asks, what the engine would size from a plain page must be backed by the
// file: strips or tiles whose bytes lie past its end cannot fill the image
// (-7). Both before anything is allocated.
int CheckPageData(TiffFileCursor &c, const TiffPageInfo &pg, bool bLoading) {
    const bool fax = pg.nCompression == kHuffman || pg.nCompression == kGroup3 || pg.nCompression == kGroup4;
    TiffPageInfo full;
    auto readFull = [&] {
        full.nPhotometric = pg.nPhotometric;
        full.nFillOrder = pg.nFillOrder;
        return ReadDirectory(c, full, DirMode::kLoad) == YX_OK; // else the load says what is wrong
    };
#ifdef YX_TIF_FAX
    // wider pages are stored in tiles, each within the limit
    if (fax && pg.nWidth > static_cast<int64_t>(fax::kMaxWidth) && readFull()) {
        const int64_t across = full.nTileWidth > 0 ? full.nTileWidth : full.nWidth;
        if (across > static_cast<int64_t>(fax::kMaxWidth)) return YX_ERR_RANGE;
    }
#else
    (void)fax;
#endif
    // (subsampled YCbCr holds fewer bytes than its pixels: not measured here)
    if (!bLoading || pg.nCompression != kNone || c.uMagic == 12622 || pg.nPhotometric == kYCbCr) return YX_OK;
    if (!readFull()) return YX_OK;
    const size_t n = std::min(full.offsets.size(), full.counts.size());
    if (n == 0) return YX_OK;
    uint64_t there = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t off = full.offsets[i];
        if (off == 0 || off >= c.uFileSize) continue;
        there += std::min<uint64_t>(full.counts[i], c.uFileSize - off);
    }
    const uint64_t need = flt::PackedRowBytes(static_cast<uint32_t>(full.nWidth),
                                              static_cast<uint32_t>(std::max(full.nSumBits, 1))) *
                          static_cast<uint32_t>(full.nHeight);
    return there < need ? YX_ERR_READ : YX_OK;
}

int Probe(FLTINFOPARAMS *p) {
    TiffFileCursor c;
    c.hFile = p->hFile;
    const bool byIfd = (p->LoadOptions.Flags & LOADFILEOPTION_IFD) != 0;
    int status = ReadHeader(c, byIfd ? p->LoadOptions.IFD : 0);
    if (status != YX_OK) return status;
    int page = p->LoadOptions.PageNumber < 1 ? 1 : p->LoadOptions.PageNumber;
    const int wanted = page;
    int64_t pos = 0;
    status = WalkToPage(c, page, pos);
    // a chain that loops is refused; a failed read or seek describes the page reached
    if (status == YX_ERR_FORMAT) return status;
    if (status != YX_OK) Y_RedirectedSeek(c.hFile, static_cast<int32_t>(pos), 0);

    TiffPageInfo pg;
    status = ReadDirectory(c, pg, DirMode::kProbe);
    if (status != YX_OK) return status;
    if (pg.nCompression == kDxf1 || pg.nCompression == kDxf2) return SiblingInfo(p, c, pg);
    const Choice ch = ChooseFormat(c, pg);
    if (ch.nFormat == 0) return 0;
    if (pg.nWidth <= 0 || pg.nHeight <= 0 || pg.nBitsPerPixel <= 0) return 0;
    status = CheckPageData(c, pg, p->pLoadParams != nullptr);
    if (status != YX_OK) return status;

    struct_file_information *fi = p->pFileInfo;
    fi->Format = ch.nFormat;
    if (ch.pszText) SetText(fi->Compression, ch.pszText);
    if (ch.bFax) fi->Flags |= FILEINFO_COMPRESSED_ROWS;
    fi->Width = pg.nWidth;
    fi->Height = pg.nHeight;
    int bits = pg.nBitsPerPixel;
    const FLTLOADCONTEXT *ctx = p->pLoadContext;
    if (pg.nExtraBits > 0) {
        fi->Flags |= FILEINFO_EXTRA_CHANNEL;
        if (ctx && (ctx->uContextFlags & LOADCONTEXT_DEEP_TARGET) && bits == 8) bits = 32;
    }
    fi->BitsPerPixel = bits;
    fi->ViewPerspective = pg.nViewPerspective;
    fi->Order = PageOrder(pg);
    fi->SizeMem = static_cast<int32_t>(std::min<uint64_t>(
        flt::PaddedRowBytes(static_cast<uint32_t>(pg.nWidth), static_cast<uint32_t>(bits)) *
            static_cast<uint32_t>(pg.nHeight),
        0x7FFFFFFF));
    fi->XResolution = pg.nXRes;
    fi->YResolution = pg.nYRes;
    if ((pg.uFlags & kPageNoColorMap) && pg.nBitsPerPixel == 8) fi->Flags |= 0x80;
    fi->Flags |= 0x8000;
    fi->IFD = c.uIfd;
    fi->PageNumber = page;
    fi->TotalPages = page;
    if (ctx && (ctx->uContextFlags & LOADCONTEXT_COUNT_PAGES) && wanted <= page)
        fi->TotalPages = page - 1 + CountPages(c);
    return YX_OK;
}

} // namespace

int PageOrder(const TiffPageInfo &pg) {
    if (pg.nBitsPerPixel > 8 && pg.nSamplesPerPixel - pg.nExtraSamples <= 1 &&
        (pg.nPhotometric == kWhiteIsZero || pg.nPhotometric == kBlackIsZero))
        return ORDER_GRAY;
    return pg.nBitsPerPixel > 16 ? ORDER_RGB : ORDER_BGR;
}

} // namespace yx::tif

using namespace yx::tif;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    try {
        return Probe(p);
    } catch (const std::bad_alloc &) {
        return YX_ERR_NO_MEMORY;
    }
}
