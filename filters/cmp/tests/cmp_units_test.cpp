// Internals of the codec: planning, tables, transforms, converters.
#include "cmp_internal.h"

#include <gtest/gtest.h>

using namespace yx::cmp;

TEST(CmpPlan, UntiledImageWalksMcuRows) {
    CmpPlan pl{};
    CmpPlanArgs a{640, 480, 65535, 65535, 8, 8, 0, 0, 0, 24};
    ASSERT_EQ(CmpPlanTiles(pl, a), 0);
    EXPECT_EQ(pl.nState, 1);
    EXPECT_EQ(pl.nWindowWidth, 640);
    EXPECT_EQ(pl.nWindowRows, 8);
}
