// A drawing shown in a 160 x 120 window, for the view engines' tests: units
// 0..160 x 0..120 around the centre, white background, front camera.
#pragma once

#include "vec_testkit.h"

#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <vector>

namespace vt {

// Gives a view-engine test a real window and a drawing set up to fill it, then turns what the
// engine draws into pixels that can be compared. SetUp prepares the drawing but attaches no
// engine: the test does that on wnd, and then calls Realize, which draws into a fresh bitmap each
// time.
constexpr int kViewW = 160, kViewH = 120;

struct EngineView : ::testing::Test {
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefWindowProcA(w, m, wp, lp); };
        wc.lpszClassName = "YxTestEngineView";
        // The class is not unregistered between tests, so a later registration can find it in
        // place. The result is ignored and the window is asserted instead.
        RegisterClassA(&wc);
        wnd = NewWindow();
        ASSERT_NE(wnd, nullptr);
        ActiveLayer(&d);
        const RECT vp{0, 0, kViewW, kViewH};
        Y_VecSetViewport(&d, &vp);
        const _VECTORPOINT lo = P(0, 0), hi = P(kViewW, kViewH), origin = P(kViewW / 2.0, kViewH / 2.0);
        Y_VecSetParallelogram(&d, &lo, &hi);
        Y_VecSetOrigin(&d, &origin);
        Y_VecSetCamera(&d, nullptr);
        Y_VecSetBackgroundColor(&d, 0xFFFFFF);
    }
    void TearDown() override { DestroyWindow(wnd); }

    static HWND NewWindow() {
        return CreateWindowExA(0, "YxTestEngineView", nullptr, 0, 0, 0, kViewW, kViewH, nullptr, nullptr, nullptr,
                               nullptr);
    }

    // Y_VecRealize into a 24-bit bitmap that starts as `start`, as 0x00RRGGBB.
    std::vector<uint32_t> Realize(int erase = 1, COLORREF start = 0x00FF00) {
        struct_YORL_Bitmap b{};
        EXPECT_EQ(Y_InitBitmap(&b, kViewW, kViewH, 24), YX_OK);
        EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_NOTILES), YX_OK);
        HDC bdc = Y_CreateYorlDC(&b);
        // The default green differs from the white background, so pixels the engine leaves alone
        // stand out.
        HBRUSH fill = CreateSolidBrush(start);
        const RECT all{0, 0, kViewW, kViewH};
        FillRect(bdc, &all, fill);
        DeleteObject(reinterpret_cast<HGDIOBJ>(fill));
        Y_DeleteYorlDC(bdc);
        EXPECT_EQ(Y_VecRealize(&b, &d, erase), YX_OK);
        bdc = Y_CreateYorlDC(&b);
        std::vector<uint8_t> rgb(static_cast<size_t>(kViewW) * kViewH * 3);
        EXPECT_TRUE(YxTestReadDc(bdc, 0, 0, kViewW, kViewH, rgb.data()));
        Y_DeleteYorlDC(bdc);
        Y_FreeBitmap(&b);
        std::vector<uint32_t> px(static_cast<size_t>(kViewW) * kViewH);
        // COLORREF keeps red in its low byte, the result in its high one: a start of 0x0000FF
        // reads back as 0xFF0000 where nothing was drawn.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = static_cast<uint32_t>(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
        return px;
    }

    Drawing d;
    HWND wnd = nullptr;
};

} // namespace vt
