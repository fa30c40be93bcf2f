// The directory dialog in both forms over a scratch folder.
#include "filekit.h"

#include <gtest/gtest.h>

// own namespace: the tests of a program are compiled as one unit
namespace getdir_test {

namespace {

using dlgtest::Steps;
using dlgtest::Text;
using filetest::ListIndex;

// Gives each test its own scratch folder with sub/deeper and a.png, and resets the version setting
// and the logs that tests share.
struct DirDialog : testing::Test {
    dlgtest::Scratch scratch;
    // Read when the fixture is built, before a dialog can run, and compared in TearDown.
    std::string cwd = filetest::Cwd();
    void SetUp() override {
        YxTestSetVersion(0);
        YxTestUserLogClear();
        dlgtest::HelpLog().clear();
        // The quotes keep each path a single shell word. A failure here is fatal, and googletest
        // then skips the test body.
        ASSERT_TRUE(scratch.Tool("mkdir -p '" + scratch.File("sub/deeper") + "' && touch '" + scratch.File("a.png") + "'"));
    }
    void TearDown() override {
        // One test sets version 3; the reset keeps that from reaching the tests that follow.
        YxTestSetVersion(0);
        EXPECT_EQ(filetest::Cwd(), cwd) << "the process's current directory is left alone";
    }
};

TEST_F(DirDialog, OldStyleSelectReturnsTheFolderShown) {
    char dir[260];
    snprintf(dir, sizeof dir, "%s", scratch.path.c_str());
    // The filter index counts from 1. It starts at the second filter, and choosing list entry 0 in
    // the second step must give back 1.
    uint32_t index = 2;
    std::string shown, selectText, label;
    bool help = true;
    Steps s({[&](HWND d) {
                 help = dlgtest::Visible(d, 21103);
                 selectText = Text(d, IDOK);
                 label = Text(d, 21104);
                 YxTestDlgChoose(d, 1121, ListIndex(d, 1121, "sub"), TRUE);
             },
             [&](HWND d) {
                 // Read in a step of its own, after the folder chosen in the first step has been
                 // entered.
                 shown = Text(d, 1088);
                 YxTestDlgChoose(d, 1136, 0, FALSE);
                 YxTestDlgClick(d, IDOK);
             }});
    // Names and patterns alternate, each ended by a zero. The literal's own terminator adds the
    // second zero that closes the list.
    ASSERT_EQ(Y_DlgGetDirectory(nullptr, dir, sizeof dir, "Pictures\0*.png\0All\0*.*\0", &index, "Pick", 0, nullptr,
                                nullptr),
              YX_OK);
    EXPECT_EQ(shown, scratch.File("sub"));
    EXPECT_EQ(std::string(dir), scratch.File("sub"));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(help) << "no Help without a callback";
    EXPECT_EQ(selectText, "Select");
    EXPECT_EQ(label, "Selected:");
}

TEST_F(DirDialog, ExplorerStyleShowsTheFolderAtOnceWithoutANameField) {
    char dir[260];
    snprintf(dir, sizeof dir, "%s", scratch.path.c_str());
    uint32_t index = 1;
    std::string selectedAfterMove, ok;
    // Both start at the opposite of what is expected, so a step that never ran cannot pass.
    bool nameShown = true, typeMovedUp = false;
    int user = 7;
    Steps s({[&](HWND d) {
                 nameShown = dlgtest::Visible(d, 1152);
                 RECT t;
                 GetWindowRect(GetDlgItem(d, 1136), &t);
                 RECT n;
                 GetWindowRect(GetDlgItem(d, 1152), &n);
                 // The name field is hidden but still has a window rectangle, so the type list can
                 // be compared with the place it took over.
                 typeMovedUp = t.top == n.top;
                 ok = Text(d, IDOK);
                 YxTestDlgChoose(d, 1120, ListIndex(d, 1120, "sub"), TRUE);
             },
             [&](HWND d) {
                 // This control is in the child window, while the buttons and lists are reached
                 // from the dialog itself.
                 selectedAfterMove = Text(filetest::ChildOf(d), 21102);
                 YxTestDlgClick(d, 1038);
             },
             [&](HWND d) { YxTestDlgClick(d, IDOK); }});
    ASSERT_EQ(Y_DlgGetDirectory(nullptr, dir, sizeof dir, nullptr, &index, nullptr, DLG_GD_95STYLE, dlgtest::Help,
                                &user),
              YX_OK)
        << "a null filter list works";
    EXPECT_FALSE(nameShown);
    EXPECT_TRUE(typeMovedUp);
    EXPECT_EQ(ok, "Select");
    EXPECT_EQ(selectedAfterMove, scratch.File("sub"));
    EXPECT_EQ(std::string(dir), scratch.File("sub"));
    ASSERT_EQ(dlgtest::HelpLog().size(), 1u);
    // A press of the Help button reports -1 in place of a control id, together with the caller's
    // own pointer.
    EXPECT_EQ(dlgtest::HelpLog()[0], (dlgtest::HelpCall{DLG_HELP_GETDIR95, -1, &user}));
}

// A folder longer than the buffer is cut to the size less one and ended.
TEST_F(DirDialog, ShortBufferGetsSevenCharactersAndTheTerminator) {
    // The dialog is told of 8 bytes; the 4 behind them keep their Z unless something writes too
    // far.
    char dir[8 + 4];
    memset(dir, 'Z', sizeof dir);
    strcpy(dir, "/");
    uint32_t index = 1;
    Steps s({[&](HWND d) {
                 YxTestDlgType(d, 1152, scratch.path.c_str()); // a folder typed is entered
                 // The first OK enters the typed folder and leaves the dialog open, and the second
                 // accepts it.
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) { YxTestDlgClick(d, IDOK); }});
    ASSERT_EQ(Y_DlgGetDirectory(nullptr, dir, 8, nullptr, &index, nullptr, DLG_GD_95STYLE, nullptr, nullptr), YX_OK);
    // Seven characters and the terminator fill the 8 bytes: /tmp/ab12 would come back as /tmp/ab.
    EXPECT_EQ(std::string(dir), scratch.path.substr(0, 7));
    EXPECT_EQ(dir[8], 'Z') << "nothing written past the buffer";
}

TEST_F(DirDialog, VersionThreeUsesTheOldFormAndCancelKeepsTheIndex) {
    // With this version the old form appears even though the call below asks for the newer style.
    YxTestSetVersion(3);
    char dir[260];
    snprintf(dir, sizeof dir, "%s", scratch.path.c_str());
    uint32_t index = 5;
    bool oldForm = false;
    int user = 1;
    Steps s({[&](HWND d) {
                 // The old form is told by control 21105 being present and by having no child
                 // window.
                 oldForm = GetDlgItem(d, 21105) != nullptr && filetest::ChildOf(d) == nullptr;
                 YxTestDlgClick(d, 21103);
             },
             [&](HWND d) { YxTestDlgClick(d, IDCANCEL); }});
    EXPECT_EQ(Y_DlgGetDirectory(nullptr, dir, sizeof dir, nullptr, &index, nullptr, DLG_GD_95STYLE, dlgtest::Help, &user),
              YX_ERR_DLG_CANCELLED);
    EXPECT_TRUE(oldForm);
    EXPECT_EQ(index, 5u);
    ASSERT_EQ(dlgtest::HelpLog().size(), 1u);
    EXPECT_EQ(dlgtest::HelpLog()[0].code, DLG_HELP_GETDIR);
}

TEST_F(DirDialog, BadArgumentsAreRefused) {
    char dir[16] = "";
    uint32_t index = 0;
    // Each call has exactly one wrong argument: no buffer, a size of zero, then no index. The
    // index is required even when the filter list is null.
    EXPECT_EQ(Y_DlgGetDirectory(nullptr, nullptr, 16, nullptr, &index, nullptr, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetDirectory(nullptr, dir, 0, nullptr, &index, nullptr, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetDirectory(nullptr, dir, 16, nullptr, nullptr, nullptr, 0, nullptr, nullptr), YX_ERR_PARAMETER);
}

} // namespace

} // namespace getdir_test
