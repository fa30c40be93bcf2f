// Pixel-format conversion of one row in place: argument checks, the choice
// of conversion family, the common row writer and the public entries.
#include "convert_internal.h"
#include "export_guard.h"

#include <climits>

namespace yx::kernel::convert {
namespace {

bool IsTargetDepth(int d) {
    return (d >= 0 && d <= 8) || d == 12 || d == 16 || d == 24 || d == 32 || d == 48 || d == 64;
}

bool IsColorOrder(int o) {
    return o == ORDER_RGB || o == ORDER_BGR;
}

// The window's bits must lie inside the pixel and keep at least one bit.
bool WindowInside(int nLowBit, int nHighBit, int nDepth) {
    const int low = nLowBit < 0 ? 0 : nLowBit;
    const int high = nHighBit < 0 ? nDepth - 1 : nHighBit;
    return low <= high && high < nDepth;
}

} // namespace

Target MakeTarget(const Request &r) {
    Target t{};
    t.nDepth = r.nDst;
    t.bBgr = r.nNewOrder == ORDER_BGR;
    switch (r.nDst) {
    case 0: t.kind = Kind::Gray8; break;
    case 12: t.kind = Kind::Gray12; break;
    case 16: t.kind = (r.uFlags & CONVERT_DST_GRAY) ? Kind::Gray16 : Kind::W555; break;
    case 24: t.kind = Kind::C24; break;
    case 32: t.kind = Kind::C32; break;
    case 48: t.kind = Kind::C48; break;
    case 64: t.kind = Kind::C64; break;
    default:
        t.kind = Kind::Index;
        t.pPalette = r.pNewPalette ? r.pNewPalette : FixedPalette(r.nDst);
        t.nColors = 1 << r.nDst;
        break;
    }
    return t;
}

void WritePixels(uint8_t *pBuffer, int nFirst, int nCount, const Px *pPx, const Target &t) {
    switch (t.kind) {
    case Kind::Index:
        for (int i = 0; i < nCount; ++i)
            WritePacked(pBuffer, nFirst + i, t.nDepth, pPx[i].r);
        break;
    case Kind::Gray8: {
        uint8_t *p = pBuffer + nFirst;
        for (int i = 0; i < nCount; ++i)
            p[i] = static_cast<uint8_t>(pPx[i].r);
        break;
    }
    case Kind::Gray12:
        for (int i = 0; i < nCount; ++i)
            Write12(pBuffer, nFirst + i, pPx[i].r);
        break;
    case Kind::Gray16:
    case Kind::W555: {
        uint8_t *p = pBuffer + size_t(nFirst) * 2;
        for (int i = 0; i < nCount; ++i)
            Write16(p + 2 * i, pPx[i].r);
        break;
    }
    case Kind::C24:
    case Kind::C32: {
        const int step = t.kind == Kind::C24 ? 3 : 4;
        uint8_t *p = pBuffer + size_t(nFirst) * step;
        for (int i = 0; i < nCount; ++i, p += step) {
            const Px &x = pPx[i];
            p[0] = static_cast<uint8_t>(t.bBgr ? x.b : x.r);
            p[1] = static_cast<uint8_t>(x.g);
            p[2] = static_cast<uint8_t>(t.bBgr ? x.r : x.b);
            if (step == 4)
                p[3] = static_cast<uint8_t>(x.a);
        }
        break;
    }
    case Kind::C48:
    case Kind::C64: {
        const int step = t.kind == Kind::C48 ? 6 : 8;
        uint8_t *p = pBuffer + size_t(nFirst) * step;
        for (int i = 0; i < nCount; ++i, p += step) {
            const Px &x = pPx[i];
            Write16(p, t.bBgr ? x.b : x.r);
            Write16(p + 2, x.g);
            Write16(p + 4, t.bBgr ? x.r : x.b);
            if (step == 8)
                Write16(p + 6, x.a);
        }
        break;
    }
    }
}

} // namespace yx::kernel::convert

namespace yx::kernel {

int ConvertRow(const ConvertArgs &a) {
    using namespace convert;
    if (!a.pBuffer || a.nWidth < 1)
        return YX_ERR_PARAMETER;
    uint32_t f = a.uFlags & 0xFu;
    f = a.nOrder == ORDER_GRAY ? f | CONVERT_SRC_GRAY : f & ~CONVERT_SRC_GRAY;
    f = a.nNewOrder == ORDER_GRAY ? f | CONVERT_DST_GRAY : f & ~CONVERT_DST_GRAY;
    if ((f & CONVERT_SRC_LOWHIGH) && (f & CONVERT_DST_LOWHIGH))
        return YX_ERR_PARAMETER;
    if ((f & CONVERT_SRC_LOWHIGH) && !(f & CONVERT_SRC_GRAY))
        return YX_ERR_PARAMETER;
    if ((f & CONVERT_DST_LOWHIGH) && !(f & CONVERT_DST_GRAY))
        return YX_ERR_PARAMETER;
    if (a.nBitsPerPixel == 12 && !(f & CONVERT_SRC_GRAY))
        return YX_ERR_PARAMETER;
    if (a.nNewBitsPerPixel == 12 && !(f & CONVERT_DST_GRAY))
        return YX_ERR_PARAMETER;
    // A window over the whole pixel is no window.
    if ((f & CONVERT_SRC_LOWHIGH) && a.nLowBit <= 0 && (a.nHighBit < 0 || a.nHighBit == a.nBitsPerPixel - 1))
        f &= ~CONVERT_SRC_LOWHIGH;
    if ((f & CONVERT_DST_LOWHIGH) && a.nLowBit <= 0 &&
        (a.nHighBit < 0 || a.nHighBit == a.nNewBitsPerPixel - 1))
        f &= ~CONVERT_DST_LOWHIGH;

    const int src = a.nBitsPerPixel, dst = a.nNewBitsPerPixel;
    const bool srcDeep = src == 12 || src == 16;
    const bool srcColor = src == 24 || src == 32 || src == 48 || src == 64;
    if (!(srcDeep || srcColor || (src >= 0 && src <= 8)))
        return YX_ERR_PARAMETER;
    if (srcColor && !IsColorOrder(a.nOrder))
        return YX_ERR_PARAMETER;
    if (src == 16 && !IsColorOrder(a.nOrder) && a.nOrder != ORDER_GRAY)
        return YX_ERR_PARAMETER;
    if (!IsTargetDepth(dst))
        return YX_ERR_PARAMETER;
    if ((dst == 24 || dst == 32 || dst == 48 || dst == 64) && !IsColorOrder(a.nNewOrder))
        return YX_ERR_PARAMETER;
    // A 16-bit gray source writes 5-5-5 of any other order in the RGB layout.
    const bool src16Gray = src == 16 && a.nOrder == ORDER_GRAY;
    if (dst == 16 && !src16Gray && !IsColorOrder(a.nNewOrder) && a.nNewOrder != ORDER_GRAY)
        return YX_ERR_PARAMETER;
    // Windows are read only from deep gray sources and written only into
    // deep gray targets; one that keeps no bit of the pixel is refused.
    if ((f & CONVERT_SRC_LOWHIGH) && srcDeep && !WindowInside(a.nLowBit, a.nHighBit, src))
        return YX_ERR_PARAMETER;
    if ((f & CONVERT_DST_LOWHIGH) && (dst == 12 || dst == 16) && !WindowInside(a.nLowBit, a.nHighBit, dst))
        return YX_ERR_PARAMETER;

    Request r{a.pBuffer, a.nWidth, src, dst, a.nOrder, a.nNewOrder, a.pPalette, a.pNewPalette, f,
              a.nLowBit, a.nHighBit};
    if (src == 12)
        return ConvertFrom12(r);
    if (src16Gray)
        return ConvertFrom16Gray(r);
    if (src == 16)
        return ConvertFrom16Color(r);
    if (ConvertFast(r))
        return YX_OK;
    return ConvertFromColor(r);
}

} // namespace yx::kernel

using namespace yx::kernel;

YX_API int Y_ConvertBufferExt(uint8_t *pBuffer, int nWidth, int nBitsPerPixel, int nNewBitsPerPixel, int nOrder,
                              int nNewOrder, const RGBQUAD *pPalette, const RGBQUAD *pNewPalette, uint32_t uFlags,
                              int nLowBit, int nHighBit) try {
    return ConvertRow(ConvertArgs{pBuffer, nWidth, nBitsPerPixel, nNewBitsPerPixel, nOrder, nNewOrder, pPalette,
                                  pNewPalette, uFlags, nLowBit, nHighBit});
} YX_CATCH(-1)

YX_API int Y_ConvertBuffer(uint8_t *pBuffer, int nWidth, int nBitsPerPixel, int nNewBitsPerPixel, int nOrder,
                           int nNewOrder, const RGBQUAD *pPalette, const RGBQUAD *pNewPalette) try {
    uint32_t f = 0;
    if (nOrder == ORDER_GRAY)
        f |= CONVERT_SRC_GRAY;
    if (nNewOrder == ORDER_GRAY)
        f |= CONVERT_DST_GRAY;
    return Y_ConvertBufferExt(pBuffer, nWidth, nBitsPerPixel, nNewBitsPerPixel, nOrder, nNewOrder, pPalette,
                              pNewPalette, f, -1, -1);
} YX_CATCH(-1)

YX_API int Y_CalcConvertSize(int nWidth, int nBitsPerPixel, int nNewWidth, int nNewBitsPerPixel) try {
    // 64-bit arithmetic: a size that does not fit the result is refused
    // rather than wrapped into a buffer too small for the row.
    auto size = [](uint64_t w, uint64_t b) { return ((w * (b ? b : 8) + 31) / 32) * 4; };
    const uint64_t w = static_cast<uint32_t>(nWidth), b = static_cast<uint32_t>(nBitsPerPixel);
    const uint64_t nw = static_cast<uint32_t>(nNewWidth), nb = static_cast<uint32_t>(nNewBitsPerPixel);
    uint64_t m = size(w, b);
    if (size(nw, b) > m)
        m = size(nw, b);
    if (size(nw, nb) > m)
        m = size(nw, nb);
    return m > uint64_t{INT_MAX} ? YX_ERR_PARAMETER : static_cast<int>(m);
} YX_CATCH(-1)
