// Image lists and the tool bar control: images split and replaced, the row
// layout, clicks and check groups, drop-down arrows, hot images, hidden and
// disabled buttons, and tool tip texts asked of the parent.
#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A bitmap of n images of w x h, image k filled with colours[k].
HBITMAP Strip(int w, int h, const std::vector<COLORREF> &colours) {
    HDC screen = GetDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(screen, w * int(colours.size()), h);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    for (size_t k = 0; k < colours.size(); ++k) {
        HBRUSH b = CreateSolidBrush(colours[k]);
        RECT r{int(k) * w, 0, int(k + 1) * w, h};
        FillRect(dc, &r, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    SetPixel(dc, 0, 0, RGB(1, 2, 3)); // a mark in the first image's corner
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

COLORREF PixelOf(HDC dc, int x, int y) {
    BYTE p[3] = {};
    EXPECT_TRUE(YxTestReadDc(dc, x, y, 1, 1, p));
    return RGB(p[0], p[1], p[2]);
}

TEST(ImageLists, AddSplitsReplaceAndDraw) {
    YxTestSetScreen(24, 640, 480, nullptr, 0);
    HIMAGELIST l = ImageList_Create(4, 3, ILC_COLOR8, 3, 0);
    ASSERT_NE(l, nullptr);
    HBITMAP three = Strip(4, 3, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
    EXPECT_EQ(ImageList_Add(l, three, nullptr), 0);
    EXPECT_EQ(ImageList_GetImageCount(l), 3);
    HBITMAP one = Strip(4, 3, {RGB(9, 9, 9)});
    EXPECT_EQ(ImageList_Add(l, one, nullptr), 3);
    EXPECT_TRUE(ImageList_Replace(l, 1, one, nullptr));
    EXPECT_FALSE(ImageList_Replace(l, 4, one, nullptr));
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(l, &cx, &cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 3);
    // drawn where asked, as added
    HDC dc = CreateCompatibleDC(nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP target = CreateCompatibleBitmap(screen, 20, 10);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(target));
    EXPECT_TRUE(ImageList_Draw(l, 0, dc, 2, 1, ILD_NORMAL));
    EXPECT_TRUE(ImageList_Draw(l, 1, dc, 8, 1, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Draw(l, 7, dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(PixelOf(dc, 2, 1), RGB(1, 2, 3));
    EXPECT_EQ(PixelOf(dc, 3, 2), RGB(255, 0, 0));
    EXPECT_EQ(PixelOf(dc, 9, 2), RGB(9, 9, 9)) << "replaced";
    EXPECT_EQ(PixelOf(dc, 1, 1), RGB(0, 0, 0)) << "nothing outside";
    SelectObject(dc, old);
    DeleteDC(dc);
    for (HBITMAP b : {three, one, target}) DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    // a bitmap narrower than one image adds nothing
    HBITMAP narrow = Strip(3, 3, {RGB(5, 5, 5)});
    EXPECT_EQ(ImageList_Add(l, narrow, nullptr), -1);
    DeleteObject(reinterpret_cast<HGDIOBJ>(narrow));
    EXPECT_TRUE(ImageList_Destroy(l));
    EXPECT_FALSE(ImageList_Destroy(l));
    EXPECT_EQ(ImageList_GetImageCount(l), 0);
}

struct Seen {
    std::vector<int> commands;
    std::vector<int> dropdowns;
    std::vector<WPARAM> tipIds;
} g_seen;

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND) g_seen.commands.push_back(LOWORD(w));
    if (m == WM_NOTIFY) {
        auto *hdr = reinterpret_cast<NMHDR *>(l);
        if (hdr->code == TBN_DROPDOWN) {
            g_seen.dropdowns.push_back(reinterpret_cast<NMTOOLBARA *>(l)->iItem);
            return TBDDRET_DEFAULT;
        }
        if (hdr->code == TTN_NEEDTEXTA) {
            g_seen.tipIds.push_back(w);
            static std::string text;
            text = "tip " + std::to_string(w);
            reinterpret_cast<NMTTDISPINFOA *>(l)->lpszText = text.data();
            return 0;
        }
    }
    return DefWindowProcA(h, m, w, l);
}

class Toolbar : public ::testing::Test {
protected:
    HWND parent = nullptr, bar = nullptr;
    HIMAGELIST grey = nullptr, colour = nullptr;
    void SetUp() override {
        YxTestSetScreen(24, 640, 480, nullptr, 0);
        YxTestResetInput();
        g_seen = Seen{};
        InitCommonControls();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "YxTbParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxTbParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        bar = CreateWindowExA(WS_EX_TOOLWINDOW, TOOLBARCLASSNAMEA, "",
                              WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | TBSTYLE_TOOLTIPS | TBSTYLE_WRAPABLE |
                                  TBSTYLE_FLAT | TBSTYLE_TRANSPARENT,
                              0, 0, 0, 0, parent, reinterpret_cast<HMENU>(uintptr_t(5)), nullptr, nullptr);
        ASSERT_NE(bar, nullptr);
        SendMessageA(bar, TB_BUTTONSTRUCTSIZE, 20, 0);
        grey = ImageList_Create(18, 17, ILC_COLOR8, 4, 0);
        colour = ImageList_Create(18, 17, ILC_COLOR8, 4, 0);
        HBITMAP g = Strip(18, 17, {RGB(128, 128, 128), RGB(100, 100, 100), RGB(90, 90, 90), RGB(80, 80, 80)});
        HBITMAP c = Strip(18, 17, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0)});
        ImageList_Add(grey, g, nullptr);
        ImageList_Add(colour, c, nullptr);
        DeleteObject(reinterpret_cast<HGDIOBJ>(g));
        DeleteObject(reinterpret_cast<HGDIOBJ>(c));
        SendMessageA(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(grey));
        SendMessageA(bar, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(colour));
        TBBUTTON b[4] = {};
        for (int i = 0; i < 4; ++i) {
            b[i].iBitmap = i;
            b[i].idCommand = 100 + i;
            b[i].fsState = TBSTATE_ENABLED;
            b[i].fsStyle = TBSTYLE_CHECKGROUP | (i == 1 ? TBSTYLE_DROPDOWN : 0);
        }
        ASSERT_TRUE(SendMessageA(bar, TB_ADDBUTTONS, 4, reinterpret_cast<LPARAM>(b)));
        SendMessageA(bar, TB_AUTOSIZE, 0, 0);
        YxTestPump();
    }
    void TearDown() override {
        DestroyWindow(parent);
        ImageList_Destroy(grey);
        ImageList_Destroy(colour);
    }
    RECT Item(int i) {
        RECT r{};
        SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    void Click(int x, int y) {
        YxTestMouse(bar, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        YxTestMouse(bar, WM_LBUTTONUP, x, y, 0);
    }
    bool Checked(int id) { return SendMessageA(bar, TB_ISBUTTONCHECKED, WPARAM(id), 0) != 0; }
};

bool Eq(RECT a, RECT b) { return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom; }

TEST_F(Toolbar, RowLayoutAndSizes) {
    EXPECT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(bar, TB_GETBUTTONSIZE, 0, 0), MAKELPARAM(25, 24));
    // the drop-down button is wider by its arrow
    EXPECT_TRUE(Eq(Item(0), RECT{0, 0, 25, 24}));
    EXPECT_TRUE(Eq(Item(1), RECT{25, 0, 64, 24}));
    EXPECT_TRUE(Eq(Item(3), RECT{89, 0, 114, 24}));
    RECT cr;
    GetClientRect(bar, &cr);
    EXPECT_EQ(cr.right, 114) << "TB_AUTOSIZE fits the buttons";
    EXPECT_EQ(cr.bottom, 24);
    struct Case {
        int rows, got;
        RECT bounds;
    } cases[] = {{2, 2, {0, 0, 64, 48}}, {3, 2, {0, 0, 64, 48}}, {4, 4, {0, 0, 39, 96}}, {9, 4, {0, 0, 39, 96}},
                 {1, 1, {0, 0, 114, 24}}};
    for (const Case &k : cases) {
        RECT b{};
        SendMessageA(bar, TB_SETROWS, MAKEWPARAM(k.rows, TRUE), reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ(SendMessageA(bar, TB_GETROWS, 0, 0), k.got) << k.rows;
        EXPECT_TRUE(Eq(b, k.bounds)) << k.rows << ": " << b.right << "x" << b.bottom;
    }
    // a hidden button leaves the layout; its rectangle is empty
    EXPECT_TRUE(SendMessageA(bar, TB_HIDEBUTTON, 101, TRUE));
    RECT r{};
    EXPECT_FALSE(SendMessageA(bar, TB_GETRECT, 101, reinterpret_cast<LPARAM>(&r)));
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(Eq(Item(2), RECT{25, 0, 50, 24}));
    POINT gap{200, 5};
    EXPECT_LT(SendMessageA(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&gap)), 0);
    POINT on{30, 5};
    EXPECT_EQ(SendMessageA(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&on)), 2);
}

TEST_F(Toolbar, ClicksCheckOneOfTheGroupAndArrowsDropDown) {
    Click(10, 10);
    ASSERT_EQ(g_seen.commands.size(), 1u);
    EXPECT_EQ(g_seen.commands[0], 100);
    EXPECT_TRUE(Checked(100));
    Click(70, 10);
    EXPECT_TRUE(Checked(102));
    EXPECT_FALSE(Checked(100)) << "one of the group";
    // the arrow part drops down instead of clicking
    Click(60, 10);
    ASSERT_EQ(g_seen.dropdowns.size(), 1u);
    EXPECT_EQ(g_seen.dropdowns[0], 101);
    EXPECT_EQ(g_seen.commands.size(), 2u);
    Click(30, 10);
    EXPECT_EQ(g_seen.commands.back(), 101);
    // checking by message keeps the group rule and reports nothing
    EXPECT_TRUE(SendMessageA(bar, TB_CHECKBUTTON, 103, TRUE));
    EXPECT_TRUE(Checked(103));
    EXPECT_FALSE(Checked(101));
    EXPECT_EQ(g_seen.commands.size(), 3u);
    // a disabled button does nothing
    EXPECT_TRUE(SendMessageA(bar, TB_ENABLEBUTTON, 100, FALSE));
    EXPECT_EQ(SendMessageA(bar, TB_ISBUTTONENABLED, 100, 0), 0);
    Click(10, 10);
    EXPECT_EQ(g_seen.commands.size(), 3u);
    // a new command identifier for a button
    TBBUTTONINFOA bi{};
    bi.cbSize = sizeof bi;
    bi.dwMask = TBIF_COMMAND;
    bi.idCommand = 555;
    EXPECT_TRUE(SendMessageA(bar, TB_SETBUTTONINFO, 102, reinterpret_cast<LPARAM>(&bi)));
    EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 555, 0), 2);
    EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 102, 0), -1);
    TBBUTTON got{};
    ASSERT_TRUE(SendMessageA(bar, TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.idCommand, 555);
    EXPECT_FALSE(SendMessageA(bar, TB_GETBUTTON, 4, reinterpret_cast<LPARAM>(&got)));
}

TEST_F(Toolbar, HotItemShowsTheHotImagesAndTipsAskTheParent) {
    auto imagePixel = [&](int i) {
        BYTE p[3] = {};
        const RECT r = Item(i);
        EXPECT_TRUE(YxTestReadWindow(bar, r.left + 3 + 5, r.top + 3 + 5, 1, 1, p));
        return RGB(p[0], p[1], p[2]);
    };
    EXPECT_EQ(imagePixel(0), RGB(128, 128, 128)) << "grey until the pointer comes";
    YxTestMouse(bar, WM_MOUSEMOVE, 10, 10, 0);
    YxTestPump();
    EXPECT_EQ(SendMessageA(bar, TB_GETHOTITEM, 0, 0), 0);
    EXPECT_EQ(imagePixel(0), RGB(255, 0, 0));
    EXPECT_EQ(imagePixel(2), RGB(90, 90, 90));
    EXPECT_EQ(SendMessageA(bar, TB_SETHOTITEM, 2, 0), 0);
    YxTestPump();
    EXPECT_EQ(imagePixel(2), RGB(0, 0, 255));
    EXPECT_EQ(SendMessageA(bar, TB_SETHOTITEM, WPARAM(-1), 0), 2);
    // tool tip texts come from the parent, asked by command identifier
    HWND tips = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    char text[80] = {};
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = bar;
    ti.uId = 103;
    ti.lpszText = text;
    SendMessageA(tips, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
    EXPECT_STREQ(text, "tip 103");
    ASSERT_FALSE(g_seen.tipIds.empty());
    EXPECT_EQ(g_seen.tipIds.back(), WPARAM(103));
}

} // namespace
