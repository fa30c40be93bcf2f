// The file dialogs of the control: the open dialog loading into the Raster
// (pixels against ImageMagick's), the buffer sizes, the save dialog offering
// exactly the listed formats, and the folder dialog.
#include "yxcomraster.h" // the generated headers before the dialog library's macros
#include "yxcomdialogs.h"

#include "dialogs_kit.h"

#include <yx/yxcomraster.h>
#include <yx/yxkernel.h>

#include "pnm_oracle.h"

#include <cstdlib>

namespace dlgkit {

namespace {

// Control ids inside the dialogs: names are typed into kName, and kTypes is the combo box whose
// rows ComboItems reads.
constexpr int kName = 1152, kTypes = 1136;

// Builds a script step that types the path and presses OK. The path is captured by value because
// the step runs later, when a temporary such as m_dir.File("out") is already gone.
std::function<void(HWND)> Name(const std::string &path) {
    return [=](HWND d) {
        YxTestDlgType(d, kName, path.c_str());
        YxTestDlgClick(d, IDOK);
    };
}

// Reads the rows in display order. A missing control or a failed count gives zero or a negative
// number, so the loop does not run and the result is empty.
std::vector<std::string> ComboItems(HWND d, int id) {
    std::vector<std::string> v;
    const int n = static_cast<int>(SendDlgItemMessageA(d, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char b[256] = "";
        // CB_GETLBTEXT is given no buffer length, so a row must fit in 256 bytes with its
        // terminating null.
        SendDlgItemMessageA(d, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
        v.push_back(b);
    }
    return v;
}

// Samples of a bitmap that differ from the image's by more than tolerance.
int Mismatches(struct_YORL_Bitmap *b, const pnm_oracle::Image &want, int tolerance) {
    // Counts samples, not pixels, so one wrong pixel can add up to 3. The loops follow the image's
    // size, so callers first check that the bitmap has the same width and height.
    int off = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            // The image runs from the top down, while a BOTTOM_LEFT bitmap numbers its rows from
            // the bottom: with height 7, image row 0 is bitmap row 6.
            const int row = b->nViewPerspective == BOTTOM_LEFT ? b->nHeight - 1 - y : y;
            const uint32_t c = Y_GetPixelColor(b, row, x) & 0xFFFFFF;
            // Three samples per pixel: at width 9, the pixel x = 2, y = 1 starts at (1 * 9 + 2) *
            // 3 = 33.
            const size_t i = (static_cast<size_t>(y) * want.width + x) * 3;
            for (int k = 0; k < 3; ++k) {
                // k = 0 takes the lowest byte of the colour, which is matched with the first
                // sample of the pixel.
                const int got = static_cast<int>((c >> (8 * k)) & 0xFF);
                off += std::abs(got - static_cast<int>(want.samples[i + k])) > tolerance;
            }
        }
    return off;
}

} // namespace

class DlgFiles : public DlgControl {
protected:
    // The base comes first because m_c is used right after it. With method errors off, the tests
    // expect S_OK even from a cancelled call and read the outcome from the SHORT result.
    void SetUp() override {
        DlgControl::SetUp();
        m_c->put_EnableMethodErrors(VARIANT_FALSE);
    }
    pnm_oracle::ScratchDir m_dir;
};

TEST_F(DlgFiles, OpenLoadsTheChosenFileIntoAnEmptyRaster) {
    const std::string pic = m_dir.File("a.bmp"), ppm = m_dir.File("a.ppm");
    // The off-centre white point makes a flipped or shifted picture visible. Nine pixels of 3
    // bytes are 27 bytes, so each BMP row also carries a padding byte that the loader must skip.
    ASSERT_TRUE(pnm_oracle::Run("convert -size 9x7 gradient:orange-teal -fill white -draw 'point 2,3' -type truecolor BMP3:'" + pic + "'"));
    ASSERT_TRUE(pnm_oracle::Run("convert '" + pic + "' -depth 8 '" + ppm + "'"));
    IYorlRaster *raster = NewRaster();
    ASSERT_NE(raster, nullptr);
    YxComRecordingSink changes;
    // Connected before the raster is handed over, so that the change caused by the load cannot be
    // missed.
    ASSERT_EQ(changes.Connect(raster, DIID__YorlRasterEvents), S_OK);
    ASSERT_EQ(m_c->put_Raster(raster), S_OK);
    // AUTOPROCESS with the compressed-loading box shown and, from LoadCompressed, checked
    m_c->put_UIFlags(17);
    // This name points to no file; the script below checks that the dialog starts with an empty
    // name field instead of it.
    BSTR gone = Wide16(m_dir.File("missing.pic"));
    m_c->put_FileName(gone);
    SysFreeString(gone);
    std::string start = "?";
    // Starts at a value that no check expects, so the 0 below must come from the call.
    SHORT r = -1;
    {
        // The steps are queued before FileOpen, since the call comes back only after the dialog is
        // closed.
        Script s;
        s << [&](HWND d) {
            char b[512] = "";
            GetDlgItemTextA(d, kName, b, sizeof b);
            start = b;
            // Runs the Name step at once, after the starting text was saved, because typing
            // replaces that text.
            Name(pic)(d);
        };
        EXPECT_EQ(m_c->FileOpen(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(start, "") << "a name that cannot be opened is not offered";
    EXPECT_EQ(TextOf(u"FileName"), pic);
    EXPECT_EQ(Long(u"MaxFileSize"), 26000);
    EXPECT_EQ(Long(u"MaxFileTitleSize"), 26000);
    const pnm_oracle::Image want = pnm_oracle::ReadPnm(ppm);
    struct_YORL_Bitmap *b = BitmapOf(raster);
    // Returns by hand instead of using ASSERT, so that the sink is disconnected and the raster
    // released first. Mismatches also relies on the equal sizes.
    if (!b || b->nWidth != want.width || b->nHeight != want.height) {
        ADD_FAILURE() << "not loaded";
        changes.Disconnect();
        raster->Release();
        return;
    }
    // BMP is lossless, so no tolerance is allowed here.
    EXPECT_EQ(Mismatches(b, want, 0), 0);
    EXPECT_EQ(Long(u"LoadCompressed"), -1);
    bool told = false;
    // Any position in the event list will do. The id is compared first, so args[0] is read only
    // for events with id 1.
    for (const auto &e : changes.Events()) told |= e.id == 1 && e.args[0].lVal == 258;
    EXPECT_TRUE(told);
    changes.Disconnect();

    // cancelled: the properties stay
    {
        Script s;
        s << Cancel;
        ASSERT_EQ(m_c->FileOpen(0, &r), S_OK);
    }
    // r held 0 from the first call, so this also shows that a cancelled call writes its own
    // result.
    EXPECT_EQ(r, 20150);
    EXPECT_EQ(TextOf(u"FileName"), pic);
    raster->Release();
}

// Several files chosen: the folder and the names joined by spaces, each one
// that holds a space quoted; one file chosen in multi mode: its folder and
// its name the same way. Both forms the dialog fills are read.
TEST_F(DlgFiles, MultiSelectionJoinsFolderAndNames) {
    // The space in the folder's name makes the folder itself need quotes too.
    const std::string folder = m_dir.File("a b");
    ASSERT_TRUE(pnm_oracle::Run("mkdir -p '" + folder + "' && convert -size 2x2 xc:red '" + folder +
                                "/x y.png' && convert -size 2x2 xc:blue '" + folder + "/z.png'"));
    BSTR dir = Wide16(folder);
    m_c->put_InitialDir(dir);
    SysFreeString(dir);
    m_c->put_FileDlgFlags(512); // DLG_OFN_ALLOWMULTI
    struct Case {
        bool explorer;
        std::vector<std::string> chosen;
        std::string want;
    } cases[] = {
        {false, {"x y.png", "z.png"}, '"' + folder + "\" \"x y.png\" z.png"},
        {true, {"x y.png", "z.png"}, '"' + folder + "\" \"x y.png\" z.png"},
        {false, {"x y.png"}, '"' + folder + "\" \"x y.png\""},
        {true, {"z.png"}, '"' + folder + "\" z.png"},
    };
    for (const Case &c : cases) {
        m_c->put_UIFlags(c.explorer ? 256 : 0); // DLG_FO_95STYLE
        SHORT r = -1;
        {
            Script s;
            s << [&](HWND d) {
                // A single name is typed into the name field, and the step ends there because Name
                // presses OK itself.
                if (c.chosen.size() == 1) return Name(c.chosen[0])(d);
                const int n = static_cast<int>(SendDlgItemMessageA(d, 1120, LB_GETCOUNT, 0, 0));
                for (int i = 0; i < n; ++i) {
                    char item[MAX_PATH] = "";
                    SendDlgItemMessageA(d, 1120, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
                    // Rows are selected by their text, so the result does not depend on where the
                    // list places them or what else it holds.
                    for (const std::string &want : c.chosen)
                        if (want == item) SendDlgItemMessageA(d, 1120, LB_SETSEL, TRUE, i);
                }
                YxTestDlgClick(d, IDOK);
            };
            ASSERT_EQ(m_c->FileOpen(0, &r), S_OK);
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(TextOf(u"FileName"), c.want) << (c.explorer ? "explorer form" : "old form");
    }
}

// With the stamp shown (129) and the preview on, the Exif thumbnail of the
// chosen JPEG becomes Thumbnail's bitmap, as exiftool extracts it.
TEST_F(DlgFiles, OpenFillsThumbnailWithTheExifStamp) {
    const std::string jpg = m_dir.File("e.jpg"), stamp = m_dir.File("t.jpg"), ppm = m_dir.File("t.ppm");
    ASSERT_TRUE(pnm_oracle::Run("convert -size 320x240 gradient:navy-gold -quality 90 '" + jpg +
                                "' && convert -size 80x60 plasma:fractal -seed 3 -quality 90 '" + stamp + "'"));
    // The reference is extracted again from the finished JPEG, so both sides decode the same
    // embedded bytes.
    ASSERT_TRUE(pnm_oracle::Run("exiftool -q -overwrite_original '-ThumbnailImage<=" + stamp + "' '" + jpg + "'"));
    // plain upsampling of the chroma, as the engine's decoder does
    ASSERT_TRUE(pnm_oracle::Run("exiftool -b -ThumbnailImage '" + jpg +
                                "' | convert -define jpeg:fancy-upsampling=off - -depth 8 ppm:- > '" + ppm + "'"));
    IYorlRaster *raster = NewRaster(), *thumb = NewRaster();
    ASSERT_TRUE(raster && thumb);
    m_c->put_Raster(raster);
    m_c->put_Thumbnail(thumb);
    m_c->put_UIFlags(129); // AUTOPROCESS, SHOWSTAMP
    m_c->put_PreviewEnabled(VARIANT_TRUE);
    SHORT r = -1;
    {
        Script s;
        // Typing and OK are separate steps here, so the dialog can react to the name before it is
        // closed.
        s << [&](HWND d) { YxTestDlgType(d, kName, jpg.c_str()); } << Ok;
        ASSERT_EQ(m_c->FileOpen(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    const pnm_oracle::Image want = pnm_oracle::ReadPnm(ppm);
    struct_YORL_Bitmap *t = BitmapOf(thumb), *b = BitmapOf(raster);
    ASSERT_TRUE(t && b);
    // The picture is 320 wide and the stamp 80, so mixing up the two rasters would show here.
    EXPECT_EQ(b->nWidth, 320) << "the file itself is loaded";
    ASSERT_EQ(t->nWidth, want.width);
    ASSERT_EQ(t->nHeight, want.height);
    // A sample of 100 against 103 still passes; 104 would count.
    EXPECT_EQ(Mismatches(t, want, 3), 0) << "the IDCTs round their own ways";
    raster->Release();
    thumb->Release();
}

TEST_F(DlgFiles, SaveOffersExactlyTheListedFormats) {
    // The count comes first: it makes the indexes 0 and 1 that are fetched next.
    ASSERT_EQ(m_c->put_SaveFormatCount(2), S_OK);
    IYorlRasterSaveType *a = nullptr, *b = nullptr;
    ASSERT_EQ(m_c->get_SaveFormats(0, &a), S_OK);
    ASSERT_EQ(m_c->get_SaveFormats(1, &b), S_OK);
    a->put_Format(59);
    b->put_Format(71);
    // Only the test's references go; the formats set through them still have to show up in the
    // dialog.
    a->Release();
    b->Release();
    BSTR dir = Wide16(m_dir.path);
    m_c->put_InitialDir(dir);
    SysFreeString(dir);
    std::vector<std::string> rows;
    SHORT r = -1;
    {
        Script s;
        // The rows are collected in a step of their own, before the next one closes the dialog.
        s << [&](HWND d) { rows = ComboItems(d, kTypes); } << Name(m_dir.File("out"));
        ASSERT_EQ(m_c->FileSave(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    // Fatal on a wrong count, since rows[0] and rows[1] are read next.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find("TIF"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("BMP"), std::string::npos) << rows[1];
    EXPECT_EQ(Long(u"SaveBitsPerPixel"), 1);
    // rfind with position 0 tests for a prefix, so an extension added to "out" is accepted.
    EXPECT_EQ(TextOf(u"FileName").rfind(m_dir.File("out"), 0), 0u);
    // AUTOPROCESS needs the Raster's bitmap
    m_c->put_UIFlags(1);
    // No script is queued and no Raster was set in this test, so the call has to return with 20002
    // by itself.
    EXPECT_EQ(m_c->FileSave(0, &r), S_OK);
    EXPECT_EQ(r, 20002);
}

TEST_F(DlgFiles, FolderDialogStoresTheFolder) {
    BSTR dir = Wide16(m_dir.path);
    m_c->put_Directory(dir);
    SysFreeString(dir);
    SHORT r = -1;
    {
        Script s;
        s << Ok;
        ASSERT_EQ(m_c->GetDirectory(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    // Compared as a prefix, so a trailing separator does not matter.
    EXPECT_EQ(TextOf(u"Directory").rfind(m_dir.path, 0), 0u) << TextOf(u"Directory");
    {
        Script s;
        s << Cancel;
        ASSERT_EQ(m_c->GetDirectory(0, &r), S_OK);
    }
    EXPECT_EQ(r, 20150);
}

} // namespace dlgkit
