// The popup menu of the plug-in's window and its commands, chosen as a person
// would: the right button, the menu script, the dialogs driven by a script.
#include <gtest/gtest.h>

#include <yx/yxdisplay.h>
#include <yx/yxfile.h>
#include <yx/yximgproc.h>
#include <yx/yxkernel.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "plugin_fixture.h"

// own namespace: the tests of a program are compiled as one unit
namespace menu_test {

using npfix::Attrs;
using npfix::MaxDiff;
using npfix::Plugin;

// A script of steps, one per idle turn of a modal loop.
struct Steps {
    // Each step gets the dialog's window. One step may leave the dialog open, and the next then
    // runs on the same dialog.
    std::vector<std::function<void(HWND)>> steps;
    // Index of the step to run next. After the run it equals the number of steps taken, which two
    // tests compare with 3 to prove that the dialog closed at the last step and no earlier.
    size_t next = 0;
    // Registers this object's own address with the script hook, so the object must not be copied
    // or moved while in use, and it must be alive whenever a modal loop runs.
    explicit Steps(std::vector<std::function<void(HWND)>> s) : steps(std::move(s)) {
        YxTestSetDialogScript(
            [](HWND d, void *p) -> BOOL {
                auto *me = static_cast<Steps *>(p);
                // With the steps used up the script declines its turn and does not index past the
                // end.
                if (me->next >= me->steps.size())
                    return FALSE;
                // The index is advanced before the step's body runs, so a step that itself enters
                // a modal loop gets the following step there and not itself again.
                me->steps[me->next++](d);
                return TRUE;
            },
            this);
    }
    // Takes the hook away before the steps die; a later dialog would otherwise call through a
    // dangling pointer. It also lets a loop make a fresh script on each pass.
    ~Steps() { YxTestSetDialogScript(nullptr, nullptr); }
};

// The buffer starts empty, so a call that fails reads as "". A title beyond 127 characters comes
// back cut.
std::string Caption(HWND d) {
    char sz[128] = "";
    GetWindowTextA(d, sz, sizeof sz);
    return sz;
}
// Reads a control as text and not as a number, so the tests compare exactly what a person would
// see in the field, an empty field included.
std::string Text(HWND d, int id) {
    char sz[300] = "";
    GetDlgItemTextA(d, id, sz, sizeof sz);
    return sz;
}
// Counts the beeps in the log as it stands, not since some moment. Callers take a count first and
// subtract it, and the log must not be cleared between the two.
int Beeps() {
    int n = 0;
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry e{};
        if (YxTestUserLogGet(i, &e) && e.nKind == YX_USERLOG_BEEP)
            ++n;
    }
    return n;
}

// Walks a menu depth first and records its commands by identifier. An entry that opens a submenu
// gives its children and not itself, and separators are left out. If an identifier occurs twice,
// the later caption replaces the earlier one.
void Collect(HMENU h, std::map<UINT, std::string> &items, int depth = 0) {
    for (int i = 0; i < GetMenuItemCount(h); ++i) {
        char sz[64] = "";
        GetMenuStringA(h, (UINT)i, sz, sizeof sz, MF_BYPOSITION);
        // The submenu test has to come first: for a submenu GetMenuState puts the number of
        // entries in the high byte, so one with 8 entries would give 0x800, which is the value of
        // MF_SEPARATOR.
        if (HMENU sub = GetSubMenu(h, i))
            Collect(sub, items, depth + 1);
        else if (!(GetMenuState(h, (UINT)i, MF_BYPOSITION) & MF_SEPARATOR))
            items[GetMenuItemID(h, i)] = sz;
    }
}

TEST_F(Plugin, PopupMenuResourceHoldsEveryCommand) {
    yxnphost::Instance inst(&m, {}, "Yorl/bmp", 10, 10); // the first window registers it
    // The module is looked up from the address of a function the library exports, so the menu is
    // loaded from the plug-in's resources and not from those of the test program.
    HINSTANCE module = YxModuleFromAddress(dlsym(m.hLib, "NP_GetEntryPoints"));
    HMENU bar = LoadMenuA(module, "RMENU_POPUP");
    ASSERT_NE(bar, nullptr);
    // The bar holds a single popup, and both the caption and the commands are read from position 0
    // of it, hence the assertion before going on.
    ASSERT_EQ(GetMenuItemCount(bar), 1);
    char sz[32] = "";
    GetMenuStringA(bar, 0, sz, sizeof sz, MF_BYPOSITION);
    EXPECT_STREQ(sz, "DISPLAY");
    std::map<UINT, std::string> items;
    Collect(GetSubMenu(bar, 0), items);
    DestroyMenu(bar);
    // Identifiers 229 to 315 are 87 numbers; taking out the seven gaps leaves 80 commands.
    // Comparing whole sets reports a command that is missing as well as one that is unexpected.
    std::set<UINT> expected;
    for (UINT id = 229; id <= 315; ++id)
        expected.insert(id);
    for (UINT id : {245u, 246u, 267u, 278u, 307u, 308u, 309u})
        expected.erase(id);
    std::set<UINT> got;
    for (auto &i : items)
        got.insert(i.first);
    EXPECT_EQ(got, expected);
    const std::pair<UINT, const char *> captions[] = {
        {249, "&Copy"}, {230, "&2x"}, {243, "1/&8x"}, {250, "Fast 90 Clockwise"}, {283, "S&hift & Difference"},
        {312, "Ma&x ..."}, {258, "1&6 Bits Per Pixel"}, {302, "B&lue"}, {306, "&Window Level"},
        {247, "&Save As..."}, {315, "&Auto Trim"}, {314, "Picturi&ze"}};
    // Indexing the map with an absent identifier adds an empty caption, so a missing command fails
    // here with its number and does not crash. That is harmless to the set comparison, which was
    // made before.
    for (auto &c : captions)
        EXPECT_EQ(items[c.first], c.second) << c.first;
}

// The right button brings the menu up at the cursor; the command chosen
// comes back to the window; dismissing it changes nothing.
TEST_F(Plugin, RightButtonTracksTheMenu) {
    std::string f = Fixture("r.bmp", 40, 30);
    yxnphost::Instance inst(&m, {}, "Yorl/bmp", 40, 30);
    inst.Stream_(yxnphost::ReadFile(f), 0, f.c_str());
    struct Seen {
        int shown = 0;
        int items = 0;
        HWND owner = nullptr;
    } seen;
    // Stands in for the person at the menu: it notes what was put up and for which window, then
    // answers 0, which means that no command was chosen.
    YxTestSetMenuScript(
        [](HMENU h, HWND owner, int, int, void *p) -> UINT {
            auto *s = static_cast<Seen *>(p);
            ++s->shown;
            s->items = GetMenuItemCount(h);
            s->owner = owner;
            return 0;
        },
        &seen);
    // The picture is read before the click, so the last check compares the window with itself and
    // needs no outside reference.
    std::vector<uint8_t> before = inst.Read(40, 30);
    YxTestMouse(inst.hWnd, WM_RBUTTONDOWN, 7, 9, MK_RBUTTON);
    YxTestPump();
    // The script points at a local variable and is taken off as soon as the menu has been handled.
    YxTestSetMenuScript(nullptr, nullptr);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.owner, inst.hWnd);
    // The bar has one entry, so a count above 5 shows that the popup below it was passed and not
    // the bar.
    EXPECT_GT(seen.items, 5) << "the DISPLAY popup is tracked";
    EXPECT_EQ(MaxDiff(inst.Read(40, 30), before), 0);
}

TEST_F(Plugin, CopyThenPasteGivesTheImageBack) {
    std::string f = Fixture("c.tif", 45, 33, "-compress lzw");
    // An empty clipboard at the start means that whatever is pasted below can only come from the
    // Copy command run by Show.
    YxTestClipboardReset();
    Show(f, {}, 0, 45, 33, {249});
    struct_YORL_Bitmap pasted{};
    ASSERT_EQ(Y_CopyFromClipboard(nullptr, &pasted), 1);
    EXPECT_EQ(pasted.nWidth, 45);
    EXPECT_EQ(pasted.nHeight, 33);
    // The pasted bitmap is compared with ImageMagick's own reading of the compressed file, so the
    // check covers loading, copying and pasting together.
    EXPECT_EQ(MaxDiff(npfix::PaintToMemory(&pasted, 45, 33), Oracle("convert '" + f + "' ppm:-")), 0);
    Y_FreeBitmap(&pasted);
    YxTestClipboardReset();
}

// Commands that ask a dialog, answered with OK at once, do what the library
// call with the dialog's starting values does; Cancel changes nothing. The
// dialog that opens is the one named.
TEST_F(Plugin, DialogCommandsRunTheirOperationWithTheDialogsValues) {
    // Each case gets its picture in two ways from the same file: once through the window with the
    // menu command, once by loading the file here and calling the library directly. The two must
    // agree pixel for pixel.
    const int w = 48, h = 36;
    std::string f = Fixture("d.bmp", w, h);
    using Op = std::function<int(struct_YORL_Bitmap *)>;
    struct Case {
        int id;
        const char *caption; // null: no dialog
        // Changes the bitmap in place to what the command should give. Its result is not compared,
        // so an operation that only returns 1 stands for "the picture stays as loaded", as for the
        // cancelled Posterize and for Sharpen at 0.
        Op op;
        bool cancel = false;
    } cases[] = {
        {268, "Posterize", [](struct_YORL_Bitmap *b) { return Y_PosterizeBitmap(b, 2); }},
        {268, "Posterize", [](struct_YORL_Bitmap *) { return 1; }, true},
        {269, "Mosaic", [](struct_YORL_Bitmap *b) { return Y_MosaicBitmap(b, 2); }},
        {270, "Average", [](struct_YORL_Bitmap *b) { return Y_AverageFilterBitmap(b, 3); }},
        {271, "Median", [](struct_YORL_Bitmap *b) { return Y_MedianFilterBitmap(b, 3); }},
        {275, "Oilify", [](struct_YORL_Bitmap *b) { return Y_OilifyBitmap(b, 3); }},
        {312, "Max Filter", [](struct_YORL_Bitmap *b) { return Y_MaxFilterBitmap(b, 3); }},
        {313, "Min Filter", [](struct_YORL_Bitmap *b) { return Y_MinFilterBitmap(b, 3); }},
        {272, "Sharpen", [](struct_YORL_Bitmap *) { return 1; }}, // 0: nothing to do
        {297, "Halftone", [](struct_YORL_Bitmap *b) { return Y_HalfToneBitmapExt(b, 1, 0); }},
        {274, "Emboss", [](struct_YORL_Bitmap *b) { return Y_EmbossBitmap(b, 0, 500); }},
        {291, "Gamma Correct", [](struct_YORL_Bitmap *b) { return Y_GammaCorrectBitmap(b, 100); }},
        {296, "Intensity Detect", [](struct_YORL_Bitmap *b) { return Y_IntensityDetectBitmap(b, 0, 255); }},
        {295, "Contour Filter Options", [](struct_YORL_Bitmap *b) { return Y_ContourFilterBitmap(b, 25, 15, 15, 1); }},
        {279, "Gradient Filter",
         [](struct_YORL_Bitmap *b) { return Y_SpatialFilterBitmap(b, YX_SPATIALFLT(FLT_GRADIENT_N)); }},
        {280, "Laplacian Filter",
         [](struct_YORL_Bitmap *b) { return Y_SpatialFilterBitmap(b, YX_SPATIALFLT(FLT_LAPLACE_1)); }},
        {284, "Line Segment",
         [](struct_YORL_Bitmap *b) { return Y_SpatialFilterBitmap(b, YX_SPATIALFLT(FLT_LINESEG_HORZ)); }},
        {311, "Dilation Filter",
         [](struct_YORL_Bitmap *b) { return Y_BinaryFilterBitmap(b, YX_BINARYFLT(BFLT_DILATION_OMNI)); }},
        {265, "Shear", [](struct_YORL_Bitmap *b) { return Y_ShearBitmap(b, 0, 0, RGB(255, 255, 255)); }},
        {277, nullptr,
         [](struct_YORL_Bitmap *b) {
             // The filter works in place, while the combination needs both the filtered and the
             // unfiltered picture, so the filter is run on a copy. The status is kept in a
             // variable so that the copy can be freed before returning.
             struct_YORL_Bitmap c{};
             Y_CopyBitmap(&c, b);
             Y_SpatialFilterBitmap(&c, YX_SPATIALFLT(FLT_LAPLACE_1));
             int st = Y_CombineBitmap(b, 0, 0, b->nWidth, b->nHeight, &c, 0, 0, 0x300);
             Y_FreeBitmap(&c);
             return st;
         }},
        {289, nullptr, [](struct_YORL_Bitmap *b) { return Y_HistoEqualizeBitmap(b); }},
        {290, nullptr, [](struct_YORL_Bitmap *b) { return Y_StretchBitmapIntensity(b); }},
        {262, nullptr, [](struct_YORL_Bitmap *b) { return Y_GrayScaleBitmap(b, 8); }},
        {257, nullptr,
         [](struct_YORL_Bitmap *b) {
             // The same bitmap is given as source and destination, so the result replaces the
             // picture that the caller goes on to paint.
             return Y_ColorResBitmap(b, b, 8, 0x10006, nullptr, nullptr, 0, nullptr, nullptr);
         }},
        {302, nullptr, [](struct_YORL_Bitmap *b) {
             // The expected picture is built from nothing here: the loaded one is freed first,
             // since creating into the same structure would lose its memory. 48 and 36 repeat w
             // and h and have to change with them.
             Y_FreeBitmap(b);
             Y_CreateBitmap(b, 1, 48, 36, 8, 1, nullptr, 8, nullptr, 0);
             return Y_FillBitmap(b, 0xFF0000);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.cancel ? " cancelled" : ""));
        std::string caption;
        int asked = 0;
        // Made before Show because the dialog's modal loop runs inside it. For a command without a
        // dialog the step is never reached, and asked stays 0.
        Steps s({[&](HWND d) {
            ++asked;
            // The caption is taken before the click, since the click ends the dialog.
            caption = Caption(d);
            YxTestDlgClick(d, c.cancel ? IDCANCEL : IDOK);
        }});
        std::vector<uint8_t> got = Show(f, {}, 0, w, h, {c.id});
        // Catches both errors: a dialog that fails to open, and one that opens for a command that
        // should act at once.
        EXPECT_EQ(asked, c.caption ? 1 : 0);
        if (c.caption)
            EXPECT_EQ(caption, c.caption);
        struct_YORL_Bitmap b{};
        ASSERT_EQ(Y_LoadFile(f.c_str(), &b, 0, ORDER_BGR, 3, nullptr, nullptr, nullptr, nullptr), 1);
        c.op(&b);
        // The mode is set in the library and not in the bitmap, so the former one is kept and put
        // back right after painting. Left in place it would carry over into the next case.
        const uint32_t old = Y_SetDisplayMode(0x181, 0x180); // as the window paints
        std::vector<uint8_t> expected = npfix::PaintToMemory(&b, w, h);
        Y_SetDisplayMode(0xFFFFFFFFu, old);
        Y_FreeBitmap(&b);
        EXPECT_EQ(MaxDiff(got, expected), 0);
    }
}

// Save As: the dialog's fields, and the entry chosen decides format and
// depth, read back by libtiff and ImageMagick.
TEST_F(Plugin, SaveAsWritesTheChosenEntry) {
    std::string gray = dir.File("g.pgm");
    {
        // 37 times 23 gives 851 samples in steps of 7 modulo 256: sample 36 is 252, and sample 37
        // is 259, which wraps to 3. As 7 and 256 share no factor, each gray level from 0 to 255
        // occurs, and a lost level would show in the comparison.
        pnm_oracle::Image im;
        im.width = 37, im.height = 23, im.channels = 1, im.maxval = 255;
        for (int i = 0; i < 37 * 23; ++i)
            im.samples.push_back((uint32_t)((i * 7) % 256));
        pnm_oracle::WritePnm(gray, im);
    }
    std::string grayTif = dir.File("g.tif"), colour = Fixture("c.bmp", 37, 23);
    // The source is stored uncompressed, so the LZW found in the saved file must come from the
    // entry chosen and not from the input.
    ASSERT_TRUE(Run("convert '" + gray + "' -compress none '" + grayTif + "'"));
    struct Answer {
        DWORD index = 0;
        std::string path;
        std::vector<std::string> filter;
        std::string title;
        DWORD flags = 0, maxFile = 0;
        // Gathers one value per save and is not cleared between the cases, unlike the filter list.
        // That lets the test see how the first save differs from the later ones.
        std::vector<bool> initialDir;
    } answer;
    YxTestSetCommonDialogHook(
        [](int kind, void *st, char *path, int size, void *ctx) -> BOOL {
            auto *a = static_cast<Answer *>(ctx);
            auto *ofn = static_cast<OPENFILENAMEA *>(st);
            if (kind != YX_COMMDLG_SAVE)
                return FALSE;
            a->filter.clear();
            // The filter is a run of strings, each ended by a zero byte, with an empty string
            // closing the list. The pointer hops over each string and its zero; a null filter
            // gives an empty list.
            for (const char *p = ofn->lpstrFilter; p && *p; p += strlen(p) + 1)
                a->filter.push_back(p);
            a->title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
            a->flags = ofn->Flags;
            a->maxFile = ofn->nMaxFile;
            char cwd[PATH_MAX] = "";
            // True only if a folder was offered and it is the process's current one. A null
            // pointer, meaning that no folder was offered, counts as false.
            a->initialDir.push_back(ofn->lpstrInitialDir && getcwd(cwd, sizeof cwd) &&
                                    std::string(ofn->lpstrInitialDir) == cwd);
            // The index counts from 1 and each entry takes two strings, description and pattern.
            // Index 17 therefore stands at places 32 and 33 of the gathered list.
            ofn->nFilterIndex = a->index;
            snprintf(path, (size_t)size, "%s", a->path.c_str());
            return TRUE;
        },
        &answer);
    const struct {
        const std::string *source;
        DWORD index;
        const char *entry, *name;
    } cases[] = {{&grayTif, 17, "TIF LZW 8", "o8.tif"},
                 {&colour, 23, "Windows BMP 4", "o4.bmp"},
                 {&colour, 26, "Windows BMP 24", "o24.bmp"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        answer.index = c.index;
        answer.path = dir.File(c.name);
        Show(*c.source, {}, 0, 37, 23, {247});
        // 58 strings make 29 entries. The assertion guards the indexing below, which reaches place
        // 51 for index 26.
        ASSERT_EQ(answer.filter.size(), 58u);
        EXPECT_EQ(answer.filter[(c.index - 1) * 2], c.entry);
        // The last three characters of the file name serve as the expected extension: "o8.tif"
        // gives "*.tif". Names in the table need an extension of three letters.
        EXPECT_EQ(answer.filter[(c.index - 1) * 2 + 1], std::string("*.") + (c.name + strlen(c.name) - 3));
        EXPECT_EQ(answer.title, "Save Bitmap File");
        EXPECT_EQ(answer.flags, DWORD(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST));
        EXPECT_EQ(answer.maxFile, 256u);
    }
    // the current folder is offered on the first use only
    EXPECT_EQ(answer.initialDir, (std::vector<bool>{true, false, false}));
    std::string info = Capture("tiffinfo '" + dir.File("o8.tif") + "'");
    EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
    EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
    // -t: the tags differ (compression), the samples must not
    EXPECT_TRUE(Run("tiffcmp -t '" + grayTif + "' '" + dir.File("o8.tif") + "'"));
    // bits per pixel: ImageMagick's depth of a palette image, and the header's count
    EXPECT_EQ(Capture("identify -format %z '" + dir.File("o4.bmp") + "'"), "4");
    EXPECT_EQ(Capture("identify -format %z,%r '" + dir.File("o24.bmp") + "'"), "8,DirectClass sRGB ");
    // The 14-byte file header is followed by the info header, whose bit count lies 14 bytes in,
    // hence the two bytes at offset 28.
    EXPECT_EQ(Capture("od -An -tu2 -j28 -N2 '" + dir.File("o4.bmp") + "'"), "     4\n");
    EXPECT_EQ(Capture("od -An -tu2 -j28 -N2 '" + dir.File("o24.bmp") + "'"), "    24\n");
    // Only the 24-bit file is compared in its pixels, since it can hold the colours of the source
    // unchanged; a 4-bit file has room for just 16.
    EXPECT_EQ(MaxDiff(Oracle("convert '" + dir.File("o24.bmp") + "' ppm:-"), Oracle("convert '" + colour + "' ppm:-")),
              0);
    // Cancel writes nothing
    answer.path = dir.File("never.bmp");
    YxTestSetCommonDialogHook([](int, void *, char *, int, void *) -> BOOL { return FALSE; }, nullptr);
    Show(colour, {}, 0, 37, 23, {247});
    EXPECT_NE(access(answer.path.c_str(), F_OK), 0);
}

// The value dialog of Auto Trim: 300 and text are refused with a beep and
// the dialog stays; the scroll bar moves the value by its steps; OK trims.
TEST_F(Plugin, ValueDialogRefusesValuesOutsideItsRange) {
    std::string src = dir.File("t.ppm"), f = dir.File("t.bmp");
    // 30 by 20 with a border of 10 on each side makes the 50 by 40 picture shown below; trimming
    // has to lead back to 30 by 20.
    npfix::MakePicture(src, 30, 20);
    ASSERT_TRUE(Run("convert '" + src + "' -bordercolor white -border 10 '" + f + "'"));
    struct Seen {
        std::string caption, label, start, afterBar, afterPage, afterLine;
        // They start at -1 so that a step which never ran cannot be mistaken for one that found no
        // beeps.
        int beepsAfter300 = -1, beepsAfterText = -1;
    } seen;
    const int beeps = Beeps();
    HWND bar = nullptr;
    Steps s({[&](HWND d) {
                 seen.caption = Caption(d), seen.label = Text(d, 413), seen.start = Text(d, 411);
                 YxTestDlgType(d, 411, "300");
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) {
                 // The beep is counted at the start of the following step, once the refused OK has
                 // been dealt with. That this step runs at all shows that the dialog is still
                 // open.
                 seen.beepsAfter300 = Beeps() - beeps;
                 bar = GetDlgItem(d, 412);
                 // Starting from 200, a page to the left takes off 2 and gives 198, then a line to
                 // the right adds 1 and gives 199. The edit field is read after each move, as it
                 // has to follow the bar.
                 YxTestDlgChoose(d, 412, 200, FALSE);
                 seen.afterBar = Text(d, 411);
                 // A scroll bar that is a control sends its own handle along with the message, so
                 // the handle is passed here as well.
                 SendMessageA(d, WM_HSCROLL, SB_PAGELEFT, (LPARAM)bar);
                 seen.afterPage = Text(d, 411);
                 SendMessageA(d, WM_HSCROLL, SB_LINERIGHT, (LPARAM)bar);
                 seen.afterLine = Text(d, 411);
                 YxTestDlgType(d, 411, "abc");
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) {
                 seen.beepsAfterText = Beeps() - beeps;
                 // A valid value that differs from the starting 64 ends the dialog and becomes the
                 // threshold.
                 YxTestDlgType(d, 411, "10");
                 YxTestDlgClick(d, IDOK);
             }});
    struct Answer {
        std::string path;
    } answer{dir.File("trimmed.bmp")};
    YxTestSetCommonDialogHook(
        [](int, void *st, char *path, int size, void *ctx) -> BOOL {
            static_cast<OPENFILENAMEA *>(st)->nFilterIndex = 26;
            snprintf(path, (size_t)size, "%s", static_cast<Answer *>(ctx)->path.c_str());
            return TRUE;
        },
        &answer);
    // Both commands go to the same Show, so what is saved is the trimmed picture. The size of the
    // trimmed image is then read from the file, where the window could not tell it.
    Show(f, {}, 0, 50, 40, {315, 247});
    EXPECT_EQ(seen.caption, "Auto Trim");
    EXPECT_EQ(seen.label, "&Threshold");
    EXPECT_EQ(seen.start, "64");
    EXPECT_EQ(seen.beepsAfter300, 1);
    EXPECT_EQ(seen.afterBar, "200");
    EXPECT_EQ(seen.afterPage, "198");
    EXPECT_EQ(seen.afterLine, "199");
    EXPECT_EQ(seen.beepsAfterText, 2);
    EXPECT_EQ(s.next, 3u) << "the dialog stayed open until a valid value";
    // the white border is gone
    EXPECT_EQ(Capture("identify -format %wx%h '" + answer.path + "'"), "30x20");
}

// The directory dialog of Picturize: a missing folder is refused with a
// beep, an existing one accepted; the process's folder never changes.
TEST_F(Plugin, DirectoryDialogRefusesAMissingFolder) {
    std::string f = Fixture("p.bmp", 32, 24);
    std::string tiles = dir.File("tiles");
    ASSERT_TRUE(Run("mkdir '" + tiles + "' && convert -size 8x8 xc:red '" + tiles + "/r.bmp' && convert -size 8x8 "
                    "xc:blue '" + tiles + "/b.bmp'"));
    char before[PATH_MAX] = "", during[PATH_MAX] = "", after[PATH_MAX] = "";
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    const int beeps = Beeps();
    std::string start, caption;
    int beepsAfterMissing = -1;
    Steps s({[&](HWND d) {
                 caption = Caption(d), start = Text(d, 421);
                 YxTestDlgType(d, 421, (tiles + "/missing").c_str());
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) {
                 // Read while the dialog is still open after its first refusal, since a folder
                 // changed for a moment and put back later would not show at the end.
                 beepsAfterMissing = Beeps() - beeps;
                 (void)getcwd(during, sizeof during);
                 YxTestDlgType(d, 421, f.c_str()); // a file is no folder
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) {
                 YxTestDlgType(d, 421, tiles.c_str());
                 YxTestDlgClick(d, IDOK);
             }});
    // This run opens no dialog and so uses up none of the steps; they wait for the Picturize
    // command in the run below.
    std::vector<uint8_t> plain = Show(f, {}, 0, 32, 24);
    std::vector<uint8_t> got = Show(f, {}, 0, 32, 24, {314});
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_EQ(caption, "Choose directory");
    EXPECT_EQ(start, "");
    EXPECT_EQ(beepsAfterMissing, 1);
    // One beep for the missing folder and one for the file. The third answer adds none, so it was
    // accepted.
    EXPECT_EQ(Beeps() - beeps, 2);
    EXPECT_EQ(s.next, 3u);
    EXPECT_STREQ(during, before);
    EXPECT_STREQ(after, before);
    EXPECT_GT(MaxDiff(got, plain), 0) << "picturized from the tiles";
}

// Scroll bars only once zoomed beyond the window; scrolling and dragging
// move the view within their ranges, and the window shows the enlarged
// image from the scroll positions (pnmenlarge).
TEST_F(Plugin, ZoomedImageScrollsAndDrags) {
    const int w = 60, h = 50;
    std::string f = Fixture("s.bmp", 100, 80);
    // The reference is the whole picture at double size, 200 by 160, from which the views below
    // are cut.
    std::vector<uint8_t> big = Oracle("pnmenlarge 2 '" + f + ".src.ppm'");
    ASSERT_EQ(big.size(), 200u * 160 * 3);
    int lo = -1, hi = -1;
    {
        // fitted: no scroll bars until zoomed
        yxnphost::Instance fit(&m, {{"autofit", "true"}, {"autodrag", "true"}}, "Yorl/bmp", w, h);
        fit.Stream_(yxnphost::ReadFile(f), 0, f.c_str());
        GetScrollRange(fit.hWnd, SB_HORZ, &lo, &hi);
        EXPECT_EQ(hi, 0);
        // Command 230 is the "&2x" entry of the menu; a picture of 200 by 160 cannot fit a window
        // of 60 by 50, so a range must appear.
        fit.Command(230);
        GetScrollRange(fit.hWnd, SB_HORZ, &lo, &hi);
        EXPECT_GT(hi, 0);
        fit.Command(229);
        GetScrollRange(fit.hWnd, SB_HORZ, &lo, &hi);
        EXPECT_EQ(hi, 0) << "Normal fits it again";
    }
    // A second window without autofit, so the scrolling tests do not depend on the fitted state
    // tried above.
    yxnphost::Instance inst(&m, {{"autodrag", "true"}}, "Yorl/bmp", w, h);
    inst.Stream_(yxnphost::ReadFile(f), 0, f.c_str());
    inst.Command(230);
    int hmax = 0, vmax = 0;
    GetScrollRange(inst.hWnd, SB_HORZ, &lo, &hmax);
    GetScrollRange(inst.hWnd, SB_VERT, &lo, &vmax);
    ASSERT_GT(hmax, 0);
    ASSERT_GT(vmax, 0);
    // Checks that the picture agrees with the scroll bars as they stand; where the bars should
    // stand is checked apart from it after each move. An assertion that fails in here leaves only
    // this function, and the test goes on with the next step.
    auto expectView = [&](const char *step) {
        SCOPED_TRACE(step);
        const int x = GetScrollPos(inst.hWnd, SB_HORZ), y = GetScrollPos(inst.hWnd, SB_VERT);
        ASSERT_GE(x, 0);
        ASSERT_LE(x, hmax);
        ASSERT_GE(y, 0);
        ASSERT_LE(y, vmax);
        RECT rc{};
        // The client area starts at 0,0, so right and bottom are its width and height.
        GetClientRect(inst.hWnd, &rc); // the scroll bars take their part of the window
        std::vector<uint8_t> got = inst.Read(rc.right, rc.bottom), want = npfix::Crop(big, 200, x, y, rc.right, rc.bottom);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(MaxDiff(got, want), 0) << x << "," << y;
    };
    expectView("zoomed");
    // On a horizontal bar SB_LINEDOWN has the same value as SB_LINERIGHT, so this moves one line
    // to the right.
    SendMessageA(inst.hWnd, WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_GT(GetScrollPos(inst.hWnd, SB_HORZ), 0);
    expectView("line right");
    SendMessageA(inst.hWnd, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(GetScrollPos(inst.hWnd, SB_VERT), vmax);
    expectView("bottom");
    SendMessageA(inst.hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(GetScrollPos(inst.hWnd, SB_VERT), vmax) << "held at the maximum";
    // The position travels in the high word of the parameter. 5 is less than the 10 of the drag
    // below, which makes the drag run into the left edge.
    SendMessageA(inst.hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0);
    EXPECT_EQ(GetScrollPos(inst.hWnd, SB_HORZ), 5);
    expectView("thumb");
    // a drag by (-10, -6): held at the left edge, six rows up
    YxTestMouse(inst.hWnd, WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
    // The pointer goes from 30,30 to 20,24, and the scroll position moves by the same amounts: 5 -
    // 10 is -5 and is held at 0, while the vertical one goes from the maximum to 6 below it.
    YxTestMouse(inst.hWnd, WM_MOUSEMOVE, 20, 24, MK_LBUTTON);
    EXPECT_EQ(GetScrollPos(inst.hWnd, SB_HORZ), 0);
    EXPECT_EQ(GetScrollPos(inst.hWnd, SB_VERT), vmax - 6);
    expectView("dragged");
    YxTestMouse(inst.hWnd, WM_LBUTTONUP, 20, 24, 0);
    // A drag still going on would take the pointer's 16 rows downwards and bring the position back
    // to the maximum, so a value still 6 below it proves the release.
    YxTestMouse(inst.hWnd, WM_MOUSEMOVE, 40, 40, 0);
    EXPECT_EQ(GetScrollPos(inst.hWnd, SB_VERT), vmax - 6) << "released";

    // without autodrag the button does not drag
    yxnphost::Instance fixed(&m, {}, "Yorl/bmp", w, h);
    fixed.Stream_(yxnphost::ReadFile(f), 0, f.c_str());
    fixed.Command(230);
    SendMessageA(fixed.hWnd, WM_HSCROLL, SB_PAGEDOWN, 0);
    // Read from the window after scrolling, so the check needs no fixed figure for the size of a
    // page step.
    const int x = GetScrollPos(fixed.hWnd, SB_HORZ);
    YxTestMouse(fixed.hWnd, WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
    YxTestMouse(fixed.hWnd, WM_MOUSEMOVE, 40, 30, MK_LBUTTON);
    EXPECT_EQ(GetScrollPos(fixed.hWnd, SB_HORZ), x);
}

// Full-page printing: the print dialog's printer, the image enlarged by the
// whole number that fits the page, one document per copy.
TEST_F(Plugin, FullPagePrintingScalesByAWholeNumber) {
    // Set before the profile is written, so that the default printer entered below goes into the
    // test's own folder.
    setenv("YX_PROFILE_DIR", dir.path.c_str(), 1);
    // 400 and 300 are the width and height of the page, the same figures used to read it back
    // below.
    const YxTestPrinter printer{"Page Printer", nullptr, 24, 100, 400, 300};
    ASSERT_TRUE(YxTestAddPrinter(&printer));
    ASSERT_TRUE(WriteProfileStringA("windows", "device", "Page Printer,winspool,LPT1:"));
    std::string f = Fixture("pr.bmp", 100, 80);
    struct Answer {
        WORD copies;
        BOOL ok;
        DWORD flags = 0;
    } answer{2, TRUE};
    YxTestSetCommonDialogHook(
        [](int kind, void *st, char *path, int size, void *ctx) -> BOOL {
            // Plays the person at the print dialog: it enters the number of copies and the
            // printer's name, and its result decides between OK and Cancel. The answer is changed
            // between the three printings while the hook stays in place.
            auto *a = static_cast<Answer *>(ctx);
            if (kind != YX_COMMDLG_PRINT)
                return FALSE;
            auto *pd = static_cast<PRINTDLGA *>(st);
            a->flags = pd->Flags;
            pd->nCopies = a->copies;
            snprintf(path, (size_t)size, "Page Printer");
            return a->ok;
        },
        &answer);
    yxnphost::Instance inst(&m, {}, "Yorl/bmp", 120, 90);
    inst.Stream_(yxnphost::ReadFile(f), 0, f.c_str());
    // Cleared so that the count of 1 below can only be the message of this printing; it also shows
    // that two copies give one message and not two.
    YxTestUserLogClear();
    inst.PrintFullPage();
    EXPECT_EQ(answer.flags, DWORD(PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE));
    ASSERT_EQ(YxTestPrintJobCount(), 2);
    // 300 / 80 = 3 (the image is relatively taller than the page)
    std::vector<uint8_t> enlarged = Oracle("pnmenlarge 3 '" + f + ".src.ppm'");
    // The width alone would allow 400 / 100 = 4, but four times 80 rows is 320 and too high for
    // the page. The smaller factor 3 is used for both directions and gives 300 by 240.
    for (int job = 0; job < 2; ++job) {
        SCOPED_TRACE(job);
        YxTestPrintJob j{};
        ASSERT_TRUE(YxTestGetPrintJob(job, &j));
        EXPECT_EQ(j.nState, YX_JOB_DONE);
        EXPECT_EQ(j.nPages, 1);
        EXPECT_STREQ(j.szDocument, "YORL GRAPHIC");
        std::vector<uint8_t> page(400 * 300 * 3);
        ASSERT_TRUE(YxTestReadPrintPage(job, 0, 0, 0, 400, 300, page.data()));
        // The picture starts one pixel in from the top left corner, so it covers columns 1 to 300.
        // The white part checked next starts at column 301 and is 400 - 301 = 99 columns wide.
        EXPECT_EQ(MaxDiff(npfix::Crop(page, 400, 1, 1, 300, 240), enlarged), 0);
        // white beyond it
        EXPECT_EQ(MaxDiff(npfix::Crop(page, 400, 301, 0, 99, 300), std::vector<uint8_t>(99 * 300 * 3, 255)), 0);
    }
    ASSERT_EQ(YxTestUserLogCount(), 1);
    YxTestUserLogEntry e{};
    ASSERT_TRUE(YxTestUserLogGet(0, &e));
    EXPECT_STREQ(e.szText, "Print Successful ...");
    EXPECT_STREQ(e.szCaption, "Printing");
    // cancelled: nothing printed, nothing said
    answer.ok = FALSE;
    YxTestUserLogClear();
    inst.PrintFullPage();
    // Finished jobs stay in the list, so an unchanged count of 2 means that the cancelled dialog
    // added none.
    EXPECT_EQ(YxTestPrintJobCount(), 2);
    EXPECT_EQ(YxTestUserLogCount(), 0);
    // a printer that fails its pages: the error is said
    answer.ok = TRUE;
    answer.copies = 1;
    YxTestFailPrinterCalls("Page Printer", YX_PRINTFAIL_ENDPAGE);
    // The log is still empty from the cancelled run, so the one entry found afterwards belongs to
    // this failed printing.
    inst.PrintFullPage();
    ASSERT_EQ(YxTestUserLogCount(), 1);
    ASSERT_TRUE(YxTestUserLogGet(0, &e));
    EXPECT_STREQ(e.szText, "Error Printing To Printer ...");
    EXPECT_STREQ(e.szCaption, "Error");
    YxTestClearPrinters();
    unsetenv("YX_PROFILE_DIR");
}

// Window Level on a 16-bit gray picture: the dialog starts from the levels
// around the centre of the picture's values (ImageMagick's minimum and
// maximum), and OK levels the image shown.
TEST_F(Plugin, WindowLevelStartsAroundTheCentreOfTheValues) {
    std::string pgm = dir.File("wl.pgm"), f = dir.File("wl.tif");
    {
        // The samples rise by 33 from 1000 to 1000 + 1199 * 33 = 40567, well within 16 bits, so
        // the centre of the values lies away from the centre of the whole range.
        pnm_oracle::Image im;
        im.width = 40, im.height = 30, im.channels = 1, im.maxval = 65535;
        for (int i = 0; i < 40 * 30; ++i)
            im.samples.push_back(1000u + (uint32_t)i * 33u);
        pnm_oracle::WritePnm(pgm, im);
    }
    ASSERT_TRUE(Run("convert '" + pgm + "' -depth 16 -compress none '" + f + "'"));
    unsigned lo = 0, hi = 0;
    ASSERT_EQ(sscanf(Capture("identify -format '%[min] %[max]' '" + f + "'").c_str(), "%u %u", &lo, &hi), 2);
    // Each half is cut to a whole number before adding. With 1000 and 40567 that is 500 + 20283 =
    // 20783.
    const unsigned centre = lo / 2 + hi / 2;
    std::string caption, low, high;
    Steps s({[&](HWND d) {
        caption = Caption(d), low = Text(d, 22401), high = Text(d, 22402);
        YxTestDlgClick(d, IDOK);
    }});
    // The plain picture is shown first without a command; no dialog opens, and the single step is
    // left for the run with 306.
    std::vector<uint8_t> plain = Show(f, {}, 0, 40, 30);
    std::vector<uint8_t> levelled = Show(f, {}, 0, 40, 30, {306});
    EXPECT_EQ(caption, "Window Leveling");
    // Both levels are cut and not rounded. For a centre of 20783 the low one is 18704, from
    // 18704.7, and the high one is 20783 + 2078 = 22861.
    EXPECT_EQ(low, std::to_string((unsigned)(centre * 0.9)));
    EXPECT_EQ(high, std::to_string(centre + (unsigned)(centre * 0.1)));
    EXPECT_GT(MaxDiff(levelled, plain), 0);
}

// Another window's palette: the plug-in realises its own again and repaints
// when that changed colours; its own palette's notice changes nothing.
TEST_F(Plugin, PaletteChangedByAnotherWindowRepaints) {
    YxTestSetScreen(8, 0, 0, nullptr, 0);
    std::string f = Fixture("pal.gif", 40, 30);
    yxnphost::Instance inst(&m, {}, "Yorl/gif", 40, 30);
    inst.Stream_(yxnphost::ReadFile(f), 0, f.c_str());
    YxTestPump();
    // Counts the image paints in the drawing log, so a repaint is seen even where it leaves the
    // same pixels on the window.
    auto paints = [] {
        int n = 0;
        for (int i = 0; i < YxTestGdiLogCount(); ++i) {
            YxTestGdiLogEntry e{};
            if (YxTestGdiLogGet(i, &e) && e.nKind == YX_GDILOG_STRETCHDIBITS)
                ++n;
        }
        return n;
    };
    YxTestGdiLogStart();
    // The message names the window that changed the palette. A window that answered its own notice
    // by realising again could go round without end.
    SendMessageA(inst.hWnd, WM_PALETTECHANGED, (WPARAM)inst.hWnd, 0);
    YxTestPump();
    EXPECT_EQ(paints(), 0) << "its own realisation";
    // another window takes the palette with colours of its own
    HWND other = yxnphost::CreateHostWindow(10, 10);
    // LOGPALETTE already contains one entry, so room for 235 more makes the 236 that are declared
    // below. Windows keeps 20 of the 256 colours for itself, which leaves just that many.
    std::vector<uint8_t> lp(sizeof(LOGPALETTE) + 235 * sizeof(PALETTEENTRY));
    auto *pal = reinterpret_cast<LOGPALETTE *>(lp.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = 236;
    for (int i = 0; i < 236; ++i)
        pal->palPalEntry[i] = PALETTEENTRY{(BYTE)(i * 7), (BYTE)(255 - i), (BYTE)(i * 13), 0};
    HPALETTE hp = CreatePalette(pal);
    HDC dc = GetDC(other);
    HPALETTE old = SelectPalette(dc, hp, FALSE);
    YxTestGdiLogStart();
    // the system palette moves: the other windows are told
    ASSERT_GT(RealizePalette(dc), 0u);
    YxTestPump();
    EXPECT_GT(paints(), 0);
    YxTestGdiLogStop();
    // The former palette goes back into the device context before the new one is deleted, since an
    // object should not be deleted while it is selected.
    SelectPalette(dc, old, FALSE);
    ReleaseDC(other, dc);
    DeleteObject((HGDIOBJ)hp);
    DestroyWindow(other);
}

// A stream the browser ends without the complete file: the feed stops, the
// image stays as it came, and the menu works on it.
TEST_F(Plugin, StreamEndedWithoutItsFileLeavesAWorkingImage) {
    std::string f = Fixture("e.bmp", 50, 30);
    std::vector<uint8_t> data = yxnphost::ReadFile(f);
    yxnphost::Instance inst(&m, {{"pwload", "true"}}, "Yorl/bmp", 50, 30);
    // The null in place of a path is the end of the stream without its file; the other tests hand
    // over the path of the complete file here.
    inst.Stream_(data, 777, nullptr);
    inst.Command(261);
    // Command 261 inverts the picture. Inversion maps each value to exactly one other, so a pixel
    // lost or altered by the broken stream would still show after it.
    EXPECT_EQ(MaxDiff(inst.Read(50, 30), Oracle("pnminvert '" + f + ".src.ppm'")), 0);
}

// The paint-effect sequence paints maxpass + 1 effects at most (each one
// reports its start to the thread's progress callback), six by default,
// and ends with the picture in full.
TEST_F(Plugin, EffectSequenceRunsMaxpassPlusOneEffects) {
    std::string f = Fixture("fx.bmp", 40, 30);
    struct Count {
        int starts = 0;
    } count;
    // "2" gives 2 + 1 = 3 effects and "0" still gives one. "9" would give 10 but is held at 6, the
    // same number as with no maxpass at all.
    const struct {
        const char *maxpass;
        int effects;
    } cases[] = {{"2", 3}, {"0", 1}, {nullptr, 6}, {"9", 6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxpass ? c.maxpass : "default");
        Attrs attrs = {{"effect", "1"}};
        // The attribute is left out entirely for the default case and not passed with an empty
        // value.
        if (c.maxpass)
            attrs.push_back({"maxpass", c.maxpass});
        count.starts = 0;
        void *oldUser = nullptr;
        // The callback and its user pointer belong together and are saved as a pair. Both are put
        // back right after Show, because the callback set here writes to a local counter.
        STATUSCALLBACK old = Y_GetStatusCallBack(&oldUser);
        Y_SetStatusCallBack(
            [](int percent, void *p) -> int {
                // Progress is reported many times in an effect, but only the report of 0 percent
                // marks a start, so counting these gives the number of effects.
                if (percent == 0)
                    ++static_cast<Count *>(p)->starts;
                return 1;
            },
            &count);
        std::vector<uint8_t> got = Show(f, attrs, 0, 40, 30);
        Y_SetStatusCallBack(old, oldUser);
        EXPECT_EQ(count.starts, c.effects);
        EXPECT_EQ(MaxDiff(got, Oracle("convert '" + f + "' ppm:-")), 0);
    }
}

} // namespace menu_test
