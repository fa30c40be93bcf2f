// Render engines: binding, attaching, viewports and the GDI engine's back
// buffer.
#include "vec_testkit.h"

#include "../kernel/veckernel_testing.h"

#include <yx/yxplatform.h>

// own namespace: the tests of a program are compiled as one unit
namespace engine_test {

using namespace vt;

TEST(VectorEngine, UnknownEnginesAreRefused) {
    Drawing d;
    EventLog log;
    log.Attach(&d);
    EXPECT_EQ(Y_VecAttachToWindow(nullptr, &d, 3, 0), YX_ERR_VEC_ENGINE);
    EXPECT_EQ(Y_VecAttachToWindow(nullptr, &d, -1, 0), YX_ERR_VEC_ENGINE);
    EXPECT_TRUE(log.seen.empty());
    EXPECT_EQ(Y_VecAttachToWindow(nullptr, nullptr, 0, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecGetEngine(&d), VECTOR_ENGINE_GDI);
    ASSERT_EQ(Y_VecAttachToWindow(nullptr, &d, VECTOR_ENGINE_GDI, 1), YX_OK);
    EXPECT_EQ(log.Codes(), (std::vector<int>{VECTOREVENT_ATTACHTOWINDOW, VECTOREVENT_ATTACHTOWINDOW}));
    EXPECT_NE(d->pEngine, nullptr);
    // attaching again replaces the record; Y_VecFree detaches
    ASSERT_EQ(Y_VecAttachToWindow(nullptr, &d, VECTOR_ENGINE_GDI, 0), YX_OK);
}

TEST(VectorEngine, BackBufferRepaintsOnlyAfterAChange) {
    Drawing d;
    ActiveLayer(&d);
    ASSERT_EQ(Y_VecAttachToWindow(nullptr, &d, VECTOR_ENGINE_GDI, 1), YX_OK);
    const RECT vp{0, 0, 200, 100};
    ASSERT_EQ(Y_VecSetViewport(&d, &vp), YX_OK);
    AddLine(&d, P(0, 0), P(10, 10));
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    const int before = YxVecTestRenderCount();
    EXPECT_EQ(Y_VecPaint(screen, &d, 1), YX_OK);
    EXPECT_EQ(YxVecTestRenderCount(), before + 1);
    EXPECT_EQ(Y_VecPaint(screen, &d, 1), YX_OK); // nothing changed: a copy
    EXPECT_EQ(YxVecTestRenderCount(), before + 1);
    AddLine(&d, P(0, 10), P(10, 0));
    EXPECT_EQ(Y_VecPaint(screen, &d, 1), YX_OK);
    EXPECT_EQ(YxVecTestRenderCount(), before + 2);
    // the same size keeps the buffer; a viewport refused by the callback stays
    EventLog log;
    log.answer = [](const _VECTOREVENT &, int) { return 0; };
    log.Attach(&d);
    const RECT other{0, 0, 50, 50};
    EXPECT_EQ(Y_VecSetViewport(&d, &other), 0);
    RECT now{};
    Y_VecGetViewport(&d, &now);
    EXPECT_EQ(now.right, 200);
    ReleaseDC(nullptr, screen);
}

} // namespace engine_test
