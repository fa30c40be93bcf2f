// The tool bar's main call families with the n-th allocation made to fail in
// turn: every call answers a status, no exception leaves it, and the same
// call works as before afterwards.
#include <yx/yxplatform.h>
#include <yx/yxtoolbar.h>

#include "fail_alloc.h"

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(ToolbarUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "toolbar alloc parent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(0, "toolbar alloc parent", "parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    // a tool bar of a kind made, shown, read back and freed
    auto withBar = [parent](int kind, bool info) {
        return [parent, kind, info] {
            HTOOLBAR tb = nullptr;
            int st = Y_TBInit(&tb);
            if (st == 1) st = Y_TBCreate(tb, parent, "Tools", kind);
            if (st == 1) st = Y_TBSetVisible(tb, TRUE);
            if (st == 1 && info) {
                _YTOOLBARINFO ti{};
                ti.uStructSize = sizeof ti;
                st = Y_TBGetToolbarInfo(tb, &ti);
                if (st == 1) {
                    st = Y_TBSetToolbarInfo(tb, &ti);
                    Y_TBFreeToolbarInfo(tb, &ti);
                }
            }
            // the window's teardown allocates: the free itself is not tried
            const yx::test::NoFailures quiet;
            if (tb) Y_TBFree(tb);
            return st;
        };
    };
    // a window that cannot be made gives its own status (-661)
    auto failed = [](long st) { return st < 0; };
    yx::test::RunUnderFailures({
        {"paint tool bar", withBar(TOOLBAR_PAINT, false), failed},
        {"paint tool bar, its layout read and set", withBar(TOOLBAR_PAINT, true), failed},
        {"annotation tool bar", withBar(TOOLBAR_ANNOTATION, false), failed},
    });
    DestroyWindow(parent);
}

} // namespace
