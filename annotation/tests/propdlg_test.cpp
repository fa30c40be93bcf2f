// The property dialogs (line, fill, text, ROP2) and the tabbed host, opened
// from the context menu and driven by the dialog script: values typed,
// lists chosen, buttons pressed, tabs picked.
#include "ann_autowin.h"
#include "ann_autokit.h"
#include "ann_dlgkit.h"
#include "../src/automation/autoedit.h"

#include <functional>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace propdlg_test {

using namespace anntest;

namespace {

yx::ann::AutomationData &Auto(ANNHANDLE a) { return *Record(a)->kindData.automation; }

double Width(ANNHANDLE h) {
    double w = -1;
    Y_AnnGetLineWidth(h, &w);
    return w;
}
uint32_t Style(ANNHANDLE h) {
    uint32_t v = 99;
    Y_AnnGetLineStyle(h, &v);
    return v;
}

constexpr int kEdit = 26250, kCombo1 = 26255, kCombo2 = 26256, kCombo3 = 26257, kApply = 26100, kTab = 26271;

} // namespace

// The width in points at the automation's resolution (0 counts as 150),
// what the check refuses, and what one accepted value stores.
TEST(AnnLineDialog, ShowsPointsRejectsBadInputStoresPixels) {
    struct Case {
        double dpi;
        const char *shown;
        const char *typed;
        double stored;
        const char *saved; // the rectangle's width as the native text form writes it
    } cases[] = {{0, "0.48", "1", 150.0 / 72, "2.08333333"},
                 {150, "0.48", "1", 2.0833333333333335, "2.08333333"},
                 {300, "0.24", " 3", 12.5, "12.5"},
                 {150, "0.48", "0", 0.0, "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        Automated s;
        ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 4), 1);
        if (c.dpi > 0) {
            ASSERT_EQ(Y_AnnSetDpiX(s.autom, c.dpi, 0), 1);
            ASSERT_EQ(Y_AnnSetDpiY(s.autom, c.dpi, 0), 1);
        }
        ANNHANDLE rect = Placed(s.root, ANN_OBJECT_RECT, 20, 20, 120, 80);
        ASSERT_EQ(Y_AnnSetLineWidth(rect, 1.0, 0), 1);
        YxTestUserLogClear();
        std::string shown, caption;
        bool stayed = true, applyAtStart = true;
        int status = 0, beeps = -1;
        HWND focusWanted = nullptr, focusSeen = nullptr;
        Script sc([&](HWND dlg) {
            shown = Text(dlg, kEdit);
            char cap[64] = "";
            GetWindowTextA(dlg, cap, sizeof cap);
            caption = cap;
            applyAtStart = Enabled(dlg, kApply);
            focusWanted = GetDlgItem(dlg, kEdit);
            for (const char *bad : {"-1", "1x", "", "   ", "nan", "1e999"}) {
                YxTestDlgType(dlg, kEdit, bad);
                YxTestSetFocus(GetDlgItem(dlg, IDCANCEL));
                YxTestDlgClick(dlg, IDOK);
                stayed = stayed && IsWindowVisible(dlg);
            }
            focusSeen = GetFocus();
            status = Auto(s.autom).dialogStatus;
            beeps = Beeps();
            YxTestDlgType(dlg, kEdit, c.typed);
            YxTestDlgClick(dlg, IDOK);
        });
        s.RightClick(20, 50, "&Line...");
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(caption, "Line");
        EXPECT_FALSE(applyAtStart);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(status, YX_ERR_PARAMETER);
        EXPECT_EQ(beeps, 6);
        EXPECT_EQ(focusSeen, focusWanted);
        EXPECT_EQ(Auto(s.autom).dialogStatus, 1);
        EXPECT_NEAR(Width(rect), c.stored, 1e-9);
        EXPECT_NE(Saved(rect).find(std::string("LINEWIDTH\r\n") + c.saved + "\r\n"), std::string::npos);
        EXPECT_NEAR(Width(s.autom), c.stored, 1e-9); // the next object drawn looks alike
        EXPECT_EQ(UndoLevels(s.autom), 1u);          // one level, for the accepted value
    }
}

// Nothing changed: OK closes and touches nothing; Cancel drops changes;
// Apply sets, greys itself and keeps the dialog open.
TEST(AnnLineDialog, OkApplyAndCancel) {
    Automated s;
    ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 4), 1);
    ANNHANDLE rect = Placed(s.root, ANN_OBJECT_RECT, 20, 20, 120, 80);
    const std::string before = Saved(s.root);
    int inked = 0;
    {
        Script sc([&](HWND dlg) {
            // it paints: the label's and the buttons' letters in the text colour over the face
            RECT r{};
            GetClientRect(dlg, &r);
            std::vector<BYTE> px(static_cast<size_t>(r.right) * r.bottom * 3);
            if (YxTestReadWindowTree(dlg, 0, 0, r.right, r.bottom, px.data()))
                for (size_t i = 0; i < px.size(); i += 3) inked += px[i] + px[i + 1] + px[i + 2] == 0;
            YxTestDlgClick(dlg, IDOK);
        });
        s.RightClick(20, 50, "&Line...");
    }
    EXPECT_GT(inked, 50);
    EXPECT_EQ(Saved(s.root), before);
    EXPECT_EQ(UndoLevels(s.autom), 0u);
    {
        Script sc([](HWND dlg) {
            YxTestDlgChoose(dlg, kCombo1, ANN_LINE_DOT, FALSE);
            YxTestDlgType(dlg, kEdit, "7");
            YxTestDlgClick(dlg, IDCANCEL);
        });
        s.RightClick(20, 50, "&Line...");
    }
    EXPECT_EQ(Saved(s.root), before);
    EXPECT_EQ(UndoLevels(s.autom), 0u);
    bool applyOn = false, applyOff = true, open = false;
    {
        Script sc([&](HWND dlg) {
            YxTestDlgChoose(dlg, kCombo1, ANN_LINE_DASHDOT, FALSE);
            applyOn = Enabled(dlg, kApply);
            YxTestDlgClick(dlg, kApply);
            applyOff = Enabled(dlg, kApply);
            open = IsWindowVisible(dlg) != 0;
            YxTestDlgClick(dlg, IDCANCEL);
        });
        s.RightClick(20, 50, "&Line...");
    }
    EXPECT_TRUE(applyOn);
    EXPECT_FALSE(applyOff);
    EXPECT_TRUE(open);
    EXPECT_EQ(Style(rect), static_cast<uint32_t>(ANN_LINE_DASHDOT)); // applied before the cancel
    EXPECT_EQ(Style(s.autom), static_cast<uint32_t>(ANN_LINE_DASHDOT));
    EXPECT_EQ(UndoLevels(s.autom), 1u);
    // the tree as saved says the same
    EXPECT_NE(Saved(s.root), before);
}

// Editing the defaults (menu on empty space) changes the selected objects
// whose line item is enabled, and the automation itself; not the others.
TEST(AnnLineDialog, DefaultsReachSelectedObjectsWithTheItemEnabled) {
    Automated s;
    ANNHANDLE on = Placed(s.root, ANN_OBJECT_RECT, 20, 20, 60, 60);
    ANNHANDLE off = Placed(s.root, ANN_OBJECT_ELLIPSE, 80, 20, 120, 60);
    ANNHANDLE unselected = Placed(s.root, ANN_OBJECT_RECT, 140, 20, 180, 60);
    Y_AnnSetSelected(on, 1, 0);
    Y_AnnSetSelected(off, 1, 0);
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(off, ANN_OBJECT_ELLIPSE, ANN_AUTOTEXT_MENU_LINE, 0, 0, nullptr), 1);
    Script sc([](HWND dlg) {
        YxTestDlgType(dlg, kEdit, "2.88"); // 6 pixels at 150
        YxTestDlgChoose(dlg, kCombo1, ANN_LINE_DASH, FALSE);
        YxTestDlgClick(dlg, IDOK);
    });
    s.RightClick(20, 40, "&Line..."); // two selected: the menu edits the defaults
    EXPECT_NEAR(Width(on), 6.0, 1e-9);
    EXPECT_EQ(Style(on), static_cast<uint32_t>(ANN_LINE_DASH));
    EXPECT_NEAR(Width(off), 1.0, 1e-9);
    EXPECT_EQ(Style(off), static_cast<uint32_t>(ANN_LINE_SOLID));
    EXPECT_NEAR(Width(unselected), 1.0, 1e-9);
    EXPECT_NEAR(Width(s.autom), 6.0, 1e-9);
    EXPECT_EQ(Style(s.autom), static_cast<uint32_t>(ANN_LINE_DASH));
}

// A text object lists two modes, the second opaque; its pattern and polygon
// lists are greyed. A polygon has all three lists.
TEST(AnnFillDialog, ModesPatternsAndPolygonFill) {
    Automated s;
    ANNHANDLE text = Placed(s.root, ANN_OBJECT_TEXT, 20, 20, 120, 80);
    Y_AnnSetText(text, "fill me", 0);
    ASSERT_EQ(Y_AnnSetFillMode(text, ANN_MODE_TRANSPARENT, 0), 1);
    std::vector<std::string> modes;
    bool patternOn = true, polyOn = true;
    {
        Script sc([&](HWND dlg) {
            for (int i = 0; i < ComboCount(dlg, kCombo1); ++i) modes.push_back(ComboItem(dlg, kCombo1, i));
            patternOn = Enabled(dlg, kCombo2);
            polyOn = Enabled(dlg, kCombo3);
            YxTestDlgChoose(dlg, kCombo1, 1, FALSE);
            YxTestDlgClick(dlg, IDOK);
        });
        s.RightClick(60, 50, "&Fill...");
    }
    EXPECT_EQ(modes, (std::vector<std::string>{"Transparent", "Opaque"}));
    EXPECT_FALSE(patternOn);
    EXPECT_FALSE(polyOn);
    uint32_t mode = 9;
    ASSERT_EQ(Y_AnnGetFillMode(text, &mode), 1);
    EXPECT_EQ(mode, static_cast<uint32_t>(ANN_MODE_OPAQUE));
    ASSERT_EQ(Y_AnnGetFillMode(s.autom, &mode), 1);
    EXPECT_EQ(mode, static_cast<uint32_t>(ANN_MODE_OPAQUE));

    ANNHANDLE poly = Poly(s.root, ANN_OBJECT_POLYGON, {{200, 150}, {300, 150}, {250, 250}});
    int count = 0, patternSel = -2;
    {
        Script sc([&](HWND dlg) {
            count = ComboCount(dlg, kCombo1);
            patternOn = Enabled(dlg, kCombo2);
            polyOn = Enabled(dlg, kCombo3);
            patternSel = ComboSel(dlg, kCombo2);
            YxTestDlgChoose(dlg, kCombo1, ANN_MODE_TRANSLUCENT, FALSE);
            YxTestDlgChoose(dlg, kCombo2, ANN_PATTERN_CROSS, FALSE);
            YxTestDlgChoose(dlg, kCombo3, 1, FALSE);
            YxTestDlgClick(dlg, IDOK);
        });
        s.RightClick(250, 150, "&Fill...");
    }
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(patternOn);
    EXPECT_TRUE(polyOn);
    EXPECT_EQ(patternSel, ANN_PATTERN_SOLID);
    uint32_t pattern = 9, fill = 9;
    Y_AnnGetFillMode(poly, &mode);
    Y_AnnGetFillPattern(poly, &pattern);
    Y_AnnGetPolyFillMode(poly, &fill);
    EXPECT_EQ(mode, static_cast<uint32_t>(ANN_MODE_TRANSLUCENT));
    EXPECT_EQ(pattern, static_cast<uint32_t>(ANN_PATTERN_CROSS));
    EXPECT_EQ(fill, 1u);
    Y_AnnGetFillPattern(s.autom, &pattern);
    EXPECT_EQ(pattern, static_cast<uint32_t>(ANN_PATTERN_CROSS));
}

// Text: only the target's text changes (no defaults); OK without a change
// sets nothing. ROP2: set on the rectangle and as the default.
TEST(AnnTextAndRop2Dialogs, TextOnTheTargetOnlyRop2AlsoAsDefault) {
    Automated s;
    ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 4), 1);
    ANNHANDLE note = Placed(s.root, ANN_OBJECT_NOTE, 20, 20, 120, 80);
    Y_AnnSetText(note, "old", 0);
    std::string shown;
    {
        Script sc([&](HWND dlg) {
            shown = Text(dlg, kEdit);
            YxTestDlgClick(dlg, IDOK);
        });
        s.RightClick(60, 50, "&Text...");
    }
    EXPECT_EQ(shown, "old");
    EXPECT_EQ(UndoLevels(s.autom), 0u);
    {
        Script sc([&](HWND dlg) {
            YxTestDlgType(dlg, kEdit, "new words");
            YxTestDlgClick(dlg, IDOK);
        });
        s.RightClick(60, 50, "&Text...");
    }
    char buf[32] = "";
    Y_AnnGetText(note, buf);
    EXPECT_STREQ(buf, "new words");
    EXPECT_EQ(Record(s.autom)->text, nullptr); // the defaults are not touched
    EXPECT_EQ(UndoLevels(s.autom), 1u);

    ANNHANDLE rect = Placed(s.root, ANN_OBJECT_RECT, 150, 20, 250, 80);
    std::vector<std::string> items;
    {
        Script sc([&](HWND dlg) {
            for (int i = 0; i < ComboCount(dlg, kCombo1); ++i) items.push_back(ComboItem(dlg, kCombo1, i));
            YxTestDlgChoose(dlg, kCombo1, ANN_ROP2_XOR, FALSE);
            YxTestDlgClick(dlg, IDOK);
        });
        s.RightClick(150, 50, "ROP&2...");
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Copy (normal)", "And (highlight)", "XOR (invert)"}));
    uint32_t rop = 9;
    Y_AnnGetROP2(rect, &rop);
    EXPECT_EQ(rop, static_cast<uint32_t>(ANN_ROP2_XOR));
    Y_AnnGetROP2(s.autom, &rop);
    EXPECT_EQ(rop, static_cast<uint32_t>(ANN_ROP2_XOR));
}

// The tabbed host: a page per dialog, the chosen command's page shown, a
// page that refuses its input selected again while the host stays open;
// then OK applies every page.
TEST(AnnTabbedDialog, RejectingPageStaysShownThenOkAppliesAll) {
    Automated s;
    ASSERT_EQ(Y_AnnSetAutoOptions(s.autom, ANN_AUTO_TABBEDDIALOG), 1);
    ANNHANDLE rect = Placed(s.root, ANN_OBJECT_RECT, 20, 20, 120, 80);
    ASSERT_EQ(Y_AnnSetAutoText(s.autom, 94, "Accept"), 1); // the line page's OK
    YxTestUserLogClear();
    std::vector<std::string> tabs;
    std::string caption, okText;
    int firstTab = -1, afterReject = -1, beeps = 0;
    bool stayed = false, fits = false, hostApplyOn = false, hostApplyOff = false;
    uint32_t modeAfterApply = 9;
    double widthAfterApply = 0;
    Script sc([&](HWND dlg) {
        HWND tab = GetDlgItem(dlg, kTab);
        const int n = static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            char t[64] = "";
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = t;
            item.cchTextMax = sizeof t;
            SendMessageA(tab, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
            tabs.push_back(t);
        }
        char cap[64] = "";
        GetWindowTextA(dlg, cap, sizeof cap);
        caption = cap;
        okText = Text(dlg, IDOK);
        firstTab = static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0));
        const yx::ann::AutomationData &ad = Auto(s.autom);
        const auto *pages = static_cast<const yx::ann::AnnTabPage *>(ad.tabPages);
        HWND line = nullptr, fill = nullptr;
        int fillTab = -1;
        for (uint32_t i = 0, t = 0; i < ad.tabPageCount; ++i) {
            if (!pages[i].page) continue;
            if (pages[i].command == 106) line = pages[i].page;
            if (pages[i].command == 107) fill = pages[i].page, fillTab = static_cast<int>(t);
            ++t;
        }
        if (!line || !fill) return;
        // the largest page fits inside the tab control
        RECT fr, tr;
        GetWindowRect(fill, &fr);
        GetWindowRect(tab, &tr);
        fits = fr.left >= tr.left && fr.top >= tr.top && fr.right <= tr.right && fr.bottom <= tr.bottom;
        YxTestDlgType(line, kEdit, "-2");
        YxTestDlgChoose(dlg, kTab, fillTab, FALSE);
        YxTestDlgChoose(fill, kCombo1, ANN_MODE_TRANSLUCENT, FALSE);
        hostApplyOn = Enabled(dlg, kApply);
        YxTestDlgClick(dlg, kApply); // the shown page alone
        Y_AnnGetFillMode(rect, &modeAfterApply);
        widthAfterApply = Width(rect);
        hostApplyOff = !Enabled(dlg, kApply);
        YxTestDlgChoose(fill, kCombo1, ANN_MODE_OPAQUE, FALSE);
        YxTestDlgClick(dlg, IDOK);
        stayed = IsWindowVisible(dlg) != 0;
        afterReject = static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0));
        beeps = Beeps();
        YxTestDlgType(line, kEdit, "1.44");
        YxTestDlgClick(dlg, IDOK);
    });
    s.RightClick(20, 50, "&Line...");
    EXPECT_EQ(tabs, (std::vector<std::string>{"Name", "Line", "ROP2", "Fill"}));
    EXPECT_EQ(caption, "Rectangle Properties"); // without its '&'
    EXPECT_EQ(okText, "Accept"); // the shown page's button text
    EXPECT_EQ(firstTab, 1);
    EXPECT_TRUE(fits);
    EXPECT_TRUE(hostApplyOn);
    EXPECT_TRUE(hostApplyOff);
    EXPECT_EQ(modeAfterApply, static_cast<uint32_t>(ANN_MODE_TRANSLUCENT));
    EXPECT_NEAR(widthAfterApply, 1.0, 1e-9); // the line page waits for OK
    EXPECT_TRUE(stayed);
    EXPECT_EQ(afterReject, 1); // back on the line page
    EXPECT_EQ(beeps, 1);
    EXPECT_NEAR(Width(rect), 3.0, 1e-9);
    uint32_t mode = 9;
    Y_AnnGetFillMode(rect, &mode);
    EXPECT_EQ(mode, static_cast<uint32_t>(ANN_MODE_OPAQUE));
    // pages are gone with the host
    const auto *pages = static_cast<const yx::ann::AnnTabPage *>(Auto(s.autom).tabPages);
    for (uint32_t i = 0; i < Auto(s.autom).tabPageCount; ++i) EXPECT_EQ(pages[i].page, nullptr);
}

// On the defaults, OK without a change still applies the page shown: the
// selected objects take the defaults' line.
TEST(AnnTabbedDialog, UnchangedDefaultsPageAppliesOnOk) {
    Automated s;
    ASSERT_EQ(Y_AnnSetAutoOptions(s.autom, ANN_AUTO_TABBEDDIALOG), 1);
    ANNHANDLE rect = Placed(s.root, ANN_OBJECT_RECT, 20, 20, 120, 80);
    ASSERT_EQ(Y_AnnSetLineWidth(rect, 5.0, 0), 1);
    ASSERT_EQ(Y_AnnSetLineStyle(rect, ANN_LINE_DOT, 0), 1);
    uint32_t fillBefore = 9;
    Y_AnnGetFillMode(rect, &fillBefore);
    ANNHANDLE other = Placed(s.root, ANN_OBJECT_NOTE, 200, 20, 300, 80);
    Y_AnnSetSelected(rect, 1, 0);
    Y_AnnSetSelected(other, 1, 0);
    Script sc([](HWND dlg) { YxTestDlgClick(dlg, IDOK); });
    s.RightClick(20, 50, "&Line..."); // two selected: the defaults
    EXPECT_NEAR(Width(rect), 1.0, 1e-9);
    EXPECT_EQ(Style(rect), static_cast<uint32_t>(ANN_LINE_SOLID));
    uint32_t fill = 9;
    Y_AnnGetFillMode(rect, &fill);
    EXPECT_EQ(fill, fillBefore); // the pages not shown stay as they were
}

} // namespace propdlg_test
