// The drawing and bitmap dumps: their bytes, round trips, and what a
// damaged or lying dump does.
#include "vec_testkit.h"

#include <yx/yxplatform.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

// own namespace: the tests of a program are compiled as one unit
namespace dump_test {

using namespace vt;

namespace {

using Bytes = std::vector<uint8_t>;

std::string TempPath(const char *tag) {
    // The process id keeps test programs that run at the same time apart. Within one process the
    // tag must differ between files that are in use together.
    return "/tmp/yx_vecdump_" + std::to_string(getpid()) + "_" + tag;
}

// Holds a path and creates nothing. The destructor removes the file, also when an ASSERT leaves
// the test early.
struct TempFile {
    std::string path;
    explicit TempFile(const char *tag) : path(TempPath(tag)) {}
    ~TempFile() { std::remove(path.c_str()); }
};

Bytes ReadAll(const std::string &path) {
    // Opened at its end, so tellg gives the size. A file that could not be opened gives -1, which
    // is raised to 0, and the result is an empty vector.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    Bytes b(static_cast<size_t>(std::max<std::streamoff>(f.tellg(), 0)));
    f.seekg(0);
    f.read(reinterpret_cast<char *>(b.data()), static_cast<std::streamsize>(b.size()));
    return b;
}
void WriteAll(const std::string &path, const Bytes &b) {
    // Truncates, so a path can be written again with shorter content and keeps no old tail.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Opens the file, runs fn on the handle and closes it again, whatever status fn returns. With
// create the file is emptied and writable, without it read-only. If the open fails, fn is not
// called and the answer is -14.
template <class F> int WithStream(const std::string &path, bool create, F &&fn) {
    YFILE h = Y_RedirectedOpen(path.c_str(), create ? Y_O_BINARY | Y_O_RDWR | Y_O_CREAT | Y_O_TRUNC : Y_O_BINARY,
                               create ? Y_S_IWRITE : Y_S_IREAD);
    if (h == -1) return -14;
    const int s = fn(h);
    Y_RedirectedClose(h);
    return s;
}

Bytes DumpVector(_VECTORHANDLE *h, int *status = nullptr) {
    TempFile t("save");
    const int s = WithStream(t.path, true, [&](YFILE f) { return Y_VecDumpSaveVector(f, h); });
    if (status) *status = s;
    // EXPECT and not ASSERT: ASSERT returns without a value and cannot be used in a function that
    // returns one. After a failed save the caller gets whatever bytes reached the file.
    EXPECT_EQ(s, YX_OK);
    return ReadAll(t.path);
}

int LoadVector(_VECTORHANDLE *h, const Bytes &b) {
    // The loader reads from a file handle, so the bytes take the way through a temporary file.
    TempFile t("load");
    WriteAll(t.path, b);
    return WithStream(t.path, false, [&](YFILE f) { return Y_VecDumpLoadVector(f, h); });
}

// Reads a little-endian word. The top byte is widened to uint32_t before the shift, as a byte of
// 0x80 or more shifted by 24 would not fit an int. Nothing is checked here, so four bytes must
// exist at the position.
uint32_t U32(const Bytes &b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

// The item sequence of a stream: kind and length of each item, data bytes
// skipped.
std::vector<std::pair<char, uint32_t>> Items(const Bytes &b, size_t at) {
    std::vector<std::pair<char, uint32_t>> out;
    // An item starts with five bytes, the kind and a four-byte length. A '3' item is followed by
    // that many data bytes; for a 'U' item the length is all there is, so the next item starts at
    // once. A length that runs past the end stops the loop.
    while (at + 5 <= b.size()) {
        const uint32_t n = U32(b, at + 1);
        out.emplace_back(static_cast<char>(b[at]), n);
        at += 5 + (b[at] == '3' ? n : 0);
    }
    return out;
}

struct_YORL_Bitmap Gradient(int w, int h, int bpp, bool palette) {
    struct_YORL_Bitmap b{};
    EXPECT_EQ(Y_InitBitmap(&b, w, h, bpp), YX_OK);
    EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_NOTILES), YX_OK);
    // A row is as long as nBytesPerLine, so the padding at its end is filled too.
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int r = 0; r < h; ++r) {
        // The pattern wraps at 256: row 3, byte 30 gives 93 + 210 = 303, stored as 47. Rows and
        // columns differ, so swapped or shifted data shows up.
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(r * 31 + i * 7);
        Y_PutBitmapRow(&b, row.data(), r, static_cast<uint32_t>(row.size()));
    }
    if (palette) {
        RGBQUAD q[256];
        for (int i = 0; i < 256; ++i) q[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
        b.hPalette = Y_CreatePalette(q, 256);
    }
    // Returned by value with its pixel memory; the caller has to release it with Y_FreeBitmap.
    return b;
}

// A drawing with an object of every stored type, a hidden layer, a group
// with a clone of it, freed slots and a palette.
void FillEveryType(_VECTORHANDLE *h) {
    _VECTORLAYER l = ActiveLayer(h, "first");
    _VECTORLAYERDESC hidden = LayerDesc("hidden", 0);
    _VECTORLAYER l2{};
    ASSERT_EQ(Y_VecAddLayer(h, &hidden, &l2, 0), YX_OK);
    _VECTOROBJECT o{};
    _VECTORVERTEX v{};
    v.Object = Head(VECTOR_VERTEX, 80);
    v.Point = P(5, 5);
    v.Pen = Pen(0x123456);
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_VERTEX, &v, &o), YX_OK);
    // This line is deleted at the very end, after the last add, so no later object can take its
    // slot and the hole stays in the dump.
    _VECTOROBJECT gone = AddLine(h, P(0, 0), P(1, 1), &l);
    AddLine(h, P(10, 10), P(90, 40), &l);
    _VECTORRECTANGLE r = Rect(P(20, 20), P(60, 50), Pen(0xFF), Brush(0x00FF00));
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_RECTANGLE, &r, &o), YX_OK);
    std::vector<_VECTORPOINT> pl{P(0, 0), P(30, 70), P(80, 10)};
    _VECTORCURVEOPENED c = Curve(VECTOR_POLYLINE, pl, Pen(0xFF00FF, 3));
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_POLYLINE, &c, &o), YX_OK);
    std::vector<_VECTORPOINT> bz{P(0, 0), P(10, 50), P(50, 50), P(60, 0)};
    _VECTORCURVEOPENED b = Curve(VECTOR_POLYBEZIER, bz);
    ASSERT_EQ(Y_VecAddObject(h, &l2, VECTOR_POLYBEZIER, &b, &o), YX_OK);
    std::vector<_VECTORPOINT> pg{P(100, 0), P(140, 10), P(120, 60)};
    _VECTORCURVECLOSED g = Polygon(pg, 1, Pen(), Brush(0x808000));
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_POLYGON, &g, &o), YX_OK);
    std::vector<_VECTORPOINT> pd{P(0, 80), P(20, 100), P(40, 80), P(60, 100), P(80, 80)};
    // One type byte for each of the five points, in the same order.
    std::vector<uint8_t> pt{6, 2, 4, 4, 5};
    _VECTORPOLYDRAW d = PolyDraw(pd, pt);
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_POLYDRAW, &d, &o), YX_OK);
    _VECTORELLIPSE e{};
    e.Object = Head(VECTOR_ELLIPSE, 112);
    e.Point = P(150, 60);
    e.Pen = Pen(0x0000FF);
    e.Brush = Brush(0xFFFF00);
    e.RadiusX = 30;
    e.RadiusY = 12;
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_ELLIPSE, &e, &o), YX_OK);
    _VECTORCIRCLE ci{};
    ci.Object = Head(VECTOR_CIRCLE, 104);
    ci.Point = P(40, 120);
    ci.Pen = Pen();
    ci.Brush = Brush(0xFFFFFF, VECTOR_BS_HOLLOW);
    ci.Radius = 15;
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_CIRCLE, &ci, &o), YX_OK);
    _VECTORARC a{};
    a.Object = Head(VECTOR_ARC, 104);
    a.Point = P(100, 120);
    a.Pen = Pen(0x00AA00, 2);
    a.Radius = 20;
    a.StartAngle = 30;
    // A negative sweep turns the other way, from 30 down to -170, so the sign has to survive the
    // dump.
    a.SweepAngle = -200;
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_ARC, &a, &o), YX_OK);
    _VECTORELLIPTICALARC ea{};
    ea.Object = Head(VECTOR_ELLIPTICALARC, 112);
    ea.Point = P(160, 120);
    ea.Pen = Pen();
    ea.RadiusX = 20;
    ea.RadiusY = 10;
    ea.StartAngle = 0;
    ea.SweepAngle = 270;
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_ELLIPTICALARC, &ea, &o), YX_OK);
    // Pie and chord use the same record; the type in the head tells them apart.
    for (int type : {VECTOR_PIE, VECTOR_CHORD}) {
        _VECTORPIE p{};
        p.Object = Head(type, 120);
        p.Point = P(type == VECTOR_PIE ? 30 : 90, 160);
        p.Pen = Pen();
        p.Brush = Brush(0xC0C0FF);
        p.Radius = 18;
        p.StartAngle = 45;
        p.SweepAngle = 120;
        ASSERT_EQ(Y_VecAddObject(h, &l, type, &p, &o), YX_OK);
    }
    _VECTORTEXT t{};
    t.Object = Head(VECTOR_TEXT, 184);
    t.Point = P(120, 180);
    t.Text = const_cast<char *>("Dump\nme");
    t.CharHeight = 12;
    t.Pen = Pen();
    t.Brush = Brush(0);
    t.Font.nSize = 64;
    std::strcpy(t.Font.LogFont.lfFaceName, "Arial");
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_TEXT, &t, &o), YX_OK);
    _VECTORRASTER ra{};
    ra.Object = Head(VECTOR_RASTER, 248);
    ra.Point[0] = P(170, 150);
    ra.Point[1] = P(190, 170);
    ra.Bitmap.nSize = 160;
    struct_YORL_Bitmap img = Gradient(5, 4, 24, false);
    // The struct copy shares the pixels with img, which is freed right after the add. The drawing
    // is dumped and painted later, so the add must have taken pixels of its own.
    ra.Bitmap.Bitmap = img;
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_RASTER, &ra, &o), YX_OK);
    Y_FreeBitmap(&img);
    _VECTORGROUPDESC gd = GroupDesc("block");
    _VECTORGROUP grp{};
    ASSERT_EQ(Y_VecAddGroup(h, &gd, &grp, 0), YX_OK);
    _VECTORLINE gl = Line(P(0, 0), P(10, 5), Pen(0x0080FF));
    ASSERT_EQ(Y_VecAddObjectToGroup(h, &grp, VECTOR_LINE, &gl, &o), YX_OK);
    _VECTORCLONE cl{};
    cl.Object = Head(VECTOR_CLONE, 164);
    cl.Point = P(60, 140);
    // The clone refers to the group by its handle, so the group has to be added before it.
    cl.Group = grp;
    cl.Flags = VECTOR_CLONE_USE_POINT_AS_ORIGIN;
    cl.Pen = Pen();
    cl.Brush = Brush();
    cl.Scale = P(2, 2, 1);
    cl.Rotation = P(0, 0, 30);
    ASSERT_EQ(Y_VecAddObject(h, &l, VECTOR_CLONE, &cl, &o), YX_OK);
    ASSERT_EQ(Y_VecDeleteObject(h, &gone, 0), YX_OK); // a freed slot inside the array
    ASSERT_EQ(Y_VecSetParallelogram(h, nullptr, nullptr), YX_OK);
    // The bitmap is made only for its palette. The drawing keeps a duplicate, so the bitmap can go
    // straight after.
    struct_YORL_Bitmap pal = Gradient(1, 1, 8, true);
    ASSERT_EQ(Y_VecSetPalette(h, pal.hPalette), YX_OK);
    Y_FreeBitmap(&pal);
}

// Paints the drawing into a fresh 24-bit bitmap and joins its rows into one vector, so that two
// drawings can be compared with a single equality.
Bytes Render(_VECTORHANDLE *h, int size = 200) {
    struct_YORL_Bitmap b{};
    EXPECT_EQ(Y_InitBitmap(&b, size, size, 24), YX_OK);
    EXPECT_EQ(Y_AllocateBitmap(&b, ALLOC_NOTILES), YX_OK);
    EXPECT_EQ(Y_VecRealize(&b, h, 1), YX_OK);
    Bytes px(static_cast<size_t>(b.nBytesPerLine) * size);
    for (int r = 0; r < size; ++r)
        Y_GetBitmapRow(&b, px.data() + static_cast<size_t>(r) * b.nBytesPerLine, r, static_cast<uint32_t>(b.nBytesPerLine));
    Y_FreeBitmap(&b);
    return px;
}

} // namespace

TEST(VectorDump, EmptyDrawingIsTheSignatureAndTheRecordAsItems) {
    Drawing d;
    const Bytes b = DumpVector(&d);
    ASSERT_GE(b.size(), 24u);
    // The length 16 is given because the string would otherwise end at its first zero byte.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 16), std::string("VECDUMP1\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(U32(b, 16), 1u); // version
    EXPECT_EQ(U32(b, 20), 0u); // no palette
    using I = std::pair<char, uint32_t>;
    // An empty array gives two items: 32 bytes of its record, then a 'U' of length 0 for the data
    // it does not have.
    const std::vector<I> want{I{'3', 333}, {'3', 88},
                              {'3', 32}, {'U', 0}, {'3', 32}, {'U', 0}, {'3', 32}, {'U', 0}, {'3', 32}, {'U', 0},
                              {'3', 32}, {'U', 0}, // bitmap pool
                              {'3', 4},            // repaint flags
                              {'3', 32}, {'U', 0}, {'3', 32}, {'U', 0}, {'3', 32}, {'U', 0}, // layers, groups, pending
                              {'U', 0}, {'3', 4}, {'U', 0}, {'3', 4}, {'U', 0}, {'U', 0}};
    EXPECT_EQ(Items(b, 24), want);
    // the 333 bytes of the record's head in their documented places
    const size_t h = 24 + 5;
    EXPECT_EQ(U32(b, h + 0), 737u);
    EXPECT_EQ(U32(b, h + 4), VECTOR_SIGNATURE);
    EXPECT_EQ(U32(b, h + 12), 1u);          // unbind mode
    EXPECT_EQ(U32(b, h + 40), 0xFFFFFFu);   // background
    EXPECT_EQ(U32(b, h + 44), 0xFFFFFFFFu); // no active layer
    // The blocks follow without gaps: 48 + 88 for the transformation and 60 for the camera make
    // 196, the marker's 44 make 240, the unit's 61 make 301 and the hit test's 12 make 313. A
    // field that changes its size moves everything after it.
    EXPECT_EQ(U32(b, h + 48), 88u);         // view transformation
    EXPECT_EQ(U32(b, h + 196), 44u);        // marker
    EXPECT_EQ(U32(b, h + 224), 16u);        // its brush, 16 bytes here
    EXPECT_EQ(U32(b, h + 236), 5u);         // hatch
    EXPECT_EQ(U32(b, h + 240), 61u);        // unit
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[h + 256])), "pixels");
    EXPECT_EQ(U32(b, h + 301), 12u);        // hit test
    EXPECT_EQ(U32(b, h + 305), 2u);
    EXPECT_EQ(U32(b, h + 313), 2u);         // polygon mode
    EXPECT_EQ(U32(b, h + 325), 0x7F7F7Fu);  // ambient
    EXPECT_EQ(U32(b, h + 329), 0u);         // palette handle
    EXPECT_EQ(U32(b, h + 333 + 5), 268u);   // geometry block
    // the pools with their documented element sizes: vertex 28, pen 24,
    // brush 20, font 68, bitmap 164
    size_t at = h + 333 + 5 + 88;
    for (uint32_t elem : {28u, 24u, 20u, 68u, 164u}) {
        // The array record states 36 bytes although its item carries 32; the element size is at
        // offset 24. One pool takes 5 + 32 + 5 = 42 bytes, which is the step of the loop.
        EXPECT_EQ(U32(b, at + 5), 36u);
        EXPECT_EQ(U32(b, at + 5 + 24), elem);
        at += 5 + 32 + 5;
    }
}

TEST(VectorDump, EveryTypeSurvivesARoundTripByteForByteAndPixelForPixel) {
    Drawing src;
    FillEveryType(&src);
    const Bytes first = DumpVector(&src);
    // one raster dump follows the record, for the one live bitmap
    const std::string text(first.begin(), first.end());
    // Looks for the raster signature, its zero padding and the version word 1 as 20 bytes; the
    // explicit length keeps the zeros in.
    EXPECT_NE(text.find(std::string("RASDUMP1\0\0\0\0\0\0\0\0\1\0\0\0", 20)), std::string::npos);
    Drawing dst;
    ActiveLayer(&dst, "old");
    AddLine(&dst, P(1, 1), P(2, 2), nullptr); // replaced, not merged
    EventLog log;
    log.Attach(&dst);
    ASSERT_EQ(LoadVector(&dst, first), YX_OK);
    // the callback sees only the load's own before and after
    EXPECT_EQ(log.Codes(), (std::vector<int>{VECTOREVENT_DUMPLOADVECTOR, VECTOREVENT_DUMPLOADVECTOR}));
    // Detached, so that the edits below are not logged.
    dst->pfnCallback = nullptr;
    EXPECT_EQ(Types(&dst), Types(&src));
    EXPECT_NE(dst->hPalette, nullptr);
    const Bytes second = DumpVector(&dst);
    EXPECT_EQ(second.size(), first.size());
    // Stops at the first byte that differs and writes both dumps to files, which is easier to work
    // with than a printout of two whole vectors.
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i)
        if (first[i] != second[i]) {
            ADD_FAILURE() << "dumps differ first at byte " << i;
            WriteAll("/tmp/vf_a.bin", first);
            WriteAll("/tmp/vf_b.bin", second);
            break;
        }
    EXPECT_EQ(Render(&dst), Render(&src));
    // the loaded drawing is a working one: its pools share and count again
    const auto before = Vertices(&dst).size();
    // A handle built by hand: its size, 8, and the index 0, the first layer of the loaded drawing.
    // The group below is named in the same way.
    _VECTORLAYER l{8, 0};
    AddLine(&dst, P(10, 10), P(90, 40), &l);
    EXPECT_EQ(Vertices(&dst).size(), before + 2); // unbind mode: own vertices
    // The handles are collected first, so the deletes do not disturb the list being walked.
    const auto objs = Objects(&dst);
    for (auto o : objs) ASSERT_EQ(Y_VecDeleteObject(&dst, &o, 0), YX_OK);
    const _VECTORGROUP grp{8, 0};
    // The group's own line holds vertices as well, so the group has to go before the counts can
    // all be zero.
    ASSERT_EQ(Y_VecDeleteGroup(&dst, &grp), YX_OK);
    for (const auto &v : Vertices(&dst)) EXPECT_EQ(v.nRefCount, 0) << "a vertex still counted after every object went";
}

// YX_WRITE_DUMP_SEEDS=<folder> writes the dump reader's fuzz seeds.
TEST(VectorDump, SeedsForTheFuzzTarget) {
    const char *dir = std::getenv("YX_WRITE_DUMP_SEEDS");
    if (!dir) GTEST_SKIP() << "seeds are written on request only";
    Drawing empty;
    // The folder must exist: WriteAll neither creates it nor reports a failed write.
    WriteAll(std::string(dir) + "/empty.vecdump", DumpVector(&empty));
    Drawing small;
    _VECTORLAYER l = ActiveLayer(&small);
    AddLine(&small, P(1, 2), P(30, 40), &l);
    std::vector<_VECTORPOINT> pl{P(0, 0), P(30, 70), P(80, 10), P(5, 5)};
    std::vector<uint8_t> types{6, 4, 4, 4};
    _VECTORPOLYDRAW d = PolyDraw(pl, types);
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&small, &l, VECTOR_POLYDRAW, &d, &o), YX_OK);
    _VECTORCIRCLE ci{};
    ci.Object = Head(VECTOR_CIRCLE, 104);
    ci.Point = P(40, 12);
    ci.Pen = Pen();
    ci.Brush = Brush();
    ci.Radius = 5;
    ASSERT_EQ(Y_VecAddObject(&small, &l, VECTOR_CIRCLE, &ci, &o), YX_OK);
    WriteAll(std::string(dir) + "/small.vecdump", DumpVector(&small));
    struct_YORL_Bitmap b = Gradient(3, 2, 8, true);
    TempFile t("seed");
    ASSERT_EQ(WithStream(t.path, true, [&](YFILE f) { return Y_VecDumpSaveRaster(f, &b); }), YX_OK);
    WriteAll(std::string(dir) + "/small.rasdump", ReadAll(t.path));
    Y_FreeBitmap(&b);
}

TEST(VectorDump, RasterDumpOfAPalettedBitmap) {
    struct_YORL_Bitmap b = Gradient(10, 10, 8, true);
    // Set to a value of its own so that the reload shows the field came from the dump.
    b.nXResolution = 300;
    TempFile t("ras");
    ASSERT_EQ(WithStream(t.path, true, [&](YFILE f) { return Y_VecDumpSaveRaster(f, &b); }), YX_OK);
    const Bytes raw = ReadAll(t.path);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 8), "RASDUMP1");
    EXPECT_EQ(U32(raw, 20), 256u);
    // The items start after the 24-byte head and 256 palette entries of 4 bytes.
    const auto items = Items(raw, 24 + 1024);
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0], std::make_pair('U', 0u));   // memory handle
    // Ten pixels of 8 bits are padded to 12 bytes, a multiple of four.
    EXPECT_EQ(items[1], std::make_pair('U', 120u)); // 10 rows of 12 bytes
    EXPECT_EQ(items[2], std::make_pair('3', 120u));
    EXPECT_EQ(items[3], std::make_pair('3', 100u));
    struct_YORL_Bitmap back{};
    ASSERT_EQ(WithStream(t.path, false, [&](YFILE f) { return Y_VecDumpLoadRaster(f, &back); }), YX_OK);
    EXPECT_EQ(back.nWidth, 10);
    EXPECT_EQ(back.nXResolution, 300);
    ASSERT_NE(back.hPalette, nullptr);
    RGBQUAD q[256], qb[256];
    Y_GetPaletteEntries(b.hPalette, 0, 256, q);
    Y_GetPaletteEntries(back.hPalette, 0, 256, qb);
    EXPECT_EQ(std::memcmp(q, qb, sizeof q), 0);
    for (int r = 0; r < 10; ++r) {
        uint8_t x[12], y[12];
        Y_GetBitmapRow(&b, x, r, 12);
        Y_GetBitmapRow(&back, y, r, 12);
        // Compares the 10 pixel bytes and leaves the 2 bytes of padding out.
        EXPECT_EQ(std::memcmp(x, y, 10), 0) << "row " << r;
    }
    Y_FreeBitmap(&back);
    Y_FreeBitmap(&b);
}

TEST(VectorDump, ItemReaderRefusesUnknownItemsAndOverlongOnes) {
    TempFile t("items");
    // In a stream 0x33 is '3', 0x55 is 'U', and the length follows with its low byte first. The
    // last case shows that items fill the destination one after another: two items of 2 bytes make
    // up the 4 wanted.
    struct Case {
        Bytes stream;
        uint32_t len;
        int want;
    };
    const std::vector<Case> cases{
        {{0x34, 4, 0, 0, 0, 1, 2, 3, 4}, 4, YX_ERR_PARAMETER},     // item byte '4'
        {{0x33, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 4, YX_ERR_PARAMETER}, // longer than the destination
        {{0x33, 4, 0, 0, 0, 1, 2}, 4, YX_ERR_READ},                // the stream ends early
        {{0x55, 0xFF, 0xFF, 0xFF, 0x7F}, 8, YX_ERR_PARAMETER},     // a block larger than the stream
        {{0x33, 2, 0, 0, 0, 1, 2, 0x33, 2, 0, 0, 0, 3, 4}, 4, YX_OK},
    };
    for (const Case &c : cases) {
        WriteAll(t.path, c.stream);
        uint8_t dest[16] = {};
        EXPECT_EQ(WithStream(t.path, false, [&](YFILE f) { return Y_VecDumpLoad(f, dest, c.len, 1); }), c.want);
    }
    // a data item and a block read back through the generic reader
    ASSERT_EQ(WithStream(t.path, true,
                         [&](YFILE f) {
                             const uint32_t v = 7;
                             // Writes a value, the announcement of a 3-byte block and the block's
                             // content, "ab" with its final zero. The unknown kind 0x34 at the end
                             // is refused, which gives the status expected of the whole call; the
                             // three items before it are in the file.
                             int s = Y_VecDumpSave(f, VECDUMP_ITEM_DATA, 4, &v);
                             if (s == YX_OK) s = Y_VecDumpSave(f, VECDUMP_ITEM_BLOCK, 3, nullptr);
                             if (s == YX_OK) s = Y_VecDumpSave(f, VECDUMP_ITEM_DATA, 3, "ab");
                             return s == YX_OK ? Y_VecDumpSave(f, 0x34, 0, nullptr) : s;
                         }),
              YX_ERR_PARAMETER);
    // Packed, because the reader fills the destination without gaps: the pointer has to follow the
    // four-byte value directly, where normal alignment would leave a hole on a 64-bit build.
    struct {
        uint32_t v;
        char *p;
    } __attribute__((packed)) dest{};
    ASSERT_EQ(WithStream(t.path, false, [&](YFILE f) { return Y_VecDumpLoad(f, &dest, sizeof dest, 1); }), YX_OK);
    EXPECT_EQ(dest.v, 7u);
    ASSERT_NE(dest.p, nullptr);
    EXPECT_STREQ(dest.p, "ab");
    // The loader allocated the block for the 'U' item and put its address into the record; the
    // caller releases it with free.
    std::free(dest.p);
}

TEST(VectorDump, WrongSignaturesAndVersionsLeaveTheDrawingAlone) {
    Drawing src;
    FillEveryType(&src);
    Bytes b = DumpVector(&src);
    Drawing dst;
    _VECTORLAYER l = ActiveLayer(&dst);
    AddLine(&dst, P(1, 1), P(2, 2), &l);
    Bytes v2 = b;
    // Byte 16 is the low byte of the version, so this dump claims version 2.
    v2[16] = 2;
    EXPECT_EQ(LoadVector(&dst, v2), YX_ERR_FORMAT);
    Bytes sig = b;
    sig[7] = '2';
    EXPECT_EQ(LoadVector(&dst, sig), YX_ERR_FORMAT);
    Bytes pal = b;
    // The low bytes of the palette count: 1 + 1 * 256 = 257, one more than the limit.
    pal[20] = 1;
    pal[21] = 1; // 257 entries
    EXPECT_EQ(LoadVector(&dst, pal), YX_ERR_FORMAT);
    // Ten bytes do not even hold the 16-byte signature, so this is a read error and not a format
    // error.
    EXPECT_EQ(LoadVector(&dst, Bytes(b.begin(), b.begin() + 10)), YX_ERR_READ);
    EXPECT_EQ(Objects(&dst).size(), 1u); // signature failures touch nothing
}

// Truncations at every item and lying item lengths and record words of a
// real dump: a status, never a crash; a failed load leaves an empty
// drawing, a successful one a drawing that paints, dumps and frees.
TEST(VectorDump, DamagedDumpsAnswerAStatusAndLeaveAnEmptyDrawing) {
    Drawing src;
    FillEveryType(&src);
    const Bytes good = DumpVector(&src);
    // item heads, and the words of records that are not zero or a guard
    std::vector<size_t> heads, words;
    // 1048 is the 24-byte head plus 256 palette entries of 4 bytes, so it is right only for a dump
    // with a full palette, which FillEveryType sets.
    for (size_t at = 1048; at + 5 <= good.size();) {
        if (good[at] != '3' && good[at] != 'U') break; // the raster dumps' signatures
        const uint32_t n = U32(good, at + 1);
        // A freed slot is dumped as a data item that starts with the guard. Its content means
        // nothing to a reader, so it is left out of the positions to damage.
        const bool placeholder = good[at] == '3' && n >= 4 && U32(good, at + 5) == VECTOR_ARRAY_GUARD;
        if (!placeholder) heads.push_back(at);
        if (good[at] == '3' && !placeholder)
            for (size_t w = at + 5; w + 4 <= at + 5 + n; w += 4)
                if (U32(good, w) != 0 && U32(good, w) != VECTOR_ARRAY_GUARD) words.push_back(w);
        at += 5 + (good[at] == '3' ? n : 0);
    }
    // Makes sure the walk got through the records; a wrong start would find few heads and leave
    // the rest of the test with little to do.
    ASSERT_GT(heads.size(), 50u);
    int failures = 0, loads = 0;
    auto attempt = [&](const Bytes &b) {
        // A fresh drawing for each attempt, so a bad load cannot affect the next.
        Drawing d;
        ++loads;
        const int s = LoadVector(&d, b);
        if (s != YX_OK) {
            ++failures;
            EXPECT_TRUE(s == YX_ERR_READ || s == YX_ERR_FORMAT || s == YX_ERR_PARAMETER || s == YX_ERR_NO_MEMORY) << s;
            EXPECT_EQ(Y_VecIsEmpty(&d), 1);
            // The pools must be empty too: objects that are gone while their vertices stay would
            // mean the load was undone only in part.
            EXPECT_EQ(d->Geometry.Vertices.nLive, 0);
        } else {
            struct_YORL_Bitmap b{};
            Y_InitBitmap(&b, 32, 32, 24);
            Y_AllocateBitmap(&b, ALLOC_NOTILES);
            Y_VecRealize(&b, &d, 1); // may answer a pool status for a damaged entry
            Y_FreeBitmap(&b);
            int st = 0;
            DumpVector(&d, &st);
        }
    };
    for (size_t k = 0; k < heads.size(); ++k) {
        // Cuts the stream 3 bytes into an item head, after the kind and two of the four length
        // bytes.
        attempt(Bytes(good.begin(), good.begin() + static_cast<long>(heads[k]) + 3));
        // Lengths that lie in different ways: nothing, the largest value, one just below the
        // signed limit where a sum can overflow, and a small odd one.
        for (uint32_t v : {0u, 0xFFFFFFFFu, 0x7FFFFFF0u, 7u}) {
            Bytes b = good;
            std::memcpy(&b[heads[k] + 1], &v, 4);
            attempt(b);
        }
        Bytes kind = good;
        // The same length under the other kind: data bytes are then read as item heads, or the
        // following heads as data.
        kind[heads[k]] = kind[heads[k]] == '3' ? 'U' : '3';
        attempt(kind);
    }
    // Takes every fifth word only, with two values each. 1000 is a plausible number that is too
    // large for most indices here, where 0xFFFFFFFF reads as -1.
    for (size_t k = 0; k < words.size(); k += 5)
        for (uint32_t v : {0xFFFFFFFFu, 1000u}) {
            Bytes b = good;
            std::memcpy(&b[words[k]], &v, 4);
            attempt(b);
        }
    // Not every damage can be noticed, as a changed coordinate is still a valid one, but more than
    // a quarter must be refused or the checks are not being reached.
    EXPECT_GT(failures, loads / 4);
    std::printf("%d damaged dumps, %d refused\n", loads, failures);
}

TEST(VectorDump, ShortWritesAreReported) {
    Drawing src;
    FillEveryType(&src);
    // /dev/full takes nothing
    YFILE f = Y_RedirectedOpen("/dev/full", Y_O_BINARY | Y_O_RDWR, Y_S_IWRITE);
    ASSERT_NE(f, -1);
    EXPECT_EQ(Y_VecDumpSaveVector(f, &src), YX_ERR_WRITE);
    Y_RedirectedClose(f);
}

} // namespace dump_test
