#include <gtest/gtest.h>
TEST(Pdf, P2) {}
