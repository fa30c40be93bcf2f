// The file dialogs of the control: the open dialog loading into the Raster
// (pixels against ImageMagick's), the buffer sizes, the save dialog offering
// exactly the listed formats, and the folder dialog.
#include "yxcomraster.h" // the generated headers before the dialog library's macros
#include "yxcomdialogs.h"

#include "dialogs_kit.h"

#include <yx/yxcomraster.h>
#include <yx/yxkernel.h>

#include "pnm_oracle.h"

namespace dlgkit {

namespace {

constexpr int kName = 1152, kTypes = 1136;

std::function<void(HWND)> Name(const std::string &path) {
    return [=](HWND d) {
        YxTestDlgType(d, kName, path.c_str());
        YxTestDlgClick(d, IDOK);
    };
}

std::vector<std::string> ComboItems(HWND d, int id) {
    std::vector<std::string> v;
    const int n = static_cast<int>(SendDlgItemMessageA(d, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char b[256] = "";
        SendDlgItemMessageA(d, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(b));
        v.push_back(b);
    }
    return v;
}

} // namespace

class DlgFiles : public DlgControl {
protected:
    void SetUp() override {
        DlgControl::SetUp();
        m_c->put_EnableMethodErrors(VARIANT_FALSE);
    }
    pnm_oracle::ScratchDir m_dir;
};

TEST_F(DlgFiles, OpenLoadsTheChosenFileIntoAnEmptyRaster) {
    const std::string pic = m_dir.File("a.bmp"), ppm = m_dir.File("a.ppm");
    ASSERT_TRUE(pnm_oracle::Run("convert -size 9x7 gradient:orange-teal -fill white -draw 'point 2,3' -type truecolor BMP3:'" + pic + "'"));
    ASSERT_TRUE(pnm_oracle::Run("convert '" + pic + "' -depth 8 '" + ppm + "'"));
    IYorlRaster *raster = NewRaster();
    ASSERT_NE(raster, nullptr);
    YxComRecordingSink changes;
    ASSERT_EQ(changes.Connect(raster, DIID__YorlRasterEvents), S_OK);
    ASSERT_EQ(m_c->put_Raster(raster), S_OK);
    m_c->put_UIFlags(1); // AUTOPROCESS
    m_c->put_LoadCompressed(VARIANT_FALSE);
    BSTR gone = Wide16(m_dir.File("missing.pic"));
    m_c->put_FileName(gone);
    SysFreeString(gone);
    std::string start = "?";
    SHORT r = -1;
    {
        Script s;
        s << [&](HWND d) {
            char b[512] = "";
            GetDlgItemTextA(d, kName, b, sizeof b);
            start = b;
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
    if (!b || b->nWidth != want.width || b->nHeight != want.height) {
        ADD_FAILURE() << "not loaded";
        changes.Disconnect();
        raster->Release();
        return;
    }
    int off = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const int row = b->nViewPerspective == BOTTOM_LEFT ? b->nHeight - 1 - y : y;
            const uint32_t c = Y_GetPixelColor(b, row, x) & 0xFFFFFF;
            const size_t i = (static_cast<size_t>(y) * want.width + x) * 3;
            off += (c & 0xFF) != want.samples[i] || ((c >> 8) & 0xFF) != want.samples[i + 1] ||
                   ((c >> 16) & 0xFF) != want.samples[i + 2];
        }
    EXPECT_EQ(off, 0);
    bool told = false;
    for (const auto &e : changes.Events()) told |= e.id == 1 && e.args[0].lVal == 258;
    EXPECT_TRUE(told);
    changes.Disconnect();

    // cancelled: the properties stay
    {
        Script s;
        s << Cancel;
        ASSERT_EQ(m_c->FileOpen(0, &r), S_OK);
    }
    EXPECT_EQ(r, 20150);
    EXPECT_EQ(TextOf(u"FileName"), pic);
    raster->Release();
}

// Several files chosen: the folder and the names joined by spaces, each one
// that holds a space quoted; one file chosen in multi mode: its folder and
// its name the same way. Both forms the dialog fills are read.
TEST_F(DlgFiles, MultiSelectionJoinsFolderAndNames) {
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
                if (c.chosen.size() == 1) return Name(c.chosen[0])(d);
                const int n = static_cast<int>(SendDlgItemMessageA(d, 1120, LB_GETCOUNT, 0, 0));
                for (int i = 0; i < n; ++i) {
                    char item[MAX_PATH] = "";
                    SendDlgItemMessageA(d, 1120, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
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

TEST_F(DlgFiles, SaveOffersExactlyTheListedFormats) {
    ASSERT_EQ(m_c->put_SaveFormatCount(2), S_OK);
    IYorlRasterSaveType *a = nullptr, *b = nullptr;
    ASSERT_EQ(m_c->get_SaveFormats(0, &a), S_OK);
    ASSERT_EQ(m_c->get_SaveFormats(1, &b), S_OK);
    a->put_Format(59);
    b->put_Format(71);
    a->Release();
    b->Release();
    BSTR dir = Wide16(m_dir.path);
    m_c->put_InitialDir(dir);
    SysFreeString(dir);
    std::vector<std::string> rows;
    SHORT r = -1;
    {
        Script s;
        s << [&](HWND d) { rows = ComboItems(d, kTypes); } << Name(m_dir.File("out"));
        ASSERT_EQ(m_c->FileSave(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find("TIF"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("BMP"), std::string::npos) << rows[1];
    EXPECT_EQ(Long(u"SaveBitsPerPixel"), 1);
    EXPECT_EQ(TextOf(u"FileName").rfind(m_dir.File("out"), 0), 0u);
    // AUTOPROCESS needs the Raster's bitmap
    m_c->put_UIFlags(1);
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
    EXPECT_EQ(TextOf(u"Directory").rfind(m_dir.path, 0), 0u) << TextOf(u"Directory");
    {
        Script s;
        s << Cancel;
        ASSERT_EQ(m_c->GetDirectory(0, &r), S_OK);
    }
    EXPECT_EQ(r, 20150);
}

} // namespace dlgkit
