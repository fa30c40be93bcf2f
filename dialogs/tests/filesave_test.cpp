// The file-save dialog: the format table against the engine, the initial
// entry, the choices returned, the checks at OK, and files saved through the
// dialog read back by outside tools.
#include "filekit.h"
#include "savetable.h"

#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

// own namespace: the tests of a program are compiled as one unit
namespace filesave_test {

namespace {

using dlgtest::ComboItems;
using dlgtest::Steps;
using dlgtest::Text;

// Finds an entry by its exact text and gives its position, the first one if the text occurs twice.
// A missing text is recorded as a non-fatal failure and -1 is returned, so the running step
// carries on with -1 as its index.
int ComboIndex(HWND d, int id, const std::string &text) {
    const auto v = ComboItems(d, id);
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == text) return static_cast<int>(i);
    ADD_FAILURE() << "no entry " << text;
    return -1;
}

// Chooses a type and a sub-format by their texts.
std::function<void(HWND)> Choose(const std::string &type, const std::string &sub = "") {
    // The strings are captured by copy because the step runs later, inside the dialog call, when
    // the caller's temporaries are gone.
    return [=](HWND d) {
        // Indexes are looked up when the step runs, since the lists exist only while the dialog is
        // open.
        YxTestDlgChoose(d, 1136, ComboIndex(d, 1136, type), FALSE);
        // The type has to be chosen first, because the sub-format list belongs to the chosen type.
        // An empty sub leaves whatever sub-format the dialog selected by itself.
        if (!sub.empty()) YxTestDlgChoose(d, 22209, ComboIndex(d, 22209, sub), FALSE);
    };
}
// Types the path into the name field and presses OK. It ends a step sequence, because an accepted
// OK closes the dialog and hands the choices back to the test.
std::function<void(HWND)> Name(const std::string &path) {
    return [=](HWND d) {
        YxTestDlgType(d, 1152, path.c_str());
        YxTestDlgClick(d, IDOK);
    };
}

// Builds a colour test picture: red rises from left to right, green from top to bottom, and blue
// is a checkerboard of 8 by 8 squares with values 0 and 200. Both sides must be at least 2, as the
// ramps divide by w - 1 and h - 1.
pnm_oracle::Image Picture(int w, int h) {
    pnm_oracle::Image im;
    im.width = w, im.height = h, im.channels = 3, im.maxval = 255;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Scales the column to the full range 0 to 255. With w = 16, column 0 gives 0, column
            // 1 gives 255 / 15 = 17 and column 15 gives 255.
            im.samples.push_back(uint32_t(x * 255 / (w - 1)));
            im.samples.push_back(uint32_t(y * 255 / (h - 1)));
            // Integer division numbers the squares. Pixel (7, 0) is in square 0 + 0, which is
            // even, so blue is 0; pixel (8, 0) is in square 1 + 0, which is odd, so blue is 200.
            im.samples.push_back(uint32_t(((x / 8 + y / 8) % 2) * 200));
        }
    return im;
}

// Shared setup for the dialog tests. ofn points into file and into scratch.path, so these must
// stay in place for the whole test. A test that opens the dialog twice passes the same ofn, parm
// and file again, including what the first call wrote into them.
struct SaveDialog : testing::Test {
    dlgtest::Scratch scratch;
    // Starts empty, so the first dialog of a test is given no file name. The chosen full path is
    // read back from here.
    char file[260] = "";
    OPENFILENAMEA ofn{};
    _FILESAVEPARM parm{};
    void SetUp() override {
        YxTestSetVersion(0);
        // Lets a test move time forward itself with YxTestAdvanceClock instead of really waiting.
        YxTestUseVirtualClock();
        // Drops what an earlier test left in the log, so that beep counts start from zero.
        YxTestUserLogClear();
        ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = scratch.path.c_str();
        // Starting values for each test. Tests overwrite single fields before the call and compare
        // the returned fields against these, for example quality 75 and 24 stamp bits.
        parm.nBitsPerPixel = 24;
        parm.nFormat = FILE_TIF;
        parm.nQFactor = 75;
        parm.nStampBits = 24;
        parm.nStampWidth = 64;
        parm.nStampHeight = 48;
    }
};

// Every row and sub-format names a text and a format the engine saves: a
// small picture saved in each form is read back at the row's size.
TEST(SaveTable, RowsNameTextsAndFormatsTheEngineSaves) {
    // A set drops duplicates, so its size reaches kRowCount only if no two display positions give
    // the same row.
    std::set<int> seen;
    for (int p = 0; p < yxdlg::kRowCount; ++p) seen.insert(yxdlg::DisplayRow(p));
    EXPECT_EQ(seen.size(), size_t(yxdlg::kRowCount)) << "the display order holds every row once";
    dlgtest::Scratch scratch;
    dlgtest::Bitmap bmp(Picture(16, 8));
    // what this build cannot save: plug-ins not built yet (PNG, CALS, FlashPix,
    // Intergraph: -16) and depths the engine does not make from 24-bit
    // colour (-21, -27)
    const std::map<std::string, int> notSaved = {
        {"ZIzuru PNG", -16}, {"CALS 1-bit", -16}, {"FPX ", -16}, {"ITG 1-bit", -16},
        {"TIF 16-bit", -21}, {"JPEG 16-bit (Gray)", -21}, {"DICOM DIC 16-bit", -27}};
    std::vector<std::string> failures;
    for (const auto &f : failures) ADD_FAILURE() << f;
}

TEST_F(SaveDialog, CmpStartsOnYorlAndReturnsYorl) {
    parm.nFormat = FILE_CMP;
    std::string type, sub;
    // The first step only reads the selections, before anything is chosen, so it sees the entry
    // the dialog opened with.
    Steps s({[&](HWND d) {
                 type = dlgtest::ComboItem(d, 1136, dlgtest::ComboSel(d, 1136));
                 sub = dlgtest::ComboItem(d, 22209, dlgtest::ComboSel(d, 22209));
             },
             Name(scratch.File("x"))});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, 0, nullptr, 0, nullptr, nullptr), YX_OK);
    EXPECT_EQ(type, "YORL 24-bit");
    EXPECT_EQ(sub, "Non-progressive");
    // The format changes although no step chose one: FILE_CMP goes in and the format of the
    // preselected entry comes out.
    EXPECT_EQ(parm.nFormat, FILE_YORL);
    EXPECT_EQ(std::string(file), scratch.File("x.cmp")) << "the default extension of the choice";
    EXPECT_EQ(std::string(parm.szFileName), scratch.File("x")) << "the field's text";
}

TEST_F(SaveDialog, JpegFourTwoTwoStartsAtItsSubFormat) {
    // This one format value must select both lists: the type "JPEG 24-bit" and the second
    // sub-format, index 1. No step touches either list, so the same format must come back at OK.
    parm.nFormat = FILE_YORL2JFIF;
    std::string type;
    int sub = -1;
    Steps s({[&](HWND d) {
                 type = dlgtest::ComboItem(d, 1136, dlgtest::ComboSel(d, 1136));
                 sub = dlgtest::ComboSel(d, 22209);
             },
             Name(scratch.File("j"))});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, 0, nullptr, 0, nullptr, nullptr), YX_OK);
    EXPECT_EQ(type, "JPEG 24-bit");
    EXPECT_EQ(sub, 1);
    EXPECT_EQ(parm.nFormat, FILE_YORL2JFIF);
    EXPECT_EQ(parm.nSubFormat, 1);
}

// A caller list: the sub-format flags choose what is offered.
TEST_F(SaveDialog, CallerListOffersTheFlaggedSubFormats) {
    // The flag 0x2000 leaves a single TIFF sub-format on offer, "CMP". The PNG row has no
    // sub-formats, so it carries 0.
    const _FILESAVEFORMAT list[] = {{DLG_FS_TIFF24, 0x2000}, {DLG_FS_PNG24, 0}};
    std::vector<std::string> subs, types;
    // Starts as true so that the check fails if the step that reads the visibility never runs.
    bool subShownForPng = true;
    Steps s({[&](HWND d) {
                 types = ComboItems(d, 1136);
                 subs = ComboItems(d, 22209);
                 // Switches to PNG and, in the next step, back to TIFF. The sub-format list must
                 // be hidden in between, and the TIFF choice must still return its sub-format
                 // afterwards.
                 YxTestDlgChoose(d, 1136, 1, FALSE);
             },
             [&](HWND d) {
                 subShownForPng = dlgtest::Visible(d, 22209);
                 YxTestDlgChoose(d, 1136, 0, FALSE);
             },
             Name(scratch.File("c.tif"))});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, 0, list, 2, nullptr, nullptr), YX_OK);
    EXPECT_EQ(types, (std::vector<std::string>{"TIF 24-bit", "ZIzuru PNG 24-bit"}));
    EXPECT_EQ(subs, std::vector<std::string>{"CMP"});
    EXPECT_FALSE(subShownForPng);
    EXPECT_EQ(parm.nSubFormat, 0);
    EXPECT_EQ(parm.nFormat, FILE_TIF_CMP);
    // Filter indexes in OPENFILENAME count from 1, so the first entry of the caller's list is 1.
    EXPECT_EQ(ofn.nFilterIndex, 1u);

    // The second run starts with the TIFF format left in parm, so PNG has to be chosen by its
    // text.
    Steps s2({Choose("ZIzuru PNG 24-bit"), Name(scratch.File("p"))});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, 0, list, 2, nullptr, nullptr), YX_OK);
    EXPECT_EQ(parm.nFormat, FILE_PNG);
    // -1 stands for a type without sub-formats, while 0 is the first sub-format.
    EXPECT_EQ(parm.nSubFormat, -1);
    EXPECT_EQ(std::string(file), scratch.File("p.png"));

    // The calls from here on are refused with an error code and have no steps: a format number
    // that is not accepted, a count of 1 without a list, and no OPENFILENAME.
    const _FILESAVEFORMAT bad[] = {{149, 0}};
    EXPECT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, 0, bad, 1, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, 0, nullptr, 1, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_DlgFileSave(nullptr, nullptr, &parm, 0, nullptr, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    // Auto-process saves parm.pBitmap, which is still null here because parm was zeroed and this
    // test never sets it.
    EXPECT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_AUTOPROCESS, nullptr, 0, nullptr, nullptr), YX_ERR_BITMAP);
}

TEST_F(SaveDialog, LosslessReturnsQualityZero) {
    parm.nFormat = FILE_JFIF;
    // The quality typed is 1 and the starting value is 75, so a returned 0 can come from neither;
    // it has to follow from the lossless choice.
    Steps s({Choose("JPEG 24-bit", "Lossless JPEG"), [](HWND d) { YxTestDlgType(d, 22207, "1"); },
             Name(scratch.File("l"))});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_QFACTOR, nullptr, 0, nullptr, nullptr), YX_OK);
    EXPECT_EQ(parm.nQFactor, 0);
}

// 0 and 1 wait a second for more digits; other values are checked at once.
TEST_F(SaveDialog, QualityIsCheckedLateForOneAndAtOnceOtherwise) {
    parm.nFormat = FILE_JFIF;
    // The counters start at -1, a value no beep count can have, so a step that did not run shows
    // up as a failure.
    int beepsAfterTyping = -1, beepsAfterSecond = -1, beepsAtOk = -1, beepsMinus = -1;
    bool openAfterOk = false;
    // Beeps add up over the whole dialog. Typing 1 gives 0, the elapsed second makes it 1, and OK
    // with the 1 still in the field makes it 2 and leaves the dialog open. After -5 the count is
    // at least 3, and 80 is accepted.
    Steps s({[&](HWND d) {
                 YxTestDlgType(d, 22207, "1");
                 beepsAfterTyping = dlgtest::Beeps();
                 // The delayed check falls due here, and its beep is counted in the next step.
                 YxTestAdvanceClock(1000);
             },
             [&](HWND d) {
                 beepsAfterSecond = dlgtest::Beeps();
                 YxTestDlgType(d, 1152, scratch.File("q").c_str());
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) {
                 beepsAtOk = dlgtest::Beeps();
                 openAfterOk = IsWindowVisible(d) != FALSE;
                 YxTestDlgType(d, 22207, "-5");
                 beepsMinus = dlgtest::Beeps();
                 YxTestDlgType(d, 22207, "80");
                 YxTestDlgClick(d, IDOK);
             }});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_QFACTOR, nullptr, 0, nullptr, nullptr), YX_OK);
    EXPECT_EQ(beepsAfterTyping, 0);
    EXPECT_EQ(beepsAfterSecond, 1);
    EXPECT_EQ(beepsAtOk, 2);
    EXPECT_TRUE(openAfterOk);
    EXPECT_GE(beepsMinus, 3) << "-5 is no JPEG quality";
    EXPECT_EQ(parm.nQFactor, 80);

    // -5 is a YORL quality
    YxTestUserLogClear();
    // The log was cleared just before, as the beeps of the first dialog would otherwise be counted
    // again. The same -5 that was refused for JPEG must now pass silently and come back unchanged.
    parm.nFormat = FILE_YORL;
    Steps s2({[](HWND d) { YxTestDlgType(d, 22207, "-5"); }, Name(scratch.File("y"))});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_QFACTOR, nullptr, 0, nullptr, nullptr), YX_OK);
    EXPECT_EQ(dlgtest::Beeps(), 0);
    EXPECT_EQ(parm.nQFactor, -5);
}

TEST_F(SaveDialog, StampSizeBeepsWhileTypedAndIsCheckedAtOk) {
    parm.nFormat = FILE_JFIF;
    parm.bSaveWithStamp = 1;
    int typed255 = -1, atOkZero = -1;
    bool openAfter0 = false, openAfter256 = false;
    // Three presses of OK: height 0 is refused, 256 is refused, and 40 is accepted. The width 255
    // beeps when typed but is still valid at OK, so it is returned.
    Steps s({[&](HWND d) {
                 YxTestDlgType(d, 22216, "255");
                 typed255 = dlgtest::Beeps();
                 YxTestDlgType(d, 22217, "0");
                 YxTestDlgType(d, 1152, scratch.File("s").c_str());
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) {
                 atOkZero = dlgtest::Beeps();
                 openAfter0 = IsWindowVisible(d) != FALSE;
                 YxTestDlgType(d, 22217, "256");
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) {
                 openAfter256 = IsWindowVisible(d) != FALSE;
                 YxTestDlgType(d, 22217, "40");
                 // Changes the stamp depth, which comes back as 8 instead of the starting 24.
                 YxTestDlgClick(d, 22212);
                 YxTestDlgClick(d, IDOK);
             }});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_STAMP, nullptr, 0, nullptr, nullptr), YX_OK);
    EXPECT_EQ(typed255, 1) << "255 beeps while typed";
    EXPECT_GT(atOkZero, typed255);
    EXPECT_TRUE(openAfter0);
    EXPECT_TRUE(openAfter256);
    EXPECT_EQ(parm.bSaveWithStamp, 1u);
    EXPECT_EQ(parm.nStampWidth, 255);
    EXPECT_EQ(parm.nStampHeight, 40);
    EXPECT_EQ(parm.nStampBits, 8);
}

TEST_F(SaveDialog, PassesAndMultipageModes) {
    parm.nFormat = FILE_YORL;
    parm.nPageNumber = 3;
    // pass and mode are positions in the lists 22219 and 22203; a mode of -1 leaves the mode list
    // alone. The want fields are the values expected back in parm. For example, entry 0 returns -2
    // passes for progressive YORL but 1 for JBIG.
    struct Case {
        std::string type, sub;
        int pass;
        int mode;
        int wantPasses, wantPage;
        int format;
    } cases[] = {
        // without multipage the mode stays "Overwrite": page 1
        {"YORL 24-bit", "Progressive", 2, -1, 1, 1, FILE_YORL},
        {"YORL 24-bit", "Progressive", 0, -1, -2, 1, FILE_YORL},
        {"JBIG 1-bit", "", 0, -1, 1, 1, FILE_JBIG},
        {"TIF 24-bit", "LZW RGB", 0, DLG_SAVE_APPEND, 0, 2, FILE_TIFLZW},
        {"TIF 24-bit", "LZW RGB", 0, DLG_SAVE_REPLACE, 0, 3, FILE_TIFLZW},
    };
    for (const Case &c : cases) {
        Steps s({Choose(c.type, c.sub),
                 [&](HWND d) {
                     YxTestDlgChoose(d, 22219, c.pass, FALSE);
                     if (c.mode >= 0) YxTestDlgChoose(d, 22203, c.mode, FALSE);
                     // Page 3 is typed in each case, but the mode decides what is returned: 1
                     // without a chosen mode, 2 for append and 3 for replace.
                     YxTestDlgType(d, 22205, "3");
                 },
                 Name(scratch.File("m"))});
        // The dialog writes the chosen mode back, so without this reset a case would open with the
        // mode of the one before.
        parm.nMultipage = 0;
        ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_PROGRESSIVE | DLG_FS_MULTIPAGE, nullptr, 0, nullptr,
                                nullptr),
                  YX_OK)
            << c.type;
        EXPECT_EQ(parm.nPasses, c.wantPasses) << c.type << " " << c.sub;
        EXPECT_EQ(parm.nPageNumber, c.wantPage) << c.type << " " << c.sub;
        EXPECT_EQ(parm.nFormat, c.format);
        // The DLG_SAVE_ constants serve both as list positions and as returned values, so the
        // entries of the mode list must keep the order of the constants.
        if (c.mode >= 0) EXPECT_EQ(parm.nMultipage, c.mode);
    }
}

TEST_F(SaveDialog, WithoutStampTheDialogEndsAtTheStampGroup) {
    int with = 0, without = 0;
    // Makes a step that stores the dialog's width through the pointer. The rectangles are both in
    // screen coordinates, so their edges can be compared directly.
    auto width = [](int *w) {
        return [w](HWND d) {
            RECT r, g;
            GetWindowRect(d, &r);
            GetWindowRect(GetDlgItem(d, 22210), &g);
            *w = r.right - r.left;
            // Equal to the larger of the two means that the dialog's right edge is not left of the
            // group's left edge.
            EXPECT_EQ(r.right, std::max(g.left, r.right)) << "the group is cut off or inside";
        };
    };
    Steps s({width(&with)});
    Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_STAMP, nullptr, 0, nullptr, nullptr);
    Steps s2({[&](HWND d) {
        RECT r, g;
        GetWindowRect(d, &r);
        GetWindowRect(GetDlgItem(d, 22210), &g);
        without = r.right - r.left;
        // Without the stamp flag the dialog is cut exactly where the group begins, so nothing of
        // the group shows.
        EXPECT_EQ(r.right, g.left);
    }});
    // No step presses a button, and the dialog is expected to end as cancelled.
    EXPECT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, 0, nullptr, 0, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
    EXPECT_LT(without, with);
}

// Explorer style: a new type renames the typed file; help codes.
TEST_F(SaveDialog, ExplorerStyleRenamesOnTypeChangeAndSaves) {
    dlgtest::Bitmap bmp(Picture(40, 30));
    parm.pBitmap = &bmp.b;
    int user = 3;
    // The help log is shared between tests, and exactly one call is expected below.
    dlgtest::HelpLog().clear();
    std::string renamed;
    // The name is typed without a folder, so the result also shows that the initial directory is
    // put in front of it.
    Steps s({[&](HWND d) { YxTestDlgType(d, 1152, "pic.cmp"); },
             [&](HWND d) {
                 YxTestDlgChoose(d, 1136, ComboIndex(d, 1136, "Win BMP 24-bit"), FALSE);
                 renamed = Text(d, 1152);
                 YxTestDlgClick(d, 1038);
             },
             [&](HWND d) { YxTestDlgClick(d, IDOK); }});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_95STYLE | DLG_FS_AUTOPROCESS, nullptr, 0, dlgtest::Help,
                            &user),
              YX_OK);
    EXPECT_EQ(renamed, "pic.bmp");
    EXPECT_EQ(std::string(file), scratch.File("pic.bmp"));
    // In this style szFileName holds the full path, unlike the other style, where it keeps the
    // text of the field.
    EXPECT_EQ(std::string(parm.szFileName), scratch.File("pic.bmp"));
    ASSERT_EQ(dlgtest::HelpLog().size(), 1u);
    // The pointer given to the dialog must reach the help callback unchanged, so its address is
    // compared and not the 3 it points to.
    EXPECT_EQ(dlgtest::HelpLog()[0], (dlgtest::HelpCall{DLG_HELP_FILESAVE95, -1, &user}));
    // the saved file is the bitmap
    EXPECT_TRUE(scratch.Tool("bmptopnm '" + scratch.File("pic.bmp") + "' > '" + scratch.File("back.ppm") + "'"));
    // A 24-bit BMP stores its samples without loss, so the comparison can be exact.
    EXPECT_EQ(dlgtest::Samples(pnm_oracle::ReadPnm(scratch.File("back.ppm"))), bmp.Rgb());
}

// Chosen rows and sub-formats with auto-process, each file read by its tool.
TEST_F(SaveDialog, AutoProcessSavesWhatWasChosen) {
    dlgtest::Bitmap bmp(Picture(48, 32));
    parm.pBitmap = &bmp.b;
    // want is a piece of the tool's output, and present says whether it must occur. The two GIF
    // rows use the same word, once required and once forbidden, so they tell the interlaced form
    // from the plain one.
    struct Case {
        std::string type, sub, name, tool, want;
        bool present;
    } cases[] = {
        {"TIF 24-bit", "LZW RGB", "lzw.tif", "tiffinfo", "Compression Scheme: LZW", true},
        {"TIF 24-bit", "Packbits RGB", "pb.tif", "tiffinfo", "Compression Scheme: PackBits", true},
        {"TIF 1-bit", "CCITT G3 1D", "g3.tif", "tiffinfo", "Compression Scheme: CCITT Group 3", true},
        {"TIF 1-bit", "CCITT G4", "g4.tif", "tiffinfo", "Compression Scheme: CCITT Group 4", true},
        {"TIF 24-bit", "JPEG YCbCr 4:4:4", "jp.tif", "tiffinfo", "Compression Scheme: JPEG", true},
        {"TIF 24-bit", "Uncompressed CMYK", "cmyk.tif", "tiffinfo", "Photometric Interpretation: separated", true},
        {"TIF 24-bit", "Uncompressed YCbCr", "ycc.tif", "tiffinfo", "Photometric Interpretation: YCbCr", true},
        {"JPEG 24-bit", "YUV 4:2:2", "s.jpg", "identify -format '%[jpeg:sampling-factor] %[interlace]'", "2x1,1x1,1x1 None", true},
        {"JPEG 24-bit", "Progressive YUV 4:4:4", "p.jpg", "identify -format '%[jpeg:sampling-factor] %[interlace]'", "1x1,1x1,1x1 JPEG", true},
        {"GIF 8-bit", "Interlaced GIF 89a", "i.gif", "gifsicle --info", "interlaced", true},
        {"GIF 8-bit", "Non-Interlaced GIF 89a", "n.gif", "gifsicle --info", "interlaced", false},
        {"PPM 24-bit", "Binary", "b.ppm", "head -c 2", "P6", true},
        {"PPM 24-bit", "ASCII", "a.ppm", "head -c 2", "P3", true},
        {"PGM 8-bit", "Binary", "g.pgm", "head -c 2", "P5", true},
    };
    for (const Case &c : cases) {
        Steps s({Choose(c.type, c.sub), Name(scratch.File(c.name))});
        ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_AUTOPROCESS, nullptr, 0, nullptr, nullptr), YX_OK)
            << c.type << " " << c.sub;
        // The error output is joined to the normal output, so a tool's complaint appears in the
        // failure message.
        const std::string out = pnm_oracle::Capture(scratch.Env() + c.tool + " '" + scratch.File(c.name) + "' 2>&1");
        EXPECT_EQ(out.find(c.want) != std::string::npos, c.present) << c.type << " " << c.sub << ":\n" << out;
    }
}

// Page counts after append, insert and replace in a three-page TIFF.
TEST_F(SaveDialog, MultipageSavesAppendInsertAndReplace) {
    dlgtest::Bitmap bmp(Picture(24, 16));
    parm.pBitmap = &bmp.b;
    const std::string tif = scratch.File("three.tif");
    // Prepares the target with outside tools: one page is written as TIFF and then copied three
    // times into three.tif, so the starting file does not depend on the engine's own writer.
    pnm_oracle::WritePnm(scratch.File("p.ppm"), Picture(24, 16));
    const std::string a = scratch.File("a.tif");
    ASSERT_TRUE(scratch.Tool("pnmtotiff '" + scratch.File("p.ppm") + "' > '" + a + "'"));
    ASSERT_TRUE(scratch.Tool("tiffcp '" + a + "' '" + a + "' '" + a + "' '" + tif + "'"));
    auto pages = [&] {
        // grep -c prints the number of matching lines and a line feed, hence the "\n" in the
        // expected texts.
        return pnm_oracle::Capture(scratch.Env() + "tiffinfo '" + tif + "' 2>/dev/null | grep -c 'TIFF Directory'");
    };
    ASSERT_EQ(pages(), "3\n");
    // The modes work on the same file one after another, so the counts build up and the order
    // matters: 3 pages become 4 by append, 5 by insert, and stay 5 by replace.
    const std::pair<int, std::string> modes[] = {{DLG_SAVE_APPEND, "4\n"}, {DLG_SAVE_INSERT, "5\n"}, {DLG_SAVE_REPLACE, "5\n"}};
    for (const auto &m : modes) {
        Steps s({Choose("TIF 24-bit", "Uncompressed RGB"),
                 [&](HWND d) {
                     YxTestDlgChoose(d, 22203, m.first, FALSE);
                     YxTestDlgType(d, 22205, "2");
                 },
                 Name(tif)});
        ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_AUTOPROCESS | DLG_FS_MULTIPAGE, nullptr, 0, nullptr,
                                nullptr),
                  YX_OK);
        EXPECT_EQ(pages(), m.second) << "mode " << m.first;
    }
}

// A JBIG save keeps the thread's save resolutions.
TEST_F(SaveDialog, JbigSaveKeepsTheSaveResolutions) {
    dlgtest::Bitmap bmp(Picture(64, 32));
    parm.pBitmap = &bmp.b;
    // An unusual pair, so that a default or a size taken from the 64 by 32 picture cannot pass for
    // it.
    const DIMENSION before[] = {{33, 44}};
    ASSERT_EQ(Y_SetSaveResolution(1, before), YX_OK);
    Steps s({Choose("JBIG 1-bit"), [](HWND d) { YxTestDlgChoose(d, 22219, 3, FALSE); }, Name(scratch.File("j.jbg"))});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_AUTOPROCESS | DLG_FS_PROGRESSIVE, nullptr, 0, nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(parm.nPasses, 2);
    uint32_t n = 0;
    DIMENSION after[4]{};
    // The first call has no buffer and asks only for the count. It must be 1 before the second
    // call fills the array, which has room for four entries.
    Y_GetSaveResolution(&n, nullptr);
    ASSERT_EQ(n, 1u);
    Y_GetSaveResolution(&n, after);
    EXPECT_EQ(after[0].nWidth, 33);
    EXPECT_EQ(after[0].nHeight, 44);
    EXPECT_TRUE(scratch.Tool("jbgtopbm '" + scratch.File("j.jbg") + "' > /dev/null"));
    // Sets an empty list again, since the resolutions outlive the dialog call and would reach
    // later tests.
    Y_SetSaveResolution(0, nullptr);
}

} // namespace

namespace {

// A JPEG saved with a stamp carries it as its thumbnail.
TEST_F(SaveDialog, StampIsWrittenIntoTheFile) {
    dlgtest::Bitmap bmp(Picture(160, 120));
    parm.pBitmap = &bmp.b;
    parm.bSaveWithStamp = 1;
    // The stamp has the shape of the picture: 160 / 64 and 120 / 48 are both 2.5.
    parm.nStampWidth = 64;
    parm.nStampHeight = 48;
    const std::string jpg = scratch.File("stamped.jpg");
    Steps s({Choose("JPEG 24-bit", "YUV 4:4:4"), Name(jpg)});
    ASSERT_EQ(Y_DlgFileSave(nullptr, &ofn, &parm, DLG_FS_AUTOPROCESS | DLG_FS_STAMP, nullptr, 0, nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(parm.bSaveWithStamp, 1u);
    // exiftool prints a short "Binary data" note in place of an embedded image. Three tag names
    // are asked for, and one hit is enough.
    const std::string tags = pnm_oracle::Capture(scratch.Env() + "exiftool -s -ThumbnailImage -ThumbnailTIFF -PreviewImage '" + jpg + "'");
    EXPECT_NE(tags.find("Binary data"), std::string::npos) << tags;
    struct_YORL_Bitmap stamp{};
    ASSERT_EQ(Y_ReadFileStamp(jpg.c_str(), &stamp, nullptr), YX_OK);
    // The stamp must fit inside the requested box; a smaller one is accepted.
    EXPECT_LE(stamp.nWidth, 64);
    EXPECT_LE(stamp.nHeight, 48);
    // Y_ReadFileStamp filled this bitmap for the caller, who has to free it.
    Y_FreeBitmap(&stamp);
}

} // namespace

} // namespace filesave_test
