// The gradient dialog driven by a script: the class and style lists, the
// rows, the steps edit with its one-second timer, and the preview against
// the gradient fill called directly.
#include "dlgkit.h"
#include "memdc.h"

#include <yx/yxeffects.h>

#include <gtest/gtest.h>

// own namespace: the tests of a program are compiled as one unit
namespace gradient_test {

namespace {

using dlgtest::Steps;
constexpr int kPreview = 22803, kClasses = 22805, kList = 22806, kStartLabel = 22807, kEndLabel = 22809,
              kSteps = 22812;
constexpr uint32_t kAll = 0x7C0u; // every class

// Screen coordinates, which can be compared between two runs of the dialog. The rectangle starts
// zeroed, so a missing control gives 0.
int TopOf(HWND d, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(d, id), &r);
    return r.top;
}

// Builds the reference picture: the ground is laid for the bitmap or for null, and the gradient is
// filled into the rectangle that Ground returns. It takes style, colours and steps from p, so p
// must hold what the dialog was showing.
std::vector<uint8_t> ByHand(struct_YORL_Bitmap *b, const GRADDLGPARM &p, int w, int h) {
    dlgtest::MemoryDc mem(w, h);
    RECT rc = mem.Ground(b);
    EXPECT_EQ(Y_EfxGradientFillRect(mem.dc, &rc, p.uStyle, p.crStart, p.crEnd, p.uSteps), YX_OK);
    return mem.Pixels();
}

TEST(GradientDialog, ListsAndFallback) {
    // Style 9999 belongs to no class, so the dialog opens on its fallback and the lists can still
    // be walked.
    GRADDLGPARM p{20, 9999, 0, 0, 16};
    std::vector<std::string> classes;
    std::vector<std::vector<std::string>> lists;
    Steps s({[&](HWND d) {
                 classes = dlgtest::ComboItems(d, kClasses);
                 for (int k = 0; k < 5; ++k) {
                     // Choosing a class refills the second list, so its entries are read anew in
                     // each round.
                     YxTestDlgChoose(d, kClasses, k, FALSE);
                     std::vector<std::string> v;
                     const int n = static_cast<int>(SendDlgItemMessageA(d, kList, LB_GETCOUNT, 0, 0));
                     for (int i = 0; i < n; ++i) {
                         // LB_GETTEXT is given no buffer size, so the buffer has to be longer than
                         // the longest style name; the longest one checked below has 30
                         // characters.
                         char buf[64] = "";
                         SendDlgItemMessageA(d, kList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
                         v.push_back(buf);
                     }
                     lists.push_back(v);
                 }
                 // A style number is the class position plus one, times 1000, plus the entry's
                 // position: class 1 and entry 3 give 2 * 1000 + 3 = 2003.
                 YxTestDlgChoose(d, kClasses, 1, FALSE);
                 YxTestDlgChoose(d, kList, 3, FALSE);
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    // This flag asks for the class list with a separate style list; without it the styles are
    // chosen from a tree in the same control, as the preview test does.
    EXPECT_EQ(Y_DlgGetGradient(nullptr, nullptr, &p, kAll | DLG_GRAD_NO_TREEVIEW, nullptr, nullptr), YX_OK);
    EXPECT_EQ(classes, (std::vector<std::string>{"Linear Gradients", "Angular Gradients", "Rectangular Gradients",
                                                 "Elliptical Gradients", "Conical Gradients"}));
    ASSERT_EQ(lists.size(), 5u);
    // Count and last entry are checked per class, so a style missing from a list or out of place
    // at its end is noticed.
    const size_t counts[] = {16, 8, 2, 2, 8};
    const char *last[] = {"Center Out to R-Top & L-Bottom", "From Right-Bottom", "From Center", "From Center",
                          "From Right-Bottom"};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(lists[k].size(), counts[k]);
        EXPECT_EQ(lists[k].back(), last[k]);
    }
    EXPECT_EQ(lists[0].front(), "Left to Right");
    EXPECT_EQ(p.uStyle, 2003u);

    // a style outside the offered classes: the first style of the first one
    GRADDLGPARM q{20, 1000, 0, 0, 16};
    Steps s2({[](HWND d) { YxTestDlgClick(d, IDOK); }});
    // Only the conical class is offered, so the linear style 1000 falls outside and OK gives back
    // 5000.
    EXPECT_EQ(Y_DlgGetGradient(nullptr, nullptr, &q, DLG_GRAD_CLASS_CONICAL, nullptr, nullptr), YX_OK);
    EXPECT_EQ(q.uStyle, 5000u);
    EXPECT_EQ(Y_DlgGetGradient(nullptr, nullptr, nullptr, kAll, nullptr, nullptr), YX_ERR_PARAMETER);
    // At least one class must be offered; a flag for an extra row alone is refused.
    EXPECT_EQ(Y_DlgGetGradient(nullptr, nullptr, &q, DLG_GRAD_STEPS, nullptr, nullptr), YX_ERR_PARAMETER);
}

TEST(GradientDialog, RowsCollapse) {
    GRADDLGPARM p{20, 1000, 0, 0, 16};
    // The two start unequal, so the final comparison cannot pass if neither step runs.
    int startTop = 0, endTopWithout = 1;
    {
        // The block ends this script before the next one is set up for the second dialog.
        Steps s({[&](HWND d) { startTop = TopOf(d, kStartLabel); }});
        Y_DlgGetGradient(nullptr, nullptr, &p, kAll | DLG_GRAD_STARTCOLOR | DLG_GRAD_ENDCOLOR, nullptr, nullptr);
    }
    Steps s({[&](HWND d) { endTopWithout = TopOf(d, kEndLabel); }});
    // With the start colour row left out, the end colour row has to move up into its place.
    Y_DlgGetGradient(nullptr, nullptr, &p, kAll | DLG_GRAD_ENDCOLOR | DLG_GRAD_STEPS, nullptr, nullptr);
    EXPECT_EQ(endTopWithout, startTop);
}

TEST(GradientDialog, StepsEditAndTimer) {
    struct Case {
        const char *name;
        // Each function is run as a step of its own, so the dialog gets a turn between two of
        // them.
        std::vector<std::function<void(HWND)>> typing;
        uint32_t steps;
        // Beeps expected from the typing and the timer together.
        int beeps;
    };
    // A lone 1 may be the start of 16, so it is judged only when the second is over. At 999 ms
    // nothing has happened; 2 ms more bring the beep, and the stored 40 stays. In the first case
    // the 6 arrives in time and no beep follows, even after 1500 ms.
    const Case cases[] = {
        {"1 then 6 within the second", {[](HWND d) { YxTestDlgType(d, kSteps, "16"); YxTestAdvanceClock(1500); }}, 16, 0},
        {"1 alone", {[](HWND d) { YxTestDlgType(d, kSteps, "1"); YxTestAdvanceClock(999); }, [](HWND) { YxTestAdvanceClock(2); }}, 40, 1},
        {"1 then 2 after the second", {[](HWND d) { YxTestDlgType(d, kSteps, "1"); YxTestAdvanceClock(1001); }, [](HWND d) { YxTestDlgType(d, kSteps, "2"); }}, 2, 1},
        // typed a key at a time: 3 and 30 are taken, 300 is refused at once
        {"300", {[](HWND d) { YxTestDlgType(d, kSteps, "300"); }}, 30, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GRADDLGPARM p{20, 1000, 0, 0, 40};
        int before = 0, after = 0;
        // The beep counter runs on across dialogs, so the first and last steps take readings and
        // only the difference counts.
        std::vector<std::function<void(HWND)>> steps{[&](HWND) { before = dlgtest::Beeps(); }};
        steps.insert(steps.end(), c.typing.begin(), c.typing.end());
        steps.push_back([](HWND) {}); // a turn for the timer
        steps.push_back([&](HWND) { after = dlgtest::Beeps(); });
        Steps s(steps);
        Y_DlgGetGradient(nullptr, nullptr, &p, kAll | DLG_GRAD_STEPS, nullptr, nullptr);
        // No step presses OK, so the value must have reached the caller's struct while it was
        // being typed.
        EXPECT_EQ(p.uSteps, c.steps);
        EXPECT_EQ(after - before, c.beeps);
    }
    // OK refuses steps of 1 until a value of 2-256 is typed
    GRADDLGPARM p{20, 1000, 0, 0, 1};
    // Starts false, so only the second step, finding the window still there after the first OK,
    // can turn it true.
    bool openAfterOk = false;
    std::string shown;
    Steps s({[&](HWND d) {
                 shown = dlgtest::Text(d, kSteps);
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) {
                 openAfterOk = IsWindow(d) != FALSE;
                 YxTestDlgType(d, kSteps, "8");
                 YxTestDlgClick(d, IDOK);
             }});
    EXPECT_EQ(Y_DlgGetGradient(nullptr, nullptr, &p, kAll | DLG_GRAD_STEPS, nullptr, nullptr), YX_OK);
    EXPECT_EQ(shown, "1");
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(p.uSteps, 8u);
}

TEST(GradientDialog, PreviewEqualsDirectFill) {
    pnm_oracle::Image im;
    im.width = 50, im.height = 40, im.channels = 3, im.maxval = 255;
    // Red follows the column and green the row, up to 49 * 5 = 245 and 39 * 6 = 234, which both
    // fit the maximum of 255.
    for (int i = 0; i < 50 * 40; ++i) im.samples.insert(im.samples.end(), {uint32_t(i % 50 * 5), uint32_t(i / 50 * 6), 90u});
    dlgtest::Bitmap pic(im);
    // Run without and with a picture, since the ground under the gradient differs.
    for (bool withBitmap : {false, true}) {
        SCOPED_TRACE(withBitmap);
        GRADDLGPARM p{20, 4001, RGB(255, 0, 0), RGB(0, 0, 255), 12};
        std::vector<uint8_t> shown, after;
        int w = 0, h = 0;
        Steps s({[&](HWND d) {
            shown = dlgtest::ReadControl(d, kPreview, &w, &h);
            // Nothing else is pressed between the two readings, so a changed preview comes from
            // the choice alone.
            dlgtest::TreeChoose(d, kList, "Conical Gradients", "From Left"); // auto-preview repaints with 5000
            after = dlgtest::ReadControl(d, kPreview, &w, &h);
        }});
        Y_DlgGetGradient(nullptr, withBitmap ? &pic.b : nullptr, &p, kAll | DLG_GRAD_SHOWPREVIEW | DLG_GRAD_AUTOPREVIEW,
                         nullptr, nullptr);
        // Guards the comparisons below: had the step not run, w would still be 0 and there would
        // be no picture to compare.
        ASSERT_GT(w, 40);
        // Repeats the starting values, because the dialog has written the newly chosen style into
        // p by now.
        GRADDLGPARM first{20, 4001, RGB(255, 0, 0), RGB(0, 0, 255), 12};
        EXPECT_EQ(shown, ByHand(withBitmap ? &pic.b : nullptr, first, w, h));
        EXPECT_EQ(p.uStyle, 5000u);
        // Here p itself is the right reference, as it holds the new style with the old colours and
        // steps.
        EXPECT_EQ(after, ByHand(withBitmap ? &pic.b : nullptr, p, w, h));
    }
}

} // namespace

} // namespace gradient_test
