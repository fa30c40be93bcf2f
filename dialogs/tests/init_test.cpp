// The common start of every dialog procedure, on a template of this test.
#include "dialogs_internal.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <string>

// own namespace: the tests of a program are compiled as one unit
namespace init_test {

namespace {

// A dialog built from an in-memory template is run modally, and what the common start did to it is
// read while its window exists. Run hands one Params to both sides: Proc gets it as the start
// parameter and passes its parts to InitDialog, Look gets it as the script's context and fills in
// seen. The template is registered once for the suite. The replaced texts and font reach later
// dialogs too, so the test puts them back.
constexpr int kTemplate = 29999, kLabel = 101, kHelp = 102, kPreview = 103;

struct Seen {
    std::string caption, label, ok, cancel, help;
    bool helpShown = false, previewShown = false;
    int width = 0, previewWidth = 0;
    HFONT labelFont = nullptr;
    void *record = nullptr;
};

// Proc and Look both work through a pointer to this, so it must live until DialogBoxParamA
// returns. Of record, the test compares the address, not the value.
struct Params {
    bool help, preview;
    Seen seen;
    int record = 7;
};

// lp carries the Params in WM_INITDIALOG and has another meaning in other messages, so the message
// is tested before the cast.
INT_PTR CALLBACK Proc(HWND h, UINT msg, WPARAM, LPARAM lp) {
    if (msg != WM_INITDIALOG) return FALSE;
    auto *p = reinterpret_cast<Params *>(lp);
    const yxdlg::Label labels[] = {{kLabel, 121}};
    yxdlg::InitDialog(h, &p->record, 120, labels, 1, kHelp, p->help, kPreview, p->preview);
    return TRUE;
}

BOOL Look(HWND h, void *ctx) {
    auto *p = static_cast<Params *>(ctx);
    char buf[128];
    auto text = [&](HWND w) {
        GetWindowTextA(w, buf, sizeof buf);
        return std::string(buf);
    };
    p->seen.caption = text(h);
    p->seen.label = text(GetDlgItem(h, kLabel));
    p->seen.ok = text(GetDlgItem(h, IDOK));
    p->seen.cancel = text(GetDlgItem(h, IDCANCEL));
    p->seen.help = text(GetDlgItem(h, kHelp));
    p->seen.helpShown = IsWindowVisible(GetDlgItem(h, kHelp));
    p->seen.previewShown = IsWindowVisible(GetDlgItem(h, kPreview));
    RECT r;
    GetWindowRect(h, &r);
    p->seen.width = r.right - r.left;
    GetWindowRect(GetDlgItem(h, kPreview), &r);
    p->seen.previewWidth = r.right - r.left;
    p->seen.labelFont = reinterpret_cast<HFONT>(SendMessageA(GetDlgItem(h, kLabel), WM_GETFONT, 0, 0));
    p->seen.record = reinterpret_cast<void *>(GetWindowLongPtrA(h, GWLP_USERDATA));
    return FALSE;
}

class DialogInit : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The texts differ from the expected ones, so a match shows they were replaced; help and
        // preview lack WS_VISIBLE and start hidden.
        static const YxDialogItem items[] = {
            {WS_VISIBLE, 0, 4, 4, 60, 10, kLabel, "STATIC", "label", nullptr},
            {WS_VISIBLE | WS_TABSTOP, 0, 4, 20, 40, 14, IDOK, "BUTTON", "ok", nullptr},
            {WS_VISIBLE | WS_TABSTOP, 0, 48, 20, 40, 14, IDCANCEL, "BUTTON", "cancel", nullptr},
            {WS_TABSTOP, 0, 92, 20, 40, 14, kHelp, "BUTTON", "help", nullptr},
            {BS_OWNERDRAW, 0, 140, 4, 100, 100, kPreview, "BUTTON", nullptr, nullptr},
        };
        YxDialogTemplate t{};
        t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
        // The preview ends at 140 + 100 = 240, and 4 units of margin make 244.
        t.cx = 244;
        t.cy = 108;
        t.wPointSize = 8;
        t.pszFaceName = "Helv";
        t.nItems = 5;
        t.pItems = items;
        ASSERT_TRUE(YxRegisterDialogTemplate(Module(), MAKEINTRESOURCEA(kTemplate), &t));
    }
    static void TearDownTestSuite() { YxUnregisterModuleResources(Module()); }
    // Registration and DialogBoxParamA must name the same module, so both ask here.
    static HINSTANCE Module() { return YxModuleFromAddress(reinterpret_cast<const void *>(&Proc)); }
    static Seen Run(bool help, bool preview) {
        Params p{help, preview, {}};
        YxTestSetDialogScript(Look, &p);
        DialogBoxParamA(Module(), MAKEINTRESOURCEA(kTemplate), nullptr, Proc, reinterpret_cast<LPARAM>(&p));
        // The script is taken off while p still exists, as it holds p's address.
        YxTestSetDialogScript(nullptr, nullptr);
        EXPECT_EQ(p.seen.record, &p.record);
        return p.seen;
    }
};

TEST_F(DialogInit, TextsFontHelpAndPreview) {
    const Seen plain = Run(false, false);
    EXPECT_EQ(plain.caption, "Gamma Correct");
    EXPECT_EQ(plain.label, "&Value");
    EXPECT_EQ(plain.ok, "OK");
    EXPECT_EQ(plain.cancel, "Cancel");
    EXPECT_EQ(plain.help, "&Help");
    EXPECT_FALSE(plain.helpShown);
    EXPECT_FALSE(plain.previewShown);
    EXPECT_EQ(plain.labelFont, yxdlg::DialogFont());

    const Seen full = Run(true, true);
    EXPECT_TRUE(full.helpShown);
    EXPECT_TRUE(full.previewShown);
    EXPECT_GT(full.previewWidth, 0);
    EXPECT_EQ(full.width - plain.width, full.previewWidth); // narrowed by the preview's width without it

    // a replaced text and a caller's font reach the next dialog
    Y_DlgSetString(0, "Accept");
    Y_DlgSetString(121, "");
    LOGFONTA lf{};
    lf.lfHeight = -18;
    HFONT mine = CreateFontIndirectA(&lf);
    Y_DlgSetFont(mine);
    const Seen changed = Run(false, false);
    // The dialogs let go of the font before DeleteObject; afterwards the handle is just compared
    // as a value.
    Y_DlgSetFont(nullptr);
    Y_DlgSetString(0, "OK");
    Y_DlgSetString(121, "&Value");
    DeleteObject(reinterpret_cast<HGDIOBJ>(mine));
    EXPECT_EQ(changed.ok, "Accept");
    EXPECT_EQ(changed.label, "");
    EXPECT_EQ(changed.labelFont, mine);
}

} // namespace

} // namespace init_test
