// The screen capture control in the headless container, driven by name as a
// script drives it: its defaults and the puts' rules as one table, captures
// of test windows on a set wallpaper with their events, a series on the
// clock and the hot key, a second capture refused while one runs, a resource
// of a DLL built here (its name kept after the library's is gone), and the
// four pages' Apply orders and "Default" values through the frame.
#include "screencap.h" // before the library's header, whose constants are macros

#include <gtest/gtest.h>

#include <yx/yxcommctl.h>
#include <yx/yxdisplay.h>
#include <yx/yxscreencapture.h>

#include "command_line_util.h"
#include "control_module.h"
#include "handover.h"
#include "variants.h"
#include "yxcom_testing.h"
#include "yxcom_testkit.h"
#include "yxplat_testing.h"
#include "yxplat_xvfb.h"

#include <yx/yxcomctl.h>
#include <yx/yxkernel.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// VK_F1 is 0x70 (112), so this is 122, the plain number that the puts table and the hot-key series
// use for the same key.
constexpr UINT VK_F11 = VK_F1 + 10;

// Packs a method's error number into an automation SCODE: 20013 is 0x4E2D, so Raised(20013) is
// 0x800A4E2D. With EnableMethodErrors on, this is what the host's last exception must hold; with
// it off the bare number comes back as the method's result.
SCODE Raised(int code) { return SCODE(0x800A0000u + uint32_t(code)); }

// Paints nothing of its own, and the class has no background brush, so the blocks drawn into the
// window after its creation are what a capture finds there.
LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The brush lives for one call; the DC stays the caller's, who releases it.
void Fill(HDC dc, RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
}

// Fixture for driving the control by name. The readers below turn a property or result into a
// plain C++ value, so a test can compare it in one line; the screen tests derive from this class
// and add a window.
class ScrControl : public ControlModuleTest {
protected:
    ScrControl() : ControlModuleTest(YX_SCREENCAPCTL_SO) {}
    void SetUp() override {
        ControlModuleTest::SetUp();
        // The capture options belong to the library, not to a control, so what one test puts would
        // still be there in the next. The 27, 1 and 10 are the cancel key, count and interval that
        // the defaults table expects.
        YORLCAPTUREOPTION o{nullptr, nullptr, 0, 0, 27, 0, 1, 10};
        Y_SetCaptureOption(&o);
    }
    // A test may end with a series or an area capture still running. It is stopped while the
    // control is still there, then the host lets the control go, and the base fixture goes last.
    void TearDown() override {
        Y_StopCapture();
        host.Destroy();
        ControlModuleTest::TearDown();
    }
    // The ambient user mode is set before the control is created, so that it starts in the right
    // mode. The ASSERT leaves just this helper, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void Create(bool userMode = true, YxComTestHost::Saved from = YxComTestHost::Saved::None) {
        host.SetAmbient(DISPID_AMBIENT_USERMODE, Bool(userMode));
        ASSERT_EQ(host.Create(u"YorlScr.YorlScrCtrl.121", "YxScrHost", 32, 32, nullptr, from), S_OK);
    }
    // Whatever type the property has is converted to VT_I4, so a Boolean true reads as -1 and a
    // float is rounded. Fractions, such as sizes in inches, need Float instead.
    LONG Long(const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), S_OK) << std::hex << host.LastException().scode;
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    float Float(const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_R4);
        return r.fltVal;
    }
    // The characters are copied into the std::string before VariantClear frees the BSTR.
    std::string Text(const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), S_OK);
        const std::string t = BstrText(r);
        VariantClear(&r);
        return t;
    }
    // a method's pRet, or -1 when the call failed
    LONG Method(const OLECHAR *name, std::initializer_list<VARIANT> args = {}, HRESULT *hr = nullptr) {
        VARIANT r;
        VariantInit(&r);
        const HRESULT h = host.Call(name, args, &r);
        // A caller that passes hr expects a possible failure and checks the code itself; without
        // it the call has to give S_OK.
        if (hr) *hr = h;
        else EXPECT_EQ(h, S_OK) << std::hex << host.LastException().scode;
        // A VT_BOOL true is also -1, so IsCaptureActive answering -1 means "active". The S_OK
        // expectation above is what tells that apart from a failed call.
        return r.vt == VT_I2 ? r.iVal : r.vt == VT_BOOL ? r.boolVal : -1;
    }
    // the OnCaptureImage numbers heard, and the hot-key presses
    std::vector<LONG> Images() {
        std::vector<LONG> n;
        // Event 1 carries the image number as its first argument. An event without arguments is
        // kept as -1, so that it spoils the comparison and doesn't vanish from the list.
        for (const auto &e : host.Events())
            if (e.id == 1) n.push_back(e.args.empty() ? -1 : e.args[0].lVal);
        return n;
    }
    int HotKeys() {
        int n = 0;
        for (const auto &e : host.Events()) n += e.id == 2;
        return n;
    }
    // the control's bitmap through its hand-over block, as 0x00RRGGBB
    uint32_t Pixel(int x, int y) {
        const LONG v = Long(u"Bitmap");
        yxcom::HandOverView view;
        // The failure value has its top byte set, which no 0x00RRGGBB colour has, so a missing
        // bitmap can't pass for a white pixel.
        if (yxcom::OpenHandOver(v, &view) != 1) return 0xFFFFFFFFu;
        // The library takes the row before the column, hence y before x.
        const uint32_t c = Y_GetPixelColor(view.Bitmap(), y, x);
        // Swaps red and blue, since a COLORREF is 0x00BBGGRR. The wallpaper's RGB(10, 120, 30)
        // arrives as 0x1E780A and leaves as 0x0A781E.
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    // Without a bitmap the size is 0 by 0, so a width or height expectation fails with a readable
    // number.
    SIZE BitmapSize() {
        const LONG v = Long(u"Bitmap");
        yxcom::HandOverView view;
        if (yxcom::OpenHandOver(v, &view) != 1) return SIZE{0, 0};
        return SIZE{view.Bitmap()->nWidth, view.Bitmap()->nHeight};
    }
    YxComTestHost host;
    ScriptStrings strings;
};

// The steps share one control and build on each other: the later checks on the zoom factor, the
// information window and the library's record rely on the values the puts table leaves behind.
TEST_F(ScrControl, DefaultsAndThePutsRules) {
    ASSERT_NO_FATAL_FAILURE(Create());
    const struct {
        const OLECHAR *name;
        LONG value;
    } defaults[] = {{u"EnableMethodErrors", -1}, {u"ScaleMode", 3}, {u"TransparentColor", 0xFFFFFF},
                    {u"CaptureCursorIndex", 0}, {u"CaptureStatusCursorIndex", 0}, {u"CaptureAreaDrawCursorIndex", 1},
                    {u"CaptureObjectSelectCursorIndex", 1}, {u"CaptureAreaUseCrossLinesCursor", -1},
                    {u"CaptureHotKey", 0}, {u"CaptureCancelKey", 27}, {u"CaptureCount", 1}, {u"CaptureInterval", 10},
                    {u"CaptureAreaType", SCR_CAP_AREA_RECT}, {u"CaptureAreaZoomFactor", 2},
                    {u"CaptureObjectBorderWidth", 5}, {u"CaptureObjectEnableKeyboard", -1}, {u"Bitmap", 0}};
    for (const auto &d : defaults) EXPECT_EQ(Long(d.name), d.value) << std::string(d.name, d.name + 12);
    // With errors off a refused put still returns S_OK, so the loop can go on through the refusals
    // and judge them by what the property reads afterwards.
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // each put in order: the value, the answer (0 accepted, else the code), what it reads back as
    const struct {
        const OLECHAR *name;
        LONG put, code, after;
    } puts[] = {
        {u"CaptureCount", 121, 20013, 1},        {u"CaptureCount", 120, 0, 120},
        {u"CaptureDelay", 60999, 0, 60999},      {u"CaptureDelay", 61000, 20013, 60999},
        {u"CaptureDelay", -1, 20013, 60999},     {u"CaptureInterval", 61000, 20013, 10},
        {u"CaptureCancelKey", 18, 0, 27},        {u"CaptureHotKey", 27, 0, 27},
        {u"CaptureHotKey", 122, 0, 122},         {u"CaptureHotKey", 27, 20324, 122},
        {u"CaptureCancelKey", 122, 20324, 27},   {u"CaptureHotKeyModifiers", 1, 0, 1},
        {u"CaptureHotKey", 27, 0, 27},           {u"CaptureCancelKey", 27, 0, 27},
        {u"CaptureHotKeyModifiers", 8, 20013, 1}, {u"CaptureHotKey", 256, 20013, 27},
        {u"CaptureCursorIndex", 14, 0, 99},      {u"CaptureCursorIndex", 100, 20013, 99},
        {u"CaptureStatusCursorIndex", 50, 0, 50}, {u"CaptureAreaDrawCursorIndex", 0, 0, 1},
        {u"CaptureAreaDrawCursorIndex", 14, 20013, 1}, {u"CaptureAreaDrawCursorIndex", 99, 0, 99},
        {u"CaptureObjectSelectCursorIndex", 14, 0, 99}, {u"CaptureObjectSelectCursorIndex", 0, 0, 1},
        {u"CaptureAreaZoomFactor", 16, 20013, 2}, {u"CaptureAreaZoomFactor", 15, 0, 15},
        {u"CaptureAreaFillPattern", 7, 20013, 5}, {u"CaptureAreaDrawLineStyle", 5, 20013, 0},
        {u"CaptureObjectBorderWidth", -1, 20013, 5}, {u"ScaleMode", 8, 20013, 3},
        {u"CaptureAreaInfoWidth", -5, 0, -5},    {u"CaptureAreaInfoWidth", -6, 20013, -5},
        {u"CaptureAreaInfoLeft", -3, 20013, -1}, {u"CaptureAreaInfoTop", -3, 0, -3},
        {u"CaptureAreaInfoLeft", 40, 0, 40},     {u"CaptureAreaInfoTop", 40, 0, 40},
    };
    // The order of the rows matters. Putting hot key 27 after 122 is refused, as 27 is the cancel
    // key, and 122 stays; once modifier 1 is stored the same put is accepted. A row added in
    // between can change the outcome of those after it.
    for (const auto &p : puts) {
        const std::string name(p.name, p.name + std::char_traits<char16_t>::length(p.name));
        // The information window's sizes and positions go in as floats, being measured in
        // ScaleMode units; the other properties take whole numbers.
        const VARIANT v = name.find("Info") != std::string::npos ? R4(float(p.put)) : I4(p.put);
        ASSERT_EQ(host.Put(p.name, v), S_OK) << name << " " << p.put;
        // For a refused put this is the value from before: 121 leaves CaptureCount at 1, and 61000
        // leaves CaptureDelay at the 60999 of the row above.
        EXPECT_EQ(Long(p.name), p.after) << name << " " << p.put;
    }
    // with errors on a refused put raises its code
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    // The same value as in the table's first row, refused again, but now the refusal reaches the
    // caller as an exception.
    EXPECT_EQ(host.Put(u"CaptureCount", I2(121)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, Raised(20013));
    // a stored modifier value the put refuses reads as 0; the library holds the options
    YORLCAPTUREOPTION o{};
    Y_GetCaptureOption(&o);
    EXPECT_EQ(o.nCount, 120);
    EXPECT_EQ(o.nDelay, 60999);
    EXPECT_EQ(o.uHotKeyModifiers, 1u);
    // a put that changes nothing sends no notification
    const size_t before = host.Changed().size();
    // 15 is what the table left in the property, so this put repeats the stored value.
    ASSERT_EQ(host.Put(u"CaptureAreaZoomFactor", I2(15)), S_OK);
    ASSERT_EQ(host.Put(u"CaptureAreaShowInfoWindow", Bool(true)), S_OK);
    EXPECT_EQ(host.Changed().size(), before);
    ASSERT_EQ(host.Put(u"CaptureAreaShowInfoWindow", Bool(false)), S_OK);
    EXPECT_EQ(host.Changed().back(), 43);
    // the information window's sizes follow each other's sign and clear constant positions
    ASSERT_EQ(host.Put(u"CaptureAreaInfoLeft", R4(-2)), S_OK);
    EXPECT_EQ(Long(u"CaptureAreaInfoTop"), -3);
    // Up to here Width is -5 from the table, and Left and Top are the constants -2 and -3. A
    // height of 80 is a real size, so Width leaves its constant for 80 too and both positions fall
    // back to 0.
    ASSERT_EQ(host.Put(u"CaptureAreaInfoHeight", R4(80)), S_OK);
    EXPECT_EQ(Long(u"CaptureAreaInfoWidth"), 80);
    EXPECT_EQ(Long(u"CaptureAreaInfoLeft"), 0);
    EXPECT_EQ(Long(u"CaptureAreaInfoTop"), 0);
    // inches: 96 pixels a unit
    ASSERT_EQ(host.Put(u"ScaleMode", I2(5)), S_OK);
    EXPECT_FLOAT_EQ(Float(u"CaptureAreaInfoWidth"), 80.f / 96.f);
    // Half a unit at 96 pixels is 48. The value is put in inches and read after going back to
    // pixels, so both directions of the conversion take part.
    ASSERT_EQ(host.Put(u"CaptureAreaDrawEllipseWidth", R4(0.5f)), S_OK);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(3)), S_OK);
    EXPECT_EQ(Long(u"CaptureAreaDrawEllipseWidth"), 48);
    // resetting the object options leaves the select cursor at 1
    ASSERT_EQ(host.Put(u"CaptureObjectSelectCursorIndex", I2(5)), S_OK);
    EXPECT_EQ(Method(u"ResetObjectOptions"), 0);
    EXPECT_EQ(Long(u"CaptureObjectSelectCursorIndex"), 1);
    EXPECT_EQ(Long(u"CaptureObjectBorderWidth"), 5);
}

// At design time the bitmap can't be read but the capture information can. The rest checks what a
// property browser asks for: display texts, lists of choices and the page that edits a property.
TEST_F(ScrControl, DesignModeAndBrowsing) {
    ASSERT_NO_FATAL_FAILURE(Create(false));
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(host.Get(u"Bitmap", &r), DISP_E_EXCEPTION);
    EXPECT_EQ(uint32_t(host.LastException().scode), 0x8000FEBFu);
    EXPECT_EQ(host.Get(u"CaptureInfohWnd", &r), S_OK);
    // The query adds a reference, which the Release at the end gives back before TearDown destroys
    // the host.
    IPerPropertyBrowsing *b = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IPerPropertyBrowsing, reinterpret_cast<void **>(&b)), S_OK);
    for (auto [id, want] : {std::pair{DISPID(1), "True"}, {DISPID(2), "3 - Pixel"}, {DISPID(29), "1 - Arrow"},
                            {DISPID(46), "2 - 2x"}, {DISPID(25), "1 - SOLID"}, {DISPID(8), "0 - None"}}) {
        VARIANT v;
        VariantInit(&v);
        // The type is set first, so that VariantClear frees the returned string at the end of each
        // round.
        v.vt = VT_BSTR;
        ASSERT_EQ(b->GetDisplayString(id, &v.bstrVal), S_OK) << id;
        EXPECT_EQ(BstrText(v), want) << id;
        VariantClear(&v);
    }
    const struct {
        DISPID id;
        ULONG count;
        const char16_t *first;
    } lists[] = {{3, 15, u"0 - None"}, {29, 14, u"1 - Arrow"}, {22, 7, u"1 - ============"}, {46, 15, u"1 - Normal"}};
    for (const auto &l : lists) {
        CALPOLESTR texts{};
        CADWORD cookies{};
        ASSERT_EQ(b->GetPredefinedStrings(l.id, &texts, &cookies), S_OK) << l.id;
        EXPECT_EQ(texts.cElems, l.count) << l.id;
        EXPECT_EQ(std::u16string(texts.pElems[0]), l.first);
        // The caller owns the strings and both arrays. The strings go first, since their pointers
        // are stored in the array freed next.
        for (ULONG i = 0; i < texts.cElems; ++i) CoTaskMemFree(texts.pElems[i]);
        CoTaskMemFree(texts.pElems);
        CoTaskMemFree(cookies.pElems);
    }
    // the sensitive window's flag shows its text and offers no list
    CALPOLESTR texts{};
    CADWORD cookies{};
    EXPECT_NE(b->GetPredefinedStrings(44, &texts, &cookies), S_OK);
    CLSID page{};
    // A property without a page answers E_INVALIDARG, while 46, the zoom factor, leads to the same
    // page that DriveInfo works through below.
    EXPECT_EQ(b->MapPropertyToPage(8, &page), E_INVALIDARG);
    ASSERT_EQ(b->MapPropertyToPage(46, &page), S_OK);
    CLSID want{};
    ASSERT_EQ(CLSIDFromProgID(u"YorlScr.YorlScrAOProp2.121", &want), S_OK);
    EXPECT_TRUE(page == want);
    b->Release();
}

// Test windows painted with known blocks over a set wallpaper.
class ScrScreen : public ScrControl {
protected:
    HWND a = nullptr;
    // The screen gets a fixed depth and size and one colour before the window is made, so the
    // window lies on top. It covers x 40 to 139 and y 30 to 109: blue, with a 20 by 10 yellow
    // block at its top-left corner. The pixel checks rest on these numbers.
    void SetUp() override {
        ScrControl::SetUp();
        YxTestSetScreen(24, 320, 240, nullptr, 0);
        HDC s = GetDC(nullptr);
        Fill(s, RECT{0, 0, 320, 240}, RGB(10, 120, 30));
        ReleaseDC(nullptr, s);
        WNDCLASSA wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = "ScrCtlTestWindow";
        // The result isn't looked at: a second test in the same process registers the name again,
        // and CreateWindowExA finds the class by name either way.
        RegisterClassA(&wc);
        a = CreateWindowExA(0, "ScrCtlTestWindow", "", WS_POPUP | WS_VISIBLE, 40, 30, 100, 80, nullptr, nullptr,
                            nullptr, nullptr);
        HDC dc = GetDC(a);
        Fill(dc, RECT{0, 0, 100, 80}, RGB(0, 0, 255));
        Fill(dc, RECT{0, 0, 20, 10}, RGB(255, 255, 0));
        ReleaseDC(a, dc);
    }
    // The window goes before the base fixture, which stops captures and takes the host down.
    void TearDown() override {
        DestroyWindow(a);
        ScrControl::TearDown();
    }
};

// Goes from captures that are finished when the method returns to an area capture that waits for
// the mouse. The expected pixels follow from the window's place and blocks set up by the fixture.
TEST_F(ScrScreen, CapturesFireTheirEvents) {
    ASSERT_NO_FATAL_FAILURE(Create());
    SetActiveWindow(a);
    EXPECT_EQ(Method(u"CaptureActiveWindow"), 0);
    EXPECT_EQ(Images(), std::vector<LONG>{1});
    EXPECT_EQ(BitmapSize().cx, 100);
    EXPECT_EQ(Pixel(5, 5), 0xFFFF00u);
    EXPECT_EQ(Pixel(50, 50), 0x0000FFu);
    // The property is 32 bits wide, so the handle is cut to a LONG before comparing.
    EXPECT_EQ(Long(u"CaptureInfohWnd"), LONG(reinterpret_cast<intptr_t>(a)));
    EXPECT_EQ(Long(u"CaptureInfoLeft"), 40);
    EXPECT_EQ(Long(u"CaptureInfoHeight"), 80);
    // Cleared so that the next list holds just the full-screen capture's event, whose number is 1
    // again: numbering starts over with a new capture.
    host.ClearEvents();
    EXPECT_EQ(Method(u"CaptureFullScreen"), 0);
    EXPECT_EQ(Images(), std::vector<LONG>{1});
    EXPECT_EQ(BitmapSize().cx, 320);
    // Screen point (45, 35) less the window's corner (40, 30) is (5, 5), in the yellow block.
    // Point (200, 200) lies outside the window and shows the wallpaper.
    EXPECT_EQ(Pixel(45, 35), 0xFFFF00u);
    EXPECT_EQ(Pixel(200, 200), 0x0A781Eu);
    // under the cursor
    SetCursorPos(100, 100);
    EXPECT_EQ(Method(u"CaptureWindowUnderCursor"), 0);
    EXPECT_EQ(BitmapSize().cy, 80);
    // an ellipse drawn with its region
    ASSERT_EQ(host.Put(u"CaptureAreaBitmapWithRegion", Bool(true)), S_OK);
    EXPECT_EQ(Method(u"CaptureArea", {I2(SCR_CAP_AREA_ELLIPSE)}), 0);
    EXPECT_EQ(Long(u"CaptureAreaType"), SCR_CAP_AREA_ELLIPSE);
    // Unlike the captures above, this one returns while still active; the button's release is what
    // ends it.
    EXPECT_EQ(Method(u"IsCaptureActive"), -1);
    // The window that takes the drag isn't known to the test, but it holds the mouse capture, so
    // that is how it is found.
    HWND input = GetCapture();
    ASSERT_NE(input, nullptr);
    YxTestMouse(input, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    // From (10, 10) to (110, 90) gives a box 100 wide and 80 high.
    YxTestMouse(input, WM_LBUTTONUP, 110, 90, 0);
    EXPECT_EQ(Method(u"IsCaptureActive"), 0);
    const LONG v = Long(u"Bitmap");
    yxcom::HandOverView view;
    ASSERT_EQ(yxcom::OpenHandOver(v, &view), 1);
    EXPECT_EQ(view.Bitmap()->nWidth, 100);
    EXPECT_EQ(Y_BitmapHasRgn(view.Bitmap()), 1);
    // The ellipse is centred at (50, 40) with half-axes 50 and 40. Point (1, 1) gives about 0.96 +
    // 0.95, more than 1, so it is outside; (40, 50) gives 0.04 + 0.06 and is inside.
    EXPECT_FALSE(Y_IsPtInBitmapRgn(view.Bitmap(), 1, 1));
    EXPECT_TRUE(Y_IsPtInBitmapRgn(view.Bitmap(), 40, 50));
}

// Time moves only when the test advances the clock, so the images of a series come at known points
// and nothing here waits.
TEST_F(ScrScreen, SeriesHotKeyAndASecondCapture) {
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(host.Put(u"CaptureCount", I2(3)), S_OK);
    ASSERT_EQ(host.Put(u"CaptureInterval", I4(500)), S_OK);
    // The first image is taken at once; the other two are due after 500 and 1000 ms, which keeps
    // the capture running for the refusals below.
    EXPECT_EQ(Method(u"CaptureFullScreen"), 0);
    EXPECT_EQ(Images(), std::vector<LONG>{1});
    // a second capture while one runs: 20320 without touching the bitmap
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    EXPECT_EQ(Method(u"CaptureWallPaper"), 20320);
    EXPECT_EQ(BitmapSize().cx, 320);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    HRESULT hr = S_OK;
    // Passing hr keeps Method from expecting S_OK, since this call has to fail.
    Method(u"CaptureActiveClient", {}, &hr);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, Raised(20320));
    // The pump comes after each step of the clock so that the timer's message is handled and its
    // image taken before time moves on.
    YxTestAdvanceClock(500), YxTestPump();
    YxTestAdvanceClock(500), YxTestPump();
    EXPECT_EQ(Images(), (std::vector<LONG>{1, 2, 3}));
    EXPECT_EQ(Method(u"IsCaptureActive"), 0);
    // the hot key starts each series and restarts the count
    host.ClearEvents();
    ASSERT_EQ(host.Put(u"CaptureCount", I2(2)), S_OK);
    ASSERT_EQ(host.Put(u"CaptureHotKey", I2(122)), S_OK);
    // With a hot key set the method just arms the capture: it returns 0 and no image is taken
    // until the key is pressed.
    EXPECT_EQ(Method(u"CaptureFullScreen"), 0);
    EXPECT_TRUE(Images().empty());
    // The capture is armed once and pressed twice, so it has to stay armed after a finished
    // series. Each press gives one image at once and one after 500 ms, numbered 1 and 2.
    for (int press = 0; press < 2; ++press) {
        ASSERT_TRUE(YxTestPressHotKey(0, 122));
        YxTestPump();
        YxTestAdvanceClock(500), YxTestPump();
    }
    EXPECT_EQ(HotKeys(), 2);
    EXPECT_EQ(Images(), (std::vector<LONG>{1, 2, 1, 2}));
    // Needed because the hot key outlives its series; this call is what disarms it.
    EXPECT_EQ(Method(u"StopCapture"), 0);
    EXPECT_EQ(Method(u"IsCaptureActive"), 0);
}

// A DLL with a named and a numbered icon; the control keeps the identifier's
// name after the library's copy is gone.
TEST_F(ScrControl, ResourcesOfAnExecutable) {
    for (const char *tool : {"x86_64-w64-mingw32-windres", "x86_64-w64-mingw32-gcc", "convert"})
        if (!yxtest::HaveProgram(tool)) GTEST_SKIP() << tool << " missing";
    const std::string d = dir;
    int rc = 0;
    // The two icons differ in size, red 16 by 16 under the number 5 and blue 32 by 32 under the
    // name LOGO, so the bitmap's width tells which one a capture took.
    cltest::Sh("(cd '" + d + "' && convert -size 16x16 xc:red a.ico && convert -size 32x32 xc:blue b.ico && "
               "printf '5 ICON \"a.ico\"\\nLOGO ICON \"b.ico\"\\n' > r.rc && "
               "x86_64-w64-mingw32-windres r.rc -O coff -o r.o && printf 'int f(void){return 1;}\\n' > c.c && "
               "x86_64-w64-mingw32-gcc -shared -s -o t.dll c.c r.o) >/dev/null 2>&1",
               &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_NO_FATAL_FAILURE(Create());
    const std::string dll = d + "/t.dll";
    // Starts at -1 so that a call which writes nothing can't look like a count. byRef points into
    // this variant, which therefore has to outlive the call.
    VARIANT count = I2(-1);
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_I2 | VT_BYREF;
    byRef.piVal = &count.iVal;
    EXPECT_EQ(Method(u"CaptureGetResourceCount", {strings.Str(dll), I2(SCR_CAP_ICON), byRef}), 0);
    EXPECT_EQ(count.iVal, 2);
    // The two flags say how to read the identifier: both false for a name, the first true for a
    // number, both true for an index.
    EXPECT_EQ(Method(u"CaptureEXE", {strings.Str(dll), I2(SCR_CAP_ICON), strings.Str("LOGO"), Bool(false), Bool(false)}), 0);
    EXPECT_EQ(BitmapSize().cx, 32);
    EXPECT_EQ(Text(u"CaptureInfoResourceId"), "LOGO");
    EXPECT_EQ(Text(u"CaptureInfoExeName"), dll);
    EXPECT_EQ(Long(u"CaptureInfoResType"), SCR_CAP_ICON);
    // a number after blanks; by index
    EXPECT_EQ(Method(u"CaptureEXE", {strings.Str(dll), I2(SCR_CAP_ICON), strings.Str("  5"), Bool(true), Bool(false)}), 0);
    EXPECT_EQ(Text(u"CaptureInfoResourceId"), "5");
    EXPECT_EQ(BitmapSize().cx, 16);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    // -2 cut to 16 bits is 0xFFFE, or 65534, far past the two icons in the DLL.
    EXPECT_EQ(Method(u"CaptureEXE", {strings.Str(dll), I2(SCR_CAP_ICON), strings.Str("  -2"), Bool(true), Bool(true)}),
              20335); // index 0xFFFE
    // The resource script exists but is plain text, not an executable, and gets a different code
    // from a missing resource.
    EXPECT_EQ(Method(u"CaptureEXE", {strings.Str(d + "/r.rc"), I2(SCR_CAP_ICON), strings.Str("0"), Bool(true), Bool(true)}),
              20333);
    // the failed captures left the name of the last good one
    EXPECT_EQ(Text(u"CaptureInfoExeName"), dll);
}

// The library's option dialogs: what OK leaves in the records comes back as
// properties; a cancel answers 20100.
// Each acts once and lets the loop dispatch the click (a second call means
// the dialog stayed open).
BOOL TypeDelayAndOk(HWND dialog, void *calls) {
    if ((*static_cast<int *>(calls))++) return FALSE;
    YxTestDlgType(dialog, 103, "1500"); // the delay, after hot key, modifiers and cancel key
    YxTestDlgClick(dialog, IDOK);
    return TRUE;
}
// The script acts only while the counter is 0, so a test that opens a further dialog has to reset
// it first.
BOOL Cancel(HWND dialog, void *calls) {
    if ((*static_cast<int *>(calls))++) return FALSE;
    YxTestDlgClick(dialog, IDCANCEL);
    return TRUE;
}
BOOL BorderAndOk(HWND dialog, void *calls) {
    if ((*static_cast<int *>(calls))++) return FALSE;
    YxTestDlgType(dialog, 102, "9"); // invert, keyboard, border width
    YxTestDlgClick(dialog, IDOK);
    return TRUE;
}

// The dialogs are modal, so a script is installed before the method is called and runs inside that
// call; the properties are read once it has returned.
TEST_F(ScrControl, OptionDialogsEditTheRecords) {
    ASSERT_NO_FATAL_FAILURE(Create());
    int calls = 0;
    YxTestSetDialogScript(TypeDelayAndOk, &calls);
    EXPECT_EQ(Method(u"CaptureOptionDlg", {I4(0)}), 0);
    EXPECT_EQ(Long(u"CaptureDelay"), 1500);
    // the dialog edited the control's copy: the library's options wait for the next put
    YORLCAPTUREOPTION o{};
    Y_GetCaptureOption(&o);
    EXPECT_EQ(o.nDelay, 0);
    EXPECT_EQ(calls, 1);
    // Without the reset the next script would return at once on finding 1, and nobody would press
    // the dialog's button.
    calls = 0;
    YxTestSetDialogScript(BorderAndOk, &calls);
    EXPECT_EQ(Method(u"CaptureObjectOptionDlg", {I4(0)}), 0);
    EXPECT_EQ(Long(u"CaptureObjectBorderWidth"), 9);
    // the record came back with the arrow it was given: index 1 again
    EXPECT_EQ(Long(u"CaptureObjectSelectCursorIndex"), 1);
    YxTestSetDialogScript(Cancel, &calls);
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(false)), S_OK);
    calls = 0;
    EXPECT_EQ(Method(u"CaptureOptionDlg", {I4(0)}), 20100);
    calls = 0;
    EXPECT_EQ(Method(u"CaptureAreaOptionDlg", {I4(0)}), 20100);
    // cross lines follow the record the dialog left: it held the drawing
    // cursor (the arrow), not the cross-lines value
    EXPECT_EQ(Long(u"CaptureAreaUseCrossLinesCursor"), 0);
    EXPECT_EQ(Long(u"CaptureAreaDrawCursorIndex"), 1);
    // The installed script holds a pointer to the local counter, so it is removed before the
    // counter goes out of scope.
    YxTestSetDialogScript(nullptr, nullptr);
}

// ---- the pages --------------------------------------------------------------------

struct PageScript : PageSteps {
    YxComTestHost *host;
    size_t mark = 0;
    std::vector<DISPID> applied;
};

// Does for the page scripts, which are free functions outside the fixture, what Long does for the
// tests. It reads in the current ScaleMode and rounds, so sizes are compared after switching to
// pixels.
LONG Value(YxComTestHost *h, const OLECHAR *name) {
    VARIANT v;
    VariantInit(&v);
    h->Get(name, &v);
    VariantChangeType(&v, &v, 0, VT_I4);
    return v.lVal;
}

// The mark is taken before the button is pressed, so that Since returns this Apply's notifications
// and none from earlier puts.
void Apply(PageScript *s, HWND sheet) {
    s->mark = s->host->Changed().size();
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
}

std::vector<DISPID> Since(PageScript *s) {
    return std::vector<DISPID>(s->host->Changed().begin() + long(s->mark), s->host->Changed().end());
}

// Called repeatedly while the frame is open, with one step per call. TRUE asks for another call
// and FALSE ends the script, so the results of an Apply are checked in the step after it.
BOOL DriveGeneral(HWND sheet, void *context) {
    auto *s = static_cast<PageScript *>(context);
    HWND page = CurrentPage(sheet);
    switch (s->step++) {
    case 0:
        // the stored Shift shows in the field; the cancel key is Esc
        s->Check(SendDlgItemMessageA(page, 1024, HKM_GETHOTKEY, 0, 0) == (VK_F11 | HOTKEYF_SHIFT << 8), "hot key F11+Shift");
        s->Check(IsDlgButtonChecked(page, 1033) == BST_CHECKED && !IsWindowEnabled(GetDlgItem(page, 1027)), "Esc");
        // The page shows whole seconds: the delay of 2500 ms appears as 2 and the interval of 500
        // ms as 0.
        s->Check(Edit(page, 1007) == "2" && Edit(page, 1009) == "0" && Edit(page, 1008) == "1", "numbers");
        // Ctrl+F11 typed, F11 as cancel key, a delay of 61
        YxTestSetFocus(GetDlgItem(page, 1024));
        // Ctrl is held just around this key, so the hot-key field takes Ctrl+F11 while the F11
        // typed later into the cancel field stays plain.
        YxTestSetKeyState(VK_CONTROL, TRUE);
        YxTestKey(VK_F11, 0);
        YxTestSetKeyState(VK_CONTROL, FALSE);
        // Clears the Esc box, which is what enables the cancel key's own field.
        YxTestDlgClick(page, 1033);
        s->Check(IsWindowEnabled(GetDlgItem(page, 1027)), "cancel field on");
        YxTestSetFocus(GetDlgItem(page, 1027));
        YxTestKey(VK_F11, 0);
        // 61 seconds is 61000 ms, a delay the put refuses. The next step therefore finds the exact
        // 2500 still stored, not the 2 seconds the field showed.
        YxTestDlgType(page, 1007, "61");
        YxTestDlgType(page, 1008, "3");
        Apply(s, sheet);
        return TRUE;
    case 1:
        s->Check(Value(s->host, u"CaptureDelay") == 2500, "a delay of 61 left the delay");
        s->Check(Value(s->host, u"CaptureCount") == 3, "the repeat still written");
        // Both keys may be F11 here because the hot key has a modifier: 2 is MOD_CONTROL, from the
        // Ctrl typed into the field.
        s->Check(Value(s->host, u"CaptureCancelKey") == VK_F11 && Value(s->host, u"CaptureHotKey") == VK_F11 &&
                     Value(s->host, u"CaptureHotKeyModifiers") == 2,
                 "keys");
        s->Check(Since(s) == std::vector<DISPID>{1, 12, 11, 9, 7, 8}, "the page's order");
        return FALSE;
    default: return FALSE;
    }
}

// The object is in inches when this page opens, yet the page shows and takes pixels, so ScaleMode
// has to be 5 again once Apply is done.
BOOL DriveArea(HWND sheet, void *context) {
    auto *s = static_cast<PageScript *>(context);
    HWND page = CurrentPage(sheet);
    switch (s->step++) {
    case 0:
        // pattern 6 is the list's first entry
        s->Check(SendDlgItemMessageA(page, 1021, CB_GETCURSEL, 0, 0) == 0, "SOLID first");
        s->Check(Edit(page, 1029) == "20", "ellipse width in pixels: " + Edit(page, 1029));
        YxTestDlgType(page, 1029, "4x");
        s->Check(Edit(page, 1029) == "4", "a letter refused");
        YxTestDlgClick(page, 3); // Default
        s->Check(SendDlgItemMessageA(page, 1020, CB_GETCURSEL, 0, 0) == 1 && Edit(page, 1030) == "100" &&
                     IsDlgButtonChecked(page, 1004) == BST_UNCHECKED && IsDlgButtonChecked(page, 1007) == BST_CHECKED,
                 "defaults");
        Apply(s, sheet);
        return TRUE;
    case 1: {
        // ScaleMode to pixels and back around the exchange
        // flags that did not change send nothing
        const std::vector<DISPID> want{2, 25, 22, 45, 27, 28, 2};
        s->Check(Since(s) == want, "the page's order");
        s->Check(Value(s->host, u"CaptureAreaFillPattern") == 6 && Value(s->host, u"ScaleMode") == 5, "solid; inches kept");
        return FALSE;
    }
    default: return FALSE;
    }
}

// Three steps: the presets become custom sizes, the custom sizes are applied and checked, and
// Default brings the presets back through a second Apply.
BOOL DriveInfo(HWND sheet, void *context) {
    auto *s = static_cast<PageScript *>(context);
    HWND page = CurrentPage(sheet);
    switch (s->step++) {
    case 0:
        s->Check(SendDlgItemMessageA(page, 1008, CB_GETCURSEL, 0, 0) == 2 && !IsWindowEnabled(GetDlgItem(page, 1012)),
                 "medium size");
        // Choosing Custom in one list also moves the other size list to Custom and fills in real
        // numbers, since a preset and a measured size can't be combined.
        YxTestDlgChoose(page, 1008, 5, FALSE); // Custom
        s->Check(SendDlgItemMessageA(page, 1025, CB_GETCURSEL, 0, 0) == 5 &&
                     SendDlgItemMessageA(page, 1009, CB_GETCURSEL, 0, 0) == 2 && Edit(page, 1012) == "100",
                 "custom everywhere");
        YxTestDlgType(page, 1010, "30");
        YxTestDlgType(page, 1012, "150");
        Apply(s, sheet);
        return TRUE;
    case 1:
        s->Check(Since(s) == std::vector<DISPID>{2, 35, 36, 33, 34, 2}, "the page's order");
        // the page wrote pixels; the object is back in inches
        s->Check(Value(s->host, u"ScaleMode") == 5, "inches kept");
        // Switched to pixels just for the checks below, as 150 pixels in inches would be rounded
        // by Value. It goes back to 5 before the second Apply.
        s->host->Put(u"ScaleMode", I2(3));
        s->Check(Value(s->host, u"CaptureAreaInfoWidth") == 150 && Value(s->host, u"CaptureAreaInfoHeight") == 100,
                 "pixel sizes " + std::to_string(Value(s->host, u"CaptureAreaInfoWidth")) + " " +
                     std::to_string(Value(s->host, u"CaptureAreaInfoHeight")));
        s->Check(Value(s->host, u"CaptureAreaInfoLeft") == 30 && Value(s->host, u"CaptureAreaInfoTop") == 0,
                 "the position edits " + std::to_string(Value(s->host, u"CaptureAreaInfoLeft")));
        s->host->Put(u"ScaleMode", I2(5));
        YxTestDlgClick(page, 3);
        s->Check(SendDlgItemMessageA(page, 1000, CB_GETCURSEL, 0, 0) == 1 &&
                     SendDlgItemMessageA(page, 1008, CB_GETCURSEL, 0, 0) == 0 && !IsWindowEnabled(GetDlgItem(page, 1010)),
                 "defaults");
        Apply(s, sheet);
        return TRUE;
    case 2:
        // The presets are negative constants, read here in pixels. This script leaves ScaleMode at
        // 3, which is how the object page then finds it.
        s->host->Put(u"ScaleMode", I2(3));
        s->Check(Value(s->host, u"CaptureAreaInfoWidth") == -1 && Value(s->host, u"CaptureAreaInfoLeft") == -1 &&
                     Value(s->host, u"CaptureAreaInfoTop") == -3 && Value(s->host, u"CaptureAreaZoomFactor") == 2,
                 "presets");
        return FALSE;
    default: return FALSE;
    }
}

// An inverted object has no border, so checking that box disables the width. The Default in the
// second step isn't applied; it is judged by the page's controls alone.
BOOL DriveObject(HWND sheet, void *context) {
    auto *s = static_cast<PageScript *>(context);
    HWND page = CurrentPage(sheet);
    switch (s->step++) {
    case 0:
        s->Check(Edit(page, 1031) == "5" && IsWindowEnabled(GetDlgItem(page, 1031)), "border");
        YxTestDlgClick(page, 1032);
        s->Check(!IsWindowEnabled(GetDlgItem(page, 1031)), "inverting leaves no border");
        YxTestDlgClick(page, 1005);
        Apply(s, sheet);
        return TRUE;
    case 1:
        s->Check(Since(s) == std::vector<DISPID>{2, 49, 48, 47, 2}, "the page's order");
        s->Check(Value(s->host, u"CaptureObjectInvert") == -1 && Value(s->host, u"CaptureObjectEnableKeyboard") == 0, "flags");
        YxTestDlgClick(page, 3);
        s->Check(IsDlgButtonChecked(page, 1005) == BST_CHECKED && IsWindowEnabled(GetDlgItem(page, 1031)), "defaults");
        return FALSE;
    default: return FALSE;
    }
}

// One control serves the four pages in turn, so a page starts from what the one before it applied.
// Changing the order or the puts below changes the notifications the scripts expect.
TEST_F(ScrControl, PagesApplyInTheirOrders) {
    ASSERT_NO_FATAL_FAILURE(Create());
    ASSERT_EQ(host.Put(u"CaptureHotKey", I2(VK_F11)), S_OK);
    // 4 is MOD_SHIFT, whereas the hot-key field has its own flag for Shift, 1 in the high byte;
    // the page has to translate between the two.
    ASSERT_EQ(host.Put(u"CaptureHotKeyModifiers", I2(4)), S_OK);
    ASSERT_EQ(host.Put(u"CaptureDelay", I4(2500)), S_OK);
    ASSERT_EQ(host.Put(u"CaptureInterval", I4(500)), S_OK);
    ASSERT_EQ(host.Put(u"CaptureAreaFillPattern", I2(6)), S_OK);
    ASSERT_EQ(host.Put(u"ScaleMode", I2(5)), S_OK);
    const struct {
        const OLECHAR *progId;
        YxTestDialogScript drive;
        int steps;
    } pages[] = {{u"YorlScr.YorlScrProp.121", DriveGeneral, 2},
                 {u"YorlScr.YorlDlgAOProp1.121", DriveArea, 2},
                 {u"YorlScr.YorlScrAOProp2.121", DriveInfo, 3},
                 {u"YorlScr.YorlScrOProp.121", DriveObject, 2}};
    for (const auto &p : pages) {
        SCOPED_TRACE(std::string(p.progId, p.progId + 24));
        CLSID page{};
        ASSERT_EQ(CLSIDFromProgID(p.progId, &page), S_OK);
        PageScript script;
        script.host = &host;
        YxTestSetDialogScript(p.drive, &script);
        IUnknown *objects[] = {host.Control()};
        // The frame is modal: the script runs inside this call, and its findings are complete when
        // it returns.
        EXPECT_EQ(OleCreatePropertyFrame(nullptr, 0, 0, u"Scr", 1, objects, 1, &page, 0x409, 0, nullptr), S_OK);
        // The script object ends with this round of the loop, so the pointer to it is withdrawn
        // here.
        YxTestSetDialogScript(nullptr, nullptr);
        // A script that stopped early would report no failures; the step count shows that it ran
        // to its end.
        EXPECT_EQ(script.step, p.steps);
        // The scripts collect their messages instead of asserting, and they are reported here
        // under the page's trace.
        for (const std::string &f : script.failures) ADD_FAILURE() << f;
    }
}

} // namespace

namespace {

// At design time a black frame and the icon at the top-left; nothing at run time.
TEST_F(ScrControl, DrawsItsFrameAndIconAtDesignTimeOnly) {
    for (bool run : {false, true}) {
        SCOPED_TRACE(run ? "run time" : "design time");
        ASSERT_NO_FATAL_FAILURE(Create(run));
        // The control is created 32 by 32, so one pixel of the result is one pixel of the control,
        // stored row by row. White that is still there means nothing was drawn.
        const std::vector<uint32_t> px = DrawnOnWhite(host.Control());
        ASSERT_EQ(px.size(), 32u * 32u);
        const auto at = [&](int x, int y) { return px[size_t(y) * 32 + size_t(x)]; };
        if (!run) {
            for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {16, 0}, {0, 20}}) EXPECT_EQ(at(x, y), 0u) << x << "," << y;
            EXPECT_EQ(at(4, 4), 0x000080u);   // the screen
            EXPECT_EQ(at(6, 8), 0xFFFF00u);   // the frame drawn on it
            EXPECT_EQ(at(10, 9), 0x000080u);
            EXPECT_EQ(at(24, 24), 0xFFFFFFu); // inside: the container's
        } else {
            for (auto [x, y] : {std::pair{0, 0}, {4, 4}, {6, 8}, {31, 31}}) EXPECT_EQ(at(x, y), 0xFFFFFFu) << x << "," << y;
        }
        // Taken down inside the loop, so that the second round creates a fresh control in the
        // other mode.
        host.Destroy();
    }
}

} // namespace
