// The test programs' surfaces and status callback recorder.
#pragma once

#include "effects.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using yx::efx::DeleteObject;
using yx::efx::SelectObject;

// A 32-bit memory DC of w x h.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bm = nullptr, old = nullptr;
    int w, h;
    Surface(int width, int height) : w(width), h(height) {
        // The bitmap is made compatible with the screen DC because a fresh memory DC holds a
        // one-pixel monochrome bitmap, and a bitmap made from that would be monochrome too.
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bm = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bm);
    }
    ~Surface() {
        // A bitmap still selected into a DC cannot be deleted, so the original one goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // Rows are packed without padding, so pixel (x, y) starts at byte (y * w + x) * 3;
    // ShowsNewPicture indexes on that.
    std::vector<uint8_t> Read() const {
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
        EXPECT_TRUE(YxTestReadDc(dc, 0, 0, w, h, v.data()));
        return v;
    }
    // The same seed gives the same picture, since the unsigned products simply wrap. At (0, 0)
    // with seed 1, v becomes 0x9E3779B1 and the colour RGB(0x79, 0x37, 0x9E); the low byte is
    // dropped.
    void Fill(uint32_t seed) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t v = (x * 73856093u) ^ (y * 19349663u) ^ seed;
                v *= 2654435761u;
                SetPixel(dc, x, y, RGB(v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24));
            }
    }
};

// The status callback records what it is told and answers `answer`.
struct Progress {
    std::vector<int> seen;
    int answer = 1;
    static int Cb(int p, void *u) {
        auto *self = static_cast<Progress *>(u);
        self->seen.push_back(p);
        return self->answer;
    }
};
// The callback is registered with the address of p, so an instance must stay where it is while it
// lives. Nested instances restore each other in reverse order.
struct WithProgress {
    Progress p;
    STATUSCALLBACK saved;
    void *savedUser = nullptr;
    // The old callback and its user pointer are read before they are replaced; the other order
    // would save this recorder itself.
    WithProgress() { saved = Y_GetStatusCallBack(&savedUser), Y_SetStatusCallBack(&Progress::Cb, &p); }
    ~WithProgress() { Y_SetStatusCallBack(saved, savedUser); }
};

inline int Blt(HDC d, int xd, int yd, int w, int h, HDC s, int xs, int ys, uint32_t code, uint32_t grain,
               uint32_t delay = 0, int pass = 1, uint32_t maxPass = 1, BOOL transparent = FALSE, COLORREF tr = 0,
               uint32_t wand = 0, uint32_t rop = 0x00CC0020) {
    return Y_EfxEffectBlt(d, xd, yd, w, h, s, xs, ys, code, grain, delay, pass, maxPass, transparent, tr, wand,
                          RGB(255, 0, 0), rop);
}

// The copies into `dest` while `run` goes: (x, y, w, h) relative to the area
// origin, zero-sized ones left out unless asked for.
using Rect = std::array<int, 4>;
template <class F>
std::vector<Rect> CopyList(HDC dest, int ox, int oy, F run, bool keepEmpty = false, int kind = YX_GDILOG_BITBLT) {
    YxTestGdiLogStart();
    run();
    YxTestGdiLogStop();
    std::vector<Rect> out;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e;
        YxTestGdiLogGet(i, &e);
        // Copies between scratch DCs are logged as well, so an entry counts only if it has the
        // wanted kind and goes to `dest`.
        if (e.nKind != kind || e.hDC != dest) continue;
        if (!keepEmpty && (e.wDest == 0 || e.hDest == 0)) continue;
        out.push_back({e.xDest - ox, e.yDest - oy, e.wDest, e.hDest});
    }
    return out;
}

// A run of `code` on each area and grain ends with the new picture in the
// area (at (3, 2), from the source at (5, 1)), the rest as it was, and a
// ticker from 0 to 100 that never repeats itself.
struct Sweep {
    Surface src{70, 52}, dst{72, 54}, old{72, 54};
    std::vector<uint8_t> srcPix, oldPix;
    Sweep() {
        src.Fill(1);
        old.Fill(2);
        srcPix = src.Read(), oldPix = old.Read();
    }
    // Areas may be at most 65 x 50: the source columns run from 5 to W + 4 and must stay below 70,
    // and the checked rows reach H + 3 and must stay below 54. A failed ASSERT leaves only this
    // function, not the calling test.
    void Run(uint32_t code, const std::vector<std::array<int, 2>> &sizes, const std::vector<uint32_t> &grains) {
        WithProgress wp;
        for (const auto &sz : sizes)
            for (uint32_t g : grains) {
                const int W = sz[0], H = sz[1];
                // The old picture is put back before each run, or the result of the run before
                // could pass for this one's.
                BitBlt(dst.dc, 0, 0, 72, 54, old.dc, 0, 0, SRCCOPY);
                ASSERT_EQ(Blt(dst.dc, 3, 2, W, H, src.dc, 5, 1, code, g), 1) << code;
                ASSERT_TRUE(ShowsNewPicture(W, H)) << "code " << code << " area " << W << "x" << H << " grain " << g;
                const auto &s = wp.p.seen;
                ASSERT_GE(s.size(), 2u) << code;
                ASSERT_EQ(s.front(), 0) << code;
                ASSERT_EQ(s.back(), 100) << "code " << code << " area " << W << "x" << H << " grain " << g;
                for (size_t i = 1; i < s.size(); ++i) ASSERT_LT(s[i - 1], s[i]) << code;
                // One recorder serves all the runs, so the next one must start with an empty list
                // for its first value to be 0.
                wp.p.seen.clear();
            }
    }
    bool ShowsNewPicture(int W, int H) const {
        // The compared box reaches two pixels beyond the area on each side: for W = 10 it covers
        // columns 1 to 14 around the area's 3 to 12, so drawing just outside is caught.
        const int bx = 1, by = 0, bw = W + 4, bh = H + 4;
        std::vector<uint8_t> got(static_cast<size_t>(bw) * bh * 3);
        if (!YxTestReadDc(dst.dc, bx, by, bw, bh, got.data())) return false;
        for (int y = by; y < by + bh; ++y)
            for (int x = bx; x < bx + bw; ++x) {
                const bool in = x >= 3 && x < 3 + W && y >= 2 && y < 2 + H;
                const uint8_t *want = in ? &srcPix[((y - 2 + 1) * src.w + (x - 3 + 5)) * 3] : &oldPix[(y * dst.w + x) * 3];
                if (std::memcmp(&got[((y - by) * bw + x - bx) * 3], want, 3) != 0) return false;
            }
        return true;
    }
};

} // namespace
