// The colour-resolution and contour-filter dialogs driven by a script.
#include "dlgkit.h"

#include <yx/yximgproc.h>

#include <gtest/gtest.h>

// own namespace: the tests of a program are compiled as one unit
namespace colorres_contour_test {

namespace {

using dlgtest::ComboItems;
using dlgtest::Steps;
using dlgtest::Text;
using Items = std::vector<std::string>;

// The script finds the combo boxes by these ids through GetDlgItem, so they must match the ids the
// dialog gives its controls.
constexpr int kDepth = 22103, kDither = 22105, kPalette = 22107, kOrder = 22109;

// What the script saw in the dialog, copied into plain values because the windows can be asked
// only while the modal call is running. The expectations are checked after it returns.
struct CrSeen {
    Items depths, dithers, palettes, orders;
    std::string depth, dither, palette;
    bool orderShown = false, ditherShown = false;
};
CrSeen LookCr(HWND d) {
    CrSeen s;
    s.depths = ComboItems(d, kDepth), s.dithers = ComboItems(d, kDither), s.palettes = ComboItems(d, kPalette);
    s.orders = ComboItems(d, kOrder);
    // CB_GETCURSEL gives -1 when nothing is selected. That case becomes an empty string, so no
    // text is requested for index -1.
    auto sel = [&](int id) {
        const int i = dlgtest::ComboSel(d, id);
        return i < 0 ? std::string() : dlgtest::ComboItem(d, id, i);
    };
    s.depth = sel(kDepth), s.dither = sel(kDither), s.palette = sel(kPalette);
    s.orderShown = dlgtest::Visible(d, kOrder), s.ditherShown = dlgtest::Visible(d, kDither);
    return s;
}

TEST(ColorResDialog, ListsFollowTheFlagsAndTheReference) {
    {
        // 24 bits is not among the offered depths, so the single offered one replaces it, and
        // flags 0 become 0x10001 for Floyd Stein with the fixed palette. Both are written back
        // although the run ends in a cancel.
        int32_t bpp = 24;
        uint32_t flags = 0;
        CrSeen seen;
        // A script of one step that never clicks OK: on the next idle turn Run returns FALSE and
        // the platform cancels the dialog.
        Steps s({[&](HWND d) { seen = LookCr(d); }});
        EXPECT_EQ(Y_DlgColorRes(nullptr, nullptr, &bpp, &flags, DLG_CR_8BIT | DLG_CR_DITHER_FLOYD | DLG_CR_PAL_FIXED,
                                nullptr, nullptr),
                  YX_ERR_DLG_CANCELLED);
        EXPECT_EQ(seen.depths, Items{"8-bit"});
        EXPECT_EQ(seen.dithers, Items{"Floyd Stein"});
        EXPECT_EQ(seen.palettes, Items{"Fixed Palette"});
        EXPECT_EQ(bpp, 8);
        EXPECT_EQ(flags, 0x10001u);
    }
    {
        int32_t bpp = 8;
        // These flags start the lists at Burkes and Optimized Palette. Both are offered, so the
        // value comes back unchanged.
        uint32_t flags = 0x30002;
        CrSeen seen;
        Steps s({[&](HWND d) { seen = LookCr(d); }});
        Y_DlgColorRes(nullptr, nullptr, &bpp, &flags, DLG_CR_BITALL | DLG_CR_DITHER_ALL | DLG_CR_PAL_ALL, nullptr, nullptr);
        EXPECT_EQ(seen.depths, (Items{"32-bit", "24-bit", "16-bit", "12-bit", "8-bit", "7-bit", "6-bit", "5-bit", "4-bit",
                                      "3-bit", "2-bit", "1-bit"}));
        EXPECT_EQ(seen.dithers, (Items{"Floyd Stein", "Stucki", "Burkes", "Sierra", "Stevenson Arce", "Jarvis",
                                       "Clustered", "Ordered", "None"}));
        EXPECT_EQ(seen.palettes,
                  (Items{"Fixed Palette", "Optimized Palette", "Windows Identity Palette", "Netscape Fixed Palette"}));
        EXPECT_EQ(seen.dither, "Burkes");
        EXPECT_EQ(seen.palette, "Optimized Palette");
        EXPECT_EQ(flags, 0x30002u);
    }
    {
        // 16 bits with the order: BGR chosen, working flags 4; 12 bits: gray, no row;
        // 8 to 4 bits keeps Jarvis and Fixed; 4 bits offers no Netscape palette
        int32_t bpp = 8;
        uint32_t flags = 0;
        std::vector<CrSeen> seen;
        // The list is longer here than with DLG_CR_BITALL alone: 16-bit moves from index 2 to 4,
        // 8-bit from 4 to 6 and 4-bit from 8 to 10, with 64-bit at index 0. The indices chosen
        // below depend on this exact mask.
        const uint32_t all = DLG_CR_BITALL | DLG_CR_DITHER_ALL | DLG_CR_PAL_ALL | DLG_CR_ORDER | 0x60000000u;
        Steps s({[&](HWND d) {
            YxTestDlgChoose(d, kDepth, 4, FALSE); // 16-bit
            seen.push_back(LookCr(d));
            YxTestDlgChoose(d, kDepth, 5, FALSE); // 12-bit
            seen.push_back(LookCr(d));
            // A depth with dithering has to come first, since the dither list is empty at 16 bits
            // and Jarvis could not be chosen there.
            YxTestDlgChoose(d, kDepth, 6, FALSE); // 8-bit
            YxTestDlgChoose(d, kDither, 5, FALSE); // Jarvis
            YxTestDlgChoose(d, kPalette, 0, FALSE); // Fixed
            // Both choices made at 8 bits must survive this change, although the palette list is
            // refilled with one entry fewer.
            YxTestDlgChoose(d, kDepth, 10, FALSE); // 4-bit
            seen.push_back(LookCr(d));
            YxTestDlgChoose(d, kDepth, 0, FALSE); // 64-bit
            seen.push_back(LookCr(d));
        }});
        Y_DlgColorRes(nullptr, nullptr, &bpp, &flags, all, nullptr, nullptr);
        // The checks below index the vector, so a script that stopped early must end the test
        // here.
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[0].orders, (Items{"Red-Green-Blue (RGB)", "Blue-Green-Red (BGR)", "Grayscale"}));
        EXPECT_TRUE(seen[0].orderShown);
        EXPECT_FALSE(seen[0].ditherShown);
        // The dither list is emptied as well as hidden at 16 bits.
        EXPECT_TRUE(seen[0].dithers.empty());
        EXPECT_FALSE(seen[1].orderShown);
        EXPECT_EQ(seen[2].dither, "Jarvis");
        EXPECT_EQ(seen[2].palette, "Fixed Palette");
        EXPECT_EQ(seen[2].palettes.size(), 3u) << "no Netscape palette at 4 bits";
        EXPECT_EQ(seen[3].depth, "64-bit");
        EXPECT_EQ(seen[3].orders.size(), 2u);
        EXPECT_EQ(bpp, 64);
        // The dither and palette picked at 8 bits leave nothing behind in the flags once a 64-bit
        // depth is chosen.
        EXPECT_EQ(flags, 4u);
    }
    {
        int32_t bpp = 12;
        uint32_t flags = 0;
        // OK is clicked without touching a list, so the change from 0 to 128 comes from the
        // dialog's own handling of 12 bits.
        Steps s({[](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(Y_DlgColorRes(nullptr, nullptr, &bpp, &flags, DLG_CR_12BIT | DLG_CR_ORDER, nullptr, nullptr), YX_OK);
        EXPECT_EQ(flags, 128u);
    }
    int32_t bpp = 8;
    uint32_t flags = 0;
    EXPECT_EQ(Y_DlgColorRes(nullptr, nullptr, &bpp, &flags, DLG_CR_DITHER_ALL, nullptr, nullptr), YX_ERR_PARAMETER)
        << "no depth offered";
    // Only initialised, with no Y_AllocateBitmap call, so it has no pixels to process and needs no
    // Y_FreeBitmap.
    struct_YORL_Bitmap none;
    Y_InitBitmap(&none, 4, 4, 24);
    EXPECT_EQ(Y_DlgColorRes(nullptr, &none, &bpp, &flags, DLG_CR_8BIT | DLG_CR_AUTOPROCESS, nullptr, nullptr), YX_ERR_BITMAP);
}

// Auto-process converts the caller's bitmap as the conversion does; the
// preview equals the reduced copy converted; help code 5.
TEST(ColorResDialog, AutoProcessPreviewAndHelp) {
    dlgtest::Scratch sc;
    const std::string in = sc.File("in.ppm");
    ASSERT_TRUE(sc.Tool("convert -size 90x60 gradient:red-blue -depth 8 ppm:'" + in + "'"));
    const pnm_oracle::Image src = pnm_oracle::ReadPnm(in);
    // Two equal bitmaps from one picture: the dialog converts the first, a direct library call the
    // second, and the results must agree.
    dlgtest::Bitmap mine(src), direct(src);
    int32_t bpp = 8;
    uint32_t flags = 0x10001;
    // Only the address matters: it must come back unchanged as the help callback's user data.
    int user = 0;
    std::vector<uint8_t> shown, byHand;
    int pw = 0;
    // The log is one static vector shared by the whole test program, so calls left by earlier
    // tests must go before the exact comparison below.
    dlgtest::HelpLog().clear();
    // The steps write to locals by reference. Those are declared before the script object, so its
    // destructor unhooks the script while they still exist.
    Steps s({[&](HWND d) {
                 int w = 0, h = 0;
                 shown = dlgtest::ReadControl(d, 22101, &w, &h);
                 pw = dlgtest::Record(d)->preview.nWidth;
                 // DrawnByHand works on its own copy, so the dialog's preview stays untouched. The
                 // size just read from the control is passed on so that both pixel buffers have
                 // equal length.
                 byHand = dlgtest::DrawnByHand(&dlgtest::Record(d)->preview, w, h, [](struct_YORL_Bitmap *b) {
                     // Depth and flags repeat the starting values of bpp and flags; change them
                     // together or the two pictures differ.
                     return Y_ColorResBitmap(b, b, 8, 0x10001, nullptr, nullptr, 0, nullptr, nullptr);
                 });
                 YxTestDlgClick(d, 22110);
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgColorRes(nullptr, &mine.b, &bpp, &flags,
                            DLG_CR_8BIT | DLG_CR_DITHER_FLOYD | DLG_CR_PAL_FIXED | DLG_CR_SHOWPREVIEW | DLG_CR_AUTOPROCESS,
                            dlgtest::Help, &user),
              YX_OK);
    EXPECT_EQ(pw, 250) << "a smaller bitmap is enlarged to the box";
    EXPECT_EQ(shown, byHand);
    ASSERT_EQ(Y_ColorResBitmap(&direct.b, &direct.b, 8, 0x10001, nullptr, nullptr, 0, nullptr, nullptr), YX_OK);
    EXPECT_EQ(mine.b.nBitsPerPixel, 8);
    // At 8 bits Rgb returns each row's bytes as stored, here (90 * 8 + 7) / 8 = 90 per row, so
    // palette indices are compared.
    EXPECT_EQ(mine.Rgb(), direct.Rgb());
    EXPECT_EQ(dlgtest::HelpLog(), (std::vector<dlgtest::HelpCall>{{DLG_HELP_COLORRES, -1, &user}}));
}

// ---- contour ------------------------------------------------------------------

constexpr int kOptList = 23004, kThreshold = 23006, kDelta = 23008, kError = 23010;

// Positional initialisation: after the constant 18 come threshold, delta direction, maximum error,
// option and option flags, in the struct's field order.
CONTOURDLGPARM Param(int16_t t, int16_t d, int16_t e, int32_t o, uint32_t of) { return {18, t, d, e, o, of}; }

TEST(ContourDialog, EntryClampsAndChecks) {
    // One script covers all the calls below. Should a dialog open, the step records a failure and
    // the platform then cancels it, so the test does not hang.
    Steps never({[](HWND) { ADD_FAILURE() << "a dialog opened"; }});
    EXPECT_EQ(Y_DlgContourFilter(nullptr, nullptr, nullptr, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    CONTOURDLGPARM p = Param(0, 100, 300, 5, 0x1F);
    EXPECT_EQ(Y_DlgContourFilter(nullptr, nullptr, &p, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(p.nThreshold, 0) << "option 5 fails before the clamps";
    // With a valid option the call gets as far as replacing the out-of-range values: 0 becomes 15,
    // 100 becomes 35 and 300 becomes 5. The caller's record keeps them even though the missing
    // bitmap then fails the call.
    p.nOption = 1;
    EXPECT_EQ(Y_DlgContourFilter(nullptr, nullptr, &p, DLG_CONTOUR_SHOWPREVIEW, nullptr, nullptr), YX_ERR_BITMAP);
    EXPECT_EQ(p.nThreshold, 15);
    EXPECT_EQ(p.nDeltaDirection, 35);
    EXPECT_EQ(p.nMaximumError, 5);
    // Bit n of the flags offers option n, and the options run from 0 to 4. 0x20 is bit 5, so the
    // option row would have nothing to list.
    p.uOptionFlags = 0x20;
    EXPECT_EQ(Y_DlgContourFilter(nullptr, nullptr, &p, DLG_CONTOUR_OPTION, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_FALSE(never.Shown());
}

TEST(ContourDialog, OptionsRowsAndTypedValues) {
    {
        // 0x5 has bits 0 and 2 set, so the list holds options 0 and 2, and the requested option 1
        // is missing.
        CONTOURDLGPARM p = Param(20, 10, 7, 1, 0x5);
        Items items;
        // Starts as the opposite of the expected result, so the check fails if the step never
        // runs. The other flags in this test follow the same rule.
        bool errorEnabled = true;
        std::string caption;
        Steps s({[&](HWND d) {
            items = ComboItems(d, kOptList);
            caption = dlgtest::Caption(d);
            errorEnabled = dlgtest::Record(d) && IsWindowEnabled(GetDlgItem(d, kError));
        }});
        EXPECT_EQ(Y_DlgContourFilter(nullptr, nullptr, &p, DLG_CONTOUR_OPTION | DLG_CONTOUR_MAXIMUMERROR, nullptr, nullptr),
                  YX_ERR_DLG_CANCELLED);
        EXPECT_EQ(caption, "Contour Filter Options");
        EXPECT_EQ(items, (Items{"Thinned Image", "Linked Image - Grayscales"}));
        EXPECT_EQ(p.nOption, 0) << "option 1 is not offered: the first entry";
        EXPECT_FALSE(errorEnabled);
    }
    {
        // option 4 enables the maximum error; choosing another disables it
        CONTOURDLGPARM p = Param(20, 10, 7, 4, 0x1F);
        bool before = false, after = true;
        Steps s({[&](HWND d) {
                     before = IsWindowEnabled(GetDlgItem(d, kError)) != FALSE;
                     // The argument is a list index. It equals the option number here only because
                     // 0x1F offers all five; with 0x5, index 1 would be option 2.
                     YxTestDlgChoose(d, kOptList, 2, FALSE);
                     after = IsWindowEnabled(GetDlgItem(d, kError)) != FALSE;
                 },
                 [](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(Y_DlgContourFilter(nullptr, nullptr, &p, DLG_CONTOUR_OPTION | DLG_CONTOUR_MAXIMUMERROR, nullptr, nullptr),
                  YX_OK);
        EXPECT_TRUE(before);
        EXPECT_FALSE(after);
        EXPECT_EQ(p.nOption, 2);
    }
    {
        // without the option row the others move up by the row distance; the option stays
        CONTOURDLGPARM p = Param(20, 10, 7, 3, 0);
        RECT opt{}, thr{};
        bool optShown = true, deltaShown = true;
        Steps s({[&](HWND d) {
            // A hidden control still has a rectangle, which gives the place the threshold row
            // should have moved to.
            GetWindowRect(GetDlgItem(d, kOptList), &opt);
            GetWindowRect(GetDlgItem(d, kThreshold), &thr);
            optShown = dlgtest::Visible(d, kOptList);
            deltaShown = dlgtest::Visible(d, kDelta);
        }});
        Y_DlgContourFilter(nullptr, nullptr, &p, DLG_CONTOUR_THRESHOLD, nullptr, nullptr);
        EXPECT_FALSE(optShown);
        EXPECT_FALSE(deltaShown);
        EXPECT_EQ(thr.top, opt.top) << "the threshold row took the option row's place";
        EXPECT_EQ(p.nOption, 3);
    }
    {
        // 255 in the threshold beeps; the record keeps the last valid value; OK refuses it
        CONTOURDLGPARM p = Param(20, 10, 7, 0, 0x1);
        // Beeps counts the whole user log, so only growth over this starting count says anything
        // about this dialog.
        const int beeps = dlgtest::Beeps();
        int focus = 0, typed = 0;
        Steps s({[&](HWND d) {
            // The digits pass through 2 and 25 before 255. The first two are valid and reach the
            // record, the last is refused, so 25 remains.
            YxTestDlgType(d, kThreshold, "255");
            // Read while the dialog is still open: typing updates the caller's record directly,
            // without waiting for OK.
            typed = p.nThreshold;
            YxTestSetFocus(GetDlgItem(d, kDelta));
            focus = GetDlgCtrlID(GetFocus());
            // The refused OK leaves the dialog open with no step left, so the platform cancels it
            // and the call returns YX_ERR_DLG_CANCELLED.
            YxTestDlgClick(d, IDOK);
        }});
        EXPECT_EQ(Y_DlgContourFilter(nullptr, nullptr, &p, DLG_CONTOUR_THRESHOLD | DLG_CONTOUR_DELTADIRECTION, nullptr,
                                     nullptr),
                  YX_ERR_DLG_CANCELLED);
        EXPECT_GT(dlgtest::Beeps(), beeps);
        EXPECT_EQ(focus, kThreshold) << "leaving a wrong field brings the focus back";
        EXPECT_EQ(typed, 25) << "the last valid threshold";
        EXPECT_EQ(p.nThreshold, 25);
    }
}

TEST(ContourDialog, PreviewAndAutoProcessRunTheFilter) {
    dlgtest::Scratch sc;
    const std::string in = sc.File("in.ppm");
    ASSERT_TRUE(sc.Tool("convert -size 80x50 pattern:checkerboard -depth 8 ppm:'" + in + "'"));
    const pnm_oracle::Image src = pnm_oracle::ReadPnm(in);
    dlgtest::Bitmap mine(src), direct(src);
    // The values 40, 20, 5 and 2 are repeated in the preview lambda and in the direct call below;
    // all three places must agree.
    CONTOURDLGPARM p = Param(40, 20, 5, 2, 0x1F);
    std::vector<uint8_t> shown, byHand;
    int pw = 0;
    Steps s({[&](HWND d) {
                 int w = 0, h = 0;
                 shown = dlgtest::ReadControl(d, 23002, &w, &h);
                 pw = dlgtest::Record(d)->preview.nWidth;
                 byHand = dlgtest::DrawnByHand(&dlgtest::Record(d)->preview, w, h, [](struct_YORL_Bitmap *b) {
                     return Y_ContourFilterBitmap(b, 40, 20, 5, 2);
                 });
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgContourFilter(nullptr, &mine.b, &p, DLG_CONTOUR_SHOWPREVIEW | DLG_CONTOUR_AUTOPROCESS, nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(pw, 250);
    EXPECT_EQ(shown, byHand);
    ASSERT_EQ(Y_ContourFilterBitmap(&direct.b, 40, 20, 5, 2), YX_OK);
    // Depth is compared first because Rgb lays out its bytes by depth, so equal buffers mean equal
    // pictures only at the same depth.
    EXPECT_EQ(mine.b.nBitsPerPixel, direct.b.nBitsPerPixel);
    EXPECT_EQ(mine.Rgb(), direct.Rgb());
}

} // namespace

} // namespace colorres_contour_test
