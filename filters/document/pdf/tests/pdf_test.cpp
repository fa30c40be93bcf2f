#include <gtest/gtest.h>
TEST(Pdf, P1) {}
