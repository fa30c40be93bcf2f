// The control's view: geometry and scale units, scroll bars and scrolling,
// painting against ImageMagick, the bitmap hand-over between controls, the
// bitmap facts, the pan window and the magnifier.
#include "ocx.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"
#include "ocx_testkit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace view_test {

using namespace yxocx;
using namespace ocx_testkit;

namespace {

// Returns the status of std::system as it is; the callers rely only on 0 meaning that the command
// succeeded.
int Shell(const std::string &cmd) { return std::system(cmd.c_str()); }

// A bitmap of w x h at 24 bits whose pixels tell their place.
void MakeBitmap(struct_YORL_Bitmap *b, int w, int h, int vp = 0) {
    // vp goes to the library unchanged. BitmapFacts passes 4 and then reads the width and height
    // exchanged.
    ASSERT_EQ(Y_CreateBitmap(b, 1, w, h, 24, 4, nullptr, vp, nullptr, 0), 1);
    std::vector<BYTE> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Column 37 gives 259 - 256 = 3. As 7 and 5 are odd, the first two bytes repeat only
            // after 256 columns or rows, so within that span a pixel names its place.
            row[x * 3] = static_cast<BYTE>(x * 7), row[x * 3 + 1] = static_cast<BYTE>(y * 5), row[x * 3 + 2] = 0x40;
        }
        Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// Loads the control for each test and offers the steps that most tests share. Host makes a control
// in a window, Give hands it a patterned picture, F reads a property as a number and Code calls a
// method and returns its result code.
class View : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenControl(dir.path, &module));
        FindBitmapCalls(module, &setBitmap, &getBitmap);
        ASSERT_NE(setBitmap, nullptr);
        ASSERT_NE(getBitmap, nullptr);
    }
    void TearDown() override {
        // The hosts must be gone before the module is closed, because their controls run its code.
        // The screen resolution belongs to the whole program, so it goes back to 96 for the tests
        // that follow.
        hosts.DestroyAll();
        YxTestSetScreenDpi(96, 96);
        CloseControl(module);
    }
    // Many expected values rest on the default of 640 x 480. The host belongs to the fixture, and
    // TearDown destroys it.
    YxComTestHost &Host(int w = 640, int h = 480) {
        YxComTestHost &host = hosts.Add("YorlViewHost", w, h);
        return host;
    }
    void Give(YxComTestHost &host, int w, int h, int vp = 0) {
        struct_YORL_Bitmap b{};
        MakeBitmap(&b, w, h, vp);
        ASSERT_EQ(setBitmap(host.Control(), &b), 1);
        // The local record is freed right after the hand-over, so what the tests read and paint
        // later comes from the control's own image.
        Y_FreeBitmap(&b);
    }
    static float F(YxComTestHost &host, const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), S_OK) << std::string(name, name + std::char_traits<char16_t>::length(name));
        // Properties come as shorts, longs or floats. Converting to VT_R4 lets one function read
        // them, at the price of float precision for large whole numbers.
        VariantChangeType(&r, &r, 0, VT_R4);
        return r.fltVal;
    }
    static SHORT Code(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> args) {
        VARIANT r;
        VariantInit(&r);
        // The call itself must succeed. With EnableMethodErrors off, a refusal comes back as the
        // method's result; with it on, the same refusal is raised and this check fails.
        EXPECT_EQ(host.Call(name, args, &r), S_OK);
        return r.iVal;
    }
    Scratch dir{"yxocxview"};
    void *module = nullptr;
    BitmapCall setBitmap = nullptr;
    BitmapCall getBitmap = nullptr;
    Hosts hosts;
};

// ---- geometry --------------------------------------------------------------------------
TEST_F(View, RectanglesInScaleUnits) {
    YxComTestHost &host = Host(400, 300);
    // Scroll bars would narrow the client area and pull the edges into the scroll range, which
    // would disturb the plain conversions measured here.
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    // Each row puts a width in one unit and expects whole pixels. 1440 twips, 72 points, 25.4
    // millimetres and 12 characters are an inch each, so 96 pixels at 96 dpi. One millimetre is 96
    // / 25.4 = 3.78 pixels and gives 3, since the fraction is cut.
    const struct {
        int dpi;
        SHORT mode;
        float width;  // DstWidth put in the mode's units
        int pixels;   // the width in pixels
    } cases[] = {
        {96, 3, 30, 30},       {96, 1, 1440, 96},  {96, 2, 72, 96},       {96, 5, 2, 192},
        {96, 6, 25.4f, 96},    {96, 6, 1, 3},      {96, 7, 2.54f, 96},    {96, 4, 12, 96},
        {120, 1, 1440, 120},   {120, 6, 25.4f, 120},
    };
    for (const auto &c : cases) {
        YxTestSetScreenDpi(c.dpi, c.dpi);
        // The starting rectangle is set in pixels, so a row does not depend on the unit the
        // previous one left behind.
        ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
        ASSERT_EQ(host.Call(u"SetDstRect", {R4(0), R4(0), R4(10), R4(10)}), S_OK);
        ASSERT_EQ(host.Put(u"ScaleMode", I2(c.mode)), S_OK);
        ASSERT_EQ(host.Put(u"DstWidth", R4(c.width)), S_OK);
        if (c.pixels * 1.0 == std::floor(c.width * c.dpi)) EXPECT_FLOAT_EQ(F(host, u"DstWidth"), c.width);
        // A change of ScaleMode keeps the rectangle and changes only the unit it is read in, so
        // the stored pixels can be checked here.
        ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
        EXPECT_EQ(F(host, u"DstWidth"), c.pixels) << "mode " << c.mode << " dpi " << c.dpi;
    }
    // twips read back as they were put
    YxTestSetScreenDpi(96, 96);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(1)), S_OK);
    ASSERT_EQ(host.Put(u"DstWidth", R4(1440)), S_OK);
    EXPECT_FLOAT_EQ(F(host, u"DstWidth"), 1440);
    // a unit mode leaves the client size in that unit
    EXPECT_FLOAT_EQ(F(host, u"ScaleWidth"), 400 * 15.0f);
    EXPECT_FLOAT_EQ(F(host, u"ScaleLeft"), 0);

    // SetDstRect in pixels, normalised
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    EXPECT_EQ(Code(host, u"SetDstRect", {R4(10), R4(20), R4(30), R4(40)}), 0);
    EXPECT_EQ(F(host, u"DstLeft"), 10);
    EXPECT_EQ(F(host, u"DstTop"), 20);
    EXPECT_EQ(F(host, u"DstWidth"), 30);
    EXPECT_EQ(F(host, u"DstHeight"), 40);
    // The arguments are left, top, width and height. A negative width runs to the left: from 50
    // back by 20 gives the left edge 30 and the width 20.
    EXPECT_EQ(Code(host, u"SetSrcRect", {R4(50), R4(60), R4(-20), R4(-30)}), 0);
    EXPECT_EQ(F(host, u"SrcLeft"), 30);
    EXPECT_EQ(F(host, u"SrcWidth"), 20);

    // a user scale of 200 units over the 400-pixel client
    ASSERT_EQ(host.Put(u"ScaleWidth", R4(200)), S_OK);
    ASSERT_EQ(host.Put(u"ScaleHeight", R4(150)), S_OK);
    VARIANT m;
    VariantInit(&m);
    ASSERT_EQ(host.Get(u"ScaleMode", &m), S_OK);
    EXPECT_EQ(m.iVal, 0);
    ASSERT_EQ(host.Put(u"DstLeft", R4(50)), S_OK);
    // 1.2 units are 2.4 pixels and become 3: the user scale rounds a width up, where the fixed
    // units above cut it.
    ASSERT_EQ(host.Put(u"DstWidth", R4(1.2f)), S_OK);
    EXPECT_FLOAT_EQ(F(host, u"DstLeft"), 50);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    EXPECT_EQ(F(host, u"DstLeft"), 100);
    EXPECT_EQ(F(host, u"DstWidth"), 3); // ceil(2.4)
}

TEST_F(View, UserScaleOfZeroFiresOverflowAndGivesZero) {
    YxComTestHost &host = Host(400, 300);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK); // the reference size is taken
    ASSERT_EQ(host.Put(u"ScaleWidth", R4(0)), S_OK);
    host.ClearEvents();
    // With a scale width of 0 the conversion has no finite result. The control fires Error with
    // code 6 and stores 0, while the put itself still succeeds.
    ASSERT_EQ(host.Put(u"DstLeft", R4(50)), S_OK);
    ASSERT_EQ(Count(host, u"Error"), 1);
    for (const auto &e : host.Events())
        if (e.name == u"Error") {
            EXPECT_EQ(e.args[0].iVal, 6);
            EXPECT_EQ(std::u16string(e.args[1].bstrVal), u"Overflow in converting float to long/int");
        }
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    EXPECT_EQ(F(host, u"DstLeft"), 0);
    // a value beyond 32 bits goes on clamped, after the event
    host.ClearEvents();
    ASSERT_EQ(host.Put(u"DstLeft", R4(3e10f)), S_OK);
    EXPECT_EQ(Count(host, u"Error"), 1);
    // A float cannot hold 2147483647 and rounds it to 2147483648. The value read back is rounded
    // in the same way, so the two compare equal.
    EXPECT_EQ(F(host, u"DstLeft"), 2147483647.0f);
}

// Every member family that turns script values into pixel edges, sizes and
// offsets, driven with the 32-bit limits, the float limits, NaN and the
// infinities (each in every argument position), then laid out again, painted
// and read back: the sums clamp (the sanitized build checks that nothing
// wraps) and the control keeps working.
TEST_F(View, ScriptLimitsClampInEveryMemberFamily) {
    YxComTestHost &host = Host(320, 240);
    // With this off, a method reports a refusal through its result instead of raising it, which
    // Code needs.
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    Give(host, 64, 48);
    // a floater from the control's own picture, and a region
    VARIANT bmp;
    VariantInit(&bmp);
    ASSERT_EQ(host.Get(u"Bitmap", &bmp), S_OK);
    // The handle from the Bitmap property is put as the floater, so the floater members below work
    // on a real image.
    ASSERT_EQ(host.Put(u"Floater", bmp), S_OK);
    ASSERT_EQ(Code(host, u"SetRgnRect", {R4(4), R4(4), R4(20), R4(20), I2(1)}), 0);
    // 'p' a property put, 'f' an R4 argument, 'b' a false flag, 'm' a combine mode (OR), 'S' a text
    const struct {
        const char16_t *name;
        const char *args;
    } members[] = {
        {u"DstLeft", "p"}, {u"DstTop", "p"}, {u"DstWidth", "p"}, {u"DstHeight", "p"},
        {u"DstClipLeft", "p"}, {u"DstClipTop", "p"}, {u"DstClipWidth", "p"}, {u"DstClipHeight", "p"},
        {u"SrcLeft", "p"}, {u"SrcTop", "p"}, {u"SrcWidth", "p"}, {u"SrcHeight", "p"},
        {u"SrcClipLeft", "p"}, {u"SrcClipTop", "p"}, {u"SrcClipWidth", "p"}, {u"SrcClipHeight", "p"},
        {u"SetDstRect", "ffff"}, {u"SetDstClipRect", "ffff"}, {u"SetSrcRect", "ffff"}, {u"SetSrcClipRect", "ffff"},
        {u"ClientToBitmap", "ff"}, {u"BitmapToClient", "ff"}, {u"RepaintRect", "ffffb"},
        {u"SetMousePos", "ffb"},
        {u"OffsetRgn", "ff"}, {u"SetRgnRect", "ffffm"}, {u"SetRgnEllipse", "ffffm"}, {u"IsPtInRgn", "ff"},
        {u"FloaterDstLeft", "p"}, {u"FloaterDstTop", "p"}, {u"FloaterDstWidth", "p"}, {u"FloaterDstHeight", "p"},
        {u"FloaterDstClipLeft", "p"}, {u"FloaterDstClipTop", "p"}, {u"FloaterDstClipWidth", "p"},
        {u"FloaterDstClipHeight", "p"}, {u"SetFloaterDstRect", "ffff"}, {u"SetFloaterDstClipRect", "ffff"},
        {u"IsPtInFloater", "ff"},
        {u"RubberBandLeft", "p"}, {u"RubberBandTop", "p"}, {u"RubberBandWidth", "p"}, {u"RubberBandHeight", "p"},
        {u"SetRubberBandRect", "ffff"}, {u"ZoomToRect", "ffff"},
        {u"BitmapLeft", "p"}, {u"BitmapTop", "p"}, {u"AnimationWidth", "p"}, {u"AnimationHeight", "p"},
        {u"DrawLine", "ffff"}, {u"DrawRectangle", "ffff"}, {u"DrawEllipse", "ffff"}, {u"DrawTextOut", "ffS"},
        {u"SetRgnRoundRect", "ffffffm"}, {u"Trim", "ffff"},
        {u"ScaleLeft", "p"}, {u"ScaleTop", "p"}, {u"ScaleWidth", "p"}, {u"ScaleHeight", "p"},
        {u"PaintZoomFactor", "p"},
        {u"PanWinX", "p"}, {u"PanWinY", "p"}, {u"PanWinWidth", "p"}, {u"PanWinHeight", "p"},
    };
    // 2147483647.0f rounds to 2^31, the first value beyond a LONG, and 2147483520 is the largest
    // float below it. With their negatives they test both sides of the limit; the rest lie far
    // outside or are no numbers at all.
    const float values[] = {2147483647.0f, -2147483648.0f, 2147483520.0f, -2147483520.0f, 3.4e38f, -3.4e38f,
                            1e10f, std::nanf(""), INFINITY, -INFINITY};
    // One or more edges from each rectangle family, so a NaN that a member let through is noticed
    // wherever it ends up.
    const char16_t *const reads[] = {u"DstLeft", u"DstTop", u"DstWidth", u"DstHeight", u"SrcLeft", u"SrcWidth",
                                     u"FloaterDstLeft", u"FloaterDstWidth", u"RgnLeft", u"RgnWidth",
                                     u"RubberBandLeft", u"ConvertX"};
    for (const auto &m : members) {
        const std::string what(m.name, m.name + std::char_traits<char16_t>::length(m.name));
        const size_t n = std::strlen(m.args);
        for (size_t pos = 0; pos < n; ++pos) {
            if (m.args[pos] != 'f' && m.args[pos] != 'p') continue;
            for (float v : values) {
                std::vector<VARIANT> a;
                for (size_t k = 0; k < n; ++k) {
                    // Only the argument under test gets the limit value and the other numbers stay
                    // at 10. A failure message can therefore name the one position that caused it.
                    VARIANT t = m.args[k] == 'b' ? Bool(false) : m.args[k] == 'm' ? I2(4) : R4(k == pos ? v : 10);
                    // The string belongs to the variant copied into the list; the VariantClear
                    // loop after the call frees it.
                    if (m.args[k] == 'S') t.vt = VT_BSTR, t.bstrVal = SysAllocString(u"Yx");
                    a.push_back(t);
                }
                // a value a member refuses is raised as its error (PaintZoomFactor -1 is 380)
                HRESULT hr;
                if (m.args[0] == 'p') {
                    hr = host.Put(m.name, a[0]);
                } else {
                    VARIANT r;
                    VariantInit(&r);
                    hr = host.Invoke(m.name, DISPATCH_METHOD, a.data(), static_cast<UINT>(a.size()), &r);
                    VariantClear(&r);
                }
                EXPECT_TRUE(hr == S_OK || hr == DISP_E_EXCEPTION) << what << " argument " << pos << " = " << v;
                for (VARIANT &t : a) VariantClear(&t);
                // the automatic rectangles from what the member left, a paint, the edges read back
                ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(150)), S_OK);
                ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
                // (a user scale of 3.4e38 units may read back as infinity, never as NaN)
                for (const char16_t *r : reads) EXPECT_FALSE(std::isnan(F(host, r))) << what << " = " << v;
                // the next case starts from a sound layout and picture
                ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
                ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(100)), S_OK);
                // Trim can cut the picture itself, so it is replaced; for the other members
                // resetting the rectangles is enough.
                if (what == "Trim") Give(host, 64, 48);
                ASSERT_EQ(Code(host, u"SetDstRect", {R4(0), R4(0), R4(64), R4(48)}), 0);
                ASSERT_EQ(Code(host, u"SetSrcRect", {R4(0), R4(0), R4(64), R4(48)}), 0);
                ASSERT_EQ(Code(host, u"SetFloaterDstRect", {R4(0), R4(0), R4(16), R4(16)}), 0);
                ASSERT_EQ(Code(host, u"SetFloaterDstClipRect", {R4(0), R4(0), R4(320), R4(240)}), 0);
                ASSERT_EQ(Code(host, u"SetRgnRect", {R4(4), R4(4), R4(20), R4(20), I2(1)}), 0);
            }
        }
    }
    // what the script reads back is the clamped edge, not a wrapped one (the
    // scroll bars would take the edge back into their range)
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    ASSERT_EQ(host.Put(u"DstWidth", R4(64)), S_OK);
    // The left edge is clamped to the largest LONG. The right edge, left plus 64, is clamped to
    // the same value, so no width remains between them.
    ASSERT_EQ(host.Put(u"DstLeft", R4(1e10f)), S_OK);
    EXPECT_EQ(F(host, u"DstLeft"), 2147483647.0f);
    EXPECT_EQ(F(host, u"DstWidth"), 0) << "the right edge stops at the limit";
    ASSERT_EQ(Code(host, u"SetDstRect", {R4(-1e10f), R4(0), R4(1e10f), R4(48)}), 0);
    EXPECT_EQ(F(host, u"DstLeft"), -2147483648.0f);
    // an offset beyond the bitmap moves the region out of it
    ASSERT_EQ(Code(host, u"OffsetRgn", {R4(3.4e38f), R4(0)}), 0);
    EXPECT_EQ(F(host, u"RgnWidth"), 0);
}

// Lines of scripts found to wrap a sum, with several limits at once: each
// answers, the next paint lays out and draws from what they left (the
// sanitized build checks that nothing wraps), and the control keeps working.
TEST_F(View, ReproductionsWithSeveralLimitsAtOnce) {
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    Give(host, 64, 48);
    // A drawing target in memory of the picture's size at 24 bits and 96 dpi, so Render has a
    // device context that belongs to no window.
    YxTestDevice screen{DT_RASDISPLAY, 24, 64, 48, 96, 96, FALSE, nullptr, 0};
    HDC dc = YxTestCreateDevice(&screen);
    ASSERT_NE(dc, nullptr);
    const VARIANT hdc = I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(dc)));
    const float inf = INFINITY;
    const struct {
        const char16_t *name;
        std::vector<float> args;
        bool onDc;
    } lines[] = {
        {u"Render", {1e38f, 0, 64, 48}, true},
        {u"Render", {-3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f}, true},
        {u"Render", {0, 0, 1e38f, -3.4e38f}, true},
        {u"Render", {2147483520.0f, -2147483520.0f, 1e38f, 1e38f}, true},
        {u"SetSrcRect", {-720, -3.4e38f, inf, -720}, false},
        {u"SetSrcRect", {-3.4e38f, -3.4e38f, 3.4e38f, 3.4e38f}, false},
        {u"SetSrcClipRect", {-720, -3.4e38f, inf, -720}, false},
        {u"SetDstRect", {-3.4e38f, 1e38f, inf, -inf}, false},
    };
    for (const auto &l : lines) {
        const std::string what(l.name, l.name + std::char_traits<char16_t>::length(l.name));
        std::vector<VARIANT> a;
        // Render takes the device context as its first argument, ahead of the four numbers; the
        // other methods start with the numbers.
        if (l.onDc) a.push_back(hdc);
        for (float v : l.args) a.push_back(R4(v));
        VARIANT r;
        VariantInit(&r);
        const HRESULT hr = host.Invoke(l.name, DISPATCH_METHOD, a.data(), static_cast<UINT>(a.size()), &r);
        VariantClear(&r);
        EXPECT_TRUE(hr == S_OK || hr == DISP_E_EXCEPTION) << what;
        ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK) << what;
        // The three rectangles are put back after each line, so a line that fails does so by its
        // own values and not by an earlier one's.
        ASSERT_EQ(Code(host, u"SetDstRect", {R4(0), R4(0), R4(64), R4(48)}), 0);
        ASSERT_EQ(Code(host, u"SetSrcRect", {R4(0), R4(0), R4(64), R4(48)}), 0);
        ASSERT_EQ(Code(host, u"SetSrcClipRect", {R4(0), R4(0), R4(64), R4(48)}), 0);
    }
    // and Render still draws the picture where it is asked to
    ASSERT_EQ(Code(host, u"Render", {hdc, R4(0), R4(0), R4(64), R4(48)}), 0);
    DeleteDC(dc);
}

TEST_F(View, EdgeMasksSurviveOneComputationAndZoomFollows) {
    YxComTestHost &host = Host(640, 480);
    // with AutoScroll on the scroll position would take the edge back into its range
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    Give(host, 200, 100);
    EXPECT_EQ(F(host, u"DstLeft"), 0);
    EXPECT_EQ(F(host, u"DstWidth"), 200);
    // An edge put by the caller is marked as such. The next picture computes the other edges and
    // keeps this one, and that computation uses up the mark.
    ASSERT_EQ(host.Put(u"DstLeft", R4(30)), S_OK);
    Give(host, 300, 100);
    EXPECT_EQ(F(host, u"DstLeft"), 30) << "the caller's edge is kept once";
    EXPECT_EQ(F(host, u"DstWidth"), 300);
    Give(host, 300, 100);
    EXPECT_EQ(F(host, u"DstLeft"), 0) << "and recomputed the next time";

    // zoom: 200 doubles the image about the centre, 100 is the normal mode, -1 is refused
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK);
    VARIANT m;
    VariantInit(&m);
    ASSERT_EQ(host.Get(u"PaintSizeMode", &m), S_OK);
    // The zoom put has switched PaintSizeMode to 4 by itself. The sizes are twice the 300 x 100
    // picture: 600 x 200.
    EXPECT_EQ(m.iVal, 4);
    EXPECT_EQ(F(host, u"DstWidth"), 600);
    EXPECT_EQ(F(host, u"DstHeight"), 200);
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(100)), S_OK);
    ASSERT_EQ(host.Get(u"PaintSizeMode", &m), S_OK);
    EXPECT_EQ(m.iVal, 0);
    // The refusal is raised with error 380, which is 0x17C in the low word of the code. The former
    // factor, 100, must survive it.
    EXPECT_EQ(host.Put(u"PaintZoomFactor", R4(-1)), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A017Cu);
    EXPECT_EQ(F(host, u"PaintZoomFactor"), 100);

    // fit mode: the picture's aspect in the client, the zoom computed
    ASSERT_EQ(host.Put(u"PaintSizeMode", I2(3)), S_OK);
    EXPECT_EQ(F(host, u"DstWidth"), 640);
    // 640 * 100 / 300 is 213.3, so the height is 213. The zoom below is taken from the exact
    // ratio, 213.33 percent, and not from the rounded height.
    EXPECT_EQ(F(host, u"DstHeight"), MulDiv(640, 100, 300));
    EXPECT_NEAR(F(host, u"PaintZoomFactor"), 100.0f * 640 / 300, 1e-3);
    ASSERT_EQ(host.Put(u"PaintSizeMode", I2(1)), S_OK);
    EXPECT_EQ(F(host, u"DstWidth"), 640);
    EXPECT_EQ(F(host, u"DstHeight"), 480);
    // The put modes run from 0 to 4, so 5 is the first value above the range.
    EXPECT_EQ(host.Put(u"PaintSizeMode", I2(5)), DISP_E_EXCEPTION);
}

TEST_F(View, PointConversions) {
    YxComTestHost &host = Host(640, 480);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // With method errors off the reason comes back as the result: 20002 stands for a missing
    // bitmap here, and 20013 for the empty destination below.
    EXPECT_EQ(Code(host, u"ClientToBitmap", {R4(1), R4(1)}), 20002) << "no bitmap";
    Give(host, 320, 240);
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK);
    // Odd coordinates leave a fraction at double size. With the destination at 0, 101 / 2 = 50.5
    // becomes 50 and 51 / 2 = 25.5 becomes 25, so the test sees that the fraction is cut and not
    // rounded.
    EXPECT_EQ(Code(host, u"ClientToBitmap", {R4(101), R4(51)}), 0);
    const float dl = F(host, u"DstLeft"), dt = F(host, u"DstTop");
    EXPECT_EQ(F(host, u"ConvertX"), std::trunc((101 - dl) / 2));
    EXPECT_EQ(F(host, u"ConvertY"), std::trunc((51 - dt) / 2));
    EXPECT_EQ(Code(host, u"BitmapToClient", {R4(10), R4(20)}), 0);
    // The way back multiplies by the zoom and adds the edge of the destination: 10 becomes 20 and
    // 20 becomes 40.
    EXPECT_EQ(F(host, u"ConvertX"), dl + 20);
    EXPECT_EQ(F(host, u"ConvertY"), dt + 40);
    // an empty destination: 20013, results 0; a zero height is checked as the width is
    for (auto r : {std::vector<float>{0, 0, 0, 10}, std::vector<float>{0, 0, 10, 0}}) {
        ASSERT_EQ(Code(host, u"SetDstRect", {R4(r[0]), R4(r[1]), R4(r[2]), R4(r[3])}), 0);
        EXPECT_EQ(Code(host, u"ClientToBitmap", {R4(5), R4(5)}), 20013);
        EXPECT_EQ(F(host, u"ConvertX"), 0);
    }
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    VARIANT res;
    VariantInit(&res);
    EXPECT_EQ(host.Call(u"ClientToBitmap", {R4(5), R4(5)}, &res), DISP_E_EXCEPTION);
    // With method errors on, the same 20013 is raised, added to the base 0x800A0000.
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u + 20013);
}

TEST_F(View, MousePointerValues) {
    YxComTestHost &host = Host(200, 100);
    // The accepted values are 0 to 15 and 99. These three lie just outside: one above the range,
    // one below it and one short of 99.
    for (SHORT bad : {16, -1, 98}) EXPECT_EQ(host.Put(u"MousePointer", I2(bad)), DISP_E_EXCEPTION) << bad;
    for (SHORT good : {0, 2, 15, 99}) EXPECT_EQ(host.Put(u"MousePointer", I2(good)), S_OK) << good;
    // 2 is the cross in the client area; 99 without an icon leaves the default handling
    HWND w = host.ControlWindow();
    ASSERT_EQ(host.Put(u"MousePointer", I2(2)), S_OK);
    // The cursor is cleared before each message, so one left from an earlier step cannot satisfy
    // the check.
    SetCursor(nullptr);
    EXPECT_EQ(SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
    ASSERT_EQ(host.Put(u"MousePointer", I2(99)), S_OK);
    SetCursor(nullptr);
    SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
}

// ---- scroll bars and scrolling -----------------------------------------------------------
TEST_F(View, LongRangeIsHalvedAndTheThumbScalesBack) {
    YxComTestHost &host = Host(640, 480);
    // The picture is 40140 wide in a 640 wide window, so the view can move by 39500 pixels. A
    // thumb position travels in 16 bits of the message, and the bar therefore counts in steps of 2
    // pixels.
    Give(host, 39500 + 640, 10);
    HWND w = host.ControlWindow();
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w, SB_HORZ, &si));
    const int page = static_cast<int>(si.nPage);
    // A scroll bar's highest reachable position is nMax - nPage + 1, which is half of 39500 here.
    EXPECT_EQ(si.nMax - page + 1, 19750) << "range 39500 with shift 1";
    // A page is the window less one line of 64 pixels, 576, and not less than a line in a narrow
    // window.
    EXPECT_EQ(page, std::max(64, 640 - 64));
    EXPECT_NE(GetWindowLongPtrA(w, GWL_STYLE) & WS_HSCROLL, 0);
    EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & WS_VSCROLL, 0);
    host.ClearEvents();
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1000), 0);
    // Bar position 1000 is doubled back to 2000 pixels, and the view moves right by giving the
    // picture a negative left edge.
    EXPECT_EQ(F(host, u"DstLeft"), -2000);
    EXPECT_EQ(GetScrollPos(w, SB_HORZ), 1000);
    EXPECT_EQ(Count(host, u"Scroll"), 1);
    // edges, lines and pages stay inside the range
    SendMessageA(w, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(F(host, u"DstLeft"), -39500);
    SendMessageA(w, WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(F(host, u"DstLeft"), -39500);
    SendMessageA(w, WM_HSCROLL, SB_LINELEFT, 0);
    // From the right end at -39500, a line left leads to -39436 and the page after it to -38860.
    EXPECT_EQ(F(host, u"DstLeft"), -39500 + 64);
    SendMessageA(w, WM_HSCROLL, SB_PAGELEFT, 0);
    EXPECT_EQ(F(host, u"DstLeft"), -39500 + 64 + 576);
    SendMessageA(w, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(F(host, u"DstLeft"), 0);
}

TEST_F(View, BarsCascadeAndAutoScrollOffShowsNone) {
    YxComTestHost &host = Host(640, 480);
    HWND w = host.ControlWindow();
    // exactly as wide as the view and taller: the vertical bar takes width, so a horizontal one follows
    Give(host, 640, 1000);
    const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
    EXPECT_NE(style & WS_VSCROLL, 0);
    EXPECT_NE(style & WS_HSCROLL, 0);
    RECT rc{};
    GetClientRect(w, &rc);
    // The vertical bar takes its width from the client area. The picture, exactly 640 wide, then
    // no longer fits, and that is why the horizontal bar appears.
    EXPECT_EQ(rc.right, 640 - GetSystemMetrics(SM_CXVSCROLL));
    // a picture that fits shows none
    Give(host, 600, 400);
    EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
    // AutoScroll off: no bar for a large picture
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    Give(host, 2000, 2000);
    EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
}

TEST_F(View, ResizeRecomputesAndFires) {
    YxComTestHost &host = Host(640, 480);
    Give(host, 200, 100);
    ASSERT_EQ(host.Put(u"PaintSizeMode", I2(1)), S_OK);
    host.ClearEvents();
    // The size change is sent to the window during this call, so the event and the new rectangle
    // can be checked without pumping messages. Mode 1 stretches the picture over the client, so
    // the destination is 300 x 200 afterwards.
    SetWindowPos(host.ControlWindow(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_GE(Count(host, u"Resize"), 1);
    EXPECT_EQ(F(host, u"DstWidth"), 300);
    EXPECT_EQ(F(host, u"DstHeight"), 200);
}

// ---- painting against ImageMagick -----------------------------------------------------------
class Paint : public View {
protected:
    // The control window as RGB, and the scaled picture from convert -sample.
    std::vector<BYTE> Window(YxComTestHost &host, int w, int h) {
        // Three bytes a pixel without padding at the row ends, the same layout as the pixels of a
        // PPM file, so the two can be compared directly.
        std::vector<BYTE> px(static_cast<size_t>(w) * h * 3);
        EXPECT_TRUE(YxTestReadWindow(host.ControlWindow(), 0, 0, w, h, px.data()));
        return px;
    }
    // Nearest pixels as the screen takes them: floor(x * source / destination)
    // from the left edge and from the first stored row (the bottom one), as
    // StretchDIBits counts; convert's sample offset is in percent of a pixel.
    std::vector<BYTE> Sampled(const std::string &in, int w, int h) {
        const std::string out = dir.path + "/sampled.ppm";
        // The picture is turned upside down, sampled and turned back, so rows are counted from the
        // bottom as the control's painting counts them. The exclamation mark makes convert keep
        // the exact size instead of the aspect.
        EXPECT_EQ(Shell("convert " + in + " -flip -define sample:offset=0.05 -sample " + std::to_string(w) + "x" +
                        std::to_string(h) + "! -flip " + out),
                  0);
        std::ifstream f(out, std::ios::binary);
        std::string magic;
        int ww = 0, hh = 0, max = 0;
        f >> magic >> ww >> hh >> max;
        // One white-space byte separates the header from the pixels. Without skipping it, the
        // colours would be shifted by a byte.
        f.get();
        std::vector<BYTE> px(static_cast<size_t>(ww) * hh * 3);
        f.read(reinterpret_cast<char *>(px.data()), static_cast<std::streamsize>(px.size()));
        return px;
    }
};

TEST_F(Paint, SizeModesAndZoomsMatchTheSampledPicture) {
    const std::string in = dir.path + "/in.ppm";
    // The second command runs only if the first fails, so a convert that cannot make the plasma
    // picture still gives the test a gradient.
    ASSERT_EQ(Shell("convert -size 1000x700 plasma:fractal -seed 7 -depth 8 " + in + " 2>/dev/null || convert -size 1000x700 "
                  "gradient:red-blue -depth 8 " + in), 0);
    struct_YORL_Bitmap pic{};
    ASSERT_EQ(Y_LoadBitmap(in.c_str(), &pic, 24, 1, nullptr, nullptr), 1);
    YxComTestHost &host = Host(640, 480);
    // Without bars the client stays 640 x 480 in each mode, which the pixel loops below count on.
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    ASSERT_EQ(host.Put(u"BackColor", I4(0x00336699)), S_OK);
    ASSERT_EQ(setBitmap(host.Control(), &pic), 1);
    Y_FreeBitmap(&pic);
    const struct {
        SHORT mode;
        float zoom;
    } cases[] = {{0, 100}, {1, 100}, {2, 100}, {3, 100}, {4, 50}, {4, 200}};
    for (const auto &c : cases) {
        // Mode 4 is reached by putting the zoom factor; the other modes are put directly.
        if (c.mode == 4) ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(c.zoom)), S_OK);
        else ASSERT_EQ(host.Put(u"PaintSizeMode", I2(c.mode)), S_OK);
        ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
        // The rectangle is taken from the control's own properties. The test therefore checks that
        // the pixels agree with the reported rectangle, while other tests check the rectangle
        // itself.
        const int dl = static_cast<int>(F(host, u"DstLeft")), dt = static_cast<int>(F(host, u"DstTop"));
        const int dw = static_cast<int>(F(host, u"DstWidth")), dh = static_cast<int>(F(host, u"DstHeight"));
        const std::vector<BYTE> got = Window(host, 640, 480);
        const std::vector<BYTE> want = Sampled(in, dw, dh);
        // Wrong pixels are counted and reported once per case; a check on each one could give
        // 307200 messages.
        long inside = 0, wrong = 0, outsideWrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const BYTE *g = &got[(static_cast<size_t>(y) * 640 + x) * 3];
                const int sx = x - dl, sy = y - dt;
                if (sx >= 0 && sy >= 0 && sx < dw && sy < dh) {
                    const BYTE *e = &want[(static_cast<size_t>(sy) * dw + sx) * 3];
                    ++inside;
                    wrong += g[0] != e[0] || g[1] != e[1] || g[2] != e[2];
                } else {
                    // A colour value holds red in its low byte, so 0x00336699 shows as red 0x99,
                    // green 0x66 and blue 0x33.
                    outsideWrong += g[0] != 0x99 || g[1] != 0x66 || g[2] != 0x33;
                }
            }
        // Without this a destination wholly outside the window would pass, as there would be no
        // picture pixels to compare.
        EXPECT_GT(inside, 0) << "mode " << c.mode;
        EXPECT_EQ(wrong, 0) << "mode " << c.mode << " zoom " << c.zoom << " of " << inside;
        EXPECT_EQ(outsideWrong, 0) << "mode " << c.mode << " zoom " << c.zoom;
    }
}

TEST_F(Paint, PageScrollShowsTheCutOfTheScaledPicture) {
    const std::string in = dir.path + "/in.ppm";
    ASSERT_EQ(Shell("convert -size 1000x700 gradient:yellow-navy -depth 8 " + in), 0);
    struct_YORL_Bitmap pic{};
    ASSERT_EQ(Y_LoadBitmap(in.c_str(), &pic, 24, 1, nullptr, nullptr), 1);
    YxComTestHost &host = Host(640, 480);
    ASSERT_EQ(setBitmap(host.Control(), &pic), 1);
    Y_FreeBitmap(&pic);
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK);
    HWND w = host.ControlWindow();
    // Both bars go to their start first, so the page moves begin at the picture's top left corner.
    SendMessageA(w, WM_HSCROLL, SB_LEFT, 0);
    SendMessageA(w, WM_VSCROLL, SB_TOP, 0);
    SendMessageA(w, WM_HSCROLL, SB_PAGERIGHT, 0);
    SendMessageA(w, WM_VSCROLL, SB_PAGEDOWN, 0);
    const int dl = static_cast<int>(F(host, u"DstLeft")), dt = static_cast<int>(F(host, u"DstTop"));
    ASSERT_LT(dl, 0);
    ASSERT_LT(dt, 0);
    RECT rc{};
    // The bars are on in this test, so the visible part is smaller than 640 x 480 and must be
    // asked for.
    GetClientRect(w, &rc);
    const std::vector<BYTE> got = Window(host, rc.right, rc.bottom);
    const std::string scaled = dir.path + "/scaled.ppm", cut = dir.path + "/cut.ppm";
    // At exactly 200 percent each source pixel covers 2 x 2 pixels from either end, so the
    // flipping and the sample offset used in Sampled are not needed.
    ASSERT_EQ(Shell("convert " + in + " -sample 2000x1400! " + scaled), 0);
    // A destination edge of -dl means that dl pixels of the scaled picture are hidden, so the
    // negated edges are the corner of the cut.
    ASSERT_EQ(Shell("pamcut -left " + std::to_string(-dl) + " -top " + std::to_string(-dt) + " -width " +
                  std::to_string(rc.right) + " -height " + std::to_string(rc.bottom) + " " + scaled + " > " + cut),
              0);
    std::ifstream f(cut, std::ios::binary);
    std::string magic;
    int ww = 0, hh = 0, max = 0;
    f >> magic >> ww >> hh >> max;
    f.get();
    std::vector<BYTE> want(static_cast<size_t>(ww) * hh * 3);
    f.read(reinterpret_cast<char *>(want.data()), static_cast<std::streamsize>(want.size()));
    ASSERT_EQ(ww, rc.right);
    EXPECT_EQ(got, want);
}

TEST_F(Paint, PrinterPageIsTheScreenPaintScaled) {
    const std::string in = dir.path + "/in.ppm";
    ASSERT_EQ(Shell("convert -size 200x150 gradient:green-white -depth 8 " + in), 0);
    struct_YORL_Bitmap pic{};
    ASSERT_EQ(Y_LoadBitmap(in.c_str(), &pic, 24, 1, nullptr, nullptr), 1);
    // The window has the size of the picture, so the screen paint is unscaled and shows no bars.
    YxComTestHost &host = Host(200, 150);
    ASSERT_EQ(setBitmap(host.Control(), &pic), 1);
    Y_FreeBitmap(&pic);
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    const std::vector<BYTE> screen = Window(host, 200, 150);
    {
        // The inner block closes the file before convert reads it; otherwise the last bytes could
        // still be in the stream's buffer.
        std::ofstream s(dir.path + "/screen.ppm", std::ios::binary);
        s << "P6\n200 150\n255\n";
        s.write(reinterpret_cast<const char *>(screen.data()), static_cast<std::streamsize>(screen.size()));
    }
    YxTestDevice dev{};
    // Twice the window's 200 x 150 in each direction, so the expected page is the screen paint
    // sampled at double size.
    dev.nBitsPerPixel = 24, dev.nWidth = 400, dev.nHeight = 300, dev.nTechnology = DT_RASPRINTER, dev.nDpiX = 192;
    HDC printer = YxTestCreateDevice(&dev);
    ASSERT_NE(printer, nullptr);
    IViewObject2 *view = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IViewObject2, reinterpret_cast<void **>(&view)), S_OK);
    const RECTL bounds{0, 0, 400, 300};
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, printer, &bounds, nullptr, nullptr, 0), S_OK);
    // Gives back the reference that QueryInterface added. The page is read before the device is
    // deleted, since its pixels go with it.
    view->Release();
    std::vector<BYTE> page(400 * 300 * 3);
    ASSERT_TRUE(YxTestReadDc(printer, 0, 0, 400, 300, page.data()));
    DeleteDC(printer);
    const std::vector<BYTE> want = Sampled(dir.path + "/screen.ppm", 400, 300);
    EXPECT_EQ(page, want);
}

// ---- the hand-over ---------------------------------------------------------------------------
TEST_F(View, ByReferenceMovesTheImageAndByCopyDoesNot) {
    YxComTestHost &a = Host(320, 240);
    YxComTestHost &b = Host(320, 240);
    Give(a, 64, 32);
    VARIANT h;
    VariantInit(&h);
    ASSERT_EQ(a.Get(u"Bitmap", &h), S_OK);
    ASSERT_NE(h.lVal, 0);
    // Looks through the handle at the address of the pixels. The address outlives the lock but is
    // only compared, not read through, so it tells whether two handles share one image.
    auto dataOf = [](LONG handle) {
        auto g = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(handle)));
        auto *blk = static_cast<BITMAPHANDOVER *>(GlobalLock(g));
        void *d = blk ? blk->pBitmap->pData : nullptr;
        GlobalUnlock(g);
        return d;
    };
    void *aData = dataOf(h.lVal);
    ASSERT_NE(aData, nullptr);

    // by copy: independent images
    ASSERT_EQ(b.Put(u"Bitmap", h), S_OK);
    VARIANT hb;
    VariantInit(&hb);
    ASSERT_EQ(b.Get(u"Bitmap", &hb), S_OK);
    EXPECT_NE(dataOf(hb.lVal), aData);
    EXPECT_EQ(F(b, u"BitmapWidth"), 64);

    // by reference: A's data moves to B, A shows 1 x 1, both fire Change
    a.ClearEvents();
    b.ClearEvents();
    // The receiving control decides how a handle is taken. With RefBitmap on, the pixels change
    // owner and the giver is left with a 1 x 1 image.
    ASSERT_EQ(b.Put(u"RefBitmap", Bool(true)), S_OK);
    ASSERT_EQ(b.Put(u"Bitmap", h), S_OK);
    ASSERT_EQ(b.Get(u"Bitmap", &hb), S_OK);
    EXPECT_EQ(dataOf(hb.lVal), aData);
    EXPECT_EQ(F(a, u"BitmapWidth"), 1);
    EXPECT_EQ(F(a, u"BitmapHeight"), 1);
    EXPECT_EQ(F(b, u"BitmapWidth"), 64);
    EXPECT_GE(Count(a, u"Change"), 1);
    EXPECT_GE(Count(b, u"Change"), 1);

    // through an extender the same bitmap as directly
    struct_YORL_Bitmap direct{}, through{};
    ASSERT_EQ(getBitmap(b.Control(), &direct), 1);
    IUnknown *ext = b.NewExtender();
    ASSERT_NE(ext, nullptr);
    IDispatch *notDirect = nullptr;
    // The extender does not offer the control's own interface. The next call must therefore find
    // the control behind it by another way and still deliver the same bitmap.
    EXPECT_EQ(ext->QueryInterface(DIID__DYorl, reinterpret_cast<void **>(&notDirect)), E_NOINTERFACE);
    ASSERT_EQ(getBitmap(ext, &through), 1);
    ext->Release();
    // The sizes are compared with ASSERT because the memcmp below uses the first image's length
    // for both.
    ASSERT_EQ(direct.nWidth, through.nWidth);
    ASSERT_EQ(direct.nBytesPerLine, through.nBytesPerLine);
    EXPECT_EQ(std::memcmp(direct.pData, through.pData, static_cast<size_t>(direct.nBytesPerLine) * direct.nHeight), 0);
    Y_FreeBitmap(&direct);
    Y_FreeBitmap(&through);
    EXPECT_EQ(getBitmap(b.Control(), nullptr), -13);

    // a caller's record given by reference stays the caller's
    struct_YORL_Bitmap mine{};
    MakeBitmap(&mine, 16, 8);
    ASSERT_EQ(setBitmap(b.Control(), &mine), 1);
    // RefBitmap is still on here, yet the record keeps its pixels and its flag. A record passed
    // through setBitmap is not taken over as a handle is, and the caller still has to free it.
    EXPECT_EQ(mine.uFlags & 1, 1u);
    EXPECT_NE(mine.pData, nullptr);
    Y_FreeBitmap(&mine);
    EXPECT_EQ(F(b, u"BitmapWidth"), 16);

    // empty: 0 reads as 0, setting 0 empties and fires Change
    b.ClearEvents();
    ASSERT_EQ(b.Put(u"Bitmap", I4(0)), S_OK);
    EXPECT_EQ(Count(b, u"Change"), 1);
    ASSERT_EQ(b.Get(u"Bitmap", &hb), S_OK);
    EXPECT_EQ(hb.lVal, 0);
}

TEST_F(View, ForgedFreedAndRandomValuesAreRefused) {
    YxComTestHost &host = Host(100, 100);
    Give(host, 10, 10);
    HGLOBAL freed = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    // The value is kept after the block is freed, so the control receives a handle that was valid
    // once.
    const LONG freedValue = static_cast<LONG>(reinterpret_cast<uintptr_t>(freed));
    GlobalFree(freed);
    // a real block of memory shaped like a hand-over block but not given out by the toolkit
    HGLOBAL forged = GlobalAlloc(GHND, sizeof(BITMAPHANDOVER));
    auto *fb = static_cast<BITMAPHANDOVER *>(GlobalLock(forged));
    fb->uMagic = BITMAPHANDOVER_MAGIC;
    fb->uSize = 24;
    // The header looks right, but both pointers lead nowhere. Following either one would crash, so
    // the refusal has to come before they are used.
    fb->pBitmap = reinterpret_cast<struct_YORL_Bitmap *>(0x1234);
    fb->pfnCallback = reinterpret_cast<BITMAPHANDOVERCALLBACK>(0x5678);
    GlobalUnlock(forged);
    const LONG forgedValue = static_cast<LONG>(reinterpret_cast<uintptr_t>(forged));
    for (LONG v : {freedValue, forgedValue, LONG(0x12345678), LONG(-7), LONG(1)}) {
        EXPECT_EQ(host.Put(u"Bitmap", I4(v)), DISP_E_EXCEPTION) << v;
        EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u + 20002) << v;
    }
    GlobalFree(forged);
    // the control is left without an image
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    VARIANT r;
    VariantInit(&r);
    // Give had set a picture. That BitmapBits is now raised as an error shows that a refused put
    // also took the old picture away.
    EXPECT_EQ(host.Get(u"BitmapBits", &r), DISP_E_EXCEPTION);
}

// ---- bitmap facts ------------------------------------------------------------------------------
TEST_F(View, BitmapFacts) {
    YxComTestHost &host = Host(320, 240);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    VARIANT r;
    VariantInit(&r);
    // raised whatever EnableMethodErrors says
    EXPECT_EQ(host.Get(u"BitmapBits", &r), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u + 20002);
    // The record is made as 640 x 480 with vp 4, and the control reports the size as it is shown,
    // 480 x 640.
    Give(host, 640, 480, 4);
    EXPECT_EQ(F(host, u"BitmapWidth"), 480);
    EXPECT_EQ(F(host, u"BitmapHeight"), 640);
    EXPECT_EQ(F(host, u"BitmapBits"), 24);
    ASSERT_EQ(host.Put(u"BitmapXRes", I2(300)), S_OK);
    EXPECT_EQ(F(host, u"BitmapXRes"), 300);
    // the resolution sizes the view with PaintSizeUseDPI on
    ASSERT_EQ(host.Put(u"BitmapXRes", I2(192)), S_OK);
    ASSERT_EQ(host.Put(u"BitmapYRes", I2(192)), S_OK);
    ASSERT_EQ(host.Put(u"PaintSizeUseDPI", Bool(true)), S_OK);
    // At 192 dpi on a 96 dpi screen the picture is shown at half size: 480 * 96 / 192 = 240.
    EXPECT_EQ(F(host, u"DstWidth"), 240);
    EXPECT_EQ(F(host, u"VersionMajor"), 12);
    EXPECT_EQ(F(host, u"VersionMinor"), 1);
    ASSERT_EQ(host.Get(u"VersionDate", &r), S_OK);
    EXPECT_EQ(std::u16string(r.bstrVal), u"Feb 19 2001");
    VariantClear(&r);
}

// ---- pan window and magnifier ------------------------------------------------------------------
TEST_F(View, PanWindowOpensOnceAndReportsItsMoves) {
    YxComTestHost &host = Host(320, 240);
    Give(host, 1000, 800);
    host.ClearEvents();
    EXPECT_EQ(Code(host, u"ShowPanWin", {Bool(true)}), 0);
    // The second call finds the window open. It still answers 0, and the count below proves that
    // no second window was made.
    EXPECT_EQ(Code(host, u"ShowPanWin", {Bool(true)}), 0);
    int created = 0;
    HWND pan = nullptr;
    // The second argument of PanWin tells what happened: 0 the window was made, 1 the view moved,
    // 2 the window was destroyed, 3 the window was moved. The first argument of the 0 event is its
    // handle.
    for (const auto &e : host.Events())
        if (e.name == u"PanWin" && e.args[1].iVal == 0) {
            ++created;
            pan = reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(e.args[0].lVal)));
        }
    EXPECT_EQ(created, 1);
    ASSERT_TRUE(IsWindow(pan));
    // the width follows the window while it is open
    ASSERT_EQ(host.Put(u"PanWinWidth", R4(400)), S_OK);
    RECT r{};
    GetWindowRect(pan, &r);
    // Compared with the real window and not with 400, because an open window's own size is what
    // the property reports.
    EXPECT_EQ(F(host, u"PanWinWidth"), r.right - r.left);
    // a move of the window by the user
    host.ClearEvents();
    SetWindowPos(pan, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(F(host, u"PanWinX"), 50);
    EXPECT_EQ(F(host, u"PanWinY"), 60);
    bool moved = false;
    for (const auto &e : host.Events()) moved |= e.name == u"PanWin" && e.args[1].iVal == 3;
    EXPECT_TRUE(moved);
    // a press in the pan window moves the view there, diagonally with one event
    host.ClearEvents();
    RECT pc{};
    GetClientRect(pan, &pc);
    // A press in the bottom right corner moves the view both ways, so both edges turn negative. It
    // counts as one pan event and fires no Scroll.
    YxTestMouse(pan, WM_LBUTTONDOWN, pc.right - 1, pc.bottom - 1, MK_LBUTTON);
    YxTestMouse(pan, WM_LBUTTONUP, pc.right - 1, pc.bottom - 1, 0);
    int viewMoves = 0;
    for (const auto &e : host.Events()) viewMoves += e.name == u"PanWin" && e.args[1].iVal == 1;
    EXPECT_EQ(viewMoves, 1);
    EXPECT_EQ(Count(host, u"Scroll"), 0);
    EXPECT_LT(F(host, u"DstLeft"), 0);
    EXPECT_LT(F(host, u"DstTop"), 0);
    // settings
    EXPECT_EQ(host.Put(u"PanWinPaintDither", I2(-1)), S_OK);
    // -1 was accepted just before, so the refusal begins above the range and not with negative
    // values.
    EXPECT_EQ(host.Put(u"PanWinPaintDither", I2(2)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.Put(u"PanWinPaintPalette", I2(4)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.Put(u"PanWinPointer", I2(16)), DISP_E_EXCEPTION);
    host.ClearEvents();
    EXPECT_EQ(Code(host, u"ShowPanWin", {Bool(false)}), 0);
    EXPECT_FALSE(IsWindow(pan));
    bool destroyed = false;
    for (const auto &e : host.Events()) destroyed |= e.name == u"PanWin" && e.args[1].iVal == 2;
    EXPECT_TRUE(destroyed);
}

TEST_F(View, MagnifierStartsOnceAndChecksItsBuffers) {
    YxComTestHost &host = Host(320, 240);
    Give(host, 256, 256);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    auto start = [&] {
        return Code(host, u"StartMagGlass", {R4(64), R4(64), I4(200), I4(0xFF), I4(0), Bool(false), R4(2), Bool(false),
                                             I4(0), Bool(false), Bool(false)});
    };
    EXPECT_EQ(start(), 0);
    // A running magnifier refuses a second start with 20013, and a stopped one refuses a second
    // stop in the same way.
    EXPECT_EQ(start(), 20013);
    EXPECT_EQ(Code(host, u"StopMagGlass", {}), 0);
    EXPECT_EQ(Code(host, u"StopMagGlass", {}), 20013);

    // the mask table
    ASSERT_EQ(host.Put(u"MagGlassMaskCount", I2(4)), S_OK);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Put(u"MagGlassMask", I4(0x00FF00), {I2(3)}), S_OK);
    // A count of 4 gives the indexes 0 to 3. The last one must keep its colour, and index 4 is
    // refused further down.
    ASSERT_EQ(host.Get(u"MagGlassMask", &r, {I2(3)}), S_OK);
    EXPECT_EQ(r.lVal, 0x00FF00);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Get(u"MagGlassMask", &r, {I2(4)}), DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<uint32_t>(host.LastException().scode), 0x800A0000u + 20013);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);

    // short buffers and non-byte arrays are refused before the display library sees them
    ASSERT_EQ(host.Put(u"EnableMagGlassEvent", Bool(true)), S_OK);
    EXPECT_EQ(start(), 0);
    // Makes a byte array of n equal bytes inside a VARIANT. The variant owns the array, so the
    // test clears each one at its end.
    auto bytes = [](size_t n, BYTE fill) {
        SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(n));
        void *d = nullptr;
        SafeArrayAccessData(sa, &d);
        std::memset(d, fill, n);
        SafeArrayUnaccessData(sa);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_UI1;
        v.parray = sa;
        return v;
    };
    // A block is 8 x 8 pixels of 4 bytes, 256 bytes in all. In the plane a clear bit asks for a
    // block and a set bit skips it, so 0xFE asks for the first block only.
    VARIANT colours = bytes(64 * 4, 0), plane = bytes(1, 0xFE), longs;
    VariantInit(&longs);
    longs.vt = VT_ARRAY | VT_I4;
    longs.parray = SafeArrayCreateVector(VT_I4, 0, 4);
    EXPECT_EQ(Code(host, u"UpdateMagGlassExt", {longs, plane, I4(0), I4(0), Bool(false)}), 20013);
    // blocks 0..1 with both bits clear want 2 x 64 colours: one block's worth is short
    VARIANT clearPlane = bytes(1, 0);
    EXPECT_EQ(Code(host, u"UpdateMagGlassExt", {colours, clearPlane, I4(0), I4(1), Bool(false)}), 20013);
    // the plane must reach the last block
    EXPECT_EQ(Code(host, u"UpdateMagGlassExt", {colours, plane, I4(0), I4(8), Bool(false)}), 20013);
    // every block of the rectangle has its slot: two blocks, the second skipped by its bit, want two slots
    VARIANT two = bytes(2 * 64 * 4, 0x11), skipSecond = bytes(1, 0x02);
    // 0x02 sets the second block's bit. The skipped block still occupies its place in the buffer,
    // so one block's worth is too short and two are accepted.
    EXPECT_EQ(Code(host, u"UpdateMagGlassExt", {colours, skipSecond, I4(0), I4(1), Bool(false)}), 20013);
    EXPECT_EQ(Code(host, u"UpdateMagGlassExt", {two, skipSecond, I4(0), I4(1), Bool(false)}), 0);

    // the lens moved by the mouse asks for its blocks: the event carries every byte of the plane
    host.ClearEvents();
    YxTestMouse(host.ControlWindow(), WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
    bool asked = false;
    for (const auto &e : host.Events()) {
        if (e.name != u"MagGlassExt") continue;
        asked = true;
        // Blocks are numbered row by row, 32 across the 256 pixel picture. First 33 and last 66
        // would mean columns 1 to 2 and rows 1 to 2: four blocks, whose bits fit in one byte.
        const LONG first = e.args[0].lVal, last = e.args[1].lVal, across = 256 / 8;
        const LONG blocks = (last % across - first % across + 1) * (last / across - first / across + 1);
        ASSERT_EQ(e.args[2].vt, VT_ARRAY | VT_UI1);
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(e.args[2].parray, 1, &lo);
        SafeArrayGetUBound(e.args[2].parray, 1, &hi);
        EXPECT_EQ(hi - lo + 1, (blocks + 7) / 8);
    }
    // Without this the loop would pass silently when no MagGlassExt event came.
    EXPECT_TRUE(asked);
    YxTestMouse(host.ControlWindow(), WM_LBUTTONUP, 100, 100, 0);
    EXPECT_EQ(Code(host, u"StopMagGlass", {}), 0);
    VariantClear(&two);
    VariantClear(&skipSecond);
    // The list holds pointers, so VariantClear empties the variables themselves and not copies of
    // them.
    for (VARIANT *v : {&colours, &plane, &longs, &clearPlane}) VariantClear(v);
}

} // namespace

namespace {

TEST_F(View, PaletteIsBuiltOncePerColourChange) {
    // On an 8-bit screen the control has to select a palette to paint, which is what this test
    // watches. The mode belongs to the whole program and goes back to 24 bits at the end.
    YxTestSetScreen(8, 1024, 768, nullptr, 0);
    YxComTestHost &host = Host(64, 64);
    RGBQUAD pal[256] = {};
    for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 0x20, 0};
    struct_YORL_Bitmap b{};
    ASSERT_EQ(Y_CreateBitmap(&b, 1, 32, 32, 8, 4, pal, 0, nullptr, 0), 1);
    ASSERT_EQ(setBitmap(host.Control(), &b), 1);
    Y_FreeBitmap(&b);
    HWND w = host.ControlWindow();
    auto repaint = [&] {
        YxTestGdiLogStart();
        InvalidateRect(w, nullptr, FALSE);
        // Paints before it returns, so the paint falls between the start and the stop of the log
        // without a pump.
        UpdateWindow(w);
        YxTestGdiLogStop();
        return SelectedPalettes();
    };
    // The palettes are compared by handle: the same handles in both paints mean that the control
    // kept its palette and did not build an equal one.
    const std::vector<HPALETTE> first = repaint(), second = repaint();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second) << "a plain repaint builds no palette";
    // the application changes the palette through the handle, then forces a repaint
    VARIANT h;
    VariantInit(&h);
    ASSERT_EQ(host.Get(u"Bitmap", &h), S_OK);
    auto g = reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(static_cast<uint32_t>(h.lVal)));
    auto *blk = static_cast<BITMAPHANDOVER *>(GlobalLock(g));
    ASSERT_NE(blk, nullptr);
    for (auto &q : pal) q.rgbRed = 0xC0;
    // The colours change inside the control's own image, without a property put that would tell
    // it. Only the forced repaint makes it look at them again.
    ASSERT_EQ(Y_PutBitmapColors(blk->pBitmap, 0, 256, pal), 1);
    GlobalUnlock(g);
    YxTestGdiLogStart();
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    YxTestGdiLogStop();
    const std::vector<HPALETTE> forced = SelectedPalettes();
    ASSERT_FALSE(forced.empty());
    EXPECT_NE(forced.front(), first.front()) << "rebuilt after the change";
    EXPECT_EQ(repaint().front(), forced.front()) << "and kept for the next plain repaint";
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
}

} // namespace

namespace {

TEST_F(View, AutoSizeFollowsTheZoomedPicture) {
    YxComTestHost &host = Host(640, 480);
    // The settings are made before the picture, so the request that the picture causes already
    // takes the zoom and the border into account.
    ASSERT_EQ(host.Put(u"AutoSize", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(50)), S_OK);
    ASSERT_EQ(host.Put(u"BorderStyle", I2(1)), S_OK);
    Give(host, 200, 100);
    ASSERT_FALSE(host.PosRequests().empty());
    // Earlier settings may have asked for a size too; the last request is the one that follows the
    // picture.
    const RECT r = host.PosRequests().back();
    const int border = GetSystemMetrics(SM_CXBORDER);
    // Half of 200 x 100 is 100 x 50, and the border adds its width on both sides.
    EXPECT_EQ(r.right - r.left, 100 + 2 * border);
    EXPECT_EQ(r.bottom - r.top, 50 + 2 * border);
}

} // namespace

// ---- redraw requests over siblings, children and the parent --------------------------------
namespace {

// A global, because the window procedure gets no pointer to the test. SetUp and Scene empty it, so
// earlier paints are not counted.
std::vector<HWND> g_painted;

// Notes the window and then validates it without drawing, so the pixels of the control around and
// under it stay as they were.
LRESULT CALLBACK SiblingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        g_painted.push_back(h);
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// The control in a host with a lower sibling overlapping it, one far away,
// an optional higher transparent one over it and a child of its own.
class Redraw : public Paint {
protected:
    void SetUp() override {
        Paint::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = SiblingProc;
        wc.lpszClassName = "YxViewSibling";
        ASSERT_NE(RegisterClassA(&wc), 0);
        g_painted.clear();
    }
    void TearDown() override {
        // The siblings and the child lie inside windows that the base class destroys, so they go
        // first. The class is unregistered last, when none of its windows is left.
        for (HWND h : made) DestroyWindow(h);
        Paint::TearDown();
        UnregisterClassA("YxViewSibling", nullptr);
    }
    HWND Make(HWND parent, int x, int y, int w, int h, DWORD ex = 0) {
        HWND k = CreateWindowExA(ex, "YxViewSibling", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr,
                                 nullptr);
        // Remembered for TearDown, which also runs after a failed assertion.
        made.push_back(k);
        return k;
    }
    // Transparent comes from the saved properties: the window is made with it.
    YxComTestHost &Scene(bool above, bool transparent = false) {
        YxComTestHost &host = Host(320, 240);
        if (transparent) {
            // Saves the properties, changes Transparent in the saved set and creates the control
            // again from it. A put on the running control would come after its window was made.
            EXPECT_EQ(host.SaveBag(), S_OK);
            bool found = false;
            for (auto &p : host.Bag())
                if (p.first == u"Transparent") {
                    // The old value is cleared before its type is overwritten, so whatever it
                    // owned is released.
                    VariantClear(&p.second);
                    p.second.vt = VT_BOOL;
                    p.second.boolVal = VARIANT_TRUE;
                    found = true;
                }
            EXPECT_TRUE(found);
            host.Destroy();
            EXPECT_EQ(host.Create(u"Yorl.YorlCtrl.121", "YorlViewHost", 320, 240, nullptr, YxComTestHost::Saved::Bag), S_OK);
        }
        // Comes after the re-creation, as the first control took its picture with it when it was
        // destroyed.
        Give(host, 300, 200);
        ctl = host.ControlWindow();
        parent = GetParent(ctl);
        EXPECT_EQ(parent, host.HostWindow());
        RECT r{};
        GetWindowRect(ctl, &r);
        POINT o{r.left, r.top};
        ScreenToClient(parent, &o);
        at = o;
        // The lower sibling lies wholly inside the 320 x 240 control, while the far one starts at
        // 400, beyond its right edge. The tests use the pair to tell an overlap from a mere
        // neighbour.
        lower = Make(parent, o.x + 100, o.y + 50, 80, 60);
        far = Make(parent, o.x + 400, o.y, 20, 20);
        if (above) {
            high = Make(parent, o.x + 10, o.y + 10, 40, 40, WS_EX_TRANSPARENT);
            SetWindowPos(high, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
        kid = Make(ctl, 5, 5, 30, 30);
        // The paints caused by the setup are done first. What is pending or fired afterwards comes
        // from the call under test.
        YxTestPump();
        host.ClearEvents();
        g_painted.clear();
        return host;
    }
    // Asks whether the window has an area left to paint, without painting or validating it.
    static bool Pending(HWND h) { return GetUpdateRect(h, nullptr, FALSE) != FALSE; }
    static RECT Update(HWND h) {
        RECT r{};
        GetUpdateRect(h, &r, FALSE);
        return r;
    }
    std::vector<HWND> made;
    HWND ctl = nullptr, parent = nullptr, lower = nullptr, far = nullptr, high = nullptr, kid = nullptr;
    POINT at{};
};

// Opaque: a forced repaint paints the control at once and touches nobody
// else; transparent: what shows through (the parent's area, the lower
// sibling's overlap) and the control are left to paint, erased, and one
// pump paints them all without leaving anything behind.
TEST_F(Redraw, ForcedRepaintOpaqueAndTransparent) {
    {
        YxComTestHost &host = Scene(false);
        EXPECT_EQ(Code(host, u"ForceRepaint", {}), 0);
        // No messages were pumped yet, so this one paint happened inside the call.
        EXPECT_EQ(Count(host, u"Paint"), 1);
        EXPECT_FALSE(Pending(parent));
        EXPECT_FALSE(Pending(lower));
        EXPECT_FALSE(Pending(ctl));
        // The second half builds a new host with its own windows, so these go now and are dropped
        // from the list to keep TearDown from destroying them again.
        for (HWND h : made) DestroyWindow(h);
        made.clear();
    }
    YxComTestHost &host = Scene(false, true);
    EXPECT_TRUE(GetWindowLongPtrA(ctl, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    EXPECT_EQ(Code(host, u"ForceRepaint", {}), 0);
    EXPECT_EQ(Count(host, u"Paint"), 0) << "painted when the messages come";
    RECT r{};
    GetWindowRect(ctl, &r);
    const RECT p = Update(parent);
    // The parent's pending area begins exactly at the control's corner and has its width: what
    // shows through is asked for, and no more.
    EXPECT_EQ(p.left, at.x);
    EXPECT_EQ(p.top, at.y);
    EXPECT_EQ(p.right, at.x + (r.right - r.left));
    const RECT l = Update(lower);
    EXPECT_EQ(l.left, 0);
    // The whole 80 pixel width is pending because the sibling lies completely under the control.
    EXPECT_EQ(l.right, 80);
    EXPECT_FALSE(Pending(far));
    EXPECT_TRUE(Pending(ctl));
    EXPECT_TRUE(Pending(kid));
    YxTestPump();
    EXPECT_EQ(Count(host, u"Paint"), 1);
    for (HWND h : {parent, lower, ctl, kid}) EXPECT_FALSE(Pending(h));
}

// A transparent control's paint validates the parent's and the lower
// sibling's area under it and then asks its children to paint again.
TEST_F(Redraw, TransparentPaintValidatesBelowAndRedrawsChildren) {
    Scene(false, true);
    InvalidateRect(parent, nullptr, TRUE);
    InvalidateRect(lower, nullptr, TRUE);
    InvalidateRect(far, nullptr, TRUE);
    // The child starts clean, so its pending area at the end can only come from the control's own
    // paint.
    ValidateRect(kid, nullptr);
    InvalidateRect(ctl, nullptr, FALSE);
    // Paints the control alone. The windows made invalid above keep their areas unless the control
    // validates them.
    UpdateWindow(ctl);
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    // The region is needed here. The control leaves a hole in the parent's area, and the bounding
    // rectangle would still cover that hole.
    GetUpdateRgn(parent, rgn, FALSE);
    EXPECT_FALSE(PtInRegion(rgn, at.x + 20, at.y + 20)) << "under the control";
    DeleteObject(reinterpret_cast<HGDIOBJ>(rgn));
    EXPECT_FALSE(Pending(lower)) << "wholly under the control";
    EXPECT_TRUE(Pending(far)) << "not under it";
    EXPECT_TRUE(Pending(kid));
}

// A transparent window above: every repaint and every paint of the control
// asks it to paint again where they overlap; a scroll moves no pixels then,
// and both ways show the same view.
TEST_F(Redraw, TransparentWindowAboveIsRedrawnAndScrollRepaints) {
    YxComTestHost &host = Scene(true);
    EXPECT_EQ(Code(host, u"ForceRepaint", {}), 0);
    EXPECT_TRUE(Pending(high));
    EXPECT_TRUE(Pending(kid));
    EXPECT_FALSE(Pending(far));
    YxTestPump();
    // Four times 300 x 200 is 1200 x 800, far taller than the window, so two lines down stay
    // within the range.
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(400)), S_OK);
    ASSERT_EQ(host.Put(u"PaintSizeMode", I2(4)), S_OK);
    YxTestPump();
    RECT rc{};
    GetClientRect(ctl, &rc);
    auto scrolled = [&] {
        // Starts from the top, so both runs end at the same position and their pixels can be
        // compared.
        SendMessageA(ctl, WM_VSCROLL, SB_TOP, 0);
        SendMessageA(ctl, WM_VSCROLL, SB_LINEDOWN, 0);
        SendMessageA(ctl, WM_VSCROLL, SB_LINEDOWN, 0);
        YxTestPump();
        return Window(host, rc.right, rc.bottom);
    };
    g_painted.clear();
    const std::vector<BYTE> through = scrolled();
    // The window above must have been asked to paint during the scroll. It draws nothing itself,
    // so the pixels read are the control's.
    EXPECT_NE(std::find(g_painted.begin(), g_painted.end(), high), g_painted.end());
    // without the window above the pixels move
    DestroyWindow(high);
    const std::vector<BYTE> moved = scrolled();
    // Repaints the whole client at the same position. The moved pixels and the newly uncovered
    // strip must equal it, or the scroll left old content behind.
    InvalidateRect(ctl, nullptr, FALSE);
    UpdateWindow(ctl);
    EXPECT_EQ(through, moved);
    EXPECT_EQ(moved, Window(host, rc.right, rc.bottom)) << "equal to a full repaint";
}

} // namespace

} // namespace view_test
