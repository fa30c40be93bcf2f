// The HP-GL plug-in: the interpreter's rules on small hand-written plots,
// pages, the writer's exact output, and plots made by plotutils and
// pstoedit drawn by us and by hp2xx.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vobj_read.h"
#include "vflt_test_util.h"

#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#include <cmath>
#include <fstream>
#include <sstream>

// own namespace: the tests of a program are compiled as one unit
namespace plt_test {

using namespace flttest;
using namespace vt;

namespace {

using vobj::Obj;
std::vector<Obj> Read(_VECTORHANDLE *h) { return vobj::ReadAll(h); }

// Created on the first call and shared by the tests of this file. Fixed names such as case.plt and
// out.plt are overwritten by later calls.
std::string Dir() { static const std::string d = TempDir("plt"); return d; }

std::string Put(const std::string &name, const std::string &text) {
    const std::string path = Dir() + "/" + name;
    // Binary mode keeps control characters and CR LF as given. The temporary stream is destroyed
    // at the end of the statement, so the file is closed before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string Slurp(const std::string &path) {
    // A file that cannot be opened gives an empty string, which then fails the caller's
    // comparison.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int LoadText(const std::string &text, _VECTORHANDLE *h, int page = 0) {
    // Goes through the engine by file name, so each call replaces the previous plot.
    const std::string path = Put("case.plt", text);
    _LOADFILEOPTION opt;
    Y_GetDefaultLoadFileOption(&opt);
    opt.PageNumber = page;
    return Y_VecLoadFile(path.c_str(), h, &opt, nullptr);
}

bool Near(const _VECTORPOINT &p, double x, double y, double eps = 1e-6) {
    // The tolerance holds for each axis separately, not for the distance.
    return std::fabs(p.x - x) <= eps && std::fabs(p.y - y) <= eps;
}

TEST(PltRead, CommandsMakeTheirObjects) {
    struct Case {
        const char *what;
        std::string text;
        std::function<void(const std::vector<Obj> &)> check;
    };
    const std::vector<Case> cases = {
        {"pen down through two pairs: a polyline", "PU0,0;PD100,0,100,100;",
         [](const std::vector<Obj> &o) {
             // The size is asserted before elements are touched. A failed assertion leaves this
             // lambda only, and the loop goes on with the next case.
             ASSERT_EQ(o.size(), 1u);
             EXPECT_EQ(o[0].type, VECTOR_POLYLINE);
             ASSERT_EQ(o[0].pts.size(), 3u);
             // Three points: the pen's position at the PU plus the two pairs.
             EXPECT_TRUE(Near(o[0].pts[2], 100, 100));
         }},
        {"one pair: a line from the origin", "PD100,0;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 1u);
             EXPECT_EQ(o[0].type, VECTOR_LINE);
             EXPECT_TRUE(Near(o[0].pts[0], 0, 0));
         }},
        {"relative moves add up", "PR;PU10,10;PD5,0,0,5;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 1u);
             EXPECT_TRUE(Near(o[0].pts[0], 10, 10));
             // Each pair counts from the one before: 10,10 then 15,10 then 15,15. Counted from the
             // start of the command, the last point would be 10,15.
             EXPECT_TRUE(Near(o[0].pts[2], 15, 15));
         }},
        {"pen numbers", "SP8;PD1,0;SP9;PD2,0;SP;PD3,0;SP2;PD4,0;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 4u);
             // Numbers above 7 fold back: 8 gives pen 7 and 9 gives pen 1. SP without a number
             // gives pen 0.
             EXPECT_EQ(vobj::PenColor(o[0]), 0xFFFF00u); // pen 7
             EXPECT_EQ(vobj::PenColor(o[1]), 0x000000u); // pen 1
             EXPECT_EQ(vobj::PenColor(o[2]), 0xFFFFFFu); // pen 0
             EXPECT_EQ(vobj::PenColor(o[3]), 0x0000FFu); // pen 2
         }},
        {"line types and fills", "LT2;PD1,0;LT;PD2,0;LT3;FT3;RA100,100;FT4;RA50,50;FT2;EA20,20;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 5u);
             EXPECT_EQ(vobj::PenStyle(o[0]), VECTOR_PS_DASH);
             EXPECT_EQ(vobj::PenStyle(o[1]), VECTOR_PS_SOLID);
             EXPECT_EQ(o[2].type, VECTOR_RECTANGLE);
             // A filled rectangle has a solid outline although LT3 is in force, while the edged
             // one at the end takes the dashes and ignores the solid fill FT2 asks for.
             EXPECT_EQ(vobj::PenStyle(o[2]), VECTOR_PS_SOLID);
             EXPECT_EQ(vobj::BrushStyle(o[2]), VECTOR_BS_HATCHED);
             EXPECT_EQ(vobj::Hatch(o[2]), 3);
             EXPECT_EQ(vobj::Hatch(o[3]), 4);
             EXPECT_EQ(vobj::PenStyle(o[4]), VECTOR_PS_DASH);
             EXPECT_EQ(vobj::BrushStyle(o[4]), VECTOR_BS_HOLLOW);
         }},
        {"arcs, also clockwise; the pen ends at the arc's end", "PU100,0;PD;AA0,0,-90;PD0,0;PU0,50;AR0,-50,90;PD;AR0,-50,90;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 3u); // the pen-up arc moves only
             EXPECT_EQ(o[0].type, VECTOR_ARC);
             EXPECT_NEAR(o[0].r1, 100, 1e-9);
             EXPECT_NEAR(o[0].a1, 0, 1e-9);
             EXPECT_EQ(o[0].a2, -90);
             EXPECT_TRUE(Near(o[1].pts[0], 0, -100, 1e-6));
             // The pen-up arc starts at 0,50 round 0,0 and ends a quarter turn on, at -50,0. The
             // next centre is relative to that, -50,-50, and the pen lies straight above it, so
             // the start angle is 90. Without the move both values would be off.
             EXPECT_TRUE(Near(o[2].pts[0], -50, -50));
             EXPECT_NEAR(o[2].a1, 90, 1e-9);
         }},
        {"circle, wedges, relative rectangles", "PU10,20;CI5;EW30,0,90;FT2;WG30,90,45;ER5,5;RR-5,-5;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 5u);
             EXPECT_EQ(o[0].type, VECTOR_CIRCLE);
             EXPECT_EQ(o[0].r1, 5);
             EXPECT_EQ(vobj::BrushStyle(o[0]), VECTOR_BS_HOLLOW);
             EXPECT_EQ(o[1].type, VECTOR_PIE);
             EXPECT_EQ(vobj::BrushStyle(o[1]), VECTOR_BS_HOLLOW);
             EXPECT_EQ(vobj::BrushStyle(o[2]), VECTOR_BS_SOLID);
             EXPECT_EQ(o[2].a1, 90);
             // Circle, wedges and rectangles leave the pen at 10,20: adding 5,5 gives 15,25, and
             // the second rectangle still reaches 5,15.
             EXPECT_TRUE(Near(o[3].pts[1], 15, 25));
             EXPECT_TRUE(Near(o[4].pts[1], 5, 15));
         }},
        {"scaling points and window", "IP1000,1000,2000,2000;SC0,10,0,10;PD10,10;CI1;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 2u);
             // Ten user units span 1000 plotter units, so one unit is 100: user 0,0 lands on
             // 1000,1000, user 10,10 on 2000,2000, and a radius of 1 becomes 100.
             EXPECT_TRUE(Near(o[0].pts[0], 1000, 1000));
             EXPECT_TRUE(Near(o[0].pts[1], 2000, 2000));
             EXPECT_NEAR(o[1].r1, 100, 1e-9);
         }},
        {"relative Bezier segments", "PU10,10;PD;BR1,1,2,2,3,3,1,0,2,0,3,0,0,1,0,2,0,3;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 1u);
             EXPECT_EQ(o[0].type, VECTOR_POLYBEZIER);
             ASSERT_EQ(o[0].pts.size(), 10u);
             // Each segment counts from its own start, not from the command's: 10,10 leads to
             // 13,13, then 16,13, then 16,16. The ten points are the start and three for each of
             // three segments.
             EXPECT_TRUE(Near(o[0].pts[3], 13, 13));
             EXPECT_TRUE(Near(o[0].pts[6], 16, 13));
             EXPECT_TRUE(Near(o[0].pts[9], 16, 16));
         }},
        {"absolute Bezier with the pen up moves only", "PU0,0;BZ1,1,2,2,3,3;PD4,3;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 1u);
             // The curve leaves no object but still moves the pen to its end, where the line
             // begins.
             EXPECT_TRUE(Near(o[0].pts[0], 3, 3));
         }},
        {"a label, its terminator and the advance", "PU100,100;DT*;SI0.1,0.2;LBWord*PD100,0;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 2u);
             EXPECT_EQ(o[0].type, VECTOR_TEXT);
             EXPECT_EQ(o[0].text, "Word");
             EXPECT_NEAR(o[0].charH, 120, 1e-9);
             // The text's point lies its height of 120 above the pen, 100 + 120. The pen itself
             // stays on the line at 100 and moves sideways, as the line after the label shows.
             EXPECT_TRUE(Near(o[0].pts[0], 100, 220));
             EXPECT_GT(o[1].pts[0].x, 100 + 40); // moved by the text's width
             EXPECT_EQ(o[1].pts[0].y, 100);
         }},
        {"default terminator, character moves", "PU0,0;LBAB\x03SI1,1;CP1,1;PD0,0;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 2u);
             // The label ends at the character 3. In the literal a hex digit right after \x03
             // would be read as part of the escape; the S that follows is not one.
             EXPECT_EQ(o[0].text, "AB");
             // The characters are 1 cm high, 400 plotter units, and CP moves up one line of that
             // height.
             EXPECT_NEAR(o[1].pts[0].y, 400, 1e-9);
         }},
        {"YIN switch-on, separators, unknown commands, numbers", "\x1B.(YIN;\r\nZZ1,2;PA 1,2 PD -3,+4.5,PU;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 1u);
             // Blanks or the next command's letters end a command as well as a semicolon does, and
             // the comma before PU adds no coordinate.
             EXPECT_TRUE(Near(o[0].pts[0], 1, 2));
             EXPECT_TRUE(Near(o[0].pts[1], -3, 4.5));
         }},
        {"a bad number drops its command", "PD1.2.3,4;PD5,6;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 1u);
             // The good command after the bad one still draws; a partly used PD1.2.3,4 would have
             // made a second object.
             EXPECT_TRUE(Near(o[0].pts[1], 5, 6));
         }},
        {"the last number of an unterminated file is kept", "PD10,20",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 1u);
             EXPECT_TRUE(Near(o[0].pts[1], 10, 20));
         }},
        {"a degenerate window keeps coordinates finite", "SC5,5,5,5;PD10,10;",
         [](const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 1u);
             // The user window has no width, so a plain division by it would give infinity.
             EXPECT_TRUE(std::isfinite(o[0].pts[1].x));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        ASSERT_EQ(LoadText(c.text, &d), YX_OK);
        // A loaded drawing must have the layer named "0", whatever the plot holds.
        _VECTORLAYER l{};
        ASSERT_EQ(Y_VecGetLayerByName(&d, "0", &l), YX_OK);
        c.check(Read(&d));
    }
}

TEST(PltRead, RefusalsAndEmptyDrawings) {
    struct Case {
        const char *what;
        std::string text;
        int status;
        size_t objects;
    };
    // The 260 copies of SP1; put 1040 bytes ahead of the first drawing command. A lone PA with
    // coordinates is enough to start a drawing, whereas IN and SP are not.
    const std::vector<Case> cases = {
        {"moves only: started, nothing drawn", "PA100,100;", YX_OK, 0},
        {"no coordinates", "IN;SP1;", YX_ERR_FORMAT, 0},
        {"too much before drawing", [] { std::string t; for (int i = 0; i < 260; ++i) t += "SP1;"; return t + "PD1,1;"; }(), YX_ERR_FORMAT, 0},
        {"a number of 256 bytes", "PD" + std::string(300, '1') + ";", YX_ERR_FORMAT, 0},
        {"a label without its end", "PD1,1;LB" + std::string(5000, 'x'), YX_ERR_FORMAT, 1},
        {"an empty file", "", YX_ERR_FORMAT, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Put("bad.plt", c.text);
        Drawing d;
        // The plug-in is called directly, so the status is its own.
        EXPECT_EQ(PluginLoad("yxfplt.so", path, &d), c.status);
        // The objects are counted after a refusal too: the line read before the endless label
        // stays in the drawing.
        EXPECT_EQ(Read(&d).size(), c.objects);
    }
}

TEST(PltRead, PagesAreCountedAndChosen) {
    const std::string path = Put("pages.plt", "PD1,0;NR;PD2,0;PD3,0;NR;PD4,0;");
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(path.c_str(), &fi, FILEINFO_TOTALPAGES, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_PLT);
    // Two pages, each closed by NR. The line after the last NR does not count as a third.
    EXPECT_EQ(fi.TotalPages, 2);
    struct Case {
        int page;
        size_t objects;
        double lastX;
    } cases[] = {{1, 1, 1}, {2, 2, 3}, {5, 2, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        Drawing d;
        _LOADFILEOPTION opt;
        Y_GetDefaultLoadFileOption(&opt);
        opt.PageNumber = c.page;
        ASSERT_EQ(Y_VecLoadFile(path.c_str(), &d, &opt, nullptr), YX_OK);
        const auto o = Read(&d);
        ASSERT_EQ(o.size(), c.objects);
        EXPECT_EQ(o.back().pts[1].x, c.lastX);
    }
}

TEST(PltRead, PenOptionsColourTheRasterLoad) {
    const std::string path = Put("pens.plt", "SP2;FT2;PA0,0;RA100,100;");
    PLTOPTIONS saved{}, pens{};
    // The size is filled in before the structures are handed over.
    saved.uStructSize = pens.uStructSize = sizeof(PLTOPTIONS);
    ASSERT_EQ(Y_GetPLTOptions(&saved), YX_OK);
    pens = saved;
    pens.crPenColor[0] = 0x102030; // background
    pens.crPenColor[2] = 0x00FF00;
    ASSERT_EQ(Y_SetPLTOptions(&pens), YX_OK);
    Y_2DSetViewport(40, 40);
    Img img;
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo(path.c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.BitsPerPixel, 4);
    const int s = LoadImg(path, img);
    // Options and viewport are put back before the status is asserted, because a failed assertion
    // leaves the test and would carry the changed pens into later ones.
    Y_SetPLTOptions(&saved);
    Y_2DSetViewport(640, 480);
    ASSERT_EQ(s, YX_OK);
    ASSERT_EQ(img.w, 40);
    // Index of the middle pixel's first channel, three values a pixel; the filled rectangle covers
    // it.
    const size_t mid = (static_cast<size_t>(img.h / 2) * img.w + img.w / 2) * 3;
    EXPECT_EQ(img.v[mid + 1], 0xFFu); // the rectangle in pen 2's green
    EXPECT_EQ(img.v[mid + 0], 0u);
}

// ---- the writer ----------------------------------------------------------

std::string Save(_VECTORHANDLE *h, uint32_t flags = 0) {
    Y_VecSetParallelogram(h, nullptr, nullptr); // the extent of the objects
    const std::string path = Dir() + "/out.plt";
    _SAVEFILEOPTION so;
    Y_GetDefaultSaveFileOption(&so);
    // Adds to the default flags instead of replacing them. A failed save is recorded and the text
    // of whatever file is there is still returned.
    so.Flags |= flags;
    EXPECT_EQ(Y_VecSaveFile(path.c_str(), h, FILE_PLT, &so), YX_OK);
    return Slurp(path);
}

TEST(PltWrite, ScaleAttributesAndShapes) {
    Drawing d;
    ActiveLayer(&d);
    std::vector<_VECTORPOINT> pts = {P(0, 0), P(50, 0), P(100, 200)};
    auto poly = Curve(VECTOR_POLYLINE, pts, Pen(0xFF0000));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYLINE, &poly, nullptr), YX_OK);
    // Two equal rectangles, so that the second shows that unchanged attributes are not written
    // again: it adds just its PU and RA.
    for (int i = 0; i < 2; ++i) {
        auto r = Rect(P(10, 10), P(20, 30), Pen(0), Brush(0x0000FF, VECTOR_BS_SOLID));
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    }
    ASSERT_EQ(AddArc(&d, VECTOR_ARC, P(50, 100), 10, 0, -90, Pen(0xFF0000, 1, VECTOR_PS_DASH)), YX_OK);
    // extent 100 x 200: scale 86.36; a polyline is one PD (one object when
    // read), an arc is drawn with the pen down
    const std::string text = Save(&d);
    // Coordinates are rounded to whole units: 10 x 86.36 = 863.6 gives 864 and 30 gives 2591. SP2
    // comes from the rectangle's brush, not from its pen's colour 0. The arc starts at 60,100, so
    // PU goes to 5182,8636 before the centre 4318,8636 is named.
    EXPECT_EQ(text,
              "IN;\nPU;\nPA;\nSP5;\nLT;\nPU0,0;\nPD4318,0,8636,17272;\n"
              "SP2;\nFT2;\nPU864,864;\nRA1727,2591;\nPU864,864;\nRA1727,2591;\n"
              "SP5;\nLT2;\nPU5182,8636;\nPD;\nAA4318,8636,-90;\n");
}

TEST(PltWrite, ZeroWidthDrawingsAndBeziers) {
    {
        Drawing d;
        ActiveLayer(&d);
        // a drawing of no width scales by its height, not to one point
        AddLine(&d, P(5, 0), P(5, 100));
        // The extent's low corner becomes 0,0, so x = 5 is written as 0, and the height of 100
        // becomes 8636.
        EXPECT_EQ(Save(&d), "IN;\nPU;\nPA;\nSP1;\nLT;\nPU0,0;\nPD0,8636;\n");
    }
    Drawing d;
    ActiveLayer(&d);
    std::vector<_VECTORPOINT> pts = {P(0, 0), P(0, 100), P(100, 100), P(100, 0)};
    auto bz = Curve(VECTOR_POLYBEZIER, pts);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYBEZIER, &bz, nullptr), YX_OK);
    const std::string kept = Save(&d, 0x00800000u);
    // BZ names the two control points and the end; the start is where PU left the pen. Without the
    // flag the same curve comes out as straight pieces.
    EXPECT_NE(kept.find("PU0,0;\nPD;\nBZ0,8636,8636,8636,8636,0;\n"), std::string::npos) << kept;
    const std::string flat = Save(&d);
    EXPECT_EQ(flat.find("BZ"), std::string::npos);
    size_t n = 0;
    // Resumes one character after each hit, so every PD in the text is counted.
    for (size_t at = flat.find("PD"); at != std::string::npos; at = flat.find("PD", at + 1)) ++n;
    EXPECT_EQ(n, 11u);
    // At half way the cubic is (0 + 0 + 300 + 100) / 8 = 50 and (0 + 300 + 300 + 0) / 8 = 75,
    // which times 86.36 gives 4318 and 6477.
    EXPECT_NE(flat.find("PD4318,6477;"), std::string::npos) << flat; // the curve's middle
}

// A polygon is drawn closed; a drawing with nothing to draw still starts
// one, so that it reads back as an empty page.
TEST(PltWrite, PolygonsCloseAndEmptyDrawingsReadBack) {
    {
        Drawing d;
        ActiveLayer(&d);
        std::vector<_VECTORPOINT> pts = {P(0, 0), P(100, 0), P(100, 100)};
        auto pg = Polygon(pts);
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYGON, &pg, nullptr), YX_OK);
        // The closing point 0,0 is written out, since PD by itself would leave the figure open.
        EXPECT_NE(Save(&d).find("PU0,0;\nPD8636,0,8636,8636,0,0;\n"), std::string::npos);
    }
    Drawing empty;
    const std::string text = Save(&empty);
    // PU0,0 is what makes this readable: a plot without coordinates is refused, as the reader's
    // tests show.
    EXPECT_EQ(text, "IN;\nPU;\nPA;\nPU0,0;\n");
    const std::string path = TempDir("pltempty") + "/empty.plt";
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    // Closed before the load, so that the buffered bytes are in the file.
    std::fclose(f);
    Drawing back;
    EXPECT_EQ(Y_VecLoadFile(path.c_str(), &back, nullptr, nullptr), YX_OK);
    std::remove(path.c_str());
}

TEST(PltWrite, WhatWeWriteReadsBack) {
    Drawing d;
    ActiveLayer(&d);
    AddLine(&d, P(0, 0), P(100, 50));
    ASSERT_EQ(AddArc(&d, VECTOR_PIE, P(50, 25), 20, 30, 120, Pen(0x0000FF), Brush(0x0000FF, VECTOR_BS_SOLID)), YX_OK);
    ASSERT_EQ(AddRound(&d, VECTOR_CIRCLE, P(10, 10), 5, 5, Pen(0x00FF00), Brush(0, VECTOR_BS_HOLLOW)), YX_OK);
    // The returned text is not needed here; the call leaves out.plt behind, which is loaded next.
    Save(&d);
    Drawing back;
    ASSERT_EQ(Y_VecLoadFile((Dir() + "/out.plt").c_str(), &back, nullptr, nullptr), YX_OK);
    const auto o = Read(&back);
    ASSERT_EQ(o.size(), 3u);
    // The line sets the extent, 100 x 50, and the shorter side becomes 8636, or 172.72 a unit.
    // Radius 20 is 3454.4 before rounding, hence the tolerance of half a unit, while whole angles
    // come back exactly.
    const double s = 8636.0 / 50;
    EXPECT_EQ(o[0].type, VECTOR_LINE);
    EXPECT_TRUE(Near(o[0].pts[1], 17272, 8636, 0.5));
    EXPECT_EQ(o[1].type, VECTOR_PIE);
    EXPECT_EQ(vobj::BrushStyle(o[1]), VECTOR_BS_SOLID);
    EXPECT_EQ(vobj::PenColor(o[1]), 0x0000FFu);
    EXPECT_NEAR(o[1].r1, 20 * s, 0.5);
    EXPECT_EQ(o[1].a1, 30);
    EXPECT_EQ(o[1].a2, 120);
    EXPECT_EQ(o[2].type, VECTOR_CIRCLE);
    EXPECT_EQ(vobj::PenColor(o[2]), 0x00FF00u);
    EXPECT_TRUE(Near(o[2].pts[0], 10 * s, 10 * s, 0.5));
}

} // namespace

// ---- plots of other programs, drawn by hp2xx and by us -------------------

namespace {

// A raw PBM (P4) as 0 (ink) and 255.
bool ReadPbm(const std::string &path, Img &img) {
    const std::vector<uint8_t> b = ReadFile(path);
    // Starts after the two magic characters; num moves this index past blanks and comment lines,
    // then over the digits.
    size_t i = 2;
    auto num = [&]() {
        while (i < b.size() && (isspace(b[i]) || b[i] == '#')) {
            if (b[i] == '#')
                while (i < b.size() && b[i] != '\n') ++i;
            else
                ++i;
        }
        long v = 0;
        while (i < b.size() && isdigit(b[i])) v = v * 10 + (b[i++] - '0');
        return static_cast<int>(v);
    };
    if (b.size() < 2 || b[0] != 'P' || b[1] != '4') return false;
    img.w = num();
    img.h = num();
    // Exactly one blank separates the height from the pixels. Skipping more could swallow data
    // bytes that look like blanks.
    ++i;
    // Rows are padded to whole bytes: 10 pixels take 2. In PBM a set bit is black, and the highest
    // bit of a byte is its leftmost pixel.
    const size_t line = (static_cast<size_t>(img.w) + 7) / 8;
    if (b.size() < i + line * img.h) return false;
    img.channels = 1;
    img.maxval = 255;
    img.v.assign(static_cast<size_t>(img.w) * img.h, 255);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (b[i + y * line + x / 8] & (0x80 >> (x % 8))) img.v[static_cast<size_t>(y) * img.w + x] = 0;
    return true;
}

bool InkAt(const Img &m, int x, int y) {
    if (x < 0 || y < 0 || x >= m.w || y >= m.h) return false;
    // Steps by the picture's own channel count, as a PBM has one and a loaded picture may have
    // three. Outside the picture there is no ink, so searches may run over the edges.
    const size_t k = (static_cast<size_t>(y) * m.w + x) * m.channels;
    for (int c = 0; c < m.channels; ++c)
        if (m.v[k + c] < 128) return true;
    return false;
}

struct Box {
    // Starts inverted, so the first inked pixel sets all four sides. Without ink x1 stays -1,
    // below x0.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Box BoxOf(const Img &m) {
    Box b;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (InkAt(m, x, y)) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

// Ink of `a` without ink of `b` within `reach` pixels, b moved by (dx, dy).
int Alone(const Img &a, const Img &b, int dx, int dy, int reach) {
    int n = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (!InkAt(a, x, y)) continue;
            bool found = false;
            // Undoes b's shift: with dx = 3, pixel 10 of a is looked up at 7 in b. A reach of 1
            // searches 3 x 3 pixels and stops at the first hit.
            for (int ny = -reach; ny <= reach && !found; ++ny)
                for (int nx = -reach; nx <= reach && !found; ++nx) found = InkAt(b, x + nx - dx, y + ny - dy);
            if (!found) ++n;
        }
    return n;
}

// Our picture of a plot against hp2xx's (drawn at 100 dpi): the boxes of
// ink of the same size, and the ink of each near the ink of the other (only
// ours near theirs where hp2xx draws its pens wider).
void MatchHp2xx(const std::string &plt, const std::string &pbm, bool widePens = false) {
    Img theirs;
    // Kept outside the loop because they describe the closer pass; the expectations come after
    // both.
    bool boxOk = false, within1 = false, within2 = false;
    std::string detail;
    ASSERT_TRUE(ReadPbm(pbm, theirs));
    const Box tb = BoxOf(theirs);
    // Also stops on a picture without ink, whose box is inverted.
    ASSERT_GT(tb.x1, tb.x0 + 50);
    // a second picture sized so that our ink box matches theirs (the two
    // programs put the extent's ends on pixel centres and on edges); the
    // closer of the two counts
    int vw = tb.x1 - tb.x0 + 1, vh = tb.y1 - tb.y0 + 1;
    int best = -1;
    for (int pass = 0; pass < 2; ++pass) {
        Img ours;
        Y_2DSetViewport(vw, vh);
        const int s = LoadImg(plt, ours);
        // Put back before the assertion, which may leave the function.
        Y_2DSetViewport(640, 480);
        ASSERT_EQ(s, YX_OK);
        const Box ob = BoxOf(ours);
        // Distance between the box centres, from ours to theirs: 0..99 against 10..111 gives (121
        // - 99) / 2 = 11.
        const int dx = (tb.x0 + tb.x1 - ob.x0 - ob.x1) / 2, dy = (tb.y0 + tb.y1 - ob.y0 - ob.y1) / 2;
        // The shift changes sign with the direction: our pixel x looks at x + dx in theirs, their
        // pixel x at x - dx in ours.
        const int oursAlone = Alone(ours, theirs, -dx, -dy, 1), theirsAlone = Alone(theirs, ours, dx, dy, 1);
        const int miss = std::max(oursAlone, theirsAlone);
        if (best < 0 || miss < best) {
            best = miss;
            // curves are cubic pieces here and chords there: most ink agrees
            // within a pixel, all of it within two
            const int inkOurs = Alone(ours, Img{}, 0, 0, 0), inkTheirs = Alone(theirs, Img{}, 0, 0, 0);
            boxOk = std::abs((ob.x1 - ob.x0) - (tb.x1 - tb.x0)) <= 2 && std::abs((ob.y1 - ob.y0) - (tb.y1 - tb.y0)) <= 2;
            // One pixel in thirty may stand alone, 20 of 600. The minimum of 500 keeps a nearly
            // blank picture from passing.
            within1 = oursAlone * 30 <= inkOurs && (widePens || theirsAlone * 30 <= inkTheirs) && inkOurs > 500;
            within2 = Alone(ours, theirs, -dx, -dy, 2) == 0 && (widePens || Alone(theirs, ours, dx, dy, 2) == 0);
            detail = std::to_string(oursAlone) + "/" + std::to_string(inkOurs) + " and " + std::to_string(theirsAlone) +
                     "/" + std::to_string(inkTheirs) + " alone within 1 pixel";
        }
        // Corrects the next viewport by the difference of the boxes: if ours came out 2 pixels
        // narrower, it is widened by 2.
        vw += (tb.x1 - tb.x0) - (ob.x1 - ob.x0);
        vh += (tb.y1 - tb.y0) - (ob.y1 - ob.y0);
    }
    EXPECT_TRUE(boxOk) << detail;
    EXPECT_TRUE(within1) << detail;
    EXPECT_TRUE(within2) << detail;
}

} // namespace

TEST(PltOracle, OtherProgramsPlotsMatchHp2xx) {
    const std::string d = Dir();
    std::ofstream(d + "/shapes.ps") << "%!PS\n"
                                       "newpath 100 100 moveto 300 100 lineto 300 250 lineto closepath stroke\n"
                                       "newpath 200 400 50 0 270 arc stroke\n"
                                       "newpath 100 500 moveto 150 650 250 650 300 500 curveto stroke\n"
                                       "showpage\n";
    std::ofstream(d + "/shapes.pic") << ".PS\nbox; arrow; circle rad 0.3; arc; ellipse\n.PE\n";
    // hand-written: scaling, circles, rectangles, wedges, arcs both ways, Beziers
    std::ofstream(d + "/hand.plt") << "IN;IP0,0,4000,4000;SC0,100,0,100;SP1;PU10,10;PD90,10,90,60,10,10;"
                                      "PU50,50;CI20;PU20,70;EA40,90;PU70,80;EW15,0,135;"
                                      "PU90,30;PD;AA80,30,-120;PU60,20;PD;AA60,30,90;PU;"
                                      "PU20,20;PD;BZ30,45,50,45,60,20;PU;";
    // hp2xx gets an edited copy, the .hp file, while our reader loads the .plt as it was written.
    // Any failing step ends the script.
    const std::string script =
        "cd '" + d + "' && printf '0 0\\n1 3\\n2 1\\n3 2.5\\n' > xy.txt"
        " && graph -T hpgl -g 0 < xy.txt > graph.plt"
        " && graph -T meta -g 1 -N x -N y < xy.txt > xy.meta && plot -T hpgl xy.meta > plot.plt"
        " && pic2plot -T hpgl shapes.pic > pic.plt"
        " && pstoedit -q -f hpgl shapes.ps ps_hpgl.plt 2>/dev/null"
        " && pstoedit -q -f plot-hpgl shapes.ps ps_plot.plt 2>/dev/null"
        // PS (plot size) only sets the medium, which hp2xx would fit, not the drawing; pen widths go
        " && for f in graph plot pic ps_hpgl ps_plot hand; do sed 's/PS[0-9]*;//g; s/PW[0-9.]*;//g' $f.plt > $f.hp"
        " && hp2xx -q -m pbm -d 100 -f $f.pbm $f.hp || exit 1; done";
    Sh(script);
    // The same names as in the script's loop; the two lists must change together.
    for (const char *name : {"graph", "plot", "pic", "ps_hpgl", "ps_plot", "hand"}) {
        SCOPED_TRACE(name);
        MatchHp2xx(d + "/" + name + ".plt", d + "/" + name + ".pbm");
    }
}

// hp2xx's own sample plots against hp2xx's pictures of them: pens of every
// colour, and three-point arcs this reader skips, hp2xx drawing its pens
// wider (our ink lies on theirs).
TEST(PltOracle, Hp2xxSamplesMatchHp2xx) {
    const std::string d = Dir();
    const std::string samples = "/usr/share/doc/hp2xx/hp-tests";
    for (const char *name : {"colors.hp", "at.hpg"}) {
        SCOPED_TRACE(name);
        Sh("cd '" + d + "' && cp '" + samples + "/" + name + "' '" + name + ".plt' && hp2xx -q -m pbm -d 100 -f '" +
           name + ".pbm' '" + name + ".plt'");
        // The last argument drops the checks of their ink against ours, so ours must lie near
        // theirs but not the reverse.
        MatchHp2xx(d + "/" + name + ".plt", d + "/" + name + ".pbm", true);
    }
}

// A plot whose only drawing commands are malformed draws nothing: a status,
// not a blank page (hp2xx's bz.hp draws its curve after "PD:"); one good
// line among bad commands draws.
TEST(PltRead, MalformedDrawingIsAStatus) {
    const std::string d = Dir();
    // "PD:200,200" has a colon where a number belongs; PD300,100 after it is sound and gives the
    // picture its one line.
    std::ofstream(d + "/good.plt") << "IN;SP1;PU100,100;PD:200,200;PD300,100;";
    Img img;
    EXPECT_EQ(LoadImg("/usr/share/doc/hp2xx/hp-tests/bz.hp", img), YX_ERR_FORMAT);
    EXPECT_EQ(LoadImg(d + "/good.plt", img), YX_OK);
}

// A user scaling that stretches one axis more than the other: circles, arcs
// and wedges come out as the ellipses hp2xx draws (2 x 1 here).
TEST(PltRead, AnisotropicScalingMakesEllipses) {
    const std::string d = Dir();
    std::ofstream(d + "/aniso.plt") << "IN;IP0,0,2000,1000;SC0,100,0,100;SP1;PU50,50;CI20;PU10,10;PD20,10;";
    Drawing h;
    ASSERT_EQ(Y_VecLoadFile((d + "/aniso.plt").c_str(), &h, nullptr, nullptr), YX_OK);
    _VECTORPOINT lo{}, hi{};
    bool found = false;
    for (const vobj::Obj &o : vobj::ReadAll(&h)) {
        // With unequal axes the circle arrives as a polygon; the short line in the plot is passed
        // over.
        if (o.type != VECTOR_POLYGON) continue;
        found = true;
        lo = hi = o.pts[0];
        for (const _VECTORPOINT &p : o.pts) Y_VecPointMin(&lo, &lo, &p), Y_VecPointMax(&hi, &hi, &p);
    }
    ASSERT_TRUE(found);
    // A user unit is 20 plotter units across and 10 up, so radius 20 gives 2 x 20 x 20 = 800 by 2
    // x 20 x 10 = 400, centred at x = 50 x 20 = 1000.
    EXPECT_NEAR(hi.x - lo.x, 800, 1);
    EXPECT_NEAR(hi.y - lo.y, 400, 1);
    EXPECT_NEAR((hi.x + lo.x) / 2, 1000, 1);
}

TEST(PltOracle, OurWritesMatchHp2xx) {
    Drawing d;
    ActiveLayer(&d);
    std::vector<_VECTORPOINT> pl = {P(0, 0), P(100, 0), P(100, 60), P(20, 80)};
    auto poly = Curve(VECTOR_POLYLINE, pl);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYLINE, &poly, nullptr), YX_OK);
    std::vector<_VECTORPOINT> bz = {P(10, 10), P(30, 70), P(60, 0), P(90, 50)};
    auto bez = Curve(VECTOR_POLYBEZIER, bz);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYBEZIER, &bez, nullptr), YX_OK);
    ASSERT_EQ(AddRound(&d, VECTOR_CIRCLE, P(50, 40), 15, 15, Pen(), Brush(0, VECTOR_BS_HOLLOW)), YX_OK);
    _VECTORARC a{};
    a.Object = Head(VECTOR_ARC, sizeof a);
    a.Point = P(75, 30);
    a.Radius = 12;
    a.StartAngle = 90;
    a.SweepAngle = -135; // clockwise
    a.Pen = Pen();
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_ARC, &a, nullptr), YX_OK);
    ASSERT_EQ(AddRound(&d, VECTOR_ELLIPSE, P(30, 55), 15, 8, Pen(), Brush(0, VECTOR_BS_HOLLOW)), YX_OK);
    const std::string dir = Dir();
    // Copied to a name of its own, since the next Save writes to out.plt again. The first file has
    // the curve as straight pieces, the second as BZ, and hp2xx must draw both as we do.
    std::ofstream(dir + "/ours_flat.plt") << Save(&d);
    std::ofstream(dir + "/ours_bz.plt") << Save(&d, 0x00800000u);
    Sh("cd '" + dir + "' && for f in ours_flat ours_bz; do hp2xx -q -m pbm -d 100 -f $f.pbm $f.plt || exit 1; done");
    for (const char *name : {"ours_flat", "ours_bz"}) {
        SCOPED_TRACE(name);
        MatchHp2xx(dir + "/" + name + ".plt", dir + "/" + name + ".pbm");
    }
}

} // namespace plt_test
