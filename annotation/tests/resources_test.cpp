// The library's built-in pictures: the 26 stamps against libwmf's rendering,
// the stamp metafile properties and table, hotspot and media icons.
#include "ann_drawkit.h"

#include <yxplat_testing.h>
#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace resources_test {

using namespace anntest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

std::vector<uint8_t> Bits(HANDLE h) {
    auto mf = reinterpret_cast<HMETAFILE>(h);
    std::vector<uint8_t> v(GetMetaFileBitsEx(mf, 0, nullptr));
    if (!v.empty()) GetMetaFileBitsEx(mf, static_cast<UINT>(v.size()), v.data());
    return v;
}

HMETAFILE Recorded(COLORREF colour) {
    HDC rec = CreateMetaFileA(nullptr);
    SetWindowExtEx(rec, 100, 50, nullptr);
    HBRUSH b = CreateSolidBrush(colour);
    HGDIOBJ old = SelectObject(rec, reinterpret_cast<HGDIOBJ>(b));
    Rectangle(rec, 10, 10, 90, 40);
    SelectObject(rec, old);
    DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    return CloseMetaFile(rec);
}

} // namespace

// Every slot holds its stamp; each is drawn by our metafile player as libwmf
// draws it (wmf2svg, rsvg-convert): ink within a pixel of the other's but a
// few per mille; none holds a text record (outlined words only).
TEST(AnnResources, StampsRenderLikeLibwmf) {
    constexpr int W = 300, H = 120;
    std::string input;
    for (uint32_t slot = 0; slot < ANN_METAFILE_LAST; ++slot) {
        HANDLE h = nullptr;
        int enhanced = -1;
        ASSERT_EQ(Y_AnnGetPredefinedMetafile(slot, &h, &enhanced), 1);
        ASSERT_NE(h, nullptr) << slot;
        EXPECT_EQ(enhanced, 0);
        const std::vector<uint8_t> bits = Bits(h);
        ASSERT_GT(bits.size(), 40u);
        YorlMetaBitmap info{};
        ASSERT_EQ(Y_GetMetafileInfo(h, &info), 1);
        Canvas c(W, H);
        const RECT box{0, 0, W, H};
        Y_PaintMetaBitmap(c.dc, &info, &box);
        DeleteMetaFile(reinterpret_cast<HMETAFILE>(h));
        const auto px = c.Rgb();
        const uint32_t n = static_cast<uint32_t>(bits.size());
        input.append(reinterpret_cast<const char *>(&n), 4);
        input.append(reinterpret_cast<const char *>(bits.data()), bits.size());
        input.append(px.begin(), px.end());
    }
    const std::string py = R"PY(
import sys, os, struct, subprocess, tempfile, numpy as np
from PIL import Image
W, H = 300, 120
data = open(sys.argv[1], "rb").read(); at = 0
tmp = tempfile.mkdtemp()
grow = lambda m: np.logical_or.reduce([np.roll(np.roll(m, dy, 0), dx, 1) for dy in (-1, 0, 1) for dx in (-1, 0, 1)])
while at < len(data):
    n = struct.unpack_from("<I", data, at)[0]; bits = data[at + 4:at + 4 + n]; at += 4 + n
    ours = np.frombuffer(data[at:at + W * H * 3], np.uint8).reshape(H, W, 3); at += W * H * 3
    # records: no TextOut or ExtTextOut
    texts, pos = 0, 18
    while pos + 6 <= len(bits):
        size, fn = struct.unpack_from("<IH", bits, pos)
        texts += fn in (0x0521, 0x0A32)
        if size < 3: break
        pos += 2 * size
    # the window extent record gives the placeable box
    pos, ext = 18, (W, H)
    while pos + 6 <= len(bits):
        size, fn = struct.unpack_from("<IH", bits, pos)
        if fn == 0x020C: ext = struct.unpack_from("<hh", bits, pos + 6)[::-1]
        if size < 3: break
        pos += 2 * size
    place = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, ext[0], ext[1], 1440, 0)
    check = 0
    for i in range(0, 20, 2): check ^= struct.unpack_from("<H", place, i)[0]
    wmf = os.path.join(tmp, "s.wmf"); svg = os.path.join(tmp, "s.svg"); png = os.path.join(tmp, "s.png")
    open(wmf, "wb").write(place + struct.pack("<H", check) + bits)
    # libwmf crops its picture to what is drawn: compare the drawn boxes
    mine = ours.min(axis=2) < 160
    ys, xs = np.nonzero(mine); a = mine[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    subprocess.run(["wmf2svg", "-o", svg, wmf], check=True)
    subprocess.run(["rsvg-convert", "-w", str(a.shape[1]), "-h", str(a.shape[0]), "-o", png, svg], check=True)
    im = Image.open(png).convert("RGBA"); bg = Image.new("RGBA", im.size, "white"); bg.alpha_composite(im)
    b = np.array(bg.convert("L")) < 160
    A = np.zeros((a.shape[0] + 2, a.shape[1] + 2), bool); B = np.zeros_like(A)
    A[1:-1, 1:-1] = a; B[1:1 + b.shape[0], 1:1 + b.shape[1]] = b[:a.shape[0], :a.shape[1]]
    bad = (A & ~grow(B)).sum() + (B & ~grow(A)).sum()
    a, b = A, B
    print(texts, int(1000 * bad / max(a.sum() + b.sum(), 1)), int(a.sum()))
for f in os.listdir(tmp): os.unlink(os.path.join(tmp, f))
os.rmdir(tmp)
)PY";
    std::istringstream out(Python(py, input));
    for (uint32_t slot = 0; slot < ANN_METAFILE_LAST; ++slot) {
        int texts = -1, permille = -1, ink = 0;
        out >> texts >> permille >> ink;
        EXPECT_EQ(texts, 0) << slot;
        EXPECT_LE(permille, 30) << "stamp " << slot;
        EXPECT_GT(ink, 1500) << slot;
    }
}

// The table refuses slot 26 and keeps its stamp when the handle given cannot
// be read (it used to empty the slot and answer 1); a readable handle is
// taken over; getting hands out copies.
TEST(AnnResources, PredefinedTableKeepsItsStampOnBadHandles) {
    HANDLE before = nullptr;
    ASSERT_EQ(Y_AnnGetPredefinedMetafile(ANN_METAFILE_VOID, &before, nullptr), 1);
    ASSERT_NE(before, nullptr);
    const std::vector<uint8_t> original = Bits(before);
    DeleteMetaFile(reinterpret_cast<HMETAFILE>(before));

    HMETAFILE mine = Recorded(RGB(0, 0, 255));
    EXPECT_EQ(Y_AnnSetPredefinedMetafile(ANN_METAFILE_LAST, mine), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetPredefinedMetafile(ANN_METAFILE_USER, mine), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetPredefinedMetafile(ANN_METAFILE_VOID, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnSetPredefinedMetafile(ANN_METAFILE_VOID, reinterpret_cast<HANDLE>(0x1234)), YX_ERR_PARAMETER);
    HANDLE kept = nullptr;
    ASSERT_EQ(Y_AnnGetPredefinedMetafile(ANN_METAFILE_VOID, &kept, nullptr), 1);
    EXPECT_EQ(Bits(kept), original);
    DeleteMetaFile(reinterpret_cast<HMETAFILE>(kept));

    const std::vector<uint8_t> mineBits = Bits(mine);
    ASSERT_EQ(Y_AnnSetPredefinedMetafile(ANN_METAFILE_VOID, mine), 1); // the slot owns it now
    HANDLE a = nullptr, b = nullptr;
    ASSERT_EQ(Y_AnnGetPredefinedMetafile(ANN_METAFILE_VOID, &a, nullptr), 1);
    ASSERT_EQ(Y_AnnGetPredefinedMetafile(ANN_METAFILE_VOID, &b, nullptr), 1);
    EXPECT_NE(a, b);
    EXPECT_EQ(Bits(a), mineBits);
    DeleteMetaFile(reinterpret_cast<HMETAFILE>(a));
    DeleteMetaFile(reinterpret_cast<HMETAFILE>(b));
    EXPECT_EQ(Y_AnnGetPredefinedMetafile(26, &a, nullptr), YX_ERR_PARAMETER);
    EXPECT_EQ(Y_AnnGetPredefinedMetafile(0, nullptr, nullptr), YX_ERR_PARAMETER);
    // back to the built-in stamp
    HMETAFILE again = SetMetaFileBitsEx(static_cast<UINT>(original.size()), original.data());
    ASSERT_EQ(Y_AnnSetPredefinedMetafile(ANN_METAFILE_VOID, again), 1);
}

// A stamp given a metafile (predefined or the caller's) loses its text and
// picture and draws the metafile stretched over its box.
TEST(AnnResources, StampMetafiles) {
    Tree t;
    ANNHANDLE s = t.Rect(ANN_OBJECT_STAMP, 20, 10, 219, 89);
    Y_AnnSetText(s, "words", 0);
    EXPECT_EQ(Y_AnnSetMetafile(s, nullptr, ANN_METAFILE_USER, 0), YX_ERR_PARAMETER);
    ASSERT_EQ(Y_AnnSetMetafile(s, nullptr, ANN_METAFILE_PAID, 0), 1);
    uint32_t len = 99;
    Y_AnnGetTextLen(s, &len);
    EXPECT_EQ(len, 0u);
    HANDLE own = nullptr;
    ASSERT_EQ(Y_AnnGetMetafile(s, &own), 1);
    YorlMetaBitmap info{};
    ASSERT_EQ(Y_GetMetafileInfo(own, &info), 1);
    Canvas ours(240, 100), want(240, 100);
    ASSERT_EQ(Y_AnnDraw(ours.dc, nullptr, t.root), 1);
    const RECT box{20, 10, 219, 89};
    Y_PaintMetaBitmap(want.dc, &info, &box);
    EXPECT_EQ(ours.Rgb(), want.Rgb());
    EXPECT_GT(ours.Ink().right, 150);

    HMETAFILE mine = Recorded(RGB(0, 0, 255));
    ASSERT_EQ(Y_AnnSetMetafile(s, mine, ANN_METAFILE_USER, 0), 1);
    HANDLE copy = nullptr;
    ASSERT_EQ(Y_AnnGetMetafile(s, &copy), 1);
    EXPECT_NE(copy, reinterpret_cast<HANDLE>(mine)); // the stamp keeps its own copy
    EXPECT_EQ(Bits(copy), Bits(mine));
    DeleteMetaFile(mine);
    ANNHANDLE r = t.Rect(ANN_OBJECT_RECT, 0, 0, 5, 5);
    EXPECT_EQ(Y_AnnSetMetafile(r, nullptr, ANN_METAFILE_PAID, 0), YX_ERR_NOT_AVAILABLE);
    EXPECT_EQ(Y_AnnGetMetafile(r, &copy), YX_ERR_NOT_AVAILABLE);
}

// Hotspots: the image stretched over the whole area in design mode, nothing
// in run mode; a freehand hotspot shows it only inside its outline. An
// inactive audio icon is drawn narrowed (7813 / 14982), the video icon not.
TEST(AnnResources, HotspotsAndMediaIcons) {
    Tree t;
    t.Rect(ANN_OBJECT_HOTSPOT, 10, 20, 109, 69); // 100 x 50
    ANNHANDLE f = Item(t.root, ANN_OBJECT_FREEHANDHOTSPOT);
    const ANNPOINT tri[3] = {{150, 20}, {230, 20}, {150, 100}};
    Y_AnnSetPoints(f, tri, 3);
    Canvas c(260, 120);
    ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
    const auto v = c.Rgb();
    auto ink = [&](int x, int y) {
        const uint8_t *p = &v[(static_cast<size_t>(y) * 260 + x) * 3];
        return p[0] != 255 || p[1] != 255 || p[2] != 255;
    };
    RECT box{260, 120, -1, -1};
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 140; ++x)
            if (ink(x, y)) box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y),
                           box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 110);
    EXPECT_EQ(box.bottom, 70);
    int inside = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 140; x < 260; ++x)
            if (ink(x, y)) {
                ++inside;
                EXPECT_LE((x - 150) + (y - 20), 81) << x << "," << y; // under the diagonal
            }
    EXPECT_GT(inside, 300);
    Y_AnnSetUserMode(t.root, 1);
    Canvas run(260, 120);
    ASSERT_EQ(Y_AnnDraw(run.dc, nullptr, t.root), 1);
    EXPECT_EQ(run.Ink().right, -1);

    for (uint32_t kind : {ANN_OBJECT_AUDIO, ANN_OBJECT_VIDEO}) {
        Tree m;
        m.Rect(kind, 10, 10, 309, 109); // 300 wide
        Canvas mc(330, 130);
        ASSERT_EQ(Y_AnnDraw(mc.dc, nullptr, m.root), 1);
        const RECT r = mc.Ink();
        ASSERT_GE(r.right, 0) << kind;
        EXPECT_GE(r.left, 10);
        if (kind == ANN_OBJECT_AUDIO)
            EXPECT_LE(r.right, 10 + MulDiv(300, 7813, 14982) + 1);
        else
            EXPECT_GT(r.right, 250);
    }
}

// New points and pushpins carry copies of the library's pictures: a point
// shows its 25 x 25 picture centred on it (twice as large at scalar 2, its
// white left out); a new pushpin closed in run mode shows its closed icon.
TEST(AnnResources, DefaultPicturesOfPointsAndPushpins) {
    for (double scalar : {1.0, 2.0}) {
        Tree t;
        Y_AnnSetScalarX(t.root, scalar, 0);
        Y_AnnSetScalarY(t.root, scalar, 0);
        ANNHANDLE p = Item(t.root, ANN_OBJECT_POINT);
        const ANNPOINT at{40, 30};
        ASSERT_EQ(Y_AnnSetPoints(p, &at, 1), 1);
        struct_YORL_Bitmap pic{};
        ASSERT_EQ(Y_AnnGetBitmap(p, &pic), 1);
        EXPECT_EQ(pic.nWidth, 25);
        EXPECT_EQ(pic.nHeight, 25);
        Canvas c(120, 100);
        ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
        const RECT ink = c.Ink();
        EXPECT_NEAR((ink.left + ink.right) / 2.0, 40 * scalar, 1.5) << scalar;
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30 * scalar, 1.5) << scalar;
        EXPECT_NEAR(ink.right - ink.left, 25 * scalar, 1.5) << scalar;
    }
    Tree t;
    t.Rect(ANN_OBJECT_PUSHPIN, 10, 10, 109, 109);
    Y_AnnSetUserMode(t.root, 1);
    Canvas c(130, 130);
    ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
    const RECT ink = c.Ink();
    EXPECT_GE(ink.left, 15); // inside the inner area, nothing of the frame
    EXPECT_GE(ink.top, 15);
    EXPECT_LE(ink.right, 15 + 45);
    EXPECT_LE(ink.bottom, 15 + 56);
    EXPECT_GT(ink.right, ink.left);
}

// The five cursors of the automated editing and the fifteen icons of the
// media dialogs are resources of the library's module, found by number as
// LoadCursorA and LoadIconA find a module's; the global atom of the
// automation's window property is held while the library runs; shut-down
// lets them go (an icon handle kept from before draws nothing), start-up
// brings them back. The clipboard formats were registered at start-up,
// newest first, before anything else asked for them.
TEST(AnnResources, CursorsIconsAtomAndFormats) {
    EXPECT_NE(GlobalFindAtomA("YxANN11NOBJECT"), 0);
    HMODULE self = YxModuleFromAddress(reinterpret_cast<const void *>(&Y_AnnCreate));
    ASSERT_NE(self, nullptr);
    for (int id = 26120; id <= 26124; ++id) EXPECT_NE(LoadCursorA(self, MAKEINTRESOURCEA(id)), nullptr) << id;
    EXPECT_EQ(LoadCursorA(self, MAKEINTRESOURCEA(26125)), nullptr);
    for (int id = 26150; id <= 26164; ++id) EXPECT_NE(LoadIconA(self, MAKEINTRESOURCEA(id)), nullptr) << id;
    EXPECT_EQ(LoadIconA(self, MAKEINTRESOURCEA(26165)), nullptr);
    const UINT f11 = RegisterClipboardFormatA("Yorvex 11.0 Annotation");
    EXPECT_NE(f11, 0u);
    EXPECT_EQ(RegisterClipboardFormatA("Yorvex 10.0 Annotation"), f11 + 1);
    EXPECT_EQ(RegisterClipboardFormatA("Yorvex 9.0 Annotation"), f11 + 2);

    HICON play = LoadIconA(self, MAKEINTRESOURCEA(26153));
    Y_AnnTermLibrary();
    EXPECT_EQ(LoadCursorA(self, MAKEINTRESOURCEA(26120)), nullptr);
    EXPECT_EQ(LoadIconA(self, MAKEINTRESOURCEA(26153)), nullptr);
    {
        Canvas c(16, 16);
        EXPECT_FALSE(DrawIconEx(c.dc, 0, 0, play, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(c.Ink().right, -1);
    }
    EXPECT_EQ(GlobalFindAtomA("YxANN11NOBJECT"), 0);
    EXPECT_EQ(Y_AnnInitLibrary(self), 1);
    EXPECT_NE(LoadCursorA(self, MAKEINTRESOURCEA(26122)), nullptr);
    EXPECT_NE(LoadIconA(self, MAKEINTRESOURCEA(26153)), nullptr);
    EXPECT_NE(GlobalFindAtomA("YxANN11NOBJECT"), 0);
    EXPECT_EQ(RegisterClipboardFormatA("Yorvex 11.0 Annotation"), f11) << "formats are never unregistered";
}

// The media icons draw as PIL reads the generator's icon resources (its ICO
// reader, colour under the AND mask): over white and over black, every
// pixel either the icon's colour or the background shining through.
TEST(AnnResources, MediaIconsDrawAsPilReadsThem) {
    HMODULE self = YxModuleFromAddress(reinterpret_cast<const void *>(&Y_AnnCreate));
    constexpr int kN = 15, W = 16 * kN;
    Canvas white(W, 16), black(W, 16);
    black.Fill(RGB(0, 0, 0));
    for (int i = 0; i < kN; ++i) {
        HICON h = LoadIconA(self, MAKEINTRESOURCEA(26150 + i));
        ASSERT_NE(h, nullptr) << i;
        EXPECT_TRUE(DrawIconEx(white.dc, 16 * i, 0, h, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_TRUE(DrawIconEx(black.dc, 16 * i, 0, h, 0, 0, 0, nullptr, DI_NORMAL));
    }
    const auto a = white.Rgb(), b = black.Rgb();
    std::string input(a.begin(), a.end());
    input.append(b.begin(), b.end());
    const std::string py = R"PY(
import sys, io, struct, numpy as np
sys.path.insert(0, RESOURCES)
import make_resources as m
from PIL import Image
N, W = 15, 240
data = open(sys.argv[1], "rb").read()
white = np.frombuffer(data[:W * 16 * 3], np.uint8).reshape(16, W, 3)
black = np.frombuffer(data[W * 16 * 3:], np.uint8).reshape(16, W, 3)
bad = 0; ink = 0
for i, (what, rows) in enumerate(m.MEDIA_ICONS):
    d = m.icon(rows)
    ico = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 16, 0, 1, 4, len(d), 22) + d
    im = np.asarray(Image.open(io.BytesIO(ico)).convert("RGBA")).astype(int)
    opaque = im[:, :, 3] == 255
    ink += opaque.sum()
    for ours, bg in ((white, 255), (black, 0)):
        want = np.where(opaque[:, :, None], im[:, :, :3], bg)
        bad += int((np.abs(ours[:, 16 * i:16 * i + 16].astype(int) - want).max(axis=2) > 0).sum())
print(bad, ink)
)PY";
    const std::string dir = std::string("RESOURCES = \"") + YX_TEST_DATA_DIR + "/../../resources\"\n";
    std::istringstream out(Python(dir + py, input));
    long bad = -1, ink = 0;
    out >> bad >> ink;
    EXPECT_EQ(bad, 0) << "pixels unlike the icons PIL reads";
    EXPECT_GT(ink, 15 * 20) << "every icon has ink";
}

namespace {

// The box of the pixels of one colour, or an empty box.
RECT BoxOf(const std::vector<uint8_t> &rgb, int w, int h, COLORREF c) {
    RECT b{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            if (p[0] == GetRValue(c) && p[1] == GetGValue(c) && p[2] == GetBValue(c))
                b.left = std::min<LONG>(b.left, x), b.top = std::min<LONG>(b.top, y),
                b.right = std::max<LONG>(b.right, x + 1), b.bottom = std::max<LONG>(b.bottom, y + 1);
        }
    return b;
}

} // namespace

// An active (pressed) button draws its face sunken and its text one pixel
// right and down of where the raised button has it: the same glyphs moved.
TEST(AnnResources, PressedButtonMovesItsText) {
    Tree t;
    ANNHANDLE b = t.Rect(ANN_OBJECT_BUTTON, 10, 10, 130, 50);
    ASSERT_EQ(Y_AnnSetText(b, "Press", 0), 1);
    ASSERT_EQ(Y_AnnSetForeColor(b, RGB(255, 0, 0), 0), 1);
    auto paint = [&] {
        Canvas c(150, 70);
        EXPECT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
        return c.Rgb();
    };
    const auto raised = paint();
    ASSERT_EQ(Y_AnnSetActiveState(b, 1), 1);
    const auto pressed = paint();
    Y_AnnSetActiveState(b, 0);
    const RECT r = BoxOf(raised, 150, 70, RGB(255, 0, 0)), p = BoxOf(pressed, 150, 70, RGB(255, 0, 0));
    ASSERT_GT(r.right, r.left) << "text drawn";
    EXPECT_EQ(p.left, r.left + 1);
    EXPECT_EQ(p.top, r.top + 1);
    EXPECT_EQ(p.right - p.left, r.right - r.left);
    int moved = 0, stray = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const bool a = raised[(static_cast<size_t>(y) * 150 + x) * 3] == 255 && raised[(static_cast<size_t>(y) * 150 + x) * 3 + 1] == 0;
            const size_t q = (static_cast<size_t>(y + 1) * 150 + x + 1) * 3;
            const bool m = pressed[q] == 255 && pressed[q + 1] == 0;
            moved += a && m;
            stray += a != m;
        }
    EXPECT_GT(moved, 20);
    EXPECT_EQ(stray, 0) << "the glyphs move as they are";
    // the face: the raised one has a light top edge, the pressed one a dark one
    const uint8_t *topRaised = &raised[(static_cast<size_t>(11) * 150 + 40) * 3],
                  *topPressed = &pressed[(static_cast<size_t>(11) * 150 + 40) * 3];
    EXPECT_GT(topRaised[0], topPressed[0]);
}

} // namespace resources_test
