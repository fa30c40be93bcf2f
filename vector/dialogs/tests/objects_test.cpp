// The object property sheets and the layer and group name dialogs, driven
// by script.
#include "../vecdlg_testing.h"
#include "dlg_script.h"

#include <yx/yxfile.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

using namespace vd;
using vt::P;

namespace {

// The page now on top, not a fixed one. A sheet opens on page 0, the General page, so ToPage has
// to come before Page when a test wants controls of another page.
HWND Page(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
void ToPage(HWND sheet, int i) { SendMessageA(sheet, PSM_SETCURSEL, static_cast<WPARAM>(i), 0); }

// Each test gets a drawing with one active layer and an empty user log, so Beeps() and Boxes()
// count from zero.
struct Sheets : ::testing::Test {
    vt::Drawing d;
    _VECTORLAYER layer{};
    void SetUp() override {
        layer = vt::ActiveLayer(&d);
        YxTestUserLogClear();
    }
};

TEST_F(Sheets, TypesWithoutASheetAndClonesWithoutGroups) {
    bool shown = false;
    Script s;
    s << [&](HWND h) {
        // Only runs if one of the calls opens a window after all; Cancel then keeps the test from
        // hanging in the modal loop.
        shown = true;
        Cancel(h);
    };
    EXPECT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_STOCK, nullptr, nullptr, 0), YX_ERR_VEC_BAD_TYPE);
    EXPECT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, 0, nullptr, nullptr, 0), YX_ERR_VEC_BAD_TYPE);
    EXPECT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, 18, nullptr, nullptr, 0), YX_ERR_VEC_BAD_TYPE);
    // VECTOR_CLONE does have a sheet, but the drawing holds no group yet that a clone could refer
    // to. ClonePageListsTheGroups covers the case with groups.
    EXPECT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_CLONE, nullptr, nullptr, 0), YX_ERR_VEC_GROUP_NOT_FOUND);
    EXPECT_EQ(Y_VecDlgNewObject(nullptr, nullptr, &layer, VECTOR_LINE, nullptr, nullptr, 0), YX_ERR_PARAMETER);
    EXPECT_FALSE(shown);
    EXPECT_EQ(Y_VecDlgObjectAttributes(1, 2, 3, 4, 5, 6, 7, 8, 9), YX_OK);
}

// The General page keeps only the selection bit: a hidden object shows again.
TEST_F(Sheets, GeneralPageClearsEveryFlagButTheSelection) {
    // The first pass leaves the selection box checked, the second clears it. The hidden flag has
    // to go in both.
    for (bool select : {true, false}) {
        _VECTORRECTANGLE r = vt::Rect(P(0, 0), P(10, 10));
        _VECTOROBJECT o{};
        ASSERT_EQ(Y_VecAddObject(&d, &layer, VECTOR_RECTANGLE, &r, &o), YX_OK);
        // Both flags are set beforehand, so that the test can tell the one that is kept from the
        // one that is cleared.
        ASSERT_EQ(Y_VecHideObject(&d, &o, 1), YX_OK);
        ASSERT_EQ(Y_VecSelectObject(&d, &o, 1), YX_OK);
        std::string rop;
        bool checked = false;
        Script s;
        s << [&](HWND sheet) {
            HWND pg = Page(sheet);
            checked = IsDlgButtonChecked(pg, 28066) == BST_CHECKED;
            rop = ItemText(pg, 28068);
            if (!select) YxTestDlgClick(pg, 28066);
            // The index counts from zero while the entries are numbered from one, so index 6 is
            // the seventh entry.
            YxTestDlgChoose(pg, 28068, 6, FALSE); // "7 - Xor Pen"
            Ok(sheet);
        };
        ASSERT_EQ(Y_VecDlgEditObject(nullptr, &d, &o, VECTOR_RECTANGLE, nullptr, VECTOR_DLG_AUTOPROCESS), YX_OK);
        EXPECT_TRUE(checked);
        EXPECT_EQ(rop, "13 - Copy Pen");
        EXPECT_EQ(Y_VecIsObjectHidden(&d, &o), 0);
        EXPECT_EQ(Y_VecIsObjectSelected(&d, &o), select ? 1 : 0);
        _VECTORRECTANGLE back{};
        back.Object = vt::Head(VECTOR_RECTANGLE, 124);
        ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_RECTANGLE, &back), YX_OK);
        EXPECT_EQ(back.Object.nROP, VECTOR_R2_XORPEN);
        EXPECT_TRUE(Y_VecPointIsEqual(&back.Point[1], &r.Point[1])); // the geometry page was never opened
        // What Y_VecGetObject filled in is released once the last check on it is done.
        Y_VecFreeObject(VECTOR_RECTANGLE, &back);
    }
}

// The General page centres the sheet on its owner, kept inside the work
// area; without an owner on the work area.
TEST_F(Sheets, SheetIsCentredOnItsOwnerInsideTheWorkArea) {
    WNDCLASSA wc{};
    // A lambda without captures converts to the plain function pointer a window class needs.
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefWindowProcA(w, m, wp, lp); };
    wc.lpszClassName = "YxVecDlgOwner";
    RegisterClassA(&wc);
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The first owner lies well inside the work area, the second so near its lower right corner
    // that a centred sheet would stick out. Without an owner x and y are unused.
    struct Case {
        int x, y;
        bool owner;
    } cases[] = {{200, 150, true}, {work.right - 60, work.bottom - 40, true}, {0, 0, false}};
    for (const Case &c : cases) {
        HWND owner = c.owner ? CreateWindowExA(0, "YxVecDlgOwner", nullptr, WS_POPUP | WS_VISIBLE, c.x, c.y, 400, 300,
                                               nullptr, nullptr, nullptr, nullptr)
                             : nullptr;
        RECT sheet{};
        Script s;
        s << [&](HWND h) {
            // The position has to be read inside the step, as the sheet's window is gone when the
            // call returns.
            GetWindowRect(h, &sheet);
            Cancel(h);
        };
        EXPECT_EQ(Y_VecDlgNewObject(owner, &d, &layer, VECTOR_LINE, nullptr, nullptr, 0), -150);
        RECT around = work;
        if (owner) GetWindowRect(owner, &around);
        const int w = sheet.right - sheet.left, h = sheet.bottom - sheet.top;
        // For an owner of 400 x 300 at 200,150 and a sheet of 300 x 200, this gives x = 200 + 50 =
        // 250 and y = 150 + 50 = 200.
        int x = around.left + (around.right - around.left - w) / 2, y = around.top + (around.bottom - around.top - h) / 2;
        // The right limit is applied last and wins over the left one. With a work area 1024 wide,
        // an owner at 964 and a sheet 300 wide, the centred x of 1014 becomes 724.
        x = std::min(std::max(x, static_cast<int>(work.left)), static_cast<int>(work.right) - w);
        y = std::min(std::max(y, static_cast<int>(work.top)), static_cast<int>(work.bottom) - h);
        EXPECT_EQ(sheet.left, x) << c.x;
        EXPECT_EQ(sheet.top, y) << c.y;
        EXPECT_LE(sheet.right, work.right);
        EXPECT_LE(sheet.bottom, work.bottom);
        // Each pass makes its own owner window, while the class is registered once for all of
        // them.
        if (owner) DestroyWindow(owner);
    }
}

// Strict, lenient and range fields of the arc page, read in table order.
TEST_F(Sheets, ArcFieldsStrictLenientAndRadiusRange) {
    _VECTORARC a{};
    a.Object = vt::Head(VECTOR_ARC, 104);
    a.Pen = vt::Pen();
    a.Radius = 5;
    a.StartAngle = 10;
    a.SweepAngle = 90;
    // One field and text per pass. stays says whether OK must be refused, which decides the
    // result, the number of beeps and the field checked below.
    struct Step {
        int field;
        const char *text;
        bool stays;
    } steps[] = {
        {28173, "", false},       // an empty sweep reads as 0
        {28171, "", true},        // an empty start keeps the sheet open
        {28169, "-0.002", true},  // below the range: beep, 0, stays
        {28169, "-0.0005", false} // within the slack: kept as it is
    };
    for (const Step &st : steps) {
        YxTestUserLogClear();
        // A fresh copy per pass, so that a value accepted in one does not become the start of the
        // next.
        _VECTORARC desc = a;
        bool open = false;
        std::string radius;
        Script s;
        // If the first OK is accepted, the sheet closes, the second step never runs and the result
        // is 1. If it is refused, the second step finds the sheet open, reads the radius and
        // cancels, which gives -150.
        s << [&](HWND sheet) {
            ToPage(sheet, 1);
            SetDlgItemTextA(Page(sheet), st.field, st.text);
            Ok(sheet);
        } << [&](HWND sheet) {
            open = IsWindow(sheet) != FALSE;
            radius = ItemText(Page(sheet), 28169);
            Cancel(sheet);
        };
        const int r = Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_ARC, &desc, nullptr, 0);
        EXPECT_EQ(r, st.stays ? -150 : 1) << st.field << " '" << st.text << "'";
        EXPECT_EQ(Beeps(), st.stays ? 1 : 0) << st.field;
        if (!st.stays && st.field == 28173) EXPECT_EQ(desc.SweepAngle, 0.0);
        // The slightly negative radius is passed on as typed and not rounded to 0, whereas -0.002
        // is replaced in the field by "0.000000".
        if (!st.stays && st.field == 28169) EXPECT_EQ(desc.Radius, -0.0005);
        if (st.stays && st.field == 28169) EXPECT_EQ(radius, "0.000000");
        if (st.stays) EXPECT_EQ(desc.Radius, 5.0); // Cancel: the descriptor as it was
    }
}

// Point lists: new points, navigation, deleting, and an edited object's
// list that can only change values.
TEST_F(Sheets, PolyDrawPointListNewDeleteAndTypes) {
    // The descriptor starts without points, so the list opens empty. The second script below goes
    // on with the two points that the first one's OK left in it.
    _VECTORPOLYDRAW desc{};
    desc.Object = vt::Head(VECTOR_POLYDRAW, 80);
    std::string label0, label2, labelEnd;
    bool fieldsOff = false, newShown = false;
    Script s;
    s << [&](HWND sheet) {
        ToPage(sheet, 1);
        HWND pg = Page(sheet);
        label0 = ItemText(pg, 28214);
        newShown = Shown(pg, 28215);
        // New adds a point and makes it the current one, so the coordinates set next belong to it.
        // After the second New, 3,4 stays with the first point and 7 goes to the second.
        YxTestDlgClick(pg, 28215);
        SetDlgItemTextA(pg, 28207, "3");
        SetDlgItemTextA(pg, 28208, "4");
        YxTestDlgClick(pg, 28215);
        SetDlgItemTextA(pg, 28207, "7");
        YxTestDlgChoose(pg, 28219, 2, FALSE); // Bezier To
        YxTestDlgClick(pg, 28218);            // close figure
        // Moving to another point stores what was typed for the one being left: the second point
        // still has x = 7 after OK.
        YxTestDlgClick(pg, 28210);            // |<
        label2 = ItemText(pg, 28214);
        Ok(sheet);
    };
    ASSERT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_POLYDRAW, &desc, nullptr, 0), YX_OK);
    EXPECT_EQ(label0, "0:0");
    EXPECT_TRUE(newShown);
    // The label reads position:count, so this is the first of two points; an empty list shows
    // "0:0".
    EXPECT_EQ(label2, "1:2");
    ASSERT_EQ(desc.PointCount, 2);
    EXPECT_EQ(desc.Point[0].x, 3.0);
    EXPECT_EQ(desc.Point[0].y, 4.0);
    EXPECT_EQ(desc.Point[1].x, 7.0);
    // No type was chosen for the first point, so this is the one a new point starts with.
    EXPECT_EQ(desc.PointType[0], VECTOR_PT_MOVETO);
    // Closing the figure is a flag added to the point's type, not a type of its own.
    EXPECT_EQ(desc.PointType[1], VECTOR_PT_BEZIERTO | VECTOR_PT_CLOSEFIGURE);

    // deleting both points empties the list
    {
        Script s2;
        s2 << [&](HWND sheet) {
            ToPage(sheet, 1);
            HWND pg = Page(sheet);
            // After the first Delete the remaining point is the current one, so a second click
            // without any navigation empties the list.
            YxTestDlgClick(pg, 28216);
            YxTestDlgClick(pg, 28216);
            labelEnd = ItemText(pg, 28214);
            fieldsOff = !Enabled(pg, 28207) && !Enabled(pg, 28216) && !Enabled(pg, 28219);
            Ok(sheet);
        };
        ASSERT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_POLYDRAW, &desc, nullptr, 0), YX_OK);
    }
    EXPECT_EQ(labelEnd, "0:0");
    EXPECT_TRUE(fieldsOff);
    EXPECT_EQ(desc.PointCount, 0);
    // An empty list gives null pointers for both arrays, not just a count of 0.
    EXPECT_EQ(desc.Point, nullptr);
    EXPECT_EQ(desc.PointType, nullptr);
}

TEST_F(Sheets, EditedPolylineHidesNewAndDeleteAndNewPolylineMayStayEmpty) {
    std::vector<_VECTORPOINT> pts = {P(0, 0), P(5, 5), P(9, 1)};
    _VECTORCURVEOPENED c = vt::Curve(VECTOR_POLYLINE, pts);
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecAddObject(&d, &layer, VECTOR_POLYLINE, &c, &o), YX_OK);
    bool hidden = false;
    std::string label;
    {
        Script s;
        s << [&](HWND sheet) {
            ToPage(sheet, 1);
            HWND pg = Page(sheet);
            // For an object already in the drawing the number of points is fixed, so neither
            // button is visible; only navigation and the coordinates remain.
            hidden = !Shown(pg, 28119) && !Shown(pg, 28120);
            YxTestDlgClick(pg, 28117); // >|
            label = ItemText(pg, 28118);
            // Changes the last point only, as the jump to the end came first. Point 1 must still
            // have its y of 5 afterwards.
            SetDlgItemTextA(pg, 28112, "-2.5");
            Ok(sheet);
        };
        ASSERT_EQ(Y_VecDlgEditObject(nullptr, &d, &o, VECTOR_POLYLINE, nullptr, VECTOR_DLG_AUTOPROCESS), YX_OK);
    }
    EXPECT_TRUE(hidden);
    EXPECT_EQ(label, "3:3");
    _VECTORCURVEOPENED back{};
    back.Object = vt::Head(VECTOR_POLYLINE, 60);
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_POLYLINE, &back), YX_OK);
    ASSERT_EQ(back.PointCount, 3);
    EXPECT_EQ(back.Point[2].y, -2.5);
    EXPECT_EQ(back.Point[1].y, 5.0);
    Y_VecFreeObject(VECTOR_POLYLINE, &back);

    // A new object, unlike an edited one, may be confirmed without points: OK succeeds even though
    // the point page has been opened.
    _VECTORCURVEOPENED fresh{};
    fresh.Object = vt::Head(VECTOR_POLYLINE, 60);
    {
        Script s;
        s << [](HWND sheet) {
            ToPage(sheet, 1);
            Ok(sheet);
        };
        ASSERT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_POLYLINE, &fresh, nullptr, 0), YX_OK);
    }
    EXPECT_EQ(fresh.PointCount, 0);
    EXPECT_EQ(fresh.Point, nullptr);
}

// Answers the colour dialog in place of a person and refuses other kinds of dialog. ctx is the
// address of the test's pointer and receives the custom colour array the page passes in, so the
// test can check that there is one.
BOOL PickColour(int kind, void *st, char *, int, void *ctx) {
    if (kind != YX_COMMDLG_COLOR) return FALSE;
    auto *cc = static_cast<CHOOSECOLORA *>(st);
    *static_cast<COLORREF **>(ctx) = cc->lpCustColors;
    cc->rgbResult = RGB(10, 200, 30);
    return TRUE;
}

// A new circle through the defaults and the pen and brush pages, added by
// the sheet.
TEST_F(Sheets, NewCircleWithPenAndBrushPagesIsAdded) {
    // Handed to the hook as its context, so it has to outlive every call of the hook.
    COLORREF *custom = nullptr;
    YxTestSetCommonDialogHook(PickColour, &custom);
    std::string radius, width;
    Script s;
    s << [&](HWND sheet) {
        ToPage(sheet, 1);
        radius = ItemText(Page(sheet), 28162);
        SetDlgItemTextA(Page(sheet), 28162, "12.5");
        ToPage(sheet, 2);
        HWND pen = Page(sheet);
        width = ItemText(pen, 28073);
        // Not a number, so OK has to beep and keep the sheet open. The sheet stays on the pen
        // page, which is why the next step finds the width field with Page(sheet) straight away.
        SetDlgItemTextA(pen, 28073, "x");
        Ok(sheet); // refused: not a number
    } << [&](HWND sheet) {
        HWND pen = Page(sheet);
        SetDlgItemTextA(pen, 28073, "3");
        YxTestDlgChoose(pen, 28071, 1, FALSE); // Dash
        // Opens the colour dialog, which PickColour answers with RGB(10, 200, 30).
        YxTestDlgClick(pen, 28077);
        ToPage(sheet, 3);
        HWND brush = Page(sheet);
        YxTestDlgChoose(brush, 28080, 2, FALSE); // hatched
        YxTestDlgChoose(brush, 28082, 4, FALSE); // cross
        Ok(sheet);
    };
    _VECTOROBJECT o{};
    ASSERT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_CIRCLE, nullptr, &o, VECTOR_DLG_AUTOPROCESS), YX_OK);
    // Removed before the test ends, since the hook's context points to a local variable.
    YxTestSetCommonDialogHook(nullptr, nullptr);
    // The defaults for a null descriptor: a radius shown with six decimals and a pen width shown
    // as a whole number.
    EXPECT_EQ(radius, "1.000000");
    EXPECT_EQ(width, "1");
    EXPECT_EQ(Beeps(), 1);
    EXPECT_NE(custom, nullptr);
    _VECTORCIRCLE c{};
    c.Object = vt::Head(VECTOR_CIRCLE, 104);
    ASSERT_EQ(Y_VecGetObject(&d, &o, VECTOR_CIRCLE, &c), YX_OK);
    EXPECT_EQ(c.Radius, 12.5);
    EXPECT_EQ(c.Pen.LogPen.lopnStyle, static_cast<UINT>(VECTOR_PS_DASH));
    EXPECT_EQ(c.Pen.LogPen.lopnWidth.x, 3);
    EXPECT_EQ(c.Pen.LogPen.lopnColor, RGB(10, 200, 30));
    EXPECT_EQ(c.Brush.LogBrush.lbStyle, static_cast<UINT>(VECTOR_BS_HATCHED));
    EXPECT_EQ(c.Brush.LogBrush.lbHatch, static_cast<ULONG_PTR>(4)); // cross
    // The brush colour was not touched, so this is the default, white.
    EXPECT_EQ(c.Brush.LogBrush.lbColor, 0xFFFFFFu);
    EXPECT_EQ(c.Object.nROP, VECTOR_R2_COPYPEN);
}

// Changes just the face name and the weight in the caller's font record; the other fields stay as
// the page passed them in.
BOOL PickFont(int kind, void *st, char *, int, void *) {
    if (kind != YX_COMMDLG_FONT) return FALSE;
    auto *cf = static_cast<CHOOSEFONTA *>(st);
    std::strcpy(cf->lpLogFont->lfFaceName, "Times");
    cf->lpLogFont->lfWeight = 700;
    return TRUE;
}

TEST_F(Sheets, TextPageFlagsTextAndFont) {
    _VECTORTEXT t{};
    t.Object = vt::Head(VECTOR_TEXT, 184);
    // A heap copy, because the sheet replaces the pointer: the emptied field leaves t.Text null
    // after OK.
    t.Text = strdup("old");
    t.Flags = VECTOR_TEXT_RIGHT | VECTOR_TEXT_BOTTOM | 0x100;
    t.CharHeight = 2;
    t.Font.nSize = 64;
    std::strcpy(t.Font.LogFont.lfFaceName, "Courier");
    std::string h, v;
    Script s;
    s << [&](HWND sheet) {
        ToPage(sheet, 1);
        HWND pg = Page(sheet);
        h = ItemText(pg, 28182);
        v = ItemText(pg, 28183);
        SetDlgItemTextA(pg, 28186, "");
        // Index 2 replaces the Right alignment. The vertical setting is left alone and has to come
        // back as Bottom.
        YxTestDlgChoose(pg, 28182, 2, FALSE); // Center
        YxTestDlgClick(pg, 28184);
        // An empty height is not read as 0 but refused with one beep. The emptied text, the
        // alignment and the hit test box survive the refused OK, as the next step does not set
        // them again.
        SetDlgItemTextA(pg, 28189, "");
        Ok(sheet); // an empty height: refused
    } << [&](HWND sheet) {
        HWND pg = Page(sheet);
        SetDlgItemTextA(pg, 28189, "3");
        YxTestDlgClick(pg, 28188);
        Ok(sheet);
    };
    YxTestSetCommonDialogHook(PickFont, nullptr);
    ASSERT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_TEXT, &t, nullptr, 0), YX_OK);
    YxTestSetCommonDialogHook(nullptr, nullptr);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(t.CharHeight, 3.0);
    EXPECT_EQ(h, "1 - Right");
    EXPECT_EQ(v, "4 - Bottom");
    EXPECT_EQ(t.Text, nullptr); // an empty field gives no text
    // The flags are built from the page's three settings, two alignments and the hit test box.
    EXPECT_EQ(t.Flags, VECTOR_TEXT_HCENTER | VECTOR_TEXT_BOTTOM | VECTOR_TEXT_HITTESTRECT);
    EXPECT_STREQ(t.Font.LogFont.lfFaceName, "Times");
    EXPECT_EQ(t.Font.LogFont.lfWeight, 700);
    // The font dialog changes the font inside the record; the record's size field keeps its value.
    EXPECT_EQ(t.Font.nSize, 64);
}

TEST_F(Sheets, ClonePageListsTheGroups) {
    _VECTORGROUPDESC g1 = vt::GroupDesc("first"), g2 = vt::GroupDesc("second");
    _VECTORGROUP r1{}, r2{};
    // The groups have to be there before the call, or no sheet opens for a clone.
    ASSERT_EQ(Y_VecAddGroup(&d, &g1, &r1, 0), YX_OK);
    ASSERT_EQ(Y_VecAddGroup(&d, &g2, &r2, 0), YX_OK);
    std::string first;
    int lines = 0;
    _VECTORCLONE c{};
    Script s;
    s << [&](HWND sheet) {
        ToPage(sheet, 1);
        HWND pg = Page(sheet);
        lines = static_cast<int>(SendDlgItemMessageA(pg, 28250, LB_GETCOUNT, 0, 0));
        char buf[64] = {};
        // Asks for the text of the selected line. The page opens with a selection, on the first
        // group, though no descriptor was given.
        SendDlgItemMessageA(pg, 28250, LB_GETTEXT, static_cast<WPARAM>(SendDlgItemMessageA(pg, 28250, LB_GETCURSEL, 0, 0)),
                            reinterpret_cast<LPARAM>(buf));
        first = buf;
        // Index 1 is the second group, so OK is pressed with a choice other than the one proposed.
        YxTestDlgChoose(pg, 28250, 1, FALSE);
        YxTestDlgClick(pg, 28248);
        Ok(sheet);
    };
    ASSERT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_CLONE, nullptr, nullptr, 0), YX_OK);
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(first, "first");
    (void)c;
}

// ---- the raster page and the file-open dialog ----------------------------------

std::string g_picture;
// Answers the file-open dialog with the path in g_picture, cut to the caller's buffer; other kinds
// of dialog are refused. The path has to be set before a test opens the dialog.
BOOL PickFile(int kind, void *, char *path, int size, void *) {
    if (kind != YX_COMMDLG_OPEN) return FALSE;
    std::snprintf(path, static_cast<size_t>(size), "%s", g_picture.c_str());
    return TRUE;
}

TEST_F(Sheets, RasterPageLoadsThroughTheFileOpenDialog) {
    // mkstemp writes the final name into this array, so it cannot be a string constant.
    char tmpl[] = "/tmp/vecdlg_XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    const char ppm[] = "P6 3 2 255\n";
    // The terminating zero is left out; in the file it would count as the first pixel byte and
    // shift the picture.
    ASSERT_EQ(write(fd, ppm, sizeof ppm - 1), static_cast<ssize_t>(sizeof ppm - 1));
    // 3 x 2 pixels of three bytes each make the 18 bytes the header promises.
    const unsigned char px[18] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 8, 8, 8, 7, 7, 7};
    ASSERT_EQ(write(fd, px, sizeof px), static_cast<ssize_t>(sizeof px));
    close(fd);
    g_picture = std::string(tmpl);
    // The file gets its extension by a rename, so g_picture still holds the old name here and
    // takes on the new one right after.
    rename(tmpl, (g_picture + ".ppm").c_str());
    g_picture += ".ppm";

    // without the imaging dialogs the page says the dialog failed
    YxVecDlgTestSetDialogsLibrary("yxdialogs_missing_here");
    {
        Script s;
        s << [](HWND sheet) {
            YxTestDlgClick(Page(sheet), 28231);
            Cancel(sheet);
        };
        EXPECT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_RASTER, nullptr, nullptr, 0), -150);
        ASSERT_EQ(Boxes().size(), 0u); // the General page is first: the button is not there
    }
    {
        Script s;
        s << [](HWND sheet) {
            ToPage(sheet, 1);
            // The library name set above cannot be loaded, so the click shows a message box and
            // the sheet stays open for Cancel.
            YxTestDlgClick(Page(sheet), 28231);
            Cancel(sheet);
        };
        EXPECT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_RASTER, nullptr, nullptr, 0), -150);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], "Cannot finish this operation");
    }

    struct_file_information info{};
    // Makes sure first that the file engine can read the picture, so a later failure points to the
    // dialog and not to the file.
    ASSERT_EQ(Y_FileInfo(g_picture.c_str(), &info, 0, nullptr), YX_OK);
    EXPECT_EQ(info.Width, 3);
    // held here, so that its record of the calls lives on between them
    HMODULE standin = LoadLibraryA(YX_DIALOGS_STANDIN);
    ASSERT_NE(standin, nullptr);
    YxVecDlgTestSetDialogsLibrary(YX_DIALOGS_STANDIN);
    YxTestSetCommonDialogHook(PickFile, nullptr);
    YxTestUserLogClear();
    _VECTORRASTER desc{};
    desc.Object = vt::Head(VECTOR_RASTER, 248);
    desc.Point[1] = P(4, 4);
    desc.Bitmap.nSize = 160;
    // cancelled after loading: the descriptor keeps its (empty) bitmap
    {
        Script s;
        s << [](HWND sheet) {
            ToPage(sheet, 1);
            YxTestDlgClick(Page(sheet), 28231);
            Cancel(sheet);
        };
        EXPECT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_RASTER, &desc, nullptr, 0), -150);
    }
    // The picture was loaded into the sheet's own data, and Cancel threw it away without touching
    // the caller's descriptor.
    EXPECT_EQ(desc.Bitmap.Bitmap.uFlags & BITMAP_ALLOCATED, 0u);
    // OK after loading: the descriptor holds the picture, and the raster
    // object is added with it
    _VECTOROBJECT o{};
    {
        Script s;
        s << [](HWND sheet) {
            ToPage(sheet, 1);
            YxTestDlgClick(Page(sheet), 28231);
            Ok(sheet);
        };
        EXPECT_EQ(Y_VecDlgNewObject(nullptr, &d, &layer, VECTOR_RASTER, &desc, &o, VECTOR_DLG_AUTOPROCESS), YX_OK);
    }
    // Hook and library name are global settings, so both are put back before other tests run.
    YxTestSetCommonDialogHook(nullptr, nullptr);
    YxVecDlgTestSetDialogsLibrary(nullptr);
    EXPECT_EQ(desc.Bitmap.Bitmap.nWidth, 3);
    EXPECT_EQ(desc.Bitmap.Bitmap.nHeight, 2);
    // With OK the descriptor took over the loaded picture, so the caller has to release it.
    Y_VecFreeObject(VECTOR_RASTER, &desc);
    EXPECT_EQ(Boxes().size(), 0u);
    for (auto &b : Boxes()) ADD_FAILURE() << b;
    auto last = reinterpret_cast<int (*)(uint32_t *, int32_t *, char *)>(
        reinterpret_cast<void *>(GetProcAddress(standin, "YxStandinLast")));
    uint32_t flags = 0;
    int32_t options[3] = {};
    char title[64] = {};
    EXPECT_EQ(last(&flags, options, title), 2);
    // The flags add up to 1531; the bits 4 and 512 are not set.
    EXPECT_EQ(flags, 1u | 2 | 8 | 16 | 32 | 64 | 128 | 256 | 1024);
    EXPECT_STREQ(title, "Open a File");
    EXPECT_EQ(options[0], 1); // carried over from the first call, which added one
    EXPECT_EQ(options[2], 1);
    // Only now, as last points into the library and its record of the calls would go with it.
    FreeLibrary(standin);
    unlink(g_picture.c_str());
}

// ---- layer and group name dialogs ---------------------------------------------------

TEST_F(Sheets, NewLayerProposesAndAddsAsOneAction) {
    std::string name;
    bool visible = false, locked = false;
    // Attached before the dialog opens, so that it sees all the events OK sets off.
    vt::EventLog log;
    log.Attach(&d);
    Script s;
    s << [&](HWND h) {
        name = ItemText(h, 28052);
        visible = IsDlgButtonChecked(h, 28054) == BST_CHECKED;
        locked = IsDlgButtonChecked(h, 28055) == BST_CHECKED;
        SetDlgItemTextA(h, 28052, "");
        Ok(h); // empty: beep, stays
    } << [&](HWND h) {
        SetDlgItemTextA(h, 28052, "Walls");
        // The first click makes the layer active, the second clears the lock that was proposed, so
        // the layer ends up unlocked.
        YxTestDlgClick(h, 28053);
        YxTestDlgClick(h, 28055);
        Ok(h);
    };
    _VECTORLAYER made{};
    int active = 0;
    ASSERT_EQ(Y_VecDlgNewLayer(nullptr, &d, nullptr, &made, &active, VECTOR_DLG_AUTOPROCESS), YX_OK);
    // The proposals for a null descriptor: the name "Layer", visible and locked. The list dialog
    // proposes an empty name and no lock instead.
    EXPECT_EQ(name, "Layer");
    EXPECT_TRUE(visible && locked);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(active, 1);
    _VECTORLAYERDESC got{};
    ASSERT_EQ(Y_VecGetLayer(&d, &made, &got), YX_OK);
    EXPECT_STREQ(got.szName, "Walls");
    EXPECT_EQ(got.bLocked, 0);
    _VECTORLAYER act{};
    ASSERT_EQ(Y_VecGetActiveLayer(&d, &act), YX_OK);
    EXPECT_EQ(act.nIndex, made.nIndex);
    ASSERT_FALSE(log.seen.empty());
    // The log opens and closes with the same event, so making the layer active falls inside the
    // adding and the two form one action.
    EXPECT_EQ(log.seen.front().code, VECTOREVENT_ADDLAYER);
    EXPECT_EQ(log.seen.front().depth, 0);
    EXPECT_EQ(log.seen.back().code, VECTOREVENT_ADDLAYER);
    EXPECT_EQ(log.seen.back().phase, VECTOREVENT_STATUS_AFTER);
}

TEST_F(Sheets, DuplicateNamesAndLongNames) {
    _VECTORLAYERDESC other = vt::LayerDesc("Doors");
    _VECTORLAYER doors{};
    ASSERT_EQ(Y_VecAddLayer(&d, &other, &doors, 0), YX_OK);
    // keeping its own name counts as a duplicate
    Script s;
    std::string typed;
    // The first OK leaves the name "Doors", which the drawing already has, so the box appears and
    // the dialog stays open. The second step then enters a free name of 40 characters.
    s << [&](HWND h) { Ok(h); } << [&](HWND h) {
        const std::string forty(40, 'n');
        SetDlgItemTextA(h, 28052, forty.c_str());
        Ok(h);
    };
    _VECTORLAYERDESC desc{};
    ASSERT_EQ(Y_VecGetLayer(&d, &doors, &desc), YX_OK);
    ASSERT_EQ(Y_VecDlgEditLayer(nullptr, &d, &doors, &desc, nullptr, VECTOR_DLG_NO_RETURN_DUPLICATE), YX_OK);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "Layer already exists!");
    EXPECT_EQ(std::string(desc.szName), std::string(40, 'n'));

    // typing: the field takes 41 characters, reading keeps 40
    _VECTORGROUPDESC g = vt::GroupDesc("g");
    {
        Script s2;
        s2 << [&](HWND h) {
            // Of the 45 characters typed the field takes 41, and reading it back for the
            // descriptor keeps 40.
            YxTestDlgType(h, 28063, std::string(45, 'k').c_str());
            typed = ItemText(h, 28063);
            Ok(h);
        };
        _VECTORGROUP made{};
        ASSERT_EQ(Y_VecDlgNewGroup(nullptr, &d, &g, &made, VECTOR_DLG_AUTOPROCESS), YX_OK);
        _VECTORGROUPDESC back{};
        ASSERT_EQ(Y_VecGetGroup(&d, &made, &back), YX_OK);
        EXPECT_EQ(std::string(back.szName), std::string(40, 'k'));
    }
    EXPECT_EQ(typed.size(), 41u);
    // The caller's descriptor gets the shortened name as well, the same one the drawing stored.
    EXPECT_EQ(std::string(g.szName), std::string(40, 'k'));
    // the group dialog's duplicate warning
    {
        // The "Layer already exists!" box from above is still in the log and would make the count
        // below 2.
        YxTestUserLogClear();
        Script s3;
        // The single OK is refused because of the duplicate name. No step is left after that, Run
        // returns FALSE, and the call ends with -150 as if cancelled.
        s3 << [](HWND h) { Ok(h); };
        _VECTORGROUPDESC again{};
        again.nSize = 49;
        std::strcpy(again.szName, std::string(40, 'k').c_str());
        EXPECT_EQ(Y_VecDlgNewGroup(nullptr, &d, &again, nullptr, VECTOR_DLG_NO_RETURN_DUPLICATE), -150);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], "Group already exists!");
    }
}

} // namespace
