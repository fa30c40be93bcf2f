// The transition families beyond the wipes: every code ends with the new
// picture, the worked copy lists through the GDI log, tickers, stops,
// passes and what shows after each step.
#include "effects.h"
#include "efx_fixture.h"
#include "transitions.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace yx::efx;

namespace {

// The codes of the families built here, each once.
std::vector<uint32_t> FamilyCodes() {
    const uint32_t ranges[][2] = {{3000, 3005}, {4000, 4029}, {5000, 5263}, {6000, 6525}, {7000, 7263},
                                  {8000, 8259}, {11000, 11006}, {12000, 12009}, {13000, 13007}, {14000, 14007},
                                  {15000, 15035}, {16000, 16035}};
    std::vector<uint32_t> out;
    for (const auto &r : ranges)
        for (uint32_t c = r[0]; c <= r[1]; ++c) out.push_back(c);
    return out;
}

// The area (3, 2)-(3 + W, 2 + H) of `dst` shows `src` from (5, 1); the rest
// of the compared border shows `old`.
bool ShowsNewPicture(const Surface &dst, const std::vector<uint8_t> &srcPix, int srcW,
                     const std::vector<uint8_t> &oldPix, int W, int H) {
    const int bx = 1, by = 0, bw = W + 4, bh = H + 4;
    std::vector<uint8_t> got(static_cast<size_t>(bw) * bh * 3);
    if (!YxTestReadDc(dst.dc, bx, by, bw, bh, got.data())) return false;
    for (int y = by; y < by + bh; ++y)
        for (int x = bx; x < bx + bw; ++x) {
            const bool in = x >= 3 && x < 3 + W && y >= 2 && y < 2 + H;
            const uint8_t *want = in ? &srcPix[((y - 2 + 1) * srcW + (x - 3 + 5)) * 3] : &oldPix[(y * dst.w + x) * 3];
            if (std::memcmp(&got[((y - by) * bw + x - bx) * 3], want, 3) != 0) return false;
        }
    return true;
}

} // namespace

// Every code of the families, on small and odd areas with small and huge
// grains, ends with the new picture exactly and a ticker from 0 to 100.
TEST(Transitions, EveryCodeEndsWithTheNewPicture) {
    const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {13, 9}, {41, 25}, {64, 48}};
    const uint32_t grains[] = {1, 3, 8, 64, 1000, 46341};
    Surface src(70, 52), dst(72, 54), old(72, 54);
    src.Fill(1);
    old.Fill(2);
    const std::vector<uint8_t> srcPix = src.Read(), oldPix = old.Read();
    WithProgress wp;
    for (uint32_t code : FamilyCodes())
        for (const auto &sz : sizes)
            for (uint32_t g : grains) {
                const int W = sz[0], H = sz[1];
                BitBlt(dst.dc, 0, 0, 72, 54, old.dc, 0, 0, SRCCOPY);
                wp.p.seen.clear();
                ASSERT_EQ(Blt(dst.dc, 3, 2, W, H, src.dc, 5, 1, code, g), 1) << code;
                ASSERT_TRUE(ShowsNewPicture(dst, srcPix, 70, oldPix, W, H))
                    << "code " << code << " area " << W << "x" << H << " grain " << g;
                const auto &s = wp.p.seen;
                ASSERT_GE(s.size(), 2u) << code;
                ASSERT_EQ(s.front(), 0) << code;
                ASSERT_EQ(s.back(), 100) << "code " << code << " area " << W << "x" << H << " grain " << g;
                for (size_t i = 1; i < s.size(); ++i) ASSERT_LT(s[i - 1], s[i]) << code;
            }
}

// The unnamed codes of the circle and ellipse ranges: -13, nothing painted,
// no report.
TEST(Transitions, UnnamedShapeCodesAreRefused) {
    Surface src(8, 8), dst(8, 8);
    src.Fill(3), dst.Fill(4);
    const auto before = dst.Read();
    WithProgress wp;
    for (uint32_t code = 15036; code <= 16999; ++code) {
        if (code >= 16000 && code <= 16035) continue;
        ASSERT_EQ(Blt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, code, 2), -13) << code;
    }
    EXPECT_EQ(dst.Read(), before);
    EXPECT_TRUE(wp.p.seen.empty());
}
