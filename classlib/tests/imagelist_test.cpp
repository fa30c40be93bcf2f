// YImageListControl over the image list library's window: one window made
// once, every message through the subclass procedure to MsgProcCallBack, a
// click turned into ItemSelected, and -1062 once the window is gone.
#include "pictures.h"

#include <functional>

namespace {

// Drives one image list control through its C++ wrapper in three states: window alive, window
// destroyed, library unloaded. Listed writes down the message numbers and selection reports that
// reach its overrides, so a test can tell a call that went to the window from one the wrapper
// answered itself. The fixture loads the libraries once for the suite and gives each test a new
// parent window and cleared input. A test that unloads a library has to load it again before it
// ends.
class Listed : public YImageListControl {
public:
    using YImageListControl::YImageListControl;
    LRESULT MsgProcCallBack(HWND, UINT uMsg, WPARAM, LPARAM) override {
        messages.push_back(uMsg);
        return 0;
    }
    // The index is logged twice, once from the argument and once from the structure, so a test can
    // check that they agree. A null pSel is logged as -99, which no item index equals.
    void ItemSelected(int nIndex, _YILITEMSEL *pSel) override {
        selected.push_back(nIndex);
        reported.push_back(pSel ? pSel->nIndex : -99);
    }
    std::vector<UINT> messages;
    std::vector<int> selected, reported;
};

// The lambda captures nothing so that it converts to the plain callback pointer, and the counter
// travels through the LPARAM instead. The comma expression counts and then returns TRUE, since
// FALSE would end the enumeration at the first child.
int Children(HWND parent) {
    int n = 0;
    EnumChildWindows(
        parent, [](HWND, LPARAM l) -> BOOL { return ++*reinterpret_cast<int *>(l), TRUE; }, reinterpret_cast<LPARAM>(&n));
    return n;
}

class ImageLists : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const unsigned long want = YL_KERNEL | YL_DISPLAY | YL_IMAGELIST;
        // Masking the result with want accepts further library bits that were loaded before, while
        // a single missing one still stops the suite.
        ASSERT_EQ(YBase::LoadLibraries(want) & want, want);
    }
    static void TearDownTestSuite() { YBase::UnloadLibraries(YL_KERNEL | YL_DISPLAY | YL_IMAGELIST); }
    void SetUp() override {
        YxTestSetScreen(24, 1024, 768, nullptr, 0);
        YxTestResetInput();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "YxClListParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxClListParent", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent);
        YxTestResetInput();
    }
    // An item of a small picture in one colour.
    static int Add(YImageListControl &l, const char *text, int index = -1) {
        struct_YORL_Bitmap bmp{};
        EXPECT_EQ(_pY_CreateBitmap(&bmp, 1, 8, 10, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), 1);
        _pY_FillBitmap(&bmp, RGB(255, 0, 0));
        YILITEM it{28, 0, &bmp, const_cast<char *>(text), 7, 0, 0};
        const int s = l.Insert(&it, index);
        _pY_FreeBitmap(&bmp);
        return s;
    }
    HWND parent = nullptr;
};

TEST_F(ImageLists, OneWindowItsMessagesAndAClick) {
    Listed l;
    HWND w = l.CreateControl(parent, 7, WS_VISIBLE | 0x00400000u, 0, 0, 260, 300, 0);
    ASSERT_NE(w, nullptr);
    // The mask looks at two bits: WS_CHILD was not passed and must have been added, 0x00400000 was
    // passed and must have been taken out.
    EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & (WS_CHILD | 0x00400000), LONG_PTR(WS_CHILD));
    EXPECT_EQ(GetParent(w), parent);
    EXPECT_EQ(l.CreateControl(parent, 8, WS_VISIBLE, 0, 0, 100, 100, 0), w);
    EXPECT_EQ(Children(parent), 1) << "no second window";
    // Items are 50 pixels wide with gaps of 5, so each takes 55. Four of them after the first gap
    // end at 5 + 4 * 55 = 225, inside the width of 260; a fifth would need 280. That is why
    // GetColumnCount gives 4 below.
    YILITEMOPTION o{36, 5, 5, 50, 50, RGB(200, 200, 200), 0, RGB(0, 0, 0), nullptr};
    EXPECT_EQ(l.SetItemOptions(&o), 1);
    YILSELOPTION s{16, YIL_SELECT_SINGLE, YIL_SELSTYLE_COLOR, RGB(0, 0, 255)};
    EXPECT_EQ(l.SetSelectionOptions(&s), 1);
    for (const char *t : {"one", "two", "three"}) EXPECT_EQ(Add(l, t), 1);
    EXPECT_EQ(Add(l, "first", 0), 1);
    EXPECT_EQ(l.GetItemCount(), 4);
    EXPECT_EQ(l.GetColumnCount(), 4);
    YILITEM it{};
    it.uMask = YILIF_TEXT | YILIF_DATA;
    EXPECT_EQ(l.GetItem(&it, 0), 1);
    EXPECT_STREQ(it.pszText, "first");
    EXPECT_EQ(it.lData, 7);
    // an index below -1: refused without a message
    l.messages.clear();
    EXPECT_EQ(Add(l, "never", -2), -13);
    EXPECT_TRUE(l.messages.empty());
    EXPECT_EQ(l.GetItemCount(), 4);
    // The list was empty before GetItemCount, so this one entry shows that the count is asked from
    // the window each time and not kept in the wrapper.
    EXPECT_EQ(l.messages, std::vector<UINT>{YIL_GETITEMCOUNT});
    // a click on item 2 selects it
    l.messages.clear();
    // Item 2 starts at 5 + 2 * 55 = 115 and is 50 wide, so x = 140 is its middle; y = 30 lies in
    // the first row, which runs from 5 to 55. Changing the gaps or sizes in the item options moves
    // this point.
    YxTestMouse(w, WM_LBUTTONDOWN, 5 + 2 * 55 + 25, 30, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 5 + 2 * 55 + 25, 30, 0);
    EXPECT_EQ(l.selected, std::vector<int>{2});
    EXPECT_EQ(l.reported, std::vector<int>{2});
    EXPECT_NE(std::find(l.messages.begin(), l.messages.end(), UINT(WM_LBUTTONDOWN)), l.messages.end());
    EXPECT_EQ(l.GetSelectCount(), 1);
    // a miss answers the control's negative value, recorded
    POINT empty{390, 390};
    EXPECT_LT(l.HitTest(&empty), 0);
    EXPECT_LT(YBase::GetErrorFromList(0), 0);
    POINT hit{30, 30};
    EXPECT_EQ(l.HitTest(&hit), 0);
    EXPECT_EQ(l.SetBackColor(RGB(1, 2, 3)), 1);
    COLORREF back = 0;
    EXPECT_EQ(l.GetBackColor(&back), 1);
    EXPECT_EQ(back, RGB(1, 2, 3));
    EXPECT_EQ(l.SetScrollStyle(SCROLLSTYLE_HORIZONTAL), 1);
    EXPECT_EQ(l.GetScrollStyle(), SCROLLSTYLE_HORIZONTAL);
    EXPECT_EQ(l.SetSelectionBitmap(0, nullptr), -2);
    EXPECT_EQ(l.Remove(0), 1);
    EXPECT_EQ(l.GetItemCount(), 3);
    EXPECT_EQ(l.Clear(), 1);
    EXPECT_EQ(l.GetItemCount(), 0);
}

TEST_F(ImageLists, AfterTheWindowIsGoneEveryOperationGivesMinus1062) {
    Listed l(parent, 7, WS_VISIBLE, 0, 0, 200, 200, 0);
    HWND w = l.GetWindow();
    ASSERT_NE(w, nullptr);
    // The window is destroyed directly and not through the wrapper, which must notice it by
    // itself: GetWindow has to give null at once.
    DestroyWindow(w);
    EXPECT_EQ(l.GetWindow(), nullptr);
    YILITEM it{};
    YILSELOPTION s{};
    YILITEMOPTION o{};
    COLORREF c = 0;
    POINT p{0, 0};
    YBitmapBase b;
    // The calls are stored as lambdas so that each runs inside the loop, right before the error
    // list is read. The insert at -2 gives -1062 here and -13 with a live window, so the window is
    // checked before the index.
    const std::vector<std::pair<const char *, std::function<int()>>> calls = {
        {"get sel", [&] { return l.GetSelectionOptions(&s); }}, {"set sel", [&] { return l.SetSelectionOptions(&s); }},
        {"get opt", [&] { return l.GetItemOptions(&o); }},      {"set opt", [&] { return l.SetItemOptions(&o); }},
        {"rows", [&] { return l.GetRowCount(); }},              {"columns", [&] { return l.GetColumnCount(); }},
        {"items", [&] { return l.GetItemCount(); }},            {"item", [&] { return l.GetItem(&it, 0); }},
        {"clear", [&] { return l.Clear(); }},                   {"append", [&] { return l.Insert(&it, -1); }},
        {"insert", [&] { return l.Insert(&it, 0); }},           {"bad insert", [&] { return l.Insert(&it, -2); }},
        {"update", [&] { return l.Update(&it, 0); }},           {"remove", [&] { return l.Remove(0); }},
        {"sort", [&] { return l.Sort(1); }},                    {"hit", [&] { return l.HitTest(&p); }},
        {"scroll", [&] { return l.ScrollItems(1); }},           {"visible", [&] { return l.EnsureVisible(0); }},
        {"count", [&] { return l.GetSelectCount(); }},          {"selected", [&] { return l.GetSelectedItems(&it); }},
        {"get back", [&] { return l.GetBackColor(&c); }},       {"set back", [&] { return l.SetBackColor(c); }},
        {"get border", [&] { return l.GetBorderColor(&c); }},   {"set border", [&] { return l.SetBorderColor(c); }},
        {"all", [&] { return l.SelectAll(1); }},                {"get style", [&] { return l.GetScrollStyle(); }},
        {"set style", [&] { return l.SetScrollStyle(0); }},     {"flags", [&] { return l.SetDisplayFlags(0); }},
        {"sel bitmap", [&] { return l.SetSelectionBitmap(0, &b); }},
    };
    for (const auto &[name, call] : calls) {
        EXPECT_EQ(call(), -1062) << name;
        EXPECT_EQ(YBase::GetErrorFromList(0), -1062) << name;
    }
    // EnableKeyboard stays out of the table because it answers 0 and not the error code; the code
    // is found only in the error list.
    EXPECT_EQ(l.EnableKeyboard(1), 0);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1062);
    // a new window can be made after
    EXPECT_NE(l.CreateControl(parent, 9, WS_VISIBLE, 0, 0, 100, 100, 0), nullptr);
}

TEST_F(ImageLists, WithoutTheLibrary) {
    YBase::UnloadLibraries(YL_IMAGELIST);
    Listed l;
    EXPECT_EQ(YBase::GetErrorFromList(0), -1061);
    EXPECT_EQ(l.CreateControl(parent, 7, WS_VISIBLE, 0, 0, 100, 100, 0), nullptr);
    EXPECT_EQ(YBase::GetErrorFromList(0), -1062);
    // The suite's set-up runs only once, so without this reload a test that comes later would find
    // the image list library missing.
    ASSERT_TRUE(YBase::LoadLibraries(YL_IMAGELIST) & YL_IMAGELIST);
}

} // namespace
