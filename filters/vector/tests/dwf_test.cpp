// The DWF plug-in: hand-made files of each object kind (ASCII and binary
// opcodes, deflated and not, cut short), and every object type written and
// read back.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vflt_test_util.h"

#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#include <cmath>

using namespace flttest;
using namespace vt;

namespace {

struct DObj {
    int type = 0;
    std::vector<_VECTORPOINT> pts;
    COLORREF pen = 0, fill = 0;
    int brushStyle = -1;
    double r = 0, r2 = 0, a1 = 0, a2 = 0;
    std::string text, face;
    int fontHeight = 0;
};

std::vector<DObj> Read(_VECTORHANDLE *h) {
    std::vector<DObj> out;
    for (const _VECTOROBJECT &r : Objects(h)) {
        alignas(8) uint8_t buf[512] = {};
        if (Y_VecGetObject(h, &r, r.nType, buf) != YX_OK) continue;
        DObj o;
        o.type = r.nType;
        switch (r.nType) {
        case VECTOR_VERTEX: {
            auto *d = reinterpret_cast<_VECTORVERTEX *>(buf);
            o.pts = {d->Point};
            o.pen = d->Pen.LogPen.lopnColor;
            break;
        }
        case VECTOR_LINE: {
            auto *d = reinterpret_cast<_VECTORLINE *>(buf);
            o.pts = {d->Point[0], d->Point[1]};
            o.pen = d->Pen.LogPen.lopnColor;
            break;
        }
        case VECTOR_POLYLINE: {
            auto *d = reinterpret_cast<_VECTORCURVEOPENED *>(buf);
            o.pts.assign(d->Point, d->Point + d->PointCount);
            o.pen = d->Pen.LogPen.lopnColor;
            break;
        }
        case VECTOR_POLYGON: {
            auto *d = reinterpret_cast<_VECTORCURVECLOSED *>(buf);
            o.pts.assign(d->Point, d->Point + d->PointCount);
            o.pen = d->Pen.LogPen.lopnColor;
            o.fill = d->Brush.LogBrush.lbColor;
            o.brushStyle = static_cast<int>(d->Brush.LogBrush.lbStyle);
            break;
        }
        case VECTOR_CIRCLE: {
            auto *d = reinterpret_cast<_VECTORCIRCLE *>(buf);
            o.pts = {d->Point};
            o.r = d->Radius;
            o.pen = d->Pen.LogPen.lopnColor;
            o.brushStyle = static_cast<int>(d->Brush.LogBrush.lbStyle);
            break;
        }
        case VECTOR_ELLIPSE: {
            auto *d = reinterpret_cast<_VECTORELLIPSE *>(buf);
            o.pts = {d->Point};
            o.r = d->RadiusX;
            o.r2 = d->RadiusY;
            o.brushStyle = static_cast<int>(d->Brush.LogBrush.lbStyle);
            break;
        }
        case VECTOR_ARC: {
            auto *d = reinterpret_cast<_VECTORARC *>(buf);
            o.pts = {d->Point};
            o.r = d->Radius;
            o.a1 = d->StartAngle;
            o.a2 = d->SweepAngle;
            break;
        }
        case VECTOR_ELLIPTICALARC: {
            auto *d = reinterpret_cast<_VECTORELLIPTICALARC *>(buf);
            o.pts = {d->Point};
            o.r = d->RadiusX;
            o.r2 = d->RadiusY;
            o.a1 = d->StartAngle;
            o.a2 = d->SweepAngle;
            break;
        }
        case VECTOR_CHORD: {
            auto *d = reinterpret_cast<_VECTORPIE *>(buf);
            o.pts = {d->Point};
            o.r = d->Radius;
            o.a1 = d->StartAngle;
            o.a2 = d->SweepAngle;
            o.brushStyle = static_cast<int>(d->Brush.LogBrush.lbStyle);
            break;
        }
        case VECTOR_TEXT: {
            auto *d = reinterpret_cast<_VECTORTEXT *>(buf);
            o.pts = {d->Point};
            o.text = d->Text ? d->Text : "";
            o.face = d->Font.LogFont.lfFaceName;
            o.fontHeight = d->Font.LogFont.lfHeight;
            o.pen = d->Pen.LogPen.lopnColor;
            break;
        }
        default: break;
        }
        Y_VecFreeObject(r.nType, buf);
        out.push_back(o);
    }
    return out;
}

std::string Dir() {
    static const std::string d = TempDir("dwf");
    return d;
}

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes Le32(std::initializer_list<int64_t> vs) {
    Bytes b;
    for (int64_t v : vs)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return b;
}
Bytes Le16(std::initializer_list<int> vs) {
    Bytes b;
    for (int v : vs) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    return b;
}
// A binary ellipse: 'e' outline, 0x05 filled; the point relative to (0, 0).
Bytes EllipseOp(uint8_t op, int x, int y, int major, int minor, int start, uint32_t end) {
    return Bytes{op} + Le32({x, y, major, minor}) + Le16({start, static_cast<int>(end & 0xFFFF),
                                                          static_cast<int>(end >> 16), 0});
}
// A zlib stream of stored blocks (no compression needed to test the road).
Bytes Stored(const Bytes &data) {
    Bytes z{0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(data.size() - at, 65535);
        const bool last = at + n >= data.size();
        z.push_back(last ? 1 : 0);
        z = z + Le16({static_cast<int>(n), static_cast<int>(~n & 0xFFFF)});
        z.insert(z.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < data.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = b << 16 | a;
    for (int i = 3; i >= 0; --i) z.push_back(static_cast<uint8_t>(adler >> (8 * i)));
    return z;
}

const Bytes kHead = Text("(DWF V06.00)");
Bytes Prefix(const Bytes &b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }
const Bytes kEnd = Text("(EndOfDWF)");

int LoadBytes(const Bytes &b, _VECTORHANDLE *h) {
    const std::string path = Dir() + "/case.dwf";
    WriteFile(path, b);
    return Y_VecLoadFile(path.c_str(), h, nullptr, nullptr);
}

bool Near(const _VECTORPOINT &p, double x, double y, double eps = 1e-6) {
    return std::fabs(p.x - x) <= eps && std::fabs(p.y - y) <= eps;
}

TEST(DwfRead, HandMadeFilesOfEachKind) {
    struct Case {
        const char *what;
        Bytes body;
        std::function<void(_VECTORHANDLE *, const std::vector<DObj> &)> check;
    };
    const std::vector<Case> cases = {
        {"nothing drawable: an empty white drawing", Text("(Viewport (foo 'a)b'))(Layer 1 'x')"),
         [](_VECTORHANDLE *h, const std::vector<DObj> &o) {
             EXPECT_TRUE(o.empty());
             EXPECT_EQ(Y_VecGetBackgroundColor(h), 0xFFFFFFu);
         }},
        {"white on white turns the ground black, once",
         Text("C 255,255,255,255 P 2 0,0 10,10 C 255 L 0,0 5,5"),
         [](_VECTORHANDLE *h, const std::vector<DObj> &o) {
             ASSERT_EQ(o.size(), 2u);
             EXPECT_EQ(o[0].pen, 0xFFFFFFu);
             EXPECT_EQ(o[1].pen, 0xFFFFFFu);
             EXPECT_EQ(o[0].type, VECTOR_LINE);
             EXPECT_EQ(Y_VecGetBackgroundColor(h), 0u);
         }},
        {"point counts: vertex, line, polyline; polygon; strip",
         Text("P 1 5,5 P 2 0,0 1,1 P 3 0,0 1,1 2,0 Y 3 0,0 4,0 4,4 T 4 0,0 1,1 2,0 3,1 T 1 0,0"),
         [](_VECTORHANDLE *, const std::vector<DObj> &o) {
             ASSERT_EQ(o.size(), 5u);
             EXPECT_EQ(o[0].type, VECTOR_VERTEX);
             EXPECT_EQ(o[1].type, VECTOR_LINE);
             EXPECT_EQ(o[2].type, VECTOR_POLYLINE);
             EXPECT_EQ(o[3].type, VECTOR_POLYGON);
             EXPECT_EQ(o[3].brushStyle, VECTOR_BS_SOLID);
             EXPECT_EQ(o[4].type, VECTOR_POLYLINE);
             EXPECT_EQ(o[4].pts.size(), 4u);
         }},
        {"binary points add to the last point",
         Bytes{0x0C} + Le16({10, 20, 5, 5}) + Bytes{0x10, 2} + Le16({-15, -25, 100, 0}) + Bytes{'p', 1} +
             Le32({-1000000, 7}),
         [](_VECTORHANDLE *, const std::vector<DObj> &o) {
             ASSERT_EQ(o.size(), 3u);
             EXPECT_TRUE(Near(o[0].pts[1], 15, 25));
             EXPECT_TRUE(Near(o[1].pts[0], 0, 0));
             EXPECT_TRUE(Near(o[1].pts[1], 100, 0));
             EXPECT_TRUE(Near(o[2].pts[0], -999900, 7));
         }},
        {"ellipses: whole, partial, end below start",
         EllipseOp(0x05, 100, 100, 50, 50, 0, 65536) + EllipseOp('e', 0, 0, 50, 50, 0, 0) +
             EllipseOp('e', 0, 0, 50, 50, 16384, 32768) + EllipseOp('e', 0, 0, 50, 50, 49152, 16384) +
             EllipseOp('e', 0, 0, 80, 40, 0, 0) + EllipseOp(0x05, 0, 0, 80, 40, 16384, 32768) +
             EllipseOp(0x05, 0, 0, 50, 50, 16384, 32768),
         [](_VECTORHANDLE *, const std::vector<DObj> &o) {
             ASSERT_EQ(o.size(), 7u);
             EXPECT_EQ(o[0].type, VECTOR_CIRCLE);
             EXPECT_EQ(o[0].brushStyle, VECTOR_BS_SOLID);
             EXPECT_TRUE(Near(o[0].pts[0], 100, 100));
             EXPECT_EQ(o[1].type, VECTOR_CIRCLE);
             EXPECT_EQ(o[1].brushStyle, VECTOR_BS_HOLLOW);
             EXPECT_EQ(o[2].type, VECTOR_ARC);
             EXPECT_EQ(o[2].a1, 90);
             EXPECT_EQ(o[2].a2, 90);
             EXPECT_EQ(o[3].a1, 270);
             EXPECT_EQ(o[3].a2, 180);
             EXPECT_EQ(o[4].type, VECTOR_ELLIPSE);
             EXPECT_EQ(o[4].brushStyle, VECTOR_BS_HOLLOW);
             EXPECT_EQ(o[5].type, VECTOR_ELLIPTICALARC);
             EXPECT_EQ(o[6].type, VECTOR_CHORD);
         }},
        {"texts in ASCII and binary with the rendition's font",
         Text("(Font (Name 'Arial') (Height 120) (Style bold)) (Text 5,6 'Hi there')") + Bytes{0x18} +
             Le32({1, 1}) + Le16({2}) + Text("ok"),
         [](_VECTORHANDLE *, const std::vector<DObj> &o) {
             ASSERT_EQ(o.size(), 2u);
             EXPECT_EQ(o[0].type, VECTOR_TEXT);
             EXPECT_EQ(o[0].text, "Hi there");
             EXPECT_EQ(o[0].face, "Arial");
             EXPECT_EQ(o[0].fontHeight, 120);
             EXPECT_TRUE(Near(o[1].pts[0], 6, 7));
             EXPECT_EQ(o[1].text, "ok");
         }},
        {"invisible objects are left out", Text("V 0 P 2 0,0 1,1 V 1 P 2 0,0 2,2"),
         [](_VECTORHANDLE *, const std::vector<DObj> &o) {
             ASSERT_EQ(o.size(), 1u);
             EXPECT_TRUE(Near(o[0].pts[1], 2, 2));
         }},
        {"a deflated body", Bytes{'z'} + Stored(Text("C 249 P 2 0,0 3,4 ") + kEnd),
         [](_VECTORHANDLE *, const std::vector<DObj> &o) {
             ASSERT_EQ(o.size(), 1u);
             EXPECT_EQ(o[0].pen, RGB(255, 0, 0));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        ASSERT_EQ(LoadBytes(kHead + c.body + kEnd, &d), YX_OK);
        _VECTORLAYER l{};
        EXPECT_EQ(Y_VecGetLayerByName(&d, "Layer", &l), YX_OK);
        c.check(&d, Read(&d));
    }
}

TEST(DwfRead, DamagedFiles) {
    Plugin dwf("yxfdwf.so");
    ASSERT_TRUE(dwf.info && dwf.load);
    struct Case {
        const char *what;
        Bytes bytes;
        int status;
        size_t objects;
    } cases[] = {
        {"cut after some polylines", kHead + Text("P 2 0,0 1,1 P 2 0,0 2,2 P 3 0,0"), YX_OK, 2},
        {"cut before any", kHead + Text("C 3 P 3 0,0"), YX_ERR_READ, 0},
        {"an unknown opcode", kHead + Text("#"), YX_ERR_READ, 0},
        {"a deflated body cut short", kHead + Bytes{'z'} + Prefix(Stored(Text("P 2 0,0 1,1") + kEnd), 9), YX_ERR_READ, 0},
        {"a damaged deflated body", kHead + Bytes{'z', 0x78, 0x01, 0x07, 0xFF}, YX_ERR_READ, 0},
        {"a count far beyond the data", kHead + Bytes{'p', 0} + Le16({65535}) + Le32({1, 1}), YX_ERR_READ, 0},
        {"a string without its end", kHead + Text("(Text 1,1 'abc"), YX_ERR_READ, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Dir() + "/bad.dwf";
        WriteFile(path, c.bytes);
        Drawing d;
        FLTLOADPARAMS lp{};
        lp.pszFile = path.c_str();
        lp.nSourceKind = 1;
        lp.pVector = &d;
        EXPECT_EQ(dwf.load(&lp), c.status);
        EXPECT_EQ(Read(&d).size(), c.objects);
    }
    // a small file inflating to 32 MB of blanks and no end: read as it
    // streams (nothing sized from it), then refused as cut short
    Sh("cd '" + Dir() + "' && /usr/bin/python3 -c \"import zlib; open('bomb.dwf', 'wb').write(b'(DWF V06.00)P 2 0,0 1,1 z' + "
       "zlib.compress(b' ' * (32 << 20), 9))\"");
    {
        ASSERT_LT(ReadFile(Dir() + "/bomb.dwf").size(), 64u << 10);
        const std::string path = Dir() + "/bomb.dwf";
        Drawing d;
        FLTLOADPARAMS lp{};
        lp.pszFile = path.c_str();
        lp.nSourceKind = 1;
        lp.pVector = &d;
        EXPECT_EQ(dwf.load(&lp), YX_OK); // the line before the stream is kept
        EXPECT_EQ(Read(&d).size(), 1u);
    }
    // the signature
    for (const Bytes &b : {Text("(DWF "), Text("(DXF V06.00)")}) {
        const std::string path = Dir() + "/sig.dwf";
        WriteFile(path, b);
        const YFILE f = Y_RedirectedOpen(path.c_str(), Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
        struct_file_information fi{};
        FLTINFOPARAMS ip{};
        ip.hFile = f;
        ip.pFileInfo = &fi;
        EXPECT_EQ(dwf.info(&ip), YX_ERR_FORMAT);
        Y_RedirectedClose(f);
    }
}

// ---- the writer -------------------------------------------------------------

Bytes Save(_VECTORHANDLE *h) {
    Y_VecSetParallelogram(h, nullptr, nullptr);
    const std::string path = Dir() + "/out.dwf";
    EXPECT_EQ(Y_VecSaveFile(path.c_str(), h, FILE_DWF, nullptr), YX_OK);
    return ReadFile(path);
}

TEST(DwfWrite, EveryTypeReadsBack) {
    Drawing d;
    ActiveLayer(&d);
    // extent 200 x 100: scale 160
    AddLine(&d, P(0, 0), P(200, 100));
    auto hollow = Rect(P(10, 10), P(20, 20), Pen(0x00FF00), Brush(0, VECTOR_BS_HOLLOW));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &hollow, nullptr), YX_OK);
    auto blue = Rect(P(30, 10), P(40, 20), Pen(0), Brush(RGB(0, 0, 255), VECTOR_BS_SOLID));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &blue, nullptr), YX_OK);
    std::vector<_VECTORPOINT> bz = {P(50, 50), P(60, 80), P(70, 20), P(80, 50)};
    auto bez = Curve(VECTOR_POLYBEZIER, bz, Pen(RGB(1, 2, 3)));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYBEZIER, &bez, nullptr), YX_OK);
    _VECTORCIRCLE c{};
    c.Object = Head(VECTOR_CIRCLE, sizeof c);
    c.Point = P(100, 50);
    c.Radius = 10;
    c.Pen = Pen();
    c.Brush = Brush(RGB(255, 0, 0), VECTOR_BS_SOLID);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_CIRCLE, &c, nullptr), YX_OK);
    _VECTORARC a{};
    a.Object = Head(VECTOR_ARC, sizeof a);
    a.Point = P(150, 50);
    a.Radius = 20;
    a.StartAngle = 90;
    a.SweepAngle = -90;
    a.Pen = Pen();
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_ARC, &a, nullptr), YX_OK);
    _VECTORPIE pie{};
    pie.Object = Head(VECTOR_PIE, sizeof pie);
    pie.Point = P(100, 80);
    pie.Radius = 10;
    pie.StartAngle = 0;
    pie.SweepAngle = 90;
    pie.Pen = Pen();
    pie.Brush = Brush(0, VECTOR_BS_HOLLOW);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_PIE, &pie, nullptr), YX_OK);
    _VECTORVERTEX v{};
    v.Object = Head(VECTOR_VERTEX, sizeof v);
    v.Point = P(5, 5);
    v.Pen = Pen();
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_VERTEX, &v, nullptr), YX_OK);
    const Bytes file = Save(&d);
    ASSERT_GT(file.size(), 13u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 13), Text("(DWF V06.00)z")); // deflated after the header
    Drawing back;
    ASSERT_EQ(LoadBytes(file, &back), YX_OK);
    const auto o = Read(&back);
    // line, 2 rectangles, 11 Bezier lines, circle, arc, pie (arc + 2 lines), vertex (a line of two equal points)
    ASSERT_EQ(o.size(), 1u + 2 + 11 + 1 + 1 + 3 + 1);
    EXPECT_TRUE(Near(o[0].pts[0], 0, 0));
    EXPECT_TRUE(Near(o[0].pts[1], 32000, 16000));
    EXPECT_EQ(o[1].type, VECTOR_POLYLINE);
    EXPECT_EQ(o[1].pts.size(), 5u);
    EXPECT_EQ(o[1].pen, RGB(0, 255, 0));
    EXPECT_EQ(o[2].pen, RGB(0, 0, 255)); // entry 15
    for (int i = 3; i < 14; ++i) EXPECT_EQ(o[static_cast<size_t>(i)].type, VECTOR_LINE) << i;
    EXPECT_TRUE(Near(o[3].pts[0], 50 * 160, 50 * 160));
    EXPECT_NE(o[3].pen, RGB(1, 2, 3)); // not in the palette: the nearest entry
    EXPECT_EQ(o[3].pen, RGB(0, 0, 0));
    EXPECT_EQ(o[14].type, VECTOR_CIRCLE);
    EXPECT_EQ(o[14].brushStyle, VECTOR_BS_SOLID);
    EXPECT_EQ(o[14].r, 1600);
    EXPECT_EQ(o[15].type, VECTOR_ARC); // clockwise from 90 to 0 is counter-clockwise from 0 to 90
    EXPECT_NEAR(o[15].a1, 0, 0.01);
    EXPECT_NEAR(o[15].a2, 90, 0.01);
    EXPECT_EQ(o[16].type, VECTOR_ARC);
    EXPECT_EQ(o[17].type, VECTOR_LINE);
    EXPECT_EQ(o[19].type, VECTOR_LINE);
    EXPECT_TRUE(Near(o[19].pts[0], 5 * 160, 5 * 160));
}

} // namespace
