// The library's built-in pictures: the 26 stamps against libwmf's rendering,
// the stamp metafile properties and table, hotspot and media icons.
#include "ann_testkit.h"

#include <yxplat_testing.h>
#include <yx/yxdisplay.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace anntest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

struct Canvas {
    HDC dc;
    HBITMAP bm, old;
    int w, h;
    Canvas(int w_, int h_) : w(w_), h(h_) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
        void *bits = nullptr;
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm)));
        HBRUSH b = CreateSolidBrush(kWhite);
        RECT rc{0, 0, w, h};
        FillRect(dc, &rc, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    ~Canvas() {
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(old));
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
    std::vector<uint8_t> Rgb() const {
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
        EXPECT_TRUE(YxTestReadDc(dc, 0, 0, w, h, v.data()));
        return v;
    }
    RECT Ink() const {
        const auto v = Rgb();
        RECT r{w, h, -1, -1};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *p = &v[(static_cast<size_t>(y) * w + x) * 3];
                if (p[0] != 255 || p[1] != 255 || p[2] != 255)
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y),
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
        return r;
    }
};

struct Tree {
    ANNHANDLE root = nullptr;
    Tree() {
        ANNRECT all{0, 0, 1000, 1000};
        EXPECT_EQ(Y_AnnCreateContainer(nullptr, &all, 1, &root), 1);
    }
    ~Tree() { Y_AnnDestroy(root, 0); }
    ANNHANDLE Rect(uint32_t kind, double l, double t, double r, double b) {
        ANNHANDLE h = Item(root, kind);
        const ANNRECT rc{l, t, r, b};
        EXPECT_EQ(Y_AnnSetRect(h, &rc), 1);
        return h;
    }
};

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
