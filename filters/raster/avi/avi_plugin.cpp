// AVI plug-in (load only): each frame of the first video stream is a page,
// read and decoded through the AVIFile service. The open stream stays in
// the page context so that the pages of one file do not reopen it.
#include "flt_io.h"

#include <yx/yxavifile.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace yx::flt;

namespace {

// Turns video frames into numbered pages. Both fltInfo and fltLoad get an AviState from OpenState
// and pick the frame with SelectPage, whose stored format the later steps read. Loading then goes
// through the service's decoder when one opens, otherwise through the raw sample, and ends in the
// caller's row callback. With a page context the state stays there until fltFreeData or a failure
// closes it; without one, fltInfo closes its own and fltLoad refuses.
constexpr int kFormatBytes = 40 + 256 * 4;
constexpr uint32_t kVideo = streamtypeVIDEO;

// Kept between the calls for one file.
struct AviState {
    PAVISTREAM pStream;
    LONG nFrame;
    // First and last frame numbers, both included; page 1 is nFirst.
    LONG nFirst, nLast;
    PGETFRAME pDecoder;
    // Set at the first load, so a decoder that did not open is not tried again for every page.
    int32_t bDecoderTried;
    // Room for a 40-byte header and 256 palette entries of 4 bytes, 1064 in all.
    uint8_t Format[kFormatBytes]; // the stream format at the frame
    HGLOBAL hFrame;               // one raw frame
};

uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Also used on a half-built state, so unset handles must be zero. The decoder goes before the
// stream it reads. AVIFileExit pairs with the AVIFileInit of OpenState; a null state returns
// before it and keeps the pair balanced.
void CloseState(AviState *s) {
    if (!s) return;
    if (s->pDecoder) AVIStreamGetFrameClose(s->pDecoder);
    if (s->pStream) AVIStreamRelease(s->pStream);
    if (s->hFrame) GlobalFree(s->hFrame);
    Y_OsFree(s);
    AVIFileExit();
}

// The state of the page context, or a new one (then kept there when the
// request has a context).
int OpenState(const char *file, FLTLOADCONTEXT *ctx, AviState **out) {
    *out = nullptr;
    // The file name is not compared, so one context must serve one file until its state is
    // dropped.
    if (ctx && ctx->pFilterData) {
        *out = static_cast<AviState *>(ctx->pFilterData);
        return YX_OK;
    }
    auto *s = static_cast<AviState *>(Y_OsAllocInit(sizeof(AviState), 1));
    if (!s) return YX_ERR_NO_MEMORY;
    AVIFileInit();
    if (AVIStreamOpenFromFileA(&s->pStream, file, kVideo, 0, OF_READ, nullptr) != AVIERR_OK) {
        CloseState(s);
        return YX_ERR_FORMAT;
    }
    const LONG start = AVIStreamStart(s->pStream), length = AVIStreamLength(s->pStream);
    s->nFirst = AVIStreamFindSample(s->pStream, start, FIND_ANY | FIND_NEXT);
    // The search goes backwards from length + nFirst - 1: with 100 frames starting at 0 that is
    // frame 99. The sum is made in 64 bits so that it cannot overflow.
    s->nLast = s->nFirst < 0 ? -1
                             : AVIStreamFindSample(s->pStream, static_cast<LONG>(int64_t{length} + s->nFirst - 1),
                                                   FIND_ANY | FIND_PREV);
    if (s->nFirst < 0 || s->nLast < s->nFirst) {
        CloseState(s);
        return YX_ERR_FORMAT;
    }
    // From here the context owns the state; without a context the caller has to close it.
    if (ctx) ctx->pFilterData = s;
    *out = s;
    return YX_OK;
}

// Clears the context's pointer before closing, so the next call opens a new state instead of using
// a freed one.
void DropState(AviState *s, FLTLOADCONTEXT *ctx) {
    if (ctx && ctx->pFilterData == s) ctx->pFilterData = nullptr;
    CloseState(s);
}

// Page p (0 taken as 1) is frame min(p + first - 1, last); the format there.
int SelectPage(AviState *s, int page) {
    if (page < 1) page = 1;
    // With frames 0 to 9, page 3 is frame 2 and page 50 is frame 9.
    s->nFrame = static_cast<LONG>(std::min<int64_t>(int64_t{page} + s->nFirst - 1, s->nLast));
    // The search has to land on the frame itself; an earlier frame or none is an error.
    if (AVIStreamFindSample(s->pStream, s->nFrame, FIND_ANY | FIND_PREV) != s->nFrame) return YX_ERR_FORMAT;
    LONG n = kFormatBytes;
    // A format shorter than the buffer would otherwise leave palette bytes of the page read
    // before.
    std::memset(s->Format, 0, sizeof s->Format);
    if (AVIStreamReadFormat(s->pStream, s->nFrame, s->Format, &n) != AVIERR_OK || n < 40) return YX_ERR_FORMAT;
    return YX_OK;
}

struct Fmt {
    int32_t width, height;
    int bits;
    uint32_t compression;
    int32_t xppm, yppm;
};
// Reads the fields at their offsets in the bitmap header. A negative height marks top-down rows;
// the sign is dropped, so -240 gives 240.
Fmt FormatOf(const AviState *s) {
    const uint8_t *f = s->Format;
    const int32_t h = static_cast<int32_t>(Le32(f + 8));
    return Fmt{static_cast<int32_t>(Le32(f + 4)), h < 0 ? -h : h, f[14] | f[15] << 8, Le32(f + 16),
               static_cast<int32_t>(Le32(f + 24)), static_cast<int32_t>(Le32(f + 28))};
}

int DescribeFrame(const AviState *s, struct_file_information *fi, bool withContext) {
    const Fmt f = FormatOf(s);
    int bits = f.bits;
    char text[5] = {};
    // Higher values are four-character codes, taken low byte first; the fifth byte of text stays
    // zero and ends the string. With a context, which fltLoad requires, a 16-bit frame of such a
    // stream is described as 24 bits; without one it stays 16.
    if (f.compression > BI_BITFIELDS) {
        for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((f.compression >> (8 * i)) & 0xFF);
        // decoders of other compressions hand back 24 bits
        if (withContext && bits != 8 && bits != 24) bits = 24;
    }
    if (int st = CheckImageSize(f.width, f.height, bits); st != YX_OK) return st;
    if (!IsLoadDepth(bits)) return -27;
    DescribeImage(fi, FILE_AVI, f.width, f.height, bits);
    // Pixels per metre to pixels per inch, rounded: 3780 * 254 + 5000 = 965120, which gives 96.
    // Zero leaves the described value alone.
    if (f.xppm) fi->XResolution = static_cast<int32_t>((int64_t{f.xppm} * 254 + 5000) / 10000);
    if (f.yppm) fi->YResolution = static_cast<int32_t>((int64_t{f.yppm} * 254 + 5000) / 10000);
    fi->ViewPerspective = BOTTOM_LEFT;
    fi->Order = bits <= 8 ? ORDER_RGB : ORDER_BGR;
    if (f.compression == BI_RLE8 || f.compression == BI_RLE4) std::strcpy(fi->Compression, "Run Length");
    else if (f.compression == BI_BITFIELDS) std::strcpy(fi->Compression, "Bitfields");
    else if (f.compression != BI_RGB) std::memcpy(fi->Compression, text, 5);
    // Counts from the frame really chosen, so a page number past the end is reported as the last
    // page.
    fi->PageNumber = s->nFrame - s->nFirst + 1;
    fi->TotalPages = s->nLast - s->nFirst + 1;
    return YX_OK;
}

// Delay to the next frame (or from the previous one), per frame step.
int32_t FrameDelay(const AviState *s) {
    LONG other = AVIStreamFindSample(s->pStream, s->nFrame + 1, FIND_ANY | FIND_NEXT);
    // The last frame has no successor and borrows the gap before it; a lone frame gets 0.
    if (other < 0 && s->nFrame > 0) other = AVIStreamFindSample(s->pStream, s->nFrame - 1, FIND_ANY | FIND_PREV);
    if (other < 0) return 0;
    const int64_t t0 = AVIStreamSampleToTime(s->pStream, s->nFrame), t1 = AVIStreamSampleToTime(s->pStream, other);
    if (t0 < 0 || t1 < 0) return 0;
    const int64_t distance = other > s->nFrame ? int64_t{other} - s->nFrame : int64_t{s->nFrame} - other;
    int64_t d = t1 > t0 ? t1 - t0 : t0 - t1;
    // Spreads the time over the frames skipped: from frame 4 at 400 ms to frame 7 at 700 ms is 300
    // / 3 = 100.
    if (distance > 1) d /= distance;
    return static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
}

// Palette entries of a DIB header of 8 bits or fewer.
int DibColors(const uint8_t *dib, const struct_YORL_Bitmap *bmp) {
    const uint32_t used = Le32(dib + 32), bits = dib[14] | dib[15] << 8;
    // A stated count of 0 falls back to the target's colour count. The cap is what the depth can
    // index: 300 at 8 bits becomes 256, and 256 at 4 bits becomes 16.
    return static_cast<int>(std::min<uint32_t>(used ? used : static_cast<uint32_t>(bmp->nColors), 1u << bits));
}

// A work bitmap's rows, converted to the target's depth, one a call in the
// target's row order.
int DeliverRows(FLTLOADPARAMS *p, struct_YORL_Bitmap *work) {
    struct_YORL_Bitmap *bmp = p->pBitmap;
    int status = YX_OK;
    if (work->nBitsPerPixel != bmp->nBitsPerPixel) {
        status = Y_ColorResBitmap(work, work, bmp->nBitsPerPixel, CRP_BYTEORDERBGR, nullptr, nullptr, 0, nullptr,
                                  nullptr);
        if (status != YX_OK) return status;
    }
    // Widths must agree, while a difference in height is settled below by taking the smaller one.
    if (work->nWidth != bmp->nWidth || work->nBitsPerPixel != bmp->nBitsPerPixel) return YX_ERR_FORMAT;
    if (bmp->nBitsPerPixel <= 8 && work->nColors > 0) {
        RGBQUAD pal[256];
        const int n = std::min(work->nColors, 256);
        if (Y_GetBitmapColors(work, 0, n, pal) == YX_OK) {
            // The palette is in place before the first row reaches the callback.
            status = SetBitmapPalette(bmp, pal, n);
            if (status != YX_OK) return status;
        }
    }
    const int rows = std::min(work->nHeight, bmp->nHeight);
    const bool flip = (work->nViewPerspective == TOP_LEFT) != (bmp->nViewPerspective == TOP_LEFT);
    // Sized for the wider of the two strides, so a callback that goes by the target's stride stays
    // inside the buffer.
    std::vector<uint8_t> row(static_cast<size_t>(std::max(work->nBytesPerLine, bmp->nBytesPerLine)), 0);
    Y_AccessBitmap(work);
    for (int y = 0; y < rows && status == YX_OK; ++y) {
        // With 6 rows and opposite orders, row 0 is taken from row 5.
        const int from = flip ? work->nHeight - 1 - y : y;
        if (Y_GetBitmapRow(work, row.data(), from, static_cast<uint32_t>(work->nBytesPerLine)) < 0) {
            status = YX_ERR_READ;
            break;
        }
        // There is one pass, so every row carries both pass flags; an image of one row gets the
        // first-row and last-row flags together.
        uint32_t flags = READ_FIRST_PASS | READ_LAST_PASS;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == rows - 1) flags |= READ_LAST_ROW;
        // Any status but YX_OK from the callback ends the loop and becomes the result.
        status = p->pfnReadCallback(p->pFileInfo, bmp, row.data(), flags, y, 1, p->pUserData);
    }
    Y_ReleaseBitmap(work);
    return status;
}

// Frees the bitmap on every way out, early returns included; initialising it first makes that
// valid when no conversion took place.
struct WorkBitmap {
    struct_YORL_Bitmap bm;
    WorkBitmap() { Y_InitBitmap(&bm, 0, 0, 0); }
    ~WorkBitmap() { Y_FreeBitmap(&bm); }
};

// A frame from the decoder: a packed DIB.
int DeliverDecoded(FLTLOADPARAMS *p, const uint8_t *dib) {
    struct_YORL_Bitmap *bmp = p->pBitmap;
    const int32_t width = static_cast<int32_t>(Le32(dib + 4)), height = static_cast<int32_t>(Le32(dib + 8));
    const int bits = dib[14] | dib[15] << 8;
    const uint32_t hsize = Le32(dib);
    int colors = 0;
    if (bits <= 8) {
        colors = DibColors(dib, bmp);
        std::vector<RGBQUAD> pal(static_cast<size_t>(colors));
        std::memcpy(pal.data(), dib + hsize, pal.size() * 4);
        for (RGBQUAD &q : pal) q.rgbReserved = 0;
        // At another depth the frame's palette does not fit the target; DeliverRows sets the
        // converted one.
        if (bits == bmp->nBitsPerPixel && colors > 0) {
            const int st = SetBitmapPalette(bmp, pal.data(), colors);
            if (st != YX_OK) return st;
        }
    }
    // Header, colour table and pixels lie in one block: a 40-byte header with 256 colours puts the
    // pixels at 1064, a 24-bit frame at 40.
    const uint8_t *pixels = dib + hsize + static_cast<size_t>(colors) * 4;
    // Same depth and width with bottom-up rows need no conversion, so all rows go to the callback
    // in one call straight from the decoder's memory.
    if (bits == bmp->nBitsPerPixel && width == bmp->nWidth && height > 0) {
        const int rows = std::min(height, bmp->nHeight);
        return p->pfnReadCallback(p->pFileInfo, bmp, const_cast<uint8_t *>(pixels), 15, 0, rows, p->pUserData);
    }
    WorkBitmap work;
    const int st = Y_ConvertFromDIB(&work.bm, dib, pixels);
    if (st != YX_OK) return st;
    return DeliverRows(p, &work.bm);
}

// A raw frame read as stored, turned into a bitmap by the kernel.
int DeliverRaw(FLTLOADPARAMS *p, AviState *s) {
    WorkBitmap work;
    // Passes the header without pixels, so a format the kernel turns down ends the load before the
    // frame is read.
    int st = Y_ConvertFromDIB(&work.bm, s->Format, nullptr);
    if (st != YX_OK) return st;
    LONG bytes = 0, samples = 0;
    // With no buffer the call reports the size of the sample; the second read fills a block of
    // that size.
    if (AVIStreamRead(s->pStream, s->nFrame, 1, nullptr, 0, &bytes, &samples) != AVIERR_OK || bytes <= 0)
        return YX_ERR_READ;
    // Frames differ in size, so the block of the previous one is replaced; the state holds one at
    // most.
    if (s->hFrame) GlobalFree(s->hFrame);
    // global memory, so that the kernel bounds its reads by the block
    s->hFrame = GlobalAlloc(GMEM_MOVEABLE, static_cast<size_t>(bytes));
    if (!s->hFrame) return YX_ERR_NO_MEMORY;
    auto *buf = static_cast<uint8_t *>(GlobalLock(s->hFrame));
    if (!buf) return YX_ERR_NO_MEMORY;
    const HRESULT hr = AVIStreamRead(s->pStream, s->nFrame, 1, buf, bytes, &bytes, &samples);
    if (hr != AVIERR_OK || samples != 1) {
        GlobalUnlock(s->hFrame);
        return YX_ERR_READ;
    }
    // the stated image size of compressed data is the sample's
    uint8_t format[kFormatBytes];
    std::memcpy(format, s->Format, sizeof format);
    // Changed in a copy, so s->Format stays as read. Offset 20 is the image size, low byte first:
    // 5000 bytes become 88 13 00 00 in hex.
    if (Le32(format + 16) != BI_RGB && Le32(format + 16) != BI_BITFIELDS)
        for (int i = 0; i < 4; ++i) format[20 + i] = static_cast<uint8_t>(static_cast<uint32_t>(bytes) >> (8 * i));
    st = Y_ConvertFromDIB(&work.bm, format, buf);
    GlobalUnlock(s->hFrame);
    if (st != YX_OK) return st;
    return DeliverRows(p, &work.bm);
}

int LoadFrame(FLTLOADPARAMS *p, AviState *s) {
    // Must come first: the delay, the format and both ways of delivery depend on the frame chosen
    // here.
    int st = SelectPage(s, p->LoadOptions.PageNumber);
    if (st != YX_OK) return st;
    struct_YORL_Bitmap *bmp = p->pBitmap;
    bmp->nDelay = FrameDelay(s);
    // frames come bottom-up
    bmp->nViewPerspective = BOTTOM_LEFT;
    const Fmt f = FormatOf(s);
    if (f.xppm) bmp->nXResolution = static_cast<int32_t>((int64_t{f.xppm} * 254 + 5000) / 10000);
    if (f.yppm) bmp->nYResolution = static_cast<int32_t>((int64_t{f.yppm} * 254 + 5000) / 10000);
    if (!s->bDecoderTried) {
        s->bDecoderTried = 1;
        s->pDecoder = AVIStreamGetFrameOpen(s->pStream, nullptr);
    }
    if (s->pDecoder) {
        // The memory belongs to the decoder and is not freed here. Once a decoder is open, a null
        // frame is a read error and the raw path is not tried.
        const auto *dib = static_cast<const uint8_t *>(AVIStreamGetFrame(s->pDecoder, s->nFrame));
        if (!dib) return YX_ERR_READ;
        return DeliverDecoded(p, dib);
    }
    return DeliverRaw(p, s);
}

} // namespace

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo) return 0;
    if (!p->pszFile) return -8;
    AviState *s = nullptr;
    int st = OpenState(p->pszFile, p->pLoadContext, &s);
    if (st != YX_OK) return st;
    st = SelectPage(s, p->LoadOptions.PageNumber);
    if (st == YX_OK) st = DescribeFrame(s, p->pFileInfo, p->pLoadContext != nullptr);
    if (st != YX_OK) {
        // A failure gives up the whole stream, also for pages already described; the next call
        // opens the file again.
        DropState(s, p->pLoadContext);
        return st;
    }
    // Hands back the page after clamping: 50 of 10 becomes 10.
    p->LoadOptions.PageNumber = p->pFileInfo->PageNumber;
    if (!p->pLoadContext) CloseState(s);
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    if (!IsLoadDepth(p->pBitmap->nBitsPerPixel)) return -27;
    FLTLOADCONTEXT *ctx = p->pLoadContext;
    AviState *s = nullptr;
    // Loading without an earlier fltInfo opens the stream here and leaves it in the context.
    if (ctx && !ctx->pFilterData) {
        const int st = OpenState(p->pszFile, ctx, &s);
        if (st != YX_OK) return st;
    }
    if (!ctx || !ctx->pFilterData) return YX_ERR_NOT_AVAILABLE;
    s = static_cast<AviState *>(ctx->pFilterData);
    const int st = LoadFrame(p, s);
    // This includes a status with which the callback stopped the rows.
    if (st != YX_OK) {
        DropState(s, ctx);
        return st;
    }
    return YX_OK;
}

extern "C" YX_EXPORT int fltSave(FLTSAVEPARAMS *) { return YX_ERR_NOT_AVAILABLE; }

// Takes the pointer kept in the page context; null is accepted. The context's own copy is not
// cleared here, so the caller must not use it afterwards.
extern "C" YX_EXPORT int fltFreeData(void *pData, int) {
    CloseState(static_cast<AviState *>(pData));
    return 1;
}
