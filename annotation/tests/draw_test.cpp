// Painting: exact GDI rules of the shape painters, handles, hilites and
// hatches, and every shape against python3-cairo drawing the same geometry
// without antialiasing.
#include "ann_drawkit.h"

#include <yxplat_testing.h>
#include <yx/yxdisplay.h>
#include <yx/yxkernel.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

// own namespace: the tests of a program are compiled as one unit
namespace draw_test {

using namespace anntest;

namespace {

// A COLORREF holds red in its low byte and blue in its third, so kGreen is 0x0000FF00 and black is
// plain 0.
constexpr COLORREF kGreen = RGB(0, 255, 0), kWhite = RGB(255, 255, 255), kBlack = 0;

} // namespace

// Compares all 1600 pixels of the canvas, so paint that spills outside the rectangle fails just as
// paint missing inside it does. No outline colour is set here, and the edge is expected in black.
TEST(AnnDraw, RectangleCoversItsCornerPixels) {
    Tree t;
    ANNHANDLE r = t.Rect(ANN_OBJECT_RECT, 10, 10, 20, 20);
    Y_AnnSetFillMode(r, ANN_MODE_OPAQUE, 0);
    Y_AnnSetBackColor(r, kGreen, 0);
    Canvas c(40, 40);
    ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
    const auto v = c.Rgb();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Both corners count as covered: 10 to 20 gives 11 columns and 11 rows. The half-open
            // limit is therefore 21, one past the second corner, and the outline sits on 10 and 20
            // themselves.
            const bool in = x >= 10 && x < 21 && y >= 10 && y < 21;
            const bool edge = in && (x == 10 || x == 20 || y == 10 || y == 20);
            const COLORREF want = edge ? kBlack : in ? kGreen : kWhite;
            ASSERT_EQ(Canvas::At(v, 40, x, y), want) << x << "," << y;
        }
    // A valid DC does not make up for a null tree: the call must report a parameter error rather
    // than draw nothing and return 1.
    EXPECT_EQ(Y_AnnDraw(c.dc, nullptr, nullptr), YX_ERR_PARAMETER);
}

// Handles: 7 x 7 squares, black outline and white inside, about each corner.
TEST(AnnDraw, SelectionHandles) {
    Tree t;
    // The box is 20 wide and 10 high, so handles about its corners cover rows 17 to 23 and 27 to
    // 33. They do not overlap, and each can be checked alone.
    ANNHANDLE r = t.Rect(ANN_OBJECT_RECT, 20, 20, 40, 30);
    Y_AnnSetSelected(r, 1, 0);
    Canvas c(60, 60);
    Y_AnnDraw(c.dc, nullptr, t.root);
    const auto v = c.Rgb();
    for (auto [hx, hy] : {std::pair{20, 20}, {20, 30}, {40, 30}, {40, 20}})
        for (int y = hy - 4; y <= hy + 4; ++y)
            for (int x = hx - 4; x <= hx + 4; ++x) {
                const bool in = x >= hx - 3 && x < hx + 4 && y >= hy - 3 && y < hy + 4;
                const bool edge = in && (x == hx - 3 || x == hx + 3 || y == hy - 3 || y == hy + 3);
                // Pixels of the 9 x 9 window outside the handle go unchecked, because the
                // rectangle's own outline runs through some of them: (24, 20) lies on the top
                // edge, right beside the handle about (20, 20).
                if (in) EXPECT_EQ(Canvas::At(v, 60, x, y), edge ? kBlack : kWhite) << x << "," << y;
            }
    // in run mode no handles: the corner's inside is the rectangle's outline pixel again
    Y_AnnSetUserMode(t.root, 1);
    // The canvas still holds the handles of the first drawing, and a new drawing only paints over
    // what is there, so it has to be wiped before the second pass.
    c.Fill(kWhite);
    Y_AnnDraw(c.dc, nullptr, t.root);
    // (23, 23) was the black outer corner of the handle about (20, 20). It lies inside the
    // rectangle, which was given no opaque fill, so white here shows that the handle is gone.
    EXPECT_EQ(Canvas::At(c.Rgb(), 60, 23, 23), kWhite);
    EXPECT_EQ(Canvas::At(c.Rgb(), 60, 18, 18), kWhite);
}

// A hilite is its colour ANDed with the image (numpy), outside it nothing changes.
TEST(AnnDraw, HiliteIsAndOfColourAndImage) {
    Canvas c(64, 48);
    // Gives nearly every pixel its own colour. Yellow keeps red and green and clears blue, so blue
    // must be non-zero for the hilite to show: pixel (10, 10) starts as (40, 50, 100) and has to
    // end as (40, 50, 0).
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) SetPixel(c.dc, x, y, RGB(x * 4, y * 5, (x * y) & 255));
    const auto before = c.Rgb();
    Tree t;
    t.Rect(ANN_OBJECT_HILITE, 8, 6, 50, 40);
    ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
    const auto after = c.Rgb();
    // Both pictures travel in one input, before first. Each is 64 * 48 * 3 = 9216 bytes, and the
    // script splits them at that offset, so a change of canvas size must be made in both places.
    std::string in(before.begin(), before.end());
    in.append(after.begin(), after.end());
    const std::string py = R"PY(
import sys, numpy as np
d = np.fromfile(sys.argv[1], dtype=np.uint8)
b = d[:64*48*3].reshape(48, 64, 3); a = d[64*48*3:].reshape(48, 64, 3)
want = b.copy()
# yellow; without a pen GDI leaves out the right column and bottom row
want[6:40, 8:50] &= np.array([255, 255, 0], dtype=np.uint8)
print(int((want != a).any(axis=2).sum()))
)PY";
    EXPECT_EQ(Python(py, in), "0\n");
}

// A hatch keeps its phase relative to the object: the same rectangle moved by
// a distance that is not a multiple of the hatch period shows the same pattern.
TEST(AnnDraw, HatchesStayWithTheObject) {
    // Draws a hatched rectangle at the given corner of a fresh canvas and returns a sample of it
    // as text, '#' for a black pixel. The outline is switched off so that black can only come from
    // the hatch.
    auto pattern = [](double x0, double y0) {
        Tree t;
        ANNHANDLE r = t.Rect(ANN_OBJECT_RECT, x0, y0, x0 + 30, y0 + 20);
        Y_AnnSetFillPattern(r, ANN_PATTERN_DIAGCROSS, 0);
        Y_AnnSetLineStyle(r, ANN_LINE_NULL, 0);
        Canvas c(80, 80);
        Y_AnnDraw(c.dc, nullptr, t.root);
        const auto v = c.Rgb();
        std::string s;
        // Samples 26 columns and 16 rows, counted from the object's corner and not the canvas's,
        // two pixels in from the sides of the 30 x 20 box. Rows are joined without a separator;
        // equal strings still mean equal pictures, since both samples have the same width.
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 28; ++x)
                s.push_back(Canvas::At(v, 80, static_cast<int>(x0) + x, static_cast<int>(y0) + y) == kBlack ? '#' : '.');
        return s;
    };
    // The second box lies 3 pixels right and 5 down from the first. A hatch anchored to the canvas
    // would appear shifted by that amount in the second sample, and the strings would differ.
    const std::string a = pattern(10, 10), b = pattern(13, 15);
    // Two blank samples would be equal as well, so the first must be seen to contain some hatch.
    EXPECT_NE(a.find('#'), std::string::npos);
    EXPECT_EQ(a, b);
}

// Kinds x container scalars 0.5, 1, 2 x turns 0, 30, 90 degrees: our pixels
// equal cairo's (ANTIALIAS_NONE, the same geometry) but within one pixel of
// an outline.
TEST(AnnDraw, ShapesAgreeWithCairo) {
    struct Kind {
        const char *name;
        uint32_t kind;
        bool filled;
    };
    const Kind kinds[] = {{"rect", ANN_OBJECT_RECT, true},
                          {"ellipse", ANN_OBJECT_ELLIPSE, true},
                          {"polygon", ANN_OBJECT_POLYGON, true},
                          {"polyline", ANN_OBJECT_POLYLINE, false},
                          {"redact", ANN_OBJECT_REDACT, true}};
    constexpr int W = 160, H = 160;
    std::ostringstream meta;
    // Seventeen significant digits bring a double back exactly. The script rounds coordinates to
    // pixels itself, and a value near a half that lost digits on the way could land one pixel off.
    meta.precision(17);
    std::string pixels;
    int cases = 0;
    for (const Kind &k : kinds)
        for (double s : {0.5, 1.0, 2.0})
            for (double turn : {0.0, 30.0, 90.0}) {
                Tree t(s, s);
                ANNHANDLE h;
                if (k.kind == ANN_OBJECT_POLYGON || k.kind == ANN_OBJECT_POLYLINE) {
                    h = Item(t.root, k.kind);
                    // The outline is irregular, with a dent at (36, 30), so a mirrored drawing or
                    // one with swapped axes cannot pass for the right one.
                    const ANNPOINT p[5] = {{8, 6}, {60, 12}, {36, 30}, {66, 58}, {5, 50}};
                    Y_AnnSetPoints(h, p, 5);
                } else {
                    h = t.Rect(k.kind, 10, 12, 62, 44);
                }
                Y_AnnSetForeColor(h, kBlack, 0);
                // A redaction keeps the fill it comes with. The script expects it as a black box
                // without an outline, so setting a green background here would only confuse the
                // comparison.
                if (k.filled && k.kind != ANN_OBJECT_REDACT) {
                    Y_AnnSetFillMode(h, ANN_MODE_OPAQUE, 0);
                    Y_AnnSetBackColor(h, kGreen, 0);
                }
                // The box has its middle at (36, 28), so this point is slightly off it and a turn
                // moves the box as well as tilting it.
                ANNPOINT centre{36, 30};
                if (turn != 0) Y_AnnRotate(h, turn, &centre, 0);
                Canvas c(W, H);
                ASSERT_EQ(Y_AnnDraw(c.dc, nullptr, t.root), 1);
                const auto v = c.Rgb();
                // Pictures follow each other without a header. Number i starts at i * 160 * 160 *
                // 3 = i * 76800, and the script pairs it with line i of the metadata, so both must
                // be appended once per case in the same order.
                pixels.append(v.begin(), v.end());
                // The points are read back after the turn, so cairo draws the geometry the object
                // really holds. What is compared is the painting, not the arithmetic of the
                // rotation.
                const std::vector<ANNPOINT> pts = StoredPoints(h);
                meta << k.name << ' ' << s << ' ' << turn << ' ' << pts.size();
                for (const ANNPOINT &q : pts) meta << ' ' << q.x << ' ' << q.y;
                meta << '\n';
                ++cases;
            }
    char metaPath[] = "/tmp/yxann_drawmetaXXXXXX";
    // The pixels already take the script's one input file, so the metadata gets a file of its own.
    // mkstemp overwrites the X's in place, which is why the path is a writable array.
    const int fd = mkstemp(metaPath);
    ASSERT_GE(fd, 0);
    const std::string m = meta.str();
    ASSERT_EQ(write(fd, m.data(), m.size()), static_cast<ssize_t>(m.size()));
    close(fd);
    // The script scales and rounds the points like the painter, then adds .5 to hit pixel centres.
    // Boxes have three corners given, and the fourth is p0 - p1 + p2: (0,0), (4,0), (4,3) give
    // (0,3). Scalars 0.5, 1 and 2 give pens of 1, 1 and 2 pixels. The mask strokes the same path
    // two pixels wider, and differences under it are ignored.
    const std::string py = std::string(R"PY(
import sys, math, cairo, numpy as np
W = H = 160
px = lambda v: int(v + 0.5) if v >= 0 else -int(-v + 0.5)
raw = np.fromfile(sys.argv[1], dtype=np.uint8)
for i, line in enumerate(open(")PY") + metaPath + R"PY(")):
    f = line.split(); name = f[0]; s = float(f[1]); n = int(f[3])
    P = [(float(f[4+2*j]) * s, float(f[5+2*j]) * s) for j in range(n)]
    ours = raw[i*W*H*3:(i+1)*W*H*3].reshape(H, W, 3)
    def path(ctx):
        if name in ("polygon", "polyline"):
            q = [(px(x) + .5, px(y) + .5) for x, y in P]
            ctx.move_to(*q[0])
            for p in q[1:]: ctx.line_to(*p)
            if name == "polygon": ctx.close_path()
            return
        p0, p1, p2 = P[0], P[1], P[2]
        p3 = (p0[0] - p1[0] + p2[0], p0[1] - p1[1] + p2[1])
        c4 = [(px(x), px(y)) for x, y in (p0, p1, p2, p3)]
        xs = [c[0] for c in c4]; ys = [c[1] for c in c4]
        upright = (xs[0] == xs[1] and ys[1] == ys[2] and xs[2] == xs[3] and ys[3] == ys[0]) or \
                  (ys[0] == ys[1] and xs[1] == xs[2] and ys[2] == ys[3] and xs[3] == xs[0])
        if name == "ellipse":
            ctx.save()
            if upright:
                l, t, r, b = min(xs), min(ys), max(xs) + 1, max(ys) + 1
                ctx.translate((l + r) / 2, (t + b) / 2); ctx.scale((r - l) / 2 - .5, (b - t) / 2 - .5)
            else:
                cx, cy = (p0[0] + p2[0]) / 2, (p0[1] + p2[1]) / 2
                u = ((p2[0] - p1[0]) / 2, (p2[1] - p1[1]) / 2); v = ((p0[0] - p1[0]) / 2, (p0[1] - p1[1]) / 2)
                ctx.transform(cairo.Matrix(u[0], u[1], v[0], v[1], cx + .5, cy + .5))
            ctx.arc(0, 0, 1, 0, 2 * math.pi); ctx.restore(); ctx.close_path()
            return
        if upright:
            l, t, r, b = min(xs), min(ys), max(xs) + 1, max(ys) + 1
            ctx.rectangle(l + .5, t + .5, r - l - 1, b - t - 1)
        else:
            ctx.move_to(c4[0][0] + .5, c4[0][1] + .5)
            for x, y in c4[1:]: ctx.line_to(x + .5, y + .5)
            ctx.close_path()
    pen = max(px(1 * s), 1)
    img = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H); ctx = cairo.Context(img)
    ctx.set_antialias(cairo.ANTIALIAS_NONE)
    ctx.set_source_rgb(1, 1, 1); ctx.paint()
    path(ctx)
    if name == "redact":
        ctx.set_source_rgb(0, 0, 0); ctx.fill()   # black box, no outline
    else:
        if name != "polyline":
            ctx.set_source_rgb(0, 1, 0); ctx.fill_preserve()
        # wide GDI pens are geometric with round ends and joins
        if pen >= 2: ctx.set_line_cap(cairo.LINE_CAP_ROUND); ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_source_rgb(0, 0, 0); ctx.set_line_width(pen); ctx.stroke()
    theirs = np.ndarray((H, W, 4), np.uint8, img.get_data())[:, :, 2::-1]
    mask = cairo.ImageSurface(cairo.FORMAT_A8, W, H); m = cairo.Context(mask)
    m.set_antialias(cairo.ANTIALIAS_NONE); path(m); m.set_line_width(pen + 2)
    m.set_line_cap(cairo.LINE_CAP_ROUND); m.set_line_join(cairo.LINE_JOIN_ROUND); m.stroke()
    near = np.ndarray((H, mask.get_stride()), np.uint8, mask.get_data())[:, :W] > 0
    bad = (ours != theirs).any(axis=2) & ~near
    print(name, f[1], f[2], int(bad.sum()))
)PY";
    std::istringstream out(Python(py, pixels));
    // The script opens this file by name, so it may be removed only after Python has returned.
    unlink(metaPath);
    std::string line;
    int lines = 0;
    while (std::getline(out, line)) {
        ++lines;
        // The count of wrong pixels is the last field of each line. The whole line goes into the
        // message, so a failure names the shape, scalar and turn.
        EXPECT_EQ(line.substr(line.rfind(' ') + 1), "0") << line;
    }
    // If the script broke off early, the loop above would see few lines or none and report
    // nothing. All 5 * 3 * 3 = 45 cases must have answered.
    EXPECT_EQ(lines, cases);
}

// Burning into a bitmap paints what Y_AnnDraw paints into a DC over a copy;
// redactions burnt alone keep the pixels they cover, and unrealizing gives
// exactly those back.
// Every kind of object burnt into 24- and 32-bit bitmaps of both colour
// orders: an RGB-order bitmap gets the pixels of its blue-first twin, whose
// DC draws as the bitmap stores, with red and blue back in their places;
// redactions come off again as they were.
TEST(AnnDraw, RealizeIntoEitherColourOrderEqualsTheBgrTwin) {
    const int W = 160, H = 120;
    Tree t(1, 1, ANNRECT{0, 0, W - 1, H - 1});
    const uint32_t boxes[] = {ANN_OBJECT_RECT, ANN_OBJECT_ELLIPSE, ANN_OBJECT_HILITE, ANN_OBJECT_REDACT,
                              ANN_OBJECT_NOTE, ANN_OBJECT_TEXT,    ANN_OBJECT_STAMP,  ANN_OBJECT_BUTTON,
                              ANN_OBJECT_POINTER, ANN_OBJECT_PUSHPIN, ANN_OBJECT_HOTSPOT};
    int i = 0;
    for (uint32_t kind : boxes) {
        SCOPED_TRACE(kind);
        // Lays the boxes out in rows of four, 38 pixels apart across and 28 down, which leaves 4
        // pixels between boxes of 34 x 24. Box 5 starts at x = 4 + 38 = 42, y = 4 + 28 = 32.
        const double x = 4 + (i % 4) * 38, y = 4 + (i / 4) * 28;
        ANNHANDLE h = t.Rect(kind, x, y, x + 34, y + 24);
        Y_AnnSetForeColor(h, RGB(220, 30, 40), 0);
        Y_AnnSetBackColor(h, RGB(20, 60, 230), 0);
        Y_AnnSetFillMode(h, ANN_MODE_OPAQUE, 0);
        ++i;
    }
    // These kinds are defined by points, not by a box, and the number of points differs: two for a
    // line, three for the protractor, four for the cross product.
    const struct {
        uint32_t kind;
        std::vector<ANNPOINT> pts;
    } lines[] = {{ANN_OBJECT_POLYGON, {{6, 92}, {40, 88}, {30, 116}}},
                 {ANN_OBJECT_POLYLINE, {{44, 90}, {70, 116}, {76, 92}}},
                 {ANN_OBJECT_FREEHAND, {{80, 90}, {84, 100}, {90, 96}, {96, 112}}},
                 {ANN_OBJECT_LINE, {{100, 90}, {130, 116}}},
                 {ANN_OBJECT_RULER, {{120, 94}, {156, 94}}},
                 {ANN_OBJECT_CROSSPRODUCT, {{132, 100}, {156, 116}, {140, 106}, {150, 104}}},
                 {ANN_OBJECT_PROTRACTOR, {{10, 60}, {30, 70}, {20, 80}}},
                 {ANN_OBJECT_POINT, {{140, 70}}}};
    for (const auto &l : lines) {
        ANNHANDLE h = Item(t.root, l.kind);
        Y_AnnSetPoints(h, l.pts.data(), static_cast<int>(l.pts.size()));
        Y_AnnSetForeColor(h, RGB(250, 120, 0), 0);
        Y_AnnSetBackColor(h, RGB(0, 200, 90), 0);
    }
    for (int bits : {24, 32})
        for (int order : {ORDER_RGB, ORDER_BGR}) {
            SCOPED_TRACE(std::to_string(bits) + (order == ORDER_RGB ? " RGB" : " BGR"));
            struct_YORL_Bitmap img{}, twin{};
            ASSERT_EQ(Y_CreateBitmap(&img, 1, W, H, bits, order, nullptr, 0, nullptr, 0), 1);
            ASSERT_EQ(Y_CreateBitmap(&twin, 1, W, H, bits, ORDER_BGR, nullptr, 0, nullptr, 0), 1);
            std::vector<uint8_t> row(static_cast<size_t>(img.nBytesPerLine));
            for (int y = 0; y < H; ++y) {
                // The cast keeps the low byte, so the pattern wraps: k = 60 in row 1 gives 311,
                // stored as 55. Neighbouring bytes differ, which makes swapped channels and
                // shifted rows visible.
                for (size_t k = 0; k < row.size(); ++k) row[k] = static_cast<uint8_t>(k * 5 + y * 11);
                Y_PutBitmapRow(&img, row.data(), y, static_cast<uint32_t>(row.size()));
                Y_PutBitmapRow(&twin, row.data(), y, static_cast<uint32_t>(row.size()));
            }
            // Equal bytes mean different colours in the two orders: 10, 20, 30 is red 10 in the
            // image but blue 10 in the twin. Swapping to 30, 20, 10 makes the colours agree. It
            // has to happen before drawing, because a hilite combines with the colours beneath it.
            if (order == ORDER_RGB) SwapRedBlue(&twin);
            const std::vector<uint8_t> before = Rows(&img);
            RECT b{};
            Y_AnnGetBoundingRect(t.root, &b);
            ASSERT_EQ(Y_AnnRealize(&img, &b, t.root, 0), 1);
            HDC dc = Y_CreateYorlDC(&twin);
            ASSERT_NE(dc, nullptr);
            ASSERT_EQ(Y_AnnDraw(dc, nullptr, t.root), 1);
            Y_DeleteYorlDC(dc);
            // Undoes the first swap now that the drawing is done, so that the stored bytes can be
            // compared directly.
            if (order == ORDER_RGB) SwapRedBlue(&twin);
            EXPECT_NE(Rows(&img), before);
            EXPECT_EQ(Rows(&img), Rows(&twin));
            // a red pixel of the first rectangle's edge reads back red
            EXPECT_EQ(Y_GetPixelColor(&img, 4, 20), RGB(220, 30, 40));
            Y_FreeBitmap(&img);
            Y_FreeBitmap(&twin);
        }
}

TEST(AnnDraw, RealizeAndUnrealize) {
    struct_YORL_Bitmap img{}, copy{};
    ASSERT_EQ(Y_CreateBitmap(&img, 1, 120, 80, 24, 0, nullptr, 0, nullptr, 0), 1);
    std::vector<uint8_t> row(static_cast<size_t>(img.nBytesPerLine));
    for (int y = 0; y < 80; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 13);
        Y_PutBitmapRow(&img, row.data(), y, static_cast<uint32_t>(row.size()));
    }
    ASSERT_EQ(Y_CreateBitmap(&copy, 1, 120, 80, 24, 0, nullptr, 0, nullptr, 0), 1);
    // The copy must be taken before anything is burnt in: it is the untouched ground for the
    // drawing that the burnt image is compared with.
    ASSERT_EQ(Y_CopyBitmapData(&copy, &img), 1);
    const std::vector<uint8_t> original = Rows(&img);

    ANNHANDLE root = nullptr;
    ANNRECT all{0, 0, 119, 79};
    ASSERT_EQ(Y_AnnCreateContainer(nullptr, &all, 1, &root), 1);
    auto item = [&](uint32_t kind, ANNRECT r) {
        ANNHANDLE h = Item(root, kind);
        Y_AnnSetRect(h, &r);
        return h;
    };
    item(ANN_OBJECT_HILITE, {5, 5, 60, 40});
    ANNHANDLE e = item(ANN_OBJECT_ELLIPSE, {30, 20, 100, 70});
    Y_AnnSetFillMode(e, ANN_MODE_OPAQUE, 0);
    item(ANN_OBJECT_REDACT, {70, 10, 110, 30});

    ExpectRealizeEqualsDraw(root, &img, &copy);
    EXPECT_NE(Rows(&img), original);
    RECT b{};
    Y_AnnGetBoundingRect(root, &b);

    // redactions only, then back
    Y_FreeBitmap(&img);
    // The full burn included a hilite and an ellipse, and only redactions keep the pixels under
    // them. The image is therefore rebuilt from the saved rows before the round trip is tried.
    ASSERT_EQ(Y_CreateBitmap(&img, 1, 120, 80, 24, 0, nullptr, 0, nullptr, 0), 1);
    for (int y = 0; y < 80; ++y)
        Y_PutBitmapRow(&img, &original[static_cast<size_t>(y) * img.nBytesPerLine], y,
                       static_cast<uint32_t>(img.nBytesPerLine));
    ASSERT_EQ(Y_AnnRealize(&img, &b, root, 1), 1);
    const std::vector<uint8_t> burnt = Rows(&img);
    // Without this check a burn that did nothing would pass the round trip below.
    EXPECT_NE(burnt, original);
    const uint32_t mode = Y_SetDisplayMode(0, 0);
    ASSERT_EQ(Y_AnnUnrealize(&img, &b, root, 0), 1);
    EXPECT_EQ(Y_SetDisplayMode(0, 0), mode); // the thread's display mode is put back
    EXPECT_EQ(Rows(&img), original);

    // bounds without width paint nothing
    ANNHANDLE flat = nullptr;
    ANNRECT line{10, 10, 10, 10};
    ASSERT_EQ(Y_AnnCreateContainer(nullptr, &line, 1, &flat), 1);
    Y_AnnSetLineStyle(flat, ANN_LINE_NULL, 0);
    RECT fb{};
    Y_AnnGetBoundingRect(flat, &fb);
    // Nothing to paint counts as success, not as an error. The temporary canvas lives until the
    // end of the full expression, so its DC is valid throughout the call.
    EXPECT_EQ(Y_AnnPrint(Canvas(10, 10).dc, nullptr, flat), 1);
    EXPECT_EQ(Y_AnnRealize(nullptr, nullptr, root, 0), YX_ERR_PARAMETER);
    Y_AnnDestroy(flat, 0);
    Y_AnnDestroy(root, 0);
    Y_FreeBitmap(&img);
    Y_FreeBitmap(&copy);
}

// A redaction burnt into a top-down or a bottom-up bitmap and taken off
// again leaves the stored pixels as they were: the saved pixels go back
// under the redaction, not where its rows would lie the other way up.
TEST(AnnDraw, UnrealizeRestoresTopDownAndBottomUp) {
    for (int view : {TOP_LEFT, BOTTOM_LEFT}) {
        SCOPED_TRACE(view);
        struct_YORL_Bitmap img{};
        ASSERT_EQ(Y_CreateBitmap(&img, 1, 96, 96, 24, 0, nullptr, 0, nullptr, 0), 1);
        std::vector<uint8_t> row(static_cast<size_t>(img.nBytesPerLine));
        for (int y = 0; y < 96; ++y) {
            for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 5 + y * 11);
            Y_PutBitmapRow(&img, row.data(), y, static_cast<uint32_t>(row.size()));
        }
        // Set after the rows are written, so both passes start from the same bytes and differ only
        // in which way up they are read.
        img.nViewPerspective = view;
        const std::vector<uint8_t> original = Rows(&img);
        ANNHANDLE root = nullptr;
        ANNRECT all{0, 0, 96, 96};
        ASSERT_EQ(Y_AnnCreateContainer(nullptr, &all, 1, &root), 1);
        ANNHANDLE redact = Item(root, ANN_OBJECT_REDACT);
        // The box is deliberately off centre. Rows 10 to 30 of 96 would mirror to rows 65 to 85,
        // with no overlap, so pixels put back the wrong way up would leave the redaction standing
        // and damage other rows.
        ANNRECT at{50, 10, 80, 30};
        Y_AnnSetRect(redact, &at);
        ASSERT_EQ(Y_AnnRealize(&img, nullptr, root, 1), 1);
        EXPECT_NE(Rows(&img), original);
        ASSERT_EQ(Y_AnnUnrealize(&img, nullptr, root, 0), 1);
        EXPECT_EQ(Rows(&img), original);
        Y_AnnDestroy(root, 0);
        Y_FreeBitmap(&img);
    }
}

} // namespace draw_test
