// GDI regions: every shape and combine of the Wine tables (pixels and result
// class), set operations against pixman_region32 on random rectangle sets,
// region data round trips, brushes and registered clipboard formats.
#include <gtest/gtest.h>
#include <pixman.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rows = std::map<int, std::vector<int>>; // row -> sorted, merged x pairs

// Spans are half-open: x1 is the first pixel outside. An empty or reversed span returns before
// rows[y] is touched, so it never creates a row with nothing in it. Pairs are appended in call
// order and may overlap until Normalise runs.
void AddSpan(Rows &rows, int y, int x0, int x1) {
    if (x0 >= x1) return;
    std::vector<int> &v = rows[y];
    v.push_back(x0);
    v.push_back(x1);
}

// Sorts and merges each row's spans (touching ones too): pixels only.
Rows Normalise(Rows rows) {
    Rows out;
    for (auto &[y, v] : rows) {
        std::vector<std::pair<int, int>> s;
        // Left and right edges are paired up before sorting, because sorting the flat list would
        // mix the edges of overlapping spans.
        for (size_t i = 0; i + 1 < v.size(); i += 2) s.emplace_back(v[i], v[i + 1]);
        std::sort(s.begin(), s.end());
        std::vector<int> m;
        for (auto [a, b] : s) {
            // m.back() is the right edge of the last merged span. With <=, 0-3 and 3-5 become 0-5,
            // and the max keeps 0-10 whole when 2-5 follows it.
            if (!m.empty() && a <= m.back())
                m.back() = std::max(m.back(), b);
            else
                m.push_back(a), m.push_back(b);
        }
        if (!m.empty()) out[y] = m;
    }
    return out;
}

// The class a region of these pixels has: one rectangle is every row the
// same single span over consecutive rows.
int ClassOf(const Rows &rows) {
    // Expects rows that went through Normalise; otherwise two touching spans would count as two
    // and turn a rectangle into COMPLEXREGION.
    if (rows.empty()) return NULLREGION;
    const std::vector<int> &first = rows.begin()->second;
    // More or fewer than two edges means the first row is not a single span. The second test finds
    // gaps: rows 3, 4 and 6 give 6 - 3 + 1 = 4 against a size of 3, so a row is absent.
    if (first.size() != 2 || rows.rbegin()->first - rows.begin()->first + 1 != static_cast<int>(rows.size()))
        return COMPLEXREGION;
    for (const auto &[y, v] : rows)
        if (v != first) return COMPLEXREGION;
    return SIMPLEREGION;
}

// Reads the region back through GetRegionData, first for the size and then for the data. The
// result has one entry per pixel row, so how the region was split into bands no longer matters,
// but time and memory grow with its height.
Rows RowsOf(HRGN h) {
    Rows rows;
    const DWORD n = GetRegionData(h, 0, nullptr);
    std::vector<char> buf(n);
    auto *d = reinterpret_cast<RGNDATA *>(buf.data());
    // A failed read returns no rows, which looks the same as an empty region. Testing n first also
    // keeps the second call away from a zero-length buffer.
    if (!n || GetRegionData(h, n, d) != n) return rows;
    const RECT *r = reinterpret_cast<const RECT *>(d->Buffer);
    for (DWORD i = 0; i < d->rdh.nCount; ++i)
        for (int y = r[i].top; y < r[i].bottom; ++y) AddSpan(rows, y, r[i].left, r[i].right);
    return Normalise(rows);
}

// Reads blank-separated bands until the stream ends. "2,4:1-5,7-9" fills rows 2 and 3, each with
// the edges 1, 5, 7, 9; row 4 is outside, as the bottom is exclusive.
Rows ParseBands(std::istringstream &in) {
    Rows rows;
    std::string band;
    while (in >> band) {
        const size_t colon = band.find(':');
        int y0 = 0, y1 = 0;
        std::sscanf(band.substr(0, colon).c_str(), "%d,%d", &y0, &y1);
        std::stringstream xs(band.substr(colon + 1));
        std::string span;
        while (std::getline(xs, span, ',')) {
            // "a-b" with either value negative: the separator is the first '-' after a digit
            size_t dash = span.find('-', 1);
            // For "-5--2" the search from index 1 finds the dash at index 2, leaving "-5" and
            // "-2". Starting at 0 would take the sign for the separator.
            const int a = std::stoi(span.substr(0, dash)), b = std::stoi(span.substr(dash + 1));
            for (int y = y0; y < y1; ++y) AddSpan(rows, y, a, b);
        }
    }
    return Normalise(rows);
}

// Lets unique_ptr own a region handle, so regions are freed even when an ASSERT leaves the test
// early.
struct Deleter {
    void operator()(HRGN h) const { DeleteObject(reinterpret_cast<HGDIOBJ>(h)); }
};
using Rgn = std::unique_ptr<std::remove_pointer_t<HRGN>, Deleter>;

// A random region's recipe as the generator printed it: n, then n shapes.
HRGN Recipe(std::istringstream &in) {
    // Takes exactly its own tokens from the stream, so a second recipe can follow on the same
    // line. The caller owns the returned region.
    int n = 0;
    in >> n;
    HRGN h = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        std::string k;
        int l, t, r, b;
        in >> k >> l >> t >> r >> b;
        HRGN s = k == "E" ? CreateEllipticRgn(l, t, r, b) : CreateRectRgn(l, t, r, b);
        // h is both destination and first source, so the union builds up in place from the empty
        // region. The shape is then no longer needed and is deleted on each pass.
        CombineRgn(h, h, s, RGN_OR);
        DeleteObject(reinterpret_cast<HGDIOBJ>(s));
    }
    return h;
}

TEST(RegionOracle, EveryShapeAndCombineOfTheWineTable) {
    std::ifstream f(YX_TEST_DATA_DIR "/gdi-oracle/regions.txt");
    ASSERT_TRUE(f) << "the committed oracle table is missing";
    std::string line;
    int checked = 0, failures = 0;
    std::map<char, int> kinds;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find(" = ");
        ASSERT_NE(eq, std::string::npos) << line;
        // A row reads "shape = class bands". The left side is replayed through GDI calls and the
        // right side is the expected result.
        std::istringstream head(line.substr(0, eq)), tail(line.substr(eq + 3));
        int wineClass = 0;
        tail >> wineClass;
        const Rows want = ParseBands(tail);
        char kind;
        head >> kind;
        Rgn made;
        // -1 marks that no combine supplied a class. It cannot clash with a real result, since
        // RGN_ERROR is 0 and the region classes are positive.
        int gotClass = -1;
        if (kind == 'R' || kind == 'E' || kind == 'Q') {
            int l, t, r, b, ew = 0, eh = 0;
            head >> l >> t >> r >> b;
            if (kind == 'Q') head >> ew >> eh;
            made.reset(kind == 'R'   ? CreateRectRgn(l, t, r, b)
                       : kind == 'E' ? CreateEllipticRgn(l, t, r, b)
                                     : CreateRoundRectRgn(l, t, r, b, ew, eh));
        } else if (kind == 'P' || kind == 'M') {
            int mode, n;
            head >> mode >> n;
            // For P the number after the mode is the point count of the one polygon. For M it is
            // the number of polygons, and that many point counts follow before the coordinates.
            std::vector<int> counts(kind == 'P' ? 1 : static_cast<size_t>(n));
            if (kind == 'P')
                counts[0] = n;
            else
                for (int &c : counts) head >> c;
            std::vector<POINT> pts;
            LONG x, y;
            while (head >> x >> y) pts.push_back(POINT{x, y});
            made.reset(CreatePolyPolygonRgn(pts.data(), counts.data(), static_cast<int>(counts.size()), mode));
        } else if (kind == 'C') {
            int mode;
            head >> mode;
            // The declarators are evaluated left to right, so the first recipe becomes a and the
            // second b. RGN_DIFF depends on that order.
            Rgn a(Recipe(head)), b(Recipe(head));
            made.reset(CreateRectRgn(0, 0, 0, 0));
            gotClass = CombineRgn(made.get(), a.get(), b.get(), mode);
        } else {
            FAIL() << "unknown row " << line;
        }
        ASSERT_NE(made, nullptr) << line;
        RECT box;
        // Only shapes ask GetRgnBox for their class; for a combine, the value CombineRgn itself
        // returned is the one checked.
        if (gotClass < 0) gotClass = GetRgnBox(made.get(), &box);
        const Rows got = RowsOf(made.get());
        // Wine keeps the bands of its shapes as they were made (a 2 x 2
        // ellipse is two bands, COMPLEXREGION) and the touching spans of
        // winding polygons apart; its combines come out in one canonical
        // form, as every region does here.
        const int wantClass = ClassOf(want);
        // (a combine of a shape with an empty region keeps the shape's bands)
        if (kind == 'R') EXPECT_EQ(wineClass, wantClass) << "table row not canonical: " << line;
        // The one class difference accepted for a combine is the table saying complex where the
        // pixels form a single rectangle.
        if (kind == 'C' && wineClass != wantClass)
            EXPECT_TRUE(wineClass == COMPLEXREGION && wantClass == SIMPLEREGION) << line;
        // Both pixels and class must match. Every mismatch is counted, but only the first 20 are
        // printed, so one broken shape does not flood the log.
        if (got != want || gotClass != wantClass) {
            if (++failures <= 20) ADD_FAILURE() << "differs from Wine: " << line << " (class " << gotClass << ")";
        }
        ++kinds[kind];
        ++checked;
    }
    EXPECT_EQ(failures, 0);
    // Guards against a cut-down table: without these checks, a file with no usable rows would pass
    // with zero failures.
    for (char k : std::string("REQPMC")) EXPECT_GT(kinds[k], 0) << "no rows of kind " << k;
    EXPECT_GT(checked, 10000);
}

// ---- set operations against pixman ---------------------------------------

struct RectSet {
    std::vector<RECT> rects;
};

RectSet RandomRects(std::mt19937 &rng, int n, int extent, int maxSide) {
    // Sides may be 0, so some rectangles are empty, and positions start a little below zero to
    // cover negative coordinates.
    std::uniform_int_distribution<int> pos(-extent / 10, extent), side(0, maxSide);
    RectSet s;
    for (int i = 0; i < n; ++i) {
        const int l = pos(rng), t = pos(rng);
        // Braced initialisers are evaluated left to right, so the width is drawn before the height
        // and the order of draws stays fixed.
        s.rects.push_back(RECT{l, t, l + side(rng), t + side(rng)});
    }
    return s;
}

// Packs the rectangles as they come, overlapping, unsorted and sometimes empty, behind a region
// data header. ExtCreateRegion has to sort them into a proper region, which is part of what is
// compared.
HRGN GdiOf(const RectSet &s) {
    std::vector<char> buf(sizeof(RGNDATAHEADER) + s.rects.size() * sizeof(RECT));
    auto *d = reinterpret_cast<RGNDATA *>(buf.data());
    d->rdh = RGNDATAHEADER{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(s.rects.size()), 0, RECT{}};
    std::memcpy(d->Buffer, s.rects.data(), s.rects.size() * sizeof(RECT));
    return ExtCreateRegion(nullptr, static_cast<DWORD>(buf.size()), d);
}

// Initialises r itself, so the caller passes a raw struct and later calls fini on it. Empty
// rectangles are left out here, while GdiOf passes them on.
void PixmanOf(const RectSet &s, pixman_region32_t *r) {
    std::vector<pixman_box32_t> boxes;
    for (const RECT &rc : s.rects)
        if (rc.left < rc.right && rc.top < rc.bottom) boxes.push_back(pixman_box32_t{rc.left, rc.top, rc.right, rc.bottom});
    pixman_region32_init_rects(r, boxes.data(), static_cast<int>(boxes.size()));
}

// The box array belongs to the pixman region and is not freed here. Boxes are unrolled into rows
// just as for an HRGN, so the two libraries may split bands differently and still compare equal.
Rows RowsOf(pixman_region32_t *r) {
    Rows rows;
    int n = 0;
    const pixman_box32_t *b = pixman_region32_rectangles(r, &n);
    for (int i = 0; i < n; ++i)
        for (int y = b[i].y1; y < b[i].y2; ++y) AddSpan(rows, y, b[i].x1, b[i].x2);
    return Normalise(rows);
}

TEST(RegionPixman, UnionIntersectionDifferenceAndXorAgree) {
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 60; ++round) {
        // Sizes grow with the round: round 0 has 1 rectangle, extent 20 and sides up to 3; round
        // 59 has 20 rectangles, extent 433 and sides up to 12.
        const int n = 1 + round % 40, extent = 20 + round * 7, side = 3 + round % 25;
        const RectSet a = RandomRects(rng, n, extent, side), b = RandomRects(rng, n + 3, extent, side);
        Rgn ga(GdiOf(a)), gb(GdiOf(b));
        pixman_region32_t pa, pb, pr, pt;
        PixmanOf(a, &pa);
        PixmanOf(b, &pb);
        pixman_region32_init(&pr);
        pixman_region32_init(&pt);
        // Checks an operand before any combine, so a fault in building regions can be told from
        // one in the set operations.
        EXPECT_EQ(RowsOf(ga.get()), RowsOf(&pa)) << "region of rectangles, round " << round;
        for (int mode : {RGN_OR, RGN_AND, RGN_DIFF, RGN_XOR}) {
            switch (mode) {
            case RGN_OR: pixman_region32_union(&pr, &pa, &pb); break;
            case RGN_AND: pixman_region32_intersect(&pr, &pa, &pb); break;
            case RGN_DIFF: pixman_region32_subtract(&pr, &pa, &pb); break;
            default: // xor: (a - b) | (b - a)
                pixman_region32_subtract(&pr, &pa, &pb);
                // pt holds b - a, so that pr still has a - b when the two are joined.
                pixman_region32_subtract(&pt, &pb, &pa);
                pixman_region32_union(&pr, &pr, &pt);
            }
            Rgn out(CreateRectRgn(0, 0, 0, 0));
            const int cls = CombineRgn(out.get(), ga.get(), gb.get(), mode);
            const Rows got = RowsOf(out.get());
            EXPECT_EQ(got, RowsOf(&pr)) << "mode " << mode << " round " << round;
            // The returned class is checked against the pixels just read back, independently of
            // pixman.
            EXPECT_EQ(cls, ClassOf(got));
            RECT box;
            GetRgnBox(out.get(), &box);
            const pixman_box32_t *e = pixman_region32_extents(&pr);
            // Extents are compared only for a non-empty result.
            if (pixman_region32_not_empty(&pr))
                EXPECT_TRUE(box.left == e->x1 && box.top == e->y1 && box.right == e->x2 && box.bottom == e->y2);
        }
        pixman_region32_fini(&pa);
        pixman_region32_fini(&pb);
        pixman_region32_fini(&pr);
        pixman_region32_fini(&pt);
    }
}

// ---- the calls themselves --------------------------------------------------

TEST(RegionCalls, CombineIntoAnOperandOffsetBoxPointAndEquality) {
    Rgn a(CreateRectRgn(0, 0, 10, 10)), b(CreateEllipticRgn(5, 5, 20, 17));
    Rgn c(CreateRectRgn(0, 0, 0, 0));
    // The union goes to a separate region first; c then serves as the reference for the in-place
    // union into a.
    ASSERT_EQ(CombineRgn(c.get(), a.get(), b.get(), RGN_OR), COMPLEXREGION);
    ASSERT_EQ(CombineRgn(a.get(), a.get(), b.get(), RGN_OR), COMPLEXREGION) << "the destination may be a source";
    EXPECT_TRUE(EqualRgn(a.get(), c.get()));
    EXPECT_EQ(CombineRgn(b.get(), b.get(), b.get(), RGN_XOR), NULLREGION);
    // RGN_COPY uses only the first source, so a null second one is accepted here, while RGN_AND on
    // the next line needs both. Mode 6 lies past RGN_COPY, the last mode.
    EXPECT_EQ(CombineRgn(b.get(), a.get(), nullptr, RGN_COPY), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(b.get(), a.get(), nullptr, RGN_AND), RGN_ERROR);
    EXPECT_EQ(CombineRgn(b.get(), a.get(), a.get(), 6), RGN_ERROR);
    RECT box;
    EXPECT_EQ(OffsetRgn(c.get(), -3, 4), COMPLEXREGION);
    EXPECT_EQ(GetRgnBox(c.get(), &box), COMPLEXREGION);
    EXPECT_EQ(box.left, -3);
    EXPECT_EQ(box.top, 4);
    // The union began at (0, 0) and moved by (-3, 4), so its first pixel is now at (-3, 4).
    EXPECT_TRUE(PtInRegion(c.get(), -3, 4));
    EXPECT_FALSE(PtInRegion(c.get(), 7, 4)) << "x 10 before the offset: the right edge is outside";
    EXPECT_FALSE(EqualRgn(a.get(), c.get()));
    // The corners are given in reverse and must be swapped: the box runs from 1 to 4.
    EXPECT_TRUE(SetRectRgn(c.get(), 4, 4, 1, 1));
    EXPECT_EQ(GetRgnBox(c.get(), &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 4);
    // handles of other kinds and stale ones are refused
    HRGN stale = CreateRectRgn(0, 0, 1, 1);
    DeleteObject(reinterpret_cast<HGDIOBJ>(stale));
    EXPECT_EQ(GetRgnBox(stale, &box), RGN_ERROR);
    EXPECT_EQ(OffsetRgn(stale, 1, 1), RGN_ERROR);
    EXPECT_FALSE(PtInRegion(stale, 0, 0));
    EXPECT_EQ(CombineRgn(stale, a.get(), a.get(), RGN_OR), RGN_ERROR);
    HBRUSH br = CreateSolidBrush(0);
    EXPECT_EQ(GetRgnBox(reinterpret_cast<HRGN>(br), &box), RGN_ERROR);
    DeleteObject(reinterpret_cast<HGDIOBJ>(br));
}

TEST(RegionCalls, RegionDataRoundTripAndItsErrors) {
    // A five-pointed star whose edges cross, so the region has many bands and rows with several
    // spans.
    const POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    Rgn s(CreatePolygonRgn(star, 5, WINDING));
    const DWORD n = GetRegionData(s.get(), 0, nullptr);
    ASSERT_GT(n, sizeof(RGNDATAHEADER));
    std::vector<char> buf(n);
    auto *d = reinterpret_cast<RGNDATA *>(buf.data());
    EXPECT_EQ(GetRegionData(s.get(), n - 1, d), 0u) << "a buffer too small";
    ASSERT_EQ(GetRegionData(s.get(), n, d), n);
    EXPECT_EQ(d->rdh.iType, static_cast<DWORD>(RDH_RECTANGLES));
    // The lowest points have y 19, which is the exclusive bottom edge.
    EXPECT_EQ(d->rdh.rcBound.bottom, 19);
    Rgn back(ExtCreateRegion(nullptr, n, d));
    EXPECT_TRUE(EqualRgn(back.get(), s.get()));
    // An identity matrix with an offset of (5, -2). The result must equal the untransformed copy
    // after OffsetRgn by the same amounts.
    const XFORM move{1, 0, 0, 1, 5, -2};
    Rgn moved(ExtCreateRegion(&move, n, d));
    OffsetRgn(back.get(), 5, -2);
    EXPECT_TRUE(EqualRgn(back.get(), moved.get()));
    const XFORM scale{2, 0, 0, 2, 0, 0};
    EXPECT_EQ(ExtCreateRegion(&scale, n, d), nullptr);
    d->rdh.nCount += 1000; // a count the buffer does not hold
    EXPECT_EQ(ExtCreateRegion(nullptr, n, d), nullptr);
    EXPECT_EQ(ExtCreateRegion(nullptr, 4, d), nullptr);
    EXPECT_EQ(ExtCreateRegion(nullptr, n, nullptr), nullptr);
}

TEST(RegionCalls, BadShapesAreRefused) {
    const POINT p[] = {{0, 0}, {5, 0}, {0, 5}};
    // ALTERNATE is 1 and WINDING is 2, so the modes 0 and 3 sit just outside the valid range on
    // either side.
    EXPECT_EQ(CreatePolygonRgn(p, 3, 0), nullptr);
    EXPECT_EQ(CreatePolygonRgn(p, 3, 3), nullptr);
    EXPECT_EQ(CreatePolygonRgn(nullptr, 3, WINDING), nullptr);
    const int bad[] = {3, -1};
    EXPECT_EQ(CreatePolyPolygonRgn(p, bad, 2, WINDING), nullptr);
    EXPECT_EQ(CreateEllipticRgnIndirect(nullptr), nullptr);
    EXPECT_EQ(CreateRectRgnIndirect(nullptr), nullptr);
    // too tall to build row by row
    const POINT tall[] = {{0, -2000000000}, {5, 2000000000}, {0, 2000000000}};
    EXPECT_EQ(CreatePolygonRgn(tall, 3, WINDING), nullptr);
    // The height of 4000000000 does not even fit a signed 32-bit int.
    EXPECT_EQ(CreateEllipticRgn(0, -2000000000, 10, 2000000000), nullptr);
    // fewer than three points, or all on a line: an empty region
    Rgn two(CreatePolygonRgn(p, 2, ALTERNATE));
    RECT box;
    EXPECT_EQ(GetRgnBox(two.get(), &box), NULLREGION);
    // a huge rectangle is one band, not billions of rows
    Rgn huge(CreateRectRgn(-2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_EQ(GetRgnBox(huge.get(), &box), SIMPLEREGION);
}

TEST(Brushes, KindsStockAndObjects) {
    // Live object counts are taken before the first brush is made and compared at the end to show
    // that nothing leaked.
    const YxLiveCounts before = [] {
        YxLiveCounts c;
        YxTestLiveCounts(&c);
        return c;
    }();
    HBRUSH solid = CreateSolidBrush(RGB(1, 2, 3));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(9, 9, 9));
    // CreateBitmap takes rows padded to 16 bits, so each 8-pixel row of one bit per pixel fills
    // one uint16_t.
    const uint16_t rows[8] = {0x0F, 0x1E, 0x3C, 0x78, 0xF0, 0xE1, 0xC3, 0x87};
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH pat = CreatePatternBrush(bm);
    ASSERT_TRUE(solid && hatch && pat);
    EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(bm))) << "the brush keeps its own copy";
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(solid), sizeof lb, &lb), static_cast<int>(sizeof lb));
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    GetObjectA(reinterpret_cast<HGDIOBJ>(hatch), sizeof lb, &lb);
    EXPECT_EQ(lb.lbHatch, static_cast<uintptr_t>(HS_CROSS));
    GetObjectA(reinterpret_cast<HGDIOBJ>(pat), sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_PATTERN));
    EXPECT_EQ(CreateHatchBrush(9, 0), nullptr);
    EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
    // A null brush paints nothing but is still a real object with a handle that has to be deleted.
    LOGBRUSH nul{BS_NULL, 0, 0};
    HBRUSH none = CreateBrushIndirect(&nul);
    ASSERT_NE(none, nullptr);
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
    EXPECT_TRUE(DeleteObject(white)) << "deleting a stock object does nothing";
    // Reading the colour after the delete shows that the stock brush still works.
    GetObjectA(white, sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
    GetObjectA(GetStockObject(NULL_BRUSH), sizeof lb, &lb);
    EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_NULL));
    EXPECT_EQ(GetStockObject(77), nullptr);
    for (HBRUSH b : {solid, hatch, pat, none}) EXPECT_TRUE(DeleteObject(reinterpret_cast<HGDIOBJ>(b)));
    YxLiveCounts after;
    YxTestLiveCounts(&after);
    // The bitmap and all four brushes are gone by now, so the count must be back where it began.
    // The stock objects fetched in between must not raise it either.
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
}

TEST(Clipboard, RegisteredFormats) {
    const UINT a = RegisterClipboardFormatA("Yorvex Test Format");
    // Registered formats start at 0xC000, above the predefined ones.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("yorvex TEST format"), a) << "names compare without case";
    EXPECT_NE(RegisterClipboardFormatA("Another Format"), a);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
    EXPECT_EQ(RegisterClipboardFormatA(nullptr), 0u);
    char name[64];
    // The length leaves out the terminator: 6 + 1 + 4 + 1 + 6 = 18. The name keeps the case of its
    // first registration, even though it was registered again in another case.
    EXPECT_EQ(GetClipboardFormatNameA(a, name, sizeof name), 18);
    EXPECT_STREQ(name, "Yorvex Test Format");
    // Seven bytes hold "Yorvex" and the terminator, so 6 is returned.
    EXPECT_EQ(GetClipboardFormatNameA(a, name, 7), 6) << "cut to the buffer";
    // 0x12 is below the registered range and so has no name to return.
    EXPECT_EQ(GetClipboardFormatNameA(0x12, name, sizeof name), 0);
}

} // namespace
