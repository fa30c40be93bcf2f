// The DXF reader's pictures against ezdxf's own drawing (its matplotlib
// add-on) of files ezdxf writes: every entity kind in four DXF versions, and
// single-line texts with their alignments; and files the reader once refused
// or drew as a blank page.
#include "flt_test_util.h"
#include "ink_compare.h"
#include "vec_testkit.h"
#include "vflt_test_util.h"

#include <yx/yxfile.h>

#include <fstream>
#include <sstream>

using namespace flttest;
using namespace vt;

namespace {

const std::string kTests = std::string(YX_SOURCE_DIR) + "/filters/vector/tests";

// (matplotlib builds its font cache once, in the program's scratch home)
std::string Py(const std::string &script, const std::string &args) {
    return "/usr/bin/python3 '" + kTests + "/" + script + "' " + args + " 2>/dev/null";
}

// Theirs and ours of the same file at w x h (the file's extent has that aspect).
void Pictures(const std::string &file, int w, int h, Img &theirs, Img &ours) {
    Sh(Py("dxf_oracle.py", "draw '" + file + "' '" + file + ".ppm' " + std::to_string(w) + " " + std::to_string(h)));
    ASSERT_TRUE(ReadPnm(file + ".ppm", theirs));
    Y_2DSetViewport(w, h);
    Y_2DSetViewMode(0);
    const int loaded = LoadImg(file, ours);
    Y_2DSetViewport(640, 480);
    ASSERT_EQ(loaded, YX_OK);
    ASSERT_EQ(ours.w, w);
    ASSERT_EQ(ours.h, h);
}

// The part of an image inside a rectangle, the rest white.
Img Cell(const Img &m, int x0, int y0, int x1, int y1) {
    Img c = m;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (x < x0 || x >= x1 || y < y0 || y >= y1) {
                const size_t at = (static_cast<size_t>(y) * m.w + x) * 3;
                c.v[at] = c.v[at + 1] = c.v[at + 2] = 255;
            }
    return c;
}

} // namespace

// Lines, circles, arcs, ellipses, bulged, wide and tapering polylines,
// solids and a block inserted in two colours (its BYLAYER line keeps its
// layer's red, its BYBLOCK circle takes the insert's colour and stays
// hollow), in R12, R2000, R2010 and R2018 files. Measured with ink of the
// other within 2 pixels at 800 x 400: recall 0.9996 and precision 1.0 in each
// version; 0.65 and 0.83 before bulges, widths and block colours were read
// (straight chords, one-pixel bands, a filled red disc). Bounds 0.995.
TEST(DxfDraw, EntityKindsMatchEzdxf) {
    const std::string dir = TempDir("dxfkinds");
    for (const char *version : {"R12", "R2000", "R2010", "R2018"}) {
        SCOPED_TRACE(version);
        Sh(Py("dxf_fixtures.py", "kinds '" + dir + "' " + version));
        const std::string file = dir + "/kinds_" + version + ".dxf";
        Img theirs, ours;
        Pictures(file, 800, 400, theirs, ours);
        const InkAgreement a = CompareInk(ours, theirs, 0, 0, 2, 160, 250);
        ASSERT_GT(a.theirsInk, 3000);
        const double recall = 1 - static_cast<double>(a.theirsAlone) / a.theirsInk;
        const double precision = 1 - static_cast<double>(a.oursAlone) / a.oursInk;
        RecordProperty(std::string("recall_") + version, std::to_string(recall));
        RecordProperty(std::string("precision_") + version, std::to_string(precision));
        EXPECT_GE(recall, 0.995) << a.theirsAlone << " of " << a.theirsInk;
        EXPECT_GE(precision, 0.995) << a.oursAlone << " of " << a.oursInk;
        // the blue insert: a red line through a blue ring, the ring's inside white
        // (the block sits at (110, 85): pixel (440, 60), radius 4 units = 16 pixels)
        auto at = [&](int x, int y) {
            const size_t i = (static_cast<size_t>(y) * ours.w + x) * 3;
            return RGB(ours.v[i], ours.v[i + 1], ours.v[i + 2]);
        };
        EXPECT_EQ(at(440, 60 - 8), RGB(255, 255, 255)) << "the BYBLOCK circle is hollow";
        bool blueRing = false, redLine = false;
        for (int y = 40; y < 80; ++y) blueRing = blueRing || at(440, y) == RGB(0, 0, 255);
        for (int y = 58; y < 63; ++y)
            for (int x = 420; x < 461; ++x) redLine = redLine || at(x, y) == RGB(255, 0, 0);
        EXPECT_TRUE(blueRing);
        EXPECT_TRUE(redLine) << "the BYLAYER line keeps its layer's colour";
    }
}

// Each text's ink box against ezdxf's: the edge its alignment fixes within 3
// pixels (2 pixels a unit, capitals 24 pixels high), its height within 3; its
// width within a tenth, the faces differing.
TEST(DxfDraw, TextPlacementMatchesEzdxf) {
    const std::string dir = TempDir("dxftext");
    for (const char *version : {"R12", "R2000", "R2018"}) {
        SCOPED_TRACE(version);
        Sh(Py("dxf_fixtures.py", "text '" + dir + "' " + version));
        const std::string file = dir + "/text_" + version + ".dxf";
        Img theirs, ours;
        Pictures(file, 600, 400, theirs, ours);
        std::ifstream cells(dir + "/text_" + version + ".cells");
        std::string line;
        for (int i = 0; std::getline(cells, line); ++i) {
            std::istringstream in(line);
            std::string word, h, v;
            in >> word >> h >> v;
            SCOPED_TRACE(word);
            // the cell, less the frame
            const int x0 = 200 * (i % 3) + 3, y0 = 200 * (i / 3) + 3, x1 = x0 + 194, y1 = y0 + 194;
            const InkBox t = BoxOf(Cell(theirs, x0, y0, x1, y1), 160), o = BoxOf(Cell(ours, x0, y0, x1, y1), 128);
            ASSERT_GE(t.x1, 0);
            ASSERT_GE(o.x1, 0);
            if (word == "TURN") {
                // turned a quarter: the baseline is the ink's right edge
                EXPECT_NEAR(o.x1, t.x1, 3);
                EXPECT_NEAR(o.y1, t.y1, 3);
                EXPECT_NEAR(o.x1 - o.x0, t.x1 - t.x0, 3);
                continue;
            }
            if (h == "left") EXPECT_NEAR(o.x0, t.x0, 3);
            else if (h == "right") EXPECT_NEAR(o.x1, t.x1, 3);
            else EXPECT_NEAR(o.x0 + o.x1, t.x0 + t.x1, 6);
            if (v == "top") EXPECT_NEAR(o.y0, t.y0, 3);
            else if (v == "middle") EXPECT_NEAR(o.y0 + o.y1, t.y0 + t.y1, 6);
            else EXPECT_NEAR(o.y1, t.y1, 3); // capitals: the ink ends on the baseline
            EXPECT_NEAR(o.y1 - o.y0, t.y1 - t.y0, 3);
            EXPECT_NEAR(o.x1 - o.x0, t.x1 - t.x0, 0.1 * (t.x1 - t.x0) + 3);
        }
    }
}

// A drawing of nothing but a 100 x 50 rectangle has each of its four sides
// on the raster's outermost column or row, at the sizes asked for and the
// viewport's fit; the right side once fell one column past the raster, the
// bottom one row past it (the top a row inside). ezdxf's matplotlib picture,
// which maps the extent onto pixel edges, keeps its near sides and clips its
// far ones as ours did: it is drawn here for its near sides only.
TEST(DxfDraw, TheExtentsEdgesLandOnTheRaster) {
    const std::string dir = TempDir("dxfrect");
    const std::string file = dir + "/rect.dxf";
    Sh("/usr/bin/python3 -c \"import ezdxf\n"
       "d = ezdxf.new('R2000'); m = d.modelspace()\n"
       "for a, b in (((0, 0), (100, 0)), ((100, 0), (100, 50)), ((100, 50), (0, 50)), ((0, 50), (0, 0))):\n"
       "    m.add_line(a, b)\n"
       "d.saveas('" + file + "')\"");
    for (auto [w, h] : {std::pair{200, 100}, std::pair{1000, 500}, std::pair{640, 320}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Img theirs, ours;
        Pictures(file, w, h, theirs, ours);
        auto inked = [](const Img &m, int limit, bool column, int at) {
            int n = 0;
            const int len = column ? m.h : m.w;
            for (int i = 0; i < len; ++i) {
                const int x = column ? at : i, y = column ? i : at;
                n += m.v[(static_cast<size_t>(y) * m.w + x) * 3] < static_cast<unsigned>(limit);
            }
            return n * 10 > len * 9;
        };
        for (auto [column, at] : {std::pair{true, 0}, std::pair{true, w - 1}, std::pair{false, 0}, std::pair{false, h - 1}})
            EXPECT_TRUE(inked(ours, 128, column, at)) << (column ? "column " : "row ") << at;
        EXPECT_TRUE(inked(theirs, 250, true, 0));
        EXPECT_TRUE(inked(theirs, 250, false, 0));
    }
}

// A DIMSTYLE whose 340 names its text style and whose 341 is empty (LibreCAD's
// R2007 library) loads; a drawing whose only entity is a hatch answers a
// status, not a blank page.
TEST(DxfDraw, UnusedValuesLoadAndNothingDrawnIsAStatus) {
    const std::string dir = TempDir("dxfodd");
    Sh(Py("dxf_fixtures.py", "dimstyle '" + dir + "'"));
    Sh(Py("dxf_fixtures.py", "skipped '" + dir + "'"));
    Drawing d;
    EXPECT_EQ(Y_VecLoadFile((dir + "/dimstyle.dxf").c_str(), &d, nullptr, nullptr), YX_OK);
    Img img;
    EXPECT_EQ(LoadImg(dir + "/dimstyle.dxf", img), YX_OK);
    Drawing e;
    EXPECT_EQ(Y_VecLoadFile((dir + "/skipped.dxf").c_str(), &e, nullptr, nullptr), YX_ERR_NOTHING_TO_DO);
    EXPECT_EQ(LoadImg(dir + "/skipped.dxf", img), YX_ERR_NOTHING_TO_DO);
}

// A loaded drawing names its colours by entries of the file's colour index
// palette. Realized into a bitmap, and painted without an engine into a DC of
// the caller's, it shows what Y_VecPaintDC paints of the same view: the
// file's red and blue, not the DC's default palette at those indexes.
TEST(DxfDraw, RealizeAndPaintShowThePalettesColours) {
    const std::string dir = TempDir("dxfrealize");
    Sh(Py("dxf_fixtures.py", "kinds '" + dir + "' R2000"));
    Drawing d;
    ASSERT_EQ(Y_VecLoadFile((dir + "/kinds_R2000.dxf").c_str(), &d, nullptr, nullptr), YX_OK);
    ASSERT_NE(Y_VecGetPalette(&d), nullptr);
    constexpr int W = 400, H = 200;
    const RECT vp{0, 0, W, H};
    ASSERT_EQ(Y_VecSetViewport(&d, &vp), YX_OK);
    DibSurface painted(W, H), byPaint(W, H);
    ASSERT_EQ(Y_VecPaintDC(painted.dc, &d, W, H, nullptr, nullptr, &vp, nullptr, 1), YX_OK);
    long red = 0, blue = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            red += painted.At(x, y) == 0xFF0000u;
            blue += painted.At(x, y) == 0x0000FFu;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, 50);

    ASSERT_EQ(Y_VecPaint(byPaint.dc, &d, 1), YX_OK);
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_InitBitmap(&b, W, H, 24), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_NOTILES), YX_OK);
    ASSERT_EQ(Y_VecRealize(&b, &d, 1), YX_OK);
    HDC bdc = Y_CreateYorlDC(&b);
    long realizeDiffers = 0, paintDiffers = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const COLORREF c = GetPixel(bdc, x, y); // 0x00BBGGRR
            const uint32_t rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
            realizeDiffers += rgb != painted.At(x, y);
            paintDiffers += byPaint.At(x, y) != painted.At(x, y);
        }
    Y_DeleteYorlDC(bdc);
    Y_FreeBitmap(&b);
    EXPECT_EQ(realizeDiffers, 0);
    EXPECT_EQ(paintDiffers, 0);
}
