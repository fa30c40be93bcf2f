// The automation's context menu: what a right click offers, and when.
#include "ann_autowin.h"
#include "ann_autokit.h"
#include "../src/automation/autoedit.h"

// own namespace: the tests of a program are compiled as one unit
namespace automenu_test {

using namespace anntest;

namespace {

void EmptyTheClipboard(HWND w) {
    ASSERT_TRUE(OpenClipboard(w));
    EmptyClipboard();
    CloseClipboard();
}

const char kEmptyMenu[] =
    "&Undo~|Cu&t~|&Copy~|&Paste~|&Delete~|-|Select &All|-|Bring to &Front~|Send to &Back~|-|&Lock All...|"
    "&Unlock All...|-|Default Pr&operties>[Name...|&Line...|ROP&2...|Tr&ansparent|&Transparent Color...|&Fill...|"
    "F&oreground Color...|&Background Color...|No&te Background Color...|&Redact Background Color...|"
    "&Hilite Background Color...|Fo&nt...|B&utton Font...|&Ruler...|No&des...|&Protractor...]";
const char kEdits[] = "&Undo~|Cu&t|&Copy|&Paste~|&Delete|-|Select &All|-|Bring to &Front|Send to &Back|-|&Lock...|-|";
const char kPolylineProps[] =
    "Polyline Pr&operties>[Name...|&Line...|ROP&2...|&Fill...|F&oreground Color...|&Background Color...|"
    "Fo&nt...|No&des...]";

struct Scene : Automated {
    ANNHANDLE note, rect, poly;
    Scene() {
        EmptyTheClipboard(win.hwnd);
        note = Placed(root, ANN_OBJECT_NOTE, 20, 20, 120, 80);
        rect = Placed(root, ANN_OBJECT_RECT, 200, 20, 300, 80);
        poly = Poly(root, ANN_OBJECT_POLYLINE, {{20, 200}, {120, 200}, {120, 260}});
    }
};

} // namespace

// Nothing selected, one object under the click, a polyline's vertex and one
// of its segments.
TEST(AnnContextMenu, ItemsFollowTheSelectionAndThePoint) {
    Scene s;
    EXPECT_EQ(s.RightClick(350, 250), kEmptyMenu);
    // the click selects the note: its own properties, text but no bitmap
    EXPECT_EQ(s.RightClick(60, 50), std::string(kEdits) +
                                        "Note Pr&operties>[Name...|F&oreground Color...|&Background Color...|"
                                        "Fo&nt...|&Text...]");
    EXPECT_EQ(s.RightClick(120, 200), std::string(kEdits) + "D&elete node|Add &node|-|" + kPolylineProps);
    EXPECT_EQ(s.RightClick(70, 200), std::string(kEdits) + "Add &node|-|" + kPolylineProps);
    // two selected (shift adds the rectangle): group, the selection's submenu
    s.RightClick(60, 50);
    const std::string two = s.RightClick(200, 50, "", MK_SHIFT);
    EXPECT_NE(two.find("&Lock...|-|&Group|"), std::string::npos) << two;
    EXPECT_EQ(two.find("U&ngroup"), std::string::npos) << two;
    EXPECT_NE(two.find("Selected Pr&operties>["), std::string::npos) << two;
    EXPECT_EQ(two.find("Bring to &Front|"), std::string::npos) << two; // grayed with two selected
}

TEST(AnnContextMenu, TextsAndEnableRules) {
    Scene s;
    const ANNHANDLE a = s.autom;
    // an empty text hides its item, null brings the built-in one back
    ASSERT_EQ(Y_AnnSetAutoText(a, ANN_AUTOTEXT_MENU_UNDO, ""), 1);
    EXPECT_EQ(s.RightClick(350, 250).rfind("Cu&t~|", 0), 0u);
    ASSERT_EQ(Y_AnnSetAutoText(a, ANN_AUTOTEXT_MENU_UNDO, nullptr), 1);
    EXPECT_EQ(s.RightClick(350, 250), kEmptyMenu);
    // the shared table reaches automation objects without their own text
    ASSERT_EQ(Y_AnnSetAutoText(nullptr, ANN_AUTOTEXT_MENU_CUT, "Sni&p"), 1);
    EXPECT_EQ(s.RightClick(350, 250).rfind("&Undo~|Sni&p~|", 0), 0u);
    ASSERT_EQ(Y_AnnSetAutoText(nullptr, ANN_AUTOTEXT_MENU_CUT, "Cu&t"), 1);

    // the automation's own bit: no Cut whatever is selected
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(a, ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_CUT, 0, 0, nullptr), 1);
    EXPECT_EQ(s.RightClick(350, 250).find("Cu&t"), std::string::npos);
    EXPECT_EQ(s.RightClick(200, 50).find("Cu&t"), std::string::npos);
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(a, ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_CUT, 2, 0, nullptr), 1);
    // the rectangles' row: no Cut while only rectangles are selected
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(a, ANN_OBJECT_RECT, ANN_AUTOTEXT_MENU_CUT, 0, 0, nullptr), 1);
    EXPECT_EQ(s.RightClick(200, 50).find("Cu&t"), std::string::npos);
    EXPECT_NE(s.RightClick(60, 50, "", MK_SHIFT).find("Cu&t|"), std::string::npos); // note added
    // the object's own state decides before the row; 2 follows the row again
    s.RightClick(350, 250); // clears the selection
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(s.rect, ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_CUT, 1, 0, nullptr), 1);
    EXPECT_NE(s.RightClick(200, 50).find("Cu&t|"), std::string::npos);
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(s.rect, ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_CUT, 2, 0, nullptr), 1);
    EXPECT_EQ(s.RightClick(200, 50).find("Cu&t"), std::string::npos);

    // undo offered once a level exists; hyperlink item when enabled
    ASSERT_EQ(Y_AnnSetUndoDepth(a, 2), 1);
    ASSERT_EQ(Y_AnnAddUndoNode(a), 1);
    ASSERT_EQ(Y_AnnSetHyperlinkMenuEnable(a, 1, 0), 1);
    const std::string menu = s.RightClick(350, 250);
    EXPECT_EQ(menu.rfind("&Undo|", 0), 0u);
    EXPECT_NE(menu.find("&Protractor...|-|&Hyperlink...]"), std::string::npos) << menu;

    // menus off: nothing shown, the click goes on to the window
    ASSERT_EQ(Y_AnnSetAutoMenuEnable(a, 0), 1);
    EXPECT_EQ(s.RightClick(350, 250), "");
}

TEST(AnnContextMenu, MenuEventAndTabPages) {
    Scene s;
    ASSERT_EQ(Y_AnnSetAutoOptions(s.autom, ANN_AUTO_TABBEDDIALOG), 1);
    s.win.events.clear();
    s.RightClick(350, 250);
    const std::vector<ANNHANDLE> menus = s.win.Objects(ANN_EVENT_MENU);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_NE(menus[0], nullptr);
    const yx::ann::AutomationData &ad = *Record(s.autom)->kindData.automation;
    EXPECT_EQ(ad.contextMenu, nullptr); // gone after the menu's end command
    // one page per property item offered (Name, Line, ROP2, Fill, Ruler, Nodes, Protractor)
    ASSERT_EQ(ad.tabPageCount, 7u);
    const auto *pages = static_cast<const yx::ann::AnnTabPage *>(ad.tabPages);
    EXPECT_EQ(pages[0].templateId, 26143u);
    EXPECT_EQ(pages[0].captionIndex, 192);
    EXPECT_EQ(pages[1].command, 106u);
    EXPECT_EQ(pages[6].templateId, 26500u);
    EXPECT_STREQ(ad.tabDialogCaption, "Default Pr&operties");
    // a note selected: its text page comes too
    s.RightClick(60, 50);
    ASSERT_EQ(ad.tabPageCount, 2u); // Name and Text: notes have no line or fill
    EXPECT_EQ(static_cast<const yx::ann::AnnTabPage *>(ad.tabPages)[1].command, 113u);
}

// Transparency items: a selected stamp without a bitmap (a metafile or text
// stamp) ends the search of its level with "no", whatever follows it.
TEST(AnnContextMenu, TransparencyItemsAndUngroup) {
    auto transparentOffered = [](bool stampFirst) {
        Automated s;
        ANNHANDLE first, second;
        if (stampFirst) {
            first = Placed(s.root, ANN_OBJECT_STAMP, 20, 20, 120, 80);
            second = Poly(s.root, ANN_OBJECT_POINT, {{200, 150}});
        } else {
            first = Poly(s.root, ANN_OBJECT_POINT, {{200, 150}});
            second = Placed(s.root, ANN_OBJECT_STAMP, 20, 20, 120, 80);
        }
        Y_AnnSetText(stampFirst ? first : second, "framed text", 0); // no picture
        Y_AnnSetSelected(first, 1, 0);
        Y_AnnSetSelected(second, 1, 0);
        const std::string menu = s.RightClick(200, 150); // on the selected point: both stay selected
        EXPECT_NE(menu.find("Selected Pr&operties>["), std::string::npos) << menu;
        return menu.find("Tr&ansparent") != std::string::npos;
    };
    EXPECT_FALSE(transparentOffered(true));
    EXPECT_TRUE(transparentOffered(false));

    // Ungroup only while a selected object lies in a grouping container
    Automated s;
    ANNHANDLE group = Placed(s.root, ANN_OBJECT_CONTAINER, 0, 0, 400, 300);
    ANNHANDLE a = Placed(group, ANN_OBJECT_HILITE, 20, 20, 100, 60), b = Placed(group, ANN_OBJECT_HILITE, 150, 20, 250, 60);
    Y_AnnSetSelected(a, 1, 0);
    Y_AnnSetSelected(b, 1, 0);
    EXPECT_EQ(s.RightClick(60, 40).find("U&ngroup"), std::string::npos);
    ASSERT_EQ(Y_AnnSetGrouping(group, 1, 0), 1);
    Y_AnnSetSelected(a, 1, 0);
    Y_AnnSetSelected(b, 1, 0);
    EXPECT_NE(s.RightClick(60, 40).find("&Group|U&ngroup"), std::string::npos);
}

} // namespace automenu_test
