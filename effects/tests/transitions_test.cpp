// The transition families beyond the wipes: every code ends with the new
// picture, the worked copy lists through the GDI log, tickers, stops,
// passes and what shows after each step.
#include "effects.h"
#include "efx_fixture.h"
#include "pnm_oracle.h"
#include "transitions.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace transitions_test {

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

} // namespace

// Every code of the families, on small and odd areas with small and huge
// grains, ends with the new picture exactly and a ticker from 0 to 100; the
// codes in short runs, each run a test of its own.
class EveryCode : public ::testing::TestWithParam<std::array<uint32_t, 2>> {};

TEST_P(EveryCode, EndsWithTheNewPicture) {
    Sweep sweep;
    for (uint32_t code = GetParam()[0]; code <= GetParam()[1]; ++code) {
        sweep.Run(code, {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {13, 9}, {41, 25}, {64, 48}}, {1, 3, 8, 64, 1000, 46341});
        if (HasFatalFailure()) return;
    }
}

std::vector<std::array<uint32_t, 2>> CodeRuns() {
    std::vector<std::array<uint32_t, 2>> runs;
    // the circle and ellipse codes build regions as high as twice the grain
    for (uint32_t code : FamilyCodes())
        if (runs.empty() || runs.back()[1] + 1 != code || runs.back()[1] - runs.back()[0] == (code < 15000 ? 63u : 3u))
            runs.push_back({code, code});
        else
            runs.back()[1] = code;
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Transitions, EveryCode, ::testing::ValuesIn(CodeRuns()),
                         [](const auto &info) { return std::to_string(info.param[0]) + "_" + std::to_string(info.param[1]); });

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

namespace {

// One logged call into the destination, relative to the area and source
// origins: kind, destination rectangle, source point (the scroll offset for
// a scroll).
struct Op {
    int kind, x, y, w, h, u, v;
    bool operator==(const Op &o) const {
        return kind == o.kind && x == o.x && y == o.y && w == o.w && h == o.h && u == o.u && v == o.v;
    }
};
std::ostream &operator<<(std::ostream &os, const Op &o) {
    return os << "{" << o.kind << ": " << o.x << "," << o.y << " " << o.w << "x" << o.h << " <- " << o.u << ","
              << o.v << "}";
}
constexpr int kBlt = YX_GDILOG_BITBLT, kScroll = YX_GDILOG_SCROLLDC, kStretch = YX_GDILOG_STRETCHBLT;
Op B(int x, int y, int w, int h, int u, int v) { return {kBlt, x, y, w, h, u, v}; }
Op B(int x, int y, int w, int h) { return {kBlt, x, y, w, h, x, y}; }
Op S(int x, int y, int w, int h, int dx, int dy) { return {kScroll, x, y, w, h, dx, dy}; }
Op T(int x, int y, int w, int h, int u, int v) { return {kStretch, x, y, w, h, u, v}; }

// The destination area at (2, 3), the source at (1, 1).
constexpr int kDx = 2, kDy = 3, kSx = 1, kSy = 1;

// The non-empty copies, scrolls and stretches into `dest`, split into the
// steps the status callback marks (entry 0: before the first report).
struct Steps {
    std::vector<std::vector<Op>> steps;
    std::vector<int> percents;
    std::vector<Op> All() const {
        std::vector<Op> out;
        for (const auto &s : steps) out.insert(out.end(), s.begin(), s.end());
        return out;
    }
};
Steps Record(HDC dest, const std::function<void()> &run) {
    struct Mark {
        std::vector<int> at, percents;
        static int Cb(int p, void *u) {
            auto *m = static_cast<Mark *>(u);
            m->at.push_back(YxTestGdiLogCount());
            m->percents.push_back(p);
            return 1;
        }
    } mark;
    void *savedUser = nullptr;
    STATUSCALLBACK saved = Y_GetStatusCallBack(&savedUser);
    Y_SetStatusCallBack(&Mark::Cb, &mark);
    YxTestGdiLogStart();
    run();
    YxTestGdiLogStop();
    Y_SetStatusCallBack(saved, savedUser);
    Steps out;
    out.percents = mark.percents;
    out.steps.resize(mark.at.size() + 1);
    size_t step = 0;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        while (step < mark.at.size() && i >= mark.at[step]) ++step;
        YxTestGdiLogEntry e;
        YxTestGdiLogGet(i, &e);
        if (e.hDC != dest || (e.nKind != kBlt && e.nKind != kScroll && e.nKind != kStretch)) continue;
        if (e.nKind != kScroll && (e.wDest <= 0 || e.hDest <= 0)) continue;
        Op o{e.nKind, e.xDest - kDx, e.yDest - kDy, e.wDest, e.hDest, e.xSrc - kSx, e.ySrc - kSy};
        if (e.nKind == kScroll) o.u = e.xSrc, o.v = e.ySrc;
        out.steps[step].push_back(o);
    }
    return out;
}

struct Fixture {
    Surface src{120, 120}, dst{120, 120};
    Steps Run(uint32_t code, int w, int h, uint32_t g, uint32_t wand = 0) {
        return Record(dst.dc, [&] { EXPECT_EQ(Blt(dst.dc, kDx, kDy, w, h, src.dc, kSx, kSy, code, g, 0, 1, 1, FALSE, 0, wand), 1); });
    }
};

} // namespace

// The Parts' worked copy lists, scrolls and stretches, with the ticker.
TEST(Transitions, WorkedCopyLists) {
    Fixture f;
    struct Case {
        uint32_t code;
        int w, h;
        uint32_t g;
        std::vector<Op> ops;
        std::vector<int> percents;
    };
    const std::vector<Case> cases = {
        // rings: a border of 3, then rows 3-5 and row 6 of columns 3-6
        {3000, 10, 10, 3, {B(0, 0, 10, 3), B(0, 7, 10, 3), B(0, 3, 3, 4), B(7, 3, 3, 4), B(3, 3, 4, 3), B(3, 6, 4, 1)},
         {0, 50, 100}},
        // from the empty centre; the last ring clipped to a border of 2
        {3001, 10, 10, 3, {B(2, 2, 6, 3), B(2, 5, 6, 3), B(0, 0, 10, 2), B(0, 8, 10, 2), B(0, 2, 2, 6), B(8, 2, 2, 6)},
         {0, 33, 66, 100}},
        {5000, 10, 6, 4, {S(0, 0, 10, 6, -4, 0), B(6, 0, 4, 6, 0, 0), S(0, 0, 10, 6, -4, 0), B(6, 0, 4, 6, 4, 0),
                          S(0, 0, 10, 6, -2, 0), B(8, 0, 2, 6, 8, 0)}, {0, 33, 66, 100}},
        // odd H: the bottom half is the taller one
        {5004, 6, 5, 3, {S(0, 0, 6, 2, -3, 0), B(3, 0, 3, 2, 0, 0), S(0, 2, 6, 3, 3, 0), B(0, 2, 3, 3, 3, 2),
                         S(0, 0, 6, 2, -3, 0), B(3, 0, 3, 2, 3, 0), S(0, 2, 6, 3, 3, 0), B(0, 2, 3, 3, 0, 2)},
         {0, 50, 100}},
        // W 1: the left quarters drop out without a step
        {5008, 1, 4, 2, {S(0, 0, 1, 2, -1, 0), B(0, 0, 1, 2, 0, 0), S(0, 2, 1, 2, -1, 0), B(0, 2, 1, 2, 0, 2)},
         {0, 50, 100}},
        // digits 0 0 0 1: the bottom-right quarter moves right
        {5009, 8, 8, 4, {S(0, 0, 4, 4, -4, 0), B(0, 0, 4, 4, 0, 0), S(4, 0, 4, 4, -4, 0), B(4, 0, 4, 4, 4, 0),
                         S(0, 4, 4, 4, -4, 0), B(0, 4, 4, 4, 0, 4), S(4, 4, 4, 4, 4, 0), B(4, 4, 4, 4, 4, 4)},
         {0, 25, 50, 75, 100}},
        {5011, 8, 8, 2, {S(0, 0, 4, 4, -2, 0), B(2, 0, 2, 4, 0, 0), S(4, 0, 4, 4, -2, 0), B(6, 0, 2, 4, 4, 0),
                         S(0, 4, 4, 4, -2, 0), B(2, 4, 2, 4, 0, 4), S(4, 4, 4, 4, 0, 2), B(4, 4, 4, 2, 4, 6),
                         S(0, 0, 4, 4, -2, 0), B(2, 0, 2, 4, 2, 0), S(4, 0, 4, 4, -2, 0), B(6, 0, 2, 4, 6, 0),
                         S(0, 4, 4, 4, -2, 0), B(2, 4, 2, 4, 2, 4), S(4, 4, 4, 4, 0, 2), B(4, 4, 4, 2, 4, 4)},
         {0, 12, 25, 37, 50, 62, 75, 87, 100}},
        {8000, 10, 7, 4, {T(0, 0, 4, 7, 0, 0), T(0, 0, 8, 7, 0, 0), T(0, 0, 10, 7, 0, 0)}, {0, 33, 66, 100}},
        {8001, 10, 7, 4, {T(6, 0, 4, 7, 0, 0), T(2, 0, 8, 7, 0, 0), T(0, 0, 10, 7, 0, 0)}, {0, 33, 66, 100}},
        {8002, 10, 7, 4, {T(0, 0, 10, 4, 0, 0), T(0, 0, 10, 7, 0, 0)}, {0, 50, 100}},
        // "Rotate4 left right top bottom"
        {8031, 21, 13, 4, {T(6, 0, 4, 6, 0, 0), T(10, 0, 4, 6, 10, 0), T(0, 9, 10, 4, 0, 6), T(10, 6, 11, 4, 10, 6),
                           T(2, 0, 8, 6, 0, 0), T(10, 0, 8, 6, 10, 0), T(0, 6, 10, 7, 0, 6), T(10, 6, 11, 7, 10, 6),
                           T(0, 0, 10, 6, 0, 0), T(10, 0, 11, 6, 10, 0)},
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {11000, 7, 5, 3, {B(0, 0, 7, 1), B(0, 3, 7, 1), B(0, 1, 7, 1), B(0, 4, 7, 1), B(0, 2, 7, 1)}, {0, 33, 66, 100}},
        {11002, 7, 5, 3, {B(0, 0, 1, 5), B(3, 0, 1, 5), B(1, 0, 1, 5), B(6, 0, 1, 5), B(4, 0, 1, 5), B(2, 0, 1, 5),
                          B(5, 0, 1, 5)}, {0, 20, 40, 60, 80, 100}},
        {11006, 7, 5, 3, {B(0, 0, 7, 1), B(0, 3, 7, 1), B(0, 0, 1, 5), B(3, 0, 1, 5), B(6, 0, 1, 5),
                          B(0, 1, 7, 1), B(0, 4, 7, 1), B(1, 0, 1, 5), B(4, 0, 1, 5),
                          B(0, 2, 7, 1), B(2, 0, 1, 5), B(5, 0, 1, 5)}, {0, 33, 66, 100}},
        {6000, 100, 5, 30, {B(70, 0, 30, 5, 0, 0), B(40, 0, 60, 5, 0, 0), B(10, 0, 90, 5, 0, 0), B(0, 0, 100, 5, 0, 0)},
         {0, 25, 50, 75, 100}},
        // three bands of 10, 10 and 5 rows: left, right, left
        {6008, 20, 25, 10, {B(0, 0, 10, 10, 10, 0), B(10, 10, 10, 10, 0, 10), B(0, 20, 10, 5, 10, 20),
                            B(0, 0, 20, 10, 0, 0), B(0, 10, 20, 10, 0, 10), B(0, 20, 20, 5, 0, 20)}, {0, 50, 100}},
        // quarters 0, 1, 2 take no part; quarter 3 the single pixel
        {6270, 1, 1, 5, {B(0, 0, 1, 1, 0, 0)}, {0, 100}},
        {12005, 30, 20, 10, {B(10, 0, 10, 10), B(0, 10, 10, 10), B(20, 10, 10, 10), B(10, 10, 10, 10),
                             B(20, 0, 10, 10), B(0, 0, 10, 10)}, {0, 16, 33, 50, 66, 83, 100}},
        // row 0 from the right: [15, 25), [5, 15), [0, 5); row 0 is the last bar
        {12004, 20, 20, 10, {B(10, 0, 10, 20), B(0, 10, 20, 10), B(0, 0, 20, 10), B(0, 0, 10, 20)},
         {0, 25, 50, 75, 100}},
        {13000, 40, 25, 10, {B(0, 0, 10, 10), B(20, 0, 10, 10), B(10, 10, 10, 10), B(30, 10, 10, 10), B(0, 20, 10, 5),
                             B(20, 20, 10, 5), B(10, 0, 10, 10), B(30, 0, 10, 10), B(0, 10, 10, 10), B(20, 10, 10, 10),
                             B(10, 20, 10, 5), B(30, 20, 10, 5)}, {0, 16, 33, 50, 66, 83, 100}},
        {13001, 40, 25, 10, {B(0, 15, 10, 10), B(20, 15, 10, 10), B(10, 5, 10, 10), B(30, 5, 10, 10), B(0, 0, 10, 5),
                             B(20, 0, 10, 5), B(10, 15, 10, 10), B(30, 15, 10, 10), B(0, 5, 10, 10), B(20, 5, 10, 10),
                             B(10, 0, 10, 5), B(30, 0, 10, 5)}, {0, 16, 33, 50, 66, 83, 100}},
        {13004, 40, 25, 10, {B(0, 0, 10, 10), B(20, 0, 10, 10), B(10, 10, 10, 10), B(30, 10, 10, 10), B(0, 20, 10, 5),
                             B(20, 20, 10, 5), B(10, 20, 10, 5), B(30, 20, 10, 5), B(0, 10, 10, 10), B(20, 10, 10, 10),
                             B(10, 0, 10, 10), B(30, 0, 10, 10)}, {0, 16, 33, 50, 66, 83, 100}},
        // columns laid from the left, squares from the top
        {13002, 35, 30, 10, {B(0, 0, 10, 10), B(0, 20, 10, 10), B(10, 10, 10, 10), B(20, 0, 10, 10), B(20, 20, 10, 10),
                             B(30, 10, 5, 10), B(0, 10, 10, 10), B(10, 0, 10, 10), B(10, 20, 10, 10),
                             B(20, 10, 10, 10), B(30, 0, 5, 10), B(30, 20, 5, 10)},
         {0, 12, 25, 37, 50, 62, 75, 87, 100}},
        {14000, 25, 20, 10, {B(0, 0, 10, 10), B(10, 0, 10, 10), B(20, 0, 5, 10), B(15, 10, 10, 10), B(5, 10, 10, 10),
                             B(0, 10, 5, 10)}, {0, 16, 33, 50, 66, 83, 100}},
        {14004, 30, 30, 10, {B(0, 0, 10, 10), B(10, 0, 10, 10), B(20, 0, 10, 10), B(20, 10, 10, 10), B(20, 20, 10, 10),
                             B(10, 20, 10, 10), B(0, 20, 10, 10), B(0, 10, 10, 10), B(10, 10, 10, 10)}, {0, 50, 100}},
        {14005, 30, 30, 10, {B(10, 10, 10, 10), B(20, 10, 10, 10), B(20, 20, 10, 10), B(10, 20, 10, 10), B(0, 20, 10, 10),
                             B(0, 10, 10, 10), B(0, 0, 10, 10), B(10, 0, 10, 10), B(20, 0, 10, 10)}, {0, 50, 100}},
        {14005, 20, 20, 10, {B(5, 5, 10, 10), B(15, 5, 5, 10), B(10, 15, 10, 5), B(5, 15, 5, 5), B(0, 10, 5, 10),
                             B(0, 5, 5, 5), B(0, 0, 10, 5), B(10, 0, 10, 5)}, {0, 50, 100}},
        {14006, 30, 30, 10, {B(20, 0, 10, 10), B(10, 0, 10, 10), B(0, 0, 10, 10), B(0, 10, 10, 10), B(0, 20, 10, 10),
                             B(10, 20, 10, 10), B(20, 20, 10, 10), B(20, 10, 10, 10), B(10, 10, 10, 10)}, {0, 50, 100}},
    };
    for (const Case &k : cases) {
        const Steps s = f.Run(k.code, k.w, k.h, k.g);
        EXPECT_EQ(s.All(), k.ops) << k.code << " " << k.w << "x" << k.h;
        EXPECT_EQ(s.percents, k.percents) << k.code << " " << k.w << "x" << k.h;
    }
}

namespace {

// The copies of the ray from `centre` to `end` on a w x h area.
std::vector<Op> Ray(Fixture &f, int w, int h, uint32_t g, std::array<int, 2> centre, std::array<int, 2> end) {
    EFXCONTEXT c{};
    c.hdcDest = f.dst.dc, c.nXDest = kDx, c.nYDest = kDy, c.nWidth = w, c.nHeight = h;
    c.hdcSrc = f.src.dc, c.nXSrc = kSx, c.nYSrc = kSy, c.uGrain = g, c.uStepROP = SRCCOPY;
    return Record(f.dst.dc, [&] { EfxRayBlt(&c, centre[0], centre[1], end[0], end[1]); }).All();
}

} // namespace

// Rays of cells from the centre: the Part's rays, then the walks' end cells
// step by step (each step the rays to its end cells, in order).
TEST(Transitions, CircularWipeWalks) {
    Fixture f;
    EXPECT_EQ(Ray(f, 41, 25, 8, {16, 8}, {0, 0}), (std::vector<Op>{B(0, 0, 8, 8), B(8, 4, 8, 8), B(16, 8, 8, 8)}));
    EXPECT_EQ(Ray(f, 41, 25, 8, {16, 8}, {40, 0}),
              (std::vector<Op>{B(16, 8, 8, 8), B(24, 6, 8, 8), B(32, 3, 8, 8), B(40, 0, 1, 8)}));
    EXPECT_EQ(Ray(f, 41, 25, 8, {16, 8}, {8, 24}), (std::vector<Op>{B(16, 8, 8, 8), B(12, 16, 8, 8), B(8, 24, 8, 1)}));
    EXPECT_EQ(Ray(f, 5, 5, 8, {-1, -1}, {-1, -1}), (std::vector<Op>{B(0, 0, 5, 5)}));

    using Ends = std::vector<std::vector<std::array<int, 2>>>;
    struct Case {
        uint32_t code;
        int w, h;
        std::array<int, 2> centre;
        Ends ends;
    };
    const std::vector<Case> cases = {
        {4000, 41, 25, {16, 8}, {{{0, 8}}, {{0, 0}}, {{8, 0}}, {{16, 0}}, {{24, 0}}, {{32, 0}}, {{40, 0}}, {{40, 8}},
                                 {{40, 16}}, {{40, 24}}, {{32, 24}}, {{24, 24}}, {{16, 24}}, {{8, 24}}, {{0, 24}}, {{0, 16}}}},
        {4017, 41, 25, {16, 8}, {{{0, 8}, {40, 8}}, {{0, 16}, {40, 0}}, {{0, 24}}, {{8, 24}, {32, 0}}, {{16, 24}, {24, 0}},
                                 {{24, 24}, {16, 0}}, {{32, 24}, {8, 0}}, {{40, 24}, {0, 0}}, {{40, 16}}}},
        {4028, 41, 25, {16, 8}, {{{0, 8}, {40, 8}, {0, 8}, {40, 8}}, {{0, 0}, {40, 0}, {0, 16}, {40, 16}}, {{0, 24}, {40, 24}},
                                 {{8, 0}, {8, 24}, {32, 0}, {32, 24}}, {{24, 0}, {24, 24}}, {{16, 0}, {16, 24}}}},
        {4010, 41, 25, {33, 8}, {{{33, 24}}, {{25, 24}}, {{17, 24}}, {{9, 24}}, {{1, 24}}, {{-7, 24}}, {{-7, 16}}, {{-7, 8}},
                                 {{-7, 0}}, {{1, 0}}, {{9, 0}}, {{17, 0}}, {{25, 0}}, {{33, 0}}}},
        // one grid row: rightwards and back, twice through the centre cell
        {4000, 43, 5, {17, -1}, {{{-7, -1}}, {{1, -1}}, {{9, -1}}, {{17, -1}}, {{25, -1}}, {{33, -1}}, {{41, -1}},
                                 {{33, -1}}, {{25, -1}}, {{17, -1}}, {{9, -1}}, {{1, -1}}, {{-7, -1}}}},
        // W - g odd: the mirrored centre lies a pixel to the right (18, not 17)
        {4002, 43, 5, {18, -1}, {{{42, -1}}, {{34, -1}}, {{26, -1}}, {{18, -1}}, {{10, -1}}, {{2, -1}}, {{-6, -1}},
                                 {{2, -1}}, {{10, -1}}, {{18, -1}}, {{26, -1}}, {{34, -1}}, {{42, -1}}}},
        // H - g odd: the mirrored centre a pixel below 4005's (cy 1 against 0)
        {4005, 5, 9, {-1, 0}, {{{-1, 0}}, {{-1, 8}}, {{-1, 0}}}},
        // an area inside one cell: one step, the whole area
        {4000, 5, 5, {-1, -1}, {{{-1, -1}}}},
        {4029, 8, 8, {0, 0}, {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}}},
        {4006, 5, 9, {-1, 1}, {{{-1, 1}}, {{-1, -7}}, {{-1, 1}}}},
    };
    for (const Case &k : cases) {
        const Steps s = f.Run(k.code, k.w, k.h, 8);
        ASSERT_EQ(s.steps.size(), k.ends.size() + 2) << k.code;  // before the first report, after the last
        EXPECT_TRUE(s.steps[0].empty());
        for (size_t i = 0; i < k.ends.size(); ++i) {
            std::vector<Op> want;
            for (const auto &e : k.ends[i]) {
                const auto r = Ray(f, k.w, k.h, 8, k.centre, e);
                want.insert(want.end(), r.begin(), r.end());
            }
            EXPECT_EQ(s.steps[i + 1], want) << k.code << " step " << i;
        }
        EXPECT_EQ(s.percents.back(), 100);
    }
}

// Rolls: a curl of mirrored source columns ahead of each strip.
TEST(Transitions, RollCurls) {
    Fixture f;
    auto curlWidths = [&](uint32_t code, int w, int h, uint32_t g, uint32_t wand) {
        const Steps s = f.Run(code, w, h, g, wand);
        std::vector<int> widths;
        for (size_t i = 1; i + 1 < s.steps.size(); ++i) widths.push_back(static_cast<int>(s.steps[i].size()) - 1);
        return std::pair{widths, s};
    };
    // R = 60: curls of 30 columns, then 20 and 10 near the far edge
    auto [widths, s] = curlWidths(7000, 300, 100, 20, 0);
    std::vector<int> want(13, 30);
    want.push_back(20), want.push_back(10);
    EXPECT_EQ(widths, want);
    std::vector<Op> first;
    for (int k = 0; k < 30; ++k) first.push_back(B(29 - k, 0, 1, 100, 30 + k, 0));
    first.push_back(B(0, 0, 20, 100));
    EXPECT_EQ(s.steps[1], first);
    // R is 80 at most (not 100), and twice the wand width when one is set
    EXPECT_EQ(curlWidths(7000, 500, 20, 100, 0).first.front(), 40);
    EXPECT_EQ(curlWidths(7000, 500, 20, 100, 10).first.front(), 10);
    EXPECT_EQ(curlWidths(7000, 50, 20, 10, 0xFFFFFFF6u).first.front(), 0);  // a negative wand: no curl
    // from the right: the mirrored band of the columns just left of it
    const Steps r = f.Run(7001, 20, 4, 5);
    EXPECT_EQ(r.steps[1], (std::vector<Op>{B(18, 0, 1, 4, 17, 0), B(19, 0, 1, 4, 16, 0), B(15, 0, 5, 4)}));
}

// The dissolve order of bars and banded blocks.
TEST(Transitions, RandomBarsAndBands) {
    Fixture f;
    // row 0 receives its blocks from the right, the narrow one last
    EXPECT_EQ(f.Run(12000, 25, 10, 10).All(), (std::vector<Op>{B(15, 0, 10, 10), B(5, 0, 10, 10), B(0, 0, 5, 10)}));
    // a single cell: no sequence, one copy
    const Steps one = f.Run(12000, 7, 5, 10);
    EXPECT_EQ(one.All(), (std::vector<Op>{B(0, 0, 7, 5)}));
    EXPECT_EQ(one.percents, (std::vector<int>{0, 100}));
    // bands of 4 grains: each step's copies inside its band, except that the
    // last band from the right edge reaches into its neighbour
    auto spans = [&](uint32_t code) {
        const Steps s = f.Run(code, 25, 10, 3);
        std::vector<std::array<int, 2>> out;
        for (size_t i = 1; i + 1 < s.steps.size(); ++i) {
            int lo = 1000, hi = -1;
            for (const Op &o : s.steps[i]) lo = std::min(lo, o.x), hi = std::max(hi, o.x + o.w);
            out.push_back({lo, hi});
        }
        EXPECT_EQ(s.percents, (std::vector<int>{0, 33, 66, 100})) << code;
        return out;
    };
    EXPECT_EQ(spans(12007), (std::vector<std::array<int, 2>>{{0, 12}, {12, 24}, {24, 25}}));
    EXPECT_EQ(spans(12006), (std::vector<std::array<int, 2>>{{13, 25}, {1, 13}, {0, 3}}));
}

TEST(Transitions, SlideCornersAndQuarters) {
    Fixture f;
    // the minor offset grows 2 a pass, 3 on every tenth
    std::vector<Op> want;
    for (int k = 1; k <= 15; ++k) {
        const int w = std::min(7 * k, 100), h = std::min(2 * k + 10 * k / 100, 30);
        want.push_back(B(0, 0, w, h, 100 - w, 30 - h));
    }
    EXPECT_EQ(f.Run(6004, 100, 30, 7).All(), want);
    // 9 x 9: quarters of 4 x 4, 5 x 4, 4 x 5, 5 x 5 taking turns
    const Steps s = f.Run(6014, 9, 9, 2);
    EXPECT_EQ(s.All(), (std::vector<Op>{B(2, 0, 2, 4, 0, 0), B(7, 0, 2, 4, 4, 0), B(2, 4, 2, 5, 0, 4), B(7, 4, 2, 5, 4, 4),
                                        B(0, 0, 4, 4, 0, 0), B(5, 0, 4, 4, 4, 0), B(0, 4, 4, 5, 0, 4), B(5, 4, 4, 5, 4, 4),
                                        B(4, 0, 5, 4, 4, 0), B(4, 4, 5, 5, 4, 4)}));
    EXPECT_EQ(s.percents, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
}

TEST(Transitions, TickerSequences) {
    Fixture f;
    EXPECT_EQ(f.Run(15000, 20, 10, 4).percents, (std::vector<int>{0, 33, 66, 100}));
    // 100 x 200 needs a bigger source: the reports only
    Surface src(100, 200), dst(100, 200);
    const Steps s = Record(dst.dc, [&] { Blt(dst.dc, 0, 0, 100, 200, src.dc, 0, 0, 14005, 10); });
    EXPECT_EQ(s.percents, (std::vector<int>{0, 6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100}));
}

namespace {

// What the destination area shows at each report: 1 where the source's
// white has arrived, over an old picture of black.
std::vector<std::vector<uint8_t>> Snapshots(Fixture &f, uint32_t code, int w, int h, uint32_t g) {
    PatBlt(f.src.dc, 0, 0, f.src.w, f.src.h, WHITENESS);
    PatBlt(f.dst.dc, 0, 0, f.dst.w, f.dst.h, BLACKNESS);
    struct Snap {
        Fixture *f;
        int w, h;
        std::vector<std::vector<uint8_t>> shots;
        static int Cb(int, void *u) {
            auto *s = static_cast<Snap *>(u);
            std::vector<uint8_t> px(static_cast<size_t>(s->w) * s->h * 3), mask(static_cast<size_t>(s->w) * s->h);
            YxTestReadDc(s->f->dst.dc, kDx, kDy, s->w, s->h, px.data());
            for (size_t i = 0; i < mask.size(); ++i) mask[i] = px[i * 3] != 0;
            s->shots.push_back(mask);
            return 1;
        }
    } snap{&f, w, h, {}};
    void *savedUser = nullptr;
    STATUSCALLBACK saved = Y_GetStatusCallBack(&savedUser);
    Y_SetStatusCallBack(&Snap::Cb, &snap);
    EXPECT_EQ(Blt(f.dst.dc, kDx, kDy, w, h, f.src.dc, kSx, kSy, code, g), 1);
    Y_SetStatusCallBack(saved, savedUser);
    return snap.shots;
}

// The platform's elliptic region of the box (area coordinates).
HRGN Ellipse(int l, int t, int r, int b) { return CreateEllipticRgn(kDx + l, kDy + t, kDx + r, kDy + b); }

std::vector<uint8_t> MaskOf(HRGN rgn, int w, int h) {
    std::vector<uint8_t> m(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m[y * w + x] = PtInRegion(rgn, kDx + x, kDy + y) ? 1 : 0;
    return m;
}

// After each report the area shows the union of the regions painted so far:
// `paints[i]` is what step i paints (null: nothing), `reports[i]` whether a
// report follows it.
void ExpectShapeSteps(Fixture &f, uint32_t code, int w, int h, uint32_t g, const std::vector<HRGN> &paints,
                      const std::vector<bool> &reports) {
    const auto shots = Snapshots(f, code, w, h, g);
    HRGN done = CreateRectRgn(0, 0, 0, 0);
    std::vector<std::vector<uint8_t>> want{MaskOf(done, w, h)};
    for (size_t i = 0; i < paints.size(); ++i) {
        if (paints[i]) CombineRgn(done, done, paints[i], RGN_OR);
        if (reports[i]) want.push_back(MaskOf(done, w, h));
    }
    ASSERT_EQ(shots.size(), want.size()) << code;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(shots[i] == want[i]) << code << " report " << i;
    DeleteObject(done);
    for (HRGN r : paints)
        if (r) DeleteObject(r);
}

HRGN Diff(HRGN a, HRGN b) {
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(out, a, b, RGN_DIFF);
    DeleteObject(a), DeleteObject(b);
    return out;
}

} // namespace

// Each step of the circle and ellipse wipes shows the difference of two of
// the platform's elliptic regions: the radii and walks of the Part's cases.
TEST(Transitions, ShapeStepsAreRegionDifferences) {
    Fixture f;
    // centre circle of 20 x 10 about (10, 5)
    auto disc = [](int r) { return Ellipse(10 - r, 5 - r, 10 + r, 5 + r); };
    // 15000: radii 11, 7, 3, 0; the first step paints nothing, the last the
    // whole smallest disc, after the last report
    ExpectShapeSteps(f, 15000, 20, 10, 4, {nullptr, Diff(disc(11), disc(7)), Diff(disc(7), disc(3)), disc(3)},
                     {true, true, true, false});
    // 15001: radii 0, 4, 8, 11, every step painting what it adds
    ExpectShapeSteps(f, 15001, 20, 10, 4, {disc(0), Diff(disc(4), disc(0)), Diff(disc(8), disc(4)), Diff(disc(11), disc(8))},
                     {true, true, true, false});
    // a square: D = 28, radii 14, 10, 6, 2, 0
    auto sq = [](int r) { return Ellipse(10 - r, 10 - r, 10 + r, 10 + r); };
    ExpectShapeSteps(f, 15000, 20, 20, 4,
                     {nullptr, Diff(sq(14), sq(10)), Diff(sq(10), sq(6)), Diff(sq(6), sq(2)), sq(2)},
                     {true, true, true, true, false});
    // 15002 on 40 x 30: a circle of 47 whose centre walks from 40 to -24,
    // painting the crescent it leaves behind
    auto at = [](int x) { return Ellipse(x - 23, -8, x + 24, 39); };
    std::vector<HRGN> paints{nullptr};
    std::vector<bool> reports{true};
    for (int x = 32; x >= -24; x -= 8) paints.push_back(Diff(at(x + 8), at(x))), reports.push_back(x > -24);
    ExpectShapeSteps(f, 15002, 40, 30, 8, paints, reports);
    // 15032: two circles from -24 and 64 stepping in turn to 20, each step
    // painting the crescent it newly covers
    paints.clear(), reports.clear();
    const int left[] = {-24, -16, -8, 0, 8, 16, 20}, right[] = {64, 56, 48, 40, 32, 24, 20};
    for (int i = 0; i < 7; ++i) {
        paints.push_back(i ? Diff(at(left[i]), at(left[i - 1])) : at(left[0])), reports.push_back(i < 6);
        paints.push_back(i ? Diff(at(right[i]), at(right[i - 1])) : at(right[0])), reports.push_back(i < 6);
    }
    ExpectShapeSteps(f, 15032, 40, 30, 8, paints, reports);
    // 16000 on 20 x 10: half-extents 15 and 8, the minor radius scaled
    auto oval = [](int rx) { const int ry = rx * 10 / 20; return Ellipse(10 - rx, 5 - ry, 10 + rx, 5 + ry); };
    ExpectShapeSteps(f, 16000, 20, 10, 6, {nullptr, Diff(oval(15), oval(9)), Diff(oval(9), oval(3)), oval(3)},
                     {true, true, true, false});
}

// A callback answering 0 at once: nothing painted (the circle and ellipse
// codes copy the whole area once), the answer returned, no GDI object left.
TEST(Transitions, StoppedAtOnce) {
    Surface src(30, 30), dst(30, 30);
    src.Fill(3);
    dst.Fill(4);
    const auto before = dst.Read();
    WithProgress wp;
    wp.p.answer = 0;
    for (uint32_t code : FamilyCodes()) {
        if (code % 7 && code < 15000) continue;  // a sample, every stepper included
        const bool shape = code >= 15000;
        for (auto [pass, maxPass, rop] : {std::tuple{1, 1u, 0x00CC0020u}, std::tuple{2, 3u, SRCPAINT}}) {
            YxLiveCounts a, b;
            YxTestLiveCounts(&a);
            wp.p.seen.clear();
            ASSERT_EQ(Blt(dst.dc, 1, 1, 25, 20, src.dc, 0, 0, code, 3, 0, pass, maxPass, FALSE, 0, 0, rop), 0) << code;
            YxTestLiveCounts(&b);
            EXPECT_EQ(a.nGdiObjects, b.nGdiObjects) << code;
            EXPECT_EQ(wp.p.seen, std::vector<int>{0}) << code;
            if (!shape) {
                ASSERT_EQ(dst.Read(), before) << code;
            } else {
                EXPECT_NE(dst.Read(), before) << code;
                BitBlt(dst.dc, 0, 0, 30, 30, nullptr, 0, 0, BLACKNESS);
                dst.Fill(4);
            }
        }
    }
    // stopped half way, a shape wipe still ends with the whole picture and
    // leaves the clip regions of both DCs as they were
    struct Half {
        int calls = 0;
        static int Cb(int, void *u) { return ++static_cast<Half *>(u)->calls < 3 ? 1 : 7; }
    } half;
    Y_SetStatusCallBack(&Half::Cb, &half);
    YxLiveCounts a, b;
    YxTestLiveCounts(&a);
    EXPECT_EQ(Blt(dst.dc, 0, 0, 30, 30, src.dc, 0, 0, 15010, 2), 7);
    YxTestLiveCounts(&b);
    EXPECT_EQ(a.nGdiObjects, b.nGdiObjects);
    EXPECT_EQ(dst.Read(), src.Read());
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(dst.dc, clip), 0);
    EXPECT_EQ(GetClipRgn(src.dc, clip), 0);
    DeleteObject(clip);
}

// Bar counters that cannot be had: -1 before anything is drawn or reported.
TEST(Transitions, BarCountersFailing) {
    Surface src(20, 20), dst(20, 20);
    src.Fill(5), dst.Fill(6);
    const auto before = dst.Read();
    WithProgress wp;
    auto *saved = g_efxBarAlloc;
    g_efxBarAlloc = [](size_t, size_t) -> void * { return nullptr; };
    for (uint32_t code = 12000; code <= 12003; ++code) EXPECT_EQ(Blt(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, code, 3), -1);
    g_efxBarAlloc = saved;
    EXPECT_EQ(dst.Read(), before);
    EXPECT_TRUE(wp.p.seen.empty());
    // the other random codes need no counters
    EXPECT_EQ(Blt(dst.dc, 0, 0, 20, 20, src.dc, 0, 0, 12005, 3), 1);
}

// Pass k of n changes exactly the pixels of its dither level, for every
// stepper but the pushes, whose later passes are full transitions.
TEST(Transitions, PassesPaintTheirDitherLevels) {
    Surface src(16, 16), dst(16, 16), ref(16, 16);
    src.Fill(7);
    const auto want = src.Read();
    const uint32_t n = 3;
    for (uint32_t code : FamilyCodes()) {
        if (code % 11 && code < 15000) continue;
        if (code >= 15000 && code % 5) continue;
        PatBlt(dst.dc, 0, 0, 16, 16, BLACKNESS);
        for (uint32_t k = 1; k <= n; ++k) {
            const auto before = dst.Read();
            ASSERT_EQ(Blt(dst.dc, 0, 0, 16, 16, src.dc, 0, 0, code, 3, 0, static_cast<int>(k), n), 1);
            const auto after = dst.Read();
            if (code >= 5000 && code <= 5263 && k > 1) {
                ASSERT_EQ(after, want) << code << " pass " << k;
                continue;
            }
            // the same pass of the plain copy paints the level's pixels
            PatBlt(ref.dc, 0, 0, 16, 16, BLACKNESS);
            BitBlt(ref.dc, 0, 0, 16, 16, dst.dc, 0, 0, SRCCOPY);
            Blt(ref.dc, 0, 0, 16, 16, src.dc, 0, 0, 1000, 3, 0, static_cast<int>(k), n);
            // a push's first pass scrolls what it painted with the pattern
            // of where it was painted: no level to compare with
            if (code >= 5000 && code <= 5263) continue;
            ASSERT_EQ(after, ref.Read()) << code << " pass " << k;
        }
        ASSERT_EQ(dst.Read(), want) << code;
    }
}

// What shows after each step of the pushes, slides and rolls, against numpy
// moving the same pictures (moving_frames.py).
TEST(Transitions, MovingPicturesMatchNumpy) {
    struct Case {
        uint32_t code;
        int w, h;
        uint32_t g;
    };
    std::vector<Case> cases;
    for (uint32_t base : {5000u, 6000u, 7000u})
        for (uint32_t d = 0; d < 4; ++d) {
            cases.push_back({base + d, 37, 23, 5});
            cases.push_back({base + d, 60, 9, 7});
            // grains below half the roll size, so that the curls show
            cases.push_back({base + d, 60, 9, 2});
            cases.push_back({base + d, 23, 41, 3});
        }
    const int maxW = 60, maxH = 41;
    Surface src(maxW + kSx, maxH + kSy), dst(maxW + kDx, maxH + kDy);
    pnm_oracle::ScratchDir dir;
    auto save = [&](const Surface &s, int x0, int y0, const std::string &name) {
        std::vector<uint8_t> px(maxW * maxH * 3);
        ASSERT_TRUE(YxTestReadDc(s.dc, x0, y0, maxW, maxH, px.data()));
        pnm_oracle::Image im{maxW, maxH, 3, 255, {}};
        for (uint8_t b : px) im.samples.push_back(b);
        pnm_oracle::WritePnm(dir.File(name), im);
    };
    src.Fill(41), dst.Fill(42);
    save(src, kSx, kSy, "new.ppm");
    save(dst, kDx, kDy, "old.ppm");
    {
        std::ofstream list(dir.File("cases.txt"));
        for (const Case &c : cases) list << c.code << ' ' << c.w << ' ' << c.h << ' ' << c.g << ' ' << std::min(std::max(c.w, c.h) / 5, 80) << '\n';
    }
    ASSERT_TRUE(pnm_oracle::Run("/usr/bin/python3 '" YX_SOURCE_DIR "/effects/tests/moving_frames.py' '" + dir.File("cases.txt") +
                                "' '" + dir.File("old.ppm") + "' '" + dir.File("new.ppm") + "' '" + dir.path + "'"));
    Surface old(maxW + kDx, maxH + kDy);
    BitBlt(old.dc, 0, 0, old.w, old.h, dst.dc, 0, 0, SRCCOPY);
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        BitBlt(dst.dc, 0, 0, old.w, old.h, old.dc, 0, 0, SRCCOPY);
        struct Shots {
            HDC dc;
            int w, h;
            std::vector<std::vector<uint8_t>> shots;
            static int Cb(int p, void *u) {
                auto *s = static_cast<Shots *>(u);
                if (p == 0) return 1;
                std::vector<uint8_t> px(static_cast<size_t>(s->w) * s->h * 3);
                YxTestReadDc(s->dc, kDx, kDy, s->w, s->h, px.data());
                s->shots.push_back(px);
                return 1;
            }
        } shots{dst.dc, c.w, c.h, {}};
        void *savedUser = nullptr;
        STATUSCALLBACK saved = Y_GetStatusCallBack(&savedUser);
        Y_SetStatusCallBack(&Shots::Cb, &shots);
        EXPECT_EQ(Blt(dst.dc, kDx, kDy, c.w, c.h, src.dc, kSx, kSy, c.code, c.g), 1);
        Y_SetStatusCallBack(saved, savedUser);
        const int extent = c.code % 1000 < 2 ? c.w : c.h;
        const size_t steps = static_cast<size_t>((extent + static_cast<int>(c.g) - 1) / static_cast<int>(c.g));
        ASSERT_EQ(shots.shots.size(), steps) << c.code;
        for (size_t j = 0; j < shots.shots.size(); ++j) {
            const pnm_oracle::Image want = pnm_oracle::ReadPnm(dir.File("case" + std::to_string(k) + "_" + std::to_string(j) + ".ppm"));
            ASSERT_TRUE(std::equal(want.samples.begin(), want.samples.end(), shots.shots[j].begin(), shots.shots[j].end()))
                << c.code << " " << c.w << "x" << c.h << " step " << j;
        }
    }
}

// The four-quarter rotation waits before it reports a step, the fixed one
// after: the clock at each report, on a clock that moves 1 ms a read.
TEST(Transitions, QuarterRotationDelaysBeforeReporting) {
    Surface src(8, 8), dst(8, 8);
    struct Clock {
        DWORD t0;
        std::vector<DWORD> at;
        static int Cb(int, void *u) {
            auto *c = static_cast<Clock *>(u);
            c->at.push_back(GetTickCount() - c->t0);
            return 1;
        }
    };
    auto run = [&](uint32_t code) {
        Clock clock{GetTickCount(), {}};
        void *savedUser = nullptr;
        STATUSCALLBACK saved = Y_GetStatusCallBack(&savedUser);
        Y_SetStatusCallBack(&Clock::Cb, &clock);
        YxTestSetClockStep(1);
        EXPECT_EQ(Blt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, code, 8, 10), 1);
        YxTestSetClockStep(0);
        Y_SetStatusCallBack(saved, savedUser);
        return clock.at;
    };
    // one step each for 8000; 8089 (all right) one per quarter
    const auto fixed = run(8000), quarters = run(8089);
    ASSERT_EQ(fixed.size(), 2u);
    ASSERT_EQ(quarters.size(), 5u);
    EXPECT_LT(fixed[1] - fixed[0], 10u);
    for (size_t i = 1; i < quarters.size(); ++i) EXPECT_GE(quarters[i] - quarters[i - 1], 10u) << i;
}

// 14004 on 100 x 20: the first ring takes everything, the other four only
// report.
TEST(Transitions, SwirlRingsWithNothingLeft) {
    Fixture f;
    const Steps s = f.Run(14004, 100, 20, 10);
    EXPECT_EQ(s.percents, (std::vector<int>{0, 20, 40, 60, 80, 100}));
    ASSERT_EQ(s.steps.size(), 7u);
    EXPECT_EQ(s.steps[1].size(), 10u + 1u + 9u);  // top row, right column, bottom row; no rows left for the left
    for (size_t i = 2; i < s.steps.size(); ++i) EXPECT_TRUE(s.steps[i].empty()) << i;
}

// 3005: once the reports reach 100 the last rings of the inward sweep come
// without a delay; without a callback every ring waits.
TEST(Transitions, RectangleRingsAfterTheLastReport) {
    Surface src(12, 12), dst(12, 12);
    auto elapsed = [&] {
        const DWORD t0 = GetTickCount();
        YxTestSetClockStep(1);
        EXPECT_EQ(Blt(dst.dc, 0, 0, 10, 10, src.dc, 0, 0, 3005, 3, 10), 1);
        YxTestSetClockStep(0);
        return GetTickCount() - t0;
    };
    // each wait reads the clock 11 times
    EXPECT_EQ(elapsed(), 4u * 11u);
    WithProgress wp;
    EXPECT_EQ(elapsed(), 3u * 11u);
    EXPECT_EQ(wp.p.seen, (std::vector<int>{0, 33, 66, 100}));
}
// Grains far beyond the area: the blinds' empty passes and steps still
// report as each would, and every family ends with the new picture.
TEST(Transitions, HugeGrains) {
    Surface src(20, 20), dst(20, 20);
    src.Fill(8);
    std::vector<int> every(101);
    for (int i = 0; i <= 100; ++i) every[i] = i;
    for (uint32_t code : {11000u, 11002u, 11006u}) {
        WithProgress wp;
        EXPECT_EQ(Blt(dst.dc, 0, 0, 7, 5, src.dc, 0, 0, code, 1000), 1);
        EXPECT_EQ(wp.p.seen, every) << code;
    }
    // the same reports when every step waits (1 ms: no wait on this clock)
    {
        WithProgress wp;
        EXPECT_EQ(Blt(dst.dc, 0, 0, 7, 5, src.dc, 0, 0, 11002, 1000, 1), 1);
        EXPECT_EQ(wp.p.seen, every);
    }
    for (uint32_t code : FamilyCodes()) {
        if (code % 5 && !(code >= 11000 && code <= 11006)) continue;
        for (uint32_t g : {10000000u, 0x7FFFFFFFu}) {
            dst.Fill(9);
            ASSERT_EQ(Blt(dst.dc, 2, 3, 10, 10, src.dc, 1, 1, code, g), 1) << code;
            std::vector<uint8_t> a(300), b(300);
            YxTestReadDc(dst.dc, 2, 3, 10, 10, a.data());
            YxTestReadDc(src.dc, 1, 1, 10, 10, b.data());
            ASSERT_EQ(a, b) << code << " grain " << g;
        }
    }
}

} // namespace transitions_test

namespace transitions_test {
namespace {

// The states a DC goes through during one transition, each once (a step
// that changes nothing shown adds none).
struct States {
    HDC dc;
    int w, h;
    std::vector<std::vector<uint8_t>> seen;
    static int Cb(int, void *u) {
        auto *s = static_cast<States *>(u);
        std::vector<uint8_t> v(static_cast<size_t>(s->w) * s->h * 3);
        YxTestReadDc(s->dc, 0, 0, s->w, s->h, v.data());
        if (s->seen.empty() || s->seen.back() != v) s->seen.push_back(std::move(v));
        return 1;
    }
};

std::vector<std::vector<uint8_t>> StatesOf(Surface &dst, Surface &src, int w, int h, uint32_t code, uint32_t grain) {
    dst.Fill(3);
    States st{dst.dc, dst.w, dst.h, {}};
    void *savedUser = nullptr;
    STATUSCALLBACK saved = Y_GetStatusCallBack(&savedUser);
    Y_SetStatusCallBack(&States::Cb, &st);
    EXPECT_EQ(Blt(dst.dc, 0, 0, w, h, src.dc, 0, 0, code, grain), 1);
    Y_SetStatusCallBack(saved, savedUser);
    States::Cb(100, &st);
    return st.seen;
}

// The column (or row) each copy onto dc starts at, in one run.
std::vector<int> CopyStarts(HDC dc, bool columns, const std::function<void()> &run) {
    std::vector<int> out;
    for (const Rect &r : CopyList(dc, 0, 0, run, true)) out.push_back(columns ? r[0] : r[1]);
    return out;
}

// Blinds over an area of INT_MAX x INT_MAX on a 64 x 48 DC: the DC shows
// the states the same blinds give over the DC alone (the growing slats:
// the same lines copied in the same order), and ends with the new picture,
// whatever the grain (the time of such calls is in the benchmark).
TEST(Transitions, BlindsFollowWhatTheDcShows) {
    Surface src(64, 48), dst(64, 48);
    src.Fill(8);
    for (uint32_t code : {11002u, 11004u})
        for (uint32_t grain : {1u, 8u, 50u, 100000u}) {
            auto run = [&](int w, int h) { return [&, w, h] { Blt(dst.dc, 0, 0, w, h, src.dc, 0, 0, code, grain); }; };
            const bool columns = code == 11002;
            EXPECT_EQ(CopyStarts(dst.dc, columns, run(64, 48)), CopyStarts(dst.dc, columns, run(INT32_MAX, INT32_MAX)))
                << code << " grain " << grain;
        }
    for (uint32_t code : {11000u, 11001u, 11006u})
        for (uint32_t grain : {1u, 8u, 50u, 100000u}) {
            SCOPED_TRACE(std::to_string(code) + " grain " + std::to_string(grain));
            const auto small = StatesOf(dst, src, 64, 48, code, grain);
            const auto huge = StatesOf(dst, src, INT32_MAX, INT32_MAX, code, grain);
            ASSERT_GE(small.size(), 2u);
            EXPECT_TRUE(small == huge) << small.size() << " states against " << huge.size();
            EXPECT_EQ(huge.back(), src.Read());
        }
    for (uint32_t code : {11003u, 11005u}) {
        const auto huge = StatesOf(dst, src, INT32_MAX, INT32_MAX, code, 8);
        EXPECT_EQ(huge.back(), src.Read()) << code;
    }
}

} // namespace
} // namespace transitions_test

namespace transitions_test {
namespace {

// What a DC shows at each report of a run.
struct Frames {
    HDC dc;
    int x, y, w, h;
    std::vector<std::vector<uint8_t>> seen;
    static int Cb(int, void *u) {
        auto *f = static_cast<Frames *>(u);
        std::vector<uint8_t> v(static_cast<size_t>(f->w) * f->h * 3);
        YxTestReadDc(f->dc, f->x, f->y, f->w, f->h, v.data());
        f->seen.push_back(std::move(v));
        return 1;
    }
};

struct View {
    int aw, ah, x, y;
};

// Each code over areas seen through a 64 x 48 DC at (x, y) of them: at every
// report the DC shows what the same part of a DC holding the whole area
// shows with every step drawn.
void ExpectThePartShowsTheWhole(const std::vector<uint32_t> &codes, const std::vector<View> &views, uint32_t grain) {
    const int W = 64, H = 48;
    Surface small(W, H), src(400, 140);
    src.Fill(21);
    auto run = [&](HDC dc, int x, int y, int aw, int ah, int fx, int fy, uint32_t code) {
        Frames f{dc, fx, fy, W, H, {}};
        void *savedUser = nullptr;
        STATUSCALLBACK saved = Y_GetStatusCallBack(&savedUser);
        Y_SetStatusCallBack(&Frames::Cb, &f);
        EXPECT_EQ(Y_EfxEffectBlt(dc, x, y, aw, ah, src.dc, 0, 0, code, grain, 0, 1, 1, FALSE, 0, 0, 0, SRCCOPY), 1);
        Y_SetStatusCallBack(saved, savedUser);
        Frames::Cb(100, &f);
        return f.seen;
    };
    for (const View &v : views) {
        Surface big(v.aw, v.ah);
        for (const uint32_t code : codes) {
            big.Fill(4);
            // the same background under the window in both
            BitBlt(small.dc, 0, 0, W, H, big.dc, v.x, v.y, SRCCOPY);
            yx::efx::EfxDrawEveryStep() = true;
            const auto whole = run(big.dc, 0, 0, v.aw, v.ah, v.x, v.y, code);
            yx::efx::EfxDrawEveryStep() = false;
            const auto part = run(small.dc, -v.x, -v.y, v.aw, v.ah, 0, 0, code);
            ASSERT_EQ(whole.size(), part.size()) << code;
            for (size_t i = 0; i < whole.size(); ++i)
                ASSERT_TRUE(whole[i] == part[i]) << code << " grain " << grain << " in " << v.aw << " x " << v.ah
                                                 << " at (" << v.x << ", " << v.y << "), report " << i;
        }
    }
}

// Circle and ellipse wipes (the steps whose change lies outside the DC go by
// as reports), in the middle and at a corner of a 200 x 140 area, and at the
// top of a 400 x 140 one, whose travelling shapes' boxes reach it before the
// shapes do and leave it behind.
TEST(Transitions, ShapeWipesShowWhatTheWholeAreaShows) {
    // every kind of slot: one shape from the centre or an edge, in and out,
    // interlaced sets, four shapes and the pairs
    ExpectThePartShowsTheWhole({15000, 15001, 15002, 15005, 15008, 15009, 15010, 15013, 15017, 15022, 15026, 15029,
                                15030, 15031, 15032, 15035, 16000, 16001, 16004, 16007, 16012, 16019, 16030, 16033},
                               {{200, 140, 68, 46}, {200, 140, 0, 92}, {400, 140, 168, 0}}, 10);
}

// Circular wipes (a step whose shown cells are the step before's goes by as
// a report): every code, with the centre in the DC and away from it, on each
// side of a wide area and below a tall one, at grains that do and do not
// divide the sizes.
TEST(Transitions, CircularWipesShowWhatTheWholeAreaShows) {
    std::vector<uint32_t> codes;
    for (uint32_t code = 4000; code <= 4029; ++code) codes.push_back(code);
    ExpectThePartShowsTheWhole(codes, {{200, 140, 68, 46}, {120, 400, 56, 352}}, 10);
    // each walk once more at a grain that divides no size, off the centre
    ExpectThePartShowsTheWhole({4000, 4010, 4017, 4022, 4023, 4028}, {{400, 140, 336, 0}, {400, 140, 0, 40}}, 7);
}

} // namespace
} // namespace transitions_test
