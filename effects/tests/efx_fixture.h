// The test programs' surfaces and status callback recorder.
#pragma once

#include "effects.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <cstdint>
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
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bm = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bm);
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    std::vector<uint8_t> Read() const {
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
        EXPECT_TRUE(YxTestReadDc(dc, 0, 0, w, h, v.data()));
        return v;
    }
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
struct WithProgress {
    Progress p;
    STATUSCALLBACK saved;
    void *savedUser = nullptr;
    WithProgress() { saved = Y_GetStatusCallBack(&savedUser), Y_SetStatusCallBack(&Progress::Cb, &p); }
    ~WithProgress() { Y_SetStatusCallBack(saved, savedUser); }
};

} // namespace
