// Annotations as a placeable metafile (checked in Python, rendered by libwmf
// and librsvg beside our own print), through the clipboard, and the lists of
// selected objects.
#include "ann_testkit.h"

#include <yx/yxkernel.h>

#include <sstream>

#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace export_test {

using namespace anntest;

namespace {

// Size of the container and of the print. The comparison script has 300 and 400 written into it
// and must change along with these.
constexpr int kW = 400, kH = 300;

// Saves a tree and returns the bytes as a string, so tests can compare formats with ==. The block
// belongs to the caller after the call, hence the copy before unlocking and freeing. The length
// comes from n, since a global block may be larger than its contents. A failed save is recorded
// and yields an empty string; ASSERT cannot be used in a function that returns a value.
std::string SaveAs(ANNHANDLE h, uint32_t format, int selected = 0) {
    HGLOBAL mem = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(Y_AnnSaveMemory(h, format, selected, &mem, &n), 1);
    if (!mem) return {};
    std::string s(static_cast<const char *>(GlobalLock(mem)), n);
    GlobalUnlock(mem);
    GlobalFree(mem);
    return s;
}

// A tree whose container covers (10, 20)-(410, 320) in window pixels.
struct Scene {
    ANNHANDLE root = nullptr;
    Scene() {
        const ANNRECT all{10, 20, 10 + kW, 20 + kH};
        EXPECT_EQ(Y_AnnCreateContainer(nullptr, &all, 1, &root), 1);
    }
    // Destroying the root is the only cleanup, so handles made in a scene must not be used after
    // it goes out of scope.
    ~Scene() { Y_AnnDestroy(root, 0); }
    ANNHANDLE Rect(ANNHANDLE parent, uint32_t kind, double l, double t, double r, double b) {
        ANNHANDLE h = Item(parent, kind);
        const ANNRECT rc{l, t, r, b};
        EXPECT_EQ(Y_AnnSetRect(h, &rc), 1);
        return h;
    }
};

// Names the drawing records of a metafile (after its 22-byte header).
const char *kRecords = R"PY(
import sys, struct
d = open(sys.argv[1], "rb").read()
at = 22 + struct.unpack_from("<H", d, 24)[0] * 2
names = {0x041B: "rect", 0x0418: "ellipse", 0x0324: "polygon", 0x0325: "polyline", 0x0213: "lineto"}
out = []
while at + 6 <= len(d):
    size, fn = struct.unpack_from("<IH", d, at)
    if fn == 0 or size < 3: break
    if fn in names: out.append(names[fn])
    at += size * 2
print(" ".join(out))
)PY";

// Saves a tree as a metafile, has outside tools turn it into a picture and compares that with our
// own print. The filled box, thick ellipse and open polyline exercise brush, pen width and
// unfilled drawing.
TEST(AnnExport, PlaceableMetafileRendersLikeThePrint) {
    Scene s;
    ANNHANDLE r = s.Rect(s.root, ANN_OBJECT_RECT, 40, 40, 160, 120);
    Y_AnnSetFillMode(r, ANN_MODE_OPAQUE, 0);
    Y_AnnSetBackColor(r, RGB(220, 30, 30), 0);
    ANNHANDLE e = s.Rect(s.root, ANN_OBJECT_ELLIPSE, 200, 60, 360, 200);
    Y_AnnSetForeColor(e, RGB(20, 40, 200), 0);
    Y_AnnSetLineWidth(e, 4, 0);
    ANNHANDLE l = Item(s.root, ANN_OBJECT_POLYLINE);
    const ANNPOINT pts[3] = {{60, 250}, {180, 180}, {300, 290}};
    Y_AnnSetPoints(l, pts, 3);
    Y_AnnSetForeColor(l, RGB(0, 150, 0), 0);
    Y_AnnSetLineWidth(l, 3, 0);
    const std::string wmf = SaveAs(s.root, ANN_FMT_WMF);
    // The script unpacks the 22-byte placeable header first, so a shorter result stops the test
    // here.
    ASSERT_GT(wmf.size(), 22u);

    // our own print of the same tree into a white bitmap of the container's size
    DibCanvas c(kW, kH);
    // The target has the container's size, so the print is neither stretched nor shrunk: window
    // pixel (10, 20) lands on (0, 0).
    const RECT all{0, 0, kW, kH};
    ASSERT_EQ(Y_AnnPrint(c.dc, &all, s.root), 1);
    std::string in = wmf;
    const std::vector<uint8_t> bgra = c.Bytes();
    // Turns four-byte pixels, blue first, into three bytes, red first, and drops the fourth: 30,
    // 30, 220, x becomes 220, 30, 30.
    for (size_t i = 0; i < bgra.size(); i += 4)
        for (int k = 2; k >= 0; --k) in.push_back(static_cast<char>(bgra[i + k]));

    // N tells the script where the metafile ends and the print begins. It checks the header's
    // checksum, the XOR of its first ten 16-bit words, then compares the pictures in both
    // directions, so a shape missing from either one counts. A pixel is wrong when every neighbour
    // within two pixels is more than 128 away in some channel.
    const std::string py = "N = " + std::to_string(wmf.size()) + R"PY(
import sys, struct, subprocess, tempfile, os, shutil
import numpy as np
from PIL import Image
d = open(sys.argv[1], "rb").read()
wmf, ours = d[:N], np.frombuffer(d[N:], np.uint8).reshape(300, 400, 3).astype(int)
key, hmf, l, t, r, b, inch, res, chk = struct.unpack("<IHhhhhHIH", wmf[:22])
x = 0
for w in struct.unpack("<10H", wmf[:20]): x ^= w
tmp = tempfile.mkdtemp()
open(tmp + "/a.wmf", "wb").write(wmf)
subprocess.run(["wmf2svg", "-o", tmp + "/a.svg", tmp + "/a.wmf"], check=True)
# wmf2svg leaves the fill of a polyline to the SVG default (black); a metafile polyline is never filled
svg = open(tmp + "/a.svg").read().replace("<polyline ", "<polyline fill=\"none\" ")
open(tmp + "/a.svg", "w").write(svg)
subprocess.run(["rsvg-convert", "-w", "400", "-h", "300", "-b", "white", "-o", tmp + "/a.png", tmp + "/a.svg"], check=True)
img = np.asarray(Image.open(tmp + "/a.png").convert("RGB")).astype(int)
shutil.rmtree(tmp)
ink = (ours != 255).any(axis=2) | (img < 200).any(axis=2)
# a pixel is off when nothing within two pixels of it in the other picture is near its colour
# (libwmf scales by the frame it computes; a half-covered edge pixel is halfway to white)
def off(a, b):
    p = np.pad(b, ((2, 2), (2, 2), (0, 0)), mode="edge")
    best = np.full(a.shape[:2], 999)
    for dy in range(5):
        for dx in range(5):
            best = np.minimum(best, np.abs(a - p[dy:dy + 300, dx:dx + 400]).max(axis=2))
    return best > 128
bad = off(img, ours) | off(ours, img)
print(hex(key), hmf, l, t, r, b, inch, res, int(chk == x), img.shape[1], img.shape[0], int(ink.sum()), int(bad.sum()))
)PY";
    std::istringstream out(Python(py, in));
    std::string key;
    int hmf, bl, bt, br, bb, inch, res, sumOk, w, h, ink, bad;
    // If a tool fails, the output is short and the read fails. Stopping here keeps the checks
    // below from using numbers that were never filled in.
    ASSERT_TRUE(out >> key >> hmf >> bl >> bt >> br >> bb >> inch >> res >> sumOk >> w >> h >> ink >> bad);
    EXPECT_EQ(key, "0x9ac6cdd7");
    EXPECT_EQ(hmf, 0);
    // The header's frame keeps the container's window position and is not moved to the origin.
    EXPECT_EQ(std::vector<int>({bl, bt, br, bb}), std::vector<int>({10, 20, 410, 320}));
    EXPECT_EQ(inch, 96);
    EXPECT_EQ(res, 0);
    EXPECT_EQ(sumOk, 1);
    EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({kW, kH}));
    // The filled box covers roughly 121 x 81 = 9801 pixels, so it cannot reach this limit alone.
    // Errors are measured against ink and not the whole picture, because the large white ground
    // would hide them.
    EXPECT_GT(ink, 10000);
    EXPECT_LT(bad, ink / 100) << bad << " of " << ink;
}

TEST(AnnExport, FiltersOfTheMetafile) {
    Scene s;
    ANNHANDLE shown = s.Rect(s.root, ANN_OBJECT_RECT, 40, 40, 160, 120);
    ANNHANDLE hidden = nullptr;
    const ANNRECT box{200, 50, 380, 300};
    ASSERT_EQ(Y_AnnCreateItem(s.root, ANN_OBJECT_CONTAINER, 0, &hidden), 1);
    Y_AnnSetRect(hidden, &box);
    s.Rect(hidden, ANN_OBJECT_ELLIPSE, 10, 10, 60, 60); // visible, inside an invisible container
    // the root's frame and the rectangle; nothing of the invisible container
    EXPECT_EQ(Python(kRecords, SaveAs(s.root, ANN_FMT_WMF)), "rect rect\n");
    // selected only, nothing selected: a metafile that draws nothing
    EXPECT_EQ(Python(kRecords, SaveAs(s.root, ANN_FMT_WMF, 1)), "\n");
    Y_AnnSetSelected(shown, 1, 0);
    // The root is not selected, so its frame is missing too and a single rectangle remains.
    EXPECT_EQ(Python(kRecords, SaveAs(s.root, ANN_FMT_WMF, 1)), "rect\n");
}

// Empties the clipboard before and after a test, so that data left by another test or program is
// not mistaken for a result. It is opened only for the length of each call: while one window holds
// it open, others cannot open it. The window outlives the destructor's body, so its handle still
// works there.
struct Clipboard {
    EventWindow win;
    Clipboard() {
        EXPECT_TRUE(OpenClipboard(win.hwnd));
        EmptyClipboard();
        CloseClipboard();
    }
    ~Clipboard() {
        OpenClipboard(win.hwnd);
        EmptyClipboard();
        CloseClipboard();
    }
    bool Has(UINT format) {
        OpenClipboard(win.hwnd);
        const bool has = IsClipboardFormatAvailable(format) != 0;
        CloseClipboard();
        return has;
    }
};

TEST(AnnClipboard, CopyBothFormsAndPasteTheNativeOne) {
    Clipboard clip;
    Scene s;
    Y_AnnSetWnd(s.root, clip.win.hwnd);
    ANNHANDLE r = s.Rect(s.root, ANN_OBJECT_RECT, 40, 40, 160, 120);
    Y_AnnSetText(Item(s.root, ANN_OBJECT_TEXT), "on the clipboard", 0);
    Y_AnnSetSelected(r, 1, 0);
    // Starts at a value that is neither answer, so a call that succeeds without writing its result
    // is noticed.
    int ready = -1;
    ASSERT_EQ(Y_AnnClipboardReady(&ready), 1);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(Y_AnnClipboardReady(nullptr), YX_ERR_PARAMETER);
    // The fourth argument decides whether the clipboard is emptied first. The encoded copy passes
    // 1, and the metafile then passes 0 to join it; the other way round, the second copy would
    // wipe the first.
    ASSERT_EQ(Y_AnnCopyToClipboard(s.root, ANN_FMT_ENCODED, 0, 1, 0), 1);
    ASSERT_EQ(Y_AnnCopyToClipboard(s.root, ANN_FMT_WMF, 0, 0, 0), 1);
    EXPECT_EQ(Y_AnnCopyToClipboard(s.root, ANN_FMT_TIFFTAG, 0, 0, 0), YX_ERR_NOT_AVAILABLE);
    EXPECT_TRUE(clip.Has(RegisterClipboardFormatA("Yorvex 11.0 Annotation")));
    EXPECT_TRUE(clip.Has(CF_METAFILEPICT));
    ASSERT_EQ(Y_AnnClipboardReady(&ready), 1);
    EXPECT_EQ(ready, 1);
    // the metafile picture: the container's size and the metafile of the export
    ASSERT_TRUE(OpenClipboard(clip.win.hwnd));
    // The clipboard keeps ownership of this block and of the metafile in it, so they are locked
    // and read but not freed, and only while the clipboard is open.
    HANDLE pictBlock = GetClipboardData(CF_METAFILEPICT);
    ASSERT_NE(pictBlock, nullptr);
    const auto *pict = static_cast<const METAFILEPICT *>(GlobalLock(pictBlock));
    ASSERT_NE(pict, nullptr);
    EXPECT_EQ(pict->mm, MM_TEXT);
    EXPECT_EQ(pict->xExt, kW);
    EXPECT_EQ(pict->yExt, kH);
    // The first call, without a buffer, only returns the size needed; the second fills the string.
    std::string mfBits(GetMetaFileBitsEx(pict->hMF, 0, nullptr), '\0');
    GetMetaFileBitsEx(pict->hMF, static_cast<UINT>(mfBits.size()), mfBits.data());
    GlobalUnlock(pictBlock);
    CloseClipboard();
    // The clipboard holds a plain metafile, so the 22-byte placeable header of the exported form
    // is cut off before comparing.
    EXPECT_EQ(mfBits, SaveAs(s.root, ANN_FMT_WMF).substr(22));
    // pasting reads the native data back, equal to what was copied
    ANNHANDLE back = nullptr;
    ASSERT_EQ(Y_AnnCopyFromClipboard(clip.win.hwnd, &back), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(SaveAs(back, ANN_FMT_ENCODED), SaveAs(s.root, ANN_FMT_ENCODED));
    Y_AnnDestroy(back, 0);
    // selected only
    ASSERT_EQ(Y_AnnCopyToClipboard(s.root, ANN_FMT_NATIVE, 1, 1, 0), 1);
    // This copy emptied the clipboard first, so the metafile from the earlier copy must be gone.
    EXPECT_FALSE(clip.Has(CF_METAFILEPICT));
    ASSERT_EQ(Y_AnnCopyFromClipboard(clip.win.hwnd, &back), 1);
    // Only the selected rectangle comes back; the text object was not selected.
    EXPECT_EQ(Children(back).size(), 1u);
    Y_AnnDestroy(back, 0);
    EXPECT_EQ(Y_AnnCopyFromClipboard(clip.win.hwnd, nullptr), YX_ERR_PARAMETER);
}

// Data under the oldest name alone is found and pasted; without any, -16.
TEST(AnnClipboard, OlderFormatNames) {
    Clipboard clip;
    ANNHANDLE back = nullptr;
    EXPECT_EQ(Y_AnnCopyFromClipboard(clip.win.hwnd, &back), YX_ERR_NOT_AVAILABLE);
    Scene s;
    s.Rect(s.root, ANN_OBJECT_HILITE, 1, 2, 30, 40);
    const std::string text = SaveAs(s.root, ANN_FMT_NATIVE);
    // SetClipboardData needs movable memory. Once it succeeds the system owns the block, so the
    // test does not free it.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size());
    std::memcpy(GlobalLock(g), text.data(), text.size());
    GlobalUnlock(g);
    ASSERT_TRUE(OpenClipboard(clip.win.hwnd));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(RegisterClipboardFormatA("Yorvex 9.0 Annotation"), g), nullptr);
    CloseClipboard();
    int ready = 0;
    ASSERT_EQ(Y_AnnClipboardReady(&ready), 1);
    EXPECT_EQ(ready, 1);
    ASSERT_EQ(Y_AnnCopyFromClipboard(clip.win.hwnd, &back), 1);
    EXPECT_EQ(SaveAs(back, ANN_FMT_NATIVE), text);
    Y_AnnDestroy(back, 0);
}

TEST(AnnSelection, CountAndItemsDepthFirst) {
    Scene s;
    ANNHANDLE a = s.Rect(s.root, ANN_OBJECT_RECT, 1, 1, 5, 5);
    ANNHANDLE group = nullptr;
    ASSERT_EQ(Y_AnnCreateItem(s.root, ANN_OBJECT_CONTAINER, 1, &group), 1);
    ANNHANDLE inner = s.Rect(group, ANN_OBJECT_ELLIPSE, 1, 1, 5, 5);
    ANNHANDLE c = s.Rect(s.root, ANN_OBJECT_TEXT, 1, 1, 5, 5);
    uint32_t n = 99;
    ANNHANDLE items[4] = {nullptr, nullptr, nullptr, nullptr};
    RECT box{1, 1, 1, 1};
    ASSERT_EQ(Y_AnnGetSelectRect(s.root, &box), 1);
    EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right, box.bottom}), std::vector<LONG>({0, 0, 0, 0}));
    ASSERT_EQ(Y_AnnGetSelectCount(s.root, &n), 1);
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(Y_AnnGetSelectItems(s.root, items), 1);
    EXPECT_EQ(items[0], nullptr); // untouched
    // The group itself stays unselected, which shows that the search goes down through unselected
    // containers to reach the ellipse.
    for (ANNHANDLE h : {s.root, inner, c}) Y_AnnSetSelected(h, 1, 0);
    ASSERT_EQ(Y_AnnGetSelectCount(s.root, &n), 1);
    EXPECT_EQ(n, 3u);
    ASSERT_EQ(Y_AnnGetSelectItems(s.root, items), 1);
    // Three entries are written in tree order and the fourth stays null, so the caller has to size
    // the array from the count beforehand.
    EXPECT_EQ(std::vector<ANNHANDLE>(items, items + 4), std::vector<ANNHANDLE>({s.root, inner, c, nullptr}));
    // the union of the selected objects' pixel bounds
    Y_AnnSetSelected(s.root, 0, 0);
    const ANNRECT far{300, 200, 350, 260};
    Y_AnnSetRect(c, &far);
    ASSERT_EQ(Y_AnnGetSelectRect(s.root, &box), 1);
    RECT bi{}, bc{};
    Y_AnnGetBoundingRect(inner, &bi);
    Y_AnnGetBoundingRect(c, &bc);
    EXPECT_EQ(std::vector<LONG>({box.left, box.top, box.right, box.bottom}),
              std::vector<LONG>({bi.left, bi.top, bc.right, bc.bottom}));
    EXPECT_EQ(Y_AnnGetSelectRect(s.root, nullptr), YX_ERR_PARAMETER);
    Y_AnnSetSelected(s.root, 1, 0);
    // Counting starts at the given object: the root and the text are selected too, but from the
    // group only the ellipse is found.
    ASSERT_EQ(Y_AnnGetSelectCount(group, &n), 1);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(Y_AnnGetSelectCount(nullptr, &n), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetSelectCount(a, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetSelectItems(a, nullptr), YX_ERR_PARAMETER);
}

} // namespace

} // namespace export_test
