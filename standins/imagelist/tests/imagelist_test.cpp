// The image list window driven by its messages and by injected input: the
// class and its slots, items as copies, the grid, selection in the three
// modes, sorting, painting, and the database read back by the sqlite3 and
// identify commands.
#include <yx/yxfile.h>
#include <yx/yximagelist.h>

#include "command_line_util.h"
#include "yxplat_testing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Capture(const std::string &cmd) { return cltest::Sh(cmd); }

// What the list tells its own window, seen through a subclass as a
// wrapping control sees it: +index selected, -(index + 1) unselected.
std::vector<int> g_heard;
// The procedure that SetUp's subclassing replaced. Listen hands every message on to it, so it has
// to stay set until the list window is destroyed.
WNDPROC g_listProc = nullptr;
// Adding 1 before negating keeps item 0 distinct in both directions: selecting it records 0,
// unselecting it records -1. An entry of -2 therefore means that item 1 was unselected.
LRESULT CALLBACK Listen(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == YIL_ITEMSELECTED || m == YIL_ITEMUNSELECTED) {
        const auto *s = reinterpret_cast<const YILITEMSEL *>(l);
        g_heard.push_back(m == YIL_ITEMSELECTED ? s->nIndex : -(s->nIndex + 1));
    }
    return CallWindowProcA(g_listProc, h, m, w, l);
}

// Each test gets a fresh folder, parent and list from SetUp, and reaches the list through window
// messages and injected input. The parent's size and the item options fix the grid that Centre,
// Click and the tests' literal coordinates count on, so a change to one has to be carried through
// to the others.
class ImageList : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/yximagelist-XXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        ASSERT_EQ(Y_UseImageListControl(), 1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "YxImageListTestParent";
        // The result goes unchecked because the class stays registered for the life of the
        // process, so a later test's attempt to register it again fails harmlessly. The check on
        // the parent window covers a class that is really absent.
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxImageListTestParent", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        list = Y_CreateImageListControl(WS_VISIBLE, 0, 0, 260, 300, parent, 7, 0);
        ASSERT_NE(list, nullptr);
        // cells of 50 x 50 five pixels apart: 4 columns, 5 rows in view
        YILITEMOPTION o{36, 5, 5, 50, 50, RGB(200, 200, 200), 0, RGB(0, 0, 0), nullptr};
        // Four columns end at 5 + 3 * 55 + 50 = 220, within the width of 260, while a fifth would
        // end at 275. Five rows end at 275, within the height of 300, while a sixth would end at
        // 330.
        ASSERT_EQ(SendMessageA(list, YIL_SETITEMOPTION, 0, reinterpret_cast<LPARAM>(&o)), 1);
        // The vector is global and outlives the fixture, so entries from an earlier test have to
        // go. The subclass is installed last, which keeps messages sent during creation and set-up
        // out of it.
        g_heard.clear();
        g_listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Listen)));
    }
    void TearDown() override {
        // Destroying the parent takes its child windows along, including the second list of the
        // database test. The list's closing messages still pass through Listen.
        DestroyWindow(parent);
        YxTestResetInput();
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(list, m, w, l); }
    // An item of a w x h picture in one colour (none for w 0).
    int Append(const char *text, COLORREF color = RGB(255, 0, 0), int data = 0, int w = 8, int h = 10) {
        struct_YORL_Bitmap bmp{};
        if (w) {
            EXPECT_EQ(Y_CreateBitmap(&bmp, 1, w, h, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
            Y_FillBitmap(&bmp, color);
        }
        YILITEM it{28, 0, w ? &bmp : nullptr, const_cast<char *>(text), data, 0, 0};
        const int s = int(Send(YIL_APPENDITEM, 0, reinterpret_cast<LPARAM>(&it)));
        // The bitmap starts zeroed, so with w == 0 the flag is clear and nothing is freed.
        // Otherwise the picture is released as soon as the message returns.
        if (bmp.uFlags & BITMAP_ALLOCATED) Y_FreeBitmap(&bmp);  // the list keeps its own copy
        return s;
    }
    // The item goes in without buffers, so its text and picture come back as pointers set by the
    // list; the tests read them and do not free them. Mask 15 sets the low four bits, with which
    // picture, text, data and selection are all read back. Pass status where a refusal is
    // expected.
    YILITEM Get(int index, uint32_t mask = 15, int *status = nullptr) {
        YILITEM it{};
        it.uMask = mask;
        const int s = int(Send(YIL_GETITEM, WPARAM(index), reinterpret_cast<LPARAM>(&it)));
        if (status) *status = s;
        return it;
    }
    // Walks the items in index order, so the result is ascending whatever order they were selected
    // in, and can be compared with a literal vector.
    std::vector<int> Selected() {
        std::vector<int> out;
        for (int i = 0; i < int(Send(YIL_GETITEMCOUNT)); ++i)
            if (Get(i, YILIF_SELECTED).bSelected) out.push_back(i);
        return out;
    }
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    void SetSelection(int allow, int style = YIL_SELSTYLE_COLOR, COLORREF color = RGB(0, 0, 255)) {
        YILSELOPTION s{16, allow, style, color};
        ASSERT_EQ(Send(YIL_SETSELOPTION, 0, reinterpret_cast<LPARAM>(&s)), 1);
    }
    // The centre of item i's cell while the first row is shown.
    static POINT Centre(int i) { return POINT{5 + (i % 4) * 55 + 25, 5 + (i / 4) * 55 + 25}; }
    // Mouse messages carry the modifier keys in their own flags, so keys goes with both the press
    // and the release. Keyboard messages have no such flags, which is why the key tests set the
    // key state instead.
    void Click(int i, WPARAM keys = 0) {
        const POINT p = Centre(i);
        YxTestMouse(list, WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON | keys);
        YxTestMouse(list, WM_LBUTTONUP, p.x, p.y, keys);
    }

    std::string dir;
    HWND parent = nullptr, list = nullptr;
};

TEST_F(ImageList, ClassKeepsASlotForTheWrappingObject) {
    EXPECT_EQ(Y_UseImageListControl(), 1);  // once per process, and again
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(nullptr, YIL_CLASS_NAME, &wc));
    EXPECT_EQ(wc.cbWndExtra, int(2 * sizeof(LONG_PTR)));
    EXPECT_EQ(GetWindowLongPtrA(list, YIL_WINDOW_OBJECT_SLOT), 0);
    SetWindowLongPtrA(list, YIL_WINDOW_OBJECT_SLOT, 0x1234);
    EXPECT_EQ(Append("kept"), 1);  // the list's own slot is untouched
    EXPECT_EQ(Send(YIL_GETITEMCOUNT), 1);
    EXPECT_EQ(GetWindowLongPtrA(list, YIL_WINDOW_OBJECT_SLOT), 0x1234);
    EXPECT_EQ(GetDlgCtrlID(list), 7);
}

TEST_F(ImageList, ItemsAreTheListsOwnCopies) {
    ASSERT_EQ(Append("one", RGB(255, 0, 0), 7), 1);
    int s = 0;
    YILITEM it = Get(0, 15, &s);
    ASSERT_EQ(s, 1);
    ASSERT_NE(it.pBitmap, nullptr);
    EXPECT_TRUE(it.pBitmap->uFlags & BITMAP_ALLOCATED);  // the caller's was freed
    EXPECT_EQ(it.pBitmap->nWidth, 8);
    EXPECT_EQ(it.pBitmap->nHeight, 10);
    EXPECT_EQ(Y_GetPixelColor(it.pBitmap, 3, 3), uint32_t(RGB(255, 0, 0)));
    EXPECT_STREQ(it.pszText, "one");
    EXPECT_EQ(it.lData, 7);
    EXPECT_EQ(it.bSelected, 0);
    // an insert before it, one past the end refused, a masked change
    YILITEM zero{28, 0, nullptr, nullptr, 3, 1, 0};
    EXPECT_EQ(Send(YIL_INSERTITEM, 0, reinterpret_cast<LPARAM>(&zero)), 1);
    EXPECT_EQ(Send(YIL_INSERTITEM, 3, reinterpret_cast<LPARAM>(&zero)), YX_ERR_PARAMETER);
    // The insert at 0 moved "one" to index 1. An item without text reports a null pointer, but one
    // without a picture still has a bitmap structure, and only its cleared BITMAP_ALLOCATED flag
    // tells that there is none.
    it = Get(0);
    EXPECT_EQ(it.pszText, nullptr);
    EXPECT_FALSE(it.pBitmap->uFlags & BITMAP_ALLOCATED);
    // The flag given with the item is kept although no selection mode has been set.
    EXPECT_EQ(it.bSelected, 1);
    YILITEM text{0, YILIF_TEXT, nullptr, const_cast<char *>("renamed"), 99, 0, 0};
    EXPECT_EQ(Send(YIL_SETITEM, 1, reinterpret_cast<LPARAM>(&text)), 1);
    it = Get(1);
    EXPECT_STREQ(it.pszText, "renamed");
    EXPECT_EQ(it.lData, 7);  // not in the mask
    EXPECT_TRUE(it.pBitmap->uFlags & BITMAP_ALLOCATED);
    Get(2, 15, &s);
    EXPECT_EQ(s, YX_ERR_PARAMETER);
    EXPECT_EQ(Send(YIL_SETITEM, 2, reinterpret_cast<LPARAM>(&text)), YX_ERR_PARAMETER);
    EXPECT_EQ(Send(YIL_REMOVEITEM, 5), YX_ERR_PARAMETER);
    EXPECT_EQ(Send(YIL_REMOVEITEM, 0), 1);
    EXPECT_STREQ(Get(0).pszText, "renamed");
    Send(YIL_CLEAR);
    EXPECT_EQ(Send(YIL_GETITEMCOUNT), 0);
    EXPECT_EQ(Send(YIL_GETROWCOUNT), 0);
    EXPECT_EQ(Send(YIL_GETPAGECOUNT), 0);
}

TEST_F(ImageList, GridScrollsByRowsOrColumns) {
    // Scrolling vertically, 22 items in 4 columns need 6 rows, of which 5 are in view, hence 2
    // pages. Scrolling horizontally, the 5 rows are fixed and the items need 5 columns, of which 4
    // are in view, again 2 pages.
    for (int i = 0; i < 22; ++i) ASSERT_EQ(Append(std::to_string(i).c_str()), 1);
    struct Case {
        int style, rows, columns, pages;
    } cases[] = {{YIL_SCROLL_VERTICAL, 6, 4, 2}, {YIL_SCROLL_HORIZONTAL, 5, 5, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        ASSERT_EQ(Send(YIL_SETSCROLLSTYLE, WPARAM(c.style)), 1);
        EXPECT_EQ(Send(YIL_GETSCROLLSTYLE), c.style);
        EXPECT_EQ(Send(YIL_GETROWCOUNT), c.rows);
        EXPECT_EQ(Send(YIL_GETCOLUMNCOUNT), c.columns);
        EXPECT_EQ(Send(YIL_GETPAGECOUNT), c.pages);
        EXPECT_EQ(Send(YIL_GETCURRENTPAGE), 1);
    }
    EXPECT_EQ(Send(YIL_SETSCROLLSTYLE, 2), YX_ERR_PARAMETER);
    ASSERT_EQ(Send(YIL_SETSCROLLSTYLE, YIL_SCROLL_VERTICAL), 1);
    // hit tests: a cell, the gap between cells, below the last item
    POINT p = Centre(5);
    EXPECT_EQ(Send(YIL_HITTEST, 0, reinterpret_cast<LPARAM>(&p)), 5);
    // The first cell spans x from 5 to 55 and the second begins at 60, so 57 falls between them.
    p = POINT{57, 30};
    EXPECT_EQ(Send(YIL_HITTEST, 0, reinterpret_cast<LPARAM>(&p)), -1);
    // The fourth column ends at x = 220, so 250 is to the right of every cell.
    p = POINT{250, 290};
    EXPECT_EQ(Send(YIL_HITTEST, 0, reinterpret_cast<LPARAM>(&p)), -1);
    // the last item made visible scrolls one row
    EXPECT_EQ(Send(YIL_ENSUREVISIBLE, 21), 1);
    EXPECT_EQ(Send(YIL_GETCURRENTPAGE), 2);
    p = Centre(0);
    // Row 1 is now at the top, so the place where item 0 was shown holds item 4.
    EXPECT_EQ(Send(YIL_HITTEST, 0, reinterpret_cast<LPARAM>(&p)), 4);
    // Both calls ask for more than the grid has. The results match the first row in view, held
    // between 0 and 6 - 5 = 1.
    EXPECT_EQ(Send(YIL_SCROLLITEMS, 0, -10), 0);
    EXPECT_EQ(Send(YIL_SCROLLITEMS, 0, 10), 1);  // as far as the rows go
    EXPECT_EQ(Send(YIL_ENSUREVISIBLE, 22), YX_ERR_PARAMETER);
    Send(WM_VSCROLL, SB_TOP);
    EXPECT_EQ(Send(YIL_GETCURRENTPAGE), 1);
}

TEST_F(ImageList, SelectionByMouseAndKeysInEachMode) {
    for (int i = 0; i < 8; ++i) ASSERT_EQ(Append(std::to_string(i).c_str()), 1);
    // none: nothing is selected by a click
    Click(1);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(g_heard.empty());
    // single: one at a time, told as unselected then selected
    SetSelection(YIL_SELECT_SINGLE);
    Click(1);
    Click(2);
    // YxTestKey names no window, so the list needs the focus before any key is sent.
    YxTestSetFocus(list);
    YxTestKey(VK_RIGHT, 0);
    YxTestKey(VK_DOWN, 0);
    EXPECT_EQ(Selected(), std::vector<int>{7});
    // The clicks give 1, then -2 and 2. Right moves to 3, giving -3 and 3, and Down moves one row
    // of 4 on to 7, giving -4 and 7.
    EXPECT_EQ(g_heard, (std::vector<int>{1, -2, 2, -3, 3, -4, 7}));
    // multi: control toggles and sets the anchor, shift extends from it
    SetSelection(YIL_SELECT_MULTI);
    g_heard.clear();
    Click(0);
    Click(2, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    // The anchor is item 2 from the control click, so the range 2 to 4 replaces the selection and
    // item 0 drops out. Shift with Right then extends the same range to 5.
    Click(4, MK_SHIFT);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
    YxTestSetKeyState(VK_SHIFT, TRUE);
    YxTestKey(VK_RIGHT, 0);
    // The key state lasts until it is changed, so a shift left down would also affect the later
    // keys.
    YxTestSetKeyState(VK_SHIFT, FALSE);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4, 5}));
    Click(2, MK_CONTROL);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Send(YIL_GETSELECTCOUNT), 3);
    // The message carries a pointer but no length, so the array has to be sized from the selection
    // count beforehand. The items arrive in index order, which puts "3" first.
    std::vector<YILITEM> out(3);
    EXPECT_EQ(Send(YIL_GETSELECTEDITEMS, 0, reinterpret_cast<LPARAM>(out.data())), 3);
    EXPECT_STREQ(out[0].pszText, "3");
    EXPECT_EQ(Send(YIL_SELECTALL, 1), 1);
    EXPECT_EQ(Send(YIL_GETSELECTCOUNT), 8);
    // without the keyboard keys do nothing; a narrower mode keeps one
    Send(YIL_ENABLEKEYBOARD, 0);
    YxTestKey(VK_HOME, 0);
    EXPECT_EQ(Send(YIL_GETSELECTCOUNT), 8);
    SetSelection(YIL_SELECT_SINGLE);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_EQ(Send(YIL_SELECTALL, 1), YX_ERR_PARAMETER);
    EXPECT_EQ(Send(YIL_SELECTALL, 0), 1);
    EXPECT_TRUE(Selected().empty());
}

// Case is ignored, and texts that differ only in case keep the order they had before the sort.
// That holds in descending order too, so the second result is not simply the first reversed.
TEST_F(ImageList, SortsByTextEitherWay) {
    for (const char *t : {"pear", "Apple", "fig", "apple", "Fig"}) ASSERT_EQ(Append(t), 1);
    auto texts = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i) out.push_back(Get(i).pszText);
        return out;
    };
    ASSERT_EQ(Send(YIL_SORT, 1), 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Apple", "apple", "fig", "Fig", "pear"}));
    ASSERT_EQ(Send(YIL_SORT, 0), 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"pear", "fig", "Fig", "Apple", "apple"}));
}

TEST_F(ImageList, PaintsPicturesSelectionAndBackground) {
    Send(YIL_SETBACKCOLOR, 0, LPARAM(RGB(255, 255, 255)));
    COLORREF back = 0;
    EXPECT_EQ(Send(YIL_GETBACKCOLOR, 0, reinterpret_cast<LPARAM>(&back)), 1);
    EXPECT_EQ(back, RGB(255, 255, 255));
    // The pictures are 10 pixels smaller than the cells each way, which leaves a margin where the
    // frame and the cell background can be sampled.
    ASSERT_EQ(Append("red", RGB(255, 0, 0), 0, 40, 40), 1);
    ASSERT_EQ(Append("green", RGB(0, 255, 0), 0, 40, 40), 1);
    SetSelection(YIL_SELECT_SINGLE, YIL_SELSTYLE_COLOR, RGB(0, 0, 255));
    Click(0);
    // The pixels are read back directly, so the repaint has to be requested and its messages
    // pumped first.
    InvalidateRect(list, nullptr, TRUE);
    YxTestPump();
    std::vector<BYTE> rgb(260 * 300 * 3);
    ASSERT_TRUE(YxTestReadWindow(list, 0, 0, 260, 300, rgb.data()));
    // Rows are packed without padding, three bytes a pixel with red first: (6, 30) starts at byte
    // (30 * 260 + 6) * 3 = 23418.
    auto at = [&](int x, int y) {
        const BYTE *p = &rgb[(size_t(y) * 260 + size_t(x)) * 3];
        return RGB(p[0], p[1], p[2]);
    };
    EXPECT_EQ(at(Centre(0).x, Centre(0).y), RGB(255, 0, 0));
    EXPECT_EQ(at(Centre(1).x, Centre(1).y), RGB(0, 255, 0));
    EXPECT_EQ(at(6, 30), RGB(0, 0, 255));    // the selected cell's frame
    EXPECT_EQ(at(61, 30), RGB(200, 200, 200)); // the other's background
    EXPECT_EQ(at(57, 30), RGB(255, 255, 255)); // between cells
}

TEST_F(ImageList, DatabaseKeepsTextsDataSelectionAndPictures) {
    ASSERT_EQ(Append("first", RGB(10, 20, 30), 11), 1);
    ASSERT_EQ(Append(nullptr, RGB(0, 0, 0), 22, 0), 1);  // no text, no picture
    ASSERT_EQ(Append("third", RGB(200, 100, 50), 33, 5, 3), 1);
    SetSelection(YIL_SELECT_MULTI);
    Click(2);
    const std::string db = dir + "/items.db";
    ASSERT_EQ(Send(YIL_SAVEDATABASE, 0, reinterpret_cast<LPARAM>(db.c_str())), 1);
    // The sqlite3 command prints NULL as nothing, so ifnull is what tells a missing text from an
    // empty one.
    EXPECT_EQ(Capture("sqlite3 '" + db + "' \"SELECT position, ifnull(text, '-'), data, selected, "
                      "picture IS NULL FROM items ORDER BY position\""),
              "0|first|11|0|0\n1|-|22|0|1\n2|third|33|1|0\n");
    // The result of writefile is discarded so that only the line from identify is captured. The
    // pixel is at x = 4, y = 1, in the last column of the 5 x 3 picture.
    EXPECT_EQ(Capture("cd '" + dir + "' && sqlite3 items.db \"SELECT writefile('p.bmp', picture) FROM items "
                      "WHERE position = 2\" >/dev/null && identify -format '%m %w %h %[pixel:p{4,1}]' p.bmp"),
              "BMP3 5 3 srgb(200,100,50)");
    // The -A option lists hidden names too. This has to run before the further databases below are
    // written to the same folder.
    EXPECT_EQ(Capture("ls -A '" + dir + "'"), "items.db\np.bmp\n");  // no temporary file left
    // only the selected ones
    const std::string some = dir + "/some.db";
    ASSERT_EQ(Send(YIL_SAVEDATABASE, 1, reinterpret_cast<LPARAM>(some.c_str())), 1);
    EXPECT_EQ(Capture("sqlite3 '" + some + "' 'SELECT text FROM items'"), "third\n");

    // loaded into a new list, the items come back
    HWND other = Y_CreateImageListControl(WS_VISIBLE, 0, 0, 100, 100, parent, 8, 0);
    ASSERT_EQ(SendMessageA(other, YIL_LOADDATABASE, 0, reinterpret_cast<LPARAM>(db.c_str())), 1);
    ASSERT_EQ(SendMessageA(other, YIL_GETITEMCOUNT, 0, 0), 3);
    YILITEM it{};
    it.uMask = 15;
    SendMessageA(other, YIL_GETITEM, 2, reinterpret_cast<LPARAM>(&it));
    EXPECT_STREQ(it.pszText, "third");
    EXPECT_EQ(it.lData, 33);
    EXPECT_EQ(it.bSelected, 1);
    ASSERT_TRUE(it.pBitmap->uFlags & BITMAP_ALLOCATED);
    EXPECT_EQ(it.pBitmap->nWidth, 5);
    EXPECT_EQ(it.pBitmap->nHeight, 3);
    // The row comes before the column here: 4 is a valid column in a picture 5 wide and 3 high,
    // but not a valid row.
    EXPECT_EQ(Y_GetPixelColor(it.pBitmap, 1, 4), uint32_t(RGB(200, 100, 50)));
    // The structure still holds the third item's pointers, so the null text also shows that the
    // list overwrites the field when there is nothing to report.
    SendMessageA(other, YIL_GETITEM, 1, reinterpret_cast<LPARAM>(&it));
    EXPECT_EQ(it.pszText, nullptr);
    EXPECT_FALSE(it.pBitmap->uFlags & BITMAP_ALLOCATED);

    // a file that is not such a database, a missing one, a folder that is not there
    const std::string junk = dir + "/junk.db";
    Capture("echo nothing here > '" + junk + "'");
    EXPECT_NE(SendMessageA(other, YIL_LOADDATABASE, 0, reinterpret_cast<LPARAM>(junk.c_str())), 1);
    EXPECT_EQ(SendMessageA(other, YIL_LOADDATABASE, 0, reinterpret_cast<LPARAM>((dir + "/none.db").c_str())),
              YX_ERR_OPEN);
    // Neither failed load disturbed the three items already in the list.
    EXPECT_EQ(SendMessageA(other, YIL_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Send(YIL_SAVEDATABASE, 0, reinterpret_cast<LPARAM>((dir + "/no/such.db").c_str())), YX_ERR_WRITE);
    EXPECT_EQ(Send(YIL_SAVEDATABASE, 0, 0), YX_ERR_PARAMETER);
}

}  // namespace
