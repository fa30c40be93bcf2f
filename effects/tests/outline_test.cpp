// Shape outlines: the primitives and vertex lists through the GDI log, one
// primitive a code, mirror pairs of the vertex tables, the pies' quarters,
// the pentagram's centre, and the region shape's pixels.
#include "efx_fixture.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

// own namespace: the tests of a program are compiled as one unit
namespace outline_test {

namespace {

using yx::efx::EfxDrawShape;

struct Prim {
    int kind;
    std::vector<int> v; // rectangle as given (l, t, r, b) and the extra pair(s), or the vertices x, y, ...
    bool operator==(const Prim &) const = default;
};

std::string Show(const Prim &p) {
    std::string s = std::to_string(p.kind) + ":";
    for (int v : p.v) s += " " + std::to_string(v);
    return s;
}

bool IsShape(int kind) { return kind >= YX_GDILOG_RECTANGLE && kind <= YX_GDILOG_POLYGON; }

// The shape primitives the outline routine issues on dc.
std::vector<Prim> Drawn(HDC dc, uint32_t code, const RECT &r, HRGN rgn = nullptr, const RECT *caller = nullptr) {
    YxTestGdiLogStart();
    EXPECT_EQ(EfxDrawShape(dc, code, &r, rgn, caller, 0, 0, 0), 1) << code;
    YxTestGdiLogStop();
    std::vector<Prim> out;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e;
        YxTestGdiLogGet(i, &e);
        if (!IsShape(e.nKind) || e.hDC != dc) continue;
        Prim p{e.nKind, {}};
        if (e.nKind == YX_GDILOG_POLYGON) {
            std::vector<POINT> pts(static_cast<size_t>(e.nPoints));
            YxTestGdiLogPoints(i, pts.data(), e.nPoints);
            for (const POINT &q : pts) p.v.push_back(q.x), p.v.push_back(q.y);
        } else {
            p.v = {e.xDest, e.yDest, e.xDest + e.wDest, e.yDest + e.hDest};
            if (e.nKind == YX_GDILOG_ROUNDRECT) p.v.push_back(e.wSrc), p.v.push_back(e.hSrc);
            if (e.nKind == YX_GDILOG_PIE) p.v.insert(p.v.end(), {e.xSrc, e.ySrc, e.wSrc, e.hSrc});
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Every code of the shape tables.
std::vector<uint32_t> AllCodes() {
    std::vector<uint32_t> v = {1000, 1001, 2000, 2001};
    for (uint32_t c = 3000; c <= 3003; ++c) v.push_back(c);
    for (uint32_t c = 4000; c <= 4003; ++c) v.push_back(c);
    for (uint32_t c = 5000; c <= 5011; ++c) v.push_back(c);
    for (uint32_t c = 6000; c <= 6004; ++c) v.push_back(c);
    for (uint32_t c = 7000; c <= 7012; ++c) v.push_back(c);
    for (uint32_t c = 8000; c <= 8012; ++c) v.push_back(c);
    for (uint32_t c = 9000; c <= 9005; ++c) v.push_back(c);
    for (uint32_t c = 10000; c <= 10002; ++c) v.push_back(c);
    for (uint32_t c = 11000; c <= 11014; ++c) v.push_back(c);
    return v;
}

constexpr RECT k100x60{0, 0, 100, 60};

} // namespace

// The worked cases of a 100 x 60 rectangle at the origin, vertex by vertex.
TEST(Outline, PrimitivesAndVerticesOfA100By60Rectangle) {
    Surface s(120, 80);
    const struct {
        uint32_t code;
        Prim want;
    } cases[] = {
        {1000, {YX_GDILOG_RECTANGLE, {20, 0, 80, 60}}},
        {1001, {YX_GDILOG_ROUNDRECT, {20, 0, 80, 60, 15, 15}}},
        {2000, {YX_GDILOG_RECTANGLE, {0, 0, 100, 60}}},
        {2001, {YX_GDILOG_ROUNDRECT, {0, 0, 100, 60, 25, 15}}},
        {3000, {YX_GDILOG_POLYGON, {0, 0, 74, 0, 99, 59, 25, 59}}},
        {5000, {YX_GDILOG_POLYGON, {24, 30, 74, 59, 74, 0}}},
        {5002, {YX_GDILOG_POLYGON, {49, 0, 83, 59, 15, 59}}},
        {6000, {YX_GDILOG_POLYGON, {38, 0, 61, 0, 79, 18, 79, 41, 61, 59, 38, 59, 20, 41, 20, 18}}},
        {6002, {YX_GDILOG_POLYGON, {49, 0, 80, 22, 68, 59, 30, 59, 18, 22}}},
        {6003, {YX_GDILOG_POLYGON, {15, 30, 32, 0, 66, 0, 83, 30, 66, 59, 32, 59}}},
        {6004, {YX_GDILOG_POLYGON, {0, 0, 100, 60}}},
        {7000, {YX_GDILOG_ELLIPSE, {20, 0, 80, 60}}},
        {7001, {YX_GDILOG_PIE, {20, 0, 79, 59, 49, 0, 20, 29}}},
        {8000, {YX_GDILOG_ELLIPSE, {0, 0, 100, 60}}},
        {8012, {YX_GDILOG_PIE, {0, 0, 99, 59, 99, 29, 49, 59}}},
        {9000, {YX_GDILOG_POLYGON, {80, 30, 55, 35, 50, 60, 45, 35, 20, 30, 45, 25, 50, 0, 55, 25}}},
        {9001, {YX_GDILOG_POLYGON, {49, 0, 68, 59, 18, 22, 80, 22, 30, 59}}},
        {10000, {YX_GDILOG_POLYGON, {37, 0, 37, 22, 0, 22, 0, 37, 37, 37, 37, 59, 62, 59, 62, 37, 99, 37, 99, 22, 62, 22, 62, 0}}},
        {11000, {YX_GDILOG_POLYGON, {0, 30, 25, 59, 25, 44, 99, 44, 99, 15, 25, 15, 25, 0}}},
    };
    for (const auto &c : cases) {
        const auto got = Drawn(s.dc, c.code, k100x60);
        ASSERT_EQ(got.size(), 1u) << c.code;
        EXPECT_EQ(got[0], c.want) << c.code << " drew " << Show(got[0]);
    }
    const auto arrow = Drawn(s.dc, 11010, k100x60);
    ASSERT_EQ(arrow.size(), 1u);
    ASSERT_GE(arrow[0].v.size(), 4u);
    EXPECT_EQ((std::vector<int>(arrow[0].v.begin(), arrow[0].v.begin() + 4)), (std::vector<int>{0, 45, 12, 60}));
    EXPECT_EQ(arrow[0].v.size(), 34u); // 17 vertices
}

// Every code issues exactly one primitive, also in a rectangle one pixel
// wide (degenerate polygons are drawn, not refused), and off the origin
// every vertex stays in the rectangle (the last column and row inside, or
// the exclusive edge where a shape reaches it); codes outside the tables
// draw nothing.
TEST(Outline, OnePrimitiveForEveryCodeNoneOutsideTheTables) {
    Surface s(140, 100);
    for (const RECT &r : {RECT{13, 7, 113, 67}, RECT{13, 7, 14, 67}, RECT{5, 9, 96, 22}, RECT{20, 3, 41, 90}}) {
        for (uint32_t code : AllCodes()) {
            const auto got = Drawn(s.dc, code, r);
            ASSERT_EQ(got.size(), 1u) << code;
            if (got[0].kind != YX_GDILOG_POLYGON) continue;
            const size_t n = got[0].v.size() / 2;
            const bool reachesEdge = code == 6004 || code == 11010 || code == 11013 || (code >= 9000 && code != 9001);
            for (size_t i = 0; i < n; ++i) {
                const int x = got[0].v[2 * i], y = got[0].v[2 * i + 1];
                EXPECT_TRUE(x >= r.left && y >= r.top && x <= r.right - (reachesEdge ? 0 : 1) &&
                            y <= r.bottom - (reachesEdge ? 0 : 1))
                    << code << " vertex " << i << " (" << x << ", " << y << ")";
            }
        }
    }
    for (uint32_t code : {0u, 999u, 1002u, 2002u, 3004u, 4004u, 5012u, 6006u, 7013u, 8013u, 9006u, 10003u, 11015u,
                          12000u, 0xFFFFFFFFu})
        EXPECT_TRUE(Drawn(s.dc, code, k100x60).empty()) << code;
    // the region shape without a region draws nothing either
    EXPECT_TRUE(Drawn(s.dc, 6005, k100x60).empty());
}

// Shapes named for a side or a corner are mirror images of their partners
// (a rectangle of odd width and height, so halves and quarters mirror
// exactly); arrows and crosses with a turned partner in a square one.
TEST(Outline, MirrorPartnersHaveMirroredVertices) {
    Surface s(120, 120);
    using Points = std::set<std::pair<int, int>>;
    auto points = [&](uint32_t code, const RECT &r) {
        const auto got = Drawn(s.dc, code, r);
        Points p;
        if (got.size() == 1)
            for (size_t i = 0; i + 1 < got[0].v.size(); i += 2) p.insert({got[0].v[i], got[0].v[i + 1]});
        return p;
    };
    const RECT odd{3, 5, 104, 66}; // 101 x 61: X0 + X1 = 106, Y0 + Y1 = 70
    const std::pair<uint32_t, uint32_t> acrossX[] = {{3000, 3001}, {4000, 4001}, {5004, 5005}, {5008, 5010},
                                                     {5009, 5011}, {11000, 11001}, {11004, 11004}, {11006, 11008},
                                                     {11007, 11009}, {10000, 10000}, {10001, 10001}, {10002, 10002},
                                                     {11002, 11002}, {11014, 11014}};
    const std::pair<uint32_t, uint32_t> acrossY[] = {{3002, 3003}, {4002, 4003}, {5006, 5007}, {5008, 5009},
                                                     {5010, 5011}, {11002, 11003}, {11005, 11005}, {11006, 11007},
                                                     {11008, 11009}, {10000, 10000}, {11000, 11000}, {11014, 11014}};
    for (const auto &[a, b] : acrossX) {
        Points m;
        for (const auto &[x, y] : points(a, odd)) m.insert({106 - x, y});
        EXPECT_EQ(m, points(b, odd)) << a << " and " << b << " across a vertical axis";
    }
    for (const auto &[a, b] : acrossY) {
        Points m;
        for (const auto &[x, y] : points(a, odd)) m.insert({x, 70 - y});
        EXPECT_EQ(m, points(b, odd)) << a << " and " << b << " across a horizontal axis";
    }
    const RECT square{4, 4, 85, 85};
    const std::pair<uint32_t, uint32_t> turned[] = {{3000, 3003}, {3001, 3002}, {11000, 11002}, {11001, 11003},
                                                    {11004, 11005}, {11006, 11006}, {11007, 11008}, {11009, 11009},
                                                    {11010, 11013}, {11011, 11012}, {11014, 11014}, {10001, 10001}};
    for (const auto &[a, b] : turned) {
        Points m;
        for (const auto &[x, y] : points(a, square)) m.insert({y, x});
        EXPECT_EQ(m, points(b, square)) << a << " and " << b << " across the diagonal";
    }
}

// The pies paint the quarters their names give (pixels at the quarters'
// middles), the ellipse class in the whole rectangle, the circle class in
// its square.
TEST(Outline, PiesPaintTheirQuarters) {
    Surface s(120, 80);
    HBRUSH ink = CreateSolidBrush(RGB(0, 0, 0));
    HBRUSH oldBrush = SelectObject(s.dc, ink);
    HPEN oldPen = SelectObject(s.dc, reinterpret_cast<HPEN>(GetStockObject(NULL_PEN)));
    // quarters as bits: 1 left-top, 2 right-top, 4 left-bottom, 8 right-bottom
    const int kQuarters[12] = {1, 4, 2, 8, 5, 10, 3, 12, 14, 11, 13, 7};
    for (uint32_t base : {7000u, 8000u}) {
        const RECT r{10, 10, 110, 70};
        const int cx = 60, cy = 40, half = base == 7000 ? 30 : 50, vh = 30;
        for (int i = 0; i < 12; ++i) {
            PatBlt(s.dc, 0, 0, 120, 80, WHITENESS);
            EfxDrawShape(s.dc, base + 1 + i, &r, nullptr, nullptr, 0, 0, 0);
            int got = 0;
            const int dx = half / 2, dy = vh / 2;
            if (s.At(cx - dx, cy - dy) == 0) got |= 1;
            if (s.At(cx + dx, cy - dy) == 0) got |= 2;
            if (s.At(cx - dx, cy + dy) == 0) got |= 4;
            if (s.At(cx + dx, cy + dy) == 0) got |= 8;
            EXPECT_EQ(got, kQuarters[i]) << base + 1 + i;
            // nothing outside the class's box
            EXPECT_EQ(s.At(cx - half - 2, cy), RGB(255, 255, 255)) << base + 1 + i;
        }
    }
    SelectObject(s.dc, oldPen);
    SelectObject(s.dc, oldBrush);
    DeleteObject(ink);
}

// The five-point star is drawn as one crossing polygon: the fill mode the
// caller selected decides its centre.
TEST(Outline, PentagramCentreFollowsTheFillMode) {
    Surface s(120, 80);
    HBRUSH ink = CreateSolidBrush(RGB(0, 0, 0));
    HBRUSH oldBrush = SelectObject(s.dc, ink);
    HPEN oldPen = SelectObject(s.dc, reinterpret_cast<HPEN>(GetStockObject(NULL_PEN)));
    for (int mode : {ALTERNATE, WINDING}) {
        PatBlt(s.dc, 0, 0, 120, 80, WHITENESS);
        SetPolyFillMode(s.dc, mode);
        EfxDrawShape(s.dc, 9001, &k100x60, nullptr, nullptr, 0, 0, 0);
        EXPECT_EQ(s.At(49, 33), mode == WINDING ? RGB(0, 0, 0) : RGB(255, 255, 255)) << mode;
        EXPECT_EQ(s.At(49, 6), RGB(0, 0, 0)); // a point's tip either way
    }
    SetPolyFillMode(s.dc, ALTERNATE);
    SelectObject(s.dc, oldPen);
    SelectObject(s.dc, oldBrush);
    DeleteObject(ink);
}

// The region shape: the caller's region, given over the caller's rectangle,
// lands scaled in the working rectangle grown by the border width. With a
// scale of exactly 2 each region pixel becomes a 2 x 2 block; a border
// frames it in the border colour; a caller rectangle without width or
// height draws nothing.
TEST(Outline, RegionShapeScaledIntoTheGrownRectangle) {
    Surface s(140, 110);
    const RECT caller{30, 20, 80, 70}; // 50 x 50
    HRGN rgn = CreateEllipticRgn(35, 22, 78, 60), bar = CreateRectRgn(30, 55, 62, 70);
    CombineRgn(rgn, rgn, bar, RGN_OR);
    DeleteObject(bar);
    constexpr COLORREF kFill = RGB(0, 0, 255), kBorder = RGB(255, 0, 0), kPaper = RGB(255, 255, 255);
    HBRUSH fill = CreateSolidBrush(kFill);
    HBRUSH oldBrush = SelectObject(s.dc, fill);
    YxLiveCounts c0{}, c1{};
    YxTestLiveCounts(&c0);
    for (uint32_t w : {0u, 3u}) {
        // grown by w: (12 - w, 5 - w) to (108 + w, 105 + w) is 100 x 100
        const RECT work{static_cast<LONG>(12 + w), static_cast<LONG>(5 + w), static_cast<LONG>(112 - w),
                        static_cast<LONG>(105 - w)};
        PatBlt(s.dc, 0, 0, 140, 110, WHITENESS);
        ASSERT_EQ(EfxDrawShape(s.dc, 6005, &work, rgn, &caller, kBorder, w ? 1 : 0, w), 1);
        int inside = 0, border = 0;
        for (int y = 0; y < 110; ++y)
            for (int x = 0; x < 140; ++x) {
                const int gx = x - 12, gy = y - 5;
                const bool in = gx >= 0 && gy >= 0 && gx < 100 && gy < 100 &&
                                PtInRegion(rgn, caller.left + gx / 2, caller.top + gy / 2);
                const COLORREF c = s.At(x, y);
                if (!in) {
                    ASSERT_EQ(c, kPaper) << "w " << w << " at " << x << ", " << y;
                    continue;
                }
                ++inside;
                // the frame runs along the region's edge, w wide
                const bool edge = !PtInRegion(rgn, caller.left + (gx - 1) / 2, caller.top + gy / 2) || gx == 0;
                if (w && edge) ASSERT_EQ(c, kBorder) << x << ", " << y;
                if (!w) ASSERT_EQ(c, kFill) << x << ", " << y;
                border += c == kBorder;
                ASSERT_TRUE(c == kFill || c == kBorder) << x << ", " << y;
            }
        EXPECT_GT(inside, 4000);
        if (w) EXPECT_GT(border, 300);
    }
    // no width or height of the caller's rectangle: no scale, nothing drawn
    PatBlt(s.dc, 0, 0, 140, 110, WHITENESS);
    const RECT flat{30, 20, 30, 70}, thin{30, 20, 80, 20};
    for (const RECT *c : {&flat, &thin}) {
        YxTestGdiLogStart();
        EXPECT_EQ(EfxDrawShape(s.dc, 6005, &k100x60, rgn, c, kBorder, 1, 2), 1);
        YxTestGdiLogStop();
        EXPECT_EQ(YxTestGdiLogCount(), 0);
    }
    const auto pix = s.Read();
    EXPECT_TRUE(std::all_of(pix.begin(), pix.end(), [](uint8_t v) { return v == 255; }));
    YxTestLiveCounts(&c1);
    EXPECT_EQ(c1.nGdiObjects, c0.nGdiObjects);
    SelectObject(s.dc, oldBrush);
    DeleteObject(fill);
    DeleteObject(rgn);
}

} // namespace outline_test
