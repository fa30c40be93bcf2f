// The ruler, nodes, protractor and name property dialogs, opened from the
// context menu of an automated window and driven by the dialog script:
// what they show, which controls follow their check boxes, the inputs they
// refuse (beep, focus on the field, the dialog stays), and what they set on
// the object, on the automation's defaults and on the selected objects.
#include "ann_autowin.h"
#include "ann_autokit.h"
#include "ann_dlgkit.h"
#include "../src/automation/autoedit.h"

#include <functional>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace measuredlg_test {

using namespace anntest;

namespace {

// The dialog script as a list of steps; after the last one the dialog is
// left to end as the steps made it (or cancelled).
struct Steps {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    int modalLoops = 0; // how often the dialog asked for a step
    explicit Steps(std::vector<std::function<void(HWND)>> s) : steps(std::move(s)) {
        YxTestSetDialogScript(&Run, this);
        YxTestUserLogClear();
    }
    ~Steps() { YxTestSetDialogScript(nullptr, nullptr); }
    static BOOL Run(HWND dlg, void *ctx) {
        auto *s = static_cast<Steps *>(ctx);
        ++s->modalLoops;
        if (s->next >= s->steps.size()) return FALSE;
        s->steps[s->next++](dlg);
        return TRUE;
    }
    bool AllRun() const { return next == steps.size(); }
};

int32_t Status(ANNHANDLE autom) { return Record(autom)->kindData.automation->dialogStatus; }

// The client size the template asks for, in pixels of the dialog's font.
SIZE TemplateSize(HWND dlg, int cx, int cy) {
    RECT r{0, 0, cx, cy};
    MapDialogRect(dlg, &r);
    return SIZE{r.right, r.bottom};
}
SIZE ClientSize(HWND dlg) {
    RECT r;
    GetClientRect(dlg, &r);
    return SIZE{r.right, r.bottom};
}

struct Unit {
    uint32_t unit = 99, precision = 99;
    std::string abbrev;
    double gauge = -1;
    uint32_t show = 99;
};
Unit UnitOf(ANNHANDLE h) {
    Unit u;
    char buf[64] = "";
    EXPECT_EQ(Y_AnnGetUnit(h, &u.unit, buf, &u.precision), 1);
    u.abbrev = buf;
    EXPECT_EQ(Y_AnnGetGaugeLength(h, &u.gauge), 1);
    EXPECT_EQ(Y_AnnGetShowFlags(h, &u.show), 1);
    return u;
}

constexpr int kOk = IDOK, kApply = 26100, kUnits = 26255, kAbbrev = 26252, kPrecision = 26253, kGauge = 26254,
              kCheck1 = 26269 /* Show Length, Display Nodes, Acute, Show Name */, kCheck2 = 26270, kFirstEdit = 26250;

} // namespace

// A ruler's dialog: filled from the ruler, a unit choice fills its
// abbreviation, a precision over 200 and a negative gauge are refused with
// the focus on the field, the check boxes switch their controls, and the
// values reach the ruler and the automation's defaults.
TEST(AnnRulerDialog, FillsRefusesAndSetsRulerAndDefaults) {
    Automated s;
    ANNHANDLE ruler = Poly(s.root, ANN_OBJECT_RULER, {{40, 100}, {240, 100}});
    ASSERT_EQ(Y_AnnSetUnit(ruler, ANN_UNIT_INCHES, "in", 3, 0), 1);
    ASSERT_EQ(Y_AnnSetGaugeLength(ruler, 12.5, 0), 1);
    ASSERT_EQ(Y_AnnSetShowFlags(ruler, ANN_SHOW_LENGTH, 0), 1);
    std::vector<std::string> seen;
    bool sized = false, applyOff = false, gaugeOff = false, lengthControlsOff = false, gaugeOn = false;
    HWND focus1 = nullptr, focus2 = nullptr, precisionEdit = nullptr, gaugeEdit = nullptr;
    int32_t status1 = 0, status2 = 0;
    int beeps1 = 0, beeps2 = 0;
    Steps run({[&](HWND dlg) {
                   sized = ClientSize(dlg).cx == TemplateSize(dlg, 319, 90).cx &&
                           ClientSize(dlg).cy == TemplateSize(dlg, 319, 90).cy;
                   seen = {Caption(dlg), Text(dlg, kCheck1), Text(dlg, 26258), std::to_string(ComboSel(dlg, kUnits)),
                           Text(dlg, kAbbrev), Text(dlg, kPrecision), Text(dlg, kGauge)};
                   applyOff = !Enabled(dlg, kApply);
                   gaugeOff = !Checked(dlg, kCheck2) && !Enabled(dlg, kGauge) && !Enabled(dlg, 26261) &&
                              Checked(dlg, kCheck1) && Enabled(dlg, kUnits);
                   YxTestDlgChoose(dlg, kUnits, ANN_UNIT_MICROMETERS, FALSE);
                   seen.push_back(Text(dlg, kAbbrev));
                   seen.push_back(Enabled(dlg, kApply) ? "apply on" : "apply off");
                   YxTestDlgType(dlg, kPrecision, "201");
                   YxTestDlgClick(dlg, kOk);
               },
               [&](HWND dlg) {
                   status1 = Status(s.autom), beeps1 = Beeps(), focus1 = GetFocus();
                   precisionEdit = GetDlgItem(dlg, kPrecision);
                   YxTestDlgType(dlg, kPrecision, "4");
                   YxTestDlgClick(dlg, kCheck2);
                   gaugeOn = Enabled(dlg, kGauge) && Enabled(dlg, 26261);
                   YxTestDlgType(dlg, kGauge, "-2");
                   YxTestDlgClick(dlg, kOk);
               },
               [&](HWND dlg) {
                   status2 = Status(s.autom), beeps2 = Beeps(), focus2 = GetFocus();
                   gaugeEdit = GetDlgItem(dlg, kGauge);
                   YxTestDlgClick(dlg, kCheck1);
                   lengthControlsOff = !Enabled(dlg, kUnits) && !Enabled(dlg, kAbbrev) && !Enabled(dlg, kPrecision) &&
                                       !Enabled(dlg, 26258) && !Enabled(dlg, 26259) && !Enabled(dlg, 26260);
                   YxTestDlgType(dlg, kGauge, "40");
                   YxTestDlgClick(dlg, kOk);
               }});
    s.RightClick(140, 100, "&Ruler...");
    EXPECT_TRUE(run.AllRun());
    EXPECT_TRUE(sized);
    EXPECT_EQ(seen, (std::vector<std::string>{"Ruler", "&Show Length", "&Measurement units", "0", "in", "3", "13",
                                              "\xB5m", "apply on"}));
    EXPECT_TRUE(applyOff);
    EXPECT_TRUE(gaugeOff);
    EXPECT_EQ(status1, -13);
    EXPECT_EQ(beeps1, 1);
    EXPECT_EQ(focus1, precisionEdit);
    EXPECT_EQ(status2, -13);
    EXPECT_EQ(beeps2, 2);
    EXPECT_EQ(focus2, gaugeEdit);
    EXPECT_TRUE(lengthControlsOff);
    EXPECT_TRUE(gaugeOn);
    EXPECT_EQ(Status(s.autom), 1);

    const Unit r = UnitOf(ruler), a = UnitOf(s.autom);
    for (const Unit &u : {r, a}) {
        EXPECT_EQ(u.unit, uint32_t(ANN_UNIT_MICROMETERS));
        EXPECT_EQ(u.abbrev, "\xB5m");
        EXPECT_EQ(u.precision, 4u);
        EXPECT_EQ(u.gauge, 40.0);
        EXPECT_EQ(u.show, ANN_SHOW_GAUGE);
    }
    EXPECT_EQ(Record(s.autom)->kindData.automation->protractorShowFlags, 0u);
    EXPECT_EQ(s.win.Objects(ANN_EVENT_AUTOITEMCHANGED), std::vector<ANNHANDLE>{ruler});
}

// A protractor's show flags go to the automation's protractor flags, not to
// the flags every other measuring object gets.
TEST(AnnRulerDialog, ProtractorFlagsKeptApart) {
    Automated s;
    ANNHANDLE prot = Poly(s.root, ANN_OBJECT_PROTRACTOR, {{100, 200}, {100, 100}, {250, 200}});
    ASSERT_EQ(Y_AnnSetShowFlags(prot, ANN_SHOW_LENGTH, 0), 1);
    ASSERT_EQ(Y_AnnSetShowFlags(s.autom, 0, 0), 1);
    Steps run({[&](HWND dlg) {
        YxTestDlgClick(dlg, kCheck2);
        YxTestDlgClick(dlg, kOk);
    }});
    s.RightClick(100, 150, "&Ruler...");
    ASSERT_TRUE(run.AllRun());
    uint32_t flags = 0;
    ASSERT_EQ(Y_AnnGetShowFlags(prot, &flags), 1);
    EXPECT_EQ(flags, ANN_SHOW_LENGTH | ANN_SHOW_GAUGE);
    EXPECT_EQ(Record(s.autom)->kindData.automation->protractorShowFlags, ANN_SHOW_LENGTH | ANN_SHOW_GAUGE);
    ASSERT_EQ(Y_AnnGetShowFlags(s.autom, &flags), 1);
    EXPECT_EQ(flags, 0u);
}

// On the defaults (menu on empty space, more than one object selected) the
// values go to the automation and to the selected rulers only; a typed
// abbreviation is taken up to 31 characters.
TEST(AnnRulerDialog, DefaultsReachTheSelectedRulers) {
    Automated s;
    ANNHANDLE chosen = Poly(s.root, ANN_OBJECT_RULER, {{40, 50}, {240, 50}});
    ANNHANDLE also = Poly(s.root, ANN_OBJECT_RULER, {{40, 100}, {240, 100}});
    ANNHANDLE other = Poly(s.root, ANN_OBJECT_RULER, {{40, 150}, {240, 150}});
    ASSERT_EQ(Y_AnnSetSelected(chosen, 1, 0), 1);
    ASSERT_EQ(Y_AnnSetSelected(also, 1, 0), 1);
    Steps run({[&](HWND dlg) {
        YxTestDlgChoose(dlg, kUnits, ANN_UNIT_CENTIMETERS, FALSE);
        YxTestDlgType(dlg, kAbbrev, "centimetres, and a long tail after them");
        YxTestDlgClick(dlg, kOk);
    }});
    s.RightClick(390, 290, "&Ruler...", MK_SHIFT); // empty space; shift keeps the selection
    ASSERT_TRUE(run.AllRun());
    const std::string cut = "centimetres, and a long tail af"; // 31 characters
    EXPECT_EQ(UnitOf(s.autom).abbrev, cut);
    EXPECT_EQ(UnitOf(chosen).unit, uint32_t(ANN_UNIT_CENTIMETERS));
    EXPECT_EQ(UnitOf(chosen).abbrev, cut);
    EXPECT_EQ(UnitOf(also).unit, uint32_t(ANN_UNIT_CENTIMETERS));
    EXPECT_EQ(UnitOf(other).unit, uint32_t(ANN_UNIT_MILIMETERS));
}

// The gap is read only while "Display Nodes" is checked, and then only as
// an unsigned integer; unchecked, the gap is kept.
TEST(AnnNodesDialog, GapOnlyAsUnsignedWhileChecked) {
    struct Case {
        bool uncheck;
        const char *gap;
        bool accepted;
        int show;
        uint32_t storedGap;
    };
    const Case cases[] = {
        {false, "12", true, 1, 12}, {false, "-3", false, 1, 5}, {false, "4x", false, 1, 5},
        {false, "\b", false, 1, 5}, // emptied
        {true, "junk", true, 0, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gap);
        Automated s;
        ANNHANDLE poly = Poly(s.root, ANN_OBJECT_POLYLINE, {{40, 100}, {240, 100}, {240, 200}});
        ASSERT_EQ(Y_AnnSetNodes(poly, 1, 5, 0), 1);
        std::string shown;
        bool followed = true;
        int32_t status = 0;
        Steps run({[&](HWND dlg) {
                       shown = Text(dlg, kFirstEdit);
                       if (c.uncheck) {
                           YxTestDlgClick(dlg, kCheck1);
                           followed = !Enabled(dlg, kFirstEdit) && !Enabled(dlg, 26258);
                       }
                       YxTestDlgType(dlg, kFirstEdit, c.gap);
                       YxTestDlgClick(dlg, kOk);
                   },
                   [&](HWND) { status = Status(s.autom); }});
        s.RightClick(140, 100, "No&des...");
        EXPECT_EQ(shown, "5");
        EXPECT_TRUE(followed);
        EXPECT_EQ(run.next, c.accepted ? 1u : 2u); // a refused gap keeps the dialog open
        if (!c.accepted) {
            EXPECT_EQ(status, -13);
            EXPECT_EQ(Beeps(), 1);
        }
        int show = -1;
        uint32_t gap = 0;
        ASSERT_EQ(Y_AnnGetNodes(poly, &show, &gap), 1);
        EXPECT_EQ(show, c.show);
        EXPECT_EQ(gap, c.storedGap);
    }
}

// A protractor without its own abbreviation shows the unit's (" rad" with
// its blank); choosing degrees puts the degree sign in; the automation's own
// options stay as they were.
TEST(AnnProtractorDialog, AbbreviationsRefusalsAndTarget) {
    Automated s;
    ANNHANDLE prot = Poly(s.root, ANN_OBJECT_PROTRACTOR, {{100, 200}, {100, 100}, {250, 200}});
    ASSERT_EQ(Y_AnnSetProtractorOptions(prot, 0, ANN_ANGLE_RADIANS, "", 5, 12.5, 0), 1);
    std::vector<std::string> seen;
    bool sized = false;
    HWND focus = nullptr, precisionEdit = nullptr;
    Steps run({[&](HWND dlg) {
                   sized = ClientSize(dlg).cx == TemplateSize(dlg, 249, 87).cx &&
                           ClientSize(dlg).cy == TemplateSize(dlg, 249, 87).cy;
                   seen = {Caption(dlg),
                           Checked(dlg, kCheck1) ? "acute" : "obtuse",
                           std::to_string(ComboSel(dlg, kUnits)),
                           Text(dlg, kAbbrev),
                           Text(dlg, kPrecision),
                           Text(dlg, kGauge)};
                   YxTestDlgChoose(dlg, kUnits, ANN_ANGLE_DEGREES, FALSE);
                   seen.push_back(Text(dlg, kAbbrev));
                   YxTestDlgType(dlg, kPrecision, "300");
                   YxTestDlgClick(dlg, kOk);
               },
               [&](HWND dlg) {
                   focus = GetFocus();
                   precisionEdit = GetDlgItem(dlg, kPrecision);
                   YxTestDlgType(dlg, kPrecision, "6");
                   YxTestDlgType(dlg, kGauge, "45.5");
                   YxTestDlgClick(dlg, kOk);
               }});
    s.RightClick(100, 150, "&Protractor...");
    ASSERT_TRUE(run.AllRun());
    EXPECT_TRUE(sized);
    EXPECT_EQ(seen, (std::vector<std::string>{"Protractor", "obtuse", "1", " rad", "5", "13", "\xB0"}));
    EXPECT_EQ(focus, precisionEdit);

    struct Options {
        int acute = -1;
        uint32_t unit = 9, precision = 0;
        std::string abbrev;
        double radius = 0;
    };
    auto get = [](ANNHANDLE h) {
        Options o;
        char buf[32] = "";
        uint32_t len = 0;
        EXPECT_EQ(Y_AnnGetProtractorOptions(h, &o.acute, &o.unit, &len, buf, &o.precision, &o.radius), 1);
        o.abbrev = buf;
        return o;
    };
    const Options p = get(prot), a = get(s.autom);
    EXPECT_EQ(p.acute, 0);
    EXPECT_EQ(p.unit, uint32_t(ANN_ANGLE_DEGREES));
    EXPECT_EQ(p.abbrev, "\xB0");
    EXPECT_EQ(p.precision, 6u);
    EXPECT_EQ(p.radius, 45.5);
    // the defaults of a new automation object
    EXPECT_EQ(a.acute, 1);
    EXPECT_EQ(a.precision, 2u);
    EXPECT_EQ(a.radius, 30.0);
}

// When the target has no protractor options the dialog shows the fallback:
// acute, degrees with the degree sign, precision 2, radius 30.
TEST(AnnProtractorDialog, FallbackWhenTheTargetHasNone) {
    Automated s;
    ANNHANDLE note = Placed(s.root, ANN_OBJECT_NOTE, 20, 20, 120, 80);
    std::vector<std::string> seen;
    Steps run({[&](HWND dlg) {
        seen = {Checked(dlg, kCheck1) ? "acute" : "obtuse", std::to_string(ComboSel(dlg, kUnits)),
                Text(dlg, kAbbrev), Text(dlg, kPrecision), Text(dlg, kGauge)};
    }});
    // the command sent while the menu is up on the rectangle
    struct Ctx {
        HWND w;
        ANNHANDLE autom, target;
    } ctx{s.win.hwnd, s.autom, nullptr};
    YxTestSetMenuScript(
        [](HMENU, HWND, int, int, void *c) -> UINT {
            auto *x = static_cast<Ctx *>(c);
            x->target = Record(x->autom)->kindData.automation->menuTarget;
            SendMessageA(x->w, WM_COMMAND, 129, 0);
            return 0;
        },
        &ctx);
    YxTestMouse(s.win.hwnd, WM_RBUTTONDOWN, 60, 50, MK_RBUTTON);
    YxTestMouse(s.win.hwnd, WM_RBUTTONUP, 60, 50, 0);
    YxTestPump();
    YxTestSetMenuScript(nullptr, nullptr);
    ASSERT_EQ(ctx.target, note);
    EXPECT_EQ(seen, (std::vector<std::string>{"acute", "0", "\xB0", "2", "30"}));
}

// An object's name: shown, edited, and handed on as the automation's.
TEST(AnnNameDialog, ObjectNameAndShowFlag) {
    Automated s;
    ANNHANDLE note = Placed(s.root, ANN_OBJECT_NOTE, 20, 20, 120, 80);
    ASSERT_EQ(Y_AnnSetName(note, 0, "alpha", 0), 1);
    std::vector<std::string> seen;
    bool sized = false;
    Steps run({[&](HWND dlg) {
        sized = ClientSize(dlg).cx == TemplateSize(dlg, 186, 61).cx && ClientSize(dlg).cy == TemplateSize(dlg, 186, 61).cy;
        seen = {Caption(dlg), Text(dlg, kCheck1), Checked(dlg, kCheck1) ? "shown" : "hidden",
                Text(dlg, kFirstEdit), Enabled(dlg, kApply) ? "apply on" : "apply off"};
        YxTestDlgType(dlg, kFirstEdit, "beta");
        YxTestDlgClick(dlg, kCheck1);
        YxTestDlgClick(dlg, kOk);
    }});
    s.RightClick(60, 50, "Name...");
    ASSERT_TRUE(run.AllRun());
    EXPECT_TRUE(sized);
    EXPECT_EQ(seen, (std::vector<std::string>{"Name", "&Show Name", "hidden", "alpha", "apply off"}));
    for (ANNHANDLE h : {note, s.autom}) {
        int show = -1;
        char name[32] = "";
        uint32_t len = 0;
        ASSERT_EQ(Y_AnnGetName(h, &show, &len, name), 1);
        EXPECT_EQ(show, 1);
        EXPECT_STREQ(name, "beta");
    }
}

// On the defaults the edit starts empty, disabled while nothing is
// selected; a name typed there goes to the selected objects only (two, so
// that the menu stays on the defaults), and the show flag alone leaves
// their names as they were.
TEST(AnnNameDialog, DefaultsEditEmptyAndDisabledWithoutSelection) {
    Automated s;
    ANNHANDLE a = Placed(s.root, ANN_OBJECT_NOTE, 20, 20, 120, 80), b = Placed(s.root, ANN_OBJECT_NOTE, 200, 20, 300, 80);
    ASSERT_EQ(Y_AnnSetName(a, 1, "first", 0), 1);
    ASSERT_EQ(Y_AnnSetName(b, 1, "second", 0), 1);
    ASSERT_EQ(Y_AnnSetName(s.autom, 1, "kept", 0), 1);
    auto nameOf = [](ANNHANDLE h, int *show) {
        char name[32] = "";
        uint32_t len = 0;
        EXPECT_EQ(Y_AnnGetName(h, show, &len, name), 1);
        return std::string(name);
    };
    std::vector<std::string> seen;
    auto look = [&](HWND dlg) {
        seen.push_back(Text(dlg, kFirstEdit) + (Enabled(dlg, kFirstEdit) ? "|on" : "|off"));
    };
    {
        Steps run({look});
        s.RightClick(390, 290, "Name...");
    }
    ANNHANDLE c = Placed(s.root, ANN_OBJECT_RECT, 20, 150, 120, 200);
    ASSERT_EQ(Y_AnnSetSelected(a, 1, 0), 1);
    ASSERT_EQ(Y_AnnSetSelected(c, 1, 0), 1);
    {
        // the show flag alone
        Steps run({[&](HWND dlg) {
            look(dlg);
            YxTestDlgClick(dlg, kCheck1);
            YxTestDlgClick(dlg, kOk);
        }});
        s.RightClick(390, 290, "Name...", MK_SHIFT);
        ASSERT_TRUE(run.AllRun());
    }
    int show = -1;
    EXPECT_EQ(nameOf(a, &show), "first");
    EXPECT_EQ(show, 0);
    EXPECT_EQ(nameOf(b, &show), "second");
    EXPECT_EQ(show, 1);
    {
        Steps run({[&](HWND dlg) {
            YxTestDlgType(dlg, kFirstEdit, "third");
            YxTestDlgClick(dlg, kOk);
        }});
        s.RightClick(390, 290, "Name...", MK_SHIFT);
        ASSERT_TRUE(run.AllRun());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"|off", "|on"}));
    EXPECT_EQ(nameOf(a, &show), "third");
    EXPECT_EQ(nameOf(c, &show), "third");
    EXPECT_EQ(nameOf(b, &show), "second");
    EXPECT_EQ(nameOf(s.autom, &show), "third");
}

// As a page of the tabbed host: the ruler page refuses its precision, the
// host stays open with that page shown; corrected, OK sets the ruler.
TEST(AnnRulerDialog, TabbedPageRefusesThenSets) {
    Automated s;
    ASSERT_EQ(Y_AnnSetAutoOptions(s.autom, ANN_AUTO_TABBEDDIALOG), 1);
    ANNHANDLE ruler = Poly(s.root, ANN_OBJECT_RULER, {{40, 100}, {240, 100}});
    int rulerTab = -1, shownAfterReject = -2;
    bool stayed = false, hiddenButtons = false;
    int32_t status = 0;
    Steps run({[&](HWND dlg) {
        const yx::ann::AutomationData &ad = *Record(s.autom)->kindData.automation;
        const auto *pages = static_cast<const yx::ann::AnnTabPage *>(ad.tabPages);
        HWND page = nullptr, other = nullptr;
        int otherTab = -1;
        for (uint32_t i = 0, t = 0; i < ad.tabPageCount; ++i) {
            if (!pages[i].page) continue;
            if (pages[i].command == 124) page = pages[i].page, rulerTab = static_cast<int>(t);
            else if (!other) other = pages[i].page, otherTab = static_cast<int>(t);
            ++t;
        }
        if (!page || !other) return;
        hiddenButtons = !IsWindowVisible(GetDlgItem(page, kOk)) && !IsWindowVisible(GetDlgItem(page, kApply));
        YxTestDlgType(page, kPrecision, "300");
        YxTestDlgChoose(dlg, 26271, otherTab, FALSE);
        YxTestDlgClick(dlg, kOk);
        stayed = IsWindowVisible(dlg) != 0;
        status = Status(s.autom);
        shownAfterReject = static_cast<int>(SendDlgItemMessageA(dlg, 26271, TCM_GETCURSEL, 0, 0));
        YxTestDlgType(page, kPrecision, "7");
        YxTestDlgClick(dlg, kOk);
    }});
    s.RightClick(140, 100, "&Ruler...");
    ASSERT_TRUE(run.AllRun());
    EXPECT_TRUE(hiddenButtons);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(status, -13);
    EXPECT_EQ(shownAfterReject, rulerTab);
    EXPECT_EQ(UnitOf(ruler).precision, 7u);
}

// Each dialog records one undo level before it sets anything: the change is
// in the saved tree, and undo gives back the tree saved before, byte for byte.
TEST(AnnMeasureDialogs, OneUndoLevelPerChange) {
    struct Case {
        const char *item;
        uint32_t kind;
        std::initializer_list<ANNPOINT> points;
        int x, y;
        std::function<void(HWND)> change;
    };
    const Case cases[] = {
        {"&Ruler...", ANN_OBJECT_RULER, {{40, 100}, {240, 100}}, 140, 100,
         [](HWND dlg) { YxTestDlgType(dlg, kPrecision, "5"); }},
        {"No&des...", ANN_OBJECT_POLYLINE, {{40, 100}, {240, 100}, {240, 200}}, 140, 100,
         [](HWND dlg) { YxTestDlgType(dlg, kFirstEdit, "9"); }},
        {"&Protractor...", ANN_OBJECT_PROTRACTOR, {{100, 200}, {100, 100}, {250, 200}}, 100, 150,
         [](HWND dlg) { YxTestDlgClick(dlg, kCheck1); }},
        {"Name...", ANN_OBJECT_POLYLINE, {{40, 100}, {240, 100}, {240, 200}}, 140, 100,
         [](HWND dlg) { YxTestDlgType(dlg, kFirstEdit, "zeta"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        Automated s;
        ASSERT_EQ(Y_AnnSetUndoDepth(s.autom, 4), 1);
        Poly(s.root, c.kind, c.points);
        const std::string before = Saved(s.root);
        Steps run({[&](HWND dlg) {
            c.change(dlg);
            YxTestDlgClick(dlg, kOk);
        }});
        s.RightClick(c.x, c.y, c.item);
        ASSERT_TRUE(run.AllRun());
        const std::string after = Saved(s.root);
        EXPECT_NE(after, before);
        uint32_t used = 0;
        ASSERT_EQ(Y_AnnGetUndoDepth(s.autom, &used, nullptr), 1);
        EXPECT_EQ(used, 1u);
        ASSERT_EQ(Y_AnnUndo(s.autom), 1);
        EXPECT_EQ(Saved(s.root), before);
    }
}

} // namespace measuredlg_test
