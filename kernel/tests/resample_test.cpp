// Resampling line kernels and row formulas, straight on sample arrays.
#include "../src/resample_line.cpp"
#include "../src/resample_rows.cpp"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

using namespace yx::kernel::resample;

namespace {

std::vector<int> Grow8(std::vector<uint8_t> src, int startSrc, int W, int w, int count, int channels = 1) {
    std::vector<uint8_t> dst(size_t(count) * channels, 0xEE);
    ResampleLine8(startSrc, w / W, 0, w % W, src.data(), dst.data(), count, W, w, true, channels);
    return {dst.begin(), dst.end()};
}

} // namespace

TEST(ResampleLine, GrowingTable) {
    struct Case {
        std::vector<uint8_t> src;
        int start, W, w, count;
        std::vector<int> want;
    } cases[] = {
        // two pixels to eight: two repeats, the ramp, the flat last span
        {{0, 100}, 0, 2, 8, 8, {0, 0, 0, 25, 50, 75, 100, 100}},
        // a falling edge ramps with floor division; no left edge past pixel 0
        {{10, 0, 0}, 1, 3, 12, 4, {10, 7, 5, 2}},
        // exact factor: the last ramp value before b is a + floor((n-1)(b-a)/n)
        {{0, 9, 9}, 1, 3, 9, 4, {0, 3, 6, 9}},
        // equal widths copy the line
        {{5, 6, 7}, 0, 3, 3, 3, {5, 6, 7}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Grow8(c.src, c.start, c.W, c.w, c.count), c.want) << c.W << "->" << c.w;
}

TEST(ResampleLine, LeftEdgeLimitDependsOnChannels) {
    // One span of 8 would ask for 4 repeats; only count - 2 (one channel) or
    // count - 1 (three channels of 8 bits) fit.
    EXPECT_EQ(Grow8({0, 80}, 0, 2, 16, 3), (std::vector<int>{0, 0, 10}));
    std::vector<uint8_t> rgb = {0, 0, 0, 80, 80, 80};
    auto out = Grow8(rgb, 0, 2, 16, 3, 3);
    EXPECT_EQ(out, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<uint16_t> s16 = {0, 800}, d16(3);
    ResampleLine16(0, 8, 0, 0, s16.data(), d16.data(), 3, 2, 16, true, 1);
    EXPECT_EQ(d16, (std::vector<uint16_t>{0, 0, 100}));
    // a longer count shows where the repetition stops: 0 x (1 + 4), then 10, 20
    EXPECT_EQ(Grow8({0, 80}, 0, 2, 16, 7), (std::vector<int>{0, 0, 0, 0, 0, 10, 20}));
}

TEST(ResampleLine, ShrinkingBoxes) {
    // 10 pixels to 3: boxes of 3, 3 and 4, truncated averages
    std::vector<uint8_t> src = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}, dst(3);
    ResampleLine8(0, 3, 0, 1, src.data(), dst.data(), 3, 10, 3, false, 1);
    EXPECT_EQ(dst, (std::vector<uint8_t>{1, 4, 7}));
    // three channels never mix
    std::vector<uint8_t> rgb = {10, 200, 0, 20, 100, 255, 31, 0, 1, 41, 1, 1}, o(6);
    ResampleLine8(0, 2, 0, 0, rgb.data(), o.data(), 2, 4, 2, false, 3);
    EXPECT_EQ(o, (std::vector<uint8_t>{15, 150, 127, 36, 0, 1}));
    // 16-bit sums beyond 8 bits
    std::vector<uint16_t> s16 = {65535, 65534, 1000, 1001}, d16(2);
    ResampleLine16(0, 2, 0, 0, s16.data(), d16.data(), 2, 4, 2, false, 1);
    EXPECT_EQ(d16, (std::vector<uint16_t>{65534, 1000}));
    // a large box (past the multiply-by-reciprocal range) still truncates
    std::vector<uint16_t> big(300, 65535), one(1);
    big[0] = 0;
    ResampleLine16(0, 300, 0, 0, big.data(), one.data(), 1, 300, 1, false, 1);
    EXPECT_EQ(one[0], uint16_t((65535ull * 299) / 300));
}

TEST(SplineResampleLine, FlatSecondDifferencesGiveLinear) {
    // a straight ramp has no curvature: the spline is the linear interpolation
    std::vector<uint8_t> src = {0, 40, 80, 120}, dst(8);
    std::vector<float> M(4), U(4);
    SplineResampleLine8(0, 2, 0, 0, 0, src.data(), 4, 8, 4, 8, true, dst.data(), M.data(), U.data(), 1);
    // x = 0.5: one repeat of the first pixel, then t = 0.5, 1 (-> base 1), ...
    EXPECT_EQ(dst, (std::vector<uint8_t>{0, 0, 20, 40, 60, 80, 100, 120}));
}

TEST(SplineResampleLine, OvershootIsClamped) {
    std::vector<uint8_t> src = {0, 0, 0, 255, 255, 255}, dst(24);
    std::vector<float> M(6), U(6);
    SplineResampleLine8(0, 4, 0, 0, 0, src.data(), 6, 24, 6, 24, true, dst.data(), M.data(), U.data(), 1);
    // ringing near the edge would wrap around without the clamp
    for (int i = 0; i < 9; ++i)
        EXPECT_LT(dst[i], 40) << i;
    for (int i = 15; i < 24; ++i)
        EXPECT_GT(dst[i], 215) << i;
    std::vector<uint16_t> s16 = {0, 0, 0, 65535, 65535, 65535}, d16(24);
    SplineResampleLine16(0, 4, 0, 0, 0, s16.data(), 6, 24, 6, 24, true, d16.data(), M.data(), U.data(), 1);
    for (int i = 15; i < 24; ++i)
        EXPECT_GT(d16[i], 60000) << i;
    for (int i = 0; i < 9; ++i)
        EXPECT_LT(d16[i], 10000) << i;
}

TEST(SplineResampleLine, ShrinkingIsTheBoxKernel) {
    std::vector<uint8_t> src = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}, a(3), b(3);
    std::vector<float> M(10), U(10);
    SplineResampleLine8(0, 3, 0, 1, 0, src.data(), 10, 3, 10, 3, false, a.data(), M.data(), U.data(), 1);
    ResampleLine8(0, 3, 0, 1, src.data(), b.data(), 3, 10, 3, false, 1);
    EXPECT_EQ(a, b);
}

TEST(RowFormulas, RampBoxAndSplineWindow) {
    std::vector<uint8_t> a = {10, 0, 255}, b = {0, 10, 0}, out(3);
    std::vector<int32_t> st(12);
    RampState s{st.data(), st.data() + 3, st.data() + 6, st.data() + 9};
    RampStart8(a.data(), b.data(), 4, 3, s);
    for (int m = 0; m < 4; ++m) {
        std::vector<uint8_t> direct(3);
        RampRow8(a.data(), b.data(), m, 4, 3, direct.data());
        RampStore8(s, 3, out.data());
        for (int i = 0; i < 3; ++i) {
            const int d = int(b[i]) - int(a[i]);
            const int want = int(a[i]) + int(std::floor(double(m) * d / 4));
            EXPECT_EQ(out[i], want) << m << " " << i;
            EXPECT_EQ(direct[i], want) << m << " " << i;
        }
        RampAdvance(4, 3, s);
    }
    std::vector<uint32_t> sum(2, 0);
    std::vector<uint16_t> r1 = {1, 65535}, r2 = {2, 65534}, o16(2);
    BoxAdd16(r1.data(), sum.data(), 2);
    BoxAdd16(r2.data(), sum.data(), 2);
    BoxStore16(sum.data(), 2, 2, o16.data());
    EXPECT_EQ(o16, (std::vector<uint16_t>{1, 65534}));
    EXPECT_EQ(sum, (std::vector<uint32_t>{0, 0}));
    // straight rows: no curvature, the window is the linear interpolation
    std::vector<uint8_t> y0 = {0}, y1 = {10}, y2 = {20}, y3 = {30}, o(1);
    std::vector<float> Mj(1), Mk(1);
    SplineWindow8(y0.data(), y1.data(), y2.data(), y3.data(), 1, Mj.data(), Mk.data());
    SplineRow8(y1.data(), y2.data(), Mj.data(), Mk.data(), 0.25f, 1, o.data());
    EXPECT_EQ(o[0], 13); // 12.5 + 0.5 truncated
    SplineRow8(y1.data(), y2.data(), Mj.data(), Mk.data(), 0.0f, 1, o.data());
    EXPECT_EQ(o[0], 10);
    // the constants of the window: A = 1.5 Dj, Mk = 0.266667 (6 Dk - A), Mj = A - Mk / 4
    std::vector<uint8_t> z0 = {0}, z1 = {100}, z2 = {0}, z3 = {100};
    SplineWindow8(z0.data(), z1.data(), z2.data(), z3.data(), 1, Mj.data(), Mk.data());
    const float A = 1.5f * -200.0f, mk = 0.266667f * (6.0f * 200.0f - A);
    EXPECT_FLOAT_EQ(Mk[0], mk);
    EXPECT_FLOAT_EQ(Mj[0], A - 0.25f * mk);
}
