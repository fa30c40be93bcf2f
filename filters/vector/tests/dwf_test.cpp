// The DWF plug-in: hand-made files of each object kind (ASCII and binary
// opcodes, deflated and not, cut short), and every object type written and
// read back.
#include "flt_test_util.h"
#include "vec_testkit.h"
#include "vobj_read.h"
#include "vflt_test_util.h"

#include <yx/yxplatform.h>
#include <yx/yxplugin.h>

#include <cmath>

// own namespace: the tests of a program are compiled as one unit
namespace dwf_test {

using namespace flttest;
using namespace vt;

namespace {

using vobj::Obj;
// Runs after a load, so the counts below are of objects the reader put into the drawing, in
// drawing order; the tests rely on that order when they index the result.
std::vector<Obj> Read(_VECTORHANDLE *h) { return vobj::ReadAll(h); }

// The directory is made at the first call and kept for the rest of the run. All tests share it, so
// a fixed file name such as case.dwf is overwritten by the next case.
std::string Dir() { static const std::string d = TempDir("dwf"); return d; }

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }
// The left operand is taken by value and grown, so neither argument changes and a whole file can
// be chained from pieces in one expression.
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Takes 64-bit values so that negative offsets and unsigned sizes both fit the list without
// narrowing. The low 32 bits go out lowest byte first: -1000000 becomes C0 BD F0 FF.
Bytes Le32(std::initializer_list<int64_t> vs) {
    Bytes b;
    for (int64_t v : vs)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return b;
}
// Bits above the low 16 are dropped, so -15 gives F1 FF and 65535 gives FF FF.
Bytes Le16(std::initializer_list<int> vs) {
    Bytes b;
    for (int v : vs) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    return b;
}
// A binary ellipse 'e': point (relative), major, minor, start, end, tilt;
// fill 'F' or 'f' set before it.
Bytes EllipseOp(bool filled, int x, int y, int major, int minor, int start, int end) {
    // Angles count 65536 to the full turn, so 16384 is 90 degrees. A full turn does not fit 16
    // bits: an end of 65536 is written as 0, which makes start and end equal, and the reader must
    // take that as a whole ellipse.
    return Bytes{static_cast<uint8_t>(filled ? 'F' : 'f'), 'e'} + Le32({x, y, major, minor}) +
           Le16({start, end & 0xFFFF, 0});
}
// A binary string: a count, then UTF-16 units.
Bytes Utf16(const std::u16string &s) {
    // The count is in UTF-16 units, not bytes: "ok" and a euro sign give 3, then 6F 00 6B 00 AC
    // 20.
    Bytes b = Le32({static_cast<int64_t>(s.size())});
    for (char16_t u : s) b = b + Le16({static_cast<int>(u)});
    return b;
}
// A zlib stream of stored blocks (no compression needed to test the road).
Bytes Stored(const Bytes &data) {
    // The two-byte zlib header: deflate with a 32 KB window. Read as one big-endian number it must
    // divide by 31, and 0x7801 is 31 * 991.
    Bytes z{0x78, 0x01};
    size_t at = 0;
    // The body runs at least once, so empty data still gets one final block of length 0; without
    // it the stream would have no end.
    do {
        // A stored block holds its length in 16 bits, hence at most 65535 bytes each; 70000 bytes
        // make blocks of 65535 and 4465.
        const size_t n = std::min<size_t>(data.size() - at, 65535);
        const bool last = at + n >= data.size();
        // Bit 0 marks the last block and the two type bits stay 0 for stored. The rest of the byte
        // is padding, because the length must start on a byte boundary.
        z.push_back(last ? 1 : 0);
        // The length is followed by its ones' complement, which an inflater compares before it
        // copies the data.
        z = z + Le16({static_cast<int>(n), static_cast<int>(~n & 0xFFFF)});
        z.insert(z.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < data.size());
    // Adler-32 over the plain data, not over the blocks: a starts at 1 and sums the bytes, b sums
    // the values of a. For the single byte 97 both end at 98, so the checksum is 00 62 00 62.
    uint32_t a = 1, b = 0;
    for (uint8_t c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = b << 16 | a;
    // zlib stores the checksum highest byte first, so Le32 cannot be used here.
    for (int i = 3; i >= 0; --i) z.push_back(static_cast<uint8_t>(adler >> (8 * i)));
    return z;
}

const Bytes kHead = Text("(DWF V06.00)");
constexpr int kErrCreateForTest = -14; // a file that cannot be opened
// n must not exceed the size of b, as nothing clamps it.
Bytes Prefix(const Bytes &b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }
const Bytes kEnd = Text("(EndOfDWF)");
// An extended binary opcode: '{', size from the opcode to the '}', opcode, data, '}'.
Bytes ExBinary(int op, const Bytes &data) {
    // The '{' and the size field itself are not counted: 2 bytes of opcode, the data and 1 for the
    // '}'. Five bytes of data give a size of 8.
    return Bytes{'{'} + Le32({static_cast<int64_t>(2 + data.size() + 1)}) + Le16({op}) + data + Bytes{'}'};
}
// A zlib section: its size does not matter to the reader.
Bytes Zlib(const Bytes &body) { return Bytes{'{'} + Le32({0}) + Le16({0x11}) + Stored(body) + Bytes{'}'}; }

// Goes through the library's general load call, while the damaged files below are handed to the
// plug-in directly. The file is rewritten at each call and the status is returned unchecked.
int LoadBytes(const Bytes &b, _VECTORHANDLE *h) {
    const std::string path = Dir() + "/case.dwf";
    WriteFile(path, b);
    return Y_VecLoadFile(path.c_str(), h, nullptr, nullptr);
}

// The tolerance is absolute and applies to each coordinate on its own.
bool Near(const _VECTORPOINT &p, double x, double y, double eps = 1e-6) {
    return std::fabs(p.x - x) <= eps && std::fabs(p.y - y) <= eps;
}

// Each body is put between the header and the end mark, loaded into a fresh drawing and passed to
// its check. The check gets the handle as well as the objects, since the background belongs to the
// drawing and not to an object.
TEST(DwfRead, HandMadeFilesOfEachKind) {
    struct Case {
        const char *what;
        Bytes body;
        std::function<void(_VECTORHANDLE *, const std::vector<Obj> &)> check;
    };
    const std::vector<Case> cases = {
        {"nothing drawable: an empty white drawing", Text("(Viewport (foo 'a)b'))(Layer 1 'x')"),
         [](_VECTORHANDLE *h, const std::vector<Obj> &o) {
             // The ')' inside the quoted 'a)b' must not close the list; if it did, the rest of the
             // text would be read as opcodes.
             EXPECT_TRUE(o.empty());
             EXPECT_EQ(Y_VecGetBackgroundColor(h), 0xFFFFFFu);
         }},
        {"white on white turns the ground black, once",
         Text("C 255,255,255,255 P 2 0,0 10,10 C 255 L 0,0 5,5"),
         [](_VECTORHANDLE *h, const std::vector<Obj> &o) {
             // White is given once as RGBA and once as map index 255. Both lines keep their colour
             // and the ground gives way; the second white line must not turn it back.
             ASSERT_EQ(o.size(), 2u);
             EXPECT_EQ(vobj::PenColor(o[0]), 0xFFFFFFu);
             EXPECT_EQ(vobj::PenColor(o[1]), 0xFFFFFFu);
             EXPECT_EQ(o[0].type, VECTOR_LINE);
             EXPECT_EQ(Y_VecGetBackgroundColor(h), 0u);
         }},
        {"point counts: vertex, line, polyline; polygon; strip",
         Text("P 1 5,5 P 2 0,0 1,1 P 3 0,0 1,1 2,0 Y 3 0,0 4,0 4,4 T 4 0,0 1,1 2,0 3,1 T 1 0,0"),
         [](_VECTORHANDLE *, const std::vector<Obj> &o) {
             // Six opcodes give five objects: the strip of one point draws nothing, and the strip
             // of four points becomes one open polyline rather than separate triangles.
             ASSERT_EQ(o.size(), 5u);
             EXPECT_EQ(o[0].type, VECTOR_VERTEX);
             EXPECT_EQ(o[1].type, VECTOR_LINE);
             EXPECT_EQ(o[2].type, VECTOR_POLYLINE);
             EXPECT_EQ(o[3].type, VECTOR_POLYGON);
             // No fill opcode comes before it, so a polygon is solid by itself.
             EXPECT_EQ(vobj::BrushStyle(o[3]), VECTOR_BS_SOLID);
             EXPECT_EQ(o[4].type, VECTOR_POLYLINE);
             EXPECT_EQ(o[4].pts.size(), 4u);
         }},
        {"binary points add to the last point",
         Bytes{0x0C} + Le16({10, 20, 5, 5}) + Bytes{0x10, 2} + Le16({-15, -25, 100, 0}) + Bytes{'p', 1} +
             Le32({-1000000, 7}),
         [](_VECTORHANDLE *, const std::vector<Obj> &o) {
             // The last point carries over from one opcode to the next, whatever their widths:
             // 10,20 plus 5,5 is 15,25; minus 15,25 is 0,0; plus 100,0 is 100,0; and the 32-bit
             // offset -1000000,7 ends at -999900,7.
             ASSERT_EQ(o.size(), 3u);
             EXPECT_TRUE(Near(o[0].pts[1], 15, 25));
             EXPECT_TRUE(Near(o[1].pts[0], 0, 0));
             EXPECT_TRUE(Near(o[1].pts[1], 100, 0));
             EXPECT_TRUE(Near(o[2].pts[0], -999900, 7));
         }},
        {"ellipses: whole, partial, end below start",
         EllipseOp(true, 100, 100, 50, 50, 0, 65536) + EllipseOp(false, -100, -100, 50, 50, 0, 0) +
             EllipseOp(false, 0, 0, 50, 50, 16384, 32768) + EllipseOp(false, 0, 0, 50, 50, 49152, 16384) +
             EllipseOp(false, 0, 0, 80, 40, 0, 0) + EllipseOp(true, 0, 0, 80, 40, 16384, 32768) +
             EllipseOp(true, 0, 0, 50, 50, 16384, 32768),
         [](_VECTORHANDLE *, const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 7u);
             EXPECT_EQ(o[0].type, VECTOR_CIRCLE);
             EXPECT_EQ(vobj::BrushStyle(o[0]), VECTOR_BS_SOLID);
             EXPECT_TRUE(Near(o[0].pts[0], 100, 100));
             EXPECT_EQ(o[1].type, VECTOR_CIRCLE);
             EXPECT_TRUE(Near(o[1].pts[0], 0, 0)); // relative to the last centre
             EXPECT_EQ(vobj::BrushStyle(o[1]), VECTOR_BS_HOLLOW);
             EXPECT_EQ(o[2].type, VECTOR_ARC);
             // a1 is the start and a2 the sweep, not the end: 16384 to 32768 starts at 90 degrees
             // and turns by 90.
             EXPECT_EQ(o[2].a1, 90);
             EXPECT_EQ(o[2].a2, 90);
             EXPECT_EQ(o[3].a1, 270);
             // The end lies below the start, so a full turn is added: 16384 - 49152 + 65536 =
             // 32768, which is 180 degrees.
             EXPECT_EQ(o[3].a2, 180);
             EXPECT_EQ(o[4].type, VECTOR_ELLIPSE);
             EXPECT_EQ(vobj::BrushStyle(o[4]), VECTOR_BS_HOLLOW);
             // This one is filled but has unequal axes, so it stays an elliptical arc; the filled
             // part of a true circle below becomes a chord.
             EXPECT_EQ(o[5].type, VECTOR_ELLIPTICALARC);
             EXPECT_EQ(o[6].type, VECTOR_CHORD);
         }},
        {"circles in ASCII, 32 and 16 bits; an ASCII ellipse with and without tilt",
         Text("F R 10,10 5\n") + Bytes{'r'} + Le32({10, 0, 6}) + Bytes{'f', 0x12} + Le16({-20, 5, 7}) +
             Text(" E 100,50 30,20 16384,32768 0 E 0,0 30,20 0,0(EndOfDWF)"),
         [](_VECTORHANDLE *, const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 5u);
             for (size_t i = 0; i < 3; ++i) EXPECT_EQ(o[i].type, VECTOR_CIRCLE) << i;
             // Fill is a state: the 'F' before the first circle still holds for the second, until
             // 'f' clears it.
             EXPECT_EQ(vobj::BrushStyle(o[0]), VECTOR_BS_SOLID);
             EXPECT_EQ(vobj::BrushStyle(o[1]), VECTOR_BS_SOLID);
             EXPECT_EQ(vobj::BrushStyle(o[2]), VECTOR_BS_HOLLOW);
             // Binary centres are relative even after an ASCII one: 10,10 plus 10,0 is 20,10, then
             // minus 20 and plus 5 gives 0,15. The ASCII ellipse after them is absolute, at
             // 100,50.
             EXPECT_TRUE(Near(o[1].pts[0], 20, 10));
             EXPECT_TRUE(Near(o[2].pts[0], 0, 15));
             EXPECT_EQ(o[2].r1, 7);
             EXPECT_EQ(o[3].type, VECTOR_ELLIPTICALARC);
             EXPECT_TRUE(Near(o[3].pts[0], 100, 50));
             EXPECT_EQ(o[3].a1, 90);
             // The tilt is left out and '(' follows the angles directly, so the reader must notice
             // that no number comes and leave the '(' for the next opcode.
             EXPECT_EQ(o[4].type, VECTOR_ELLIPSE);
         }},
        {"colours: map index, RGBA in binary and ASCII, a file's own colour map",
         Bytes{'c', 249} + Text("L 0,0 1,1") + Bytes{0x03, 0x30, 0x20, 0x10, 0xFF} + Text("L 0,0 1,1") +
             Text("C 1,2,3,255 L 0,0 1,1 (ColorMap 2 9,8,7,255 6,5,4,255) C 1 L 0,0 1,1 ") +
             ExBinary(0x0001, Bytes{1, 0x33, 0x22, 0x11, 0xFF}) + Bytes{'c', 0} + Text("L 0,0 1,1") +
             Text("(Background 2)"),
         [](_VECTORHANDLE *h, const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 5u);
             EXPECT_EQ(vobj::PenColor(o[0]), RGB(255, 0, 0));
             // The binary form is blue, green, red, alpha, so 30 20 10 reads as RGB(0x10, 0x20,
             // 0x30). The ASCII form is red first.
             EXPECT_EQ(vobj::PenColor(o[1]), RGB(0x10, 0x20, 0x30));
             EXPECT_EQ(vobj::PenColor(o[2]), RGB(1, 2, 3));
             EXPECT_EQ(vobj::PenColor(o[3]), RGB(6, 5, 4));
             EXPECT_EQ(vobj::PenColor(o[4]), RGB(0x11, 0x22, 0x33));
             // The file's own maps replace entries 0 and 1 at most, so index 2 still finds the
             // default colour.
             EXPECT_EQ(Y_VecGetBackgroundColor(h), RGB(0, 128, 0)); // entry 2 of the default map
         }},
        {"skipped: markers (whose points still count), line weight, unknown extended opcodes",
         Bytes{'m', 1} + Le32({40, 50}) + Bytes{0x17} + Le32({3}) + ExBinary(0x0999, Text("})(")) +
             Text("(Units '(' (Nested a b) \"x)\")") + Bytes{0x0C} + Le16({1, 1, 1, 1}) + Text("M 1 0,0"),
         [](_VECTORHANDLE *, const std::vector<Obj> &o) {
             // The unknown opcode holds "})(" and must be skipped by its size, not by looking for
             // a '}'. In the Units list the quoted brackets must not count, while the nested pair
             // must.
             ASSERT_EQ(o.size(), 1u);
             // The marker draws nothing but moves the last point to 40,50; had it been dropped
             // entirely, the line would start at 1,1.
             EXPECT_TRUE(Near(o[0].pts[0], 41, 51));
             EXPECT_TRUE(Near(o[0].pts[1], 42, 52));
         }},
        {"texts in ASCII and binary with the rendition's font",
         Text("(Font (Name \"Arial\") (Height 120) (Rotation 16384) (Style bold underline) (Charset 0)"
              " (Pitch 2) (Family 32)) (Text 5,6 'Hi there')") +
             Bytes{0x18} + Le32({1, 1}) + Utf16(u"ok\u20ac"),
         [](_VECTORHANDLE *, const std::vector<Obj> &o) {
             ASSERT_EQ(o.size(), 2u);
             EXPECT_EQ(o[0].type, VECTOR_TEXT);
             EXPECT_EQ(o[0].text, "Hi there");
             EXPECT_EQ(o[0].face, "Arial");
             EXPECT_EQ(o[0].fontHeight, 120);
             // The binary text is placed relative to the ASCII one: 5,6 plus 1,1.
             EXPECT_TRUE(Near(o[1].pts[0], 6, 7));
             EXPECT_EQ(o[1].text, "ok?");
         }},
        {"invisible objects are left out", Text("vP 2 0,0 1,1\tV P 2 0,0 2,2"),
         [](_VECTORHANDLE *, const std::vector<Obj> &o) {
             // 'v' hides what follows and 'V' shows it again; the tab must pass as a blank between
             // opcodes.
             ASSERT_EQ(o.size(), 1u);
             EXPECT_TRUE(Near(o[0].pts[1], 2, 2));
         }},
        {"a deflated body", Zlib(Text("C 249 P 2 0,0 3,4 ") + kEnd),
         [](_VECTORHANDLE *, const std::vector<Obj> &o) {
             // The end mark stands inside the deflated data, and the plain '}' and a second end
             // mark after it must do no harm.
             ASSERT_EQ(o.size(), 1u);
             EXPECT_EQ(vobj::PenColor(o[0]), RGB(255, 0, 0));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Drawing d;
        ASSERT_EQ(LoadBytes(kHead + c.body + kEnd, &d), YX_OK);
        _VECTORLAYER l{};
        // Every file, even the empty one, gets a layer of this fixed name; the file's own (Layer 1
        // 'x') does not rename it.
        EXPECT_EQ(Y_VecGetLayerByName(&d, "Layer", &l), YX_OK);
        c.check(&d, Read(&d));
    }
}

// The rule under test: damage after at least one finished object keeps what was read and reports
// success, damage before any reports a read error and leaves the drawing empty.
TEST(DwfRead, DamagedFiles) {
    Plugin dwf("yxfdwf.so");
    ASSERT_TRUE(dwf.info && dwf.load);
    // Some cases break at an exact byte. The cut deflated body keeps 16 bytes: 7 of section head,
    // 2 of zlib header, 5 of block header and just "P ". In the damaged one, 0x07 marks a last
    // block of the reserved type 3, which no inflater accepts.
    struct Case {
        const char *what;
        Bytes bytes;
        // A size of 5 puts the '}' on the third data byte, where "abcd" has 'c'. The colour map
        // announces 2 entries, 8 bytes, and brings 4. A 'p' with count 0 takes its real count from
        // the next 16 bits, here 65535 points with data for one.
        int status;
        size_t objects;
    } cases[] = {
        {"cut after some polylines", kHead + Text("P 2 0,0 1,1 P 2 0,0 2,2 P 3 0,0"), YX_OK, 2},
        {"cut before any", kHead + Text("C 3 P 3 0,0"), YX_ERR_READ, 0},
        {"an unknown opcode", kHead + Text("#"), YX_ERR_READ, 0},
        {"a deflated body cut short", kHead + Prefix(Zlib(Text("P 2 0,0 1,1") + kEnd), 16), YX_ERR_READ, 0},
        {"a damaged deflated body", kHead + Bytes{'{'} + Le32({0}) + Le16({0x11, 0x0178}) + Bytes{0x07, 0xFF},
         YX_ERR_READ, 0},
        {"a '}' with no section open", kHead + Text("}"), YX_ERR_READ, 0},
        {"an extended binary opcode whose size lies", kHead + Bytes{'{'} + Le32({5}) + Le16({0x0999}) + Text("abcd"),
         YX_ERR_READ, 0},
        {"a colour map longer than its opcode", kHead + ExBinary(0x0001, Bytes{2, 1, 2, 3, 4}), YX_ERR_READ, 0},
        {"a string count beyond the data", kHead + Bytes{0x18} + Le32({0, 0, 1000000}), YX_ERR_READ, 0},
        {"a count far beyond the data", kHead + Bytes{'p', 0} + Le16({65535}) + Le32({1, 1}), YX_ERR_READ, 0},
        {"a string without its end", kHead + Text("(Text 1,1 'abc"), YX_ERR_READ, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Dir() + "/bad.dwf";
        WriteFile(path, c.bytes);
        Drawing d;
        EXPECT_EQ(PluginLoad("yxfdwf.so", path, &d), c.status);
        // Checked on failure too: a refused file must not leave half-read objects behind.
        EXPECT_EQ(Read(&d).size(), c.objects);
    }
    // a small file inflating to 32 MB of blanks and no end: read as it
    // streams (nothing sized from it), then refused as cut short
    Sh("cd '" + Dir() + "' && /usr/bin/python3 -c \"import zlib; open('bomb.dwf', 'wb').write(b'(DWF V06.00)P 2 0,0 1,1 {\\0\\0\\0\\0\\x11\\0' + "
       "zlib.compress(b' ' * (32 << 20), 9))\"");
    {
        // Makes sure the file is small, so the 32 MB come from inflating and not from the input.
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

// The information request parses into the caller's drawing and leaves a
// record for the load, which then needs no file; a raster load renders the
// plug-in's own copy. The same holds for the HP-GL plug-in.
TEST(DwfRead, TheInformationRequestsDrawingServesTheLoad) {
    const std::string path = Dir() + "/cache.dwf";
    WriteFile(path, kHead + Text("C 249 P 3 0,0 100,0 100,50") + kEnd);
    const std::string plt = Dir() + "/cache.plt";
    WriteFile(plt, Text("SP2;PU0,0;PD100,0,100,50;"));
    for (const auto &c : {std::make_pair("yxfdwf.so", path), std::make_pair("yxfplt.so", plt)}) {
        SCOPED_TRACE(c.first);
        Plugin m(c.first);
        // Looked up by name in the opened module. Its second argument decides the record's fate:
        // nonzero keeps it, 0 releases it.
        auto freeData = reinterpret_cast<int (*)(void *, int)>(dlsym(m.m, "fltFreeData"));
        ASSERT_TRUE(m.info && m.load && freeData);
        const YFILE f = Y_RedirectedOpen(c.second.c_str(), Y_O_BINARY | Y_O_RDONLY, Y_S_IREAD);
        ASSERT_GE(f, 0);
        Drawing d;
        struct_file_information fi{};
        // Carries the record from the information request to the load, so it must live across both
        // calls.
        FLTLOADCONTEXT ctx{};
        FLTINFOPARAMS ip{};
        ip.hFile = f;
        ip.pFileInfo = &fi;
        ip.pLoadContext = &ctx;
        ip.nSourceKind = 1;
        ip.pVector = &d;
        ip.nViewportWidth = 200;
        ip.nViewportHeight = 200;
        ASSERT_EQ(m.info(&ip), YX_OK);
        // The handle is closed before the load, so the load cannot go on reading through it.
        Y_RedirectedClose(f);
        ASSERT_NE(ctx.pFilterData, nullptr);
        EXPECT_EQ(Read(&d).size(), 1u);
        FLTLOADPARAMS lp{};
        // A path that cannot be opened proves that the load works from the record alone.
        lp.pszFile = "/no/such/file";
        lp.pLoadContext = &ctx;
        lp.nSourceKind = 1;
        lp.pVector = &d;
        EXPECT_EQ(m.load(&lp), YX_OK);
        EXPECT_EQ(freeData(ctx.pFilterData, 1), YX_OK); // kept
        EXPECT_EQ(m.load(&lp), YX_OK);
        EXPECT_EQ(freeData(ctx.pFilterData, 0), YX_OK);
        // The record is gone after the release with 0; the pointer is cleared so that the next
        // load does not follow it and turns to the file instead.
        ctx.pFilterData = nullptr;
        EXPECT_EQ(m.load(&lp), kErrCreateForTest); // now the file is needed
        EXPECT_EQ(freeData(nullptr, 0), YX_OK);
    }
}

// ---- the writer -------------------------------------------------------------

Bytes Save(_VECTORHANDLE *h) {
    Y_VecSetParallelogram(h, nullptr, nullptr);
    const std::string path = Dir() + "/out.dwf";
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns one.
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
    ASSERT_EQ(AddRound(&d, VECTOR_CIRCLE, P(100, 50), 10, 10, Pen(), Brush(RGB(255, 0, 0), VECTOR_BS_SOLID)), YX_OK);
    ASSERT_EQ(AddArc(&d, VECTOR_ARC, P(150, 50), 20, 90, -90, Pen()), YX_OK);
    ASSERT_EQ(AddArc(&d, VECTOR_PIE, P(100, 80), 10, 0, 90, Pen(), Brush(0, VECTOR_BS_HOLLOW)), YX_OK);
    _VECTORVERTEX v{};
    v.Object = Head(VECTOR_VERTEX, sizeof v);
    v.Point = P(5, 5);
    v.Pen = Pen();
    ASSERT_EQ(Y_VecAddObject(&d, nullptr, VECTOR_VERTEX, &v, nullptr), YX_OK);
    const Bytes file = Save(&d);
    ASSERT_GT(file.size(), 13u);
    // header, one zlib section whose size runs from its opcode to its '}', the end
    ASSERT_GT(file.size(), 12u + 7 + 10);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 13), Text("(DWF V06.00){"));
    // The top byte is widened to unsigned before the shift, as a set high bit would not fit a
    // signed int.
    const uint32_t size = file[13] | file[14] << 8 | file[15] << 16 | static_cast<uint32_t>(file[16]) << 24;
    // The size counts from the opcode at offset 17, which is 12 + 1 + 4.
    ASSERT_EQ(file.size(), 17u + size + 10);
    EXPECT_EQ(file[17] | file[18] << 8, 0x11);
    EXPECT_EQ(file[17 + size - 1], '}');
    EXPECT_EQ(Bytes(file.end() - 10, file.end()), kEnd);
    // the inflated opcodes (python's zlib): ground 225 (white), then black ('c' 0) and the
    // line (0,0)-(32000,16000) as a 16-bit relative polyline, then green and the hollow rectangle
    WriteFile(Dir() + "/section.z", Bytes(file.begin() + 19, file.begin() + 17 + size - 1));
    // Inflating with another program's zlib checks the stream independently of the plug-in's own
    // reader.
    Sh("cd '" + Dir() + "' && /usr/bin/python3 -c \"import zlib; open('section.raw', 'wb').write("
       "zlib.decompress(open('section.z', 'rb').read()))\"");
    const Bytes plain = ReadFile(Dir() + "/section.raw");
    const Bytes start = Text("(Background 225)") + Bytes{'c', 0, 0x10, 2} + Le16({0, 0, 32000, 16000}) +
                        Bytes{'c', 10 + 5 * 6, 0x10, 5} + Le16({1600 - 32000, 1600 - 16000, 0, 1600, 1600, 0, 0, -1600, -1600, 0});
    ASSERT_GE(plain.size(), start.size());
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + static_cast<long>(start.size())), start);
    Drawing back;
    ASSERT_EQ(LoadBytes(file, &back), YX_OK);
    const auto o = Read(&back);
    // line, 2 rectangles, 11 Bezier lines, circle, arc, pie (arc + 2 lines), vertex (a line of two equal points)
    ASSERT_EQ(o.size(), 1u + 2 + 11 + 1 + 1 + 3 + 1);
    EXPECT_TRUE(Near(o[0].pts[0], 0, 0));
    // Coordinates come back in the file's units, 160 times the original; the reader does not undo
    // the scale.
    EXPECT_TRUE(Near(o[0].pts[1], 32000, 16000));
    EXPECT_EQ(o[1].type, VECTOR_POLYLINE);
    // Four corners and the first one again, since an unfilled rectangle is written as a closed
    // polyline.
    EXPECT_EQ(o[1].pts.size(), 5u);
    EXPECT_EQ(vobj::PenColor(o[1]), RGB(0, 255, 0));
    EXPECT_EQ(vobj::PenColor(o[2]), RGB(0, 0, 255)); // entry 15
    for (int i = 3; i < 14; ++i) EXPECT_EQ(o[static_cast<size_t>(i)].type, VECTOR_LINE) << i;
    EXPECT_TRUE(Near(o[3].pts[0], 50 * 160, 50 * 160));
    EXPECT_NE(vobj::PenColor(o[3]), RGB(1, 2, 3)); // not in the palette: the nearest entry
    EXPECT_EQ(vobj::PenColor(o[3]), RGB(0, 0, 0));
    EXPECT_EQ(o[14].type, VECTOR_CIRCLE);
    EXPECT_EQ(vobj::BrushStyle(o[14]), VECTOR_BS_SOLID);
    EXPECT_EQ(o[14].r1, 1600);
    EXPECT_EQ(o[15].type, VECTOR_ARC); // clockwise from 90 to 0 is counter-clockwise from 0 to 90
    // Angles pass through 65536ths of a turn, about 0.0055 degrees each, so the tolerance allows
    // for rounding by one unit.
    EXPECT_NEAR(o[15].a1, 0, 0.01);
    EXPECT_NEAR(o[15].a2, 90, 0.01);
    EXPECT_EQ(o[16].type, VECTOR_ARC);
    EXPECT_EQ(o[17].type, VECTOR_LINE);
    EXPECT_EQ(o[19].type, VECTOR_LINE);
    EXPECT_TRUE(Near(o[19].pts[0], 5 * 160, 5 * 160));
}

} // namespace

} // namespace dwf_test
