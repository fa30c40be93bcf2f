// The design-file plug-in: files written by ogr2ogr and hand-made elements
// (appended to ogr2ogr's own header elements) read by us and by ogrinfo,
// the colour, pen and text rules, and the damaged files.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vflt_test_util.h"
#include "vobj_read.h"

#include <yx/yxplugin.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using namespace flttest;
using namespace vobj;

namespace {

// ---- elements -----------------------------------------------------------------
void Put16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// high word first, each word little-endian
void Put32(std::vector<uint8_t> &b, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    Put16(b, u >> 16);
    Put16(b, u & 0xFFFF);
}
// a VAX D-float (the F-float part and four zero bytes)
void PutVax(std::vector<uint8_t> &b, double v) {
    uint32_t a = 0;
    if (v != 0) {
        int exp = 0;
        const double f = std::frexp(std::fabs(v), &exp); // [0.5, 1)
        const uint32_t m = static_cast<uint32_t>(std::lround((f * 2 - 1) * 8388608.0)) & 0x7FFFFF;
        const uint32_t e = static_cast<uint32_t>(exp + 128);
        a = (v < 0 ? 0x8000u : 0u) | (e << 7) | (m >> 16) | ((m & 0xFFFF) << 16);
    }
    Put16(b, a & 0xFFFF);
    Put16(b, a >> 16);
    Put16(b, 0);
    Put16(b, 0);
}

struct Sym {
    int color = 3, weight = 0, style = 0;
    uint16_t props = 0;
    int level = 1;
    bool deleted = false;
    int attIndex = -1; // attribute linkage index; -1: none
};

// One element: the 36-byte header and the body from byte 36 (padded to words).
std::vector<uint8_t> Element(int type, const std::vector<uint8_t> &body, const Sym &s = {}) {
    std::vector<uint8_t> b;
    Put16(b, static_cast<uint32_t>(s.level) | (static_cast<uint32_t>(type) << 8) | (s.deleted ? 0x8000u : 0u));
    const size_t size = (36 + body.size() + 1) & ~size_t{1};
    Put16(b, static_cast<uint32_t>((size - 4) / 2));
    for (int i = 0; i < 6; ++i) Put32(b, i < 3 ? -2000000000 : 2000000000); // range
    Put16(b, 0);                                                             // graphic group
    Put16(b, s.attIndex >= 0 ? static_cast<uint32_t>(s.attIndex) : 0);
    Put16(b, s.props | (s.attIndex >= 0 ? 0x0800 : 0));
    Put16(b, static_cast<uint32_t>(s.style | (s.weight << 3) | (s.color << 8)));
    b.insert(b.end(), body.begin(), body.end());
    b.resize(size, 0);
    return b;
}

std::vector<uint8_t> Points(const std::vector<std::vector<int32_t>> &pts) {
    std::vector<uint8_t> b;
    for (const auto &p : pts)
        for (int32_t v : p) Put32(b, v);
    return b;
}
std::vector<uint8_t> LineEl(const std::vector<std::vector<int32_t>> &pts, const Sym &s = {}) {
    return Element(3, Points(pts), s);
}
std::vector<uint8_t> PolyEl(int type, const std::vector<std::vector<int32_t>> &pts, const Sym &s = {}) {
    std::vector<uint8_t> b;
    Put16(b, static_cast<uint32_t>(pts.size()));
    const std::vector<uint8_t> p = Points(pts);
    b.insert(b.end(), p.begin(), p.end());
    return Element(type, b, s);
}
std::vector<uint8_t> EllipseEl(double a, double b2, double cx, double cy, const Sym &s = {}) {
    std::vector<uint8_t> b;
    PutVax(b, a);
    PutVax(b, b2);
    Put32(b, 0); // rotation
    PutVax(b, cx);
    PutVax(b, cy);
    return Element(15, b, s);
}
std::vector<uint8_t> ArcEl(int32_t start, int32_t sweep, double a, double b2, double cx, double cy, const Sym &s = {}) {
    std::vector<uint8_t> b;
    Put32(b, start);
    Put32(b, sweep);
    PutVax(b, a);
    PutVax(b, b2);
    Put32(b, 0);
    PutVax(b, cx);
    PutVax(b, cy);
    return Element(16, b, s);
}
std::vector<uint8_t> TextEl(const std::string &t, int just, int32_t lenMul, int32_t htMul, int32_t rot, int32_t x,
                            int32_t y, const Sym &s = {}) {
    std::vector<uint8_t> b{0, static_cast<uint8_t>(just)};
    Put32(b, lenMul);
    Put32(b, htMul);
    Put32(b, rot);
    Put32(b, x);
    Put32(b, y);
    b.push_back(static_cast<uint8_t>(t.size()));
    b.push_back(0);
    b.insert(b.end(), t.begin(), t.end());
    return Element(17, b, s);
}
std::vector<uint8_t> Text3El(const std::string &t, int32_t htMul, int32_t x, int32_t y, int32_t z) {
    std::vector<uint8_t> b{0, 0};
    Put32(b, htMul);
    Put32(b, htMul);
    for (int i = 0; i < 4; ++i) Put32(b, 0); // quaternion
    Put32(b, x);
    Put32(b, y);
    Put32(b, z);
    b.push_back(static_cast<uint8_t>(t.size()));
    b.push_back(0);
    b.insert(b.end(), t.begin(), t.end());
    return Element(17, b);
}
std::vector<uint8_t> ColorTableEl(const uint8_t rgb0[3], const uint8_t rgb1[3], const uint8_t rgb5[3]) {
    std::vector<uint8_t> b{0, 0};
    for (int k = 0; k < 256; ++k) { // the background (entry 255) first, then 0 to 254
        const int i = (k + 255) & 0xFF;
        const uint8_t *c = i == 0 ? rgb0 : i == 1 ? rgb1 : i == 5 ? rgb5 : nullptr;
        const uint8_t grey = static_cast<uint8_t>(i);
        b.push_back(c ? c[0] : grey);
        b.push_back(c ? c[1] : grey);
        b.push_back(c ? c[2] : grey);
    }
    return Element(5, b);
}

std::vector<uint8_t> Design(const std::vector<std::vector<uint8_t>> &els, bool end = true) {
    std::vector<uint8_t> f{0x08, 0x09, 0x00, 0x00}; // a header element of four bytes
    f.resize(36 + 4, 0);
    f[2] = 18; // 36 bytes after the first four
    for (const auto &e : els) f.insert(f.end(), e.begin(), e.end());
    if (end) f.insert(f.end(), {0xFF, 0xFF});
    return f;
}

int LoadBytes(vt::Drawing &d, const std::vector<uint8_t> &b, const std::string &dir, int kind = 1) {
    WriteFile(dir + "/t.dgn", b);
    return PluginLoad("yxfdgn.so", dir + "/t.dgn", &d, kind);
}

// ogrinfo's features: fields, the pen colour of the style and every number
// of the geometry.
struct Feature {
    std::map<std::string, std::string> f;
    std::string geom;
    std::vector<double> nums;
    int color = -1;
};
std::vector<Feature> OgrFeatures(const std::string &file) {
    std::istringstream in(Output("ogrinfo -ro -al '" + file + "' 2>/dev/null"));
    std::vector<Feature> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            out.emplace_back();
            continue;
        }
        if (out.empty()) continue;
        Feature &ft = out.back();
        const size_t eq = line.find(") = ");
        if (line.rfind("  ", 0) == 0 && eq != std::string::npos) {
            const std::string name = line.substr(2, line.find(' ', 2) - 2);
            ft.f[name] = line.substr(eq + 4);
        } else if (line.rfind("  Style = ", 0) == 0) {
            const size_t c = line.find("c:#");
            if (c != std::string::npos) ft.color = static_cast<int>(std::stoul(line.substr(c + 3, 6), nullptr, 16));
        } else if (line.rfind("  ", 0) == 0 && line.find('(') != std::string::npos) {
            ft.geom = line.substr(2, line.find(' ', 2) - 2);
            std::string nums = line.substr(line.find('('));
            for (char &ch : nums)
                if (ch == '(' || ch == ')' || ch == ',') ch = ' ';
            std::istringstream ns(nums);
            double v;
            while (ns >> v) ft.nums.push_back(v);
        }
    }
    std::vector<Feature> drawn; // header elements are features without geometry
    for (Feature &ft : out)
        if (!ft.geom.empty()) drawn.push_back(ft);
    return drawn;
}

// ogr2ogr's header elements (integer units, origin 0) without the end word.
std::vector<uint8_t> OgrSeed(const std::string &dir, bool threeD) {
    const std::string gj = dir + "/empty.geojson", out = dir + (threeD ? "/seed3.dgn" : "/seed2.dgn");
    {
        std::ofstream(gj) << R"({"type":"FeatureCollection","features":[]})";
    }
    Sh("ogr2ogr -f DGN -dsco ORIGIN=0,0,0 -dsco SUB_UNITS_PER_MASTER_UNIT=1 -dsco UOR_PER_SUB_UNIT=1" +
       std::string(threeD ? " -dsco 3D=YES" : "") + " '" + out + "' '" + gj + "'");
    std::vector<uint8_t> b = ReadFile(out);
    size_t at = 0;
    while (at + 4 <= b.size() && !(b[at] == 0xFF && b[at + 1] == 0xFF)) at += (b[at + 2] | b[at + 3] << 8) * 2u + 4;
    b.resize(std::min(at, b.size()));
    return b;
}

COLORREF Rgb(unsigned v) { return RGB(v >> 16, (v >> 8) & 0xFF, v & 0xFF); }

} // namespace

// Line strings, polygons and points through ogr2ogr (2D and 3D files; a
// point becomes a zero-length line), read by us and by ogrinfo: the same
// coordinates in the same order, every object on the one layer "0".
TEST(DgnRead, OgrFilesAgreeWithOgrinfo) {
    const std::string dir = TempDir("dgnogr");
    std::ofstream(dir + "/a.geojson")
        << R"({"type":"FeatureCollection","features":[)"
           R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0],[100,50],[200,0],[250,75]]}},)"
           R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[[10,10],[50,10],[50,40],[10,10]]]}},)"
           R"({"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[[-30,-40],[-10,-5]]}},)"
           R"({"type":"Feature","properties":{},"geometry":{"type":"Point","coordinates":[5,7]}}]})";
    for (const char *dim : {"", " -dsco 3D=YES"}) {
        SCOPED_TRACE(dim);
        const std::string file = dir + (*dim ? "/a3.dgn" : "/a2.dgn");
        Sh("ogr2ogr -f DGN -dsco ORIGIN=0,0,0 -dsco SUB_UNITS_PER_MASTER_UNIT=1 -dsco UOR_PER_SUB_UNIT=1" +
           std::string(dim) + " '" + file + "' '" + dir + "/a.geojson'");
        vt::Drawing d;
        if (*dim) {
            // 3D files begin C8 09: the engine takes them for no format, the
            // plug-in's load reads them
            ASSERT_EQ(LoadBytes(d, ReadFile(file), dir), YX_OK);
        } else {
            ASSERT_EQ(Y_VecLoadFile(file.c_str(), &d, nullptr, nullptr), YX_OK);
        }
        const std::vector<Obj> ours = ReadAll(&d);
        const std::vector<Feature> theirs = OgrFeatures(file);
        ASSERT_EQ(ours.size(), theirs.size());
        ASSERT_EQ(ours.size(), 4u);
        const size_t step = *dim ? 3 : 2;
        for (size_t i = 0; i < ours.size(); ++i) {
            SCOPED_TRACE(i);
            const Obj &o = ours[i];
            EXPECT_EQ(o.type, theirs[i].geom == "POLYGON" ? VECTOR_POLYGON
                              : theirs[i].f.at("Type") == "3" ? VECTOR_LINE
                                                           : VECTOR_POLYLINE);
            ASSERT_EQ(o.pts.size() * step, theirs[i].nums.size());
            for (size_t k = 0; k < o.pts.size(); ++k) {
                EXPECT_EQ(o.pts[k].x, theirs[i].nums[k * step]);
                EXPECT_EQ(o.pts[k].y, theirs[i].nums[k * step + 1]);
            }
        }
        _VECTORLAYERDESC ld{};
        const _VECTORLAYER l{8, 0};
        ASSERT_EQ(Y_VecGetLayerCount(&d), 1);
        ASSERT_EQ(Y_VecGetLayer(&d, &l, &ld), YX_OK);
        EXPECT_STREQ(ld.szName, "0");
        Y_VecFreeLayer(&ld);
    }
}

// Every element kind built from the layout, behind ogr2ogr's own header
// elements, read by ogrinfo too: coordinates (ellipses and arcs as ogrinfo's
// strokes lying on our curves), texts, colour indices through the file's
// colour table, weights and styles.
TEST(DgnRead, HandMadeElementsAgreeWithOgrinfo) {
    const std::string dir = TempDir("dgnhand");
    const uint8_t white[3] = {255, 255, 255}, navy[3] = {0, 0, 128}, pink[3] = {255, 128, 192};
    std::vector<uint8_t> f = OgrSeed(dir, false);
    auto add = [&](const std::vector<uint8_t> &e) { f.insert(f.end(), e.begin(), e.end()); };
    add(ColorTableEl(white, navy, pink));
    add(LineEl({{0, 0}, {400, 300}}, Sym{5, 10, 3, 0, 1}));
    add(PolyEl(4, {{10, 10}, {60, 80}, {120, 15}}, Sym{7, 6, 6, 0, 2}));
    add(PolyEl(6, {{200, 200}, {260, 200}, {260, 250}, {200, 200}}, Sym{9, 8, 1}));
    add(EllipseEl(50, 20, 300, 100, Sym{12, 7, 4}));
    add(ArcEl(45 * 360000, 90 * 360000, 40, 40, 100, 300, Sym{20, 0, 2}));
    add(TextEl("HELLO", 7, 1000, 1500, 0, 30, 40, Sym{33, 0, 0}));
    add(LineEl({{1, 1}, {2, 2}}, Sym{3, 0, 0, 0, 1, true})); // deleted
    f.insert(f.end(), {0xFF, 0xFF});
    const std::string file = dir + "/h.dgn";
    WriteFile(file, f);
    if (const char *seed = std::getenv("YX_WRITE_DGN_SEED")) WriteFile(seed, f); // refreshes the fuzz seed
    vt::Drawing d;
    ASSERT_EQ(Y_VecLoadFile(file.c_str(), &d, nullptr, nullptr), YX_OK);
    const std::vector<Obj> ours = ReadAll(&d);
    std::vector<Feature> theirs = OgrFeatures(file);
    ASSERT_EQ(ours.size(), 6u);
    ASSERT_EQ(theirs.size(), 6u);
    static const int styles[8] = {VECTOR_PS_SOLID,   VECTOR_PS_DOT,  VECTOR_PS_DASH,       VECTOR_PS_DASH,
                                  VECTOR_PS_DASHDOT, VECTOR_PS_DASH, VECTOR_PS_DASHDOTDOT, VECTOR_PS_DASHDOT};
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(i);
        const Obj &o = ours[i];
        Feature &t = theirs[i];
        const int weight = std::stoi(t.f["Weight"]);
        EXPECT_EQ(o.pen.LogPen.lopnWidth.x, weight >= 7 ? weight - 6 : 0);
        EXPECT_EQ(static_cast<int>(o.pen.LogPen.lopnStyle), styles[std::stoi(t.f["Style"]) & 7]);
        ASSERT_GE(t.color, 0);
        EXPECT_EQ(o.pen.LogPen.lopnColor, Rgb(static_cast<unsigned>(t.color)));
        switch (o.type) {
        case VECTOR_LINE:
        case VECTOR_POLYLINE:
        case VECTOR_POLYGON:
            ASSERT_EQ(o.pts.size() * 2, t.nums.size());
            for (size_t k = 0; k < o.pts.size(); ++k) {
                EXPECT_EQ(o.pts[k].x, t.nums[2 * k]);
                EXPECT_EQ(o.pts[k].y, t.nums[2 * k + 1]);
            }
            break;
        case VECTOR_ELLIPSE:
        case VECTOR_ARC: {
            const double rx = o.r1, ry = o.type == VECTOR_ARC ? o.r1 : o.r2;
            ASSERT_GE(t.nums.size(), 8u);
            for (size_t k = 0; k + 1 < t.nums.size(); k += 2) {
                const double dx = (t.nums[k] - o.pts[0].x) / rx, dy = (t.nums[k + 1] - o.pts[0].y) / ry;
                EXPECT_NEAR(dx * dx + dy * dy, 1.0, 1e-3);
            }
            break;
        }
        case VECTOR_TEXT:
            EXPECT_EQ(o.text, t.f["Text"]);
            ASSERT_EQ(t.nums.size(), 2u);
            EXPECT_EQ(o.pts[0].x, t.nums[0]);
            EXPECT_EQ(o.pts[0].y, t.nums[1]);
            break;
        default: ADD_FAILURE() << o.type;
        }
    }
    // our own readings of the same elements
    EXPECT_EQ(ours[0].pen.LogPen.lopnColor, RGB(255, 128, 192));
    EXPECT_EQ(ours[0].pen.LogPen.lopnStyle, static_cast<UINT>(VECTOR_PS_DASH));
    EXPECT_EQ(ours[0].pen.LogPen.lopnWidth.x, 4);
    EXPECT_EQ(ours[1].pen.LogPen.lopnWidth.x, 0);
    EXPECT_EQ(ours[1].pen.LogPen.lopnStyle, static_cast<UINT>(VECTOR_PS_DASHDOTDOT));
    EXPECT_EQ(ours[2].brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_SOLID));
    EXPECT_EQ(ours[2].brush.LogBrush.lbColor, ours[2].pen.LogPen.lopnColor);
    EXPECT_EQ(ours[2].fill, 1);
    EXPECT_EQ(ours[3].r1, 50);
    EXPECT_EQ(ours[3].r2, 20);
    EXPECT_EQ(ours[4].a1, 45);
    EXPECT_EQ(ours[4].a2, 90);
    EXPECT_EQ(ours[5].charH, 30);
    EXPECT_EQ(ours[5].charW, 20);
    EXPECT_EQ(ours[5].flags, 10);
    EXPECT_EQ(ours[5].face, "Arial");
    EXPECT_EQ(ours[5].charset, 1);
}

// The element rules on small designs, one table.
TEST(DgnRead, ElementRules) {
    const std::string dir = TempDir("dgnrules");
    const uint8_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0};
    struct Case {
        const char *name;
        std::vector<std::vector<uint8_t>> els;
        size_t objects;
        std::function<void(const std::vector<Obj> &)> check;
    };
    const Case cases[] = {
        {"colour 0 draws with entry 1 (blue)", {LineEl({{0, 0}, {5, 5}}, Sym{0})}, 1,
         [](const std::vector<Obj> &v) { EXPECT_EQ(v[0].pen.LogPen.lopnColor, RGB(0, 0, 255)); }},
        {"default table: 4 yellow, 9 grey, 6 black", {LineEl({{0, 0}, {5, 5}}, Sym{4}), LineEl({{0, 0}, {5, 5}}, Sym{9}), LineEl({{0, 0}, {5, 5}}, Sym{6})}, 3,
         [](const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].pen.LogPen.lopnColor, RGB(255, 255, 0));
             EXPECT_EQ(v[1].pen.LogPen.lopnColor, RGB(63, 63, 63));
             EXPECT_EQ(v[2].pen.LogPen.lopnColor, RGB(0, 0, 0));
         }},
        {"table with entries 0 and 1 white: entry 1 black", {ColorTableEl(white, white, red), LineEl({{0, 0}, {5, 5}}, Sym{1}), LineEl({{0, 0}, {5, 5}}, Sym{5})}, 2,
         [](const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].pen.LogPen.lopnColor, RGB(0, 0, 0));
             EXPECT_EQ(v[1].pen.LogPen.lopnColor, RGB(255, 0, 0));
         }},
        {"a table off level 1 is not taken", {[&] { auto e = ColorTableEl(white, white, red); e[0] = 2; return e; }(), LineEl({{0, 0}, {5, 5}}, Sym{5})}, 1,
         [](const std::vector<Obj> &v) { EXPECT_EQ(v[0].pen.LogPen.lopnColor, RGB(255, 0, 255)); }},
        {"hole shape hollow", {PolyEl(6, {{0, 0}, {9, 0}, {9, 9}}, Sym{3, 0, 0, 0x8000})}, 1,
         [](const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_HOLLOW));
             EXPECT_EQ(v[0].brush.LogBrush.lbColor, 0u);
         }},
        {"one vertex, hole line, deleted line, unknown type: nothing",
         {PolyEl(4, {{1, 1}}), LineEl({{0, 0}, {5, 5}}, Sym{3, 0, 0, 0x8000}), LineEl({{0, 0}, {5, 5}}, Sym{3, 0, 0, 0, 1, true}), Element(2, {1, 2, 3, 4})}, 0, nullptr},
        {"3D line, 3D line string, curve and B-spline poles",
         {Element(3, Points({{1, 2, 3}, {4, 5, 6}})), PolyEl(11, {{0, 0, 1}, {5, 5, 2}, {9, 0, 3}}), PolyEl(21, {{0, 0}, {7, 7}})}, 3,
         [](const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].type, VECTOR_LINE);
             EXPECT_EQ(v[0].pts[1].z, 6);
             EXPECT_EQ(v[1].type, VECTOR_POLYLINE);
             EXPECT_EQ(v[1].pts[2].z, 3);
             EXPECT_EQ(v[2].type, VECTOR_POLYLINE);
         }},
        {"arc of 45.5 degrees starts at 45; radius the smaller axis", {ArcEl(16380000, -9000000, 30, 20, 5, 6)}, 1,
         [](const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].a1, 45);
             EXPECT_EQ(v[0].a2, -25);
             EXPECT_EQ(v[0].r1, 20);
             EXPECT_EQ(v[0].pts[0].x, 5);
         }},
        {"2D text height 1000 -> 20; 3D text -> 6000", {TextEl("ab", 2, 500, 1000, 0, 1, 2), Text3El("xyz", 1000, 7, 8, 9)}, 2,
         [](const std::vector<Obj> &v) {
             EXPECT_EQ(v[0].charH, 20);
             EXPECT_EQ(v[0].charW, 10);
             EXPECT_EQ(v[0].flags, 4);
             EXPECT_EQ(v[1].charH, 6000);
             EXPECT_EQ(v[1].text, "xyz");
             EXPECT_EQ(v[1].pts[0].z, 9);
         }},
        {"a data length fitting neither form is passed over", {Element(3, Points({{1, 2, 3, 4, 5}}))}, 0, nullptr},
        // the linkage index is bounded by the element: a text whose index
        // claims 200 characters beyond a 64-byte element reads nothing
        {"linkage index past the element", {[] { auto e = TextEl("abcd", 0, 50, 50, 0, 0, 0, Sym{3, 0, 0, 0, 1, false, 114}); e[58] = 200; return e; }()}, 0, nullptr},
        {"linkage index within the element gives the data length",
         {[] { auto e = LineEl({{0, 0}, {3, 4}}, Sym{3, 0, 0, 0, 1, false, 10}); e.resize(e.size() + 8, 0xAB); e[2] += 4; return e; }()}, 1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vt::Drawing d;
        ASSERT_EQ(LoadBytes(d, Design(c.els), dir), YX_OK);
        const std::vector<Obj> v = ReadAll(&d);
        ASSERT_EQ(v.size(), c.objects);
        if (c.check) c.check(v);
    }
}

// A rotated text is turned about its point; a refused turn is the load's
// status (a bitwise OR of the text's three steps would report success).
TEST(DgnRead, RotatedTextsAndARefusedTurn) {
    const std::string dir = TempDir("dgntext");
    {
        vt::Drawing d;
        ASSERT_EQ(LoadBytes(d, Design({TextEl("R", 0, 500, 500, 90 * 360000, 100, 100)}), dir), YX_OK);
        ASSERT_EQ(ReadAll(&d).size(), 1u);
    }
    vt::Drawing d;
    auto refuse = [](_VECTORHANDLE *, uint32_t, _VECTOREVENT *e, void *) -> int {
        return e->nEvent == VECTOREVENT_ROTATION && e->nStatus == VECTOREVENT_STATUS_BEFORE ? 0 : 1;
    };
    Y_VecSetEventCallback(&d, refuse, nullptr, nullptr, nullptr);
    EXPECT_EQ(LoadBytes(d, Design({TextEl("R", 0, 500, 500, 90 * 360000, 100, 100)}), dir), 0);
    Y_VecSetEventCallback(&d, nullptr, nullptr, nullptr, nullptr);
}

// The request checks and the damaged files.
TEST(DgnRead, RequestsAndBadFiles) {
    const std::string dir = TempDir("dgnbad");
    Plugin pl("yxfdgn.so");
    ASSERT_TRUE(pl.info && pl.load && pl.save);
    auto info = [&](const std::vector<uint8_t> &b, struct_file_information &fi) {
        WriteFile(dir + "/i.dgn", b);
        return PluginInfo("yxfdgn.so", dir + "/i.dgn", fi);
    };
    struct_file_information fi{};
    const std::vector<uint8_t> good = Design({LineEl({{0, 0}, {100, 50}})});
    ASSERT_EQ(info(good, fi), YX_OK);
    EXPECT_EQ(fi.Format, FILE_INTERGRAPH_VECTOR);
    EXPECT_EQ(fi.BitsPerPixel, 24);
    EXPECT_EQ(fi.Width, 400); // the default box fitted to a 2:1 drawing
    EXPECT_EQ(fi.Height, 200);
    std::vector<uint8_t> swapped = good;
    std::swap(swapped[0], swapped[1]);
    EXPECT_EQ(info(swapped, fi), YX_ERR_FORMAT);
    EXPECT_EQ(info({0x08}, fi), YX_ERR_READ);
    vt::Drawing d;
    EXPECT_EQ(LoadBytes(d, swapped, dir), YX_OK) << "the load does not test the first word";
    EXPECT_EQ(ReadAll(&d).size(), 1u);
    EXPECT_EQ(LoadBytes(d, Design({LineEl({{0, 0}, {9, 9}})}, false), dir), YX_ERR_READ);
    std::vector<uint8_t> cut = good;
    cut.resize(cut.size() - 10);
    EXPECT_EQ(LoadBytes(d, cut, dir), YX_ERR_READ);
    EXPECT_EQ(LoadBytes(d, good, dir, 2), YX_ERR_FORMAT);
    FLTLOADPARAMS lp{};
    lp.pszFile = "/nonexistent/x.dgn";
    lp.nSourceKind = 1;
    lp.pVector = &d;
    EXPECT_EQ(pl.load(&lp), -14);
    lp.pVector = nullptr;
    EXPECT_EQ(pl.load(&lp), YX_ERR_PARAMETER);
    FLTSAVEPARAMS sp{};
    sp.pszFile = (dir + "/o.dgn").c_str();
    EXPECT_EQ(pl.save(&sp), YX_ERR_FORMAT);
    sp.nSourceKind = 1;
    EXPECT_EQ(pl.save(&sp), YX_ERR_PARAMETER);
    sp.pVector = &d;
    EXPECT_EQ(pl.save(&sp), YX_ERR_FORMAT);
    // a raster load delivers the picture top line first, 24 bits
    WriteFile(dir + "/r.dgn", Design({PolyEl(6, {{0, 0}, {100, 0}, {100, 50}, {0, 50}}, Sym{3})}));
    Img img;
    Y_2DSetViewport(40, 40);
    const int s = LoadImg(dir + "/r.dgn", img);
    Y_2DSetViewport(640, 480);
    ASSERT_EQ(s, YX_OK);
    EXPECT_EQ(img.w, 40);
    EXPECT_EQ(img.h, 20);
    EXPECT_EQ(img.v[(10 * 40 + 20) * 3], 255u); // filled red in the middle
    EXPECT_EQ(img.v[(10 * 40 + 20) * 3 + 1], 0u);
}

namespace {

bool InkAt(const Img &m, int x, int y, uint32_t limit) {
    if (x < 0 || y < 0 || x >= m.w || y >= m.h) return false;
    const size_t at = (static_cast<size_t>(y) * m.w + x) * 3;
    return std::min({m.v[at], m.v[at + 1], m.v[at + 2]}) < limit;
}

// Inked pixels of `a` (below `limit`) with no ink of `b` (below `near`)
// within `reach`, out of all inked pixels of `a`. The outermost pixels are
// counted but not tested: the peer clips at the extent's edge.
std::pair<int, int> Alone(const Img &a, const Img &b, uint32_t limit, uint32_t nearLimit, int reach) {
    int ink = 0, alone = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (!InkAt(a, x, y, limit)) continue;
            ++ink;
            if (x == 0 || y == 0 || x == a.w - 1 || y == a.h - 1) continue;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx) found = InkAt(b, x + dx, y + dy, nearLimit);
            alone += !found;
        }
    return {ink, alone};
}

} // namespace

// A drawing of ezdxf (lines, a circle, an arc, a closed polyline) through
// ogr2ogr: lines as line strings, curves as complex chains of line strings.
// ogrinfo reads the same points; our picture matches ezdxf's drawing of
// ogr2ogr's DXF export of the same design file within a pixel of ink.
TEST(DgnRead, OgrDesignOfADxfDrawingAndItsPicture) {
    const std::string dir = TempDir("dgnpic");
    const std::string py = "/usr/bin/python3 " + std::string(YX_SOURCE_DIR) + "/filters/vector/tests/dxf_oracle.py";
    Sh(py + " lines " + dir);
    Sh("ogr2ogr -f DGN -dsco ORIGIN=0,0,0 -dsco SUB_UNITS_PER_MASTER_UNIT=1 -dsco UOR_PER_SUB_UNIT=1 '" + dir +
       "/lines.dgn' '" + dir + "/lines.dxf' 2>/dev/null");
    Sh("ogr2ogr -f DXF '" + dir + "/back.dxf' '" + dir + "/lines.dgn' 2>/dev/null");
    Sh(py + " draw " + dir + "/back.dxf " + dir + "/theirs.ppm 400 200 mono");
    vt::Drawing d;
    ASSERT_EQ(Y_VecLoadFile((dir + "/lines.dgn").c_str(), &d, nullptr, nullptr), YX_OK);
    const std::vector<Obj> ours = ReadAll(&d);
    // every point ogrinfo reads, in order, is ours (chains: their parts in turn)
    std::vector<double> theirs, mine;
    for (const Feature &f : OgrFeatures(dir + "/lines.dgn")) theirs.insert(theirs.end(), f.nums.begin(), f.nums.end());
    for (const Obj &o : ours)
        for (const _VECTORPOINT &p : o.pts) {
            mine.push_back(p.x);
            mine.push_back(p.y);
        }
    EXPECT_EQ(mine, theirs);
    EXPECT_GE(ours.size(), 5u);

    Img img, ref;
    ASSERT_TRUE(ReadPnm(dir + "/theirs.ppm", ref));
    Y_2DSetViewport(400, 200);
    const int s = LoadImg(dir + "/lines.dgn", img);
    Y_2DSetViewport(640, 480);
    ASSERT_EQ(s, YX_OK);
    ASSERT_EQ(img.w, 400);
    ASSERT_EQ(img.h, 200);
    ASSERT_EQ(ref.w, 400);
    const auto a = Alone(img, ref, 128, 250, 1), b = Alone(ref, img, 100, 128, 1);
    EXPECT_GT(a.first, 500);
    EXPECT_GT(b.first, 500);
    // within a pixel both ways, but for at most two of ours at curve ends: we
    // map the extent onto pixel centres, matplotlib onto pixel edges
    EXPECT_LE(a.second, 2);
    EXPECT_EQ(b.second, 0);
}

// Texts through ogr2ogr from an ezdxf drawing: the string and position
// ogrinfo reads, the size asked; a rotated one of an odd length (padded to a
// word) is read and turned, which the kernel does by making it its outline.
TEST(DgnRead, OgrTextsFromADxfDrawing) {
    const std::string dir = TempDir("dgntexts");
    Sh("/usr/bin/python3 -c \"import ezdxf, sys\n"
       "d = ezdxf.new('R2000'); m = d.modelspace()\n"
       "m.add_text('HELLO', dxfattribs={'insert': (10, 20), 'height': 5})\n"
       "m.add_text('ODD', dxfattribs={'insert': (30, 40), 'height': 4, 'rotation': 30})\n"
       "m.add_line((0, 0), (50, 50))\n"
       "d.saveas(sys.argv[1])\" '" + dir + "/t.dxf'");
    Sh("ogr2ogr -f DGN -dsco ORIGIN=0,0,0 -dsco SUB_UNITS_PER_MASTER_UNIT=1 -dsco UOR_PER_SUB_UNIT=1 '" + dir +
       "/t.dgn' '" + dir + "/t.dxf' 2>/dev/null");
    vt::Drawing d;
    ASSERT_EQ(Y_VecLoadFile((dir + "/t.dgn").c_str(), &d, nullptr, nullptr), YX_OK);
    const std::vector<Obj> ours = ReadAll(&d);
    const std::vector<Feature> theirs = OgrFeatures(dir + "/t.dgn");
    ASSERT_EQ(ours.size(), 3u);
    ASSERT_EQ(theirs.size(), 3u);
    ASSERT_EQ(ours[0].type, VECTOR_TEXT);
    EXPECT_EQ(ours[0].text, theirs[0].f.at("Text"));
    ASSERT_EQ(theirs[0].nums.size(), 2u);
    EXPECT_EQ(ours[0].pts[0].x, theirs[0].nums[0]);
    EXPECT_EQ(ours[0].pts[0].y, theirs[0].nums[1]);
    EXPECT_EQ(ours[0].face, "Arial");
    EXPECT_EQ(theirs[1].f.at("Text"), "ODD");
    EXPECT_EQ(ours[1].type, VECTOR_POLYDRAW);
    EXPECT_GT(ours[1].pts.size(), 10u);
    EXPECT_EQ(ours[2].type, VECTOR_POLYLINE);
    // GDAL writes a text's length and height multipliers alike, from its
    // height: the text is as high as asked and of its natural width, and the
    // extent is the line's (once 30 times too wide, pushing the line into a
    // corner of the picture)
    EXPECT_NEAR(ours[0].charH, 5, 0.01);
    _VECTORPOINT lo{}, hi{};
    ASSERT_EQ(Y_VecGetObjectParallelogram(&d, &ours[0].ref, &lo, &hi, 0), YX_OK);
    EXPECT_GT(hi.y - lo.y, 2); // the ink of capitals in a 5-unit cell
    EXPECT_LT(hi.y - lo.y, 5.5);
    EXPECT_GT(hi.x - lo.x, 10); // five letters about as wide as high
    EXPECT_LT(hi.x - lo.x, 25);
    EXPECT_NEAR(d->Geometry.ExtentMax.x - d->Geometry.ExtentMin.x, 50, 1);
    EXPECT_NEAR(d->Geometry.ExtentMax.y - d->Geometry.ExtentMin.y, 50, 1);
}
