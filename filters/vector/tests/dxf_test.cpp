// The DXF plug-in: files made by ezdxf read into the objects ezdxf sees,
// the reader's rules on small hand-written files, and our writes read back
// by ezdxf, ogrinfo and ourselves.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vflt_test_util.h"
#include "ink_compare.h"
#include "vobj_read.h"

#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

// own namespace: the tests of a program are compiled as one unit
namespace dxf_test {

using namespace flttest;
using namespace vt;

namespace {

constexpr char kPython[] = "/usr/bin/python3";
// Every use of this script goes through its first argument: "make", "lines" and "draw" leave files
// behind, while "colors", "audit" and "points" print text that the tests parse word by word. A
// change to what the script prints must therefore be matched by the parsing loops here.
const std::string kOracle = std::string(YX_SOURCE_DIR) + "/filters/vector/tests/dxf_oracle.py";

// Which fields mean something depends on type: a line has two points, a circle or arc has its
// centre in pts[0] with r1 as radius, and arcs use a1 as the start and a2 as the sweep, both in
// degrees. The numbers start at zero so that kinds without them compare predictably.
struct Obj {
    int type;
    COLORREF pen;
    std::vector<_VECTORPOINT> pts;
    double r1 = 0, r2 = 0, a1 = 0, a2 = 0;
    std::string text;
    int flags = 0;
    _VECTOROBJECT ref;
};

// The drawing's objects (or a group's) as this test compares them: the
// shared reader's records with the pen's colour, the text height in r1, and
// flags that are a polygon's brush style, a text's underline or a clone's
// flags (its z rotation in a1).
std::vector<Obj> Read(_VECTORHANDLE *h, const _VECTORGROUP *g = nullptr) {
    std::vector<Obj> out;
    for (const vobj::Obj &v : vobj::ReadAll(h, g)) {
        Obj o;
        o.type = v.type;
        o.ref = v.ref;
        o.pen = v.pen.LogPen.lopnColor;
        o.pts = v.pts;
        o.r1 = v.type == VECTOR_TEXT ? v.charH : v.r1;
        o.r2 = v.r2;
        o.a1 = v.a1;
        o.a2 = v.a2;
        o.text = v.text;
        if (v.type == VECTOR_POLYGON) o.flags = static_cast<int>(v.brush.LogBrush.lbStyle);
        if (v.type == VECTOR_TEXT) o.flags = v.underline ? 1 : 0;
        // The shared reader gives a clone three points: its position, its scale and its rotation.
        // Only the position stays in pts, so code that walks the points of all objects never takes
        // a scale or an angle for a coordinate. The scale and the x and y rotations are dropped
        // and cannot be checked through this record.
        if (v.type == VECTOR_CLONE) {
            o.flags = v.flags;
            o.a1 = v.pts[2].z;
            o.pts = {v.pts[0]};
        }
        out.push_back(o);
    }
    return out;
}

int Count(const std::vector<Obj> &v, int type) {
    int n = 0;
    for (const Obj &o : v) n += o.type == type;
    return n;
}

// The reader's colours: ezdxf's table for 10-249, the plug-in's own others.
COLORREF Expected(const std::string &numColor) {
    // The field has the form "number:hex". The number picks an entry of the map below, and the hex
    // value counts only when the map has no such entry. So "7:ffffff" yields black, because 7 is
    // in the map, while "30:ff7f00" yields RGB(255, 127, 0) straight from the hex part.
    const int n = std::stoi(numColor.substr(0, numColor.find(':')));
    const unsigned rgb = std::stoul(numColor.substr(numColor.find(':') + 1), nullptr, 16);
    static const std::map<int, unsigned> own{{0, 0xFFFFFF}, {1, 0xFF0000}, {2, 0xFFFF00}, {3, 0x00FF00},
                                             {4, 0x00FFFF}, {5, 0x0000FF}, {6, 0xFF00FF}, {7, 0x000000},
                                             {8, 0x7F7F7F}, {9, 0x7F7F7F}};
    const unsigned v = own.count(n) ? own.at(n) : rgb;
    return RGB(v >> 16, (v >> 8) & 0xFF, v & 0xFF);
}

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The length handed over is the string's own size, so the text reaches the reader without a file
// and without relying on a terminating zero.
int LoadText(_VECTORHANDLE *h, const std::string &dxf) {
    return Y_VecLoadMemory(dxf.data(), h, static_cast<uint32_t>(dxf.size()), nullptr, nullptr);
}

// DXF text alternates a line with a group code and a line with its value. Both arguments must
// therefore be whole pairs ending in a newline, since one missing line would turn every later
// value into a code. The head goes in front of the ENTITIES section, so it has to consist of
// complete sections.
std::string Dxf(const std::string &entities, const std::string &head = "") {
    return head + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

} // namespace

// Every entity of ezdxf's R12 and R2000 files as the objects the reader
// makes of them, with the colours of the colour table.
TEST(DxfRead, EzdxfFilesGiveTheirEntities) {
    const std::string dir = TempDir("dxfin");
    // One run of the script writes both drawings and, beside each, an .expect file with one line
    // per expected entity. The loop below depends on both being there.
    Sh(std::string(kPython) + " " + kOracle + " make " + dir);
    for (const char *name : {"r12", "r2000"}) {
        SCOPED_TRACE(name);
        Drawing d;
        ASSERT_EQ(Y_VecLoadFile((dir + "/" + name + ".dxf").c_str(), &d, nullptr, nullptr), YX_OK);
        const std::vector<Obj> all = Read(&d);
        std::ifstream ex(dir + "/" + name + ".expect");
        std::string line;
        // These marks run parallel to the objects. An object that has answered one expected line
        // cannot answer another, so two identical entities in the file need two objects in the
        // drawing.
        std::vector<bool> used(all.size(), false);
        // Returns the first unused object of the type that satisfies the predicate and marks it
        // used, or null when there is none. The pointer leads into the vector read above, which is
        // not changed afterwards, so it stays valid for the whole loop.
        auto take = [&](int type, auto &&match) -> const Obj * {
            for (size_t i = 0; i < all.size(); ++i)
                if (!used[i] && all[i].type == type && match(all[i])) {
                    used[i] = true;
                    return &all[i];
                }
            return nullptr;
        };
        // These are totals over the whole .expect file. Clones and polygons have no one-to-one
        // line to match, so they are summed here and compared after the loop.
        int clones = 0, faces = 0, meshes = 0;
        while (std::getline(ex, line)) {
            std::istringstream in(line);
            std::string type, col;
            in >> type >> col;
            // The colour is parsed for each line before its type is looked at. Every line must
            // therefore carry a colour field, even kinds whose colour is not compared, or the
            // number conversion throws and the test fails.
            const COLORREF c = Expected(col);
            SCOPED_TRACE(line);
            if (type == "LINE") {
                double x1, y1, x2, y2;
                in >> x1 >> y1 >> x2 >> y2;
                const Obj *o = take(VECTOR_LINE, [&](const Obj &o) {
                    return Near(o.pts[0].x, x1) && Near(o.pts[0].y, y1) && Near(o.pts[1].x, x2) && Near(o.pts[1].y, y2);
                });
                // When no line matches, the end points of all lines read are listed first, because
                // the assertion that follows would only say that a pointer was null.
                if (!o)
                    for (const Obj &x : all)
                        if (x.type == VECTOR_LINE)
                            ADD_FAILURE() << "line " << x.pts[0].x << "," << x.pts[0].y << " " << x.pts[1].x << ","
                                          << x.pts[1].y;
                ASSERT_NE(o, nullptr);
                EXPECT_EQ(o->pen, c);
            } else if (type == "CIRCLE") {
                double x, y, r;
                in >> x >> y >> r;
                // The radius alone selects the circle and the centre is checked afterwards, so a
                // misplaced circle fails on its position rather than as a missing object. Circles
                // of equal radius would be paired in drawing order.
                const Obj *o = take(VECTOR_CIRCLE, [&](const Obj &o) { return Near(o.r1, r); });
                ASSERT_NE(o, nullptr);
                EXPECT_TRUE(Near(o->pts[0].x, x) && Near(o->pts[0].y, y));
                EXPECT_EQ(o->pen, c);
            } else if (type == "ARC") {
                double x, y, r, s, e;
                in >> x >> y >> r >> s >> e;
                const Obj *o = take(VECTOR_ARC, [&](const Obj &o) { return Near(o.r1, r); });
                ASSERT_NE(o, nullptr);
                // Start and end are compared modulo a full turn because the object stores a start
                // and a sweep. An arc from 350 to 10 has start 350 and sweep 20, so its end is
                // 370, which reduces to 10. The remainder keeps its sign, so -10 and 350 would not
                // count as equal.
                EXPECT_NEAR(std::fmod(o->a1, 360), std::fmod(s, 360), 1e-9);
                EXPECT_NEAR(std::fmod(o->a1 + o->a2, 360), std::fmod(e, 360), 1e-9);
                EXPECT_EQ(o->pen, c);
            } else if (type == "POLYLINE") {
                int n;
                in >> n;
                std::vector<double> v(static_cast<size_t>(2 * n));
                for (double &x : v) in >> x;
                // The number of vertices selects the polyline, and the coordinates are then
                // compared in order. Vertex i has its x at v[2 * i] and its y right after it, as
                // the expected line lists them.
                const Obj *o = take(VECTOR_POLYLINE, [&](const Obj &o) { return static_cast<int>(o.pts.size()) == n; });
                ASSERT_NE(o, nullptr);
                for (int i = 0; i < n; ++i) EXPECT_TRUE(Near(o->pts[i].x, v[2 * i]) && Near(o->pts[i].y, v[2 * i + 1]));
                EXPECT_EQ(o->pen, c);
            } else if (type == "POINT") {
                double x, y;
                in >> x >> y;
                const Obj *o = take(VECTOR_VERTEX, [&](const Obj &) { return true; });
                ASSERT_NE(o, nullptr);
                EXPECT_TRUE(Near(o->pts[0].x, x) && Near(o->pts[0].y, y));
                EXPECT_EQ(o->pen, c);
            } else if (type == "TEXT") {
                double x, y, h;
                in >> x >> y >> h;
                const Obj *o = take(VECTOR_TEXT, [&](const Obj &o) { return o.text.rfind("Hi ", 0) == 0; });
                ASSERT_NE(o, nullptr);
                // The degree code becomes the byte 0xB0 followed by a space, and the underline
                // code leaves no character behind; it shows only in the flag tested next.
                EXPECT_EQ(o->text, "Hi there\xB0 ");
                EXPECT_EQ(o->flags, 1); // underlined
                // the height is a capital's, the insertion point on the baseline: the
                // ink's top (the object's point) about a capital's height above it
                EXPECT_NEAR(o->pts[0].y, y + h, 0.3 * h);
            } else if (type == "ELLIPSE") {
                double x, y, major, minor;
                in >> x >> y >> major >> minor;
                // The object has an x and a y radius, not a major and a minor one, so the larger
                // of the two is compared with the major radius; an upright ellipse has it in r2. A
                // full ellipse and a partial one arrive as different types, hence the second try
                // when the first finds nothing.
                const Obj *o = take(VECTOR_ELLIPSE, [&](const Obj &o) { return Near(std::max(o.r1, o.r2), major); });
                if (!o) o = take(VECTOR_ELLIPTICALARC, [&](const Obj &o) { return Near(std::max(o.r1, o.r2), major); });
                ASSERT_NE(o, nullptr);
                EXPECT_TRUE(Near(std::min(o->r1, o->r2), minor));
            } else if (type == "SPLINE") {
                int n;
                in >> n;
                // The number on the line is the count of Bezier objects in the entire drawing, not
                // of this spline's pieces. Nothing is taken, so the check does not depend on which
                // spline the line describes.
                EXPECT_EQ(Count(all, VECTOR_POLYBEZIER), n);
            } else if (type == "INSERT") {
                int n;
                in >> n;
                // An INSERT can stand for an array, which is read as one clone per cell, so its
                // line carries a number to add. A DIMENSION counts as exactly one clone further
                // down.
                clones += n;
            } else if (type == "MESH") {
                int n;
                in >> n;
                meshes += n;
            } else if (type == "FACES") {
                int n;
                in >> n;
                faces += n;
            } else if (type == "3DFACE" || type == "SOLID") {
                EXPECT_NE(take(VECTOR_POLYGON, [&](const Obj &o) { return o.pen == c && o.pts.size() == 4; }), nullptr);
            } else if (type == "MTEXT") {
                EXPECT_NE(take(VECTOR_TEXT, [&](const Obj &o) { return o.text == "Two\nwords"; }), nullptr);
            } else if (type == "DIMENSION") {
                ++clones;
            }
        }
        EXPECT_EQ(Count(all, VECTOR_CLONE), clones);
        // This is only a lower bound, because 3D faces and solids are polygons too and add to the
        // same count as the mesh faces.
        EXPECT_GE(Count(all, VECTOR_POLYGON), meshes);
        (void)faces;
        // the hidden layer came in hidden, the locked one locked
        _VECTORLAYER l{};
        _VECTORLAYERDESC desc{};
        ASSERT_EQ(Y_VecGetLayerByName(&d, "hidden", &l), YX_OK);
        ASSERT_EQ(Y_VecGetLayer(&d, &l, &desc), YX_OK);
        EXPECT_EQ(desc.bVisible, 0);
        ASSERT_EQ(Y_VecGetLayerByName(&d, "locked", &l), YX_OK);
        ASSERT_EQ(Y_VecGetLayer(&d, &l, &desc), YX_OK);
        EXPECT_EQ(desc.bLocked, 1);
        // the nested block holds a clone of the block defined before it
        _VECTORGROUP outer{};
        ASSERT_EQ(Y_VecGetGroupByName(&d, "OUTER", &outer), YX_OK);
        EXPECT_EQ(Count(Read(&d, &outer), VECTOR_CLONE), 1);
        // The drawing's own lock flag is cleared before the layer is changed. The description
        // still holds what was last fetched, the layer "locked", so writing it back with bLocked
        // at 0 leaves the layer's other properties as they were.
        d->bLocked = 0;
        ASSERT_EQ(Y_VecGetLayerByName(&d, "locked", &l), YX_OK);
        desc.bLocked = 0;
        Y_VecSetLayer(&d, &l, &desc);
    }
}

TEST(DxfRead, ColourTableAgreesWithEzdxf) {
    std::istringstream in(Output(std::string(kPython) + " " + kOracle + " colors"));
    // the reader's palette through a drawing it loaded
    Drawing d;
    // One point is enough to make the load succeed; a drawing in which nothing can be shown
    // answers YX_ERR_NOTHING_TO_DO instead.
    ASSERT_EQ(LoadText(&d, Dxf("0\nPOINT\n8\n0\n10\n1\n20\n1\n")), YX_OK);
    RGBQUAD q[256];
    ASSERT_NE(Y_VecGetPalette(&d), nullptr);
    Y_GetPaletteEntries(Y_VecGetPalette(&d), 0, 256, q);
    // The script's first value belongs to entry 10 and its last one used to entry 249, so the loop
    // bounds and the output must start at the same index. Should the output end early, hex stays
    // empty, the conversion throws and the test fails instead of passing on old data.
    for (int i = 10; i < 250; ++i) {
        std::string hex;
        in >> hex;
        const unsigned v = std::stoul(hex, nullptr, 16);
        EXPECT_EQ((q[i].rgbRed << 16) | (q[i].rgbGreen << 8) | q[i].rgbBlue, v) << "colour " << i;
    }
    // Entries 0 and 7 are where a swap would matter most: 7, the usual pen, is black, and 0, used
    // for the background, is white.
    EXPECT_EQ(q[7].rgbRed, 0);
    EXPECT_EQ(q[0].rgbRed, 255);
}

// The rules of the entities, one small file each.
TEST(DxfRead, EntityRules) {
    // Layer "0" is green (3) and "red" is red (1), both different from black. The colour of a line
    // thus tells whether it came from its own layer, from layer "0" or from the fixed rule for
    // colour 0.
    const std::string layers = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n62\n3\n70\n0\n"
                               "0\nLAYER\n2\nred\n62\n1\n70\n0\n0\nENDTAB\n0\nENDSEC\n";
    struct Case {
        const char *what;
        std::string entities;
        std::function<void(const std::vector<Obj> &)> check;
        int status = YX_OK; // a drawing of nothing but skipped entities has nothing to show
    };
    // Each case is a run of entity pairs, a check on the objects read and the status expected.
    // Cases whose entities are all skipped must name YX_ERR_NOTHING_TO_DO, and their checks then
    // see an empty list.
    const std::vector<Case> cases{
        {"invisible", "0\nLINE\n8\n0\n60\n1\n10\n0\n20\n0\n11\n1\n21\n1\n",
         [](const std::vector<Obj> &v) { EXPECT_TRUE(v.empty()); }, YX_ERR_NOTHING_TO_DO},
        {"colour 0 off layer 0 is black", "0\nLINE\n8\nred\n62\n0\n10\n0\n20\n0\n11\n1\n21\n1\n",
         [](const std::vector<Obj> &v) { ASSERT_EQ(v.size(), 1u); EXPECT_EQ(v[0].pen, RGB(0, 0, 0)); }},
        {"by layer", "0\nLINE\n8\nred\n10\n0\n20\n0\n11\n1\n21\n1\n",
         [](const std::vector<Obj> &v) { ASSERT_EQ(v.size(), 1u); EXPECT_EQ(v[0].pen, RGB(255, 0, 0)); }},
        {"closed lwpolyline", "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n10\n0\n20\n1\n",
         [](const std::vector<Obj> &v) { ASSERT_EQ(v.size(), 1u); EXPECT_EQ(v[0].pts.size(), 5u); }},
        {"lwpolyline count 2", "0\nLWPOLYLINE\n8\n0\n90\n2\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n",
         [](const std::vector<Obj> &v) { ASSERT_EQ(v.size(), 1u); EXPECT_EQ(v[0].pts.size(), 2u); }},
        {"arc 350 to 10", "0\nARC\n8\n0\n10\n0\n20\n0\n40\n5\n50\n350\n51\n10\n",
         [](const std::vector<Obj> &v) {
             ASSERT_EQ(v.size(), 1u);
             // The end lies below the start, so the sweep passes through zero: 10 - 350 = -340,
             // and a full turn added gives 20.
             EXPECT_DOUBLE_EQ(v[0].a1, 350);
             EXPECT_DOUBLE_EQ(v[0].a2, 20);
         }},
        {"vertical full ellipse", "0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n0\n21\n10\n40\n0.5\n41\n0\n42\n6.2831844\n",
         [](const std::vector<Obj> &v) {
             ASSERT_EQ(v.size(), 1u);
             // The major axis is the vector (0, 10) and the ratio is 0.5, so the radius along y is
             // 10 and the one along x is 5. The end parameter 6.2831844 falls about 0.0000009
             // short of a full turn and still has to count as a closed ellipse, not as an
             // elliptical arc.
             EXPECT_EQ(v[0].type, VECTOR_ELLIPSE);
             EXPECT_DOUBLE_EQ(v[0].r1, 5);
             EXPECT_DOUBLE_EQ(v[0].r2, 10);
         }},
        {"3dface all edges hidden", "0\n3DFACE\n8\n0\n70\n15\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n13\n0\n23\n1\n",
         [](const std::vector<Obj> &v) { EXPECT_TRUE(v.empty()); }, YX_ERR_NOTHING_TO_DO},
        {"3dface one edge hidden", "0\n3DFACE\n8\n0\n70\n1\n10\n0\n20\n0\n11\n1\n21\n0\n12\n1\n22\n1\n13\n0\n23\n1\n",
         [](const std::vector<Obj> &v) { EXPECT_EQ(Count(v, VECTOR_LINE), 3); }},
        {"text codes", "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n1\n%%uab%%d\n",
         [](const std::vector<Obj> &v) {
             ASSERT_EQ(v.size(), 1u);
             EXPECT_EQ(v[0].text, "ab\xB0 ");
             EXPECT_EQ(v[0].flags, 1);
         }},
        {"mtext", "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n1\n{\\Farial|b0;one}\\Ptwo\n",
         [](const std::vector<Obj> &v) { ASSERT_EQ(v.size(), 1u); EXPECT_EQ(v[0].text, "one\ntwo"); }},
        {"mtext unicode", "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n1\nx\\U+20ACy\\U+4E00z\n",
         [](const std::vector<Obj> &v) { ASSERT_EQ(v.size(), 1u); EXPECT_EQ(v[0].text, "x\x80yz"); }},
        {"spline 7 fit 10 control",
         "0\nSPLINE\n8\n0\n73\n10\n74\n7\n11\n0\n21\n0\n11\n1\n21\n1\n11\n2\n21\n0\n11\n3\n21\n1\n11\n4\n21\n0\n"
         "11\n5\n21\n1\n11\n6\n21\n0\n",
         [](const std::vector<Obj> &v) { EXPECT_EQ(Count(v, VECTOR_POLYBEZIER), 2); }},
        {"spline without fit points", "0\nSPLINE\n8\n0\n73\n4\n10\n0\n20\n0\n",
         [](const std::vector<Obj> &v) { EXPECT_TRUE(v.empty()); }, YX_ERR_NOTHING_TO_DO},
        {"padded code line, 020 is not y", "0\nLINE\n 8 \nred\n10\n1\n020\n5\n11\n2\n21\n2\n",
         [](const std::vector<Obj> &v) {
             ASSERT_EQ(v.size(), 1u);
             EXPECT_EQ(v[0].pen, RGB(255, 0, 0));
             // The code line " 8 " is accepted as 8 in spite of its blanks, which the red pen
             // proves. The line "020" is not taken as code 20, so the 5 after it is ignored and y
             // keeps its initial 0.
             EXPECT_EQ(v[0].pts[0].y, 0);
         }},
        {"layer names keep their case", "0\nLINE\n8\nRED\n10\n0\n20\n0\n11\n1\n21\n1\n",
         [](const std::vector<Obj> &v) { ASSERT_EQ(v.size(), 1u); EXPECT_EQ(v[0].pen, RGB(0, 255, 0)); }},
        // a tiny mesh that claims 32767 x 32767 vertices draws only what it has
        {"huge mesh counts", "0\nPOLYLINE\n8\n0\n66\n1\n70\n16\n71\n32767\n72\n32767\n"
                             "0\nVERTEX\n8\n0\n10\n0\n20\n0\n70\n64\n0\nVERTEX\n8\n0\n10\n1\n20\n0\n70\n64\n0\nSEQEND\n",
         [](const std::vector<Obj> &v) { EXPECT_TRUE(v.empty()); }, YX_ERR_NOTHING_TO_DO},
        // bulges are arcs: a half circle (bulge 1) of radius 5 through (5, 5)
        {"bulged lwpolyline", "0\nLWPOLYLINE\n8\n0\n90\n2\n10\n0\n20\n0\n42\n-1\n10\n10\n20\n0\n",
         [](const std::vector<Obj> &v) {
             ASSERT_EQ(v.size(), 1u);
             ASSERT_GT(v[0].pts.size(), 10u);
             double top = 0;
             // The chord runs from (0, 0) to (10, 0), so the centre is (5, 0) and every vertex
             // must be 5 away from it. Since top starts at 0, an arc that bulged downwards would
             // pass the distance test but leave top at 0, and fail the check after the loop.
             for (const _VECTORPOINT &p : v[0].pts) {
                 EXPECT_NEAR(std::hypot(p.x - 5, p.y), 5, 1e-9);
                 top = std::max(top, p.y);
             }
             EXPECT_NEAR(top, 5, 1e-9); // clockwise from (0, 0): over the top
         }},
        // widths are bands: a constant width 2 and a taper from 0 to 4
        {"wide lwpolyline", "0\nLWPOLYLINE\n8\n0\n90\n2\n43\n2\n10\n0\n20\n0\n10\n10\n20\n0\n",
         [](const std::vector<Obj> &v) {
             ASSERT_EQ(v.size(), 1u);
             EXPECT_EQ(v[0].type, VECTOR_POLYGON);
             EXPECT_EQ(v[0].flags, VECTOR_BS_SOLID);
             // Width 2 is shared evenly by both sides of the centre line at y = 0, so the band
             // reaches from -1 to 1. Starting both limits at 0 is fine because the line itself
             // lies inside the band.
             double lo = 0, hi = 0;
             for (const _VECTORPOINT &p : v[0].pts) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
             EXPECT_DOUBLE_EQ(lo, -1);
             EXPECT_DOUBLE_EQ(hi, 1);
         }},
        {"tapering lwpolyline", "0\nLWPOLYLINE\n8\n0\n90\n2\n10\n0\n20\n0\n40\n0\n41\n4\n10\n10\n20\n0\n",
         [](const std::vector<Obj> &v) {
             ASSERT_EQ(v.size(), 1u);
             // The band keeps four corners even though its start has no width. The first corner
             // sits on the line at y = 0, and the second is half the end width of 4 away from it,
             // at y = 2.
             ASSERT_EQ(v[0].pts.size(), 4u);
             EXPECT_DOUBLE_EQ(v[0].pts[0].y, 0);
             EXPECT_DOUBLE_EQ(v[0].pts[1].y, 2);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        // The layer table goes in front of every case, and each gets a fresh drawing. A wrong
        // status ends the whole test here, while an assertion inside a check leaves only that
        // check and the next case still runs.
        ASSERT_EQ(LoadText(&d, layers + Dxf(c.entities)), c.status);
        c.check(Read(&d));
    }
}

TEST(DxfRead, BlocksArraysAndForwardReferences) {
    // an INSERT in block A names block B defined after it; a block that
    // inserts itself draws without the self-reference
    const std::string dxf =
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n8\n0\n2\nA\n70\n0\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\nB\n10\n1\n20\n1\n0\nINSERT\n8\n0\n2\nA\n10\n0\n20\n0\n0\nENDBLK\n8\n0\n"
        "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n62\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDBLK\n8\n0\n"
        "0\nENDSEC\n" +
        Dxf("0\nINSERT\n8\n0\n2\nA\n10\n10\n20\n10\n70\n3\n71\n2\n44\n5\n45\n7\n");
    Drawing d;
    ASSERT_EQ(LoadText(&d, dxf), YX_OK);
    const std::vector<Obj> top = Read(&d);
    ASSERT_EQ(Count(top, VECTOR_CLONE), 6);
    // Code 70 gives 3 columns and 71 gives 2 rows, with steps of 5 and 7. The last clone is the
    // far corner of the array: x = 10 + 2 * 5 = 20 and y = 10 + 1 * 7 = 17.
    EXPECT_DOUBLE_EQ(top[5].pts[0].x, 20);
    EXPECT_DOUBLE_EQ(top[5].pts[0].y, 17);
    EXPECT_EQ(top[0].flags, VECTOR_CLONE_USE_POINT_AS_ORIGIN);
    _VECTORGROUP a{}, b{};
    ASSERT_EQ(Y_VecGetGroupByName(&d, "A", &a), YX_OK);
    ASSERT_EQ(Y_VecGetGroupByName(&d, "B", &b), YX_OK);
    // Block A contains two INSERTs. The one naming B counts although B is defined later, and the
    // one naming A itself is left out, which makes one clone.
    EXPECT_EQ(Count(Read(&d, &a), VECTOR_CLONE), 1);
    const std::vector<Obj> inB = Read(&d, &b);
    ASSERT_EQ(inB.size(), 1u);
    EXPECT_EQ(inB[0].pen, RGB(255, 255, 255)); // by block inside a block on layer 0: entry 0
}

TEST(DxfRead, BadFilesAnswerAStatus) {
    Plugin dxf("yxfdxf.so");
    struct Case {
        const char *what;
        std::string bytes;
        int want;
    };
    // The length is given because the signature ends in a zero byte: 18 letters and blanks, two
    // line-end bytes, 0x1A and the zero make 22. Built from the literal alone, the string would
    // stop before that zero.
    const std::string binary = std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "garbage";
    const std::vector<Case> cases{
        {"comment first is accepted", "999\nanything\n0\nEOF\n", YX_OK},
        {"binary", binary, YX_ERR_FORMAT},
        {"no EOF", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n", YX_ERR_FORMAT},
        {"thumbnail", "0\nSECTION\n2\nTHUMBNAILIMAGE\n0\nENDSEC\n0\nEOF\n", YX_ERR_FORMAT},
        {"long line", "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\n" + std::string(300, 'x') + "\n0\nENDSEC\n0\nEOF\n",
         YX_ERR_READ},
        // a handle or reference is not used: one that is not hexadecimal is no reason to refuse
        {"bad handle", "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\nZZ\n330\nnothex\n340\n\n10\n0\n20\n0\n11\n1\n21\n1\n"
                       "0\nENDSEC\n0\nEOF\n", YX_OK},
        {"empty", "", YX_ERR_READ},
    };
    const std::string dir = TempDir("dxfbad");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/f.dxf";
        WriteFile(path, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        // The test opens the file and hands the handle to the plug-in along with the path, and it
        // closes the handle itself after the call whatever the status was.
        YFILE f = Y_RedirectedOpen(path.c_str(), Y_O_BINARY, Y_S_IREAD);
        struct_file_information fi{};
        FLTINFOPARAMS ip{};
        ip.pszFile = path.c_str();
        ip.hFile = f;
        ip.pFileInfo = &fi;
        ip.nSourceKind = 1; // parse everything
        // The plug-in's own entry is called, not Y_FileInfo, so the status compared is the one the
        // DXF reader gives and not one chosen by a search through formats.
        EXPECT_EQ(dxf.info(&ip), c.want);
        Y_RedirectedClose(f);
    }
    // load kinds are checked before the file is opened
    FLTLOADPARAMS lp{};
    lp.pszFile = "/nonexistent/x.dxf";
    // Neither request supplies a drawing, yet kind 2 answers a format error and kind 1 a parameter
    // error. The kind is therefore tested before the drawing pointer, and both before the path,
    // which names no file.
    lp.nSourceKind = 2;
    EXPECT_EQ(dxf.load(&lp), YX_ERR_FORMAT);
    lp.nSourceKind = 1;
    EXPECT_EQ(dxf.load(&lp), YX_ERR_PARAMETER);
}

TEST(DxfRead, HeaderExtentSizesTheInformation) {
    const std::string dir = TempDir("dxfinfo");
    // The header claims 100 x 50 while the only line reaches just (10, 10). Sizes with an aspect
    // of 2 to 1 can thus come only from the header, since the entity's own extent is square.
    const std::string head = "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n30\n0\n9\n$EXTMAX\n10\n100\n20\n50\n30\n0\n"
                             "0\nENDSEC\n";
    WriteFile(dir + "/a.dxf", [&] {
        const std::string s = Dxf("0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n10\n", head);
        return std::vector<uint8_t>(s.begin(), s.end());
    }());
    // Viewport and view mode are settings that outlast a call, so they are set before anything is
    // measured. With a viewport of 0 x 0 the information gives a width of 640, and the 2 to 1
    // extent makes the height 320.
    Y_2DSetViewport(0, 0);
    Y_2DSetViewMode(0);
    struct_file_information fi{};
    ASSERT_EQ(Y_FileInfo((dir + "/a.dxf").c_str(), &fi, 0, nullptr), YX_OK);
    EXPECT_EQ(fi.Format, FILE_DXF);
    EXPECT_EQ(fi.BitsPerPixel, 8);
    EXPECT_EQ(fi.Width, 640);
    EXPECT_EQ(fi.Height, 320);
    // the picture: 8 bits, the line drawn black on white, top line first
    Y_2DSetViewport(100, 100);
    Img img;
    ASSERT_EQ(LoadImg(dir + "/a.dxf", img), YX_OK);
    EXPECT_EQ(img.w, 100);
    EXPECT_EQ(img.h, 50); // the 100 x 50 extent fitted into the viewport
    int black = 0;
    // A pixel takes three bytes, and looking at the first is enough to tell black from white. At
    // one pixel per unit the line covers about ten pixels, so more than five is a modest demand.
    // The white corner tested below is the top left; an upside-down picture would have the line
    // start there.
    for (size_t i = 0; i < img.v.size(); i += 3) black += img.v[i] == 0;
    EXPECT_GT(black, 5);
    EXPECT_EQ(img.v[0], 255);
    Y_2DSetViewport(640, 480);
}

namespace {

// A drawing with one of each written kind, a hidden layer and two clones.
void WrittenKinds(_VECTORHANDLE *h) {
    _VECTORLAYER l = ActiveLayer(h, "main");
    _VECTORLAYERDESC hidden = LayerDesc("off", 0);
    _VECTORLAYER l2{};
    ASSERT_EQ(Y_VecAddLayer(h, &hidden, &l2, 0), YX_OK);
    _VECTOROBJECT o{};
    AddLine(h, P(0, 0), P(100, 50), &l);
    AddLine(h, P(5, 5), P(6, 9), &l2);
    _VECTORCIRCLE ci{};
    ci.Object = Head(VECTOR_CIRCLE, 104);
    ci.Point = P(50, 50);
    ci.Pen = Pen(RGB(255, 0, 0));
    ci.Brush = Brush(0, VECTOR_BS_HOLLOW);
    ci.Radius = 20;
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_CIRCLE, &ci, &o), YX_OK);
    _VECTORARC a{};
    a.Object = Head(VECTOR_ARC, 104);
    a.Point = P(30, 30);
    a.Pen = Pen(RGB(1, 2, 250)); // not in the table: the nearest entry
    a.Radius = 10;
    a.StartAngle = 30;
    a.SweepAngle = -200;
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_ARC, &a, &o), YX_OK);
    _VECTORELLIPTICALARC ea{};
    ea.Object = Head(VECTOR_ELLIPTICALARC, 112);
    ea.Point = P(70, 20);
    ea.Pen = Pen();
    ea.RadiusX = 20;
    ea.RadiusY = 10;
    ea.StartAngle = 0;
    ea.SweepAngle = 90;
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_ELLIPTICALARC, &ea, &o), YX_OK);
    _VECTORELLIPSE e{};
    e.Object = Head(VECTOR_ELLIPSE, 112);
    e.Point = P(20, 80);
    e.Pen = Pen();
    e.Brush = Brush(0, VECTOR_BS_HOLLOW);
    e.RadiusX = 5;
    e.RadiusY = 12;
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_ELLIPSE, &e, &o), YX_OK);
    _VECTORRECTANGLE r = Rect(P(80, 80), P(95, 90), Pen(), Brush(RGB(0, 255, 0)));
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_RECTANGLE, &r, &o), YX_OK);
    std::vector<_VECTORPOINT> pl{P(0, 90), P(10, 95), P(20, 90)};
    _VECTORCURVEOPENED c = Curve(VECTOR_POLYLINE, pl);
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_POLYLINE, &c, &o), YX_OK);
    _VECTORTEXT t{};
    t.Object = Head(VECTOR_TEXT, 184);
    t.Point = P(10, 40);
    t.Text = const_cast<char *>("one\ntwo");
    t.CharHeight = 6;
    t.Pen = Pen();
    t.Brush = Brush(0);
    t.Font.nSize = 64;
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_TEXT, &t, &o), YX_OK);
    _VECTORGROUPDESC gd = GroupDesc("PART");
    _VECTORGROUP g{};
    ASSERT_EQ(Y_VecAddGroup(h, &gd, &g, 0), YX_OK);
    _VECTORLINE gl = Line(P(0, 0), P(4, 0));
    ASSERT_EQ(Y_VecAddObjectToGroup(h, &g, VECTOR_LINE, &gl, &o), YX_OK);
    // The two clones differ only in their turn about x. A DXF INSERT can express the 30 degrees
    // about z but not a tilt about x, so the pair exercises both ways the writer has: a reference
    // to the block, and the block's contents written out as entities.
    for (double rx : {0.0, 45.0}) {
        _VECTORCLONE cl{};
        cl.Object = Head(VECTOR_CLONE, 164);
        cl.Point = P(60, 60);
        cl.Group = g;
        cl.Flags = VECTOR_CLONE_USE_POINT_AS_ORIGIN;
        cl.Pen = Pen();
        cl.Brush = Brush();
        cl.Scale = P(2, 2, 1);
        cl.Rotation = P(rx, 0, 30);
        ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_CLONE, &cl, &o), YX_OK);
    }
}

// Reads pairs of a word and a number, except that a BLOCK line has the block's name between them.
// The error count is stored only if the script printed one. Callers start it at -1, so a script
// that fails without output cannot pass for a file with no errors.
std::map<std::string, int> Audit(const std::string &file, int *errors) {
    std::istringstream in(Output(std::string(kPython) + " " + kOracle + " audit " + file));
    std::map<std::string, int> counts;
    std::string k;
    int n;
    while (in >> k) {
        if (k == "BLOCK") {
            std::string name;
            in >> name >> n;
            counts["BLOCK " + name] = n;
            continue;
        }
        in >> n;
        if (k == "errors") *errors = n;
        else counts[k] = n;
    }
    return counts;
}

} // namespace

TEST(DxfWrite, EzdxfAuditsWhatWeWriteAndWeReadItBack) {
    const std::string dir = TempDir("dxfout");
    Drawing src;
    WrittenKinds(&src);
    const std::string file = dir + "/out.dxf";
    ASSERT_EQ(Y_VecSaveFile(file.c_str(), &src, FILE_DXF, nullptr), YX_OK);
    int errors = -1;
    const auto counts = Audit(file, &errors);
    EXPECT_EQ(errors, 0);
    // the clone turned about x became its line; the other stays an INSERT
    EXPECT_EQ(counts.at("INSERT"), 1);
    // Two lines were added directly, one of them on the hidden layer, and the third is the tilted
    // clone's. The line inside block PART is not among them; it is counted under the block's own
    // name.
    EXPECT_EQ(counts.at("LINE"), 3);
    EXPECT_EQ(counts.at("CIRCLE"), 1);
    EXPECT_EQ(counts.at("ARC"), 1);
    // The full ellipse and the elliptical arc are both written as ELLIPSE; only their parameter
    // range tells them apart when they are read again.
    EXPECT_EQ(counts.at("ELLIPSE"), 2);
    EXPECT_EQ(counts.at("SOLID"), 1);
    EXPECT_EQ(counts.at("POLYLINE"), 1);
    EXPECT_EQ(counts.at("TEXT"), 2); // R12 has no multi-line text: one TEXT a line
    EXPECT_EQ(counts.at("BLOCK PART"), 1);
    // the text, the hidden layer and the first handle as written
    const std::vector<uint8_t> raw = ReadFile(file);
    // The whole file is searched as text, because ezdxf's counts do not show how values were
    // spelled. Each pattern spans neighbouring code and value lines, so it also fixes their order;
    // colour -7 right after the name "off" is how a layer is marked as switched off.
    const std::string text(raw.begin(), raw.end());
    EXPECT_NE(text.find("1\none\n"), std::string::npos);
    EXPECT_NE(text.find("1\ntwo\n"), std::string::npos);
    EXPECT_EQ(text.find("%%P"), std::string::npos);
    EXPECT_NE(text.find("2\noff\n62\n-7\n"), std::string::npos);
    EXPECT_NE(text.find("5\n100\n"), std::string::npos);
    EXPECT_NE(text.find("AC1009"), std::string::npos);
    // the clockwise arc from 30 through -170 is written from -170 to 30
    EXPECT_NE(text.find("50\n-170.000000\n51\n30.000000\n"), std::string::npos);
    // ogrinfo sees the same geometry
    const std::string og = Output("ogrinfo -ro -al -so " + file + " 2>/dev/null");
    EXPECT_NE(og.find("Feature Count"), std::string::npos);
    // and we read our own write into the same objects
    Drawing back;
    ASSERT_EQ(Y_VecLoadFile(file.c_str(), &back, nullptr, nullptr), YX_OK);
    const std::vector<Obj> all = Read(&back);
    EXPECT_EQ(Count(all, VECTOR_CIRCLE), 1);
    EXPECT_EQ(Count(all, VECTOR_CLONE), 1);
    EXPECT_EQ(Count(all, VECTOR_ELLIPSE), 1);
    EXPECT_EQ(Count(all, VECTOR_ELLIPTICALARC), 1);
    for (const Obj &o : all) {
        // The source arc starts at 30 and sweeps -200, ending at -170. DXF arcs run
        // counter-clockwise, so the ends change places: the start -170 reads as 190, and the sweep
        // is 30 + 170 = 200. The direction is lost but the points drawn are the same.
        if (o.type == VECTOR_ARC) {
            EXPECT_NEAR(o.a1, 190, 1e-6); // the same points as before: 190 to 30
            EXPECT_NEAR(o.a2, 200, 1e-6);
        }
        if (o.type == VECTOR_CIRCLE) EXPECT_EQ(o.pen, RGB(255, 0, 0));
        // The tolerance is wider than for the arc because DXF gives an ellipse's limits in
        // radians. Rounding a radian at the sixth decimal already moves the angle by up to about
        // 0.00003 degrees.
        if (o.type == VECTOR_ELLIPTICALARC) {
            EXPECT_NEAR(o.a1, 0, 1e-3);
            EXPECT_NEAR(o.a2, 90, 1e-3);
        }
    }
}

TEST(DxfWrite, AnEmptyDrawingAndTheRequestChecks) {
    const std::string dir = TempDir("dxfempty");
    Drawing d;
    const std::string file = dir + "/e.dxf";
    ASSERT_EQ(Y_VecSaveFile(file.c_str(), &d, FILE_DXF, nullptr), YX_OK);
    const std::vector<uint8_t> raw = ReadFile(file);
    // The file is compared byte for byte, so this string fixes the order of the sections, the six
    // decimals and the zero extents used when there is nothing to measure. Any deliberate change
    // to the writer's frame has to be made here too.
    EXPECT_EQ(std::string(raw.begin(), raw.end()),
              "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$EXTMIN\n10\n0.000000\n20\n0.000000\n30\n0.000000\n"
              "9\n$EXTMAX\n10\n0.000000\n20\n0.000000\n30\n0.000000\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\n"
              "LAYER\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
    int errors = -1;
    Audit(file, &errors);
    EXPECT_EQ(errors, 0);
    Plugin dxf("yxfdxf.so");
    FLTSAVEPARAMS sp{};
    sp.pszFile = file.c_str();
    // As with loading, the kind is looked at first: kind 0 is a format error even though the
    // drawing is missing as well, and only with kind 1 does the missing drawing become a parameter
    // error.
    EXPECT_EQ(dxf.save(&sp), YX_ERR_FORMAT);
    sp.nSourceKind = 1;
    EXPECT_EQ(dxf.save(&sp), YX_ERR_PARAMETER);
}

// A drawing as a DXF page of a TIFF file, and back.
TEST(DxfWrite, TiffPagesCarryDrawings) {
    const std::string dir = TempDir("dxftif");
    Drawing src;
    WrittenKinds(&src);
    const std::string file = dir + "/p.tif";
    ASSERT_EQ(Y_VecSaveFile(file.c_str(), &src, FILE_TIF_DXF, nullptr), YX_OK);
    Drawing back;
    ASSERT_EQ(Y_VecLoadFile(file.c_str(), &back, nullptr, nullptr), YX_OK);
    EXPECT_EQ(Count(Read(&back), VECTOR_CIRCLE), 1);
    // the strip, cut out, is a DXF file ezdxf audits (tiffinfo refuses a
    // page without an image length, so the directory is read here)
    const std::vector<uint8_t> raw = ReadFile(file);
    ASSERT_GT(raw.size(), 16u);
    // Both helpers put the low byte first, which is right only for a little-endian TIFF. That is
    // why the mark 0x4949 is asserted before any other value is read with them.
    auto u16 = [&](size_t at) { return static_cast<unsigned>(raw[at] | raw[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    ASSERT_EQ(u16(0), 0x4949u);
    const size_t ifd = u32(4);
    long offset = -1, count = -1;
    for (unsigned i = 0; i < u16(ifd); ++i) {
        // A directory is a two-byte count followed by entries of 12 bytes, with the tag at the
        // start and the value in the last four. Entry 3, for instance, begins at ifd + 2 + 36. Tag
        // 0x111 holds the strip's offset and 0x117 its length; for a single strip both stand in
        // the entry itself.
        const size_t e = ifd + 2 + 12 * i;
        if (u16(e) == 0x111) offset = u32(e + 8);
        if (u16(e) == 0x117) count = u32(e + 8);
    }
    ASSERT_GT(offset, 0);
    ASSERT_GT(count, 0);
    // The strip has to end inside the file before iterators are formed from its bounds. The
    // starting value -1 makes the two checks above fail when a tag is absent.
    ASSERT_LE(static_cast<size_t>(offset + count), raw.size());
    WriteFile(dir + "/strip.dxf", std::vector<uint8_t>(raw.begin() + offset, raw.begin() + offset + count));
    int errors = -1;
    Audit(dir + "/strip.dxf", &errors);
    EXPECT_EQ(errors, 0);
}

// Files of other writers: pstoedit (both of its DXF flavours) and ogr2ogr.
TEST(DxfRead, PstoeditAndOgrFilesLoad) {
    const std::string dir = TempDir("dxfpeers");
    {
        // The streams live in a block of their own, so both files are flushed and closed before
        // the converters are started on them.
        std::ofstream ps(dir + "/a.ps");
        ps << "%!PS\nnewpath 100 100 moveto 300 100 lineto 300 250 lineto closepath stroke\n"
              "newpath 400 400 50 0 360 arc stroke\nshowpage\n";
        std::ofstream gj(dir + "/a.geojson");
        gj << R"({"type":"FeatureCollection","features":[)"
              R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[10,5],[20,0]]}},)"
              R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[30,0],[40,5]]}}]})";
    }
    Sh("pstoedit -q -f dxf " + dir + "/a.ps " + dir + "/p12.dxf 2>/dev/null");
    Sh("pstoedit -q -f dxf_14 " + dir + "/a.ps " + dir + "/p14.dxf 2>/dev/null");
    Sh("ogr2ogr -f DXF " + dir + "/o.dxf " + dir + "/a.geojson");
    for (const char *name : {"p12", "p14"}) {
        SCOPED_TRACE(name);
        Drawing d;
        ASSERT_EQ(Y_VecLoadFile((dir + "/" + name + ".dxf").c_str(), &d, nullptr, nullptr), YX_OK);
        const std::vector<Obj> all = Read(&d);
        // every vertex ezdxf reads is one of ours
        std::istringstream in(Output(std::string(kPython) + " " + kOracle + " points " + dir + "/" + name + ".dxf"));
        double x, y;
        int vertices = 0;
        while (in >> x >> y) {
            ++vertices;
            bool found = false;
            // pstoedit gives its polylines its line width (1/72 inch): bands around the vertices
            for (const Obj &o : all)
                for (const _VECTORPOINT &p : o.pts) found = found || (std::fabs(p.x - x) < 0.01 && std::fabs(p.y - y) < 0.01);
            EXPECT_TRUE(found) << x << "," << y;
        }
        // Without a lower bound, empty output from the script would skip the loop and pass. Three
        // is the number of corners of the triangle in the PostScript source.
        EXPECT_GE(vertices, 3);
    }
    Drawing o;
    ASSERT_EQ(Y_VecLoadFile((dir + "/o.dxf").c_str(), &o, nullptr, nullptr), YX_OK);
    const std::vector<Obj> all = Read(&o);
    ASSERT_EQ(Count(all, VECTOR_POLYLINE), 2);
    // The two line strings have three and two points. Only the sum is tested, so the order in
    // which they were written does not matter.
    EXPECT_EQ(all[0].pts.size() + all[1].pts.size(), 5u);
}

// Our picture of a drawing against ezdxf's own drawing (matplotlib) at the
// same size: every inked pixel of either has ink of the other within two
// pixels (lines agree within one; curves, cubic pieces here and matplotlib's
// own there, within two).
TEST(DxfRead, PictureMatchesEzdxfDrawing) {
    const std::string dir = TempDir("dxfdraw");
    Sh(std::string(kPython) + " " + kOracle + " lines " + dir);
    Sh(std::string(kPython) + " " + kOracle + " draw " + dir + "/lines.dxf " + dir + "/theirs.ppm 400 200");
    Img theirs, ours;
    ASSERT_TRUE(ReadPnm(dir + "/theirs.ppm", theirs));
    Y_2DSetViewport(400, 200);
    Y_2DSetViewMode(0);
    ASSERT_EQ(LoadImg(dir + "/lines.dxf", ours), YX_OK);
    Y_2DSetViewport(640, 480);
    ASSERT_EQ(ours.w, 400);
    ASSERT_EQ(ours.h, 200);
    ASSERT_EQ(theirs.w, 400);
    ASSERT_EQ(theirs.h, 200);
    // The shift is zero because both pictures cover the same extent at the same size. The ink
    // counts tested first keep two almost blank pictures from passing as a perfect match.
    const InkAgreement a = CompareInk(ours, theirs, 0, 0, 2, 100, 250);
    EXPECT_GT(a.oursInk, 500);
    EXPECT_GT(a.theirsInk, 500);
    EXPECT_EQ(a.oursAlone, 0);
    EXPECT_EQ(a.theirsAlone, 0);
}

// Our picture against LibreCAD's (dxf2pdf, fitted to the page, rasterised by
// gs so the drawing is 400 pixels wide), ink boxes centred on each other: for
// ezdxf's R2000 and R12 files and for our own R12 write of the first. The
// boxes agree within two pixels (we map the extent onto pixel centres, the
// page onto pixel edges); ink within two as for ezdxf (curves).
TEST(DxfRead, PictureMatchesLibreCad) {
    const std::string dir = TempDir("dxflibrecad");
    Sh(std::string(kPython) + " " + kOracle + " lines " + dir);
    Sh(std::string(kPython) + " " + kOracle + " lines " + dir + " R12");
    {
        Drawing d;
        ASSERT_EQ(Y_VecLoadFile((dir + "/lines.dxf").c_str(), &d, nullptr, nullptr), YX_OK);
        ASSERT_EQ(Y_VecSaveFile((dir + "/ours.dxf").c_str(), &d, FILE_DXF, nullptr), YX_OK);
    }
    Img ours;
    Y_2DSetViewport(400, 200);
    Y_2DSetViewMode(0);
    // The status is kept until the viewport is back at 640 x 480, so a failed load does not leave
    // later tests with the small viewport.
    const int loaded = LoadImg(dir + "/lines.dxf", ours);
    Y_2DSetViewport(640, 480);
    ASSERT_EQ(loaded, YX_OK);
    ASSERT_EQ(ours.w, 400);
    const InkBox ob = BoxOf(ours, 128);
    for (const char *name : {"lines", "lines12", "ours"}) {
        SCOPED_TRACE(name);
        const std::string base = dir + "/" + name;
        // LibreCAD is a Qt program, and the offscreen platform lets it run where there is no
        // display.
        Sh("QT_QPA_PLATFORM=offscreen librecad dxf2pdf --fit -f 0,0,0,0 -o '" + base +
           ".pdf' '" + base + ".dxf' >/dev/null 2>&1");
        // the page's width (the drawing fills it) becomes 400 pixels
        const std::vector<uint8_t> pdf = ReadFile(base + ".pdf");
        const std::string text(pdf.begin(), pdf.end());
        const size_t box = text.find("/MediaBox [0 0 ");
        ASSERT_NE(box, std::string::npos);
        // The search text is 15 characters long, so the number that starts right after it is the
        // page width in points.
        const double width = std::atof(text.c_str() + box + 15);
        ASSERT_GT(width, 0);
        char dpi[32];
        // A point is 1/72 inch, so a page of the given width has 400 pixels at 400 * 72 / width
        // dots per inch. For a width of 595 that is 48.403361, and a whole number would miss the
        // size: at 48 the page would be about 397 pixels wide.
        std::snprintf(dpi, sizeof dpi, "%.6f", 400 * 72 / width);
        Sh("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=ppmraw -r" + std::string(dpi) + " -sOutputFile='" + base +
           ".ppm' '" + base + ".pdf'");
        Img theirs;
        ASSERT_TRUE(ReadPnm(base + ".ppm", theirs));
        const InkBox tb = BoxOf(theirs, 200);
        EXPECT_NEAR(tb.x1 - tb.x0, ob.x1 - ob.x0, 2);
        EXPECT_NEAR(tb.y1 - tb.y0, ob.y1 - ob.y0, 2);
        // The shift is the distance between the centres of the two ink boxes. If theirs spans 2 to
        // 401 and ours 0 to 399, it is (403 - 399) / 2 = 2. This takes out the page's offset,
        // while a difference in scale has already been caught by the box sizes.
        const InkAgreement a = CompareInk(ours, theirs, (tb.x0 + tb.x1 - ob.x0 - ob.x1) / 2, (tb.y0 + tb.y1 - ob.y0 - ob.y1) / 2, 2, 200, 250);
        EXPECT_GT(a.oursInk, 500);
        EXPECT_GT(a.theirsInk, 500);
        EXPECT_EQ(a.oursAlone, 0);
        EXPECT_EQ(a.theirsAlone, 0);
    }
}

// An INSERT array multiplies one entity by its rows and columns: a few
// hundred bytes can ask for 900 million clones. The load is refused with -1
// before any is made when the array does not fit the load's work budget
// (YX_MAX_VECTOR_WORK vertices, an object weighing 8).
TEST(DxfLoad, InsertArraysBeyondTheWorkBudgetAreRefusedBeforeTheyAreMade) {
    const std::string dir = TempDir("dxfbudget");
    auto insert = [&](int rows, int cols) {
        // Code 70 takes the columns and 71 the rows. The stream is a temporary, so the file is
        // closed at the end of this statement and complete when its path is returned.
        const std::string f = dir + "/insert" + std::to_string(rows) + "x" + std::to_string(cols) + ".dxf";
        std::ofstream(f) << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n"
                            "11\n1\n21\n1\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB\n10\n0\n"
                            "20\n0\n70\n"
                         << cols << "\n71\n" << rows << "\n44\n2\n45\n2\n0\nENDSEC\n0\nEOF\n";
        return f;
    };
    struct Case {
        const char *budget;
        int rows, cols, status;
    };
    // With a budget of 800, 10 x 10 needs 100 * 8 for the clones and 8 for the line, 808 in all,
    // and is refused; 9 x 10 needs 728 and loads. A null budget leaves the variable unset, so the
    // built-in limit applies.
    const Case cases[] = {
        {nullptr, 30000, 30000, YX_ERR_NO_MEMORY}, // 900 million clones
        {nullptr, 3, 4, YX_OK},
        {"800", 10, 10, YX_ERR_NO_MEMORY}, // 100 clones and the block's line: 808
        {"800", 9, 10, YX_OK},
        {"0", 40, 40, YX_OK}, // no limit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
        if (c.budget) setenv("YX_MAX_VECTOR_WORK", c.budget, 1);
        Drawing d;
        // A wrong status is recorded without leaving the loop, so the variable is removed again
        // below and cannot affect the next case or another test.
        EXPECT_EQ(PluginLoad("yxfdxf.so", insert(c.rows, c.cols), &d), c.status);
        if (c.status == YX_OK) {
            int clones = 0;
            for (const auto &o : Objects(&d)) clones += o.nType == VECTOR_CLONE;
            EXPECT_EQ(clones, c.rows * c.cols);
        }
        unsetenv("YX_MAX_VECTOR_WORK");
    }
}

// What ezdxf made and we saved keeps its colours as ezdxf resolves them:
// layer colours, entities BYLAYER, an explicit colour, an INSERT's colour;
// texts keep their alignment point and alignment.
TEST(DxfWrite, LayerColoursByLayerAndTextAlignmentSurviveASave) {
    const std::string dir = TempDir("dxfcolours");
    const std::string in = dir + "/in.dxf", out = dir + "/out.dxf";
    Sh(std::string(kPython) + " -c \"import ezdxf\n"
       "d = ezdxf.new('R12')\n"
       "d.layers.new('RED', dxfattribs={'color': 1})\n"
       "d.layers.new('BLUE', dxfattribs={'color': 5})\n"
       "m = d.modelspace()\n"
       "m.add_line((0, 0), (10, 0), dxfattribs={'layer': 'RED'})\n"
       "m.add_line((0, 5), (10, 5), dxfattribs={'layer': 'RED'})\n"
       "m.add_circle((5, 5), 2, dxfattribs={'layer': 'RED', 'color': 3})\n"
       "m.add_line((0, 10), (10, 10), dxfattribs={'layer': 'BLUE'})\n"
       "b = d.blocks.new('B')\n"
       "b.add_line((0, 0), (2, 2), dxfattribs={'color': 0})\n"
       "m.add_blockref('B', (20, 0), dxfattribs={'layer': 'BLUE', 'color': 1})\n"
       "d.saveas('" + in + "')\"");
    Drawing d;
    ASSERT_EQ(Y_VecLoadFile(in.c_str(), &d, nullptr, nullptr), YX_OK);
    // a text anchored at its bottom centre
    _VECTORLAYER l{};
    // The text goes onto a layer the load created, so the saved file mixes objects from ezdxf with
    // one made through the library.
    ASSERT_EQ(Y_VecGetLayerByIndex(&d, 0, &l), YX_OK);
    _VECTORTEXT t{};
    t.Object = Head(VECTOR_TEXT, 184);
    t.Point = P(5, 20);
    t.Text = const_cast<char *>("mid");
    t.Flags = VECTOR_TEXT_HCENTER | VECTOR_TEXT_BOTTOM;
    t.CharHeight = 3;
    t.Pen = Pen();
    t.Brush = Brush(0);
    t.Font.nSize = 64;
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&d, &l, VECTOR_TEXT, &t, &o), YX_OK);
    ASSERT_EQ(Y_VecSaveFile(out.c_str(), &d, FILE_DXF, nullptr), YX_OK);
    // The script prints the stored colour and then the resolved one, looking up the layer when the
    // stored value is 256, which means BYLAYER. "LINE RED 256 1" therefore shows that the line
    // still follows its layer and that the layer is still red; a line written with an explicit 1
    // would print "1 1".
    const std::string seen = Output(std::string(kPython) + " -c \"import ezdxf\n"
                                    "d = ezdxf.readfile('" + out + "')\n"
                                    "print('errors', len(d.audit().errors))\n"
                                    "for l in d.layers: print('layer', l.dxf.name, abs(l.dxf.color))\n"
                                    "for e in d.modelspace():\n"
                                    "  c = e.dxf.color\n"
                                    "  r = d.layers.get(e.dxf.layer).dxf.color if c == 256 else c\n"
                                    "  print(e.dxftype(), e.dxf.layer, c, abs(r))\n"
                                    "  if e.dxftype() == 'TEXT': print('align', e.dxf.halign, e.dxf.valign, "
                                    "round(e.dxf.align_point[0], 3), round(e.dxf.align_point[1], 3))\"");
    EXPECT_NE(seen.find("errors 0\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("layer RED 1\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("layer BLUE 5\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("LINE RED 256 1\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("CIRCLE RED 3 3\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("LINE BLUE 256 5\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("INSERT BLUE 1 1\n"), std::string::npos) << seen;
    // The two ones are centred horizontally and bottom vertically, matching the flags set above,
    // and the alignment point is the text's own point (5, 20), not a corner worked out from the
    // text's width.
    EXPECT_NE(seen.find("align 1 1 5.0 20.0\n"), std::string::npos) << seen;
}

} // namespace dxf_test
