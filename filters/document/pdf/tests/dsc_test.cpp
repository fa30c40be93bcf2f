#include <gtest/gtest.h>
TEST(Dsc, Placeholder) {}
