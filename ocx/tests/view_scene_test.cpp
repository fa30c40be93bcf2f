// A fixed scene painted by the control, step by step: every drawing call the
// paint makes (its kind, rectangles, sizes, raster operation and answer) and
// a digest of the window's pixels, compared line by line with the table kept
// in tests/data/view_scene.txt. YX_RECORD_VIEW_SCENE=1 writes the table anew.
#include "ocx.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"
#include "ocx_testkit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace view_scene_test {

using namespace ocx_testkit;

namespace {

// Each pixel's bytes come from its place: x * 7 and y * 5, both cut to a byte, and x ^ y. Pixel
// (40, 10) is 280 - 256 = 24, then 50, then 34, so a shifted, mirrored or wrongly scaled paint
// changes the digest. The caller frees the record with Y_FreeBitmap.
void MakeBitmap(struct_YORL_Bitmap *b, int w, int h) {
    ASSERT_EQ(Y_CreateBitmap(b, 1, w, h, 24, 4, nullptr, 0, nullptr, 0), 1);
    std::vector<BYTE> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[x * 3] = static_cast<BYTE>(x * 7), row[x * 3 + 1] = static_cast<BYTE>(y * 5),
                    row[x * 3 + 2] = static_cast<BYTE>((x ^ y) & 0xFF);
        // The same row buffer is refilled for each y. Its length, w * 3 without padding, goes
        // along with the data.
        Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// Draws nothing, but the BeginPaint and EndPaint pair validates the update region. Without it
// WM_PAINT would be sent again and again and the pump would not run dry.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// The logged calls, without the handles (they differ from run to run).
std::string LogLines() {
    std::ostringstream o;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e{};
        YxTestGdiLogGet(i, &e);
        // std::hex stays set on a stream, so std::dec follows the raster operation at once;
        // otherwise the result and the numbers after it would turn hexadecimal. The palette is
        // logged only as present or not, because its handle changes between runs.
        o << "  " << e.nKind << " d=" << e.xDest << "," << e.yDest << "," << e.wDest << "," << e.hDest << " s=" << e.xSrc
          << "," << e.ySrc << "," << e.wSrc << "," << e.hSrc << " bi=" << e.biWidth << "x" << e.biHeight << "x"
          << e.biBitCount << "/" << e.biClrUsed << " u=" << e.uUsage << " rop=" << std::hex << e.dwRop << std::dec
          << " r=" << e.nResult << " bg=" << e.bForceBackground << " pal=" << (e.hPalette != nullptr)
          << " n=" << e.nPoints << "\n";
    }
    return o.str();
}

// Gives the client size and a 64-bit hash of the pixels, so the table holds one short text per
// step instead of an image. The size is part of the text, so a scroll bar that appears or goes
// shows up even where the pixels agree.
std::string Digest(HWND w) {
    RECT rc{};
    GetClientRect(w, &rc);
    std::vector<BYTE> px(static_cast<size_t>(rc.right) * rc.bottom * 3);
    if (!px.empty()) EXPECT_TRUE(YxTestReadWindow(w, 0, 0, rc.right, rc.bottom, px.data()));
    uint64_t h = 1469598103934665603ull;
    // Each byte is mixed in before the multiplication, which wraps at 64 bits. The result
    // therefore depends on the order of the bytes as well as on their values; an empty window
    // gives the start value.
    for (BYTE b : px) h = (h ^ b) * 1099511628211ull;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%dx%d %016llx", static_cast<int>(rc.right), static_cast<int>(rc.bottom),
                  static_cast<unsigned long long>(h));
    return buf;
}

// Holds the loaded control, its hosts and the table that Record extends step by step. The test
// compares or writes that table only once, after the last step.
class Scene : public testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion inside OpenControl returns only from OpenControl. This wrapper makes
        // SetUp stop as well, instead of going on without a module.
        ASSERT_NO_FATAL_FAILURE(OpenControl(dir.path, &module));
        FindBitmapCalls(module, &setBitmap, &getBitmap);
        ASSERT_NE(setBitmap, nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "YxSceneSibling";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override {
        YxTestGdiLogStop();
        // The order matters: the sibling goes before the host window it lies in, the hosts go
        // before the module whose code serves them, and the class can be unregistered only when no
        // window uses it.
        if (sibling) DestroyWindow(sibling);
        hosts.DestroyAll();
        CloseControl(module);
        UnregisterClassA("YxSceneSibling", nullptr);
    }
    float F(YxComTestHost &host, const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), S_OK);
        // Converts in place, so properties of different numeric types can be read through one
        // function.
        VariantChangeType(&r, &r, 0, VT_R4);
        return r.fltVal;
    }
    // One step: what was logged while it ran, where Dst lies, then the pixels.
    template <class Step> void Record(YxComTestHost &host, const std::string &name, Step step) {
        // Paints still waiting from earlier work are handled before the log starts, so they are
        // not counted in this step. The second pump runs with the log on and catches what the step
        // left to the message queue.
        YxTestPump();
        YxTestGdiLogStart();
        step();
        YxTestPump();
        YxTestGdiLogStop();
        // The log is stopped by now, so reading the properties and the pixels adds no entries to
        // the step being written.
        table << name << ": dst " << F(host, u"DstLeft") << "," << F(host, u"DstTop") << "," << F(host, u"DstWidth")
              << "," << F(host, u"DstHeight") << " zoom " << F(host, u"PaintZoomFactor") << " pixels "
              << Digest(host.ControlWindow()) << "\n"
              << LogLines();
    }
    Scratch dir{"yxocxscene"};
    void *module = nullptr;
    BitmapCall setBitmap = nullptr, getBitmap = nullptr;
    Hosts hosts;
    HWND sibling = nullptr;
    std::ostringstream table;
};

TEST_F(Scene, PaintCallsAndPixelsStayAsRecorded) {
    YxComTestHost &host = hosts.Add("YorlViewHost", 320, 240);
    ASSERT_EQ(host.Put(u"BackColor", I4(0x00336699)), S_OK);
    struct_YORL_Bitmap pic{};
    MakeBitmap(&pic, 300, 200);
    // An ASSERT inside a step leaves only the lambda. Record still stops the log and adds its
    // lines, and the test goes on to the next step.
    Record(host, "picture", [&] { ASSERT_EQ(setBitmap(host.Control(), &pic), 1); });
    Y_FreeBitmap(&pic);
    auto force = [&] { ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK); };
    // Mode 0 comes last, so the zoom steps start from it. The zoom mode, 4, is missing here
    // because putting a zoom factor selects it.
    for (SHORT mode : {1, 2, 3, 0})
        Record(host, "mode " + std::to_string(mode), [&] {
            ASSERT_EQ(host.Put(u"PaintSizeMode", I2(mode)), S_OK);
            force();
        });
    // At 50 the 300 x 200 picture becomes 150 x 100 and fits the window. At 200 it becomes 600 x
    // 400, which gives the page scroll below room to move.
    for (float zoom : {50.0f, 200.0f})
        Record(host, "zoom " + std::to_string(static_cast<int>(zoom)), [&] {
            ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(zoom)), S_OK);
            force();
        });
    HWND ctl = host.ControlWindow();
    Record(host, "page scroll", [&] {
        // Going to the left and top edges first makes the page moves start from a known place,
        // whatever position the zoom left behind.
        SendMessageA(ctl, WM_HSCROLL, SB_LEFT, 0);
        SendMessageA(ctl, WM_VSCROLL, SB_TOP, 0);
        SendMessageA(ctl, WM_HSCROLL, SB_PAGERIGHT, 0);
        SendMessageA(ctl, WM_VSCROLL, SB_PAGEDOWN, 0);
    });
    Record(host, "frame", [&] {
        ASSERT_EQ(host.Put(u"FrameThickness", I2(4)), S_OK);
        ASSERT_EQ(host.Put(u"FrameColor", I4(0x0000FF)), S_OK);
        ASSERT_EQ(host.Put(u"FrameInnerThickness", I2(2)), S_OK);
        ASSERT_EQ(host.Put(u"FrameInnerStyle", I2(1)), S_OK);
        ASSERT_EQ(host.Put(u"FrameOuterThickness", I2(3)), S_OK);
        force();
    });
    // The frame is still on and the view stands below the top after the page scroll, so a line up
    // really moves it.
    Record(host, "scroll with frame", [&] { SendMessageA(ctl, WM_VSCROLL, SB_LINEUP, 0); });
    Record(host, "fit, transition", [&] {
        ASSERT_EQ(host.Put(u"PaintSizeMode", I2(3)), S_OK);
        ASSERT_EQ(host.Put(u"GradientStyle", I2(1)), S_OK);
        ASSERT_EQ(host.Put(u"GradientStartColor", I4(0x00FF00)), S_OK);
        ASSERT_EQ(host.Put(u"GradientEndColor", I4(0xFF0000)), S_OK);
        ASSERT_EQ(host.Put(u"TransitionStyle", I2(1)), S_OK);
        force();
    });
    Record(host, "three-pass effect", [&] {
        ASSERT_EQ(host.Put(u"TransitionStyle", I2(0)), S_OK);
        ASSERT_EQ(host.Put(u"PaintEffect", I2(1000)), S_OK);
        ASSERT_EQ(host.Put(u"PaintMaxPasses", I2(3)), S_OK);
        force();
    });
    Record(host, "effect off", [&] {
        // Takes back what the last steps switched on, and the zoom of 200 replaces the fit mode so
        // that the view can scroll again.
        ASSERT_EQ(host.Put(u"PaintMaxPasses", I2(1)), S_OK);
        ASSERT_EQ(host.Put(u"PaintEffect", I2(0)), S_OK);
        ASSERT_EQ(host.Put(u"FrameThickness", I2(0)), S_OK);
        ASSERT_EQ(host.Put(u"FrameInnerThickness", I2(0)), S_OK);
        ASSERT_EQ(host.Put(u"FrameOuterThickness", I2(0)), S_OK);
        ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK);
        force();
    });
    // a transparent window above: scrolling repaints instead of moving pixels
    RECT r{};
    GetWindowRect(ctl, &r);
    POINT o{r.left, r.top};
    HWND parent = GetParent(ctl);
    // GetWindowRect answers in screen coordinates, while a child window is placed in its parent's
    // client coordinates.
    ScreenToClient(parent, &o);
    sibling = CreateWindowExA(WS_EX_TRANSPARENT, "YxSceneSibling", "", WS_CHILD | WS_VISIBLE, o.x + 20, o.y + 20, 60, 40,
                              parent, nullptr, nullptr, nullptr);
    ASSERT_NE(sibling, nullptr);
    // Puts the sibling over the control explicitly; the two steps after this depend on that order.
    SetWindowPos(sibling, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Record(host, "transparent above, repaint", force);
    Record(host, "transparent above, scroll", [&] {
        SendMessageA(ctl, WM_VSCROLL, SB_LINEDOWN, 0);
        SendMessageA(ctl, WM_HSCROLL, SB_LINERIGHT, 0);
    });
    Record(host, "repaint rect", [&] {
        ASSERT_EQ(host.Call(u"RepaintRect", {R4(10), R4(10), R4(50), R4(40), Bool(false)}), S_OK);
    });
    Record(host, "resize", [&] { SetWindowPos(ctl, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER); });
    DestroyWindow(sibling);
    // Cleared so that TearDown does not destroy the window a second time.
    sibling = nullptr;
    Record(host, "back to the top", [&] {
        SendMessageA(ctl, WM_HSCROLL, SB_LEFT, 0);
        SendMessageA(ctl, WM_VSCROLL, SB_TOP, 0);
    });
    Record(host, "region frame", [&] {
        VARIANT r;
        VariantInit(&r);
        ASSERT_EQ(host.Call(u"SetRgnRect", {R4(10), R4(10), R4(50), R4(40), I2(1)}, &r), S_OK);
        ASSERT_EQ(host.Put(u"RgnFrameType", I2(1)), S_OK);
    });
    Record(host, "region frame off", [&] { ASSERT_EQ(host.Put(u"RgnFrameType", I2(0)), S_OK); });
    // a floater cut by an ellipse, put and then moved
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(mem));
    MakeBitmap(rec, 40, 30);
    RGNXFORM id{0, 1, 1, 1, 1, 0, 0};
    const RECT box{0, 0, 40, 30};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(rec, &id, &box, Y_RGN_SET), 1);
    // The block is announced before its handle is put and forgotten before its memory is freed, so
    // the handle is known only while the record behind it exists.
    YxHandOverRecord(mem, YXHANDOVER_RECORD);
    Record(host, "floater", [&] {
        ASSERT_EQ(host.Put(u"Floater", I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(mem)))), S_OK);
    });
    YxHandOverForget(mem);
    Y_FreeBitmap(rec);
    GlobalUnlock(mem);
    GlobalFree(mem);
    Record(host, "floater move", [&] {
        // The caller's record is gone by now, so this step moves the floater from what the control
        // itself holds.
        ASSERT_EQ(host.Put(u"FloaterDstLeft", R4(30)), S_OK);
        ASSERT_EQ(host.Put(u"FloaterDstTop", R4(25)), S_OK);
    });
    Record(host, "floater off", [&] { ASSERT_EQ(host.Put(u"Floater", I4(0)), S_OK); });
    // a press in the pan window moves the view there
    host.ClearEvents();
    ASSERT_EQ(host.Call(u"ShowPanWin", {Bool(true)}), S_OK);
    HWND pan = nullptr;
    for (const auto &e : host.Events())
        if (e.name == u"PanWin" && e.args[1].iVal == 0)
            pan = reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(e.args[0].lVal)));
    ASSERT_TRUE(IsWindow(pan));
    Record(host, "pan-window drag", [&] {
        RECT pc{};
        GetClientRect(pan, &pc);
        YxTestMouse(pan, WM_LBUTTONDOWN, pc.right / 2, pc.bottom / 2, MK_LBUTTON);
        YxTestMouse(pan, WM_MOUSEMOVE, pc.right * 3 / 4, pc.bottom * 3 / 4, MK_LBUTTON);
        YxTestMouse(pan, WM_LBUTTONUP, pc.right * 3 / 4, pc.bottom * 3 / 4, 0);
    });
    ASSERT_EQ(host.Call(u"ShowPanWin", {Bool(false)}), S_OK);
    // a capture of the screen at the cursor, ended by a right click
    Record(host, "capture", [&] {
        // The capture shows the screen around the cursor, so the cursor needs a fixed place for
        // the pixels to repeat.
        SetCursorPos(100, 80);
        ASSERT_EQ(host.Call(u"ZoomIn", {}), S_OK);
        HWND overlay = GetCapture();
        ASSERT_NE(overlay, nullptr);
        // The test clock is moved on and the queue pumped before the right click, so timed work of
        // the overlay is done while it is still open.
        YxTestAdvanceClock(200);
        YxTestPump();
        YxTestMouse(overlay, WM_RBUTTONDOWN, 100, 80, MK_RBUTTON);
    });

    const std::string path = std::string(YX_TEST_DATA_DIR) + "/view_scene.txt";
    if (const char *rec = std::getenv("YX_RECORD_VIEW_SCENE"); rec && *rec == '1') {
        std::ofstream(path, std::ios::binary) << table.str();
        // A recording run is reported as skipped, not passed, since nothing was compared.
        GTEST_SKIP() << "recorded " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream want;
    want << in.rdbuf();
    std::istringstream a(want.str()), b(table.str());
    std::string wl, gl;
    int line = 0;
    while (true) {
        // Both tables advance by one line per round. The one that ends early gives an empty
        // string, which differs from the other's next line, so a missing or added line fails too.
        const bool wa = static_cast<bool>(std::getline(a, wl)), ga = static_cast<bool>(std::getline(b, gl));
        ++line;
        if (!wa && !ga) break;
        // Stops at the first difference; after an added or lost call the lines below would be
        // shifted and differ as well.
        ASSERT_EQ(gl, wl) << "line " << line;
    }
}

} // namespace

} // namespace view_scene_test
