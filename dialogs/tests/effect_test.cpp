// The paint-effect dialog driven by a script: entry errors and clamps, the
// class and effect lists, the parameter rows, and the played preview against
// the same effect calls made directly.
#include "dlgkit.h"
#include "effect.h"
#include "memdc.h"

#include <yx/yxdisplay.h>
#include <yx/yxeffects.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

// own namespace: the tests of a program are compiled as one unit
namespace effect_test {

namespace {

using dlgtest::Steps;
// These are control identifiers. kList is a list box when the class combo is present and a tree
// view otherwise, so a step has to know which form it opened before it sends LB_ or TVM_ messages
// to it.
constexpr int kPreview = 22503, kPreviewButton = 22504, kClasses = 22505, kList = 22506, kDelay = 22508,
              kGrain = 22511, kGrainBar = 22512, kPasses = 22514, kWand = 22518, kWandBar = 22519;

// Bits 8 to 23, sixteen in a row, matching the sixteen classes the combo and the tree are checked
// to hold.
constexpr uint32_t kAllClasses = 0x00FFFF00u; // every DLG_EFX_CLASS_ bit

// Builds a record in field order: size, effect, grain 4, delay 0, two passes, no transparent
// colour, no wand. The values after the effect code lie within the accepted ranges, so a later
// difference in them comes from the test's own edits.
EFXDLGPARM Param(uint32_t effect = 2000) { return EFXDLGPARM{36, effect, 4, 0, 2, FALSE, 0, 0, 0}; }

// Reads the list box through messages, so the result is what the dialog holds at that moment and
// must be taken again after a class change. An empty list gives an empty vector.
std::vector<std::string> ListItems(HWND d) {
    std::vector<std::string> v;
    const int n = static_cast<int>(SendDlgItemMessageA(d, kList, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT takes no buffer size, so an entry has to be shorter than 128 characters.
        char buf[128] = "";
        SendDlgItemMessageA(d, kList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        v.push_back(buf);
    }
    return v;
}
// The dialog keeps the effect code as the item data of each entry, which ties a displayed name to
// the number stored in the record.
uint32_t ListCode(HWND d, int i) {
    return static_cast<uint32_t>(SendDlgItemMessageA(d, kList, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
}

// A 40 x 30 picture of two ramps with a green band (the transparent colour
// of the played previews, so a finished play differs from the plain picture).
struct Picture : dlgtest::Bitmap {
    // The ten left columns are pure green (0, 255, 0). From column 10 on red is x * 6, green y * 8
    // and blue 200, so no ramp pixel can equal the transparent colour. The largest values are 39 *
    // 6 = 234 and 29 * 8 = 232, both below maxval 255.
    static pnm_oracle::Image Make() {
        pnm_oracle::Image im;
        im.width = 40, im.height = 30, im.channels = 3, im.maxval = 255;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) im.samples.insert(im.samples.end(), {x < 10 ? 0u : uint32_t(x * 6), x < 10 ? 255u : uint32_t(y * 8), x < 10 ? 0u : 200u});
        return im;
    }
    Picture() : dlgtest::Bitmap(Make()) {}
};

// The checks run in the order the dialog makes them: a missing record, then a missing or empty
// bitmap when a preview is asked for, then the ranges, and last the offered classes. No dialog
// opens here, so no script is needed.
TEST(EffectDialog, EntryErrorsAndClamps) {
    EXPECT_EQ(Y_DlgGetEffect(nullptr, nullptr, nullptr, kAllClasses, nullptr, nullptr), YX_ERR_PARAMETER);
    {   // the preview needs an allocated bitmap; nothing is clamped before that check
        EFXDLGPARM p{36, 2000, 0, 1000, 65, FALSE, 0, 257, 0};
        struct_YORL_Bitmap empty;
        Y_InitBitmap(&empty, 0, 0, 0);
        EXPECT_EQ(Y_DlgGetEffect(nullptr, &empty, &p, kAllClasses | DLG_EFX_SHOWPREVIEW, nullptr, nullptr),
                  YX_ERR_BITMAP);
        EXPECT_EQ(Y_DlgGetEffect(nullptr, nullptr, &p, kAllClasses | DLG_EFX_SHOWPREVIEW, nullptr, nullptr),
                  YX_ERR_BITMAP);
    }
    struct Case {
        uint32_t grain, delay, passes, wand;
        uint32_t eGrain, eDelay, ePasses, eWand;
    };
    // A value out of range is replaced by a default, not by the nearest bound: grain 257 becomes
    // 1, delay 1000 becomes 20, 65 passes become 1 and wand width 257 becomes 0. The third row
    // holds values on the edge of the range that must pass unchanged, such as grain 256 and 64
    // passes.
    const Case cases[] = {{0, 1000, 65, 257, 1, 20, 1, 0}, {257, 999, 0, 256, 1, 999, 1, 256}, {256, 0, 64, 0, 256, 0, 64, 0}};
    for (const Case &c : cases) {
        // no class offered: -13, but the clamps stay in the record
        EFXDLGPARM p{36, 2000, c.grain, c.delay, c.passes, FALSE, 0, c.wand, 0};
        // Neither flag is a class bit, so the call fails after the clamping and the record can be
        // examined without opening a window.
        EXPECT_EQ(Y_DlgGetEffect(nullptr, nullptr, &p, DLG_EFX_DELAY | DLG_EFX_GRAIN, nullptr, nullptr), YX_ERR_PARAMETER);
        EXPECT_EQ(p.uGrain, c.eGrain);
        EXPECT_EQ(p.uDelay, c.eDelay);
        EXPECT_EQ(p.uMaxPass, c.ePasses);
        EXPECT_EQ(p.uWandWidth, c.eWand);
    }
}

// Each class's list: its length, first and last names.
struct Expect {
    size_t count;
    const char *first, *last;
};
// Row k describes the class whose codes start at (k + 1) * 1000, so row 1 covers 2000 to 2554 with
// its 555 entries. The list test and the tree test share this table, which holds both forms to the
// same names and order.
const Expect kExpect[16] = {{2, "No effect", "No picture (no background)"},
                      {555, "Left to Right", "4way R-Btm R-Btm R-Btm R-Btm"},
                      {6, "In", "Interlace Out then In"},
                      {30, "Center CW from Left", "4way Center CCW CW CW CCW"},
                      {264, "Right to Left", "4way Btm Btm Btm Btm"},
                      {526, "Right to Left", "4way R-Btm R-Btm R-Btm R-Btm"},
                      {264, "Left to Right", "4way Btm Btm Btm Btm"},
                      {260, "Left to Right", "4way Btm Btm Btm Btm"},
                      {2, "to Center", "from Center"},
                      {4, "Top to Btm", "Right to Left"},
                      {7, "Top to Btm", "2way Top to Btm & Left to Right"},
                      {10, "Bars Right to Left", "Blocks Top to Btm"},
                      {8, "Top to Btm then Top to Btm", "Right to Left then Left to Right"},
                      {8, "Top to Btm", "Swirl CCW from Center"},
                      {36, "Center In", "2way Top Btm In"},
                      {36, "Center In", "2way Top Btm In"}};

// Collects everything inside the single step and compares it after the dialog has closed. The step
// presses no button, so the call ends as cancelled.
TEST(EffectDialog, ClassesAndListsFollowTheTable) {
    struct Seen {
        std::vector<std::string> classes;
        std::vector<std::vector<std::string>> lists;
        std::vector<std::vector<uint32_t>> codes;
    } seen;
    EFXDLGPARM p = Param(2000);
    Steps s({[&](HWND d) {
        seen.classes = dlgtest::ComboItems(d, kClasses);
        for (int k = 0; k < 16; ++k) {
            // Choosing a class refills the list, so names and codes have to be read before the
            // next choice. The codes are taken with the same indexes as the names.
            YxTestDlgChoose(d, kClasses, k, FALSE);
            seen.lists.push_back(ListItems(d));
            std::vector<uint32_t> c;
            for (size_t i = 0; i < seen.lists.back().size(); ++i) c.push_back(ListCode(d, static_cast<int>(i)));
            seen.codes.push_back(c);
        }
    }});
    EXPECT_EQ(Y_DlgGetEffect(nullptr, nullptr, &p, kAllClasses | DLG_EFX_NO_TREEVIEW, nullptr, nullptr),
              YX_ERR_DLG_CANCELLED);
    ASSERT_EQ(seen.classes.size(), 16u);
    EXPECT_EQ(seen.classes.front(), "No Effect");
    EXPECT_EQ(seen.classes.back(), "Elliptical Effects");
    const auto &e = kExpect;
    size_t total = 0;
    ASSERT_EQ(seen.lists.size(), 16u);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        // The size is asserted first because front() and back() on an empty list would be
        // undefined. The trace adds the class index to a failure.
        ASSERT_EQ(seen.lists[k].size(), e[k].count);
        EXPECT_EQ(seen.lists[k].front(), e[k].first);
        EXPECT_EQ(seen.lists[k].back(), e[k].last);
        // Codes run without gaps inside a class: entry 43 of class index 1 is 2 * 1000 + 43 =
        // 2043.
        for (size_t i = 0; i < seen.codes[k].size(); ++i) EXPECT_EQ(seen.codes[k][i], (k + 1) * 1000u + i);
        total += e[k].count;
    }
    EXPECT_EQ(total, 2018u);

    // the seven "4way" blocks against the rule rendered by Python
    struct Block {
        int cls;
        uint32_t base;
        const char *dirs;
    };
    // Each block is a class index, the code of its first entry and S for side names or C for
    // corner names. In class 1 the blocks meet: 2043 to 2298 holds the sides and 2299 to 2554 the
    // corners, which is also where the list ends.
    const Block blocks[] = {{1, 2043, "S"}, {1, 2299, "C"}, {4, 5008, "S"}, {5, 6014, "S"},
                            {5, 6270, "C"}, {6, 7008, "S"}, {7, 8004, "S"}};
    dlgtest::Scratch scratch;
    for (const Block &b : blocks) {
        // itertools.product varies the last direction fastest, so the output starts with "4way
        // Left Left Left Left" and goes on with "4way Left Left Left Right". The order of the
        // names in D therefore matters as much as the names themselves. Python's strings use
        // single quotes because the program is wrapped in double quotes for the shell.
        const std::string cmd = scratch.Env() + std::string("/usr/bin/python3 -c \"import itertools;D=") +
                                (b.dirs[0] == 'S' ? "('Left','Right','Top','Btm')" : "('L-Top','L-Btm','R-Top','R-Btm')") +
                                ";[print('4way '+' '.join(t)) for t in itertools.product(D,repeat=4)]\"";
        // The deleter is pclose, so the pipe is closed and the child waited for even when an
        // assertion leaves the test early.
        std::unique_ptr<FILE, int (*)(FILE *)> f(popen(cmd.c_str(), "r"), pclose);
        ASSERT_TRUE(f);
        char line[128];
        uint32_t code = b.base;
        int n = 0;
        while (fgets(line, sizeof line, f.get())) {
            std::string want(line);
            // fgets keeps the newline, which the list entry does not have.
            want.pop_back();
            // Turns the code back into a list index: 2299 in class 1 gives 2299 - 2000 = 299. The
            // assertion below then guards the access.
            const size_t at = code - (b.cls + 1) * 1000u;
            ASSERT_LT(at, seen.lists[b.cls].size());
            EXPECT_EQ(seen.lists[b.cls][at], want) << code;
            ++code, ++n;
        }
        // Four directions in four places give 4 * 4 * 4 * 4 = 256 lines. The count also catches a
        // Python that printed nothing, since the loop body would then have compared nothing.
        EXPECT_EQ(n, 256);
    }
}

// Code 2000 belongs to the wipes, which are not offered here. The dialog opens on the first
// offered class instead, and OK stores that class's first code, 9000.
TEST(EffectDialog, OutsideCodeFallsToFirstOfferedClass) {
    EFXDLGPARM p = Param(2000);
    std::vector<std::string> classes;
    Steps s({[&](HWND d) { classes = dlgtest::ComboItems(d, kClasses); }, [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetEffect(nullptr, nullptr, &p, DLG_EFX_CLASS_ZOOM | DLG_EFX_CLASS_DRIP | DLG_EFX_NO_TREEVIEW,
                             nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(classes, (std::vector<std::string>{"Zooms", "Drips"}));
    EXPECT_EQ(p.uEffect, 9000u);
}

// Declared ahead because the tree test that plays an effect comes before the definitions.
std::vector<uint8_t> PlayedByHand(struct_YORL_Bitmap *b, const EFXDLGPARM &p, int w, int h);
std::vector<uint8_t> PlainByHand(struct_YORL_Bitmap *b, int w, int h);

// Opens the same classes without DLG_EFX_NO_TREEVIEW. Classes become roots and effects their
// children, and the record's effect decides which root starts out expanded.
TEST(EffectDialog, TreeFormHoldsEveryClass) {
    EFXDLGPARM p = Param(8004);
    std::vector<dlgtest::TreeNode> roots;
    std::vector<std::vector<dlgtest::TreeNode>> kids;
    std::string selected;
    bool comboThere = true, rotatesOpen = false;
    Steps s({[&](HWND d) {
        comboThere = GetDlgItem(d, kClasses) != nullptr;
        selected = dlgtest::TreeLevels(d, kList, &roots, &kids);
        TVITEMA it{};
        it.mask = TVIF_STATE;
        it.stateMask = TVIS_EXPANDED;
        // Code 8004 lies in the class with index 8004 / 1000 - 1 = 7. The size check keeps a tree
        // that is too short from being indexed here, before the root count is asserted below.
        it.hItem = roots.size() > 7 ? roots[7].item : nullptr;
        SendDlgItemMessageA(d, kList, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
        rotatesOpen = (it.state & TVIS_EXPANDED) != 0;
    }});
    EXPECT_EQ(Y_DlgGetEffect(nullptr, nullptr, &p, kAllClasses, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
    EXPECT_FALSE(comboThere) << "the tree form has no class list";
    ASSERT_EQ(roots.size(), 16u);
    EXPECT_EQ(roots.front().text, "No Effect");
    EXPECT_EQ(roots[7].text, "Rotates");
    EXPECT_EQ(roots.back().text, "Elliptical Effects");
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        // A root carries -1 in place of an effect code, which separates a class item from its
        // children.
        EXPECT_EQ(roots[k].data, -1);
        ASSERT_EQ(kids[k].size(), kExpect[k].count);
        EXPECT_EQ(kids[k].front().text, kExpect[k].first);
        EXPECT_EQ(kids[k].back().text, kExpect[k].last);
        for (size_t i = 0; i < kids[k].size(); ++i) EXPECT_EQ(kids[k][i].data, LPARAM((k + 1) * 1000 + i));
    }
    EXPECT_EQ(selected, "4way Left Left Left Left") << "the record's effect, its class opened";
    EXPECT_TRUE(rotatesOpen);
    EXPECT_EQ(p.uEffect, 8004u);

    // before version 4 the list form serves
    YxTestSetVersion(3);
    bool listForm = false;
    Steps s3({[&](HWND d) { listForm = GetDlgItem(d, kClasses) != nullptr; }});
    Y_DlgGetEffect(nullptr, nullptr, &p, kAllClasses, nullptr, nullptr);
    // Put back to 0 before the check, so the version set for this one dialog does not carry over
    // to the next.
    YxTestSetVersion(0);
    EXPECT_TRUE(listForm);
}

// The record is written while the dialog is open, so the steps can read p.uEffect directly. The
// test starts from a code that belongs to no class, picks an effect, then picks a class item, and
// expects the effect to survive the last choice.
TEST(EffectDialog, TreeSelectionStoresTheCodeAndPlays) {
    Picture pic;
    EFXDLGPARM p = Param(99999);
    p.bTransparent = TRUE;
    p.crTransparent = RGB(0, 255, 0);
    uint32_t atOpen = 0, afterRoot = 0;
    bool wandAtOpen = false, wandAfter = true;
    std::vector<uint8_t> before, after;
    int w = 0, h = 0;
    Steps s({[&](HWND d) {
                 atOpen = p.uEffect;
                 wandAtOpen = IsWindowEnabled(GetDlgItem(d, kWand)) != FALSE;
                 before = dlgtest::ReadControl(d, kPreview, &w, &h);
                 // Choosing a child plays it at once because of auto-preview. An assertion that
                 // fails inside a step leaves only that step, so the checks after the dialog still
                 // run.
                 ASSERT_TRUE(dlgtest::TreeChoose(d, kList, "Rolls", "Left to Right"));
                 after = dlgtest::ReadControl(d, kPreview, &w, &h);
                 wandAfter = IsWindowEnabled(GetDlgItem(d, kWand)) != FALSE;
                 ASSERT_TRUE(dlgtest::TreeChoose(d, kList, "Linear Wipes"));
                 afterRoot = p.uEffect;
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetEffect(nullptr, &pic.b, &p,
                             DLG_EFX_CLASS_WIPE | DLG_EFX_CLASS_ROLL | DLG_EFX_SHOWPREVIEW | DLG_EFX_AUTOPREVIEW |
                                 DLG_EFX_WAND,
                             nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(atOpen, 2000u) << "the first child of the first root";
    EXPECT_TRUE(wandAtOpen);
    EXPECT_FALSE(wandAfter);
    EXPECT_EQ(afterRoot, 7000u) << "a class item is no effect";
    EXPECT_EQ(p.uEffect, 7000u);
    ASSERT_GT(w, 0);
    EXPECT_EQ(before, PlainByHand(&pic.b, w, h)) << "opening plays nothing";
    // The class item left the code at 7000, so the record still describes the play that was
    // captured two choices earlier.
    EXPECT_EQ(after, PlayedByHand(&pic.b, p, w, h));
}

// Edits go through typing, scrolling and the class combo, and OK follows in a step of its own. The
// delay row is not asked for and stays hidden, yet its edit control exists and a value typed there
// still reaches the record, taking the delay from 5 to 0.
TEST(EffectDialog, RowsEditsScrollsAndWand) {
    EFXDLGPARM p = Param(2001);
    p.uDelay = 5;
    int beepsAfter65 = 0, beepsBefore = 0, grainThumb = -1;
    bool wandOn = false, wandOffAfterRolls = true, passesShown = false, delayShown = true;
    std::string passText;
    Steps s({[&](HWND d) {
                 wandOn = IsWindowEnabled(GetDlgItem(d, kWand)) != FALSE;
                 passesShown = dlgtest::Visible(d, kPasses);
                 delayShown = dlgtest::Visible(d, kDelay);
                 beepsBefore = dlgtest::Beeps();
                 // 65 is one above the largest pass count, and the dialog answers with a beep. The
                 // count is compared with one taken just before, so earlier beeps do not matter.
                 // The 7 typed next is what ends up stored.
                 YxTestDlgType(d, kPasses, "65");
                 beepsAfter65 = dlgtest::Beeps();
                 passText = dlgtest::Text(d, kPasses);
                 YxTestDlgType(d, kPasses, "7");
                 YxTestDlgType(d, kDelay, "0");
                 // Scrolling fully left takes the grain from 4 to its lower bound of 1, and the
                 // thumb has to follow.
                 SendMessageA(d, WM_HSCROLL, SB_LEFT, reinterpret_cast<LPARAM>(GetDlgItem(d, kGrainBar)));
                 grainThumb = dlgtest::Thumb(d, kGrainBar);
                 // One page to the right takes the wand width from 0 to 10. Changing to Rolls
                 // afterwards disables the wand controls but leaves the 10 in the record.
                 SendMessageA(d, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(GetDlgItem(d, kWandBar)));
                 YxTestDlgChoose(d, kClasses, 6, FALSE); // Rolls: no wand
                 wandOffAfterRolls = IsWindowEnabled(GetDlgItem(d, kWand)) == FALSE;
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetEffect(nullptr, nullptr, &p,
                             kAllClasses | DLG_EFX_GRAIN | DLG_EFX_PASSES | DLG_EFX_WAND | DLG_EFX_NO_TREEVIEW,
                             nullptr, nullptr),
              YX_OK);
    EXPECT_TRUE(wandOn);
    EXPECT_TRUE(passesShown);
    EXPECT_FALSE(delayShown);
    EXPECT_GT(beepsAfter65, beepsBefore);
    EXPECT_EQ(p.uMaxPass, 7u);
    EXPECT_EQ(p.uDelay, 0u);
    EXPECT_EQ(p.uGrain, 1u);
    EXPECT_EQ(grainThumb, 1);
    EXPECT_EQ(p.uWandWidth, 10u);
    EXPECT_TRUE(wandOffAfterRolls);
    EXPECT_EQ(p.uEffect, 7000u);
}

// The item as the dialog plays it, made directly: the plain picture, the
// gray fitted area and every pass into a memory DC of the item's size.
std::vector<uint8_t> PlayedByHand(struct_YORL_Bitmap *b, const EFXDLGPARM &p, int w, int h) {
    dlgtest::MemoryDc mem(w, h);
    EXPECT_EQ(yxdlg::DrawPreview(mem.dc, RECT{0, 0, w, h}, b), YX_OK);
    // The same two steps inward as in the dialog: one pixel on each side for the gray, three more
    // for the effect. A fitted area of 100 x 75 has 98 x 73 gray pixels and the effect plays on
    // the inner 92 x 67.
    RECT rc = yxdlg::AspectFit(RECT{0, 0, w, h}, b->nWidth, b->nHeight);
    InflateRect(&rc, -1, -1);
    mem.Gray(rc);
    InflateRect(&rc, -3, -3);
    // Passes count from 1 up to and including uMaxPass, and they all paint into the same DC. Each
    // one builds on the pixels the previous one left, so the loop has to run in ascending order.
    for (uint32_t pass = 1; pass <= p.uMaxPass; ++pass)
        EXPECT_EQ(Y_EfxPaintBitmap(mem.dc, b, nullptr, nullptr, &rc, nullptr, p.uEffect, p.uGrain, p.uDelay,
                                   static_cast<int>(pass), p.uMaxPass, p.bTransparent, p.crTransparent, p.uWandWidth,
                                   p.crWand, SRCCOPY),
                  YX_OK);
    return mem.Pixels();
}

// The state before any play: the picture drawn into a DC of the control's size, with no gray area
// and no effect.
std::vector<uint8_t> PlainByHand(struct_YORL_Bitmap *b, int w, int h) {
    dlgtest::MemoryDc mem(w, h);
    EXPECT_EQ(yxdlg::DrawPreview(mem.dc, RECT{0, 0, w, h}, b), YX_OK);
    return mem.Pixels();
}

TEST(EffectDialog, PlayedPreviewEqualsDirectCalls) {
    Picture pic;
    for (uint32_t effect : {2000u, 2060u, 5001u, 12005u}) {
        SCOPED_TRACE(effect);
        EFXDLGPARM p = Param(effect);
        // The width is set only for an effect that takes a wand; the dialog and the direct calls
        // then read the same value from the record.
        p.uWandWidth = yxdlg::IsWandEffect(effect) ? 2 : 0;
        p.crWand = RGB(255, 0, 0);
        p.bTransparent = TRUE;
        p.crTransparent = RGB(0, 255, 0);
        std::vector<uint8_t> shown, plain;
        int w = 0, h = 0;
        bool previewButton = false;
        Steps s({[&](HWND d) {
            previewButton = dlgtest::Visible(d, kPreviewButton);
            plain = dlgtest::ReadControl(d, kPreview, &w, &h);
            // The plain picture is read first, since the play draws over it. Nothing plays before
            // this click.
            YxTestDlgClick(d, kPreviewButton);
            shown = dlgtest::ReadControl(d, kPreview, &w, &h);
        }});
        EXPECT_EQ(Y_DlgGetEffect(nullptr, &pic.b, &p, kAllClasses | DLG_EFX_SHOWPREVIEW | DLG_EFX_NO_TREEVIEW,
                                 nullptr, nullptr),
                  YX_ERR_DLG_CANCELLED);
        EXPECT_TRUE(previewButton);
        ASSERT_GT(w, 0);
        EXPECT_EQ(plain, PlainByHand(&pic.b, w, h));
        // The range is the 264 entries of the push class, 5000 to 5263. For 5001 the test
        // therefore ends with the plain picture and the visible button.
        if (effect >= 5000 && effect <= 5263) continue; // a push paints over the plain picture, no gray
        // Guards the comparison below: without it, a click that played nothing could go unnoticed.
        EXPECT_NE(shown, plain);
        EXPECT_EQ(shown, PlayedByHand(&pic.b, p, w, h));
    }
}


// Sends each message into a running play. Escape and Cancel end the play and bring back the plain
// picture; OK is passed over and the play finishes. In none of the cases does the message close
// the dialog, which the second step confirms.
TEST(EffectDialog, EscapeCancelAndOkWhilePlaying) {
    Picture pic;
    struct Case {
        const char *name;
        UINT msg;
        WPARAM w;
        bool stops;
    };
    const Case cases[] = {{"escape", WM_KEYDOWN, VK_ESCAPE, true},
                          {"cancel", WM_COMMAND, IDCANCEL, true},
                          {"ok", WM_COMMAND, IDOK, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EFXDLGPARM p = Param(2000);
        p.uMaxPass = 3;
        p.bTransparent = TRUE; // a finished play then differs from the plain picture
        p.crTransparent = RGB(0, 255, 0);
        std::vector<uint8_t> shown;
        int w = 0, h = 0;
        bool openAfter = false, enabledAfter = false;
        Steps s({[&](HWND d) {
                     // Posted before the click, because the click returns only after the play. The
                     // message waits in the queue and is met while the passes run.
                     PostMessageA(d, c.msg, c.w, 0);
                     YxTestDlgClick(d, kPreviewButton);
                     shown = dlgtest::ReadControl(d, kPreview, &w, &h);
                     // The grain edit stands for the controls around the preview, which must be
                     // usable again after the play.
                     enabledAfter = IsWindowEnabled(GetDlgItem(d, kGrain)) != FALSE;
                 },
                 [&](HWND d) { openAfter = IsWindow(d) != FALSE; }});
        EXPECT_EQ(Y_DlgGetEffect(nullptr, &pic.b, &p, kAllClasses | DLG_EFX_SHOWPREVIEW | DLG_EFX_GRAIN, nullptr,
                                 nullptr),
                  YX_ERR_DLG_CANCELLED);
        EXPECT_TRUE(openAfter);
        EXPECT_TRUE(enabledAfter);
        ASSERT_GT(w, 0);
        if (c.stops) EXPECT_EQ(shown, PlainByHand(&pic.b, w, h));
        else EXPECT_EQ(shown, PlayedByHand(&pic.b, p, w, h));
    }
}

// The flags start as true, so the test also fails if the step never runs.
TEST(EffectDialog, AutoPreviewNeedsThePreview) {
    EFXDLGPARM p = Param(2000);
    bool previewShown = true, buttonShown = true;
    Steps s({[&](HWND d) {
        previewShown = dlgtest::Visible(d, kPreview);
        buttonShown = dlgtest::Visible(d, kPreviewButton);
    }});
    Y_DlgGetEffect(nullptr, nullptr, &p, kAllClasses | DLG_EFX_AUTOPREVIEW, nullptr, nullptr);
    EXPECT_FALSE(previewShown);
    EXPECT_FALSE(buttonShown);
}

} // namespace

namespace {

// The first two members are the answer to give, set by the test. The other two record what the
// dialog passed in, and their defaults let the test name only the first two.
struct ColorAnswer {
    BOOL ok;
    COLORREF pick, seen = 0;
    bool custom = false;
};
// Stands in for the system colour dialog. The kind is checked before the structure is cast, since
// other kinds come with other structures.
BOOL AnswerColor(int kind, void *s, char *, int, void *ctx) {
    auto *a = static_cast<ColorAnswer *>(ctx);
    if (kind != YX_COMMDLG_COLOR) return FALSE;
    auto *cc = static_cast<CHOOSECOLORA *>(s);
    // Read before the answer is written, because the same field carries the starting colour in and
    // the chosen colour out.
    a->seen = cc->rgbResult;
    a->custom = cc->lpCustColors != nullptr;
    if (a->ok) cc->rgbResult = a->pick;
    return a->ok;
}

// With auto-preview the wand colour replays the effect whether the colour
// dialog ends with OK or not; only OK stores the colour.
TEST(EffectDialog, AutoPreviewReplaysOnTheWandColour) {
    Picture pic;
    for (BOOL ok : {FALSE, TRUE}) {
        SCOPED_TRACE(ok);
        EFXDLGPARM p = Param(2000);
        p.bTransparent = TRUE;
        p.crTransparent = RGB(0, 255, 0);
        p.crWand = RGB(1, 2, 3);
        ColorAnswer answer{ok, RGB(200, 10, 10)};
        YxTestSetCommonDialogHook(&AnswerColor, &answer);
        std::vector<uint8_t> before, after;
        int w = 0, h = 0;
        Steps s({[&](HWND d) {
            before = dlgtest::ReadControl(d, kPreview, &w, &h);
            // The colour dialog is opened and answered within this click, so the replay is already
            // visible in the next read.
            YxTestDlgClick(d, 22517);
            after = dlgtest::ReadControl(d, kPreview, &w, &h);
        }});
        Y_DlgGetEffect(nullptr, &pic.b, &p, kAllClasses | DLG_EFX_SHOWPREVIEW | DLG_EFX_AUTOPREVIEW | DLG_EFX_WAND,
                       nullptr, nullptr);
        // The hook holds a pointer to answer, which goes out of scope at the end of this round.
        YxTestSetCommonDialogHook(nullptr, nullptr);
        EXPECT_EQ(answer.seen, RGB(1, 2, 3));
        EXPECT_TRUE(answer.custom);
        EXPECT_EQ(p.crWand, ok ? RGB(200, 10, 10) : RGB(1, 2, 3));
        ASSERT_GT(w, 0);
        EXPECT_EQ(before, PlainByHand(&pic.b, w, h));
        EXPECT_EQ(after, PlayedByHand(&pic.b, p, w, h));
    }
}

} // namespace

} // namespace effect_test
