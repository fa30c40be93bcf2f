// Owner of the precompiled googletest header that every test program reuses.
#include <gtest/gtest.h>
int main() { return 0; }
