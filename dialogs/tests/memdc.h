// A memory DC of a given size for drawing a preview the direct way, read
// back as RGB.
#pragma once

#include "dialogs_internal.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace dlgtest {

struct MemoryDc {
    HDC screen, dc;
    HBITMAP surface;
    HGDIOBJ old;
    int w, h;
    MemoryDc(int width, int height) : w(width), h(height) {
        screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        surface = CreateCompatibleBitmap(screen, w, h);
        old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(surface));
    }
    ~MemoryDc() {
        SelectObject(dc, old);
        DeleteObject(reinterpret_cast<HGDIOBJ>(surface));
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    MemoryDc(const MemoryDc &) = delete;
    MemoryDc &operator=(const MemoryDc &) = delete;
    void Gray(const RECT &rc) {
        HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
        FillRect(dc, &rc, gray);
        DeleteObject(reinterpret_cast<HGDIOBJ>(gray));
    }
    // The whole surface gray and the picture (when there is one) fitted over
    // it, as a preview item's ground is laid; the rectangle 20 in from the
    // edges, where the preview draws.
    RECT Ground(struct_YORL_Bitmap *b) {
        RECT rc{0, 0, w, h};
        Gray(rc);
        if (b) EXPECT_EQ(yxdlg::DrawPreview(dc, rc, b), YX_OK);
        InflateRect(&rc, -20, -20);
        return rc;
    }
    std::vector<uint8_t> Pixels() {
        std::vector<uint8_t> px(size_t(w) * h * 3);
        EXPECT_TRUE(YxTestReadDc(dc, 0, 0, w, h, px.data()));
        return px;
    }
};

} // namespace dlgtest
