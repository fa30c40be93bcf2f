// Document handles, file conversion, buffer compression through the CMP
// plug-in, and thumbnails.
#include "kernel_bridge.h"
#include "export_guard.h"

#include <cstring>

namespace yx::file {
namespace {

// Picks the plug-in slot for a document format. The tests are ranges, so they rely on the format
// constants of each family being contiguous; a format outside them gives kNoSlot, which both
// document calls turn into an error.
int DocumentSlot(int f) {
    if (f >= FILE_RAS_PDF && f <= FILE_RAS_PDF_JPEG_411) return kPDF;
    if (f >= FILE_ASCII_SMART && f <= FILE_ASCII_STRIPPED) return kTXT;
    if (f >= FILE_HTML_20 && f <= FILE_HTML_NETSCAPE_20) return kHTM;
    if (f >= FILE_RTF && f <= FILE_RTF_WORD_60) return kRTF;
    if (f >= FILE_WORD_WINDOWS_2X && f <= FILE_WORD_OFFICE97) return kWRD;
    return kNoSlot;
}

// Used when the caller passes no options. The values are given by position, so they depend on the
// field order of THUMBOPTIONS.
constexpr THUMBOPTIONS kDefaultThumb = {80, 80, 0, 0, 1, 0, 0, 1, 0};

// Fits a loaded thumbnail into the box (and onto a box-sized background).
int SizeThumbnail(struct_YORL_Bitmap *pBitmap, const THUMBOPTIONS &o) {
    const int W = o.nWidth, H = o.nHeight;
    if (W == 0 || H == 0) return YX_OK;
    int tw = W, th = H;
    if (o.bMaintainAspect) {
        // Tries the full box height first and falls back to the full width if that is too wide. In
        // an 80 by 80 box, a 400 by 200 image gives 160, too wide, so it becomes 80 by 40; a 200
        // by 400 image gives 40 by 80 at once.
        tw = MulDiv(H, pBitmap->nWidth, pBitmap->nHeight);
        if (tw > W) {
            tw = W;
            th = MulDiv(W, pBitmap->nHeight, pBitmap->nWidth);
        }
    }
    int status = kb::SizeBitmap(pBitmap, tw, th, o.bResample ? RESIZE_FAVORBLACK_OR_RESAMPLE : RESIZE_NORMAL);
    if (status != YX_OK) return status;
    // Without kept proportions the image already fills the box, so a background is needed only
    // when both options are set.
    if (!(o.bForceSize && o.bMaintainAspect)) return YX_OK;

    const int formerBits = pBitmap->nBitsPerPixel;
    // Combining works at 1 or 24 bits here; other depths go up to 24 and are brought back at the
    // end.
    const bool converted = formerBits != 1 && formerBits != 24;
    if (converted) {
        status = kb::ColorResBitmap(pBitmap, pBitmap, 24, CRP_BYTEORDERBGR);
        if (status != YX_OK) return status;
    }
    struct_YORL_Bitmap box;
    Y_InitBitmap(&box, 0, 0, 0);
    const int boxBits = pBitmap->nBitsPerPixel == 1 ? 1 : 24;
    RGBQUAD twoColours[2] = {};
    // A 1-bit box takes over the image's own two colours, so the copied bits keep their meaning.
    if (boxBits == 1) Y_GetBitmapColors(pBitmap, 0, 2, twoColours);
    status = Y_CreateBitmap(&box, ALLOC_MAPPED, W, H, boxBits, ORDER_BGR, boxBits == 1 ? twoColours : nullptr,
                            pBitmap->nViewPerspective, nullptr, 0);
    if (status != YX_OK) return status;
    // Frees the box alone. The caller's bitmap stays its own on failure, though it may already be
    // resized or at 24 bits.
    auto fail = [&](int st) {
        Y_FreeBitmap(&box);
        return st;
    };
    status = Y_FillBitmap(&box, o.crBackColor);
    if (status != YX_OK) return fail(status);
    // Centres the image: 80 by 40 in an 80 by 80 box lands at 0, 20. The destination is filled
    // beforehand, so the margins show the background colour.
    status = Y_CombineBitmap(&box, (W - pBitmap->nWidth) / 2, (H - pBitmap->nHeight) / 2, pBitmap->nWidth,
                             pBitmap->nHeight, pBitmap, 0, 0, CB_OP_ADD | CB_DST_0);
    if (status != YX_OK) return fail(status);
    if (converted) {
        status = Y_ColorResBitmap(&box, &box, formerBits, o.uCRFlags, nullptr, nullptr, 0, nullptr, nullptr);
        if (status != YX_OK) return fail(status);
    }
    // The old data must go before the handle is overwritten, or nothing would point to it any
    // more. The box is not freed afterwards, since its data now belongs to pBitmap.
    Y_FreeBitmap(pBitmap);
    Y_CopyBitmapHandle(pBitmap, &box); // the thumbnail takes over the box's data
    return YX_OK;
}

} // namespace
} // namespace yx::file

using namespace yx::file;

// ---- documents ---------------------------------------------------------------------

YX_API int Y_DocLoadFile(const char *pszFile, void *pDocument, _LOADFILEOPTION *pLoadOptions) try {
    // Probes the file first, then passes the document to the plug-in that the detected format
    // selects. The probe holds pointers to locals of this call, so neither it nor the context may
    // be kept beyond it.
    if (!pszFile) return YX_ERR_PARAMETER;
    ThreadRecord();
    const _LOADFILEOPTION lo = pLoadOptions ? *pLoadOptions : DefaultLoadOptions();
    struct_file_information info{};
    FLTLOADCONTEXT ctx{};
    ProbeRequest probe;
    probe.pszFile = pszFile;
    probe.pInfo = &info;
    probe.pContext = &ctx;
    probe.pDocument = pDocument;
    probe.pOptions = &lo;
    int status = ProbeFile(probe);
    if (status == YX_OK) {
        FLTLOADPARAMS params{};
        // The probe may have settled on another path for the file; the plug-in must open that same
        // one.
        params.pszFile = probe.pszResolved ? probe.pszResolved : pszFile;
        params.LoadOptions = lo;
        params.pfnFileInfo = Y_FileInfo;
        params.pfnLoadInfo = LoadInfoThunk;
        params.nSourceKind = 2;
        params.pDocument = pDocument;
        const int slot = DocumentSlot(info.Format);
        status = slot == kNoSlot ? YX_ERR_FORMAT : CallFilter(slot, eLoad, &params);
    }
    // Runs after a failed probe or load as well, since the context may have been filled before the
    // failure.
    ReleaseContextData(&ctx);
    ClearContextPlugin(&ctx);
    return status;
} YX_CATCH(-1)

YX_API int Y_DocSaveFile(const char *pszFile, void *pDocument, int nFormat, _SAVEFILEOPTION *pSaveOptions) try {
    // Unlike loading, the format comes from the caller, so the slot is checked before anything is
    // allocated. The request borrows the thread's comments and resource list; freeing it leaves
    // those with the thread.
    YorlFileThreadData *t = ThreadRecord();
    ApplyFilterSettings();
    const int slot = DocumentSlot(nFormat);
    if (slot == kNoSlot || RefusedUnderRedirection(slot)) return YX_ERR_NOT_AVAILABLE;
    auto *params = static_cast<FLTSAVEPARAMS *>(Y_OsAllocInit(sizeof(FLTSAVEPARAMS), 1));
    if (!params) return YX_ERR_NO_MEMORY;
    params->pszFile = pszFile;
    params->nFormat = nFormat;
    std::memcpy(static_cast<void *>(&params->SaveOptions), pSaveOptions ? pSaveOptions : &DefaultSaveOptions(),
                sizeof(_SAVEFILEOPTION));
    params->pThreadData = &t->Comments;
    params->nSaveResCount = static_cast<int32_t>(t->nSaveResCount);
    params->pSaveResList = t->pSaveResList;
    params->nSourceKind = 2;
    params->pDocument = pDocument;
    const int status = CallFilter(slot, eSave, params);
    Y_OsFree(params);
    return status;
} YX_CATCH(-1)

// ---- conversion ----------------------------------------------------------------------

YX_API int Y_FileConvert(const char *pszSource, const char *pszTarget, int nFormat, int nWidth, int nHeight,
                         int nBitsPerPixel, int nQFactor, _LOADFILEOPTION *pLoadOptions,
                         _SAVEFILEOPTION *pSaveOptions, void *) try {
    // Loads, optionally resizes, then saves, each step running only if the one before it worked.
    // The bitmap is initialised before the load so that it can be freed on every outcome.
    auto *bmp = static_cast<struct_YORL_Bitmap *>(Y_OsAllocInit(sizeof(struct_YORL_Bitmap), 1));
    if (!bmp) return YX_ERR_NO_MEMORY;
    Y_InitBitmap(bmp, 0, 0, 0);
    int status = Y_LoadBitmap(pszSource, bmp, 0, ORDER_BGR, pLoadOptions, nullptr);
    // A zero in either dimension keeps the loaded size: asking for 320 by 0 leaves a 640 by 480
    // image as it is.
    if (status == YX_OK && nWidth && nHeight && (nWidth != bmp->nWidth || nHeight != bmp->nHeight))
        status = kb::SizeBitmap(bmp, nWidth, nHeight, RESIZE_NORMAL);
    if (status == YX_OK) status = Y_SaveBitmap(pszTarget, bmp, nFormat, nBitsPerPixel, nQFactor, pSaveOptions);
    Y_FreeBitmap(bmp);
    Y_OsFree(bmp);
    return status;
} YX_CATCH(-1)

// ---- buffer compression through the CMP plug-in -----------------------------------------

YX_API int Y_StartCompressBuffer(struct_YORL_Bitmap *pBitmap, COMPBUFFCALLBACK pfnCallback, uint32_t uInputBytes,
                                 uint32_t uOutputBytes, void *pOutputBuffer, int nOutputKind, int nQFactor,
                                 void *pUserData, _SAVEFILEOPTION *pSaveOptions) try {
    // Opens a compression session that Y_CompressBuffer feeds and Y_EndCompressBuffer closes. The
    // request block is freed on return, while the output buffer and user data remain the caller's.
    YorlFileThreadData *t = ThreadRecord();
    auto *req = static_cast<FLTSTARTCOMPRESSPARAMS *>(Y_OsAllocInit(sizeof(FLTSTARTCOMPRESSPARAMS), 1));
    if (!req) return YX_ERR_NO_MEMORY;
    req->pBitmap = pBitmap;
    req->pfnCallback = pfnCallback;
    req->uInputBytes = uInputBytes;
    req->uOutputBytes = uOutputBytes;
    req->pOutputBuffer = pOutputBuffer;
    req->nOutputKind = nOutputKind;
    req->nQFactor = nQFactor;
    req->pUserData = pUserData;
    std::memcpy(static_cast<void *>(&req->SaveOptions), pSaveOptions ? pSaveOptions : &DefaultSaveOptions(),
                sizeof(_SAVEFILEOPTION));
    req->pThreadData = &t->Comments;
    req->pTags = t->pTags;
    ApplyFilterSettings();
    const int status = CallFilter(kCMP, eStartCompressBuffer, req);
    Y_OsFree(req);
    // the codec keeps its state until the end: keep it loaded as long
    if (status == YX_OK && !t->bCompressing) {
        HoldSlot(kCMP);
        t->bCompressing = 1;
    }
    return status;
} YX_CATCH(-1)

YX_API int Y_CompressBuffer(void *pInputBuffer) try {
    // Carries nothing but the input pointer; sizes and output were given at the start, so a
    // successful Y_StartCompressBuffer must come first.
    FLTCOMPRESSPARAMS req{};
    req.pInputBuffer = pInputBuffer;
    return CallFilter(kCMP, eCompressBuffer, &req);
} YX_CATCH(-1)

YX_API int Y_EndCompressBuffer(void) try {
    YorlFileThreadData *t = ThreadRecord();
    FLTCOMPRESSPARAMS unused{};
    const int status = CallFilter(kCMP, eEndCompressBuffer, &unused);
    // The hold is dropped even if the plug-in reports an error, but only if this thread took one,
    // so an unpaired end cannot release a hold it never had. The drop follows the call, as the
    // codec must stay loaded while it finishes.
    if (t->bCompressing) {
        t->bCompressing = 0;
        DropSlot(kCMP);
    }
    return status;
} YX_CATCH(-1)

// ---- thumbnails --------------------------------------------------------------------------

YX_API int Y_CreateThumbnailFromFile(const char *pszFile, struct_YORL_Bitmap *pBitmap, THUMBOPTIONS *pOptions,
                                     FILEREADCALLBACK pfnCallback, void *pUserData, _LOADFILEOPTION *pLoadOptions,
                                     struct_file_information *pFileInfo) try {
    // Gives either the file's embedded stamp or a reduced load of the image, fitted to the box by
    // SizeThumbnail. The load path changes resolution settings in the thread's record for the time
    // of the load.
    if (!pBitmap) return YX_ERR_BITMAP;
    if (!pszFile) return YX_ERR_PARAMETER;
    const THUMBOPTIONS o = pOptions ? *pOptions : kDefaultThumb;
    _LOADFILEOPTION defaults;
    Y_GetDefaultLoadFileOption(&defaults);
    _LOADFILEOPTION *lo = pLoadOptions ? pLoadOptions : &defaults;
    struct_file_information localInfo{};
    struct_file_information *info = pFileInfo ? pFileInfo : &localInfo;

    if (o.bLoadStamp) {
        int status = Y_ReadFileStamp(pszFile, pBitmap, &defaults);
        if (status != YX_OK) return status;
        // A stamp read can succeed without leaving any image data; then there is nothing to size
        // and the status is returned as it is.
        return (pBitmap->uFlags & BITMAP_ALLOCATED) ? SizeThumbnail(pBitmap, o) : status;
    }
    int status = Y_FileInfo(pszFile, info, FILEINFO_TOTALPAGES, lo);
    if (status != YX_OK) return status;

    YorlFileThreadData *t = ThreadRecord();
    // Saved before the calls below can change them, so that later loads on this thread do not
    // inherit the thumbnail's size.
    const int savedWmf = t->nWMFResolution;
    const int savedPcd = t->nPCDResolution;
    const int savedResW = t->nLoadResWidth, savedResH = t->nLoadResHeight;
    // Metafiles are rendered at a chosen resolution, so it is scaled to make the result about as
    // wide as the box. At 96 with a reported width of 640 and a box of 80, 80 * 96 / 640 gives 12.
    // The product is taken in 64 bits and the result kept between 1 and INT32_MAX.
    if ((info->Format == FILE_WMF || info->Format == FILE_EMF) && o.nWidth && o.nHeight) {
        // A separate record keeps this second query from overwriting the information the caller
        // gets back.
        struct_file_information again{};
        if (Y_FileInfo(pszFile, &again, FILEINFO_TOTALPAGES, &defaults) == YX_OK && again.Width > 0) {
            const int64_t r = static_cast<int64_t>(o.nWidth) * savedWmf / again.Width;
            t->nWMFResolution = r < 1 ? 1 : (r > INT32_MAX ? INT32_MAX : static_cast<int>(r));
        } else {
            t->nWMFResolution = savedWmf;
        }
    }
    Y_SetLoadResolution(FILE_PCD, o.nWidth, o.nHeight);
    Y_SetLoadResolution(FILE_FPX, o.nWidth, o.nHeight);
    status = Y_LoadFile(pszFile, pBitmap, o.nBits, ORDER_BGR, LOAD_ALLOCATE | LOAD_STORE | LOAD_COMPRESSED_1BIT,
                        pfnCallback, pUserData, lo, info);
    if (status == YX_OK) status = SizeThumbnail(pBitmap, o);
    // Restored after failed loads too, and only after sizing, when the thread's settings are no
    // longer needed.
    t->nWMFResolution = savedWmf;
    t->nPCDResolution = savedPcd;
    t->nLoadResWidth = savedResW;
    t->nLoadResHeight = savedResH;
    return status;
} YX_CATCH(-1)
