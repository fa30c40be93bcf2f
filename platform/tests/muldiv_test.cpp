/*
 * Checks MulDiv twice: against a table of chosen cases, and against a quotient worked out in 128
 * bits for combinations of edge values. Both expect -1 when the rounded result does not fit an
 * int; only the table covers a zero divisor.
 */
#include <yx/yxplatform.h>

#include <gtest/gtest.h>

#include <climits>

namespace {

struct Case {
    int a, b, c, expected;
};

// Rounding half away from zero, signs in every position, and the results
// that do not fit 32 bits.
const Case kCases[] = {
    {10, 3, 4, 8},          {7, 1, 2, 4},           {5, 1, 2, 3},          {-5, 1, 2, -3},
    {5, -1, 2, -3},         {5, 1, -2, -3},         {-5, -1, -2, -3},      {-5, -1, 2, 3},
    {1, 1, 3, 0},           {2, 1, 3, 1},           {-2, 1, 3, -1},        {0, 123, 7, 0},
    {100, 96, 72, 133},     {INT_MAX, INT_MAX, INT_MAX, INT_MAX},          {INT_MAX, 2, 2, INT_MAX},
    {65536, 65536, 2, -1},  {INT_MIN, 1, 1, INT_MIN},
    {INT_MIN, 1, -1, -1},   {INT_MIN, -1, 1, -1},   {INT_MAX, 1, -1, -INT_MAX},
    {1, 1, 0, -1},          {0, 0, 0, -1},          {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
    {1073741824, 4, 2, -1}, {-1073741824, 4, 2, INT_MIN},
};

TEST(MulDiv, Table) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << c.c);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

// Against exact 128-bit arithmetic over a spread of values.
TEST(MulDiv, MatchesExactArithmetic) {
    const int values[] = {0, 1, -1, 2, -3, 7, 255, -1000, 46341, -65537, 1 << 20, INT_MAX, INT_MIN, 123456789};
    for (int a : values)
        for (int b : values)
            for (int c : values) {
                if (c == 0) continue;
                __int128 p = static_cast<__int128>(a) * b;
                // INT_MIN * INT_MIN is 2^62 and is doubled below, one past the 64-bit range; c is
                // widened before negation because -INT_MIN does not fit an int.
                __int128 ap = p < 0 ? -p : p, ac = c < 0 ? -static_cast<__int128>(c) : c;
                // Adds half the divisor before truncating: -3 * 1 / 2 gives (6 + 2) / 4 = 2, and
                // the sign restored afterwards makes it -2.
                __int128 q = (2 * ap + ac) / (2 * ac);
                if ((p < 0) != (c < 0)) q = -q;
                int expected = (q > INT_MAX || q < INT_MIN) ? -1 : static_cast<int>(q);
                ASSERT_EQ(MulDiv(a, b, c), expected) << a << " " << b << " " << c;
            }
}

} // namespace
