// FLC and FLI: describing the animation, loading a frame through the kept
// image, the postage stamp, and freeing the kept image.
#include "flc_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace yx::flc {

using namespace yx::flt;

namespace {

// A page outside 1 to the frame count falls back to the last frame: with 5 frames, 0 and 9 both
// give 5. A count of zero gives 0.
int WantedFrame(int page, const Header &h) { return (page >= 1 && page <= h.Frames()) ? page : h.Frames(); }

// The kept image of the page context, made when the context has none; a
// request without a context gets one of its own, freed with the holder.
class StateHolder {
public:
    // Reuse depends on the size alone: a kept image of the same width and height is taken over as
    // it stands, so a load can go on from the frames already in it.
    StateHolder(FLTLOADCONTEXT *ctx, const Header &h) : m_ctx(ctx) {
        if (ctx && ctx->pFilterData) {
            m_st = static_cast<FrameState *>(ctx->pFilterData);
            if (m_st->nWidth == h.Width() && m_st->nHeight == h.Height()) return;
            // The context pointer is cleared before the new image is made, so a failed
            // NewFrameState leaves the context with null and not with a pointer to freed memory.
            FreeFrameState(m_st);
            ctx->pFilterData = nullptr;
        }
        m_st = NewFrameState(h.Width(), h.Height());
        if (m_st && ctx) ctx->pFilterData = m_st;
    }
    ~StateHolder() {
        // With a context the image must outlive the holder, since pFilterData still points to it.
        if (!m_ctx) FreeFrameState(m_st);
    }
    FrameState *Get() const { return m_st; }

private:
    FLTLOADCONTEXT *m_ctx;
    FrameState *m_st = nullptr;
};

int CheckHeader(const Header &h) {
    if (!h.Valid()) return YX_ERR_FORMAT;
    return CheckImageSize(h.Width(), h.Height(), 8);
}

} // namespace

} // namespace yx::flc

using namespace yx::flc;
using namespace yx::flt;

extern "C" YX_EXPORT int fltInfo(FLTINFOPARAMS *p) {
    if (!p || !p->pFileInfo || p->hFile < 0) return 0;
    Reader r(p->hFile);
    Header h;
    int status = ReadHeader(r, h);
    if (status != YX_OK) return status;
    status = CheckHeader(h);
    if (status != YX_OK) return status;
    struct_file_information *fi = p->pFileInfo;
    fi->Format = h.Magic() == kMagicFlc ? FILE_FLC : FILE_FLI;
    fi->Width = h.Width();
    fi->Height = h.Height();
    fi->BitsPerPixel = 8;
    fi->Order = ORDER_RGB;
    fi->ViewPerspective = TOP_LEFT;
    fi->TotalPages = h.Frames();
    fi->SizeMem = ImageBytes32(h.Width(), h.Height(), 8);
    const int page = WantedFrame(p->LoadOptions.PageNumber, h);
    fi->PageNumber = page;
    p->LoadOptions.PageNumber = page;
    fi->Flags |= FILEINFO_ANIMATION;
    fi->AnimationValue = 0;
    fi->AnimationWidth = h.Width();
    fi->AnimationHeight = h.Height();
    fi->XResolution = fi->YResolution = 10000;
    std::memset(fi->Compression, 0, sizeof(fi->Compression));
    std::strcpy(fi->Compression, "Raw, RLE, Delta.");
    // An image already in the context is left alone here even when its size differs; StateHolder
    // replaces it in fltLoad. The holder ends at the brace, but the context keeps the new image.
    if (p->pLoadContext && !p->pLoadContext->pFilterData) {
        StateHolder holder(p->pLoadContext, h);
        if (!holder.Get()) return YX_ERR_NO_MEMORY;
    }
    return 1;
}

extern "C" YX_EXPORT int fltLoad(FLTLOADPARAMS *p) {
    if (!p || !p->pBitmap || !p->pfnReadCallback) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    struct_YORL_Bitmap *rb = p->pBitmap;
    if (rb->nBitsPerPixel != 8) return YX_ERR_BPP;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (fh < 0) return YX_ERR_OPEN;
    FileCloser closer{fh};
    Reader r(fh);
    r.Buffer(p->nReadBufferSize > 0 ? static_cast<uint32_t>(p->nReadBufferSize) : 0x7C00u);
    Header h;
    int status = ReadHeader(r, h);
    if (status != YX_OK) return status;
    const int n = WantedFrame(p->LoadOptions.PageNumber, h);
    // An FLC speed is in milliseconds, an FLI speed in 1/70 second: 5 becomes 5 * 1000 / 70 = 71.
    // The product is taken in 64 bits because it outgrows 32 bits from a speed of about 4.3
    // million on, and both results are capped to survive the cast.
    if (h.Magic() == kMagicFlc) rb->nDelay = static_cast<int32_t>(std::min<uint32_t>(h.Speed(), INT32_MAX));
    else if (h.Magic() == kMagicFli) rb->nDelay = static_cast<int32_t>(std::min<uint64_t>(uint64_t{h.Speed()} * 1000 / 70, INT32_MAX));
    else return YX_ERR_FORMAT;
    status = CheckHeader(h);
    if (status != YX_OK) return status;
    StateHolder holder(p->pLoadContext, h);
    FrameState *st = holder.Get();
    if (!st) return YX_ERR_NO_MEMORY;
    // A frame may be a change to the image before it, so decoding only goes forward. With 3 frames
    // kept and frame 7 wanted, 4 frames are decoded from index 3; with frame 2 wanted, 2 frames
    // are decoded from index 0. Asking for the kept frame again also starts at index 0.
    status = st->nFrames < n ? DecodeFrames(r, h, *st, st->nFrames, n - st->nFrames) : DecodeFrames(r, h, *st, 0, n);
    if (status != YX_OK) {
        // 0xFFFF is the largest value nFrames can hold and n never exceeds it, so the test above
        // cannot go forward from a half-decoded image.
        st->nFrames = 0xFFFF; // a later load starts over
        return status;
    }
    RGBQUAD pal[256];
    for (int i = 0; i < 256; ++i)
        pal[i] = RGBQUAD{st->ColorMap[3 * i + 2], st->ColorMap[3 * i + 1], st->ColorMap[3 * i], 0};
    status = SetBitmapPalette(rb, pal, 256); // the bitmap owns its copy
    if (status != YX_OK) return status;
    rb->nViewPerspective = TOP_LEFT;
    rb->nOrder = ORDER_RGB;
    const uint32_t w = h.Width(), height = std::min<uint32_t>(h.Height(), static_cast<uint32_t>(rb->nHeight));
    // The buffer covers the longer of the bitmap's line and the image's row, and starts as zeros.
    // Only n8 pixels are copied into it, so a bitmap wider than the animation gets zeros on the
    // right and a narrower one gets the left part.
    std::vector<uint8_t> row(std::max<size_t>(static_cast<size_t>(std::max(rb->nBytesPerLine, 0)), w) + 4, 0);
    const uint32_t n8 = std::min<uint32_t>(w, static_cast<uint32_t>(rb->nWidth));
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(row.data(), st->pPixels + static_cast<size_t>(y) * w, n8);
        uint32_t flags = 0x23;
        if (y == 0) flags |= READ_FIRST_ROW;
        if (y == height - 1) flags |= READ_LAST_ROW;
        status = p->pfnReadCallback(p->pFileInfo, rb, row.data(), flags, static_cast<int>(y), 1, p->pUserData);
        if (status != YX_OK) return status;
    }
    return YX_OK;
}

// The postage stamp of the first frame (a copy or byte-run sub-chunk at the
// stamp's size, on the 6 x 6 x 6 colour cube).
namespace {

// A stamp given as a translation table: the first frame's byte-run image at
// the animation's size, shrunk to the stamp's and mapped through the table.
// The shrinking takes the nearest pixel: the table maps colour indices, which
// blending would mix.
int TranslatedStamp(Reader &r, const Header &h, const std::vector<uint8_t> &table, uint32_t stampW, uint32_t stampH,
                    std::vector<uint8_t> &px) {
    // Every pixel is a byte used as an index into the table, so all 256 entries must be there. px
    // must already hold stampW x stampH bytes when this is called.
    if (table.size() < 256) return YX_ERR_READ;
    const int64_t back = r.Tell(), size = r.FileSize();
    const uint32_t w = h.Width(), ht = h.Height();
    if (CheckImageSize(w, ht, 8) != YX_OK) return YX_ERR_FORMAT;
    std::vector<uint8_t> full;
    for (int64_t at = 128;;) {
        uint8_t ch[16];
        if (r.Seek(at) != YX_OK || r.Read(ch, 16) != YX_OK) return YX_ERR_READ;
        const uint32_t len = Le32(ch);
        if (Le16(ch + 4) != kFrameType) {
            // Chunks of other types before the frame are stepped over. A length below 16 would not
            // even cover the header just read, and a length of 0 would keep the loop on the same
            // spot.
            if (len < 16 || len > size - at) return YX_ERR_READ;
            at += len;
            continue;
        }
        int64_t sub = at + 16;
        for (int i = 0; i < Le16(ch + 6) && full.empty(); ++i) {
            uint8_t sh[6];
            if (r.Seek(sub) != YX_OK || r.Read(sh, 6) != YX_OK) return YX_ERR_FORMAT;
            const uint32_t slen = Le32(sh);
            // slen counts its own 6-byte header; a smaller value would wrap in slen - 6 below.
            if (slen < 6 || slen > size - sub) return YX_ERR_FORMAT;
            if (Le16(sh + 4) == kByteRun) {
                std::vector<uint8_t> runs(slen - 6);
                if (!runs.empty() && r.Read(runs.data(), runs.size()) != YX_OK) return YX_ERR_READ;
                full.assign(static_cast<size_t>(w) * ht, 0);
                DecodeByteRun(runs.data(), runs.size(), full.data(), w, ht);
            }
            sub += slen;
        }
        break;
    }
    if (full.empty()) return YX_ERR_FORMAT;
    // With 200 rows shrunk to 63, stamp row 62 takes image row 62 * 200 / 63 = 196. As y is below
    // stampH the result stays below ht, and sizes of 16 bits keep the products within 32 bits.
    for (uint32_t y = 0; y < stampH; ++y)
        for (uint32_t x = 0; x < stampW; ++x)
            px[static_cast<size_t>(y) * stampW + x] =
                table[full[static_cast<size_t>(y * ht / stampH) * w + x * w / stampW]];
    return r.Seek(back) == YX_OK ? YX_OK : YX_ERR_READ;
}

} // namespace

extern "C" YX_EXPORT int fltGetStamp(FLTGETSTAMPPARAMS *p) {
    if (!p || !p->pBitmap) return YX_ERR_PARAMETER;
    if (!p->pszFile) return -8;
    YFILE fh = Y_RedirectedOpen(p->pszFile, kOpenRead, Y_S_IREAD);
    if (fh < 0) return -14;
    FileCloser closer{fh};
    Reader r(fh);
    Header h;
    int status = ReadHeader(r, h);
    if (status != YX_OK) return status;
    if (!h.Valid()) return YX_ERR_FORMAT;
    uint8_t fr[16];
    if (r.Seek(h.FirstOffset()) != YX_OK || r.Read(fr, 16) != YX_OK) return YX_ERR_READ;
    const int64_t size = r.FileSize();
    int64_t at = h.FirstOffset() + 16;
    for (int i = 0; i < Le16(fr + 6); ++i) {
        uint8_t sh[6];
        if (r.Seek(at) != YX_OK || r.Read(sh, 6) != YX_OK) return YX_ERR_READ;
        const uint32_t len = Le32(sh);
        if (len < 6 || len > size - at) return YX_ERR_READ;
        if (Le16(sh + 4) != kStamp) {
            at += len;
            continue;
        }
        // Height comes before width here. From byte 6 of sd on there is a nested chunk with a size
        // and type of its own. It begins at at + 12, so dataLen is measured from there, and its 6
        // header bytes count in dataLen.
        uint8_t sd[12];
        if (r.Read(sd, 12) != YX_OK) return YX_ERR_READ;
        const uint32_t stampH = Le16(sd), stampW = Le16(sd + 2);
        const uint16_t kind = Le16(sd + 10);
        status = CheckImageSize(stampW, stampH, 8);
        if (status != YX_OK) return status;
        const uint32_t dataLen = Le32(sd + 6);
        if (dataLen < 6 || dataLen > size - (at + 12)) return YX_ERR_READ;
        if (kind != kByteRun && kind != kCopy && kind != kStamp) return YX_ERR_FORMAT;
        // px starts as zeros: copy data shorter than the stamp leaves the remaining pixels at
        // index 0, and longer data is cut.
        std::vector<uint8_t> data(dataLen - 6), px(static_cast<size_t>(stampW) * stampH, 0);
        if (!data.empty() && r.Read(data.data(), data.size()) != YX_OK) return YX_ERR_READ;
        if (kind == kCopy) {
            std::memcpy(px.data(), data.data(), std::min(data.size(), px.size()));
        } else if (kind == kByteRun) {
            DecodeByteRun(data.data(), data.size(), px.data(), stampW, stampH);
        } else if ((status = TranslatedStamp(r, h, data, stampW, stampH, px)) != YX_OK) {
            return status;
        }
        RGBQUAD cube[256];
        CubePalette(cube);
        struct_YORL_Bitmap *dst = p->pBitmap;
        // The caller's bitmap is released only now that the pixels are ready, so an error before
        // this point leaves its contents alone.
        Y_FreeBitmap(dst);
        status = Y_CreateBitmap(dst, ALLOC_MAPPED, static_cast<int>(stampW), static_cast<int>(stampH), 8, ORDER_RGB,
                                cube, TOP_LEFT, nullptr, 0);
        if (status != YX_OK) return status;
        Y_AccessBitmap(dst);
        for (uint32_t y = 0; y < stampH; ++y)
            Y_PutBitmapRow(dst, px.data() + static_cast<size_t>(y) * stampW, static_cast<int>(y), stampW);
        Y_ReleaseBitmap(dst);
        return YX_OK;
    }
    // The first frame holds no stamp; later frames are not searched.
    return -65;
}

extern "C" YX_EXPORT int fltFreeData(void *pData, int) {
    FreeFrameState(static_cast<FrameState *>(pData));
    return 1;
}
