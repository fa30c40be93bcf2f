// The load engine: page loop, load core, and the exported load calls.
#include "kernel_bridge.h"
#include "load_state.h"
#include "export_guard.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace yx::file {
namespace {

// Loads one page, a tile of it or a run of pages into a caller's bitmap. The exported calls pack
// their arguments into a LoadRequest for LoadPages, which runs LoadCore page by page with one
// shared plug-in context. LoadCore probes the file, settles size, depth and order, prepares the
// target and a LoadState, then lets the plug-in push rows into RowSink, or into
// PerspectiveCollector for a later replay. The LoadState travels as user data and ties these steps
// together. Y_LoadBitmapList takes the same path and moves finished pages into a list from its
// callback.
bool IsLoadDepth(int b) {
    return (b >= 1 && b <= 8) || b == 12 || b == 16 || b == 24 || b == 32 || b == 48 || b == 64;
}

// A rectangle in displayed (top-left) coordinates as rows and columns of the
// stored image of perspective vp (stored size sw x sh).
void DisplayToStored(int vp, int sw, int sh, int x, int y, int w, int h, int &sx, int &sy, int &swr, int &shr) {
    // Y_RectToBitmap takes its geometry from a bitmap record, so a throwaway record with size and
    // perspective is enough. Right and bottom edges are exclusive: x 10 with w 20 goes in as 10 to
    // 30, and subtracting the edges afterwards gives the stored width and height.
    struct_YORL_Bitmap layout{};
    layout.nWidth = sw;
    layout.nHeight = sh;
    layout.nViewPerspective = vp;
    RECT rc{x, y, x + w, y + h};
    Y_RectToBitmap(&layout, TOP_LEFT, &rc);
    sx = rc.left;
    sy = rc.top;
    swr = rc.right - rc.left;
    shr = rc.bottom - rc.top;
}

void FreeRecord(struct_YORL_Bitmap &b) {
    // A record without BITMAP_ALLOCATED can still hold a pLUT, which is freed by hand and cleared
    // so that Y_FreeBitmap does not meet a stale pointer. With the flag set, it is left to
    // Y_FreeBitmap.
    if (b.pLUT && !(b.uFlags & BITMAP_ALLOCATED)) {
        Y_OsFree(b.pLUT);
        b.pLUT = nullptr;
    }
    Y_FreeBitmap(&b);
}

// Frees the row buffers on whatever path LoadCore returns. It must be declared after the guard
// that frees the LoadState: destructors run in reverse order, and this one still reads its
// pointers from that state.
struct Buffers {
    LoadState *s = nullptr;
    ~Buffers() {
        if (!s) return;
        Y_OsFree(s->pConvertBuffer);
        Y_OsFree(s->pExpandBuffer);
        Y_OsFree(s->pScratchRow);
    }
};

// Per-file data that a plug-in left in a context goes back to it.
void EndContext(FLTLOADCONTEXT &ctx) {
    ReleaseContextData(&ctx);
    ClearContextPlugin(&ctx);
}

constexpr uint64_t kDefaultPixelLimit = uint64_t{1} << 30;

// Bytes of plain rows of a w x h image of b bits.
uint64_t PlainBytes(int w, int h, int b) {
    return RowBytes(static_cast<uint32_t>(std::max(w, 0)), static_cast<uint32_t>(std::max(b, 0))) *
           static_cast<uint32_t>(std::max(h, 0));
}

int CallLoad(int slot, FLTLOADPARAMS &params) {
    // Once acquired, the filter is released even when it has no load entry. The caller gets what
    // ReleaseFilter returns, so the status has to pass through it.
    if (!AcquireFilter(slot)) return YX_ERR_NOT_AVAILABLE;
    auto fn = reinterpret_cast<FLTLOADPROC>(FilterEntry(slot, eLoad));
    int status = fn ? fn(&params) : YX_ERR_NOT_AVAILABLE;
    return ReleaseFilter(status, slot);
}

int LoadCore(LoadRequest &req, FLTLOADCONTEXT &ctx, struct_file_information &info) {
    // The probe and the plug-in work with this copy, so changes made to it do not reach the
    // caller's options.
    _LOADFILEOPTION options = req.pOptions ? *req.pOptions : DefaultLoadOptions();
    auto *state = static_cast<LoadState *>(Y_OsAllocInit(sizeof(LoadState), 1));
    if (!state) return YX_ERR_NO_MEMORY;
    LoadState &s = *state;
    struct Free {
        LoadState *s;
        ~Free() { Y_OsFree(s); }
    } freeState{&s};
    Buffers buffers{&s};

    FLTLOADPARAMS params{};
    // set before probing: fltInfo sees it through pLoadParams (a fed stream
    // has no length until its end)
    params.bStreamed = (req.uFlags & FEED_LOAD_FLAG) ? 1 : 0;
    ProbeRequest probe;
    probe.pszFile = req.pszFile;
    probe.pInfo = &info;
    probe.pContext = &ctx;
    probe.pOptions = &options;
    probe.pLoad = &params;
    int status = ProbeFile(probe);
    if (status != YX_OK) return status;
    const char *file = probe.pszResolved ? probe.pszResolved : req.pszFile;

    // the image as delivered, and the rectangle wanted of it
    const int vp = info.ViewPerspective;
    // A turned perspective swaps the axes: an image stored as 300 x 200 is displayed as 200 x 300.
    // The caller's tile is checked against the displayed size.
    const bool turned = IsTurnedPerspective(vp);
    const int dispW = turned ? info.Height : info.Width;
    const int dispH = turned ? info.Width : info.Height;
    if (info.Width <= 0 || info.Height <= 0) return YX_ERR_FORMAT;
    int rx = 0, ry = 0, rw = dispW, rh = dispH;
    if (req.bTile) {
        rx = req.nTileLeft;
        ry = req.nTileTop;
        rw = req.nTileWidth;
        rh = req.nTileHeight;
        // Subtracting on the right avoids the overflow that rx + rw could cause. With dispW 100
        // and rw 30, rx 70 still fits and 71 is out of range.
        if (rx < 0 || ry < 0 || rw <= 0 || rh <= 0 || rx > dispW - rw || ry > dispH - rh) return YX_ERR_TILE_RANGE;
    }
    s.bPerspective = vp != TOP_LEFT && vp != BOTTOM_LEFT && !(options.Flags & LOADFILEOPTION_KEEP_PERSPECTIVE);

    // the row bitmap: what the plug-in delivers
    status = Y_InitBitmap(&s.FileBitmap, info.Width, info.Height, info.BitsPerPixel);
    if (status != YX_OK) return status == YX_ERR_BPP ? YX_ERR_BPP : YX_ERR_FORMAT;
    s.FileBitmap.nXResolution = info.XResolution;
    s.FileBitmap.nYResolution = info.YResolution;
    s.FileBitmap.nOrder = info.Order;
    s.FileBitmap.nViewPerspective = vp;
    // Runs before the buffers and the state are freed, since it is declared after their guards. It
    // ends a dithering session still open when a load breaks off, which has to happen while
    // DitherBitmap exists.
    struct FreeFile {
        LoadState *s;
        ~FreeFile() {
            if (s->bDithering) kb::StopDithering(&s->DitherBitmap);
            FreeRecord(s->FileBitmap);
            FreeRecord(s->PerspectiveBitmap);
        }
    } freeFile{&s};

    // the rows that reach the sink: stored rows, or the turned image on the perspective path
    int sinkW = info.Width, sinkH = info.Height, sinkVp = vp;
    if (s.bPerspective) {
        sinkW = dispW;
        sinkH = dispH;
        sinkVp = TOP_LEFT;
    }
    int tx = 0, ty = 0, tw = sinkW, th = sinkH;
    // The sink needs the tile in the rows it will receive. On the perspective path these are
    // already turned, which is why sinkVp is TOP_LEFT there and not the file's perspective.
    if (req.bTile) DisplayToStored(sinkVp, sinkW, sinkH, rx, ry, rw, rh, tx, ty, tw, th);
    s.bTile = req.bTile;
    s.nTileLeft = tx;
    s.nTileTop = ty;
    s.nTileWidth = tw;
    s.nTileHeight = th;

    // target depth and order
    const int fileBits = info.BitsPerPixel;
    // A depth that IsLoadDepth does not accept, 0 for instance, selects the file's own depth
    // instead of failing.
    const int bits = IsLoadDepth(req.nBitsPerPixel) ? req.nBitsPerPixel : fileBits;
    const bool fileGray = info.Order == ORDER_GRAY;
    int order;
    bool explicitOrder = true;
    if (req.nOrder < 0) return YX_ERR_PARAMETER;
    switch (req.nOrder) {
    case ORDER_RGB: case ORDER_BGR: case ORDER_GRAY: order = req.nOrder; break;
    // The two mixed orders pick gray for a gray file at 12 or 16 bits and colour otherwise. A
    // colour file wanted at 12 bits therefore gets a colour order here and is refused below.
    case ORDER_RGBORGRAY: order = (fileGray && (bits == 12 || bits == 16)) ? ORDER_GRAY : ORDER_RGB; break;
    case ORDER_BGRORGRAY: order = (fileGray && (bits == 12 || bits == 16)) ? ORDER_GRAY : ORDER_BGR; break;
    default: order = info.Order; explicitOrder = false; break;
    }
    // Without an explicit order, the file's order is bent to suit the depth: a 16-bit gray file
    // loaded at 24 bits becomes ORDER_BGR, and a load at 8 bits or less becomes ORDER_RGB.
    // Explicit orders are not adjusted, so an unsuitable one fails the check that follows.
    if (!explicitOrder && bits <= 8) order = ORDER_RGB;
    if (!explicitOrder && order == ORDER_GRAY && bits != 12 && bits != 16) order = ORDER_BGR;
    if (!explicitOrder && bits == 12) order = ORDER_GRAY;
    if ((order == ORDER_GRAY && bits != 12 && bits != 16) || (bits == 12 && order != ORDER_GRAY))
        return YX_ERR_PARAMETER;

    // the target
    struct_YORL_Bitmap *t = req.pBitmap;
    if (req.uFlags & LOAD_KEEP_BITMAP) {
        if (t->nWidth != tw || t->nHeight != th || t->nBitsPerPixel != fileBits) return YX_ERR_PARAMETER;
    } else {
        status = Y_InitBitmap(t, tw, th, bits);
        if (status != YX_OK) return status;
    }
    t->nViewPerspective = sinkVp;
    t->nXResolution = info.XResolution;
    t->nYResolution = info.YResolution;
    if (bits > 8) t->nOrder = order;
    const bool compressed1 = (req.uFlags & LOAD_COMPRESSED_1BIT) && (info.Flags & FILEINFO_COMPRESSED_ROWS);
    // a header cannot make the engine size more pixel memory than the limit;
    // the compressed-row heap grows with the rows that arrive, under the same limit
    s.uPixelLimit = PixelMemoryLimit();
    // The perspective path holds the whole stored image beside the target, so both are added up
    // before comparing. The target counts when this load allocates it. A limit of 0 skips the
    // check.
    if (s.uPixelLimit) {
        uint64_t need = 0;
        if (req.uFlags & LOAD_ALLOCATE) need += PlainBytes(tw, th, bits);
        if (s.bPerspective) need += PlainBytes(info.Width, info.Height, fileBits);
        if (need > s.uPixelLimit) return YX_ERR_NO_MEMORY;
    }
    if (req.uFlags & LOAD_ALLOCATE) {
        status = Y_AllocateBitmap(t, compressed1 ? (ALLOC_COMPRESSED | ALLOC_MAPPED) : ALLOC_MAPPED);
        if (status != YX_OK) return status;
        s.bAllocated = true;
        if (t->uFlags & BITMAP_COMPRESSED) {
            // room for the rows ahead, as the file's bytes can fill it (never
            // what the header alone claims): coded rows take a few times the
            // file's bytes, and the heap grows on from there
            const uint64_t plain = PlainBytes(t->nWidth, t->nHeight, t->nBitsPerPixel) * 5 / 4;
            const uint64_t disk = info.SizeDisk > 0 ? uint64_t{8} * static_cast<uint32_t>(info.SizeDisk) : 0;
            // The smallest bound wins. For 475200 plain bytes and a file of 20000 bytes, plain is
            // 594000 and disk is 160000, so 160000 is requested. An unknown file size gives 0 and
            // no growth ahead. A limit of 0 is replaced by plain, or it would pull the minimum
            // down to 0.
            const uint64_t grow = std::min({plain, disk, s.uPixelLimit ? s.uPixelLimit : plain, uint64_t{0x7FFFFFFF}});
            if (grow > 0) Y_GrowBitmapHeap(t, static_cast<int>(grow));
        }
    }
    // Errors after the allocation leave through here, or a failed load would keep its pixels. A
    // bitmap that the caller allocated is not freed.
    auto failAfterAlloc = [&](int st) {
        if (s.bAllocated) Y_FreeBitmap(t);
        return st;
    };

    // conversion kind
    if (bits > 8) {
        // A change of depth outranks a change of order: 8 to 24 bits is kConvert whatever the
        // orders are, while 24-bit BGR to 24-bit RGB is kReorder.
        s.nState = bits != fileBits ? kConvert : (order != info.Order ? kReorder : kSame);
    } else if (req.uFlags & LOAD_USE_FIXED_PALETTE) {
        // With the fixed palette even equal depths are dithered: 4 to 8 bits gives kDitherFixed,
        // and both 8 to 8 and 24 to 8 give kDither.
        s.nState = fileBits < bits ? kDitherFixed : kDither;
    } else {
        s.nState = bits < fileBits ? kDither : (bits > fileBits ? kConvert : kSame);
    }
    // Tested before the plug-in runs, so a missing kernel service fails the load before a row has
    // arrived.
    if ((s.nState == kReorder || s.nState == kConvert) && !kb::HasConversion()) return failAfterAlloc(YX_ERR_NOT_AVAILABLE);
    if ((s.nState == kDither || s.nState == kDitherFixed) && !kb::HasDithering())
        return failAfterAlloc(YX_ERR_NOT_AVAILABLE);

    // buffers, once per load: one file row, one target row, the conversion room
    const uint64_t fileRow = RowBytes(static_cast<uint32_t>(std::max(sinkW, info.Width) + 1),
                                      static_cast<uint32_t>(fileBits));
    // Sized by the wider of the stored and the sink width, because a turned file uses both: 200 x
    // 300 stored reaches the sink as rows of 300 pixels.
    const uint64_t targetRow = RowBytes(static_cast<uint32_t>(std::max(sinkW, info.Width) + 1),
                                        static_cast<uint32_t>(bits));
    uint64_t convert = std::max(fileRow, targetRow);
    if (s.nState == kReorder || s.nState == kConvert) {
        int need = kb::CalcConvertSize(std::max(sinkW, info.Width), fileBits, std::max(sinkW, info.Width), bits);
        // The test keeps a negative answer such as -16 out of the unsigned maximum, where it would
        // turn into a huge size.
        if (need > 0) convert = std::max<uint64_t>(convert, static_cast<uint64_t>(need));
    }
    const uint64_t row = std::max(fileRow, targetRow);
    // Compared while still 64 bits wide; casting to the allocator's 32 bits first could cut a huge
    // size down to a small one.
    if (row > 0x7FFFFFF0u || convert > 0x7FFFFFF0u) return failAfterAlloc(YX_ERR_NO_MEMORY);
    s.pConvertBuffer = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(convert), 1));
    s.pExpandBuffer = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(row), 1));
    s.pScratchRow = static_cast<uint8_t *>(Y_OsAllocInit(static_cast<uint32_t>(row), 1));
    if (!s.pConvertBuffer || !s.pExpandBuffer || !s.pScratchRow) return failAfterAlloc(YX_ERR_NO_MEMORY);

    s.Target = t;
    s.pInfo = &info;
    s.bStore = (req.uFlags & LOAD_STORE) != 0;
    s.pfnCallback = req.pfnCallback;
    s.pUserData = req.pUserData;
    s.uLoadFlags = req.uFlags;
    s.Options = options;

    int lock = 0;
    // The lock spans the plug-in call and the replay, both of which can store rows in the target.
    // No return lies between lock and unlock, and freeing after a failure comes after the unlock.
    if (s.bStore) lock = Y_LockBitmap(t);

    // the request to the plug-in
    YorlFileThreadData *thread = ThreadRecord();
    params.pszFile = file;
    params.pfnReadCallback = s.bPerspective ? PerspectiveCollector : RowSink;
    params.pUserData = &s;
    params.pBitmap = &s.FileBitmap;
    params.LoadOptions = options;
    if (!req.pfnCallback) params.LoadOptions.Passes = 0;
    params.pfnFileInfo = Y_FileInfo;
    params.pfnLoadInfo = LoadInfoThunk;
    params.nReadBufferSize = req.nReadBufferSize;
    params.bInterlacedRows = (req.uFlags & LOAD_NO_INTERLACED_ROWS) ? 0 : 1;
    // the perspective path collects the whole image and cuts the tile on replay
    params.bTile = (req.bTile && !s.bPerspective) ? 1 : 0;
    // The plug-in gets the rectangle in displayed coordinates, as the caller gave it, while the
    // tile fields of the LoadState hold it in the sink's rows and columns.
    if (params.bTile) {
        params.nTileLeft = rx;
        params.nTileTop = ry;
        params.nTileWidth = rw;
        params.nTileHeight = rh;
    }
    params.nImageWidth = info.Width;
    params.nImageHeight = info.Height;
    params.pFileInfo = &info;
    params.pLoadContext = &ctx;
    params.bGrayTarget = order == ORDER_GRAY ? 1 : 0;
    params.nGrayTargetBits = order == ORDER_GRAY ? bits : 0;
    params.nWMFResolution = thread->nWMFResolution;
    params.nViewportWidth = thread->nViewportWidth;
    params.nViewportHeight = thread->nViewportHeight;
    params.nViewMode = thread->nViewMode;
    params.nSourceKind = 0;
    params.bStreamed = (req.uFlags & FEED_LOAD_FLAG) ? 1 : 0;
    params.bRgbTarget = s.nState == kReorder && !s.bPerspective && bits == 24 && order == ORDER_RGB &&
                        info.Order == ORDER_BGR ? 1 : 0;
    params.PltOptions = thread->PltOptions;
    params.PdfOptions = thread->PdfOptions;

    if (info.Format == FILE_EPS) {
        status = CallLoad(kPDF, params);
        // The EPS filter is the second choice, tried when the kPDF filter fails. Status 2 counts
        // as success: it prevents this second try and becomes YX_OK below.
        if (status != YX_OK && status != 2) status = CallLoad(kEPS, params);
    } else {
        const int slot = FilterSlotForFormat(info.Format);
        status = slot == kNoSlot ? YX_ERR_FORMAT : CallLoad(slot, params);
    }
    if (status == 2) status = YX_OK;
    if (status == YX_OK && s.bPerspective) status = ReplayPerspective(s);
    if (s.bStore) Y_UnlockBitmap(t, lock);
    if (status != YX_OK) return failAfterAlloc(status);
    return YX_OK;
}

} // namespace

// Reads a decimal number with an optional k, m or g from the environment: 512m gives 512 << 20, or
// 536870912 bytes, and 0 means no limit to LoadCore. Unset, empty or malformed text gives the
// default of 1 GiB.
uint64_t PixelMemoryLimit() {
    const char *env = std::getenv("YX_MAX_PIXEL_MEMORY");
    if (!env || !*env) return kDefaultPixelLimit;
    char *end = nullptr;
    // strtoull reports overflow through errno but does not clear it, so a value left by an earlier
    // call would be taken for a failure.
    errno = 0;
    const unsigned long long v = std::strtoull(env, &end, 10);
    if (errno || end == env) return kDefaultPixelLimit;
    int shift = 0;
    switch (*end) {
    case 'k': case 'K': shift = 10; ++end; break;
    case 'm': case 'M': shift = 20; ++end; break;
    case 'g': case 'G': shift = 30; ++end; break;
    default: break;
    }
    // Anything after the one-letter suffix spoils the value, so 1gb gives the default and not 1
    // GiB.
    if (*end) return kDefaultPixelLimit;
    // A limit too large for 64 bits becomes 0, no limit, since no size computed here could exceed
    // it.
    if (shift && v > (UINT64_MAX >> shift)) return 0;
    return static_cast<uint64_t>(v) << shift;
}

int LoadPages(LoadRequest &req) {
    if (!req.pszFile || !req.pBitmap) return YX_ERR_PARAMETER;
    FLTLOADCONTEXT ctx{};
    if (req.nBitsPerPixel == 16 || req.nBitsPerPixel == 32 || req.nBitsPerPixel == 64)
        ctx.uContextFlags |= LOADCONTEXT_DEEP_TARGET;
    struct_file_information localInfo{};
    struct_file_information &info = req.pInfo ? *req.pInfo : localInfo;
    {
        // a caller may preset the format (headerless fax and raw data); nothing else is taken from the record
        const int32_t format = info.Format;
        const bool preset = (info.Flags & FILEINFO_FORMAT_PRESET) != 0;
        std::memset(&info, 0, sizeof(info));
        if (preset) {
            info.Format = format;
            info.Flags = FILEINFO_FORMAT_PRESET;
        }
    }
    int status;
    // Pages reuse one bitmap, so without a callback to take them LOAD_ALL_PAGES has no effect and
    // a single page is loaded.
    if (!(req.uFlags & LOAD_ALL_PAGES) || !req.pfnCallback) {
        status = LoadCore(req, ctx, info);
        EndContext(ctx);
        return status;
    }
    _LOADFILEOPTION options = req.pOptions ? *req.pOptions : DefaultLoadOptions();
    LoadRequest pageReq = req;
    // LoadCore probes again with these options, so raising PageNumber in the loop steers it too,
    // and the caller's own options stay as they were.
    pageReq.pOptions = &options;
    int page = options.PageNumber < 1 ? 1 : options.PageNumber;
    status = YX_OK;
    for (bool first = true;; first = false, ++page) {
        options.PageNumber = page;
        ProbeRequest probe;
        probe.pszFile = req.pszFile;
        probe.pInfo = &info;
        probe.pContext = &ctx;
        probe.pOptions = &options;
        status = ProbeFile(probe);
        if (status != YX_OK) break;
        // The end shows when a probe answers with a lower page than was asked for: after page 3 of
        // 3, page 4 is requested and 3 comes back. The first page is exempt from this test.
        if (!first && info.PageNumber < page) {
            status = YX_OK; // no more pages
            break;
        }
        status = LoadCore(pageReq, ctx, info);
        if (status != YX_OK || page == INT_MAX) break; // no page follows the last number
        // Clears what described the page just loaded but keeps the format as a preset for the next
        // probe. Without dropping FILEINFO_COMPLETE, the old record would still be marked
        // complete.
        info.Flags = (info.Flags & ~FILEINFO_COMPLETE) | FILEINFO_FORMAT_PRESET;
        ctx.uContextFlags &= LOADCONTEXT_COUNT_PAGES;
        info.Width = info.Height = 0;
    }
    EndContext(ctx);
    return status;
}

} // namespace yx::file

using namespace yx::file;

YX_API int Y_LoadFile(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder,
                      uint32_t uFlags, FILEREADCALLBACK pfnCallback, void *pUserData,
                      _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo) try {
    LoadRequest req{pszFile, pBitmap, nBitsPerPixel, nOrder, uFlags, pfnCallback, pUserData, pLoadOptions,
                    pFileInfo, 0x7C00, false, 0, 0, 0, 0};
    int status = LoadPages(req);
    // LoadCore may have grown the heap ahead of the rows, so the surplus is given back after a
    // successful load.
    if (status == YX_OK && pBitmap && (pBitmap->uFlags & BITMAP_ALLOCATED)) Y_TrimBitmapHeap(pBitmap);
    return status;
} YX_CATCH(-1)

YX_API int Y_LoadBitmap(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nBitsPerPixel, int nOrder,
                        _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo) try {
    return Y_LoadFile(pszFile, pBitmap, nBitsPerPixel, nOrder, LOAD_ALLOCATE | LOAD_STORE | LOAD_COMPRESSED_1BIT,
                      nullptr, nullptr, pLoadOptions, pFileInfo);
} YX_CATCH(-1)

YX_API int Y_LoadFileTile(const char *pszFile, struct_YORL_Bitmap *pBitmap, int nCol, int nRow, int nWidth,
                          int nHeight, int nBitsPerPixel, int nOrder, uint32_t uFlags, FILEREADCALLBACK pfnCallback,
                          void *pUserData, _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo) try {
    // The literal true marks a tile request. The rectangle is in displayed coordinates and is
    // checked in LoadCore, once the probe has told the image size.
    LoadRequest req{pszFile, pBitmap, nBitsPerPixel, nOrder, uFlags, pfnCallback, pUserData, pLoadOptions,
                    pFileInfo, 0x7C00, true, nCol, nRow, nWidth, nHeight};
    int status = LoadPages(req);
    if (status == YX_OK && pBitmap && (pBitmap->uFlags & BITMAP_ALLOCATED)) Y_TrimBitmapHeap(pBitmap);
    return status;
} YX_CATCH(-1)

namespace {

struct ListLoad {
    HBITMAPLIST hList;
    bool bPending; // the current page's bitmap is not in the list yet
};

// At the last row of a page's last pass the page's bitmap goes to the list.
int ListCallback(struct_file_information *, struct_YORL_Bitmap *pBitmap, void *, uint32_t uFlags, int, int,
                 void *pUserData) {
    auto *ll = static_cast<ListLoad *>(pUserData);
    // Set on each call and cleared after a successful insert, so a page broken off midway leaves
    // it true for Y_LoadBitmapList to see.
    ll->bPending = true;
    // Both flags are required: in an image sent in several passes the last row comes up once per
    // pass, and inserting earlier would hand over an unfinished page.
    if ((uFlags & READ_LAST_ROW) && (uFlags & READ_LAST_PASS)) {
        Y_ReleaseBitmap(pBitmap);
        int status = Y_InsertBitmapListItem(ll->hList, 0xFFFFFFFFu, pBitmap);
        if (status != YX_OK) return status;
        ll->bPending = false;
        // the list owns the data now; the record starts the next page empty
        Y_InitBitmap(pBitmap, 0, 0, 0);
    }
    return YX_OK;
}

} // namespace

YX_API int Y_LoadBitmapList(const char *pszFile, HBITMAPLIST *phList, int nBitsPerPixel, int nOrder,
                            _LOADFILEOPTION *pLoadOptions, struct_file_information *pFileInfo) try {
    if (!phList) return YX_ERR_PARAMETER;
    ListLoad ll{nullptr, false};
    int status = Y_CreateBitmapList(&ll.hList);
    if (status != YX_OK) return status;
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    status = Y_LoadFile(pszFile, &bmp, nBitsPerPixel, nOrder, LOAD_ALLOCATE | LOAD_STORE | LOAD_ALL_PAGES,
                        ListCallback, &ll, pLoadOptions, pFileInfo);
    if (ll.bPending && (bmp.uFlags & BITMAP_ALLOCATED)) {
        // a page that was started but not completed
        if (Y_InsertBitmapListItem(ll.hList, 0xFFFFFFFFu, &bmp) == YX_OK) Y_InitBitmap(&bmp, 0, 0, 0);
    }
    if (status != YX_OK) {
        // If the list took the data, the record was emptied at that moment, so the pixels are not
        // freed twice here. The caller's handle is written on success alone.
        Y_FreeBitmap(&bmp);
        Y_DestroyBitmapList(ll.hList);
        return status;
    }
    *phList = ll.hList;
    return YX_OK;
} YX_CATCH(-1)
