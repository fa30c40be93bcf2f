// Where the annotations land in pixels: in the view's window at its zoom
// and scroll (and not at all in user mode NONE), and on a printer page by
// Render, where they match the screen's paint scaled by ImageMagick's
// `convert -sample` and keep to the visible part of the bitmap.
#include "fixture.h"
#include "variants.h"

#include <fstream>
#include <iterator>

namespace {

using namespace annfixture;

constexpr BYTE kRed[3] = {255, 0, 0};

struct Pixels {
    int width = 0, height = 0;
    std::vector<BYTE> rgb;
    bool Red(int x, int y) const {
        const BYTE *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return p[0] > 200 && p[1] < 60 && p[2] < 60;
    }
    // The box around the red pixels (right and bottom exclusive), empty when none.
    RECT RedBox() const {
        RECT r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Red(x, y)) {
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r.right ? r : RECT{};
    }
};

std::array<LONG, 4> Edges(const RECT &r) { return {r.left, r.top, r.right, r.bottom}; }
std::string Text(const RECT &r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

class AnnPixels : public Annotate {
protected:
    // A red rectangle of pen width 1 over (l, t)-(r, b) of the bitmap.
    void RedRectangle(double l, double t, double r, double b) {
        const LONG h = Rectangle(l, t, r, b);
        ANNHANDLE rect = reinterpret_cast<ANNHANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(h)));
        ASSERT_EQ(Y_AnnSetForeColor(rect, RGB(kRed[0], kRed[1], kRed[2]), 0), 1);
        ASSERT_EQ(Y_AnnSetLineWidth(rect, 1, 0), 1);
    }
    float Number(const char16_t *name) {
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(host->Get(name, &v), S_OK);
        VariantChangeType(&v, &v, 0, VT_R4);
        return v.fltVal;
    }
    Pixels Window() {
        HWND w = ViewWindow();
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host->Call(u"ForceRepaint", {}, &r), S_OK);
        YxTestPump();
        RECT c{};
        GetClientRect(w, &c);
        Pixels p;
        p.width = c.right, p.height = c.bottom;
        p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
        EXPECT_TRUE(YxTestReadWindow(w, 0, 0, p.width, p.height, p.rgb.data()));
        return p;
    }
    // The view rendered onto a 200 x 200 page of a 192-dpi printer at (0, 0, size, size).
    Pixels Page(float size) {
        YxTestDevice dev{};
        dev.nBitsPerPixel = 24, dev.nWidth = 200, dev.nHeight = 200, dev.nTechnology = DT_RASPRINTER, dev.nDpiX = 192;
        HDC printer = YxTestCreateDevice(&dev);
        EXPECT_NE(printer, nullptr);
        VARIANT dc;
        dc.vt = VT_I4;
        dc.lVal = static_cast<LONG>(reinterpret_cast<uintptr_t>(printer));
        VARIANT r;
        VariantInit(&r);
        EXPECT_EQ(host->Call(u"Render", {dc, R4(0), R4(0), R4(size), R4(size)}, &r), S_OK);
        EXPECT_EQ(r.iVal, 0);
        Pixels p;
        p.width = p.height = 200;
        p.rgb.assign(200 * 200 * 3, 0);
        EXPECT_TRUE(YxTestReadDc(printer, 0, 0, 200, 200, p.rgb.data()));
        DeleteDC(printer);
        return p;
    }
    // The window's pixels at (x, y, w, h) through `convert -sample` to sw x sh.
    Pixels Sampled(const Pixels &from, int x, int y, int w, int h, int sw, int sh) {
        const std::string in = dir + "/screen.ppm", out = dir + "/sampled.ppm";
        {
            std::ofstream f(in, std::ios::binary);
            f << "P6\n" << w << " " << h << "\n255\n";
            for (int row = y; row < y + h; ++row)
                f.write(reinterpret_cast<const char *>(&from.rgb[(static_cast<size_t>(row) * from.width + x) * 3]), w * 3);
        }
        const std::string cmd = "convert '" + in + "' -sample " + std::to_string(sw) + "x" + std::to_string(sh) +
                                "! '" + out + "'";
        Pixels p;
        if (std::system(cmd.c_str()) != 0) return p;
        std::ifstream f(out, std::ios::binary);
        std::string magic;
        int maxval = 0;
        f >> magic >> p.width >> p.height >> maxval;
        f.get();
        p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
        f.read(reinterpret_cast<char *>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
        return p;
    }
};

// At 200 % and scrolled by a page the rectangle sits where the view puts
// the bitmap's pixels; user mode NONE draws nothing.
TEST_F(AnnPixels, RectangleInTheWindowAtZoomAndScroll) {
    Attach(false);
    NewBitmap(300, 300);
    RedRectangle(200, 190, 240, 230);
    ann->put_AnnUserMode(1);
    ASSERT_EQ(host->Put(u"AutoScroll", [] {
        VARIANT v;
        v.vt = VT_BOOL;
        v.boolVal = VARIANT_TRUE;
        return v;
    }()), S_OK);
    ASSERT_EQ(host->Put(u"PaintZoomFactor", R4(200)), S_OK);
    HWND w = ViewWindow();
    SendMessageA(w, WM_HSCROLL, SB_PAGEDOWN, 0);
    SendMessageA(w, WM_VSCROLL, SB_PAGEDOWN, 0);
    const int left = static_cast<int>(Number(u"DstLeft")), top = static_cast<int>(Number(u"DstTop"));
    ASSERT_LT(left, 0);
    ASSERT_LT(top, 0);
    ASSERT_EQ(static_cast<int>(Number(u"DstWidth")), 600);
    const RECT want{left + 400, top + 380, left + 480, top + 460};
    Pixels shown = Window();
    const RECT box = shown.RedBox();
    // the outline at twice the size, its pen on or just inside the edge
    EXPECT_NEAR(box.left, want.left, 1) << Text(box);
    EXPECT_NEAR(box.top, want.top, 1) << Text(box);
    EXPECT_NEAR(box.right, want.right, 2) << Text(box);
    EXPECT_NEAR(box.bottom, want.bottom, 2) << Text(box);
    // an outline, not a fill
    EXPECT_FALSE(shown.Red((want.left + want.right) / 2, (want.top + want.bottom) / 2));

    ann->put_AnnUserMode(0);
    EXPECT_EQ(Edges(Window().RedBox()), Edges(RECT{}));
    ann->put_AnnUserMode(2);
    EXPECT_EQ(Edges(Window().RedBox()), Edges(box));
}

// Render at twice the size against the screen's paint through convert
// -sample: the same pixels, annotations included; scrolling the window
// does not move them on the page.
TEST_F(AnnPixels, RenderMatchesTheScreenScaledBySample) {
    Attach();
    for (int y = 0; y < 100; ++y) // a gradient, nowhere red
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(raster->put_Pixel(static_cast<float>(x), static_cast<float>(y), RGB(x * 2, 60 + y, 128)), S_OK);
    RedRectangle(10, 20, 50, 40);
    RedRectangle(60, 70, 90, 95);
    ann->put_AnnUserMode(1);
    Pixels screen = Window();
    ASSERT_NE(std::memcmp(&screen.rgb[(5 * screen.width + 5) * 3], &screen.rgb[(95 * screen.width + 95) * 3], 3), 0);
    ASSERT_EQ(static_cast<int>(Number(u"DstLeft")), 0);
    ASSERT_EQ(static_cast<int>(Number(u"DstWidth")), 100);
    const Pixels want = Sampled(screen, 0, 0, 100, 100, 200, 200);
    ASSERT_EQ(want.width, 200);
    const Pixels page = Page(200);
    // the engine centres its doubled pen on the scaled edge where sampling
    // doubles the screen's pixel: each red pixel has one within a pixel on the other side
    auto near = [](const Pixels &p, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < p.width && v < p.height && p.Red(u, v)) return true;
            }
        return false;
    };
    size_t red = 0, strayOnPage = 0, missingOnPage = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            red += want.Red(x, y);
            strayOnPage += page.Red(x, y) && !near(want, x, y);
            missingOnPage += want.Red(x, y) && !near(page, x, y);
        }
    ASSERT_GT(red, 400u);
    EXPECT_EQ(strayOnPage, 0u) << Text(page.RedBox()) << " against " << Text(want.RedBox());
    EXPECT_EQ(missingOnPage, 0u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(Edges(page.RedBox())[i], Edges(want.RedBox())[i], 1) << i;
    // the bitmap's own pixels are the sampled screen's exactly
    size_t otherOff = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (!near(want, x, y) && !near(page, x, y))
                otherOff += std::memcmp(&want.rgb[(y * 200 + x) * 3], &page.rgb[(y * 200 + x) * 3], 3) != 0;
    EXPECT_EQ(otherOff, 0u);

    // zoomed and scrolled on the screen: the page is the same
    ASSERT_EQ(host->Put(u"PaintZoomFactor", R4(400)), S_OK);
    SendMessageA(ViewWindow(), WM_HSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(Page(200).rgb, page.rgb);
}

// A source clip shows part of the bitmap: the page gets the annotations of
// that part only, at the rendered bitmap's place.
TEST_F(AnnPixels, RenderKeepsToTheVisiblePart) {
    Attach();
    RedRectangle(10, 10, 90, 90);
    ann->put_AnnUserMode(1);
    for (const char16_t *name : {u"SrcClipLeft", u"SrcClipTop"}) ASSERT_EQ(host->Put(name, R4(0)), S_OK);
    for (const char16_t *name : {u"SrcClipWidth", u"SrcClipHeight"}) ASSERT_EQ(host->Put(name, R4(50)), S_OK);
    const Pixels page = Page(200);
    const RECT box = page.RedBox();
    // the left and top edges of the outline at twice the size, cut at the clip's place
    EXPECT_NEAR(box.left, 20, 2) << Text(box);
    EXPECT_NEAR(box.top, 20, 2) << Text(box);
    EXPECT_LE(box.right, 100) << Text(box);
    EXPECT_LE(box.bottom, 100) << Text(box);
    EXPECT_GE(box.right, 96) << Text(box);
}

} // namespace
