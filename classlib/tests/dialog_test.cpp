// YDialog over the platform's dialog scripts: kept and restored values, the
// auto-process report against the direct operation, filters written with
// bars, window level's suggested levels and refusals, the defaults and the
// name rules.
#include "pictures.h"

#include <functional>

namespace {

class Loaded : public ::testing::Environment {
    void SetUp() override {
        const unsigned long want = YL_KERNEL | YL_FILE | YL_IMGPROC | YL_DISPLAY | YL_DIALOGS;
        // The result must equal the request exactly, so a missing library or a bit that was not
        // asked for stops the run.
        ASSERT_EQ(YBase::LoadLibraries(want), want);
    }
    void TearDown() override { YBase::UnloadLibraries(YL_KERNEL | YL_FILE | YL_IMGPROC | YL_DISPLAY | YL_DIALOGS); }
};
// The registration runs while globals are initialised, before the tests start, as the framework
// requires. The framework takes ownership of the object and deletes it.
const auto *const g_loaded = ::testing::AddGlobalTestEnvironment(new Loaded);

// The script's steps, one a turn; when they run out the dialog is cancelled.
struct Steps {
    std::vector<std::function<void(HWND)>> steps;
    size_t next = 0;
    bool shown = false;
    // The platform keeps the address of this object, so it must stay where it is, which is why
    // copying is deleted. The destructor takes the script away again; the braces around it in the
    // tests decide when that happens.
    explicit Steps(std::vector<std::function<void(HWND)>> s) : steps(std::move(s)) { YxTestSetDialogScript(&Run, this); }
    ~Steps() { YxTestSetDialogScript(nullptr, nullptr); }
    Steps(const Steps &) = delete;
    Steps &operator=(const Steps &) = delete;
    // Typing and clicking OK take one turn each, and OK closes the dialog. With typing alone, the
    // second turn finds no step left and FALSE cancels it. An empty list cancels on the first
    // turn, yet shown is set before that, so it still tells whether a dialog came up.
    static BOOL Run(HWND dlg, void *ctx) {
        auto *s = static_cast<Steps *>(ctx);
        s->shown = true;
        if (s->next >= s->steps.size()) return FALSE;
        s->steps[s->next++](dlg);
        return TRUE;
    }
};

class Dialogs : public Pictures {
protected:
    void SetUp() override {
        Pictures::SetUp();
        m_picture = Convert("-size 24x16 plasma:fractal -seed 8 -depth 8", "d.ppm");
    }
    std::string m_picture;
};

TEST_F(Dialogs, ConfirmedValuesAreKeptCancelledOnesRestored) {
    Logged bitmap;
    Load(m_picture, bitmap);
    YDialog dialog(&bitmap);
    dialog.EnablePreview(0);
    ASSERT_EQ(dialog.SetAngle(300), 1);
    ASSERT_EQ(dialog.SetBackColor(0x123456), 1);
    {
        // The angle is kept in hundredths of a degree: 12.5 typed becomes 1250, and the 300 set
        // above stands for 3 degrees.
        Steps s({[](HWND d) { YxTestDlgType(d, 21901, "12.5"); }, [](HWND d) { YxTestDlgClick(d, IDOK); }});
        ASSERT_EQ(dialog.DoModalGetAngle(nullptr, DLG_IMG_ROTATE), 1);
        EXPECT_TRUE(s.shown);
    }
    EXPECT_EQ(dialog.GetAngle(), 1250);
    {
        // typed, then cancelled: the library gives 0 back, the object its own
        Steps s({[](HWND d) { YxTestDlgType(d, 21901, "33"); }});
        EXPECT_EQ(dialog.DoModalGetAngle(nullptr, DLG_IMG_ROTATE), YX_ERR_DLG_CANCELLED);
    }
    EXPECT_EQ(dialog.GetAngle(), 1250);
    EXPECT_EQ(dialog.GetBackColor(), 0x123456u);
    EXPECT_EQ(YBase::GetErrorFromList(0), YX_ERR_DLG_CANCELLED);
    // the bitmap object heard of the dialog only while its switch is on
    EXPECT_TRUE(bitmap.log.empty() || std::get<0>(bitmap.log.back()) == 5);
    bitmap.log.clear();
    bitmap.EnableChangeNotification(1);
    bitmap.EnableAlwaysEndNotification(1);
    {
        Steps s({});
        EXPECT_EQ(dialog.DoModalGetAngle(nullptr, DLG_IMG_ROTATE), YX_ERR_DLG_CANCELLED);
    }
    // The first number is the same at the start and the end of one dialog. The third is 0 at the
    // start and 3 after a cancel; a confirmed dialog ends with 2, as the gamma test shows.
    EXPECT_EQ(bitmap.log, (ChangeLog{{107, 12, 0}, {107, 12, 3}}));
    // a refusal shows nothing
    bitmap.log.clear();
    // The bitmap object's refusal becomes the result of the dialog call, and it is asked before
    // the window appears.
    bitmap.refuse = -7;
    {
        Steps s({});
        EXPECT_EQ(dialog.DoModalGetAngle(nullptr, DLG_IMG_ROTATE), -7);
        EXPECT_FALSE(s.shown);
    }
}

TEST_F(Dialogs, WithoutABitmapTheDialogStillShows) {
    YDialog dialog;
    dialog.EnablePreview(0);
    Steps s({[](HWND d) { YxTestDlgType(d, 21701, "2.2"); }, [](HWND d) { YxTestDlgClick(d, IDOK); }});
    // Without auto-process the dialog just collects a value, so it needs no bitmap. Gamma is kept
    // in hundredths: 2.2 typed becomes 220.
    EXPECT_EQ(dialog.DoModalGetGamma(nullptr), 1);
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(dialog.GetGamma(), 220u);
}

TEST_F(Dialogs, AutoProcessIsTheDirectOperationReportedWithCategoryNine) {
    Logged bitmap;
    Load(m_picture, bitmap);
    struct_YORL_Bitmap copy{};
    // The copy is taken before the dialog changes the bitmap, so the direct operation and the
    // dialog start from the same pixels.
    ASSERT_EQ(_pY_CopyBitmap(&copy, bitmap.GetHandle()), 1);
    ASSERT_EQ(_pY_GammaCorrectBitmap(&copy, 220), 1);
    bitmap.EnableChangeNotification(1);
    bitmap.EnableAlwaysEndNotification(1);
    YDialog dialog(&bitmap);
    dialog.EnablePreview(0);
    dialog.EnableAutoProcess(1);
    bitmap.log.clear();
    {
        Steps s({[](HWND d) { YxTestDlgType(d, 21701, "2.2"); }, [](HWND d) { YxTestDlgClick(d, IDOK); }});
        ASSERT_EQ(dialog.DoModalGetGamma(nullptr), 1);
    }
    EXPECT_EQ(Stored(bitmap.GetHandle()), Stored(&copy));
    // The dialog's start and its confirmed end come first, then the end of the operation under
    // category 9. The image is thus changed after the dialog has reported that it is done.
    EXPECT_EQ(bitmap.log, (ChangeLog{{111, 12, 0}, {111, 12, 2}, {79, 9, 2}}));
    _pY_FreeBitmap(&copy);

    // the change dialog reports the operation of table C, by the flags
    struct_YORL_Bitmap second{};
    // This copy is taken from the bitmap that the gamma dialog has already changed, because the
    // contrast is applied on top of that result.
    ASSERT_EQ(_pY_CopyBitmap(&second, bitmap.GetHandle()), 1);
    bitmap.log.clear();
    {
        Steps s({[](HWND d) { YxTestDlgType(d, 21802, "40"); }, [](HWND d) { YxTestDlgClick(d, IDOK); }});
        ASSERT_EQ(dialog.DoModalGetChange(nullptr, DLG_IMG_CONTRAST), 1);
    }
    // The change is kept in tenths: 40 typed becomes 400, the number that the direct contrast call
    // gets too.
    EXPECT_EQ(dialog.GetChange(), 400);
    EXPECT_EQ(dialog.GetProcess(), DLG_IMG_CONTRAST);
    ASSERT_EQ(_pY_ChangeBitmapContrast(&second, 400), 1);
    EXPECT_EQ(Stored(bitmap.GetHandle()), Stored(&second));
    EXPECT_EQ(bitmap.log, (ChangeLog{{110, 12, 0}, {110, 12, 2}, {66, 9, 2}}));
    _pY_FreeBitmap(&second);

    // auto-process needs a registered, allocated bitmap
    YDialog none;
    none.EnableAutoProcess(1);
    // Two refusals are told apart: -2 for a dialog without a bitmap object, and -1000 for an
    // object that has no image allocated.
    EXPECT_EQ(none.DoModalGetGamma(nullptr), -2);
    YBitmapBase empty;
    none.SetBitmap(&empty);
    EXPECT_EQ(none.DoModalGetGamma(nullptr), -1000);
}

TEST_F(Dialogs, FiltersWithBarsReachTheDialogsZeroSeparated) {
    YDialog dialog;
    dialog.EnablePreview(0);
    // The text has to be a writable array, since the bars are turned into zeros in place. The last
    // bar becomes the zero that closes the final part, and the array's own zero after it ends the
    // list.
    char filter[] = "Pictures|*.bmp;*.tif|All files|*.*|";
    OPENFILENAMEA record{};
    record.lpstrFilter = filter;
    ASSERT_EQ(dialog.SetOpenFileName(&record), 1);
    std::vector<std::string> types;
    std::string caption;
    int status;
    {
        // the file-type list shows the descriptions of the parts
        Steps s({[&](HWND d) {
            char text[128] = "";
            GetWindowTextA(d, text, sizeof text);
            // the template is a child of the dialog that has the title
            if (!text[0] && GetParent(d)) GetWindowTextA(GetParent(d), text, sizeof text);
            caption = text;
            HWND combo = GetDlgItem(d, 1136);
            // A failed count comes back as -1, and the loop then runs no turns. The items are
            // collected in list order, so the comparison below covers the order too.
            const int n = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i) {
                char item[128] = "";
                SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(item));
                types.push_back(item);
            }
        }});
        status = dialog.DoModalFileOpen(nullptr, DLG_FO_95STYLE); // the explorer style shows the title
    }
    EXPECT_EQ(status, YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(types, (std::vector<std::string>{"Pictures", "All files"}));
    // The caller's record has no title, so this one is supplied for the length of the call; the
    // record read back further down has a null title again.
    EXPECT_EQ(caption, "Open File");
    // the caller's text stays changed; the default title is gone again
    EXPECT_EQ(memcmp(filter, "Pictures\0*.bmp;*.tif\0All files\0*.*\0", sizeof filter), 0);
    OPENFILENAMEA back{};
    dialog.GetOpenFileNameA(&back);
    EXPECT_EQ(back.lpstrTitle, nullptr);
    // The caller left the size at zero, so the 76 was written by the object.
    EXPECT_EQ(back.lStructSize, 76u);
    EXPECT_EQ(dialog.DoModalGetDirectory(nullptr, 10, nullptr, 0), -13);
}

TEST_F(Dialogs, WindowLevelSuggestsLevelsAndRefusesWhatItCannotSize) {
    // Declared first, it is destroyed last, after the bitmaps and dialogs of this test.
    LiveCheck live;
    YBitmapBase deep;
    MakeDeep(deep);
    YDialog dialog(&deep);
    dialog.EnablePreview(0);
    // With both levels at the highest unsigned value the dialog works out its own, 180 and 220 for
    // this picture.
    ASSERT_EQ(dialog.SetLowLevel(UINT(-1)), 1);
    ASSERT_EQ(dialog.SetHighLevel(UINT(-1)), 1);
    UINT low = 0, high = 0;
    {
        Steps s({[&](HWND) {
            // The levels are read while the dialog is up, because a cancel puts the old values
            // back and the suggestion would be gone afterwards.
            low = dialog.GetLowLevel();
            high = dialog.GetHighLevel();
        }});
        EXPECT_EQ(dialog.DoModalWindowLevel(nullptr, 1), YX_ERR_DLG_CANCELLED);
        EXPECT_TRUE(s.shown);
    }
    EXPECT_EQ(low, 180u);
    EXPECT_EQ(high, 220u);
    // put back after the failure, with no table
    EXPECT_EQ(dialog.GetLowLevel(), UINT(-1));
    EXPECT_EQ(dialog.GetLookUpTable(), nullptr);
    {
        Steps s({[](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(dialog.DoModalWindowLevel(nullptr, 1), 1);
    }
    EXPECT_NE(dialog.GetLookUpTable(), nullptr);
    // A confirmed dialog leaves a table behind; its 4096 entries are as many as twelve bits can
    // number.
    EXPECT_EQ(dialog.GetLookUpTableLength(), 4096u);

    // spans the record cannot size a table from
    for (const auto &span : {std::pair<int, int>{5, 4}, std::pair<int, int>{0, 16}}) {
        // The span is written straight into the bitmap's record. From 5 to 4 there is no bit at
        // all, 4 - 5 + 1 = 0, and from 0 to 16 there are 17. Both are refused before a window
        // appears.
        deep.GetHandle()->nLowBit = span.first;
        deep.GetHandle()->nHighBit = span.second;
        Steps s({});
        EXPECT_EQ(dialog.DoModalWindowLevel(nullptr, 1), -27) << span.first << "-" << span.second;
        EXPECT_FALSE(s.shown);
    }
    YBitmapBase colour;
    Load(m_picture, colour);
    YDialog other(&colour);
    // The scripts in the loop have ended with their turns, so this one is the sole script in force
    // when it registers.
    Steps s({});
    EXPECT_EQ(other.DoModalWindowLevel(nullptr, 0), -27);
    EXPECT_FALSE(s.shown);
}

TEST(DialogObject, DefaultsByPosition) {
    YDialog dialog;
    EXPECT_EQ(dialog.IsPreviewEnabled(), 1u);
    EXPECT_EQ(dialog.IsAutoProcessEnabled(), 0u);
    EXPECT_EQ(dialog.GetBackColor(), 0x00FFFFFFu);
    EXPECT_EQ(dialog.GetChange(), 1);
    EXPECT_EQ(dialog.GetHighRange(), 255u);
    EXPECT_EQ(dialog.GetLowBit(), 1);
    EXPECT_EQ(dialog.GetHighBit(), 11);
    EXPECT_EQ(dialog.GetHighLevel(), 1u);
    // Windows colours hold red in the lowest byte, so the default start colour is red and the end
    // colour blue.
    EXPECT_EQ(dialog.GetStartColor(), 0x000000FFu);
    EXPECT_EQ(dialog.GetEndColor(), 0x00FF0000u);
    _TEXTDLGPARM text{};
    // The record goes in zeroed, without a size, and the getter fills in the size along with the
    // rest.
    dialog.GetTextParameters(&text);
    EXPECT_EQ(text.uStructSize, 56u);
    EXPECT_STREQ(text.pszSampleText, "Yorvex!");
    // The length counts the seven characters of the sample text and leaves out the closing zero.
    EXPECT_EQ(text.uSampleTextLen, 7u);
    EXPECT_EQ(text.uAlign, 272u);
    EXPECT_EQ(text.crText, 0x00FF0000u);
    _SHAPEDLGPARM shape{};
    dialog.GetShapeParameters(&shape);
    EXPECT_EQ(shape.uShape, 1000u);
    EXPECT_EQ(shape.crFill, 0x000000FFu);
    EXPECT_EQ(shape.nShadowX, 5);
    _TRANSDLGPARM trans{};
    dialog.GetTransitionParameters(&trans);
    EXPECT_EQ(trans.uGradientSteps, 120u);
    EXPECT_EQ(trans.uWandWidth, 2u);
    _CONTOURDLGPARM contour{};
    dialog.GetContourParameters(&contour);
    EXPECT_EQ(contour.uStructSize, 18u);
    EXPECT_EQ(contour.nDeltaDirection, 35);
    EXPECT_EQ(contour.uOptionFlags, 31u);
    _FILESAVEPARM save{};
    dialog.GetFileSaveParameters(&save);
    EXPECT_EQ(save.nQFactor, 2);
    EXPECT_EQ(save.nStampBits, 8);
    EXPECT_EQ(save.nPageNumber, 1);
    _EFXDLGPARM effect{};
    dialog.GetEffectParameters(&effect);
    EXPECT_EQ(effect.uEffect, 2000u);
    EXPECT_EQ(effect.crWand, 0x0000FFFFu);
    // a caller's record whole, its size field written on the way out
    _GRADDLGPARM gradient{12, 1003, 1, 2, 64};
    EXPECT_EQ(dialog.SetGradientParameters(&gradient), 1);
    _GRADDLGPARM got{};
    dialog.GetGradientParameters(&got);
    // The caller gave 12 and gets 20 back, which is five members of four bytes, so a wrong size on
    // the way in is not kept.
    EXPECT_EQ(got.uStructSize, 20u);
    EXPECT_EQ(got.uStyle, 1003u);
    EXPECT_EQ(dialog.SetGradientParameters(nullptr), -13);
}

TEST(DialogObject, SwitchesNamesAndCompanion) {
    YDialog dialog;
    EXPECT_EQ(dialog.SetResizeFlags(1), -13);
    // The refused flag has not been stored. The loop below shows the accepted values 0, 2 and 4
    // being kept.
    EXPECT_EQ(dialog.GetResizeFlags(), 0u);
    for (UINT f : {0u, 2u, 4u}) {
        EXPECT_EQ(dialog.SetResizeFlags(f), 1);
        EXPECT_EQ(dialog.GetResizeFlags(), f);
    }
    EXPECT_EQ(dialog.SetFileName(nullptr), -13);
    ASSERT_EQ(dialog.SetFileName("abcdef"), 1);
    // Six characters and the closing zero need 7 bytes, so sizes 7 and 100 give the whole name. A
    // smaller buffer gets two characters fewer than its size: 6 gives four, 3 gives one, and 2 and
    // 1 give an empty string.
    const struct {
        UINT size;
        const char *text;
    } cases[] = {{100, "abcdef"}, {7, "abcdef"}, {6, "abcd"}, {3, "a"}, {2, ""}, {1, ""}};
    for (const auto &c : cases) {
        char buf[16];
        // The fill makes a missing closing zero show up, as the comparison would run on into the x
        // characters.
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(dialog.GetFileName(buf, c.size), 1) << c.size;
        EXPECT_STREQ(buf, c.text) << c.size;
    }
    char buf[4];
    EXPECT_EQ(dialog.GetFileName(buf, 0), -13);
    EXPECT_EQ(dialog.GetFileName(nullptr, 4), -13);

    YBitmapBase bitmap(8, 6, 24, ORDER_RGB, nullptr, TOP_LEFT, 0, ALLOC_MAPPED, nullptr, 0);
    bitmap.SetFileName("/tmp/picture.bmp");
    auto *companion = static_cast<YDialog *>(bitmap.Dialog());
    ASSERT_NE(companion, nullptr);
    // A second call returns the same companion, which has taken over the bitmap's pointer, width
    // and file name. The bitmap keeps it, so the test does not delete it.
    EXPECT_EQ(bitmap.Dialog(), companion);
    EXPECT_EQ(companion->GetBitmap(), &bitmap);
    EXPECT_EQ(companion->GetNewWidth(), 8);
    char name[64] = {};
    companion->GetFileName(name, sizeof name);
    EXPECT_STREQ(name, "/tmp/picture.bmp");
}

} // namespace

namespace {

class HelpLog : public YDialog {
public:
    void DialogHelpCallBack(int nDialog, int nControl) override { calls.push_back({nDialog, nControl}); }
    std::vector<std::pair<int, int>> calls;
};

TEST(DialogObject, HelpStringsAndFont) {
    HelpLog dialog;
    // The static entry finds its object through the last argument. The call with a null object is
    // dropped, which is why one pair is logged for two calls.
    YDialog::DialogHelpCS(117, 21801, &dialog);
    YDialog::DialogHelpCS(104, 1, nullptr);
    EXPECT_EQ(dialog.calls, (std::vector<std::pair<int, int>>{{117, 21801}}));

    UINT length = 0;
    ASSERT_EQ(YDialog::GetStringLen(5, &length), 1);
    // The length leaves out the closing zero, hence the extra byte. The strings are shared by all
    // dialogs and not held per object, so the old text is kept and put back for later tests.
    std::vector<char> old(length + 1, 0);
    ASSERT_EQ(YDialog::GetString(5, old.data()), 1);
    ASSERT_EQ(YDialog::SetString(5, "Another text"), 1);
    char now[64] = {};
    EXPECT_EQ(YDialog::GetString(5, now), 1);
    EXPECT_STREQ(now, "Another text");
    EXPECT_EQ(YDialog::SetString(5, old.data()), 1);
    EXPECT_EQ(YDialog::GetStringLen(100000, &length), -13);
    HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
    const HFONT before = YDialog::SetFont(font);
    // SetFont returns the font it replaces. The old one must be back in place before the new one
    // is deleted, or the dialogs would be left with a dead font.
    EXPECT_EQ(YDialog::SetFont(before), font);
    DeleteObject(reinterpret_cast<HGDIOBJ>(font));
}

} // namespace

namespace {

TEST_F(Dialogs, OpenWithAutoProcessLoadsIntoAnEmptyBitmap) {
    const std::string file = Convert("-size 14x9 xc:orange", "opened.bmp");
    YBitmapBase bitmap;
    YDialog dialog(&bitmap);
    dialog.EnablePreview(0);
    dialog.EnableAutoProcess(1);
    {
        Steps s({[&](HWND d) {
            YxTestDlgType(d, 1152, file.c_str());
            YxTestDlgClick(d, IDOK);
        }});
        // Opening accepts a bitmap object without an image, which the gamma dialog refuses with
        // -1000, because the file supplies the image.
        ASSERT_EQ(dialog.DoModalFileOpen(nullptr, 0), 1);
    }
    EXPECT_EQ(ShownRgb(bitmap), Rgb(file));
    char name[300] = {};
    ASSERT_EQ(dialog.GetFileName(name, sizeof name), 1);
    EXPECT_EQ(std::string(name), file);
    // The bitmap takes the buffer size by address, whereas the dialog takes it by value.
    UINT size = sizeof name;
    bitmap.GetFileName(name, &size);
    EXPECT_EQ(std::string(name), file);
    // a bitmap that is not registered is refused before anything is shown
    YDialog lost;
    lost.EnableAutoProcess(1);
    Steps s({});
    EXPECT_EQ(lost.DoModalFileOpen(nullptr, 0), -2);
    EXPECT_FALSE(s.shown);
}

} // namespace
