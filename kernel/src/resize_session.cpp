// Row/column resize session: any part of any row of a virtual resampled
// copy of a bitmap, converted (or dithered) to the caller's depth and order.
// Resampled source rows are cached so that neighbouring rows cost one fetch
// per source row crossed.
#include "resample_internal.h"
#include "resize_internal.h"
#include "rotate_internal.h"
#include "export_guard.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {
constexpr int32_t kSessionMagic = 2512;
constexpr int kCacheRows = 4;
} // namespace

struct ResizeBitmapSession {
    int32_t nMagic; // 2512 while the session lives
    struct_YORL_Bitmap *pBitmap;
    int W, H, nBits, nOrder;
    RGBQUAD pal[256];
    int nLow, nHigh;
    int w, h, nOutBits, nOutOrder;
    RGBQUAD outPal[256];
    int nOutColors;
    // working format
    int nWorkDepth; // 0: 8-bit gray, 16: 16-bit gray, 24, 48
    int nInDepth;   // depth converted from
    int nChannels;
    bool b16;
    bool bGrayOrder;
    const RGBQUAD *pInPal;
    uint32_t uInFlags;
    // stepping
    int qx, rx, qy, ry;
    bool bGrowX, bGrowY, bBicubic;
    float xv; // H / h
    float xh; // W / w
    int nShift; // left-edge repetition of a growing row
    RESIZEROWCALLBACK pfn;
    void *pUser;
    // buffers
    std::vector<uint8_t> line, conv, full, out, dithered;
    std::vector<float> M, U;
    struct Cached {
        int row = -1;
        uint64_t stamp = 0;
        std::vector<uint8_t> data;
    } cache[kCacheRows];
    uint64_t nStamp;
    std::vector<uint8_t> tmp[4];
    std::vector<uint32_t> sums;
    std::vector<float> Mj, Mk;
    struct_YORL_Bitmap aux;
    bool bDither;
    bool bDithering;
    int nLock;
};

namespace yx::kernel {
namespace {

using namespace resample;
using Session = ResizeBitmapSession;

int DefaultReader(struct_YORL_Bitmap *pBitmap, uint8_t *pBuffer, int nRow, int nCol, int nBytes, void *) {
    const int n = Y_GetBitmapRowCol(pBitmap, pBuffer, nRow, nCol, static_cast<uint32_t>(nBytes));
    return n == nBytes ? YX_OK : YX_ERR_READ;
}

size_t SampleBytes(const Session &s) { return s.b16 ? 2 : 1; }

// Source row k fetched, converted and resampled across into pOut.
int ResampledRow(Session &s, int k, uint8_t *pOut) {
    const int nBytes = static_cast<int>((static_cast<int64_t>(s.W) * s.nBits + 7) / 8);
    // blue-first 24-bit rows are resampled as they were read, from where
    // they lie when the bitmap's own rows are read
    const bool bAsRead = s.nInDepth == 24 && s.nWorkDepth == 24 && s.nOrder == ORDER_BGR && !s.uInFlags && !s.b16;
    const uint8_t *pInPlace = bAsRead && s.pfn == DefaultReader ? StoredRowPtr(s.pBitmap, k) : nullptr;
    int rc = YX_OK;
    if (!pInPlace && (rc = s.pfn(s.pBitmap, s.line.data(), k, 0, nBytes, s.pUser)) != YX_OK)
        return rc;
    const uint8_t *pConv = pInPlace ? pInPlace : bAsRead ? s.line.data() : s.conv.data();
    if (!bAsRead) {
        std::memcpy(s.conv.data(), s.line.data(), static_cast<size_t>(nBytes));
        rc = Y_ConvertBufferExt(s.conv.data(), s.W, s.nInDepth, s.nWorkDepth, s.nOrder,
                                s.bGrayOrder && s.nWorkDepth == 16 ? ORDER_GRAY : ORDER_BGR, s.pInPal, nullptr,
                                s.uInFlags, s.nLow, s.nHigh);
        if (rc < 0)
            return rc;
    }
    if (s.b16) {
        const auto *src = reinterpret_cast<const uint16_t *>(s.conv.data());
        auto *dst = reinterpret_cast<uint16_t *>(pOut);
        if (s.bBicubic)
            SplineResampleLine16(0, s.qx, 0, s.rx, 0, src, s.W, s.w, s.W, s.w, s.bGrowX, dst, s.M.data(), s.U.data(),
                                 s.nChannels);
        else
            ResampleLine16(0, s.qx, 0, s.rx, src, dst, s.w, s.W, s.w, s.bGrowX, s.nChannels);
    } else {
        if (s.bBicubic)
            SplineResampleLine8(0, s.qx, 0, s.rx, 0, pConv, s.W, s.w, s.W, s.w, s.bGrowX, pOut, s.M.data(),
                                s.U.data(), s.nChannels);
        else
            ResampleLine8(0, s.qx, 0, s.rx, pConv, pOut, s.w, s.W, s.w, s.bGrowX, s.nChannels);
    }
    return YX_OK;
}

// The resampled row k (clamped into the bitmap), from the cache when held.
int CachedRow(Session &s, int k, const uint8_t **ppRow) {
    k = std::clamp(k, 0, s.H - 1);
    Session::Cached *pOld = &s.cache[0];
    for (auto &c : s.cache) {
        if (c.row == k) {
            c.stamp = ++s.nStamp;
            *ppRow = c.data.data();
            return YX_OK;
        }
        if (c.stamp < pOld->stamp)
            pOld = &c;
    }
    pOld->row = -1;
    const int rc = ResampledRow(s, k, pOld->data.data());
    if (rc != YX_OK)
        return rc;
    pOld->row = k;
    pOld->stamp = ++s.nStamp;
    *ppRow = pOld->data.data();
    return YX_OK;
}

// Pixels [x0, x1) of the working row of target row nRow into s.full, at
// their place. Every vertical formula works sample by sample, so a window
// costs what it holds, not the target's width (a huge zoom shows little).
int VerticalRow(Session &s, int nRow, int x0, int x1) {
    const size_t nFirst = static_cast<size_t>(x0) * s.nChannels;
    const size_t nSamples = static_cast<size_t>(x1 - x0) * s.nChannels;
    const size_t nRowBytes = nSamples * SampleBytes(s);
    const size_t nSkip = nFirst * SampleBytes(s);
    uint8_t *pOut = s.full.data() + nSkip;
    int rc;
    if (!s.bGrowY) {
        const int64_t rowH = static_cast<int64_t>(nRow) * s.H;
        const int u = static_cast<int>(rowH / s.h);
        int D = s.qy + ((rowH % s.h) + s.ry >= s.h ? 1 : 0);
        if (D < 1)
            D = 1;
        if (!s.b16 && D <= kCacheRows) {
            // up to a cache's worth of rows stay put while the others are
            // fetched (the oldest row goes first): their mean in one pass
            const uint8_t *pRows[kCacheRows];
            for (int k = 0; k < D; ++k) {
                if ((rc = CachedRow(s, u + k, &pRows[k])) != YX_OK)
                    return rc;
                pRows[k] += nSkip;
            }
            BoxMean8(pRows, D, static_cast<int>(nSamples), pOut);
            return YX_OK;
        }
        std::fill(s.sums.begin(), s.sums.begin() + static_cast<std::ptrdiff_t>(nSamples), 0u);
        for (int k = 0; k < D; ++k) {
            const uint8_t *p;
            if ((rc = CachedRow(s, u + k, &p)) != YX_OK)
                return rc;
            p += nSkip;
            if (s.b16)
                BoxAdd16(reinterpret_cast<const uint16_t *>(p), s.sums.data(), static_cast<int>(nSamples));
            else
                BoxAdd8(p, s.sums.data(), static_cast<int>(nSamples));
        }
        if (s.b16)
            BoxStore16(s.sums.data(), D, static_cast<int>(nSamples), reinterpret_cast<uint16_t *>(pOut));
        else
            BoxStore8(s.sums.data(), D, static_cast<int>(nSamples), pOut);
        return YX_OK;
    }
    if (!s.bBicubic) {
        const int q = s.h / s.H;
        const int r1 = std::max(nRow - q / 2, 0);
        const int u = static_cast<int>(((static_cast<int64_t>(r1) + 1) * s.H - 1) / s.h);
        const int start = static_cast<int>(static_cast<int64_t>(u) * s.h / s.H);
        const int end = static_cast<int>((static_cast<int64_t>(u) + 1) * s.h / s.H);
        const int D = std::max(end - start, 1);
        const uint8_t *a, *b;
        if ((rc = CachedRow(s, u, &a)) != YX_OK)
            return rc;
        if ((rc = CachedRow(s, u + 1 < s.H ? u + 1 : u, &b)) != YX_OK)
            return rc;
        // the cache may have replaced row a while fetching b
        if ((rc = CachedRow(s, u, &a)) != YX_OK)
            return rc;
        a += nSkip, b += nSkip;
        if (s.b16)
            RampRow16(reinterpret_cast<const uint16_t *>(a), reinterpret_cast<const uint16_t *>(b), r1 - start, D,
                      static_cast<int>(nSamples), reinterpret_cast<uint16_t *>(pOut));
        else
            RampRow8(a, b, r1 - start, D, static_cast<int>(nSamples), pOut);
        return YX_OK;
    }
    const int r1 = std::max(nRow - static_cast<int>(0.5f / s.xv), 0);
    float t = static_cast<float>(r1) * s.xv;
    const int u = static_cast<int>(t);
    t -= static_cast<float>(u);
    const int rows[4] = {u - 1 < 0 ? u : u - 1, u, u + 1, u + 2};
    for (int i = 0; i < 4; ++i) {
        const uint8_t *p;
        if ((rc = CachedRow(s, rows[i], &p)) != YX_OK)
            return rc;
        std::memcpy(s.tmp[i].data(), p + nSkip, nRowBytes);
    }
    if (s.b16) {
        const auto *y0 = reinterpret_cast<const uint16_t *>(s.tmp[0].data());
        const auto *y1 = reinterpret_cast<const uint16_t *>(s.tmp[1].data());
        const auto *y2 = reinterpret_cast<const uint16_t *>(s.tmp[2].data());
        const auto *y3 = reinterpret_cast<const uint16_t *>(s.tmp[3].data());
        SplineWindow16(y0, y1, y2, y3, static_cast<int>(nSamples), s.Mj.data(), s.Mk.data());
        SplineRow16(y1, y2, s.Mj.data(), s.Mk.data(), t, static_cast<int>(nSamples),
                    reinterpret_cast<uint16_t *>(pOut));
    } else {
        SplineWindow8(s.tmp[0].data(), s.tmp[1].data(), s.tmp[2].data(), s.tmp[3].data(), static_cast<int>(nSamples),
                      s.Mj.data(), s.Mk.data());
        SplineRow8(s.tmp[1].data(), s.tmp[2].data(), s.Mj.data(), s.Mk.data(), t, static_cast<int>(nSamples), pOut);
    }
    return YX_OK;
}

// Copies nPixels pixels of nBits from bit 0 of pSrc to bit nBitOffset of pDst.
void PlaceBits(const uint8_t *pSrc, uint8_t *pDst, size_t nDstBytes, int nBitOffset, size_t nBits) {
    std::memset(pDst, 0, nDstBytes);
    if (nBitOffset == 0) {
        std::memcpy(pDst, pSrc, std::min(nDstBytes, (nBits + 7) / 8));
        return;
    }
    for (size_t i = 0; i < nBits; ++i) {
        const size_t o = i + static_cast<size_t>(nBitOffset);
        if ((o >> 3) >= nDstBytes)
            break;
        if ((pSrc[i >> 3] >> (7 - (i & 7))) & 1)
            pDst[o >> 3] |= static_cast<uint8_t>(0x80u >> (o & 7));
    }
}

void Release(Session *s) {
    if (!s)
        return;
    if (s->bDithering)
        Y_StopDithering(&s->aux);
    s->nMagic = 0;
    delete s;
}

} // namespace
} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_StartResizeBitmap(struct_YORL_Bitmap *pBitmap, int nWidth, int nHeight, int nBitsPerPixel,
                               const RGBQUAD *pPalette, int nColors, uint32_t uFlags, RESIZEROWCALLBACK pfnCallback,
                               void *pUserData, HRESIZEBITMAP *phResize) try {
    if (!pBitmap)
        return YX_ERR_BITMAP;
    if (!phResize)
        return YX_ERR_PARAMETER;
    // Sizes the stepping divides by; a session over them could only fault.
    if (nWidth <= 0 || nHeight <= 0 || pBitmap->nWidth <= 0 || pBitmap->nHeight <= 0)
        return YX_ERR_PARAMETER;
    auto *s = new (std::nothrow) Session{};
    if (!s)
        return YX_ERR_NO_MEMORY;
    s->nMagic = kSessionMagic;
    s->pBitmap = pBitmap;
    s->W = pBitmap->nWidth, s->H = pBitmap->nHeight, s->nBits = pBitmap->nBitsPerPixel, s->nOrder = pBitmap->nOrder;
    s->w = nWidth, s->h = nHeight;
    s->nOutOrder = (uFlags & RESIZE_ROWS_BGR) ? ORDER_BGR : (uFlags & RESIZE_ROWS_GRAY) ? ORDER_GRAY : ORDER_RGB;
    s->bBicubic = (uFlags & RESIZE_ROWS_BICUBIC) && !(nWidth <= s->W && nHeight <= s->H);
    const bool bUseLut = (pBitmap->uFlags & BITMAP_USELUT) != 0;
    s->nLow = bUseLut ? pBitmap->nLowBit : pBitmap->nDataLowBit;
    s->nHigh = bUseLut ? pBitmap->nHighBit : pBitmap->nDataHighBit;

    // working format
    const int nPal = ReadBitmapPalette(pBitmap, s->pal);
    const int grayKind = s->nBits <= 8 ? Y_IsGrayScaleBitmap(pBitmap) : GRAY_NO;
    s->nInDepth = s->nBits;
    s->pInPal = s->pal;
    s->uInFlags = 0;
    if (s->nOrder == ORDER_GRAY && !pBitmap->pLUT && (s->nBits == 12 || s->nBits == 16)) {
        s->nWorkDepth = 16, s->nChannels = 1, s->b16 = true, s->bGrayOrder = true, s->uInFlags = 7;
        s->pInPal = nullptr;
    } else if (s->nBits <= 8 && grayKind != GRAY_NO) {
        s->nWorkDepth = 0, s->nChannels = 1;
        if (s->nBits == 8 && grayKind == GRAY_ORDEREDNORMAL && nPal == 256)
            s->nInDepth = 0;
    } else if (s->nBits == 48 || s->nBits == 64) {
        s->nWorkDepth = 48, s->nChannels = 3, s->b16 = true;
    } else {
        s->nWorkDepth = 24, s->nChannels = 3;
        if (s->nOrder == ORDER_GRAY) {
            s->bGrayOrder = true, s->uInFlags = 5;
            s->pInPal = pBitmap->pLUT;
        }
    }

    // output depth and dithering
    s->nOutBits = nBitsPerPixel > 0 ? nBitsPerPixel : s->nBits;
    const RGBQUAD *pTarget = pPalette ? pPalette : s->pal;
    int nTarget = pPalette ? nColors : (pBitmap->nColors > 0 ? std::min(pBitmap->nColors, nPal) : nPal);
    nTarget = std::clamp(nTarget, 0, 256);
    bool bGrayOut = false;
    if (s->nOutOrder != ORDER_GRAY) {
        if (s->nOutBits == 8) {
            if (pPalette)
                bGrayOut = (nColors == 256 || nColors == 0) && Y_IsGrayScalePalette(pPalette, nColors) == 1;
            else
                bGrayOut = Y_IsGrayScaleBitmap(pBitmap) == GRAY_ORDEREDNORMAL;
            s->bDither = !bGrayOut;
        } else if (s->nOutBits < 8) {
            s->bDither = true;
        }
    }
    if (bGrayOut)
        s->nOutBits = 0;
    if (!((s->nOutBits >= 0 && s->nOutBits <= 8) || s->nOutBits == 12 || s->nOutBits == 16 || s->nOutBits == 24 ||
          s->nOutBits == 32 || s->nOutBits == 48 || s->nOutBits == 64)) {
        Release(s);
        return YX_ERR_PARAMETER;
    }

    // stepping
    const int W = s->W, H = s->H, w = s->w, h = s->h;
    s->bGrowX = w >= W;
    if (s->bGrowX)
        s->qx = w / W, s->rx = w % W;
    else
        s->qx = W / w, s->rx = W % w;
    s->bGrowY = h >= H;
    if (s->bGrowY) {
        s->qy = h / H, s->ry = h % H;
    } else if (s->bBicubic && h > 1) {
        s->qy = (H - 1) / (h - 1), s->ry = (H - 1) % (h - 1);
    } else {
        s->qy = H / h, s->ry = H % h;
    }
    s->xv = static_cast<float>(H) / static_cast<float>(h);
    s->xh = static_cast<float>(W) / static_cast<float>(w);
    s->nShift = !s->bGrowX ? 0 : s->bBicubic ? static_cast<int>(0.5f / s->xh) : s->qx / 2;

    // buffers
    const size_t nSample = s->b16 ? 2 : 1;
    const size_t nSamples = static_cast<size_t>(w) * s->nChannels;
    const size_t nWorkPixel = static_cast<size_t>(s->nChannels) * nSample;
    const size_t nSrcBytes = static_cast<size_t>((static_cast<int64_t>(W) * s->nBits + 7) / 8);
    try {
        s->line.resize(nSrcBytes + 16);
        s->conv.resize(std::max(nSrcBytes, static_cast<size_t>(W) * std::max<size_t>(nWorkPixel, 3)) + 16);
        s->full.resize((nSamples + static_cast<size_t>(s->nShift) * s->nChannels) * nSample + 16);
        s->out.resize(std::max<size_t>(static_cast<size_t>(w) + s->nShift, 1) * 8 + 16);
        for (auto &c : s->cache)
            c.data.resize(nSamples * nSample + 16);
        if (s->bBicubic) {
            for (auto &t : s->tmp)
                t.resize(nSamples * nSample + 16);
            s->Mj.resize(nSamples);
            s->Mk.resize(nSamples);
            if (s->bGrowX) {
                s->M.resize(static_cast<size_t>(W) * s->nChannels);
                s->U.resize(static_cast<size_t>(W) * s->nChannels);
            }
        }
        if (!s->bGrowY)
            s->sums.resize(nSamples);
        if (s->bDither)
            s->dithered.resize(static_cast<size_t>(w) + 16);
    } catch (const std::bad_alloc &) {
        Release(s);
        return YX_ERR_NO_MEMORY;
    }

    if (s->bDither) {
        const int nAuxBits = s->nWorkDepth == 0 ? 8 : s->nWorkDepth;
        int rc = Y_InitBitmap(&s->aux, w, h, nAuxBits);
        if (rc != YX_OK) {
            Release(s);
            return rc;
        }
        HPALETTE hGray = nullptr;
        if (s->nWorkDepth == 0) {
            hGray = Y_CreateGrayPalette(8);
            s->aux.hPalette = hGray;
            s->aux.nColors = 256;
        }
        s->aux.nOrder = s->bGrayOrder && s->nWorkDepth == 16 ? ORDER_GRAY : ORDER_BGR;
        s->aux.nDitheringMethod = static_cast<int>((uFlags >> 16) & 0xFF);
        if (nTarget > 0) {
            std::memcpy(s->outPal, pTarget, sizeof(RGBQUAD) * static_cast<size_t>(nTarget));
            rc = Y_StartDitheringExt(&s->aux, s->outPal, static_cast<uint32_t>(nTarget), s->nOutBits, nullptr);
        } else { // no palette at all: the fixed one of the range
            rc = Y_StartDitheringExt(&s->aux, nullptr, 1u << s->nOutBits, s->nOutBits, nullptr);
        }
        if (hGray) {
            s->aux.hPalette = nullptr;
            DeleteObject(reinterpret_cast<HGDIOBJ>(hGray));
        }
        if (rc != YX_OK) {
            Release(s);
            return rc;
        }
        s->bDithering = true;
        s->nOutColors = nTarget;
    }

    s->nLock = Y_LockBitmap(pBitmap);
    s->pfn = pfnCallback ? pfnCallback : DefaultReader;
    s->pUser = pfnCallback ? pUserData : s;
    *phResize = s;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_GetResizedRowCol(HRESIZEBITMAP hResize, uint8_t *pBuffer, int nRow, int nCol, int nBytes) try {
    if (!hResize || hResize->nMagic != kSessionMagic)
        return YX_ERR_PARAMETER;
    Session &s = *hResize;
    // Out-of-range requests are clamped rather than read past the rows.
    if (!pBuffer || nBytes <= 0)
        return YX_ERR_PARAMETER;
    nRow = std::clamp(nRow, 0, s.h - 1);
    nCol = std::clamp(nCol, 0, s.w - 1);
    const int bpp = s.nOutBits == 0 ? 8 : s.nOutBits;
    // first delivered column and pixel count
    const int c0 = std::max(nCol - s.nShift, 0);
    int f;
    if (!s.bGrowX)
        f = static_cast<int>(static_cast<int64_t>(nCol) * s.W / s.w);
    else if (s.bBicubic)
        f = static_cast<int>(static_cast<float>(c0) * s.xh);
    else
        f = static_cast<int>(((static_cast<int64_t>(c0) + 1) * s.W - 1) / s.w);
    const int c1 = (f == 0 || !s.bGrowX) ? nCol : c0;
    const int nPhase = static_cast<int>((static_cast<int64_t>(c1) * bpp) % 8);
    int n = static_cast<int>((8 * static_cast<int64_t>(nBytes) - nPhase) / bpp);
    n = std::min(n, s.w - c1);
    if (n <= 0)
        return YX_OK;

    // the columns delivered, and the last one where the row is continued
    // flat; a dithered line carries its errors from the left edge on
    const int x0 = s.bDithering ? 0 : nCol, x1 = s.bDithering ? s.w : std::min(nCol + n, s.w);
    int rc = VerticalRow(s, nRow, x0, x1);
    if (rc != YX_OK)
        return rc;
    const size_t nPixel = static_cast<size_t>(s.nChannels) * (s.b16 ? 2 : 1);
    uint8_t *full = s.full.data();
    // flat beyond the right end
    for (int x = s.w; x < nCol + n; ++x)
        std::memcpy(full + static_cast<size_t>(x) * nPixel, full + static_cast<size_t>(s.w - 1) * nPixel, nPixel);

    std::vector<uint8_t> &out = s.out;
    const size_t nOutBits = static_cast<size_t>(n) * bpp;
    if (s.bDithering) {
        rc = Y_DitherLine(&s.aux, full, s.dithered.data());
        if (rc < 0)
            return rc;
        std::memset(out.data(), 0, (nOutBits + 7) / 8 + 1);
        const int m = std::min(n, s.w - nCol);
        for (int i = 0; i < m; ++i) {
            const size_t sb = static_cast<size_t>(nCol + i) * bpp;
            const size_t db = static_cast<size_t>(i) * bpp;
            for (int b = 0; b < bpp; ++b) {
                const size_t so = sb + b, dof = db + b;
                if ((s.dithered[so >> 3] >> (7 - (so & 7))) & 1)
                    out[dof >> 3] |= static_cast<uint8_t>(0x80u >> (dof & 7));
            }
        }
    } else {
        std::memcpy(out.data(), full + static_cast<size_t>(nCol) * nPixel, static_cast<size_t>(n) * nPixel);
        const int nWorkOrder = s.bGrayOrder && s.nWorkDepth == 16 ? ORDER_GRAY : ORDER_BGR;
        const bool bSame = s.nWorkDepth == s.nOutBits && (nWorkOrder == s.nOutOrder || s.nWorkDepth == 0);
        if (!bSame) {
            rc = Y_ConvertBufferExt(out.data(), n, s.nWorkDepth, s.nOutBits, nWorkOrder, s.nOutOrder, nullptr,
                                    nullptr, s.bGrayOrder ? 3u : 0u, -1, -1);
            if (rc < 0)
                return rc;
        }
    }
    std::vector<uint8_t> placed(static_cast<size_t>(nBytes));
    PlaceBits(out.data(), placed.data(), placed.size(), nPhase, nOutBits);
    std::memcpy(pBuffer, placed.data(), placed.size());
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_StopResizeBitmap(HRESIZEBITMAP hResize) try {
    if (!hResize || hResize->nMagic != kSessionMagic)
        return YX_ERR_PARAMETER;
    Y_UnlockBitmap(hResize->pBitmap, hResize->nLock);
    Release(hResize);
    return YX_OK;
} YX_CATCH(-1)
