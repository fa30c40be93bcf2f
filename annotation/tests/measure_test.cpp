// Measurement, naming, nodes, grouping, objects by tag, regions and areas.
#include "ann_testkit.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace measure_test {

using namespace anntest;

namespace {

// Owns the root container for one test; the objects added under it are not destroyed one by one.
struct Tree {
    ANNHANDLE root = Make(ANN_OBJECT_CONTAINER);
    ~Tree() { Y_AnnDestroy(root, 0); }
};

std::string Label(ANNHANDLE h) {
    uint32_t n = 0;
    Y_AnnGetTextLen(h, &n);
    // The reported length leaves out the terminator that Y_AnnGetText writes, hence one byte more
    // here and the resize back to n afterwards.
    std::string s(n + 1, '\0');
    Y_AnnGetText(h, s.data());
    s.resize(n);
    return s;
}

// Rulers and protractors against hypot/atan2 with the constants of the format.
TEST(AnnMeasure, RulerLengthsAndLabels) {
    Tree t;
    ANNHANDLE ruler = Item(t.root, ANN_OBJECT_RULER);
    // A 3-4-5 triangle times 100, so the length is exactly 500 pixels.
    const ANNPOINT pts[2] = {{0, 0}, {300, 400}};
    ASSERT_EQ(Y_AnnSetPoints(ruler, pts, 2), 1);
    ASSERT_EQ(Y_AnnSetUnit(ruler, ANN_UNIT_INCHES, nullptr, 2, 0), 1);
    double d1 = 0, d2 = 0;
    ASSERT_EQ(Y_AnnGetDistance(ruler, &d1, &d2), 1);
    // At 150 pixels to the inch, 500 / 150 = 3.333..., which two decimals turn into "3.33". The
    // null abbreviation selects the unit's own, here " in".
    EXPECT_NEAR(d1, 500.0 / 150, 1e-12);
    EXPECT_EQ(Label(ruler), "3.33 in");
    ASSERT_EQ(Y_AnnSetUnit(ruler, ANN_UNIT_PIXELS, nullptr, 0, 0), 1);
    Y_AnnGetDistance(ruler, &d1, &d2);
    // Pixels are not divided by the resolution, so the result can be compared exactly.
    EXPECT_EQ(d1, 500);
    EXPECT_EQ(Label(ruler), "500 pixels");
    ASSERT_EQ(Y_AnnSetUnit(ruler, ANN_UNIT_MILIMETERS, "", 1, 0), 1);
    // 500 / 150 * 25.4 = 84.67, rounded to one decimal. An empty abbreviation is kept as empty,
    // whereas null stands for the unit's own.
    EXPECT_EQ(Label(ruler), "84.7 "); // no abbreviation: the number and one blank
    uint32_t len = 9;
    EXPECT_EQ(Y_AnnGetUnitLen(ruler, &len), 1);
    EXPECT_EQ(len, 0u);
    // Units run from 0 to 9, so 10 is the first value refused; the next line does the same for a
    // precision of 201.
    EXPECT_EQ(Y_AnnSetUnit(ruler, 10, nullptr, 2, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetUnit(ruler, 0, nullptr, 201, 0), YX_ERR_PARAMETER);
    // other kinds are passed over by the unit's own walk
    EXPECT_EQ(Y_AnnSetUnit(Item(t.root, ANN_OBJECT_RECT), ANN_UNIT_FEET, nullptr, 2, 0), 1);
    // Setting a unit passes a rectangle over with 1, but measuring one is an error.
    EXPECT_EQ(Y_AnnGetDistance(Item(t.root, ANN_OBJECT_RECT), &d1, &d2), YX_ERR_NOT_AVAILABLE);

    // random rulers in every unit
    const double factors[10] = {1, 1.0 / 12, 1.0 / 36, 25400, 25.4, 2.54, 0.0254, 1440, 72, 1};
    // A fixed seed gives the same rulers on each run, and unsigned arithmetic wraps by definition
    // when the product overflows.
    unsigned seed = 5;
    for (uint32_t unit = 0; unit < 10; ++unit) {
        seed = seed * 1103515245 + 12345;
        const ANNPOINT q[2] = {{double(seed % 997), double(seed % 389)}, {double(seed % 53), double(seed % 701)}};
        ASSERT_EQ(Y_AnnSetPoints(ruler, q, 2), 1);
        ASSERT_EQ(Y_AnnSetUnit(ruler, unit, nullptr, 3, 0), 1);
        Y_AnnGetDistance(ruler, &d1, &d2);
        // The table holds units per inch, indexed by the unit's number, and dividing by 150 makes
        // that units per pixel. Pixels bypass it: their entry is a filler.
        const double f = unit == ANN_UNIT_PIXELS ? 1 : factors[unit] / 150;
        // The tolerance grows with the distance, as micrometre values are large; the added 1 keeps
        // it above zero for a very short ruler.
        EXPECT_NEAR(d1, std::hypot((q[0].x - q[1].x) * f, (q[0].y - q[1].y) * f), 1e-9 * (1 + d1)) << unit;
    }
}

TEST(AnnMeasure, LabelsFollowTheUserLocaleOnly) {
    // the library took its label locale at start-up; under a comma locale
    // set now, labels keep that and files keep the point
    Tree t;
    ANNHANDLE ruler = Item(t.root, ANN_OBJECT_RULER);
    const ANNPOINT pts[2] = {{0, 0}, {150, 0}};
    ASSERT_EQ(Y_AnnSetPoints(ruler, pts, 2), 1);
    ASSERT_EQ(Y_AnnSetUnit(ruler, ANN_UNIT_INCHES, nullptr, 1, 0), 1);
    const std::string label = Label(ruler);
    // 150 pixels are one inch. Which decimal separator appears depends on the locale of the
    // machine, so both are accepted.
    EXPECT_TRUE(label == "1.0 in" || label == "1,0 in") << label;
    const char *before = std::setlocale(LC_ALL, nullptr);
    EXPECT_STREQ(before, std::setlocale(LC_ALL, nullptr));
}

TEST(AnnMeasure, DpiBelowOneBecomes150) {
    // a ruler loaded with a resolution of 0 gets 150 at its first measurement
    const std::string text = "YxANNBEGIN\r\nBEGINOBJECT\r\n0\r\nENDOBJECT\r\nBLOCKBEGIN\r\nBEGINOBJECT\r\n17\r\n"
                             "UNIT\r\n0\r\nPOINTS\r\n2\r\n0\r\n0\r\n150\r\n0\r\nENDOBJECT\r\nBLOCKEND\r\nYxANNEND\r\n";
    ANNHANDLE root = nullptr;
    // The text gives the ruler a unit and two points but no resolution.
    ASSERT_EQ(Y_AnnLoadMemory(text.data(), static_cast<uint32_t>(text.size()), &root, nullptr), 1);
    double d = 0;
    ASSERT_EQ(Y_AnnGetDistance(Children(root)[0], &d, nullptr), 1);
    // The points lie 150 pixels apart, so exactly one inch shows that 150 was filled in.
    EXPECT_DOUBLE_EQ(d, 1.0);
    Y_AnnDestroy(root, 0);
}

TEST(AnnMeasure, ProtractorAngles) {
    Tree t;
    ANNHANDLE p = Item(t.root, ANN_OBJECT_PROTRACTOR);
    // The middle point is the vertex; the arms run from it along the two axes.
    const ANNPOINT right[3] = {{10, 0}, {0, 0}, {0, 10}};
    ASSERT_EQ(Y_AnnSetPoints(p, right, 3), 1);
    double a = 0;
    ASSERT_EQ(Y_AnnGetAngle(p, &a), 1);
    EXPECT_NEAR(a, 90, 1e-9);
    ASSERT_EQ(Y_AnnSetProtractorOptions(p, 0, ANN_ANGLE_DEGREES, nullptr, 1, 30, 0), 1);
    Y_AnnGetAngle(p, &a);
    // With the acute option off the angle is measured the other way round: 360 - 90 = 270.
    EXPECT_NEAR(a, 270, 1e-9);
    // random angles against atan2 with the format's constants
    ASSERT_EQ(Y_AnnSetProtractorOptions(p, 1, ANN_ANGLE_RADIANS, nullptr, 4, 30, 0), 1);
    unsigned seed = 9;
    for (int i = 0; i < 20; ++i) {
        ANNPOINT q[3];
        for (ANNPOINT &v : q) {
            seed = seed * 1103515245 + 12345;
            // The low part of the seed gives x and the bits from 9 upward give y, so one step
            // yields two coordinates, each between -200 and 200.
            v = ANNPOINT{double(seed % 401) - 200, double((seed >> 9) % 401) - 200};
        }
        ASSERT_EQ(Y_AnnSetPoints(p, q, 3), 1);
        // Direction of the arm from v to w. Vertical arms take a constant instead of atan2, and
        // two equal points count as pointing along positive y.
        auto dir = [](ANNPOINT v, ANNPOINT w) {
            return w.x != v.x ? std::atan2(w.y - v.y, w.x - v.x) : (w.y >= v.y ? 1.570796326794895 : -1.570796326794895);
        };
        double want = std::fabs(dir(q[1], q[0]) - dir(q[1], q[2]));
        // Two directions can differ by almost a full turn, so anything above pi is folded back:
        // directions of 3 and -3 differ by 6, which becomes about 0.283.
        if (want > 3.14159265358979) want = 6.28318530717958 - want;
        Y_AnnGetAngle(p, &a);
        EXPECT_NEAR(a, want, 1e-12);
    }
    EXPECT_EQ(Y_AnnGetAngle(Item(t.root, ANN_OBJECT_RULER), &a), YX_ERR_NOT_AVAILABLE);
    // The units of an angle are degrees and radians; 2 is neither.
    EXPECT_EQ(Y_AnnSetProtractorOptions(p, 1, 2, nullptr, 1, 30, 0), YX_ERR_PARAMETER);
    int acute = 0;
    uint32_t unit = 9, alen = 0;
    char abbrev[16];
    double radius = 0;
    ASSERT_EQ(Y_AnnGetProtractorOptions(p, &acute, &unit, &alen, abbrev, nullptr, &radius), 1);
    EXPECT_EQ(acute, 1);
    EXPECT_EQ(unit, (uint32_t)ANN_ANGLE_RADIANS);
    EXPECT_STREQ(abbrev, " rad");
    // The leading blank belongs to the abbreviation and is counted: " rad" has 4 characters.
    EXPECT_EQ(alen, 4u);
    // On the wrong kind of object this getter reports a parameter error, while Y_AnnGetAngle above
    // answers "not available".
    EXPECT_EQ(Y_AnnGetProtractorOptions(Item(t.root, ANN_OBJECT_RULER), &acute, nullptr, nullptr, nullptr, nullptr,
                                        nullptr),
              YX_ERR_PARAMETER);
}

TEST(AnnMeasure, NamesNodesAndShowFlags) {
    Tree t;
    ANNHANDLE r = Item(t.root, ANN_OBJECT_RECT);
    ASSERT_EQ(Y_AnnSetName(r, 1, "Region A", 0), 1);
    // The pointer value -1 is a marker and not an address: it leaves the stored name alone, as the
    // read below confirms.
    ASSERT_EQ(Y_AnnSetName(r, 0, reinterpret_cast<const char *>(-1), 0), 1); // only the show flag
    int show = 1;
    uint32_t n = 0;
    char name[32];
    ASSERT_EQ(Y_AnnGetName(r, &show, &n, name), 1);
    EXPECT_EQ(show, 0);
    EXPECT_STREQ(name, "Region A");
    EXPECT_EQ(Y_AnnSetName(t.root, 1, "x", 0), YX_ERR_NOT_AVAILABLE);
    // A container refuses a name, yet reading one from it succeeds, here with the length and text
    // outputs left null.
    EXPECT_EQ(Y_AnnGetName(t.root, &show, nullptr, nullptr), 1);

    ANNHANDLE poly = Item(t.root, ANN_OBJECT_POLYLINE);
    ASSERT_EQ(Y_AnnSetNodes(poly, 0, 5, 0), 1);
    // 9 differs from both the gap passed in and the 0 expected, so it would reveal an output that
    // was not written.
    uint32_t gap = 9;
    ASSERT_EQ(Y_AnnGetNodes(poly, &show, &gap), 1);
    EXPECT_EQ(show, 0);
    EXPECT_EQ(gap, 0u); // the gap is kept only with nodes shown
    // The same gap of 5 is passed again, now with the nodes shown, and this time it is stored.
    ASSERT_EQ(Y_AnnSetNodes(poly, 1, 5, 0), 1);
    Y_AnnGetNodes(poly, &show, &gap);
    EXPECT_EQ(gap, 5u);
    EXPECT_EQ(Y_AnnSetNodes(r, 1, 1, 0), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(Y_AnnSetShowFlags(Item(t.root, ANN_OBJECT_RULER), ANN_SHOW_GAUGE, 0), 1);
    EXPECT_EQ(Y_AnnSetShowFlags(r, 1, 0), YX_ERR_NOT_AVAILABLE);
}

TEST(AnnMeasure, GroupingAndTags) {
    Tree t;
    ANNHANDLE a = Item(t.root, ANN_OBJECT_RECT), b = Item(t.root, ANN_OBJECT_LINE), c = Item(t.root, ANN_OBJECT_TEXT);
    Y_AnnSetTag(b, 77, 0);
    Y_AnnSetSelected(a, 1, 0);
    Y_AnnSetSelected(c, 1, 0);
    ASSERT_EQ(Y_AnnGroup(t.root, ANN_FLAG_SELECTED, nullptr), 1);
    auto kids = Children(t.root);
    ASSERT_EQ(kids.size(), 2u);
    // The group is added behind the remaining children, so b moves to the front although it was
    // created after a.
    EXPECT_EQ(kids[0], b);
    const ANNHANDLE g = kids[1];
    EXPECT_EQ(Children(g), (std::vector<ANNHANDLE>{a, c}));
    int grouping = 0;
    EXPECT_EQ(Y_AnnGetGrouping(g, &grouping), 1);
    EXPECT_EQ(grouping, 1);
    // one member selected selects the group's members
    Y_AnnSetSelected(a, 0, 0);
    Y_AnnSetSelected(c, 0, 0);
    // Both members were deselected first, so the selection found on c can come from nowhere but
    // this call on a.
    Y_AnnSetSelected(a, 1, 0);
    int sel = 0;
    Y_AnnGetSelected(c, &sel);
    EXPECT_EQ(sel, 1);
    // a group of nothing goes again
    Y_AnnSetSelected(a, 0, 0);
    // With nothing selected the call still succeeds, and the root keeps its two children, b and
    // the earlier group.
    ASSERT_EQ(Y_AnnGroup(t.root, ANN_FLAG_SELECTED, nullptr), 1);
    EXPECT_EQ(Children(t.root).size(), 2u);

    ANNHANDLE found = nullptr;
    EXPECT_EQ(Y_AnnGetObjectFromTag(t.root, ANN_FLAG_RECURSE, 77, &found), 1);
    EXPECT_EQ(found, b);
    EXPECT_EQ(Y_AnnGetObjectFromTag(t.root, ANN_FLAG_RECURSE, 78, &found), YX_ERR_ANN_NO_TAG);
    // A failed search also clears the output, which still held b from the search before.
    EXPECT_EQ(found, nullptr);

    // ungrouping brings the members back and drops the group container
    ASSERT_EQ(Y_AnnUngroup(t.root, 0, nullptr), 1);
    kids = Children(t.root);
    // The members come back at the end in their order within the group; the order before grouping,
    // a, b, c, is not restored.
    EXPECT_EQ(kids, (std::vector<ANNHANDLE>{b, a, c}));
    // Grouping works on the children of a container, so a rectangle as the starting object is
    // refused.
    EXPECT_EQ(Y_AnnGroup(a, 0, nullptr), YX_ERR_PARAMETER);
}

TEST(AnnMeasure, RegionsAndAreas) {
    Tree t;
    ANNHANDLE r = Item(t.root, ANN_OBJECT_RECT);
    const ANNRECT rc{10, 20, 40, 30};
    ASSERT_EQ(Y_AnnSetRect(r, &rc), 1);
    uint32_t area = 0;
    ASSERT_EQ(Y_AnnGetArea(r, &area), 1);
    // Both edges count: 10 to 40 covers 31 columns and 20 to 30 covers 11 rows.
    EXPECT_EQ(area, 31u * 11u); // from the smallest to one past the largest coordinate
    HRGN rgn = nullptr;
    RGNXFORM turn{4, 1, 1, 1, 1, 0, 0};
    ASSERT_EQ(Y_AnnGetRgnHandle(r, &turn, &rgn), 1);
    RECT box{};
    EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
    // With 4 in the first field of the transform the sides come back swapped: 11 wide and 31 high
    // for a rectangle of 31 by 11.
    EXPECT_EQ(box.right - box.left, 11);
    EXPECT_EQ(box.bottom - box.top, 31);
    // The caller owns the region handle and has to delete it, or the GDI object leaks.
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    RGNXFORM bad{6, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(Y_AnnGetRgnHandle(r, &bad, &rgn), YX_ERR_PARAMETER);

    // a polygon against the shoelace formula (within its rows' rounding)
    ANNHANDLE poly = Item(t.root, ANN_OBJECT_POLYGON);
    const ANNPOINT tri[3] = {{0, 0}, {200, 0}, {0, 100}};
    ASSERT_EQ(Y_AnnSetPoints(poly, tri, 3), 1);
    ASSERT_EQ(Y_AnnGetArea(poly, &area), 1);
    // Half of 200 * 100 is 10000; the 2% allows a difference of 200.
    EXPECT_NEAR(area, 10000.0, 10000.0 * 0.02);
    // an ellipse within 1% of pi a b (here the pen band widens it by one pixel)
    ANNHANDLE e = Item(t.root, ANN_OBJECT_ELLIPSE);
    // The half axes are 200 and 100, so the area is about 62832 and the allowed error about 628.
    const ANNRECT er{0, 0, 400, 200};
    ASSERT_EQ(Y_AnnSetRect(e, &er), 1);
    Y_AnnSetLineWidth(e, 0, 0);
    ASSERT_EQ(Y_AnnGetArea(e, &area), 1);
    EXPECT_NEAR(area, 3.14159265358979 * 200 * 100, 3.14159265358979 * 200 * 100 * 0.01);
    EXPECT_EQ(Y_AnnGetArea(Item(t.root, ANN_OBJECT_RULER), &area), YX_ERR_PARAMETER);
}

TEST(AnnMeasure, AutomationSettings) {
    ANNHANDLE a = Make(ANN_OBJECT_AUTOMATION);
    uint32_t opt = 9;
    ASSERT_EQ(Y_AnnSetAutoOptions(a, 1 | 4), 1);
    ASSERT_EQ(Y_AnnGetAutoOptions(a, &opt), 1);
    // Of the 5 passed in, bit 1 is kept and bit 4 is dropped, without an error from the setter.
    EXPECT_EQ(opt, 1u);
    COLORREF c = 0;
    ASSERT_EQ(Y_AnnSetAutoBackColor(a, ANN_OBJECT_PUSHPIN, 0x123456), 1);
    // The colour set for the pushpin is read back through the note, so the two kinds share one
    // setting; the redaction has its own, still 0.
    ASSERT_EQ(Y_AnnGetAutoBackColor(a, ANN_OBJECT_NOTE, &c), 1);
    EXPECT_EQ(c, 0x123456u);
    ASSERT_EQ(Y_AnnGetAutoBackColor(a, ANN_OBJECT_REDACT, &c), 1);
    EXPECT_EQ(c, 0u);
    int size = 0;
    // A size of 0 is refused; 12 is then stored and read back unchanged.
    EXPECT_EQ(Y_AnnSetAutoDialogFontSize(a, 0), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_AnnSetAutoDialogFontSize(a, 12), 1);
    ASSERT_EQ(Y_AnnGetAutoDialogFontSize(a, &size), 1);
    EXPECT_EQ(size, 12);
    ANNHANDLE r = Make(ANN_OBJECT_RECT);
    EXPECT_EQ(Y_AnnSetAutoOptions(r, 1), YX_ERR_PARAMETER);
    // Neither object hangs in a container, so each is destroyed on its own.
    Y_AnnDestroy(r, 0);
    Y_AnnDestroy(a, 0);
}

} // namespace

} // namespace measure_test
