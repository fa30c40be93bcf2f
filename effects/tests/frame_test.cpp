// Three-dimensional frames: the rings' pixels, the rectangle written back,
// the styles refused.
#include "efx_fixture.h"

// own namespace: the tests of a program are compiled as one unit
namespace frame_test {

namespace {

constexpr COLORREF kBack = RGB(10, 200, 10);

// Every pixel of a w x h surface, as the frame's rings should leave it:
// ring k of the rectangle `r` (counted from the outside) has its top-left
// colour on the top and left edges, its bottom-right colour on the others.
struct RingSpec {
    COLORREF tl, br;
};
COLORREF Expected(int x, int y, const RECT &r, const std::vector<RingSpec> &rings) {
    if (x < r.left || y < r.top || x >= r.right || y >= r.bottom) return kBack;
    const int k = std::min({x - r.left, y - r.top, r.right - 1 - x, r.bottom - 1 - y});
    if (k >= static_cast<int>(rings.size())) return kBack;
    if (x == r.right - 1 - k || y == r.bottom - 1 - k) return rings[k].br;
    return rings[k].tl;
}

void Clear(Surface &s) {
    HBRUSH b = CreateSolidBrush(kBack);
    RECT all{0, 0, s.w, s.h};
    FillRect(s.dc, &all, b);
    DeleteObject(b);
}

TEST(Frame, BandsRingByRing) {
    const COLORREF sh = RGB(0, 0, 0), hi = RGB(255, 255, 255), fr = RGB(200, 0, 0);
    const COLORREF osh = RGB(0, 0, 120), ohi = RGB(0, 180, 255);
    struct Case {
        uint32_t flags, frame, inner, outer;
        std::vector<RingSpec> rings;
    };
    const Case cases[] = {
        // inset inner band, black and white: the top-right and bottom-left corners white
        {0x00, 0, 1, 0, {{sh, hi}}},
        {0x01, 0, 2, 0, {{hi, sh}, {hi, sh}}},
        {0x10, 1, 1, 2, {{ohi, osh}, {ohi, osh}, {fr, fr}, {sh, hi}}},
        {0x11, 3, 0, 1, {{ohi, osh}, {fr, fr}, {fr, fr}, {fr, fr}}},
        {0x00, 2, 3, 1, {{osh, ohi}, {fr, fr}, {fr, fr}, {sh, hi}, {sh, hi}, {sh, hi}}},
        // wider than half the rectangle: rings stop when they have no room
        {0x00, 9, 9, 9, std::vector<RingSpec>(6, RingSpec{osh, ohi})},
    };
    Surface s(40, 30);
    const RECT r{5, 4, 35, 16}; // 30 x 12
    for (const Case &c : cases) {
        Clear(s);
        RECT io = r;
        ASSERT_EQ(Y_EfxDrawFrame(s.dc, &io, c.flags, c.frame, fr, c.inner, sh, hi, c.outer, osh, ohi), 1);
        EXPECT_TRUE(EqualRect(&io, &r));
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                ASSERT_EQ(s.At(x, y), Expected(x, y, r, c.rings))
                    << "flags " << c.flags << " at " << x << "," << y;
    }
    // the corner pixels of the first case named
    Clear(s);
    RECT io = r;
    Y_EfxDrawFrame(s.dc, &io, 0, 0, fr, 1, sh, hi, 0, osh, ohi);
    EXPECT_EQ(s.At(r.right - 1, r.top), hi);
    EXPECT_EQ(s.At(r.left, r.bottom - 1), hi);
    EXPECT_EQ(s.At(r.left, r.top), sh);
}

TEST(Frame, RectangleBackStylesAndNullDc) {
    Surface s(40, 30);
    const RECT r{5, 4, 35, 26};
    struct Case {
        HDC dc;
        bool nullRect;
        uint32_t flags, frame, inner, outer;
        int result;
        RECT back;
    };
    const Case cases[] = {
        {s.dc, false, 0x100, 3, 1, 2, 1, {11, 10, 29, 20}},
        {nullptr, false, 0x111, 3, 1, 2, 1, {11, 10, 29, 20}}, // nothing drawn, still shrunk
        {s.dc, false, 0x000, 3, 1, 2, 1, r},
        {s.dc, false, 0x102, 1, 1, 1, -13, r},
        {s.dc, false, 0x120, 1, 1, 1, -13, r},
        {s.dc, true, 0x100, 1, 1, 1, -13, r},
        {s.dc, false, 0x100, 0, 0, 0, 1, r},
        {s.dc, false, 0x100, 20, 0, 0, 1, {20, 15, 20, 15}}, // empty at the centre, never inside out
        {s.dc, false, 0x100, 0xFFFFFFFFu, 7, 0xFFFFFFFFu, 1, {20, 15, 20, 15}},
    };
    for (const Case &c : cases) {
        Clear(s);
        RECT io = r;
        EXPECT_EQ(Y_EfxDrawFrame(c.dc, c.nullRect ? nullptr : &io, c.flags, c.frame, 0, c.inner, 0, 0, c.outer, 0, 0),
                  c.result);
        EXPECT_TRUE(EqualRect(&io, &c.back)) << std::hex << c.flags << " " << io.left << "," << io.top << ","
                                             << io.right << "," << io.bottom;
        if (c.result != 1 || !c.dc)
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) ASSERT_EQ(s.At(x, y), kBack);
    }
    // no area: nothing drawn, 1
    Clear(s);
    for (RECT empty : {RECT{10, 10, 10, 20}, RECT{10, 10, 20, 10}, RECT{20, 10, 10, 20}}) {
        EXPECT_EQ(Y_EfxDrawFrame(s.dc, &empty, 0, 2, 0, 2, 0, 0, 2, 0, 0), 1);
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) ASSERT_EQ(s.At(x, y), kBack);
    }
}

TEST(Frame, BrushRestoredNoObjectLeft) {
    Surface s(40, 30);
    HBRUSH mine = CreateSolidBrush(RGB(1, 2, 3));
    HBRUSH old = SelectObject(s.dc, mine);
    YxLiveCounts c0{}, c1{};
    YxTestLiveCounts(&c0);
    RECT r{0, 0, 40, 30};
    EXPECT_EQ(Y_EfxDrawFrame(s.dc, &r, 0x111, 2, RGB(9, 9, 9), 3, 0, RGB(255, 255, 255), 4, 0, RGB(255, 255, 255)), 1);
    YxTestLiveCounts(&c1);
    EXPECT_EQ(c1.nGdiObjects, c0.nGdiObjects);
    EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BRUSH), reinterpret_cast<HGDIOBJ>(mine));
    SelectObject(s.dc, old);
    DeleteObject(mine);
}

} // namespace

} // namespace frame_test

namespace frame_test {

namespace {

// Frames far larger than the DC: only the rings over the DC are drawn, in
// time that follows the DC, and the pixels equal those of the same frame
// where every ring is drawn.
TEST(Frame, RingsBeyondTheDcDrawNothingMore) {
    Surface s(64, 48);
    const COLORREF ink = RGB(10, 200, 30);
    // every pixel of the DC lies on one of 2^31 - 1 flat rings
    RECT huge{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
    Clear(s);
    ASSERT_EQ(Y_EfxDrawFrame(s.dc, &huge, 0x100, 0x7FFFFFFFu, ink, 0, 0, 0, 0, 0, 0), 1);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) ASSERT_EQ(s.At(x, y), ink) << x << "," << y;
    EXPECT_LE(huge.left, huge.right);
    EXPECT_LE(huge.top, huge.bottom);
    RECT widest{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_EQ(Y_EfxDrawFrame(s.dc, &widest, 0x100, 0xFFFFFFFFu, ink, 0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, 0, 0), 1);
    EXPECT_LE(widest.left, widest.right);
    EXPECT_LE(widest.top, widest.bottom);
    // a clip inside the frame: the rings drawn there are those of the whole frame
    Surface whole(64, 48);
    const RECT r{-30, -20, 90, 70};
    for (Surface *t : {&whole, &s}) {
        Clear(*t);
        if (t == &s) IntersectClipRect(s.dc, 20, 10, 44, 38);
        RECT io = r;
        ASSERT_EQ(Y_EfxDrawFrame(t->dc, &io, 0x11, 9, RGB(200, 0, 0), 12, RGB(0, 0, 200), RGB(250, 250, 0), 25,
                                 RGB(0, 90, 0), RGB(0, 200, 200)),
                  1);
    }
    SelectClipRgn(s.dc, nullptr);
    for (int y = 10; y < 38; ++y)
        for (int x = 20; x < 44; ++x) ASSERT_EQ(s.At(x, y), whole.At(x, y)) << x << "," << y;
    EXPECT_EQ(s.At(5, 5), kBack);
}

} // namespace

} // namespace frame_test
