// The gamma, noise, emboss and intensity-range dialogs driven by a script:
// entry checks, typed values, scroll bars, write-back, help and previews.
#include "dlgkit.h"

#include <yx/yximgproc.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

// own namespace: the tests of a program are compiled as one unit
namespace imageops_test {

namespace {

using dlgtest::Steps;
using dlgtest::Text;

// A bitmap with valid dimensions but no pixel storage. Nothing was allocated, so callers need not
// free it.
struct_YORL_Bitmap Unallocated() {
    struct_YORL_Bitmap b;
    Y_InitBitmap(&b, 10, 10, 24);
    return b;
}

// A small picture made by ImageMagick.
pnm_oracle::Image Picture(const dlgtest::Scratch &s, const std::string &spec, const std::string &name) {
    const std::string f = s.File(name);
    // The spec goes in unquoted so that it can carry several arguments, while the file name is
    // quoted against blanks in the path.
    EXPECT_TRUE(s.Tool("convert " + spec + " -depth 8 ppm:'" + f + "'"));
    return pnm_oracle::ReadPnm(f);
}

TEST(ImageOperationDialogs, RefusedBeforeAnythingIsShown) {
    struct_YORL_Bitmap none = Unallocated();
    uint32_t a = 5, b = 5;
    // This script fails the test if a dialog opens at all; Shown at the end confirms that none
    // did.
    Steps never({[](HWND) { ADD_FAILURE() << "a dialog opened"; }});
    // Each call lacks one output pointer. The flags are 0, so no preview or processing is asked
    // for.
    EXPECT_EQ(Y_DlgGetGamma(nullptr, &none, nullptr, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetNoise(nullptr, &none, &a, nullptr, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetEmboss(nullptr, &none, nullptr, &b, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetRange(nullptr, &none, &a, nullptr, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    // Either flag alone makes an allocated bitmap necessary. A null bitmap and one without storage
    // get the same error.
    for (uint32_t flag : {DLG_IMG_AUTOPROCESS, DLG_IMG_SHOWPREVIEW}) {
        uint32_t gamma = 250;
        EXPECT_EQ(Y_DlgGetGamma(nullptr, &none, &gamma, flag, nullptr, nullptr), YX_ERR_BITMAP);
        EXPECT_EQ(Y_DlgGetGamma(nullptr, nullptr, &gamma, flag, nullptr, nullptr), YX_ERR_BITMAP);
        EXPECT_EQ(gamma, 250u);
        // the clamps of the caller's values come first
        uint32_t low = 300, high = 300;
        // The caller's variables are changed although the call fails: low 300 exceeds 255 and
        // becomes 0, high 300 becomes 255.
        EXPECT_EQ(Y_DlgGetRange(nullptr, &none, &low, &high, flag, nullptr, nullptr), YX_ERR_BITMAP);
        EXPECT_EQ(low, 0u);
        EXPECT_EQ(high, 255u);
        uint32_t range = 101, channel = 4;
        // Noise accepts levels up to 100 and channels 0 to 3; 101 and 4 are just past the ends and
        // both fall back to 0.
        EXPECT_EQ(Y_DlgGetNoise(nullptr, &none, &range, &channel, flag, nullptr, nullptr), YX_ERR_BITMAP);
        EXPECT_EQ(range, 0u);
        EXPECT_EQ(channel, 0u);
        uint32_t dir = 8, depth = 500;
        // Direction 8 is past the last one, 7, and becomes 0. The depth of 500 is left in the
        // caller's variable, unlike a noise level out of range.
        EXPECT_EQ(Y_DlgGetEmboss(nullptr, &none, &dir, &depth, flag, nullptr, nullptr), YX_ERR_BITMAP);
        EXPECT_EQ(dir, 0u);
        EXPECT_EQ(depth, 500u);
    }
    EXPECT_FALSE(never.Shown());
}

TEST(ImageOperationDialogs, GammaIsReadAsHundredthsAndGivenBackOnlyAfterOk) {
    struct Case {
        const char *typed;
        bool ok;
        uint32_t stored;
    };
    // The number is rounded to hundredths and must then lie in 1 to 499: 1.236 gives 124, 4.996
    // rounds to 500 and is refused, 0.004 rounds to 0 and is refused. Leading blanks and trailing
    // text are tolerated, so 2.5x counts as 2.5, while 0x10 is not taken as a hexadecimal 16.
    const Case cases[] = {{"1.236", true, 124}, {"1.234", true, 123}, {"  2.5x", true, 250}, {"4.994", true, 499},
                          {"4.996", false, 0},  {"5", false, 0},       {"1e30", false, 0},  {"0.004", false, 0},
                          {"abc", false, 0},    {"-1", false, 0},      {"0x10", false, 0},  {".01", true, 1}};
    for (const Case &c : cases) {
        uint32_t gamma = 0; // shown as 1.00
        std::string shown;
        // Read before the dialog runs, because the counter is not reset between cases.
        const int beeps = dlgtest::Beeps();
        Steps s({[&](HWND d) {
                     shown = Text(d, 21701);
                     YxTestDlgType(d, 21701, c.typed);
                 },
                 [](HWND d) { YxTestDlgClick(d, IDOK); }});
        // A refused OK leaves the dialog open. The script has no further step then, and the dialog
        // ends as cancelled, which is the status expected for the bad inputs.
        const int st = Y_DlgGetGamma(nullptr, nullptr, &gamma, 0, nullptr, nullptr);
        EXPECT_EQ(shown, "1.00");
        if (c.ok) {
            EXPECT_EQ(st, YX_OK) << c.typed;
            EXPECT_EQ(gamma, c.stored) << c.typed;
        } else {
            EXPECT_EQ(st, YX_ERR_DLG_CANCELLED) << c.typed;
            EXPECT_EQ(gamma, 0u) << "unchanged after Cancel: " << c.typed;
            // Exactly one beep, so typing the bad text and pressing OK do not both complain.
            EXPECT_EQ(dlgtest::Beeps(), beeps + 1) << c.typed;
        }
    }
    // 500 is one above the largest gamma. The edit shows 1.00 in its place, yet Cancel leaves the
    // caller's 500 as it was.
    uint32_t gamma = 500;
    std::string shown;
    Steps s({[&](HWND d) { shown = Text(d, 21701); }});
    EXPECT_EQ(Y_DlgGetGamma(nullptr, nullptr, &gamma, 0, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(shown, "1.00");
    EXPECT_EQ(gamma, 500u);
}

TEST(ImageOperationDialogs, NoiseAndEmbossScaleByTenAfterOkOnly) {
    {
        uint32_t range = 20, channel = 0;
        Steps s({[](HWND d) {
                     YxTestDlgType(d, 21601, "50");
                     YxTestDlgChoose(d, 21603, 1, FALSE);
                 },
                 [](HWND d) { YxTestDlgClick(d, IDOK); }});
        // The level typed is a percentage, and OK gives it back times ten: 50 becomes 500.
        EXPECT_EQ(Y_DlgGetNoise(nullptr, nullptr, &range, &channel, 0, nullptr, nullptr), YX_OK);
        EXPECT_EQ(range, 500u);
        EXPECT_EQ(channel, 1u);
    }
    {
        uint32_t range = 20, channel = 0;
        std::string caption, channelText;
        Steps s({[&](HWND d) {
            caption = dlgtest::Caption(d);
            channelText = dlgtest::ComboItem(d, 21603, 3);
            YxTestDlgType(d, 21601, "50");
            YxTestDlgChoose(d, 21603, 2, FALSE);
        }});
        // Cancel still writes to the caller's variables, but without the factor of ten. A caller
        // must look at the status before using range.
        EXPECT_EQ(Y_DlgGetNoise(nullptr, nullptr, &range, &channel, 0, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
        EXPECT_EQ(caption, "Add Noise");
        EXPECT_EQ(channelText, "Blue");
        EXPECT_EQ(range, 50u) << "the last edited level, unscaled";
        EXPECT_EQ(channel, 2u);
    }
    {
        uint32_t dir = 3, depth = 500;
        std::string shown, caption;
        int sel = -1;
        Steps s({[&](HWND d) {
                     shown = Text(d, 21303);
                     caption = dlgtest::Caption(d);
                     // The position in the list is the direction number itself, so the caller's 3
                     // must be entry 3, and choosing entry 6 gives back 6.
                     sel = static_cast<int>(SendDlgItemMessageA(d, 21302, LB_GETCURSEL, 0, 0));
                     YxTestDlgType(d, 21303, "7");
                     YxTestDlgChoose(d, 21302, 6, FALSE);
                 },
                 [](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(Y_DlgGetEmboss(nullptr, nullptr, &dir, &depth, 0, nullptr, nullptr), YX_OK);
        EXPECT_EQ(shown, "0") << "a depth above 100 is shown as 0";
        EXPECT_EQ(caption, "Emboss");
        EXPECT_EQ(sel, 3);
        EXPECT_EQ(dir, 6u);
        // Scaled by ten as for noise: 7 becomes 70.
        EXPECT_EQ(depth, 70u);
    }
    {
        // choosing a direction with a wrong depth beeps and keeps the old direction
        uint32_t dir = 1, depth = 10;
        const int beeps = dlgtest::Beeps();
        Steps s({[&](HWND d) {
            // One above the largest depth of 100. The value is not taken, and the direction chosen
            // next is dropped with it.
            YxTestDlgType(d, 21303, "101");
            YxTestDlgChoose(d, 21302, 5, FALSE);
        }});
        EXPECT_EQ(Y_DlgGetEmboss(nullptr, nullptr, &dir, &depth, 0, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
        // The single beep covers both the bad depth and the refused choice.
        EXPECT_EQ(dlgtest::Beeps(), beeps + 1);
        EXPECT_EQ(dir, 1u);
        EXPECT_EQ(depth, 10u);
    }
}

TEST(ImageOperationDialogs, RangeRefusesLowBeforeHighAndWritesBackAlways) {
    // Both are out of range, so the edits must open with the full range of 0 to 255.
    uint32_t low = 300, high = 300;
    std::string shownLow, shownHigh, caption;
    int focus = 0;
    const int beeps = dlgtest::Beeps();
    Steps s({[&](HWND d) {
                 shownLow = Text(d, 21401), shownHigh = Text(d, 21403), caption = dlgtest::Caption(d);
                 // Both edits are made wrong before one OK. A single beep and the focus on 21401
                 // show that low is checked first and that checking stops at the first error.
                 YxTestDlgType(d, 21401, "256");
                 YxTestDlgType(d, 21403, "999");
                 YxTestDlgClick(d, IDOK);
                 // Read in the same step as the refused OK, before the typing below can move the
                 // focus.
                 focus = GetDlgCtrlID(GetFocus());
                 YxTestDlgType(d, 21401, "40");
                 // High is put below low on purpose; the next OK accepts the pair and gives it
                 // back in that order.
                 YxTestDlgType(d, 21403, "20");
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetRange(nullptr, nullptr, &low, &high, 0, nullptr, nullptr), YX_OK);
    EXPECT_EQ(shownLow, "0");
    EXPECT_EQ(shownHigh, "255");
    EXPECT_EQ(caption, "Intensity Detect");
    EXPECT_EQ(focus, 21401);
    EXPECT_EQ(dlgtest::Beeps(), beeps + 1);
    EXPECT_EQ(low, 40u) << "low above high is not checked";
    EXPECT_EQ(high, 20u);
}

// Scroll codes move the value from what the edit holds; the edit and the
// thumb follow; gamma scrolls from 1 when its edit holds no valid value, the
// others ignore the scroll then.
TEST(ImageOperationDialogs, ScrollBarsStepFromTheEditsValue) {
    struct Case {
        const char *typed;
        // The scroll code and, for the thumb codes, the position that comes with it.
        int code, thumb;
        const char *expect;
    };
    // Positions are hundredths: a line moves by 1, a page by 10, and the ends are 1 and 499. So
    // 4.95 plus a page would be 5.05 and stops at 4.99, and an unreadable edit counts as position
    // 1, which one line to the right turns into 0.02.
    const Case gamma[] = {{"1.50", SB_LINERIGHT, 0, "1.51"}, {"1.50", SB_PAGELEFT, 0, "1.40"},
                          {"4.95", SB_PAGERIGHT, 0, "4.99"}, {"1.50", SB_LEFT, 0, "0.01"},
                          {"1.50", SB_RIGHT, 0, "4.99"},     {"1.50", SB_THUMBTRACK, 321, "3.21"},
                          {"xyz", SB_LINERIGHT, 0, "0.02"},  {"1.50", SB_ENDSCROLL, 0, "1.50"}};
    for (const Case &c : gamma) {
        std::string after;
        int thumb = -1;
        uint32_t g = 100;
        Steps s({[&](HWND d) {
            YxTestDlgType(d, 21701, c.typed);
            // Sent to the dialog as the bar itself would do it: code in the low word, position in
            // the high word, and the bar's window handle in the second parameter.
            SendMessageA(d, WM_HSCROLL, MAKEWPARAM(c.code, c.thumb), LPARAM(GetDlgItem(d, 21702)));
            after = Text(d, 21701);
            thumb = dlgtest::Thumb(d, 21702);
        }});
        Y_DlgGetGamma(nullptr, nullptr, &g, 0, nullptr, nullptr);
        EXPECT_EQ(after, c.expect) << c.typed << " " << c.code;
        // The expected text is turned back into hundredths. Rounding is needed because a value
        // such as 1.51 has no exact binary form, and cutting it off could land one too low. After
        // SB_ENDSCROLL only the text is compared.
        if (c.code != SB_ENDSCROLL) EXPECT_EQ(thumb, std::lround(std::stod(c.expect) * 100)) << c.typed;
    }
    // keys on the bar itself; noise ignores a scroll while its edit is wrong
    uint32_t range = 30, channel = 0;
    std::vector<std::string> seen;
    Steps s({[&](HWND d) {
                 // Keys go to the window with the focus, so the bar must have it before each key
                 // is sent.
                 YxTestSetFocus(GetDlgItem(d, 21602));
                 // From 30 a line step gives 31, and the page step after it gives 41.
                 YxTestKey(VK_RIGHT, 0);
                 seen.push_back(Text(d, 21601));
                 YxTestKey(VK_NEXT, 0);
                 seen.push_back(Text(d, 21601));
                 YxTestDlgType(d, 21601, "x");
                 YxTestSetFocus(GetDlgItem(d, 21602));
                 // End would move to the far end of the bar, but with x in the edit there is no
                 // value to start from and the text stays.
                 YxTestKey(VK_END, 0);
                 seen.push_back(Text(d, 21601));
                 // Setting a position directly on the bar is ignored in the same way.
                 YxTestDlgChoose(d, 21602, 77, FALSE);
                 seen.push_back(Text(d, 21601));
             },
             [](HWND d) { YxTestDlgClick(d, IDCANCEL); }});
    Y_DlgGetNoise(nullptr, nullptr, &range, &channel, 0, nullptr, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"31", "41", "x", "x"}));
    // The last valid level comes back after Cancel, unscaled; the x typed later did not replace
    // it.
    EXPECT_EQ(range, 41u);
}

// Help button, F1 and the question mark each reach the callback with the
// dialog's code; without a callback there is no Help button and F1 does
// nothing; the question mark needs the context-help flag.
TEST(ImageOperationDialogs, HelpCodesFromTheButtonF1AndTheQuestionMark) {
    struct Kind {
        // The code the callback must receive, the id of the Help button, and the id of an edit to
        // ask help for.
        int code, help, edit;
        // Hides the differing parameter lists, so one loop can drive all four dialogs.
        std::function<int(uint32_t, YxCOMMDLGHELPCB, void *)> run;
    };
    // Shared by the four dialogs. The value 1 is within range for each of them, so none has to
    // replace it on entry.
    uint32_t a = 1, b = 1;
    const Kind kinds[] = {
        {DLG_HELP_GETGAMMA, 21704, 21701,
         [&](uint32_t f, YxCOMMDLGHELPCB cb, void *u) { return Y_DlgGetGamma(nullptr, nullptr, &a, f, cb, u); }},
        {DLG_HELP_GETNOISE, 21605, 21601,
         [&](uint32_t f, YxCOMMDLGHELPCB cb, void *u) { return Y_DlgGetNoise(nullptr, nullptr, &a, &b, f, cb, u); }},
        {DLG_HELP_GETEMBOSS, 21306, 21303,
         [&](uint32_t f, YxCOMMDLGHELPCB cb, void *u) { return Y_DlgGetEmboss(nullptr, nullptr, &a, &b, f, cb, u); }},
        {DLG_HELP_GETRANGE, 21406, 21401,
         [&](uint32_t f, YxCOMMDLGHELPCB cb, void *u) { return Y_DlgGetRange(nullptr, nullptr, &a, &b, f, cb, u); }},
    };
    int user = 0;
    for (const Kind &k : kinds) {
        dlgtest::HelpLog().clear();
        // The first and last are preset to the opposite of what is expected, question true and
        // mark false, so that a missed step is noticed.
        bool shown = false, question = true, mark = false;
        Steps s({[&](HWND d) {
            shown = dlgtest::Visible(d, k.help);
            YxTestDlgClick(d, k.help);
            // F1 reports the control that has the focus, so the edit is focused first to make its
            // id predictable.
            YxTestSetFocus(GetDlgItem(d, k.edit));
            YxTestKey(VK_F1, 0);
            question = YxTestContextHelp(GetDlgItem(d, k.edit)) != FALSE;
        }});
        EXPECT_EQ(k.run(0, dlgtest::Help, &user), YX_ERR_DLG_CANCELLED);
        EXPECT_TRUE(shown);
        EXPECT_FALSE(question) << "no question mark without the flag";
        // Two entries in this order: the button gives -1 for the control, F1 gives the edit's id.
        // The refused question mark must not add a third.
        EXPECT_EQ(dlgtest::HelpLog(), (std::vector<dlgtest::HelpCall>{{k.code, -1, &user}, {k.code, k.edit, &user}}));

        // Emptied so that the second run is judged by its own entry alone.
        dlgtest::HelpLog().clear();
        Steps q({[&](HWND d) {
            mark = dlgtest::HasContextHelp(d);
            YxTestContextHelp(GetDlgItem(d, k.edit));
        }});
        k.run(DLG_IMG_95CONTEXTHELP, dlgtest::Help, &user);
        EXPECT_TRUE(mark);
        // With the flag set, the question mark gives the same entry that F1 gave before.
        EXPECT_EQ(dlgtest::HelpLog(), (std::vector<dlgtest::HelpCall>{{k.code, k.edit, &user}}));

        // From the first run shown is still true, so the false expected below can only come from
        // this step.
        Steps none({[&](HWND d) {
            shown = dlgtest::Visible(d, k.help);
            YxTestSetFocus(GetDlgItem(d, k.edit));
            YxTestKey(VK_F1, 0);
        }});
        dlgtest::HelpLog().clear();
        // User data without a callback must not lead to a help call.
        k.run(0, nullptr, &user);
        EXPECT_FALSE(shown);
        EXPECT_TRUE(dlgtest::HelpLog().empty());
    }
}

// Its address is what the checks compare, to see that the same callback is registered again.
int Progress(int, void *) { return 1; }

// The status callback, its user data and the bitmap's paint values are what
// they were after OK, Cancel and a failing preview.
TEST(ImageOperationDialogs, CallbackAndPaintValuesSurviveEveryOutcome) {
    dlgtest::Scratch s;
    dlgtest::Bitmap bmp(Picture(s, "-size 40x30 gradient:red-blue", "g.ppm"));
    dlgtest::Bitmap one;
    // One bit per pixel, a format for which the emboss preview fails; this supplies the third
    // outcome.
    Y_InitBitmap(&one.b, 16, 16, 1);
    ASSERT_EQ(Y_AllocateBitmap(&one.b, ALLOC_MAPPED), YX_OK);
    int userData = 0;
    // The values differ from the neutral 100, 0 and 0, so a missing restore cannot go unnoticed.
    for (struct_YORL_Bitmap *b : {&bmp.b, &one.b}) {
        ASSERT_EQ(Y_SetPaintGamma(b, 180), YX_OK);
        ASSERT_EQ(Y_SetPaintContrast(b, 25), YX_OK);
        ASSERT_EQ(Y_SetPaintIntensity(b, -15), YX_OK);
    }
    Y_SetStatusCallBack(&Progress, &userData);
    struct Outcome {
        struct_YORL_Bitmap *bitmap;
        int button; // 0: nothing pressed
        uint32_t flags;
    };
    // One entry per way out: OK with processing, Cancel, and a preview that fails. In the last no
    // button is pressed, as the failure itself has to end the dialog.
    const Outcome outcomes[] = {{&bmp.b, IDOK, DLG_IMG_SHOWPREVIEW | DLG_IMG_AUTOPROCESS},
                                {&bmp.b, IDCANCEL, DLG_IMG_SHOWPREVIEW},
                                {&one.b, 0, DLG_IMG_SHOWPREVIEW}};
    for (const Outcome &o : outcomes) {
        // These start with values other than the neutral ones, so the checks for OK and Cancel
        // pass only if the step really ran inside the dialog.
        int insideGamma = 0;
        void *insideData = &userData;
        STATUSCALLBACK insideCb = &Progress;
        uint32_t dir = 2, depth = 40;
        Steps st({[&](HWND d) {
            insideGamma = Y_GetPaintGamma(o.bitmap);
            insideCb = Y_GetStatusCallBack(&insideData);
            if (o.button) YxTestDlgClick(d, o.button);
        }});
        const int r = Y_DlgGetEmboss(nullptr, o.bitmap, &dir, &depth, o.flags, nullptr, nullptr);
        if (o.button == IDOK) EXPECT_EQ(r, YX_OK);
        if (o.button == IDCANCEL) EXPECT_EQ(r, YX_ERR_DLG_CANCELLED);
        // For the failing preview only the status is checked here, since the values read inside
        // count only if the step was reached. The status must be neither success nor a cancel.
        if (o.bitmap == &one.b) {
            EXPECT_NE(r, YX_OK);
            EXPECT_NE(r, YX_ERR_DLG_CANCELLED) << "the failing preview's own status";
        } else {
            EXPECT_EQ(insideGamma, 100);
            EXPECT_EQ(insideCb, nullptr);
        }
        void *ud = nullptr;
        // Checked after each outcome and not once at the end, so a failure points to the path that
        // caused it.
        EXPECT_EQ(Y_GetStatusCallBack(&ud), &Progress);
        EXPECT_EQ(ud, &userData);
        EXPECT_EQ(Y_GetPaintGamma(o.bitmap), 180);
        EXPECT_EQ(Y_GetPaintContrast(o.bitmap), 25);
        EXPECT_EQ(Y_GetPaintIntensity(o.bitmap), -15);
    }
    // The registered data is a local variable, so the callback is removed before it goes out of
    // scope.
    Y_SetStatusCallBack(nullptr, nullptr);
}

// The preview equals the reduced copy with the operation drawn by hand; a
// 1000 x 500 picture is reduced to 250 x 125, a small one kept; auto-process
// changes the caller's bitmap as the operation does, and gamma agrees with
// ImageMagick's power within 1.
TEST(ImageOperationDialogs, PreviewAndAutoProcessMatchTheOperation) {
    dlgtest::Scratch s;
    dlgtest::Bitmap big(Picture(s, "-size 1000x500 gradient:yellow-navy", "big.ppm"));
    std::vector<uint8_t> shown, byHand;
    int pw = 0, ph = 0;
    uint32_t gamma = 250;
    // Everything is gathered in one step while the dialog is open, because the record and its
    // preview bitmap belong to the dialog.
    Steps st({[&](HWND d) {
        int w = 0, h = 0;
        shown = dlgtest::ReadControl(d, 21703, &w, &h);
        yxdlg::Common *rec = dlgtest::Record(d);
        pw = rec->preview.nWidth, ph = rec->preview.nHeight;
        // The record keeps the reduced copy without the gamma, and the correction is applied for
        // drawing; the reference does the same by hand at the control's size.
        byHand = dlgtest::DrawnByHand(&rec->preview, w, h, [](struct_YORL_Bitmap *b) { return Y_GammaCorrectBitmap(b, 250); });
    }});
    EXPECT_EQ(Y_DlgGetGamma(nullptr, &big.b, &gamma, DLG_IMG_SHOWPREVIEW, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(pw, 250);
    EXPECT_EQ(ph, 125);
    // Two empty vectors would compare equal, so it is first made sure that something was read.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, byHand);
    std::set<int> colours; // the picture is there, not only the surround
    // Packs the three bytes of a pixel into one number; the loop condition keeps it from running
    // over an incomplete last pixel.
    for (size_t i = 0; i + 2 < shown.size(); i += 3) colours.insert(shown[i] << 16 | shown[i + 1] << 8 | shown[i + 2]);
    // Frame and surround contribute only two colours, so more than 50 means that the gradient is
    // visible.
    EXPECT_GT(colours.size(), 50u);

    // The same name is given to Picture below, which writes the file that ImageMagick reads again
    // further down.
    const std::string in = s.File("small.ppm");
    const pnm_oracle::Image small = Picture(s, "-size 64x48 gradient:white-darkgreen", "small.ppm");
    // Two bitmaps from the same picture: the dialog changes one, the direct call changes the
    // other.
    dlgtest::Bitmap mine(small), direct(small);
    gamma = 250;
    Steps ok({[&](HWND d) {
        // Read before OK is pressed, as the record is not to be used once the dialog has ended.
        pw = dlgtest::Record(d)->preview.nWidth;
        YxTestDlgClick(d, IDOK);
    }});
    EXPECT_EQ(Y_DlgGetGamma(nullptr, &mine.b, &gamma, DLG_IMG_SHOWPREVIEW | DLG_IMG_AUTOPROCESS, nullptr, nullptr), YX_OK);
    EXPECT_EQ(pw, 64) << "kept at its size";
    ASSERT_EQ(Y_GammaCorrectBitmap(&direct.b, 250), YX_OK);
    // Equal samples also show that the operation was applied to the caller's bitmap exactly once.
    EXPECT_EQ(mine.Rgb(), direct.Rgb());
    const std::string out = s.File("pow.ppm");
    // Gamma 250 stands for 2.5, and the matching power is 1 / 2.5 = 0.4.
    ASSERT_TRUE(s.Tool("convert '" + in + "' -evaluate pow 0.4 -depth 8 ppm:'" + out + "'"));
    // The two programs may round differently, so one level of difference per sample is allowed.
    EXPECT_LE(dlgtest::MaxDiff(mine.Rgb(), dlgtest::Samples(pnm_oracle::ReadPnm(out))), 1);
}

} // namespace

} // namespace imageops_test
