// The 3D draw-effect object from a client that registered the raster and
// draw-effect servers in a scratch registry: its identity, the settings and
// their refusals, figures against ImageMagick's drawing, 3D shapes and text
// against the effects library called directly, which target each member
// draws on, and the text measures.
#include "yxcomraster.h" // the generated headers before the library headers, whose macros share their enumerators
#include "yxcomfxd.h"

#include <yx/yxcomctl.h>
#include <yx/yxcomraster.h>
#include <yx/yxeffects.h>
#include <yx/yxkernel.h>

#include <gtest/gtest.h>
#include <yxcom_testkit.h>

#include "tests/raster_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace raster_pixels;

// Drives the draw-effect object through its COM interface and compares the pixels it leaves with
// the same picture made another way: by ImageMagick, by plain GDI calls or by the effects library.
// The fixture registers both servers, creates one object per test and keeps every Raster it hands
// out until TearDown. A typical check makes a white page, sets the mapping and properties, draws,
// deletes any context it opened itself, and only then reads the bitmap. Status codes come back
// twice, through the pRet argument and through the HRESULT, and the two helpers below translate a
// library status into each form.
constexpr SHORT Code(int status) { return static_cast<SHORT>(status == 1 ? 0 : 20000 - status); }
// Status -13 becomes 20013 (0x4E2D), so the call returns 0x800A4E2D; status -1 becomes 20001.
// Unlike Code, this has no special case for 1, because a success is compared with S_OK instead.
constexpr HRESULT Raised(int status) { return static_cast<HRESULT>(0x800A0000u | static_cast<uint16_t>(20000 - status)); }

template <class T> T HandleOf(LONG v) { return reinterpret_cast<T>(static_cast<uintptr_t>(static_cast<uint32_t>(v))); }
// Contexts cross the interface as a LONG, so only the low 32 bits of the handle travel. The step
// through uint32_t drops the upper half explicitly before the value is given its sign.
template <class T> LONG LongOf(T h) { return static_cast<LONG>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h))); }




// A pixel as the device context shows it: BMP pages are held bottom up.
uint32_t Shown(struct_YORL_Bitmap *b, int y, int x) {
    // In a bottom-up page of height 30, shown row 5 is stored row 30 - 1 - 5 = 24. Use this
    // wherever a test names a pixel by its drawing coordinates; ColourAt alone takes the stored
    // row.
    return ColourAt(b, b->nViewPerspective == BOTTOM_LEFT ? b->nHeight - 1 - y : y, x);
}

// Pixels where two bitmaps differ.
int Differences(struct_YORL_Bitmap *a, struct_YORL_Bitmap *b) {
    // A missing bitmap or unequal sizes gives -1, not 0, so a caller that expects 0 fails instead
    // of passing on nothing.
    if (!a || !b || a->nWidth != b->nWidth || a->nHeight != b->nHeight) return -1;
    int n = 0;
    // Compares stored rows without looking at the view perspective, so both bitmaps have to be
    // held the same way up. The tests meet this by making both pages with Magick.
    for (int y = 0; y < a->nHeight; ++y)
        for (int x = 0; x < a->nWidth; ++x) n += ColourAt(a, y, x) != ColourAt(b, y, x);
    return n;
}

// Owns the draw-effect object, a scratch directory and one reference to each Raster made through
// it. Tests use the raster pointers without releasing them.
class FxdTest : public YxComKit {
protected:
    void SetUp() override {
        YxComKit::SetUp();
        // Registration has to come first: Create finds the classes by ProgID, which only resolves
        // once the servers are in the registry.
        ASSERT_EQ(RegisterServer(YX_COMRASTER_SO), S_OK);
        ASSERT_EQ(RegisterServer(YX_COMFXD_SO), S_OK);
        Module(YX_COMRASTER_SO);
        Module(YX_COMFXD_SO);
        ASSERT_EQ(Create(u"YorlRasterFXD.YorlRasterFXD", IID_IYorlRasterFXD, reinterpret_cast<void **>(&fxd)), S_OK);
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char t[] = "/tmp/yxcomfxdXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
    }
    void TearDown() override {
        // The sink may still be connected to a Raster in the list, so it lets go before the
        // references below are released.
        changes.Disconnect();
        changes.Clear();
        for (IUnknown *u : rasters) u->Release();
        // TearDown also runs after an ASSERT in SetUp has failed, and then the object may never
        // have been created.
        if (fxd) fxd->Release();
        // Refusals raised during a test can leave an error object on the thread. Clearing it drops
        // that reference before the base class takes its own state down.
        SetErrorInfo(0, nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
        YxComKit::TearDown();
    }
    IYorlRaster *NewRaster() {
        IYorlRaster *r = nullptr;
        // EXPECT and not ASSERT, because ASSERT can only return from a void function. On failure
        // the caller gets null.
        EXPECT_EQ(Create(u"YorlRaster.YorlRaster", IID_IYorlRaster, reinterpret_cast<void **>(&r)), S_OK);
        if (r) {
            r->put_ScaleMode(SCALEMODE_PIXEL);
            // The list takes over the reference from Create, so the returned pointer is borrowed
            // and stays valid until TearDown.
            rasters.push_back(r);
        }
        return r;
    }
    // A Raster holding the BMP file's DIB (the file header left out).
    IYorlRaster *RasterFromBmp(const std::string &file) {
        IYorlRaster *r = NewRaster();
        if (r) EXPECT_EQ(SetDibFromFile(r, file), 0) << file;
        return r;
    }
    // A Raster from ImageMagick: a white page with the drawing, if any.
    IYorlRaster *Magick(int w, int h, const std::string &draw) {
        // The serial number gives every page its own file (m0.bmp, m1.bmp and so on), so one
        // comparison can make two pages without overwriting the first.
        const std::string f = dir + "/m" + std::to_string(serial++) + ".bmp";
        // In ImageMagick +antialias switches smoothing off. Each pixel is then fully drawn or
        // untouched, which is what makes an exact pixel comparison possible.
        std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:white +antialias";
        if (!draw.empty()) cmd += " -stroke black -strokewidth 1 -fill none -draw '" + draw + "'";
        // TrueColor keeps a black and white drawing from being written with a palette, and the
        // BMP3 prefix fixes the header version whatever the file is called.
        cmd += " -type TrueColor BMP3:" + f;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return RasterFromBmp(f);
    }
    // The Dst values span the coordinates a figure is given in and the Src values span the
    // bitmap's pixels. With Dst 200 wide and Src 100 wide, x = 20 lands on pixel 20 * 100 / 200 =
    // 10.
    void Map(LONG dl, LONG dt, LONG dr, LONG db, LONG sl, LONG st, LONG sr, LONG sb) {
        fxd->put_DstLeft(dl);
        fxd->put_DstTop(dt);
        fxd->put_DstRight(dr);
        fxd->put_DstBottom(db);
        fxd->put_SrcLeft(sl);
        fxd->put_SrcTop(st);
        fxd->put_SrcRight(sr);
        fxd->put_SrcBottom(sb);
    }
    IYorlRasterFXD *fxd = nullptr;
    std::vector<IUnknown *> rasters;
    YxComRecordingSink changes;
    std::string dir;
    int serial = 0;
};

TEST_F(FxdTest, AnswersItsInterfaceAndDispatchOnly) {
    IUnknown *p = nullptr;
    EXPECT_EQ(fxd->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&p)), S_OK);
    p->Release();
    for (const IID *iid : {&IID_IConnectionPointContainer, &IID_ISupportErrorInfo, &IID_IProvideClassInfo})
        EXPECT_EQ(fxd->QueryInterface(*iid, reinterpret_cast<void **>(&p)), E_NOINTERFACE);
    // the defaults a script sees first
    VARIANT_BOOL b = 0;
    fxd->get_EnableMethodErrors(&b);
    EXPECT_EQ(b, VARIANT_TRUE);
    OLE_COLOR c = 0;
    fxd->get_GradientStartColor(&c);
    // OLE_COLOR keeps red in the low byte, so 0xFF0000 is blue.
    EXPECT_EQ(c, 0xFF0000u);
    fxd->get_ShapeInnerBandShadowColor(&c);
    EXPECT_EQ(c, 0x808080u);
    SHORT s = 0;
    fxd->get_GradientSteps(&s);
    EXPECT_EQ(s, 16);
    DrawFillStyleConstants fill{};
    fxd->get_DrawFillStyle(&fill);
    EXPECT_EQ(fill, DRAWFILLSTYLE_TRANSPARENT);
    LONG v = 0;
    fxd->get_ScaleMode(&v);
    EXPECT_EQ(v, 3);
    IDispatch *font = nullptr;
    ASSERT_EQ(fxd->get_Font(&font), S_OK);
    ASSERT_NE(font, nullptr);
    IFont *f = nullptr;
    ASSERT_EQ(font->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f)), S_OK);
    BSTR name = nullptr;
    f->get_Name(&name);
    EXPECT_EQ(std::u16string(name), u"Helv");
    SysFreeString(name);
    CY size{};
    f->get_Size(&size);
    // CY counts ten-thousandths, so 120000 is a size of 12 points.
    EXPECT_EQ(size.int64, 120000);
    // the object keeps a clone: changing the given font leaves its own
    fxd->put_Font(font);
    f->put_Bold(TRUE);
    IDispatch *held = nullptr;
    fxd->get_Font(&held);
    EXPECT_NE(held, font);
    IFont *hf = nullptr;
    held->QueryInterface(IID_IFont, reinterpret_cast<void **>(&hf));
    // Starts as TRUE so that a get_Bold that wrote nothing would fail the check below.
    BOOL bold = TRUE;
    hf->get_Bold(&bold);
    EXPECT_FALSE(bold);
    hf->Release();
    held->Release();
    f->Release();
    font->Release();
    fxd->put_Font(nullptr);
    fxd->get_Font(&held);
    // held still carries the pointer released above, so this also proves that get_Font writes null
    // when there is no font.
    EXPECT_EQ(held, nullptr);
}

// Refusals raise 20013 and keep the value; floats are stored truncated.
TEST_F(FxdTest, SettersRefuseAndKeepTheValue) {
    // The refused 1016 must leave the initial 0 in place. Both 15 and 5007 are accepted
    // afterwards, so the valid styles are not one unbroken range.
    EXPECT_EQ(fxd->put_GradientStyle(static_cast<FxdGradientStyleConstants>(1016)), Raised(-13));
    FxdGradientStyleConstants g{};
    fxd->get_GradientStyle(&g);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(fxd->put_GradientStyle(static_cast<FxdGradientStyleConstants>(15)), S_OK);
    EXPECT_EQ(fxd->put_GradientStyle(FXD_GRADIENT_CON_FROM_RB), S_OK);
    fxd->get_GradientStyle(&g);
    EXPECT_EQ(g, 5007);
    struct Case {
        const char *what;
        HRESULT (*put)(IYorlRasterFXD *);
        bool accepted;
    };
    // The rows run in order on one object, so an accepted value stays set for the rows and checks
    // that follow. The lambdas capture nothing, which lets them convert to the plain function
    // pointer in Case.
    const Case cases[] = {
        {"ShapeWidth -1", [](IYorlRasterFXD *o) { return o->put_ShapeWidth(-1.0f); }, false},
        {"ShapeWidth -0.5", [](IYorlRasterFXD *o) { return o->put_ShapeWidth(-0.5f); }, true},
        {"DrawMode 0", [](IYorlRasterFXD *o) { return o->put_DrawMode(static_cast<DrawModeConstants>(0)); }, false},
        {"DrawMode 17", [](IYorlRasterFXD *o) { return o->put_DrawMode(static_cast<DrawModeConstants>(17)); }, false},
        {"DrawMode 16", [](IYorlRasterFXD *o) { return o->put_DrawMode(DRAWMODE_WHITENESS); }, true},
        {"DrawPenWidth -1", [](IYorlRasterFXD *o) { return o->put_DrawPenWidth(-1); }, false},
        {"DrawPenStyle 7", [](IYorlRasterFXD *o) { return o->put_DrawPenStyle(static_cast<DrawPenStyleConstants>(7)); }, false},
        {"GradientSteps 257", [](IYorlRasterFXD *o) { return o->put_GradientSteps(257); }, false},
        {"TextAlign 9", [](IYorlRasterFXD *o) { return o->put_TextAlign(static_cast<FxdTextAlignConstants>(9)); }, false},
        {"TextStyle 11", [](IYorlRasterFXD *o) { return o->put_TextStyle(FXD_TEXTSTYLE_RAISEDEXTRAHEAVY); }, true},
        {"ShapeOuterBandThickness -3", [](IYorlRasterFXD *o) { return o->put_ShapeOuterBandThickness(-3.0f); }, true},
        {"ShapeInnerBandThickness -3", [](IYorlRasterFXD *o) { return o->put_ShapeInnerBandThickness(-3.0f); }, false},
        {"ScaleMode 8", [](IYorlRasterFXD *o) { return o->put_ScaleMode(8); }, false},
        {"PolygonSize -1", [](IYorlRasterFXD *o) { return o->put_PolygonSize(-1); }, false},
        {"PolygonX 0 of none", [](IYorlRasterFXD *o) { return o->put_PolygonX(0, 1.0f); }, false},
        {"colour not translated", [](IYorlRasterFXD *o) { return o->put_ShadowColor(0x7F000000u); }, false},
        {"system colour", [](IYorlRasterFXD *o) { return o->put_ShadowColor(0x80000005u); }, true},
    };
    for (const Case &c : cases) EXPECT_EQ(c.put(fxd), c.accepted ? S_OK : Raised(-13)) << c.what;
    // Two rows meet here: -1 was refused, and -0.5 was accepted because it truncates to 0 before
    // the sign matters. Either way the width reads 0.
    FLOAT f = 0;
    fxd->get_ShapeWidth(&f);
    EXPECT_EQ(f, 0.0f);
    // Truncation goes towards zero: -1.7 becomes -1, where rounding down would give -2.
    fxd->put_ShapeLeft(-1.7f);
    fxd->get_ShapeLeft(&f);
    EXPECT_EQ(f, -1.0f);
    // 70000 is 0x11170, whose low 16 bits are 0x1170, so the property reads 4464. The value wraps
    // and is not clamped to 32767.
    fxd->put_ShapeTop(70000.9f); // the low 16 bits
    fxd->get_ShapeTop(&f);
    EXPECT_EQ(f, static_cast<float>(static_cast<int16_t>(70000 & 0xFFFF)));
    // without method errors the refusal is silent
    fxd->put_EnableMethodErrors(VARIANT_FALSE);
    // S_OK here does not mean the value was taken. With method errors off, only reading the
    // property back shows that the height is still 0.
    EXPECT_EQ(fxd->put_ShapeHeight(-2.0f), S_OK);
    fxd->get_ShapeHeight(&f);
    EXPECT_EQ(f, 0.0f);
    // the polygon keeps its points when it grows
    EXPECT_EQ(fxd->put_PolygonSize(2), S_OK);
    fxd->put_PolygonX(1, 7.9f);
    fxd->put_PolygonY(1, -3.2f);
    // Growing from 2 to 5 points must keep point 1 at (7, -3), the truncated forms of 7.9 and
    // -3.2, and start the new points at 0.
    EXPECT_EQ(fxd->put_PolygonSize(5), S_OK);
    fxd->get_PolygonX(1, &f);
    EXPECT_EQ(f, 7.0f);
    fxd->get_PolygonY(1, &f);
    EXPECT_EQ(f, -3.0f);
    fxd->get_PolygonX(4, &f);
    EXPECT_EQ(f, 0.0f);
    // Errors go back on because the next refusal is recognised by its HRESULT. Five points have
    // indexes 0 to 4, so 5 is the first one out of range.
    fxd->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_EQ(fxd->get_PolygonX(5, &f), Raised(-13));
    OLE_COLOR c = 0;
    fxd->get_ShadowColor(&c);
    // The system colour was translated when it was set: the property reads back the colour for
    // index 5, not 0x80000005. The refused 0x7F000000 before it left no trace.
    EXPECT_EQ(c, static_cast<OLE_COLOR>(GetSysColor(5)));
}

// Figures on a Raster's bitmap against ImageMagick's drawing at the same
// (mapped) coordinates, with GDI's conventions: a rectangle's right and
// bottom edges and a line's last point are not drawn.
TEST_F(FxdTest, FiguresMatchImageMagick) {
    fxd->put_EnableMethodErrors(VARIANT_FALSE);
    fxd->put_DrawPersistence(VARIANT_TRUE);
    // A new object's DrawMode is 0, which leaves the context's own raster operation in force. Copy
    // pen makes the result depend on the pen and not on the target's state.
    fxd->put_DrawMode(DRAWMODE_COPY_PEN);
    struct Case {
        const char *what;
        LONG dw, dh; // destination extent; the source is 100 x 50
        float l, t, w, h;
        const char *oracle;
    };
    // Doubled: left 20 and right 20 + 60 = 80 map to 10 and 40, and as the right edge is not drawn
    // the last column is 39. Fractions: the box runs from 10.6 to 39.7 and from 5.2 to 24.5, and
    // the expected outline is that of 10 to 40 and 5 to 25. It widens outwards; cutting the size
    // to 29 by 19 would lose a column and a row.
    const Case cases[] = {
        {"identity", 100, 50, 10, 5, 30, 20, "rectangle 10,5 39,24"},
        {"doubled", 200, 100, 20, 10, 60, 40, "rectangle 10,5 39,24"},
        {"fractions", 100, 50, 10.6f, 5.2f, 29.1f, 19.3f, "rectangle 10,5 39,24"},
    };
    for (const Case &c : cases) {
        IYorlRaster *r = Magick(100, 50, "");
        Map(0, 0, c.dw, c.dh, 0, 0, 100, 50);
        SHORT s = -1;
        ASSERT_EQ(fxd->DrawRectangle(r, 0, c.l, c.t, c.w, c.h, &s), S_OK);
        EXPECT_EQ(s, 0) << c.what;
        EXPECT_EQ(Differences(BitmapOf(r), BitmapOf(Magick(100, 50, c.oracle))), 0) << c.what;
    }
    // lines: horizontal, vertical and diagonal, in both mappings
    struct Line {
        LONG dw, dh;
        float x1, y1, x2, y2;
        const char *oracle;
    };
    // The oracle stops one pixel short because GDI leaves out the end point: 5 to 60 draws up to
    // 59. In the last row 10, 14 and 120 are halved to 5, 7 and 60 and must give the same picture
    // as the first.
    const Line lines[] = {
        {100, 50, 5, 7, 60, 7, "line 5,7 59,7"},
        {100, 50, 30, 2, 30, 40, "line 30,2 30,39"},
        {100, 50, 2, 2, 40, 40, "line 2,2 39,39"},
        {200, 100, 10, 14, 120, 14, "line 5,7 59,7"},
    };
    for (const Line &c : lines) {
        IYorlRaster *r = Magick(100, 50, "");
        Map(0, 0, c.dw, c.dh, 0, 0, 100, 50);
        SHORT s = -1;
        ASSERT_EQ(fxd->DrawLine(r, 0, c.x1, c.y1, c.x2, c.y2, &s), S_OK);
        EXPECT_EQ(s, 0) << c.oracle;
        EXPECT_EQ(Differences(BitmapOf(r), BitmapOf(Magick(100, 50, c.oracle))), 0) << c.oracle;
    }
    // an ellipse lies within a pixel of ImageMagick's outline
    IYorlRaster *r = Magick(100, 50, "");
    Map(0, 0, 100, 50, 0, 0, 100, 50);
    SHORT s = -1;
    ASSERT_EQ(fxd->DrawEllipse(r, 0, 10, 5, 60, 30, &s), S_OK);
    // The box covers columns 10 to 69 and rows 5 to 34, so its centre is (39.5, 19.5) and its
    // radii are 29.5 and 14.5.
    struct_YORL_Bitmap *ours = BitmapOf(r), *theirs = BitmapOf(Magick(100, 50, "ellipse 39.5,19.5 29.5,14.5 0,360"));
    int black = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            // The check runs one way only: each black pixel of ours needs a black one of theirs in
            // the 3 by 3 square around it. An empty drawing would pass that, which is why the
            // black pixels are counted as well.
            if (ColourAt(ours, y, x) != 0) continue;
            ++black;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    // The bounds are tested before ColourAt so that a pixel on the border does not
                    // read outside the bitmap.
                    near = yy >= 0 && yy < 50 && xx >= 0 && xx < 100 && ColourAt(theirs, yy, xx) == 0;
                }
            EXPECT_TRUE(near) << x << "," << y;
        }
    EXPECT_GT(black, 100);
}

// Which branch draws, what pRet says and what is raised.
// Mappings and figures at the script's limits: the extents of a mapping
// that spans the whole 32-bit range clamp instead of wrapping, every figure
// answers, and a sound mapping draws as before afterwards.
TEST_F(FxdTest, MappingsAndFiguresAtTheLimits) {
    fxd->put_EnableMethodErrors(VARIANT_FALSE);
    fxd->put_DrawPersistence(VARIANT_TRUE);
    IYorlRaster *r = Magick(40, 30, "");
    // The minimum is written as a subtraction because 0x80000000 is an unsigned literal. The span
    // hi - lo is 2^32 - 1, which does not fit in a LONG.
    const LONG lo = -0x7FFFFFFF - 1, hi = 0x7FFFFFFF;
    const LONG maps[][8] = {{lo, lo, hi, hi, 0, 0, 40, 30}, {0, 0, 40, 30, lo, lo, hi, hi},
                            {hi, hi, lo, lo, hi, lo, lo, hi}};
    // Close to the largest float in both signs, the largest float below 2^31, and infinity. Adding
    // a position and a size of 3.4e38 overflows to infinity, and adding -INFINITY and INFINITY
    // gives NaN, so edges computed from these must not be converted to integers unchecked.
    const float far[] = {3.4e38f, -3.4e38f, 2147483520.0f, INFINITY};
    for (const auto &m : maps) {
        Map(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7]);
        for (float v : far) {
            SHORT s = -1;
            EXPECT_EQ(fxd->DrawRectangle(r, 0, v, v, v, v, &s), S_OK);
            EXPECT_EQ(fxd->DrawEllipse(r, 0, -v, v, v, -v, &s), S_OK);
            EXPECT_EQ(fxd->DrawLine(r, 0, v, -v, -v, v, &s), S_OK);
        }
    }
    // The same object and page are used again, so a mapping left behind by the extreme cases would
    // show in this ordinary rectangle.
    Map(0, 0, 40, 30, 0, 0, 40, 30);
    fxd->put_DrawMode(DRAWMODE_COPY_PEN);
    SHORT s = -1;
    ASSERT_EQ(fxd->DrawRectangle(r, 0, 5, 5, 10, 10, &s), S_OK);
    EXPECT_EQ(s, 0);
    // a polygon of more points than a polygon can be drawn with asks no block (INT_MAX: 16 GB)
    LONG n = -1;
    ASSERT_EQ(fxd->put_PolygonSize(3), S_OK);
    // With errors off the two refusals below would return S_OK and could not be told from success.
    fxd->put_EnableMethodErrors(VARIANT_TRUE);
    EXPECT_NE(fxd->put_PolygonSize(0x7FFFFFFF), S_OK);
    // One point more than 2^24 is already refused, so the bound is a fixed limit and does not
    // depend on whether the allocation happens to succeed.
    EXPECT_NE(fxd->put_PolygonSize((1 << 24) + 1), S_OK);
    fxd->get_PolygonSize(&n);
    EXPECT_EQ(n, 3) << "the old polygon stays";
}

TEST_F(FxdTest, TwoTargetTable) {
    IYorlRaster *r = Magick(40, 30, "");
    ASSERT_EQ(changes.Connect(r, DIID__YorlRasterEvents), S_OK);
    // The context draws on a different bitmap from the Raster's, so the black corner pixel tells
    // which target was used.
    IYorlRaster *other = Magick(40, 30, "");
    struct_YORL_Bitmap *target = BitmapOf(other);
    HDC dc = Y_CreateYorlDC(target);
    ASSERT_NE(dc, nullptr);
    Map(0, 0, 40, 30, 0, 0, 40, 30);
    fxd->put_DrawMode(DRAWMODE_COPY_PEN);
    struct Case {
        bool persist, raster, hdc;
        HRESULT hr;
        SHORT ret;
        bool onRaster, onDc;
    };
    // Without persistence a Raster is an error even when a context comes with it, and nothing is
    // drawn. With persistence a context is the error, but the Raster beside it has been drawn by
    // then, and ret keeps the caller's 7 because pRet is not written. Having no target at all
    // succeeds and draws nothing.
    const Case cases[] = {
        {false, false, false, S_OK, 0, false, false},
        {false, false, true, S_OK, 0, false, true},
        {false, true, false, Raised(-1), Code(-1), false, false},
        {false, true, true, Raised(-1), Code(-1), false, false},
        {true, false, false, S_OK, 0, false, false},
        {true, true, false, S_OK, 0, true, false},
        {true, false, true, Raised(-1), 7, false, false},
        {true, true, true, Raised(-1), 7, true, false},
    };
    for (const Case &c : cases) {
        const std::string what = std::to_string(c.persist) + std::to_string(c.raster) + std::to_string(c.hdc);
        // Both pages are wiped before each row, so black at (5, 5), the rectangle's corner, can
        // only come from this row's call.
        PatBlt(dc, 0, 0, 40, 30, WHITENESS);
        HDC over = Y_CreateYorlDC(BitmapOf(r));
        PatBlt(over, 0, 0, 40, 30, WHITENESS);
        // The wiping context goes before the call under test, which needs a context on this same
        // bitmap.
        Y_DeleteYorlDC(over);
        // Cleared just before the call so that events from earlier rows cannot count for this one.
        changes.Clear();
        fxd->put_DrawPersistence(c.persist ? VARIANT_TRUE : VARIANT_FALSE);
        SHORT s = 7;
        EXPECT_EQ(fxd->DrawRectangle(c.raster ? r : nullptr, c.hdc ? LongOf(dc) : 0, 5, 5, 10, 10, &s), c.hr) << what;
        EXPECT_EQ(s, c.ret) << what;
        EXPECT_EQ(Shown(BitmapOf(r), 5, 5) == 0, c.onRaster) << what << " " << Shown(BitmapOf(r), 5, 5);
        Y_DeleteYorlDC(dc); // the context's drawing is in the bitmap once it goes
        EXPECT_EQ(Shown(target, 5, 5) == 0, c.onDc) << what;
        // Reading the pixel cost the old context, so the next row, and the delete after the loop,
        // need a fresh one.
        dc = Y_CreateYorlDC(target);
        // the Raster hears of a drawing on its bitmap, once the context is back
        bool told = false;
        for (const auto &e : changes.Events()) told |= e.id == 1 && e.args[0].lVal == 2;
        EXPECT_EQ(told, c.onRaster) << what;
        // no context left out: the Raster lends one again and takes it back at once
        LONG lent = 0;
        EXPECT_EQ(r->GetBitmapDC(&lent), S_OK);
        EXPECT_NE(lent, 0);
        SHORT back = -1;
        r->ReleaseBitmapDC(&back);
    }
    Y_DeleteYorlDC(dc);
    // a Raster without a bitmap lends no context
    IYorlRaster *empty = NewRaster();
    fxd->put_DrawPersistence(VARIANT_TRUE);
    SHORT s = 7;
    EXPECT_EQ(fxd->DrawLine(empty, 0, 1, 1, 5, 5, &s), Raised(-1));
    EXPECT_EQ(s, Code(-1));
    s = 7;
    EXPECT_EQ(fxd->DrawShape(empty, 0, FXD_SHAPE_RECTANGLE, 0, &s), Raised(-1));
    EXPECT_EQ(s, Code(-1));
    // a forged context draws nothing and harms nothing
    fxd->put_DrawPersistence(VARIANT_FALSE);
    fxd->put_EnableMethodErrors(VARIANT_FALSE);
    // Gives the shape a real size, so that it is the handle and not an empty shape that the call
    // has to deal with.
    fxd->put_ShapeWidth(10);
    fxd->put_ShapeHeight(10);
    BSTR text = SysAllocString(u"x");
    fxd->DrawRectangle(nullptr, 0x7654321, 1, 1, 5, 5, &s);
    fxd->DrawTextOut(nullptr, 0x7654321, 1, 1, text, &s);
    fxd->DrawShape(nullptr, 0x7654321, FXD_SHAPE_RECTANGLE, 0, &s);
    fxd->DrawText(nullptr, 0x7654321, text, 0, &s);
    // The measure must leave its out value alone when the handle is not a context, hence the
    // impossible -1.
    FLOAT w = -1;
    fxd->DrawTextWidth(0x7654321, text, &w);
    EXPECT_EQ(w, -1.0f);
    SysFreeString(text);
}

// A caller's context comes back as it was given: raster operation,
// background mode, text colour and alignment, pen and brush, mapping.
TEST_F(FxdTest, PutsTheContextBack) {
    IYorlRaster *r = Magick(40, 30, "");
    HDC dc = Y_CreateYorlDC(BitmapOf(r));
    // a new object's DrawMode 0 leaves the context's own operation
    SetROP2(dc, R2_NOP);
    SHORT s = -1;
    EXPECT_EQ(fxd->DrawRectangle(nullptr, LongOf(dc), 2, 2, 20, 20, &s), S_OK);
    EXPECT_EQ(GetPixel(dc, 2, 2), 0xFFFFFFu);
    // The values differ from a new context's defaults. A method that reset the context to
    // defaults, instead of restoring what it found, would fail the comparisons below.
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, 0x123456);
    SetTextAlign(dc, TA_BASELINE);
    const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN), brush = GetCurrentObject(dc, OBJ_BRUSH);
    fxd->put_DrawMode(DRAWMODE_COPY_PEN);
    fxd->put_DrawFillStyle(DRAWFILLSTYLE_CROSS);
    fxd->put_DrawPenStyle(DRAWPENSTYLE_DASH);
    EXPECT_EQ(fxd->DrawEllipse(nullptr, LongOf(dc), 2, 2, 20, 20, &s), S_OK);
    EXPECT_EQ(GetPixel(dc, 12, 12), 0u); // the cross hatch's centre lines
    BSTR text = SysAllocString(u"A");
    EXPECT_EQ(fxd->DrawTextOut(nullptr, LongOf(dc), 24, 4, text, &s), S_OK);
    SysFreeString(text);
    EXPECT_EQ(GetROP2(dc), R2_NOP);
    EXPECT_EQ(GetTextColor(dc), 0x123456u);
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_BASELINE));
    // Comparing handles shows that the caller's own pen and brush are selected again, not equal
    // copies.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    bool inked = false; // the text went where it was asked, in the font colour
    // The caller's TA_BASELINE would put the letter above y = 4. Finding ink from row 4 down
    // therefore shows that the object set its own alignment while drawing.
    for (int y = 4; y < 20; ++y)
        for (int x = 24; x < 36; ++x) inked |= GetPixel(dc, x, y) == 0;
    EXPECT_TRUE(inked);
    Y_DeleteYorlDC(dc);
}

// Pen styles past dash and every hatch: what the object draws on a context
// equals the same pen and brush made and drawn there directly, and no two
// styles draw alike.
TEST_F(FxdTest, PenStylesAndHatchesMatchTheContextsOwn) {
    fxd->put_EnableMethodErrors(VARIANT_FALSE);
    fxd->put_DrawPersistence(VARIANT_FALSE);
    fxd->put_DrawMode(DRAWMODE_COPY_PEN);
    fxd->put_DrawPenColor(0x0000FF);
    fxd->put_DrawFillColor(0x008000);
    struct Case {
        const char *what;
        int pen, width, fill; // fill: the object's DrawFillStyle
    };
    const Case cases[] = {
        {"dot", DRAWPENSTYLE_DOT, 1, DRAWFILLSTYLE_TRANSPARENT},
        {"dash dot", DRAWPENSTYLE_DASH_DOT, 1, DRAWFILLSTYLE_TRANSPARENT},
        {"dash dot dot", DRAWPENSTYLE_DASH_DOT_DOT, 1, DRAWFILLSTYLE_TRANSPARENT},
        {"transparent pen", DRAWPENSTYLE_TRANSPARENT, 1, DRAWFILLSTYLE_SOLID},
        {"solid, wide", DRAWPENSTYLE_SOLID, 5, DRAWFILLSTYLE_TRANSPARENT},
        {"inside solid, wide", DRAWPENSTYLE_INSIDE_SOLID, 5, DRAWFILLSTYLE_TRANSPARENT},
        {"horizontal hatch", DRAWPENSTYLE_SOLID, 1, DRAWFILLSTYLE_HORIZONTAL_LINE},
        {"vertical hatch", DRAWPENSTYLE_SOLID, 1, DRAWFILLSTYLE_VERTICAL_LINE},
        {"upward diagonal hatch", DRAWPENSTYLE_SOLID, 1, DRAWFILLSTYLE_UPWARD_DIAGONAL},
        {"downward diagonal hatch", DRAWPENSTYLE_SOLID, 1, DRAWFILLSTYLE_DOWNWARD_DIAGONAL},
        {"cross hatch", DRAWPENSTYLE_SOLID, 1, DRAWFILLSTYLE_CROSS},
        {"diagonal cross hatch", DRAWPENSTYLE_SOLID, 1, DRAWFILLSTYLE_DIAGONAL_CROSS},
    };
    std::vector<std::vector<uint32_t>> drawn;
    for (const Case &c : cases) {
        fxd->put_DrawPenStyle(static_cast<DrawPenStyleConstants>(c.pen));
        fxd->put_DrawPenWidth(static_cast<SHORT>(c.width));
        fxd->put_DrawFillStyle(static_cast<DrawFillStyleConstants>(c.fill));
        IYorlRaster *ours = Magick(60, 40, ""), *theirs = Magick(60, 40, "");
        HDC mine = Y_CreateYorlDC(BitmapOf(ours));
        SHORT s = -1;
        ASSERT_EQ(fxd->DrawRectangle(nullptr, LongOf(mine), 6, 5, 44, 28, &s), S_OK);
        EXPECT_EQ(s, 0) << c.what;
        // Both contexts are deleted before the bitmaps are compared, as the drawing is only
        // certain to be in the bitmap then.
        Y_DeleteYorlDC(mine);
        HDC dc = Y_CreateYorlDC(BitmapOf(theirs));
        SetROP2(dc, R2_COPYPEN);
        SetBkMode(dc, TRANSPARENT);
        // The object's pen style numbers are passed straight to CreatePen, so this comparison also
        // holds them to GDI's numbering.
        const HPEN pen = CreatePen(c.pen, c.width, 0x0000FF);
        // Solid and transparent take the first two fill values and the hatches follow from 2,
        // while GDI counts hatches from 0. A horizontal line is therefore 2 - 2 = 0,
        // HS_HORIZONTAL.
        const HBRUSH brush = c.fill == DRAWFILLSTYLE_SOLID         ? CreateSolidBrush(0x008000)
                             : c.fill == DRAWFILLSTYLE_TRANSPARENT ? reinterpret_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH))
                                                                   : CreateHatchBrush(c.fill - 2, 0x008000);
        const HGDIOBJ oldPen = SelectObject(dc, reinterpret_cast<HGDIOBJ>(pen));
        const HGDIOBJ oldBrush = SelectObject(dc, reinterpret_cast<HGDIOBJ>(brush));
        // GDI takes edges where the object takes a size: 6 + 44 = 50 and 5 + 28 = 33.
        Rectangle(dc, 6, 5, 50, 33);
        // The old objects go back in first, since GDI does not delete a pen or brush that is still
        // selected. For the transparent fill the brush is a stock object, on which DeleteObject
        // does no harm.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
        Y_DeleteYorlDC(dc);
        EXPECT_EQ(Differences(BitmapOf(ours), BitmapOf(theirs)), 0) << c.what;
        drawn.emplace_back();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x) drawn.back().push_back(Shown(BitmapOf(ours), y, x));
    }
    // Twelve styles make 66 pairs. The two wide pens differ because the inside style keeps its
    // whole width within the box, while the solid one straddles the edge.
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_NE(drawn[i], drawn[j]) << cases[i].what << " and " << cases[j].what << " draw alike";
    // the transparent pen paints nothing of its colour; the wide solid one does
    const auto inked = [&](size_t i) { return std::count(drawn[i].begin(), drawn[i].end(), 0x0000FFu); };
    EXPECT_EQ(inked(3), 0);
    EXPECT_GT(inked(4), 100);
    // The index is row 15, column 20 of a 60-pixel-wide page, well inside the box.
    EXPECT_EQ(drawn[3][size_t(15 * 60 + 20)], 0x008000u) << "the fill";
}

// DrawShape and DrawText equal the effects library called directly with
// the same arguments on a context over the same bitmap.
TEST_F(FxdTest, ShapesAndTextMatchTheEffectsLibrary) {
    fxd->put_EnableMethodErrors(VARIANT_FALSE);
    fxd->put_ShapeLeft(8);
    fxd->put_ShapeTop(6);
    fxd->put_ShapeWidth(50);
    fxd->put_ShapeHeight(36);
    fxd->put_ShapeBorderStyle(FXD_BORDERSTYLE_SOLID);
    fxd->put_ShapeBorderThickness(2);
    fxd->put_ShapeBorderColor(0x0000FF);
    fxd->put_PatternBackColor(0x00C000);
    fxd->put_ShapeOuterBandStyle(FXD_SHAPE_OUTERSTYLE_RAISED);
    fxd->put_ShapeOuterBandThickness(3);
    fxd->put_ShadowXDepth(4);
    fxd->put_ShadowYDepth(3);
    fxd->put_ShadowColor(0x404040);
    // Left and top plus the size set above: 8 + 50 = 58 and 6 + 36 = 42. The direct call uses this
    // rectangle, so it has to change together with the properties.
    const RECT shape{8, 6, 58, 42};
    // opaque; the gradient as an image (5) and as a translucent one (6); the
    // pattern over them solid, none (the background shows) or a hatch
    struct Back {
        SHORT back;
        FxdPatternStyleConstants pattern;
    };
    const Back backs[] = {{1, FXD_PATTERN_SOLID},        {1, FXD_PATTERN_TRANSPARENT}, {5, FXD_PATTERN_TRANSPARENT},
                          {6, FXD_PATTERN_TRANSPARENT}, {5, FXD_PATTERN_HORZ_LINE}};
    std::vector<std::vector<uint32_t>> shown;
    for (const auto [back, pattern] : backs) {
        fxd->put_ShapeBackgroundStyle(static_cast<FxdBackStyleConstantsIDL>(back));
        fxd->put_PatternStyle(pattern);
        fxd->put_GradientStyle(FXD_GRADIENT_LINE_L_TO_R);
        fxd->put_GradientEndColor(0x00FFFF);
        // The same picture is asked for on a context and on a Raster. The target that does not
        // apply is passed as null or 0, since giving it would be refused.
        for (bool persist : {false, true}) {
            IYorlRaster *ours = Magick(80, 60, ""), *theirs = Magick(80, 60, "");
            HDC mine = Y_CreateYorlDC(BitmapOf(ours));
            Map(0, 0, 80, 60, 0, 0, 80, 60);
            fxd->put_DrawPersistence(persist ? VARIANT_TRUE : VARIANT_FALSE);
            SHORT s = -1;
            ASSERT_EQ(fxd->DrawShape(persist ? ours : nullptr, persist ? 0 : LongOf(mine), FXD_SHAPE_ELLIPSE, 0, &s),
                      S_OK);
            EXPECT_EQ(s, 0);
            Y_DeleteYorlDC(mine);
            HDC dc = Y_CreateYorlDC(BitmapOf(theirs));
            HDC grad = nullptr;
            HBITMAP gb = nullptr;
            HGDIOBJ old = nullptr;
            RECT image{0, 0, 0, 0};
            uint32_t style = static_cast<uint32_t>(back);
            if (back == 5 || back == 6) {
                // For a gradient background the direct call needs a ready image, so one is drawn
                // in memory at the shape's size, 50 by 36. Start colour 0xFF0000 and 16 steps are
                // the object's defaults; the end colour is the one set above. Object styles 5 and
                // 6 then become library styles 3 and 4.
                grad = CreateCompatibleDC(dc);
                gb = CreateCompatibleBitmap(dc, 50, 36);
                old = SelectObject(grad, reinterpret_cast<HGDIOBJ>(gb));
                image = {0, 0, 50, 36};
                ASSERT_EQ(Y_EfxGradientFillRect(grad, &image, EFX_GRADIENT_LINE_L_TO_R, 0xFF0000, 0x00FFFF, 16), 1);
                style = back == 5 ? 3 : 4;
            }
            SetBkMode(dc, TRANSPARENT);
            EXPECT_EQ(Y_EfxDraw3dShape(dc, 8000, &shape, 0x00C000, grad, &image, style, 0,
                                       static_cast<uint32_t>(pattern), 0x0000FF, 1, 2,
                                       0xFFFFFF, 0x808080, 0, 0, 0xFFFFFF, 0x808080, 2, 3, 4, 3, 0x404040, nullptr),
                      1);
            if (grad) {
                // The bitmap must leave the context before it can be deleted, which is why the
                // previous one was kept in old.
                SelectObject(grad, old);
                DeleteObject(reinterpret_cast<HGDIOBJ>(gb));
                DeleteDC(grad);
            }
            Y_DeleteYorlDC(dc);
            EXPECT_EQ(Differences(BitmapOf(ours), BitmapOf(theirs)), 0) << back << " " << pattern << " " << persist;
            // Two blank pages would compare equal, so one pixel in the shape must have changed.
            // Column 33 is the shape's centre, 8 + 50 / 2, and row 24 falls inside the ellipse
            // whether rows are counted from the top or the bottom.
            EXPECT_NE(ColourAt(BitmapOf(ours), 24, 33), 0xFFFFFFu);
            // One copy per background is enough, because the persistent drawing was just compared
            // with the same expected picture.
            if (!persist) {
                shown.emplace_back();
                for (int y = 0; y < 60; ++y)
                    for (int x = 0; x < 80; ++x) shown.back().push_back(ColourAt(BitmapOf(ours), y, x));
            }
        }
    }
    // each background and pattern draws its own picture
    ASSERT_EQ(shown.size(), std::size(backs));
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) EXPECT_NE(shown[i], shown[j]) << i << " and " << j;
    // 3D text with the object's font
    fxd->put_DrawPersistence(VARIANT_FALSE);
    fxd->put_TextLeft(4);
    fxd->put_TextTop(4);
    fxd->put_TextWidth(70);
    fxd->put_TextHeight(40);
    fxd->put_TextStyle(FXD_TEXTSTYLE_DROPSHADOW);
    fxd->put_TextAlign(FXD_TEXTALIGN_HCENTER_VCENTER);
    fxd->put_DrawFontColor(0xFF0000);
    IDispatch *font = nullptr;
    fxd->get_Font(&font);
    IFont *f = nullptr;
    font->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f));
    HFONT hf = nullptr;
    // The handle belongs to the font object and is not deleted here; f is held until the last
    // drawing with it is done.
    f->get_hFont(&hf);
    ASSERT_NE(hf, nullptr);
    // Angles are in tenths of a degree: 900 is the quarter turn in TextMeasures, so 300 is 30
    // degrees.
    for (SHORT angle : {0, 300}) {
        fxd->put_TextAngle(angle);
        IYorlRaster *ours = Magick(80, 60, ""), *theirs = Magick(80, 60, "");
        HDC mine = Y_CreateYorlDC(BitmapOf(ours));
        SHORT s = -1;
        BSTR text = SysAllocString(u"Yorl");
        ASSERT_EQ(fxd->DrawText(nullptr, LongOf(mine), text, 0, &s), S_OK);
        SysFreeString(text);
        EXPECT_EQ(s, 0);
        Y_DeleteYorlDC(mine);
        HDC dc = Y_CreateYorlDC(BitmapOf(theirs));
        SetBkMode(dc, TRANSPARENT);
        HGDIOBJ was = SelectObject(dc, reinterpret_cast<HGDIOBJ>(hf));
        SetTextColor(dc, 0xFF0000);
        const RECT rc{4, 4, 74, 44};
        // The shadow depths 4 and 3 and the colour 0x404040 are still those set for the shapes, so
        // changing them above changes the text as well.
        EXPECT_EQ(Y_EfxDrawRotated3dText(dc, "Yorl", &rc, angle, 5 + 16 + 256, 4, 3, 0xFF0000, 0x404040, 0xFFFFFF,
                                         hf, nullptr),
                  1);
        SelectObject(dc, was);
        Y_DeleteYorlDC(dc);
        EXPECT_EQ(Differences(BitmapOf(ours), BitmapOf(theirs)), 0) << angle;
    }
    f->Release();
    font->Release();
}

// Background and foreground images: only values the hand-over table knows.
TEST_F(FxdTest, ImagesOnlyFromKnownHandOverBlocks) {
    IYorlRaster *r = Magick(60, 40, "");
    IYorlRaster *image = Magick(16, 16, "line 0,0 15,15");
    HDC dc = Y_CreateYorlDC(BitmapOf(r));
    fxd->put_ShapeWidth(30);
    fxd->put_ShapeHeight(20);
    fxd->put_ShapeBackgroundStyle(FXD_BACKSTYLE_TILED_IMAGE);
    fxd->put_BackgroundImageWidth(16);
    fxd->put_BackgroundImageHeight(16);
    SHORT s = -1;
    // No Raster handed out this number, so the call is refused with 20013 in both pRet and the
    // HRESULT.
    EXPECT_EQ(fxd->DrawShape(nullptr, LongOf(dc), FXD_SHAPE_RECTANGLE, 0x12345678, &s), Raised(-13));
    EXPECT_EQ(s, Code(-13));
    LONG block = 0;
    image->get_Bitmap(&block);
    EXPECT_EQ(fxd->DrawShape(nullptr, LongOf(dc), FXD_SHAPE_RECTANGLE, block, &s), S_OK);
    EXPECT_EQ(s, 0);
    Y_DeleteYorlDC(dc);
    // The tiles start at the shape's corner, which was never set and so is (0, 0). Pixel (1, 1)
    // therefore lies on the first tile's diagonal.
    EXPECT_EQ(Shown(BitmapOf(r), 1, 1), 0u); // the image's diagonal, tiled
    dc = Y_CreateYorlDC(BitmapOf(r));
    BSTR text = SysAllocString(u"x");
    EXPECT_EQ(fxd->DrawText(nullptr, LongOf(dc), text, 0x12345678, &s), Raised(-13));
    SysFreeString(text);
    // neither target
    EXPECT_EQ(fxd->DrawShape(nullptr, 0, FXD_SHAPE_RECTANGLE, 0, &s), Raised(-13));
    EXPECT_EQ(fxd->DrawText(nullptr, 0, nullptr, 0, &s), Raised(-13));
    // no font for 3D text
    fxd->put_Font(nullptr);
    EXPECT_EQ(fxd->DrawText(nullptr, LongOf(dc), nullptr, 0, &s), Raised(-1));
    EXPECT_EQ(s, Code(-1));
    Y_DeleteYorlDC(dc);
}

// The measures, turned a quarter, swap and add the shadow depths.
TEST_F(FxdTest, TextMeasures) {
    IYorlRaster *r = Magick(20, 20, "");
    HDC dc = Y_CreateYorlDC(BitmapOf(r));
    IDispatch *font = nullptr;
    fxd->get_Font(&font);
    IFont *f = nullptr;
    font->QueryInterface(IID_IFont, reinterpret_cast<void **>(&f));
    HFONT hf = nullptr;
    f->get_hFont(&hf);
    HGDIOBJ was = SelectObject(dc, reinterpret_cast<HGDIOBJ>(hf));
    SIZE e{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Hello", 5, &e));
    // The font comes out again, so the measures below can only match if the object selects its own
    // font into the context.
    SelectObject(dc, was);
    // The text has to be wider than it is high, or the swap after the quarter turn would not show.
    ASSERT_GT(e.cx, e.cy);
    BSTR text = SysAllocString(u"Hello");
    FLOAT w = -1, h = -1;
    EXPECT_EQ(fxd->DrawTextWidth(LongOf(dc), text, &w), S_OK);
    EXPECT_EQ(fxd->DrawTextHeight(LongOf(dc), text, &h), S_OK);
    EXPECT_EQ(w, static_cast<float>(e.cx));
    EXPECT_EQ(h, static_cast<float>(e.cy));
    fxd->put_TextAngle(900);
    // The depth counts by its size and not its sign, so -3 adds 3. An extent of 30 by 15 would be
    // measured as 15 + 3 = 18 wide and 30 + 2 = 32 high.
    fxd->put_ShadowXDepth(-3);
    fxd->put_ShadowYDepth(2);
    fxd->DrawTextWidth(LongOf(dc), text, &w);
    fxd->DrawTextHeight(LongOf(dc), text, &h);
    EXPECT_EQ(w, static_cast<float>(e.cy + 3));
    EXPECT_EQ(h, static_cast<float>(e.cx + 2));
    // no context measures nothing (status 0); no text and persistence fail
    w = -1;
    // Status 0 is a failure, since success is 1, so the HRESULT carries 20000 and the width is
    // left at -1.
    EXPECT_EQ(fxd->DrawTextWidth(0, text, &w), Raised(0));
    EXPECT_EQ(w, -1.0f);
    EXPECT_EQ(fxd->DrawTextWidth(LongOf(dc), nullptr, &w), Raised(-13));
    // Measuring takes a context and no Raster, so with persistence on it fails with -1, like a
    // figure given a context in that mode.
    fxd->put_DrawPersistence(VARIANT_TRUE);
    EXPECT_EQ(fxd->DrawTextHeight(LongOf(dc), text, &h), Raised(-1));
    SysFreeString(text);
    f->Release();
    font->Release();
    Y_DeleteYorlDC(dc);
}

} // namespace
