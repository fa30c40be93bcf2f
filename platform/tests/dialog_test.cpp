// Dialogs from templates kept as data, driven by a script as a person would
// drive them: typing, clicks, held buttons, choices, keys; the controls'
// messages and notifications, menus, message boxes, common dialogs and the
// drawing helpers.
#include <yx/yxcommctl.h>
#include <yx/yxplatform.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A made-up module handle, used as the key under which classes, templates and menus are registered
// and found again.
HINSTANCE App() { return reinterpret_cast<HINSTANCE>(uintptr_t(0x4D0000)); }

// The three radio ids must stay consecutive: FormProc loops from kRadio1 to kRadio3 and uses the
// distance from kRadio1 as a bit number.
enum : int { kEdit = 101, kCheck, kRadio1, kRadio2, kRadio3, kList, kCombo, kOwner, kLabel, kMulti, kHold };

// A script of steps, one per idle turn of the modal loop.
struct Steps {
    std::vector<std::function<void(HWND)>> steps;
    // Index of the step to run next; it moves forward before the step is called.
    size_t next = 0;
};
// Runs one step and returns TRUE, or returns FALSE once the script is used up. A dialog still open
// at that point is cancelled, which is why several tests below expect IDCANCEL without clicking
// anything.
BOOL RunSteps(HWND dlg, void *p) {
    auto *s = static_cast<Steps *>(p);
    if (s->next >= s->steps.size()) return FALSE;
    // The index is advanced before the call, so a step that lets the modal loop turn again would
    // meet the following step and not itself.
    s->steps[s->next++](dlg);
    return TRUE;
}

// What the dialog procedure saw.
struct Seen {
    std::vector<std::pair<int, int>> commands; // id, code
    LPARAM init = 0;
    std::string edit, combo;
    // The -1 values differ from any state or index a control can report, so a field that was never
    // filled in stands out. radio is a mask with one bit per button, not an index.
    int check = -1, radio = 0, comboSel = -1, listSel = -1;
    ULONG_PTR comboData = 0, listData = 0;
    UINT drawState = 0;
    int drawCount = 0, ticksPushed = 0;
} g_seen;

// Added in an order unlike the sorted one, so a string's final index differs from the i that its
// item data was built from.
const char *const kFruit[] = {"pear", "Apple", "fig", "banana"};

// The procedure behind most form tests. It fills the controls at the start, records each command
// as it arrives, and copies the controls' values to g_seen when OK is pressed, because the
// controls are gone by the time the test can look.
INT_PTR FormProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_INITDIALOG:
        g_seen.init = l;
        for (int i = 0; i < 4; ++i) {
            // A sorted list returns where the string landed, and the data is attached there at
            // once. "pear" lands at 0 with data 100; "Apple" then also lands at 0 and moves "pear"
            // on, data included. At the end "pear" is at index 3, still with 100.
            const int at = static_cast<int>(SendDlgItemMessageA(h, kList, LB_ADDSTRING, 0, LPARAM(kFruit[i])));
            SendDlgItemMessageA(h, kList, LB_SETITEMDATA, WPARAM(at), 100 + i);
            const int ct = static_cast<int>(SendDlgItemMessageA(h, kCombo, CB_ADDSTRING, 0, LPARAM(kFruit[i])));
            SendDlgItemMessageA(h, kCombo, CB_SETITEMDATA, WPARAM(ct), 200 + i);
        }
        SendDlgItemMessageA(h, kEdit, EM_LIMITTEXT, 5, 0);
        // The range stops at kRadio2, since kRadio3 starts a group of its own and must not be
        // touched.
        CheckRadioButton(h, kRadio1, kRadio2, kRadio1);
        // Ticks every 100 ms so that a held button can be sampled in WM_TIMER.
        SetTimer(h, 7, 100, nullptr);
        return TRUE;
    case WM_TIMER:
        if (SendDlgItemMessageA(h, kHold, BM_GETSTATE, 0, 0) & BST_PUSHED) ++g_seen.ticksPushed;
        return TRUE;
    case WM_DRAWITEM: {
        auto *dis = reinterpret_cast<DRAWITEMSTRUCT *>(l);
        g_seen.drawState = dis->itemState;
        ++g_seen.drawCount;
        // Red for pressed and green otherwise, so a test can tell the state from a single pixel.
        HBRUSH b = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 160, 0));
        FillRect(dis->hDC, &dis->rcItem, b);
        // The brush is made anew for each drawing and has to be deleted each time.
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
        return TRUE;
    }
    case WM_COMMAND:
        // Recorded before anything acts on it, so the command that ends the dialog is in the list
        // too.
        g_seen.commands.emplace_back(LOWORD(w), HIWORD(w));
        if (LOWORD(w) == IDOK) {
            char buf[64];
            GetDlgItemTextA(h, kEdit, buf, sizeof buf);
            g_seen.edit = buf;
            GetDlgItemTextA(h, kCombo, buf, sizeof buf);
            g_seen.combo = buf;
            g_seen.check = static_cast<int>(IsDlgButtonChecked(h, kCheck));
            // Sets one bit per checked button: kRadio2 alone gives 2, and a second checked button
            // would show as a further bit.
            for (int id = kRadio1; id <= kRadio3; ++id)
                if (IsDlgButtonChecked(h, id)) g_seen.radio |= 1 << (id - kRadio1);
            g_seen.comboSel = static_cast<int>(SendDlgItemMessageA(h, kCombo, CB_GETCURSEL, 0, 0));
            g_seen.comboData = SendDlgItemMessageA(h, kCombo, CB_GETITEMDATA, WPARAM(g_seen.comboSel), 0);
            g_seen.listSel = static_cast<int>(SendDlgItemMessageA(h, kList, LB_GETCURSEL, 0, 0));
            g_seen.listData = SendDlgItemMessageA(h, kList, LB_GETITEMDATA, WPARAM(g_seen.listSel), 0);
            // 77 is neither IDOK nor IDCANCEL, so a test that receives it knows the result came
            // from here.
            EndDialog(h, 77);
        } else if (LOWORD(w) == IDCANCEL) {
            EndDialog(h, IDCANCEL);
        }
        return TRUE;
    default: return FALSE;
    }
}

// The order of the items is the tab order, and WS_GROUP marks where a group starts. kRadio1 and
// kRadio2 share a group, and kRadio3 opens the next one. The label comes right before the edit it
// names.
const YxDialogItem kFormItems[] = {
    {SS_LEFT | WS_VISIBLE, 0, 4, 4, 60, 10, kLabel, "STATIC", "&Name:", nullptr},
    {WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 70, 4, 60, 12, kEdit, "EDIT", "", nullptr},
    {BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0, 4, 20, 80, 10, kCheck, "BUTTON", "Check", nullptr},
    {BS_AUTORADIOBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 4, 32, 60, 10, kRadio1, "BUTTON", "One", nullptr},
    {BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 4, 44, 60, 10, kRadio2, "BUTTON", "Two", nullptr},
    {BS_AUTORADIOBUTTON | WS_VISIBLE | WS_GROUP, 0, 4, 56, 60, 10, kRadio3, "BUTTON", "Other", nullptr},
    {LBS_SORT | LBS_NOTIFY | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 70, 20, 60, 40, kList, "LISTBOX", nullptr,
     nullptr},
    {CBS_DROPDOWNLIST | CBS_SORT | WS_VISIBLE | WS_TABSTOP, 0, 70, 64, 60, 60, kCombo, "COMBOBOX", nullptr, nullptr},
    {BS_OWNERDRAW | WS_VISIBLE | WS_TABSTOP, 0, 4, 70, 40, 14, kOwner, "BUTTON", "", nullptr},
    {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 4, 88, 40, 14, kHold, "BUTTON", "Hold", nullptr},
    {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 90, 88, 40, 14, IDOK, "BUTTON", "OK", nullptr},
    {BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 134, 88, 40, 14, IDCANCEL, "BUTTON", "Cancel", nullptr},
};
// The 12 is the number of entries in kFormItems and has to change with them. The font given here
// also sets the size of the dialog units in which the items are placed.
const YxDialogTemplate kForm = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                0, 10, 10, 180, 106, "Form", 8, 0, "Arial", 12, kFormItems};

using Pixels = std::vector<BYTE>;
// Reads a rectangle of the window with its children into three bytes per pixel, row after row
// without padding. A failed read is reported, and the buffer then stays zero.
Pixels ReadTree(HWND h, const RECT &r) {
    Pixels p(size_t(r.right - r.left) * (r.bottom - r.top) * 3);
    EXPECT_TRUE(YxTestReadWindowTree(h, r.left, r.top, r.right - r.left, r.bottom - r.top, p.data()));
    return p;
}
// x and y count from the corner of the rectangle that was read, not from the window's, and w must
// be that rectangle's width.
COLORREF At(const Pixels &p, int w, int x, int y) {
    const BYTE *q = &p[(size_t(y) * w + x) * 3];
    return RGB(q[0], q[1], q[2]);
}
// A control's rectangle in the dialog's client coordinates.
RECT ItemRect(HWND dlg, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    // ScreenToClient moves one point at a time, so the two corners are converted separately.
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dlg, &a);
    ScreenToClient(dlg, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// Gives each test a fixed screen, cleared input and log, and a visible owner window. The teardown
// removes hooks, windows and resources again, so tests don't see each other's state.
class Dialogs : public testing::Test {
protected:
    HWND owner = nullptr;
    void SetUp() override {
        // Later checks depend on this size: the work area ends at 600 - 40, and a dragged frame
        // stops at 800 x 600.
        YxTestSetScreen(24, 800, 600, nullptr, 0);
        YxTestResetInput();
        YxTestUserLogClear();
        g_seen = Seen{};
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = App();
        wc.lpszClassName = "YxDlgOwner";
        RegisterClassA(&wc);
        owner = CreateWindowExA(0, "YxDlgOwner", "owner", WS_POPUP | WS_VISIBLE, 50, 40, 300, 200, nullptr, nullptr,
                                App(), nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        // The hooks hold addresses of locals of the finished test, so they are dropped before the
        // owner is destroyed.
        YxTestSetDialogScript(nullptr, nullptr);
        YxTestSetMenuScript(nullptr, nullptr);
        YxTestSetCommonDialogHook(nullptr, nullptr);
        DestroyWindow(owner);
        // A class can be unregistered only when no window of it is left, hence after
        // DestroyWindow.
        UnregisterClassA("YxDlgOwner", App());
        YxUnregisterModuleResources(App());
        YxTestResetInput();
    }
    // Runs the registered form modally with a script. The test must have registered a template
    // under this name, and 0x1234 has to arrive as the lParam of WM_INITDIALOG.
    INT_PTR Run(Steps &s, LPCSTR name = MAKEINTRESOURCEA(26140)) {
        YxTestSetDialogScript(RunSteps, &s);
        return DialogBoxParamA(App(), name, owner, FormProc, 0x1234);
    }
};

TEST_F(Dialogs, ScriptedFormGivesItsValuesToTheProcedure) {
    ASSERT_TRUE(YxRegisterDialogTemplate(App(), MAKEINTRESOURCEA(26140), &kForm));
    Steps s;
    // Filled in by the first step and compared after the dialog has closed.
    RECT ownerDraw{}, mapped{};
    s.steps = {
        [&](HWND d) {
            // the template's units through the dialog's font; the owner is disabled meanwhile
            mapped = RECT{4, 70, 44, 84};
            MapDialogRect(d, &mapped);
            ownerDraw = ItemRect(d, kOwner);
            EXPECT_FALSE(IsWindowEnabled(owner));
            EXPECT_EQ(GetFocus(), GetDlgItem(d, kEdit)) << "the first tab stop has the focus";
            // Seven characters go into an edit limited to five: five changes and two refusals, as
            // counted below.
            EXPECT_TRUE(YxTestDlgType(d, kEdit, "1234567"));
        },
        [](HWND d) { EXPECT_TRUE(YxTestDlgClick(d, kCheck)); },
        [](HWND d) { EXPECT_TRUE(YxTestDlgClick(d, kRadio2)); },
        [](HWND d) { EXPECT_TRUE(YxTestDlgChoose(d, kCombo, 2, FALSE)); },
        [](HWND d) { EXPECT_TRUE(YxTestDlgChoose(d, kList, 3, FALSE)); },
        [](HWND d) { EXPECT_TRUE(YxTestDlgClick(d, IDOK)); },
        [](HWND) { ADD_FAILURE() << "the dialog should have ended"; },
    };
    // The step after the OK click must never run, because the dialog ends before the loop turns
    // again.
    EXPECT_EQ(Run(s), 77);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(g_seen.init, 0x1234);
    EXPECT_EQ(ownerDraw.left, mapped.left);
    EXPECT_EQ(ownerDraw.top, mapped.top);
    EXPECT_EQ(g_seen.edit, "12345") << "the limit holds";
    EXPECT_EQ(g_seen.check, BST_CHECKED);
    EXPECT_EQ(g_seen.radio, 2) << "the group's other button is cleared, the next group untouched";
    // sorted without case: Apple banana fig pear; the data went with the strings
    EXPECT_EQ(g_seen.comboSel, 2);
    EXPECT_EQ(g_seen.combo, "fig");
    EXPECT_EQ(g_seen.comboData, 202u);
    EXPECT_EQ(g_seen.listSel, 3);
    EXPECT_EQ(g_seen.listData, 100u);
    // Counts exact pairs of control and code, so the same code from another control is not mixed
    // in.
    auto count = [](int id, int code) {
        return std::count(g_seen.commands.begin(), g_seen.commands.end(), std::make_pair(id, code));
    };
    EXPECT_EQ(count(kEdit, EN_CHANGE), 5);
    EXPECT_EQ(count(kEdit, EN_MAXTEXT), 2);
    EXPECT_EQ(count(kCheck, BN_CLICKED), 1);
    EXPECT_EQ(count(kList, LBN_SELCHANGE), 1);
    // a choice in a combo box: drop down, change, end ok, close up, in that order
    std::vector<int> combo;
    for (auto &c : g_seen.commands)
        if (c.first == kCombo) combo.push_back(c.second);
    // The focus codes frame the choice: the focus comes with the choice and goes when the script
    // moves on to the list.
    EXPECT_EQ(combo, (std::vector<int>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP,
                                       CBN_KILLFOCUS}));
}

TEST_F(Dialogs, UnansweredMissingAndStubbornDialogs) {
    ASSERT_TRUE(YxRegisterDialogTemplate(App(), "FORM", &kForm));
    EXPECT_EQ(DialogBoxParamA(App(), "missing", owner, FormProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(App(), "form", owner, FormProc, 0), IDCANCEL) << "names without case; no script cancels";
    // a procedure that ignores Cancel still lets go of the loop
    auto stubborn = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
    EXPECT_EQ(DialogBoxIndirectParamA(App(), &kForm, owner, stubborn, 0), -1);
    // a child window given as the owner: its top-level window owns the dialog and is disabled meanwhile
    HWND child = CreateWindowExA(0, "YxDlgOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner, nullptr, App(), nullptr);
    // Noted inside the step, since the owner is enabled again by the time the call returns.
    bool ownerDisabled = false;
    Steps s;
    s.steps = {[&](HWND d) {
        ownerDisabled = !IsWindowEnabled(owner);
        EXPECT_EQ(GetWindow(d, GW_OWNER), owner);
    }};
    YxTestSetDialogScript(RunSteps, &s);
    // The single step does not close the dialog, so the used-up script cancels it.
    EXPECT_EQ(DialogBoxIndirectParamA(App(), &kForm, child, FormProc, 0), IDCANCEL);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(child);
    YxUnregisterModuleResources(App());
    EXPECT_EQ(DialogBoxParamA(App(), "FORM", owner, FormProc, 0), -1) << "the module's templates went with it";
    // All dialogs and the child must be gone; a leaked control would raise the count above 1.
    YxLiveCounts c{};
    YxTestLiveCounts(&c);
    EXPECT_EQ(c.nWindows, 1) << "only the owner is left";
}

TEST_F(Dialogs, HeldButtonIsPushedForEveryTickAndOwnerDrawingFollowsThePress) {
    Steps s;
    RECT od{};
    s.steps = {
        [&](HWND d) {
            // The pixel at 3, 3 of this rectangle lies inside the button and shows the colour that
            // FormProc chose for the current state.
            od = ItemRect(d, kOwner);
            Pixels p = ReadTree(d, od);
            EXPECT_EQ(At(p, od.right - od.left, 3, 3), RGB(0, 160, 0));
            // Holds the button for five ticks of 100 ms. The form's timer has the same period and
            // finds the button pushed each time, which gives ticksPushed 5. Letting go over the
            // button then makes the one click counted at the end.
            EXPECT_TRUE(YxTestDlgHold(d, kHold, 5, 100));
            EXPECT_EQ(SendDlgItemMessageA(d, kHold, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
            // pressed and held, the owner-drawn button is drawn selected
            HWND b = GetDlgItem(d, kOwner);
            // A press without its release. The pump lets the button repaint before the pixels are
            // read.
            YxTestMouse(b, WM_LBUTTONDOWN, 2, 2, MK_LBUTTON);
            YxTestPump();
            p = ReadTree(d, od);
            EXPECT_EQ(At(p, od.right - od.left, 3, 3), RGB(255, 0, 0));
            EXPECT_TRUE(g_seen.drawState & ODS_SELECTED);
            EXPECT_TRUE(g_seen.drawState & ODS_FOCUS);
            // let go outside: no click
            YxTestMouse(b, WM_LBUTTONUP, -20, 2, 0);
            EXPECT_FALSE(SendMessageA(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
            // A disabled button must ignore both a scripted click and BM_CLICK, so the click count
            // for kOwner stays 0.
            EnableWindow(b, FALSE);
            EXPECT_FALSE(YxTestDlgClick(d, kOwner));
            SendMessageA(b, BM_CLICK, 0, 0);
            YxTestPump();
            EXPECT_TRUE(g_seen.drawState & ODS_DISABLED);
        },
    };
    // Set before the dialog exists, because its timer starts counting in WM_INITDIALOG.
    YxTestSetClock(1000);
    YxTestSetDialogScript(RunSteps, &s);
    EXPECT_EQ(DialogBoxIndirectParamA(App(), &kForm, owner, FormProc, 0), IDCANCEL);
    EXPECT_EQ(g_seen.ticksPushed, 5);
    auto clicks = [](int id) {
        return std::count(g_seen.commands.begin(), g_seen.commands.end(), std::make_pair(id, int(BN_CLICKED)));
    };
    EXPECT_EQ(clicks(kHold), 1);
    EXPECT_EQ(clicks(kOwner), 0);
}

TEST_F(Dialogs, DialogKeysMoveTheFocusAndPressTheDefaultButton) {
    Steps s;
    s.steps = {
        [](HWND d) {
            EXPECT_EQ(GetFocus(), GetDlgItem(d, kEdit));
            // kCheck follows the edit in the tab order, so with it disabled the next stop is the
            // first radio button.
            EnableWindow(GetDlgItem(d, kCheck), FALSE);
            YxTestKey(VK_TAB, 0);
            EXPECT_EQ(GetFocus(), GetDlgItem(d, kRadio1)) << "a disabled control is passed over";
            // arrows move through the radio group, checking on the way, and wrap before the next group
            YxTestKey(VK_DOWN, 0);
            EXPECT_EQ(GetFocus(), GetDlgItem(d, kRadio2));
            EXPECT_EQ(IsDlgButtonChecked(d, kRadio2), UINT(BST_CHECKED));
            EXPECT_EQ(IsDlgButtonChecked(d, kRadio1), 0u);
            // kRadio3 starts another group, so going down from kRadio2 comes back to kRadio1.
            YxTestKey(VK_DOWN, 0);
            EXPECT_EQ(GetFocus(), GetDlgItem(d, kRadio1));
            // Shift is held for this one Tab and let go right after, or the keys that follow would
            // count as shifted.
            YxTestSetKeyState(VK_SHIFT, TRUE);
            EXPECT_LT(GetKeyState(VK_SHIFT), 0);
            YxTestKey(VK_TAB, 0);
            YxTestSetKeyState(VK_SHIFT, FALSE);
            EXPECT_EQ(GetFocus(), GetDlgItem(d, kEdit));
            // Enter in a one-line edit presses the default button; with another default, that one
            SendMessageA(d, DM_SETDEFID, kHold, 0);
            EXPECT_EQ(LOWORD(SendMessageA(d, DM_GETDEFID, 0, 0)), kHold);
            EXPECT_EQ(GetWindowLongPtrA(GetDlgItem(d, kHold), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
            // If Enter still pressed OK, the dialog would end with 77 instead of the IDCANCEL that
            // Escape gives below.
            YxTestKey(VK_RETURN, '\r');
            EXPECT_EQ(g_seen.commands.back(), std::make_pair(int(kHold), int(BN_CLICKED)));
            YxTestKey(VK_ESCAPE, 27);
        },
        [](HWND) { ADD_FAILURE() << "Escape should have ended the dialog"; },
    };
    YxTestSetDialogScript(RunSteps, &s);
    EXPECT_EQ(DialogBoxIndirectParamA(App(), &kForm, owner, FormProc, 0), IDCANCEL);
}

// A modeless dialog of one control, for the control's own messages.
HWND Single(HWND owner, const char *cls, DWORD style, const char *text = "") {
    static YxDialogItem item;
    // The static template keeps pointing at this one item, which each call overwrites. The
    // template therefore describes just the dialog being created.
    item = YxDialogItem{style | WS_VISIBLE | WS_TABSTOP, 0, 2, 2, 100, 40, kEdit, cls, text, nullptr};
    static const YxDialogTemplate t = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 110, 50, "one", 0, 0, nullptr, 1, &item};
    return CreateDialogIndirectParamA(App(), &t, owner, nullptr, 0);
}

TEST_F(Dialogs, GetDlgItemIntTable) {
    HWND d = Single(owner, "EDIT", 0);
    ASSERT_NE(d, nullptr);
    // The rows sit on the limits. 4294967295 is the largest unsigned value and one more is
    // refused; 2147483648 is one too many for a signed value, while -2147483648 is the lowest and
    // comes back as 0x80000000. Blanks around a number are accepted, letters after it are not.
    struct Case {
        const char *text;
        BOOL isSigned, ok;
        UINT value;
    } cases[] = {
        {" 42 ", FALSE, TRUE, 42},           {"-7", TRUE, TRUE, UINT(-7)},       {"-7", FALSE, FALSE, 0},
        {"12a", FALSE, FALSE, 0},            {"", FALSE, FALSE, 0},             {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0},     {"2147483648", TRUE, FALSE, 0},    {"-2147483648", TRUE, TRUE, 0x80000000u},
        {"+5", TRUE, TRUE, 5},               {"-", TRUE, FALSE, 0},
    };
    for (const Case &c : cases) {
        SetDlgItemTextA(d, kEdit, c.text);
        // -1 is neither TRUE nor FALSE, so a call that left the flag alone would fail the
        // comparison.
        BOOL ok = -1;
        EXPECT_EQ(GetDlgItemInt(d, kEdit, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    SetDlgItemInt(d, kEdit, UINT(-12), TRUE);
    char buf[8];
    EXPECT_EQ(GetDlgItemTextA(d, kEdit, buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "-12");
    // A control that doesn't exist copies no characters but still empties the buffer, which held
    // "-12" until now.
    EXPECT_EQ(GetDlgItemTextA(d, 999, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    DestroyWindow(d);
}

TEST_F(Dialogs, EditControlTypingSelectionLinesAndRefusals) {
    HWND d = Single(owner, "EDIT", ES_MULTILINE | ES_WANTRETURN);
    HWND e = GetDlgItem(d, kEdit);
    // The return becomes two characters and the backspace removes the "d", leaving "ab", the break
    // and "cx". The second line therefore starts at index 4 and is 2 long.
    ASSERT_TRUE(YxTestDlgType(d, kEdit, "ab\rcd\bx"));
    char buf[32];
    GetWindowTextA(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "ab\r\ncx");
    EXPECT_EQ(SendMessageA(e, EM_GETLINECOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(e, EM_LINEINDEX, 1, 0), 4);
    EXPECT_EQ(SendMessageA(e, EM_LINELENGTH, 5, 0), 2);
    EXPECT_EQ(SendMessageA(e, EM_LINEFROMCHAR, 5, 0), 1);
    // a backspace after a line break takes the whole break
    SendMessageA(e, EM_SETSEL, 4, 4);
    SendMessageA(e, WM_CHAR, '\b', 0);
    GetWindowTextA(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "abcx");
    // selections: -1 end is the text's end, a start of -1 keeps the caret
    DWORD a = 0, b = 0;
    SendMessageA(e, EM_SETSEL, 3, -1);
    SendMessageA(e, EM_GETSEL, WPARAM(&a), LPARAM(&b));
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 4u);
    // The selection covers just the "x", so "abc" remains and the limit of 6 leaves room for three
    // of the four new characters.
    SendMessageA(e, EM_SETLIMITTEXT, 6, 0);
    SendMessageA(e, EM_REPLACESEL, TRUE, LPARAM("WXYZ"));
    GetWindowTextA(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "abcWXY") << "the limit cuts a replacement";
    EXPECT_TRUE(SendMessageA(e, EM_GETMODIFY, 0, 0));
    char line[16] = {};
    WORD size = sizeof line;
    // EM_GETLINE reads the buffer's size from its first two bytes, so it has to be written there
    // before the call.
    memcpy(line, &size, sizeof size);
    EXPECT_EQ(SendMessageA(e, EM_GETLINE, 0, LPARAM(line)), 6);
    DestroyWindow(d);

    // digits only, read-only: refusals beep and change nothing
    d = Single(owner, "EDIT", ES_NUMBER, "1");
    e = GetDlgItem(d, kEdit);
    // Puts the caret behind the "1", so an accepted digit is appended. The "x" is refused for not
    // being a digit and the "3" because the edit is read-only by then, which makes two beeps.
    SendMessageA(e, EM_SETSEL, 1, 1);
    SendMessageA(e, WM_CHAR, 'x', 0);
    SendMessageA(e, WM_CHAR, '2', 0);
    SendMessageA(e, EM_SETREADONLY, TRUE, 0);
    SendMessageA(e, WM_CHAR, '3', 0);
    GetWindowTextA(e, buf, sizeof buf);
    EXPECT_STREQ(buf, "12");
    int beeps = 0;
    // The log is emptied in SetUp, so each beep counted here comes from this test.
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry en;
        YxTestUserLogGet(i, &en);
        beeps += en.nKind == YX_USERLOG_BEEP;
    }
    EXPECT_EQ(beeps, 2);
    DestroyWindow(d);
}

TEST_F(Dialogs, PasswordEditShowsItsCharacterInsteadOfTheText) {
    // two routes to the same pixels: a password edit holding "abc" and a
    // plain one holding "***"
    HWND d1 = Single(owner, "EDIT", ES_PASSWORD, "abc");
    HWND d2 = Single(owner, "EDIT", 0, "***");
    HWND e1 = GetDlgItem(d1, kEdit);
    // A caret in one of the edits would make the pictures differ although the text looks the same.
    SetFocus(owner); // no caret in either
    EXPECT_EQ(SendMessageA(e1, EM_GETPASSWORDCHAR, 0, 0), '*');
    char buf[8];
    // Hiding concerns the drawing; the window text is still the real one.
    GetWindowTextA(e1, buf, sizeof buf);
    EXPECT_STREQ(buf, "abc");
    // Both windows must be painted before their pixels can be compared.
    YxTestPump();
    RECT r;
    GetClientRect(d1, &r);
    EXPECT_EQ(ReadTree(d1, r), ReadTree(d2, r));
    // Without a password character the edit draws "abc", so the two pictures must now differ. This
    // also shows that the comparison before was not of two blank windows.
    SendMessageA(e1, EM_SETPASSWORDCHAR, 0, 0);
    YxTestPump();
    EXPECT_NE(ReadTree(d1, r), ReadTree(d2, r));
    DestroyWindow(d1);
    DestroyWindow(d2);
}

TEST_F(Dialogs, ListAndComboBoxMessages) {
    HWND d = Single(owner, "LISTBOX", LBS_SORT | LBS_EXTENDEDSEL);
    HWND l = GetDlgItem(d, kEdit);
    // "Alpha" and "alpha" are equal to a sort that ignores case; the one added later is placed
    // behind the other.
    for (const char *s : {"delta", "Alpha", "charlie", "bravo", "alpha"}) SendMessageA(l, LB_ADDSTRING, 0, LPARAM(s));
    char buf[16];
    std::string order;
    for (int i = 0; i < 5; ++i) {
        SendMessageA(l, LB_GETTEXT, WPARAM(i), LPARAM(buf));
        order += std::string(buf) + " ";
    }
    EXPECT_EQ(order, "Alpha alpha bravo charlie delta ");
    // A start of -1 means the search begins with the first item.
    EXPECT_EQ(SendMessageA(l, LB_FINDSTRING, WPARAM(-1), LPARAM("AL")), 0);
    EXPECT_EQ(SendMessageA(l, LB_FINDSTRING, 0, LPARAM("al")), 1) << "the search starts after the start index";
    // Nothing after index 1 begins with "al", so the search goes on from the top and finds index
    // 0.
    EXPECT_EQ(SendMessageA(l, LB_FINDSTRING, 1, LPARAM("al")), 0) << "and wraps";
    EXPECT_EQ(SendMessageA(l, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("CHARLIE")), 3);
    EXPECT_EQ(SendMessageA(l, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("char")), LB_ERR);
    // The list is now Alpha, zulu, alpha, bravo, charlie, delta, and the indexes below refer to
    // this order.
    EXPECT_EQ(SendMessageA(l, LB_INSERTSTRING, 1, LPARAM("zulu")), 1) << "an insert is not sorted";
    EXPECT_EQ(SendMessageA(l, LB_SETCURSEL, 0, 0), LB_ERR) << "a multiple selection list has no current selection";
    // The wParam says whether to select and the lParam which item. LB_GETSELITEMS then reports the
    // indexes in rising order and writes at most the four that fit.
    SendMessageA(l, LB_SETSEL, TRUE, 2);
    SendMessageA(l, LB_SETSEL, TRUE, 4);
    int sel[4] = {};
    EXPECT_EQ(SendMessageA(l, LB_GETSELCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(l, LB_GETSELITEMS, 4, LPARAM(sel)), 2);
    EXPECT_EQ(sel[0], 2);
    EXPECT_EQ(sel[1], 4);
    EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 9, 0), LB_ERR);
    // Returns how many items are left. With "Alpha" gone, "zulu" moves to index 0.
    EXPECT_EQ(SendMessageA(l, LB_DELETESTRING, 0, 0), 5);
    EXPECT_EQ(SendMessageA(l, LB_GETTEXTLEN, 0, 0), 4); // zulu
    DestroyWindow(d);

    // a drop-down combo box edits its text in a child; deleting the current item clears it
    d = Single(owner, "COMBOBOX", CBS_DROPDOWN);
    HWND c = GetDlgItem(d, kEdit);
    SendMessageA(c, CB_ADDSTRING, 0, LPARAM("one"));
    SendMessageA(c, CB_ADDSTRING, 0, LPARAM("two"));
    EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 1, 0), 1);
    GetWindowTextA(c, buf, sizeof buf);
    EXPECT_STREQ(buf, "two");
    // An index past the end is an error and also removes the current selection.
    EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), CB_ERR);
    SendMessageA(c, CB_LIMITTEXT, 4, 0);
    // Four characters are allowed, so the "d" is dropped. Nothing of the earlier "two" may be left
    // in front.
    ASSERT_TRUE(YxTestDlgType(d, kEdit, "typed"));
    GetWindowTextA(c, buf, sizeof buf);
    EXPECT_STREQ(buf, "type");
    EXPECT_EQ(SendMessageA(c, CB_GETLBTEXTLEN, 7, 0), CB_ERR);
    DestroyWindow(d);
}

TEST_F(Dialogs, DropDownComboTellsItsFocusOnceAndTheProcedureColoursTheDialog) {
    // The dialog procedure is a lambda without captures, as a function pointer requires, so it can
    // reach only static data. Cleared because the vector outlives a single run of the test.
    static std::vector<int> codes;
    codes.clear();
    auto proc = [](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        if (m == WM_COMMAND && LOWORD(w) == kCombo) codes.push_back(HIWORD(w));
        // For this message the brush is the return value itself and does not go through
        // DWLP_MSGRESULT.
        if (m == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
        return FALSE;
    };
    const YxDialogItem items[] = {
        {CBS_DROPDOWN | WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 60, 40, kCombo, "COMBOBOX", nullptr, nullptr},
        {WS_VISIBLE | WS_TABSTOP, 0, 4, 30, 60, 12, kEdit, "EDIT", "", nullptr},
    };
    const YxDialogTemplate t = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 80, 50, "combo", 0, 0, nullptr, 2, items};
    HWND d = CreateDialogIndirectParamA(App(), &t, owner, proc, 0);
    ASSERT_NE(d, nullptr);
    SetFocus(GetDlgItem(d, kCombo));
    EXPECT_NE(GetFocus(), GetDlgItem(d, kCombo)) << "the edit child takes the focus";
    SetFocus(GetDlgItem(d, kEdit));
    // The focus passes from the combo box to its inner edit, yet the dialog must hear of it just
    // once in each direction.
    EXPECT_EQ(codes, (std::vector<int>{CBN_SETFOCUS, CBN_KILLFOCUS}));
    YxTestPump();
    BYTE px[3];
    // The controls start 4 units in, so pixel 1, 1 is bare dialog background and shows the black
    // brush.
    ASSERT_TRUE(YxTestReadWindow(d, 1, 1, 1, 1, px));
    EXPECT_EQ(RGB(px[0], px[1], px[2]), RGB(0, 0, 0));
    DestroyWindow(d);
}

TEST_F(Dialogs, PopupMenusAreChosenByTheScript) {
    // Built first, because its handle is passed in place of a command id when it is added to m.
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 31, "Inner");
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, 11, "&Cut");
    AppendMenuA(m, MF_STRING | MF_GRAYED, 12, "Paste");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING | MF_CHECKED, 13, "Lock");
    AppendMenuA(m, MF_POPUP, UINT_PTR(sub), "More");
    EXPECT_EQ(GetMenuItemCount(m), 5);
    // An item that opens a submenu has no command id, which is reported as 0xFFFFFFFF.
    EXPECT_EQ(GetMenuItemID(m, 4), 0xFFFFFFFFu);
    EXPECT_EQ(GetSubMenu(m, 4), sub);
    EXPECT_EQ(GetMenuState(m, 12, MF_BYCOMMAND), UINT(MF_GRAYED));
    // For a submenu the number of its items is returned in the high byte, here 1.
    EXPECT_EQ(GetMenuState(m, 4, MF_BYPOSITION), UINT(MF_POPUP | (1 << 8)));
    // Returns the state before the change; an id that isn't found gives 0xFFFFFFFF.
    EXPECT_EQ(CheckMenuItem(m, 13, MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(m, 99, MF_CHECKED), 0xFFFFFFFFu);
    char text[8];
    EXPECT_EQ(GetMenuStringA(m, 31, text, sizeof text, MF_BYCOMMAND), 5) << "commands are found in submenus";

    // Reached through the hook's context pointer, since the hook is a lambda without captures. It
    // carries the answer in and counts how often the menu was shown.
    struct Pick {
        UINT answer;
        int shown = 0;
    } pick{0};
    YxTestSetMenuScript([](HMENU, HWND, int, int, void *p) -> UINT {
        auto *k = static_cast<Pick *>(p);
        ++k->shown;
        return k->answer;
    }, &pick);
    // An answer counts only if a user could have picked it. 31 lies in the submenu and is
    // accepted; 12 is grayed, 0 means nothing was picked and 77 is not in the menu, so these give
    // 0.
    struct Case {
        UINT answer, returned;
    } cases[] = {{11, 11}, {31, 31}, {12, 0}, {0, 0}, {77, 0}};
    for (const Case &c : cases) {
        pick.answer = c.answer;
        EXPECT_EQ(UINT(TrackPopupMenu(m, TPM_RETURNCMD, 10, 10, 0, owner, nullptr)), c.returned) << c.answer;
    }
    EXPECT_EQ(pick.shown, 5);
    // without TPM_RETURNCMD the owner gets WM_COMMAND
    pick.answer = 11;
    // The return value now just means success, and the choice waits in the owner's queue as a
    // message.
    EXPECT_TRUE(TrackPopupMenu(m, 0, 10, 10, 0, owner, nullptr));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), 11);
    // Destroying m takes the submenu along, so sub must not be destroyed separately.
    EXPECT_TRUE(DestroyMenu(m));
    EXPECT_FALSE(IsMenu(sub)) << "submenus go with their menu";
}

// Menu resources are data: nesting by MF_END, each load a new menu the
// caller owns; malformed data is refused.
TEST_F(Dialogs, MenuResourcesLoadAsNewMenus) {
    // MF_POPUP opens a level for the items after it, and MF_END marks the last item of its level.
    // "&3x" closes the zoom menu, "&Normal" closes the first menu, and "Second" is the last at the
    // top, with "Only" as its single child. That gives 2 items at the top, 4 under "DISPLAY" and 2
    // under "Zoom &In".
    const YxMenuItemTemplate items[] = {
        {MF_POPUP, 0, "DISPLAY"},
        {MF_STRING, 249, "&Copy"},
        {MF_POPUP, 0, "Zoom &In"},
        {MF_STRING, 230, "&2x"},
        {MF_STRING | MF_END, 231, "&3x"},
        {MF_SEPARATOR, 0, nullptr},
        {MF_STRING | MF_GRAYED | MF_END, 229, "&Normal"},
        {MF_POPUP | MF_END, 0, "Second"},
        {MF_STRING | MF_END, 7, "Only"},
    };
    ASSERT_TRUE(YxRegisterMenuResource(App(), "RMENU_TEST", items, 9));
    EXPECT_EQ(LoadMenuA(App(), "RMENU_OTHER"), nullptr);
    EXPECT_EQ(LoadMenuA(nullptr, "RMENU_TEST"), nullptr) << "menus belong to their module";
    // Two loads, one in lower case, give two separate menus, and the caller destroys each.
    HMENU a = LoadMenuA(App(), "rmenu_test"), b = LoadMenuA(App(), "RMENU_TEST");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(GetMenuItemCount(a), 2);
    HMENU display = GetSubMenu(a, 0);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(GetMenuItemCount(display), 4);
    EXPECT_EQ(GetMenuItemID(display, 0), 249u);
    EXPECT_EQ(GetMenuState(display, 3, MF_BYPOSITION), UINT(MF_GRAYED)) << "MF_END is not kept";
    EXPECT_EQ(GetMenuState(display, 2, MF_BYPOSITION), UINT(MF_SEPARATOR));
    HMENU zoom = GetSubMenu(display, 1);
    EXPECT_EQ(GetMenuItemCount(zoom), 2);
    char text[16];
    // The search by command goes down into both levels. The length of 3 counts the "&", since the
    // text is returned as stored.
    EXPECT_EQ(GetMenuStringA(a, 231, text, sizeof text, MF_BYCOMMAND), 3);
    EXPECT_STREQ(text, "&3x");
    EXPECT_EQ(GetMenuItemID(GetSubMenu(a, 1), 0), 7u);
    // the copies are independent of each other
    EXPECT_TRUE(DestroyMenu(a));
    // Had the two menus shared their submenus, destroying a would have taken this one too.
    EXPECT_TRUE(IsMenu(GetSubMenu(b, 0)));
    EXPECT_TRUE(DestroyMenu(b));

    // In unclosed, the popup's level never gets its MF_END. In trailing, the first item already
    // ends the top level, so the second belongs nowhere.
    const YxMenuItemTemplate unclosed[] = {{MF_POPUP, 0, "P"}, {MF_STRING, 1, "a"}};
    const YxMenuItemTemplate trailing[] = {{MF_STRING | MF_END, 1, "a"}, {MF_STRING | MF_END, 2, "b"}};
    EXPECT_FALSE(YxRegisterMenuResource(App(), "BAD", unclosed, 2));
    EXPECT_FALSE(YxRegisterMenuResource(App(), "BAD", trailing, 2));
    EXPECT_FALSE(YxRegisterMenuResource(App(), "BAD", items, 0));
    YxUnregisterModuleResources(App());
    EXPECT_EQ(LoadMenuA(App(), "RMENU_TEST"), nullptr);
}

// The print dialog: the hook picks a printer and copies; the DC is that
// printer's; an empty choice is the profile's default printer.
TEST_F(Dialogs, PrintDialogReturnsTheChosenPrintersDc) {
    // The two printers differ in width, 300 and 1600, so HORZRES tells whose DC was returned.
    const YxTestPrinter small{"Small Printer", nullptr, 24, 100, 300, 400};
    const YxTestPrinter big{"Big Printer", nullptr, 24, 200, 1600, 2200};
    ASSERT_TRUE(YxTestAddPrinter(&small));
    ASSERT_TRUE(YxTestAddPrinter(&big));
    // mkdtemp replaces the X characters in place, so this has to be a writable array. A directory
    // of its own keeps the default printer written below out of the user's profile.
    char profile[] = "/tmp/yx_prn_XXXXXX";
    ASSERT_NE(mkdtemp(profile), nullptr);
    setenv("YX_PROFILE_DIR", profile, 1);
    // The entry holds printer, driver and port separated by commas; the part before the first
    // comma is the name.
    ASSERT_TRUE(WriteProfileStringA("windows", "device", "Big Printer,winspool,LPT1:"));
    struct Answer {
        const char *printer;
        WORD copies;
        BOOL ok;
        DWORD flagsSeen = 0;
    } answer{"Small Printer", 3, TRUE};
    YxTestSetCommonDialogHook([](int kind, void *st, char *path, int size, void *ctx) -> BOOL {
        auto *a = static_cast<Answer *>(ctx);
        if (kind != YX_COMMDLG_PRINT) return FALSE;
        auto *pd = static_cast<PRINTDLGA *>(st);
        // The flags are kept so the test can check that the hook saw exactly what the caller
        // passed.
        a->flagsSeen = pd->Flags;
        pd->nCopies = a->copies;
        // For this kind of dialog the path buffer carries the printer's name.
        snprintf(path, size_t(size), "%s", a->printer);
        return a->ok;
    }, &answer);
    PRINTDLGA pd{};
    pd.lStructSize = 12;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(answer.flagsSeen, pd.Flags);
    EXPECT_EQ(pd.nCopies, 3);
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 300);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, TECHNOLOGY), DT_RASPRINTER);
    // The DC belongs to the caller, who has to delete it before pd is used for the next call.
    DeleteDC(pd.hDC);
    answer = Answer{"", 1, TRUE};
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 1600) << "the default printer";
    DeleteDC(pd.hDC);
    // The hook says yes, but the name fits neither printer, so the call fails with an error. That
    // is told apart from a cancelled dialog, which fails with error 0.
    answer = Answer{"No Such Printer", 1, TRUE};
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(PDERR_PRINTERNOTFOUND));
    answer = Answer{"Small Printer", 1, FALSE};
    // pd still holds the handle of a DC deleted above. Clearing it lets the check below show that
    // a cancelled dialog returns none.
    pd.hDC = nullptr;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "cancelled";
    EXPECT_EQ(pd.hDC, nullptr);
    YxTestSetCommonDialogHook(nullptr, nullptr);
    // rmdir removes only an empty directory, so the profile file has to go first.
    unlink((std::string(profile) + "/win.ini").c_str());
    rmdir(profile);
    unsetenv("YX_PROFILE_DIR");
    // The fixture's teardown does not remove printers, so the test does it here.
    YxTestClearPrinters();
}

TEST_F(Dialogs, MessageBoxesAnswerFromTheScriptAndAreLogged) {
    YxTestQueueMessageBoxAnswer(IDNO);
    // The answer is used up although the box has no such button. The second button is the default
    // here, so IDNO comes from the default and not from the queue.
    YxTestQueueMessageBoxAnswer(IDRETRY); // no such button on a yes/no box: the default answers
    EXPECT_EQ(MessageBoxA(owner, "Replace?", "Save", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(owner, "Replace?", "Save", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Done", nullptr, MB_OK), IDOK);
    MessageBeep(MB_ICONEXCLAMATION);
    OutputDebugStringA(std::string(300, 'd').c_str()); // cut to the entry, not past it
    OutputDebugStringA(nullptr);
    // Three boxes, one beep and two debug texts.
    ASSERT_EQ(YxTestUserLogCount(), 6);
    YxTestUserLogEntry e;
    ASSERT_TRUE(YxTestUserLogGet(0, &e));
    EXPECT_EQ(e.nKind, YX_USERLOG_MESSAGEBOX);
    EXPECT_EQ(e.hOwner, owner);
    EXPECT_STREQ(e.szText, "Replace?");
    EXPECT_STREQ(e.szCaption, "Save");
    ASSERT_TRUE(YxTestUserLogGet(2, &e));
    // A box without a caption is logged with this one.
    EXPECT_STREQ(e.szCaption, "Error");
    ASSERT_TRUE(YxTestUserLogGet(3, &e));
    EXPECT_EQ(e.nKind, YX_USERLOG_BEEP);
    EXPECT_EQ(e.uType, MB_ICONEXCLAMATION);
    ASSERT_TRUE(YxTestUserLogGet(4, &e));
    EXPECT_EQ(e.nKind, YX_USERLOG_DEBUGTEXT);
    // The 300 characters are cut to what the entry's buffer holds, leaving one place for the
    // terminator.
    EXPECT_EQ(std::string(e.szText), std::string(sizeof e.szText - 1, 'd'));
    ASSERT_TRUE(YxTestUserLogGet(5, &e));
    // A null debug text still makes an entry, with an empty string.
    EXPECT_STREQ(e.szText, "");
    EXPECT_FALSE(YxTestUserLogGet(6, &e));
}

TEST_F(Dialogs, IndirectMessageBoxesLogTheirIconAndLanguage) {
    YxTestQueueMessageBoxAnswer(IDCANCEL);
    MSGBOXPARAMSA p{};
    p.cbSize = sizeof p;
    p.hwndOwner = owner;
    // Just a value to be found again in the log entry.
    p.hInstance = reinterpret_cast<HINSTANCE>(0x5000);
    p.lpszText = "Gone";
    p.lpszCaption = "Title";
    p.dwStyle = MB_OKCANCEL | MB_USERICON;
    // An icon given by number is logged as that number. The named one further down is logged as 0.
    p.lpszIcon = MAKEINTRESOURCEA(133);
    p.dwLanguageId = 9;
    EXPECT_EQ(MessageBoxIndirectA(&p), IDCANCEL);
    p.lpszIcon = "NAMED";
    // The queue is empty by now, so the box's first button answers.
    EXPECT_EQ(MessageBoxIndirectA(&p), IDOK);
    // A structure of the wrong size, like a null pointer, gives 0 and leaves no trace: the log
    // below holds just the two valid calls.
    p.cbSize = sizeof p - 1;
    EXPECT_EQ(MessageBoxIndirectA(&p), 0);
    EXPECT_EQ(MessageBoxIndirectA(nullptr), 0);
    ASSERT_EQ(YxTestUserLogCount(), 2);
    YxTestUserLogEntry e;
    ASSERT_TRUE(YxTestUserLogGet(0, &e));
    EXPECT_EQ(e.nKind, YX_USERLOG_MESSAGEBOX);
    EXPECT_EQ(e.hOwner, owner);
    EXPECT_STREQ(e.szText, "Gone");
    EXPECT_STREQ(e.szCaption, "Title");
    EXPECT_EQ(e.uType, MB_OKCANCEL | MB_USERICON);
    EXPECT_EQ(e.hInstance, p.hInstance);
    EXPECT_EQ(e.uIcon, 133u);
    EXPECT_EQ(e.dwLanguageId, 9u);
    ASSERT_TRUE(YxTestUserLogGet(1, &e));
    EXPECT_EQ(e.uIcon, 0u);
}

// The paths that a file dialog is to answer with, handed out one for each time it asks.
struct FileAnswers {
    std::vector<std::string> paths;
    size_t next = 0;
};
// One hook for the three kinds of dialog. Colour and font are written straight into the caller's
// structure, while a file name goes through the path buffer. ctx is used for files alone and must
// then point to a FileAnswers.
BOOL AnswerCommon(int kind, void *st, char *path, int size, void *ctx) {
    if (kind == YX_COMMDLG_COLOR) {
        static_cast<CHOOSECOLORA *>(st)->rgbResult = RGB(1, 2, 3);
        return TRUE;
    }
    if (kind == YX_COMMDLG_FONT) {
        auto *cf = static_cast<CHOOSEFONTA *>(st);
        strcpy(cf->lpLogFont->lfFaceName, "Arial");
        // Given in tenths of a point, so this is 12 points.
        cf->iPointSize = 120;
        return TRUE;
    }
    auto *a = static_cast<FileAnswers *>(ctx);
    // Running out of answers counts as Cancel, so a dialog that keeps asking comes to an end.
    if (a->next >= a->paths.size()) return FALSE;
    snprintf(path, size_t(size), "%s", a->paths[a->next++].c_str());
    return TRUE;
}

TEST_F(Dialogs, CommonDialogsAnsweredByTheHook) {
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    // A cancelled dialog and a refused structure both return FALSE; CommDlgExtendedError tells
    // them apart.
    EXPECT_FALSE(ChooseColorA(&cc)) << "no hook: cancelled";
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    cc.lStructSize = 4;
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
    FileAnswers files;
    YxTestSetCommonDialogHook(AnswerCommon, &files);
    cc.lStructSize = sizeof cc;
    ASSERT_TRUE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(1, 2, 3));
    LOGFONTA lf{};
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_STREQ(lf.lfFaceName, "Arial");

    // open: a missing file is reported and asked again; offsets of the name and extension
    char tmpl[] = "/tmp/yx_dlg_XXXXXX";
    // mkstemp creates the file, and the rename then moves it to the name with ".dat". Afterwards
    // withExt exists and real does not, which both the open and the save case depend on.
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string real = tmpl, withExt = real + ".dat";
    ASSERT_EQ(rename(real.c_str(), withExt.c_str()), 0);
    // The first answer doesn't exist, so OFN_FILEMUSTEXIST makes the dialog report it with one
    // message box and ask again. The second is accepted.
    files.paths = {real + ".missing", withExt};
    char name[256] = "";
    char title[64] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.Flags = OFN_FILEMUSTEXIST;
    ASSERT_TRUE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(std::string(name), withExt);
    // "/tmp/" is 5 characters long, so the name starts at offset 5. The extension's offset points
    // behind the dot.
    EXPECT_EQ(ofn.nFileOffset, 5);
    EXPECT_EQ(std::string(name + ofn.nFileExtension), "dat");
    EXPECT_EQ(std::string(title), withExt.substr(5));
    ASSERT_EQ(YxTestUserLogCount(), 1) << "the missing file was reported";

    // save: the default extension is added; replacing asks, and No asks again
    files = FileAnswers{{real, real}};
    ofn.lpstrDefExt = "dat";
    ofn.Flags = OFN_OVERWRITEPROMPT;
    // Removes the path left by the open dialog before the buffer is used again.
    name[0] = 0;
    YxTestQueueMessageBoxAnswer(IDNO);
    YxTestQueueMessageBoxAnswer(IDYES);
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(std::string(name), withExt);
    EXPECT_EQ(files.next, 2u);
    // a buffer too small: the size needed, and the error
    files = FileAnswers{{withExt}};
    char small[8] = "";
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    ofn.Flags = 0;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    WORD need;
    // When the buffer is too small, its first two bytes receive the size needed. The path has 22
    // characters, so that is 23 with the terminator.
    memcpy(&need, small, sizeof need);
    EXPECT_EQ(need, withExt.size() + 1);
    unlink(withExt.c_str());
}

// The focus frame's dots, drawn together, are the pixels InvertRect
// inverts dot by dot: through a clip with a hole, from a moved origin.
TEST_F(Dialogs, FocusFrameEqualsItsDotsInvertedOneByOne) {
    HDC screen = GetDC(nullptr);
    HDC dcs[2];
    HBITMAP bms[2];
    HGDIOBJ olds[2];
    // The clip runs from 3, 2 to 40, 30 in device pixels, and columns 10 to 12 are cut out of it.
    HRGN clip = CreateRectRgn(3, 2, 40, 30), hole = CreateRectRgn(10, 0, 13, 40);
    CombineRgn(clip, clip, hole, RGN_DIFF);
    for (int k = 0; k < 2; ++k) {
        dcs[k] = CreateCompatibleDC(screen);
        bms[k] = CreateCompatibleBitmap(screen, 48, 36);
        olds[k] = SelectObject(dcs[k], reinterpret_cast<HGDIOBJ>(bms[k]));
        // Each pixel's colour depends on its place, so a dot inverted one pixel off is noticed.
        // The surface is filled before the clip is selected, since otherwise the parts outside it
        // would stay unset. The largest values, 47 * 5, 35 * 7 and 63 * 3, still fit a byte.
        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 48; ++x) SetPixel(dcs[k], x, y, RGB(x * 5, y * 7, (x ^ y) * 3));
        SelectClipRgn(dcs[k], clip);
        // Moves the origin, so logical x lies 2 pixels further right on the device and logical y 1
        // pixel higher. The clip region is not moved by it.
        SetWindowOrgEx(dcs[k], -2, 1, nullptr);
    }
    // An ordinary frame, one that is a single pixel wide, one a single pixel high and a small one.
    // In the thin ones opposite sides coincide, and a dot inverted once for each side would cancel
    // itself out.
    const RECT frames[] = {{0, 0, 30, 20}, {5, 7, 6, 25}, {1, 3, 41, 4}, {8, 9, 17, 14}};
    for (const RECT &f : frames) {
        DrawFocusRect(dcs[0], &f);
        for (int y = f.top; y < f.bottom; ++y)
            for (int x = f.left; x < f.right; ++x) {
                const bool edge = y == f.top || y == f.bottom - 1 || x == f.left || x == f.right - 1;
                // Skips the inside, and on the edge the pixels at an odd distance from the top
                // left corner. The loop visits each pixel once, so corners are inverted once as
                // well.
                if (!edge || ((x - f.left) + (y - f.top)) & 1) continue;
                RECT p{x, y, x + 1, y + 1};
                InvertRect(dcs[1], &p);
            }
    }
    // Clip and origin are undone first, so the comparison covers the whole bitmap in device
    // coordinates, including what must not have changed.
    for (int k = 0; k < 2; ++k) SelectClipRgn(dcs[k], nullptr), SetWindowOrgEx(dcs[k], 0, 0, nullptr);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x) ASSERT_EQ(GetPixel(dcs[0], x, y), GetPixel(dcs[1], x, y)) << x << "," << y;
    // the first dot of the one-pixel-wide frame, at logical (5, 7)
    EXPECT_EQ(GetPixel(dcs[0], 7, 6), RGB(255 - 35, 255 - 42, 255 - 3));
    for (int k = 0; k < 2; ++k) {
        // A bitmap still selected into a DC cannot be deleted, so the old one is put back first.
        SelectObject(dcs[k], olds[k]);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bms[k]));
        DeleteDC(dcs[k]);
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(clip));
    DeleteObject(reinterpret_cast<HGDIOBJ>(hole));
    ReleaseDC(nullptr, screen);
}

TEST_F(Dialogs, DrawingHelpers) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 60, 40);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm));
    RECT all{0, 0, 60, 40};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // a focus frame inverts every other pixel of the frame; twice, it is gone
    RECT f{5, 5, 15, 12};
    DrawFocusRect(dc, &f);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 6, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 14, 11), RGB(255, 255, 255)); // (9 + 6) is odd
    // (8 + 6) is even, so this pixel of the bottom edge is inverted.
    EXPECT_EQ(GetPixel(dc, 13, 11), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 8, 8), RGB(255, 255, 255)) << "the inside stays";
    // Inverting twice restores each pixel, which is how a caller takes the frame away again.
    DrawFocusRect(dc, &f);
    for (int y = 5; y < 12; ++y)
        for (int x = 5; x < 15; ++x) ASSERT_EQ(GetPixel(dc, x, y), RGB(255, 255, 255)) << x << "," << y;
    // text: prefixes leave no trace in the size; lines break at blanks
    SIZE ab;
    GetTextExtentPoint32A(dc, "Saveas", 6, &ab);
    RECT r{0, 0, 1000, 0};
    // With DT_CALCRECT nothing is drawn. The return value is the height of one line, 16, and the
    // rectangle shrinks to the text's width, which must equal that of the text without its prefix.
    EXPECT_EQ(DrawTextA(dc, "Save&as", -1, &r, DT_SINGLELINE | DT_CALCRECT), 16);
    EXPECT_EQ(r.right, ab.cx);
    GetTextExtentPoint32A(dc, "Save&&as", 8, &ab);
    r = RECT{0, 0, 1000, 0};
    DrawTextA(dc, "Save&&as", -1, &r, DT_SINGLELINE | DT_CALCRECT);
    // GetTextExtentPoint32A counts both "&" characters and DrawTextA shows one, so the widths
    // differ by one character of 8 pixels.
    EXPECT_EQ(r.right + 8, ab.cx) << "&& is one &";
    // Ten characters of 8 pixels fit a line: "one two" takes 7, and "three four" takes exactly 10.
    // Two lines of 16 make 32.
    r = RECT{0, 0, 8 * 10, 0};
    EXPECT_EQ(DrawTextA(dc, "one two three four", -1, &r, DT_WORDBREAK | DT_CALCRECT), 32) << "two lines";
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.bottom, 600 - 40);
    EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_HIGHLIGHTTEXT)) << "selected text shows";
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

} // namespace

namespace {

// ---- property sheets, tabs, trackbars, up-down controls ----------------------

std::vector<std::string> g_sheetLog;

// Shared by both pages. It writes each notification of interest to g_sheetLog as page and event,
// so the tests can compare the whole order of calls. The page's letter is the one thing PageA and
// PageB add.
INT_PTR PageProc(HWND h, UINT m, WPARAM w, LPARAM l, const char *name) {
    // Tells the sheet that this page was changed, which enables its Apply button.
    if (m == WM_COMMAND && HIWORD(w) == EN_CHANGE) SendMessageA(GetParent(h), PSM_CHANGED, WPARAM(h), 0);
    if (m != WM_NOTIFY) return FALSE;
    const auto *n = reinterpret_cast<const PSHNOTIFY *>(l);
    std::string e = name;
    LONG_PTR answer = 0;
    switch (n->hdr.code) {
    case PSN_SETACTIVE: e += ":set"; break;
    // Asked before a page is left. The answer TRUE keeps the sheet on it, and the log marks that
    // with "!". The second page has no kEdit, so it never refuses.
    case PSN_KILLACTIVE: {
        e += ":kill";
        // the first page holds a name that must not be empty
        if (GetDlgItem(h, kEdit) && SendDlgItemMessageA(h, kEdit, WM_GETTEXTLENGTH, 0, 0) == 0) answer = TRUE, e += "!";
        break;
    }
    // lParam is set when OK was pressed and zero for Apply, where the sheet stays open.
    case PSN_APPLY: e += n->lParam ? ":ok" : ":apply"; break;
    case PSN_RESET: e += ":reset"; break;
    default: return FALSE;
    }
    g_sheetLog.push_back(e);
    // The answer to a notification travels in DWLP_MSGRESULT, while the return value just says it
    // was handled. It is written even when it is 0, so that an earlier refusal is not left
    // standing.
    SetWindowLongPtrA(h, DWLP_MSGRESULT, answer);
    return TRUE;
}
INT_PTR PageA(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProc(h, m, w, l, "A"); }
INT_PTR PageB(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProc(h, m, w, l, "B"); }

const YxDialogItem kPageAItems[] = {{WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 6, 6, 80, 12, kEdit, "EDIT", "", nullptr}};
const YxDialogItem kPageBItems[] = {
    {BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0, 6, 6, 80, 10, kCheck, "BUTTON", "Bold", nullptr}};
const YxDialogTemplate kPageA = {WS_POPUP | WS_CAPTION, 0, 0, 0, 120, 60, "Name", 0, 0, nullptr, 1, kPageAItems};
const YxDialogTemplate kPageB = {WS_POPUP | WS_CAPTION, 0, 0, 0, 100, 80, "Style", 0, 0, nullptr, 1, kPageBItems};

// Pages are dialogs inside the sheet, so a step has to ask for the current one before it can type
// or click there.
HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

} // namespace

TEST_F(Dialogs, PropertySheetAsksPagesBeforeLeavingApplyingAndResetting) {
    ASSERT_TRUE(YxRegisterDialogTemplate(App(), "PAGEB", &kPageB));
    PROPSHEETPAGEA pages[2] = {};
    pages[0].dwSize = pages[1].dwSize = sizeof(PROPSHEETPAGEA);
    pages[0].dwFlags = PSP_DLGINDIRECT;
    // With PSP_DLGINDIRECT this field holds the template's address instead of a resource name,
    // hence the cast. The second page takes the other way and is found by name, without regard to
    // case.
    pages[0].pszTemplate = reinterpret_cast<LPCSTR>(&kPageA);
    pages[0].pfnDlgProc = PageA;
    pages[1].hInstance = App();
    // Without this flag the tab would show the template's own caption, "Style".
    pages[1].dwFlags = PSP_USETITLE;
    pages[1].pszTitle = "Looks";
    pages[1].pszTemplate = "pageb";
    pages[1].pfnDlgProc = PageB;
    PROPSHEETHEADERA sh{};
    sh.dwSize = sizeof sh;
    sh.dwFlags = PSH_PROPSHEETPAGE;
    sh.hwndParent = owner;
    sh.pszCaption = "Sheet";
    sh.nPages = 2;
    sh.ppsp = pages;
    Steps s;
    s.steps = {
        [](HWND sheet) {
            HWND tab = GetDlgItem(sheet, ID_PSTAB);
            char title[16] = {};
            TCITEMA item{TCIF_TEXT, 0, 0, title, sizeof title, 0, 0};
            SendMessageA(tab, TCM_GETITEMA, 1, LPARAM(&item));
            EXPECT_STREQ(title, "Looks");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
            // the empty name keeps the sheet on the first page
            EXPECT_FALSE(YxTestDlgChoose(sheet, ID_PSTAB, 1, FALSE));
            EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
            // Typing sends EN_CHANGE to the page, which passes PSM_CHANGED on to the sheet. It
            // also fills the name, so the next attempt to leave the page succeeds.
            EXPECT_TRUE(YxTestDlgType(CurrentPage(sheet), kEdit, "x"));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW))) << "a change enables Apply";
            EXPECT_TRUE(YxTestDlgChoose(sheet, ID_PSTAB, 1, FALSE));
        },
        [](HWND sheet) {
            EXPECT_TRUE(YxTestDlgClick(CurrentPage(sheet), kCheck));
            // Apply asks the current page with a kill first and then tells both pages. The sheet
            // stays open, and the button is disabled again.
            EXPECT_TRUE(YxTestDlgClick(sheet, ID_APPLY_NOW));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
            EXPECT_TRUE(YxTestDlgClick(sheet, IDOK));
        },
    };
    g_sheetLog.clear();
    YxTestSetDialogScript(RunSteps, &s);
    EXPECT_EQ(PropertySheetA(&sh), 1);
    // The kill with "!" is the refused change of tab. Later kills come from the second page alone,
    // once for Apply and once for OK, since it is the current page, whereas apply and ok go to
    // both.
    EXPECT_EQ(g_sheetLog, (std::vector<std::string>{"A:set", "A:kill!", "A:kill", "B:set", "B:kill", "A:apply",
                                                    "B:apply", "B:kill", "A:ok", "B:ok"}));
    // Cancel resets only the pages that were made
    g_sheetLog.clear();
    // An empty script ends at once, and the sheet is cancelled before the second tab was ever
    // opened.
    Steps none;
    YxTestSetDialogScript(RunSteps, &none);
    EXPECT_EQ(PropertySheetA(&sh), 0);
    EXPECT_EQ(g_sheetLog, (std::vector<std::string>{"A:set", "A:reset"}));
    // Enter inside a page presses the sheet's OK
    g_sheetLog.clear();
    Steps enter;
    enter.steps = {[](HWND sheet) {
        EXPECT_TRUE(YxTestDlgType(CurrentPage(sheet), kEdit, "y"));
        // The key goes to the edit inside the page, yet it has to reach the sheet's default
        // button. The second page was never opened, so the log has nothing from it.
        YxTestKey(VK_RETURN, '\r');
    }};
    YxTestSetDialogScript(RunSteps, &enter);
    EXPECT_EQ(PropertySheetA(&sh), 1);
    EXPECT_EQ(g_sheetLog, (std::vector<std::string>{"A:set", "A:kill", "A:ok"}));
    // Without PSH_PROPSHEETPAGE the header's pages are taken for handles, and these are records.
    sh.dwFlags = 0;
    EXPECT_EQ(PropertySheetA(&sh), -1) << "pages by handle are not kept here";
}

namespace {
struct Scrolls {
    std::vector<std::pair<int, int>> track, updown; // code, position
    int deltas = 0;
    bool refuse = false;
} g_scroll;
INT_PTR ScrollProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_HSCROLL) g_scroll.track.emplace_back(LOWORD(w), HIWORD(w));
    // The high word is widened through int16_t so that a negative position would keep its sign.
    if (m == WM_VSCROLL) g_scroll.updown.emplace_back(LOWORD(w), int16_t(HIWORD(w)));
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR *>(l)->code == UDN_DELTAPOS) {
        ++g_scroll.deltas;
        // A nonzero answer to UDN_DELTAPOS refuses the step.
        SetWindowLongPtrA(h, DWLP_MSGRESULT, g_scroll.refuse);
        return TRUE;
    }
    return m == WM_INITDIALOG;
}
} // namespace

TEST_F(Dialogs, TrackbarAndUpDownPositions) {
    // The up-down control has to follow the edit directly, because UDS_AUTOBUDDY takes the control
    // before it. The ids are borrowed from the form: kList is the trackbar here and kCombo the
    // up-down control.
    const YxDialogItem items[] = {
        {TBS_AUTOTICKS | TBS_ENABLESELRANGE | WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 100, 20, kList, TRACKBAR_CLASSA,
         nullptr, nullptr},
        {WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 4, 30, 50, 12, kEdit, "EDIT", "", nullptr},
        {UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | WS_VISIBLE, 0, 0, 0, 10, 12, kCombo, UPDOWN_CLASSA,
         nullptr, nullptr},
    };
    const YxDialogTemplate t = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 120, 50, "scroll", 0, 0, nullptr, 3, items};
    g_scroll = Scrolls{};
    YxTestSetClock(5000);
    HWND d = CreateDialogIndirectParamA(App(), &t, owner, ScrollProc, 0);
    ASSERT_NE(d, nullptr);
    HWND tb = GetDlgItem(d, kList), ud = GetDlgItem(d, kCombo), buddy = GetDlgItem(d, kEdit);

    SendMessageA(tb, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessageA(tb, TBM_SETPOS, TRUE, 20);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 10) << "kept inside the range";
    // Lowering the maximum below the position pulls the position along.
    SendMessageA(tb, TBM_SETRANGEMAX, TRUE, 5);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 5);
    // On a range of 0 to 5 the ticks fall on 0, 2, 4 and 5.
    SendMessageA(tb, TBM_SETTICFREQ, 2, 0);
    EXPECT_EQ(SendMessageA(tb, TBM_GETNUMTICS, 0, 0), 4) << "both ends, 2 and 4";
    SendMessageA(tb, TBM_SETSEL, TRUE, MAKELPARAM(1, 3));
    EXPECT_EQ(SendMessageA(tb, TBM_GETSELEND, 0, 0), 3);
    ASSERT_TRUE(YxTestDlgChoose(d, kList, 3, FALSE));
    // The position is sent while tracking and again when the thumb is dropped; the end code
    // carries none.
    EXPECT_EQ(g_scroll.track, (std::vector<std::pair<int, int>>{{TB_THUMBTRACK, 3}, {TB_THUMBPOSITION, 3}, {TB_ENDTRACK, 0}}));
    SetFocus(tb);
    g_scroll.track.clear();
    // A page down from 3 may not pass the end of the range at 5.
    YxTestKey(VK_NEXT, 0);
    EXPECT_EQ(SendMessageA(tb, TBM_GETPOS, 0, 0), 5);
    ASSERT_FALSE(g_scroll.track.empty());
    EXPECT_EQ(g_scroll.track.front().first, TB_PAGEDOWN);

    // the up-down control took the edit before it as its buddy, at its right side
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(ud, UDM_GETBUDDY, 0, 0)), buddy);
    RECT br, ur;
    GetWindowRect(buddy, &br);
    GetWindowRect(ud, &ur);
    EXPECT_EQ(br.right, ur.left);
    SendMessageA(ud, UDM_SETRANGE32, 0, 5);
    SendMessageA(ud, UDM_SETPOS32, 0, 4);
    char text[8];
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_STREQ(text, "4");
    // held on the lower arrow: a step at once, one after 250 ms, then every 100 ms, stopping at the end
    RECT c;
    GetClientRect(ud, &c);
    // Two pixels above the bottom lies the lower arrow. The button stays down while the clock is
    // moved.
    YxTestMouse(ud, WM_LBUTTONDOWN, c.right / 2, c.bottom - 2, MK_LBUTTON);
    // The press itself steps from 4 to 3. After 249 ms nothing happens, 1 ms more gives 2, and the
    // next two rounds of 100 ms give 1 and 0. The last round finds the end and steps no further,
    // so there are 4 steps in all.
    for (DWORD ms : {249u, 1u, 100u, 100u, 100u}) {
        YxTestAdvanceClock(ms);
        YxTestPump();
    }
    YxTestMouse(ud, WM_LBUTTONUP, c.right / 2, c.bottom - 2, 0);
    EXPECT_EQ(g_scroll.updown, (std::vector<std::pair<int, int>>{{SB_THUMBPOSITION, 3}, {SB_THUMBPOSITION, 2},
                                                                 {SB_THUMBPOSITION, 1}, {SB_THUMBPOSITION, 0},
                                                                 {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(g_scroll.deltas, 4);
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_STREQ(text, "0");
    // the parent may refuse a step; the buddy's text is the position
    g_scroll.refuse = true;
    // Near the top is the upper arrow, which would raise the position to 1 if the parent allowed
    // it.
    YxTestMouse(ud, WM_LBUTTONDOWN, c.right / 2, 1, MK_LBUTTON);
    YxTestMouse(ud, WM_LBUTTONUP, c.right / 2, 1, 0);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 0);
    // The position is read back from the buddy's text, so text set from outside counts. The flag
    // reports whether that text was a number.
    SetWindowTextA(buddy, "2");
    BOOL bad = TRUE;
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, LPARAM(&bad)), 2);
    EXPECT_FALSE(bad);
    SetWindowTextA(buddy, "two");
    // UDM_GETPOS packs both into one value: the position in the low word, an error mark in the
    // high one.
    EXPECT_NE(HIWORD(SendMessageA(ud, UDM_GETPOS, 0, 0)), 0) << "not a number";
    DestroyWindow(d);
}

namespace {
struct BarSeen {
    std::vector<std::pair<int, int>> h, v; // code, position
    std::vector<std::pair<int, int>> help; // control id, context type
} g_bars;
// Records what the bars send and never moves them. A scroll bar control leaves its position to its
// owner, so the tests can expect it unchanged after clicks.
INT_PTR BarProc(HWND, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_HSCROLL) g_bars.h.emplace_back(LOWORD(w), int16_t(HIWORD(w)));
    if (m == WM_VSCROLL) g_bars.v.emplace_back(LOWORD(w), int16_t(HIWORD(w)));
    if (m == WM_HELP) {
        const auto *hi = reinterpret_cast<const HELPINFO *>(l);
        g_bars.help.emplace_back(hi->iCtrlId, hi->iContextType);
        return TRUE;
    }
    return m == WM_INITDIALOG;
}
using Codes = std::vector<std::pair<int, int>>;
} // namespace

TEST_F(Dialogs, ScrollBarControlsTellEveryScrollCodeAndKeepTheirPlaceWhileHidden) {
    // Local ids. The third bar has no WS_VISIBLE and so stays hidden.
    enum { kHorz = 301, kVert, kHidden };
    const YxDialogItem items[] = {
        {SBS_HORZ | WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 100, 10, kHorz, "SCROLLBAR", nullptr, nullptr},
        {SBS_VERT | WS_VISIBLE | WS_TABSTOP, 0, 110, 4, 10, 80, kVert, "SCROLLBAR", nullptr, nullptr},
        {SBS_VERT, 0, 130, 4, 10, 80, kHidden, "SCROLLBAR", nullptr, nullptr},
    };
    const YxDialogTemplate t = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 150, 100, "bars", 0, 0, nullptr, 3, items};
    g_bars = BarSeen{};
    HWND d = CreateDialogIndirectParamA(App(), &t, owner, BarProc, 0);
    ASSERT_NE(d, nullptr);
    HWND hb = GetDlgItem(d, kHorz), vb = GetDlgItem(d, kVert), hidden = GetDlgItem(d, kHidden);

    // range and position through both routes, the position kept inside
    EXPECT_TRUE(SetScrollRange(hb, SB_CTL, -50, 50, FALSE));
    // Returns the position before the call, while the new one is held to the range: 80 becomes 50.
    EXPECT_EQ(SetScrollPos(hb, SB_CTL, 80, TRUE), 0);
    EXPECT_EQ(GetScrollPos(hb, SB_CTL), 50);
    int lo = 0, hi = 0;
    SendMessageA(hb, SBM_GETRANGE, WPARAM(&lo), LPARAM(&hi));
    EXPECT_EQ(lo, -50);
    EXPECT_EQ(hi, 50);
    SendMessageA(hb, SBM_SETPOS, WPARAM(-20), FALSE);
    EXPECT_EQ(SendMessageA(hb, SBM_GETPOS, 0, 0), -20);
    EXPECT_FALSE(SetScrollRange(d, SB_CTL, 0, 1, FALSE)) << "a dialog is no scroll bar";
    SetScrollRange(hidden, SB_CTL, 0, 400, FALSE);
    // A hidden bar must still store range and position, since a program may use it just to keep a
    // value.
    SetScrollPos(hidden, SB_CTL, 321, FALSE);
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_EQ(GetScrollPos(hidden, SB_CTL), 321);
    EXPECT_TRUE(GetScrollRange(hidden, SB_CTL, &lo, &hi));
    EXPECT_EQ(hi, 400);

    // clicks on the arrows and on the shaft either side of the thumb; the bar itself stays
    SetScrollRange(vb, SB_CTL, 0, 100, FALSE);
    SetScrollPos(vb, SB_CTL, 50, FALSE);
    RECT c;
    GetClientRect(vb, &c);
    // Press and release at one spot, so each click gives its scroll code and then SB_ENDSCROLL.
    auto click = [&](int y) {
        YxTestMouse(vb, WM_LBUTTONDOWN, c.right / 2, y, MK_LBUTTON);
        YxTestMouse(vb, WM_LBUTTONUP, c.right / 2, y, 0);
    };
    // The arrows are as tall as the bar is wide. Pixel 1 is thus in the upper arrow and bottom - 2
    // in the lower; right + 2 lies on the shaft just under the upper arrow, and bottom - right - 2
    // just above the lower one.
    click(1);
    click(c.bottom - 2);
    click(c.right + 2);
    click(c.bottom - c.right - 2);
    EXPECT_EQ(g_bars.v, (Codes{{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}, {SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0},
                               {SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(vb, SB_CTL), 50);

    // the thumb held and dragged to the top: track positions, then the position and the end
    g_bars.v.clear();
    // At 50 of 0 to 100 the thumb is in the middle of the shaft, so the press takes hold of it.
    const int mid = c.bottom / 2;
    YxTestMouse(vb, WM_LBUTTONDOWN, c.right / 2, mid, MK_LBUTTON);
    // Far above the bar, the drag is held at the start of the range and reports 0.
    YxTestMouse(vb, WM_MOUSEMOVE, c.right / 2, -40, MK_LBUTTON);
    YxTestMouse(vb, WM_LBUTTONUP, c.right / 2, -40, 0);
    EXPECT_EQ(g_bars.v, (Codes{{SB_THUMBTRACK, 0}, {SB_THUMBPOSITION, 0}, {SB_ENDSCROLL, 0}}));

    // keys, each followed by the end of the scroll
    g_bars.h.clear();
    YxTestSetFocus(hb);
    for (UINT vk : {VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT, VK_HOME, VK_END}) YxTestKey(vk, 0);
    EXPECT_EQ(g_bars.h, (Codes{{SB_LINELEFT, 0}, {SB_ENDSCROLL, 0}, {SB_LINERIGHT, 0}, {SB_ENDSCROLL, 0},
                               {SB_PAGELEFT, 0}, {SB_ENDSCROLL, 0}, {SB_PAGERIGHT, 0}, {SB_ENDSCROLL, 0},
                               {SB_LEFT, 0}, {SB_ENDSCROLL, 0}, {SB_RIGHT, 0}, {SB_ENDSCROLL, 0}}));
    // a scripted thumb drag, held inside the range
    g_bars.h.clear();
    // The range ends at 50, so the scripted 70 arrives as 50 in both messages.
    ASSERT_TRUE(YxTestDlgChoose(d, kHorz, 70, FALSE));
    EXPECT_EQ(g_bars.h, (Codes{{SB_THUMBTRACK, 50}, {SB_THUMBPOSITION, 50}, {SB_ENDSCROLL, 0}}));

    // F1 asks the dialog for help about the focused control; the question mark needs the style
    YxTestKey(VK_F1, 0);
    EXPECT_EQ(g_bars.help, (Codes{{kHorz, HELPINFO_WINDOW}}));
    EXPECT_FALSE(YxTestContextHelp(vb));
    // The question mark is refused until the dialog has this style, so the same call is made
    // before and after.
    SetWindowLongPtrA(d, GWL_EXSTYLE, GetWindowLongPtrA(d, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    EXPECT_TRUE(YxTestContextHelp(vb));
    EXPECT_EQ(g_bars.help, (Codes{{kHorz, HELPINFO_WINDOW}, {kVert, HELPINFO_WINDOW}}));
    DestroyWindow(d);
}

TEST(BitmapResources, LoadedAsNewBitmapsUntilTheModuleDropsThem) {
    // Two rows of three pixels with blue first and no padding. The last pixel, 10, 20, 30, reads
    // back as 30, 20, 10 in red, green, blue order, and the upper row stays on top.
    const BYTE bgr[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, // blue, green, red
                        0, 0, 0, 255, 255, 255, 10, 20, 30};
    // Not the handle of the fixture, whose teardown doesn't run here. The test unregisters this
    // module itself.
    HINSTANCE mod = reinterpret_cast<HINSTANCE>(uintptr_t(0x4E0000));
    EXPECT_EQ(LoadBitmapA(mod, MAKEINTRESOURCEA(7)), nullptr);
    // A width of 0 is refused and must not take the id, which is registered properly on the next
    // line.
    EXPECT_FALSE(YxRegisterBitmapResource(mod, MAKEINTRESOURCEA(7), 0, 2, bgr));
    ASSERT_TRUE(YxRegisterBitmapResource(mod, MAKEINTRESOURCEA(7), 3, 2, bgr));
    HBITMAP a = LoadBitmapA(mod, MAKEINTRESOURCEA(7)), b = LoadBitmapA(mod, MAKEINTRESOURCEA(7));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b) << "each load a bitmap of its own";
    BITMAP info{};
    ASSERT_TRUE(GetObjectA(reinterpret_cast<HGDIOBJ>(a), sizeof info, &info));
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(a));
    BYTE rgb[18] = {};
    ASSERT_TRUE(YxTestReadDc(mem, 0, 0, 3, 2, rgb));
    const BYTE want[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 30, 20, 10};
    EXPECT_EQ(std::vector<BYTE>(rgb, rgb + 18), std::vector<BYTE>(want, want + 18));
    // Deselected before it is deleted, as a bitmap in use by a DC can't be.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(reinterpret_cast<HGDIOBJ>(a));
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    YxUnregisterModuleResources(mod);
    EXPECT_EQ(LoadBitmapA(mod, MAKEINTRESOURCEA(7)), nullptr);
}

TEST(Version, FourPointZeroUnlessATestSetsAnother) {
    // The lowest byte is the major version and the one above it the minor, so 0x0004 reads as 4.0.
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x0004u);
    EXPECT_EQ(GetVersion() & 0x80000000u, 0u);
    YxTestSetVersion(0x0A280105u);
    EXPECT_EQ(GetVersion() & 0xFF, 5u);
    // Zero brings the built-in version back. The setting lasts beyond the test, so it has to be
    // undone.
    YxTestSetVersion(0);
    EXPECT_EQ(GetVersion() & 0xFF, 4u);
}

// ---- report list views, tooltips, property pages as handles, sizing limits,
// tool windows and combo lists that drop down ---------------------------------

namespace {

enum : int { kLayers = 201 };

// What a layer list's owner does, as a layers dialog would: the active and
// visible columns toggle on a double click, names are edited in place
// (refused when "bad"), the third row refuses to be edited.
struct ListSeen {
    // Label edits, deletions and commands go into one log, which fixes their order and shows when
    // a key meant for the edit reached the dialog as a command.
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> dblclk; // item, column
    int changed = 0;
    // The label's edit control as found when the owner was asked. The test checks later that it
    // existed then and is gone.
    HWND editAtBegin = nullptr;
} g_list;

// Plays the owner of the list. It handles the notifications of kLayers and gives its answer
// through DWLP_MSGRESULT, where the meaning of nonzero depends on the notification.
INT_PTR LayersProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND) g_list.log.push_back("command " + std::to_string(LOWORD(w)));
    // The message is compared first, since l is a pointer to a header only for WM_NOTIFY.
    if (m != WM_NOTIFY || reinterpret_cast<NMHDR *>(l)->idFrom != kLayers) return FALSE;
    HWND list = GetDlgItem(h, kLayers);
    const auto *hdr = reinterpret_cast<NMHDR *>(l);
    LONG_PTR answer = 0;
    if (hdr->code == NM_DBLCLK) {
        const auto *a = reinterpret_cast<const NMITEMACTIVATE *>(l);
        g_list.dblclk.emplace_back(a->iItem, a->iSubItem);
        // the owner finds the cell again from the point, as the layers list does
        LVHITTESTINFO ht{};
        ht.pt = a->ptAction;
        // The hit test must lead from the click's point to the same row and column that the
        // notification named.
        EXPECT_EQ(SendMessageA(list, LVM_SUBITEMHITTEST, 0, LPARAM(&ht)), a->iItem);
        EXPECT_EQ(ht.iSubItem, a->iSubItem);
        // Only the "Visible" column toggles; double clicks in other columns are just recorded.
        if (a->iItem >= 0 && a->iSubItem == 2) {
            char buf[8] = {};
            LVITEMA it{};
            it.iSubItem = 2, it.pszText = buf, it.cchTextMax = sizeof buf;
            SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(a->iItem), LPARAM(&it));
            it.pszText = const_cast<LPSTR>(strcmp(buf, "Yes") == 0 ? "No" : "Yes");
            SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(a->iItem), LPARAM(&it));
        }
    } else if (hdr->code == LVN_ITEMCHANGED) {
        ++g_list.changed;
    } else if (hdr->code == LVN_BEGINLABELEDITA) {
        const auto *d = reinterpret_cast<const NMLVDISPINFOA *>(l);
        g_list.editAtBegin = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0));
        // Set while the owner is being asked, so the limit already holds for the first character
        // typed.
        if (g_list.editAtBegin) SendMessageA(g_list.editAtBegin, EM_LIMITTEXT, 8, 0);
        g_list.log.push_back(std::string("begin ") + d->item.pszText);
        // Here nonzero refuses the edit, which happens for the third row.
        answer = d->item.iItem == 2;
    } else if (hdr->code == LVN_ENDLABELEDITA) {
        const auto *d = reinterpret_cast<const NMLVDISPINFOA *>(l);
        g_list.log.push_back(std::string("end ") + (d->item.pszText ? d->item.pszText : "(cancelled)"));
        // Here nonzero accepts the new text, the reverse of the beginning. A cancelled edit has a
        // null text and so answers 0.
        answer = d->item.pszText && strcmp(d->item.pszText, "bad") != 0;
    } else if (hdr->code == LVN_DELETEITEM) {
        g_list.log.push_back("delete " + std::to_string(reinterpret_cast<const NMLISTVIEW *>(l)->lParam));
    } else {
        return FALSE;
    }
    SetWindowLongPtrA(h, DWLP_MSGRESULT, answer);
    return TRUE;
}

// The row goes in the message and the column in the record. The buffer starts zeroed, so a cell
// that can't be read gives an empty string.
std::string ItemText(HWND list, int item, int col) {
    char buf[64] = {};
    LVITEMA it{};
    it.iSubItem = col, it.pszText = buf, it.cchTextMax = sizeof buf;
    SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(item), LPARAM(&it));
    return buf;
}

// Builds a dialog with a list of four columns and three rows, and an OK button. The list's style
// is the parameter, as the tests need it with and without label editing. The caller destroys the
// dialog.
HWND MakeLayersDialog(HWND owner, DWORD listStyle) {
    static YxDialogItem items[2];
    // The static template points at these items, so they are rewritten for each call.
    items[0] = {listStyle | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 4, 4, 200, 80, kLayers, WC_LISTVIEWA, nullptr, nullptr};
    items[1] = {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 4, 90, 40, 14, IDOK, "BUTTON", "OK", nullptr};
    static const YxDialogTemplate t = {WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 210, 110, "Layers", 8, 0, "Arial", 2, items};
    HWND d = CreateDialogIndirectParamA(App(), &t, owner, LayersProc, 0);
    HWND list = GetDlgItem(d, kLayers);
    const char *titles[] = {"Name", "Active", "Visible", "Locked"};
    for (int c = 0; c < 4; ++c) {
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.pszText = const_cast<LPSTR>(titles[c]);
        col.cx = c == 0 ? 100 : 50;
        EXPECT_EQ(SendMessageA(list, LVM_INSERTCOLUMNA, WPARAM(c), LPARAM(&col)), c);
    }
    const char *rows[][4] = {{"Base", "Yes", "Yes", "No"}, {"Walls", "No", "No", "No"}, {"Notes", "No", "Yes", "Yes"}};
    for (int r = 0; r < 3; ++r) {
        LVITEMA it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = 99; // past the end: appended
        it.pszText = const_cast<LPSTR>(rows[r][0]);
        // The data 500 to 502 identifies the rows in the deletion log, whatever their index is by
        // then.
        it.lParam = 500 + r;
        EXPECT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&it)), r);
        // Starts at 1, because the text of column 0 came with the insertion.
        for (int c = 1; c < 4; ++c) {
            it.iSubItem = c;
            it.pszText = const_cast<LPSTR>(rows[r][c]);
            SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(r), LPARAM(&it));
        }
    }
    return d;
}

POINT Mid(const RECT &r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

} // namespace

TEST_F(Dialogs, ReportListViewCellsSelectionDoubleClicksAndHitTests) {
    g_list = ListSeen{};
    HWND d = MakeLayersDialog(owner, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER);
    ASSERT_NE(d, nullptr);
    HWND list = GetDlgItem(d, kLayers);
    // The first value is a mask of the styles to change and the second their new state. Mask and
    // 0, as used further down, switches the style off.
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(ItemText(list, 2, 3), "Yes");
    EXPECT_EQ(ItemText(list, 1, 0), "Walls");
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0), 50);

    // every cell's middle is found again by the cell hit test
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // The rectangle carries the question in: the part wanted in left and the column in
            // top.
            RECT cell{LVIR_BOUNDS, c, 0, 0};
            ASSERT_TRUE(SendMessageA(list, LVM_GETSUBITEMRECT, WPARAM(r), LPARAM(&cell)));
            LVHITTESTINFO ht{};
            // The bounds of column 0 are those of the whole row, 250 pixels wide. Their middle
            // would fall into the second column, so a point near the left edge is used instead.
            ht.pt = c == 0 ? POINT{10, Mid(cell).y} : Mid(cell);
            EXPECT_EQ(SendMessageA(list, LVM_SUBITEMHITTEST, 0, LPARAM(&ht)), r) << r << "," << c;
            EXPECT_EQ(ht.iSubItem, c) << r << "," << c;
            EXPECT_EQ(ht.flags, UINT(LVHT_ONITEMLABEL));
        }
    RECT last{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, 2, LPARAM(&last));
    // Points outside the rows: in the header, under the last row, and to the right of the last
    // column.
    struct Miss {
        POINT pt;
        UINT flags;
    } const misses[] = {{{30, 3}, LVHT_ABOVE}, {{30, last.bottom + 3}, LVHT_NOWHERE}, {{last.right + 2, 3 + last.top}, LVHT_NOWHERE}};
    RECT client;
    GetClientRect(list, &client);
    ASSERT_GT(client.right, last.right + 2) << "room right of the columns";
    for (const Miss &m : misses) {
        LVHITTESTINFO ht{};
        ht.pt = m.pt;
        EXPECT_EQ(SendMessageA(list, LVM_SUBITEMHITTEST, 0, LPARAM(&ht)), -1) << m.pt.x << "," << m.pt.y;
        EXPECT_EQ(ht.flags, m.flags) << m.pt.x << "," << m.pt.y;
    }

    // a double click on a cell: the row alone selected, the cell named, the
    // owner's change shown
    ASSERT_TRUE(YxTestListClickCell(list, 1, 2, TRUE));
    EXPECT_EQ(g_list.dblclk, (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_EQ(ItemText(list, 1, 2), "Yes");
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(YxTestListClickCell(list, 0, 3, FALSE));
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0), 1) << "single selection";
    EXPECT_EQ(g_list.dblclk.size(), 1u) << "a single click is no double click";
    // Rows end at 2 and columns at 3, so neither cell exists.
    EXPECT_FALSE(YxTestListClickCell(list, 3, 0, FALSE));
    EXPECT_FALSE(YxTestListClickCell(list, 0, 4, FALSE));

    // the selected row is drawn highlighted while focused, in the button face
    // colour after the focus left (selection always shown)
    YxTestPump();
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, 0, LPARAM(&row));
    BYTE px[3];
    // Taken near the right end and the top of the row, where background shows and not the text.
    ASSERT_TRUE(YxTestReadWindow(list, row.right - 3, row.top + 1, 1, 1, px));
    EXPECT_EQ(RGB(px[0], px[1], px[2]), GetSysColor(COLOR_HIGHLIGHT));
    // Moves the focus to the button. LVS_SHOWSELALWAYS keeps the selection visible, in a different
    // colour.
    SetFocus(GetDlgItem(d, IDOK));
    YxTestPump();
    ASSERT_TRUE(YxTestReadWindow(list, row.right - 3, row.top + 1, 1, 1, px));
    EXPECT_EQ(RGB(px[0], px[1], px[2]), GetSysColor(COLOR_BTNFACE));
    ASSERT_TRUE(YxTestReadWindow(list, row.right - 3, row.bottom + 1, 1, 1, px));
    EXPECT_EQ(RGB(px[0], px[1], px[2]), GetSysColor(COLOR_WINDOW));

    // without full-row selection only the first column holds the item
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, 0);
    RECT cell{LVIR_BOUNDS, 2, 0, 0};
    SendMessageA(list, LVM_GETSUBITEMRECT, 2, LPARAM(&cell));
    LVHITTESTINFO ht{};
    ht.pt = Mid(cell);
    // The plain hit test misses a point in the third column now, while the cell hit test still
    // finds the row.
    EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, LPARAM(&ht)), -1);
    EXPECT_EQ(SendMessageA(list, LVM_SUBITEMHITTEST, 0, LPARAM(&ht)), 2);

    // deleting tells the item data; the list closes up
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(ItemText(list, 0, 0), "Walls");
    EXPECT_FALSE(SendMessageA(list, LVM_DELETEITEM, 5, 0));
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(g_list.log, (std::vector<std::string>{"delete 500", "delete 501", "delete 502"}));
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), -1);
    DestroyWindow(d);
}

TEST_F(Dialogs, ListViewLabelsAreEditedInPlace) {
    g_list = ListSeen{};
    HWND d = MakeLayersDialog(owner, LVS_REPORT | LVS_SINGLESEL | LVS_EDITLABELS);
    HWND list = GetDlgItem(d, kLayers);
    // The cases run in this order and build on each other: the second leaves "Structur" in row 1,
    // which the third starts from and keeps after being cancelled.
    struct Case {
        int item;
        const char *typed;
        BOOL cancel;
        BOOL started;
        const char *label; // afterwards
        std::vector<std::string> log;
    } const cases[] = {
        {0, "Ground", FALSE, TRUE, "Ground", {"begin Base", "end Ground"}},
        // the owner limited the edit to 8 characters before it was shown
        {1, "Structure walls", FALSE, TRUE, "Structur", {"begin Walls", "end Structur"}},
        {1, "Other", TRUE, TRUE, "Structur", {"begin Structur", "end (cancelled)"}},
        {0, "bad", FALSE, TRUE, "Ground", {"begin Ground", "end bad"}},
        {2, "Never", FALSE, FALSE, "Notes", {"begin Notes"}},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so the comparison covers one edit. A command from Enter or Escape
        // would appear here as an extra entry.
        g_list.log.clear();
        g_list.editAtBegin = nullptr;
        EXPECT_EQ(YxTestListEditLabel(list, c.item, c.typed, c.cancel), c.started) << c.typed;
        EXPECT_EQ(ItemText(list, c.item, 0), c.label) << c.typed;
        EXPECT_EQ(g_list.log, c.log) << c.typed << ": Enter and Escape stay with the edit, not the dialog";
        EXPECT_NE(g_list.editAtBegin, nullptr) << "the edit exists when the owner is asked";
        // Whether accepted, cancelled or refused, the edit control is destroyed.
        EXPECT_FALSE(IsWindow(g_list.editAtBegin));
        EXPECT_EQ(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0), 0);
    }
    // the focus leaving ends an edit and keeps the text; F2 starts one
    SetFocus(list);
    // F2 works on the focused row, so row 1 is clicked first.
    YxTestListClickCell(list, 1, 0, FALSE);
    YxTestKey(VK_F2, 0);
    HWND e = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(GetFocus(), e);
    SetWindowTextA(e, "Roof");
    // Leaving the edit counts as accepting it, unlike Escape.
    SetFocus(GetDlgItem(d, IDOK));
    EXPECT_EQ(ItemText(list, 1, 0), "Roof");
    EXPECT_FALSE(IsWindow(e));
    DestroyWindow(d);
    // a list without LVS_EDITLABELS has no label editing
    d = MakeLayersDialog(owner, LVS_REPORT);
    EXPECT_FALSE(YxTestListEditLabel(GetDlgItem(d, kLayers), 0, "x", FALSE));
    DestroyWindow(d);
}

namespace {
std::vector<std::string> g_tipLog;
// The window that has the tools. It supplies texts on demand and logs what the tooltip tells it.
// Its mouse moves are logged too, which shows that they still arrive while the tooltip watches the
// window.
LRESULT CALLBACK ToolHostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NOTIFY) {
        auto *hdr = reinterpret_cast<NMHDR *>(l);
        if (hdr->code == TTN_GETDISPINFOA) {
            auto *d = reinterpret_cast<NMTTDISPINFOA *>(l);
            // Written to the buffer inside the record, so no string of the window's own has to
            // stay alive.
            snprintf(d->szText, sizeof d->szText, "Tool %d", int(hdr->idFrom));
            g_tipLog.push_back("text " + std::to_string(hdr->idFrom));
        } else if (hdr->code == TTN_SHOW || hdr->code == TTN_POP) {
            g_tipLog.push_back((hdr->code == TTN_SHOW ? "show " : "pop ") + std::to_string(hdr->idFrom));
        }
        return 0;
    }
    if (m == WM_MOUSEMOVE) g_tipLog.push_back("move");
    return DefWindowProcA(h, m, w, l);
}
// Gives a fixed word for a hidden tip, so one comparison checks both whether it shows and what it
// says.
std::string TipText(HWND tip) {
    if (!IsWindowVisible(tip)) return "(hidden)";
    char buf[64] = {};
    GetWindowTextA(tip, buf, sizeof buf);
    return buf;
}
} // namespace

TEST_F(Dialogs, TooltipsShowAfterTheInitialDelayAndFollowThePointer) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ToolHostProc;
    wc.hInstance = App();
    wc.lpszClassName = "YxToolHost";
    RegisterClassA(&wc);
    HWND bar = CreateWindowExA(WS_EX_TOOLWINDOW, "YxToolHost", "", WS_POPUP | WS_VISIBLE, 100, 100, 60, 30, owner,
                               nullptr, App(), nullptr);
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, bar, nullptr, App(), nullptr);
    ASSERT_NE(tip, nullptr);
    // Kept to check at the end that the tooltip took its watch off the window again.
    const WNDPROC before = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(bar, GWLP_WNDPROC));
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    // Lets the tooltip watch the window's mouse messages by itself, with no need to relay them.
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = bar;
    ti.uId = 0;
    ti.rect = RECT{0, 0, 30, 30};
    ti.lpszText = const_cast<LPSTR>("Select");
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, LPARAM(&ti)));
    // Window and id together name a tool, so the same pair is not accepted again.
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, LPARAM(&ti))) << "the same tool twice";
    ti.uId = 1;
    ti.rect = RECT{30, 0, 60, 30};
    // The text is asked for when the tip is about to show, which appears in the log as "text 1".
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, LPARAM(&ti)));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

    g_tipLog.clear();
    YxTestMouse(bar, WM_MOUSEMOVE, 10, 10, 0);
    // One millisecond short of the 500 that the pointer has to rest.
    YxTestAdvanceClock(499);
    YxTestPump();
    EXPECT_EQ(TipText(tip), "(hidden)");
    YxTestAdvanceClock(1);
    YxTestPump();
    EXPECT_EQ(TipText(tip), "Select");
    RECT r;
    GetWindowRect(tip, &r);
    // The window is at 100, 100 and the pointer at 10, 10 in it, so the tip starts at 110 across
    // and 20 below the pointer.
    EXPECT_EQ(r.top, 100 + 10 + 20) << "below the pointer";
    EXPECT_EQ(r.left, 100 + 10);
    // a shown tip passes to the next tool after the short delay
    YxTestMouse(bar, WM_MOUSEMOVE, 40, 10, 0);
    EXPECT_EQ(TipText(tip), "(hidden)");
    YxTestAdvanceClock(100);
    YxTestPump();
    EXPECT_EQ(TipText(tip), "Tool 1");
    // a click pops it and it stays away while the pointer stays
    YxTestMouse(bar, WM_LBUTTONDOWN, 40, 10, MK_LBUTTON);
    // The move stays inside the same tool, so the tip must not return however long the pointer
    // rests.
    YxTestMouse(bar, WM_MOUSEMOVE, 41, 11, 0);
    YxTestAdvanceClock(1000);
    YxTestPump();
    EXPECT_EQ(TipText(tip), "(hidden)");
    // away and back: the initial delay again, then the auto-pop
    YxTestMouse(bar, WM_MOUSEMOVE, 10, 10, 0);
    YxTestAdvanceClock(500);
    YxTestPump();
    EXPECT_EQ(TipText(tip), "Select");
    // A tip is taken away after 5000 ms even if the pointer has not moved.
    YxTestAdvanceClock(5000);
    YxTestPump();
    EXPECT_EQ(TipText(tip), "(hidden)");
    // Each pop stands before the move that caused it, because the tooltip sees the message ahead
    // of the window's own procedure. The second move in a row is the one back to the first tool,
    // with no tip left to pop.
    EXPECT_EQ(g_tipLog, (std::vector<std::string>{"move", "show 0", "pop 0", "move", "text 1", "show 1", "pop 1", "move",
                                                  "move", "show 0", "pop 0"}))
        << "the window still gets its own mouse messages";

    // tools enumerated from the last and deleted, as a tool bar rebuilds
    // them: the window's own procedure comes back
    for (int i = int(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0)) - 1; i >= 0; --i) {
        TOOLINFOA e{};
        e.cbSize = sizeof e;
        ASSERT_TRUE(SendMessageA(tip, TTM_ENUMTOOLSA, WPARAM(i), LPARAM(&e)));
        SendMessageA(tip, TTM_DELTOOLA, 0, LPARAM(&e));
    }
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(bar, GWLP_WNDPROC)), before);
    // a window that goes while watched takes its watch with it
    ti.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(bar);
    ti.lpszText = const_cast<LPSTR>("Bar");
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, LPARAM(&ti)));
    TOOLINFOA small{};
    small.cbSize = 8;
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, LPARAM(&small))) << "a record too small";
    // The tip was created with bar as its owner and goes with it, while its tool is still
    // registered.
    DestroyWindow(bar);
    EXPECT_FALSE(IsWindow(tip)) << "owned by the bar";
    UnregisterClassA("YxToolHost", App());
}

namespace {
// A page record with data of the program's own behind it. psp must stay first, because the
// callbacks receive a PROPSHEETPAGEA pointer and cast it back to reach extra.
struct BigPage {
    PROPSHEETPAGEA psp;
    int extra;
};
std::vector<std::string> g_pageLog;
// Logs the message number and the page: 0 when a record is taken, 2 before the page is made and 1
// when it is released. The return value matters for 2, where 0 refuses the page.
UINT PageCallbackLog(HWND, UINT msg, PROPSHEETPAGEA *p) {
    const int extra = reinterpret_cast<BigPage *>(p)->extra;
    g_pageLog.push_back(std::to_string(msg) + ":" + std::to_string(extra));
    return extra != 3; // the third page refuses to be made
}
INT_PTR HandlePageProc(HWND h, UINT m, WPARAM, LPARAM l) {
    if (m == WM_INITDIALOG) {
        // The lParam is the page's own copy of the record, so extra tells which of the pages is
        // being made.
        g_pageLog.push_back("init " + std::to_string(reinterpret_cast<BigPage *>(l)->extra));
        SetWindowLongPtrA(h, DWLP_USER, reinterpret_cast<BigPage *>(l)->extra);
    }
    return m == WM_INITDIALOG;
}
} // namespace

TEST_F(Dialogs, PropertyPagesGivenAsHandlesBelongToTheSheet) {
    BigPage bp{};
    // The size covers the whole BigPage, so that extra is copied along with the standard part.
    bp.psp.dwSize = sizeof bp;
    bp.psp.dwFlags = PSP_DLGINDIRECT | PSP_USECALLBACK | PSP_USETITLE;
    bp.psp.pszTemplate = reinterpret_cast<LPCSTR>(&kPageA);
    bp.psp.pfnDlgProc = HandlePageProc;
    bp.psp.pfnCallback = PageCallbackLog;
    g_pageLog.clear();
    HPROPSHEETPAGE pages[3];
    const char *titles[] = {"One", "Two", "Three"};
    // One record is changed and used three times, which works because each handle keeps its own
    // copy.
    for (int i = 0; i < 3; ++i) {
        bp.extra = i + 1;
        bp.psp.pszTitle = titles[i];
        pages[i] = CreatePropertySheetPageA(&bp.psp);
        ASSERT_NE(pages[i], nullptr);
    }
    bp.extra = 9; // the handles hold copies
    PROPSHEETHEADERA sh{};
    sh.dwSize = sizeof sh;
    sh.dwFlags = PSH_USECALLBACK | PSH_NOAPPLYNOW;
    sh.hwndParent = owner;
    sh.nPages = 3;
    sh.phpage = pages;
    // The callback can't capture, so the counter is static, and it is set to 0 again for repeated
    // runs.
    static int initialized = 0;
    initialized = 0;
    sh.pfnCallback = [](HWND, UINT msg, LPARAM) -> int {
        if (msg == PSCB_INITIALIZED) ++initialized;
        return 0;
    };
    Steps s;
    s.steps = {[](HWND sheet) {
        HWND tab = GetDlgItem(sheet, ID_PSTAB);
        EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 2) << "the refused page is left out";
        // Index 1 is the second page, since the refused third one got no tab.
        EXPECT_TRUE(YxTestDlgChoose(sheet, ID_PSTAB, 1, FALSE));
        EXPECT_EQ(GetWindowLongPtrA(CurrentPage(sheet), DWLP_USER), 2) << "the page got its own record";
        EXPECT_TRUE(YxTestDlgClick(sheet, IDOK));
    }};
    YxTestSetDialogScript(RunSteps, &s);
    EXPECT_EQ(PropertySheetA(&sh), 1);
    EXPECT_EQ(initialized, 1);
    // The records are taken at creation, and each page is asked when the sheet starts. The pages
    // themselves are made when first shown, the second after the change of tab. The third never
    // is, yet its record is released like the others.
    EXPECT_EQ(g_pageLog, (std::vector<std::string>{"0:1", "0:2", "0:3", "2:1", "2:2", "2:3", "init 1", "init 2", "1:1",
                                                   "1:2", "1:3"}));
    for (HPROPSHEETPAGE p : pages) EXPECT_FALSE(DestroyPropertySheetPage(p)) << "the sheet destroyed its pages";

    // a page never given to a sheet is destroyed once; forged handles are refused
    g_pageLog.clear();
    bp.extra = 7;
    // Without a sheet the creator has to destroy the page. The second attempt must fail and not
    // release the record again.
    HPROPSHEETPAGE lone = CreatePropertySheetPageA(&bp.psp);
    EXPECT_TRUE(DestroyPropertySheetPage(lone));
    EXPECT_FALSE(DestroyPropertySheetPage(lone));
    EXPECT_EQ(g_pageLog, (std::vector<std::string>{"0:7", "1:7"}));
    HPROPSHEETPAGE good = CreatePropertySheetPageA(&bp.psp);
    // The address of a record is not a handle, and it must be recognised without being used as
    // one.
    HPROPSHEETPAGE mixed[2] = {good, reinterpret_cast<HPROPSHEETPAGE>(&bp)};
    sh.phpage = mixed;
    sh.nPages = 2;
    EXPECT_EQ(PropertySheetA(&sh), -1);
    EXPECT_FALSE(DestroyPropertySheetPage(good)) << "a failed sheet still destroys the good handle";
    bp.psp.dwSize = 12;
    EXPECT_EQ(CreatePropertySheetPageA(&bp.psp), nullptr);
    EXPECT_EQ(CreatePropertySheetPageA(nullptr), nullptr);
}

namespace {
// A resizable dialog as the preview dialogs make it: its first size is the
// smallest, a child keeps its distances to the right and bottom edges.
struct Sizing {
    // The window size measured in WM_INITDIALOG. Zero means it is not known yet.
    SIZE first{};
    int rightGap = 0, bottomGap = 0;
    std::vector<std::string> log;
} g_size;
// Measures its first size and the label's distances once, then uses them to answer size limits and
// to stretch the label on each change of size.
INT_PTR SizingProc(HWND h, UINT m, WPARAM, LPARAM l) {
    switch (m) {
    case WM_INITDIALOG: {
        RECT r, c, p;
        GetWindowRect(h, &r);
        g_size.first = SIZE{r.right - r.left, r.bottom - r.top};
        GetClientRect(h, &c);
        p = ItemRect(h, kLabel);
        g_size.rightGap = c.right - p.right, g_size.bottomGap = c.bottom - p.bottom;
        return TRUE;
    }
    case WM_GETMINMAXINFO: {
        auto *mm = reinterpret_cast<MINMAXINFO *>(l);
        // The message can arrive before WM_INITDIALOG has measured anything, so the smallest size
        // is set only once it is known.
        if (g_size.first.cx) mm->ptMinTrackSize = POINT{g_size.first.cx, g_size.first.cy};
        mm->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    case WM_ENTERSIZEMOVE: g_size.log.push_back("enter"); return TRUE;
    case WM_EXITSIZEMOVE: g_size.log.push_back("exit"); return TRUE;
    case WM_SIZE: {
        const RECT p = ItemRect(h, kLabel);
        // The label's corner stays where it is, and its size is what remains of the new client
        // area after the gap and the corner's offset.
        MoveWindow(GetDlgItem(h, kLabel), p.left, p.top, LOWORD(l) - g_size.rightGap - p.left,
                   HIWORD(l) - g_size.bottomGap - p.top, TRUE);
        g_size.log.push_back("size " + std::to_string(LOWORD(l)) + "x" + std::to_string(HIWORD(l)));
        return TRUE;
    }
    default: return FALSE;
    }
}
} // namespace

TEST_F(Dialogs, SizingLimitsKeepAResizableDialogBetweenItsTrackSizes) {
    g_size = Sizing{};
    const YxDialogItem items[] = {{SS_BLACKRECT | WS_VISIBLE, 0, 4, 4, 100, 50, kLabel, "STATIC", nullptr, nullptr}};
    const YxDialogTemplate t = {WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 0, 0, 0, 120, 70, "Preview",
                                0, 0, nullptr, 1, items};
    HWND d = CreateDialogIndirectParamA(App(), &t, owner, SizingProc, 0);
    ASSERT_NE(d, nullptr);
    const SIZE first = g_size.first;
    // Width and height are limited separately: the third row asks for less width and more height,
    // and gets the first width with the greater height.
    struct Drag {
        int cx, cy, wantX, wantY;
    } const drags[] = {
        {first.cx + 50, first.cy + 30, first.cx + 50, first.cy + 30},
        {first.cx - 40, first.cy - 10, first.cx, first.cy}, // not below the first size
        {first.cx - 40, first.cy + 10, first.cx, first.cy + 10},
        {5000, 5000, 800, 600}, // the screen at most
    };
    for (const Drag &g : drags) {
        const SIZE got = YxTestDragFrame(d, g.cx, g.cy);
        EXPECT_EQ(got.cx, g.wantX) << g.cx << "x" << g.cy;
        EXPECT_EQ(got.cy, g.wantY) << g.cx << "x" << g.cy;
        RECT c;
        GetClientRect(d, &c);
        const RECT p = ItemRect(d, kLabel);
        // The gaps recorded at the start must still hold after each drag, whatever size was
        // granted.
        EXPECT_EQ(c.right - p.right, g_size.rightGap);
        EXPECT_EQ(c.bottom - p.bottom, g_size.bottomGap);
    }
    // The log starts with "enter" and finishes with "exit", so the size messages of a drag come
    // between these two.
    EXPECT_EQ(g_size.log.front(), "enter");
    EXPECT_EQ(g_size.log.back(), "exit");
    // MoveWindow is held to the limits as well; a fixed pop-up is not asked
    MoveWindow(d, 0, 0, 10, 10, TRUE);
    RECT r;
    GetWindowRect(d, &r);
    EXPECT_EQ(r.right - r.left, first.cx);
    DestroyWindow(d);
    // A pop-up without a sizing frame takes any size, here 10 pixels.
    HWND fixed = CreateWindowExA(0, "YxDlgOwner", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, App(), nullptr);
    MoveWindow(fixed, 0, 0, 10, 10, FALSE);
    GetWindowRect(fixed, &r);
    EXPECT_EQ(r.right - r.left, 10);
    DestroyWindow(fixed);
}

TEST_F(Dialogs, ToolWindowsHaveTheSmallCaption) {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_BORDER;
    RECT plain{0, 0, 45, 63}, tool = plain;
    AdjustWindowRectEx(&plain, style, FALSE, 0);
    AdjustWindowRectEx(&tool, style, FALSE, WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMCAPTION), 15);
    // Both tops are negative and differ by the height of the caption alone, so the smaller caption
    // gives the greater top.
    EXPECT_EQ(plain.top - tool.top, GetSystemMetrics(SM_CYSMCAPTION) - GetSystemMetrics(SM_CYCAPTION));
    // The client height, a frame above and below, and the small caption.
    EXPECT_EQ(tool.bottom - tool.top, 63 + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYSMCAPTION));
    // a window made from that rectangle has exactly the client size asked
    HWND h = CreateWindowExA(WS_EX_TOOLWINDOW, "YxDlgOwner", "", style, 10, 20, tool.right - tool.left,
                             tool.bottom - tool.top, owner, nullptr, App(), nullptr);
    RECT c;
    GetClientRect(h, &c);
    EXPECT_EQ(c.right, 45);
    EXPECT_EQ(c.bottom, 63);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    // The window's top is at 20; the client area starts below one frame and the small caption.
    EXPECT_EQ(o.y, 20 + GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYSMCAPTION));
    DestroyWindow(h);
}

TEST_F(Dialogs, ComboListsDropDownAndAreChosenWithTheMouseOrKeys) {
    static std::vector<int> codes;
    codes.clear();
    auto proc = [](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR {
        // Codes of the combo box are stored as they are and commands of other controls as negative
        // ids, so an IDOK or IDCANCEL slipping through would stand out in the same list.
        if (m == WM_COMMAND) codes.push_back(LOWORD(w) == kCombo ? int(HIWORD(w)) : -int(LOWORD(w)));
        return m == WM_INITDIALOG;
    };
    const YxDialogItem items[] = {
        {CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 80, 60, kCombo, "COMBOBOX", nullptr, nullptr},
        {BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 0, 4, 80, 40, 14, IDOK, "BUTTON", "OK", nullptr},
    };
    const YxDialogTemplate t = {WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 100, 100, "combo", 8, 0, "Arial", 2, items};
    HWND d = CreateDialogIndirectParamA(App(), &t, owner, proc, 0);
    ASSERT_NE(d, nullptr);
    HWND combo = GetDlgItem(d, kCombo);
    // Without CBS_SORT the strings keep this order, so the index is the place in the list: "two"
    // is 1 and "four" is 3.
    for (const char *s : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"})
        SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(s));
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    const int lh = int(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    RECT field, full;
    GetWindowRect(combo, &field);
    // The window itself is a line of text and 6 pixels. The 60 units of the template are the
    // height with the list dropped down.
    EXPECT_EQ(field.bottom - field.top, lh + 6) << "only the selection field";
    SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&full));
    RECT units{0, 0, 0, 60};
    MapDialogRect(d, &units);
    EXPECT_EQ(full.bottom - full.top, units.bottom) << "the height the template gave";

    // a click drops the list below the field
    codes.clear();
    YxTestDlgClick(d, kCombo);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The dropped list is a window of its own, and its handle is needed to read its pixels and
    // click in it.
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    ASSERT_NE(info.hwndList, nullptr);
    EXPECT_TRUE(IsWindowVisible(info.hwndList));
    RECT list;
    GetWindowRect(info.hwndList, &list);
    EXPECT_EQ(list.top, field.bottom);
    EXPECT_EQ(list.left, field.left);
    EXPECT_LE(list.bottom, full.bottom + 2);
    EXPECT_GT(list.bottom - list.top, 2 * lh);
    // the current item is shown highlighted; a click on another chooses it
    YxTestPump();
    BYTE px[3];
    // This height lies in the second row, at index 1, which is the current item.
    ASSERT_TRUE(YxTestReadWindow(info.hwndList, 1, lh + lh - 2, 1, 1, px));
    EXPECT_EQ(RGB(px[0], px[1], px[2]), GetSysColor(COLOR_HIGHLIGHT));
    // Three rows down lies index 3.
    YxTestMouse(info.hwndList, WM_MOUSEMOVE, 5, 3 * lh + 2, 0);
    YxTestMouse(info.hwndList, WM_LBUTTONDOWN, 5, 3 * lh + 2, MK_LBUTTON);
    YxTestMouse(info.hwndList, WM_LBUTTONUP, 5, 3 * lh + 2, 0);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(info.hwndList));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

    // F4 drops it, a press outside lets it go unchanged
    codes.clear();
    YxTestKey(VK_F4, 0);
    EXPECT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The press lands on the dialog itself. It closes the list with CBN_SELENDCANCEL, and the item
    // chosen before stays.
    YxTestMouse(d, WM_LBUTTONDOWN, 1, 1, MK_LBUTTON);
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    // arrows move in the dropped list, Enter chooses without pressing OK,
    // Escape closes without cancelling the dialog
    codes.clear();
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // Two steps down from 3 lead to 5. The dialog hears of one change, when Enter accepts it, and
    // not of each arrow.
    YxTestKey(VK_DOWN, 0);
    YxTestKey(VK_DOWN, 0);
    YxTestKey(VK_RETURN, '\r');
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 5);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    YxTestKey(VK_ESCAPE, 0x1b);
    EXPECT_EQ(codes, (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP, CBN_DROPDOWN,
                                       CBN_SELENDCANCEL, CBN_CLOSEUP}))
        << "no IDOK or IDCANCEL reached the dialog";
    // the focus leaving closes it
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SetFocus(GetDlgItem(d, IDOK));
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    DestroyWindow(d);
    // The list is not inside the combo box on the screen but must still be destroyed with it.
    EXPECT_FALSE(IsWindow(info.hwndList));
}

namespace {

// A font given to a dialog with WM_SETFONT stays the giver's: destroying the
// dialog deletes only the font its template made.
TEST_F(Dialogs, GivenFontOutlivesTheDialog) {
    const YxDialogItem item{WS_VISIBLE | SS_LEFT, 0, 4, 4, 40, 10, 300, "STATIC", "x", nullptr};
    YxDialogTemplate t{};
    // DS_SETFONT makes the dialog create a font from the face and size below, and that font is its
    // own to delete.
    t.style = WS_POPUP | DS_SETFONT;
    t.cx = 60;
    t.cy = 30;
    t.wPointSize = 8;
    t.pszFaceName = "MS Sans Serif";
    t.nItems = 1;
    t.pItems = &item;
    HWND d = CreateDialogIndirectParamA(App(), &t, owner, nullptr, 0);
    ASSERT_NE(d, nullptr);
    // Created here and therefore deleted here, after the dialog is gone.
    HFONT mine = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    SendMessageA(d, WM_SETFONT, reinterpret_cast<WPARAM>(mine), FALSE);
    DestroyWindow(d);
    LOGFONTA lf{};
    // A positive result means the handle still names a font; if the dialog had deleted it, the
    // call would fail.
    EXPECT_GT(GetObjectA(reinterpret_cast<HGDIOBJ>(mine), sizeof lf, &lf), 0);
    DeleteObject(reinterpret_cast<HGDIOBJ>(mine));
}

int g_hotKeyChanges = 0;
// Counts the changes that the field reports, so the test can tell typed keys from a key set by
// message.
INT_PTR CALLBACK HotKeyProc(HWND, UINT m, WPARAM w, LPARAM) {
    if (m == WM_COMMAND && HIWORD(w) == EN_CHANGE) ++g_hotKeyChanges;
    return m == WM_INITDIALOG;
}

// A key typed with its modifiers; refused combinations replaced by the
// rules' modifiers; Backspace clears; a set key is taken as given.
TEST_F(Dialogs, HotKeyFieldTakesKeysByItsRules) {
    const YxDialogItem items[] = {
        {WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 4, 4, 80, 12, kEdit, HOTKEY_CLASSA, nullptr, nullptr},
    };
    const YxDialogTemplate t = {WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 30, "keys", 0, 0, nullptr, 1, items};
    g_hotKeyChanges = 0;
    HWND d = CreateDialogIndirectParamA(App(), &t, owner, HotKeyProc, 0);
    ASSERT_NE(d, nullptr);
    HWND hk = GetDlgItem(d, kEdit);
    // The key is in the low byte and the modifiers are in the byte above it. The shift binds
    // tighter than the bar, so no parentheses are needed here.
    SendMessageA(hk, HKM_SETHOTKEY, 0x7A | HOTKEYF_ALT << 8, 0);
    EXPECT_EQ(SendMessageA(hk, HKM_GETHOTKEY, 0, 0), 0x7A | HOTKEYF_ALT << 8);
    EXPECT_EQ(g_hotKeyChanges, 0) << "a set key is no edit";
    char text[32] = {};
    GetWindowTextA(hk, text, sizeof text);
    EXPECT_STREQ(text, "Alt + F11");
    YxTestSetFocus(hk);
    // Each row gives the refused combinations and their replacement, the modifiers held, the key
    // and the value wanted. HKCOMB_S refuses Shift alone: with it, Shift and K become a bare K,
    // while Control and K pass unchanged.
    const struct {
        UINT refused, replacement;
        bool shift, control;
        UINT vk;
        LRESULT want;
    } cases[] = {
        {0, 0, false, true, 'K', 'K' | HOTKEYF_CONTROL << 8},
        {0, 0, true, true, 'K', 'K' | (HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8},
        // Shift alone refused: no modifier instead
        {HKCOMB_S, 0, true, false, 'K', 'K'},
        {HKCOMB_S, 0, false, true, 'K', 'K' | HOTKEYF_CONTROL << 8},
        // a refused plain key takes the rules' modifiers
        {HKCOMB_NONE, HOTKEYF_CONTROL | HOTKEYF_ALT, false, false, 'Q', 'Q' | (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8},
        // a modifier key alone shows only the modifier
        {0, 0, false, true, VK_CONTROL, HOTKEYF_CONTROL << 8},
        {0, 0, false, false, VK_BACK, 0},
    };
    for (const auto &c : cases) {
        // The rules are set anew for each row and replace those of the row before.
        SendMessageA(hk, HKM_SETRULES, c.refused, MAKELPARAM(c.replacement, 0));
        YxTestSetKeyState(VK_SHIFT, c.shift);
        YxTestSetKeyState(VK_CONTROL, c.control);
        YxTestKey(c.vk, 0);
        // Both modifiers are let go before the result is read, so the value has to be the one
        // stored when the key came, and the next row starts without them.
        YxTestSetKeyState(VK_SHIFT, FALSE);
        YxTestSetKeyState(VK_CONTROL, FALSE);
        EXPECT_EQ(SendMessageA(hk, HKM_GETHOTKEY, 0, 0), c.want) << c.vk << " " << c.refused;
    }
    // One change for each row, including the modifier pressed alone and the Backspace that clears
    // the field.
    EXPECT_EQ(g_hotKeyChanges, int(sizeof cases / sizeof cases[0]));
    DestroyWindow(d);
}

} // namespace
