// Text objects: glyph outline paths, lines, alignment, transformations.
#include "vec_testkit.h"

#include <cstdio>
#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace text_test {

using namespace vt;

namespace {

_VECTORTEXT Text(const char *s, double charHeight = 0, int lfHeight = -40, uint32_t flags = 0) {
    _VECTORTEXT t{};
    t.Object = Head(VECTOR_TEXT, 184);
    t.Point = P(100, 50, 2);
    t.Text = const_cast<char *>(s);
    t.Flags = static_cast<int32_t>(flags);
    t.CharHeight = charHeight;
    t.CharWidth = 0;
    t.Pen = Pen(0x0000FF);
    t.Brush = Brush(0x00FF00);
    t.Font.nSize = 64;
    t.Font.LogFont.lfHeight = lfHeight;
    t.Font.LogFont.lfWeight = 400;
    std::strcpy(t.Font.LogFont.lfFaceName, "Arial");
    return t;
}

struct Box {
    double x0, y0, x1, y1;
};

Box PathBox(const _VECTORPOLYPOINT &p) {
    Box b{1e9, 1e9, -1e9, -1e9};
    for (int32_t i = 0; i < p.PointCount; ++i) {
        b.x0 = std::min(b.x0, p.Point[i].x), b.x1 = std::max(b.x1, p.Point[i].x);
        b.y0 = std::min(b.y0, p.Point[i].y), b.y1 = std::max(b.y1, p.Point[i].y);
    }
    return b;
}

// FreeType through PIL on the same font file: the box of the pixels a
// string inks at an em size, y down.
Box PilBox(const char *s, int em) {
    char cmd[512];
    std::snprintf(cmd, sizeof cmd,
                  "/usr/bin/python3 -c \"from PIL import Image, ImageDraw, ImageFont; "
                  "f = ImageFont.truetype('/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf', %d, "
                  "layout_engine=ImageFont.Layout.BASIC); i = Image.new('L', (600, 300)); "
                  "ImageDraw.Draw(i).text((50, 50), '%s', font=f, fill=255); print(*i.getbbox())\"",
                  em, s);
    FILE *p = popen(cmd, "r");
    Box b{};
    EXPECT_NE(p, nullptr);
    if (!p) return b;
    EXPECT_EQ(std::fscanf(p, "%lf %lf %lf %lf", &b.x0, &b.y0, &b.x1, &b.y1), 4) << "python3-pil is needed";
    EXPECT_EQ(pclose(p), 0);
    return b;
}

} // namespace

TEST(VectorText, OutlinesMatchFreeTypeThroughPil) {
    // CharHeight 0: the font's own height, one font unit per drawing unit
    for (const char *s : {"Hxg", "Wave", "A"}) {
        _VECTORTEXT t = Text(s);
        _VECTORPOLYPOINT path{};
        ASSERT_EQ(Y_VecCreatePolyPoint(&t, &path), YX_OK);
        ASSERT_GT(path.PointCount, 3);
        EXPECT_EQ(path.PointType[0], VECTOR_PT_MOVETO);
        EXPECT_TRUE(path.PointType[path.PointCount - 1] & VECTOR_PT_CLOSEFIGURE);
        const Box mine = PathBox(path), pil = PilBox(s, 40);
        EXPECT_NEAR(mine.x1 - mine.x0, pil.x1 - pil.x0, 1.5) << s;
        EXPECT_NEAR(mine.y1 - mine.y0, pil.y1 - pil.y0, 1.5) << s;
        // the box starts at the text point, extending right and down
        EXPECT_DOUBLE_EQ(mine.x0, 100);
        EXPECT_DOUBLE_EQ(mine.y1, 50);
        EXPECT_EQ(path.Point[0].z, 2);
        Y_VecFreePolyPoint(&path);
    }
}

TEST(VectorText, LinesAlignmentAndCharHeight) {
    // separators in runs give no empty lines
    _VECTORTEXT a = Text("A\r\n\r\nB"), b = Text("A\nB");
    _VECTORPOLYPOINT pa{}, pb{};
    ASSERT_EQ(Y_VecCreatePolyPoint(&a, &pa), YX_OK);
    ASSERT_EQ(Y_VecCreatePolyPoint(&b, &pb), YX_OK);
    ASSERT_EQ(pa.PointCount, pb.PointCount);
    for (int32_t i = 0; i < pa.PointCount; ++i) EXPECT_DOUBLE_EQ(pa.Point[i].y, pb.Point[i].y);
    const Box two = PathBox(pa);
    EXPECT_GT(two.y1 - two.y0, 60); // two lines of a 46-unit cell
    Y_VecFreePolyPoint(&pa);
    Y_VecFreePolyPoint(&pb);
    // right + bottom: the block's bottom-right corner at the text point
    _VECTORTEXT r = Text("Hi", 0, -40, VECTOR_TEXT_RIGHT | VECTOR_TEXT_BOTTOM);
    _VECTORPOLYPOINT pr{};
    ASSERT_EQ(Y_VecCreatePolyPoint(&r, &pr), YX_OK);
    const Box br = PathBox(pr);
    EXPECT_DOUBLE_EQ(br.x1, 100);
    EXPECT_DOUBLE_EQ(br.y0, 50);
    Y_VecFreePolyPoint(&pr);
    // a character height of 10 scales a 100-unit cell down to 10 units
    Drawing d;
    ActiveLayer(&d);
    _VECTORTEXT h = Text("H", 10);
    _VECTORPOINT size{};
    ASSERT_EQ(Y_VecCalculateTextParallelogram(&d, &h, &size), YX_OK);
    EXPECT_NEAR(size.y, 10 * 1409.0 / (1854 + 434), 0.05); // cap height over the cell
    EXPECT_EQ(Y_VecCalculateTextParallelogram(&d, nullptr, &size), YX_ERR_PARAMETER);
    // a null text has no path
    _VECTORTEXT none = Text(nullptr);
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_TEXT, &none, &o), YX_OK);
    EXPECT_EQ(Y_VecObjectGetPolyPoint(&d, &o)->PointCount, 0);
}

TEST(VectorText, StoreGetSetAndTransforms) {
    Drawing d;
    ActiveLayer(&d);
    _VECTORTEXT t = Text("Yorvex", 20);
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_TEXT, &t, &o), YX_OK);
    _VECTORTEXT back{};
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_TEXT, &back), YX_OK);
    EXPECT_STREQ(back.Text, "Yorvex");
    EXPECT_NE(back.Text, t.Text); // a fresh copy
    EXPECT_EQ(back.CharHeight, 20);
    EXPECT_STREQ(back.Font.LogFont.lfFaceName, "Arial");
    _VECTORPOINT lo, hi;
    ASSERT_EQ(Y_VecGetObjectParallelogram(&d, &o, &lo, &hi, 0), YX_OK);
    const double width = hi.x - lo.x;
    // a longer text is wider after set
    std::free(back.Text);
    back.Text = static_cast<char *>(std::malloc(16));
    std::strcpy(back.Text, "Yorvex Yorvex");
    ASSERT_EQ(Y_VecSetObject(&d, &o, VECTOR_TEXT, &back), YX_OK);
    Y_VecFreeObject(VECTOR_TEXT, &back);
    ASSERT_EQ(Y_VecGetObjectParallelogram(&d, &o, &lo, &hi, 0), YX_OK);
    EXPECT_GT(hi.x - lo.x, 1.9 * width);
    // translating keeps a text; a full turn about z makes it a poly-draw object
    const _VECTORPOINT move = P(5, 5);
    ASSERT_EQ(Y_VecSetTranslation(&d, &move, &o, 0), YX_OK);
    EXPECT_EQ(Types(&d), std::vector<int>{VECTOR_TEXT});
    const _VECTORPOINT turn = P(0, 0, 360), origin = P(0, 0);
    ASSERT_EQ(Y_VecSetRotation(&d, &turn, &o, &origin, VECTOR_FLAGS_SELECTED_ONLY), YX_OK);
    EXPECT_EQ(Types(&d), std::vector<int>{VECTOR_POLYDRAW});
    _VECTORPOLYDRAW pd{};
    ASSERT_EQ(Y_VecGetObject(&d, &Objects(&d)[0], VECTOR_POLYDRAW, &pd), YX_OK);
    EXPECT_EQ(pd.Pen.LogPen.lopnColor, 0x0000FFu);
    EXPECT_EQ(pd.Brush.LogBrush.lbColor, 0x00FF00u);
    Y_VecFreeObject(VECTOR_POLYDRAW, &pd);
}

} // namespace text_test
