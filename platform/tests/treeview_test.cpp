// The tree view: items and their order, navigation, deletion, selection by
// message, mouse and keyboard with its notifications, expanding, scrolling
// into view, the chooser by path, and what it paints.
#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace treeview_test {
namespace {

struct Note {
    UINT code;
    UINT action;
    HTREEITEM oldItem, newItem;
    LPARAM oldParam, newParam;
};
struct Seen {
    std::vector<Note> notes;
    bool refuseSelection = false;
} g_seen;

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NOTIFY) {
        auto *hdr = reinterpret_cast<NMHDR *>(l);
        if (hdr->code == TVN_SELCHANGINGA || hdr->code == TVN_SELCHANGEDA || hdr->code == TVN_DELETEITEMA ||
            hdr->code == TVN_ITEMEXPANDINGA || hdr->code == TVN_ITEMEXPANDEDA) {
            auto *n = reinterpret_cast<NMTREEVIEWA *>(l);
            g_seen.notes.push_back({hdr->code, n->action, n->itemOld.hItem, n->itemNew.hItem, n->itemOld.lParam,
                                    n->itemNew.lParam});
            if (hdr->code == TVN_SELCHANGINGA && g_seen.refuseSelection) return TRUE;
        }
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

class Tree : public ::testing::Test {
protected:
    HWND parent = nullptr, tree = nullptr;
    void Make(DWORD style) {
        YxTestSetScreen(24, 640, 480, nullptr, 0);
        YxTestResetInput();
        g_seen = Seen{};
        InitCommonControls();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "YxTvParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "YxTvParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | style, 0, 0, 200, 120, parent,
                               reinterpret_cast<HMENU>(uintptr_t(7)), nullptr, nullptr);
        ASSERT_NE(tree, nullptr);
    }
    void SetUp() override {
        Make(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP);
    }
    void TearDown() override { DestroyWindow(parent); }
    HTREEITEM Add(HTREEITEM under, const char *text, LPARAM data, HTREEITEM after = TVI_LAST) {
        TVINSERTSTRUCTA is{};
        is.hParent = under;
        is.hInsertAfter = after;
        is.item.mask = TVIF_TEXT | TVIF_PARAM;
        is.item.pszText = const_cast<char *>(text);
        is.item.lParam = data;
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&is)));
    }
    HTREEITEM Get(UINT code, HTREEITEM from = nullptr) {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
    }
    std::string TextOf(HTREEITEM it) {
        char buf[64] = "";
        TVITEMA t{};
        t.mask = TVIF_TEXT;
        t.hItem = it;
        t.pszText = buf;
        t.cchTextMax = sizeof buf;
        return SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&t)) ? buf : "?";
    }
    UINT State(HTREEITEM it) {
        TVITEMA t{};
        t.mask = TVIF_STATE;
        t.hItem = it;
        t.stateMask = 0xFFFF;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&t));
        return t.state;
    }
    // The level's texts in order.
    std::vector<std::string> Level(HTREEITEM under) {
        std::vector<std::string> v;
        for (HTREEITEM i = under ? Get(TVGN_CHILD, under) : Get(TVGN_ROOT); i; i = Get(TVGN_NEXT, i))
            v.push_back(TextOf(i));
        return v;
    }
    bool Rect(HTREEITEM it, RECT *r, bool label = true) {
        memcpy(r, &it, sizeof it);
        return SendMessageA(tree, TVM_GETITEMRECT, label, reinterpret_cast<LPARAM>(r)) != 0;
    }
    bool Select(HTREEITEM it) { return SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(it)) != 0; }
    // Three roots of 12 children each: "Root k" with data -1, "Item k.j" with data 100k + j.
    std::vector<HTREEITEM> roots;
    std::vector<std::vector<HTREEITEM>> kids;
    void Fill() {
        for (int k = 0; k < 3; ++k) {
            roots.push_back(Add(TVI_ROOT, ("Root " + std::to_string(k)).c_str(), -1));
            kids.emplace_back();
            for (int j = 0; j < 12; ++j)
                kids[size_t(k)].push_back(
                    Add(roots.back(), ("Item " + std::to_string(k) + "." + std::to_string(j)).c_str(), 100 * k + j));
        }
        g_seen.notes.clear();
    }
    std::vector<Note> Changes() {
        std::vector<Note> v;
        for (const Note &n : g_seen.notes)
            if (n.code == TVN_SELCHANGEDA) v.push_back(n);
        return v;
    }
    COLORREF Pixel(int x, int y) {
        YxTestPump();
        BYTE p[3] = {};
        EXPECT_TRUE(YxTestReadWindow(tree, x, y, 1, 1, p));
        return RGB(p[0], p[1], p[2]);
    }
};

TEST_F(Tree, ItemsOrderNavigationAndDeletion) {
    HTREEITEM b = Add(TVI_ROOT, "b", 2), d = Add(TVI_ROOT, "d", 4);
    HTREEITEM a = Add(TVI_ROOT, "a", 1, TVI_FIRST);
    HTREEITEM c = Add(TVI_ROOT, "c", 3, TVI_SORT);
    Add(TVI_ROOT, "b2", 5, b);
    EXPECT_EQ(Level(nullptr), (std::vector<std::string>{"a", "b", "b2", "c", "d"}));
    EXPECT_EQ(Add(reinterpret_cast<HTREEITEM>(intptr_t(9999)), "x", 0), nullptr) << "no such parent";
    EXPECT_EQ(Add(TVI_ROOT, "x", 0, reinterpret_cast<HTREEITEM>(intptr_t(9999))), nullptr) << "no such sibling";
    HTREEITEM d1 = Add(d, "d1", 41), d2 = Add(d, "d2", 42), d21 = Add(d2, "d21", 421);
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 8);
    EXPECT_EQ(Get(TVGN_ROOT), a);
    EXPECT_EQ(Get(TVGN_CHILD, d), d1);
    EXPECT_EQ(Get(TVGN_NEXT, d1), d2);
    EXPECT_EQ(Get(TVGN_PREVIOUS, d2), d1);
    EXPECT_EQ(Get(TVGN_NEXT, d2), nullptr);
    EXPECT_EQ(Get(TVGN_PARENT, d21), d2);
    EXPECT_EQ(Get(TVGN_PARENT, a), nullptr);
    EXPECT_EQ(Get(TVGN_CHILD, a), nullptr);
    EXPECT_EQ(Get(TVGN_CARET), nullptr) << "nothing selected yet";
    TVITEMA t{};
    t.mask = TVIF_PARAM | TVIF_CHILDREN;
    t.hItem = d2;
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&t)));
    EXPECT_EQ(t.lParam, 42);
    EXPECT_EQ(t.cChildren, 1);

    // deleting the selected branch tells of each item and selects the next sibling
    ASSERT_TRUE(Select(d1));
    g_seen.notes.clear();
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(d1)));
    EXPECT_EQ(Get(TVGN_CARET), d2);
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].oldItem, d1);
    EXPECT_EQ(Changes()[0].newItem, d2);
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(d)));
    std::vector<LPARAM> gone;
    for (const Note &n : g_seen.notes)
        if (n.code == TVN_DELETEITEMA) gone.push_back(n.oldParam);
    EXPECT_EQ(gone, (std::vector<LPARAM>{41, 421, 42, 4})) << "children before their parent";
    EXPECT_EQ(Get(TVGN_CARET), c) << "no later sibling: the one before";
    EXPECT_FALSE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(d2))) << "already gone";
    EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Get(TVGN_ROOT), nullptr);
}

TEST_F(Tree, SelectingExpandsScrollsAndNotifies) {
    Fill();
    const int perPage = static_cast<int>(SendMessageA(tree, TVM_GETVISIBLECOUNT, 0, 0));
    ASSERT_LT(perPage, 12) << "the test needs a tree that scrolls";
    EXPECT_FALSE(State(roots[2]) & TVIS_EXPANDED);
    RECT r;
    EXPECT_FALSE(Rect(kids[2][11], &r)) << "hidden in a closed branch";
    ASSERT_TRUE(Select(kids[2][11]));
    EXPECT_TRUE(State(roots[2]) & TVIS_EXPANDED);
    EXPECT_TRUE(State(kids[2][11]) & TVIS_SELECTED);
    RECT c;
    GetClientRect(tree, &c);
    ASSERT_TRUE(Rect(kids[2][11], &r));
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, c.bottom) << "scrolled into view";
    EXPECT_NE(Get(TVGN_FIRSTVISIBLE), roots[0]);
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].action, UINT(TVC_UNKNOWN));
    EXPECT_EQ(Changes()[0].oldItem, nullptr);
    EXPECT_EQ(Changes()[0].newParam, 211);

    // a refusal keeps the selection
    g_seen.refuseSelection = true;
    EXPECT_FALSE(Select(kids[0][0]));
    EXPECT_EQ(Get(TVGN_CARET), kids[2][11]);
    g_seen.refuseSelection = false;
    // collapsing over the selection selects the parent
    g_seen.notes.clear();
    EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(roots[2])));
    EXPECT_EQ(Get(TVGN_CARET), roots[2]);
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].oldItem, kids[2][11]);
    EXPECT_TRUE(SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(kids[1][5])));
    EXPECT_TRUE(State(roots[1]) & TVIS_EXPANDED);
    ASSERT_TRUE(Rect(kids[1][5], &r));
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, c.bottom);
}

TEST_F(Tree, MouseAndKeyboard) {
    Fill();
    // the box opens and closes, the label selects
    RECT r;
    ASSERT_TRUE(Rect(roots[0], &r));
    const int boxX = r.left - int(SendMessageA(tree, TVM_GETINDENT, 0, 0)) / 2, midY = (r.top + r.bottom) / 2;
    TVHITTESTINFO ht{{boxX, midY}, 0, nullptr};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht))), roots[0]);
    EXPECT_EQ(ht.flags, UINT(TVHT_ONITEMBUTTON));
    YxTestMouse(tree, WM_LBUTTONDOWN, boxX, midY, MK_LBUTTON);
    YxTestMouse(tree, WM_LBUTTONUP, boxX, midY, 0);
    EXPECT_TRUE(State(roots[0]) & TVIS_EXPANDED);
    EXPECT_EQ(Get(TVGN_CARET), nullptr) << "the box does not select";
    ASSERT_TRUE(Rect(kids[0][1], &r));
    YxTestMouse(tree, WM_LBUTTONDOWN, (r.left + r.right) / 2, (r.top + r.bottom) / 2, MK_LBUTTON);
    EXPECT_EQ(Get(TVGN_CARET), kids[0][1]);
    ASSERT_FALSE(Changes().empty());
    EXPECT_EQ(Changes().back().action, UINT(TVC_BYMOUSE));
    EXPECT_EQ(GetFocus(), tree);

    struct Case {
        UINT key;
        HTREEITEM want;
        bool rootOpen;
    };
    const Case keys[] = {
        {VK_DOWN, kids[0][2], true},  {VK_UP, kids[0][1], true},  {VK_LEFT, roots[0], true},
        {VK_LEFT, roots[0], false},   {VK_DOWN, roots[1], false}, {VK_RIGHT, roots[1], false},
        {VK_RIGHT, kids[1][0], false}, {VK_END, roots[2], false}, {VK_HOME, roots[0], false},
    };
    for (const Case &k : keys) {
        g_seen.notes.clear();
        SendMessageA(tree, WM_KEYDOWN, k.key, 0);
        EXPECT_EQ(Get(TVGN_CARET), k.want) << "key " << k.key;
        EXPECT_EQ((State(roots[0]) & TVIS_EXPANDED) != 0, k.rootOpen) << "key " << k.key;
        for (const Note &n : Changes()) EXPECT_EQ(n.action, UINT(TVC_BYKEYBOARD));
    }
    EXPECT_TRUE(State(roots[1]) & TVIS_EXPANDED) << "Right opened it";

    // a double click on a label opens or closes its item
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(roots[2]));
    ASSERT_TRUE(Rect(roots[2], &r));
    YxTestMouse(tree, WM_LBUTTONDBLCLK, (r.left + r.right) / 2, (r.top + r.bottom) / 2, MK_LBUTTON);
    EXPECT_TRUE(State(roots[2]) & TVIS_EXPANDED);
    EXPECT_EQ(Get(TVGN_CARET), roots[2]);
}

TEST_F(Tree, ChooseByPath) {
    Fill();
    const LPCSTR path[] = {"Root 2", "Item 2.10"};
    EXPECT_EQ(YxTestTreeChoose(tree, path, 2, FALSE), kids[2][10]);
    EXPECT_EQ(Get(TVGN_CARET), kids[2][10]);
    ASSERT_FALSE(Changes().empty());
    EXPECT_EQ(Changes().back().action, UINT(TVC_BYMOUSE)) << "chosen by clicks";
    for (const Note &n : g_seen.notes)
        if (n.code == TVN_ITEMEXPANDEDA) EXPECT_EQ(n.newItem, roots[2]);
    const LPCSTR wrong[] = {"Root 2", "Item 9.9"};
    EXPECT_EQ(YxTestTreeChoose(tree, wrong, 2, FALSE), nullptr);
    EnableWindow(tree, FALSE);
    EXPECT_EQ(YxTestTreeChoose(tree, path, 1, FALSE), nullptr) << "a disabled tree takes no clicks";
    EnableWindow(tree, TRUE);
    // without lines at the root a closed root is opened by a double click on its label
    DestroyWindow(parent);
    roots.clear();
    kids.clear();
    Make(TVS_HASBUTTONS | TVS_HASLINES);
    Fill();
    const LPCSTR deep[] = {"Root 1", "Item 1.3"};
    EXPECT_EQ(YxTestTreeChoose(tree, deep, 2, FALSE), kids[1][3]);
}

TEST_F(Tree, PaintsSelectionBoxesAndLines) {
    Fill();
    const COLORREF window = GetSysColor(COLOR_WINDOW), highlight = GetSysColor(COLOR_HIGHLIGHT),
                   face = GetSysColor(COLOR_BTNFACE), text = GetSysColor(COLOR_WINDOWTEXT);
    ASSERT_NE(highlight, face);
    RECT r;
    ASSERT_TRUE(Rect(roots[1], &r));
    const int indent = int(SendMessageA(tree, TVM_GETINDENT, 0, 0));
    const int bx = r.left - indent / 2, by = (r.top + r.bottom) / 2;
    // a closed box shows a plus, an open one a minus
    EXPECT_EQ(Pixel(bx, by - 2), text);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(roots[1]));
    EXPECT_EQ(Pixel(bx, by - 2), window);
    EXPECT_EQ(Pixel(bx - 2, by), text);
    // the dotted line from the box column to the child
    ASSERT_TRUE(Rect(kids[1][0], &r));
    const int cy = (r.top + r.bottom) / 2, lx = r.left - indent / 2;
    EXPECT_TRUE(Pixel(lx, cy) == GetSysColor(COLOR_GRAYTEXT) || Pixel(lx + 1, cy) == GetSysColor(COLOR_GRAYTEXT));

    // the selection's band: highlight with the focus, face without (always shown)
    ASSERT_TRUE(Select(kids[1][0]));
    ASSERT_TRUE(Rect(kids[1][0], &r));
    SetFocus(tree);
    EXPECT_EQ(Pixel(r.right - 2, r.top + 2), highlight);
    SetFocus(parent);
    EXPECT_EQ(Pixel(r.right - 2, r.top + 2), face);
    ASSERT_TRUE(Rect(kids[1][1], &r));
    EXPECT_EQ(Pixel(r.right - 2, r.top + 2), window) << "only the selection is banded";
    // without TVS_SHOWSELALWAYS an unfocused tree shows no band
    DestroyWindow(parent);
    roots.clear();
    kids.clear();
    Make(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    Fill();
    ASSERT_TRUE(Select(kids[0][0]));
    ASSERT_TRUE(Rect(kids[0][0], &r));
    EXPECT_EQ(Pixel(r.right - 2, r.top + 2), window);
}


// The image list is kept for the parent and each item keeps its two image
// indexes, as inserted or set.
TEST_F(Tree, KeepsImageListAndImageIndexes) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR8 | ILC_MASK, 2, 1);
    EXPECT_EQ(SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list)), 0);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), list);
    TVINSERTSTRUCTA is{};
    is.hParent = TVI_ROOT;
    is.hInsertAfter = TVI_LAST;
    is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    is.item.pszText = const_cast<char *>("a");
    is.item.iImage = 1;
    is.item.iSelectedImage = 2;
    auto *a = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&is)));
    HTREEITEM b = Add(TVI_ROOT, "b", 0);
    auto images = [&](HTREEITEM it) {
        TVITEMA t{};
        t.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        t.hItem = it;
        t.iImage = t.iSelectedImage = -7;
        SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&t));
        return std::make_pair(t.iImage, t.iSelectedImage);
    };
    EXPECT_EQ(images(a), std::make_pair(1, 2));
    EXPECT_EQ(images(b), std::make_pair(0, 0));
    TVITEMA t{};
    t.mask = TVIF_IMAGE;
    t.hItem = b;
    t.iImage = 3;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&t));
    EXPECT_EQ(images(b), std::make_pair(3, 0));
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0)), list);
    ImageList_Destroy(list);
}

} // namespace
} // namespace treeview_test
