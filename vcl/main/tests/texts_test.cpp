#include <gtest/gtest.h>
#include "YErrCode.h"
TEST(Texts, Placeholder) { EXPECT_EQ(yorlvcl::GetErrorStr(1), ""); }
