#include "ocx.h"
#include <gtest/gtest.h>
TEST(Ocx, Builds) { SUCCEED(); }
