// The bitmap window's messages with the n-th allocation made to fail in
// turn: every message answers, no exception leaves the window procedure,
// and the same work goes through as before afterwards.
#include <yx/yxbitmapwnd.h>
#include <yx/yxkernel.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include "alloc_picture.h"
#include "fail_alloc.h"

#include <vector>

#include <functional>

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(BitmapWindowUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
    Y_UseBitmapClass();
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "bitmap window alloc parent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "bitmap window alloc parent", "parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    // a window made, given a picture of its own, worked on, painted and
    // destroyed; the answer of the work
    auto withPicture = [parent](std::function<long(HWND)> work) {
        return [parent, work] {
            // (the platform's own window making is not tried: it is no export
            // of the library)
            HWND c;
            {
                const yx::test::NoFailures quiet;
                c = CreateWindowExA(0, YX_BITMAPWND_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 60, 40, parent, nullptr,
                                    nullptr, nullptr);
            }
            if (!c) return long{-1};
            long st;
            {
                yx::test::Picture p;
                st = p.status;
                if (st == 1) st = static_cast<long>(SendMessageA(c, BWM_SETBITMAP, 1, reinterpret_cast<LPARAM>(&p.b)));
                if (st == 1) p.b.uFlags &= ~BITMAP_ALLOCATED; // the window's now
            }
            if (st == 1) st = work(c);
            UpdateWindow(c);
            // the window's teardown allocates: it is not tried
            const yx::test::NoFailures quiet;
            DestroyWindow(c);
            return st;
        };
    };
    // a message whose work threw answers 0 (the window procedure's guard),
    // one whose call failed that call's status
    auto failed = [](long st) { return st <= 0; };
    const std::vector<yx::test::AllocFamily> families{
        {"a picture set and painted", withPicture([](HWND) { return long{1}; }), failed},
        {"turned a quarter, resized",
         withPicture([](HWND c) { return static_cast<long>(SendMessageA(c, BWM_ROTATE, 1, MAKELPARAM(90, 1))); }),
         failed},
        {"zoomed to 250 % and painted",
         withPicture([](HWND c) { return SendMessageA(c, BWM_SETZOOM, 1, 250) == 100 ? long{1} : long{0}; }), failed},
        {"sized to 90 x 70",
         withPicture([](HWND c) { return static_cast<long>(SendMessageA(c, BWM_SIZE, 1, MAKELPARAM(90, 70))); }),
         failed},
        {"a copy of another picture",
         withPicture([](HWND c) {
             yx::test::Picture other(8, 20, 30);
             return other.status != 1 ? long{other.status}
                                      : static_cast<long>(SendMessageA(c, BWM_COPYBITMAP, 1,
                                                                       reinterpret_cast<LPARAM>(&other.b)));
         }),
         failed},
        {"averaged", withPicture([](HWND c) { return static_cast<long>(SendMessageA(c, BWM_AVERAGE, 1, 3)); }), failed},
    };
    // each goes through with nothing failing
    for (const auto &f : families) EXPECT_EQ(f.call(), 1) << f.name;
    yx::test::RunUnderFailures(families);
    DestroyWindow(parent);
}

} // namespace
