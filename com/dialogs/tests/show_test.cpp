// The Show methods of the image dialogs, driven by the platform's dialog
// scripts: what the dialog starts from, OK and Cancel, the kinds the
// dialogs need, AUTOPROCESS on bitmaps ImageMagick made (the Raster's
// pixels against ImageMagick's own result, and its Change event), and help.
#include "yxcomraster.h" // the generated headers before the dialog library's macros
#include "yxcomdialogs.h"

#include "dialogs_kit.h"

#include <yx/yxcomraster.h>
#include <yx/yxkernel.h>

#include "pnm_oracle.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace dlgkit {

namespace {

// The flag is the top bit of the 32-bit word, so as a LONG it is negative. The cast from an
// unsigned literal lets it stand in a constexpr without a narrowing error. Or-ed with a kind it
// gives, for kRotate, the bits 0x80000003.
constexpr LONG kAuto = static_cast<LONG>(0x80000000u);
// The kinds go into the low bits of UIFlags. The angle and size dialogs refuse to open without
// theirs, which the cancel test checks with flags of 0.
constexpr LONG kRotate = 3, kResize = 1;
constexpr int kAngleEdit = 21901, kGammaEdit = 21701, kGammaHelp = 21704;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which Picture's size check then reports.
std::string ReadAll(const std::string &f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A pixel's colour at row y from the top, a palette index resolved.
uint32_t ColourAt(struct_YORL_Bitmap *b, int y, int x) {
    if (b->nViewPerspective == BOTTOM_LEFT) y = b->nHeight - 1 - y;
    uint32_t c = Y_GetPixelColor(b, y, x);
    // A high byte of 1 marks the low byte as a palette index instead of a colour, so the entry is
    // fetched and put in its place.
    if ((c & 0xFF000000u) == 0x01000000u) {
        RGBQUAD q{};
        Y_GetBitmapColors(b, static_cast<int>(c & 0xFF), 1, &q);
        c = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // Dropping the high byte leaves red in the lowest byte, then green, then blue, which is the
    // order the comparisons below count on.
    return c & 0xFFFFFF;
}

} // namespace

// Each test gets a dialog control bound to a Raster whose events are recorded. Picture has to come
// before ExpectRasterEquals, because both work from the in.bmp that Picture leaves in the scratch
// directory.
class DlgShow : public DlgControl {
protected:
    // The base fixture goes first because m_c comes from it.
    void SetUp() override {
        DlgControl::SetUp();
        m_raster = NewRaster();
        ASSERT_NE(m_raster, nullptr);
        m_raster->put_ScaleMode(SCALEMODE_PIXEL);
        ASSERT_EQ(m_changes.Connect(m_raster, DIID__YorlRasterEvents), S_OK);
        ASSERT_EQ(m_c->put_Raster(m_raster), S_OK);
        // With method errors off a refused or cancelled dialog still returns S_OK and puts its
        // code in the short result, which is what the tests read.
        m_c->put_EnableMethodErrors(VARIANT_FALSE);
    }
    // The sink lets go of the Raster before the last reference here is released. The null test
    // matters because googletest runs TearDown even when an ASSERT in SetUp failed.
    void TearDown() override {
        m_changes.Disconnect();
        m_changes.Clear();
        if (m_raster) m_raster->Release();
        m_raster = nullptr;
        DlgControl::TearDown();
    }
    // A picture ImageMagick draws, into the Raster through its DIB.
    void Picture(const std::string &draw) {
        const std::string f = m_dir.path + "/in.bmp";
        // The truecolor type keeps ImageMagick from writing a palette for pictures with few
        // colours, such as plain red. BMP3 selects the plain Windows 3 header.
        ASSERT_TRUE(pnm_oracle::Run("convert " + draw + " -type truecolor BMP3:'" + f + "'"));
        const std::string bmp = ReadAll(f);
        // A BMP file starts with a 14-byte file header and the packed DIB follows it. The check
        // also keeps the subtraction below from wrapping around on a short file.
        ASSERT_GT(bmp.size(), 14u);
        // A moveable block has no fixed address, so it is locked for the copy and unlocked before
        // the handle is passed on.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bmp.size() - 14);
        std::memcpy(GlobalLock(h), bmp.data() + 14, bmp.size() - 14);
        GlobalUnlock(h);
        SHORT s = -1;
        m_raster->SetDIB(static_cast<LONG>(reinterpret_cast<uintptr_t>(h)), &s);
        // The block stays the test's own and is freed before the status is checked, so a failed
        // load does not leak it.
        GlobalFree(h);
        ASSERT_EQ(s, 0);
        // Events raised by the loading itself are dropped, so ChangeFlags later reports what the
        // dialog caused.
        m_changes.Clear();
    }
    // The Raster's pixels against what ImageMagick makes of the same picture.
    void ExpectRasterEquals(const std::string &op) {
        const std::string out = m_dir.path + "/want.ppm";
        // A depth of 8 gives one byte per sample, so the samples compare directly with the bytes
        // of a COLORREF.
        ASSERT_TRUE(pnm_oracle::Run("convert '" + m_dir.path + "/in.bmp' " + op + " -depth 8 '" + out + "'"));
        const pnm_oracle::Image want = pnm_oracle::ReadPnm(out);
        struct_YORL_Bitmap *b = BitmapOf(m_raster);
        ASSERT_NE(b, nullptr);
        // The sizes are asserted first because the loop takes its bounds from the wanted image and
        // would otherwise read outside a smaller bitmap.
        ASSERT_EQ(b->nWidth, want.width);
        ASSERT_EQ(b->nHeight, want.height);
        // Wrong pixels are counted, each at most once, so a bad result gives one failure with a
        // number instead of one per pixel.
        int off = 0;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                // Three samples per pixel, rows from the top: at width 5 the pixel in row 1,
                // column 2 starts at sample (5 + 2) * 3 = 21.
                const size_t i = (static_cast<size_t>(y) * want.width + x) * 3;
                const uint32_t c = ColourAt(b, y, x);
                off += (c & 0xFF) != want.samples[i] || ((c >> 8) & 0xFF) != want.samples[i + 1] ||
                       ((c >> 16) & 0xFF) != want.samples[i + 2];
            }
        EXPECT_EQ(off, 0) << op;
    }
    // Order and repeats are kept, so comparing the whole vector also proves how many Change events
    // came.
    std::vector<LONG> ChangeFlags() const {
        std::vector<LONG> out;
        for (const auto &e : m_changes.Events())
            if (e.id == 1) out.push_back(e.args[0].lVal);
        return out;
    }
    pnm_oracle::ScratchDir m_dir;
    IYorlRaster *m_raster = nullptr;
    YxComRecordingSink m_changes;
};

// The dialog must open with the control's angle, turn the Raster's bitmap on OK, and store angle
// and colour back in the properties.
TEST_F(DlgShow, AngleStartsFromThePropertiesAndRotatesWithAutoProcess) {
    // A picture that is not square, with one lime point off its centre, shows a turn in the wrong
    // direction as well as swapped sides.
    Picture("-size 7x5 gradient:red-blue -fill lime -draw 'point 1,1'");
    ASSERT_EQ(ColourAt(BitmapOf(m_raster), 1, 1), 0x00FF00u) << "rows read top down";
    // The property counts hundredths of a degree, so 9000 appears in the edit field as 90.00.
    m_c->put_Angle(9000);
    m_c->put_UIFlags(kRotate | kAuto);
    m_c->put_BackColor(0x80000005);
    std::string shown;
    SHORT r = -1;
    {
        Script s;
        // The script's steps run in order, so the text is copied out while the dialog is still
        // open, and OK comes after it.
        s << [&](HWND d) {
            char b[64] = "";
            GetDlgItemTextA(d, kAngleEdit, b, sizeof b);
            shown = b;
        } << Ok;
        ASSERT_EQ(m_c->GetAngle(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    EXPECT_EQ(shown, "90.00");
    ExpectRasterEquals("-rotate 90");
    // One rotation raises exactly one Change event with flag 2; the resize test below expects 3.
    EXPECT_EQ(ChangeFlags(), (std::vector<LONG>{2}));
    LONG angle = 0;
    m_c->get_Angle(&angle);
    EXPECT_EQ(angle, 9000);
    // a system colour reaches the dialog as its RGB value and comes back so
    OLE_COLOR back = 0;
    m_c->get_BackColor(&back);
    // The wanted colour is computed when the test runs, because system colours depend on the
    // settings of the machine.
    COLORREF want = 0;
    ASSERT_EQ(OleTranslateColor(0x80000005, nullptr, &want), S_OK);
    EXPECT_EQ(back, want);
}

// Each case runs twice, first with the code in the short result and then with it raised as an
// HRESULT. After all twelve calls the properties, the bitmap and the event list must be as they
// were.
TEST_F(DlgShow, CancelAndMissingKindsLeaveTheProperties) {
    Picture("-size 4x3 xc:red");
    struct Case {
        // The dialogs' methods share one signature, so a member pointer lets a single loop drive
        // them. Gamma needs no kind, which is why it opens and can be cancelled with flags of 0.
        HRESULT (IYorlRasterDlg::*show)(LONG, SHORT *);
        LONG flags;
        bool cancel;
        SHORT want;
        const char *name;
    } cases[] = {{&IYorlRasterDlg::GetAngle, kRotate, true, 20150, "angle cancelled"},
                 {&IYorlRasterDlg::GetAngle, 0, false, 20013, "angle without its kind"},
                 {&IYorlRasterDlg::GetSize, kResize, true, 20150, "size cancelled"},
                 {&IYorlRasterDlg::GetSize, 0, false, 20013, "size without its kind"},
                 {&IYorlRasterDlg::GetChange, 0, false, 20013, "change without a change"},
                 {&IYorlRasterDlg::GetGamma, 0, true, 20150, "gamma cancelled"}};
    m_c->put_Angle(1234);
    m_c->put_NewWidth(9);
    m_c->put_NewHeight(8);
    for (const Case &c : cases) {
        m_c->put_UIFlags(c.flags);
        SHORT r = -1;
        {
            Script s;
            // Cancel is queued for the refused cases as well: a dialog that opened by mistake
            // would end with 20150, not the wanted 20013.
            s << Cancel;
            EXPECT_EQ((m_c->*c.show)(0, &r), S_OK) << c.name;
        }
        EXPECT_EQ(r, c.want) << c.name;
        // raised as the error it is when EnableMethodErrors is True
        m_c->put_EnableMethodErrors(VARIANT_TRUE);
        {
            Script s;
            s << Cancel;
            EXPECT_EQ((m_c->*c.show)(0, &r), Err(c.want)) << c.name;
        }
        m_c->put_EnableMethodErrors(VARIANT_FALSE);
        // The angle is read in each round so that a failure names the case that changed it.
        LONG a = 0;
        m_c->get_Angle(&a);
        EXPECT_EQ(a, 1234) << c.name;
    }
    LONG angle = 0;
    m_c->get_Angle(&angle);
    EXPECT_EQ(angle, 1234);
    SHORT w = 0, h = 0;
    m_c->get_NewWidth(&w);
    m_c->get_NewHeight(&h);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(h, 8);
    EXPECT_TRUE(ChangeFlags().empty());
    struct_YORL_Bitmap *b = BitmapOf(m_raster);
    ASSERT_NE(b, nullptr);
    // Still the width of the picture, although NewWidth was set to 9.
    EXPECT_EQ(b->nWidth, 4);
}

// Three dialogs work on the same Raster one after the other: a resize and a colour reduction that
// take effect, then a resize that must not.
TEST_F(DlgShow, SizeAndColorResChangeTheRasterInPlace) {
    Picture("-size 8x6 gradient:yellow-navy");
    m_c->put_NewWidth(4);
    m_c->put_NewHeight(3);
    m_c->put_UIFlags(kResize | kAuto);
    SHORT r = -1;
    {
        Script s;
        s << Ok;
        ASSERT_EQ(m_c->GetSize(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    struct_YORL_Bitmap *b = BitmapOf(m_raster);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->nWidth, 4);
    EXPECT_EQ(b->nHeight, 3);
    EXPECT_EQ(ChangeFlags(), (std::vector<LONG>{3}));

    // The list is emptied between the dialogs, so each comparison sees the events of one dialog.
    m_changes.Clear();
    m_c->put_BitsPerPixel(8);
    m_c->put_UIFlags(2 | 512); // the colour-resolution dialog's own AUTOPROCESS, 8 bits offered
    {
        Script s;
        s << Ok;
        ASSERT_EQ(m_c->GetColorRes(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    // The bitmap is asked for again after the dialog, so the check does not rest on a pointer
    // taken before the change.
    b = BitmapOf(m_raster);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->nBitsPerPixel, 8);
    EXPECT_EQ(ChangeFlags(), (std::vector<LONG>{2}));
    SHORT bits = 0;
    m_c->get_BitsPerPixel(&bits);
    EXPECT_EQ(bits, 8);

    // without AUTOPROCESS the bitmap stays and the Raster hears nothing
    m_changes.Clear();
    m_c->put_UIFlags(kResize);
    // A width of 2 is asked for and confirmed with OK, so the bitmap keeping its 4 columns shows
    // that the missing flag held the change back.
    m_c->put_NewWidth(2);
    {
        Script s;
        s << Ok;
        ASSERT_EQ(m_c->GetSize(0, &r), S_OK);
    }
    EXPECT_EQ(BitmapOf(m_raster)->nWidth, 4);
    EXPECT_TRUE(ChangeFlags().empty());
}

TEST_F(DlgShow, HelpReachesTheControlThatOpenedTheDialog) {
    m_c->put_UIFlags(0);
    m_c->put_Gamma(10);
    // Starts as true so that the first check fails if the dialog never opens and the step never
    // runs.
    bool shown = true;
    SHORT r = -1;
    {
        Script s;
        // Visibility is read inside the step because the button's window exists only while the
        // dialog is open.
        s << [&](HWND d) { shown = IsWindowVisible(GetDlgItem(d, kGammaHelp)) != FALSE; } << Cancel;
        m_c->GetGamma(0, &r);
    }
    EXPECT_FALSE(shown) << "no Help button without ShowHelpButton";
    m_host.ClearEvents();
    m_c->put_ShowHelpButton(VARIANT_TRUE);
    {
        Script s;
        s << [&](HWND d) {
            shown = IsWindowVisible(GetDlgItem(d, kGammaHelp)) != FALSE;
            // The click comes before Cancel, so help is asked for from an open dialog, which still
            // ends with the code for cancelled.
            YxTestDlgClick(d, kGammaHelp);
        } << Cancel;
        m_c->GetGamma(0, &r);
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(r, 20150);
    std::vector<std::pair<LONG, LONG>> helps;
    for (const auto &e : m_host.Events())
        if (e.id == 1) helps.push_back({e.args[0].lVal, e.args[1].lVal});
    // The Help button gives -1 as the second value because no single control is meant; F1 below
    // gives the id of the edit field instead.
    EXPECT_EQ(helps, (std::vector<std::pair<LONG, LONG>>{{11, -1}}));
    (void)kGammaEdit;

    // context help on a control names it: F1 in the angle dialog's edit
    m_host.ClearEvents();
    m_c->put_UIFlags(3); // DLG_IMG_ROTATE
    {
        Script s;
        s << [&](HWND d) {
            // F1 asks about the control that has the focus, so the edit field gets it before the
            // key is sent.
            SetFocus(GetDlgItem(d, kAngleEdit));
            YxTestKey(VK_F1, 0);
        } << Cancel;
        m_c->GetAngle(0, &r);
    }
    EXPECT_EQ(r, 20150);
    helps.clear();
    for (const auto &e : m_host.Events())
        if (e.id == 1) helps.push_back({e.args[0].lVal, e.args[1].lVal});
    EXPECT_EQ(helps, (std::vector<std::pair<LONG, LONG>>{{6, kAngleEdit}}));
}

// The refusals are met one by one: no bitmap, too few bits, not gray, and then a bit range that
// does not fit. The dialog opens once all of them are passed.
TEST_F(DlgShow, WindowLevelTakesTheBitRangeAsTheLevelTableDoes) {
    SHORT r = -1;
    EXPECT_EQ(m_c->GetWindowLevel(0, &r), S_OK);
    EXPECT_EQ(r, 20002) << "no bitmap";
    ASSERT_EQ(m_raster->CreateBitmap(6.0f, 4.0f, 8, &r), S_OK);
    EXPECT_EQ(m_c->GetWindowLevel(0, &r), S_OK);
    EXPECT_EQ(r, 20027) << "8 bits";
    ASSERT_EQ(m_raster->CreateBitmap(6.0f, 4.0f, 16, &r), S_OK);
    struct_YORL_Bitmap *b = BitmapOf(m_raster);
    ASSERT_NE(b, nullptr);
    // The order is written straight into the Raster's bitmap record, so the next two steps differ
    // in this field and not in the pixels.
    b->nOrder = ORDER_BGR;
    EXPECT_EQ(m_c->GetWindowLevel(0, &r), S_OK);
    EXPECT_EQ(r, 20013) << "not gray";
    b->nOrder = ORDER_GRAY;
    // On 16 bits a high bit of -1 means 15, and a low bit of -3 is accepted too. A range of 5 to 3
    // runs backwards and 16 lies past the top bit 15, so both are refused.
    struct Case {
        int low, high;
        bool opens;
        SHORT want;
    } cases[] = {{0, -1, true, 20150}, // bits - 1: the whole 16-bit range, not a one-entry table
                 {-3, 11, true, 20150}, {4, 11, true, 20150}, {5, 3, false, 20013}, {0, 16, false, 20013},
                 {0, 15, true, 20150}};
    for (const Case &c : cases) {
        b->nDataLowBit = c.low;
        b->nDataHighBit = c.high;
        bool opened = false;
        {
            Script s;
            s << [&](HWND d) {
                // Set from inside the dialog, this tells a call refused before opening from one
                // that opened and was cancelled.
                opened = true;
                Cancel(d);
            };
            ASSERT_EQ(m_c->GetWindowLevel(0, &r), S_OK);
        }
        EXPECT_EQ(opened, c.opens) << c.low << " " << c.high;
        EXPECT_EQ(r, c.want) << c.low << " " << c.high;
    }
    // a cancelled dialog leaves the levels
    b->nDataLowBit = 0;
    b->nDataHighBit = 11;
    // Both levels fit the 12 bits from 0 to 11, whose values run from 0 to 4095.
    m_c->put_LowLevel(10);
    m_c->put_HighLevel(3000);
    {
        Script s;
        s << Cancel;
        ASSERT_EQ(m_c->GetWindowLevel(0, &r), S_OK);
    }
    EXPECT_EQ(r, 20150);
    LONG low = -1, high = -1;
    m_c->get_LowLevel(&low);
    m_c->get_HighLevel(&high);
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 3000);
}

TEST_F(DlgShow, FilterAndEffectRecordsAndTheShapeBackground) {
    SHORT r = -1;
    m_c->put_UIFlags(0);
    EXPECT_EQ(m_c->GetFilter(0, &r), S_OK);
    EXPECT_EQ(r, 20013) << "no filter offered";

    // the transition's colours go to the gradient's too
    m_c->put_BackColor(0x112233);
    // The bytes of the two colours all differ, so exchanged colours or exchanged channels would
    // both show.
    m_c->put_ForeColor(0x445566);
    m_c->put_UIFlags(0);
    {
        Script s;
        s << Ok;
        ASSERT_EQ(m_c->GetTransition(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    OLE_COLOR c = 0;
    m_c->get_StartColor(&c);
    EXPECT_EQ(c, 0x112233u);
    m_c->get_EndColor(&c);
    EXPECT_EQ(c, 0x445566u);

    // the shape dialog tells the background's Raster whatever AUTOPROCESS says
    IYorlRaster *back = NewRaster();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->CreateBitmap(4.0f, 4.0f, 24, &r), S_OK);
    // The background gets a sink of its own, connected after CreateBitmap, so neither that call
    // nor the main Raster adds to its list.
    YxComRecordingSink backChanges;
    ASSERT_EQ(backChanges.Connect(back, DIID__YorlRasterEvents), S_OK);
    ASSERT_EQ(m_c->put_ShapeBackgroundBitmap(back), S_OK);
    m_c->put_UIFlags(0x40000); // one shape class offered
    {
        Script s;
        s << Ok;
        ASSERT_EQ(m_c->Get3dShape(0, &r), S_OK);
    }
    EXPECT_EQ(r, 0);
    std::vector<LONG> flags;
    for (const auto &e : backChanges.Events())
        if (e.id == 1) flags.push_back(e.args[0].lVal);
    EXPECT_EQ(flags, (std::vector<LONG>{258}));
    backChanges.Disconnect();
    // The control gives up the background before the test releases its own reference to it.
    m_c->put_ShapeBackgroundBitmap(nullptr);
    back->Release();
}

TEST_F(DlgShow, TextAlignmentSampleTextAndFont) {
    // Alignments 4, 8 and 0 come back as they were set, while 9 and -1 come back as 0.
    struct Case {
        SHORT align, back;
    } cases[] = {{4, 4}, {8, 8}, {0, 0}, {9, 0}, {-1, 0}};
    const std::string long300(300, 'y');
    BSTR text = Wide16(long300);
    m_c->put_SampleText(text);
    SysFreeString(text);
    m_c->put_UIFlags(0);
    for (const Case &c : cases) {
        m_c->put_TextAlign(c.align);
        SHORT r = -1;
        {
            Script s;
            s << Ok;
            ASSERT_EQ(m_c->Get3dText(0, &r), S_OK);
        }
        EXPECT_EQ(r, 0);
        // Starts at a value no case expects, so a getter that writes nothing fails the check.
        SHORT align = -5;
        m_c->get_TextAlign(&align);
        EXPECT_EQ(align, c.back) << c.align;
    }
    EXPECT_EQ(TextOf(u"SampleText"), long300.substr(0, 249)) << "the buffer's 249 characters";
    // the stock font written back from the dialog's
    IDispatch *font = nullptr;
    ASSERT_EQ(m_c->get_Font(&font), S_OK);
    EXPECT_EQ(FontFace(font), "Times New Roman");
    font->Release();
    // cancelled: nothing stored
    m_c->put_TextAlign(2);
    SHORT r = -1;
    {
        Script s;
        s << Cancel;
        ASSERT_EQ(m_c->Get3dText(0, &r), S_OK);
    }
    EXPECT_EQ(r, 20150);
    EXPECT_EQ(Long(u"TextAlign"), 2);
}

TEST_F(DlgShow, TextsOfTheDialogLibrary) {
    BSTR got = nullptr;
    ASSERT_EQ(m_c->GetDlgString(205, &got), S_OK);
    // The library's text is kept because the change outlives this control, and the end of the test
    // needs it to undo the change.
    const std::string own = Narrow(got);
    EXPECT_FALSE(own.empty());
    SysFreeString(got);
    BSTR text = Wide16("Turn");
    SHORT r = -1;
    ASSERT_EQ(m_c->SetDlgString(205, text, &r), S_OK);
    EXPECT_EQ(r, 0);
    SysFreeString(text);
    ASSERT_EQ(m_c->GetDlgString(205, &got), S_OK);
    EXPECT_EQ(Narrow(got), "Turn");
    SysFreeString(got);
    EXPECT_EQ(m_c->SetDlgString(2948, nullptr, &r), S_OK);
    EXPECT_EQ(r, 20013);
    // GetDlgString has no short result, so errors are switched on to see its code as an HRESULT.
    m_c->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(m_c->GetDlgString(2948, &got), Err(20013));
    // the library's own text again for the tests after
    text = Wide16(own);
    m_c->SetDlgString(205, text, &r);
    SysFreeString(text);
}

} // namespace dlgkit
