// Object trees: handles, defaults, insertion, removal, destruction with
// vetoes, reordering, enumeration and the events they raise.
#include "ann_testkit.h"

#include <yxplat_testing.h>

#include <algorithm>
#include <cstring>

// own namespace: the tests of a program are compiled as one unit
namespace tree_test {

using namespace anntest;

namespace {

ANNRECT Rect(double l, double t, double r, double b) { return ANNRECT{l, t, r, b}; }

// The output handle starts with a recognisable non-null value, so the test can tell "left
// untouched" from "set to null". Y_AnnCreate leaves it untouched on a bad kind, whereas
// Y_AnnCreateItem nulls it, as CreateItemFailureLeavesNoHandle checks.
TEST(AnnHandles, BadHandlesAreRefused) {
    ANNHANDLE h = reinterpret_cast<ANNHANDLE>(0x1234);
    EXPECT_EQ(Y_AnnCreate(ANN_OBJECT_LAST, &h), YX_ERR_PARAMETER);
    EXPECT_EQ(h, reinterpret_cast<ANNHANDLE>(0x1234)); // nothing stored
    EXPECT_EQ(Y_AnnCreate(ANN_OBJECT_RECT, nullptr), YX_ERR_PARAMETER);

    // stale: a destroyed object's handle
    ANNHANDLE stale = Make(ANN_OBJECT_RECT);
    ASSERT_EQ(Y_AnnDestroy(stale, 0), 1);
    // foreign: a valid global block that holds no annotation
    HGLOBAL foreign = GlobalAlloc(GHND, 8192);
    // The block stays locked for the whole loop, so this handle is refused for what the block
    // holds and not because it is freed or empty of memory. It is unlocked before GlobalFree.
    ASSERT_NE(GlobalLock(foreign), nullptr);
    // forged: a number no allocation made
    const ANNHANDLE forged = reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(0x7FFF1234));
    // The casts give the braced list a single element type, which the range-for needs. The outputs
    // kind and cr may stay uninitialised because each call is expected to refuse and neither is
    // read afterwards.
    for (ANNHANDLE bad : {ANNHANDLE(nullptr), stale, ANNHANDLE(foreign), forged}) {
        uint32_t kind;
        COLORREF cr;
        EXPECT_EQ(Y_AnnGetType(bad, &kind), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_AnnSetForeColor(bad, 1, 0), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_AnnGetForeColor(bad, &cr), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_AnnDestroy(bad, 0), YX_ERR_PARAMETER);
        EXPECT_EQ(Y_AnnRemove(bad), YX_ERR_PARAMETER);
    }
    GlobalUnlock(foreign);
    GlobalFree(foreign);
}

TEST(AnnHandles, LeaveNoBlocksBehind) {
    YxLiveCounts before{}, after{};
    // The baseline is taken before the first object exists, and the check is for equal counts
    // rather than zero, since the process may already hold blocks and GDI objects of its own.
    YxTestLiveCounts(&before);
    ANNHANDLE root = nullptr;
    ASSERT_EQ(Y_AnnCreateContainer(nullptr, nullptr, 1, &root), 1);
    // One child of each kind number below ANN_OBJECT_LAST, so kinds that hold extra data are
    // covered too. None is destroyed on its own: destroying the root alone has to release them,
    // nested container and text included.
    for (uint32_t k = 0; k < ANN_OBJECT_LAST; ++k) Item(root, k);
    ANNHANDLE inner = Item(root, ANN_OBJECT_CONTAINER);
    Item(inner, ANN_OBJECT_TEXT);
    ASSERT_EQ(Y_AnnSetText(Children(inner)[0], "hello", 0), 1);
    EXPECT_EQ(Y_AnnDestroy(root, 0), 1);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
}

// A loaded tree's records are made many at a time; each is still its own
// handle: destroyed ones (and numbers next to live ones) are refused, the
// rest keep working, and nothing is left once all are gone.
TEST(AnnHandles, LoadedObjectsGoOneByOne) {
    YxLiveCounts before{}, after{};
    YxTestLiveCounts(&before);
    ANNHANDLE root = nullptr;
    ASSERT_EQ(Y_AnnCreateContainer(nullptr, nullptr, 1, &root), 1);
    const uint32_t kinds[] = {ANN_OBJECT_RECT, ANN_OBJECT_NOTE, ANN_OBJECT_RULER, ANN_OBJECT_POLYLINE,
                              ANN_OBJECT_PUSHPIN, ANN_OBJECT_TEXT, ANN_OBJECT_POINT};
    // Kind and tag both follow from the index, so the loaded copy can be checked without keeping a
    // second list. Item 10, for example, is kinds[3], a polyline, with tag 10.
    for (int i = 0; i < 300; ++i) {
        ANNHANDLE h = Item(root, kinds[i % 7]);
        ASSERT_EQ(Y_AnnSetTag(h, static_cast<uint32_t>(i), 0), 1);
    }
    for (uint32_t format : {ANN_FMT_ENCODED, ANN_FMT_NATIVE}) {
        HGLOBAL mem = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(Y_AnnSaveMemory(root, format, 0, &mem, &size), 1);
        ANNHANDLE loaded = nullptr;
        ASSERT_EQ(Y_AnnLoadMemory(GlobalLock(mem), size, &loaded, nullptr), 1);
        // The saved block goes away before the loaded tree is first used, so the checks below also
        // show that the tree does not depend on that memory.
        GlobalUnlock(mem);
        GlobalFree(mem);
        std::vector<ANNHANDLE> items = Children(loaded);
        ASSERT_EQ(items.size(), 300u);
        // Destroys indexes 0, 3, ... 297, which is 100 objects, and leaves 200. The items vector
        // was filled beforehand, so its indexes still match the tags, and the dead handles stay at
        // hand to be tried.
        for (size_t i = 0; i < items.size(); i += 3) ASSERT_EQ(Y_AnnDestroy(items[i], 0), 1);
        for (size_t i = 0; i < items.size(); ++i) {
            uint32_t kind = 0, tag = 0;
            if (i % 3 == 0) {
                EXPECT_EQ(Y_AnnGetType(items[i], &kind), YX_ERR_PARAMETER) << i;
                continue;
            }
            ASSERT_EQ(Y_AnnGetType(items[i], &kind), 1) << i;
            EXPECT_EQ(kind, kinds[i % 7]);
            ASSERT_EQ(Y_AnnGetTag(items[i], &tag), 1);
            EXPECT_EQ(tag, i);
            // a number beside a live handle, and the record's own address
            const auto v = reinterpret_cast<uintptr_t>(items[i]);
            // Either altered number could happen to equal another handle of this tree, where
            // success would be correct. Such a hit is looked up in items and passed over instead
            // of being counted as a failure.
            for (uintptr_t forged : {v ^ (uintptr_t(1) << 21), v + 1}) {
                const bool taken = std::find(items.begin(), items.end(), reinterpret_cast<ANNHANDLE>(forged)) != items.end();
                if (!taken) EXPECT_EQ(Y_AnnGetType(reinterpret_cast<ANNHANDLE>(forged), &kind), YX_ERR_PARAMETER);
            }
            // The lock is dropped at once because the address is used only as a number and never
            // read through. A record's address must not be accepted in place of its handle.
            void *record = GlobalLock(items[i]);
            GlobalUnlock(items[i]);
            EXPECT_EQ(Y_AnnGetType(static_cast<ANNHANDLE>(record), &kind), YX_ERR_PARAMETER);
        }
        // Takes the 200 survivors along with the loaded container. The source root stays untouched
        // for the second format's round.
        EXPECT_EQ(Y_AnnDestroy(loaded, 0), 1);
    }
    EXPECT_EQ(Y_AnnDestroy(root, 0), 1);
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
}

TEST(AnnDefaults, ByKind) {
    // One row per kind. Colours and font are expected from every kind listed, an empty name
    // meaning no font, while fill mode, line style and ROP2 may be missing and must then answer
    // YX_ERR_NOT_AVAILABLE.
    struct Case {
        uint32_t kind;
        COLORREF fore, back;
        uint32_t fill, style, rop2; // ~0u: the kind has no such property
        const char *font;
    };
    const Case cases[] = {
        {ANN_OBJECT_CONTAINER, 0, 0xFFFFFF, ANN_MODE_TRANSPARENT, ANN_LINE_NULL, ~0u, ""},
        {ANN_OBJECT_RECT, 0, 0xFFFFFF, ANN_MODE_TRANSPARENT, ANN_LINE_SOLID, ANN_ROP2_COPY, ""},
        {ANN_OBJECT_HILITE, 0, 0x00FFFF, ~0u, ~0u, ~0u, ""},
        {ANN_OBJECT_NOTE, 0, 0x00FFFF, ~0u, ~0u, ~0u, "Arial"},
        {ANN_OBJECT_REDACT, 0xFFFFFF, 0, ~0u, ~0u, ~0u, ""},
        {ANN_OBJECT_TEXT, 0, 0xFFFFFF, ANN_MODE_TRANSPARENT, ~0u, ~0u, "Arial"},
        {ANN_OBJECT_BUTTON, 0, 0xC0C0C0, ANN_MODE_TRANSPARENT, ~0u, ~0u, "MS Sans Serif"},
        {ANN_OBJECT_AUTOMATION, 0x0000FF, 0xFFFFFF, ANN_MODE_TRANSPARENT, ANN_LINE_SOLID, ANN_ROP2_COPY, "Arial"},
        {ANN_OBJECT_RULER, 0, 0xFFFFFF, ANN_MODE_TRANSPARENT, ANN_LINE_SOLID, ANN_ROP2_COPY, "Arial"},
        {ANN_OBJECT_PUSHPIN, 0, 0x00FFFF, ~0u, ~0u, ~0u, "Arial"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        ANNHANDLE h = Make(c.kind);
        COLORREF cr;
        uint32_t v;
        double d;
        char font[64];
        EXPECT_EQ(Y_AnnGetForeColor(h, &cr), 1);
        EXPECT_EQ(cr, c.fore);
        EXPECT_EQ(Y_AnnGetBackColor(h, &cr), 1);
        EXPECT_EQ(cr, c.back);
        EXPECT_EQ(Y_AnnGetFillMode(h, &v), c.fill == ~0u ? YX_ERR_NOT_AVAILABLE : 1);
        // The value is compared only when the kind has the property. After a refusal v would be
        // uninitialised or left over from an earlier getter.
        if (c.fill != ~0u) EXPECT_EQ(v, c.fill);
        EXPECT_EQ(Y_AnnGetLineStyle(h, &v), c.style == ~0u ? YX_ERR_NOT_AVAILABLE : 1);
        if (c.style != ~0u) EXPECT_EQ(v, c.style);
        EXPECT_EQ(Y_AnnGetROP2(h, &v), c.rop2 == ~0u ? YX_ERR_NOT_AVAILABLE : 1);
        if (c.rop2 != ~0u) EXPECT_EQ(v, c.rop2);
        EXPECT_EQ(Y_AnnGetFontName(h, font), 1);
        EXPECT_STREQ(font, c.font);
        // 10 points at the virtual screen's 96 pixels per inch
        EXPECT_EQ(Y_AnnGetFontSize(h, &d), 1);
        // 960 / 72 is about 13.33. The 96.0 keeps the division in floating point; with integers it
        // would give 13.
        EXPECT_DOUBLE_EQ(d, 96.0 * 10 / 72);
        Y_AnnDestroy(h, 0);
    }
}

TEST(AnnTree, DestroySelectedContainerTakesAllItsChildren) {
    ANNHANDLE root = Make(ANN_OBJECT_CONTAINER);
    ANNHANDLE inner = Item(root, ANN_OBJECT_CONTAINER);
    ANNHANDLE a = Item(inner, ANN_OBJECT_RECT), b = Item(inner, ANN_OBJECT_LINE);
    // Only the child is selected at first, to show that the flag is tested on the object passed in
    // and not on what lies below it.
    Y_AnnSetSelected(a, 1, 0);
    // inner is not selected: nothing goes
    EXPECT_EQ(Y_AnnDestroy(inner, ANN_FLAG_SELECTED), 1);
    EXPECT_TRUE(Alive(inner));
    // selected, it goes with its unselected children
    Y_AnnSetSelected(inner, 1, 0);
    EXPECT_EQ(Y_AnnDestroy(inner, ANN_FLAG_SELECTED), 1);
    EXPECT_FALSE(Alive(inner));
    EXPECT_FALSE(Alive(a));
    EXPECT_FALSE(Alive(b));
    EXPECT_TRUE(Children(root).empty());
    Y_AnnDestroy(root, 0);
}

TEST(AnnTree, DestroyVetoes) {
    EventWindow w;
    ANNHANDLE root = nullptr;
    ASSERT_EQ(Y_AnnCreateContainer(w.hwnd, nullptr, 1, &root), 1);
    // The object to be kept sits in the middle, so the outcome for a shows what happens before the
    // veto and the outcome for c what happens after it.
    ANNHANDLE a = Item(root, ANN_OBJECT_RECT), b = Item(root, ANN_OBJECT_NOTE), c = Item(root, ANN_OBJECT_TEXT);

    // 2 skips b, the walk goes on
    w.changing = [b](ANNHANDLE h) { return h == b ? 2 : 1; };
    w.events.clear();
    // ANN_FLAG_NOTTHIS spares the root and applies the call to its children. All three are asked,
    // but only the two that go raise a remove event.
    EXPECT_EQ(Y_AnnDestroy(root, ANN_FLAG_NOTTHIS), 1);
    EXPECT_FALSE(Alive(a));
    EXPECT_TRUE(Alive(b));
    EXPECT_FALSE(Alive(c));
    EXPECT_EQ(w.Objects(ANN_EVENT_AUTOITEMCHANGING), (std::vector<ANNHANDLE>{a, b, c}));
    EXPECT_EQ(w.Objects(ANN_EVENT_REMOVE), (std::vector<ANNHANDLE>{a, c}));

    // 0 stops the walk and is its result; a kept child keeps its container
    ANNHANDLE d = Item(root, ANN_OBJECT_ELLIPSE);
    w.changing = [b](ANNHANDLE h) { return h == b ? 0 : 1; };
    EXPECT_EQ(Y_AnnDestroy(root, 0), 0);
    EXPECT_TRUE(Alive(root));
    EXPECT_TRUE(Alive(b));
    EXPECT_TRUE(Alive(d));

    w.changing = nullptr;
    EXPECT_EQ(Y_AnnDestroy(root, 0), 1);
    EXPECT_FALSE(Alive(root));
    EXPECT_FALSE(Alive(d));
}

TEST(AnnTree, InsertMovesOffsetsAndRaisesEvents) {
    EventWindow w;
    ANNHANDLE root = nullptr;
    ASSERT_EQ(Y_AnnCreateContainer(w.hwnd, nullptr, 1, &root), 1);
    // a new item of a container with offsetX 10 gets -10; a plain insert keeps its offsets
    ANNHANDLE shifted = Item(root, ANN_OBJECT_CONTAINER);
    ASSERT_EQ(Y_AnnSetOffsetX(shifted, 10, 0), 1);
    double off = 0;
    EXPECT_EQ(Y_AnnGetOffsetX(Item(shifted, ANN_OBJECT_RECT), &off), 1);
    EXPECT_EQ(off, -10);
    ANNHANDLE plain = Make(ANN_OBJECT_RECT);
    ASSERT_EQ(Y_AnnInsert(shifted, plain, 0), 1);
    EXPECT_EQ(Y_AnnGetOffsetX(plain, &off), 1);
    EXPECT_EQ(off, 0);
    // Removes the offset container with both its items, so that the child lists compared below
    // start from an empty root.
    Y_AnnDestroy(shifted, 0);
    ANNHANDLE inner = nullptr;

    ANNHANDLE a = Make(ANN_OBJECT_RECT);
    // The box and its line are made without a window and outside the root's tree. Inserting the
    // box must raise an event for the line as well, parent first, and give both the root's window.
    ANNHANDLE box = Make(ANN_OBJECT_CONTAINER);
    ANNHANDLE boxChild = Item(box, ANN_OBJECT_LINE);
    w.events.clear();
    ASSERT_EQ(Y_AnnInsert(root, a, 0), 1);
    ASSERT_EQ(Y_AnnInsert(root, box, 0), 1);
    EXPECT_EQ(w.Objects(ANN_EVENT_INSERT), (std::vector<ANNHANDLE>{a, box, boxChild}));
    HWND got = nullptr;
    EXPECT_EQ(Y_AnnGetWnd(boxChild, &got), 1);
    EXPECT_EQ(got, w.hwnd); // the window follows into the new tree

    // inserting where it already is changes nothing
    const auto order = Children(root);
    EXPECT_EQ(Y_AnnInsert(root, a, 0), 1);
    EXPECT_EQ(Children(root), order);

    // strip: the children move, the emptied object goes
    ANNHANDLE src = Make(ANN_OBJECT_CONTAINER);
    ANNHANDLE s1 = Item(src, ANN_OBJECT_ELLIPSE), s2 = Item(src, ANN_OBJECT_TEXT);
    ASSERT_EQ(Y_AnnInsert(root, src, 1), 1);
    EXPECT_FALSE(Alive(src));
    EXPECT_EQ(Children(root), (std::vector<ANNHANDLE>{a, box, s1, s2}));
    // strip of an object without children destroys it
    ANNHANDLE lone = Make(ANN_OBJECT_RECT);
    EXPECT_EQ(Y_AnnInsert(root, lone, 1), 1);
    EXPECT_FALSE(Alive(lone));

    // into a non-container, or a container into itself
    EXPECT_EQ(Y_AnnInsert(a, s1, 0), YX_ERR_PARAMETER);
    // The box is already a child of root, so putting root into it would close a cycle.
    EXPECT_EQ(Y_AnnInsert(box, root, 0), YX_ERR_PARAMETER);

    // removal keeps the object alive, with its window, and tells the window
    w.events.clear();
    EXPECT_EQ(Y_AnnRemove(box), 1);
    EXPECT_EQ(w.Objects(ANN_EVENT_REMOVE), (std::vector<ANNHANDLE>{box, boxChild}));
    EXPECT_EQ(Y_AnnGetContainer(box, &inner), 1);
    EXPECT_EQ(inner, nullptr);
    EXPECT_EQ(Y_AnnRemove(box), 1); // no container: still 1
    // Once removed, the box no longer belongs to root, and destroying root would not reach it. It
    // needs its own destroy call.
    Y_AnnDestroy(box, 0);
    Y_AnnDestroy(root, 0);
}

TEST(AnnTree, NoWindowNoEvents) {
    // The window exists and records, but the tree is never tied to it, so an empty event list
    // shows that nothing is sent to unrelated windows.
    EventWindow w;
    ANNHANDLE root = Make(ANN_OBJECT_CONTAINER);
    ANNHANDLE a = Item(root, ANN_OBJECT_RECT);
    EXPECT_EQ(Y_AnnRemove(a), 1);
    Y_AnnDestroy(a, 0);
    Y_AnnDestroy(root, 0);
    EXPECT_TRUE(w.events.empty());
}

TEST(AnnTree, CreateItemFailureLeavesNoHandle) {
    ANNHANDLE notContainer = Make(ANN_OBJECT_RECT);
    ANNHANDLE h = reinterpret_cast<ANNHANDLE>(0x1);
    EXPECT_EQ(Y_AnnCreateItem(notContainer, ANN_OBJECT_LINE, 1, &h), YX_ERR_PARAMETER);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(Y_AnnCreateItem(nullptr, ANN_OBJECT_LINE, 1, &h), YX_ERR_PARAMETER);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(Y_AnnCreateItem(notContainer, 24, 1, &h), YX_ERR_PARAMETER);
    Y_AnnDestroy(notContainer, 0);
}

TEST(AnnTree, ReorderClimbsToTheRoot) {
    ANNHANDLE root = Make(ANN_OBJECT_CONTAINER);
    ANNHANDLE g1 = Item(root, ANN_OBJECT_CONTAINER);
    ANNHANDLE other = Item(root, ANN_OBJECT_RECT);
    ANNHANDLE deep1 = Item(g1, ANN_OBJECT_LINE), deep2 = Item(g1, ANN_OBJECT_TEXT);
    // Front means last in the child list. The move is repeated at each level: deep1 goes behind
    // deep2 within g1, and g1 goes behind other within root.
    EXPECT_EQ(Y_AnnBringToFront(deep1), 1);
    EXPECT_EQ(Children(g1), (std::vector<ANNHANDLE>{deep2, deep1}));
    EXPECT_EQ(Children(root), (std::vector<ANNHANDLE>{other, g1}));
    EXPECT_EQ(Y_AnnSendToBack(deep1), 1);
    EXPECT_EQ(Children(g1), (std::vector<ANNHANDLE>{deep1, deep2}));
    EXPECT_EQ(Children(root), (std::vector<ANNHANDLE>{g1, other}));
    // The root has no siblings to be ordered among, so the handle is valid but the operation is
    // not available.
    EXPECT_EQ(Y_AnnBringToFront(root), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(Y_AnnSendToBack(root), YX_ERR_NOT_AVAILABLE);

    ANNHANDLE top = nullptr;
    EXPECT_EQ(Y_AnnGetTopContainer(deep2, &top), 1);
    EXPECT_EQ(top, root);
    EXPECT_EQ(Y_AnnGetTopContainer(root, &top), 1);
    EXPECT_EQ(top, root);
    EXPECT_EQ(Y_AnnGetTopContainer(root, nullptr), YX_ERR_PARAMETER);
    Y_AnnDestroy(root, 0);
}

TEST(AnnTree, EnumerateFilters) {
    ANNHANDLE root = Make(ANN_OBJECT_CONTAINER);
    ANNHANDLE a = Item(root, ANN_OBJECT_RECT), g = Item(root, ANN_OBJECT_CONTAINER);
    ANNHANDLE b = Item(g, ANN_OBJECT_LINE), c = Item(g, ANN_OBJECT_TEXT);
    Y_AnnSetSelected(b, 1, 0);
    Y_AnnSetSelected(c, 1, 0);
    std::vector<ANNHANDLE> seen;
    // A lambda without captures converts to the plain function pointer the call takes, so the
    // vector travels through the user pointer instead.
    auto cb = [](ANNHANDLE h, void *u) {
        static_cast<std::vector<ANNHANDLE> *>(u)->push_back(h);
        return 1;
    };
    // the first child fails the filter and there is no recursion: -16 at once
    EXPECT_EQ(Y_AnnEnumerate(root, cb, &seen, ANN_FLAG_NOTTHIS | ANN_FLAG_SELECTED, nullptr), YX_ERR_NOT_AVAILABLE);
    EXPECT_TRUE(seen.empty());
    // With recursion a failed filter no longer ends the walk: a is passed over, and the unselected
    // g is still entered to reach b and c.
    EXPECT_EQ(Y_AnnEnumerate(root, cb, &seen, ANN_FLAG_NOTTHIS | ANN_FLAG_SELECTED | ANN_FLAG_RECURSE, nullptr), 1);
    EXPECT_EQ(seen, (std::vector<ANNHANDLE>{b, c}));
    seen.clear();
    // ANN_FLAG_NOTTHIS is absent here, yet root is not reported, because it is a container like g
    // and the filter drops both.
    EXPECT_EQ(Y_AnnEnumerate(root, cb, &seen, ANN_FLAG_RECURSE | ANN_FLAG_NOTCONTAINER, nullptr), 1);
    EXPECT_EQ(seen, (std::vector<ANNHANDLE>{a, b, c}));
    // a callback's answer other than 1 ends the walk and is returned
    EXPECT_EQ(Y_AnnEnumerate(root, [](ANNHANDLE, void *) { return 7; }, nullptr, ANN_FLAG_RECURSE, nullptr), 7);
    EXPECT_EQ(Y_AnnEnumerate(root, nullptr, nullptr, 0, nullptr), YX_ERR_PARAMETER);
    Y_AnnDestroy(root, 0);
}

TEST(AnnTree, InvalidatesTheWindow) {
    EventWindow w;
    ANNHANDLE root = nullptr;
    ANNRECT all = Rect(0, 0, 1000, 800);
    ASSERT_EQ(Y_AnnCreateContainer(w.hwnd, &all, 1, &root), 1);
    ANNHANDLE r = Item(root, ANN_OBJECT_RECT);
    ANNRECT rc = Rect(100, 50, 200, 120);
    ASSERT_EQ(Y_AnnSetRect(r, &rc), 1);
    // Empties the update region, so that what is read next comes from the following change alone.
    // The same reset precedes each later check.
    ValidateRect(w.hwnd, nullptr);
    ASSERT_EQ(Y_AnnSetBackColor(r, 0xFF, 0), 1);
    RECT u{};
    ASSERT_TRUE(GetUpdateRect(w.hwnd, &u, FALSE));
    // the rectangle's pixels widened by half its one-pixel pen
    EXPECT_EQ(u.left, 99);
    EXPECT_EQ(u.top, 49);
    EXPECT_EQ(u.right, 201);
    EXPECT_EQ(u.bottom, 121);
    RECT b{};
    EXPECT_EQ(Y_AnnGetBoundingRect(r, &b), 1);
    // RECT is four LONGs without padding, so comparing bytes compares exactly the four edges.
    EXPECT_EQ(std::memcmp(&b, &u, sizeof b), 0);

    // a hidden object invalidates nothing; a change of selection only its handles
    ValidateRect(w.hwnd, nullptr);
    ASSERT_EQ(Y_AnnSetSelected(r, 1, 0), 1);
    ASSERT_TRUE(GetUpdateRect(w.hwnd, &u, FALSE));
    // GetUpdateRgn fills an existing region, hence the empty one made first. A region is needed
    // here because the update rectangle around the corner handles would also cover the middle,
    // hiding whether the inside was invalidated.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(w.hwnd, rgn, FALSE);
    // The square reaches three pixels each way from its centre, so 100 - 3 = 97 and 50 - 3 = 47 is
    // its outermost corner pixel.
    EXPECT_TRUE(PtInRegion(rgn, 97, 47));   // the 7x7 square around (100, 50)
    EXPECT_FALSE(PtInRegion(rgn, 150, 85)); // not the inside
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    ValidateRect(w.hwnd, nullptr);
    ASSERT_EQ(Y_AnnSetVisible(r, 0, 0, nullptr), 1);
    // Hiding the object may itself invalidate the area it covered. That is cleared here so only
    // the colour change on the hidden object is measured.
    ValidateRect(w.hwnd, nullptr);
    ASSERT_EQ(Y_AnnSetForeColor(r, 0xFF, 0), 1);
    EXPECT_FALSE(GetUpdateRect(w.hwnd, &u, FALSE));
    ValidateRect(w.hwnd, nullptr);
    ASSERT_EQ(Y_AnnSetForeColor(r, 0xFF, ANN_FLAG_NOINVALIDATE), 1);
    EXPECT_FALSE(GetUpdateRect(w.hwnd, &u, FALSE));
    Y_AnnDestroy(root, ANN_FLAG_NOINVALIDATE);
}

} // namespace

} // namespace tree_test
