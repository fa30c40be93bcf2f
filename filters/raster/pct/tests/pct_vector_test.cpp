// PICT drawings: hand-made pictures of drawing opcodes become objects;
// drawings are written as pictures of drawing opcodes and read back.
#include "flt_test_util.h"

#include <yx/yxfile.h>
#include <yx/yxplugin.h>
#include <yx/yxveckernel.h>

#include <algorithm>
#include <cmath>
#include <dlfcn.h>
#include <cstring>
#include <string>
#include <vector>

using namespace flttest;

namespace {

// A version 2 picture: header, then the opcodes' bytes, then 0x00FF.
struct Pict {
    // The bytes so far, open to the tests: they change a byte in place or append one-byte opcodes
    // that W cannot write.
    std::vector<uint8_t> b;
    explicit Pict(int version = 2) : b(512, 0) {
        // The size word, then the frame as top, left, bottom, right: 100 high and 200 wide.
        W(0), W(0), W(0), W(100), W(200);
        if (version == 1) {
            b.push_back(0x11), b.push_back(0x01);
        } else {
            // Version and header take 6 bytes and their data 24, so after 512 + 10 bytes the first
            // opcode lands at offset 552, where Opcodes starts too.
            W(0x0011), W(0x02FF), W(0x0C00);
            for (int i = 0; i < 24; ++i) b.push_back(0);
        }
    }
    Pict &W(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Data is given in whole words, which keeps the next opcode at an even offset without padding.
    // The mask lets negative words through as two's complement: -1 becomes 0xFFFF.
    Pict &Op(uint32_t op, std::initializer_list<int> words) {
        W(op);
        for (int w : words) W(static_cast<uint32_t>(w) & 0xFFFF);
        return *this;
    }
    // Appends to b and returns a copy, so it is to be called once, last. The end opcode is two
    // bytes wide, which is why the version 1 test takes b directly.
    std::vector<uint8_t> End() {
        W(0x00FF);
        return b;
    }
};

// Owns the handle for the length of a test, so it is also freed when an ASSERT returns early. Pass
// it by reference: a copy would free the same handle twice.
struct Drawing {
    _VECTORHANDLE h{};
    Drawing() { Y_VecInit(&h); }
    ~Drawing() { Y_VecFree(&h); }
};

// The object heads in the order they are enumerated, which the tests rely on when they pick
// objects by index. A head serves Get only together with the drawing it came from.
std::vector<_VECTOROBJECT> Objects(_VECTORHANDLE *h) {
    std::vector<_VECTOROBJECT> all;
    Y_VecEnumObjects(
        h,
        [](_VECTORHANDLE *, _VECTOROBJECT *o, void *u) {
            // The lambda has to convert to a plain function pointer and so can capture nothing;
            // the vector arrives through the user pointer.
            static_cast<std::vector<_VECTOROBJECT> *>(u)->push_back(*o);
            return 1;
        },
        &all, 0);
    return all;
}

// T must be the structure that belongs to o.nType, as nothing here checks it. EXPECT is used
// because ASSERT cannot return from a function with a result; d starts zeroed.
template <class T> T Get(_VECTORHANDLE *h, const _VECTOROBJECT &o) {
    T d{};
    EXPECT_EQ(Y_VecGetObject(h, &o, o.nType, &d), YX_OK);
    return d; // points of polygons are the caller's to free
}

class PctVector : public ::testing::Test {
protected:
    void SetUp() override { dir = TempDir("pctvec"); }
    // Each call overwrites the same in.pct. A caller that does not care for the file information
    // leaves fi out, and a local one is passed in its place.
    int Load(const std::vector<uint8_t> &bytes, Drawing &d, struct_file_information *fi = nullptr) {
        const std::string file = dir + "/in.pct";
        WriteFile(file, bytes);
        struct_file_information own{};
        return Y_VecLoadFile(file.c_str(), &d.h, nullptr, fi ? fi : &own);
    }
    std::string dir;
};

} // namespace

// The opcodes run as one sequence, since colours, pen size and the last shape carry over from one
// to the next. Nine of them yield objects; the others set state or are skipped.
TEST_F(PctVector, DrawingOpcodesBecomeObjects) {
    Pict p;
    p.Op(0x005C, {});                                  // fill the last oval before any: all zeros
    p.Op(0x001B, {0x0011, 0x0022, 0x0033});            // background colour: the fill brush
    p.Op(0x0034, {10, 20, 60, 120});                   // fill rect: no outline
    p.Op(0x0007, {3, 3});                              // pen size
    // High and low bytes differ on purpose, so a loader taking the wrong half would fail: 0xFFAA
    // must give 0xAA and 0x12CC must give 0xCC.
    p.Op(0x001A, {0xFFAA, 0x00BB, 0x12CC});            // pen colour: low bytes
    p.Op(0x0040, {10, 20, 60, 120, 8, 8});             // frame round rect: a plain frame rectangle
    p.Op(0x0051, {0, 0, 50, 100});                     // paint oval 100 wide, 50 high
    p.Op(0x0020, {1, 2, 3, 4});                        // line (v, h) to (v, h)
    // The first word is the size in bytes and counts itself: nine words give 18. Four box words
    // follow, then the points as (v, h), here (1, 1) and (5, 5).
    p.Op(0x0071, {18, 0, 0, 9, 9, 1, 1, 5, 5});        // a two-point polygon (bounding box first)
    p.Op(0x0070, {22, 0, 0, 9, 9, 0, 0, 0, 9, 9, 9}); // a triangle
    p.Op(0x0060, {0, 0, 40, 100, 30, 120});            // arc: radius 20, 30 to 120
    p.Op(0x000E, {0, 205});                            // old colour: red
    // Just the two angles are given; the box is the one from the arc before, so centre and radius
    // stay the same.
    p.Op(0x0069, {350, 10});                           // paint the last arc, angle words unsigned
    // A kind, the byte count of the data, then that data: 2 bytes make one word.
    p.Op(0x00A1, {7, 2, 0xABCD});                      // a long comment, skipped
    // The 4 includes the size word itself. Were it taken as the length of what follows, the end
    // opcode would be swallowed and the load would fail.
    p.Op(0x009A, {4, 0});                              // sized by its first word
    Drawing d;
    ASSERT_EQ(Load(p.End(), d), YX_OK);
    ASSERT_EQ(Y_VecGetLayerCount(&d.h), 1);
    _VECTORLAYER l{};
    EXPECT_EQ(Y_VecGetLayerByName(&d.h, "0", &l), YX_OK);
    const auto o = Objects(&d.h);
    std::vector<int> types;
    for (const auto &x : o) types.push_back(x.nType);
    // The two-point polygon arrives as the second VECTOR_LINE, and the opcodes that only set state
    // leave no entry.
    ASSERT_EQ(types, (std::vector<int>{VECTOR_ELLIPSE, VECTOR_RECTANGLE, VECTOR_RECTANGLE, VECTOR_ELLIPSE, VECTOR_LINE,
                                       VECTOR_LINE, VECTOR_POLYGON, VECTOR_ARC, VECTOR_ARC}));
    auto zero = Get<_VECTORELLIPSE>(&d.h, o[0]);
    EXPECT_EQ(zero.Point.x, 0);
    EXPECT_EQ(zero.RadiusX, 0);
    auto fill = Get<_VECTORRECTANGLE>(&d.h, o[1]);
    EXPECT_EQ(fill.Point[0].x, 20);
    // Pictures count v downwards and drawings count y upwards, so top 10 and bottom 60 become -10
    // and -60.
    EXPECT_EQ(fill.Point[0].y, -10);
    EXPECT_EQ(fill.Point[1].x, 120);
    EXPECT_EQ(fill.Point[1].y, -60);
    EXPECT_EQ(fill.Pen.LogPen.lopnStyle, static_cast<UINT>(VECTOR_PS_NULL));
    EXPECT_EQ(fill.Brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_SOLID));
    EXPECT_EQ(fill.Brush.LogBrush.lbColor, RGB(0x11, 0x22, 0x33));
    auto frame = Get<_VECTORRECTANGLE>(&d.h, o[2]);
    EXPECT_EQ(frame.Pen.LogPen.lopnWidth.x, 3);
    EXPECT_EQ(frame.Pen.LogPen.lopnColor, RGB(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(frame.Brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_HOLLOW));
    // The box runs from 0 to 100 across and from 0 to -50 in y. Half of each difference gives
    // radii 50 and -25, and the sign is kept.
    auto oval = Get<_VECTORELLIPSE>(&d.h, o[3]);
    EXPECT_EQ(oval.RadiusX, 50);
    EXPECT_EQ(oval.RadiusY, -25); // y grows upwards
    EXPECT_EQ(oval.Point.x, 50);
    EXPECT_EQ(oval.Point.y, -25);
    // A painted shape fills with the background colour as well, not with the pen colour set just
    // before it.
    EXPECT_EQ(oval.Brush.LogBrush.lbColor, RGB(0x11, 0x22, 0x33));
    auto line = Get<_VECTORLINE>(&d.h, o[4]);
    EXPECT_EQ(line.Point[0].x, 2);
    EXPECT_EQ(line.Point[0].y, -1);
    auto two = Get<_VECTORLINE>(&d.h, o[5]);
    EXPECT_EQ(two.Point[1].x, 5);
    EXPECT_EQ(two.Pen.LogPen.lopnWidth.x, 3);
    auto tri = Get<_VECTORCURVECLOSED>(&d.h, o[6]);
    ASSERT_EQ(tri.PointCount, 3);
    EXPECT_EQ(tri.Point[2].x, 9);
    EXPECT_EQ(tri.Point[2].y, -9);
    // The point array came with the copy that Get made, so it is released here, apart from the
    // drawing.
    Y_VecFreeObject(VECTOR_POLYGON, &tri);
    // The box is 100 wide and 40 high. Its middle gives the centre (50, -20), and half of the
    // shorter side gives the radius 20.
    auto arc = Get<_VECTORARC>(&d.h, o[7]);
    EXPECT_EQ(arc.Point.x, 50);
    EXPECT_EQ(arc.Point.y, -20);
    EXPECT_EQ(arc.Radius, 20);
    EXPECT_EQ(arc.StartAngle, 30);
    EXPECT_EQ(arc.SweepAngle, 90);
    auto same = Get<_VECTORARC>(&d.h, o[8]);
    // Read as a signed byte or wrapped, 350 would not survive; the sweep is the plain difference
    // 10 - 350 = -340.
    EXPECT_EQ(same.StartAngle, 350);
    EXPECT_EQ(same.SweepAngle, -340);
    EXPECT_EQ(same.Pen.LogPen.lopnColor, RGB(255, 0, 0));
}

TEST_F(PctVector, PicturesTheImportRefuses) {
    struct Case {
        std::vector<uint8_t> bytes;
        int want;
    };
    std::vector<Case> cases;
    // One such opcode makes the whole picture a format error, instead of being passed over. The
    // four zero words give it some data to stand on.
    for (uint32_t op : {0x90u, 0x91u, 0x98u, 0x99u, 0x12u, 0x75u, 0x85u, 0x8200u}) {
        Pict p;
        p.Op(op, {0, 0, 0, 0});
        cases.push_back({p.End(), YX_ERR_FORMAT});
    }
    {
        Pict p;
        p.Op(0x0030, {0, 0, 10, 10});
        auto b = p.End();
        // The rectangle before the cut is complete, so this case also shows that shapes already
        // read do not turn a missing end into a success.
        b.resize(b.size() - 2); // no end opcode
        cases.push_back({b, YX_ERR_READ});
    }
    {
        Pict p;
        // Offset 526 is the high byte of the header opcode: 512 leading bytes, 10 of size and
        // frame, 4 of version. 0x0C00 turns into 0x0D00.
        p.b[526] = 0x0D; // a version 2 header that is not one
        cases.push_back({p.End(), YX_ERR_READ});
    }
    // the plug-in's own answers, asked directly
    Dl_info self{};
    // dladdr names the library file that holds Y_FileInfo, and the plug-in is expected in the same
    // directory. A path without a slash leaves the bare plug-in name, because npos + 1 is 0.
    dladdr(reinterpret_cast<void *>(&Y_FileInfo), &self);
    std::string plugin(self.dli_fname);
    plugin = plugin.substr(0, plugin.rfind('/') + 1) + "yxfpct.so";
    void *m = dlopen(plugin.c_str(), RTLD_NOW);
    ASSERT_NE(m, nullptr);
    auto load = reinterpret_cast<int (*)(FLTLOADPARAMS *)>(dlsym(m, "fltLoad"));
    ASSERT_NE(load, nullptr);
    for (auto &c : cases) {
        // The index of the case, worked out from its address; it needs c to be a reference into
        // the vector, not a copy.
        SCOPED_TRACE(&c - cases.data());
        Drawing d;
        const std::string file = dir + "/bad.pct";
        WriteFile(file, c.bytes);
        FLTLOADPARAMS lp{};
        lp.pszFile = file.c_str();
        // Kind 1 asks for the drawing path; the same entry point is used for both kinds.
        lp.nSourceKind = 1;
        lp.pVector = &d.h;
        EXPECT_EQ(load(&lp), c.want);
        // A refused picture must leave the drawing as it was, without a layer, even where a
        // rectangle had been read before the failure.
        EXPECT_EQ(Y_VecGetLayerCount(&d.h), 0);
    }
    FLTLOADPARAMS none{};
    none.nSourceKind = 1;
    none.pszFile = "x.pct";
    EXPECT_EQ(load(&none), YX_ERR_PARAMETER); // no drawing
    // Closed only after the last call, as load points into the plug-in and must not be used from
    // here on.
    dlclose(m);
    // pictures of bitmaps, as ImageMagick writes them, are not drawings
    Sh("convert -size 4x3 xc:red -type Palette PICT:'" + dir + "/im.pct'");
    Drawing d;
    struct_file_information fi{};
    EXPECT_NE(Y_VecLoadFile((dir + "/im.pct").c_str(), &d.h, nullptr, &fi), YX_OK);

    // version 1: one-byte opcodes
    std::vector<uint8_t> v1 = Pict(1).b;
    // Opcodes take one byte here but coordinates remain words: 0x31, then the rectangle 0, 0, 10,
    // 10, then a single 0xFF as the end.
    for (uint8_t x : {0x31, 0, 0, 0, 0, 0, 10, 0, 10, 0xFF}) v1.push_back(x);
    Drawing one;
    ASSERT_EQ(Load(v1, one), YX_OK);
    ASSERT_EQ(Objects(&one.h).size(), 1u);
}

namespace {

// The opcodes of a picture we wrote, with their data words.
struct Op {
    // The opcode, and its data as signed words. For polygons the first word is the size.
    uint32_t op;
    std::vector<int> words;
};
std::vector<Op> Opcodes(const std::vector<uint8_t> &b) {
    std::vector<Op> out;
    size_t at = 552;
    // Big-endian and sign-extended, so a full colour word 0xFFFF reads as -1. The opcode itself is
    // masked back to 16 bits for that reason.
    auto w = [&](size_t i) { return static_cast<int>(static_cast<int16_t>(b[i] << 8 | b[i + 1])); };
    while (at + 2 <= b.size()) {
        Op o{static_cast<uint32_t>(w(at)) & 0xFFFF, {}};
        at += 2;
        size_t n = 0;
        // Data sizes in bytes for the opcodes these tests expect from the writer. One that is not
        // listed counts as having no data, so a new opcode with data must be added here or the
        // walk loses its place.
        switch (o.op) {
        case 0x1A: case 0x1B: n = 6; break;
        case 0x07: n = 4; break;
        case 0x20: case 0x30: case 0x31: case 0x34: case 0x50: case 0x51: case 0x54: n = 8; break;
        case 0x60: n = 12; break;
        // The offset stays on the size word, which counts itself, so the word is kept as words[0]
        // and the step over the data still comes out right.
        case 0x70: case 0x71: case 0x74: n = static_cast<size_t>(w(at)); break;
        default: n = 0; break;
        }
        for (size_t i = 0; i < n && at + i + 1 < b.size(); i += 2) o.words.push_back(w(at + i));
        at += n;
        out.push_back(o);
        if (o.op == 0xFF) break;
    }
    return out;
}

// The size goes in as a literal that must match the type, such as 108 for a line and 124 for a
// rectangle.
_VECTOROBJECT HeadOf(int type, int size) {
    _VECTOROBJECT o;
    Y_VecInitObject(&o);
    o.nType = type;
    o.nSize = size;
    return o;
}
// Only the x part of the width is set; the y part stays zero from the initialisation.
_VECTORPEN PenOf(COLORREF c, int width, int style = VECTOR_PS_SOLID) {
    _VECTORPEN p{};
    p.nSize = 20;
    p.LogPen.lopnStyle = static_cast<UINT>(style);
    p.LogPen.lopnWidth.x = width;
    p.LogPen.lopnColor = c;
    return p;
}
_VECTORBRUSH BrushOf(COLORREF c, int style = VECTOR_BS_SOLID) {
    _VECTORBRUSH b{};
    b.nSize = 16;
    b.LogBrush.lbStyle = static_cast<UINT>(style);
    b.LogBrush.lbColor = c;
    return b;
}

} // namespace

TEST_F(PctVector, DrawingsWrittenAsDrawingOpcodes) {
    Drawing d;
    _VECTORLAYERDESC ld{};
    ld.nSize = 57;
    std::strcpy(ld.szName, "L");
    ld.bVisible = 1;
    _VECTORLAYER l{};
    ASSERT_EQ(Y_VecAddLayer(&d.h, &ld, &l, 0), YX_OK);
    ASSERT_EQ(Y_VecSetActiveLayer(&d.h, &l), YX_OK);
    // The head is the first member of the full object, so pass it in place, not a copy of it. The
    // ASSERT leaves just this lambda when it fails, and the test goes on.
    auto add = [&](int type, _VECTOROBJECT &head) { ASSERT_EQ(Y_VecAddObject(&d.h, nullptr, type, &head, nullptr), YX_OK); };
    // two white lines of width 1 across the 200 x 100 extent
    _VECTORLINE a{HeadOf(VECTOR_LINE, 108), {{0, 0, 0, 0}, {200, 100, 0, 0}}, PenOf(0xFFFFFF, 1)};
    add(VECTOR_LINE, a.Object);
    // An exact repeat: the second line must not write pen colour and pen size again, which the
    // opcode sequence below checks.
    _VECTORLINE b = a;
    add(VECTOR_LINE, b.Object);
    // a filled rectangle without an outline
    _VECTORRECTANGLE r{HeadOf(VECTOR_RECTANGLE, 124), {{10, 10, 0, 0}, {50, 30, 0, 0}}, PenOf(0, 1, VECTOR_PS_NULL),
                       BrushOf(RGB(0, 0, 255))};
    add(VECTOR_RECTANGLE, r.Object);
    // a move and three Bezier points (width 2: a new pen size)
    std::vector<_VECTORPOINT> pts = {{0, 0, 0, 0}, {10, 20, 0, 0}, {20, 20, 0, 0}, {30, 0, 0, 0}};
    // One type for each point, in the same order, so both arrays need PointCount entries.
    std::vector<uint8_t> types = {VECTOR_PT_MOVETO, VECTOR_PT_BEZIERTO, VECTOR_PT_BEZIERTO, VECTOR_PT_BEZIERTO};
    _VECTORPOLYDRAW pd{};
    pd.Object = HeadOf(VECTOR_POLYDRAW, 80);
    pd.Point = pts.data();
    pd.PointCount = 4;
    pd.PointType = types.data();
    pd.Pen = PenOf(RGB(0, 128, 0), 2);
    pd.Brush = BrushOf(0, VECTOR_BS_HOLLOW);
    add(VECTOR_POLYDRAW, pd.Object);
    // text contributes nothing
    _VECTORTEXT t{};
    t.Object = HeadOf(VECTOR_TEXT, 184);
    t.Text = const_cast<char *>("x");
    t.Pen = PenOf(0, 1);
    t.Brush = BrushOf(0);
    t.Font.nSize = 64;
    t.CharHeight = 10;
    add(VECTOR_TEXT, t.Object);

    // Called once all objects are in, since an object added later would not count towards the
    // extent.
    Y_VecSetParallelogram(&d.h, nullptr, nullptr); // the extent from the objects
    const std::string file = dir + "/out.pct";
    ASSERT_EQ(Y_VecSaveFile(file.c_str(), &d.h, FILE_PCT, nullptr), YX_OK);
    const auto bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 552u);
    auto be = [&](size_t i) { return bytes[i] << 8 | bytes[i + 1]; };
    // The extent of 200 x 100 is scaled by 86.36: 100 gives 8636 and 200 gives 17272.
    EXPECT_EQ(be(518), 8636);  // bottom
    EXPECT_EQ(be(520), 17272); // right
    EXPECT_EQ(be(522), 0x0011);
    EXPECT_EQ(be(524), 0x02FF);
    const auto ops = Opcodes(bytes);
    std::vector<uint32_t> seq;
    for (const auto &o : ops) seq.push_back(o.op);
    // The rectangle without an outline brings a fill colour and a fill but no pen opcodes. The
    // Bezier shape then sets its own pen and, being hollow, is framed without a fill. Nothing
    // stands for the text.
    EXPECT_EQ(seq, (std::vector<uint32_t>{0x1A, 0x07, 0x20, 0x20, 0x1B, 0x34, 0x1A, 0x07, 0x70, 0xFF}));
    ASSERT_EQ(ops.size(), 10u);
    EXPECT_EQ(ops[0].words, (std::vector<int>{0, 0, 0}));   // white is written black
    EXPECT_EQ(ops[1].words, (std::vector<int>{1, 1}));      // width 1: pen size (1, 1)
    // The line from (0, 0) to (200, 100) starts at the bottom left. With y turned over, that is v
    // 8636, h 0, and its end is v 0, h 17272.
    EXPECT_EQ(ops[2].words, (std::vector<int>{8636, 0, 0, 17272})); // (v, h) pairs, y downwards
    EXPECT_EQ(ops[4].words[2], static_cast<int16_t>(0xFFFF)); // blue fills its word
    // Eleven words in all: one for the size, four for the box and three (v, h) pairs, so the size
    // reads 22 bytes.
    EXPECT_EQ(ops[8].words.size(), 5u + 6u);                // size, box, three points
    EXPECT_EQ(ops[8].words[0], 10 + 12);

    // and back: the same shapes, the drawing scaled
    Drawing back;
    struct_file_information fi{};
    ASSERT_EQ(Y_VecLoadFile(file.c_str(), &back.h, nullptr, &fi), YX_OK);
    std::vector<int> got;
    for (const auto &o : Objects(&back.h)) got.push_back(o.nType);
    // The Bezier shape comes back as a polygon, because it was written as one.
    EXPECT_EQ(got, (std::vector<int>{VECTOR_LINE, VECTOR_LINE, VECTOR_RECTANGLE, VECTOR_POLYGON}));
    const auto objs = Objects(&back.h);
    auto rect = Get<_VECTORRECTANGLE>(&back.h, objs[2]);
    EXPECT_EQ(rect.Brush.LogBrush.lbColor, RGB(0, 0, 255));
    EXPECT_EQ(rect.Pen.LogPen.lopnStyle, static_cast<UINT>(VECTOR_PS_NULL));
    // 40 units wide becomes 3454.4, and coordinates are whole numbers in the file, hence the
    // tolerance of 1.
    EXPECT_NEAR(rect.Point[1].x - rect.Point[0].x, 40 * 86.36, 1);
}

TEST_F(PctVector, ZeroHeightDrawingsAndMissingHandles) {
    Drawing d;
    _VECTORLAYERDESC ld{};
    ld.nSize = 57;
    ld.szName[0] = 'L';
    ld.bVisible = 1;
    _VECTORLAYER l{};
    ASSERT_EQ(Y_VecAddLayer(&d.h, &ld, &l, 0), YX_OK);
    Y_VecSetActiveLayer(&d.h, &l);
    // Both ends have y 5, so the extent is 200 wide and has no height.
    _VECTORLINE a{HeadOf(VECTOR_LINE, 108), {{0, 5, 0, 0}, {200, 5, 0, 0}}, PenOf(0, 1)};
    ASSERT_EQ(Y_VecAddObject(&d.h, nullptr, VECTOR_LINE, &a.Object, nullptr), YX_OK);
    Y_VecSetParallelogram(&d.h, nullptr, nullptr);
    const std::string file = dir + "/flat.pct";
    ASSERT_EQ(Y_VecSaveFile(file.c_str(), &d.h, FILE_PCT, nullptr), YX_OK);
    const auto bytes = ReadFile(file);
    const auto ops = Opcodes(bytes);
    ASSERT_GE(ops.size(), 3u);
    // One side of zero makes the whole frame zero, the width included, and the line collapses to
    // zeros but is still written.
    EXPECT_EQ(bytes[518] << 8 | bytes[519], 0);
    EXPECT_EQ(bytes[520] << 8 | bytes[521], 0);
    // The first two opcodes are the pen's colour and size; the line is the third.
    EXPECT_EQ(ops[2].words, (std::vector<int>{0, 0, 0, 0}));

    // an empty picture: no layer, and the engine's default size
    Drawing e;
    struct_file_information fi{};
    // A picture with nothing between header and end is accepted, and the layer is not created for
    // it.
    ASSERT_EQ(Load(Pict().End(), e, &fi), YX_OK);
    EXPECT_EQ(Y_VecGetLayerCount(&e.h), 0);
}

// LibreOffice Draw reads drawing opcodes: its render of our picture has
// the drawing's shapes where they are, sampled as ink over the picture's
// ink box (it fills with the pen's colour, so colours are not compared).
TEST_F(PctVector, LibreOfficeDrawsOurPictureAsDrawn) {
    Drawing d;
    _VECTORLAYERDESC ld{};
    ld.nSize = 57;
    ld.szName[0] = 'L';
    ld.bVisible = 1;
    _VECTORLAYER l{};
    ASSERT_EQ(Y_VecAddLayer(&d.h, &ld, &l, 0), YX_OK);
    ASSERT_EQ(Y_VecSetActiveLayer(&d.h, &l), YX_OK);
    // a rectangle in the top-left corner, an ellipse touching the right and bottom edges
    _VECTORRECTANGLE r{HeadOf(VECTOR_RECTANGLE, 124), {{0, 0, 0, 0}, {80, -60, 0, 0}}, PenOf(0, 1), BrushOf(0)};
    ASSERT_EQ(Y_VecAddObject(&d.h, nullptr, VECTOR_RECTANGLE, &r.Object, nullptr), YX_OK);
    _VECTORELLIPSE e{};
    e.Object = HeadOf(VECTOR_ELLIPSE, 112);
    // With radii 50 and 40 it spans x 100 to 200 and y -20 to -100. Together with the rectangle it
    // reaches all four sides of the 200 x 100 extent, so the ink box can stand for the extent.
    e.Point = _VECTORPOINT{150, -60, 0, 0};
    e.Pen = PenOf(0, 1);
    e.Brush = BrushOf(0);
    e.RadiusX = 50, e.RadiusY = 40;
    ASSERT_EQ(Y_VecAddObject(&d.h, nullptr, VECTOR_ELLIPSE, &e.Object, nullptr), YX_OK);
    // and a filled triangle along the top right (a polygon read without its
    // bounding box would lose it)
    std::vector<_VECTORPOINT> tri = {{100, 0, 0, 0}, {200, 0, 0, 0}, {200, -20, 0, 0}};
    _VECTORCURVECLOSED t{};
    t.Object = HeadOf(VECTOR_POLYGON, 80);
    t.Point = tri.data();
    t.PointCount = 3;
    t.Pen = PenOf(0, 1);
    t.Brush = BrushOf(0);
    t.PolyFillMode = 1;
    ASSERT_EQ(Y_VecAddObject(&d.h, nullptr, VECTOR_POLYGON, &t.Object, nullptr), YX_OK);
    Y_VecSetParallelogram(&d.h, nullptr, nullptr);
    ASSERT_EQ(Y_VecSaveFile((dir + "/lo.pct").c_str(), &d.h, FILE_PCT, nullptr), YX_OK);
    Sh("cd '" + dir + "' && soffice --headless --convert-to png --outdir '" + dir + "' lo.pct >/dev/null 2>&1 && "
       "convert lo.png -background white -alpha remove -depth 8 lo.ppm");
    Img png;
    ASSERT_TRUE(ReadPnm(dir + "/lo.ppm", png)) << "soffice (libreoffice) is needed";
    // The box starts inside out, so a render without ink leaves x1 at -1 and stops at the ASSERT
    // after the scan.
    int x0 = png.w, x1 = -1, y0 = png.h, y1 = -1;
    // A pixel counts as ink when its three channels average below 128, whatever its colour.
    auto ink = [&](int x, int y) {
        const uint32_t *p = &png.v[(static_cast<size_t>(y) * png.w + x) * 3];
        return p[0] + p[1] + p[2] < 3 * 128;
    };
    for (int y = 0; y < png.h; ++y)
        for (int x = 0; x < png.w; ++x)
            if (ink(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GT(x1, x0 + 40);
    const double bw = x1 - x0 + 1, bh = y1 - y0 + 1;
    EXPECT_NEAR(bw / bh, 2.0, 0.05); // the 200 x 100 extent
    int differ = 0, samples = 0;
    // 50 by 25 samples, each in the middle of a 4 x 4 unit cell, 1250 in all. Both u and v run
    // from 0 to 1 across the ink box.
    for (int j = 0; j < 25; ++j)
        for (int i = 0; i < 50; ++i) {
            const double u = (i + 0.5) / 50, v = (j + 0.5) / 25;
            const double x = 200 * u, y = -100 * v;
            // Below 1 inside the ellipse and 1 on its outline; 2500 and 1600 are the squares of
            // the radii.
            const double q = (x - 150) * (x - 150) / 2500 + (y + 60) * (y + 60) / 1600;
            // Positive inside the triangle: at (190, -10) it is -10 + 18 = 8, while at (110, -10)
            // it is -10 + 2 = -8.
            const double slant = y + (x - 100) / 5; // 0 on the triangle's long side
            // Samples close to an outline could fall either way through pen width and rounding.
            // The last term leaves out the triangle's sharp tip at (100, 0).
            const bool nearEdge = std::fabs(x - 80) < 4 || std::fabs(y + 60) < 4 || std::fabs(q - 1) < 0.12 ||
                                  std::fabs(slant) < 3 || (x > 96 && x < 104 && y > -4);
            if (nearEdge) continue;
            const bool want = (x < 80 && y > -60) || q < 1 || (x > 100 && slant > 0);
            ++samples;
            // The ink box is mapped straight on: v grows downwards like the image rows, and y was
            // negated above to match.
            differ += want != ink(x0 + static_cast<int>(u * bw), y0 + static_cast<int>(v * bh));
        }
    // Guards the comparison itself: if the edge margins grew until few samples were left, zero
    // differences would prove little.
    EXPECT_GT(samples, 800);
    EXPECT_EQ(differ, 0);
}
