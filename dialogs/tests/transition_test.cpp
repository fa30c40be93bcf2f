// The transition dialog driven by a script: entry errors and clamps, the
// fill styles with the one gradient entry, the collapsing rows, the nested
// gradient and effect dialogs with the 50 x 50 sample, and the played
// preview against the same transition calls made directly.
#include "dlgkit.h"
#include "effect.h"
#include "memdc.h"

#include <yx/yxeffects.h>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

// own namespace: the tests of a program are compiled as one unit
namespace transition_test {
namespace {

using dlgtest::Steps;
// Control identifiers inside the transition dialog, which the script steps use to find, read and
// operate its controls.
constexpr int kPreview = 22902, kGradient = 22903, kPreviewButton = 22904, kStyle = 22905, kForeLabel = 22906,
              kBackLabel = 22908, kGrain = 22914, kEffect = 22916, kTransparent = 22917, kPasses = 22920,
              kWand = 22923;
// The preview flag is left out on purpose: with it the dialog needs a bitmap, and many tests here
// pass none. Tests that show a preview add DLG_TRANS_SHOWPREVIEW themselves.
constexpr uint32_t kRows = DLG_TRANS_FORECOLOR | DLG_TRANS_BACKCOLOR | DLG_TRANS_DELAY | DLG_TRANS_GRAIN |
                           DLG_TRANS_EFFECT | DLG_TRANS_PASSES | DLG_TRANS_WAND | DLG_TRANS_TRANSPARENT |
                           DLG_TRANS_GRADIENT;

// Returned by value, so each test gets a fresh record that the dialog may change. Later checks
// depend on these numbers: crBack RGB(0, 0, 200), 16 gradient steps, effect 2000 and grain 4 are
// what must remain after a cancelled nested dialog.
TRANSDLGPARM Param(uint32_t style = 3) {
    return TRANSDLGPARM{52, style, RGB(0, 0, 200), RGB(255, 255, 0), 16, 2000, 4, 0, 2, FALSE, 0, 0, RGB(255, 0, 0)};
}

// The result is in screen coordinates, so tops taken from two separate dialogs compare only while
// both open at the same height.
int TopOf(HWND d, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(d, id), &r);
    return r.top;
}
bool On(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }

TEST(TransitionDialog, EntryErrorsAndClamps) {
    EXPECT_EQ(Y_DlgGetTransition(nullptr, nullptr, nullptr, kRows, nullptr, nullptr), YX_ERR_PARAMETER);
    TRANSDLGPARM p = Param();
    // Each value is just outside its range or well beyond it. Too large a pass count or wand width
    // does not stop at the upper limit: 65 passes become 1 and a width of 257 becomes 0, while a
    // delay of 1000 becomes 20.
    p.uDelay = 1000, p.uGrain = 0, p.uMaxPass = 65, p.uWandWidth = 257;
    // A 0 x 0 bitmap has a valid structure but no picture, so the call must answer YX_ERR_BITMAP
    // and not a parameter error.
    struct_YORL_Bitmap empty;
    Y_InitBitmap(&empty, 0, 0, 0);
    EXPECT_EQ(Y_DlgGetTransition(nullptr, &empty, &p, kRows | DLG_TRANS_SHOWPREVIEW, nullptr, nullptr), YX_ERR_BITMAP);
    EXPECT_EQ(p.uDelay, 1000u) << "nothing clamped before the bitmap check";
    int beeps = 0;
    std::string passes;
    // The script is not passed to the dialog call; it works by existing while the call runs, so it
    // has to be built first and outlive it. Its steps capture locals by reference.
    Steps s({[&](HWND d) {
        passes = dlgtest::Text(d, kPasses);
        // Only the difference counts, so beeps from earlier actions do not matter.
        const int before = dlgtest::Beeps();
        YxTestDlgType(d, kPasses, "0");
        beeps = dlgtest::Beeps() - before;
    }});
    // The script runs out without closing the dialog, which ends it as cancelled. The clamped
    // values are in the record even so, because they are written on entry.
    EXPECT_EQ(Y_DlgGetTransition(nullptr, nullptr, &p, kRows, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(p.uDelay, 20u);
    EXPECT_EQ(p.uGrain, 1u);
    EXPECT_EQ(p.uMaxPass, 1u);
    EXPECT_EQ(p.uWandWidth, 0u);
    EXPECT_EQ(passes, "1");
    EXPECT_GT(beeps, 0) << "0 passes";
}

TEST(TransitionDialog, FillStylesAndTheGradientEntry) {
    struct Seen {
        std::vector<std::string> names;
        int sel = -1;
        LPARAM gradientData = 0;
        bool gradientOn = false;
    };
    auto look = [](HWND d, Seen &s) {
        s.names = dlgtest::ComboItems(d, kStyle);
        s.sel = dlgtest::ComboSel(d, kStyle);
        // Entry 7 is "Gradient"; its item data carries the full gradient style number, which the
        // list text cannot show.
        s.gradientData = SendDlgItemMessageA(d, kStyle, CB_GETITEMDATA, 7, 0);
        s.gradientOn = On(d, kGradient);
    };
    {
        // A style from 1000 up selects the one gradient entry and is kept as its data, so 1005
        // must come back from entry 7.
        TRANSDLGPARM p = Param(1005);
        Seen s;
        Steps st({[&](HWND d) { look(d, s); }});
        Y_DlgGetTransition(nullptr, nullptr, &p, kRows, nullptr, nullptr);
        EXPECT_EQ(s.names, (std::vector<std::string>{"Solid", "Horizontal Lines", "Vertical Lines",
                                                     "Forward Diagonal Lines", "Backward Diagonal Lines", "Cross Lines",
                                                     "Diagonal Cross Lines", "Gradient"}));
        EXPECT_EQ(s.sel, 7);
        EXPECT_EQ(s.gradientData, 1005);
        EXPECT_TRUE(s.gradientOn);
    }
    {
        // 9 lies between the last pattern entry, 6, and the gradients from 1000, so it matches no
        // entry.
        TRANSDLGPARM p = Param(9);
        Seen s;
        // Both flags start at the opposite of what is expected, so a step that never ran would
        // fail the test.
        bool afterGradient = false, afterSolid = true;
        uint32_t styleAfterGradient = 0;
        Steps st({[&](HWND d) {
                      look(d, s);
                      YxTestDlgChoose(d, kStyle, 7, FALSE);
                      afterGradient = On(d, kGradient);
                      // Read while the dialog is still open: a choice goes into the caller's
                      // record at once, not only on OK. Choosing Gradient with no earlier gradient
                      // style gives 1000.
                      styleAfterGradient = p.uStyle;
                      YxTestDlgChoose(d, kStyle, 0, FALSE);
                      afterSolid = On(d, kGradient);
                  },
                  [](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(Y_DlgGetTransition(nullptr, nullptr, &p, kRows, nullptr, nullptr), YX_OK);
        EXPECT_EQ(s.sel, 0) << "an unknown style shows Solid";
        EXPECT_FALSE(s.gradientOn);
        EXPECT_TRUE(afterGradient);
        EXPECT_EQ(styleAfterGradient, 1000u);
        EXPECT_FALSE(afterSolid);
        EXPECT_EQ(p.uStyle, 0u);
    }
    {   // left alone, an unknown style stays in the record
        TRANSDLGPARM p = Param(9);
        Steps st({[](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(Y_DlgGetTransition(nullptr, nullptr, &p, kRows, nullptr, nullptr), YX_OK);
        EXPECT_EQ(p.uStyle, 9u);
    }
}

TEST(TransitionDialog, HiddenRowsGiveTheirPlace) {
    TRANSDLGPARM p = Param();
    int foreTop = 0, backTop = 0, effectTop = 0, transTop = 0, full = 0;
    bool gradientShown = true;
    {
        // The inner block ends this script before the second one is built, so each dialog meets
        // its own steps. This first dialog shows the full set of rows and gives the places to
        // compare with.
        Steps s({[&](HWND d) {
            foreTop = TopOf(d, kForeLabel);
            effectTop = TopOf(d, kEffect);
            full = 1;
        }});
        Y_DlgGetTransition(nullptr, nullptr, &p, kRows, nullptr, nullptr);
    }
    Steps s({[&](HWND d) {
        backTop = TopOf(d, kBackLabel);
        transTop = TopOf(d, kTransparent);
        gradientShown = dlgtest::Visible(d, kGradient);
    }});
    Y_DlgGetTransition(nullptr, nullptr, &p, kRows & ~(DLG_TRANS_FORECOLOR | DLG_TRANS_EFFECT | DLG_TRANS_GRADIENT),
                       nullptr, nullptr);
    // If the first script had not run, its tops would still be 0 and the comparisons would mean
    // nothing.
    ASSERT_EQ(full, 1);
    EXPECT_EQ(backTop, foreTop);
    // The row lands exactly where the effect row was in the full dialog, although the fore colour
    // row is hidden too; the two gaps must not add up here.
    EXPECT_EQ(transTop, effectTop);
    EXPECT_FALSE(gradientShown);
}

TEST(TransitionDialog, NestedGradientDialog) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        TRANSDLGPARM p = Param(1003);
        uint32_t nestedFlags = 0;
        uint32_t afterStyle = 0;
        LPARAM entryData = 0;
        // The click opens the nested dialog, so the next step receives that dialog's window, and
        // the third step receives the outer window again after the nested one has closed.
        Steps s({[](HWND d) { YxTestDlgClick(d, kGradient); },
                 [&](HWND g) {
                     nestedFlags = dlgtest::Record(g)->flags;
                     dlgtest::TreeChoose(g, 22806, "Conical Gradients", "From Top");
                     YxTestDlgType(g, 22812, "40");
                     YxTestDlgClick(g, ok ? IDOK : IDCANCEL);
                 },
                 [&](HWND d) {
                     // Taken before the outer OK: an accepted nested dialog changes the record and
                     // the data of entry 7 immediately. With OK, 1003 becomes 5002 and 16 steps
                     // become 40; with Cancel both keep their old values.
                     afterStyle = p.uStyle;
                     entryData = SendDlgItemMessageA(d, kStyle, CB_GETITEMDATA, 7, 0);
                     YxTestDlgClick(d, IDOK);
                 }});
        EXPECT_EQ(Y_DlgGetTransition(nullptr, nullptr, &p, kRows, nullptr, nullptr), YX_OK);
        EXPECT_EQ(nestedFlags, 0x7DCu);
        EXPECT_EQ(afterStyle, ok ? 5002u : 1003u);
        EXPECT_EQ(entryData, ok ? 5002 : 1003);
        EXPECT_EQ(p.uGradientSteps, ok ? 40u : 16u);
        // The back colour must survive the trip through the nested dialog in both outcomes.
        EXPECT_EQ(p.crBack, RGB(0, 0, 200));
    }
}

// The 50 x 50 sample filled directly.
std::vector<uint8_t> Sample(const TRANSDLGPARM &p) {
    dlgtest::Bitmap b;
    EXPECT_EQ(Y_CreateBitmap(&b.b, ALLOC_MAPPED, 50, 50, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0), YX_OK);
    // A grey ground comes first, so pixels that the fill leaves untouched have a known value to
    // compare.
    Y_FillBitmap(&b.b, RGB(128, 128, 128));
    HDC dc = Y_CreateYorlDC(&b.b);
    const RECT rc{0, 0, 50, 50};
    // Styles from 1000 up go to the gradient call unchanged. A pattern style is shifted by one
    // except for 0, so 3 is passed as 4 and 1 as 2, and the value 1 is never passed.
    if (p.uStyle >= 1000) EXPECT_EQ(Y_EfxGradientFillRect(dc, &rc, p.uStyle, p.crBack, p.crFore, p.uGradientSteps), YX_OK);
    else EXPECT_EQ(Y_EfxPatternFillRect(dc, &rc, p.uStyle ? p.uStyle + 1 : 0, p.crBack, p.crFore), YX_OK);
    Y_DeleteYorlDC(dc);
    return b.Rgb();
}

TEST(TransitionDialog, NestedEffectDialogShowsTheSample) {
    // The picture is 40 pixels wide and the sample 50, so the width seen in the nested dialog
    // tells which of them it was given.
    dlgtest::Bitmap pic([] {
        pnm_oracle::Image im;
        im.width = 40, im.height = 30, im.channels = 3, im.maxval = 255;
        for (int i = 0; i < 1200; ++i) im.samples.insert(im.samples.end(), {uint32_t(i % 40 * 6), 90u, 30u});
        return im;
    }());
    struct Case {
        uint32_t style;
        bool ok;
    };
    // One pattern, one gradient and one solid fill; the solid case also cancels the nested dialog,
    // to show that effect and grain then stay at 2000 and 4.
    for (const Case &c : {Case{3, true}, Case{1008, true}, Case{0, false}}) {
        SCOPED_TRACE(c.style);
        TRANSDLGPARM p = Param(c.style);
        std::vector<uint8_t> sample;
        size_t roots = 0;
        int sampleW = 0;
        uint32_t nestedFlags = 0;
        bool wandAfter = true;
        Steps s({[](HWND d) { YxTestDlgClick(d, kEffect); },
                 [&](HWND e) {
                     yxdlg::Common *rec = dlgtest::Record(e);
                     nestedFlags = rec->flags;
                     sampleW = rec->bitmap->nWidth;
                     dlgtest::Bitmap copy;
                     // Copied while the nested dialog is open, because the test holds only a
                     // pointer to that dialog's bitmap.
                     Y_CopyBitmap(&copy.b, rec->bitmap);
                     sample = copy.Rgb();
                     roots = dlgtest::TreeLevel(e, 22506, nullptr).size();
                     dlgtest::TreeChoose(e, 22506, "Rolls", "Left to Right");
                     YxTestDlgType(e, 22511, "9");
                     YxTestDlgClick(e, c.ok ? IDOK : IDCANCEL);
                 },
                 [&](HWND d) {
                     // The wand control follows the effect: accepting 7000 disables it, while
                     // cancelling leaves 2000 and the control enabled.
                     wandAfter = On(d, kWand);
                     YxTestDlgClick(d, IDOK);
                 }});
        EXPECT_EQ(Y_DlgGetTransition(nullptr, &pic.b, &p, kRows | DLG_TRANS_SHOWPREVIEW, nullptr, nullptr), YX_OK);
        EXPECT_EQ(nestedFlags, 0x00FFFF00u | DLG_EFX_SHOWPREVIEW | DLG_EFX_DELAY | DLG_EFX_GRAIN | DLG_EFX_PASSES |
                                   DLG_EFX_WAND | DLG_EFX_TRANSPARENT);
        EXPECT_EQ(roots, 16u);
        EXPECT_EQ(sampleW, 50);
        // A fresh record is used, so the expected pixels do not depend on anything the dialogs
        // wrote into p.
        TRANSDLGPARM fill = Param(c.style);
        EXPECT_EQ(sample, Sample(fill));
        EXPECT_EQ(p.uEffect, c.ok ? 7000u : 2000u);
        EXPECT_EQ(p.uGrain, c.ok ? 9u : 4u);
        EXPECT_EQ(wandAfter, !c.ok) << "7000 has no wand";
    }
}

using Draw = std::tuple<int, int, int, int, int, DWORD>;
// The drawing calls of the log, by the context they drew into.
std::map<HDC, std::vector<Draw>> Logged() {
    // Keyed by context, so drawing into other contexts cannot break up a sequence. Only kind,
    // target rectangle and raster operation are kept; handles would differ between the played and
    // the direct run.
    std::map<HDC, std::vector<Draw>> m;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e{};
        YxTestGdiLogGet(i, &e);
        if (e.nKind == YX_GDILOG_BITBLT || e.nKind == YX_GDILOG_STRETCHBLT || e.nKind == YX_GDILOG_PATBLT ||
            e.nKind == YX_GDILOG_STRETCHDIBITS)
            m[e.hDC].push_back({e.nKind, e.xDest, e.yDest, e.wDest, e.hDest, e.dwRop});
    }
    return m;
}
// The needle must appear as one unbroken run. An empty one is refused, since std::search finds an
// empty range in everything and the check would pass with nothing drawn.
bool Contains(const std::vector<Draw> &hay, const std::vector<Draw> &needle) {
    return !needle.empty() && std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

TEST(TransitionDialog, PlayedPreviewMakesTheDirectCallsAndEndsOnTheImage) {
    dlgtest::Bitmap pic([] {
        pnm_oracle::Image im;
        im.width = 40, im.height = 30, im.channels = 3, im.maxval = 255;
        for (int i = 0; i < 1200; ++i) im.samples.insert(im.samples.end(), {uint32_t(i % 40 * 6), uint32_t(i / 40 * 8), 200u});
        return im;
    }());
    for (uint32_t style : {4u, 1002u}) {
        SCOPED_TRACE(style);
        TRANSDLGPARM p = Param(style);
        p.uMaxPass = 3;
        std::vector<uint8_t> plain, after;
        std::map<HDC, std::vector<Draw>> played;
        int w = 0, h = 0;
        Steps s({[&](HWND d) {
            plain = dlgtest::ReadControl(d, kPreview, &w, &h);
            // The log covers just the click, and the click returns only when the play is over, so
            // the log holds the whole play.
            YxTestGdiLogStart();
            YxTestDlgClick(d, kPreviewButton);
            YxTestGdiLogStop();
            played = Logged();
            after = dlgtest::ReadControl(d, kPreview, &w, &h);
        }});
        Y_DlgGetTransition(nullptr, &pic.b, &p, kRows | DLG_TRANS_SHOWPREVIEW, nullptr, nullptr);
        ASSERT_GT(w, 0);
        EXPECT_EQ(after, plain) << "the play ends on the image";
        // Made with the size of the preview control, so that the target rectangles of both runs
        // can be equal.
        dlgtest::MemoryDc mem(w, h);
        const RECT rc{0, 0, w, h};
        YxTestGdiLogStart();
        // Passes count from 1 and the total is given with each call, matching uMaxPass = 3 above.
        // The style goes in unshifted here, unlike the pattern fill in Sample.
        for (int pass = 1; pass <= 3; ++pass)
            EXPECT_EQ(Y_EfxPaintTransition(mem.dc, p.uStyle, p.crBack, p.crFore, p.uGradientSteps, &rc, p.uEffect,
                                           p.uGrain, p.uDelay, pass, 3, FALSE, 0, 0, p.crWand, SRCCOPY),
                      YX_OK);
        YxTestGdiLogStop();
        const std::vector<Draw> direct = Logged()[mem.dc];
        ASSERT_FALSE(direct.empty());
        bool found = false;
        // The test does not know which context the dialog draws into, so it accepts the sequence
        // in any one of them, but not spread over several.
        for (const auto &kv : played) found = found || Contains(kv.second, direct);
        EXPECT_TRUE(found) << "the three passes drawn as the direct calls draw them";
    }
}

TEST(TransitionDialog, EscapeCancelAndOkWhilePlaying) {
    dlgtest::Bitmap pic([] {
        pnm_oracle::Image im;
        im.width = 40, im.height = 30, im.channels = 3, im.maxval = 255;
        im.samples.assign(3600, 77u);
        return im;
    }());
    struct Case {
        const char *name;
        UINT msg;
        WPARAM w;
    };
    for (const Case &c : {Case{"escape", WM_KEYDOWN, VK_ESCAPE}, Case{"cancel", WM_COMMAND, IDCANCEL},
                          Case{"ok", WM_COMMAND, IDOK}}) {
        SCOPED_TRACE(c.name);
        TRANSDLGPARM p = Param(2);
        p.uMaxPass = 3;
        bool openAfter = false, enabledAfter = false;
        Steps s({[&](HWND d) {
                     // Posted and not sent, so the message waits in the queue until the play
                     // fetches it; a sent one would be handled before the play began.
                     PostMessageA(d, c.msg, c.w, 0);
                     YxTestDlgClick(d, kPreviewButton);
                     enabledAfter = On(d, kGrain);
                 },
                 [&](HWND d) { openAfter = IsWindow(d) != FALSE; }});
        // The cancelled result comes from the script running out. In the "ok" case it also shows
        // that IDOK only stopped the play, as closing the dialog would have answered YX_OK.
        EXPECT_EQ(Y_DlgGetTransition(nullptr, &pic.b, &p, kRows | DLG_TRANS_SHOWPREVIEW, nullptr, nullptr),
                  YX_ERR_DLG_CANCELLED);
        EXPECT_TRUE(openAfter) << "the dialog stays open";
        EXPECT_TRUE(enabledAfter);
    }
}

} // namespace
} // namespace transition_test
