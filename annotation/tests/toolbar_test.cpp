// The annotation tool bar: layouts by rows and by columns, hiding, the
// button tiles against ImageMagick's crop of the image strip, etched and
// checked buttons against numpy's evaluation of their raster operations,
// the stamp button's menu, presses dragged away, and bad requests; where a
// new tool bar lands, its tips, and sub-tool lists of every length.
#include "ann_drawkit.h"

#include <yx/yxcommctl.h>
#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace toolbar_test {

using namespace anntest;

namespace {

constexpr int kCellW = 23, kCellH = 21;
constexpr uint32_t kToolPushpin = 21, kToolHotspot = 14, kStampApproved = 23, kStampPaid = 37, kStampVoid = 48;

std::vector<std::pair<WPARAM, LPARAM>> g_events;
LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ANNEVENT) g_events.emplace_back(w, l);
    return DefWindowProcA(h, m, w, l);
}

class ToolBar : public testing::Test {
protected:
    void SetUp() override {
        YxTestSetScreen(24, 640, 480, nullptr, 0);
        YxTestResetInput();
        g_events.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = reinterpret_cast<HINSTANCE>(uintptr_t(0x60000));
        wc.lpszClassName = "YxToolBarHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "YxToolBarHost", "", WS_POPUP | WS_VISIBLE, 100, 50, 300, 200, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_NE(host_, nullptr);
    }
    void TearDown() override {
        YxTestSetMenuScript(nullptr, nullptr);
        DestroyWindow(host_);
        UnregisterClassA("YxToolBarHost", reinterpret_cast<HINSTANCE>(uintptr_t(0x60000)));
    }
    HWND Make(uint32_t count = 0, const ANNBUTTON *buttons = nullptr) {
        HWND tb = nullptr;
        EXPECT_EQ(Y_AnnCreateToolBar(host_, nullptr, ANN_TOOLALIGN_NONE, TRUE, &tb, count, buttons), 1);
        return tb;
    }
    static RECT Cell(int col, int row) {
        const int l = GetSystemMetrics(SM_CXFRAME) + kCellW * col - 1, t = GetSystemMetrics(SM_CYFRAME) + kCellH * row - 1;
        return RECT{l, t, l + kCellW, t + kCellH};
    }
    // A click in the middle of the cell; the tool checked after it.
    static uint32_t ClickCell(HWND tb, int col, int row) {
        const RECT c = Cell(col, row);
        const int x = (c.left + c.right) / 2, y = (c.top + c.bottom) / 2;
        YxTestMouse(tb, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        YxTestMouse(tb, WM_LBUTTONUP, x, y, 0);
        uint32_t tool = 999;
        Y_AnnGetToolBarChecked(tb, &tool);
        return tool;
    }
    HWND host_ = nullptr;
};

// Sizes of the window, rows and columns, and where the buttons land: the
// default two columns, five rows (four full rows of 5, one of 4), seven
// columns (three in the last row), and a row of 24 that loses the hidden
// rubber stamp's place.
TEST_F(ToolBar, LaysOutByRowsOrColumns) {
    HWND tb = Make();
    ASSERT_NE(tb, nullptr);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], (std::pair<WPARAM, LPARAM>{ANN_EVENT_TOOLCREATE, reinterpret_cast<LPARAM>(tb)}));
    const int fx = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXFRAME),
              fy = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYFRAME),
              cap = GetSystemMetrics(51 /* SM_CYSMCAPTION */) ? GetSystemMetrics(51) : GetSystemMetrics(SM_CYCAPTION);
    struct Case {
        bool rows;
        uint32_t n, wantRows, wantCols;
        int col, row;      // a cell and the tool it holds (999: none)
        uint32_t tool;
    };
    const Case cases[] = {
        {false, 2, 12, 2, 1, 11, kToolPushpin},
        {true, 5, 5, 5, 4, 3, 20 /* position 19: video */},
        {true, 5, 5, 5, 3, 4, kToolPushpin},
        {true, 5, 5, 5, 4, 4, 999},
        {false, 7, 4, 7, 2, 3, kToolPushpin},
        {false, 7, 4, 7, 3, 3, 999},
        {true, 30, 24, 1, 0, 23, kToolPushpin},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(c.rows ? Y_AnnSetToolBarRows(tb, c.n) : Y_AnnSetToolBarColumns(tb, c.n), 1);
        ANNTOOLBARINFO info{};
        ASSERT_EQ(Y_AnnGetToolBarInfo(tb, &info), 1);
        EXPECT_EQ(info.count, 24u);
        EXPECT_EQ(info.rows, c.wantRows) << c.n;
        EXPECT_EQ(info.columns, c.wantCols) << c.n;
        RECT wr;
        GetWindowRect(tb, &wr);
        EXPECT_EQ(wr.right - wr.left, int(c.wantCols) * kCellW + 2 * fx - 1);
        EXPECT_EQ(wr.bottom - wr.top, cap + 2 * fy + int(c.wantRows) * kCellH - 1);
        Y_AnnSetToolBarChecked(tb, 0);
        EXPECT_EQ(ClickCell(tb, c.col, c.row), c.tool == 999 ? 0u : c.tool) << c.n << " " << c.col << "," << c.row;
    }
    // one row of 24; hiding the rubber stamp moves the hotspot into its place
    ASSERT_EQ(Y_AnnSetToolBarColumns(tb, 24), 1);
    BOOL visible = FALSE;
    ASSERT_EQ(Y_AnnGetToolBarButtonVisible(tb, kStampVoid, &visible), 1) << "a sub-tool finds its button";
    EXPECT_TRUE(visible);
    ASSERT_EQ(Y_AnnSetToolBarButtonVisible(tb, kStampApproved, FALSE), 1);
    ASSERT_EQ(Y_AnnGetToolBarButtonVisible(tb, kStampApproved, &visible), 1);
    EXPECT_FALSE(visible);
    ANNTOOLBARINFO info{};
    Y_AnnGetToolBarInfo(tb, &info);
    EXPECT_EQ(info.columns, 23u);
    RECT wr;
    GetWindowRect(tb, &wr);
    EXPECT_EQ(wr.right - wr.left, 23 * kCellW + 2 * fx - 1);
    EXPECT_EQ(ClickCell(tb, 13, 0), kToolHotspot);
    DestroyWindow(tb);
    EXPECT_EQ(g_events.back(), (std::pair<WPARAM, LPARAM>{ANN_EVENT_TOOLDESTROY, reinterpret_cast<LPARAM>(tb)}));
}

struct MenuSeen {
    int items = 0;
    bool firstChecked = false;
    std::string chosen;
};
UINT ChooseVoid(HMENU menu, HWND, int, int, void *ctx) {
    auto *seen = static_cast<MenuSeen *>(ctx);
    seen->items = GetMenuItemCount(menu);
    seen->firstChecked = (GetMenuState(menu, 0, MF_BYPOSITION) & MF_CHECKED) != 0;
    for (int i = 0; i < seen->items; ++i) {
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        if (std::string(text) == "Void") {
            seen->chosen = text;
            return GetMenuItemID(menu, i);
        }
    }
    return 0;
}

// The rubber stamp's menu offers the 26 stamps with "Approved" checked the
// first time; "Void" becomes the checked tool and reaches the host. A press
// dragged off its button checks nothing; a disabled button cannot be
// pressed but can be checked by request, and a stamp checks its button.
TEST_F(ToolBar, ChoosesToolsByMouseAndRequest) {
    HWND tb = Make();
    ASSERT_NE(tb, nullptr);
    MenuSeen seen;
    YxTestSetMenuScript(ChooseVoid, &seen);
    g_events.clear();
    EXPECT_EQ(ClickCell(tb, 1, 6), kStampVoid); // position 13
    EXPECT_EQ(seen.items, 26);
    EXPECT_TRUE(seen.firstChecked);
    EXPECT_EQ(seen.chosen, "Void");
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back(), (std::pair<WPARAM, LPARAM>{ANN_EVENT_TOOLCHECKED, kStampVoid}));

    // pressed on the line tool, let go over the rect tool
    const RECT a = Cell(1, 0), b = Cell(0, 1);
    g_events.clear();
    YxTestMouse(tb, WM_LBUTTONDOWN, a.left + 5, a.top + 5, MK_LBUTTON);
    YxTestMouse(tb, WM_MOUSEMOVE, b.left + 5, b.top + 5, MK_LBUTTON);
    YxTestMouse(tb, WM_LBUTTONUP, b.left + 5, b.top + 5, 0);
    uint32_t tool = 0;
    ASSERT_EQ(Y_AnnGetToolBarChecked(tb, &tool), 1);
    EXPECT_EQ(tool, kStampVoid);
    EXPECT_TRUE(g_events.empty());

    ASSERT_EQ(Y_AnnSetToolBarChecked(tb, kStampPaid), 1);
    Y_AnnGetToolBarChecked(tb, &tool);
    EXPECT_EQ(tool, kStampPaid);
    EXPECT_EQ(g_events.back(), (std::pair<WPARAM, LPARAM>{ANN_EVENT_TOOLCHECKED, kStampPaid}));

    // disable the line button through the list
    uint32_t n = 0;
    ASSERT_EQ(Y_AnnGetToolBarButtons(tb, nullptr, &n), 1);
    ASSERT_EQ(n, 24u);
    std::vector<ANNBUTTON> list(n);
    ASSERT_EQ(Y_AnnGetToolBarButtons(tb, list.data(), &n), 1);
    EXPECT_EQ(list[13].tool, kStampPaid);
    ASSERT_EQ(list[13].subToolCount, 26u);
    EXPECT_EQ(list[13].subTools[25].tool, kStampVoid);
    ASSERT_NE(list[5].bitmap, nullptr);
    EXPECT_EQ(list[5].bitmap->nWidth, 16);
    EXPECT_EQ(list[5].bitmap->nHeight, 15);
    list[1].flags |= ANNBUTTON_DISABLED;
    list[0].flags &= ~ANNBUTTON_CHECKED;
    list[13].tool = kStampApproved;
    ASSERT_EQ(Y_AnnSetToolBarButtons(tb, list.data(), n), 1);
    Y_AnnFreeToolBarButtons(list.data(), n);
    Y_AnnGetToolBarChecked(tb, &tool);
    EXPECT_EQ(tool, 0u) << "the first button is checked after a new list";
    EXPECT_EQ(ClickCell(tb, 1, 0), 0u) << "a disabled button is not pressed";
    EXPECT_EQ(Y_AnnSetToolBarChecked(tb, 1), 1);
    Y_AnnGetToolBarChecked(tb, &tool);
    EXPECT_EQ(tool, 1u);
    DestroyWindow(tb);
}

TEST_F(ToolBar, RefusesBadRequests) {
    HWND tb = nullptr;
    EXPECT_EQ(Y_AnnCreateToolBar(host_, nullptr, 0, FALSE, nullptr, 0, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnCreateToolBar(reinterpret_cast<HWND>(uintptr_t(0x1234)), nullptr, 0, FALSE, &tb, 0, nullptr),
              YX_ERR_PARAMETER);
    tb = Make();
    ASSERT_NE(tb, nullptr);
    BOOL v = TRUE;
    EXPECT_EQ(Y_AnnGetToolBarChecked(tb, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetToolBarChecked(tb, 99), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetToolBarButtonVisible(tb, 99, &v), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetToolBarButtonVisible(tb, 1, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetToolBarColumns(tb, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetToolBarRows(tb, 0), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetToolBarParent(tb, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetToolBarInfo(tb, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetToolBarButtons(tb, nullptr, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetToolBarButtons(tb, nullptr, 3), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetToolBarChecked(host_, reinterpret_cast<uint32_t *>(&v)), 0)
        << "another class answers 0";
    // 25 buttons without pictures: the 25th has no tile; the old list stays
    std::vector<ANNBUTTON> many(25);
    for (uint32_t i = 0; i < 25; ++i) many[i].tool = i, many[i].tooltipTextId = -1;
    EXPECT_EQ(Y_AnnSetToolBarButtons(tb, many.data(), 25), YX_ERR_PARAMETER);
    ANNTOOLBARINFO info{};
    Y_AnnGetToolBarInfo(tb, &info);
    EXPECT_EQ(info.count, 24u);
    // the host can change; events follow it
    HWND other = CreateWindowExA(0, "YxToolBarHost", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 reinterpret_cast<HINSTANCE>(uintptr_t(0x60000)), nullptr);
    ASSERT_EQ(Y_AnnSetToolBarParent(tb, other), 1);
    g_events.clear();
    DestroyWindow(tb);
    ASSERT_EQ(g_events.size(), 1u);
    DestroyWindow(other);
}

// ---- pictures ----

// The tool bar as pixels; the tiles of the strip as ImageMagick crops them.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
};
Shot Read(HWND tb) {
    Shot s;
    YxTestPump();
    RECT r;
    GetClientRect(tb, &r);
    s.w = r.right, s.h = r.bottom;
    s.rgb.resize(static_cast<size_t>(s.w) * s.h * 3);
    EXPECT_TRUE(YxTestReadWindow(tb, 0, 0, s.w, s.h, s.rgb.data()));
    return s;
}

// Button states against the tiles: plain buttons show their tile at the
// cell's (3, 3); a pressed one at (4, 4) on a sunken face. The disabled
// and checked ones are worked out by numpy from those pictures: the ink mask
// of the tile (not face, not highlight), ROP3 0xB8 with the highlight and
// shadow brushes for the etched copies, ROP3 0xE2 with the face and
// highlight checkerboard for the dither.
TEST_F(ToolBar, PaintsTilesEtchedAndCheckedAsNumpyDoes) {
    // one row: tile 13 (rubber stamp) in every state, a blank picture for
    // the faces under them, and the 24 default tiles on a second tool bar
    HWND tb = Make();
    ASSERT_NE(tb, nullptr);
    uint32_t n = 24;
    std::vector<ANNBUTTON> defaults(n);
    ASSERT_EQ(Y_AnnGetToolBarButtons(tb, defaults.data(), &n), 1);
    struct_YORL_Bitmap *stamp = defaults[13].bitmap;
    // a picture of nothing but the button face (silver, entry 7 of the tiles' colours)
    struct_YORL_Bitmap blank{};
    ASSERT_EQ(Y_CopyBitmap(&blank, stamp), 1);
    ASSERT_EQ(blank.nBitsPerPixel, 4);
    std::memset(blank.pData, 0x77, blank.uDataSize);
    const uint32_t states[] = {ANNBUTTON_CHECKED, ANNBUTTON_PRESSED, ANNBUTTON_DISABLED, 0,
                               ANNBUTTON_DISABLED | ANNBUTTON_CHECKED, ANNBUTTON_PRESSED, 0};
    std::vector<ANNBUTTON> row(7);
    for (size_t i = 0; i < row.size(); ++i) {
        row[i].tool = static_cast<uint32_t>(100 + i);
        row[i].flags = states[i];
        row[i].tooltipTextId = -1;
        row[i].bitmap = (i == 3 || i == 5) ? &blank : stamp;
    }
    row[3].flags = ANNBUTTON_DISABLED;
    HWND states_tb = Make(static_cast<uint32_t>(row.size()), row.data());
    ASSERT_NE(states_tb, nullptr);
    Y_AnnSetToolBarColumns(states_tb, 7);
    Y_AnnSetToolBarColumns(tb, 24);
    const Shot plain = Read(tb), shot = Read(states_tb);
    Y_AnnFreeToolBarButtons(defaults.data(), n);
    Y_FreeBitmap(&blank);

    std::ostringstream head;
    head << plain.w << " " << plain.h << " " << shot.w << " " << shot.h << " " << GetSystemMetrics(SM_CXFRAME) << " "
         << GetSystemMetrics(SM_CYFRAME);
    for (int c : {COLOR_BTNFACE, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}) head << " " << GetSysColor(c);
    std::string input = head.str() + "\n";
    input.append(plain.rgb.begin(), plain.rgb.end());
    input.append(shot.rgb.begin(), shot.rgb.end());
    const std::string py = std::string("RESOURCES = \"") + YX_TEST_DATA_DIR + "/../../resources\"\n" + R"PY(
import sys, os, struct, subprocess, tempfile, numpy as np
sys.path.insert(0, RESOURCES)
import make_resources as m
data = open(sys.argv[1], "rb").read()
nl = data.index(b"\n")
pw, ph, sw, sh, fx, fy, face, hi, shadow = [int(v) for v in data[:nl].split()]
plain = np.frombuffer(data[nl + 1:nl + 1 + pw * ph * 3], np.uint8).reshape(ph, pw, 3).astype(int)
shot = np.frombuffer(data[nl + 1 + pw * ph * 3:], np.uint8).reshape(sh, sw, 3).astype(int)
rgb = lambda c: np.array([c & 255, (c >> 8) & 255, (c >> 16) & 255])
FACE, HI, SHADOW = rgb(face), rgb(hi), rgb(shadow)
# the strip as a BMP file, cut by ImageMagick into its 24 tiles
tmp = tempfile.mkdtemp()
d = m.tool_strip()
open(tmp + "/strip.bmp", "wb").write(b"BM" + struct.pack("<IHHI", 14 + len(d), 0, 0, 14 + 40 + 64) + d)
subprocess.run(["convert", tmp + "/strip.bmp", "-crop", "16x15", "+repage", "-depth", "8", tmp + "/tile-%d.rgb"], check=True)
tiles = [np.fromfile(tmp + "/tile-%d.rgb" % i, np.uint8).reshape(15, 16, 3).astype(int) for i in range(24)]
for f in os.listdir(tmp): os.remove(tmp + "/" + f)
os.rmdir(tmp)
cell = lambda col: (fx + 23 * col - 1, fy - 1)
bad = {}
def check(name, got, want):
    bad[name] = int((np.abs(got - want).max(axis=2) > 0).sum())
# plain buttons 1..23 (0 is checked): the tile at (3, 3) in the cell
for i in range(1, 24):
    x, y = cell(i)
    check("tile%d" % i, plain[y + 3:y + 18, x + 3:x + 19], tiles[i])
def rop3(code, P, S, D):
    # every bit of the result from the truth table of the code, as GDI defines it
    out = np.zeros_like(D)
    for bit in range(8):
        if code >> bit & 1:
            p = P if bit & 4 else 255 - P
            s = S if bit & 2 else 255 - S
            dd = D if bit & 1 else 255 - D
            out |= p & s & dd
    return out
tile = tiles[13]
ink = ~(np.all(tile == FACE, axis=2) | np.all(tile == HI, axis=2))
def mask(w, h, at):
    k = np.full((h, w), 255, int)
    k[at:at + 15, at:at + 16][ink] = 0
    return k
def apply(img, x, y, code, P, S):
    h, w = S.shape
    D = img[y:y + h, x:x + w]
    img[y:y + h, x:x + w] = rop3(code, P[:h, :w] if P.ndim == 3 else np.broadcast_to(P, D.shape), np.repeat(S[:, :, None], 3, 2), D)
H, W = shot.shape[:2]
yy, xx = np.mgrid[0:H, 0:W]
dither = np.where(((xx + yy) % 2 == 0)[:, :, None], HI, FACE)
# 0 checked: the pressed picture (1) with the dither where the tile has no ink
x0, y0 = cell(0); x1, _ = cell(1)
want = shot.copy()
want[y0:y0 + 21, x0:x0 + 23] = shot[y0:y0 + 21, x1:x1 + 23]
apply(want, x0 + 2, y0 + 2, 0xE2, dither[y0 + 2:y0 + 20, x0 + 2:x0 + 22], mask(20, 18, 2))
check("checked", shot[y0:y0 + 21, x0:x0 + 23], want[y0:y0 + 21, x0:x0 + 23])
# 1 pressed: the tile at (4, 4)
check("pressed", shot[y0 + 4:y0 + 19, x1 + 4:x1 + 20], tile)
# 2 disabled: the face of a blank disabled button (3), the mask twice
x2, x3 = cell(2)[0], cell(3)[0]
want = shot.copy()
want[y0:y0 + 21, x2:x2 + 23] = shot[y0:y0 + 21, x3:x3 + 23]
apply(want, x2 + 2, y0 + 2, 0xB8, HI, mask(22, 20, 1))
apply(want, x2 + 1, y0 + 1, 0xB8, SHADOW, mask(22, 20, 1))
check("etched", shot[y0:y0 + 21, x2:x2 + 23], want[y0:y0 + 21, x2:x2 + 23])
# 4 disabled and checked: the sunken face of a blank pressed button (5),
# both etched copies, then the dither around both
x4, x5 = cell(4)[0], cell(5)[0]
want = shot.copy()
want[y0:y0 + 21, x4:x4 + 23] = shot[y0:y0 + 21, x5:x5 + 23]
apply(want, x4 + 2, y0 + 2, 0xB8, HI, mask(22, 20, 1))
apply(want, x4 + 1, y0 + 1, 0xB8, SHADOW, mask(22, 20, 1))
both = np.minimum(mask(20, 18, 0), np.pad(mask(20, 18, 0), ((1, 0), (1, 0)), constant_values=255)[:18, :20])
apply(want, x4 + 2, y0 + 2, 0xE2, dither[y0 + 2:y0 + 20, x4 + 2:x4 + 22], both)
check("etched+checked", shot[y0:y0 + 21, x4:x4 + 23], want[y0:y0 + 21, x4:x4 + 23])
print(" ".join("%s=%d" % kv for kv in sorted(bad.items())))
print("ink", int(ink.sum()))
)PY";
    const std::string out = Python(py, input);
    std::istringstream words(out);
    std::string w;
    int seen = 0;
    while (words >> w) {
        if (w == "ink") {
            int inkCount = 0;
            words >> inkCount;
            EXPECT_GT(inkCount, 20);
            continue;
        }
        const size_t eq = w.find('=');
        ASSERT_NE(eq, std::string::npos) << out;
        EXPECT_EQ(w.substr(eq + 1), "0") << w.substr(0, eq) << " (pixels that differ)";
        ++seen;
    }
    EXPECT_EQ(seen, 23 + 4) << out;
    DestroyWindow(states_tb);
    DestroyWindow(tb);
}

} // namespace

namespace {

// ---- placement, tips, sub-tool menus ----

// Where a new tool bar lands for each alignment (in the host's client
// coordinates, then kept on the screen), its size before any layout
// request, and its tool-window style.
TEST_F(ToolBar, PlacedByAlignmentAndKeptOnTheScreen) {
    const int fx = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXFRAME),
              fy = GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYFRAME),
              cap = GetSystemMetrics(51 /* SM_CYSMCAPTION */) ? GetSystemMetrics(51) : GetSystemMetrics(SM_CYCAPTION);
    const int w = 2 * fx + 45;
    const int h24 = cap + 2 * fy + 21 * 12 - 1, h5 = cap + 2 * fy + 21 * 3 - 1;
    RECT client;
    GetClientRect(host_, &client);
    POINT origin{0, 0};
    ClientToScreen(host_, &origin);
    const POINT at{10, 20}, far{700, 10}, lowest{-2147483647 - 1, 20};
    struct Case {
        const char *name;
        const POINT *point;
        int align;
        uint32_t count; // 0: the default list
        int x, y, h;
    } cases[] = {
        {"none", nullptr, ANN_TOOLALIGN_NONE, 0, origin.x, origin.y, h24},
        {"point", &at, ANN_TOOLALIGN_NONE, 0, origin.x + 10, origin.y + 20, h24},
        {"right", nullptr, ANN_TOOLALIGN_RIGHT, 0, origin.x + client.right - w, origin.y, h24},
        {"right of a point", &at, ANN_TOOLALIGN_RIGHT, 0, origin.x + 10 - w, origin.y + 20, h24},
        {"bottom, 5 buttons", nullptr, ANN_TOOLALIGN_BOTTOM, 5, origin.x,
         origin.y + client.bottom - (2 * GetSystemMetrics(SM_CYDLGFRAME) + cap + h5), h5},
        {"past the screen's right", &far, ANN_TOOLALIGN_NONE, 0, 640 - w, origin.y + 10, h24},
        // a script's point at the limit: aligned right it stays there, unwrapped
        {"right of a point at the limit", &lowest, ANN_TOOLALIGN_RIGHT, 0, -2147483647 - 1 + origin.x, origin.y + 20,
         h24},
    };
    std::vector<ANNBUTTON> five(5);
    for (uint32_t i = 0; i < 5; ++i) five[i].tool = i, five[i].tooltipTextId = static_cast<int32_t>(215 + i);
    for (const Case &c : cases) {
        HWND tb = nullptr;
        ASSERT_EQ(Y_AnnCreateToolBar(host_, c.point, c.align, FALSE, &tb, c.count, c.count ? five.data() : nullptr), 1);
        ASSERT_NE(tb, nullptr) << c.name;
        RECT r;
        GetWindowRect(tb, &r);
        EXPECT_EQ(r.left, c.x) << c.name;
        EXPECT_EQ(r.top, c.y) << c.name;
        EXPECT_EQ(r.right - r.left, w) << c.name;
        EXPECT_EQ(r.bottom - r.top, c.h) << c.name;
        EXPECT_NE(GetWindowLongPtrA(tb, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0) << c.name;
        EXPECT_EQ(GetWindow(tb, GW_OWNER), host_) << c.name;
        EXPECT_FALSE(IsWindowVisible(tb)) << "created hidden";
        DestroyWindow(tb);
    }
}

// Records the tooltip window of a tool bar when it shows a tip.
struct TipSpy {
    static inline WNDPROC prev = nullptr;
    static inline HWND tip = nullptr;
    static inline std::vector<UINT_PTR> shown;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR *>(l)->code == TTN_SHOW) {
            tip = reinterpret_cast<NMHDR *>(l)->hwndFrom;
            shown.push_back(reinterpret_cast<NMHDR *>(l)->idFrom);
        }
        return CallWindowProcA(prev, h, m, w, l);
    }
    static void Attach(HWND tb) {
        tip = nullptr;
        shown.clear();
        prev = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(tb, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
    }
    static void Detach(HWND tb) { SetWindowLongPtrA(tb, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev)); }
};

// Every tool of a tooltip window: "id rect text" lines.
std::vector<std::string> Tools(HWND tip, HWND tb) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        if (!SendMessageA(tip, TTM_ENUMTOOLSA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&ti))) continue;
        char text[80] = {};
        TOOLINFOA q{};
        q.cbSize = sizeof q;
        q.hwnd = tb;
        q.uId = ti.uId;
        q.lpszText = text;
        SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&q));
        std::ostringstream s;
        s << ti.uId << " " << ti.rect.left << "," << ti.rect.top << "," << ti.rect.right << "," << ti.rect.bottom << " "
          << text << ((ti.uFlags & TTF_SUBCLASS) ? "" : " (not subclassing)");
        out.push_back(s.str());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string ToolLine(size_t id, RECT r, const char *text) {
    std::ostringstream s;
    s << id << " " << r.left << "," << r.top << "," << r.right << "," << r.bottom << " " << text;
    return s.str();
}

// The tips: one per visible button with a text, on its cell, with the
// button index as id; numbered texts are the built-in ones, '&' taken out;
// hidden buttons and empty texts get none; a layout change rebuilds them.
TEST_F(ToolBar, TipsFollowTheVisibleButtonsAndTheirCells) {
    std::vector<ANNBUTTON> list(5);
    list[0].tool = 0, list[0].tooltipTextId = 215;                            // "Select"
    list[1].tool = 1, list[1].tooltipTextId = -1, list[1].tooltipText = const_cast<char *>("&Draw && go");
    list[2].tool = 2, list[2].tooltipTextId = -1;                             // no text
    list[3].tool = 3, list[3].tooltipTextId = 65;                             // a menu text: "Approved"
    list[4].tool = 4, list[4].tooltipTextId = -1, list[4].tooltipText = const_cast<char *>("");
    HWND tb = Make(5, list.data());
    ASSERT_NE(tb, nullptr);
    TipSpy::Attach(tb);
    const RECT c0 = Cell(0, 0);
    YxTestMouse(tb, WM_MOUSEMOVE, c0.left + 4, c0.top + 4, 0);
    YxTestAdvanceClock(600);
    YxTestPump();
    TipSpy::Detach(tb);
    ASSERT_NE(TipSpy::tip, nullptr) << "no tip shown over the first button";
    EXPECT_EQ(TipSpy::shown, std::vector<UINT_PTR>{0});
    char shownText[32] = {};
    GetWindowTextA(TipSpy::tip, shownText, sizeof shownText);
    EXPECT_STREQ(shownText, "Select");
    HWND tip = TipSpy::tip;
    EXPECT_EQ(Tools(tip, tb), (std::vector<std::string>{ToolLine(0, Cell(0, 0), "Select"),
                                                         ToolLine(1, Cell(1, 0), "Draw  go"),
                                                         ToolLine(3, Cell(1, 1), "Approved")}));
    // the second button hidden: the others move up a place, their tips too
    ASSERT_EQ(Y_AnnSetToolBarButtonVisible(tb, 1, FALSE), 1);
    EXPECT_EQ(Tools(tip, tb), (std::vector<std::string>{ToolLine(0, Cell(0, 0), "Select"),
                                                         ToolLine(3, Cell(0, 1), "Approved")}));
    ASSERT_EQ(Y_AnnSetToolBarRows(tb, 1), 1);
    EXPECT_EQ(Tools(tip, tb), (std::vector<std::string>{ToolLine(0, Cell(0, 0), "Select"),
                                                         ToolLine(3, Cell(2, 0), "Approved")}));
    DestroyWindow(tb);
    EXPECT_FALSE(IsWindow(tip)) << "the tool bar takes its tooltip window with it";
}

UINT NoChoice(HMENU menu, HWND, int, int, void *ctx) {
    ++*static_cast<int *>(ctx);
    return 0; // dismissed
}

// Sub-tool buttons with fewer items: one is taken without a menu, none
// gives the select tool, a dismissed menu keeps the current (or the first
// offered) tool; WM_COMMAND with a tool checks the button holding it.
TEST_F(ToolBar, SubToolListsOfEveryLength) {
    ANNSUBTOOL one[] = {{0, -1, const_cast<char *>("")}, {31, -1, const_cast<char *>("Only")}};
    ANNSUBTOOL none[] = {{32, -1, nullptr}, {33, -1, const_cast<char *>("")}};
    ANNSUBTOOL two[] = {{40, 70, nullptr} /* a built-in menu text */, {41, -1, const_cast<char *>("Mine")}};
    std::vector<ANNBUTTON> list(4);
    list[0].tool = 1, list[0].tooltipTextId = -1;
    list[1] = ANNBUTTON{ANNBUTTON_HASSUBTOOLS, 99, 2, one, nullptr, nullptr, -1, nullptr};
    list[2] = ANNBUTTON{ANNBUTTON_HASSUBTOOLS, 99, 2, none, nullptr, nullptr, -1, nullptr};
    list[3] = ANNBUTTON{ANNBUTTON_HASSUBTOOLS, 41, 2, two, nullptr, nullptr, -1, nullptr};
    HWND tb = Make(4, list.data());
    ASSERT_NE(tb, nullptr);
    int menus = 0;
    YxTestSetMenuScript(NoChoice, &menus);
    g_events.clear();
    EXPECT_EQ(ClickCell(tb, 1, 0), 31u) << "the one item, no menu";
    EXPECT_EQ(ClickCell(tb, 0, 1), 0u) << "no item: the select tool";
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(ClickCell(tb, 1, 1), 41u) << "dismissed: the current tool stays";
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(g_events, (std::vector<std::pair<WPARAM, LPARAM>>{
                            {ANN_EVENT_TOOLCHECKED, 31}, {ANN_EVENT_TOOLCHECKED, 0}, {ANN_EVENT_TOOLCHECKED, 41}}));
    // WM_COMMAND: a sub-tool of the last button becomes its tool
    g_events.clear();
    SendMessageA(tb, WM_COMMAND, 40, 0);
    uint32_t tool = 0;
    ASSERT_EQ(Y_AnnGetToolBarChecked(tb, &tool), 1);
    EXPECT_EQ(tool, 40u);
    EXPECT_EQ(g_events, (std::vector<std::pair<WPARAM, LPARAM>>{{ANN_EVENT_TOOLCHECKED, 40}}));
    // a current tool that is not offered: the first item becomes it
    uint32_t n = 4;
    std::vector<ANNBUTTON> copy(n);
    ASSERT_EQ(Y_AnnGetToolBarButtons(tb, copy.data(), &n), 1);
    copy[3].tool = 77;
    ASSERT_EQ(Y_AnnSetToolBarButtons(tb, copy.data(), n), 1);
    Y_AnnFreeToolBarButtons(copy.data(), n);
    EXPECT_EQ(ClickCell(tb, 1, 1), 40u);
    EXPECT_EQ(menus, 2);
    // an empty list: nothing to check
    ANNBUTTON dummy{};
    ASSERT_EQ(Y_AnnSetToolBarButtons(tb, &dummy, 0), 1);
    EXPECT_EQ(Y_AnnGetToolBarChecked(tb, &tool), -16);
    EXPECT_EQ(Y_AnnSetToolBarChecked(tb, 1), YX_ERR_PARAMETER);
    DestroyWindow(tb);
}

// A button's own pictures: its bitmap while up, its down bitmap while
// checked (or its bitmap again when it has none); the tool bar keeps copies,
// so the caller's pictures can go at once. A list the tool bar cannot take
// at creation gives no window.
TEST_F(ToolBar, OwnPicturesUpAndDown) {
    struct_YORL_Bitmap red{}, blue{};
    for (auto *b : {&red, &blue}) ASSERT_EQ(Y_CreateBitmap(b, 1, 16, 15, 24, ORDER_BGR, nullptr, 0, nullptr, 0), 1);
    ASSERT_EQ(Y_FillBitmap(&red, RGB(255, 0, 0)), 1);
    ASSERT_EQ(Y_FillBitmap(&blue, RGB(0, 0, 255)), 1);
    std::vector<ANNBUTTON> list(3);
    for (uint32_t i = 0; i < 3; ++i) list[i].tool = 10 + i, list[i].tooltipTextId = -1, list[i].bitmap = &red;
    list[0].bitmapDown = list[1].bitmapDown = &blue;
    list[2].bitmapDown = &red;
    HWND tb = Make(3, list.data());
    ASSERT_NE(tb, nullptr);
    Y_FreeBitmap(&red);
    Y_FreeBitmap(&blue);
    ASSERT_EQ(Y_AnnSetToolBarColumns(tb, 3), 1);
    auto centre = [&](const Shot &s, int col) {
        const RECT c = Cell(col, 0);
        const uint8_t *p = &s.rgb[(static_cast<size_t>(c.top + 10) * s.w + c.left + 11) * 3];
        return RGB(p[0], p[1], p[2]);
    };
    Shot s = Read(tb);
    EXPECT_EQ(centre(s, 0), RGB(0, 0, 255)) << "checked: the down picture";
    EXPECT_EQ(centre(s, 1), RGB(255, 0, 0));
    EXPECT_EQ(centre(s, 2), RGB(255, 0, 0));
    ASSERT_EQ(Y_AnnSetToolBarChecked(tb, 11), 1);
    s = Read(tb);
    EXPECT_EQ(centre(s, 0), RGB(255, 0, 0));
    EXPECT_EQ(centre(s, 1), RGB(0, 0, 255));
    ASSERT_EQ(Y_AnnSetToolBarChecked(tb, 12), 1);
    s = Read(tb);
    EXPECT_EQ(centre(s, 1), RGB(255, 0, 0));
    EXPECT_EQ(centre(s, 2), RGB(255, 0, 0)) << "the same picture when down";
    // the copies handed out are the caller's to free
    uint32_t n = 3;
    std::vector<ANNBUTTON> copy(n);
    ASSERT_EQ(Y_AnnGetToolBarButtons(tb, copy.data(), &n), 1);
    ASSERT_NE(copy[0].bitmapDown, nullptr);
    EXPECT_NE(copy[0].bitmapDown, copy[0].bitmap);
    EXPECT_EQ(copy[2].bitmapDown == nullptr || copy[2].bitmapDown == copy[2].bitmap, true);
    EXPECT_EQ(Y_AnnFreeToolBarButtons(copy.data(), n), 1);
    DestroyWindow(tb);

    // 25 buttons without pictures: the 25th has no tile, so no tool bar
    std::vector<ANNBUTTON> many(25);
    for (uint32_t i = 0; i < 25; ++i) many[i].tool = i, many[i].tooltipTextId = -1;
    HWND none = reinterpret_cast<HWND>(uintptr_t(1));
    EXPECT_EQ(Y_AnnCreateToolBar(host_, nullptr, ANN_TOOLALIGN_NONE, TRUE, &none, 25, many.data()), 1);
    EXPECT_EQ(none, nullptr);
}

// On a palette screen the tool bar realises its buttons' palette when it
// is made and when it is asked (WM_QUERYNEWPALETTE), so the system palette
// holds the colours of an 8-bit picture that the default palette lacks.
// When another window's palette changes the system palette the tool bar
// maps its own in the background and takes no entries back: two tool bars
// do not pass the system palette to and fro.
TEST_F(ToolBar, RealisesItsPaletteOnAPaletteScreen) {
    YxTestSetScreen(8, 640, 480, nullptr, 0);
    auto picture = [](BYTE red) {
        struct_YORL_Bitmap pic{};
        RGBQUAD pal[256] = {};
        pal[0] = RGBQUAD{201, 99, red, 0};
        pal[1] = RGBQUAD{3, 250, red, 0};
        EXPECT_EQ(Y_CreateBitmap(&pic, 1, 16, 15, 8, 0, pal, 0, nullptr, 0), 1);
        std::memset(pic.pData, 0, pic.uDataSize);
        return pic;
    };
    struct_YORL_Bitmap one = picture(17), two = picture(140);
    ANNBUTTON b{};
    b.tool = 5, b.tooltipTextId = -1, b.bitmap = &one;
    HWND tb = Make(1, &b);
    b.bitmap = &two;
    HWND tb2 = Make(1, &b);
    Y_FreeBitmap(&one);
    Y_FreeBitmap(&two);
    ASSERT_NE(tb, nullptr);
    ASSERT_NE(tb2, nullptr);
    auto inSystem = [&](BYTE red) {
        PALETTEENTRY e[256] = {};
        HDC dc = GetDC(tb);
        const UINT n = GetSystemPaletteEntries(dc, 0, 256, e);
        ReleaseDC(tb, dc);
        int found = 0;
        for (UINT i = 0; i < n; ++i)
            found += e[i].peRed == red && ((e[i].peGreen == 99 && e[i].peBlue == 201) || (e[i].peGreen == 250 && e[i].peBlue == 3));
        return found;
    };
    EXPECT_EQ(inSystem(140), 2) << "the last one made realised its palette";
    EXPECT_EQ(SendMessageA(tb, WM_QUERYNEWPALETTE, 0, 0), TRUE);
    EXPECT_EQ(inSystem(17), 2);
    EXPECT_EQ(SendMessageA(tb, WM_QUERYNEWPALETTE, 0, 0), FALSE) << "nothing left to change";
    // the host takes every free entry with colours of its own
    struct {
        WORD ver, n;
        PALETTEENTRY e[236];
    } lp{0x300, 236, {}};
    for (int i = 0; i < 236; ++i) lp.e[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    HPALETTE other = CreatePalette(reinterpret_cast<LOGPALETTE *>(&lp));
    HDC dc = GetDC(host_);
    HPALETTE old = SelectPalette(dc, other, FALSE);
    EXPECT_GT(RealizePalette(dc), 0u);
    SelectPalette(dc, old, FALSE);
    ReleaseDC(host_, dc);
    {
        PALETTEENTRY e[256] = {};
        HDC sdc = GetDC(host_);
        const UINT n = GetSystemPaletteEntries(sdc, 0, 256, e);
        ReleaseDC(host_, sdc);
        int kept = 0;
        for (const PALETTEENTRY &h : lp.e)
            for (UINT i = 0; i < n; ++i)
                if (e[i].peRed == h.peRed && e[i].peGreen == h.peGreen && e[i].peBlue == h.peBlue) {
                    ++kept;
                    break;
                }
        EXPECT_EQ(kept, 236) << "the host's palette stays in front";
    }
    EXPECT_EQ(SendMessageA(tb2, WM_QUERYNEWPALETTE, 0, 0), TRUE);
    EXPECT_EQ(inSystem(140), 2);
    DestroyWindow(tb);
    DestroyWindow(tb2);
    DeleteObject(reinterpret_cast<HGDIOBJ>(other));
    YxTestSetScreen(24, 640, 480, nullptr, 0);
}

} // namespace

} // namespace toolbar_test
