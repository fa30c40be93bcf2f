// Automation texts and menu item states.
#include "ann_testkit.h"
#include "ann_autokit.h"

#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace autotexts_test {

using namespace anntest;

namespace {

std::string TextOf(ANNHANDLE a, int i) {
    uint32_t n = 0;
    if (a) EXPECT_EQ(Y_AnnGetAutoTextLen(a, i, &n), 1);
    std::string s(a ? n + 1 : 256, '\0');
    EXPECT_EQ(Y_AnnGetAutoText(a, i, s.data()), 1);
    s.resize(std::strlen(s.c_str()));
    return s;
}

} // namespace

TEST(AnnAutoText, BuiltInTexts) {
    const struct {
        int index;
        const char *text;
    } cases[] = {
        {0, "&Undo"}, {4, "&Delete"}, {5, "Select &All"}, {8, "Default Pr&operties"}, {13, "Button Pr&operties"},
        {28, "Cross-Product Pr&operties"}, {33, "Freehand Hotspot Pr&operties"}, {34, "&Line..."},
        {45, "&Unlock..."}, {64, "Capture..."}, {65, "Approved"}, {68, "Client Attorney Privilege"}, {90, "Void"},
        {91, "Line"}, {97, "Solid"}, {102, "Null"}, {109, "Apply"}, {113, "Solid"}, {119, "Vertical"},
        {127, "Wave Files (*.wav)|*.wav|All Files (*.*)|*.*|"}, {138, "AaBbYyZz"}, {146, "XOR (invert)"},
        {151, "Password"}, {163, "inches"}, {167, "milimeters"}, {172, "pixels"}, {176, "&Display Nodes"},
        {191, "Radians"}, {193, "&Show Name"}, {197, ""}, {212, "Set end of selection"}, {228, "Rubber Stamp"},
        {234, "Crossproduct"}, {238, "Pushpin"}, {247, "Cancel"}, {249, "AVI Files (*.AVI)"},
        {277, "11.025 kHz, Mono,    8-bit"}, {288, "44.100 kHz, Stereo, 16-bit"}, {289, "c:\\capture.avi"},
        {290, "No Capture Drivers Available"}, {291, "MS Sans Serif"},
    };
    ANNHANDLE a = Make(ANN_OBJECT_AUTOMATION);
    for (const auto &c : cases) {
        EXPECT_EQ(TextOf(a, c.index), c.text) << c.index;
        EXPECT_EQ(TextOf(nullptr, c.index), c.text) << c.index;
    }
    uint32_t n = 0;
    ASSERT_EQ(Y_AnnGetAutoTextLen(a, 5, &n), 1);
    EXPECT_EQ(n, 11u);
    ASSERT_EQ(Y_AnnGetAutoTextLen(a, 4, &n), 1);
    EXPECT_EQ(n, 7u);
    // every menu text but the default name is there
    for (int i = 0; i < ANN_AUTOTEXT_MAX; ++i)
        if (i != ANN_AUTOTEXT_ITEM_DEFAULTNAME) EXPECT_FALSE(TextOf(a, i).empty()) << i;

    char buf[8];
    ANNHANDLE rect = Make(ANN_OBJECT_RECT);
    EXPECT_EQ(Y_AnnGetAutoText(a, 292, buf), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetAutoText(a, -1, buf), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetAutoText(a, 0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetAutoText(rect, 0, buf), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetAutoTextLen(nullptr, 0, &n), YX_ERR_PARAMETER); // needs an automation object
    EXPECT_EQ(Y_AnnGetAutoTextLen(a, 0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetAutoText(rect, 0, "x"), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetAutoText(a, 292, "x"), YX_ERR_PARAMETER);
    Y_AnnDestroy(rect, 0);
    Y_AnnDestroy(a, 0);
}

TEST(AnnAutoText, OwnTextsAndTheSharedTable) {
    ANNHANDLE a = Make(ANN_OBJECT_AUTOMATION), b = Make(ANN_OBJECT_AUTOMATION);
    // own texts: empty hides, null goes back to the built-in one
    ASSERT_EQ(Y_AnnSetAutoText(a, ANN_AUTOTEXT_MENU_UNDO, ""), 1);
    EXPECT_EQ(TextOf(a, 0), "");
    EXPECT_EQ(TextOf(b, 0), "&Undo");
    ASSERT_EQ(Y_AnnSetAutoText(a, ANN_AUTOTEXT_MENU_UNDO, nullptr), 1);
    EXPECT_EQ(TextOf(a, 0), "&Undo");

    // the shared table reaches every object without a text of its own
    ASSERT_EQ(Y_AnnSetAutoText(a, ANN_AUTOTEXT_MENU_PASTE, "Own paste"), 1);
    ASSERT_EQ(Y_AnnSetAutoText(nullptr, ANN_AUTOTEXT_MENU_PASTE, "Insert"), 1);
    EXPECT_EQ(TextOf(a, 3), "Own paste");
    EXPECT_EQ(TextOf(b, 3), "Insert");
    EXPECT_EQ(TextOf(nullptr, 3), "Insert");
    ASSERT_EQ(Y_AnnSetAutoText(nullptr, ANN_AUTOTEXT_MENU_PASTE, nullptr), 1);
    EXPECT_EQ(TextOf(b, 3), ""); // a null text leaves the entry empty
    ASSERT_EQ(Y_AnnSetAutoText(nullptr, ANN_AUTOTEXT_MENU_PASTE, "&Paste"), 1);
    EXPECT_EQ(TextOf(b, 3), "&Paste");

    // the dialog font's face also names the button font
    ASSERT_EQ(Y_AnnSetAutoText(a, ANN_AUTOTEXT_DIALOG_FONT, "Liberation Sans"), 1);
    EXPECT_EQ(TextOf(a, 291), "Liberation Sans");
    EXPECT_STREQ(Record(a)->kindData.automation->buttonFontName, "Liberation Sans");
    HFONT f = Record(a)->kindData.automation->dialogFont;
    ASSERT_NE(f, nullptr);
    LOGFONTA lf{};
    ASSERT_GT(GetObjectA(reinterpret_cast<HGDIOBJ>(f), sizeof lf, &lf), 0);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Sans");
    ASSERT_EQ(Y_AnnSetAutoText(a, ANN_AUTOTEXT_DIALOG_FONT, nullptr), 1);
    EXPECT_EQ(Record(a)->kindData.automation->buttonFontName, nullptr);
    Y_AnnDestroy(a, 0);
    Y_AnnDestroy(b, 0);
}

TEST(AnnMenuState, ItemStatesByObjectAndByKind) {
    EventWindow win;
    ANNHANDLE root = nullptr;
    const ANNRECT area{0, 0, 100, 100};
    ASSERT_EQ(Y_AnnCreateContainer(win.hwnd, &area, 1, &root), 1);
    ANNHANDLE a = Make(ANN_OBJECT_AUTOMATION);
    AttachAutomation(a, root, win.hwnd);
    ANNHANDLE rect = Item(root, ANN_OBJECT_RECT), ell = Item(root, ANN_OBJECT_ELLIPSE);
    const uint32_t kids = ANN_FLAG_NOTTHIS | ANN_FLAG_RECURSE;
    auto state = [](ANNHANDLE h, int kind, int item) {
        int s = -1;
        EXPECT_EQ(Y_AnnGetAutoMenuItemEnable(h, kind, item, &s), 1);
        return s;
    };
    auto bold = [](ANNHANDLE h) {
        int b = -1;
        Y_AnnGetFontBold(h, &b);
        return b;
    };
    // the row of rectangles disables the font item: a checked walk passes them over
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(a, ANN_OBJECT_RECT, ANN_AUTOTEXT_MENU_FONT, ANN_MENU_DISABLED, 0, nullptr), 1);
    EXPECT_EQ(state(a, ANN_OBJECT_RECT, ANN_AUTOTEXT_MENU_FONT), ANN_MENU_DISABLED);
    EXPECT_EQ(state(a, ANN_OBJECT_ELLIPSE, ANN_AUTOTEXT_MENU_FONT), ANN_MENU_DEFAULT);
    ASSERT_EQ(Y_AnnSetFontBold(root, 1, kids | ANN_FLAG_CHECKMENU), 1);
    EXPECT_EQ(bold(rect), 0);
    EXPECT_EQ(bold(ell), 1);
    // the object's own bit decides before the row; state 2 hands back to the row
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(rect, ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_FONT, ANN_MENU_ENABLED, 0, nullptr), 1);
    EXPECT_EQ(state(rect, ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_FONT), ANN_MENU_ENABLED);
    ASSERT_EQ(Y_AnnSetFontBold(root, 1, kids | ANN_FLAG_CHECKMENU), 1);
    EXPECT_EQ(bold(rect), 1);
    ASSERT_EQ(Y_AnnSetFontBold(rect, 0, 0), 1);
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(rect, ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_FONT, ANN_MENU_DEFAULT, 0, nullptr), 1);
    EXPECT_EQ(state(rect, ANN_OBJECT_ALL, ANN_AUTOTEXT_MENU_FONT), ANN_MENU_DEFAULT);
    ASSERT_EQ(Y_AnnSetFontBold(root, 1, kids | ANN_FLAG_CHECKMENU), 1);
    EXPECT_EQ(bold(rect), 0);
    // an empty automation text turns the item off for every object
    ASSERT_EQ(Y_AnnSetAutoText(a, ANN_AUTOTEXT_MENU_LINE, ""), 1);
    ASSERT_EQ(Y_AnnSetLineWidth(root, 5, kids | ANN_FLAG_CHECKMENU), 1);
    double w = 0;
    Y_AnnGetLineWidth(ell, &w);
    EXPECT_EQ(w, 1.0);

    // a walk over the objects' own bits, any other state value disables
    ASSERT_EQ(Y_AnnSetAutoMenuItemEnable(root, ANN_OBJECT_ALL, 7, 17, kids, nullptr), 1);
    EXPECT_EQ(state(rect, ANN_OBJECT_ALL, 7), ANN_MENU_DISABLED);
    EXPECT_EQ(state(ell, ANN_OBJECT_ALL, 7), ANN_MENU_DISABLED);
    EXPECT_EQ(state(root, ANN_OBJECT_ALL, 7), ANN_MENU_DEFAULT);

    // errors
    int s = 0;
    EXPECT_EQ(Y_AnnSetAutoMenuItemEnable(a, 24, 1, 1, 0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetAutoMenuItemEnable(a, 1, 292, 1, 0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetAutoMenuItemEnable(a, 24, 1, &s), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetAutoMenuItemEnable(a, 1, 1, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetAutoMenuItemEnable(nullptr, 1, 1, &s), YX_ERR_PARAMETER);
    Y_AnnDestroy(a, 0);
    Y_AnnDestroy(root, 0);
}

// Bit strings: whole bytes, then the high bits of the last partial byte.
TEST(AnnMenuState, BitStringsCopyWholeBytesThenHighBits) {
    ANNHANDLE a = Make(ANN_OBJECT_AUTOMATION);
    const uint8_t values[37] = {0xA5, 0xFF, 0x0F}, mask[37] = {0xFF, 0xFF, 0xFF};
    ASSERT_EQ(Y_AnnSetAutoMenuState(a, ANN_OBJECT_NOTE, values, mask, 20, 0), 1);
    uint8_t v[37], m[37];
    std::memset(v, 0x5A, sizeof v);
    std::memset(m, 0x5A, sizeof m);
    ASSERT_EQ(Y_AnnGetAutoMenuState(a, ANN_OBJECT_NOTE, v, m, 13), 1);
    EXPECT_EQ(v[0], 0xA5);
    EXPECT_EQ(m[0], 0xFF);
    EXPECT_EQ(v[1], 0xFA); // top five bits copied, low three kept
    EXPECT_EQ(m[1], 0xFA);
    EXPECT_EQ(v[2], 0x5A);
    // item 16-19 came from the third byte's high nibble (0x0F: off), 20+ untouched
    int st = -1;
    ASSERT_EQ(Y_AnnGetAutoMenuItemEnable(a, ANN_OBJECT_NOTE, 19, &st), 1);
    EXPECT_EQ(st, ANN_MENU_DISABLED);
    ASSERT_EQ(Y_AnnGetAutoMenuItemEnable(a, ANN_OBJECT_NOTE, 20, &st), 1);
    EXPECT_EQ(st, ANN_MENU_DEFAULT);
    ASSERT_EQ(Y_AnnGetAutoMenuItemEnable(a, ANN_OBJECT_NOTE, 0, &st), 1);
    EXPECT_EQ(st, ANN_MENU_ENABLED);
    ASSERT_EQ(Y_AnnGetAutoMenuItemEnable(a, ANN_OBJECT_NOTE, 1, &st), 1);
    EXPECT_EQ(st, ANN_MENU_DISABLED);
    // on a plain object the bits are its own; nothing set reads as all default
    ANNHANDLE r = Make(ANN_OBJECT_RECT);
    ASSERT_EQ(Y_AnnGetAutoMenuState(r, ANN_OBJECT_ALL, v, m, 16), 1);
    EXPECT_EQ(v[0] | v[1] | m[0] | m[1], 0);
    ASSERT_EQ(Y_AnnSetAutoMenuState(r, 5, values, mask, 292, 0), 1);
    ASSERT_EQ(Y_AnnGetAutoMenuItemEnable(r, 5, 0, &st), 1);
    EXPECT_EQ(st, ANN_MENU_ENABLED);
    EXPECT_EQ(Y_AnnSetAutoMenuState(a, 24, values, mask, 8, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetAutoMenuState(a, 24, v, m, 8), YX_ERR_PARAMETER);
    Y_AnnDestroy(r, 0);
    Y_AnnDestroy(a, 0);
}

} // namespace autotexts_test
