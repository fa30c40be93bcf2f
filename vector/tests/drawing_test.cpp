// The drawing record, the array and the pools, and events.
#include "vec_testkit.h"

#include <yx/yxplatform.h>

#include <dlfcn.h>

#include <cstddef>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

// own namespace: the tests of a program are compiled as one unit
namespace drawing_test {

using namespace vt;

namespace {

// First in the program, so the tables are filled by concurrent calls.
TEST(VectorDrawing, ConcurrentFirstInitsAreSafe) {
    // Eight threads each initialise and use a drawing of their own, so what they share is the
    // library's own tables. A test placed before this one that calls the library would take away
    // the first concurrent use.
    std::vector<std::thread> ts;
    // One int per thread, not vector<bool>: separate ints are separate memory locations, so the
    // threads can write without a lock, while packed bits would race.
    std::vector<int> ok(8, 0);
    for (int i = 0; i < 8; ++i)
        ts.emplace_back([&ok, i] {
            Drawing d;
            const _VECTORLAYER l = ActiveLayer(&d);
            ok[static_cast<size_t>(i)] = AddLine(&d, P(0, 0), P(i, 1), &l).nType == VECTOR_LINE;
        });
    // The results may be read only after every join, which orders the writes of the threads before
    // the comparison.
    for (auto &t : ts) t.join();
    EXPECT_EQ(ok, std::vector<int>(8, 1));
}

TEST(VectorDrawing, InitFillsTheDocumentedDefaults) {
    _VECTORHANDLE h;
    // Filling the record with 0xCD first makes a field that the init leaves unset show up as
    // garbage instead of passing as zero.
    std::memset(&h, 0xCD, sizeof h);
    ASSERT_EQ(Y_VecInit(&h), YX_OK);
    // The unary plus makes a temporary copy of the field. The EXPECT macros take their arguments
    // by reference, and a reference cannot bind to a field of a packed record, so the plus has to
    // stay.
    EXPECT_EQ(+h.nSize, 737);
    EXPECT_EQ(+h.dwSignature, VECTOR_SIGNATURE);
    EXPECT_EQ(+h.nBindVertices, VECTOR_UNBIND_VERTICES);
    EXPECT_EQ(+h.crBackground, 0xFFFFFFu);
    EXPECT_EQ(+h.nActiveLayer, -1);
    EXPECT_EQ(+h.ViewTransform.nSize, 88);
    EXPECT_EQ(+h.ViewTransform.Scale.z, 1.0);
    EXPECT_EQ(+h.Camera.nSize, 60);
    EXPECT_EQ(+h.Marker.dwFlags, 11u);
    EXPECT_EQ(+h.Marker.Brush.LogBrush.lbHatch, 5u);
    EXPECT_EQ(+h.Unit.nUnit, 11);
    EXPECT_STREQ(h.Unit.Name, "pixels");
    EXPECT_EQ(+h.HitTest.nDistance, 2);
    EXPECT_EQ(+h.nPolygonMode, 2);
    EXPECT_EQ(+h.crAmbient, 0x7F7F7Fu);
    EXPECT_EQ(+h.Geometry.nSize, 268);
    EXPECT_EQ(+h.Geometry.Vertices.nGrowStep, 1000);
    EXPECT_EQ(+h.Geometry.Pens.nGrowStep, 100);
    EXPECT_EQ(+h.dwRepaint, 1u);
    EXPECT_EQ(+h.Layers.nGrowStep, 10);
    EXPECT_EQ(+h.nNesting, 0);
    EXPECT_EQ(Y_VecIs3D(&h), 1) << "an all-zero extent has equal z";
    EXPECT_EQ(Y_VecInit(nullptr), YX_ERR_PARAMETER);
    Y_VecFree(&h);
}

// Every name of the ordinal table is exported, once.
TEST(VectorDrawing, TheOrdinalTableNamesTheExports) {
    // Lines of the table hold an ordinal and a name; empty lines and lines starting with # are
    // passed over.
    std::ifstream f(std::string(YX_SOURCE_DIR) + "/vector/kernel/ordinals.txt");
    ASSERT_TRUE(f.good());
    std::set<int> ordinals;
    std::string line;
    int names = 0;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        int ordinal;
        std::string name;
        in >> ordinal >> name;
        // insert().second is false when the ordinal is already in the set, so a number given to
        // two names fails here.
        EXPECT_TRUE(ordinals.insert(ordinal).second) << ordinal;
        // RTLD_DEFAULT looks the name up in the global scope of the running process, so a function
        // that exists but is not exported is reported too.
        EXPECT_NE(dlsym(RTLD_DEFAULT, name.c_str()), nullptr) << name;
        ++names;
    }
    // Without this floor an empty or cut table would pass, as the loop would check nothing.
    EXPECT_GT(names, 100);
}

TEST(VectorDrawing, FreeLeavesAnEmptyDrawingWithTheSameCallback) {
    Drawing d;
    EventLog log;
    log.Attach(&d);
    const _VECTORLAYER l = ActiveLayer(&d);
    AddLine(&d, P(0, 0), P(1, 1), &l);
    // The size field is put one below 737 so that the free is refused, and is set right again
    // below, as the second free needs the true size.
    d->nSize = 736;
    EXPECT_EQ(Y_VecFree(&d), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecGetLayerCount(&d), 1) << "a wrong size field changes nothing";
    d->nSize = 737;
    ASSERT_EQ(Y_VecFree(&d), YX_OK);
    // The freed record is back at its defaults and can be used again; the callback pair is what
    // the free keeps.
    EXPECT_EQ(+d->dwSignature, VECTOR_SIGNATURE);
    EXPECT_EQ(+d->nActiveLayer, -1);
    EXPECT_EQ(+d->pfnCallback, &EventLog::Callback);
    EXPECT_EQ(Y_VecIsEmpty(&d), 1);
    EXPECT_EQ(+d->nNesting, 0);
    // The after-event of the free is the last one logged, so the callback has to outlive the
    // clearing of the drawing's content.
    EXPECT_EQ(log.seen.back().code, VECTOREVENT_FREE);
    EXPECT_EQ(log.seen.back().phase, 1);
}

TEST(VectorDrawing, ALockedDrawingIsNotFreed) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    AddLine(&d, P(0, 0), P(1, 1), &l);
    // The argument is taken as a truth value: 5 is stored as 1.
    ASSERT_EQ(Y_VecSetLocked(&d, 5), YX_OK);
    EXPECT_EQ(+d->bLocked, 1);
    EXPECT_EQ(Y_VecFree(&d), YX_ERR_VEC_LOCKED);
    EXPECT_EQ(Objects(&d).size(), 1u);
    // A null drawing answers as locked, so a caller that tests the lock before a change holds
    // back. The background colour of a null drawing reads as 0.
    EXPECT_EQ(Y_VecIsLocked(nullptr), 1);
    EXPECT_EQ(Y_VecGetBackgroundColor(nullptr), 0u);
}

TEST(VectorDrawing, GetSizeModes) {
    // Mode 0 fits the extent into the box and keeps its ratio: 200x100 in 50x50 scales by
    // min(0.25, 0.5) to 50x25. Mode 2 keeps the width and derives the height, 400 * 100 / 200 =
    // 200; mode 3 does the reverse. Modes 1 and 9 return the box as given. Results stay at 1 or
    // above: 1e9x1 in 10x10 would give a height near zero and gives 1, and a zero width gives 1x1.
    struct Case {
        double w, h;
        int mode;
        uint32_t W, H, wantW, wantH;
    } cases[] = {
        {200, 100, 0, 50, 50, 50, 25},    {200, 100, 2, 400, 0, 400, 200}, {200, 100, 3, 0, 50, 100, 50},
        {200, 100, 1, 30, 70, 30, 70},    {200, 100, 9, 30, 70, 30, 70},   {100, 200, 0, 60, 60, 30, 60},
        {0, 100, 0, 50, 50, 1, 1},        {200, 100, 0, 1, 1, 1, 1},       {1e9, 1, 0, 10, 10, 10, 1},
    };
    for (const auto &c : cases) {
        Drawing d;
        const _VECTORPOINT lo = P(0, 0), hi = P(c.w, c.h);
        ASSERT_EQ(Y_VecSetParallelogram(&d, &lo, &hi), YX_OK);
        // Y_VecGetSize reads the box from W and H and writes the answer over them, so each case
        // works on copies.
        uint32_t W = c.W, H = c.H;
        ASSERT_EQ(Y_VecGetSize(&d, c.mode, &W, &H), YX_OK);
        EXPECT_EQ(W, +c.wantW) << c.w << "x" << c.h << " mode " << c.mode;
        EXPECT_EQ(H, +c.wantH) << c.w << "x" << c.h << " mode " << c.mode;
    }
    Drawing d;
    // The low corner lies right of the high one, so the width is 0 - 10 = -10. That is an error,
    // unlike the zero width in the table.
    const _VECTORPOINT lo = P(10, 0), hi = P(0, 5);
    Y_VecSetParallelogram(&d, &lo, &hi);
    uint32_t W = 5, H = 5;
    EXPECT_EQ(Y_VecGetSize(&d, 0, &W, &H), YX_ERR_PARAMETER) << "a negative extent";
}

TEST(VectorDrawing, DirtyTransformAndCameraByType) {
    Drawing d;
    // Whether a rotation matters depends on the type. A circle answers 0 for a turn of 45 about z
    // but 1 for a tilt of 10 about x; a rectangle answers 0 for 90 and 1 for 180. The expected
    // values are exact per row, so a change to the rule has to be checked against each of them.
    struct Case {
        double rx, ry, rz;
        int type, want;
    } cases[] = {
        {0, 0, 90, VECTOR_RECTANGLE, 0}, {0, 0, 180, VECTOR_RECTANGLE, 1}, {0, 360, 270, VECTOR_RASTER, 0},
        {10, 0, 0, VECTOR_CIRCLE, 1},    {0, 0, 45, VECTOR_CIRCLE, 0},     {5, 0, 0, VECTOR_TEXT, 1},
        {5, 0, 10, VECTOR_TEXT, 0},      {30, 30, 30, VECTOR_LINE, 0},
    };
    for (const auto &c : cases) {
        const _VECTORPOINT r = P(c.rx, c.ry, c.rz);
        ASSERT_EQ(Y_VecSetRotation(&d, &r, nullptr, nullptr, 0), YX_OK);
        EXPECT_EQ(Y_VecIsDirtyTransformAndCamera(&d, c.type), +c.want) << c.rx << " " << c.ry << " " << c.rz;
    }
    // The last rotation of the loop, 30 about each axis, is still set, and a line answered 0 under
    // it. The 1 below therefore comes from the perspective flag alone.
    _VECTORCAMERA cam{};
    cam.UsePerspective = 1;
    Y_VecSetCamera(&d, &cam);
    EXPECT_EQ(Y_VecIsDirtyTransformAndCamera(&d, VECTOR_LINE), 1);
}

TEST(VectorDrawing, SettersRaiseTheirEventsWithFlagsAndUndoBit) {
    Drawing d;
    EventLog log;
    log.Attach(&d);
    // The init leaves the repaint flag at 1, so it is cleared here; otherwise the check after the
    // setter would prove nothing.
    d->dwRepaint = 0;
    ASSERT_EQ(Y_VecSetBackgroundColor(&d, 0x123456), YX_OK);
    // A successful setter logs two events, one before and one after, so the entries 0, 2 and 4 are
    // the before-events of the three setters. The flags carry the new value joined with the undo
    // bit.
    EXPECT_EQ(+log.seen[0].flags, 0x123456u | VECTOR_FLAGS_ADD_UNDO_NODE);
    EXPECT_EQ(d->dwRepaint & 1, 1u);
    const RECT vp{0, 0, 10, 10};
    ASSERT_EQ(Y_VecSetViewport(&d, &vp), YX_OK);
    EXPECT_EQ(+log.seen[2].code, VECTOREVENT_VIEWPORT);
    // A viewport change carries no undo bit, unlike the background colour and the view mode.
    EXPECT_EQ(+log.seen[2].flags, 0u);
    ASSERT_EQ(Y_VecSetViewMode(&d, 1), YX_OK);
    EXPECT_EQ(+log.seen[4].flags, 1u | VECTOR_FLAGS_ADD_UNDO_NODE);
    EXPECT_EQ(Y_VecSetViewMode(&d, 2), YX_ERR_PARAMETER);
    // From here the callback answers 0, which refuses the change. The setter hands that 0 back,
    // leaves the pan as it was and still brings the nesting depth back to 0.
    log.answer = [](const _VECTOREVENT &, int) { return 0; };
    const POINT pan{3, 4};
    EXPECT_EQ(Y_VecSetPan(&d, &pan), 0);
    EXPECT_EQ(+d->ptPan.x, 0) << "refused: unchanged";
    EXPECT_EQ(+d->nNesting, 0);
}

TEST(VectorDrawing, PaletteIsDuplicatedAndOwned) {
    Drawing d;
    LOGPALETTE lp{};
    lp.palVersion = 0x300;
    lp.palNumEntries = 1;
    lp.palPalEntry[0] = PALETTEENTRY{255, 0, 0, 0};
    HPALETTE pal = CreatePalette(&lp);
    ASSERT_NE(pal, nullptr);
    ASSERT_EQ(Y_VecSetPalette(&d, pal), YX_OK);
    EXPECT_NE(Y_VecGetPalette(&d), pal);
    // The caller's palette is deleted while the drawing's is still read below, which works only if
    // the drawing holds a duplicate.
    DeleteObject(reinterpret_cast<HGDIOBJ>(pal));
    PALETTEENTRY e{};
    EXPECT_EQ(GetPaletteEntries(Y_VecGetPalette(&d), 0, 1, &e), 1u);
    EXPECT_EQ(+e.peRed, 255);
    Drawing copy;
    ASSERT_EQ(Y_VecCopy(&copy, &d, 0), YX_OK);
    // A copied drawing gets a handle of its own too; with a shared one the two drawings would both
    // release the same palette.
    EXPECT_NE(Y_VecGetPalette(&copy), Y_VecGetPalette(&d));
    ASSERT_EQ(Y_VecSetPalette(&d, nullptr), YX_OK);
    EXPECT_EQ(Y_VecGetPalette(&d), nullptr);
}

// ---- the array -----------------------------------------------------------------

struct Array {
    // Slots hold 8 bytes by default and the array grows by 2 slots at a time. The tests store a
    // four-byte value at the start of a slot, and VECTOR_ARRAY_GUARD there marks a freed one.
    _VECTORARRAY a{};
    explicit Array(int elem = 8, int grow = 2) { Y_VecArrayReset(&a, elem, grow, VECTOR_ARRAY_GUARD); }
    ~Array() { Y_VecArrayFree(&a); }
    // Returns the slot index, or a negative status when the add is refused.
    int Add(uint32_t v) { return Y_VecArrayAdd(&a, &v, 4); }
    // Works for freed slots as well, which read as the guard. The index must lie within the slots
    // used so far, since Y_VecArrayGet answers null beyond them and memcpy would read from it.
    uint32_t At(int i) {
        uint32_t v;
        std::memcpy(&v, Y_VecArrayGet(&a, i), 4);
        return v;
    }
};

TEST(VectorArray, FreedSlotsAreReusedHintFirstThenFirstGuard) {
    Array x;
    for (uint32_t v : {10u, 11u, 12u}) x.Add(v);
    EXPECT_EQ(Y_VecArrayRemove(&x.a, 1), YX_OK);
    EXPECT_EQ(x.Add(13), 1);
    // nCount counts the slots in use, freed ones included, and nLive the entries that are live.
    // The reuse of slot 1 brings nLive back to 3 and leaves nCount at 3.
    EXPECT_EQ(+x.a.nCount, 3);
    EXPECT_EQ(+x.a.nLive, 3);
    Y_VecArrayRemove(&x.a, 0);
    Y_VecArrayRemove(&x.a, 2);
    EXPECT_EQ(x.Add(14), 2) << "the slot freed last";
    EXPECT_EQ(x.Add(15), 0) << "then the first guard found";
    Y_VecArrayRemoveAll(&x.a);
    EXPECT_EQ(+x.a.nLive, 0);
    EXPECT_EQ(x.Add(16), 0);
    Array small(2);
    // An element size of 2 is raised to 4, since a slot must have room for the four-byte guard.
    EXPECT_EQ(+small.a.nElementSize, 4);
}

TEST(VectorArray, CopyRawKeepsIndicesDenseCompacts) {
    Array x;
    for (uint32_t v : {1u, 2u, 3u}) x.Add(v);
    // Frees the middle slot of 1, 2, 3. The raw copy keeps the hole, so 3 stays at index 2; the
    // dense copy drops it, and 3 moves to index 1. Indices held elsewhere stay valid only with the
    // raw copy.
    Y_VecArrayRemove(&x.a, 1);
    Array raw, dense;
    ASSERT_EQ(Y_VecArrayCopy(&raw.a, &x.a, 1), YX_OK);
    EXPECT_EQ(raw.At(0), 1u);
    EXPECT_EQ(raw.At(1), VECTOR_ARRAY_GUARD);
    EXPECT_EQ(raw.At(2), 3u);
    ASSERT_EQ(Y_VecArrayCopy(&dense.a, &x.a, 0), YX_OK);
    EXPECT_EQ(+dense.a.nCount, 2);
    EXPECT_EQ(dense.At(0), 1u);
    EXPECT_EQ(dense.At(1), 3u);
    EXPECT_EQ(Y_VecArrayCopy(nullptr, &x.a, 0), YX_ERR_PARAMETER);
}

// Lengths above the element size and indices beyond the slots are refused,
// never written (the sanitizer build sees any overrun).
TEST(VectorArray, OutOfRangeLengthsAndIndicesAreRefused) {
    Array x(8, 1);
    uint8_t big[64] = {1};
    EXPECT_EQ(Y_VecArrayAdd(&x.a, big, 9), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecArrayAddFast(&x.a, big, 64), YX_ERR_PARAMETER);
    EXPECT_EQ(+x.a.nCount, 0);
    // A successful add returns the index of the new slot, here 0, and not a status. This one slot
    // is what the next calls measure their indices against: 0 is valid, 1 and -1 are not.
    ASSERT_EQ(Y_VecArrayAdd(&x.a, big, 8), 0);
    EXPECT_EQ(Y_VecArrayReplace(&x.a, big, 9, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecArrayReplace(&x.a, big, 8, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecArrayRemove(&x.a, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecArrayRemove(&x.a, -1), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecArrayGet(&x.a, 1), nullptr);
    EXPECT_EQ(Y_VecArrayGet(&x.a, -1), nullptr);
    EXPECT_EQ(Y_VecArrayRemove(&x.a, 0), YX_OK);
    EXPECT_EQ(Y_VecArrayRemove(&x.a, 0), YX_OK);
    EXPECT_EQ(+x.a.nLive, 0) << "a slot freed twice is counted once";
    EXPECT_EQ(Y_VecArrayAdd(nullptr, big, 4), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecArrayAdd(&x.a, nullptr, 4), YX_ERR_PARAMETER);
}

TEST(VectorArray, AddFastAppendsAndNeverOverwritesALiveSlot) {
    Array x(4, 3);
    for (uint32_t v = 0; v < 7; ++v) EXPECT_EQ(Y_VecArrayAddFast(&x.a, &v, 4), static_cast<int>(v));
    // Growing by 3, seven adds take the capacity through 3 and 6 to 9.
    EXPECT_EQ(+x.a.nCapacity, 9);
    Y_VecArrayRemove(&x.a, 2);
    uint32_t v = 99;
    // After a removal the fast add takes the freed slot 2 too, and the last live entry, 6 in slot
    // 6, has to be untouched.
    EXPECT_EQ(Y_VecArrayAddFast(&x.a, &v, 4), 2);
    EXPECT_EQ(x.At(6), 6u);
}

// ---- pools ---------------------------------------------------------------------

TEST(VectorPools, BoundVerticesAreSharedAndCounted) {
    Drawing d;
    // Binding must be switched on first, as a new drawing starts unbound. The two lines then share
    // (5, 5): three vertices for four ends, with a count of 2 on the shared one.
    d->nBindVertices = VECTOR_BIND_VERTICES;
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTOROBJECT a = AddLine(&d, P(0, 0), P(5, 5), &l);
    _VECTOROBJECT b = AddLine(&d, P(5, 5), P(9, 0), &l);
    auto v = Vertices(&d);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(+v[1].nRefCount, 2);
    ASSERT_EQ(Y_VecDeleteObject(&d, &a, 0), YX_OK);
    v = Vertices(&d);
    // Deleting the first line drops (0, 0), whose count falls to zero, and takes (5, 5) from 2 to
    // 1. It is now the first live vertex.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(+v[0].x, 5.0);
    EXPECT_EQ(+v[0].nRefCount, 1);
    ASSERT_EQ(Y_VecDeleteObject(&d, &b, 0), YX_OK);
    EXPECT_TRUE(Vertices(&d).empty());
    // a line whose ends are equal takes one vertex twice; -0 equals 0
    AddLine(&d, P(0, 3), P(-0.0, 3), &l);
    v = Vertices(&d);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(+v[0].nRefCount, 2);
}

TEST(VectorPools, UnboundVerticesArePrivateAndPensAreShared) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTOROBJECT a = AddLine(&d, P(0, 0), P(5, 5), &l);
    _VECTOROBJECT b = AddLine(&d, P(5, 5), P(9, 0), &l);
    // Both lines have an end at (5, 5), yet four vertices are stored, as nothing is shared while
    // unbound. The two equal pens still take one entry.
    EXPECT_EQ(Vertices(&d).size(), 4u);
    EXPECT_EQ(+d->Geometry.Pens.nLive, 1);
    Y_VecDeleteObject(&d, &a, 0);
    Y_VecDeleteObject(&d, &b, 0);
    EXPECT_EQ(+d->Geometry.Pens.nLive, 1) << "pen entries stay until the drawing is freed";
    _VECTORLINE red = Line(P(0, 0), P(1, 1), Pen(0xFF));
    Y_VecAddObject(&d, &l, VECTOR_LINE, &red, nullptr);
    EXPECT_EQ(+d->Geometry.Pens.nLive, 2);
}

// The index by value answers as the scan in slot order would: the first
// equal live vertex, also after vertices were freed and slots reused.
TEST(VectorPools, SharingFindsTheFirstEqualVertexInSlotOrder) {
    Drawing d;
    const _VECTORLAYER l = ActiveLayer(&d);
    _VECTOROBJECT first = AddLine(&d, P(1, 1), P(2, 2), &l); // unbound: vertex slots 0, 1
    AddLine(&d, P(1, 1), P(3, 3), &l);                       // slots 2, 3; slot 2 equals slot 0
    // Reads the count by slot number, so the checks do not depend on which vertices are live.
    auto count = [&](int slot) { return static_cast<_VECTORPOINT *>(Y_VecArrayGet(&d->Geometry.Vertices, slot))->nRefCount; };
    // The mode is changed on a drawing that already has content: vertices stored unbound can be
    // shared from now on.
    d->nBindVertices = VECTOR_BIND_VERTICES;
    _VECTOROBJECT third = AddLine(&d, P(1, 1), P(9, 9), &l);
    EXPECT_EQ(count(0), 2) << "the first equal entry in slot order";
    EXPECT_EQ(count(2), 1);
    // Slot 0 falls back from 2 to 1 and slot 4, which held (9, 9), is freed. The next delete then
    // brings slot 0 to zero, which leaves slot 2 as the first match.
    Y_VecDeleteObject(&d, &third, 0);
    Y_VecDeleteObject(&d, &first, 0); // frees slots 0, 1 (and 4)
    _VECTOROBJECT o = AddLine(&d, P(1, 1), P(4, 4), &l);
    _VECTORLINE got{};
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_LINE, &got), YX_OK);
    EXPECT_EQ(+got.Point[0].nRefCount, 2) << "shares slot 2, the only live (1, 1)";
    EXPECT_EQ(count(2), 2);
    // Live are slot 2, now shared, slot 3 with (3, 3), and the new (4, 4).
    EXPECT_EQ(Vertices(&d).size(), 3u);
}

// ---- events ----------------------------------------------------------------------

TEST(VectorEvents, DepthsRefusalsAndPhases) {
    Drawing d;
    EventLog log;
    log.Attach(&d);
    log.answer = [](const _VECTOREVENT &e, int) { return e.nEvent == VECTOREVENT_ADDLAYER ? 0 : 1; };
    _VECTORLAYERDESC desc = LayerDesc("Walls");
    // The 0 is the callback's answer passed through. The layer is not added, and the depth returns
    // to 0 although no after-event was sent.
    EXPECT_EQ(Y_VecAddLayer(&d, &desc, nullptr, 0), 0);
    EXPECT_EQ(Y_VecGetLayerCount(&d), 0);
    EXPECT_EQ(+d->nNesting, 0);
    ASSERT_EQ(log.seen.size(), 1u) << "no after-notification for a refusal";
    _VECTOREVENT e{};
    e.nSize = 56;
    // Status 1 is the after phase. Raised without its before-event, it takes the depth from 0 to
    // -1, and the callback sees the lowered value. The depth is then set back by hand.
    e.nStatus = 1;
    log.seen.clear();
    log.answer = nullptr;
    EXPECT_EQ(Y_VecEvent(&d, &e), YX_OK);
    EXPECT_EQ(+d->nNesting, -1);
    EXPECT_EQ(+log.seen[0].depth, -1);
    d->nNesting = 0;
    e.nStatus = 2;
    EXPECT_EQ(Y_VecEvent(&d, &e), YX_ERR_PARAMETER);
}

TEST(VectorEvents, AZeroRecordIsInitialisedByTheLoadEvent) {
    // A raw record is used because the zero signature and size are the point here: the load event
    // fills in the defaults before it raises the depth to 1.
    _VECTORHANDLE h;
    std::memset(&h, 0, sizeof h);
    _VECTOREVENT e{};
    e.nSize = 56;
    e.nEvent = VECTOREVENT_LOADFILE;
    EXPECT_EQ(Y_VecEvent(&h, &e), YX_OK);
    EXPECT_EQ(+h.dwSignature, VECTOR_SIGNATURE);
    EXPECT_EQ(+h.nSize, 737);
    EXPECT_EQ(+h.nPolygonMode, 2);
    EXPECT_EQ(+h.nNesting, 1);
    // The after phase closes the pair and brings the depth back to 0.
    e.nStatus = 1;
    EXPECT_EQ(Y_VecEvent(&h, &e), YX_OK);
    EXPECT_EQ(+h.nNesting, 0);
    Y_VecFree(&h);
}

TEST(VectorEvents, CopyNestsItsItemsAndTheUndoTableMarksContentChanges) {
    Drawing src;
    for (const char *n : {"a", "b", "c"}) {
        const _VECTORLAYER l = ActiveLayer(&src, n);
        AddLine(&src, P(0, 0), P(1, 1), &l);
    }
    Drawing dst;
    EventLog log;
    log.Attach(&dst);
    ASSERT_EQ(Y_VecCopy(&dst, &src, 0), YX_OK);
    ASSERT_FALSE(log.seen.empty());
    EXPECT_EQ(log.seen.front().code, VECTOREVENT_COPY);
    EXPECT_EQ(log.seen.front().depth, 0);
    EXPECT_EQ(log.seen.back().code, VECTOREVENT_COPY);
    // Between the first and the last event everything runs inside the copy, so its depth is at
    // least 1.
    for (size_t i = 1; i + 1 < log.seen.size(); ++i) EXPECT_GE(+log.seen[i].depth, 1) << log.seen[i].code;
    int adds = 0;
    for (const auto &s : log.seen) {
        // The undo bit is wanted on the copy itself, on added and copied layers and on copied
        // objects, and must be absent on any other event in the log.
        const bool undo = (s.flags & VECTOR_FLAGS_ADD_UNDO_NODE) != 0;
        const bool want = s.code == VECTOREVENT_COPY || s.code == VECTOREVENT_ADDLAYER ||
                          s.code == VECTOREVENT_COPYLAYER || s.code == VECTOREVENT_COPYOBJECT;
        EXPECT_EQ(undo, want) << s.code;
        // Adds 1 for an after-event only, so an object is counted once and not twice: three layers
        // with one line each give 3.
        adds += s.code == VECTOREVENT_COPYOBJECT && s.phase == 1;
    }
    EXPECT_EQ(adds, 3);
    EXPECT_EQ(Y_VecGetLayerCount(&dst), 3);
    EXPECT_EQ(+dst->nActiveLayer, 2) << "the active layer follows";
}

TEST(VectorEvents, ARefusedCopyLeavesTheDestination) {
    Drawing src, dst;
    const _VECTORLAYER l = ActiveLayer(&src);
    AddLine(&src, P(0, 0), P(1, 1), &l);
    EventLog log;
    log.Attach(&dst);
    // Only the copy event is refused. Its answer of -77 comes back unchanged, so a callback can
    // pass its own status to the caller.
    log.answer = [](const _VECTOREVENT &e, int) { return e.nEvent == VECTOREVENT_COPY ? -77 : 1; };
    EXPECT_EQ(Y_VecCopy(&dst, &src, VECTOR_FLAGS_REPLACE), -77);
    EXPECT_EQ(Y_VecGetLayerCount(&dst), 0);
    EXPECT_EQ(+dst->nNesting, 0);
}

TEST(VectorEvents, CallbackSwapsReturnThePreviousPair) {
    Drawing d;
    int x = 0;
    // Both variables start out non-null, so the nulls expected after the first call show that the
    // call wrote them.
    VECTOREVENTCALLBACK old = &EventLog::Callback;
    void *oldUser = &x;
    EXPECT_EQ(Y_VecSetEventCallback(&d, &EventLog::Callback, &x, &old, &oldUser), YX_OK);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(oldUser, nullptr);
    EXPECT_EQ(Y_VecSetEventCallback(&d, nullptr, nullptr, &old, &oldUser), YX_OK);
    EXPECT_EQ(old, &EventLog::Callback);
    EXPECT_EQ(oldUser, &x);
}

} // namespace

} // namespace drawing_test
