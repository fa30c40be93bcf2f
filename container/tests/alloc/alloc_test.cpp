// The container's main call families with the n-th allocation made to fail
// in turn: every call answers a status, no exception leaves it, and the same
// call works as before afterwards.
#include <yx/yxcontainer.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include "fail_alloc.h"

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(ContainerUnderAllocationFailure, EveryFamilyAnswersAStatus) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "container alloc owner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "container alloc owner", "o", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    YxTestPump();
    // a container over the owner set up and editing an object of a kind (the
    // mouse reaches its window procedure, which is no export)
    auto editing = [owner](int kind) {
        return [owner, kind] {
            HCONTAINER c = nullptr;
            int st = Y_ContainerInit(&c);
            if (st == 1) st = Y_ContainerCreate(c, owner);
            _CONTAINERMETRICS m{};
            m.uStructSize = sizeof m;
            m.dwMask = CMF_LIMITS;
            m.rcLimit = RECT{0, 0, 319, 239};
            if (st == 1) st = Y_ContainerSetMetrics(c, &m);
            if (st == 1) st = Y_ContainerSetObjectType(c, kind);
            _CONTAINERPOINTSDATA pts{};
            pts.pt[0] = {20, 30, 0, 0};
            pts.pt[1] = {150, 30, 0, 0};
            pts.pt[2] = {150, 120, 0, 0};
            pts.pt[3] = {20, 120, 0, 0};
            _CONTAINEROBJECTDATA d{sizeof d, static_cast<uint32_t>(kind), &pts, 0, 0};
            if (st == 1) st = Y_ContainerEditObject(c, &d);
            if (st == 1) st = Y_ContainerUpdate(c, nullptr);
            // the window's teardown allocates: the free itself is not tried
            const yx::test::NoFailures quiet;
            if (c) Y_ContainerFree(c);
            return st;
        };
    };
    // the container's failure is 0
    auto failed = [](long st) { return st <= 0; };
    yx::test::RunUnderFailures({
        {"line", editing(CONTAINER_OBJECT_TYPE_LINE), failed},
        {"rectangle", editing(CONTAINER_OBJECT_TYPE_RECT), failed},
        {"point", editing(CONTAINER_OBJECT_TYPE_POINT), failed},
    });
    DestroyWindow(owner);
}

} // namespace
