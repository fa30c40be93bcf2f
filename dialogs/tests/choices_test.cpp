// The change, filter, angle and size dialogs driven by a script.
#include "dlgkit.h"

#include <yx/yximgproc.h>

#include <gtest/gtest.h>

// own namespace: the tests of a program are compiled as one unit
namespace choices_test {

namespace {

using dlgtest::Steps;
using dlgtest::Text;

TEST(ChangeDialog, OneProcessNamesTheDialogAndScalesPercentages) {
    int32_t change = 150;
    uint32_t process = 0;
    std::string caption, shown, label;
    // The starting values are the opposite of what is expected, so a step that never ran cannot
    // pass unnoticed.
    bool listShown = true, mark = false;
    Steps s({[&](HWND d) {
                 caption = dlgtest::Caption(d), shown = Text(d, 21802), label = Text(d, 21801);
                 listShown = dlgtest::Visible(d, 21807);
                 mark = dlgtest::HasContextHelp(d);
                 YxTestDlgType(d, 21802, "40");
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    // No bitmap is needed here, as neither a preview nor processing is asked for.
    EXPECT_EQ(Y_DlgGetChange(nullptr, nullptr, &change, &process, DLG_IMG_BRIGHTNESS | DLG_IMG_95CONTEXTHELP, nullptr,
                             nullptr),
              YX_OK);
    EXPECT_EQ(caption, "Change Brightness");
    EXPECT_EQ(label, "&Percentage");
    EXPECT_EQ(shown, "0") << "150 lies outside -100..100";
    EXPECT_FALSE(listShown);
    EXPECT_TRUE(mark);
    // Percentages come back in tenths: 40 typed gives 400.
    EXPECT_EQ(change, 400);
    // The context-help flag is not part of the answer, which names the process alone.
    EXPECT_EQ(process, DLG_IMG_BRIGHTNESS);
}

// Covers the list of processes, the value carried over from one process to the next, and the ways
// in which the call can end without OK.
TEST(ChangeDialog, SeveralProcessesAreChosenFromTheList) {
    int32_t change = 100;
    uint32_t process = 0;
    const uint32_t flags = DLG_IMG_POSTERIZE | DLG_IMG_SOLARIZE;
    std::string caption, first, afterSwitch, label;
    std::vector<std::string> items;
    int lo = 0, hi = 0;
    Steps s({[&](HWND d) {
                 caption = dlgtest::Caption(d), first = Text(d, 21802);
                 items = dlgtest::ComboItems(d, 21807);
                 // The index counts from 0, so this picks Solarize. The texts are read afterwards
                 // because the choice changes the label and the bar's range.
                 YxTestDlgChoose(d, 21807, 1, FALSE);
                 afterSwitch = Text(d, 21802), label = Text(d, 21801);
                 GetScrollRange(GetDlgItem(d, 21803), SB_CTL, &lo, &hi);
                 // a page step of 16 from the edit's value
                 SendMessageA(d, WM_HSCROLL, SB_PAGERIGHT, LPARAM(GetDlgItem(d, 21803)));
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetChange(nullptr, nullptr, &change, &process, flags, nullptr, nullptr), YX_OK);
    EXPECT_EQ(caption, "Process Image");
    EXPECT_EQ(items, (std::vector<std::string>{"Posterize", "Solarize"}));
    // The 100 passed in does not suit Posterize, and the dialog opens with 2 in its place.
    EXPECT_EQ(first, "2");
    EXPECT_EQ(afterSwitch, "2") << "inside 0..128";
    EXPECT_EQ(label, "&Threshold");
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 128);
    // The 2 left from Posterize plus one page of 16. A threshold comes back as shown, not in
    // tenths as a percentage does.
    EXPECT_EQ(change, 18);
    EXPECT_EQ(process, DLG_IMG_SOLARIZE);

    // cancelled: the flags as passed and the last edited value
    change = 5;
    // A script that runs out without pressing OK ends in YX_ERR_DLG_CANCELLED; many cases below
    // rely on it. process still holds Solarize from the call before, so finding the flags in it
    // shows that Cancel writes it.
    Steps c({[](HWND d) { YxTestDlgType(d, 21802, "7"); }});
    EXPECT_EQ(Y_DlgGetChange(nullptr, nullptr, &change, &process, flags, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(process, flags);
    EXPECT_EQ(change, 7);

    // refused values and entry errors
    const int beeps = dlgtest::Beeps();
    // OK refuses 65 for Mosaic with one beep and leaves the dialog open, and the end of the script
    // then cancels it.
    Steps r({[](HWND d) {
        YxTestDlgType(d, 21802, "65");
        YxTestDlgClick(d, IDOK);
    }});
    EXPECT_EQ(Y_DlgGetChange(nullptr, nullptr, &change, &process, DLG_IMG_MOSAIC, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(dlgtest::Beeps(), beeps + 1);
    // Processing is asked for but no process is named, which is a parameter error; the last call
    // names one and fails on the missing bitmap instead.
    EXPECT_EQ(Y_DlgGetChange(nullptr, nullptr, &change, &process, DLG_IMG_AUTOPROCESS, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetChange(nullptr, nullptr, nullptr, &process, DLG_IMG_HUE, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetChange(nullptr, nullptr, &change, &process, DLG_IMG_HUE | DLG_IMG_AUTOPROCESS, nullptr, nullptr),
              YX_ERR_BITMAP);
}

// A predefined filter comes back as a small number in a pointer variable, in the spatial or the
// binary output according to its kind, with the other output set to null.
TEST(FilterDialog, VariantsGiveThePredefinedFilters) {
    // Both start as non-null, so an output that should be cleared must really be written.
    void *spatial = reinterpret_cast<void *>(1), *binary = reinterpret_cast<void *>(1);
    uint32_t isSpatial = 9;
    std::string caption, label;
    std::vector<std::string> items;
    Steps s({[&](HWND d) {
                 caption = dlgtest::Caption(d), label = Text(d, 22001);
                 items = dlgtest::ComboItems(d, 22002);
                 YxTestDlgChoose(d, 22002, 1, FALSE);
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetFilter(nullptr, nullptr, &spatial, &binary, &isSpatial, DLG_IMG_SOBEL, nullptr, nullptr), YX_OK);
    EXPECT_EQ(caption, "Sobel Filter");
    EXPECT_EQ(label, "Filter &Value:");
    EXPECT_EQ(items, (std::vector<std::string>{"Horizontal", "Vertical"}));
    // Sobel's second variant, Vertical, is number 23.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(spatial), 23u);
    EXPECT_EQ(binary, nullptr);
    EXPECT_EQ(isSpatial, 1u);

    std::vector<std::string> kinds, variants;
    // With several kinds offered, the first list holds the kinds and the second the variants. The
    // variants are read after the kind is chosen, so they are those of the dilation filter.
    Steps b({[&](HWND d) {
                 caption = dlgtest::Caption(d);
                 kinds = dlgtest::ComboItems(d, 22002);
                 YxTestDlgChoose(d, 22002, 1, FALSE);
                 variants = dlgtest::ComboItems(d, 22004);
                 YxTestDlgChoose(d, 22004, 3, FALSE);
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetFilter(nullptr, nullptr, &spatial, &binary, &isSpatial, DLG_IMG_EROSION | DLG_IMG_DILATION, nullptr,
                             nullptr),
              YX_OK);
    EXPECT_EQ(caption, "Filter Image");
    EXPECT_EQ(kinds, (std::vector<std::string>{"Erosion Filter", "Dilation Filter"}));
    EXPECT_EQ(variants, (std::vector<std::string>{"Omnidirectional", "Horizontal", "Vertical", "Diagonal"}));
    // Dilation with Diagonal. The call started with spatial at 23 and binary at null, so both
    // outputs have changed over.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(binary), 7u);
    EXPECT_EQ(spatial, nullptr);
    EXPECT_EQ(isSpatial, 0u);

    // cancelled with several kinds: both outputs empty, the flag left alone
    isSpatial = 9;
    Steps c({[](HWND) {}});
    EXPECT_EQ(Y_DlgGetFilter(nullptr, nullptr, &spatial, &binary, &isSpatial, DLG_IMG_GRADIENT | DLG_IMG_LINESEG, nullptr,
                             nullptr),
              YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(spatial, nullptr);
    EXPECT_EQ(binary, nullptr);
    EXPECT_EQ(isSpatial, 9u);
    // A missing output for the flag and a flag value that the dialog does not accept are both
    // refused.
    EXPECT_EQ(Y_DlgGetFilter(nullptr, nullptr, &spatial, &binary, nullptr, DLG_IMG_SOBEL, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetFilter(nullptr, nullptr, &spatial, &binary, &isSpatial, 0x100, nullptr, nullptr), YX_ERR_PARAMETER);
}

// A choice found by its text: a renamed process is still found when its
// list entry carries the new name.
TEST(ChangeDialog, ProcessFoundByItsListText) {
    // The new name is set before the dialog opens, so that the list is filled with it; Solarize is
    // again entry 1.
    Y_DlgSetString(84, "Sun");
    int32_t change = 0;
    uint32_t process = 0;
    Steps s({[](HWND d) { YxTestDlgChoose(d, 21807, 1, FALSE); }, [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetChange(nullptr, nullptr, &change, &process, DLG_IMG_SHARPEN | DLG_IMG_SOLARIZE, nullptr, nullptr),
              YX_OK);
    // The string outlives the call, and other tests in this program look for the usual name, so it
    // is put back.
    Y_DlgSetString(84, "Solarize");
    EXPECT_EQ(process, DLG_IMG_SOLARIZE);
}

// ---- angle ------------------------------------------------------------------

TEST(AngleDialog, EntryClampsChecksAndWriteBack) {
    // One call with its expected results; shown tells whether a dialog opened, and flagWritten
    // whether flag may have changed.
    struct Case {
        uint32_t flags;
        int32_t angle;
        uint32_t flag, *resize;
        int status;
        int32_t angleAfter;
        bool shown, flagWritten;
    };
    uint32_t q = 3;
    // Angles are in hundredths of a degree, so 40000 is past a full turn and 4501 past the 45
    // degrees of a shear. Parameter errors leave the angle at 100, while the call without a bitmap
    // has already turned 40000 into 0: the angle is limited before the bitmap is checked.
    const Case cases[] = {
        {DLG_IMG_ROTATE, 40000, 1, nullptr, YX_ERR_DLG_CANCELLED, 0, true, true},
        {DLG_IMG_SHEAR, 4501, 1, nullptr, YX_ERR_DLG_CANCELLED, 0, true, true},
        {7, 100, 1, nullptr, YX_ERR_PARAMETER, 100, false, false},
        {DLG_IMG_ROTATE | DLG_IMG_SHOWRESIZEOPT, 100, 1, nullptr, YX_ERR_PARAMETER, 100, false, false},
        {1, 100, 1, nullptr, YX_ERR_PARAMETER, 100, false, false},
        {DLG_IMG_ROTATE | DLG_IMG_AUTOPROCESS, 40000, 1, nullptr, YX_ERR_BITMAP, 0, false, false},
        {DLG_IMG_ROTATE | DLG_IMG_SHOWRESIZEOPT, 100, 1, &q, YX_ERR_DLG_CANCELLED, 0, true, true},
    };
    for (const Case &c : cases) {
        int32_t angle = c.angle;
        uint32_t flag = c.flag;
        COLORREF back = RGB(1, 2, 3);
        // A step that does nothing, so any dialog that opens ends by Cancel.
        Steps s({[](HWND) {}});
        EXPECT_EQ(Y_DlgGetAngle(nullptr, nullptr, &angle, &flag, c.resize, &back, c.flags, nullptr, nullptr), c.status)
            << c.flags;
        EXPECT_EQ(angle, c.angleAfter) << c.flags;
        EXPECT_EQ(s.Shown(), c.shown) << c.flags;
        EXPECT_EQ(back, RGB(1, 2, 3));
        // On an entry error the flag must be as passed.
        if (!c.flagWritten) EXPECT_EQ(flag, c.flag);
    }
    EXPECT_EQ(q, 0u) << "3 is no quality: None";
    int32_t angle = 0;
    uint32_t flag = 0;
    EXPECT_EQ(Y_DlgGetAngle(nullptr, nullptr, &angle, &flag, nullptr, nullptr, DLG_IMG_ROTATE, nullptr, nullptr),
              YX_ERR_PARAMETER)
        << "a missing background colour";
}

// First the typed values one at a time, then the scroll bar, checkbox and radio buttons in one
// dialog, and last the two ways of ending at 0.
TEST(AngleDialog, TypedAnglesScrollAndCheckbox) {
    struct Case {
        uint32_t op;
        const char *typed;
        int status;
        int32_t angle;
    };
    // Typed degrees are rounded to hundredths, so -10.004 gives -1000. A full turn either way is
    // accepted and comes back as 0, while -359.99 stays -35999. Values past the limit are refused
    // by OK, and the cancel that follows gives 0.
    const Case cases[] = {{DLG_IMG_ROTATE, "-10.004", YX_OK, -1000},
                          {DLG_IMG_ROTATE, "-1", YX_OK, -100},        {DLG_IMG_ROTATE, "-360", YX_OK, 0}, {DLG_IMG_ROTATE, "360", YX_OK, 0},
                          {DLG_IMG_ROTATE, "-359.99", YX_OK, -35999},       {DLG_IMG_ROTATE, "360.01", YX_ERR_DLG_CANCELLED, 0},
                          {DLG_IMG_SHEAR, "45", YX_OK, 4500},       {DLG_IMG_SHEAR, "45.01", YX_ERR_DLG_CANCELLED, 0},
                          {DLG_IMG_ROTATE, "1e30", YX_ERR_DLG_CANCELLED, 0}};
    for (const Case &c : cases) {
        // 1234 suits both operations and is shown as 12.34; it also differs from each expected
        // result.
        int32_t angle = 1234;
        uint32_t flag = 0;
        COLORREF back = 0;
        std::string shown, caption, box;
        Steps s({[&](HWND d) {
                     shown = Text(d, 21901), caption = dlgtest::Caption(d), box = Text(d, 21903);
                     YxTestDlgType(d, 21901, c.typed);
                 },
                 [](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(Y_DlgGetAngle(nullptr, nullptr, &angle, &flag, nullptr, &back, c.op, nullptr, nullptr), c.status)
            << c.typed;
        EXPECT_EQ(angle, c.angle) << c.typed;
        EXPECT_EQ(shown, "12.34");
        EXPECT_EQ(caption, c.op == DLG_IMG_ROTATE ? "Rotate" : "Shear");
        EXPECT_EQ(box, c.op == DLG_IMG_ROTATE ? "Resi&ze" : "&Horizontal");
    }
    // scroll codes in degrees; the checkbox resets the angle; radio buttons choose the quality
    int32_t angle = 1000;
    uint32_t flag = 0, quality = 0;
    COLORREF back = 0;
    std::vector<std::string> seen;
    int thumb = 0;
    bool radios = false;
    Steps s({[&](HWND d) {
                 radios = dlgtest::Visible(d, 21910);
                 HWND bar = GetDlgItem(d, 21902);
                 for (int code : {SB_LINERIGHT, SB_PAGELEFT, SB_LEFT}) {
                     SendMessageA(d, WM_HSCROLL, code, LPARAM(bar));
                     seen.push_back(Text(d, 21901));
                 }
                 // Read while the bar stands at its left end: -3600 for -360.00 shows that the bar
                 // counts in tenths of a degree.
                 thumb = dlgtest::Thumb(d, 21902);
                 // The position travels in the upper 16 bits of the message, so a negative one
                 // must keep its sign there. -123 tenths are shown as -12.30.
                 SendMessageA(d, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, uint16_t(-123)), LPARAM(bar));
                 seen.push_back(Text(d, 21901));
                 // Ticks the box, which starts clear, so flag comes back as 1, and sets the angle
                 // shown to 0.00.
                 YxTestDlgClick(d, 21903);
                 seen.push_back(Text(d, 21901));
                 YxTestDlgClick(d, 21911);
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetAngle(nullptr, nullptr, &angle, &flag, &quality, &back, DLG_IMG_ROTATE | DLG_IMG_SHOWRESIZEOPT,
                            nullptr, nullptr),
              YX_OK);
    EXPECT_TRUE(radios);
    EXPECT_EQ(seen, (std::vector<std::string>{"11.00", "1.00", "-360.00", "-12.30", "0.00"}));
    EXPECT_EQ(thumb, -3600);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(quality, uint32_t(ROTATE_BICUBIC));

    // the leftmost end is -360.00, which OK turns into 0
    angle = 100;
    Steps left({[](HWND d) { SendMessageA(d, WM_HSCROLL, SB_LEFT, LPARAM(GetDlgItem(d, 21902))); },
                [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetAngle(nullptr, nullptr, &angle, &flag, nullptr, &back, DLG_IMG_ROTATE, nullptr, nullptr), YX_OK);
    EXPECT_EQ(angle, 0);

    // Cancel gives 0 whatever was typed; the flag is the box's last state
    angle = 500, flag = 1;
    Steps c({[](HWND d) {
        YxTestDlgType(d, 21901, "33");
        YxTestDlgClick(d, 21903);
    }});
    EXPECT_EQ(Y_DlgGetAngle(nullptr, nullptr, &angle, &flag, nullptr, &back, DLG_IMG_SHEAR, nullptr, nullptr),
              YX_ERR_DLG_CANCELLED);
    // Neither the 500 passed in nor the 33 typed survives. The flag went in as 1, so one click
    // leaves 0.
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(flag, 0u);
}

// The rotation auto-processed at 90, 180 and 270 degrees equals pamflip's
// turn of the same picture, and the preview equals the reduced copy turned.
TEST(AngleDialog, RightAnglesMatchPamflipAndThePreview) {
    dlgtest::Scratch s;
    const std::string in = s.File("in.ppm");
    // Unequal, odd sides make swapped dimensions or a row or column out of place show up.
    ASSERT_TRUE(s.Tool("convert -size 37x23 gradient:orange-teal -depth 8 ppm:'" + in + "'"));
    const pnm_oracle::Image src = pnm_oracle::ReadPnm(in);
    struct Case {
        int32_t angle;
        const char *flip;
    };
    // Positive angles turn clockwise: 9000 is compared with -cw and 27000 with -ccw.
    for (const Case &c : {Case{9000, "-cw"}, Case{18000, "-r180"}, Case{27000, "-ccw"}}) {
        // A new bitmap for each angle, as processing replaces the picture in place.
        dlgtest::Bitmap bmp(src);
        const std::string out = s.File("flip.ppm");
        ASSERT_TRUE(s.Tool(std::string("pamflip ") + c.flip + " '" + in + "' > '" + out + "'"));
        const pnm_oracle::Image want = pnm_oracle::ReadPnm(out);
        int32_t angle = c.angle;
        // With the resize box ticked the result takes the turned size, 23 by 37 for 90 degrees, as
        // pamflip's does.
        uint32_t flag = 1;
        // A colour that the picture does not contain, so background showing at an edge would break
        // the comparison.
        COLORREF back = RGB(255, 0, 255);
        std::vector<uint8_t> shown, byHand;
        Steps st({[&](HWND d) {
                      int w = 0, h = 0;
                      shown = dlgtest::ReadControl(d, 21904, &w, &h);
                      // The dialog's own reduced copy is turned with the same arguments. This
                      // happens inside the step because the record belongs to the open dialog.
                      byHand = dlgtest::DrawnByHand(&dlgtest::Record(d)->preview, w, h, [&](struct_YORL_Bitmap *b) {
                          return Y_RotateBitmap(b, c.angle, ROTATE_RESIZE, back);
                      });
                  },
                  [](HWND d) { YxTestDlgClick(d, IDOK); }});
        // Stops the test on failure, since an unturned bitmap would make the comparisons below
        // meaningless.
        ASSERT_EQ(Y_DlgGetAngle(nullptr, &bmp.b, &angle, &flag, nullptr, &back,
                                DLG_IMG_ROTATE | DLG_IMG_SHOWPREVIEW | DLG_IMG_AUTOPROCESS, nullptr, nullptr),
                  YX_OK);
        EXPECT_EQ(shown, byHand) << c.angle;
        EXPECT_EQ(bmp.b.nWidth, want.width) << c.angle;
        EXPECT_EQ(bmp.b.nHeight, want.height) << c.angle;
        EXPECT_EQ(bmp.Rgb(), dlgtest::Samples(want)) << c.angle;
    }
}

// ---- size -------------------------------------------------------------------

TEST(SizeDialog, ClampsKeepAspectAndWriteBack) {
    {
        // One side below and one above the limits of 1 and 32767. The dialog shows the adjusted
        // values, and they come back even though it is cancelled. Asking for a preview without a
        // bitmap does not stop it from opening.
        int32_t w = 0, h = 40000;
        std::string sw, sh, caption;
        bool keep = false;
        Steps s({[&](HWND d) {
            sw = Text(d, 21502), sh = Text(d, 21504), caption = dlgtest::Caption(d);
            keep = IsDlgButtonChecked(d, 21501) == BST_CHECKED;
        }});
        EXPECT_EQ(Y_DlgGetSize(nullptr, nullptr, &w, &h, DLG_IMG_RESAMPLE | DLG_IMG_SHOWPREVIEW, nullptr, nullptr),
                  YX_ERR_DLG_CANCELLED);
        EXPECT_EQ(sw, "1");
        EXPECT_EQ(sh, "32767");
        EXPECT_EQ(caption, "Resample");
        EXPECT_TRUE(keep);
        EXPECT_EQ(w, 1);
        EXPECT_EQ(h, 32767);
    }
    {
        // Keep-aspect is on from the start: width 200 of 400 gives 200 * 300 / 400 = 150 for the
        // height.
        int32_t w = 400, h = 300;
        std::string sh;
        Steps s({[&](HWND d) {
                     YxTestDlgType(d, 21502, "200");
                     sh = Text(d, 21504);
                 },
                 [](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(Y_DlgGetSize(nullptr, nullptr, &w, &h, DLG_IMG_RESIZE, nullptr, nullptr), YX_OK);
        EXPECT_EQ(sh, "150");
        EXPECT_EQ(w, 200);
        EXPECT_EQ(h, 150);
    }
    {
        // At 300 by 100 a width of 1 gives a height of a third, which becomes 0. OK refuses it and
        // moves the focus to the height, though that was not the field typed in. Cancel then
        // returns 1 and 0 as they stood.
        int32_t w = 300, h = 100;
        int focus = 0;
        const int beeps = dlgtest::Beeps();
        Steps s({[&](HWND d) {
            YxTestDlgType(d, 21502, "1");
            YxTestDlgClick(d, IDOK);
            focus = GetDlgCtrlID(GetFocus());
        }});
        EXPECT_EQ(Y_DlgGetSize(nullptr, nullptr, &w, &h, DLG_IMG_BICUBIC, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
        EXPECT_EQ(focus, 21504) << "height 0 is refused";
        EXPECT_EQ(dlgtest::Beeps(), beeps + 1);
        EXPECT_EQ(w, 1);
        EXPECT_EQ(h, 0);
    }
    {
        // without keep-aspect the other side stays; a page step of 100
        int32_t w = 400, h = 300;
        Steps s({[&](HWND d) {
                     // Clears keep-aspect, which starts ticked. The height therefore stays 300
                     // when the width is typed, and one page step makes it 400.
                     YxTestDlgClick(d, 21501);
                     YxTestDlgType(d, 21502, "123");
                     SendMessageA(d, WM_HSCROLL, SB_PAGERIGHT, LPARAM(GetDlgItem(d, 21505)));
                 },
                 [](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(Y_DlgGetSize(nullptr, nullptr, &w, &h, DLG_IMG_RESIZE, nullptr, nullptr), YX_OK);
        EXPECT_EQ(w, 123);
        EXPECT_EQ(h, 400);
    }
    int32_t w = 1, h = 1;
    // The calls below must fail on entry, so the script itself reports a failure if a dialog
    // opens.
    Steps never({[](HWND) { ADD_FAILURE() << "a dialog opened"; }});
    EXPECT_EQ(Y_DlgGetSize(nullptr, nullptr, &w, &h, 4, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetSize(nullptr, nullptr, &w, &h, 3, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgGetSize(nullptr, nullptr, &w, &h, DLG_IMG_RESIZE | DLG_IMG_AUTOPROCESS, nullptr, nullptr), YX_ERR_BITMAP);
    EXPECT_EQ(Y_DlgGetSize(nullptr, nullptr, nullptr, &h, DLG_IMG_RESIZE, nullptr, nullptr), YX_ERR_PARAMETER);
}

// The dialog's processing is compared with a direct call to Y_SizeBitmap on a second bitmap made
// from the same picture.
TEST(SizeDialog, AutoProcessResizesWithTheMethod) {
    dlgtest::Scratch s;
    const std::string in = s.File("in.ppm");
    ASSERT_TRUE(s.Tool("convert -size 40x30 gradient:red-blue -depth 8 ppm:'" + in + "'"));
    const pnm_oracle::Image src = pnm_oracle::ReadPnm(in);
    dlgtest::Bitmap mine(src), direct(src);
    int32_t w = 40, h = 30;
    int user = 0;
    // The log is shared between tests, and the comparison at the end expects exactly one entry.
    dlgtest::HelpLog().clear();
    Steps st({[](HWND d) {
                  // Keep-aspect turns the typed width of 20 into 20 by 15 for the 40 by 30
                  // picture.
                  YxTestDlgType(d, 21502, "20");
                  YxTestDlgClick(d, 21506);
              },
              [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetSize(nullptr, &mine.b, &w, &h, DLG_IMG_RESAMPLE | DLG_IMG_AUTOPROCESS, dlgtest::Help, &user), YX_OK);
    // The direct call names the method that the resample flag must select in the dialog.
    ASSERT_EQ(Y_SizeBitmap(&direct.b, 20, 15, RESIZE_FAVORBLACK_OR_RESAMPLE), YX_OK);
    EXPECT_EQ(mine.b.nWidth, 20);
    EXPECT_EQ(mine.b.nHeight, 15);
    EXPECT_EQ(mine.Rgb(), direct.Rgb());
    // The user pointer given to the dialog must reach the help callback unchanged.
    EXPECT_EQ(dlgtest::HelpLog(), (std::vector<dlgtest::HelpCall>{{DLG_HELP_GETSIZE, -1, &user}}));
}

} // namespace

} // namespace choices_test
