// The dialog templates the engine registers at start-up, made as dialogs
// with a procedure that does nothing: client sizes in dialog units, frame
// styles, captions, the controls by number with their classes and kinds,
// the Apply button's state, the font, and a layout that keeps every visible
// numbered control inside the dialog without two of them overlapping.
#include "ann_testkit.h"

#include <yx/yxcommctl.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace templates_test {

using namespace anntest;

namespace {

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the default focus. The zero for
// every other message leaves it to the default dialog handling, so the controls stay as the
// template made them.
INT_PTR CALLBACK Idle(HWND, UINT m, WPARAM, LPARAM) { return m == WM_INITDIALOG; }

// The form decides which frame styles the test demands: a page must be a hidden child without a
// caption, the other two must be captioned popups that differ only in WS_VISIBLE.
enum Form { kModal, kPage, kShown }; // shown: a popup visible from the start

enum Kind { kStatic, kEdit, kMultiEdit, kList, kCheck, kRadio, kPush, kGroup, kTab, kTrack };

struct Control {
    int id;
    Kind kind;
};

// One row of expectations. cx and cy are the client size in dialog units, not pixels. An empty
// caption is still compared, unlike nullptr. With apply 2 the button must exist, be disabled and
// be hidden, and OK and Cancel must be hidden with it.
struct Case {
    int id;
    Form form;
    int cx, cy;
    const char *caption; // nullptr: not checked
    int apply;           // Apply 26100: 0 disabled, 1 enabled, -1 absent, 2 hidden
    std::vector<Control> controls;
};

// Upper-cases the name so that the comparisons don't depend on how the class was spelt at
// registration. The cast to unsigned char is needed because toupper is undefined for negative char
// values. If the call fails, the zeroed buffer gives an empty name, which matches no kind.
std::string ClassOf(HWND h) {
    char buf[64] = {};
    GetClassNameA(h, buf, sizeof buf);
    std::string s = buf;
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Whether a control window is of the kind the template must hold.
std::string KindProblem(HWND h, Kind k) {
    const std::string cls = ClassOf(h);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(h, GWL_STYLE));
    auto want = [&](bool ok, const char *what) { return ok ? std::string() : std::string("not ") + what + " (" + cls + ")"; };
    switch (k) {
    case kStatic: return want(cls == "STATIC", "a label");
    case kEdit: return want(cls == "EDIT" && !(style & ES_MULTILINE), "a one-line edit");
    case kMultiEdit: return want(cls == "EDIT" && (style & ES_MULTILINE), "a multi-line edit");
    // The low two bits of a combo box style are a number from 1 to 3, not separate flags.
    // CBS_DROPDOWNLIST is 3, so the masked value must be compared for equality: a test for any set
    // bit would also accept CBS_SIMPLE (1) and CBS_DROPDOWN (2).
    case kList: return want(cls == "COMBOBOX" && (style & 3) == CBS_DROPDOWNLIST, "a drop-down list");
    // The button type is likewise a number, held in the low four bits, so it is masked out before
    // comparing. The plain and the automatic variant both count.
    case kCheck: return want(cls == "BUTTON" && ((style & 0xF) == BS_CHECKBOX || (style & 0xF) == BS_AUTOCHECKBOX), "a check box");
    case kRadio:
        return want(cls == "BUTTON" && ((style & 0xF) == BS_RADIOBUTTON || (style & 0xF) == BS_AUTORADIOBUTTON),
                    "a radio button");
    // BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON is 1, so this accepts an ordinary and a default push
    // button and no other type.
    case kPush: return want(cls == "BUTTON" && (style & 0xF) <= BS_DEFPUSHBUTTON, "a push button");
    case kGroup: return want(cls == "BUTTON" && (style & 0xF) == BS_GROUPBOX, "a group box");
    case kTab: return want(cls == "SYSTABCONTROL32", "a tab control");
    case kTrack: return want(cls == "MSCTLS_TRACKBAR32", "a trackbar");
    }
    // Reached only for a value outside the enumeration; being non-empty, it counts as a mismatch.
    return "?";
}

std::vector<Control> Ids(Kind k, std::initializer_list<int> ids) {
    std::vector<Control> v;
    for (int id : ids) v.push_back({id, k});
    return v;
}
// Concatenates in the given order and drops no duplicates, so a number listed twice would be
// placed twice and reported as overlapping itself.
std::vector<Control> Join(std::initializer_list<std::vector<Control>> parts) {
    std::vector<Control> v;
    for (const auto &p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. A modal dialog and its page share one control list, so a control added to a list is
// demanded of both templates.
const std::vector<Case> &Cases() {
    static const std::vector<Control> line = {{26258, kStatic}, {26250, kEdit}, {26259, kStatic}, {26255, kList}};
    static const std::vector<Control> fill = {{26258, kStatic}, {26255, kList}, {26259, kStatic},
                                              {26256, kList},   {26260, kStatic}, {26257, kList}};
    // Control numbers are unique only within one dialog: 26250 is a multi-line edit here but a
    // one-line edit in the line, nodes and name lists.
    static const std::vector<Control> text = {{26250, kMultiEdit}};
    static const std::vector<Control> rop2 = {{26258, kStatic}, {26255, kList}};
    static const std::vector<Control> ruler = {{26269, kCheck}, {26258, kStatic}, {26255, kList},   {26259, kStatic},
                                               {26252, kEdit},  {26260, kStatic}, {26253, kEdit},   {26270, kCheck},
                                               {26261, kStatic}, {26254, kEdit}};
    static const std::vector<Control> nodes = {{26269, kCheck}, {26258, kStatic}, {26250, kEdit}};
    // The same numbers and kinds as the ruler list, without check box 26270.
    static const std::vector<Control> prot = {{26269, kCheck}, {26258, kStatic}, {26255, kList},  {26259, kStatic},
                                              {26252, kEdit},  {26260, kStatic}, {26253, kEdit},  {26261, kStatic},
                                              {26254, kEdit}};
    static const std::vector<Control> name = {{26269, kCheck}, {26250, kEdit}};
    static const std::vector<Control> buttons = {{IDOK, kPush}, {IDCANCEL, kPush}};
    static const std::vector<Case> cases = {
        {26130, kModal, 174, 71, "Line", 0, Join({line, buttons})},
        {26144, kPage, 97, 70, nullptr, 2, Join({line, buttons})},
        {26131, kModal, 171, 122, "Fill", 0, Join({fill, buttons})},
        {26148, kPage, 101, 100, nullptr, 2, Join({fill, buttons})},
        {26132, kModal, 187, 97, "Text", 0, Join({text, buttons})},
        {26149, kPage, 132, 97, nullptr, 2, Join({text, buttons})},
        {26133, kModal, 174, 60, "ROP2", 0, Join({rop2, buttons})},
        {26145, kPage, 95, 60, nullptr, 2, Join({rop2, buttons})},
        {26134, kShown, 203, 44, "Password", -1, Join({{{26258, kStatic}, {26250, kEdit}}, buttons})},
        {26135, kModal, 319, 90, "Ruler", 0, Join({ruler, buttons})},
        {26147, kPage, 265, 90, nullptr, 2, Join({ruler, buttons})},
        {26136, kModal, 186, 58, "Nodes", 0, Join({nodes, buttons})},
        {26146, kPage, 117, 58, nullptr, 2, Join({nodes, buttons})},
        {26137, kModal, 249, 87, "Protractor", 0, Join({prot, buttons})},
        {26500, kPage, 187, 86, nullptr, 2, Join({prot, buttons})},
        {26138, kModal, 186, 61, "", 1, Join({name, buttons})},
        {26143, kPage, 121, 62, nullptr, 2, Join({name, buttons})},
        {26141, kShown, 164, 82, "Annotation Tab Dialog", 0, Join({{{26271, kTab}}, buttons})},
        {26139, kShown, 305, 167, "", -1,
         Join({{{26320, kGroup}, {26324, kStatic}, {26321, kTrack}, {26325, kStatic}, {26322, kTrack},
                {26326, kStatic}, {26323, kTrack}, {26336, kStatic}, {26340, kGroup}, {26360, kTrack},
                {26361, kEdit}, {26362, kEdit}, {26365, kEdit}, {26366, kEdit}, {26363, kEdit}, {26364, kEdit},
                {26367, kStatic}},
               Ids(kPush, {26341, 26342, 26343, 26344, 26345, 26346, 26347, 26348, 26349, 26350})})},
        {26142, kShown, 326, 242, nullptr, -1,
         Join({{{26400, kStatic}, {26401, kList}, {26434, kGroup}, {26410, kGroup}, {26411, kRadio}, {26412, kRadio},
                {26413, kRadio}, {26414, kStatic}, {26415, kEdit}, {26430, kGroup}, {26424, kStatic},
                {26425, kEdit}, {26422, kCheck}, {26423, kEdit}, {26443, kStatic}, {26432, kStatic},
                {26444, kStatic}, {26440, kGroup}, {26435, kCheck}, {26436, kCheck}, {26441, kList},
                {26431, kGroup}, {26442, kEdit}, {26426, kStatic}, {26427, kEdit}},
               Ids(kPush, {26402, 26403, 26404, 26405, 26420, 26421, 26433, IDOK, IDCANCEL})})},
    };
    return cases;
}

// Moves a child's screen rectangle into the dialog's client coordinates, whose origin is 0,0, so
// that it can be compared with GetClientRect. Right and bottom stay exclusive.
RECT Client(HWND dlg, HWND child) {
    RECT r;
    GetWindowRect(child, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(dlg, &a);
    ScreenToClient(dlg, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// Parent for the dialogs; the page templates are child windows and cannot be created without one.
// Destroying it also destroys a dialog that a failed ASSERT left behind, since the destructor
// still runs on that early return.
struct Owner {
    HWND h;
    Owner() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "YxTemplateOwner";
        RegisterClassA(&wc);
        h = CreateWindowExA(0, "YxTemplateOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr, nullptr, nullptr,
                            nullptr);
    }
    ~Owner() {
        // The window must go first: a class cannot be unregistered while a window of it exists.
        DestroyWindow(h);
        UnregisterClassA("YxTemplateOwner", nullptr);
    }
};

TEST(AnnTemplates, SizesStylesControlsAndLayout) {
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
    Owner owner;
    ASSERT_NE(owner.h, nullptr);
    // The handle is found from the address of a library function, so the templates are looked up
    // in the module that holds that function.
    HINSTANCE engine = YxModuleFromAddress(reinterpret_cast<const void *>(&Y_AnnInitLibrary));
    for (const Case &c : Cases()) {
        SCOPED_TRACE("template " + std::to_string(c.id));
        HWND dlg = CreateDialogParamA(engine, MAKEINTRESOURCEA(c.id), owner.h, Idle, 0);
        // An ASSERT ends the whole test, leaving the remaining templates unchecked; the EXPECTs
        // below record a failure and go on.
        ASSERT_NE(dlg, nullptr);
        RECT want{0, 0, c.cx, c.cy};
        // Converts dialog units to pixels with this dialog's own font, a quarter of the base width
        // across and an eighth of the base height down. With base units of 6 by 13, the 174 x 71
        // of template 26130 become 261 x 115.
        MapDialogRect(dlg, &want);
        RECT client;
        GetClientRect(dlg, &client);
        EXPECT_EQ(client.right, want.right);
        EXPECT_EQ(client.bottom, want.bottom);
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(dlg, GWL_STYLE));
        if (c.form == kPage) {
            EXPECT_NE(style & WS_CHILD, 0u);
            EXPECT_EQ(style & WS_CAPTION, 0u);
            EXPECT_EQ(style & WS_VISIBLE, 0u) << "a page stays hidden until its tab is chosen";
        } else {
            // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the full
            // mask demands both, where a non-zero test would be content with a border alone.
            EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
            EXPECT_NE(style & DS_MODALFRAME, 0u);
            EXPECT_EQ((style & WS_VISIBLE) != 0, c.form == kShown);
        }
        if (c.caption) {
            // Starts as a non-empty text so that a call that wrote nothing cannot pass for the
            // empty caption some rows expect.
            char cap[64] = "?";
            GetWindowTextA(dlg, cap, sizeof cap);
            EXPECT_STREQ(cap, c.caption);
        }
        LOGFONTA lf{};
        // The answer is null when a dialog uses the system font, hence the check before
        // GetObjectA. The font belongs to the dialog and is not deleted here. The face name read
        // is the one requested, not the one a font mapper may have substituted.
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        ASSERT_NE(GetObjectA(reinterpret_cast<HGDIOBJ>(font), sizeof lf, &lf), 0);
        EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
        for (const Control &k : c.controls) {
            HWND h = GetDlgItem(dlg, k.id);
            EXPECT_NE(h, nullptr) << "control " << k.id;
            // The guard keeps a missing control to the one failure above instead of adding a
            // misleading one about its kind.
            if (h) EXPECT_EQ(KindProblem(h, k.kind), "") << "control " << k.id;
        }
        HWND apply = GetDlgItem(dlg, 26100);
        if (c.apply < 0) {
            EXPECT_EQ(apply, nullptr) << "no Apply";
        } else if (apply) {
            // Enabled is expected for 1 only, so a hidden Apply button must be disabled too.
            EXPECT_EQ(IsWindowEnabled(apply) != 0, c.apply == 1) << "Apply's state in the template";
            // Reads the style bit rather than calling IsWindowVisible, which would answer false
            // for every control of a page because the page itself is hidden.
            EXPECT_EQ((GetWindowLongPtrA(apply, GWL_STYLE) & WS_VISIBLE) != 0, c.apply != 2);
            for (int id : {IDOK, IDCANCEL})
                EXPECT_EQ((GetWindowLongPtrA(GetDlgItem(dlg, id), GWL_STYLE) & WS_VISIBLE) != 0, c.apply != 2);
        } else {
            ADD_FAILURE() << "no Apply button";
        }
        // every visible control inside, none over another (group boxes and
        // the video frame hold others; a closed drop-down list is one line)
        struct Placed {
            int id;
            RECT r;
        };
        std::vector<Placed> placed;
        // A line is taken as 14 dialog units high, about 23 pixels at a base height of 13.
        RECT line{0, 0, 0, 14};
        MapDialogRect(dlg, &line);
        // Apply is not in the control lists, so it is added here; where a template has none, the
        // loop skips it.
        std::vector<int> ids{26100};
        for (const Control &k : c.controls) ids.push_back(k.id);
        for (int id : ids) {
            HWND h = GetDlgItem(dlg, id);
            // Missing controls were reported above. The hidden buttons of a page take no part, so
            // their positions are not checked.
            if (!h || !(GetWindowLongPtrA(h, GWL_STYLE) & WS_VISIBLE)) continue;
            RECT r = Client(dlg, h);
            // Uses the uncut rectangle, so a drop-down list must fit inside at its full window
            // height; it is shortened only afterwards, for the overlap check.
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << "control " << id << " outside: " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
            // An empty answer means that this is a group box. 26336 is listed as a label, so it
            // has to be excluded by number.
            if (KindProblem(h, kGroup).empty() || id == 26336) continue;
            if (ClassOf(h) == "COMBOBOX") r.bottom = std::min<LONG>(r.bottom, r.top + line.bottom);
            placed.push_back({id, r});
        }
        // Keeps the overlap check from passing with nothing to compare. One is the limit for pages
        // because text page 26149 has only edit 26250 left once its buttons are hidden.
        EXPECT_GE(placed.size(), c.form == kPage ? 1u : 3u);
        for (size_t i = 0; i < placed.size(); ++i)
            for (size_t j = i + 1; j < placed.size(); ++j) {
                RECT o;
                // Rectangles that only share an edge do not intersect: one ending at 50 and the
                // next starting at 50 pass.
                EXPECT_FALSE(IntersectRect(&o, &placed[i].r, &placed[j].r))
                    << "controls " << placed[i].id << " and " << placed[j].id << " overlap";
            }
        DestroyWindow(dlg);
    }
}

} // namespace

} // namespace templates_test
