// The control's interactive families: regions against numpy masks, marking
// with injected drags, the animated frame on the virtual clock, painting the
// region only, the rubber band, zooming onto a rectangle and the screen zoom
// against convert -crop, the floater composited at its new places, and the
// window messages (frame offsets, keyboard scrolling, host moves, palettes).
#include "ocx.h"

#include <gtest/gtest.h>
#include "yxcom_testing.h"
#include "yxplat_testing.h"
#include "variants.h"
#include "ocx_testkit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace interact_test {

using namespace yxocx;
using namespace ocx_testkit;

namespace {

// Runs the command with its output sent to out.txt in dir and gives that text back. Tool's return
// value is dropped, so a command that fails shows up as missing text; callers that depend on it
// count the rows they parse. The next call overwrites the file.
std::string RunTool(const std::string &dir, const std::string &cmd) {
    const std::string out = dir + "/out.txt";
    Tool(dir, cmd + " > '" + out + "'");
    std::ifstream f(out);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Writes one byte per pixel after a header of exactly three lines. The Python reader rd splits at
// the first three newlines, so the header layout must stay as it is. The byte count comes from the
// vector, so m has to hold w * h bytes.
void WritePgm(const std::string &path, const std::vector<BYTE> &m, int w, int h) {
    std::ofstream f(path, std::ios::binary);
    f << "P5\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char *>(m.data()), static_cast<std::streamsize>(m.size()));
}

// Fills w and h from the header before the buffer is sized from them. Callers start both at 0, so
// a file that does not open gives an empty vector. A comment line in the header is not understood.
std::vector<BYTE> ReadPpm(const std::string &path, int *w, int *h) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int max = 0;
    f >> magic >> *w >> *h >> max;
    // Takes the one whitespace byte between the maximum value and the pixels. Without it the whole
    // picture would be shifted by a byte.
    f.get();
    std::vector<BYTE> px(static_cast<size_t>(*w) * *h * 3);
    f.read(reinterpret_cast<char *>(px.data()), static_cast<std::streamsize>(px.size()));
    return px;
}

// Same three-line header as WritePgm, but three bytes per pixel in the order red, green, blue.
void WritePpm(const std::string &path, const std::vector<BYTE> &px, int w, int h) {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char *>(px.data()), static_cast<std::streamsize>(px.size()));
}

// A region handle as a 0/255 mask of w x h.
std::vector<BYTE> MaskOf(HRGN r, int w, int h) {
    // Asks PtInRegion pixel by pixel. Its right and bottom edges are outside, so a region from 10
    // to 40 marks columns 10..39, which matches a numpy slice 10:40.
    std::vector<BYTE> m(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m[static_cast<size_t>(y) * w + x] = PtInRegion(r, x, y) ? 255 : 0;
    return m;
}

// The stored properties of one host for another, each value a copy of its own.
void CopyBag(YxComTestHost &from, YxComTestHost &to) {
    to.Bag().clear();
    for (const auto &item : from.Bag()) {
        // VariantCopy clears its target first, so v must be initialised. It duplicates strings and
        // adds a reference to interfaces; v is not cleared afterwards because the entry in the bag
        // holds the same pointers.
        VARIANT v;
        VariantInit(&v);
        VariantCopy(&v, &item.second);
        to.Bag().emplace_back(item.first, v);
    }
}

// Turns a handle passed as a number in a VARIANT back into an HRGN. The step through uint32_t
// keeps a handle with its top bit set from being sign-extended on 64 bits: 0x80000010 stays
// 0x80000010 and does not become 0xFFFFFFFF80000010.
HRGN HandleRgn(const VARIANT &v) {
    VARIANT c;
    VariantInit(&c);
    VariantChangeType(&c, &v, 0, VT_I4);
    return reinterpret_cast<HRGN>(static_cast<uintptr_t>(static_cast<uint32_t>(c.lVal)));
}

// Gives a test its own scratch directory, a loaded control module, the two bitmap entry points
// found in it, and hosts that are torn down afterwards. The helpers turn property and method calls
// into plain numbers and pixel arrays that can be compared.
class Ix : public testing::Test {
protected:
    void SetUp() override {
        YxTestResetInput();
        // A fatal failure inside a helper leaves that helper alone, so the macro is needed to stop
        // SetUp here, before the module is searched for its calls.
        ASSERT_NO_FATAL_FAILURE(OpenControl(dir.path, &module));
        FindBitmapCalls(module, &setBitmap, &getBitmap);
        ASSERT_NE(setBitmap, nullptr);
        ASSERT_NE(getBitmap, nullptr);
    }
    // The hosts go first because the controls they hold run code from the module closed at the
    // end. GoogleTest also calls this after a fatal failure in SetUp, so module may still be null.
    void TearDown() override {
        hosts.DestroyAll();
        YxTestSetKeyState(VK_SHIFT, FALSE);
        YxTestSetKeyState(VK_CONTROL, FALSE);
        YxTestResetInput();
        CloseControl(module);
    }
    // Switches method errors off, so a refused method answers with its code, such as 20002, and L
    // can compare it. Tests keep using an earlier reference after asking for a second host, so
    // adding a host must not move the ones already there.
    YxComTestHost &Host(int w = 320, int h = 240, const char *cls = "YorlIxHost") {
        YxComTestHost &host = hosts.Add(cls, w, h);
        host.Put(u"EnableMethodErrors", Bool(false));
        return host;
    }
    // A picture from ImageMagick given to the control; its pixels come back.
    std::vector<BYTE> GivePicture(YxComTestHost &host, const std::string &draw, int *w, int *h) {
        // The name is fixed, so a second picture in the same test replaces the first file.
        const std::string in = dir.path + "/pic.ppm";
        EXPECT_EQ(Tool(dir.path, "convert " + draw + " -depth 8 '" + in + "'"), 0);
        struct_YORL_Bitmap b{};
        EXPECT_EQ(Y_LoadBitmap(in.c_str(), &b, 24, 1, nullptr, nullptr), 1);
        EXPECT_EQ(setBitmap(host.Control(), &b), 1);
        // The local record is released as soon as the control has taken the picture. The tests
        // paint from the control afterwards, so the control must not depend on b.
        Y_FreeBitmap(&b);
        // The expected pixels come from ImageMagick's file and not from the control, which keeps
        // them independent of the code under test.
        return ReadPpm(in, w, h);
    }
    // A blank 24-bit picture of w x h given to the control.
    void GiveBlank(YxComTestHost &host, int w, int h) {
        // The pixels start out black, which the animated frame test relies on. The function
        // returns void because ASSERT macros need that, and callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        struct_YORL_Bitmap b{};
        ASSERT_EQ(Y_CreateBitmap(&b, 1, w, h, 24, 4, nullptr, 0, nullptr, 0), 1);
        ASSERT_EQ(setBitmap(host.Control(), &b), 1);
        Y_FreeBitmap(&b);
    }
    // Reads a property as a float, whatever numeric type it comes in. A failed Get is recorded as
    // a test failure but does not stop the test; a VARIANT still empty then converts to 0.
    static float F(YxComTestHost &host, const OLECHAR *name) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Get(name, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_R4);
        return r.fltVal;
    }
    // Calls a method and gives its result as a LONG, which is an error code for most region calls
    // and a value for others, such as GetRgnArea. A failed call is recorded here, which matters
    // because an empty result converts to 0 and would otherwise look like success.
    static LONG L(YxComTestHost &host, const OLECHAR *name, std::initializer_list<VARIANT> args = {}) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Call(name, args, &r), S_OK);
        VariantChangeType(&r, &r, 0, VT_I4);
        return r.lVal;
    }
    // The bitmap's region as a mask through GetRgnHandle (freed after).
    std::vector<BYTE> RgnMask(YxComTestHost &host, int w, int h) {
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host.Call(u"GetRgnHandle", {}, &r), S_OK);
        // GetRgnHandle hands out a region that the caller has to free, so it is given back through
        // DeleteRgnHandle once the mask is made. The mask is in bitmap pixels, not window pixels.
        HRGN rgn = HandleRgn(r);
        std::vector<BYTE> m = MaskOf(rgn, w, h);
        VARIANT ok;
        VariantInit(&ok);
        host.Call(u"DeleteRgnHandle", {I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(rgn)))}, &ok);
        return m;
    }
    std::vector<BYTE> WindowPixels(YxComTestHost &host, int w, int h) {
        // Rows come top-down without padding, three bytes per pixel in the order red, green, blue.
        // Callers index with (y * w + x) * 3.
        std::vector<BYTE> px(static_cast<size_t>(w) * h * 3);
        EXPECT_TRUE(YxTestReadWindow(host.ControlWindow(), 0, 0, w, h, px.data()));
        return px;
    }
    // Presses, moves in equal steps and releases at the end point. The last step lands exactly on
    // it: from (20, 10) to (80, 50) in 4 steps the moves go to (35, 20), (50, 30), (65, 40) and
    // (80, 50). The keys travel in the message flags only, so a test that needs Shift must also
    // set the key state.
    void Drag(HWND w, POINT from, POINT to, int steps = 4, WPARAM keys = 0) {
        YxTestMouse(w, WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON | keys);
        for (int i = 1; i <= steps; ++i)
            YxTestMouse(w, WM_MOUSEMOVE, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps,
                        MK_LBUTTON | keys);
        YxTestMouse(w, WM_LBUTTONUP, to.x, to.y, keys);
    }
    // Declared first and so destroyed last, after the hosts.
    Scratch dir{"yxocxix"};
    void *module = nullptr;
    BitmapCall setBitmap = nullptr;
    BitmapCall getBitmap = nullptr;
    Hosts hosts;
};

} // namespace

// ---- regions ----------------------------------------------------------------------------------
TEST_F(Ix, RegionsMatchNumpyMasks) {
    YxComTestHost &host = Host();
    int w = 0, h = 0;
    // ImageMagick's rectangle includes both corners, so 10,5 39,24 covers 30 x 20 pixels. The
    // single point at (2, 55) has a colour close to the first rectangle but does not touch it: the
    // magic wand must leave it out, while the colour range must include it.
    const std::vector<BYTE> pic = GivePicture(host,
                                              "-size 80x60 xc:black +antialias -fill 'rgb(200,30,30)' -draw 'rectangle 10,5 39,24' "
                                              "-fill 'rgb(30,200,30)' -draw 'rectangle 50,30 70,50' -fill 'rgb(210,40,20)' "
                                              "-draw 'point 2,55'",
                                              &w, &h);
    ASSERT_EQ(w, 80);
    // Writes the same pixels back under the header that the script's rd expects.
    WritePpm(dir.path + "/pic.ppm", pic, w, h);
    // the rectangle, the ellipse alone, their union, an L-shaped polygon and a colour range
    struct Case {
        const char *name;
        std::function<void()> set;
        const char *numpy; // the expected mask from the picture p (h x w x 3) and the masks made before
    };
    // The size has to be set before the points, since an index at or beyond it is refused. The six
    // points make an L of 25 x 10 plus 10 x 8 pixels, 330 in all.
    ASSERT_EQ(host.Put(u"PolygonSize", I2(6)), S_OK);
    const int poly[6][2] = {{5, 40}, {30, 40}, {30, 50}, {15, 50}, {15, 58}, {5, 58}};
    for (SHORT i = 0; i < 6; ++i) {
        ASSERT_EQ(host.Put(u"PolygonX", R4(static_cast<float>(poly[i][0])), {I2(i)}), S_OK);
        ASSERT_EQ(host.Put(u"PolygonY", R4(static_cast<float>(poly[i][1])), {I2(i)}), S_OK);
    }
    // The cases run in this order on one control. The union is compared with the masks read back
    // for rect and ellipse, and offset moves the square left by handle from columns 60..69, rows
    // 2..11 to columns 55..64, rows 5..14. Range limits hold red in the low byte: 0x101EC0 is
    // (192, 30, 16) and 0x3232D8 is (216, 50, 50), so both (200, 30, 30) and (210, 40, 20) fall
    // inside.
    const std::vector<Case> cases = {
        {"rect", [&] { EXPECT_EQ(L(host, u"SetRgnRect", {R4(10), R4(5), R4(30), R4(20), I2(Y_RGN_SET)}), 0); },
         "m = np.zeros((h, w), bool); m[5:25, 10:40] = True"},
        {"ellipse", [&] { EXPECT_EQ(L(host, u"SetRgnEllipse", {R4(40), R4(20), R4(30), R4(30), I2(Y_RGN_SET)}), 0); },
         // no outside rule for an ellipse's edge pixels: its shape is checked instead
         "e = rd(sys.argv[1] + '/ellipse.pgm')[:,:,0] > 0; ys, xs = np.nonzero(e)\n"
         "b = e[ys.min():ys.max() + 1, xs.min():xs.max() + 1]\n"
         "ok = (b == b[::-1]).all() and (b == b[:, ::-1]).all() and ys.min() >= 20 and ys.max() < 50 and xs.min() >= 40 "
         "and xs.max() < 70 and abs(e.sum() - np.pi * b.size / 4) < 0.03 * b.size "
         "and all(np.all(np.diff(np.nonzero(r)[0]) == 1) for r in b)\n"
         "m = e if ok else ~e"},
        {"union",
         [&] {
             // Two region calls in one case, which is why the loop below expects two RgnChange
             // events for it.
             EXPECT_EQ(L(host, u"SetRgnRect", {R4(10), R4(5), R4(30), R4(20), I2(Y_RGN_SET)}), 0);
             EXPECT_EQ(L(host, u"SetRgnEllipse", {R4(40), R4(20), R4(30), R4(30), I2(Y_RGN_OR)}), 0);
         },
         "m = masks['rect'] | masks['ellipse']"},
        {"polygon", [&] { EXPECT_EQ(L(host, u"SetRgnPolygon", {I2(1), I2(Y_RGN_SET)}), 0); },
         "m = np.zeros((h, w), bool); m[40:50, 5:30] = True; m[50:58, 5:15] = True"},
        {"wand", [&] { EXPECT_EQ(L(host, u"SetRgnMagicWand", {R4(15), R4(10), I2(0), I2(Y_RGN_SET)}), 0); },
         "m = np.zeros((h, w), bool); m[5:25, 10:40] = True"},
        {"handle",
         [&] {
             // The region is deleted right after the call and the mask is read later, so the
             // control has to work on a copy of its own.
             HRGN r = CreateRectRgn(0, 0, 10, 10);
             EXPECT_EQ(L(host, u"SetRgnHandle", {I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(r))), R4(60), R4(2), I2(Y_RGN_SET)}), 0);
             DeleteObject(reinterpret_cast<HGDIOBJ>(r));
         },
         "m = np.zeros((h, w), bool); m[2:12, 60:70] = True"},
        {"offset", [&] { EXPECT_EQ(L(host, u"OffsetRgn", {R4(-5), R4(3)}), 0); },
         "m = np.zeros((h, w), bool); m[5:15, 55:65] = True"},
        {"range", [&] { EXPECT_EQ(L(host, u"SetRgnColorRGBRange", {I4(0x101EC0), I4(0x3232D8), I2(Y_RGN_SET)}), 0); },
         "m = (p[:,:,0] >= 192) & (p[:,:,0] <= 216) & (p[:,:,1] >= 30) & (p[:,:,1] <= 50) & (p[:,:,2] >= 16) & (p[:,:,2] <= 50)"},
    };
    // The reader splits three times at most, so newline bytes among the pixels stay intact. The -1
    // in reshape gives one channel for a mask and three for the picture.
    std::string script = "import numpy as np, sys\n"
                         "def rd(n):\n"
                         "    b = open(n, 'rb').read().split(b'\\n', 3)\n"
                         "    w, h = map(int, b[1].split())\n"
                         "    return np.frombuffer(b[3], np.uint8).reshape(h, w, -1)\n"
                         "p = rd(sys.argv[1] + '/pic.ppm').astype(int); h, w = p.shape[:2]\nmasks = {}\n";
    for (const Case &c : cases) {
        host.ClearEvents();
        c.set();
        EXPECT_EQ(Count(host, u"RgnChange"), c.name == std::string("union") ? 2 : 1) << c.name;
        const LONG area = L(host, u"GetRgnArea");
        const std::vector<BYTE> got = RgnMask(host, w, h);
        WritePgm(dir.path + "/" + c.name + ".pgm", got, w, h);
        // Prints the name, the number of differing pixels, the expected count and the area the
        // control reported. The stored mask is the control's own, for later cases to combine. For
        // the ellipse the expected mask is the control's mask if its shape passes the checks and
        // its inverse if not, so a bad shape counts all 80 x 60 = 4800 pixels as wrong.
        script += std::string(c.numpy) + "\ng = rd(sys.argv[1] + '/" + c.name + ".pgm')[:,:,0] > 0\n" +
                  "print('" + c.name + "', int((g != m).sum()), int(m.sum()), " + std::to_string(area) + ")\n" +
                  "masks['" + c.name + "'] = g\n";
    }
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(dir.path + "/check.py") << script;
    const std::string out = RunTool(dir.path, "/usr/bin/python3 '" + dir.path + "/check.py' '" + dir.path + "'");
    std::istringstream lines(out);
    std::string name;
    int rows = 0;
    while (lines >> name) {
        // A row that breaks off after its name leaves count at -1 and area at -2. They differ, so
        // the row fails.
        long wrong = -1, count = -1, area = -2;
        lines >> wrong >> count >> area;
        EXPECT_EQ(wrong, 0) << name;
        EXPECT_EQ(count, area) << name;
        // An empty region would match an empty mask, so the count must be above 0.
        EXPECT_GT(count, 0) << name;
        ++rows;
    }
    // Python's exit status is not looked at; a script that stops early is noticed here, by its
    // missing rows.
    EXPECT_EQ(rows, 8) << out;
    // the union is as wide and high as both shapes together
    EXPECT_FLOAT_EQ(F(host, u"RgnLeft"), 2); // the last case set the range: the rectangle and the point (2, 55)
    EXPECT_EQ(L(host, u"SetRgnEllipse", {R4(40), R4(20), R4(30), R4(30), I2(Y_RGN_SET)}), 0);
    // The ellipse's edge pixels are not fixed by an outside rule, so its right and bottom are
    // measured and not assumed. The rectangle starts at (10, 5), so the union must be right - 10
    // wide and bottom - 5 high; with a right edge at 70 that is 60.
    const float right = F(host, u"RgnLeft") + F(host, u"RgnWidth"), bottom = F(host, u"RgnTop") + F(host, u"RgnHeight");
    EXPECT_EQ(L(host, u"SetRgnRect", {R4(10), R4(5), R4(30), R4(20), I2(Y_RGN_SET)}), 0);
    EXPECT_EQ(L(host, u"SetRgnEllipse", {R4(40), R4(20), R4(30), R4(30), I2(Y_RGN_OR)}), 0);
    EXPECT_FLOAT_EQ(F(host, u"RgnWidth"), right - 10);
    EXPECT_FLOAT_EQ(F(host, u"RgnHeight"), bottom - 5);
}

TEST_F(Ix, RegionMembersRefuseAndReportAsTheyShould) {
    YxComTestHost &host = Host();
    // without a bitmap: methods answer 20002, getters raise it
    EXPECT_EQ(L(host, u"SetRgnRect", {R4(0), R4(0), R4(5), R4(5), I2(1)}), 20002);
    VARIANT r;
    VariantInit(&r);
    EXPECT_NE(host.Get(u"RgnWidth", &r), S_OK);
    // GetRgnArea raises even with method errors off. Its result is the area itself, and a returned
    // 20002 would read as that many pixels.
    EXPECT_NE(host.Call(u"GetRgnArea", {}, &r), S_OK);
    host.ClearEvents();
    ASSERT_NO_FATAL_FAILURE(GiveBlank(host, 40, 30));
    // a 10 x 20 region reads back in pixels
    EXPECT_EQ(L(host, u"SetRgnRect", {R4(3), R4(4), R4(10), R4(20), I2(1)}), 0);
    EXPECT_FLOAT_EQ(F(host, u"RgnHeight"), 20);
    EXPECT_FLOAT_EQ(F(host, u"RgnWidth"), 10);
    // a value outside 0..255 changes nothing and fires nothing
    host.ClearEvents();
    // The fourth value, 256, is the one out of range. The area must still be the 10 x 20 = 200
    // pixels set before.
    EXPECT_EQ(L(host, u"SetRgnColorHSVRange", {I4(0), I4(0), I4(0), I4(256), I4(255), I4(255), I2(1)}), 20013);
    EXPECT_EQ(Count(host, u"RgnChange"), 0);
    EXPECT_EQ(L(host, u"GetRgnArea"), 200);
    // property values and indexes
    EXPECT_EQ(host.Put(u"RgnMarkingMode", I2(5)), DISP_E_EXCEPTION);
    // 380 is Visual Basic's error for an invalid property value, and 381 further down is its error
    // for an invalid array index.
    EXPECT_EQ(host.LastException().scode, static_cast<SCODE>(YX_CTL_E(380)));
    EXPECT_EQ(host.Put(u"RgnFrameType", I2(4)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.Put(u"PolygonSize", I2(-1)), DISP_E_EXCEPTION);
    // Three points allow the indexes 0 to 2, so 3 is refused and 2 is the last one that answers.
    ASSERT_EQ(host.Put(u"PolygonSize", I2(3)), S_OK);
    EXPECT_EQ(host.Get(u"PolygonX", &r, {I2(3)}), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, static_cast<SCODE>(YX_CTL_E(381)));
    EXPECT_EQ(host.Get(u"PolygonX", &r, {I2(2)}), S_OK);
    // the held clean-up region is let go by any value
    EXPECT_EQ(host.Put(u"hDocCleanRgn", I4(12345)), S_OK);
    ASSERT_EQ(host.Get(u"hDocCleanRgn", &r), S_OK);
    VariantChangeType(&r, &r, 0, VT_I4);
    EXPECT_EQ(r.lVal, 0);
    // DeleteRgnHandle deletes live regions only: a number a script made up is refused
    VARIANT ok;
    VariantInit(&ok);
    ASSERT_EQ(host.Call(u"DeleteRgnHandle", {I4(0x1234)}, &ok), S_OK);
    EXPECT_EQ(ok.boolVal, VARIANT_FALSE);
    // A brush is a live GDI object of another kind, so checking that the handle is alive is not
    // enough: the type has to be checked too, and the brush must survive the attempt.
    HBRUSH brush = CreateSolidBrush(0);
    ASSERT_EQ(host.Call(u"DeleteRgnHandle", {I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(brush)))}, &ok), S_OK);
    EXPECT_EQ(ok.boolVal, VARIANT_FALSE);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(brush)), static_cast<DWORD>(OBJ_BRUSH)); // still alive
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    ASSERT_EQ(host.Call(u"GetRgnHandle", {}, &r), S_OK);
    HRGN rgn = HandleRgn(r);
    ASSERT_EQ(host.Call(u"DeleteRgnHandle", {I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(rgn)))}, &ok), S_OK);
    EXPECT_EQ(ok.boolVal, VARIANT_TRUE);
    // The same number a second time is refused, because the region behind it is gone.
    ASSERT_EQ(host.Call(u"DeleteRgnHandle", {I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(rgn)))}, &ok), S_OK);
    EXPECT_EQ(ok.boolVal, VARIANT_FALSE);
    // IsPtInRgn in bitmap positions
    ASSERT_EQ(host.Call(u"IsPtInRgn", {R4(3), R4(4)}, &ok), S_OK);
    EXPECT_EQ(ok.boolVal, VARIANT_TRUE);
    // The region starts at 3 and is 10 wide, so 13 is the first column outside it.
    ASSERT_EQ(host.Call(u"IsPtInRgn", {R4(13), R4(4)}, &ok), S_OK);
    EXPECT_EQ(ok.boolVal, VARIANT_FALSE);
    // FreeRgn fires nothing; the whole bitmap counts again
    host.ClearEvents();
    EXPECT_EQ(L(host, u"FreeRgn"), 0);
    EXPECT_EQ(Count(host, u"RgnChange"), 0);
    // 40 x 30 pixels, the area of the whole bitmap.
    EXPECT_EQ(L(host, u"GetRgnArea"), 1200);
}

TEST_F(Ix, MarkingByDragsGivesTheConvertedShape) {
    YxComTestHost &host = Host(320, 240);
    ASSERT_NO_FATAL_FAILURE(GiveBlank(host, 100, 80));
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    // At 200 percent the drag from (20, 10) to (80, 50) becomes a region at (10, 5) of 30 x 20
    // bitmap pixels.
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK); // client pixels are half bitmap pixels
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(1)), S_OK);
    HWND w = host.ControlWindow();
    host.ClearEvents();
    Drag(w, {20, 10}, {80, 50});
    EXPECT_EQ(Count(host, u"RgnChange"), 1);
    EXPECT_FLOAT_EQ(F(host, u"RgnLeft"), 10);
    EXPECT_FLOAT_EQ(F(host, u"RgnTop"), 5);
    EXPECT_FLOAT_EQ(F(host, u"RgnWidth"), 30);
    EXPECT_FLOAT_EQ(F(host, u"RgnHeight"), 20);
    // Shift keeps the old region and adds the new one
    YxTestSetKeyState(VK_SHIFT, TRUE);
    Drag(w, {120, 100}, {140, 120}, 2, MK_SHIFT);
    YxTestSetKeyState(VK_SHIFT, FALSE);
    // The second drag covers 10 x 10 bitmap pixels from (60, 50) and does not overlap the first,
    // so the areas simply add up to 700.
    EXPECT_EQ(L(host, u"GetRgnArea"), 30 * 20 + 10 * 10);
    // a click with Shift keeps it, a plain click removes it
    YxTestSetKeyState(VK_SHIFT, TRUE);
    YxTestMouse(w, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON | MK_SHIFT);
    YxTestMouse(w, WM_LBUTTONUP, 5, 5, MK_SHIFT);
    YxTestSetKeyState(VK_SHIFT, FALSE);
    VARIANT has;
    VariantInit(&has);
    ASSERT_EQ(host.Get(u"HasRgn", &has), S_OK);
    EXPECT_EQ(has.boolVal, VARIANT_TRUE);
    YxTestMouse(w, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 5, 5, 0);
    ASSERT_EQ(host.Get(u"HasRgn", &has), S_OK);
    EXPECT_EQ(has.boolVal, VARIANT_FALSE);
    // the ellipse mode gives an ellipse inside the dragged box
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(3)), S_OK);
    Drag(w, {0, 0}, {100, 100});
    EXPECT_FLOAT_EQ(F(host, u"RgnWidth"), 50);
    const LONG ellipse = L(host, u"GetRgnArea");
    // The box is 50 x 50 bitmap pixels, so a true circle would have about 1963. The tolerance of
    // 60 leaves room for how the edge pixels are rounded.
    EXPECT_NEAR(ellipse, 3.14159 * 25 * 25, 60);
    // freehand keeps at most 16384 points: what the mouse does after them is not in the region
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(4)), S_OK);
    // The press is the first point and the 16383 moves bring the total to 16384. They go round the
    // corners (10, 10), (60, 10), (60, 60) and (10, 60), a square of 25 bitmap pixels a side. Were
    // the later moves to (150, 110) counted, the region would reach column 75 and be 70 wide.
    YxTestMouse(w, WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    for (int i = 0; i < 16383; ++i) {
        const int k = i % 4;
        YxTestMouse(w, WM_MOUSEMOVE, k == 1 || k == 2 ? 60 : 10, k >= 2 ? 60 : 10, MK_LBUTTON);
    }
    for (int i = 0; i < 50; ++i) YxTestMouse(w, WM_MOUSEMOVE, 150, 110, MK_LBUTTON);
    YxTestMouse(w, WM_LBUTTONUP, 150, 110, 0);
    EXPECT_FLOAT_EQ(F(host, u"RgnWidth"), 25);
    EXPECT_FLOAT_EQ(F(host, u"RgnHeight"), 25);
}

TEST_F(Ix, AnimatedFrameMovesEveryHundredMillisecondsAndFreezes) {
    YxComTestHost &host = Host(200, 150);
    ASSERT_NO_FATAL_FAILURE(GiveBlank(host, 100, 80));
    ASSERT_EQ(L(host, u"SetRgnRect", {R4(10), R4(10), R4(50), R4(40), I2(1)}), 0);
    ASSERT_EQ(host.Put(u"RgnFrameType", I2(2)), S_OK);
    // Pumping the messages lets the frame be painted before the first snapshot is taken.
    YxTestPump();
    std::vector<BYTE> a = WindowPixels(host, 200, 150);
    YxTestAdvanceClock(60);
    YxTestPump();
    EXPECT_EQ(WindowPixels(host, 200, 150), a) << "not before the tick";
    // 60 and 40 make the full 100 milliseconds on the virtual clock, so the outcome does not
    // depend on how fast the test runs.
    YxTestAdvanceClock(40);
    YxTestPump();
    std::vector<BYTE> c = WindowPixels(host, 200, 150);
    EXPECT_NE(a, c) << "the outline moves on the tick";
    YxTestAdvanceClock(100);
    YxTestPump();
    EXPECT_NE(WindowPixels(host, 200, 150), c) << "and on the next";
    ASSERT_EQ(host.Put(u"RgnFrameType", I2(1)), S_OK);
    YxTestPump();
    a = WindowPixels(host, 200, 150);
    // Three ticks' worth of time, in which an animated frame would have moved.
    YxTestAdvanceClock(300);
    YxTestPump();
    c = WindowPixels(host, 200, 150);
    EXPECT_EQ(a, c) << "a static frame stays";
    // a repaint keeps the frame; type 0 takes it away again
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    EXPECT_EQ(WindowPixels(host, 200, 150), a);
    // the coloured frame is drawn in its colour
    ASSERT_EQ(host.Put(u"RgnFrameColor", I4(0x0000FF)), S_OK);
    ASSERT_EQ(host.Put(u"RgnFrameType", I2(3)), S_OK);
    YxTestPump();
    const std::vector<BYTE> coloured = WindowPixels(host, 200, 150);
    long red = 0;
    for (size_t i = 0; i < coloured.size(); i += 3) red += coloured[i] == 255 && coloured[i + 1] == 0 && coloured[i + 2] == 0;
    // The edge of a 50 x 40 region has 2 * (50 + 40) - 4 = 176 pixels, so the limit leaves room
    // for a frame that does not colour them all.
    EXPECT_GT(red, 100);
    ASSERT_EQ(host.Put(u"RgnFrameType", I2(0)), S_OK);
    YxTestPump();
    const std::vector<BYTE> plain = WindowPixels(host, 200, 150);
    long differing = 0;
    // a still holds the window with the static frame, so the pixels that differ are those the
    // frame had changed.
    for (size_t i = 0; i < plain.size(); i += 3) differing += plain[i] != a[i] || plain[i + 1] != a[i + 1];
    EXPECT_GT(differing, 40);
    // Turns the byte index back into a column and a row of the 200 pixel wide window and looks
    // only at the part the 100 x 80 bitmap covers, since the background beyond it need not be
    // black.
    for (size_t i = 0; i < plain.size(); i += 3)
        if ((i / 3) % 200 < 100 && (i / 3) / 200 < 80) ASSERT_EQ(plain[i], 0) << "black bitmap without the outline";
}

TEST_F(Ix, PaintRgnOnlyPaintsTheMask) {
    YxComTestHost &host = Host(120, 90);
    int w = 0, h = 0;
    const std::vector<BYTE> pic = GivePicture(host, "-size 100x80 gradient:yellow-blue", &w, &h);
    // The low byte is red, so the window shows the bytes 0x30, 0x20, 0x10 where nothing is
    // painted. BackErase has to be on for that area to be filled.
    ASSERT_EQ(host.Put(u"BackColor", I4(0x00102030)), S_OK);
    ASSERT_EQ(host.Put(u"BackErase", Bool(true)), S_OK);
    ASSERT_EQ(L(host, u"SetRgnEllipse", {R4(20), R4(10), R4(50), R4(40), I2(1)}), 0);
    host.ClearEvents();
    ASSERT_EQ(host.Put(u"PaintRgnOnly", Bool(true)), S_OK);
    EXPECT_EQ(Count(host, u"Change"), 1);
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    const std::vector<BYTE> got = WindowPixels(host, 120, 90);
    // The picture is shown unzoomed at the window's top-left corner, so bitmap and window pixels
    // coincide and the mask can be made at the window's size.
    const std::vector<BYTE> mask = RgnMask(host, 120, 90);
    long wrong = 0, inside = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) {
            const BYTE *g = &got[(static_cast<size_t>(y) * 120 + x) * 3];
            if (mask[static_cast<size_t>(y) * 120 + x]) {
                ++inside;
                // The picture's rows are w = 100 pixels long and the window's 120, so the two need
                // different offsets for the same point.
                const BYTE *e = &pic[(static_cast<size_t>(y) * w + x) * 3];
                wrong += g[0] != e[0] || g[1] != e[1] || g[2] != e[2];
            } else {
                wrong += g[0] != 0x30 || g[1] != 0x20 || g[2] != 0x10;
            }
        }
    // The ellipse has about 3.14 * 25 * 20 = 1570 pixels. The limit makes sure the comparison with
    // the picture really took place.
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(wrong, 0);
}

// ---- rubber band, zoom ---------------------------------------------------------------------------
TEST_F(Ix, RubberBandDragKeepsItsDirectionAndFiresOnce) {
    YxComTestHost &host = Host(320, 240);
    ASSERT_NO_FATAL_FAILURE(GiveBlank(host, 300, 200));
    ASSERT_EQ(host.Put(u"AutoRubberBand", Bool(true)), S_OK);
    const std::vector<BYTE> before = WindowPixels(host, 320, 240);
    host.ClearEvents();
    // Dragged up and to the left, the band keeps its start as the origin: the width is 50 - 100 =
    // -50, the height 80 - 100 = -20, and the left side stays at 100.
    Drag(host.ControlWindow(), {100, 100}, {50, 80});
    EXPECT_EQ(Count(host, u"RubberBand"), 1);
    EXPECT_FLOAT_EQ(F(host, u"RubberBandWidth"), -50);
    EXPECT_FLOAT_EQ(F(host, u"RubberBandHeight"), -20);
    EXPECT_FLOAT_EQ(F(host, u"RubberBandLeft"), 100);
    EXPECT_EQ(WindowPixels(host, 320, 240), before) << "the band is drawn in XOR and gone after the release";
    // shown, it is on screen; the same rectangle again takes it away
    ASSERT_EQ(L(host, u"SetRubberBandRect", {R4(10), R4(10), R4(40), R4(30)}), 0);
    ASSERT_EQ(host.Put(u"RubberBandVisible", Bool(true)), S_OK);
    EXPECT_NE(WindowPixels(host, 320, 240), before);
    ASSERT_EQ(host.Put(u"RubberBandVisible", Bool(false)), S_OK);
    EXPECT_EQ(WindowPixels(host, 320, 240), before);
    // a hidden band moves without drawing
    ASSERT_EQ(host.Put(u"RubberBandLeft", R4(60)), S_OK);
    EXPECT_EQ(WindowPixels(host, 320, 240), before);
    // exclusive with marking
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(1)), S_OK);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(host.Get(u"AutoRubberBand", &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    ASSERT_EQ(host.Put(u"AutoRubberBand", Bool(true)), S_OK);
    ASSERT_EQ(host.Get(u"RgnMarkingMode", &v), S_OK);
    EXPECT_EQ(v.iVal, 0);
}

TEST_F(Ix, ZoomToTheTopLeftQuarterDoublesAndCentres) {
    YxComTestHost &host = Host(200, 150);
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    ASSERT_NO_FATAL_FAILURE(GiveBlank(host, 200, 150));
    // The rectangle is half the 200 x 150 window in both directions, so the zoom doubles to 200
    // percent and the 200 x 150 bitmap is drawn at 400 x 300.
    EXPECT_EQ(L(host, u"ZoomToRect", {R4(0), R4(0), R4(100), R4(75)}), 0);
    EXPECT_FLOAT_EQ(F(host, u"DstWidth"), 400);
    EXPECT_FLOAT_EQ(F(host, u"DstHeight"), 300);
    EXPECT_FLOAT_EQ(F(host, u"DstLeft"), 0);
    EXPECT_FLOAT_EQ(F(host, u"DstTop"), 0);
    EXPECT_FLOAT_EQ(F(host, u"PaintZoomFactor"), 200);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(host.Get(u"PaintSizeMode", &v), S_OK);
    EXPECT_EQ(v.iVal, 4);
    // the centre quarter moves to the middle
    EXPECT_EQ(L(host, u"ZoomToRect", {R4(100), R4(75), R4(100), R4(75)}), 0);
    EXPECT_FLOAT_EQ(F(host, u"DstLeft"), -200);
    EXPECT_FLOAT_EQ(F(host, u"DstWidth"), 800);
    // A rectangle without width is refused with 20013 and leaves the destination as it was.
    EXPECT_EQ(L(host, u"ZoomToRect", {R4(10), R4(10), R4(0), R4(5)}), 20013);
    EXPECT_FLOAT_EQ(F(host, u"DstWidth"), 800);
}

TEST_F(Ix, ScreenZoomCapturesTheScreenAtTheCursor) {
    // a known picture on the virtual screen, dumped for convert
    const std::string screenFile = dir.path + "/screen.ppm";
    // Where the plasma picture cannot be made, the shell falls back to a gradient.
    ASSERT_EQ(Tool(dir.path, "convert -size 1024x768 plasma:fractal -seed 3 -depth 8 '" + screenFile + "' 2>/dev/null || "
                              "convert -size 1024x768 gradient:red-blue -depth 8 '" + screenFile + "'"), 0);
    struct_YORL_Bitmap s{};
    ASSERT_EQ(Y_LoadBitmap(screenFile.c_str(), &s, 24, 1, nullptr, nullptr), 1);
    HDC sdc = GetDC(nullptr);
    const RECT all{0, 0, 1024, 768};
    ASSERT_EQ(Y_PaintDC(sdc, &s, nullptr, nullptr, &all, nullptr, SRCCOPY), 1);
    Y_FreeBitmap(&s);
    std::vector<BYTE> screen(1024 * 768 * 3);
    // The screen is read back and the file rewritten from it, so the crops are compared with what
    // the screen holds and not with what was sent to it.
    ASSERT_TRUE(YxTestReadDc(sdc, 0, 0, 1024, 768, screen.data()));
    ReleaseDC(nullptr, sdc);
    WritePpm(screenFile, screen, 1024, 768);

    YxComTestHost &host = Host(200, 160);
    ASSERT_EQ(host.Put(u"PaintZoomFactor", R4(200)), S_OK);
    SetCursorPos(300, 200);
    host.ClearEvents();
    ASSERT_EQ(L(host, u"ZoomIn"), 0);
    // the capture's outline is drawn on the overlay
    HWND overlay = GetCapture();
    ASSERT_NE(overlay, nullptr);
    std::vector<BYTE> bare(1024 * 768 * 3), outlined(1024 * 768 * 3);
    // The first reading is taken before the clock moves on, when no outline has been drawn yet.
    // The pixels that change after 200 milliseconds are the outline.
    ASSERT_TRUE(YxTestReadWindow(overlay, 0, 0, 1024, 768, bare.data()));
    YxTestAdvanceClock(200);
    YxTestPump();
    ASSERT_TRUE(YxTestReadWindow(overlay, 0, 0, 1024, 768, outlined.data()));
    long outline = 0;
    for (size_t i = 0; i < bare.size(); i += 3) outline += bare[i] != outlined[i];
    // At 200 percent the 200 x 160 client shows 100 x 80 screen pixels. One pixel more on each
    // side makes 102 x 82, whose edge has 364 pixels.
    EXPECT_EQ(outline, 2 * (102 + 82) - 4) << "the rectangle's edge inflated by a pixel";
    auto check = [&](int px, int py, const char *what) {
        // the capture is the client size at the zoom, centred on the cursor
        const double zoom = F(host, u"PaintZoomFactor");
        // The size is rounded up after the cursor position is added. At 200 percent it is 100 x
        // 80, so the cursor at (300, 200) gives the rectangle from (250, 160) to (350, 240).
        const int cw = static_cast<int>(std::ceil(px + 200 * 100.0 / zoom)) - px;
        const int ch = static_cast<int>(std::ceil(py + 160 * 100.0 / zoom)) - py;
        int l = px - cw / 2, t = py - ch / 2, r = l + cw, b = t + ch;
        // The rectangle is cut to the screen. At 3.125 percent it would be 6400 x 5120, so the
        // capture becomes the whole 1024 x 768 screen.
        l = std::max(l, 0), t = std::max(t, 0), r = std::min(r, 1024), b = std::min(b, 768);
        ASSERT_FLOAT_EQ(F(host, u"BitmapWidth"), static_cast<float>(r - l)) << what;
        ASSERT_FLOAT_EQ(F(host, u"BitmapHeight"), static_cast<float>(b - t)) << what;
        const std::string crop = dir.path + "/crop.ppm";
        ASSERT_EQ(Tool(dir.path, "convert '" + screenFile + "' -crop " + std::to_string(r - l) + "x" + std::to_string(b - t) + "+" +
                                     std::to_string(l) + "+" + std::to_string(t) + " +repage '" + crop + "'"),
                  0);
        int cw2 = 0, ch2 = 0;
        const std::vector<BYTE> want = ReadPpm(crop, &cw2, &ch2);
        struct_YORL_Bitmap got{};
        ASSERT_EQ(getBitmap(host.Control(), &got), 1);
        std::vector<BYTE> row(static_cast<size_t>(cw2) * 3);
        // the rows may be kept either way up and either colour order: one reading must match
        long wrongs[4] = {0, 0, 0, 0};
        // the host window shows on the screen over the picture: its part is not the file's
        RECT hostRect{};
        GetWindowRect(host.HostWindow(), &hostRect);
        for (int y = 0; y < ch2; ++y) {
            Y_GetBitmapRow(&got, row.data(), y, static_cast<uint32_t>(row.size()));
            for (int x = 0; x < cw2; ++x) {
                const BYTE *g = &row[static_cast<size_t>(x) * 3];
                for (int flip = 0; flip < 2; ++flip) {
                    const int yy = flip ? ch2 - 1 - y : y;
                    // The host's rectangle is in screen coordinates, so the crop's corner is added
                    // to the pixel position. The test uses yy, because an upside-down reading
                    // skips different rows.
                    if (PtInRect(&hostRect, POINT{l + x, t + yy})) continue;
                    const BYTE *e = &want[(static_cast<size_t>(yy) * cw2 + x) * 3];
                    wrongs[flip * 2] += g[0] != e[0] || g[1] != e[1] || g[2] != e[2];
                    wrongs[flip * 2 + 1] += g[2] != e[0] || g[1] != e[1] || g[0] != e[2];
                }
            }
        }
        Y_FreeBitmap(&got);
        const long wrong = std::min(std::min(wrongs[0], wrongs[1]), std::min(wrongs[2], wrongs[3]));
        EXPECT_EQ(wrong, 0) << what;
    };
    check(300, 200, "first capture");
    SetCursorPos(700, 500);
    YxTestMouse(overlay, WM_MOUSEMOVE, 700, 500, 0);
    check(700, 500, "after a move");
    // Page Down halves the zoom. From 200 percent seven steps reach 1.5625, so the remaining five
    // show that it stops there; Page Up doubles it again.
    for (int i = 0; i < 12; ++i) SendMessageA(overlay, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_FLOAT_EQ(F(host, u"PaintZoomFactor"), 1.5625f);
    SendMessageA(overlay, WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_FLOAT_EQ(F(host, u"PaintZoomFactor"), 3.125f);
    check(700, 500, "after the keys");
    // a right click ends it with the last capture's top-left
    YxTestMouse(overlay, WM_RBUTTONDOWN, 700, 500, MK_RBUTTON);
    EXPECT_FALSE(IsWindow(overlay));
    ASSERT_EQ(Count(host, u"ZoomInDone"), 1);
    for (const auto &e : host.Events())
        if (e.name == u"ZoomInDone") {
            // The last capture covered the whole screen, so its top-left corner is (0, 0).
            EXPECT_EQ(e.args[0].lVal, 0);
            EXPECT_EQ(e.args[1].lVal, 0);
        }
}

// ---- the floater ----------------------------------------------------------------------------------
TEST_F(Ix, FloaterMovesCompositeThroughItsRegionWithoutRepainting) {
    YxComTestHost &host = Host(240, 180);
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(false)), S_OK);
    int w = 0, h = 0;
    const std::vector<BYTE> bg = GivePicture(host, "-size 240x180 gradient:white-navy", &w, &h);
    WritePpm(dir.path + "/bg.ppm", bg, w, h);
    // the floater: a picture of its own with an elliptic region
    const std::string fin = dir.path + "/fl.ppm";
    ASSERT_EQ(Tool(dir.path, "convert -size 60x50 gradient:red-yellow -depth 8 '" + fin + "'"), 0);
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(struct_YORL_Bitmap));
    auto *rec = static_cast<struct_YORL_Bitmap *>(GlobalLock(mem));
    ASSERT_EQ(Y_LoadBitmap(fin.c_str(), rec, 24, 1, nullptr, nullptr), 1);
    RGNXFORM id{0, 1, 1, 1, 1, 0, 0};
    const RECT box{0, 0, 60, 50};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(rec, &id, &box, Y_RGN_SET), 1);
    // The block is announced as a bitmap record before its handle goes to the control as a bare
    // number, because a number that stands for no known block is refused. Once the control has
    // taken the floater the announcement is withdrawn.
    YxHandOverRecord(mem, YXHANDOVER_RECORD);
    ASSERT_EQ(host.Put(u"Floater", I4(static_cast<LONG>(reinterpret_cast<uintptr_t>(mem)))), S_OK);
    YxHandOverForget(mem);
    // The record's own data is freed while the block is still locked, since rec points into it;
    // then come the unlock and the block itself. The floater is used long after this, so the
    // control must have its own copy.
    Y_FreeBitmap(rec);
    GlobalUnlock(mem);
    GlobalFree(mem);
    // the floater is the region's bounding box of the bitmap
    const int fw = static_cast<int>(F(host, u"FloaterWidth")), fh = static_cast<int>(F(host, u"FloaterHeight"));
    EXPECT_GE(fw, 59);
    EXPECT_LE(fw, 60);
    EXPECT_GE(fh, 49);
    EXPECT_LE(fh, 50);
    const std::string sz = std::to_string(fw) + ", " + std::to_string(fh);
    // its shape, in its own pixels
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"GetFloaterHandle", {}, &r), S_OK);
    HRGN shape = HandleRgn(r);
    WritePgm(dir.path + "/mask.pgm", MaskOf(shape, fw, fh), fw, fh);
    DeleteObject(reinterpret_cast<HGDIOBJ>(shape));
    // each move is checked against numpy's composite; nothing is painted again meanwhile
    const int places[][2] = {{10, 20}, {30, 35}, {120, 100}, {125, 98}, {0, 0}, {180, 130}};
    // Logging starts after the picture and the floater have been set, so what it records belongs
    // to the moves.
    YxTestGdiLogStart();
    std::string script = "import numpy as np, sys\n"
                         "def rd(n):\n"
                         "    b = open(n, 'rb').read().split(b'\\n', 3)\n"
                         "    w, h = map(int, b[1].split())\n"
                         "    return np.frombuffer(b[3], np.uint8).reshape(h, w, -1)\n"
                         "d = sys.argv[1]; bg = rd(d + '/bg.ppm'); fl = rd(d + '/fl.ppm'); m = rd(d + '/mask.pgm')[:,:,0] > 0\n"
                         "fw, fh = " + sz + "\n";
    int n = 0;
    for (const auto &p : places) {
        EXPECT_EQ(L(host, u"SetFloaterDstRect", {R4(static_cast<float>(p[0])), R4(static_cast<float>(p[1])), R4(static_cast<float>(fw)),
                                                 R4(static_cast<float>(fh))}),
                  0);
        WritePpm(dir.path + "/got" + std::to_string(n) + ".ppm", WindowPixels(host, 240, 180), 240, 180);
        // The expected picture starts from a fresh copy of the background for each place, so
        // anything left behind at an earlier place counts as wrong. v is a view into e, so writing
        // through the mask changes e itself; the slices trim the mask and the floater where they
        // would reach past the edge.
        script += "x, y = " + std::to_string(p[0]) + ", " + std::to_string(p[1]) + "\n"
                  "e = bg.copy(); v = e[y:y + fh, x:x + fw]; mm = m[:v.shape[0], :v.shape[1]]\n"
                  "v[mm] = fl[:v.shape[0], :v.shape[1]][mm]\n"
                  "print(int((rd(d + '/got" + std::to_string(n) + ".ppm') != e).any(axis=2).sum()))\n";
        ++n;
    }
    YxTestGdiLogStop();
    int full = 0;
    for (int i = 0; i < YxTestGdiLogCount(); ++i) {
        YxTestGdiLogEntry e{};
        YxTestGdiLogGet(i, &e);
        full += e.nKind == YX_GDILOG_STRETCHDIBITS;
    }
    EXPECT_EQ(full, 0) << "a move paints nothing of the picture again";
    std::ofstream(dir.path + "/check.py") << script;
    std::istringstream out(RunTool(dir.path, "/usr/bin/python3 '" + dir.path + "/check.py' '" + dir.path + "'"));
    int rows = 0;
    for (long wrong; out >> wrong; ++rows) EXPECT_EQ(wrong, 0) << "place " << rows;
    EXPECT_EQ(rows, n);
    // inside the destination but outside the ellipse: not in the floater
    VARIANT in;
    VariantInit(&in);
    // (181, 131) is pixel (1, 1) of the floater at (180, 130), a corner the ellipse does not
    // reach. (210, 155) is its middle.
    ASSERT_EQ(host.Call(u"IsPtInFloater", {R4(181), R4(131)}, &in), S_OK);
    EXPECT_EQ(in.boolVal, VARIANT_FALSE);
    ASSERT_EQ(host.Call(u"IsPtInFloater", {R4(210), R4(155)}, &in), S_OK);
    EXPECT_EQ(in.boolVal, VARIANT_TRUE);
    // hidden, the picture is whole again; shown, the floater is back from the kept image
    const std::vector<BYTE> shown = WindowPixels(host, 240, 180);
    ASSERT_EQ(host.Put(u"FloaterVisible", Bool(false)), S_OK);
    // The picture is as large as the window and unzoomed, so the window must equal it byte for
    // byte.
    EXPECT_EQ(WindowPixels(host, 240, 180), bg);
    ASSERT_EQ(host.Put(u"FloaterVisible", Bool(true)), S_OK);
    EXPECT_EQ(WindowPixels(host, 240, 180), shown);
    // a repaint keeps it on top
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    EXPECT_EQ(WindowPixels(host, 240, 180), shown);
    // a new size renders again at the same place
    EXPECT_EQ(L(host, u"SetFloaterDstRect", {R4(100), R4(50), R4(120), R4(100)}), 0);
    EXPECT_FLOAT_EQ(F(host, u"FloaterDstWidth"), 120);
    EXPECT_FLOAT_EQ(F(host, u"FloaterDstLeft"), 100);
    // removed, it reads 0 and the picture is whole
    ASSERT_EQ(host.Put(u"Floater", I4(0)), S_OK);
    ASSERT_EQ(host.Get(u"Floater", &r), S_OK);
    EXPECT_EQ(AsLong(r), 0);
    EXPECT_EQ(WindowPixels(host, 240, 180), bg);
    EXPECT_NE(host.Get(u"FloaterWidth", &r), S_OK);
}

TEST_F(Ix, FloaterFromAnotherControlsBitmapTakesItsRegionsRectangle) {
    YxComTestHost &source = Host(120, 90);
    ASSERT_NO_FATAL_FAILURE(GiveBlank(source, 100, 80));
    // The source bitmap is 100 x 80, so the size of 50 x 40 read below can come only from this
    // region.
    ASSERT_EQ(L(source, u"SetRgnRect", {R4(7), R4(9), R4(50), R4(40), I2(1)}), 0);
    YxComTestHost &host = Host(120, 90);
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(source.Get(u"Bitmap", &v), S_OK);
    ASSERT_EQ(host.Put(u"Floater", v), S_OK);
    EXPECT_FLOAT_EQ(F(host, u"FloaterWidth"), 50);
    EXPECT_FLOAT_EQ(F(host, u"FloaterHeight"), 40);
    // a value that is no block of the toolkit is refused and nothing changes
    ASSERT_EQ(host.Put(u"EnableMethodErrors", Bool(true)), S_OK);
    EXPECT_EQ(host.Put(u"Floater", I4(0x4321)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, static_cast<SCODE>(YX_CTL_E(20013)));
    EXPECT_FLOAT_EQ(F(host, u"FloaterWidth"), 50);
}

// ---- window messages ----------------------------------------------------------------------------
TEST_F(Ix, FrameWidthIsTakenOffMousePoints) {
    YxComTestHost &first = Host(200, 150);
    // The first host is there to supply a complete set of saved properties. The second gets a copy
    // with the frame thickness changed and is then created again from it, so the thickness is
    // loaded with the control and not set on a running one.
    ASSERT_EQ(first.SaveBag(), S_OK);
    YxComTestHost &host = Host(200, 150);
    CopyBag(first, host);
    for (auto &item : host.Bag())
        if (item.first == u"FrameThickness") item.second = I2(5);
    host.Destroy();
    ASSERT_EQ(host.Create(u"Yorl.YorlCtrl.121", "YorlIxHost", 200, 150, nullptr, YxComTestHost::Saved::Bag), S_OK);
    HWND w = host.ControlWindow();
    // The frame takes 5 pixels on each side of the 200 x 150 window. Column 3 and column 197 lie
    // on it and give no event; (20, 30) is reported as (15, 25). The expected position matters
    // only where seen is true.
    struct Click {
        UINT down, up;
        int x, y;
        bool seen;
        LONG ex, ey;
    } clicks[] = {{WM_RBUTTONDOWN, WM_RBUTTONUP, 3, 60, false, 0, 0},
                  {WM_RBUTTONDOWN, WM_RBUTTONUP, 20, 30, true, 15, 25},
                  {WM_LBUTTONDOWN, WM_LBUTTONUP, 197, 60, false, 0, 0},
                  {WM_LBUTTONDOWN, WM_LBUTTONUP, 20, 30, true, 15, 25}};
    for (const Click &c : clicks) {
        host.ClearEvents();
        YxTestMouse(w, c.down, c.x, c.y, c.down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
        YxTestMouse(w, c.up, c.x, c.y, 0);
        int downs = 0;
        for (const auto &e : host.Events())
            if (e.name == u"MouseDown") {
                ++downs;
                EXPECT_EQ(AsLong(e.args[2]), c.ex);
                EXPECT_EQ(AsLong(e.args[3]), c.ey);
            }
        EXPECT_EQ(downs, c.seen ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST_F(Ix, PageDownScrollsOnePageButNotWhileMarking) {
    YxComTestHost &host = Host(200, 150);
    // The bitmap is much taller than the window, which brings the vertical scroll bar, and narrow
    // enough to fit beside it.
    ASSERT_NO_FATAL_FAILURE(GiveBlank(host, 180, 600));
    IOleInPlaceActiveObject *active = nullptr;
    ASSERT_EQ(host.Control()->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void **>(&active)), S_OK);
    HWND w = host.ControlWindow();
    ASSERT_NE(GetWindowLongPtrA(w, GWL_STYLE) & WS_VSCROLL, 0);
    MSG m{w, WM_KEYDOWN, VK_NEXT, 0, 0, {0, 0}};
    EXPECT_EQ(active->TranslateAccelerator(&m), S_OK);
    const float top = F(host, u"DstTop");
    RECT client{};
    GetClientRect(w, &client);
    // A page is the client height less one line, a line being a tenth of the height but at least
    // 1. With a height of 150 the line is 15, and the picture moves up by 135.
    const LONG line = std::max<LONG>(client.bottom / 10, 1);
    EXPECT_FLOAT_EQ(top, static_cast<float>(-(client.bottom - line)));
    // while a region is being marked the key is taken but scrolls nothing
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(1)), S_OK);
    // The button stays down during the next call, so the key arrives in the middle of a marking
    // drag.
    YxTestMouse(w, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    EXPECT_EQ(active->TranslateAccelerator(&m), S_OK);
    EXPECT_FLOAT_EQ(F(host, u"DstTop"), top);
    YxTestMouse(w, WM_LBUTTONUP, 30, 30, 0);
    // other keys are not the control's
    MSG other{w, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    // S_FALSE tells the container that the key is still its own to handle.
    EXPECT_EQ(active->TranslateAccelerator(&other), S_FALSE);
    active->Release();
}

TEST_F(Ix, WindowMovedOnAFormMovesItsRectangleInTheContainer) {
    // The class name of the host window decides what a move does. This test and the next two make
    // the same kind of move under a form, a picture box and a browser page.
    YxComTestHost &host = Host(300, 200, "ThunderRT6FormDC");
    HWND w = host.ControlWindow();
    RECT before{};
    GetWindowRect(w, &before);
    POINT tl{before.left, before.top};
    // GetWindowRect answers in screen coordinates, but a child window is moved in its parent's
    // client coordinates, so the corner has to be converted first.
    ScreenToClient(GetParent(w), &tl);
    const size_t asked = host.PosRequests().size();
    SetWindowPos(w, nullptr, tl.x + 10, tl.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Must stop the test when no request came, since back() on an empty list is undefined.
    ASSERT_GT(host.PosRequests().size(), asked);
    const RECT got = host.PosRequests().back();
    EXPECT_EQ(got.left, tl.x + 10);
    EXPECT_EQ(got.top, tl.y);
    EXPECT_EQ(got.right - got.left, before.right - before.left);
}

TEST_F(Ix, WindowMovedInAPictureBoxIsPutBackOntoItsRectangle) {
    YxComTestHost &host = Host(300, 200, "ThunderRT6PictureBoxDC");
    HWND w = host.ControlWindow();
    RECT before{};
    GetWindowRect(w, &before);
    POINT tl{before.left, before.top};
    ScreenToClient(GetParent(w), &tl);
    const size_t asked = host.PosRequests().size();
    SetWindowPos(w, nullptr, tl.x + 10, tl.y + 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT after{};
    GetWindowRect(w, &after);
    // The move is undone within SetWindowPos itself: no messages are pumped before the position is
    // read.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(host.PosRequests().size(), asked) << "the container is not told";
}

TEST_F(Ix, InABrowserThePageWindowFollowsTheControl) {
    YxComTestHost &host = Host(300, 200, "Internet Explorer_Server");
    HWND w = host.ControlWindow();
    HWND page = GetParent(w);
    RECT rc{};
    GetWindowRect(w, &rc);
    POINT tl{rc.left, rc.top};
    ScreenToClient(page, &tl);
    host.ClearEvents();
    SetWindowPos(w, nullptr, tl.x + 10, tl.y + 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT pr{}, cr{};
    GetWindowRect(page, &pr);
    GetWindowRect(w, &cr);
    // Moving a parent carries its child along, so once the page window has taken the control's
    // rectangle the control must be set back inside it to keep its place on the screen.
    EXPECT_EQ(pr.left, cr.left);
    EXPECT_EQ(pr.top, cr.top);
    EXPECT_EQ(pr.right, cr.right);
    EXPECT_EQ(pr.bottom, cr.bottom);
    EXPECT_EQ(cr.left, rc.left + 10) << "the control stays where it was put";
    EXPECT_GE(Count(host, u"Resize"), 1);
}

TEST_F(Ix, PaletteMessagesOnAnEightBitScreen) {
    YxTestSetScreen(8, 1024, 768, nullptr, 0);
    // ForePalette is tried both ways, loaded from the bag like the frame thickness above.
    for (bool fore : {true, false}) {
        YxComTestHost &first = Host(160, 120);
        ASSERT_EQ(first.SaveBag(), S_OK);
        YxComTestHost &host = Host(160, 120);
        CopyBag(first, host);
        for (auto &item : host.Bag())
            if (item.first == u"ForePalette") item.second = Bool(fore);
        host.Destroy();
        ASSERT_EQ(host.Create(u"Yorl.YorlCtrl.121", "YorlIxHost", 160, 120, nullptr, YxComTestHost::Saved::Bag), S_OK);
        RGBQUAD pal[256];
        for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
        struct_YORL_Bitmap b{};
        ASSERT_EQ(Y_CreateBitmap(&b, 1, 64, 48, 8, 4, pal, 0, nullptr, 0), 1);
        ASSERT_EQ(setBitmap(host.Control(), &b), 1);
        Y_FreeBitmap(&b);
        HWND w = host.ControlWindow();
        // Counts how often a palette was realised since the log was last started. The log is
        // restarted before each message, so the three counts do not run together.
        auto realised = [] {
            int n = 0;
            for (int i = 0; i < YxTestGdiLogCount(); ++i) {
                YxTestGdiLogEntry e{};
                YxTestGdiLogGet(i, &e);
                n += e.nKind == YX_GDILOG_REALIZEPALETTE;
            }
            return n;
        };
        YxTestGdiLogStart();
        const LRESULT answer = SendMessageA(w, WM_QUERYNEWPALETTE, 0, 0);
        const int onQuery = realised();
        YxTestGdiLogStart();
        // The message names the window that caused the change. Realising again on the control's
        // own change would send the message once more and could go on without end.
        SendMessageA(w, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(w), 0);
        const int onOwn = realised();
        YxTestGdiLogStart();
        SendMessageA(w, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(host.HostWindow()), 0);
        const int onOther = realised();
        YxTestGdiLogStop();
        EXPECT_EQ(onOwn, 0) << "the control's own change does nothing";
        // With ForePalette on, the control leaves the palette alone on all three messages and
        // answers 0; with it off, it realises once for the query and once for another window's
        // change.
        if (fore) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(onQuery, 0);
            EXPECT_EQ(onOther, 0);
        } else {
            EXPECT_EQ(onQuery, 1);
            EXPECT_EQ(onOther, 1);
        }
    }
    YxTestSetScreen(24, 1024, 768, nullptr, 0);
}

TEST_F(Ix, PanningByDraggingScrollsAndIsRefusedUnderTheMagnifier) {
    YxComTestHost &host = Host(200, 150);
    ASSERT_NO_FATAL_FAILURE(GiveBlank(host, 600, 500));
    ASSERT_EQ(host.Put(u"AutoPan", Bool(true)), S_OK);
    // Marking is on as well, so the drag shows that panning takes the mouse before marking does.
    ASSERT_EQ(host.Put(u"RgnMarkingMode", I2(1)), S_OK);
    host.ClearEvents();
    // The picture follows the mouse by the length of the drag: 80 - 120 = -40 across and 70 - 100
    // = -30 down.
    Drag(host.ControlWindow(), {120, 100}, {80, 70});
    EXPECT_FLOAT_EQ(F(host, u"DstLeft"), -40);
    EXPECT_FLOAT_EQ(F(host, u"DstTop"), -30);
    VARIANT has;
    VariantInit(&has);
    ASSERT_EQ(host.Get(u"HasRgn", &has), S_OK);
    EXPECT_EQ(has.boolVal, VARIANT_FALSE) << "panning marks nothing";
    EXPECT_EQ(Count(host, u"RgnChange"), 0);
    // a move without the button ends the pan
    YxTestMouse(host.ControlWindow(), WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
    YxTestMouse(host.ControlWindow(), WM_MOUSEMOVE, 90, 90, 0);
    // The button flag is back in this move, but the pan ended with the move before, so the picture
    // must not jump.
    YxTestMouse(host.ControlWindow(), WM_MOUSEMOVE, 50, 50, MK_LBUTTON);
    EXPECT_FLOAT_EQ(F(host, u"DstLeft"), -40);
    YxTestMouse(host.ControlWindow(), WM_LBUTTONUP, 50, 50, 0);
    ASSERT_EQ(host.Put(u"AutoPan", Bool(false)), S_OK);
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"StartMagGlass", {R4(64), R4(64), I4(200), I4(0xFF), I4(0), Bool(false), R4(2), Bool(false), I4(0),
                                           Bool(false), Bool(false)},
                        &r),
              S_OK);
    ASSERT_EQ(r.iVal, 0);
    // Refused with the error for an invalid property value while the magnifier runs; once it is
    // stopped the same value is accepted.
    EXPECT_EQ(host.Put(u"AutoPan", Bool(true)), DISP_E_EXCEPTION);
    EXPECT_EQ(host.LastException().scode, static_cast<SCODE>(YX_CTL_E(380)));
    ASSERT_EQ(host.Call(u"StopMagGlass", {}, &r), S_OK);
    EXPECT_EQ(host.Put(u"AutoPan", Bool(true)), S_OK);
}

TEST_F(Ix, ScreenZoomEndsByEscapeAndGivesItsSettingsBack) {
    YxComTestHost &host = Host(200, 160);
    ASSERT_EQ(host.Put(u"AutoScroll", Bool(true)), S_OK);
    ASSERT_EQ(host.Put(u"BackErase", Bool(true)), S_OK);
    ASSERT_EQ(L(host, u"ZoomIn"), 0);
    HWND overlay = GetCapture();
    ASSERT_NE(overlay, nullptr);
    char cls[32] = {};
    GetClassNameA(overlay, cls, sizeof cls);
    EXPECT_STREQ(cls, "ocx_capture");
    EXPECT_NE(GetWindowLongPtrA(overlay, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    RECT r{};
    GetWindowRect(overlay, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
    // a second ZoomIn ends the first
    host.ClearEvents();
    ASSERT_EQ(L(host, u"ZoomIn"), 0);
    EXPECT_EQ(Count(host, u"ZoomInDone"), 1);
    EXPECT_FALSE(IsWindow(overlay));
    // The second ZoomIn made an overlay of its own, so the handle has to be fetched again.
    overlay = GetCapture();
    host.ClearEvents();
    SendMessageA(overlay, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Count(host, u"ZoomInDone"), 1);
    EXPECT_FALSE(IsWindow(overlay));
    VARIANT v;
    VariantInit(&v);
    // Both settings were on before the zoom and must read as on after it.
    ASSERT_EQ(host.Get(u"AutoScroll", &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    ASSERT_EQ(host.Get(u"BackErase", &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    // losing the capture ends it too
    ASSERT_EQ(L(host, u"ZoomIn"), 0);
    overlay = GetCapture();
    host.ClearEvents();
    // Windows tells the overlay at once that it has lost the capture, so no further message is
    // needed before the checks.
    ReleaseCapture();
    EXPECT_EQ(Count(host, u"ZoomInDone"), 1);
    EXPECT_FALSE(IsWindow(overlay));
}

TEST_F(Ix, DestroyingTheWindowTakesItsCompanionsAlong) {
    YxComTestHost &host = Host(200, 150);
    ASSERT_NO_FATAL_FAILURE(GiveBlank(host, 100, 80));
    VARIANT r;
    VariantInit(&r);
    ASSERT_EQ(host.Call(u"ShowPanWin", {Bool(true)}, &r), S_OK);
    ASSERT_EQ(r.iVal, 0);
    HWND pan = nullptr;
    // The event carries the pan window's handle as its first argument; the one whose second
    // argument is 0 is taken. Without it pan stays null and the next check stops the test.
    for (const auto &e : host.Events())
        if (e.name == u"PanWin" && AsLong(e.args[1]) == 0) pan = reinterpret_cast<HWND>(static_cast<uintptr_t>(AsLong(e.args[0])));
    ASSERT_TRUE(IsWindow(pan));
    ASSERT_EQ(host.Put(u"AnnUserMode", I2(1)), S_OK);
    VARIANT tb;
    VariantInit(&tb);
    ASSERT_EQ(host.Get(u"AnnToolbar", &tb), S_OK);
    // The toolbar is reached by late binding: the name is turned into an id, and the id is
    // invoked.
    LPOLESTR name = const_cast<LPOLESTR>(u"Create");
    DISPID id = 0;
    ASSERT_EQ(tb.pdispVal->GetIDsOfNames(IID_NULL, &name, 1, 0x409, &id), S_OK);
    // Invoke expects its arguments in reverse order, so I2(0) is the last parameter of Create.
    VARIANT args[3] = {I2(0), R4(0), R4(0)};
    DISPPARAMS dp{args, nullptr, 3, 0};
    ASSERT_EQ(tb.pdispVal->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &dp, &r, nullptr, nullptr), S_OK);
    name = const_cast<LPOLESTR>(u"hWnd");
    ASSERT_EQ(tb.pdispVal->GetIDsOfNames(IID_NULL, &name, 1, 0x409, &id), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(tb.pdispVal->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
    HWND bar = reinterpret_cast<HWND>(static_cast<uintptr_t>(AsLong(r)));
    ASSERT_TRUE(IsWindow(bar));
    ASSERT_EQ(L(host, u"AnnCreate", {I2(12), Bool(true), Bool(true)}) != 0, true);
    // The window is destroyed directly and not through the host, so the control object lives on
    // and its properties can still be asked. The handles of the annotation windows must then read
    // 0.
    DestroyWindow(host.ControlWindow());
    EXPECT_FALSE(IsWindow(pan));
    EXPECT_FALSE(IsWindow(bar));
    ASSERT_EQ(host.Get(u"AnnContainer", &r), S_OK);
    EXPECT_EQ(AsLong(r), 0);
    ASSERT_EQ(host.Get(u"AnnAutomation", &r), S_OK);
    EXPECT_EQ(AsLong(r), 0);
    // Reading the property gave out a reference to the toolbar, which is returned here.
    tb.pdispVal->Release();
}

TEST_F(Ix, AmbientPaletteMarkStopsIndexedPainting) {
    YxComTestHost &host = Host(120, 90);
    ASSERT_NO_FATAL_FAILURE(GiveBlank(host, 100, 80));
    const uint32_t was = Y_GetDisplayMode();
    // The first argument selects the bits to change and the second gives their values. The mode
    // belongs to the toolkit and not to one control, so it is saved before and put back at the
    // end.
    Y_SetDisplayMode(0x04, 0x04);
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    EXPECT_NE(Y_GetDisplayMode() & 0x04, 0u) << "without the mark the bit stays";
    // The container's palette notice leaves a mark in the control, and the bit is cleared by the
    // repaint that follows. The first repaint, made without the mark, shows that painting alone
    // does not clear it.
    ASSERT_EQ(host.AmbientChanged(DISPID_AMBIENT_PALETTE), S_OK);
    ASSERT_EQ(host.Call(u"ForceRepaint", {}), S_OK);
    EXPECT_EQ(Y_GetDisplayMode() & 0x04, 0u);
    Y_SetDisplayMode(0xFFFFFFFFu, was);
}

} // namespace interact_test
