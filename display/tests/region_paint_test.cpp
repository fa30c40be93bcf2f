// Drawing with regions: paints clipped to the region against masked full
// paints, the outline against scipy's erosion, the moving frame, the XOR
// fill, and the handles and masks they keep or hand out.
#include "display_testkit.h"
#include "pnm_oracle.h"

#include <fstream>
#include <random>
#include <sstream>

// own namespace: the tests of a program are compiled as one unit
namespace region_paint_test {

using namespace dtest;

namespace {

// The background of the test DCs. Frames are drawn in black and white, so whatever is no longer
// red was drawn.
constexpr COLORREF kRed = RGB(255, 0, 0);

// A 24-bit memory DC of w x h.
struct MemDc {
    HDC dc;
    // old is the bitmap the DC was created with; the destructor needs it to free bm.
    HBITMAP bm, old;
    int w, h;
    MemDc(int w_, int h_) : w(w_), h(h_) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        // A negative height gives a top-down DIB, with y counted from the top as in the region
        // tests.
        bi.bmiHeader.biWidth = w, bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 24;
        void *bits = nullptr;
        bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = reinterpret_cast<HBITMAP>(SelectObject(dc, reinterpret_cast<HGDIOBJ>(bm)));
    }
    // The order matters: bm has to be out of the DC before it can be deleted, and the DC goes
    // last.
    ~MemDc() {
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(old));
        DeleteObject(reinterpret_cast<HGDIOBJ>(bm));
        DeleteDC(dc);
    }
    // FillRect leaves out the right and bottom edge, so {0, 0, w, h} covers exactly the whole
    // bitmap.
    void Fill(COLORREF c) const {
        HBRUSH b = CreateSolidBrush(c);
        RECT rc{0, 0, w, h};
        FillRect(dc, &rc, b);
        DeleteObject(reinterpret_cast<HGDIOBJ>(b));
    }
    // A snapshot of the DC as red, green, blue bytes without padding. Later drawing does not
    // change it, so before and after can be compared.
    std::vector<uint8_t> Rgb() const {
        std::vector<uint8_t> v(static_cast<size_t>(w) * h * 3);
        EXPECT_TRUE(YxTestReadDc(dc, 0, 0, w, h, v.data()));
        return v;
    }
    // The array must come from Rgb() of a DC of the same width, since w is used as the row length.
    COLORREF At(const std::vector<uint8_t> &v, int x, int y) const {
        const uint8_t *p = &v[(static_cast<size_t>(y) * w + x) * 3];
        return RGB(p[0], p[1], p[2]);
    }
    // Collects the pixels that differ from c. Something drawn in exactly the colour c cannot be
    // told from the background, so pick a c that the drawing does not use.
    PixelSet NotColour(COLORREF c) const {
        PixelSet s;
        const auto v = Rgb();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (At(v, x, y) != c) s.px.emplace(x, y);
        return s;
    }
};

// Whole rows, padding included, come from one seeded generator, so a test gets the same picture on
// each run. No palette is made.
void FillRandom(struct_YORL_Bitmap &b, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> row(static_cast<size_t>(b.nBytesPerLine));
    for (int y = 0; y < b.nHeight; ++y) {
        for (auto &v : row) v = static_cast<uint8_t>(rng());
        Y_PutBitmapRow(&b, row.data(), y, static_cast<uint32_t>(row.size()));
    }
}

// An ellipse with a rectangular hole and a bar along the left edge.
void Shape(struct_YORL_Bitmap &b) {
    // On a 40 x 30 bitmap the ellipse spans {4, 3, 37, 28}. The hole lies inside it, so XOR
    // removes those pixels. The bar ends before column 3, clear of the ellipse, and touches the
    // bitmap's edge. The region thus has two separate parts, an inner outline and pixels at the
    // border.
    const RECT e{4, 3, b.nWidth - 3, b.nHeight - 2}, hole{12, 10, 18, 14}, bar{0, 5, 3, 20};
    ASSERT_EQ(Y_SetBitmapRgnEllipse(&b, nullptr, &e, Y_RGN_SET), 1);
    ASSERT_EQ(Y_SetBitmapRgnRect(&b, nullptr, &hole, Y_RGN_XOR), 1);
    ASSERT_EQ(Y_SetBitmapRgnRect(&b, nullptr, &bar, Y_RGN_OR), 1);
}

// The pixels a GDI region covers, read back from a DC.
PixelSet RegionPixels(HRGN h, int w, int hgt) {
    // The region is filled black on white and the black pixels are collected. Parts beyond w x hgt
    // are lost, so the size must hold the whole region. The handle stays with the caller, who
    // deletes it.
    MemDc m(w, hgt);
    m.Fill(RGB(255, 255, 255));
    HBRUSH black = CreateSolidBrush(0);
    FillRgn(m.dc, h, black);
    DeleteObject(reinterpret_cast<HGDIOBJ>(black));
    return m.NotColour(RGB(255, 255, 255));
}

// region - erosion(region) for a cross and for a 3 x 3 square, by scipy.
std::pair<PixelSet, PixelSet> Boundaries(const PixelSet &region, int w, int h) {
    pnm_oracle::ScratchDir dir;
    {
        // The block closes the file before the script runs; otherwise its last lines could still
        // be in the stream's buffer.
        std::ofstream o(dir.File("r.txt"));
        for (auto [x, y] : region.px) o << x << ' ' << y << '\n';
    }
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk. It prints one line of x,y pairs for the cross and then one for the square. The erosion
    // treats pixels beyond the array as outside, so region pixels on the image border belong to
    // the boundary.
    std::ofstream(dir.File("b.py")) << "import sys, numpy as np\n"
                                       "from scipy import ndimage\n"
                                       "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
                                       "m = np.zeros((h, w), bool)\n"
                                       "for line in open(sys.argv[1]):\n"
                                       "    x, y = map(int, line.split()); m[y, x] = True\n"
                                       "for s in (ndimage.generate_binary_structure(2, 1), np.ones((3, 3), bool)):\n"
                                       "    o = m & ~ndimage.binary_erosion(m, structure=s)\n"
                                       "    print(' '.join('%d,%d' % (x, y) for y, x in zip(*np.nonzero(o))))\n";
    const std::string out = pnm_oracle::Capture("/usr/bin/python3 " + dir.File("b.py") + " " + dir.File("r.txt") + " " +
                                                std::to_string(w) + " " + std::to_string(h));
    std::istringstream in(out);
    PixelSet sets[2];
    std::string line;
    // The first line fills the cross set and the second the square set. If Python, numpy or scipy
    // is missing there is no output and both sets stay empty, so the comparison with a drawn
    // outline fails.
    for (PixelSet &s : sets) {
        std::getline(in, line);
        std::istringstream ls(line);
        std::string p;
        while (ls >> p) {
            int x = 0, y = 0;
            std::sscanf(p.c_str(), "%d,%d", &x, &y);
            s.px.emplace(x, y);
        }
    }
    return {sets[0], sets[1]};
}

} // namespace

TEST(RegionPaint, RegionPaintsEqualFullPaintsMaskedByTheRegion) {
    struct Case {
        int vp;
        bool src;
        RECT dst;
        bool buffer;
    } cases[] = {
        {TOP_LEFT, false, {5, 4, 45, 34}, false},     // 1:1, whole bitmap
        {TOP_LEFT, true, {0, 0, 40, 40}, false},      // source 20 x 20 doubled
        {BOTTOM_LEFT, true, {7, 3, 27, 23}, false},   // stored rows bottom-up
        {BOTTOM_LEFT, false, {0, 0, 80, 60}, false},  // doubled, bottom-up
        {TOP_LEFT, true, {2, 2, 42, 42}, true},       // buffer paint, doubled
        {BOTTOM_LEFT, false, {5, 4, 45, 34}, true},   // buffer paint, 1:1
    };
    // 20 x 20 pixels, so the 40 x 40 targets double it and the 20 x 20 target shows it 1:1.
    const RECT src{6, 5, 26, 25};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "vp " << c.vp << " src " << c.src << " buffer " << c.buffer);
        Bmp b(40, 30);
        b.b.nViewPerspective = c.vp;
        FillRandom(b.b, 7);
        Shape(b.b);
        // full gets the plain paint and part the region paint with the same arguments, so scaling
        // and colours cancel out and just the clipping is tested.
        MemDc full(80, 60), part(80, 60);
        full.Fill(kRed), part.Fill(kRed);
        const RECT *ps = c.src ? &src : nullptr;
        const RECT s = c.src ? src : RECT{0, 0, 40, 30};
        if (c.buffer) {
            // The last three arguments are the rows' memory, the first row and the row count; all
            // 30 rows go in one call.
            ASSERT_EQ(Y_PaintDCBuffer(full.dc, &b.b, ps, nullptr, &c.dst, nullptr, SRCCOPY, b.b.pData, 0, 30), 1);
            ASSERT_EQ(Y_PaintRgnDCBuffer(part.dc, &b.b, ps, nullptr, &c.dst, nullptr, SRCCOPY, b.b.pData, 0, 30), 1);
        } else {
            ASSERT_EQ(Y_PaintDC(full.dc, &b.b, ps, nullptr, &c.dst, nullptr, SRCCOPY), 1);
            ASSERT_EQ(Y_PaintRgnDC(part.dc, &b.b, ps, nullptr, &c.dst, nullptr, SRCCOPY), 1);
        }
        const auto vf = full.Rgb(), vp = part.Rgb();
        const int dw = c.dst.right - c.dst.left, dh = c.dst.bottom - c.dst.top;
        const int sw = s.right - s.left, sh = s.bottom - s.top;
        int inside = 0, outside = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                bool in = false;
                if (x >= c.dst.left && x < c.dst.right && y >= c.dst.top && y < c.dst.bottom) {
                    // Maps a target column back to its source column. With the source doubled at
                    // target left 0, x = 5 gives 6 + 5 * 20 / 40 = 8.
                    const int sx = s.left + (x - c.dst.left) * sw / dw;
                    const int r = (y - c.dst.top) * sh / dh; // displayed row within the source
                    // The region is asked by stored row. In a bottom-left bitmap the top shown row
                    // is the last stored one: with source bottom 25, r = 0 gives row 24.
                    const int sy = c.vp == TOP_LEFT ? s.top + r : s.bottom - 1 - r;
                    in = Y_IsPtInBitmapRgn(&b.b, sy, sx) != 0;
                }
                const COLORREF want = in ? full.At(vf, x, y) : kRed;
                ASSERT_EQ(part.At(vp, x, y), want) << x << "," << y;
                (in ? inside : outside)++;
            }
        // Both counts must be well above zero, or a region that is empty or covers everything
        // would pass without testing the clip.
        EXPECT_GT(inside, 100);
        EXPECT_GT(outside, 100);
        // the caller's clip is back
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn returns 0 when the DC has no clip region. The DC had none before the paint,
        // so the region used for clipping must have been taken out again.
        EXPECT_EQ(GetClipRgn(part.dc, clip), 0);
        DeleteObject(reinterpret_cast<HGDIOBJ>(clip));
    }
}

TEST(RegionPaint, SourceRectangleHandlesBelongToTheCallerAndNothingLeaks) {
    Bmp b(40, 30);
    b.b.nViewPerspective = TOP_LEFT;
    FillRandom(b.b, 3);
    Shape(b.b);
    MemDc m(60, 60);
    const RECT src{6, 5, 26, 25}, dst{0, 0, 40, 40};
    // warm up the bitmap's own cached handle
    HRGN h0 = nullptr;
    int del = -1;
    // This handle is kept by the bitmap's record. Making it before the first count keeps it from
    // looking like a leak, and since it is lent, the test must not delete it.
    ASSERT_EQ(Y_GetResizedRgnHandle(&b.b, nullptr, &dst, &h0, &del), 1);
    EXPECT_EQ(del, 0) << "without source rectangle the record's handle is lent";
    const YxLiveCounts before = Live();
    for (int i = 0; i < 20; ++i) {
        HRGN h = nullptr;
        // Reset on each pass, so a call that forgot to set the flag would show up as -1.
        del = -1;
        ASSERT_EQ(Y_GetResizedRgnHandle(&b.b, &src, &dst, &h, &del), 1);
        // With a source rectangle the handle is made for this call, and 1 tells the caller to
        // delete it.
        ASSERT_EQ(del, 1);
        if (i == 0) {
            // doubled source pixels: (x, y) of the source lands on 2x, 2y
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(PtInRegion(h, x, y) != 0, Y_IsPtInBitmapRgn(&b.b, 5 + y / 2, 6 + x / 2) != 0)
                        << x << "," << y;
        }
        DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        // The paints need such a handle too and must delete it themselves. One object lost per
        // pass would make the count 20 too high at the end.
        ASSERT_EQ(Y_PaintRgnDC(m.dc, &b.b, &src, nullptr, &dst, nullptr, SRCCOPY), 1);
        ASSERT_EQ(Y_PaintRgnDCBuffer(m.dc, &b.b, &src, nullptr, &dst, nullptr, SRCCOPY, b.b.pData, 0, 30), 1);
    }
    const YxLiveCounts after = Live();
    EXPECT_EQ(after.nGdiObjects, before.nGdiObjects);
    EXPECT_EQ(after.nGlobalBlocks, before.nGlobalBlocks);
}

TEST(RegionPaint, RefusedArguments) {
    Bmp b(10, 10);
    MemDc m(10, 10);
    // Width 0 but height 5: a rectangle that is empty in one direction is refused as well.
    const RECT r{0, 0, 10, 10}, empty{3, 3, 3, 8};
    HRGN h;
    int del;
    // A null bitmap gives -2; a missing or unusable other argument gives -13.
    EXPECT_EQ(Y_GetResizedRgnHandle(nullptr, nullptr, &r, &h, &del), -2);
    EXPECT_EQ(Y_GetResizedRgnHandle(&b.b, nullptr, nullptr, &h, &del), -13);
    EXPECT_EQ(Y_GetResizedRgnHandle(&b.b, nullptr, &r, nullptr, &del), -13);
    EXPECT_EQ(Y_GetResizedRgnHandle(&b.b, &empty, &r, &h, &del), -13);
    EXPECT_EQ(Y_PaintRgnDC(m.dc, nullptr, nullptr, nullptr, &r, nullptr, SRCCOPY), -2);
    EXPECT_EQ(Y_PaintRgnDC(m.dc, &b.b, nullptr, nullptr, nullptr, nullptr, SRCCOPY), -13);
    EXPECT_EQ(Y_PaintRgnDCBuffer(m.dc, &b.b, nullptr, nullptr, nullptr, nullptr, SRCCOPY, b.b.pData, 0, 1), -13);
    EXPECT_EQ(Y_FrameBitmapRgn(m.dc, nullptr, nullptr, 0), -2);
    // The frame types run from 0 to 7, so 8 and -1 are the nearest values outside. They are
    // refused although this bitmap has no region set.
    EXPECT_EQ(Y_FrameBitmapRgn(m.dc, &b.b, nullptr, 8), -13);
    EXPECT_EQ(Y_FrameBitmapRgn(m.dc, &b.b, nullptr, -1), -13);
    EXPECT_EQ(Y_ColorBitmapRgn(m.dc, nullptr, nullptr, 0), -2);
}

TEST(RegionFrame, OutlineIsTheRegionLessItsErosion) {
    const int W = 40, H = 30;
    // Scale 2/1 in both directions, then a move by (5, 3): the source pixel (4, 3) starts at (2 *
    // 4 + 5, 2 * 3 + 3) = (13, 9).
    RGNXFORM scaled{TOP_LEFT, 2, 1, 2, 1, 5, 3};
    for (RGNXFORM *x : {static_cast<RGNXFORM *>(nullptr), &scaled}) {
        SCOPED_TRACE(x ? "doubled and moved" : "no transform");
        Bmp b(W, H);
        b.b.nViewPerspective = TOP_LEFT;
        Shape(b.b);
        // Doubled and moved, the bitmap reaches x 85 and y 63 at most, so 90 x 70 holds it without
        // cutting anything off.
        const int cw = x ? 2 * W + 10 : W, ch = x ? 2 * H + 10 : H;
        HRGN h = nullptr;
        ASSERT_EQ(Y_GetBitmapRgnHandle(&b.b, x, &h), 1);
        // Read back from the GDI region after the transform, so the set is in DC coordinates like
        // the outline. The erosion thus works on the doubled pixels, and the outline stays one
        // pixel wide.
        const PixelSet region = RegionPixels(h, cw, ch);
        DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        ASSERT_FALSE(region.Empty());
        MemDc m(cw, ch);
        m.Fill(kRed);
        ASSERT_EQ(Y_FrameBitmapRgn(m.dc, &b.b, x, 0), 1);
        const PixelSet outline = m.NotColour(kRed);
        const auto [cross, square] = Boundaries(region, cw, ch);
        EXPECT_TRUE((outline - region).Empty()) << "outline outside the region";
        EXPECT_TRUE((cross - outline).Empty()) << "pixels with a 4-neighbour outside are missing";
        // the mask also takes the pixels that touch the outside at a corner
        EXPECT_EQ(outline, square);
    }
}

TEST(RegionFrame, TheEightBrushesMoveTheStripes) {
    Bmp b(40, 30);
    Shape(b.b);
    MemDc m(40, 30);
    auto draw = [&](int type) {
        // Cleared for each type, so no stripe of the type before is left to be compared.
        m.Fill(kRed);
        EXPECT_EQ(Y_FrameBitmapRgn(m.dc, &b.b, nullptr, type), 1);
        return m.Rgb();
    };
    // pattern[x mod 8][y mod 8], white or black, as type 0 shows it
    int pattern[8][8];
    // -1 marks a cell of the pattern that no outline pixel has shown yet; such cells are left out
    // of the checks.
    std::fill(&pattern[0][0], &pattern[0][0] + 64, -1);
    const auto v0 = draw(0);
    std::vector<std::pair<int, int>> outline;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const COLORREF c = m.At(v0, x, y);
            if (c == kRed) continue;
            ASSERT_TRUE(c == 0 || c == RGB(255, 255, 255));
            outline.emplace_back(x, y);
            // x & 7 is x mod 8. The pattern is fixed to the DC's origin, so outline pixels that
            // lie 8 apart must agree.
            int &p = pattern[x & 7][y & 7];
            const int white = c != 0;
            ASSERT_TRUE(p < 0 || p == white) << "type 0 is one 8 x 8 pattern";
            p = white;
        }
    // diagonal stripes four pixels wide
    for (int y = 0; y < 8; ++y) {
        int n = 0;
        for (int x = 0; x < 8; ++x)
            if (pattern[x][y] >= 0 && pattern[(x + 1) & 7][(y + 7) & 7] >= 0)
                EXPECT_EQ(pattern[x][y], pattern[(x + 1) & 7][(y + 7) & 7]);
        // Cells not seen do not count as white. The outline may miss some of the eight columns in
        // a row, so at most 4 can be asked for, not exactly 4.
        for (int x = 0; x < 8; ++x) n += pattern[x][y] == 1;
        EXPECT_LE(n, 4);
    }
    for (int type = 1; type < 8; ++type) {
        const auto v = draw(type);
        for (auto [x, y] : outline) {
            // Type n shows at row y what type 0 shows at row y + n, so each step moves the stripes
            // up by one row. For type 3, row 6 takes pattern row (6 + 3) & 7 = 1.
            const int p = pattern[x & 7][(y + type) & 7];
            if (p < 0) continue;
            ASSERT_EQ(m.At(v, x, y), p ? RGB(255, 255, 255) : 0) << "type " << type << " at " << x << "," << y;
        }
    }
}

TEST(RegionFrame, WithoutRegionTheBitmapRectangleIsOutlined) {
    Bmp b(20, 10);
    RGNXFORM x{b.b.nViewPerspective, 2, 1, 2, 1, 3, 4};
    MemDc m(50, 30);
    m.Fill(kRed);
    ASSERT_EQ(Y_FrameBitmapRgn(m.dc, &b.b, &x, 3), 1);
    // 20 x 10 doubled is 40 x 20, and moved by (3, 4) it spans {3, 4, 43, 24}. Taking away the
    // inside leaves a ring one pixel thick, 116 pixels.
    const PixelSet rect = PixelSet::Rect(RECT{3, 4, 43, 24});
    EXPECT_EQ(m.NotColour(kRed), rect - PixelSet::Rect(RECT{4, 5, 42, 23}));
}

TEST(RegionFrame, MasksAreCachedWhileScaleAndViewHold) {
    Bmp b(40, 30);
    Shape(b.b);
    MemDc m(100, 80);
    // Counted before a mask exists, so the same number is expected once the region and its masks
    // are freed.
    const YxLiveCounts before = Live();
    RGNXFORM x{b.b.nViewPerspective, 1, 1, 1, 1, 0, 0};
    ASSERT_EQ(Y_FrameBitmapRgn(m.dc, &b.b, &x, 0), 1);
    ASSERT_EQ(Y_ColorBitmapRgn(m.dc, &b.b, &x, RGB(1, 2, 3)), 1);
    // The masks are kept in the bitmap's region record, which owns them; the test reads the
    // handles but does not delete them.
    HBITMAP frame = b.b.pRgn->hFrameMask, fill = b.b.pRgn->hFillMask;
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(fill, nullptr);
    // a move only: the same masks, drawn at the new place
    x.nXOffset = 30, x.nYOffset = 20;
    m.Fill(kRed);
    ASSERT_EQ(Y_FrameBitmapRgn(m.dc, &b.b, &x, 0), 1);
    EXPECT_EQ(b.b.pRgn->hFrameMask, frame);
    // The stored transform follows the move although the mask was not rebuilt.
    EXPECT_EQ(b.b.pRgn->FrameXForm.nXOffset, 30);
    RECT box{};
    Y_GetBitmapRgnBounds(&b.b, &x, &box);
    const PixelSet drawn = m.NotColour(kRed);
    // The bar starts at column 0 and has to be at 30 after the move. A mask still drawn at its old
    // place would leave pixels outside the moved bounds.
    EXPECT_TRUE((drawn - PixelSet::Rect(box)).Empty());
    EXPECT_FALSE(drawn.Empty());
    ASSERT_EQ(Y_ColorBitmapRgn(m.dc, &b.b, &x, RGB(1, 2, 3)), 1);
    EXPECT_EQ(b.b.pRgn->hFillMask, fill);
    // a new scale builds new ones
    x.nXScalarNum = 2;
    ASSERT_EQ(Y_FrameBitmapRgn(m.dc, &b.b, &x, 0), 1);
    ASSERT_EQ(Y_ColorBitmapRgn(m.dc, &b.b, &x, RGB(1, 2, 3)), 1);
    // The handles are not compared here, because GDI may give a new bitmap the value of a deleted
    // one. The stored scale shows that the cache was renewed.
    EXPECT_EQ(b.b.pRgn->FrameXForm.nXScalarNum, 2);
    EXPECT_EQ(b.b.pRgn->FillXForm.nXScalarNum, 2);
    Y_FreeBitmapRgn(&b.b);
    EXPECT_EQ(Live().nGdiObjects, before.nGdiObjects) << "masks go with the region";
}

TEST(RegionColor, XorInsideTheRegionAndTwiceRestores) {
    const int W = 40, H = 30;
    RGNXFORM scaled{TOP_LEFT, 2, 1, 2, 1, 4, 2};
    for (RGNXFORM *x : {static_cast<RGNXFORM *>(nullptr), &scaled}) {
        Bmp b(W, H);
        b.b.nViewPerspective = TOP_LEFT;
        FillRandom(b.b, 11);
        Shape(b.b);
        MemDc m(2 * W + 8, 2 * H + 8);
        const RECT dst{0, 0, m.w, m.h};
        // The random picture gives the XOR many different values to work on, and it covers the
        // whole DC, so changes outside the region are seen too.
        ASSERT_EQ(Y_PaintDC(m.dc, &b.b, nullptr, nullptr, &dst, nullptr, SRCCOPY), 1);
        HRGN h = nullptr;
        ASSERT_EQ(Y_GetBitmapRgnHandle(&b.b, x, &h), 1);
        const PixelSet region = RegionPixels(h, m.w, m.h);
        DeleteObject(reinterpret_cast<HGDIOBJ>(h));
        const auto before = m.Rgb();
        // An unusual colour, so that finding white after the call proves the fill set it.
        SetBkColor(m.dc, RGB(9, 9, 9));
        const COLORREF c = RGB(0x5A, 0xC3, 0x0F);
        ASSERT_EQ(Y_ColorBitmapRgn(m.dc, &b.b, x, c), 1);
        // SetBkColor returns the colour that was set before, which makes this a read of what the
        // fill left behind.
        EXPECT_EQ(SetBkColor(m.dc, RGB(255, 255, 255)), RGB(255, 255, 255)) << "the background stays white";
        const auto once = m.Rgb();
        for (int yy = 0; yy < m.h; ++yy)
            for (int xx = 0; xx < m.w; ++xx) {
                const COLORREF o = m.At(before, xx, yy);
                // Inside the region each channel is XORed: a red of 0xFF with 0x5A becomes 0xA5,
                // and the second fill turns it back to 0xFF.
                ASSERT_EQ(m.At(once, xx, yy), region.px.count({xx, yy}) ? (o ^ c) : o) << xx << "," << yy;
            }
        ASSERT_EQ(Y_ColorBitmapRgn(m.dc, &b.b, x, c), 1);
        EXPECT_EQ(m.Rgb(), before);
    }
    // without region nothing is drawn
    Bmp plain(8, 8);
    MemDc m(8, 8);
    m.Fill(kRed);
    // Returns success but draws nothing, where a frame without region outlines the whole bitmap.
    // XOR with white would turn red into cyan, so a single touched pixel would be found.
    EXPECT_EQ(Y_ColorBitmapRgn(m.dc, &plain.b, nullptr, RGB(255, 255, 255)), 1);
    EXPECT_TRUE(m.NotColour(kRed).Empty());
}

} // namespace region_paint_test
