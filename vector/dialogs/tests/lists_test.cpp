// The dialogs listing all layers or all groups, driven by script: new,
// edit, delete, double-clicks on the switches and renames in place, all on
// a working copy.
#include "dlg_script.h"

#include <yx/yxcommctl.h>

#include <cstring>
#include <string>
#include <vector>

using namespace vd;

namespace {

// Control ids of the layer list dialog. The group list has its own ids, so the helpers below take
// the list id as a parameter.
constexpr int kList = 28040, kNew = 28041, kEdit = 28042, kDelete = 28043;

// Text of one cell, cut to what fits in 64 bytes. The row goes in the message's WPARAM, the column
// in the item structure.
std::string Cell(HWND h, int list, int row, int col) {
    char buf[64] = {};
    LVITEMA it{};
    it.iSubItem = col;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendDlgItemMessageA(h, list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&it));
    return buf;
}

// Every row as "name active visible locked".
std::vector<std::string> Rows(HWND h, int list = kList, int cols = 4) {
    // The first column is the name, the others are joined with blanks: "A Yes Yes No". With cols =
    // 1, as for the groups, a row is just its name.
    std::vector<std::string> rows;
    const int n = static_cast<int>(SendDlgItemMessageA(h, list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::string r = Cell(h, list, i, 0);
        for (int c = 1; c < cols; ++c) r += " " + Cell(h, list, i, c);
        rows.push_back(r);
    }
    return rows;
}

int Selection(HWND h, int list = kList) {
    // Starting from -1 searches from the first row; the result is -1 when no row is selected.
    return static_cast<int>(
        SendDlgItemMessageA(h, list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

HWND List(HWND h, int list = kList) { return GetDlgItem(h, list); }

// Each test starts with two layers, A active and B not, and an empty user log, so Boxes() returns
// only what the test's own dialogs have shown.
struct Lists : ::testing::Test {
    vt::Drawing d;
    _VECTORLAYER a{}, b{};
    void SetUp() override {
        a = vt::ActiveLayer(&d, "A");
        _VECTORLAYERDESC bd = vt::LayerDesc("B");
        ASSERT_EQ(Y_VecAddLayer(&d, &bd, &b, 0), YX_OK);
        YxTestUserLogClear();
    }
    // Reads the drawing itself, not the dialog, to show what OK or Cancel did to it. "A v-" is
    // visible and unlocked, "B -l" hidden and locked.
    std::vector<std::string> Layers() {
        std::vector<std::string> names;
        for (int i = 0; i < Y_VecGetLayerCount(&d); ++i) {
            _VECTORLAYER l{};
            _VECTORLAYERDESC ld{};
            Y_VecGetLayerByIndex(&d, i, &l);
            Y_VecGetLayer(&d, &l, &ld);
            names.push_back(std::string(ld.szName) + (ld.bVisible ? " v" : " -") + (ld.bLocked ? "l" : "-"));
        }
        return names;
    }
};

TEST_F(Lists, LayersNewSwitchesRenameAndDelete) {
    std::vector<std::string> first, afterNew, afterClicks, afterRename;
    std::string proposed;
    // The starting values are the opposite of what is expected, so a step that never ran makes the
    // checks fail.
    bool proposedVisible = false, proposedLocked = true, editOff = false;
    int selAfterNew = -1, selAfterDelete = -1;
    Script s;
    s << [&](HWND h) {
        first = Rows(h);
        editOff = !Enabled(h, kEdit) && !Enabled(h, kDelete);
        // New opens a second dialog over the list, and the next step receives that window. Once it
        // is closed, the third step gets the list again.
        YxTestDlgClick(h, kNew);
    } << [&](HWND name) { // the layer dialog over the list
        proposed = ItemText(name, 28052);
        proposedVisible = IsDlgButtonChecked(name, 28054) == BST_CHECKED;
        proposedLocked = IsDlgButtonChecked(name, 28055) == BST_CHECKED;
        SetDlgItemTextA(name, 28052, "C");
        YxTestDlgClick(name, 28053); // not active
        Ok(name);
    } << [&](HWND h) {
        afterNew = Rows(h);
        selAfterNew = Selection(h);
        // Columns count as in Rows: 1 active, 2 visible, 3 locked. Making B active also turns A's
        // first switch to No, as only one layer can be active.
        YxTestListClickCell(List(h), 1, 2, TRUE); // B not visible
        YxTestListClickCell(List(h), 1, 3, TRUE); // B locked
        YxTestListClickCell(List(h), 1, 1, TRUE); // B active
        YxTestListClickCell(List(h), 0, 0, TRUE); // the name: nothing
        afterClicks = Rows(h);
        YxTestListEditLabel(List(h), 0, "A2", FALSE);
        YxTestListEditLabel(List(h), 2, "B", FALSE); // taken: refused
        // Here the last argument abandons the edit, so "gone" never shows up in the rows.
        YxTestListEditLabel(List(h), 2, "gone", TRUE);
        afterRename = Rows(h);
        // The answer is queued before the click on Delete, as the message box comes up while that
        // click is handled.
        YxTestQueueMessageBoxAnswer(IDYES);
        YxTestListClickCell(List(h), 2, 0, FALSE);
        YxTestDlgClick(h, kDelete);
        selAfterDelete = Selection(h);
        Ok(h);
    };
    ASSERT_EQ(Y_VecDlgEditAllLayers(nullptr, &d, 0), YX_OK);
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(first, (std::vector<std::string>{"A Yes Yes No", "B No Yes No"}));
    EXPECT_TRUE(editOff);
    EXPECT_EQ(proposed, "");
    EXPECT_TRUE(proposedVisible);
    EXPECT_FALSE(proposedLocked);
    EXPECT_EQ(afterNew, (std::vector<std::string>{"A Yes Yes No", "B No Yes No", "C No Yes No"}));
    EXPECT_EQ(selAfterNew, 2);
    EXPECT_EQ(afterClicks, (std::vector<std::string>{"A No Yes No", "B Yes No Yes", "C No Yes No"}));
    EXPECT_EQ(afterRename, (std::vector<std::string>{"A2 No Yes No", "B Yes No Yes", "C No Yes No"}));
    EXPECT_EQ(selAfterDelete, 1); // the new last row
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Layer already exists!");
    EXPECT_EQ(boxes[1], "This will delete all objects inside layer:\nC\n\nAre you sure you want to continue?");
    // The drawing has taken over all the steps on the working copy: the rename of A, both switches
    // of B and the removal of C.
    EXPECT_EQ(Layers(), (std::vector<std::string>{"A2 v-", "B -l"}));
    _VECTORLAYER act{};
    ASSERT_EQ(Y_VecGetActiveLayer(&d, &act), YX_OK);
    EXPECT_EQ(act.nIndex, b.nIndex);
}

TEST_F(Lists, CancelLeavesTheDrawingAndEditNeedsAnActiveLayer) {
    const std::vector<std::string> before = Layers();
    Script s;
    s << [&](HWND h) {
        // A lock, a rename and a confirmed deletion all have to vanish with Cancel.
        YxTestListClickCell(List(h), 0, 3, TRUE); // lock A
        YxTestListEditLabel(List(h), 1, "Z", FALSE);
        YxTestQueueMessageBoxAnswer(IDYES);
        YxTestListClickCell(List(h), 0, 0, FALSE);
        YxTestDlgClick(h, kDelete);
        Cancel(h);
    };
    EXPECT_EQ(Y_VecDlgEditAllLayers(nullptr, &d, 0), -150);
    EXPECT_EQ(Layers(), before);

    // no active layer: Edit says so and edits nothing
    vt::Drawing bare;
    _VECTORLAYERDESC only = vt::LayerDesc("only");
    ASSERT_EQ(Y_VecAddLayer(&bare, &only, nullptr, 0), YX_OK);
    // Without this, the confirmation from the first part would still be the first entry of
    // Boxes().
    YxTestUserLogClear();
    bool noSelection = false, buttonsOff = false;
    // s is still in scope with all its steps used up; the constructor of s2 puts s2 in its place
    // as the running script.
    Script s2;
    s2 << [&](HWND h) {
        YxTestListClickCell(List(h), 0, 0, FALSE);
        YxTestDlgClick(h, kEdit);
        // deleting the only row leaves no selection
        YxTestQueueMessageBoxAnswer(IDYES);
        YxTestDlgClick(h, kDelete);
        noSelection = Selection(h) < 0;
        buttonsOff = !Enabled(h, kEdit) && !Enabled(h, kDelete);
        Ok(h);
    };
    EXPECT_EQ(Y_VecDlgEditAllLayers(nullptr, &bare, 0), YX_OK);
    const std::vector<std::string> boxes = Boxes();
    // At least one, not exactly one: the confirmation for Delete follows the message of Edit in
    // the log.
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Layer not found!");
    EXPECT_TRUE(noSelection);
    EXPECT_TRUE(buttonsOff);
    // OK carried the deletion over into the drawing, even though it leaves no layer at all.
    EXPECT_EQ(Y_VecGetLayerCount(&bare), 0);
    EXPECT_EQ(Y_VecDlgEditAllLayers(nullptr, nullptr, 0), YX_ERR_PARAMETER);
}

TEST_F(Lists, GroupsNewEditRenameAndDelete) {
    _VECTORGROUPDESC g1 = vt::GroupDesc("door"), g2 = vt::GroupDesc("window");
    ASSERT_EQ(Y_VecAddGroup(&d, &g1, nullptr, 0), YX_OK);
    ASSERT_EQ(Y_VecAddGroup(&d, &g2, nullptr, 0), YX_OK);
    constexpr int kGList = 28058;
    std::vector<std::string> first, last;
    std::string proposed;
    int columnWidth = 0, listWidth = 0;
    Script s;
    s << [&](HWND h) {
        first = Rows(h, kGList, 1);
        // The only column is as wide as the list's client area.
        columnWidth = static_cast<int>(SendDlgItemMessageA(h, kGList, LVM_GETCOLUMNWIDTH, 0, 0));
        RECT r;
        GetClientRect(GetDlgItem(h, kGList), &r);
        listWidth = r.right;
        YxTestListClickCell(List(h, kGList), 1, 0, FALSE);
        YxTestDlgClick(h, 28057); // New, from the selected group
    } << [&](HWND name) {
        proposed = ItemText(name, 28063);
        SetDlgItemTextA(name, 28063, "stair");
        Ok(name);
    } << [&](HWND h) {
        // The new group was appended, so the rows are now door, window, stair.
        YxTestListClickCell(List(h, kGList), 0, 0, FALSE);
        YxTestDlgClick(h, 28059); // Edit
    } << [&](HWND name) {
        SetDlgItemTextA(name, 28063, "gate");
        Ok(name);
    } << [&](HWND h) {
        YxTestListEditLabel(List(h, kGList), 1, "pane", FALSE);
        // Each queued answer serves one box: No leaves the groups alone, then Yes removes row 2,
        // "stair". That makes the two boxes counted below.
        YxTestQueueMessageBoxAnswer(IDNO);
        YxTestDlgClick(h, 28060); // Delete: answered No
        YxTestQueueMessageBoxAnswer(IDYES);
        YxTestListClickCell(List(h, kGList), 2, 0, FALSE);
        YxTestDlgClick(h, 28060);
        last = Rows(h, kGList, 1);
        Ok(h);
    };
    ASSERT_EQ(Y_VecDlgEditAllGroups(nullptr, &d, 0), YX_OK);
    EXPECT_TRUE(s.Done());
    EXPECT_EQ(first, (std::vector<std::string>{"door", "window"}));
    EXPECT_EQ(columnWidth, listWidth);
    EXPECT_EQ(proposed, "window");
    EXPECT_EQ(last, (std::vector<std::string>{"gate", "pane"}));
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Only the fixed first 43 characters are compared, the line break included; the group's name
    // follows them.
    EXPECT_EQ(boxes[0].substr(0, 43), "This will delete all clones of this group:\n");
    ASSERT_EQ(Y_VecGetGroupCount(&d), 2);
    _VECTORGROUP g{};
    EXPECT_EQ(Y_VecGetGroupByName(&d, "pane", &g), YX_OK);
    // "stair" was made and deleted on the working copy, so the drawing does not have it after OK.
    EXPECT_EQ(Y_VecGetGroupByName(&d, "stair", &g), YX_ERR_VEC_GROUP_NOT_FOUND);
}

} // namespace
