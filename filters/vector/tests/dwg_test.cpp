// The DWG plug-in: R13 and R14 files made by the test-side writer
// (dwg_writer.py, from the published file layout, sharing nothing with the
// reader) read into the drawing each fixture describes; the colour and text
// rules; damaged and lying files.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vflt_test_util.h"
#include "vobj_read.h"

#include <yx/yxplugin.h>

#include <cmath>
#include <cstring>

using namespace flttest;
using namespace vobj;

namespace {

constexpr char kPython[] = "/usr/bin/python3";

// The fixtures, written once per program run.
const std::string &Fixtures() {
    static const std::string dir = [] {
        const std::string d = TempDir("dwgfix");
        Sh(std::string(kPython) + " " + YX_SOURCE_DIR + "/filters/vector/tests/dwg_writer.py " + d);
        return d;
    }();
    return dir;
}
std::string Fix(const char *name) { return Fixtures() + "/" + name; }

COLORREF Aci(int r, int g, int b) { return RGB(r, g, b); }

int LoadVia(vt::Drawing &d, const std::string &path, int kind = 1) {
    Plugin pl("yxfdwg.so");
    if (!pl.load) return -999;
    FLTLOADPARAMS p{};
    p.pszFile = path.c_str();
    p.nSourceKind = kind;
    p.pVector = &d;
    return pl.load(&p);
}

int Info(const std::string &path, struct_file_information &fi) {
    Plugin pl("yxfdwg.so");
    if (!pl.info) return -999;
    YFILE h = Y_RedirectedOpen(path.c_str(), Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
    FLTINFOPARAMS p{};
    p.hFile = h;
    p.pFileInfo = &fi;
    const int s = pl.info(&p);
    Y_RedirectedClose(h);
    return s;
}

bool At(const _VECTORPOINT &p, double x, double y, double z = 0) {
    return std::fabs(p.x - x) < 1e-9 && std::fabs(p.y - y) < 1e-9 && std::fabs(p.z - z) < 1e-9;
}

} // namespace

// The R14 and R13 fixtures with every entity and table kind: what each
// becomes, in map order, with its colour by the colour rules; blocks as
// groups walked along next-entity links; clones of inserts, arrays and
// dimensions; the four polyline kinds; the lightweight polyline behind its
// class; the object over 32 KB and an unknown class passed over.
TEST(DwgRead, FixtureBecomesItsDrawing) {
    for (const char *name : {"all.dwg", "all13.dwg"}) {
        SCOPED_TRACE(name);
        vt::Drawing d;
        ASSERT_EQ(Y_VecLoadFile(Fix(name).c_str(), &d, nullptr, nullptr), YX_OK);
        const std::vector<Obj> v = ReadAll(&d);
        struct Want {
            int type;
            size_t pts;
            double x, y, z;
            COLORREF pen;
        };
        const COLORREF black = 0, red = Aci(255, 0, 0), green = Aci(0, 255, 0), blue = Aci(0, 0, 255),
                       yellow = Aci(255, 255, 0), cyan = Aci(0, 255, 255), magenta = Aci(255, 0, 255);
        const Want want[] = {
            {VECTOR_CLONE, 3, 11, 11, 0, black},        // insert at (10, 10) of a block based at (1, 1)
            {VECTOR_LINE, 2, 1, 2, 3, blue},            // extended data skipped
            {VECTOR_LINE, 2, 0, 0, 0, black},           // colour 0 on layer "0": the layer's 7
            {VECTOR_ARC, 1, 40, 40, 0, red},
            {VECTOR_VERTEX, 1, 7, 8, 0, yellow},
            {VECTOR_POLYGON, 4, 0, 0, 0, cyan},         // 3D face
            {VECTOR_POLYGON, 4, 0, 0, 0, magenta},      // solid
            {VECTOR_POLYGON, 4, 0, 0, 0, magenta},      // trace
            {VECTOR_ELLIPSE, 1, 60, 60, 0, black},
            {VECTOR_ELLIPTICALARC, 1, 60, 60, 0, black},
            {VECTOR_POLYLINE, 4, 0, 0, 0, black},       // spline through fit points
            {VECTOR_POLYLINE, 4, 0, 0, 0, black},       // closed spline through control points
            {VECTOR_TEXT, 1, 5, 8, 0, black},
            {VECTOR_TEXT, 1, 5, 8, 0, black},           // rotated: moved by the kernel's measure below
            {VECTOR_TEXT, 1, 9, 9, 0, black},
            {VECTOR_LINE, 2, 0, 0, 0, black},           // callout of two points
            {VECTOR_POLYLINE, 3, 0, 0, 0, black},       // of three; one of one point adds nothing
            {VECTOR_TEXT, 1, 5, 8, 0, black},
            {VECTOR_TEXT, 1, 9, 9, 0, black},
            {VECTOR_POLYLINE, 4, 0, 0, 4, black},       // closed 2D polyline, elevation 4, a 0x80 vertex left out
            {VECTOR_POLYLINE, 2, 1, 1, 1, black},       // 3D polyline whose vertices point back: stops
            {VECTOR_POLYGON, 4, 0, 0, 0, black},        // 3 x 2 mesh: two polygons
            {VECTOR_POLYGON, 4, 0, 1, 0, black},
            {VECTOR_POLYLINE, 3, 0, 0, 0, black},       // polyface: its vertices, up to the face
            {VECTOR_CLONE, 3, 20, 30, 0, black},        // dimension
            {VECTOR_POLYLINE, 5, 0, 0, 2, black},       // lightweight polyline, closed, elevation 2
            {VECTOR_CLONE, 3, 51, 1, 0, green},         // 2 x 3 array
            {VECTOR_CLONE, 3, 56, 1, 0, green},
            {VECTOR_CLONE, 3, 61, 1, 0, green},
            {VECTOR_CLONE, 3, 51, 8, 0, green},
            {VECTOR_CLONE, 3, 56, 8, 0, green},
            {VECTOR_CLONE, 3, 61, 8, 0, green},         // the array of 0 rows adds none
            {VECTOR_LINE, 2, 0, 0, 0, black},           // colour 0 on another layer: 7
            {VECTOR_CIRCLE, 1, 30, 30, 0, red},         // by layer on "RED"; its picture bytes skipped
            {VECTOR_LINE, 2, 0, 0, 0, green},           // by layer on the hidden layer of colour -3
        };
        ASSERT_EQ(v.size(), std::size(want));
        for (size_t i = 0; i < v.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(v[i].type, want[i].type);
            ASSERT_EQ(v[i].pts.size(), want[i].pts);
            if (i != 13) EXPECT_TRUE(At(v[i].pts[0], want[i].x, want[i].y, want[i].z));
            EXPECT_EQ(v[i].pen.LogPen.lopnColor, want[i].pen);
        }
        // the details
        EXPECT_EQ(v[0].flags, VECTOR_CLONE_USE_POINT_AS_ORIGIN); // by layer
        EXPECT_TRUE(At(v[0].pts[1], 1, 2, 1));                   // scale
        EXPECT_EQ(v[26].flags, 7);
        EXPECT_NEAR(v[26].pts[2].z, 0.5 * 57.29578778556937, 1e-9); // rotation in degrees
        EXPECT_TRUE(At(v[1].pts[1], 4, 5, 6));
        const double k = 57.29578778556937; // the plug-in's degrees per radian, not 180 / pi
        EXPECT_NEAR(v[3].a1, 5.23598775598 * k, 1e-9); // 300 to 30 degrees
        EXPECT_NEAR(v[3].a2, 0.52359877559 * k + 360 - 5.23598775598 * k, 1e-9);
        EXPECT_EQ(v[3].r1, 3);
        EXPECT_TRUE(At(v[5].pts[2], 1, 1, 1)); // face corners in order, solids 1 2 4 3
        EXPECT_TRUE(At(v[6].pts[2], 1, 1, 0));
        EXPECT_EQ(v[6].brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_SOLID));
        EXPECT_EQ(v[5].brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_HOLLOW));
        EXPECT_EQ(v[8].r1, 4); // major axis along y: x radius the minor
        EXPECT_EQ(v[8].r2, 8);
        EXPECT_NEAR(v[9].a1, 360, 1e-9); // end 6.28 radians: an arc of 359.82 degrees
        EXPECT_NEAR(v[9].a2, 6.28 * 57.29578778556937, 1e-9);
        EXPECT_TRUE(At(v[11].pts[3], 0, 0, 0));
        EXPECT_EQ(v[12].text, "AB\xB0 C%%");
        EXPECT_TRUE(v[12].underline);
        EXPECT_EQ(v[12].charH, 3);
        EXPECT_EQ(v[12].face, "txt");
        EXPECT_EQ(v[12].escapement, 0);
        EXPECT_EQ(v[13].escapement, 900);
        EXPECT_GT(v[13].pts[0].y, 8);
        EXPECT_EQ(v[14].text, "Hello\nWorld");
        EXPECT_EQ(v[14].face, "romans|c0");
        EXPECT_EQ(v[14].flags, 10);
        EXPECT_EQ(v[17].text, "ab\n");
        EXPECT_FALSE(v[17].underline);
        EXPECT_EQ(v[17].escapement, 0); // half a degree
        EXPECT_EQ(v[18].text, "C1;red\xB0 \xD8 x;yz");
        EXPECT_TRUE(v[18].underline);
        EXPECT_EQ(v[18].flags, 5);
        EXPECT_TRUE(At(v[19].pts[3], 0, 0, 4));
        EXPECT_TRUE(At(v[22].pts[2], 1, 2, 0));
        EXPECT_TRUE(At(v[25].pts[4], 0, 0, 2));
        // layers: "0" active, "HID" hidden with colour 3
        ASSERT_EQ(Y_VecGetLayerCount(&d), 3);
        _VECTORLAYER active{};
        ASSERT_EQ(Y_VecGetActiveLayer(&d, &active), YX_OK);
        _VECTORLAYERDESC ld{};
        Y_VecGetLayer(&d, &active, &ld);
        EXPECT_STREQ(ld.szName, "0");
        Y_VecFreeLayer(&ld);
        const _VECTORLAYER hid{8, 2};
        Y_VecGetLayer(&d, &hid, &ld);
        EXPECT_STREQ(ld.szName, "HID");
        EXPECT_EQ(ld.bVisible, 0);
        EXPECT_EQ(ld.nUserTag, 3);
        Y_VecFreeLayer(&ld);
        // blocks: "B" (its line white: colour 0 on layer "0" inside a block;
        // its circle by block on "RED": red), "*D1", and the empty "XREF"
        ASSERT_EQ(Y_VecGetGroupCount(&d), 3);
        _VECTORGROUP g{};
        ASSERT_EQ(Y_VecGetGroupByName(&d, "B", &g), YX_OK);
        const std::vector<Obj> b = ReadAll(&d, &g);
        ASSERT_EQ(b.size(), 2u);
        EXPECT_EQ(b[0].type, VECTOR_LINE);
        EXPECT_EQ(b[0].pen.LogPen.lopnColor, Aci(255, 255, 255));
        EXPECT_EQ(b[1].type, VECTOR_CIRCLE);
        EXPECT_EQ(b[1].pen.LogPen.lopnColor, red);
        ASSERT_EQ(Y_VecGetGroupByName(&d, "XREF", &g), YX_OK);
        EXPECT_TRUE(ReadAll(&d, &g).empty());
        // a vector load keeps the header's extents (z of 200000 read as 0)
        _VECTORPOINT lo{}, hi{};
        Y_VecGetParallelogram(&d, &lo, &hi);
        EXPECT_TRUE(At(lo, -5, -5, 0));
        EXPECT_TRUE(At(hi, 120, 80, 0));
    }
}

// R12-version and R14 files of three locators; the information step reads
// the header's extents only; the 8-bit picture with the colour index table
// as its palette (white background, the published entries).
TEST(DwgRead, SmallFilesInformationAndPicture) {
    for (const char *name : {"small_AC1012.dwg", "small_AC1014.dwg"}) {
        SCOPED_TRACE(name);
        vt::Drawing d;
        ASSERT_EQ(LoadVia(d, Fix(name)), YX_OK);
        const std::vector<Obj> v = ReadAll(&d);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0].type, VECTOR_LINE);
        EXPECT_EQ(v[1].type, VECTOR_CIRCLE);
        struct_file_information fi{};
        ASSERT_EQ(Info(Fix(name), fi), YX_OK);
        EXPECT_EQ(fi.Format, FILE_DWG);
        EXPECT_EQ(fi.BitsPerPixel, 8);
        EXPECT_EQ(fi.Width, 400); // 100 x 50 extents
        EXPECT_EQ(fi.Height, 200);
        EXPECT_EQ(fi.SizeMem, 400 * 200);
    }
    struct_file_information fi{};
    for (const char *name : {"flat.dwg", "inverted.dwg"}) {
        ASSERT_EQ(Info(Fix(name), fi), YX_OK) << name;
        EXPECT_EQ(fi.Width, 400) << name; // extents made (0, 0) to (1, 1)
        EXPECT_EQ(fi.Height, 400) << name;
    }
    Y_2DSetViewport(100, 50);
    struct_YORL_Bitmap bmp;
    Y_InitBitmap(&bmp, 0, 0, 0);
    const int s = Y_LoadBitmap(Fix("small_AC1014.dwg").c_str(), &bmp, 8, ORDER_RGB, nullptr, nullptr);
    Y_2DSetViewport(640, 480);
    ASSERT_EQ(s, YX_OK);
    EXPECT_EQ(bmp.nBitsPerPixel, 8);
    RGBQUAD q[256] = {};
    ASSERT_EQ(Y_GetPaletteEntries(bmp.hPalette, 0, 256, q), 256);
    const struct {
        int i, r, g, b;
    } entries[] = {{0, 255, 255, 255}, {1, 255, 0, 0},    {7, 0, 0, 0},         {8, 127, 127, 127},
                   {20, 255, 63, 0},   {21, 255, 159, 127}, {75, 95, 127, 63},  {250, 84, 84, 84},
                   {251, 118, 118, 118}, {254, 220, 220, 220}, {255, 127, 127, 127}};
    for (const auto &e : entries) {
        EXPECT_EQ(q[e.i].rgbRed, e.r) << e.i;
        EXPECT_EQ(q[e.i].rgbGreen, e.g) << e.i;
        EXPECT_EQ(q[e.i].rgbBlue, e.b) << e.i;
    }
    // white background, the red line through the corners
    std::vector<uint8_t> row(static_cast<size_t>(bmp.nBytesPerLine));
    Y_AccessBitmap(&bmp);
    int red = 0, white = 0;
    for (int y = 0; y < bmp.nHeight; ++y) {
        Y_GetBitmapRow(&bmp, row.data(), y, static_cast<uint32_t>(row.size()));
        for (int x = 0; x < bmp.nWidth; ++x) {
            red += row[x] == 1;
            white += row[x] == 0;
        }
    }
    Y_ReleaseBitmap(&bmp);
    Y_FreeBitmap(&bmp);
    EXPECT_GT(red, 80);
    EXPECT_GT(white, 100 * 50 / 2);
}

// Refusals and damaged files: each answers its status, never a crash, an
// overread or an allocation sized by a lying field.
TEST(DwgRead, BadFiles) {
    const std::string dir = TempDir("dwgbad");
    const std::vector<uint8_t> good = ReadFile(Fix("all.dwg"));
    ASSERT_GT(good.size(), 1000u);
    auto with = [&](const std::function<void(std::vector<uint8_t> &)> &edit) {
        std::vector<uint8_t> b = good;
        edit(b);
        WriteFile(dir + "/x.dwg", b);
        return dir + "/x.dwg";
    };
    auto put32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto get32 = [](const std::vector<uint8_t> &b, size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
    };
    const uint32_t hv = get32(good, 26), map = get32(good, 26 + 18);
    struct_file_information fi{};
    const struct {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> edit;
        int status;
    } cases[] = {
        {"AC1015", [](std::vector<uint8_t> &b) { b[5] = '5'; }, YX_ERR_FORMAT},
        {"two locators", [&](std::vector<uint8_t> &b) { put32(b, 21, 2); }, YX_ERR_FORMAT},
        {"seven locators", [&](std::vector<uint8_t> &b) { put32(b, 21, 7); }, YX_ERR_FORMAT},
        {"header section past the end", [&](std::vector<uint8_t> &b) { put32(b, 26, 0x7FFFFFF0); }, YX_ERR_READ},
        {"header size of 2 GB", [&](std::vector<uint8_t> &b) { put32(b, hv + 16, 0x7FFFFFFF); }, YX_ERR_READ},
        {"header data cut short", [&](std::vector<uint8_t> &b) { put32(b, hv + 16, 3); }, YX_ERR_READ},
        {"map past the end", [&](std::vector<uint8_t> &b) { put32(b, 26 + 18, static_cast<uint32_t>(b.size())); }, YX_ERR_READ},
        {"map section of size 1", [&](std::vector<uint8_t> &b) { b[map] = 0; b[map + 1] = 1; }, YX_ERR_FORMAT},
        {"cut in the objects", [&](std::vector<uint8_t> &b) { b.resize(map - 100); }, YX_ERR_READ},
        {"cut in the map", [&](std::vector<uint8_t> &b) { b.resize(map + 5); }, YX_ERR_READ},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = with(c.edit);
        vt::Drawing d;
        EXPECT_EQ(LoadVia(d, path), c.status);
        if (c.status == YX_ERR_FORMAT && c.name[0] != 'm') EXPECT_EQ(Info(path, fi), YX_ERR_FORMAT);
    }
    // every cut of the file answers a status (the whole map and objects)
    for (size_t cut = 30; cut < good.size(); cut += 997) {
        std::vector<uint8_t> b(good.begin(), good.begin() + static_cast<long>(cut));
        WriteFile(dir + "/c.dwg", b);
        vt::Drawing d;
        EXPECT_NE(LoadVia(d, dir + "/c.dwg"), YX_OK) << cut;
    }
    vt::Drawing d;
    EXPECT_EQ(LoadVia(d, Fix("badlayer.dwg")), YX_ERR_VEC_LAYER_NOT_FOUND);
    EXPECT_EQ(LoadVia(d, Fix("badeed.dwg")), YX_ERR_FORMAT);
    EXPECT_EQ(LoadVia(d, Fix("hugecount.dwg")), YX_ERR_READ); // nothing sized by the counts
    EXPECT_EQ(LoadVia(d, Fix("hugepoints.dwg")), YX_ERR_READ);
    EXPECT_EQ(LoadVia(d, Fix("all.dwg"), 2), YX_ERR_FORMAT);
    EXPECT_EQ(LoadVia(d, dir + "/none.dwg"), YX_ERR_NO_MEMORY);
    Plugin pl("yxfdwg.so");
    ASSERT_TRUE(pl.load && pl.save);
    FLTLOADPARAMS lp{};
    lp.pszFile = Fix("all.dwg").c_str();
    lp.nSourceKind = 1;
    EXPECT_EQ(pl.load(&lp), YX_ERR_PARAMETER);
    FLTSAVEPARAMS sp{};
    sp.pszFile = (dir + "/o.dwg").c_str();
    sp.nSourceKind = 1;
    sp.pVector = &d;
    EXPECT_EQ(pl.save(&sp), YX_ERR_FORMAT);
}
