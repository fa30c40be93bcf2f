#include "yxcomraster.h"
#include <gtest/gtest.h>
TEST(RasterBuild, Placeholder) { SUCCEED(); }
