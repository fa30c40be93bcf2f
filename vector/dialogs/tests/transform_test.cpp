// The text table, and the transformation, camera, render, view-mode and
// hit-test dialogs driven by script.
#include "dlg_script.h"

#include <yx/yxdisplay.h>

#include <cmath>
#include <cstring>

using namespace vd;
using vt::P;

namespace {

// ---- the text table ----------------------------------------------------------

TEST(VecDlgTexts, IndicesAndEmptySlots) {
    // The length starts at a value no text can have, so the comparison below passes only if the
    // call has written it.
    int32_t len = -5;
    EXPECT_EQ(Y_VecDlgGetStringLen(205, &len), YX_OK);
    EXPECT_EQ(len, static_cast<int32_t>(std::strlen("Cannot load bitmap!")));
    // 205 is accepted above and 206 is refused here, so the table ends at 205; -1 covers the lower
    // end. Reading the length, reading the text and setting it must all refuse the same indices.
    for (int32_t bad : {206, -1}) {
        EXPECT_EQ(Y_VecDlgGetStringLen(bad, &len), YX_ERR_PARAMETER) << bad;
        char buf[8];
        EXPECT_EQ(Y_VecDlgGetString(bad, buf), YX_ERR_PARAMETER) << bad;
        EXPECT_EQ(Y_VecDlgSetString(bad, "x"), YX_ERR_PARAMETER) << bad;
    }
    EXPECT_EQ(Y_VecDlgGetStringLen(0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_VecDlgSetString(3, nullptr), YX_ERR_PARAMETER);

    char buf[256];
    ASSERT_EQ(Y_VecDlgGetString(202, buf), YX_OK);
    // The text comes back with its %s in place: the table hands out the raw format and leaves
    // filling in the layer name to whoever shows it.
    EXPECT_STREQ(buf, "This will delete all objects inside layer:\n%s\n\nAre you sure you want to continue?");
    ASSERT_EQ(Y_VecDlgGetString(93, buf), YX_OK);
    EXPECT_STREQ(buf, "Dast-Dot-Dot");

    // an empty text empties the slot; the hit-test dialog then shows it empty
    EXPECT_EQ(Y_VecDlgSetString(37, ""), YX_OK);
    EXPECT_EQ(Y_VecDlgGetStringLen(37, &len), YX_OK);
    EXPECT_EQ(len, 0);
    // Slot 36 supplies the dialog's caption and slot 37 the text of item 28033. Changing both
    // before the dialog opens shows that it takes its wording from the table at that time.
    EXPECT_EQ(Y_VecDlgSetString(36, "Picking"), YX_OK);
    vt::Drawing d;
    // Both start as "?" because the frame text is expected to be empty; an empty start value would
    // also pass if the script step had never run.
    std::string caption = "?", frame = "?";
    {
        Script s;
        s << [&](HWND h) {
            char c[64] = {};
            GetWindowTextA(h, c, sizeof c);
            caption = c;
            frame = ItemText(h, 28033);
            Cancel(h);
        };
        EXPECT_EQ(Y_VecDlgHitTest(nullptr, &d, nullptr, 0), -150);
    }
    EXPECT_EQ(caption, "Picking");
    EXPECT_EQ(frame, "");
    // The setters take no drawing or dialog, so the changed texts would carry over into tests that
    // run later. Both slots are put back here.
    EXPECT_EQ(Y_VecDlgSetString(37, "Distance"), YX_OK);
    EXPECT_EQ(Y_VecDlgSetString(36, "Hit Test Options"), YX_OK);
}

// Each call returns the font that was set before it: nothing, then a, then b. The first
// expectation therefore needs every earlier test to have left no font set. The last call, with
// null, takes b out of use before the two fonts are deleted, so no deleted handle stays
// registered.
TEST(VecDlgTexts, CallersFontIsHandedBack) {
    LOGFONTA lf{};
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT a = CreateFontIndirectA(&lf), b = CreateFontIndirectA(&lf);
    EXPECT_EQ(Y_VecDlgSetFont(a), nullptr);
    EXPECT_EQ(Y_VecDlgSetFont(b), a);
    EXPECT_EQ(Y_VecDlgSetFont(nullptr), b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(a));
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

// ---- hit-test options ------------------------------------------------------------

TEST(VecDlgHitTest, NotANumberBeepsAndStaysThenOkWritesTwoBits) {
    vt::Drawing d;
    _VECTORHITTEST start{12, 3, 0xF0u | VECTOR_HITTEST_IGNORESELECTED};
    ASSERT_EQ(Y_VecSetHitTest(&d, &start), YX_OK);
    // Cleared after the set-up, so that Beeps() counts only what the dialog causes.
    YxTestUserLogClear();
    Script s;
    bool stayed = false, ignoreShown = false;
    std::string shown;
    // The two steps run against the same dialog. OK on "abc" is refused, so the dialog is still
    // open when the second step arrives; it corrects the field and presses OK again.
    s << [&](HWND h) {
        shown = ItemText(h, 28034);
        ignoreShown = IsDlgButtonChecked(h, 28038) == BST_CHECKED;
        SetDlgItemTextA(h, 28034, "abc");
        Ok(h);
    } << [&](HWND h) {
        // A refused OK must also put the focus back on the field that holds the bad text.
        stayed = IsWindow(h) && GetFocus() == GetDlgItem(h, 28034);
        SetDlgItemTextA(h, 28034, "7");
        // The first click turns closed figures on; the second turns ignore-selected off, which the
        // starting flags had on. With the 0xF0 bits dropped as well, only
        // VECTOR_HITTEST_CLOSEDFIGURES is left in the result.
        YxTestDlgClick(h, 28037);
        YxTestDlgClick(h, 28038);
        Ok(h);
    };
    _VECTORHITTEST rec{};
    // No record is passed, so the result can only be seen in the drawing, which is read back
    // below.
    ASSERT_EQ(Y_VecDlgHitTest(nullptr, &d, nullptr, VECTOR_DLG_AUTOPROCESS), YX_OK);
    EXPECT_EQ(shown, "3");
    EXPECT_TRUE(ignoreShown);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(Beeps(), 1);
    ASSERT_EQ(Y_VecGetHitTest(&d, &rec), YX_OK);
    EXPECT_EQ(rec.nDistance, 7);
    EXPECT_EQ(rec.dwFlags, static_cast<uint32_t>(VECTOR_HITTEST_CLOSEDFIGURES)); // the other bits are gone
}

// Without VECTOR_DLG_AUTOPROCESS, OK fills the caller's record (9 becomes 12) and the drawing
// keeps its own distance. After Cancel the typed 44 must not reach the record, even with
// autoprocess set.
TEST(VecDlgHitTest, RecordOnlyWithoutAutoprocessAndCancel) {
    vt::Drawing d;
    _VECTORHITTEST before{};
    Y_VecGetHitTest(&d, &before);
    _VECTORHITTEST rec{12, 9, 0};
    {
        Script s;
        s << [](HWND h) {
            SetDlgItemTextA(h, 28034, "12");
            Ok(h);
        };
        EXPECT_EQ(Y_VecDlgHitTest(nullptr, &d, &rec, 0), YX_OK);
    }
    EXPECT_EQ(rec.nDistance, 12);
    _VECTORHITTEST after{};
    Y_VecGetHitTest(&d, &after);
    EXPECT_EQ(after.nDistance, before.nDistance);
    {
        Script s;
        s << [](HWND h) {
            SetDlgItemTextA(h, 28034, "44");
            Cancel(h);
        };
        EXPECT_EQ(Y_VecDlgHitTest(nullptr, &d, &rec, VECTOR_DLG_AUTOPROCESS), -150);
    }
    EXPECT_EQ(rec.nDistance, 12);
    // No script is alive at this point: a null drawing has to be refused without a dialog waiting
    // for input.
    EXPECT_EQ(Y_VecDlgHitTest(nullptr, nullptr, &rec, 0), YX_ERR_PARAMETER);
}

// ---- transformations ------------------------------------------------------------

// A drawing whose objects span 0..200 in x and 0..100 in y, flat.
struct Transform : ::testing::Test {
    // The fixture gives each test a fresh drawing; layer and rect are filled by SetUp, and tests
    // that work on a selection pass rect to Y_VecSelectObject.
    vt::Drawing d;
    _VECTORLAYER layer{};
    _VECTOROBJECT rect{};
    // The rectangle's 200 by 100 extent is what the expected numbers in the tests rest on:
    // translation steps and limits, and the scaled sizes. The log is cleared last, so nothing done
    // here counts as a beep.
    void SetUp() override {
        layer = vt::ActiveLayer(&d);
        _VECTORRECTANGLE r = vt::Rect(P(0, 0), P(200, 100), vt::Pen(RGB(0, 0, 255)), vt::Brush(RGB(255, 0, 0)));
        ASSERT_EQ(Y_VecAddObject(&d, &layer, VECTOR_RECTANGLE, &r, &rect), YX_OK);
        const RECT vp{0, 0, 300, 200};
        Y_VecSetViewport(&d, &vp);
        YxTestUserLogClear();
    }
    // Reads the drawing's own view setting, not the dialog's: 0 is rotation, 1 scale, 2
    // translation. Another number gives a zero point.
    _VECTORPOINT View(int which) {
        _VECTORPOINT p{};
        if (which == 0) Y_VecGetRotation(&d, &p);
        if (which == 1) Y_VecGetScale(&d, &p);
        if (which == 2) Y_VecGetTranslation(&d, &p);
        return p;
    }
};

TEST_F(Transform, OutOfRangeFieldsBeepAndClampOnEnter) {
    // mode picks the dialog as in View(). 400 is cut to the rotation limit 360, 0.01 is raised to
    // the smallest scale 0.1, and -250 stops at -100, half the drawing's 200 width. "abc" is read
    // as 0.
    struct Case {
        int mode;
        const char *typed;
        const char *shown;
    } cases[] = {{0, "400", "360.000000"}, {1, "0.01", "0.100000"}, {2, "-250", "-100.000000"}, {0, "abc", "0.000000"}};
    for (const Case &c : cases) {
        YxTestUserLogClear();
        std::string shown, other;
        bool open = false;
        Script s;
        // Enter in a field applies the value without closing the dialog, so a second step can look
        // at the corrected text and then cancel.
        s << [&](HWND h) {
            YxTestDlgType(h, 28002, c.typed);
            Enter();
        } << [&](HWND h) {
            open = IsWindow(h) != FALSE;
            shown = ItemText(h, 28002);
            other = ItemText(h, 28005);
            Cancel(h);
        };
        int r = c.mode == 0   ? Y_VecDlgRotate(nullptr, &d, nullptr, nullptr, 0)
                : c.mode == 1 ? Y_VecDlgScale(nullptr, &d, nullptr, nullptr, 0)
                              : Y_VecDlgTranslate(nullptr, &d, nullptr, 0);
        EXPECT_EQ(r, -150) << c.typed;
        EXPECT_TRUE(open) << c.typed;
        EXPECT_EQ(shown, c.shown) << c.typed;
        // strcmp is nonzero for the numeric cases, which expect one beep. "abc" expects none,
        // because the 0 it becomes lies inside the rotation range.
        EXPECT_EQ(Beeps(), std::strcmp(c.typed, "abc") ? 1 : 0) << c.typed;
        // scale with "All" copies the applied field to the others
        if (c.mode == 1) EXPECT_EQ(other, "0.100000");
    }
}

TEST_F(Transform, HeldScaleButtonsStepEveryTickAndPassTheMinimum) {
    _VECTORPOINT v{1, 1, 1, 0};
    std::string x, z;
    {
        Script s;
        s << [&](HWND h) {
            // Each tick adds 0.1, so three ticks take 1 to 1.3, and the linked fields follow.
            YxTestDlgHold(h, 28001, 3, 100); // "+ X", all three with "All"
            x = ItemText(h, 28002);
            z = ItemText(h, 28008);
            Ok(h);
        };
        ASSERT_EQ(Y_VecDlgScale(nullptr, &d, &v, nullptr, VECTOR_DLG_AUTOPROCESS), YX_OK);
    }
    EXPECT_EQ(x, "1.300000");
    EXPECT_EQ(z, "1.300000");
    EXPECT_NEAR(v.x, 1.3, 1e-9);
    EXPECT_NEAR(v.z, 1.3, 1e-9);
    // Y is read from the drawing here: autoprocess must carry over the linked axes too, not just
    // the one whose button was held.
    EXPECT_NEAR(View(1).y, 1.3, 1e-9);

    // "All" off: only x moves; "- X" held past 0.1 goes on below it
    YxTestUserLogClear();
    {
        Script s;
        s << [&](HWND h) {
            // The "All" box is on whenever the dialog opens, so one click turns it off.
            YxTestDlgClick(h, 28010);
            // v still holds 1.3 from the first dialog; 14 ticks of 0.1 bring x to -0.1, below the
            // 0.1 minimum.
            YxTestDlgHold(h, 28003, 14, 100);
            x = ItemText(h, 28002);
            Ok(h);
        };
        ASSERT_EQ(Y_VecDlgScale(nullptr, &d, &v, nullptr, 0), YX_OK);
    }
    EXPECT_EQ(x, "-0.100000");
    // OK applies the fields, which clamps to the range with a beep
    EXPECT_NEAR(v.x, 0.1, 1e-9);
    EXPECT_EQ(Beeps(), 1);
    // With "All" off, neither the held button nor the clamping of x on OK may touch y.
    EXPECT_NEAR(v.y, 1.3, 1e-9);
    EXPECT_NEAR(View(1).x, 1.3, 1e-9); // no autoprocess: the drawing keeps its scale
}

TEST_F(Transform, TranslationRangeFollowsTheExtent) {
    _VECTORPOINT v{};
    std::string x, z;
    Script s;
    s << [&](HWND h) {
        YxTestDlgHold(h, 28001, 3, 100);
        x = ItemText(h, 28002);
        YxTestDlgHold(h, 28007, 2, 100); // "+ Z": a flat drawing has no z range
        z = ItemText(h, 28008);
        // From 6, another 60 ticks of 2 would reach 126. The result must be held at 100, half of
        // the 200 extent. Z has no extent, so both its step and its range are 0.
        YxTestDlgHold(h, 28001, 60, 100);
        Ok(h);
    };
    ASSERT_EQ(Y_VecDlgTranslate(nullptr, &d, &v, 0), YX_OK);
    EXPECT_EQ(x, "6.000000"); // 1 % of 200 a tick
    EXPECT_EQ(z, "0.000000");
    EXPECT_DOUBLE_EQ(v.x, 100.0);
    EXPECT_DOUBLE_EQ(v.z, 0.0);
}

// With VECTOR_DLG_SELECTED_ONLY the buttons change the selected objects themselves. The record
// still reports the view scale, which stays 1, and the fields and the reset button are hidden.
TEST_F(Transform, SelectedOnlyScalesTheObjectsAndKeepsTheViewScale) {
    ASSERT_EQ(Y_VecSelectObject(&d, &rect, 1), YX_OK);
    bool fieldsHidden = false, resetHidden = false;
    // Starts at zero so that the 1.0 expected for x and y must have been written by the call.
    _VECTORPOINT v{0, 0, 0, 0};
    Script s;
    s << [&](HWND h) {
        fieldsHidden = !Shown(h, 28002) && !Shown(h, 28005) && !Shown(h, 28008);
        resetHidden = !Shown(h, 28011);
        YxTestDlgClick(h, 28010); // "All" off
        YxTestDlgHold(h, 28004, 2, 100); // "+ Y"
        Ok(h);
    };
    ASSERT_EQ(Y_VecDlgScale(nullptr, &d, &v, nullptr, VECTOR_DLG_AUTOPROCESS | VECTOR_DLG_SELECTED_ONLY), YX_OK);
    EXPECT_TRUE(fieldsHidden);
    EXPECT_TRUE(resetHidden);
    EXPECT_DOUBLE_EQ(v.x, 1.0);
    EXPECT_DOUBLE_EQ(v.y, 1.0);
    _VECTORPOINT lo{}, hi{};
    ASSERT_EQ(Y_VecGetObjectParallelogram(&d, nullptr, &lo, &hi, 0), YX_OK);
    EXPECT_NEAR(hi.x - lo.x, 200.0, 1e-6);
    // The steps multiply: 100 * 1.1 * 1.1 is 121, where adding 0.1 twice would give 120. X stays
    // at 200 because "All" was turned off before the hold.
    EXPECT_NEAR(hi.y - lo.y, 121.0, 1e-6); // 1.1 twice
}

// Covers both kinds of change: the first dialog turns the view with the preview showing, the
// second moves the selected object. Autoprocess is set in both, so only Cancel keeps the changes
// out of the drawing.
TEST_F(Transform, CancelAfterChangesLeavesTheDrawingUntouched) {
    ASSERT_EQ(Y_VecSelectObject(&d, &rect, 1), YX_OK);
    _VECTORPOINT lo0{}, hi0{};
    Y_VecGetObjectParallelogram(&d, nullptr, &lo0, &hi0, 0);
    const _VECTORPOINT rot0 = View(0);
    {
        Script s;
        s << [](HWND h) {
            YxTestDlgHold(h, 28001, 4, 100);
            Cancel(h);
        };
        EXPECT_EQ(Y_VecDlgRotate(nullptr, &d, nullptr, nullptr, VECTOR_DLG_AUTOPROCESS | VECTOR_DLG_SHOWPREVIEW), -150);
    }
    {
        Script s;
        s << [](HWND h) {
            YxTestDlgHold(h, 28004, 4, 100);
            Cancel(h);
        };
        EXPECT_EQ(Y_VecDlgTranslate(nullptr, &d, nullptr, VECTOR_DLG_AUTOPROCESS | VECTOR_DLG_SELECTED_ONLY), -150);
    }
    _VECTORPOINT lo{}, hi{};
    Y_VecGetObjectParallelogram(&d, nullptr, &lo, &hi, 0);
    // The bounds would reveal a moved object; the rotation compared below would reveal a changed
    // view.
    EXPECT_TRUE(Y_VecPointIsEqual(&lo, &lo0) && Y_VecPointIsEqual(&hi, &hi0));
    const _VECTORPOINT rot = View(0);
    EXPECT_TRUE(Y_VecPointIsEqual(&rot, &rot0));
    EXPECT_EQ(Y_VecDlgRotate(nullptr, nullptr, nullptr, nullptr, 0), YX_ERR_PARAMETER);
}

TEST_F(Transform, CameraDistanceClampsAndResetGivesTheDefault) {
    _VECTORCAMERA cam{};
    cam.nSize = 60;
    Y_VecGetCamera(&d, &cam);
    // Half a unit below the upper limit of 1000000, so the held button runs into it.
    cam.Distance = 999999.5;
    cam.Theta = 30;
    std::string dist, theta, label;
    Script s;
    s << [&](HWND h) {
        label = ItemText(h, 28001);
        YxTestDlgHold(h, 28007, 3, 100); // "+ Distance"
        // The distance is read before the reset button is clicked and theta after it. Perspective
        // is switched last, so the reset cannot undo it.
        dist = ItemText(h, 28008);
        YxTestDlgClick(h, 28011);
        theta = ItemText(h, 28002);
        YxTestDlgClick(h, 28010); // perspective on
        Ok(h);
    };
    _VECTORCAMERA def{};
    def.nSize = 60;
    {
        // The expected values come from a fresh drawing whose camera was set with null, so the
        // test follows the library's defaults instead of repeating them as numbers.
        vt::Drawing fresh;
        Y_VecSetCamera(&fresh, nullptr);
        Y_VecGetCamera(&fresh, &def);
    }
    ASSERT_EQ(Y_VecDlgCamera(nullptr, &d, &cam, 0), YX_OK);
    EXPECT_EQ(label, "+ Theta");
    EXPECT_EQ(dist, "1000000.000000");
    char want[64];
    // The fields show six decimals, so the default is formatted the same way before the texts are
    // compared.
    std::snprintf(want, sizeof want, "%.6f", def.Theta);
    EXPECT_EQ(theta, want);
    EXPECT_DOUBLE_EQ(cam.Theta, def.Theta);
    EXPECT_EQ(cam.UsePerspective, 1);
}

// The preview shows the working drawing as Y_VecRealize renders it.
TEST_F(Transform, PreviewEqualsRealizeOfTheWorkingDrawing) {
    std::vector<uint8_t> shown;
    int w = 0, h = 0;
    RECT vp{};
    Script s;
    s << [&](HWND dlg) {
        YxTestDlgHold(dlg, 28001, 3, 100); // rotate x by 30
        YxTestDlgHold(dlg, 28007, 1, 100); // and z by 10
        // Pending messages are handled first, so the preview has been painted with the new angles
        // before its pixels are read.
        YxTestPump();
        HWND area = GetDlgItem(dlg, 28012);
        RECT r;
        GetClientRect(area, &r);
        w = r.right;
        h = r.bottom;
        // In a viewport, right and bottom are used as width and height, as the loops below show.
        // For w = 100 this covers columns 2 to 98 and leaves the frame out.
        vp = RECT{2, 2, w - 3, h - 3};
        // Three bytes a pixel with no padding between rows; the index computed in the comparison
        // depends on this.
        shown.resize(static_cast<size_t>(w) * h * 3);
        YxTestReadWindow(area, 0, 0, w, h, shown.data());
        Cancel(dlg);
    };
    ASSERT_EQ(Y_VecDlgRotate(nullptr, &d, nullptr, nullptr, VECTOR_DLG_SHOWPREVIEW), -150);
    // Stops here if the script never ran or the preview is too small to prove anything.
    ASSERT_GT(w, 20);

    vt::Drawing work;
    // The dialog was cancelled, so d still has its original view. The dialog's working state is
    // rebuilt on a copy: same angles, no pan, and the preview's inner area as viewport.
    ASSERT_EQ(Y_VecCopy(&work, &d, 0), YX_OK);
    const _VECTORPOINT angles = P(30, 0, 10);
    ASSERT_EQ(Y_VecSetRotation(&work, &angles, nullptr, nullptr, 0), YX_OK);
    const POINT zero{0, 0};
    Y_VecSetPan(&work, &zero);
    Y_VecSetViewport(&work, &vp);
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_InitBitmap(&b, w, h, 24), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_NOTILES), YX_OK);
    ASSERT_EQ(Y_VecRealize(&b, &work, 1), YX_OK);
    HDC bdc = Y_CreateYorlDC(&b);
    std::vector<uint8_t> want(shown.size());
    YxTestReadDc(bdc, 0, 0, w, h, want.data());
    // The device context draws on the bitmap's memory, so it goes before the bitmap is freed.
    Y_DeleteYorlDC(bdc);
    Y_FreeBitmap(&b);
    int differ = 0, red = 0;
    for (int y = vp.top; y < vp.top + vp.bottom; ++y)
        for (int x = vp.left; x < vp.left + vp.right; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 3;
            if (std::memcmp(&shown[i], &want[i], 3) != 0) ++differ;
            // Counts pixels in the rectangle's fill colour; without this, two blank images would
            // match and pass.
            if (want[i] == 255 && want[i + 1] == 0 && want[i + 2] == 0) ++red;
        }
    EXPECT_EQ(differ, 0);
    // On a mismatch both images are saved as one picture of double height, the preview above the
    // expected rendering.
    if (differ) {
        FILE *f = std::fopen("/tmp/vecdlg_preview.ppm", "wb");
        std::fprintf(f, "P6 %d %d 255\n", w, 2 * h);
        std::fwrite(shown.data(), 1, shown.size(), f);
        std::fwrite(want.data(), 1, want.size(), f);
        std::fclose(f);
    }
    EXPECT_GT(red, 50); // the rectangle is in view
}

// A resized dialog stretches its preview, keeping its distances to the right
// and bottom edges.
TEST_F(Transform, ResizingStretchesThePreview) {
    int dw = 0, dh = 0, growW = 0, growH = 0;
    bool smallest = false;
    Script s;
    s << [&](HWND dlg) {
        HWND area = GetDlgItem(dlg, 28025);
        RECT w0, a0, w1, a1;
        GetWindowRect(dlg, &w0);
        GetWindowRect(area, &a0);
        // Only the size changes, by 60 and 40. The preview must take up all of that growth, which
        // keeps its right and bottom margins as they were.
        SetWindowPos(dlg, nullptr, 0, 0, w0.right - w0.left + 60, w0.bottom - w0.top + 40, SWP_NOMOVE | SWP_NOZORDER);
        GetWindowRect(dlg, &w1);
        GetWindowRect(area, &a1);
        dw = (w1.right - w1.left) - (w0.right - w0.left);
        dh = (w1.bottom - w1.top) - (w0.bottom - w0.top);
        growW = (a1.right - a1.left) - (a0.right - a0.left);
        growH = (a1.bottom - a1.top) - (a0.bottom - a0.top);
        // the first size is the smallest
        const SIZE got = YxTestDragFrame(dlg, 50, 40);
        // The drag asks for 50 by 40, far less than the dialog needs. It must stop at the size
        // measured in w0 before the growth, not at the current larger one.
        smallest = got.cx == w0.right - w0.left && got.cy == w0.bottom - w0.top;
        Cancel(dlg);
    };
    EXPECT_EQ(Y_VecDlgRender(nullptr, &d, nullptr, nullptr, nullptr, VECTOR_DLG_SHOWPREVIEW), -150);
    EXPECT_EQ(dw, 60);
    EXPECT_EQ(dh, 40);
    EXPECT_EQ(growW, 60);
    EXPECT_EQ(growH, 40);
    EXPECT_TRUE(smallest);
}

// ---- render and view-mode options ---------------------------------------------

TEST_F(Transform, RenderOptionsOnTheGdiEngineDisableLights) {
    // The flags start as the opposite of what is expected, so a script step that never ran fails
    // the test.
    bool lightsOn = true, colourOn = true, fillChecked = false;
    int mode = -1;
    Script s;
    s << [&](HWND h) {
        lightsOn = Enabled(h, 28017);
        colourOn = Enabled(h, 28018);
        fillChecked = IsDlgButtonChecked(h, 28022) == BST_CHECKED;
        YxTestDlgClick(h, 28021); // "Lines"
        Ok(h);
    };
    int start = VECTOR_POLYGON_FILL;
    mode = start;
    vt::EventLog log;
    log.Attach(&d);
    ASSERT_EQ(Y_VecDlgRender(nullptr, &d, nullptr, nullptr, &mode, VECTOR_DLG_AUTOPROCESS), YX_OK);
    EXPECT_FALSE(lightsOn);
    EXPECT_FALSE(colourOn);
    EXPECT_TRUE(fillChecked);
    EXPECT_EQ(mode, VECTOR_POLYGON_LINE);
    EXPECT_EQ(Y_VecGetPolygonMode(&d), VECTOR_POLYGON_LINE);
    // the copy back is one bracketed action around the kernel's own events
    ASSERT_GE(log.seen.size(), 2u);
    // The log keeps events in the order they arrive, so the copy must be both the first and the
    // last entry, with everything else between.
    EXPECT_EQ(log.seen.front().code, VECTOREVENT_COPY);
    EXPECT_EQ(log.seen.front().flags, static_cast<uint32_t>(VECTOR_FLAGS_REPLACE));
    EXPECT_EQ(log.seen.back().code, VECTOREVENT_COPY);
    EXPECT_EQ(log.seen.back().phase, VECTOREVENT_STATUS_AFTER);
    // This is the viewport from SetUp; copying the dialog's drawing back must not replace it.
    const RECT keep{0, 0, 300, 200};
    RECT vp{};
    Y_VecGetViewport(&d, &vp);
    EXPECT_TRUE(vp.left == keep.left && vp.top == keep.top && vp.right == keep.right && vp.bottom == keep.bottom);
}

// Answers the colour dialog in place of a user. FALSE stands for a cancelled dialog, so another
// kind of dialog or a leftover custom colour makes the ambient colour check fail in the test that
// installs it.
BOOL PickAmbient(int kind, void *st, char *, int, void *) {
    if (kind != YX_COMMDLG_COLOR) return FALSE;
    auto *cc = static_cast<CHOOSECOLORA *>(st);
    for (int i = 0; i < 16; ++i)
        if (cc->lpCustColors[i] != 0) return FALSE; // a fresh array of black each time
    cc->rgbResult = RGB(40, 50, 60);
    return TRUE;
}

// Through the OpenGL engine: the lights can be switched, and the preview
// shows what Y_VecRealize renders of the working drawing.
TEST_F(Transform, RenderOptionsOnTheOpenGLEngine) {
    // A bare window class; the view here and the comparison window further down both use it.
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefWindowProcA(w, m, wp, lp); };
    wc.lpszClassName = "YxVecDlgGlView";
    RegisterClassA(&wc);
    HWND view = CreateWindowExA(0, "YxVecDlgGlView", nullptr, 0, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(Y_VecAttachToWindow(view, &d, VECTOR_ENGINE_OPENGL, 0), YX_OK);
    bool colourBefore = true, colourAfter = false;
    std::vector<uint8_t> shown;
    int w = 0, h = 0;
    Script s;
    s << [&](HWND dlg) {
        colourBefore = Enabled(dlg, 28018);
        YxTestDlgClick(dlg, 28017);
        colourAfter = Enabled(dlg, 28018);
        // This click opens the colour dialog, which PickAmbient answers at once. The button works
        // only after the lights have been switched on.
        YxTestDlgClick(dlg, 28018);
        YxTestPump();
        HWND area = GetDlgItem(dlg, 28025);
        RECT r;
        GetClientRect(area, &r);
        w = r.right;
        h = r.bottom;
        shown.resize(static_cast<size_t>(w) * h * 3);
        YxTestReadWindow(area, 0, 0, w, h, shown.data());
        Ok(dlg);
    };
    // Installed before the render dialog is called, because the script steps run inside that call.
    YxTestSetCommonDialogHook(PickAmbient, nullptr);
    int lights = 0;
    COLORREF ambient = 0;
    // the OpenGL engine keeps its drawing locked: copying back is refused,
    // and the records still receive the dialog's values
    ASSERT_EQ(Y_VecDlgRender(nullptr, &d, &lights, &ambient, nullptr, VECTOR_DLG_AUTOPROCESS | VECTOR_DLG_SHOWPREVIEW),
              YX_ERR_VEC_LOCKED);
    YxTestSetCommonDialogHook(nullptr, nullptr);
    EXPECT_FALSE(colourBefore);
    EXPECT_TRUE(colourAfter);
    EXPECT_EQ(lights, 1);
    EXPECT_EQ(ambient, RGB(40, 50, 60));
    // The record got 1 but the refused copy left the drawing with its lights off.
    EXPECT_EQ(Y_VecGetUseLights(&d), 0);

    // the working drawing: a copy with the dialog's settings, realized in
    // the preview's place
    vt::Drawing work;
    ASSERT_EQ(Y_VecCopy(&work, &d, 0), YX_OK);
    Y_VecSetUseLights(&work, lights);
    Y_VecSetAmbientColor(&work, ambient);
    // Made as large as the preview area, so that both renderings have the same pixel size.
    HWND other = CreateWindowExA(0, "YxVecDlgGlView", nullptr, 0, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(Y_VecAttachToWindow(other, &work, VECTOR_ENGINE_OPENGL, 1), YX_OK);
    const POINT zero{0, 0};
    Y_VecSetPan(&work, &zero);
    const RECT vp{2, 2, w - 3, h - 3};
    ASSERT_EQ(Y_VecSetViewport(&work, &vp), YX_OK);
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_InitBitmap(&b, w, h, 24), YX_OK);
    ASSERT_EQ(Y_AllocateBitmap(&b, ALLOC_NOTILES), YX_OK);
    ASSERT_EQ(Y_VecRealize(&b, &work, 1), YX_OK);
    HDC bdc = Y_CreateYorlDC(&b);
    std::vector<uint8_t> want(shown.size());
    YxTestReadDc(bdc, 0, 0, w, h, want.data());
    Y_DeleteYorlDC(bdc);
    Y_FreeBitmap(&b);
    int differ = 0, coloured = 0;
    for (int y = vp.top; y < vp.top + vp.bottom; ++y)
        for (int x = vp.left; x < vp.left + vp.right; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 3;
            if (std::memcmp(&shown[i], &want[i], 3) != 0) ++differ;
            // A grey pixel has three equal channels. Any other counts as part of the rectangle, so
            // the exact colour under the ambient light need not be known.
            if (want[i] != want[i + 1] || want[i + 1] != want[i + 2]) ++coloured;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(coloured, 50);
    // The engine keeps both drawings locked, and a locked drawing refuses changes, so the locks
    // are lifted by hand before detaching. The windows are destroyed last, when no drawing is
    // attached to them any more.
    work->bLocked = 0;
    d->bLocked = 0;
    Y_VecAttachToWindow(nullptr, &work, 0, 0);
    Y_VecAttachToWindow(nullptr, &d, 0, 0);
    DestroyWindow(other);
    DestroyWindow(view);
}

// When the callback refuses the change, its 0 comes back as the result of the dialog call, and the
// drawing stays on VECTOR_VIEWMODE_FIT.
TEST_F(Transform, ViewModeRefusedByTheCallbackLeavesTheDrawing) {
    vt::EventLog log;
    // Refuses only the outermost view-mode event; nested ones and all other events are answered
    // with 1.
    log.answer = [](const _VECTOREVENT &e, int depth) { return e.nEvent == VECTOREVENT_VIEWMODE && depth == 0 ? 0 : 1; };
    log.Attach(&d);
    int mode = VECTOR_VIEWMODE_FIT;
    Script s;
    s << [](HWND h) {
        YxTestDlgClick(h, 28029);
        Ok(h);
    };
    EXPECT_EQ(Y_VecDlgViewMode(nullptr, &d, &mode, VECTOR_DLG_AUTOPROCESS), 0);
    EXPECT_EQ(mode, VECTOR_VIEWMODE_SNAP); // the record still gets the dialog's value
    EXPECT_EQ(Y_VecGetViewMode(&d), VECTOR_VIEWMODE_FIT);
}

} // namespace
