// The save engine: preparing the bitmap, the save core, stamps, fax pages,
// tile saves and already-compressed data.
#include "kernel_bridge.h"
#include "export_guard.h"

#include <cstring>

namespace yx::file {
namespace {

// A format that is not listed gets a copy turned to TOP_LEFT in SaveCore before the plug-in sees
// it; BOTTOM_LEFT is passed through for either kind. The turn does not happen when the caller
// gives a save callback.
bool StoresPerspective(int f) {
    switch (f) {
    case FILE_TIF: case FILE_JTIF: case FILE_TIFLZW: case FILE_YORL1JTIF: case FILE_YORL2JTIF: case FILE_CCITT:
    case FILE_CCITT_GROUP3_1DIM: case FILE_CCITT_GROUP3_2DIM: case FILE_CCITT_GROUP4: case FILE_CALS:
    case FILE_TIF_CMYK: case FILE_TIFLZW_CMYK: case FILE_TIF_PACKBITS: case FILE_TIF_PACKBITS_CMYK:
    case FILE_TIF_YCC: case FILE_TIFLZW_YCC: case FILE_TIF_PACKBITS_YCC: case FILE_CALS2: case FILE_CALS3:
    case FILE_TIF_CMP: case FILE_TIF_JBIG: case FILE_TIF_DXF: case FILE_RAW:
        return true;
    default:
        return false;
    }
}

bool IsJpegKind(int f) {
    return f == FILE_JFIF || f == FILE_JTIF || (f >= FILE_YORL1JFIF && f <= FILE_YORL2JTIF);
}

// Tells whether the pixels must become gray before the save. Depth counts as well as format:
// FILE_JFIF is gray at 8 bits and stays colour at 24, while FILE_SGI turns gray at 8 bits but not
// at 16. SaveCore and Y_SaveFileTile pass the depth to be written, not the bitmap's.
bool NeedsGray(int f, int bits) {
    if (f == FILE_EPS || bits == 12) return true;
    const bool dicomGray = f == FILE_DICOM_GRAY || f == FILE_DICOM_RLE_GRAY || f == FILE_DICOM_JPEG_GRAY;
    if (bits == 8)
        return f == FILE_YORL || IsJpegKind(f) || (f >= FILE_FPX && f <= FILE_FPX_JPEG_QFACTOR) || dicomGray ||
               f == FILE_SGI || f == FILE_SGI_RLE || (f >= FILE_RAS_PDF_JPEG && f <= FILE_RAS_PDF_JPEG_411);
    if (bits == 16) return IsJpegKind(f) || dicomGray;
    return false;
}

// Bits of a palette-depth default: 1 for 1, 8 for 5-8, else 4.
int PaletteDefault(int b) { return b == 1 ? 1 : (b >= 5 ? 8 : 4); }

} // namespace

// Picks the depth for a request of 0 bits from the bitmap's depth and the format. The result may
// lie below the bitmap's depth, and the save then reduces colours: an 8-bit bitmap saved as
// FILE_CCITT gives 1, a 24-bit one saved as FILE_GIF gives 8.
int DefaultSaveBits(const struct_YORL_Bitmap &bmp, int f) {
    const int b = bmp.nBitsPerPixel;
    switch (f) {
    case FILE_PCX: case FILE_OS2: case FILE_PCT: case FILE_OS2_2: case FILE_PNG: case FILE_ANI:
        return b <= 8 ? PaletteDefault(b) : 24;
    case FILE_CMP: case FILE_JFIF: case FILE_JTIF: case FILE_YORL1JFIF: case FILE_YORL1JTIF: case FILE_YORL2JFIF:
    case FILE_YORL2JTIF: case FILE_CGM: case FILE_FPX: case FILE_FPX_SINGLE_COLOR: case FILE_FPX_JPEG:
    case FILE_FPX_JPEG_QFACTOR: case FILE_TIF_YCC: case FILE_TIFLZW_YCC: case FILE_TIF_PACKBITS_YCC: case FILE_EXIF:
    case FILE_EXIF_YCC: case FILE_EXIF_JPEG: case FILE_EXIF_JPEG_411: case FILE_PPM_ASCII: case FILE_PPM_BINARY:
    case FILE_KDC: case FILE_DRW: case FILE_PLT: case FILE_TIF_CMP:
        return 24;
    case FILE_GIF: return b < 8 ? b : 8;
    case FILE_EPS: case FILE_FLI: case FILE_PGM_ASCII: case FILE_PGM_BINARY: case FILE_CUT: case FILE_FLC: return 8;
    // Depths of 48 and 64 halve to 24 and 32; others above 8 stay, and the rest rise to 8.
    case FILE_TGA: case FILE_XPM: return (b == 48 || b == 64) ? b / 2 : (b > 8 ? b : 8);
    case FILE_BMP:
        // A 16-bit bitmap stays at 16 and 64 bits drop to 32, while 12 or 48 bits go to 24. Below
        // 9 bits, 3 becomes 4 and 5 becomes 8.
        if (b == 16) return 16;
        if (b == 32 || b == 64) return 32;
        return b > 8 ? 24 : PaletteDefault(b);
    case FILE_CCITT: case FILE_CCITT_GROUP3_1DIM: case FILE_CCITT_GROUP3_2DIM: case FILE_CCITT_GROUP4:
    case FILE_CALS: case FILE_MAC: case FILE_IMG: case FILE_MSP: case FILE_WIN_CUR: case FILE_AWD:
    case FILE_PBM_ASCII: case FILE_PBM_BINARY: case FILE_XBM: case 117: case 118: case 121: case 122: case 123:
    case FILE_CALS4: case FILE_CALS2: case FILE_CALS3:
        return 1;
    case FILE_WMF: case FILE_DICOM_COLOR: case FILE_EMF: case FILE_DICOM_RLE_COLOR: case FILE_DICOM_JPEG_COLOR:
        return b > 8 ? 24 : 8;
    case FILE_WPG: case FILE_WIN_ICO: return PaletteDefault(b);
    case FILE_RAS:
        if (b == 32 || b == 64) return 32;
        return b > 8 ? 24 : PaletteDefault(b);
    case FILE_PSD: return b == 1 ? 1 : (b > 8 ? 24 : 8);
    case FILE_BMP_RLE: return b > 4 ? 8 : 4;
    case FILE_TIF_CMYK: case FILE_TIFLZW_CMYK: case FILE_TIF_PACKBITS_CMYK: return b > 24 ? b : 24;
    // ORDER_GRAY gives 16 even from a 12-bit source; other orders give 8, at which NeedsGray makes
    // SaveCore convert the pixels to gray.
    case FILE_DICOM_GRAY: case FILE_DICOM_RLE_GRAY: case FILE_DICOM_JPEG_GRAY: return bmp.nOrder == ORDER_GRAY ? 16 : 8;
    case FILE_IFF_ILBM: case FILE_IFF_CAT: return b > 8 ? 24 : b;
    case FILE_CLP: case FILE_XWD11:
        if (b == 2 || b == 16) return b;
        if (b == 32 || b == 64) return 32;
        return b > 8 ? 24 : PaletteDefault(b);
    case FILE_XWD10: return b == 2 ? 2 : PaletteDefault(b);
    case FILE_RAS_PDF: return b == 1 || b == 2 || b == 4 || b == 8 ? b : 24;
    case FILE_RAS_PDF_G3_1D: case FILE_RAS_PDF_G3_2D: case FILE_RAS_PDF_G4: return 1;
    case FILE_RAS_PDF_JPEG: case FILE_RAS_PDF_JPEG_422: case FILE_RAS_PDF_JPEG_411: return 24;
    case FILE_SGI: case FILE_SGI_RLE:
        if (b < 13) return 8;
        return (b == 32 || b == 64) ? 32 : 24;
    default:
        // The fax and raw ICA families are matched by range after the switch, so a format named in
        // a case above does not get here. Anything unmatched keeps the bitmap's depth.
        if (f >= FILE_FAX_G3_1D && f <= FILE_ICA_G4) return 1;
        if (f >= FILE_RAWICA_G3_1D && f <= FILE_RAWICA_G4) return 1;
        return b;
    }
}

namespace {

// WinFax pages: 1728 pixels wide, 1 bit, 204 x 196 dpi, the image centred.
int MakeFaxPage(struct_YORL_Bitmap *pSrc, struct_YORL_Bitmap *pResult) {
    // The caller's status callback is switched off for the inner steps, so their progress does not
    // reach it. Restore puts it back on each return path, the early ones included.
    void *ud = nullptr;
    STATUSCALLBACK cb = Y_GetStatusCallBack(&ud);
    Y_SetStatusCallBack(nullptr, nullptr);
    struct Restore {
        STATUSCALLBACK cb;
        void *ud;
        ~Restore() { Y_SetStatusCallBack(cb, ud); }
    } restore{cb, ud};

    struct_YORL_Bitmap work{};
    int status = kb::CopyBitmap(&work, pSrc);
    if (status != YX_OK) return status;
    auto fail = [&](int st) {
        Y_FreeBitmap(&work);
        return st;
    };
    // A missing resolution counts as 150 dpi and must be filled in first, because both values are
    // divisors below.
    if (work.nXResolution == 0) work.nXResolution = 150;
    if (work.nYResolution == 0) work.nYResolution = 150;
    // The two perspectives kept here both store rows from left to right, as the row copy needs;
    // others are turned. BOTTOM_LEFT is then handled through y0.
    if (work.nViewPerspective != TOP_LEFT && work.nViewPerspective != BOTTOM_LEFT) {
        status = kb::ChangeBitmapViewPerspective(nullptr, &work, TOP_LEFT);
        if (status != YX_OK) return fail(status);
    }
    // An image of 1700 x 2200 at 200 dpi gives 1734 x 2156; the width is over 1728, so it shrinks
    // to 1728 x 2148. The 64-bit products keep large sizes from overflowing.
    int64_t w = static_cast<int64_t>(work.nWidth) * 204 / work.nXResolution;
    int64_t h = static_cast<int64_t>(work.nHeight) * 196 / work.nYResolution;
    if (w > 1728) {
        h = h * 1728 / w;
        w = 1728;
    }
    // Integer division can give 0, as for a single row at 300 dpi (196 / 300), so at least one
    // pixel is kept.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // The cap keeps the casts to int and the rounding to a page height within range.
    if (h > 0x7FFFFF) return fail(YX_ERR_PARAMETER);
    status = kb::SizeBitmap(&work, static_cast<int>(w), static_cast<int>(h), 0);
    if (status != YX_OK) return fail(status);
    if (work.nBitsPerPixel != 1) {
        status = kb::ColorResBitmap(&work, &work, 1, 0x1u | (1u << 16));
        if (status != YX_OK) return fail(status);
    }
    // Rounded up to a multiple of 128 rows: 2148 becomes 2176, which leaves 28 rows of background.
    const int pageH = static_cast<int>((h + 127) / 128 * 128);
    status = Y_InitBitmap(pResult, 1728, pageH, 1);
    if (status != YX_OK) return fail(status);
    status = Y_AllocateBitmap(pResult, ALLOC_MAPPED);
    if (status != YX_OK) return fail(status);
    RGBQUAD pal[2] = {};
    if (work.hPalette) Y_GetPaletteEntries(work.hPalette, 0, 2, pal);
    // Without a palette both sums are 0, so a 1 bit counts as white. With one, the brighter entry
    // decides, and a tie goes to 1.
    const bool oneIsWhite = pal[1].rgbRed + pal[1].rgbGreen + pal[1].rgbBlue >= pal[0].rgbRed + pal[0].rgbGreen +
                                                                                    pal[0].rgbBlue;
    if (work.hPalette) {
        HPALETTE dup = Y_DupPalette(work.hPalette);
        if (dup) {
            if (pResult->hPalette) DeleteObject(reinterpret_cast<HGDIOBJ>(pResult->hPalette));
            pResult->hPalette = dup;
        }
    }
    pResult->nViewPerspective = work.nViewPerspective;
    pResult->nXResolution = 204;
    pResult->nYResolution = 196;
    const uint32_t bpl = static_cast<uint32_t>(pResult->nBytesPerLine);
    auto *line = static_cast<uint8_t *>(Y_OsAllocInit(bpl, 1));
    auto *src = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(work.nBytesPerLine), 1));
    if (!line || !src) {
        Y_OsFree(line);
        Y_OsFree(src);
        Y_FreeBitmap(pResult);
        return fail(YX_ERR_NO_MEMORY);
    }
    const int x0 = (1728 - work.nWidth) / 2;
    // a bottom-left page keeps the image at its bottom
    const int y0 = work.nViewPerspective == BOTTOM_LEFT ? pageH - work.nHeight : 0;
    for (int r = 0; r < pageH && status == YX_OK; ++r) {
        std::memset(line, oneIsWhite ? 0xFF : 0x00, bpl);
        const int sr = r - y0;
        if (sr >= 0 && sr < work.nHeight) {
            Y_GetBitmapRow(&work, src, sr, static_cast<uint32_t>(work.nBytesPerLine));
            for (int x = 0; x < work.nWidth; ++x) {
                const int bit = (src[x / 8] >> (7 - x % 8)) & 1;
                // For an image 1000 pixels wide, x0 is 364, so pixel 0 lands in byte 45 under mask
                // 0x08. Bits are cleared as well as set because the line was filled with the
                // background first.
                const int dx = x0 + x;
                if (bit) line[dx / 8] |= static_cast<uint8_t>(0x80 >> (dx % 8));
                else line[dx / 8] &= static_cast<uint8_t>(~(0x80 >> (dx % 8)));
            }
        }
        if (Y_PutBitmapRow(pResult, line, r, bpl) < 0) status = YX_ERR_NO_MEMORY;
    }
    Y_OsFree(line);
    Y_OsFree(src);
    if (status != YX_OK) Y_FreeBitmap(pResult);
    return fail(status);
}

// The request fields every save fills the same way: file, bitmap, target,
// callbacks, options and the engine's row procedures.
void FillSaveParams(FLTSAVEPARAMS *params, const char *pszFile, struct_YORL_Bitmap *save, int bits, int format,
                    FILESAVECALLBACK pfnCallback, void *pUserData, const _SAVEFILEOPTION &options,
                    YorlFileThreadData *thread) {
    // Path, bitmap, comments and tags are pointed to, while the options are copied, so the former
    // must stay alive until CallFilter returns. Flags, quality factor, stamp and tile fields are
    // left to the caller.
    params->pszFile = pszFile;
    params->pBitmap = save;
    params->nBitsPerPixel = bits;
    params->nFormat = format;
    params->pfnSaveCallback = pfnCallback;
    params->pUserData = pUserData;
    std::memcpy(&params->SaveOptions, &options, sizeof(_SAVEFILEOPTION));
    params->pfnFileInfo = Y_FileInfo;
    params->pfnStartRows = SaveStartRows;
    params->pfnEndRows = SaveEndRows;
    params->pfnGetRows = SaveGetRows;
    params->pfnLoadInfo = LoadInfoThunk;
    params->pThreadData = &thread->Comments;
    params->pTags = thread->pTags;
}

} // namespace

// One save on its way from the entry points through SaveEntry to SaveCore; its pointers are
// borrowed. The entry points fill it by position, so a new field belongs at the end, with a
// default, or each initialiser has to change.
struct SaveRequest {
    const char *pszFile;
    struct_YORL_Bitmap *pBitmap;
    int nFormat;
    int nBits;
    int nQFactor;
    uint32_t uFlags;
    FILESAVECALLBACK pfnCallback;
    void *pUserData;
    // Null from the entry points; SaveWithStamp sets it in its own copy of the request.
    struct_YORL_Bitmap *pStamp;
    const _SAVEFILEOPTION *pOptions;
    // Shared by the pages of a list save and null otherwise. SaveCore writes the slot into it, and
    // the list releases its pFilterData at the end.
    YorlPageRecord *pPageRecord;
    bool bDirect = false; // a page of a list save, whose temporary file the list keeps
};

// Brings the bitmap to the depth, colours and perspective the format needs, then calls the
// plug-in. The results go into work or the banded view, not into the caller's bitmap.
int SaveCore(const SaveRequest &req) {
    if (!req.pszFile || !req.pBitmap) return YX_ERR_PARAMETER;
    ApplyFilterSettings();
    const _SAVEFILEOPTION &options = req.pOptions ? *req.pOptions : DefaultSaveOptions();
    struct_YORL_Bitmap *bmp = req.pBitmap;
    int format = req.nFormat;
    const int vp = bmp->nViewPerspective;
    const bool perspective = vp != TOP_LEFT && vp != BOTTOM_LEFT && !StoresPerspective(format);
    // Taken with the requested format, before FILE_CMP becomes FILE_YORL below: FILE_CMP defaults
    // to 24 bits, whereas FILE_YORL has no case of its own in DefaultSaveBits.
    int bits = req.nBits == 0 ? DefaultSaveBits(*bmp, format) : req.nBits;
    if (format == FILE_CMP) format = FILE_YORL;
    const bool fax = format == FILE_WFX_G3_1D || format == FILE_WFX_G4;
    // deep gray keeps its stored bits in DICOM, whose Bits Stored tells them
    const bool dicomDeep = (format == FILE_DICOM_GRAY || format == FILE_DICOM_RLE_GRAY || format == FILE_DICOM_JPEG_GRAY) &&
                           bits == 16 && bmp->nBitsPerPixel == 16 && bmp->nOrder == ORDER_GRAY;
    // For deep DICOM gray the depth already matches the bitmap's, so leaving out the gray step
    // means that its pixels are not converted.
    const bool gray = NeedsGray(format, bits) && !dicomDeep;

    struct_YORL_Bitmap work{};
    bool haveWork = false;
    // work holds something to free while haveWork is set, so this may be called more than once.
    auto freeWork = [&] {
        if (haveWork) Y_FreeBitmap(&work);
        haveWork = false;
    };
    BandedDepth *banded = nullptr;
    struct BandedEnd {
        // The struct holds a reference, so it sees the banding started further down and ends it on
        // whichever return is taken, after the plug-in has finished reading.
        BandedDepth *&b;
        ~BandedEnd() { EndBandedDepth(b); }
    } bandedEnd{banded};
    struct_YORL_Bitmap *save = bmp;
    // With a save callback no conversion takes place, whatever the format needs, and the bitmap is
    // not accessed round the plug-in call either.
    if (!req.pfnCallback &&
        (fax || gray || bits != bmp->nBitsPerPixel || (req.uFlags & SAVE_FIXED_PALETTE) || perspective)) {
        int status = YX_OK;
        struct_YORL_Bitmap *from = bmp;
        if (perspective) {
            status = kb::ChangeBitmapViewPerspective(&work, bmp, TOP_LEFT);
            if (status != YX_OK) return status;
            haveWork = true;
            from = &work;
        }
        if (fax) {
            struct_YORL_Bitmap page{};
            status = MakeFaxPage(from, &page);
            if (status != YX_OK) {
                freeWork();
                return status;
            }
            // The turned copy is released before the page's struct is copied over it. From then on
            // work owns the page's memory, and page itself must not be freed.
            freeWork();
            work = page;
            haveWork = true;
            bits = 1;
        } else if (gray) {
            if (!haveWork) {
                status = kb::CopyBitmap(&work, bmp);
                if (status != YX_OK) return status;
                haveWork = true;
            }
            status = kb::GrayScaleBitmap(&work, bits == 12 || bits == 16 ? bits : 8);
        } else if (bits != bmp->nBitsPerPixel || (req.uFlags & SAVE_FIXED_PALETTE)) {
            uint32_t crf;
            // Above 8 bits there is no palette to choose. Up to 8, 0x2 goes with
            // SAVE_OPTIMIZED_PALETTE and 0x1 with a fixed palette, which also wins if both flags
            // or neither are set.
            if (bits > 8) crf = 4;
            else crf = ((req.uFlags & SAVE_OPTIMIZED_PALETTE) && !(req.uFlags & SAVE_FIXED_PALETTE) ? 0x2u : 0x1u) |
                       (1u << 16);
            // Banding is tried for a bitmap that needs no other change; once a turned copy exists,
            // that copy is converted in place instead.
            if (!haveWork && CanBandDepth(*bmp, format, bits)) {
                status = StartBandedDepth(bmp, bits, &banded);
            } else if (!haveWork) {
                status = kb::ColorResBitmap(bmp, &work, bits, crf);
                if (status == YX_OK) haveWork = true;
            } else {
                status = kb::ColorResBitmap(&work, &work, bits, crf);
            }
        }
        if (status != YX_OK) {
            freeWork();
            return status;
        }
        if (haveWork) save = &work;
        if (banded) save = BandedView(banded);
    }
    // the rows are read from the source bitmap
    struct_YORL_Bitmap *access = banded ? BandedSource(banded) : save;

    YorlFileThreadData *thread = ThreadRecord();
    auto *params = static_cast<FLTSAVEPARAMS *>(Y_OsAllocInit(sizeof(FLTSAVEPARAMS), 1));
    if (!params) {
        freeWork();
        return YX_ERR_NO_MEMORY;
    }
    FillSaveParams(params, req.pszFile, save, bits, format, req.pfnCallback, req.pUserData, options, thread);
    params->uFlags = req.uFlags & 0xFFu;
    params->nQFactor = req.nQFactor;
    params->pStamp = req.pStamp;
    params->nSaveResCount = static_cast<int32_t>(thread->nSaveResCount);
    params->pSaveResList = thread->pSaveResList;
    params->pPageRecord = req.pPageRecord;

    int status;
    const int slot = format == FILE_EPS ? static_cast<int>(kEPS) : FilterSlotForFormat(format);
    if (slot == kNoSlot || RefusedUnderRedirection(slot)) {
        status = YX_ERR_NOT_AVAILABLE;
    } else {
        // Recorded before the plug-in runs, so a list save knows which slot to hold and to release
        // data through, even if the page fails.
        if (req.pPageRecord) req.pPageRecord->nSlot = slot;
        if (!req.pfnCallback) Y_AccessBitmap(access);
        status = CallFilter(slot, eSave, params);
        if (!req.pfnCallback) Y_ReleaseBitmap(access);
    }
    Y_OsFree(params);
    freeWork();
    return status;
}

namespace {

// A thumbnail stamp made from the bitmap for the formats that hold one.
int SaveWithStamp(const SaveRequest &req) {
    const _SAVEFILEOPTION &o = *req.pOptions;
    const int f = req.nFormat;
    int w = o.StampWidth, h = o.StampHeight, b = o.StampBits;
    bool stamp = true;
    bool grayStamp = false;
    if (f == FILE_CMP || f == FILE_JFIF || f == FILE_YORL || f == FILE_YORL1JFIF || f == FILE_YORL2JFIF ||
        f == FILE_TIF_CMP) {
        if (w < 1 || w > 255 || h < 1 || h > 255 || (b != 8 && b != 24)) return YX_ERR_STAMP_SIZE;
        // The stamp must stay under 65536 bytes: 160 x 120 at 24 bits comes to 57610 and fits, 255
        // x 255 at 8 bits comes to 65803 and does not.
        const int64_t size = b == 8 ? int64_t{w} * h + 778 : int64_t{w} * h * 3 + 10;
        if (size >= 65536) return YX_ERR_STAMP_SIZE;
        grayStamp = req.nBits == 8 || (req.nBits == 0 && kb::IsGrayScaleBitmap(req.pBitmap) != 0);
    } else if (f == FILE_FLI || f == FILE_FLC) {
        if (w == 0 || h == 0 || b != 8) return YX_ERR_STAMP_SIZE;
    } else if (f == FILE_EXIF || f == FILE_EXIF_YCC) {
        if (w == 0 || h == 0 || b != 24) return YX_ERR_STAMP_SIZE;
    } else if (f == FILE_EXIF_JPEG || f == FILE_EXIF_JPEG_411 || f == FILE_KDC) {
        w = 160;
        h = 120;
        b = 24;
    } else {
        stamp = false;
    }
    if (!stamp || w < 0 || h < 0) return SaveCore(req);

    void *ud = nullptr;
    STATUSCALLBACK cb = Y_GetStatusCallBack(&ud);
    // Making the stamp stays silent. The callback is put back before SaveCore runs, so the save
    // itself can report to it.
    Y_SetStatusCallBack(nullptr, nullptr);
    struct_YORL_Bitmap st{};
    int status = kb::CopyBitmap(&st, req.pBitmap);
    if (status == YX_OK) {
        if (grayStamp) status = kb::GrayScaleBitmap(&st, 8);
        else if (st.nBitsPerPixel != 24) status = kb::ColorResBitmap(&st, &st, 24, 4);
    }
    // Scaling runs on 24-bit or gray pixels, and the reduction to the stamp's depth comes after
    // it, so a palette is chosen for the scaled pixels.
    if (status == YX_OK) status = kb::SizeBitmap(&st, w, h, 2);
    if (status == YX_OK && st.nBitsPerPixel != b) {
        uint32_t crf = b > 8 ? 4u : (((o.Flags & SAVEFILEOPTION_FIXEDSTAMPPALETTE) ? 0x1u : 0x2u) | (1u << 16));
        status = kb::ColorResBitmap(&st, &st, b, crf);
    }
    if (status == YX_OK && st.nViewPerspective != TOP_LEFT)
        status = kb::ChangeBitmapViewPerspective(nullptr, &st, TOP_LEFT);
    Y_SetStatusCallBack(cb, ud);
    if (status != YX_OK) {
        Y_FreeBitmap(&st);
        return status;
    }
    const int lock = Y_LockBitmap(&st);
    SaveRequest withStamp = req;
    withStamp.pStamp = &st;
    status = SaveCore(withStamp);
    Y_UnlockBitmap(&st, lock);
    Y_FreeBitmap(&st);
    return status;
}

// A value not listed gives kNoSlot, which Y_StartSaveData reports as YX_ERR_NOT_AVAILABLE before
// it allocates its record.
int SaveDataSlot(int compression) {
    if ((compression >= 1 && compression <= 6) || compression == 32771 || compression == 32773 ||
        compression == 34661 || compression == 50001)
        return kTIF;
    if (compression == 50000) return kPCX;
    if (compression == 50005) return kGIF;
    if (compression == 50006) return kBMP;
    return kNoSlot;
}

} // namespace

int SaveEntry(const SaveRequest &req) {
    _SAVEFILEOPTION local;
    SaveRequest r = req;
    // Filled in here because the flag test below and SaveWithStamp both dereference pOptions. The
    // copy is local, so it lasts through the whole save.
    if (!r.pOptions) {
        local = DefaultSaveOptions();
        r.pOptions = &local;
    }
    SafeTarget target;
    // A page of a list skips this, since Y_SaveBitmapList has one target open round all its pages.
    // Otherwise End receives the save's status and gives the final result.
    if (!r.bDirect) target.Begin(r.pszFile);
    const int status = (r.pOptions->Flags & SAVEFILEOPTION_STAMP) ? SaveWithStamp(r) : SaveCore(r);
    return r.bDirect ? status : target.End(status);
}

} // namespace yx::file

using namespace yx::file;

YX_API int Y_SaveFile(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                      int nQFactor, uint32_t uFlags, FILESAVECALLBACK pfnCallback, void *pUserData,
                      _SAVEFILEOPTION *pSaveOptions) try {
    if (!pBitmap) return YX_ERR_BITMAP;
    SaveRequest req{pszFile, pBitmap, nFormat, nBitsPerPixel, nQFactor, uFlags, pfnCallback, pUserData,
                    nullptr, pSaveOptions, nullptr};
    return SaveEntry(req);
} YX_CATCH(-1)

YX_API int Y_SaveBitmap(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nFormat, int nBitsPerPixel,
                        int nQFactor, _SAVEFILEOPTION *pSaveOptions) try {
    if (!pBitmap) return YX_ERR_BITMAP;
    // The depth is settled here instead of in SaveCore because the palette flag depends on it: 24
    // bits down to 1 takes SAVE_FIXED_PALETTE, 24 down to 8 takes SAVE_OPTIMIZED_PALETTE.
    const int bits = nBitsPerPixel == 0 ? DefaultSaveBits(*pBitmap, nFormat) : nBitsPerPixel;
    uint32_t flags = (bits == 1 && pBitmap->nBitsPerPixel != 1) ? SAVE_FIXED_PALETTE : SAVE_OPTIMIZED_PALETTE;
    struct_YORL_Bitmap sized{};
    struct_YORL_Bitmap *bmp = pBitmap;
    // FILE_MAC is saved at exactly 576 x 720; another size is scaled in a copy, and the caller's
    // bitmap is left alone.
    if (nFormat == FILE_MAC && (pBitmap->nWidth != 576 || pBitmap->nHeight != 720)) {
        int status = kb::CopyBitmap(&sized, pBitmap);
        if (status == YX_OK) status = kb::SizeBitmap(&sized, 576, 720, 0);
        if (status != YX_OK) {
            Y_FreeBitmap(&sized);
            return status;
        }
        bmp = &sized;
    }
    SaveRequest req{pszFile, bmp, nFormat, bits, nQFactor, flags, nullptr, nullptr, nullptr, pSaveOptions, nullptr};
    int status = SaveEntry(req);
    if (bmp == &sized) Y_FreeBitmap(&sized);
    return status;
} YX_CATCH(-1)

YX_API int Y_SaveFileTile(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nCol, int nRow,
                          FILESAVECALLBACK pfnCallback, void *pUserData, _SAVEFILEOPTION *pSaveOptions) try {
    if (!pszFile || !pBitmap) return YX_ERR_PARAMETER;
    const _SAVEFILEOPTION &options = pSaveOptions ? *pSaveOptions : DefaultSaveOptions();
    _LOADFILEOPTION load = DefaultLoadOptions();
    load.PageNumber = options.PageNumber;
    struct_file_information info{};
    // The file must already exist: its own format and depth decide how the tile is converted, and
    // a format outside the FPX range is turned away.
    int status = Y_FileInfo(pszFile, &info, 0, &load);
    if (status != YX_OK) return status;
    const int format = info.Format;
    if (format < FILE_FPX || format > FILE_FPX_JPEG_QFACTOR) return YX_ERR_NOT_AVAILABLE;
    int bits = info.BitsPerPixel > 0 ? info.BitsPerPixel : DefaultSaveBits(*pBitmap, format);
    struct_YORL_Bitmap work{};
    struct_YORL_Bitmap *save = pBitmap;
    // A rotated bitmap is turned to TOP_LEFT first, then the gray or depth change is applied to
    // the copy, so the caller's bitmap is unaffected. A save callback skips all of it.
    if (!pfnCallback && (bits != pBitmap->nBitsPerPixel || (bits == 8 && NeedsGray(format, 8)) ||
                         (pBitmap->nViewPerspective != TOP_LEFT && pBitmap->nViewPerspective != BOTTOM_LEFT))) {
        if (pBitmap->nViewPerspective != TOP_LEFT && pBitmap->nViewPerspective != BOTTOM_LEFT)
            status = kb::ChangeBitmapViewPerspective(&work, pBitmap, TOP_LEFT);
        else
            status = kb::CopyBitmap(&work, pBitmap);
        if (status == YX_OK) {
            if (bits == 8 && NeedsGray(format, 8)) status = kb::GrayScaleBitmap(&work, 8);
            else if (bits != work.nBitsPerPixel) status = kb::ColorResBitmap(&work, &work, bits, bits > 8 ? 4 : 0x10001);
        }
        if (status != YX_OK) {
            Y_FreeBitmap(&work);
            return status;
        }
        save = &work;
    }
    auto *params = static_cast<FLTSAVEPARAMS *>(Y_OsAllocInit(sizeof(FLTSAVEPARAMS), 1));
    if (!params) {
        if (save == &work) Y_FreeBitmap(&work);
        return YX_ERR_NO_MEMORY;
    }
    YorlFileThreadData *thread = ThreadRecord();
    FillSaveParams(params, pszFile, save, bits, format, pfnCallback, pUserData, options, thread);
    params->uFlags = SAVE_APPEND_PAGE;
    params->nQFactor = 50;
    params->bTile = 1;
    params->nTileColumn = nCol;
    params->nTileRow = nRow;
    if (!pfnCallback) Y_AccessBitmap(save);
    status = CallFilter(kFPX, eSave, params);
    if (!pfnCallback) Y_ReleaseBitmap(save);
    Y_OsFree(params);
    if (save == &work) Y_FreeBitmap(&work);
    return status;
} YX_CATCH(-1)

YX_API int Y_StartSaveData(HSAVEDATA *phSaveData, const char *pszFile, int nCompression, int nWidth, int nHeight,
                           int nBitsPerPixel, int nOrder, int nViewPerspective, RGBQUAD *pPalette, int nColors,
                           int nXResolution, int nYResolution, int nStripRows, _SAVEFILEOPTION *pSaveOptions) try {
    if (!phSaveData) return YX_ERR_PARAMETER;
    *phSaveData = nullptr;
    const int slot = SaveDataSlot(nCompression);
    if (slot == kNoSlot) return YX_ERR_NOT_AVAILABLE;
    YorlFileThreadData *thread = ThreadRecord();
    auto *rec = static_cast<YorlSaveData *>(Y_OsAllocInit(sizeof(YorlSaveData), 1));
    if (!rec) return YX_ERR_NO_MEMORY;
    // Path and palette are kept as pointers, so the caller's memory must stay valid while the
    // plug-in reads them through this record; the options are copied.
    rec->pszFile = pszFile;
    rec->nCompression = nCompression;
    rec->nWidth = nWidth;
    rec->nHeight = nHeight;
    rec->nBitsPerPixel = nBitsPerPixel;
    rec->nOrder = nOrder;
    rec->nViewPerspective = nViewPerspective;
    rec->pPalette = pPalette;
    rec->nColors = nColors;
    rec->nStripRows = nStripRows;
    std::memcpy(&rec->SaveOptions, pSaveOptions ? pSaveOptions : &DefaultSaveOptions(), sizeof(_SAVEFILEOPTION));
    rec->pThreadData = &thread->Comments;
    rec->pTags = thread->pTags;
    rec->nSlot = slot;
    rec->nXResolution = nXResolution;
    rec->nYResolution = nYResolution;
    rec->hFile = -1;
    ApplyFilterSettings();
    int status = CallFilter(slot, eStartSaveData, rec);
    if (status != YX_OK) {
        Y_OsFree(rec);
        return status;
    }
    *phSaveData = rec;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_SaveData(HSAVEDATA hSaveData, const void *pData, uint32_t uSize) try {
    if (!hSaveData || hSaveData->nSlot < 0 || hSaveData->nSlot >= kSlotCount) return YX_ERR_PARAMETER;
    hSaveData->pData = pData;
    hSaveData->uDataSize = uSize;
    return CallFilter(hSaveData->nSlot, eSaveData, hSaveData);
} YX_CATCH(-1)

YX_API int Y_StopSaveData(HSAVEDATA hSaveData) try {
    if (!hSaveData) return YX_ERR_PARAMETER;
    int status = YX_ERR_PARAMETER;
    if (hSaveData->nSlot >= 0 && hSaveData->nSlot < kSlotCount)
        status = CallFilter(hSaveData->nSlot, eStopSaveData, hSaveData);
    // Freed whatever the plug-in answers, so the handle is dead after this call even when it
    // returns an error.
    Y_OsFree(hSaveData);
    return status;
} YX_CATCH(-1)

YX_API int Y_SaveBitmapList(const char *pszFile, HBITMAPLIST hList, int nFormat, int nBitsPerPixel, int nQFactor,
                            _SAVEFILEOPTION *pSaveOptions) try {
    uint32_t count = 0;
    int status = Y_GetBitmapListCount(hList, &count);
    if (status != YX_OK) return status;
    if (count == 0) return YX_ERR_BITMAP;
    // A copy, since the page flags and number change from item to item and the caller's options
    // must not.
    _SAVEFILEOPTION options = pSaveOptions ? *pSaveOptions : DefaultSaveOptions();
    YorlPageRecord record{nullptr, kNoSlot};
    bool held = false;
    // the pages go into one temporary file, which takes the name when all are in
    SafeTarget target;
    target.Begin(pszFile);
    for (uint32_t i = 0; i < count && status == YX_OK; ++i) {
        struct_YORL_Bitmap item;
        status = Y_GetBitmapListItem(hList, i, &item);
        if (status != YX_OK) break;
        // Replacing page 3 with three bitmaps replaces page 3, then inserts with PageNumber 4 and
        // 5. A PageNumber of -1 stays -1 for each insert, and without an insert the later items
        // use 2.
        if (i >= 1) {
            // later items are pages of the file the first one wrote
            if (options.Flags & SAVEFILEOPTION_REPLACEPAGE)
                options.Flags = (options.Flags & ~SAVEFILEOPTION_REPLACEPAGE) | SAVEFILEOPTION_INSERTPAGE;
            if (!(options.Flags & SAVEFILEOPTION_INSERTPAGE)) options.PageNumber = 2;
            else if (options.PageNumber != -1) ++options.PageNumber;
        }
        const int bits = nBitsPerPixel == 0 ? DefaultSaveBits(item, nFormat) : nBitsPerPixel;
        const uint32_t flags = (bits == 1 && item.nBitsPerPixel != 1) ? SAVE_FIXED_PALETTE : SAVE_OPTIMIZED_PALETTE;
        SaveRequest req{pszFile, &item, nFormat, bits, nQFactor, flags, nullptr, nullptr, nullptr, &options, &record,
                        true};
        status = SaveEntry(req);
        if (!held && record.nSlot != kNoSlot) {
            // the plug-in's per-file data must outlive the pages: keep it loaded
            HoldSlot(static_cast<int>(record.nSlot));
            held = true;
        }
    }
    // The per-file data is released through the slot's eFreeData entry when there is one. This has
    // to come before DropSlot, as that routine lies in the plug-in, which is held loaded until
    // then.
    if (record.pFilterData) {
        auto freeData = held ? reinterpret_cast<FLTFREEDATAPROC>(FilterEntry(static_cast<int>(record.nSlot), eFreeData))
                             : nullptr;
        if (freeData) freeData(record.pFilterData, 1);
        else Y_OsFree(record.pFilterData);
    }
    if (held) DropSlot(static_cast<int>(record.nSlot));
    return target.End(status);
} YX_CATCH(-1)
