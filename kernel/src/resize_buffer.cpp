// Buffer resize session: packed rows resized across in place by nearest
// neighbour, and how many target rows each source row makes.
#include "resize_internal.h"
#include "export_guard.h"

#include <cstring>
#include <new>
#include <vector>

struct ResizeBufferSession {
    int32_t nSrcWidth, nSrcHeight, nDstWidth, nDstHeight;
    int32_t nQx, nRx; // source over target width
    int32_t nQy, nRy; // target over source height
    int32_t nLast;    // last row asked for, -1 at the start
    int32_t nDirection; // +1 forward, -1 backward, 0 none yet
    int64_t nAcc;
    std::vector<uint8_t> copy; // a 12-bit row shrinking in place
};

using namespace yx::kernel;

YX_API int Y_StartResize(int nSrcWidth, int nSrcHeight, int nDstWidth, int nDstHeight, HRESIZE *phResize) try {
    if (nSrcWidth <= 0 || nSrcHeight <= 0 || nDstWidth <= 0 || nDstHeight <= 0)
        return YX_ERR_PARAMETER;
    if (!phResize)
        return YX_ERR_PARAMETER;
    auto *p = new (std::nothrow) ResizeBufferSession{};
    if (!p)
        return YX_ERR_NO_MEMORY;
    try {
        if (nDstWidth < nSrcWidth)
            p->copy.resize((static_cast<size_t>(nSrcWidth) * 12 + 7) / 8);
    } catch (const std::bad_alloc &) {
        delete p;
        return YX_ERR_NO_MEMORY;
    }
    p->nSrcWidth = nSrcWidth, p->nSrcHeight = nSrcHeight;
    p->nDstWidth = nDstWidth, p->nDstHeight = nDstHeight;
    p->nQx = nSrcWidth / nDstWidth, p->nRx = nSrcWidth % nDstWidth;
    p->nQy = nDstHeight / nSrcHeight, p->nRy = nDstHeight % nSrcHeight;
    p->nLast = -1;
    *phResize = p;
    return YX_OK;
} YX_CATCH(-1)

YX_API int Y_Resize(uint8_t *pBuffer, int nRow, int nBitsPerPixel, int *pnDstWidth, int *pnCount, HRESIZE hResize) try {
    if (!hResize)
        return YX_ERR_PARAMETER;
    ResizeBufferSession &s = *hResize;
    if (pnDstWidth)
        *pnDstWidth = s.nDstWidth;
    if (s.nSrcWidth == s.nDstWidth && s.nSrcHeight == s.nDstHeight) {
        if (pnCount)
            *pnCount = 1;
        return YX_OK;
    }
    const int64_t H = s.nSrcHeight, r = s.nRy;
    int count = s.nQy;
    auto forward = [&]() {
        s.nAcc += r;
        if (s.nAcc >= H)
            ++count, s.nAcc -= H;
    };
    if (s.nLast >= 0 && nRow == s.nLast + 1) {
        if (s.nDirection < 0)
            s.nAcc = (int64_t{nRow} * r) % H;
        forward();
        s.nDirection = 1;
    } else if (s.nLast >= 0 && nRow == s.nLast - 1) {
        // The accumulator must stand after this row's own step, so a walk up
        // gives each row the count a walk down gives it.
        if (s.nDirection > 0)
            s.nAcc = ((int64_t{nRow} + 1) * r) % H;
        s.nAcc -= r;
        if (s.nAcc < 0)
            ++count, s.nAcc += H;
        s.nDirection = -1;
    } else {
        s.nAcc = (int64_t{nRow < 0 ? 0 : nRow} * r) % H;
        forward();
        s.nDirection = 1;
    }
    s.nLast = nRow;
    if (pnCount)
        *pnCount = count;
    if (count == 0 || !pBuffer)
        return count;
    const int W = s.nSrcWidth, w = s.nDstWidth;
    if (w > W) {
        ReverseResizeScanLine(nBitsPerPixel, 0, 0, 0, W % w, pBuffer, pBuffer, w, w, true);
    } else if (w < W) {
        if (nBitsPerPixel < 8) {
            ReverseResizeScanLine(nBitsPerPixel, 0, s.nQx, 0, s.nRx, pBuffer, pBuffer, w, w, false);
        } else if (nBitsPerPixel == 12) {
            // The packed copier clears its destination first.
            std::memcpy(s.copy.data(), pBuffer, s.copy.size());
            const int nLine = static_cast<int>((static_cast<int64_t>(w) * 12 + 7) / 8);
            ResizeScanLine(12, nLine, 0, s.nQx, 0, s.nRx, s.copy.data(), pBuffer, w, w, false);
        } else {
            ResizeScanLine(nBitsPerPixel, 0, 0, s.nQx, 0, s.nRx, pBuffer, pBuffer, w, w, false);
        }
    }
    return count;
} YX_CATCH(-1)

YX_API int Y_StopResize(HRESIZE hResize) try {
    delete hResize;
    return YX_OK;
} YX_CATCH(-1)
