// The property walk: kind sets, selections of a tree, couplings, specials.
#include "ann_testkit.h"

#include <yx/yxdisplay.h>

#include <cstring>

// own namespace: the tests of a program are compiled as one unit
namespace property_test {

using namespace anntest;

namespace {

// Owns one container for the length of a test. The tests hang their objects under root and destroy
// none of them by hand; the destructor's single call on root is the whole teardown.
struct Tree {
    ANNHANDLE root = Make(ANN_OBJECT_CONTAINER);
    ~Tree() { Y_AnnDestroy(root, 0); }
};

// The getter's status is dropped. c starts at 0, so the result is defined even if nothing is
// written to it.
COLORREF Fore(ANNHANDLE h) {
    COLORREF c = 0;
    Y_AnnGetForeColor(h, &c);
    return c;
}

// The root holds a and g, and g holds b, so b is reached only by a walk that recurses. The calls
// write different colours, so the value found on an object tells which call touched it last.
TEST(AnnProperty, WalkOverTheTree) {
    Tree t;
    ANNHANDLE a = Item(t.root, ANN_OBJECT_RECT);
    ANNHANDLE g = Item(t.root, ANN_OBJECT_CONTAINER);
    ANNHANDLE b = Item(g, ANN_OBJECT_LINE);
    // NOTTHIS leaves out the handle passed in, not containers as such: the root stays 0 while g, a
    // container below it, takes the colour.
    EXPECT_EQ(Y_AnnSetForeColor(t.root, 0x123456, ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE), 1);
    EXPECT_EQ(Fore(t.root), 0u);
    EXPECT_EQ(Fore(a), 0x123456u);
    EXPECT_EQ(Fore(g), 0x123456u);
    EXPECT_EQ(Fore(b), 0x123456u);
    // without recursion only the first level
    EXPECT_EQ(Y_AnnSetForeColor(t.root, 0x1, ANN_FLAG_NOTTHIS), 1);
    EXPECT_EQ(Fore(a), 0x1u);
    EXPECT_EQ(Fore(b), 0x123456u);
    // selected and not-a-container filters
    Y_AnnSetSelected(b, 1, 0);
    // g is not selected but b inside it is. The filter decides what gets set, not where the walk
    // descends, so b is still found.
    EXPECT_EQ(Y_AnnSetForeColor(t.root, 0x2, ANN_FLAG_RECURSE | ANN_FLAG_SELECTED), 1);
    EXPECT_EQ(Fore(b), 0x2u);
    EXPECT_EQ(Fore(a), 0x1u);
    // The same holds here: g is passed over and keeps 0x1 from the second call, yet its child b
    // takes 0x3.
    EXPECT_EQ(Y_AnnSetForeColor(t.root, 0x3, ANN_FLAG_RECURSE | ANN_FLAG_NOTCONTAINER), 1);
    EXPECT_EQ(Fore(g), 0x1u);
    EXPECT_EQ(Fore(b), 0x3u);
}

// Creation order matters: the note, which has no line style, stands between two kinds that have
// one, so a walk that stops there leaves a changed and c untouched.
TEST(AnnProperty, KindOutsideTheSetStopsOrIsSkipped) {
    Tree t;
    ANNHANDLE a = Item(t.root, ANN_OBJECT_RECT);
    ANNHANDLE note = Item(t.root, ANN_OBJECT_NOTE);
    ANNHANDLE c = Item(t.root, ANN_OBJECT_LINE);
    uint32_t v = 0;
    EXPECT_EQ(Y_AnnSetLineStyle(t.root, ANN_LINE_DASH, ANN_FLAG_NOTTHIS), YX_ERR_NOT_AVAILABLE);
    Y_AnnGetLineStyle(a, &v);
    EXPECT_EQ(v, (uint32_t)ANN_LINE_DASH); // changed before the stop
    Y_AnnGetLineStyle(c, &v);
    EXPECT_EQ(v, (uint32_t)ANN_LINE_SOLID); // not reached
    // With RECURSE the note is passed over instead of ending the walk, and the call still reports
    // 1.
    EXPECT_EQ(Y_AnnSetLineStyle(t.root, ANN_LINE_DOT, ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE), 1);
    Y_AnnGetLineStyle(c, &v);
    EXPECT_EQ(v, (uint32_t)ANN_LINE_DOT);
    EXPECT_EQ(Y_AnnGetLineStyle(note, &v), YX_ERR_NOT_AVAILABLE);
}

TEST(AnnProperty, ValuesOutOfRange) {
    Tree t;
    ANNHANDLE r = Item(t.root, ANN_OBJECT_RECT);
    ANNHANDLE poly = Item(t.root, ANN_OBJECT_POLYGON);
    EXPECT_EQ(Y_AnnSetLineStyle(r, 6, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetFillPattern(r, 7, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetFillMode(r, 3, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetPolyFillMode(poly, 2, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetUserMode(r, 2), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetFontSize(r, -1, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetLineWidth(r, -0.5, 0), YX_ERR_PARAMETER);
    // A refused value must leave the old one in place: after -0.5 the width is still the 1.0 the
    // rectangle was created with.
    double w = 0;
    Y_AnnGetLineWidth(r, &w);
    EXPECT_EQ(w, 1.0);
    EXPECT_EQ(Y_AnnGetForeColor(r, nullptr), YX_ERR_PARAMETER);
}

TEST(AnnProperty, SelectionRules) {
    Tree t;
    ANNHANDLE hidden = Item(t.root, ANN_OBJECT_RECT, 0);
    // Starts at 1 so that the 0 read below must come from the getter. Selecting a hidden object
    // reports success but does not take effect.
    int s = 1;
    EXPECT_EQ(Y_AnnSetSelected(hidden, 1, 0), 1);
    Y_AnnGetSelected(hidden, &s);
    EXPECT_EQ(s, 0);
    ANNHANDLE shown = Item(t.root, ANN_OBJECT_RECT, 1);
    Y_AnnSetSelected(shown, 1, 0);
    Y_AnnGetSelected(shown, &s);
    EXPECT_EQ(s, 1);
    // hiding drops the selection
    Y_AnnSetVisible(shown, 0, 0, nullptr);
    Y_AnnGetSelected(shown, &s);
    EXPECT_EQ(s, 0);
}

TEST(AnnProperty, Rop2AndFillModeCouple) {
    Tree t;
    ANNHANDLE opaque = Item(t.root, ANN_OBJECT_RECT);
    ANNHANDLE clear = Item(t.root, ANN_OBJECT_RECT);
    uint32_t v = 0;
    ASSERT_EQ(Y_AnnSetFillMode(opaque, ANN_MODE_OPAQUE, 0), 1);
    EXPECT_EQ(Y_AnnSetROP2(opaque, ANN_ROP2_AND, 0), 1);
    Y_AnnGetFillMode(opaque, &v);
    EXPECT_EQ(v, (uint32_t)ANN_MODE_TRANSLUCENT);
    // No fill mode was set on this rectangle, so the check relies on new ones being transparent.
    // AND turns opaque into translucent but leaves transparent alone.
    EXPECT_EQ(Y_AnnSetROP2(clear, ANN_ROP2_AND, 0), 1);
    Y_AnnGetFillMode(clear, &v);
    EXPECT_EQ(v, (uint32_t)ANN_MODE_TRANSPARENT);
    // back the other way: opaque while AND gives COPY, translucent gives AND
    EXPECT_EQ(Y_AnnSetFillMode(opaque, ANN_MODE_OPAQUE, 0), 1);
    Y_AnnGetROP2(opaque, &v);
    EXPECT_EQ(v, (uint32_t)ANN_ROP2_COPY);
    EXPECT_EQ(Y_AnnSetFillMode(opaque, ANN_MODE_TRANSLUCENT, 0), 1);
    Y_AnnGetROP2(opaque, &v);
    EXPECT_EQ(v, (uint32_t)ANN_ROP2_AND);
    // kinds whose raster operation is fixed, and the text that is never translucent
    for (uint32_t k : {ANN_OBJECT_HILITE, ANN_OBJECT_REDACT, ANN_OBJECT_TEXT})
        EXPECT_EQ(Y_AnnSetROP2(Item(t.root, k), ANN_ROP2_XOR, 0), YX_ERR_PARAMETER);
    // Text does have a fill mode, so it is the value that is refused: YX_ERR_PARAMETER, not
    // YX_ERR_NOT_AVAILABLE.
    EXPECT_EQ(Y_AnnSetFillMode(Item(t.root, ANN_OBJECT_TEXT), ANN_MODE_TRANSLUCENT, 0), YX_ERR_PARAMETER);
}

TEST(AnnProperty, StringsAndText) {
    Tree t;
    ANNHANDLE r = Item(t.root, ANN_OBJECT_RECT);
    // The buffer and n hold junk beforehand, so the empty string and the 0 prove that both getters
    // write. A font name that was never set is a success, not an error.
    char buf[64] = "junk";
    uint32_t n = 99;
    EXPECT_EQ(Y_AnnGetFontName(r, buf), 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(Y_AnnGetFontNameLen(r, &n), 1);
    EXPECT_EQ(n, 0u);
    char name[] = "Liberation Sans";
    EXPECT_EQ(Y_AnnSetFontName(r, name, 0), 1);
    name[0] = 'X'; // the object keeps its own copy
    EXPECT_EQ(Y_AnnGetFontName(r, buf), 1);
    EXPECT_STREQ(buf, "Liberation Sans");
    EXPECT_EQ(Y_AnnSetFontName(r, "", 0), 1); // empty stores none
    EXPECT_EQ(Y_AnnGetFontNameLen(r, &n), 1);
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(Y_AnnSetText(r, "x", 0), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(Y_AnnGetText(r, buf), YX_ERR_NOT_AVAILABLE);
    ANNHANDLE ruler = Item(t.root, ANN_OBJECT_RULER);
    EXPECT_EQ(Y_AnnSetText(ruler, "x", 0), YX_ERR_NOT_AVAILABLE);
    ANNHANDLE note = Item(t.root, ANN_OBJECT_NOTE);
    EXPECT_EQ(Y_AnnSetText(note, "a note", 0), 1);
    EXPECT_EQ(Y_AnnGetTextLen(note, &n), 1);
    // The length leaves out the terminating zero, so a caller's buffer needs one byte more: 7 for
    // this text.
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(Y_AnnGetText(note, buf), 1);
    EXPECT_STREQ(buf, "a note");
}

TEST(AnnProperty, PointsAndRects) {
    Tree t;
    ANNHANDLE line = Item(t.root, ANN_OBJECT_LINE);
    ANNHANDLE rect = Item(t.root, ANN_OBJECT_RECT);
    const ANNPOINT three[3] = {{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ(Y_AnnSetPoints(line, three, 3), YX_ERR_PARAMETER);
    // Two points would suit the line, so this refusal is about the kind, not the count.
    EXPECT_EQ(Y_AnnSetPoints(rect, three, 2), YX_ERR_NOT_AVAILABLE);
    // Passes (10,0) and (10,10), a vertical line. Its rectangle has left and right both 10: the
    // edges are the points' own coordinates, with nothing added for the far side.
    EXPECT_EQ(Y_AnnSetPoints(line, three + 1, 2), 1);
    ANNRECT e{};
    EXPECT_EQ(Y_AnnGetRect(line, &e), 1);
    EXPECT_EQ(e.left, 10);
    EXPECT_EQ(e.top, 0);
    EXPECT_EQ(e.right, 10);
    EXPECT_EQ(e.bottom, 10);
    const ANNRECT r{5, 6, 50, 60};
    EXPECT_EQ(Y_AnnSetRect(Item(t.root, ANN_OBJECT_POLYLINE), &r), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetRect(rect, &r), 1);
    EXPECT_EQ(Y_AnnGetRect(rect, &e), 1);
    EXPECT_EQ(std::memcmp(&e, &r, sizeof e), 0);
    EXPECT_EQ(Y_AnnSetRect(rect, nullptr), YX_ERR_PARAMETER);
}

TEST(AnnProperty, BitmapsAreCopiedAndStampsShowOneThing) {
    Tree t;
    ANNHANDLE stamp = Item(t.root, ANN_OBJECT_STAMP);
    struct_YORL_Bitmap got;
    // Filled with 0x55 so that the comparison with zero shows the failing call clears the caller's
    // structure.
    std::memset(&got, 0x55, sizeof got);
    EXPECT_EQ(Y_AnnGetBitmap(stamp, &got), YX_ERR_BITMAP);
    struct_YORL_Bitmap zero{};
    EXPECT_EQ(std::memcmp(&got, &zero, sizeof got), 0);

    // a 4x2 24-bit picture: white but two black pixels
    struct_YORL_Bitmap bmp{};
    ASSERT_EQ(Y_CreateBitmap(&bmp, 1, 4, 2, 24, 0, nullptr, TOP_LEFT, nullptr, 0), 1);
    uint8_t row[12];
    std::memset(row, 0xFF, sizeof row);
    Y_PutBitmapRow(&bmp, row, 0, 12);
    // At 3 bytes a pixel, offset 3 and length 6 blacken the second and third pixels of the row.
    std::memset(row + 3, 0, 6);
    Y_PutBitmapRow(&bmp, row, 1, 12);
    ASSERT_EQ(Y_AnnSetText(stamp, "PAID", 0), 1);
    ASSERT_EQ(Y_AnnSetBitmap(stamp, &bmp, 0), 1);
    uint32_t n = 1;
    EXPECT_EQ(Y_AnnGetTextLen(stamp, &n), 1);
    EXPECT_EQ(n, 0u); // the bitmap replaced the text
    ASSERT_EQ(Y_AnnGetBitmap(stamp, &got), 1);
    EXPECT_NE(got.pData, bmp.pData); // a copy of its own
    // The source can go now because the stamp holds its own pixels; the calls below work on that
    // copy.
    Y_FreeBitmap(&bmp);

    // the transparent colour makes a region of every other colour
    ASSERT_EQ(Y_AnnSetTransparentColor(stamp, 0xFFFFFF, 0), 1);
    ASSERT_EQ(Y_AnnGetBitmap(stamp, &got), 1);
    int area = 0;
    EXPECT_EQ(Y_GetBitmapRgnArea(&got, &area), 1);
    // Of the 4 x 2 = 8 pixels, 6 are white and drop out, leaving the 2 black ones.
    EXPECT_EQ(area, 2);

    // The exchange works the other way too: setting text drops the bitmap, and the getter fails as
    // it did on the new stamp.
    ASSERT_EQ(Y_AnnSetText(stamp, "VOID", 0), 1);
    EXPECT_EQ(Y_AnnGetBitmap(stamp, &got), YX_ERR_BITMAP);
}

TEST(AnnProperty, WindowAndUserModeCoverTheTree) {
    Tree t;
    ANNHANDLE g = Item(t.root, ANN_OBJECT_CONTAINER);
    ANNHANDLE leaf = Item(g, ANN_OBJECT_TEXT);
    EventWindow w;
    EXPECT_EQ(Y_AnnSetWnd(leaf, w.hwnd), 1); // from any object, the whole tree
    EXPECT_EQ(Y_AnnSetUserMode(leaf, 1), 1);
    for (ANNHANDLE h : {t.root, g, leaf}) {
        HWND got = nullptr;
        uint32_t mode = 0;
        Y_AnnGetWnd(h, &got);
        Y_AnnGetUserMode(h, &mode);
        EXPECT_EQ(got, w.hwnd);
        EXPECT_EQ(mode, 1u);
    }
    // w is declared after t and so is destroyed first. Clearing the handle here means the tree no
    // longer refers to that window when ~Tree destroys the root.
    Y_AnnSetWnd(t.root, nullptr);
}

} // namespace

} // namespace property_test
