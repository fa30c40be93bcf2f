// The control's drawing members against GDI on a DIB section and
// ImageMagick, the effect passes and frame of the paint, 3D shapes and text,
// transparency and the alpha channel, bitmap lists and animation against
// ImageMagick's coalesced frames, and scanning against scanimage.
#include "ocx.h"

#include <yx/yxeffects.h>

#include <gtest/gtest.h>
#include "pnm_oracle.h"
#include "scan_pnm.h"
#include "twain_script.h"
#include "twain_standin.h"
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"
#include "ocx_testkit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace drawfx_test {

using namespace yxocx;
using namespace ocx_testkit;
using pnm_oracle::ScratchDir;

namespace {

// An outside tool with a home, configuration and temp folder of the test's own.
bool Tool(const ScratchDir &d, const std::string &cmd) {
    // Each folder variable points into the scratch folder, so a user's own settings can't change
    // the reference pictures. The path is put between single quotes and must hold none itself.
    const std::string env = "env HOME='" + d.path + "' XDG_CONFIG_HOME='" + d.path + "' XDG_CACHE_HOME='" + d.path +
                            "' XDG_DATA_HOME='" + d.path + "' TMPDIR='" + d.path + "' ";
    return pnm_oracle::Run(env + cmd);
}

// Owns the string; v() only lends its pointer. The object must outlive the call that gets the
// VARIANT, that VARIANT must not be cleared, and the object must not be copied, since each copy
// would free the same string.
struct Text {
    BSTR b;
    explicit Text(const char16_t *s) : b(SysAllocString(s)) {}
    ~Text() { SysFreeString(b); }
    VARIANT v() const {
        VARIANT r;
        VariantInit(&r);
        r.vt = VT_BSTR;
        r.bstrVal = b;
        return r;
    }
};

// A bitmap of w x h at 24 bits whose pixels tell their place.
void Pattern(struct_YORL_Bitmap *b, int w, int h, int bits = 24) {
    // A failed assertion here returns from Pattern only, not from the test that called it.
    ASSERT_EQ(Y_CreateBitmap(b, 1, w, h, bits, bits > 8 ? 4 : 0, nullptr, 0, nullptr, 0), 1);
    // Other depths get a bitmap but no pattern: the tests that use them look at return codes, not
    // pixels.
    if (bits != 24) return;
    // Two bytes of a pixel carry its column times 7 and its row times 5, cut to a byte. Column 37
    // gives 259, stored as 3, but as 7 and 5 share no factor with 256, no two pixels within 256 x
    // 256 are alike, and a shift of the picture shows at once.
    std::vector<BYTE> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[x * 3] = static_cast<BYTE>(x * 7), row[x * 3 + 1] = static_cast<BYTE>(y * 5), row[x * 3 + 2] = 0xC0;
        Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// Pixels are read through a device context, so the result is in red-green-blue order from the top
// row down, however the bitmap stores its rows. If no context can be made, the test is marked
// failed and a black picture returned, so the caller can go on.
std::vector<BYTE> Rgb(struct_YORL_Bitmap *b) {
    std::vector<BYTE> rgb(static_cast<size_t>(b->nWidth) * b->nHeight * 3);
    HDC dc = Y_CreateYorlDC(b);
    EXPECT_NE(dc, nullptr);
    if (dc) {
        EXPECT_TRUE(YxTestReadDc(dc, 0, 0, b->nWidth, b->nHeight, rgb.data()));
        Y_DeleteYorlDC(dc);
    }
    return rgb;
}

// Any depth: through a 24-bit copy.
std::vector<BYTE> RgbOf(struct_YORL_Bitmap *b) {
    // The depth is changed on a copy, in place, because the caller may pass the control's live
    // canvas, which must stay as it is.
    struct_YORL_Bitmap copy{};
    EXPECT_EQ(Y_CopyBitmap(&copy, b), 1);
    if (copy.nBitsPerPixel != 24) EXPECT_EQ(Y_ColorResBitmap(&copy, &copy, 24, CRP_BYTEORDERBGR, nullptr, nullptr, 0, nullptr, nullptr), 1);
    std::vector<BYTE> rgb = Rgb(&copy);
    Y_FreeBitmap(&copy);
    return rgb;
}

// "" when the pictures are equal, else where and how they first differ.
std::string Diff(const std::vector<BYTE> &got, const std::vector<BYTE> &want, int w) {
    // Sizes are compared first: the loop below indexes both pictures by the length of the first.
    if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size());
    int n = 0;
    std::string first;
    for (size_t i = 0; i < got.size(); i += 3)
        if (std::memcmp(&got[i], &want[i], 3) != 0) {
            // The text is made for the first difference only, while n goes on counting. The byte
            // index becomes a place through i / 3: with w 48, byte 150 is pixel 50, which is
            // column 2 of row 1.
            if (!n++) {
                char b[128];
                std::snprintf(b, sizeof b, "at %d,%d %02x%02x%02x not %02x%02x%02x", int(i / 3) % w, int(i / 3) / w, got[i],
                              got[i + 1], got[i + 2], want[i], want[i + 1], want[i + 2]);
                first = b;
            }
        }
    return n ? std::to_string(n) + " pixels differ, first " + first : "";
}

// Reads what the window shows now, without asking for a repaint, so drawing that never reached the
// bitmap is seen too.
std::vector<BYTE> Window(YxComTestHost &host, int w, int h) {
    std::vector<BYTE> px(static_cast<size_t>(w) * h * 3);
    EXPECT_TRUE(YxTestReadWindow(host.ControlWindow(), 0, 0, w, h, px.data()));
    return px;
}

// A bare bitmap record the hand-over table knows, as other objects give out.
struct Record {
    // The order of these two members matters: b is set by locking mem, so mem must be allocated
    // first. GHND zero-fills the block, which gives an unused record an empty bitmap structure to
    // free.
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    struct_YORL_Bitmap *b = static_cast<struct_YORL_Bitmap *>(GlobalLock(mem));
    Record() { YxHandOverRecord(mem, YXHANDOVER_RECORD); }
    // The bitmap's data is freed while its structure is still locked, and the handle leaves the
    // table before its memory goes, so the table never names a freed block.
    ~Record() {
        Y_FreeBitmap(b);
        YxHandOverForget(mem);
        GlobalUnlock(mem);
        GlobalFree(mem);
    }
    LONG handle() const { return static_cast<LONG>(reinterpret_cast<uintptr_t>(mem)); }
};

class Fx : public testing::Test {
protected:
    static twain_standin::ScratchManager *s_twain;
    // the TWAIN library finds the stand-in manager in the Windows folder
    static void SetUpTestSuite() { s_twain = new twain_standin::ScratchManager; }
    static void TearDownTestSuite() {
        delete s_twain;
        s_twain = nullptr;
    }
    void SetUp() override {
        // The wrapper is needed because a fatal assertion inside the helper ends only the helper;
        // without it SetUp would go on with no module.
        ASSERT_NO_FATAL_FAILURE(OpenControl(dir.path, &module));
        FindBitmapCalls(module, &setBitmap, &getBitmap);
        ASSERT_NE(setBitmap, nullptr);
        ASSERT_NE(getBitmap, nullptr);
    }
    void TearDown() override {
        // The controls run code of the module, so they all go before it is closed.
        hosts.DestroyAll();
        CloseControl(module);
    }
    // Tests keep several of these references at once, such as plain and passes, so a host must
    // stay where it is when another is added.
    YxComTestHost &Host(int w = 320, int h = 240) {
        YxComTestHost &host = hosts.Add("YorlFxHost", w, h);
        return host;
    }
    // The hosted control object itself (the same class as the one built in here).
    static CYorlCtrl *Object(YxComTestHost &host) {
        // QueryInterface adds a reference that is given back at once, so the result is borrowed:
        // it is good only while the host keeps the control. The cast steps through _DYorl, the
        // interface the pointer really has, to arrive at the object's true address.
        IDispatch *d = nullptr;
        EXPECT_EQ(host.Control()->QueryInterface(DIID__DYorl, reinterpret_cast<void **>(&d)), S_OK);
        if (!d) return nullptr;
        d->Release();
        return static_cast<CYorlCtrl *>(static_cast<_DYorl *>(d));
    }
    void Give(YxComTestHost &host, struct_YORL_Bitmap *b) { ASSERT_EQ(setBitmap(host.Control(), b), 1); }
    // The local bitmap is freed right after it is handed over, so the control must not depend on
    // the caller's structure afterwards.
    void GivePattern(YxComTestHost &host, int w, int h, int bits = 24) {
        struct_YORL_Bitmap b{};
        Pattern(&b, w, h, bits);
        Give(host, &b);
        Y_FreeBitmap(&b);
    }
    // The call itself must succeed here; the error number is the method's return value. A member
    // that is expected to raise is called through host.Call instead.
    static SHORT Code(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> args) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Call(name, args, &r), S_OK) << std::string(name, name + std::char_traits<char16_t>::length(name));
        VariantChangeType(&r, &r, 0, VT_I2);
        return r.iVal;
    }
    // The index list serves properties with a parameter, such as the palette. A true boolean comes
    // back as -1, so flags are compared with 0 and not with 1.
    static LONG Long(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> index = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r, index), S_OK) << std::string(name, name + std::char_traits<char16_t>::length(name));
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    // Two forms occur below: 0x800A0000 plus a method's error number, such as 20002, and
    // 0x800A017C for a property value out of range.
    static uint32_t Raised(YxComTestHost &host) { return static_cast<uint32_t>(host.LastException().scode); }
    ScratchDir dir;
    void *module = nullptr;
    BitmapCall setBitmap = nullptr;
    BitmapCall getBitmap = nullptr;
    Hosts hosts;
};
twain_standin::ScratchManager *Fx::s_twain = nullptr;

// ---- a recording table of effect calls ------------------------------------------------------
struct Call {
    // Keeps only the parameters that some test looks at. int64_t takes both unsigned colours and
    // negative coordinates without changing them.
    std::string what;
    std::vector<int64_t> args;
    bool dc2 = false; // a second device context was given
};
// The recorders are plain functions with no object to write to, so the list is global. A test
// clears it just before the step it measures, since calls from earlier paints would still be in
// it.
std::vector<Call> g_calls;
// Like the other recorders it draws nothing and answers 1, the value the direct library calls
// below expect for success, so the control goes on as if the effect had been painted.
int RecBitmap(HDC, struct_YORL_Bitmap *, const RECT *, const RECT *, const RECT *, const RECT *, uint32_t e, uint32_t g,
              uint32_t d, int pass, uint32_t passes, BOOL t, COLORREF, uint32_t, COLORREF, uint32_t) {
    g_calls.push_back({"bitmap", {e, g, d, pass, passes, t}});
    return 1;
}
// Tests read these by position: 0 is the type, 3 the steps, 5 the pass and 6 the number of passes.
// Adding a value in the middle would shift them.
int RecTransition(HDC, uint32_t type, COLORREF c1, COLORREF c2, uint32_t steps, const RECT *, uint32_t e, uint32_t,
                  uint32_t, int pass, uint32_t passes, BOOL, COLORREF, uint32_t, COLORREF, uint32_t) {
    g_calls.push_back({"transition", {type, c1, c2, steps, e, pass, passes}});
    return 1;
}
int RecFrame(HDC, RECT *, uint32_t, uint32_t, COLORREF, uint32_t, COLORREF, COLORREF, uint32_t, COLORREF, COLORREF) {
    g_calls.push_back({"frame", {}});
    return 1;
}
int RecGradient(HDC, const RECT *r, uint32_t style, COLORREF, COLORREF, uint32_t steps) {
    g_calls.push_back({"gradient", {r->left, r->top, r->right, r->bottom, style, steps}});
    return 1;
}
// The angle is at index 4 and the option word at 5; dc2 tells whether an image for the letters
// came along.
int RecText(HDC, const char *, const RECT *r, int32_t angle, uint32_t option, int32_t, int32_t, COLORREF, COLORREF,
            COLORREF, HFONT, HDC fore) {
    g_calls.push_back({"text", {r->left, r->top, r->right, r->bottom, angle, option}, fore != nullptr});
    return 1;
}
// The figure's rectangle comes before that of the background image, both as left, top, right,
// bottom, and the background style is last. dc2 tells whether a background image was given.
int RecShape(HDC, uint32_t shape, const RECT *r, COLORREF, HDC back, const RECT *br, uint32_t backStyle, COLORREF,
             uint32_t, COLORREF, uint32_t, uint32_t, COLORREF, COLORREF, uint32_t, uint32_t, COLORREF, COLORREF,
             uint32_t, uint32_t, int32_t, int32_t, COLORREF, HRGN) {
    g_calls.push_back({"shape", {shape, r->left, r->top, r->right, r->bottom, br->left, br->top, br->right, br->bottom, backStyle},
                       back != nullptr});
    return 1;
}
// no held picture: every paint of the recording draws afresh
const EffectCalls kRecording = {&RecBitmap, &RecTransition, &RecFrame, &RecGradient, &RecText, &RecShape, nullptr};

} // namespace

// ---- drawing ----------------------------------------------------------------------------------
// Every pen style and width, each figure: the control's persistent drawing
// and the same GDI calls on a DIB section holding the same picture.
TEST_F(Fx, PersistentFiguresEqualGdiOnADibSection) {
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"DrawPersistence", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"DrawPenColor", I4(0x2080F0)), S_OK);
    ASSERT_EQ(host.Put(u"DrawFillColor", I4(0x10C040)), S_OK);
    const int W = 120, H = 90;
    for (int style = 0; style <= 6; ++style) {
        for (int width : {1, 3}) {
            for (int figure = 0; figure < 3; ++figure) {
                // A line has no inside, so its fill is fixed at 1, hollow. For the other figures
                // the sum runs through the styles: a rectangle meets 0 to 6 and an ellipse 1 to 7,
                // which covers all eight.
                const int fill = figure == 2 ? 1 : (style + figure) % 8;
                SCOPED_TRACE(testing::Message() << "style " << style << " width " << width << " figure " << figure);
                // A fresh picture for each round, or the figures would pile up and differ from the
                // reference, which holds just one.
                GivePattern(host, W, H);
                ASSERT_EQ(host.Put(u"DrawPenStyle", I2(static_cast<SHORT>(style))), S_OK);
                ASSERT_EQ(host.Put(u"DrawPenWidth", I2(static_cast<SHORT>(width))), S_OK);
                ASSERT_EQ(host.Put(u"DrawFillStyle", I2(static_cast<SHORT>(fill))), S_OK);
                const OLECHAR *names[] = {u"DrawRectangle", u"DrawEllipse", u"DrawLine"};
                // Rectangles and ellipses take left, top, width and height, a line its two end
                // points. So 10, 12, 60, 40 is the GDI box 10, 12, 70, 52 below, while the line
                // really ends at 100, 80.
                EXPECT_EQ(Code(host, names[figure], {R4(10), R4(12), R4(figure == 2 ? 100 : 60), R4(figure == 2 ? 80 : 40)}), 0);
                struct_YORL_Bitmap ours{};
                ASSERT_EQ(getBitmap(host.Control(), &ours), 1);

                // the second route: a DIB section of the picture, drawn on directly
                struct_YORL_Bitmap src{};
                Pattern(&src, W, H);
                const std::vector<BYTE> start = Rgb(&src);
                BITMAPINFO bi{};
                bi.bmiHeader.biSize = sizeof bi.bmiHeader;
                bi.bmiHeader.biWidth = W;
                // A negative height makes the section top-down, so row 0 of the memory is the top
                // row, as in the picture copied in.
                bi.bmiHeader.biHeight = -H;
                bi.bmiHeader.biPlanes = 1;
                bi.bmiHeader.biBitCount = 24;
                void *bits = nullptr;
                HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
                ASSERT_NE(dib, nullptr);
                // DIB rows are padded to a multiple of four bytes. At 120 pixels the 360 bytes
                // already fit, but another width would need the padding.
                const int stride = (W * 3 + 3) & ~3;
                // The picture is in red-green-blue order and the section in blue-green-red, hence
                // the 2 - c.
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        for (int c = 0; c < 3; ++c)
                            static_cast<BYTE *>(bits)[y * stride + x * 3 + c] = start[(y * W + x) * 3 + 2 - c];
                HDC mem = CreateCompatibleDC(nullptr);
                HGDIOBJ old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(dib));
                // A colour value keeps red in its lowest byte, so 0x2080F0 given to the control is
                // red F0, green 80, blue 20 here. The fill colour 0x10C040 turns round in the same
                // way.
                HPEN pen = CreatePen(style, width, RGB(0xF0, 0x80, 0x20));
                // Fill 0 is solid, 1 hollow, and 2 to 7 are the six hatches numbered from 0, so
                // fill 5 is hatch 3.
                LOGBRUSH lb{static_cast<UINT>(fill == 0 ? BS_SOLID : fill == 1 ? BS_HOLLOW : BS_HATCHED), RGB(0x40, 0xC0, 0x10),
                            static_cast<ULONG_PTR>(fill >= 2 ? fill - 2 : 0)};
                HBRUSH brush = CreateBrushIndirect(&lb);
                HGDIOBJ oldPen = SelectObject(mem, reinterpret_cast<HGDIOBJ>(pen));
                HGDIOBJ oldBrush = SelectObject(mem, reinterpret_cast<HGDIOBJ>(brush));
                // The copy mode and the transparent background decide what lies in the gaps of
                // dashed pens and hatches: the picture shows through. With an opaque background
                // the gaps would be painted and the comparison would fail.
                SetROP2(mem, R2_COPYPEN);
                SetBkMode(mem, TRANSPARENT);
                if (figure == 0) Rectangle(mem, 10, 12, 70, 52);
                if (figure == 1) Ellipse(mem, 10, 12, 70, 52);
                if (figure == 2) {
                    const POINT pts[2] = {{10, 12}, {100, 80}};
                    Polyline(mem, pts, 2);
                }
                std::vector<BYTE> theirs(static_cast<size_t>(W) * H * 3);
                ASSERT_TRUE(YxTestReadDc(mem, 0, 0, W, H, theirs.data()));
                // The first objects are selected back before the deletes, because GDI doesn't
                // delete an object properly while a context still holds it.
                SelectObject(mem, oldPen);
                SelectObject(mem, oldBrush);
                SelectObject(mem, old);
                DeleteObject(reinterpret_cast<HGDIOBJ>(pen));
                DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
                DeleteObject(reinterpret_cast<HGDIOBJ>(dib));
                DeleteDC(mem);
                const std::vector<BYTE> got = Rgb(&ours);
                // a transparent pen draws no line, nor a hollow figure's outline
                if (style != 5 || (figure != 2 && fill != 1)) EXPECT_NE(got, start) << "nothing drawn";
                EXPECT_EQ(got, theirs);
                Y_FreeBitmap(&ours);
                Y_FreeBitmap(&src);
            }
        }
    }
}

// Solid one-pixel figures against ImageMagick's +antialias drawing: every
// dark pixel of each has one of the other within one pixel.
TEST_F(Fx, OnePixelFiguresMatchImageMagick) {
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"DrawPersistence", Bool(true)), S_OK);
    const int W = 100, H = 80;
    // GDI leaves out the right and bottom edge, so a box at 10, 12 of 60 x 40 covers columns 10 to
    // 69 and rows 12 to 51. The ellipse has its centre halfway, at 39.5, 31.5, with radii 29.5 and
    // 19.5.
    const struct {
        const OLECHAR *method;
        float a, b, c, d;
        const char *draw;
    } cases[] = {
        {u"DrawLine", 5, 7, 90, 70, "line 5,7 90,70"},
        {u"DrawRectangle", 10, 12, 60, 40, "rectangle 10,12 69,51"},
        {u"DrawEllipse", 10, 12, 60, 40, "ellipse 39.5,31.5 29.5,19.5 0,360"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.draw);
        struct_YORL_Bitmap white{};
        ASSERT_EQ(Y_CreateBitmap(&white, 1, W, H, 24, 4, nullptr, 0, nullptr, 0), 1);
        // On white ground a dark pixel can only come from the figure.
        Y_FillBitmap(&white, 0xFFFFFF);
        Give(host, &white);
        Y_FreeBitmap(&white);
        EXPECT_EQ(Code(host, c.method, {R4(c.a), R4(c.b), R4(c.c), R4(c.d)}), 0);
        struct_YORL_Bitmap ours{};
        ASSERT_EQ(getBitmap(host.Control(), &ours), 1);
        const std::vector<BYTE> got = Rgb(&ours);
        Y_FreeBitmap(&ours);
        const std::string out = dir.File("im.ppm");
        ASSERT_TRUE(Tool(dir, std::string("/usr/bin/convert -size 100x80 xc:white +antialias -fill none -stroke black "
                                          "-strokewidth 1 -draw '") + c.draw + "' -depth 8 '" + out + "'"));
        const pnm_oracle::Image im = pnm_oracle::ReadPnm(out);
        ASSERT_EQ(im.width, W);
        // The pictures hold black on white, so the first sample of a pixel is enough to tell dark
        // from light.
        auto darkOurs = [&](int x, int y) { return got[(y * W + x) * 3] < 128; };
        auto darkIm = [&](int x, int y) { return im.samples[(y * W + x) * 3] < 128; };
        // Looks at the pixel and its eight neighbours, leaving out those beyond the edge. It takes
        // the test for dark as a parameter, so the same search runs in either picture.
        auto near = [&](auto dark, int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < W && v < H && dark(u, v)) return true;
                }
            return false;
        };
        // far counts both ways: our pixels with no partner in the reference and reference pixels
        // we missed. The minimum for dark makes sure that a figure was drawn at all.
        int dark = 0, far = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                dark += darkOurs(x, y);
                if (darkOurs(x, y) && !near(darkIm, x, y)) ++far;
                if (darkIm(x, y) && !near(darkOurs, x, y)) ++far;
            }
        EXPECT_GT(dark, 50);
        EXPECT_EQ(far, 0);
    }
}

// Drawing on the window only is wiped by the next repaint and leaves the
// data alone; drawing on the bitmap stays and marks the data changed.
TEST_F(Fx, WindowDrawingVanishesBitmapDrawingMarksTheData) {
    YxComTestHost &host = Host(200, 150);
    GivePattern(host, 80, 60);
    // Handing over the pattern may itself mark the data, so the flag is cleared first and what it
    // reads later comes from the drawing.
    ASSERT_EQ(host.Put(u"DataChanged", Bool(false)), S_OK);
    ASSERT_EQ(Code(host, u"ForceRepaint", {}), 0);
    const std::vector<BYTE> before = Window(host, 200, 150);
    ASSERT_EQ(host.Put(u"DrawPenColor", I4(0x0000FF)), S_OK);
    ASSERT_EQ(host.Put(u"DrawPenWidth", I2(3)), S_OK);
    host.ClearEvents();
    EXPECT_EQ(Code(host, u"DrawLine", {R4(2), R4(30), R4(70), R4(30)}), 0);
    std::vector<BYTE> drawn = Window(host, 200, 150);
    // The sample is pixel 40, 30 in a window 200 wide, in the middle of the three-pixel line. The
    // pen 0x0000FF is pure red; the pattern has green 150 in that row, so 255 and 0 can't be the
    // picture itself.
    const size_t at = (30 * 200 + 40) * 3;
    EXPECT_EQ(drawn[at], 255);
    EXPECT_EQ(drawn[at + 1], 0);
    for (const auto &e : host.Events()) EXPECT_NE(e.name, u"Change");
    EXPECT_EQ(Long(host, u"DataChanged"), 0);
    ASSERT_EQ(Code(host, u"ForceRepaint", {}), 0);
    EXPECT_EQ(Window(host, 200, 150), before);

    ASSERT_EQ(host.Put(u"DrawPersistence", Bool(true)), S_OK);
    host.ClearEvents();
    EXPECT_EQ(Code(host, u"DrawLine", {R4(2), R4(30), R4(70), R4(30)}), 0);
    int changes = 0;
    for (const auto &e : host.Events()) changes += e.name == u"Change";
    EXPECT_EQ(changes, 1);
    EXPECT_NE(Long(host, u"DataChanged"), 0);
    // After a full repaint the line can only come from the bitmap, as the window's own copy was
    // just painted over.
    ASSERT_EQ(Code(host, u"ForceRepaint", {}), 0);
    drawn = Window(host, 200, 150);
    EXPECT_EQ(drawn[at], 255);
    EXPECT_EQ(drawn[at + 1], 0);
}

// On a zoomed view, client coordinates land on the bitmap pixels shown there.
TEST_F(Fx, PersistentDrawingFollowsTheZoom) {
    YxComTestHost &host = Host(320, 240);
    struct_YORL_Bitmap white{};
    ASSERT_EQ(Y_CreateBitmap(&white, 1, 60, 40, 24, 4, nullptr, 0, nullptr, 0), 1);
    Y_FillBitmap(&white, 0xFFFFFF);
    Give(host, &white);
    Y_FreeBitmap(&white);
    // At 200 percent a client box at 20, 30 of 40 x 20 covers the bitmap from 10, 15 to 30, 25,
    // since every value is halved.
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK);
    ASSERT_EQ(host.Put(u"PaintSizeMode", I2(4)), S_OK);
    ASSERT_EQ(host.Put(u"DrawPersistence", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"DrawFillStyle", I2(0)), S_OK);
    // Pen style 5 draws no outline, so only the solid fill is measured and no pen width has to be
    // reckoned with at the scaled edges.
    ASSERT_EQ(host.Put(u"DrawPenStyle", I2(5)), S_OK);
    EXPECT_EQ(Code(host, u"DrawRectangle", {R4(20), R4(30), R4(40), R4(20)}), 0);
    struct_YORL_Bitmap got{};
    ASSERT_EQ(getBitmap(host.Control(), &got), 1);
    const std::vector<BYTE> rgb = Rgb(&got);
    Y_FreeBitmap(&got);
    int black = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            // (10, 15) to (30, 25) on the bitmap; without a pen GDI leaves the last column and row
            const bool in = x >= 10 && x < 29 && y >= 15 && y < 24;
            const bool dark = rgb[(y * 60 + x) * 3] < 128;
            black += dark;
            EXPECT_EQ(dark, in) << x << "," << y;
        }
    // Columns 10 to 28 and rows 15 to 23 are filled, which is 19 by 9, or 171 pixels.
    EXPECT_EQ(black, 19 * 9);
}

TEST_F(Fx, DrawingRefusals) {
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"DrawPersistence", Bool(true)), S_OK);
    // no bitmap
    VARIANT r;
    VariantInit(&r);
    // Method errors are still switched on at this point, so the missing bitmap is raised and
    // doesn't come back as a code.
    EXPECT_EQ(host.Call(u"DrawLine", {R4(0), R4(0), R4(5), R4(5)}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(Raised(host), 0x800A0000u + 20002);
    // a depth no device context takes, raised whatever the switch says; 4 bits work
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    const struct {
        int bits;
        HRESULT hr;
        uint32_t scode;
    } depths[] = {{2, DISP_E_EXCEPTION, 0x800A0000u + 20027}, {4, S_OK, 0}, {1, S_OK, 0}};
    for (const auto &d : depths) {
        GivePattern(host, 40, 30, d.bits);
        EXPECT_EQ(host.Call(u"DrawRectangle", {R4(1), R4(1), R4(20), R4(10)}, &r), d.hr) << d.bits;
        if (d.hr != S_OK) EXPECT_EQ(Raised(host), d.scode) << d.bits;
    }
    // Pen styles run from 0 to 6. A refused value leaves the property as it was, here 0, and
    // property errors are raised although method errors are switched off.
    EXPECT_EQ(host.Put(u"DrawPenStyle", I2(7)), DISP_E_EXCEPTION);
    EXPECT_EQ(Raised(host), 0x800A017Cu);
    EXPECT_EQ(Long(host, u"DrawPenStyle"), 0);
    EXPECT_EQ(host.Put(u"DrawMode", I2(17)), DISP_E_EXCEPTION);

    // a negative width draws the normalised rectangle
    GivePattern(host, 40, 30);
    // Left 30 with width -20 spans columns 10 to 30, the same box as left 10 with width 20 below.
    EXPECT_EQ(Code(host, u"DrawRectangle", {R4(30), R4(5), R4(-20), R4(10)}), 0);
    struct_YORL_Bitmap a{}, b{};
    ASSERT_EQ(getBitmap(host.Control(), &a), 1);
    GivePattern(host, 40, 30);
    EXPECT_EQ(Code(host, u"DrawRectangle", {R4(10), R4(5), R4(20), R4(10)}), 0);
    ASSERT_EQ(getBitmap(host.Control(), &b), 1);
    EXPECT_EQ(Rgb(&a), Rgb(&b));
    Y_FreeBitmap(&a);
    Y_FreeBitmap(&b);

    // while the bitmap's own context is out, drawing on the bitmap is refused
    // (raised whatever the switch says) and leaves the pixels alone; the window still takes it
    GivePattern(host, 40, 30);
    // Keeps the pixels from before the context is lent out; later copies are compared with this
    // one.
    ASSERT_EQ(getBitmap(host.Control(), &a), 1);
    ASSERT_EQ(host.Call(u"GetBitmapDC", {}, &r), S_OK);
    EXPECT_NE(r.lVal, 0);
    EXPECT_EQ(host.Call(u"DrawLine", {R4(0), R4(0), R4(30), R4(20)}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(Raised(host), 0x800A0000u + 20002);
    const Text x(u"x");
    EXPECT_EQ(host.Call(u"DrawTextOut", {R4(1), R4(1), x.v()}, &r), DISP_E_EXCEPTION);
    EXPECT_EQ(Raised(host), 0x800A0000u + 20002);
    ASSERT_EQ(host.Put(u"DrawPersistence", Bool(false)), S_OK);
    // A drawing on the window needs no context of the bitmap, so it succeeds while the bitmap's
    // own is still lent out.
    EXPECT_EQ(Code(host, u"DrawLine", {R4(0), R4(0), R4(30), R4(20)}), 0);
    ASSERT_EQ(host.Put(u"DrawPersistence", Bool(true)), S_OK);
    EXPECT_EQ(Code(host, u"ReleaseBitmapDC", {}), 0);
    ASSERT_EQ(getBitmap(host.Control(), &b), 1);
    EXPECT_EQ(Rgb(&a), Rgb(&b)) << "nothing reached the pixels";
    Y_FreeBitmap(&b);
    // The very line refused before is now accepted, which shows that the lent context was the
    // reason and not the arguments.
    EXPECT_EQ(Code(host, u"DrawLine", {R4(0), R4(0), R4(30), R4(20)}), 0);
    ASSERT_EQ(getBitmap(host.Control(), &b), 1);
    EXPECT_NE(Rgb(&a), Rgb(&b)) << "after the release the line is drawn";
    Y_FreeBitmap(&a);
    Y_FreeBitmap(&b);
}

// The extent of turned text: a quarter turn swaps width and height, and the
// shadow depth adds on.
TEST_F(Fx, TurnedTextExtent) {
    YxComTestHost &host = Host();
    Text t(u"Turned text");
    // The plain extent is measured before a shadow is set, as the base for every case below. The
    // text has to be wider than high, or a swap of the two couldn't be seen.
    const LONG w0 = Code(host, u"DrawTextWidth", {t.v()}), h0 = Code(host, u"DrawTextHeight", {t.v()});
    ASSERT_GT(w0, h0);
    ASSERT_GT(h0, 4);
    ASSERT_EQ(host.Put(u"ShadowXDepth", I2(-3)), S_OK);
    ASSERT_EQ(host.Put(u"ShadowYDepth", I2(2)), S_OK);
    // Angles are in tenths of a degree. The shadow counts by its size, not its sign: -3 adds 3 to
    // the width and 2 adds 2 to the height. At 900 the width is therefore h0 + 3 and the height w0
    // + 2. At angle 0 nothing is added, even with the shadow set.
    const struct {
        SHORT angle;
        LONG w, h;
    } cases[] = {{0, w0, h0}, {900, h0 + 3, w0 + 2}, {1800, w0 + 3, h0 + 2}, {-900, h0 + 3, w0 + 2}};
    for (const auto &c : cases) {
        ASSERT_EQ(host.Put(u"TextAngle", I2(c.angle)), S_OK);
        EXPECT_EQ(Code(host, u"DrawTextWidth", {t.v()}), c.w) << c.angle;
        EXPECT_EQ(Code(host, u"DrawTextHeight", {t.v()}), c.h) << c.angle;
    }
}

// ---- effect properties ------------------------------------------------------------------------
TEST_F(Fx, EffectPropertyRanges) {
    YxComTestHost &host = Host();
    // The rows run in order on one control and build on each other: PaintPass 4 is accepted and 5
    // refused only because PaintMaxPasses was set to 4 just before. PaintEffect has gaps between
    // its ranges: 113 is taken, 114 and 999 are not, and 1001 is again.
    const struct {
        const OLECHAR *name;
        SHORT v;
        bool ok;
    } cases[] = {
        {u"PaintEffect", 114, false},        {u"PaintEffect", 999, false},       {u"PaintEffect", 113, true},
        {u"PaintEffect", 1001, true},        {u"PaintEffect", 16035, true},      {u"PaintEffect", 16036, false},
        {u"TransitionEffect", 2555, false},  {u"TransitionEffect", 2554, true},  {u"GradientStyle", 16, false},
        {u"GradientStyle", 15, true},        {u"GradientStyle", 5007, true},     {u"GradientStyle", 3002, false},
        {u"GradientSteps", 257, false},      {u"PatternStyle", 8, false},        {u"TransitionStyle", 3, false},
        {u"PaintMaxPasses", 65, false},      {u"PaintMaxPasses", 4, true},       {u"PaintPass", 5, false},
        {u"PaintPass", 4, true},             {u"EffectGrain", 0, false},         {u"EffectGrain", 256, true},
        {u"ShapeOuterBandThickness", -5, true}, {u"ShapeInnerBandThickness", -5, false},
        {u"ShapeWidth", -1, false},          {u"ShapeLeft", -7, true},           {u"TextStyle", 12, false},
        {u"TextAlign", 9, false},            {u"ShapeBorderStyle", 6, false},    {u"ShapeBackgroundStyle", 7, false},
        {u"FrameInnerStyle", 2, false},      {u"FrameThickness", -1, false},     {u"PaintNotificationDelay", -1, false},
        {u"AutoAnimationLoop", 2, false},
    };
    for (const auto &c : cases) {
        // The value is read before each try, because a refused put must leave whatever an earlier
        // row had set.
        const LONG before = Long(host, c.name);
        const HRESULT hr = host.Put(c.name, I2(c.v));
        if (c.ok) {
            EXPECT_EQ(hr, S_OK) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) << " " << c.v;
            EXPECT_EQ(Long(host, c.name), c.v);
        } else {
            EXPECT_EQ(hr, DISP_E_EXCEPTION) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)) << " " << c.v;
            EXPECT_EQ(Raised(host), 0x800A017Cu);
            EXPECT_EQ(Long(host, c.name), before);
        }
    }
    // the passes start again at the first when their number changes
    ASSERT_EQ(host.Put(u"PaintMaxPasses", I2(8)), S_OK);
    EXPECT_EQ(Long(host, u"PaintPass"), 1);
}

// Three passes of no effect: a notification before and after each, and the
// window ends as the plain paint shows it.
TEST_F(Fx, PassesNotifyAndEndAsThePlainPaint) {
    // plain never gets an effect and serves as the picture that passes must end with.
    YxComTestHost &plain = Host(200, 150), &passes = Host(200, 150);
    GivePattern(plain, 90, 70);
    GivePattern(passes, 90, 70);
    ASSERT_EQ(passes.Put(u"PaintEffect", I2(1000)), S_OK);
    ASSERT_EQ(passes.Put(u"PaintMaxPasses", I2(3)), S_OK);
    passes.ClearEvents();
    ASSERT_EQ(Code(plain, u"ForceRepaint", {}), 0);
    ASSERT_EQ(Code(passes, u"ForceRepaint", {}), 0);
    std::vector<std::pair<int, int>> seen;
    for (const auto &e : passes.Events())
        if (e.name == u"PaintNotification") seen.emplace_back(e.args[0].iVal, e.args[1].iVal);
    // Three passes give four notifications, as number 0 comes before the first pass. The second
    // argument is 1 for passes of the image and 0 for those of the transition behind it.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(Window(passes, 200, 150), Window(plain, 200, 150));
    EXPECT_EQ(Long(passes, u"PaintPass"), 1);

    // the pause between passes runs on the tick count
    ASSERT_EQ(passes.Put(u"PaintNotificationDelay", I2(40)), S_OK);
    // The step is on for this one paint and set back to 0 afterwards, so that other timings aren't
    // moved by it. Three pauses of 40 make at least 120 ticks, and less than 60 more are allowed
    // for the paint itself.
    YxTestSetClockStep(1);
    const DWORD t0 = GetTickCount();
    ASSERT_EQ(Code(passes, u"ForceRepaint", {}), 0);
    const DWORD spent = GetTickCount() - t0;
    YxTestSetClockStep(0);
    EXPECT_GE(spent, 3u * 40);
    EXPECT_LT(spent, 3u * 40 + 60);
    ASSERT_EQ(passes.Put(u"PaintNotificationDelay", I2(0)), S_OK);

    // a transparent pattern paints no transition but still tells every pass
    ASSERT_EQ(passes.Put(u"TransitionStyle", I2(2)), S_OK);
    ASSERT_EQ(passes.Put(u"PatternStyle", I2(1)), S_OK);
    passes.ClearEvents();
    ASSERT_EQ(Code(passes, u"ForceRepaint", {}), 0);
    seen.clear();
    for (const auto &e : passes.Events())
        if (e.name == u"PaintNotification" && e.args[1].iVal == 0) seen.emplace_back(e.args[0].iVal, 0);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
    EXPECT_EQ(Window(passes, 200, 150), Window(plain, 200, 150));
}

// The passes of a paint show a change a notification's handler makes to the
// image between them: two passes of no effect, the image inverted after the
// first; the window then holds the first pass's pixels of the image as it
// was and the second's of the inverted one, about half and half.
TEST_F(Fx, PassesAfterAHandlersChangeShowTheChangedImage) {
    // plain and inverted hold the two states in full, so each pixel of passes can be traced to one
    // of them.
    YxComTestHost &plain = Host(200, 150), &inverted = Host(200, 150), &passes = Host(200, 150);
    for (YxComTestHost *h : {&plain, &inverted, &passes}) GivePattern(*h, 90, 70);
    ASSERT_EQ(Code(inverted, u"Invert", {}), 0);
    ASSERT_EQ(Code(inverted, u"ForceRepaint", {}), 0);
    ASSERT_EQ(Code(plain, u"ForceRepaint", {}), 0);
    // Without this the Invert in the handler could repaint at once, and the window would no longer
    // show what the two passes left.
    ASSERT_EQ(passes.Put(u"AutoRepaint", Bool(false)), S_OK);
    ASSERT_EQ(passes.Put(u"PaintEffect", I2(1000)), S_OK);
    ASSERT_EQ(passes.Put(u"PaintMaxPasses", I2(2)), S_OK);
    // A handler gets the raw argument array, last argument first, so args[1] is the pass and
    // args[0] the image flag. Events(), used in the test before, lists them in the declared order.
    passes.OnEvent(u"PaintNotification", [](YxComTestHost &h, DISPID, VARIANT *args, UINT count) {
        // arguments come last first
        if (count == 2 && args[1].iVal == 1 && args[0].iVal == 1) {
            VARIANT r;
            VariantInit(&r);
            // Runs once, between pass 1 and pass 2, so the second pass has to read the image again
            // instead of a picture kept from the start of the paint.
            h.Call(u"Invert", {}, &r);
        }
    });
    ASSERT_EQ(Code(passes, u"ForceRepaint", {}), 0);
    const auto a = Window(plain, 200, 150), b = Window(inverted, 200, 150), got = Window(passes, 200, 150);
    size_t fromA = 0, fromB = 0;
    for (size_t i = 0; i < got.size(); i += 3) {
        // A pixel must match one of the two states exactly; a blend or a leftover of something
        // else fails here.
        const bool isA = std::equal(&got[i], &got[i] + 3, &a[i]), isB = std::equal(&got[i], &got[i] + 3, &b[i]);
        ASSERT_TRUE(isA || isB) << "pixel " << i / 3;
        // No byte equals 255 minus itself, so inside the image the two states always differ, and
        // pixels alike in both are ground that says nothing about the passes.
        if (std::equal(&a[i], &a[i] + 3, &b[i])) continue; // the ground around the image
        fromA += isA, fromB += isB;
    }
    // The image has 6300 pixels; at least 40 percent, more than 2520, must come from each state.
    // The share isn't fixed at exactly half.
    EXPECT_GT(fromA, 90u * 70 * 4 / 10);
    EXPECT_GT(fromB, 90u * 70 * 4 / 10);
}

// A frame of 5 + 2 + 3 pixels moves the image ten pixels in.
TEST_F(Fx, FrameMovesTheImageIn) {
    YxComTestHost &plain = Host(200, 150), &framed = Host(200, 150);
    GivePattern(plain, 60, 40);
    GivePattern(framed, 60, 40);
    ASSERT_EQ(framed.Put(u"FrameThickness", I2(5)), S_OK);
    ASSERT_EQ(framed.Put(u"FrameInnerThickness", I2(2)), S_OK);
    ASSERT_EQ(framed.Put(u"FrameOuterThickness", I2(3)), S_OK);
    ASSERT_EQ(framed.Put(u"FrameColor", I4(0x00FF00)), S_OK);
    EXPECT_EQ(Long(framed, u"FrameThickness"), 5);
    ASSERT_EQ(Code(plain, u"ForceRepaint", {}), 0);
    ASSERT_EQ(Code(framed, u"ForceRepaint", {}), 0);
    const std::vector<BYTE> p = Window(plain, 200, 150), f = Window(framed, 200, 150);
    // Compares each image pixel with the one ten to the right and ten down in the framed window,
    // so the frame must move the image without scaling or cutting it.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(f[((y + 10) * 200 + x + 10) * 3 + c], p[(y * 200 + x) * 3 + c]) << x << "," << y;
    // the flat band of the frame lies between the outer and the inner bevel
    const size_t band = (75 * 200 + 4) * 3;
    EXPECT_EQ(f[band], 0);
    EXPECT_EQ(f[band + 1], 255);
    EXPECT_EQ(f[band + 2], 0);
}

// What the transition styles hand the effects library, pass by pass.
TEST_F(Fx, TransitionTypesReachTheLibrary) {
    // Makes the control directly, with no host and no window, since PaintBehindImage is called
    // with a context of the test's own.
    IDispatch *disp = nullptr;
    ASSERT_EQ(YxComCreate<CYorlCtrl>(nullptr, DIID__DYorl, reinterpret_cast<void **>(&disp)), S_OK);
    CYorlCtrl *c = static_cast<CYorlCtrl *>(static_cast<_DYorl *>(disp));
    c->SetEffectCalls(&kRecording);
    HDC dc = CreateCompatibleDC(nullptr);
    // A new memory context has a surface of one pixel; this bitmap gives it the full 50 x 40 area.
    HBITMAP bmp = CreateCompatibleBitmap(dc, 50, 40);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
    HBRUSH brush = CreateSolidBrush(0);
    // Style 1 draws gradients: 0, 3 and 15 go to the library as 7, 10 and 22, seven higher, while
    // 1004 passes unchanged. Style 2 draws patterns: 0 stays 0, 5 becomes 4 and 7 becomes 6.
    // Pattern 1 is transparent and makes no call.
    const struct {
        SHORT transition, gradient, pattern;
        int64_t type; // -1: no call
    } cases[] = {{1, 3, 0, 10}, {1, 0, 0, 7}, {1, 15, 0, 22}, {1, 1004, 0, 1004}, {2, 0, 0, 0},
                 {2, 0, 5, 4},  {2, 0, 7, 6}, {2, 0, 1, -1}};
    c->put_PaintMaxPasses(2);
    c->put_GradientSteps(12);
    for (const auto &k : cases) {
        c->put_TransitionStyle(k.transition);
        c->put_GradientStyle(k.gradient);
        c->put_PatternStyle(k.pattern);
        g_calls.clear();
        const RECT area{0, 0, 50, 40};
        c->PaintBehindImage(dc, area, area, brush);
        if (k.type < 0) {
            EXPECT_TRUE(g_calls.empty());
            continue;
        }
        // One call is expected for each pass, with the pass number counted from 1. The assertion
        // also guards the indexing in the loop.
        ASSERT_EQ(g_calls.size(), 2u) << k.type;
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(g_calls[pass].args[0], k.type);
            EXPECT_EQ(g_calls[pass].args[3], 12);
            EXPECT_EQ(g_calls[pass].args[5], pass + 1);
            EXPECT_EQ(g_calls[pass].args[6], 2);
        }
    }
    SelectObject(dc, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    DeleteDC(dc);
    disp->Release();
}

// 3D shapes and text: the gradient background, the option word, and images
// taken only from what the toolkit gave out.
TEST_F(Fx, ShapesAndTextTakeOnlyToolkitImages) {
    YxComTestHost &host = Host();
    CYorlCtrl *c = Object(host);
    ASSERT_NE(c, nullptr);
    GivePattern(host, 80, 60);
    // From here on the effects are recorded and not painted, so the test looks at the arguments
    // and not at pixels.
    c->SetEffectCalls(&kRecording);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    ASSERT_EQ(host.Put(u"DrawPersistence", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"ShapeBackgroundStyle", I2(5)), S_OK);
    ASSERT_EQ(host.Put(u"ShapeLeft", I2(4)), S_OK);
    ASSERT_EQ(host.Put(u"ShapeTop", I2(6)), S_OK);
    g_calls.clear();
    // Width and height are still 0 here. The refusal must come before the library is called, so
    // the list stays empty.
    EXPECT_EQ(Code(host, u"DrawShape", {I2(7000), I4(0)}), 20001) << "a gradient of no width";
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(host.Put(u"ShapeWidth", I2(30)), S_OK);
    ASSERT_EQ(host.Put(u"ShapeHeight", I2(20)), S_OK);
    EXPECT_EQ(Code(host, u"DrawShape", {I2(7000), I4(0)}), 0);
    // A gradient background takes two steps: it is painted from 0, 0 into a context of its own,
    // and the shape then gets that context as its background image. So style 5 reaches the library
    // as 3, and the shape's box is 4, 6 to 34, 26, position plus size.
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].what, "gradient");
    EXPECT_EQ(g_calls[0].args, (std::vector<int64_t>{0, 0, 30, 20, 0, 16}));
    EXPECT_EQ(g_calls[1].args, (std::vector<int64_t>{7000, 4, 6, 34, 26, 0, 0, 30, 20, 3}));
    EXPECT_TRUE(g_calls[1].dc2);

    ASSERT_EQ(host.Put(u"ShapeBackgroundStyle", I2(3)), S_OK);
    Record image;
    Pattern(image.b, 16, 16);
    // The second handle is one off a real one: only an exact match may be accepted, not an address
    // near or inside a known block.
    const struct {
        LONG handle;
        SHORT code;
    } handles[] = {{4242, 20013}, {image.handle() + 1, 20013}, {image.handle(), 0}};
    Text t(u"Relief");
    ASSERT_EQ(host.Put(u"TextStyle", I2(5)), S_OK);
    ASSERT_EQ(host.Put(u"TextAlign", I2(7)), S_OK);
    ASSERT_EQ(host.Put(u"TextWordWrap", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"TextAngle", I2(450)), S_OK);
    for (const auto &h : handles) {
        g_calls.clear();
        // DrawShape and DrawText are tried with the same handle, so both must refuse it with the
        // same code and without a call to the library.
        EXPECT_EQ(Code(host, u"DrawShape", {I2(2000), I4(h.handle)}), h.code) << h.handle;
        EXPECT_EQ(Code(host, u"DrawText", {t.v(), I4(h.handle)}), h.code) << h.handle;
        EXPECT_EQ(g_calls.size(), h.code ? 0u : 2u);
        if (!h.code) {
            EXPECT_TRUE(g_calls[0].dc2);
            EXPECT_EQ(g_calls[1].args[4], 450);
            // The word packs several properties: 5 is the text style, word wrap adds 4096, and the
            // alignment 7 appears as 2 times 16 plus 1 times 256, the quotient and the remainder
            // of 7 by 3. Together they make 4389.
            EXPECT_EQ(g_calls[1].args[5], 5 + 2 * 16 + 1 * 256 + 4096);
            EXPECT_TRUE(g_calls[1].dc2);
        }
    }
    // Takes the recording table out of the control again, so nothing painted while the test is
    // wound up lands in g_calls.
    c->SetEffectCalls(nullptr);
}

// Persistent 3D shapes against the effects library called directly on a
// device context of the same picture, the gradient background included.
TEST_F(Fx, PersistentShapesEqualTheLibraryCalledDirectly) {
    YxComTestHost &host = Host();
    const int W = 90, H = 70;
    // The numbers come back as literals in the direct call below, so a change here needs the same
    // change there.
    const struct {
        const OLECHAR *name;
        LONG v;
    } props[] = {{u"DrawPersistence", -1},       {u"ShapeLeft", 8},
                 {u"ShapeTop", 6},               {u"ShapeWidth", 60},
                 {u"ShapeHeight", 44},           {u"PatternBackColor", 0x204080},
                 {u"PatternForeColor", 0x10E0A0}, {u"PatternStyle", 6},
                 {u"ShapeBorderColor", 0x0000C0}, {u"ShapeBorderStyle", 1},
                 {u"ShapeBorderThickness", 3},   {u"ShapeInnerBandStyle", 1},
                 {u"ShapeInnerBandThickness", 2}, {u"ShapeOuterBandStyle", 2},
                 {u"ShapeOuterBandThickness", 2}, {u"ShadowXDepth", 4},
                 {u"ShadowYDepth", 3},           {u"ShadowColor", 0x303030},
                 {u"GradientStyle", 1002},       {u"GradientStartColor", 0xFF0000},
                 {u"GradientEndColor", 0x00FF00}, {u"GradientSteps", 12}};
    for (const auto &p : props) {
        // The type of each value follows from the property's name: DrawPersistence is a boolean, a
        // name with Color in it is a long, and the others are shorts. A new row has to fit this
        // rule.
        const bool boolean = std::u16string(p.name) == u"DrawPersistence";
        ASSERT_EQ(host.Put(p.name, boolean ? Bool(p.v != 0) : std::u16string(p.name).find(u"Color") != std::u16string::npos
                                                                     ? I4(p.v)
                                                                     : I2(static_cast<SHORT>(p.v))),
                  S_OK)
            << std::string(p.name, p.name + std::char_traits<char16_t>::length(p.name));
    }
    // The library takes right and bottom, the control width and height: 8 + 60 is 68 and 6 + 44 is
    // 50.
    const RECT rc{8, 6, 68, 50};
    for (SHORT shape : {2000, 7000, 9001}) {
        for (SHORT back : {1, 2, 5}) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " back " << back);
            GivePattern(host, W, H);
            ASSERT_EQ(host.Put(u"ShapeBackgroundStyle", I2(back)), S_OK);
            EXPECT_EQ(Code(host, u"DrawShape", {I2(shape), I4(0)}), 0);
            struct_YORL_Bitmap ours{}, theirs{};
            ASSERT_EQ(getBitmap(host.Control(), &ours), 1);
            Pattern(&theirs, W, H);
            HDC dc = Y_CreateYorlDC(&theirs);
            ASSERT_NE(dc, nullptr);
            HDC mem = nullptr;
            HBITMAP bmp = nullptr;
            HGDIOBJ old = nullptr;
            RECT image{0, 0, 0, 0};
            uint32_t style = static_cast<uint32_t>(back);
            // Repeats by hand what the control does for style 5: a gradient the size of the shape
            // goes into a memory bitmap and is handed over as an image with style 3. For the other
            // styles mem stays null and the image box empty.
            if (back == 5) {
                mem = CreateCompatibleDC(dc);
                bmp = CreateCompatibleBitmap(dc, 60, 44);
                old = SelectObject(mem, reinterpret_cast<HGDIOBJ>(bmp));
                image = RECT{0, 0, 60, 44};
                ASSERT_EQ(Y_EfxGradientFillRect(mem, &image, 1002, 0xFF0000, 0x00FF00, 12), 1);
                style = 3;
            }
            SetROP2(dc, R2_COPYPEN);
            SetBkMode(dc, TRANSPARENT);
            // The white and grey band colours are not in the property table, so they stand for the
            // control's defaults, and the comparison checks those as well.
            EXPECT_EQ(Y_EfxDraw3dShape(dc, static_cast<uint32_t>(shape), &rc, 0x204080, mem, &image, style, 0x10E0A0, 6,
                                       0x0000C0, 1, 3, 0xFFFFFF, 0x808080, 1, 2, 0xFFFFFF, 0x808080, 2, 2, 4, 3, 0x303030,
                                       nullptr),
                      1);
            if (mem) {
                // The memory context may go only after the shape is drawn, since the library reads
                // the background from it. The old bitmap is selected back before ours is deleted.
                SelectObject(mem, old);
                DeleteObject(reinterpret_cast<HGDIOBJ>(bmp));
                DeleteDC(mem);
            }
            Y_DeleteYorlDC(dc);
            const std::vector<BYTE> a = Rgb(&ours), b = Rgb(&theirs);
            EXPECT_EQ(Diff(a, b, W), "");
            // Equal pictures would also result if neither side had drawn, so the result must
            // differ from the untouched pattern as well.
            struct_YORL_Bitmap start{};
            Pattern(&start, W, H);
            EXPECT_NE(Diff(a, Rgb(&start), W), "") << "nothing drawn";
            for (auto *x : {&ours, &theirs, &start}) Y_FreeBitmap(x);
        }
    }
}

TEST_F(Fx, TransparentTogglesTheWindowOnce) {
    YxComTestHost &host = Host();
    HWND w = host.ControlWindow();
    // A border is set first so that the 0 read further down is a change made by Transparent and
    // not the value the control began with.
    ASSERT_EQ(host.Put(u"BorderStyle", I2(1)), S_OK);
    for (int i = 0; i < 2; ++i) {
        // Put twice with the same value: the window style must be set, not flipped, so the second
        // round has to find it still there.
        ASSERT_EQ(host.Put(u"Transparent", Bool(true)), S_OK);
        EXPECT_NE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0) << i;
    }
    EXPECT_EQ(Long(host, u"AutoScroll"), 0);
    EXPECT_EQ(Long(host, u"BorderStyle"), 0);
    EXPECT_EQ(Long(host, u"Appearance"), 0);
    EXPECT_NE(Long(host, u"AutoRepaint"), 0);
    ASSERT_EQ(host.Put(u"Transparent", Bool(false)), S_OK);
    EXPECT_EQ(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
}

TEST_F(Fx, AlphaChannelOutAndIn) {
    YxComTestHost &host = Host();
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_CreateBitmap(&b, 1, 20, 10, 32, 4, nullptr, 0, nullptr, 0), 1);
    std::vector<BYTE> row(80);
    for (int y = 0; y < 10; ++y) {
        // The fourth byte tells its place as well: column times 10 plus row, at most 199, so it
        // never overflows. Column 5 in row 3 holds 53, the value looked up later.
        for (int x = 0; x < 20; ++x) row[x * 4] = 10, row[x * 4 + 1] = 20, row[x * 4 + 2] = 30, row[x * 4 + 3] = static_cast<BYTE>(x * 10 + y);
        Y_PutBitmapRow(&b, row.data(), y, 80);
    }
    Give(host, &b);
    Y_FreeBitmap(&b);
    // The property gives a global memory handle as a long. The memory is a bitmap structure, which
    // has to be locked before it can be read.
    const LONG h = Long(host, u"BitmapAlpha");
    ASSERT_NE(h, 0);
    auto *alpha = static_cast<struct_YORL_Bitmap *>(GlobalLock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(h))));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->nBitsPerPixel, 8);
    EXPECT_EQ(alpha->nWidth, 20);
    BYTE a[20] = {};
    Y_GetBitmapRow(alpha, a, 3, 20);
    EXPECT_EQ(a[5], 53);
    // an inverted channel goes back in
    Record inv;
    // The copy is taken while the channel is still locked; the structure must not be used after
    // the unlock.
    ASSERT_EQ(Y_CopyBitmap(inv.b, alpha), 1);
    GlobalUnlock(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(h)));
    for (int y = 0; y < 10; ++y) {
        Y_GetBitmapRow(inv.b, a, y, 20);
        for (BYTE &v : a) v = static_cast<BYTE>(255 - v);
        Y_PutBitmapRow(inv.b, a, y, 20);
    }
    EXPECT_EQ(host.Put(u"BitmapAlpha", I4(inv.handle())), S_OK);
    struct_YORL_Bitmap back{};
    ASSERT_EQ(getBitmap(host.Control(), &back), 1);
    Y_GetBitmapRow(&back, row.data(), 3, 80);
    // Four bytes a pixel with alpha last: column 5 has it at byte 23, and 53 has become 202.
    EXPECT_EQ(row[5 * 4 + 3], 255 - 53);
    Y_FreeBitmap(&back);
    // a bare integer is no bitmap
    EXPECT_EQ(host.Put(u"BitmapAlpha", I4(777)), DISP_E_EXCEPTION);
    EXPECT_EQ(Raised(host), 0x800A0000u + 20013);
    // Zero is accepted without an error, unlike the unknown number before it.
    EXPECT_EQ(host.Put(u"BitmapAlpha", I4(0)), S_OK);
}

// ---- bitmap lists and animation --------------------------------------------------------------
namespace {

// A three-frame animation on a 48 x 36 screen, in four colours.
void Frames(const ScratchDir &d) {
    // Each picture is the one before with one more rectangle, so neighbouring frames differ only
    // in a small area. An optimised GIF may then store just that area, and playback has to build
    // the rest from earlier frames.
    ASSERT_TRUE(Tool(d, "/usr/bin/convert -size 48x36 xc:white -fill red -draw 'rectangle 4,4 20,16' -depth 8 '" +
                            d.File("f0.ppm") + "'"));
    ASSERT_TRUE(Tool(d, "/usr/bin/convert '" + d.File("f0.ppm") + "' -fill blue -draw 'rectangle 24,10 40,30' '" +
                            d.File("f1.ppm") + "'"));
    ASSERT_TRUE(Tool(d, "/usr/bin/convert '" + d.File("f1.ppm") + "' -fill lime -draw 'rectangle 2,20 12,34' '" +
                            d.File("f2.ppm") + "'"));
}

struct Frame {
    std::vector<BYTE> rgb;
};

std::vector<Frame> Coalesced(const ScratchDir &d, const std::string &gif) {
    std::vector<Frame> out;
    // ImageMagick numbers the files from c0.ppm on; the loop reads until the first number that is
    // missing.
    EXPECT_TRUE(Tool(d, "/usr/bin/convert '" + gif + "' -coalesce -depth 8 '" + d.File("c%d.ppm") + "'"));
    for (int i = 0;; ++i) {
        const std::string f = d.File("c" + std::to_string(i) + ".ppm");
        if (access(f.c_str(), R_OK) != 0) break;
        const pnm_oracle::Image im = pnm_oracle::ReadPnm(f);
        Frame fr;
        for (uint32_t s : im.samples) fr.rgb.push_back(static_cast<BYTE>(s));
        out.push_back(fr);
        // Removed after reading, because the function runs again for the next GIF, and files left
        // over would be counted as its frames.
        std::remove(f.c_str());
    }
    return out;
}

int PlaybackIndex(CYorlCtrl *c) {
    // The start value of -1 stays if the library gives no index, and the caller's check for at
    // least 0 then fails with a clear message.
    int i = -1;
    Y_GetPlaybackIndex(c->Fx().playback, &i);
    return i;
}

} // namespace

// Looping and non-looping GIFs from ImageMagick and gifsicle, handed over page
// by page or read by Load, and played on the virtual clock: every canvas is
// the coalesced frame.
TEST_F(Fx, GifsPlayAsTheirCoalescedFrames) {
    Frames(dir);
    const std::string f0 = dir.File("f0.ppm"), f1 = dir.File("f1.ppm"), f2 = dir.File("f2.ppm");
    // A loop count of 0 makes this GIF repeat without end. The gifsicle call below names no loop,
    // so its file plays once.
    ASSERT_TRUE(Tool(dir, "/usr/bin/convert -delay 10 -loop 0 '" + f0 + "' '" + f1 + "' '" + f2 + "' -layers Optimize '" +
                              dir.File("im.gif") + "'"));
    for (const char *f : {"f0", "f1", "f2"})
        ASSERT_TRUE(Tool(dir, "/usr/bin/convert '" + dir.File(std::string(f) + ".ppm") + "' '" + dir.File(std::string(f) + ".gif") + "'"));
    ASSERT_TRUE(Tool(dir, "/usr/bin/gifsicle -O2 --delay 10 '" + dir.File("f0.gif") + "' '" + dir.File("f1.gif") + "' '" +
                              dir.File("f2.gif") + "' > '" + dir.File("gs.gif") + "'"));
    const struct {
        const char *file;
        bool loops, load;
    } cases[] = {{"im.gif", true, false}, {"gs.gif", false, false}, {"im.gif", true, true}, {"gs.gif", false, true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.file) + (k.load ? " through Load" : " page by page"));
        const std::string gif = dir.File(k.file);
        const std::vector<Frame> want = Coalesced(dir, gif);
        ASSERT_EQ(want.size(), 3u);
        YxComTestHost &host = Host();
        CYorlCtrl *c = Object(host);
        ASSERT_EQ(host.Put(u"AutoAnimate", Bool(true)), S_OK);
        host.ClearEvents();
        HBITMAPLIST pages = nullptr;
        struct_file_information info{};
        // The file is read here too, for the page count and the file information that the
        // control's own methods are asked about.
        ASSERT_EQ(Y_LoadBitmapList(gif.c_str(), &pages, 0, 0, nullptr, &info), 1);
        EXPECT_EQ(c->AnimatedLoad(info), k.loops);
        uint32_t n = 0;
        Y_GetBitmapListCount(pages, &n);
        ASSERT_EQ(n, 3u);
        if (k.load) {
            // every page of the file; a looping one plays from its first page on
            const Text name(std::u16string(gif.begin(), gif.end()).c_str());
            // The last argument, -1, asks for every page; other tests pass 1 for a single one.
            EXPECT_EQ(Code(host, u"Load", {name.v(), I2(0), I4(1), I4(-1)}), 0);
            EXPECT_EQ(c->Playing(), k.loops);
            EXPECT_EQ(Long(host, u"InfoAnimation") != 0, k.loops);
            EXPECT_EQ(Long(host, u"InfoAnimationWidth"), 48);
        } else {
            // the pages handed over one by one, as a load does
            c->SetLoading(true);
            for (uint32_t i = 0; i < n; ++i) {
                // item is what the list holds and isn't freed here; page is a copy of it, which
                // the loop frees after handing it over. Begin and commit come as a pair for each
                // page, all of them between the two SetLoading calls.
                struct_YORL_Bitmap item{}, page{};
                Y_GetBitmapListItem(pages, i, &item);
                ASSERT_EQ(Y_CopyBitmap(&page, &item), 1);
                c->BeginLoadedPage(info, page);
                EXPECT_EQ(c->CommitLoadedPage(info, &page, true), 1);
                Y_FreeBitmap(&page);
            }
            c->SetLoading(false);
        }
        Y_DestroyBitmapList(pages);
        // A file that plays once isn't started by loading it, even with AutoAnimate on. The test
        // gives the animation its size from the file and starts it by hand.
        if (!k.loops) {
            EXPECT_FALSE(c->Playing());
            ASSERT_EQ(host.Put(u"AnimationWidth", R4(static_cast<float>(info.AnimationWidth))), S_OK);
            ASSERT_EQ(host.Put(u"AnimationHeight", R4(static_cast<float>(info.AnimationHeight))), S_OK);
            ASSERT_EQ(host.Put(u"AnimationEnable", Bool(true)), S_OK);
        }
        ASSERT_TRUE(c->Playing());
        EXPECT_EQ(Long(host, u"AnimationLoop") != 0, k.loops);
        EXPECT_EQ(Long(host, u"BitmapListCount"), 3);
        std::vector<bool> seen(3, false);
        int shown = 0;
        for (int step = 0; step < 12 && c->Playing(); ++step) {
            // The GIF delay of 10 is in hundredths of a second, so each step moves the clock by
            // 100 ms, one frame. Without the pump the timer's message would never be handled.
            YxTestAdvanceClock(step ? 100 : 10); // a timer of 0 ms waits the shortest a timer can
            YxTestPump();
            // The pump may have handled the end of the animation; there is then no playback left
            // to ask for an index.
            if (!c->Playing()) break;
            const int i = PlaybackIndex(c);
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 3);
            struct_YORL_Bitmap *canvas = c->Bitmap();
            ASSERT_EQ(canvas->nWidth, 48);
            ASSERT_EQ(canvas->nHeight, 36);
            // The index comes from the playback and not from counting steps, so the check holds in
            // any round of a loop. RgbOf is needed as the canvas need not have 24 bits.
            EXPECT_EQ(Diff(RgbOf(canvas), want[static_cast<size_t>(i)].rgb, 48), "") << "frame " << i << " step " << step;
            seen[static_cast<size_t>(i)] = true;
            ++shown;
        }
        EXPECT_EQ(seen, std::vector<bool>(3, true));
        std::vector<bool> animate;
        for (const auto &e : host.Events())
            if (e.name == u"Animate") animate.push_back(e.args[0].boolVal != 0);
        // Twelve steps let a three-frame loop go round more than once, hence at least six frames
        // shown and a single start event. The file that plays once must also report its stop and
        // switch the property off.
        if (k.loops) {
            EXPECT_TRUE(c->Playing()) << "a looping file goes on";
            EXPECT_GE(shown, 6);
            EXPECT_EQ(animate, std::vector<bool>{true});
        } else {
            EXPECT_FALSE(c->Playing());
            EXPECT_EQ(animate, (std::vector<bool>{true, false}));
            EXPECT_EQ(Long(host, u"AnimationEnable"), 0);
            // the last page handed over is shown again; Load shows the first page
            EXPECT_EQ(Long(host, u"BitmapListIndex"), k.load ? 0 : 2);
        }
    }
}

// A frame delay above what a timer takes is waited in full, through the cap.
TEST_F(Fx, LongFrameDelaysAreWaitedThroughTheCap) {
    YxComTestHost &host = Host();
    CYorlCtrl *c = Object(host);
    GivePattern(host, 20, 10);
    Record second;
    Pattern(second.b, 20, 10);
    ASSERT_EQ(Code(host, u"InsertBitmapListItem", {I2(-1), I4(second.handle())}), 0);
    // BitmapDelay belongs to the item shown at the time, so the index is moved to 1 for the second
    // delay and back to 0 before the start. Item 0 then waits 40000 ms and item 1 waits 100.
    ASSERT_EQ(host.Put(u"BitmapDelay", I4(40000)), S_OK);
    ASSERT_EQ(host.Put(u"BitmapListIndex", I2(1)), S_OK);
    ASSERT_EQ(host.Put(u"BitmapDelay", I4(100)), S_OK);
    ASSERT_EQ(host.Put(u"BitmapListIndex", I2(0)), S_OK);
    ASSERT_EQ(host.Put(u"AnimationWidth", R4(20)), S_OK);
    ASSERT_EQ(host.Put(u"AnimationHeight", R4(10)), S_OK);
    ASSERT_EQ(host.Put(u"AnimationBitsPerPixel", I2(24)), S_OK);
    ASSERT_EQ(host.Put(u"AnimationLoop", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"AnimationEnable", Bool(true)), S_OK);
    // Brings up the first frame; the 40000 ms are counted from here.
    YxTestAdvanceClock(10);
    YxTestPump();
    ASSERT_EQ(PlaybackIndex(c), 0);
    // The three waits make 39766 ms, still 234 short of the delay. Timers that fire on the way
    // must set up the rest of the wait and not show the next frame; the advance by 234 after the
    // loop completes it.
    for (DWORD t : {16000u, 16766u, 7000u}) {
        YxTestAdvanceClock(t);
        YxTestPump();
        EXPECT_EQ(PlaybackIndex(c), 0) << "still waiting";
    }
    YxTestAdvanceClock(234);
    YxTestPump();
    EXPECT_EQ(PlaybackIndex(c), 1);
    ASSERT_EQ(host.Put(u"AnimationEnable", Bool(false)), S_OK);
}

// The window going while an animation plays stops it on the way: the timer
// finds nothing left, and the control, its canvas and its list all go.
TEST_F(Fx, AnAnimationPlayingWhenTheWindowGoes) {
    {
        // what the first control of the process sets up once stays
        YxComTestHost first;
        ASSERT_EQ(first.Create(u"Yorl.YorlCtrl.121", "YorlFxHost", 100, 80), S_OK);
        first.Destroy();
    }
    // Taken after the first control has come and gone, so that only what the second one leaves
    // behind can make a difference.
    YxLiveCounts before{};
    YxTestLiveCounts(&before);
    {
        // The block ends before the second count, so the host and the extra bitmap, whose
        // destructor frees a global block, are gone by then.
        YxComTestHost host;
        ASSERT_EQ(host.Create(u"Yorl.YorlCtrl.121", "YorlFxHost", 100, 80), S_OK);
        CYorlCtrl *c = Object(host);
        GivePattern(host, 20, 10);
        Record second;
        Pattern(second.b, 20, 10);
        ASSERT_EQ(Code(host, u"InsertBitmapListItem", {I2(-1), I4(second.handle())}), 0);
        ASSERT_EQ(host.Put(u"AnimationWidth", R4(20)), S_OK);
        ASSERT_EQ(host.Put(u"AnimationHeight", R4(10)), S_OK);
        ASSERT_EQ(host.Put(u"AnimationBitsPerPixel", I2(24)), S_OK);
        ASSERT_EQ(host.Put(u"AnimationLoop", Bool(true)), S_OK);
        ASSERT_EQ(host.Put(u"AnimationEnable", Bool(true)), S_OK);
        YxTestAdvanceClock(10);
        YxTestPump();
        ASSERT_TRUE(c->Playing());
        // From this line on c points to a destroyed object and must not be used. The clock is
        // moved past several frames so that a timer left running would have its chance to fire.
        host.Destroy(); // the control is gone with it
        YxTestAdvanceClock(500);
        YxTestPump();
    }
    YxLiveCounts after{};
    YxTestLiveCounts(&after);
    EXPECT_EQ(after.nWindows, before.nWindows);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
}

TEST_F(Fx, ListEdgeCases) {
    // One control is carried through the whole test, and each part starts from the list, index and
    // switch that the part before it left.
    YxComTestHost &host = Host();
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    GivePattern(host, 30, 20);
    // Giving a control a bitmap already makes a list with that one item.
    EXPECT_EQ(Long(host, u"BitmapListCount"), 1);
    Record extra;
    Pattern(extra.b, 12, 8);
    // an index of -1 appends; integers that name no bitmap are refused
    EXPECT_EQ(Code(host, u"InsertBitmapListItem", {I2(-1), I4(extra.handle())}), 0);
    EXPECT_EQ(Code(host, u"InsertBitmapListItem", {I2(0), I4(31337)}), 20013);
    EXPECT_EQ(Code(host, u"InsertBitmapListItem", {I2(0), I4(0)}), 20013);
    // The two refused calls added nothing, and the append left the shown item alone: index 0,
    // still 30 wide.
    EXPECT_EQ(Long(host, u"BitmapListCount"), 2);
    EXPECT_EQ(Long(host, u"BitmapListIndex"), 0);
    EXPECT_EQ(Long(host, u"BitmapWidth"), 30);
    // out of range, raised whatever the switch says
    EXPECT_EQ(host.Put(u"BitmapListIndex", I2(2)), DISP_E_EXCEPTION);
    EXPECT_EQ(Raised(host), 0x800A0000u + 20013);
    ASSERT_EQ(host.Put(u"BitmapListIndex", I2(1)), S_OK);
    EXPECT_EQ(Long(host, u"BitmapWidth"), 12);
    // an item put in before the shown one moves it on, and neither is lost
    Record first;
    Pattern(first.b, 7, 5);
    // The list now holds widths 7, 30 and 12. The shown item moves from index 1 to 2, and the
    // index must follow it so that the same picture stays in view.
    EXPECT_EQ(Code(host, u"InsertBitmapListItem", {I2(0), I4(first.handle())}), 0);
    EXPECT_EQ(Long(host, u"BitmapListIndex"), 2);
    EXPECT_EQ(Long(host, u"BitmapWidth"), 12);
    ASSERT_EQ(host.Put(u"BitmapListIndex", I2(0)), S_OK);
    EXPECT_EQ(Long(host, u"BitmapWidth"), 7);
    ASSERT_EQ(host.Put(u"BitmapListIndex", I2(1)), S_OK);
    EXPECT_EQ(Long(host, u"BitmapWidth"), 30);
    // The arguments are the first index and the number of items. Deleting item 0 leaves 30 and 12,
    // and index 1, which showed 30, now shows 12.
    EXPECT_EQ(Code(host, u"DeleteBitmapListItems", {I2(0), I2(1)}), 0);
    EXPECT_EQ(Long(host, u"BitmapListIndex"), 1) << "the index stays, cut to the count";
    EXPECT_EQ(Long(host, u"BitmapWidth"), 12);
    // the palette has 256 entries
    ASSERT_EQ(host.Put(u"AnimationPalette", I4(0x123456), {I2(255)}), S_OK);
    EXPECT_EQ(Long(host, u"AnimationPalette", {I2(255)}), 0x123456);
    VARIANT r;
    VariantInit(&r);
    // The same index is read twice: with method errors off the call succeeds, with them on it
    // raises. The entries run from 0 to 255.
    ASSERT_EQ(host.Get(u"AnimationPalette", &r, {I2(256)}), S_OK);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Get(u"AnimationPalette", &r, {I2(256)}), DISP_E_EXCEPTION);
    EXPECT_EQ(Raised(host), 0x800A0000u + 20013);
    // the background of an animation: only a bitmap the toolkit gave out
    EXPECT_EQ(host.Put(u"AnimationBitmap", I4(31337)), DISP_E_EXCEPTION);
    EXPECT_EQ(Raised(host), 0x800A0000u + 20013);
    EXPECT_EQ(Long(host, u"AnimationBitmap"), 0);
    ASSERT_EQ(host.Put(u"AnimationBitmap", I4(extra.handle())), S_OK);
    // The control hands out a handle of its own, so the client's bitmap isn't the one it draws
    // from.
    const LONG background = Long(host, u"AnimationBitmap");
    EXPECT_NE(background, 0);
    EXPECT_NE(background, extra.handle()) << "a copy of its own";
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);

    // while playing, moving to another item changes nothing and succeeds
    ASSERT_EQ(host.Put(u"AnimationWidth", R4(30)), S_OK);
    ASSERT_EQ(host.Put(u"AnimationHeight", R4(20)), S_OK);
    ASSERT_EQ(host.Put(u"AnimationBitsPerPixel", I2(24)), S_OK);
    ASSERT_EQ(host.Put(u"AnimationEnable", Bool(true)), S_OK);
    EXPECT_NE(Long(host, u"AnimationEnable"), 0);
    // The put answers S_OK but is ignored, which only the reading of the index shows. Deleting
    // items during playback is refused openly, with 20016.
    EXPECT_EQ(host.Put(u"BitmapListIndex", I2(0)), S_OK);
    EXPECT_EQ(Long(host, u"BitmapListIndex"), 1);
    EXPECT_EQ(Code(host, u"DeleteBitmapListItems", {I2(0), I2(1)}), 20016);
    ASSERT_EQ(host.Put(u"AnimationEnable", Bool(false)), S_OK);
    // After the animation stops, the list item is shown again in place of the canvas.
    EXPECT_EQ(Long(host, u"BitmapWidth"), 12);

    // deleting every item leaves no list and an empty bitmap
    EXPECT_EQ(Code(host, u"DeleteBitmapListItems", {I2(0), I2(2)}), 0);
    EXPECT_EQ(Long(host, u"BitmapListCount"), 0);
    EXPECT_EQ(Long(host, u"BitmapListIndex"), 0);
    EXPECT_EQ(Long(host, u"BitmapList"), 0);
    EXPECT_EQ(Long(host, u"Bitmap"), 0);
    EXPECT_EQ(Code(host, u"DeleteBitmapListItems", {I2(0), I2(2)}), 0) << "no list: nothing to do";

    // a list given by move empties the client's, by copy leaves it
    for (bool move : {true, false}) {
        HBITMAPLIST client = nullptr;
        ASSERT_EQ(Y_CreateBitmapList(&client), 1);
        for (int i = 0; i < 2; ++i) {
            // The items are 10 and 11 pixels wide, so the width tells which one is shown. They
            // aren't freed here: the insert hands them to the list, which is destroyed in the end.
            struct_YORL_Bitmap b{};
            Pattern(&b, 10 + i, 10);
            ASSERT_EQ(Y_InsertBitmapListItem(client, 0xFFFFFFFFu, &b), 1);
        }
        ASSERT_EQ(host.Put(u"RefBitmapList", Bool(move)), S_OK);
        ASSERT_EQ(host.Put(u"BitmapList", I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(client)))), S_OK);
        // Starts at 9, which is neither of the two counts expected, so a call that fails to set it
        // is noticed.
        uint32_t left = 9;
        Y_GetBitmapListCount(client, &left);
        EXPECT_EQ(left, move ? 0u : 2u);
        EXPECT_EQ(Long(host, u"BitmapListCount"), 2);
        EXPECT_EQ(Long(host, u"BitmapWidth"), 10);
        // The client destroys its list in both rounds: a move takes the items but leaves the
        // emptied list with its owner.
        Y_DestroyBitmapList(client);
    }
    // the client deletes the shown item through the list's handle: the count
    // notices, the index follows and the bitmap is read again
    ASSERT_EQ(host.Put(u"BitmapListIndex", I2(1)), S_OK);
    EXPECT_EQ(Long(host, u"BitmapWidth"), 11);
    auto own = reinterpret_cast<HBITMAPLIST>(static_cast<uintptr_t>(Long(host, u"BitmapList")));
    // Goes past the control, straight to its list. The control learns of it only when a property
    // is read, here BitmapListCount.
    ASSERT_EQ(Y_DeleteBitmapListItems(own, 1, 1), 1);
    // Cleared after the deletion on purpose: the one Change counted below has to come from the
    // control noticing, and the further reads must not raise a second.
    host.ClearEvents();
    EXPECT_EQ(Long(host, u"BitmapListCount"), 1);
    EXPECT_EQ(Long(host, u"BitmapListIndex"), 0);
    EXPECT_EQ(Long(host, u"BitmapWidth"), 10);
    int changes = 0;
    for (const auto &e : host.Events()) changes += e.name == u"Change";
    EXPECT_EQ(changes, 1);
    // a value that names no list empties the control and is refused
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Put(u"BitmapList", I4(31337)), DISP_E_EXCEPTION);
    EXPECT_EQ(Raised(host), 0x800A0000u + 20013);
    // Unlike a refused bitmap handle, which leaves the list as it was, a bad list value has
    // already emptied it when the error is raised.
    EXPECT_EQ(Long(host, u"BitmapListCount"), 0);
}

// ---- scanning --------------------------------------------------------------------------------------
namespace {

using scan_pnm::ParsePnm;
using scan_pnm::Pnm;

// The bitmap's rows against scanimage's samples (colour in blue-green-red order).
void ExpectSame(struct_YORL_Bitmap &bm, const Pnm &p, const std::string &what) {
    ASSERT_EQ(bm.nWidth, p.width) << what;
    ASSERT_EQ(bm.nHeight, p.height) << what;
    // Kind 4 is one bit a pixel, 5 is grey and 6 is colour. One row of 100 pixels therefore takes
    // 13, 100 or 300 bytes.
    const int channels = p.kind == '6' ? 3 : 1;
    const size_t pnmRow = p.kind == '4' ? size_t(p.width + 7) / 8 : size_t(p.width) * channels;
    // Checked before the loop, which reads the scan data by computed offsets and would otherwise
    // run past a short file.
    ASSERT_GE(p.bytes.size(), pnmRow * p.height) << what;
    std::vector<uint8_t> row(static_cast<size_t>(bm.nBytesPerLine));
    // A bitmap seen from the bottom left keeps its last row first, so row 0 of the scan is read
    // from row height - 1.
    const bool bottomUp = bm.nViewPerspective == BOTTOM_LEFT;
    int bad = 0;
    for (int y = 0; y < p.height && bad < 3; ++y) {
        ASSERT_GT(Y_GetBitmapRow(&bm, row.data(), bottomUp ? p.height - 1 - y : y, static_cast<uint32_t>(pnmRow)), 0);
        const auto *s = reinterpret_cast<const uint8_t *>(p.bytes.data()) + size_t(y) * pnmRow;
        for (int x = 0; x < p.width && bad < 3; ++x)
            for (int c = 0; c < channels; ++c) {
                uint32_t want, got;
                if (p.kind == '4') {
                    // The leftmost pixel is the highest bit: column 10 is in byte 1, shifted by 5.
                    // Bits are compared as they stand, with no exchange of black and white.
                    want = (s[x / 8] >> (7 - x % 8)) & 1;
                    got = (row[size_t(x / 8)] >> (7 - x % 8)) & 1;
                } else {
                    want = s[size_t(x) * channels + size_t(c)];
                    // The colour order is turned round on our side: sample 0 of the scan, red, is
                    // byte 2 of the pixel. With one channel the index is 0 either way.
                    got = row[size_t(x) * channels + size_t(channels - 1 - c)];
                }
                if (want != got) {
                    ADD_FAILURE() << what << ": sample " << c << " at " << x << "," << y << " is " << got
                                  << ", scanimage " << want;
                    // The loops over rows and columns end after three differences, so a wholly
                    // wrong picture doesn't flood the report.
                    ++bad;
                }
            }
    }
}

} // namespace

TEST_F(Fx, AcquiredPagesEqualScanimage) {
    YxComTestHost &host = Host();
    YxTwainScriptReset();
    YxTwainSetInstalled(3);
    Text source(u"SANE test");
    ASSERT_EQ(host.Put(u"TwainSourceName", source.v()), S_OK);
    ASSERT_EQ(host.Put(u"TwainFlags", I2(0)), S_OK);
    ASSERT_EQ(host.Put(u"TwainRes", I2(40)), S_OK);
    // Each row names the same mode twice, once as control properties and once as scanimage
    // options. The resolution of 40 also stands on both sides and has to be changed in both.
    const struct {
        SHORT pixelType, bits;
        const char *args;
    } modes[] = {{2, 8, "--mode Color"}, {1, 8, "--mode Gray --depth 8"}, {0, 1, "--mode Gray --depth 1"}};
    for (const auto &m : modes) {
        ASSERT_EQ(host.Put(u"TwainPixelType", I2(m.pixelType)), S_OK);
        ASSERT_EQ(host.Put(u"TwainBits", I2(m.bits)), S_OK);
        host.ClearEvents();
        EXPECT_EQ(Code(host, u"TwainAcquire", {I4(0)}), 0) << m.args;
        struct_YORL_Bitmap bm{};
        ASSERT_EQ(getBitmap(host.Control(), &bm), 1) << m.args;
        // Scans the same test picture from the same kind of device by another route, with a home
        // and temp folder inside the scratch folder.
        const std::string pnm = pnm_oracle::Capture(scan_pnm::ScanImageCommand(
            std::string("-d test --test-picture 'Color pattern' ") + m.args + " --resolution 40 --format=pnm",
            "env HOME='" + dir.path + "' TMPDIR='" + dir.path + "' /usr/bin/"));
        ExpectSame(bm, ParsePnm(pnm), m.args);
        Y_FreeBitmap(&bm);
        int changes = 0;
        for (const auto &e : host.Events()) changes += e.name == u"Change";
        EXPECT_GE(changes, 1);
    }
    // The session with the first source is closed before another source name is tried.
    Code(host, u"TwainCloseSession", {I4(0)});

    // a failed acquisition leaves no image
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    Text none(u"No Such Source");
    ASSERT_EQ(host.Put(u"TwainSourceName", none.v()), S_OK);
    // A range is accepted because the exact number isn't the point here. What counts is that the
    // page of the last scan is gone: Bitmap reads 0.
    const SHORT code = Code(host, u"TwainAcquire", {I4(0)});
    EXPECT_GE(code, 20079);
    EXPECT_LE(code, 20094);
    EXPECT_EQ(Long(host, u"Bitmap"), 0);
    Code(host, u"TwainCloseSession", {I4(0)});
}

// A page handler that turns the event off ends the acquisition after that
// page, as a success; the properties keep their ranges.
TEST_F(Fx, TwainPageHandlerStopsAndPropertiesKeepTheirRanges) {
    YxComTestHost &host = Host();
    YxTwainScriptReset();
    YxTwainSetInstalled(3);
    // The source offers three pages and TwainMaxPages allows three, so if fewer arrive, the
    // handler is the cause.
    YxTwainScriptGet()->nPages = 3;
    Text source(u"Test Source");
    ASSERT_EQ(host.Put(u"TwainSourceName", source.v()), S_OK);
    ASSERT_EQ(host.Put(u"TwainFlags", I2(0)), S_OK);
    ASSERT_EQ(host.Put(u"TwainMaxPages", I4(3)), S_OK);
    ASSERT_EQ(host.Put(u"EnableTwainEvent", Bool(true)), S_OK);
    // every page in turn becomes the image
    int pages = 0;
    bool stop = false;
    // pages and stop are captured by reference, so the second run changes the behaviour without a
    // new handler. The event is still on when that run starts, since the first one never cleared
    // it.
    host.OnEvent(u"TwainPage", [&pages, &stop](YxComTestHost &h, DISPID, VARIANT *, UINT) {
        ++pages;
        if (stop) h.Put(u"EnableTwainEvent", Bool(false));
    });
    EXPECT_EQ(Code(host, u"TwainAcquire", {I4(0)}), 0);
    EXPECT_EQ(pages, 3);
    // Each page replaces the one before it in the list instead of being added, so three pages
    // leave one item.
    EXPECT_EQ(Long(host, u"BitmapListCount"), 1);
    Code(host, u"TwainCloseSession", {I4(0)});
    pages = 0;
    stop = true;
    EXPECT_EQ(Code(host, u"TwainAcquire", {I4(0)}), 0);
    EXPECT_EQ(pages, 1);
    EXPECT_GT(Long(host, u"BitmapWidth"), 0);
    Code(host, u"TwainCloseSession", {I4(0)});

    // reads is what the property gives back and can differ from what was put: the three Enable
    // properties are numbers, and a true of -1 is kept as 1. For refused rows the column isn't
    // used.
    const struct {
        const OLECHAR *name;
        SHORT v, reads;
        bool ok;
    } cases[] = {{u"TwainIntensity", 1500, 0, false}, {u"TwainIntensity", 2000, 2000, true},
                 {u"TwainIntensity", -1000, -1000, true}, {u"TwainContrast", 1001, 0, false},
                 {u"EnableTwainDuplex", -1, 1, true},  {u"EnableTwainDuplex", 2, 0, false},
                 {u"EnableTwainDuplex", 2000, 2000, true}, {u"EnableTwainFeeder", -1, 1, true},
                 {u"EnableTwainFeeder", 3, 0, false},  {u"EnableTwainAutoFeed", 2, 2, true}};
    for (const auto &c : cases) {
        const HRESULT hr = host.Put(c.name, I2(c.v));
        EXPECT_EQ(hr, c.ok ? S_OK : DISP_E_EXCEPTION) << c.v;
        if (c.ok) EXPECT_EQ(Long(host, c.name), c.reads) << c.v;
        else EXPECT_EQ(Raised(host), 0x800A017Cu);
    }

    // the source list, and a null string at its end
    EXPECT_EQ(Code(host, u"TwainEnumSources", {I4(0)}), 0);
    // Names are counted from 0, so with two sources index 1 is the last name and index 2, the
    // count, is the end mark.
    const LONG count = Long(host, u"TwainSourceCount");
    ASSERT_EQ(count, 2);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Get(u"TwainSourceList", &r, {I2(1)}), S_OK);
    EXPECT_EQ(std::u16string(r.bstrVal), u"SANE test");
    VariantClear(&r);
    ASSERT_EQ(host.Get(u"TwainSourceList", &r, {I2(static_cast<SHORT>(count))}), S_OK);
    // The end is an empty result of string type, not an error, so a caller can read names until it
    // meets a null one.
    EXPECT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(r.bstrVal, nullptr);
    VariantClear(&r);
}

// Files: the format handler's answer decides, the file handler hears each
// file and a cleared switch stops after it; the bitmap is left alone.
TEST_F(Fx, TwainFilesAndTheirFormats) {
    YxComTestHost &host = Host();
    // Gives the control an image 16 wide; the same width at the end shows that transfers to files
    // don't touch it.
    GivePattern(host, 16, 12);
    YxTwainScriptReset();
    YxTwainSetInstalled(3);
    YxTwainScript &script = *YxTwainScriptGet();
    script.nPages = 3;
    // Takes the next free slot and counts it in one step. The source then offers two file formats,
    // 0 and 2, in that order.
    YxTwainCapScript &formats = script.aCaps[script.nCaps++];
    formats.uCap = ICAP_IMAGEFILEFORMAT;
    formats.uConType = TWON_ENUMERATION;
    formats.uItemType = TWTY_UINT16;
    formats.uCount = 2;
    formats.aItems[0] = 0;
    formats.aItems[1] = 2;
    Text source(u"Test Source");
    ASSERT_EQ(host.Put(u"TwainSourceName", source.v()), S_OK);
    ASSERT_EQ(host.Put(u"TwainFlags", I2(0)), S_OK);
    ASSERT_EQ(host.Put(u"TwainMaxPages", I4(3)), S_OK);
    ASSERT_EQ(host.Put(u"EnableTwainFileFormatEvent", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"EnableTwainFileEvent", Bool(true)), S_OK);
    std::vector<LONG> offered;
    std::vector<std::u16string> files;
    // Any negative value makes the handler abort; any other lets it choose.
    LONG answer = -1;
    // The control reads the answer from TwainFileFormatStatus once the handler returns. Format 0
    // is answered with 2, which picks it, and format 2 with 1, which passes it by, so both are
    // offered but the files are written in format 0.
    host.OnEvent(u"TwainFileFormat", [&](YxComTestHost &h, DISPID, VARIANT *args, UINT) {
        offered.push_back(args[0].lVal);
        // abort, or choose the first format offered and look at the rest
        h.Put(u"TwainFileFormatStatus", I4(answer < 0 ? answer : args[0].lVal == 0 ? 2 : 1));
    });
    // Turning the event off at the second file must end the run before the third page. A null name
    // is stored as an empty string, since a string can't be built from null.
    host.OnEvent(u"TwainFile", [&](YxComTestHost &h, DISPID, VARIANT *args, UINT) {
        files.emplace_back(args[0].bstrVal ? args[0].bstrVal : u"");
        if (files.size() == 2) h.Put(u"EnableTwainFileEvent", Bool(false));
    });
    Text base(u"scan");
    // an abort at the first format offered transfers nothing
    EXPECT_EQ(Code(host, u"TwainAcquireFile", {I4(0), base.v(), I4(0)}), 0);
    EXPECT_EQ(offered, std::vector<LONG>{0});
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(YxTwainLogGet()->nFiles, 0);
    // the first format set: two files heard, the second stops
    offered.clear();
    answer = 2;
    EXPECT_EQ(Code(host, u"TwainAcquireFile", {I4(0), base.v(), I4(0)}), 0);
    EXPECT_EQ(offered, (std::vector<LONG>{0, 2}));
    // The names are the base with a three-digit number that starts at 001.
    EXPECT_EQ(files, (std::vector<std::u16string>{u"scan001", u"scan002"}));
    EXPECT_EQ(YxTwainLogGet()->nFiles, 2);
    EXPECT_EQ(YxTwainLogGet()->aFiles[0].Format, 0);
    EXPECT_EQ(Long(host, u"BitmapWidth"), 16);
    Code(host, u"TwainCloseSession", {I4(0)});
}

} // namespace drawfx_test
