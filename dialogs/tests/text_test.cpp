// The text dialog driven by a script: entry errors and the angle's clamp,
// the controls each style enables, alignment, the angle reader, the sample
// text cut to its buffer, the font dialog and who owns the font, the
// foreground picture loaded through "...", and the preview against the
// turned relief text drawn directly.
#include "dlgkit.h"
#include "effect.h"
#include "memdc.h"

#include <yx/yxeffects.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

// own namespace: the tests of a program are compiled as one unit
namespace text_test {
namespace {

using dlgtest::Steps;
// The text dialog is run modally under scripted steps, which read its controls and the caller's
// TEXTDLGPARM while it is open; the checks follow once it returns. Changes reach the record at
// once, so a step can read them before OK. The font and colour dialogs are answered by hooks that
// note what they were given and write a reply into the same structure. Fonts need care: with
// DLG_TEXT_FONT the one in the record belongs to the caller on return, without it the dialog's own
// font is gone. Previews are compared with ByHand, which draws from that same record.
constexpr int kPreview = 22702, kPreviewButton = 22703, kSample = 22705, kStyle = 22707, kColor = 22709,
              kBorder = 22711, kHorz = 22713, kVert = 22714, kWrap = 22715, kAngle = 22717, kFont = 22718,
              kFore = 22719, kBrowse = 22720, kShadowBox = 22721, kShadow = 22723, kX = 22726, kY = 22727;
// Leaves out the font, foreground picture, browse and preview flags; tests that need them add
// them, since they change who owns the font or what must be passed in.
constexpr uint32_t kRows = DLG_TEXT_SAMPLETEXT | DLG_TEXT_STYLE | DLG_TEXT_COLOR | DLG_TEXT_BORDERCOLOR |
                           DLG_TEXT_ALIGN | DLG_TEXT_ANGLE | DLG_TEXT_WORDWRAP | DLG_TEXT_SHADOWCOLOR |
                           DLG_TEXT_SHADOW_X_Y;

// p points into text of the same object, and the destructor deletes the font. A copy would point
// at the first one's text and delete the font twice, so the tests use each Record in place.
struct Record {
    char text[32] = "Yorvex";
    TEXTDLGPARM p{};
    Record() {
        p.uStructSize = DLG_TEXTDLGPARM_SIZE;
        p.pszSampleText = text;
        p.uSampleTextLen = sizeof text;
        p.uStyle = 5;
        p.uAlign = 0x110;
        p.crText = RGB(250, 240, 0);
        p.crBorder = RGB(255, 255, 255);
        p.crShadow = RGB(0, 0, 80);
        p.nShadowX = 3;
        p.nShadowY = 2;
    }
    // Frees a font the dialog left to the caller. A test that deletes it earlier must set hFont to
    // null.
    ~Record() {
        if (p.hFont) DeleteObject(reinterpret_cast<HGDIOBJ>(p.hFont));
    }
};

bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }

TEST(TextDialog, EntryErrorsAndTheAngle) {
    Record r;
    EXPECT_EQ(Y_DlgGetText(nullptr, nullptr, nullptr, nullptr, kRows, nullptr, nullptr), YX_ERR_PARAMETER);
    r.p.pszSampleText = nullptr;
    // With the sample-text row the dialog needs a buffer to write to, so a null one is refused
    // before anything opens.
    EXPECT_EQ(Y_DlgGetText(nullptr, nullptr, nullptr, &r.p, kRows, nullptr, nullptr), YX_ERR_PARAMETER);
    Steps none({});
    EXPECT_EQ(Y_DlgGetText(nullptr, nullptr, nullptr, &r.p, DLG_TEXT_STYLE, nullptr, nullptr), YX_ERR_DLG_CANCELLED)
        << "no sample-text row, no buffer needed";
    // The buffer is put back so that the next call gets as far as the missing foreground picture.
    r.p.pszSampleText = r.text;
    EXPECT_EQ(Y_DlgGetText(nullptr, nullptr, nullptr, &r.p, kRows | DLG_TEXT_FOREIMAGE, nullptr, nullptr),
              YX_ERR_BITMAP);

    // Angles are in tenths of a degree, so 450 shows as "45.00".
    struct Case {
        int32_t entry, stored;
        const char *shown;
        bool beepsOnLeave;
    };
    // Entry takes -3600 to 3600 and turns anything beyond into 0. The reader of typed text is
    // stricter and refuses 360 itself, so a full turn is kept and shown but beeps when an edit is
    // left.
    const Case cases[] = {{4000, 0, "0.00", false}, {-3601, 0, "0.00", false}, {3600, 3600, "360.00", true},
                          {-3600, -3600, "-360.00", true}, {450, 450, "45.00", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        r.p.nAngle = c.entry;
        std::string shown;
        int beeps = 0;
        bool wrapOn = true;
        Steps s({[&](HWND d) {
            shown = dlgtest::Text(d, kAngle);
            wrapOn = Enabled(d, kWrap);
            const int before = dlgtest::Beeps();
            YxTestSetFocus(GetDlgItem(d, kSample));
            // Focus goes from the sample to the x offset, neither of them the angle, yet a full
            // turn still beeps.
            YxTestSetFocus(GetDlgItem(d, kX)); // the sample edit loses the focus
            beeps = dlgtest::Beeps() - before;
        }});
        // No step clicks OK, so the call is cancelled; the clamped angle is in the record
        // nevertheless.
        Y_DlgGetText(nullptr, nullptr, nullptr, &r.p, kRows, nullptr, nullptr);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(wrapOn, c.stored == 0) << "word wrap only unturned";
        EXPECT_EQ(beeps > 0, c.beepsOnLeave);
        EXPECT_EQ(r.p.nAngle, c.stored);
    }
}

TEST(TextDialog, AngleReader) {
    struct Case {
        const char *text;
        bool ok;
        int32_t tenths;
    };
    // Hundredths are cut towards zero, not rounded: 45.07 gives 450 and -12.39 gives -123. Text
    // after the number is ignored, text without a number reads as 0, and exponents count, so
    // "1e-1" is 0.1 or one tenth. The long entry has fourteen zeros before "45"; its fifteenth
    // character is the 4, which gives 4 degrees or 40.
    const Case cases[] = {{"45.07", true, 450},     {"  -12.39xyz", true, -123}, {"359.99", true, 3599},
                          {"360", false, 0},        {"-360.0", false, 0},       {"abc", true, 0},
                          {"1e9", false, 0},        {"0000000000000045", true, 40}, // only 15 characters count
                          {"-0.05", true, 0},       {"1e-1", true, 1}};
    for (const Case &c : cases) {
        int32_t v = -1;
        EXPECT_EQ(yxdlg::ReadAngleTenths(c.text, &v), c.ok) << c.text;
        // For a refused text just the return value is checked; what v then holds is left open.
        if (c.ok) EXPECT_EQ(v, c.tenths) << c.text;
    }
}

TEST(TextDialog, StylesAlignmentTypingAndTheSampleBuffer) {
    Record r;
    r.p.uAlign = 0x1020; // Right, Top; the other bits go at the first change
    // Six bytes hold five characters and the ending zero, so "Hello World" becomes "Hello". The
    // array really has 32 bytes, so text written past the sixth would show in the comparison.
    r.p.uSampleTextLen = 6;
    struct Enables {
        bool border, box, shadow, x;
    };
    std::vector<std::pair<std::string, Enables>> byStyle;
    std::string horz, vert;
    uint32_t alignAfter = 0;
    int beepsBefore = 0, beepsAfterTyping = 0;
    int32_t angleAfter = 0;
    bool wrapAfterAngle = true;
    Steps s({[&](HWND d) {
                 // Read before anything is chosen, so these are the entries the dialog derived
                 // from 0x1020 by itself.
                 horz = dlgtest::ComboItem(d, kHorz, dlgtest::ComboSel(d, kHorz));
                 vert = dlgtest::ComboItem(d, kVert, dlgtest::ComboSel(d, kVert));
                 // Walks the whole list and so ends on entry 11, the style that leaves the shadow
                 // offsets enabled for the typing below.
                 for (int i = 0; i < 12; ++i) {
                     YxTestDlgChoose(d, kStyle, i, FALSE);
                     byStyle.push_back({dlgtest::ComboItem(d, kStyle, i),
                                        {Enabled(d, kBorder), Enabled(d, kShadowBox), Enabled(d, kShadow), Enabled(d, kX)}});
                 }
                 YxTestDlgChoose(d, kVert, 2, FALSE);
                 // Right keeps its 0x20, the third vertical entry adds 0x200, and the stray 0x1000
                 // is gone: 0x220.
                 alignAfter = r.p.uAlign;
                 YxTestDlgType(d, kSample, "Hello World");
                 YxTestDlgType(d, kAngle, "45.07");
                 angleAfter = r.p.nAngle;
                 // 45.07 is stored as 450, a turned text, for which word wrap is switched off.
                 wrapAfterAngle = Enabled(d, kWrap);
                 // Taken after the sample and the angle are typed, so beeps from those edits are
                 // not counted.
                 beepsBefore = dlgtest::Beeps();
                 YxTestDlgType(d, kX, "5001"); // 5, 50 and 500 taken on the way
                 // Set as a whole and within range, so the beeps expected here come from the typed
                 // 5001.
                 SetDlgItemTextA(d, kY, "-5000");
                 beepsAfterTyping = dlgtest::Beeps();
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetText(nullptr, nullptr, nullptr, &r.p, kRows, nullptr, nullptr), YX_OK);
    EXPECT_EQ(horz, "Right");
    EXPECT_EQ(vert, "Top");
    EXPECT_EQ(alignAfter, 0x220u);
    // The border colour goes with the inset, raised and outline styles, the shadow colour with the
    // heavy and shadow ones, and the offsets with the last three alone.
    const std::pair<std::string, Enables> want[12] = {
        {"No 3D Effect", {false, false, false, false}},   {"Inset Light", {true, false, false, false}},
        {"Inset Extra Light", {true, false, false, false}}, {"Inset Heavy", {true, true, true, false}},
        {"Inset Extra Heavy", {true, true, true, false}}, {"Raised Light", {true, false, false, false}},
        {"Raised Extra Light", {true, false, false, false}}, {"Raised Heavy", {true, true, true, false}},
        {"Raised Extra Heavy", {true, true, true, false}}, {"Drop Shadow", {false, true, true, true}},
        {"Block Shadow", {false, true, true, true}},      {"Outline Block", {true, true, true, true}}};
    // Fatal, because the loop reads twelve entries by index.
    ASSERT_EQ(byStyle.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(want[i].first);
        EXPECT_EQ(byStyle[i].first, want[i].first);
        EXPECT_EQ(byStyle[i].second.border, want[i].second.border);
        EXPECT_EQ(byStyle[i].second.box, want[i].second.box);
        EXPECT_EQ(byStyle[i].second.shadow, want[i].second.shadow);
        EXPECT_EQ(byStyle[i].second.x, want[i].second.x);
    }
    // The list's order is not the style's value: entry 11, "Outline Block", is stored as 7.
    EXPECT_EQ(r.p.uStyle, 7u) << "the last one picked";
    EXPECT_STREQ(r.text, "Hello") << "cut to the buffer";
    EXPECT_EQ(angleAfter, 450);
    EXPECT_FALSE(wrapAfterAngle);
    EXPECT_GT(beepsAfterTyping, beepsBefore) << "5001 is refused";
    // 5, 50 and 500 were each taken as they were typed, and the refused 5001 leaves the last of
    // them.
    EXPECT_EQ(r.p.nShadowX, 500);
    EXPECT_EQ(r.p.nShadowY, -5000);
}

// face and ok are the test's orders to the hook; seen, flags, colour and calls are what the hook
// reports back.
struct FontAnswer {
    std::string face;
    LOGFONTA seen{};
    DWORD flags = 0;
    COLORREF colour = 0;
    BOOL ok = TRUE;
    int calls = 0;
};
// Stands in for the user of the font dialog. The request is copied first, because the reply is
// written over the same LOGFONT.
BOOL AnswerFont(int kind, void *s, char *, int, void *ctx) {
    auto *a = static_cast<FontAnswer *>(ctx);
    if (kind != YX_COMMDLG_FONT) return FALSE;
    auto *cf = static_cast<CHOOSEFONTA *>(s);
    ++a->calls;
    a->seen = *cf->lpLogFont;
    a->flags = cf->Flags;
    a->colour = cf->rgbColors;
    // Returning here plays a cancel: the call is counted and noted, but nothing in the structure
    // is changed.
    if (!a->ok) return FALSE;
    // snprintf cuts a long name to the fixed size of lfFaceName and keeps the ending zero.
    std::snprintf(cf->lpLogFont->lfFaceName, sizeof cf->lpLogFont->lfFaceName, "%s", a->face.c_str());
    cf->lpLogFont->lfHeight = -20;
    cf->lpLogFont->lfWeight = FW_BOLD;
    cf->rgbColors = RGB(10, 20, 30);
    return TRUE;
}

// fc-match names the nearest installed family, so the result differs from "Liberation Serif" when
// that font is absent, and the caller stops there.
std::string MatchedFamily(dlgtest::Scratch &scratch) {
    const std::string out = scratch.File("family.txt");
    EXPECT_TRUE(scratch.Tool("fc-match -f '%{family[0]}' 'Liberation Serif' > '" + out + "'"));
    // If fopen fails the pointer is null and fclose is not called; the function then returns an
    // empty string.
    std::unique_ptr<FILE, int (*)(FILE *)> f(fopen(out.c_str(), "r"), fclose);
    char buf[128] = "";
    if (f && !fgets(buf, sizeof buf, f.get())) buf[0] = 0;
    return buf;
}

TEST(TextDialog, FontDialogAndOwnership) {
    dlgtest::Scratch scratch;
    FontAnswer answer;
    answer.face = MatchedFamily(scratch);
    ASSERT_EQ(answer.face, "Liberation Serif");
    YxTestSetCommonDialogHook(&AnswerFont, &answer);
    YxLiveCounts start{}, end{};

    {   // the dialog's own font goes on return without DLG_TEXT_FONT
        Record r;
        YxTestLiveCounts(&start);
        HFONT during = nullptr;
        // While the dialog is open its own font is in the record, and this handle shows that it
        // was there before it went.
        Steps s({[&](HWND) { during = r.p.hFont; }});
        Y_DlgGetText(nullptr, nullptr, nullptr, &r.p, kRows, nullptr, nullptr);
        EXPECT_NE(during, nullptr);
        EXPECT_EQ(r.p.hFont, nullptr);
        YxTestLiveCounts(&end);
        // Equal counts show that the font and each GDI object made for the dialog were freed, not
        // just cleared from the record.
        EXPECT_EQ(end.nGdiObjects, start.nGdiObjects);
        EXPECT_EQ(end.nWindows, start.nWindows);
    }
    {   // with DLG_TEXT_FONT it is the caller's: the default face turned by the angle
        Record r;
        // The angle is in tenths of a degree, the unit of lfOrientation, so 300 comes back
        // unchanged in the font.
        r.p.nAngle = 300;
        Y_DlgGetText(nullptr, nullptr, nullptr, &r.p, kRows | DLG_TEXT_FONT, nullptr, nullptr);
        ASSERT_NE(r.p.hFont, nullptr);
        LOGFONTA lf{};
        // GetObjectA returns the number of bytes copied, so a full sizeof lf also shows that the
        // handle is a live font.
        ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(r.p.hFont), sizeof lf, &lf), int(sizeof lf));
        EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
        EXPECT_EQ(lf.lfHeight, -12);
        EXPECT_EQ(lf.lfOrientation, 300);
    }
    {   // picked in the font dialog: the caller's font replaced and deleted, the new one the caller's
        Record r;
        r.p.nAngle = -450;
        LOGFONTA mine{};
        mine.lfHeight = -16;
        std::strcpy(mine.lfFaceName, "Liberation Sans");
        // Not deleted by this test: once another font is picked, the dialog deletes the one it was
        // given.
        HFONT given = CreateFontIndirectA(&mine);
        r.p.hFont = given;
        Steps s({[](HWND d) { YxTestDlgClick(d, kFont); }, [](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(Y_DlgGetText(nullptr, nullptr, nullptr, &r.p, kRows | DLG_TEXT_FONT, nullptr, nullptr), YX_OK);
        EXPECT_STREQ(answer.seen.lfFaceName, "Liberation Sans") << "the dialog starts from the caller's font";
        // The text colour travels with the font: crText goes in as rgbColors, and the hook's reply
        // comes back as crText.
        EXPECT_EQ(answer.colour, RGB(250, 240, 0));
        EXPECT_EQ(answer.flags, DWORD(CF_SCREENFONTS | CF_TTONLY | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT));
        EXPECT_EQ(r.p.crText, RGB(10, 20, 30));
        ASSERT_NE(r.p.hFont, nullptr);
        EXPECT_NE(r.p.hFont, given);
        LOGFONTA lf{};
        // GetObjectA gives 0 for a handle that no longer exists.
        EXPECT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(given), sizeof lf, &lf), 0) << "deleted";
        ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(r.p.hFont), sizeof lf, &lf), int(sizeof lf));
        EXPECT_STREQ(lf.lfFaceName, "Liberation Serif");
        EXPECT_EQ(lf.lfWeight, FW_BOLD);
        // The hook sets no orientation, so the -450 was put in by the dialog from the record's
        // angle.
        EXPECT_EQ(lf.lfOrientation, -450);
    }
    {   // a cancelled font dialog changes nothing; the default font then still goes
        Record r;
        // Turns the hook to cancelling for this last block, which is why the block comes after the
        // one that picks a font.
        answer.ok = FALSE;
        YxTestLiveCounts(&start);
        Steps s({[](HWND d) { YxTestDlgClick(d, kFont); }, [](HWND d) { YxTestDlgClick(d, IDOK); }});
        EXPECT_EQ(Y_DlgGetText(nullptr, nullptr, nullptr, &r.p, kRows | DLG_TEXT_FONT, nullptr, nullptr), YX_OK);
        EXPECT_EQ(r.p.crText, RGB(250, 240, 0));
        ASSERT_NE(r.p.hFont, nullptr) << "the caller's with DLG_TEXT_FONT";
        // Deleted here and not left to the destructor, because the object count is taken while r
        // still exists. Clearing hFont then keeps the destructor from deleting it again.
        DeleteObject(reinterpret_cast<HGDIOBJ>(r.p.hFont));
        r.p.hFont = nullptr;
        YxTestLiveCounts(&end);
        EXPECT_EQ(end.nGdiObjects, start.nGdiObjects);
    }
    // answer is local, so the hook that points to it must go before the test returns.
    YxTestSetCommonDialogHook(nullptr, nullptr);
}

struct ColorAnswer {
    COLORREF custom0 = 0;
    COLORREF seen = 0;
};
// Notes the colour and the first custom entry as they arrive, then overwrites both. The 7, 7, 7 it
// leaves in the table is the mark the next swatch should find.
BOOL AnswerColor(int kind, void *s, char *, int, void *ctx) {
    auto *a = static_cast<ColorAnswer *>(ctx);
    if (kind != YX_COMMDLG_COLOR) return FALSE;
    auto *cc = static_cast<CHOOSECOLORA *>(s);
    a->seen = cc->rgbResult;
    // RGB leaves the top byte zero, so 0xFFFFFFFF cannot be mistaken for a colour from a table.
    a->custom0 = cc->lpCustColors ? cc->lpCustColors[0] : 0xFFFFFFFF;
    if (cc->lpCustColors) cc->lpCustColors[0] = RGB(7, 7, 7);
    cc->rgbResult = RGB(1, 200, 3);
    return TRUE;
}

// The three swatches share one table of custom colours that outlives the call.
TEST(TextDialog, SwatchesShareTheirCustomColours) {
    ColorAnswer answer;
    YxTestSetCommonDialogHook(&AnswerColor, &answer);
    Record r;
    std::vector<COLORREF> seen, tables;
    Steps s({[&](HWND d) {
                 YxTestDlgChoose(d, kStyle, 11, FALSE); // outline block: all three enabled
                 // Each click runs the hook again and overwrites answer, so both values are copied
                 // before the next one.
                 for (int id : {kColor, kBorder, kShadow}) {
                     YxTestDlgClick(d, id);
                     seen.push_back(answer.seen);
                     tables.push_back(answer.custom0);
                 }
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetText(nullptr, nullptr, nullptr, &r.p, kRows, nullptr, nullptr), YX_OK);
    YxTestSetCommonDialogHook(nullptr, nullptr);
    // Each swatch opens with its own colour from the record, not with the one just picked for the
    // swatch before it.
    EXPECT_EQ(seen, (std::vector<COLORREF>{RGB(250, 240, 0), RGB(255, 255, 255), RGB(0, 0, 80)}));
    ASSERT_EQ(tables.size(), 3u);
    // The first table is left unchecked: it outlives the call, so its content may come from an
    // earlier dialog.
    EXPECT_EQ(tables[1], RGB(7, 7, 7));
    EXPECT_EQ(tables[2], RGB(7, 7, 7));
    EXPECT_EQ(r.p.crText, RGB(1, 200, 3));
    EXPECT_EQ(r.p.crBorder, RGB(1, 200, 3));
    EXPECT_EQ(r.p.crShadow, RGB(1, 200, 3));
}

// The item as the dialog paints it, made directly.
std::vector<uint8_t> ByHand(struct_YORL_Bitmap *b, const TEXTDLGPARM &p, int w, int h, struct_YORL_Bitmap *fore) {
    // Takes w and h as read from the control, so that the arrays match in length.
    dlgtest::MemoryDc mem(w, h);
    RECT rc = mem.Ground(b);
    HDC fdc = fore ? Y_CreateYorlDC(fore) : nullptr;
    // Style, alignment and word wrap share one argument; the record keeps wrapping as a separate
    // flag, so its bit 0x1000 is added here.
    Y_EfxDrawRotated3dText(mem.dc, p.pszSampleText, &rc, p.nAngle, p.uStyle | p.uAlign | (p.bWordWrap ? 0x1000u : 0u),
                           p.nShadowX, p.nShadowY, p.crText, p.crShadow, p.crBorder, p.hFont, fdc);
    // Ends the DC over the foreground picture, not the picture, which the caller goes on using.
    if (fdc) Y_DeleteYorlDC(fdc);
    return mem.Pixels();
}

// Samples must stay within 255, which allows at most 64 columns (63 * 4 = 252) and 52 rows (51 * 5
// = 255).
pnm_oracle::Image Ramp(int w, int h) {
    pnm_oracle::Image im;
    im.width = w, im.height = h, im.channels = 3, im.maxval = 255;
    for (int i = 0; i < w * h; ++i) im.samples.insert(im.samples.end(), {uint32_t(i % w * 4), 60u, uint32_t(i / w * 5)});
    return im;
}

TEST(TextDialog, PreviewEqualsTheDirectDrawing) {
    dlgtest::Bitmap pic(Ramp(50, 40));
    // One upright and one turned text, as the angle decides how the text is laid out and whether
    // it may wrap.
    for (int32_t angle : {0, 450}) {
        SCOPED_TRACE(angle);
        Record r;
        r.p.nAngle = angle;
        r.p.uStyle = 4; // raised heavy
        std::vector<uint8_t> shown, changed;
        int w = 0, h = 0;
        // Starts as true, so the check that auto-preview hides the button fails if the steps did
        // not run.
        bool button = true;
        Steps s({[&](HWND d) {
                     button = dlgtest::Visible(d, kPreviewButton);
                     shown = dlgtest::ReadControl(d, kPreview, &w, &h);
                     YxTestDlgChoose(d, kHorz, 2, FALSE); // auto-preview repaints
                     changed = dlgtest::ReadControl(d, kPreview, &w, &h);
                 },
                 [](HWND d) { YxTestDlgClick(d, IDOK); }});
        // DLG_TEXT_FONT is needed for the comparison: without it hFont would be null on return and
        // ByHand would draw with another font.
        EXPECT_EQ(Y_DlgGetText(nullptr, &pic.b, nullptr, &r.p,
                               kRows | DLG_TEXT_FONT | DLG_TEXT_SHOWPREVIEW | DLG_TEXT_AUTOPREVIEW, nullptr, nullptr),
                  YX_OK);
        EXPECT_FALSE(button);
        ASSERT_GT(w, 40);
        // A shallow copy that shares the font and the text with r.p. Just the alignment is set
        // back, to 0x110, to describe the picture before the choice.
        TEXTDLGPARM first = r.p;
        first.uAlign = 0x110;
        EXPECT_EQ(shown, ByHand(&pic.b, first, w, h, nullptr));
        EXPECT_EQ(r.p.uAlign, 0x120u);
        EXPECT_EQ(changed, ByHand(&pic.b, r.p, w, h, nullptr));
        // Without this, a preview that ignored the new alignment could go unnoticed.
        EXPECT_NE(changed, shown);
    }
}

// The pixels with row 0 at the top.
std::vector<uint8_t> TopDown(struct_YORL_Bitmap *b) {
    // A separate bitmap receives the turned picture, so the caller's keeps its own row order.
    dlgtest::Bitmap turned;
    EXPECT_EQ(Y_ChangeBitmapViewPerspective(&turned.b, b, TOP_LEFT), YX_OK);
    return turned.Rgb();
}

TEST(TextDialog, ForegroundPictureMadeBlackOrLoaded) {
    dlgtest::Scratch scratch;
    const std::string png = scratch.File("fore.bmp"), bad = scratch.File("bad.bmp"), ppm = scratch.File("fore.ppm");
    ASSERT_TRUE(scratch.Tool("convert -size 36x24 gradient:blue-yellow BMP3:'" + png + "'"));
    ASSERT_TRUE(scratch.Tool("convert '" + png + "' ppm:'" + ppm + "'"));
    {
        // The block closes the file and so writes it out before the dialog tries to read it.
        std::unique_ptr<FILE, int (*)(FILE *)> f(fopen(bad.c_str(), "wb"), fclose);
        ASSERT_TRUE(f);
        fputs("not a picture at all", f.get());
    }
    Record r;
    // Switches the foreground picture on from the start, so the first preview already needs one
    // and the "..." button is enabled.
    r.p.bUseForeImage = TRUE;
    dlgtest::Bitmap fore;
    std::vector<uint8_t> shown;
    int w = 0, h = 0, blackW = 0, blackH = 0;
    bool browseOn = false;
    std::vector<uint8_t> beforeBad;
    auto open = [](const std::string &path) {
        // Captured by value: the step runs later, when the parameter path, a reference, may no
        // longer be valid.
        return [=](HWND d) {
            YxTestDlgType(d, 1152, path.c_str());
            YxTestDlgClick(d, IDOK);
        };
    };
    // Emptied so that the message found below must come from this run.
    YxTestUserLogClear();
    // Five steps for five turns: the text dialog, the file dialog with the good file, the text
    // dialog, the file dialog with the bad file, and the text dialog for OK.
    Steps s({[&](HWND d) {
                 // the preview made the picture: black, the item's inner size
                 shown = dlgtest::ReadControl(d, kPreview, &w, &h);
                 blackW = fore.b.nWidth, blackH = fore.b.nHeight;
                 browseOn = Enabled(d, kBrowse);
                 YxTestDlgClick(d, kBrowse);
             },
             open(png),
             [&](HWND d) {
                 // Copied after the good file is in, as the state the failed load must leave
                 // untouched.
                 beforeBad = fore.Rgb();
                 YxTestDlgClick(d, kBrowse);
             },
             open(bad),
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    const int rc = Y_DlgGetText(nullptr, nullptr, &fore.b, &r.p,
                                kRows | DLG_TEXT_FONT | DLG_TEXT_FOREIMAGE | DLG_TEXT_BROWSEIMAGE | DLG_TEXT_SHOWPREVIEW,
                                nullptr,
                                nullptr);
    EXPECT_EQ(rc, YX_OK);
    ASSERT_GT(w, 40);
    EXPECT_TRUE(browseOn);
    // 20 come off at each edge, so the picture made for the preview covers just the area the text
    // is drawn in.
    EXPECT_EQ(blackW, w - 40);
    EXPECT_EQ(blackH, h - 40);
    {
        dlgtest::Bitmap black;
        ASSERT_EQ(Y_CreateBitmap(&black.b, ALLOC_MAPPED, w - 40, h - 40, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0),
                  YX_OK);
        Y_FillBitmap(&black.b, 0);
        // r.p still describes the first preview, since the later steps change the picture and not
        // the record.
        EXPECT_EQ(shown, ByHand(nullptr, r.p, w, h, &black.b));
    }
    ASSERT_TRUE(fore.b.uFlags & BITMAP_ALLOCATED);
    EXPECT_EQ(fore.b.nWidth, 36);
    EXPECT_EQ(TopDown(&fore.b), dlgtest::Samples(pnm_oracle::ReadPnm(ppm))) << "the loaded picture";
    EXPECT_EQ(fore.Rgb(), beforeBad) << "an unreadable file leaves it";
    bool told = false;
    // The whole log is searched, as the message need not be its sole entry; both text and caption
    // must match.
    for (int i = 0; i < YxTestUserLogCount(); ++i) {
        YxTestUserLogEntry e{};
        YxTestUserLogGet(i, &e);
        if (e.nKind == YX_USERLOG_MESSAGEBOX && std::string(e.szText) == "Error loading file!" &&
            std::string(e.szCaption) == "Error")
            told = true;
    }
    EXPECT_TRUE(told);
}

} // namespace
} // namespace text_test
