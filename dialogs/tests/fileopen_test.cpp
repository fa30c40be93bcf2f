// The file-open dialog over files made by outside tools: auto-process
// against their decoders, the stamp, the thumbnail's size, the file
// information and its dialog, page deletion, and the settings put back.
#include "fileopen.h"
#include "filekit.h"

#include <yx/yxdisplay.h>
#include <yx/yxfile.h>

#include <gtest/gtest.h>

#include <algorithm>

// own namespace: the tests of a program are compiled as one unit
namespace fileopen_test {

namespace {

using dlgtest::Steps;
using dlgtest::Text;

// Red rises from left to right, green from top to bottom, and blue alternates between 0 and 200 in
// cells of 4 x 4 pixels. A seed shifts red, so pictures of the same size can be told apart.
// std::max keeps a width or height of 1 from dividing by zero.
pnm_oracle::Image Picture(int w, int h, int seed = 0) {
    pnm_oracle::Image im;
    im.width = w, im.height = h, im.channels = 3, im.maxval = 255;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The mask wraps the shifted ramp: 255 + 60 = 315 becomes 59.
            im.samples.push_back(uint32_t((x * 255 / std::max(1, w - 1) + seed) & 255));
            im.samples.push_back(uint32_t(y * 255 / std::max(1, h - 1)));
            im.samples.push_back(uint32_t(((x / 4 + y / 4 + seed) % 2) * 200));
        }
    return im;
}

// The pixels with row 0 at the top, whatever order the file kept.
std::vector<uint8_t> TopDown(dlgtest::Bitmap &b) {
    // A bitmap that already starts at the top is read as it is; any other order goes through a
    // turned copy, which leaves b untouched. The check inside is an EXPECT because gtest's ASSERT
    // macros work only in functions that return void.
    if (b.b.nViewPerspective == TOP_LEFT) return b.Rgb();
    dlgtest::Bitmap turned;
    EXPECT_EQ(Y_ChangeBitmapViewPerspective(&turned.b, &b.b, TOP_LEFT), YX_OK);
    return turned.Rgb();
}

// Makes a step that types a path and presses OK. The path is captured by value because the step
// runs later, when the argument may be gone.
std::function<void(HWND)> Open(const std::string &path) {
    return [=](HWND d) {
        YxTestDlgType(d, 1152, path.c_str());
        YxTestDlgClick(d, IDOK);
    };
}

// The records the dialog works on live in the fixture because ofn and parm hold pointers into it:
// to file, scratch.path and bmp. A test that opens the dialog twice keeps what the first call left
// in them.
struct OpenDialog : testing::Test {
    dlgtest::Scratch scratch;
    char file[260] = "";
    OPENFILENAMEA ofn{};
    _FILEOPENPARM parm{};
    dlgtest::Bitmap bmp, thumb;
    struct_file_information info{};
    // Taken when the fixture is built, before any dialog can change the folder, and compared again
    // in TearDown.
    std::string cwd = filetest::Cwd();
    int wmf = 0;
    void SetUp() override {
        // The WMF resolution is a setting of the library, not of a dialog, so it is saved here and
        // put back after the test.
        Y_GetWMFResolution(&wmf);
        YxTestSetVersion(0);
        // Tests read log entry 0 as their own first message, so entries from before have to be
        // gone.
        YxTestUserLogClear();
        ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrInitialDir = scratch.path.c_str();
        parm.pBitmap = &bmp.b;
    }
    void TearDown() override {
        EXPECT_EQ(filetest::Cwd(), cwd);
        Y_SetWMFResolution(wmf);
    }
    std::string Ppm(const std::string &name, const pnm_oracle::Image &im) {
        const std::string p = scratch.File(name);
        pnm_oracle::WritePnm(p, im);
        return p;
    }
    // Has ImageMagick write the file as PPM next to the source and returns those samples, to be
    // compared with what the dialog loaded. If convert fails, the EXPECT reports it and the
    // caller's comparison still runs.
    std::vector<uint8_t> Decoded(const std::string &path) {
        const std::string out = path + ".oracle.ppm";
        EXPECT_TRUE(scratch.Tool("convert '" + path + "' ppm:'" + out + "'"));
        return dlgtest::Samples(pnm_oracle::ReadPnm(out));
    }
    // The pages measure 30 x 20, 36 x 24 and 42 x 28, so a width alone tells which page was read.
    // Each picture becomes a TIFF of one page before tiffcp joins them in order. Calling it again
    // in the same test writes a fresh three.tif.
    std::string ThreePages() {
        const std::string a = Ppm("p1.ppm", Picture(30, 20, 0)), b = Ppm("p2.ppm", Picture(36, 24, 60)),
                          c = Ppm("p3.ppm", Picture(42, 28, 120));
        for (const auto &p : {a, b, c}) EXPECT_TRUE(scratch.Tool("pnmtotiff '" + p + "' > '" + p + ".tif' 2>/dev/null"));
        const std::string t = scratch.File("three.tif");
        EXPECT_TRUE(scratch.Tool("tiffcp '" + a + ".tif' '" + b + ".tif' '" + c + ".tif' '" + t + "'"));
        return t;
    }
};

// Lossless files load exactly as ImageMagick decodes them.
TEST_F(OpenDialog, AutoProcessEqualsTheDecoder) {
    const std::string src = Ppm("src.ppm", Picture(33, 21));
    const std::string files[] = {src, scratch.File("b.bmp"), scratch.File("t.tif")};
    ASSERT_TRUE(scratch.Tool("ppmtobmp '" + src + "' > '" + files[1] + "' 2>/dev/null"));
    ASSERT_TRUE(scratch.Tool("pnmtotiff -lzw '" + src + "' > '" + files[2] + "' 2>/dev/null"));
    for (const std::string &f : files) {
        Steps s({Open(f)});
        // An ASSERT, because bmp is reused for the three files and would still hold the previous
        // picture after a failure.
        ASSERT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_AUTOPROCESS, nullptr, nullptr), YX_OK) << f;
        EXPECT_EQ(TopDown(bmp), Decoded(f)) << f;
        EXPECT_EQ(std::string(parm.szFileName), f);
    }
}

// 800 x 200 fits the 250 box as 250 x 62; the file information is filled.
TEST_F(OpenDialog, ThumbnailFitsTheBoxAndInformationIsFilled) {
    // The width is the limiting side: 200 * 250 / 800 = 62.5, and the fraction is dropped.
    const std::string f = Ppm("wide.ppm", Picture(800, 200));
    parm.pThumbnail = &thumb.b;
    parm.pFileInfo = &info;
    Steps s({Open(f)});
    ASSERT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_AUTOPROCESS, nullptr, nullptr), YX_OK);
    EXPECT_EQ(thumb.b.nWidth, 250);
    EXPECT_EQ(thumb.b.nHeight, 62);
    const std::string id = pnm_oracle::Capture(scratch.Env() + "identify -format '%w %h %z' '" + f + "'");
    char mine[64];
    // identify prints the depth of one channel while the record holds the bits of a whole pixel,
    // so 24 / 3 = 8 makes the two lines comparable.
    snprintf(mine, sizeof mine, "%d %d %d", info.Width, info.Height, info.BitsPerPixel / 3);
    EXPECT_EQ(std::string(mine), id);
}

// With the JPEG filter chosen a bare name finds name.jpg; progressive and
// page values.
TEST_F(OpenDialog, DefaultExtensionProgressiveAndPage) {
    const std::string src = Ppm("photo.ppm", Picture(20, 10));
    ASSERT_TRUE(scratch.Tool("cjpeg '" + src + "' > '" + scratch.File("photo.jpg") + "'"));
    // Filter indexes count from 1. This entry supplies the extension for the bare name typed
    // below.
    ofn.nFilterIndex = 3; // "JPEG (*.jpg;*.jpeg;*.jtf)"
    parm.nPasses = 0;
    parm.nPageNumber = 7;
    std::string shown;
    Steps s({[&](HWND d) {
                 // The selection is read before OK because the combo is gone once the dialog
                 // closes. A pass count of 0 shows as "Meaningful Only" and comes back as -2.
                 shown = dlgtest::ComboItem(d, 21009, dlgtest::ComboSel(d, 21009));
                 YxTestDlgType(d, 1152, "photo");
                 YxTestDlgClick(d, IDOK);
             }});
    ASSERT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_AUTOPROCESS | DLG_FO_PROGRESSIVE, nullptr, nullptr), YX_OK);
    EXPECT_EQ(std::string(file), scratch.File("photo.jpg"));
    EXPECT_EQ(bmp.b.nWidth, 20);
    EXPECT_EQ(shown, "Meaningful Only");
    EXPECT_EQ(parm.nPasses, -2);
    EXPECT_EQ(parm.nPageNumber, 1) << "without the page field the page is 1";

    // The second call uses the same record with a plain count, which is displayed as the number
    // itself and returned unchanged.
    parm.nPasses = 3;
    Steps s2({[&](HWND d) {
                  shown = dlgtest::ComboItem(d, 21009, dlgtest::ComboSel(d, 21009));
                  YxTestDlgType(d, 1152, "photo");
                  YxTestDlgClick(d, IDOK);
              }});
    ASSERT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_PROGRESSIVE, nullptr, nullptr), YX_OK);
    EXPECT_EQ(shown, "3");
    EXPECT_EQ(parm.nPasses, 3);
}

// Page 2 of three with the total: the record and the information dialog,
// with a TIFF text tag among the comments.
TEST_F(OpenDialog, FileInformationOfAPage) {
    const std::string t = ThreePages();
    // tiffset counts directories from 0, so -d 1 is page 2, the page the dialog is asked for. Tag
    // 315 is the TIFF Artist tag.
    ASSERT_TRUE(scratch.Tool("tiffset -d 1 -s 315 'Ann Artist' '" + t + "'"));
    parm.pFileInfo = &info;
    parm.nPageNumber = 2;
    std::string format, page, width, artist, name;
    // The click on 21003 opens the information dialog, which receives the second step. That step
    // has to close it, or the third would not reach the file dialog and its OK. The parameter
    // called info in the middle step hides the fixture's record of that name.
    Steps s({[&](HWND d) {
                 YxTestDlgType(d, 1152, t.c_str());
                 YxTestDlgClick(d, 21003);
             },
             [&](HWND info) {
                 format = Text(info, 22333), page = Text(info, 22341), width = Text(info, 22335);
                 artist = Text(info, 22356), name = Text(info, 22334);
                 YxTestDlgClick(info, IDOK);
             },
             [&](HWND d) { YxTestDlgClick(d, IDOK); }});
    ASSERT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm,
                            DLG_FO_MULTIPAGE | DLG_FO_FILEINFO | DLG_FO_FILEINFO_TOTALPAGES, nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(format, "TIFF");
    EXPECT_EQ(page, "2 / 3");
    EXPECT_EQ(width, "36");
    EXPECT_EQ(artist, "Ann Artist");
    EXPECT_EQ(name, "three.tif");
    EXPECT_EQ(info.PageNumber, 2);
    EXPECT_EQ(info.TotalPages, 3);
    // grep keeps the first two width lines and tail the last of them, which is the line of page 2.
    const std::string ti = pnm_oracle::Capture(scratch.Env() + "tiffinfo -d '" + t + "' 2>/dev/null | grep -m2 'Image Width' | tail -1");
    EXPECT_NE(ti.find("Image Width: " + std::to_string(info.Width)), std::string::npos) << ti;
}

// Delete Page answered Yes: the file keeps pages 1 and 3.
TEST_F(OpenDialog, DeletePageAnsweredYes) {
    const std::string t = ThreePages();
    // Splits the file before the dialog touches it. The pieces aaa, aab and aac are pages 1 to 3
    // and serve as the reference afterwards.
    ASSERT_TRUE(scratch.Tool("tiffsplit '" + t + "' '" + scratch.File("piece") + "'"));
    parm.nPageNumber = 2;
    // Queued before the dialog opens, because the question appears while the click on Delete Page
    // is still being handled.
    YxTestQueueMessageBoxAnswer(IDYES);
    std::string prompt;
    Steps s({[&](HWND d) {
                 YxTestDlgType(d, 1152, t.c_str());
                 YxTestDlgClick(d, 21013);
             },
             [&](HWND) {}});
    // The dialog itself ends as cancelled, but the deletion has already been written to the file
    // and is not undone by that.
    EXPECT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_MULTIPAGE | DLG_FO_DELPAGE, nullptr, nullptr),
              YX_ERR_DLG_CANCELLED);
    ASSERT_GE(YxTestUserLogCount(), 1);
    YxTestUserLogEntry e{};
    YxTestUserLogGet(0, &e);
    EXPECT_STREQ(e.szText, "Delete page 2?");
    EXPECT_STREQ(e.szCaption, "Delete Page");
    // The count is compared with its newline, which Capture leaves in the text.
    EXPECT_EQ(pnm_oracle::Capture(scratch.Env() + "tiffinfo '" + t + "' 2>/dev/null | grep -c 'TIFF Directory'"), "2\n");
    ASSERT_TRUE(scratch.Tool("tiffsplit '" + t + "' '" + scratch.File("left") + "'"));
    EXPECT_TRUE(scratch.Tool("tiffcmp -t '" + scratch.File("pieceaaa.tif") + "' '" + scratch.File("leftaaa.tif") + "'"));
    // The old third page must now be the second, so aac is compared with aab. The -t option makes
    // tiffcmp ignore differences in the directory tags, leaving the pixels to decide.
    EXPECT_TRUE(scratch.Tool("tiffcmp -t '" + scratch.File("pieceaac.tif") + "' '" + scratch.File("leftaab.tif") + "'"));
}

// The caller's name alone, with no click in the list and nothing typed,
// is the file Delete Page works on, in both forms.
TEST_F(OpenDialog, DeletePageOfTheCallersName) {
    for (const bool explorer : {false, true}) {
        // Made again for each form, since the round before removed a page from the file.
        const std::string t = ThreePages();
        snprintf(file, sizeof file, "three.tif");
        parm.nPageNumber = 2;
        // Emptied so that the name in ofn is the only one the dialog is given. It has no folder
        // and has to be found through the initial directory.
        parm.szFileName[0] = 0;
        YxTestUserLogClear();
        YxTestQueueMessageBoxAnswer(IDYES);
        // In the Explorer form the button belongs to the caller's child template, not to the outer
        // dialog, so the click goes to that child.
        Steps s({[&](HWND d) { YxTestDlgClick(explorer ? filetest::ChildOf(d) : d, 21013); }, [&](HWND) {}});
        EXPECT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm,
                                DLG_FO_MULTIPAGE | DLG_FO_DELPAGE | (explorer ? DLG_FO_95STYLE : 0), nullptr, nullptr),
                  YX_ERR_DLG_CANCELLED);
        ASSERT_EQ(YxTestUserLogCount(), 1) << explorer << ": the question and no error box";
        YxTestUserLogEntry e{};
        YxTestUserLogGet(0, &e);
        EXPECT_STREQ(e.szText, "Delete page 2?");
        EXPECT_EQ(pnm_oracle::Capture(scratch.Env() + "tiffinfo '" + t + "' 2>/dev/null | grep -c 'TIFF Directory'"),
                  "2\n")
            << explorer;
    }
}

// A stamp: the Exif thumbnail is previewed and becomes the thumbnail.
TEST_F(OpenDialog, StampBecomesTheThumbnail) {
    const std::string big = Ppm("big.ppm", Picture(320, 240)), small = Ppm("small.ppm", Picture(80, 60, 30));
    const std::string jpg = scratch.File("e.jpg"), tj = scratch.File("t.jpg");
    ASSERT_TRUE(scratch.Tool("cjpeg '" + big + "' > '" + jpg + "' && cjpeg '" + small + "' > '" + tj + "'"));
    ASSERT_TRUE(scratch.Tool("exiftool -q -overwrite_original '-ThumbnailImage<=" + tj + "' '" + jpg + "'"));
    // The stamp is taken out of the finished file again and decoded by djpeg, so the reference is
    // what the file really contains and not the picture that went in.
    ASSERT_TRUE(scratch.Tool("exiftool -q -b -ThumbnailImage '" + jpg + "' > '" + scratch.File("x.jpg") + "'"));
    ASSERT_TRUE(scratch.Tool("djpeg -nosmooth -pnm '" + scratch.File("x.jpg") + "' > '" + scratch.File("x.ppm") + "'"));
    parm.pThumbnail = &thumb.b;
    parm.bPreviewEnabled = 1;
    Steps s({[&](HWND d) {
                 YxTestDlgType(d, 1152, jpg.c_str());
             },
             [&](HWND d) { YxTestDlgClick(d, IDOK); }});
    ASSERT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_AUTOPROCESS | DLG_FO_SHOWSTAMP, nullptr, nullptr), YX_OK);
    // Made from the 320 x 240 picture the thumbnail would be 250 wide, as that is the box it is
    // fitted to. A width of 80 shows that the stamp itself was used.
    EXPECT_EQ(thumb.b.nWidth, 80);
    EXPECT_EQ(thumb.b.nHeight, 60);
    // Two JPEG decoders may round differently, so up to 2 per sample is accepted.
    EXPECT_LE(dlgtest::MaxDiff(TopDown(thumb), dlgtest::Samples(pnm_oracle::ReadPnm(scratch.File("x.ppm")))), 2)
        << "djpeg without fancy upsampling; the engine's IDCT rounds its own way";
    EXPECT_EQ(bmp.b.nWidth, 320) << "the file itself is loaded";
}

// The caller's display mode, WMF resolution and status callback come back;
// cancelling gives -150; a directory gives -10.
TEST_F(OpenDialog, SettingsComeBackOnEveryPath) {
    // The first argument selects the bits to change and the second gives their values: 0x10 is
    // switched on and 0x200 off. This mix shows both a bit that gets lost and one that is left on.
    Y_SetDisplayMode(0x210, 0x10);
    Y_SetWMFResolution(123);
    const std::string f = Ppm("a.ppm", Picture(8, 8));
    Steps s({[&](HWND d) { YxTestDlgType(d, 1152, f.c_str()); }});
    EXPECT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_SHOWPREVIEW | DLG_FO_AUTOPROCESS, nullptr, nullptr),
              YX_ERR_DLG_CANCELLED);
    // An empty mask changes nothing, so the call only returns the mode in force.
    EXPECT_EQ(Y_SetDisplayMode(0, 0) & 0x210, 0x10u) << "scale-to-gray kept, resampling not left on";
    // This local hides the fixture's wmf, which keeps the value saved in SetUp for TearDown.
    int wmf = 0;
    Y_GetWMFResolution(&wmf);
    EXPECT_EQ(wmf, 123);
    // Clears both bits so that later tests do not run in this mode.
    Y_SetDisplayMode(0x210, 0);
    EXPECT_EQ(Y_DlgFileOpen(nullptr, nullptr, &parm, 0, nullptr, nullptr), YX_ERR_PARAMETER);
    // With auto-process the picture has to go somewhere, so a missing bitmap pointer is an error.
    // The preview alone, tried next, works without one.
    parm.pBitmap = nullptr;
    EXPECT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_AUTOPROCESS, nullptr, nullptr), YX_ERR_PARAMETER);
    // without a bitmap pointer the dialog lends its own and takes it back
    Steps s2({Open(f)});
    EXPECT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_SHOWPREVIEW, nullptr, nullptr), YX_OK);
    EXPECT_EQ(parm.pBitmap, nullptr);
}

// Explorer style: the selection previews, help codes, the File Info button
// beside OK.
TEST_F(OpenDialog, ExplorerStylePreviewsTheSelection) {
    const std::string f = Ppm("sel.ppm", Picture(40, 20));
    parm.bPreviewEnabled = 1;
    int user = 5;
    // The log is shared between tests, and the count of exactly one call below depends on it
    // starting empty.
    dlgtest::HelpLog().clear();
    int widthWhileOpen = 0;
    bool infoShown = false;
    // The selection and the checks are separate steps. The second reads bmp while the dialog is
    // still open, so a width of 40 can only come from the preview and not from the loading at OK.
    Steps s({[&](HWND d) {
                 YxTestDlgChoose(d, 1120, filetest::ListIndex(d, 1120, "sel.ppm"), FALSE);
             },
             [&](HWND d) {
                 widthWhileOpen = bmp.b.nWidth;
                 infoShown = dlgtest::Visible(filetest::ChildOf(d), 21003);
                 YxTestDlgClick(d, 1038);
                 YxTestDlgClick(d, IDOK);
             }});
    ASSERT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_95STYLE | DLG_FO_SHOWPREVIEW | DLG_FO_FILEINFO |
                                                         DLG_FO_AUTOPROCESS,
                            dlgtest::Help, &user),
              YX_OK);
    EXPECT_EQ(widthWhileOpen, 40) << "the preview loaded the selected file";
    EXPECT_TRUE(infoShown);
    EXPECT_EQ(std::string(parm.szFileName), f);
    ASSERT_EQ(dlgtest::HelpLog().size(), 1u);
    // The address of user is compared, not its value: the callback must get the caller's own
    // pointer back.
    EXPECT_EQ(dlgtest::HelpLog()[0], (dlgtest::HelpCall{DLG_HELP_FILEOPEN95, -1, &user}));
}

// A picture much larger than the preview is shown as box averages of its
// cells (ImageMagick's -scale), where the full picture would land; a second
// file of the same size then shows its own pixels, not the first one's.
TEST_F(OpenDialog, LargePicturePreviewsAsItsCellAverages) {
    // The ramps have no sharp edges, so averages change little from cell to cell. flip reverses
    // red alone: at the left edge one file has 0 and the other 255, which makes pixels left over
    // from the first file stand out.
    auto smooth = [](int w, int h, bool flip) {
        pnm_oracle::Image im;
        im.width = w, im.height = h, im.channels = 3, im.maxval = 255;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t a = uint32_t(x * 255 / (w - 1)), b = uint32_t(y * 255 / (h - 1));
                im.samples.push_back(flip ? 255 - a : a);
                im.samples.push_back(b);
                im.samples.push_back(uint32_t((x + y) * 255 / (w + h - 2)));
            }
        return im;
    };
    const std::string one = Ppm("one.ppm", smooth(600, 400, false)), two = Ppm("two.ppm", smooth(600, 400, true));
    parm.bPreviewEnabled = 1;
    std::vector<uint8_t> shown[2];
    int w = 0, h = 0;
    auto pick = [&](const char *name) {
        return [=](HWND d) { YxTestDlgChoose(d, 1120, filetest::ListIndex(d, 1120, name), FALSE); };
    };
    // k is captured by value because the parameter is gone when the step runs; shown, w and h are
    // meant to be the test's own variables.
    auto read = [&](int k) {
        return [&, k](HWND d) { shown[k] = dlgtest::ReadControl(filetest::ChildOf(d), 21004, &w, &h); };
    };
    // Picking and reading alternate, so the second file is chosen while the first is still the one
    // in the preview.
    Steps s({pick("one.ppm"), read(0), pick("two.ppm"), read(1)});
    EXPECT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_95STYLE | DLG_FO_SHOWPREVIEW, nullptr, nullptr),
              YX_ERR_DLG_CANCELLED);
    ASSERT_GT(w, 0);
    RECT fit = yxdlg::AspectFit(RECT{0, 0, w, h}, 600, 400);
    // The picture sits four pixels inside the fitted area on each side, and only that inner part
    // is compared.
    InflateRect(&fit, -4, -4);
    const int pw = fit.right - fit.left, ph = fit.bottom - fit.top;
    // With a reduction of more than two to one, averaging a cell and picking a single pixel from
    // it are different things.
    ASSERT_LT(pw * 2, 600) << "the preview is small beside the picture";
    for (int k = 0; k < 2; ++k) {
        const std::string out = scratch.File("scaled" + std::to_string(k) + ".ppm");
        // The exclamation mark makes ImageMagick use exactly this size, even where rounding has
        // changed the proportions by a pixel.
        ASSERT_TRUE(scratch.Tool("convert '" + (k ? two : one) + "' -scale " + std::to_string(pw) + "x" +
                                 std::to_string(ph) + "! '" + out + "'"));
        const std::vector<uint8_t> want = dlgtest::Samples(pnm_oracle::ReadPnm(out));
        // The size is asserted before the loops below index into the buffer.
        ASSERT_EQ(shown[k].size(), size_t(w) * h * 3);
        int worst = 0;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw * 3; ++x)
                worst = std::max(worst, std::abs(int(shown[k][(size_t(y + fit.top) * w + fit.left) * 3 + x]) -
                                                 int(want[size_t(y) * pw * 3 + x])));
        EXPECT_LE(worst, 3) << "file " << k + 1;
        // below the picture the preview's gray
        ASSERT_LT(fit.bottom + 4, h - 2);
        // Looks halfway between the fitted area's lower edge and the bottom of the control, in the
        // middle column. With fit.bottom at 130 and h at 180 the row is (134 + 180) / 2 = 157.
        EXPECT_EQ(shown[k][(size_t(fit.bottom + 4 + h) / 2 * w + w / 2) * 3], 128) << "file " << k + 1;
    }
}

// A number without a name comes back as its decimal digits, so the caller gets some text in either
// case.
TEST(FileInfoNames, FormatNamesAndUnknownNumbers) {
    EXPECT_EQ(yxdlg::FormatName(3), "TIFF");
    EXPECT_EQ(yxdlg::FormatName(146), "Adobe Acrobat (PDF)");
    EXPECT_EQ(yxdlg::FormatName(143), "Silicon Graphics Image");
    EXPECT_EQ(yxdlg::FormatName(120), "120");
}

} // namespace

namespace {

// A layered JBIG file asks for its resolution at OK: cancelling keeps the
// open dialog, a chosen entry is the size loaded.
TEST_F(OpenDialog, ImportResolutionOfALayeredJbig) {
    pnm_oracle::Image gray;
    gray.width = 64, gray.height = 48, gray.channels = 1, gray.maxval = 255;
    // The left half is black and the right half white, so the threshold to one bit loses nothing.
    for (int i = 0; i < 64 * 48; ++i) gray.samples.push_back((i % 64) < 32 ? 0u : 255u);
    const std::string pgm = scratch.File("g.pgm"), pbm = scratch.File("g.pbm"), jbg = scratch.File("l.jbg");
    pnm_oracle::WritePnm(pgm, gray);
    ASSERT_TRUE(scratch.Tool("pgmtopbm -threshold '" + pgm + "' > '" + pbm + "' && pbmtojbg -d 2 '" + pbm + "' '" + jbg + "'"));
    std::vector<std::string> entries;
    std::string caption;
    // A resolution set by the caller, which the dialog has to put back after using the setting for
    // its own choice.
    ASSERT_EQ(Y_SetLoadResolution(FILE_JBIG, 64, 48), YX_OK);
    // the JBIG plug-in does not report it; the FlashPix one reads the same cells
    int w0 = -7, h0 = -7;
    Y_GetLoadResolution(FILE_FPX, &w0, &h0, nullptr);
    bool stillOpen = false;
    // The resolution dialog comes up twice. Cancelling the first returns to the file dialog with
    // the name still typed, so the third step needs only OK to bring up the second, where entry 1
    // is chosen.
    Steps s({Open(jbg),
             [&](HWND res) {
                 caption = dlgtest::Caption(res);
                 entries = dlgtest::ComboItems(res, 21203);
                 YxTestDlgClick(res, IDCANCEL);
             },
             [&](HWND d) {
                 // Control 1152 belongs to the file dialog, so finding it shows that the step
                 // reached that window and not another resolution dialog.
                 stillOpen = GetDlgItem(d, 1152) != nullptr;
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND res) {
                 YxTestDlgChoose(res, 21203, 1, FALSE);
                 YxTestDlgClick(res, IDOK);
             }});
    ASSERT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_AUTOPROCESS | DLG_FO_RESDLG, nullptr, nullptr), YX_OK);
    EXPECT_EQ(caption, "JBIG Import Resolution");
    ASSERT_EQ(entries.size(), 3u) << "two layers below the full size";
    EXPECT_NE(std::find(entries.begin(), entries.end(), "64 x 48"), entries.end());
    EXPECT_TRUE(stillOpen);
    // Compared with the text of the chosen entry, so the test does not depend on the order in
    // which the sizes are listed.
    EXPECT_EQ(std::to_string(bmp.b.nWidth) + " x " + std::to_string(bmp.b.nHeight), entries[1]);
    int w = -1, h = -1;
    Y_GetLoadResolution(FILE_FPX, &w, &h, nullptr);
    // Makes the next check meaningful: the variables started at -7 and -1, and 64 proves that the
    // first read really delivered a value.
    EXPECT_EQ(w0, 64);
    EXPECT_EQ(w, w0) << "the caller's load resolution is back";
    EXPECT_EQ(h, h0);
    // Returns the load resolution to 0 x 0 so that it does not limit a later test.
    Y_SetLoadResolution(FILE_JBIG, 0, 0);
}

// DICOM patient and study values in the DICOM form of the dialog.
TEST_F(OpenDialog, DicomInformation) {
    const std::string src = Ppm("d.ppm", Picture(16, 12));
    const std::string jpg = scratch.File("d.jpg"), dcm = scratch.File("d.dic");
    ASSERT_TRUE(scratch.Tool("cjpeg '" + src + "' > '" + jpg + "'"));
    ASSERT_TRUE(scratch.Tool("img2dcm -q '" + jpg + "' '" + dcm + "'"));
    // Inserts the patient name and patient ID. The -nb option keeps dcmodify from leaving a backup
    // file.
    ASSERT_TRUE(scratch.Tool("dcmodify -q -nb -i '(0010,0010)=Doe^Jane' -i '(0010,0020)=PID77' '" + dcm + "'"));
    std::string patient, id, format;
    bool dicomForm = false;
    Steps s({[&](HWND d) {
                 YxTestDlgType(d, 1152, dcm.c_str());
                 YxTestDlgClick(d, 21003);
             },
             [&](HWND info) {
                 // The DICOM form is recognised by having 22343 and lacking 22356, the control
                 // from which the TIFF test reads the artist.
                 dicomForm = GetDlgItem(info, 22343) != nullptr && GetDlgItem(info, 22356) == nullptr;
                 patient = Text(info, 22343), id = Text(info, 22344), format = Text(info, 22333);
                 YxTestDlgClick(info, IDOK);
             }});
    Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_FILEINFO, nullptr, nullptr);
    EXPECT_TRUE(dicomForm);
    // dcmdump prints a value in square brackets. Searching with the brackets included makes the
    // whole name match, not just a part of it.
    const std::string dump = pnm_oracle::Capture(scratch.Env() + "dcmdump +P 0010,0010 '" + dcm + "'");
    EXPECT_NE(dump.find("[" + patient + "]"), std::string::npos) << patient << " / " << dump;
    EXPECT_EQ(id, "PID77");
}

// A directory or a missing name at File Info: the message and the status.
TEST_F(OpenDialog, FileInfoOfAMissingFileReportsIt) {
    // The error goes to the message log and not to a result: the file dialog stays open after it
    // and ends as cancelled.
    Steps s({[&](HWND d) {
        YxTestDlgType(d, 1152, scratch.File("nothing.tif").c_str());
        YxTestDlgClick(d, 21003);
    }});
    EXPECT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_FILEINFO, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
    ASSERT_GE(YxTestUserLogCount(), 1);
    YxTestUserLogEntry e{};
    YxTestUserLogGet(0, &e);
    EXPECT_EQ(std::string(e.szText), "Error -10: Information not available for " + scratch.File("nothing.tif"));
    EXPECT_STREQ(e.szCaption, "ERROR");
}

} // namespace

namespace {

// A metafile 800 pixels wide at 96 DPI: a width of 400 gives 48 DPI.
TEST_F(OpenDialog, MetafileResolutionFollowsTheTypedWidth) {
    pnm_oracle::Image im = Picture(800, 100);
    dlgtest::Bitmap src(im);
    // The resolution has to be set before saving, because the calculation further down rests on
    // it.
    src.b.nXResolution = src.b.nYResolution = 96;
    const std::string wmf = scratch.File("m.wmf");
    _SAVEFILEOPTION so{};
    Y_GetDefaultSaveFileOption(&so);
    ASSERT_EQ(Y_SaveBitmap(wmf.c_str(), &src.b, FILE_WMF, 24, 0, &so), YX_OK);
    struct_file_information fi{};
    // Reads the metafile back, so the DPI shown in the dialog is compared with what the library
    // finds in the file and not with what was put in.
    ASSERT_EQ(Y_FileInfo(wmf.c_str(), &fi, 0, nullptr), YX_OK);
    std::string caption, dpiAfter, heightAfter, dpiBefore;
    Steps s({Open(wmf),
             [&](HWND res) {
                 caption = dlgtest::Caption(res);
                 dpiBefore = Text(res, 21202);
                 YxTestDlgType(res, 21206, "400");
                 // The other fields follow the typed width only when the focus leaves it, so the
                 // new values are read in the next step.
                 YxTestSetFocus(GetDlgItem(res, IDOK)); // the focus leaves the width
             },
             [&](HWND res) {
                 dpiAfter = Text(res, 21202), heightAfter = Text(res, 21208);
                 YxTestDlgClick(res, IDCANCEL);
             },
             [&](HWND d) { YxTestDlgClick(d, IDCANCEL); }});
    EXPECT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_AUTOPROCESS | DLG_FO_RESDLG, nullptr, nullptr),
              YX_ERR_DLG_CANCELLED);
    EXPECT_EQ(caption, "WMF Import Resolution");
    EXPECT_EQ(dpiBefore, std::to_string(fi.XResolution));
    // The expected numbers hold only for this size and resolution: 96 * 400 / 800 = 48 DPI, and a
    // height of 100 * 48 / 96 = 50. Any other reading fails the test and reports what was found.
    if (fi.XResolution == 96 && fi.Width == 800) {
        EXPECT_EQ(dpiAfter, "48");
        EXPECT_EQ(heightAfter, "50");
    } else {
        ADD_FAILURE() << "the metafile reads " << fi.Width << " wide at " << fi.XResolution << " DPI";
    }
}

} // namespace

namespace {

// A path longer than the record's 260 characters is refused as a missing file.
TEST_F(OpenDialog, PathTooLongForTheRecordIsAMissingFile) {
    // The folder name takes 240 characters by itself and still fits the usual limit of 255 for one
    // name. With the scratch path before it and "/f.ppm" after it the whole path outgrows the
    // record.
    const std::string deep = scratch.File(std::string(240, 'd'));
    ASSERT_TRUE(scratch.Tool("mkdir '" + deep + "'"));
    pnm_oracle::WritePnm(deep + "/f.ppm", Picture(8, 8));
    // Replaces the fixture's 260 byte buffer, so that ofn has room for the path and
    // parm.szFileName is the only place too small for it.
    char big[1024] = "";
    ofn.lpstrFile = big;
    ofn.nMaxFile = sizeof big;
    ofn.lpstrInitialDir = deep.c_str();
    Steps s({Open("f.ppm")});
    EXPECT_EQ(Y_DlgFileOpen(nullptr, &ofn, &parm, DLG_FO_95STYLE | DLG_FO_AUTOPROCESS, nullptr, nullptr), YX_ERR_OPEN);
    // The caller still gets the complete path in ofn, although the call returns an error.
    EXPECT_EQ(std::string(big), deep + "/f.ppm");
    // strnlen gives the full size of the array when it finds no end, so a smaller result proves a
    // terminator inside it.
    EXPECT_LT(strnlen(parm.szFileName, sizeof parm.szFileName), sizeof parm.szFileName) << "terminated";
    EXPECT_FALSE(yxdlg::Allocated(&bmp.b));
}

} // namespace

} // namespace fileopen_test
