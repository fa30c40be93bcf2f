// The annotation tool bar: layouts by rows and by columns, hiding, the
// button tiles against ImageMagick's crop of the image strip, etched and
// checked buttons against numpy's evaluation of their raster operations,
// the stamp button's menu, presses dragged away, and bad requests.
#include "ann_drawkit.h"

#include <yxplat_testing.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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
    EXPECT_EQ(Y_AnnGetToolBarChecked(host_, &v == nullptr ? nullptr : reinterpret_cast<uint32_t *>(&v)), 0)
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
