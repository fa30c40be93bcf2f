// The binary CGM plug-in: hand-made elements read by the reader's rules,
// our writes read back (long lists in pieces and partitions), and the
// metafiles of plotutils and pstoedit.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vobj_read.h"
#include "vflt_test_util.h"

#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace flttest;
using namespace vt;

namespace {

using vobj::Obj;
std::vector<Obj> Read(_VECTORHANDLE *h) { return vobj::ReadAll(h); }

// Elements by hand: class, id, parameter bytes (long form and pad added).
struct Cgm {
    // Public on purpose of use: a test may append words past E, as the partitioned polygon does,
    // and Meta splices the bytes of one Cgm into another.
    std::vector<uint8_t> b;
    // Packs class, id and length into one header word: a polyline (4, 1) with 8 parameter bytes
    // gets 0x4000 + 0x20 + 8 = 0x4028. It returns itself so that calls chain in file order. It
    // writes a single partition, so the parameters must stay below 32768 bytes, where the top bit
    // of the length word begins.
    Cgm &E(int cls, int id, const std::vector<uint8_t> &p = {}) {
        const size_t n = p.size();
        const int head = cls << 12 | id << 5;
        // Thirty is the longest short form, since 31 in the five length bits says that a length
        // word follows.
        if (n <= 30) {
            W(head | static_cast<int>(n));
        } else {
            W(head | 31);
            W(static_cast<int>(n));
        }
        b.insert(b.end(), p.begin(), p.end());
        // The pad byte keeps the next header on an even offset and is not counted in the length,
        // so a reader has to skip it by itself.
        if (n & 1) b.push_back(0);
        return *this;
    }
    void W(int w) {
        b.push_back(static_cast<uint8_t>(w >> 8));
        b.push_back(static_cast<uint8_t>(w));
    }
};

// Each value is cut to 16 bits, high byte first, so a negative coordinate is given as its two's
// complement: 0xFFEF stands for -17.
std::vector<uint8_t> Words(std::initializer_list<int> ws) {
    std::vector<uint8_t> v;
    for (int w : ws) {
        v.push_back(static_cast<uint8_t>(w >> 8));
        v.push_back(static_cast<uint8_t>(w));
    }
    return v;
}
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// A count byte and then the characters, so "Face" becomes five bytes. The count is cut to one
// byte, so this is for short strings.
std::vector<uint8_t> Str(const std::string &s) {
    std::vector<uint8_t> v{static_cast<uint8_t>(s.size())};
    v.insert(v.end(), s.begin(), s.end());
    return v;
}

// Made at the first call and then shared by the tests, which overwrite the same names in it
// (case.cgm, out.cgm). Each file therefore has to be read before the next one is written.
std::string Dir() { static const std::string d = TempDir("cgm"); return d; }

// Takes the engine's general load, which is not told the format, so the bytes must be recognised
// as CGM before they are read. BadFilesAnswerAStatus calls the plug-in by name instead.
int LoadBytes(const std::vector<uint8_t> &bytes, _VECTORHANDLE *h) {
    const std::string path = Dir() + "/case.cgm";
    WriteFile(path, bytes);
    return Y_VecLoadFile(path.c_str(), h, nullptr, nullptr);
}

// BEGIN METAFILE, the body, END METAFILE.
std::vector<uint8_t> Meta(const Cgm &body) {
    // BEGIN METAFILE has to come first, as a file opening with another element is answered with
    // YX_ERR_FORMAT. The closing element has no parameters and is exactly the last two bytes,
    // which the damaged files rely on when they cut it off.
    Cgm c;
    c.E(0, 1, Str("t"));
    c.b.insert(c.b.end(), body.b.begin(), body.b.end());
    c.E(0, 2);
    return c.b;
}

bool Near(const _VECTORPOINT &p, double x, double y, double eps = 1e-6) {
    return std::fabs(p.x - x) <= eps && std::fabs(p.y - y) <= eps;
}

// Each case is a body of elements and a check on the objects read from it, loaded into a fresh
// drawing. An ASSERT inside a check leaves only that lambda, so the following cases still run,
// while a failed load ends the whole test.
TEST(CgmRead, ElementsMakeTheirObjects) {
    struct Case {
        const char *what;
        Cgm body;
        std::function<void(const std::vector<Obj> &)> check;
    };
    std::vector<Case> cases;
    // Five points make two lines, (0,0)-(10,0) and (0,5)-(10,5); the fifth point (7,7) has no
    // partner.
    cases.push_back({"disjoint polyline: pairs, an odd point dropped",
                     Cgm().E(4, 2, Words({0, 0, 10, 0, 0, 5, 10, 5, 7, 7})),
                     [](const std::vector<Obj> &o) {
                         ASSERT_EQ(o.size(), 2u);
                         EXPECT_EQ(o[1].type, VECTOR_LINE);
                         EXPECT_TRUE(Near(o[1].pts[1], 10, 5));
                     }});
    // After VDC type 1 a coordinate takes two words, whole part and fraction. The pair 10, 0xC000
    // is 10.75 and reads as 10; 0xFFFC, 0xC000 is -4 + 0.75 = -3.25 and reads as -4, so the
    // fraction is dropped downwards and not towards zero.
    cases.push_back({"real VDCs take the whole part", Cgm().E(1, 3, Words({1})).E(4, 1, Words({10, 0xC000, 0xFFFC, 0xC000, 1, 0, 2, 0})),
                     [](const std::vector<Obj> &o) {
                         ASSERT_EQ(o.size(), 1u);
                         EXPECT_TRUE(Near(o[0].pts[0], 10, -4));
                         EXPECT_TRUE(Near(o[0].pts[1], 1, 2));
                     }});
    // The parameters are the centre and one end point of each axis. The first ellipse has axes
    // (10,10) and (0,5), which are not at right angles, and the second has an axis of no length;
    // neither makes an object. The third gives its vertical axis (30) before the horizontal one
    // (40), yet r1 must be the horizontal radius.
    cases.push_back({"ellipses: conjugate axes only",
                     Cgm().E(4, 17, Words({0, 0, 10, 10, 0, 5})).E(4, 17, Words({0, 0, 100, 0, 0, 0}))
                         .E(4, 17, Words({50, 50, 50, 80, 10, 50})),
                     [](const std::vector<Obj> &o) {
                         ASSERT_EQ(o.size(), 1u);
                         EXPECT_EQ(o[0].type, VECTOR_ELLIPSE);
                         EXPECT_EQ(o[0].r1, 40);
                         EXPECT_EQ(o[0].r2, 30);
                     }});
    // Edge visibility 0 takes the outline from the rectangle, which gets a null pen. The polyline
    // after it is drawn with the line attributes and keeps its solid pen.
    cases.push_back({"invisible edges: closed shapes only",
                     Cgm().E(5, 30, Words({0})).E(4, 11, Words({0, 0, 10, 10})).E(4, 1, Words({0, 0, 5, 5})),
                     [](const std::vector<Obj> &o) {
                         ASSERT_EQ(o.size(), 2u);
                         EXPECT_EQ(vobj::PenStyle(o[0]), VECTOR_PS_NULL);
                         EXPECT_EQ(vobj::PenStyle(o[1]), VECTOR_PS_SOLID);
                     }});
    // The arc runs between the directions (100,-17) and (100,17), each atan(0.17) = 9.65 degrees
    // off the x axis, so it starts at 350.35. The second angle of an object is the sweep and not
    // the end: 2 * 9.65 = 19.3. The last word of the closed arcs picks the pie (0) or the chord
    // (1).
    cases.push_back({"arcs counter-clockwise across 0; pie and chord",
                     Cgm()
                         .E(4, 15, Words({0, 0, 100, 0xFFEF, 100, 17, 100}))  // 350 to 10 degrees
                         .E(4, 16, Words({0, 0, 10, 0, 0, 10, 10, 0}))
                         .E(4, 16, Words({0, 0, 10, 0, 0, 10, 10, 1})),
                     [](const std::vector<Obj> &o) {
                         ASSERT_EQ(o.size(), 3u);
                         EXPECT_EQ(o[0].type, VECTOR_ARC);
                         EXPECT_NEAR(o[0].a1, 350.3, 0.1);
                         EXPECT_NEAR(o[0].a2, 19.3, 0.1);
                         EXPECT_EQ(o[1].type, VECTOR_PIE);
                         EXPECT_NEAR(o[1].a2, 90, 1e-9);
                         EXPECT_EQ(o[2].type, VECTOR_CHORD);
                     }});
    // Font indexes count from 1, and the part of a name up to the colon is dropped. Index 5 lies
    // past the two names in the list and the text still comes out in "Face". The last text is of
    // the restricted kind, with two extent words (0, 0) ahead of its point (7, 8).
    cases.push_back({"text first, its font from the list",
                     Cgm().E(1, 13, Cat(Str("A:Face"), Str("Other"))).E(5, 10, Words({1})).E(5, 15, Words({30}))
                         .E(4, 4, Cat(Words({5, 6, 1}), Str("Hello"))).E(5, 10, Words({5}))
                         .E(4, 4, Cat(Words({5, 6, 1}), Str("x"))).E(5, 10, Words({2}))
                         .E(4, 5, Cat(Words({0, 0, 7, 8, 1}), Str("y"))),
                     [](const std::vector<Obj> &o) {
                         ASSERT_EQ(o.size(), 3u);
                         EXPECT_EQ(o[0].type, VECTOR_TEXT);
                         EXPECT_EQ(o[0].text, "Hello");
                         EXPECT_EQ(o[0].face, "Face");
                         EXPECT_EQ(o[0].charH, 30);
                         EXPECT_TRUE(Near(o[0].pts[0], 5, 6));
                         EXPECT_EQ(o[1].face, "Face");
                         EXPECT_EQ(o[2].face, "Other");
                         EXPECT_TRUE(Near(o[2].pts[0], 7, 8));
                     }});
    // 16-bit components scale to 8 bits over the whole range (0x1111 is 0x11)
    cases.push_back({"attributes: colours direct and 16-bit, width, style, hatch",
                     Cgm()
                         .E(2, 2, Words({1}))
                         .E(5, 4, {0x10, 0x20, 0x30})
                         .E(5, 3, Words({17}))
                         .E(5, 2, Words({4}))
                         .E(5, 22, Words({3}))
                         .E(5, 24, Words({5}))
                         .E(5, 23, Words({0x1111, 0x2222, 0x3333}))
                         .E(4, 12, Words({5, 5, 3})),
                     [](const std::vector<Obj> &o) {
                         ASSERT_EQ(o.size(), 1u);
                         // The body declares no colour precision, yet the line colour comes as
                         // three bytes and the fill colour as six. Both must be read properly, so
                         // the size of a component has to follow from the parameter length.
                         EXPECT_EQ(vobj::PenColor(o[0]), RGB(0x10, 0x20, 0x30));
                         EXPECT_EQ(vobj::PenStyle(o[0]), VECTOR_PS_DASHDOT);
                         EXPECT_EQ(vobj::BrushStyle(o[0]), VECTOR_BS_HATCHED);
                         // Hatch index 5 in the file is hatch 4 in the object, one lower.
                         EXPECT_EQ(vobj::Hatch(o[0]), 4);
                         EXPECT_EQ(vobj::FillColor(o[0]), RGB(0x11, 0x22, 0x33));
                     }});
    // 16-bit components are not their low bytes: 0x00C4 of 0xFFFF is 1, not
    // 0xC4 (a near-black read as gray); a declared colour value extent (0 to
    // 1000) scales to 0-255
    cases.push_back({"16-bit colours by precision and value extent",
                     Cgm()
                         .E(2, 2, Words({1}))
                         .E(5, 4, Words({0x00C4, 0x00C4, 0x00C4}))
                         .E(5, 23, Words({0x00C4, 0x8000, 0xFFFF}))
                         .E(5, 22, Words({1}))
                         .E(4, 12, Words({5, 5, 3})),
                     [](const std::vector<Obj> &o) {
                         ASSERT_EQ(o.size(), 1u);
                         // 196 * 255 / 65535 is 0.76, so the scaling has to round; cutting the
                         // fraction off would give 0.
                         EXPECT_EQ(vobj::PenColor(o[0]), RGB(1, 1, 1));
                         EXPECT_EQ(vobj::FillColor(o[0]), RGB(1, 128, 255));
                     }});
    cases.push_back({"colour value extent",
                     Cgm()
                         .E(1, 7, Words({16}))
                         .E(1, 10, Words({0, 0, 0, 1000, 1000, 1000}))
                         .E(2, 2, Words({1}))
                         .E(5, 4, Words({500, 1000, 0}))
                         .E(4, 12, Words({5, 5, 3})),
                     [](const std::vector<Obj> &o) {
                         ASSERT_EQ(o.size(), 1u);
                         // 500 of 1000 is 127.5 and rounds up to 128. The extent lists the three
                         // minima first and then the three maxima.
                         EXPECT_EQ(vobj::PenColor(o[0]), RGB(128, 255, 0));
                     }});
    {
        // a polygon of 3 points in two partitions
        Cgm c;
        // Written word by word because E makes no partitions. The top bit of the first length word
        // says that another partition follows its 8 bytes; the second length word, 4, has the bit
        // clear and ends the list.
        c.W(4 << 12 | 7 << 5 | 31);
        c.W(0x8000 | 8);
        const auto a = Words({0, 0, 10, 0});
        c.b.insert(c.b.end(), a.begin(), a.end());
        c.W(4);
        const auto b = Words({10, 10});
        c.b.insert(c.b.end(), b.begin(), b.end());
        cases.push_back({"partitioned lists are joined", c, [](const std::vector<Obj> &o) {
                             ASSERT_EQ(o.size(), 1u);
                             EXPECT_EQ(o[0].type, VECTOR_POLYGON);
                             ASSERT_EQ(o[0].pts.size(), 3u);
                             EXPECT_TRUE(Near(o[0].pts[2], 10, 10));
                         }});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        ASSERT_EQ(LoadBytes(Meta(c.body), &d), YX_OK);
        _VECTORLAYER l{};
        // Layer "0" must exist after each load, whatever the body holds.
        EXPECT_EQ(Y_VecGetLayerByName(&d, "0", &l), YX_OK);
        c.check(Read(&d));
    }
}

TEST(CgmRead, BadFilesAnswerAStatus) {
    // This is 4 bytes of BEGIN METAFILE, 10 of polyline and 2 of END METAFILE. Dropping 5 of the
    // 16 leaves 11 and so ends inside the polyline's parameters; dropping 2 removes just the end
    // element.
    const std::vector<uint8_t> good = Meta(Cgm().E(4, 1, Words({0, 0, 5, 5})));
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int status;
    } cases[] = {
        {"starts with METAFILE VERSION", Cgm().E(1, 1, Words({1})).E(0, 2).b, YX_ERR_FORMAT},
        {"cut inside an element", std::vector<uint8_t>(good.begin(), good.end() - 5), YX_ERR_READ},
        {"no END METAFILE", std::vector<uint8_t>(good.begin(), good.end() - 2), YX_ERR_READ},
        {"a long form claiming more than there is", Cat(Cgm().E(0, 1).b, Words({4 << 12 | 7 << 5 | 31, 0x7FFF, 1, 2})), YX_ERR_READ},
        {"empty", {}, YX_ERR_READ},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Dir() + "/bad.cgm";
        WriteFile(path, c.bytes);
        Drawing d;
        // The plug-in is called directly, so the status compared is its own and not that of the
        // engine's format detection.
        EXPECT_EQ(PluginLoad("yxfcgm.so", path, &d), c.status);
    }
}

// The order of the loads is the point here, because the table is kept between files. The first
// load expects entry 200 still unset, so nothing earlier in the process may have set it.
TEST(CgmRead, ColourTableOutlivesTheRequest) {
    // index 200 of the table, set by one file, seen by the next
    const Cgm use = Cgm().E(5, 4, {200}).E(4, 1, Words({0, 0, 5, 5}));
    Drawing before, after;
    ASSERT_EQ(LoadBytes(Meta(use), &before), YX_OK);
    EXPECT_EQ(vobj::PenColor(Read(&before)[0]), 0u);
    Drawing setter;
    // The first byte is the index to start at and the colours follow as triples, so entry 200
    // becomes red and 201 green.
    ASSERT_EQ(LoadBytes(Meta(Cgm().E(5, 34, {200, 255, 0, 0, 0, 255, 0})), &setter), YX_OK);
    ASSERT_EQ(LoadBytes(Meta(use), &after), YX_OK);
    EXPECT_EQ(vobj::PenColor(Read(&after)[0]), RGB(255, 0, 0));
}

// ---- the writer ------------------------------------------------------------

std::vector<uint8_t> Save(_VECTORHANDLE *h) {
    Y_VecSetParallelogram(h, nullptr, nullptr); // the extent of the objects
    const std::string path = Dir() + "/out.cgm";
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_EQ(Y_VecSaveFile(path.c_str(), h, FILE_CGM, nullptr), YX_OK);
    return ReadFile(path);
}

// The elements of a file as (class, id, parameters), partitions joined.
struct Element {
    int cls, id;
    std::vector<uint8_t> p;
};
// Undoes the packing of Cgm::E so that the writer can be tested without the plug-in's reader:
// 0x4028 gives class 4, id 1 and 8 bytes. It expects whole elements, as Save returns them, because
// lengths are followed without a check against the end of the data.
std::vector<Element> Elements(const std::vector<uint8_t> &b) {
    std::vector<Element> out;
    size_t i = 0;
    while (i + 2 <= b.size()) {
        const int w = b[i] << 8 | b[i + 1];
        i += 2;
        Element e{w >> 12, (w >> 5) & 0x7F, {}};
        int len = w & 31;
        bool more = false;
        do {
            // The first pass enters here only for the long form; later passes enter because the
            // previous length word had its top bit set. Those later partitions have a length word
            // but no header of their own.
            if (len == 31 || more) {
                const int lw = b[i] << 8 | b[i + 1];
                i += 2;
                len = lw & 0x7FFF;
                more = (lw & 0x8000) != 0;
            }
            e.p.insert(e.p.end(), b.begin() + static_cast<long>(i), b.begin() + static_cast<long>(i + len));
            // Each partition of odd length has its own pad byte, which is stepped over and not
            // added to the parameters.
            i += static_cast<size_t>(len + (len & 1));
            len = 0;
        } while (more);
        out.push_back(e);
    }
    return out;
}

// Two equal rectangles show that attributes are written only when they change: one run of class 5
// elements and then 4/11 twice. The extent of 100 by 50 is scaled by 320, so that its longer side
// becomes 32000.
TEST(CgmWrite, HeaderScaleAndAttributesOnce) {
    Drawing d;
    ActiveLayer(&d);
    for (int i = 0; i < 2; ++i) {
        auto r = Rect(P(0, 0), P(100, 50), Pen(0x0000FF), Brush(0x0000FF, VECTOR_BS_SOLID));
        ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    }
    const auto e = Elements(Save(&d));
    std::string kinds;
    for (const Element &x : e) kinds += std::to_string(x.cls) + "/" + std::to_string(x.id) + " ";
    // the outline goes as the edge (visibility, colour)
    EXPECT_EQ(kinds, "0/1 1/1 1/19 0/3 2/7 2/2 2/6 0/4 5/2 5/3 5/4 5/30 5/29 5/22 5/24 5/23 4/11 4/11 0/5 0/2 ");
    // The indexes below are places in the list of kinds above, so an element added to or taken
    // from the writer's header shifts them all. Here e[6] is 2/6, the VDC extent, and e[16] the
    // first rectangle.
    EXPECT_EQ(e[6].p, Words({0, 0, 32000, 16000}));
    EXPECT_EQ(e[9].p, Words({1, 0})); // a scaled width: fixed point
    // Colours in the objects have red in the low byte, so the pen 0x0000FF is written as 255, 0,
    // 0.
    EXPECT_EQ(e[10].p, std::vector<uint8_t>({255, 0, 0}));
    EXPECT_EQ(e[11].p, Words({1}));
    EXPECT_EQ(e[12].p, std::vector<uint8_t>({255, 0, 0}));
    EXPECT_EQ(e[13].p, Words({1})); // solid
    EXPECT_EQ(e[16].p, Words({0, 0, 32000, 16000}));
}

// An unfilled shape is hollow (interior style 0, its boundary in the pen's
// colour), not a pattern; a hidden layer is left out; texts and clones are
// written and read back.
TEST(CgmWrite, HollowShapesHiddenLayersTextsAndClones) {
    Drawing d;
    const _VECTORLAYER shown = ActiveLayer(&d, "A");
    auto r = Rect(P(0, 0), P(100, 50), Pen(0x00FF00), Brush(0xFFFFFF, VECTOR_BS_HOLLOW));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    _VECTORTEXT tx{};
    tx.Object = Head(VECTOR_TEXT, 184);
    tx.Point = P(10, 40);
    tx.Text = const_cast<char *>("Hi");
    tx.CharHeight = 10;
    tx.Pen = Pen(0x0000FF);
    tx.Brush = Brush(0x0000FF, VECTOR_BS_SOLID);
    tx.Font.nSize = 60;
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_TEXT, &tx, nullptr), YX_OK);
    _VECTORGROUPDESC gd = GroupDesc("G");
    _VECTORGROUP g{};
    ASSERT_EQ(Y_VecAddGroup(&d, &gd, &g, 0), YX_OK);
    // The line lies in the group only and reaches the file through the clone placed at (50, 10).
    // Reading back exactly one line shows that the group itself is not written a second time.
    auto gl = Line(P(0, 0), P(10, 0));
    ASSERT_EQ(Y_VecAddObjectToGroup(&d, &g, VECTOR_LINE, &gl, nullptr), YX_OK);
    _VECTORCLONE cl{};
    cl.Object = Head(VECTOR_CLONE, 164);
    cl.Group = g;
    cl.Point = P(50, 10);
    cl.Scale = P(1, 1, 1);
    cl.Flags = VECTOR_CLONE_USE_POINT_AS_ORIGIN;
    ASSERT_EQ(Y_VecAddObject(&d, &shown, VECTOR_CLONE, &cl, nullptr), YX_OK);
    _VECTORLAYERDESC hd = LayerDesc("H", 0);
    _VECTORLAYER hidden{};
    ASSERT_EQ(Y_VecAddLayer(&d, &hd, &hidden, 0), YX_OK);
    auto hr = Rect(P(0, 0), P(30, 30));
    ASSERT_EQ(Y_VecAddObject(&d, &hidden, VECTOR_RECTANGLE, &hr, nullptr), YX_OK);
    const std::vector<uint8_t> f = Save(&d);
    int rects = 0;
    for (const Element &x : Elements(f)) {
        // This holds for each interior style in the file, so the text's solid brush must not bring
        // in a style of its own.
        if (x.cls == 5 && x.id == 22) EXPECT_EQ(x.p, Words({0})) << "hollow";
        if (x.cls == 5 && x.id == 23) EXPECT_EQ(x.p, std::vector<uint8_t>({0, 255, 0})) << "the boundary's colour";
        if (x.cls == 4 && x.id == 11) ++rects;
    }
    EXPECT_EQ(rects, 1) << "the hidden layer's rectangle is not written";
    Drawing back;
    ASSERT_EQ(LoadBytes(f, &back), YX_OK);
    int texts = 0, lines = 0;
    for (const auto &o : vobj::ReadAll(&back)) {
        if (o.type == VECTOR_TEXT) {
            ++texts;
            EXPECT_EQ(o.text, "Hi");
            // The rectangle makes the extent 100 wide, which gives a scale of 32000 / 100 = 320.
            // The tolerance leaves room for rounding to whole units.
            EXPECT_NEAR(o.charH, 10 * 320, 2);
        }
        if (o.type == VECTOR_LINE || o.type == VECTOR_POLYLINE) ++lines;
    }
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(lines, 1) << "the clone's line";
}

TEST(CgmWrite, WhatWeWriteReadsBack) {
    Drawing d;
    ActiveLayer(&d);
    // extent 0..1000: scale 32
    std::vector<_VECTORPOINT> line, ring;
    // At 4 bytes a point, 9000 points take 36000 bytes, more than the 32767 one length word can
    // state. The writer therefore has to split both this line and the ring below.
    for (int i = 0; i < 9000; ++i) line.push_back(P(i % 1000, i / 9.0));
    for (int i = 0; i < 9000; ++i) {
        const double a = i * 2 * M_PI / 9000;
        ring.push_back(P(500 + 400 * std::cos(a), 500 + 400 * std::sin(a)));
    }
    auto pl = Curve(VECTOR_POLYLINE, line);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYLINE, &pl, nullptr), YX_OK);
    auto pg = Polygon(ring);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYGON, &pg, nullptr), YX_OK);
    ASSERT_EQ(AddArc(&d, VECTOR_PIE, P(500, 500), 100, 30, 90, Pen(0x00FF00), Brush(0x00FF00, VECTOR_BS_SOLID)), YX_OK);
    // A sweep of -90 from 0 covers the angles from 270 to 360, which read counter-clockwise is a
    // start of 270 and a sweep of 90.
    ASSERT_EQ(AddArc(&d, VECTOR_ARC, P(500, 500), 200, 0, -90, Pen()), YX_OK);
    const auto bytes = Save(&d);
    Drawing back;
    ASSERT_EQ(LoadBytes(bytes, &back), YX_OK);
    const auto o = Read(&back);
    ASSERT_EQ(o.size(), 5u);
    // the long polyline in two joined pieces
    EXPECT_EQ(o[0].type, VECTOR_POLYLINE);
    EXPECT_EQ(o[1].type, VECTOR_POLYLINE);
    // One more than was written, because the point where the line is split ends the first piece
    // and starts the second; without it the curve would have a gap.
    EXPECT_EQ(o[0].pts.size() + o[1].pts.size(), 9001u);
    EXPECT_TRUE(Near(o[1].pts[0], o[0].pts.back().x, o[0].pts.back().y));
    // the polygon whole, in partitions
    EXPECT_EQ(o[2].type, VECTOR_POLYGON);
    EXPECT_EQ(o[2].pts.size(), 9000u);
    EXPECT_EQ(o[3].type, VECTOR_PIE);
    EXPECT_NEAR(o[3].r1, 3200, 0.5);
    EXPECT_NEAR(o[3].a1, 30, 0.05);
    EXPECT_NEAR(o[3].a2, 90, 0.05);
    // the clockwise arc comes back as the same curve counter-clockwise
    EXPECT_EQ(o[4].type, VECTOR_ARC);
    EXPECT_NEAR(o[4].a1, 270, 0.05);
    EXPECT_NEAR(o[4].a2, 90, 0.05);
}

// ---- metafiles of other programs -----------------------------------------

TEST(CgmOracle, PlotutilsAndPstoeditMetafilesLoad) {
    const std::string d = Dir();
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete before the shell commands read it.
    std::ofstream(d + "/shapes.ps") << "%!PS\n"
                                       "newpath 100 100 moveto 300 100 lineto 300 250 lineto closepath stroke\n"
                                       "newpath 200 400 50 0 270 arc stroke\n"
                                       "showpage\n";
    std::ofstream(d + "/shapes.pic") << ".PS\nbox; arrow; circle rad 0.3; arc; ellipse\n.PE\n";
    Sh("cd '" + d + "' && printf '0 0\\n1 3\\n2 1\\n3 2.5\\n' | graph -T cgm > graph.cgm"
       " && pic2plot -T cgm shapes.pic > pic.cgm && pstoedit -q -f plot-cgm shapes.ps ps.cgm 2>/dev/null");
    for (const char *name : {"graph", "pic", "ps"}) {
        SCOPED_TRACE(name);
        const std::string path = d + "/" + name + ".cgm";
        struct_file_information fi{};
        // The format has to be recognised from metafiles that other programs wrote, before
        // anything is loaded.
        ASSERT_EQ(Y_FileInfo(path.c_str(), &fi, 0, nullptr), YX_OK);
        EXPECT_EQ(fi.Format, FILE_CGM);
        Drawing h;
        ASSERT_EQ(Y_VecLoadFile(path.c_str(), &h, nullptr, nullptr), YX_OK);
        const auto o = Read(&h);
        // Only a lower bound, as the exact number of objects depends on how the other program
        // splits its drawing.
        EXPECT_GE(o.size(), 2u);
        Img img;
        Y_2DSetViewport(100, 100);
        // EXPECT and not ASSERT, so that a failed load still reaches the next line, which puts the
        // viewport back for the tests that follow.
        EXPECT_EQ(LoadImg(path, img), YX_OK);
        Y_2DSetViewport(640, 480);
    }
}

// LibreOffice Impress reads our metafile (one batched conversion to SVG):
// its shapes have our geometry. It maps the VDC extent onto its page with
// one scale and y downwards, in 1/100 mm (about 1.1 VDC units here).
TEST(CgmOracle, LibreOfficeReadsWhatWeWrite) {
    Drawing d;
    ActiveLayer(&d);
    std::vector<_VECTORPOINT> frame = {P(0, 0), P(100, 0), P(100, 50), P(30, 40)};
    auto pl = Curve(VECTOR_POLYLINE, frame);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYLINE, &pl, nullptr), YX_OK);
    auto r = Rect(P(10, 10), P(20, 30), Pen(0), Brush(0x0000FF, VECTOR_BS_SOLID));
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_RECTANGLE, &r, nullptr), YX_OK);
    // 8000 points: one element (LibreOffice 7.4 drops partitioned lists)
    std::vector<_VECTORPOINT> ring;
    // 8000 points at 4 bytes are 32000 bytes, just under the 32767 that fit without partitions.
    for (int i = 0; i < 8000; ++i) {
        const double a = i * 2 * M_PI / 8000;
        ring.push_back(P(60 + 20 * std::cos(a), 25 + 20 * std::sin(a)));
    }
    auto pg = Polygon(ring);
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_POLYGON, &pg, nullptr), YX_OK);
    ASSERT_EQ(AddRound(&d, VECTOR_ELLIPSE, P(40, 20), 8, 4, Pen(), Brush(0, VECTOR_BS_HOLLOW)), YX_OK);
    WriteFile(Dir() + "/lo.cgm", Save(&d));
    Sh("cd '" + Dir() + "' && soffice --headless --convert-to svg --outdir '" + Dir() +
       "' lo.cgm > /dev/null 2>&1");
    std::ifstream in(Dir() + "/lo.svg");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string svg = ss.str();
    // each shape's class and the numbers of its path
    struct Shape {
        std::string kind;
        std::vector<double> xy;
    };
    std::vector<Shape> shapes;
    // Each shape is found by its class name, which runs up to the closing quote, and is given the
    // first path that follows it. The search goes on right after the name, so shapes keep the
    // order of the file; a class name with no path after it ends the list.
    for (size_t at = svg.find("com.sun.star.drawing."); at != std::string::npos;
         at = svg.find("com.sun.star.drawing.", at + 1)) {
        Shape sh;
        const size_t k = at + std::strlen("com.sun.star.drawing.");
        sh.kind = svg.substr(k, svg.find('"', k) - k);
        const size_t dAt = svg.find(" d=\"", k);
        if (dAt == std::string::npos) break;
        const std::string path = svg.substr(dAt + 4, svg.find('"', dAt + 4) - dAt - 4);
        std::string num;
        // The added blank ends a number standing last in the path, which would otherwise never be
        // stored. Command letters only separate numbers, so the result is a flat list of x and y
        // in turn.
        for (char ch : path + " ") {
            if ((ch >= '0' && ch <= '9') || ch == '-' || ch == '.') {
                num += ch;
            } else if (!num.empty()) {
                sh.xy.push_back(std::stod(num));
                num.clear();
            }
        }
        shapes.push_back(sh);
    }
    // The size of the SVG is printed on failure; 0 means that the conversion left no output to
    // read.
    ASSERT_EQ(shapes.size(), 4u) << svg.size();
    EXPECT_EQ(shapes[0].kind, "PolyLineShape");
    EXPECT_EQ(shapes[1].kind, "RectangleShape");
    EXPECT_EQ(shapes[2].kind, "PolyPolygonShape");
    // the scale and the flip from the frame line, which spans the extent
    const std::vector<double> &f = shapes[0].xy;
    ASSERT_EQ(f.size(), 8u);
    // The frame's second point is at x = 32000 in the metafile, so its x gives the SVG units per
    // VDC unit. Its first point is at y = 0, so its y is the bottom edge from which heights are
    // measured upwards.
    const double s = f[2] / 32000, h = f[1];
    auto vdc = [&](double x, double y) { return std::make_pair(x / s, (h - y) / s); };
    const double tol = 1.5;
    // The frame's corners times 320: (30, 40) becomes (9600, 12800). The first y and the second x
    // agree by construction, as the scale and the flip come from them; the other values are the
    // real test.
    const double want[4][2] = {{0, 0}, {32000, 0}, {32000, 16000}, {9600, 12800}};
    for (int i = 0; i < 4; ++i) {
        const auto p = vdc(f[2 * i], f[2 * i + 1]);
        EXPECT_NEAR(p.first, want[i][0], tol);
        EXPECT_NEAR(p.second, want[i][1], tol);
    }
    // the others by the box of their path
    auto box = [&](const Shape &sh) {
        // The box starts inside out, so the first point sets all four sides.
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (size_t i = 0; i + 1 < sh.xy.size(); i += 2) {
            const auto p = vdc(sh.xy[i], sh.xy[i + 1]);
            x0 = std::min(x0, p.first), x1 = std::max(x1, p.first);
            y0 = std::min(y0, p.second), y1 = std::max(y1, p.second);
        }
        return std::vector<double>{x0, y0, x1, y1};
    };
    // Again the drawing times 320, each as left, bottom, right, top. The ring of radius 20 about
    // (60, 25) spans 40 to 80 and 5 to 45, hence 12800, 1600, 25600, 14400.
    const std::vector<std::vector<double>> boxes = {
        {3200, 3200, 6400, 9600}, {12800, 1600, 25600, 14400}, {10240, 5120, 15360, 7680}};
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Shape 0 is the frame, already used for the scale, so the boxes belong to shapes 1 to 3.
        SCOPED_TRACE(shapes[i + 1].kind);
        const auto b = box(shapes[i + 1]);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(b[static_cast<size_t>(k)], boxes[i][static_cast<size_t>(k)], tol);
    }
    // Two numbers for each of the 8000 points: the box alone would also fit a ring that had lost
    // some of them.
    EXPECT_GE(shapes[2].xy.size(), 2u * 8000);
}

} // namespace
