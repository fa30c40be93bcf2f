// The masked copy in one pass: what the copies through two scratch bitmaps
// of the destination's format make (destination AND mask, source by the
// raster operation AND NOT mask, the two ORed), worked out a pixel at a
// time without the scratch bitmaps. It takes only the cases where every one
// of those copies moves stored values unchanged; the rest are left to the
// caller's copies.
#include "gdi.h"
#include "rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace yx::plat {
namespace {

std::shared_ptr<Dc> MemoryDc(HDC h) {
    std::shared_ptr<Dc> dc = GetGdiObject<Dc>(h, GdiKind::Dc);
    if (!dc || dc->dcKind != DcKind::Memory) return nullptr;
    return dc;
}

bool SameRgb(const std::vector<RGBQUAD> &a, const std::vector<RGBQUAD> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].rgbRed != b[i].rgbRed || a[i].rgbGreen != b[i].rgbGreen || a[i].rgbBlue != b[i].rgbBlue) return false;
    return true;
}

// The masks a device bitmap of this depth has (CreateCompatibleBitmap).
bool DeviceMasks(const Bitmap &b) {
    if (b.bits == 16) return b.masks[0] == 0x7C00 && b.masks[1] == 0x03E0 && b.masks[2] == 0x001F;
    if (b.bits == 32) return b.masks[0] == 0xFF0000 && b.masks[1] == 0xFF00 && b.masks[2] == 0xFF;
    return true;
}

bool Inside(const Bitmap &b, int64_t x, int64_t y, int w, int h) {
    return x >= 0 && y >= 0 && x + w <= b.width && y + h <= b.height;
}

bool Overlap(const Bitmap &a, const Bitmap &b) {
    const uint8_t *a0 = a.pixels, *a1 = a.pixels + static_cast<size_t>(a.stride) * a.height;
    const uint8_t *b0 = b.pixels, *b1 = b.pixels + static_cast<size_t>(b.stride) * b.height;
    return a0 < b1 && b0 < a1;
}

} // namespace
} // namespace yx::plat

using namespace yx::plat;

YXPLAT_API BOOL YxMaskedBlt(HDC hdcDest, int xDest, int yDest, int nWidth, int nHeight, HDC hdcSrc, int xSrc, int ySrc,
                            HDC hdcMask, int xMask, int yMask, DWORD rop) {
    const uint8_t code = static_cast<uint8_t>(rop >> 16);
    // a pattern would come from the scratch DC's stock brush: not done here
    if (nWidth <= 0 || nHeight <= 0 || ((code >> 4) ^ code) & 0x0F) return FALSE;
    std::shared_ptr<Dc> dst = MemoryDc(hdcDest), src = MemoryDc(hdcSrc), msk = MemoryDc(hdcMask);
    if (!dst || !src || !msk || dst == src || dst == msk) return FALSE;
    std::unique_lock<std::mutex> l1(dst->mu, std::defer_lock), l2(src->mu, std::defer_lock),
        l3(msk->mu, std::defer_lock);
    if (msk == src) std::lock(l1, l2);
    else std::lock(l1, l2, l3);
    if (dst->mapMode != MM_TEXT || src->mapMode != MM_TEXT || msk->mapMode != MM_TEXT || !dst->bitmap ||
        !src->bitmap || !msk->bitmap)
        return FALSE;
    Bitmap &D = *dst->bitmap;
    const Bitmap &S = *src->bitmap, &M = *msk->bitmap;
    if (!D.pixels || !S.pixels || !M.pixels || &D == &S || &D == &M || Overlap(D, S) || Overlap(D, M)) return FALSE;
    // the scratch bitmaps are device bitmaps of the destination's depth with
    // its colour table: every copy between them, the destination and the
    // source must keep stored values as they are
    if (M.bits != 1 || S.bits != D.bits || !DeviceMasks(D) || !DeviceMasks(S)) return FALSE;
    if (D.bits <= 8 && (D.colors.size() != (size_t{1} << D.bits) || !SameRgb(S.colors, D.colors))) return FALSE;
    const Device *dev = dst->device.get();
    if (dev && dev->palette && dev->bits == D.bits) return FALSE; // the system palette's nearest entries
    const auto dOrg = [](const Dc &dc) {
        return std::pair<int64_t, int64_t>{static_cast<int64_t>(dc.viewportOrg.x) - dc.windowOrg.x,
                                           static_cast<int64_t>(dc.viewportOrg.y) - dc.windowOrg.y};
    };
    const auto [dox, doy] = dOrg(*dst);
    const auto [sox, soy] = dOrg(*src);
    const auto [mox, moy] = dOrg(*msk);
    const int64_t dx = xDest + dox, dy = yDest + doy, sx = xSrc + sox, sy = ySrc + soy, mx = xMask + mox,
                  my = yMask + moy;
    if (!Inside(D, dx, dy, nWidth, nHeight) || !Inside(S, sx, sy, nWidth, nHeight) ||
        !Inside(M, mx, my, nWidth, nHeight))
        return FALSE;

    // The mask's two values as the scratch bitmap holds them: a device
    // bitmap through the scratch DC's text (black) and background (white)
    // colours, a DIB through its colour table; one bit onto one bit as stored.
    const bool monoDevice = !M.dib;
    uint32_t m0, m1;
    if (D.bits == 1 && (monoDevice || SameRgb(M.colors, D.colors))) {
        m0 = 0, m1 = 1;
    } else {
        m0 = D.ToRaw(monoDevice ? RGB(0, 0, 0) : M.FromRaw(0));
        m1 = D.ToRaw(monoDevice ? RGB(255, 255, 255) : M.FromRaw(1));
    }
    const uint32_t all = D.RawMask();
    // the operation's results for (S, D) = (0, 0), (0, 1), (1, 0), (1, 1)
    const uint32_t t00 = code & 0x01 ? ~0u : 0, t01 = code & 0x02 ? ~0u : 0, t10 = code & 0x04 ? ~0u : 0,
                   t11 = code & 0x08 ? ~0u : 0;
    auto op = [=](uint32_t s, uint32_t d) { return (~s & ~d & t00) | (~s & d & t01) | (s & ~d & t10) | (s & d & t11); };
    auto combine = [=](uint32_t s, uint32_t d, uint32_t m) { return ((d & m) | (op(s, d) & ~m)) & all; };

    ClipRows clip(dst->clip.get());
    const int x0 = static_cast<int>(dx), y0 = static_cast<int>(dy);
    const int sx0 = static_cast<int>(sx), sy0 = static_cast<int>(sy), mx0 = static_cast<int>(mx),
              my0 = static_cast<int>(my);
    // eight pixels' mask values a byte of mask bits
    std::array<uint32_t, 256 * 8> lut{};
    if (D.bits == 32)
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k) lut[static_cast<size_t>(b) * 8 + k] = (b >> (7 - k)) & 1 ? m1 : m0;
    for (int j = 0; j < nHeight; ++j) {
        const uint8_t *mr = RowOf(M, my0 + j);
        uint8_t *drow = RowOf(D, y0 + j);
        const uint8_t *srow = RowOf(S, sy0 + j);
        clip(y0 + j, x0, x0 + nWidth, [&](int a, int e) {
            int i = a - x0;
            const int end = e - x0;
            auto bit = [&](int k) { return (mr[(mx0 + k) >> 3] >> (7 - ((mx0 + k) & 7))) & 1; };
            if (D.bits != 32) {
                for (; i < end; ++i) {
                    const uint32_t d = D.ReadRaw(x0 + i, y0 + j), s = S.ReadRaw(sx0 + i, sy0 + j);
                    D.WriteRaw(x0 + i, y0 + j, combine(s, d, bit(i) ? m1 : m0));
                }
                return;
            }
            // a caller's DIB need not be word aligned: words through memcpy
            uint8_t *dp = drow + static_cast<size_t>(x0) * 4;
            const uint8_t *sp = srow + static_cast<size_t>(sx0) * 4;
            auto one = [&](int k, uint32_t m) {
                uint32_t d, s;
                std::memcpy(&d, dp + 4 * static_cast<size_t>(k), 4);
                std::memcpy(&s, sp + 4 * static_cast<size_t>(k), 4);
                d = combine(s, d, m);
                std::memcpy(dp + 4 * static_cast<size_t>(k), &d, 4);
            };
            for (; i < end && ((mx0 + i) & 7); ++i) one(i, bit(i) ? m1 : m0);
            for (; i + 8 <= end; i += 8) {
                const uint32_t *m = &lut[static_cast<size_t>(mr[(mx0 + i) >> 3]) * 8];
                uint32_t d[8], s[8];
                std::memcpy(d, dp + 4 * static_cast<size_t>(i), sizeof d);
                std::memcpy(s, sp + 4 * static_cast<size_t>(i), sizeof s);
                for (int k = 0; k < 8; ++k) d[k] = (d[k] & m[k]) | (op(s[k], d[k]) & ~m[k]);
                std::memcpy(dp + 4 * static_cast<size_t>(i), d, sizeof d);
            }
            for (; i < end; ++i) one(i, bit(i) ? m1 : m0);
        });
    }
    return TRUE;
}
