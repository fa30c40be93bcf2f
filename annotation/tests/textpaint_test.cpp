// Painters of text, notes, buttons, pushpins and stamps: wrapping rules,
// the button face's pixels, glyphs against PIL's rendering of the face
// fc-match names, and stamp pictures landing on their corners (cairo).
#include "ann_drawkit.h"

#include <yxplat_testing.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace textpaint_test {

using namespace anntest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = 0, kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// Black text on nothing: a text-carrying object with a known font.
void PlainText(ANNHANDLE h, const char *text, double size = 20) {
    Y_AnnSetFontName(h, "Arial", 0);
    Y_AnnSetFontSize(h, size, 0);
    Y_AnnSetForeColor(h, kBlack, 0);
    Y_AnnSetFillMode(h, ANN_MODE_TRANSPARENT, 0);
    Y_AnnSetText(h, text, 0);
}

struct Font {
    HFONT f;
    explicit Font(int px, int esc = 0)
        : f(CreateFontA(-px, 0, esc, esc, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial")) {}
    ~Font() { DeleteObject(reinterpret_cast<HGDIOBJ>(f)); }
};

int Width(const Font &font, const char *s) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font.f));
    SIZE size{};
    GetTextExtentPoint32A(dc, s, static_cast<int>(std::strlen(s)), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

int LineHeight(const Font &font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font.f));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight + tm.tmExternalLeading;
}

} // namespace

// A note wraps at spaces (inside a word only when the word alone is too
// wide), CR LF runs end lines and empty lines keep their height: its text
// area equals the expected lines drawn one by one.
TEST(AnnTextPaint, NoteWrapsLines) {
    const Font font(20);
    const int lh = LineHeight(font);
    ASSERT_GT(lh, 10);
    struct Case {
        const char *text;
        int width; // of the text area
        std::vector<const char *> lines;
    };
    const int twoWords = Width(font, "alpha beta") + 2;
    const Case cases[] = {
        {"alpha beta gamma", twoWords, {"alpha beta", "gamma"}},
        {"alpha beta gamma", std::max(Width(font, "alpha"), Width(font, "gamma")) + 2, {"alpha", "beta", "gamma"}},
        {"a\r\n\r\nb", 200, {"a", "", "b"}},
        {"abcdefghijkl", Width(font, "abcdef") + 1, {"abcdef", "ghijkl"}},
        {"one  two", Width(font, "one  tw"), {"one", "two"}}, // spaces after a break are skipped
    };
    for (const Case &k : cases) {
        Tree t;
        // the text area is the note shrunk by 5 and the shadow's 4
        ANNHANDLE n = t.Rect(ANN_OBJECT_NOTE, 10, 10, 10 + k.width + 14 - 1, 10 + 5 * lh);
        PlainText(n, k.text);
        Y_AnnSetBackColor(n, kWhite, 0);
        Canvas ours(300, 200), want(300, 200);
        ASSERT_EQ(Y_AnnDraw(ours.dc, nullptr, t.root), 1);
        SetBkMode(want.dc, TRANSPARENT);
        HGDIOBJ old = SelectObject(want.dc, reinterpret_cast<HGDIOBJ>(font.f));
        int y = 15;
        for (const char *line : k.lines) {
            TextOutA(want.dc, 15, y, line, static_cast<int>(std::strlen(line)));
            y += lh;
        }
        SelectObject(want.dc, old);
        const RECT area{15, 15, 15 + k.width, 10 + 5 * lh - 9};
        EXPECT_EQ(ours.Crop(ours.Rgb(), area), want.Crop(want.Rgb(), area)) << k.text << " / " << k.width;
    }
}

// The frame stops 4 pixels short of the right and bottom, where a
// checkerboard shadow darkens every other pixel of the image below.
TEST(AnnTextPaint, NoteFrameAndShadow) {
    Tree t;
    ANNHANDLE n = t.Rect(ANN_OBJECT_NOTE, 10, 10, 49, 39); // pixels 10..49 x 10..39
    Y_AnnSetBackColor(n, kRed, 0);
    Canvas c(60, 50);
    c.Fill(kBlue);
    ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
    const auto v = c.Rgb();
    EXPECT_EQ(c.At(v, 10, 10), kBlack);
    EXPECT_EQ(c.At(v, 45, 20), kBlack); // right edge of Rectangle(10, 10, 46, 36)
    EXPECT_EQ(c.At(v, 20, 35), kBlack);
    EXPECT_EQ(c.At(v, 20, 20), kRed);
    int black = 0, blue = 0;
    for (int y = 36; y < 40; ++y)
        for (int x = 14; x < 50; ++x) {
            const COLORREF px = c.At(v, x, y);
            ASSERT_TRUE(px == kBlack || px == kBlue) << x << "," << y;
            (px == kBlack ? black : blue)++;
            if (x > 14) EXPECT_NE(px, c.At(v, x - 1, y)) << x << "," << y; // checkerboard
        }
    EXPECT_EQ(black, blue);
    EXPECT_EQ(c.At(v, 12, 38), kBlue); // the shadow starts 4 pixels in
    EXPECT_EQ(c.At(v, 47, 12), kBlue);
}

// The raised 3-D face stroke by stroke (corner pixels untouched).
TEST(AnnTextPaint, ButtonFace) {
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), face = GetSysColor(COLOR_BTNFACE),
                   light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    ASSERT_NE(face, light);
    ASSERT_NE(face, dark);
    Tree t;
    t.Rect(ANN_OBJECT_BUTTON, 5, 5, 16, 14); // 12 x 10: x 5..16, y 5..14
    Canvas c(24, 20);
    c.Fill(kRed);
    ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
    const auto v = c.Rgb();
    const int x0 = 5, y0 = 5, x1 = 17, y1 = 15;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            COLORREF want = kRed;
            const bool inside = x > x0 && x < x1 - 1 && y > y0 && y < y1 - 1;
            if ((y == y0 || y == y1 - 1) && x > x0 && x < x1 - 1) want = frame;
            else if ((x == x0 || x == x1 - 1) && y > y0 && y < y1 - 1) want = frame;
            else if (inside) {
                want = face;
                if ((y == y0 + 1 && x <= x1 - 3) || (x == x0 + 1 && y <= y1 - 3)) want = light;
                if (x == x1 - 2 || y == y1 - 2) want = dark;
                if ((x == x1 - 3 && y >= y0 + 2 && y <= y1 - 3) || (y == y1 - 3 && x >= x0 + 2 && x <= x1 - 3))
                    want = dark;
            }
            ASSERT_EQ(c.At(v, x, y), want) << x << "," << y;
        }

}

// The text painter draws the face fc-match names for "Arial": its glyphs
// match PIL's aliased rendering of that file (fontmode "1") within a few
// percent of the ink, upright and turned 90 degrees clockwise (escapement
// -900, the lines running downward), and clearly differ from a serif face.
TEST(AnnTextPaint, GlyphsMatchPil) {
    constexpr int W = 260, H = 260;
    std::string pixels;
    for (double turn : {0.0, 90.0}) {
        Tree t;
        ANNHANDLE h = t.Rect(ANN_OBJECT_TEXT, 30, 100, 230, 140);
        PlainText(h, "Yorvex 42 fig", 24);
        ANNPOINT centre{130, 120};
        if (turn != 0) ASSERT_EQ(Y_AnnRotate(h, turn, &centre, 0), 1);
        Canvas c(W, H);
        ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
        const auto v = c.Rgb();
        pixels.append(v.begin(), v.end());
    }
    const std::string py = R"PY(
import sys, subprocess, numpy as np
from PIL import Image, ImageDraw, ImageFont
W = H = 260
raw = np.fromfile(sys.argv[1], dtype=np.uint8)
def crop(m):
    ys, xs = np.nonzero(m)
    return m[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
def pil(face, turn):
    path = subprocess.run(["fc-match", "-f", "%{file}", face], capture_output=True, text=True, check=True).stdout
    img = Image.new("L", (W, 80), 255); d = ImageDraw.Draw(img); d.fontmode = "1"
    d.text((4, 4), "Yorvex 42 fig", font=ImageFont.truetype(path, 24), fill=0)
    if turn: img = img.transpose(Image.Transpose.ROTATE_270)
    return crop(np.array(img) < 128)
def diff(a, b):
    # ink of either not within one pixel of ink of the other: stroke widths of
    # aliased and thresholded antialiased glyphs differ by a pixel
    h, w = max(a.shape[0], b.shape[0]) + 2, max(a.shape[1], b.shape[1]) + 2
    A = np.zeros((h, w), bool); B = np.zeros((h, w), bool)
    A[1:a.shape[0] + 1, 1:a.shape[1] + 1] = a; B[1:b.shape[0] + 1, 1:b.shape[1] + 1] = b
    grow = lambda m: np.logical_or.reduce([np.roll(np.roll(m, dy, 0), dx, 1) for dy in (-1, 0, 1) for dx in (-1, 0, 1)])
    return int(1000 * ((A & ~grow(B)).sum() + (B & ~grow(A)).sum()) / max(A.sum() + B.sum(), 1))
for i, turn in enumerate((0, 1)):
    ours = crop(raw[i*W*H*3:(i+1)*W*H*3].reshape(H, W, 3).min(axis=2) < 128)
    same = pil("Arial", turn)
    print(diff(ours, same), diff(ours, pil("Liberation Serif", turn)),
          abs(ours.shape[0] - same.shape[0]), abs(ours.shape[1] - same.shape[1]))
)PY";
    std::istringstream out(Python(py, pixels));
    for (const char *what : {"upright", "turned"}) {
        int same = -1, serif = -1, dh = -1, dw = -1;
        out >> same >> serif >> dh >> dw;
        EXPECT_LE(same, 50) << what << ": mismatching ink per mille against the same face";
        EXPECT_GE(serif, 5 * same + 50) << what << ": a serif face should differ far more";
        EXPECT_LE(dh, 2) << what;
        EXPECT_LE(dw, 2) << what;
    }
}

namespace {

// A picture whose left half is red and right half blue.
void TwoColourPicture(struct_YORL_Bitmap *b, int w, int h) {
    ASSERT_EQ(Y_CreateBitmap(b, 1, w, h, 24, ORDER_BGR, nullptr, 0, nullptr, 0), 1);
    std::vector<uint8_t> row(static_cast<size_t>(b->nBytesPerLine));
    for (int x = 0; x < w; ++x) {
        uint8_t *p = &row[static_cast<size_t>(x) * 3];
        const bool left = x < w / 2; // blue, green, red
        p[0] = left ? 0 : 255, p[1] = 0, p[2] = left ? 255 : 0;
    }
    for (int y = 0; y < h; ++y) Y_PutBitmapRow(b, row.data(), y, static_cast<uint32_t>(row.size()));
}

ANNHANDLE PictureStamp(Tree &t, const ANNRECT &r, struct_YORL_Bitmap *pic) {
    ANNHANDLE s = t.Rect(ANN_OBJECT_STAMP, r.left, r.top, r.right, r.bottom);
    EXPECT_EQ(Y_AnnSetBitmap(s, pic, 0), 1);
    Y_AnnSetTransparent(s, 0, 0);
    return s;
}

} // namespace

// A stamp's picture lands on its corners, turned, sheared (by container
// scalars), mirrored (reversed): the red half lies along the edge P0-P1 and
// the blue half along P2-P3, as cairo fills the two halves of the mapped
// parallelogram, but within 2 pixels of an edge (a shear beyond 45 degrees,
// 4 x 1 turned 45, resamples the picture three times, which frays the
// boundary of the halves by a few stray pixels).
TEST(AnnTextPaint, StampPictureFollowsItsCorners) {
    struct Case {
        double sx, sy, turn;
        bool reverse;
        int frayed; // stray pixels along the boundary of the halves
    };
    const Case cases[] = {{1, 1, 0, false, 0},  {1, 1, 30, false, 0}, {1, 1, 90, false, 0},
                          {1, 1, 0, true, 0},   {1, 1, 150, true, 0}, {2, 1, 30, false, 0},
                          {4, 1, 45, false, 8}, {1, 2, -60, true, 0}};
    constexpr int W = 320, H = 240;
    struct_YORL_Bitmap pic{};
    TwoColourPicture(&pic, 32, 12);
    std::ostringstream meta;
    meta.precision(17);
    std::string pixels;
    for (const Case &k : cases) {
        Tree t(k.sx, k.sy);
        ANNHANDLE s = PictureStamp(t, ANNRECT{25, 35, 75, 65}, &pic);
        ANNPOINT centre{50, 50};
        if (k.reverse) ASSERT_EQ(Y_AnnReverse(s, &centre, 0), 1);
        if (k.turn != 0) ASSERT_EQ(Y_AnnRotate(s, k.turn, &centre, 0), 1);
        Canvas c(W, H);
        ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
        const auto v = c.Rgb();
        pixels.append(v.begin(), v.end());
        meta << k.sx << ' ' << k.sy;
        for (const ANNPOINT &q : StoredPoints(s)) meta << ' ' << q.x << ' ' << q.y;
        meta << '\n';
    }
    Y_FreeBitmap(&pic);
    const std::string py = R"PY(
import sys, cairo, numpy as np
W, H = 320, 240
data = open(sys.argv[1], "rb").read()
n = int.from_bytes(data[:4], "little"); lines = data[4:4 + n].decode().splitlines()
raw = np.frombuffer(data[4 + n:], dtype=np.uint8)
px = lambda v: int(v + 0.5) if v >= 0 else -int(-v + 0.5)
def mask(polys, stroke):
    s = cairo.ImageSurface(cairo.FORMAT_A8, W, H); c = cairo.Context(s); c.set_antialias(cairo.ANTIALIAS_NONE)
    for q in polys:
        c.move_to(*q[0])
        for p in q[1:]: c.line_to(*p)
        c.close_path()
    if stroke: c.set_line_width(4); c.stroke()
    else: c.fill()
    return np.ndarray((H, s.get_stride()), np.uint8, s.get_data())[:, :W] > 0
for i, line in enumerate(lines):
    f = [float(x) for x in line.split()]; sx, sy = f[0], f[1]
    P = [(f[2 + 2*j] * sx, f[3 + 2*j] * sy) for j in range(3)]
    P.append((P[0][0] - P[1][0] + P[2][0], P[0][1] - P[1][1] + P[2][1]))
    Q = [(px(x) + .5, px(y) + .5) for x, y in P]
    mid = lambda a, b: ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
    red = [Q[0], Q[1], mid(Q[1], Q[2]), mid(Q[0], Q[3])]
    blue = [mid(Q[0], Q[3]), mid(Q[1], Q[2]), Q[2], Q[3]]
    near = mask([red, blue], True)
    ours = raw[i*W*H*3:(i+1)*W*H*3].reshape(H, W, 3)
    isred = (ours == [255, 0, 0]).all(axis=2); isblue = (ours == [0, 0, 255]).all(axis=2)
    bad = ((isred != mask([red], False)) | (isblue != mask([blue], False))) & ~near
    print(int(bad.sum()), int(isred.sum()), int(isblue.sum()))
)PY";
    std::string input;
    const std::string m = meta.str();
    const uint32_t n = static_cast<uint32_t>(m.size());
    input.append(reinterpret_cast<const char *>(&n), 4);
    input += m + pixels;
    std::istringstream out(Python(py, input));
    for (const Case &k : cases) {
        int bad = -1, red = 0, blue = 0;
        out >> bad >> red >> blue;
        EXPECT_LE(bad, k.frayed) << k.sx << "x" << k.sy << " turn " << k.turn << (k.reverse ? " reversed" : "");
        EXPECT_GT(red, 200);
        EXPECT_GT(blue, 200);
    }
}

// Turns below half a degree leave the picture upright: the boundary between
// the halves of a tall stamp stays one column at 0.4 degrees and slants at 0.6.
TEST(AnnTextPaint, StampTurnThreshold) {
    struct_YORL_Bitmap pic{};
    TwoColourPicture(&pic, 40, 40);
    auto slant = [&](double turn) {
        Tree t;
        ANNHANDLE s = PictureStamp(t, ANNRECT{40, 10, 80, 390}, &pic);
        ANNPOINT centre{60, 200};
        Y_AnnRotate(s, turn, &centre, 0);
        Canvas c(120, 400);
        Y_AnnDraw(c.dc, nullptr, t.root);
        const auto v = c.Rgb();
        auto edge = [&](int y) {
            for (int x = 0; x < 120; ++x)
                if (c.At(v, x, y) == kBlue) return x;
            return -1;
        };
        return edge(330) - edge(70);
    };
    EXPECT_EQ(slant(0.4), 0);
    EXPECT_GE(std::abs(slant(0.6)), 2);
    Y_FreeBitmap(&pic);
}

// Without picture or metafile: a framed box with the text centred both ways.
TEST(AnnTextPaint, StampFramedTextIsCentred) {
    for (const char *text : {"Approved", "TOP\r\nSECRET"}) {
        Tree t;
        ANNHANDLE s = t.Rect(ANN_OBJECT_STAMP, 20, 20, 219, 99);
        PlainText(s, text, 18);
        Y_AnnSetForeColor(s, kRed, 0); // frame and text
        Canvas c(240, 120);
        ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
        const auto v = c.Rgb();
        EXPECT_EQ(c.At(v, 20, 50), kRed);
        EXPECT_EQ(c.At(v, 219, 50), kRed);
        int l = 1000, r = -1, top = 1000, b = -1;
        for (int y = 22; y < 98; ++y)
            for (int x = 22; x < 218; ++x)
                if (c.At(v, x, y) != kWhite) l = std::min(l, x), r = std::max(r, x), top = std::min(top, y), b = std::max(b, y);
        ASSERT_GE(r, 0) << text;
        EXPECT_NEAR((l + r) / 2.0, 119.5, 2.0) << text;
        EXPECT_NEAR((top + b) / 2.0, 59.5, 4.0) << text; // the cell, not the ink, is centred
    }
}

// An open pushpin (design mode) shows frame, shadow, its picture and the text
// flowing beside and then below the picture; closed (run mode, inactive) it
// shows only its secondary picture at the same place.
TEST(AnnTextPaint, PushpinOpenAndClosed) {
    struct_YORL_Bitmap main{}, small{};
    TwoColourPicture(&main, 24, 16);
    ASSERT_EQ(Y_CreateBitmap(&small, 1, 10, 6, 24, 0, nullptr, 0, nullptr, 0), 1);
    std::vector<uint8_t> row(static_cast<size_t>(small.nBytesPerLine), 0);
    for (int x = 0; x < 10; ++x) row[static_cast<size_t>(x) * 3 + 1] = 255; // green
    for (int y = 0; y < 6; ++y) Y_PutBitmapRow(&small, row.data(), y, static_cast<uint32_t>(row.size()));
    Tree t;
    ANNHANDLE p = t.Rect(ANN_OBJECT_PUSHPIN, 10, 10, 129, 99);
    PlainText(p, "some words to flow past the picture and on below it", 12);
    ASSERT_EQ(Y_AnnSetBitmap(p, &main, 0), 1);
    ASSERT_EQ(Y_AnnSetSecondaryBitmap(p, &small, 0), 1);
    Y_AnnSetTransparent(p, 0, 0);
    Canvas c(140, 110);
    ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
    auto v = c.Rgb();
    EXPECT_EQ(c.At(v, 10, 10), kBlack);            // frame
    EXPECT_EQ(c.At(v, 15, 15), kRed);              // picture at the inner left-top
    EXPECT_EQ(c.At(v, 15 + 23, 15 + 15), kBlue);
    EXPECT_EQ(c.At(v, 15 + 24, 15 + 16), RGB(255, 255, 0)); // the picture ends there: the note colour
    auto inkIn = [&](int l, int tp, int r, int b) {
        for (int y = tp; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (c.At(v, x, y) == kBlack) return true;
        return false;
    };
    EXPECT_TRUE(inkIn(41, 15, 120, 31));  // beside the picture
    EXPECT_TRUE(inkIn(15, 33, 120, 90));  // below it
    EXPECT_FALSE(inkIn(15, 15, 39, 31));  // never over it

    Y_AnnSetUserMode(t.root, 1);
    c.Fill(kWhite);
    ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
    v = c.Rgb();
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 140; ++x) {
            const bool in = x >= 15 && x < 25 && y >= 15 && y < 21;
            ASSERT_EQ(c.At(v, x, y), in ? RGB(0, 255, 0) : kWhite) << x << "," << y;
        }
    Y_FreeBitmap(&main);
    Y_FreeBitmap(&small);
}

// A text box mirrored left to right (P2 left of P1) draws the same readable
// text as the unmirrored box over the same pixels, from its former right-top.
TEST(AnnTextPaint, MirroredTextStaysReadable) {
    std::vector<uint8_t> look[2];
    for (int mirror = 0; mirror < 2; ++mirror) {
        Tree t;
        ANNHANDLE h = t.Rect(ANN_OBJECT_TEXT, 20, 20, 180, 60);
        PlainText(h, "Mirror me\r\nplease", 16);
        ANNPOINT centre{100, 40};
        if (mirror) {
            ASSERT_EQ(Y_AnnResize(h, -1, 1, &centre, 0), 1);
            const std::vector<ANNPOINT> p = StoredPoints(h);
            ASSERT_LT(p[2].x, p[1].x);
        }
        Canvas c(200, 80);
        ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
        look[mirror] = c.Rgb();
    }
    EXPECT_NE(std::count(look[0].begin(), look[0].end(), 0), 0);
    EXPECT_EQ(look[0], look[1]);
}

// A stamp zoomed far beyond the screen (a 50 x 30 box at scalar 300 is
// 15,000 x 9,000 pixels) paints its visible part at once instead of
// resampling gigapixels; turned, it draws nothing rather than hanging.
TEST(AnnTextPaint, HugeStampPicturesStayCheap) {
    struct_YORL_Bitmap pic{};
    TwoColourPicture(&pic, 32, 12);
    for (double turn : {0.0, 30.0}) {
        Tree t(300, 300);
        ANNHANDLE s = PictureStamp(t, ANNRECT{0, 0, 50, 30}, &pic);
        ANNPOINT centre{25, 15};
        if (turn != 0) Y_AnnRotate(s, turn, &centre, 0);
        Canvas c(64, 48);
        ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
        if (turn == 0) EXPECT_EQ(c.At(c.Rgb(), 30, 20), kRed);
    }
    Y_FreeBitmap(&pic);
}

// Burning text-carrying and measuring objects into 24- and 8-bit bitmaps
// paints what Y_AnnDraw paints into a DC over a copy of the bitmap.
TEST(AnnTextPaint, RealizeEqualsDrawing) {
    for (int bits : {24, 8}) {
        RGBQUAD gray[256];
        for (int i = 0; i < 256; ++i) gray[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        struct_YORL_Bitmap img{}, copy{};
        ASSERT_EQ(Y_CreateBitmap(&img, 1, 160, 100, bits, 0, bits == 8 ? gray : nullptr, 0, nullptr, 0), 1);
        std::vector<uint8_t> row(static_cast<size_t>(img.nBytesPerLine));
        for (int y = 0; y < 100; ++y) {
            for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(128 + (i * 3 + y) % 120);
            Y_PutBitmapRow(&img, row.data(), y, static_cast<uint32_t>(row.size()));
        }
        ASSERT_EQ(Y_CreateBitmap(&copy, 1, 160, 100, bits, 0, bits == 8 ? gray : nullptr, 0, nullptr, 0), 1);
        ASSERT_EQ(Y_CopyBitmapData(&copy, &img), 1);
        Tree t(1, 1, ANNRECT{0, 0, 159, 99});
        ANNHANDLE root = t.root;
        auto item = [&](uint32_t kind, ANNRECT r) { return t.Rect(kind, r.left, r.top, r.right, r.bottom); };
        PlainText(item(ANN_OBJECT_NOTE, {5, 5, 80, 50}), "a note that wraps", 12);
        ANNHANDLE tx = item(ANN_OBJECT_TEXT, {90, 10, 150, 40});
        PlainText(tx, "turned", 12);
        ANNPOINT c{120, 25};
        Y_AnnRotate(tx, 30, &c, 0);
        PlainText(item(ANN_OBJECT_STAMP, {10, 60, 90, 90}), "PAID", 14);
        ANNHANDLE r = Item(root, ANN_OBJECT_RULER);
        const ANNPOINT ends[2] = {{100, 80}, {150, 60}};
        Y_AnnSetPoints(r, ends, 2);
        ExpectRealizeEqualsDraw(root, &img, &copy);
        Y_FreeBitmap(&img);
        Y_FreeBitmap(&copy);
    }
}

// Turned shapes reaching far beyond the window are cut to the clip (grown
// by 4096 pixels) before they are filled; an ellipse zoomed 1000 times used
// to take minutes. Inside the window the pixels are those drawn with a clip
// that holds the whole shape.
TEST(AnnTextPaint, ShapesCutToTheClipDrawTheSame) {
    struct Case {
        uint32_t kind;
        uint32_t fill;
    };
    const Case cases[] = {{ANN_OBJECT_RECT, ANN_POLYFILL_WINDING},    {ANN_OBJECT_POLYGON, ANN_POLYFILL_WINDING},
                          {ANN_OBJECT_POLYGON, ANN_POLYFILL_ALTERNATE}, {ANN_OBJECT_STAMP, ANN_POLYFILL_WINDING},
                          {ANN_OBJECT_TEXT, ANN_POLYFILL_WINDING}};
    const RECT window{110, 90, 190, 170}, all{-20000, -20000, 20000, 20000};
    int inked = 0;
    for (const Case &k : cases) {
        std::vector<uint8_t> look[2];
        for (int whole = 0; whole < 2; ++whole) {
            Tree t(700, 700);
            ANNHANDLE h;
            if (k.kind == ANN_OBJECT_POLYGON || k.kind == ANN_OBJECT_FREEHANDHOTSPOT) {
                h = Item(t.root, k.kind);
                const ANNPOINT star[5] = {{2, 12}, {8, 1}, {14, 12}, {1, 5}, {15, 5}}; // crosses itself
                Y_AnnSetPoints(h, star, 5);
            } else {
                h = t.Rect(k.kind, 2, 3, 14, 11);
            }
            PlainText(h, "Zoomed words on a turned box that run on", 0.1);
            Y_AnnSetForeColor(h, kBlue, 0);
            Y_AnnSetFillMode(h, ANN_MODE_OPAQUE, 0);
            Y_AnnSetBackColor(h, kRed, 0);
            Y_AnnSetLineWidth(h, 0.006, 0);
            Y_AnnSetPolyFillMode(h, k.fill, 0);
            ANNPOINT centre{8, 7};
            Y_AnnRotate(h, 25, &centre, 0);
            Y_AnnSetOffsetX(t.root, -5000, 0); // the window (110, 90)-(190, 170) near the middle
            Y_AnnSetOffsetY(t.root, -4700, 0);
            Canvas c(300, 260);
            ASSERT_EQ(Y_AnnDraw(c.dc, whole ? &all : &window, t.root), 1);
            look[whole] = c.Crop(c.Rgb(), window);
        }
        inked += std::count(look[0].begin(), look[0].end(), 0) != 0;
        EXPECT_EQ(look[0], look[1]) << "kind " << k.kind << " fill " << k.fill;
    }
    EXPECT_GE(inked, 3);
    // an ellipse zoomed 1000 times, turned, in a small window: at once
    Tree t(1000, 1000);
    ANNHANDLE e = t.Rect(ANN_OBJECT_ELLIPSE, 2, 3, 150, 110);
    Y_AnnSetFillMode(e, ANN_MODE_OPAQUE, 0);
    ANNPOINT centre{76, 56};
    Y_AnnRotate(e, 30, &centre, 0);
    Canvas c(200, 200);
    ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
}

} // namespace textpaint_test
