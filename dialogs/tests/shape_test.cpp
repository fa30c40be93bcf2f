// The shape dialog driven by a script: the shape classes in the tree and the
// lists, the background styles, the collapsing rows, the edits, the
// inner-band shapes, the background picture made black or loaded, and the
// preview against the shape drawn directly.
#include "dlgkit.h"
#include "effect.h"
#include "memdc.h"

#include <yx/yxeffects.h>

#include <gtest/gtest.h>

// own namespace: the tests of a program are compiled as one unit
namespace shape_test {
namespace {

using dlgtest::Steps;
// Each test opens the modal shape dialog with a list of steps that act on its window while it
// runs, then checks both what the steps noted and what the dialog wrote into the caller's
// SHAPEDLGPARM. Steps that end without a click on OK leave the call returning
// YX_ERR_DLG_CANCELLED. Control contents must be copied inside a step, because the window is gone
// once the call returns. The preview tests read the painted control and compare it pixel by pixel
// with ByHand, which draws the same record into a memory DC of the same size.
constexpr int kClasses = 22603, kList = 22604, kPreview = 22605, kBackStyle = 22608, kInnerStyle = 22622,
              kInHi = 22624, kBorderLabel = 22615, kWidthLabel = 22617, kBorderColLabel = 22619, kWidth = 22618,
              kInnerLabel = 22621, kX = 22642, kBrowse = 22644;
// Bits 18 to 28, eleven in all, one for each class the tree is expected to show.
constexpr uint32_t kAllClasses = 0x1FFC0000u;
constexpr uint32_t kAllRows = 0xFFFCu; // every row flag

// The values are positional, so they depend on the field order of SHAPEDLGPARM. The default 1001
// is the second of the squares, "Rounded".
SHAPEDLGPARM Param(uint32_t shape = 1001) {
    return SHAPEDLGPARM{80,  shape, RGB(0, 0, 90),  1,   RGB(200, 50, 50), 0,  RGB(255, 255, 0),
                        1,   3,     RGB(255, 255, 255), RGB(0, 0, 0), 1,  4, RGB(220, 220, 220),
                        RGB(40, 40, 40), 2, 3, 6,   5, RGB(20, 20, 20)};
}
// Tells the enabled state alone: a hidden control can still be enabled, which the "..." button is
// checked for.
bool On(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
// A screen coordinate, so tops taken from two dialogs compare just when both open at the same
// height.
int TopOf(HWND d, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(d, id), &r);
    return r.top;
}

TEST(ShapeDialog, ClassesAndShapesInTheTree) {
    SHAPEDLGPARM p = Param(7003);
    std::vector<dlgtest::TreeNode> roots;
    std::vector<std::vector<dlgtest::TreeNode>> kids;
    std::string selected;
    Steps s({[&](HWND d) {
        selected = dlgtest::TreeLevels(d, kList, &roots, &kids);
    }});
    EXPECT_EQ(Y_DlgGetShape(nullptr, nullptr, nullptr, &p, kAllClasses, nullptr, nullptr), YX_ERR_DLG_CANCELLED);
    // A shape's number is lo plus its place in the class: 7003 is the fourth circle, "90\xB0
    // Right-Top", and the arrows run from 11000 to 11014.
    struct Expect {
        const char *name;
        uint32_t lo;
        size_t count;
        const char *first, *last;
    };
    // The space after \xB0 matters: a hex escape takes in every hex digit that follows it.
    const Expect e[11] = {{"Squares", 1000, 2, "Normal", "Rounded"},
                          {"Rectangles", 2000, 2, "Normal", "Rounded"},
                          {"Parallelograms", 3000, 4, "Left", "Bottom"},
                          {"Trapezoids", 4000, 4, "Left", "Bottom"},
                          {"Triangles", 5000, 12, "Equilateral Left", "Right Right-Bottom"},
                          {"Other", 6000, 5, "Octagon", "Line"},
                          {"Circles", 7000, 13, "Normal", "270\xB0 Right-Bottom"},
                          {"Ellipses", 8000, 13, "Normal", "270\xB0 Right-Bottom"},
                          {"Stars", 9000, 6, "4-Point", "32-Point"},
                          {"Crosses", 10000, 3, "Small", "Large"},
                          {"Arrows", 11000, 15, "Left", "4way"}};
    // Fatal, since the loop indexes roots and kids by k; the count of kids is fatal too, before
    // front and back are taken.
    ASSERT_EQ(roots.size(), 11u);
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(e[k].name);
        EXPECT_EQ(roots[k].text, e[k].name);
        // Class nodes carry -1, which no shape number equals.
        EXPECT_EQ(roots[k].data, -1);
        ASSERT_EQ(kids[k].size(), e[k].count);
        EXPECT_EQ(kids[k].front().text, e[k].first);
        EXPECT_EQ(kids[k].back().text, e[k].last);
        for (size_t i = 0; i < kids[k].size(); ++i) EXPECT_EQ(kids[k][i].data, LPARAM(e[k].lo + i));
    }
    EXPECT_EQ(kids[6][1].text, "90\xB0 Left-Top");
    EXPECT_EQ(kids[10][4].text, "2way Left-Right");
    EXPECT_EQ(selected, "90\xB0 Right-Top");
    EXPECT_EQ(p.uShape, 7003u);

    // the list form; a shape outside the offered classes falls to the first one's first
    SHAPEDLGPARM q = Param(7003);
    std::vector<std::string> classes;
    Steps s2({[&](HWND d) { classes = dlgtest::ComboItems(d, kClasses); }, [](HWND d) { YxTestDlgClick(d, IDOK); }});
    // 7003 is a circle and just stars and arrows are offered, so the dialog starts at 9000 and OK
    // stores that.
    EXPECT_EQ(Y_DlgGetShape(nullptr, nullptr, nullptr, &q,
                            DLG_SHAPE_CLASS_STAR | DLG_SHAPE_CLASS_ARROW | DLG_SHAPE_NO_TREEVIEW, nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(classes, (std::vector<std::string>{"Stars", "Arrows"}));
    EXPECT_EQ(q.uShape, 9000u);
    EXPECT_EQ(Y_DlgGetShape(nullptr, nullptr, nullptr, nullptr, kAllClasses, nullptr, nullptr), YX_ERR_PARAMETER);
    Steps none({});
    // A row flag without a single class bit leaves nothing to choose from and is refused.
    EXPECT_EQ(Y_DlgGetShape(nullptr, nullptr, nullptr, &q, DLG_SHAPE_BACKSTYLE, nullptr, nullptr), YX_ERR_PARAMETER);
}

TEST(ShapeDialog, BackgroundStylesRowsEditsAndInnerBands) {
    dlgtest::Bitmap back;
    {   // style 7 becomes 0; 3 without a background picture: three entries, none chosen, no "..."
        struct Case {
            uint32_t style;
            bool withBack;
            uint32_t stored;
            int entries, sel;
            bool browse;
        };
        for (const Case &c : {Case{7, true, 0, 5, 0, true}, Case{3, false, 3, 3, -1, false}, Case{4, true, 4, 5, 4, true}}) {
            SCOPED_TRACE(c.style);
            SHAPEDLGPARM p = Param();
            p.uBackStyle = c.style;
            // -2 is neither an entry nor the -1 of "none chosen", so a script that did not run
            // cannot pass.
            int entries = 0, sel = -2;
            bool browse = false, browseOn = false;
            Steps s({[&](HWND d) {
                entries = int(dlgtest::ComboItems(d, kBackStyle).size());
                sel = dlgtest::ComboSel(d, kBackStyle);
                browse = dlgtest::Visible(d, kBrowse);
                browseOn = On(d, kBrowse);
            }});
            // The result is not looked at, since no step clicks OK. The style is corrected in the
            // caller's record all the same: 7 reads back as 0.
            Y_DlgGetShape(nullptr, nullptr, c.withBack ? &back.b : nullptr, &p,
                          kAllClasses | kAllRows | DLG_SHAPE_BROWSEIMAGE, nullptr, nullptr);
            EXPECT_EQ(p.uBackStyle, c.stored);
            EXPECT_EQ(entries, c.entries);
            EXPECT_EQ(sel, c.sel);
            EXPECT_EQ(browse, c.browse);
            EXPECT_EQ(browseOn, c.style == 3 || c.style == 4) << "enabled for the tiled styles, shown or not";
        }
    }
    // without the border-style row the border colour takes its place, and the rows below follow
    int styleTop = 0, colTop = 0, widthTop = 0, innerTop = 0;
    {
        // The first run shows every row and gives the tops that the run without the border style
        // is measured against.
        SHAPEDLGPARM p = Param();
        Steps s({[&](HWND d) {
            styleTop = TopOf(d, kBorderLabel);
            colTop = TopOf(d, kBorderColLabel);
            widthTop = TopOf(d, kWidthLabel);
            innerTop = TopOf(d, kInnerLabel);
        }});
        Y_DlgGetShape(nullptr, nullptr, nullptr, &p, kAllClasses | kAllRows, nullptr, nullptr);
    }
    int colTop2 = 0, widthTop2 = 0, innerTop2 = 0;
    SHAPEDLGPARM p = Param(1001);
    int beeps5001 = 0, beepsLeaving = 0;
    // Each flag starts as the opposite of what is expected, so steps that did not run fail the
    // test.
    bool innerOnAtStart = false, innerOffTriangle = true, innerOnRounded = false;
    Steps s({[&](HWND d) {
                 colTop2 = TopOf(d, kBorderColLabel);
                 widthTop2 = TopOf(d, kWidthLabel);
                 innerTop2 = TopOf(d, kInnerLabel);
                 // Beeps is a running total, so the count is taken before and after, and again
                 // before the focus moves to leave out the beeps of typing.
                 int before = dlgtest::Beeps();
                 YxTestDlgType(d, kWidth, "5001");
                 beeps5001 = dlgtest::Beeps() - before;
                 // Set in one go, unlike the typed width, so the edit does not pass through a lone
                 // "-" or shorter numbers.
                 SetDlgItemTextA(d, kX, "-5000");
                 before = dlgtest::Beeps();
                 YxTestSetFocus(GetDlgItem(d, kX));
                 YxTestSetFocus(GetDlgItem(d, kWidth)); // a negative offset is a number
                 beepsLeaving = dlgtest::Beeps() - before;
                 innerOnAtStart = On(d, kInnerStyle) && On(d, kInHi);
                 dlgtest::TreeChoose(d, kList, "Triangles", "Isosceles Top");
                 // Joined by "or", so either control left enabled for a triangle is a failure.
                 innerOffTriangle = On(d, kInnerStyle) || On(d, kInHi);
                 dlgtest::TreeChoose(d, kList, "Squares", "Rounded");
                 innerOnRounded = On(d, kInnerStyle) && On(d, kInHi);
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetShape(nullptr, nullptr, nullptr, &p, kAllClasses | (kAllRows & ~DLG_SHAPE_BORDERSTYLE), nullptr,
                            nullptr),
              YX_OK);
    // Say the style row is at 100 and the colour row at 125: the colour moves to 100, and the
    // width and inner rows each move up by 25.
    EXPECT_EQ(colTop2, styleTop);
    EXPECT_EQ(widthTop - widthTop2, colTop - styleTop);
    EXPECT_EQ(innerTop - innerTop2, colTop - styleTop);
    EXPECT_GT(beeps5001, 0);
    EXPECT_EQ(p.uBorderWidth, 500u) << "5, 50, 500 on the way to 5001";
    EXPECT_EQ(p.nShadowX, -5000);
    EXPECT_EQ(beepsLeaving, 0);
    EXPECT_TRUE(innerOnAtStart);
    EXPECT_FALSE(innerOffTriangle);
    EXPECT_TRUE(innerOnRounded);
    // The last choice in the tree, "Rounded" under "Squares", is 1000 + 1, the shape the record
    // began with.
    EXPECT_EQ(p.uShape, 1001u);
}

// The item as the dialog paints it, made directly.
std::vector<uint8_t> ByHand(struct_YORL_Bitmap *b, const SHAPEDLGPARM &p, int w, int h, struct_YORL_Bitmap *back) {
    // w and h come from ReadControl, so both pixel arrays have the same size and can be compared
    // whole.
    dlgtest::MemoryDc mem(w, h);
    // Ground also returns where to draw: 20 in from each edge, so w - 40 by h - 40.
    RECT rc = mem.Ground(b);
    HDC bdc = back ? Y_CreateYorlDC(back) : nullptr;
    // Without a background picture the drawing gets a null DC and an empty rectangle.
    const RECT br = back ? RECT{0, 0, back->nWidth, back->nHeight} : RECT{0, 0, 0, 0};
    Y_EfxDraw3dShape(mem.dc, p.uShape, &rc, p.crBack, bdc, &br, p.uBackStyle, p.crFill, p.uFillStyle, p.crBorder,
                     p.uBorderStyle, p.uBorderWidth, p.crInnerHilite, p.crInnerShadow, p.uInnerStyle, p.uInnerWidth,
                     p.crOuterHilite, p.crOuterShadow, p.uOuterStyle, p.uOuterWidth, p.nShadowX, p.nShadowY,
                     p.crShadow, nullptr);
    // This ends the DC over the picture; the picture itself stays the caller's.
    if (bdc) Y_DeleteYorlDC(bdc);
    return mem.Pixels();
}

TEST(ShapeDialog, PreviewEqualsTheDirectDrawing) {
    // A ramp in which each pixel tells its column and row; the largest values are 59 * 4 = 236 and
    // 44 * 5 = 220, within maxval.
    dlgtest::Bitmap pic([] {
        pnm_oracle::Image im;
        im.width = 60, im.height = 45, im.channels = 3, im.maxval = 255;
        for (int i = 0; i < 60 * 45; ++i) im.samples.insert(im.samples.end(), {uint32_t(i % 60 * 4), uint32_t(i / 60 * 5), 120u});
        return im;
    }());
    SHAPEDLGPARM p = Param(9001);
    std::vector<uint8_t> shown, after;
    int w = 0, h = 0;
    uint32_t paintGamma = 0;
    // Set before the dialog opens. ByHand draws from the same bitmap and so with the same gamma,
    // which is why 100 is set again only after both comparisons.
    Y_SetPaintGamma(&pic.b, 150);
    Steps s({[&](HWND d) {
                 paintGamma = static_cast<uint32_t>(Y_GetPaintGamma(&pic.b));
                 shown = dlgtest::ReadControl(d, kPreview, &w, &h);
                 dlgtest::TreeChoose(d, kList, "Arrows", "4way"); // auto-preview repaints
                 after = dlgtest::ReadControl(d, kPreview, &w, &h);
             },
             [](HWND d) { YxTestDlgClick(d, IDOK); }});
    EXPECT_EQ(Y_DlgGetShape(nullptr, &pic.b, nullptr, &p,
                            kAllClasses | kAllRows | DLG_SHAPE_SHOWPREVIEW | DLG_SHAPE_AUTOPREVIEW, nullptr, nullptr),
              YX_OK);
    EXPECT_EQ(paintGamma, 150u) << "the bitmap's paint settings stay";
    // The drawing area is w - 40 wide, so a narrower control would leave nothing to compare.
    ASSERT_GT(w, 40);
    // p has already taken the arrow chosen in the script, so the first picture needs a fresh
    // record.
    SHAPEDLGPARM first = Param(9001);
    EXPECT_EQ(shown, ByHand(&pic.b, first, w, h, nullptr)) << "drawn with the caller's paint gamma";
    EXPECT_EQ(p.uShape, 11014u);
    EXPECT_EQ(after, ByHand(&pic.b, p, w, h, nullptr));
    Y_SetPaintGamma(&pic.b, 100);
    // Shows that the repaint took place, as two equal pictures would prove nothing about the
    // choice.
    EXPECT_NE(after, shown);
}

TEST(ShapeDialog, TiledBackgroundMadeBlackOrLoaded) {
    dlgtest::Scratch scratch;
    const std::string bmp = scratch.File("back.bmp"), ppm = scratch.File("back.ppm");
    // The PPM is made from the BMP by the outside tool, so the expected pixels do not come from
    // the loader under test.
    ASSERT_TRUE(scratch.Tool("convert -size 20x14 pattern:checkerboard -fill red -colorize 30 BMP3:'" + bmp + "'"));
    ASSERT_TRUE(scratch.Tool("convert '" + bmp + "' ppm:'" + ppm + "'"));
    SHAPEDLGPARM p = Param(2000);
    p.uBackStyle = 0;
    // Handed over without pixels: the dialog first makes a black picture in it, then loads the
    // file into it.
    dlgtest::Bitmap back;
    std::vector<uint8_t> tiledBlack, tiledLoaded;
    int w = 0, h = 0, madeW = 0, madeH = 0;
    // The steps follow the windows: the shape dialog, the file dialog opened by the click on
    // kBrowse, then the shape dialog again.
    Steps s({[&](HWND d) {
                 YxTestDlgChoose(d, kBackStyle, 3, FALSE); // tiled: the picture is made for the preview
                 tiledBlack = dlgtest::ReadControl(d, kPreview, &w, &h);
                 // Noted before the click, because loading the file replaces the picture and its
                 // size.
                 madeW = back.b.nWidth, madeH = back.b.nHeight;
                 YxTestDlgClick(d, kBrowse);
             },
             [&](HWND d) {
                 YxTestDlgType(d, 1152, bmp.c_str());
                 YxTestDlgClick(d, IDOK);
             },
             [&](HWND d) {
                 tiledLoaded = dlgtest::ReadControl(d, kPreview, &w, &h);
                 YxTestDlgClick(d, IDOK);
             }});
    EXPECT_EQ(Y_DlgGetShape(nullptr, nullptr, &back.b, &p,
                            kAllClasses | kAllRows | DLG_SHAPE_BROWSEIMAGE | DLG_SHAPE_SHOWPREVIEW |
                                DLG_SHAPE_AUTOPREVIEW,
                            nullptr, nullptr),
              YX_OK);
    ASSERT_GT(w, 40);
    EXPECT_EQ(madeW, w - 40);
    EXPECT_EQ(madeH, h - 40);
    {
        dlgtest::Bitmap black;
        ASSERT_EQ(Y_CreateBitmap(&black.b, ALLOC_MAPPED, w - 40, h - 40, 24, ORDER_BGR, nullptr, TOP_LEFT, nullptr, 0),
                  YX_OK);
        Y_FillBitmap(&black.b, 0);
        // Black is drawn with the final p, which fits since nothing in the record changes after
        // the tiled style is chosen.
        EXPECT_EQ(tiledBlack, ByHand(nullptr, p, w, h, &black.b));
    }
    ASSERT_TRUE(back.b.uFlags & BITMAP_ALLOCATED) << "stays for the caller";
    dlgtest::Bitmap top;
    // PPM rows start at the top, so the loaded picture is turned the same way before the samples
    // are compared.
    ASSERT_EQ(Y_ChangeBitmapViewPerspective(&top.b, &back.b, TOP_LEFT), YX_OK);
    EXPECT_EQ(top.Rgb(), dlgtest::Samples(pnm_oracle::ReadPnm(ppm)));
    EXPECT_EQ(tiledLoaded, ByHand(nullptr, p, w, h, &back.b));
}

} // namespace
} // namespace shape_test
